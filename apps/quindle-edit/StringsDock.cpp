// SPDX-License-Identifier: MIT
// The strings dock. The document is read span by span and scanned on the GUI thread; the scan
// stops once the list is full, so a document thick with strings costs no more than the list.
#include "StringsDock.h"

#include "EditorFeatures.h"
#include "EditorWindow.h"
#include "QuindleQt/QuindleWidget.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace quindle::analysis;

namespace {

// Lists the strings that a TStringScanner finds in the document and selects a string's bytes in
// the editor when its row is clicked or activated. Scan fills FHits from the document, and
// ShowList builds the rows from FHits through the filter. A change of the data, the minimum length
// or the encoding therefore needs a scan by way of Refresh, while a change of the filter only
// rebuilds the rows. Each row carries its index in FHits, which Select uses to find the bytes
// again.
constexpr qint64 SpanSize = 1 << 20;
// The order here is the order of the choices in the box and of the encodings handed to the
// scanner.
constexpr TStringEncoding Encodings[] = {TStringEncoding::Ascii, TStringEncoding::Utf8, TStringEncoding::Utf16Le,
                                         TStringEncoding::Utf16Be};

QString NameOf(TStringEncoding encoding) {
  const std::string_view name = EncodingName(encoding);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

TStringsDock::TStringsDock(TEditorWindow& window) : QDockWidget(tr("Strings"), &window), FWindow(window) {
  setObjectName("stringsDock");
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  auto* form = new QFormLayout;
  FMinLength = new QSpinBox(body);
  FMinLength->setObjectName("stringsMinLength");
  FMinLength->setRange(1, 1000);
  FMinLength->setValue(4);
  FEncoding = new QComboBox(body);
  FEncoding->setObjectName("stringsEncoding");
  // The -1 stands for no single encoding; Scan takes any negative value as all of them.
  FEncoding->addItem(tr("All"), -1);
  for (TStringEncoding encoding : Encodings) FEncoding->addItem(NameOf(encoding), static_cast<int>(encoding));
  FFilter = new QLineEdit(body);
  FFilter->setObjectName("stringsFilter");
  FFilter->setPlaceholderText(tr("Text the strings contain"));
  FFilter->setClearButtonEnabled(true);
  form->addRow(tr("&Minimum length:"), FMinLength);
  form->addRow(tr("&Encoding:"), FEncoding);
  form->addRow(tr("&Filter:"), FFilter);
  FList = new QTreeWidget(body);
  FList->setObjectName("stringsList");
  FList->setHeaderLabels({tr("Offset"), tr("Encoding"), tr("Text")});
  FList->setRootIsDecorated(false);
  FList->setUniformRowHeights(true);
  FList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  FList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  FState = new QLabel(body);
  FState->setObjectName("stringsState");
  FState->setWordWrap(true);
  column->addLayout(form);
  column->addWidget(FList, 1);
  column->addWidget(FState);
  setWidget(body);

  // The connections are made after the boxes have their first values, so building the dock asks
  // for no scan.
  connect(FMinLength, &QSpinBox::valueChanged, this, [this] { Refresh(); });
  connect(FEncoding, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  connect(FFilter, &QLineEdit::textChanged, this, [this] { ShowList(); });
  connect(FList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Select(item); });
  // Activation covers the keyboard. Where a single click also activates, Select runs twice with
  // the same row and selects the same bytes again.
  connect(FList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { Select(item); });
  connect(window.Editor(), &QuindleWidget::dataChanged, this, [this] { Refresh(); });
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (shown) Refresh();
  });
}

void TStringsDock::Refresh() {
  if (FPending) return;
  FPending = true;
  // Several changes in one pass of the event loop make one scan.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the scan, so that a change arriving from then on can ask for another one.
    FPending = false;
    if (isVisible()) Scan();
  });
}

void TStringsDock::Scan() {
  FHits.clear();
  FCapped = false;
  std::vector<TStringEncoding> encodings;
  const int chosen = FEncoding->currentData().toInt();
  for (TStringEncoding encoding : Encodings)
    if (chosen < 0 || chosen == static_cast<int>(encoding)) encodings.push_back(encoding);
  // The callback runs for each hit the scanner reports. FCapped is set by the first hit that finds
  // the list full, so a document with exactly MaxStrings strings does not count as capped.
  TStringScanner scanner(encodings, static_cast<size_t>(FMinLength->value()), [this](const TStringHit& hit) {
    if (FHits.size() < MaxStrings) {
      FHits.push_back(hit);
      return;
    }
    FCapped = true;
  });
  QuindleWidget* editor = FWindow.Editor();
  const qint64 size = editor->dataSize();
  // The cap is tested between spans: once the list is full, further hits of the current span are
  // dropped and no other span is read. The same scanner takes all spans, in order.
  for (qint64 offset = 0; offset < size && !FCapped; offset += SpanSize) {
    const QByteArray span = editor->dataAt(offset, std::min(SpanSize, size - offset));
    scanner.Update(reinterpret_cast<const uint8_t*>(span.constData()), static_cast<size_t>(span.size()));
  }
  // After a capped scan there is no room for anything Final could still report.
  if (!FCapped) scanner.Final();
  ShowList();
}

void TStringsDock::ShowList() {
  const QString filter = FFilter->text();
  FList->clear();
  QList<QTreeWidgetItem*> items;
  for (size_t i = 0; i < FHits.size(); ++i) {
    const TStringHit& hit = FHits[i];
    const QString text = QString::fromStdString(hit.Text);
    if (!filter.isEmpty() && !text.contains(filter, Qt::CaseInsensitive)) continue;
    // The offset is padded to eight digits, so 0x1A3F shows as 0x00001A3F; a longer one is shown
    // in full, as rightJustified does not cut. The prefix is added after toUpper and keeps its
    // small x.
    auto* item = new QTreeWidgetItem({"0x" + QString::number(hit.Offset, 16).toUpper().rightJustified(8, '0'),
                                      NameOf(hit.Encoding), text});
    // The index in FHits, not the row: if the filter leaves only the third hit, row 0 carries 2.
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
    items.append(item);
  }
  FList->addTopLevelItems(items);
  // Counts the hits kept by the scan, whatever the filter hides, so a filter that leaves 3 of 120
  // reads "3 of 120 strings match."
  const QString found = FHits.size() == 1 ? tr("1 string") : tr("%1 strings").arg(FHits.size());
  QString state = filter.isEmpty() ? tr("%1.").arg(found) : tr("%1 of %2 match.").arg(items.size()).arg(found);
  if (FCapped) state += ' ' + tr("Only the first %1 strings are listed; the scan stopped there.").arg(MaxStrings);
  FState->setText(state);
}

// Can run between a change of the data and the scan it has asked for, while the rows still
// describe the earlier bytes.
void TStringsDock::Select(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  const size_t index = item->data(0, Qt::UserRole).toULongLong();
  // The index must lie within the current FHits before it is used; toULongLong also gives 0 for
  // data that is no number, which an empty list rejects here.
  if (index >= FHits.size()) return;
  const TStringHit& hit = FHits[index];
  QuindleWidget* editor = FWindow.Editor();
  const qint64 offset = static_cast<qint64>(hit.Offset);
  const qint64 size = static_cast<qint64>(hit.Size);
  // The list may be older than the data: a string that now runs past its end is not selected.
  if (offset + size > editor->dataSize()) return;
  editor->setCursorPosition(offset);
  editor->setSelection(offset, size);
}

void InstallStrings(TEditorWindow& window) { AddToolsDock(window, new TStringsDock(window), QObject::tr("&Strings")); }

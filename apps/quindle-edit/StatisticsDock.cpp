// SPDX-License-Identifier: MIT
// The statistics dock and its histogram. Changes of the data or the selection are counted
// together once the event loop comes round again, so a run of edits costs one count.
#include "StatisticsDock.h"

#include "EditorFeatures.h"
#include "EditorWindow.h"
#include "QuindleQt/QuindleWidget.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace quindle::analysis;

namespace {

// Counts the bytes of the document or the selection and shows the figures with a bar chart. Edits,
// selection changes, the scope buttons and the dock coming into view lead to Refresh, which puts
// off the work to Count. Count reads the editor's bytes in spans of at most SpanSize, feeds them
// to one TByteStats and keeps the outcome in FResult. The scale box redraws from FResult, so it
// needs no new count.
constexpr qint64 SpanSize = 1 << 20;

}  // namespace

// 256 bars, one per byte value, scaled to the most frequent one; a tooltip names the bar under
// the mouse.
class THistogram : public QWidget {
 public:
  explicit THistogram(QWidget* parent) : QWidget(parent) {
    setObjectName("statisticsHistogram");
    // The two extra pixels are the frame, which leaves at least 256 for the bars, one for each
    // value.
    setMinimumSize(256 + 2, 120);
    // Without tracking, move events come only while a button is held, and the tooltip would not
    // follow a plain hover.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  void Show(const std::array<uint64_t, 256>& counts, bool logScale) {
    FCounts = counts;
    FLogScale = logScale;
    update();
  }
  // The height of a bar of the count, as a share of the tallest.
  double Share(uint64_t count) const {
    const uint64_t most = *std::max_element(FCounts.begin(), FCounts.end());
    // Before the first count and for an empty document the highest count is 0; returning here
    // keeps the divisions below from dividing by zero.
    if (most == 0 || count == 0) return 0;
    if (!FLogScale) return static_cast<double>(count) / static_cast<double>(most);
    // The logarithm lifts rare values into sight: with a highest count of 99, a count of 9 gets ln
    // 10 / ln 100 = 0.5 of the height instead of 0.09. The added 1 keeps a count of 1 above zero.
    return std::log1p(static_cast<double>(count)) / std::log1p(static_cast<double>(most));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().mid().color());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QColor bar = palette().highlight().color();
    for (int value = 0; value < 256; ++value) {
      const int left = area.left() + value * area.width() / 256;
      // The right edge is computed as the next bar's left edge, so rounding leaves no gaps when
      // the width is no multiple of 256. At 300 pixels bar 0 spans 0 to 1 and bar 5 spans 5 to 7.
      const int right = area.left() + (value + 1) * area.width() / 256;
      const int height = static_cast<int>(std::lround(Share(FCounts[static_cast<size_t>(value)]) * area.height()));
      if (height == 0) continue;
      // QRect::bottom() is the last row inside the area, hence the + 1: a bar as tall as the area
      // starts exactly at its top row.
      painter.fillRect(QRect(left, area.bottom() - height + 1, std::max(1, right - left), height), bar);
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QRect area = rect().adjusted(1, 1, -1, -1);
    if (area.width() <= 0) return;
    // The mouse may be on the frame, outside the area: with 512 pixels of bars, the right frame
    // column gives 512 * 256 / 512 = 256, which the clamp brings back to 255, the last index of
    // FCounts.
    const int value = std::clamp((event->position().toPoint().x() - area.left()) * 256 / area.width(), 0, 255);
    QToolTip::showText(event->globalPosition().toPoint(),
                       tr("0x%1: %2").arg(value, 2, 16, QChar('0')).arg(FCounts[static_cast<size_t>(value)]), this);
  }

 private:
  std::array<uint64_t, 256> FCounts{};
  bool FLogScale = false;
};

TStatisticsDock::TStatisticsDock(TEditorWindow& window) : QDockWidget(tr("Statistics"), &window), FWindow(window) {
  setObjectName("statisticsDock");
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  auto* scope = new QHBoxLayout;
  FDocument = new QRadioButton(tr("&Document"), body);
  FDocument->setObjectName("statisticsDocument");
  FSelection = new QRadioButton(tr("Se&lection"), body);
  FSelection->setObjectName("statisticsSelection");
  FDocument->setChecked(true);
  scope->addWidget(FDocument);
  scope->addWidget(FSelection);
  scope->addStretch();
  column->addLayout(scope);
  auto* form = new QFormLayout;
  for (const QString& figure : {tr("Bytes"), tr("Zero"), tr("Printable"), tr("Control"), tr("High"), tr("Entropy")}) {
    auto* label = new QLabel(body);
    label->setObjectName("statistics" + figure);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(figure + ':', label);
    // The translated caption is the key, and Count looks the labels up by the same tr() texts. A
    // caption changed in one place only would make operator[] insert a null label there.
    FFigures[figure] = label;
  }
  column->addLayout(form);
  FHistogram = new THistogram(body);
  column->addWidget(FHistogram, 1);
  FLogScale = new QCheckBox(tr("L&ogarithmic scale"), body);
  FLogScale->setObjectName("statisticsLogScale");
  column->addWidget(FLogScale);
  setWidget(body);

  // The two radio buttons share a parent and so exclude each other; a switch either way toggles
  // FDocument, and one connection covers both.
  connect(FDocument, &QRadioButton::toggled, this, [this] { Refresh(); });
  connect(FLogScale, &QCheckBox::toggled, this, [this](bool on) { FHistogram->Show(FResult.Histogram, on); });
  QuindleWidget* editor = window.Editor();
  connect(editor, &QuindleWidget::dataChanged, this, [this] { Refresh(); });
  connect(editor, &QuindleWidget::selectionChanged, this, [this] { Refresh(); });
  // Refresh does nothing for a hidden dock, so the changes missed meanwhile are caught up when it
  // is shown.
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (shown) Refresh();
  });
}

void TStatisticsDock::Refresh() {
  if (FPending) return;
  FPending = true;
  // The dock is the timer's context, so the call is dropped if the dock is destroyed first.
  // Visibility is tested when the timer fires, not when the refresh was asked for.
  QTimer::singleShot(0, this, [this] {
    FPending = false;
    if (isVisible()) Count();
  });
}

void TStatisticsDock::Count() {
  QuindleWidget* editor = FWindow.Editor();
  const bool hasSelection = editor->selectionLength() > 0;
  // Disabling the button leaves it checked, which is how the user's choice outlasts a time without
  // a selection.
  FSelection->setEnabled(hasSelection);
  // Without a selection the document is counted, and the choice returns when one is made.
  const bool selection = hasSelection && FSelection->isChecked();
  const qint64 start = selection ? editor->selectionStart() : 0;
  const qint64 length = selection ? editor->selectionLength() : editor->dataSize();
  TByteStats stats;
  // The last span is cut to what remains: 2.5 MiB are read as 1, 1 and 0.5 MiB. With a length of 0
  // nothing is read and the figures come from an empty count.
  for (qint64 done = 0; done < length; done += SpanSize) {
    const QByteArray span = editor->dataAt(start + done, std::min(SpanSize, length - done));
    stats.Update(reinterpret_cast<const uint8_t*>(span.constData()), static_cast<size_t>(span.size()));
  }
  FResult = stats.Final();
  const auto share = [this](uint64_t count) {
    // With nothing counted there is no percentage to give, and the division below would be by
    // zero. Otherwise 1 of 3 reads "1 (33.3%)".
    if (FResult.Total == 0) return QString::number(count);
    return tr("%1 (%2%)").arg(count).arg(100.0 * static_cast<double>(count) / static_cast<double>(FResult.Total), 0, 'f', 1);
  };
  FFigures[tr("Bytes")]->setText(selection ? tr("%1 selected from offset %2").arg(FResult.Total).arg(start)
                                           : QString::number(FResult.Total));
  FFigures[tr("Zero")]->setText(share(FResult.Zero));
  FFigures[tr("Printable")]->setText(share(FResult.Printable));
  FFigures[tr("Control")]->setText(share(FResult.Control));
  FFigures[tr("High")]->setText(share(FResult.High));
  FFigures[tr("Entropy")]->setText(tr("%1 bits per byte").arg(FResult.Entropy, 0, 'f', 4));
  FHistogram->Show(FResult.Histogram, FLogScale->isChecked());
}

// The dock's constructor makes the window its parent, so the window deletes it.
void InstallStatistics(TEditorWindow& window) { AddToolsDock(window, new TStatisticsDock(window), QObject::tr("S&tatistics")); }

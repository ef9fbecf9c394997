// SPDX-License-Identifier: MIT
// The checksums dialog. The bytes to hash are copied out of the editor once, on the GUI thread:
// the worker then never touches the widget (which belongs to the GUI thread), and the digests
// belong to one state of the data even when it is edited while they are computed. The copy is
// a QByteArray the worker shares, so the price is one copy of the hashed bytes while it runs.
#include "ChecksumsDialog.h"

#include "EditorFeatures.h"
#include "EditorWindow.h"
#include "QuindleQt/QuindleWidget.h"
#include "analysis/Hashes.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace quindle::analysis;

namespace {

// Every digest of the bytes, in the order of HashNames; empty when cancelled. Progress is told
// after each span as the bytes done so far.
template <class TProgress>
std::vector<std::string> Digests(const QByteArray& bytes, const std::atomic<bool>& cancelled, TProgress progress) {
  std::vector<std::unique_ptr<THasher>> hashers;
  for (std::string_view name : HashNames()) hashers.push_back(MakeHasher(name));
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  const qint64 size = bytes.size();
  for (qint64 done = 0; done < size;) {
    if (cancelled.load()) return {};
    const qint64 count = std::min(TChecksumsDialog::SpanSize, size - done);
    for (auto& hasher : hashers) hasher->Update(data + done, static_cast<size_t>(count));
    done += count;
    progress(done);
  }
  std::vector<std::string> digests;
  for (auto& hasher : hashers) digests.push_back(hasher->Final());
  return digests;
}

}  // namespace

TChecksumsDialog::TChecksumsDialog(TEditorWindow& window) : QDialog(&window), FWindow(window) {
  setObjectName("checksumsDialog");
  setWindowTitle(tr("Checksums"));
  auto* column = new QVBoxLayout(this);
  auto* scope = new QHBoxLayout;
  FDocument = new QRadioButton(tr("&Document"), this);
  FDocument->setObjectName("checksumsDocument");
  FSelection = new QRadioButton(tr("&Selection"), this);
  FSelection->setObjectName("checksumsSelection");
  FDocument->setChecked(true);
  scope->addWidget(FDocument);
  scope->addWidget(FSelection);
  scope->addStretch();
  column->addLayout(scope);

  FList = new QTreeWidget(this);
  FList->setObjectName("checksumsList");
  FList->setColumnCount(3);
  FList->setHeaderLabels({tr("Algorithm"), tr("Digest"), QString()});
  FList->setRootIsDecorated(false);
  FList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  FList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  FList->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  FList->header()->setStretchLastSection(false);
  for (std::string_view name : HashNames()) {
    auto* item = new QTreeWidgetItem(FList, {QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))});
    item->setFont(1, QFont("monospace"));
    auto* copy = new QPushButton(tr("Copy"), FList);
    copy->setObjectName("checksumsCopy" + item->text(0));
    connect(copy, &QPushButton::clicked, this, [this, item] {
      if (item->data(1, Qt::UserRole).toBool()) QApplication::clipboard()->setText(item->text(1));
    });
    FList->setItemWidget(item, 2, copy);
  }
  column->addWidget(FList);

  auto* work = new QHBoxLayout;
  FState = new QLabel(this);
  FState->setObjectName("checksumsState");
  FProgress = new QProgressBar(this);
  FProgress->setObjectName("checksumsProgress");
  FProgress->setRange(0, 1000);
  FCancel = new QPushButton(tr("Cancel"), this);
  FCancel->setObjectName("checksumsCancel");
  work->addWidget(FState, 1);
  work->addWidget(FProgress, 1);
  work->addWidget(FCancel);
  column->addLayout(work);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* again = buttons->addButton(tr("&Compute Again"), QDialogButtonBox::ActionRole);
  again->setObjectName("checksumsAgain");
  connect(again, &QPushButton::clicked, this, [this] { Compute(); });
  column->addWidget(buttons);
  resize(FList->fontMetrics().horizontalAdvance(QString(100, '0')), 420);

  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  connect(FCancel, &QPushButton::clicked, this, [this] {
    StopWorker();
    ShowPending(tr("Cancelled."));
  });
  connect(FDocument, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Compute();
  });
  connect(FSelection, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Compute();
  });
  // The choice is offered while there is a selection; the digests shown stay those of the bytes
  // named beside them until they are computed again.
  // Digests shown are of the bytes as they were; an edit says so until they are computed again.
  connect(window.Editor(), &QuindleWidget::dataChanged, this, [this] {
    if (FThread == nullptr && FList->topLevelItem(0)->data(1, Qt::UserRole).toBool() && !FStale) {
      FStale = true;
      FState->setText(tr("%1 (the data has changed since)").arg(FState->text()));
    }
  });
  connect(window.Editor(), &QuindleWidget::selectionChanged, this, [this](qint64, qint64 length) {
    FSelection->setEnabled(length > 0 || FSelection->isChecked());
  });
  Compute();
}

TChecksumsDialog::~TChecksumsDialog() { StopWorker(); }

void TChecksumsDialog::StopWorker() {
  if (FThread == nullptr) return;
  FCancelled->store(true);
  FThread->wait();
  delete FThread;
  FThread = nullptr;
  FProgress->setVisible(false);
  FCancel->setVisible(false);
}

void TChecksumsDialog::ShowPending(const QString& text) {
  for (int i = 0; i < FList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = FList->topLevelItem(i);
    item->setText(1, QString());
    item->setToolTip(1, QString());
    item->setData(1, Qt::UserRole, false);
  }
  FState->setText(text);
}

void TChecksumsDialog::ShowDigests(const std::vector<std::string>& digests) {
  for (int i = 0; i < FList->topLevelItemCount() && i < static_cast<int>(digests.size()); ++i) {
    QTreeWidgetItem* item = FList->topLevelItem(i);
    item->setText(1, QString::fromStdString(digests[static_cast<size_t>(i)]));
    // The longest digests are cut off in a narrow dialog.
    item->setToolTip(1, item->text(1));
    item->setData(1, Qt::UserRole, true);
  }
}

void TChecksumsDialog::Compute() {
  StopWorker();
  FStale = false;
  QuindleWidget* editor = FWindow.Editor();
  const bool hasSelection = editor->selectionLength() > 0;
  FSelection->setEnabled(hasSelection);
  if (!hasSelection && FSelection->isChecked()) {
    // Checking the document computes again.
    FDocument->setChecked(true);
    return;
  }
  const bool selection = FSelection->isChecked();
  const qint64 start = selection ? editor->selectionStart() : 0;
  const qint64 length = selection ? editor->selectionLength() : editor->dataSize();
  const QByteArray bytes = length > 0 ? editor->dataAt(start, length) : QByteArray();
  const QString count = length == 1 ? tr("1 byte") : tr("%1 bytes").arg(length);
  const QString what = selection ? tr("The selection: %1 from offset %2").arg(count).arg(start) : tr("The document: %1").arg(count);
  FCancelled = std::make_shared<std::atomic<bool>>(false);
  if (length <= BackgroundThreshold) {
    FProgress->setVisible(false);
    FCancel->setVisible(false);
    ShowDigests(Digests(bytes, *FCancelled, [](qint64) {}));
    FState->setText(what);
    return;
  }
  ShowPending(tr("Hashing... %1").arg(what));
  FProgress->setValue(0);
  FProgress->setVisible(true);
  FCancel->setVisible(true);
  // The worker reports through queued calls on this dialog, which are dropped if it goes first.
  QPointer<TChecksumsDialog> self(this);
  std::shared_ptr<std::atomic<bool>> cancelled = FCancelled;
  FThread = QThread::create([self, bytes, cancelled, what] {
    const qint64 size = bytes.size();
    std::vector<std::string> digests = Digests(bytes, *cancelled, [&](qint64 done) {
      QMetaObject::invokeMethod(self.data(), [self, done, size, cancelled] {
        if (self && !cancelled->load()) self->FProgress->setValue(static_cast<int>(done * 1000 / size));
      }, Qt::QueuedConnection);
    });
    if (digests.empty()) return;
    QMetaObject::invokeMethod(self.data(), [self, digests, cancelled, what] {
      if (!self || cancelled->load()) return;
      self->StopWorker();
      self->ShowDigests(digests);
      self->FState->setText(what);
    }, Qt::QueuedConnection);
  });
  FThread->start();
}

void ShowChecksums(TEditorWindow& window) {
  auto* dialog = window.findChild<QDialog*>("checksumsDialog");
  if (dialog == nullptr) {
    dialog = new TChecksumsDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
  } else {
    static_cast<TChecksumsDialog*>(dialog)->Compute();
  }
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

void InstallChecksums(TEditorWindow& window) {
  QMenu* tools = MenuTitled(window, QObject::tr("Tools"));
  tools->addAction(QObject::tr("&Checksums..."), &window, [&window] { ShowChecksums(window); });
}

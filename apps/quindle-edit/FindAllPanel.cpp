// SPDX-License-Identifier: MIT
// The Find All results dock and its Search menu entry.
#include "FindAllPanel.h"

#include "QuindleQt/QuindleWidget.h"

#include "EditorFeatures.h"
#include "EditorWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace quindle;

namespace {

// Below this the walk ends before a progress dialog would be seen.
constexpr int32_t ProgressFrom = 16 << 20;

}  // namespace

// Builds the summary line above a two-column list and connects the list to GoTo. Row n of the list
// stands for FHits[n], so the two must be filled and emptied together; the row's index is all that
// a click passes on.
TFindAllPanel::TFindAllPanel(TEditorWindow& window) : QDockWidget(tr("Find Results"), &window), FWindow(window) {
  setObjectName("findResultsDock");
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  FSummary = new QLabel(tr("No search yet."), body);
  FSummary->setObjectName("findSummary");
  FList = new QTreeWidget(body);
  FList->setObjectName("findResults");
  FList->setColumnCount(2);
  FList->setHeaderLabels({tr("Offset"), tr("Bytes")});
  FList->setRootIsDecorated(false);
  FList->setUniformRowHeights(true);
  FList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  column->addWidget(FSummary);
  column->addWidget(FList);
  setWidget(body);
  connect(FList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { GoTo(FList->indexOfTopLevelItem(item)); });
  connect(FList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { GoTo(FList->indexOfTopLevelItem(item)); });
  connect(FList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // The current row also changes when the list is filled or cleared, with a null item in the
    // latter case. Requiring focus limits this to the user walking the rows, and false leaves the
    // keys in the list.
    if (item != nullptr && FList->hasFocus()) GoTo(FList->indexOfTopLevelItem(item), false);
  });
  connect(window.Editor(), &QuindleWidget::dataChanged, this, [this] { DataChanged(); });
}

void TFindAllPanel::DataChanged() {
  // Once an edit has emptied the list, further edits return here at once.
  if (FHits.empty()) return;
  // The hits go before the rows, so a GoTo raised while the list empties finds no hit in range and
  // returns.
  FHits.clear();
  FList->clear();
  FSummary->setText(tr("The data changed: Find All again for its hits."));
}

void TFindAllPanel::AskAndFind() {
  // The previous request, if there is one, fills the dialog in again.
  TFindDialog dialog(FWindow.Control(), FLast ? &*FLast : nullptr, &FWindow);
  dialog.setWindowTitle(tr("Find All"));
  if (dialog.exec() != QDialog::Accepted) return;
  FLast = dialog.Request();
  FindAll(*FLast);
}

void TFindAllPanel::FindAll(const TSearchRequest& request) {
  TCustomQuindle& c = FWindow.Control();
  std::unique_ptr<QProgressDialog> progress;
  // The limit is 16777216 bytes; for smaller data progress stays null and the walk cannot be
  // cancelled.
  if (c.GetDataSize() >= ProgressFrom) {
    progress = std::make_unique<QProgressDialog>(tr("Finding every \"%1\"...").arg(request.Shown), tr("Cancel"), 0, 1000, &FWindow);
    progress->setWindowTitle(tr("Find All"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setValue(0);
  }
  TWalkResult result;
  try {
    // The callback's result tells the walk whether to go on. The fraction done is scaled to the
    // dialog's range, so 0.25 shows as 250 of 1000.
    result = WalkHits(c, request, Cap, false, [&progress](double done) {
      if (!progress) return true;
      progress->setValue(static_cast<int>(done * 1000));
      // The walk runs in the event loop's own thread, so a click on Cancel only arrives if events
      // are handled here.
      QApplication::processEvents();
      return !progress->wasCanceled();
    });
  } catch (const std::exception& e) {
    // FHits and the list are still untouched at this point, so the results of the previous search
    // stay.
    FWindow.ShowErrorLater(QString::fromLocal8Bit(e.what()));
    return;
  }
  progress.reset();
  FHits = std::move(result.Hits);
  FList->clear();
  QList<QTreeWidgetItem*> items;
  // Offset 255 is shown as 0x000000FF: upper-casing the digits also turns the prefix into 0X,
  // which the replace puts back.
  for (const TSearchHit& hit : FHits)
    items << new QTreeWidgetItem({QStringLiteral("0x%1").arg(hit.Offset, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"),
                                  HitContext(c, hit)});
  FList->addTopLevelItems(items);
  QString summary;
  // Tested first, so a cancelled walk is reported as such whatever the number of hits.
  if (result.Cancelled)
    summary = tr("Cancelled: %n hit(s) of \"%1\" found before.", nullptr, static_cast<int>(FHits.size())).arg(request.Shown);
  else if (result.Capped)
    summary = tr("More than %1 hits of \"%2\": the first %1 shown.").arg(Cap).arg(request.Shown);
  else
    summary = tr("%n hit(s) of \"%1\".", nullptr, static_cast<int>(FHits.size())).arg(request.Shown);
  FSummary->setText(summary);
  FWindow.statusBar()->showMessage(summary, 5000);
  show();
  raise();
}

void TFindAllPanel::GoTo(int row, bool focus) {
  // Also turns away the index -1 that Qt gives for an item not in the list.
  if (row < 0 || row >= static_cast<int>(FHits.size())) return;
  TCustomQuindle& c = FWindow.Control();
  const TSearchHit hit = FHits[static_cast<size_t>(row)];
  // The data may have changed since the search.
  if (hit.Offset >= c.GetDataSize()) {
    FWindow.statusBar()->showMessage(tr("The hit at %1 lies past the end of the data now.").arg(hit.Offset), 5000);
    return;
  }
  c.SetOffset(hit.Offset);
  // The end is inclusive: a hit at 10 of length 4 selects 10 to 13, or 10 to 11 if the data now
  // has 12 bytes. A length of 0 still selects one byte.
  c.SetSelection(hit.Offset, std::min(c.GetDataSize() - 1, hit.Offset + std::max(hit.Length, 1) - 1), true);
  if (focus) FWindow.FocusEditor();
}

void InstallFindAll(TEditorWindow& window) {
  // The window is the panel's parent and deletes it.
  auto* panel = new TFindAllPanel(window);
  window.addDockWidget(Qt::BottomDockWidgetArea, panel);
  // The dock stays out of sight until FindAll shows it or the user turns it on in the View menu.
  panel->hide();
  QMenu* search = MenuTitled(window, QObject::tr("Search"));
  search->addSeparator();
  search->addAction(QObject::tr("Find &All..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), panel, [panel] { panel->AskAndFind(); });
  MenuTitled(window, QObject::tr("View"))->addAction(panel->toggleViewAction());
}

// SPDX-License-Identifier: MIT
// Find All: every hit of a search in a results list beside the bytes (offset and the bytes
// around); a click on a row goes to the hit and selects it.
#pragma once

#include "SearchWalk.h"

#include <QDockWidget>

#include <optional>

class QLabel;
class QTreeWidget;
class TEditorWindow;

class TFindAllPanel : public QDockWidget {
 public:
  // The most hits the list takes.
  static constexpr size_t Cap = 1000;

  explicit TFindAllPanel(TEditorWindow& window);
  // Asks for a search in the find dialog and lists its hits.
  void AskAndFind();
  // Lists the hits of the request, with a progress dialog and Cancel on large data.
  void FindAll(const TSearchRequest& request);

 private:
  // Selects the hit of a row; focus: the keys go to the bytes afterwards (a click), or stay in the
  // list (Up and Down walking it).
  void GoTo(int row, bool focus = true);
  // The hits no longer name the bytes once the data changed: the list goes, and says so.
  void DataChanged();

  TEditorWindow& FWindow;
  QTreeWidget* FList;
  QLabel* FSummary;
  std::vector<TSearchHit> FHits;
  std::optional<TSearchRequest> FLast;
};

void InstallFindAll(TEditorWindow& window);

// SPDX-License-Identifier: MIT
// Tools > Strings: a dock listing the printable strings of the document (offset, encoding,
// text) by minimum length and encoding, narrowed by a filter; a click selects a string's bytes.
#pragma once

#include "analysis/StringScan.h"

#include <QDockWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TEditorWindow;

class TStringsDock : public QDockWidget {
 public:
  explicit TStringsDock(TEditorWindow& window);
  // Scans the document again on the next pass of the event loop, if the dock is shown.
  void Refresh();
  // Scans the document now.
  void Scan();
  // The most strings kept from one scan.
  static constexpr size_t MaxStrings = 100000;

 private:
  void ShowList();
  void Select(QTreeWidgetItem* item);

  TEditorWindow& FWindow;
  QSpinBox* FMinLength;
  QComboBox* FEncoding;
  QLineEdit* FFilter;
  QTreeWidget* FList;
  QLabel* FState;
  std::vector<quindle::analysis::TStringHit> FHits;
  bool FCapped = false;
  bool FPending = false;
};

void InstallStrings(TEditorWindow& window);

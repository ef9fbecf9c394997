// SPDX-License-Identifier: MIT
// Tools > Statistics: a dock with the counts of the bytes by class, their entropy and a
// histogram of the 256 byte values, of the document or of the selection, kept up to date.
#pragma once

#include "analysis/ByteStats.h"

#include <QDockWidget>

#include <map>

class QCheckBox;
class QLabel;
class QRadioButton;
class THistogram;
class TEditorWindow;

class TStatisticsDock : public QDockWidget {
 public:
  explicit TStatisticsDock(TEditorWindow& window);
  // Counts again on the next pass of the event loop, if the dock is shown.
  void Refresh();
  // Counts now.
  void Count();
  // What was counted last.
  const quindle::analysis::TByteStatsResult& Result() const { return FResult; }

 private:
  TEditorWindow& FWindow;
  QRadioButton* FDocument;
  QRadioButton* FSelection;
  QCheckBox* FLogScale;
  std::map<QString, QLabel*> FFigures;
  THistogram* FHistogram;
  quindle::analysis::TByteStatsResult FResult;
  bool FPending = false;
};

void InstallStatistics(TEditorWindow& window);

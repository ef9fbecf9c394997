// SPDX-License-Identifier: MIT
// Replace and Replace All: a text or hex pattern, a text or hex replacement; Replace All goes in
// as one change, so that one Undo takes all of it back.
#pragma once

#include "SearchWalk.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TEditorWindow;

// The bytes a replacement stands for: text in the code page, or hex digits in pairs (blanks
// allowed between them). False with the reason otherwise.
bool ReplacementBytes(const QString& text, bool hex, quindle::AnsiString& bytes, QString& error);

// Every hit of hits (left to right, disjoint) replaced by with, in one recorded change over the
// bytes from the first hit's start to the last hit's end. The number of hits replaced.
int ReplaceHits(quindle::TCustomQuindle& control, const std::vector<TSearchHit>& hits, const quindle::AnsiString& with);

class TReplaceDialog : public QDialog {
 public:
  explicit TReplaceDialog(TEditorWindow& window);
  void FindNext();
  void ReplaceOne();
  void ReplaceAll();

 private:
  // The search as the fields ask for it; false (with the reason shown) when they make none.
  bool Writable();
  bool Request(TSearchRequest& request, quindle::AnsiString& with);
  void Say(const QString& message);

  TEditorWindow& FWindow;
  QLineEdit* FPattern;
  QComboBox* FPatternKind;
  QLineEdit* FReplacement;
  QComboBox* FReplacementKind;
  QCheckBox* FMatchCase;
  QCheckBox* FWholeWord;
  QLabel* FResult;
};

void InstallReplace(TEditorWindow& window);

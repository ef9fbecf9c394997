// SPDX-License-Identifier: MIT
// The search dialog of quindle-edit: the four kinds of search with every option the control
// offers, read from and written back to the control's option records.
#pragma once

#include "Quindle/Quindle.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

enum class TSearchKind { Text = 0, Hex, Integer, Float };

// A search as the user asked for it; Find Next and Find Previous repeat it from the current hit.
// The options themselves stay in the control's option records.
struct TSearchRequest {
  TSearchKind Kind = TSearchKind::Text;
  quindle::AnsiString Pattern;   // Text: the bytes; Hex: the digits
  int64_t Integer = 0;
  long double Float = 0;
  bool FromCaret = false;
  bool InSelection = false;
  QString Shown;        // the pattern as the user typed it
};

class TFindDialog : public QDialog {
 public:
  // Opens with the kind, pattern and caret choice of the last search, when there was one.
  TFindDialog(quindle::TCustomQuindle& control, const TSearchRequest* last, QWidget* parent);
  // Valid after the dialog was accepted.
  const TSearchRequest& Request() const { return FRequest; }

 private:
  void Accept();
  bool Fail(const QString& message);

  quindle::TCustomQuindle& FControl;
  TSearchRequest FRequest;
  QComboBox* FKind;
  QLineEdit* FPattern;
  QStackedWidget* FPages;
  QCheckBox* FInSelection;
  QCheckBox* FFromCaret;
  // text
  QCheckBox* FMatchCase;
  QCheckBox* FWholeWord;
  QCheckBox* FUnicode;
  QCheckBox* FTextWildcard;
  QLineEdit* FTextWildcardChar;
  QSpinBox* FTextWildcardLen;
  // hex
  QCheckBox* FHexWildcard;
  QLineEdit* FHexWildcardChar;
  QSpinBox* FHexWildcardLen;
  // integer and float
  QComboBox* FIntType;
  QComboBox* FFloatType;
  QCheckBox* FUseTolerance;
  QCheckBox* FBigEndian;
  QLineEdit* FTolerance;
};

// Parses an integer as the user may write it: decimal with an optional sign, or hexadecimal
// with 0x, $ or a trailing h. False for anything else or a value outside 64 bits.
bool ParseInteger(const QString& text, int64_t& value);
bool ParseFloat(const QString& text, long double& value);
// Runs a search on the control over the range, in its direction; moves nothing.
quindle::TSearchHit RunSearch(const quindle::TCustomQuindle& control, const TSearchRequest& request,
                              const quindle::TSearchRange& where);

// SPDX-License-Identifier: MIT
// The data inspector: a dock beside the bytes that shows the value at the caret as every type of
// InspectorValues and writes a typed value back at the caret.
#pragma once

#include "InspectorValues.h"

#include <QDockWidget>

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class TEditorWindow;

class TInspectorDock : public QDockWidget {
 public:
  explicit TInspectorDock(TEditorWindow& window);
  // Shows the values at the caret again, unless nothing they depend on changed.
  void Refresh(bool force = false);
  void FocusFirstField();

 private:
  struct TField {
    TInspectorField Kind;
    QLineEdit* Edit;
  };
  // Writes the field's typed value at the caret as one change, or says why not.
  void Write(const TField& field);

  TEditorWindow& FWindow;
  QCheckBox* FBigEndian;
  std::vector<TField> FFields;
  // What the shown values were made from.
  int32_t FShownOffset = -1;
  std::string FShownBytes;
  bool FShownBigEndian = false;
  int FShownCodePage = 0;
};

void InstallInspector(TEditorWindow& window);

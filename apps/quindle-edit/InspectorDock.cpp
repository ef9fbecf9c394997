// SPDX-License-Identifier: MIT
// The data inspector dock: one line per type, refreshed on every caret move and change; Enter in
// a line writes its value through ModifyData as one undoable change.
#include "InspectorDock.h"

#include "EditorFeatures.h"
#include "EditorWindow.h"
#include "QuindleQt/QuindleWidget.h"
#include "host/CodePage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace quindle;

namespace {

// The widest type takes ten bytes.
constexpr int32_t BytesShown = 10;

}  // namespace

TInspectorDock::TInspectorDock(TEditorWindow& window) : QDockWidget(tr("Data Inspector"), &window), FWindow(window) {
  setObjectName("inspectorDock");
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  for (TInspectorField kind : AllInspectorFields) {
    auto* edit = new QLineEdit(body);
    // Blanks and hyphens are dropped from the object name, so "UTF-16 LE" gives
    // "inspectorUTF16LE".
    edit->setObjectName("inspector" + InspectorFieldName(kind).remove(' ').remove('-'));
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(24, '0')));
    form->addRow(InspectorFieldName(kind), edit);
    FFields.push_back({kind, edit});
  }
  FBigEndian = new QCheckBox(tr("&Big-endian"), body);
  FBigEndian->setObjectName("inspectorBigEndian");
  column->addLayout(form);
  column->addWidget(FBigEndian);
  column->addStretch();
  setWidget(body);

  // The lambda holds its own copy of the field, a kind and a pointer, so it does not depend on the
  // storage of FFields.
  for (const TField& field : FFields)
    connect(field.Edit, &QLineEdit::returnPressed, this, [this, field] { Write(field); });
  connect(FBigEndian, &QCheckBox::toggled, this, [this] { Refresh(); });
  QuindleWidget* editor = window.Editor();
  connect(editor, &QuindleWidget::dataChanged, this, [this] { Refresh(); });
  connect(editor, &QuindleWidget::cursorPositionChanged, this, [this] { Refresh(); });
  connect(editor, &QuindleWidget::selectionChanged, this, [this] { Refresh(); });
  // FShownOffset starts at -1, which is also what empty data gives. Forcing the first pass fills
  // the lines whatever the comparison would say.
  Refresh(true);
}

// Takes up to ten bytes from the caret, or none when the data is empty, and formats every line
// from that same copy. A line whose type needs more bytes than are left shows the past-the-end
// text: four bytes before the end, Int32 still has a value and Int64 has not.
void TInspectorDock::Refresh(bool force) {
  TCustomQuindle& c = FWindow.Control();
  const int32_t offset = c.IsEmpty() ? -1 : c.GetOffset();
  std::string bytes;
  if (offset >= 0) {
    const int32_t count = std::min(BytesShown, c.GetDataSize() - offset);
    bytes.assign(static_cast<const char*>(c.GetDataAddr()) + offset, static_cast<size_t>(count));
  }
  const bool big = FBigEndian->isChecked();
  const int codePage = SystemCodePage();
  // One action can raise several of the connected signals, and setText replaces whatever the user
  // is typing. Leaving early when offset, bytes, byte order and code page are all unchanged keeps
  // a half-typed value and saves the work.
  if (!force && offset == FShownOffset && bytes == FShownBytes && big == FShownBigEndian && codePage == FShownCodePage) return;
  FShownOffset = offset;
  FShownBytes = bytes;
  FShownBigEndian = big;
  FShownCodePage = codePage;
  for (const TField& field : FFields) {
    field.Edit->setText(FormatInspectorField(field.Kind, bytes, big, codePage));
    field.Edit->setModified(false);
    // Puts the cursor at the front so that a value wider than the line shows its beginning.
    field.Edit->setCursorPosition(0);
  }
}

void TInspectorDock::FocusFirstField() {
  FFields.front().Edit->setFocus(Qt::ShortcutFocusReason);
  FFields.front().Edit->selectAll();
}

// Checks run from the general to the particular: data present, editing allowed, text valid, room
// left. Nothing is changed until all of them pass, and a refused value stays in the line for
// correction.
void TInspectorDock::Write(const TField& field) {
  TCustomQuindle& c = FWindow.Control();
  const auto refuse = [&](const QString& message) {
    FWindow.statusBar()->showMessage(message, 8000);
    FWindow.ShowErrorLater(message);
  };
  if (c.IsEmpty()) return refuse(tr("There is no data to write into."));
  if ((c.GetOptions() & OptionBit(hoEditing)) == 0) return refuse(tr("The data cannot be changed."));
  std::string bytes;
  QString error;
  if (!ParseInspectorField(field.Kind, field.Edit->text(), FBigEndian->isChecked(), SystemCodePage(), bytes, error))
    return refuse(error);
  const int32_t offset = c.GetOffset();
  // The inspector overwrites and does not extend the data. With the caret at 98 of 100 bytes, an
  // Int32 needs 4 bytes but has 2 and is refused. The comparison is done in 64 bits.
  if (static_cast<int64_t>(bytes.size()) > static_cast<int64_t>(c.GetDataSize()) - offset)
    return refuse(tr("%1 needs %2 bytes; the data ends %3 bytes after the caret.")
                      .arg(InspectorFieldName(field.Kind))
                      .arg(bytes.size())
                      .arg(c.GetDataSize() - offset));
  try {
    c.ModifyData(offset, bytes.data(), static_cast<int32_t>(bytes.size()), true);
  } catch (const std::exception& e) {
    return refuse(QString::fromLocal8Bit(e.what()));
  }
  // Forced because the bytes may be the same as before: typing "007" over a byte that is already 7
  // changes nothing, yet the line must return to its normal form "7".
  Refresh(true);
  FWindow.statusBar()->showMessage(tr("%1 written at %2.").arg(InspectorFieldName(field.Kind)).arg(offset), 5000);
}

void InstallInspector(TEditorWindow& window) {
  auto* dock = new TInspectorDock(window);
  window.addDockWidget(Qt::RightDockWidgetArea, dock);
  QMenu* view = MenuTitled(window, QObject::tr("View"));
  view->addSeparator();
  view->addAction(dock->toggleViewAction());
  // Ctrl+I goes into the inspector's first line, Escape there back to the bytes.
  view->addAction(QObject::tr("Edit in &Inspector"), QKeySequence(Qt::CTRL | Qt::Key_I), dock, [dock] {
    // The dock may be closed, and a hidden line cannot take the keyboard focus, so it is shown
    // first.
    dock->show();
    dock->FocusFirstField();
  });
  auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), dock);
  // Limits Escape to the time when the dock or one of its children has the focus, which leaves the
  // key free elsewhere in the window.
  back->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(back, &QShortcut::activated, &window, [&window] { window.FocusEditor(); });
}

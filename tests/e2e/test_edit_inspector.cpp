// SPDX-License-Identifier: MIT
// The editor's data inspector and insert mode in the real window: the values follow the caret
// and the bytes, the byte order switch, a typed value written as one undoable change, a value
// that does not fit refused with nothing changed; the Insert key and INS / OVR.
#include "EditorWindowTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>

using namespace quindle;

namespace {

using InspectorTest = EditorWindowTest;

// Each test opens a few bytes in the editor window, moves the caret or changes data through
// window->Control(), and finds the inspector's fields by their object names. Settle() runs before
// an inspector value is read again after a change. In the five bytes here, 01 02 at offset 0 is
// 0x0201 = 513 with the low byte first; 04 05 at offset 3 is 0x0504 = 1284, or 0x0405 = 1029 once
// big-endian is ticked.
TEST_F(InspectorTest, ShowsTheValuesAtTheCaretAndFollowsItsMoves) {
  ASSERT_NO_FATAL_FAILURE(Open(std::string("\x01\x02\x03\x04\x05", 5)));
  EXPECT_EQ(Text("inspectorUInt16"), "513");
  EXPECT_EQ(Text("inspectorUInt32"), "67305985");
  window->Control().SetOffset(3);
  Settle();
  EXPECT_EQ(Text("inspectorUInt16"), "1284");
  EXPECT_EQ(Text("inspectorUInt32"), "\u2014");  // runs past the end
  EXPECT_EQ(Text("inspectorBinary"), "00000100");
  Part<QCheckBox>("inspectorBigEndian")->setChecked(true);
  Settle();
  EXPECT_EQ(Text("inspectorUInt16"), "1029");
}

TEST_F(InspectorTest, FollowsAChangeOfTheBytes) {
  ASSERT_NO_FATAL_FAILURE(Open(std::string("\x01\x02", 2)));
  const char bytes[] = {'\x7f'};
  window->Control().ModifyData(0, bytes, 1, true);
  Settle();
  EXPECT_EQ(Text("inspectorInt8"), "127");
}

TEST_F(InspectorTest, EnterWritesTheTypedValueAtTheCaretAsOneUndoableChange) {
  ASSERT_NO_FATAL_FAILURE(Open(std::string(6, '\0')));
  window->Control().SetOffset(1);
  auto* field = Part<QLineEdit>("inspectorFloat32");
  field->setText("-2.5");
  // setText alone does not count as Enter, so the signal that the key would send is emitted by
  // hand.
  emit field->returnPressed();
  Settle();
  // -2.5 as a 32-bit float is 0xC0200000, stored low byte first as 00 00 20 C0 at offsets 1 to 4;
  // the bytes at 0 and 5 stay zero.
  EXPECT_EQ(Bytes(), std::string("\x00\x00\x00\x20\xc0\x00", 6));
  EXPECT_EQ(field->text(), "-2.5");
  window->Control().Undo();
  Settle();
  EXPECT_EQ(Bytes(), std::string(6, '\0'));
  // Nothing is left to undo after a single Undo, so the four bytes were written as one step.
  EXPECT_FALSE(window->Control().CanUndo());
}

TEST_F(InspectorTest, AValueThatDoesNotFitIsRefusedWithAMessageAndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Open(std::string("\x01\x02\x03", 3)));
  struct {
    const char* field;
    const char* text;
    // The caret decides how many of the three bytes remain: three from offset 0, too few for an
    // Int32, and one from offset 2, too few for a UTF-16 unit.
    int32_t offset;
    const char* message;
  } cases[] = {
      {"inspectorUInt16", "70000", 0, "70000 does not fit into UInt16 (0 to 65535)."},
      {"inspectorInt32", "1", 0, "Int32 needs 4 bytes; the data ends 3 bytes after the caret."},
      {"inspectorUTF16LE", "A", 2, "UTF-16 LE needs 2 bytes; the data ends 1 bytes after the caret."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    window->Control().SetOffset(c.offset);
    auto* field = Part<QLineEdit>(c.field);
    field->setText(c.text);
    emit field->returnPressed();
    EXPECT_EQ(NextMessage(), c.message);
    // The rows share one open document, so a refused value that changed it would also spoil the
    // rows after it.
    EXPECT_EQ(Bytes(), std::string("\x01\x02\x03", 3));
    EXPECT_FALSE(window->Control().CanUndo());
  }
}

TEST_F(InspectorTest, TheInsertKeySwitchesInsertModeAndTheStatusBarSaysWhich) {
  ASSERT_NO_FATAL_FAILURE(Open(std::string("\x11\x22", 2)));
  auto* label = Part<QLabel>("insertModeLabel");
  EXPECT_EQ(label->text(), "OVR");
  QAction* toggle = Action("Insert Mode");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_Insert));
  // Triggers the action itself rather than sending a key; the check above ties the action to the
  // Insert key.
  toggle->trigger();
  EXPECT_TRUE(window->Control().GetInsertMode());
  EXPECT_EQ(label->text(), "INS");
  toggle->trigger();
  EXPECT_FALSE(window->Control().GetInsertMode());
  EXPECT_EQ(label->text(), "OVR");
}

}  // namespace

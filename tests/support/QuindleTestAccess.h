// SPDX-License-Identifier: MIT
// Test access to the control's fields, which the class keeps protected.
#pragma once

#include "Quindle/Quindle.h"

namespace quindle {

// Hands tests direct references to the control's internal state, and to that of its undo manager
// and colours. Reads see the live value, and writes land in the field itself without running a
// setter, so no repaint, event or range check follows from them. A test that writes one field must
// keep related ones consistent itself. The control's accessors take the base class, so they serve
// a TQuindle as well. The struct depends on friendship granted by the classes, so renaming it or
// moving it out of this namespace breaks the access.
struct TQuindleTestAccess {
  static TMemoryStream*& Data(TCustomQuindle& q) { return q.FData; }
  static int32_t& RowCount(TCustomQuindle& q) { return q.FRowCount; }
  static int32_t& TopRow(TCustomQuindle& q) { return q.FTopRow; }
  // CellAt subtracts this many cell widths: with 8-pixel cells, column 5 and a value of 2, the
  // sample lies 40 - 16 + 4 = 28 pixels right of AddrAreaLeft, mid-cell.
  static int32_t& LeftCol(TCustomQuindle& q) { return q.FLeftCol; }
  static int32_t& CaretRow(TCustomQuindle& q) { return q.FCaretRow; }
  static int32_t& CaretCol(TCustomQuindle& q) { return q.FCaretCol; }
  static int32_t& VisibleRows(TCustomQuindle& q) { return q.FVisibleRows; }
  static bool& InHexArea(TCustomQuindle& q) { return q.FInHexArea; }
  static bool& CaretHigh(TCustomQuindle& q) { return q.FCaretHigh; }
  static bool& CtrlKPending(TCustomQuindle& q) { return q.FCtrlKPending; }
  static bool& CtrlQPending(TCustomQuindle& q) { return q.FCtrlQPending; }
  static bool& MouseSelecting(TCustomQuindle& q) { return q.FMouseSelecting; }
  static bool& SkipMouseDown(TCustomQuindle& q) { return q.FSkipMouseDown; }
  static int32_t& DragAnchor(TCustomQuindle& q) { return q.FDragAnchor; }
  static bool& DragNotMoved(TCustomQuindle& q) { return q.FDragNotMoved; }
  static bool& Selected(TCustomQuindle& q) { return q.FSelected; }
  static int32_t& SelStart(TCustomQuindle& q) { return q.FSelStart; }
  static int32_t& SelEnd(TCustomQuindle& q) { return q.FSelEnd; }
  // Returns a pointer by value, so a test can change the bookmarks through it but cannot make the
  // control point elsewhere.
  static TQuindleBookmark* Bookmarks(TCustomQuindle& q) { return q.FBookmarks; }
  static bool& Modified(TCustomQuindle& q) { return q.FModified; }
  static int32_t& CharWidth(TCustomQuindle& q) { return q.FCharWidth; }
  static int32_t& CharHeight(TCustomQuindle& q) { return q.FCharHeight; }
  static bool& Focused(TCustomQuindle& q) { return q.FFocused; }
  // The history accessors below take the manager itself, so callers dereference this pointer
  // first, which must not be null.
  static TQuindleActsMgr*& ActsMgr(TCustomQuindle& q) { return q.FActsMgr; }
  static TBorderStyle& BorderStyle(TCustomQuindle& q) { return q.FBorderStyle; }
  static TScrollStyle& ScrollBars(TCustomQuindle& q) { return q.FScrollBars; }
  // Dereference this to reach the colour pairs, as in HexColor(*Colors(q)).
  static TQuindleColors*& Colors(TCustomQuindle& q) { return q.FColors; }
  static TDrawCharStyle& DrawCharStyle(TCustomQuindle& q) { return q.FDrawCharStyle; }
  static int32_t& AddrAreaLeft(TCustomQuindle& q) { return q.FAddrAreaLeft; }
  static TQuindleOptions& Options(TCustomQuindle& q) { return q.FOptions; }
  static int32_t& LastSelRow(TCustomQuindle& q) { return q.FLastSelRow; }
  static int32_t& LastSelCol(TCustomQuindle& q) { return q.FLastSelCol; }

  // History rings.
  static TQuindleActs& UndoActs(TQuindleActsMgr& m) { return m.FUndoActs; }
  static TQuindleActs& RedoActs(TQuindleActsMgr& m) { return m.FRedoActs; }
  // The head separates undoable records, which run from the tail up to it, from redoable ones.
  // Walks follow Next and need a bound such as the slot count, because the records form a ring.
  static TQuindleAct*& UndoHead(TQuindleActsMgr& m) { return m.FUndoHead; }
  static TQuindleAct*& UndoTail(TQuindleActsMgr& m) { return m.FUndoTail; }
  static TQuindleAct*& RedoHead(TQuindleActsMgr& m) { return m.FRedoHead; }
  static TQuindleAct*& RedoTail(TQuindleActsMgr& m) { return m.FRedoTail; }

  // Colour pairs.
  static TCharAttr& AddressColor(TQuindleColors& c) { return c.FAddressColor; }
  static TCharAttr& HexColor(TQuindleColors& c) { return c.FHexColor; }
  static TCharAttr& CharColor(TQuindleColors& c) { return c.FCharColor; }
  static TCharAttr& CaretColor(TQuindleColors& c) { return c.FCaretColor; }
  static TCharAttr& SelectionColor(TQuindleColors& c) { return c.FSelectionColor; }
};

}  // namespace quindle

using quindle::TQuindleTestAccess;

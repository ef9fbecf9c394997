// The hex-editor control: TCustomQuindle and its published form TQuindle, the exception class,
// the records and enumerations, the history manager and the colour set.
#pragma once

#include "host/Classes.h"
#include "host/Controls.h"
#include "host/Graphics.h"
#include "host/System.h"
#include "host/Windows.h"

#include <cstdint>
#include <tuple>
#include <vector>

namespace quindle {

// The control is written against the platform layer's class library as its own.
using namespace host;

class TCustomQuindle;

// Raised with "Cannot delete whole buffer" and "Font must have the same width".
class EQuindle : public Exception {
 public:
  using Exception::Exception;
};

// ---- enumerations and sets -------------------------------------------------------------

enum TQuindleOption : uint8_t { hoEditing = 0, hoShowCaret = 1, hoAutoHideSelection = 2, hoAllowSelect = 3 };
using TQuindleOptions = uint8_t;  // bit i for TQuindleOption i
constexpr TQuindleOptions OptionBit(TQuindleOption o) { return static_cast<TQuindleOptions>(1u << o); }
constexpr TQuindleOptions AllQuindleOptions = 0x0F;

enum TDrawCharStyle : uint8_t { dcGeneral = 0, dcDotForSpec = 1, dcDblByteChar = 2 };
enum TMoveCaretMode : uint8_t { mcStart = 0, mcEnd, mcSelStart, mcSelEnd, mcLineStart, mcLineEnd };
enum TScrollKind : uint8_t { skHorizontal = 0, skVertical = 1 };
enum TQuindleActType : uint8_t { atNone = 0, atModify = 1, atInsert = 2, atDelete = 3 };
enum TIntegerType : uint8_t { itShortInt = 0, itSmallInt, itLongInt, itInt64, itByte, itWord, itLongWord };
enum TFloatType : uint8_t { ftSingle = 0, ftDouble, ftReal48, ftExtended };

// ---- byte classifiers of the unit --------------------------------------------------------

constexpr bool IsHexDigit(uint8_t c) { return (c >= 48 && c <= 57) || (c >= 65 && c <= 70) || (c >= 97 && c <= 102); }
constexpr bool IsLetter(uint8_t c) { return (c >= 65 && c <= 90) || (c >= 97 && c <= 122); }
constexpr bool IsDigit(uint8_t c) { return c >= 48 && c <= 57; }
constexpr bool IsWordDelimiter(uint8_t c) { return !IsLetter(c) && !IsDigit(c); }
constexpr uint8_t UpCaseAscii(uint8_t c) { return (c >= 97 && c <= 122) ? static_cast<uint8_t>(c - 32) : c; }
constexpr bool IsNonPrintable(uint8_t c) { return c < 32 || c > 126; }

bool IsHexString(const AnsiString& s);
bool HexStrToInt(int64_t& value, const AnsiString& s);
AnsiString HexTextToBytes(const AnsiString& s);
int IntTypeSize(TIntegerType t);
int FloatTypeSize(TFloatType t);

// ---- colours -----------------------------------------------------------------------------

struct TCharAttr {
  TColor ForeColor = clBlack;
  TColor BackColor = clWhite;
  friend bool operator==(const TCharAttr& a, const TCharAttr& b) { return std::tie(a.ForeColor, a.BackColor) == std::tie(b.ForeColor, b.BackColor); }
  friend bool operator!=(const TCharAttr& a, const TCharAttr& b) { return !(a == b); }
};
TCharAttr GetCharAttr(TColor foreColor, TColor backColor);

// The colour set of one control. Index 0 names a pair's back colour, any other its fore colour;
// every write repaints the owner.
class TQuindleColors : public TPersistent {
  HOST_CLASS(TQuindleColors)
 public:
  explicit TQuindleColors(TCustomQuindle* owner);
  ~TQuindleColors() override;

  TColor GetAddressColor(int32_t index) const;
  TColor GetHexColor(int32_t index) const;
  TColor GetCharColor(int32_t index) const;
  TColor GetCaretColor(int32_t index) const;
  TColor GetSelectionColor(int32_t index) const;
  void SetAddressColor(int32_t index, TColor value);
  void SetHexColor(int32_t index, TColor value);
  void SetCharColor(int32_t index, TColor value);
  void SetCaretColor(int32_t index, TColor value);
  void SetSelectionColor(int32_t index, TColor value);

  // Copies the ten colours of another set; repaints the owner.
  void Assign(const TPersistent& source) override;

 private:
  friend class TCustomQuindle;
  friend struct TQuindleTestAccess;
  TCustomQuindle* FOwner;
  TCharAttr FAddressColor;
  TCharAttr FHexColor;
  TCharAttr FCharColor;
  TCharAttr FCaretColor;
  TCharAttr FSelectionColor;
};

// ---- bookmarks and history ---------------------------------------------------------------

// Digit positions (DLen) are 64-bit: the last digit of the largest data, 2 * 2147483647, needs
// more than 32 bits.
struct TQuindleBookmark {
  bool Assigned = false;
  int64_t DLen = 0;
  bool InHexArea = false;
};

struct TQuindleAct {
  bool Valid = false;
  TQuindleActType ActType = atNone;
  AnsiString Data;
  int32_t Offset = 0;
  int32_t Count = 0;
  int64_t CaretDLen = 0;
  TQuindleAct* Prev = nullptr;
  TQuindleAct* Next = nullptr;
};
using TQuindleActs = std::vector<TQuindleAct>;

// Two rings of limit + 1 slots, advancing in step: the undo and the redo record of one change
// share a slot index.
class TQuindleActsMgr : public TObject {
 public:
  explicit TQuindleActsMgr(int32_t undoLimit);
  ~TQuindleActsMgr() override;

  void SetUndoLimit(int32_t limit);
  int32_t UndoLimit() const { return FUndoLimit; }
  void InitAct(TQuindleAct& act);
  TQuindleAct* AddUndoItem();
  TQuindleAct* AddRedoItem();
  TQuindleAct* Undo();
  TQuindleAct* Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  /// The state the kept changes have brought the data to: the serial of the newest change not
  /// undone, or of the state the history started from.
  uint64_t Position() const;

 private:
  friend class TCustomQuindle;
  friend struct TQuindleTestAccess;
  // The serial of each undo slot's change, by slot index; every change gets a new one, and a
  // rebuilt history starts from a new one too.
  std::vector<uint64_t> FSerials;
  uint64_t FNextSerial = 1;
  uint64_t FBaseSerial = 0;  // the state before the oldest kept change
  TQuindleActs FUndoActs;
  TQuindleAct* FUndoHead = nullptr;
  TQuindleAct* FUndoTail = nullptr;
  TQuindleActs FRedoActs;
  TQuindleAct* FRedoHead = nullptr;
  TQuindleAct* FRedoTail = nullptr;
  int32_t FUndoLimit = 0;
};

// ---- search options ----------------------------------------------------------------------

struct TTextSearchOptions {
  bool MatchCase = false;
  bool WholeWord = true;
  bool Unicode = false;
  bool InSelection = false;
  bool UseWildcard = false;
  char Wildcard = '?';
  int32_t WildcardLen = 1;
};

struct THexSearchOptions {
  bool InSelection = false;
  bool UseWildcard = false;
  char Wildcard = '?';
  int32_t WildcardLen = 1;
};

struct TIntSearchOptions {
  TIntegerType IntType = itLongWord;
  bool InSelection = false;
};

struct TFloatSearchOptions {
  TFloatType FloatType = ftDouble;
  bool UseTolerance = true;
  long double Tolerance = 0.001L;
  bool InSelection = false;
};

/// Where a search found its pattern: the first byte and the number of bytes; Offset -1 when none.
struct TSearchHit {
  int32_t Offset = -1;
  int32_t Length = 0;
  bool Found() const { return Offset >= 0; }
  friend bool operator==(const TSearchHit&, const TSearchHit&) = default;
};

/// Which hit a ranged search gives: the lowest one from its start on, or the highest one up to it.
enum TSearchDirection : uint8_t { sdForward = 0, sdBackward = 1 };

/// The bytes a ranged search may cover (First..Last, both included, cut to the data) and the offset
/// its hits start at or after (forward) or at or before (backward).
struct TSearchRange {
  int32_t First = 0;
  int32_t Last = INT32_MAX;
  int32_t From = 0;
  TSearchDirection Direction = sdForward;
};

// ---- the control ---------------------------------------------------------------------------

class TCustomQuindle : public TCustomControl {
  HOST_CLASS(TCustomQuindle)
 public:
  explicit TCustomQuindle(TComponent* owner);
  ~TCustomQuindle() override;

  // ---- core: state, conversions, geometry, options, events (QuindleCore.cpp)
  void* GetDataAddr() const;
  void* DataAddr() const { return GetDataAddr(); }
  int32_t GetDataSize() const;
  bool IsEmpty() const;
  int32_t GetRowCount(int32_t size) const;
  uint8_t* GetRowPointer(int32_t row) const;
  uint8_t* GetRowColPointer(int32_t row, int32_t col) const;
  int32_t GetOffset(int32_t row, int32_t col) const;
  int32_t GetOffset() const;
  int32_t GetOffsetForProperty() const;
  int64_t GetDLen(int32_t row, int32_t col, bool high) const;
  int64_t GetDLen() const;
  void PosToDLen(int64_t& dlen, int32_t row, int32_t col, bool high) const;
  void DLenToPos(int32_t& row, int32_t& col, bool& high, int64_t dlen) const;
  int32_t DLenToOffset(int64_t dlen) const;
  int64_t OffsetToDLen(int32_t offset) const;
  int32_t GetAddrAreaLeft() const;
  int32_t GetHexAreaLeft() const;
  int32_t GetChrAreaLeft() const;
  int32_t GetRowTotalWidth() const;
  bool XYToRowCol(int32_t& row, int32_t& col, bool& inHexArea, bool& high, int32_t x, int32_t y) const;
  TQuindleOptions GetOptions() const { return FOptions; }
  void SetOptions(TQuindleOptions options);
  void DoOnChange();
  void DoOnSelectionChange();
  void DoOnCaretMove();
  TQuindleColors* GetColors() const { return FColors; }
  // Copies the ten colours of the given set into the control's own set.
  void SetColors(const TQuindleColors* colors);
  bool GetModified() const { return FModified; }
  /// Marks the data unmodified and forgets which bytes changed (QuindleMarks.cpp).
  void ClearModified();
  TDrawCharStyle GetDrawCharStyle() const { return FDrawCharStyle; }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  int32_t GetTopRow() const { return FTopRow; }
  const TNotifyEvent& GetOnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }
  const TNotifyEvent& GetOnSelectionChange() const { return FOnSelectionChange; }
  void SetOnSelectionChange(TNotifyEvent handler) { FOnSelectionChange = std::move(handler); }
  const TNotifyEvent& GetOnCaretMove() const { return FOnCaretMove; }
  void SetOnCaretMove(TNotifyEvent handler) { FOnCaretMove = std::move(handler); }
  void WndProc(TMessage& message) override;

  // ---- data buffer (QuindleData.cpp)
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(TStream& stream);
  void LoadFromBuffer(const void* buffer, int32_t count);
  /// The number of bytes the last load took from its source: 0 for an empty source, whose data is the one byte 0x00.
  int32_t GetLoadedSize() const { return FLoadedSize; }
  void SaveToFile(const std::string& fileName);
  void SaveToStream(TStream& stream);
  int32_t SaveToBuffer(void* buffer, int32_t count);
  void DataLoaded();
  void SetDataSize(int32_t size);
  void InsertData(int32_t offset, const void* source, int32_t count, bool record);
  void DeleteData(int32_t offset, int32_t count, bool record);
  void DeleteSelection(bool record);
  void ModifyData(int32_t offset, const void* source, int32_t count, bool record);
  void ModifyData(int32_t offset, int32_t oldCount, const void* source, int32_t newCount, bool record);
  AnsiString GetSelData();
  void SetSelData(const AnsiString& data);
  bool GetStrAtPos(int32_t offset, int32_t count, AnsiString& s);

  // ---- history (QuindleHistory.cpp)
  int32_t GetUndoLimit() const;
  void SetUndoLimit(int32_t limit);
  bool CanUndo() const;
  bool CanRedo() const;
  bool Undo();
  bool Redo();
  /// An id of the state the recorded changes, undos and redos have brought the data to: it comes
  /// back when Undo or Redo returns to that state, and is new after every other change of the
  /// history (a new record, a load, a new undo limit). A host keeps it at a save to tell whether
  /// the data is back at the saved bytes.
  uint64_t HistoryPosition() const;
  bool CreateUndoForModify(int32_t offset, int32_t oldCount, int32_t newCount);
  bool CreateRedoForModify(int32_t offset, int32_t oldCount, int32_t newCount);
  bool CreateUndoForInsert(int32_t offset, int32_t count);
  bool CreateRedoForInsert(int32_t offset, int32_t count);
  bool CreateUndoForDelete(int32_t offset, int32_t count);
  bool CreateRedoForDelete(int32_t offset, int32_t count);
  void InternalInsertData(int32_t offset, const AnsiString& data);
  void InternalDeleteData(int32_t offset, int32_t count);
  void InternalModifyData(int32_t offset, const AnsiString& data);
  void InternalModifyData(int32_t offset, int32_t count, const AnsiString& data);

  // ---- caret and bookmarks (QuindleCaret.cpp)
  void MoveCaret(int64_t delta, bool force);
  void MoveCaretTo(int64_t dlen, bool force);
  int32_t GetOffsetByMove(int64_t delta) const;
  /// The caret's digit position after a move by delta digits, clamped to the data as the move clamps it.
  int64_t GetDLenByMove(int64_t delta) const;
  int32_t GetOffsetByMoveTo(int64_t dlen) const;
  void RestrictCaret();
  bool CheckCaretInWindow() const;
  void SetOffset(int32_t offset);
  void SetTopRow(int32_t row);
  void SetBookmark(int32_t index);
  void GotoBookmark(int32_t index);
  bool BookmarkExists(int32_t index) const;
  void DoCtrlKNumKey(uint16_t code);
  void DoCtrlQNumKey(uint16_t code);

  // ---- selection (QuindleSelection.cpp)
  void SetSelection(int32_t first, int32_t last, bool repaint);
  void SetSelectionStart(int32_t offset, bool repaint);
  void SetSelectionEnd(int32_t offset, bool repaint);
  void SetSelectionVisible(bool visible);
  void CancelSelection(bool repaint);
  void CancelSelByUser(bool repaint);
  void RestrictSelection();
  bool CheckInSelection(int32_t offset) const;
  void AdjustSelectionA(int32_t oldOffset, int32_t newOffset);
  void AdjustSelectionB(int32_t oldOffset, int32_t newOffset);
  void GetOffsetRange(int32_t& first, int32_t& last, bool inSelection, bool findNext) const;
  int32_t GetSelStart() const;
  void SetSelStart(int32_t offset);
  int32_t GetSelLength() const;
  void SetSelLength(int32_t count);
  void SelectAll();

  // ---- row text and colours (QuindleRowText.cpp)
  TCharAttr GetCharAttrByRowCol(int32_t row, int32_t col, bool inHexArea) const;
  AnsiString GetHexAreaStr(int32_t row) const;
  AnsiString GetChrAreaStr(int32_t row) const;

  // ---- painting and caret display (QuindlePaint.cpp)
  void SetDrawCharStyle(TDrawCharStyle style);
  void DrawText(int32_t x, int32_t y, const AnsiString& text, const TCharAttr& colors);
  void DrawAddrRow(int32_t screenRow, int32_t row);
  void DrawHexRow(int32_t screenRow, int32_t row);
  void DrawChrRow(int32_t screenRow, int32_t row);
  void DrawStrForChrRow(const AnsiString& text, int32_t screenRow, int32_t firstCol, const TCharAttr& colors);
  void DrawOneRow(int32_t screenRow, int32_t row);
  void DrawSpcRow(int32_t screenRow);
  void DrawHexItem(int32_t screenRow, int32_t col, const TCharAttr& colors);
  void DrawChrItem(int32_t screenRow, int32_t col, const TCharAttr& colors);
  void DrawItem(int32_t screenRow, int32_t col, const TCharAttr& hexColors, const TCharAttr& chrColors);
  void DrawCurItem(bool show);
  void DrawCurItemHighlight(bool show);
  void DrawAllRow();
  void DoCreateCaret();
  void DoPaint();

  // ---- font (QuindleFont.cpp)
  TFont* GetFont() const;
  void SetFont(TFont* font);
  void InitCharSize();
  void InitFont();

  // ---- scroll bars, size, window style (QuindleScroll.cpp)
  void SetBorderStyle(TBorderStyle style);
  void SetScrollBars(TScrollStyle bars);
  void UpdateVertScrollBar();
  void UpdateHorzScrollBar();
  void UpdateScrollPage(TScrollKind kind, int32_t page);
  void UpdateScrollMax(TScrollKind kind, int32_t maximum);
  void UpdateScrollPos(TScrollKind kind, int32_t position);
  void DoResize();
  int32_t DoScroll(TScrollKind kind, const TWMScroll& message);

  // ---- keyboard (QuindleKeyboard.cpp)
  void MoveCaret(TMoveCaretMode mode);
  void DoUpKey(bool extend);
  void DoDownKey(bool extend);
  void DoLeftKey(bool extend);
  void DoRightKey(bool extend);
  void DoPageUpKey(bool extend);
  void DoPageDownKey(bool extend);
  void DoHomeKey(bool extend);
  void DoEndKey(bool extend);
  void DoTabKey();
  void DoCtrlJKey();
  void DoCtrlKKey(uint16_t code);
  void DoCtrlQKey(uint16_t code);
  void DoCtrlKBKey(uint16_t code);
  void DoCtrlKKKey(uint16_t code);
  void DoCtrlKHKey(uint16_t code);
  void DoCtrlKWKey(uint16_t code);
  void DoCtrlUpKey(bool keep);
  void DoCtrlDownKey(bool keep);
  void DoCtrlLeftKey();
  void DoCtrlRightKey();
  void DoCtrlPageUpKey(bool extend);
  void DoCtrlPageDownKey(bool extend);

  // ---- typing (QuindleTyping.cpp)
  void DoCharKey(char key);
  void DoCharKeyForHexArea(char key);
  void DoCharKeyForChrArea(char key);

  // ---- marks drawn on the bytes (QuindleMarks.cpp)
  /// True while bytes changed since the last load or ClearModified are drawn in ChangedColor.
  bool GetMarkChanges() const { return FMarkChanges; }
  /// Starts (from a clean slate) or stops marking changed bytes; off by default.
  void SetMarkChanges(bool mark);
  /// True when marking is on and the byte at offset changed since the last load or ClearModified.
  bool IsByteChanged(int32_t offset) const;
  /// The fore colour of changed bytes in the hex area (clRed unless set).
  TColor GetChangedColor() const { return FChangedColor; }
  /// Sets the fore colour of changed bytes; repaints while marking is on.
  void SetChangedColor(TColor color);
  /// True while a bookmarked row shows the bookmark's digit in its address; off by default.
  bool GetShowBookmarks() const { return FShowBookmarks; }
  /// Shows or hides the bookmark numbers in the address column.
  void SetShowBookmarks(bool show);
  /// The lowest bookmark number set on a byte of the row, or -1.
  int32_t BookmarkOnRow(int32_t row) const;
  /// The offset of the byte a bookmark is on, or -1 when it is not set.
  int32_t BookmarkOffset(int32_t index) const;

  // ---- insert mode (QuindleInsert.cpp)
  /// True while typing inserts new bytes instead of overwriting them; off by default.
  bool GetInsertMode() const { return FInsertMode; }
  /// Switches between inserting and overwriting; in insert mode Delete and Backspace delete bytes.
  void SetInsertMode(bool insert);
  /// Insert mode's Delete: the selection, or else the byte at the caret, as one undoable change.
  void DoDeleteKey();
  /// Insert mode's Backspace: the selection, or else the byte before the caret, as one undoable change.
  void DoBackspaceKey();

  // ---- mouse (QuindleMouse.cpp)
  void DoMouseRoll();

  // ---- clipboard (QuindleClipboard.cpp)
  bool CanPaste();
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  /// The bytes PasteFromClipboard would insert: the private block, else the text; empty when none.
  AnsiString GetClipboardBytes();
  /// Writes the clipboard's bytes over those from the caret on as one undoable change, growing
  /// the data where they reach past its end; the caret goes behind them. Needs hoEditing.
  void PasteOverFromClipboard();

  // ---- search (QuindleSearch.cpp)
  void InitSearchOptions();
  bool SearchText(const AnsiString& pattern, bool findNext);
  bool SearchHex(const AnsiString& pattern, bool findNext);
  bool SearchInt(int64_t value, bool findNext);
  bool SearchFloat(long double value, bool findNext);
  /// A text search under TextSearchOptions (InSelection aside: the range says where) over the
  /// given range and in its direction; moves neither the caret nor the selection.
  TSearchHit FindText(const AnsiString& pattern, const TSearchRange& where) const;
  /// The same for hex digits under HexSearchOptions.
  TSearchHit FindHex(const AnsiString& pattern, const TSearchRange& where) const;
  /// The same for an integer under IntSearchOptions.
  TSearchHit FindInt(int64_t value, const TSearchRange& where) const;
  /// The same for a floating-point value under FloatSearchOptions.
  TSearchHit FindFloat(long double value, const TSearchRange& where) const;
  TTextSearchOptions TextSearchOptions;
  THexSearchOptions HexSearchOptions;
  TIntSearchOptions IntSearchOptions;
  TFloatSearchOptions FloatSearchOptions;

  // ---- export (QuindleExport.cpp)
  void GetEditorText(TStrings* lines, bool withAddress, bool selectionOnly);

 protected:
  // Overrides of the class library (each calls the base first).
  void Loaded() override;                              // QuindleFont.cpp
  void CreateParams(TCreateParams& params) override;   // QuindleScroll.cpp
  void Paint() override;                               // QuindlePaint.cpp
  void DoEnter() override;                             // QuindleCore.cpp
  void DoExit() override;                              // QuindleCore.cpp
  void KeyDown(WORD& key, TShiftState shift) override; // QuindleKeyboard.cpp
  void KeyUp(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;  // QuindleMouse.cpp
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  void Click() override;
  void DblClick() override;
  void Resize() override;                              // QuindleScroll.cpp
  void AdjustSize() override;

  // Message handlers, dispatched by WndProc.
  void CMFontChanged(TMessage& message);   // QuindleFont.cpp
  void WMGetDlgCode(TMessage& message);    // QuindleScroll.cpp
  void WMHScroll(TWMScroll& message);
  void WMVScroll(TWMScroll& message);
  void WMSetFocus(TMessage& message);      // QuindlePaint.cpp
  void WMKillFocus(TMessage& message);

  // Fields, in declaration order.
  TMemoryStream* FData = nullptr;
  int32_t FRowCount = 0;
  int32_t FTopRow = 0;
  int32_t FLeftCol = 0;
  int32_t FCaretRow = 0;
  int32_t FCaretCol = 0;
  int32_t FVisibleRows = 0;
  bool FInHexArea = false;
  bool FCaretHigh = false;
  bool FCtrlKPending = false;
  bool FCtrlQPending = false;
  bool FMouseSelecting = false;
  bool FSkipMouseDown = false;
  int32_t FDragAnchor = 0;
  bool FDragNotMoved = false;
  bool FSelected = false;
  int32_t FSelStart = 0;
  int32_t FSelEnd = 0;
  TQuindleBookmark FBookmarks[10];
  bool FModified = false;
  int32_t FLoadedSize = 0;
  int32_t FCharWidth = 0;
  int32_t FCharHeight = 0;
  bool FFocused = false;
  TQuindleActsMgr* FActsMgr = nullptr;
  TBorderStyle FBorderStyle = bsSingle;
  TScrollStyle FScrollBars = ssBoth;
  TQuindleColors* FColors = nullptr;
  TDrawCharStyle FDrawCharStyle = dcDblByteChar;
  int32_t FAddrAreaLeft = 0;
  TQuindleOptions FOptions = 0;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnSelectionChange;
  TNotifyEvent FOnCaretMove;
  // The screen cell at which the last drag step set the selection; per control, reset at every
  // left press.
  int32_t FLastSelRow = -1;
  int32_t FLastSelCol = -1;

 private:
  friend struct TQuindleTestAccess;
  friend class TQuindleColors;

  // The rest of a change that may have shortened the data: rows, caret, selection, scroll bar,
  // view, then OnChange (QuindleData.cpp).
  void FinishResizingChange();
  // Brings a view that starts past the last row back to the last page of the data
  // (QuindleCaret.cpp).
  void RestrictTopRow();
  // The range maximum and page that a scroll bar of the kind shows for the data and the window;
  // a window without that bar scrolls within the same range (QuindleScroll.cpp).
  void BarRange(TScrollKind kind, int32_t& maximum, int32_t& page) const;
  // One typed byte put under the caret as one undoable change (QuindleTyping.cpp).
  void TypeByte(uint8_t value);
  // One typed byte inserted at the caret as one undoable change (QuindleInsert.cpp); a second
  // digit completes a byte whose first digit was inserted, within the same change.
  void InsertTypedByte(uint8_t value, int32_t advance);
  bool CompletesInsertedByte() const;
  void CompleteInsertedByte(uint8_t value);
  // InsertData and DeleteData with the caret position the redo record restores (QuindleData.cpp);
  // below 0, where the caret stands.
  void InsertBytes(int32_t offset, const void* source, int32_t count, bool record, int32_t redoCaret);
  void DeleteBytes(int32_t offset, int32_t count, bool record, int32_t redoCaret);
  bool FInsertMode = false;
  // Which bytes changed, one flag per byte, kept only while FMarkChanges is on (QuindleMarks.cpp).
  void MarkModified(int32_t offset, int32_t count);
  void MarkInserted(int32_t offset, int32_t count);
  void MarkDeleted(int32_t offset, int32_t count);
  void ResetMarks();
  bool FMarkChanges = false;
  std::vector<bool> FChanged;
  TColor FChangedColor = clRed;
  bool FShowBookmarks = false;
  // The offset of a byte whose first digit was just inserted and whose second may follow; -1 when
  // there is none. Any other change ends it.
  int32_t FPendingInsert = -1;
  // The undo and the redo record of one change, copied before the change and filed once it is
  // done, so that a copy that finds no memory leaves the data and the history alone
  // (QuindleHistory.cpp). Both restore the caret where it stands when they are made.
  struct TChangeRecords {
    TQuindleAct Undo;
    TQuindleAct Redo;
  };
  TChangeRecords RecordsForModify(int32_t offset, int32_t oldCount, const uint8_t* newBytes, int32_t newCount) const;
  TChangeRecords RecordsForInsert(int32_t offset, const uint8_t* bytes, int32_t count) const;
  TChangeRecords RecordsForDelete(int32_t offset, int32_t count) const;
  // Takes both records into the history; allocates nothing and cannot fail.
  void FileRecords(TChangeRecords& records) noexcept;
  // Applies a record that Undo or Redo has just stepped over (QuindleHistory.cpp).
  void ApplyAct(const TQuindleAct& act, bool undoing);
};

// The published control: the class hosts and the designer use.
class TQuindle : public TCustomQuindle {
  HOST_CLASS(TQuindle)
 public:
  explicit TQuindle(TComponent* owner) : TCustomQuindle(owner) {}
};

// The private clipboard format, registered once per process ("Quindle Clipboard Format").
extern uint16_t CF_QUINDLEDATA;

}  // namespace quindle

// SPDX-License-Identifier: MIT
// The hex-editor control: TCustomQuindle and its published form TQuindle, the exception class,
// the records and enumerations, the history manager and the colour set.
#pragma once

#include "Quindle/QuindleVersion.h"
#include "host/Classes.h"
#include "host/Controls.h"
#include "host/Graphics.h"
#include "host/System.h"
#include "host/Windows.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

namespace quindle {

// The control is written against the platform layer's class library as its own.
using namespace host;

class TCustomQuindle;

/// Raised with "Cannot delete whole buffer" and "Font must have the same width".
class QUINDLE_EXPORT EQuindle : public Exception {
 public:
  using Exception::Exception;
};

// ---- enumerations and sets -------------------------------------------------------------

/// The options of a control (TCustomQuindle::SetOptions): editing, caret shown, selection hidden by a caret move, selecting allowed.
enum TQuindleOption : uint8_t { hoEditing = 0, hoShowCaret = 1, hoAutoHideSelection = 2, hoAllowSelect = 3 };
/// A set of TQuindleOption values, bit i for option i.
using TQuindleOptions = uint8_t;  // bit i for TQuindleOption i
/// The bit of one option in a TQuindleOptions set.
constexpr TQuindleOptions OptionBit(TQuindleOption o) { return static_cast<TQuindleOptions>(1u << o); }
/// The set of all four options, the default of a new control.
constexpr TQuindleOptions AllQuindleOptions = 0x0F;

/// How the character area shows bytes: all as characters, non-printable ones as dots, double-byte characters whole, or UTF-8.
enum TDrawCharStyle : uint8_t { dcGeneral = 0, dcDotForSpec = 1, dcDblByteChar = 2, dcUtf8 = 3 };
/// The named caret targets of TCustomQuindle::MoveCaret(TMoveCaretMode).
enum TMoveCaretMode : uint8_t { mcStart = 0, mcEnd, mcSelStart, mcSelEnd, mcLineStart, mcLineEnd };
/// A scroll bar: the horizontal or the vertical one.
enum TScrollKind : uint8_t { skHorizontal = 0, skVertical = 1 };
/// The kind of change an undo or redo record holds.
enum TQuindleActType : uint8_t { atNone = 0, atModify = 1, atInsert = 2, atDelete = 3 };
/// Width and signedness of the integers TCustomQuindle::SearchInt looks for.
enum TIntegerType : uint8_t { itShortInt = 0, itSmallInt, itLongInt, itInt64, itByte, itWord, itLongWord };
/// Format of the floating-point numbers TCustomQuindle::SearchFloat looks for.
enum TFloatType : uint8_t { ftSingle = 0, ftDouble, ftReal48, ftExtended };

// ---- byte classifiers of the unit --------------------------------------------------------

/// Whether a byte is an ASCII hex digit (0-9, A-F, a-f).
constexpr bool IsHexDigit(uint8_t c) { return (c >= 48 && c <= 57) || (c >= 65 && c <= 70) || (c >= 97 && c <= 102); }
/// Whether a byte is an ASCII letter (A-Z, a-z).
constexpr bool IsLetter(uint8_t c) { return (c >= 65 && c <= 90) || (c >= 97 && c <= 122); }
/// Whether a byte is an ASCII decimal digit.
constexpr bool IsDigit(uint8_t c) { return c >= 48 && c <= 57; }
/// Whether a byte ends a word for the whole-word text search: anything but a letter or a digit.
constexpr bool IsWordDelimiter(uint8_t c) { return !IsLetter(c) && !IsDigit(c); }
/// The byte with a-z turned into A-Z; other bytes unchanged.
constexpr uint8_t UpCaseAscii(uint8_t c) { return (c >= 97 && c <= 122) ? static_cast<uint8_t>(c - 32) : c; }
/// Whether a byte lies outside the printable ASCII range 32..126.
constexpr bool IsNonPrintable(uint8_t c) { return c < 32 || c > 126; }

/// What a byte is in UTF-8: where a character starts, a later byte of one, or a byte no character takes.
enum TUtf8CellKind : uint8_t { ukChar = 0, ukContinuation = 1, ukInvalid = 2 };
/// How one byte reads in UTF-8: its kind and, where a character starts, that character.
struct TUtf8Cell {
  TUtf8CellKind Kind = ukInvalid;  ///< what the byte is
  char32_t Char = 0;               ///< the character when Kind is ukChar, else 0
};
/// How the byte at offset of the size bytes at data reads in UTF-8, looking back up to 3 bytes for the sequence that holds it.
QUINDLE_EXPORT TUtf8Cell Utf8CellAt(const uint8_t* data, int32_t size, int32_t offset);
/// The mark the UTF-8 style draws on the later bytes of a character (a middle dot).
constexpr char32_t Utf8ContinuationMark = 0x00B7;
/// What the UTF-8 style draws for a cell: the character, '.' for a control character or an invalid byte, the continuation mark.
QUINDLE_EXPORT char32_t Utf8CellGlyph(const TUtf8Cell& cell);

/// How far a byte's UTF-8 reading reaches: a change of one byte may alter the reading of this many bytes on either side.
constexpr int32_t Utf8Reach = 3;
/// The UTF-8 readings of a byte and of the Utf8Reach bytes on either side of it, first to last.
using TUtf8Neighbourhood = std::array<TUtf8Cell, 2 * Utf8Reach + 1>;

/// Whether every character of the text is a hex digit (true for empty text).
QUINDLE_EXPORT bool IsHexString(const AnsiString& s);
/// Parses hex digits into value; false, value untouched, when a character is not a hex digit.
QUINDLE_EXPORT bool HexStrToInt(int64_t& value, const AnsiString& s);
/// The bytes that hex digits stand for, two digits a byte (an odd last digit reads as 0d); a pair that is not hex gives 0x00.
QUINDLE_EXPORT AnsiString HexTextToBytes(const AnsiString& s);
/// The size in bytes of an integer type.
QUINDLE_EXPORT int IntTypeSize(TIntegerType t);
/// The size in bytes of a floating-point type.
QUINDLE_EXPORT int FloatTypeSize(TFloatType t);

// ---- colours -----------------------------------------------------------------------------

/// The fore and back colour of a character cell.
struct TCharAttr {
  TColor ForeColor = clBlack;  ///< The colour of the characters.
  TColor BackColor = clWhite;  ///< The colour of the cells' background.
  /// Both colours equal.
  friend bool operator==(const TCharAttr& a, const TCharAttr& b) { return std::tie(a.ForeColor, a.BackColor) == std::tie(b.ForeColor, b.BackColor); }
  /// Either colour differs.
  friend bool operator!=(const TCharAttr& a, const TCharAttr& b) { return !(a == b); }
};
/// A colour pair from its fore and back colour.
QUINDLE_EXPORT TCharAttr GetCharAttr(TColor foreColor, TColor backColor);

/// The colour set of one control. Index 0 names a pair's back colour, any other its fore colour;
/// every write repaints the owner.
class QUINDLE_EXPORT TQuindleColors : public TPersistent {
  HOST_CLASS(TQuindleColors)
 public:
  /// A colour set with the default colours, repainting owner on every change.
  explicit TQuindleColors(TCustomQuindle* owner);
  /// Destroys the set.
  ~TQuindleColors() override;

  /// The address area's back (index 0) or fore (any other index) colour.
  TColor GetAddressColor(int32_t index) const;
  /// The hex area's back (index 0) or fore colour.
  TColor GetHexColor(int32_t index) const;
  /// The character area's back (index 0) or fore colour.
  TColor GetCharColor(int32_t index) const;
  /// The caret cell's back (index 0) or fore colour.
  TColor GetCaretColor(int32_t index) const;
  /// The selection's back (index 0) or fore colour.
  TColor GetSelectionColor(int32_t index) const;
  /// Sets the address area's back (index 0) or fore colour; repaints the owner.
  void SetAddressColor(int32_t index, TColor value);
  /// Sets the hex area's back (index 0) or fore colour; repaints the owner.
  void SetHexColor(int32_t index, TColor value);
  /// Sets the character area's back (index 0) or fore colour; repaints the owner.
  void SetCharColor(int32_t index, TColor value);
  /// Sets the caret cell's back (index 0) or fore colour; repaints the owner.
  void SetCaretColor(int32_t index, TColor value);
  /// Sets the selection's back (index 0) or fore colour; repaints the owner.
  void SetSelectionColor(int32_t index, TColor value);

  /// Copies the ten colours of another set; repaints the owner.
  void Assign(const TPersistent& source) override;

  /// Draws the address, hex and character colours that are at their defaults in a host's theme
  /// instead: the address pair and the pair of both byte areas. Repaints the owner; not copied
  /// by Assign, not stored.
  void SetThemeColors(const TCharAttr& address, const TCharAttr& bytes);
  /// Draws every colour as stored again; repaints the owner.
  void ClearThemeColors();
  /// The colours the address area is drawn in: its pair, with the theme's colours in place of
  /// the defaults while a theme is set.
  TCharAttr DrawnAddressColor() const;
  /// The same for the hex area.
  TCharAttr DrawnHexColor() const;
  /// The same for the character area.
  TCharAttr DrawnCharColor() const;

 private:
  friend class TCustomQuindle;
  friend struct TQuindleTestAccess;
  TCustomQuindle* FOwner;
  bool FThemed = false;
  TCharAttr FThemeAddress;
  TCharAttr FThemeBytes;
  TCharAttr FAddressColor;
  TCharAttr FHexColor;
  TCharAttr FCharColor;
  TCharAttr FCaretColor;
  TCharAttr FSelectionColor;
};

// ---- bookmarks and history ---------------------------------------------------------------

/// One of the ten bookmarks: where the caret was when it was set. Its digit position (DLen) is
/// 64-bit: the last digit of the largest data, 2 * 2147483647, needs more than 32 bits.
struct TQuindleBookmark {
  bool Assigned = false;  ///< The bookmark has been set.
  int64_t DLen = 0;  ///< The caret's digit position when it was set.
  bool InHexArea = false;  ///< The caret's area when it was set.
};

/// One undo or redo record of the history: a change and where the caret goes after it.
struct TQuindleAct {
  bool Valid = false;  ///< The slot holds a record.
  TQuindleActType ActType = atNone;  ///< The kind of change recorded.
  AnsiString Data;  ///< The bytes the record puts into the data.
  int32_t Offset = 0;  ///< The byte offset the record applies at.
  int32_t Count = 0;  ///< The number of bytes applying the record removes or replaces.
  int64_t CaretDLen = 0;  ///< The caret's digit position when the record was made.
  TQuindleAct* Prev = nullptr;  ///< The slot before this one in its ring.
  TQuindleAct* Next = nullptr;  ///< The slot after this one in its ring.
  std::vector<bool> Marks{};  ///< The change marks of the bytes the record puts in, as they were before they went.
  uint64_t MarksGeneration = 0;  ///< The generation of the change marks Marks belongs to; 0 for none.
};
/// The storage of one ring of records.
using TQuindleActs = std::vector<TQuindleAct>;

/// The undo/redo history: two rings of limit + 1 slots, advancing in step, so that the undo and the
/// redo record of one change share a slot index.
class QUINDLE_EXPORT TQuindleActsMgr : public TObject {
 public:
  /// A history that keeps up to undoLimit changes.
  explicit TQuindleActsMgr(int32_t undoLimit);
  /// Destroys the history and its records.
  ~TQuindleActsMgr() override;

  /// Sets how many changes can be undone; rebuilds both rings empty.
  void SetUndoLimit(int32_t limit);
  /// How many changes can be undone.
  int32_t UndoLimit() const { return FUndoLimit; }
  /// Prepares a slot for a new record.
  void InitAct(TQuindleAct& act);
  /// The undo slot to fill for a new change (the oldest record goes when the ring is full).
  TQuindleAct* AddUndoItem();
  /// The redo slot to fill for the change just recorded.
  TQuindleAct* AddRedoItem();
  /// Steps back over the newest undo record and returns it, or nullptr when there is none.
  TQuindleAct* Undo();
  /// Steps forward over the next redo record and returns it, or nullptr when there is none.
  TQuindleAct* Redo();
  /// Whether a change can be undone.
  bool CanUndo() const;
  /// Whether an undone change can be redone.
  bool CanRedo() const;
  /// The state the kept changes have brought the data to: the serial of the newest change not
  /// undone, or of the state the history started from.
  uint64_t Position() const;

 private:
  // Gives the state the newest change brought a new serial, for a change that grew into a new
  // state in place.
  void RenewNewest();
  // Notes that the newest change was made to empty data, so that its undo may empty the data.
  void MarkNewestFromEmpty();
  // Whether the change Undo has just stepped back over was made to empty data.
  bool UndoneFromEmpty() const;
  // By undo slot index: the change was made to empty data.
  std::vector<bool> FFromEmpty;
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

/// How TCustomQuindle::SearchText compares.
struct TTextSearchOptions {
  bool MatchCase = false;  ///< When false, a-z in pattern and data compare as A-Z.
  bool WholeWord = true;  ///< A match must have a word delimiter, or the data's start or end, on either side.
  bool Unicode = false;  ///< Search for the UTF-16LE form of the pattern.
  bool InSelection = false;  ///< Search inside the selection only.
  bool UseWildcard = false;  ///< The Wildcard character in the pattern matches any byte.
  char Wildcard = '?';  ///< The wildcard character.
  int32_t WildcardLen = 1;  ///< How many bytes one wildcard matches (at least 1).
};

/// How TCustomQuindle::SearchHex compares.
struct THexSearchOptions {
  bool InSelection = false;  ///< Search inside the selection only.
  bool UseWildcard = false;  ///< A pattern byte equal to Wildcard matches any byte.
  char Wildcard = '?';  ///< The wildcard, compared as a byte with the parsed pattern.
  int32_t WildcardLen = 1;  ///< How many bytes one wildcard byte matches (at least 1).
};

/// What TCustomQuindle::SearchInt looks for.
struct TIntSearchOptions {
  TIntegerType IntType = itLongWord;  ///< Width and signedness of the numbers in the data.
  bool InSelection = false;  ///< Search inside the selection only.
};

/// What TCustomQuindle::SearchFloat looks for.
struct TFloatSearchOptions {
  TFloatType FloatType = ftDouble;  ///< Format of the numbers in the data.
  bool UseTolerance = true;  ///< Accept values within Tolerance; when false, equal values only.
  long double Tolerance = 0.001L;  ///< The largest accepted absolute difference.
  bool InSelection = false;  ///< Search inside the selection only.
};

/// Where a search found its pattern: the first byte and the number of bytes; Offset -1 when none.
struct TSearchHit {
  int32_t Offset = -1;  ///< The first byte of the hit, -1 when there is none.
  int32_t Length = 0;   ///< The number of bytes the hit covers.
  /// Whether there is a hit.
  bool Found() const { return Offset >= 0; }
  /// Same offset and length.
  friend bool operator==(const TSearchHit& a, const TSearchHit& b) { return a.Offset == b.Offset && a.Length == b.Length; }
  /// Offset or length differs.
  friend bool operator!=(const TSearchHit& a, const TSearchHit& b) { return !(a == b); }
};

/// Which hit a ranged search gives: the lowest one from its start on, or the highest one up to it.
enum TSearchDirection : uint8_t { sdForward = 0, sdBackward = 1 };

/// The bytes a ranged search may cover (First..Last, both included, cut to the data) and the offset
/// its hits start at or after (forward) or at or before (backward).
struct TSearchRange {
  int32_t First = 0;                       ///< The first byte the search may cover.
  int32_t Last = INT32_MAX;                ///< The last byte it may cover, cut to the data.
  int32_t From = 0;                        ///< Hits start at or after it (forward), at or before it (backward).
  TSearchDirection Direction = sdForward;  ///< Which hit is given: the lowest or the highest.
};

// ---- the control ---------------------------------------------------------------------------

/// The hex-editor control: bytes shown as addresses, hex digits and characters, with editing, undo, selection, bookmarks, clipboard, search and export.
class QUINDLE_EXPORT TCustomQuindle : public TCustomControl {
  HOST_CLASS(TCustomQuindle)
 public:
  /// An empty control with the default colours, font and options, owned by owner (or by nobody).
  explicit TCustomQuindle(TComponent* owner);
  /// Destroys the control, its data, history and colour set.
  ~TCustomQuindle() override;

  // ---- core: state, conversions, geometry, options, events (QuindleCore.cpp)
  /// The address of the first byte; valid until the size changes.
  void* GetDataAddr() const;
  /// The address of the first byte (the DataAddr property).
  void* DataAddr() const { return GetDataAddr(); }
  /// The number of bytes (the DataSize property).
  int32_t GetDataSize() const;
  /// Whether the control holds no bytes.
  bool IsEmpty() const;
  /// How many rows of GetBytesPerRow bytes the given size fills, the last one possibly partial.
  int32_t GetRowCount(int32_t size) const;
  /// The address of the first byte of a row.
  uint8_t* GetRowPointer(int32_t row) const;
  /// The address of the byte at a row and column.
  uint8_t* GetRowColPointer(int32_t row, int32_t col) const;
  /// The byte offset of a row and column: GetBytesPerRow() * row + col.
  int32_t GetOffset(int32_t row, int32_t col) const;
  /// The caret's byte offset.
  int32_t GetOffset() const;
  /// The caret's byte offset, as the Offset property reads it.
  int32_t GetOffsetForProperty() const;
  /// The digit position of a row, column and digit (high: the first digit of the byte).
  int64_t GetDLen(int32_t row, int32_t col, bool high) const;
  /// The caret's digit position.
  int64_t GetDLen() const;
  /// Writes the digit position of a row, column and digit into dlen.
  void PosToDLen(int64_t& dlen, int32_t row, int32_t col, bool high) const;
  /// Writes the row, column and digit of a digit position.
  void DLenToPos(int32_t& row, int32_t& col, bool& high, int64_t dlen) const;
  /// The byte offset that holds a digit position.
  int32_t DLenToOffset(int64_t dlen) const;
  /// The digit position of a byte's first digit.
  int64_t OffsetToDLen(int32_t offset) const;
  /// The left edge of the address area, in client pixels before scrolling.
  int32_t GetAddrAreaLeft() const;
  /// The left edge of the hex area, in client pixels before scrolling.
  int32_t GetHexAreaLeft() const;
  /// The left edge of the character area, in client pixels before scrolling.
  int32_t GetChrAreaLeft() const;
  /// The width a whole row needs, with the margin on both sides.
  int32_t GetRowTotalWidth() const;
  /// The number of character cells a row takes: the address with ": ", three a byte in the hex area, one a byte in the character area; a hidden area takes none.
  int32_t GetRowCells() const;
  /// Hit test: the screen row, column, area and digit under a client point; false when no byte is there.
  bool XYToRowCol(int32_t& row, int32_t& col, bool& inHexArea, bool& high, int32_t x, int32_t y) const;
  /// The option set (the Options property).
  TQuindleOptions GetOptions() const { return FOptions; }
  /// Sets the option set (the Options property).
  void SetOptions(TQuindleOptions options);
  /// Fires OnChange.
  void DoOnChange();
  /// Fires OnSelectionChange.
  void DoOnSelectionChange();
  /// Fires OnCaretMove.
  void DoOnCaretMove();
  /// The control's colour set (the Colors property).
  TQuindleColors* GetColors() const { return FColors; }
  /// Copies the ten colours of the given set into the control's own set.
  void SetColors(const TQuindleColors* colors);
  /// Whether the bytes changed since the control was made or ClearModified was called.
  bool GetModified() const { return FModified; }
  /// Marks the bytes as unchanged and forgets which bytes changed (QuindleMarks.cpp).
  void ClearModified();
  /// Sets or clears the modified flag, for a host that tracks its own save points; no event.
  void SetModified(bool modified) { FModified = modified; }
  /// How the character area shows bytes (the DrawCharStyle property).
  TDrawCharStyle GetDrawCharStyle() const { return FDrawCharStyle; }
  /// The border of the window (the BorderStyle property).
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  /// Which scroll bars the window has (the ScrollBars property).
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  /// The first row shown (the TopRow property).
  int32_t GetTopRow() const { return FTopRow; }
  /// The handler called when the bytes change.
  const TNotifyEvent& GetOnChange() const { return FOnChange; }
  /// Sets the handler called when the bytes change.
  void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }
  /// The handler called when the selection changes.
  const TNotifyEvent& GetOnSelectionChange() const { return FOnSelectionChange; }
  /// Sets the handler called when the selection changes.
  void SetOnSelectionChange(TNotifyEvent handler) { FOnSelectionChange = std::move(handler); }
  /// The handler called when the caret moves.
  const TNotifyEvent& GetOnCaretMove() const { return FOnCaretMove; }
  /// Sets the handler called when the caret moves.
  void SetOnCaretMove(TNotifyEvent handler) { FOnCaretMove = std::move(handler); }
  /// Dispatches the window messages the control handles itself, then the rest to the base class.
  void WndProc(TMessage& message) override;

  // ---- row layout (QuindleLayout.cpp)
  // A change of any of these keeps the caret on its byte and in view, updates the scroll bars and
  // repaints the window once (at the end of an open update bracket). None is stored in a form.
  /// The fewest bytes a row can show.
  static constexpr int32_t MinBytesPerRow = 1;
  /// The most bytes a row can show.
  static constexpr int32_t MaxBytesPerRow = 256;
  /// The most hex digits an address can be given.
  static constexpr int32_t MaxAddressWidth = 16;
  /// The number of bytes each row shows: the set count, or while fitting the count that fits the client width.
  int32_t GetBytesPerRow() const { return FBytesPerRow; }
  /// Sets the number of bytes a row shows (1..256, 16 by default); while fitting it is kept for when fitting ends. Raises EArgumentError outside 1..256, changing nothing.
  void SetBytesPerRow(int32_t count);
  /// True while the bytes per row follow the client width; off by default.
  bool GetFitBytesPerRow() const { return FFitBytesPerRow; }
  /// Makes each row show as many bytes as the client width has room for (at least one, a multiple of 8 once 8 fit), again at every resize; off: the set count again.
  void SetFitBytesPerRow(bool fit);
  /// The number shown as the address of the first byte (0 by default); addresses count on from it modulo 2^64.
  uint64_t GetAddressOffset() const { return FAddressOffset; }
  /// Sets the number shown as the first byte's address; data offsets stay as they are.
  void SetAddressOffset(uint64_t offset);
  /// The least number of hex digits an address is shown with; 0: as many as the largest address of the data needs, at least 8 (8 by default).
  int32_t GetAddressWidth() const { return FAddressWidth; }
  /// Sets the least number of address digits (0..16); an address that needs more is shown whole and the address area grows. Raises EArgumentError outside 0..16, changing nothing.
  void SetAddressWidth(int32_t digits);
  /// The number of hex digits every address is drawn with: the width, grown to what the largest address of the data needs.
  int32_t GetAddressDigits() const;
  /// The number shown as the address of a row: the address offset plus the row's first byte offset, modulo 2^64.
  uint64_t GetRowAddress(int32_t row) const;
  /// True while the address area is shown (the default).
  bool GetShowAddress() const { return FShowAddress; }
  /// Shows or hides the address area; hidden, the hex area starts at the left margin.
  void SetShowAddress(bool show);
  /// True while the character area is shown (the default).
  bool GetShowCharacters() const { return FShowCharacters; }
  /// Shows or hides the character area; hidden, the caret stays in the hex area and Tab does nothing.
  void SetShowCharacters(bool show);

  // ---- data buffer (QuindleData.cpp)
  /// Replaces the data with a file's bytes; the caret goes to the start, the history and bookmarks stay.
  void LoadFromFile(const std::string& fileName);
  /// Replaces the data with a stream's bytes from its position to its end.
  void LoadFromStream(TStream& stream);
  /// Replaces the data with count bytes from buffer.
  void LoadFromBuffer(const void* buffer, int32_t count);
  /// Replaces the data with all bytes of block as a load does, taking its memory without a copy; block is left empty.
  void LoadFromStreamTaking(TMemoryStream& block);
  /// The most bytes the data can hold.
  static constexpr int64_t MaxDataSize = INT32_MAX;
  /// The number of bytes the last load took from its source: 0 for an empty source, whose data is the one byte 0x00 (no byte with AllowEmpty).
  int32_t GetLoadedSize() const { return FLoadedSize; }
  /// Writes the data to a file, replacing it.
  void SaveToFile(const std::string& fileName);
  /// Writes the data to a stream at its position.
  void SaveToStream(TStream& stream);
  /// Copies up to count bytes of the data into buffer; returns how many were copied.
  int32_t SaveToBuffer(void* buffer, int32_t count);
  /// The common end of every load: caret, selection, scroll bars and view set up for the new data.
  void DataLoaded();
  /// Cuts or extends the data to size bytes; new bytes are 0x00 (the DataSize property).
  void SetDataSize(int32_t size);
  /// Inserts count bytes at offset; record: leave an undo record.
  void InsertData(int32_t offset, const void* source, int32_t count, bool record);
  /// Deletes count bytes at offset; refuses to delete every byte unless AllowEmpty.
  void DeleteData(int32_t offset, int32_t count, bool record);
  /// Deletes the selected bytes; the caret goes to where they began.
  void DeleteSelection(bool record);
  /// Overwrites count bytes at offset.
  void ModifyData(int32_t offset, const void* source, int32_t count, bool record);
  /// Replaces oldCount bytes at offset with newCount bytes from source.
  void ModifyData(int32_t offset, int32_t oldCount, const void* source, int32_t newCount, bool record);
  /// The selected bytes (the SelData property).
  AnsiString GetSelData();
  /// Replaces the selected bytes with data and selects the new ones (the SelData property).
  void SetSelData(const AnsiString& data);
  /// Copies count bytes at offset into s.
  bool GetStrAtPos(int32_t offset, int32_t count, AnsiString& s);

  // ---- history (QuindleHistory.cpp)
  /// How many changes can be undone (the UndoLimit property).
  int32_t GetUndoLimit() const;
  /// Sets how many changes can be undone; clears the history.
  void SetUndoLimit(int32_t limit);
  /// Whether a change can be undone.
  bool CanUndo() const;
  /// Whether an undone change can be redone.
  bool CanRedo() const;
  /// Takes the newest change back; false when there is none.
  bool Undo();
  /// Makes the newest undone change again; false when there is none.
  bool Redo();
  /// An id of the state the recorded changes, undos and redos have brought the data to: it comes
  /// back when Undo or Redo returns to that state, and is new after every other change of the
  /// history (a new record, a load, a new undo limit). A host keeps it at a save to tell whether
  /// the data is back at the saved bytes.
  uint64_t HistoryPosition() const;
  /// Records how to take back a replacement of oldCount bytes at offset by newCount bytes.
  bool CreateUndoForModify(int32_t offset, int32_t oldCount, int32_t newCount);
  /// Records how to make a replacement at offset again, after it was made.
  bool CreateRedoForModify(int32_t offset, int32_t oldCount, int32_t newCount);
  /// Records how to take back an insertion of count bytes at offset.
  bool CreateUndoForInsert(int32_t offset, int32_t count);
  /// Records how to make an insertion at offset again, after it was made.
  bool CreateRedoForInsert(int32_t offset, int32_t count);
  /// Records how to take back a deletion of count bytes at offset, before it is made.
  bool CreateUndoForDelete(int32_t offset, int32_t count);
  /// Records how to make a deletion of count bytes at offset again.
  bool CreateRedoForDelete(int32_t offset, int32_t count);
  /// Inserts bytes at offset without recording or notifying.
  void InternalInsertData(int32_t offset, const AnsiString& data);
  /// Deletes count bytes at offset without recording or notifying.
  void InternalDeleteData(int32_t offset, int32_t count);
  /// Overwrites bytes at offset without recording or notifying.
  void InternalModifyData(int32_t offset, const AnsiString& data);
  /// Replaces count bytes at offset without recording or notifying.
  void InternalModifyData(int32_t offset, int32_t count, const AnsiString& data);

  // ---- caret and bookmarks (QuindleCaret.cpp)
  /// Moves the caret by a number of digits (negative: towards the start); force redraws even when it stays.
  void MoveCaret(int64_t delta, bool force);
  /// Moves the caret to a digit position, clamped to the data.
  void MoveCaretTo(int64_t dlen, bool force);
  /// The byte MoveCaret with this delta would reach; moves nothing.
  int32_t GetOffsetByMove(int64_t delta) const;
  /// The caret's digit position after a move by delta digits, clamped to the data as the move clamps it.
  int64_t GetDLenByMove(int64_t delta) const;
  /// The byte MoveCaretTo with this target would reach; moves nothing.
  int32_t GetOffsetByMoveTo(int64_t dlen) const;
  /// Pulls a caret past the end of the data back onto the last byte.
  void RestrictCaret();
  /// Whether the caret row is one of the rows shown.
  bool CheckCaretInWindow() const;
  /// Moves the caret to the first digit of a byte (the Offset property); an offset outside the data does nothing.
  void SetOffset(int32_t offset);
  /// Scrolls so that row is shown first (the TopRow property).
  void SetTopRow(int32_t row);
  /// Stores the caret in bookmark index (0..9).
  void SetBookmark(int32_t index);
  /// Moves the caret to bookmark index (0..9) when it is set.
  void GotoBookmark(int32_t index);
  /// Stores the first digit of the byte at offset in bookmark index (0..9), in the caret's area;
  /// an index or offset outside does nothing.
  void SetBookmarkAt(int32_t index, int32_t offset);
  /// Forgets bookmark index (0..9); repaints while bookmark numbers are shown.
  void ClearBookmark(int32_t index);
  /// Whether bookmark index (0..9) is set.
  bool BookmarkExists(int32_t index) const;
  /// Stores the caret in the bookmark named by a digit character.
  void DoCtrlKNumKey(uint16_t code);
  /// Moves the caret to the bookmark named by a digit character.
  void DoCtrlQNumKey(uint16_t code);

  // ---- selection (QuindleSelection.cpp)
  /// Selects the bytes first to last, both included.
  void SetSelection(int32_t first, int32_t last, bool repaint);
  /// Sets the first selected byte.
  void SetSelectionStart(int32_t offset, bool repaint);
  /// Sets the last selected byte.
  void SetSelectionEnd(int32_t offset, bool repaint);
  /// Shows or hides the stored selection.
  void SetSelectionVisible(bool visible);
  /// Removes the selection.
  void CancelSelection(bool repaint);
  /// Removes the selection when hoAutoHideSelection is set, as a caret move by the user does.
  void CancelSelByUser(bool repaint);
  /// Orders the selection's ends and clamps them to the data.
  void RestrictSelection();
  /// Whether a byte is selected.
  bool CheckInSelection(int32_t offset) const;
  /// Extends or shrinks the selection for a caret move towards the start.
  void AdjustSelectionA(int32_t oldOffset, int32_t newOffset);
  /// Extends or shrinks the selection for a caret move towards the end.
  void AdjustSelectionB(int32_t oldOffset, int32_t newOffset);
  /// The byte range a search scans: the selection or the data, from the caret on when findNext.
  void GetOffsetRange(int32_t& first, int32_t& last, bool inSelection, bool findNext) const;
  /// The first selected byte, or the caret's byte when nothing is selected (the SelStart property).
  int32_t GetSelStart() const;
  /// Moves the selection's start (the SelStart property).
  void SetSelStart(int32_t offset);
  /// The number of selected bytes, 0 when nothing is selected (the SelLength property).
  int32_t GetSelLength() const;
  /// Sets the number of selected bytes from SelStart (the SelLength property).
  void SetSelLength(int32_t count);
  /// Selects every byte.
  void SelectAll();

  // ---- row text and colours (QuindleRowText.cpp)
  /// The colours of a byte's cell in the hex or the character area.
  TCharAttr GetCharAttrByRowCol(int32_t row, int32_t col, bool inHexArea) const;
  /// The hex-area text of a row.
  AnsiString GetHexAreaStr(int32_t row) const;
  /// The character-area text of a row.
  AnsiString GetChrAreaStr(int32_t row) const;
  /// The address text of a row: GetAddressDigits upper-case hex digits of GetRowAddress, then ": ".
  AnsiString GetAddressStr(int32_t row) const;
  /// The characters the UTF-8 style draws for a row, one a byte (Utf8CellGlyph of each byte, blanks past the data).
  std::u32string GetUtf8AreaStr(int32_t row) const;

  // ---- painting and caret display (QuindlePaint.cpp)
  /// Sets how the character area shows bytes, and repaints.
  void SetDrawCharStyle(TDrawCharStyle style);
  /// Draws text at a client point in the given colours; the control's only text output.
  void DrawText(int32_t x, int32_t y, const AnsiString& text, const TCharAttr& colors);
  /// Draws characters given by code point at a client point, one to a cell, in the given colours.
  void DrawChars(int32_t x, int32_t y, const std::u32string& chars, const TCharAttr& colors);
  /// Draws the address area of a row on a screen row.
  void DrawAddrRow(int32_t screenRow, int32_t row);
  /// Draws the hex area of a row on a screen row.
  void DrawHexRow(int32_t screenRow, int32_t row);
  /// Draws the character area of a row on a screen row.
  void DrawChrRow(int32_t screenRow, int32_t row);
  /// Draws a run of character-area text starting at a column, in the current character style.
  void DrawStrForChrRow(const AnsiString& text, int32_t screenRow, int32_t firstCol, const TCharAttr& colors);
  /// Draws the three areas of a row on a screen row.
  void DrawOneRow(int32_t screenRow, int32_t row);
  /// Draws a blank screen row below the data.
  void DrawSpcRow(int32_t screenRow);
  /// Draws one byte's hex cell.
  void DrawHexItem(int32_t screenRow, int32_t col, const TCharAttr& colors);
  /// Draws one byte's character cell.
  void DrawChrItem(int32_t screenRow, int32_t col, const TCharAttr& colors);
  /// Draws one byte's cells in both areas.
  void DrawItem(int32_t screenRow, int32_t col, const TCharAttr& hexColors, const TCharAttr& chrColors);
  /// The UTF-8 readings around an offset while the UTF-8 style is on (all invalid otherwise).
  TUtf8Neighbourhood Utf8CellsAround(int32_t offset) const;
  /// Redraws the visible character cells around a changed byte whose UTF-8 reading differs from before;
  /// the changed byte's own cell is left to the caret display.
  void DrawChangedUtf8Cells(int32_t offset, const TUtf8Neighbourhood& before);
  /// Puts up or takes down the caret display of the focused control.
  void DrawCurItem(bool show);
  /// Puts up or takes down the caret colours of the current byte.
  void DrawCurItemHighlight(bool show);
  /// Redraws every visible row and the caret display.
  void DrawAllRow();
  /// Creates the platform caret, one character cell in size.
  void DoCreateCaret();
  /// Repaints the control unless it is empty.
  void DoPaint();

  // ---- font (QuindleFont.cpp)
  /// The control's font (the Font property).
  TFont* GetFont() const;
  /// Takes over a font; refuses one that is not fixed-pitch with EQuindle.
  void SetFont(TFont* font);
  /// Measures the character cell of the current font.
  void InitCharSize();
  /// Gives the font its defaults.
  void InitFont();

  // ---- scroll bars, size, window style (QuindleScroll.cpp)
  /// Sets the window's border (the BorderStyle property).
  void SetBorderStyle(TBorderStyle style);
  /// Sets which scroll bars the window has (the ScrollBars property).
  void SetScrollBars(TScrollStyle bars);
  /// Brings the vertical scroll bar in line with the data and the view.
  void UpdateVertScrollBar();
  /// Brings the horizontal scroll bar in line with the row width and the view.
  void UpdateHorzScrollBar();
  /// Sets a scroll bar's page.
  void UpdateScrollPage(TScrollKind kind, int32_t page);
  /// Sets a scroll bar's maximum.
  void UpdateScrollMax(TScrollKind kind, int32_t maximum);
  /// Sets a scroll bar's position.
  void UpdateScrollPos(TScrollKind kind, int32_t position);
  /// Adapts the visible rows, the scroll bars and the view to the client size.
  void DoResize();
  /// The new position of a scroll bar for a scroll-bar action.
  int32_t DoScroll(TScrollKind kind, const TWMScroll& message);

  // ---- keyboard (QuindleKeyboard.cpp)
  /// Moves the caret to a named place: the start or end of the data, of the selection or of the row.
  void MoveCaret(TMoveCaretMode mode);
  /// Up: the caret one row up; extend: the selection with it.
  void DoUpKey(bool extend);
  /// Down: the caret one row down; extend: the selection with it.
  void DoDownKey(bool extend);
  /// Left: the caret one digit (hex area) or byte (character area) back.
  void DoLeftKey(bool extend);
  /// Right: the caret one digit (hex area) or byte (character area) on.
  void DoRightKey(bool extend);
  /// Page Up: the view and the caret one page up.
  void DoPageUpKey(bool extend);
  /// Page Down: the view and the caret one page down.
  void DoPageDownKey(bool extend);
  /// Home: the caret to the start of its row.
  void DoHomeKey(bool extend);
  /// End: the caret to the end of its row.
  void DoEndKey(bool extend);
  /// Tab: the caret between the hex and the character area.
  void DoTabKey();
  /// Ctrl+J: the next character display style.
  void DoCtrlJKey();
  /// Dispatches the character typed after Ctrl+K (block and bookmark commands).
  void DoCtrlKKey(uint16_t code);
  /// Dispatches the character typed after Ctrl+Q (bookmark jumps).
  void DoCtrlQKey(uint16_t code);
  /// Ctrl+K B: the block starts at the caret.
  void DoCtrlKBKey(uint16_t code);
  /// Ctrl+K K: the block ends at the caret.
  void DoCtrlKKKey(uint16_t code);
  /// Ctrl+K H: hides or shows the block.
  void DoCtrlKHKey(uint16_t code);
  /// Ctrl+K W: does nothing.
  void DoCtrlKWKey(uint16_t code);
  /// Ctrl+Up: scrolls the view one row up; keep: the caret stays in view.
  void DoCtrlUpKey(bool keep);
  /// Ctrl+Down: scrolls the view one row down; keep: the caret stays in view.
  void DoCtrlDownKey(bool keep);
  /// Ctrl+Left: the caret one byte back.
  void DoCtrlLeftKey();
  /// Ctrl+Right: the caret one byte on.
  void DoCtrlRightKey();
  /// Ctrl+Page Up: the caret to the first byte.
  void DoCtrlPageUpKey(bool extend);
  /// Ctrl+Page Down: the caret to the last byte.
  void DoCtrlPageDownKey(bool extend);

  // ---- typing (QuindleTyping.cpp)
  /// Hands a typed character to the caret's area.
  void DoCharKey(char key);
  /// Types a hex digit over the caret's digit.
  void DoCharKeyForHexArea(char key);
  /// Types a character over the caret's byte.
  void DoCharKeyForChrArea(char key);

  // ---- editing rules, each off by default and not stored (SetAppendAtEnd: QuindleCaret.cpp)
  /// True when the data may hold no bytes: an empty load gives size 0, deletions and cuts may remove every byte, and typing into empty data makes its first byte.
  bool GetAllowEmpty() const { return FAllowEmpty; }
  /// Switches AllowEmpty; the bytes stay as they are.
  void SetAllowEmpty(bool allow) { FAllowEmpty = allow; }
  /// True when the caret may stand one past the last byte, where typing appends in either typing mode.
  bool GetAppendAtEnd() const { return FAppendAtEnd; }
  /// Switches AppendAtEnd; switched off, a caret past the last byte comes back onto it.
  void SetAppendAtEnd(bool append);
  /// True when a selection made by keyboard or mouse runs from its anchor up to the caret, the caret's byte left out.
  bool GetExclusiveSelection() const { return FExclusiveSelection; }
  /// Switches ExclusiveSelection; the current selection stays.
  void SetExclusiveSelection(bool exclusive) { FExclusiveSelection = exclusive; }
  /// True when a paste in overwrite mode writes over the bytes from the caret (or the selection's start) instead of inserting.
  bool GetPasteOverwrites() const { return FPasteOverwrites; }
  /// Switches PasteOverwrites.
  void SetPasteOverwrites(bool overwrites) { FPasteOverwrites = overwrites; }
  /// True when a double-click selects the byte under the pointer (hex area) or the run of printable ASCII around it (character area).
  bool GetDoubleClickSelects() const { return FDoubleClickSelects; }
  /// Switches DoubleClickSelects.
  void SetDoubleClickSelects(bool selects) { FDoubleClickSelects = selects; }
  /// True when Left and Right move by whole bytes in the hex area too, the caret on a byte's first digit.
  bool GetArrowsStepBytes() const { return FArrowsStepBytes; }
  /// Switches ArrowsStepBytes.
  void SetArrowsStepBytes(bool bytes) { FArrowsStepBytes = bytes; }

  // ---- marks drawn on the bytes (QuindleMarks.cpp)
  /// True while bytes changed since the last load or ClearModified are drawn in ChangedColor.
  bool GetMarkChanges() const { return FMarkChanges; }
  /// Starts (from a clean slate) or stops marking changed bytes; off by default.
  void SetMarkChanges(bool mark);
  /// True when marking is on and the byte at offset changed since the last load or ClearModified.
  bool IsByteChanged(int32_t offset) const;
  /// The fore colour of changed bytes (clRed unless set).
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
  /// Forgets which bytes changed, keeping the modified flag; repaints while marking is on.
  void ClearChangeMarks();
  /// The bytes that the changes since the last call touched, in today's offsets: from Offset on,
  /// Length bytes, or every byte to the end when a change moved the bytes behind it (Resized).
  /// Empty (Length 0, Resized false) when nothing changed; taking it starts a new span.
  struct TChangeSpan {
    int64_t Offset = 0;    ///< the first byte touched
    int64_t Length = 0;    ///< the bytes touched from Offset on, to the end of the data when Resized
    bool Resized = false;  ///< a change inserted or deleted bytes
  };
  /// Takes the span of the changes since the last call (see TChangeSpan).
  TChangeSpan TakeChangeSpan();

  // ---- insert mode (QuindleInsert.cpp)
  /// True while typing inserts new bytes instead of overwriting them; off by default.
  bool GetInsertMode() const { return FInsertMode; }
  /// Switches between inserting and overwriting; in insert mode Delete and Backspace delete bytes.
  void SetInsertMode(bool insert);
  /// Insert mode's Delete: the selection, or else the byte at the caret, as one undoable change; a deletion of every byte is refused quietly unless AllowEmpty.
  void DoDeleteKey();
  /// Insert mode's Backspace: the selection, or else the byte before the caret, as one undoable change; refused quietly like Delete.
  void DoBackspaceKey();

  // ---- mouse (QuindleMouse.cpp)
  /// Scrolls row by row while a drag holds the pointer above or below the rows.
  void DoMouseRoll();

  // ---- clipboard (QuindleClipboard.cpp)
  /// Whether the clipboard holds something to paste.
  bool CanPaste();
  /// Copies the selection to the clipboard and deletes it (with hoEditing).
  void CutToClipboard();
  /// Copies the selected bytes to the clipboard.
  void CopyToClipboard();
  /// Pastes the clipboard's bytes into the data (with hoEditing).
  void PasteFromClipboard();
  /// The bytes PasteFromClipboard would insert: the private block, else the text; empty when none.
  AnsiString GetClipboardBytes();
  /// Writes the clipboard's bytes over those from the caret on as one undoable change, growing
  /// the data where they reach past its end; the caret goes behind them. Needs hoEditing.
  void PasteOverFromClipboard();

  // ---- search (QuindleSearch.cpp)
  /// Sets the four search option records to their defaults.
  void InitSearchOptions();
  /// Finds text and selects it (findNext: continue from the caret); false when there is no match.
  bool SearchText(const AnsiString& pattern, bool findNext);
  /// Finds bytes given as hex text and selects them.
  bool SearchHex(const AnsiString& pattern, bool findNext);
  /// Finds an integer of IntSearchOptions' type and selects it.
  bool SearchInt(int64_t value, bool findNext);
  /// Finds a floating-point number of FloatSearchOptions' type and selects it.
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
  TTextSearchOptions TextSearchOptions;  ///< The options of SearchText.
  THexSearchOptions HexSearchOptions;  ///< The options of SearchHex.
  TIntSearchOptions IntSearchOptions;  ///< The options of SearchInt.
  TFloatSearchOptions FloatSearchOptions;  ///< The options of SearchFloat.

  // ---- export (QuindleExport.cpp)
  /// Writes the hex dump of the data or the selection into lines, one row a line.
  void GetEditorText(TStrings* lines, bool withAddress, bool selectionOnly);
  /// Takes one piece of an export's text; false stops the export.
  using TTextSink = std::function<bool(const char* text, size_t length)>;
  /// Writes the lines GetEditorText makes, each followed by "\n", to sink in pieces of whole lines of at most about pieceBytes characters (at least one line each), so that a large dump never stands whole in memory; false when the sink refused a piece.
  bool WriteEditorText(const TTextSink& sink, bool withAddress, bool selectionOnly, size_t pieceBytes = size_t{16} << 20);

  // ---- update brackets (QuindleUpdate.cpp)
  // A paint cycle the window system runs inside a bracket, and a change of focus, font or
  // options, still draw what they draw: the window needs its content, the caret its hide count.
  /// Opens an update bracket (brackets nest): until the outermost EndUpdate, data, selection and caret changes paint nothing, move no system caret and leave the scroll bars as they are; notifications fire as ever.
  void BeginUpdate();
  /// Closes the innermost bracket; the outermost brings the scroll bars up to date and repaints once. Raises EArgumentError when no bracket is open.
  void EndUpdate();
  /// True while an update bracket is open.
  bool IsUpdating() const { return FUpdateCount > 0; }

  /// \cond INTERNAL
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
  // Whether a key may be typed where the caret stands (QuindleTyping.cpp).
  bool MayTypeAtCaret();
  // The caret's step after a typed digit or character: the Right key's, digit by digit.
  void AdvanceTypedCaret();
  // The last byte offset the caret may stand on: the last byte, or the append position
  // (QuindleCaret.cpp).
  int32_t LastCaretOffset() const;
  int64_t LastCaretDLen() const;
  // A caret step from the keyboard and the selection's side of it (QuindleKeyboard.cpp).
  void StepCaret(int64_t delta, bool extend, bool towardsStart);
  void SelectAlongMove(int32_t oldOffset, int32_t newOffset, bool extend, bool towardsStart, bool repaint);
  // The selection a drag or a Shift move gives between an anchor and the caret, inclusive or
  // exclusive of the caret's byte (QuindleSelection.cpp).
  void SelectFromAnchor(int32_t anchor, int32_t caret, bool repaint);
  void ExtendExclusive(int32_t oldOffset, int32_t newOffset);
  // Writes bytes over the data from offset as one recorded replacement, growing it past its end
  // (QuindleClipboard.cpp).
  void WriteOver(int32_t offset, const AnsiString& bytes);
  // Whether the change about to be made may leave the data without a byte: AllowEmpty, or the
  // undo being applied of a change made to empty data. The undo's leave holds for its own
  // change only, not for one a handler makes meanwhile (QuindleData.cpp).
  bool TakeMayEmpty();
  // Every change of the bytes ends a half-typed inserted byte, except the insertion that arms it
  // (QuindleInsert.cpp).
  void NoteDataChange();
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
  bool RowHasChangedByte(int32_t row) const;
  // A record keeps the marks of the bytes its opposite takes out, so that applying it brings
  // them back as they were; marks of an older generation (before a reset) no longer hold.
  void SnapshotMarks(TQuindleAct& act, int32_t offset, int32_t count) const;
  const std::vector<bool>* TakeMarksToRestore(int32_t count);
  bool FMarkChanges = false;
  std::vector<bool> FChanged;
  uint64_t FMarksGeneration = 1;
  const TQuindleAct* FMarksToRestore = nullptr;
  // The span the changes since the last TakeChangeSpan touched: [FSpanFirst, FSpanEnd) in the
  // data's offsets, FSpanFirst -1 for none.
  void SpanTouched(int32_t offset, int32_t count, bool resized);
  int64_t FSpanFirst = -1;
  int64_t FSpanEnd = 0;
  bool FSpanResized = false;
  TColor FChangedColor = clRed;
  bool FShowBookmarks = false;
  // The offset of a byte whose first digit was just inserted and whose second may follow; -1 when
  // there is none. Any other change ends it.
  int32_t FPendingInsert = -1;
  int32_t FArmedInsert = -1;
  bool FRestoring = false;
  bool FAllowEmpty = false;
  bool FAppendAtEnd = false;
  bool FExclusiveSelection = false;
  bool FPasteOverwrites = false;
  bool FDoubleClickSelects = false;
  bool FArrowsStepBytes = false;
  // The undo and the redo record of one change, copied before the change and filed once it is
  // done, so that a copy that finds no memory leaves the data and the history alone
  // (QuindleHistory.cpp). Both restore the caret where it stands when they are made.
  struct TChangeRecords {
    TQuindleAct Undo;
    TQuindleAct Redo;
    bool FromEmpty = false;  // made to data without a byte
  };
  TChangeRecords RecordsForModify(int32_t offset, int32_t oldCount, const uint8_t* newBytes, int32_t newCount) const;
  TChangeRecords RecordsForInsert(int32_t offset, const uint8_t* bytes, int32_t count) const;
  TChangeRecords RecordsForDelete(int32_t offset, int32_t count) const;
  // Takes both records into the history; allocates nothing and cannot fail.
  void FileRecords(TChangeRecords& records) noexcept;
  // Applies a record that Undo or Redo has just stepped over (QuindleHistory.cpp).
  void ApplyAct(const TQuindleAct& act, bool undoing, TQuindleAct& opposite);
  // Every row and the caret display, drawn now whether or not a bracket is open (QuindlePaint.cpp).
  void DrawRows();

  // Open update brackets (QuindleUpdate.cpp).
  int32_t FUpdateCount = 0;
  // A layout change that a bracket held back: its end repaints the whole window.
  bool FLayoutPending = false;

  // The row layout (QuindleLayout.cpp). FBytesPerRow is the count in use, FSetBytesPerRow the one
  // asked for, which fitting overrides.
  int32_t FBytesPerRow = 16;
  int32_t FSetBytesPerRow = 16;
  bool FFitBytesPerRow = false;
  uint64_t FAddressOffset = 0;
  int32_t FAddressWidth = 8;
  bool FShowAddress = true;
  bool FShowCharacters = true;
  // The address digits the scroll bars were last set up for; a size change that alters them
  // lays the rows out again.
  int32_t FLaidOutAddressDigits = 8;
  // The address digits and row cells a count of bytes per row would give.
  int32_t AddressDigitsFor(int32_t bytesPerRow) const;
  int32_t RowCellsFor(int32_t bytesPerRow) const;
  // The count that fits the client width.
  int32_t FittingBytesPerRow() const;
  // Puts a new count of bytes per row (or the same one, after another layout change) in place:
  // rows, caret, view, scroll bars, one repaint.
  void ApplyLayout(int32_t bytesPerRow);
  // The count the layout should use now: the fitted one or the set one.
  int32_t WantedBytesPerRow() const;
  // A scroll bar as the updates a bracket holds back leave it, by TScrollKind; the layer's bar is
  // set to it at the bracket's end.
  struct THeldScrollBar {
    bool Held = false;
    TScrollInfo Info;
  };
  THeldScrollBar FHeldBars[2];
  // The held copy of a bar, taken from the window at the first update the bracket holds back.
  TScrollInfo& HeldScrollBar(TScrollKind kind);
  // A bar change inside a bracket, made on the held copy.
  void HoldScrollMax(TScrollKind kind, int32_t maximum);
  void HoldScrollPage(TScrollKind kind, int32_t page);
  void HoldScrollPos(TScrollKind kind, int32_t position);
  // The bar as the control last set it: the held copy inside a bracket, else the window's.
  void CurrentScrollInfo(TScrollKind kind, TScrollInfo& info);
  /// \endcond
};

/// Holds an update bracket of a control open for its lifetime: BeginUpdate when made, EndUpdate when it goes, also when an exception leaves the scope.
class QUINDLE_EXPORT TQuindleUpdateLock {
 public:
  /// Opens a bracket on the control.
  explicit TQuindleUpdateLock(TCustomQuindle& control);
  /// Closes the bracket. While an exception is passing, a failure of the closing repaint is dropped so that the first exception goes on; otherwise it passes to the caller.
  ~TQuindleUpdateLock() noexcept(false);
  TQuindleUpdateLock(const TQuindleUpdateLock&) = delete;
  TQuindleUpdateLock& operator=(const TQuindleUpdateLock&) = delete;

 private:
  TCustomQuindle& FControl;
  int FUncaught;
};

/// The published control: the class hosts and the designer use.
class QUINDLE_EXPORT TQuindle : public TCustomQuindle {
  HOST_CLASS(TQuindle)
 public:
  /// A control owned by owner (or by nobody).
  explicit TQuindle(TComponent* owner) : TCustomQuindle(owner) {}
};

/// The private clipboard format, registered once per process ("Quindle Clipboard Format").
extern QUINDLE_EXPORT uint16_t CF_QUINDLEDATA;

}  // namespace quindle

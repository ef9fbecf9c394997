// SPDX-License-Identifier: MIT
// QuindleWidget: a Qt widget that owns the hex-editor control on the Qt backend, so that a Qt
// program puts it into a layout like any other widget. It speaks Qt: the bytes as QByteArray,
// offsets as qint64, the caret, the selection and the edit state as properties with NOTIFY
// signals, searches that answer an offset or -1. The control's stored properties appear as Qt
// properties with the control's defaults (each with a reset), so that a form editor keeps only
// the values that differ. The header needs Qt alone; control() gives the control's whole
// interface to those who include its header.
#pragma once

#include "Quindle/QuindleVersion.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <QMap>

#include <memory>

namespace quindle {
class TQuindle;
namespace host {
class TQtBackend;
}
}  // namespace quindle

class QuindleWidgetPrivate;
class QIODevice;

/// The Qt backend of the process: the one installed, or one made and installed now (it lives as
/// long as the QApplication). Needs a QApplication.
QUINDLE_QT_EXPORT quindle::host::TQtBackend& QuindleQtBackend();

/// How QuindleWidget::indexOfText compares: by default exactly, anywhere (as QByteArray::indexOf).
struct QuindleTextSearchOptions {
  Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive;  ///< CaseInsensitive folds ASCII letters only
  bool wholeWords = false;     ///< a hit has a non-alphanumeric byte or an end of the data on each side
  bool utf16 = false;          ///< search the UTF-16LE form of the text
  bool inSelection = false;    ///< hits lie wholly inside the selection
  bool wildcards = false;      ///< the wildcard character matches any byte
  char wildcard = '?';         ///< the wildcard character
  int wildcardLength = 1;      ///< bytes one wildcard stands for
};

/// How QuindleWidget::indexOfHex compares.
struct QuindleHexSearchOptions {
  bool inSelection = false;  ///< hits lie wholly inside the selection
  bool wildcards = false;    ///< a pattern byte equal to the wildcard's code matches any byte
  char wildcard = '?';       ///< the wildcard, written in the hex text as its code (3F for '?')
  int wildcardLength = 1;    ///< bytes one wildcard stands for
};

/// The stored form of an integer searched for: width and signedness, little-endian.
enum class QuindleIntegerType { Int8, Int16, Int32, Int64, UInt8, UInt16, UInt32 };

/// What QuindleWidget::indexOfInteger looks for.
struct QuindleIntegerSearchOptions {
  QuindleIntegerType type = QuindleIntegerType::UInt32;  ///< the stored form
  bool inSelection = false;                              ///< hits lie wholly inside the selection
};

/// The stored form of a floating-point number searched for, little-endian.
enum class QuindleFloatType { Float32, Float64, Real48, Float80 };

/// What QuindleWidget::indexOfFloat looks for.
struct QuindleFloatSearchOptions {
  QuindleFloatType type = QuindleFloatType::Float64;  ///< the stored form
  bool useTolerance = true;                           ///< accept values within tolerance, else only equal ones
  double tolerance = 0.001;                           ///< the largest accepted absolute difference
  bool inSelection = false;                           ///< hits lie wholly inside the selection
};

/// The forms QuindleWidget::exportData writes the bytes in.
enum class QuindleExportFormat {
  HexDump,               ///< the control's hex-dump lines with their addresses, one row a line
  HexDumpNoAddress,      ///< the same lines without the addresses
  CArray,                ///< a C array definition, `const unsigned char data[N] = {...};`
  PythonBytes,           ///< a Python bytes literal, `b'...'`
  Base64,                ///< base64 on one line
  Raw,                   ///< the bytes themselves
};

/// The hex-editor control as a Qt widget.
class QUINDLE_QT_EXPORT QuindleWidget : public QWidget {
  Q_OBJECT
  /// The border around the control (stored).
  Q_PROPERTY(BorderStyle borderStyle READ borderStyle WRITE setBorderStyle RESET resetBorderStyle NOTIFY borderStyleChanged)
  /// Which scroll bars the control shows (stored).
  Q_PROPERTY(ScrollBarStyle scrollBars READ scrollBars WRITE setScrollBars RESET resetScrollBars NOTIFY scrollBarsChanged)
  /// Whether Tab brings the focus to the control (stored).
  Q_PROPERTY(bool tabStop READ tabStop WRITE setTabStop RESET resetTabStop NOTIFY tabStopChanged)
  /// The colour of the control's window behind the rows (stored).
  Q_PROPERTY(QColor color READ color WRITE setColor RESET resetColor NOTIFY colorsChanged)
  /// Whether the border is the sunken client edge (stored).
  Q_PROPERTY(bool ctl3D READ ctl3D WRITE setCtl3D RESET resetCtl3D NOTIFY ctl3DChanged)
  /// The control's font, fixed-pitch only (stored).
  Q_PROPERTY(QFont controlFont READ controlFont WRITE setControlFont RESET resetControlFont NOTIFY controlFontChanged)
  /// How the character area draws the bytes (stored).
  Q_PROPERTY(CharStyle drawCharStyle READ drawCharStyle WRITE setDrawCharStyle RESET resetDrawCharStyle NOTIFY drawCharStyleChanged)
  /// How many changes undo() can take back (stored).
  Q_PROPERTY(int undoLimit READ undoLimit WRITE setUndoLimit RESET resetUndoLimit NOTIFY undoLimitChanged)
  /// The control's options: editing, caret, selection (stored).
  Q_PROPERTY(Options options READ options WRITE setOptions RESET resetOptions NOTIFY optionsChanged)
  /// The address's back colour (stored).
  Q_PROPERTY(QColor addressBackColor READ addressBackColor WRITE setAddressBackColor RESET resetAddressBackColor NOTIFY colorsChanged)
  /// The address's fore colour (stored).
  Q_PROPERTY(QColor addressForeColor READ addressForeColor WRITE setAddressForeColor RESET resetAddressForeColor NOTIFY colorsChanged)
  /// The hex area's back colour (stored).
  Q_PROPERTY(QColor hexBackColor READ hexBackColor WRITE setHexBackColor RESET resetHexBackColor NOTIFY colorsChanged)
  /// The hex area's fore colour (stored).
  Q_PROPERTY(QColor hexForeColor READ hexForeColor WRITE setHexForeColor RESET resetHexForeColor NOTIFY colorsChanged)
  /// The character area's back colour (stored).
  Q_PROPERTY(QColor charBackColor READ charBackColor WRITE setCharBackColor RESET resetCharBackColor NOTIFY colorsChanged)
  /// The character area's fore colour (stored).
  Q_PROPERTY(QColor charForeColor READ charForeColor WRITE setCharForeColor RESET resetCharForeColor NOTIFY colorsChanged)
  /// The caret's back colour (stored).
  Q_PROPERTY(QColor caretBackColor READ caretBackColor WRITE setCaretBackColor RESET resetCaretBackColor NOTIFY colorsChanged)
  /// The caret's fore colour (stored).
  Q_PROPERTY(QColor caretForeColor READ caretForeColor WRITE setCaretForeColor RESET resetCaretForeColor NOTIFY colorsChanged)
  /// The selection's back colour (stored).
  Q_PROPERTY(QColor selectionBackColor READ selectionBackColor WRITE setSelectionBackColor RESET resetSelectionBackColor NOTIFY colorsChanged)
  /// The selection's fore colour (stored).
  Q_PROPERTY(QColor selectionForeColor READ selectionForeColor WRITE setSelectionForeColor RESET resetSelectionForeColor NOTIFY colorsChanged)
  /// Whether the user is kept from changing the bytes.
  Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly NOTIFY readOnlyChanged)
  /// Whether typing writes over the bytes (true) or inserts new ones; the Insert key switches.
  Q_PROPERTY(bool overwriteMode READ overwriteMode WRITE setOverwriteMode NOTIFY overwriteModeChanged)
  /// Whether bytes changed since the last load, save or clearChangeMarks() are drawn in changedColor.
  Q_PROPERTY(bool markChanges READ markChanges WRITE setMarkChanges NOTIFY markChangesChanged)
  /// The fore colour of changed bytes while markChanges is on.
  Q_PROPERTY(QColor changedColor READ changedColor WRITE setChangedColor NOTIFY colorsChanged)
  /// How many bytes a row shows: 1 to 256; while fitBytesPerLine is on, the count that fits.
  Q_PROPERTY(int bytesPerLine READ bytesPerLine WRITE setBytesPerLine RESET resetBytesPerLine NOTIFY bytesPerLineChanged)
  /// Whether a row shows as many bytes as the width fits (a multiple of 8 once 8 fit).
  Q_PROPERTY(bool fitBytesPerLine READ fitBytesPerLine WRITE setFitBytesPerLine NOTIFY fitBytesPerLineChanged)
  /// The number shown as the address of the first byte; the data's offsets stay.
  Q_PROPERTY(quint64 addressOffset READ addressOffset WRITE setAddressOffset NOTIFY addressOffsetChanged)
  /// The hex digits of an address: 1 to 16, or 0 for as many as the largest address needs (at least 8).
  Q_PROPERTY(int addressWidth READ addressWidth WRITE setAddressWidth RESET resetAddressWidth NOTIFY addressWidthChanged)
  /// Whether the address column is shown.
  Q_PROPERTY(bool showAddress READ showAddress WRITE setShowAddress NOTIFY showAddressChanged)
  /// Whether the character column is shown.
  Q_PROPERTY(bool showCharacters READ showCharacters WRITE setShowCharacters NOTIFY showCharactersChanged)
  // The editing rules: on by default in the widget, as users of other editors expect; each off
  // gives the control's own rule.
  /// Whether the data may be empty (no byte at all; typing makes the first).
  Q_PROPERTY(bool allowEmpty READ allowEmpty WRITE setAllowEmpty RESET resetAllowEmpty NOTIFY editingRulesChanged)
  /// Whether the caret may stand behind the last byte, where typing appends.
  Q_PROPERTY(bool appendAtEnd READ appendAtEnd WRITE setAppendAtEnd RESET resetAppendAtEnd NOTIFY editingRulesChanged)
  /// Whether a selection made by keys or the mouse leaves the caret's byte out.
  Q_PROPERTY(bool exclusiveSelection READ exclusiveSelection WRITE setExclusiveSelection RESET resetExclusiveSelection NOTIFY editingRulesChanged)
  /// Whether paste writes over the bytes in overwrite mode (and inserts in insert mode).
  Q_PROPERTY(bool pasteOverwrites READ pasteOverwrites WRITE setPasteOverwrites RESET resetPasteOverwrites NOTIFY editingRulesChanged)
  /// Whether a double click selects the byte (hex) or the run of printable characters (characters).
  Q_PROPERTY(bool doubleClickSelects READ doubleClickSelects WRITE setDoubleClickSelects RESET resetDoubleClickSelects NOTIFY editingRulesChanged)
  /// Whether Left and Right step by whole bytes in the hex column.
  Q_PROPERTY(bool arrowsStepBytes READ arrowsStepBytes WRITE setArrowsStepBytes RESET resetArrowsStepBytes NOTIFY editingRulesChanged)
  // The state of the editing session: not part of a form.
  /// The offset of the byte the caret is on.
  Q_PROPERTY(qint64 cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY cursorPositionChanged DESIGNABLE false STORED false)
  /// The first selected byte, or -1 when nothing is selected.
  Q_PROPERTY(qint64 selectionStart READ selectionStart NOTIFY selectionChanged DESIGNABLE false STORED false)
  /// The number of selected bytes; 0 when nothing is selected.
  Q_PROPERTY(qint64 selectionLength READ selectionLength NOTIFY selectionChanged DESIGNABLE false STORED false)
  /// Whether the bytes changed since they were loaded or saved.
  Q_PROPERTY(bool modified READ isModified WRITE setModified NOTIFY modificationChanged DESIGNABLE false STORED false)

 public:
  // The values are the control's own (checked where the control is known).
  /// The border around the control.
  enum BorderStyle { NoBorder = 0, SingleBorder = 1 };
  Q_ENUM(BorderStyle)
  /// Which scroll bars the control shows.
  enum ScrollBarStyle { NoScrollBars = 0, HorizontalScrollBar = 1, VerticalScrollBar = 2, BothScrollBars = 3 };
  Q_ENUM(ScrollBarStyle)
  /// How the character area draws the bytes.
  enum CharStyle { GeneralChars = 0, DotForSpecialChars = 1, DoubleByteChars = 2, Utf8Chars = 3 };
  Q_ENUM(CharStyle)
  /// One of the control's options.
  enum Option {
    Editing = 0x1,
    ShowCaret = 0x2,
    AutoHideSelection = 0x4,
    AllowSelect = 0x8,
  };
  /// The control's options.
  Q_DECLARE_FLAGS(Options, Option)
  Q_FLAG(Options)

  /// How indexOfText compares.
  using TextSearchOptions = QuindleTextSearchOptions;
  /// How indexOfHex compares.
  using HexSearchOptions = QuindleHexSearchOptions;
  /// What indexOfInteger looks for.
  using IntegerSearchOptions = QuindleIntegerSearchOptions;
  /// What indexOfFloat looks for.
  using FloatSearchOptions = QuindleFloatSearchOptions;
  /// The forms exportData writes.
  using ExportFormat = QuindleExportFormat;
  /// The most changes undoLimit allows.
  static constexpr int MaxUndoLimit = 100;

  /// Makes the control on the process's Qt backend (made now if none is installed).
  explicit QuindleWidget(QWidget* parent = nullptr);
  /// The control and its window go with the widget.
  ~QuindleWidget() override;

  /// The control itself: its whole programming interface (include "Quindle/Quindle.h"). Its
  /// window lives inside this widget. Changes made through it are signalled at the control's
  /// next notification (a change of the bytes, the caret or the selection).
  quindle::TQuindle* control() const;

  /// Room for a whole row and sixteen rows.
  QSize sizeHint() const override;
  /// Room for a few cells and three rows.
  QSize minimumSizeHint() const override;

  // ---- the bytes: at most 2147483647, and at least one while allowEmpty is off. A call that
  // would leave that, or names bytes outside the data, changes nothing and answers false (or an
  // empty array) with the reason in errorString(). Every call that can fail sets errorString(),
  // to "" when it succeeds.

  /// Takes the bytes as the new content: caret on byte 0, no selection, a new history, not
  /// modified. Empty data is empty (the one byte 0x00 while allowEmpty is off).
  bool setData(const QByteArray& data);
  /// A copy of every byte.
  QByteArray data() const;
  /// The number of bytes.
  qint64 dataSize() const;
  /// length bytes from offset, all inside the data; an empty array otherwise.
  QByteArray dataAt(qint64 offset, qint64 length) const;
  /// Loads a file as the new content (as setData).
  bool loadFile(const QString& fileName);
  /// Writes every byte to the file; afterwards the data is not modified.
  bool saveFile(const QString& fileName);
  /// Inserts the bytes before offset (0 to dataSize()), as one undoable change.
  bool insert(qint64 offset, const QByteArray& bytes);
  /// Removes length bytes from offset, as one undoable change (every byte only while allowEmpty).
  bool remove(qint64 offset, qint64 length);
  /// Overwrites the bytes from offset with bytes, which must end inside the data.
  bool replace(qint64 offset, const QByteArray& bytes);
  /// Replaces length bytes from offset with bytes (of any length), as one undoable change.
  bool replace(qint64 offset, qint64 length, const QByteArray& bytes);
  /// Why the last call that can fail failed; empty after one that succeeded.
  QString errorString() const;

  // ---- the editing state

  /// The offset of the byte the caret is on.
  qint64 cursorPosition() const;
  /// The first selected byte, or -1 when nothing is selected.
  qint64 selectionStart() const;
  /// The number of selected bytes; 0 when nothing is selected.
  qint64 selectionLength() const;
  /// Selects length bytes from start (length 0 removes the selection); the caret stays.
  bool setSelection(qint64 start, qint64 length);
  /// Whether the user is kept from changing the bytes (the control's hoEditing cleared). The
  /// calls of this class that change the bytes still work.
  bool isReadOnly() const;
  /// Keeps the user from changing the bytes, or lets them.
  void setReadOnly(bool readOnly);
  /// Whether the bytes changed since they were loaded or saved, or since setModified(false).
  bool isModified() const;
  /// Marks the bytes as modified or not (as after a save).
  void setModified(bool modified);
  /// Whether undo() has a change to take back.
  bool canUndo() const;
  /// Whether redo() has a change to apply again.
  bool canRedo() const;
  /// Whether typing writes over the bytes (the default) or inserts new ones.
  bool overwriteMode() const;
  /// Makes typing write over the bytes (true) or insert new ones (false).
  void setOverwriteMode(bool overwrite);

  // ---- the row layout. A value outside its range is refused (false, the reason in errorString()).

  /// How many bytes a row shows.
  int bytesPerLine() const;
  /// Sets how many bytes a row shows (1 to 256), taken when fitBytesPerLine is off.
  bool setBytesPerLine(int count);
  /// Back to 16 bytes a row.
  void resetBytesPerLine() { setBytesPerLine(16); }
  /// Whether a row shows as many bytes as the width fits.
  bool fitBytesPerLine() const;
  /// Makes rows show as many bytes as the width fits, or bytesPerLine again.
  void setFitBytesPerLine(bool fit);
  /// The number shown as the address of the first byte.
  quint64 addressOffset() const;
  /// Sets the number shown as the address of the first byte.
  void setAddressOffset(quint64 offset);
  /// The hex digits of an address (0: as many as needed, at least 8).
  int addressWidth() const;
  /// Sets the hex digits of an address, 0 to 16; an address that needs more is shown whole.
  bool setAddressWidth(int digits);
  /// Back to eight digits.
  void resetAddressWidth() { setAddressWidth(8); }
  /// Whether the address column is shown.
  bool showAddress() const;
  /// Shows or hides the address column.
  void setShowAddress(bool show);
  /// Whether the character column is shown.
  bool showCharacters() const;
  /// Shows or hides the character column; the caret stays in the hex column while it is hidden.
  void setShowCharacters(bool show);

  // ---- the editing rules, on by default (see the properties)

  /// Whether the data may be empty.
  bool allowEmpty() const;
  /// Lets the data be empty, or keeps at least one byte.
  void setAllowEmpty(bool allow);
  /// Back to the widget's default, on.
  void resetAllowEmpty() { setAllowEmpty(true); }
  /// Whether the caret may stand behind the last byte.
  bool appendAtEnd() const;
  /// Lets the caret stand behind the last byte, where typing appends.
  void setAppendAtEnd(bool append);
  /// Back to the widget's default, on.
  void resetAppendAtEnd() { setAppendAtEnd(true); }
  /// Whether a selection leaves the caret's byte out.
  bool exclusiveSelection() const;
  /// Makes a selection by keys or mouse end before the caret's byte, or take it in.
  void setExclusiveSelection(bool exclusive);
  /// Back to the widget's default, on.
  void resetExclusiveSelection() { setExclusiveSelection(true); }
  /// Whether paste writes over the bytes in overwrite mode.
  bool pasteOverwrites() const;
  /// Makes paste in overwrite mode write over the bytes, or insert them.
  void setPasteOverwrites(bool overwrites);
  /// Back to the widget's default, on.
  void resetPasteOverwrites() { setPasteOverwrites(true); }
  /// Whether a double click selects.
  bool doubleClickSelects() const;
  /// Makes a double click select the byte or the run of characters, or nothing.
  void setDoubleClickSelects(bool selects);
  /// Back to the widget's default, on.
  void resetDoubleClickSelects() { setDoubleClickSelects(true); }
  /// Whether Left and Right step by whole bytes in the hex column.
  bool arrowsStepBytes() const;
  /// Makes Left and Right step by bytes, or by digits, in the hex column.
  void setArrowsStepBytes(bool bytes);
  /// Back to the widget's default, on.
  void resetArrowsStepBytes() { setArrowsStepBytes(true); }

  // ---- bookmarks: ten of them, 0 to 9, each on a byte (Ctrl+Shift+digit sets one at the caret,
  // Ctrl+digit goes to it). An index or offset outside answers false with the reason.

  /// Sets bookmark index on the byte at offset; -1: the caret's byte.
  bool setBookmark(int index, qint64 offset = -1);
  /// Moves the caret to bookmark index and scrolls to it; false when it is not set.
  bool gotoBookmark(int index);
  /// Forgets bookmark index.
  bool clearBookmark(int index);
  /// The offset of bookmark index, or -1 when it is not set.
  qint64 bookmarkOffset(int index) const;
  /// The offsets of the bookmarks that are set, by index.
  QMap<int, qint64> bookmarks() const;

  // ---- change marks

  /// Whether changed bytes are marked.
  bool markChanges() const;
  /// Starts (from a clean slate) or stops marking changed bytes.
  void setMarkChanges(bool mark);
  /// Forgets which bytes changed; the modified state stays.
  void clearChangeMarks();
  /// Whether the byte at offset is marked as changed.
  bool isChanged(qint64 offset) const;
  /// The fore colour of changed bytes.
  QColor changedColor() const;
  /// Sets the fore colour of changed bytes.
  void setChangedColor(const QColor& color);

  // ---- export: the selection (selectionOnly, or the whole data without one) or every byte, in a
  // format. Raw is the bytes themselves; the others are text.

  /// The bytes of an export.
  QByteArray exportData(ExportFormat format, bool selectionOnly = false) const;
  /// The text of an export (Latin-1 for Raw).
  QString exportText(ExportFormat format, bool selectionOnly = false) const;
  /// Writes an export to an open device; false with the device's reason in errorString().
  bool exportTo(QIODevice* device, ExportFormat format, bool selectionOnly = false);
  /// An export of given bytes in a format other than the hex dumps (those need the control's rows).
  static QByteArray exportBytes(ExportFormat format, const QByteArray& bytes);

  // ---- search: indexOf* gives the offset of the first hit at or after from (0 to dataSize()),
  // lastIndexOf* that of the last hit at or before from (-1: from the end), or -1. Searching
  // moves neither the caret nor the selection; a from outside the data or a pattern that cannot
  // be searched for answers -1 with the reason in errorString() (empty when merely not found).

  /// The bytes exactly.
  qint64 indexOf(const QByteArray& bytes, qint64 from = 0) const;
  /// Text encoded as the character area shows it: UTF-8 in the UTF-8 style, else the character
  /// area's code page (or the text's UTF-16LE form); text the encoding cannot hold is refused.
  qint64 indexOfText(const QString& text, qint64 from = 0, const TextSearchOptions& options = {}) const;
  /// Bytes written as hex digits, two to a byte, blanks allowed between the pairs ("DE AD BE EF");
  /// anything else, or an odd number of digits, is refused with the reason.
  qint64 indexOfHex(const QString& hexDigits, qint64 from = 0, const HexSearchOptions& options = {}) const;
  /// An integer stored in the options' type; a value that type cannot hold is refused.
  qint64 indexOfInteger(qint64 value, qint64 from = 0, const IntegerSearchOptions& options = {}) const;
  /// A floating-point number stored in the options' type, within the tolerance.
  qint64 indexOfFloat(double value, qint64 from = 0, const FloatSearchOptions& options = {}) const;
  /// The last hit of the bytes exactly at or before from.
  qint64 lastIndexOf(const QByteArray& bytes, qint64 from = -1) const;
  /// The last hit of the text at or before from (as indexOfText).
  qint64 lastIndexOfText(const QString& text, qint64 from = -1, const TextSearchOptions& options = {}) const;
  /// The last hit of the hex bytes at or before from (as indexOfHex).
  qint64 lastIndexOfHex(const QString& hexDigits, qint64 from = -1, const HexSearchOptions& options = {}) const;
  /// The last hit of the integer at or before from (as indexOfInteger).
  qint64 lastIndexOfInteger(qint64 value, qint64 from = -1, const IntegerSearchOptions& options = {}) const;
  /// The last hit of the number at or before from (as indexOfFloat).
  qint64 lastIndexOfFloat(double value, qint64 from = -1, const FloatSearchOptions& options = {}) const;
  /// Replaces every hit of before (exactly, left to right, not overlapping) with after, in the
  /// selection only when asked, as one undoable change; the number of hits replaced, or -1 with
  /// the reason (also when read-only).
  qint64 replaceAll(const QByteArray& before, const QByteArray& after, bool inSelection = false);

  // ---- the control's stored properties

  /// The border around the control.
  BorderStyle borderStyle() const;
  /// Sets the border around the control.
  void setBorderStyle(BorderStyle style);
  /// Goes back to the control's default.
  void resetBorderStyle() { setBorderStyle(SingleBorder); }
  /// Which scroll bars the control shows.
  ScrollBarStyle scrollBars() const;
  /// Sets which scroll bars the control shows.
  void setScrollBars(ScrollBarStyle bars);
  /// Goes back to the control's default.
  void resetScrollBars() { setScrollBars(BothScrollBars); }
  /// Whether Tab brings the focus to the control.
  bool tabStop() const;
  /// Sets whether Tab brings the focus to the control.
  void setTabStop(bool tabStop);
  /// Goes back to the control's default.
  void resetTabStop() { setTabStop(true); }
  /// The colour of the control's window behind the rows.
  QColor color() const;
  /// Sets the colour of the control's window behind the rows.
  void setColor(const QColor& color);
  /// Goes back to the control's default.
  void resetColor();
  /// Whether the border is the sunken client edge.
  bool ctl3D() const;
  /// Sets whether the border is the sunken client edge.
  void setCtl3D(bool ctl3D);
  /// Goes back to the control's default.
  void resetCtl3D() { setCtl3D(true); }
  /// The control's font: family, pixel height and style. Only fixed-pitch fonts are taken; for
  /// any other the font stays as it was and the answer is false.
  QFont controlFont() const;
  /// Sets the control's font if it is fixed-pitch; false, no change and the reason in
  /// errorString() otherwise. QWidget::setFont() sets it too: a proportional font there is
  /// replaced by the system's fixed-pitch font at its size, and errorString() says so.
  bool setControlFont(const QFont& font);
  /// Goes back to the control's default.
  void resetControlFont();
  /// How the character area draws the bytes.
  CharStyle drawCharStyle() const;
  /// Sets how the character area draws the bytes.
  void setDrawCharStyle(CharStyle style);
  /// Goes back to the control's default.
  void resetDrawCharStyle() { setDrawCharStyle(DoubleByteChars); }
  /// How many changes undo() can take back: 0 to MaxUndoLimit.
  int undoLimit() const;
  /// Sets how many changes undo() can take back and starts a new history; a limit outside 0 to
  /// MaxUndoLimit is refused (false, the reason in errorString()).
  bool setUndoLimit(int limit);
  /// Goes back to the control's default.
  void resetUndoLimit() { setUndoLimit(10); }
  /// The control's options (editing, caret, selection).
  Options options() const;
  /// Sets the control's options (editing, caret, selection).
  void setOptions(Options options);
  /// Goes back to the control's default.
  void resetOptions() { setOptions(Options(Editing | ShowCaret | AutoHideSelection | AllowSelect)); }

  // The colours of the areas. While the address, hex and character colours are at their
  // defaults, those areas are drawn in the palette's colours (Base, Text, and Link where it stands
  // out from Base); a colour set here is drawn as set. The properties read the stored colours.
  /// The address's back colour.
  QColor addressBackColor() const;
  /// Sets the address's back colour.
  void setAddressBackColor(const QColor& color);
  /// Goes back to the control's default.
  void resetAddressBackColor();
  /// The address's fore colour.
  QColor addressForeColor() const;
  /// Sets the address's fore colour.
  void setAddressForeColor(const QColor& color);
  /// Goes back to the control's default.
  void resetAddressForeColor();
  /// The hex area's back colour.
  QColor hexBackColor() const;
  /// Sets the hex area's back colour.
  void setHexBackColor(const QColor& color);
  /// Goes back to the control's default.
  void resetHexBackColor();
  /// The hex area's fore colour.
  QColor hexForeColor() const;
  /// Sets the hex area's fore colour.
  void setHexForeColor(const QColor& color);
  /// Goes back to the control's default.
  void resetHexForeColor();
  /// The character area's back colour.
  QColor charBackColor() const;
  /// Sets the character area's back colour.
  void setCharBackColor(const QColor& color);
  /// Goes back to the control's default.
  void resetCharBackColor();
  /// The character area's fore colour.
  QColor charForeColor() const;
  /// Sets the character area's fore colour.
  void setCharForeColor(const QColor& color);
  /// Goes back to the control's default.
  void resetCharForeColor();
  /// The caret's back colour.
  QColor caretBackColor() const;
  /// Sets the caret's back colour.
  void setCaretBackColor(const QColor& color);
  /// Goes back to the control's default.
  void resetCaretBackColor();
  /// The caret's fore colour.
  QColor caretForeColor() const;
  /// Sets the caret's fore colour.
  void setCaretForeColor(const QColor& color);
  /// Goes back to the control's default.
  void resetCaretForeColor();
  /// The selection's back colour.
  QColor selectionBackColor() const;
  /// Sets the selection's back colour.
  void setSelectionBackColor(const QColor& color);
  /// Goes back to the control's default.
  void resetSelectionBackColor();
  /// The selection's fore colour.
  QColor selectionForeColor() const;
  /// Sets the selection's fore colour.
  void setSelectionForeColor(const QColor& color);
  /// Goes back to the control's default.
  void resetSelectionForeColor();

 public slots:
  /// Takes the last change back.
  void undo();
  /// Applies the last change taken back again.
  void redo();
  /// Moves the selected bytes to the clipboard (nothing while read-only).
  void cut();
  /// Copies the selected bytes to the clipboard.
  void copy();
  /// Puts the clipboard's bytes in at the caret (nothing while read-only).
  void paste();
  /// Selects every byte.
  void selectAll();
  /// Puts the caret on the byte at position (0 to dataSize() - 1, or dataSize() behind the last
  /// byte with appendAtEnd) and scrolls to it.
  bool setCursorPosition(qint64 position);

 signals:
  /// The caret came onto another byte (by a key, the mouse, a search, an edit or a load).
  void cursorPositionChanged(qint64 position);
  /// The selection changed: its first byte and length, or -1 and 0 when it was removed.
  void selectionChanged(qint64 start, qint64 length);
  /// The bytes changed: length bytes from offset, to the end of the data when a change inserted
  /// or removed bytes, and every byte after a load.
  void dataChanged(qint64 offset, qint64 length);
  /// A bookmark was set, moved or cleared.
  void bookmarksChanged();
  /// overwriteMode() changed.
  void overwriteModeChanged(bool overwrite);
  /// markChanges() changed.
  void markChangesChanged(bool mark);
  /// borderStyle() changed.
  void borderStyleChanged(BorderStyle style);
  /// scrollBars() changed.
  void scrollBarsChanged(ScrollBarStyle bars);
  /// tabStop() changed.
  void tabStopChanged(bool tabStop);
  /// ctl3D() changed.
  void ctl3DChanged(bool ctl3D);
  /// controlFont() changed.
  void controlFontChanged(const QFont& font);
  /// drawCharStyle() changed.
  void drawCharStyleChanged(CharStyle style);
  /// undoLimit() changed.
  void undoLimitChanged(int limit);
  /// options() changed.
  void optionsChanged(Options options);
  /// One of the colours changed (color, the area colours, changedColor).
  void colorsChanged();
  /// bytesPerLine() changed (also when fitting the width chose another count).
  void bytesPerLineChanged(int count);
  /// fitBytesPerLine() changed.
  void fitBytesPerLineChanged(bool fit);
  /// addressOffset() changed.
  void addressOffsetChanged(quint64 offset);
  /// addressWidth() changed.
  void addressWidthChanged(int digits);
  /// showAddress() changed.
  void showAddressChanged(bool show);
  /// showCharacters() changed.
  void showCharactersChanged(bool show);
  /// One of the editing rules changed.
  void editingRulesChanged();
  /// isModified() changed.
  void modificationChanged(bool modified);
  /// canUndo() changed.
  void canUndoChanged(bool available);
  /// canRedo() changed.
  void canRedoChanged(bool available);
  /// isReadOnly() changed.
  void readOnlyChanged(bool readOnly);

 protected:
  /// Gives the control's window, also a recreated one, the widget's focus.
  void childEvent(QChildEvent* event) override;
  /// Passes the enabled state on to the control, follows a new palette and takes a new font.
  void changeEvent(QEvent* event) override;

 private:
  friend class QuindleWidgetPrivate;
  // Emits the signal of every reported value that differs from the control's state now.
  void reportChanges();
  // The same from a notification of the control, while its change may not be done.
  void reportInsideChange();
  // Reports a content just loaded.
  void loaded();

  // Gives the control the palette's colours for the areas left at their defaults.
  void applyPalette();
  // Takes the font set with QWidget::setFont as the control's (see setControlFont).
  void takeWidgetFont();
  std::unique_ptr<QuindleWidgetPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QuindleWidget::Options)

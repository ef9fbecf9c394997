// SPDX-License-Identifier: MIT
// The operation model's decoder, its reference and its checks. Every operation reads its
// arguments from the choice source, works out in the reference what the bytes, the history and
// the clipboard become (from the control's caret, selection and options as they were before the
// call: the reference follows the bytes, the checks keep the caret and the view inside them),
// calls the control and compares.
#include "fuzz/OperationModel.h"

#include <tuple>

#include "fuzz/SearchReference.h"
#include "host/Backend.h"
#include "host/Clipbrd.h"
#include "host/CodePage.h"
#include "host/Faults.h"
#include "host/headless/Headless.h"
#include "tests/support/QuindleTestAccess.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <sstream>

namespace quindle::fuzz {

using Q = TQuindleTestAccess;

namespace {

// ExpectRefusal compares this text exactly, so rewording the control's message shows up as a
// divergence until it is changed here too.
constexpr const char* WholeBuffer = "Cannot delete whole buffer";

// Trace lines stay short because at most limit bytes are written, with ".." marking the cut.
// OpSearch also uses it one byte at a time to build the text of a hex search, where the cut can't
// occur.
std::string Hex(const std::string& bytes, size_t limit = 24) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  if (bytes.size() > limit) out += "..";
  return out;
}

std::string Bool(bool b) { return b ? "true" : "false"; }

}  // namespace

// ---- choice sources ------------------------------------------------------------------------------

int32_t TChoiceSource::Range(int32_t low, int32_t high) {
  // Both ends belong to the range. An empty or reversed range gives low without drawing a choice,
  // so callers may pass bounds worked out from empty data.
  if (high <= low) return low;
  // The span is worked out in 64 bits because high - low can exceed an int32_t. Range(-3, 0) has
  // span 4, Next gives 0 to 3, and the result is -3 to 0.
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(high) - low + 1);
  return static_cast<int32_t>(low + static_cast<int64_t>(Next(span)));
}

std::string TChoiceSource::Bytes(size_t count) {
  std::string s(count, '\0');
  for (char& c : s) c = static_cast<char>(Next(256));
  return s;
}

// Once the input is used up, zeros take the place of missing bytes, so an operation that has begun
// can finish decoding its arguments. A bound of 0 or 1 leaves no choice and uses no input, which
// also keeps the modulo below away from zero.
uint32_t TInputSource::Next(uint32_t bound) {
  if (bound <= 1) return 0;
  // As many input bytes as the bound needs, so that small choices cost one byte.
  uint32_t value = 0;
  // reach is the number of values the bytes read so far can tell apart: a bound of 256 stops after
  // one byte, 257 needs two. It has 64 bits because bounds above 2^24 take it to 2^32, which would
  // wrap to 0 in 32 bits and keep the loop running.
  for (uint64_t reach = 1; reach < bound; reach <<= 8) {
    const uint8_t b = FPosition < FSize ? FData[FPosition] : 0;
    if (FPosition < FSize) ++FPosition;
    value = (value << 8) | b;
  }
  return value % bound;
}

// The distribution includes both of its ends, hence bound - 1. The early return also keeps a bound
// of 0 from wrapping to the largest uint32_t.
uint32_t TRandomSource::Next(uint32_t bound) {
  if (bound <= 1) return 0;
  return std::uniform_int_distribution<uint32_t>(0, bound - 1)(FEngine);
}

// ---- the model -------------------------------------------------------------------------------------

TOperationModel::TOperationModel(TModelOptions options) : FOptions(options) {
  // The headless host, the injected faults, the backend and the system code page are shared by the
  // whole process. Setting them here, before the control exists, makes a sequence of operations
  // start from the same state whatever ran before.
  Headless().Reset();
  HostFaults().Reset();
  SetBackend(nullptr);
  SetSystemCodePage(CP_WINDOWS_1252);
  FControl = std::make_unique<TQuindle>(nullptr);
  FControl->SetClientSize(640, 80);
  FControl->HandleNeeded();
  FControl->SetVisible(true);
  static_cast<TComponent*>(FControl.get())->Loaded();
  FControl->SetOptions(AllQuindleOptions);
  Headless().ProcessPaints();
  // The limit is read from the control rather than assumed, since Changed has to drop old records
  // at the same point as the control does.
  FLimit = FControl->GetUndoLimit();
}

// The control is released explicitly because members are destroyed after the destructor's body,
// which would be after the host has been reset.
TOperationModel::~TOperationModel() {
  FControl.reset();
  Headless().Reset();
}

int32_t TOperationModel::Size() const { return static_cast<int32_t>(FBytes.size()); }

// Offsets lean towards the edges: one in eight lies in -3..0 and one in eight around the end, for
// 10 bytes 8..13. The rest fall in 0..Size() with the end included, where an insertion appends and
// an overwrite has nothing to write. Callers must therefore expect offsets outside the data.
int32_t TOperationModel::PickOffset(TChoiceSource& source) {
  switch (source.Next(8)) {
    case 0: return source.Range(-3, 0);
    case 1: return Size() + source.Range(-2, 3);
    default: return source.Range(0, std::max(Size(), 0));
  }
}

// A TraceLength of 0 keeps the whole history of operations; otherwise the oldest line goes once
// the limit is passed. Most operations call this before they call the control, so that the trace
// also names the one that threw.
void TOperationModel::Note(const std::string& operation) {
  FTrace.push_back(operation);
  if (FOptions.TraceLength != 0 && FTrace.size() > FOptions.TraceLength) FTrace.pop_front();
}

// The first divergence is the one kept, as later ones may merely follow from it. It is also final:
// with FDivergence set, Step, Check and CheckHistoryRoundTrip return false, and the caller has to
// go on with a new model.
void TOperationModel::Diverge(const std::string& what) {
  if (!FDivergence.empty()) return;
  TCustomQuindle& q = *FControl;
  std::ostringstream out;
  out << what << "\n  state: " << q.GetDataSize() << " bytes, " << Q::RowCount(q) << " rows, top row " << Q::TopRow(q)
      << ", " << Q::VisibleRows(q) << " visible rows, caret row " << Q::CaretRow(q) << " column " << Q::CaretCol(q)
      << ", client " << q.ClientWidth() << "x" << q.ClientHeight() << ", scroll bars " << int(q.GetScrollBars())
      << ", options " << int(q.GetOptions()) << ", undo limit " << q.GetUndoLimit();
  out << "\n  after step " << FSteps << "; the last operations:";
  for (const std::string& op : FTrace) out << "\n    " << op;
  FDivergence = out.str();
}

// Only the common length is searched. When one side is simply longer and agrees up to there, the
// two sizes are the whole report.
std::string TOperationModel::ByteDiff() const {
  const auto* data = static_cast<const uint8_t*>(FControl->GetDataAddr());
  const int32_t size = FControl->GetDataSize();
  std::ostringstream out;
  out << "control has " << size << " bytes, reference " << FBytes.size();
  const int32_t common = std::min(size, Size());
  for (int32_t i = 0; i < common; ++i)
    if (data[i] != FBytes[static_cast<size_t>(i)]) {
      out << "; first difference at " << i << ": " << int(data[i]) << " against " << int(FBytes[static_cast<size_t>(i)]);
      break;
    }
  return out.str();
}

// An operation doesn't return its verdict: it records a divergence through Diverge, and the
// closing Check turns that into false. Exceptions the operations expect are caught inside them, so
// what arrives here counts as a divergence.
bool TOperationModel::Step(TChoiceSource& source) {
  if (!FDivergence.empty()) return false;
  ++FSteps;
  try {
    RunOperation(source);
  } catch (const std::exception& e) {
    Diverge(std::string("unexpected exception: ") + e.what());
  }
  // Pending paints run before the check, so that whatever painting does to the control's state is
  // covered by the same step, and an operation isn't judged with its repaint still outstanding.
  Headless().ProcessPaints();
  Headless().ClearDrawLog(FControl->Handle());  // the log would grow with every step of a long run
  return Check();
}

// The bytes come first, because the later checks measure the caret, the rows and the selection
// against a size both sides agree on. The reference doesn't predict where caret and view go; they
// are held to ranges instead.
bool TOperationModel::Check() {
  if (!FDivergence.empty()) return false;
  TCustomQuindle& q = *FControl;
  const int32_t size = q.GetDataSize();
  // The sizes are compared before the contents, so memcmp reads no further than either side holds.
  // With empty data it is skipped, as the addresses may then be null.
  if (size != Size() || (size > 0 && std::memcmp(q.GetDataAddr(), FBytes.data(), FBytes.size()) != 0)) {
    Diverge("bytes differ: " + ByteDiff());
    return false;
  }
  // Broken invariants are collected rather than reported one at a time, since a caret and a top
  // row that are both wrong say more together.
  std::ostringstream bad;
  if (Q::RowCount(q) != q.GetRowCount(size)) bad << "row count " << Q::RowCount(q) << " for " << size << " bytes; ";
  if (size > 0) {
    // Row 2 and column 5 with 16 bytes per row give offset 37, which needs at least 38 bytes. The
    // column is tested on its own as well: column 20 in row 1 would give a valid offset and still
    // be no place on the screen. The product is 64-bit so that a wild row can't overflow it.
    const int64_t offset = static_cast<int64_t>(Q::CaretRow(q)) * q.GetBytesPerRow() + Q::CaretCol(q);
    if (Q::CaretCol(q) < 0 || Q::CaretCol(q) >= q.GetBytesPerRow() || Q::CaretRow(q) < 0 || offset >= size)
      bad << "caret at row " << Q::CaretRow(q) << " column " << Q::CaretCol(q) << " outside " << size << " bytes; ";
    // DLen counts from 1 and has two positions to a byte, so 10 bytes allow 1 to 20.
    if (q.GetDLen() < 1 || q.GetDLen() > 2 * static_cast<int64_t>(size)) bad << "caret DLen " << q.GetDLen() << "; ";
  }
  // Without rows the last permitted top row is 0, not -1, so an empty control has to stand at row
  // 0.
  const int32_t lastTop = std::max(0, Q::RowCount(q) - 1);
  if (Q::TopRow(q) < 0 || Q::TopRow(q) > lastTop)
    bad << "top row " << Q::TopRow(q) << " outside 0.." << lastTop << "; ";
  // SelEnd is the last selected byte, not the one behind it: in 10 bytes it may be at most 9, and
  // a start equal to the end selects one byte.
  if (Q::Selected(q) && (Q::SelStart(q) < 0 || Q::SelStart(q) > Q::SelEnd(q) || Q::SelEnd(q) > size - 1))
    bad << "selection " << Q::SelStart(q) << ".." << Q::SelEnd(q) << " in " << size << " bytes; ";
  // The control's answers must agree with the reference's lists after each step. While the history
  // is unknown there is nothing to compare; once the control can neither undo nor redo, both sides
  // are empty again and the comparison resumes.
  if (FHistoryKnown) {
    if (q.CanUndo() != !FUndo.empty()) bad << "CanUndo " << Bool(q.CanUndo()) << "; ";
    if (q.CanRedo() != !FRedo.empty()) bad << "CanRedo " << Bool(q.CanRedo()) << "; ";
  } else if (!q.CanUndo() && !q.CanRedo()) {
    FHistoryKnown = true;  // nothing left that applies to unknown bytes
    ClearHistory();
  }
  if (!bad.str().empty()) {
    Diverge("invariant broken: " + bad.str());
    return false;
  }
  return true;
}

// Walks back to the oldest record and forward again, checking the control against the reference
// after each single undo and redo, so a divergence is tied to the record that caused it. An
// unknown history offers no expected bytes and passes without a walk.
bool TOperationModel::CheckHistoryRoundTrip() {
  if (!FDivergence.empty()) return false;
  if (!FHistoryKnown) return true;
  const TBytes top = FBytes;
  Note("undo all, redo all");
  size_t undone = 0;
  try {
    // ApplyUndo takes one record off FUndo each time, which ends the loop. The count matters for
    // the way back: with 5 records to undo and 2 already waiting to be redone, FRedo grows to 7,
    // and redoing 5 restores the starting point where redoing until empty would go past it.
    while (!FUndo.empty()) {
      ApplyUndo();
      if (!Check()) return false;
      ++undone;
    }
    for (size_t k = 0; k < undone; ++k) {
      ApplyRedo();
      if (!Check()) return false;
    }
  } catch (const std::exception& e) {
    Diverge(std::string("unexpected exception in undo all, redo all: ") + e.what());
    return false;
  }
  // This compares the reference with itself: Check has tied the control to it along the way, and
  // this closes the circle. The Check that follows returns false if the divergence was recorded
  // here.
  if (FBytes != top) Diverge("undo all then redo all does not give the bytes back");
  return Check();
}

// ---- the reference's history ---------------------------------------------------------------------

void TOperationModel::ClearHistory() {
  FUndo.clear();
  FRedo.clear();
}

void TOperationModel::Changed(const TBytes& before, bool record) {
  // An unrecorded change leaves older records describing bytes that are no longer there. If the
  // bytes really changed and records exist, the reference gives up predicting undo and redo. An
  // unrecorded change that wrote the same bytes, or came with an empty history, costs nothing.
  if (!record) {
    if (before != FBytes && (!FUndo.empty() || !FRedo.empty())) {
      FHistoryKnown = false;
      ClearHistory();
    }
    return;
  }
  // While the history is unknown, new records are not followed either, as they would sit in the
  // control on top of ones the reference can't describe.
  if (!FHistoryKnown) return;
  // A recorded change ends the redo branch even when the limit is 0 and no undo record is kept, so
  // this comes before the test of the limit.
  FRedo.clear();
  if (FLimit == 0) return;
  // A record holds the complete bytes before and after, not the edit, so undo needs no inverse
  // operation that could go wrong in the same way as the control's. The shared pointers let a
  // record move between the two lists without copying its bytes. It is added even if the edit left
  // the bytes equal.
  FUndo.push_back({std::make_shared<const TBytes>(before), std::make_shared<const TBytes>(FBytes)});
  // With a limit of 3, the fourth record pushes out the first.
  if (static_cast<int32_t>(FUndo.size()) > FLimit) FUndo.erase(FUndo.begin());
}

// Undo as the reference sees it: back to the bytes before the newest record, also to no data
// when the change was made to empty data.
void TOperationModel::ApplyUndo(const std::function<bool()>& call) {
  TCustomQuindle& q = *FControl;
  // A key press answers nothing; only the API's answer is compared.
  const bool answers = !call;
  // Without a call the control's Undo is used and its answer checked. OpKey passes a key press
  // instead, whose constant true says nothing about what happened.
  const std::function<bool()> undo = call ? call : std::function<bool()>([&] { return q.Undo(); });
  if (!FHistoryKnown) {
    try {
      // With an unknown history the control may undo or refuse, and either is accepted: the
      // reference then takes over the control's bytes. Such a step can't find wrong bytes, but
      // Check still holds the caret, view and selection to their ranges.
      undo();
    } catch (const EQuindle&) {
    }
    FBytes.assign(static_cast<const uint8_t*>(q.GetDataAddr()), static_cast<const uint8_t*>(q.GetDataAddr()) + q.GetDataSize());
    return;
  }
  if (FUndo.empty()) {
    // undo() has to stand first in the condition: with answers in front, a key press would be
    // skipped by the short circuit and never reach the control. The same holds for the test below
    // and for both in ApplyRedo.
    if (undo() && answers) Diverge("Undo answered true with nothing to undo");
    return;
  }
  if (!undo() && answers) Diverge("Undo answered false with a record to undo");
  // The bytes are copied from the record rather than computed, then the record goes over to FRedo.
  // It must be pushed there before it is popped, since back() refers to it until then.
  FBytes = *FUndo.back().Before;
  FRedo.push_back(FUndo.back());
  FUndo.pop_back();
}

// The mirror of ApplyUndo: the newest redo record supplies its After bytes and returns to FUndo.
// The undo limit isn't applied here, because redoing only puts back records that were within it.
void TOperationModel::ApplyRedo(const std::function<bool()>& call) {
  TCustomQuindle& q = *FControl;
  const bool answers = !call;
  const std::function<bool()> redo = call ? call : std::function<bool()>([&] { return q.Redo(); });
  if (!FHistoryKnown) {
    try {
      redo();
    } catch (const EQuindle&) {
    }
    FBytes.assign(static_cast<const uint8_t*>(q.GetDataAddr()), static_cast<const uint8_t*>(q.GetDataAddr()) + q.GetDataSize());
    return;
  }
  if (FRedo.empty()) {
    if (redo() && answers) Diverge("Redo answered true with nothing to redo");
    return;
  }
  if (!redo() && answers) Diverge("Redo answered false with a record to redo");
  FBytes = *FRedo.back().After;
  FUndo.push_back(FRedo.back());
  FRedo.pop_back();
}

// Runs a call the reference expects to be refused with "Cannot delete whole buffer", or to go
// through; any other exception reaches Step, which reports it.
void TOperationModel::ExpectRefusal(bool refused, const std::function<void()>& call) {
  // Only the answer is judged here. A caller that expects a refusal returns without touching
  // FBytes, so the Check at the end of the step also shows whether the refused call left the data
  // alone.
  try {
    call();
    if (refused) Diverge("a change that would empty the data was not refused");
  } catch (const EQuindle& e) {
    if (!refused)
      Diverge("refused unexpectedly: " + e.Message());
    else if (e.Message() != WholeBuffer)
      Diverge("refused with \"" + e.Message() + "\"");
  }
}

// ---- the operations ----------------------------------------------------------------------------------

void TOperationModel::RunOperation(TChoiceSource& source) {
  using Op = void (TOperationModel::*)(TChoiceSource&);
  // Weighted: the edits, typing and the moves that lead the caret around come most often.
  static const Op ops[] = {
      &TOperationModel::OpLoad,        &TOperationModel::OpInsert,      &TOperationModel::OpInsert,
      &TOperationModel::OpDelete,      &TOperationModel::OpDelete,      &TOperationModel::OpOverwrite,
      &TOperationModel::OpReplace,     &TOperationModel::OpReplace,     &TOperationModel::OpSetSelData,
      &TOperationModel::OpDeleteSelection, &TOperationModel::OpSetDataSize, &TOperationModel::OpSelection,
      &TOperationModel::OpSelection,   &TOperationModel::OpCaret,       &TOperationModel::OpCaret,
      &TOperationModel::OpKey,         &TOperationModel::OpKey,         &TOperationModel::OpKey,
      &TOperationModel::OpKey,         &TOperationModel::OpChar,        &TOperationModel::OpChar,
      &TOperationModel::OpChar,        &TOperationModel::OpChar,        &TOperationModel::OpMouse,
      &TOperationModel::OpMouse,       &TOperationModel::OpWheel,       &TOperationModel::OpResize,
      &TOperationModel::OpFont,        &TOperationModel::OpTopRow,      &TOperationModel::OpScroll,
      &TOperationModel::OpScroll,      &TOperationModel::OpUndoLimit,   &TOperationModel::OpClipboard,
      &TOperationModel::OpClipboard,   &TOperationModel::OpSearch,      &TOperationModel::OpSearch,
      &TOperationModel::OpStyle,       &TOperationModel::OpExport,      &TOperationModel::OpFocus,
  };
  constexpr uint32_t undoRedoWeight = 6;
  constexpr uint32_t layoutWeight = 2;
  // The table has 39 entries, so picks 0..38 run one of them, 39..44 undo or redo, and 45..46,
  // drawn only with Layouts, change the layout. New entries shift these borders by themselves, but
  // they also change what a given seed or input decodes to.
  constexpr uint32_t count = sizeof ops / sizeof ops[0];
  // The extra choice is drawn only with EditRules on, so the same seed leads to different
  // operations with and without the option. About one step in 24 goes to a rule.
  if (FOptions.EditRules && source.Next(24) == 0) {
    OpRules(source);
    return;
  }
  const uint32_t pick = source.Next(count + undoRedoWeight + (FOptions.Layouts ? layoutWeight : 0));
  if (pick < count) {
    (this->*ops[pick])(source);
    return;
  }
  if (pick >= count + undoRedoWeight) {
    OpLayout(source);
    return;
  }
  // Of the six picks, the first four undo and the last two redo, so that undos outnumber redos and
  // records gather on the redo side.
  const bool undo = pick - count < undoRedoWeight / 2 + 1;
  Note(undo ? "Undo()" : "Redo()");
  if (undo)
    ApplyUndo();
  else
    ApplyRedo();
}

void TOperationModel::OpLoad(TChoiceSource& source) {
  int32_t n = 0;
  // Of 32 draws, 2 load nothing, 1 loads a large block, 4 load 1 to 17 bytes, about one row, and
  // the other 25 load up to 600 bytes.
  switch (source.Next(32)) {
    case 0:
    case 1: n = 0; break;
    case 2: n = FOptions.LargeLoads ? source.Range(16, 100000) : source.Range(16, 4000); break;
    case 3:
    case 4:
    case 5:
    case 6: n = source.Range(1, 17); break;
    default: n = source.Range(1, 600); break;
  }
  std::string bytes(static_cast<size_t>(n), '\0');
  // The fill is a ramp that starts over every 256 bytes, random bytes, or a run of the same
  // letter. The run gives searches many overlapping matches, and with it a shift by one byte shows
  // only in the size.
  const uint32_t fill = source.Next(3);
  for (int32_t i = 0; i < n; ++i)
    bytes[static_cast<size_t>(i)] = fill == 0 ? static_cast<char>(i) : fill == 1 ? static_cast<char>(source.Next(256)) : 'a';
  Note("LoadFromBuffer(" + std::to_string(n) + " bytes)");
  FControl->LoadFromBuffer(bytes.data(), n);
  FBytes.assign(bytes.begin(), bytes.end());
  if (FBytes.empty()) FBytes.push_back(0);  // an empty source loads as one zero byte
  // A load replaces data and history on both sides, so it also ends a stretch of unknown history.
  FHistoryKnown = true;
  ClearHistory();
}

void TOperationModel::OpInsert(TChoiceSource& source) {
  const int32_t offset = PickOffset(source);
  // Counts of zero or less are drawn on purpose. They are passed to the control as they are, while
  // the byte string gets a length of at least 0.
  const int32_t n = source.Range(-2, 40);
  const bool record = source.Next(4) != 0;
  const std::string bytes = source.Bytes(static_cast<size_t>(std::max(n, 0)));
  Note("InsertData(" + std::to_string(offset) + ", " + Hex(bytes) + ", " + std::to_string(n) + ", " + Bool(record) + ")");
  // The copy has to be made before the reference is edited, as Changed needs it as the record's
  // Before and to tell whether an unrecorded call altered anything.
  const TBytes before = FBytes;
  FControl->InsertData(offset, bytes.data(), n, record);
  // An offset equal to the size is valid and appends. Outside that range the reference stays as it
  // is, and Check then expects the control to have ignored the call.
  if (offset < 0 || offset > Size() || n <= 0) return;
  FBytes.insert(FBytes.begin() + offset, bytes.begin(), bytes.end());
  Changed(before, record);
}

void TOperationModel::OpDelete(TChoiceSource& source) {
  const int32_t offset = PickOffset(source);
  int32_t n = source.Next(6) == 0 ? source.Range(-2, Size() + 2) : source.Range(-2, 40);
  const bool record = source.Next(4) != 0;
  Note("DeleteData(" + std::to_string(offset) + ", " + std::to_string(n) + ", " + Bool(record) + ")");
  const TBytes before = FBytes;
  // The count ends at the end of the data: with 10 bytes, offset 8 and count 5 it becomes 2. An
  // offset past the end makes it negative, so the test of n below rejects that case too.
  if (n > Size() - offset) n = Size() - offset;
  const bool acts = offset >= 0 && n > 0;
  // After the cut, the count can equal the size only at offset 0, so this is exactly the deletion
  // of everything.
  const bool refused = acts && n >= Size();
  ExpectRefusal(refused, [&] { FControl->DeleteData(offset, n, record); });
  if (!acts || refused) return;
  FBytes.erase(FBytes.begin() + offset, FBytes.begin() + offset + n);
  Changed(before, record);
}

void TOperationModel::OpOverwrite(TChoiceSource& source) {
  const int32_t offset = PickOffset(source);
  const std::string bytes = source.Bytes(static_cast<size_t>(source.Range(0, 30)));
  const bool record = source.Next(4) != 0;
  Note("ModifyData(" + std::to_string(offset) + ", " + Hex(bytes) + ", " + std::to_string(bytes.size()) + ", " + Bool(record) + ")");
  const TBytes before = FBytes;
  FControl->ModifyData(offset, bytes.data(), static_cast<int32_t>(bytes.size()), record);
  // An overwrite doesn't grow the data: 5 bytes at offset 8 of 10 write 2. An offset at or past
  // the end makes n less than 1 and nothing is written or recorded.
  const int32_t n = std::min(static_cast<int32_t>(bytes.size()), Size() - offset);
  if (offset < 0 || n < 1) return;
  std::copy(bytes.begin(), bytes.begin() + n, FBytes.begin() + offset);
  Changed(before, record);
}

void TOperationModel::OpReplace(TChoiceSource& source) {
  const int32_t offset = PickOffset(source);
  int32_t old = source.Next(6) == 0 ? source.Range(-1, Size() + 2) : source.Range(-1, 40);
  const std::string bytes = source.Bytes(static_cast<size_t>(source.Range(0, 40)));
  const bool record = source.Next(4) != 0;
  Note("ModifyData(" + std::to_string(offset) + ", " + std::to_string(old) + ", " + Hex(bytes) + ", " +
       std::to_string(bytes.size()) + ", " + Bool(record) + ")");
  const TBytes before = FBytes;
  if (old > Size() - offset) old = Size() - offset;
  const bool acts = offset >= 0 && old >= 0;
  // What counts is the size of the result: replacing all 4 bytes with nothing is refused,
  // replacing them with a single byte is not. In empty data, replacing nothing with nothing is
  // refused too. An old length of 0 is valid and makes the call an insertion.
  const bool refused = acts && Size() - old + static_cast<int32_t>(bytes.size()) <= 0;
  ExpectRefusal(refused,
                [&] { FControl->ModifyData(offset, old, bytes.data(), static_cast<int32_t>(bytes.size()), record); });
  if (!acts || refused) return;
  FBytes.erase(FBytes.begin() + offset, FBytes.begin() + offset + old);
  FBytes.insert(FBytes.begin() + offset, bytes.begin(), bytes.end());
  Changed(before, record);
}

void TOperationModel::OpSetSelData(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  const std::string bytes = source.Bytes(static_cast<size_t>(source.Range(0, 25)));
  Note("SetSelData(" + Hex(bytes) + ")");
  const TBytes before = FBytes;
  const auto n = static_cast<int32_t>(bytes.size());
  // With a selection its bytes are replaced and the size may change; without one the bytes
  // overwrite from the caret and stop at the end of the data. Start, length and caret are read
  // before the call, because the control may move them.
  if (Q::Selected(q)) {
    const int32_t start = Q::SelStart(q);
    const int32_t length = q.GetSelLength();
    const bool refused = Size() - length + n <= 0;
    ExpectRefusal(refused, [&] { q.SetSelData(bytes); });
    if (refused) return;
    FBytes.erase(FBytes.begin() + start, FBytes.begin() + start + length);
    FBytes.insert(FBytes.begin() + start, bytes.begin(), bytes.end());
    Changed(before, true);
    return;
  }
  const int32_t start = q.GetOffset();
  q.SetSelData(bytes);
  const int32_t count = std::min(n, Size() - start);
  if (n == 0 || start < 0 || count < 1) return;
  std::copy(bytes.begin(), bytes.begin() + count, FBytes.begin() + start);
  Changed(before, true);
}

void TOperationModel::OpDeleteSelection(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  const bool record = source.Next(4) != 0;
  Note("DeleteSelection(" + Bool(record) + ")");
  const TBytes before = FBytes;
  // Without a selection no bytes may change, so the reference does nothing and leaves it to Check
  // to notice if the control did.
  if (!Q::Selected(q)) {
    q.DeleteSelection(record);
    return;
  }
  const int32_t start = Q::SelStart(q);
  const int32_t length = q.GetSelLength();
  const bool refused = length >= Size();
  ExpectRefusal(refused, [&] { q.DeleteSelection(record); });
  if (refused) return;
  FBytes.erase(FBytes.begin() + start, FBytes.begin() + start + length);
  Changed(before, record);
}

void TOperationModel::OpSetDataSize(TChoiceSource& source) {
  // One draw in four gives a size of 0 to 3, the others stay within 40 bytes of the present size.
  // Unlike a deletion, setting the size to 0 is expected to succeed and leave the control empty.
  const int32_t size = source.Next(4) == 0 ? source.Range(0, 3) : std::max(0, Size() + source.Range(-40, 40));
  Note("SetDataSize(" + std::to_string(size) + ")");
  const TBytes before = FBytes;
  FControl->SetDataSize(size);
  FBytes.resize(static_cast<size_t>(size), 0);
  // Passed as unrecorded: if the bytes changed while there were records, the history becomes
  // unknown. Bytes gained by growing are expected to be zero.
  Changed(before, false);
}

void TOperationModel::OpSelection(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  // Both offsets and the flag are drawn whichever call is picked. They may lie outside the data or
  // in reverse order; the reference predicts no selection, and Check asks only that what remains
  // is ordered and inside the data.
  const int32_t a = PickOffset(source);
  const int32_t b = PickOffset(source);
  const bool repaint = source.Coin();
  switch (source.Next(9)) {
    case 0: Note("SetSelection(" + std::to_string(a) + ", " + std::to_string(b) + ")"); q.SetSelection(a, b, repaint); break;
    case 1: Note("SetSelectionStart(" + std::to_string(a) + ")"); q.SetSelectionStart(a, repaint); break;
    case 2: Note("SetSelectionEnd(" + std::to_string(a) + ")"); q.SetSelectionEnd(a, repaint); break;
    case 3: Note("CancelSelection"); q.CancelSelection(repaint); break;
    case 4: Note("SelectAll"); q.SelectAll(); break;
    case 5: Note("SetSelStart(" + std::to_string(a) + ")"); q.SetSelStart(a); break;
    case 6: Note("SetSelLength(" + std::to_string(b) + ")"); q.SetSelLength(b); break;
    case 7: Note("CancelSelByUser"); q.CancelSelByUser(repaint); break;
    default: Note("SetSelectionVisible(" + Bool(repaint) + ")"); q.SetSelectionVisible(repaint); break;
  }
}

void TOperationModel::OpCaret(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  // MoveCaretTo takes half-byte positions, two for each byte, so for 10 bytes the draw runs from
  // -3 to 23 and passes both ends.
  const int32_t size2 = 2 * Size();
  switch (source.Next(6)) {
    case 0: {
      const int32_t delta = source.Range(-40, 40);
      const bool force = source.Coin();
      Note("MoveCaret(" + std::to_string(delta) + ", " + Bool(force) + ")");
      q.MoveCaret(delta, force);
      break;
    }
    case 1: {
      const int32_t dlen = source.Range(-3, size2 + 3);
      Note("MoveCaretTo(" + std::to_string(dlen) + ")");
      q.MoveCaretTo(dlen, source.Coin());
      break;
    }
    case 2: {
      const int32_t offset = PickOffset(source);
      Note("SetOffset(" + std::to_string(offset) + ")");
      q.SetOffset(offset);
      break;
    }
    case 3: {
      const auto mode = static_cast<TMoveCaretMode>(source.Next(6));
      Note("MoveCaret(mode " + std::to_string(mode) + ")");
      q.MoveCaret(mode);
      break;
    }
    case 4: {
      const int32_t index = source.Range(-1, 10);
      Note("SetBookmark(" + std::to_string(index) + ")");
      q.SetBookmark(index);
      break;
    }
    default: {
      const int32_t index = source.Range(-1, 10);
      Note("GotoBookmark(" + std::to_string(index) + ")");
      q.GotoBookmark(index);
      break;
    }
  }
}

void TOperationModel::OpKey(TChoiceSource& source) {
  static const WORD keys[] = {VK_TAB, VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN,
                              VK_UP,  VK_DOWN,  VK_LEFT, VK_RIGHT, 'A',   'C',     'J',     'V',   'X',      'Y',
                              'Z',    '0',      '5',     '9',      VK_DELETE, VK_BACK, VK_RETURN, VK_ESCAPE, 'K', 'Q'};
  TCustomQuindle& q = *FControl;
  const WORD key = keys[source.Next(sizeof keys / sizeof keys[0])];
  const uint32_t mods = source.Next(8);
  TShiftState shift = 0;
  // Of the eight values, bit 0 is Shift. Either of the two upper bits alone means Ctrl and both
  // together mean Ctrl with Alt, so Ctrl is held in six cases of eight and commands come often.
  if (mods & 1) shift |= ssShift;
  if ((mods & 6) != 0) shift |= ssCtrl;
  if ((mods & 6) == 6) shift |= ssAlt;
  Note("KeyDown(" + std::to_string(key) + ", shift " + std::to_string(shift) + ")");
  // The reference follows a command key only with Ctrl and without Alt; Shift makes no difference.
  // Other presses, Delete and Backspace among them, are expected to leave the bytes alone, and so
  // is a command key on empty data.
  const bool acts = Size() > 0 && (shift & ~static_cast<TShiftState>(ssShift)) == ssCtrl;
  const std::function<bool()> press = [&] {
    DeliverKeyDown(q, key, shift);
    return true;
  };
  if (acts && key == 'Z')
    ApplyUndo(press);
  else if (acts && key == 'Y')
    ApplyRedo(press);
  else if (acts && key == 'V')
    RefPaste(press);
  else if (acts && key == 'X')
    RefCut(press);
  else if (acts && key == 'C')
    RefCopy(press);
  else
    press();
  DeliverKeyUp(q, key, shift);
}

void TOperationModel::OpChar(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  // Hex digits come most often, along with both prefix characters, 0x0B and 0x11, and letters that
  // may follow them. The draw uses sizeof minus 1 to leave out the terminating NUL.
  static const char common[] = "0123456789abcdefABCDEFgG \x0B\x11kKbBhHwW";
  char c = 0;
  switch (source.Next(4)) {
    case 0: c = static_cast<char>(source.Next(256)); break;
    default: c = common[source.Next(sizeof common - 1)]; break;
  }
  Note("Char(" + std::to_string(static_cast<uint8_t>(c)) + ")");
  const TBytes before = FBytes;
  // Prefix, offset, area, half and options are read before delivery, since the character itself
  // clears a pending prefix or moves the caret on.
  const bool prefixed = Q::CtrlKPending(q) || Q::CtrlQPending(q);
  const int32_t offset = q.GetOffset();
  const bool hexArea = Q::InHexArea(q);
  const bool high = Q::CaretHigh(q);
  const bool editing = (q.GetOptions() & OptionBit(hoEditing)) != 0;
  DeliverChar(q, c);
  const auto code = static_cast<uint8_t>(c);
  // A character after a prefix belongs to a command and isn't typed, and the prefix characters
  // themselves aren't either. Without data or without the editing option nothing is written.
  if (Size() == 0 || prefixed || code == 0x0B || code == 0x11 || !editing) return;
  if (offset < 0 || offset >= Size()) return;  // the caret check reports this
  uint8_t& b = FBytes[static_cast<size_t>(offset)];
  if (hexArea) {
    if (!IsHexDigit(code)) return;
    // 'b' becomes 'B' - 'A' + 10 = 11. Typed on the high half of 0x3C that gives 0xBC, on the low
    // half 0x3B; the other half is kept.
    const uint8_t digit = IsLetter(code) ? static_cast<uint8_t>(UpCaseAscii(code) - 'A' + 10) : static_cast<uint8_t>(code - '0');
    b = high ? static_cast<uint8_t>((b & 0x0F) | (digit << 4)) : static_cast<uint8_t>((b & 0xF0) | digit);
  } else {
    // In the character area codes below 32 are not typed, while 127 and above are stored as they
    // are.
    if (code < 32) return;
    b = code;
  }
  Changed(before, true);
}

void TOperationModel::OpMouse(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  const int w = std::max(q.ClientWidth(), 1);
  const int h = std::max(q.ClientHeight(), 1);
  // One coordinate in ten may fall up to 50 pixels outside the client area, which is how drags
  // beyond the edge arise. The callers store x and y in variables, as the order in which function
  // arguments are evaluated isn't fixed and the same input could decode differently.
  auto x = [&] { return source.Next(10) == 0 ? source.Range(-50, w + 50) : source.Range(0, w - 1); };
  auto y = [&] { return source.Next(10) == 0 ? source.Range(-50, h + 50) : source.Range(0, h - 1); };
  const TShiftState shift = source.Coin() ? ssShift : 0;
  switch (source.Next(5)) {
    case 0:
    case 1: {
      const auto button = static_cast<TMouseButton>(source.Next(3));
      const bool dbl = source.Next(6) == 0;
      const int px = x(), py = y();
      Note("MouseDown(" + std::to_string(button) + ", " + std::to_string(px) + ", " + std::to_string(py) + (dbl ? ", double" : "") + ")");
      DeliverMouseDown(q, button, shift, px, py, dbl);
      break;
    }
    case 2:
    case 3: {
      const int px = x(), py = y();
      Note("MouseMove(" + std::to_string(px) + ", " + std::to_string(py) + ")");
      // Above or below the rows a held button scrolls until it is let go: the user lets go
      // after some pauses of the drag.
      if (py < 0 || py > q.ClientHeight()) {
        // The release is scheduled 30 to 1200 units of the host's clock ahead, and before the move
        // is delivered: the scrolling that the move starts ends with the release, so scheduling it
        // afterwards would come too late.
        const uint32_t after = 30 * source.Range(1, 40);
        Headless().Schedule(Headless().Clock() + after, [] { Headless().SetButton(VK_LBUTTON, false); });
      }
      DeliverMouseMove(q, shift, px, py);
      break;
    }
    default: {
      const auto button = static_cast<TMouseButton>(source.Next(3));
      const int px = x(), py = y();
      Note("MouseUp(" + std::to_string(button) + ", " + std::to_string(px) + ", " + std::to_string(py) + ")");
      DeliverMouseUp(q, button, shift, px, py);
      break;
    }
  }
}

void TOperationModel::OpWheel(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  // Three in four deltas are whole notches of WHEEL_DELTA, which is 120; the rest are multiples of
  // 40, a third of a notch, so that partial turns have to add up. Zero and both directions occur.
  const int delta = source.Range(-6, 6) * (source.Next(4) == 0 ? 40 : WHEEL_DELTA);
  const TShiftState shift = source.Coin() ? ssShift : (source.Coin() ? ssCtrl : 0);
  Note("Wheel(" + std::to_string(delta) + ")");
  DeliverMouseWheel(q, shift, delta, q.ClientToScreen(TPoint{source.Range(0, 200), source.Range(0, 60)}));
}

void TOperationModel::OpResize(TChoiceSource& source) {
  // Sizes stay small enough that a paint of the whole window costs little.
  static const int sizes[] = {0, 1, 2, 7, 8, 15, 16, 17, 33, 100, 300, 640, 800};
  const int w = source.Next(3) == 0 ? source.Range(0, 800) : sizes[source.Next(13)];
  // The height draws from the first ten sizes only, up to 100, and the width from all thirteen. A
  // width or height of 0 is included, which leaves a window without visible rows.
  const int h = source.Next(3) == 0 ? source.Range(0, 240) : sizes[source.Next(10)];
  Note("SetClientSize(" + std::to_string(w) + ", " + std::to_string(h) + ")");
  FControl->SetClientSize(w, h);
}

void TOperationModel::OpFont(TChoiceSource& source) {
  static const char* names[] = {"Fixedsys", "Courier New", "Arial"};
  const std::string name = names[source.Next(3)];
  // Now and then a height the platform cannot draw, which is refused.
  const int height = source.Next(16) == 0 ? (source.Coin() ? 1 : -1) * source.Range(MaxFontHeight - 2, 0x7FFFFFFF)
                                          : source.Range(-48, 48);
  Note("SetFont(" + name + ", " + std::to_string(height) + ")");
  TFont font;
  font.Assign(*FControl->GetFont());
  font.SetName(name);
  // A height of 0 isn't set, so the font keeps the height copied from the control's present one.
  if (height != 0) font.SetHeight(height);
  // The draw for extreme heights begins at MaxFontHeight - 2, so it covers both sides of the
  // limit. The limit itself, positive or negative, still has to be accepted.
  const bool tooTall = height > MaxFontHeight || height < -MaxFontHeight;
  try {
    FControl->SetFont(&font);
    if (tooTall) Diverge("a font taller than the platform draws was taken");
    if (name == "Arial") Diverge("a proportional font was taken");
  } catch (const EArgumentError& e) {
    if (!tooTall) Diverge("SetFont refused a drawable height: " + e.Message());
  } catch (const EQuindle& e) {
    // The plain refusal is right for Arial alone, with this exact message. If Arial is also too
    // tall, the height must be what is refused, through EArgumentError, because tooTall counts as
    // a divergence here.
    if (name != "Arial" || tooTall || e.Message() != "Font must have the same width") Diverge("SetFont refused: " + e.Message());
  }
}

void TOperationModel::OpTopRow(TChoiceSource& source) {
  const int32_t rows = Q::RowCount(*FControl);
  // Rows before the first and far past the last are requested too. The control may choose the row
  // it ends on, as long as Check finds it within the data.
  const int32_t row = source.Next(8) == 0 ? source.Range(-5, 100000) : source.Range(-2, rows + 2);
  Note("SetTopRow(" + std::to_string(row) + ")");
  FControl->SetTopRow(row);
}

void TOperationModel::OpScroll(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  if (source.Next(4) == 0) {
    const auto bars = static_cast<TScrollStyle>(source.Next(4));
    Note("SetScrollBars(" + std::to_string(bars) + ")");
    q.SetScrollBars(bars);
    return;
  }
  const int bar = source.Coin() ? SB_VERT : SB_HORZ;
  // Codes 0 to 8 run from SB_LINEUP to SB_ENDSCROLL. The position is drawn for each of them,
  // though it has a meaning only for the thumb codes.
  const int code = static_cast<int>(source.Next(9));
  const int pos = source.Next(4) == 0 ? source.Range(-10, 100000) : source.Range(0, Q::RowCount(q) + 4);
  Note("Scroll(bar " + std::to_string(bar) + ", code " + std::to_string(code) + ", " + std::to_string(pos) + ")");
  DeliverScroll(q, bar, code, pos);
}

void TOperationModel::OpUndoLimit(TChoiceSource& source) {
  const int32_t limit = source.Next(4) == 0 ? source.Range(-5, 200) : source.Range(0, 12);
  Note("SetUndoLimit(" + std::to_string(limit) + ")");
  FControl->SetUndoLimit(limit);
  // The control is expected to hold the limit within 0..100: 200 becomes 100 and -5 becomes 0. A
  // limit that stays the same after this keeps the history; a different one empties it on both
  // sides, so the history is known again.
  const int32_t clamped = std::clamp(limit, 0, 100);
  if (clamped == FLimit) return;
  FLimit = clamped;
  FHistoryKnown = true;
  ClearHistory();
}

void TOperationModel::RefCopy(const std::function<bool()>& call) {
  TCustomQuindle& q = *FControl;
  // Without a selection, copying leaves the earlier clipboard contents in place instead of
  // emptying them, and the reference does the same.
  const bool selected = Q::Selected(q) && q.GetSelLength() > 0;
  call();
  if (!selected) return;
  FClipboard.assign(FBytes.begin() + Q::SelStart(q), FBytes.begin() + Q::SelStart(q) + q.GetSelLength());
}

void TOperationModel::RefCut(const std::function<bool()>& call) {
  TCustomQuindle& q = *FControl;
  const bool editing = (q.GetOptions() & OptionBit(hoEditing)) != 0;
  if (!Q::Selected(q) || !editing) {
    call();
    return;
  }
  const TBytes before = FBytes;
  const int32_t start = Q::SelStart(q);
  const int32_t length = q.GetSelLength();
  // A cut of the whole data is refused as a whole: the reference returns before it sets
  // FClipboard, so a later paste still expects the earlier contents.
  const bool refused = length >= Size();
  ExpectRefusal(refused, [&] { call(); });
  if (refused) return;
  FClipboard.assign(FBytes.begin() + start, FBytes.begin() + start + length);
  FBytes.erase(FBytes.begin() + start, FBytes.begin() + start + length);
  Changed(before, true);
}

void TOperationModel::RefPaste(const std::function<bool()>& call) {
  TCustomQuindle& q = *FControl;
  const bool editing = (q.GetOptions() & OptionBit(hoEditing)) != 0;
  // An empty control takes the bytes at its start, wherever its caret was left.
  const int32_t offset = Size() == 0 ? 0 : q.GetOffset();
  // Pasting over writes from the selection's start, or the caret, growing the data past its end.
  const bool over = q.GetPasteOverwrites() && !q.GetInsertMode();
  // A selection decides only where overwriting starts. In the inserting case the bytes go in at
  // the caret and the selected ones stay.
  const int32_t overAt = Q::Selected(q) ? Q::SelStart(q) : offset;
  const TBytes before = FBytes;
  call();
  if (!editing || FClipboard.empty()) return;
  if (over) {
    // With 10 bytes, a start at 8 and 5 on the clipboard, 2 bytes are replaced and 3 appended,
    // giving 13. Erasing first and then inserting the whole clipboard covers both parts.
    const size_t replaced = std::min(FClipboard.size(), FBytes.size() - static_cast<size_t>(overAt));
    FBytes.erase(FBytes.begin() + overAt, FBytes.begin() + overAt + static_cast<std::ptrdiff_t>(replaced));
    FBytes.insert(FBytes.begin() + overAt, FClipboard.begin(), FClipboard.end());
  } else {
    FBytes.insert(FBytes.begin() + offset, FClipboard.begin(), FClipboard.end());
  }
  Changed(before, true);
}

void TOperationModel::OpClipboard(TChoiceSource& source) {
  switch (source.Next(5)) {
    case 0: Note("CopyToClipboard"); RefCopy([&] { FControl->CopyToClipboard(); return true; }); break;
    case 1: Note("CutToClipboard"); RefCut([&] { FControl->CutToClipboard(); return true; }); break;
    case 2: Note("PasteFromClipboard"); RefPaste([&] { FControl->PasteFromClipboard(); return true; }); break;
    case 3: {
      // Text from another program: ASCII, so that its 8-bit form is the same characters.
      std::u16string text;
      std::string bytes;
      const int32_t n = source.Range(0, 12);
      for (int32_t i = 0; i < n; ++i) {
        const auto c = static_cast<char>(source.Range(32, 126));
        text += static_cast<char16_t>(c);
        bytes += c;
      }
      Note("foreign text \"" + bytes + "\"");
      Headless().PutForeignText(text);
      // The text may be empty, and the reference then expects CanPaste to answer false and a paste
      // to change nothing.
      FClipboard = bytes;
      break;
    }
    default: {
      Note("CanPaste");
      if (FControl->CanPaste() != !FClipboard.empty()) Diverge("CanPaste answered " + Bool(FControl->CanPaste()));
      break;
    }
  }
}

void TOperationModel::OpSearch(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  // Caret and selection are captured before the control searches, because a hit moves them. Data
  // points into FBytes without a copy, which holds because searching doesn't change the reference.
  TSearchState state;
  state.Data = FBytes.data();
  state.Size = Size();
  state.Caret = q.GetOffset();
  state.Selected = Q::Selected(q);
  state.SelStart = Q::SelStart(q);
  state.SelEnd = Q::SelEnd(q);
  const bool findNext = source.Coin();
  // Patterns are taken from the data now and then, so that searches also find something.
  auto pattern = [&](size_t maxLength) {
    // The length may be 0, so empty patterns are tried as well. A piece taken from the data is cut
    // at its end and may be shorter than drawn.
    const size_t n = source.Next(static_cast<uint32_t>(maxLength + 1));
    if (Size() > 0 && source.Coin()) {
      const int32_t at = source.Range(0, Size() - 1);
      const size_t take = std::min(n, static_cast<size_t>(Size() - at));
      return std::string(FBytes.begin() + at, FBytes.begin() + at + static_cast<int32_t>(take));
    }
    return source.Bytes(n);
  };
  int64_t expected = -1;
  bool found = false;
  std::string what;
  switch (source.Next(4)) {
    case 0: {
      // o refers to the control's own options, so the control and the reference search with the
      // same settings, and these stay in force afterwards.
      TTextSearchOptions& o = q.TextSearchOptions;
      o.MatchCase = source.Coin();
      o.WholeWord = source.Coin();
      o.Unicode = source.Next(4) == 0;
      o.InSelection = source.Next(3) == 0;
      o.UseWildcard = source.Next(3) == 0;
      o.Wildcard = source.Coin() ? '?' : static_cast<char>(source.Next(256));
      o.WildcardLen = source.Range(1, 4);
      const std::string p = pattern(8);
      what = "SearchText(" + Hex(p) + ")";
      expected = ReferenceSearchText(state, p, o, findNext);
      found = q.SearchText(p, findNext);
      break;
    }
    case 1: {
      THexSearchOptions& o = q.HexSearchOptions;
      o.InSelection = source.Next(3) == 0;
      o.UseWildcard = source.Next(3) == 0;
      o.Wildcard = source.Coin() ? '?' : static_cast<char>(source.Next(256));
      o.WildcardLen = source.Range(1, 4);
      std::string p = pattern(5);
      static const char digits[] = "0123456789abcdefABCDEF ?g";
      std::string text;
      // One text in four is random and may hold spaces, question marks, a 'g' that is no hex
      // digit, or an odd number of digits. The others spell out whole bytes.
      if (source.Next(4) == 0) {
        for (size_t i = 0, n = source.Next(12); i < n; ++i) text += digits[source.Next(sizeof digits - 1)];
      } else {
        for (char c : p) text += Hex(std::string(1, c));
      }
      what = "SearchHex(\"" + text + "\")";
      expected = ReferenceSearchHex(state, text, o, findNext);
      found = q.SearchHex(text, findNext);
      break;
    }
    case 2: {
      TIntSearchOptions& o = q.IntSearchOptions;
      o.IntType = static_cast<TIntegerType>(source.Next(7));
      o.InSelection = source.Next(3) == 0;
      int64_t value = static_cast<int64_t>(source.Range(-300, 300));
      const int width = IntTypeSize(o.IntType);
      if (Size() >= width && source.Coin()) {
        const int32_t at = source.Range(0, Size() - width);
        uint64_t v = 0;
        // Reads the value with its lowest byte first, so the bytes 34 12 give 0x1234.
        for (int k = width - 1; k >= 0; --k) v = (v << 8) | FBytes[static_cast<size_t>(at + k)];
        // Types up to itInt64 are taken as signed, so their top bit is spread upwards: FE FF as
        // two bytes gives 0xFFFE and then -2. Eight-byte values are already complete, and shifting
        // by 64 bits would be undefined, hence the test of width.
        if (o.IntType <= itInt64 && width < 8 && (v >> (8 * width - 1)) & 1) v |= ~uint64_t{0} << (8 * width);
        value = static_cast<int64_t>(v);
      }
      what = "SearchInt(" + std::to_string(value) + ", type " + std::to_string(o.IntType) + ")";
      expected = ReferenceSearchInt(state, value, o, findNext);
      found = q.SearchInt(value, findNext);
      break;
    }
    default: {
      TFloatSearchOptions& o = q.FloatSearchOptions;
      o.FloatType = static_cast<TFloatType>(source.Next(4));
      o.UseTolerance = source.Coin();
      o.Tolerance = source.Coin() ? 0.001L : static_cast<long double>(source.Range(0, 100)) / 10;
      o.InSelection = source.Next(3) == 0;
      long double value = source.Range(-10, 10);
      const int width = FloatTypeSize(o.FloatType);
      if (Size() >= width && source.Coin()) value = ReferenceReadFloat(FBytes.data() + source.Range(0, Size() - width), o.FloatType);
      what = "SearchFloat(" + std::to_string(static_cast<double>(value)) + ", type " + std::to_string(o.FloatType) + ")";
      expected = ReferenceSearchFloat(state, value, o, findNext);
      found = q.SearchFloat(value, findNext);
      break;
    }
  }
  Note(what + (findNext ? " next" : ""));
  // An expected value of -1 stands for no match. First both sides must agree on whether there is
  // one, and only then is the caret compared with the start of the match.
  if (found != (expected >= 0)) {
    Diverge(what + " answered " + Bool(found) + ", the reference finds " + std::to_string(expected));
    return;
  }
  if (found && q.GetOffset() != expected)
    Diverge(what + " put the caret on " + std::to_string(q.GetOffset()) + ", the match is at " + std::to_string(expected));
}

// The rules that leave the bytes to the reference as they are, but for where a paste writes.
void TOperationModel::OpRules(TChoiceSource& source) {
  // The reference keeps no copy of these rules. RefPaste asks the control for the paste rule when
  // it needs it, so a switch here takes effect at once.
  TCustomQuindle& q = *FControl;
  const bool on = source.Coin();
  const std::string state = on ? "true" : "false";
  switch (source.Next(4)) {
    case 0: Note("SetExclusiveSelection(" + state + ")"); q.SetExclusiveSelection(on); break;
    case 1: Note("SetArrowsStepBytes(" + state + ")"); q.SetArrowsStepBytes(on); break;
    case 2: Note("SetDoubleClickSelects(" + state + ")"); q.SetDoubleClickSelects(on); break;
    default: Note("SetPasteOverwrites(" + state + ")"); q.SetPasteOverwrites(on); break;
  }
}

void TOperationModel::OpStyle(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  switch (source.Next(3)) {
    case 0: {
      // Mostly with editing, so that typing and pasting have something to do.
      const auto options = static_cast<TQuindleOptions>(source.Next(3) == 0 ? source.Next(16) : AllQuindleOptions);
      Note("SetOptions(" + std::to_string(options) + ")");
      q.SetOptions(options);
      break;
    }
    case 1: {
      const auto style = static_cast<TDrawCharStyle>(source.Next(4));
      Note("SetDrawCharStyle(" + std::to_string(style) + ")");
      q.SetDrawCharStyle(style);
      break;
    }
    default: {
      const auto style = static_cast<TBorderStyle>(source.Next(2));
      Note("SetBorderStyle(" + std::to_string(style) + ")");
      q.SetBorderStyle(style);
      break;
    }
  }
}

void TOperationModel::OpExport(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  const bool withAddress = source.Coin();
  const bool selectionOnly = source.Coin();
  Note("GetEditorText(" + Bool(withAddress) + ", " + Bool(selectionOnly) + ")");
  TStringList lines;
  q.GetEditorText(&lines, withAddress, selectionOnly);
  const int32_t perRow = q.GetBytesPerRow();
  // Rounds up to whole rows: 33 bytes at 16 per row give 3 lines, and empty data gives none.
  int expectedLines = (Size() + perRow - 1) / perRow;
  if (selectionOnly) {
    const int32_t length = q.GetSelLength();
    // Counts the rows the selection touches, not its length in rows: 4 bytes from offset 14 at 16
    // per row end at 17 and give 2 lines.
    expectedLines = length == 0 ? 0 : (q.GetSelStart() + length - 1) / perRow - q.GetSelStart() / perRow + 1;
  }
  if (lines.Count() != expectedLines)
    Diverge("export gave " + std::to_string(lines.Count()) + " lines, not " + std::to_string(expectedLines));
  // The buffer has four bytes to spare, so the returned count has to come from the data and not
  // from the room offered. It also keeps the buffer from being empty when the data is.
  std::string saved(FBytes.size() + 4, '\0');
  const int32_t n = q.SaveToBuffer(saved.data(), static_cast<int32_t>(saved.size()));
  if (n != Size() || (n > 0 && std::memcmp(saved.data(), FBytes.data(), FBytes.size()) != 0)) Diverge("SaveToBuffer differs");
}

void TOperationModel::OpFocus(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  if (source.Coin()) {
    Note("focus in");
    q.SetFocus();
  } else {
    Note("focus out");
    DeliverFocus(0, q.Handle());
  }
}

// A layout change keeps the caret on its byte, the selection on its bytes, and the view on a row
// of the data; a value out of range is refused with its message and changes nothing.
void TOperationModel::OpLayout(TChoiceSource& source) {
  TCustomQuindle& q = *FControl;
  const int32_t caret = q.GetOffset();
  const int32_t selStart = q.GetSelStart(), selLength = q.GetSelLength();
  const int32_t perRow = q.GetBytesPerRow();
  // Collects what a layout change may alter, so that one comparison at the end tells whether the
  // call had an effect.
  const auto layout = [&q] {
    return std::make_tuple(q.GetBytesPerRow(), q.GetAddressOffset(), q.GetAddressWidth(), q.GetShowAddress(),
                           q.GetShowCharacters());
  };
  const auto before = layout();
  bool refused = false;
  switch (source.Next(6)) {
    case 0: {
      // The table gathers values on both sides of the limits 1 and 256 and around common row
      // widths; half of the draws come from it, the others are valid counts.
      static const int32_t counts[] = {-1, 0, 1, 2, 7, 8, 15, 16, 17, 32, 255, 256, 257};
      const int32_t count = source.Coin() ? counts[source.Next(13)] : source.Range(1, 256);
      Note("SetBytesPerRow(" + std::to_string(count) + ")");
      refused = count < 1 || count > 256;
      try {
        q.SetBytesPerRow(count);
        if (refused) Diverge("SetBytesPerRow(" + std::to_string(count) + ") was not refused");
      } catch (const EArgumentError& e) {
        if (!refused) Diverge("SetBytesPerRow refused: " + e.Message());
      }
      break;
    }
    case 1: {
      const bool fit = source.Coin();
      Note("SetFitBytesPerRow(" + Bool(fit) + ")");
      q.SetFitBytesPerRow(fit);
      break;
    }
    case 2: {
      // The larger offsets lie close below 2^32 and 2^64, so that the addresses of a few rows
      // cross these borders.
      static const uint64_t offsets[] = {0, 0x1000, 0xFFFFFFF0, 0xFFFFFFFF00000000ULL, 0xFFFFFFFFFFFFFFF0ULL};
      const uint64_t offset = offsets[source.Next(5)];
      Note("SetAddressOffset(" + std::to_string(offset) + ")");
      q.SetAddressOffset(offset);
      break;
    }
    case 3: {
      const int32_t width = source.Range(-1, 17);
      Note("SetAddressWidth(" + std::to_string(width) + ")");
      // The draw goes one past each end: -1 and 17 must be refused, while 0 and 16 are still
      // valid.
      refused = width < 0 || width > 16;
      try {
        q.SetAddressWidth(width);
        if (refused) Diverge("SetAddressWidth(" + std::to_string(width) + ") was not refused");
      } catch (const EArgumentError& e) {
        if (!refused) Diverge("SetAddressWidth refused: " + e.Message());
      }
      break;
    }
    case 4: {
      const bool show = source.Coin();
      Note("SetShowAddress(" + Bool(show) + ")");
      q.SetShowAddress(show);
      break;
    }
    default: {
      const bool show = source.Coin();
      Note("SetShowCharacters(" + Bool(show) + ")");
      q.SetShowCharacters(show);
      break;
    }
  }
  // These comparisons hold for refused values as well as accepted ones. The bytes aren't touched,
  // so the reference needs no update and Check covers them.
  if (q.GetOffset() != caret) Diverge("the caret went from " + std::to_string(caret) + " to " + std::to_string(q.GetOffset()));
  if (q.GetSelStart() != selStart || q.GetSelLength() != selLength) Diverge("the selection moved");
  if (refused && q.GetBytesPerRow() != perRow) Diverge("a refused value changed the bytes per row");
  if (!q.GetShowCharacters() && !Q::InHexArea(q)) Diverge("the caret is in the hidden character area");
  // A change that took effect brings the caret into view (fitting switched on or off may leave the
  // count as it was, and the view with it).
  if (layout() != before && q.GetDataSize() > 0 && Q::VisibleRows(q) > 0 && !q.CheckCaretInWindow())
    Diverge("the caret is out of view after a layout change");
}

}  // namespace quindle::fuzz

// SPDX-License-Identifier: MIT
// Clipboard exchange against the headless clipboard store: both formats of a copy, pasting the
// private block or another program's text, the code-page round trip, cut with its history, and
// the failures of registration, open, write and memory.
#include "tests/support/QuindleFixture.h"
#include "tests/support/RaisedMessage.h"

#include "host/Backend.h"
#include "host/Clipbrd.h"
#include "host/CodePage.h"
#include "host/Faults.h"

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace quindle;

namespace {

using Bytes_t = std::vector<uint8_t>;

// Runs copy, cut, paste and CanPaste against a simulated clipboard and checks both what another
// program would find there and what the control keeps. A copy writes the text first and then a
// private block with the exact bytes; a paste prefers the private block and falls back to the text
// only when that format is absent. Failure tests take a Snapshot, arm a fault and compare again,
// so faults must be armed after the preparation and reset before the next attempt. The format
// number CF_QUINDLEDATA is a global that the registration tests change and restore.
const std::string kFormatName = "Quindle Clipboard Format";
const std::string kRegistrationError = "Cannot register the clipboard format \"Quindle Clipboard Format\"";

class ClipboardTest : public QuindleControlTest {
 protected:
  void SetUp() override {
    QuindleControlTest::SetUp();
    backend().ClipboardReset();
  }

  // Puts a private block (and, when given, a text) on the clipboard as a program would.
  void PutPrivate(const std::string& bytes, const std::string* text = nullptr) {
    // One open spans both writes, so the text and the block belong to the same clipboard contents,
    // as they do after a copy by the control.
    Clipboard().Open();
    if (text) Clipboard().SetAsText(*text);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    ASSERT_NE(block, nullptr);
    // A block of length zero has no bytes to lock or fill, but it is still handed over, because an
    // empty private block is a case of its own for paste.
    if (!bytes.empty()) {
      std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
      GlobalUnlock(block);
    }
    // From here the block belongs to the clipboard, so it is not freed here.
    Clipboard().SetAsHandle(CF_QUINDLEDATA, block);
    Clipboard().Close();
  }
  // The private block as another program reads it from the store.
  std::optional<std::string> StoredPrivate() {
    auto contents = backend().ClipboardContents();
    auto it = contents.find(CF_QUINDLEDATA);
    // Absent and empty must stay distinct: no entry gives nullopt, while a block of length zero
    // gives an empty string.
    if (it == contents.end()) return std::nullopt;
    return it->second;
  }
  // Gives the raw bytes of the UTF-16 form, terminator included, so that a test can check the
  // exact length. ForeignText decodes them.
  std::optional<std::string> StoredUnicodeText() {
    auto contents = backend().ClipboardContents();
    auto it = contents.find(CF_UNICODETEXT);
    if (it == contents.end()) return std::nullopt;
    return it->second;
  }
  // What another program reads as text: the UTF-16 form up to its terminator.
  std::u16string ForeignText() {
    auto stored = StoredUnicodeText();
    if (!stored) return u"";
    std::u16string text;
    // Stops while a full pair of bytes remains, so an empty or odd-sized entry is never read past
    // its end.
    for (size_t i = 0; i + 1 < stored->size(); i += 2) {
      // The low byte comes first. Going through uint8_t prevents sign extension: E9 00 has to give
      // 0x00E9, but a negative char would fill the upper byte with ones.
      const char16_t c = static_cast<char16_t>(static_cast<uint8_t>((*stored)[i]) | static_cast<uint8_t>((*stored)[i + 1]) << 8);
      if (c == 0) break;
      text.push_back(c);
    }
    return text;
  }

  // What an operation that fails or does nothing must leave alone. The defaulted comparison covers
  // all fields, so one EXPECT_EQ checks the data, selection, caret, history state and clipboard
  // together.
  struct Snapshot {
    Bytes_t data;
    bool selected;
    int32_t selStart, selEnd;
    int64_t dlen;
    bool canUndo, canRedo;
    std::map<UINT, std::string> clipboard;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  // The values are matched to the Snapshot fields by position, so both orders must change
  // together. The clipboard is read straight from the store, which does not count as an open.
  Snapshot Take() {
    return {Bytes(),
            Q::Selected(*control),
            Q::SelStart(*control),
            Q::SelEnd(*control),
            control->GetDLen(),
            control->CanUndo(),
            control->CanRedo(),
            backend().ClipboardContents()};
  }
};

// ---- copy --------------------------------------------------------------------------------------

TEST_F(ClipboardTest, CopyWithoutASelectionLeavesTheClipboardUntouched) {
  LoadCounting(16);
  backend().PutForeignText(u"keep");
  const auto before = backend().ClipboardContents();
  // Comparing contents alone would miss an open and close that wrote nothing, and even that could
  // get in another program's way.
  const int opens = backend().ClipboardOpens();
  control->CopyToClipboard();
  EXPECT_EQ(backend().ClipboardContents(), before);
  EXPECT_EQ(backend().ClipboardOpens(), opens);
}

TEST_F(ClipboardTest, CopyPutsAnExactPrivateBlockBesideTheTextInOneOpen) {
  LoadBytes({0x10, 0x00, 0x41, 0x00, 0x42, 0x20});
  // Both ends are included, so bytes 1 to 4 are copied: 00 41 00 42.
  control->SetSelection(1, 4, false);
  const int opens = backend().ClipboardOpens();
  control->CopyToClipboard();
  EXPECT_EQ(backend().ClipboardOpens() - opens, 1);
  EXPECT_FALSE(backend().ClipboardIsOpen());
  // The explicit length is needed because a string built from the literal alone would end at its
  // first zero.
  EXPECT_EQ(StoredPrivate(), std::string("\x00\x41\x00\x42", 4));
  // The text form holds the same four characters, zeros included, then its terminator.
  EXPECT_EQ(StoredUnicodeText(), std::string("\x00\x00\x41\x00\x00\x00\x42\x00\x00\x00", 10));

  EXPECT_EQ(GlobalBlockCount(), 0);  // the one block went over to the clipboard

  Clipboard().Open();
  HGLOBAL block = Clipboard().GetAsHandle(CF_QUINDLEDATA);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 4u);
  // A count of zero shows that the copy released its lock before handing the block over.
  EXPECT_EQ(GlobalLockCount(block), 0);
  Clipboard().Close();
}

TEST_F(ClipboardTest, CopiedBytesWithZerosPasteBackWhole) {
  LoadBytes({0x10, 0x00, 0x41, 0x00, 0x42, 0x20});
  control->SetSelection(1, 4, false);
  control->CopyToClipboard();
  // The caret goes to the final byte, 0x20, and the four pasted bytes are inserted in front of it.
  control->SetOffset(5);
  control->PasteFromClipboard();
  EXPECT_EQ(Bytes(), (Bytes_t{0x10, 0x00, 0x41, 0x00, 0x42, 0x00, 0x41, 0x00, 0x42, 0x20}));
}

TEST_F(ClipboardTest, CutBytesWithZerosPasteBackWhole) {
  const Bytes_t original{0x10, 0x00, 0x41, 0x00, 0x42, 0x20};
  LoadBytes(original);
  control->SetSelection(1, 4, false);
  control->CutToClipboard();
  EXPECT_EQ(Bytes(), (Bytes_t{0x10, 0x20}));
  EXPECT_EQ(StoredPrivate(), std::string("\x00\x41\x00\x42", 4));
  // The caret ends where the cut bytes began, so pasting without another move restores the
  // original order.
  EXPECT_EQ(control->GetOffset(), 1);
  control->PasteFromClipboard();
  EXPECT_EQ(Bytes(), original);
}

TEST_F(ClipboardTest, CopyWorksWithoutEditing) {
  LoadBytes({1, 2, 3});
  // With no options set the control refuses edits, but a copy only reads the data and stays
  // available.
  control->SetOptions(0);
  control->SelectAll();
  control->CopyToClipboard();
  EXPECT_EQ(StoredPrivate(), std::string("\x01\x02\x03", 3));
}

TEST_F(ClipboardTest, TextFormGoesThroughTheSystemCodePageBothWays) {
  // The expected bytes hold for this code page only, where 0xE9 and U+00E9 stand for each other.
  ASSERT_EQ(SystemCodePage(), CP_WINDOWS_1252);
  LoadBytes({0x41, 0xE9});
  control->SelectAll();
  control->CopyToClipboard();
  EXPECT_EQ(ForeignText(), u"A\u00e9");

  // The copy also left a private block, which would win over the text and keep the paste from
  // converting anything.
  backend().ClipboardReset();
  backend().PutForeignText(u"A\u00e9");
  LoadBytes({0xFF});
  control->PasteFromClipboard();
  EXPECT_EQ(Bytes(), (Bytes_t{0x41, 0xE9, 0xFF}));
}

// ---- paste -------------------------------------------------------------------------------------

TEST_F(ClipboardTest, PasteWithBothFormatsTakesThePrivateBlock) {
  LoadBytes({0xAA, 0xBB});
  const std::string text = "text";
  PutPrivate(std::string("\x01\x00\x02", 3), &text);
  control->SetOffset(1);
  // Had the text been taken, its four letters would be in the data. The zero inside the block also
  // shows that the paste goes by the block size and not by a terminator.
  control->PasteFromClipboard();
  EXPECT_EQ(Bytes(), (Bytes_t{0xAA, 0x01, 0x00, 0x02, 0xBB}));
}

TEST_F(ClipboardTest, PasteOfAnotherProgramsTextInsertsItsBytesWithoutATerminator) {
  LoadBytes({0xAA});
  backend().PutForeignText(u"Hi\u00e9!");
  control->PasteFromClipboard();
  EXPECT_EQ(Bytes(), (Bytes_t{'H', 'i', 0xE9, '!', 0xAA}));
}

TEST_F(ClipboardTest, EmptyPrivateBlockYieldsNothingEvenBesideText) {
  LoadBytes({0xAA});
  const std::string text = "abc";
  // The presence of the private format decides, not its length. The paste does not fall back to
  // "abc", records no change, and CanPaste gives the same answer.
  PutPrivate("", &text);
  events.Clear();
  control->PasteFromClipboard();
  EXPECT_EQ(Bytes(), (Bytes_t{0xAA}));
  EXPECT_FALSE(control->CanUndo());
  EXPECT_TRUE(events.Take().empty());
  EXPECT_FALSE(control->CanPaste());
}

TEST_F(ClipboardTest, PasteIntoAnEmptyControlInsertsAtOffsetZero) {
  backend().PutForeignText(u"xyz");
  control->PasteFromClipboard();
  EXPECT_EQ(Bytes(), (Bytes_t{'x', 'y', 'z'}));
}

TEST_F(ClipboardTest, PasteInsertsAtTheCaretAndLeavesSelectionAndCaretWhereTheyWere) {
  LoadCounting(32);
  // (10 - 1) / 2 = 4, so the paste goes in front of byte 4. The digit side does not matter, as
  // bytes are inserted whole.
  control->MoveCaretTo(10, false);  // second digit of byte 4
  control->SetSelection(10, 12, false);
  backend().PutForeignText(u"\u00ff\u00fe");
  events.Clear();
  control->PasteFromClipboard();
  EXPECT_EQ(Bytes().size(), 34u);
  EXPECT_EQ(Bytes()[4], 0xFF);
  EXPECT_EQ(Bytes()[5], 0xFE);
  EXPECT_EQ(Bytes()[6], 0x04);
  EXPECT_EQ(control->GetDLen(), 10);
  EXPECT_TRUE(Q::Selected(*control));
  // The selection keeps its offsets, not its bytes: after two bytes went in before it, offset 10
  // holds what was at offset 8.
  EXPECT_EQ(Q::SelStart(*control), 10);
  EXPECT_EQ(Q::SelEnd(*control), 12);
  // A single "change" and nothing else, because neither the caret nor the selection moved.
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"change"}));

  control->Undo();
  EXPECT_EQ(Bytes().size(), 32u);
  EXPECT_EQ(Bytes()[4], 0x04);
  control->Redo();
  EXPECT_EQ(Bytes().size(), 34u);
  EXPECT_EQ(Bytes()[5], 0xFE);
}

TEST_F(ClipboardTest, PasteWithoutEditingDoesNothing) {
  LoadBytes({0xAA});
  backend().PutForeignText(u"x");
  control->SetOptions(0);
  control->PasteFromClipboard();
  EXPECT_EQ(Bytes(), (Bytes_t{0xAA}));
}

TEST_F(ClipboardTest, CanPasteLooksOnlyAtTheClipboard) {
  LoadBytes({0xAA});
  // CanPaste reports what the clipboard offers even when editing is off, while PasteFromClipboard
  // would then do nothing. A caller that enables a command has to check both.
  control->SetOptions(0);
  EXPECT_FALSE(control->CanPaste());
  backend().PutForeignText(u"t");
  EXPECT_TRUE(control->CanPaste());
  PutPrivate("\x05");
  EXPECT_TRUE(control->CanPaste());
  const std::string text = "t";
  PutPrivate("", &text);
  // The empty private block hides the text beside it, just as it does for the paste.
  EXPECT_FALSE(control->CanPaste());
  EXPECT_FALSE(backend().ClipboardIsOpen());
}

// ---- cut ---------------------------------------------------------------------------------------

TEST_F(ClipboardTest, CutCopiesDeletesAndUndoesAsOneDeletion) {
  LoadCounting(32);
  control->SetSelection(4, 7, false);
  control->CutToClipboard();
  EXPECT_EQ(StoredPrivate(), std::string("\x04\x05\x06\x07", 4));
  EXPECT_EQ(Bytes().size(), 28u);
  EXPECT_EQ(Bytes()[4], 0x08);
  // First digit of byte 4, where the cut began: 2 * 4 + 1 = 9.
  EXPECT_EQ(control->GetDLen(), 9);
  EXPECT_FALSE(Q::Selected(*control));

  EXPECT_TRUE(control->Undo());
  Bytes_t counting(32);
  for (int i = 0; i < 32; ++i) counting[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(Bytes(), counting);
  EXPECT_TRUE(control->Redo());
  EXPECT_EQ(Bytes().size(), 28u);
  EXPECT_EQ(Bytes()[4], 0x08);
  // One undo and one redo cover the whole cut, so no second step may be waiting.
  EXPECT_FALSE(control->Redo());
}

TEST_F(ClipboardTest, CutReachingTheEndPutsTheCaretOnTheLastDigit) {
  LoadCounting(32);
  control->SetSelection(28, 31, false);
  control->CutToClipboard();
  EXPECT_EQ(Bytes().size(), 28u);
  // The cut began at byte 28, which no longer exists. Its first digit would be 57, so the caret is
  // held at 56, the second digit of byte 27.
  EXPECT_EQ(control->GetDLen(), 56);
}

TEST_F(ClipboardTest, CutWithoutEditingOrWithoutASelectionDoesNothing) {
  LoadCounting(32);
  control->SetSelection(4, 7, false);
  control->SetOptions(0);
  const Snapshot before = Take();
  control->CutToClipboard();
  EXPECT_EQ(Take(), before);

  control->SetOptions(AllQuindleOptions);
  // Editing is allowed again, so the missing selection is now the only reason for the cut to do
  // nothing.
  control->CancelSelection(false);
  const Snapshot none = Take();
  control->CutToClipboard();
  EXPECT_EQ(Take(), none);
}

TEST_F(ClipboardTest, CutOfEverythingIsRefusedAndTouchesNothing) {
  LoadCounting(8);
  backend().PutForeignText(u"keep");
  control->SelectAll();
  const Snapshot before = Take();
  const int opens = backend().ClipboardOpens();
  // The refusal has to come before the copy. Otherwise the text "keep" would be replaced although
  // nothing was cut, which the snapshot and the count of opens would show.
  EXPECT_EQ(RaisedMessage<EQuindle>([&] { control->CutToClipboard(); }), "Cannot delete whole buffer");
  EXPECT_EQ(Take(), before);
  EXPECT_EQ(backend().ClipboardOpens(), opens);
}

// ---- failures ----------------------------------------------------------------------------------

struct FaultCase {
  const char* name;
  // Called only after the snapshot, because the preparation could otherwise use up the fault. The
  // number picks the call that fails: 2 for clipboard writes lets the text through and stops the
  // block.
  std::function<void()> arm;
  bool textLeft;  // the text form was written before the failure
};

TEST_F(ClipboardTest, FailedCopyInsideACutLeavesDataSelectionCaretAndHistory) {
  const FaultCase cases[] = {
      {"open fails", [] { HostFaults().FailClipboardOpen = 1; }, false},
      {"text write fails", [] { HostFaults().FailClipboardWrite = 1; }, false},
      {"block hand-over fails", [] { HostFaults().FailClipboardWrite = 2; }, true},
      {"memory for the block fails", [] { HostFaults().FailGlobalAlloc = 1; }, true},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    backend().ClipboardReset();
    LoadCounting(32);
    control->SetSelection(4, 7, false);
    // Digit 13 is on byte 6. A completed cut would leave the caret on digit 9, so a caret moved
    // too early is noticed.
    control->MoveCaretTo(13, false);
    const Snapshot before = Take();
    const int blocks = GlobalBlockCount();
    c.arm();
    // The cases raise different exception types, so just the fact of a failure is checked here.
    EXPECT_ANY_THROW(control->CutToClipboard());
    HostFaults().Reset();
    EXPECT_EQ(GlobalBlockCount(), blocks);  // a block not handed over is freed
    // Compared field by field, since the clipboard itself may differ: in two of the cases the text
    // is already there when the failure comes.
    const Snapshot after = Take();
    EXPECT_EQ(after.data, before.data);
    EXPECT_EQ(after.selected, before.selected);
    EXPECT_EQ(after.selStart, before.selStart);
    EXPECT_EQ(after.selEnd, before.selEnd);
    EXPECT_EQ(after.dlen, before.dlen);
    EXPECT_EQ(after.canUndo, before.canUndo);
    EXPECT_EQ(after.canRedo, before.canRedo);
    EXPECT_FALSE(backend().ClipboardIsOpen());
    EXPECT_EQ(Clipboard().OpenCount(), 0);
    EXPECT_FALSE(StoredPrivate().has_value());
    EXPECT_EQ(StoredUnicodeText().has_value(), c.textLeft);
    // The next cut works and records exactly one change.
    control->CutToClipboard();
    EXPECT_EQ(Bytes().size(), 28u);
    control->Undo();
    EXPECT_EQ(Bytes(), before.data);
    // A single undo empties the history, so the failed cut recorded nothing.
    EXPECT_FALSE(control->CanUndo());
  }
}

TEST_F(ClipboardTest, PasteThatCannotGrowTheDataChangesNothingAndRecordsNothing) {
  LoadCounting(40000);  // large enough that the insertion must grow the block
  control->SetSelection(0, 19999, false);
  control->CopyToClipboard();
  control->MoveCaretTo(13, false);
  // Taken after the copy, so the clipboard is already filled and the failing paste is the only
  // step between the two snapshots.
  const Snapshot before = Take();
  HostFaults().FailStreamGrowth = 1;
  EXPECT_THROW(control->PasteFromClipboard(), EOutOfMemory);
  HostFaults().Reset();
  const Snapshot after = Take();
  EXPECT_EQ(after.data, before.data);
  EXPECT_EQ(after.dlen, before.dlen);
  EXPECT_EQ(after.canUndo, before.canUndo);
  EXPECT_EQ(after.canRedo, before.canRedo);
  // The next paste works and is undone as one insertion.
  control->PasteFromClipboard();
  // 40000 bytes plus the 20000 copied from offsets 0 to 19999.
  EXPECT_EQ(Bytes().size(), 60000u);
  control->Undo();
  EXPECT_EQ(Bytes(), before.data);
  EXPECT_FALSE(control->CanUndo());
}

TEST_F(ClipboardTest, FailedBlockMemoryIsReportedClearly) {
  LoadCounting(8);
  control->SelectAll();
  // A copy allocates one block, so failing the first allocation hits the private data. The message
  // is compared in full because it reaches the user of the control.
  HostFaults().FailGlobalAlloc = 1;
  EXPECT_EQ(RaisedMessage<EOutOfMemory>([&] { control->CopyToClipboard(); }), "Out of memory for the clipboard data");
}

TEST_F(ClipboardTest, FailedOpenReachesTheCallerAndChangesNothing) {
  struct Case {
    const char* name;
    bool privateBlock;  // a private block on the clipboard, else another program's text
    std::function<void(TCustomQuindle&)> op;
  };
  const Case cases[] = {
      {"copy", false, [](TCustomQuindle& q) { q.CopyToClipboard(); }},
      {"cut", false, [](TCustomQuindle& q) { q.CutToClipboard(); }},
      {"paste of text", false, [](TCustomQuindle& q) { q.PasteFromClipboard(); }},
      {"paste of a private block", true, [](TCustomQuindle& q) { q.PasteFromClipboard(); }},
      {"can paste, text", false, [](TCustomQuindle& q) { q.CanPaste(); }},
      {"can paste, private block", true, [](TCustomQuindle& q) { q.CanPaste(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend().ClipboardReset();
    LoadCounting(8);
    // Text and private block are read along different paths, so paste and CanPaste are tried with
    // each. Both must pass the error on and not treat a clipboard that cannot be opened as empty.
    if (c.privateBlock)
      PutPrivate("\x05\x06");
    else
      backend().PutForeignText(u"keep");
    control->SetSelection(1, 2, false);
    control->MoveCaretTo(5, false);
    events.Clear();
    const Snapshot before = Take();
    // Armed last because PutPrivate opens the clipboard itself and would take the fault meant for
    // the operation.
    HostFaults().FailClipboardOpen = 1;
    EXPECT_EQ(RaisedMessage<EClipboardException>([&] { c.op(*control); }), "Cannot open clipboard");
    HostFaults().Reset();
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(events.Take().empty());
    // An open that failed must not be counted, or the clipboard would seem held from then on.
    EXPECT_EQ(Clipboard().OpenCount(), 0);
    EXPECT_FALSE(backend().ClipboardIsOpen());
  }
}

TEST_F(ClipboardTest, ClipboardHeldByAnotherProgramGivesTheSameErrorAndChangesNothing) {
  LoadCounting(8);
  control->SetSelection(1, 2, false);
  backend().PutForeignText(u"keep");
  const Snapshot before = Take();
  // The lock lasts until it is released, whereas the armed fault is set for one open. The caller
  // sees the same message either way.
  backend().SetClipboardLocked(true);
  EXPECT_EQ(RaisedMessage<EClipboardException>([&] { control->CutToClipboard(); }), "Cannot open clipboard");
  backend().SetClipboardLocked(false);
  EXPECT_EQ(Take(), before);
}

// Saves the global format number before a test and puts it back afterwards, since these tests set
// it to 0 and other tests in the same process rely on it. The framework runs TearDown even after a
// failed assertion, so the number is restored then too.
class RegistrationTest : public ClipboardTest {
 protected:
  void SetUp() override {
    ClipboardTest::SetUp();
    FRegistered = CF_QUINDLEDATA;
  }
  void TearDown() override {
    CF_QUINDLEDATA = FRegistered;
    ClipboardTest::TearDown();
  }
  uint16_t FRegistered = 0;
};

TEST_F(RegistrationTest, PrivateFormatIsRegisteredUnderItsName) {
  ASSERT_NE(CF_QUINDLEDATA, 0);
  EXPECT_EQ(GetClipboardFormatName(CF_QUINDLEDATA), kFormatName);
  // Registering a known name again gives the same number, which is how separate programs agree on
  // a private format.
  EXPECT_EQ(RegisterClipboardFormatA(kFormatName.c_str()), CF_QUINDLEDATA);
}

TEST_F(RegistrationTest, FailedRegistrationGivesAClearErrorFromEveryOperationAndChangesNothing) {
  LoadCounting(8);
  backend().PutForeignText(u"keep");
  control->SetSelection(1, 2, false);
  const Snapshot before = Take();
  // 0 means not registered, so each operation has to try the registration again and meets the
  // fault.
  CF_QUINDLEDATA = 0;
  // A switch and not a count, so it stays on for all four operations in the loop.
  HostFaults().FailFormatRegistration = true;
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"copy", [&] { control->CopyToClipboard(); }},
      {"cut", [&] { control->CutToClipboard(); }},
      {"paste", [&] { control->PasteFromClipboard(); }},
      {"can paste", [&] { control->CanPaste(); }},
  };
  for (const auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RaisedMessage<EClipboardException>(op), kRegistrationError);
    EXPECT_EQ(Take(), before);
  }
}

TEST_F(RegistrationTest, RegistrationIsRetriedAtUse) {
  LoadBytes({7, 8});
  control->SelectAll();
  CF_QUINDLEDATA = 0;
  control->CopyToClipboard();
  // The copy registers the format by itself, and the same name brings back the number it had
  // before.
  EXPECT_EQ(CF_QUINDLEDATA, FRegistered);
  EXPECT_EQ(StoredPrivate(), std::string("\x07\x08", 2));
}

// ---- keyboard shortcuts ------------------------------------------------------------------------

// Whole key presses: the control characters the shortcuts also make (3, 24, 22) type nothing.
TEST_F(ClipboardTest, CtrlCCtrlXAndCtrlVReachTheClipboard) {
  LoadCounting(16);
  control->SetSelection(2, 3, false);
  backend().TypeKey(*control, 'C', ssCtrl);
  EXPECT_EQ(StoredPrivate(), std::string("\x02\x03", 2));
  control->SetSelection(5, 5, false);
  // Shift is held as well, which must not keep the shortcut from cutting.
  backend().TypeKey(*control, 'X', ssCtrl | ssShift);
  EXPECT_EQ(StoredPrivate(), std::string("\x05", 1));
  // One byte fewer and not the same count: the key press removed byte 5 and its control character
  // was not typed into the data.
  EXPECT_EQ(Bytes().size(), 15u);
  control->SetOffset(0);
  backend().TypeKey(*control, 'V', ssCtrl);
  EXPECT_EQ(Bytes().size(), 16u);
  EXPECT_EQ(Bytes()[0], 0x05);
  // The old first byte follows the pasted one, so the paste inserted and did not overwrite.
  EXPECT_EQ(Bytes()[1], 0x00);
  control->Undo();
  control->Undo();
  EXPECT_FALSE(control->CanUndo());  // the cut and the paste, nothing typed
}

}  // namespace

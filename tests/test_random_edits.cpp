// SPDX-License-Identifier: MIT
// Randomized edits with recording on, checked against a plain byte vector: after every step the
// bytes and the control's invariants, then every change undone within the limit and redone,
// with the caret where each record put it. Fixed seeds keep every run the same.
#include "tests/support/QuindleFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace quindle;

namespace {

using Bytes_t = std::vector<uint8_t>;

// One recorded change as the reference sees it.
struct TStep {
  // Whole copies rather than differences, so undoing or redoing in the reference is a plain
  // assignment.
  Bytes_t before;
  Bytes_t after;
  int32_t caretDLen;  // the caret when both records were made
};

// The reference: bytes, and the bounded linear history of whole states.
class TReference {
 public:
  explicit TReference(int32_t limit) : FLimit(limit) {}

  // The Ref functions edit this in place; Recorded then files the result together with the copy
  // taken before the edit.
  Bytes_t bytes;

  // Call this after the edit, because bytes is stored as the after state. The redo list is cleared
  // first: a new record ends the redo branch.
  void Recorded(const Bytes_t& before, int32_t caretDLen) {
    FRedo.clear();
    if (FLimit == 0) return;
    FUndo.push_back({before, bytes, caretDLen});
    // Past the limit the oldest step goes: with a limit of 3, a fourth record leaves steps 2, 3
    // and 4.
    if (static_cast<int32_t>(FUndo.size()) > FLimit) FUndo.erase(FUndo.begin());
  }
  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  // Needs CanUndo. The returned reference points into FRedo, so use it before the next call that
  // changes the history.
  const TStep& Undo() {
    FRedo.push_back(FUndo.back());
    FUndo.pop_back();
    bytes = FRedo.back().before;
    return FRedo.back();
  }
  // Needs no limit check: the step came out of FUndo, and the two lists together never hold more
  // than the limit.
  const TStep& Redo() {
    FUndo.push_back(FRedo.back());
    FRedo.pop_back();
    bytes = FUndo.back().after;
    return FUndo.back();
  }
  size_t UndoDepth() const { return FUndo.size(); }

 private:
  int32_t FLimit;
  std::vector<TStep> FUndo;
  std::vector<TStep> FRedo;  // newest undone last
};

// Caret positions run from 1 to two per byte. With 10 bytes and the caret at 20, deleting the last
// four leaves 6 bytes: undo gives 20 again, redo gives 12. The size must be at least 1, or the
// upper bound falls below the lower.
int32_t Clamp(int32_t dlen, size_t size) { return std::clamp<int32_t>(dlen, 1, 2 * static_cast<int32_t>(size)); }

// A limit of 0 means that nothing can be undone at all.
struct TSeed {
  uint32_t seed;
  int32_t limit;
};

}  // namespace

class RandomEditsTest : public QuindleTest, public testing::WithParamInterface<TSeed> {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
  }

  int32_t Size() const { return control->GetDataSize(); }
  // Both ends are included, and low must not exceed high.
  int32_t Pick(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng); }
  // A negative n gives an empty string, so a caller can pass the same negative count on to the
  // control.
  AnsiString RandomBytes(int32_t n) {
    AnsiString s(static_cast<size_t>(std::max(n, 0)), '\0');
    for (char& ch : s) ch = static_cast<char>(Pick(0, 255));
    return s;
  }

  // A failed ASSERT leaves just this function, so the test has to ask for failures after the call.
  // The bytes are compared first because the selection check below reads its expected text from
  // the reference.
  void CheckInvariants(const TReference& ref) {
    TCustomQuindle& q = *control;
    ASSERT_EQ(Bytes(), ref.bytes);
    ASSERT_EQ(Q::RowCount(q), q.GetRowCount(Size()));
    ASSERT_GE(q.GetDLen(), 1);
    ASSERT_LE(q.GetDLen(), 2 * Size());
    ASSERT_GE(Q::CaretCol(q), 0);
    // The fixture keeps the default row of sixteen bytes.
    ASSERT_LE(Q::CaretCol(q), 15);
    ASSERT_GE(Q::TopRow(q), 0);
    // Both selection ends are included: start 3 and end 5 mean bytes 3, 4 and 5, hence the + 1
    // when the text is cut out.
    if (Q::Selected(q)) {
      ASSERT_LE(0, Q::SelStart(q));
      ASSERT_LE(Q::SelStart(q), Q::SelEnd(q));
      ASSERT_LE(Q::SelEnd(q), Size() - 1);
      ASSERT_EQ(q.GetSelData(), std::string(ref.bytes.begin() + Q::SelStart(q), ref.bytes.begin() + Q::SelEnd(q) + 1));
    }
    ASSERT_EQ(q.CanUndo(), ref.CanUndo());
    ASSERT_EQ(q.CanRedo(), ref.CanRedo());
  }

  // The reference forms of the recording operations; each answers whether it recorded.
  static bool RefInsert(Bytes_t& b, int32_t o, const AnsiString& s) {
    // An offset equal to the size appends; one past it changes nothing.
    if (o < 0 || o > static_cast<int32_t>(b.size()) || s.empty()) return false;
    b.insert(b.begin() + o, s.begin(), s.end());
    return true;
  }
  // false with refused set when the whole data would go.
  static bool RefDelete(Bytes_t& b, int32_t o, int32_t n, bool& refused) {
    const int32_t size = static_cast<int32_t>(b.size());
    // The count is cut to what is left before it is judged. With 10 bytes and offset 12 it becomes
    // -2, so the next line also turns away offsets behind the end.
    if (n > size - o) n = size - o;
    if (o < 0 || n <= 0) return false;
    // After the cut, n can reach the size only from offset 0. The comma expression sets the flag
    // and returns false.
    if (n >= size) return refused = true, false;
    b.erase(b.begin() + o, b.begin() + o + n);
    return true;
  }
  // Never grows the data: five bytes written at offset 8 of 10 store two. The string must hold at
  // least n bytes.
  static bool RefOverwrite(Bytes_t& b, int32_t o, const AnsiString& s, int32_t n) {
    const int32_t size = static_cast<int32_t>(b.size());
    if (n > size - o) n = size - o;
    if (o < 0 || n < 1) return false;
    std::copy(s.begin(), s.begin() + n, b.begin() + o);
    return true;
  }
  static bool RefReplace(Bytes_t& b, int32_t o, int32_t old, const AnsiString& s, bool& refused) {
    const int32_t size = static_cast<int32_t>(b.size());
    // At an offset equal to the size, old becomes 0 and the call appends; behind the end it turns
    // negative and is rejected.
    if (old > size - o) old = size - o;
    if (o < 0 || old < 0) return false;
    // Refused just when nothing would remain, that is when all bytes are replaced by an empty
    // string. Replacing zero bytes with nothing passes and still counts as a record with equal
    // before and after states.
    if (size - old + static_cast<int32_t>(s.size()) <= 0) return refused = true, false;
    b.erase(b.begin() + o, b.begin() + o + old);
    b.insert(b.begin() + o, s.begin(), s.end());
    return true;
  }

  // One random step; a refusal must raise exactly when the reference refuses.
  void Step(TReference& ref) {
    TCustomQuindle& q = *control;
    // The bytes, the caret and the size are taken before the call, since the edit can move all
    // three.
    const Bytes_t before = ref.bytes;
    const int32_t caret = q.GetDLen();
    const int32_t size = Size();
    bool refused = false;
    bool recorded = false;
    // Inserts, deletes and replaces get two of the twelve numbers each, the other operations one
    // each.
    switch (Pick(0, 11)) {
      case 0:
      case 1: {
        // Offsets reach two positions beyond either end, so calls that must do nothing are mixed
        // in.
        const int32_t o = Pick(-2, size + 2);
        const int32_t n = Pick(-2, 40);
        const AnsiString s = RandomBytes(n);
        recorded = RefInsert(ref.bytes, o, s);
        q.InsertData(o, s.data(), n, true);
        break;
      }
      case 2:
      case 3: {
        const int32_t o = Pick(-2, size + 2);
        const int32_t n = Pick(-2, 60);
        // The reference goes first because its verdict decides whether the control has to throw.
        // After a refusal its bytes are untouched, so the later comparison also proves that the
        // control changed nothing.
        recorded = RefDelete(ref.bytes, o, n, refused);
        if (refused)
          EXPECT_THROW(q.DeleteData(o, n, true), EQuindle);
        else
          q.DeleteData(o, n, true);
        break;
      }
      case 4: {
        const int32_t o = Pick(-2, size + 2);
        const AnsiString s = RandomBytes(Pick(0, 30));
        recorded = RefOverwrite(ref.bytes, o, s, static_cast<int32_t>(s.size()));
        q.ModifyData(o, s.data(), static_cast<int32_t>(s.size()), true);
        break;
      }
      case 5:
      case 6: {
        const int32_t o = Pick(-2, size + 2);
        const int32_t old = Pick(-1, 40);
        const AnsiString s = RandomBytes(Pick(0, 40));
        recorded = RefReplace(ref.bytes, o, old, s, refused);
        if (refused)
          EXPECT_THROW(q.ModifyData(o, old, s.data(), static_cast<int32_t>(s.size()), true), EQuindle);
        else
          q.ModifyData(o, old, s.data(), static_cast<int32_t>(s.size()), true);
        break;
      }
      case 7: {
        const AnsiString s = RandomBytes(Pick(0, 25));
        // With a selection the text replaces it, and an empty text deletes it; without one the
        // text overwrites from the caret's byte. The selection is read before SetSelData can
        // change it.
        if (Q::Selected(q)) {
          recorded = RefReplace(ref.bytes, Q::SelStart(q), q.GetSelLength(), s, refused);
        } else if (!s.empty()) {
          const int32_t o = q.GetOffset();
          recorded = RefOverwrite(ref.bytes, o, s, std::min<int32_t>(static_cast<int32_t>(s.size()), size - o));
        }
        if (refused)
          EXPECT_THROW(q.SetSelData(s), EQuindle);
        else
          q.SetSelData(s);
        break;
      }
      case 8: {
        // Without a selection the reference stays as it is, and the control's call must then do
        // nothing.
        if (Q::Selected(q)) recorded = RefDelete(ref.bytes, Q::SelStart(q), q.GetSelLength(), refused);
        if (refused)
          EXPECT_THROW(q.DeleteSelection(true), EQuindle);
        else
          q.DeleteSelection(true);
        break;
      }
      case 9: {
        // Moves and selections change no byte and record nothing.
        switch (Pick(0, 4)) {
          // The targets go beyond both ends on purpose; CheckInvariants then tests that the caret
          // and the selection stayed in range.
          case 0: q.MoveCaretTo(Pick(-5, 2 * size + 5), false); break;
          case 1: q.SetSelection(Pick(-3, size + 3), Pick(-3, size + 3), true); break;
          case 2: q.SetSelectionStart(Pick(-3, size + 3), true); break;
          case 3: q.SetSelectionEnd(Pick(-3, size + 3), true); break;
          default: q.SelectAll(); break;
        }
        break;
      }
      case 10: {
        ASSERT_EQ(q.Undo(), ref.CanUndo());
        if (ref.CanUndo()) {
          // The caret number is copied out, so it does not depend on the reference into the
          // history.
          const int32_t dlen = ref.Undo().caretDLen;
          ASSERT_EQ(q.GetDLen(), Clamp(dlen, ref.bytes.size()));
        }
        return;
      }
      default: {
        ASSERT_EQ(q.Redo(), ref.CanRedo());
        if (ref.CanRedo()) {
          const int32_t dlen = ref.Redo().caretDLen;
          ASSERT_EQ(q.GetDLen(), Clamp(dlen, ref.bytes.size()));
        }
        return;
      }
    }
    if (recorded) ref.Recorded(before, caret);
  }

  // All draws share this generator, so adding or reordering a Pick changes every later step of a
  // seed.
  std::mt19937 rng;
};

TEST_P(RandomEditsTest, RecordedEditsMatchAReferenceAndUndoAndRedoWalkItsHistory) {
  const TSeed param = GetParam();
  rng.seed(param.seed);
  control->SetUndoLimit(param.limit);
  TReference ref(param.limit);
  // Starts with at least one byte, and the refusals keep it so; Clamp and the caret bounds rely on
  // that.
  ref.bytes.resize(static_cast<size_t>(Pick(1, 80)));
  for (uint8_t& b : ref.bytes) b = static_cast<uint8_t>(Pick(0, 255));
  LoadBytes(ref.bytes);

  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    Step(ref);
    CheckInvariants(ref);
    // The ASSERTs in the two helpers do not end this loop; without this line one mismatch would be
    // reported again at the following steps.
    if (HasFatalFailure() || HasFailure()) return;
  }

  // Taken before the loop, because each undo shortens the list.
  const size_t depth = ref.UndoDepth();
  ASSERT_LE(depth, static_cast<size_t>(param.limit));
  for (size_t k = 0; k < depth; ++k) {
    SCOPED_TRACE(testing::Message() << "undo " << k);
    ASSERT_TRUE(control->Undo());
    const TStep& step = ref.Undo();
    ASSERT_EQ(control->GetDLen(), Clamp(step.caretDLen, ref.bytes.size()));
    CheckInvariants(ref);
  }
  // After exactly as many undos as the reference holds, the control must have none left; this
  // catches a history that outgrew its limit.
  EXPECT_FALSE(control->CanUndo());
  EXPECT_FALSE(control->Undo());
  // Redoes more than depth steps when the random part ended with some changes already undone.
  while (ref.CanRedo()) {
    ASSERT_TRUE(control->Redo());
    const TStep& step = ref.Redo();
    ASSERT_EQ(control->GetDLen(), Clamp(step.caretDLen, ref.bytes.size()));
    CheckInvariants(ref);
  }
  EXPECT_FALSE(control->CanRedo());
  EXPECT_FALSE(control->Redo());
}

// The limits run from none and one up to 100, so the histories of the small ones overflow many
// times in 600 steps.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditsTest,
                         testing::Values(TSeed{1, 10}, TSeed{2, 100}, TSeed{3, 1}, TSeed{4, 0}, TSeed{5, 3},
                                         TSeed{20240601, 100}, TSeed{77, 25}, TSeed{9001, 2}),
                         [](const testing::TestParamInfo<TSeed>& info) {
                           // Test names must be unique and made of letters and digits, as in
                           // Seed3Limit1.
                           return "Seed" + std::to_string(info.param.seed) + "Limit" + std::to_string(info.param.limit);
                         });

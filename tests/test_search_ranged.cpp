// SPDX-License-Identifier: MIT
// Searches over a given range in either direction: FindText, FindHex, FindInt and FindFloat give
// the first hit from a start or the last one up to it, with the hit's length, under the option
// records, and move neither the caret nor the selection.
#include "tests/support/QuindleFixture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace quindle;

namespace {

// Builds ranges for either direction and compares the offset and length that the Find calls
// return. The base fixture makes the control and loads bytes; a derived, parameterised fixture
// loads one buffer in which the same four bytes can be found as text, hex digits, an integer or a
// float, so one set of expectations serves the four kinds. The remaining tests cover text options,
// pattern length and a large buffer. Options are set on the control before a search, since the
// calls take only a pattern and a range.
class RangedSearchTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
  }
  void LoadText(const std::string& s) { LoadBytes(std::vector<uint8_t>(s.begin(), s.end())); }
  // The default last offset lies far past the test data, so a test that gives only a start
  // searches to the data's end: Forward(5) is {0, INT32_MAX, 5, sdForward}.
  static TSearchRange Forward(int32_t from, int32_t first = 0, int32_t last = INT32_MAX) {
    return {first, last, from, sdForward};
  }
  static TSearchRange Backward(int32_t from, int32_t first = 0, int32_t last = INT32_MAX) {
    return {first, last, from, sdBackward};
  }
};

// One search of each kind, all for patterns that occur at offsets 4, 12 and 20 of the data.
struct TKindCase {
  const char* Name;
  // Takes the control as an argument because the cases are built when the suite is registered,
  // before a fixture has made one.
  std::function<TSearchHit(TCustomQuindle&, const TSearchRange&)> Find;
  int32_t Length;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const TKindCase& c, std::ostream* os) { *os << c.Name; }

class RangedSearchKinds : public RangedSearchTest, public testing::WithParamInterface<TKindCase> {
 protected:
  // 24 bytes: the 4-byte value 0x3FC00000 (1.5 as a single, "ABCD"-free bytes) at 4, 12 and 20.
  void SetUp() override {
    // Makes the control that the lines below load and configure, so it has to run first.
    RangedSearchTest::SetUp();
    std::vector<uint8_t> bytes(28, '.');
    // Little-endian bytes of 0x3FC00000. The last one, 0x3F, is the character '?', hence the end
    // of the text pattern below.
    const uint8_t value[4] = {0x00, 0x00, 0xC0, 0x3F};
    for (int at : {4, 12, 20}) std::memcpy(bytes.data() + at, value, 4);
    LoadBytes(bytes);
    control->IntSearchOptions.IntType = itLongWord;
    control->FloatSearchOptions.FloatType = ftSingle;
    control->FloatSearchOptions.UseTolerance = false;
    control->TextSearchOptions.MatchCase = true;
    control->TextSearchOptions.WholeWord = false;
  }
};

TEST_P(RangedSearchKinds, ForwardGivesTheFirstHitFromTheStartAndBackwardTheLastUpToIt) {
  const TKindCase& c = GetParam();
  TCustomQuindle& q = *control;
  const auto hit = [&](int32_t at) { return TSearchHit{at, c.Length}; };
  EXPECT_EQ(c.Find(q, Forward(0)), hit(4));
  EXPECT_EQ(c.Find(q, Forward(4)), hit(4)) << "a hit at the start itself counts";
  EXPECT_EQ(c.Find(q, Forward(5)), hit(12));
  // The hit at 20 reaches past 21 but starts before it, so it does not count.
  EXPECT_EQ(c.Find(q, Forward(21)), TSearchHit{});
  EXPECT_EQ(c.Find(q, Backward(27)), hit(20));
  EXPECT_EQ(c.Find(q, Backward(20)), hit(20)) << "a hit at the start itself counts";
  EXPECT_EQ(c.Find(q, Backward(19)), hit(12));
  EXPECT_EQ(c.Find(q, Backward(3)), TSearchHit{});
  // A hit must lie wholly inside First..Last.
  EXPECT_EQ(c.Find(q, Backward(27, 0, 22)), hit(12));
  // The start 0 lies before First, so the scan begins at 5 and the hit at 4 is out.
  EXPECT_EQ(c.Find(q, Forward(0, 5, 27)), hit(12));
  // Of the hit at 20..23 only three bytes lie in 13..22, and the hit at 12 starts too early.
  EXPECT_EQ(c.Find(q, Forward(0, 13, 22)), TSearchHit{});
}

TEST_P(RangedSearchKinds, MovesNeitherTheCaretNorTheSelectionAndFiresNothing) {
  control->SetOffset(2);
  control->SetSelection(0, 1, false);
  events.Clear();
  // A real hit is required, or the checks below would hold for a search that did nothing.
  EXPECT_TRUE(GetParam().Find(*control, Backward(27)).Found());
  EXPECT_EQ(control->GetOffset(), 2);
  EXPECT_EQ(control->GetSelStart(), 0);
  EXPECT_EQ(control->GetSelLength(), 2);
  EXPECT_TRUE(events.Take().empty());
}

// The text pattern is built with an explicit length, as it begins with zero bytes that would end a
// plain C string.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangedSearchKinds,
    testing::Values(
        TKindCase{"Text", [](TCustomQuindle& q, const TSearchRange& r) { return q.FindText(std::string("\0\0\xC0?", 4), r); }, 4},
        TKindCase{"Hex", [](TCustomQuindle& q, const TSearchRange& r) { return q.FindHex("0000C03F", r); }, 4},
        TKindCase{"Integer", [](TCustomQuindle& q, const TSearchRange& r) { return q.FindInt(0x3FC00000, r); }, 4},
        TKindCase{"Float", [](TCustomQuindle& q, const TSearchRange& r) { return q.FindFloat(1.5L, r); }, 4}),
    [](const testing::TestParamInfo<TKindCase>& info) { return std::string(info.param.Name); });

TEST_F(RangedSearchTest, TextOptionsApplyBackwardsAsForwards) {
  LoadText("word Word sword WORD words");
  TTextSearchOptions& o = control->TextSearchOptions;
  o = TTextSearchOptions{};  // case ignored, whole words only
  // The nearer match at 21 is followed by 's' and so is no whole word; WORD at 16 is.
  EXPECT_EQ(control->FindText("word", Backward(25)), (TSearchHit{16, 4}));
  o.MatchCase = true;
  EXPECT_EQ(control->FindText("Word", Backward(25)), (TSearchHit{5, 4}));
  o.MatchCase = false;
  o.WholeWord = false;
  EXPECT_EQ(control->FindText("word", Backward(25)), (TSearchHit{21, 4}));
  o.UseWildcard = true;
  o.WildcardLen = 2;
  EXPECT_EQ(control->FindText("w?d", Backward(25)), (TSearchHit{21, 4})) << "the hit is as long as the expanded pattern";
}

TEST_F(RangedSearchTest, AUnicodeHitIsTwoBytesPerCharacter) {
  // The second hit starts at the odd offset 5, so hits need no two-byte alignment.
  LoadBytes({'a', 0, 'b', 0, 'x', 'a', 0, 'b', 0});
  control->TextSearchOptions.WholeWord = false;
  control->TextSearchOptions.Unicode = true;
  EXPECT_EQ(control->FindText("ab", Backward(8)), (TSearchHit{5, 4}));
  EXPECT_EQ(control->FindText("ab", Forward(1)), (TSearchHit{5, 4}));
}

TEST_F(RangedSearchTest, APatternLongerThanTheRangeFindsNothing) {
  LoadText("abcabc");
  control->TextSearchOptions.WholeWord = false;
  EXPECT_EQ(control->FindText("abcabca", Backward(5)), TSearchHit{});
  // The range 1..3 is as long as the pattern but holds "bca"; abc occurs at 0 and 3 only.
  EXPECT_EQ(control->FindHex("616263", Forward(0, 1, 3)), TSearchHit{});
  EXPECT_EQ(control->FindHex("616263", Forward(0, 3, 5)), (TSearchHit{3, 3}));
}

TEST_F(RangedSearchTest, BackwardFindsTheHitNearestTheStartInALargeBuffer) {
  // Long enough for the vector scans to run whole blocks before the scalar rest.
  std::vector<uint8_t> bytes(200000, 0);
  for (int at : {7, 99999, 150001}) bytes[at] = 0xAB, bytes[at + 1] = 0xCD;
  LoadBytes(bytes);
  EXPECT_EQ(control->FindHex("ABCD", Backward(199999)).Offset, 150001);
  // The start is one byte before the hit at 150001, so the search must pass on to the one before
  // it.
  EXPECT_EQ(control->FindHex("ABCD", Backward(150000)).Offset, 99999);
  EXPECT_EQ(control->FindHex("ABCD", Backward(99998)).Offset, 7);
}

}  // namespace

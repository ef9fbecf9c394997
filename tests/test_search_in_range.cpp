// The searches that report a hit inside a byte range without moving anything: the same hits as
// the moving searches, the range's bounds, the length of a hit, and no caret, selection or
// event touched.
#include "tests/support/QuindleFixture.h"

#include <random>
#include <string>
#include <vector>

using namespace quindle;

namespace {

class SearchInRangeTest : public QuindleControlTest {
 protected:
  void Load(const std::string& bytes) { LoadBytes(std::vector<uint8_t>(bytes.begin(), bytes.end())); }
};

TEST_F(SearchInRangeTest, FindsTheFirstHitLyingWhollyInTheRangeAndMovesNothing) {
  Load("abc abc abc");
  control->TextSearchOptions.WholeWord = false;
  control->SetSelection(0, 1, true);
  control->SetOffset(5);
  events.Clear();
  struct {
    int32_t first, last, hit;
  } cases[] = {{0, 10, 0}, {1, 10, 4}, {4, 6, 4}, {4, 5, -1}, {9, 10, -1}, {-5, 2, 0}, {8, 100, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    int32_t length = -1;
    EXPECT_EQ(control->FindTextIn("ABC", c.first, c.last, length), c.hit);
    EXPECT_EQ(length, 3);
  }
  EXPECT_EQ(control->GetOffset(), 5);
  EXPECT_EQ(control->GetSelStart(), 0);
  EXPECT_EQ(control->GetSelLength(), 2);
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(SearchInRangeTest, WholeWordLooksAtTheBytesBesideTheRange) {
  Load("xabc abc");
  int32_t length = 0;
  EXPECT_EQ(control->FindTextIn("abc", 1, 3, length), -1);  // 'x' before it is a letter
  EXPECT_EQ(control->FindTextIn("abc", 1, 7, length), 5);
}

TEST_F(SearchInRangeTest, EachKindGivesTheLengthOfItsHits) {
  Load(std::string("\x00\x11\x22\x33\x44\x00\x00\x80\x3f\x01", 10));
  int32_t length = 0;
  control->HexSearchOptions.UseWildcard = true;
  control->HexSearchOptions.Wildcard = '?';
  control->HexSearchOptions.WildcardLen = 2;
  EXPECT_EQ(control->FindHexIn("113F3F55", 0, 9, length), -1);
  EXPECT_EQ(length, 6);  // each wildcard byte 3F stands twice
  EXPECT_EQ(control->FindHexIn("113F44", 0, 9, length), 1);
  EXPECT_EQ(length, 4);
  control->IntSearchOptions.IntType = itWord;
  EXPECT_EQ(control->FindIntIn(0x3322, 0, 9, length), 2);
  EXPECT_EQ(length, 2);
  control->FloatSearchOptions = {ftSingle, false, 0, false};
  EXPECT_EQ(control->FindFloatIn(1.0L, 0, 9, length), 5);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(control->FindFloatIn(1.0L, 0, 7, length), -1);
}

TEST_F(SearchInRangeTest, APatternLongerThanTheDataHasNoHitAndNoLength) {
  Load("abc");
  int32_t length = -1;
  EXPECT_EQ(control->FindTextIn("abcd", 0, 2, length), -1);
  EXPECT_EQ(length, 0);
}

// Walking the hits one by one gives what Find Next gives from each hit on.
TEST_F(SearchInRangeTest, WalkingTheHitsMeetsEveryHitTheMovingSearchFinds) {
  std::mt19937 random(7);
  std::string bytes(3000, 'a');
  for (char& b : bytes) b = "ab "[random() % 3];
  Load(bytes);
  control->TextSearchOptions.WholeWord = true;
  std::vector<int32_t> walked, moved;
  int32_t length = 0;
  for (int32_t at = control->FindTextIn("ab", 0, 2999, length); at >= 0; at = control->FindTextIn("ab", at + 1, 2999, length))
    walked.push_back(at);
  if (control->SearchText("ab", false))
    do moved.push_back(control->GetOffset());
    while (control->SearchText("ab", true));
  EXPECT_FALSE(walked.empty());
  EXPECT_EQ(walked, moved);
}

}  // namespace

// SPDX-License-Identifier: MIT
// Search: the option defaults, the unit's hex-text helpers and type widths, and the four
// searches with their range, case, whole-word, wildcard, Unicode and numeric rules.
#include "tests/support/QuindleFixture.h"

#include "host/CodePage.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace quindle;

namespace {

// Copies by iterator, so zero bytes inside the string survive and characters from 0x80 up become
// 128 to 255.
std::vector<uint8_t> BytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Copies the value in the byte order of the host, which the searches expect to be little endian.
// Pass size 10 for a long double in x87 format: sizeof also counts padding, which is not part of
// the number. size must not exceed sizeof(T), or memcpy reads past the value.
template <class T>
std::vector<uint8_t> BytesOfValue(T value, size_t size = sizeof(T)) {
  std::vector<uint8_t> bytes(size);
  std::memcpy(bytes.data(), &value, size);
  return bytes;
}

// Lets a test place a value at a chosen offset: one leading byte followed by two doubles puts them
// at 1 and 9.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class SearchTest : public QuindleTest {
 protected:
  // The base set-up has to run before a control can be made. Each test then starts with an empty
  // control and default options, so it sets just the options it departs from.
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl();
  }
  void LoadText(const std::string& s) { LoadBytes(BytesOf(s)); }
  int32_t Caret() { return control->GetOffset(); }
};

// ---- options and unit functions ---------------------------------------------------------------

TEST_F(SearchTest, NewControlHasTheDefaultSearchOptions) {
  const TTextSearchOptions& t = control->TextSearchOptions;
  EXPECT_FALSE(t.MatchCase);
  // Whole-word matching is on by default, which is why tests that look for fragments or raw bytes
  // in text searches switch it off first.
  EXPECT_TRUE(t.WholeWord);
  EXPECT_FALSE(t.Unicode);
  EXPECT_FALSE(t.InSelection);
  EXPECT_FALSE(t.UseWildcard);
  EXPECT_EQ(t.Wildcard, '?');
  EXPECT_EQ(t.WildcardLen, 1);
  const THexSearchOptions& h = control->HexSearchOptions;
  EXPECT_FALSE(h.InSelection);
  EXPECT_FALSE(h.UseWildcard);
  EXPECT_EQ(h.Wildcard, '?');
  EXPECT_EQ(h.WildcardLen, 1);
  EXPECT_EQ(control->IntSearchOptions.IntType, itLongWord);
  EXPECT_FALSE(control->IntSearchOptions.InSelection);
  const TFloatSearchOptions& f = control->FloatSearchOptions;
  EXPECT_EQ(f.FloatType, ftDouble);
  EXPECT_TRUE(f.UseTolerance);
  EXPECT_FALSE(f.InSelection);
}

TEST_F(SearchTest, DefaultToleranceIsTheExtendedValueNearestToOneThousandth) {
  // An x87 extended value is a 64-bit mantissa followed by 16 bits of sign and exponent. Ten bytes
  // are copied because the rest of the long double is padding with no defined content.
  uint8_t bytes[16] = {};
  std::memcpy(bytes, &control->FloatSearchOptions.Tolerance, 10);
  uint64_t mantissa = 0;
  std::memcpy(&mantissa, bytes, 8);
  const unsigned exponent = bytes[8] | (bytes[9] << 8);
  // 0x3FF5 is 16373, and less the bias of 16383 that is -10. The mantissa stands for 1.024, and
  // 1.024 / 1024 = 0.001.
  EXPECT_EQ(exponent, 0x3FF5u);
  // The low bits tell the constant's precision: 0.001 rounded to double first would end in eleven
  // zero bits.
  EXPECT_EQ(mantissa, 0x83126E978D4FDF3Bull);
}

TEST_F(SearchTest, InitSearchOptionsRestoresEveryField) {
  // Each field gets a value other than its default, so one that InitSearchOptions skips shows up
  // below. The braces fill the fields in declaration order; reordering a struct changes what is
  // set here.
  control->TextSearchOptions = {true, false, true, true, true, '*', 7};
  control->HexSearchOptions = {true, true, '*', 4};
  control->IntSearchOptions = {itInt64, true};
  control->FloatSearchOptions = {ftReal48, false, 5.0L, true};
  control->InitSearchOptions();
  const TTextSearchOptions& t = control->TextSearchOptions;
  EXPECT_TRUE(!t.MatchCase && t.WholeWord && !t.Unicode && !t.InSelection && !t.UseWildcard);
  EXPECT_EQ(t.Wildcard, '?');
  EXPECT_EQ(t.WildcardLen, 1);
  EXPECT_EQ(control->HexSearchOptions.WildcardLen, 1);
  EXPECT_TRUE(control->HexSearchOptions.Wildcard == '?' && !control->HexSearchOptions.UseWildcard &&
              !control->HexSearchOptions.InSelection);
  EXPECT_EQ(control->IntSearchOptions.IntType, itLongWord);
  EXPECT_FALSE(control->IntSearchOptions.InSelection);
  EXPECT_EQ(control->FloatSearchOptions.FloatType, ftDouble);
  EXPECT_TRUE(control->FloatSearchOptions.UseTolerance);
  EXPECT_EQ(control->FloatSearchOptions.Tolerance, 0.001L);
  EXPECT_FALSE(control->FloatSearchOptions.InSelection);
}

TEST(SearchUnitTest, IsHexStringAcceptsOnlyHexDigitsAndTheEmptyString) {
  EXPECT_TRUE(IsHexString(""));
  EXPECT_TRUE(IsHexString("0123456789abcdefABCDEF"));
  EXPECT_FALSE(IsHexString("0x1"));
  EXPECT_FALSE(IsHexString(" 1"));
  EXPECT_FALSE(IsHexString("G"));
  // The explicit length keeps the zero byte in the string. Built from the bare literal it would be
  // "1" and pass as hex.
  EXPECT_FALSE(IsHexString(std::string("1\0", 2)));
}

TEST(SearchUnitTest, HexStrToIntReadsHexOrLeavesTheValueAlone) {
  int64_t v = -5;
  EXPECT_TRUE(HexStrToInt(v, "ff"));
  EXPECT_EQ(v, 255);
  EXPECT_TRUE(HexStrToInt(v, "7FFFFFFFFFFFFFFF"));
  EXPECT_EQ(v, std::numeric_limits<int64_t>::max());
  // The empty string counts as a hex string and reads as 0; it is a success that overwrites the
  // value, not a failure that keeps it.
  EXPECT_TRUE(HexStrToInt(v, ""));
  EXPECT_EQ(v, 0);
  v = 42;
  // The valid leading 4 must not be stored: the text is accepted as a whole or the variable keeps
  // its 42.
  EXPECT_FALSE(HexStrToInt(v, "4G"));
  EXPECT_EQ(v, 42);
  EXPECT_FALSE(HexStrToInt(v, " 4"));
  EXPECT_EQ(v, 42);
}

TEST(SearchUnitTest, HexTextToBytesPairsTheTextFromTheLeft) {
  struct Case {
    const char* name;
    std::string text;
    std::string bytes;
  };
  // Two characters make one byte, and a last single digit becomes a byte of its own: "414" gives
  // 41 04, not 04 14. A pair that is not hex gives 00, so "41 42" splits into "41", " 4" and "2"
  // and yields 41 00 02. Expected strings with zero bytes need an explicit length.
  const Case cases[] = {
      {"two pairs", "4142", "\x41\x42"},
      {"odd length pads the last digit", "414", std::string("\x41\x04", 2)},
      {"odd length of one", "A", "\x0A"},
      {"ABC reads as AB0C", "ABC", "\xAB\x0C"},
      {"a blank counts as a character", "41 42", std::string("\x41\x00\x02", 3)},
      {"question marks are no hex pair", "??", std::string("\x00", 1)},
      {"lower case digits", "3f", "\x3F"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HexTextToBytes(c.text), c.bytes) << c.name;
}

TEST(SearchUnitTest, TypeSizesFollowTheTypes) {
  const std::pair<TIntegerType, int> ints[] = {{itShortInt, 1}, {itSmallInt, 2}, {itLongInt, 4}, {itInt64, 8},
                                               {itByte, 1},     {itWord, 2},     {itLongWord, 4}};
  for (auto [t, n] : ints) EXPECT_EQ(IntTypeSize(t), n) << int(t);
  // The extended type counts ten stored bytes, whatever sizeof(long double) is on the host.
  const std::pair<TFloatType, int> floats[] = {{ftSingle, 4}, {ftDouble, 8}, {ftReal48, 6}, {ftExtended, 10}};
  for (auto [t, n] : floats) EXPECT_EQ(FloatTypeSize(t), n) << int(t);
}

// ---- the common frame -------------------------------------------------------------------------

TEST_F(SearchTest, FoundMatchMovesOnlyTheCaret) {
  LoadText("0123456789 abc 0123456789");
  control->SetSelection(2, 4, true);
  // The caret is put in the character area so that a search which switched to the hex area would
  // be noticed.
  Q::InHexArea(*control) = false;
  const auto before = Bytes();
  // Loading and selecting may have raised events of their own; the list is emptied so that it
  // holds what the search raises.
  events.Clear();
  ASSERT_TRUE(control->SearchText("abc", false));
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"caret"}));
  EXPECT_EQ(Caret(), 11);
  // The caret lands on the high digit of the byte it was moved to.
  EXPECT_TRUE(Q::CaretHigh(*control));
  EXPECT_FALSE(Q::InHexArea(*control));
  EXPECT_TRUE(Q::Selected(*control));
  EXPECT_EQ(Q::SelStart(*control), 2);
  EXPECT_EQ(Q::SelEnd(*control), 4);
  EXPECT_EQ(Bytes(), before);
  EXPECT_FALSE(control->GetModified());
}

TEST_F(SearchTest, FailedSearchLeavesTheCaretWhereItWas) {
  LoadText("abc def");
  // A start other than 0 shows a failed search that resets the caret.
  control->SetOffset(3);
  EXPECT_FALSE(control->SearchText("xyz", false));
  EXPECT_EQ(Caret(), 3);
  EXPECT_FALSE(control->SearchHex("FFFF", false));
  EXPECT_FALSE(control->SearchInt(99, false));
  // The default type is an eight-byte double and the data has seven bytes, so no position can hold
  // one.
  EXPECT_FALSE(control->SearchFloat(99.0L, false));
  EXPECT_EQ(Caret(), 3);
}

TEST_F(SearchTest, FindNextContinuesOneByteBehindTheCaretSoOverlapsAreFound) {
  LoadText("aaaa");
  std::vector<int32_t> found;
  bool next = false;
  // The first call starts at the beginning, later ones at caret + 1. Stepping by the pattern
  // length instead would skip the match at 1. The fourth call starts at 3, where a single byte is
  // left, and its failure keeps the caret at 2.
  while (control->SearchHex("6161", next)) {
    found.push_back(Caret());
    next = true;
  }
  EXPECT_EQ(found, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Caret(), 2);
}

TEST_F(SearchTest, FindNextFromTheLastByteFindsNothing) {
  LoadText("abab");
  control->SetOffset(3);
  // With the wildcard on, 3F matches any byte, so the second search can fail only because no byte
  // is left behind the caret.
  control->HexSearchOptions.UseWildcard = true;
  EXPECT_FALSE(control->SearchHex("62", true));
  EXPECT_FALSE(control->SearchHex("3F", true));
  control->IntSearchOptions.IntType = itByte;
  EXPECT_FALSE(control->SearchInt('b', true));
  EXPECT_EQ(Caret(), 3);
  // Without find-next the caret plays no part as a start: the search begins at 0 and meets the 'b'
  // at 1, although the caret stood on the one at 3.
  EXPECT_TRUE(control->SearchInt('b', false));
  EXPECT_EQ(Caret(), 1);
}

TEST_F(SearchTest, InSelectionWithoutASelectionFindsNothing) {
  LoadText("abc abc");
  control->TextSearchOptions.InSelection = true;
  control->HexSearchOptions.InSelection = true;
  control->IntSearchOptions.InSelection = true;
  control->FloatSearchOptions.InSelection = true;
  EXPECT_FALSE(control->SearchText("abc", false));
  // An empty pattern would match at the start of any usable range, so its failure shows that a
  // missing selection gives no range at all, rather than the whole data.
  EXPECT_FALSE(control->SearchText("", false));
  EXPECT_FALSE(control->SearchHex("61", false));
  EXPECT_FALSE(control->SearchHex("", false));
  control->IntSearchOptions.IntType = itByte;
  EXPECT_FALSE(control->SearchInt('a', false));
  EXPECT_EQ(Caret(), 0);
}

TEST_F(SearchTest, InSelectionSearchesOnlyInsideTheSelection) {
  LoadText("ab ab ab ab");
  control->HexSearchOptions.InSelection = true;
  // Both ends belong to the selection, here bytes 4 to 8. The "ab" at 3 starts before it, so the
  // one at 6 is the first that counts; the one at 9 starts behind it.
  control->SetSelection(4, 8, true);
  ASSERT_TRUE(control->SearchHex("6162", false));
  EXPECT_EQ(Caret(), 6);
  // Find-next with the caret inside goes on behind it; the match must end inside the selection.
  EXPECT_FALSE(control->SearchHex("6162", true));
  control->SetOffset(0);
  ASSERT_TRUE(control->SearchHex("6162", true));  // caret outside: from the selection's start
  EXPECT_EQ(Caret(), 6);
}

TEST_F(SearchTest, PatternLongerThanTheRangeFindsNothing) {
  LoadText("abc");
  control->TextSearchOptions.WholeWord = false;
  EXPECT_FALSE(control->SearchText("abcd", false));
  // Three bytes are loaded, while this type needs eight and the extended type below ten. A
  // fixed-width search has to compare its width with the range before it reads.
  control->IntSearchOptions.IntType = itInt64;
  EXPECT_FALSE(control->SearchInt(0, false));
  control->FloatSearchOptions.FloatType = ftExtended;
  EXPECT_FALSE(control->SearchFloat(0.0L, false));
}

TEST_F(SearchTest, EmptyDataFindsNothing) {
  // Nothing has been loaded. The empty patterns must fail too, since there is no byte for the
  // caret to stand on.
  EXPECT_FALSE(control->SearchText("", false));
  EXPECT_FALSE(control->SearchHex("", false));
  EXPECT_FALSE(control->SearchInt(0, false));
  EXPECT_FALSE(control->SearchFloat(0.0L, false));
}

TEST_F(SearchTest, EmptyPatternIsFoundAtTheStartOfTheRange) {
  LoadText("ab  cd");
  control->SetOffset(1);
  ASSERT_TRUE(control->SearchHex("", true));
  EXPECT_EQ(Caret(), 2);
  // For text the position must pass the whole-word test: offset 3 lies between two blanks.
  control->SetOffset(1);
  // Offset 2 is refused because the byte before it is the letter 'b'. At 3 both neighbours are
  // blanks.
  ASSERT_TRUE(control->SearchText("", true));
  EXPECT_EQ(Caret(), 3);
}

TEST_F(SearchTest, EmptyPatternAfterTheLastByteIsNotReportedAsFound) {
  // The only candidate would be one past the data, where the caret cannot go.
  LoadText("ab c ");
  // The next start is 5, equal to the data size. The byte before it is a blank, so the whole-word
  // test would let the text search through, and the end of the data is what refuses both.
  control->SetOffset(4);
  EXPECT_FALSE(control->SearchHex("", true));
  EXPECT_FALSE(control->SearchText("", true));
  EXPECT_EQ(Caret(), 4);
}

// ---- text -------------------------------------------------------------------------------------

TEST_F(SearchTest, DefaultTextSearchFindsWholeWordsInEitherCase) {
  struct Case {
    const char* data;
    int32_t expected;  // -1: not found
  };
  // Letters and digits are word characters, so "1abc" and "abc1" fail. An underscore and bytes
  // from 0x80 up are not, so "ab-abc_x" matches at 3. The "\x80" literal is split because a, b and
  // c are hex digits and would be read as part of the escape.
  const Case cases[] = {
      {"x ABC y", 2}, {"xABCy", -1}, {"ABC", 0},         {"x abc", 2},       {"abcd abc", 5},
      {"1abc", -1},   {"abc1", -1},  {"\x80" "abc\xFF", 1}, {"ab-abc_x", 3}, {"aBc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    LoadText(c.data);
    EXPECT_EQ(control->SearchText("abc", false), c.expected >= 0);
    if (c.expected >= 0) {
      EXPECT_EQ(Caret(), c.expected);
    }
  }
}

TEST_F(SearchTest, WholeWordLooksAtNeighboursOutsideTheSelection) {
  LoadText("xabc abc");
  control->TextSearchOptions.InSelection = true;
  control->SetSelection(1, 3, true);
  // The selection holds exactly "abc", but the byte before it is 'x'. The selection limits where a
  // match may lie, not where its neighbours are looked up.
  EXPECT_FALSE(control->SearchText("abc", false));
  // Here a blank precedes the match and the data ends behind it; the end of the data counts as a
  // word boundary.
  control->SetSelection(5, 7, true);
  ASSERT_TRUE(control->SearchText("abc", false));
  EXPECT_EQ(Caret(), 5);
}

TEST_F(SearchTest, MatchCaseComparesTheBytesAsTheyAre) {
  LoadText("ABC abc");
  control->TextSearchOptions.MatchCase = true;
  ASSERT_TRUE(control->SearchText("abc", false));
  EXPECT_EQ(Caret(), 4);
  EXPECT_FALSE(control->SearchText("aBc", false));
}

TEST_F(SearchTest, CaseFoldingTouchesOnlyAsciiLetters) {
  // 0xE9 and 0xC9 are e-acute in either case in Windows-1252; they stay different bytes.
  LoadText("\xC9t\xE9 [x]");
  // Whole-word matching is off so that the bytes themselves decide the matches below.
  control->TextSearchOptions.WholeWord = false;
  EXPECT_FALSE(control->SearchText("\xE9T\xE9", false));
  ASSERT_TRUE(control->SearchText("\xC9T\xE9", false));
  EXPECT_EQ(Caret(), 0);
  // '[' and '{' differ in the bit that tells the cases of a letter apart; they stay different.
  ASSERT_TRUE(control->SearchText("[X]", false));
  EXPECT_EQ(Caret(), 4);
  // Setting bit 0x20 in every byte would turn 5B into 7B, and C9 into E9 above. The folding has to
  // check for a letter first.
  EXPECT_FALSE(control->SearchText("{x}", false));
  LoadText("{x}");
  EXPECT_FALSE(control->SearchText("[x]", false));
}

TEST_F(SearchTest, WildcardWithLengthThreeStandsForThreeBytes) {
  control->TextSearchOptions.UseWildcard = true;
  control->TextSearchOptions.WholeWord = false;
  control->TextSearchOptions.WildcardLen = 3;
  struct Case {
    const char* data;
    int32_t expected;
  };
  // With length 3 the pattern "a?b" spans exactly five bytes, so two or four bytes between the
  // letters fail. In the last case the start at 1 fails because the fifth byte is a blank, and the
  // question marks in the data are matched like any other bytes.
  const Case cases[] = {
      {"zzA\x01\x02\x03" "bzz", 2}, {"a123B", 0}, {"a12b", -1}, {"a1234b", -1}, {"xa12b a???b", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    LoadText(c.data);
    EXPECT_EQ(control->SearchText("a?b", false), c.expected >= 0);
    if (c.expected >= 0) {
      EXPECT_EQ(Caret(), c.expected);
    }
  }
}

TEST_F(SearchTest, WildcardLengthBelowOneCountsAsOne) {
  control->TextSearchOptions.UseWildcard = true;
  control->TextSearchOptions.WholeWord = false;
  LoadText("xx a1b");
  for (int32_t len : {0, -5}) {
    // A length of 0 taken literally would shorten the pattern to "ab", which the data does not
    // contain.
    control->TextSearchOptions.WildcardLen = len;
    ASSERT_TRUE(control->SearchText("a?b", false)) << len;
    EXPECT_EQ(Caret(), 3);
  }
  control->HexSearchOptions.UseWildcard = true;
  control->HexSearchOptions.WildcardLen = 0;
  // The hex search applies the same floor to its own option: 61 3F 62 is "a?b" here.
  ASSERT_TRUE(control->SearchHex("613F62", false));
  EXPECT_EQ(Caret(), 3);
}

TEST_F(SearchTest, HugeWildcardLengthIsRefusedWithoutBuildingThePattern) {
  LoadText("a1b");
  control->TextSearchOptions.UseWildcard = true;
  control->TextSearchOptions.WildcardLen = std::numeric_limits<int32_t>::max();
  // Ten wildcards of 2147483647 bytes make about 21 billion. A 32-bit product would wrap to -10
  // and look shorter than the three bytes of data, so the length must be worked out without
  // wrapping, before anything is allocated.
  EXPECT_FALSE(control->SearchText("??????????", false));
  control->TextSearchOptions.Unicode = true;
  EXPECT_FALSE(control->SearchText("??????????", false));
  control->HexSearchOptions.UseWildcard = true;
  control->HexSearchOptions.WildcardLen = std::numeric_limits<int32_t>::max();
  EXPECT_FALSE(control->SearchHex("3F3F3F3F", false));
}

TEST_F(SearchTest, LowerCaseWildcardIsNotRecognisedWithoutMatchCase) {
  LoadText("AQB AXB");
  control->TextSearchOptions.UseWildcard = true;
  control->TextSearchOptions.Wildcard = 'x';
  // A hit at 0 would mean that 'x' had matched the 'Q'. Case folding turns the pattern's letters
  // to upper case before the wildcard is looked for, so 'x' no longer occurs in it.
  ASSERT_TRUE(control->SearchText("axb", false));
  EXPECT_EQ(Caret(), 4);
  control->TextSearchOptions.MatchCase = true;
  LoadText("aqb");
  // With MatchCase on the pattern keeps its lower case, 'x' is recognised and stands for the 'q'.
  EXPECT_TRUE(control->SearchText("axb", false));
}

TEST_F(SearchTest, UnicodePatternIsSearchedAsLittleEndianCodeUnits) {
  control->TextSearchOptions.Unicode = true;
  control->TextSearchOptions.WholeWord = false;
  LoadBytes({0x41, 0x42, 0x00, 0x61, 0x00, 0x42, 0x00, 0x43});
  // The pattern is 41 00 42 00. It meets 61 00 42 00 at offset 3, which shows that the search does
  // not keep to even offsets and still folds case in Unicode mode.
  ASSERT_TRUE(control->SearchText("AB", false));
  EXPECT_EQ(Caret(), 3);
  // The euro sign of Windows-1252, the system code page, is U+20AC.
  ASSERT_EQ(SystemCodePage(), CP_WINDOWS_1252);
  LoadBytes({0x00, 0xAC, 0x20, 0x41, 0x00});
  // The characters are converted through the code page, so 80 becomes AC 20 and not 80 00. The
  // literal is split to keep the 'a' out of the hex escape.
  ASSERT_TRUE(control->SearchText("\x80" "a", false));
  EXPECT_EQ(Caret(), 1);
}

TEST_F(SearchTest, UnicodeWildcardStaysOneByte) {
  control->TextSearchOptions.Unicode = true;
  control->TextSearchOptions.WholeWord = false;
  control->TextSearchOptions.UseWildcard = true;
  // 'A?' is 41 00 3F: the last byte matches any one byte.
  LoadBytes({0x41, 0x41, 0x00, 0x7A});
  ASSERT_TRUE(control->SearchText("A?", false));
  // At 0 the second byte is 41 where the pattern has 00, so the match starts at 1 and its wildcard
  // takes the last byte, 7A.
  EXPECT_EQ(Caret(), 1);
  // One UTF-16 character needs WildcardLen 2.
  LoadBytes({0x41, 0x00, 0x10, 0x20, 0x42, 0x00});
  // The pattern is 41 00 3F 42 00, five bytes. At offset 0 it wants 42 at index 3, where the data
  // has 20. With length 2 the wildcard covers both 10 and 20.
  EXPECT_FALSE(control->SearchText("A?B", false));
  control->TextSearchOptions.WildcardLen = 2;
  ASSERT_TRUE(control->SearchText("A?B", false));
  EXPECT_EQ(Caret(), 0);
}

TEST_F(SearchTest, AUnicodeWildcardPatternFitsByTheLengthItHasOnceItsZeroBytesAreGone) {
  control->TextSearchOptions.Unicode = true;
  control->TextSearchOptions.WholeWord = false;
  control->TextSearchOptions.UseWildcard = true;
  const std::string nuls(20, '\0');
  // Behind the wildcard every zero byte goes: '?' and 20 NULs is the one byte 3F.
  LoadBytes({0x7A});
  // As plain UTF-16 this text takes 42 bytes. Refusing it by that length would be wrong, because
  // the pattern actually compared is one byte long.
  EXPECT_TRUE(control->SearchText("?" + nuls, false));
  LoadBytes({0x41, 0x00, 0x7A});
  ASSERT_TRUE(control->SearchText("A?" + nuls, false));
  EXPECT_EQ(Caret(), 0);
  // A NUL wildcard swallows the zero bytes of every copy of itself, however many it stands for.
  control->TextSearchOptions.Wildcard = '\0';
  control->TextSearchOptions.WildcardLen = std::numeric_limits<int32_t>::max();
  LoadBytes({0x30, 0x41, 0x55});
  ASSERT_TRUE(control->SearchText(std::string("A") + '\0', false));
  // Behind offset 1 there is room for two bytes, so the pattern cannot be longer than that in
  // spite of the huge WildcardLen. A length check that multiplied first would have refused it.
  EXPECT_EQ(Caret(), 1);
  // Patterns longer than the data are still refused.
  control->TextSearchOptions.Wildcard = '?';
  control->TextSearchOptions.WildcardLen = 1;
  // Three bytes are loaded. "AB" takes four as 41 00 42 00, and the four wildcards below take one
  // byte each, also four.
  EXPECT_FALSE(control->SearchText("AB", false));
  EXPECT_FALSE(control->SearchText("????", false));
}

TEST_F(SearchTest, UnicodeWholeWordTestsSingleRawBytes) {
  control->TextSearchOptions.Unicode = true;
  // The byte before 41 00 42 00 is 'x', a letter: not a whole word even in the UTF-16 sense.
  LoadBytes({'x', 0x41, 0x00, 0x42, 0x00, 0x00, 0x41, 0x00, 0x42, 0x00});
  // The match at 6 has 00 before it, which is no word character, and ends with the data.
  // Neighbours are taken as single bytes, so the lone 'x' at 0 is enough to refuse the match at 1.
  ASSERT_TRUE(control->SearchText("ab", false));
  EXPECT_EQ(Caret(), 6);
}

// ---- hex --------------------------------------------------------------------------------------

TEST_F(SearchTest, HexPatternsAreReadAsBytePairs) {
  LoadBytes({0x41, 0x00, 0x02, 0x41, 0x04, 0x41, 0x42});
  struct Case {
    const char* pattern;
    int32_t expected;
  };
  const Case cases[] = {{"4142", 5}, {"414", 3}, {"41 42", 0}, {"04", 4}, {"??", 1}, {"4143", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The caret starts at 6, a place none of the matches has, so a miss that moves it is noticed.
    // It does not influence the search, which starts at 0.
    control->SetOffset(6);
    EXPECT_EQ(control->SearchHex(c.pattern, false), c.expected >= 0);
    EXPECT_EQ(Caret(), c.expected >= 0 ? c.expected : 6);
  }
}

TEST_F(SearchTest, HexWildcardIsTheByteOfTheWildcardCharacter) {
  LoadBytes({0x41, 0x3F, 0x44, 0x41, 0x99, 0x43});
  // Without the wildcard 3F is an ordinary byte, and the 41 3F at 0 is followed by 44 rather than
  // 43.
  EXPECT_FALSE(control->SearchHex("413F43", false));
  control->HexSearchOptions.UseWildcard = true;
  ASSERT_TRUE(control->SearchHex("413F43", false));
  EXPECT_EQ(Caret(), 3);
  control->HexSearchOptions.WildcardLen = 2;
  // Two free bytes and then 44 match from 0 on: 41 and 3F are taken by the wildcard.
  ASSERT_TRUE(control->SearchHex("3F44", false));
  EXPECT_EQ(Caret(), 0);
  control->HexSearchOptions.WildcardLen = 1;
  control->HexSearchOptions.Wildcard = '*';  // 0x2A
  // With '*' as the wildcard 3F is literal again and 2A takes over its part.
  EXPECT_FALSE(control->SearchHex("413F43", false));
  ASSERT_TRUE(control->SearchHex("412A43", false));
  EXPECT_EQ(Caret(), 3);
}

TEST_F(SearchTest, HexSearchNeitherFoldsCaseNorTestsWords) {
  LoadText("xabc");
  // The text options are still at their defaults, case folding and whole words, and must not
  // affect a hex search. The next match at 1 follows the letter 'x' and is accepted all the same.
  EXPECT_FALSE(control->SearchHex("414243", false));
  ASSERT_TRUE(control->SearchHex("616263", false));
  EXPECT_EQ(Caret(), 1);
}

// ---- integers ---------------------------------------------------------------------------------

TEST_F(SearchTest, IntegersMatchAfterWideningToSixtyFourBits) {
  struct Case {
    const char* name;
    TIntegerType type;
    int64_t value;
    std::vector<uint8_t> data;
    int32_t expected;
  };
  // The stored bytes are read at the width of the type, widened by its sign rule and compared as
  // 64-bit numbers. FF is thus -1 as a short int but 255 as a byte. The searched value must not be
  // cut down to the type: 1 << 32 would become 0 as a long word and falsely match at offset 0.
  const Case cases[] = {
      {"long word 1", itLongWord, 1, {0x01, 0x01, 0x00, 0x00, 0x00}, 1},
      {"small int -2", itSmallInt, -2, {0xFE, 0xFE, 0xFF}, 1},
      {"short int -1 finds FF", itShortInt, -1, {0x00, 0xFF}, 1},
      {"byte -1 finds nothing", itByte, -1, {0x00, 0xFF}, -1},
      {"byte 255 finds FF", itByte, 255, {0x00, 0xFF}, 1},
      {"short int 255 finds nothing", itShortInt, 255, {0x00, 0xFF}, -1},
      {"word 65535", itWord, 65535, {0x01, 0xFF, 0xFF}, 1},
      {"word -1 finds nothing", itWord, -1, {0xFF, 0xFF}, -1},
      {"long int min", itLongInt, INT32_MIN, {0x00, 0x00, 0x00, 0x00, 0x80}, 1},
      {"long word past 32 bits", itLongWord, int64_t{1} << 32, {0x00, 0x00, 0x00, 0x00, 0x01}, -1},
      {"int64 -1", itInt64, -1, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
      {"int64 max", itInt64, INT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBytes(c.data);
    control->IntSearchOptions.IntType = c.type;
    EXPECT_EQ(control->SearchInt(c.value, false), c.expected >= 0);
    if (c.expected >= 0) {
      EXPECT_EQ(Caret(), c.expected);
    }
  }
}

// ---- floating point ---------------------------------------------------------------------------

TEST_F(SearchTest, DoubleToleranceAcceptsCloseValuesOnly) {
  // The doubles stand at 1 and 9. The first is 0.002 away from 1.0, more than the default
  // tolerance of 0.001; the second is 0.0005 away and matches.
  LoadBytes(Concat({{0x00}, BytesOfValue(1.002), BytesOfValue(1.0005)}));
  ASSERT_TRUE(control->SearchFloat(1.0L, false));
  EXPECT_EQ(Caret(), 9);
  control->FloatSearchOptions.UseTolerance = false;
  EXPECT_FALSE(control->SearchFloat(1.0L, false));
  // The cast widens the double nearest to 1.002, which is the value stored. The literal 1.002L is
  // a closer approximation and would not compare equal.
  ASSERT_TRUE(control->SearchFloat(static_cast<long double>(1.002), false));
  EXPECT_EQ(Caret(), 1);
}

TEST_F(SearchTest, ToleranceBoundIsInclusive) {
  LoadBytes(BytesOfValue(1.5));
  // 1.5 and 0.5 have exact binary forms, so the difference to both 1.0 and 2.0 is exactly the
  // tolerance and no rounding decides the result.
  control->FloatSearchOptions.Tolerance = 0.5L;
  EXPECT_TRUE(control->SearchFloat(1.0L, false));
  EXPECT_TRUE(control->SearchFloat(2.0L, false));
  EXPECT_FALSE(control->SearchFloat(2.0L + 1e-15L, false));
}

TEST_F(SearchTest, NanNeverMatches) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  // Even an infinite tolerance must not admit NaN. Comparisons with NaN are false, so the test has
  // to ask whether the difference is at most the tolerance; asking whether it is not greater would
  // accept it.
  control->FloatSearchOptions.Tolerance = inf;
  LoadBytes(BytesOfValue(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(control->SearchFloat(0.0L, false));
  LoadBytes(BytesOfValue(1.0));
  EXPECT_FALSE(control->SearchFloat(nan, false));
  EXPECT_TRUE(control->SearchFloat(-1e300L, false));  // an infinite tolerance takes every number
  control->FloatSearchOptions.Tolerance = nan;
  EXPECT_FALSE(control->SearchFloat(1.0L, false));
  // An absolute difference is never below zero, so a negative tolerance refuses even the stored
  // 1.0 itself.
  control->FloatSearchOptions.Tolerance = -1.0L;
  EXPECT_FALSE(control->SearchFloat(1.0L, false));
}

TEST_F(SearchTest, EveryFloatFormatIsReadLittleEndianAtAnyOffset) {
  struct Case {
    const char* name;
    TFloatType type;
    std::vector<uint8_t> stored;
    long double value;
  };
  const Case cases[] = {
      {"single", ftSingle, BytesOfValue(-3.25f), -3.25L},
      {"double", ftDouble, BytesOfValue(12345.678), static_cast<long double>(12345.678)},
      {"extended", ftExtended, BytesOfValue(1e-300L, 10), 1e-300L},
      // 6-byte real: exponent 129 + 1, fraction 0.25 (bit 37), sign bit set: -2.5.
      {"real48 -2.5", ftReal48, {0x82, 0x00, 0x00, 0x00, 0x00, 0xA0}, -2.5L},
      {"real48 1.0", ftReal48, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}, 1.0L},
      // Exponent 0 is zero whatever the other bytes say.
      {"real48 zero", ftReal48, {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A}, 0.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three filler bytes put the value at offset 3, which is not aligned for any of the formats;
    // reading it through a typed pointer would break the alignment rules.
    LoadBytes(Concat({{0x5A, 0x5A, 0x5A}, c.stored, {0x5A}}));
    control->FloatSearchOptions.FloatType = c.type;
    // With the tolerance off, the decoded value has to equal the searched one exactly, so a
    // decoder that loses low bits on the way fails.
    control->FloatSearchOptions.UseTolerance = false;
    ASSERT_TRUE(control->SearchFloat(c.value, false));
    EXPECT_EQ(Caret(), 3);
    EXPECT_FALSE(control->SearchFloat(c.value + 0.5L, false));  // no byte run here holds it
  }
}

TEST_F(SearchTest, ExtendedToleranceIsComputedInExtendedPrecision) {
  // 1 + 2^-60 differs from 1 only in extended precision.
  const long double x = 1.0L + 0x1p-60L;
  LoadBytes(Concat({BytesOfValue(1.0L, 10), BytesOfValue(x, 10)}));
  control->FloatSearchOptions.FloatType = ftExtended;
  control->FloatSearchOptions.UseTolerance = false;
  // In double precision, whose step at 1 is 2^-52, both stored values would become 1.0 and the
  // first would be found. Offset 10 shows that no step narrows them.
  ASSERT_TRUE(control->SearchFloat(x, false));
  EXPECT_EQ(Caret(), 10);
  control->FloatSearchOptions.UseTolerance = true;
  control->FloatSearchOptions.Tolerance = 0x1p-61L;
  // Both stored values lie exactly 2^-61 from the searched one, right on the inclusive bound, so
  // the earlier one wins.
  ASSERT_TRUE(control->SearchFloat(1.0L + 0x1p-61L, false));
  EXPECT_EQ(Caret(), 0);
}

TEST_F(SearchTest, SignedZerosAreEqual) {
  LoadBytes(BytesOfValue(-0.0));
  control->FloatSearchOptions.UseTolerance = false;
  // Negative zero is stored as seven 00 bytes and 80. Comparing the byte patterns would miss it;
  // comparing the numbers finds it.
  EXPECT_TRUE(control->SearchFloat(0.0L, false));
}

}  // namespace

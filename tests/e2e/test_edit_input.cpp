// SPDX-License-Identifier: MIT
// What quindle-edit accepts from its user as a number (offsets, search values) or as hex text
// from the clipboard: the forms it reads and the text it refuses rather than guess at.
#include "FindDialog.h"
#include "HexText.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <string>

namespace {

// Three tables of texts run through ParseInteger, ParseFloat and ParseHexBytes, one test for each
// row, named after the row. The optional in a row is the expected result; when it is empty, the
// parser must return false and leave its output argument alone, which shows because that argument
// is filled with a known value beforehand. The hex rows compare the error text as well, so an
// accepted text must also leave the error empty. A last test covers the way back, from bytes to
// text with FormatHexBytes.
struct TIntegerCase {
  const char* Name;
  const char* Text;
  std::optional<int64_t> Value;  // empty: refused
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TIntegerCase; otherwise a failing row is reported as a dump of the struct's bytes.
void PrintTo(const TIntegerCase& c, std::ostream* os) { *os << c.Name; }

class IntegerInput : public testing::TestWithParam<TIntegerCase> {};

TEST_P(IntegerInput, ReadsTheValueOrRefusesTheText) {
  const TIntegerCase& c = GetParam();
  // No row expects 12345, so an accepted text cannot pass with the value left unwritten; the
  // fallback in value_or below must be the same number.
  int64_t value = 12345;
  const bool read = ParseInteger(QString::fromLatin1(c.Text), value);
  ASSERT_EQ(read, c.Value.has_value());
  EXPECT_EQ(value, c.Value.value_or(12345)) << "a refused text must leave the value alone";
}

// The limits: 0xFFFFFFFFFFFFFFFF fills all 64 bits and reads as -1, while 18446744073709551616 is
// 2^64, one more than 64 bits hold. "1Fh" is 1 * 16 + 15 = 31, but "1F" has no hex mark and is
// refused. The names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerInput,
    testing::Values(TIntegerCase{"Decimal", "42", 42}, TIntegerCase{"DecimalWithBlanksAround", " 42 ", 42},
                    TIntegerCase{"Negative", "-2", -2}, TIntegerCase{"ExplicitPlus", "+7", 7},
                    TIntegerCase{"HexWith0x", "0x1F", 31}, TIntegerCase{"HexWithDollar", "$1f", 31},
                    TIntegerCase{"HexWithTrailingH", "1Fh", 31}, TIntegerCase{"NegativeHex", "-0x10", -16},
                    TIntegerCase{"SmallestInt64", "-9223372036854775808", INT64_MIN},
                    TIntegerCase{"LargestUnsignedAsItsBitPattern", "0xFFFFFFFFFFFFFFFF", -1},
                    TIntegerCase{"Empty", "", std::nullopt}, TIntegerCase{"OnlyASign", "-", std::nullopt},
                    TIntegerCase{"OnlyAPrefix", "0x", std::nullopt}, TIntegerCase{"OnlyTheSuffix", "h", std::nullopt},
                    TIntegerCase{"TwoSigns", "++5", std::nullopt}, TIntegerCase{"SignAfterSign", "-+5", std::nullopt},
                    TIntegerCase{"TwoPrefixes", "0x0x5", std::nullopt}, TIntegerCase{"BlankAfterTheSign", "- 5", std::nullopt},
                    TIntegerCase{"BlankInside", "1 2", std::nullopt}, TIntegerCase{"HexDigitInDecimal", "1F", std::nullopt},
                    TIntegerCase{"Beyond64Bits", "18446744073709551616", std::nullopt},
                    TIntegerCase{"BelowSmallestInt64", "-9223372036854775809", std::nullopt}),
    [](const testing::TestParamInfo<TIntegerCase>& info) { return std::string(info.param.Name); });

struct TFloatCase {
  const char* Name;
  const char* Text;
  // A long double because the largest double is about 1.8e308 and one row expects 1e400.
  std::optional<long double> Value;
};

void PrintTo(const TFloatCase& c, std::ostream* os) { *os << c.Name; }

class FloatInput : public testing::TestWithParam<TFloatCase> {};

TEST_P(FloatInput, ReadsTheValueOrRefusesTheText) {
  const TFloatCase& c = GetParam();
  long double value = 12345;
  const bool read = ParseFloat(QString::fromLatin1(c.Text), value);
  ASSERT_EQ(read, c.Value.has_value());
  // An exact comparison: 1.5 and -2500 have exact binary forms, and 1e400 must round to the very
  // value the compiler gives the literal.
  EXPECT_EQ(value, c.Value.value_or(12345));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatInput,
    testing::Values(TFloatCase{"Fraction", "1.5", 1.5L}, TFloatCase{"Exponent", "-2.5e3", -2500.0L},
                    TFloatCase{"BeyondDoubleButWithinExtended", "1e400", 1e400L}, TFloatCase{"Empty", "", std::nullopt},
                    TFloatCase{"TrailingText", "1.5x", std::nullopt}, TFloatCase{"NotANumber", "nan", std::nullopt},
                    TFloatCase{"BeyondExtended", "1e5000", std::nullopt}),
    [](const testing::TestParamInfo<TFloatCase>& info) { return std::string(info.param.Name); });

struct THexTextCase {
  const char* Name;
  const char* Text;
  // A std::string knows its length, so expected bytes may include zeros; the Separators row passes
  // the length 5 because its last byte is one.
  std::optional<std::string> Bytes;  // empty: refused
  // Rows that are accepted leave this out, and the empty default is then what the error is
  // compared with.
  const char* Message = "";
};

void PrintTo(const THexTextCase& c, std::ostream* os) { *os << c.Name; }

class HexTextInput : public testing::TestWithParam<THexTextCase> {};

TEST_P(HexTextInput, ReadsTheBytesOrRefusesTheTextWithAMessage) {
  const THexTextCase& c = GetParam();
  quindle::AnsiString bytes = "kept";
  QString error;
  const bool read = ParseHexBytes(QString::fromUtf8(c.Text), bytes, error);
  // The parser's message is added to the failure, which tells why a text meant to be accepted was
  // refused.
  ASSERT_EQ(read, c.Bytes.has_value()) << error.toStdString();
  EXPECT_EQ(bytes, c.Bytes.value_or("kept")) << "refused text must leave the bytes alone";
  EXPECT_EQ(error.toStdString(), c.Message);
}

// Positions in messages count from 1: in "de hello" the h has index 3 and is reported as position
// 4. Pairs are counted within a group, so "de a" is refused for its "a" alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexTextInput,
    testing::Values(THexTextCase{"PairsWithBlanks", "DE AD be ef", std::string("\xde\xad\xbe\xef")},
                    THexTextCase{"OneGroup", "deadBEEF", std::string("\xde\xad\xbe\xef")},
                    THexTextCase{"Separators", "de,ad;be:ef-00", std::string("\xde\xad\xbe\xef\x00", 5)},
                    THexTextCase{"LineBreaksAndTabs", "de\r\n\tad\n", std::string("\xde\xad")},
                    THexTextCase{"PrefixedGroups", "0xDE 0Xad", std::string("\xde\xad")},
                    THexTextCase{"NotHex", "de hello", std::nullopt, "The text is not hex: \"h\" at position 4."},
                    THexTextCase{"AnOddGroup", "de a", std::nullopt,
                                 "The text is not hex bytes: \"a\" is not a whole number of byte pairs."},
                    THexTextCase{"APrefixAlone", "0x", std::nullopt,
                                 "The text is not hex bytes: \"0x\" is not a whole number of byte pairs."},
                    THexTextCase{"OnlySeparators", " ,; ", std::nullopt, "The text holds no hex bytes."},
                    THexTextCase{"Empty", "", std::nullopt, "The text holds no hex bytes."}),
    [](const testing::TestParamInfo<THexTextCase>& info) { return std::string(info.param.Name); });

TEST(HexTextOutput, WritesUpperCasePairsSeparatedByBlanks) {
  // The length 4 keeps the zero byte, at which a plain literal would end; 0x0f must keep its
  // leading zero.
  EXPECT_EQ(FormatHexBytes(std::string("\xde\xad\x00\x0f", 4)).toStdString(), "DE AD 00 0F");
  EXPECT_EQ(FormatHexBytes("").toStdString(), "");
}

}  // namespace

// SPDX-License-Identifier: MIT
// The data inspector's conversions without a window: bytes shown as each type in both byte
// orders, with the edge values, NaN, negative zero, 80-bit denormals and too few bytes; typed
// values turned into bytes, and values that do not fit refused with their reason.
#include "InspectorValues.h"

#include "host/CodePage.h"

#include <gtest/gtest.h>

#include <string>

using namespace quindle;
using namespace quindle::host;

namespace {

using F = TInspectorField;

// Two tables drive the conversions one way each: rows of bytes go through FormatInspectorField and
// are compared with the text shown, rows of typed text go through ParseInspectorField and are
// compared with the bytes or the refusal. Two round-trip tests then join them, feeding the text
// shown back into the parser and expecting the bytes it came from. Byte strings are built from
// number lists, since many contain zeros that would end a plain literal. The code page is
// Windows-1252 throughout, so the results do not depend on the machine's own.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// One row of the table of shown values. Name becomes part of the test's name, so it must be unique
// and made of letters and digits. Bytes may be longer than the field needs, as in Utf8TwoBytes,
// where the trailing 0x41 must be ignored. Shown is a bare pointer, so its text has to outlive the
// row.
struct TShowCase {
  const char* Name;
  F Field;
  std::string Bytes;
  bool BigEndian;
  const char* Shown;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of a dump of the
// struct's memory.
void PrintTo(const TShowCase& c, std::ostream* os) { *os << c.Name; }

class InspectorShows : public testing::TestWithParam<TShowCase> {};

// Two kinds of failure are kept apart. Bytes that end too early give the dash: E2 82 is a good
// start of a three-byte UTF-8 character. Bytes that are all there but mean nothing give "invalid":
// E0 80 80 is complete but overlong.
TEST_P(InspectorShows, TheBytesAsTheFieldsType) {
  const TShowCase& c = GetParam();
  EXPECT_EQ(FormatInspectorField(c.Field, c.Bytes, c.BigEndian, CP_WINDOWS_1252).toStdString(), c.Shown);
}

// What a field shows when too few bytes are left. It is a static object because the rows keep its
// c_str() pointer.
const std::string Dash = "\u2014";

// Some rows worked out: 00 80 is 0x8000 = -32768 as a little-endian Int16 and 0x0080 = 128 as a
// big-endian one. In a Real48 the first byte is the exponent with a bias of 129 and the top bit of
// the last byte is the sign, so 82 .. A0 is -(1 + 0.25) * 2^1 = -2.5. The surrogates D83D DE00
// give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The unnormal Float80 has a nonzero exponent but a
// clear integer bit, the top bit of its eighth byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectorShows,
    testing::Values(
        TShowCase{"Int8Negative", F::Int8, B({0xFF}), false, "-1"},
        TShowCase{"UInt8Max", F::UInt8, B({0xFF}), false, "255"},
        TShowCase{"Int16LittleEndian", F::Int16, B({0x00, 0x80}), false, "-32768"},
        TShowCase{"Int16BigEndian", F::Int16, B({0x00, 0x80}), true, "128"},
        TShowCase{"UInt32LittleEndian", F::UInt32, B({0x78, 0x56, 0x34, 0x12}), false, "305419896"},
        TShowCase{"UInt32BigEndian", F::UInt32, B({0x12, 0x34, 0x56, 0x78}), true, "305419896"},
        TShowCase{"Int64Min", F::Int64, B({0, 0, 0, 0, 0, 0, 0, 0x80}), false, "-9223372036854775808"},
        TShowCase{"UInt64Max", F::UInt64, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), false, "18446744073709551615"},
        TShowCase{"Int32PastTheEnd", F::Int32, B({1, 2, 3}), false, Dash.c_str()},
        TShowCase{"Float32One", F::Float32, B({0x00, 0x00, 0x80, 0x3F}), false, "1"},
        TShowCase{"Float32OneBigEndian", F::Float32, B({0x3F, 0x80, 0x00, 0x00}), true, "1"},
        TShowCase{"Float32NegativeZero", F::Float32, B({0x00, 0x00, 0x00, 0x80}), false, "-0"},
        TShowCase{"Float32NaN", F::Float32, B({0x00, 0x00, 0xC0, 0x7F}), false, "NaN"},
        TShowCase{"Float32MinusInfinity", F::Float32, B({0x00, 0x00, 0x80, 0xFF}), false, "-Inf"},
        TShowCase{"Float64Third", F::Float64, B({0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0xD5, 0x3F}), false, "0.33333333333333331"},
        TShowCase{"Float64PastTheEnd", F::Float64, B({0, 0, 0, 0, 0, 0, 0}), false, Dash.c_str()},
        TShowCase{"Float80One", F::Float80, B({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), false, "1"},
        TShowCase{"Float80SmallestDenormal", F::Float80, B({1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), false,
                  "3.64519953188247460253e-4951"},
        TShowCase{"Float80UnnormalIsInvalid", F::Float80, B({0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0x3F}), false, "invalid"},
        TShowCase{"Real48MinusTwoAndAHalf", F::Real48, B({0x82, 0x00, 0x00, 0x00, 0x00, 0xA0}), false, "-2.5"},
        TShowCase{"Real48IgnoresTheByteOrder", F::Real48, B({0x81, 0x00, 0x00, 0x00, 0x00, 0x00}), true, "1"},
        TShowCase{"Real48ZeroExponentIsZero", F::Real48, B({0x00, 0x12, 0x34, 0x56, 0x78, 0x9A}), false, "0"},
        TShowCase{"Binary", F::Binary, B({0xA5}), false, "10100101"},
        TShowCase{"Octal", F::Octal, B({0xFF}), false, "377"},
        TShowCase{"CodePageCharacter", F::CodePageChar, B({0xE9}), false, "\u00e9 U+00E9"},
        TShowCase{"CodePageControlCharacterShowsOnlyItsCode", F::CodePageChar, B({0x0A}), false, "U+000A"},
        TShowCase{"Utf8TwoBytes", F::Utf8, B({0xC3, 0xA9, 0x41}), false, "\u00e9 U+00E9"},
        TShowCase{"Utf8FourBytes", F::Utf8, B({0xF0, 0x9F, 0x98, 0x80}), false, "\U0001F600 U+1F600"},
        TShowCase{"Utf8ContinuationByteIsInvalid", F::Utf8, B({0x80}), false, "invalid"},
        TShowCase{"Utf8OverlongIsInvalid", F::Utf8, B({0xE0, 0x80, 0x80}), false, "invalid"},
        TShowCase{"Utf8CutOffRunsPastTheEnd", F::Utf8, B({0xE2, 0x82}), false, Dash.c_str()},
        TShowCase{"Utf16LittleEndian", F::Utf16LE, B({0x41, 0x00}), false, "A U+0041"},
        TShowCase{"Utf16BigEndian", F::Utf16BE, B({0x00, 0x41}), false, "A U+0041"},
        TShowCase{"Utf16SurrogatePair", F::Utf16LE, B({0x3D, 0xD8, 0x00, 0xDE}), false, "\U0001F600 U+1F600"},
        TShowCase{"Utf16LoneLowSurrogateIsInvalid", F::Utf16LE, B({0x00, 0xDE, 0x41, 0x00}), false, "invalid"},
        TShowCase{"Utf16HighSurrogateAtTheEnd", F::Utf16LE, B({0x3D, 0xD8}), false, Dash.c_str()},
        TShowCase{"NothingLeft", F::Binary, "", false, Dash.c_str()}),
    [](const testing::TestParamInfo<TShowCase>& info) { return std::string(info.param.Name); });

// One row of the table of typed values. Accepted decides how Result is read, so the two must be
// changed together; Text is UTF-8.
struct TParseCase {
  const char* Name;
  F Field;
  const char* Text;
  bool BigEndian;
  bool Accepted;
  std::string Result;  // the bytes, or the message
};

void PrintTo(const TParseCase& c, std::ostream* os) { *os << c.Name; }

class InspectorParses : public testing::TestWithParam<TParseCase> {};

// A refusal has to leave the output string alone as well as give its reason, so a caller can keep
// the bytes it had.
TEST_P(InspectorParses, ATypedValueIntoItsBytesOrRefusesIt) {
  const TParseCase& c = GetParam();
  // A marker no row expects as its bytes, so a write made before a refusal would show.
  std::string bytes = "untouched";
  QString error;
  const bool accepted = ParseInspectorField(c.Field, QString::fromUtf8(c.Text), c.BigEndian, CP_WINDOWS_1252, bytes, error);
  // Stops here on a mismatch, since Result would otherwise be compared with the wrong kind of
  // output.
  ASSERT_EQ(accepted, c.Accepted) << error.toStdString();
  if (accepted) {
    EXPECT_EQ(bytes, c.Result);
  } else {
    // The message is compared word for word, including the typed text it quotes, so rewording one
    // means changing its rows.
    EXPECT_EQ(error.toStdString(), c.Result);
    EXPECT_EQ(bytes, "untouched");
  }
}

// The Float32 limit rows sit on both sides of a rounding edge. The largest value is about
// 3.40282347e38 and half a unit above it is about 3.40282357e38, so 3.4028235e38 still rounds down
// to the largest while -3.4028236e38 is refused in place of turning into infinity. In the same way
// 1e-50 is refused because it would become zero, whereas a typed "-0" or "-inf" is a value of its
// own and is accepted. The 1e5000 and 1e-5000 rows lie outside even the 80-bit range, so they
// check that the limit is caught for narrower formats too.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectorParses,
    testing::Values(
        TParseCase{"Int8Lowest", F::Int8, "-128", false, true, B({0x80})},
        TParseCase{"Int8BelowItsRange", F::Int8, "-129", false, false, "-129 does not fit into Int8 (-128 to 127)."},
        TParseCase{"UInt8AboveItsRange", F::UInt8, "256", false, false, "256 does not fit into UInt8 (0 to 255)."},
        TParseCase{"UInt16Negative", F::UInt16, "-1", false, false, "-1 does not fit into UInt16 (no negative values)."},
        TParseCase{"Int16BigEndian", F::Int16, "-2", true, true, B({0xFF, 0xFE})},
        TParseCase{"UInt32Hex", F::UInt32, "0x12345678", false, true, B({0x78, 0x56, 0x34, 0x12})},
        TParseCase{"UInt64Max", F::UInt64, "18446744073709551615", false, true, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        TParseCase{"UInt64Overflow", F::UInt64, "18446744073709551616", false, false, "18446744073709551616 does not fit into UInt64."},
        TParseCase{"Int64Overflow", F::Int64, "9223372036854775808", false, false, "9223372036854775808 does not fit into Int64."},
        TParseCase{"NotANumber", F::Int32, "12a", false, false, "\"12a\" is not a whole number."},
        TParseCase{"Float32One", F::Float32, "1", false, true, B({0x00, 0x00, 0x80, 0x3F})},
        TParseCase{"Float32NegativeZero", F::Float32, "-0", false, true, B({0x00, 0x00, 0x00, 0x80})},
        TParseCase{"Float32NaN", F::Float32, "nan", false, true, B({0x00, 0x00, 0xC0, 0x7F})},
        TParseCase{"Float32TooLarge", F::Float32, "1e39", false, false, "1e39 does not fit into Float32."},
        TParseCase{"Float32TooSmallToBeNonZero", F::Float32, "1e-50", false, false, "1e-50 does not fit into Float32."},
        TParseCase{"Float32AHalfUnitPastTheLargestRoundsToIt", F::Float32, "3.4028235e38", false, true, B({0xFF, 0xFF, 0x7F, 0x7F})},
        TParseCase{"Float32PastTheLargestByHalfAUnit", F::Float32, "-3.4028236e38", false, false, "-3.4028236e38 does not fit into Float32."},
        TParseCase{"Float32BeyondTheWidestFormat", F::Float32, "1e5000", false, false, "1e5000 does not fit into Float32."},
        TParseCase{"Float64BelowTheWidestFormat", F::Float64, "-1e-5000", false, false, "-1e-5000 does not fit into Float64."},
        TParseCase{"Float80TooLarge", F::Float80, "1e5000", false, false, "1e5000 does not fit into Float80."},
        TParseCase{"Float80TooLargeNegative", F::Float80, "-1e5000", false, false, "-1e5000 does not fit into Float80."},
        TParseCase{"Float80TooSmallToBeNonZero", F::Float80, "1e-5000", false, false, "1e-5000 does not fit into Float80."},
        TParseCase{"Float80Infinity", F::Float80, "-inf", false, true, B({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF})},
        TParseCase{"Float64BigEndian", F::Float64, "1", true, true, B({0x3F, 0xF0, 0, 0, 0, 0, 0, 0})},
        TParseCase{"Float80SmallestDenormal", F::Float80, "3.64519953188247460253e-4951", false, true, B({1, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        TParseCase{"Real48MinusTwoAndAHalf", F::Real48, "-2.5", false, true, B({0x82, 0x00, 0x00, 0x00, 0x00, 0xA0})},
        TParseCase{"Real48NaNDoesNotFit", F::Real48, "nan", false, false, "nan does not fit into Real48."},
        TParseCase{"Real48TooLarge", F::Real48, "1e40", false, false, "1e40 does not fit into Real48."},
        TParseCase{"FloatGarbage", F::Float64, "1.5x", false, false, "\"1.5x\" is not a number."},
        TParseCase{"Binary", F::Binary, "10100101", false, true, B({0xA5})},
        TParseCase{"BinaryTooWide", F::Binary, "111111111", false, false, "111111111 does not fit into one byte."},
        TParseCase{"Octal", F::Octal, "377", false, true, B({0xFF})},
        TParseCase{"CodePageCharacter", F::CodePageChar, "\u00e9", false, true, B({0xE9})},
        TParseCase{"CodePageCharacterMissing", F::CodePageChar, "\u65e5", false, false, "\"\u65e5\" has no byte in this code page."},
        TParseCase{"TwoCharacters", F::Utf8, "ab", false, false, "Type exactly one character."},
        TParseCase{"Utf8", F::Utf8, "\u20ac", false, true, B({0xE2, 0x82, 0xAC})},
        TParseCase{"Utf16BigEndianSurrogatePair", F::Utf16BE, "\U0001F600", false, true, B({0xD8, 0x3D, 0xDE, 0x00})}),
    [](const testing::TestParamInfo<TParseCase>& info) { return std::string(info.param.Name); });

// The largest and smallest magnitudes of each float format, of either sign, as shown and typed
// back unchanged.
TEST(InspectorRoundTrip, EachFloatFormatsExtremesWriteBackAsShown) {
  // The extremes are where too few shown digits do harm: the largest Float32 is one unit below
  // infinity, so a text rounded up too far would be refused on the way back, and a smallest
  // denormal could be lost to zero. The smallest Real48 has exponent byte 1, because exponent byte
  // 0 means zero whatever the other bytes hold.
  const struct {
    const char* name;
    F field;
    std::string bytes;  // little-endian, the 6-byte real in its one layout
  } cases[] = {
      {"Float32 largest", F::Float32, B({0xFF, 0xFF, 0x7F, 0x7F})},
      {"Float32 most negative", F::Float32, B({0xFF, 0xFF, 0x7F, 0xFF})},
      {"Float32 smallest normal", F::Float32, B({0x00, 0x00, 0x80, 0x00})},
      {"Float32 smallest denormal", F::Float32, B({0x01, 0x00, 0x00, 0x00})},
      {"Float32 negative smallest denormal", F::Float32, B({0x01, 0x00, 0x00, 0x80})},
      {"Float64 largest", F::Float64, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F})},
      {"Float64 most negative", F::Float64, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF})},
      {"Float64 smallest normal", F::Float64, B({0, 0, 0, 0, 0, 0, 0x10, 0x00})},
      {"Float64 smallest denormal", F::Float64, B({0x01, 0, 0, 0, 0, 0, 0, 0})},
      {"Float80 largest", F::Float80, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F})},
      {"Float80 most negative", F::Float80, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF})},
      {"Float80 smallest normal", F::Float80, B({0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00})},
      {"Float80 negative smallest denormal", F::Float80, B({0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x80})},
      {"Real48 largest", F::Real48, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
      {"Real48 most negative", F::Real48, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"Real48 smallest", F::Real48, B({0x01, 0x00, 0x00, 0x00, 0x00, 0x00})},
      {"Real48 negative smallest", F::Real48, B({0x01, 0x00, 0x00, 0x00, 0x00, 0x80})},
  };
  for (const auto& c : cases) {
    for (bool big : {false, true}) {
      std::string stored = c.bytes;
      // Big-endian is the whole value reversed: 00 00 80 00 becomes 00 80 00 00. Real48 ignores
      // the byte order, so its bytes stay as they are and both passes must give the same result.
      if (big && c.field != F::Real48) stored.assign(c.bytes.rbegin(), c.bytes.rend());
      const QString shown = FormatInspectorField(c.field, stored, big, CP_WINDOWS_1252);
      std::string bytes;
      QString error;
      // The text goes to the parser exactly as shown, in the same byte order, so a shown form the
      // parser does not read fails here with its reason.
      ASSERT_TRUE(ParseInspectorField(c.field, shown, big, CP_WINDOWS_1252, bytes, error))
          << c.name << (big ? " big-endian " : " ") << shown.toStdString() << ": " << error.toStdString();
      // Compared with the stored bytes, not the table's, as the parser also writes in the chosen
      // order.
      EXPECT_EQ(bytes, stored) << c.name << (big ? " big-endian " : " ") << shown.toStdString();
    }
  }
}

// Every number shown reads back as the same bytes, in both byte orders.
TEST(InspectorRoundTrip, EveryNumberShownParsesBackToItsBytes) {
  // Ten bytes each, the width of a Float80, so no field runs past the end and shows the dash.
  // Narrower fields use the leading bytes: the first sample as Int16 is 01 02, which is 513
  // little-endian and 258 big-endian.
  const std::string samples[] = {B({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88, 0x09, 0x0A}),
                                 B({0xFF, 0xFE, 0x7F, 0x80, 0x00, 0x11, 0x99, 0xBF, 0xFF, 0x3F}),
                                 B({0x83, 0x14, 0xAE, 0x47, 0xE1, 0x7A, 0x84, 0xC0, 0x00, 0x40})};
  // The character fields are left out: they show the character with its code, as in "A U+0041",
  // while the parser takes exactly one character.
  const F fields[] = {F::Int8,    F::UInt8,   F::Int16,   F::UInt16, F::Int32,  F::UInt32, F::Int64,
                      F::UInt64,  F::Float32, F::Float64, F::Float80, F::Real48, F::Binary, F::Octal};
  for (const std::string& sample : samples)
    for (F field : fields)
      for (bool big : {false, true}) {
        const QString shown = FormatInspectorField(field, sample, big, CP_WINDOWS_1252);
        // A NaN is written back as the one quiet NaN; an unsupported 80-bit form has no value.
        if (shown == "NaN" || shown == "invalid") continue;
        std::string bytes;
        QString error;
        ASSERT_TRUE(ParseInspectorField(field, shown, big, CP_WINDOWS_1252, bytes, error))
            << InspectorFieldName(field).toStdString() << " " << shown.toStdString() << ": " << error.toStdString();
        // The fields are one to ten bytes wide, so the length of the parser's output picks how
        // much of the sample to compare. This holds for big-endian too, as the value was read from
        // the front of the sample in that order.
        EXPECT_EQ(bytes, sample.substr(0, bytes.size())) << InspectorFieldName(field).toStdString() << " " << shown.toStdString();
      }
}

}  // namespace

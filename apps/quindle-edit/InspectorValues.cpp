// SPDX-License-Identifier: MIT
// The data inspector's conversions between bytes and the text of each type. The floating-point
// formats go through the control's own readers and writers of stored numbers.
#include "InspectorValues.h"

#include "Quindle/QuindleSearchEngine.h"
#include "host/CodePage.h"

#include <QList>
#include <QObject>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace quindle;
using namespace quindle::host;

namespace {

// The size in bytes and the signedness are all the integer code needs to know about a type.
struct TIntegerLayout {
  int Size;
  bool Signed;
};

// Doubles as the test for an integer field: false means the field is another kind, and layout is
// then left alone. Formatting and parsing both ask this first.
bool IntegerLayout(TInspectorField field, TIntegerLayout& layout) {
  switch (field) {
    case TInspectorField::Int8: layout = {1, true}; return true;
    case TInspectorField::UInt8: layout = {1, false}; return true;
    case TInspectorField::Int16: layout = {2, true}; return true;
    case TInspectorField::UInt16: layout = {2, false}; return true;
    case TInspectorField::Int32: layout = {4, true}; return true;
    case TInspectorField::UInt32: layout = {4, false}; return true;
    case TInspectorField::Int64: layout = {8, true}; return true;
    case TInspectorField::UInt64: layout = {8, false}; return true;
    default: return false;
  }
}

// Works like IntegerLayout for the four stored floating-point formats; false leaves type
// untouched.
bool FloatLayout(TInspectorField field, TFloatType& type) {
  switch (field) {
    case TInspectorField::Float32: type = ftSingle; return true;
    case TInspectorField::Float64: type = ftDouble; return true;
    case TInspectorField::Float80: type = ftExtended; return true;
    case TInspectorField::Real48: type = ftReal48; return true;
    default: return false;
  }
}

// The stored bytes in little-endian order; the 6-byte real has one fixed layout.
std::string InMemoryOrder(std::string_view bytes, bool reverse) {
  std::string out(bytes);
  if (reverse) std::reverse(out.begin(), out.end());
  return out;
}

// Collects the bytes from the most significant one down, wherever the byte order puts it. For 34
// 12 in little-endian order it reads index 1, then index 0, giving 0x1234. The caller must have
// checked that at least size bytes are there.
uint64_t ReadUnsigned(std::string_view bytes, int size, bool bigEndian) {
  uint64_t v = 0;
  for (int k = 0; k < size; ++k) {
    // Without the unsigned cast a byte of 0x80 or more could be sign-extended and set all the
    // higher bits of v.
    const uint8_t b = static_cast<uint8_t>(bytes[bigEndian ? k : size - 1 - k]);
    v = (v << 8) | b;
  }
  return v;
}

// The inverse of ReadUnsigned, from the least significant byte up. For 0x1234 in big-endian order,
// 34 goes to index 1 and 12 to index 0. Bits above size bytes are dropped, so callers check the
// range first.
std::string WriteUnsigned(uint64_t v, int size, bool bigEndian) {
  std::string out(static_cast<size_t>(size), '\0');
  for (int k = 0; k < size; ++k) out[bigEndian ? size - 1 - k : k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  return out;
}

QString FormatFloat(long double v, int digits) {
  // NaN and the infinities get fixed spellings instead of those of the C library. ParseFloatText
  // accepts the same words, so such a line can be written back as shown.
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lg", digits, v);
  return QString::fromLatin1(text);
}

// Enough significant digits for each format that reading the text back gives the same stored
// value: a mantissa of 24 bits needs 9, one of 53 bits needs 17, and one of 64 bits needs 21.
int Digits(TFloatType type) {
  switch (type) {
    case ftSingle: return 9;
    case ftDouble: return 17;
    case ftReal48: return 14;
    case ftExtended: return 21;
  }
  return 17;
}

// An 80-bit value whose explicit integer bit disagrees with its exponent is no number the
// processor accepts (an unnormal or a pseudo-denormal); it is shown as such, not as a value.
bool IsUnsupportedExtended(const std::string& le) {
  // Expects ten bytes in little-endian order. The last two hold the sign and a 15-bit exponent,
  // and the mask removes the sign. For 1.0 the bytes end in 80 FF 3F: the exponent is 0x3FFF and
  // the integer bit is set, so the value passes.
  const int exponent = (static_cast<uint8_t>(le[9]) << 8 | static_cast<uint8_t>(le[8])) & 0x7FFF;
  const bool integerBit = (static_cast<uint8_t>(le[7]) & 0x80) != 0;
  // Zero and the denormals have a zero exponent and a clear integer bit, so a zero exponent must
  // not count as unsupported.
  return exponent != 0 && !integerBit;
}

// The length of the UTF-8 sequence that starts with b, or 0 for a byte no sequence starts with.
int Utf8Length(uint8_t b) {
  if (b < 0x80) return 1;
  // C0 and C1 are left out because they could only begin overlong forms, and the four-byte range
  // stops at F4 because higher lead bytes would pass U+10FFFF. Continuation bytes, 80 to BF, fall
  // through to 0.
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Control characters have no visible shape, so they appear as the code alone: a line feed is
// "U+000A", while 'A' gives "A U+0041". Four digits is the minimum width; U+1F600 takes five.
QString CodePointText(char32_t c) {
  const QString shown = c < 0x20 || c == 0x7F ? QString() : QString::fromUcs4(&c, 1);
  const QString code = QStringLiteral("U+%1").arg(static_cast<uint32_t>(c), 4, 16, QLatin1Char('0')).toUpper();
  return shown.isEmpty() ? code : shown + ' ' + code;
}

QString FormatUtf8(std::string_view bytes) {
  if (bytes.empty()) return PastTheEnd;
  const int length = Utf8Length(static_cast<uint8_t>(bytes[0]));
  if (length == 0) return QObject::tr("invalid");
  // A sequence cut off by the end of the data is reported as past the end and not as invalid,
  // since its first byte is a proper start.
  if (static_cast<int>(bytes.size()) < length) return PastTheEnd;
  const QByteArray sequence(bytes.data(), length);
  const QString text = QString::fromUtf8(sequence);
  // Qt replaces a malformed sequence (bad continuation, overlong, surrogate) with U+FFFD.
  if (text.size() == 0 || text.contains(QChar(0xFFFD)) || text.toUtf8() != sequence) return QObject::tr("invalid");
  return CodePointText(text.toUcs4().front());
}

// Reads one unit, and a second only when the first is a high surrogate. In little-endian order 3D
// D8 00 DE gives D83D and DE00, which combine to U+1F600. A low surrogate in first place, or a
// high one without its partner, is invalid.
QString FormatUtf16(std::string_view bytes, bool bigEndian) {
  if (bytes.size() < 2) return PastTheEnd;
  const auto unit = [&](size_t at) { return static_cast<char16_t>(ReadUnsigned(bytes.substr(at), 2, bigEndian)); };
  const char16_t first = unit(0);
  if (QChar::isLowSurrogate(first)) return QObject::tr("invalid");
  if (!QChar::isHighSurrogate(first)) return CodePointText(first);
  if (bytes.size() < 4) return PastTheEnd;
  const char16_t second = unit(2);
  if (!QChar::isLowSurrogate(second)) return QObject::tr("invalid");
  return CodePointText(QChar::surrogateToUcs4(first, second));
}

// One character of the code page: two bytes where the page has double-byte characters and the
// two make one, else one byte.
QString FormatCodePageChar(std::string_view bytes, int codePage) {
  if (bytes.empty()) return PastTheEnd;
  // A pair is tried only when the first byte is 0x80 or above. If the two bytes do not convert to
  // exactly one character, the code below tries the first byte alone.
  if (IsDoubleByteCodePage(codePage) && bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) >= 0x80) {
    const std::u16string pair = AnsiToUnicode(bytes.substr(0, 2), codePage);
    if (pair.size() == 1 && pair[0] != u'?' && pair[0] != 0xFFFD) return CodePointText(pair[0]);
  }
  const std::u16string one = AnsiToUnicode(bytes.substr(0, 1), codePage);
  // A question mark counts as the converter's substitute for a byte without a character, unless
  // the byte itself is a question mark.
  if (one.size() != 1 || (one[0] == u'?' && bytes[0] != '?') || one[0] == 0xFFFD) return QObject::tr("none");
  return CodePointText(one[0]);
}

QString Trimmed(const QString& text) { return text.trimmed(); }

// Decimal with an optional sign, or hexadecimal after 0x.
bool ParseUnsigned(const QString& text, uint64_t& value) {
  const std::string s = Trimmed(text).toStdString();
  // from_chars does not know the 0x prefix, so it is skipped here and the base set to 16. A bare
  // "0x" is too short for this test and is read as decimal, where it stops at the x and is
  // refused.
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  const char* first = s.data() + (hex ? 2 : 0);
  const char* last = s.data() + s.size();
  const auto [end, ec] = std::from_chars(first, last, value, hex ? 16 : 10);
  // Requiring end to reach last refuses text with a valid start only, such as "12x".
  return ec == std::errc() && end == last && first != last;
}

// Reports overflow apart from other failures, so the caller can tell a number that is too large
// from text that is no number. The narrower limits of the smaller types are checked by the caller.
bool ParseSigned(const QString& text, int64_t& value, bool& outOfRange) {
  const std::string s = Trimmed(text).toStdString();
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
  outOfRange = ec == std::errc::result_out_of_range;
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// A decimal beyond the 80-bit range reads as an infinity or a zero with ERANGE: it fits no format,
// whereas a typed "inf" is a value. A result among the denormals keeps its value.
bool ParseFloatText(const QString& text, long double& value, bool& outOfRange) {
  const std::string s = Trimmed(text).toStdString();
  outOfRange = false;
  if (s.empty()) return false;
  char* end = nullptr;
  // strtold sets errno on a range error but does not clear it on success, so an older value would
  // be mistaken for a failure of this call.
  errno = 0;
  value = std::strtold(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return false;
  // With 80-bit long doubles "1e5000" gives an infinity and "1e-5000" a zero, both with ERANGE,
  // and both are refused. A typed "inf" or "0" gives the same values without ERANGE and passes.
  outOfRange = errno == ERANGE && (std::isinf(value) || value == 0.0L);
  return !outOfRange;
}

// Exactly one character (a surrogate pair counts as one) of the typed text.
bool OneCharacter(const QString& text, char32_t& c) {
  // Counts code points, so a letter followed by a separate combining mark is two and is refused.
  // The text is not trimmed, which lets a blank be entered as the character.
  const QList<uint> units = text.toUcs4();
  if (units.size() != 1) return false;
  c = units.front();
  return true;
}

// Returns false so that a caller can set the message and leave in one statement.
bool Fail(QString& error, const QString& message) {
  error = message;
  return false;
}

}  // namespace

// These names serve as the row labels, appear in the messages and form the object names of the
// dock's lines, so changing one changes all three. They are not translated.
QString InspectorFieldName(TInspectorField field) {
  switch (field) {
    case TInspectorField::Int8: return QStringLiteral("Int8");
    case TInspectorField::UInt8: return QStringLiteral("UInt8");
    case TInspectorField::Int16: return QStringLiteral("Int16");
    case TInspectorField::UInt16: return QStringLiteral("UInt16");
    case TInspectorField::Int32: return QStringLiteral("Int32");
    case TInspectorField::UInt32: return QStringLiteral("UInt32");
    case TInspectorField::Int64: return QStringLiteral("Int64");
    case TInspectorField::UInt64: return QStringLiteral("UInt64");
    case TInspectorField::Float32: return QStringLiteral("Float32");
    case TInspectorField::Float64: return QStringLiteral("Float64");
    case TInspectorField::Float80: return QStringLiteral("Float80");
    case TInspectorField::Real48: return QStringLiteral("Real48");
    case TInspectorField::Binary: return QStringLiteral("Binary");
    case TInspectorField::Octal: return QStringLiteral("Octal");
    case TInspectorField::CodePageChar: return QStringLiteral("Character");
    case TInspectorField::Utf8: return QStringLiteral("UTF-8");
    case TInspectorField::Utf16LE: return QStringLiteral("UTF-16 LE");
    case TInspectorField::Utf16BE: return QStringLiteral("UTF-16 BE");
  }
  return {};
}

// Tries the integer types, then the floating-point ones, then the fields that start from a single
// byte. Each branch checks the length it needs before reading, so bytes may be shorter than the
// type or empty.
QString FormatInspectorField(TInspectorField field, std::string_view bytes, bool bigEndian, int codePage) {
  TIntegerLayout layout{};
  if (IntegerLayout(field, layout)) {
    if (static_cast<int>(bytes.size()) < layout.Size) return PastTheEnd;
    const uint64_t u = ReadUnsigned(bytes, layout.Size, bigEndian);
    if (!layout.Signed) return QString::number(u);
    // Moves the value's sign bit to bit 63, and the arithmetic shift back copies it downwards. For
    // Int8 with the byte FE the shift is 56 and the result is -2; for Int64 the shift is 0.
    const int shift = 64 - 8 * layout.Size;
    return QString::number(static_cast<int64_t>(u << shift) >> shift);
  }
  TFloatType type{};
  if (FloatLayout(field, type)) {
    const auto size = static_cast<size_t>(FloatTypeSize(type));
    if (bytes.size() < size) return PastTheEnd;
    // Only the bytes of the type are reversed, not the whole run from the caret; reversing all ten
    // would bring in bytes that do not belong to the value. Real48 ignores the big-endian choice,
    // here and when parsing.
    const std::string le = InMemoryOrder(bytes.substr(0, size), bigEndian && type != ftReal48);
    if (type == ftExtended && IsUnsupportedExtended(le)) return QObject::tr("invalid");
    return FormatFloat(QuindleSearchEngine::ReadFloat(reinterpret_cast<const uint8_t*>(le.data()), type), Digits(type));
  }
  if (bytes.empty()) return PastTheEnd;
  const auto byte = static_cast<uint8_t>(bytes[0]);
  switch (field) {
    // Leading zeros fill the full width of a byte: 5 is "00000101" in binary and "005" in octal.
    case TInspectorField::Binary: return QStringLiteral("%1").arg(byte, 8, 2, QLatin1Char('0'));
    case TInspectorField::Octal: return QStringLiteral("%1").arg(byte, 3, 8, QLatin1Char('0'));
    case TInspectorField::CodePageChar: return FormatCodePageChar(bytes, codePage);
    case TInspectorField::Utf8: return FormatUtf8(bytes);
    case TInspectorField::Utf16LE: return FormatUtf16(bytes, false);
    case TInspectorField::Utf16BE: return FormatUtf16(bytes, true);
    default: return {};
  }
}

// The counterpart of FormatInspectorField, with the same order of branches. On success bytes holds
// exactly what is to be stored, in the chosen byte order. On failure error is set and bytes keeps
// its old content, because each branch assigns it only after its last check.
bool ParseInspectorField(TInspectorField field, const QString& text, bool bigEndian, int codePage, std::string& bytes,
                         QString& error) {
  const QString name = InspectorFieldName(field);
  TIntegerLayout layout{};
  if (IntegerLayout(field, layout)) {
    const int bits = 8 * layout.Size;
    if (layout.Signed) {
      int64_t v = 0;
      bool outOfRange = false;
      if (!ParseSigned(text, v, outOfRange)) {
        if (outOfRange) return Fail(error, QObject::tr("%1 does not fit into %2.").arg(text.trimmed(), name));
        return Fail(error, QObject::tr("\"%1\" is not a whole number.").arg(text.trimmed()));
      }
      // The limits follow from the width: 16 bits give -32768 to 32767. For 64 bits they come from
      // numeric_limits, since the shifted expression would overflow when 1 is subtracted.
      const int64_t low = bits == 64 ? std::numeric_limits<int64_t>::min() : -(int64_t{1} << (bits - 1));
      const int64_t high = bits == 64 ? std::numeric_limits<int64_t>::max() : (int64_t{1} << (bits - 1)) - 1;
      if (v < low || v > high)
        return Fail(error, QObject::tr("%1 does not fit into %2 (%3 to %4).").arg(text.trimmed(), name).arg(low).arg(high));
      // The conversion to unsigned keeps the two's complement pattern, and WriteUnsigned takes its
      // low bytes: -2 as a little-endian Int16 becomes FE FF.
      bytes = WriteUnsigned(static_cast<uint64_t>(v), layout.Size, bigEndian);
      return true;
    }
    uint64_t v = 0;
    const QString t = text.trimmed();
    // Tested before parsing so that "-5" is called out of range for the type and not reported as
    // no number at all.
    if (t.startsWith('-')) return Fail(error, QObject::tr("%1 does not fit into %2 (no negative values).").arg(t, name));
    if (!ParseUnsigned(t, v)) {
      // Digits alone that failed overflowed 64 bits.
      bool digits = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
      if (digits) return Fail(error, QObject::tr("%1 does not fit into %2.").arg(t, name));
      return Fail(error, QObject::tr("\"%1\" is not a whole number.").arg(t));
    }
    // Shifting a 64-bit one by 64 is undefined, so the widest type takes its limit from
    // numeric_limits. For 8 bits the result is 255.
    const uint64_t high = bits == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << bits) - 1;
    if (v > high) return Fail(error, QObject::tr("%1 does not fit into %2 (0 to %3).").arg(t, name).arg(high));
    bytes = WriteUnsigned(v, layout.Size, bigEndian);
    return true;
  }
  TFloatType type{};
  if (FloatLayout(field, type)) {
    long double v = 0;
    bool outOfRange = false;
    // ParseFloatText also returns false for a number out of range; the extra test leaves that case
    // to the next check and its own message.
    if (!ParseFloatText(text, v, outOfRange) && !outOfRange)
      return Fail(error, QObject::tr("\"%1\" is not a number.").arg(text.trimmed()));
    // Ten bytes hold the largest of the four formats, Float80. The smaller ones use the front
    // part, and only FloatTypeSize bytes are copied out below.
    uint8_t stored[10] = {};
    if (outOfRange || !QuindleSearchEngine::WriteFloat(stored, type, v))
      return Fail(error, QObject::tr("%1 does not fit into %2.").arg(text.trimmed(), name));
    bytes = InMemoryOrder(std::string_view(reinterpret_cast<const char*>(stored), FloatTypeSize(type)),
                          bigEndian && type != ftReal48);
    return true;
  }
  switch (field) {
    case TInspectorField::Binary:
    case TInspectorField::Octal: {
      const QString t = text.trimmed();
      const int base = field == TInspectorField::Binary ? 2 : 8;
      bool ok = false;
      // The text is read as a wider number first, so that a valid number above one byte gets its
      // own message: octal "377" is 255 and fits, "400" is 256 and does not.
      const uint v = t.toUInt(&ok, base);
      if (!ok) return Fail(error, QObject::tr("\"%1\" is not a %2 number.").arg(t, base == 2 ? "binary" : "octal"));
      if (v > 0xFF) return Fail(error, QObject::tr("%1 does not fit into one byte.").arg(t));
      bytes.assign(1, static_cast<char>(v));
      return true;
    }
    case TInspectorField::CodePageChar: {
      char32_t c = 0;
      if (!OneCharacter(text, c)) return Fail(error, QObject::tr("Type exactly one character."));
      const QString one = QString::fromUcs4(&c, 1);
      const std::u16string units(reinterpret_cast<const char16_t*>(one.utf16()), one.size());
      const std::string encoded = UnicodeToAnsi(units, codePage);
      // A converter may put a question mark or a similar character in place of one the page lacks.
      // Converting the result back and comparing it with the input catches such a replacement, so
      // the byte written stands for the character typed.
      if (encoded.empty() || (encoded == "?" && c != U'?') || AnsiToUnicode(encoded, codePage) != units)
        return Fail(error, QObject::tr("\"%1\" has no byte in this code page.").arg(one));
      // This can be more than one byte on a double-byte page, so the caller has to use the size of
      // bytes and not assume one.
      bytes = encoded;
      return true;
    }
    case TInspectorField::Utf8:
    case TInspectorField::Utf16LE:
    case TInspectorField::Utf16BE: {
      char32_t c = 0;
      if (!OneCharacter(text, c)) return Fail(error, QObject::tr("Type exactly one character."));
      const QString one = QString::fromUcs4(&c, 1);
      if (field == TInspectorField::Utf8) {
        bytes = one.toUtf8().toStdString();
        return true;
      }
      bytes.clear();
      // A character above U+FFFF gives two units, the high surrogate first in both byte orders;
      // only the bytes inside each unit are swapped. U+1F600 becomes 3D D8 00 DE in little-endian
      // and D8 3D DE 00 in big-endian order.
      for (QChar unit : one) bytes += WriteUnsigned(unit.unicode(), 2, field == TInspectorField::Utf16BE);
      return true;
    }
    default: return Fail(error, QObject::tr("This field cannot be written."));
  }
}

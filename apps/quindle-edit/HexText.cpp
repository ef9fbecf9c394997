// SPDX-License-Identifier: MIT
// Hex text to bytes and back.
#include "HexText.h"

#include <QObject>

namespace {

// Gives 0 to 15 for a digit of either case, for example 11 for 'b', and -1 for any other
// character. ParseHexBytes relies on the -1 to detect bad input.
int DigitValue(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

bool IsSeparator(QChar c) { return c.isSpace() || c == u',' || c == u';' || c == u':' || c == u'-'; }

}  // namespace

QString FormatHexBytes(const quindle::AnsiString& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size() * 3));
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xDE would be negative and the shift below would index
    // outside the digit table. The cast keeps both indexes within 0 to 15.
    const auto b = static_cast<unsigned char>(c);
    if (!text.isEmpty()) text += u' ';
    text += QLatin1Char(digits[b >> 4]);
    text += QLatin1Char(digits[b & 15]);
  }
  return text;
}

bool ParseHexBytes(const QString& text, quindle::AnsiString& bytes, QString& error) {
  // The result is collected here and moved to the caller only at the end, so a failure in a late
  // group discards the earlier ones too.
  quindle::AnsiString out;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    // One group: an optional 0x, then digits up to the next separator.
    const qsizetype start = i;
    if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
    const qsizetype digitsStart = i;
    while (i < n && !IsSeparator(text[i])) {
      if (DigitValue(text[i]) < 0) {
        error = QObject::tr("The text is not hex: \"%1\" at position %2.").arg(text[i]).arg(i + 1);
        return false;
      }
      ++i;
    }
    const qsizetype count = i - digitsStart;
    // Each group must be whole by itself: "DEA" and "D E" are both refused, since digits are not
    // joined across a separator. A bare "0x" ends up here with a count of 0.
    if (count == 0 || count % 2 != 0) {
      error = QObject::tr("The text is not hex bytes: \"%1\" is not a whole number of byte pairs.").arg(text.mid(start, i - start));
      return false;
    }
    for (qsizetype k = digitsStart; k < i; k += 2)
      out.push_back(static_cast<char>(DigitValue(text[k]) * 16 + DigitValue(text[k + 1])));
  }
  // Reached with empty text or text made of separators alone.
  if (out.empty()) {
    error = QObject::tr("The text holds no hex bytes.");
    return false;
  }
  bytes = std::move(out);
  return true;
}

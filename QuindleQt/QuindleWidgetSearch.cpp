// SPDX-License-Identifier: MIT
// QuindleWidget's searches, forward (indexOf*) and backward (lastIndexOf*), and Replace All. The
// control's ranged searches move nothing and read its option records; each call puts the
// widget's options there for its length and the host's back afterwards. Patterns are checked
// here, so that one that cannot be searched for is refused with its reason instead of being
// searched for as something else.
#include "QuindleQt/QuindleWidgetPrivate.h"

#include "host/CodePage.h"

#include <QStringView>

#include <optional>

using namespace quindle;
using namespace quindle::widget;

namespace {

// Restores a search option record of the control when the search is done.
template <typename Options>
class TOptionsScope {
 public:
  TOptionsScope(Options& record, const Options& wanted) : FRecord(record), FSaved(record) { FRecord = wanted; }
  ~TOptionsScope() { FRecord = FSaved; }
  TOptionsScope(const TOptionsScope&) = delete;
  TOptionsScope& operator=(const TOptionsScope&) = delete;

 private:
  Options& FRecord;
  Options FSaved;
};

AnsiString Bytes(const QByteArray& bytes) { return AnsiString(bytes.constData(), static_cast<size_t>(bytes.size())); }

// The bytes that hex digits stand for, two digits to a byte, with blanks allowed between the
// pairs; nothing, with the reason, for any other text.
std::optional<QByteArray> ParseHex(const QString& text, QString& reason) {
  QByteArray bytes;
  int digits = 0;
  int high = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    if (ch.isSpace()) {
      if (digits % 2 == 1) {
        reason = QStringLiteral("a blank at position %1 splits a byte's two digits").arg(i);
        return std::nullopt;
      }
      continue;
    }
    const int value = ch.isDigit() ? ch.unicode() - '0'
                      : (ch >= QLatin1Char('a') && ch <= QLatin1Char('f')) ? ch.unicode() - 'a' + 10
                      : (ch >= QLatin1Char('A') && ch <= QLatin1Char('F')) ? ch.unicode() - 'A' + 10
                                                                          : -1;
    if (value < 0 || ch.unicode() > 0x7F) {
      reason = QStringLiteral("\"%1\" at position %2 is not a hex digit").arg(ch).arg(i);
      return std::nullopt;
    }
    if (digits++ % 2 == 0) {
      high = value;
    } else {
      bytes.append(static_cast<char>(high * 16 + value));
    }
  }
  if (digits == 0) {
    reason = QStringLiteral("no hex digits");
    return std::nullopt;
  }
  if (digits % 2 == 1) {
    reason = QStringLiteral("%1 hex digits: a byte takes two").arg(digits);
    return std::nullopt;
  }
  return bytes;
}

// The smallest and largest value an integer type holds.
std::pair<qint64, qint64> IntegerRange(QuindleIntegerType type) {
  switch (type) {
    case QuindleIntegerType::Int8: return {INT8_MIN, INT8_MAX};
    case QuindleIntegerType::Int16: return {INT16_MIN, INT16_MAX};
    case QuindleIntegerType::Int32: return {INT32_MIN, INT32_MAX};
    case QuindleIntegerType::Int64: return {INT64_MIN, INT64_MAX};
    case QuindleIntegerType::UInt8: return {0, UINT8_MAX};
    case QuindleIntegerType::UInt16: return {0, UINT16_MAX};
    case QuindleIntegerType::UInt32: return {0, UINT32_MAX};
  }
  return {0, -1};
}

const char* IntegerTypeName(QuindleIntegerType type) {
  switch (type) {
    case QuindleIntegerType::Int8: return "int8";
    case QuindleIntegerType::Int16: return "int16";
    case QuindleIntegerType::Int32: return "int32";
    case QuindleIntegerType::Int64: return "int64";
    case QuindleIntegerType::UInt8: return "uint8";
    case QuindleIntegerType::UInt16: return "uint16";
    case QuindleIntegerType::UInt32: return "uint32";
  }
  return "";
}

}  // namespace

// The range of a ranged search from an offset in a direction, inside the selection when asked;
// false when there is nothing to search (a refused offset fills ErrorString). A backward search
// from -1 starts at the last byte.
static bool SearchRange(const QuindleWidgetPrivate& d, const char* operation, qint64 from, TSearchDirection direction,
                        bool inSelection, TSearchRange& range) {
  const qint64 size = d.Size();
  if (direction == sdBackward && from == -1) from = size - 1;
  if (!d.CheckOffset(operation, from, direction == sdForward ? size : size - 1)) return false;
  d.Succeed();
  range.From = static_cast<int32_t>(from);
  range.Direction = direction;
  if (!inSelection) return true;
  const int32_t length = d.Control->GetSelLength();
  if (length == 0) return false;
  range.First = d.Control->GetSelStart();
  range.Last = range.First + length - 1;
  return true;
}

namespace {

qint64 FindBytes(const QuindleWidgetPrivate& d, const char* operation, const QByteArray& bytes, qint64 from,
                 TSearchDirection direction) {
  TSearchRange range;
  if (!SearchRange(d, operation, from, direction, false, range)) return -1;
  TCustomQuindle& c = *d.Control;
  TOptionsScope scope(c.TextSearchOptions, TTextSearchOptions{true, false, false, false, false, '?', 1});
  return c.FindText(Bytes(bytes), range).Offset;
}

qint64 FindText(const QuindleWidgetPrivate& d, const char* operation, const QString& text, qint64 from,
                TSearchDirection direction, const QuindleTextSearchOptions& options) {
  TCustomQuindle& c = *d.Control;
  const std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
  TTextSearchOptions wanted{options.caseSensitivity == Qt::CaseSensitive, options.wholeWords, options.utf16,
                            options.inSelection, options.wildcards, options.wildcard, options.wildcardLength};
  AnsiString pattern;
  if (options.utf16) {
    // The control writes the pattern's UTF-16LE form itself from the code page; text the code
    // page cannot hold goes in as its UTF-16LE bytes.
    pattern = UnicodeToAnsi(units);
    if (AnsiToUnicode(pattern) != units) {
      pattern.assign(reinterpret_cast<const char*>(units.data()), units.size() * 2);
      wanted.Unicode = false;
    }
  } else if (c.GetDrawCharStyle() == dcUtf8) {
    pattern = text.toUtf8().toStdString();
  } else {
    pattern = UnicodeToAnsi(units);
    if (AnsiToUnicode(pattern) != units) {
      d.Fail(QStringLiteral("%1: the text cannot be written in the character area's code page %2").arg(operation).arg(SystemCodePage()));
      return -1;
    }
  }
  TSearchRange range;
  if (!SearchRange(d, operation, from, direction, options.inSelection, range)) return -1;
  TOptionsScope scope(c.TextSearchOptions, wanted);
  return c.FindText(pattern, range).Offset;
}

qint64 FindHex(const QuindleWidgetPrivate& d, const char* operation, const QString& hexDigits, qint64 from,
               TSearchDirection direction, const QuindleHexSearchOptions& options) {
  QString reason;
  const std::optional<QByteArray> bytes = ParseHex(hexDigits, reason);
  if (!bytes) {
    d.Fail(QStringLiteral("%1: \"%2\" is not hex bytes: %3").arg(operation, hexDigits, reason));
    return -1;
  }
  TSearchRange range;
  if (!SearchRange(d, operation, from, direction, options.inSelection, range)) return -1;
  TCustomQuindle& c = *d.Control;
  // The control reads its own pattern form: the bytes as pairs of digits again.
  TOptionsScope scope(c.HexSearchOptions, THexSearchOptions{options.inSelection, options.wildcards, options.wildcard,
                                                            options.wildcardLength});
  return c.FindHex(bytes->toHex().toStdString(), range).Offset;
}

qint64 FindInteger(const QuindleWidgetPrivate& d, const char* operation, qint64 value, qint64 from,
                   TSearchDirection direction, const QuindleIntegerSearchOptions& options) {
  const auto [lowest, highest] = IntegerRange(options.type);
  if (value < lowest || value > highest) {
    d.Fail(QStringLiteral("%1: %2 does not fit in %3 (%4 to %5)")
               .arg(operation).arg(value).arg(IntegerTypeName(options.type)).arg(lowest).arg(highest));
    return -1;
  }
  TSearchRange range;
  if (!SearchRange(d, operation, from, direction, options.inSelection, range)) return -1;
  TCustomQuindle& c = *d.Control;
  TOptionsScope scope(c.IntSearchOptions, TIntSearchOptions{static_cast<TIntegerType>(options.type), options.inSelection});
  return c.FindInt(value, range).Offset;
}

qint64 FindFloat(const QuindleWidgetPrivate& d, const char* operation, double value, qint64 from,
                 TSearchDirection direction, const QuindleFloatSearchOptions& options) {
  TSearchRange range;
  if (!SearchRange(d, operation, from, direction, options.inSelection, range)) return -1;
  TCustomQuindle& c = *d.Control;
  TOptionsScope scope(c.FloatSearchOptions, TFloatSearchOptions{static_cast<TFloatType>(options.type), options.useTolerance,
                                                                static_cast<long double>(options.tolerance),
                                                                options.inSelection});
  return c.FindFloat(value, range).Offset;
}

}  // namespace

qint64 QuindleWidget::indexOf(const QByteArray& bytes, qint64 from) const {
  return FindBytes(*d, "indexOf", bytes, from, sdForward);
}

qint64 QuindleWidget::indexOfText(const QString& text, qint64 from, const TextSearchOptions& options) const {
  return FindText(*d, "indexOfText", text, from, sdForward, options);
}

qint64 QuindleWidget::indexOfHex(const QString& hexDigits, qint64 from, const HexSearchOptions& options) const {
  return FindHex(*d, "indexOfHex", hexDigits, from, sdForward, options);
}

qint64 QuindleWidget::indexOfInteger(qint64 value, qint64 from, const IntegerSearchOptions& options) const {
  return FindInteger(*d, "indexOfInteger", value, from, sdForward, options);
}

qint64 QuindleWidget::indexOfFloat(double value, qint64 from, const FloatSearchOptions& options) const {
  return FindFloat(*d, "indexOfFloat", value, from, sdForward, options);
}

qint64 QuindleWidget::lastIndexOf(const QByteArray& bytes, qint64 from) const {
  return FindBytes(*d, "lastIndexOf", bytes, from, sdBackward);
}

qint64 QuindleWidget::lastIndexOfText(const QString& text, qint64 from, const TextSearchOptions& options) const {
  return FindText(*d, "lastIndexOfText", text, from, sdBackward, options);
}

qint64 QuindleWidget::lastIndexOfHex(const QString& hexDigits, qint64 from, const HexSearchOptions& options) const {
  return FindHex(*d, "lastIndexOfHex", hexDigits, from, sdBackward, options);
}

qint64 QuindleWidget::lastIndexOfInteger(qint64 value, qint64 from, const IntegerSearchOptions& options) const {
  return FindInteger(*d, "lastIndexOfInteger", value, from, sdBackward, options);
}

qint64 QuindleWidget::lastIndexOfFloat(double value, qint64 from, const FloatSearchOptions& options) const {
  return FindFloat(*d, "lastIndexOfFloat", value, from, sdBackward, options);
}

// Every hit is found first; then the span from the first hit to the end of the last is written
// anew in one change, so that one undo takes all of them back.
qint64 QuindleWidget::replaceAll(const QByteArray& before, const QByteArray& after, bool inSelection) {
  if (!d->CheckWritable("replaceAll")) return -1;
  if (before.isEmpty()) return d->Fail(QStringLiteral("replaceAll: nothing to look for")), -1;
  TCustomQuindle& c = *d->Control;
  qint64 first = 0, last = d->Size() - 1;
  if (inSelection) {
    if (c.GetSelLength() == 0) return d->Succeed(), 0;
    first = c.GetSelStart();
    last = first + c.GetSelLength() - 1;
  }
  const QByteArray all = dataAt(0, d->Size());
  QList<qint64> hits;
  for (qint64 at = all.indexOf(before, first); at >= 0 && at + before.size() - 1 <= last; at = all.indexOf(before, at + before.size()))
    hits.append(at);
  if (hits.isEmpty()) return d->Succeed(), 0;
  const qint64 spanStart = hits.front();
  const qint64 spanEnd = hits.back() + before.size();
  const qint64 newSize = d->Size() + hits.size() * (after.size() - before.size());
  if (!d->CheckNewSize("replaceAll", newSize)) return -1;
  QByteArray span;
  span.reserve(spanEnd - spanStart + hits.size() * std::max<qsizetype>(0, after.size() - before.size()));
  qint64 at = spanStart;
  for (qint64 hit : hits) {
    span.append(all.constData() + at, hit - at);
    span.append(after);
    at = hit + before.size();
  }
  if (!replace(spanStart, spanEnd - spanStart, span)) return -1;
  return hits.size();
}

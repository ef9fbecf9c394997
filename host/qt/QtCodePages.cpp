// SPDX-License-Identifier: MIT
// Code pages on the Qt backend: the Windows code pages the layer leaves to the backend, converted
// through QStringConverter, and the byte-to-character tables that the drawing of fixed-pitch text
// reads (a double-byte character takes two cells).
#include "host/qt/QtBackendImpl.h"

namespace quindle::host {

using qtbackend::QStringOfUtf16;
using qtbackend::TCellChar;
using qtbackend::TCodePageTable;
using qtbackend::Utf16OfQString;

namespace {

// The converter names of the Windows code pages the layer leaves to the backend.
std::vector<const char*> CodecNames(int codePage) {
  // Order matters where two names are given, as CachedConverter takes the first one that Qt
  // accepts. A code page found nowhere here yields an empty list and so no converter.
  switch (codePage) {
    case 932: return {"windows-31j", "Shift_JIS"};
    case 936: return {"GBK", "windows-936"};
    case 949: return {"windows-949", "EUC-KR"};
    case 950: return {"Big5", "windows-950"};
    case 874: return {"windows-874"};
    case 866: return {"IBM866"};
    case 437: return {"IBM437"};
    case 850: return {"IBM850"};
    case 20866: return {"KOI8-R"};
    case 21866: return {"KOI8-U"};
    case 51932: return {"EUC-JP"};
    case 54936: return {"GB18030"};
    default: break;
  }
  static const char* const Windows125x[] = {"windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
                                            "windows-1255", "windows-1256", "windows-1257", "windows-1258"};
  // The names lie in numeric order: 1252 gives index 2, "windows-1252".
  if (codePage >= 1250 && codePage <= 1258) return {Windows125x[codePage - 1250]};
  static const std::map<int, const char*> Iso8859 = {
      {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},
      {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"},   {28599, "ISO-8859-9"},
      {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}};
  if (auto it = Iso8859.find(codePage); it != Iso8859.end()) return {it->second};
  return {};
}

// The cached converter (a QStringDecoder or QStringEncoder) of a code page, made from the first of
// its names Qt knows; nullptr when Qt knows none, which is remembered as an invalid entry.
template <class Converter>
Converter* CachedConverter(std::map<int, Converter>& cache, int codePage) {
  // An invalid entry answers at once, so the names of an unsupported code page are tried only the
  // first time.
  if (auto it = cache.find(codePage); it != cache.end()) return it->second.isValid() ? &it->second : nullptr;
  for (const char* name : CodecNames(codePage)) {
    // Stateless, because the converter is cached and shared by unrelated strings: a sequence cut
    // off at the end of one must not affect the start of the next.
    Converter converter(name, QStringConverter::Flag::Stateless);
    // Map entries stay where they are when others are added, so the returned pointer remains
    // usable.
    if (converter.isValid()) return &cache.emplace(codePage, std::move(converter)).first->second;
  }
  cache.emplace(codePage, Converter());
  return nullptr;
}

// Joins a surrogate pair into one character: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
// Empty text gives '?'.
char32_t FirstCodePoint(const std::u16string& s) {
  if (s.empty()) return U'?';
  const char16_t a = s[0];
  if (a >= 0xD800 && a <= 0xDBFF && s.size() >= 2) return 0x10000 + ((a - 0xD800) << 10) + (s[1] - 0xDC00);
  return a;
}

// Counts a surrogate pair as one; a high surrogate that ends the text counts by itself.
size_t CodePointCount(const std::u16string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i, ++n)
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size()) ++i;
  return n;
}

// For 932 the gap from 0xA0 to 0xDF is left out because the half-width katakana there are single
// bytes.
bool IsLeadByte(int codePage, uint8_t b) {
  switch (codePage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936: case 949: case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

}  // namespace

QStringDecoder* TQtBackend::Impl::DecoderFor(int codePage) { return CachedConverter(Decoders, codePage); }
QStringEncoder* TQtBackend::Impl::EncoderFor(int codePage) { return CachedConverter(Encoders, codePage); }

TCodePageTable& TQtBackend::Impl::CodePageTable(int codePage) {
  // Text is drawn mostly in one code page, so the last table is tried before the map. The tables
  // are held by pointer, which keeps this one in place as the map grows.
  if (LastCodePage && LastCodePage->CodePage == codePage) return *LastCodePage;
  auto& slot = CodePages[codePage];
  if (!slot) {
    slot = std::make_unique<TCodePageTable>();
    slot->CodePage = codePage;
    slot->DoubleByte = IsDoubleByteCodePage(codePage);
    for (int b = 0; b < 256; ++b) {
      const std::string one(1, static_cast<char>(b));
      slot->Lead[b] = slot->DoubleByte && IsLeadByte(codePage, static_cast<uint8_t>(b));
      // A lead byte means nothing alone, so its single form is '?', which CellsOf uses when the
      // trail byte is absent.
      slot->Single[b] = slot->Lead[b] ? U'?' : FirstCodePoint(AnsiToUnicode(one, codePage));
    }
  }
  return *(LastCodePage = slot.get());
}

void TQtBackend::Impl::CellsOf(std::string_view text, std::vector<TCellChar>& cells) {
  cells.clear();
  TCodePageTable& table = CodePageTable(SystemCodePage());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    // A lead byte that ends the text has no partner and falls through to its single form in one
    // cell.
    if (table.Lead[b] && i + 1 < text.size()) {
      const auto t = static_cast<uint8_t>(text[i + 1]);
      // Lead byte high, trail byte low: 0x82 and 0xA0 make the key 0x82A0.
      const auto key = static_cast<uint16_t>(b << 8 | t);
      auto it = table.Pairs.find(key);
      if (it == table.Pairs.end()) {
        const std::u16string u = AnsiToUnicode(text.substr(i, 2), table.CodePage);
        // A pair that does not make one character is drawn as its two bytes.
        const char32_t ch = CodePointCount(u) == 1 ? FirstCodePoint(u) : char32_t(0);
        it = table.Pairs.emplace(key, ch).first;
      }
      // Zero is the cached mark of a pair that failed. Then only the lead byte is used up here,
      // and the next turn looks at the trail byte afresh, possibly as a lead byte itself.
      if (it->second != 0) {
        cells.push_back({it->second, 2});
        ++i;
        continue;
      }
    }
    cells.push_back({table.Single[b], 1});
  }
}

bool TQtBackend::ToUnicode(int codePage, std::string_view bytes, std::u16string& out) {
  QStringDecoder* decoder = FImpl->DecoderFor(codePage);
  if (!decoder) return false;
  QString text = (*decoder)(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Undecodable input comes out of Qt as the replacement character; the layer gets '?' instead.
  text.replace(QChar(QChar::ReplacementCharacter), QLatin1Char('?'));
  out = Utf16OfQString(text);
  return true;
}

bool TQtBackend::FromUnicode(int codePage, std::u16string_view text, std::string& out) {
  QStringEncoder* encoder = FImpl->EncoderFor(codePage);
  QStringDecoder* decoder = FImpl->DecoderFor(codePage);
  // Both directions are needed, since the result is checked by decoding it again; out is left
  // alone on failure.
  if (!encoder || !decoder) return false;
  const QString source = QStringOfUtf16(text);
  auto encode = [&](const QString& s) {
    QByteArray b = (*encoder)(s);
    return b;
  };
  QByteArray all = encode(source);
  // Comparing the round trip finds characters the encoder has substituted, and keeps the usual
  // case to one conversion each way.
  if (QString((*decoder)(all)) == source) {
    out.assign(all.constData(), static_cast<size_t>(all.size()));
    return true;
  }
  // Something did not map: character by character, '?' for each that does not come back.
  out.clear();
  for (qsizetype i = 0; i < source.size(); ++i) {
    // A surrogate pair is tested as a unit, so one unmappable character costs one '?', not two.
    qsizetype n = (source.at(i).isHighSurrogate() && i + 1 < source.size()) ? 2 : 1;
    const QString one = source.mid(i, n);
    const QByteArray b = encode(one);
    if (!b.isEmpty() && QString((*decoder)(b)) == one)
      out.append(b.constData(), static_cast<size_t>(b.size()));
    else
      out.push_back('?');
    // The loop adds one itself, so this adds only the second half of a pair.
    i += n - 1;
  }
  return true;
}

}  // namespace quindle::host

// SPDX-License-Identifier: MIT
// Fuzzes the string scanner and the byte statistics: the first byte chooses the minimum length and
// the encodings, the second how the rest is cut into spans. Cut or whole, the strings and the
// figures must be the same; every string must lie in order, inside the data, with text that is
// valid UTF-8 of printable characters; an ASCII string must be its bytes.
#include "analysis/ByteStats.h"
#include "analysis/StringScan.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quindle::analysis;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "analysis check broken: %s\n", what);
  std::abort();
}

struct THit {
  uint64_t Offset, Size;
  TStringEncoding Encoding;
  std::string Text;
  bool operator==(const THit&) const = default;
};

std::vector<THit> Scan(const std::vector<TStringEncoding>& encodings, size_t min, const uint8_t* data, size_t size,
                       size_t span) {
  std::vector<THit> hits;
  TStringScanner scanner(encodings, min, [&](const TStringHit& h) {
    hits.push_back({h.Offset, h.Size, h.Encoding, h.Text});
  });
  for (size_t done = 0; done < size; done += span) scanner.Update(data + done, std::min(span, size - done));
  scanner.Final();
  return hits;
}

// Decodes one UTF-8 character at text[i], or answers false when it is not valid and printable.
bool NextPrintable(const std::string& text, size_t& i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = b(i);
  const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead >= 0x80 && lead < 0xC2) return false;
  if (i + static_cast<size_t>(length) > text.size()) return false;
  uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[length]) return false;
  i += static_cast<size_t>(length);
  return IsPrintableCodePoint(cp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 2) return 0;
  const size_t min = 1 + (input[0] & 7);
  std::vector<TStringEncoding> encodings;
  for (int e = 0; e < 4; ++e)
    if (input[0] & (0x10 << e)) encodings.push_back(static_cast<TStringEncoding>(e));
  if (encodings.empty()) encodings.push_back(TStringEncoding::Ascii);
  const size_t span = 1 + input[1] % 17;
  const uint8_t* data = input + 2;
  const size_t n = size - 2;

  const std::vector<THit> whole = Scan(encodings, min, data, n, n == 0 ? 1 : n);
  if (Scan(encodings, min, data, n, span) != whole) Fail("the strings depend on the spans");
  uint64_t last = 0;
  for (const THit& h : whole) {
    if (h.Offset < last) Fail("strings out of order");
    last = h.Offset;
    if (h.Size == 0 || h.Offset + h.Size > n) Fail("a string outside the data");
    size_t chars = 0;
    for (size_t i = 0; i < h.Text.size(); ++chars)
      if (!NextPrintable(h.Text, i)) Fail("a string with a character that is not printable UTF-8");
    if (chars < min) Fail("a string shorter than the minimum");
    if (h.Encoding == TStringEncoding::Ascii && h.Text != std::string(data + h.Offset, data + h.Offset + h.Size))
      Fail("an ASCII string that is not its bytes");
  }

  TByteStats one(1 + input[1] % 64), cut(1 + input[1] % 64);
  one.Update(data, n);
  for (size_t done = 0; done < n; done += span) cut.Update(data + done, std::min(span, n - done));
  const TByteStatsResult a = one.Final(), b = cut.Final();
  if (a.Histogram != b.Histogram || a.Entropy != b.Entropy || a.BlockEntropies != b.BlockEntropies)
    Fail("the statistics depend on the spans");
  if (a.Zero + a.Printable + a.Control + a.High != n || a.Entropy < 0 || a.Entropy > 8) Fail("the statistics are off");
  return 0;
}

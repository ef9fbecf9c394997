// SPDX-License-Identifier: MIT
// Printable strings in bytes fed in order, span by span: runs of printable characters of at least
// a minimum length in ASCII, UTF-8, UTF-16LE and UTF-16BE, found wherever they lie, across the
// seams between spans as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quindle::analysis {

/// The encodings a string is looked for in.
enum class TStringEncoding {
  Ascii,    ///< bytes 0x20..0x7E and TAB, as GNU `strings -a` takes them
  Utf8,     ///< valid UTF-8 sequences of printable code points
  Utf16Le,  ///< 16-bit little-endian units of printable Latin-1 (TAB, U+0020..U+007E, U+00A0..U+00FF)
  Utf16Be,  ///< the same in big-endian units
};

/// The name of the encoding as a user types it: "ascii", "utf8", "utf16le", "utf16be".
std::string_view EncodingName(TStringEncoding encoding);
/// The encoding of that name, or nothing for any other name.
std::optional<TStringEncoding> EncodingFromName(std::string_view name);

/// One string found.
struct TStringHit {
  /// The offset of its first byte in the data.
  uint64_t Offset = 0;
  /// The number of bytes it takes in the data.
  uint64_t Size = 0;
  /// The encoding it was found in.
  TStringEncoding Encoding = TStringEncoding::Ascii;
  /// Its characters as UTF-8.
  std::string Text;
};

/// Whether the code point counts as printable in a UTF-8 string: TAB, U+0020..U+007E, and from
/// U+00A0 on every code point but the invisible format controls (zero-width, bidirectional and
/// line-separating ones, the byte-order mark) and the noncharacters.
bool IsPrintableCodePoint(uint32_t cp);

/// Finds the strings and hands each to a callback, in the order of their offsets (strings of
/// several encodings at one offset in the order of TStringEncoding).
class TStringScanner {
 public:
  /// Receives each string found.
  using THitFunction = std::function<void(const TStringHit&)>;
  /// Looks for runs of at least `minLength` characters (at least 1) in each of the encodings.
  /// When ASCII is among them, a UTF-8 run made of ASCII alone is left out: it is an ASCII string
  /// already. When both UTF-16 byte orders are, a run of one order that starts inside a run of
  /// the other is left out: it is the same bytes read one byte off.
  TStringScanner(std::vector<TStringEncoding> encodings, size_t minLength, THitFunction onHit);
  /// Scans the next `count` bytes of the data; the strings that end in them are handed on.
  void Update(const uint8_t* bytes, size_t count);
  /// Ends the data: the strings still open are handed on, and the next data starts at offset 0.
  void Final();

 private:
  struct TRun {
    uint64_t Start = 0;
    uint64_t End = 0;  // one past its last byte
    size_t Chars = 0;
    bool NonAscii = false;
    std::string Text;
  };
  struct TUtf8 {
    TRun Run;
    int Need = 0;  // continuation bytes still expected
    uint32_t CodePoint = 0;
    uint8_t Low = 0x80, High = 0xBF;  // the range of the next continuation byte
    uint64_t SeqStart = 0;
    std::string Seq;
  };

  void AddChar(TRun& run, uint64_t offset, size_t size, std::string_view text, bool nonAscii);
  void EndRun(TRun& run, TStringEncoding encoding);
  void ScanAscii(const uint8_t* bytes, size_t count);
  void ScanUtf8(uint8_t b, uint64_t offset);
  void ScanUtf16(TRun& run, TStringEncoding encoding, uint16_t unit, uint64_t offset);
  void HandOn(bool all);

  bool FAscii = false, FUtf8 = false, FUtf16Le = false, FUtf16Be = false;
  size_t FMinLength;
  THitFunction FOnHit;
  uint64_t FOffset = 0;  // of the next byte
  std::optional<uint8_t> FLastByte;
  TRun FAsciiRun;
  TUtf8 FUtf8State;
  TRun FUtf16[2][2];  // [little-endian, big-endian][units at even, odd offsets]
  // Strings that ended but may follow one still open at a lower offset.
  std::multimap<std::pair<uint64_t, int>, TStringHit> FReady;
  // The UTF-16 string handed on last: where it ends and its byte order.
  uint64_t FUtf16End = 0;
  TStringEncoding FUtf16Order = TStringEncoding::Utf16Le;
};

}  // namespace quindle::analysis

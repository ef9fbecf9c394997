// SPDX-License-Identifier: MIT
// The string scanner: one small state machine per encoding, fed byte by byte, so that a run or a
// UTF-8 sequence or a UTF-16 unit split by a seam is joined as if the data were one span. UTF-16
// is scanned in both alignments; strings are handed on once nothing open can start before them.
#include "StringScan.h"

#include <algorithm>
#include <stdexcept>

namespace quindle::analysis {

namespace {

bool IsAsciiPrintable(uint8_t b) { return b == '\t' || (b >= 0x20 && b <= 0x7E); }

bool IsLatin1Printable(uint16_t u) { return u == '\t' || (u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF); }

// Callers here pass units up to 0xFF, which take at most two bytes: 0xE9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr uint64_t kNone = UINT64_MAX;

}  // namespace

std::string_view EncodingName(TStringEncoding encoding) {
  switch (encoding) {
    case TStringEncoding::Ascii: return "ascii";
    case TStringEncoding::Utf8: return "utf8";
    case TStringEncoding::Utf16Le: return "utf16le";
    case TStringEncoding::Utf16Be: return "utf16be";
  }
  return "";
}

// Compares against EncodingName, so the two directions cannot drift apart, but an encoding missing
// from this list is never found by name.
std::optional<TStringEncoding> EncodingFromName(std::string_view name) {
  for (TStringEncoding e : {TStringEncoding::Ascii, TStringEncoding::Utf8, TStringEncoding::Utf16Le,
                            TStringEncoding::Utf16Be})
    if (EncodingName(e) == name) return e;
  return std::nullopt;
}

bool IsPrintableCodePoint(uint32_t cp) {
  if (cp < 0x80) return IsAsciiPrintable(static_cast<uint8_t>(cp));
  if (cp < 0xA0 || cp > 0x10FFFF) return false;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F)) return false;
  if (cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp >= 0xE0000 && cp <= 0xE007F)) return false;
  // The mask catches the last two code points of every plane: 0x1FFFE & 0xFFFE is 0xFFFE.
  if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) return false;
  return true;
}

TStringScanner::TStringScanner(std::vector<TStringEncoding> encodings, size_t minLength, THitFunction onHit)
    : FMinLength(minLength), FOnHit(std::move(onHit)) {
  if (minLength == 0) throw std::invalid_argument("the minimum length of a string must be at least 1");
  for (TStringEncoding e : encodings) {
    FAscii |= e == TStringEncoding::Ascii;
    FUtf8 |= e == TStringEncoding::Utf8;
    FUtf16Le |= e == TStringEncoding::Utf16Le;
    FUtf16Be |= e == TStringEncoding::Utf16Be;
  }
}

// `size` counts bytes in the data, not in `text`: a UTF-16 unit adds 2 whatever its UTF-8 length.
void TStringScanner::AddChar(TRun& run, uint64_t offset, size_t size, std::string_view text, bool nonAscii) {
  if (run.Chars == 0) run.Start = offset;
  run.End = offset + size;
  run.Text.append(text);
  ++run.Chars;
  run.NonAscii |= nonAscii;
}

// Parks a long enough run in FReady instead of reporting it, since a run still open may have
// started earlier. The run is reset in either case, so a short one leaves nothing behind.
void TStringScanner::EndRun(TRun& run, TStringEncoding encoding) {
  if (run.Chars == 0) return;
  const bool duplicate = encoding == TStringEncoding::Utf8 && FAscii && !run.NonAscii;
  if (run.Chars >= FMinLength && !duplicate)
    FReady.emplace(std::pair(run.Start, static_cast<int>(encoding)), TStringHit{run.Start, run.End - run.Start, encoding, std::move(run.Text)});
  run = TRun{};
}

void TStringScanner::ScanAscii(const uint8_t* bytes, size_t count) {
  // Whole runs at a time: the printable stretch of the span is taken in one append.
  for (size_t i = 0; i < count;) {
    if (!IsAsciiPrintable(bytes[i])) {
      EndRun(FAsciiRun, TStringEncoding::Ascii);
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < count && IsAsciiPrintable(bytes[j])) ++j;
    // A run carried over from the previous span keeps its start: "ab" ending one span and "cd"
    // opening the next make one run of 4.
    if (FAsciiRun.Chars == 0) FAsciiRun.Start = FOffset + i;
    FAsciiRun.Text.append(reinterpret_cast<const char*>(bytes + i), j - i);
    FAsciiRun.Chars += j - i;
    FAsciiRun.End = FOffset + j;
    i = j;
  }
}

void TStringScanner::ScanUtf8(uint8_t b, uint64_t offset) {
  TUtf8& s = FUtf8State;
  if (s.Need > 0) {
    if (b >= s.Low && b <= s.High) {
      s.CodePoint = (s.CodePoint << 6) | (b & 0x3F);
      s.Seq += static_cast<char>(b);
      // Only the second byte of a sequence can have a narrowed range; later ones take the full
      // 0x80..0xBF.
      s.Low = 0x80;
      s.High = 0xBF;
      if (--s.Need > 0) return;
      if (IsPrintableCodePoint(s.CodePoint))
        AddChar(s.Run, s.SeqStart, s.Seq.size(), s.Seq, true);
      else
        EndRun(s.Run, TStringEncoding::Utf8);
      s.Seq.clear();
      return;
    }
    // A broken sequence ends the run before its lead byte; this byte may start anew.
    s.Need = 0;
    s.Seq.clear();
    // Bytes of an unfinished sequence were never added to the run, so it ends before them. Control
    // then falls through: in 0xE2 0x41 the 0x41 starts a new run.
    EndRun(s.Run, TStringEncoding::Utf8);
  }
  if (b < 0x80) {
    if (!IsAsciiPrintable(b)) {
      EndRun(s.Run, TStringEncoding::Utf8);
      return;
    }
    const char c = static_cast<char>(b);
    AddChar(s.Run, offset, 1, std::string_view(&c, 1), false);
    return;
  }
  // The lead byte fixes the length and the range of the second byte (no overlong forms, no
  // surrogates, nothing past U+10FFFF).
  s.Low = 0x80;
  s.High = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    s.Need = 1;
    s.CodePoint = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    s.Need = 2;
    s.CodePoint = b & 0x0F;
    // 0xE0 0xA0 is the first pair to reach 0x800, and 0xED 0x9F the last below the surrogates,
    // ending at 0xD7FF.
    if (b == 0xE0) s.Low = 0xA0;
    if (b == 0xED) s.High = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    s.Need = 3;
    s.CodePoint = b & 0x07;
    // Likewise 0xF0 0x90 starts at 0x10000 and 0xF4 0x8F ends at 0x10FFFF.
    if (b == 0xF0) s.Low = 0x90;
    if (b == 0xF4) s.High = 0x8F;
  } else {
    // A stray continuation byte, 0xC0, 0xC1 or 0xF5 and above cannot lead a sequence.
    EndRun(s.Run, TStringEncoding::Utf8);
    return;
  }
  s.SeqStart = offset;
  s.Seq.assign(1, static_cast<char>(b));
}

void TStringScanner::ScanUtf16(TRun& run, TStringEncoding encoding, uint16_t unit, uint64_t offset) {
  if (!IsLatin1Printable(unit)) {
    EndRun(run, encoding);
    return;
  }
  std::string text;
  AppendUtf8(text, unit);
  AddChar(run, offset, 2, text, unit >= 0x80);
}

void TStringScanner::Update(const uint8_t* bytes, size_t count) {
  if (FAscii) ScanAscii(bytes, count);
  const bool utf16 = FUtf16Le || FUtf16Be;
  for (size_t i = 0; (FUtf8 || utf16) && i < count; ++i) {
    const uint8_t b = bytes[i];
    const uint64_t offset = FOffset + i;
    if (FUtf8) ScanUtf8(b, offset);
    if (utf16 && FLastByte) {
      // The unit that starts at the byte before this one.
      const uint64_t unitStart = offset - 1;
      // Each byte closes a unit with the one before it, so units overlap and even and odd starts
      // need separate runs. For 41 00 42 00, little-endian reads 0x0041 at 0, 0x4200 at 1 and
      // 0x0042 at 2; the middle one must not break the even run.
      const int phase = static_cast<int>(unitStart & 1);
      if (FUtf16Le)
        ScanUtf16(FUtf16[0][phase], TStringEncoding::Utf16Le, static_cast<uint16_t>(*FLastByte | (b << 8)), unitStart);
      if (FUtf16Be)
        ScanUtf16(FUtf16[1][phase], TStringEncoding::Utf16Be, static_cast<uint16_t>((*FLastByte << 8) | b), unitStart);
    }
    FLastByte = b;
  }
  // Advanced only after both scans, which add their index to it, and before HandOn, which takes
  // FOffset - 1 as the last byte's offset.
  FOffset += count;
  HandOn(false);
}

void TStringScanner::Final() {
  EndRun(FAsciiRun, TStringEncoding::Ascii);
  EndRun(FUtf8State.Run, TStringEncoding::Utf8);
  for (int phase = 0; phase < 2; ++phase) {
    EndRun(FUtf16[0][phase], TStringEncoding::Utf16Le);
    EndRun(FUtf16[1][phase], TStringEncoding::Utf16Be);
  }
  // Must precede the resets below, as it still compares against FUtf16End. An incomplete UTF-8
  // sequence is dropped with its state.
  HandOn(true);
  FOffset = 0;
  FUtf16End = 0;
  FLastByte.reset();
  FUtf8State = TUtf8{};
}

void TStringScanner::HandOn(bool all) {
  // The lowest offset at which a string still to end could start.
  uint64_t bound = kNone;
  if (!all) {
    auto lower = [&](const TRun& run) {
      if (run.Chars > 0) bound = std::min(bound, run.Start);
    };
    lower(FAsciiRun);
    lower(FUtf8State.Run);
    // A pending sequence may become the first character of a string even when the run is empty.
    if (FUtf8State.Need > 0) bound = std::min(bound, FUtf8State.SeqStart);
    for (const auto& pair : FUtf16)
      for (const TRun& run : pair) lower(run);
    // The last byte may be the first half of a unit completed by the next span.
    if (FLastByte && (FUtf16Le || FUtf16Be)) bound = std::min(bound, FOffset - 1);
  }
  // Strictly below: a string starting at the bound waits, because an open one at the same offset
  // may sort ahead by encoding.
  while (!FReady.empty() && FReady.begin()->first.first < bound) {
    auto node = FReady.extract(FReady.begin());
    const TStringHit& hit = node.mapped();
    const bool utf16 = hit.Encoding == TStringEncoding::Utf16Le || hit.Encoding == TStringEncoding::Utf16Be;
    if (utf16) {
      // For 41 00 42 00 43 00 44 00 and a minimum of 3, little-endian covers 0 to 8 and big-endian
      // reads "BCD" from 1; 1 < 8 drops the latter. A run of the same order in the other alignment
      // is kept.
      if (hit.Offset < FUtf16End && hit.Encoding != FUtf16Order) continue;
      FUtf16End = std::max(FUtf16End, hit.Offset + hit.Size);
      FUtf16Order = hit.Encoding;
    }
    FOnHit(hit);
  }
}

}  // namespace quindle::analysis

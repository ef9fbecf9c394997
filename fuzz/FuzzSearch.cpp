// SPDX-License-Identifier: MIT
// libFuzzer harness for HexTextToBytes and the four searches. At the control, each search runs
// once with the vector scanners and once with the plain loop forced (QUINDLE_SEARCH_PLAIN) and is
// compared with the literal reference of the search rules; at the engine, the scanners of every
// level the processor runs are compared with a naive loop over the same byte tests.
#include "Quindle/Quindle.h"
#include "Quindle/QuindleSearchEngine.h"
#include "fuzz/OperationModel.h"
#include "fuzz/SearchReference.h"
#include "host/Backend.h"
#include "host/CodePage.h"
#include "host/headless/Headless.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace quindle;
using namespace quindle::QuindleSearchEngine;

namespace {

// Ends the process with abort(), which libFuzzer takes as a finding and answers by keeping the
// input; the message goes out first, as nothing runs afterwards.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Builds the control on the first call and hands the same one to every later input, which saves
// creating a window each time. Its options, selection and caret therefore outlive an input, and
// CheckControl has to set whatever a search reads.
TCustomQuindle& Control() {
  static std::unique_ptr<TQuindle> control = [] {
    SetSystemCodePage(CP_WINDOWS_1252);
    auto c = std::make_unique<TQuindle>(nullptr);
    c->SetClientSize(40, 20);  // searches do not depend on the window; a small one paints fast
    c->HandleNeeded();
    static_cast<TComponent*>(c.get())->Loaded();
    return c;
  }();
  return *control;
}

// Tries each start in turn and returns the first match, or -1. Last is inclusive and a match must
// end on or before it: with Last 9 and three tests, the last start is 7. An empty pattern matches
// at the first start that passes the whole-word test.
int64_t NaivePattern(const TScanRange& r, const std::vector<TByteTest>& p, bool wholeWord) {
  const auto length = static_cast<int64_t>(p.size());
  const int64_t lastCandidate = length == 0 ? r.Last : r.Last - length + 1;
  for (int64_t i = r.First; i <= lastCandidate; ++i) {
    if (wholeWord) {
      // The neighbours are looked up in the whole data, not just the range, so a letter right
      // before First still rules out a whole word at First.
      if (i > 0 && !IsWordDelimiter(r.Data[i - 1])) continue;
      if (i + length < r.DataSize && !IsWordDelimiter(r.Data[i + length])) continue;
    }
    bool all = true;
    for (int64_t j = 0; j < length && all; ++j) all = p[static_cast<size_t>(j)].Matches(r.Data[i + j]);
    if (all) return i;
  }
  return -1;
}

// Tries every byte offset, aligned or not, and accepts a value only if all its bytes lie within
// First to Last. The test of one position is FloatMatches; what gets compared is which position
// comes first.
int64_t NaiveFloat(const TScanRange& r, TFloatType type, long double value, long double tolerance) {
  const int length = FloatTypeSize(type);
  for (int64_t i = r.First; i <= r.Last - length + 1; ++i)
    if (FloatMatches(r.Data + i, type, value, tolerance)) return i;
  return -1;
}

// Draws one range, one pattern and one float search, works out the naive answers once, then holds
// every runnable level to them. The order of the draws decides what an input means, so moving one
// changes what saved inputs test.
void CheckEngine(fuzz::TChoiceSource& in, const std::string& bytes) {
  TScanRange r;
  r.Data = reinterpret_cast<const uint8_t*>(bytes.data());
  r.DataSize = static_cast<int64_t>(bytes.size());
  r.First = in.Range(-1, static_cast<int32_t>(bytes.size()));
  // The lower bound lies two below First, so empty and reversed ranges occur too. First is clamped
  // only afterwards: a First of -1 allows a Last of -3, which leaves the range 0 to -3 and the
  // answer -1.
  r.Last = in.Range(static_cast<int32_t>(r.First) - 2, static_cast<int32_t>(bytes.size()) - 1);
  if (r.First < 0) r.First = 0;
  std::vector<TByteTest> pattern(in.Next(12));
  for (TByteTest& t : pattern) {
    switch (in.Next(5)) {
      case 0: t = TByteTest::Any(); break;
      case 1: t = TByteTest::UpCased(static_cast<uint8_t>(in.Next(256))); break;
      // Fills the fields of the test directly with three free bytes instead of going through one
      // of the named constructors.
      case 2: t = {static_cast<uint8_t>(in.Next(256)), static_cast<uint8_t>(in.Next(256)), static_cast<uint8_t>(in.Next(256))}; break;
      case 3: t = TByteTest::None(); break;
      default: t = TByteTest::Exact(static_cast<uint8_t>(in.Next(256))); break;
    }
  }
  const bool wholeWord = in.Coin();
  const int64_t expected = NaivePattern(r, pattern, wholeWord);
  const auto type = static_cast<TFloatType>(in.Next(4));
  long double value = in.Range(-4, 4);
  // Taking the value from the data makes a match likely. Stopping ten bytes before the end leaves
  // ten readable bytes whichever type was drawn: with 12 bytes the last start is 2.
  if (bytes.size() >= 10 && in.Coin()) value = ReadFloat(r.Data + in.Range(0, static_cast<int32_t>(bytes.size()) - 10), type);
  const long double tolerance = in.Coin() ? 0.0L : static_cast<long double>(in.Next(1000)) / 100;
  const int64_t expectedFloat = NaiveFloat(r, type, value, tolerance);
  for (TScanLevel level : RunnableScanLevels()) {
    const int64_t got = FindPattern(r, pattern, wholeWord, level);
    if (got != expected)
      Fail(std::string("FindPattern at level ") + ScanLevelName(level) + " gives " + std::to_string(got) + ", the naive loop " +
           std::to_string(expected));
    const int64_t gotFloat = FindFloat(r, type, value, tolerance, level);
    if (gotFloat != expectedFloat)
      Fail(std::string("FindFloat at level ") + ScanLevelName(level) + " gives " + std::to_string(gotFloat) +
           ", the naive loop " + std::to_string(expectedFloat));
  }
}

// Makes all choices before the loop, so that both passes run the same search from the same caret
// and selection.
void CheckControl(fuzz::TChoiceSource& in, const std::string& bytes) {
  TCustomQuindle& q = Control();
  q.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  const auto size = static_cast<int32_t>(q.GetDataSize());
  const int32_t caret = in.Range(0, size - 1);
  const bool findNext = in.Coin();
  const bool select = in.Coin();
  const int32_t a = in.Range(0, size - 1), b = in.Range(0, size - 1);
  const uint32_t kind = in.Next(4);
  std::string pattern = in.Bytes(in.Next(10));
  if (in.Coin() && size > 0) {  // a pattern taken from the data, so that there is a match
    const int32_t at = in.Range(0, size - 1);
    // The substring stops at the end of the data, so the pattern may get shorter: four bytes
    // wanted at offset 3 of 5 give two.
    pattern = std::string(bytes, static_cast<size_t>(at), pattern.size());
  }
  // A braced list is evaluated from left to right, which fixes the order of these draws; as
  // function arguments they could come in any order.
  q.TextSearchOptions = {in.Coin(), in.Coin(), in.Coin(), in.Coin(), in.Coin(), static_cast<char>(in.Coin() ? '?' : in.Next(256)),
                         in.Range(1, 4)};
  q.HexSearchOptions = {in.Coin(), in.Coin(), static_cast<char>(in.Coin() ? '?' : in.Next(256)), in.Range(1, 4)};
  q.IntSearchOptions = {static_cast<TIntegerType>(in.Next(7)), in.Coin()};
  q.FloatSearchOptions.FloatType = static_cast<TFloatType>(in.Next(4));
  q.FloatSearchOptions.UseTolerance = in.Coin();
  q.FloatSearchOptions.InSelection = in.Coin();
  int64_t intValue = 0;
  // Packs the pattern with its first byte highest: 01 02 gives 258. Of more than eight bytes only
  // the last eight remain.
  for (char c : pattern) intValue = (intValue << 8) | static_cast<uint8_t>(c);
  const int floatWidth = FloatTypeSize(q.FloatSearchOptions.FloatType);
  // The last pattern byte read as signed, so 0xFF gives -1; an empty pattern gives 0.
  long double floatValue = static_cast<int8_t>(intValue & 0xFF);
  if (static_cast<int>(bytes.size()) >= floatWidth && in.Coin())
    floatValue = fuzz::ReferenceReadFloat(reinterpret_cast<const uint8_t*>(bytes.data()) + in.Range(0, static_cast<int32_t>(bytes.size()) - floatWidth),
                                          q.FloatSearchOptions.FloatType);
  std::string hexText;
  if (in.Coin()) {
    hexText = pattern;  // raw text: separators, odd lengths, non-digits
  } else {
    static const char digits[] = "0123456789ABCDEF";
    // Two digits for each byte, high half first: 0x3F becomes "3F".
    for (char c : pattern) {
      hexText += digits[static_cast<uint8_t>(c) >> 4];
      hexText += digits[static_cast<uint8_t>(c) & 15];
    }
  }
  if (HexTextToBytes(hexText) != fuzz::ReferenceHexTextToBytes(hexText)) Fail("HexTextToBytes differs from the reference");

  for (const char* plain : {"1", "0"}) {
    setenv("QUINDLE_SEARCH_PLAIN", plain, 1);
    // The previous pass or input may have left a selection, which would otherwise still be there
    // when select is false.
    q.CancelSelection(false);
    if (select) q.SetSelection(a, b, false);
    q.SetOffset(caret);
    fuzz::TSearchState s;
    s.Data = static_cast<const uint8_t*>(q.GetDataAddr());
    s.Size = q.GetDataSize();
    // Caret and selection length are read back from the control, so the reference starts from what
    // the control really holds. This must come before the search, because a hit moves the caret.
    s.Caret = q.GetOffset();
    s.Selected = q.GetSelLength() > 0;
    // a and b come in either order, hence min and max; Selected tells whether there is a selection
    // at all.
    s.SelStart = std::min(a, b);
    s.SelEnd = std::max(a, b);
    int64_t expected = -1;
    bool found = false;
    const char* name = "";
    switch (kind) {
      case 0:
        name = "SearchText";
        expected = fuzz::ReferenceSearchText(s, pattern, q.TextSearchOptions, findNext);
        found = q.SearchText(pattern, findNext);
        break;
      case 1:
        name = "SearchHex";
        expected = fuzz::ReferenceSearchHex(s, hexText, q.HexSearchOptions, findNext);
        found = q.SearchHex(hexText, findNext);
        break;
      case 2:
        name = "SearchInt";
        expected = fuzz::ReferenceSearchInt(s, intValue, q.IntSearchOptions, findNext);
        found = q.SearchInt(intValue, findNext);
        break;
      default:
        name = "SearchFloat";
        expected = fuzz::ReferenceSearchFloat(s, floatValue, q.FloatSearchOptions, findNext);
        found = q.SearchFloat(floatValue, findNext);
        break;
    }
    // A hit is reported by the caret, so -1 keeps "not found" apart from a match at offset 0.
    const int64_t got = found ? q.GetOffset() : -1;
    if (got != expected)
      Fail(std::string(name) + (plain[0] == '1' ? " (plain)" : " (vector)") + " finds " + std::to_string(got) +
           ", the reference " + std::to_string(expected));
  }
  unsetenv("QUINDLE_SEARCH_PLAIN");
  // The headless draw log grows with every paint; left to grow, every input would look like a leak.
  Headless().ClearDrawLog(q.Handle());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // With two bytes or more, both parts get at least one, so the searched data is never empty. The
  // cap of 64 leaves the rest of a long input to the data: 1000 bytes split into 64 and 936.
  if (size < 2) return 0;
  // The first half of the input gives the choices, the second the searched bytes.
  const size_t split = std::min<size_t>(size / 2, 64);
  fuzz::TInputSource in(data, split);
  const std::string bytes(reinterpret_cast<const char*>(data) + split, size - split);
  // Both checks draw from the same source, so CheckControl gets the choices that CheckEngine has
  // left.
  CheckEngine(in, bytes);
  CheckControl(in, bytes);
  return 0;
}

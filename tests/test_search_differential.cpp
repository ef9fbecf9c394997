// SPDX-License-Identifier: MIT
// Search against straightforward reference scans: random buffers, patterns, options, carets and
// selections, with fixed seeds. The control's searches are compared with a literal position-by-
// position implementation of the search rules, once with the vector scanners and once with the
// plain fallback forced; the scanners themselves are compared level by level with a naive loop.
#include "tests/support/QuindleFixture.h"

#include "Quindle/QuindleSearchEngine.h"
#include "fuzz/SearchReference.h"
#include "host/CodePage.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace quindle;

namespace {

using QuindleSearchEngine::TByteTest;
using QuindleSearchEngine::TScanDirection;
using QuindleSearchEngine::TScanLevel;
using QuindleSearchEngine::TScanRange;

// ---- the reference --------------------------------------------------------------------------------

// What a search sees of the control, as the test makes it up.
struct TRefState {
  // A copy of the control's bytes, so a reference scan works from its own buffer and not from the
  // memory being searched.
  std::vector<uint8_t> Data;
  int32_t Caret = 0;
  bool Selected = false;
  int32_t SelStart = 0;
  int32_t SelEnd = 0;
};

// The literal form of the search rules that the fuzzers use too, on the test's state.
fuzz::TSearchState View(const TRefState& s) {
  // The view borrows the pointer to `s.Data` and copies nothing, so it is valid only while `s`
  // lives and its vector keeps its storage. The wrappers below build it inside the call that uses
  // it.
  fuzz::TSearchState v;
  v.Data = s.Data.data();
  v.Size = static_cast<int64_t>(s.Data.size());
  v.Caret = s.Caret;
  v.Selected = s.Selected;
  v.SelStart = s.SelStart;
  v.SelEnd = s.SelEnd;
  return v;
}
int64_t RefSearchText(const TRefState& s, const std::string& pattern, const TTextSearchOptions& o, bool findNext) {
  return fuzz::ReferenceSearchText(View(s), pattern, o, findNext);
}
int64_t RefSearchHex(const TRefState& s, const std::string& text, const THexSearchOptions& o, bool findNext) {
  return fuzz::ReferenceSearchHex(View(s), text, o, findNext);
}
int64_t RefSearchInt(const TRefState& s, int64_t value, const TIntSearchOptions& o, bool findNext) {
  return fuzz::ReferenceSearchInt(View(s), value, o, findNext);
}
int64_t RefSearchFloat(const TRefState& s, long double value, const TFloatSearchOptions& o, bool findNext) {
  return fuzz::ReferenceSearchFloat(View(s), value, o, findNext);
}
// Takes a bare pointer, not a state: the float scanner test reads candidates at any offset and
// must itself ensure that the type's full width lies in the buffer.
long double RefReadFloat(const uint8_t* p, TFloatType type) { return fuzz::ReferenceReadFloat(p, type); }

// ---- random material --------------------------------------------------------------------------

class TRandom {
 public:
  // The seed fixes the generator's output, but the standard leaves the distributions' algorithms
  // to the library, so a case number repeats exactly only with the same standard library.
  explicit TRandom(uint32_t seed) : FGen(seed) {}
  // Both ends are included and `lo` must not exceed `hi`. Call sites that pass `size - 1`
  // therefore need a non-empty buffer.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(FGen); }
  // `Int(0, 99)` has 100 outcomes, so `Chance(30)` is true for 0 to 29. A call consumes generator
  // output, so adding, dropping or reordering calls changes the cases that follow under the same
  // seed.
  bool Chance(int percent) { return Int(0, 99) < percent; }
  // Picks by index with equal odds, so an item listed twice in the array comes up twice as often.
  // The tables below use that as a weight.
  template <class T, size_t N>
  T Pick(const T (&items)[N]) { return items[Int(0, N - 1)]; }
  uint8_t Byte() { return static_cast<uint8_t>(Int(0, 255)); }
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(FGen); }

 private:
  std::mt19937 FGen;
};

// Mostly small buffers (around the vector block sizes), sometimes one that is sampled in blocks.
int RandomSize(TRandom& r) {
  // About 2% of the sizes are large, 9.8% medium (10% of the remaining 98%) and the rest at most
  // 200. The result is never 0, which `Prepare` and `RandomPattern` rely on when they draw an
  // offset up to `size - 1`.
  if (r.Chance(2)) return r.Int(66000, 140000);
  if (r.Chance(10)) return r.Int(200, 3000);
  return r.Int(1, 200);
}

// Bytes from a small alphabet rich in letters of both cases, delimiters, wildcards and zeros, or
// fully random.
std::vector<uint8_t> RandomData(TRandom& r, int size) {
  static const uint8_t alphabet[] = {'a', 'A', 'b', 'B', 'z', ' ', '?', '*', 0x00, '1', 0xFF, 0x80, 0xDF, '[', '{'};
  // Drawn once per buffer, not per byte: a buffer comes wholly from the alphabet or wholly from
  // the full byte range. The narrow alphabet makes repeated and partial matches frequent.
  const bool small = r.Chance(80);
  std::vector<uint8_t> data(size);
  for (auto& b : data) b = small ? r.Pick(alphabet) : r.Byte();
  return data;
}

// A piece of the data, bent a little, so that matches are common but not certain.
std::string RandomPattern(TRandom& r, const std::vector<uint8_t>& data, int maxLength) {
  static const char extra[] = {'?', '*', 'a', 'A', '\0', ' ', 'x'};
  // Zero is a possible length, so empty patterns are part of the tests.
  const int length = r.Int(0, maxLength);
  std::string p;
  // `data` must not be empty, or the upper bound would be -1.
  const int from = r.Int(0, static_cast<int>(data.size()) - 1);
  // A piece that runs past the end of the data goes on with random bytes: with 10 bytes, `from` 8
  // and length 4, two bytes come from the data and two are made up.
  for (int k = 0; k < length; ++k) p += static_cast<char>(from + k < static_cast<int>(data.size()) ? data[from + k] : r.Byte());
  for (char& c : p) {
    if (r.Chance(10)) c = r.Pick(extra);
    // This looks at the character as the line above left it, so a letter just put in can change
    // case too. XOR with 0x20 swaps the case of an ASCII letter: 'a' 0x61 becomes 'A' 0x41.
    if (r.Chance(10) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c = static_cast<char>(c ^ 0x20);
  }
  return p;
}

// Writes two hex digits per byte with the case drawn per byte, then sometimes damages the text, so
// that malformed input is also compared with the reference.
std::string HexTextOf(TRandom& r, const std::string& bytes) {
  static const char digits[] = "0123456789abcdefABCDEF";
  std::string text;
  for (char c : bytes) {
    char pair[3];
    // The cast to `uint8_t` matters where `char` is signed: 0x80 would widen to a negative `int`,
    // print as FFFFFF80 and be cut to "FF" by the three-byte buffer.
    std::snprintf(pair, sizeof pair, r.Chance(50) ? "%02X" : "%02x", static_cast<uint8_t>(c));
    text += pair;
  }
  if (r.Chance(10) && !text.empty()) text.pop_back();                       // odd length
  // The position may equal the text's length, which puts the character at the end. A 'g' is not a
  // hex digit.
  if (r.Chance(10)) text.insert(r.Int(0, static_cast<int>(text.size())), 1, r.Chance(50) ? ' ' : 'g');
  // Indexes 0 to 21 cover the 22 digits and leave out the terminating zero of the array. An added
  // digit makes an even text odd, or a shortened one even again.
  if (r.Chance(5)) text += digits[r.Int(0, 21)];
  return text;
}

// ---- the fixture ------------------------------------------------------------------------------

class SearchDifferentialTest : public QuindleTest {
 protected:
  void SetUp() override {
    QuindleTest::SetUp();
    MakeControl(640, 16);  // one visible row: painting stays cheap across thousands of loads
    const char* plain = std::getenv("QUINDLE_SEARCH_PLAIN");
    // Copied into a string because a later `setenv` or `unsetenv` may invalidate the pointer that
    // `getenv` returned.
    FSavedPlain = plain ? plain : "";
    // Kept apart from the value, since a variable that is set but empty must be restored as set,
    // not removed.
    FHadPlain = plain != nullptr;
  }
  // The tests below change the variable for the whole process and leave it changed. Putting the
  // old state back here keeps the forced plain level from leaking into the tests that run later.
  void TearDown() override {
    if (FHadPlain)
      setenv("QUINDLE_SEARCH_PLAIN", FSavedPlain.c_str(), 1);
    else
      unsetenv("QUINDLE_SEARCH_PLAIN");
    QuindleTest::TearDown();
  }

  // Loads the data and sets caret and selection at random; returns what a search sees.
  TRefState Prepare(TRandom& r, const std::vector<uint8_t>& data) {
    LoadBytes(data);
    TRefState s;
    // Read back from the control, so the reference scans what the control really holds after the
    // load.
    s.Data = Bytes();
    const int size = static_cast<int>(s.Data.size());
    // The last offset gets extra weight, because a search that starts there has the least data
    // left ahead of it.
    control->SetOffset(r.Chance(15) ? size - 1 : r.Int(0, size - 1));
    // One control serves many cases in a row, so the selection of an earlier case must not carry
    // over into this one.
    control->CancelSelection(false);
    if (r.Chance(40)) {
      const int a = r.Int(0, size - 1), b = r.Int(0, size - 1);
      // The two offsets are drawn in any order and may be equal, so they are sorted before the
      // call.
      control->SetSelection(std::min(a, b), std::max(a, b), false);
    }
    // Caret and selection are asked of the control after the calls above, not taken from the
    // numbers passed in. Any adjustment the control makes thus reaches the reference as well.
    s.Caret = control->GetOffset();
    s.Selected = Q::Selected(*control);
    s.SelStart = Q::SelStart(*control);
    s.SelEnd = Q::SelEnd(*control);
    return s;
  }

  // The search result as the reference says it: found at `expected`, or not found and the
  // caret unmoved.
  void ExpectResult(bool found, int64_t expected, const TRefState& s, const std::string& what) {
    // A negative `expected` means no match. The `ASSERT_` macros return only from this helper: on
    // a mismatch the caret check is skipped, the test is marked as failed and the caller's loop
    // goes on.
    ASSERT_EQ(found, expected >= 0) << what;
    ASSERT_EQ(control->GetOffset(), expected >= 0 ? expected : s.Caret) << what;
  }

  // One case loads new data, draws the options, runs the control's search and only then asks the
  // reference, which works on the state that `Prepare` recorded before the search moved the caret.
  void RunTextCases(uint32_t seed, int cases) {
    TRandom r(seed);
    static const char wildcards[] = {'?', '?', '*', 'a', 'A', '\0'};
    // The values -1 and 0 are below the smallest useful length and are there to test how the
    // control treats them.
    static const int32_t lengths[] = {-1, 0, 1, 1, 2, 3};
    for (int n = 0; n < cases; ++n) {
      const TRefState s = Prepare(r, RandomData(r, RandomSize(r)));
      TTextSearchOptions o;
      o.MatchCase = r.Chance(30);
      o.WholeWord = r.Chance(50);
      o.Unicode = r.Chance(25);
      o.InSelection = r.Chance(30);
      o.UseWildcard = r.Chance(40);
      o.Wildcard = r.Pick(wildcards);
      o.WildcardLen = r.Pick(lengths);
      const std::string pattern = RandomPattern(r, s.Data, o.Unicode ? 5 : 10);
      const bool findNext = r.Chance(40);
      control->TextSearchOptions = o;
      const bool found = control->SearchText(pattern, findNext);
      // The control is given the raw length while the reference gets at least 1. The comparison
      // thus demands that the control treats -1 and 0 exactly like 1.
      const TTextSearchOptions refOptions = [&] {
        TTextSearchOptions c = o;
        c.WildcardLen = std::max(c.WildcardLen, 1);
        return c;
      }();
      ExpectResult(found, RefSearchText(s, pattern, refOptions, findNext), s, "text case " + std::to_string(n));
    }
  }

  void RunHexCases(uint32_t seed, int cases) {
    TRandom r(seed);
    static const char wildcards[] = {'?', '?', '*', '\0', 'A'};
    static const int32_t lengths[] = {0, 1, 1, 2, 3, 5};
    for (int n = 0; n < cases; ++n) {
      const TRefState s = Prepare(r, RandomData(r, RandomSize(r)));
      THexSearchOptions o;
      o.InSelection = r.Chance(30);
      o.UseWildcard = r.Chance(40);
      o.Wildcard = r.Pick(wildcards);
      o.WildcardLen = r.Pick(lengths);
      // The bytes are taken from the data first and then spelled as hex, so the text often matches
      // something in the buffer.
      const std::string text = HexTextOf(r, RandomPattern(r, s.Data, 10));
      const bool findNext = r.Chance(40);
      control->HexSearchOptions = o;
      const bool found = control->SearchHex(text, findNext);
      THexSearchOptions refOptions = o;
      // As in the text cases, only the reference's copy is raised to 1: a length of 0 in the
      // control has to act like 1.
      refOptions.WildcardLen = std::max(refOptions.WildcardLen, 1);
      ExpectResult(found, RefSearchHex(s, text, refOptions, findNext), s, "hex case " + std::to_string(n) + " '" + text + "'");
    }
  }

  void RunIntCases(uint32_t seed, int cases) {
    TRandom r(seed);
    for (int n = 0; n < cases; ++n) {
      const TRefState s = Prepare(r, RandomData(r, RandomSize(r)));
      TIntSearchOptions o;
      // The type is drawn by number, so the range 0 to 6 has to follow the enumeration if types
      // are added or removed.
      o.IntType = static_cast<TIntegerType>(r.Int(0, 6));
      o.InSelection = r.Chance(30);
      const int L = IntTypeSize(o.IntType);
      int64_t value = 0;
      const int from = r.Int(0, static_cast<int>(s.Data.size()) - 1);
      // A value is read only where its `L` bytes fit in the buffer. Otherwise, and in about 30% of
      // the other cases, one of the fixed values below is used.
      if (from + L <= static_cast<int>(s.Data.size()) && r.Chance(70)) {
        // A value read from the data, in either signedness, so both widening rules meet it.
        uint64_t v = 0;
        // Goes from the highest address down, so the first byte ends up lowest (little-endian):
        // the bytes 34 12 give 0x1234.
        for (int k = L - 1; k >= 0; --k) v = (v << 8) | s.Data[from + k];
        // Half the time a value with its top bit set is sign-extended: the bytes 00 80 give 32768
        // or, with the upper 48 bits filled, -32768. `L < 8` is tested first because a shift by 64
        // would be undefined.
        if (L < 8 && r.Chance(50) && ((v >> (8 * L - 1)) & 1)) v |= ~uint64_t{0} << (8 * L);
        value = static_cast<int64_t>(v);
      } else {
        // Limits of several widths. Many lie outside the range of the narrower types, so values
        // that a type cannot hold are searched for too.
        static const int64_t values[] = {0, -1, 255, -128, 65535, -32768, 4294967295LL, INT64_MIN, INT64_MAX, 0x80};
        value = r.Pick(values);
      }
      const bool findNext = r.Chance(40);
      control->IntSearchOptions = o;
      const bool found = control->SearchInt(value, findNext);
      ExpectResult(found, RefSearchInt(s, value, o, findNext), s, "int case " + std::to_string(n));
    }
  }

  void RunFloatCases(uint32_t seed, int cases) {
    TRandom r(seed);
    for (int n = 0; n < cases; ++n) {
      TFloatSearchOptions o;
      o.FloatType = static_cast<TFloatType>(r.Int(0, 3));
      o.UseTolerance = r.Chance(80);
      o.Tolerance = RandomTolerance(r);
      o.InSelection = r.Chance(30);
      const long double value = RandomFloatValue(r);
      std::vector<uint8_t> data = RandomData(r, RandomSize(r));
      // The numbers are planted before `Prepare` loads the buffer, as later changes to `data`
      // would not reach the control. With the tolerance off, 0 is passed and `PlantValues` uses
      // its own small distance, which yields near misses.
      PlantValues(r, data, o.FloatType, value, o.UseTolerance ? o.Tolerance : 0);
      const TRefState s = Prepare(r, data);
      const bool findNext = r.Chance(40);
      control->FloatSearchOptions = o;
      const bool found = control->SearchFloat(value, findNext);
      ExpectResult(found, RefSearchFloat(s, value, o, findNext), s,
                   "float case " + std::to_string(n) + " type " + std::to_string(o.FloatType));
    }
  }

 public:
  // Static and public, like the helpers after it, because the `SearchEngineTest` cases call it
  // without a fixture object. A NaN or negative tolerance can match nothing, since no distance
  // compares as less than or equal to it.
  static long double RandomTolerance(TRandom& r) {
    static const long double tolerances[] = {0.001L, 0.001L, 0.0L, 0.5L, 1e-20L, 1e10L, 1e-4000L,
                                             std::numeric_limits<long double>::infinity(),
                                             std::numeric_limits<long double>::quiet_NaN(), -1.0L};
    return r.Pick(tolerances);
  }
  // Covers the edges of the narrower formats: 1e-40 is subnormal as a single, 1e300 overflows it,
  // and 2.9e-39 lies just under 2^-128, the smallest magnitude that `Encode` stores as a 6-byte
  // real.
  static long double RandomFloatValue(TRandom& r) {
    static const long double values[] = {0.0L,    1.0L,     -1.0L,   1e-300L, 123.456L, -2.5L, 1e30L, 1e-40L,
                                         -1e-45L, 3.0e38L,  1e300L,  1e-4940L, 2.9e-39L, -0.0L,
                                         std::numeric_limits<long double>::infinity(),
                                         std::numeric_limits<long double>::quiet_NaN()};
    if (r.Chance(20)) return static_cast<long double>(r.Real(-1e6, 1e6));
    return r.Pick(values);
  }

  // Writes 4, 8, 10 or 6 bytes according to the type, and the caller must provide that room. It is
  // written out here so that the planted bytes do not depend on the engine's own writer.
  static void Encode(TFloatType type, long double v, uint8_t* out) {
    switch (type) {
      case ftSingle: {
        // Converting a number beyond the target's range is undefined, so infinity is chosen by
        // hand. A NaN fails the comparison and goes through the plain cast.
        const float f = std::fabs(v) > FLT_MAX ? std::copysign(INFINITY, static_cast<float>(v > 0 ? 1 : -1))
                                               : static_cast<float>(v);
        std::memcpy(out, &f, 4);
        return;
      }
      case ftDouble: {
        const double d = std::fabs(v) > DBL_MAX ? std::copysign(static_cast<double>(INFINITY), v > 0 ? 1.0 : -1.0)
                                                : static_cast<double>(v);
        std::memcpy(out, &d, 8);
        return;
      }
      // Copies the first 10 bytes of the `long double` and leaves out its padding. This presumes
      // the x87 80-bit format.
      case ftExtended: std::memcpy(out, &v, 10); return;
      case ftReal48: {
        // Cleared first, so that the early returns for zero, infinities, NaN and exponents out of
        // range leave six zero bytes, which read as 0.
        std::memset(out, 0, 6);
        if (v == 0 || !std::isfinite(v)) return;
        const long double m = std::fabs(v);
        // The exponent is stored with a bias of 129: 1.0 has `ilogb` 0 and gets 0x81. Stored
        // exponent 0 is reserved for the value zero, hence the lower limit of 1.
        int e = std::ilogb(m) + 129;
        if (e < 1 || e > 255) return;
        // Scales the number into 1 to 2, drops the implied leading 1 and keeps 39 fraction bits.
        // For 1.5 the fraction 0.5 becomes 2^38, which puts 0x40 into the last byte.
        uint64_t f = static_cast<uint64_t>(std::llround(std::ldexp(std::ldexp(m, 129 - e) - 1, 39)));
        // Rounding can carry the fraction up to 2^39, which no longer fits. The number is then the
        // next power of two: fraction 0 and an exponent one higher.
        if (f >> 39) {
          f = 0;
          ++e;
          if (e > 255) return;
        }
        out[0] = static_cast<uint8_t>(e);
        // The fraction goes out lowest byte first. At 39 bits it leaves the top bit of `out[5]`
        // free for the sign: -2.5 has 0x20 there and becomes 0xA0.
        for (int k = 1; k <= 5; ++k) out[k] = static_cast<uint8_t>(f >> (8 * (k - 1)));
        if (v < 0) out[5] |= 0x80;
        return;
      }
    }
  }

  // Writes numbers at and around value +- tolerance into the data, overlapping at times.
  static void PlantValues(TRandom& r, std::vector<uint8_t>& data, TFloatType type, long double value, long double tolerance) {
    const int L = FloatTypeSize(type);
    // Without this the upper bound of the random offset below would be negative.
    if (static_cast<int>(data.size()) < L) return;
    // Zero, negative, infinite and NaN tolerances give no usable distance, so 0.001 takes their
    // place for the planting only. The search still gets the original tolerance.
    const long double t = std::isfinite(tolerance) && tolerance > 0 ? tolerance : 0.001L;
    const int count = r.Int(0, 4);
    for (int k = 0; k < count; ++k) {
      long double v = value;
      switch (r.Int(0, 4)) {
        case 0: v = value + t; break;
        case 1: v = value - t; break;
        case 2: v = value + t * static_cast<long double>(r.Real(-1.5, 1.5)); break;
        // The next `long double` above the upper edge, the closest possible miss in that format.
        // Rounding to a narrower type may move it back onto the edge.
        case 3: v = std::nextafter(value + t, std::numeric_limits<long double>::infinity()); break;
        default: break;
      }
      Encode(type, v, data.data() + r.Int(0, static_cast<int>(data.size()) - L));
    }
  }

 private:
  std::string FSavedPlain;
  bool FHadPlain = false;
};

// ---- control searches against the reference ---------------------------------------------------

TEST_F(SearchDifferentialTest, TextSearchAgreesWithTheReference) {
  RunTextCases(1001, 3000);
  // The runs before this use the level the environment selects, which is the best one when the
  // variable is unset. From here the plain fallback is forced, with another seed, until `TearDown`
  // restores the variable.
  setenv("QUINDLE_SEARCH_PLAIN", "1", 1);
  RunTextCases(1002, 1500);
}

TEST_F(SearchDifferentialTest, HexSearchAgreesWithTheReference) {
  RunHexCases(2001, 3000);
  setenv("QUINDLE_SEARCH_PLAIN", "1", 1);
  RunHexCases(2002, 1500);
}

TEST_F(SearchDifferentialTest, IntegerSearchAgreesWithTheReference) {
  RunIntCases(3001, 3000);
  setenv("QUINDLE_SEARCH_PLAIN", "1", 1);
  RunIntCases(3002, 1500);
}

TEST_F(SearchDifferentialTest, FloatSearchAgreesWithTheReference) {
  RunFloatCases(4001, 4000);
  setenv("QUINDLE_SEARCH_PLAIN", "1", 1);
  RunFloatCases(4002, 2000);
}

TEST_F(SearchDifferentialTest, FindNextWalksTheSameMatchesAsTheReference) {
  TRandom r(5001);
  for (int n = 0; n < 200; ++n) {
    TRefState s = Prepare(r, RandomData(r, r.Int(1, 600)));
    TTextSearchOptions o;
    o.WholeWord = r.Chance(50);
    o.UseWildcard = r.Chance(50);
    o.InSelection = r.Chance(30);
    const std::string pattern = RandomPattern(r, s.Data, 3);
    control->TextSearchOptions = o;
    bool findNext = false;
    // The buffers have at most 600 bytes, so a walk that advances with each match ends well before
    // 1000 steps. The limit stops one that does not.
    for (int step = 0; step < 1000; ++step) {
      const int64_t expected = RefSearchText(s, pattern, o, findNext);
      const bool found = control->SearchText(pattern, findNext);
      ExpectResult(found, expected, s, "walk " + std::to_string(n) + " step " + std::to_string(step));
      if (!found) break;
      // The next step starts from the match just found, so the reference needs the new caret.
      // `ExpectResult` has already compared it with the expected offset.
      s.Caret = control->GetOffset();
      findNext = true;
    }
  }
}

// The variable changes twice within one process. A level cached at the first call would fail one
// of the two checks, and the forced plain runs above would then test nothing new.
TEST_F(SearchDifferentialTest, PlainSwitchIsReadAtEverySearch) {
  setenv("QUINDLE_SEARCH_PLAIN", "1", 1);
  EXPECT_EQ(QuindleSearchEngine::SelectedScanLevel(), TScanLevel::Plain);
  unsetenv("QUINDLE_SEARCH_PLAIN");
  EXPECT_EQ(QuindleSearchEngine::SelectedScanLevel(), QuindleSearchEngine::BestScanLevel());
}

// ---- the scanners level by level --------------------------------------------------------------

TByteTest RandomTest(TRandom& r, uint8_t from) {
  // Six of the ten outcomes take the default branch and demand the data's own byte, so that longer
  // patterns still match often enough to be useful.
  switch (r.Int(0, 9)) {
    case 0: return TByteTest::Any();
    case 1: return TByteTest::UpCased(from);
    case 2: return TByteTest{r.Byte(), r.Byte(), static_cast<uint8_t>(r.Int(0, 40))};
    case 3: return r.Chance(10) ? TByteTest::None() : TByteTest::Exact(r.Byte());
    default: return TByteTest::Exact(from);
  }
}

TEST(SearchEngineTest, EveryLevelFindsWhatTheNaiveLoopFinds) {
  TRandom r(6001);
  for (int n = 0; n < 4000; ++n) {
    const std::vector<uint8_t> data = RandomData(r, RandomSize(r));
    const int64_t size = static_cast<int64_t>(data.size());
    std::vector<TByteTest> pattern;
    const int length = r.Int(0, 9);
    const int from = r.Int(0, static_cast<int>(size) - 1);
    for (int k = 0; k < length; ++k) pattern.push_back(RandomTest(r, from + k < size ? data[from + k] : r.Byte()));
    // `Last` is the last byte a match may touch, not one past it. `First` may equal `size`, and
    // `Last` may be negative in a short buffer, so empty ranges occur as well.
    TScanRange range{data.data(), size, r.Int(0, static_cast<int>(size)), size - 1 - r.Int(0, 70)};
    if (r.Chance(10)) range.First = -r.Int(1, 5);  // ranges are clamped to the buffer
    const bool wholeWord = r.Chance(30);

    // The first and the last match, both searched by the naive loop.
    int64_t expected = -1, expectedLast = -1;
    // A match has to end at or before `Last`: with `Last` 19 and length 3 the last start is 17.
    // For an empty pattern the formula would give `Last + 1`, so that case is separate.
    const int64_t first = std::max<int64_t>(range.First, 0), lastCandidate = length == 0 ? range.Last : range.Last - length + 1;
    for (int64_t i = first; i <= lastCandidate; ++i) {
      bool ok = true;
      for (int j = 0; j < length && ok; ++j) ok = pattern[j].Matches(data[i + j]);
      // The neighbours are looked up in the whole buffer, even outside the range, and the two ends
      // of the buffer count as delimiters. The end tests come first and keep the indexes in
      // bounds.
      if (ok && wholeWord) ok = (i == 0 || IsWordDelimiter(data[i - 1])) && (i + length >= size || IsWordDelimiter(data[i + length]));
      if (ok && expected < 0) expected = i;
      if (ok) expectedLast = i;
    }
    // Forward must return the first match and backward the last one, so an implementation that
    // merely returns some match fails on data with several.
    for (TScanLevel level : QuindleSearchEngine::RunnableScanLevels()) {
      ASSERT_EQ(QuindleSearchEngine::FindPattern(range, pattern, wholeWord, level), expected)
          << "case " << n << " level " << QuindleSearchEngine::ScanLevelName(level);
      ASSERT_EQ(QuindleSearchEngine::FindPattern(range, pattern, wholeWord, level, TScanDirection::Backward), expectedLast)
          << "backward, case " << n << " level " << QuindleSearchEngine::ScanLevelName(level);
    }
  }
}

TEST(SearchEngineTest, EveryLevelFindsTheFloatsTheNaiveLoopFinds) {
  TRandom r(7001);
  for (int n = 0; n < 4000; ++n) {
    const TFloatType type = static_cast<TFloatType>(r.Int(0, 3));
    const long double value = SearchDifferentialTest::RandomFloatValue(r);
    const long double tolerance = SearchDifferentialTest::RandomTolerance(r);
    std::vector<uint8_t> data = RandomData(r, RandomSize(r));
    SearchDifferentialTest::PlantValues(r, data, type, value, tolerance);
    const int64_t size = static_cast<int64_t>(data.size());
    const TScanRange range{data.data(), size, r.Int(0, 20), size - 1 - r.Int(0, 20)};
    TRefState s;
    s.Data = data;
    int64_t expected = -1, expectedLast = -1;
    // The whole number must fit in the range. When `First` lies beyond a short buffer the loop
    // does not run and both expectations stay at -1.
    for (int64_t i = range.First; i + FloatTypeSize(type) - 1 <= range.Last; ++i) {
      const long double v = RefReadFloat(data.data() + i, type);
      // NaN never matches, on either side. Infinity does not match infinity either: their
      // difference is NaN, and the comparison is then false even for an infinite tolerance.
      const bool ok = !std::isnan(v) && !std::isnan(value) && std::fabs(value - v) <= tolerance;
      if (ok && expected < 0) expected = i;
      if (ok) expectedLast = i;
    }
    for (TScanLevel level : QuindleSearchEngine::RunnableScanLevels()) {
      ASSERT_EQ(QuindleSearchEngine::FindFloat(range, type, value, tolerance, level), expected)
          << "case " << n << " type " << int(type) << " level " << QuindleSearchEngine::ScanLevelName(level);
      ASSERT_EQ(QuindleSearchEngine::FindFloat(range, type, value, tolerance, level, TScanDirection::Backward), expectedLast)
          << "backward, case " << n << " type " << int(type) << " level " << QuindleSearchEngine::ScanLevelName(level);
    }
  }
}

// The loops over the levels above compare something only if the list holds the levels.
TEST(SearchEngineTest, TheRunnableLevelsRunFromPlainToTheBestWithoutAGap) {
  const std::vector<TScanLevel> levels = QuindleSearchEngine::RunnableScanLevels();
  // Fatal, because `front` and `back` on an empty vector are undefined.
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.front(), TScanLevel::Plain);
  EXPECT_EQ(levels.back(), QuindleSearchEngine::BestScanLevel());
  // Demands that a level's numeric value equals its index, so a level that is missing, doubled or
  // out of order is caught.
  for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(static_cast<size_t>(levels[i]), i);
#if defined(__x86_64__)
  EXPECT_GE(levels.size(), 2u) << "every x86-64 processor runs SSE2";
#endif
}

// A match only at offset 0, in data long enough for every level's blocks, found going backward.
TEST(SearchEngineTest, EveryLevelFindsAMatchAtOffsetZeroGoingBackward) {
  // The smallest size just holds the two-byte pattern, which then fills the buffer.
  for (int64_t size : {2, 17, 64, 200, 1000}) {
    std::vector<uint8_t> data(static_cast<size_t>(size), 0x20);
    data[0] = 0x5A;
    data[1] = 0x5B;
    const TScanRange range{data.data(), size, 0, size - 1};
    const std::vector<TByteTest> one{TByteTest::Exact(0x5A)}, two{TByteTest::Exact(0x5A), TByteTest::Exact(0x5B)};
    for (TScanLevel level : QuindleSearchEngine::RunnableScanLevels()) {
      const char* name = QuindleSearchEngine::ScanLevelName(level);
      EXPECT_EQ(QuindleSearchEngine::FindPattern(range, one, false, level, TScanDirection::Backward), 0) << size << " " << name;
      EXPECT_EQ(QuindleSearchEngine::FindPattern(range, two, false, level, TScanDirection::Backward), 0) << size << " " << name;
    }
  }
}

TEST(SearchEngineTest, WriteFloatStoresTheSixByteRealExactlyOrRefusesIt) {
  // The stored bytes follow from the bias of 129: 2^126 gets exponent 255 (0xFF) and 2^-128 gets
  // 1, while 2^127 and 2^-129 would need 256 and 0 and are refused.
  const struct {
    const char* name;
    long double value;
    bool fits;
    std::vector<uint8_t> stored;
  } cases[] = {
      {"zero", 0.0L, true, {0, 0, 0, 0, 0, 0}},
      {"one", 1.0L, true, {0x81, 0, 0, 0, 0, 0}},
      {"one and a half", 1.5L, true, {0x81, 0, 0, 0, 0, 0x40}},
      {"minus two and a half", -2.5L, true, {0x82, 0, 0, 0, 0, 0xA0}},
      {"the top exponent", std::ldexp(1.0L, 126), true, {0xFF, 0, 0, 0, 0, 0}},
      {"the smallest", std::ldexp(1.0L, -128), true, {0x01, 0, 0, 0, 0, 0}},
      {"past the top exponent", std::ldexp(1.0L, 127), false, {}},
      {"below the smallest", std::ldexp(1.0L, -129), false, {}},
      {"an infinity", std::numeric_limits<long double>::infinity(), false, {}},
      {"a NaN", std::numeric_limits<long double>::quiet_NaN(), false, {}},
  };
  for (const auto& c : cases) {
    // The 0xCC filling shows that a refused write leaves all six bytes as they were.
    uint8_t out[6] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    ASSERT_EQ(QuindleSearchEngine::WriteFloat(out, ftReal48, c.value), c.fits) << c.name;
    const std::vector<uint8_t> stored(out, out + 6);
    EXPECT_EQ(stored, c.fits ? c.stored : std::vector<uint8_t>(6, 0xCC)) << c.name;
    if (c.fits) {
      EXPECT_EQ(QuindleSearchEngine::ReadFloat(out, ftReal48), c.value) << c.name;
    }
  }
}

// The 6-byte real's exponent byte runs to 0xFF: values from 2^126 up are found at every level.
TEST(SearchEngineTest, EveryLevelFindsSixByteRealsWithTheTopExponent) {
  for (long double value : {std::ldexp(1.0L, 126), std::ldexp(1.5L, 126), -std::ldexp(1.75L, 126)}) {
    std::vector<uint8_t> data(300, 0x11);
    // Two copies at different offsets, so the forward and the backward scan have different right
    // answers. The tolerance of 0 below requires the stored value to be exact.
    ASSERT_TRUE(QuindleSearchEngine::WriteFloat(data.data() + 77, ftReal48, value));
    ASSERT_TRUE(QuindleSearchEngine::WriteFloat(data.data() + 201, ftReal48, value));
    const TScanRange range{data.data(), static_cast<int64_t>(data.size()), 0, static_cast<int64_t>(data.size()) - 1};
    for (TScanLevel level : QuindleSearchEngine::RunnableScanLevels()) {
      const char* name = QuindleSearchEngine::ScanLevelName(level);
      EXPECT_EQ(QuindleSearchEngine::FindFloat(range, ftReal48, value, 0.0L, level), 77) << double(value) << " " << name;
      EXPECT_EQ(QuindleSearchEngine::FindFloat(range, ftReal48, value, 0.0L, level, TScanDirection::Backward), 201)
          << double(value) << " " << name;
    }
  }
}

// Long runs where the anchors pass everywhere: the zeros that the benchmark's worst case uses.
TEST(SearchEngineTest, ZerosWithANearlyZeroPatternAreScannedExactly) {
  std::vector<uint8_t> data(100000, 0);
  const std::vector<TByteTest> pattern = {TByteTest::Exact(0), TByteTest::Exact(1), TByteTest::Exact(0),
                                          TByteTest::Any(),   TByteTest::Exact(0), TByteTest::Exact(0)};
  const TScanRange range{data.data(), static_cast<int64_t>(data.size()), 0, static_cast<int64_t>(data.size()) - 1};
  for (TScanLevel level : QuindleSearchEngine::RunnableScanLevels()) {
    EXPECT_EQ(QuindleSearchEngine::FindPattern(range, pattern, false, level), -1);
    // The 1 is the pattern's second byte, so the match starts one earlier, at 99989. It is cleared
    // again below, because the next level first expects no match.
    data[99990] = 1;
    EXPECT_EQ(QuindleSearchEngine::FindPattern(range, pattern, false, level), 99989);
    data[99990] = 0;
  }
}

// Spans of several mebibytes, where the widest level hands long scans to a narrower one: a match
// near either end of the buffer and in the middle, over the whole buffer and over a part of it.
TEST(SearchEngineTest, LongSpansAreScannedExactlyAtEveryLevel) {
  const int64_t size = int64_t{9} << 20;
  std::vector<uint8_t> data(size, 0x20);
  const std::vector<TByteTest> pattern = {TByteTest::Exact(0x41), TByteTest::Any(), TByteTest::Exact(0x43)};
  // `size - 3` is the last offset where the three-byte pattern fits.
  for (const int64_t at : {int64_t{5}, size / 2 + 11, size - 3}) {
    data[at] = 0x41, data[at + 2] = 0x43;
    for (const TScanRange range : {TScanRange{data.data(), size, 0, size - 1}, TScanRange{data.data(), size, 3, size - 1},
                                   TScanRange{data.data(), size, size / 2, size - 1}}) {
      // The buffer holds a single match, so both directions expect the same offset. With the match
      // at 5 and the range starting at the middle, the answer is -1.
      const int64_t expected = at >= range.First ? at : -1;
      for (TScanLevel level : QuindleSearchEngine::RunnableScanLevels()) {
        EXPECT_EQ(QuindleSearchEngine::FindPattern(range, pattern, false, level), expected)
            << "at " << at << " from " << range.First << " level " << QuindleSearchEngine::ScanLevelName(level);
        EXPECT_EQ(QuindleSearchEngine::FindPattern(range, pattern, false, level, TScanDirection::Backward), expected)
            << "backward, at " << at << " from " << range.First << " level " << QuindleSearchEngine::ScanLevelName(level);
      }
    }
    // Puts the filler back, so the next position is again the only match.
    data[at] = 0x20, data[at + 2] = 0x20;
  }
}

// One match at every place around the block boundaries of the vector scans: the positions before
// the first aligned load, the steps of four blocks (several of the widest), the single blocks and
// the scalar rest, for every start of the buffer within a 64-byte line, every form an anchor's
// test takes and both directions (a backward scan lays its blocks from the top down).
TEST(SearchEngineTest, AMatchIsFoundWhereverItFallsAgainstTheBlocks) {
  const struct {
    const char* name;
    std::vector<TByteTest> pattern;
    std::vector<uint8_t> match;
  } forms[] = {
      {"exact", {TByteTest::Exact(0x41), TByteTest::Exact(0x42), TByteTest::Exact(0x43)}, {0x41, 0x42, 0x43}},
      {"either case", {TByteTest::UpCased('N'), TByteTest::UpCased('E')}, {'n', 'E'}},
      {"range", {TByteTest{0xFF, 0x40, 3}, TByteTest::Any(), TByteTest{0xFF, 0x50, 2}}, {0x42, 0x00, 0x51}},
  };
  const int64_t size = 1100;
  std::vector<uint8_t> storage(64 + 64 + size);
  // Moves 1 to 64 bytes forward to a 64-byte boundary, a full 64 if the storage is already
  // aligned. With a shift of up to 63 on top, this needs the two extra 64s in the storage size.
  uint8_t* const line = storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64);
  for (const auto& form : forms) {
    for (int shift = 0; shift < 64; ++shift) {
      uint8_t* data = line + shift;
      const int64_t last = size - static_cast<int64_t>(form.match.size());
      // Steps by 1 near both ends and by 7 in between: after 70 comes 71, then 78. The ends, where
      // the scans switch between their parts, are covered fully, and the middle is thinned to save
      // time.
      for (int64_t at = 0; at <= last; at += 1 + (at > 70 && at < last - 70) * 6) {
        // Refilled for each position, since the buffer must hold one match only for both
        // directions to expect `at`.
        std::fill(data, data + size, 0x20);
        std::copy(form.match.begin(), form.match.end(), data + at);
        const TScanRange range{data, size, 0, size - 1};
        for (TScanLevel level : QuindleSearchEngine::RunnableScanLevels()) {
          ASSERT_EQ(QuindleSearchEngine::FindPattern(range, form.pattern, false, level), at)
              << form.name << " shift " << shift << " at " << at << " level " << QuindleSearchEngine::ScanLevelName(level);
          ASSERT_EQ(QuindleSearchEngine::FindPattern(range, form.pattern, false, level, TScanDirection::Backward), at)
              << "backward, " << form.name << " shift " << shift << " at " << at << " level "
              << QuindleSearchEngine::ScanLevelName(level);
        }
      }
    }
  }
}

}  // namespace

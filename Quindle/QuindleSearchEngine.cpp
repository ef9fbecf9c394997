// SPDX-License-Identifier: MIT
// The search scanners. Every scan is a loop over candidate positions with an exact test of each,
// from the left or from the right; the vector levels only skip, 16, 32 or 64 positions at a time,
// the positions at which one or two chosen "anchor" bytes cannot match, and run the same exact
// test on the rest.
#include "Quindle/QuindleSearchEngine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define QUINDLE_HAVE_X86_VECTORS 1
#endif

namespace quindle {

static_assert(LDBL_MANT_DIG == 64, "the float search needs the 80-bit extended format as long double");

namespace QuindleSearchEngine {

TByteTest TByteTest::UpCased(uint8_t b) {
  if (b >= 'A' && b <= 'Z') return {0xDF, b, 0};  // clearing bit 5 lowers nothing but a-z onto A-Z
  if (b >= 'a' && b <= 'z') return None();        // an up-cased data byte is never a lower-case letter
  return Exact(b);
}

TScanLevel BestScanLevel() {
#ifdef QUINDLE_HAVE_X86_VECTORS
  static const TScanLevel best = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return TScanLevel::AVX512;
    if (__builtin_cpu_supports("avx2")) return TScanLevel::AVX2;
    if (__builtin_cpu_supports("sse2")) return TScanLevel::SSE2;
    return TScanLevel::Plain;
  }();
  return best;
#else
  return TScanLevel::Plain;
#endif
}

std::vector<TScanLevel> RunnableScanLevels() {
  std::vector<TScanLevel> levels;
  for (int level = 0; level <= static_cast<int>(BestScanLevel()); ++level) levels.push_back(static_cast<TScanLevel>(level));
  return levels;
}

TScanLevel SelectedScanLevel() {
  const char* plain = std::getenv("QUINDLE_SEARCH_PLAIN");
  if (plain != nullptr && *plain != '\0' && std::strcmp(plain, "0") != 0) return TScanLevel::Plain;
  return BestScanLevel();
}

const char* ScanLevelName(TScanLevel level) {
  switch (level) {
    case TScanLevel::AVX512: return "AVX-512";
    case TScanLevel::AVX2: return "AVX2";
    case TScanLevel::SSE2: return "SSE2";
    case TScanLevel::Plain: break;
  }
  return "plain";
}

namespace {

// A byte test at a fixed distance from the candidate position.
struct TAnchor {
  int64_t Offset = 0;
  TByteTest Test = TByteTest::Any();
};

// The vector form a byte test takes: one comparison for an exact byte, a mask and a comparison
// for a byte of either case, the full masked range otherwise. Ordered by cost, so that two
// anchors share the form of the costlier one.
enum class TTestForm : uint8_t { Exact, Masked, Ranged };

TTestForm FormOf(const TByteTest& t) {
  if (t.Span != 0) return TTestForm::Ranged;
  return t.AndMask == 0xFF ? TTestForm::Exact : TTestForm::Masked;
}

// The candidate positions a scan walks, First..LastCandidate, all inside the buffer.
struct TCandidates {
  const uint8_t* Data;
  int64_t First;
  int64_t LastCandidate;
};

template <class Verify>
int64_t ScanPlain(const TCandidates& c, Verify& verify) {
  for (int64_t i = c.First; i <= c.LastCandidate; ++i)
    if (verify(i)) return i;
  return -1;
}

template <class Verify>
int64_t ScanPlainBackward(const TCandidates& c, Verify& verify) {
  for (int64_t i = c.LastCandidate; i >= c.First; --i)
    if (verify(i)) return i;
  return -1;
}

// The scalar rest of a vector scan: both anchors first, then the exact test.
template <class Verify>
int64_t ScanTail(const TCandidates& c, int64_t from, const TAnchor& a, const TAnchor& b, Verify& verify) {
  for (int64_t i = from; i <= c.LastCandidate; ++i)
    if (a.Test.Matches(c.Data[i + a.Offset]) && b.Test.Matches(c.Data[i + b.Offset]) && verify(i)) return i;
  return -1;
}

// The same rest of a backward scan, from `from` down to the first candidate.
template <class Verify>
int64_t ScanTailBackward(const TCandidates& c, int64_t from, const TAnchor& a, const TAnchor& b, Verify& verify) {
  for (int64_t i = from; i >= c.First; --i)
    if (a.Test.Matches(c.Data[i + a.Offset]) && b.Test.Matches(c.Data[i + b.Offset]) && verify(i)) return i;
  return -1;
}

// The first verified position among the hit bits of the block at `at` (bit k for at + k); -1
// when none.
template <class Verify>
int64_t VerifyHits(int64_t at, uint64_t hits, Verify& verify) {
  for (; hits != 0; hits &= hits - 1) {
    const int64_t pos = at + __builtin_ctzll(hits);
    if (verify(pos)) return pos;
  }
  return -1;
}

// The last verified position among the hit bits of the block at `at`, highest bit first.
template <class Verify>
int64_t VerifyHitsBackward(int64_t at, uint64_t hits, Verify& verify) {
  while (hits != 0) {
    const int bit = 63 - __builtin_clzll(hits);
    if (verify(at + bit)) return at + bit;
    hits &= ~(uint64_t{1} << bit);
  }
  return -1;
}

#ifdef QUINDLE_HAVE_X86_VECTORS

// The broadcast form of one anchor's test, 16 lanes.
struct TAnchor128 {
  __m128i AndMask, Low, Span;
};

__attribute__((target("sse2"))) inline TAnchor128 Broadcast128(const TByteTest& t) {
  return {_mm_set1_epi8(static_cast<char>(t.AndMask)), _mm_set1_epi8(static_cast<char>(t.Low)),
          _mm_set1_epi8(static_cast<char>(t.Span))};
}

__attribute__((target("sse2"))) inline __m128i Test128(const uint8_t* p, const TAnchor128& a) {
  const __m128i v = _mm_sub_epi8(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), a.AndMask), a.Low);
  return _mm_cmpeq_epi8(_mm_min_epu8(v, a.Span), v);
}

// One bit for each of the 16 positions from pa/pb where both anchors pass.
__attribute__((target("sse2"))) inline uint32_t Hits128(const uint8_t* pa, const uint8_t* pb, const TAnchor128& a,
                                                        const TAnchor128& b) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(Test128(pa, a), Test128(pb, b))));
}

template <class Verify>
__attribute__((target("sse2"))) int64_t ScanSse2(const TCandidates& c, const TAnchor& a, const TAnchor& b,
                                                 Verify& verify) {
  const TAnchor128 va = Broadcast128(a.Test);
  const TAnchor128 vb = Broadcast128(b.Test);
  const uint8_t* pa = c.Data + a.Offset;
  const uint8_t* pb = c.Data + b.Offset;
  int64_t i = c.First;
  // A block is scanned only when all of its 16 positions are candidates, so no load leaves the range.
  for (; i + 15 <= c.LastCandidate; i += 16) {
    const int64_t found = VerifyHits(i, Hits128(pa + i, pb + i, va, vb), verify);
    if (found >= 0) return found;
  }
  return ScanTail(c, i, a, b, verify);
}

// The backward twin: blocks of 16 from the last candidate down, the highest hit of each first.
template <class Verify>
__attribute__((target("sse2"))) int64_t ScanSse2Backward(const TCandidates& c, const TAnchor& a, const TAnchor& b,
                                                         Verify& verify) {
  const TAnchor128 va = Broadcast128(a.Test);
  const TAnchor128 vb = Broadcast128(b.Test);
  const uint8_t* pa = c.Data + a.Offset;
  const uint8_t* pb = c.Data + b.Offset;
  int64_t i = c.LastCandidate - 15;  // the start of the highest block
  for (; i >= c.First; i -= 16) {
    const int64_t found = VerifyHitsBackward(i, Hits128(pa + i, pb + i, va, vb), verify);
    if (found >= 0) return found;
  }
  return ScanTailBackward(c, i + 15, a, b, verify);
}

// The broadcast form of one anchor's test.
struct TAnchor256 {
  __m256i AndMask, Low, Span;
};

__attribute__((target("avx2"))) inline TAnchor256 Broadcast256(const TByteTest& t) {
  return {_mm256_set1_epi8(static_cast<char>(t.AndMask)), _mm256_set1_epi8(static_cast<char>(t.Low)),
          _mm256_set1_epi8(static_cast<char>(t.Span))};
}

// 0xFF in every lane of the 32 bytes from p that pass the anchor's test, in the cheapest form
// that covers the test.
template <TTestForm Form>
__attribute__((target("avx2"))) inline __m256i Test256(const uint8_t* p, const TAnchor256& a) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (Form == TTestForm::Exact) return _mm256_cmpeq_epi8(x, a.Low);
  if constexpr (Form == TTestForm::Masked) return _mm256_cmpeq_epi8(_mm256_and_si256(x, a.AndMask), a.Low);
  const __m256i v = _mm256_sub_epi8(_mm256_and_si256(x, a.AndMask), a.Low);
  return _mm256_cmpeq_epi8(_mm256_min_epu8(v, a.Span), v);
}

// 0xFF in every lane where both anchors pass for the 32 positions from p.
template <TTestForm Form>
__attribute__((target("avx2"))) inline __m256i Hits256(const uint8_t* pa, const uint8_t* pb, const TAnchor256& a,
                                                       const TAnchor256& b) {
  return _mm256_and_si256(Test256<Form>(pa, a), Test256<Form>(pb, b));
}

// Whether any of the four blocks of 32 from pa/pb has a hit lane, at the cost of one test of the
// combined mask.
template <TTestForm Form>
__attribute__((target("avx2"))) inline bool AnyHit256x4(const uint8_t* pa, const uint8_t* pb, const TAnchor256& a,
                                                        const TAnchor256& b) {
  const __m256i any = _mm256_or_si256(_mm256_or_si256(Hits256<Form>(pa, pb, a, b), Hits256<Form>(pa + 32, pb + 32, a, b)),
                                      _mm256_or_si256(Hits256<Form>(pa + 64, pb + 64, a, b), Hits256<Form>(pa + 96, pb + 96, a, b)));
  return !_mm256_testz_si256(any, any);
}

// The broadcast form of one anchor's test, 64 lanes.
struct TAnchor512 {
  __m512i AndMask, Low, Span;
};

__attribute__((target("avx512f,avx512bw"))) inline TAnchor512 Broadcast512(const TByteTest& t) {
  return {_mm512_set1_epi8(static_cast<char>(t.AndMask)), _mm512_set1_epi8(static_cast<char>(t.Low)),
          _mm512_set1_epi8(static_cast<char>(t.Span))};
}

// The bits, among those set in `among`, of the 64 bytes from p that pass the anchor's test. The
// comparison itself drops the positions outside `among`, so the pair of anchors costs no AND.
template <TTestForm Form>
__attribute__((target("avx512f,avx512bw"))) inline __mmask64 Test512(const uint8_t* p, const TAnchor512& a,
                                                                     __mmask64 among) {
  const __m512i x = _mm512_loadu_si512(p);
  if constexpr (Form == TTestForm::Exact) return _mm512_mask_cmpeq_epi8_mask(among, x, a.Low);
  if constexpr (Form == TTestForm::Masked) return _mm512_mask_cmpeq_epi8_mask(among, _mm512_and_si512(x, a.AndMask), a.Low);
  return _mm512_mask_cmple_epu8_mask(among, _mm512_sub_epi8(_mm512_and_si512(x, a.AndMask), a.Low), a.Span);
}

// A bit for each of the 64 positions from pa/pb where both anchors pass.
template <TTestForm Form>
__attribute__((target("avx512f,avx512bw"))) inline __mmask64 Hits512(const uint8_t* pa, const uint8_t* pb,
                                                                     const TAnchor512& a, const TAnchor512& b) {
  return Test512<Form>(pb, b, Test512<Form>(pa, a, ~__mmask64{0}));
}

// Whether any of the four blocks of 64 from pa/pb has a hit, the masks joined in mask registers
// and tested once.
template <TTestForm Form>
__attribute__((target("avx512f,avx512bw"))) inline bool AnyHit512x4(const uint8_t* pa, const uint8_t* pb,
                                                                    const TAnchor512& a, const TAnchor512& b) {
  const __mmask64 low = _kor_mask64(Hits512<Form>(pa, pb, a, b), Hits512<Form>(pa + 64, pb + 64, a, b));
  const __mmask64 high = _kor_mask64(Hits512<Form>(pa + 128, pb + 128, a, b), Hits512<Form>(pa + 192, pb + 192, a, b));
  return !_kortestz_mask64_u8(low, high);
}

// What the block scans below need of one vector width: the positions one block covers, the hit
// bits of a block and the loops that skip steps of four blocks without a hit. The skip loops are
// functions of their own that call nothing, so that they hold their vectors and pointers in
// registers: the verification that follows a hit may call out and would make them live in memory
// instead. Every member takes the tests as bytes, so that no vector crosses into code compiled
// for another target.
struct TAvx2Blocks {
  static constexpr int64_t kBlock = 32;

  template <TTestForm Form>
  __attribute__((target("avx2"))) static uint64_t HitBits(const uint8_t* pa, const uint8_t* pb, const TByteTest& ta,
                                                          const TByteTest& tb) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(Hits256<Form>(pa, pb, Broadcast256(ta), Broadcast256(tb))));
  }

  // The first step from i up, while a step ends at or before last, where an anchor pair passes
  // somewhere; the first i past those steps when none does.
  template <TTestForm Form>
  __attribute__((target("avx2"), noinline)) static int64_t SkipForward(const uint8_t* pa, const uint8_t* pb, TByteTest ta,
                                                                       TByteTest tb, int64_t i, int64_t last) {
    const TAnchor256 a = Broadcast256(ta);
    const TAnchor256 b = Broadcast256(tb);
    for (; i + 127 <= last; i += 128)
      if (AnyHit256x4<Form>(pa + i, pb + i, a, b)) return i;
    return i;
  }

  // The highest step from i down, while i >= first, with a passing pair; a value below first when
  // none has.
  template <TTestForm Form>
  __attribute__((target("avx2"), noinline)) static int64_t SkipBackward(const uint8_t* pa, const uint8_t* pb, TByteTest ta,
                                                                        TByteTest tb, int64_t i, int64_t first) {
    const TAnchor256 a = Broadcast256(ta);
    const TAnchor256 b = Broadcast256(tb);
    for (; i >= first; i -= 128)
      if (AnyHit256x4<Form>(pa + i, pb + i, a, b)) return i;
    return i;
  }
};

struct TAvx512Blocks {
  static constexpr int64_t kBlock = 64;

  template <TTestForm Form>
  __attribute__((target("avx512f,avx512bw"))) static uint64_t HitBits(const uint8_t* pa, const uint8_t* pb,
                                                                      const TByteTest& ta, const TByteTest& tb) {
    return Hits512<Form>(pa, pb, Broadcast512(ta), Broadcast512(tb));
  }

  template <TTestForm Form>
  __attribute__((target("avx512f,avx512bw"), noinline)) static int64_t SkipForward(const uint8_t* pa, const uint8_t* pb,
                                                                                   TByteTest ta, TByteTest tb, int64_t i,
                                                                                   int64_t last) {
    const TAnchor512 a = Broadcast512(ta);
    const TAnchor512 b = Broadcast512(tb);
    // The lines four steps ahead are asked for now: at the sizes this scan takes, part of the
    // bytes comes from the shared cache, and the processor's own prefetch falls behind there.
    for (; i + 255 <= last; i += 256) {
      for (int l = 0; l < 256; l += 64) _mm_prefetch(reinterpret_cast<const char*>(pa + i + 1024 + l), _MM_HINT_T0);
      if (AnyHit512x4<Form>(pa + i, pb + i, a, b)) return i;
    }
    return i;
  }

  template <TTestForm Form>
  __attribute__((target("avx512f,avx512bw"), noinline)) static int64_t SkipBackward(const uint8_t* pa, const uint8_t* pb,
                                                                                    TByteTest ta, TByteTest tb, int64_t i,
                                                                                    int64_t first) {
    const TAnchor512 a = Broadcast512(ta);
    const TAnchor512 b = Broadcast512(tb);
    for (; i >= first; i -= 256)
      if (AnyHit512x4<Form>(pa + i, pb + i, a, b)) return i;
    return i;
  }
};

// The forward block scan of one vector width, written once for both. It is inlined into a
// function compiled for that width and holds no vector of its own.
template <class Blocks, TTestForm Form, class Verify>
[[gnu::always_inline]] inline int64_t ScanBlocks(const TCandidates& c, const TAnchor& a, const TAnchor& b,
                                                 Verify& verify) {
  constexpr int64_t kBlock = Blocks::kBlock;
  constexpr int64_t kStep = 4 * kBlock;
  const uint8_t* pa = c.Data + a.Offset;
  const uint8_t* pb = c.Data + b.Offset;
  // The positions before the first anchor's loads reach a block boundary go one by one, so that
  // those loads never straddle two cache lines.
  const int64_t misalignment = static_cast<int64_t>(reinterpret_cast<uintptr_t>(pa + c.First) & (kBlock - 1));
  const int64_t lead = std::min<int64_t>((kBlock - misalignment) & (kBlock - 1), c.LastCandidate - c.First + 1);
  const int64_t leadFound = ScanTail({c.Data, c.First, c.First + lead - 1}, c.First, a, b, verify);
  if (leadFound >= 0) return leadFound;
  int64_t i = c.First + lead;
  // Four blocks per step while all lie wholly among the candidates.
  for (;; i += kStep) {
    i = Blocks::template SkipForward<Form>(pa, pb, a.Test, b.Test, i, c.LastCandidate);
    if (i + kStep - 1 > c.LastCandidate) break;
    for (int64_t k = 0; k < kStep; k += kBlock) {
      const int64_t found = VerifyHits(i + k, Blocks::template HitBits<Form>(pa + i + k, pb + i + k, a.Test, b.Test), verify);
      if (found >= 0) return found;
    }
  }
  for (; i + kBlock - 1 <= c.LastCandidate; i += kBlock) {
    const int64_t found = VerifyHits(i, Blocks::template HitBits<Form>(pa + i, pb + i, a.Test, b.Test), verify);
    if (found >= 0) return found;
  }
  return ScanTail(c, i, a, b, verify);
}

// The backward twin: four blocks per step from the last candidate down, the highest block first,
// then single blocks and the scalar rest at the low end.
template <class Blocks, TTestForm Form, class Verify>
[[gnu::always_inline]] inline int64_t ScanBlocksBackward(const TCandidates& c, const TAnchor& a, const TAnchor& b,
                                                         Verify& verify) {
  constexpr int64_t kBlock = Blocks::kBlock;
  constexpr int64_t kStep = 4 * kBlock;
  const uint8_t* pa = c.Data + a.Offset;
  const uint8_t* pb = c.Data + b.Offset;
  int64_t i = c.LastCandidate - (kStep - 1);  // the start of the highest step
  for (;; i -= kStep) {
    i = Blocks::template SkipBackward<Form>(pa, pb, a.Test, b.Test, i, c.First);
    if (i < c.First) break;
    for (int64_t k = kStep - kBlock; k >= 0; k -= kBlock) {
      const int64_t found =
          VerifyHitsBackward(i + k, Blocks::template HitBits<Form>(pa + i + k, pb + i + k, a.Test, b.Test), verify);
      if (found >= 0) return found;
    }
  }
  // Candidates First..i + kStep - 1 are left; single blocks from the top of them down.
  for (i += kStep - kBlock; i >= c.First; i -= kBlock) {
    const int64_t found = VerifyHitsBackward(i, Blocks::template HitBits<Form>(pa + i, pb + i, a.Test, b.Test), verify);
    if (found >= 0) return found;
  }
  return ScanTailBackward(c, i + kBlock - 1, a, b, verify);
}

template <TTestForm Form, class Verify>
__attribute__((target("avx2"))) int64_t ScanAvx2(const TCandidates& c, const TAnchor& a, const TAnchor& b,
                                                 Verify& verify, bool backward) {
  return backward ? ScanBlocksBackward<TAvx2Blocks, Form>(c, a, b, verify) : ScanBlocks<TAvx2Blocks, Form>(c, a, b, verify);
}

template <TTestForm Form, class Verify>
__attribute__((target("avx512f,avx512bw"))) int64_t ScanAvx512(const TCandidates& c, const TAnchor& a,
                                                               const TAnchor& b, Verify& verify, bool backward) {
  return backward ? ScanBlocksBackward<TAvx512Blocks, Form>(c, a, b, verify)
                  : ScanBlocks<TAvx512Blocks, Form>(c, a, b, verify);
}

// The AVX2 or the AVX-512 scan in the form that covers both anchors' tests.
template <TTestForm Form, class Verify>
int64_t ScanWide(const TCandidates& c, const TAnchor& a, const TAnchor& b, Verify& verify, TScanLevel level,
                 bool backward) {
  if (level == TScanLevel::AVX512) return ScanAvx512<Form>(c, a, b, verify, backward);
  return ScanAvx2<Form>(c, a, b, verify, backward);
}

#endif

// The AVX-512 scan is the faster one while the bytes come from the caches near the core; over
// more candidates than this, which stream from further out, the AVX2 scan was measured faster.
constexpr int64_t kAvx512MaxCandidates = int64_t{8} << 20;

// Runs the scan of the asked level (never above what the processor has). Without an anchor that
// rules anything out the vector levels would only add work, so the plain loop runs.
template <class Verify>
int64_t Scan(const TCandidates& c, const TAnchor& a, const TAnchor& b, Verify& verify, TScanLevel level,
             TScanDirection direction) {
  if (c.LastCandidate < c.First) return -1;
  level = std::min(level, BestScanLevel());
  if (a.Test.IsAny() && b.Test.IsAny()) level = TScanLevel::Plain;
  if (level == TScanLevel::AVX512 && c.LastCandidate - c.First >= kAvx512MaxCandidates) level = TScanLevel::AVX2;
  const bool backward = direction == TScanDirection::Backward;
#ifdef QUINDLE_HAVE_X86_VECTORS
  if (level >= TScanLevel::AVX2) {
    switch (std::max(FormOf(a.Test), FormOf(b.Test))) {
      case TTestForm::Exact: return ScanWide<TTestForm::Exact>(c, a, b, verify, level, backward);
      case TTestForm::Masked: return ScanWide<TTestForm::Masked>(c, a, b, verify, level, backward);
      case TTestForm::Ranged: return ScanWide<TTestForm::Ranged>(c, a, b, verify, level, backward);
    }
  }
  if (level == TScanLevel::SSE2) return backward ? ScanSse2Backward(c, a, b, verify) : ScanSse2(c, a, b, verify);
#endif
  return backward ? ScanPlainBackward(c, verify) : ScanPlain(c, verify);
}

// Byte counts of the data, from all of it when short, else from 16 blocks spread over it; they
// steer the choice of anchors only, never a result. The sample is kept small, since every search
// pays for it whatever the size of the data.
void SampleHistogram(const uint8_t* data, int64_t first, int64_t last, uint32_t (&hist)[256]) {
  std::fill(std::begin(hist), std::end(hist), 0u);
  constexpr int64_t kBlock = 64;
  constexpr int64_t kBlocks = 16;
  const int64_t length = last - first + 1;
  if (length <= kBlock * kBlocks) {
    for (int64_t i = first; i <= last; ++i) ++hist[data[i]];
    return;
  }
  for (int64_t k = 0; k < kBlocks; ++k) {
    const uint8_t* block = data + first + k * ((length - kBlock) / (kBlocks - 1));
    for (int64_t j = 0; j < kBlock; ++j) ++hist[block[j]];
  }
}

uint64_t ExpectedHits(const TByteTest& test, const uint32_t (&hist)[256]) {
  if (test.Span == 0) {
    // One value after masking: the bytes that match are Low with any choice of the bits the mask
    // clears, two for a letter of either case, so they are counted without a pass over all 256.
    if ((test.Low & ~test.AndMask & 0xFF) != 0) return 0;
    const uint8_t free = static_cast<uint8_t>(~test.AndMask);
    uint64_t sum = 0;
    for (unsigned bits = free;; bits = (bits - 1) & free) {
      sum += hist[test.Low | bits];
      if (bits == 0) return sum;
    }
  }
  uint64_t sum = 0;
  for (int b = 0; b < 256; ++b)
    if (test.Matches(static_cast<uint8_t>(b))) sum += hist[b];
  return sum;
}

// The one or two pattern positions that the sample says match least often.
void ChooseAnchors(const std::vector<TByteTest>& pattern, const uint32_t (&hist)[256], TAnchor& a, TAnchor& b) {
  int64_t best = -1, second = -1;
  uint64_t bestHits = 0, secondHits = 0;
  for (size_t j = 0; j < pattern.size(); ++j) {
    if (pattern[j].IsAny()) continue;
    const uint64_t hits = ExpectedHits(pattern[j], hist);
    if (best < 0 || hits < bestHits) {
      second = best, secondHits = bestHits;
      best = static_cast<int64_t>(j), bestHits = hits;
    } else if (second < 0 || hits < secondHits) {
      second = static_cast<int64_t>(j), secondHits = hits;
    }
  }
  a = best >= 0 ? TAnchor{best, pattern[best]} : TAnchor{};
  b = second >= 0 ? TAnchor{second, pattern[second]} : a;
}

// Clamps the range to the buffer and gives the candidates of a window of the given length; the
// last candidate lies before the first when nothing fits.
TCandidates CandidatesFor(const TScanRange& range, int64_t length) {
  const int64_t first = std::max<int64_t>(range.First, 0);
  const int64_t last = std::min<int64_t>(range.Last, range.DataSize - 1);
  return {range.Data, first, last - length + 1};
}

}  // namespace

int64_t FindPattern(const TScanRange& range, const std::vector<TByteTest>& pattern, bool wholeWord,
                    TScanLevel level, TScanDirection direction) {
  const int64_t length = static_cast<int64_t>(pattern.size());
  TCandidates c = CandidatesFor(range, length);
  // An empty pattern is found only at an offset that exists, where the caret can go.
  if (length == 0) --c.LastCandidate;
  if (c.LastCandidate < c.First || range.Data == nullptr) return -1;
  for (const TByteTest& t : pattern)
    if (t.AndMask == 0 && !t.Matches(0)) return -1;  // a position that no byte matches

  const uint8_t* data = range.Data;
  const TByteTest* tests = pattern.data();
  const int64_t dataSize = range.DataSize;
  auto verify = [=](int64_t i) {
    const uint8_t* p = data + i;
    for (int64_t j = 0; j < length; ++j)
      if (!tests[j].Matches(p[j])) return false;
    if (!wholeWord) return true;
    if (i > 0 && !IsWordDelimiter(data[i - 1])) return false;
    return i + length >= dataSize || IsWordDelimiter(data[i + length]);
  };

  TAnchor a, b;
  if (level != TScanLevel::Plain && length > 0) {
    // With two tests or fewer to choose from, the anchors are those tests whatever the counts.
    const auto tested = std::count_if(pattern.begin(), pattern.end(), [](const TByteTest& t) { return !t.IsAny(); });
    uint32_t hist[256] = {};
    if (tested > 2) SampleHistogram(data, c.First, c.LastCandidate + length - 1, hist);
    ChooseAnchors(pattern, hist, a, b);
  }
  return Scan(c, a, b, verify, level, direction);
}

long double ReadFloat(const uint8_t* p, TFloatType type) {
  switch (type) {
    case ftSingle: {
      float f;
      std::memcpy(&f, p, sizeof f);
      return f;
    }
    case ftDouble: {
      double d;
      std::memcpy(&d, p, sizeof d);
      return d;
    }
    case ftReal48: {
      const int e = p[0];
      if (e == 0) return 0.0L;
      uint64_t f = 0;
      for (int k = 5; k >= 1; --k) f = (f << 8) | p[k];
      const bool negative = (f >> 39) & 1;
      f &= (uint64_t{1} << 39) - 1;
      const long double v = std::ldexp(1.0L + std::ldexp(static_cast<long double>(f), -39), e - 129);
      return negative ? -v : v;
    }
    case ftExtended: {
      long double x = 0.0L;
      std::memcpy(&x, p, 10);
      return x;
    }
  }
  return 0.0L;
}

namespace {

// A finite value rounds to the nearest stored one; it overflows only from the point where it lies
// half a unit in the last place beyond the largest finite value (a tie rounds to the even
// infinity), so a value a little above the largest one, as a decimal shown with the format's
// digits may be, stores as the largest one.
template <class T>
bool RoundToFormat(long double value, T& out) {
  constexpr int Bits = std::numeric_limits<T>::digits;
  constexpr int MaxExponent = std::numeric_limits<T>::max_exponent;
  const long double overflow = std::ldexp(1.0L, MaxExponent) - std::ldexp(1.0L, MaxExponent - Bits - 1);
  if (std::isfinite(value) && std::fabs(value) >= overflow) return false;
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<T>::max()) {
    out = std::copysign(std::numeric_limits<T>::max(), static_cast<T>(value));
    return true;
  }
  out = static_cast<T>(value);
  return value == 0.0L || out != 0;
}

}  // namespace

bool WriteFloat(uint8_t* p, TFloatType type, long double value) {
  switch (type) {
    case ftSingle: {
      float f = 0;
      if (!RoundToFormat(value, f)) return false;
      std::memcpy(p, &f, sizeof f);
      return true;
    }
    case ftDouble: {
      double d = 0;
      if (!RoundToFormat(value, d)) return false;
      std::memcpy(p, &d, sizeof d);
      return true;
    }
    case ftReal48: {
      if (!std::isfinite(value)) return false;
      uint8_t out[6] = {};
      if (value != 0.0L) {
        const long double m = std::fabs(value);
        int exponent = std::ilogb(m) + 129;
        // 39 fraction bits below the implicit leading one, rounded to the nearest.
        uint64_t fraction = static_cast<uint64_t>(std::llroundl(std::ldexp(std::ldexp(m, 129 - exponent) - 1.0L, 39)));
        if (fraction >> 39) {
          fraction = 0;
          ++exponent;
        }
        if (exponent < 1 || exponent > 255) return false;
        if (std::signbit(value)) fraction |= uint64_t{1} << 39;
        out[0] = static_cast<uint8_t>(exponent);
        for (int k = 1; k <= 5; ++k) out[k] = static_cast<uint8_t>(fraction >> (8 * (k - 1)));
      }
      std::memcpy(p, out, sizeof out);
      return true;
    }
    case ftExtended: std::memcpy(p, &value, 10); return true;
  }
  return false;
}

bool FloatMatches(const uint8_t* p, TFloatType type, long double value, long double tolerance) {
  // An unordered comparison is false, so a NaN on either side never matches.
  return std::fabs(value - ReadFloat(p, type)) <= tolerance;
}

namespace {

// Where the two bytes that carry a format's sign, exponent and top fraction bits lie in a stored
// value, and which bit of them is the sign. Key: the high byte then the low byte, 16 bits.
struct TFloatLayout {
  int64_t HiOffset;
  int64_t LoOffset;
  uint16_t SignBit;
};

TFloatLayout LayoutOf(TFloatType type) {
  switch (type) {
    case ftSingle: return {3, 2, 0x8000};
    case ftDouble: return {7, 6, 0x8000};
    case ftReal48: return {0, 5, 0x0080};
    case ftExtended: return {9, 8, 0x8000};
  }
  return {0, 0, 0};
}

// The key of a stored value of magnitude next to m (m >= 0, possibly infinite): the nearest
// encoding, or one beside it. Keys grow with the magnitude of the encodings of one sign, so the
// encodings whose magnitudes lie between two bounds have keys between the bounds' keys.
uint16_t MagnitudeKey(TFloatType type, long double m) {
  switch (type) {
    case ftSingle: {
      const float f = m > FLT_MAX ? std::numeric_limits<float>::infinity() : static_cast<float>(m);
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      return static_cast<uint16_t>(bits >> 16);
    }
    case ftDouble: {
      const double d = m > DBL_MAX ? std::numeric_limits<double>::infinity() : static_cast<double>(m);
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      return static_cast<uint16_t>(bits >> 48);
    }
    case ftReal48: {
      if (m == 0.0L) return 0;
      if (std::isinf(m)) return 0xFF7F;
      const int exponent = std::ilogb(m) + 129;
      if (exponent < 1) return 0;         // below the smallest 6-byte real: its zero
      if (exponent > 255) return 0xFF7F;  // above the largest
      const long double fraction = std::ldexp(m, 129 - exponent) - 1.0L;
      const int top7 = std::min(127, static_cast<int>(std::ldexp(fraction, 7)));
      return static_cast<uint16_t>((exponent << 8) | top7);
    }
    case ftExtended: {
      uint8_t bytes[16] = {};
      std::memcpy(bytes, &m, 10);
      return static_cast<uint16_t>((bytes[9] << 8 | bytes[8]) & 0x7FFF);
    }
  }
  return 0;
}

// Anchors that pass every stored value whose magnitude lies in lo..hi, all of one sign.
void OneSignAnchors(TFloatType type, long double lo, long double hi, bool negative, TAnchor& a, TAnchor& b) {
  const TFloatLayout layout = LayoutOf(type);
  const uint16_t sign = negative ? layout.SignBit : 0;
  uint16_t keyLo = MagnitudeKey(type, lo);
  const uint16_t keyHi = MagnitudeKey(type, hi) | sign;
  // Pseudo-denormal extended values carry the exponent field 0 at magnitudes of field 1.
  if (type == ftExtended && keyLo <= 1) keyLo = 0;
  keyLo |= sign;
  const uint8_t hiLo = keyLo >> 8, hiHi = keyHi >> 8;
  const uint8_t loLo = keyLo & 0xFF, loHi = keyHi & 0xFF;
  a = {layout.HiOffset, {0xFF, hiLo, static_cast<uint8_t>(hiHi - hiLo)}};
  b = {layout.LoOffset, TByteTest::Any()};
  // The low byte is bounded when the high byte is one value, or two neighbours whose low-byte
  // runs wrap around.
  if (hiLo == hiHi || (hiHi == hiLo + 1 && loLo > loHi)) b.Test = {0xFF, loLo, static_cast<uint8_t>(loHi - loLo)};
}

// Anchors for the values within tolerance of value; false when no stored value can match.
bool FloatAnchors(TFloatType type, long double value, long double tolerance, TAnchor& a, TAnchor& b) {
  a = b = TAnchor{};
  if (std::isnan(value) || std::isnan(tolerance) || tolerance < 0) return false;
  // The matches lie in value - tolerance .. value + tolerance up to the rounding of the
  // subtraction; the margin covers that many times over.
  const long double margin = (std::fabs(value) + tolerance) * 0x1p-50L + std::numeric_limits<long double>::denorm_min();
  const long double lo = value - tolerance - margin;
  const long double hi = value + tolerance + margin;
  if (std::isnan(lo) || std::isnan(hi)) return true;  // no bound to take: every position is tested
  if (lo > 0) {
    OneSignAnchors(type, lo, hi, false, a, b);
  } else if (hi < 0) {
    OneSignAnchors(type, -hi, -lo, true, a, b);
  } else {
    // Both signs: every magnitude up to the larger bound, the sign bit ignored.
    const TFloatLayout layout = LayoutOf(type);
    const uint8_t top = MagnitudeKey(type, std::max(-lo, hi)) >> 8;
    const uint8_t mask = layout.SignBit == 0x8000 ? 0x7F : 0xFF;
    a = {layout.HiOffset, {mask, 0, top}};
    b = a;
  }
  return true;
}

}  // namespace

int64_t FindFloat(const TScanRange& range, TFloatType type, long double value, long double tolerance,
                  TScanLevel level, TScanDirection direction) {
  const int64_t length = FloatTypeSize(type);
  const TCandidates c = CandidatesFor(range, length);
  if (c.LastCandidate < c.First || range.Data == nullptr) return -1;
  TAnchor a, b;
  if (!FloatAnchors(type, value, tolerance, a, b)) return -1;
  const uint8_t* data = range.Data;
  auto verify = [=](int64_t i) { return FloatMatches(data + i, type, value, tolerance); };
  return Scan(c, a, b, verify, level, direction);
}

}  // namespace QuindleSearchEngine

}  // namespace quindle

#include "analysis/kernels/fixed_fft.h"

#include "core/errors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

#include "analysis/kernels/int_arrays.h"
#include "analysis/kernels/processor_level.h"

int32_t fxfft_sin_table[kFxMaxLength + 1];
int32_t fxfft_cos_table[kFxMaxLength + 1];
bool fxfft_tables_ready = false;
thread_local int32_t fxfft_window_values[kFxMaxLength];
thread_local int16_t fxfft_bitrev_index[kFxMaxLength];
thread_local int32_t fxfft_shift_total = 0;

namespace {
std::once_flag g_tables_once;
}

void fxfft_init_tables() {
  std::call_once(g_tables_once, [] {
    for (int i = 0; i <= kFxMaxLength; ++i) {
      const double a = 2.0 * std::numbers::pi * i / kFxMaxLength;
      fxfft_sin_table[i] = int32_t(std::sin(a) * kFxOne);
      fxfft_cos_table[i] = int32_t(std::cos(a) * kFxOne);
    }
    fxfft_tables_ready = true;
  });
}

namespace {
// The twiddle columns of one direction for the length they were made for (-1: none yet):
// sin(2 pi k / n) with the direction's sign, cos + sin and cos - sin, k = 0 .. n. Each thread
// keeps one set per direction and the length its bit-reversal table holds, so that a transform
// forward and back at one length (a power spectrum and its inverse) builds nothing once the
// tables exist. The tables are written by the two functions below alone.
struct FftTwiddles {
  int length = -1;
  int32_t sin[kFxMaxLength + 1], sum[kFxMaxLength + 1], diff[kFxMaxLength + 1];
  // The same by stage, as a transform of the length reads them: the stage of half h has entries
  // j = 0 .. h - 1 (those of k = j n / (2 h)) from n - 2 h on.
  int32_t stage_sin[kFxMaxLength], stage_sum[kFxMaxLength], stage_diff[kFxMaxLength];
};
thread_local FftTwiddles tw_sets[2];
thread_local const FftTwiddles* tw_current = &tw_sets[0];
thread_local int bitrev_length = -1;
// The pairs of indices i < reverse(i) of that length, which the transform swaps: a list walked
// without the test that mispredicts on every other index.
thread_local int16_t bitrev_pairs[kFxMaxLength][2];
thread_local int bitrev_pair_count = 0;
}  // namespace

void fxfft_twiddles(int direction, int n) {
  const int forward = direction == 1 ? 1 : 0;
  FftTwiddles& t = tw_sets[forward];
  tw_current = &t;
  if (t.length == n) return;
  if (!fxfft_tables_ready) fxfft_init_tables();
  const int stride = kFxMaxLength / n;
  for (int k = 0; k * stride <= kFxMaxLength; ++k) {
    const int32_t c = fxfft_cos_table[k * stride];
    const int32_t s = forward ? fxfft_sin_table[k * stride] : -fxfft_sin_table[k * stride];
    t.sin[k] = s;
    t.sum[k] = c + s;
    t.diff[k] = c - s;
  }
  for (int h = n / 2, step = 1; h >= 1; h /= 2, step *= 2)
    for (int j = 0; j < h; ++j) {
      t.stage_sin[n - 2 * h + j] = t.sin[j * step];
      t.stage_sum[n - 2 * h + j] = t.sum[j * step];
      t.stage_diff[n - 2 * h + j] = t.diff[j * step];
    }
  t.length = n;
}

void fxfft_bitrev_table(int n) {
  if (n == bitrev_length) return;
  const int bits = std::max(log2_pow2(n), 0);
  if (bits > 0) {
    // Each index's reversal from its half's: one step per entry instead of one per bit.
    fxfft_bitrev_index[0] = 0;
    for (int i = 1; i < n; ++i)
      fxfft_bitrev_index[i] = int16_t((fxfft_bitrev_index[i >> 1] >> 1) | ((i & 1) << (bits - 1)));
  } else {
    std::fill(fxfft_bitrev_index, fxfft_bitrev_index + std::min(std::max(n, 0), kFxMaxLength), int16_t(0));
  }
  bitrev_pair_count = 0;
  for (int i = 1; i < std::min(n, kFxMaxLength); ++i)
    if (i < fxfft_bitrev_index[i]) {
      bitrev_pairs[bitrev_pair_count][0] = int16_t(i);
      bitrev_pairs[bitrev_pair_count][1] = fxfft_bitrev_index[i];
      ++bitrev_pair_count;
    }
  bitrev_length = n;
}

// Wider vectors where the processor has them, chosen once at start-up with the same values. Only
// with GCC: clang 14 names the dispatcher of an external function apart from the function, so
// callers in other files would not link. The butterflies' vectors are as wide as the processor's
// registers: sixteen lanes where it has 512-bit ones, eight elsewhere (a vector of sixteen on a
// processor without them is held in memory and shuffled one value at a time, several times
// slower; eight on one with them leaves half of each register idle, a tenth slower). Both widths
// make the same operations on the same values, so the same bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TS_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#define TS_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#define TS_LANES8_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#define TS_LANES16_TARGET __attribute__((target("arch=x86-64-v4")))
#define TS_LANES16 1
#else
#define TS_AVX2_CLONES
#define TS_VECTOR_CLONES
#define TS_LANES8_CLONES
#define TS_LANES16 0
#endif

namespace {
int widest_lanes() { return TS_LANES16 && processor_vector_level() == 2 ? 16 : 8; }
std::atomic<int>& lanes_in_use() {
  static std::atomic<int> lanes{widest_lanes()};
  return lanes;
}
}  // namespace

int fxfft_lanes() { return lanes_in_use().load(std::memory_order_relaxed); }

int fxfft_set_lanes(int lanes) { return lanes_in_use().exchange(lanes >= 16 ? widest_lanes() : 8); }

namespace {

// Halves every value once.
inline __attribute__((always_inline)) void halve_all(int32_t* re, int32_t* im, int n) {
  for (int i = 0; i < n; ++i) {
    re[i] >>= 1;
    im[i] >>= 1;
  }
}

// Halves every value once when one of them lies outside +-23100; true when it did. The test runs
// over the whole array without an early exit, which vectorises; the outcome is the same.
TS_AVX2_CLONES
bool guard_stage(int32_t* re, int32_t* im, int n) {
  int32_t hi = 0, lo = 0;
  for (int i = 0; i < n; ++i) {
    hi = std::max(hi, std::max(re[i], im[i]));
    lo = std::min(lo, std::min(re[i], im[i]));
  }
  if (hi <= kFxLimit && lo >= -kFxLimit) return false;
  halve_all(re, im, n);
  return true;
}

// The butterfly of the transform on vectors of lanes: the same operations on the same values as
// the scalar loop below, so the same bits.
using U4 = uint32_t __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

inline U4 load4(const int32_t* p) {
  U4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(int32_t* p, U4 v) { std::memcpy(p, &v, sizeof v); }

// U and I are the unsigned and signed vectors of one width. A halving due before the stage may be
// taken here on the loaded values (shift 1) instead of by a pass of its own: the same bits.
template <typename U, typename I>
inline __attribute__((always_inline)) void butterfly_lanes(const U& a0, const U& b0, const U& c0, const U& d0,
                                                           int shift, const U& sin, const U& sum, const U& diff,
                                                           U& r0, U& i0, U& r1, U& i1) {
  const U a = U(I(a0) >> shift), b = U(I(b0) >> shift), c = U(I(c0) >> shift), d = U(I(d0) >> shift);
  r0 = a + b;
  i0 = c + d;
  const U dr = a - b, di = c - d;
  const U u = (0u - sin) * (dr - di) + 16384u;
  r1 = U(I(dr * sum + u) >> 15);
  i1 = U(I(di * diff + u) >> 15);
}

// The stages whose butterflies pair values 1, 2 or 4 apart, too short for the compiler's vector
// loop: eight values of each array at a time (n a multiple of 8), the pairs parted into lanes
// by shuffles and put back in place afterwards.
template <int Half>
inline __attribute__((always_inline)) void small_stage(int32_t* re, int32_t* im, int n, const int32_t* tw_sin, const int32_t* tw_sum,
                 const int32_t* tw_diff) {
  U4 sin, sum, diff;
  for (int l = 0; l < 4; ++l) {
    sin[l] = uint32_t(tw_sin[l % Half]);
    sum[l] = uint32_t(tw_sum[l % Half]);
    diff[l] = uint32_t(tw_diff[l % Half]);
  }
  for (int base = 0; base < n; base += 8) {
    const U4 x = load4(re + base), y = load4(re + base + 4), z = load4(im + base), w = load4(im + base + 4);
    U4 a, b, c, d;
    if constexpr (Half == 4) {
      a = x, b = y, c = z, d = w;
    } else if constexpr (Half == 2) {
      a = __builtin_shufflevector(x, y, 0, 1, 4, 5), b = __builtin_shufflevector(x, y, 2, 3, 6, 7);
      c = __builtin_shufflevector(z, w, 0, 1, 4, 5), d = __builtin_shufflevector(z, w, 2, 3, 6, 7);
    } else {
      a = __builtin_shufflevector(x, y, 0, 2, 4, 6), b = __builtin_shufflevector(x, y, 1, 3, 5, 7);
      c = __builtin_shufflevector(z, w, 0, 2, 4, 6), d = __builtin_shufflevector(z, w, 1, 3, 5, 7);
    }
    U4 r0, i0, r1, i1;
    butterfly_lanes<U4, I4>(a, b, c, d, 0, sin, sum, diff, r0, i0, r1, i1);
    if constexpr (Half == 4) {
      store4(re + base, r0), store4(re + base + 4, r1), store4(im + base, i0), store4(im + base + 4, i1);
    } else if constexpr (Half == 2) {
      store4(re + base, __builtin_shufflevector(r0, r1, 0, 1, 4, 5));
      store4(re + base + 4, __builtin_shufflevector(r0, r1, 2, 3, 6, 7));
      store4(im + base, __builtin_shufflevector(i0, i1, 0, 1, 4, 5));
      store4(im + base + 4, __builtin_shufflevector(i0, i1, 2, 3, 6, 7));
    } else {
      store4(re + base, __builtin_shufflevector(r0, r1, 0, 4, 1, 5));
      store4(re + base + 4, __builtin_shufflevector(r0, r1, 2, 6, 3, 7));
      store4(im + base, __builtin_shufflevector(i0, i1, 0, 4, 1, 5));
      store4(im + base + 4, __builtin_shufflevector(i0, i1, 2, 6, 3, 7));
    }
  }
}

// The butterflies of one stage (pairs half apart in blocks of 2 half); with Track, the extremes
// of the results with 0 into hi and lo. (dr + i di)(C - i S) with one shared product; 2^14 rounds
// the Q15 products. The shared term may pass 32 bits, the two sums never do: arithmetic modulo
// 2^32 gives them exactly and keeps the loop in 32-bit lanes. The twiddles never share memory
// with the data.
template <bool Track>
inline __attribute__((always_inline)) void butterflies(int32_t* __restrict re, int32_t* __restrict im, int n,
                                                       int half, const int32_t* __restrict tw_sin,
                                                       const int32_t* __restrict tw_sum,
                                                       const int32_t* __restrict tw_diff, int32_t* hi, int32_t* lo) {
  int32_t top = 0, bottom = 0;
  for (int base = 0; base < n; base += 2 * half) {
    int32_t* r0 = re + base;
    int32_t* i0 = im + base;
    int32_t* r1 = r0 + half;
    int32_t* i1 = i0 + half;
    for (int j = 0; j < half; ++j) {
      const int32_t a = r0[j], b = r1[j], c = i0[j], d = i1[j];
      const uint32_t dr = uint32_t(a) - uint32_t(b), di = uint32_t(c) - uint32_t(d);
      const uint32_t u = uint32_t(-tw_sin[j]) * (dr - di) + 16384u;
      const int32_t e = a + b, f = c + d;
      const int32_t g = int32_t(dr * uint32_t(tw_sum[j]) + u) >> 15;
      const int32_t h = int32_t(di * uint32_t(tw_diff[j]) + u) >> 15;
      r0[j] = e;
      i0[j] = f;
      r1[j] = g;
      i1[j] = h;
      if constexpr (Track) {
        top = std::max(top, std::max(std::max(e, f), std::max(g, h)));
        bottom = std::min(bottom, std::min(std::min(e, f), std::min(g, h)));
      }
    }
  }
  if constexpr (Track) {
    *hi = top;
    *lo = bottom;
  }
}


// W lanes (8: one AVX2 register or two SSE2 ones; 16: one AVX-512 register), the same values in
// each. Every function taking them is inlined into its caller, so no call passes them in
// registers of one build or another (the compilers' note on that ABI does not apply).
#pragma GCC diagnostic ignored "-Wpsabi"
// (The compiler takes a vector size only from a constant, not from a template's parameter.)
using U8 = uint32_t __attribute__((vector_size(32)));
using I8 = int32_t __attribute__((vector_size(32)));
using U16 = uint32_t __attribute__((vector_size(64)));
using I16 = int32_t __attribute__((vector_size(64)));
template <int W>
struct VecTypes;
template <>
struct VecTypes<8> {
  using U = U8;
  using I = I8;
};
template <>
struct VecTypes<16> {
  using U = U16;
  using I = I16;
};
template <int W>
struct Vec {
  using U = typename VecTypes<W>::U;
  using I = typename VecTypes<W>::I;
  static inline __attribute__((always_inline)) U load(const int32_t* p) {
    U v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static inline __attribute__((always_inline)) void store(int32_t* p, const U& v) { std::memcpy(p, &v, sizeof v); }
};

// The extremes of a stage's results lane by lane (with 0), reduced once when the stage is done.
template <int W>
struct Extremes {
  using U = typename Vec<W>::U;
  using I = typename Vec<W>::I;
  I hi{}, lo{};
  inline __attribute__((always_inline)) void add(const U& x) {
    const I v = I(x);
    hi = hi > v ? hi : v;
    lo = lo < v ? lo : v;
  }
  inline __attribute__((always_inline)) void reduce(int32_t* top, int32_t* bottom) const {
    int32_t t = 0, b = 0;
    for (int l = 0; l < W; ++l) t = std::max(t, hi[l]), b = std::min(b, lo[l]);
    *top = t;
    *bottom = b;
  }
};

// A stage whose pairs lie 16 or more apart (half a multiple of 16).
// Only the pairs j < reach of each block are taken (reach a multiple of 16): the others hold
// zeros and would give zeros.
template <int W, bool Track>
inline __attribute__((always_inline)) void wide_stage(int32_t* __restrict re, int32_t* __restrict im, int n, int half,
                                                      int reach, int shift, const int32_t* __restrict tw_sin,
                                                      const int32_t* __restrict tw_sum,
                                                      const int32_t* __restrict tw_diff, Extremes<W>& ex) {
  using V = Vec<W>;
  for (int base = 0; base < n; base += 2 * half) {
    int32_t* r0 = re + base;
    int32_t* i0 = im + base;
    int32_t* r1 = r0 + half;
    int32_t* i1 = i0 + half;
    for (int j = 0; j < reach; j += W) {
      typename V::U e, f, g, h;
      butterfly_lanes<typename V::U, typename V::I>(V::load(r0 + j), V::load(r1 + j), V::load(i0 + j), V::load(i1 + j),
                                                    shift, V::load(tw_sin + j), V::load(tw_sum + j),
                                                    V::load(tw_diff + j), e, f, g, h);
      V::store(r0 + j, e), V::store(i0 + j, f), V::store(r1 + j, g), V::store(i1 + j, h);
      if constexpr (Track) ex.add(e), ex.add(f), ex.add(g), ex.add(h);
    }
  }
}

// The lanes of 2 W consecutive values (two vectors x, y: lanes 0 .. W - 1 and W .. 2 W - 1) that
// a stage of pairs Half apart combines: a() the first of each pair, b() the second, and first() /
// second() the results (p the first of each pair, q the second) put back in place.
constexpr int pair_first(int half, int lane) { return lane / half * 2 * half + lane % half; }
constexpr int put_back(int w, int half, int position) {
  const int block = position / (2 * half), within = position % (2 * half);
  return within < half ? block * half + within : w + block * half + within - half;
}

template <int W, int Half>
struct Lanes {
  using U = typename Vec<W>::U;
  template <size_t... L>
  static inline __attribute__((always_inline)) U a(const U& x, const U& y, std::index_sequence<L...>) {
    return __builtin_shufflevector(x, y, pair_first(Half, int(L))...);
  }
  template <size_t... L>
  static inline __attribute__((always_inline)) U b(const U& x, const U& y, std::index_sequence<L...>) {
    return __builtin_shufflevector(x, y, pair_first(Half, int(L)) + Half...);
  }
  template <size_t... L>
  static inline __attribute__((always_inline)) U back(const U& p, const U& q, std::index_sequence<L...>) {
    return __builtin_shufflevector(p, q, put_back(W, Half, int(L))...);
  }
  template <size_t... L>
  static inline __attribute__((always_inline)) U back_second(const U& p, const U& q, std::index_sequence<L...>) {
    return __builtin_shufflevector(p, q, put_back(W, Half, int(L) + W)...);
  }
  static inline __attribute__((always_inline)) U a(const U& x, const U& y) { return a(x, y, std::make_index_sequence<W>()); }
  static inline __attribute__((always_inline)) U b(const U& x, const U& y) { return b(x, y, std::make_index_sequence<W>()); }
  static inline __attribute__((always_inline)) U first(const U& p, const U& q) {
    return back(p, q, std::make_index_sequence<W>());
  }
  static inline __attribute__((always_inline)) U second(const U& p, const U& q) {
    return back_second(p, q, std::make_index_sequence<W>());
  }
};

// A stage whose pairs lie 8, 4, 2 or 1 apart, 2 W values of each array at a time (n a multiple
// of 2 W); the twiddles repeat every Half lanes.
template <int W, int Half, bool Track>
inline __attribute__((always_inline)) void narrow_stage(int32_t* re, int32_t* im, int n, int shift,
                                                        const int32_t* tw_sin, const int32_t* tw_sum,
                                                        const int32_t* tw_diff, Extremes<W>& ex) {
  using V = Vec<W>;
  using U = typename V::U;
  U sin, sum, diff;
  for (int l = 0; l < W; ++l) {
    sin[l] = uint32_t(tw_sin[l % Half]);
    sum[l] = uint32_t(tw_sum[l % Half]);
    diff[l] = uint32_t(tw_diff[l % Half]);
  }
  using L = Lanes<W, Half>;
  for (int base = 0; base < n; base += 2 * W) {
    const U x = V::load(re + base), y = V::load(re + base + W), z = V::load(im + base), w = V::load(im + base + W);
    U e, f, g, h;
    butterfly_lanes<U, typename V::I>(L::a(x, y), L::b(x, y), L::a(z, w), L::b(z, w), shift, sin, sum, diff, e, f, g,
                                      h);
    V::store(re + base, L::first(e, g)), V::store(re + base + W, L::second(e, g));
    V::store(im + base, L::first(f, h)), V::store(im + base + W, L::second(f, h));
    if constexpr (Track) ex.add(e), ex.add(f), ex.add(g), ex.add(h);
  }
}

// Pairs 16 or more apart take the wide stage (half a multiple of W there).
template <int W, bool Track>
inline __attribute__((always_inline)) void any_stage(int32_t* re, int32_t* im, int n, int half, int reach, int shift,
                                                     const int32_t* tw_sin, const int32_t* tw_sum,
                                                     const int32_t* tw_diff, Extremes<W>& ex) {
  if (half <= 8) {
    switch (half) {
      case 8: narrow_stage<W, 8, Track>(re, im, n, shift, tw_sin, tw_sum, tw_diff, ex); return;
      case 4: narrow_stage<W, 4, Track>(re, im, n, shift, tw_sin, tw_sum, tw_diff, ex); return;
      case 2: narrow_stage<W, 2, Track>(re, im, n, shift, tw_sin, tw_sum, tw_diff, ex); return;
      default: narrow_stage<W, 1, Track>(re, im, n, shift, tw_sin, tw_sum, tw_diff, ex); return;
    }
  }
  wide_stage<W, Track>(re, im, n, half, reach, shift, tw_sin, tw_sum, tw_diff, ex);
}

// The stages of the transform, without the reordering at its end, for n of 32 or more: each
// stage's results leave their extremes behind for the next stage's test, and a halving is taken
// as the next stage loads its values. Values from extent on are zero: while a stage's pairs lie
// extent or more apart, every nonzero value lies within extent of its block's start (decimation
// in frequency keeps it so), and the butterflies of zeros alone are skipped.
template <int W>
inline __attribute__((always_inline)) void long_stages(int32_t* re, int32_t* im, int n, int free_stages,
                                                       int16_t* counters, int slot, int extent) {
  extent = std::min(n, (extent + 15) / 16 * 16);
  const int stages = log2_pow2(n);
  const FftTwiddles& t = *tw_current;
  alignas(64) int32_t gathered_sin[kFxMaxLength / 2], gathered_sum[kFxMaxLength / 2], gathered_diff[kFxMaxLength / 2];
  bool known = false;
  int32_t hi = 0, lo = 0;
  for (int s = 1, half = n / 2, stride = 1; s <= stages; ++s, half /= 2, stride *= 2) {
    int shift = 0;
    if (s > free_stages) {
      if (!known) {
        Extremes<W> ex;
        for (int k = 0; k < n; k += W) ex.add(Vec<W>::load(re + k)), ex.add(Vec<W>::load(im + k));
        ex.reduce(&hi, &lo);
      }
      if (hi > kFxLimit || lo < -kFxLimit) {
        shift = 1;
        if (counters) ++counters[slot];
      }
    }
    const bool track = s < stages && s + 1 > free_stages;
    const int32_t* tw_sin = t.stage_sin + (n - 2 * half);
    const int32_t* tw_sum = t.stage_sum + (n - 2 * half);
    const int32_t* tw_diff = t.stage_diff + (n - 2 * half);
    if (t.length != n) {  // twiddles of another length: read as that length's columns
      for (int j = 0; j < half; ++j) {
        gathered_sin[j] = t.sin[j * stride];
        gathered_sum[j] = t.sum[j * stride];
        gathered_diff[j] = t.diff[j * stride];
      }
      tw_sin = gathered_sin, tw_sum = gathered_sum, tw_diff = gathered_diff;
    }
    Extremes<W> ex;
    // The shift as a constant in each copy, so that a stage without a halving takes no shifts.
    const int reach = std::min(half, extent);
    if (track) {
      if (shift)
        any_stage<W, true>(re, im, n, half, reach, 1, tw_sin, tw_sum, tw_diff, ex);
      else
        any_stage<W, true>(re, im, n, half, reach, 0, tw_sin, tw_sum, tw_diff, ex);
      ex.reduce(&hi, &lo);
    } else if (shift) {
      any_stage<W, false>(re, im, n, half, reach, 1, tw_sin, tw_sum, tw_diff, ex);
    } else {
      any_stage<W, false>(re, im, n, half, reach, 0, tw_sin, tw_sum, tw_diff, ex);
    }
    known = track;
  }
}

// The stages for n below 32, four lanes at a time where n is a multiple of 8.
void short_stages(int32_t* re, int32_t* im, int n, int free_stages, int16_t* counters, int slot) {
  const int stages = std::max(log2_pow2(n), 0);
  int span = n, stride = 1;
  int32_t gathered_sin[kFxMaxLength / 2], gathered_sum[kFxMaxLength / 2], gathered_diff[kFxMaxLength / 2];
  bool known = false;
  int32_t hi = 0, lo = 0;
  for (int s = 1; s <= stages; ++s) {
    if (s > free_stages) {
      bool halved;
      if (known) {
        halved = hi > kFxLimit || lo < -kFxLimit;
        if (halved) halve_all(re, im, n);
      } else {
        halved = guard_stage(re, im, n);
      }
      if (halved && counters) ++counters[slot];
    }
    const bool track = s < stages && s + 1 > free_stages;
    known = false;
    const int half = span / 2;
    const FftTwiddles& t = *tw_current;
    const int32_t* tw_sin = t.stage_sin + (n - 2 * half);
    const int32_t* tw_sum = t.stage_sum + (n - 2 * half);
    const int32_t* tw_diff = t.stage_diff + (n - 2 * half);
    if (t.length != n) {
      for (int j = 0; j < half; ++j) {
        gathered_sin[j] = t.sin[j * stride];
        gathered_sum[j] = t.sum[j * stride];
        gathered_diff[j] = t.diff[j * stride];
      }
      tw_sin = gathered_sin, tw_sum = gathered_sum, tw_diff = gathered_diff;
    }
    if (half <= 4 && n % 8 == 0) {
      if (half == 4) small_stage<4>(re, im, n, tw_sin, tw_sum, tw_diff);
      if (half == 2) small_stage<2>(re, im, n, tw_sin, tw_sum, tw_diff);
      if (half == 1) small_stage<1>(re, im, n, tw_sin, tw_sum, tw_diff);
      span = half;
      stride *= 2;
      continue;
    }
    if (track) {
      butterflies<true>(re, im, n, half, tw_sin, tw_sum, tw_diff, &hi, &lo);
      known = true;
    } else {
      butterflies<false>(re, im, n, half, tw_sin, tw_sum, tw_diff, &hi, &lo);
    }
    span = half;
    stride *= 2;
  }
}

}  // namespace

namespace {

// The transform of fxfft_transform, values from extent on being zero.
template <int W>
inline __attribute__((always_inline)) void transform_line(int32_t* re, int32_t* im, int n, int free_stages,
                                                          int16_t* counters, int slot, int extent) {
  if (n >= 32)
    long_stages<W>(re, im, n, free_stages, counters, slot, extent);
  else
    short_stages(re, im, n, free_stages, counters, slot);
  if (n == bitrev_length) {
    for (int k = 0; k < bitrev_pair_count; ++k) {
      const int i = bitrev_pairs[k][0], r = bitrev_pairs[k][1];
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
    return;
  }
  for (int i = 1; i < n; ++i) {
    const int r = fxfft_bitrev_index[i];
    if (i < r) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
}

// One past the last nonzero value of either array (0 when all are zero): the vectors of 16 from
// the end first (n a multiple of 16 there), then the values of the last one holding any.
template <int W>
inline __attribute__((always_inline)) int nonzero_extent(const int32_t* re, const int32_t* im, int n) {
  using V = Vec<W>;
  while (n >= 16 && n % 16 == 0) {
    typename V::U any = V::load(re + n - 16) | V::load(im + n - 16);
    for (int o = W; o < 16; o += W) any |= V::load(re + n - 16 + o) | V::load(im + n - 16 + o);
    bool zero = true;
    for (int l = 0; l < W; ++l) zero &= any[l] == 0;
    if (!zero) break;
    n -= 16;
  }
  while (n > 0 && re[n - 1] == 0 && im[n - 1] == 0) --n;
  return n;
}

}  // namespace

// Built also for AVX-512 and AVX2 (chosen at load time where the processor has them): the
// butterflies are 32-bit multiplies, which the baseline instruction set lacks in vector form.
namespace {
TS_LANES8_CLONES
void transform_lanes8(int32_t* re, int32_t* im, int n, int free_stages, int16_t* counters, int slot) {
  transform_line<8>(re, im, n, free_stages, counters, slot, n);
}
#if TS_LANES16
TS_LANES16_TARGET
void transform_lanes16(int32_t* re, int32_t* im, int n, int free_stages, int16_t* counters, int slot) {
  transform_line<16>(re, im, n, free_stages, counters, slot, n);
}
#endif
}  // namespace

void fxfft_transform(int32_t* re, int32_t* im, int n, int free_stages, int16_t* counters, int slot) {
#if TS_LANES16
  if (fxfft_lanes() == 16) return transform_lanes16(re, im, n, free_stages, counters, slot);
#endif
  transform_lanes8(re, im, n, free_stages, counters, slot);
}

// Built also for AVX2 like the transform: the extremes and the divisions run four lanes wide.
TS_AVX2_CLONES
void fxfft_prescale(int32_t* re, int32_t* im, int n) {
  int32_t hi = 0, lo = 0;
  for (int i = 0; i < n; ++i) {
    hi = std::max(hi, std::max(re[i], im[i]));
    lo = std::min(lo, std::min(re[i], im[i]));
  }
  const int64_t peak = std::max<int64_t>(hi, -int64_t(lo));
  const double x = double(peak) / kFxLimit;
  if (x == 0) return;
  for (int i = 0; i < n; ++i) {
    re[i] = int32_t(re[i] / x);
    im[i] = int32_t(im[i] / x);
  }
}

// ---- two dimensions ----

namespace {

void shift_all(int32_t* v, size_t count, int k) {
  for (size_t i = 0; i < count; ++i) v[i] >>= k;
}

constexpr int kStrip = 32;

// W x W values held in W vectors, transposed in place: trade_blocks<D> on rows i and i + D
// trades the off-diagonal D x D blocks of their 2D x 2D blocks, and D = W / 2, ..., 2, 1 in turn
// leave every value on the other side of the diagonal.
constexpr int keep_lane(int w, int d, int j) { return j & d ? w + j - d : j; }
constexpr int trade_lane(int w, int d, int j) { return j & d ? w + j : j + d; }

template <int W, int D, size_t... J>
inline __attribute__((always_inline)) void trade_blocks(typename Vec<W>::U& a, typename Vec<W>::U& b,
                                                        std::index_sequence<J...>) {
  const typename Vec<W>::U x = __builtin_shufflevector(a, b, keep_lane(W, D, int(J))...);
  b = __builtin_shufflevector(a, b, trade_lane(W, D, int(J))...);
  a = x;
}

template <int W, int D>
inline __attribute__((always_inline)) void trade_rows(typename Vec<W>::U* v) {
  for (int k = 0; k < W; ++k)
    if (!(k & D)) trade_blocks<W, D>(v[k], v[k + D], std::make_index_sequence<W>());
  if constexpr (D > 1) trade_rows<W, D / 2>(v);
}

template <int W>
inline __attribute__((always_inline)) void transpose(typename Vec<W>::U* v) {
  trade_rows<W, W / 2>(v);
}

// The column pass of an m x m pair (m a power of two from 32): strips of 32 columns are copied
// into contiguous lines, W x W values at a time through registers, transformed as rows and
// copied back. The same transforms of the same values as column by column; a strip's lines stay
// in cache for all their stages, and the matrix is read and written a cache line at a time. Row
// k is shifted right by row_shift[k] as it is read (the rows' common scale), and the lines'
// reordering is taken as they are copied back. Rows from extent on hold zeros. Only columns
// 0 .. cols - 1 are transformed (and those up to the next multiple of W).
template <int W>
inline __attribute__((always_inline)) void column_strips(int32_t* r, int32_t* i, int m, int f, int16_t* counters,
                                                         const int8_t* row_shift, int extent, int cols) {
  using V = Vec<W>;
  using U = typename V::U;
  using I = typename V::I;
  // Lines a little longer than m, so that the strip's lines do not all fall into one cache set.
  const int w = std::min(kStrip, m);
  const size_t ld = size_t(m) + 16;
  // The lines start on a cache line (ld is a multiple of 16 values): a vector never straddles two.
  thread_local std::vector<int32_t> lines;
  if (lines.size() < 2 * size_t(w) * ld + 16) lines.resize(2 * size_t(w) * ld + 16);
  int32_t* const first = lines.data() + (16 - (reinterpret_cast<uintptr_t>(lines.data()) / 4) % 16) % 16;
  int32_t* const lines_of[2] = {first, first + size_t(w) * ld};
  int32_t* const matrix_of[2] = {r, i};
  U v[W];
  for (int c0 = 0; c0 < cols; c0 += w) {
    // The last strip only as wide as the columns asked for, in vectors of W.
    const int sw = std::min(w, (cols - c0 + W - 1) / W * W);
    // Rows from extent on hold zeros: the lines get zeros there without reading them.
    const int reach = std::min(m, (extent + 15) / 16 * 16);
    for (int a = 0; a < 2; ++a)
      for (int c = 0; c < sw && reach < m; ++c) std::fill(lines_of[a] + c * ld + reach, lines_of[a] + c * ld + m, 0);
    for (int a = 0; a < 2; ++a)
      for (int k0 = 0; k0 < reach; k0 += W)
        for (int cb = 0; cb < sw; cb += W) {
          for (int k = 0; k < W; ++k)
            v[k] = U(I(V::load(matrix_of[a] + size_t(k0 + k) * m + c0 + cb)) >> int(row_shift[k0 + k]));
          transpose<W>(v);
          for (int c = 0; c < W; ++c) V::store(lines_of[a] + (cb + c) * ld + k0, v[c]);
        }
    for (int c = 0; c < sw; ++c)
      long_stages<W>(lines_of[0] + c * ld, lines_of[1] + c * ld, m, f, counters, c0 + c, extent);
    for (int a = 0; a < 2; ++a)
      for (int p0 = 0; p0 < m; p0 += W)
        for (int cb = 0; cb < sw; cb += W) {
          for (int c = 0; c < W; ++c) v[c] = V::load(lines_of[a] + (cb + c) * ld + p0);
          transpose<W>(v);
          for (int p = 0; p < W; ++p) V::store(matrix_of[a] + size_t(fxfft_bitrev_index[p0 + p]) * m + c0 + cb, v[p]);
        }
  }
}

// Transforms one line of length n held in the work buffers; in reduced mode the 64 stored values
// are zero-padded to 1024 and bins 0 .. 31 and 992 .. 1023 come back.
template <typename Get, typename Put>
void line_pass(int n, int m, bool reduced, int f, int16_t* counters, int slot, int32_t* wr, int32_t* wi,
               Get get, Put put) {
  const int len = reduced ? n : m;
  for (int k = 0; k < m; ++k) get(k, wr[k], wi[k]);
  for (int k = m; k < len; ++k) wr[k] = wi[k] = 0;
  fxfft_transform(wr, wi, len, f, counters, slot);
  if (!reduced) {
    for (int k = 0; k < m; ++k) put(k, wr[k], wi[k]);
    return;
  }
  for (int k = 0; k < 32; ++k) put(k, wr[k], wi[k]);
  for (int k = 0; k < 32; ++k) put(32 + k, wr[n - 32 + k], wi[n - 32 + k]);
}

}  // namespace

namespace {

// The guard's decision for matrices whose largest magnitude is peak: the right shift that brings
// it within 23100 (into *shift) and the number of stages that cannot overflow.
int guard_from_peak(int64_t peak, int* shift) {
  *shift = 0;
  if (peak > kFxLimit) {
    while ((peak >> *shift) > kFxLimit) ++*shift;
    return 1;
  }
  static const int32_t kLimits[8] = {11501, 6201, 3121, 1599, 790, 400, 201, 101};
  for (int s = 0; s < 8; ++s)
    if (peak >= kLimits[s]) return s + 1;
  return 9;
}

// The extremes of count values with 0 into *hi and *lo.
inline __attribute__((always_inline)) void extremes_of(const int32_t* v, size_t count, int32_t* hi, int32_t* lo) {
  int32_t top = 0, bottom = 0;
  for (size_t k = 0; k < count; ++k) {
    top = std::max(top, v[k]);
    bottom = std::min(bottom, v[k]);
  }
  *hi = std::max(*hi, top);
  *lo = std::min(*lo, bottom);
}

}  // namespace

// Built also for AVX2 like the transform: the extremes are taken eight lanes wide, in 32 bits
// (the values' own width), and widened once for the peak.
TS_AVX2_CLONES
int fxfft_guard_stages(datamat* re, datamat* im, int m) {
  const size_t count = size_t(m) * m;
  int32_t hi = 0, lo = 0;
  extremes_of(re->matrix, count, &hi, &lo);
  extremes_of(im->matrix, count, &hi, &lo);
  int k = 0;
  const int stages = guard_from_peak(std::max<int64_t>(hi, -int64_t(lo)), &k);
  if (k) {
    shift_all(re->matrix, count, k);
    shift_all(im->matrix, count, k);
    fxfft_shift_total += k;
  }
  return stages;
}

namespace {

// Two real rows x, y transformed together as the one complex row x + i y (Z = X + i Y, in the
// first row's arrays) parted into their own transforms: X[k] = (Z[k] + conj Z[-k]) / 2 into the
// first row, Y[k] = (Z[k] - conj Z[-k]) / 2i into the second. The sums, exact in integers, are
// twice the transforms: they stand for one halving fewer than the packed row took, or are halved
// (toward minus infinity) when it took none; *halvings is the count of both rows afterwards. Each
// result is exactly the conjugate of its mirror.
// The packed row is read from zr, zi (apart from the four rows written) before its reordering:
// Z[k] is at place reverse(k), which spares the reordering a pass of swaps of its own.
inline void part_rows(const int32_t* __restrict zr, const int32_t* __restrict zi, int32_t* xr, int32_t* xi,
                      int32_t* yr, int32_t* yi, int n, int16_t* halvings) {
  const int s = *halvings > 0 ? 0 : 1;
  if (s == 0) --*halvings;
  for (int k = 0; k <= n / 2; ++k) {
    const int nk = (n - k) & (n - 1);
    const int rk = fxfft_bitrev_index[k], rnk = fxfft_bitrev_index[nk];
    const int32_t a = zr[rk], b = zr[rnk], c = zi[rk], d = zi[rnk];
    const int32_t x_re = (a + b) >> s, x_im = (c - d) >> s, y_re = (c + d) >> s, y_im = (b - a) >> s;
    xr[k] = xr[nk] = x_re;
    yr[k] = yr[nk] = y_re;
    xi[k] = x_im, xi[nk] = -x_im;
    yi[k] = y_im, yi[nk] = -y_im;
  }
}

// The transform of a real m x m matrix is its own conjugate mirror, F[j][k] = conj F[-j][-k]:
// columns m / 2 + 1 .. m - 1 of row j are written from columns m / 2 - 1 .. 1 of row -j.
inline __attribute__((always_inline)) void mirror_row(const int32_t* __restrict sr, const int32_t* __restrict si,
                                                      int32_t* __restrict dr, int32_t* __restrict di, int m) {
  for (int k = m / 2 + 1; k < m; ++k) dr[k] = sr[m - k], di[k] = -si[m - k];
}

// Built also for AVX-512 and AVX2: the rows' and columns' shifts to a common scale run in vectors.
// real: the real matrix alone holds data (the imaginary one zeros); two rows are transformed at a
// time as one complex row and parted, and only the columns of half the spectrum are transformed,
// the other half being their mirror (full transforms of 32 and more only).
template <int W>
inline __attribute__((always_inline)) int transform_2d(datamat* re, datamat* im, int n, int direction, int first_row,
                                                       int last_row, bool reduced, bool real) {
  using V = Vec<W>;
  const int m = reduced ? 64 : n;
  int32_t* const r = re->matrix;
  int32_t* const i = im->matrix;
  fxfft_shift_total = 0;
  fxfft_twiddles(direction, n);
  int16_t counters[kFxMaxLength] = {};
  alignas(64) int32_t wr[kFxMaxLength], wi[kFxMaxLength];
  // Rows that do not start on a cache line are transformed in the work lines, which do: there no
  // vector straddles two cache lines.
  const bool aligned = reinterpret_cast<uintptr_t>(r) % 64 == 0 && reinterpret_cast<uintptr_t>(i) % 64 == 0 &&
                       m % 16 == 0;
  // Full transforms of 32 and more: the rows' extremes are taken as each row is transformed, and
  // the rows' shifts to a common scale and the guard's shift are taken by the column pass as it
  // reads them (x >> a >> b = x >> (a + b)); the same values as shifting the matrix in between.
  const bool fused = !reduced && m >= 32;
  const bool half_spectrum = real && fused;
  int32_t row_hi[kFxMaxLength], row_lo[kFxMaxLength];

  int f = 0;
  if (fused) {
    // The guard of fxfft_guard_stages, keeping each row's extremes for the rows not transformed.
    int32_t hi = 0, lo = 0;
    for (int row = 0; row < m; ++row) {
      row_hi[row] = row_lo[row] = 0;
      extremes_of(r + size_t(row) * m, size_t(m), &row_hi[row], &row_lo[row]);
      if (!half_spectrum) extremes_of(i + size_t(row) * m, size_t(m), &row_hi[row], &row_lo[row]);
      hi = std::max(hi, row_hi[row]), lo = std::min(lo, row_lo[row]);
    }
    int k = 0;
    f = guard_from_peak(std::max<int64_t>(hi, -int64_t(lo)), &k);
    if (k) {
      shift_all(r, size_t(m) * m, k);
      if (!half_spectrum) shift_all(i, size_t(m) * m, k);
      for (int row = 0; row < m; ++row) row_hi[row] >>= k, row_lo[row] >>= k;
      fxfft_shift_total += k;
    }
  } else {
    f = fxfft_guard_stages(re, im, m);
  }
  for (int row = first_row; row <= last_row; ++row) {
    int32_t* pr = r + size_t(row) * m;
    int32_t* pi = i + size_t(row) * m;
    if (half_spectrum && row < last_row) {
      int32_t* qr = pr + m;
      int32_t* qi = pi + m;
      std::copy(pr, pr + m, wr);
      std::copy(qr, qr + m, wi);
      long_stages<W>(wr, wi, n, f, counters, row, nonzero_extent<W>(wr, wi, n));
      part_rows(wr, wi, pr, pi, qr, qi, n, &counters[row]);
      counters[row + 1] = counters[row];
      for (int k = row; k <= row + 1; ++k) {
        row_hi[k] = row_lo[k] = 0;
        extremes_of(r + size_t(k) * m, size_t(m), &row_hi[k], &row_lo[k]);
        extremes_of(i + size_t(k) * m, size_t(m), &row_hi[k], &row_lo[k]);
      }
      ++row;
      continue;
    }
    if (!reduced) {
      const bool copied = fused && !aligned;
      int32_t* lr = copied ? wr : pr;
      int32_t* li = copied ? wi : pi;
      if (copied) std::copy(pr, pr + m, lr), std::copy(pi, pi + m, li);
      transform_line<W>(lr, li, n, f, counters, row, fused ? nonzero_extent<W>(lr, li, n) : n);
      if (copied) std::copy(lr, lr + m, pr), std::copy(li, li + m, pi);
      if (fused) {
        row_hi[row] = row_lo[row] = 0;
        extremes_of(pr, size_t(m), &row_hi[row], &row_lo[row]);
        extremes_of(pi, size_t(m), &row_hi[row], &row_lo[row]);
      }
      continue;
    }
    line_pass(n, m, true, f, counters, row, wr, wi, [&](int k, int32_t& a, int32_t& b) { a = pr[k], b = pi[k]; },
              [&](int k, int32_t a, int32_t b) { pr[k] = a, pi[k] = b; });
  }
  int top = 0;
  for (int row = first_row; row <= last_row; ++row) top = std::max<int>(top, counters[row]);
  fxfft_shift_total += top;
  if (fused) {
    int8_t row_shift[kFxMaxLength];
    int32_t hi = 0, lo = 0;
    for (int row = 0; row < m; ++row) {
      row_shift[row] = int8_t(row < first_row || row > last_row ? 0 : top - counters[row]);
      hi = std::max(hi, row_hi[row] >> row_shift[row]);
      lo = std::min(lo, row_lo[row] >> row_shift[row]);
    }
    int k = 0;
    f = guard_from_peak(std::max<int64_t>(hi, -int64_t(lo)), &k);
    fxfft_shift_total += k;
    for (int row = 0; row < m; ++row) row_shift[row] = int8_t(row_shift[row] + k);
    std::fill(counters, counters + m, int16_t(0));
    // The rows past the last one holding a nonzero value, known from their extremes, are zeros.
    int extent = m;
    while (extent > 0 && row_hi[extent - 1] == 0 && row_lo[extent - 1] == 0) --extent;
    column_strips<W>(r, i, m, f, counters, row_shift, extent, half_spectrum ? m / 2 + 1 : m);
    // The mirrored columns take the halvings of their sources.
    if (half_spectrum)
      for (int k = 1; k < m / 2; ++k) counters[m - k] = counters[k];
  } else {
    for (int row = first_row; row <= last_row; ++row)
      if (counters[row] < top) {
        shift_all(r + size_t(row) * m, m, top - counters[row]);
        shift_all(i + size_t(row) * m, m, top - counters[row]);
      }
    std::fill(counters, counters + m, int16_t(0));
    f = fxfft_guard_stages(re, im, m);
    for (int col = 0; col < m; ++col)
      line_pass(n, m, reduced, f, counters, col, wr, wi,
                [&](int k, int32_t& a, int32_t& b) { a = r[size_t(k) * m + col], b = i[size_t(k) * m + col]; },
                [&](int k, int32_t a, int32_t b) { r[size_t(k) * m + col] = a, i[size_t(k) * m + col] = b; });
  }
  top = 0;
  for (int col = 0; col < m; ++col) top = std::max<int>(top, counters[col]);
  // The columns' shifts to a common scale: a pass over the matrix only when one is due.
  int8_t col_shift[kFxMaxLength];
  bool due = false;
  for (int col = 0; col < m; ++col) col_shift[col] = int8_t(top - counters[col]), due |= col_shift[col] != 0;
  // W columns at a time where they fill vectors (each lane its own shift).
  alignas(64) int32_t lane_shift[kFxMaxLength];
  for (int col = 0; col < m; ++col) lane_shift[col] = col_shift[col];
  using U = typename V::U;
  using I = typename V::I;
  // Each row's columns shifted in place, W at a time where they fill vectors.
  auto shift_row = [&](int row, int cols) {
    int32_t* pr = r + size_t(row) * m;
    int32_t* pi = i + size_t(row) * m;
    const int vector_end = m % W == 0 ? cols / W * W : 0;
    for (int col = 0; col < vector_end; col += W) {
      const I k = I(V::load(lane_shift + col));
      V::store(pr + col, U(I(V::load(pr + col)) >> k));
      V::store(pi + col, U(I(V::load(pi + col)) >> k));
    }
    for (int col = vector_end; col < cols; ++col) {
      pr[col] >>= col_shift[col];
      pi[col] >>= col_shift[col];
    }
  };
  if (half_spectrum) {
    // Rows j and -j together: their halves 0 .. m / 2 shifted (a mirrored column takes the shift
    // of its source), then each one's mirrored half written from the other's while both are in
    // the cache. The other half is never shifted, being overwritten.
    for (int row = 0; row <= m / 2; ++row) {
      const int other = (m - row) & (m - 1);
      if (due) shift_row(row, m / 2 + 1);
      if (due && other != row) shift_row(other, m / 2 + 1);
      const size_t a = size_t(row) * m, b = size_t(other) * m;
      mirror_row(r + b, i + b, r + a, i + a, m);
      if (other != row) mirror_row(r + a, i + a, r + b, i + b, m);
    }
  } else {
    for (int row = 0; due && row < m; ++row) shift_row(row, m);
  }
  fxfft_shift_total += top;
  return 0;
}

TS_LANES8_CLONES
int transform_2d_lanes8(datamat* re, datamat* im, int n, int direction, int first_row, int last_row, bool reduced,
                        bool real) {
  return transform_2d<8>(re, im, n, direction, first_row, last_row, reduced, real);
}
#if TS_LANES16
TS_LANES16_TARGET
int transform_2d_lanes16(datamat* re, datamat* im, int n, int direction, int first_row, int last_row, bool reduced,
                         bool real) {
  return transform_2d<16>(re, im, n, direction, first_row, last_row, reduced, real);
}
#endif

}  // namespace

int fxfft_transform_2d(datamat* re, datamat* im, int n, int direction, int first_row, int last_row,
                       int /*window_size*/, bool reduced) {
#if TS_LANES16
  if (fxfft_lanes() == 16) return transform_2d_lanes16(re, im, n, direction, first_row, last_row, reduced, false);
#endif
  return transform_2d_lanes8(re, im, n, direction, first_row, last_row, reduced, false);
}

int fxfft_transform_2d_real(datamat* re, datamat* im, int n, int direction, int first_row, int last_row) {
#if TS_LANES16
  if (fxfft_lanes() == 16) return transform_2d_lanes16(re, im, n, direction, first_row, last_row, false, true);
#endif
  return transform_2d_lanes8(re, im, n, direction, first_row, last_row, false, true);
}

// Built also for AVX-512 and AVX2. The squares are taken modulo 2^32 in 32-bit lanes: the low 32
// bits of the exact 64-bit sum, which are all that is kept.
TS_VECTOR_CLONES
uint32_t fxfft_power(datamat* re, datamat* im) {
  const size_t count = size_t(re->window.height) * re->window.height;
  int32_t* __restrict r = re->matrix;
  const int32_t* __restrict i = im->matrix;
  uint32_t top = 0;
  for (size_t k = 0; k < count; ++k) {
    const uint32_t a = uint32_t(r[k]), b = uint32_t(i[k]);
    const uint32_t p = a * a + b * b;
    r[k] = int32_t(p);
    top = std::max(top, p);
  }
  return top;
}

void fxfft_swap_quadrants(datamat* re, datamat* im) {
  const int n = re->window.width;
  if (n < 2) return;
  for (datamat* d : {re, im})
    if (d) u_swap_quadrants(d->matrix, n, n);
}

int fxfft_load_rows(int32_t* const* phase, int32_t* const* imag, double scale, int n, int phase_res) {
  // Another code has no counts per fringe: its heights would come out as some other phase.
  if (phase_res < 0 || phase_res > 2) return ERR_BAD_PARAM;
  if (!fxfft_tables_ready) fxfft_init_tables();
  const int c = phase_res == 2 ? 17 : phase_res == 1 ? 15 : 12;
  int16_t num = 0, den = 1;
  u_to_fraction(scale, &num, &den);
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      const int32_t g = phase[row][col];
      if (g >= kNoDataMin) {
        phase[row][col] = imag[row][col] = 0;
        continue;
      }
      int64_t v = int64_t(g) * num + (g > 0 ? den / 2 : -(den / 2));
      v /= den;
      const int index = int((v >> (c - 11)) & (kFxMaxLength - 1));
      phase[row][col] = fxfft_cos_table[index];
      imag[row][col] = fxfft_sin_table[index];
    }
  return 0;
}

int fxfft_window_table(int type, int n) {
  if (type == 1 || type > 7) return 1;
  if (type == 0 || type == 2 || type == 5) return 0;
  const double big = n - 1;
  for (int i = 0; i < n && i < kFxMaxLength; ++i) {
    const double t = 2 * std::numbers::pi * i / big;
    double v = 0;
    if (type == 3) v = (1 - std::cos(t)) * 16384;
    if (type == 4) v = 17695 - 15073 * std::cos(t);
    if (type == 6) v = 13868.4 - 16303.7 * std::cos(t) + 2595.9 * std::cos(2 * t);
    if (type == 7) v = 11755.6 - 16000.3 * std::cos(t) + 4629.5 * std::cos(2 * t) - 382.7 * std::cos(3 * t);
    fxfft_window_values[i] = int32_t(v + 0.5);
  }
  return 0;
}

void fxfft_apply_window(int32_t* values, int n, int type) {
  if (fxfft_window_table(type, n)) return;
  for (int i = 0; i < n && i < kFxMaxLength; ++i)
    values[i] = int32_t((int64_t(fxfft_window_values[i]) * values[i] + 16384) >> 15);
}

void u_to_fraction(double x, int16_t* numerator, int16_t* denominator) {
  const int sign = x < 0 ? -1 : 1;
  x = std::fabs(x);
  int64_t a[51];
  a[0] = int64_t(x);
  double r = x - double(a[0]);
  int i = 0;
  int64_t product = 1;
  do {
    ++i;
    if (r < 1.0 / 65534) r = 1.0 / 65534;
    const double y = 1.0 / r;
    a[i] = int64_t(y);
    r = y - double(a[i]);
    product *= a[i];
  } while (product <= 32767 && i < 50);
  int d = i;
  int64_t hd = 0, hd1 = 0;
  do {
    --d;
    int64_t h0 = 1, h1 = a[d];  // [a_d] alone
    for (int j = 2; j <= d + 1; ++j) {
      const int64_t h2 = a[d - j + 1] * h1 + h0;
      h0 = h1;
      h1 = h2;
    }
    hd1 = h1;  // h_(d+1), the numerator
    hd = h0;   // h_d, the denominator
  } while ((hd1 > 32767 || hd > 32767) && d > 0);
  *numerator = int16_t(sign * hd1);
  *denominator = int16_t(hd);
}

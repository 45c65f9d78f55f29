#include "phase/bucket_phase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/map/acquisition_math.h"
#include "core/errors.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

namespace {

enum class Alg { k5acmat, k5fb, k7, k11, k13 };

// Gain of each combination: the threshold and the normaliser are the integer parts of
// T x gain + 0.5 and F x gain + 0.5.
double gain_of(Alg a) {
  switch (a) {
    case Alg::k5acmat:
    case Alg::k5fb: return 2;
    case Alg::k7: return 8;
    case Alg::k11: return 3.7;
    case Alg::k13: return 47;
  }
  return 1;
}

// Pixels of one row handled at a time: the combinations of a chunk are formed in one vectorised
// pass into these buffers, then the phase (one atan2 per pixel, which has no exact vector form)
// and the modulation (vectorised) are taken from them.
constexpr int32_t kChunk = 256;

// Vector widths are chosen when the program starts: the same operations in the same order, so
// the same values, on every machine. TS_IVDEP: the samples are only read and the chunk only
// written, so nothing carries from one pixel to the next, which the compiler cannot see through
// the table of bucket pointers. The loops run over a chunk whose length is known only at run
// time, so this file is compiled with a cost model that lets them have a remainder
// (src/phase/CMakeLists.txt); a test reads the copies' disassembly for their vector code.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TS_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define TS_VECTOR_CLONES
#endif
#if defined(__clang__)
#define TS_IVDEP _Pragma("clang loop vectorize(assume_safety)")
#else
#define TS_IVDEP _Pragma("GCC ivdep")
#endif

struct Chunk {
  int32_t x[kChunk], y[kChunk], x2[kChunk], y2[kChunk];
  uint8_t ok[kChunk];
};

struct Params {
  int32_t limit;   // a sample at or above it is saturated
  int32_t thr;     // |x| + |y| below it is too little modulation
  double phase_k;  // R / (2 pi)
  double norm;     // D
  int32_t R;
};

inline int32_t abs32(int32_t v) { return v < 0 ? -v : v; }

// The combinations of one chunk. b[k] points at the chunk's first sample of bucket k.
template <typename S, Alg A>
TS_VECTOR_CLONES void combine(const S* const* b, int32_t n, const Params& p, Chunk& c) {
  constexpr int N = A == Alg::k7 ? 7 : A == Alg::k11 ? 11 : A == Alg::k13 ? 13 : 5;
  const S* __restrict q[N];
  for (int k = 0; k < N; ++k) q[k] = b[k];
  int32_t* __restrict xs = c.x;
  int32_t* __restrict ys = c.y;
  int32_t* __restrict xs2 = c.x2;
  int32_t* __restrict ys2 = c.y2;
  uint8_t* __restrict ok = c.ok;
  const int32_t limit = p.limit, thr = p.thr;
  TS_IVDEP
  for (int32_t i = 0; i < n; ++i) {
    int32_t I[N];
    int32_t top = 0;
    // Unrolled whole, so that the pixel loop around it is a straight run of vector operations
    // (-O2 keeps a loop of 5 to 13 turns, and the vectoriser gives up on the pixel loop then).
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k) {
      I[k] = q[k][i];
      top = std::max(top, I[k]);
    }
    int32_t x, y;
    bool good = top < limit;
    if constexpr (A == Alg::k5acmat) {
      y = 2 * I[2] - I[0] - I[4];
      x = 2 * (I[1] - I[3]);
    } else if constexpr (A == Alg::k5fb) {
      y = 2 * (I[1] - I[3]);
      x = I[0] + I[4] - 2 * I[2];
    } else if constexpr (A == Alg::k7) {
      y = 8 * I[3] - 4 * I[1] - 4 * I[5];
      x = 7 * (I[2] - I[4]) + I[6] - I[0];
    } else if constexpr (A == Alg::k13) {
      y = 4 * (6 * I[6] + 4 * (I[5] + I[7]) - 3 * (I[2] + I[3] + I[9] + I[10]) - I[1] - I[11]);
      x = 3 * (7 * (I[4] - I[8]) + I[12] - I[0]) + 16 * (I[5] - I[7]) + 12 * (I[3] - I[9]) + 4 * (I[11] - I[1]);
    } else {
      // Two five-step estimates from overlapping pair sums: frames 0..9 and frames 1..10.
      const int32_t s0 = I[0] + I[1], s1 = I[2] + I[3], s2 = I[4] + I[5], s3 = I[6] + I[7], s4 = I[8] + I[9];
      const int32_t t0 = I[1] + I[2], t1 = I[3] + I[4], t2 = I[5] + I[6], t3 = I[7] + I[8], t4 = I[9] + I[10];
      y = 2 * s2 - s0 - s4;
      x = 2 * (s1 - s3);
      const int32_t y2 = 2 * t2 - t0 - t4, x2 = 2 * (t1 - t3);
      xs2[i] = x2;
      ys2[i] = y2;
      good = good & (abs32(x2) + abs32(y2) >= thr);
    }
    xs[i] = x;
    ys[i] = y;
    ok[i] = good & (abs32(x) + abs32(y) >= thr);
  }
}

inline int32_t phase_of(int32_t x, int32_t y, double k) {
  return int32_t(k * std::atan2(double(y), double(x)) + 0.5);
}

// The phase of a chunk, equal to phase_of at every pixel. The library's atan2 costs several times
// the rest of the kernel and has no vector form, so the arc tangent is first evaluated by a
// series that vectorises (error below 1e-13 radians, far below what can move a truncation), and
// phase_of itself is called only where the value lies within 1e-6 counts of an integer, where the
// two could truncate differently. The map is the same as with phase_of everywhere.
constexpr double kNearInteger = 1e-6;

TS_VECTOR_CLONES
void phases_of(const int32_t* __restrict xs, const int32_t* __restrict ys, const uint8_t* __restrict ok, int32_t n,
               double k, int32_t* __restrict out) {
  // Taylor coefficients of atan(u) / u in u^2, to u^30: the first term left out is below
  // 0.4143^33 / 33 < 1e-14. Evaluated by powers of u^2 (Estrin) rather than one long chain.
  static constexpr double c[16] = {1.0,        -1.0 / 3,  1.0 / 5,  -1.0 / 7,  1.0 / 9,  -1.0 / 11,
                                   1.0 / 13,   -1.0 / 15, 1.0 / 17, -1.0 / 19, 1.0 / 21, -1.0 / 23,
                                   1.0 / 25,   -1.0 / 27, 1.0 / 29, -1.0 / 31};
  double v[kChunk];
  for (int32_t i = 0; i < n; ++i) {
    const double x = xs[i], y = ys[i];
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double hi = std::max(ax, ay), lo = std::min(ax, ay);
    // atan(lo / hi) on [0, 1], reduced to |u| <= tan(pi / 8) by atan(t) = pi/4 + atan((t-1)/(t+1)).
    const bool reduce = lo > 0.41421356237309503 * hi;
    const double u = (reduce ? lo - hi : lo) / std::max(reduce ? lo + hi : hi, 1.0);
    const double s1 = u * u, s2 = s1 * s1, s4 = s2 * s2, s8 = s4 * s4;
    const double q0 = c[0] + c[1] * s1, q1 = c[2] + c[3] * s1, q2 = c[4] + c[5] * s1, q3 = c[6] + c[7] * s1;
    const double q4 = c[8] + c[9] * s1, q5 = c[10] + c[11] * s1, q6 = c[12] + c[13] * s1, q7 = c[14] + c[15] * s1;
    const double r0 = q0 + q1 * s2, r1 = q2 + q3 * s2, r2 = q4 + q5 * s2, r3 = q6 + q7 * s2;
    const double p = (r0 + r1 * s4) + (r2 + r3 * s4) * s8;
    double a = u * p;
    a = reduce ? a + std::numbers::pi / 4 : a;
    a = ay > ax ? std::numbers::pi / 2 - a : a;
    a = x < 0 ? std::numbers::pi - a : a;
    a = y < 0 ? -a : a;
    v[i] = k * a + 0.5;
  }
  uint8_t near[kChunk];
  int32_t any = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double w = v[i];
    const int32_t t = int32_t(w);
    const double frac = std::fabs(w - double(t));
    near[i] = ok[i] & (frac < kNearInteger || frac > 1.0 - kNearInteger);
    any |= near[i];
    out[i] = ok[i] ? t : kNoData;
  }
  for (int32_t i = 0; any && i < n; ++i)
    if (near[i]) out[i] = phase_of(xs[i], ys[i], k);
}

// The modulation's integer part, held below the no-data value: a record whose range is smaller
// than its samples (or 0) would otherwise leave the 32-bit range.
constexpr double kModCeiling = double(kNoData - 1);

TS_VECTOR_CLONES
void mod_of(const int32_t* __restrict xs, const int32_t* __restrict ys, int32_t n, double norm,
            double* __restrict out) {
  for (int32_t i = 0; i < n; ++i) {
    const double x = xs[i], y = ys[i];
    out[i] = std::min(std::sqrt(x * x + y * y) * 65535.0 / norm + 0.5, kModCeiling);
  }
}

template <typename S, Alg A>
void chunk_out(const S* const* b, int32_t n, const Params& p, Chunk& c, int32_t* __restrict ph,
               int32_t* __restrict mo) {
  combine<S, A>(b, n, p, c);
  if constexpr (A != Alg::k11) {
    phases_of(c.x, c.y, c.ok, n, p.phase_k, ph);
    if (mo) {
      double m[kChunk];
      mod_of(c.x, c.y, n, p.norm, m);
      for (int32_t i = 0; i < n; ++i) mo[i] = c.ok[i] ? int32_t(m[i]) : kNoData;
    }
  } else {
    const int32_t R = p.R;
    int32_t first[kChunk], second[kChunk];
    phases_of(c.x, c.y, c.ok, n, p.phase_k, first);
    phases_of(c.x2, c.y2, c.ok, n, p.phase_k, second);
    for (int32_t i = 0; i < n; ++i) {
      if (!c.ok[i]) {
        ph[i] = kNoData;
        continue;
      }
      const int32_t X = first[i], X2 = second[i];
      // Half the forward difference from the first estimate to the second, taken in 0 .. R - 1.
      int32_t Y = X2 - X;
      if (Y < 0) Y += R;
      else if (Y >= R) Y -= R;
      int32_t v = X + Y / 2;
      if (v >= R) v -= R;
      ph[i] = v;
    }
    if (mo) {
      double m1[kChunk], m2[kChunk];
      mod_of(c.x, c.y, n, p.norm, m1);
      mod_of(c.x2, c.y2, n, p.norm, m2);
      for (int32_t i = 0; i < n; ++i)
        mo[i] = c.ok[i] ? int32_t((int64_t(int32_t(m1[i])) + int32_t(m2[i])) / 2) : kNoData;
    }
  }
}

// The frames as bucket planes of width x height samples, rows contiguous.
template <typename S>
struct Planes {
  const S* bucket[13];
  int32_t width, height;
};

template <typename S, Alg A>
struct RowJob {
  const Planes<S>* planes;
  const Params* p;
  int32_t* phase;
  int32_t* mod;

  void operator()(int32_t first, int32_t end) const {
    constexpr int N = A == Alg::k7 ? 7 : A == Alg::k11 ? 11 : A == Alg::k13 ? 13 : 5;
    const int32_t W = planes->width;
    const S* b[N];
    Chunk c{};  // one per band: zeroed once, then refilled by every chunk
    for (int64_t r = first; r < end; ++r)
      for (int32_t i0 = 0; i0 < W; i0 += kChunk) {
        const int64_t at = r * W + i0;
        for (int k = 0; k < N; ++k) b[k] = planes->bucket[k] + at;
        chunk_out<S, A>(b, std::min(kChunk, W - i0), *p, c, phase + at, mod ? mod + at : nullptr);
      }
  }
};

template <typename S, Alg A>
void run_alg(const Planes<S>& planes, const Params& p, int32_t* phase, int32_t* mod) {
  RowJob<S, A> job{&planes, &p, phase, mod};
  // Bands of a few rows: each is a few hundred microseconds of work at camera widths.
  u_parallel_bands(planes.height, std::max<int32_t>(1, 16384 / std::max<int32_t>(planes.width, 1)), job);
}

template <typename S>
void run(Alg a, const Planes<S>& planes, const Params& p, int32_t* phase, int32_t* mod) {
  switch (a) {
    case Alg::k5acmat: return run_alg<S, Alg::k5acmat>(planes, p, phase, mod);
    case Alg::k5fb: return run_alg<S, Alg::k5fb>(planes, p, phase, mod);
    case Alg::k7: return run_alg<S, Alg::k7>(planes, p, phase, mod);
    case Alg::k11: return run_alg<S, Alg::k11>(planes, p, phase, mod);
    case Alg::k13: return run_alg<S, Alg::k13>(planes, p, phase, mod);
  }
}

// The common argument checks, in the order callers rely on.
int check_outputs(const windowInfo& w, const datamat* phase, const datamat* mod, int32_t min_mod) {
  if (!phase || !phase->matrix || (mod && !mod->matrix)) return ERR_INVALID_PARAM;
  if (min_mod <= 0) return ERR_PARAM_OUT_OF_RANGE;
  if (!same_window(phase->window, w) || (mod && !same_window(mod->window, w))) return ERR_WINDOWS_MISMATCHED;
  return 0;
}

bool alg_of(int32_t buckets, bool frame_buffer, Alg* a) {
  switch (buckets) {
    case 5: *a = frame_buffer ? Alg::k5fb : Alg::k5acmat; return true;
    case 7: *a = Alg::k7; return true;
    case 11: *a = Alg::k11; return true;
    case 13: *a = Alg::k13; return true;
    default: return false;
  }
}

int32_t scaled(int64_t v, double gain) {
  const double s = double(v) * gain + 0.5;
  return s >= 2147483647.0 ? INT32_MAX : int32_t(s);
}

Params params_of(Alg a, int32_t min_mod, int64_t full_scale, int64_t limit, int phase_res) {
  Params p;
  const double g = gain_of(a);
  p.R = u_counts_per_fringe(phase_res);
  p.phase_k = double(p.R) / (2.0 * std::numbers::pi);
  p.thr = scaled(min_mod, g);
  p.norm = double(scaled(full_scale, g));
  p.limit = int32_t(std::min<int64_t>(limit, INT32_MAX));
  return p;
}

}  // namespace

int ac_phase_fb16(const acmat* frames, datamat* phase, datamat* mod, int32_t min_mod, int phase_res) {
  if (!frames || !frames->matrix) return ERR_INVALID_PARAM;
  if (int err = check_outputs(frames->window, phase, mod, min_mod)) return err;
  Alg a;
  if (!alg_of(frames->n_frames, false, &a)) return ERR_INVALID_PARAM;
  Planes<uint16_t> planes;
  planes.width = frames->window.width;
  planes.height = frames->window.height;
  const int64_t plane = int64_t(planes.width) * planes.height;
  for (int k = 0; k < frames->n_frames; ++k) planes.bucket[k] = frames->matrix + k * plane;
  const Params p = params_of(a, min_mod, frames->range, 0xFFFF, phase_res);
  run(a, planes, p, phase->matrix, mod ? mod->matrix : nullptr);
  return 0;
}

int ac_phase_fb(const fbmat* fb, datamat* phase, datamat* mod, int32_t min_mod, int phase_res) {
  if (!fb || (!fb->matrix && !fb->blocks)) return ERR_INVALID_PARAM;
  if (int err = check_outputs(fb->stored, phase, mod, min_mod)) return err;
  Alg a;
  if (!alg_of(fb->n_buckets, true, &a)) return ERR_INVALID_PARAM;
  if (fb->elem_res <= 0 || (fb->elem_size != 1 && fb->elem_size != 2)) return ERR_BAD_PARAM;
  const int64_t full = fb->elem_res >= 31 ? INT32_MAX : (int64_t(1) << fb->elem_res) - 1;
  const int32_t W = fb->stored.width, H = fb->stored.height;
  const int64_t bytes = int64_t(W) * H * fb->elem_size;
  const void* bucket[13];
  for (int k = 0; k < fb->n_buckets; ++k) {
    bucket[k] = fb->blocks ? fb->blocks[k] : static_cast<const uint8_t*>(fb->matrix) + k * bytes;
    if (!bucket[k]) return ERR_INVALID_PARAM;
  }
  int32_t* mo = mod ? mod->matrix : nullptr;
  if (fb->elem_size == 1) {
    // The 8-bit five- and seven-step algorithms work to the 8-bit scale whatever the resolution.
    const bool eight = a == Alg::k5fb || a == Alg::k7;
    const Params p = params_of(a, min_mod, eight ? 255 : full, eight ? 255 : full, phase_res);
    Planes<uint8_t> planes{{}, W, H};
    for (int k = 0; k < fb->n_buckets; ++k) planes.bucket[k] = static_cast<const uint8_t*>(bucket[k]);
    run(a, planes, p, phase->matrix, mo);
  } else {
    const Params p = params_of(a, min_mod, full, full, phase_res);
    Planes<uint16_t> planes{{}, W, H};
    for (int k = 0; k < fb->n_buckets; ++k) planes.bucket[k] = static_cast<const uint16_t*>(bucket[k]);
    run(a, planes, p, phase->matrix, mo);
  }
  return 0;
}

// The tilt search's fringe kernels against the copies they replaced, in one run: six grid profiles
// of a 640 x 480 frame of 12-bit tilt fringes (rows and columns) and the strongest fringe of six
// profiles of 640 points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "analysis/texture/profiles/edge_probe.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/window.h"

namespace bench_fringe_profiles {

namespace {

// Times two jobs on one synthetic fringe frame: cutting six evenly spaced profiles out of it, and
// finding the strongest fringe among six such profiles. Each job is run once through a local
// function and once through the shared kernel, with the same limits. Frame owns the pixels and
// Profiles the points that the grid functions allocate, so both are released by scope. The fringe
// searches cut their profiles before the timed loop, while the grid runs also pay for allocating
// and freeing theirs.
constexpr int kW = 640, kH = 480;

struct Frame {
  fbmat fb{};
  Frame() {
    fb.window = {0, 0, kW, kH};
    fb.n_buckets = 1;
    fb.elem_size = 2;
    fb.elem_res = 12;
    (void)dm_alloc_fbmat(&fb);
    auto* px = static_cast<uint16_t*>(fb.matrix);
    // Rows step by stored.width rather than kW, since the stored row can differ from the window.
    // Samples span 500 to 3500, below the 12-bit limit of 4095, so no point is dropped as
    // saturated.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        px[size_t(y) * fb.stored.width + x] =
            uint16_t(std::lround(2000 + 1500 * std::cos(2 * std::numbers::pi * (0.03 * x + 0.02 * y))));
  }
  ~Frame() { dm_free_fbmat(&fb); }
};

// The instrument side's copy of the grid, as it was.
int old_grid(const fbmat* fb, const windowInfo* window, int count, bool vertical, slice* slices) {
  const windowInfo& w = window ? *window : fb->window;
  if (!wn_inside(&w, &fb->window)) return ERR_IMPROPER_WINDOW;
  if (fb->elem_res < 1) return ERR_BAD_PARAM;
  // The largest sample value marks saturation: 12 bits give 4095. Capping the shift at 30 keeps
  // the result within int32_t.
  const int32_t full = int32_t((int64_t(1) << std::min(fb->elem_res, 30)) - 1);
  std::vector<void*> rows(size_t(fb->window.height > 0 ? fb->window.height : 1));
  mt_get_fb_rows(fb, &fb->window, 0, rows.data());
  auto at = [&](int x, int y) -> int32_t {
    const void* row = rows[size_t(y - fb->window.y)];
    const int c = x - fb->window.x;
    return fb->elem_size == 1 ? static_cast<const uint8_t*>(row)[c] : static_cast<const uint16_t*>(row)[c];
  };
  for (int k = 1; k <= count; ++k) {
    slice& s = slices[k - 1];
    const int n = vertical ? w.height : w.width;
    s.count = n;
    if (dm_alloc_slice(&s)) return ERR_NO_MEM;
    // The integer step leaves a margin at both edges: six columns across 640 pixels step by 640 /
    // 7 = 91 and lie at x = 91 to 546, six rows across 480 step by 68 and lie at y = 68 to 408.
    const int fixed = vertical ? w.x + k * (w.width / (count + 1)) : w.y + k * (w.height / (count + 1));
    for (int i = 0; i < n; ++i) {
      const int x = vertical ? fixed : w.x + i, y = vertical ? w.y + i : fixed;
      const int32_t v = at(x, y);
      s.items[i] = {x, y, v >= full ? kNoData : v};
    }
  }
  return 0;
}

// The instrument side's copy of the strongest fringe, as it was.
int old_strongest(const slice* slices, int count, double lowest, double lowest_per_point, double ratio,
                  double* fringes_per_pixel, double* peak_power) {
  *fringes_per_pixel = 0;
  double best = 0;
  int e = 0;
  std::vector<slice_pt> points;
  for (int i = 0; i < count && !e; ++i) {
    const slice& in = slices[i];
    // The input slices are const, so the mean is taken off a copy, whose buffer is reused from one
    // profile to the next.
    points.assign(in.items, in.items + in.count);
    double sum = 0;
    int valid = 0;
    for (const slice_pt& q : points)
      if (q.z < kNoDataMin) sum += q.z, ++valid;
    // Without this the constant level of about 2000 counts would compete with the fringes in the
    // spectrum. Invalid points stay out of both the sum and the subtraction, so they keep their
    // marker.
    const int32_t mean = valid ? int32_t(std::lround(sum / valid)) : 0;
    for (slice_pt& q : points)
      if (q.z < kNoDataMin) q.z -= mean;
    const slice centred{in.count, in.count, points.data()};
    double cycles = 0, power = 0;
    e = valid ? sm_spectrum_peak(&centred, lowest + lowest_per_point * in.count, ratio, &cycles, &power, nullptr)
              : ERR_NOT_ENOUGH_DATA;
    // A profile without usable data is passed over; another error ends the loop and is returned.
    // If no profile gives a peak, the result is 0 with both outputs 0.
    if (e == ERR_NOT_ENOUGH_DATA || e == ERR_ALL_BAD_DATA) {
      e = 0;
      continue;
    }
    if (!e && power > best && slices[i].count > 0) {
      best = power;
      *fringes_per_pixel = cycles / slices[i].count;
    }
  }
  *peak_power = best;
  return e;
}

// Slices are initialised first because the destructor frees all six, even when a grid call stopped
// part way.
struct Profiles {
  slice s[6];
  Profiles() {
    for (slice& p : s) dm_init_slice(&p);
  }
  ~Profiles() {
    for (slice& p : s) dm_free_slice(&p);
  }
};

void BM_GridOld(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    for (int dir = 0; dir < 2; ++dir) {
      Profiles p;
      benchmark::DoNotOptimize(old_grid(&f.fb, nullptr, 6, dir == 1, p.s));
    }
  }
}

void BM_GridNew(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    for (int dir = 0; dir < 2; ++dir) {
      Profiles p;
      benchmark::DoNotOptimize(mt_fb_grid_slices(&f.fb, nullptr, 6, dir, p.s));
    }
  }
}

void BM_StrongestOld(benchmark::State& state) {
  Frame f;
  Profiles p;
  (void)mt_fb_grid_slices(&f.fb, nullptr, 6, 0, p.s);
  double fpp = 0, power = 0;
  for (auto _ : state) {
    // The limit grows with length: 0 + 0.2 * 640 = 128 for a row profile. The kernel call in
    // BM_StrongestNew passes only the 0.2 per point, which matches because the fixed part here is
    // 0.
    benchmark::DoNotOptimize(old_strongest(p.s, 6, 0, 0.2, 35, &fpp, &power));
    benchmark::DoNotOptimize(fpp);
  }
}

void BM_StrongestNew(benchmark::State& state) {
  Frame f;
  Profiles p;
  (void)mt_fb_grid_slices(&f.fb, nullptr, 6, 0, p.s);
  double fpp = 0, power = 0;
  int index = -1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sm_strongest_fringe_slice(p.s, 6, 0.2, 35, &fpp, &index, &power));
    benchmark::DoNotOptimize(fpp);
  }
}

}  // namespace

BENCHMARK(BM_GridOld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridNew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrongestOld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrongestNew)->Unit(benchmark::kMicrosecond);

}  // namespace bench_fringe_profiles

BENCHMARK_MAIN();

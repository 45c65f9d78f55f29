/*
 * Finds features in maps, regions and camera frames. A pair of probes marches across a map to
 * locate a data edge, and the two angle functions turn the points found into a tilt. Spur pruning
 * classifies a region's pixels in a scratch grid and relabels the thin ends. For fringes,
 * mt_fb_grid_slices reads evenly spaced profiles with saturated pixels as no data, a form
 * sm_strongest_fringe_slice accepts; that function ranks profiles by the peak sm_spectrum_peak
 * finds in each.
 */
#include "analysis/texture/profiles/edge_probe.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/kernels/work_records.h"
#include "analysis/texture/profiles/profile_extraction.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/numeric/flood_fill.h"
#include "core/window.h"

namespace {

constexpr double kDegPerRad = 57.2957795131;

// One probe: a direction across the march, its reach, and what it has found.
struct Probe {
  double dx, dy;
  int near, far;
  // Carried over from one march step to the next, so the hits may be spread over several steps.
  int counted = 0;
  int x = 0, y = 0;
};

// Cells of the spur pruning.
enum : uint8_t { kOutside = 0, kSpurEnd = 1, kKept = 2, kUnseen = 4 };

struct SpurGrid {
  uint8_t** rows;
  int w, h;
};

// Marks a pixel as a spur end when exactly three of its neighbours in the grid are absent. Ends
// already marked count as absent, so a one-pixel-wide spur is eaten back as the fill walks along
// it from its tip, and the result depends on the visiting order. An isolated pixel away from the
// grid's border has four absent neighbours and is kept; a corner pixel of the grid has only two
// neighbours and is never an end.
void classify(SpurGrid* g, int x, int y) {
  const int nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
  int k = 0;
  for (const auto& p : nb)
    if (p[0] >= 0 && p[0] < g->w && p[1] >= 0 && p[1] < g->h && g->rows[p[1]][p[0]] < kKept) ++k;
  g->rows[y][x] = k == 3 ? kSpurEnd : kKept;
}

// Classifying a pixel takes it out of kUnseen, so the fill accepts it once at most.
int spur_member(void*, uint8_t** rows, int x, int y, void*, void*) { return rows[y][x] == kUnseen; }
void spur_mark(void*, uint8_t**, int x, int y, void* grid, void*) { classify(static_cast<SpurGrid*>(grid), x, y); }

}  // namespace

int imFindEdgeOfData(const datamat* m, int kind, int32_t value, int x, int y, double angle, int left_max,
                     int left_min, int right_max, int right_min, int count, double* slope, int* left_x, int* left_y,
                     int* right_x, int* right_y) {
  const windowInfo& w = m->window;
  if (x < w.x || y < w.y || x > wn_right(w) || y > wn_bottom(w)) {
    tb_printf("Bad starting point (%d,%d) in imFindEdgeOfData.\n", x, y);
    return ERR_BAD_PARAM;
  }
  if (angle < 0 || angle > 360) {
    tb_printf("Bad probe angle %f in imFindEdgeOfData.\n", angle);
    return ERR_BAD_PARAM;
  }
  if (left_max < left_min) {
    tb_printf("Bad specification for left probe distances in imFindEdgeOfData\n");
    return ERR_BAD_PARAM;
  }
  if (right_max < right_min) {
    tb_printf("Bad specification for right probe distances in imFindEdgeOfData\n");
    return ERR_BAD_PARAM;
  }
  if (count <= 0) {
    tb_printf("Bad number of pixels specified in imFindEdgeOfData.\n");
    return ERR_BAD_PARAM;
  }
  const double t = angle / kDegPerRad;
  const double mx = std::cos(t), my = std::sin(t);
  // Rows grow downwards, so at angle 0 the march goes right, the left probe looks up and the right
  // probe down.
  Probe probes[2] = {{std::cos(t - std::numbers::pi / 2), std::sin(t - std::numbers::pi / 2), left_min, left_max},
                     {std::cos(t + std::numbers::pi / 2), std::sin(t + std::numbers::pi / 2), right_min, right_max}};
  // Any other kind counts no pixel, and the march ends in ERR_CANT_CALCULATE.
  auto counts = [&](int32_t v) { return kind == PROBE_COUNT_EQUAL ? v == value : kind == PROBE_COUNT_UNEQUAL && v != value; };
  double px = x - w.x, py = y - w.y;
  auto inside = [&](int c, int r) { return c >= 0 && r >= 0 && c < w.width && r < w.height; };
  // Goes on while either probe is short of its count; a finished one is held by its own loop
  // condition. The march advances one pixel length per step and so must leave the window in the
  // end.
  while ((probes[0].counted < count || probes[1].counted < count) && inside(int(px), int(py))) {
    for (Probe& p : probes) {
      for (int d = p.near; p.counted < count && d <= p.far; ++d) {
        const int c = int(px + d * p.dx), r = int(py + d * p.dy);
        if (!inside(c, r) || !counts(m->matrix[int64_t(r) * w.width + c])) continue;
        if (++p.counted == count) p.x = c + w.x, p.y = r + w.y;
      }
    }
    px += mx;
    py += my;
  }
  // Each side's point is the caller's as soon as that probe has found it, whether or not the
  // other side finds its own.
  if (probes[0].counted >= count) *left_x = probes[0].x, *left_y = probes[0].y;
  if (probes[1].counted >= count) *right_x = probes[1].x, *right_y = probes[1].y;
  // On failure *slope stays unwritten, even if one side's point was set. Points with equal x get
  // FLT_MAX in place of a division by zero.
  if (probes[0].counted < count || probes[1].counted < count) {
    tb_printf("Couldn't find proper feature in imFindEdgeOfData.\n");
    return ERR_CANT_CALCULATE;
  }
  *slope = probes[1].x == probes[0].x ? FLT_MAX : double(probes[1].y - probes[0].y) / (probes[1].x - probes[0].x);
  return 0;
}

// Marches right from the middle of the window's left edge, probing a band above and below for
// valid data. With h = 480, a = 4, b = 10 and 50 percent, the band runs from 48 to 168 pixels and
// the 60th hit on each side marks the edge. If a exceeds h, count is 0 and the search returns
// ERR_BAD_PARAM.
int rw_probe_edge_angle(const datamat* m, int a, int b, double percentage, double* angle) {
  const windowInfo& w = m->window;
  const int h = w.height;
  if (a <= 0 || b <= 0) return ERR_BAD_PARAM;
  const int near = h / b, far = h / a + h / b;
  const int count = int(percentage / 100 * (h / a));
  double slope;
  int lx, ly, rx, ry;
  int err = imFindEdgeOfData(m, PROBE_COUNT_UNEQUAL, kNoData, w.x, w.y + h / 2, 0, far, near, far, near, count, &slope,
                             &lx, &ly, &rx, &ry);
  // slope and the four coordinates are set only on success. The angle is in radians from the
  // vertical: points (10, 100) and (20, 200) give atan(0.1).
  if (err) return err;
  *angle = slope == FLT_MAX ? 0.0 : std::atan(double(rx - lx) / double(ry - ly));
  return 0;
}

int rw_left_edge_angle(const datamat* m, int32_t a, int32_t b, int32_t percentage, double* angle) {
  *angle = 0;
  const int err = rw_probe_edge_angle(m, a, b, percentage, angle);
  // An edge that cannot be found, or parameters that allow no search, count as no tilt and as
  // success; other errors are passed on.
  if (err == ERR_CANT_CALCULATE || err == ERR_BAD_PARAM) {
    *angle = 0;
    return 0;
  }
  return err;
}

// Works on a byte copy of the window, so the region map changes only after every fill has
// succeeded. A null window means the whole map.
int mt_region_prune_spurs(shortmat* regions, const windowInfo* window, int16_t region) {
  const windowInfo& w = window ? *window : regions->window;
  if (!wn_inside(&w, &regions->window)) return ERR_IMPROPER_WINDOW;
  auto* block = static_cast<uint8_t**>(dm_alloc_rows(w.height, w.width, 1));
  if (!block) return ERR_NO_MEM;
  SpurGrid g{block, w.width, w.height};
  // x and y are relative to the chosen window, which may start inside the region map.
  auto at = [&](int x, int y) -> int16_t& {
    return regions->matrix[int64_t(w.y - regions->window.y + y) * regions->window.width + (w.x - regions->window.x + x)];
  };
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) g.rows[y][x] = at(x, y) == region ? kUnseen : kOutside;
  const windowInfo bounds{0, 0, w.width, w.height};
  int err = 0;
  for (int y = 0; y < g.h && !err; ++y)
    for (int x = 0; x < g.w && !err; ++x) {
      // Pixels reached by an earlier fill are already classified, so each fill starts on a part
      // not yet visited.
      if (g.rows[y][x] != kUnseen) continue;
      classify(&g, x, y);
      err = u_flood_fill(x, y, nullptr, g.rows, &g, nullptr, spur_member, spur_mark, &bounds);
    }
  if (!err)
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x)
        if (g.rows[y][x] == kSpurEnd) at(x, y) = kSpurRegion;
  dm_free(block);
  return err;
}

int sm_spectrum_peak(const slice* profile, double lowest, double threshold, double* cycles, double* power,
                     spectrumInfo* info) {
  spectrumInfo own{};
  // With info given, the spectrum's curve stays with the caller; otherwise it is freed below, also
  // after an error.
  spectrumInfo* si = info ? info : &own;
  int err = calc_spectrum_info(profile, si, PROFILE_WIN_HANN);
  if (!err) {
    double total = 0, best = -1, best_cycles = 0;
    for (int32_t k = 0; k < si->curve.count; ++k) {
      // Converts a bin to cycles over the profile: bin 8 with span 512 and transform size 1024 is
      // 4 cycles.
      const double c = double(si->curve.items[k].x) * si->span / si->fft_size;  // x is the bin number
      // Skipped bins count neither as a peak nor towards the total, so strong low frequencies do
      // not lower the dominance.
      if (c < lowest) continue;
      const double pw = si->curve.items[k].y;
      total += pw;
      if (pw > best) best = pw, best_cycles = c;
    }
    // The peak's share of the total, scaled by the transform size: 5 of 100 at size 1024 gives
    // 51.2. A total of 0 gives 0. Below the threshold both results are 0, which the ranking of
    // profiles relies on.
    const double dominance = total > 0 ? best * si->fft_size / total : 0;
    *cycles = dominance < threshold ? 0 : best_cycles;
    *power = dominance < threshold ? 0 : best;
  }
  if (!info) dm_free_flt_pnt2_ary(&own.curve);
  return err;
}

// Returns 0 with index -1 when no profile has a peak that passes the threshold, so callers must
// test the index too. fraction is the lowest frequency admitted, in cycles per point; 20 cycles
// over 400 points are reported as 0.05.
int sm_strongest_fringe_slice(const slice* profiles, int count, double fraction, double threshold,
                              double* cycles_per_point, int* index, double* peak_power) {
  *cycles_per_point = 0;
  *index = -1;
  double best = 0;
  int err = 0;
  std::vector<slice_pt> points;
  for (int i = 0; i < count && !err; ++i) {
    // The profile about its mean: the mean intensity's leakage through the window would otherwise
    // outweigh every fringe in the lowest bins.
    const slice& in = profiles[i];
    points.assign(in.items, in.items + in.count);
    double sum = 0;
    int valid = 0;
    for (const slice_pt& q : points)
      if (q.z < kNoDataMin) sum += q.z, ++valid;
    // A profile saturated throughout is too short for a spectrum as one of fewer than 8 points is.
    if (!valid) continue;
    const int32_t mean = int32_t(std::lround(sum / valid));
    // No-data points keep their value, since shifting them could make them look valid.
    for (slice_pt& q : points)
      if (q.z < kNoDataMin) q.z -= mean;
    const slice centred{in.count, in.count, points.data()};
    double cycles = 0, power = 0;
    err = sm_spectrum_peak(&centred, fraction * in.count, threshold, &cycles, &power, nullptr);
    // A profile too short for a spectrum is passed over; any other error ends the loop.
    if (err == ERR_NOT_ENOUGH_DATA) {
      err = 0;
      continue;
    }
    // best starts at 0, so a profile rejected by the threshold, with power 0, cannot win; on a tie
    // the earlier one stays.
    if (!err && power > best) {
      best = power;
      *cycles_per_point = cycles / in.count;
      *index = i;
    }
  }
  if (peak_power) *peak_power = best;
  return err;
}

namespace edge_probe_local {

// One profile of the grid in the frame's own pixel type: point i at (x0 + i dx, y0 + i dy).
template <typename Pixel>
void grid_profile(const void* const* rows, const windowInfo& frame, int x0, int y0, int dx, int dy, int32_t full,
                  slice& s) {
  for (int i = 0; i < s.count; ++i) {
    const int x = x0 + i * dx, y = y0 + i * dy;
    // The row table starts at the frame's own origin, not the window's.
    const int32_t v = static_cast<const Pixel*>(rows[y - frame.y])[x - frame.x];
    s.items[i] = {x, y, v >= full ? kNoData : v};
  }
}

}  // namespace edge_probe_local

int mt_fb_grid_slices(const fbmat* f, const windowInfo* window, int count, int direction, slice* profiles) {
  const windowInfo& w = window ? *window : f->window;
  if (!wn_inside(&w, &f->window)) return ERR_IMPROPER_WINDOW;
  // With 0 bits the full scale would be 0 and every pixel would count as saturated.
  if (f->elem_res < 1) return ERR_BAD_PARAM;
  // The largest value of the pixel depth, 1023 for 10 bits; the cap at 30 keeps it within an
  // int32_t.
  const int32_t full = int32_t((int64_t(1) << std::min(f->elem_res, 30)) - 1);
  std::vector<void*> rows(size_t(f->window.height > 0 ? f->window.height : 1));
  mt_get_fb_rows(f, &f->window, 0, rows.data());
  const bool vertical = direction != 0;
  // One point per pixel of the window, read in the frame's own pixel size.
  const int n = vertical ? w.height : w.width;
  // Dividing by count + 1 keeps the lines off the window's first row or column: height 480 and 3
  // profiles give offsets 120, 240 and 360. With fewer rows or columns than count + 1 the step is
  // 0 and all profiles coincide.
  const int step = (vertical ? w.width : w.height) / (count + 1);
  for (int k = 1; k <= count; ++k) {
    slice& s = profiles[k - 1];
    // On failure the profiles before this one are already filled.
    if (int err = dm_resize_slice(&s, n, 0)) return err;
    const int x0 = vertical ? w.x + k * step : w.x, y0 = vertical ? w.y : w.y + k * step;
    const int dx = vertical ? 0 : 1, dy = vertical ? 1 : 0;
    if (f->elem_size == 1) edge_probe_local::grid_profile<uint8_t>(rows.data(), f->window, x0, y0, dx, dy, full, s);
    else edge_probe_local::grid_profile<uint16_t>(rows.data(), f->window, x0, y0, dx, dy, full, s);
  }
  return 0;
}

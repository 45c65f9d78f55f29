/*
 * Measures how far the scan really moved between frames, then runs the high2g analysis on those
 * positions. ac_gfda_scan_positions takes the heights already in out, and for each frame pair fits
 * a fringe to the pixels whose height lies near that frame, which gives a phase step. The steps
 * near the ends of the usable range are scaled by a correction table that is generated or read
 * from a file. Summed and smoothed, they become positions that ac_fda_gfda hands on through
 * process-wide variables, so runs must not overlap.
 */
#include "analysis/white_light/fda_gfda.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numbers>
#include <utility>
#include <vector>

#include "analysis/texture/statistics/height_distribution.h"
#include "analysis/white_light/fda_extract.h"
#include "analysis/white_light/fda_modes.h"
#include "analysis/white_light/fda_spectrum.h"
#include "core/errors.h"
#include "core/fit/normal_solve.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/window.h"

// Borrowed from p->scanPositions for the length of the ac_fda_high2g call; ac_fda_gfda puts back
// null and -1 afterwards.
const double* gfdaPositions = nullptr;
int32_t gfdaPositionCount = -1;
// Half the width of a pixel group, in frames. ac_gfda_scan_positions sets it for its run, and both
// GroupOrder::group and frame_step read it, so it must not change while steps are being measured.
double pixelGroupOffset = 2;

namespace {

// The frames a scan holds: the scan in memory counts its buckets.
int32_t frames_held(const fbmat& q, bool ram) {
  // With 180 buckets counted in a buffer of 256 the answer is 180; a count of zero or less falls
  // back to qsize.
  const int32_t n = ram && q.n_buckets > 0 ? std::min<int32_t>(q.n_buckets, q.qsize) : q.qsize;
  return std::max(n, 0);
}

// Frame k's samples over the window, row-major.
void copy_frame(const fbmat& q, int32_t k, std::vector<uint8_t>& dst) {
  const int32_t w = q.window.width, h = q.window.height;
  dst.resize(size_t(w) * size_t(h));
  // Frames lie either in blocks of their own or end to end at the stored size, so the window's
  // offset is taken relative to the stored area. Nothing here checks k: the caller must keep it
  // below the number of frames held.
  const auto* plane = q.separate_blocks
                          ? static_cast<const uint8_t*>(q.blocks[k])
                          : static_cast<const uint8_t*>(q.matrix) + int64_t(k) * q.stored.width * q.stored.height;
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(dst.data() + int64_t(y) * w,
                plane + int64_t(q.window.y - q.stored.y + y) * q.stored.width + (q.window.x - q.stored.x), size_t(w));
}

int32_t to_frame(double counts, double l) { return u_round_half_away<int32_t>(counts * l); }

void trace_range(const fdaParms* p, const char* what, int32_t lo, int32_t hi, double mean) {
  if (p->saveState) tb_printf("%sMinFrame=%d MaxFrame=%d diff=%d aveK0=%lf\n", what, lo, hi, hi - lo, mean);
}

// The points of a map that can join a pixel group (a value, and an intensity that normalises),
// in order of their height in frames v * l. A group takes the points whose height lies within
// pixelGroupOffset of it: one stretch of this order, found by bisection, where a pass over the
// whole map for each of the hundreds of steps a scan's positions measure cost most of the time.
struct GroupOrder {
  const datamat* out = nullptr;
  const acmat* inten = nullptr;
  double l = 0;
  std::vector<double> height;  // v * l, ascending
  std::vector<int64_t> at;     // the point of each

  void build(const datamat* o, const acmat* in, double scale) {
    // Reuse is decided by the addresses of the maps and the scale, not by content, so the maps
    // must stay unchanged while one Frames object is in use.
    if (o == out && in == inten && scale == l && !at.empty()) return;
    out = o, inten = in, l = scale;
    std::vector<std::pair<double, int64_t>> points;
    const int64_t n = wn_area(o->window);
    for (int64_t j = 0; j < n; ++j) {
      const int32_t v = o->matrix[j];
      if (!dm_valid(v)) continue;
      // Without an intensity map every point counts as zero and the order stays empty.
      const uint16_t I = in && in->matrix ? in->matrix[j] : 0;
      if (I == 0 || I == 0xFFFF) continue;
      points.emplace_back(v * scale, j);
    }
    std::sort(points.begin(), points.end());
    height.resize(points.size());
    at.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) height[i] = points[i].first, at[i] = points[i].second;
  }
  // The points of group r, in map order (the order of the fit's sums).
  void group(int32_t r, std::vector<int64_t>& picked) const {
    // Both tests repeat frame_step's arithmetic in the same order of operations, so rounding
    // cannot make the two disagree on a point at the limit. For r = 100 and an offset of 2 the
    // group spans heights 98.5 to 102.5, ends included.
    const auto below = [&](double h0) { return (h0 - r) - 0.5 < -pixelGroupOffset; };
    const auto within = [&](double h0) { return !((h0 - r) - 0.5 > pixelGroupOffset); };
    const auto lo = std::partition_point(height.begin(), height.end(), below);
    const auto hi = std::partition_point(lo, height.end(), within);
    picked.assign(at.begin() + (lo - height.begin()), at.begin() + (hi - height.begin()));
    // Floating-point sums depend on the order of their terms; map order makes this route add them
    // exactly as the pass over the whole map does.
    std::sort(picked.begin(), picked.end());
  }
};

double frame_step(const GroupOrder* order, const datamat* out, const acmat* inten, double mean,
                  const uint8_t* frame_k, const uint8_t* frame_k1, int32_t group, int32_t first, int32_t last,
                  double l, double g, const surfInfo* plane);

// The scan and its frame buffers, read once per step estimate.
struct Frames {
  // Points into the fdaParms it was made from, so it must not outlive them.
  const fbmat* q;
  int32_t count;
  std::vector<uint8_t> a, b;
  GroupOrder order;
  // Reads frame k + 1 as well, so k may be at most count - 2.
  void load(int32_t k) {
    copy_frame(*q, k, a);
    copy_frame(*q, k + 1, b);
  }
  double step(const fdaParms* p, const datamat* out, double mean, int32_t k, int32_t group, int32_t first,
              int32_t last, double l, double g) {
    load(k);
    return step_loaded(p, out, mean, group, first, last, l, g);
  }
  // The step between the frames loaded, measured on the given group.
  double step_loaded(const fdaParms* p, const datamat* out, double mean, int32_t group, int32_t first,
                     int32_t last, double l, double g) {
    // A scale that is not finite could put NaN among the heights, which breaks sorting and
    // bisection; frame_step then gets no order and visits the whole map.
    if (std::isfinite(l)) order.build(out, p->ac_mat, l);
    return frame_step(std::isfinite(l) ? &order : nullptr, out, p->ac_mat, mean, a.data(), b.data(), group, first,
                      last, l, g, &p->gfda_plane);
  }
};

Frames frames_of(const fdaParms* p) {
  // The scan in memory is preferred whenever it holds frames.
  const bool ram = fbmat_has_frames(p->ramBuf);
  const fbmat& q = ram ? p->ramBuf : p->pxfbuf;
  return Frames{&q, std::min(p->nframes, frames_held(q, ram)), {}, {}, {}};
}

// The 13-sample phase measure of values at eighths of a turn: its two quadrature sums.
void phasor(const double* x, double* D, double* E) {
  *D = 24 * x[6] - 4 * (x[1] + x[11]) - 12 * (x[2] + x[3] + x[9] + x[10]) + 16 * (x[5] + x[7]);
  *E = 12 * (x[3] - x[9]) - 3 * (x[0] - x[12]) - 4 * (x[1] - x[11]) + 21 * (x[4] - x[8]) + 16 * (x[5] - x[7]);
}

}  // namespace

double ac_gfda_frame_step(const datamat* out, const acmat* inten, double mean, const uint8_t* frame_k,
                          const uint8_t* frame_k1, int32_t group, int32_t first, int32_t last, double l, double g,
                          const surfInfo* plane) {
  return frame_step(nullptr, out, inten, mean, frame_k, frame_k1, group, first, last, l, g, plane);
}

namespace {

// The step as ac_gfda_frame_step measures it; with an order of the map's points, over the
// group's points alone (the others fail the tests below), in the same order.
double frame_step(const GroupOrder* order, const datamat* out, const acmat* inten, double mean,
                  const uint8_t* frame_k, const uint8_t* frame_k1, int32_t group, int32_t first, int32_t last,
                  double l, double g, const surfInfo* plane) {
  // A frame outside first to last is measured on the group at the nearer end.
  const int32_t r = std::clamp(group, first, last);
  const windowInfo& w = out->window;
  const int64_t n = wn_area(w);
  std::vector<double> phi;
  std::vector<int64_t> at;
  int16_t cx = plane ? plane->center_x : 0, cy = plane ? plane->center_y : 0;
  // The group's heights must reach into every eighth of its range: the fit models a fringe over
  // the whole range and more, and from a narrower spread of phases (a step's flat sides, a
  // gentle tilt) it gives any step at all.
  constexpr int kSpan = 8;
  bool reached[kSpan] = {};
  const auto visit = [&](int64_t j) {
    const int32_t v = out->matrix[j];
    if (!dm_valid(v)) return;
    const uint16_t I = inten && inten->matrix ? inten->matrix[j] : 0;
    // A point without an intensity cannot be normalised.
    if (I == 0 || I == 0xFFFF) return;
    const double h = v * l - r;
    if (std::fabs(h - 0.5) > pixelGroupOffset) return;
    // For an offset of 2 each eighth is half a frame wide: h - 0.5 = 0.7 falls in 5, and the upper
    // limit itself would give 8, hence the clamp.
    const int e = int((h - 0.5 + pixelGroupOffset) / (2 * pixelGroupOffset) * kSpan);
    reached[std::clamp(e, 0, kSpan - 1)] = true;
    double P = 0;
    if (plane) {
      const int32_t x = w.x + int32_t(j % w.width), y = w.y + int32_t(j / w.width);
      // The plane is expressed in camera coordinates about its centre, so the window's origin is
      // added to the pixel's column and row.
      P = plane->offset + plane->x_coef * (x - cx) + plane->y_coef * (y - cy);
    }
    // g radians a frame turn the distance in frames into a phase, zero midway between frames r and
    // r + 1; the plane's height at the pixel is converted the same way and added.
    phi.push_back((h - 0.5) * g + P * l * g);
    at.push_back(j);
  };
  if (order) {
    std::vector<int64_t> picked;
    order->group(r, picked);
    for (int64_t j : picked) visit(j);
  } else {
    for (int64_t j = 0; j < n; ++j) visit(j);
  }
  // An unreached eighth yields the nominal step g. Passing this test also proves that phi has
  // points and inten a matrix, which the code below relies on.
  if (std::find(std::begin(reached), std::end(reached), false) != std::end(reached)) return g;
  const auto [lo, hi] = std::minmax_element(phi.begin(), phi.end());
  // Centring keeps the t * t terms small and the fit well conditioned. Both frames share the
  // shift, so it drops out of their phase difference.
  const double mid = (*lo + *hi) / 2;
  double A[49] = {}, b1[7] = {}, b2[7] = {};
  for (size_t m = 0; m < phi.size(); ++m) {
    const double t = phi[m] - mid, c = std::cos(t), s = std::sin(t);
    // A constant plus a cosine and a sine whose amplitudes are each quadratic in t, so the
    // fringe's contrast may vary across the group.
    const double basis[7] = {1, t * t * c, t * c, c, -t * t * s, -t * s, -s};
    const double I = inten->matrix[at[m]];
    const double y1 = (frame_k[at[m]] - I) * mean / I, y2 = (frame_k1[at[m]] - I) * mean / I;
    for (int i = 0; i < 7; ++i) {
      b1[i] += basis[i] * y1;
      b2[i] += basis[i] * y2;
      // The basis depends on the phases alone, so one matrix serves both frames.
      for (int k = i; k < 7; ++k) A[i * 7 + k] += basis[i] * basis[k];
    }
  }
  // The normal matrix is symmetric: its lower half is the upper's, summed alike.
  for (int i = 1; i < 7; ++i)
    for (int k = 0; k < i; ++k) A[i * 7 + k] = A[k * 7 + i];
  double x1[7], x2[7];
  if (fi_solve_normal(7, 7, A, x1, b1) != 0 || fi_solve_normal(7, 7, A, x2, b2) != 0) return g;
  double v1[13], v2[13];
  for (int j = 0; j < 13; ++j) {
    // Thirteen samples an eighth of a turn apart, centred on t = 0 and reaching three quarters of
    // a turn either side, as phasor expects.
    const double t = (j - 6) * 2 * std::numbers::pi / 8, c = std::cos(t), s = std::sin(t);
    const auto model = [&](const double* x) {
      return x[0] + (x[1] * t * t + x[2] * t + x[3]) * c - (x[4] * t * t + x[5] * t + x[6]) * s;
    };
    v1[j] = model(x1);
    v2[j] = model(x2);
  }
  double D1, E1, D2, E2;
  phasor(v1, &D1, &E1);
  phasor(v2, &D2, &E2);
  // The step is the angle between the two phasors, from their normalised dot product;
  // perpendicular ones give pi / 2. The result lies between 0 and pi and carries no direction. The
  // clamp absorbs rounding that would take acos out of its domain, and a zero or NaN norm yields
  // g.
  const double norm = std::sqrt((E2 * E2 + D2 * D2) * (D1 * D1 + E1 * E1));
  if (!(norm > 0)) return g;
  return std::acos(std::clamp((D1 * D2 + E1 * E2) / norm, -1.0, 1.0));
}

}  // namespace

// Finds how the measured step depends on the group used. For up to 21 frames about the centre, the
// same frame pair is measured on the groups from 10 below to 10 above, each result is divided by
// that of the frame's own group (entry 10), and the ratios are averaged. With first 50 and last
// 110, frames 70 to 90 are used.
int ac_gfda_gen_correction(fdaParms* p, const datamat* out, double mean, int32_t first, int32_t last, double l,
                           double g) {
  std::fill(std::begin(p->phase_correction), std::end(p->phase_correction), 0.0);
  Frames f = frames_of(p);
  const int32_t c = (first + last) / 2;
  const int32_t s = std::max(first, c - 10);
  // The centre frame and the one after it lie within the scan.
  const int32_t e = std::min({last, c + 10, f.count - 2});
  const int32_t d = e - s;
  if (p->saveState) tb_printf("Correction Calculation centerEnd = %d centerStart=%d diff=%d\n", e, s, d);
  // At least five centre frames are needed; with fewer the table stays all zero and the error is
  // returned.
  if (d < 4) {
    tb_printf("Not enought tilt in Correction Calculation\n\t\tcenterEnd = %d centerStart=%d diff=%d\n", e, s, d);
    return ERR_INVALID_PARAM;
  }
  for (int32_t m = s; m <= e; ++m) {
    double v[21];
    // Loaded once for all 21 groups, since only the group changes in the inner loop.
    f.load(m);
    for (int t = 0; t < 21; ++t)
      v[t] = f.step_loaded(p, out, mean, m - 10 + t, first, last, l, g);
    for (int t = 0; t < 21; ++t) p->phase_correction[t] += v[t] / v[10];
  }
  for (double& x : p->phase_correction) x /= double(d + 1);
  return 0;
}

// Without a file name the table is computed for this run only. With one, gen_phase_correction
// chooses between computing and writing the file, and reading it.
int ac_gfda_phase_correction(fdaParms* p, const datamat* out, double mean, int32_t first, int32_t last, double l,
                             double g) {
  const char* file = p->phase_correction_file;
  if (!file[0]) {
    if (p->saveState) tb_printf("phase_correction_file Not set\n");
    return ac_gfda_gen_correction(p, out, mean, first, last, l, g);
  }
  if (p->saveState) {
    tb_printf("phase_correction_file=%s\n", file);
    tb_printf("GFDA gen_phase_correction=%d\n", p->gen_phase_correction);
  }
  if (p->gen_phase_correction) {
    if (ac_gfda_gen_correction(p, out, mean, first, last, l, g)) {
      tb_printf("Error Generating Phase Correction File '%s'\n", file);
      return ERR_CANT_CALCULATE;
    }
    if (p->saveState)
      for (int i = 0; i < 21; ++i) tb_printf("Frame Error\t%d\t%d\t%lf\n", i, i - 10, p->phase_correction[i]);
    ReplacingFile rf;
    bool ok = rf.open(file) == 0;
    // Twenty decimals are more than a double needs to read back unchanged. Only the first column
    // is read again; the index and the offset are for people.
    for (int i = 0; ok && i < 21; ++i) ok = std::fprintf(rf.file(), "%.20e\t%d\t%d\n", p->phase_correction[i], i, i - 10) > 0;
    // commit is reached only when all 21 lines have been written.
    if (!ok || rf.commit() != 0) {
      tb_printf("ERROR Opening file '%s'\n", file);
      return ERR_CANT_OPEN_FILE;
    }
    return 0;
  }
  FILE* fp = u_fopen_reading(file, kSettingsFileLimit);
  if (!fp) {
    tb_printf("ERROR Opening file '%s'\n", file);
    return ERR_CANT_OPEN_FILE;
  }
  char line[512];
  for (int i = 0; i < 21 && std::fgets(line, sizeof line, fp); ++i) {
    double v;
    // An entry whose line is missing or does not parse keeps the value it already had in p.
    if (std::sscanf(line, "%lg", &v) == 1) p->phase_correction[i] = v;
    // The rest of a line longer than the limit is not a further line.
    while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, fp)) {
    }
  }
  std::fclose(fp);
  if (p->saveState)
    for (int i = 0; i < 21; ++i) tb_printf("%.20e\t%d\t%d\tFrame Error\n", p->phase_correction[i], i, i - 10);
  return 0;
}

// Needs heights in out on entry and leaves positions in p->scanPositions, in units of the nominal
// frame step. When the heights span too few frames it still succeeds, with evenly spaced positions
// before smoothing.
int ac_gfda_scan_positions(fdaParms* p, datamat* out) {
  if (p->saveState || gTracePixel >= 0) {
    tb_printf("--------------- GFDA Params -------------\n");
    tb_printf("phase_correction_file='%s'\n", p->phase_correction_file);
    tb_printf("gen_phase_correction\t%d\n", p->gen_phase_correction);
    tb_printf("phase_correction_threshold\t%lf\t(phase)\n", p->phase_correction_threshold);
    tb_printf("percent_drop\t%lf\n", p->percent_drop);
  }
  Frames f = frames_of(p);
  const int32_t nframes = p->nframes;
  if (nframes <= 60) {
    tb_printf("Not enough frames\n");
    return ERR_INVALID_PARAM;
  }
  if (!out || !out->matrix || !fbmat_has_frames(*f.q) || !p->ac_mat || !p->ac_mat->matrix) return ERR_BAD_PARAM;
  // One pixel index is used for the map, the intensities and the copied frames, so their windows
  // must be identical.
  if (wn_compare(&out->window, &f.q->window) != WN_EQUAL || wn_compare(&out->window, &p->ac_mat->window) != WN_EQUAL)
    return ERR_WINDOWS_MISMATCHED;
  if (!p->scanPositions) {
    p->scanPositions = static_cast<double*>(dm_alloc(size_t(nframes) * sizeof(double)));
    if (!p->scanPositions) return ERR_NO_MEM;
    p->scanPositionCount = nframes;
  }
  // A table given by the caller is written only as far as it reaches.
  const int32_t count = std::min(p->scanPositionCount, nframes);
  double* pos = p->scanPositions;
  if (p->saveState) (void)fda_diag_save(p, "gfda_init.dat", out);
  const double l = 1.0 / p->RamptoPhase;
  const int64_t n = wn_area(out->window);
  // With no valid point lo stays above hi, which leads to the branch for too few fringes below.
  int32_t lo = nframes, hi = 0;
  int64_t pts = 0;
  double sum = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (!dm_valid(out->matrix[i])) continue;
    const int32_t fr = to_frame(out->matrix[i], l);
    lo = std::min(lo, fr);
    hi = std::max(hi, fr);
    ++pts;
    sum += p->ac_mat->matrix[i];
  }
  const double mean = pts ? sum / double(pts) : 0;
  trace_range(p, "", lo, hi, mean);
  // Percentiles replace the extremes so that a few stray heights do not widen the range; if they
  // cannot be had, the extremes stand.
  if (p->percent_drop > 0 && pts) {
    int32_t upper = kNoData, lower = kNoData;
    if (mt_hist_percentile_range(out, 100 - p->percent_drop, &upper, p->percent_drop, &lower, 0) == 0 &&
        dm_valid(upper) && dm_valid(lower)) {
      lo = to_frame(lower, l);
      hi = to_frame(upper, l);
      trace_range(p, "AFTER DROP ", lo, hi, mean);
      if (hi < lo) {
        std::swap(lo, hi);
        trace_range(p, "ADJUSTING ", lo, hi, mean);
      }
    }
  }
  // The nominal phase step per frame, in radians: an average k0 of 16 gives 16 * 2 pi / 64 = pi /
  // 2.
  const double g = double(p->sys_avg_k0[0]) * 2 * std::numbers::pi / 64;
  if (p->saveState) tb_printf("Phase Increment = %lf scale=%lf\n", g, l);
  // Entries that are not measured below keep the nominal step.
  std::fill(pos, pos + count, g);
  // The threshold is a full width in radians, so half of it over g is the half width in frames: 2
  // pi with g = pi / 2 gives 2. Below one frame it is raised to 1.
  double A = p->phase_correction_threshold > 0 ? p->phase_correction_threshold * 0.5 / g : 2;
  if (A < 1) A = 1;
  pixelGroupOffset = A;
  const int32_t rA = u_round_half_away<int32_t>(A);
  // Drawn in by the half width so that a whole group fits inside the range of heights: lo 40, hi
  // 160 and A = 2 give 42 to 158.
  const int32_t first = std::max(lo + rA, 1), last = std::min(hi - rA, nframes - 1);
  if (p->saveState)
    tb_printf("MinFrame=%d MaxFrame=%d diff=%d aveK0=%lf pixelGroupOffset=%lf\n", first, last, last - first, mean, A);
  int e = 0;
  if (last < first) {
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    tb_printf("%s Not enough fringes for measurement, using standard technique\n", stamp);
  } else if (f.q->elem_size != 1) {
    tb_printf("ERROR ERROR ERROR this section is not complete\n");
  } else if ((e = ac_gfda_phase_correction(p, out, mean, first, last, l, g)) == 0) {
    // The step from frame k to k + 1 is the increment that arrives at frame k + 1; both frames
    // and the entry lie within the scan and the table.
    const int32_t k0 = std::max(first - 10, 0), k1 = std::min({last + 10, f.count - 2, count - 2});
    for (int32_t k = k0; k <= k1; ++k) {
      double E = f.step(p, out, mean, k, k, first, last, l, g);
      // The index runs from 0, ten frames before first, to 9, one before it; the line below uses
      // 11 to 20 in the same way.
      if (k < first) E *= p->phase_correction[10 + k - first];
      if (k > last) E *= p->phase_correction[10 + k - last];
      pos[k + 1] = E;
    }
    if (p->saveState)
      for (int32_t k = 0; k < count; ++k) tb_printf("RAW Scan increment\t%d\t%lf\n", k, pos[k]);
  }
  // A table allocated above stays in p here; ac_fda_gfda releases it.
  if (e) return e;
  if (count > 0) pos[0] = 0;
  // Must run upwards: pos[j - 1] is already a position while pos[j] is still a step. With g = 1.5,
  // steps of 1.5 and 1.8 give positions 0, 1 and 2.2.
  for (int32_t j = 1; j < count; ++j) pos[j] = pos[j - 1] + pos[j] / g;
  if (count > 2) {
    // Smoothing reads from a copy, or each value would mix in its already smoothed neighbour.
    // Positions 0, 1, 2.2 give 1.05 in the middle; the two ends are kept.
    std::vector<double> c(pos, pos + count);
    for (int32_t j = 1; j < count - 1; ++j) pos[j] = 0.25 * c[j - 1] + 0.5 * c[j] + 0.25 * c[j + 1];
  }
  if (p->saveState) {
    for (int32_t j = 0; j < count; ++j)
      tb_printf("FINAL Scan Increment Delta\t%d\t%lf\n", j, j ? (pos[j] - pos[j - 1]) * g : g);
    for (int32_t j = 0; j < count; ++j) tb_printf("FINAL Scan increment\t%d\t%lf\n", j, pos[j]);
  }
  // The heights have served to form the groups; zeroing them keeps only the mask of valid points
  // for the analysis that follows.
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(out->matrix[i])) out->matrix[i] = 0;
  return 0;
}

int ac_fda_gfda(fdaParms* p, datamat* out) {
  int e = ac_gfda_scan_positions(p, out);
  if (!e) e = fda_gfda_table(p->scanPositions, p->scanPositionCount);
  if (!e) {
    gfdaPositions = p->scanPositions;
    gfdaPositionCount = p->scanPositionCount;
    // ac_fda_high2g runs under its own type, and the caller's is restored whether or not it
    // succeeds.
    const int32_t type = p->fdaType;
    p->fdaType = AC_FDA_RES_HIGH_2G;
    e = ac_fda_high2g(p, out);
    p->fdaType = type;
    gfdaPositions = nullptr;
    gfdaPositionCount = -1;
  }
  // Releases the table on every path, one supplied by the caller included, so such a table must
  // come from dm_alloc and is gone after the call.
  if (p->scanPositions) dm_free(p->scanPositions);
  p->scanPositions = nullptr;
  p->scanPositionCount = 0;
  fda_gfda_release();
  return e;
}

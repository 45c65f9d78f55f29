// The phase and contrast maps of every cavity of a multi-surface part, the FC reference surface,
// and the connection of each map into its slot.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

#include "analysis/texture/spectra/uneven_spectrum.h"
#include "analysis/wavelength_tuning/cavity_geometry.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/numeric/lane_atan2.h"
#include "core/phase_connect/noise_connect.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

int phaseConnect(connectParms* parms, datamat* src, datamat* dst) {
  shortmat regions;
  dm_init_short(&regions);
  regions.window = dst->window;
  if (int err = dm_alloc_short(&regions)) return err;
  regionList list{0, nullptr};
  int err = parms->algorithm == 0 ? cn_fconn(src, dst, parms, &list, &regions)
                                  : cn_fconnect_noise(src, dst, parms, &list, &regions);
  if (err == ERR_DELETED_DISCONTINUOUS_REGIONS) {
    tb_printf("phaseConnect: del discontinous regions\n");
    err = 0;
  } else if (err == ERR_EXITED_WITH_DISCONTINUITY) {
    tb_printf("phaseConnect: exited with discontinuity\n");
    err = 0;
  }
  dm_free_short(&regions);
  region_list_empty(&list);
  return err;
}

void match_cavity_frequencies(double k01, double k23, double k12, double k_tot, const double* pos, double m[4][4],
                              const ftpsi_param* p) {
  double e[6] = {};
  int n = 1;
  if (p->n_peaks == 1) {
    e[0] = k_tot;
    if (p->debug) tb_printf(" f01=%f  \n", k_tot);
  } else {
    e[0] = k01, e[1] = k12, e[2] = k01 + k12, n = 3;
    if (p->debug) tb_printf(" f01=%f  f12=%f  f02=%f \n", k01, k12, k01 + k12);
    if (p->n_peaks == 6) {
      e[3] = k23, e[4] = k23 + k01 + k12, e[5] = k23 + k12, n = 6;
      if (p->debug) tb_printf("f23=%f  f03=%f  f13= %f \n", k23, k23 + k01 + k12, k23 + k12);
    }
  }
  // rank[i]: the place of e[i] among the expected values sorted ascending (ties by index).
  int order[6] = {0, 1, 2, 3, 4, 5}, rank[6] = {};
  for (int i = 0; i < n; ++i) {
    int best = i;
    for (int j = i + 1; j < n; ++j)
      if (e[order[j]] < e[order[best]]) best = j;
    std::swap(order[i], order[best]);
  }
  for (int i = 0; i < n; ++i) rank[order[i]] = i;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = 0;
  m[0][1] = pos[rank[0]];
  if (n >= 3) m[1][2] = pos[rank[1]], m[0][2] = pos[rank[2]];
  if (n == 6) m[2][3] = pos[rank[3]], m[0][3] = pos[rank[4]], m[1][3] = pos[rank[5]];
  for (int i = 0; i < p->n_surfaces && i < 4; ++i) {
    m[i][i] = 0;
    for (int j = 0; j < i; ++j) m[i][j] = m[j][i];
  }
  if (p->debug) {
    for (int i = 0; i < p->n_surfaces && i < 4; ++i) {
      for (int j = 0; j < p->n_surfaces && j < 4; ++j) tb_printf(" %f", m[i][j]);
      tb_printf("\n");
    }
  }
}

namespace {

// Gaps laid out within a quarter of the proportion the entries work out are taken as laid out by
// them: gaps set within the tolerance bands of D1 and D2 keep it to a few tenths of that, a
// cavity set up for another plate of the same geometry keeps it exactly, and a layout of some
// other geometry is off it by a factor.
constexpr double kGapProportionTol = 0.25;

bool entered(double len) { return len > 0 && !(len >= DBL_MAX); }

// A plate's peaks are the same with its two outer gaps either way round (each cavity is one gap,
// the plate, or a run of them), so the order comes from the entries alone: the longer gap found
// goes where d1_len and d2_len put the longer. Only a layout in their proportion bears that out.
int check_gap_order(double m[4][4], ftpsi_param* p) {
  if (p->n_surfaces != 4 || !entered(p->d1_len) || !entered(p->d2_len) || !(m[2][3] > 0)) return 0;
  const double want = p->d1_len / p->d2_len;
  if (m[0][1] != m[2][3] && want != 1 && (m[0][1] > m[2][3]) != (want > 1)) {
    std::swap(m[0][1], m[2][3]);
    std::swap(m[0][2], m[1][3]);
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) m[j][i] = m[i][j];
  }
  if (std::fabs(m[0][1] / m[2][3] / want - 1) <= kGapProportionTol) return 0;
  p->gaps_found[0] = m[0][1] * p->mon_opd / 2, p->gaps_found[1] = m[2][3] * p->mon_opd / 2;
  tb_printf("FTPSI: the gaps found (%f, %f) are not laid out as the entries give (%f, %f)\n", p->gaps_found[0],
            p->gaps_found[1], p->d1_len, p->d2_len);
  return ERR_FTPSI_INVALID_TST_CAL_PIXEL;
}

}  // namespace

void ftpsi_name_unexpected_peaks(const double* pos, int n, ftpsi_param* p) {
  p->n_unexpected = 0;
  std::fill(p->unexpected, p->unexpected + 6, 0.0);
  const double reach = ftpsi_reach(p);
  if (!(reach > 0) || !(p->mon_opd > 0) || !entered(p->thickness) || !entered(p->index_n)) return;
  const double apart = ftpsi_geom::window_width(p->win_type) * 2 * reach / (p->n_frames - 1);
  std::vector<double> expected{2 * p->index_n * p->thickness / p->mon_opd};
  const double plate = expected[0];
  if (entered(p->d1_len)) expected.push_back(2 * p->d1_len / p->mon_opd);
  if (p->n_surfaces == 4 && entered(p->d2_len)) expected.push_back(2 * p->d2_len / p->mon_opd);
  const size_t gaps = expected.size();
  if (gaps >= 2) expected.push_back(expected[1] + plate);
  if (gaps == 3) expected.push_back(expected[2] + plate), expected.push_back(expected[1] + expected[2] + plate);
  std::vector<double> found(pos, pos + std::max(n, 0));
  std::sort(found.begin(), found.end());
  for (double k : found) {
    const bool near = std::any_of(expected.begin(), expected.end(), [&](double e) { return std::fabs(k - e) < apart; });
    if (!near && p->n_unexpected < 6) p->unexpected[p->n_unexpected++] = k * p->mon_opd / 2;
  }
}

int check_cavity_sums(const double* pos, double m[4][4], ftpsi_param* p) {
  for (auto& row : p->too_long) std::fill(row, row + 4, 0.0);
  p->reach = p->too_close[0] = p->too_close[1] = p->gaps_found[0] = p->gaps_found[1] = 0;
  ftpsi_name_unexpected_peaks(pos, 0, p);
  const int n = p->n_surfaces;
  if (p->n_peaks < 3 || n < 3 || n > 4) return 0;
  const double reach = ftpsi_reach(p);
  if (!(reach > 0)) return 0;
  // One cycle over the scan is the spectrum's resolution; a refined peak lies well within half of it.
  const double tol = reach / (p->n_frames - 1);
  {
    std::vector<double> sorted(pos, pos + p->n_peaks);
    std::sort(sorted.begin(), sorted.end());
    const double apart = ftpsi_geom::window_width(p->win_type) * 2 * tol;
    for (size_t q = 1; q < sorted.size(); ++q)
      if (sorted[q] - sorted[q - 1] < apart) {
        p->too_close[0] = sorted[q - 1] * p->mon_opd / 2, p->too_close[1] = sorted[q] * p->mon_opd / 2;
        p->reach = reach * p->mon_opd / 2;
        tb_printf("FTPSI: two cavities' peaks lie closer than the window tells apart\n");
        return ERR_FTPSI_INVALID_TST_CAL_PIXEL;
      }
  }
  const auto adds_up = [n](const double g[3], double cav[4][4]) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        cav[i][j] = 0;
        for (int q = i; q < j; ++q) cav[i][j] += g[q];
      }
  };
  double cav[4][4] = {};
  {
    const double g[3] = {m[0][1], m[1][2], n == 4 ? m[2][3] : 0};
    adds_up(g, cav);
    bool sums = true;
    for (int i = 0; i < n; ++i)
      for (int j = i + 2; j < n; ++j) sums = sums && std::fabs(m[i][j] - cav[i][j]) <= tol;
    if (sums) return check_gap_order(m, p);
  }
  // The gaps, each a peak found as it is or unfolded above the reach, whose cavities (folded back
  // below the reach) are the peaks found. Of several such sets the one with the fewest cavities
  // beyond the reach, then the plate's gap nearest the optical thickness entered, is taken.
  const int peaks = p->n_peaks, gaps = n - 1;
  std::vector<double> found(pos, pos + peaks);
  std::sort(found.begin(), found.end());
  const double plate = 2 * p->index_n * p->thickness / p->mon_opd;
  const int options = 2 * peaks;
  int best_beyond = INT_MAX;
  double best_miss = HUGE_VAL, best[4][4] = {};
  for (int code = 0; code < options * options * (gaps == 3 ? options : 1); ++code) {
    double h[3] = {};
    for (int q = 0, c = code; q < gaps; ++q, c /= options) {
      const int choice = c % options;
      h[q] = choice < peaks ? pos[choice] : 2 * reach - pos[choice - peaks];
    }
    adds_up(h, cav);
    std::vector<double> folded;
    int beyond = 0;
    bool reachable = true;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const double k = cav[i][j];
        reachable = reachable && k > 0 && k < 2 * reach;
        beyond += k > reach;
        folded.push_back(k > reach ? 2 * reach - k : k);
      }
    if (!reachable || int(folded.size()) != peaks) continue;
    std::sort(folded.begin(), folded.end());
    bool same = true;
    for (int i = 0; i < peaks && same; ++i) same = std::fabs(folded[size_t(i)] - found[size_t(i)]) <= tol;
    const double miss = std::fabs(h[1] - plate);
    if (!same || beyond > best_beyond || (beyond == best_beyond && !(miss < best_miss))) continue;
    best_beyond = beyond, best_miss = miss;
    std::copy(&cav[0][0], &cav[0][0] + 16, &best[0][0]);
  }
  // Within the reach, with the plate where the part entered puts it, the gaps lie otherwise than
  // the geometry worked out: each cavity is its own peak.
  if (best_beyond == 0 && best_miss <= 0.05 * plate) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const double* near = std::min_element(pos, pos + peaks, [&](double u, double v) {
          return std::fabs(u - best[i][j]) < std::fabs(v - best[i][j]);
        });
        m[i][j] = m[j][i] = *near;
      }
    tb_printf("FTPSI: the cavities' peaks matched by their sums\n");
    return check_gap_order(m, p);
  }
  if (best_beyond > 0 && best_beyond < INT_MAX) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) p->too_long[i][j] = best[i][j] > reach ? best[i][j] * p->mon_opd / 2 : 0;
    p->reach = reach * p->mon_opd / 2;
    tb_printf("FTPSI: a cavity is longer than the scan reaches (%f)\n", p->reach);
  } else {
    ftpsi_name_unexpected_peaks(pos, p->n_peaks, p);
  }
  tb_printf("FTPSI: the cavities' peaks do not add up\n");
  return ERR_FTPSI_INVALID_TST_CAL_PIXEL;
}

int full_scale_contrast(const double* window, const double* mon_phase, int32_t full_scale, int n, float* out) {
  double sum = 0;
  for (int k = 0; k < n; ++k) sum += window[k];
  *out = float(std::fabs(full_scale * (mon_phase[n - 1] - mon_phase[0]) / (n - 1) * sum) / 4);
  return 0;
}

int pixel_peak_amplitude(const ftpsi_param* p, const fbmat* fb, double x, int32_t packed, const double* window,
                         float* out) {
  std::vector<double> trace(static_cast<size_t>(std::max(p->n_frames, 1)));
  int8_t saturated = 0;
  if (int err = ftpsi_pixel_trace(fb, p, packed, trace.data(), &saturated, nullptr)) return err;
  double re = 0, im = 0;
  nonuniform_dft_point(trace.data(), p->mon_phase->items, window, p->n_frames, x, &re, &im);
  *out = float(std::sqrt(re * re + im * im));
  return 0;
}

int contrast_threshold(const ftpsi_param* p, const fbmat* fb, const double* window, double x, float* out) {
  std::vector<double> own;
  if (!window) {
    own.resize(size_t(std::max(p->n_frames, 1)));
    window_coefs(p->win_type, p->n_frames, own.data());
    window = own.data();
  }
  float reference = 0;
  if (p->min_contrast_mode == 0) {
    full_scale_contrast(window, p->mon_phase->items, p->contrast_full_scale, p->n_frames, &reference);
  } else if (p->min_contrast_mode == 1) {
    if (int err = pixel_peak_amplitude(p, fb, x, ftpsi_pack(p->tst_cal_pixel[0], p->tst_cal_pixel[1]), window,
                                       &reference))
      return err;
  }
  *out = float(reference * p->min_contrast_pct * 0.01);
  return 0;
}

namespace {

// The per-bucket weights of one map. With the correction v_k = (raw_k - o) g_k and the mean m =
// sum v_k u_k, the cosine sum sum (v_k - m) c_k equals sum raw_k g_k c_k - o sum g_k c_k - m sum c_k
// (the sine sum alike), so one pass over the raw stack accumulates three dot products per pixel
// and everything else is per-map constants.
struct MapKernel {
  std::vector<double> gc, gs, gu;
  double GC = 0, GS = 0, GU = 0, C = 0, S = 0;
};

MapKernel make_kernel(const double* work, const ftpsi_param* p) {
  const int32_t n = p->n_frames;
  const double* t = p->mon_phase->items;
  const double* c = work + kMaxTrace;
  const double* s = work + 2 * kMaxTrace;
  MapKernel k;
  k.gc.resize(size_t(n)), k.gs.resize(size_t(n)), k.gu.resize(size_t(n));
  // The mean's weights are those of the batch traces: each value the span of its neighbours.
  std::vector<double> u(static_cast<size_t>(n));
  double U = 0;
  for (int32_t j = 0; j < n; ++j) {
    u[size_t(j)] = j == 0 ? t[1] - t[0] : j == n - 1 ? t[n - 1] - t[n - 2] : t[j + 1] - t[j - 1];
    U += u[size_t(j)];
  }
  for (int32_t j = 0; j < n; ++j) {
    const double g = p->correct_intens ? p->intens_scalar.items[j] : 1.0;
    const size_t q = size_t(j);
    k.gc[q] = g * c[j], k.gs[q] = g * s[j], k.gu[q] = g * u[q] / U;
    k.GC += k.gc[q], k.GS += k.gs[q], k.GU += k.gu[q], k.C += c[j], k.S += s[j];
  }
  return k;
}

struct MapJob {
  const fbmat* fb;
  const ftpsi_param* p;
  const MapKernel* k;
  const datamat* valid;
  datamat* phase;
  float* contrast;
  int32_t top;  // the full-scale value
};

// Sums over the buckets for `count` consecutive pixels of the stored buffer from `start`: each
// bucket's run is read once, in order, so the pass streams the stack plane by plane.
// Vector widths chosen when the program starts; the same operations in the same order on every
// processor. The buckets are only read and the sums only written, which the compiler cannot see
// through the table of bucket pointers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TS_FTPSI_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#define TS_FTPSI_IVDEP _Pragma("GCC ivdep")
#else
#define TS_FTPSI_CLONES
#define TS_FTPSI_IVDEP _Pragma("clang loop vectorize(assume_safety)")
#endif

template <typename T>
TS_FTPSI_CLONES void accumulate(const fbmat* fb, size_t start, int32_t count, int32_t n, const double* gc,
                             const double* gs, const double* gu, double* __restrict A, double* __restrict B,
                             double* __restrict M, T* __restrict hi) {
  for (int32_t x = 0; x < count; ++x) A[x] = B[x] = M[x] = 0, hi[x] = 0;
  for (int32_t j = 0; j < n; ++j) {
    const T* __restrict src = static_cast<const T*>(fb->blocks[j]) + start;
    const double cj = gc[j], sj = gs[j], uj = gu[j];
    TS_FTPSI_IVDEP
    for (int32_t x = 0; x < count; ++x) {
      const double v = double(src[x]);
      A[x] += v * cj;
      B[x] += v * sj;
      M[x] += v * uj;
      hi[x] = src[x] > hi[x] ? src[x] : hi[x];
    }
  }
}

// Each pixel's phase (in counts) and contrast from its sums, the dark offset's share taken out,
// in vector lanes: every pixel of the chunk is formed, those the map skips are then left unused.
template <bool Offset>
TS_FTPSI_CLONES void cavity_phases(const double* __restrict A, const double* __restrict B,
                                   const double* __restrict M, const float* __restrict offset, int32_t count,
                                   const MapKernel& k, double cpr, double* __restrict phase,
                                   double* __restrict contrast) {
  const double GU = k.GU, GC = k.GC, GS = k.GS, C = k.C, S = k.S;
  TS_FTPSI_IVDEP
  for (int32_t x = 0; x < count; ++x) {
    const double o = Offset ? double(offset[x]) : 0.0;
    const double m = M[x] - o * GU;
    const double pc = A[x] - o * GC - m * C;
    const double ps = B[x] - o * GS - m * S;
    phase[x] = numeric::lane_atan2(pc, ps) * cpr;
    contrast[x] = std::sqrt(pc * pc + ps * ps);
  }
}

template <typename T>
void map_rows(const MapJob& job, int32_t first, int32_t end) {
  const int32_t width = job.fb->stored.width, n = job.p->n_frames;
  // A few rows at a time (the stored rows are contiguous): long runs per bucket, sums in L2.
  const int32_t chunk_rows = std::max<int32_t>(1, 4096 / std::max<int32_t>(width, 1));
  const size_t cap = size_t(chunk_rows) * size_t(width);
  std::vector<double> A(cap), B(cap), M(cap), phase(cap), contrast(cap);
  std::vector<T> hi(cap);
  const MapKernel& k = *job.k;
  const double cpr = job.p->counts_per_rad;
  const bool corr = job.p->correct_intens;
  for (int32_t row = first; row < end; row += chunk_rows) {
    const int32_t rows = std::min(chunk_rows, end - row);
    const int32_t count = rows * width;
    const size_t base = size_t(row) * size_t(width);
    accumulate<T>(job.fb, base, count, n, k.gc.data(), k.gs.data(), k.gu.data(), A.data(), B.data(), M.data(),
                  hi.data());
    if (corr)
      cavity_phases<true>(A.data(), B.data(), M.data(), job.p->offset_sub.matrix + base, count, k, cpr,
                          phase.data(), contrast.data());
    else
      cavity_phases<false>(A.data(), B.data(), M.data(), nullptr, count, k, cpr, phase.data(), contrast.data());
    for (int32_t x = 0; x < count; ++x) {
      const size_t i = base + size_t(x);
      if (!dm_valid(job.valid->matrix[i]) || int32_t(hi[size_t(x)]) >= job.top) continue;
      job.phase->matrix[i] = int32_t(phase[size_t(x)]);
      job.contrast[i] = float(contrast[size_t(x)]);
    }
  }
}

template <typename T>
int phase_at_opd(double x, const fbmat* fb, const datamat* valid, const ftpsi_param* p, datamat* phase,
                 datamat* validity) {
  if (!same_window(valid->window, fb->stored) || !same_window(phase->window, fb->stored) ||
      !same_window(validity->window, fb->stored) || fb->n_blocks < p->n_frames || p->n_frames < 2)
    return ERR_PARAM_OUT_OF_RANGE;
  if (p->correct_intens && (!p->offset_sub.matrix || !same_window(p->offset_sub.window, fb->stored) ||
                            p->intens_scalar.count < p->n_frames))
    return ERR_PARAM_OUT_OF_RANGE;
  double* work = static_cast<double*>(dm_calloc(3 * size_t(kMaxTrace), sizeof(double)));
  if (!work) return ERR_NO_MEM;
  floatmat contrast;
  dm_init_float(&contrast);
  contrast.window = valid->window;
  int err = dm_alloc_float(&contrast);
  if (!err) {
    const int32_t area = wn_area(contrast.window);
    std::fill(contrast.matrix, contrast.matrix + area, kNoFloat);
    nonuniform_dft_weights(x, p->n_frames, p->win_type, p->mon_phase->items, work);
    if (p->debug) tb_printf("compute phase at unitless opd: %f\n", x);
    const MapKernel k = make_kernel(work, p);
    const int32_t top = fb->elem_res >= 31 ? INT32_MAX : int32_t((1u << fb->elem_res) - 1);
    MapJob job{fb, p, &k, valid, phase, contrast.matrix, top};
    auto body = [&job](int32_t first, int32_t end) { map_rows<T>(job, first, end); };
    u_parallel_bands(fb->stored.height, 4, body);
    if (tb_check_abort(nullptr)) err = ERR_TIDEBASE_ABORTED;
    float thr = 0;
    if (!err) err = contrast_threshold(p, fb, work, x, &thr);
    if (!err) {
      for (int32_t i = 0; i < area; ++i)
        if (dm_valid(validity->matrix[i]) && (contrast.matrix[i] >= kNoFloat || contrast.matrix[i] < thr))
          validity->matrix[i] = kNoData;
      err = mt_invalidate_where_invalid(phase, validity);
    }
  }
  dm_free_float(&contrast);
  dm_free(work);
  return err;
}

}  // namespace

int phase_at_opd_fb8(double x, const fbmat* fb, const datamat* valid, const ftpsi_param* p, datamat* phase,
                     datamat* validity) {
  return phase_at_opd<uint8_t>(x, fb, valid, p, phase, validity);
}

int phase_at_opd_fb16(double x, const fbmat* fb, const datamat* valid, const ftpsi_param* p, datamat* phase,
                      datamat* validity) {
  return phase_at_opd<uint16_t>(x, fb, valid, p, phase, validity);
}

namespace {

int phase_map(double x, const fbmat* fb, const datamat* valid, const ftpsi_param* p, datamat* phase,
              datamat* validity) {
  if (fb->elem_size == 1) return phase_at_opd_fb8(x, fb, valid, p, phase, validity);
  if (fb->elem_size == 2) return phase_at_opd_fb16(x, fb, valid, p, phase, validity);
  tb_printf("phase_contrast_mult: invalid fbmat elem_size\n.");
  return ERR_PARAM_OUT_OF_RANGE;
}

// Gives a slot the window (contents kept where it already has the room) and connects S into it.
int connect_into(connectParms* parms, datamat* scratch, datamat* slot, const windowInfo& w) {
  if (!slot) return ERR_INVALID_PARAM;
  if (int err = dm_resize_data(slot, &w, 1)) return err;
  return phaseConnect(parms, scratch, slot);
}

datamat* slot_of(datamat** slots, const ftpsi_param* p, int kind) {
  if (!slots || !p->dest_slots) return nullptr;
  return slots[p->dest_slots[kind]];
}

}  // namespace

int cavity_4(const fbmat* fb, const datamat* valid, ftpsi_param* p, connectParms* parms, datamat* scratch,
             datamat* fc_slot, const datamat* validity, int32_t* points) {
  // The copy keeps its own candidate list: the part's list stays the caller's to free.
  ftpsi_param copy = *p;
  copy.n_surfaces = 2;
  copy.n_peaks = 1;
  copy.cand_list = nullptr;
  DataOwner r2, g;
  int err = r2.alloc(valid->window, 0);
  if (!err) err = g.alloc(valid->window);
  if (!err) err = mt_copy(valid, &g.m);
  if (!err) err = mt_invalidate_where_valid(&g.m, validity);
  double pos[kFtpsiMaxPeaks] = {}, value[kFtpsiMaxPeaks] = {};
  int32_t pixel = 0;
  if (!err) {
    err = ftpsi_select_ref_pixel(fb, &copy, &g.m, pos, value, &pixel);
    if (err == ERR_FTPSI_INVALID_CAL_PIXEL) err = ERR_FTPSI_INVALID_REF_CAL_PIXEL;
    else if (err == ERR_FTPSI_CAL_PIXEL_SATURATED) err = ERR_FTPSI_REF_CAL_PIXEL_SATURATED;
    else if (err == ERR_FTPSI_CAL_PIXEL_INVALID_REGION) err = ERR_FTPSI_REF_CAL_PIXEL_INVALID_REGION;
  }
  if (!err) err = phase_map(pos[0], fb, &g.m, &copy, scratch, &r2.m);
  if (!err) err = connect_into(parms, scratch, fc_slot, valid->window);
  if (!err && p->debug) tb_printf("FC reference surface and contrast map calculated\n");
  if (!err) {
    dataExtent e{};
    const int x = mt_data_extent(fc_slot, &valid->window, &e);
    if (x && x != ERR_ALL_BAD_DATA) err = x;
    *points = x ? 0 : e.n_points;
    if (!err && *points < 1000) {
      tb_printf("cavity_4: too few points in reference region.\n");
      err = ERR_NOT_ENOUGH_DATA;
    }
  }
  if (!err) {
    p->ref_cal_pixel[0] = int16_t(ftpsi_x(pixel));
    p->ref_cal_pixel[1] = int16_t(ftpsi_y(pixel));
  }
  dm_free(copy.cand_list);
  return err;
}

int phase_contrast_mult(const fbmat* fb, const mask* mk, ftpsi_param* p, connectParms* parms, datamat** slots) {
  p->cand_list = nullptr;
  dm_init_dbl_ary(&p->intens_scalar);
  dm_init_float(&p->offset_sub);
  DataOwner V, R, S;
  const windowInfo W = fb->stored;
  const double a = p->mon_opd;
  int err = 0;
  auto run = [&]() -> int {
    if (!p->dest_slots || !slots) return ERR_INVALID_PARAM;
    if (int e = V.alloc(W, 0)) return e;
    if (mk)
      if (int e = mt_apply_mask(mk, &V.m, 0)) return e;
    if (int e = R.alloc(W, 0)) return e;
    if (int e = S.alloc(W, 0)) return e;
    if (int e = validate_ftpsi_param(p)) return e;
    if (p->correct_intens)
      if (int e = init_intens_correction(p, &W)) return e;
    double pos[kFtpsiMaxPeaks] = {}, value[kFtpsiMaxPeaks] = {};
    int32_t pixel = 0;
    int e = select_cal_pixel(fb, p, &p->tst_wind_cg, &V.m, pos, value, &pixel);
    if (e == ERR_FTPSI_INVALID_CAL_PIXEL) return ERR_FTPSI_INVALID_TST_CAL_PIXEL;
    if (e == ERR_FTPSI_CAL_PIXEL_SATURATED) return ERR_FTPSI_TST_CAL_PIXEL_SATURATED;
    if (e == ERR_FTPSI_CAL_PIXEL_INVALID_REGION) return ERR_FTPSI_TST_CAL_PIXEL_INVALID_REGION;
    if (e) return e;
    p->tst_cal_pixel[0] = int16_t(ftpsi_x(pixel));
    p->tst_cal_pixel[1] = int16_t(ftpsi_y(pixel));
    double M[4][4];
    match_cavity_frequencies(2 * p->d1_len / a, p->n_surfaces >= 4 ? 2 * p->d2_len / a : kNoDouble,
                             2 * p->index_n * p->thickness / a, 2 * p->cav_len / a, pos, M, p);
    if ((e = check_cavity_sums(pos, M, p))) return e;
    datamat* front = slot_of(slots, p, kFtpsiFront);
    datamat* fizeau = slot_of(slots, p, kFtpsiFizeau);
    datamat* back = slot_of(slots, p, kFtpsiBack);
    if ((e = phase_map(M[0][1], fb, &V.m, p, &S.m, &R.m))) return e;
    p->meas_d1 = M[0][1] * a / 2;
    if ((e = connect_into(parms, &S.m, front, W))) return e;
    if (p->debug) tb_printf("first phase map and contrast map calculated\n");
    if (p->n_surfaces < 3) return 0;
    if ((e = phase_map(M[1][2], fb, &R.m, p, &S.m, &R.m))) return e;
    p->meas_nt = M[1][2] * a / 2;
    if ((e = connect_into(parms, &S.m, fizeau, W))) return e;
    if (p->n_surfaces == 3) {
      if (!back) return ERR_INVALID_PARAM;
      if ((e = dm_resize_data(back, &W, 1))) return e;
      if ((e = mt_copy(fizeau, back))) return e;
      if ((e = mt_multiply(back, 1 / p->index_n, -67108864, 67108863))) return e;
      if ((e = mt_add_to(front, back))) return e;
      if ((e = mt_negate(back))) return e;
    } else {
      datamat* back_rf = slot_of(slots, p, kFtpsiBackRf);
      if ((e = phase_map(M[2][3], fb, &R.m, p, &S.m, &R.m))) return e;
      p->meas_d2 = M[2][3] * a / 2;
      if ((e = connect_into(parms, &S.m, back_rf, W))) return e;
      if (!back) return ERR_INVALID_PARAM;
      if ((e = dm_resize_data(back, &W, 1))) return e;
      if ((e = mt_copy(back_rf, back))) return e;
      if (p->want_fc_ref) {
        int32_t points = 0;
        if ((e = cavity_4(fb, &V.m, p, parms, &S.m, slot_of(slots, p, kFtpsiFcReference), &R.m, &points)))
          return e;
      }
      if (p->want_trans_map) {
        if ((e = phase_map(M[0][3], fb, &R.m, p, &S.m, &R.m))) return e;
        if ((e = connect_into(parms, &S.m, slot_of(slots, p, kFtpsiTransmission), W))) return e;
      }
    }
    if ((e = mt_invalidate_where_invalid(front, &R.m))) return e;
    if ((e = mt_invalidate_where_invalid(fizeau, &R.m))) return e;
    return mt_negate(fizeau);
  };
  err = run();
  ftpsi_free_correction(p);
  dm_free(p->cand_list);
  p->cand_list = nullptr;
  p->n_cand = 0;
  return err;
}

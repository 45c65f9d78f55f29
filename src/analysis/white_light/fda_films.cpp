/*
 * Runs the film measurements of a white-light scan, turning each pixel's samples into a top
 * height, a film thickness or both, in phase counts. films_path drives a run: the set-up builds
 * one TopSurfaceAnalysis in g_current, RoutineGuard makes films_pixels the extraction's pixel
 * routine, and the medium or fine pass then reaches the pixels through that routine. Bands of
 * pixels run in parallel, each holding one thread record of the analysis, and leave heights in the
 * output map, details in the fits and thicknesses in g_layers. FILM_THICKNESS and TOP_FILM repeat
 * the pass to read the thicknesses out of g_layers, while TOP_FILM_MODE1 fits a plane to the
 * film's bottom instead. ac_films_output converts the result before the state is released. That
 * state is global to the process, so one run must end before the next begins.
 */
#include "analysis/white_light/fda_films.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/kernels/simplex_nl_solve.h"
#include "analysis/matrix_filter.h"
#include "analysis/white_light/fda_extract.h"
#include "analysis/white_light/fda_intensity.h"
#include "analysis/white_light/fda_modes.h"
#include "analysis/white_light/fda_modes_internal.h"
#include "core/errors.h"
#include "core/fit/normal_solve.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/fs/dir_util.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

// Written by bottom_plane once its fit succeeds and read by ac_films_output for TOP_FILM_MODE1.
// The offset is the plane's value at row 0, column 0 of the window, not at its centre; y_coef goes
// with the row and x_coef with the column, in counts per pixel.
filmBottomPlane gFilmBottomPlane;

namespace {

constexpr double kFilmTwoPi = 2 * std::numbers::pi;

// One pixel's thickness values of the films run, in counts (norm -1: none).
struct LayerRecord {
  // The fine pass fills all three; with AC_FDA_RES_TOP_SLICE_NORM high and gap stay 0. gap is high
  // less norm, and a negative norm makes the thickness pass write no data for the pixel.
  float high, gap, norm;
};

// One pixel's list of signal peaks (TOP_FILM_MODE1).
struct PeakList {
  // base is the height in counts of the frame the pixel's peaks are measured from; a peak's height
  // is its phase times counts per radian, plus base. Entries from count onwards are cleared.
  int32_t col, row, base, count;
  TopSurfacePeak peaks[5];
};

// The state of the films run under way.
std::unique_ptr<TopSurfaceAnalysis> g_current;
// Filled only for the types that measure a thickness. Being non-empty also serves as the test for
// recording thicknesses, so it must stay empty for the other types. Each pixel has its own entry,
// which lets the bands write without a lock.
std::vector<LayerRecord> g_layers;

int32_t rnd32(double v) { return u_round_half_away<int32_t>(v); }

// A fringe is half the mean wavelength of height, so with res 1 a count is wavelengthMean / 65536.
// A res other than 1 and 2 gives the 4096 scale.
double counts_per_fringe(int32_t res) { return res == 1 ? 32768.0 : res == 2 ? 131072.0 : 4096.0; }

// The frames of the run: the whole scan in memory when there is one, else the frame queue.
const fbmat* frames_in_use(const fdaParms* p) { return fbmat_has_frames(p->ramBuf) ? &p->ramBuf : &p->pxfbuf; }

bool traced(const fdaParms* p) { return p->saveState || gTracePixel >= 0; }


// A pixel's n samples in scan order from its slots: rotated when the frames are a queue around
// its peak frame, reversed for a top-down scan; the count of samples at full scale.
template <typename T>
int32_t scan_order(const T* slots, int32_t n, int32_t nframes, int32_t peak, bool topDown, uint32_t full,
                   double* out) {
  int32_t sat = 0;
  // In a queue frame f lies in slot f mod n, so the oldest frame wanted, peak - n/2, is found
  // without a negative index. With n = 64 and peak = 100 the start is 132 mod 64 = 4, the slot of
  // frame 68, and the peak frame lands at out[32]. When all frames are held, slot 0 is already the
  // first frame.
  const int32_t start = n == nframes ? 0 : u_floor_mod(n / 2 + peak, n);
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t v = slots[(start + k) % n];
    sat += v == full;
    out[topDown ? n - 1 - k : k] = double(v);
  }
  return sat;
}

// Clearing a vector keeps its storage, so shrink_to_fit asks for the per-pixel records to be given
// back too. The analysis must no longer be in use by a pixel routine when this runs.
void release_current() {
  g_current.reset();
  g_layers.clear();
  g_layers.shrink_to_fit();
}

void print_films_parms(const fdaParms* p) {
  tb_printf("--------------- Films Params -------------\n");
  tb_printf("surfaceType=%d %s\n", p->surfaceType, films_surface_type_name(p->surfaceType));
  tb_printf("system_char_file='%s'\n", p->system_char_file);
  tb_printf("gen_system_char\t%d\n", p->gen_system_char);
  tb_printf("MinMod=%lf\n", double(p->min_mod_pct));
  tb_printf("GrayLevel=%d\n", (1 << frames_in_use(p)->elem_res) - 1);
  tb_printf("FilmIndex=%lf\n", double(p->refractionIndex));
  tb_printf("ObliquityCorrection=%lf\n", double(p->obliquityCorrection));
  tb_printf("MeritThreshold=%lf\n", double(p->meritThreshold));
  tb_printf("useSecondPeakLogic=%d\n", p->useSecondPeakLogic);
  tb_printf("secondFilmMin=%f\n", double(p->secondFilmMin));
  tb_printf("secondFilmMax=%f\n", double(p->secondFilmMax));
  tb_printf("meritStep\t%d\n", p->meritStep);
  tb_printf("stopPrescan\t%d\n", p->stopPrescan);
  tb_printf("templateWidth\t%d\n", p->templateWidth);
  tb_printf(p->meritMethod ? "meritMethod\t%d\tLSQ\n" : "meritMethod\t%d\tNormal\n", p->meritMethod);
  tb_printf(p->filmsHigh2G ? "filmsHigh2G\t%d\tNo Connect\n" : "filmsHigh2G\t%d\tYES Connect\n", p->filmsHigh2G);
  tb_printf("intensityLocationPercent\t%lf\n", p->intensityLocationPercent);
  tb_printf("patternThreshold\t%lf\n", p->patternThreshold);
}

// An empty answer means that the directory could not be made, and callers must test for it. With
// no diagnostics directory set the bare name is returned, which puts the file in the current
// directory.
std::string diag_path(const char* name) {
  const char* dir = fda_diag_dir();
  if (*dir && u_make_dir_path(dir)) return std::string();
  return *dir ? std::string(dir) + "/" + name : std::string(name);
}

// ---- the per-pixel evaluation

// The read-only arguments of one pass and its counters.
struct Pass {
  // Everything but the two counters and the busy flags is fixed before the bands start. The maps
  // and fits are shared, but each band writes only at its own pixels. fits, ac, intensity and
  // lists may be null.
  fdaParms* p;
  TopSurfaceAnalysis* a;
  const fbmat* q;
  int32_t* out;
  pixelFit* fits;
  uint16_t* ac;
  int32_t* intensity;
  PeakList* lists;
  int32_t n;
  uint32_t full;
  // Counts per radian of phase: 32768 / (2 pi), about 5215.2, when QuorRes is 1.
  float v;
  // The height of one frame step in counts: k0 times the scan step is the phase advance per frame,
  // and v turns that into counts.
  double frameHeight;
  bool fine;
  // One flag per thread record of the analysis, true while a band holds the record. The records
  // contain the signal buffer and the peak list of a pixel, so two bands must not share one.
  std::unique_ptr<std::atomic<bool>[]> busy;
  int32_t rows;
  std::atomic<int64_t> evaluated{0};
  std::atomic<int64_t> saturated{0};
};

// Spins until a record is free. films_band gives its record back at its end; a path that left
// without doing so would take the record out of use for the whole pass.
int32_t take_row(Pass& r) {
  for (;;)
    for (int32_t i = 0; i < r.rows; ++i) {
      // A failed exchange stores the value it found in f. Starting again from false on each try
      // matters, because an f left at true would match, and so claim, a record that is in use.
      bool f = false;
      if (r.busy[size_t(i)].compare_exchange_strong(f, true)) return i;
    }
}

// Intensity from the signal about frame f (8 frames weighted or a mean of 64).
void store_intensity(Pass& r, int64_t i, const double* s, int32_t f) {
  // Without an intensity frame nothing is stored, not even in the intensity map.
  if (!r.ac) return;
  const int32_t n = r.n;
  uint32_t value = 0;
  bool own = false;
  // Weights 1 1 3 3 3 3 1 1 over frames f - 4 to f + 3, divided by their sum 16. The range test
  // keeps these eight inside the signal: f = 4 reads frames 0 to 7 and f = n - 4 reads n - 8 to n
  // - 1. Outside it the middle frame stands in, and a signal of fewer than 8 frames may give 0.
  if (r.p->fringe_remove_cnt == 8) {
    const bool inside = f > 3 && f < n - 3;
    const int32_t g = inside ? f : n / 2;
    if (g - 4 >= 0 && g + 3 < n)
      value = uint32_t((s[g - 4] + s[g - 3] + 3 * (s[g - 2] + s[g - 1] + s[g] + s[g + 1]) + s[g + 2] + s[g + 3]) / 16);
    own = inside;
  } else {
    // The mean of up to 64 frames. In the middle of the scan the window is f - 31 to f + 32; near
    // either end it is held at the first or last 64 frames, and the value then does not count as
    // the pixel's own.
    const int32_t m = std::min(n, 64);
    int32_t first = 0;
    if (f < 32) {
      first = 0;
    } else if (f < n - 33) {
      first = f - 31;
      own = true;
    } else {
      first = n - m;
    }
    double sum = 0;
    for (int32_t k = first; k < first + m; ++k) sum += s[k];
    value = uint32_t(sum / m);
  }
  // The frame receives substitute values as well, while the intensity map receives a value only
  // when it was taken about the pixel's own position. The two can therefore differ in which pixels
  // they cover.
  r.ac[i] = uint16_t(std::min<uint32_t>(value, 0xFFFF));
  if (own && r.intensity) r.intensity[i] = int32_t(value);
}

// Evaluates one pixel whose samples already lie in the thread record's signal, which is also what
// s points to. Stores the intensity first, so that a pixel dropped later still has one, then
// writes either a peak list, a height with its fit, or no data.
void evaluate_pixel(Pass& r, int32_t row, int64_t i, const double* s, int32_t peak) {
  fdaParms* p = r.p;
  TopSurfaceAnalysis* a = r.a;
  const bool trace = i == gTracePixel;
  TopSurfaceThreadData& t = *a->threadData[size_t(row)];
  t.holdPoint = trace ? int32_t(i) : -1;
  TopSurfaceResult e;
  a->EvaluatePixel(row, &e);
  if (trace)
    tb_printf("ac_fda normHeight=%.15le highHeight=%.15le intenPos(RAW)=%d\n", e.normSurf, e.highSurf,
              e.intenPosition);
  int32_t at = e.intenPosition;
  // Despite its name the setting is used as a fraction: with fine positions 10 and 30 a value of
  // 0.5 reads the intensity at frame 20. A position outside 4 to n - 3 is ignored and the
  // analysis's own position stays.
  const double lp = p->intensityLocationPercent;
  if (lp > 1e-7 && e.zbest1Fine > 0 && e.zbest2Fine > 0) {
    const double h = (e.zbest2Fine - e.zbest1Fine) * lp + e.zbest1Fine;
    if (h >= 4 && h < r.n - 3) {
      at = rnd32(h);
      if (trace) tb_printf("NEW INTEN POS = %lf  %d\n", h, at);
    }
  }
  if (trace) {
    tb_printf("intenPos(FringeRemoval)=%d\n", at);
    tb_printf("       normThick=%.15le highThick=%.15le\n", e.normThick, e.highThick);
    tb_printf("       zbest1Fine=%.15le zbest2Fine=%.15le\n", e.zbest1Fine, e.zbest2Fine);
    tb_printf(e.validMask_1 ? "topValid=true" : "topValid=false");
    tb_printf(e.validMask_2 ? "   thickValid=true" : "   thickValid=false");
    tb_printf("\n");
  }
  store_intensity(r, i, s, at);
  // The height the phases are added to belongs to the middle of the samples. With the whole scan
  // of 200 frames in memory that is 101 steps for each pixel; with a queue centred on peak frame
  // 100 it is also 101, but differs from pixel to pixel.
  const int32_t base = r.n == p->nframes ? r.n / 2 + 1 : peak + 1;
  const int32_t bottom = int32_t(base * r.frameHeight);
  r.out[i] = bottom;
  // Reset before the validity tests, so that a pixel whose top or thickness is rejected below has
  // no thickness in the second pass.
  if (!g_layers.empty()) g_layers[size_t(i)].norm = -1;
  const int32_t type = p->surfaceType;
  // In list mode out holds just the base for now, and bottom_plane replaces it with the height of
  // the first peak. The pixel counts as evaluated even when its list is empty.
  if (r.lists) {
    PeakList& l = r.lists[i];
    const int32_t w = r.q->window.width;
    l.col = int32_t(i % w);
    l.row = int32_t(i / w);
    l.base = r.out[i];
    l.count = t.peakCount;
    for (int32_t k = 0; k < 5; ++k) l.peaks[k] = k < t.peakCount ? t.peaks[k] : TopSurfacePeak{};
    if (trace)
      for (int32_t k = 0; k < t.peakCount; ++k)
        tb_printf("layerData[%d].numLayers=%d  %d bestFrame=%d\n", k, l.count, k, l.peaks[k].frame);
    ++r.evaluated;
    return;
  }
  // A valid top is required for each type here. FILM_TOP_SURFACE also needs a valid thickness,
  // while FILM_THICKNESS and TOP_FILM keep the height without one and simply record no thickness.
  if (e.validMask_1 && (type != FILM_TOP_SURFACE || e.validMask_2)) {
    // The fields do not have their spectral meaning in a films run: slope carries the
    // high-resolution height and phase its distance from the normal height, both in counts.
    // ac_fda_new_fine_film reads them that way. k0 and first_bin are fixed fillers.
    pixelFit f{0, 0, 16.0f, 16};
    if ((type == FILM_THICKNESS || type == TOP_FILM) && e.validMask_2 && !g_layers.empty()) {
      LayerRecord& l = g_layers[size_t(i)];
      l.norm = float(e.normThick * r.v);
      l.high = r.fine ? float(e.highThick * r.v) : 0.0f;
      l.gap = r.fine ? float((e.highThick - e.normThick) * r.v) : 0.0f;
    }
    r.out[i] = bottom + int32_t(e.normSurf * r.v);
    if (r.fine) {
      f.slope = float(bottom + e.highSurf * r.v);
      f.phase = float((e.highSurf - e.normSurf) * r.v);
    }
    if (r.fits) r.fits[i] = f;
    ++r.evaluated;
    return;
  }
  r.out[i] = kNoData;
  if (trace) {
    tb_printf(type == FILM_TOP_SURFACE && e.validMask_1
                  ? "DROPING PIXEL %d No Thick ac_fda normHeight=%.15le highHeight=%.15le\n"
                  : "DROPING PIXEL %d ac_fda normHeight=%.15le highHeight=%.15le\n",
              int32_t(i), e.normSurf, e.highSurf);
    tb_printf("topValid=%d thickValid=%d\n", e.validMask_1, e.validMask_2);
  }
}

// A band of pixels: the frames read a block of consecutive pixels at a time, each plane once
// per block, transposed so that each pixel's samples lie together.
template <typename T>
void films_band(Pass& r, int32_t first, int32_t end) {
  // The record is held for the whole band, so its signal buffer can be reused from pixel to pixel
  // without further locking.
  const int32_t row = take_row(r);
  // Half as many pixels for two-byte samples keeps the transposing buffer at 64 x n bytes in both
  // cases.
  const int32_t block = sizeof(T) == 1 ? 64 : 32;
  const int32_t n = r.n;
  std::vector<T> slots(size_t(block) * size_t(n));
  std::vector<int64_t> at(static_cast<size_t>(block));
  TopSurfaceThreadData& t = *r.a->threadData[size_t(row)];
  fdaParms* p = r.p;
  for (int32_t b0 = first; b0 < end; b0 += block) {
    const int32_t m = std::min(block, end - b0);
    for (int32_t j = 0; j < m; ++j) at[size_t(j)] = fbmat_stored_index(r.q, b0 + j);
    // Stored indexes rise with the pixel, so a span of m - 1 proves the block unbroken. A window
    // 100 wide in planes 128 wide breaks at the row end: pixels 64 to 127 lie at 64 to 155, a span
    // of 91 instead of 63, and are read one index at a time.
    const bool contiguous = at[size_t(m - 1)] - at[0] == m - 1;
    for (int32_t k = 0; k < n; ++k) {
      const T* plane = fbmat_plane<T>(r.q, k);
      if (contiguous) {
        const T* src = plane + at[0];
        for (int32_t j = 0; j < m; ++j) slots[size_t(j) * size_t(n) + size_t(k)] = src[j];
      } else {
        for (int32_t j = 0; j < m; ++j) slots[size_t(j) * size_t(n) + size_t(k)] = plane[at[size_t(j)]];
      }
    }
    for (int32_t j = 0; j < m; ++j) {
      const int64_t i = b0 + j;
      fdaCurrentPixel = int32_t(i);
      if (!dm_valid(r.out[i])) {
        if (!g_layers.empty()) g_layers[size_t(i)].norm = -1;
        if (r.ac) r.ac[i] = 0xFFFF;
        continue;
      }
      // The incoming value only says that the point is to be computed. Clearing it here leaves a
      // saturated pixel without a height when the loop skips it.
      r.out[i] = kNoData;
      int32_t peak = p->pfn ? p->pfn[i] : 0;
      const int32_t sat = scan_order(&slots[size_t(j) * size_t(n)], n, p->nframes, peak, p->topDown != 0, r.full,
                                     t.signal.data());
      // The samples were reversed, so the peak frame is mirrored too; otherwise the base height
      // would be counted from the wrong end of the scan. It must follow scan_order, which needs
      // the unmirrored frame to find the slots.
      if (p->topDown) peak = p->nframes - peak;
      // One sample at full scale is enough to reject the pixel. Its intensity is set to full scale
      // in the frame, and the intensity map is left untouched.
      if (sat) {
        ++r.saturated;
        if (!g_layers.empty()) g_layers[size_t(i)].norm = -1;
        if (r.ac) r.ac[i] = uint16_t(std::min<uint32_t>(r.full, 0xFFFF));
        continue;
      }
      evaluate_pixel(r, row, i, t.signal.data(), peak);
    }
  }
  // Hands the record to the next band, so nothing in it may be used after this.
  r.busy[size_t(row)] = false;
}

int films_bottom_plane(fdaParms* p, datamat* out, pixelFit* fits, PeakList* lists);

// The films per-pixel routine over the whole window: the thickness pass, or the evaluation of
// every pixel by the current analysis.
int films_pixels(fdaParms* p, datamat* out, pixelFit* fits, int32_t* computed, datamat* intensity) {
  *computed = 0;
  TopSurfaceAnalysis* a = g_current.get();
  if (!a) return ERR_INVALID_PARAM;
  const int64_t count = wn_area(out->window);
  // thickness_pass makes out and thickMat the same map, and that is how the second pass is
  // recognised. No signal is evaluated again: the recorded normal thickness becomes the height,
  // and the high value and gap go into the fits in the same places as for a surface, so the pass
  // above needs no special case.
  if (out == p->thickMat && !g_layers.empty()) {
    for (int64_t i = 0; i < count && i < int64_t(g_layers.size()); ++i) {
      // Truncation leaves the marker -1 negative, hence no data, while a thickness between -1 and
      // 0 counts becomes 0 and is kept.
      const auto t = int32_t(g_layers[size_t(i)].norm);
      out->matrix[i] = t < 0 ? kNoData : t;
      if (fits && t >= 0) fits[i] = pixelFit{g_layers[size_t(i)].high, g_layers[size_t(i)].gap, 16.0f, fits[i].first_bin};
      *computed += t >= 0;
    }
    return 0;
  }
  const fbmat* q = frames_in_use(p);
  if (!fbmat_has_frames(*q) || (q->elem_size != 1 && q->elem_size != 2) || q->elem_res <= 0 ||
      q->elem_res > 8 * q->elem_size)
    return ERR_INVALID_PARAM;
  if (wn_compare(&out->window, &q->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (p->ac_mat && wn_compare(&p->ac_mat->window, &q->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  const int32_t n = q->qsize;
  if (n >= TopSurfaceAnalysis::kMaxSamples) return ERR_FILMS_INVALID_QSIZE;
  // SetUp prepared the analysis for n_ex samples, so a queue of another length cannot be evaluated
  // with it.
  if (n != a->cta.n_ex) return ERR_INVALID_PARAM;
  Pass r;
  r.p = p;
  r.a = a;
  r.q = q;
  r.out = out->matrix;
  r.fits = fits;
  r.ac = p->ac_mat ? p->ac_mat->matrix : nullptr;
  r.intensity = intensity ? intensity->matrix : nullptr;
  r.n = n;
  r.full = (1u << q->elem_res) - 1;
  r.v = float(counts_per_fringe(p->QuorRes) / kFilmTwoPi);
  r.frameHeight = a->cta.k0 * a->cta.scanStep * r.v;
  r.fine = p->fdaType != AC_FDA_RES_TOP_SLICE_NORM;
  if (p->saveState) {
    tb_printf("qsizePow2=%d qsize=%d\n", int32_t(next_pow2(uint32_t(n))), n);
    tb_printf("Offset = %lf %d (%le %le %le)\n", r.frameHeight, n / 2, double(r.v), a->cta.k0, a->cta.scanStep);
  }
  p->peakOffset = p->qsizeUsed - 23;
  std::vector<PeakList> lists;
  if (a->cta.multiPeak) {
    lists.assign(size_t(count), PeakList{});
    r.lists = lists.data();
  } else {
    r.lists = nullptr;
  }
  // One thread record for each band that can run at once; all made before the workers start.
  r.rows = a->cta.multiPeak ? 1 : std::clamp(u_parallel_threads(), 1, 256);
  r.busy = std::make_unique<std::atomic<bool>[]>(size_t(r.rows));
  for (int32_t k = 0; k < r.rows; ++k) {
    r.busy[size_t(k)] = false;
    if (!a->InitThreadData(k)) return ERR_NO_MEM;
  }
  auto body = [&r, q](int32_t first, int32_t end) {
    if (q->elem_size == 1)
      films_band<uint8_t>(r, first, end);
    else
      films_band<uint16_t>(r, first, end);
  };
  // The bottom plane needs every pixel's list: one worker, the caller.
  if (a->cta.multiPeak)
    body(0, int32_t(count));
  else
    u_parallel_bands(int32_t(count), 256, body);
  p->satCount = int32_t(r.saturated.load());
  *computed = int32_t(r.evaluated.load());
  int e = 0;
  if (a->cta.multiPeak) e = films_bottom_plane(p, out, fits, lists.data());
  // In list mode each unsaturated point counts, so there this error means that no point was left
  // to evaluate, not that no peak was found.
  if (!e && *computed == 0) e = ERR_ALL_BAD_DATA;
  if (e) {
    tb_printf("--------------------------------   TOP_FILM END ERROR -------\n");
    tb_printf("TOP_FILM #2 Error:  %s\n", tb_err_name(e));
  }
  return e;
}

// Installs the films routine in the extraction for the time of one films path.
struct RoutineGuard {
  // The pointer is global: while it is set, fda_run_pixels hands over to films_pixels whoever
  // calls it. The destructor clears it on error returns as well, and copying is barred because a
  // copy's end would clear it early.
  RoutineGuard() { fdaPixelRoutine = films_pixels; }
  ~RoutineGuard() { fdaPixelRoutine = nullptr; }
  RoutineGuard(const RoutineGuard&) = delete;
  RoutineGuard& operator=(const RoutineGuard&) = delete;
};

// ---- the film bottom plane

using Point = FilmPathPoint;

// The histogram of top against thickness over the pixels valid in both, bins of w counts.
struct Hist2d {
  // Rows are top heights and columns thicknesses. Bin (r, c) is centred on topMin + r * w and
  // thickMin + c * w, the relation bottom_plane uses to turn bins back into counts.
  DataOwner m;
  int32_t topMin = 0, topMax = 0, thickMin = 0, thickMax = 0;
};
int films_hist2d(int32_t w, const datamat* top, const datamat* thick, Hist2d* h) {
  const int64_t n = wn_area(top->window);
  bool any = false;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t t = top->matrix[i], d = thick->matrix[i];
    if (!dm_valid(t) || !dm_valid(d)) continue;
    if (!any) {
      h->topMin = h->topMax = t;
      h->thickMin = h->thickMax = d;
      any = true;
    }
    h->topMin = std::min(h->topMin, t);
    h->topMax = std::max(h->topMax, t);
    h->thickMin = std::min(h->thickMin, d);
    h->thickMax = std::max(h->thickMax, d);
  }
  if (!any || w <= 0) return ERR_ALL_BAD_DATA;
  // The spare bins leave an empty last row and column. Tops from 100 to 190 with w = 20 give 4 + 3
  // = 7 rows, and the highest value rounds to row 5, so the fall beyond the last filled bin can
  // still be seen by the slope map.
  const int64_t rows = (int64_t(h->topMax) - h->topMin) / w + 3, cols = (int64_t(h->thickMax) - h->thickMin) / w + 3;
  // At most 2^26 bins, which is 256 MiB of 32-bit counts. Widely scattered heights end here
  // instead of in a huge allocation.
  if (rows * cols > (int64_t(1) << 26)) return ERR_CANT_CALCULATE;
  windowInfo win{0, 0, int16_t(cols), int16_t(rows)};
  if (int e = h->m.alloc(win, int32_t(0))) return e;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t t = top->matrix[i], d = thick->matrix[i];
    if (!dm_valid(t) || !dm_valid(d)) continue;
    const int64_t r = std::clamp<int64_t>(rnd32((double(t) - h->topMin) / w), 0, rows - 1);
    const int64_t c = std::clamp<int64_t>(rnd32((double(d) - h->thickMin) / w), 0, cols - 1);
    ++h->m.m.matrix[r * cols + c];
  }
  return 0;
}

// The slope map of a histogram: the fall to the next row and from the previous column.
int films_slope_map(const datamat* R, datamat* S) {
  if (wn_compare(&R->window, &S->window) != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  const int32_t w = R->window.width, h = R->window.height;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      const int32_t v = R->matrix[int64_t(r) * w + c];
      const int32_t below = r + 1 < h ? R->matrix[int64_t(r + 1) * w + c] : 0;
      const int32_t left = c > 0 ? R->matrix[int64_t(r) * w + c - 1] : 0;
      int32_t& o = S->matrix[int64_t(r) * w + c];
      if (!dm_valid(v) || !dm_valid(below) || !dm_valid(left)) {
        o = kNoData;
        continue;
      }
      // A bin of 10 with 2 in the next row and 3 in the previous column scores 7 + 8 = 15. High
      // values therefore mark where the filled area ends towards greater tops and smaller
      // thicknesses.
      const int64_t s = (int64_t(v) - below) + (int64_t(v) - left);
      o = s < -(int64_t(1) << 26) || s > (int64_t(1) << 26) - 1 ? kNoData : int32_t(s);
      // Border bins lack a real neighbour, so they hold no data and neither the start search nor
      // the path can choose them.
      if (r == 0 || c == 0 || r == h - 1 || c == w - 1) o = kNoData;
    }
  return 0;
}

}  // namespace

// Searches upwards from the row above start, taking the steepest bin of each row, the leftmost on
// a tie. The first row that reaches gt wins. Failing that, the answer is the last row seen with a
// positive slope, the one nearest row 0; false means that no slope was positive. As start itself
// is excluded, passing the row just found continues the search beyond it.
bool films_find_start(const datamat* S, int32_t start, int32_t gt, int32_t* row, int32_t* col) {
  const int32_t w = S->window.width;
  bool fallback = false;
  for (int32_t r = start - 1; r >= 0; --r) {
    int32_t best = 0, bc = -1;
    for (int32_t c = 0; c < w; ++c) {
      const int32_t v = S->matrix[int64_t(r) * w + c];
      if (dm_valid(v) && (bc < 0 || v > best)) {
        best = v;
        bc = c;
      }
    }
    if (bc < 0) continue;
    if (best >= gt) {
      *row = r;
      *col = bc;
      return true;
    }
    if (best > 0) {
      *row = r;
      *col = bc;
      fallback = true;
    }
  }
  return fallback;
}

// Follows the edge one column to the left at a time, each time to the steepest of the rows r + 1
// to r - 2. The points come out in falling column order, which bottom_plane relies on for the ends
// of the line, and their data stays 0 until it is filled there.
int32_t films_trace_path(std::vector<Point>& list, const datamat* S, int32_t r, int32_t c, int32_t gt) {
  const int32_t w = S->window.width, h = S->window.height;
  list.clear();
  list.push_back({r, c, 0});
  int32_t weak = 0;
  while (c > 0 && r > 2 && list.size() < 1000) {
    --c;
    int32_t best = 0, br = -1;
    for (int32_t rr : {r + 1, r, r - 1, r - 2}) {
      if (rr < 0 || rr >= h) continue;
      const int32_t v = S->matrix[int64_t(rr) * w + c];
      if (dm_valid(v) && (br < 0 || v > best)) {
        best = v;
        br = rr;
      }
    }
    // With gt = 50 a column whose best slope is under 10 is weak. One such column is passed over
    // without a point and without moving r; a second in a row ends the path.
    if (br < 0 || best < 0.2 * gt) {
      if (++weak >= 2) break;
      continue;
    }
    weak = 0;
    r = std::clamp(br, 0, h - 1);
    list.push_back({r, c, 0});
  }
  return int32_t(list.size());
}

namespace {

// Least squares of row = t * col + c, each point weighted by its data. Points (row 2, col 1) and
// (row 4, col 2) of equal weight give t = 2 and c = 0. Fewer than two points, no weight or a
// single column leave both at 0.
void films_fit_line(const std::vector<Point>& pts, double* t, double* c) {
  *t = *c = 0;
  if (pts.size() < 2) return;
  double sw = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
  for (const Point& p : pts) {
    const double w = p.data, x = p.col, y = p.row;
    sw += w;
    sx += w * x;
    sxx += w * x * x;
    sy += w * y;
    sxy += w * x * y;
  }
  const double d = sxx * sw - sx * sx;
  if (d == 0) return;
  *t = (sxy * sw - sy * sx) / d;
  *c = (sy * sxx - sxy * sx) / d;
}

// The top levelled by a tilt about the window's centre (cx, cy within the window).
void level(const datamat* src, double x, double y, double cx, double cy, datamat* dst) {
  std::memcpy(dst->matrix, src->matrix, size_t(wn_area(src->window)) * sizeof(int32_t));
  surfInfo plane{};
  plane.type = FIT_PLANE;
  plane.x_coef = x;
  plane.y_coef = y;
  // The centre comes in relative to the window and the fit record takes it in the coordinates of
  // the window's origin, so the origin is added back.
  plane.center_x = int16_t(std::lround(cx) + src->window.x);
  plane.center_y = int16_t(std::lround(cy) + src->window.y);
  dst->window = src->window;
  (void)mt_subtract_fit(dst, &dst->window, &plane, INT32_MIN, INT32_MAX);
}

// Searches for the tilt that levels the top. On a level top pixels of equal thickness share the
// same bins, so the histogram is at its densest; the solver minimises, hence the negated density.
// A failed evaluation answers 0, which is worse than any real density.
class TipTiltSolve : public SimplexNLSolve {
 public:
  TipTiltSolve(const fdaParms* p, const datamat* top, const datamat* thick, double cx, double cy, int32_t bin,
               double um)
      : SimplexNLSolve(2), p_(p), top_(top), thick_(thick), cx_(cx), cy_(cy), bin_(bin), um_(um) {}
  double objective(const double* x) override {
    // Allocated on the first evaluation and reused by the later ones; level copies the untilted
    // top into it each time, so tilts do not add up.
    if (!work_.m.matrix && work_.alloc(top_->window)) return 0;
    level(top_, x[0], x[1], cx_, cy_, &work_.m);
    Hist2d h;
    if (films_hist2d(bin_, &work_.m, thick_, &h)) return 0;
    int32_t dense = 0;
    const double d = films_top_density(&h.m.m, &dense);
    if (p_->saveState) {
      tb_printf("EVAL %d: n_topdensity=%d  TopDensity=%lf xcoef=%lf ycoef=%lf\n", evaluations, dense, d, x[0] * um_,
                x[1] * um_);
      if (first_) (void)fda_diag_save_fmt(p_, "histogram-%d.dat", 0, &h.m.m);
    }
    first_ = false;
    return -d;
  }

 private:
  const fdaParms* p_;
  const datamat* top_;
  const datamat* thick_;
  double cx_, cy_;
  int32_t bin_;
  double um_;
  DataOwner work_;
  bool first_ = true;
};

}  // namespace

int films_level_top(const fdaParms* p, const datamat* top, const datamat* thick, double cx, double cy, int32_t bin,
                    double s, double um, double tilt[2]) {
  TipTiltSolve solve(p, top, thick, cx, cy, bin, um);
  if (!solve.ready()) return ERR_NO_MEM;
  solve.tolerance = 1e-7;
  solve.maxEvaluations = 1000;
  // The starting triangle must not be flat, or the search could not leave its line. s sets its
  // size in counts per pixel.
  const double start[3][2] = {{0, 0}, {s, s}, {0, s}};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 2; ++j) solve.vertices[k][j] = start[k][j];
  (void)solve.solve();
  // The solver's answer is not checked, so a search that stops at the evaluation limit still
  // yields the tilt in its first vertex.
  tilt[0] = solve.vertices[0][0];
  tilt[1] = solve.vertices[0][1];
  return 0;
}

namespace {

// Finds which pixels belong to the film and fits a plane to their bottom. It levels the top,
// histograms top against thickness, traces the edge of the filled area as a line, keeps the pixels
// near or below that line and fits top less thickness over index. out and fits are rewritten at
// the very end, so after an error out still holds the base heights of the pixel pass.
int bottom_plane(fdaParms* p, datamat* out, pixelFit* fits, PeakList* lists) {
  const windowInfo win = out->window;
  const int64_t n = wn_area(win);
  const int32_t width = win.width;
  const double F = counts_per_fringe(p->QuorRes);
  // Rounded to float on purpose of agreement: the pixel pass scales with a float v, and this is
  // the same number.
  const double L = float(F / kFilmTwoPi);
  // Micrometres per count. For 600 nm and 32768 counts this is 0.3 / 32768, about 9.16e-6, and
  // dividing a length in micrometres by it gives counts.
  const double u = double(p->wavelengthMean) * 0.5 / F * 1e6;
  const bool fine = p->fdaType != AC_FDA_RES_TOP_SLICE_NORM;
  DataOwner T(win), T0(win), H(win);
  if (int e = T.alloc(win, kNoData)) return e;
  if (int e = T0.alloc(win, kNoData)) return e;
  if (int e = H.alloc(win, kNoData)) return e;
  double ss = 0, sc = 0;
  for (int64_t i = 0; i < n; ++i) {
    const PeakList& l = lists[i];
    // A thickness needs two peaks. Pixels with fewer take no part in the fit but can still get a
    // height at the end.
    if (l.count < 2) continue;
    T.m.matrix[i] = int32_t(L * l.peaks[0].normSurf) + l.base;
    H.m.matrix[i] = rnd32((l.peaks[0].normSurf - l.peaks[1].normSurf) * L);
    ss += std::sin(l.peaks[0].gap);
    sc += std::cos(l.peaks[0].gap);
  }
  // The gap is an angle, so it is averaged through sines and cosines: gaps of 3.1 and -3.1 average
  // to pi, where a plain mean would give 0.
  const double G = std::atan2(ss, sc) * L;
  // T is levelled, and loses its off-film points, further down. T0 keeps the heights as measured,
  // because the bottom plane has to be in the untilted frame that out uses.
  std::memcpy(T0.m.matrix, T.m.matrix, size_t(n) * sizeof(int32_t));
  if (p->saveState) {
    // Each map holds a value at the pixels with two peaks or more.
    DataOwner D(win);
    if (int e = D.alloc(win, kNoData)) return e;
    auto dump = [&](const char* name, int k, auto value) {
      for (int64_t i = 0; i < n; ++i) D.m.matrix[i] = lists[i].count < 2 ? kNoData : value(lists[i]);
      (void)(k < 0 ? fda_diag_save(p, name, &D.m) : fda_diag_save_fmt(p, name, k, &D.m));
    };
    for (int k = 0; k < 2; ++k) {
      dump("film_normal-L%d.dat", k, [&](const PeakList& l) { return int32_t(L * l.peaks[k].normSurf) + l.base; });
      dump("film_fine-L%d.dat", k, [&](const PeakList& l) { return int32_t(L * l.peaks[k].highSurf) + l.base; });
    }
    dump("film_thickness_high_orig.dat", -1,
         [&](const PeakList& l) { return int32_t((l.peaks[0].highSurf - l.peaks[1].highSurf) * L); });
    dump("film_thickness_norm_orig.dat", -1,
         [&](const PeakList& l) { return int32_t((l.peaks[0].normSurf - l.peaks[1].normSurf) * L); });
  }
  // Level the top.
  int16_t icx = 0, icy = 0;
  wn_center(&win, &icx, &icy);
  const double cx = icx - win.x, cy = icy - win.y;
  // Bins of 0.2 micrometres: about 21845 counts for 600 nm at 32768 counts a fringe. A count
  // coarser than the bin leaves 0, which cannot be histogrammed.
  const auto w = int32_t(0.2 / u);
  if (w <= 0) return ERR_CANT_CALCULATE;
  double tilt[2];
  if (int e = films_level_top(p, &T0.m, &H.m, cx, cy, w, 0.02 / u, u, tilt)) return e;
  const double xc = tilt[0], yc = tilt[1];
  level(&T0.m, xc, yc, cx, cy, &T.m);
  if (p->saveState) {
    tb_printf("x_coef = %lf y_coef=%lf\n", xc * u, yc * u);
    (void)fda_diag_save(p, "top_plane_remove.dat", &T.m);
  }
  Hist2d R;
  if (int e = films_hist2d(w, &T.m, &H.m, &R)) return e;
  int32_t dense = 0;
  (void)films_top_density(&R.m.m, &dense);
  DataOwner S(R.m.m.window);
  if (int e = S.alloc(R.m.m.window, kNoData)) return e;
  if (int e = films_slope_map(&R.m.m, &S.m)) return e;
  if (p->saveState) {
    (void)fda_diag_save(p, "histogram-finial.dat", &R.m.m);
    (void)fda_diag_save(p, "slope.dat", &S.m);
  }
  const int64_t bins = wn_area(S.m.window);
  int32_t top = 0;
  for (int64_t i = 0; i < bins; ++i) {
    int32_t& v = S.m.matrix[i];
    // Rises are of no interest, and a negative slope could not index the levels table below.
    if (dm_valid(v) && v < 0) v = 0;
    if (dm_valid(v)) top = std::max(top, v);
  }
  // The slope level above which as many bins lie as the histogram has dense bins.
  std::vector<int32_t> levels(size_t(top) + 1, 0);
  for (int64_t i = 0; i < bins; ++i)
    if (dm_valid(S.m.matrix[i])) ++levels[size_t(S.m.matrix[i])];
  // Walks down from the steepest level until enough bins are included. With one bin at 50, two at
  // 40 and three dense bins the walk stops at gt = 40. If there are too few bins gt ends at 0.
  int32_t gt = top, counted = 0;
  for (; gt > 0; --gt) {
    counted += levels[size_t(gt)];
    if (counted >= dense) break;
  }
  if (p->saveState) {
    tb_printf("SHist maxSlope = %d  histCnt=%d\n", top, counted);
    tb_printf("GT=%d\n", gt);
    (void)fda_diag_save(p, "slope_clip.dat", &S.m);
  }
  // The path along the film's edge.
  std::vector<Point> path;
  int32_t startRow = S.m.window.height - 1, r0 = 0, c0 = 0;
  bool found = false;
  // A start that yields a lone point is given up for one in a row further up, until few rows
  // remain. r0 falls on each round, so the loop ends. When the search runs out, the last path
  // traced is kept.
  while (films_find_start(&S.m, startRow, gt, &r0, &c0)) {
    found = true;
    if (films_trace_path(path, &S.m, r0, c0, gt) >= 2 || r0 - 1 <= 4) break;
    startRow = r0;
  }
  if (!found) {
    tb_printf("Cant find first point\n");
    return ERR_CANT_CALCULATE;
  }
  // A line needs two points, so a lone one gets a diagonal neighbour.
  if (path.size() == 1) path.push_back({path[0].row + 1, path[0].col + 1, 0});
  const int32_t rw = R.m.m.window.width, rh = R.m.m.window.height;
  int64_t bestSum = 0;
  int32_t bdc = 0, bdr = 0;
  // The path lies on the steepest fall, not on the fullest bins, so it is moved as a whole by up
  // to two bins each way to where the histogram counts under it sum highest. A move that takes a
  // point off the map is ruled out by its large negative sum, and without a positive sum the path
  // stays put.
  for (int32_t dr = -2; dr <= 2; ++dr)
    for (int32_t dc = -2; dc <= 2; ++dc) {
      int64_t sum = 0;
      for (const Point& q : path) {
        const int32_t rr = q.row + dr, cc = q.col + dc;
        if (rr < 0 || rr >= rh || cc < 0 || cc >= rw) {
          sum = -1000000;
          break;
        }
        const int32_t v = R.m.m.matrix[int64_t(rr) * rw + cc];
        if (dm_valid(v)) sum += v;
      }
      if (sum > bestSum) {
        bestSum = sum;
        bdc = dc;
        bdr = dr;
      }
    }
  for (Point& q : path) {
    q.row += bdr;
    q.col += bdc;
    if (q.row < 0 || q.row >= rh || q.col < 0 || q.col >= rw) {
      tb_printf("OUTSIDE BOUNDS %d %d w=%d h=%d\n", q.col, q.row, rw, rh);
      q.row = std::clamp(q.row, 0, rh - 1);
      q.col = std::clamp(q.col, 0, rw - 1);
    }
    const int32_t v = R.m.m.matrix[int64_t(q.row) * rw + q.col];
    // The pixel count of the bin is the point's weight in the line fit, so well-filled bins steer
    // the line.
    q.data = dm_valid(v) ? v : 0;
    if (p->saveState) tb_printf("Finial Segment %d r=%d c=%d data=%d\n", int32_t(&q - path.data()), q.row, q.col, q.data);
  }
  if (p->saveState) {
    const windowInfo rwin = R.m.m.window;
    DataOwner D(rwin);
    if (int e = D.alloc(rwin, kNoData)) return e;
    for (int64_t i = 0; i < bins; ++i) D.m.matrix[i] = dm_valid(S.m.matrix[i]) && S.m.matrix[i] > gt ? S.m.matrix[i] : kNoData;
    (void)fda_diag_save(p, "slope_seg.dat", &D.m);
    for (int64_t i = 0; i < bins; ++i) D.m.matrix[i] = dm_valid(R.m.m.matrix[i]) && R.m.m.matrix[i] > 4 ? R.m.m.matrix[i] : kNoData;
    (void)fda_diag_save(p, "histogram_clip.dat", &D.m);
    std::fill(D.m.matrix, D.m.matrix + bins, kNoData);
    for (const Point& q : path)
      for (int32_t rr = std::max(q.row - 5, 0); rr <= std::min(q.row + 5, rh - 1); ++rr)
        for (int32_t cc = std::max(q.col - 5, 0); cc <= std::min(q.col + 5, rw - 1); ++cc) D.m.matrix[int64_t(rr) * rw + cc] = 0;
    for (const Point& q : path) D.m.matrix[int64_t(q.row) * rw + q.col] = 1000;
    (void)fda_diag_save(p, "path.dat", &D.m);
  }
  double t = 0, c = 0;
  films_fit_line(path, &t, &c);
  // A traced path runs from right to left, so its front is the thick end (F2, T2) and its back the
  // thin end (F1, T1). The tops come from the fitted line, not from the path's own rows.
  const int32_t c1 = path.front().col, c2 = path.back().col;
  const double F2 = R.thickMin + double(c1) * w, F1 = R.thickMin + double(c2) * w;
  const double T2 = R.topMin + double(rnd32(c1 * t + c)) * w, T1 = R.topMin + double(rnd32(c2 * t + c)) * w;
  const double theta = std::atan2(T2 - T1, F2 - F1);
  if (p->saveState) {
    tb_printf("iF1=%d iT1=%d iF2=%d iT2=%d\n", int32_t(F1), int32_t(T1), int32_t(F2), int32_t(T2));
    tb_printf("F1=%lf T1=%lf F2=%lf T2=%lf\n", F1 * u, T1 * u, F2 * u, T2 * u);
    tb_printf("Theta = %lg %lg\n", theta, theta * 180 / std::numbers::pi);
    (void)fda_diag_save(p, "tmpTop0.dat", &T.m);
    (void)fda_diag_save(p, "tmpThick0.dat", &H.m);
  }
  // The film's points, and the plane of their bottom.
  const double index = p->refractionIndex > 0.1f ? p->refractionIndex : 1.45;
  const double margin = 0.3 / u;
  double A[16] = {}, b[4] = {}, sb2 = 0;
  int32_t count = 0;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t tv = T.m.matrix[i], hv = H.m.matrix[i];
    if (!dm_valid(tv) || !dm_valid(hv)) continue;
    // The first term is the signed distance from the line through (F1, T1) at angle theta; with
    // theta = 0 it is simply tv - T1. It limits the points above the line only, so those far below
    // pass, and the thickness must lie between the ends widened by the margin of 0.3 micrometres.
    const bool on = (tv - T1) * std::cos(theta) - (hv - F1) * std::sin(theta) < margin && hv >= F1 - margin &&
                    hv <= F2 + margin;
    if (!on) {
      // An invalid H marks the pixel as off the film, which the dumps after the fit depend on.
      T.m.matrix[i] = H.m.matrix[i] = kNoData;
      continue;
    }
    // H is an optical thickness, so it is divided by the index before it is taken from the top.
    // Row and column count from the window's corner, as ac_films_output does when it evaluates the
    // plane.
    const double B = T0.m.matrix[i] - hv / index, row = double(i / width), col = double(i % width);
    const double x[3] = {1, row, col};
    for (int r = 0; r < 3; ++r) {
      for (int q = 0; q < 3; ++q) A[r * 4 + q] += x[r] * x[q];
      b[r] += x[r] * B;
    }
    sb2 += B * B;
    ++count;
  }
  if (p->saveState) {
    (void)fda_diag_save(p, "tmpTop1.dat", &T.m);
    (void)fda_diag_save(p, "tmpThick1.dat", &H.m);
  }
  double coef[3] = {};
  if (count < 3 || fi_solve_normal(3, 4, A, coef, b)) return ERR_NO_UNIQUE_SOLUTION;
  // The residual follows from the sums without a second pass over the pixels. It needs b as
  // accumulated, so the solver must leave b unchanged. Rounding can take a nearly exact fit
  // slightly below 0, hence the test before the square root.
  const double ms = (sb2 - coef[0] * b[0] - coef[1] * b[1] - coef[2] * b[2]) / count;
  // The plane was fitted to normal heights. A fine run delivers high-resolution heights, which lie
  // the mean gap G away, so the plane is moved by the same amount.
  gFilmBottomPlane.offset = coef[0] + (fine ? G : 0);
  gFilmBottomPlane.y_coef = coef[1];
  gFilmBottomPlane.x_coef = coef[2];
  gFilmBottomPlane.npoints = count;
  gFilmBottomPlane.rms = ms > 0 ? std::sqrt(ms) : 0;
  if (p->saveState) {
    // At the film's points: its bottom estimate, that less the fitted plane, and the thickness of
    // each pass as the unselected dumps above hold it.
    DataOwner D(win);
    if (int e = D.alloc(win, kNoData)) return e;
    auto dump = [&](const char* name, auto value) {
      for (int64_t i = 0; i < n; ++i) D.m.matrix[i] = dm_valid(H.m.matrix[i]) ? value(i) : kNoData;
      (void)fda_diag_save(p, name, &D.m);
    };
    auto bottom = [&](int64_t i) { return T0.m.matrix[i] - H.m.matrix[i] / index; };
    dump("bottom_surf.dat", [&](int64_t i) { return rnd32(bottom(i)); });
    dump("bottom_surf_remove.dat", [&](int64_t i) {
      return rnd32(bottom(i) - coef[0] - coef[1] * double(i / width) - coef[2] * double(i % width));
    });
    dump("film_thickness_high.dat",
         [&](int64_t i) { return int32_t((lists[i].peaks[0].highSurf - lists[i].peaks[1].highSurf) * L); });
    dump("film_thickness_norm.dat",
         [&](int64_t i) { return int32_t((lists[i].peaks[0].normSurf - lists[i].peaks[1].normSurf) * L); });
  }
  for (int64_t i = 0; i < n; ++i) {
    const PeakList& l = lists[i];
    if (fits) fits[i] = pixelFit{0, 0, 16.0f, 16};
    out->matrix[i] = kNoData;
    if (l.count < 1 || l.peaks[0].frame <= 0) continue;
    out->matrix[i] = int32_t(L * l.peaks[0].normSurf) + l.base;
    if (fine && fits) {
      fits[i].slope = float(L * l.peaks[0].highSurf + l.base);
      fits[i].phase = float((l.peaks[0].highSurf - l.peaks[0].normSurf) * L);
    }
  }
  return 0;
}

int films_bottom_plane(fdaParms* p, datamat* out, pixelFit* fits, PeakList* lists) {
  const int e = bottom_plane(p, out, fits, lists);
  if (e) {
    tb_printf("--------------------------------   TOP_FILM_MODE1 ERROR -------\n");
    tb_printf("TOP_FILM_MODE1 #1 Error:  %s\n", tb_err_name(e));
  }
  return e;
}

// The films path's end, whatever happened.
struct RunEnd {
  fdaParms* p;
  ~RunEnd() {
    p->topDown = 0;
    release_current();
  }
};

// The thickness pass of FILM_THICKNESS and TOP_FILM: the same pass on the thickness map, without
// the intensity, gives the thicknesses from the layer records.
int thickness_pass(fdaParms* p, datamat* out, int (*pass)(fdaParms*, datamat*)) {
  if (p->surfaceType != FILM_THICKNESS && p->surfaceType != TOP_FILM) return 0;
  // Without a map of the caller's the thicknesses replace the top heights in out. The pointer is
  // set just for the pass and cleared again, so that ac_films_output sees that there is no
  // separate map.
  const bool own = !p->thickMat;
  if (own) p->thickMat = out;
  if (p->ac_mat && p->saveState) {
    DataOwner m;
    if (!m.alloc(p->ac_mat->window, kNoData))
      for (int64_t i = 0, n = wn_area(m.m.window); i < n; ++i)
        m.m.matrix[i] = p->ac_mat->matrix[i] == 0xFFFF ? kNoData : p->ac_mat->matrix[i];
    if (m.m.matrix) (void)fda_diag_save(p, "ac_mat_out1.dat", &m.m);
  }
  // The intensity belongs to the first pass. Hiding it keeps the second pass from altering it, and
  // it is put back before an error is returned.
  acmat* saved = p->ac_mat;
  p->ac_mat = nullptr;
  const int e = pass(p, p->thickMat);
  p->ac_mat = saved;
  if (p->saveState) (void)fda_diag_save(p, "film_thickness.dat", p->thickMat);
  if (own) p->thickMat = nullptr;
  return e;
}

int films_path(fdaParms* p, datamat* out, int (*pass)(fdaParms*, datamat*)) {
  // Declared ahead of the guard, so it is destroyed after it: the routine is uninstalled before
  // the analysis it uses is released.
  RunEnd end{p};
  if (int e = ac_films_setup(p, out)) return e;
  RoutineGuard routine;
  if (int e = pass(p, out)) return e;
  if (p->saveState) (void)fda_diag_save(p, "film_top.dat", out);
  if (int e = thickness_pass(p, out, pass)) return e;
  if (p->saveState && pass != ac_fda_medium) (void)fda_diag_save(p, "fda_after_high2g.dat", out);
  ac_films_output(p, out);
  return 0;
}

}  // namespace

// ---- the films set-up

const char* films_surface_type_name(int32_t type) {
  // Indexed by the surface type; kTypes in ac_films_setup has its rows in the same order, so a new
  // type needs an entry in both.
  static const char* const kNames[] = {"SOLID_SURFACE",  "TOP_SURFACE",    "FILM_TOP_SURFACE", "FILM_THICKNESS",
                                       "TOP_FILM",       "TOP_FILM_MODE1", "TOP_SLICE"};
  return type >= 0 && type <= 6 ? kNames[type] : "FILM: UNKNOWN";
}

// Null except between a run's set-up and its end; the owner stays g_current, so the pointer must
// not be kept or deleted.
TopSurfaceAnalysis* films_current() { return g_current.get(); }

double ac_films_scan_increment(fdaParms* p) {
  // Metres of height per frame. RamptoPhase 8192 at 32768 counts a fringe is a quarter fringe, so
  // 600 nm light gives 75 nm. A result of 0 or less is returned but does not replace the
  // analysis's step.
  const double inc = double(p->RamptoPhase) / counts_per_fringe(p->QuorRes) * double(p->wavelengthMean) * 0.5;
  if (inc > 0 && g_current) g_current->cta.scanStep = inc;
  if (traced(p)) tb_printf("scanIncrement = %lf nm\n", inc * 1e9);
  return inc;
}

// Derives the system's characteristic from the scan itself by accumulating the signals of valid,
// unsaturated pixels, every step-th one. The answer is true on failure.
bool ac_films_gen_system_char(fdaParms* p, datamat* out, int32_t step) {
  for (;;) {
    const fbmat* q = frames_in_use(p);
    const int32_t n = q->qsize;
    if (!fbmat_has_frames(*q) || n <= 0 || !g_current) return true;
    // The signal is padded to a power of two by repeating its last sample: 200 samples become 256.
    const auto h = int32_t(next_pow2(uint32_t(n)));
    // This stays in the record, so the rest of the run treats the scan as a solid surface: the
    // set-up picks the solid row of its table and the thickness pass is skipped.
    p->surfaceType = SOLID_SURFACE;
    TopSurfaceAnalysis* a = g_current.get();
    a->cta.flagTopSurface = a->cta.flagCentreTemplate = a->cta.flagFindThickness = 0;
    (void)ac_films_scan_increment(p);
    const int64_t count = std::min(wn_area(q->window), wn_area(out->window));
    const uint32_t full = (1u << q->elem_res) - 1;
    std::vector<double> slots(static_cast<size_t>(n)), s(static_cast<size_t>(h));
    int32_t added = 0;
    for (int64_t i = 0; i < count; i += step) {
      if (!dm_valid(out->matrix[i])) continue;
      const uint8_t sat = fbmat_pixel_samples_d(q, int32_t(i), slots.data());
      if (sat) {
        // Takes the point out of the run, so the pixel pass will not evaluate it later.
        out->matrix[i] = kNoData;
        continue;
      }
      const int32_t peak = p->pfn ? p->pfn[i] : 0;
      (void)scan_order(slots.data(), n, p->nframes, peak, p->topDown != 0, full + 1, s.data());
      for (int32_t k = n; k < h; ++k) s[size_t(k)] = s[size_t(n - 1)];
      const double top = a->AccumulateSystemSignal(s.data(), h);
      added += top > 0;
    }
    // Too few signals from the sparse sampling. A fresh analysis drops what was accumulated, since
    // the second round visits the same pixels again, and step 1 ensures that there is no third
    // round.
    if (added < 100 && step > 1) {
      g_current = std::make_unique<TopSurfaceAnalysis>();
      g_current->cta.flagDebug = uint8_t(p->saveState != 0);
      step = 1;
      continue;
    }
    if (added < 2) return true;
    return a->FinishSystemChar();
  }
}

int ac_films_setup(fdaParms* p, datamat* out) {
  if (traced(p)) print_films_parms(p);
  if (p->thickMat && wn_compare(&p->thickMat->window, &out->window) != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  if (p->bottomMat && wn_compare(&p->bottomMat->window, &out->window) != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  g_current = std::make_unique<TopSurfaceAnalysis>();
  g_current->cta.flagDebug = uint8_t(p->saveState != 0);
  const char* file = p->system_char_file;
  if (*file && p->saveState) {
    tb_printf("system_char_file=%s\n", file);
    tb_printf("TopSlice gen_system_char=%d\n", p->gen_system_char);
  }
  if (!*file || p->gen_system_char) {
    if (*file && tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
    if (ac_films_gen_system_char(p, out, 100)) {
      tb_printf("Error Generating Sys Char File '%s'\n", file);
      return ERR_CANT_CALCULATE;
    }
    if (*file) {
      (void)WriteSystemChar(g_current.get(), file);
    } else if (p->saveState) {
      const std::string path = diag_path("tmpSystemChar.txt");
      if (!path.empty()) (void)WriteSystemChar(g_current.get(), path.c_str());
    }
  } else {
    // Computed before the file is read, because reading may put the file's own step into the same
    // field, and the two are compared next.
    const double inc = ac_films_scan_increment(p);
    FILE* f = u_fopen_reading(file, kSettingsFileLimit);
    if (!f) {
      tb_printf("ERROR Opening file '%s'\n", file);
      return ERR_CANT_OPEN_FILE;
    }
    const bool bad = ReadSystemChar(g_current.get(), f);
    std::fclose(f);
    const double fileInc = g_current->cta.scanStep;
    // The steps must agree within 1 percent: 75 nm against 75.5 nm passes, against 76 nm it does
    // not. Written as a negated test so that a NaN from a zero step is refused too.
    if (!bad && !(std::fabs(inc / fileInc - 1) < 0.01)) {
      tb_printf("System Scan Increment(%lf nm) is not compatable with SysChar file scan increment (%lf nm)\n",
                inc * 1e9, fileInc * 1e9);
      return ERR_SYS_CHAR_SCAN_INC_INCOMPATIBLE;
    }
    if (bad) {
      tb_printf("Error Reading Sys Char File '%s'\n", file);
      return ERR_CANT_OPEN_FILE;
    }
  }
  TopSurfaceAnalysis& a = *g_current;
  const fbmat* q = frames_in_use(p);
  const int32_t n_ex = std::min(q->qsize, TopSurfaceAnalysis::MaxSamples());
  if (n_ex >= TopSurfaceAnalysis::MaxSamples()) return ERR_FILMS_INVALID_QSIZE;
  TopSurfaceParms& c = a.cta;
  // The settings that follow replace the analysis's values only when they are set; otherwise those
  // from its construction or the characteristic file stand. Percentages become fractions here, so
  // 5 becomes 0.05.
  if (p->min_mod_pct > 0) c.minMod = p->min_mod_pct / 100.0;
  if (q->elem_res > 0) c.grayMax = double((1 << q->elem_res) - 1);
  if (p->refractionIndex > 0.1f) c.FilmIndex = p->refractionIndex;
  if (p->obliquityCorrection > 0.1f) c.ObliquityCorrection = p->obliquityCorrection;
  if (p->meritThreshold / 100.0 > 0.01) c.MeritThreshold = p->meritThreshold / 100.0;
  a.setSecondPeakLogic(p->useSecondPeakLogic, p->secondFilmMin, p->secondFilmMax);
  if (p->meritStep > 0) c.meritStep = p->meritStep;
  if (p->stopPrescan) c.flagPrescan = 0;
  c.LSQ = p->meritMethod != 0;
  // The template width applies to the least-squares merit alone. A negative setting gives -1, 10
  // to 30 is used as it is, and anything else leaves the width already there.
  if (c.LSQ) {
    if (p->templateWidth < 0)
      c.templateWidth = -1;
    else if (p->templateWidth >= 10 && p->templateWidth <= 30)
      c.templateWidth = p->templateWidth;
  } else {
    c.templateWidth = -1;
  }
  if (p->patternThreshold > 0) c.patternThreshold = p->patternThreshold;
  c.multiPeak = 0;
  c.maxPeaks = 2;
  // A type outside 1 to 6 is handled as a solid surface, which also keeps the table index in
  // range.
  const int32_t type = p->surfaceType >= 1 && p->surfaceType <= 6 ? p->surfaceType : SOLID_SURFACE;
  static const struct {
    uint8_t top, thick, centre;
    int32_t peakMode, multi, peaks;
  } kTypes[] = {{0, 0, 0, 0, 0, 2}, {1, 0, 0, 1, 0, 2}, {0, 1, 0, 0, 0, 2}, {0, 1, 0, 0, 0, 2},
                {1, 1, 0, 1, 0, 5}, {1, 1, 0, 1, 1, 5}, {1, 0, 1, 1, 0, 2}};
  c.flagTopSurface = kTypes[type].top;
  c.flagFindThickness = kTypes[type].thick;
  c.flagCentreTemplate = kTypes[type].centre;
  c.peakMode = kTypes[type].peakMode;
  c.multiPeak = kTypes[type].multi;
  c.maxPeaks = kTypes[type].peaks;
  if (type == FILM_THICKNESS || type == TOP_FILM || type == TOP_FILM_MODE1)
    g_layers.assign(size_t(wn_area(out->window)) + 2, LayerRecord{0, 0, -1});
  // Comes after all the settings so that it works from their final values. It answers true on
  // failure.
  if (a.SetUp(n_ex)) return ERR_CANT_CALCULATE;
  if (traced(p)) {
    tb_printf("surfaceType=%s\n", films_surface_type_name(p->surfaceType));
    tb_printf("setMinMod=%lf\n", c.minMod);
    tb_printf("setGrayLevel=%d\n", int32_t(c.grayMax));
    tb_printf("setFilmIndex=%lf\n", c.FilmIndex);
    tb_printf("setObliquityCorrection=%lf\n", c.ObliquityCorrection);
    tb_printf("setMeritThreshold=%lf\n", c.MeritThreshold);
  }
  return 0;
}

void ac_films_output(fdaParms* p, datamat* out) {
  const fbmat* q = frames_in_use(p);
  const int64_t n = std::min(wn_area(q->window), wn_area(out->window));
  // Only a run that measures thicknesses writes the thickness map: another type's heights are
  // corrected in the output, and a caller's thickness map is left alone.
  const bool thicknesses =
      p->surfaceType == FILM_THICKNESS || p->surfaceType == TOP_FILM || p->surfaceType == TOP_FILM_MODE1;
  datamat* target = thicknesses && p->thickMat ? p->thickMat : out;
  const int32_t width = out->window.width;
  if (p->surfaceType == TOP_FILM_MODE1) {
    const filmBottomPlane& b = gFilmBottomPlane;
    for (int64_t k = 0; k < n; ++k) {
      if (!dm_valid(out->matrix[k])) {
        target->matrix[k] = kNoData;
        continue;
      }
      // The thickness in this mode is the top less the fitted plane. A top below the plane gives
      // 0, not a negative thickness and not a missing point.
      const int32_t t = rnd32(out->matrix[k] - (b.y_coef * double(k / width) + b.x_coef * double(k % width) + b.offset));
      target->matrix[k] = t > 0 ? t : 0;
    }
  }
  const double k0 = g_current ? g_current->cta.k0 : 0;
  if (k0 > 0 && p->wavelengthMean > 0) {
    // Moves counts from the nominal wavelength to the one k0 implies. At 600 nm nominal, a k0 of 2
    // pi per 303 nm gives f = 1.01 and turns 10000 counts into 10100; a k0 of 2 pi per 300 nm
    // changes nothing.
    const double f = kFilmTwoPi / (double(p->wavelengthMean) * 0.5 * k0);
    for (int64_t k = 0; k < n; ++k)
      if (dm_valid(target->matrix[k])) target->matrix[k] = rnd32(target->matrix[k] * f);
  }
  // From optical to physical thickness: 14500 counts at index 1.45 become 10000. TOP_FILM_MODE1 is
  // left out because its bottom plane was fitted with the index already applied.
  if (p->surfaceType == FILM_THICKNESS || p->surfaceType == TOP_FILM) {
    const double ob = p->obliquityCorrection > 0.1f ? p->obliquityCorrection : 1.0;
    const double ix = p->refractionIndex > 0.1f ? p->refractionIndex : 1.45;
    for (int64_t k = 0; k < n; ++k)
      if (dm_valid(target->matrix[k])) target->matrix[k] = rnd32(target->matrix[k] / (ob * ix));
  }
  // Has to come after the conversions, since top less thickness is the bottom only for a physical
  // thickness.
  if (thicknesses && p->thickMat && p->bottomMat) {
    for (int64_t k = 0; k < n; ++k) {
      const int32_t o = out->matrix[k], t = p->thickMat->matrix[k];
      p->bottomMat->matrix[k] = dm_valid(o) && dm_valid(t) ? o - t : kNoData;
    }
    if (p->saveState) (void)fda_diag_save(p, "film_bottom.dat", p->bottomMat);
  }
  if (p->saveState) (void)fda_diag_save(p, "top_slice_out.dat", out);
}

// Combines two heights per pixel: the normal one from the extraction, unambiguous but coarser, and
// the high-resolution one in the fits, known only up to whole fringes. The second is placed by the
// first plus the average gap. In the thickness pass it does the same to thicknesses.
int ac_fda_new_fine_film(fdaParms* p, datamat* out) {
  if (p->saveState) tb_printf("In New Fine Film\n");
  const double F = counts_per_fringe(p->QuorRes);
  const int64_t n = wn_area(out->window);
  if (n <= 0) return ERR_ALL_BAD_DATA;
  std::vector<pixelFit> fits(size_t(n) + 2, pixelFit{0, 0, 16.0f, 16});
  DataOwner N, Hm;
  int e = N.alloc(out->window, kNoData);
  if (!e) e = Hm.alloc(out->window, kNoData);
  int32_t computed = 0;
  if (!e) e = fda_extract_all(p, out, fits.data(), &computed);
  if (!e) {
    if (p->saveState) {
      tb_printf("ORIG N_VALID=%d\n", computed);
      if (p->pfn)
        fdamodes::dump_where(p, "fda_none.dat", out,
                             [&](int64_t i) { return dm_valid(out->matrix[i]) ? p->pfn[i] : kNoData; });
      else
        tb_printf("In Films FDA_NONE.dat not written because Discriminator was not run\n");
      // The per-pixel evaluation's high-resolution height and gap as it left them.
      const auto record = [&](const char* name, float pixelFit::*v) {
        fdamodes::dump_where(p, name, out, [&](int64_t i) {
          return dm_valid(out->matrix[i]) ? int32_t(fits[size_t(i)].*v) : kNoData;
        });
      };
      record("high_tmp.dat", &pixelFit::slope);
      record("offset_tmp.dat", &pixelFit::phase);
    }
    p->one_fringe[0] = 0;
    std::memcpy(N.m.matrix, out->matrix, size_t(n) * sizeof(int32_t));
    if (p->saveState) (void)fda_diag_save(p, "norm_init.dat", &N.m);
    if (p->norm_pre_filter >= 0) {
      DataOwner f;
      // Filtering is optional: if the copy or the average fails, the unfiltered heights are used
      // and no error is raised.
      if (!f.alloc(out->window)) {
        std::memcpy(f.m.matrix, N.m.matrix, size_t(n) * sizeof(int32_t));
        // 0 selects a 3 x 3 average, 7 a 7 x 7 one and other positive values 5 x 5; a negative
        // setting skips the filter.
        const int k = p->norm_pre_filter == 0 ? 3 : p->norm_pre_filter == 7 ? 7 : 5;
        if (!mt_filter_average(&f.m, nullptr, k, k, 0, 1)) {
          // A quarter fringe is 8192 counts at QuorRes 1, so with setting 0 a point that the
          // average would raise by 10000 rises by 8192.
          const double q = F / 4;
          for (int64_t i = 0; i < n; ++i) {
            int32_t& v = N.m.matrix[i];
            const int32_t g = f.m.matrix[i];
            if (!dm_valid(v) || !dm_valid(g)) continue;
            // The 3 x 3 average moves a point by a quarter fringe at most; the wider ones fully.
            v = p->norm_pre_filter > 0 || std::fabs(double(g) - v) <= q ? g : int32_t(v + (g > v ? q : -q));
          }
          if (p->saveState) (void)fda_diag_save(p, "fda_norm_filter.dat", &f.m);
        }
      }
      if (p->saveState) (void)fda_diag_save(p, "fda_norm_edge_soft.dat", &N.m);
    }
    DataOwner gap, first;
    if (p->saveState && (gap.alloc(out->window, kNoData) || first.alloc(out->window, kNoData))) e = ERR_NO_MEM;
    double ss = 0, sc = 0;
    int32_t count = 0;
    for (int64_t i = 0; !e && i < n; ++i) {
      if (!dm_valid(N.m.matrix[i])) continue;
      Hm.m.matrix[i] = rnd32(fits[size_t(i)].slope);
      if (gap.m.matrix) gap.m.matrix[i] = rnd32(fits[size_t(i)].phase);
      // Gaps wrap at a fringe, so they are averaged as angles, as bottom_plane does, and the mean
      // is turned back into counts.
      const double a = rnd32(fits[size_t(i)].phase) * kFilmTwoPi / F;
      ss += std::sin(a);
      sc += std::cos(a);
      ++count;
    }
    const double g = std::atan2(ss, sc) * F / kFilmTwoPi;
    if (p->saveState && !e) {
      tb_printf("Ave_GAP Film: %lf\n", g);
      (void)fda_diag_save(p, "high_init.dat", &Hm.m);
      (void)fda_diag_save(p, "fda_disp_out.dat", &gap.m);
      std::memcpy(first.m.matrix, Hm.m.matrix, size_t(n) * sizeof(int32_t));
    }
    if (!e && count == 0) {
      tb_printf("No points in FDA\n");
      e = ERR_ALL_BAD_DATA;
    } else if (!e && p->filmsHigh2G == 0) {
      e = ac_fda_connect_islands(p, &N.m, &Hm.m, rnd32(g), count, int32_t(F), 0);
    } else if (!e) {
      for (int64_t i = 0; i < n; ++i) {
        if (!dm_valid(N.m.matrix[i])) continue;
        int32_t& h = Hm.m.matrix[i];
        // Each point is placed by itself, without its neighbours. With F = 32768, want = 10000 and
        // h = 70000 two fringes are taken off, leaving 4464, which is within half a fringe of
        // want.
        const double want = N.m.matrix[i] + g;
        while (h - want > F / 2) h -= int32_t(F);
        while (want - h > F / 2) h += int32_t(F);
      }
    }
    if (!e && p->saveState) (void)fda_diag_save(p, "fda_fda_connect.dat", &Hm.m);
    if (!e) {
      double mh = 0, mn = 0;
      for (int64_t i = 0; i < n; ++i)
        if (dm_valid(N.m.matrix[i])) {
          mh += Hm.m.matrix[i];
          mn += N.m.matrix[i];
        }
      if (p->saveState) {
        const double rad = kFilmTwoPi / F, Gm = (mh - mn) / count;
        tb_printf("Region circle=%d circle2=%d\n", int32_t(F), int32_t(F) / 2);
        tb_printf("Gap Ave=%f (%f)\n", Gm, Gm * rad);
        tb_printf("Height Normal=%f (%f)  High=%f (%f)\n", mn / count, mn / count * rad, mh / count, mh / count * rad);
      }
      // The points now agree with each other but may be off by whole fringes together. K is the
      // common shift that brings the mean difference within half a fringe: d = 40000 becomes 7232
      // with K = -32768.
      double d = std::trunc(mh / count - mn / count);
      int32_t K = 0;
      while (d < -F / 2) {
        d += F;
        K += int32_t(F);
      }
      while (d > F / 2) {
        d -= F;
        K -= int32_t(F);
      }
      for (int64_t i = 0; i < n; ++i)
        out->matrix[i] = dm_valid(N.m.matrix[i]) && dm_valid(Hm.m.matrix[i]) ? Hm.m.matrix[i] + K : kNoData;
      if (p->saveState) {
        // The placed heights, their distance from the normal heights and the whole fringes each
        // moved from the evaluation's height.
        (void)fda_diag_save(p, "fda_high_unwrap.dat", out);
        fdamodes::dump_where(p, "fda_diff.dat", out, [&](int64_t i) {
          return dm_valid(out->matrix[i]) ? out->matrix[i] - N.m.matrix[i] : kNoData;
        });
        fdamodes::dump_where(p, "fda_wrap2.dat", out, [&](int64_t i) {
          return dm_valid(out->matrix[i]) && dm_valid(first.m.matrix[i])
                     ? int32_t(std::lround(double(out->matrix[i] - first.m.matrix[i]) / F))
                     : kNoData;
        });
      }
    }
  }
  // Reached after an error as well, so the intensity frame is finished in either case.
  FixACMat(p, out);
  if (p->saveState) {
    (void)fda_diag_save(p, "fda_smooth_out.dat", out);
    fdamodes::log_dispersion(p);
  }
  return e;
}

int ac_fda_films_medium(fdaParms* p, datamat* out) { return films_path(p, out, ac_fda_medium); }
int ac_fda_films_fine(fdaParms* p, datamat* out) { return films_path(p, out, ac_fda_new_fine_film); }

// Measures how concentrated a histogram is: the mean count of its fullest bins, taking count
// levels from the top until they hold over a fifth of all entries. An empty histogram gives 0 with
// no dense bins.
double films_top_density(const datamat* hist, int32_t* dense_bins) {
  *dense_bins = 0;
  const int64_t n = wn_area(hist->window);
  int32_t top = 0;
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(hist->matrix[i])) top = std::max(top, hist->matrix[i]);
  std::vector<int64_t> bins(size_t(top) + 1, 0);
  int64_t total = 0;
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(hist->matrix[i]) && hist->matrix[i] >= 0) {
      ++bins[size_t(hist->matrix[i])];
      total += hist->matrix[i];
    }
  // Counts 5, 4, 3 and twenty-eight bins of 1 total 40, so the limit is 8. Levels 5 and 4 sum to 9
  // and the threshold is 4: two dense bins with a density of 4.5.
  const auto limit = int64_t(0.2 * double(total));
  int32_t threshold = top;
  int64_t sum = 0;
  for (; threshold > 0; --threshold) {
    sum += int64_t(threshold) * bins[size_t(threshold)];
    if (sum > limit) break;
  }
  int64_t count = 0, cells = 0;
  // Starting at 1 or more keeps the empty bins out of the mean when the threshold has run down to
  // 0.
  for (int32_t c = std::max(threshold, 1); c <= top; ++c) {
    count += int64_t(c) * bins[size_t(c)];
    cells += bins[size_t(c)];
  }
  *dense_bins = int32_t(cells);
  return cells ? double(count) / double(cells) : 0.0;
}

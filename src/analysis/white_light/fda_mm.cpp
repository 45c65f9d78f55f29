/*
 * Separates two reflecting layers, or picks the sharpest one, in a scan held in memory. For each
 * pixel the fringe modulation is computed along the frames, and its peaks are found from a sliding
 * parabola fit. The 64 frames around each peak go into a queue belonging to that layer, and every
 * layer is then analysed as a scan of its own; the centroid type skips this and uses the refined
 * peak directly. With two layers the output is their scaled height difference. The layers are
 * ordered by frame, so the first is always the earlier peak.
 */
#include "analysis/white_light/fda_mm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/fda_extract.h"
#include "analysis/white_light/fda_parm_file.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

namespace {

constexpr int32_t kHalfWidth = 10;
constexpr int32_t kMaxLayers = 2;

// The coefficients depend only on the half-width, so one set of 21 slope and 21 curvature values
// serves all pixels and threads.
struct SgTables {
  double a1[2 * kHalfWidth + 1], a2[2 * kHalfWidth + 1];
  SgTables() { mm_sg_coeffs(kHalfWidth, a1, a2); }
};
const SgTables& sg() {
  static const SgTables t;  // built once, thread-safe
  return t;
}

// The curvature at every frame, as mm_sg_apply gives it: the slope, needed only at the peaks, is
// left out of this loop over every frame of every pixel.
void sg_curvatures(const int32_t* M, int32_t n, double* C) {
  const SgTables& t = sg();
  for (int32_t k = 0; k < n; ++k) {
    // Frames without a full 21-frame neighbourhood get 0, which the peak searches cannot choose
    // because they accept only negative curvature.
    if (k < kHalfWidth || k >= n - kHalfWidth) {
      C[k] = 0;
      continue;
    }
    const int32_t* m = M + k - kHalfWidth;
    double c = 0;
    for (int32_t i = 0; i <= 2 * kHalfWidth; ++i) c += t.a2[i] * m[i];
    C[k] = c;
  }
}

// The frame of the most negative curvature, or 0 when none is negative.
int32_t sharpest(const double* C, int32_t n) {
  // The strict comparison keeps the earliest of equal minima. The result 0 is no usable peak
  // either: ac_fda_mm rejects peaks before frame 32.
  int32_t best = 0;
  double v = 0;
  for (int32_t k = 0; k < n; ++k)
    if (C[k] < v) v = C[k], best = k;
  return best;
}

// The vertex of the local parabola; the frame itself where the modulation is not curved down.
double refine(const int32_t* M, int32_t n, int32_t k, double c) {
  // c is the parabola's quadratic coefficient, not its second derivative, so the vertex lies at -s
  // / (2c): k = 50, s = 4 and c = -2 give 51.
  double s;
  (void)mm_sg_apply(M, n, k, &s);
  return c < 0 ? k - s / (2 * c) : double(k);
}

// One layer of the analysis: a copy of the record with its own queue, peak frames and output.
struct Layer {
  // The queue in rec belongs to the layer and is freed with it. Copying is forbidden because two
  // layers would then free the same queue.
  fdaParms rec{};
  std::vector<int32_t> pfn;
  DataOwner out;
  Layer() { pxfbuf_init(&rec.pxfbuf); }
  ~Layer() { pxfbuf_free(&rec.pxfbuf); }
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
};

template <typename T>
void copy_frames(const fbmat& src, int64_t src_index, fbmat& dst, int64_t dst_index, int32_t first) {
  const int64_t src_plane = int64_t(src.stored.width) * src.stored.height;
  const int64_t dst_plane = int64_t(dst.stored.width) * dst.stored.height;
  // Frame f goes to slot f % 64, so 64 consecutive frames fill each slot once. Starting at 68,
  // frames 68 to 127 take slots 4 to 63 and 128 to 131 take 0 to 3.
  for (int32_t f = first; f < first + 64; ++f) {
    const T* s = src.separate_blocks ? static_cast<const T*>(src.blocks[f]) : static_cast<const T*>(src.matrix) + f * src_plane;
    T* d = dst.separate_blocks ? static_cast<T*>(dst.blocks[f % 64]) : static_cast<T*>(dst.matrix) + (f % 64) * dst_plane;
    d[dst_index] = s[src_index];
  }
}

// Turns an index within the window into one within the larger stored rectangle. With window width
// 100, stored width 120 and offsets x 10 and y 5, point 205 (row 2, column 5) is 7 * 120 + 15 =
// 855.
int64_t stored_index(const fbmat& q, int64_t i) {
  const int64_t w = q.window.width;
  return (q.window.y - q.stored.y + i / w) * int64_t(q.stored.width) + (q.window.x - q.stored.x) + i % w;
}

}  // namespace

int mm_modulation(const uint16_t* x, uint32_t full, int32_t* M, int32_t n, int32_t* largest) {
  // One saturated sample rejects the whole series, since a clipped fringe would give a false
  // modulation.
  for (int32_t k = 0; k < n; ++k)
    if (x[k] >= full) return ERR_CANT_CALCULATE;
  int32_t top = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (k < 3 || k >= n - 3) {
      M[k] = 0;
      continue;
    }
    // a and b are two filters a quarter period apart, so the sum of their squares follows the
    // fringe envelope and not the fringe. For a period of 4 frames and amplitude 50, either (0,
    // 800) or (800, 0) gives 640000 / 256 = 2500, the amplitude squared. The squares need 64 bits;
    // for 16-bit samples the quotient still fits in 32.
    const int64_t a = 7 * (int64_t(x[k - 1]) - x[k + 1]) - x[k - 3] + x[k + 3];
    const int64_t b = 4 * (2 * int64_t(x[k]) - x[k - 2] - x[k + 2]);
    M[k] = int32_t((a * a + b * b) / 256);
    top = std::max(top, M[k]);
  }
  if (largest) *largest = top;
  return 0;
}

void mm_sg_coeffs(int32_t m, double* a1, double* a2) {
  const double dm = m;
  for (int32_t i = -m; i <= m; ++i) {
    const double di = i;
    // Least-squares weights of a parabola over 2m + 1 equally spaced points. For m = 1 they reduce
    // to 0.5, -1, 0.5 for the quadratic term and -0.5, 0, 0.5 for the slope.
    a2[i + m] = 45 * di * di / (dm * (dm + 1) * (2 * dm + 1) * (2 * dm - 1) * (2 * dm + 3)) -
                15 / ((2 * dm - 1) * (2 * dm + 1) * (2 * dm + 3));
    a1[i + m] = 3 * di / (dm * (dm + 1) * (2 * dm + 1));
  }
}

double mm_sg_apply(const int32_t* M, int32_t n, int32_t k, double* slope) {
  // The slope is set first so that it is defined on the early return too.
  if (slope) *slope = 0;
  if (k < kHalfWidth || k >= n - kHalfWidth) return 0;
  const SgTables& t = sg();
  const int32_t* m = M + k - kHalfWidth;
  double c = 0, s = 0;
  for (int32_t i = 0; i <= 2 * kHalfWidth; ++i) {
    c += t.a2[i] * m[i];
    s += t.a1[i] * m[i];
  }
  if (slope) *slope = s;
  return c;
}

namespace {

// mm_find_peaks with the caller's work arrays of n values.
int find_peaks(int32_t* frames, double* refined, const uint16_t* x, uint32_t full, int32_t layers, int32_t n,
               int32_t rule, int32_t min_sep, int32_t pixel, int32_t* M, double* C) {
  if (n <= 0) return ERR_CANT_CALCULATE;
  int32_t largest = 0;
  if (int e = mm_modulation(x, full, M, n, &largest)) return e;
  sg_curvatures(M, n, C);
  const int32_t K = sharpest(C, n);
  const bool trace = pixel == gTracePixel;
  if (trace) {
    tb_printf("mmMinPeakSep = %d\n", min_sep);
    tb_printf("Testing peak_frame=%d eval=%lf idx=%d\n", K, C[K], pixel);
    for (int32_t k = 0; k < n; ++k)
      tb_printf("%d\t%d\t%lf\t%lf\t%lf\n", k, x[k], double(M[k]), C[k],
                largest ? double(M[k]) * 255 / largest : 0.0);
  }
  frames[0] = K;
  refined[0] = refine(M, n, K, C[K]);
  int32_t found = 1;
  if (rule == 3 && layers > 1) {
    // The sharpest peak at least min_sep frames from the first, on either side.
    int32_t K2 = 0;
    // If no other frame far enough away is curved down, K2 stays 0 and the second peak is reported
    // at frame 0.
    double v = 0;
    for (int32_t k = 0; k < n; ++k)
      if ((k <= K - min_sep || k >= K + min_sep) && C[k] < v) v = C[k], K2 = k;
    frames[1] = K2;
    refined[1] = refine(M, n, K2, C[K2]);
    found = 2;
  }
  auto print = [&] {
    tb_printf("Found Data at:\n");
    for (int32_t j = 0; j < found; ++j) tb_printf("\tpeak_loc[%d]=%d peak_eval[%d]=%lf\n", j, frames[j], j, refined[j]);
  };
  if (trace) print();
  // Ordering by frame, not by sharpness, gives each layer the same meaning across all pixels; the
  // later subtraction depends on it.
  if (found == 2 && frames[1] < frames[0]) {
    std::swap(frames[0], frames[1]);
    std::swap(refined[0], refined[1]);
  }
  if (trace) print();
  return 0;
}

}  // namespace

int mm_find_peaks(int32_t* frames, double* refined, const uint16_t* x, uint32_t full, int32_t layers, int32_t n,
                  int32_t rule, int32_t min_sep, int32_t pixel) {
  // Allocates work arrays for one call. ac_fda_mm calls find_peaks instead, with arrays reused
  // over a whole band of pixels.
  std::vector<int32_t> M(size_t(std::max(n, 0)));
  std::vector<double> C(M.size());
  return find_peaks(frames, refined, x, full, layers, n, rule, min_sep, pixel, M.data(), C.data());
}

int ac_fda_mm(fdaParms* p, datamat* out) {
  const fbmat& ram = p->ramBuf;
  if (!ram.matrix && !ram.blocks) return ERR_BAD_PARAM;
  if (ram.elem_size != 1 && ram.elem_size != 2) return ERR_INVALID_PARAM;
  if (wn_compare(&out->window, &ram.window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  // The minimum separation is raised in the caller's record itself, so the value used remains
  // visible there.
  if (p->mmMinPeakSep < 25) p->mmMinPeakSep = 25;
  int32_t layers;
  switch (p->mmRule) {
    case 0:
    case 1:
    case 2: layers = 1; break;
    case 3: layers = 2; break;
    default:
      tb_printf("MM RULE %s is not implemented\n", mm_rule_name(p->mmRule));
      return 0;
  }
  // Frames beyond the scan in memory are never read, whatever the record's count says.
  const int32_t nframes = std::min(p->nframes, ram.qsize);
  const windowInfo w = out->window;
  const int64_t n = wn_area(w);
  Layer layer[kMaxLayers];
  for (int32_t j = 0; j < layers; ++j) {
    Layer& L = layer[j];
    L.rec = *p;
    // The structure copy has just brought in the caller's queue pointers. They must be reset
    // before anything can fail, or the layer's destructor would free the caller's queue.
    pxfbuf_init(&L.rec.pxfbuf);
    L.rec.pxfbuf.window = w;
    L.rec.pxfbuf.qsize = 64;
    L.rec.pxfbuf.elem_size = ram.elem_size;
    L.rec.pxfbuf.elem_res = ram.elem_res;
    if (int e = pxfbuf_alloc_queue(&L.rec.pxfbuf)) return e;
    dm_clear_fbmat(&L.rec.pxfbuf);
    try {
      L.pfn.assign(size_t(n), 0);
    } catch (const std::bad_alloc&) {
      return ERR_NO_MEM;
    }
    L.rec.pfn = L.pfn.data();
    L.rec.ramBuf = fbmat{};
    L.rec.process_as_mm = 0;
    if (int e = L.out.alloc(w)) return e;
    // Starting from the input heights keeps points that were invalid before the analysis invalid
    // in each layer.
    std::memcpy(L.out.m.matrix, out->matrix, size_t(n) * sizeof(int32_t));
  }
  const uint32_t full = fda_full_scale(ram);
  // Every pixel writes only its own points of the layers: any number of threads gives the same.
  auto band = [&](int32_t first, int32_t end) {
    std::vector<int32_t> samples(size_t(std::max(ram.qsize, 1))), M(samples.size());
    std::vector<uint16_t> series(samples.size());
    std::vector<double> C(samples.size());
    for (int64_t i = first; i < end; ++i) {
      if (!dm_valid(out->matrix[i])) continue;
      (void)fbmat_pixel_samples(&ram, int32_t(i), samples.data());
      for (size_t k = 0; k < samples.size(); ++k) series[k] = uint16_t(samples[k]);
      int32_t frames[kMaxLayers] = {};
      double refined[kMaxLayers] = {};
      if (find_peaks(frames, refined, series.data(), full, layers, nframes, p->mmRule, p->mmMinPeakSep, int32_t(i),
                     M.data(), C.data()) != 0) {
        for (int32_t j = 0; j < layers; ++j) layer[j].out.m.matrix[i] = kNoData;
        continue;
      }
      for (int32_t j = 0; j < layers; ++j) {
        Layer& L = layer[j];
        const int32_t e = frames[j];
        // The window e - 32 to e + 31 must lie in the scan. With 200 frames, e = 168 still fits
        // and uses frames 136 to 199; a peak outside the limits loses its point in this layer
        // only.
        if (e < 32 || e > nframes - 32) {
          L.out.m.matrix[i] = kNoData;
          continue;
        }
        L.pfn[size_t(i)] = e;
        if (p->fdaType == AC_FDA_RES_CENTROID) {
          // The refined position times the counts per frame is already the height, so no frames
          // need to be copied.
          L.out.m.matrix[i] = int32_t(double(p->RamptoPhase) * refined[j]);
          continue;
        }
        if (ram.elem_size == 1)
          copy_frames<uint8_t>(ram, stored_index(ram, i), L.rec.pxfbuf, stored_index(L.rec.pxfbuf, i), e - 32);
        else
          copy_frames<uint16_t>(ram, stored_index(ram, i), L.rec.pxfbuf, stored_index(L.rec.pxfbuf, i), e - 32);
      }
    }
  };
  u_parallel_bands(int32_t(n), 256, band);
  int result = 0;
  if (p->fdaType != AC_FDA_RES_CENTROID) {
    const std::string dir = fda_diag_dir();
    for (int32_t j = 0; j < layers; ++j) {
      Layer& L = layer[j];
      if (p->saveState) {
        char name[32];
        std::snprintf(name, sizeof name, "Layer%d.swl", int(j));
        if (int e = fda_diag_save_swli(name, &L.rec, &L.out.m)) return e;
      }
      // Each layer's own dumps go below the run's, in a folder of its own.
      const std::string sub = dir.empty() ? "Layer" + std::to_string(j) : dir + "/Layer" + std::to_string(j);
      // The folder is a global setting, so it is switched for the layer's run and set back
      // afterwards.
      fda_set_diag_dir(sub.c_str());
      result = ac_fda(&L.rec, &L.out.m);
      fda_set_diag_dir(dir.c_str());
    }
  }
  if (layers == 2) {
    const float m0 = p->mmScales[0];
    // A scale outside 0.1 to 10 is ignored and the plain difference is used.
    const float s = m0 > 0.1f && m0 < 10.0f ? 1.0f / m0 : 1.0f;
    for (int64_t i = 0; i < n; ++i) {
      int32_t& a = layer[0].out.m.matrix[i];
      int32_t& b = layer[1].out.m.matrix[i];
      if (dm_valid(a) && dm_valid(b)) {
        // The difference is taken in 64 bits and rounded half away from zero. Heights of 1000 and
        // 2500 with a scale of 1.5 give 1000.
        const float d = float(int64_t(b) - a) * s;
        out->matrix[i] = int32_t(d < 0 ? d - 0.5f : d + 0.5f);
      } else if (dm_valid(out->matrix[i])) {
        // A difference needs both layers, so a point missing in either is cleared in both as well
        // as in the output.
        out->matrix[i] = a = b = kNoData;
      }
    }
  } else {
    std::memcpy(out->matrix, layer[0].out.m.matrix, size_t(n) * sizeof(int32_t));
  }
  if (p->saveState) {
    for (int32_t j = 0; j < layers; ++j) (void)fda_diag_save_fmt(p, "fda_mm_layer_%d.dat", j, &layer[j].out.m);
    (void)fda_diag_save(p, "fda_mm_out.dat", out);
  }
  return result;
}

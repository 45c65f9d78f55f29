/*
 * Gives pixels without an intensity of their own a plausible one, in two stages. During the
 * extraction, gaps are filled from neighbouring intensities, and pixels that stay empty are
 * flagged in the record's workMat when fringes are to be removed. Once the heights are final,
 * FixACMat goes through the flags and averages scan samples around each pixel's surface. The flags
 * are the link between the stages, so the extraction must come first.
 */
#include "analysis/white_light/fda_intensity.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "analysis/white_light/fda_parms.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/hole_fill.h"
#include "core/window.h"

namespace {

constexpr int32_t kFlag = 1;


// 0xFFFF marks a pixel without intensity and is written as no data. If the temporary map cannot be
// allocated the dump is skipped and the analysis goes on.
void dump_ac(const fdaParms* p, const char* name) {
  DataOwner d;
  if (d.alloc(p->ac_mat->window, kNoData)) return;
  for (int64_t i = 0, n = wn_area(d.m.window); i < n; ++i)
    d.m.matrix[i] = p->ac_mat->matrix[i] == 0xFFFF ? kNoData : p->ac_mat->matrix[i];
  (void)fda_diag_save(p, name, &d.m);
}

// The intensity around surface frame g of one pixel's q frames.
uint32_t rebuilt(const std::vector<int32_t>& v, int32_t q, int32_t g, int32_t count) {
  if (count == 8 && q >= 8) {
    // The clamp keeps g - 4 and g + 3 inside the scan. The eight weights 1, 1, 3, 3, 3, 3, 1, 1
    // add up to 16, hence the division: a constant 100 returns 100.
    g = std::clamp(g, 4, q - 4);
    return uint32_t(3 * (v[size_t(g - 2)] + v[size_t(g - 1)] + v[size_t(g)] + v[size_t(g + 1)]) + v[size_t(g - 4)] +
                    v[size_t(g - 3)] + v[size_t(g + 2)] + v[size_t(g + 3)]) /
           16;
  }
  // 64 frames around the surface frame; a shorter scan gives all it has.
  int32_t first = 0, n = std::min(q, 64);
  // The window slides with g and stops at the ends of the scan. For q = 200, frame 100 gives
  // frames 69 to 132, and frames from 167 on give 136 to 199.
  if (q > 64) first = g < 32 ? 0 : g < q - 33 ? g - 31 : q - 64;
  int64_t sum = 0;
  for (int32_t k = first; k < first + n; ++k) sum += v[size_t(k)];
  return uint32_t(sum / n);
}

}  // namespace

int fda_extract_all(fdaParms* p, datamat* out, pixelFit* fits, int32_t* computed) {
  DataOwner inten;
  if (p->ac_mat)
    if (int e = inten.alloc(out->window, kNoData)) return e;
  if (int e = fda_run_pixels(p, out, fits, computed, p->ac_mat ? &inten.m : nullptr)) return e;
  if (!p->ac_mat) return 0;
  DataOwner own;
  if (int e = own.alloc(out->window, kNoData)) return e;
  const int64_t n = wn_area(out->window);
  // A copy from before the filling, which later tells pixels with an intensity of their own from
  // those whose value was filled in.
  std::memcpy(own.m.matrix, inten.m.matrix, size_t(n) * sizeof(int32_t));
  if (p->saveState) {
    (void)fda_diag_save(p, "inten_fix.dat", &inten.m);
    dump_ac(p, "inten_fix_orig.dat");
  }
  if (int e = mt_fill_data_holes(&inten.m, 20)) return e;
  if (p->saveState) (void)fda_diag_save(p, "inten_fix_fill.dat", &inten.m);
  const int32_t full = int32_t(fda_full_scale(p->pxfbuf));
  uint16_t* ac = p->ac_mat->matrix;
  for (int64_t i = 0; i < n; ++i) {
    // Pixels marked 0xFFFF stay without intensity, and those with a signal of their own keep the
    // value they have.
    if (ac[i] == 0xFFFF || dm_valid(own.m.matrix[i])) continue;
    if (dm_valid(inten.m.matrix[i])) {
      ac[i] = uint16_t(std::clamp(inten.m.matrix[i], 0, full));
    } else if (p->fringe_remove_mode) {
      // Allocated at the first pixel that needs it, so a scan without such pixels leaves workMat
      // empty and FixACMat returns at once. The map stays in the record.
      if (!p->workMat.matrix) {
        p->workMat.window = out->window;
        if (int e = dm_alloc_data(&p->workMat)) return e;
        std::fill(p->workMat.matrix, p->workMat.matrix + n, kNoData);
      }
      p->workMat.matrix[i] = kFlag;
    }
  }
  if (p->saveState) {
    if (p->workMat.matrix) (void)fda_diag_save(p, "inten_drop_test.dat", &p->workMat);
    dump_ac(p, "inten_fix_end.dat");
  }
  return 0;
}

void FixACMat(fdaParms* p, const datamat* heights) {
  const fbmat& ram = p->ramBuf;
  // Without a flag map, an intensity map or a scan in memory there is nothing to rebuild. One
  // pixel index serves all the maps, which is why the windows must also be equal.
  if (!p->fringe_remove_mode || !p->ac_mat || (!ram.matrix && !ram.blocks) || !p->workMat.matrix) return;
  const windowInfo w = p->workMat.window;
  if (wn_compare(&w, &heights->window) != WN_EQUAL || wn_compare(&w, &ram.window) != WN_EQUAL ||
      wn_compare(&w, &p->ac_mat->window) != WN_EQUAL)
    return;
  const int64_t n = wn_area(w);
  int64_t left = 0;
  for (int64_t i = 0; i < n; ++i) left += p->workMat.matrix[i] == kFlag;
  if (p->saveState) tb_printf("IN FixACMat cnt=%d\n", int32_t(left));
  if (!left) return;
  const int32_t q = ram.qsize;
  const uint32_t full = fda_full_scale(ram);
  std::vector<int32_t> v(size_t(std::max(q, 1)));
  DataOwner h;
  if (h.alloc(w, kNoData)) return;
  // The holes are filled in a copy, so the caller's heights keep their gaps.
  std::memcpy(h.m.matrix, heights->matrix, size_t(n) * sizeof(int32_t));
  // The first pass runs whatever its hole size: with most of the window flagged, 2 x their count
  // is already beyond the window, and the holes must still be filled once.
  for (int64_t d = 2 * left;; d *= 2) {
    if (mt_fill_data_holes(&h.m, int32_t(std::min<int64_t>(d, INT32_MAX))) != 0) break;
    for (int64_t i = 0; i < n; ++i) {
      if (p->workMat.matrix[i] != kFlag || !dm_valid(h.m.matrix[i])) continue;
      // Height to nearest frame: 2040 at 100 counts per frame gives 20. With topDown the scan
      // counts from the other end, so for q = 200 it becomes 180.
      int32_t g = int32_t(double(h.m.matrix[i]) / double(p->RamptoPhase) + 0.5);
      if (p->topDown) g = q - g;
      g = std::clamp(g, 0, q - 1);
      (void)fbmat_pixel_samples(&ram, int32_t(i), v.data());
      p->ac_mat->matrix[i] = uint16_t(std::min<uint32_t>(rebuilt(v, q, g, p->fringe_remove_cnt), full));
      // Clearing the flag keeps later passes, and the fallback below, from overwriting the value.
      p->workMat.matrix[i] = kNoData;
      --left;
    }
    // With 10 flagged pixels in a window of 1000 the sizes run 20, 40 and so on up to 640.
    if (left == 0 || 2 * d > n) break;
  }
  for (int64_t i = 0; i < n && left > 0; ++i) {
    if (p->workMat.matrix[i] != kFlag) continue;
    (void)fbmat_pixel_samples(&ram, int32_t(i), v.data());
    int64_t sum = 0;
    for (int32_t k = 0; k < q; ++k) sum += v[size_t(k)];
    // Adding q / 2 rounds the mean to nearest: a sum of 1006 over 10 frames gives 101.
    p->ac_mat->matrix[i] = uint16_t((sum + q / 2) / q);
    p->workMat.matrix[i] = kNoData;
    --left;
  }
}

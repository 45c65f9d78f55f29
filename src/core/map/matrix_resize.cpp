/*
 * Moves map values into a different window, either through fresh storage or by packing them within
 * the storage they have. Shrinking, cropping and extending first work out a target window, then
 * hand a fill step to one shared routine that swaps a finished map in for the old one. For a set
 * of maps, the target is settled from all the windows before the first map changes. The crunch
 * functions keep the allocation and alter just the values and the window, while under-sampling by
 * a step writes to a separate map.
 */
#include "core/map/matrix_resize.h"

#include <algorithm>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/window.h"

namespace {

// A new map over window w: fill(tmp) gives it its values, then m takes it in place of its own.
template <typename Fill>
int replace_with(datamat* m, const windowInfo& w, Fill fill) {
  datamat tmp;
  dm_init_data(&tmp);
  tmp.window = w;
  if (int err = dm_alloc_data(&tmp)) return err;
  if (int err = fill(&tmp)) {
    dm_free_data(&tmp);
    return err;
  }
  // The old storage can go only now, because fill reads from m. A failure above therefore leaves m
  // as it was.
  dm_free_data(m);
  m->size = tmp.size;
  m->window = tmp.window;
  m->matrix = tmp.matrix;
  m->rows = nullptr;
  return 0;
}

int extract_into(const datamat* m, datamat* tmp) { return mt_extract(m, tmp); }

// The window list of the set, through the allocation hooks; null entries are refused.
const windowInfo** window_list(datamat* const* maps, int count, int* err) {
  *err = 0;
  for (int i = 0; i < count; ++i)
    if (!maps[i]) {
      *err = ERR_BAD_PARAM;
      return nullptr;
    }
  // The caller releases the list with dm_free. Its entries point into the maps themselves, so it
  // describes their windows only until one is resized.
  auto** list = static_cast<const windowInfo**>(dm_alloc(size_t(count) * sizeof(windowInfo*)));
  if (!list) {
    *err = ERR_NO_MEM;
    return nullptr;
  }
  for (int i = 0; i < count; ++i) list[i] = &maps[i]->window;
  return list;
}

// Replaces every map whose window differs from target; the first failure stops the loop.
template <typename Fill>
int resize_all(datamat* const* maps, int count, const windowInfo& target, Fill fill) {
  for (int i = 0; i < count; ++i) {
    datamat* m = maps[i];
    // A map that already fits keeps its storage. This also covers a map listed twice: by the
    // second visit its window equals the target.
    if (wn_compare(&m->window, &target) == WN_EQUAL) continue;
    if (int err = replace_with(m, target, [&](datamat* tmp) { return fill(m, tmp); })) return err;
  }
  return 0;
}

}  // namespace

int mt_shrink_to_data(datamat* m) {
  windowInfo box;
  if (int err = mt_find_data_window(m, nullptr, &box)) return err;
  if (wn_compare(&box, &m->window) == WN_EQUAL) return 0;
  return replace_with(m, box, [m](datamat* tmp) { return extract_into(m, tmp); });
}

int mt_crop_to_common(datamat* const* maps, int count) {
  if (count < 1) return 0;
  if (!maps) return ERR_BAD_PARAM;
  int err;
  const windowInfo** list = window_list(maps, count, &err);
  if (!list) return err;
  windowInfo common;
  err = wn_intersect_n(list, count, &common);
  dm_free(list);
  if (err) return err;
  return resize_all(maps, count, common, extract_into);
}

int mt_extend_to_union(datamat* const* maps, int count) {
  if (count < 1) return 0;
  if (!maps) return ERR_BAD_PARAM;
  int err;
  const windowInfo** list = window_list(maps, count, &err);
  if (!list) return err;
  // The union's edges in 32 bits: a span past 32767 cannot be stored in a window.
  int32_t l = list[0]->x, t = list[0]->y, r = wn_right(*list[0]), b = wn_bottom(*list[0]);
  for (int i = 1; i < count; ++i) {
    l = std::min<int32_t>(l, list[i]->x);
    t = std::min<int32_t>(t, list[i]->y);
    r = std::max(r, wn_right(*list[i]));
    b = std::max(b, wn_bottom(*list[i]));
  }
  windowInfo all;
  wn_union_n(list, count, &all);
  dm_free(list);
  if (r - l + 1 > INT16_MAX || b - t + 1 > INT16_MAX) return ERR_IMPROPER_WINDOW;
  return resize_all(maps, count, all, [](datamat* m, datamat* tmp) {
    // The union can reach beyond m's window, and those points get no value from m, so the fill has
    // to come before the insert.
    mt_fill(tmp, kNoData);
    return mt_insert(m, tmp);
  });
}

int mt_under_sample_crunch_data(datamat* m) {
  if (!m) return ERR_BAD_PARAM;
  const int32_t W = m->window.width, H = m->window.height;
  if (W % 2 || H % 2) {
    tb_printf("mt_under_sample_crunch_data: width = %d  or height = %d not a mult of 2\n", W, H);
    return ERR_INVALID_PARAM;
  }
  // An empty window passes without storage, since the loops below then do not run.
  if (!m->matrix && W > 0 && H > 0) return ERR_BAD_PARAM;
  // Writing from the front never overtakes reading: output k of row r lies before input 2k of row 2r.
  int32_t* p = m->matrix;
  const int32_t half_w = W / 2, half_h = H / 2;
  for (int32_t r = 0; r < half_h; ++r) {
    const int32_t* in = p + int64_t(2 * r) * W;
    int32_t* out = p + int64_t(r) * half_w;
    // For a 4 x 4 map, the values at 0, 2, 8 and 10 land at 0, 1, 2 and 3.
    for (int32_t c = 0; c < half_w; ++c) out[c] = in[2 * c];
  }
  m->window.width = int16_t(half_w);
  m->window.height = int16_t(half_h);
  return 0;
}

int mt_under_sample_crunch_ac(acmat* m) {
  const int w = m->window.width, h = m->window.height;
  if (w % 2 || h % 2) {
    tb_printf("mt_under_sample_crunch_ac: width = %d  or height = %d not a mult of 2\n", w, h);
    return ERR_INVALID_PARAM;
  }
  // The even columns of the even rows, packed from the start of the first frame.
  uint16_t* out = m->matrix;
  // Row offsets use the full width w, so the window is halved only after the copy.
  for (int r = 0; r < h; r += 2)
    for (int c = 0; c < w; c += 2) *out++ = m->matrix[int64_t(r) * w + c];
  m->window.width = int16_t(w / 2);
  m->window.height = int16_t(h / 2);
  return 0;
}

int wn_under_sample(const windowInfo* w, windowInfo* out, int step) {
  out->x = w->x;
  out->y = w->y;
  if (step < 1) {
    out->width = out->height = 0;
    return ERR_PARAM_OUT_OF_RANGE;
  }
  // Integer division drops the remainder: width 10 with step 3 gives 3.
  out->width = int16_t(w->width / step);
  out->height = int16_t(w->height / step);
  return (out->width < 2 || out->height < 2) ? ERR_PARAM_OUT_OF_RANGE : 0;
}

int mt_under_sample_data(const datamat* src, datamat* dst, int step) {
  if (!src || !src->matrix || !dst || src == dst) return ERR_BAD_PARAM;
  windowInfo nw;
  int err = wn_under_sample(&src->window, &nw, step);
  // wn_under_sample reports both failures with one code, so the step tells them apart.
  if (err) return step < 1 ? ERR_PARAM_OUT_OF_RANGE : ERR_IMPROPER_WINDOW;
  dst->size = 0;
  dst->window = nw;
  dst->matrix = nullptr;
  if ((err = dm_alloc_data(dst))) return err;
  const int32_t W = nw.width, H = nw.height;
  for (int32_t i = 0; i < H; ++i) {
    // Rows are strided by the source's own width, not W * step: at width 10 and step 3, columns 0,
    // 3 and 6 are read and the rest of the row is skipped.
    const int32_t* in = src->matrix + int64_t(i) * step * src->window.width;
    int32_t* out = dst->matrix + int64_t(i) * W;
    for (int32_t j = 0; j < W; ++j) out[j] = in[int64_t(j) * step];
  }
  return 0;
}

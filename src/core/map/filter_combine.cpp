/*
 * Surrounds a window with a no-data margin before filtering and merges the filtered rows into the
 * map afterwards. Padding and unpadding place the block at the same offset, so both need the same
 * kernel size.
 */
#include "core/map/filter_combine.h"

#include "core/errors.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"

void mt_filter_trim_edges(int32_t* const* rows, int width, int height, int half_w, int half_h) {
  if (width <= 0 || height <= 0) return;
  // Cut to the window so that height - top and width - left stay at 0 or above: 3 columns with
  // half_w 5 give left = 3, and the whole row is blanked.
  const int top = half_h < height ? half_h : height;
  const int left = half_w < width ? half_w : width;
  for (int r = 0; r < height; ++r) {
    int32_t* p = rows[r];
    if (r < top || r >= height - top) {
      for (int c = 0; c < width; ++c) p[c] = kNoData;
      continue;
    }
    for (int c = 0; c < left; ++c) p[c] = kNoData;
    for (int c = width - left; c < width; ++c) p[c] = kNoData;
  }
}

void mt_filter_combine(int32_t* const* data_rows, int32_t* const* filt_rows, int width, int height, int half_w,
                       int half_h, int high_pass, int keep_edges) {
  for (int r = 0; r < height; ++r) mt_filter::combine_row(data_rows[r], data_rows[r], filt_rows[r], width, high_pass);
  if (keep_edges == 0) mt_filter_trim_edges(data_rows, width, height, half_w, half_h);
}

int mt_filter_pad(const datamat* src, const windowInfo* w, datamat* padded, int kw, int kh) {
  dm_init_data(padded);
  // 100 columns with kw = 5 give 104, the data in columns 2 to 101. The sum is taken in int
  // because it can pass the 16-bit window fields.
  const int pw = int(w->width) + kw - 1, ph = int(w->height) + kh - 1;
  if (w->width <= 0 || w->height <= 0 || pw > INT16_MAX || ph > INT16_MAX) return ERR_PARAM_OUT_OF_RANGE;
  padded->window = {0, 0, int16_t(pw), int16_t(ph)};
  int err = dm_alloc_data(padded);
  if (err) return err;
  // The copy below writes only the inner block, so the margin gets its no data here.
  mt_fill(padded, kNoData);
  const windowInfo inner = {int16_t(kw / 2), int16_t(kh / 2), w->width, w->height};
  err = mt_copy_window(src, w, padded, &inner);
  if (err) dm_free_data(padded);
  return err;
}

int mt_filter_unpad(datamat* dst, const windowInfo* dst_w, const datamat* padded, int kw, int kh) {
  const windowInfo inner = {int16_t(kw / 2), int16_t(kh / 2), dst_w->width, dst_w->height};
  return mt_copy_window(padded, &inner, dst, dst_w);
}

/*
 * Reduces a large image, has the box search find the highest mean, and scales the position found
 * back to the image's own coordinates.
 */
#include "analysis/bright_box.h"

#include "analysis/box_extremes.h"
#include "core/errors.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"

int af_find_bright_box(const datamat* image, int32_t box_w, int32_t box_h, int32_t* cx, int32_t* cy) {
  *cx = *cy = -1;
  if (box_w <= 0 || box_h <= 0) return ERR_PARAM_OUT_OF_RANGE;
  if (!image || !image->matrix) return ERR_BAD_PARAM;
  const int64_t pixels = int64_t(image->window.width) * image->window.height;
  // 640 x 480 is 307200 pixels, so step is 4; a box side under 4 then divides to 0 and the search
  // refuses it.
  const int step = pixels < 300001 ? 1 : 4;
  datamat small;
  dm_init_data(&small);
  const datamat* searched = image;
  if (step > 1) {
    if (int e = mt_under_sample_data(image, &small, step)) return e;
    searched = &small;
  }
  windowInfo box{};
  const int e = mt_box_extremes(searched, nullptr, box_w / step, box_h / step, 1, &box, nullptr);
  if (!e) {
    // With step 4, an image origin of 10 and a box 25 points into the reduced map, x is 10 + 4 *
    // 25 = 110.
    const int32_t x = image->window.x + step * (box.x - searched->window.x);
    const int32_t y = image->window.y + step * (box.y - searched->window.y);
    *cx = x + step * box.width / 2;
    *cy = y + step * box.height / 2;
  }
  if (step > 1) dm_free_data(&small);
  return e;
}

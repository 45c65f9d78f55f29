/*
 * Turns a height map or the first intensity frame into an 8-bit grey picture and delivers it to
 * the virtual camera, the VisionPro link or a bitmap file. SaveToBMP picks the source and picture
 * size, clears the picture, has one converter fill it, then hands it on by destination name. The
 * converters share one placement rule and one row loop and differ in the pixel function they pass.
 * Height scaling may split its rows into bands run in parallel, all using limits computed
 * beforehand.
 */
#include "analysis/vision/vision_export.h"

#include <algorithm>
#include <cstring>

#include "analysis/texture/frames/intensity_image.h"
#include "analysis/texture/statistics/height_distribution.h"
#include "analysis/vision/vision_clients.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_owner.h"
#include "core/system/parallel_bands.h"
#include "core/system/timer.h"
#include "core/window.h"

namespace {

constexpr uint8_t kVisionTop = 250;

// Where the map's first pixel lands in the picture: at its window's origin when the window is
// narrower or lower than the picture (it must then lie inside it), else at the corner.
int map_origin(const datamat* m, const greyImage* image, int32_t* ox, int32_t* oy) {
  const windowInfo& w = m->window;
  *ox = *oy = 0;
  // One smaller side is enough to use the window's own origin: a 100 x 80 map at (20, 10) in a 640
  // x 480 picture starts at (20, 10). A map at least as large both ways starts at (0, 0), and
  // convert_rows cuts off its right and bottom.
  if (w.width < image->width || w.height < image->height) {
    const windowInfo frame{0, 0, int16_t(image->width), int16_t(image->height)};
    if (!wn_inside(&w, &frame)) {
      tb_printf("ERROR: ERR_IMPROPER_WINDOW\n");
      return ERR_IMPROPER_WINDOW;
    }
    *ox = w.x, *oy = w.y;
  }
  return 0;
}

// Shared read-only by all bands; each band writes only its own picture rows, so no locking is
// needed.
struct ScaleBand {
  const datamat* map;
  greyImage* image;
  int32_t hi, lo;
  int32_t ox, oy;
  int32_t bands;
};

// Rows [first, end) of the map into the picture; pixels that fall outside it are not written.
template <typename Pixel>
void convert_rows(const datamat* m, greyImage* image, int32_t ox, int32_t oy, int32_t first, int32_t end,
                  Pixel pixel) {
  const windowInfo& w = m->window;
  const int32_t cols = std::min<int32_t>(w.width, image->width - ox);
  for (int32_t r = first; r < end; ++r) {
    const int32_t y = oy + r;
    if (y >= image->height) break;
    const int32_t* src = m->matrix + int64_t(r) * w.width;
    uint8_t* dst = image->pixels + int64_t(y) * image->width + ox;
    for (int32_t c = 0; c < cols; ++c) dst[c] = pixel(src[c]);
  }
}

void scale_band(const ScaleBand& b, int32_t band) {
  int32_t first = 0, end = 0;
  vision_band_rows(b.map->window.height, b.bands, band, &first, &end);
  const int32_t hi = b.hi, lo = b.lo;
  // The difference is taken in 64 bits because two int32 limits can lie further apart than an
  // int32 holds. Equal limits give factor 0, avoiding a division by zero.
  const double k = hi > lo ? 250.0 / double(int64_t(hi) - lo) : 0.0;
  convert_rows(b.map, b.image, b.ox, b.oy, first, end, [=](int32_t v) -> uint8_t {
    // The no-data test must come first, or those large values would count as above hi and turn
    // bright. With lo 1000 and hi 1500 the factor is 0.5: 1200 becomes 100, 900 becomes 0 and 1600
    // becomes 250.
    if (v >= kNoDataMin || v < lo) return 0;
    if (v > hi) return kVisionTop;
    return uint8_t(k * double(int64_t(v) - lo));
  });
}

}  // namespace

// The last band takes the remainder: 10 rows in 4 bands give 0-2, 2-4, 4-6 and 6-10, ends
// exclusive. With fewer rows than bands the step is 0, so the last band does everything and the
// others are empty.
void vision_band_rows(int32_t h, int32_t n, int32_t i, int32_t* first, int32_t* end) {
  const int32_t step = n > 0 ? h / n : h;
  *first = i * step;
  *end = i + 1 >= n ? h : (i + 1) * step;
}

int scale_data_to_image(const datamat* map, greyImage* image, double upper, double lower, int32_t threads) {
  if (!map || !map->matrix || !image || !image->pixels) return ERR_INVALID_PARAM;
  const int32_t n = threads ? std::clamp<int32_t>(u_parallel_threads(), 1, kVisionMaxBands) : 1;
  int32_t hi = kNoData, lo = kNoData;
  // The limits come from the whole map before it is split; limits per band would show as
  // brightness steps between bands. An upper of 2 asks for percentile 98.
  if (int e = mt_hist_percentile_range(map, 100 - upper, &hi, lower, &lo, n > 1)) return e;
  ScaleBand b{map, image, hi, lo, 0, 0, n};
  if (int e = map_origin(map, image, &b.ox, &b.oy)) return e;
  if (n == 1) {
    scale_band(b, 0);
    return 0;
  }
  auto body = [&b](int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) scale_band(b, i);
  };
  u_parallel_bands(n, 1, body);
  return 0;
}

int data_valid_to_image(const datamat* map, greyImage* image) {
  if (!map || !map->matrix || !image || !image->pixels) return ERR_INVALID_PARAM;
  int32_t ox = 0, oy = 0;
  if (int e = map_origin(map, image, &ox, &oy)) return e;
  convert_rows(map, image, ox, oy, 0, map->window.height,
               [](int32_t v) -> uint8_t { return v < kNoDataMin ? kVisionTop : 0; });
  return 0;
}

// Copies frame 0 into a temporary height map so that intensity gets the same percentile scaling
// and placement as heights.
int scale_intensity_to_image(const acmat* frames, greyImage* image, double upper, double lower, int32_t threads) {
  if (!frames || !frames->matrix) return ERR_INTENSITY_REQUIRED;
  DataOwner first(frames->window);
  if (int e = first.alloc()) return e;
  if (int e = mt_copy_ac_frame_to_data(frames, 0, 0, &first.m)) return e;
  return scale_data_to_image(&first.m, image, upper, lower, threads);
}

int SaveToBMP(const datamat* map, const acmat* frames, int32_t camera_width, int32_t camera_height, const char* name,
              int32_t mode, double upper, double lower, int32_t threads) {
  const bool timing = sherlockClientSettings.timing != 0;
  int64_t t[6] = {};
  t[0] = timing ? u_timer_usec() : 0;
  const char* to = name ? name : "";
  const bool toCamera = std::strcmp(to, "virtual") == 0;
  if (toCamera && !isSherlockVcamRunning()) {
    tb_printf("SaveToBMP error saving bitmap, virtual camera not initialized.\n");
    return ERR_SET_VCAM_BEFORE_SHERLOCK_INIT;
  }
  // Any other mode returns 0 with no picture made or sent, though a virtual camera that is not
  // running has already been reported as an error.
  if (mode != kVisionIntensity && mode != kVisionScaledHeight && mode != kVisionHeightMask) return 0;
  int e = 0;
  greyImage* image = nullptr;
  if (mode == kVisionIntensity && (!frames || !frames->matrix)) e = ERR_INTENSITY_REQUIRED;
  if (mode != kVisionIntensity && (!map || !map->matrix)) e = ERR_HEIGHT_REQUIRED;
  if (!e) {
    int32_t w = 0, h = 0;
    if (mode == kVisionIntensity)
      w = frames->window.width, h = frames->window.height;
    else if (sherlockClientSettings.use_camera)
      w = camera_width, h = camera_height;
    else
      w = map->window.width, h = map->window.height;
    image = grey_image_new(w, h);
    t[1] = timing ? u_timer_usec() : 0;
    if (!image || !image->pixels) e = image ? ERR_IMPROPER_WINDOW : ERR_NO_MEM;
  }
  if (!e) {
    // The converters leave pixels outside the map untouched, so the border is black only because
    // of this fill.
    grey_image_fill(image, 0);
    t[2] = timing ? u_timer_usec() : 0;
    if (mode == kVisionScaledHeight)
      e = scale_data_to_image(map, image, upper, lower, threads);
    else if (mode == kVisionHeightMask)
      e = data_valid_to_image(map, image);
    else
      e = scale_intensity_to_image(frames, image, upper, lower, threads);
    t[3] = timing ? u_timer_usec() : 0;
  }
  if (!e) {
    if (toCamera)
      e = SherlockCopyPixels(image);
    else if (std::strcmp(to, "visionpro") == 0)
      e = VisionProSaveImage(image);
    else
      e = grey_image_write_bmp(to, image);
    t[4] = timing ? u_timer_usec() : 0;
  }
  // Failures above are kept in e instead of returned, so every path from the allocation on passes
  // here.
  grey_image_free(image);
  if (e) {
    tb_printf("SaveToBMP error saving bitmap, tbErr =  %s\n", tb_err_name(e));
    return e;
  }
  if (timing) {
    t[5] = u_timer_usec();
    // Each span is cut to whole milliseconds separately, so the five parts (allocate, clear,
    // convert, deliver, free) can add up to less than the total.
    auto ms = [&](int a, int b) { return int((t[b] - t[a]) / 1000); };
    tb_printf("SaveToBMP Timing total: %d ms (%d,%d,%d,%d,%d) (ms)\n", ms(0, 5), ms(0, 1), ms(1, 2), ms(2, 3),
              ms(3, 4), ms(4, 5));
  }
  return 0;
}

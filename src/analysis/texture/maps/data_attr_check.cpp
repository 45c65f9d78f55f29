/*
 * Screens data set headers against the windows of their intensity and phase maps, and turns a data
 * file into a region map laid out on the full camera frame. Both check functions run one ordered
 * list of rules that yields the first broken rule or null; the single-record form is the
 * multi-record one with a count of 1. The region loader does not use those rules: it tests the
 * camera size and window itself before writing by camera position.
 */
#include "analysis/texture/maps/data_attr_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/result_records.h"
#include "core/window.h"
#include "files/data_file/data_file.h"

namespace {

struct Rule {
  int err;
  const char* reason;
};

constexpr Rule kCameraNotPositive{ERR_IMPROPER_WINDOW, "Camera width or height less than or equal to zero."};
constexpr Rule kLateralNegative{ERR_INVALID_PARAM, "Lateral resolution is less than zero."};
constexpr Rule kPixelUnequal{ERR_INVALID_PARAM, "Unequal camera pixel width and height."};
constexpr Rule kScaleNotPositive{ERR_PARAM_OUT_OF_RANGE, "Interferometric scale factor less than or equal to zero."};
constexpr Rule kWavelengthNotPositive{ERR_PARAM_OUT_OF_RANGE, "Wavelength-in less than or equal to zero."};
constexpr Rule kObliquityNotPositive{ERR_PARAM_OUT_OF_RANGE, "Obliquity factor less than or equal to zero."};
constexpr Rule kCameraInconsistent{ERR_IMPROPER_WINDOW, "Camera width or height inconsistent with data."};

bool holds(const datamat* m) { return m && m->matrix && m->window.width > 0 && m->window.height > 0; }
bool holds(const acmat* m) { return m && m->matrix && m->window.width > 0 && m->window.height > 0; }

// The order of the tests decides which error is reported when several rules are broken. The header
// may be changed on the way, even if a later rule then fails.
const Rule* failing_rule(dfAttr* a, const acmat* ac, const datamat* ph, bool phases_given, uint8_t strict) {
  if (a->camera_width <= 0 || a->camera_height <= 0) {
    if (strict) return &kCameraNotPositive;
    a->camera_width = a->camera_height = 0;
  }
  if (double(a->lateral_res) < 0) return &kLateralNegative;
  // Written as a negated equality so that a NaN size also fails; the negated comparisons below do
  // the same.
  if (!(double(a->pixel_width) == double(a->pixel_height))) return &kPixelUnequal;
  if (phases_given && holds(ph)) {
    if (!(double(a->intf_scale_factor) > 0)) return &kScaleNotPositive;
    if (!(double(a->wavelength_in) > 0)) return &kWavelengthNotPositive;
    if (!(double(a->obliquity_factor) > 0)) return &kObliquityNotPositive;
  }
  // Exclusive right and bottom edges, in camera pixels, that cover both maps: a window at x 10 of
  // width 100 needs a camera at least 110 wide. With no map they stay 0 and any camera size fits.
  int32_t right = 0, bottom = 0;
  if (holds(ph)) {
    right = ph->window.x + ph->window.width;
    bottom = ph->window.y + ph->window.height;
  }
  if (holds(ac)) {
    right = std::max<int32_t>(right, ac->window.x + ac->window.width);
    bottom = std::max<int32_t>(bottom, ac->window.y + ac->window.height);
  }
  // A camera size of 0, as left by the non-strict path above, means unknown and is not compared.
  if (a->camera_width > 0 && a->camera_width < right) return &kCameraInconsistent;
  if (a->camera_height > 0 && a->camera_height < bottom) return &kCameraInconsistent;
  return nullptr;
}

}  // namespace

int check_data_attrs_multi(dfAttr* headers, const acmat* acs, const datamat* phs, uint8_t strict, int count,
                           const uint8_t* selection, char* reason) {
  for (int i = 0; i < count; ++i) {
    if (selection && selection[i] != 1) continue;
    if (reason) reason[0] = 0;
    const Rule* r = failing_rule(&headers[i], acs ? &acs[i] : nullptr, phs ? &phs[i] : nullptr, phs != nullptr,
                                 strict);
    if (r) {
      if (reason) std::memcpy(reason, r->reason, std::strlen(r->reason) + 1);
      return r->err;
    }
  }
  return 0;
}

int check_data_attrs(dfAttr* header, const acmat* intensity, const datamat* phase, uint8_t strict, char* reason) {
  return check_data_attrs_multi(header, intensity, phase, strict, 1, nullptr, reason);
}

int df_load_region_map(const char* path, shortmat* rm, int16_t* smallest, int16_t* largest, int16_t* distinct) {
  if (!rm) return ERR_INVALID_PARAM;
  dfAttr a{};
  DataOwner read;  // freed on every way out
  datamat& ph = read.m;
  int err = df_read_data_file(path, nullptr, &a, nullptr, &ph);
  if (err) return err;
  windowInfo cam{0, 0, a.camera_width, a.camera_height};
  if (!holds(&ph) || a.camera_width <= 0 || a.camera_height <= 0 || !wn_inside(&ph.window, &cam))
    return ERR_INVALID_REGIONS_FILE;
  err = dm_resize_short(rm, &cam, 0);
  if (!err) mt_fill_short(rm, kNoRegion);
  // One counter for each number an int16_t can hold from 0 up, so the range test below must come
  // before the index.
  std::vector<int32_t> counts(32768, 0);
  const windowInfo& w = ph.window;
  for (int32_t r = 0; !err && r < w.height; ++r) {
    for (int32_t c = 0; c < w.width; ++c) {
      int32_t v = ph.matrix[int64_t(r) * w.width + c];
      if (!dm_valid(v)) continue;
      if (v < 0 || v > 32767) {
        // The break leaves only this row; the outer loop stops on err.
        err = ERR_INVALID_REGION_ID;
        break;
      }
      // Moves from window to camera position: with the window at (5, 2) and a camera 100 wide, its
      // first value goes to index 205.
      rm->matrix[int64_t(w.y + r) * cam.width + (w.x + c)] = int16_t(v);
      ++counts[size_t(v)];
    }
  }
  if (err) {
    dm_free_short(rm);
    return err;
  }
  // Region numbers are never negative, so kNoRegion can mark that none was found yet.
  int16_t lo = kNoRegion, hi = kNoRegion, n = 0;
  for (int32_t v = 0; v < 32768; ++v) {
    if (!counts[size_t(v)]) continue;
    if (lo == kNoRegion) lo = int16_t(v);
    hi = int16_t(v);
    ++n;
  }
  if (smallest) *smallest = lo;
  if (largest) *largest = hi;
  if (distinct) *distinct = n;
  return 0;
}

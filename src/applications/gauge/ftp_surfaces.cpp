/*
 * Cuts the camera-wide intensity and height data of a measurement into left and right halves and
 * stores them in up to four surface slots, each with its own validity flag. The setup type and the
 * measurement's number choose the slots; slots of the other measurement are left alone, so a
 * two-measurement setup fills up over two calls. Once C and D both hold heights, a separate step
 * fits a plane to each and stores their difference. The slot set must be initialised before the
 * first cut and freed at the end, and a slot's matrix means something only while its flag is set.
 */
#include "applications/gauge/ftp_surfaces.h"

#include <cstring>

#include "analysis/wavelength_tuning/ac_frames.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/map/data_window.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/window.h"
#include "core/window_split.h"
#include "model/startup/error_text.h"
#include "model/startup/program_entry.h"

// The memset overwrites the matrix records without releasing them, so this is for a new or an
// already freed set.
void ftp_surfaces_init(ftpSurfaces* s) {
  std::memset(s, 0, sizeof *s);
  for (int i = 0; i < 4; ++i) {
    dm_init_ac(&s->ac[i]);
    dm_init_data(&s->height[i]);
  }
  dm_init_data(&s->dc);
}

void ftp_surfaces_free(ftpSurfaces* s) {
  for (int i = 0; i < 4; ++i) {
    dm_free_ac(&s->ac[i]);
    dm_free_data(&s->height[i]);
    s->acValid[i] = s->heightValid[i] = 0;
  }
  dm_free_data(&s->dc);
  s->dcValid = 0;
}

// A width of 1 is refused because 1 / 2 = 0 would leave the left half without a column.
int ftp_split_window(const windowInfo* camera, windowInfo* left, windowInfo* right) {
  if (!camera || camera->width < 2 || camera->height < 1) return ERR_IMPROPER_WINDOW;
  return wn_split_window(camera->width, camera->height, 0, 0, left, right);
}

bool ftp_is_setup(int32_t setup) {
  switch (setup) {
    case kFtpRightOne: case kFtpBothOne: case kFtpRightTwo: case kFtpBothTwo: case kFtpRightZero: case kFtpBothZero:
      return true;
    default:
      return false;
  }
}

namespace {

// The steps' outcome: a message that ends the cutting, and the last library error number.
struct Outcome {
  int message = 0;
  int pending = 0;
};

// Frame 0 of src inside half → slot x. A half without valid pixels leaves the slot invalid and
// the error pending; a failed resize or copy ends the cutting.
bool cut_intensity(ftpSurfaces* s, int x, const acmat* src, const windowInfo& half, Outcome* out) {
  windowInfo common{}, found{};
  int err = wn_intersect(&src->window, &half, &common);
  if (err == 0) err = mt_find_ac_window(src, &common, 0, &found);
  if (err != 0) {
    // The caller has cleared the slot already, so returning true here leaves it invalid while the
    // other cuts go on.
    out->pending = err;
    return true;
  }
  acmat* dst = &s->ac[x];
  // The slot shrinks to the rectangle found, unlike a height slot, which keeps the full half.
  err = dm_resize_ac(dst, &found, 1, 1);
  if (err == 0) err = mt_copy_ac_subwindow(src, dst);
  if (err != 0) {
    out->message = errorNumToMessage(err);
    return false;
  }
  dst->range = src->range;
  s->acValid[x] = 1;
  // A success wipes the error of an earlier cut: an empty left half followed by a good right half
  // ends with 0, and only the left slot's flag shows the gap.
  out->pending = 0;
  return true;
}

// The valid values of src inside half → slot x, whose map keeps the whole half window.
bool cut_height(ftpSurfaces* s, int x, const datamat* src, const windowInfo& half, int message, Outcome* out) {
  windowInfo common{}, found{};
  // Both failures become the caller's message, which names the side without data.
  if (wn_intersect(&src->window, &half, &common) != 0 || mt_find_data_window(src, &common, &found) != 0) {
    out->message = message;
    return false;
  }
  datamat* dst = &s->height[x];
  int err = dm_resize_data(dst, &half, 1);
  if (err == 0) {
    // Pixels of the half outside the found rectangle are not copied, so they must read as no data
    // beforehand.
    mt_fill(dst, kNoData);
    err = mt_copy_window(src, &found, dst, &found);
  }
  if (err != 0) {
    out->message = errorNumToMessage(err);
    return false;
  }
  s->heightValid[x] = 1;
  out->pending = 0;
  return true;
}

// Used where one side is measured twice: the intensity keeps the full window of src, although the
// height map of the same slot is cut to the right half.
bool copy_whole_intensity(ftpSurfaces* s, int x, const acmat* src, Outcome* out) {
  acmat* dst = &s->ac[x];
  int err = dm_resize_ac(dst, &src->window, 1, 1);
  if (err == 0) err = mt_copy_ac_frames(src, dst);
  if (err == 0) {
    s->acValid[x] = 1;
    return true;
  }
  out->message = errorNumToMessage(err);
  return false;
}

void clear(ftpSurfaces* s, int x) { s->acValid[x] = s->heightValid[x] = 0; }

}  // namespace

// With setup 10 and surfType 102, the left half goes to D and the right half to B. The target
// slots are cleared before cutting, so a failure halfway cannot leave an older surface marked
// valid.
int ftp_process_measurement(ftpSurfaces* s, int32_t setup, int surfType, int splitCoord, const windowInfo* camera,
                            const ftpMeasurement& m) {
  // The coordinate serves only as a yes or no; the cut itself comes from the camera width.
  if (splitCoord <= 0) {
    logMessage("cameraSplitFlag = NO\n");
    return kMsgFtpInternal;
  }
  windowInfo left{}, right{};
  if (int err = ftp_split_window(camera, &left, &right)) return errorNumToMessage(err);
  Outcome o;
  const bool ac = m.acValid && m.ac, cn = m.cnValid && m.cn;
  switch (setup) {
    case kFtpRightOne:
    case kFtpRightZero:
      clear(s, kFtpSurfA);
      if (ac && !cut_intensity(s, kFtpSurfA, m.ac, right, &o)) return o.message;
      if (cn && !cut_height(s, kFtpSurfA, m.cn, right, kMsgFtpNoRightData, &o)) return o.message;
      break;
    case kFtpBothOne:
    case kFtpBothZero:
      clear(s, kFtpSurfA);
      clear(s, kFtpSurfB);
      if (ac && (!cut_intensity(s, kFtpSurfA, m.ac, left, &o) || !cut_intensity(s, kFtpSurfB, m.ac, right, &o)))
        return o.message;
      if (cn && (!cut_height(s, kFtpSurfA, m.cn, left, kMsgFtpNoLeftData, &o) ||
                 !cut_height(s, kFtpSurfB, m.cn, right, kMsgFtpNoRightData, &o)))
        return o.message;
      break;
    case kFtpRightTwo: {
      if (surfType != 101 && surfType != 102) {
        logMessage("Internal error: surfaceType = %d\n", surfType);
        return kMsgFtpInternal;
      }
      const int x = surfType == 101 ? kFtpSurfA : kFtpSurfB;
      clear(s, x);
      if (ac && !copy_whole_intensity(s, x, m.ac, &o)) return o.message;
      if (cn && !cut_height(s, x, m.cn, right, kMsgFtpNoRightData, &o)) return o.message;
      break;
    }
    case kFtpBothTwo: {
      // New data for either measurement makes the old difference map stale, so it is sized to the
      // left half and marked invalid even if the surfType check below fails.
      if (int err = dm_resize_data(&s->dc, &left, 1)) return errorNumToMessage(err);
      s->dcValid = 0;
      if (surfType != 101 && surfType != 102) {
        logMessage("Internal error: surfaceType = %d\n", surfType);
        return kMsgFtpInternal;
      }
      const int l = surfType == 101 ? kFtpSurfC : kFtpSurfD, r = surfType == 101 ? kFtpSurfA : kFtpSurfB;
      clear(s, l);
      clear(s, r);
      if (ac && (!cut_intensity(s, l, m.ac, left, &o) || !cut_intensity(s, r, m.ac, right, &o))) return o.message;
      if (cn && (!cut_height(s, l, m.cn, left, kMsgFtpNoLeftData, &o) ||
                 !cut_height(s, r, m.cn, right, kMsgFtpNoRightData, &o)))
        return o.message;
      break;
    }
    default:
      break;
  }
  return o.pending ? errorNumToMessage(o.pending) : 0;
}

// The fitted planes are subtracted, not the raw maps: where D's plane is at 5 and C's at 3, DC
// holds 2. A return of 0 does not prove a result, so callers must look at dcValid.
int ftp_calc_dc(ftpSurfaces* s) {
  s->dcValid = 0;
  if (!s->heightValid[kFtpSurfC] || !s->heightValid[kFtpSurfD]) return 0;
  surfInfo planeD{}, planeC{};
  double rms = 0;
  int err = fi_fit_poly_surf(&s->height[kFtpSurfD], nullptr, 1, &planeD, &rms);
  if (err == 0) err = fi_fit_poly_surf(&s->height[kFtpSurfC], nullptr, 1, &planeC, &rms);
  // Applies when no cut has sized DC yet; it then takes C's window.
  if (err == 0 && s->dc.window.width == 0) err = dm_resize_data(&s->dc, &s->height[kFtpSurfC].window, 1);
  if (err == 0) err = mt_generate_fit_surface(&s->dc, &planeD);
  // Initialised outside the error chain, so the free below has a proper record to work on even
  // when an earlier step failed.
  datamat tmp;
  dm_init_data(&tmp);
  if (err == 0) err = dm_resize_data(&tmp, &s->dc.window, 0);
  if (err == 0) err = mt_generate_fit_surface(&tmp, &planeC);
  if (err == 0) err = mt_subtract_in_place(&s->dc, &tmp, -67108864, 67108863);
  dm_free_data(&tmp);
  if (err == 0) s->dcValid = 1;
  return err;
}

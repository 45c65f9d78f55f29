// The find operations of the mask adjustment manager that need no outside program.
#include <cmath>

#include "analysis/texture/regions/data_centre.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/testref/mask_adjust_mgr.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/record_owner.h"
#include "core/window.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "units/unit_table.h"
#include "views/params/num_pc.h"


namespace {

// The library error is first turned into a message number, since messageText looks texts up by
// that; the "%s" keeps any percent sign in the text from being read as a format.
rt::Object* library_message(int err) { return rt::CharString::sprintf("%s", messageText(errorNumToMessage(err))); }

// Answers 0.0 for a null model or one without the operation, so callers must treat 0 as unknown.
double model_double(rt::Object* model, rt::Sel op) {
  return model && model->respondsTo(op) ? model->perform(op).dbl() : 0.0;
}

// A setting in the unit asked for; no value stays no value.
double in_units(ParamCell* c, int32_t units) {
  // A missing cell, or one that is not numeric, ends as kNoValue just like an unset one.
  auto* n = c && c->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(c) : nullptr;
  if (!n || !n->dataValid() || is_no_value(n->number())) return kNoValue;
  return n->numberInUnits(units);
}

}  // namespace

// The centroid of the largest raised region of the plane-removed height map within a search
// window centred on the camera.
rt::Object* MaskAdjustMgr::findTargetByPeakRegion() {
  // Answers null on success, otherwise the message text to show.
  rt::Object* model = model_;
  const datamat* m = model && model->respondsTo(rt::sel<"datamatPtr">)
                         ? static_cast<const datamat*>(model->perform(rt::sel<"datamatPtr">).ptr())
                         : nullptr;
  if (!m) return library_message(ERR_INVALID_PARAM);
  const windowInfo wm = m->window;
  const double r = model_double(model, rt::sel<"lateralRes">);
  const double c = in_units(params_[mask_adjust::kPeakLoClip], kUnitQuors);
  takeCameraSize();
  const int32_t W = cameraWidth_, H = cameraHeight_;
  double sw = in_units(params_[mask_adjust::kPeakWinWidth], kUnitMeters), sh = in_units(params_[mask_adjust::kPeakWinHeight], kUnitMeters);
  // Zero stands for no limit: that axis keeps the full extent of the data window.
  if (!(sw > 0) || is_no_value(sw)) sw = 0;
  if (!(sh > 0) || is_no_value(sh)) sh = 0;
  // A window sized in metres cannot be placed without a pixel size.
  if ((sw > 0 || sh > 0) && !(r > 0)) return rt::CharString::sprintf("%s", " Cannot calculate result. ");
  windowInfo search = wm;
  if (sw > 0) {
    // Pixel centres run from 0 to W - 1, so the middle is (W - 1) / 2. With W 640, r 1 and sw 100,
    // the width is 100 and x is 319.5 - 50 + 0.5 = 270, leaving 270 columns on either side.
    const double cx = r * (W - 1) / 2;
    search.width = int16_t(sw / r + 0.5);
    search.x = int16_t(cx / r - search.width / 2 + 0.5);
  }
  if (sh > 0) {
    const double cy = r * (H - 1) / 2;
    search.height = int16_t(sh / r + 0.5);
    search.y = int16_t((H - 1) - cy / r - search.height / 2 + 0.5);
  }
  windowInfo within{};
  // A size under half a pixel rounds to 0 and is refused here too.
  if (search.width <= 0 || search.height <= 0 || wn_intersect(&search, &wm, &within))
    return rt::CharString::sprintf("%s", " Mask adjust peak search region does not intersect with data. ");
  // Levelling and clipping work on this extract, so the model's map keeps its heights.
  DataOwner work(within);
  if (int e = work.alloc()) return library_message(e);
  if (int e = mt_extract(m, &work.m)) return library_message(e);
  surfInfo fit{};
  if (int e = fi_fit_poly_surf(&work.m, nullptr, 1, &fit, nullptr)) return library_message(e);
  if (int e = mt_subtract_fit(&work.m, &work.m.window, &fit, 0, 0)) return library_message(e);
  // The valley is taken after the plane is removed, because the clip level is compared with the
  // levelled heights; a level at or below the valley skips the clip.
  peakvalInfo pv{};
  if (int e = pv_peakval(&work.m, nullptr, &pv)) return library_message(e);
  if (!is_no_value(c) && c > pv.valley)
    if (int e = mt_clip_below(&work.m, nullptr, int32_t(std::trunc(c)))) return library_message(e);
  double x = 0, y = 0, radius = 0;
  if (int e = mt_find_center(&work.m, &x, &y, &radius, CENTER_FILLED_CENTROID, 1)) return library_message(e);
  // Results are stored only after the last step that can fail, so an early return records none of
  // them.
  foundX_ = x;
  foundY_ = y;
  calcResultCenterCoords();
  if (attribs_[mask_adjust::kPeakLoClip]) static_cast<NumPC*>(attribs_[mask_adjust::kPeakLoClip])->numberInUnits(c, kUnitQuors);
  recordValue(mask_adjust::kPeakWinWidth, value(mask_adjust::kPeakWinWidth));
  recordValue(mask_adjust::kPeakWinHeight, value(mask_adjust::kPeakWinHeight));
  recordKey(mask_adjust::kMethod, mask_adjust::kPeakRegion);
  return nullptr;
}


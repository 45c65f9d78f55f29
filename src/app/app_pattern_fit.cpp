/*
 * Fits a cylinder to the height map and reads focus and tilt errors off it for a neighbouring
 * position. The fit is flipped to the stage's Y direction before it is evaluated, then sampled at
 * the target point for the focus and at four corners around it for the tilts. Without a usable map
 * or fit all three errors stay 0.
 */
#include "app/app_pattern_fit.h"

#include <cmath>

#include "analysis/surf_info_helpers.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/hooks.h"
#include "core/result_records.h"
#include "units/unit_functions.h"

ScFitPrediction sc_pat_predict_by_fit(const ScFitInputs& in) {
  ScFitPrediction out;
  if (!in.map || in.w <= 0 || in.h <= 0 || in.r == 0) return out;
  surfInfo fit{};
  if (const int err = fi_fit_poly_surf(in.map, nullptr, FIT_CYLINDER, &fit, nullptr); err != 0) {
    tb_printf("%s: fit error %s\n", "predictFocusTiltErrorsUsingFit", tb_err_name(err));
    return out;
  }
  // Rows of the map count down the field; the stage's Y counts up.
  surf_info_flip_y(&fit, in.h - 1);
  // With w = 1000, r = 2 and dx = 100, u is 500 + 50 = 550.
  const double u = in.w / 2 + in.dx / in.r, v = in.h / 2 + in.dy / in.r;
  const auto at = [&](double x, double y) {
    int32_t z = 0;
    (void)mt_fit_value_at(&fit, int32_t(x), int32_t(y), &z);
    return double(z) * in.k;
  };
  const double p = fit.offset * in.k, z = at(u, v);
  const double tilt = in.haveTilt ? in.dx * std::sin(in.rollDeg / 57.2957795131) + in.dy * std::sin(in.pitchDeg / 57.2957795131) : 0;
  const double scan = in.haveScan ? in.scanLength / 2 - p : 0;
  out.focusError = p - z + scan - tilt;
  const int32_t U = int32_t(u), V = int32_t(v), hw = in.w / 2, hh = in.h / 2;
  // The corners run round the field, so each slope averages the differences along two opposite
  // edges.
  const double z0 = at(U - hw, V - hh), z1 = at(U + hw, V - hh), z2 = at(U + hw, V + hh), z3 = at(U - hw, V + hh);
  const double tx = std::atan2((z1 - z0 + z2 - z3) / 2, in.r * (in.w + 1));
  const double ty = std::atan2((z2 + z3 - z0 - z1) / 2, in.r * (in.h + 1));
  constexpr int32_t kRadians = 36;
  out.tiltX = in.angUnit == kRadians ? tx : convert_angle_units(tx, kRadians, in.angUnit);
  out.tiltY = in.angUnit == kRadians ? ty : convert_angle_units(ty, kRadians, in.angUnit);
  return out;
}

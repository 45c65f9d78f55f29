/*
 * Measures a slider's pads by cutting the left, right and, where there is one, centre region out
 * of the source's pad data and fitting surfaces to them. The factory wires result children
 * straight to slots of value_, so filling a slot is all it takes to publish a number. process
 * blanks results and hands a Run to run, which gathers the inputs and fits the whole pad area,
 * then calls pads for the separate pads and shape for the derived figures. The order inside shape
 * matters: camber reads the fits in matrix orientation, and later steps need them flipped into
 * world orientation. The data is marked valid at the very end, so an early return leaves the cell
 * invalid.
 */
#include "cells/slider/pad_map_cell.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <tuple>

#include "analysis/slider/rail_rows.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/slider/slider_cell_params.h"
#include "cells/map_plots.h"
#include "cells/figure/flatness_results.h"
#include "cells/profiles/profile_result_cells.h"
#include "analysis/slider/slider_regions.h"
#include "cells/slider/ident_lists.h"
#include "core/errors.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/region_ops.h"
#include "core/window.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/map_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "results/numeric/roughness_results.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "results/unit_converters/unit_codes.h"

// Other cells ask for the fits and windows by these selector names, so a name changed here breaks
// its callers at run time, not when building.
TS_CLASS(MHPadDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &MHPadDC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("allSurfInfoPtr", allSurfInfoPtr),
         TS_OP("plnSurfInfoPtr", plnSurfInfoPtr), TS_OP("sphSurfInfoPtr", sphSurfInfoPtr),
         TS_OP("cylSurfInfoPtr", cylSurfInfoPtr), TS_OP("L_plnSurfInfoPtr", L_plnSurfInfoPtr),
         TS_OP("R_plnSurfInfoPtr", R_plnSurfInfoPtr), TS_OP("C_plnSurfInfoPtr", C_plnSurfInfoPtr),
         TS_OP("L_windowInfoPtr", L_windowInfoPtr), TS_OP("R_windowInfoPtr", R_windowInfoPtr),
         TS_OP("C_windowInfoPtr", C_windowInfoPtr), TS_OP("C_dataValid", C_dataValid));

namespace pad_map {
// The order is left, right, centre, the same as in pad_, padWindow_, padFit_ and kMessages. Centre
// must stay last, because on sliders without one the loops simply stop after two.
constexpr int16_t kIds[3] = {slider_code::kLeftAbs, slider_code::kRightAbs, slider_code::kCenterAbs};
// Message for the pad of the same index when its region is missing from the region map.
constexpr int32_t kMessages[3] = {208, 212, 205};

}  // namespace pad_map

// The inputs of one run, read once and handed from run to pads and shape, so that all steps work
// from the same slider state.
struct MHPadDC::Run {
  rt::Object* model = nullptr;
  rt::Object* source = nullptr;
  rt::Object* sliderMap = nullptr;
  int32_t message = 0;
  // R is the size of a pixel in metres and r the same step in height counts. nomLength is in
  // metres and avgLength in pixels, hence the factor R wherever avgLength is used as a length.
  double R = 0, r = 0, angle = 0, nomLength = 0, avgLength = 0;
  int32_t nomWidth = 0, type = 0;
  bool deskew = false, centre = false;
  windowInfo sliderWindow{};
  const shortmat* regions = nullptr;
  // Highest y coordinate, the value the y flips work from.
  int extent = 0;
  // Average widths of the left and right pads in pixels, kept for the camber height.
  double padWidth[2] = {0, 0};
  DataOwner outer;
  // A copy of the fit, turned by the slider angle when the slider map deskews.
  int turned(const surfInfo& in, surfInfo* out) const {
    *out = in;
    // Without deskew the plain copy is the answer and the call cannot fail; otherwise a nonzero
    // return means the turn failed and out must not be used.
    return deskew ? fi_rotate_surf_info(out, angle) : 0;
  }
  // A slope in counts per pixel over a pixel's width in counts gives an angle in radians: a
  // coefficient equal to r gives atan2(r, r), about 0.785 or 45 degrees.
  double tilt(double coef) const { return std::atan2(coef, r); }
};

// value_ has no initialiser of its own, so both constructors must fill it, or results would show
// garbage before the first run.
MHPadDC::MHPadDC() { std::fill(std::begin(value_), std::end(value_), kNoValue); }
MHPadDC::MHPadDC(rt::ArchiveInit a) : MatDC(a) { std::fill(std::begin(value_), std::end(value_), kNoValue); }

// Builds the cell with its save button and result tree. The linear converter is accepted to fit
// the shared selector but is not used.
MHPadDC* MHPadDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                        rt::Object* /*linear*/, rt::Object* height) {
  using namespace pad_map;
  auto* c = static_cast<MHPadDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_MH_PAD_MAT");
  c->height_ = height;
  // Owned by this cell and shared by the angle results; terminate frees it.
  c->angleCvtr_ = rt::make<AnUnCvtr>();
  auto* save = rt::make<ActPC>();
  save->labelSTR("Save Data")->identSTR("B_SAVE_DATA");
  save->client(c)->actionSelector(rt::sel<"saveData">);
  c->addActuator(save);
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(nullptr, model, kPixels,
                                                                                              lateral, kCounts, height);
  c->peakvalDC(pv);
  c->addChild(pv);
  // The two flatness groups differ only in the last argument.
  if (DataCell* f = MHFlatnessDC::make(nullptr, model, kCounts, height, 1)) c->addChild(f);
  if (DataCell* f = MHFlatnessDC::make(nullptr, model, kCounts, height, 0)) c->addChild(f);
  c->addChild(new_result(RaDC::staticClass(), model, kCounts, height));
  c->addChild(new_result(RmsDC::staticClass(), model, kCounts, height));
  c->addChild(NpDC::masterModelNew(nullptr, model));
  // Makes a result that reads its slot of value_ in place. It is also entered in results_, which
  // is what lets needed() find it by ident; a result made some other way would count as not
  // needed.
  auto field = [&](const char* label, const char* ident, int32_t units, Value v, int32_t menu = 3) {
    const bool angle = units == kRadians;
    NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, units,
                                                             angle ? c->angleCvtr_ : height);
    r->identSTR(ident)->labelSTR(label)->menuKey(menu);
    r->dataType('d');
    // The slot lives inside the cell, so the address holds for as long as the cell does.
    r->dataPtr(&c->value_[v]);
    if (angle) r->internalPrec(9);
    c->results_.push_back(r);
    return r;
  };
  for (auto [label, ident, v, menu] :
       {std::tuple{"Crown", "D_CROWN", kCrown, 3}, {"Crown 2", "D_CROWN_2", kCrown2, 3},
        {"Camber", "D_CAMBER", kCamber, 3}, {"Camber A", "D_CAMBER_A", kCamberA, 3},
        {"Camber B", "D_CAMBER_B", kCamberB, 3}, {"Camber C", "D_CAMBER_C", kCamberC, 3},
        {"CamberHt", "D_CAMBER_HEIGHT", kCamberHt, 3}, {"4PtTw", "D_FOUR_PT_TWIST", k4PtTw, 0},
        {"TwistHt", "D_TWIST_HEIGHT", kTwistHt, 3}, {"TwistHt (coef)", "D_TWIST_HT_COEF", kTwistHtCoef, 3},
        {"TwistHt (coef2)", "D_TWIST_HT_COEF2", kTwistHtCoef2, 3}})
    c->addChild(field(label, ident, kCounts, v, menu));
  for (auto [label, ident, v] : {std::tuple{"Twist", "D_TWIST", kTwist}, {"CmbAng (Avg)", "D_CMB_ANG_AVG", kCmbAngAvg},
                                 {"CmbAng (Median)", "D_CMB_ANG", kCmbAngMedian}})
    c->addChild(field(label, ident, kRadians, v));
  auto group = [&](const char* label, const char* ident) {
    auto* g = static_cast<MnuDC*>(MnuDC::masterModelNew(MnuDC::staticClass(), model));
    g->identSTR(ident)->labelSTR(label)->menuKey(3);
    return g;
  };
  MnuDC* heights = group("Pad AvgHt", "D_PADS_AVGHT");
  for (auto [label, ident, v] :
       {std::tuple{"Pad AvgHt", "D_PAD_AVERAGE_HGT", kPadAvgHt}, {"Pad AvgHt (left)", "D_LPAD_AVGHT", kPadAvgHtLeft},
        {"Pad AvgHt (right)", "D_RPAD_AVGHT", kPadAvgHtRight},
        {"Pad AvgHt (center)", "D_CPAD_AVGHT", kPadAvgHtCenter}}) {
    NumDC* r = field(label, ident, kCounts, v);
    // These results hang below a menu group rather than directly below this cell, so their data
    // source is set by hand.
    r->dataSource(c);
    heights->addChild(r);
  }
  c->addChild(heights);
  MnuDC* tilts = group("Pad Tilt", "D_PAD_TILT");
  for (auto [label, ident, v] :
       {std::tuple{"Pad Tilt Y", "D_PAD_YTILT", kPadTiltY}, {"Pad Tilt X", "D_PAD_XTILT", kPadTiltX},
        {"Pad Tilt Y (left)", "D_LPAD_YTILT", kLeftTiltY}, {"Pad Tilt X (left)", "D_LPAD_XTILT", kLeftTiltX},
        {"Pad Tilt Y (right)", "D_RPAD_YTILT", kRightTiltY}, {"Pad Tilt X (right)", "D_RPAD_XTILT", kRightTiltX},
        {"Pad Tilt Y (center)", "D_CPAD_YTILT", kCenterTiltY}, {"Pad Tilt X (center)", "D_CPAD_XTILT", kCenterTiltX}}) {
    NumDC* r = field(label, ident, kRadians, v);
    r->dataSource(c);
    tilts->addChild(r);
  }
  c->addChild(tilts);
  add_map_plots(c, model, lateral, height);
  return c;
}

NumDC* MHPadDC::result(const char* ident) const { return find_by_ident(results_, ident); }
// Tells shape whether a costly figure is wanted. An ident that is not in results_ counts as not
// wanted.
bool MHPadDC::needed(const char* ident) const {
  const NumDC* r = result(ident);
  return r && r->dataNeeded() != 0;
}
const rt::Class* MHPadDC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t MHPadDC::worldCoordExtent() const { return camera_extent(masterModel()); }

void MHPadDC::releasePads() {
  for (datamat& m : pad_) dm_free_data(&m);
}

// The pad matrices are separate allocations from the base class's map, so they are released here
// as well. The fits and values stay.
DataCell* MHPadDC::clear() {
  MatDC::clear();
  releasePads();
  return this;
}

// An inactive cell is left untouched. The centre flag falls together with the data, so that a
// reader of the centre pad does not go on with an old fit.
DataCell* MHPadDC::reset(int32_t flags) {
  if (!active()) return this;
  MatDC::reset(flags);
  cValid_ = 0;
  return this;
}

// results_ holds plain pointers to children, so it is emptied before the base class takes the cell
// down.
void MHPadDC::terminate() {
  releasePads();
  results_.clear();
  if (angleCvtr_) angleCvtr_->free();
  angleCvtr_ = nullptr;
  MatDC::terminate();
}

// Validity is dropped before anything is read, so whichever way run ends early, readers see no
// valid data.
DataCell* MHPadDC::process() {
  setDataValid(0);
  cValid_ = 0;
  // Twist, camber height and the camber angles are computed on demand and keep their values
  // until they are computed again.
  for (Value v : {kCrown, kCrown2, kCamber, kCamberA, kCamberB, kCamberC, kPadAvgHt, kPadAvgHtLeft, kPadAvgHtRight,
                  kPadAvgHtCenter, kTwistHt, kTwistHtCoef, kTwistHtCoef2, kPadTiltX, kPadTiltY, kLeftTiltX, kLeftTiltY,
                  kRightTiltX, kRightTiltY, kCenterTiltX, kCenterTiltY})
    value_[v] = kNoValue;
  Run r;
  r.model = masterModel();
  const int err = run(r);
  // A run that stops with neither error nor message is a quiet stop: the cell just stays invalid.
  slider_report(r.model, r.message, err);
  return this;
}

// Returns 0 both on success and when there is nothing to measure yet; the valid flag tells the two
// apart. A nonzero return is an error code or the number of a missing-pad message.
int MHPadDC::run(Run& r) {
  using namespace pad_map;
  r.source = dataSource();
  if (!r.source) return 0;
  // The request goes out before the validity check, giving the source the chance to bring its data
  // up to date first.
  if (dataRequestSelector() && r.source->respondsTo(dataRequestSelector())) r.source->perform(dataRequestSelector());
  if (slider_ask_int(r.source, dataValidSelector()) == 0) return 0;
  r.R = model_lateral_res(r.model);
  // The resolution is a divisor further down, so zero ends the run here.
  if (r.R == 0) return 0;
  r.r = convert_units(height_, r.R, kMetres, kCounts);
  // When the region map is invalid, the source's own error code is passed on.
  if (slider_ask_int(r.source, rt::sel<"regionMapValid">) == 0) return int(slider_ask_int(r.source, rt::sel<"regionMapErr">));
  // The slider map's lengths and pad heights are those of the same slider.
  r.angle = slider_ask_double(r.source, rt::sel<"sliderAngle">);
  r.sliderMap = slider_ask(r.model, rt::sel<"MHSliderDC">).obj();
  // Has to come before the lengths and heights are read, or they could belong to an earlier state
  // of the slider map.
  if (r.sliderMap && r.sliderMap->respondsTo(rt::sel<"requestData">)) r.sliderMap->perform(rt::sel<"requestData">);
  r.nomLength = slider_ask_double(r.sliderMap, rt::sel<"nomLength">);
  r.nomWidth = int32_t(slider_ask_int(r.sliderMap, rt::sel<"nomWidth">));
  r.avgLength = slider_ask_double(r.sliderMap, rt::sel<"avgLength">);
  r.deskew = slider_ask_int(r.sliderMap, rt::sel<"deskew">) != 0;
  // Copied by value; if no window is offered, the zeroed one stays.
  if (const auto* w = static_cast<const windowInfo*>(slider_ask(r.sliderMap, rt::sel<"windowInfoPtr">).ptr())) r.sliderWindow = *w;
  r.type = int32_t(slider_ask_int(r.source, rt::sel<"sliderType">));
  r.centre = slider_three_rail(r.type);
  // This type ends the run without an error and leaves the cell invalid.
  if (r.type == 14) return 0;
  r.regions = static_cast<const shortmat*>(slider_ask(r.source, rt::sel<"regionMap">).ptr());
  const auto* padData = static_cast<const datamat*>(slider_ask(r.source, dataSelector()).ptr());
  if (!r.regions || !r.regions->matrix || !padData || !padData->matrix) return ERR_INVALID_PARAM;
  // The low 16 bits hold the extent used for y; minus one gives the last coordinate, so 480
  // becomes 479.
  r.extent = int(worldCoordExtent() & 0xFFFF) - 1;
  const rt::Sel heights[4] = {rt::sel<"padAvgHt">, rt::sel<"padAvgHtLeft">, rt::sel<"padAvgHtRight">,
                              rt::sel<"padAvgHtCenter">};
  // Relies on the four average-height values standing next to each other in the enum, in the order
  // of the selectors above. A selector the slider map does not answer leaves its value at
  // kNoValue.
  for (int k = 0; k < 4; ++k)
    if (r.sliderMap && r.sliderMap->respondsTo(heights[k])) value_[kPadAvgHt + k] = slider_ask_double(r.sliderMap, heights[k]);
  // Each pad must be found in the region map.
  for (int k = 0; k < (r.centre ? 3 : 2); ++k)
    if (mt_find_region_window(r.regions, nullptr, kIds[k], kAllBits, &padWindow_[k]) != 0) return r.message = kMessages[k];
  // The pad data, its data window and its fits.
  if (int e = dm_resize_data(&map_, &padData->window, 1)) return e;
  // Blanked first, so that a point the copy does not write cannot keep a height from an earlier
  // run.
  mt_fill(&map_, kNoData);
  if (int e = mt_copy(padData, &map_)) return e;
  if (int e = mt_find_data_window(&map_, nullptr, &window_)) return e;
  if (int e = fi_fit_all_surfs(&map_, &window_, &all_)) return e;
  // Plane, sphere and cylinder fits, in that order.
  all_surf_info_split(&all_, nullptr, &fits_[0], &fits_[1], &fits_[2]);
  // The outer pads alone, for crown 2.
  if (r.centre) {
    // The copy keeps the full map window, so the outer pads stay at their coordinates and the same
    // y flip applies.
    r.outer.m.window = map_.window;
    if (int e = dm_alloc_data(&r.outer.m)) return e;
    mt_fill(&r.outer.m, kNoData);
    const int16_t outerIds[2] = {kIds[0], kIds[1]};
    if (int e = mt_copy_regions_data(&map_, r.regions, outerIds, 2, kAllBits, &r.outer.m)) return e;
  }
  if (int e = pads(r)) return e;
  return shape(r);
}

// Each pad cut out of the map under its region, its window shrunk to its data, and its
// plane in world orientation.
int MHPadDC::pads(Run& r) {
  using namespace pad_map;
  // padWindow_ enters as the region's window and leaves narrowed to the pad's actual data.
  for (int k = 0; k < (r.centre ? 3 : 2); ++k) {
    datamat& P = pad_[k];
    if (int e = dm_resize_data(&P, &padWindow_[k], 1)) return e;
    // Points of the window outside the region have to read as no data, or they would pull on the
    // pad's plane.
    mt_fill(&P, kNoData);
    if (int e = mt_copy_region_data(&map_, nullptr, r.regions, kIds[k], kAllBits, &P)) return e;
    if (int e = mt_find_data_window(&P, nullptr, &padWindow_[k])) return e;
    // Only the camber height uses widths, and it compares just the outer pads.
    if (k < 2) {
      sizeInfo size{};
      if (int e = mt_size_info(&P, &padWindow_[k], &size)) return e;
      r.padWidth[k] = size.avg_width;
    }
    double rms = 0;
    if (int e = fi_fit_poly_surf(&P, &padWindow_[k], 1, &padFit_[k], &rms)) return e;
  }
  // The flip is in place, which is sound only because the loop above makes new fits in each run; a
  // second flip would undo the first.
  for (int k = 0; k < (r.centre ? 3 : 2); ++k) surf_info_flip_y(&padFit_[k], r.extent);
  return 0;
}

// Turns the fits into figures. A failed turn in the tilt steps merely leaves those values unset,
// while one in the later steps ends the run with the data still invalid.
int MHPadDC::shape(Run& r) {
  using namespace pad_map;
  // The tilt of the whole pad area.
  surfInfo t{};
  // Flips a copy, because camber further down still needs fits_ as they were made.
  surfInfo plane = fits_[0];
  surf_info_flip_y(&plane, r.extent);
  if (r.turned(plane, &t) == 0) value_[kPadTiltX] = r.tilt(t.x_coef), value_[kPadTiltY] = r.tilt(t.y_coef);
  // The tilts of each pad; twist and camber angle from the outer ones.
  surfInfo tl{}, tr{};
  // Both outer pads must turn successfully, since twist and camber angle are differences between
  // them.
  if (r.turned(padFit_[0], &tl) == 0 && r.turned(padFit_[1], &tr) == 0) {
    value_[kLeftTiltX] = r.tilt(tl.x_coef), value_[kLeftTiltY] = r.tilt(tl.y_coef);
    value_[kRightTiltX] = r.tilt(tr.x_coef), value_[kRightTiltY] = r.tilt(tr.y_coef);
    surfInfo tc{};
    if (r.centre && r.turned(padFit_[2], &tc) == 0)
      value_[kCenterTiltX] = r.tilt(tc.x_coef), value_[kCenterTiltY] = r.tilt(tc.y_coef);
    // Left minus right: y tilts of 0.0003 and 0.0001 rad give a twist of 0.0002 rad.
    value_[kTwist] = value_[kLeftTiltY] - value_[kRightTiltY];
    value_[kCmbAngAvg] = value_[kLeftTiltX] - value_[kRightTiltX];
  }
  // Without a row where both pads have a slope there is no median angle.
  if (needed("D_CMB_ANG")) {
    // Starts as no value, so a call that stores nothing leaves the median unset.
    double a = kNoValue;
    rw_median_profile_diff(&pad_[0], &pad_[1], &a, r.r);
    value_[kCmbAngMedian] = a >= DBL_MAX ? kNoValue : a;
  }
  // Camber from the fit as made: neither flipped nor turned.
  const double Wp = r.nomWidth != 0 ? r.nomWidth : r.sliderWindow.width;
  // Length in pixels: a nominal 0.00125 m at 0.0000025 m per pixel gives 500. A nominal of 0 means
  // not set, and the slider window's size stands in.
  const double Lp = r.nomLength != 0 ? r.nomLength / r.R : r.sliderWindow.height;
  // Emptied in each run, so a band that is skipped below does not offer the fit of an earlier run.
  for (surfInfo& b : bandFits_) b = surfInfo{};
  if (fits_[2].npoints != 0) {
    // From the middle to an edge, half a width away, the parabola changes by x2 * (Wp / 2)^2; the
    // minus sign makes a dome positive. With x2 = -0.0004 and Wp = 400 the camber is 0.0004 *
    // 160000 / 4 = 16 counts.
    value_[kCamber] = -fits_[2].x2_coef * Wp * Wp / 4;
    windowInfo band{};
    wn_union(&padWindow_[0], &padWindow_[1], &band);
    // Whole rows only: a height of 100 gives bands of 33 rows, and the last row belongs to none.
    const int16_t third = int16_t(band.height / 3);
    band.height = third;
    const char* idents[3] = {"D_CAMBER_A", "D_CAMBER_B", "D_CAMBER_C"};
    for (int k = 0; k < 3; ++k) {
      // Moves on before the needed check, so that a skipped band does not shift the ones after it.
      // From y = 10 with 33 rows the bands start at 10, 43 and 76.
      if (k) band.y = int16_t(band.y + third);
      if (!needed(idents[k])) continue;
      double rms = 0;
      if (third > 0 && fi_fit_poly_surf(&map_, &band, 3, &bandFits_[k], &rms) == 0 && bandFits_[k].npoints != 0)
        value_[kCamberA + k] = -bandFits_[k].x2_coef * Wp * Wp / 4;
    }
  }
  // From here on the fits are in world orientation.
  all_surf_info_flip_y(&all_, r.extent);
  // bandFits_ are not flipped here and stay in matrix orientation.
  for (surfInfo& f : fits_) surf_info_flip_y(&f, r.extent);
  if (needed("D_TWIST_HEIGHT") && value_[kTwist] != kNoValue) {
    // Metres: the nominal length, or the average length in pixels times the pixel size. For
    // 0.00125 m and a twist of 0.0002 rad the height is 0.00000025 m before conversion to counts.
    const double L = r.nomLength != 0 ? r.nomLength : r.avgLength * r.R;
    value_[kTwistHt] = convert_units(height_, L * std::sin(value_[kTwist]), kMetres, kCounts);
  }
  surfInfo c{};
  if (needed("D_TWIST_HT_COEF") || needed("D_TWIST_HT_COEF2")) {
    if (int e = r.turned(fits_[2], &c)) return e;
    // The xy term over the full length and width. With Lp = 500, Wp = 400 and a coefficient of
    // 0.0001 this gives -20 counts, and the second figure gives +5, the term's height at the
    // corner half a length and half a width from the middle.
    value_[kTwistHtCoef] = -Lp * Wp * c.xy_coef;
    value_[kTwistHtCoef2] = value_[kTwistHtCoef] / -4.0;
  }
  // Turned again because the block above may have been skipped, leaving c empty.
  if (int e = r.turned(fits_[2], &c)) return e;
  // The same parabola rule as for camber, but along the length.
  value_[kCrown] = -c.y2_coef * Lp * Lp / 4;
  // The outer pads need their own fit only when there is a centre pad to leave out and the result
  // is wanted; otherwise crown 2 repeats crown.
  if (r.centre && needed("D_CROWN_2")) {
    if (int e = slider_crown_2(&r.outer.m, r.extent, r.deskew, r.angle, r.nomLength, r.R, &value_[kCrown2])) return e;
  } else {
    value_[kCrown2] = value_[kCrown];
  }
  // The higher of the two pads' edges above the slider's plane, signed by the camber angle.
  if (needed("D_CAMBER_HEIGHT")) {
    surfInfo tp{}, l{}, rt{};
    if (int e = r.turned(fits_[0], &tp)) return e;
    if (int e = r.turned(padFit_[0], &l)) return e;
    if (int e = r.turned(padFit_[1], &rt)) return e;
    const double a = r.tilt(tp.x_coef);
    // Angles between each pad and the plane of the whole pad area, so a tilt of the slider as a
    // whole cancels out.
    const double dL = std::fabs(r.tilt(l.x_coef) - a), dR = std::fabs(r.tilt(rt.x_coef) - a);
    // Rise across a pad's width in metres: 100 pixels of 0.0000025 m at 0.0004 rad give 0.0000001
    // m.
    const double hL = r.padWidth[0] * r.R * std::sin(dL), hR = r.padWidth[1] * r.R * std::sin(dR);
    const double h = hR > hL ? hR : hL;
    value_[kCamberHt] = convert_units(height_, h, kMetres, kCounts) * (value_[kCmbAngAvg] < 0 ? -1 : 1);
  }
  // The last step that can fail, so it stands before the valid flags.
  if (int e = pv_peakval(&map_, &window_, peakvalInfoPtr())) return e;
  setDataValid(1);
  // Set only on sliders with a centre pad, so readers must check this flag before they use the
  // centre fit or window.
  if (r.centre) cValid_ = 1;
  setDataStale(0);
  return 0;
}

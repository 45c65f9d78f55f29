// The second ABS geometry application: its own tree (the region model, the raw bar or slider
// intensity and height maps, the slider finder below the height map and the second full slider
// analysis below the finder, the scanning family's maps), its data-set menu, and the phase
// connection that first places the region model where the slider lies in the raw intensity and
// keeps only the phase inside the model's regions.
#include <cmath>
#include <cstdio>

#include "analysis/kernels/template_match.h"
#include "applications/app_families.h"
#include "applications/interferometer/procedure_apps.h"
#include "applications/microscope/pre_connect_extract.h"
#include "applications/microscope/slider_app_cells.h"
#include "cells/cell_makers.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/window.h"
#include "files/data_file/raw_save.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "views/params/sel_pc.h"

namespace {
// Message numbers are positive. pre_connect_extract returns them as they are and returns library
// errors negated, so the sign tells its caller which kind it has.
constexpr int32_t kMsgAbs2AcqParmsNotSet = 23;
constexpr int32_t kMsgInvalidExtractMode = 654;
constexpr int32_t kMsgModelResolution = 735;
constexpr int32_t kMsgSliderNotFound = 213;
constexpr int32_t kPhMatOptions = 103, kPhMatResults = 31, kPhMatPlots = 5;

bool debugging2() { return (startupSettings.diagnosticOptions & kDiagDebugPreConnect) != 0; }

// The last argument is a printf format that must hold exactly one %s, for the file name. A failed
// write is only reported on the console and never changes the result of the connection.
void debug_save2(const datamat* m, const char* file, const char* line) {
  if (!debugging2()) return;
  tb_printf(line, file);
  if (u_save_data(m, file)) tb_printf("Could not write %s\n", file);
}
}  // namespace

App* MagHdApp2::newMagHd2(const rt::Class* cls) {
  App* app = newMicroscope(cls ? cls : staticClass());
  if (!app) return nullptr;
  app->labelSTR("ABS Geometry 2 Application");
  return app;
}

// Not the inherited tree: only these cells exist, each one of the application's data sets.
App* MagHdApp2::createChildren() {
  // Besides being shown, this cell supplies the region map, the intensity template and the lateral
  // resolution that extractSlider reads.
  cells_[kRegionModel] = procedure::attach(this, make_cell("RegionModelDC", rt::sel<"masterModel:">, {this}), this);
  DataCell* iy = procedure::intensity_map(this);
  if (iy) iy->labelSTR("Raw Bar/Slider Intensity Map");
  cells_[kRawIntensity] = iy;
  cells_[kRawIntensityProfile] =
      iy ? procedure::attach(this,
                             make_cell("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                                       {this, units().lateralUnitsConverter(), rt::Value()}),
                             iy, "Raw Bar/Slider Intensity Profile")
         : nullptr;
  // The raw map offers no sphere or cylinder removal: a slider bar is levelled by its plane.
  DataCell* raw = make_cell("PhMatDC", rt::sel<"masterModel:options:results:plots:">,
                            {this, rt::Value(int64_t{kPhMatOptions}), rt::Value(int64_t{kPhMatResults}),
                             rt::Value(int64_t{kPhMatPlots})});
  if (raw) {
    // The raw height map shows the application's connected map, which for this application may
    // already have been cut down to the model's regions by phaseConnect.
    raw->dataSelector(rt::sel<"cnmatPtr">);
    if (auto* remove = static_cast<SelPC*>(raw->perform(rt::sel<"removeTypePC">).obj())) remove->removeKey(2)->removeKey(3);
  }
  cells_[kRawHeight] = procedure::attach(this, raw, this, "Raw Bar/Slider Map");
  cells_[kRawHeightProfile] = slider_app::profile(this, cells_[kRawHeight], "Raw Bar/Slider Profile");
  // The raw map, the finder and the full analysis form a chain in which each cell is the data
  // source of the next. A missing link leaves all later slots null, and the profile with them.
  DataCell* finder = cells_[kRawHeight] ? make_cell("MHSliderFindDC", rt::sel<"masterModel:">, {this}) : nullptr;
  if (finder) finder->dataSource(cells_[kRawHeight]);
  cells_[kFinder] = finder ? procedure::attach(this, finder, cells_[kRawHeight], "Slider Find Map") : nullptr;
  DataCell* all = cells_[kFinder] ? make_cell("MHSliderAll2DC", rt::sel<"masterModel:">, {this}) : nullptr;
  if (all) all->dataSource(cells_[kFinder]);
  cells_[kSliderAll] = all ? procedure::attach(this, all, cells_[kFinder], "Slider Map (All)") : nullptr;
  cells_[kSliderAllProfile] = slider_app::profile(this, cells_[kSliderAll], "Slider Profile (All)");
  slider_app::scan_cells(this, &cells_[kScanFocusIntensity], &cells_[kScanFocusHeight], &cells_[kRampSlope]);
  return this;
}

rt::OrdCltn* MagHdApp2::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  // Same rule as in the first ABS application: the ramp map is listed only while diagnostics are
  // enabled.
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  return procedure::grouped_data_set_menu(
      op, receiver,
      {{"Region Model", {{nullptr, cells_[kRegionModel]}}},
       {"Raw Bar/Slider Intensity", {{"Map", cells_[kRawIntensity]}, {"Profile", cells_[kRawIntensityProfile]}}},
       {"Raw Bar/Slider", {{"Map", cells_[kRawHeight]}, {"Profile", cells_[kRawHeightProfile]}}},
       {"Slider Find", {{"Map", cells_[kFinder]}}},
       {"Slider (All)", {{"Map", cells_[kSliderAll]}, {"Profile", cells_[kSliderAllProfile]}}},
       {"Ramp Slope", {{"Map", diag ? cells_[kRampSlope] : nullptr}}},
       {"Scan Focus Diagnostics",
        {{"Intensity Map", cells_[kScanFocusIntensity]}, {"Height Map", cells_[kScanFocusHeight]}}}});
}

// The measurement's choice of pre-connect extraction, handed to the connection with the raw
// intensity as its guide: none, the model placed at the camera's centre, or the model searched for.
App* MagHdApp2::createParameters() {
  // The base class has to run first, since the phase parameter looked up next is expected from it.
  // If the lookup finds nothing, the choice is simply not added.
  VexorApp::createParameters();
  if (auto* phase = static_cast<ParamCell*>(lookupCell("APP/P_PHASE")))
    phase->addChild(SelPC::withEntries("P_CONNECT_OPTION", "Pre-Connect Extract:",
                                       {{0, "Off"}, {4, "Centered Model"}, {5, "Located Model"}})
                        ->selectionKey(0));
  return this;
}

DataCell* MagHdApp2::refTiltDC() {
  DataCell* all = cells_[kSliderAll];
  // Null when the full analysis was not created or does not answer the selector.
  return all && all->respondsTo(rt::sel<"refTiltDC">) ? all->perform(rt::sel<"refTiltDC">).as<DataCell>() : nullptr;
}

// The raw height map reads the editor's mask: it follows the editor.
App* MagHdApp2::addMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor; editor && cells_[kRawHeight]) editor->addDependent(cells_[kRawHeight]);
  return this;
}

App* MagHdApp2::removeMaskEditorChildDependents() {
  // Must name the same cell as the registration above, or the height map would go on following the
  // editor.
  if (rt::Object* editor = windows().maskEditor; editor && cells_[kRawHeight]) editor->removeDependent(cells_[kRawHeight]);
  return this;
}

// Locates the region model, lays it over the phase map and masks away the phase outside it.
// Returns 0, a positive message number, or a negated library error. The phase is touched only by
// the masking near the end, so a failed check or search leaves it as it was, and found is written
// only on success.
int32_t pre_connect_extract(const PreConnectModel& model, double lateralRes, const datamat* intensity, int32_t mode,
                            datamat* phase, SliderLocation* found) {
  const bool debug = debugging2();
  // Template and camera must share a pixel size, because the model is placed pixel for pixel
  // without scaling. The tolerance is absolute: 1.000e-6 against 1.005e-6 differs by 5e-9 and
  // passes, while 1.000e-6 against 1.020e-6 differs by 2e-8 and is refused.
  if (std::fabs(model.lateralRes - lateralRes) > 1e-8) return kMsgModelResolution;
  const datamat* regions = model.regions;
  if (!regions || !regions->matrix) return -ERR_INVALID_PARAM;
  // The one-bit mask covers the phase map's window, not the model's, so that it can be applied to
  // the whole phase map.
  MaskOwner M(phase->window);
  M.m.bits = 1;
  if (int e = M.alloc()) return -e;
  // Stays empty until the regions are rotated or copied into it; the test of its matrix further
  // down depends on that.
  DataOwner R;
  if (debug) tb_printf("Writing raw intensity matrix to %s\n", "iymat.dat");
  if (debug && u_save_data(intensity, "iymat.dat")) tb_printf("Could not write %s\n", "iymat.dat");
  SliderLocation at;
  if (mode == 4) {
    // No search: the model sits at the centre of the camera, unturned; the score is taken as a
    // perfect match.
    at.score = 1.0;
    wn_center_d(&intensity->window, &at.x, &at.y);
  } else {
    // Only rotation mode 2 searches over angles. With a maximum of 180 and a step of 0.1 the
    // search runs from -180 to 180 in tenths; in other modes range and step are both 0 and the
    // template is tried unturned.
    const bool turn = model.rotationMode == 2;
    const double range = turn ? model.rotAngMax : 0.0, step = turn ? model.rotAngRes : 0.0;
    // The intensity template is needed only for the search, so a model without one can still be
    // used in the centred mode.
    if (!model.intensity || !model.intensity->matrix) return -ERR_INVALID_PARAM;
    if (int e = mt_match_template(intensity, &intensity->window, model.intensity, -range, range, step,
                                  model.initialSampling < 1 ? 1 : model.initialSampling,
                                  model.finalSampling < 1 ? 1 : model.finalSampling, 1, &at.score, &at.x, &at.y,
                                  &at.angle))
      return -e;
    if (debug) tb_printf("corr   = %5.3f\n", at.score);
    // A score equal to the threshold is accepted: with 0.5 set, 0.5 passes and 0.49 gives the
    // not-found message.
    if (model.threshold > at.score) {
      if (debug) tb_printf("correlation is less than threshold %5.3f\n", model.threshold);
      return kMsgSliderNotFound;
    }
    if (debug) {
      tb_printf("locX   = %5.2f\n", at.x);
      tb_printf("locY   = %5.2f\n", at.y);
      tb_printf("rotAng = %5.2f\n", at.angle);
    }
    // The regions are turned to match the slider, so the phase itself needs no resampling. The
    // result goes into R, and the model's own map stays unturned.
    if (turn && at.angle != 0) {
      if (int e = mt_rotate_about_center(regions, &R.m, at.angle)) return -e;
    }
  }
  // Reached with R empty in the centred mode or when no turn was needed. A copy is required
  // because the window origin is overwritten next, and the model must keep its own for the
  // following measurement.
  if (!R.m.matrix) {
    if (int e = R.alloc(regions->window)) return -e;
    if (int e = mt_copy(regions, &R.m)) return -e;
  }
  // Converts the centre into a corner, rounded to the nearest pixel. For a centre at 100.3 and a
  // width of 50, 100.3 - 25 + 0.5 = 75.8, so x becomes 75. The width is R's own, which counts
  // after a rotation because the turned map may differ in size from the model.
  R.m.window.x = int16_t(std::floor(at.x - R.m.window.width / 2.0 + 0.5));
  R.m.window.y = int16_t(std::floor(at.y - R.m.window.height / 2.0 + 0.5));
  debug_save2(&R.m, "rgmat.dat", "Writing region mat to %s\n");
  // The mask starts empty, is set where the placed model and the phase window overlap, then loses
  // the points where the region map is invalid. The order matters: clearing before setting would
  // let the gaps between regions back in.
  mt_fill_mask(&M.m, 0);
  windowInfo both{};
  if (int e = wn_intersect(&M.m.window, &R.m.window, &both)) return -e;
  if (int e = mt_set_mask_window(&M.m, &both, 1)) return -e;
  if (int e = mt_clear_mask_where_invalid(&R.m, &M.m)) return -e;
  if (int e = mt_mask_data(&M.m, phase)) return -e;
  debug_save2(phase, "cvmat.dat", "Writing masked cvmat to %s\n");
  *found = at;
  return 0;
}

// The model and the finder's settings as the application's cells answer them.
int32_t MagHdApp2::extractSlider(datamat* intensity, int32_t mode, datamat* phase) {
  auto& ap = *static_cast<acqParms*>(acqParmsPtr());
  rt::Object* model = cells_[kRegionModel];
  rt::Object* finder = cells_[kFinder];
  // Cells are asked by selector and may be absent or not answer; a map then becomes null and a
  // number takes the given default.
  auto ptr = [](rt::Object* o, rt::Sel s) {
    return o && o->respondsTo(s) ? static_cast<const datamat*>(o->perform(s).ptr()) : nullptr;
  };
  auto num = [](rt::Object* o, rt::Sel s, double none) { return o && o->respondsTo(s) ? o->perform(s).dbl() : none; };
  PreConnectModel m;
  m.regions = ptr(model, rt::sel<"regionMatPtr">);
  m.intensity = ptr(model, rt::sel<"intensMatPtr">);
  // A model that reports no resolution counts as 0, which the resolution check rejects for any
  // camera pixel size above 1e-8.
  m.lateralRes = num(model, rt::sel<"lateralRes">, 0);
  m.rotationMode = int32_t(num(finder, rt::sel<"rotationMode">, 0));
  m.rotAngMax = num(finder, rt::sel<"rotAngMax">, 180);
  m.rotAngRes = num(finder, rt::sel<"rotAngRes">, 0.1);
  m.threshold = num(finder, rt::sel<"corrThreshold">, 0.5);
  m.initialSampling = int32_t(num(finder, rt::sel<"initialSampling">, 1));
  m.finalSampling = int32_t(num(finder, rt::sel<"finalSampling">, 1));
  SliderLocation at;
  const int32_t r = pre_connect_extract(m, ap.lateral_res, intensity, mode, phase, &at);
  // On failure the score, location and angle in the acquisition record are left alone. Since
  // phaseConnect has already cleared slider_found, that flag must be read before the other slider
  // fields.
  if (r) return r;
  ap.slider_found = 1;
  ap.slider_corr = at.score;
  ap.slider_loc_x = at.x;
  ap.slider_loc_y = at.y;
  ap.slider_rot_ang = at.angle;
  return 0;
}

int32_t MagHdApp2::phaseConnect(datamat* intensity, int32_t extractMode, datamat* phase, datamat* out,
                                connectParms* parms, regionList* list, shortmat* regionMap) {
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  // The record must be filled in before connecting, because extractSlider compares its lateral
  // resolution with the model's.
  if (!ap->valid) {
    tb_printf("phaseConnect:::::::: masterModel acqParms structure not set\n");
    return kMsgAbs2AcqParmsNotSet;
  }
  const bool debug = debugging2();
  // Cleared on each run, so a connection without extraction, or one that fails, does not carry
  // over an earlier find.
  ap->slider_found = 0;
  if (debug) {
    tb_printf("Debug info for %s phaseConnect method\n", isA()->name());
    // Old debug files are removed first, so that the files present afterwards come from this run
    // and show how far it got.
    for (const char* f : {"iymat.dat", "rgmat.dat", "cvmat.dat", "cnmat.dat"}) std::remove(f);
  }
  int32_t message = 0;
  // Extraction needs a raw intensity map, analysis mode 2 and a chosen option; otherwise the whole
  // phase map goes straight to the connection.
  if (intensity && analysisMode() == 2 && extractMode != 0) {
    // 4 and 5 are the keys of the centred and located entries made in createParameters, and the
    // two places must agree. A mode of 3, for example, ends with the invalid-mode message and no
    // connection.
    if (extractMode != 4 && extractMode != 5) {
      message = kMsgInvalidExtractMode;
    } else if (const int32_t r = extractSlider(intensity, extractMode, phase); r > 0) {
      message = r;
    } else if (r < 0) {
      // The sign is turned back before the lookup: a result of -7 is looked up as library error 7.
      message = errorNumToMessage(-r);
    }
  }
  // The inherited connection runs only if extraction succeeded or was not asked for. It receives
  // the same phase map, by now masked in place, so it connects only what lies inside the regions.
  if (!message) {
    message = App2::phaseConnect(intensity, extractMode, phase, out, parms, list, regionMap);
    if (!message) debug_save2(out, "cnmat.dat", "Writing cnmat to %s\n");
  }
  if (debug) {
    if (message)
      tb_printf("Error:%s\n", messageText(message));
    else
      tb_printf("OK\n");
  }
  return message;
}

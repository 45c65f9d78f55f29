// The ABS geometry application's own cell tree: the intensity map, the full slider analysis over
// the connected map with the slider map of its rails, the rail maps, the pad map and the
// composite recession, ski-jump and TPC analyses below it, and the scan-focus and ramp-slope maps
// of the scanning family.
#include "applications/app_families.h"
#include "applications/interferometer/procedure_apps.h"
#include "applications/microscope/slider_app_cells.h"
#include "cells/cell_makers.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"

namespace {
// Unit codes handed to the scan-focus makers: both maps use the first laterally, and the height
// map uses the second for its heights.
constexpr int32_t kPixels = 101, kAngstroms = 11;
}  // namespace

DataCell* slider_app::profile(App* app, DataCell* map, const char* label) {
  // A missing map gives a missing profile, which lets callers pass a slot straight in and store
  // the result without testing either. MagHdApp2 builds its profiles through this function too.
  if (!map) return nullptr;
  return procedure::attach(
      app,
      make_cell("PhSlcDC", rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
                {app, app->units().lateralUnitsConverter(), app->units().lateralSpatFreqUnitsConverter(), app->units().heightUnitsConverter()}),
      map, label);
}

void slider_app::scan_cells(App* app, DataCell** intensity, DataCell** height, DataCell** ramp) {
  // Without the scan feature the three outputs are not written, so the caller's slots keep
  // whatever they held before the call.
  if (!app->appFeaturesPtr()->scanFeature) return;
  *intensity = procedure::attach(
      app,
      make_cell("ScanFocusIyMatDC", rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:">,
                {app, rt::Value(int64_t{kPixels}), app->units().scanFocusLateralUnitsConverter()}),
      app, "Scan Focus Intensity Map");
  *height = procedure::attach(
      app,
      make_cell("ScanFocusPhMatDC",
                rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">,
                {app, rt::Value(int64_t{kPixels}), app->units().scanFocusLateralUnitsConverter(),
                 rt::Value(int64_t{kAngstroms}), app->units().linearUnitsConverter()}),
      app, "Scan Focus Height Map");
  DataCell* r = make_cell("RampSlopeMatDC", rt::sel<"masterModel:">, {app});
  if (r) {
    // The ramp map has its own data and validity selectors, both answered by the application it is
    // attached to. With diagnostics off it is still created, but its menu key is cleared, and the
    // data-set menus leave it out by the same setting.
    r->dataSelector(rt::sel<"rampSlopeMatPtr">)->dataValidSelector(rt::sel<"rampSlopeDataValid">);
    if (!startupSettings.diagnosticsEnabled) r->menuKey(0);
  }
  *ramp = procedure::attach(app, r, app);
}

// The slider cells act on the slider only in analysis mode 1, which this application always has.
App* MagHdApp::newMagHd(const rt::Class* cls) {
  App* app = newMicroscope(cls ? cls : staticClass());
  if (!app) return nullptr;
  app->labelSTR("ABS Geometry Application");
  return app;
}

// Not the inherited tree: only these cells exist, each one of the application's data sets.
App* MagHdApp::createChildren() {
  // The converters are fetched once and shared by the cells below, so the maps and their profiles
  // are shown in the same units.
  rt::Object* lateral = units().lateralUnitsConverter();
  rt::Object* linear = units().linearUnitsConverter();
  rt::Object* height = units().heightUnitsConverter();
  const auto threeConverters = rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:">;
  auto profile = [this](DataCell* map, const char* label) { return slider_app::profile(this, map, label); };
  DataCell* iy = procedure::intensity_map(this);
  cells_[kIntensity] = iy;
  // The empty last argument means that no height converter is supplied, since intensities are not
  // heights.
  cells_[kIntensityProfile] =
      iy ? procedure::attach(this,
                             make_cell("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                                       {this, lateral, rt::Value()}),
                             iy, "Intensity Profile")
         : nullptr;
  DataCell* fringes = make_cell("SynthFrMatDC", rt::sel<"masterModel:">, {this});
  if (fringes) fringes->dataSelector(rt::sel<"datamatPtr">);
  cells_[kFringes] = procedure::attach(this, fringes, this);
  // Root of the slider branch. The ABS map, the pad map and the three analyses are made only if
  // this cell exists, whereas the intensity, fringe and scan cells do not depend on it.
  DataCell* all = make_cell("MHSliderAllDC", threeConverters, {this, lateral, linear, height});
  // The full map reads the application's connected map through "cnmatPtr"; the cells below it read
  // "datamatPtr" or a selector of their own from their parent.
  if (all) all->dataSelector(rt::sel<"cnmatPtr">);
  cells_[kSliderAll] = procedure::attach(this, all, this, "Slider Map (All)");
  cells_[kSliderAllProfile] = profile(cells_[kSliderAll], "Slider Profile (All)");
  // Each level is made only if its parent slot is filled. If this cell cannot be made, the three
  // rails and their profiles stay null too, but the pad map and the analyses remain, as they hang
  // from the full map.
  DataCell* map = cells_[kSliderAll] ? make_cell("MHSliderDC", threeConverters, {this, lateral, linear, height}) : nullptr;
  if (map) map->dataSelector(rt::sel<"datamatPtr">);
  cells_[kSliderMap] = map ? procedure::attach(this, map, cells_[kSliderAll], "Slider Map (ABS)") : nullptr;
  cells_[kSliderMapProfile] = profile(cells_[kSliderMap], "Slider Profile (ABS)");
  // Each rail cut out of the slider map under its window; the centre rail only where there is one.
  const struct {
    const char *label, *ident, *profile;
    rt::Sel data, window;
    bool centre;
    // The rail map goes into this slot and its profile into slot + 1, so in the slot enumeration
    // each rail's profile must directly follow its map. For kLeftRail the profile has to land on
    // kLeftRailProfile, where dataSetMenu looks for it.
    int slot;
  } rails[] = {
      {"Left ABS Map", "D_TL_RAIL_MAT", "Left ABS Profile", rt::sel<"L_datamatPtr">, rt::sel<"L_windowInfoPtr">, false, kLeftRail},
      {"Right ABS Map", "D_BR_RAIL_MAT", "Right ABS Profile", rt::sel<"R_datamatPtr">, rt::sel<"R_windowInfoPtr">, false, kRightRail},
      {"Center ABS Map", "D_C_RAIL_MAT", "Center ABS Profile", rt::sel<"C2_datamatPtr">, rt::sel<"C2_windowInfoPtr">, true, kCenterRail}};
  for (const auto& rail : rails) {
    DataCell* c = cells_[kSliderMap] ? make_cell("MHRailDC", threeConverters, {this, lateral, linear, height}) : nullptr;
    if (c) {
      // The three rails are cells of one class, so each needs its own identifier to be told apart.
      c->identSTR(rail.ident);
      c->dataSelector(rail.data);
      // The left and right rails keep the default validity selector; only the centre rail has a
      // validity of its own, separate from that of the slider map.
      if (rail.centre) c->dataValidSelector(rt::sel<"C2_dataValid">);
      // The cell is given the selector rather than a window record, paired with the data selector
      // of the same rail. The L_, R_ and C2_ prefixes must match within a table row, or a rail
      // would be cut with another rail's window.
      c->perform(rt::sel<"windowInfoSelector:">, rail.window);
    }
    cells_[rail.slot] = c ? procedure::attach(this, c, cells_[kSliderMap], rail.label) : nullptr;
    cells_[rail.slot + 1] = profile(cells_[rail.slot], rail.profile);
  }
  // The pads come from the full slider map, not the ABS map, and have a validity selector of their
  // own.
  DataCell* pads = cells_[kSliderAll] ? make_cell("MHPadDC", threeConverters, {this, lateral, linear, height}) : nullptr;
  if (pads) pads->identSTR("D_PAD_MAT")->dataSelector(rt::sel<"padDataPtr">)->dataValidSelector(rt::sel<"padValid">);
  cells_[kPads] = pads ? procedure::attach(this, pads, cells_[kSliderAll], "Pad Map") : nullptr;
  cells_[kPadsProfile] = profile(cells_[kPads], "Pad Profile");
  const struct {
    const char *cls, *label;
    int slot;
  } analyses[] = {{"CMHRecDC", "Composite Recession", kComposite}, {"SkiJmpDC", "Ski Jump", kSkiJump}, {"TpcDC", "TPC", kTpc}};
  // These analyses also read the full slider map. They get no profile, so each fills a single
  // slot.
  for (const auto& a : analyses) {
    DataCell* c = cells_[kSliderAll] ? make_cell(a.cls, threeConverters, {this, lateral, linear, height}) : nullptr;
    if (c) c->dataSelector(rt::sel<"datamatPtr">);
    cells_[a.slot] = c ? procedure::attach(this, c, cells_[kSliderAll], a.label) : nullptr;
  }
  slider_app::scan_cells(this, &cells_[kScanFocusIntensity], &cells_[kScanFocusHeight], &cells_[kRampSlope]);
  return this;
}

rt::OrdCltn* MagHdApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  // Read on each call, so the ramp entry follows the current setting, not the one in force when
  // the tree was built.
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  // The groups are built from the slots as they stand, and a slot may be null when its cell was
  // not made. A null label marks a group with a single cell that needs no submenu name of its own.
  return procedure::grouped_data_set_menu(
      op, receiver,
      {{"Intensity", {{"Map", cells_[kIntensity]}, {"Profile", cells_[kIntensityProfile]}, {"Synthetic Fringes", cells_[kFringes]}}},
       {"Slider (All)", {{"Map", cells_[kSliderAll]}, {"Profile", cells_[kSliderAllProfile]}}},
       {"Slider (ABS)", {{"Map", cells_[kSliderMap]}, {"Profile", cells_[kSliderMapProfile]}}},
       {"Left ABS", {{"Map", cells_[kLeftRail]}, {"Profile", cells_[kLeftRailProfile]}}},
       {"Right ABS", {{"Map", cells_[kRightRail]}, {"Profile", cells_[kRightRailProfile]}}},
       {"Center ABS", {{"Map", cells_[kCenterRail]}, {"Profile", cells_[kCenterRailProfile]}}},
       {"Pad Data", {{"Map", cells_[kPads]}, {"Profile", cells_[kPadsProfile]}}},
       {"Composite Recession", {{nullptr, cells_[kComposite]}}},
       {"Ski Jump", {{nullptr, cells_[kSkiJump]}}},
       {"TPC", {{nullptr, cells_[kTpc]}}},
       {"Ramp Slope", {{"Map", diag ? cells_[kRampSlope] : nullptr}}},
       {"Scan Focus Diagnostics",
        {{"Intensity Map", cells_[kScanFocusIntensity]}, {"Height Map", cells_[kScanFocusHeight]}}}});
}

DataCell* MagHdApp::refTiltDC() {
  DataCell* all = cells_[kSliderAll];
  // The tilt reference belongs to the full slider analysis, which is asked for it by selector; the
  // answer is null when that cell is missing or does not know the selector.
  return all && all->respondsTo(rt::sel<"refTiltDC">) ? all->perform(rt::sel<"refTiltDC">).as<DataCell>() : nullptr;
}

// The slider analysis reads the editor's mask: it follows the editor, nothing else does.
App* MagHdApp::addMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor; editor && cells_[kSliderAll]) editor->addDependent(cells_[kSliderAll]);
  return this;
}

App* MagHdApp::removeMaskEditorChildDependents() {
  // Mirrors the registration above: same editor, same cell. It has to run while windows() still
  // holds that editor, otherwise nothing is removed.
  if (rt::Object* editor = windows().maskEditor; editor && cells_[kSliderAll]) editor->removeDependent(cells_[kSliderAll]);
  return this;
}

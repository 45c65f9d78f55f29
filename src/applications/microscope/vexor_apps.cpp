// The microscope family: VexorApp and its applications.
#include "applications/app_families.h"

#include <string>

#include "applications/interferometer/procedure_apps.h"
#include "cells/cell_makers.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "results/unit_converters/height_cvtrs.h"
#include "units/unit_table.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"

using F = appFeatures;

// Each class is registered here with a table that ties selector text to C++ methods, so senders
// that hold just a selector can reach it through respondsTo and perform. The text, not the method
// name, is the contract: "new" leads to a different factory in each class, and "MHSliderDC" leads
// to sliderMap. Renaming a method is harmless while its selector stays, but changing a selector
// breaks whoever sends it.
TS_LEAST_APP_CLASS(VexorApp, App2, TS_FACTORY("new", newMicroscope), TS_OP("saveDataTo:", saveDataTo), TS_OP("saveDataTo:as:with:", saveDataToAsWith),
                   TS_OP("topSurfMatAryIndex", topSurfMatAryIndex), TS_OP("thicknessMatAryIndex", thicknessMatAryIndex),
                   TS_OP("secSurfMatAryIndex", secSurfMatAryIndex));
TS_LEAST_APP_CLASS(MagHdApp, VexorApp, TS_FACTORY("new", newMagHd),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu), TS_OP("MHSliderAllDC", sliderAll),
                   TS_OP("MHSliderDC", sliderMap));
TS_LEAST_APP_CLASS(MagHdApp2, VexorApp, TS_FACTORY("new", newMagHd2),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu), TS_OP("regionModelDC", regionModelDC),
                   TS_OP("rawIntensMatDC", rawIntensMatDC), TS_OP("rawHeightMatDC", rawHeightMatDC),
                   TS_OP("MHSliderFindDC", sliderFindDC), TS_OP("MHSliderAllDC", sliderAll),
                   TS_OP("MHSliderDC", sliderMap));
// The selector "intensDataCell" is bound to freshIntensDataCell, so a sender of that message makes
// the intensity map request its data again instead of just reading a stored pointer.
// MRPoleTipRecApp, registered next, has no such entry in its table.
TS_LEAST_APP_CLASS(PoleTipRecApp, VexorApp, TS_FACTORY("new", newPoleTipRec), TS_OP("poleRegionOffset", poleRegionOffset),
                   TS_OP("poleTipRecMat1DC", poleTipRecMat1DC), TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu),
                   TS_OP("intensDataCell", freshIntensDataCell));
TS_LEAST_APP_CLASS(MRPoleTipRecApp, VexorApp, TS_FACTORY("new", newMRPoleTipRec), TS_OP("poleRegionOffset", poleRegionOffset),
                   TS_OP("poleTipRecMat1DC", poleTipRecMat1DC), TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));
TS_LEAST_APP_CLASS(EdgeApp, VexorApp, TS_FACTORY("new", newEdge),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));
TS_LEAST_APP_CLASS(StepHtApp, VexorApp, TS_FACTORY("new", newStepHt), TS_OP("userAutoStepCal", userAutoStepCal), TS_OP("userResetCal", userResetCal),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));
TS_LEAST_APP_CLASS(AdvTextApp, VexorApp, TS_FACTORY("new", newAdvText),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));
TS_LEAST_APP_CLASS(TrimPtrApp, VexorApp, TS_FACTORY("new", newTrimPtr), TS_OP("poleRegionOffset", poleRegionOffset),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu), TS_OP("sliceAbilityOf:", sliceAbilityOf),
                   TS_OP("maskPtr", maskPtr));
TS_LEAST_APP_CLASS(WallAngApp, VexorApp, TS_FACTORY("new", newWallAng),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu), TS_OP("sliceAbilityOf:", sliceAbilityOf),
                   TS_OP("maskPtr", maskPtr));

// The label is set once the whole construction is done, the application's own after the family's.
App* VexorApp::newMicroscope(const rt::Class* cls) {
  // A null class means the caller wants the family's own application; a derived factory passes its
  // class here, so the object built is of that class.
  App* app = App::newApp(cls ? cls : staticClass());
  if (app) app->labelSTR("Microscope Application");
  return app;
}
App* PoleTipRecApp::newPoleTipRec(const rt::Class* cls) {
  // The null class has to be replaced before the call. Passed on as null, it would make
  // newMicroscope fall back to VexorApp's class, and the result would carry this label without
  // being a PoleTipRecApp.
  App* app = newMicroscope(cls ? cls : staticClass());
  if (!app) return nullptr;
  app->labelSTR("Pole Tip Recession Application");
  return app;
}
App* StepHtApp::newStepHt(const rt::Class* cls) {
  App* app = newMicroscope(cls ? cls : staticClass());
  if (app) app->labelSTR("Step Height Application");
  return app;
}

// The family's full record. The derived applications don't start from it: they name their own sets
// or edit one another's, so a feature added here doesn't reach them.
appFeatures VexorApp::fill() {
  return features_of({&F::extScanLenFeature, &F::fringeFeature, &F::scanFeature, &F::autoSeqFeature,
                      &F::autoTiltFeature, &F::environmentalFeature, &F::focusFeature, &F::generateFeature,
                      &F::intensAvgFeature, &F::lightLevelFeature, &F::manipulateFeature, &F::maskEditorFeature,
                      &F::stageControlFeature, &F::multiWavelengthFeature, &F::connectAlgFeature,
                      &F::phaseCorrectionFeature, &F::rampCalFeature, &F::dmiFeature, &F::scriptFeature,
                      &F::patternFeature, &F::stitchFeature, &F::zipScanFeature, &F::dynamicFeature, &F::filmsFeature,
                      &F::antiVibrationFeature, &F::multiTestFeature});
}

namespace {
// The slider and head applications' record; data manipulation only for a diagnostics session.
appFeatures slider_features(bool manipulate) {
  // Compared with the family's record, this set leaves out generate, manipulate, phase correction,
  // DMI, dynamic, films, anti-vibration and multi-test. The two head applications, both pole-tip
  // recession applications and the edge application build on it, so an edit here changes all five.
  appFeatures f = features_of({&F::extScanLenFeature, &F::fringeFeature, &F::scanFeature, &F::autoSeqFeature,
                               &F::autoTiltFeature, &F::environmentalFeature, &F::focusFeature, &F::intensAvgFeature,
                               &F::lightLevelFeature, &F::maskEditorFeature, &F::stageControlFeature,
                               &F::multiWavelengthFeature, &F::connectAlgFeature, &F::rampCalFeature,
                               &F::scriptFeature, &F::patternFeature, &F::stitchFeature, &F::zipScanFeature});
  f.manipulateFeature = manipulate ? 1 : 0;
  return f;
}
}  // namespace

// Filled once, when the class is first used: the diagnostics option of that moment decides.
appFeatures MagHdApp::fill() { return slider_features(startupSettings.diagnosticsEnabled != 0); }
appFeatures MagHdApp2::fill() { return slider_features(startupSettings.diagnosticsEnabled != 0); }
// The slider set has no phaseCorrectionFeature, so it is named in the last list, as an addition.
// AdvTextApp and WallAngApp name the same feature in the middle list, on bases that have it, as a
// removal. The pole-region cells made further down live in the phase-correction menus.
appFeatures PoleTipRecApp::fill() { return features_edit(slider_features(false), {}, {&F::phaseCorrectionFeature}); }
// Shares the other pole-tip application's record by calling it, so an edit to one application's
// features changes both.
appFeatures MRPoleTipRecApp::fill() { return PoleTipRecApp::fill(); }
appFeatures EdgeApp::fill() { return slider_features(false); }

appFeatures StepHtApp::fill() {
  // This is the slider set without fringe and environmental and with phase correction. AdvTextApp
  // derives its record from it, so a feature added here appears there too.
  return features_of({&F::extScanLenFeature, &F::scanFeature, &F::autoSeqFeature, &F::autoTiltFeature,
                      &F::focusFeature, &F::intensAvgFeature, &F::lightLevelFeature, &F::maskEditorFeature,
                      &F::stageControlFeature, &F::multiWavelengthFeature, &F::connectAlgFeature,
                      &F::phaseCorrectionFeature, &F::rampCalFeature, &F::scriptFeature, &F::patternFeature,
                      &F::stitchFeature, &F::zipScanFeature});
}
appFeatures AdvTextApp::fill() { return features_edit(StepHtApp::fill(), {&F::phaseCorrectionFeature}, {}); }

appFeatures TrimPtrApp::fill() {
  // Shorter than the step-height set by auto-tilt, focus and multi-wavelength. WallAngApp takes
  // this list and drops phase correction.
  return features_of({&F::extScanLenFeature, &F::scanFeature, &F::autoSeqFeature, &F::intensAvgFeature,
                      &F::lightLevelFeature, &F::maskEditorFeature, &F::stageControlFeature, &F::connectAlgFeature,
                      &F::phaseCorrectionFeature, &F::rampCalFeature, &F::scriptFeature, &F::patternFeature,
                      &F::stitchFeature, &F::zipScanFeature});
}
appFeatures WallAngApp::fill() { return features_edit(TrimPtrApp::fill(), {&F::phaseCorrectionFeature}, {}); }

// ---- the pole-tip applications' phase correction

namespace {

// The base's region cells keep their idents and take these labels.
constexpr const char* kRegionLabels[][2] = {
    {"TEST_REGION_N", "Base Region n:"}, {"TEST_REGION_K", "Base Region k:"},
    {"TEST_REGION_OFFSET", "Base Region Offset:"}, {"REF_REGION_N", "ABS Region n:"},
    {"REF_REGION_K", "ABS Region k:"}, {"REF_REGION_OFFSET", "ABS Region Offset:"}};

// The pole region's n, k and offset in the phase-correction menu of that prefix ("P" or "A"):
// parameters with their bounds and values, heard by the application; read-only attributes.
App* add_pole_region(App* app, char prefix) {
  // The prefix picks the menu and names the cells inside it. With 'P' the menu is
  // "APP/P_PHASE_CORRECTION", the existing cell "APP/P_PHASE_CORRECTION/P_TEST_REGION_N" is
  // relabelled "Base Region n:", and the first new cell gets the ident "P_POLE_REGION_N".
  std::string menu = "APP/";
  menu.append(1, prefix).append("_PHASE_CORRECTION");
  auto* m = static_cast<MnuPC*>(app->lookupCell(menu.c_str()));
  // Without the menu there is nothing to relabel or extend, and the application is returned
  // unchanged so that the creation chain carries on.
  if (!m) return app;
  // Only the labels change. Code that finds these cells by ident still works, and a region cell
  // that the menu lacks is passed over.
  for (const auto& [ident, label] : kRegionLabels)
    if (auto* cell = static_cast<ParamCell*>(app->lookupCell((menu + "/" + prefix + "_" + ident).c_str())))
      cell->labelSTR(label);
  // 'P' marks entries the user sets, 'A' the attributes that display them. This flag decides
  // between listening and read-only, and whether bounds and a starting value are given.
  const bool param = prefix == 'P';
  auto add = [&](NumPC* n, const char* ident, const char* label) {
    // The ident is the prefix followed by the text passed in, which therefore starts with an
    // underscore: 'P' and "_POLE_REGION_K" give "P_POLE_REGION_K". announce_pole_offset and
    // PoleTipRecApp::terminate look the cells up by these exact names.
    n->labelSTR(label)->identSTR((std::string(1, prefix) + ident).c_str());
    // Registering the application as a dependent is what brings a change of the value to
    // updateBecause. PoleTipRecApp::terminate withdraws from the same three parameters, so a
    // parameter added through this helper needs an entry there as well.
    if (param)
      n->addDependent(app);
    else
      n->readOnly(1);
    m->addChild(n);
    return n;
  };
  // For the unitless n and k, four decimals in a field eight wide. The bounds are set ahead of the
  // value, and only on parameters; an attribute gets neither bounds nor a value here.
  auto ratio = [&](const char* ident, const char* label, double value, double lo, double hi) {
    NumPC* n = add(rt::make<NumPC>(), ident, label);
    n->defaultWidth(8)->defaultPrec(4);
    if (param) n->minNumber(lo)->maxNumber(hi)->number(value);
  };
  // n starts at 1 and may run from 0.1 to 10, so it can't reach zero; k starts at 0 and may be
  // negative, down to -10.
  ratio("_POLE_REGION_N", "Pole Region n:", 1, 0.1, 10);
  ratio("_POLE_REGION_K", "Pole Region k:", 0, -10, 10);
  // Unlike n and k, the offset is a length: it is held in metres and shown through the
  // application's linear units converter. It starts at zero and gets no bounds.
  NumPC* offset = add(NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kUnitMeters, app->units().linearUnitsConverter()),
                      "_POLE_REGION_OFFSET", "Pole Region Offset:");
  if (param) offset->number(0);
  return app;
}

// A change of the correction's choice or of a pole-region value changes the pole offset: the
// application's dependents (the pole-tip map) hear poleRegionOffset.
void announce_pole_offset(App* app, rt::Object* sender, rt::Sel aspect) {
  // The null test matters for the loop below: an ident with no cell yields null, and a null sender
  // would compare equal to it and cause a false announcement.
  if (aspect != rt::sel<"changed"> || !sender) return;
  // The cells are looked up by ident on each change, not remembered. If P_POLE_REGION_K changes,
  // the first two comparisons fail, the third matches, and one poleRegionOffset goes out.
  for (const char* ident : {"P_PHASE_CORRECTION", "P_POLE_REGION_N", "P_POLE_REGION_K", "P_POLE_REGION_OFFSET"})
    if (sender == app->valueCellWithIdent(ident)) {
      // Dependents hear the derived quantity's name rather than which input moved, so they need
      // not know the four idents. Returning at once keeps it to one announcement per change.
      app->changed(rt::sel<"poleRegionOffset">);
      return;
    }
}

}  // namespace

// The family handles the change first, so by the time dependents are told of a new pole offset the
// inherited reaction has already run. The other two pole-tip applications keep the same order.
void PoleTipRecApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  VexorApp::updateBecause(sender, aspect);
  announce_pole_offset(this, sender, aspect);
}
void MRPoleTipRecApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  VexorApp::updateBecause(sender, aspect);
  announce_pole_offset(this, sender, aspect);
}
void TrimPtrApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  VexorApp::updateBecause(sender, aspect);
  announce_pole_offset(this, sender, aspect);
}

// The base call has to come first: it is evaluated as the argument, so the menu it builds exists
// when add_pole_region looks for it. Parameters use 'P' and attributes 'A'; swapping them would
// search for the wrong menu and leave out the pole-region cells.
App* PoleTipRecApp::createParameters() { return add_pole_region(VexorApp::createParameters(), 'P'); }
App* PoleTipRecApp::createAttributes() { return add_pole_region(VexorApp::createAttributes(), 'A'); }
App* MRPoleTipRecApp::createParameters() { return add_pole_region(VexorApp::createParameters(), 'P'); }
App* MRPoleTipRecApp::createAttributes() { return add_pole_region(VexorApp::createAttributes(), 'A'); }
App* TrimPtrApp::createParameters() { return add_pole_region(VexorApp::createParameters(), 'P'); }
App* TrimPtrApp::createAttributes() { return add_pole_region(VexorApp::createAttributes(), 'A'); }

// ---- the pole-tip recession application's cells

namespace {
// Asks a cell for a number by selector, so its concrete class need not be known here. A missing
// cell or one that doesn't understand the message gives 0.0, which a caller can't tell from a true
// zero.
double ptr_value(rt::Object* ptr, rt::Sel op) {
  return ptr && ptr->respondsTo(op) ? ptr->perform(op).dbl() : 0.0;
}
}  // namespace

DataCell* PoleTipRecApp::refTiltDC() {
  // The answer arrives as a plain object, so its class is checked before the downcast. No map, no
  // such method or an object of another kind all come back as null.
  rt::Object* t = ptr_ && ptr_->respondsTo(rt::sel<"refTiltDC">) ? ptr_->perform(rt::sel<"refTiltDC">).obj() : nullptr;
  return t && t->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(t) : nullptr;
}
// The centring sizes are asked of the recession map on every call and not copied, so they follow
// the map's current state; without a map they read 0.0.
double PoleTipRecApp::autoCenterRegionSizeX() { return ptr_value(ptr_, rt::sel<"poleTipRegionSizeX">); }
double PoleTipRecApp::autoCenterRegionSizeY() { return ptr_value(ptr_, rt::sel<"poleTipRegionSizeY">); }
double PoleTipRecApp::autoCenterNomP1Width() { return ptr_value(ptr_, rt::sel<"nomP1Width">); }

// The intensity maps of all the data and of the test area, each with a profile; the pole-tip
// recession map on the connected phase map with its profile, its test-area map with the pole tips
// under it, the etch area and the base-layer map, each with a profile; then the scan-focus maps.
App* PoleTipRecApp::createChildren() {
  // Cells are built from parent to child, since each attach names the parent it hangs under. A
  // group whose parent could not be made is skipped, while groups that don't depend on it are
  // still built.
  rt::Object* lateral = units().lateralUnitsConverter();
  rt::Object* height = units().heightUnitsConverter();
  // A phase profile of its parent map, or of the whole recession data with its peak/valley group.
  auto profile = [&](DataCell* of, const char* label, bool wholeMap) -> DataCell* {
    // A missing parent gives a null profile, so callers can pass a cell slot without testing it
    // first.
    if (!of) return nullptr;
    DataCell* p =
        make_cell("PhSlcDC", rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
                  {this, lateral, units().lateralSpatFreqUnitsConverter(), height});
    // True for the profiles of the two test-plus-reference maps, which read TR_datamatPtr and take
    // the TR_peakvalDC group. The test, pole-tip and etch profiles pass false and keep the
    // selectors they were made with. The peak/valley message is sent only to a cell that
    // understands it.
    if (p && wholeMap) {
      p->dataSelector(rt::sel<"TR_datamatPtr">);
      if (p->respondsTo(rt::sel<"matPvDCSelector:">)) p->perform(rt::sel<"matPvDCSelector:">, rt::Sel(rt::sel<"TR_peakvalDC">));
    }
    return procedure::attach(this, p, of, label);
  };
  auto intensityProfile = [&](DataCell* of, const char* label) -> DataCell* {
    if (!of) return nullptr;
    // The selector takes three arguments, so an empty value holds the place of the height
    // converter, which an intensity profile is not given.
    return procedure::attach(
        this, make_cell("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, {this, lateral, rt::Value()}),
        of, label);
  };
  DataCell* iy = procedure::intensity_map(this);
  if (iy) iy->labelSTR("Intensity Map (All)");
  cells_[kIntensity] = iy;
  cells_[kIntensityProfile] = intensityProfile(iy, "Intensity Profile (All)");
  // The test-area intensity cells hang under the full intensity map and are made only when it
  // exists.
  if (iy) {
    cells_[kTestIntensity] = procedure::attach(
        this, make_cell("IyTstMatDC", rt::sel<"masterModel:lateralUnitsConverter:">, {this, lateral}), iy, "Intensity Map (T)");
    cells_[kTestIntensityProfile] = intensityProfile(cells_[kTestIntensity], "Intensity Profile (T)");
  }
  // The map is kept in ptr_ as well as in cells_[kPtr], because refTiltDC and the three centring
  // sizes ask ptr_ directly.
  ptr_ = make_cell("PoleTipRecMat1DC", rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:">,
                   {this, lateral, units().linearUnitsConverter(), height});
  if (ptr_) {
    ptr_->dataSelector(rt::sel<"cnmatPtr">);
    cells_[kPtr] = procedure::attach(this, ptr_, this, "PTR Map (T+R)");
    cells_[kPtrProfile] = profile(ptr_, "PTR Profile (T+R)", true);
    const rt::Sel made = rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">;
    // The test-area map hangs under the recession map, and the pole-tips map under the test-area
    // map in turn. If this one can't be made, the pole-tips map and both their profiles are left
    // out too.
    if (DataCell* map = make_cell("PoleTipRecMat2DC", made, {this, lateral, height})) {
      map->dataSelector(rt::sel<"T_datamatPtr">);
      if (map->respondsTo(rt::sel<"windowInfoSelector:">))
        map->perform(rt::sel<"windowInfoSelector:">, rt::Sel(rt::sel<"windowInfoPtr">));
      cells_[kTest] = procedure::attach(this, map, ptr_, "PTR Map");
      cells_[kTestProfile] = profile(map, "PTR Profile", false);
      if (DataCell* tips = make_cell("PoleTipRecMat3DC", made, {this, lateral, height})) {
        tips->dataSelector(rt::sel<"datamatPtr">);
        cells_[kTips] = procedure::attach(this, tips, map, "Pole Tips Map");
        cells_[kTipsProfile] = profile(tips, "Pole Tips Profile", false);
      }
    }
    // The etch area has a validity selector of its own, so its data can be missing while the
    // recession map above it is valid.
    if (DataCell* etch = make_cell("PoleTipEtchMatDC", made, {this, lateral, height})) {
      etch->dataSelector(rt::sel<"etch_datamatPtr">);
      etch->dataValidSelector(rt::sel<"etchDataValid">);
      cells_[kEtch] = procedure::attach(this, etch, ptr_, "Etch Area Map");
      cells_[kEtchProfile] = profile(etch, "Etch Area Profile", false);
    }
    // Takes its data through the same cnmatPtr selector as the recession map and hangs beside the
    // test-area map. Its profile covers test and reference, hence the true.
    if (DataCell* glass = make_cell("BaseLyrRecMatDC", made, {this, lateral, height})) {
      glass->dataSelector(rt::sel<"cnmatPtr">);
      cells_[kGlass] = procedure::attach(this, glass, ptr_, "BLR Map (T+R)");
      cells_[kGlassProfile] = profile(glass, "BLR Profile (T+R)", true);
    }
  }
  // These two maps hang under the application itself, outside the block above, so they are made
  // even when the recession map could not be.
  rt::Object* focusLateral = units().scanFocusLateralUnitsConverter();
  cells_[kScanFocusIntensity] = procedure::attach(
      this,
      make_cell("ScanFocusIyMatDC", rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:">,
                {this, rt::Value(int64_t{101}), focusLateral}),  // pixels
      this, "Scan Focus Intensity Map");
  cells_[kScanFocusHeight] = procedure::attach(
      this,
      make_cell("ScanFocusPhMatDC", rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">,
                {this, rt::Value(int64_t{101}), focusLateral, rt::Value(int64_t{11}), units().linearUnitsConverter()}),
      this, "Scan Focus Height Map");
  return this;
}

rt::OrdCltn* PoleTipRecApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  // The cells are read from cells_ at the moment of the call, so a menu asked for before
  // createChildren has run can't show them. The op and the receiver are handed on for the entries
  // to use.
  return procedure::grouped_data_set_menu(
      op, receiver,
      {{"Intensity All", {{"Map", cells_[kIntensity]}, {"Profile", cells_[kIntensityProfile]}}},
       {"Intensity Test", {{"Map", cells_[kTestIntensity]}, {"Profile", cells_[kTestIntensityProfile]}}},
       {"PTR Test", {{"Map", cells_[kTest]}, {"Profile", cells_[kTestProfile]}}},
       {"Etch Area", {{"Map", cells_[kEtch]}, {"Profile", cells_[kEtchProfile]}}},
       {"Pole Tips", {{"Map", cells_[kTips]}, {"Profile", cells_[kTipsProfile]}}},
       {"PTR Test+Reference", {{"Map", cells_[kPtr]}, {"Profile", cells_[kPtrProfile]}}},
       {"BLR Test+Reference", {{"Map", cells_[kGlass]}, {"Profile", cells_[kGlassProfile]}}},
       {"Scan Focus Diagnostics", {{"Intensity Map", cells_[kScanFocusIntensity]}, {"Height Map", cells_[kScanFocusHeight]}}}});
}

// Valid data are marked stale first, so the map is made again from the frames the application
// holds now.
DataCell* PoleTipRecApp::freshIntensDataCell() {
  DataCell* iy = cells_[kIntensity];
  if (!iy) return nullptr;
  // Without the mark, a map that is already valid could answer the request with the data it has.
  // One that isn't valid goes straight to the request.
  if (iy->dataValid()) iy->dataStale(1);
  iy->perform(rt::sel<"requestData">);
  // The mark is cleared whatever the request brought. Success is judged by dataValid alone, so a
  // failed request returns null instead of a cell with old contents.
  iy->dataStale(0);
  return iy->dataValid() ? iy : nullptr;
}

namespace {
// These are bare indexes into cells_, apart from the k constants used elsewhere, so reordering the
// cells means changing them here by hand. Adding and removing dependents both walk this one list,
// which keeps the two in step.
constexpr int kPoleTipMaskHearers[] = {2, 4, 10};  // the test intensity, the recession map, the base layer
}

// Makes the listed maps hear the mask editor. It does nothing while no editor is open, and maps
// that were not made are skipped.
App* PoleTipRecApp::addMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor)
    for (int k : kPoleTipMaskHearers)
      if (cells_[k]) editor->addDependent(cells_[k]);
  return this;
}

App* PoleTipRecApp::removeMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor)
    for (int k : kPoleTipMaskHearers)
      if (cells_[k]) editor->removeDependent(cells_[k]);
  return this;
}

void PoleTipRecApp::terminate() {
  // The application withdraws before the family's teardown, while the parameters can still be
  // looked up. P_PHASE_CORRECTION is not in the list because add_pole_region doesn't register for
  // it.
  for (const char* ident : {"P_POLE_REGION_N", "P_POLE_REGION_K", "P_POLE_REGION_OFFSET"})
    if (rt::Object* c = valueCellWithIdent(ident)) c->removeDependent(this);
  VexorApp::terminate();
}

// ---- the MR pole-tip recession application's cells

// Automatic centring tells this application from the other pole-tip one by analysis mode 4.
App* MRPoleTipRecApp::newMRPoleTipRec(const rt::Class* cls) {
  App* app = newMicroscope(cls ? cls : staticClass());
  if (!app) return nullptr;
  app->labelSTR("MR Pole Tip Recession Application");
  return app;
}

DataCell* MRPoleTipRecApp::refTiltDC() {
  // This application reads its recession map from the cell table and keeps no separate pointer;
  // the checks on the answer are those of the other pole-tip application.
  rt::Object* ptr = cells_[kPtr];
  rt::Object* t = ptr && ptr->respondsTo(rt::sel<"refTiltDC">) ? ptr->perform(rt::sel<"refTiltDC">).obj() : nullptr;
  return t && t->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(t) : nullptr;
}
double MRPoleTipRecApp::autoCenterRegionSizeX() { return ptr_value(cells_[kPtr], rt::sel<"poleTipRegionSizeX">); }
double MRPoleTipRecApp::autoCenterRegionSizeY() { return ptr_value(cells_[kPtr], rt::sel<"poleTipRegionSizeY">); }
double MRPoleTipRecApp::autoCenterNomP1Width() { return ptr_value(cells_[kPtr], rt::sel<"nomP1Width">); }

// The intensity map with its profile, the MR pole-tip map on the connected phase map with its
// profile, its test-area map with the pole tips under it, and the base-layer map, each with a
// profile; then the scan-focus maps.
App* MRPoleTipRecApp::createChildren() {
  rt::Object* lateral = units().lateralUnitsConverter();
  rt::Object* height = units().heightUnitsConverter();
  auto profile = [&](DataCell* of, const char* label, bool wholeMap) -> DataCell* {
    if (!of) return nullptr;
    DataCell* p =
        make_cell("PhSlcDC", rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
                  {this, lateral, units().lateralSpatFreqUnitsConverter(), height});
    if (p && wholeMap) {
      p->dataSelector(rt::sel<"TR_datamatPtr">);
      if (p->respondsTo(rt::sel<"matPvDCSelector:">)) p->perform(rt::sel<"matPvDCSelector:">, rt::Sel(rt::sel<"TR_peakvalDC">));
    }
    return procedure::attach(this, p, of, label);
  };
  DataCell* iy = procedure::intensity_map(this);
  if (iy) iy->labelSTR("Intensity Map (All)");
  cells_[kIntensity] = iy;
  cells_[kIntensityProfile] =
      iy ? procedure::attach(this,
                             make_cell("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                                       {this, lateral, rt::Value()}),
                             iy, "Intensity Profile (All)")
         : nullptr;
  DataCell* ptr =
      make_cell("MRPoleTipRecMat1DC", rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:">,
                {this, lateral, units().linearUnitsConverter(), height});
  if (ptr) ptr->dataSelector(rt::sel<"cnmatPtr">);
  // The result of attach is what gets stored, and the cells below hang under cells_[kPtr], not
  // under the local pointer.
  cells_[kPtr] = procedure::attach(this, ptr, this, "PTR Map (T+R)");
  // Everything after this point is skipped without the recession map, the scan-focus maps
  // included; just the intensity map and its profile are in place by then.
  if (!cells_[kPtr]) return this;
  cells_[kPtrProfile] = profile(cells_[kPtr], "PTR Profile (T+R)", true);
  const rt::Sel made = rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">;
  if (DataCell* map = make_cell("MRPoleTipRecMat2DC", made, {this, lateral, height})) {
    map->dataSelector(rt::sel<"T_datamatPtr">);
    cells_[kTest] = procedure::attach(this, map, cells_[kPtr], "PTR Map (Test)");
    cells_[kTestProfile] = profile(cells_[kTest], "PTR Profile (Test)", false);
    if (DataCell* tips = make_cell("MRPoleTipRecMat3DC", made, {this, lateral, height})) {
      tips->dataSelector(rt::sel<"datamatPtr">);
      cells_[kTips] = procedure::attach(this, tips, cells_[kTest], "Pole Tips Map");
      cells_[kTipsProfile] = profile(cells_[kTips], "Pole Tips Profile", false);
    }
  }
  if (DataCell* glass = make_cell("MRBaseLyrRecMatDC", made, {this, lateral, height})) {
    glass->dataSelector(rt::sel<"cnmatPtr">);
    cells_[kGlass] = procedure::attach(this, glass, cells_[kPtr], "BLR Map (T+R)");
    cells_[kGlassProfile] = profile(cells_[kGlass], "BLR Profile (T+R)", true);
  }
  // The scan-focus maps depend on the feature record that fill supplies. The slider set behind it
  // includes scanFeature, so taking it out there would also remove these two cells.
  if (appFeaturesPtr()->scanFeature) {
    cells_[kScanFocusIntensity] =
        procedure::attach(this,
                          make_cell("ScanFocusIyMatDC", rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:">,
                                    {this, rt::Value(int64_t{101}), lateral}),
                          this, "Scan Focus Intensity Map");
    cells_[kScanFocusHeight] = procedure::attach(
        this,
        make_cell("ScanFocusPhMatDC", rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">,
                  {this, rt::Value(int64_t{101}), lateral, rt::Value(int64_t{11}), units().linearUnitsConverter()}),
        this, "Scan Focus Height Map");
  }
  return this;
}

rt::OrdCltn* MRPoleTipRecApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  // Shorter than the other pole-tip menu: createChildren makes no test-area intensity and no etch
  // cells here, so those two groups are absent.
  return procedure::grouped_data_set_menu(
      op, receiver,
      {{"Intensity All", {{"Map", cells_[kIntensity]}, {"Profile", cells_[kIntensityProfile]}}},
       {"PTR Test", {{"Map", cells_[kTest]}, {"Profile", cells_[kTestProfile]}}},
       {"Pole Tips", {{"Map", cells_[kTips]}, {"Profile", cells_[kTipsProfile]}}},
       {"PTR Test+Reference", {{"Map", cells_[kPtr]}, {"Profile", cells_[kPtrProfile]}}},
       {"BLR Test+Reference", {{"Map", cells_[kGlass]}, {"Profile", cells_[kGlassProfile]}}},
       {"Scan Focus Diagnostics", {{"Intensity Map", cells_[kScanFocusIntensity]}, {"Height Map", cells_[kScanFocusHeight]}}}});
}

// ---- the advanced texture application's cells

App* AdvTextApp::newAdvText(const rt::Class* cls) {
  App* app = newMicroscope(cls ? cls : staticClass());
  if (app) app->labelSTR("Advanced Texture Application");
  return app;
}

// Only its own seven cells: the intensity map with its profile, the synthetic fringe map, and the
// roughness/waviness map with its profile and the peaks/valleys and summits of its middle band.
App* AdvTextApp::createChildren() {
  rt::Object* lateral = units().lateralUnitsConverter();
  DataCell* iy = procedure::intensity_map(this);
  DataCell* fringes = procedure::attach(this, make_cell("SynthFrMatDC", rt::sel<"masterModel:">, {this}), this);
  if (fringes) fringes->dataSelector(rt::sel<"datamatPtr">);
  DataCell* iyProfile =
      iy ? procedure::attach(this,
                             make_cell("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                                       {this, lateral, rt::Value()}),
                             iy, "Intensity Profile")
         : nullptr;
  DataCell* map = procedure::attach(this, make_cell("AdvTextMatDC", rt::sel<"masterModel:">, {this}), this);
  DataCell* profile = map ? procedure::attach(this, make_cell("AdvTextSlcDC", rt::sel<"masterModel:">, {this}), map)
                          : nullptr;
  // This has to stay between the map and the loop below: the converter is built with the map as
  // its client, and the loop passes units().slopeUnitsConverter() to both feature cells. It also
  // draws on the lateral resolution and output wavelength cells.
  if (map)
    units().adoptSlopeUnitsConverter(SlUnCvtr::clientPhaseContextLateralResCellWavelengthOutCell(
        SlUnCvtr::staticClass(), map, units().phaseContext(1), ownCell("A_LATERAL_RES"), ownCell("P_WAVE_OUT")));
  // Starts as nulls, so a feature cell that can't be made leaves a null in its slot and the other
  // one is still tried.
  DataCell* features[2] = {};
  const struct {
    const char* cls;
    const char* label;
  } kFeatures[] = {{"PeaksValleysDC", "Peaks/Valleys Map"}, {"SummitsDC", "Summits Map"}};
  for (int k = 0; k < 2 && map; ++k) {
    // The seven arguments follow the seven keywords of the selector by position: master model,
    // then the lateral, linear, height, slope, area and inverse-area converters. Reordering one
    // side alone would hand a cell the wrong units.
    DataCell* d = make_cell(kFeatures[k].cls,
                            rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:"
                                    "slopeUnitsConverter:areaUnitsConverter:invAreaUnitsConverter:">,
                            {this, lateral, units().linearUnitsConverter(), units().heightUnitsConverter(), units().slopeUnitsConverter(),
                             units().areaUnitsConverter(), units().invAreaUnitsConverter()});
    if (!d) continue;
    d->dataSelector(rt::sel<"midMatPtr">);
    features[k] = procedure::attach(this, d, map, kFeatures[k].label);
  }
  // This order fixes the meaning of the bare indexes used below: 0 intensity, 1 fringes, 2
  // intensity profile, 3 roughness map, 4 its profile, 5 peaks/valleys, 6 summits. The menu and
  // the mask-editor methods rely on it.
  DataCell* made[7] = {iy, fringes, iyProfile, map, profile, features[0], features[1]};
  for (int k = 0; k < 7; ++k) cells_[k] = made[k];
  return this;
}

rt::OrdCltn* AdvTextApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  // Index 2 comes before 1 because the menu shows the intensity profile ahead of the fringes. The
  // last two groups hold one cell each and give it no title of its own.
  return procedure::grouped_data_set_menu(
      op, receiver,
      {{"Intensity", {{"Map", cells_[0]}, {"Profile", cells_[2]}, {"Synthetic Fringes", cells_[1]}}},
       {"Roughness/Waviness", {{"Map", cells_[3]}, {"Profile", cells_[4]}}},
       {"Peaks/Valleys", {{nullptr, cells_[5]}}},
       {"Summits", {{nullptr, cells_[6]}}}});
}

DataCell* AdvTextApp::process() {
  // A lateral resolution of zero leaves the texture analysis without a lateral scale, so the run
  // is stopped with an error. The method returns the application either way; the stop is signalled
  // through userAbortFlag, not the result.
  if (lateralRes() == 0) {
    errorNum(679);
    userAbortFlag = 1;
  }
  return this;
}

App* AdvTextApp::addMaskEditorChildDependents() {
  // Index 3 is the roughness/waviness map, the one cell here that follows the mask. The removal
  // below tests the same slot, so the two must change together.
  if (rt::Object* editor = windows().maskEditor; editor && cells_[3]) editor->addDependent(cells_[3]);
  return this;
}

App* AdvTextApp::removeMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor; editor && cells_[3]) editor->removeDependent(cells_[3]);
  return this;
}

// ---- the edge blend application's cells

App* EdgeApp::newEdge(const rt::Class* cls) {
  App* app = newMicroscope(cls ? cls : staticClass());
  if (app) app->labelSTR("Edge Blend Application");
  return app;
}

// Only its own four cells: the intensity map with its profile and the edge map of the connected
// data with its profile.
App* EdgeApp::createChildren() {
  rt::Object* lateral = units().lateralUnitsConverter();
  rt::Object* height = units().heightUnitsConverter();
  const rt::Sel bothConverters = rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">;
  DataCell* iy = procedure::intensity_map(this);
  // The profile is made only under an existing intensity map; otherwise its slot becomes null.
  DataCell* iyProfile =
      iy ? procedure::attach(this, make_cell("IySlcDC", bothConverters, {this, lateral, rt::Value()}), iy,
                             "Intensity Profile")
         : nullptr;
  // Uses the same selector as the intensity profile but passes a real height converter, since the
  // edge map holds heights.
  DataCell* edge = make_cell("EdgeMatDC", bothConverters, {this, lateral, height});
  if (edge) {
    edge->dataSelector(rt::sel<"cnmatPtr">);
    procedure::attach(this, edge, this, "Edge Map");
  }
  DataCell* profile =
      edge ? procedure::attach(
                 this,
                 make_cell("PhSlcDC",
                           rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
                           {this, lateral, units().lateralSpatFreqUnitsConverter(), height}),
                 edge, "Edge Profile")
           : nullptr;
  // The positions are the indexes used below: 0 and 1 are intensity and its profile, 2 and 3 the
  // edge map and its profile. All four slots are written, nulls included.
  DataCell* made[4] = {iy, iyProfile, edge, profile};
  for (int k = 0; k < 4; ++k) cells_[k] = made[k];
  return this;
}

rt::OrdCltn* EdgeApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  return procedure::grouped_data_set_menu(op, receiver,
                                          {{"Intensity", {{"Map", cells_[0]}, {"Profile", cells_[1]}}},
                                           {"Edge", {{"Map", cells_[2]}, {"Profile", cells_[3]}}}});
}

App* EdgeApp::addMaskEditorChildDependents() {
  // Slot 2 is the edge map. With no editor open or no map made there is nothing to connect.
  if (rt::Object* editor = windows().maskEditor; editor && cells_[2]) editor->addDependent(cells_[2]);
  return this;
}

App* EdgeApp::removeMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor; editor && cells_[2]) editor->removeDependent(cells_[2]);
  return this;
}

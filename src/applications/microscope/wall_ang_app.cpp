// The wall-angle application: one wall-angle map of the whole data, split into the raised band
// (ABS) and the recessed bands beside it (TPC), each shown with a profile, and a short button set
// of its own. The trimmed pole-tip application: the rail map with the all-poles, unetched-pole and
// its intensity maps below it, each with a profile, and a like button set.
#include "applications/app_families.h"
#include "applications/interferometer/procedure_apps.h"
#include "cells/cell_makers.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"

App* WallAngApp::newWallAng(const rt::Class* cls) {
  App* app = newMicroscope(cls ? cls : staticClass());
  if (app) app->labelSTR("Wall Angle Application");
  return app;
}

namespace {
// The short button set: measuring, masks, calibration, data files, reset, (with settings, the
// settings files), the pattern group and the miscellaneous group (with script, the script and
// remote-access buttons).
void short_buttons(App* app, bool settingsAndScript) {
  static constexpr const char* kTop[][3] = {
      {"MEASURE", "B_MEASURE", "userMeasure"},   {"Analyze", "B_ANALYZE", "userAnalyze"},
      {"Mask Data", "B_MASKS", "openMaskEditor"}, {"Calibrate", "B_CALIB", "openCalibrator"},
      {"Save Data", "B_SAVE_DATA", "saveData"},  {"Load Data", "B_LOAD_DATA", "loadData"},
      {"Reset", "B_RESET", "userReset"}};
  for (const auto& b : kTop) app->addActuator(procedure::button(app, b[0], b[1], b[2]));
  if (settingsAndScript) {
    app->addActuator(procedure::button(app, "Save Settings", "B_SAVE_SETTINGS", "saveSettings"));
    app->addActuator(procedure::button(app, "Load Settings", "B_LOAD_SETTINGS", "loadSettings"));
  }
  const appFeatures& f = *app->appFeaturesPtr();
  if (f.patternFeature) {
    static constexpr const char* kPattern[][3] = {
        {"Edit Pattern", "B_EDIT_PATTERN", "openSCPatternEditor"},
        {"Edit Pattern Pos", "B_EDIT_PATTERN_POS", "openSCPatternPosEditor"},
        {"View Pattern Pos", "B_VIEW_PATTERN_POS", "openSCPatternPosStatusView"},
        {"Run Pattern", "B_RUN_PATTERN", "userRunSCPattern"},
        {"Cont Pattern", "B_CONT_PATTERN", "userContSCPattern"}};
    MnuPC* pattern = procedure::group("Pattern", "B_PATTERN");
    for (const auto& b : kPattern) pattern->addChild(procedure::button(app, b[0], b[1], b[2]));
    app->addActuator(pattern);
  }
  MnuPC* misc = procedure::group("Miscellaneous", "B_MISC");
  misc->addChild(procedure::button(app, "Set Light", "B_SET_LIGHT", "openLLCDialog"));
  if (f.autoSeqFeature) misc->addChild(procedure::button(app, "Auto Seq", "B_AUTO_SEQ", "userAutoSeq"));
  if (settingsAndScript && f.scriptFeature) {
    auto* script = rt::make<ScriptPC>();
    script->labelSTR("TessaScript")->identSTR("B_TESSASCRIPT");
    misc->addChild(script);
    misc->addChild(procedure::button(app, "Remote Access", "B_REMOTE_ACCESS", "userRemoteAccess"));
  }
  auto* command = rt::make<ExecPC>();
  command->labelSTR("System Command")->identSTR("B_UNIX_CMD");
  misc->addChild(command);
  app->addActuator(misc);
}

// The mask editor's default mask.
void* default_mask(App* app) {
  rt::Object* editor = app->windows().maskEditor;
  if (!editor) {
    app->error(" No mask editor. ");
    return nullptr;
  }
  return editor->respondsTo(rt::sel<"defaultMask">) ? editor->perform(rt::sel<"defaultMask">).ptr() : nullptr;
}

DataCell* slice_cell(App* app, DataCell* of, const char* label, const char* ident) {
  DataCell* p =
      make_cell("PhSlcDC", rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
                {app, app->units().lateralUnitsConverter(), app->units().lateralSpatFreqUnitsConverter(), app->units().heightUnitsConverter()});
  if (p && ident) p->identSTR(ident);
  return of ? procedure::attach(app, p, of, label) : nullptr;
}
}  // namespace

App* WallAngApp::createActuators() {
  short_buttons(this, false);
  return this;
}

// The intensity map, then the wall-angle map with its three band maps, each map with a profile.
App* WallAngApp::createChildren() {
  procedure::intensity_map(this);
  wall_ = make_cell("WallAngMatDC", rt::sel<"masterModel:options:results:plots:">, {this, 37, 1, -1});
  if (!wall_) return this;
  if (wall_->respondsTo(rt::sel<"maskSelector:">)) wall_->perform(rt::sel<"maskSelector:">, rt::Sel(rt::sel<"maskPtr">));
  procedure::attach(this, wall_, this);
  struct Band {
    const char* label;
    const char* ident;
    rt::Sel data, valid;
  };
  const Band bands[] = {{"ABS Data", nullptr, rt::sel<"absMatPtr">, rt::Sel{}},
                        {"Left TPC", "D_LEFT_TPC_MAT", rt::sel<"leftTpcMatPtr">, rt::sel<"leftTpcValid">},
                        {"Right TPC", "D_RIGHT_TPC_MAT", rt::sel<"rightTpcMatPtr">, rt::sel<"rightTpcValid">}};
  DataCell** slot = &abs_;
  for (const Band& b : bands) {
    DataCell* m = make_cell("PhMatDC", rt::sel<"masterModel:options:results:plots:">, {this, 51, 1023, -1});
    if (!m) return this;
    if (b.ident) m->identSTR(b.ident);
    m->dataSource(wall_);
    m->dataSelector(b.data);
    if (b.valid) m->dataValidSelector(b.valid);
    *slot++ = procedure::attach(this, m, wall_, b.label);
  }
  const char* profiles[] = {"All Profile", "ABS Profile", "Left TPC Profile", "Right TPC Profile"};
  DataCell* maps[] = {wall_, abs_, leftTpc_, rightTpc_};
  for (int k = 0; k < 4; ++k) profiles_[k] = slice_cell(this, maps[k], profiles[k], nullptr);
  return this;
}

rt::OrdCltn* WallAngApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  return procedure::data_set_menu(op, receiver,
                                  {intensDataCellIfAny(), wall_, profiles_[0], abs_, profiles_[1], leftTpc_,
                                   profiles_[2], rightTpc_, profiles_[3]});
}

int32_t WallAngApp::sliceAbilityOf(rt::Object* cell) const {
  return cell && (cell == wall_ || cell == abs_ || cell == leftTpc_ || cell == rightTpc_) ? 62 : 1;
}

// The mask of "All Data" is the mask editor's default mask.
void* WallAngApp::maskPtr() { return default_mask(this); }

// "All Data" is worked out under the mask editor's mask, so an edit leaves it (and the band maps
// drawn from it) to be worked out again.
App* WallAngApp::addMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor; editor && wall_) editor->addDependent(wall_);
  return this;
}

App* WallAngApp::removeMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor; editor && wall_) editor->removeDependent(wall_);
  return this;
}

// ---- the trimmed pole-tip application

App* TrimPtrApp::newTrimPtr(const rt::Class* cls) {
  App* app = newMicroscope(cls ? cls : staticClass());
  if (app) app->labelSTR("Trimmed PTR Application");
  return app;
}

App* TrimPtrApp::createActuators() {
  short_buttons(this, true);
  return this;
}

// The intensity map with its profile; the rail map on the editor's default mask, heard by the
// application, with its profile and the three maps it computes below it, each with a profile.
App* TrimPtrApp::createChildren() {
  DataCell* iy = procedure::intensity_map(this);
  if (iy) iy->labelSTR("Intensity");
  cells_[kIntensity] = iy;
  auto intensityProfile = [&](DataCell* of, const char* label) {
    return of ? procedure::attach(this,
                                  make_cell("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                                            {this, units().lateralUnitsConverter(), rt::Value()}),
                                  of, label)
              : nullptr;
  };
  cells_[kIntensityProfile] = intensityProfile(iy, "Intensity Profile");
  auto map = [&](const char* cls, const char* ident, int32_t options, int32_t results, int32_t plots) {
    DataCell* m = make_cell(cls, rt::sel<"masterModel:options:results:plots:">, {this, options, results, plots});
    if (m) m->identSTR(ident);
    return m;
  };
  DataCell* rail = map("TrimPtrMatDC", "D_TRIM_PTR_MAT", 32, 25, -1);
  if (!rail) return this;
  if (rail->respondsTo(rt::sel<"maskSelector:">)) rail->perform(rt::sel<"maskSelector:">, rt::Sel(rt::sel<"maskPtr">));
  addDependent(rail);
  cells_[kRail] = procedure::attach(this, rail, this, "Rail Data");
  cells_[kRailProfile] = slice_cell(this, rail, "Rail Profile", "D_TRIM_PTR_SLC");
  const struct {
    const char *cls, *ident, *label, *profile, *profileIdent;
    int32_t options, results, plots;
    rt::Sel data;
    int slot;
  } below[] = {{"TrimPolesAllMatDC", "D_POLES_ALL_MAT", "Poles (All) Data", "Poles (All) Profile", "D_POLES_ALL_SLC", 0,
                25, -1, rt::sel<"polesAllMatPtr">, kPoles},
               {"TrimPoleMatDC", "D_POLES_TBY_MAT", "Unetched Pole Data", "Unetched Pole Profile", "D_POLES_TBY_SLC", 33,
                1023, -1, rt::sel<"polesTbyMatPtr">, kPole},
               {"PhMatDC", "D_POLES_TBY_I_MAT", "Unetched Pole Intensity", nullptr, nullptr, 0, 0, 1,
                rt::sel<"polesTbyIntensMatPtr">, kPoleIntensity}};
  for (const auto& b : below) {
    DataCell* m = map(b.cls, b.ident, b.options, b.results, b.plots);
    if (!m) continue;
    m->dataSelector(b.data);
    cells_[b.slot] = procedure::attach(this, m, rail, b.label);
    cells_[b.slot + 1] = b.profile ? slice_cell(this, cells_[b.slot], b.profile, b.profileIdent)
                                   : intensityProfile(cells_[b.slot], "Unetched Pole Intensity Profile");
  }
  return this;
}

rt::OrdCltn* TrimPtrApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  return procedure::data_set_menu(op, receiver,
                                  {cells_[0], cells_[1], cells_[2], cells_[3], cells_[4], cells_[5], cells_[6],
                                   cells_[7], cells_[8], cells_[9]});
}

int32_t TrimPtrApp::sliceAbilityOf(rt::Object* cell) const {
  return cell && (cell == cells_[kRail] || cell == cells_[kPoles] || cell == cells_[kPole] ||
                  cell == cells_[kPoleIntensity])
             ? 62
             : 1;
}

void* TrimPtrApp::maskPtr() { return default_mask(this); }

App* TrimPtrApp::addMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor; editor && cells_[kRail]) editor->addDependent(cells_[kRail]);
  return this;
}

App* TrimPtrApp::removeMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor; editor && cells_[kRail]) editor->removeDependent(cells_[kRail]);
  return this;
}

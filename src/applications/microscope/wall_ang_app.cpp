// The wall-angle application: one wall-angle map of the whole data, split into the raised band
// (ABS) and the recessed bands beside it (TPC), each shown with a profile, and a short button set
// of its own.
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

App* WallAngApp::createActuators() {
  static constexpr const char* kTop[][3] = {
      {"MEASURE", "B_MEASURE", "userMeasure"},   {"Analyze", "B_ANALYZE", "userAnalyze"},
      {"Mask Data", "B_MASKS", "openMaskEditor"}, {"Calibrate", "B_CALIB", "openCalibrator"},
      {"Save Data", "B_SAVE_DATA", "saveData"},  {"Load Data", "B_LOAD_DATA", "loadData"},
      {"Reset", "B_RESET", "userReset"}};
  for (const auto& b : kTop) addActuator(procedure::button(this, b[0], b[1], b[2]));
  const appFeatures& f = *appFeaturesPtr();
  if (f.patternFeature) {
    static constexpr const char* kPattern[][3] = {
        {"Edit Pattern", "B_EDIT_PATTERN", "openSCPatternEditor"},
        {"Edit Pattern Pos", "B_EDIT_PATTERN_POS", "openSCPatternPosEditor"},
        {"View Pattern Pos", "B_VIEW_PATTERN_POS", "openSCPatternPosStatusView"},
        {"Run Pattern", "B_RUN_PATTERN", "userRunSCPattern"},
        {"Cont Pattern", "B_CONT_PATTERN", "userContSCPattern"}};
    MnuPC* pattern = procedure::group("Pattern", "B_PATTERN");
    for (const auto& b : kPattern) pattern->addChild(procedure::button(this, b[0], b[1], b[2]));
    addActuator(pattern);
  }
  MnuPC* misc = procedure::group("Miscellaneous", "B_MISC");
  misc->addChild(procedure::button(this, "Set Light", "B_SET_LIGHT", "openLLCDialog"));
  if (f.autoSeqFeature) misc->addChild(procedure::button(this, "Auto Seq", "B_AUTO_SEQ", "userAutoSeq"));
  auto* command = rt::make<ExecPC>();
  command->labelSTR("System Command")->identSTR("B_UNIX_CMD");
  misc->addChild(command);
  addActuator(misc);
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
  for (int k = 0; k < 4; ++k)
    profiles_[k] = procedure::attach(
        this,
        make_cell("PhSlcDC", rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
                  {this, lateralUnitsConverter(), lateralSpatFreqUnitsConverter(), heightUnitsConverter()}),
        maps[k], profiles[k]);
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
void* WallAngApp::maskPtr() {
  rt::Object* editor = maskEditor();
  if (!editor) {
    error(" No mask editor. ");
    return nullptr;
  }
  return editor->respondsTo(rt::sel<"defaultMask">) ? editor->perform(rt::sel<"defaultMask">).ptr() : nullptr;
}

// The standard part of every application's tree: the data exporter, the buttons and button groups,
// and the standard data cells from the intensity map to the MicroLYNX cell. What exists depends on
// the class's features record, the class itself and the diagnostic switches of the command line,
// read only here, while the application is built. Scripts, settings files and saved windows name
// these cells by the idents and labels given here.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/app_asks.h"
#include "app/build/cell_maker.h"
#include "core/hooks.h"
#include "model/cells/datamat_exporter.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/startup_options.h"
#include "units/unit_table.h"
#include "runtime/class.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"

namespace {

// Builds the tree in three passes: the data exporter, then the action buttons, then the data
// cells. The button pass tests dataExporter_, so the export group exists only if
// createDataExporters ran earlier and the asphere feature is on. The data pass looks up cells
// through ownCell, so the attribute and parameter menus must be filled before it for those lookups
// to succeed. A feature that is off generally leaves its entries unbuilt, whereas an entry
// reserved for diagnostics is still built and given menu key 0. Parents are made before their
// children, because a child is placed through its parent's pointer.
constexpr int32_t kTreePixels = 101;
// Unit code for the exporter's output, used for both the lateral and the height axis.
constexpr int32_t kMillimeters = 19;
// Height unit handed to the scan focus height map, together with the linear converter rather than
// the height converter.
constexpr int32_t kAngstroms = 11;

// One row of a button table. The rows are filled by position and all three fields are C strings,
// so two swapped columns still compile; keep the order label, ident, action.
struct TreeButton {
  // Text shown on the button; it comes first here, although settings and scripts also rely on the
  // ident that follows.
  const char* label;
  const char* ident;
  // Name of the message the button sends to its client. It is interned into a selector when the
  // button is made, so a misspelt name is not caught by the compiler.
  const char* action;
};

// One button: label, ident, client and action, in that order, then into its list.
ActPC* make_button(const TreeButton& b, rt::Object* client, int32_t key = -1) {
  // A negative key means "leave the cell's own menu key alone", while 0 is a real value that gets
  // set. Callers therefore pass -1 for a normal entry and 0 for one held back outside diagnostics.
  auto* a = rt::make<ActPC>();
  if (key >= 0) a->menuKey(key);
  a->labelSTR(b.label)->identSTR(b.ident);
  // The client is the receiver of the action: the application for most buttons, the exporter for
  // the export group.
  a->client(client)->actionSelector(rt::intern(b.action));
  return a;
}

// The table's length N is deduced from the array, so adding a row needs no count to be changed.
// The buttons enter the group in table order, and one key applies to the whole list; a group that
// mixes keys is filled by several calls.
template <size_t N>
void add_group_buttons(MnuPC* group, const TreeButton (&list)[N], rt::Object* client, int32_t key = -1) {
  for (const TreeButton& b : list) group->addChild(make_button(b, client, key));
}

}  // namespace

// ---- data exporter

App* App::createDataExporters() {
  // Without the asphere feature nothing is made and dataExporter_ is left as it was;
  // createActuators then leaves out the export group if it is null.
  if (!appFeaturesPtr()->asphereFeature) return this;
  auto* e = rt::make<DatamatExporter>();
  e->masterModel(this);
  e->dataSource(this);
  // The exporter pulls its data by sending these selectors to the data source, which is this
  // application, so the application has to answer dataValid, datamatPtr and cameraCoordExtent.
  e->dataValidSelector(rt::sel<"dataValid">);
  e->dataSelector(rt::sel<"datamatPtr">);
  e->worldCoordExtentSelector(rt::sel<"cameraCoordExtent">);
  e->xyUnitsConverter(units().lateralUnitsConverter());
  e->zUnitsConverter(units().heightUnitsConverter());
  // Input units describe the data as the application holds it, output units what is written.
  // Lateral values go from kTreePixels to millimetres and heights from kUnitQuors to millimetres,
  // each through the converter set just above.
  e->xyUnitIn(kTreePixels)->xyUnitOut(kMillimeters)->zUnitIn(kUnitQuors)->zUnitOut(kMillimeters);
  dataExporter_ = e;
  return this;
}

// Clearing the pointer after the free makes a second call do nothing and makes a later
// createActuators skip the export group. Buttons already built keep the exporter as their client,
// so they must not be used after this.
App* App::freeDataExporters() {
  if (dataExporter_) dataExporter_->free();
  dataExporter_ = nullptr;
  return this;
}

// ---- buttons

App* App::createActuators() {
  // Adds the groups in a fixed order, A1 to A17, which is also the order in which they reach
  // addActuator. Feature flags decide whether a group exists; the diagnostic switches mostly
  // decide only the menu key.
  const appFeatures& f = *appFeaturesPtr();
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  // Makes an empty group and registers it with the application at once, before it has any buttons;
  // the caller fills it through the returned pointer. The key follows the same rule as for a
  // button: -1 leaves it untouched.
  auto group = [this](const char* label, const char* ident, int32_t key = -1) {
    auto* m = rt::make<MnuPC>();
    if (key >= 0) m->menuKey(key);
    m->labelSTR(label)->identSTR(ident);
    addActuator(m);
    return m;
  };

  // A1
  static constexpr TreeButton kAlways[] = {
      {"MEASURE", "B_MEASURE", "userMeasure"},
      {"Analyze", "B_ANALYZE", "userAnalyze"},
      {"Mask Data", "B_MASKS", "openMaskEditor"},
      {"Calibrate", "B_CALIB", "openCalibrator"},
      {"Save Data", "B_SAVE_DATA", "saveData"},
      {"Save Sys Err Data", "B_SAVE_SYS_ERR_DATA", "saveSysErrData"},
      {"Load Data", "B_LOAD_DATA", "loadData"},
      {"Save Settings", "B_SAVE_SETTINGS", "saveSettings"},
      {"Load Settings", "B_LOAD_SETTINGS", "loadSettings"},
      {"Reset", "B_RESET", "userReset"},
      {"Reset Data", "B_RESET_DATA", "userResetData"}};
  // These buttons are direct actuators of the application, not members of a group, and depend on
  // no feature flag.
  for (const TreeButton& b : kAlways) addActuator(make_button(b, this));

  // A2: these act on the exporter, never on the application.
  if (dataExporter_) {
    static constexpr TreeButton kExport[] = {
        {"Export Height Map", "B_EXPORT_HEIGHT_MAP", "userExportMap"},
        {"Export Height Profile X", "B_EXPORT_HEIGHT_PROFILE_X", "userExportProfileX"},
        {"Export Height Profile Y", "B_EXPORT_HEIGHT_PROFILE_Y", "userExportProfileY"}};
    // The client is dataExporter_ and not this, so the export actions are looked up on the
    // exporter.
    add_group_buttons(group("Export Data", "B_EXPORT_DATA"), kExport, dataExporter_);
  }
  // A3: the first button repeats the group's ident.
  if (f.generateFeature) {
    static constexpr TreeButton kGenerate[] = {{"Generate", "B_GENERATE", "userGenerate"},
                                           {"Get Zernikes", "B_GET_ZERNIKES", "userGetZernikes"},
                                           {"Reset Zernikes", "B_RESET_ZERNIKES", "resetZernikes"},
                                           {"Save Zernikes", "B_SAVE_ZERNIKES", "saveZernikes"},
                                           {"Load Zernikes", "B_LOAD_ZERNIKES", "loadZernikes"}};
    add_group_buttons(group("Generate", "B_GENERATE"), kGenerate, this);
  }
  // A4
  if (f.manipulateFeature) {
    static constexpr TreeButton kManipulate[] = {
        {"Add Data", "B_ADD_DATA", "userAddData"},
        {"Subtract Data", "B_SUB_DATA", "userSubtractData"},
        {"Scale Data", "B_SCALE_DATA", "userScaleData"},
        {"Invert Data", "B_INVERT_DATA", "userInvertData"},
        {"Reverse Data", "B_REVERSE_DATA", "userReverseData"},
        {"Rotate Data", "B_ROTATE_DATA", "userRotateData"},
        {"Flip Data X", "B_FLIP_DATA_X", "userFlipDataX"},
        {"Flip Data Y", "B_FLIP_DATA_Y", "userFlipDataY"},
        {"Trim Data", "B_TRIM_DATA", "userTrimData"},
        {"Trim Data Outside", "B_TRIM_DATA_OUTSIDE", "userTrimDataOutside"},
        {"Trim Data Inside", "B_TRIM_DATA_INSIDE", "userTrimDataInside"},
        {"Mask Data", "B_MASK_DATA", "userMaskData"},
        {"Connect Data", "B_CONNECT_DATA", "userConnectData"},
        {"Conv Intens To Data", "B_CONV_INTENS_TO_DATA", "userConvIntensToData"}};
    // Kept as a separate list because it needs its own menu key while still sitting between the
    // other two lists in the group.
    static constexpr TreeButton kManipulateDiag[] = {{"Static Convert", "B_STATIC_CONVERT", "userStaticConvert"},
                                                 {"Accum Data", "B_ACCUM_DATA", "userAccumData"},
                                                 {"Convert Data", "B_CONVERT_DATA", "userConvertData"}};
    static constexpr TreeButton kManipulateEnd[] = {{"Translate Data", "B_TRANSLATE_DATA", "userTranslateData"},
                                                {"Avg LoadData", "B_AVG_LOADDATA", "userAvgLoadData"}};
    MnuPC* m = group("Manipulate", "B_MANIPULATE");
    add_group_buttons(m, kManipulate, this);
    // Outside diagnostics these three buttons are still built, with menu key 0, so their idents
    // exist in the tree in either mode. With diag set the key is -1 and they are treated like
    // their neighbours.
    add_group_buttons(m, kManipulateDiag, this, diag ? -1 : 0);
    add_group_buttons(m, kManipulateEnd, this);
  }
  // A5
  if (f.patternFeature) {
    static constexpr TreeButton kPattern[] = {{"Edit Pattern", "B_EDIT_PATTERN", "openSCPatternEditor"},
                                          {"Edit Pattern Pos", "B_EDIT_PATTERN_POS", "openSCPatternPosEditor"},
                                          {"View Pattern Pos", "B_VIEW_PATTERN_POS", "openSCPatternPosStatusView"},
                                          {"Load Pattern", "B_LOAD_PATTERN", "userLoadSCPattern"},
                                          {"Run Pattern", "B_RUN_PATTERN", "userRunSCPattern"},
                                          {"Cont Pattern", "B_CONT_PATTERN", "userContSCPattern"},
                                          {"Align Pattern", "B_ALIGN_PATTERN", "userAlignSCPattern"}};
    add_group_buttons(group("Pattern", "B_PATTERN"), kPattern, this);
  }
  // A6
  if (f.focusFeature) {
    static constexpr TreeButton kFocus[] = {{"Focus", "B_FOCUS", "userAutoFocus"},
                                        {"Focus / Tilt", "B_FOCUS_TILT", "userAutoFocusAndTilt"},
                                        {"Goto Focus Zero", "B_GOTO_FOCUS_ZERO", "gotoFocusZero"},
                                        {"Set Focus Zero", "B_SET_FOCUS_ZERO", "setFocusZero"},
                                        {"Unset Focus Zero", "B_UNSET_FOCUS_ZERO", "unsetFocusZero"},
                                        {"Goto Focus Load", "B_GOTO_FOCUS_LOAD", "gotoFocusLoad"},
                                        {"Set Focus Load", "B_SET_FOCUS_LOAD", "setFocusLoad"},
                                        {"Unset Focus Load", "B_UNSET_FOCUS_LOAD", "unsetFocusLoad"}};
    add_group_buttons(group("Focus", "B_FOCUS"), kFocus, this);
  }
  // A7
  if (f.autoNullFeature) app_asks::tell(autoNullMgr_, rt::sel<"addActuatorsToMasterModel">);
  // A8
  if (f.antiVibrationFeature) {
    static constexpr TreeButton kAntiVibration[] = {
        {"Generate Anti-Vibration Cal File", "B_GEN_ANTI_VIBRATION_CAL_FILE", "userGenerateAntiVibrationCalFile"},
        {"Select Anti-Vibration Cal File", "B_SELECT_ANTI_VIBRATION_CAL_FILE", "userSelectAntiVibrationCalFile"},
        {"Select Default Anti-Vibration Cal File", "B_SELECT_DEFAULT_ANTI_VIBRATION_CAL_FILE",
         "userSelectDefaultAntiVibrationCalFile"}};
    add_group_buttons(group("Anti-Vibration", "B_ANTI_VIBRATION"), kAntiVibration, this);
  }
  // A9
  if (f.filmsFeature) {
    static constexpr TreeButton kFilms[] = {
        {"Generate Sys Char File", "B_GEN_SYSCHAR_FILE", "userGenerateSysCharFile"},
        {"Select Sys Char File", "B_SELECT_SYSCHAR_FILE", "userSelectSysCharFile"},
        {"Select Default Sys Char File", "B_SELECT_DEFAULT_SYSCHAR_FILE", "userSelectDefaultSysCharFile"}};
    add_group_buttons(group("Films", "B_FILMS"), kFilms, this);
  }
  // A10
  if (f.autoTiltFeature) {
    static constexpr TreeButton kAutoTilt[] = {{"Auto Tilt", "B_AUTO_TILT", "userAutoTilt"},
                                           {"Goto Tilt Zero", "B_GOTO_TILT_ZERO", "gotoTiltZero"},
                                           {"Set Tilt Zero", "B_SET_TILT_ZERO", "setTiltZero"},
                                           {"Unset Tilt Zero", "B_UNSET_TILT_ZERO", "unsetTiltZero"}};
    add_group_buttons(group("Auto Tilt", "B_AUTO_TILT"), kAutoTilt, this);
  }
  // A11
  if (f.radCrvFeature) app_asks::tell(radCrvMgr_, rt::sel<"addActuatorsToMasterModel">);
  // A12: offered only with the diagnostic option bit, whatever the diagnostics mode.
  {
    static constexpr TreeButton kRamp[] = {{"Show Ramp Info", "B_SHOW_RAMP_INFO", "userShowRampInfo"},
                                       {"Save Ramp Data", "B_SAVE_RAMP_DATA", "userSaveRampData"},
                                       {"Modify Ramp Data", "B_MODIFY_RAMP_DATA", "userModifyRampData"},
                                       {"Adjust Ramp Slope", "B_ADJUST_RAMP_SLOPE", "userAdjustRampSlope"},
                                       {"Run Ramp", "B_RUN_RAMP", "userRunRamp"},
                                       {"Reload Ramps", "B_RELOAD_RAMPS", "userReloadRamps"},
                                       {"Slew Ramp Slope", "B_SLEW_RAMP_SLOPE", "userSlewRampSlope"}};
    // Tests one bit of diagnosticOptions and not the diag flag. With the bit clear the key is 0
    // for the group and also for all of its buttons; with it set the key is -1 and the menu keys
    // stay untouched.
    const int32_t key = (startupSettings.diagnosticOptions & kDiagRampDiagnostics) ? -1 : 0;
    add_group_buttons(group("Ramp Diagnostics", "B_RAMP_DIAG", key), kRamp, this, key);
  }
  // A13-A15
  if (f.dynamicFeature && dynamicMgr_) app_asks::tell(dynamicMgr_, rt::sel<"addActuatorsShared">);
  app_asks::tell(absWaveMeterMgr_, rt::sel<"addActuatorsToMasterModel">);
  app_asks::tell(encZoomMgr_, rt::sel<"addActuatorsToMasterModel">);
  // A16
  MnuPC* misc = group("Miscellaneous", "B_MISC");
  // Adds one button to the Miscellaneous group. The two switches differ: when = false makes no
  // button at all and answers null, while key = 0 makes the button but sets its menu key to 0. A
  // caller that keeps the result must allow for null if it passes a condition.
  auto add = [&](const char* label, const char* ident, const char* action, bool when = true, int32_t key = -1) {
    if (!when) return static_cast<ActPC*>(nullptr);
    ActPC* a = make_button({label, ident, action}, this, key);
    misc->addChild(a);
    return a;
  };
  // One flag governs all the stage and axis buttons below, so they appear or vanish together, with
  // Auto Center asking for more.
  const bool motion = f.stageControlFeature != 0;
  add("Reset Env", "B_RESET_ENV", "resetEnvParams", f.environmentalFeature);
  add("Reset MC", "B_RESET_MC", "resetMotionCtrl", motion);
  add("Home Stage", "B_HOME_STAGE", "homeStage", motion);
  add("Home Z Axis", "B_HOME_Z_AXIS", "homeZAxis", motion);
  add("Home PR Axes", "B_HOME_PR_AXES", "homePRAxes", motion);
  add("Home All Axes", "B_HOME_ALL_AXES", "homeAllAxes", motion);
  add("Go To Stage Origin", "B_GOTO_STAGE_ORG", "gotoStageOrigin", motion);
  // Needs three things at once: stage control, the pattern feature and an application of one of
  // the two pole tip classes. The class is checked by name, so this file needs neither class's
  // header.
  add("Auto Center", "B_AUTO_CENTER", "userAutoCenter",
      motion && f.patternFeature && (rt::kind_of_named(this, "PoleTipRecApp") || rt::kind_of_named(this, "MRPoleTipRecApp")));
  add("Set Light", "B_SET_LIGHT", "openLLCDialog");
  add("Align View", "B_ALIGN_VIEW", "openCameraView");
  add("Remote", "B_REMOTE", "userRemote");
  add("Update Zoom", "B_UPDATE_ZOOM", "userUpdateZoom");
  add("Auto Seq", "B_AUTO_SEQ", "userAutoSeq", f.autoSeqFeature);
  if (f.scriptFeature) {
    // ScriptPC and ExecPC are cell types of their own, so they are made by hand instead of through
    // make_button, and get no client or action here.
    auto* script = rt::make<ScriptPC>();
    script->labelSTR("TessaScript")->identSTR("B_TESSASCRIPT");
    misc->addChild(script);
  }
  add("Remote Access", "B_REMOTE_ACCESS", "userRemoteAccess", f.scriptFeature);
  auto* command = rt::make<ExecPC>();
  command->labelSTR("System Command")->identSTR("B_UNIX_CMD");
  misc->addChild(command);
  // The conditional binds last, so this reads as (films or anti-vibration or diag) ? -1 : 0. With
  // films on and diag off the key is -1; with all three off it is 0 and both SWLI file buttons are
  // made with menu key 0.
  const int32_t swliKey = f.filmsFeature || f.antiVibrationFeature || diag ? -1 : 0;
  add("Save SWLI", "B_SAVE_SWLI", "userSaveSwli", true, swliKey);
  add("Load SWLI", "B_LOAD_SWLI", "userLoadSwli", true, swliKey);
  // Stricter than the two buttons above: the films and anti-vibration features do not count here,
  // only diagnostics.
  add("Reset SWLI Memory", "B_RESET_SWLI_MEMORY", "userResetSwliMemory", true, diag ? -1 : 0);
  add("Update Sys Cal File", "B_UPDATE_SYS_CAL_FILE", "userUpdateSysCalFile", true, diag ? -1 : 0);
  add("Print Live Disp Win", "B_PRINT_LIVE_DISP_WIN", "liveDispWinPrint");
  add("Set PZT Gain", "B_SET_PZT_GAIN", "setPztGain");
  // The button is remembered in a member so that it can be reached later without a search; no
  // condition is passed, so the result is not null.
  closeWinButton_ = add("Close Window", "B_CLOSE_WIN", "userCloseWindow");
  add("Close App", "B_CLOSE_APP", "userCloseApp");
  // A17: the labels carry a blank at each end; the second button is the first numbered one.
  if (f.snapCalFeature) {
    // Label numbers run one ahead of the idents and actions: " Measure 4 " has ident
    // B_SNAP_MEAS_THREE and sends snapMeas3. Keep the offset when adding a row.
    static constexpr TreeButton kSnap[] = {{" Measure 1 ", "B_SNAP_MEAS_START", "snapCalMeasStart"},
                                       {" Measure 2 ", "B_SNAP_MEAS_ONE", "snapMeas1"},
                                       {" Measure 3 ", "B_SNAP_MEAS_TWO", "snapMeas2"},
                                       {" Measure 4 ", "B_SNAP_MEAS_THREE", "snapMeas3"},
                                       {" Measure 5 ", "B_SNAP_MEAS_FOUR", "snapMeas4"},
                                       {" Measure 6 ", "B_SNAP_MEAS_FIVE", "snapMeas5"},
                                       {" Save Err File ", "B_SNAP_SAVE_ERR_FILE", "saveSnapErrFile"},
                                       {" Clear ", "B_SNAP_CAL_CLEAR", "snapClearAll"}};
    add_group_buttons(group("Snapfringe Cal", "B_SNAPCAL"), kSnap, this);
  }
  return this;
}

// ---- standard data cells

namespace {

// The cells of createChildren are made by their classes' factories by name: the classes live in
// the libraries above the application's cells, each with its own construction.
struct ChildMaker : appbuild::CellMaker {
  // Carries the diagnostics state next to the base maker, which is initialised first from the
  // application.
  bool diag;
};

}  // namespace

// Builds the data cells from C1 to C12. Three cells act as parents for much of the rest: iy for
// intensity, tr for the test areas, and t1 for the slope, PSF, MTF and spectrum cells. Because
// make can answer null, a result is tested before other cells are built beneath it.
App* App::createChildren() {
  const appFeatures& f = *appFeaturesPtr();
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  // In the make calls below the argument list is one shorter than the keywords of the selector:
  // the masterModel: value is not passed. Arguments therefore line up from the second keyword on,
  // for example {lateral, height} with lateralUnitsConverter: and heightUnitsConverter:.
  ChildMaker m{{this}, diag};
  rt::Object* lateral = units().lateralUnitsConverter();
  rt::Object* height = units().heightUnitsConverter();
  rt::Object* linear = units().linearUnitsConverter();
  rt::Object* angle = units().angleUnitsConverter();
  rt::Object* lateralSf = units().lateralSpatFreqUnitsConverter();
  // An empty value, for a factory keyword that must be filled although there is nothing to give.
  const rt::Value none;

  // C1: intensity
  DataCell* iy = m.attach(m.make("IyMatDC", rt::sel<"masterModel:lateralUnitsConverter:">, {lateral}), this,
                          "Intensity Map");
  ChildMaker::data(iy, "acmatPtr", "acDataValid");
  intensDC(iy);
  if (iy) {
    // The profile's factory also asks for a height converter, but intensity is not a height, so
    // the empty value takes that position.
    m.attach(m.make("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, {lateral, none}),
             iy, "Intensity Profile");
    // The three numbers go in order to options:, results: and plots:. They are wrapped as int64_t
    // so that each becomes an integer rt::Value of a definite type.
    DataCell* trace = m.make("PtTraceDC", rt::sel<"masterModel:options:results:plots:">,
                             {rt::Value(int64_t{3841}), rt::Value(int64_t{-1}), rt::Value(int64_t{2})});
    if (trace) {
      // The same condition as for the SWLI file buttons: the trace keeps its menu key with films,
      // anti-vibration or diagnostics, and otherwise gets 0.
      if (!(f.filmsFeature || f.antiVibrationFeature || diag)) trace->menuKey(0);
      trace->identSTR("D_PT_HIST_TRACE")->labelSTR("Point Trace");
      // Placed by hand with addChild, so the ident, label, data source and entry in datasets() are
      // all set explicitly here, much as for the test areas and film maps.
      iy->addChild(trace);
      trace->perform(rt::sel<"acSrcIndex:">, int64_t{0});
      trace->dataSource(this);
      // Unlike the plain pointer selectors of the other cells, this one has two colons and so
      // takes two arguments; the window information selector below takes one.
      ChildMaker::data(trace, "getPtTraceAt:forClient:", "ptTraceDataSrcInfoValid");
      ChildMaker::setSel(trace, "windowInfoSelector:", "ptTraceWindowInfoPtr:");
      datasets()->add(trace);
    }
  }
  // C2
  ChildMaker::data(m.attach(m.make("SynthFrMatDC", rt::sel<"masterModel:">, {}), this, nullptr), "datamatPtr");
  // Takes the intensity map as its source, which is why C1 has to come first.
  DataCell* psd = m.attach(m.make("IyPsdMatDC", rt::sel<"masterModel:intensData:lateralUnitsConverter:">, {iy, lateral}),
                           this, nullptr);
  if (psd) m.attach(m.make("IyPsdSlcDC", rt::sel<"masterModel:">, {}), psd, nullptr);
  // C3: offered only in diagnostics.
  struct Diagnostic {
    // Class name looked up at run time; the converters field must fit the factory keywords of this
    // class.
    const char* cls;
    const char* label;
    const char* data;
    const char* valid;
    // Chooses the factory selector and with it the arguments. ModMatDC has 1 and is made with the
    // lateral converter alone; StdDevMatDC has 2 and gets lateral and height; RampSlopeMatDC has 0
    // and gets neither.
    int converters;  // 0 none, 1 lateral, 2 lateral and height
  };
  static constexpr Diagnostic kDiagnostic[] = {
      {"ModMatDC", "Modulation Map", "modMatPtr", "modDataValid", 1},
      {"StdDevMatDC", "Std Deviation Map", "stdDevMatPtr", "stdDevDataValid", 2},
      {"RampCalMatDC", "PZT Calibration Map", "rampCalMatPtr", "rampCalDataValid", 1},
      {"RampSlopeMatDC", "Ramp Slope Map", "rampSlopeMatPtr", "rampSlopeDataValid", 0},
      {"PeakFrameMatDC", "Peak Frame Map", "peakFrameMatPtr", "peakFrameDataValid", 2},
      {"PhModMatDC", "Phase Mod Map", nullptr, nullptr, 0}};
  for (const Diagnostic& d : kDiagnostic) {
    DataCell* c = d.converters == 2 ? m.make(d.cls, rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                                             {lateral, height})
                  : d.converters == 1 ? m.make(d.cls, rt::sel<"masterModel:lateralUnitsConverter:">, {lateral})
                                      : m.make(d.cls, rt::sel<"masterModel:">, {});
    // Outside diagnostics the cell is still made and attached, only with menu key 0. The key is
    // set before attach, so the cell enters the tree with its final key.
    if (c && !diag) c->menuKey(0);
    ChildMaker::data(m.attach(c, this, d.label), d.data, d.valid);
  }
  // C4: the test/reference map and its three profiles of the whole map.
  const auto profileFactory =
      rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">;
  DataCell* tr = m.attach(m.make("PhRefTstDC",
                                 rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:">,
                                 {lateral, linear, height}),
                          this, "Surface/Wavefront Map (T+R)");
  ChildMaker::data(tr, "cnmatPtr");
  // Shared by the T+R map, the test areas and the film maps, so all their profiles receive the
  // same three converters. Note the argument order: label before ident.
  auto profile = [&](const char* cls, DataCell* parent, const char* label, const char* ident) {
    return m.attach(m.make(cls, profileFactory, {lateral, lateralSf, height}), parent, label, ident);
  };
  if (tr) {
    // The first entry passes no ident, while the X and Y entries name theirs.
    for (const auto& [label, ident] : {std::pair<const char*, const char*>{"Surface/Wavefront Profile (T+R)", nullptr},
                                       {"Surface/Wavefront(T+R) Profile X", "D_PH_SLC_CH_X"},
                                       {"Surface/Wavefront(T+R) Profile Y", "D_PH_SLC_CH_Y"}}) {
      DataCell* p = profile("PhSlcDC", tr, label, ident);
      ChildMaker::data(p, "TR_datamatPtr");
      // Points the profile at the T+R peak-valley operation; the profiles of the single test areas
      // are made without this selector.
      ChildMaker::setSel(p, "matPvDCSelector:", "TR_peakvalDC");
    }
  }
  // C5, C8: the five test areas, each with its profiles and roundness; the first without an
  // extent operation.
  struct Area {
    const char* ident;
    const char* label;
    // Null for the first area, whose main profile is given no ident of its own here; the other
    // four name theirs.
    const char* profileIdent;
    const char* profile;
    const char* x;
    const char* y;
    const char* round;
  };
  // Row k describes area k + 1, and the code relies on this: area n reads row n - 1 and builds its
  // selectors from n. Rows cannot be reordered without changing which data an area shows.
  static constexpr Area kAreas[] = {
      {"D_PH_TST_MAT", "Surface/Wavefront Map", nullptr, "Surface/Wavefront Profile", "Surface/Wavefront Profile X",
       "Surface/Wavefront Profile Y", "Surface/Wavefront Roundness"},
      {"D_PH_TST_MAT_2", "Surface/Wavefront Map 2", "D_PH_SLC_2", "Surface/Wavefront Profile 2",
       "Surface/Wavefront(2) Profile X", "Surface/Wavefront(2) Profile Y", "Surface/Wavefront Roundness 2"},
      {"D_PH_TST_MAT_3", "Surface/Wavefront Map 3", "D_PH_SLC_3", "Surface/Wavefront Profile 3",
       "Surface/Wavefront(3) Profile X", "Surface/Wavefront(3) Profile Y", "Surface/Wavefront Roundness 3"},
      // The fourth area's Y profile label is irregular; settings files and scripts use it as is.
      {"D_PH_TST_MAT_4", "Surface/Wavefront Map 4", "D_PH_SLC_4", "Surface/Wavefront Profile 4",
       "Surface/Wavefront(4) Profile X", "Surface/Wavefront(4) Profile 4 Y", "Surface/Wavefront Roundness 4"},
      {"D_PH_TST_MAT_5", "Surface/Wavefront Map 5", "D_PH_SLC_5", "Surface/Wavefront Profile 5",
       "Surface/Wavefront(5) Profile X", "Surface/Wavefront(5) Profile Y", "Surface/Wavefront Roundness 5"}};
  // Makes area n and wires it to the application's operations for that area by building their
  // names from n. For n = 3 the selectors are T3_datamatPtr, T3_dataValid, T3_windowInfoPtr,
  // T3_segmentingDone and T3_worldCoordExtent. All areas hang under the T+R map as siblings.
  auto testArea = [&](const Area& a, int n) -> DataCell* {
    DataCell* t = m.make("PhTstDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                         {lateral, height});
    if (!t || !tr) return t;
    t->identSTR(a.ident)->labelSTR(a.label);
    // One buffer serves all the names of an area. The longest, T5_worldCoordExtent, takes 19
    // characters and the terminator, so 32 bytes are enough; a longer operation name would be cut
    // short by snprintf without any sign.
    char op[32];
    // The returned pointer is valid only until the next call, which overwrites the buffer. Each
    // name must be turned into a selector before another is asked for, so never build two in one
    // expression.
    auto area = [&](const char* what) {
      std::snprintf(op, sizeof op, "T%d_%s", n, what);
      return op;
    };
    t->dataSelector(rt::intern(area("datamatPtr")));
    t->dataValidSelector(rt::intern(area("dataValid")));
    ChildMaker::setSel(t, "windowInfoSelector:", area("windowInfoPtr"));
    ChildMaker::setSel(t, "segmentingDoneSelector:", area("segmentingDone"));
    if (n > 1) ChildMaker::setSel(t, "worldCoordExtentSelector:", area("worldCoordExtent"));
    tr->addChild(t);
    datasets()->add(t);
    return t;
  };
  // Adds the three profiles and the roundness cell beneath one area. The area must not be null;
  // both callers check it first.
  auto areaProfiles = [&](const Area& a, DataCell* t) {
    profile("PhSlcDC", t, a.profile, a.profileIdent);
    // The X and Y idents are the same under the T+R map, every test area and the film maps. They
    // identify a profile only together with its parent.
    profile("PhSlcDC", t, a.x, "D_PH_SLC_CH_X");
    profile("PhSlcDC", t, a.y, "D_PH_SLC_CH_Y");
    // The one cell of the area that takes the angle converter in addition to lateral and height.
    m.attach(m.make("RdSlcDC", rt::sel<"masterModel:lateralUnitsConverter:angularUnitsConverter:heightUnitsConverter:">,
                    {lateral, angle, height}),
             t, a.round);
  };
  DataCell* t1 = testArea(kAreas[0], 1);
  if (t1) {
    areaProfiles(kAreas[0], t1);
    // C6: the slope converter's client is the first test area.
    const rt::Class* sl = rt::class_named("SlUnCvtr");
    // Found by ident in the attribute and parameter menus, so those must be filled by now; a
    // missing cell gives null, which is passed on to the converter's factory.
    rt::Object* lateralRes = ownCell("A_LATERAL_RES");
    rt::Object* waveOut = ownCell("P_WAVE_OUT");
    // The converter is made once and only if its slot is empty, so an existing one is kept with
    // its original client. It cannot be made earlier, because it needs the first test area, and it
    // is skipped if the class is not found.
    if (sl && !units_.converter(kSlopeCvtr))
      units_.converters()[kSlopeCvtr] = sl->perform(rt::sel<"client:phaseContext:lateralResCell:wavelengthOutCell:">, t1,
                                            units_.phaseContext(1), lateralRes, waveOut)
                                    .obj();
    // Read back from the table so that the slope cells use the converter whether it was just made
    // or was already there.
    rt::Object* slope = units_.converter(kSlopeCvtr);
    static constexpr const char* kSlope[][2] = {
        {"Slope Mag Map", "Slope Mag Profile"}, {"Slope X Map", "Slope X Profile"}, {"Slope Y Map", "Slope Y Profile"}};
    // The index is both the row of kSlope and the slopeType: value given to the cell: 0 is
    // magnitude, 1 is X and 2 is Y. Changing the row order would put the wrong label on a map.
    for (int type = 0; type < 3; ++type) {
      DataCell* map = m.attach(m.make("SlpMatDC", rt::sel<"masterModel:lateralUnitsConverter:slopeUnitsConverter:slopeType:">,
                                      {lateral, slope, rt::Value(int64_t{type})}),
                               t1, kSlope[type][0]);
      if (map)
        m.attach(m.make("SlpSlcDC", rt::sel<"masterModel:lateralUnitsConverter:slopeUnitsConverter:">, {lateral, slope}),
                 map, kSlope[type][1]);
    }
    // C7
    m.attach(m.make("PsfMatDC", rt::sel<"masterModel:">, {}), t1, "PSF Map");
    DataCell* mtf = m.attach(m.make("MtfMatDC", rt::sel<"masterModel:">, {}), t1, "MTF Map");
    if (mtf)
      m.attach(m.make("MtfSlcDC", rt::sel<"masterModel:spatialFreqUnitsConverter:">, {units().spatialFreqUnitsConverter()}),
               mtf, "MTF Profile");
    // Kept in a member as well as in the tree; the spectrum profile is made only if this cell
    // exists.
    spectMatDC_ = m.attach(m.make("SpectMatDC", rt::sel<"masterModel:">, {}), t1, nullptr);
    if (spectMatDC_) m.attach(m.make("SpectSlcDC", rt::sel<"masterModel:">, {}), spectMatDC_, nullptr);
    m.attach(m.make("PvrDC", rt::sel<"masterModel:">, {}), t1, nullptr);
    if (rt::kind_of_named(this, "VexorApp"))
      ChildMaker::data(m.attach(m.make("BrdfDC", rt::sel<"masterModel:">, {}), t1, nullptr), "datamatPtr");
  }
  // The remaining areas get profiles and roundness but no slope, PSF, MTF or spectrum cells. For n
  // = 4 the row is kAreas[3], with ident D_PH_TST_MAT_4 and the T4_ operations.
  for (int n = 2; n <= 5; ++n)
    if (DataCell* t = testArea(kAreas[n - 1], n)) areaProfiles(kAreas[n - 1], t);
  // C9
  if (f.filmsFeature) {
    struct Film {
      const char* cls;
      const char* ident;
      const char* label;
      const char* data;
      const char* valid;
      const char* window;
      const char* profileCls;
      // Each pair is {ident, label}, the reverse of the order that profile() takes.
      const char* profiles[3][2];
    };
    static constexpr Film kFilms[] = {
        {"PhTstFThDC",
         "D_PH_FTHICK_SURF_MAT",
         "Film Thickness Map",
         "filmThicknessPtr",
         "filmThicknessDataValid",
         "filmThicknessWindowInfoPtr",
         "PhSlcFThDC",
         {{"D_PH_FTHICK_SURF_SLC", "Film Thickness Profile"},
          {"D_PH_SLC_CH_X", "Film Thickness Profile X"},
          {"D_PH_SLC_CH_Y", "Film Thickness Profile Y"}}},
        {"PhTstFBtDC",
         "D_PH_BOT_SURF_MAT",
         "Film Secondary Surface Map",
         "bottomSurfacePtr",
         "filmBottomSurfDataValid",
         "filmBottomSurfWindowInfoPtr",
         "PhSlcDC",
         {{"D_PH_BOT_SURF_SLC", "Film Secondary Surface Profile"},
          {"D_PH_SLC_CH_X", "Film Secondary Surface Profile X"},
          {"D_PH_SLC_CH_Y", "Film Secondary Surface Profile Y"}}}};
    for (const Film& film : kFilms) {
      DataCell* c = m.make(film.cls, rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                           {lateral, height});
      // One film class that cannot be made does not stop the other.
      if (!c) continue;
      c->identSTR(film.ident)->labelSTR(film.label);
      ChildMaker::data(c, film.data, film.valid);
      ChildMaker::setSel(c, "windowInfoSelector:", film.window);
      // Film maps are children of the application itself, not of the T+R map, so they do not
      // depend on tr.
      addChild(c);
      datasets()->add(c);
      // The pair is swapped here, because profile() wants the label first. The profile class also
      // comes from the row: film thickness uses PhSlcFThDC, the secondary surface the ordinary
      // PhSlcDC.
      for (const auto& p : film.profiles) profile(film.profileCls, c, p[1], p[0]);
    }
  }
  // C10
  if (f.multiTestFeature)
    ChildMaker::data(
        m.attach(m.make("PhMultiTstDC",
                        rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:">,
                        {lateral, linear, height}),
                 this, "Surface/Wavefront Multi Test Map"),
        "cnmatPtr");
  // C11
  if (f.asphereFeature)
    for (const char* cls : {"AsphereJobDC", "AsphereAnalysisDC", "AsphereRotVarMatDC"})
      m.attach(m.make(cls, rt::sel<"masterModel:">, {}), this, nullptr);
  // C12
  ChildMaker::data(m.attach(m.make("IsoMatDC", rt::sel<"masterModel:">, {}), this, nullptr), "cnmatPtr");
  m.attach(m.make("RegionMapDC", rt::sel<"masterModel:">, {}), this, nullptr);
  if (f.dmiFeature)
    m.attach(m.make("DmiTestDC", rt::sel<"masterModel:dmiCtrl:linearUnitsConverter:">, {dmiCtrl_, linear}), this,
             nullptr);
  if (f.scanFeature) {
    // The scan focus maps receive their lateral unit as a number next to a lateral converter of
    // their own, not the one shared by the cells above.
    m.attach(m.make("ScanFocusIyMatDC", rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:">,
                    {rt::Value(int64_t{kTreePixels}), units().scanFocusLateralUnitsConverter()}),
             this, "Scan Focus Intensity Map");
    m.attach(m.make("ScanFocusPhMatDC", rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">,
                    {rt::Value(int64_t{kTreePixels}), units().scanFocusLateralUnitsConverter(), rt::Value(int64_t{kAngstroms}),
                     linear}),
             this, "Scan Focus Height Map");
  }
  m.attach(m.make("EnvironTestDC", rt::sel<"masterModel:">, {}), this, nullptr);
  // The pointer is also kept in a member, for access without walking the tree.
  microlynxDC_ = m.attach(m.make("MicroLynxDC", rt::sel<"masterModel:linearUnitsConverter:">, {linear}), this, nullptr);
  return this;
}

// ---- accessors

namespace {

// Depth-first search that answers the first match in list order, testing a parameter cell before
// its children. Data cells are compared but not entered, so anything below them is not found, and
// objects of other kinds are passed over. A null list ends the loop at once, which lets a cell
// without children be searched like any other.
rt::Object* find_in(rt::OrdCltn* list, const char* ident) {
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    rt::Object* o = list->at(static_cast<int>(i));
    if (o->isKindOf(ParamCell::staticClass())) {
      auto* p = static_cast<ParamCell*>(o);
      if (std::strcmp(p->identSTR(), ident) == 0) return p;
      if (rt::Object* below = find_in(p->children(), ident)) return below;
    } else if (o->isKindOf(DataCell::staticClass()) &&
               std::strcmp(static_cast<DataCell*>(o)->identSTR(), ident) == 0) {
      return o;
    }
  }
  return nullptr;
}

}  // namespace

// The first letter alone selects the list: A_LATERAL_RES is sought among the attributes,
// P_WAVE_OUT among the parameters, and an ident with any other first letter also among the
// parameters. The ident must not be null, since its first character is read; an unknown one gives
// null.
rt::Object* App::ownCell(const char* ident) {
  return find_in(ident[0] == 'A' ? attributes() : parameters(), ident);
}

// Subclasses with acceleration units override this. The base version reports the missing override
// under its own selector, and null is the answer if that report returns.
rt::Object* App::accelerationUnitsConverter() {
  subclassResponsibility(rt::sel<"accelerationUnitsConverter">);
  return nullptr;
}

// The same contract as the acceleration converter, for velocity.
rt::Object* App::velocityUnitsConverter() {
  subclassResponsibility(rt::sel<"velocityUnitsConverter">);
  return nullptr;
}

// Defines one base method that reports the missing override and then answers unit 0. The # turns
// the method's name into the selector's text, so the reported name cannot drift from the method.
#define TS_APP_UNITS_DEF(name)            \
  int32_t App::name() {                   \
    subclassResponsibility(rt::sel<#name>); \
    return 0;                             \
  }
// Applies the macro to each name in the list, so the definitions here follow the list when a name
// is added or removed there.
TS_APP_ABSTRACT_UNITS(TS_APP_UNITS_DEF)
#undef TS_APP_UNITS_DEF

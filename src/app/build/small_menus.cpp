// The small menus of every application: system error and intensity field flattening,
// manipulate, auto sequence, script, anti-vibration, miscellaneous, custom and master units,
// with the mouse settings and the lateral calibrator that follow the units.
#include "app/build/app_builder.h"
#include "app/file_manager/file_manager.h"
#include "units/unit_table.h"
#include "views/params/fname_pc.h"
#include "views/params/mouse_pc.h"
#include "views/params/time_pc.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "views/params/bool_pc.h"
#include "views/params/ndx_air_pc.h"

namespace {

// Builds a set of short menus, some as parameters alone and some with a matching attribute method.
// The menu methods get a menu by ident and add its cells in order, with the feature flags and diag
// deciding whether certain cells or choices exist. unitsParams does more than fill its menu: it
// registers the mouse cell with app and has app make and adopt the calibrator. result builds the
// cells for computed numbers and is shared with the phase and calibration attributes. miscAttribs
// uses it too, and then sets up the limits and statistics of the Pass/Fail cell.
constexpr std::initializer_list<std::pair<int32_t, const char*>> kSnapSub = {
    {0, "Off"}, {1, "Snapfringe TS"}, {2, "Snapfringe Error File"}};
// The keys start at 1, so the parameter's starting key 3 is f/1.0, not the fourth entry.
constexpr std::initializer_list<std::pair<int32_t, const char*>> kTransSphere = {
    {1, "f/0.58"}, {2, "f/0.7"}, {3, "f/1.0"}, {4, "f/1.5"}, {5, "f/2.4"}, {6, "f/3.3"}, {7, "f/4.8"}, {8, "25mm-6mm AC"}};

}  // namespace

void AppBuilder::sysErrParams() {
  MnuPC* m = paramMenu("P_SYS_ERR", "System Error");
  flag(m, "P_SUB_SYS_ERR", "Subtract Sys Err:", 0);
  text(m, FNamePC::staticClass(), "P_SYS_ERR_FILE", "Sys Err File:", 20, 20, "SysErr.dat");
  // The escaped literal is a dot and one backslash, the current directory on Windows; file name
  // and directory are kept in separate cells.
  text(m, nullptr, "P_SYS_ERR_DIR", "Sys Err Dir:", 256, 40, ".\\");
  sel(m, "P_SNAP_FRINGE_SUB", "Snapfringe Subtract:", kSnapSub, 0);
  text(m, nullptr, "P_SNAP_ERR_FILE", "Snapfringe Error File:", 20, 20, "SnapErr.txt");
  sel(m, "P_SNAP_FRINGE_TRANS_SPHERE", "Snapfringe Trans. Sphere:", kTransSphere, 3);

  // The field-flattening parameters are built here along with the system error, whereas their
  // attributes have a method to themselves, cfrAttribs; calling sysErrAttribs alone adds the
  // system error attributes without them.
  MnuPC* c = paramMenu("P_CFR", "Intensity Field Flattening");
  flag(c, "P_INTENS_FIELD_FLAT", "Intensity Field Flattening:", 0);
  text(c, FNamePC::staticClass(), "P_INTENS_DARK_REF_FILE", "Field Flattening IDR File:", 41, 20, "IntensDarkRef.dat");
  text(c, FNamePC::staticClass(), "P_INTENS_SYS_ERR_FILE", "Field Flattening ISE File:", 41, 20, "IntensSysErr.dat");
  text(c, nullptr, "P_INTENS_FIELD_FLAT_DIR", "Field Flattening Dir:", 80, 40, ".\\");
}

// P_SYS_ERR_DIR gets no attribute here, though the flattening directory has one in cfrAttribs.
void AppBuilder::sysErrAttribs() {
  MnuPC* m = attribMenu("A_SYS_ERR", "System Error");
  ro(flag(m, "A_SUB_SYS_ERR", "Subtract Sys Err:"));
  ro(text(m, FNamePC::staticClass(), "A_SYS_ERR_FILE", "Sys Err File:", 20, 20));
  ro(sel(m, "A_SNAP_FRINGE_SUB", "Snapfringe Subtract:", kSnapSub));
  ro(text(m, nullptr, "A_SNAP_ERR_FILE", "Snapfringe Error File:", 20, 20));
  ro(sel(m, "A_SNAP_FRINGE_TRANS_SPHERE", "Snapfringe Trans. Sphere:", kTransSphere));
}

void AppBuilder::cfrAttribs() {
  MnuPC* c = attribMenu("A_CFR", "Intensity Field Flattening");
  ro(flag(c, "A_INTENS_FIELD_FLAT", "Intensity Field Flattening:"));
  ro(text(c, FNamePC::staticClass(), "A_INTENS_DARK_REF_FILE", "Field Flattening IDR File:", 41, 20));
  ro(text(c, FNamePC::staticClass(), "A_INTENS_SYS_ERR_FILE", "Field Flattening ISE File:", 41, 20));
  ro(text(c, nullptr, "A_INTENS_FIELD_FLAT_DIR", "Field Flattening Dir:", 80, 40));
}

// The air around the instrument and the index of air computed from it: lengths measured through
// air (a displacement interferometer's counts) are divided by it.
void AppBuilder::environmentalParams() {
  MnuPC* m = paramMenu("P_ENVIRONMENTAL", "Environmental");
  NumPC* t = num(m, "P_TEMPERATURE", "Temperature (C):", 20, -99, 99, 4, 1);
  NumPC* p = num(m, "P_PRESSURE", "Pressure (Torr):", 760, 0, 99999, 4, 0);
  NumPC* h = num(m, "P_HUMIDITY", "Relative Humidity (%):", 50, 0, 100, 3, 0);
  for (NumPC* c : {t, p, h}) c->dataInvalidWhenFiledIn(1);
  // The index is computed from these three cells, so they are made first. All three are NumPC
  // pointers, so the compiler would not notice a swap: the order is temperature, pressure,
  // humidity.
  m->addChild(NdxAirPC::temperaturePCPressurePCHumidityPC(NdxAirPC::staticClass(), t, p, h));
}

// How masks and fiducials are shown and loaded, and their default files.
void AppBuilder::masksParams() {
  MnuPC* m = paramMenu("P_MASKS", "Masks");
  flag(m, "P_SHOW_MASKS", "Show Masks:", 1);
  flag(m, "P_AUTO_LOAD_MASKS", "Auto Load Masks:", 0);
  flag(m, "P_AUTO_LOAD_MASKS_ON_ACQUIRE", "Auto Load Masks On Acquire:", 0);
  flag(m, "P_LOAD_MASKS_WITH_SETTINGS", "Load Masks With Settings:", 0);
  text(m, FNamePC::staticClass(), "P_MASKS_FILE", "Masks File:", 20, 20, FileManager::defaultName(3));
  text(m, DirNamePC::staticClass(), "P_MASKS_DIR", "Masks Dir:", 80, 40, ".\\");

  // The local f hides the f that autoSeqParams and other methods test for features, so a feature
  // test written the usual way does not compile in this method after this line.
  MnuPC* f = paramMenu("P_FIDUCIALS", "Fiducials");
  flag(f, "P_AUTO_LOAD_FIDUCIALS", "Auto Load Fiducials:", 0);
  flag(f, "P_LOAD_FIDUCIALS_WITH_SETTINGS", "Load Fiducials With Settings:", 0);
  text(f, FNamePC::staticClass(), "P_FIDUCIALS_FILE", "Fiducials File:", 20, 20, FileManager::defaultName(7));
  text(f, DirNamePC::staticClass(), "P_FIDUCIALS_DIR", "Fiducials Dir:", 80, 40, ".\\");
}

void AppBuilder::manipulateParams() {
  MnuPC* m = paramMenu("P_MANIPULATE", "Manipulate");
  sel(m, "P_ALIGNMENT", "Alignment:", {{0, "None"}, {1, "Fiducials"}}, 0);
  num(m, "P_ALIGNMENT_TOL", "Alignment Tol:", 1, 0, kNoValue, 4, 1);
  sel(m, "P_ALIGNMENT_SCALING", "Alignment Scaling:", {{1, "Isomorphic"}, {2, "Anamorphic"}}, 1);
  num(m, "P_AVG_MIN_ACCUM", "Avg Min Accum:", 1, 1, 100, 4, 0);
}

void AppBuilder::autoSeqParams() {
  MnuPC* m = paramMenu("P_AUTO_SEQ", "Auto Sequence");
  // The cell is made without a selection, gains its optional choices, and is then set to key 1,
  // Measure, which exists whatever the features are. The keys are fixed numbers: without
  // scriptFeature, Run Pattern is still 3 and 2 is simply absent, so a key keeps its meaning in
  // every configuration.
  SelPC* op = sel(m, "P_AUTO_SEQ_OP", "Auto Seq Operation:", {{0, "None"}, {1, "Measure"}});
  if (f.scriptFeature) op->addKeyLabelSTR(2, "Run Script");
  if (f.patternFeature) op->addKeyLabelSTR(3, "Run Pattern");
  if (diag) op->addKeyLabelSTR(5, "Load Data");
  op->selectionKey(1);
  flag(m, "P_AUTO_SAVE_DATA", "Auto Save Data:", 0);
  text(m, FName1PC::staticClass(), "P_AUTO_SAVE_DATA_FILE", "Auto Save Data File:", 20, 20, "MyData000.dat");
  text(m, DirNamePC::staticClass(), "P_AUTO_SAVE_DATA_DIR", "Auto Save Data Dir:", 80, 40, ".\\");
  // The keys are not consecutive, and XYZ, 20, stands before Zemax, 18, so a key cannot be derived
  // from the position in the list.
  sel(m, "P_AUTO_SAVE_DATA_TYPE", "Auto Save Data Type:",
      {{2, "Binary"}, {15, "ASCII"}, {16, "Code V Grid"}, {17, "SDF"}, {20, "XYZ"}, {18, "Zemax"}}, 2);
  num(m, "P_AUTO_SAVE_DATA_SAG_WIDTH", "Auto Save Data Sag Width:", 1, 1, kNoValue, 4, 0);
  num(m, "P_AUTO_SEQ_MAX_COUNT", "Auto Seq Max Count:", 0, 0, kNoValue, 4, 0);
  // The delay and the interval differ in ident and label alone. Writing std::pair without template
  // arguments deduces two const char* members from the literals, whatever their lengths, so both
  // entries have one type and the braced list compiles. Both times start at 0.
  for (const auto& [ident, label] : {std::pair{"P_AUTO_SEQ_DELAY", "Auto Seq Delay:"},
                                     std::pair{"P_AUTO_SEQ_INTERVAL", "Auto Seq Interval:"}}) {
    auto* t = rt::make<TimePC>();
    t->identSTR(ident)->labelSTR(label);
    t->time(0);
    m->addChild(t);
  }
  text(m, FName1PC::staticClass(), "P_AUTO_SEQ_SCRIPT_FILE", "Auto Seq Script File:", 20, 20, "MyScript.scr");
  if (f.scanFeature) diagKey(text(m, nullptr, "P_AUTO_SEQ_SCAN_LENGTHS", "Auto Seq Scan Lengths:", 60, 60, ""));
}

void AppBuilder::autoSeqAttribs() {
  MnuPC* m = attribMenu("A_AUTO_SEQ", "Auto Sequence");
  ro(num(m, "A_AUTO_SEQ_COUNT", "Auto Seq Count:"))->defaultWidth(4)->defaultPrec(0);
  ro(text(m, FNamePC::staticClass(), "A_AUTO_SAVE_DATA_FILE", "Auto Save Data File:", 80, 40));
  ro(text(m, DirNamePC::staticClass(), "A_AUTO_SAVE_DATA_DIR", "Auto Save Data Dir:", 80, 40));
}

void AppBuilder::scriptParams() {
  MnuPC* m = paramMenu("P_SCRIPT", "Script");
  flag(m, "P_AUTO_RUN_SCRIPT", "Auto Run Script:", 0);
  text(m, FNamePC::staticClass(), "P_SCRIPT_FILE", "Script File:", 20, 20, FileManager::defaultName(12));
}

void AppBuilder::antiVibrationParams() {
  MnuPC* m = paramMenu("P_ANTI_VIBRATION_MNU", "Anti-Vibration");
  text(m, FNamePC::staticClass(), "P_ANTI_VIBRATION_CAL_FILE_NAME", "Anti-Vibration Cal File:", 80, 20, "@");
}

void AppBuilder::antiVibrationAttribs() {
  MnuPC* m = attribMenu("A_ANTI_VIBRATION_MNU", "Anti-Vibration");
  // The ident contains FILMS though the menu's does not; a lookup has to use this exact text.
  ro(text(m, FNamePC::staticClass(), "A_FILMS_ANTI_VIBRATION_CAL_FILE_NAME", "Anti-Vibration Cal File:", 80, 20));
}

void AppBuilder::customParams() {
  MnuPC* m = paramMenu("P_CUSTOM", "Custom");
  auto* create = rt::make<ParamCell>();
  create->labelSTR("Create New")->identSTR("P_CREATE_NEW");
  create->menuKey(2);
  m->addChild(create);
}

void AppBuilder::unitsParams() {
  MnuPC* m = paramMenu("P_UNITS", "Master Units");
  // The key numbers mean the same in all six selections below: 1 English, 2 Metric, 3 Optical, 4
  // Degree, 5 Radian, 6 Camera. Slope takes five of them, angle units and length units together.
  // The starting keys come from app, one for each quantity, not from this table.
  sel(m, "P_LT_UNIT_SYS", "Lateral Units:", {{2, "Metric"}, {1, "English"}, {6, "Camera"}},
      app->defaultLateralUnitSystem());
  sel(m, "P_LN_UNIT_SYS", "Linear Units:", {{2, "Metric"}, {1, "English"}}, app->defaultLinearUnitSystem())
      ->dropDownMenu(0);
  sel(m, "P_HT_UNIT_SYS", "Height Units:", {{2, "Metric"}, {1, "English"}, {3, "Optical"}},
      app->defaultHeightUnitSystem());
  sel(m, "P_AN_UNIT_SYS", "Angle Units:", {{4, "Degree"}, {5, "Radian"}}, app->defaultAngleUnitSystem())
      ->dropDownMenu(0);
  sel(m, "P_SL_UNIT_SYS", "Slope Units:", {{4, "Degree"}, {5, "Radian"}, {2, "Metric"}, {1, "English"}, {3, "Optical"}},
      app->defaultSlopeUnitSystem());
  sel(m, "P_VO_UNIT_SYS", "Volume Units:", {{2, "Metric"}, {1, "English"}}, app->defaultVolumeUnitSystem())
      ->dropDownMenu(0);
  m->addChild(waveOut);
  // The mouse cell belongs to no menu: it is saved with the application but never offered.
  MousePC* mouse = MousePC::newCell(MousePC::staticClass());
  mouse->menuKey(0);
  app->addParam(mouse);
  // A null result is allowed, and then nothing is adopted. The call gets both the last and the
  // chosen type and info, so those members must be set before this method runs.
  if (rt::Object* cal = app->createCalibrator(lastType, chosenType, lastInfo, chosenInfo)) app->adoptCalibrator(cal);
}

// ---- the miscellaneous menus

NumDC* AppBuilder::result(MnuPC* menu, const char* ident, const char* label, int32_t options, int32_t width,
                          int32_t prec, int32_t units, rt::Object* cvtr) {
  NumDC* r = NumDC::masterModelOptions(NumDC::staticClass(), app, options);
  if (cvtr) r->internalUnitsUnitsConverter(units, cvtr);
  r->identSTR(ident)->labelSTR(label);
  r->defaultWidth(width)->defaultPrec(prec);
  // Gaining a dependent asks it for no data: the measurement sets it.
  r->updateMode(2);
  r->menuKey(4);
  menu->addChild(r);
  return r;
}

void AppBuilder::miscParams() {
  MnuPC* m = paramMenu("P_MISC", "Miscellaneous");
  rt::Object* ln = app->units().linearUnitsConverter();
  // Limits and value are given in metres, the cell's internal unit, whatever unit the converter
  // shows. The path length thus starts at 0.005, that is 5 mm, and may run from 3.5 mm to 10 m.
  // The limits are put in before the value.
  auto metres = [&](const char* ident, const char* label, double value, double lo, double hi) {
    NumPC* n = num(m, ident, label, kUnitMeters, ln);
    n->minNumber(lo)->maxNumber(hi);
    n->number(value);
    return n;
  };
  num(m, "P_F_NUMBER", "f-number:", 0, 0, kNoValue, 7, 3);
  metres("P_EXIT_PUPIL_DIAM", "Exit Pupil Diam:", 0, 0, kNoValue);
  num(m, "P_REFRACTIVE_INDEX", "Refractive Index:", 1, 0, kNoValue, 8, 6);
  metres("P_PART_THICKNESS", "Part Thickness:", 0, 0, kNoValue);
  metres("P_INTF_PATH_LENGTH", "Intf Path Length:", 0.005, 0.0035, 10);
  dep(metres("P_STEP_TRIM", "Step Trim:", 0, 0, kNoValue));
  text(m, SerNumPC::staticClass(), "P_PART_LOT_NUM", "Lot Num:", 39, 39);
  text(m, nullptr, "P_PART_NAME", "Part Num:", 39, 39);
  text(m, SerNumPC::staticClass(), "P_PART_SER_NUM", "Part Ser Num:", 39, 39);
  num(m, "P_MEASUREMENT_ID", "Measurement Id:", 0, 0, 99999999, 8, 0);
  text(m, nullptr, "P_OPER_ID", "Operator Id:", 15, 15);
  text(m, nullptr, "P_COMMENT", "Comment:", 81, 81);
  if (f.stageControlFeature) {
    dep(sel(m, "P_STAGE_POV", "Stage Positions:", {{0, "Instr Relative"}, {1, "Part Relative"}}, 0))->dropDownMenu(0);
    dep(sel(m, "P_STAGE_READOUT", "Stage Readout:", {{0, "None"}, {1, "Temporary"}}, 1));
    // With a stage pattern the stage unit system is the pattern's.
    if (!f.patternFeature) dep(sel(m, "P_STAGE_UNITS", "Stage Units:", {{2, "Metric"}, {1, "English"}}, 2))->dropDownMenu(0);
  }
  if (f.patternFeature) text(m, nullptr, "P_SC_PATTERN_LIST", "SC Pattern List:", 60, 60);
  sel(m, "P_CODEV_TYPE", "CODE V Type:", {{0, "WFR"}, {1, "SUR"}}, 0)->dropDownMenu(0);
  flag(m, "P_LIMITS_ERROR", "Limits Error:", 0);
  text(m, nullptr, "P_GRR_OUTPUT_FILE", "GR&R Output File:", 27, 27);
  diagKey(text(m, nullptr, "P_LOAD_SWLI_PARM_FILE", "Load SWLI Parm File:", 20, 20));
  diagKey(dep(flag(m, "P_VECTOR_MOTION", "Vector Motion:", 1)));
}

void AppBuilder::miscAttribs() {
  MnuPC* m = attribMenu("A_MISC", "Miscellaneous");
  rt::Object* ln = app->units().linearUnitsConverter();
  auto number = [&](const char* ident, const char* label, int32_t width, int32_t prec) {
    NumPC* n = ro(num(m, ident, label));
    n->defaultWidth(width)->defaultPrec(prec);
  };
  auto metres = [&](const char* ident, const char* label) { return ro(num(m, ident, label, kUnitMeters, ln)); };
  number("A_F_NUMBER", "f-number:", 7, 3);
  metres("A_EXIT_PUPIL_DIAM", "Exit Pupil Diam:");
  number("A_REFRACTIVE_INDEX", "Refractive Index:", 8, 6);
  // The height-ratio converter divides by it (made after the attribute menus).
  metres("A_PART_THICKNESS", "Part Thickness:");
  metres("A_INTF_PATH_LENGTH", "Intf Path Length:");
  metres("A_STEP_TRIM", "Step Trim:");
  ro(text(m, nullptr, "A_PART_LOT_NUM", "Lot Num:", 39, 39));
  ro(text(m, nullptr, "A_PART_NAME", "Part Num:", 39, 39));
  ro(text(m, nullptr, "A_PART_SER_NUM", "Part Ser Num:", 39, 39));
  // The parameter is a number to enter, but the attribute is a NumDC made by result, so it has
  // update mode 2 and menu key 4 like the measured results.
  result(m, "A_MEASUREMENT_ID", "Measurement Id:", 0, 8, 0);
  ro(text(m, nullptr, "A_OPER_ID", "Operator Id:", 15, 15));
  ro(text(m, nullptr, "A_COMMENT", "Comment:", 81, 81));
  ro(sel(m, "A_CODEV_TYPE", "CODE V Type:", {{0, "WFR"}, {1, "SUR"}}));
  auto* time = rt::make<TimePC>();
  time->labelSTR("Time:")->identSTR("A_TIME");
  m->addChild(ro(time));
  ro(text(m, nullptr, "A_STATUS", "Status Msg:", 80, 80));
  ro(text(m, nullptr, "A_DATA_FILE", "Data File:", 260, 20));
  ro(text(m, FNamePC::staticClass(), "A_SETTINGS_FILE", "Settings File:", 260, 20));
  auto* limits = rt::make<PassFailPC>();
  limits->labelSTR("Limits:")->identSTR("A_LIMITS");
  m->addChild(ro(limits));
  // The cell is made with options 2 and then given a lower limit of 1, with no upper limit set
  // here: a value of 0 falls below the limit and a value of 1 meets it.
  NumDC* passFail = result(m, "A_PASS_FAIL", "Pass/Fail:", 2, 2, 0);
  passFail->limitsMgr()->loLimit(1);
  // The loop writes through this pointer, so it must refer to a statDescr array of at least
  // kStatCount entries; the cast checks neither the type nor the length.
  auto* stats = static_cast<statDescr*>(passFail->multiMemStats());
  // The verdict is counted, not averaged.
  for (int s = 0; s < kStatCount; ++s) stats[s].enabled = s == kStatNValid || s == kStatPassed || s == kStatFailed;
  // Both selectors are overwritten with default-constructed ones, so this has to come after result
  // has made the cell.
  passFail->dataRequestSelector(rt::Sel());
  passFail->dataValidSelector(rt::Sel());
  ro(text(m, nullptr, "A_LIMITS_STATUS", "Limits Status:", 80, 80));
  number("A_ALIGNMENT_ERR", "Alignment Err:", 5, 2);
}

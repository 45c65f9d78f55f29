// The Ritchey-Common application: its cells, the checks before and after each measurement, the
// filing of each measurement in its slot, and the calculation, analysis and surface transform
// over the filed measurements.
#include "applications/interferometer/ritchey_common_app.h"

#include <cmath>
#include <cstring>

#include "analysis/ritchey_common.h"
#include "analysis/wavelength_tuning/ac_frames.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "applications/interferometer/procedure_apps.h"
#include "cells/cell_makers.h"
#include "core/errors.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_flip.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "files/data_file/data_file_header.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// Combines a reference sphere and two measurements of a flat at different angles into the flat's
// surface. The measurement's arrays of maps, intensity frames and attributes share one slot
// number: 0 is the current data or result, 1 the sphere, 2 and 3 the two angles, and measMode_
// names the slot in use. measure() checks the settings and the outcome, and process() files slot 0
// into the chosen slot. calc() needs all three slots, writes the surface to slot 0 and sets
// testValid_; execAnalyze() otherwise brings a filed slot back for analysis. The surface transform
// works on one filed angle and keeps its output in separate maps.
TS_LEAST_APP_CLASS(RitcheyCommonApp, OrvaneApp, TS_FACTORY("new", newRitcheyCommon),
                   TS_OP("measSphereMode", measSphereMode), TS_OP("measAngle1Mode", measAngle1Mode),
                   TS_OP("measAngle2Mode", measAngle2Mode), TS_OP("userCalc", userCalc), TS_OP("calc", calc),
                   TS_OP("userClear", userClear), TS_OP("resetSeries", resetSeries),
                   TS_OP("userTransform", userTransform), TS_OP("setAngleMeasAttrs", setAngleMeasAttrs),
                   TS_OP("resetAngleMeasAttributes", resetAngleMeasAttributes),
                   TS_OP("updateAngleAttrCells", updateAngleAttrCells),
                   TS_OP("checkAngleAttrsValidForCalc", checkAngleAttrsValidForCalc), TS_OP("pvDC", pvDC),
                   TS_OP("testValid", testValid), TS_OP("phaseDataPtr", phaseDataPtr),
                   TS_OP("angle1TranxData", angle1TranxData), TS_OP("angle2TranxData", angle2TranxData),
                   TS_OP("rcErrTranxData", rcErrTranxData), TS_OP("ang1DataValid", ang1DataValid),
                   TS_OP("ang2DataValid", ang2DataValid), TS_OP("rcErrDataValid", rcErrDataValid),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));

namespace {

namespace msg {
// Message numbers; the checks and calc() return one of these, or 0 when nothing is wrong.
constexpr int32_t kNoMode = 721, kBadMode = 984, kNoAngle = 981, kNoDiameter = 982, kNoDistance = 983,
                  kNoSphere = 989, kAngleMismatch = 992, kNotCentred = 993, kSubSysErrOff = 1081,
                  kDistances = 980, kAnglesMatch = 975, kDiameters = 979, kOrientations = 991,
                  kAngle1Larger = 976, kAngle2Larger = 977, kAttributes = 978, kAngle1Attrs = 985,
                  kAngle2Attrs = 986, kNoAngle1 = 987, kNoAngle2 = 988, kAnalyzeNoSphere = 990;
}  // namespace msg

// The angle cells and records hold degrees. rc_measure_angle() answers in radians and
// rc_find_center() takes radians, so values are converted at those calls, while rc_procedure() and
// rc_transform_map() get the stored angle unchanged.
constexpr double kDegreesPerRadian = 57.2957795131;
// The largest double, used as the "no value" mark for a calculated angle.
constexpr double kRitcheyNone = 1.7976931348623157e308;
constexpr int32_t kRitcheyMetres = 15, kDegrees = 33;
// The limits of a difference of two maps in phase counts.
constexpr int32_t kDiffLo = -67108864, kDiffHi = 67108863;

// Gates the transform button, the calculated angle and centre cells, the transform maps and the
// longer data set menu.
bool diagnostics() { return startupSettings.diagnosticsEnabled != 0; }

// The map takes the source's window (keeping a larger buffer) and a copy of its values.
int copy_map(const datamat& src, datamat* dst) {
  // Checked before the resize, so an empty source leaves the destination as it was.
  if (!src.matrix) return ERR_BAD_PARAM;
  int e = dm_resize_data(dst, &src.window, 1);
  if (!e) e = mt_copy(&src, dst);
  return e;
}

// The intensity record takes the source's window with one frame and a copy of its frames.
int copy_frames(const acmat& src, acmat* dst) {
  // There is no check for an empty source here: both callers test the matrix first.
  int e = dm_resize_ac(dst, &src.window, 1, 1);
  if (!e) e = mt_copy_ac_frames(&src, dst);
  return e;
}

NumPC* number_cell(const char* ident, const char* label, int32_t units, rt::Object* converter) {
  NumPC* n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), units, converter);
  n->labelSTR(label)->identSTR(ident);
  return n;
}

SelPC* orientation_cell(const char* ident) {
  SelPC* s = SelPC::withEntries(ident, "Part Orientation: ", {{'N', "North"}, {'E', "East"}, {'S', "South"}, {'W', "West"}});
  // The keys are the letters themselves, so the selection can be used directly as the orientation
  // character by the analysis calls.
  s->selectionKey('N');
  return s;
}

}  // namespace

App* RitcheyCommonApp::newRitcheyCommon(const rt::Class* cls) {
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (!app) return app;
  app->labelSTR("Ritchey Common Application");
  if (auto* rc = dynamic_cast<RitcheyCommonApp*>(app)) {
    rc->measMode_ = -1;
    // No mode, no angle settings and no result: a new application starts in the state in which
    // measure() and calc() refuse.
    rc->resetAngleMeasAttributes();
    rc->testValid_ = 0;
  }
  app->setCnMatValidIndex(0, 0);
  return app;
}

RitcheyCommonApp::~RitcheyCommonApp() {
  // The transform maps belong to this object and not to the measurement's slots, so they are
  // released here.
  for (datamat& m : tranx_) dm_free_data(&m);
}

// ---- cells

App* RitcheyCommonApp::createActuators() {
  procedure::common_buttons(this, false);
  addActuator(procedure::button(this, "Reset", "B_RESET", "userReset"));
  MnuPC* rc = procedure::group("Ritchey Common", "B_RITCHEY_COMMON");
  addActuator(rc);
  static constexpr const char* kModes[][3] = {{"Ritchey Sphere", "B_MEASURE_SPHERE", "measSphereMode"},
                                              {"Ritchey Angle 1", "B_MEASURE_ANGLE1", "measAngle1Mode"},
                                              {"Ritchey Angle 2", "B_MEASURE_ANGLE2", "measAngle2Mode"},
                                              {"Clear", "B_CLEAR", "userClear"},
                                              {"Calculate", "B_CALC", "userCalc"},
                                              {"Transform Surface", "B_TRANX_SURFACE", "userTransform"}};
  for (const auto& b : kModes) {
    ActPC* button = procedure::button(this, b[0], b[1], b[2]);
    // Without diagnostics the button is still built and added, only with its menu key at 0.
    if (std::strcmp(b[1], "B_TRANX_SURFACE") == 0 && !diagnostics()) button->menuKey(0);
    rc->addChild(button);
  }
  if (rt::Object* zoom = getRqiEncZoomMgr(); zoom && zoom->respondsTo(rt::sel<"addActuatorsToMasterModel">))
    zoom->perform(rt::sel<"addActuatorsToMasterModel">);
  MnuPC* misc = procedure::group("Miscellaneous", "B_MISC");
  addActuator(misc);
  if (appFeaturesPtr()->scriptFeature) {
    auto* script = rt::make<ScriptPC>();
    script->labelSTR("TessaScript")->identSTR("B_TESSASCRIPT");
    misc->addChild(script);
    misc->addChild(procedure::button(this, "Remote Access", "B_REMOTE_ACCESS", "userRemoteAccess"));
  }
  misc->addChild(procedure::button(this, "Set PZT Gain", "B_SET_PZT_GAIN", "setPztGain"));
  return this;
}

App* RitcheyCommonApp::createParameters() {
  MnuPC* group = procedure::group("Ritchey Common", "P_RITCHEY_COMMON");
  distance_ = number_cell("P_PART_DISTANCE", "Part Distance:", kRitcheyMetres, units().linearUnitsConverter());
  distance_->minNumber(0);
  orientation_ = orientation_cell("P_PART_ORIENTATION");
  angle_[0] = number_cell("P_PART_ANGLE", "Part Angle 1:", kDegrees, units().angleUnitsConverter());
  angle_[1] = number_cell("P_PART_ANGLE_2", "Part Angle 2:", kDegrees, units().angleUnitsConverter());
  // Zero is within the cell's limits but counts as not entered: measure() refuses it.
  for (NumPC* a : angle_) a->minNumber(0)->maxNumber(90);
  diameter_ = number_cell("P_PART_DIAMETER", "Part Diameter:", kRitcheyMetres, units().linearUnitsConverter());
  diameter_->minNumber(0);
  for (ParamCell* c : {static_cast<ParamCell*>(distance_), static_cast<ParamCell*>(orientation_),
                       static_cast<ParamCell*>(angle_[0]), static_cast<ParamCell*>(angle_[1]),
                       static_cast<ParamCell*>(diameter_)})
    group->addChild(c);
  addParam(group);
  return this;
}

App* RitcheyCommonApp::createAttributes() {
  MnuPC* group = procedure::group("Ritchey Common", "A_RITCHEY_COMMON");
  // The keys are the slot numbers that process() files into, with -1 for no mode.
  modeAttr_ = SelPC::withEntries("A_MEASURE_MODE", "Measurement:", {{-1, ""}, {1, "Sphere "}, {2, "Angle 1 "}, {3, "Angle 2 "}});
  modeAttr_->selectionKey(-1);
  modeAttr_->readOnly(1);
  group->addChild(modeAttr_);
  static constexpr const char* kDone[][2] = {{"A_MEASURE_SPHERE", "Ritchey Sphere: "},
                                             {"A_MEASURE_ANGLE1", "Ritchey Angle 1: "},
                                             {"A_MEASURE_ANGLE2", "Ritchey Angle 2: "}};
  for (int k = 0; k < 3; ++k) {
    // No selection until the first filing or clearing.
    doneAttr_[k] = SelPC::withEntries(kDone[k][0], kDone[k][1], {{0, ""}, {1, "Done"}});
    // These cells are more than a display: updateAngleAttrCells() and userTransform() read them
    // back to learn whether an angle has been filed. doneAttr_[k] belongs to slot k + 1.
    doneAttr_[k]->readOnly(1);
    group->addChild(doneAttr_[k]);
  }
  distanceAttr_ = number_cell("A_PART_DISTANCE", "Part Distance:", kRitcheyMetres, units().linearUnitsConverter());
  orientationAttr_ = orientation_cell("A_PART_ORIENTATION");
  angleAttr_[0] = number_cell("A_PART_ANGLE", "Part Angle 1:", kDegrees, units().angleUnitsConverter());
  angleAttr_[1] = number_cell("A_PART_ANGLE_2", "Part Angle 2:", kDegrees, units().angleUnitsConverter());
  diameterAttr_ = number_cell("A_PART_DIAMETER", "Part Diameter:", kRitcheyMetres, units().linearUnitsConverter());
  calcAngleAttr_[0] = number_cell("A_CALC_PART_ANGLE1", "Calc Angle 1: ", kDegrees, units().angleUnitsConverter());
  calcAngleAttr_[1] = number_cell("A_CALC_PART_ANGLE2", "Calc Angle 2: ", kDegrees, units().angleUnitsConverter());
  // The centre is a plain number without a converter, in the same coordinates as the fiducials it
  // is compared with.
  calcCenterAttr_[0] = number_cell("A_CALC_PART_X_CENTER", "Calc X Center: ", 0, nullptr);
  calcCenterAttr_[1] = number_cell("A_CALC_PART_Y_CENTER", "Calc Y Center: ", 0, nullptr);
  for (ParamCell* c :
       {static_cast<ParamCell*>(distanceAttr_), static_cast<ParamCell*>(orientationAttr_),
        static_cast<ParamCell*>(angleAttr_[0]), static_cast<ParamCell*>(angleAttr_[1]),
        static_cast<ParamCell*>(diameterAttr_), static_cast<ParamCell*>(calcAngleAttr_[0]),
        static_cast<ParamCell*>(calcAngleAttr_[1]), static_cast<ParamCell*>(calcCenterAttr_[0]),
        static_cast<ParamCell*>(calcCenterAttr_[1])})
    group->addChild(c->readOnly(1));
  if (!diagnostics())
    for (ParamCell* c : {calcAngleAttr_[0], calcAngleAttr_[1], calcCenterAttr_[0], calcCenterAttr_[1]}) c->menuKey(0);
  addAttrib(group);
  return this;
}

App* RitcheyCommonApp::createChildren() {
  pvDC_ = procedure::pv_group(this);
  procedure::intensity_map(this);
  const rt::Sel phaseMap = rt::sel<"masterModel:options:results:plots:">;
  phaseMapDC_ = procedure::attach(this, make_cell("PhMatDC", phaseMap, {this, 2, 0x3E7C1F, -1}), this, "Phase Map");
  if (phaseMapDC_) {
    // The phase map shows the filed or calculated map through cnmatPtr. Its profile, PSF and MTF
    // cells are its children, so none of them is built when the map could not be.
    phaseMapDC_->dataSelector(rt::sel<"cnmatPtr">);
    resultSlcDC_ = procedure::profile(this, phaseMapDC_, "Phase Results Profile", "D_PH_SLC", rt::sel<"phaseDataPtr">,
                                      rt::sel<"testValid">);
    procedure::attach(this, make_cell("PsfMatDC", rt::sel<"masterModel:">, {this}), phaseMapDC_, "PSF Map");
    if (DataCell* mtf = procedure::attach(this, make_cell("MtfMatDC", rt::sel<"masterModel:">, {this}), phaseMapDC_, "MTF Map"))
      procedure::attach(this,
                        make_cell("MtfSlcDC", rt::sel<"masterModel:spatialFreqUnitsConverter:">,
                                  {this, units().spatialFreqUnitsConverter()}),
                        mtf, "MTF Profile");
  }
  if (DataCell* iso = procedure::attach(this, make_cell("IsoMatDC", rt::sel<"masterModel:">, {this}), this))
    iso->dataSelector(rt::sel<"datamatPtr">);
  static constexpr const char* kTranx[] = {"RC Surface Transform Angle 1", "RC Surface Transform Angle 2",
                                           "Ritchey-Common Surface Error"};
  // The titles, data selectors and validity selectors are parallel lists in the order angle 1,
  // angle 2, surface error, the order of tranx_ and tranxValid_. Changing one list alone would
  // show a map under the wrong title or validity.
  const rt::Sel data[] = {rt::sel<"angle1TranxData">, rt::sel<"angle2TranxData">, rt::sel<"rcErrTranxData">};
  const rt::Sel valid[] = {rt::sel<"ang1DataValid">, rt::sel<"ang2DataValid">, rt::sel<"rcErrDataValid">};
  for (int k = 0; k < 3; ++k) {
    tranxDC_[k] = procedure::attach(this, make_cell("PhMatDC", phaseMap, {this, 2, 0x3E7C1F, -1}), this, kTranx[k]);
    if (!tranxDC_[k]) continue;
    tranxDC_[k]->dataSelector(data[k])->dataValidSelector(valid[k]);
    if (!diagnostics()) tranxDC_[k]->menuKey(0);
  }
  return this;
}

rt::OrdCltn* RitcheyCommonApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  if (!diagnostics()) return procedure::data_set_menu(op, receiver, {intensDataCellIfAny(), phaseMapDC_, resultSlcDC_});
  // These cells are not kept as members and are found by path, so the paths must follow the
  // nesting built in createChildren(). A path that finds no data cell gives null.
  auto cell = [this](const char* path) { return dynamic_cast<DataCell*>(lookupCell(path)); };
  return procedure::data_set_menu(
      op, receiver,
      {intensDataCellIfAny(), phaseMapDC_, resultSlcDC_, cell("APP/D_PH_MAT/D_PSF_MAT"), cell("APP/D_PH_MAT/D_MTF_MAT"),
       cell("APP/D_PH_MAT/D_MTF_MAT/D_MTF_SLC"), cell("APP/D_ISO"), tranxDC_[0], tranxDC_[1], tranxDC_[2]});
}

void* RitcheyCommonApp::phaseDataPtr() {
  // Falls back to the application's own map when the phase map cell is absent or does not answer
  // datamatPtr.
  return phaseMapDC_ && phaseMapDC_->respondsTo(rt::sel<"datamatPtr">) ? phaseMapDC_->perform(rt::sel<"datamatPtr">).ptr()
                                                                        : datamatPtr();
}

// ---- modes and filing

App* RitcheyCommonApp::selectMode(int32_t mode) {
  // The mode is also the slot number, so this decides where the next measurement is filed and
  // which slot is analysed.
  measMode_ = mode;
  if (modeAttr_) modeAttr_->selectionKey(mode);
  return this;
}

RcPart RitcheyCommonApp::partSettings() const {
  // Outside the angle modes the index is negative and angle 1 is read instead, just to keep the
  // index in range; callers use the part settings only for an angle.
  const int k = angleIndex() < 0 ? 0 : angleIndex();
  return {char(orientation_ ? orientation_->selectionKey() : 'N'), distance_ ? distance_->number() : 0,
          angle_[k] ? angle_[k]->number() : 0, diameter_ ? diameter_->number() : 0};
}

App* RitcheyCommonApp::measure() {
  // Any new measurement outdates the calculated surface and error map, so both are withdrawn
  // first, even if one of the checks below then refuses.
  testValid_ = 0;
  tranxValid_[2] = 0;
  if (measMode_ == -1) return procedure::refuse(this, msg::kNoMode), this;
  const int k = angleIndex();
  const RcPart part = partSettings();
  if (k >= 0) {
    if (part.distance == 0) return procedure::refuse(this, msg::kNoDistance), this;
    if (part.diameter == 0) return procedure::refuse(this, msg::kNoDiameter), this;
    // Only this angle's transform is outdated; the other angle keeps its own.
    tranxValid_[k] = 0;
    if (part.angle == 0) return procedure::refuse(this, msg::kNoAngle), this;
  }
  // Asked for the sphere as well as the angles, since all three maps are combined later.
  if (!app_cells::stateOf(this, "P_SUB_SYS_ERR")) return procedure::refuse(this, msg::kSubSysErrOff), this;
  OrvaneApp::measure();
  // The remaining checks compare an angle with the sphere and the entered settings. They only
  // report: a refusal from here on does not withdraw a filed measurement.
  if (k < 0 || userAbortFlag) return this;
  if (!cnMatValid(1)) return procedure::refuse(this, msg::kNoSphere), this;
  double theta = 0;
  if (int e = rc_measure_angle(cnmatPtr(measMode_), part.orientation, part.distance, &theta, part.diameter))
    return procedure::refuse(this, errorNumToMessage(e)), this;
  // The entered angle may differ from the one measured in the map by up to one degree. With 30
  // entered, 0.53 rad is 30.37 degrees and passes, while 0.55 rad is 31.51 and is refused.
  if (std::fabs(part.angle - theta * kDegreesPerRadian) > 1.0) return procedure::refuse(this, msg::kAngleMismatch), this;
  const dfAttr& sphere = *static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr())[1];
  // Without a fiducial on the sphere there is no reference point, and the centring check is left
  // out.
  if (sphere.n_fiducials_a > 0) {
    double x = 0, y = 0;
    if (int e = rc_find_center(cnmatPtr(measMode_), part.orientation, part.distance, part.angle / kDegreesPerRadian,
                               part.diameter, &x, &y))
      return procedure::refuse(this, errorNumToMessage(e)), this;
    // Each axis is allowed 2.0 on its own: for a fiducial at x = 240, a centre at 242.0 passes and
    // 242.1 is reported.
    if (std::fabs(x - sphere.fiducials_a[0]) > 2.0 || std::fabs(y - sphere.fiducials_a[1]) > 2.0)
      procedure::refuse(this, msg::kNotCentred);
  }
  return this;
}

DataCell* RitcheyCommonApp::process() {
  if (measMode_ == -1) return procedure::refuse(this, msg::kNoMode), this;
  // The mode indexes the slot arrays, so a value outside 1 to 3 must not get past this point.
  if (measMode_ < 1 || measMode_ > 3) return procedure::refuse(this, msg::kBadMode), this;
  modeAttr_->selectionKey(measMode_);
  int e = copy_map(map(), cnmatPtr(measMode_));
  // Intensity frames are optional: a measurement without them files just its map and attributes.
  if (!e && acmatPtr()->matrix && acmatPtr()->n_frames > 0) e = copy_frames(*acmatPtr(), acmatPtr(measMode_));
  if (e) return procedure::refuse(this, errorNumToMessage(e)), this;
  auto** attrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
  *attrs[measMode_] = *dfattrPtr();
  // Validity is taken from whether a slot holds a buffer, over all ten slots. The loop only sets
  // flags, so a slot is withdrawn for good only when its buffer is freed too.
  for (int k = 0; k < 10; ++k) {
    if (cnmatPtr(k)->matrix) setCnMatValidIndex(1, k);
    if (acmatPtr(k)->matrix) measurement().setAcMatValidIndex(1, k);
  }
  for (int k = 0; k < 3; ++k)
    if (cnMatValid(k + 1)) doneAttr_[k]->selectionKey(1);
  updateAngleAttrCells();
  return this;
}

App2* RitcheyCommonApp::setDfAttrFromAcq(dfAttr* attr, acqParms* ap, acParms* ac, sysInfo* si, int32_t ringOfFire) {
  // The base class fills the record first; the part settings are then added to it, and only for an
  // angle, as the sphere has none.
  OrvaneApp::setDfAttrFromAcq(attr, ap, ac, si, ringOfFire);
  if (angleIndex() >= 0 && attr) {
    const RcPart part = partSettings();
    attr->rc_part_distance = float(part.distance);
    attr->rc_part_diameter = float(part.diameter);
    attr->rc_part_orientation = uint8_t(part.orientation);
    attr->rc_part_angle = float(part.angle);
  }
  // Needs no test of its own: setAngleMeasAttrs() does nothing outside the angle modes.
  setAngleMeasAttrs();
  return this;
}

App2* RitcheyCommonApp::setAttrCellsFromDfAttr(void* record) {
  OrvaneApp::setAttrCellsFromDfAttr(record);
  const int k = angleIndex();
  if (k >= 0 && record) {
    const auto* a = static_cast<const dfAttr*>(record);
    // The reverse of setDfAttrFromAcq(): the part settings are taken from the record, not the
    // parameter cells, and go to the angle of the current mode.
    angleMeasAttrs_[k] = {double(a->rc_part_distance), double(a->rc_part_angle), double(a->rc_part_diameter),
                          char(a->rc_part_orientation)};
  }
  return this;
}

App* RitcheyCommonApp::setAngleMeasAttrs() {
  const int k = angleIndex();
  if (k < 0) return this;
  const RcPart part = partSettings();
  // The fields are given by position, and this order (distance, angle, diameter, orientation)
  // differs from that in partSettings(), which starts with the orientation.
  angleMeasAttrs_[k] = {part.distance, part.angle, part.diameter, part.orientation};
  return this;
}

App* RitcheyCommonApp::resetAngleMeasAttributes() {
  angleMeasAttrs_[0] = angleMeasAttrs_[1] = RcAngleRecord{};
  return this;
}

App* RitcheyCommonApp::updateAngleAttrCells() {
  for (int k = 0; k < 2; ++k) {
    // doneAttr_[0] is the sphere, hence k + 1. Angles not yet filed are skipped, so their cells
    // keep what they show.
    if (!doneAttr_[k + 1] || doneAttr_[k + 1]->selectionKey() != 1) continue;
    const RcAngleRecord& r = angleMeasAttrs_[k];
    // Distance, diameter and orientation have one cell each for both angles. When both are filed,
    // angle 2 is written last and stays; checkAngleAttrsValidForCalc() requires the values to
    // agree anyway.
    distanceAttr_->number(r.distance);
    diameterAttr_->number(r.diameter);
    orientationAttr_->selectionKey(r.orientation);
    angleAttr_[k]->number(r.angle);
    if (diagnostics()) calcAngleAttr_[k]->number(calcAngle_[k] * kDegreesPerRadian);
  }
  return this;
}

// Both angles must be of the same part in the same place, but at different tilts. The comparisons
// are exact and the first mismatch decides: angles of 30 and 45 at distances 1.0 and 1.2 give
// kDistances.
int32_t RitcheyCommonApp::checkAngleAttrsValidForCalc() const {
  const RcAngleRecord &a = angleMeasAttrs_[0], &b = angleMeasAttrs_[1];
  if (a.distance != b.distance) return msg::kDistances;
  if (a.angle == b.angle) return msg::kAnglesMatch;
  if (a.diameter != b.diameter) return msg::kDiameters;
  if (a.orientation != b.orientation) return msg::kOrientations;
  return 0;
}

App* RitcheyCommonApp::userClear() {
  if (procedure::confirm_clear()) resetSeries();
  return this;
}

App* RitcheyCommonApp::resetSeries() {
  measMode_ = -1;
  if (modeAttr_) modeAttr_->selectionKey(-1);
  for (SelPC* d : doneAttr_)
    if (d) d->selectionKey(0);
  // Flags and buffers are cleared together, because process() would mark any slot that still held
  // a buffer as valid again.
  for (int k = 0; k < 10; ++k) {
    setCnMatValidIndex(0, k);
    measurement().setAcMatValidIndex(0, k);
    dm_free_data(cnmatPtr(k));
    dm_free_ac(acmatPtr(k));
  }
  return this;
}

DataCell* RitcheyCommonApp::reset(int32_t flags) {
  // An inactive application ignores the reset, so its filed measurements survive.
  if (!active()) return this;
  OrvaneApp::reset(flags);
  setCnMatValidIndex(0, 0);
  testValid_ = 0;
  if (diagnostics()) {
    tranxValid_[2] = 0;
    // The selection key is slot number k + 2 for an angle. Flags 2 drops just the transform of the
    // angle shown, so key 3 clears index 1, while flags 0 drops both.
    const int32_t key = modeAttr_ ? modeAttr_->selectionKey() : -1;
    for (int k = 0; k < 2; ++k)
      if (flags == 0 || (flags == 2 && key == k + 2)) tranxValid_[k] = 0, calcAngle_[k] = kRitcheyNone;
  }
  // Only the full reset discards the filed sphere and angles; other flags leave slots 1 to 3 for a
  // later calculation.
  if (flags == 0) resetSeries();
  return this;
}

// A load keeps the filed sphere and angles (slots 1 to 3).
App2* RitcheyCommonApp::freeAcMatsOnLoad() {
  for (int k = 0; k < 10; ++k)
    if (k == 0 || k > 3) dm_free_ac(acmatPtr(k));
  return this;
}
App2* RitcheyCommonApp::freeCnMatsOnLoad() {
  for (int k = 0; k < 10; ++k)
    if (k == 0 || k > 3) dm_free_data(cnmatPtr(k));
  return this;
}

void RitcheyCommonApp::terminate() {
  // Buffer and validity flag go together, so that no cell is told that a freed map is valid.
  for (int k = 0; k < 3; ++k) dm_free_data(&tranx_[k]), tranxValid_[k] = 0;
  OrvaneApp::terminate();
}

// ---- analysis

// A refused calculation is only reported: the user-abort flag stays as it was, so an automatic
// sequence or script goes on.
App* RitcheyCommonApp::userCalc() {
  // calc() returns a message number on refusal; the analysis of the new surface runs only after it
  // has returned 0.
  if (const int32_t n = calc()) {
    errorNum(n);
    return this;
  }
  procedure::calculate(this, 0);
  return this;
}

// Checks the three filed slots, subtracts the mirrored sphere from both angle maps and has
// rc_procedure() solve for the surface. It works on copies, so the slots can be calculated again.
int32_t RitcheyCommonApp::calc() {
  // The previous result is withdrawn before the checks, so a refused calculation leaves no result
  // marked valid.
  testValid_ = 0;
  setCnMatValidIndex(0, 0);
  app_host().pushBusy();
  DataOwner angle1, angle2, sphere, surface, error;
  // The lambda gives the many early returns one common exit, so that popBusy() always matches the
  // pushBusy() above.
  const int32_t answer = [&]() -> int32_t {
    if (!cnMatValid(1)) return msg::kNoSphere;
    if (!cnMatValid(2)) return msg::kNoAngle1;
    if (!cnMatValid(3)) return msg::kNoAngle2;
    auto** attrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
    const dfAttr a1 = *attrs[2], a2 = *attrs[3], sp = *attrs[1];
    // Zero in the filed record means that the setting was never given, for example in a map
    // without Ritchey-Common data.
    if (a1.rc_part_angle == 0 || a1.rc_part_distance == 0 || a1.rc_part_diameter == 0) return msg::kAngle1Attrs;
    if (a2.rc_part_angle == 0 || a2.rc_part_distance == 0 || a2.rc_part_diameter == 0) return msg::kAngle2Attrs;
    if (int32_t n = checkAngleAttrsValidForCalc()) return n;
    // With a fiducial, all three maps must have it on the same whole pixel. The fractions are cut
    // off, so 240.1 and 240.9 agree, but 240.9 and 241.0 do not.
    const bool fiducial = sp.n_fiducials_a > 0;
    if (fiducial)
      for (const dfAttr* a : {&a1, &a2})
        if (int(sp.fiducials_a[0]) != int(a->fiducials_a[0]) || int(sp.fiducials_a[1]) != int(a->fiducials_a[1]))
          return msg::kNotCentred;
    // The maps are subtracted point by point, which has a meaning only with the same resolution,
    // camera size and pixel size.
    for (const dfAttr* a : {&a1, &a2})
      if (a->phase_res != sp.phase_res || a->fda_res != sp.fda_res || a->camera_width != sp.camera_width ||
          a->camera_height != sp.camera_height || a->pixel_width != sp.pixel_width || a->pixel_height != sp.pixel_height)
        return msg::kAttributes;
    int e = copy_map(*cnmatPtr(2), &angle1.m);
    if (!e) e = copy_map(*cnmatPtr(3), &angle2.m);
    if (!e) e = copy_map(*cnmatPtr(1), &sphere.m);
    if (e) return errorNumToMessage(e);
    // Widened to 64 bits before multiplying, so that large windows cannot overflow.
    const auto points = [](const datamat& m) { return int64_t(m.window.width) * m.window.height; };
    // The sphere must offer at least as many points as each angle map: 500 by 400 against a sphere
    // of 400 by 400 is 200000 to 160000 and is refused.
    if (points(angle1.m) > points(sphere.m)) return msg::kAngle1Larger;
    if (points(angle2.m) > points(sphere.m)) return msg::kAngle2Larger;
    const RcAngleRecord& r0 = angleMeasAttrs_[0];
    const RcAngleRecord& r1 = angleMeasAttrs_[1];
    // The centre is looked for before the sphere is subtracted, while the copies still equal the
    // filed maps. The limit here is 2.5 on each axis, a little wider than the 2.0 in measure().
    if (fiducial)
      for (const auto& [m, r] : {std::pair<datamat*, const RcAngleRecord*>{&angle1.m, &r0}, {&angle2.m, &r1}}) {
        double x = 0, y = 0;
        if ((e = rc_find_center(m, r->orientation, r->distance, r->angle / kDegreesPerRadian, r->diameter, &x, &y)))
          return errorNumToMessage(e);
        if (std::fabs(x - sp.fiducials_a[0]) > 2.5 || std::fabs(y - sp.fiducials_a[1]) > 2.5) return msg::kNotCentred;
      }
    // The sphere seen through the flat is mirrored across the flat's inclination.
    e = r0.orientation == 'E' || r0.orientation == 'W' ? mt_flip_x_at(&sphere.m, -2.0, sp.camera_width)
                                                       : mt_flip_y_at(&sphere.m, -2.0, sp.camera_height);
    // Both angles lose the same sphere, which must already be flipped at this point; a failed flip
    // skips both subtractions.
    if (!e) e = mt_subtract_in_place(&angle1.m, &sphere.m, kDiffLo, kDiffHi);
    if (!e) e = mt_subtract_in_place(&angle2.m, &sphere.m, kDiffLo, kDiffHi);
    if (e) return errorNumToMessage(e);
    // The result starts from the sphere's attributes, and rc_procedure() is given this copy, so
    // the filed record stays unchanged.
    dfAttr result = sp;
    e = rc_procedure(r0.angle, r1.angle, r0.distance, r0.orientation, r0.diameter, &angle1.m, &angle2.m, &result,
                     &surface.m, &error.m, 0.0, 0.0);
    if (e) return errorNumToMessage(e);
    // The error map is kept only for the diagnostic display; otherwise it ends with this call.
    if (diagnostics()) {
      if ((e = copy_map(error.m, &tranx_[2]))) return errorNumToMessage(e);
      tranxValid_[2] = 1;
      if (tranxDC_[2]) tranxDC_[2]->updateAll();
    }
    // The application's own map is overwritten only now, when all checks and the solution have
    // succeeded; a refusal before this leaves it alone.
    if ((e = copy_map(surface.m, &map()))) return errorNumToMessage(e);
    *dfattrPtr() = result;
    // The current intensity frames belong to a single measurement and not to the combined surface.
    acDataValid(0);
    setCnMatValidIndex(1, 0);
    // Set last: from here execAnalyze() analyses the calculated surface instead of a filed slot.
    testValid_ = 1;
    return 0;
  }();
  app_host().popBusy();
  return answer;
}

App* RitcheyCommonApp::execAnalyze() {
  int32_t n = 0;
  if (measMode_ == -1) n = msg::kNoMode;
  else if (measMode_ < 1 || measMode_ > 3) n = msg::kBadMode;
  else if (!cnMatValid(measMode_))
    n = measMode_ == 1 ? msg::kAnalyzeNoSphere : measMode_ == 2 ? msg::kAngle1Attrs : msg::kAngle2Attrs;
  if (!n) {
    setDataStaleAll(1);
    // A calculated surface is already in the application's map and must not be overwritten.
    // Without one, the filed map, frames and attributes of the current mode are brought back into
    // slot 0.
    if (!testValid_) {
      int e = copy_map(*cnmatPtr(measMode_), &map());
      if (!e && acmatPtr(measMode_)->matrix) e = copy_frames(*acmatPtr(measMode_), acmatPtr());
      if (e) n = errorNumToMessage(e);
      else *dfattrPtr() = *static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr())[measMode_];
    }
    if (!n) updateAngleAttrCells();
  }
  // One exit for every refusal above, so the base analysis never runs on a slot that was missing
  // or could not be copied.
  if (n) return procedure::refuse(this, n), this;
  return OrvaneApp::execAnalyze();
}

int32_t RitcheyCommonApp::transformData(datamat* target) {
  if (!target) return ERR_INVALID_PARAM;
  // Mode 2 is angle 1 and mode 3 is angle 2; userTransform() calls this for those two modes only.
  const int k = measMode_ == 2 ? 0 : 1;
  if (measMode_ < 1 || measMode_ > 3) return ERR_INVALID_PARAM;
  const datamat* m = cnmatPtr(measMode_);
  dfAttr* attr = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr())[measMode_];
  const RcAngleRecord& r = angleMeasAttrs_[k];
  double theta = 0;
  if (int e = rc_measure_angle(m, r.orientation, r.distance, &theta, r.diameter)) return e;
  // Kept in radians and converted when shown. It is for comparison only: the transform below uses
  // the entered angle of the record, not this one.
  calcAngle_[k] = theta;
  // There is one calculated centre for both angles, so it describes the angle transformed last.
  if (int e = rc_find_center(m, r.orientation, r.distance, r.angle / kDegreesPerRadian, r.diameter, &calcCenter_[0],
                             &calcCenter_[1]))
    return e;
  return rc_transform_map(m, r.orientation, r.distance, r.angle, r.diameter, attr, target, 0.0, 0.0);
}

App* RitcheyCommonApp::userTransform() {
  int e = 0;
  for (int k = 0; k < 2; ++k) {
    // Transforms only the angle that is both filed and current, so at most one pass gets further:
    // with mode 3 the first pass is skipped and k = 1 does the work.
    if (!doneAttr_[k + 1] || doneAttr_[k + 1]->selectionKey() != 1 || measMode_ != k + 2) continue;
    e = transformData(&tranx_[k]);
    if (!e) {
      calcAngleAttr_[k]->number(calcAngle_[k] * kDegreesPerRadian);
      // Marked valid only after a successful transform and before the cell is updated, because the
      // cell asks for the validity.
      tranxValid_[k] = 1;
      if (tranxDC_[k]) tranxDC_[k]->updateAll();
    }
    break;
  }
  if (e) return procedure::refuse(this, errorNumToMessage(e)), this;
  // Reached without an error even if no angle matched; the cells then show the centre as it was
  // last stored.
  calcCenterAttr_[0]->number(calcCenter_[0]);
  calcCenterAttr_[1]->number(calcCenter_[1]);
  return this;
}

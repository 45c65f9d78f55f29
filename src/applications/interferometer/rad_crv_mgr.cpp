/*
 * Measures a part's radius of curvature from the stage travel between its confocal and cat's-eye
 * positions, and calibrates the two factors that scale the result. Settings go from the cells into
 * a group inside acqParms; acquireRadCrv reads them, takes a map at one position, moves by the
 * nominal radius and takes the other. Each position's Z, nulling factors and calibration factors
 * land in a dfAttr, from which radiusFrom computes the radius, so acquisition must come first. A
 * calibration repeats this with both factors at 1, on records the manager owns while calibrating_
 * is set, then stores nominal over mean in sysInfo and the calibration file. Results are 0 for
 * success, a positive message number, or -1 when the text is already set.
 */
#include "applications/interferometer/rad_crv_mgr.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/engine/app2.h"
#include "applications/interferometer/auto_null_mgr.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "core/system/timer.h"
#include "core/window.h"
#include "files/data_file/data_file_header.h"
#include "files/syscal/syscal.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/motion/motion.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/dialogs/input_dialogs.h"
#include "units/unit_functions.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// Other objects reach the manager through these strings. A sender spells the same string, as
// addActuatorsToMasterModel does with userRadiusCalibrate, so both must change together.
TS_CLASS(RadCrvMgr, AssistMgr, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:stageControlMgr:", newForModelStages),
         TS_OP("addParametersToMasterModel", addParametersToMasterModel),
         TS_OP("addAttributesToMasterModel", addAttributesToMasterModel),
         TS_OP("addActuatorsToMasterModel", addActuatorsToMasterModel),
         TS_OP("setAcqParms:sysInfoPtr:options:", setAcqParmsSysInfoPtrOptions),
         TS_OP("updateAttributes:", updateAttributes), TS_OP("setAttrCellsFromDfAttr:", setAttrCellsFromDfAttr),
         TS_OP("acquireRadCrv:maxWindow:acWindow:acParms:acqParms:errMat:errAttr:", acquireRadCrv),
         TS_OP("checkRadCrvParameters:sysInfoPtr:", checkRadCrvParameters),
         TS_OP("userRadiusCalibrate", userRadiusCalibrate), TS_OP("execRadiusCalibrate", execRadiusCalibrate),
         TS_OP("autoNullMgr", autoNullMgr));

// The accessors below lay acqRadCrv over the raw bytes of rad_crv_block. A larger group would read
// and write past the block into whatever follows it.
static_assert(sizeof(acqRadCrv) <= sizeof(acqManagerBlock), "the radius group fits its block");

// Returns a view into the record, not a copy: writes change ap itself, and copying an acqParms
// carries the group along.
acqRadCrv* rad_crv_group(acqParms* ap) { return reinterpret_cast<acqRadCrv*>(ap->rad_crv_block.bytes); }
const acqRadCrv* rad_crv_group(const acqParms* ap) {
  return reinterpret_cast<const acqRadCrv*>(ap->rad_crv_block.bytes);
}

namespace {

// Unit codes for the converters. The nominal radius is kept in millimetres in the settings record,
// the calibration compares radii in metres, and the stage is driven in inches.
constexpr int32_t kMillimetres = 19, kMetres = 15, kInches = 14;
// Option bits. This manager acts on kRadSettings and kCalMode; kNullSettings is passed on to the
// application when a calibration is set up.
constexpr uint32_t kRadSettings = 0x100, kCalMode = 0x200, kNullSettings = 0x40;
constexpr int32_t kMsgCamera = 130, kMsgNoMotion = 230, kMsgCannotWrite = 260,
                  kMsgCatseyeFactors = 616, kMsgNullFactors = 619, kMsgNominal = 643, kMsgAverages = 646,
                  kMsgRadFactors = 657, kMsgCancelled = 967;
// Stands for "no value" in Z positions, distances and radii alike. It is compared exactly, so it
// has to be tested before arithmetic is done on it.
constexpr float kNoRadius = FLT_MAX;
// The Z encoder's count: 0.05 micrometres.
constexpr double kEncoderCountMm = 5e-5;

// Converts millimetres per wave to metres per wave: 2.5 becomes 0.0025. Zero becomes 1, which
// matters because setDfAttr refuses a record when power and focus are both zero but lets a single
// zero through.
float null_factor(double mmPerWave) { return mmPerWave == 0 ? 1.0f : float(mmPerWave / 1000); }

void report(const char* what) { tb_printf("RadCrvMgr: %s\n", what); }

}  // namespace

// The result is second position minus first. With conZ 0.010 and catZ 0.035, sequence 1 gives
// 0.025 and sequence 0 gives -0.025. A missing position or another sequence number gives
// kNoRadius.
float rad_crv_distance_moved(float conZ, float catZ, int32_t sequence) {
  if (conZ == kNoRadius || catZ == kNoRadius) return kNoRadius;
  if (sequence == 1) return catZ - conZ;
  if (sequence == 0) return conZ - catZ;
  return kNoRadius;
}

float rad_crv_radius(float distance, float conNullErr, float catNullErr, float factor) {
  // A distance without a value must not become a radius.
  if (distance == kNoRadius || !std::isfinite(distance)) return kNoRadius;
  // The null errors correct for each position not being exactly at its null. A distance of 0.025
  // with catNullErr 0.0003, conNullErr 0.0001 and factor 1.01 gives 0.0252 * 1.01 = 0.025452.
  return (distance + catNullErr - conNullErr) * factor;
}

// Returns 0 for "no factor", which the caller must test for. Nominal 0.0255 with a sum of 0.1 over
// 4 measurements has mean 0.025 and gives 1.02; both lengths must be in the same unit.
float rad_crv_cal_factor(float nominal, float sum, int32_t count) {
  if (count <= 0) return 0;
  // A single measurement without a value leaves the mean at FLT_MAX, while two or more overflow
  // the sum to infinity; the test below has to catch both.
  const float mean = sum / float(count);
  // A radius without a value (no Z encoder) sums to the largest float or beyond.
  if (mean == 0 || !std::isfinite(mean) || std::fabs(mean) >= kNoRadius) return 0;
  return nominal / mean;
}

// Allocates the two attribute records used during calibration; terminate frees them. When an
// allocation fails the manager is still returned, and positionRecords then makes a calibration
// fail instead of using a null record.
RadCrvMgr* RadCrvMgr::newForModelStages(const rt::Class* cls, rt::Object* model, rt::Object* stages) {
  auto* m = static_cast<RadCrvMgr*>(AssistMgr::newForModelStages(cls ? cls : staticClass(), model, stages));
  m->confocalDfAttr_ = static_cast<dfAttr*>(std::calloc(1, sizeof(dfAttr)));
  m->catseyeDfAttr_ = static_cast<dfAttr*>(std::calloc(1, sizeof(dfAttr)));
  if (!m->confocalDfAttr_ || !m->catseyeDfAttr_) report(" Out of memory. ");
  m->autoNullMgr(rt::ask_obj(model, rt::sel<"autoNullMgr">));
  return m;
}

// A null argument is reported and the manager set earlier stays in use.
RadCrvMgr* RadCrvMgr::autoNullMgr(rt::Object* m) {
  if (!m) report("nil autoNullMgr");
  else autoNull_ = m;
  return this;
}

// Releases the records this manager owns. Those of the two-position application, which
// positionRecords hands out outside a calibration, are not touched. The base class goes last.
void RadCrvMgr::terminate() {
  dm_free_ac(&confocalAcmat_);
  dm_free_ac(&catseyeAcmat_);
  dm_free_data(&confocalDatamat_);
  dm_free_data(&catseyeDatamat_);
  std::free(confocalDfAttr_);
  std::free(catseyeDfAttr_);
  confocalDfAttr_ = catseyeDfAttr_ = nullptr;
  AssistMgr::terminate();
}

// Null when the model is not an App2, which is why the methods that use it test the result first.
App2* RadCrvMgr::app() const { return dynamic_cast<App2*>(model_); }

// ---- the cells

RadCrvMgr* RadCrvMgr::addParametersToMasterModel() {
  App2* a = app();
  if (!a) return this;
  auto* g = rt::make<MnuPC>();
  g->identSTR("P_RAD_CRV")->labelSTR("Radius of Curvature");
  a->addParam(g);
  measure_ = rt::make<BoolPC>();
  measure_->labelSTR("Measure Radius of Curvature:")->identSTR("P_RAD_CRV_MEASURE");
  measure_->state(0);
  g->addChild(measure_);
  // The cell's internal unit is millimetres; the application's converter decides the unit the
  // operator sees.
  nominal_ = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kMillimetres, a->units().linearUnitsConverter());
  nominal_->labelSTR("Nominal Radius of Curvature:")->identSTR("P_RAD_CRV_NOMINAL");
  // Negative values are allowed because the sign chooses the direction of the stage move in
  // acquireRadCrv.
  nominal_->minNumber(-1000)->maxNumber(1000);
  // Starting at 0 makes checkRadCrvParameters refuse a measurement until a nominal radius has been
  // entered.
  nominal_->number(0);
  g->addChild(nominal_);
  // The keys are stored in the settings and compared literally by rad_crv_distance_moved and
  // acquireRadCrv, so 1 must stay confocal first and 0 cat's eye first.
  sequence_ = SelPC::withEntries("P_MEASURMENT_SEQUENCE", "Measurement Sequence:",
                                 {{1, "Confocal->Catseye"}, {0, "Catseye->Confocal"}});
  sequence_->dropDownMenu(0);
  sequence_->selectionKey(1);
  g->addChild(sequence_);
  return this;
}

// Builds the read-only counterparts of the parameter cells, showing what a measurement was made
// with. They are filled from an acquisition by updateAttributes or from a data record by
// setAttrCellsFromDfAttr; both do nothing until these cells exist.
RadCrvMgr* RadCrvMgr::addAttributesToMasterModel() {
  App2* a = app();
  if (!a) return this;
  auto* g = rt::make<MnuPC>();
  g->identSTR("A_RAD_CRV")->labelSTR("Radius of Curvature");
  a->addAttrib(g);
  attrMeasure_ = rt::make<BoolPC>();
  attrMeasure_->labelSTR("Measure Radius of Curvature:")->identSTR("A_RAD_CRV_MEASURE");
  attrMeasure_->readOnly(1);
  g->addChild(attrMeasure_);
  attrNominal_ =
      NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kMillimetres, a->units().linearUnitsConverter());
  attrNominal_->labelSTR("Nominal Radius of Curvature:")->identSTR("A_RAD_CRV_NOMINAL");
  attrNominal_->readOnly(1);
  g->addChild(attrNominal_);
  attrSequence_ = SelPC::withEntries("A_MEASURMENT_SEQUENCE", "Measurement Sequence:",
                                     {{1, "Confocal->Catseye"}, {0, "Catseye->Confocal"}});
  attrSequence_->readOnly(1);
  g->addChild(attrSequence_);
  auto factor = [&](const char* ident, const char* label) {
    auto* n = rt::make<NumPC>();
    n->labelSTR(label)->identSTR(ident);
    n->readOnly(1);
    n->defaultPrec(6);
    g->addChild(n);
    return n;
  };
  attrFocusCal_ = factor("A_RAD_CRV_FOC_CAL_FACTOR", "Radius of Curvature Focus Cal Factor:");
  attrPowerCal_ = factor("A_RAD_CRV_PWR_CAL_FACTOR", "Radius of Curvature Power Cal Factor:");
  return this;
}

RadCrvMgr* RadCrvMgr::addActuatorsToMasterModel() {
  App2* a = app();
  if (!a) return this;
  auto* g = rt::make<MnuPC>();
  g->identSTR("B_RAD_CRV")->labelSTR("Radius of Curvature");
  auto* b = rt::make<ActPC>();
  b->identSTR("B_RAD_CALIBRATE")->labelSTR("Radius Calibrate");
  // The client is this manager and not the application, so the press arrives directly at
  // userRadiusCalibrate.
  b->client(this)->actionSelector(rt::sel<"userRadiusCalibrate">);
  g->addChild(b);
  a->addActuator(g);
  return this;
}

// Writes the radius group of the given acqParms according to the option bits; with neither bit set
// the group is left unchanged. Cells that were not built fall back to measure off, nominal 0 and
// sequence 1.
int32_t RadCrvMgr::setAcqParmsSysInfoPtrOptions(void* record, void* sysInfoRecord, uint32_t options) {
  auto* ap = static_cast<acqParms*>(record);
  if (!ap) return kMsgInternalError;
  acqRadCrv& r = *rad_crv_group(ap);
  const auto* si = static_cast<const sysInfo*>(sysInfoRecord);
  if (options & kRadSettings) {
    r.rad_crv_measure = uint8_t(measure_ && measure_->state() ? 1 : 0);
    r.rad_crv_nominal = nominal_ ? float(nominal_->convertFromInternalToUnits(nominal_->number(), kMillimetres)) : 0;
    r.rad_crv_sequence = sequence_ ? sequence_->selectionKey() : 1;
    // Without a sysInfo the factors become 1, which leaves the radius unscaled. A 0 here would be
    // refused by checkRadCrvParameters.
    r.rad_crv_focus_cal = si ? si->radCrvFocCal : 1.0f;
    r.rad_crv_power_cal = si ? si->radCrvPwrCal : 1.0f;
  }
  // Has to follow the block above, which loads the stored factors. With nominal 0.0255 and a raw
  // mean of 0.025 the new factor is 1.02; were an old 1.02 still applied, the mean would already
  // read 0.0255 and the new factor would come out as 1.
  if (options & kCalMode) r.rad_crv_focus_cal = r.rad_crv_power_cal = 1.0f;
  return 0;
}

RadCrvMgr* RadCrvMgr::updateAttributes(void* record) {
  const auto* ap = static_cast<const acqParms*>(record);
  if (!ap || !attrMeasure_) return this;
  const acqRadCrv& r = *rad_crv_group(ap);
  attrMeasure_->state(r.rad_crv_measure ? 1 : 0);
  // With the measurement off, the remaining cells keep their earlier contents, and only the check
  // box tells that they do not apply.
  if (!r.rad_crv_measure) return this;
  attrNominal_->number(attrNominal_->convertToInternalFromUnits(r.rad_crv_nominal, kMillimetres));
  attrSequence_->selectionKey(r.rad_crv_sequence);
  attrFocusCal_->number(r.rad_crv_focus_cal);
  attrPowerCal_->number(r.rad_crv_power_cal);
  return this;
}

// Fills the sequence and the two factors from a data record. The measure and nominal cells are not
// changed here.
RadCrvMgr* RadCrvMgr::setAttrCellsFromDfAttr(void* record) {
  const auto* d = static_cast<const dfAttr*>(record);
  if (!d || !attrSequence_) return this;
  attrSequence_->selectionKey(d->rad_crv_measure_seq);
  attrFocusCal_->number(d->rad_crv_foc_cal_factor);
  attrPowerCal_->number(d->rad_crv_pwr_cal_factor);
  return this;
}

// ---- the two-position measurement

bool RadCrvMgr::positionRecords(acmat** conAc, acmat** catAc, datamat** conCn, datamat** catCn, dfAttr** conAttr,
                                dfAttr** catAttr) {
  // A calibration works on the manager's own records, so the application's measured maps are not
  // overwritten. Otherwise the model is asked for its records by selector, and one it does not
  // answer counts as null.
  if (calibrating_) {
    *conAc = &confocalAcmat_, *catAc = &catseyeAcmat_;
    *conCn = &confocalDatamat_, *catCn = &catseyeDatamat_;
    *conAttr = confocalDfAttr_, *catAttr = catseyeDfAttr_;
  } else {
    // The application with the two positions keeps its own records of them.
    auto rec = [&](rt::Sel op) { return model_ && model_->respondsTo(op) ? model_->perform(op).ptr() : nullptr; };
    *conAc = static_cast<acmat*>(rec(rt::sel<"confocalAcmatPtr">));
    *catAc = static_cast<acmat*>(rec(rt::sel<"catseyeAcmatPtr">));
    *conCn = static_cast<datamat*>(rec(rt::sel<"confocalDatamatPtr">));
    *catCn = static_cast<datamat*>(rec(rt::sel<"catseyeDatamatPtr">));
    *conAttr = static_cast<dfAttr*>(rec(rt::sel<"confocalDfattrPtr">));
    *catAttr = static_cast<dfAttr*>(rec(rt::sel<"catseyeDfattrPtr">));
  }
  // All six are required, since acquireRadCrv uses them without further tests.
  return *conAc && *catAc && *conCn && *catCn && *conAttr && *catAttr;
}

// Runs before the first acquisition, so an unusable setting is refused before the stage moves. The
// motion controller is tested first and so decides the message when several things are missing.
int32_t RadCrvMgr::checkRadCrvParameters(void* record, void* sysInfoRecord) {
  const auto* ap = static_cast<const acqParms*>(record);
  const auto* si = static_cast<const sysInfo*>(sysInfoRecord);
  if (!si || !si->motionCtrlInfo) return kMsgNoMotion;
  if (!ap) return kMsgInternalError;
  const acqRadCrv& r = *rad_crv_group(ap);
  // A zero factor would turn whatever distance was measured into a radius of 0.
  if (r.rad_crv_focus_cal == 0 || r.rad_crv_power_cal == 0) return kMsgRadFactors;
  // With a nominal of 0 the stage would not travel, and both maps would be taken at the same
  // place.
  if (r.rad_crv_nominal == 0) return kMsgNominal;
  return 0;
}

// Reads Z in metres, with the sign reversed: 200000 counts of 0.00005 mm are 10 mm and give
// -0.010. The output is set to kNoRadius first, so it holds no stale position after an error.
int32_t RadCrvMgr::getEncoderPosition(float* metres, mcInfo* mc) {
  *metres = kNoRadius;
  // An instrument without a Z encoder is not an error. The position stays kNoRadius, the maps are
  // still acquired, and the radius later comes out as kNoRadius too.
  if (!mc || mc->z_encoder_axis >= kMcAxes) return 0;
  int32_t counts = 0;
  const int e = mc_driver_table.get_ipos ? mc_driver_table.get_ipos(mc, mc->z_encoder_axis, &counts)
                                         : ERR_MC_NOT_AVAIL;
  if (e) return errorNumToMessage(e);
  *metres = float(-(double(counts) * kEncoderCountMm) / 1000);
  return 0;
}

// Completes the record of one position. It reads the settings from ap, which must already hold
// that position's version, because acquireRadCrv swaps them before each acquisition.
int32_t RadCrvMgr::setDfAttr(dfAttr* attr, acqParms* ap, acParms* ac, sysInfo* si, double time, int32_t surface,
                             float z) {
  App2* a = app();
  if (!attr || !ap || !ac) return kMsgInternalError;
  // The general fields go in first; the assignments below then replace those that belong to this
  // position.
  if (a) a->setDfAttrFromAcq(attr, ap, ac, si, 0);
  // Each position's record is stamped with the time of its own acquisition, not with the
  // application's last processing time.
  attr->time_stamp = int32_t(time);
  const acqRadCrv& r = *rad_crv_group(ap);
  const acqAutoNull& n = ap->auto_null_block;
  attr->surface_type = int16_t(surface);
  attr->z_position = z;
  attr->rad_crv_measure_seq = int16_t(r.rad_crv_sequence);
  attr->rad_crv_foc_cal_factor = r.rad_crv_focus_cal;
  attr->rad_crv_pwr_cal_factor = r.rad_crv_power_cal;
  // The nulling factors turn each map's residual power and focus into metres.
  double power = n.auto_null_power_cal, focus = n.auto_null_focus_cal;
  // At least one of the two factors must be nonzero; power alone or focus alone is enough.
  if (surface == kConfocalSurface) {
    if (power == 0 && focus == 0) return kMsgNullFactors;
  } else {
    if (n.auto_null_use_catseye_cal && n.auto_null_catseye_power_cal == 0 && n.auto_null_catseye_focus_cal == 0)
      return kMsgInternalError;
    if (power == 0 && focus == 0) return kMsgCatseyeFactors;
    // During acquireRadCrv the cat's-eye factors have already been copied over the ordinary ones
    // in ap, so this picks the same numbers. It makes a difference for a record whose ordinary
    // factors were left in place.
    if (n.auto_null_use_catseye_cal) power = n.auto_null_catseye_power_cal, focus = n.auto_null_catseye_focus_cal;
  }
  // value_a belongs to power and value_b to focus. radiusFrom reads them back with the same
  // pairing.
  attr->rad_crv_value_a = null_factor(power);
  attr->rad_crv_value_b = null_factor(focus);
  return 0;
}

// Acquires one phase map into cn and its intensity record into acMat. The wrapped maps cv1 and cv2
// are left for the caller to save and free.
int32_t RadCrvMgr::acquireOne(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* ac,
                              acmat* acMat, datamat* cn, datamat* errMat, dfAttr* errAttr, datamat* cv1,
                              datamat* cv2) {
  App2* a = app();
  if (!a) return kMsgInternalError;
  int32_t uiErr = 0;
  if (!a->acquirePhase(si, maxWindow, acWindow, ac, acMat, cv1, cv2, cn, nullptr, nullptr, nullptr, nullptr, nullptr,
                       errMat, errAttr, &uiErr)) {
    if (uiErr == -1) a->errorMessageSTR(a->acquireMessage().c_str());
    // A failure without a code becomes an internal error, so it cannot be taken for success.
    return uiErr ? uiErr : kMsgInternalError;
  }
  return 0;
}

// Acquires both positions and leaves their maps and attributes in the records chosen by
// positionRecords. Message numbers are kept in result and motion driver codes in motion; a step
// runs only while both are 0, so the first failure skips the rest and falls through to the
// clean-up at the end.
int32_t RadCrvMgr::acquireRadCrv(void* sysInfoRecord, void* maxWindowRecord, void* acWindowRecord,
                                 void* acParmsRecord, void* acqParmsRecord, void* errMatRecord, void* errAttrRecord) {
  auto* si = static_cast<sysInfo*>(sysInfoRecord);
  auto* ac = static_cast<acParms*>(acParmsRecord);
  auto* ap = static_cast<acqParms*>(acqParmsRecord);
  const auto* maxWindow = static_cast<const windowInfo*>(maxWindowRecord);
  const auto* acWindow = static_cast<const windowInfo*>(acWindowRecord);
  auto* errMat = static_cast<datamat*>(errMatRecord);
  auto* errAttr = static_cast<dfAttr*>(errAttrRecord);
  mcInfo* mc = si ? si->motionCtrlInfo : nullptr;
  if (!mc) return kMsgNoMotion;
  App2* a = app();
  if (!a || !ac || !ap) return kMsgInternalError;
  // 2. The records of the two positions, and the settings as they came.
  acParms conAc = *ac, catAc = *ac;
  // Both positions start from the caller's settings; the cat's-eye copy is adjusted below. Since
  // *ap is overwritten with one copy and then the other, original keeps the values needed for the
  // move and the final restore.
  acqParms conAp = *ap, catAp = *ap;
  const acqParms original = *ap;
  if (int32_t m = checkRadCrvParameters(ap, si)) return m;
  acmat *conAcMat = nullptr, *catAcMat = nullptr;
  datamat *conCn = nullptr, *catCn = nullptr;
  dfAttr *conAttr = nullptr, *catAttr = nullptr;
  if (!positionRecords(&conAcMat, &catAcMat, &conCn, &catCn, &conAttr, &catAttr)) return kMsgInternalError;
  // 5. At the cat's eye the spot fills no mask drawn for the part, and only Z can null it.
  catAc.mask = nullptr;
  acqAutoNull& cn = catAp.auto_null_block;
  // The acquisition reads the ordinary factor fields, so the cat's-eye factors are copied over
  // them in the cat's-eye settings.
  if (cn.auto_null_use_catseye_cal) {
    cn.auto_null_focus_cal = cn.auto_null_catseye_focus_cal;
    cn.auto_null_power_cal = cn.auto_null_catseye_power_cal;
  }
  // Modes 4 and 5 become 2 and 3 for the cat's eye; other modes pass unchanged.
  if (cn.auto_null_mode == 4) cn.auto_null_mode = 2;
  if (cn.auto_null_mode == 5) cn.auto_null_mode = 3;
  // 6. The order of the positions.
  const bool confocalFirst = rad_crv_group(ap)->rad_crv_sequence == 1;
  // From here on the code speaks of first and second, so one path serves both sequences. Settings,
  // maps, attributes and surface type must be swapped together, or a map would be filed with the
  // other position's record.
  acParms* firstAc = confocalFirst ? &conAc : &catAc;
  acParms* secondAc = confocalFirst ? &catAc : &conAc;
  const acqParms* firstAp = confocalFirst ? &conAp : &catAp;
  const acqParms* secondAp = confocalFirst ? &catAp : &conAp;
  acmat* firstAcMat = confocalFirst ? conAcMat : catAcMat;
  acmat* secondAcMat = confocalFirst ? catAcMat : conAcMat;
  datamat* firstCn = confocalFirst ? conCn : catCn;
  datamat* secondCn = confocalFirst ? catCn : conCn;
  dfAttr* firstAttr = confocalFirst ? conAttr : catAttr;
  dfAttr* secondAttr = confocalFirst ? catAttr : conAttr;
  const int32_t firstSurface = confocalFirst ? kConfocalSurface : kCatseyeSurface;
  const int32_t secondSurface = confocalFirst ? kCatseyeSurface : kConfocalSurface;

  // Value-initialised, so dm_free_data can be called on them even when an acquisition stopped
  // before filling them.
  datamat cv1{}, cv2{};
  int32_t result = 0;
  int motion = 0;
  bool haveStart = false;
  float start = kNoRadius;
  const bool saveCv = (startupSettings.diagnosticOptions & kDiagConvertedPhase) != 0;
  // Each position's wrapped maps carry that position's record (its surface type and Z).
  auto saveConverted = [&](const dfAttr* attr) -> int32_t {
    if (!saveCv) return 0;
    const std::string why = a->saveConvertedPhaseFiles(&cv1, &cv2, attr);
    if (why.empty()) return 0;
    a->errorMessageSTR(why.c_str());
    return -1;
  };
  // Called straight after an acquisition and before the next move, so the encoder still shows
  // where the map was taken.
  auto position = [&](dfAttr* attr, int32_t surface, acParms* acp) -> int32_t {
    float z = kNoRadius;
    if (int32_t m = getEncoderPosition(&z, mc)) return m;
    return setDfAttr(attr, ap, acp, si, u_time_sec(), surface, z);
  };
  // 7-9. The first position.
  *ap = *firstAp;
  a->displayAcquireMsgBox(0);
  result = acquireOne(si, maxWindow, acWindow, firstAc, firstAcMat, firstCn, errMat, errAttr, &cv1, &cv2);
  if (!result) result = position(firstAttr, firstSurface, firstAc);
  // 10. Where the stage starts its move: after any nulling of the first acquisition.
  if (!result && !(motion = mc_driver_table.set_mode(mc, mc->z_axis, 1)))
    haveStart = (motion = mc_get_pos(mc, mc->z_axis, &start)) == 0;
  if (!result && !motion) result = saveConverted(firstAttr);
  // The first position's wrapped maps are released before the same two variables receive those of
  // the second.
  dm_free_data(&cv1);
  dm_free_data(&cv2);
  // 13. The move by the nominal radius; its sign sets the direction for both sequences.
  if (!result && !motion) {
    // The stage takes inches: a nominal of 25.4 mm gives 1.0. From a start of 2.0 the target is
    // 3.0, and with -25.4 mm it is 1.0.
    const float travel =
        float(convert_length_units(double(rad_crv_group(&original)->rad_crv_nominal), kMillimetres, kInches));
    motion = mc_point(mc, mc->z_axis, start + travel);
    // The second map must not begin while the stage is still travelling.
    if (!motion) motion = mc_wait_for_stop(mc, mc->z_axis);
  }
  // 14-16. The second position.
  if (!result && !motion) {
    *ap = *secondAp;
    // Same steps as for the first position, but with the second set of pointers. The error map and
    // its attributes are shared by both.
    result = acquireOne(si, maxWindow, acWindow, secondAc, secondAcMat, secondCn, errMat, errAttr, &cv1, &cv2);
    if (!result) result = position(secondAttr, secondSurface, secondAc);
    if (!result) result = saveConverted(secondAttr);
  }
  // 17. The nulling factors of the settings are those the caller gave.
  if (!result && !motion && ap->auto_null_block.auto_null_use_catseye_cal) {
    // When the cat's eye came second, *ap still holds its factors in the ordinary fields. After
    // the other sequence these assignments change nothing.
    ap->auto_null_block.auto_null_focus_cal = original.auto_null_block.auto_null_focus_cal;
    ap->auto_null_block.auto_null_power_cal = original.auto_null_block.auto_null_power_cal;
  }
  // 18. Back to the start.
  if (!result && !motion && !(motion = mc_driver_table.set_mode(mc, mc->z_axis, 1))) {
    // Returning to the start lets a repeated measurement, as in the calibration loop, begin where
    // this one did.
    motion = mc_point(mc, mc->z_axis, start);
    if (!motion) motion = mc_wait_for_stop(mc, mc->z_axis);
  }
  dm_free_data(&cv1);
  dm_free_data(&cv2);
  a->displayAcquireMsgBox(1);
  // A message already in result takes precedence; the driver code is translated only when there is
  // none.
  if (!result && motion) result = errorNumToMessage(motion);
  // haveStart is false when the first acquisition failed or the start could not be read; then
  // there is no known place to return to and the stage is not commanded.
  if (result && haveStart) {
    // A failure after the move began takes the stage back; a stage that stays elsewhere is
    // reported with the failure, since the next measurement would start from the wrong place.
    int back = mc_driver_table.set_mode(mc, mc->z_axis, 1);
    if (!back) back = mc_point(mc, mc->z_axis, start);
    if (!back) back = mc_wait_for_stop(mc, mc->z_axis);
    if (back) {
      char text[200];
      // The existing text is copied into this local buffer before errorMessageSTR replaces it.
      // Longer text is cut to fit the 200 bytes.
      std::snprintf(text, sizeof text, "%s\n The Z stage did not return to its start position: %s ",
                    result > 0 ? messageText(result) : a->errorMessageSTR() ? a->errorMessageSTR() : "",
                    errorNumToText(back));
      a->errorMessageSTR(text);
      // Switches from a message number to -1, so the combined text set above is the one shown.
      result = -1;
    }
  }
  return result;
}

// ---- the radius from the two maps

int32_t RadCrvMgr::getPowerFor(datamat* map, float* waves, acqParms* ap) {
  auto* n = dynamic_cast<AutoNullMgr*>(autoNull_);
  if (!map || !ap || !n) return kMsgInternalError;
  double power = 0, focus = 0, mag = 0, angle = 0;
  // One call delivers power, focus and the two tilt values together; this method keeps the power
  // with its sign reversed, and getFocusFor does the same with the focus.
  if (int32_t m = n->getAutoNullPower(&power, &focus, &mag, &angle, map, ap)) return m;
  *waves = float(-power);
  return 0;
}

int32_t RadCrvMgr::getFocusFor(datamat* map, float* waves, acqParms* ap) {
  auto* n = dynamic_cast<AutoNullMgr*>(autoNull_);
  if (!map || !ap || !n) return kMsgInternalError;
  double power = 0, focus = 0, mag = 0, angle = 0;
  if (int32_t m = n->getAutoNullPower(&power, &focus, &mag, &angle, map, ap)) return m;
  *waves = float(-focus);
  return 0;
}

// Computes the radius from the manager's own two maps and records, which acquireRadCrv fills while
// calibrating_ is set. The power flag selects the residual term, the nulling factor and the
// calibration factor together; mixing them would scale one quantity by the other's factor.
int32_t RadCrvMgr::radiusFrom(float* radius, acqParms* ap, bool power) {
  const dfAttr& con = *confocalDfAttr_;
  const dfAttr& cat = *catseyeDfAttr_;
  float conTerm = 0, catTerm = 0;
  int32_t m = power ? getPowerFor(&confocalDatamat_, &conTerm, ap) : getFocusFor(&confocalDatamat_, &conTerm, ap);
  if (!m) m = power ? getPowerFor(&catseyeDatamat_, &catTerm, ap) : getFocusFor(&catseyeDatamat_, &catTerm, ap);
  if (m) return m;
  // The distance of the sequence that starts at the confocal position runs the other way, and so
  // do the positions' null errors with it.
  const float sign = con.rad_crv_measure_seq == 1 ? -1.0f : 1.0f;
  // Waves times metres per wave. For sequence 1, residuals of 0.5 confocal and 0.25 cat's eye at
  // 0.002 give -0.001 and -0.0005; a distance of 0.025 then becomes 0.025 - 0.0005 + 0.001 =
  // 0.0255 before scaling.
  const float conNullErr = sign * conTerm * (power ? con.rad_crv_value_a : con.rad_crv_value_b);
  const float catNullErr = sign * catTerm * (power ? cat.rad_crv_value_a : cat.rad_crv_value_b);
  // A missing Z travels through as kNoRadius and the method still returns 0, so callers have to
  // look at the value as well as the result.
  const float d = rad_crv_distance_moved(con.z_position, cat.z_position, con.rad_crv_measure_seq);
  *radius = rad_crv_radius(d, conNullErr, catNullErr, power ? con.rad_crv_pwr_cal_factor : con.rad_crv_foc_cal_factor);
  return 0;
}

int32_t RadCrvMgr::calcRadCrvPower(float* radius, acqParms* ap) { return radiusFrom(radius, ap, true); }
int32_t RadCrvMgr::calcRadCrvFocus(float* radius, acqParms* ap) { return radiusFrom(radius, ap, false); }

// ---- the calibration

RadCrvMgr* RadCrvMgr::userRadiusCalibrate() {
  app_host().pushBusy();
  const int32_t result = execRadiusCalibrate();
  app_host().popBusy();
  // The failure is shown here, once, for the whole calibration; the methods below just return
  // their result.
  if (result) {
    if (App2* a = app()) a->errorNum(result);
    userAbortFlag = 1;
  }
  // The flag needs its own test because measureRadCrv can stop with result 0 after showing its
  // message and setting the flag.
  if (!userAbortFlag) app_host().showFor(" Radius of Curvature Calibration Done. ", 1);
  return this;
}

// calibrating_ directs positionRecords to the manager's own records, so it must be set for the
// whole run. The single exit clears it after failures too; left set, later measurements would not
// reach the application's records.
int32_t RadCrvMgr::execRadiusCalibrate() {
  calibrating_ = 1;
  App2* a = app();
  int32_t result = a ? a->checkInstrumentIsInterfHw() : kMsgInternalError;
  int32_t count = 0;
  if (!result) result = getNumRadCalAveragesFromUser(&count);
  if (!result) result = doRadiusCalibrate(count);
  calibrating_ = 0;
  return result;
}

int32_t RadCrvMgr::getNumRadCalAveragesFromUser(int32_t* count) {
  char text[8] = "";
  getInputFromUser(INPUT_NUMBER, " Radius of Curvature Calibration ", " Enter number of measurements to average: ",
                   "25", 5, text, nullptr);
  // The cancel is taken out of the flag and returned as a message number. userRadiusCalibrate sets
  // the flag again after reporting it.
  if (userAbortFlag) {
    userAbortFlag = 0;
    return kMsgCancelled;
  }
  // The box does not check what was typed: only a whole number, blanks around it aside, counts.
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // "25" and " 25 " are accepted. "12.5" is refused because parsing stops at the point, empty text
  // because no digit was read, and 0 or more than 99999 by the range.
  if (end == text || !end || *end != '\0' || n <= 0 || n > 99999) return kMsgAverages;
  *count = int32_t(n);
  return 0;
}

// Averages count measurements into new factors. The joystick and the position reports are held off
// during the run and put back at the end, whether or not the measurements succeeded.
int32_t RadCrvMgr::doRadiusCalibrate(int32_t count) {
  App2* a = app();
  auto* si = a ? static_cast<sysInfo*>(a->sysInfoPtr()) : nullptr;
  if (!si) return kMsgInternalError;
  mcInfo* mc = si->motionCtrlInfo;
  if (!mc) return kMsgNoMotion;
  if (!nominal_) return kMsgNominal;
  int32_t result = a->prepareInstrumentForAcquire(si);
  int motion = 0;
  bool joystick = false, reports = false;
  MsgBox* warning = nullptr;
  // The flags record which pushes succeeded, so that the end of the method undoes those and no
  // others.
  if (!result) joystick = (motion = mc_push_joystick(mc, 0)) == 0;
  if (!result && !motion) reports = (motion = mc_push_pos_report(mc, false)) == 0;
  if (!result && !motion) {
    warning = show_busy_box(" Performing Radius of Curvature Calibration - DO NOT TOUCH INSTRUMENT ", true);
    // In metres, because radiusFrom delivers metres and the factor is a plain ratio of the two.
    const float nominal = float(nominal_->numberInUnits(kMetres));
    float powerSum = 0, focusSum = 0;
    int32_t done = 0;
    for (; done < count; ++done) {
      float power = 0, focus = 0;
      result = measureRadCrv(&power, &focus);
      // An abort ends the loop even with result 0; that measurement is not added to the sums.
      if (result || userAbortFlag) break;
      powerSum += power, focusSum += focus;
    }
    // A partly completed series gives no factors, so those in use stay after an abort or failure.
    if (!result && !userAbortFlag && done == count) {
      const float focusCal = rad_crv_cal_factor(nominal, focusSum, count);
      const float powerCal = rad_crv_cal_factor(nominal, powerSum, count);
      if (focusCal == 0 || powerCal == 0) {
        // A mean radius of 0 gives no factor: the ones in use stay.
        result = kMsgRadFactors;
      } else {
        // If the file cannot be written the old pair goes back, so the running program does not
        // use factors that would be gone at the next start.
        const float oldFocus = si->radCrvFocCal, oldPower = si->radCrvPwrCal;
        si->radCrvFocCal = focusCal, si->radCrvPwrCal = powerCal;
        result = writeCalFile(si);
        if (result) si->radCrvFocCal = oldFocus, si->radCrvPwrCal = oldPower;
      }
    }
  }
  remove_busy_box(warning);
  int restore = 0;
  // Undone in the reverse order of the pushes. The first error is kept, but the joystick is
  // restored even if the reports could not be.
  if (reports) restore = mc_pop_pos_report(mc);
  if (joystick) {
    const int e = mc_pop_joystick(mc);
    if (!restore) restore = e;
  }
  // An earlier motion error is not replaced by one from the restore. A restore error alone is
  // still reported, even when the new factors have been stored.
  if (!motion) motion = restore;
  if (!result && motion) result = errorNumToMessage(motion);
  return result;
}

// Makes one complete measurement and returns its radius by power and by focus, both with a
// calibration factor of 1.
int32_t RadCrvMgr::measureRadCrv(float* power, float* focus) {
  App2* a = app();
  if (!a) return kMsgInternalError;
  auto* ap = static_cast<acqParms*>(a->acqParmsPtr());
  auto* si = static_cast<sysInfo*>(a->sysInfoPtr());
  windowInfo maxWindow{}, acWindow{};
  acParms ac{};
  if (int32_t m = setRadiusCalibrateParameters(si, &maxWindow, &acWindow, &ac, ap)) return m;
  datamat* errMat = nullptr;
  dfAttr* errAttr = nullptr;
  if (ap->sub_sys_err) {
    // A returned string is the reason for failure, and null means success. The reason is shown
    // here and 0 is returned, so the caller has to check userAbortFlag before using the radii. The
    // string is freed after its text has been handed over.
    if (rt::CharString* why = a->setSysErrMat(si, ap)) {
      a->errorNum(-1);
      a->errorMessageSTR(why->str());
      userAbortFlag = 1;
      why->free();
      return 0;
    }
    errMat = a->sysErrMat();
    errAttr = a->sysErrAttrRecord();
  }
  // Fills the maps and records that the two calculations below read.
  if (int32_t m = acquireRadCrv(si, &maxWindow, &acWindow, &ac, ap, errMat, errAttr)) return m;
  if (int32_t m = calcRadCrvPower(power, ap)) return m;
  return calcRadCrvFocus(focus, ap);
}

int32_t RadCrvMgr::setRadiusCalibrateParameters(sysInfo* si, windowInfo* maxWindow, windowInfo* acWindow,
                                                acParms* ac, acqParms* ap) {
  App2* a = app();
  if (!si || !a || !ap) return kMsgInternalError;
  // Lets the application fill the nulling settings that the acquisition and setDfAttr depend on,
  // before the radius group is written directly.
  if (int32_t m = a->setAcqParmsSysInfoPtrOptions(ap, si, kNullSettings | kRadSettings | kCalMode)) return m;
  // The radius group is this manager's: filled here, whichever application forwards the options.
  setAcqParmsSysInfoPtrOptions(ap, si, kRadSettings | kCalMode);
  const auto* camera = static_cast<const cameraParams*>(a->cameraState().cameraParamsPtr());
  if (!camera || camera->width <= 0 || camera->height <= 0) return kMsgCamera;
  *maxWindow = windowInfo{};
  // Width and height are set and the rest of the window stays zero.
  maxWindow->width = camera->width, maxWindow->height = camera->height;
  *acWindow = *maxWindow;
  // The calibration acquires the whole camera.
  return a->setAcParmsAcqParmsSysInfoPtr(ac, ap, si);
}

// Returns 0, a message number, or -1 with the text already set. A nonzero result makes
// doRadiusCalibrate put the old factors back.
int32_t RadCrvMgr::writeCalFile(sysInfo* si) {
  if (!si) return kMsgInternalError;
  // Only the cat's-eye and confocal instrument's file carries the two factors: anywhere else they
  // would be lost at the next start while the user was told they were kept.
  if (si->system_type != 17) {
    if (App2* a = app())
      a->errorMessageSTR(" The radius of curvature calibration factors were not saved: \n this instrument's "
                         "calibration file does not keep them. ");
    return -1;
  }
  return syscal_write_file(si->sysIndex, nullptr) ? kMsgCannotWrite : 0;
}

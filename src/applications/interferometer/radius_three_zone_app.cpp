// The three-zone radius scale application: its cells, the mode buttons that prepare each slide
// position, the measurement with its DMI readings before and after, and the filing that fits the
// sphere, keeps the position and the sag, and reduces the zones again.
#include "applications/interferometer/radius_three_zone_app.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "analysis/texture/statistics/areal_statistics.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "applications/interferometer/procedure_apps.h"
#include "cells/cell_makers.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "hardware/dmi_ctrl.h"
#include "hardware/interf_hw.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/display/cursor.h"
#include "units/no_value.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// Takes one slide position at a time and reduces the zone radii again after each. A mode button
// prepares the position and sets measMode_, which is also the index into zones_: 0 for the cat's
// eye, 1 to 3 for the zones. measure() checks the entries and leaves its first DMI reading in
// dmiSum_; process() adds a second one, fits the map, files position and sag in zones_ and calls
// calc(). The cat's eye has to come first, because zoneMode() refuses while measMode_ is still -1.
TS_LEAST_APP_CLASS(RadSl3ZApp, OrvaneApp, TS_FACTORY("new", newThreeZone), TS_OP("catsEyeMode", catsEyeMode),
                   TS_OP("zone1Mode", zone1Mode), TS_OP("zone2Mode", zone2Mode), TS_OP("zone3Mode", zone3Mode),
                   TS_OP("calc", calc), TS_OP("rcPtr1", rcPtr1), TS_OP("rcPtr2", rcPtr2), TS_OP("rcPtr3", rcPtr3),
                   TS_OP("pwrPtr", pwrPtr), TS_OP("initialize", initializeZones),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));

namespace {

// Unit codes, not quantities: they are passed to lastPosInUnits(), numberInUnits() and
// convert_units().
constexpr int32_t kThreeZoneMetres = 15, kCounts = 102;
constexpr int32_t kThreeZoneNoMode = 721, kNoFNumber = 1129, kImproperMask = 592, kNoDiameter = 877, kAborted = 916,
                  kNoInstrument = 781, kCannotLoad = 56, kCannotGenerate = 54;
constexpr const char* kZoneNames[] = {"Inner", "Middle", "Outer"};

NumPC* plain_cell(const char* ident, const char* label) {
  NumPC* n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), 0, nullptr);
  n->labelSTR(label)->identSTR(ident);
  n->defaultWidth(7)->defaultPrec(3);
  return n;
}

// A box that stays until the user presses a key or a mouse button.
void wait_for_user(const char* text) {
  // The loop polls every 10 ms rather than spinning, and the box goes only after the key or button
  // was seen.
  MsgBox* box = show_busy_box(text);
  while (!checkUserInterrupt()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  remove_busy_box(box);
}

}  // namespace

App* RadSl3ZApp::newThreeZone(const rt::Class* cls) {
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (!app) return app;
  app->labelSTR("Three Zone Radius Scale Application");
  if (auto* z = dynamic_cast<RadSl3ZApp*>(app)) {
    z->initializeZones();
    // -1 means that no position has been chosen yet; measure(), process() and zoneMode() all
    // refuse it.
    z->measMode_ = -1;
  }
  return app;
}

App* RadSl3ZApp::initializeZones() {
  // State 0 marks a position as not yet filed; process() sets it to 1. The numbers start as
  // kNoValue so that an unmeasured zone cannot pass for one with a zero radius.
  for (ZoneRecord& z : zones_) z = {kNoValue, kNoValue, kNoValue, 0};
  lastSag_ = kNoValue;
  return this;
}

// ---- cells

App* RadSl3ZApp::createActuators() {
  // The third column is the operation's name as a string, so the four mode names have to match the
  // TS_OP entries of the class table above.
  static constexpr const char* kButtons[][3] = {{" Cat's Eye ", "B_CATSEYE", "catsEyeMode"},
                                                {"Inner  Zone", "B_ZONE1", "zone1Mode"},
                                                {"Middle Zone", "B_ZONE2", "zone2Mode"},
                                                {"Outer  Zone", "B_ZONE3", "zone3Mode"},
                                                {"MEASURE", "B_MEASURE", "userMeasure"},
                                                {"Mask Data", "B_MASKS", "openMaskEditor"},
                                                {"Reset", "B_RESET", "userReset"}};
  for (const auto& b : kButtons) addActuator(procedure::button(this, b[0], b[1], b[2]));
  const appFeatures& f = *appFeaturesPtr();
  if (f.environmentalFeature) addActuator(procedure::button(this, "Reset Env", "B_RESET_ENV", "resetEnvParams"));
  if (f.scriptFeature) {
    auto* script = rt::make<ScriptPC>();
    script->labelSTR("TessaScript")->identSTR("B_TESSASCRIPT");
    addActuator(script);
    addActuator(procedure::button(this, "Remote Access", "B_REMOTE_ACCESS", "userRemoteAccess"));
  }
  return this;
}

App* RadSl3ZApp::createParameters() {
  MnuPC* special = procedure::group("Special", "P_SPEC");
  measModeSel_ = SelPC::withEntries("P_M_MODE", "Measurement:",
                                    {{-1, ""}, {0, "Cat's-eye"}, {1, "Inner Zone"}, {2, "Middle Zone"}, {3, "Outer Zone"}});
  // The blank entry -1 mirrors measMode_. The cell is read-only because only catsEyeMode() and
  // zoneMode() may change the mode, after their preparations are done.
  measModeSel_->selectionKey(-1);
  measModeSel_->readOnly(1);
  measModeSel_->dataInvalidWhenFiledIn(1);
  special->addChild(measModeSel_);
  tsFNumberPC_ = plain_cell("P_TS_F_NUMBER", "TS f-number:");
  tsFNumberPC_->minNumber(0);
  // The start value is non-zero, so measure() refuses for a missing f-number only if the user
  // enters 0.
  tsFNumberPC_->number(1.5);
  special->addChild(tsFNumberPC_);
  static constexpr const char* kDiameters[][2] = {
      {"P_DIAMETER1", "Inner  Diameter:"}, {"P_DIAMETER2", "Middle Diameter:"}, {"P_DIAMETER3", "Outer  Diameter:"}};
  for (int k = 0; k < 3; ++k) {
    diameterPC_[k] = procedure::metres_cell(this, kDiameters[k][0], kDiameters[k][1]);
    diameterPC_[k]->minNumber(0);
    // Zero stands for not entered: measure() refuses a zone until its own diameter is positive.
    diameterPC_[k]->number(0);
    special->addChild(diameterPC_[k]);
  }
  static constexpr const char* kMasks[][3] = {{"P_MASKFILE1", "Inner  Masks File:", "Mask1.mas"},
                                              {"P_MASKFILE2", "Middle Masks File:", "Mask2.mas"},
                                              {"P_MASKFILE3", "Outer  Masks File:", "Mask3.mas"}};
  for (int k = 0; k < 3; ++k) {
    StrPC* file = FNamePC::newCapacity(FNamePC::staticClass(), 20);
    file->labelSTR(kMasks[k][1])->identSTR(kMasks[k][0]);
    file->string(kMasks[k][2]);
    file->defaultWidth(20);
    maskFilePC_[k] = file;
    special->addChild(file);
  }
  addParam(special);
  return this;
}

App* RadSl3ZApp::createAttributes() {
  MnuPC* special = procedure::group("Special", "A_SPEC");
  static constexpr const char* kDone[][2] = {
      {"A_CATSEYE", " Cat's  Eye: "}, {"A_ZONE1", "Inner  Zone: "}, {"A_ZONE2", "Middle Zone: "}, {"A_ZONE3", "Outer  Zone: "}};
  // This array runs with measMode_, while the diameter arrays have no cat's-eye entry and run one
  // lower. The outer zone, mode 3, uses doneDisp_[3] but diameterDisp_[2].
  for (int k = 0; k < 4; ++k) {
    doneDisp_[k] = SelPC::withEntries(kDone[k][0], kDone[k][1], {{0, ""}, {1, "Done"}});
    doneDisp_[k]->readOnly(1);
    special->addChild(doneDisp_[k]);
  }
  tsFNumberDisp_ = plain_cell("A_TS_F_NUMBER", "TS f-Number:");
  tsFNumberDisp_->readOnly(1);
  special->addChild(tsFNumberDisp_);
  static constexpr const char* kDiameters[][2] = {
      {"A_DIAMETER1", "Inner  Diameter:"}, {"A_DIAMETER2", "Middle Diameter:"}, {"A_DIAMETER3", "Outer  Diameter:"}};
  for (int k = 0; k < 3; ++k) {
    diameterDisp_[k] = procedure::metres_cell(this, kDiameters[k][0], kDiameters[k][1]);
    diameterDisp_[k]->readOnly(1);
    special->addChild(diameterDisp_[k]);
  }
  addAttrib(special);
  return this;
}

App* RadSl3ZApp::createChildren() {
  procedure::intensity_map(this);
  surfaceDataDC_ = procedure::attach(this, make_cell("RadSl3ZDC", rt::sel<"masterModel:">, {this}), this);
  if (surfaceDataDC_) surfaceDataDC_->dataSelector(rt::sel<"datamatPtr">);
  // dmiTestDC_ stays null if the cell could not be attached, and measure() then leaves the DMI
  // mode alone.
  if (DataCell* dmi = procedure::attach(this,
                                        make_cell("DmiTestDC", rt::sel<"masterModel:dmiCtrl:linearUnitsConverter:">,
                                                  {this, dmiCtrl(), units().linearUnitsConverter()}),
                                        this))
    dmiTestDC_ = dmi;
  return this;
}

rt::OrdCltn* RadSl3ZApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  return procedure::data_set_menu(op, receiver, {intensDataCellIfAny(), surfaceDataDC_, dmiTestDC_});
}

// ---- the positions

double RadSl3ZApp::fNumber() const { return tsFNumberPC_ ? tsFNumberPC_->number() : 0; }

// Starts a new series: the old positions and masks are dropped before the user is asked to move.
// The mode is set last, after the DMI has started and the user has answered.
App* RadSl3ZApp::catsEyeMode() {
  rt::Object* hw = instrumentLink().hardware();
  if (!hw || !hw->isKindOf(InterfHw::staticClass())) return errorNum(kNoInstrument), this;
  resetAll(0);
  initializeZones();
  if (rt::Object* editor = windows().maskEditor; editor && editor->respondsTo(rt::sel<"reset">)) editor->perform(rt::sel<"reset">);
  // The cat's eye needs no mask file, so the masks count as ready and the check in measure()
  // passes.
  masksReady_ = 1;
  auto* dmi = dynamic_cast<DmiCtrl*>(dmiCtrl());
  if (int32_t e = dmi ? dmi->initDmi() : kNoInstrument) return errorNum(e), this;
  wait_for_user(" Move to Cat's-eye Position \n Remember to: \n Zoom to 1X position \n Hit any key when done ");
  measMode_ = 0;
  measModeSel_->selectionKey(0);
  return this;
}

// Loads the zone's masks, follows the slide to the new position and only then changes the mode.
// zoneMode(2), for example, takes maskFilePC_[1], shows the name "Middle" and ends with measMode_
// 2.
App* RadSl3ZApp::zoneMode(int n) {
  if (measMode_ == -1) {
    Dialog::confirmSTR(nullptr, " First measurement must be at Cat's-eye position ");
    return this;
  }
  rt::Object* editor = windows().maskEditor;
  // Cleared first, so that a missing editor, or one that cannot load masks, leaves 0 here and
  // measure() refuses with kImproperMask.
  masksReady_ = 0;
  if (editor && editor->respondsTo(rt::sel<"loadMasks:">)) {
    rt::Owned<rt::CharString> name(rt::make<rt::CharString>(maskFilePC_[n - 1]->string()));
    masksReady_ = int32_t(editor->perform(rt::sel<"loadMasks:">, static_cast<rt::Object*>(name.get())).integer());
  }
  if (masksReady_ != 1) return this;
  char text[160];
  std::snprintf(text, sizeof text,
                " Move to %s Zone \n Remember to: \n Adjust Zoom \n Adjust Focus \n Adjust Mask \n Hit any key when done ",
                kZoneNames[n - 1]);
  MsgBox* box = show_busy_box(text);
  // The pointer stays out of the way of the read-out while the user slides the part; it comes
  // back whatever the tracking answered.
  Cursor::cursorOff();
  auto* dmi = dynamic_cast<DmiCtrl*>(dmiCtrl());
  const int32_t e = dmi ? dmi->trackMotion(box) : kNoInstrument;
  resetVideoMonitor();
  // The box is handed to trackMotion() and must outlive that call. The error is looked at only
  // after the monitor, box and pointer are restored, and a failed move keeps the previous mode.
  remove_busy_box(box);
  Cursor::cursorOn();
  if (e) return errorNum(e), this;
  measMode_ = int8_t(n);
  measModeSel_->selectionKey(n);
  return this;
}

// ---- measuring and filing

App* RadSl3ZApp::measure() {
  const auto fail = [this](int32_t n) {
    procedure::refuse(this, n);
    return this;
  };
  if (measMode_ == -1) return fail(kThreeZoneNoMode);
  if (fNumber() == 0) return fail(kNoFNumber);
  if (masksReady_ == 0) return fail(kImproperMask);
  // The cat's eye has no diameter, and testing the mode first also keeps the index from becoming
  // -1.
  if (measMode_ > 0 && diameterPC_[measMode_ - 1]->number() <= 0) return fail(kNoDiameter);
  auto* dmi = dynamic_cast<DmiCtrl*>(dmiCtrl());
  if (!dmi) return fail(kNoInstrument);
  // Each application initialises its own DMI once: another open application's start does not
  // count for this one.
  if (!dmiInitialised_) {
    if (int32_t e = dmi->initDmi()) return fail(e);
    dmiInitialised_ = 1;
  }
  if (!dmi->laserStable() &&
      !Dialog::decideWarningSTR(nullptr, " DMI laser not yet stable. \n Do you want to continue measurement ? "))
    return fail(kAborted);
  if (DataCell* test = dmiTestDC_; test && test->respondsTo(rt::sel<"dmiMode">))
    dmi->dmiMode(int8_t(test->perform(rt::sel<"dmiMode">).integer()));
  dmi->indexAir(indexAir());
  if (int32_t e = dmi->readPos()) return fail(e);
  // Assigned, not added: this starts a new sum, which process() completes with the reading after
  // the measurement.
  dmiSum_ = dmi->lastPosInUnits(kThreeZoneMetres);
  OrvaneApp::measure();
  // A failed fit in process() sets this flag, so the displayed results are not brought up to date
  // for it.
  if (userAbortFlag) return this;
  tsFNumberDisp_->number(fNumber());
  if (zones_[0].state != 0) doneDisp_[0]->selectionKey(1);
  for (int k = 1; k < 4; ++k)
    if (zones_[k].state != 0) {
      doneDisp_[k]->selectionKey(1);
      diameterDisp_[k - 1]->number(diameterPC_[k - 1]->number());
    }
  return this;
}

DataCell* RadSl3ZApp::process() {
  lateralRes(0);
  // The mode indexes zones_ below, so anything outside 0 to 3 has to stop here.
  if (measMode_ < 0 || measMode_ > 3) return procedure::refuse(this, kThreeZoneNoMode), this;
  auto* dmi = dynamic_cast<DmiCtrl*>(dmiCtrl());
  if (int32_t e = dmi ? dmi->readPos() : kNoInstrument) return procedure::refuse(this, e), this;
  dmiSum_ += dmi->lastPosInUnits(kThreeZoneMetres);
  ZoneRecord& z = zones_[measMode_];
  // The mean of the readings before and after evens out a steady drift of the slide. Readings of
  // 0.2000 m and 0.2004 m sum to 0.4004 and give 0.2002 m.
  z.position = dmiSum_ / 2;
  datamat& m = map();
  windowInfo w{};
  int32_t r2 = 0;
  surfInfo sphere{};
  // Each step runs only while e is 0, and each needs the one before: the window bounds the radius
  // search and the fit, and the fit is taken off the map before the peak values are found, so
  // these describe the residual.
  int e = mt_find_data_window(&m, &m.window, &w);
  if (!e) e = mt_max_valid_radius2(&m, &w, &r2);
  if (!e) e = fi_fit_poly_surf(&m, &w, 2, &sphere, nullptr);
  if (!e) e = mt_subtract_fit(&m, &w, &sphere, -67108864, 67108863);
  if (!e) e = pv_peakval(&m, &w, static_cast<peakvalInfo*>(peakvalInfoPtr()));
  if (e) {
    tberrNum(e);
    userAbortFlag = 1;
    return this;
  }
  // The sag is the fitted quadratic term at the farthest valid point. A coefficient of 0.002
  // counts per squared pixel with r2 = 250000 gives 500 counts. lastSag_ keeps counts, while the
  // zone record gets metres.
  lastSag_ = sphere.x2y2_coef * r2;
  z.sag = convert_units(units().heightUnitsConverter(), lastSag_, kCounts, kThreeZoneMetres);
  z.state = 1;
  // Runs after the state is set, so this position takes part. A refusal is reported, but the filed
  // position and sag remain.
  if (int32_t n = calc()) procedure::refuse(this, n);
  return this;
}

// Reduces all four records afresh and returns 0 or a message number. Diameters are passed in
// metres, the unit of the filed positions and sags; a missing cell counts as 0.
int32_t RadSl3ZApp::calc() {
  double diameters[3];
  for (int k = 0; k < 3; ++k) diameters[k] = diameterPC_[k] ? diameterPC_[k]->numberInUnits(kThreeZoneMetres) : 0;
  return three_zone_reduce(zones_, &reduction_, fNumber(), diameters);
}

DataSet* RadSl3ZApp::loadData() {
  errorNum(kCannotLoad);
  return this;
}

// Hands the refusal back as text for the caller, where loadData() raises it as an error.
rt::CharString* RadSl3ZApp::loadDataFrom(const char*) { return rt::make<rt::CharString>(messageText(kCannotLoad)); }

App2* RadSl3ZApp::generate() {
  errorNum(kCannotGenerate);
  // There is nothing to generate here, so the flag is raised as after a failed fit.
  userAbortFlag = 1;
  return this;
}

/*
 * Samples the position a DmiCtrl reports over a set time and keeps running drift statistics, with
 * a tracked single reading and a controller reset as further actions. The factory ties numeric
 * child cells by address to this object's members, so an action writes the members and then
 * refreshes the cells. The drift test loops on the caller's thread: it reads into last_, folds
 * that in through calcDmiDriftStats and redraws at intervals. The actions do nothing without a
 * DmiCtrl, and a nonzero result code goes to the master model through report.
 */
#include "cells/diagnostics/dmi_test_dc.h"

#include <cfloat>
#include <cmath>

#include "core/system/timer.h"
#include "hardware/dmi_ctrl.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/display/cursor.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"

TS_CLASS(DmiTestDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:dmiCtrl:linearUnitsConverter:", masterModelDmiCtrlLinear),
         TS_OP("dmiMode", dmiMode), TS_OP("resetDmiDriftStats", resetDmiDriftStats),
         TS_OP("calcDmiDriftStats", calcDmiDriftStats), TS_OP("testDmiDrift", testDmiDrift), TS_OP("readDmi", readDmi),
         TS_OP("resetDmi", resetDmi));

// Counts in seconds, which testDmiDrift divides by 60 to get minutes. Being a pointer, the time
// source can be replaced.
int64_t (*DmiTestDC::clock)() = [] { return u_time(nullptr); };

namespace {

constexpr int32_t kMsgLaserNotStable = 344;

}  // namespace

// dmiCtrl is stored without a type check; dmi() tests it at each use, so an object of another
// class just makes the actions do nothing.
DmiTestDC* DmiTestDC::masterModelDmiCtrlLinear(const rt::Class* cls, rt::Object* model, rt::Object* dmiCtrl,
                                               rt::Object* linear) {
  auto* c = static_cast<DmiTestDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->dmiCtrl_ = dmiCtrl;
  c->labelSTR("DMI Test")->identSTR("D_DMI_TEST");
  c->addActuator(new_button("B_TEST_DRIFT", "Test Drift", c, rt::sel<"testDmiDrift">));
  c->addActuator(new_button("B_READ", "Read", c, rt::sel<"readDmi">));
  c->addActuator(new_button("B_RESET_DMI", "Reset", c, rt::sel<"resetDmi">));
  // The entry keys are also the mode values that configureDmi hands to the controller, so they
  // cannot be renumbered freely.
  c->modeCell_ = SelPC::withEntries("P_DMI_MODE", "DMI Mode:", {{24, "Freq 1"}, {25, "Freq 2"}});
  c->modeCell_->selectionKey(24);
  c->modeCell_->dropDownMenu(0);
  c->addParam(c->modeCell_);
  c->testTimeCell_ = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  c->testTimeCell_->labelSTR("Test Time (min):")->identSTR("P_TEST_TIME");
  c->testTimeCell_->maxNumber(60)->minNumber(0)->defaultWidth(5)->defaultPrec(2);
  c->testTimeCell_->number(1);
  c->addParam(c->testTimeCell_);
  struct Result {
    const char* label;
    const char* ident;
    bool metres;
    double DmiTestDC::*field;
    int32_t width, prec, internalPrec;  // -1: the class's default
  };
  static constexpr Result kResults[] = {
      {"Last Reading", "D_LAST_READING", true, &DmiTestDC::last_, -1, -1, 9},
      {"Max Reading", "D_MAX_READING", true, &DmiTestDC::largest_, -1, -1, 9},
      {"Min Reading", "D_MIN_READING", true, &DmiTestDC::smallest_, -1, -1, 9},
      {"Drift Range", "D_DRIFT_RANGE", true, &DmiTestDC::range_, -1, -1, 9},
      {"Drift Mean", "D_DRIFT_MEAN", true, &DmiTestDC::mean_, -1, -1, 9},
      {"Drift Std Dev", "D_DRIFT_STD_DEV", true, &DmiTestDC::stdDev_, -1, -1, 9},
      {"Num Readings", "D_NUM_READINGS", false, &DmiTestDC::count_, 10, 0, -1},
      {"Test Time (min)", "D_TEST_TIME", false, &DmiTestDC::testTime_, 5, 2, -1},
      {"DMI Position", "D_TEST_DMI_POSITION", true, &DmiTestDC::position_, -1, 5, 9},
  };
  for (const Result& r : kResults) {
    NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, r.metres ? kMetres : 0,
                                                             r.metres ? linear : nullptr);
    n->labelSTR(r.label)->identSTR(r.ident);
    n->menuKey(3);
    n->dataType('d');
    // The cell reads straight from this object's member, so it must not outlive the object. The
    // type 'd' fits because the table's member pointers all refer to doubles, the reading count
    // included.
    n->dataPtr(&(c->*r.field));
    if (r.width >= 0) n->defaultWidth(r.width);
    if (r.prec >= 0) n->defaultPrec(r.prec);
    if (r.internalPrec >= 0) n->internalPrec(r.internalPrec);
    c->addChild(n);
    // Kept apart so that readDmi can refresh this cell alone.
    if (r.field == &DmiTestDC::position_) c->positionCell_ = n;
  }
  c->resetDmiDriftStats();
  return c;
}

const rt::Class* DmiTestDC::configClass() { return rt::class_named("DataVwCfg"); }

int32_t DmiTestDC::dmiMode() const { return modeCell_ ? modeCell_->selectionKey() : 24; }

DmiCtrl* DmiTestDC::dmi() const {
  return dmiCtrl_ && dmiCtrl_->isKindOf(DmiCtrl::staticClass()) ? static_cast<DmiCtrl*>(dmiCtrl_) : nullptr;
}

// The extremes start reversed so that the first reading replaces both. position_ is left alone, as
// it belongs to readDmi and not to the drift run.
DmiTestDC* DmiTestDC::resetDmiDriftStats() {
  last_ = 0;
  smallest_ = DBL_MAX;
  largest_ = -DBL_MAX;
  range_ = mean_ = stdDev_ = count_ = testTime_ = sum_ = sumSquares_ = 0;
  startTime_ = 0;
  return this;
}

DmiTestDC* DmiTestDC::calcDmiDriftStats() {
  const double x = last_;
  count_ += 1;
  if (smallest_ > x) smallest_ = x;
  if (x > largest_) largest_ = x;
  sum_ += x;
  sumSquares_ += x * x;
  range_ = largest_ - smallest_;
  mean_ = sum_ / count_;
  // Mean of the squares less the square of the mean, so no readings need storing: 1, 2 and 3 give
  // 14 / 3 - 4 = 0.667 and a deviation of 0.816. Rounding can push nearly equal readings just
  // below zero, which counts as 0.
  const double v = sumSquares_ / count_ - mean_ * mean_;
  stdDev_ = v > 0 ? std::sqrt(v) : 0;
  return this;
}

// Does not test the controller, so callers must have checked dmi() first. Without an indexAir from
// the application the controller keeps the value it has.
void DmiTestDC::configureDmi() {
  DmiCtrl* d = dmi();
  d->dmiMode(int8_t(dmiMode()));
  rt::Object* app = masterModel();
  if (app && app->respondsTo(rt::sel<"indexAir">)) d->indexAir(app->perform(rt::sel<"indexAir">).dbl());
}

// Zero means success and is dropped, so callers can pass on any result code.
void DmiTestDC::report(int32_t message) {
  if (message && masterModel()) masterModel()->perform(rt::sel<"errorNum:">, message);
}

// The first reading marks the data valid and updates the cells in full; later ones just recompute
// and announce the change.
void DmiTestDC::refreshResults(bool first) {
  rt::OrdCltn* kids = children();
  if (first) setDataValid(1);
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    auto* c = static_cast<DataCell*>(kids->at(int(i)));
    if (first) {
      c->updateAll();
    } else {
      c->process();
      c->changed();
    }
  }
}

DmiTestDC* DmiTestDC::testDmiDrift() {
  DmiCtrl* d = dmi();
  if (!d) return this;
  BusyCursor busy;
  int32_t m = d->initDmi();
  if (m) return report(m), this;
  checkDataNeededAll();
  resetDmiDriftStats();
  configureDmi();
  // The question appears only when the laser is not stable. Declining ends the test with the
  // statistics already cleared.
  if (!d->laserStable() && !Dialog::decideWarningSTR(nullptr, messageText(kMsgLaserNotStable))) return this;
  const double T = testTimeCell_->number();
  startTime_ = clock();
  int64_t k = 0;
  for (;;) {
    const double elapsed = double(clock() - startTime_) / 60;
    // The limit itself still counts: with 1 minute the loop goes on at 60 seconds and stops at 61.
    // A time of 0 reads until the clock's next second.
    if (elapsed > T) {
      // Shows the readings since the last tenth one: after 23 the cells stand at 20 and need this,
      // after 20 they do not. An abort or a failed read leaves the loop without it.
      if (k % 10 != 0) refreshResults(false);
      break;
    }
    testTime_ = elapsed;
    if (checkAbort(masterModel())) {
      m = kMsgAborted;
      break;
    }
    // A failed read leaves before last_ changes, so it never enters the statistics.
    if ((m = d->readPos()) != 0) break;
    last_ = d->lastPosInUnits(kMetres);
    calcDmiDriftStats();
    ++k;
    if (k == 1)
      refreshResults(true);
    else if (k % 10 == 0)
      refreshResults(false);
  }
  report(m);
  return this;
}

DmiTestDC* DmiTestDC::readDmi() {
  DmiCtrl* d = dmi();
  if (!d) return this;
  // No return lies between this push and the pop below, so the cursor is restored when initDmi
  // fails too.
  Cursor::push(Cursor::builtin(Cursor::kCross));
  int32_t m = d->initDmi();
  if (!m) {
    configureDmi();
    m = d->trackMotionPrompted(messageText(kMsgPressToStop));
    if (rt::Object* app = masterModel(); app && app->respondsTo(rt::sel<"resetVideoMonitor">))
      app->perform(rt::sel<"resetVideoMonitor">);
    // The position the tracking ended on is recorded whatever the tracking answered.
    position_ = d->lastPosInUnits(kMetres);
    setDataValid(1);
    if (positionCell_) positionCell_->update();
    rt::Object* app = masterModel();
    rt::Object* stats = app && app->respondsTo(rt::sel<"processDC">) ? app->perform(rt::sel<"processDC">).obj() : nullptr;
    // The reading is added to the application's process statistics only when automatic storing is
    // switched on there.
    if (stats && stats->respondsTo(rt::sel<"autoStore">) && stats->perform(rt::sel<"autoStore">).integer() == 1)
      stats->perform(rt::sel<"accumulate">);
  }
  Cursor::pop();
  report(m);
  return this;
}

DmiTestDC* DmiTestDC::resetDmi() {
  DmiCtrl* d = dmi();
  if (!d) return this;
  BusyCursor busy;
  d->forceReset(1);
  d->closeDmi();
  const int32_t m = d->initDmi();
  // The force flag is cleared before the result is looked at, so a failed start does not leave it
  // set for later calls.
  d->forceReset(0);
  report(m);
  return this;
}

void DmiTestDC::terminate() {
  // The child cells point into this object's members, so they go before the base class takes the
  // object down.
  freeChildren();
  DataSet::terminate();
}

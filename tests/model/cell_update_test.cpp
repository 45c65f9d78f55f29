// Data cells compute lazily: dependents, the passes over the tree, notifications and aborts.
#include <gtest/gtest.h>

#include <cstring>

#include "cell_tree_fixture.h"
#include "core/hooks.h"
#include "core/system/timer.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/class_def.h"
#include "support/rt_errors.h"

namespace cell_update_test {

namespace {

using Log = std::vector<std::string>;

Log& log() { return ResultCell::log(); }

struct AbortHook {
  explicit AbortHook(int answer) : saved(tb_check_abort) {
    value() = answer;
    tb_check_abort = [](void*) { return value(); };
  }
  ~AbortHook() { tb_check_abort = saved; }
  static int& value() {
    static int v = 0;
    return v;
  }
  tb_check_abort_fn saved;
};

// A source serving several cells, which answers for the cell it is asked about: only the cell it
// holds data for is valid.
class PerCellSource : public rt::Object {
  TS_OBJECT(PerCellSource)
 public:
  int32_t validFor(rt::Object* cell) { return cell == holds; }
  rt::Object* holds = nullptr;
};

}  // namespace

TS_CLASS(PerCellSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("validFor:", validFor));

// A source-relative reset asks a source whose validity query takes an argument about each cell,
// rather than performing the query without one (which ends the program).
TEST(CellUpdate, ASourceRelativeResetAsksASourceOfSeveralCellsAboutEach) {
  CellTree t;
  auto* src = rt::make<PerCellSource>();
  for (ResultCell* c : {t.pv, t.rms}) {
    c->dataSource(src);
    c->dataValidSelector(rt::sel<"validFor:">);
    c->requestData();
    ASSERT_EQ(c->dataValid(), 1);
  }
  src->holds = t.pv;
  t.pv->resetAll(1);
  t.rms->resetAll(1);
  EXPECT_EQ(t.pv->dataValid(), 1);
  EXPECT_EQ(t.rms->dataValid(), 0);
  for (ResultCell* c : {t.pv, t.rms}) c->dataSource(nullptr);
  src->free();
}

TEST(CellUpdate, ADependentMakesANewCellComputeUnlessTheModeSaysNo) {
  CellTree t;
  Watcher* w = rt::make<Watcher>();
  t.pv->addDependent(w);
  EXPECT_EQ(log(), (Log{"D_PV"}));
  EXPECT_EQ(t.pv->dataValid(), 1);
  EXPECT_EQ(t.pv->dataNeeded(), 1);
  EXPECT_GT(t.pv->timeStamp(), 0.0);
  EXPECT_TRUE(w->heard.empty());  // requestData sends no changed

  t.plot->updateMode(2);
  t.plot->addDependent(w);
  EXPECT_EQ(log(), (Log{"D_PV"}));
  EXPECT_EQ(t.plot->dataNeeded(), 1);
  t.pv->removeDependent(w);
  t.plot->removeDependent(w);
  w->free();
}

TEST(CellUpdate, UpdateComputesOnlyForDependentsAndSaysChangedOnce) {
  CellTree t;
  t.pv->update();
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(t.pv->dataValid(), 0);

  Watcher* w = rt::make<Watcher>();
  t.pv->addDependent(w);
  log().clear();
  t.pv->update();
  EXPECT_EQ(log(), (Log{"D_PV"}));
  EXPECT_EQ(w->heard, (Log{"D_PV:changed"}));

  // Valid before, invalid after: the dependents still hear of it.
  t.pv->fail_ = 1;
  t.pv->update();
  EXPECT_EQ(t.pv->dataValid(), 0);
  EXPECT_EQ(w->heard, (Log{"D_PV:changed", "D_PV:changed"}));
  t.pv->removeDependent(w);
  w->free();
}

// The whole path: views on two cells, a parameter change, and the next pass re-processing exactly
// the cells that need it, source first.
TEST(CellUpdate, AParameterChangeRecomputesExactlyTheWatchedCellsInOrder) {
  CellTree t;
  Watcher* view = rt::make<Watcher>();
  t.limit->addDependent(t.pv);   // the result reads its limit
  t.pv->addDependent(t.detail);  // the detail reads the result
  t.detail->addDependent(view);
  EXPECT_EQ(log(), (Log{"D_PV", "D_PV_DETAIL"}));

  EXPECT_EQ(t.app->checkDataNeededAll(), 1);
  EXPECT_EQ(t.pv->dataNeeded(), 1);
  EXPECT_EQ(t.detail->dataNeeded(), 1);
  EXPECT_EQ(t.plot->dataNeeded(), 0);
  EXPECT_EQ(t.sub->dataNeeded(), 0);
  EXPECT_EQ(t.rms->dataNeeded(), 0);

  t.app->markDataValid(1);
  log().clear();
  t.app->refreshAll();  // all current: nothing to do
  EXPECT_TRUE(log().empty());

  t.limit->valueDescr("3");  // the parameter changes: its readers go stale
  EXPECT_EQ(t.pv->dataStale(), 1);
  EXPECT_EQ(t.detail->dataStale(), 0);
  t.app->refreshAll();
  EXPECT_EQ(log(), (Log{"D_PV", "D_PV_DETAIL"}));
  EXPECT_EQ(view->heard, (Log{"D_PV_DETAIL:changed"}));
  EXPECT_EQ(t.detail->value_, 2.0);
  EXPECT_EQ(t.pv->dataStale(), 0);

  // A full pass recomputes the needed cells whatever their state and resets the others.
  t.rms->requestData();
  log().clear();
  t.app->updateAll();
  EXPECT_EQ(log(), (Log{"D_PV", "D_PV_DETAIL"}));
  EXPECT_EQ(t.rms->dataValid(), 0);

  t.detail->removeDependent(view);
  t.pv->removeDependent(t.detail);
  t.limit->removeDependent(t.pv);
  view->free();
}

// The passes tell the dependents of a cell whose data went from valid to invalid, as they tell
// them of new data; a cell invalid before and after says nothing.
TEST(CellUpdate, APassThatLeavesACellInvalidStillSaysChanged) {
  CellTree t;
  Watcher* w = rt::make<Watcher>();
  t.pv->addDependent(w);
  ASSERT_EQ(t.pv->dataValid(), 1);
  w->heard.clear();
  t.pv->fail_ = 1;
  t.pv->updateAll();
  EXPECT_EQ(t.pv->dataValid(), 0);
  EXPECT_EQ(w->heard, (Log{"D_PV:changed"})) << "updateAll";
  userAbortFlag = 0;

  t.pv->fail_ = 0;
  t.pv->requestData();
  ASSERT_EQ(t.pv->dataValid(), 1);
  t.pv->dataStale(1);
  t.pv->fail_ = 1;
  w->heard.clear();
  t.pv->refreshAll();
  EXPECT_EQ(t.pv->dataValid(), 0);
  EXPECT_EQ(w->heard, (Log{"D_PV:changed"})) << "refreshAll";
  userAbortFlag = 0;

  w->heard.clear();
  t.pv->refreshAll();
  t.pv->updateAll();
  EXPECT_TRUE(w->heard.empty()) << "invalid before and after";
  userAbortFlag = 0;
  t.pv->fail_ = 0;
  t.pv->removeDependent(w);
  w->free();
}

TEST(CellUpdate, AFailingComputationStopsThePass) {
  CellTree t;
  t.app->setDataNeededAllForRegressionTest();
  t.pv->fail_ = 1;
  t.app->updateAll();
  EXPECT_EQ(log(), (Log{"D_PV"}));
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(t.pv->dataValid(), 0);
  EXPECT_EQ(t.detail->dataValid(), 0);
  EXPECT_STREQ(t.app->errorMessageSTR(), "Cannot compute\n this result. ");

  // Flags are left as they are: the next pass does what was not done.
  userAbortFlag = 0;
  t.pv->fail_ = 0;
  log().clear();
  t.app->refreshAll();
  EXPECT_EQ(log(), (Log{"D_PV", "D_PV_DETAIL", "D_PLOT", "D_HIDDEN", "D_SUB_RMS"}));
}

TEST(CellUpdate, AbortsStopEveryRequest) {
  CellTree t;
  userAbortFlag = 1;
  t.pv->requestData();
  t.pv->updateAll();
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(t.app->errorCount(), 0);
  userAbortFlag = 0;

  AbortHook pending(1);
  t.pv->requestData();
  t.detail->requestData();
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(t.app->errorCount(), 2);
  EXPECT_EQ(t.app->errorNum(), 916);
  EXPECT_STREQ(t.app->errorMessageSTR(), " Processing aborted. ");
  // The passes over the tree stop at their first check the same way: nothing computed, one 916
  // each.
  t.app->updateAll();
  t.app->refreshAll();
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(t.app->errorCount(), 4);
  EXPECT_EQ(t.app->errorNum(), 916);
}

TEST(CellUpdate, ResetAndSourceRelativeReset) {
  CellTree t;
  Watcher* w = rt::make<Watcher>();
  t.pv->addDependent(w);
  t.pv->reset();
  EXPECT_EQ(t.pv->dataValid(), 0);
  EXPECT_EQ(w->heard, (Log{"D_PV:changed"}));
  t.pv->reset();  // nothing valid, nothing said
  EXPECT_EQ(w->heard.size(), 1u);

  // resetAll: 1 resets where the source moved on or went invalid.
  t.pv->requestData();
  t.detail->requestData();
  t.app->markDataValid(1);
  t.app->resetAll(1);
  EXPECT_EQ(t.pv->dataValid(), 1);  // its source (the application) is older and valid
  EXPECT_EQ(t.detail->dataValid(), 1);
  t.pv->requestData();
  t.pv->reset();
  for (double t0 = t.detail->timeStamp(); u_time_sec() <= t0;) {
  }
  t.pv->requestData();  // newer than the detail now
  t.app->resetAll(1);
  EXPECT_EQ(t.pv->dataValid(), 1);
  EXPECT_EQ(t.detail->dataValid(), 0);
  t.app->markDataValid(0);
  t.app->resetAll(1);
  EXPECT_EQ(t.pv->dataValid(), 0);
  t.pv->removeDependent(w);
  w->free();
}

TEST(CellUpdate, UpdateModeOneIsSkippedByThePassesButNotByTheOthers) {
  CellTree t;
  Watcher* w = rt::make<Watcher>();
  t.detail->updateMode(1);
  t.detail->addDependent(w);
  log().clear();
  EXPECT_EQ(t.app->checkDataNeededAll(), 1);
  EXPECT_EQ(t.detail->dataNeeded(), 1);
  t.app->updateAll();
  EXPECT_EQ(log(), (Log{"D_PV"}));
  t.app->setDataStaleAll(1);
  EXPECT_EQ(t.pv->dataStale(), 1);
  EXPECT_EQ(t.detail->dataStale(), 0);
  t.app->deactivateAll();
  EXPECT_EQ(t.detail->active(), 0);
  EXPECT_EQ(t.app->checkDataNeededAll(), 0);
  EXPECT_EQ(t.detail->dataNeeded(), 1);  // an inactive cell keeps its flag
  t.app->activateAll();
  EXPECT_EQ(t.detail->active(), 1);
  t.detail->removeDependent(w);
  w->free();
}

TEST(CellUpdate, TimeStampText) {
  CellTree t;
  t.pv->requestData();
  const char* s = t.pv->timeStampSTR();
  EXPECT_EQ(strlen(s), 24u) << s;
  EXPECT_EQ(s[3], ' ');
  EXPECT_EQ(s[13], ':');
}

}  // namespace cell_update_test

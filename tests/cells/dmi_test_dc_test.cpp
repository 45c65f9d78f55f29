// The DMI drift test on the simulated QDX readout with a drifting, noisy gauge: the statistics of
// a complete test against numpy over the readings the simulator sent, the refreshes of the
// result cells during the test, and the unstable laser the user declines to measure with.
#include "cells/diagnostics/dmi_test_dc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hardware/dmi_ctrl.h"
#include "hardware/interf_hw.h"
#include "instrument/pos_instr_rig.h"
#include "model/startup/abort_check.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "toolkit/dialogs/prompter.h"
#include "toolkit/layer_fixture.h"
#include "views/params/num_pc.h"

// The process statistics of an application that stores its results automatically.
class StoringStats : public rt::Object {
  TS_OBJECT(StoringStats)
 public:
  int stored = 0;
  int32_t autoStore() const { return 1; }
  rt::Object* accumulate() {
    ++stored;
    return this;
  }
};
TS_CLASS(StoringStats, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("autoStore", autoStore),
         TS_OP("accumulate", accumulate));

// An application as far as the test asks it: its hardware, its index of air, its message area,
// its process statistics and its video monitor.
class DriftApp : public rt::Object {
  TS_OBJECT(DriftApp)
 public:
  rt::Object* hw = nullptr;
  rt::Object* stats = nullptr;
  int monitorResets = 0;
  rt::Object* processDC() { return stats; }
  rt::Object* resetVideoMonitor() {
    ++monitorResets;
    return this;
  }
  double index = 1.000271;
  std::vector<int32_t> messages;
  rt::Object* assumeControlOfInstrHardware() { return hw; }
  double indexAir() const { return index; }
  rt::Object* errorNum(int32_t n) {
    messages.push_back(n);
    return this;
  }
};
TS_CLASS(DriftApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("assumeControlOfInstrHardware", assumeControlOfInstrHardware), TS_OP("indexAir", indexAir),
         TS_OP("errorNum:", errorNum), TS_OP("processDC", processDC), TS_OP("resetVideoMonitor", resetVideoMonitor));

// The result window: the number of readings each time a result cell tells it changed.
class ResultWatcher : public rt::Object {
  TS_OBJECT(ResultWatcher)
 public:
  std::vector<double> seen;
  void updateBecause(rt::Object* sender, rt::Sel) override {
    seen.push_back(static_cast<NumDC*>(sender)->number());
  }
};
TS_CLASS(ResultWatcher, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

using namespace pos_instr_rig;

// The QDX readout keeping every count it reported.
class RecordingQdx : public SimQdx {
 public:
  std::vector<long long> counts;
  std::function<void()> afterRead;

 protected:
  void answer(const std::string& c, std::string* reply) override {
    SimQdx::answer(c, reply);
    if (c != "R? 1,M") return;
    counts.push_back(std::stoll(*reply));
    if (afterRead) afterRead();
  }
};

// The test's clock: the start and `readings` more reads at one second, then a second later; or,
// with a trigger, always the same second, and at the trigger's call (the loop's look before its
// reading number `call` - 1) the trigger runs.
int g_calls = 0, g_readings = 0, g_trigger_call = -1;
std::function<void()> g_trigger;
int64_t test_clock() {
  ++g_calls;
  if (g_trigger_call > 0) {
    if (g_calls == g_trigger_call) g_trigger();
    return 1000;
  }
  return g_calls <= g_readings + 1 ? 1000 : 1001;
}

class DmiDrift : public layertest::LayerFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  void SetUp() override {
    LayerFixture::SetUp();
    saved_ = DmiTestDC::clock;
    DmiTestDC::clock = test_clock;
    g_trigger_call = -1;
    userAbortFlag = 0;
  }
  void TearDown() override {
    DmiTestDC::clock = saved_;
    g_trigger_call = -1;
    userAbortFlag = 0;
    LayerFixture::TearDown();
  }
  int64_t (*saved_)() = nullptr;
};

struct Rig {
  RecordingQdx* qdx = new RecordingQdx;
  ReadoutRig readout{2, qdx};
  DriftApp* app = rt::make<DriftApp>();
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &readout.si);
  DmiCtrl* dmi = DmiCtrl::newForModel(nullptr, app);
  DmiTestDC* test = nullptr;
  ResultWatcher* watcher = rt::make<ResultWatcher>();
  DataCell* readings = nullptr;
  explicit Rig(int n) {
    app->hw = hw;
    qdx->mode = 24;  // the test's default mode, "Freq 1"
    qdx->gauge.noise = 40e-9;
    qdx->gauge.drift = 3e-9;
    test = rt::class_named("DmiTestDC")
               ->perform(rt::sel<"masterModel:dmiCtrl:linearUnitsConverter:">, app, dmi, rt::Value())
               .as<DmiTestDC>();
    rt::OrdCltn* kids = test->children();
    for (uint32_t i = 0; kids && i < kids->size(); ++i) {
      auto* c = static_cast<DataCell*>(kids->at(int(i)));
      if (std::string(c->identSTR()) == "D_NUM_READINGS") readings = c;
    }
    if (readings) readings->rt::Object::addDependent(watcher);
    test->testTimeCell()->number(0);
    g_calls = 0, g_readings = n;
  }
  ~Rig() {
    if (readings) readings->rt::Object::removeDependent(watcher);
    watcher->free();
    test->free();
    dmi->free();
    hw->free();
    app->free();
  }
};

}  // namespace

// Readings of a complete test: mean, population deviation, range and count equal numpy's over
// the simulator's counts in metres (λ/256 of the mode's wavelength in air each, the first
// frequency counting down); the result cells refresh after the first and every tenth reading and
// once more at the end unless the last reading was a tenth (a single reading is told twice).
TEST_F(DmiDrift, StatisticsOfTheSimulatorsReadingsAndTheirRefreshes) {
  struct Case {
    int readings;
    std::vector<double> refreshes;
  } cases[] = {
      {1, {1, 1}},
      {20, {1, 10, 20}},
      {25, {1, 10, 20, 25}},
  };
  TempDir dir;
  std::ofstream(dir / "stats.py") << "import sys, numpy as np\n"
                                     "c = np.array([float(v) for v in sys.argv[2:]])\n"
                                     "x = -c * float(sys.argv[1]) / 256\n"
                                     "print('%.17g %.17g %.17g %d' % (x.mean(), np.std(x, ddof=0), np.ptp(x), x.size))\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readings);
    Rig r(c.readings);
    ASSERT_NE(r.readings, nullptr);
    ASSERT_EQ(r.test->dmiMode(), 24);
    r.test->testDmiDrift();
    EXPECT_TRUE(r.app->messages.empty());
    ASSERT_GE(r.qdx->counts.size(), size_t(c.readings));
    char v[32];
    std::snprintf(v, sizeof v, "%.17g", sim_dmi_wavelength(24) / r.app->index);
    std::string args = v;
    for (size_t k = r.qdx->counts.size() - size_t(c.readings); k < r.qdx->counts.size(); ++k)
      std::snprintf(v, sizeof v, " %lld", r.qdx->counts[k]), args += v;
    double mean = 0, sd = -1, range = -1;
    long long n = -1;
    const std::string out = run_shell("/usr/bin/python3 " + (dir / "stats.py") + " " + args);
    ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf %lf %lld", &mean, &sd, &range, &n), 4) << out;
    EXPECT_EQ(r.test->numReadings(), n);
    const double count = 632.99e-9 / 256;  // one count, for scale
    EXPECT_NEAR(r.test->driftMean(), mean, 1e-6 * count);
    EXPECT_NEAR(r.test->driftStdDev(), sd, 1e-4 * count);
    EXPECT_NEAR(r.test->driftRange(), range, 1e-6 * count);
    if (c.readings > 1) { EXPECT_GT(range, 5 * count) << "the noise shows"; }
    EXPECT_EQ(r.test->largestReading() - r.test->smallestReading(), r.test->driftRange());
    EXPECT_EQ(r.test->dataValid(), 1);
    // Each refresh tells the window once.
    EXPECT_EQ(r.watcher->seen, c.refreshes);
  }
}

// An unstable laser: the question is answered No (nobody at the keyboard), and the test ends
// without a message, without reading and without a refresh.
// The test time takes 0 to 60 minutes, both ends included; a time past either end is refused.
TEST_F(DmiDrift, TheTestTimeTakesZeroToSixtyMinutes) {
  Rig r(1);
  NumPC* t = r.test->testTimeCell();
  for (const auto& [typed, taken] : {std::pair{0.0, true}, std::pair{60.0, true}, std::pair{60.5, false}, std::pair{-0.5, false}}) {
    t->number(30);
    t->number(typed);
    EXPECT_EQ(t->number(), taken ? typed : 30) << typed;
  }
}

TEST_F(DmiDrift, DeclinedLaserWarningEndsSilently) {
  Rig r(5);
  r.test->testDmiDrift();  // opens the DMI once so that its record can be made unstable
  ASSERT_EQ(r.test->numReadings(), 5);
  r.readout.si.laserStable = 0;
  r.watcher->seen.clear();
  const size_t before = r.qdx->counts.size();
  g_calls = 0;
  r.test->testDmiDrift();
  EXPECT_TRUE(r.app->messages.empty());
  EXPECT_EQ(r.test->numReadings(), 0);
  EXPECT_EQ(r.test->driftRange(), 0);
  EXPECT_TRUE(r.watcher->seen.empty());
  EXPECT_LE(r.qdx->counts.size(), before + 1) << "at most the opening read";
}

// A test that stops early keeps every reading in its statistics, and its results as refreshed last
// (after the first or the last tenth reading); the stop is reported.
TEST_F(DmiDrift, AbortOrReadFailureEndsTheTestWithItsMessage) {
  struct Case {
    const char* name;
    int after;  // readings before the stop
    bool abort;
    std::vector<double> refreshes;
  } cases[] = {
      {"Escape after 13 readings", 13, true, {1, 10}},
      {"the readout falls silent after 7", 7, false, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r(0);
    r.test->testTimeCell()->number(1);
    g_trigger_call = c.after + 2;
    g_trigger = [&] {
      if (c.abort)
        userAbortFlag = 1;
      else
        r.qdx->silent = true;
    };
    r.test->testDmiDrift();
    EXPECT_EQ(r.test->numReadings(), c.after);
    ASSERT_EQ(r.app->messages.size(), 1u);
    if (c.abort)
      EXPECT_EQ(r.app->messages[0], 916);
    else
      EXPECT_NE(r.app->messages[0], 0);
    EXPECT_EQ(r.watcher->seen, c.refreshes);
    userAbortFlag = 0;
  }
}

// The live read, ended here by Escape, records how far the stage moved from where the DMI was
// opened, whatever ended it, and the application stores it with its results; the reset opens the
// DMI again.
TEST_F(DmiDrift, LiveReadRecordsThePositionAndResetStartsTheCountAgain) {
  Rig r(0);
  StoringStats* stats = rt::make<StoringStats>();
  r.app->stats = stats;
  r.qdx->gauge.noise = r.qdx->gauge.drift = 0;
  // The stage moves while the position is tracked from where the DMI was opened.
  const double travel = 2.5e-4;
  const size_t reads = r.qdx->counts.size();
  // While it tracks, the window shows the prompt that says how to stop, on the desktop's middle.
  const int ground = at(200, 150);
  bool prompted = false, painted = false;
  r.qdx->afterRead = [&] {
    r.readout.world.stage_travel = travel;
    if (auto* p = layertest::shown_front<Prompter>()) {
      prompted = std::string(p->str()).find("Press a key or mouse button to stop.") != std::string::npos &&
                 p->containsPt(pt_make(200, 150));
      painted = at(200, 150) != ground;
    }
    if (r.qdx->counts.size() >= reads + 3) userAbortFlag = 1;
  };
  r.test->readDmi();
  r.qdx->afterRead = nullptr;
  EXPECT_TRUE(prompted);
  EXPECT_TRUE(painted);
  // Taken off the desktop again, not only erased.
  for (uint32_t i = 0; i < baseLayer->frontLayerCount(); ++i)
    EXPECT_FALSE(baseLayer->frontLayerAtIndex(i)->is<Prompter>());
  EXPECT_EQ(at(200, 150), ground);
  EXPECT_EQ(r.app->messages, std::vector<int32_t>{916});
  r.app->messages.clear();
  userAbortFlag = 0;
  EXPECT_NEAR(r.test->dmiPosition(), travel, 2 * 633e-9 / 256);
  EXPECT_EQ(stats->stored, 1);
  EXPECT_EQ(r.app->monitorResets, 1);
  const int resets = r.qdx->resets;
  r.test->resetDmi();
  EXPECT_TRUE(r.app->messages.empty());
  EXPECT_EQ(r.qdx->resets, resets + 1);
  stats->free();
}

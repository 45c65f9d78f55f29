// The dynamic sweep's plans (steps, frequencies and phase delays in measuring order, in single
// precision and 16-bit phases) and its failure actions, with a client whose measurements fail as
// a script says.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/errors.h"
#include "hardware/dynamic/dynamic_mgr.h"
#include "hardware/dynamic/dynamic_sweep_plan.h"
#include "hardware/interf_hw.h"
#include "model/startup/abort_check.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "toolkit/display/cursor.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// A client whose measurement n (from 1) fails when the script says so: 'f' fails, 'a' is the
// user's abort, anything else succeeds.
class SweepClient : public rt::Object {
  TS_OBJECT(SweepClient)
 public:
  void execMeasure() {
    // The old count is the script index, so measured ends up as the number of calls, repeats
    // included, and a call past the script's end succeeds.
    const size_t n = measured++;
    cursors.push_back(Cursor::current());
    const char c = n < script.size() ? script[n] : '.';
    error = c == 'a' ? 916 : c == 'f' ? 5 : 0;
    // Both kinds of failure raise the global flag, so only the error number, 916 or 5, tells a
    // user's abort from a failed measurement.
    if (c == 'a' || c == 'f') userAbortFlag = 1;
  }
  int32_t errorNum() const { return error; }
  void errorNumSet(int32_t n) { error = n; }
  int32_t errorReportMode() const { return mode; }
  // The history is kept as well as the current mode, so a test can see that the mode was changed
  // and then put back to the initial 3.
  void errorReportModeSet(int32_t m) { modes.push_back(m), mode = m; }
  void errorMessage(rt::Object* t) { messages.push_back(static_cast<rt::CharString*>(t)->str()); }
  std::string script;
  size_t measured = 0;
  int32_t error = 0, mode = 3;
  std::vector<int32_t> modes;
  std::vector<std::string> messages;
  std::vector<Cursor*> cursors;  // the cursor shown during each measurement
};
TS_CLASS(SweepClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("execMeasure", execMeasure),
         TS_OP("errorNum", errorNum), TS_OP("errorNum:", errorNumSet), TS_OP("errorReportMode", errorReportMode),
         TS_OP("errorReportMode:", errorReportModeSet), TS_OP("errorMessage:", errorMessage));

namespace dynamic_sweep_test {
namespace {

TEST(DynamicSweep, PlansInMeasuringOrder) {
  struct Case {
    const char* name;
    // In order: mode, start, end and increment of the frequency, the same three for the phase,
    // then the fixed frequency and phase. Mode 1 sweeps frequency at the fixed phase, mode 2 phase
    // at the fixed frequency, mode 3 both. Increments are given positive even when the end lies
    // below the start.
    dynSweepSettings s;
    const char* error;
    // Left empty in a row without an error, it means that only the frequency count is checked.
    std::vector<float> frequencies;  // one per step
    std::vector<uint16_t> phases;
  } cases[] = {
      {"descending frequencies", {1, 100, 50, 10, 0, 0, 0, 500, 30}, nullptr,
       {100, 90, 80, 70, 60, 50}, {30, 30, 30, 30, 30, 30}},
      {"descending phases", {2, 0, 0, 0, 180, 0, 45, 500, 30}, nullptr,
       {500, 500, 500, 500, 500}, {180, 135, 90, 45, 0}},
      {"both, phase fastest", {3, 10, 20, 10, 0, 360, 90, 500, 30}, nullptr,
       {10, 10, 10, 10, 10, 20, 20, 20, 20, 20}, {0, 90, 180, 270, 360, 0, 90, 180, 270, 360}},
      {"a single frequency step", {1, 15, 15, 5, 0, 0, 0, 500, 7}, nullptr, {15}, {7}},
      {"frequency steps counted in single precision", {1, 0.1f, 0.7f, 0.1f, 0, 0, 0, 1, 0}, nullptr,
       {}, {}},
      {"no frequency increment", {1, 10, 20, 0, 0, 0, 0, 1, 0}, " Invalid Frequency Sweep Increment. ", {}, {}},
      {"no phase increment", {2, 10, 20, 0, 0, 90, 0, 1, 0}, " Invalid Phase Sweep Increment. ", {}, {}},
      {"both, the frequency checked first", {3, 10, 20, 0, 0, 90, 0, 1, 0}, " Invalid Frequency Sweep Increment. ",
       {}, {}},
      {"unknown mode", {4, 10, 20, 5, 0, 90, 5, 1, 0}, " Invalid sweep mode. ", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dynMovie m;
    dyn_init_movie(&m);
    const char* error = dyn_sweep_plan(&m, c.s);
    EXPECT_STREQ(error ? error : "", c.error ? c.error : "");
    // Must come before the test for empty lists, since the error rows leave theirs empty too.
    if (c.error) continue;
    if (c.frequencies.empty()) {
      // The count the record holds is trunc((end - start) / increment) + 1 with every value a float.
      const float span = c.s.endFrequency - c.s.startFrequency;
      // From 0.1 to 0.7 by 0.1 the float quotient falls just under 6, so it truncates to 5 and the
      // count is 6, where exact decimals would give 7.
      EXPECT_EQ(m.frequencyCount, int32_t(std::trunc(span / c.s.frequencyIncrement)) + 1);
      continue;
    }
    ASSERT_EQ(dyn_sweep_steps(&m), int64_t(c.frequencies.size()));
    // With both swept this is the product of the two counts: 2 frequencies times 5 phases make 10.
    EXPECT_EQ(m.desiredMeasureCount, c.frequencies.size());
    for (size_t i = 0; i < c.frequencies.size(); ++i) {
      EXPECT_EQ(dyn_sweep_frequency(&m, int64_t(i)), c.frequencies[i]) << i;
      EXPECT_EQ(dyn_sweep_phase(&m, int64_t(i)), c.phases[i]) << i;
    }
  }
  // A descending phase sweep holds its increment as a 16-bit two's complement.
  dynMovie m;
  dyn_init_movie(&m);
  ASSERT_EQ(dyn_sweep_plan(&m, dynSweepSettings{2, 0, 0, 0, 180, 0, 45, 500, 30}), nullptr);
  // The stored value is 65491: 180 + 65491 = 65671, which is 135 modulo 65536, the next phase
  // down.
  EXPECT_EQ(m.phaseIncrement, 65536 - 45);
}

struct SweepRig {
  rt::Object* cv[3] = {rt::make<FreqUnCvtr>(), rt::make<AnUnCvtr>(), rt::make<VoltageUnCvtr>()};
  SweepClient* app = rt::make<SweepClient>();
  // Members initialise in declaration order, so cv and app must stay above this line.
  DynamicMgr* mgr = DynamicMgr::newForModelClient(app, app, cv[0], cv[1], cv[2]);
  SweepRig(int32_t action, const char* script) {
    app->script = script;
    // Phase sweep only. With the end at 270 and an increment of 90, the four steps the tests
    // expect are 0, 90, 180 and 270.
    static_cast<SelPC*>(mgr->cellWithIdent("P_SWEEP_MODE"))->selectionKey(2);
    static_cast<NumPC*>(mgr->cellWithIdent("P_END_PHASE_DELAY"))->number(270);
    static_cast<NumPC*>(mgr->cellWithIdent("P_PHASE_DELAY_INCREMENT"))->number(90);
    // 0 continues, 1 retries and then continues, 2 retries and then aborts, 3 aborts at once.
    static_cast<SelPC*>(mgr->cellWithIdent("P_MOVIE_FAILURE_ACTION"))->selectionKey(action);
    // The flag is global and failing measurements raise it, so it is cleared here and again in the
    // destructor to keep cases independent.
    userAbortFlag = 0;
  }
  ~SweepRig() {
    mgr->free();
    app->free();
    for (rt::Object* c : cv) c->free();
    userAbortFlag = 0;
  }
};

// Four phase steps; the script fails chosen measurements.
TEST(DynamicSweep, FailureActions) {
  struct Case {
    const char* name;
    int32_t action;
    const char* script;
    // Counts attempts, not steps. For ".ff.." step 1 takes one, step 2 takes three, steps 3 and 4
    // one each, the last past the script's end: 6.
    size_t measured;
    const char* log;
  } cases[] = {
      {"all succeed", 0, "....", 4, ""},
      {"continue", 0, ".f..", 4, "Sweep measurement failed, continuing\n"},
      {"retry then success", 1, ".ff..", 6,
       "Sweep measurement failed, retry #1\nSweep measurement failed, retry #2\n"},
      {"retry - continue after three", 1, ".fff..", 6,
       "Sweep measurement failed, retry #1\nSweep measurement failed, retry #2\n"
       "Sweep measurement failed 3 times, continuing\n"},
      {"retry - abort after three", 2, ".fff..", 4,
       "Sweep measurement failed, retry #1\nSweep measurement failed, retry #2\n"
       "Sweep measurement failed 3 times\nAborting sweep measurement\n"},
      {"abort", 3, ".f..", 2, "Aborting sweep measurement\n"},
      {"the user's abort ends the sweep, whatever the action", 1, ".a..", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepRig r(c.action, c.script);
    CapturePrintf log;
    rt::CharString* answer = r.mgr->execStartSweep();
    // Null even when the sweep was aborted: failed measurements show in the log, not in the
    // answer.
    EXPECT_EQ(answer, nullptr);
    if (answer) answer->free();
    EXPECT_EQ(r.app->measured, c.measured);
    EXPECT_EQ(log.text(), c.log);
    // The report mode is 6 during the sweep and restored after it.
    EXPECT_EQ(r.app->modes, (std::vector<int32_t>{6, 3}));
    EXPECT_EQ(r.mgr->sequenceActive(), 0);
  }
}

// The sweep's button measures under the busy cursor and gives back the cursor shown before.
TEST(DynamicSweep, TheButtonMeasuresUnderTheBusyCursor) {
  SweepRig r(0, "");
  Cursor* before = Cursor::builtin(Cursor::kArrow);
  // An arrow beforehand makes a missing switch to the busy cursor, or a missing restore, visible.
  Cursor::currentCursor(before);
  r.mgr->userStartSweep();
  // Stops the test if nothing was measured, as the loop below would then pass without checking
  // anything.
  ASSERT_EQ(r.app->cursors.size(), 4u);
  for (Cursor* c : r.app->cursors) {
    EXPECT_EQ(c, Cursor::waitCursor());
  }
  EXPECT_EQ(Cursor::current(), before);
}

TEST(DynamicSweep, PlanErrorsReachTheUser) {
  SweepRig r(0, "");
  // Replaces the rig's 90, so the plan is refused before the first measurement.
  static_cast<NumPC*>(r.mgr->cellWithIdent("P_PHASE_DELAY_INCREMENT"))->number(0);
  r.mgr->userStartSweep();
  EXPECT_EQ(r.app->measured, 0u);
  ASSERT_EQ(r.app->messages.size(), 1u);
  EXPECT_EQ(r.app->messages[0], " Invalid Phase Sweep Increment. ");
  // The client raises this flag only while measuring, and it never measured, so here the refused
  // sweep itself raised it.
  EXPECT_EQ(userAbortFlag, 1);
}

}  // namespace
}  // namespace dynamic_sweep_test

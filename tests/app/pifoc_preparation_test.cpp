// The preparation of the simulated PIFOC profiler for scan mode, on its board's virtual clock: a
// PIFOC with the compensation board takes the quick preparation, the others the thirty cycles of
// the exercise.
#include <gtest/gtest.h>

#include "app/engine/app2.h"
#include "hardware/interf_hw.h"
#include "instrument/scan_profiler_rig.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "support/capture_printf.h"
#include "views/params/sel_pc.h"

namespace {

int g_checks = 0;
int count_check(void*) { return ++g_checks, 0; }
int answer_yes(const char*) { return 1; }

TEST(PifocPreparation, TheQuickFlagSkipsTheExercise) {
  struct Case {
    uint8_t quick;
    int checks;  // abort checks the preparation made: two a cycle, or the quick one's four
  } cases[] = {{0, 60}, {1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.quick));
    CapturePrintf cap;
    ScanProfilerRig r;
    ASSERT_EQ(r.result, 0) << cap.text();
    resetStartupOptions();
    userAbortFlag = 0;
    if (!r.si->frameGrabberType) r.si->frameGrabberType = 2;
    ASSERT_EQ(uz_write_pzt_type(r.si, 2), 0);  // in its phase configuration, not yet prepared
    r.si->phaseShiftKind = 2;
    r.si->expansionBoard = c.quick;
    r.pifoc.cooked = 0;
    r.pifoc.noGainCorrection = 0;  // one with the time-on gain correction, which is exercised
    auto* app = rt::make<App2>();
    InterfHw* hw = InterfHw::withSysInfo(nullptr, r.si);
    app->instrHardware(hw);
    SelPC* mode = SelPC::withEntries("P_ACQUISITION_MODE", "Acquisition Mode:", {});
    app->addParam(mode);
    hw->newClientApp(app);
    app->setAcquireModeSelections();
    app->setAcquireModePC();
    mode->selectionKey(2);  // "Scan", answered Yes
    const int32_t interactive = interactiveMode;
    interactiveMode = 1;
    App::AskYesNo saved = App::setAcquireModeQuestion(&answer_yes);
    auto savedAbort = tb_check_abort;
    tb_check_abort = count_check;
    g_checks = 0;
    app->setAcquireMode();
    tb_check_abort = savedAbort;
    App::setAcquireModeQuestion(saved);
    interactiveMode = interactive;
    EXPECT_EQ(app->errorNum(), 0) << cap.text();
    EXPECT_EQ(r.pifoc.cooked, 1);
    EXPECT_EQ(g_checks, c.checks);
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    resetStartupOptions();
  }
}

}  // namespace

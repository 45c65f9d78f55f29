// A script's autofocus on the simulated interferometer and stage: a white-light part within the
// focus range ends in focus within the scan's tolerance; one beyond every range the search may
// try answers the application's message, with the abort flag clear and the stage back where it
// was.
#include <gtest/gtest.h>

#include "app/app_cell_values.h"
#include "app/engine/app2.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/autofocus_rig.h"
#include "instrument/scan/scan_acquire.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "script_run.h"
#include "support/capture_printf.h"
#include "measure_app.h"
#include "measure_cal.h"
#include "param_cells.h"

namespace {

// Each row builds its own rig and application, and the focus error is read both before and after
// the script, so a failed search is judged against its own start.
TEST(FocusScript, EndsAtTheWorldsFocus) {
  const struct {
    const char* name;
    double defocus_um, retry_um;
    bool found;
  } rows[] = {{"within the range", 3, 0, true}, {"beyond every range", 9, 4, false}};
  // With a 4 µm adjustment, a 3 µm defocus lies inside the first range, while 9 µm exceeds even 4
  // + 4 = 8 with the retry added.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    af_rig::AfRig rig;
    ASSERT_EQ(rig.result, 0) << cap.text();
    ASSERT_EQ(af_rig::level_white_light_part_for_scan(rig, row.defocus_um * 1e-6), 0);
    auto* app = rt::make<MeasureApp>();
    InterfHw* hw = nullptr;
    MeasureCal* cal = nullptr;
    measure_bind(app, rig.si, rig.world.wl_mean, &hw, &cal);
    test_cells::sel(app, "P_ACQUISITION_MODE", 2);
    test_cells::sel(app, "P_FOCUS_MODE", 1);
    test_cells::sel(app, "P_FOCUS_SCAN_RATE", 1);
    test_cells::sel(app, "P_SCAN_DIRECTION", 1);
    // The factor 39.37 turns micrometres into microinches, so 4 is set as 157.48; the retry below
    // uses the same factor.
    test_cells::num(app, "P_FOCUS_ADJUST", 4 * 39.37);
    test_cells::num(app, "P_FOCUS_RETRY_ADJUST", row.retry_um * 39.37);
    test_cells::num(app, "P_FOCUS_MIN_MOD_PCT", 2);
    test_cells::num(app, "P_FOCUS_OFFSET", 0);
    if (!rig.si->frameGrabberType) rig.si->frameGrabberType = 2;
    // The flag is global, so it is cleared here to make the check after the script reflect this
    // run alone.
    userAbortFlag = 0;
    const windowInfo whole{0, 0, int16_t(rig.si->acqWidth), int16_t(rig.si->acqHeight)};
    const double before = af_rig::white_light_focus_error(rig, whole);
    // An eighth of the mean wavelength; the four frames allowed below make half a wavelength, for
    // example 300 nm at 600 nm.
    const double frame = rig.world.wl_mean / 8;
    // The second statement shows that the script goes on after a failed autofocus.
    const std::string printed = run_script_lines(app, "10 autofocus\n20 print \"after\"\n");
    EXPECT_EQ(userAbortFlag, 0);
    if (row.found) {
      EXPECT_EQ(printed, "after\n") << cap.text();
      EXPECT_NEAR(af_rig::white_light_focus_error(rig, whole), 0, 4 * frame) << cap.text();
    } else {
      rt::CharString* why = app->errorMessage();
      ASSERT_NE(why, nullptr);
      EXPECT_EQ(printed, "200:\n" + std::string(why->str()) + "\nafter\n");
      EXPECT_NEAR(af_rig::white_light_focus_error(rig, whole), before, 1e-9) << "Z back where it was";
    }
    // A failed EXPECT does not end the test, so a raised flag would otherwise reach the next row.
    userAbortFlag = 0;
    // Unbinding comes while the rig, whose si the application was bound to, still exists; it is
    // destroyed as the iteration ends.
    measure_unbind(app, hw, cal);
    ac_vk_free_globals();
  }
}

}  // namespace

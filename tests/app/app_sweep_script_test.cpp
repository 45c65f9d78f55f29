// The script's "startsweep" on an application: without a dynamic manager it is refused; with one
// the sweep runs and a failed plan answers the sweep's message, with the abort flag down again.
#include <gtest/gtest.h>

#include <string>

#include "app/script/app_script_interface.h"
#include "app_build.h"
#include "model/startup/abort_check.h"
#include "script/session.h"
#include "script_run.h"

namespace {

TEST(AppScript, StartSweepNeedsADynamicManager) {
  Options options;
  struct Case {
    const char* cls;
    const char* answer;
  } cases[] = {
      {"App", " Sweep measurement not supported by app. "},
      // The default plan sweeps the frequency with no increment.
      {"VexorApp", " Invalid Frequency Sweep Increment. "},
  };
  // Another test may have switched the feature off in the class's record for the process.
  App* probe = build("VexorApp");
  ASSERT_NE(probe, nullptr);
  appFeatures* features = probe->appFeaturesPtr();
  const int32_t had = features->dynamicFeature;
  features->dynamicFeature = 1;
  probe->free();
  for (const Case& c : cases) {
    App* app = build(c.cls);
    ASSERT_NE(app, nullptr);
    bi_app_arg arg{'a', 0, 0, nullptr, app};
    char message[512] = "";
    EXPECT_EQ(app_script_call("tqs_start_sweep", 1, &arg, message), 1) << c.cls;
    EXPECT_STREQ(message, c.answer) << c.cls;
    EXPECT_EQ(userAbortFlag, 0) << c.cls << ": a failed sweep leaves the abort flag down";
    // A script that traps the failure goes on: the abort check between statements finds nothing.
    EXPECT_EQ(run_script_lines(app, "10 startsweep\n20 print 1\n", &checkAbort),
              std::string("200:\n") + c.answer + "\n1\n")
        << c.cls;
    app->free();
  }
  features->dynamicFeature = had;
  userAbortFlag = 0;
}

}  // namespace

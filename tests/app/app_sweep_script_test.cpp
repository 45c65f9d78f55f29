// The script's "startsweep" on an application: without a dynamic manager it is refused; with one
// the sweep runs and a failed plan answers the sweep's message. Either way the abort flag is clear
// afterwards, or the script's next abort check would stop a script that trapped the failure.
#include <gtest/gtest.h>

#include <string>

#include "app/script/app_script_interface.h"
#include "app_build.h"
#include "model/startup/abort_check.h"
#include "script/session.h"
#include "script_run.h"

namespace app_sweep_script_test {

// The dynamic feature of the applications' class record on for a test (another test may have
// switched it off for the process), and back as it was afterwards.
class DynamicFeatureOn {
 public:
  DynamicFeatureOn() {
    App* probe = build("VexorApp");
    if (!probe) return;
    features_ = probe->appFeaturesPtr();
    had_ = features_->dynamicFeature;
    features_->dynamicFeature = 1;
    probe->free();
  }
  ~DynamicFeatureOn() {
    if (features_) features_->dynamicFeature = had_;
    userAbortFlag = 0;
  }
  bool on() const { return features_ != nullptr; }

 private:
  appFeatures* features_ = nullptr;
  int32_t had_ = 0;
};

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
  DynamicFeatureOn dynamic;
  ASSERT_TRUE(dynamic.on());
  for (const Case& c : cases) {
    App* app = build(c.cls);
    ASSERT_NE(app, nullptr);
    bi_app_arg arg{'a', 0, 0, nullptr, app};
    char message[512] = "";
    EXPECT_EQ(app_script_call("tqs_start_sweep", 1, &arg, message), 1) << c.cls;
    EXPECT_STREQ(message, c.answer) << c.cls;
    EXPECT_EQ(userAbortFlag, 0) << c.cls;
    app->free();
  }
}

// Seen from a script: a failed sweep that the script traps lets the next line run, with the
// program's abort check asked between statements as the program's own runs ask it.
TEST(AppScript, ATrappedFailedSweepLetsTheScriptGoOn) {
  Options options;
  DynamicFeatureOn dynamic;
  ASSERT_TRUE(dynamic.on());
  App* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  EXPECT_EQ(run_script_lines(app, "10 startsweep()\n20 print 1\n", &checkAbort),
            "200:\n Invalid Frequency Sweep Increment. \n1\n");
  EXPECT_EQ(userAbortFlag, 0);
  app->free();
}

}  // namespace app_sweep_script_test

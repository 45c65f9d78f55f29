// The microscope applications as their classes make them: their labels, and the step-height
// application's calibration buttons and parameters.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "app/app.h"
#include "model/cells/param_cell.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"

namespace {

App* made(const char* cls) {
  resetStartupOptions();
  const rt::Class* k = rt::class_named(cls);
  return k ? k->perform(rt::sel<"new">).as<App>() : nullptr;
}

TEST(VexorApps, TheApplicationsNameThemselves) {
  const struct {
    const char* cls;
    const char* label;
  } rows[] = {{"VexorApp", "Microscope Application"}, {"StepHtApp", "Step Height Application"}};
  for (const auto& r : rows) {
    App* app = made(r.cls);
    ASSERT_NE(app, nullptr) << r.cls;
    EXPECT_EQ(std::string(app->labelSTR()), r.label);
    EXPECT_EQ(std::string(app->identSTR()), "APP");
    app->free();
  }
}

TEST(VexorApps, StepHeightCalibrationCells) {
  App* app = made("StepHtApp");
  ASSERT_NE(app, nullptr);
  for (const auto& [path, label, action] :
       {std::tuple<const char*, const char*, const char*>{"APP/B_AUTO_STEP_CAL", "Auto Step Cal", "userAutoStepCal"},
        {"APP/B_RESET_CAL", "Reset Cal", "userResetCal"}}) {
    auto* b = dynamic_cast<ActPC*>(app->lookupCell(path));
    ASSERT_NE(b, nullptr) << path;
    EXPECT_EQ(std::string(b->labelSTR()), label);
    EXPECT_TRUE(app->respondsTo(rt::intern(action))) << action;
  }
  auto* avgs = dynamic_cast<NumPC*>(app->lookupCell("APP/P_AUTO_STEP_CAL/P_AUTO_STEP_CAL_AVGS"));
  auto* nominal = dynamic_cast<NumPC*>(app->lookupCell("APP/P_AUTO_STEP_CAL/P_NOMINAL_STEP_HEIGHT"));
  ASSERT_NE(avgs, nullptr);
  ASSERT_NE(nominal, nullptr);
  // value, bounds, width and precision of each
  const struct {
    NumPC* cell;
    double value, lo, hi;
    int32_t width, prec;
  } rows[] = {{avgs, 0, 0, 100, 4, 0}, {nominal, 1e-9, 1e-9, kNoValue, 9, 5}};
  for (const auto& r : rows) {
    EXPECT_EQ(r.cell->number(), r.value) << r.cell->identSTR();
    EXPECT_EQ(r.cell->minNumber(), r.lo) << r.cell->identSTR();
    EXPECT_EQ(r.cell->maxNumber(), r.hi) << r.cell->identSTR();
    EXPECT_EQ(r.cell->defaultWidth(), r.width);
    EXPECT_EQ(r.cell->defaultPrec(), r.prec);
  }
  // Without an instrument the calibration is refused with the numbered message.
  app->perform(rt::sel<"userAutoStepCal">);
  EXPECT_EQ(app->errorNum(), 781);
  app->free();
  resetStartupOptions();
}

}  // namespace

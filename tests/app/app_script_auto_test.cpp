// Scripts run the application's automatic functions and resets and find annotations: a function
// that fails or is aborted answers the application's message with the abort flag clear, autofind
// and resetdata always succeed, resetmasks empties the mask editor, and getannotid finds the last
// annotation whose label matches in case, blanks, colons and slashes.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/masks/mask_editor.h"
#include "app_build.h"
#include "hardware/interf_hw.h"
#include "instrument/acq_test_support.h"
#include "applications/app_families.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "script_run.h"
#include "views/item_configs.h"
#include "views/std_vw_cfg.h"

// An application whose focus and tilt searches check for the user's abort a number of times and
// are aborted at the check the test chooses, as a search interrupted by Escape is.
class SearchingApp : public OrvaneApp {
  TS_OBJECT(SearchingApp)
 public:
  int abortAt = 0;  // 0: never
  int checks = 0, ran = 0;
  const char* last = "";  // the operation the script reached
  SearchingApp* focus() { return last = "execAutoFocus", search(); }
  SearchingApp* tilt() { return last = "execAutoTilt", search(); }
  SearchingApp* focusTilt() { return last = "execAutoFocusAndTilt", search(); }
  SearchingApp* center() { return last = "execAutoCenter", search(); }
  SearchingApp* search() {
    ++ran;
    for (int i = 1; i <= 10; ++i) {
      ++checks;
      if (i == abortAt) {
        userAbortFlag = 1;
        rt::CharString* why = rt::make<rt::CharString>(" Focus aborted by the user. ");
        errorMessage(why);
        why->free();
        return this;
      }
    }
    return this;
  }
};
TS_CLASS(SearchingApp, OrvaneApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("execAutoFocus", focus), TS_OP("execAutoTilt", tilt), TS_OP("execAutoFocusAndTilt", focusTilt),
         TS_OP("execAutoCenter", center));

namespace {

TEST(AutoScripts, AbortedSearchesAnswerTheApplicationsMessage) {
  Options options;
  auto* app = static_cast<SearchingApp*>(rt::class_named("SearchingApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  const std::pair<const char*, const char*> ops[] = {{"autofocus", "execAutoFocus"},
                                                     {"autotilt", "execAutoTilt"},
                                                     {"autofocustilt", "execAutoFocusAndTilt"},
                                                     {"autocenter", "execAutoCenter"}};
  for (const auto& [keyword, op] : ops) {
    SCOPED_TRACE(keyword);
    app->abortAt = 0;
    app->last = "";
    EXPECT_EQ(run_script_lines(app, std::string("10 ") + keyword + "\n"), "");
    EXPECT_STREQ(app->last, op);
    app->abortAt = 4;
    app->checks = 0;
    EXPECT_EQ(run_script_lines(app, std::string("10 ") + keyword + "\n20 print \"after\"\n"),
              "200:\n Focus aborted by the user. \nafter\n");
    EXPECT_EQ(app->checks, 4);
    EXPECT_EQ(userAbortFlag, 0);
  }
  EXPECT_EQ(app->ran, 8);
  app->free();
}

TEST(AutoScripts, FindAndResetsSucceed) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  EXPECT_FALSE(app->anyDataValid());
  EXPECT_EQ(run_script_lines(app, "10 autofind\n20 resetdata\n30 print \"done\"\n"), "done\n");
  EXPECT_EQ(run_script_lines(app, "10 resetmasks\n"), "200:\n No mask editor. \n");
  EXPECT_EQ(run_script_lines(app, "10 resetcamera\n"), "200:\n There is no active instrument. \n");
  app->camera() = cameraParams{1e-5f, 1e-5f, 640, 480};
  app->createMaskEditor();
  auto* editor = static_cast<MaskEditor*>(app->windows().maskEditor);
  editor->setCameraInfo();
  editor->addRectangleOf(0.1f, 0.1f, {0, 0});
  ASSERT_EQ(editor->numFiguresAvailable(), 1);
  EXPECT_EQ(run_script_lines(app, "10 resetmasks\n"), "");
  EXPECT_EQ(editor->numFiguresAvailable(), 0);
  app->free();
}

// A camera's set-up is repeated only where the board reaches the camera over its serial link: on
// the simulated board it succeeds without a change; without a frame grabber it is refused.
TEST(AutoScripts, ResetCameraNeedsAFrameGrabber) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  {
    Started s(false, 9);
    ASSERT_EQ(s.result, 0);
    InterfHw* hw = InterfHw::withSysInfo(nullptr, s.si);
    app->instrHardware(hw);
    const int32_t grabber = s.si->frameGrabberType;
    s.si->frameGrabberType = 0;
    EXPECT_EQ(run_script_lines(app, "10 resetcamera\n"), "200:\n There is no frame grabber. \n");
    s.si->frameGrabberType = grabber ? grabber : 2;
    EXPECT_EQ(run_script_lines(app, "10 resetcamera\n20 print \"reset\"\n"), "reset\n");
    app->instrHardware(nullptr);
    hw->free();
  }
  app->free();
}

// The search starts with the abort flag clear: one left set by an earlier Escape does not fail it.
TEST(AutoScripts, AStaleAbortDoesNotFailASearch) {
  Options options;
  auto* app = static_cast<SearchingApp*>(rt::class_named("SearchingApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  rt::CharString* old = rt::make<rt::CharString>(" An earlier message. ");
  app->errorMessage(old);
  old->free();
  for (const char* keyword : {"autofocus", "autotilt", "autofocustilt", "autocenter", "autofind"}) {
    SCOPED_TRACE(keyword);
    userAbortFlag = 1;
    EXPECT_EQ(run_script_lines(app, std::string("10 ") + keyword + "\n20 print \"ok\"\n"), "ok\n");
    EXPECT_EQ(userAbortFlag, 0);
  }
  app->free();
}

TEST(AutoScripts, AnnotationsFoundByLabel) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  auto* window = rt::make<StdVwCfg>();
  auto annotation = [&](const char* label) {
    auto* a = rt::make<AnnotVwCfg>();
    a->labelSTR(label);
    window->addFrontConfig(a);
    return script_id_of(a);
  };
  annotation("Part Name");
  const int32_t second = annotation("Part: Name");
  const int32_t other = annotation("Lot/Number");
  // An item of another kind with the label, after them, is no annotation.
  auto* text = rt::make<StrVwCfg>();
  text->labelSTR("Part Name");
  window->addFrontConfig(text);
  // An annotation inside an item is not one of the window's own.
  auto* nested = rt::make<AnnotVwCfg>();
  nested->labelSTR("Serial");
  text->addFrontConfig(nested);
  const int32_t w = script_id_of(window);
  auto find = [&](const char* label) {
    return run_script_lines(app, "10 print getannotid(" + std::to_string(w) + ", \"" + label + "\")\n");
  };
  EXPECT_EQ(find("part name"), std::to_string(second) + "\n") << "the later of two";
  EXPECT_EQ(find("LOTNUMBER"), std::to_string(other) + "\n");
  EXPECT_EQ(find("Serial"), "200:\n Cannot find annotation with name \n 'Serial' \n");
  EXPECT_EQ(run_script_lines(app, "10 print getannotid(999999, \"x\")\n"), "200:\n Invalid window id \n");
  nested->removeFromBackConfig();
  nested->free();
  text->removeFromBackConfig();
  text->free();
  window->free();
  app->free();
}

}  // namespace

// The program's report of a failed by-name call: a wrong-typed argument or an unknown selector is
// logged and shown in the error box (logged alone in background mode), the call answers nil and
// the program goes on, so that the same receiver still answers the next call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system/message_box.h"
#include "model/startup/program_main.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/error_hook.h"
#include "support/capture_printf.h"

namespace runtime_error_report_test {

namespace {

struct Box {
  uint16_t style;
  std::string caption, text;
};
std::vector<Box> shown;

int record(uint16_t style, const char* caption, const char* text) {
  shown.push_back({style, caption, text});
  return IDOK;
}

TEST(RuntimeErrorReport, AFailedCallIsReportedAnswersNilAndTheProgramGoesOn) {
  const rt::ErrorHook savedHook = rt::set_error_hook(&runtimeErrorReport);
  const u_box_presenter_fn savedBox = u_box_presenter;
  u_box_presenter = &record;
  auto* text = rt::make<rt::CharString>("kept");
  const std::string wrongType = "Class : |CharString|\nMethod: |assignSTR:|\nargument 1 is an integer, the operation takes a text";
  const std::string unknown = "Class : |CharString|\nMethod: |spin|\nDoes not recognize selector |spin|";
  struct Case {
    const char* what;
    bool background;
  };
  for (const Case& c : {Case{"interactive", false}, Case{"background mode", true}}) {
    SCOPED_TRACE(c.what);
    shown.clear();
    startupSettings.backgroundMode = c.background ? 1 : 0;
    CapturePrintf log;
    EXPECT_TRUE(text->perform(rt::sel<"assignSTR:">, int32_t{3}).isNil());
    EXPECT_TRUE(text->perform(rt::intern("spin")).isNil());
    EXPECT_EQ(log.text(), std::string(kRuntimeErrorTitle) + "\n" + wrongType + "\n" + kRuntimeErrorTitle + "\n" + unknown + "\n");
    if (c.background) {
      EXPECT_TRUE(shown.empty()) << "no one is there to answer a box";
    } else {
      ASSERT_EQ(shown.size(), 2u);
      EXPECT_EQ(shown[0].caption, kRuntimeErrorTitle);
      EXPECT_EQ(shown[0].style, MB_OK | MB_ICONERROR);
      EXPECT_EQ(shown[0].text, wrongType);
      EXPECT_EQ(shown[1].text, unknown);
    }
    // The refused call changed nothing, and the next one is carried out.
    EXPECT_STREQ(text->str(), "kept");
    auto* other = rt::make<rt::CharString>("again");
    EXPECT_FALSE(text->perform(rt::sel<"assignSTR:">, static_cast<rt::Object*>(other)).isNil())
        << "a string object stands for a text";
    EXPECT_STREQ(text->str(), "again");
    other->free();
    text->assignSTR("kept");
  }
  startupSettings.backgroundMode = 0;
  text->free();
  u_box_presenter = savedBox;
  rt::set_error_hook(savedHook);
}

}  // namespace

}  // namespace runtime_error_report_test

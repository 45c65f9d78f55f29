#include "core/system/message_box.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"
#include "support/capture_printf.h"

namespace message_box_test {

namespace {

// A presenter that records each box and answers from a script.
struct ScriptedBoxes {
  struct Box {
    uint16_t style;
    std::string caption;
    std::string text;
    bool wide;
  };
  static inline std::vector<Box> shown;
  static inline std::vector<int> answers;

  // The vectors are static because the hook is called without an object, so they outlive a test.
  // They are emptied here, which means a test must set its answers after constructing this.
  ScriptedBoxes() : saved(u_box_presenter) {
    shown.clear();
    answers.clear();
    u_box_presenter = &present;
  }
  ~ScriptedBoxes() { u_box_presenter = saved; }

  static int present(uint16_t style, const char* caption, const char* text) {
    Box b{style, caption, {}, u_text_is_wide(text)};
    if (b.wide) {
      // The + 1 steps over the leading mark unit; the text then runs to its zero unit and is
      // narrowed, so tests compare both kinds as std::string.
      std::u16string w(reinterpret_cast<const char16_t*>(text) + 1);
      char narrow[kMessageBytes];
      u_wide_to_ansi(w.c_str(), narrow, sizeof narrow);
      b.text = narrow;
    } else {
      b.text = text;
    }
    shown.push_back(b);
    // Answers are used up front to back; with the script empty, a box gets IDOK.
    int a = answers.empty() ? IDOK : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return a;
  }
  u_box_presenter_fn saved;
};

TEST(MessageBox, WarningAsksOkOrCancel) {
  ScriptedBoxes boxes;
  ScriptedBoxes::answers = {IDOK, IDCANCEL};
  EXPECT_EQ(u_warning_box("Z-BUFF alloc %s", "failed"), 1);
  EXPECT_EQ(u_warning_box("gescape unknown func: %d", 42), 0);
  ASSERT_EQ(ScriptedBoxes::shown.size(), 2u);
  EXPECT_EQ(ScriptedBoxes::shown[0].caption, "WARNING");
  EXPECT_EQ(ScriptedBoxes::shown[0].style, MB_OKCANCEL | MB_ICONWARNING);
  EXPECT_EQ(ScriptedBoxes::shown[0].text, "Z-BUFF alloc failed");
  EXPECT_EQ(ScriptedBoxes::shown[1].text, "gescape unknown func: 42");
}

TEST(MessageBox, GeneralBoxPassesStyleAndCaptionAndCarriesWideText) {
  ScriptedBoxes boxes;
  ScriptedBoxes::answers = {IDNO};
  EXPECT_EQ(u_message_box(MB_YESNO | MB_ICONQUESTION, "Save", "Save %s?", "a.dat"), IDNO);
  // One marked wide argument to %s makes the whole message wide, although the format is narrow.
  // Narrowed again, U+00E9 is the single byte E9.
  std::u16string marked = std::u16string(1, kWideMark) + u"caf\u00E9.dat";
  u_message_box(MB_OK, "Open", "Cannot open %s (%d)",
                reinterpret_cast<const char*>(marked.c_str()), 2);
  ASSERT_EQ(ScriptedBoxes::shown.size(), 2u);
  EXPECT_EQ(ScriptedBoxes::shown[0].style, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(ScriptedBoxes::shown[0].caption, "Save");
  EXPECT_FALSE(ScriptedBoxes::shown[0].wide);
  EXPECT_TRUE(ScriptedBoxes::shown[1].wide);
  EXPECT_EQ(ScriptedBoxes::shown[1].text, "Cannot open caf\xE9.dat (2)");
}

TEST(MessageBox, HeadlessBoxLogsAndAnswersTheDefaultButton) {
  CapturePrintf log;
  // The default-button bits pick among the style's buttons in order: MB_YESNOCANCEL with
  // MB_DEFBUTTON3 gives the third, Cancel. Without such bits the first button answers, so
  // MB_RETRYCANCEL gives IDRETRY.
  struct Case {
    uint16_t style;
    int want;
  } cases[] = {{MB_OK, IDOK},
               {MB_OKCANCEL | MB_ICONWARNING, IDOK},
               {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
               {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
               {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
               {MB_RETRYCANCEL, IDRETRY}};
  for (const Case& c : cases) EXPECT_EQ(u_headless_box(c.style, "Cap", "text"), c.want) << c.style;
  std::u16string marked = std::u16string(1, kWideMark) + u"\u00E9";
  u_headless_box(MB_OK, "W", reinterpret_cast<const char*>(marked.c_str()));
  EXPECT_EQ(log.text().substr(0, 10), "Cap: text\n");
  EXPECT_NE(log.text().find("W: \xE9\n"), std::string::npos);
}

TEST(MessageBox, RuntimeErrorLogsTwoLinesAndAnswersItsContext) {
  CapturePrintf log;
  int object = 0;
  EXPECT_EQ(u_runtime_errorf(&object, "%s: bad argument %d", "Layer", 3), &object);
  EXPECT_EQ(log.text(), std::string(kRuntimeErrorTitle) + "\nLayer: bad argument 3\n");
}

// The fatal paths, each in a child process: clean-up, then the box, then the exit with status 1.
void write_err(const char* s) { (void)!write(2, s, std::strlen(s)); }
// Both hooks write straight to descriptor 2, unbuffered, so the text the parent matches stands in
// the order of the calls.
void fatal_with_hooks(bool runtime) {
  u_fatal_cleanup = [] { write_err("[cleanup]"); };
  u_box_presenter = [](uint16_t style, const char* caption, const char* text) {
    char line[512];
    std::snprintf(line, sizeof line, "[box %s %#x: %s]", caption, style, text);
    write_err(line);
    return int(IDOK);
  };
  if (runtime)
    u_runtime_fatal_errorf(nullptr, "Layer recursion %d", 2);
  else
    u_fatal_error_box("%s: invalid parameter", "expandItemCodes");
}

TEST(MessageBoxDeathTest, FatalBoxCleansUpShowsAndExitsWithOne) {
  EXPECT_EXIT(fatal_with_hooks(false), testing::ExitedWithCode(1),
              "\\[cleanup\\]\\[box FATAL ERROR 0x10: expandItemCodes: invalid parameter\\]");
  // The runtime variant logs its title and message before the clean-up runs.
  EXPECT_EXIT(fatal_with_hooks(true), testing::ExitedWithCode(1),
              "FATAL ERROR\nLayer recursion 2\n\\[cleanup\\]\\[box OBJECT RUN-TIME FATAL ERROR");
}

TEST(MessageBoxDeathTest, FatalPathLeavesThroughTheInstalledExit) {
  auto run = [] {
    u_box_presenter = u_headless_box;
    u_quit_program = [](int status) {
      char line[32];
      std::snprintf(line, sizeof line, "[quit %d]", status);
      write_err(line);
      // Status 7 differs from the 1 passed in, so the exit code proves that this hook ended the
      // process.
      _exit(7);
    };
    u_fatal_error_box("bye");
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(7), "FATAL ERROR: bye\n\\[quit 1\\]");
}

}  // namespace

}  // namespace message_box_test

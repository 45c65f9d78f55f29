// A script's boxes with a scripted user at the screen: yes/no and confirmation boxes, Escape,
// a timed message on the fake clock, the text prompt's lengths, and the chooser's flags for
// padded and equal labels, each run through the interpreter with the program's own interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/script/app_script_interface.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "script/session.h"
#include "toolkit/fake_clock.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/dialogs/choose_dialog.h"
#include "toolkit/dialogs/edit_box.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_window.h"
#include "script_run.h"

namespace {

using layertest::shown_front;

class ScriptDialogs : public layertest::ModalScriptFixture {
 protected:
  // Runs the script (from the desktop: these need no application) and answers what it printed,
  // failures as "200:" and the message.
  std::string run(const std::string& lines) {
    std::string printed = run_script_lines(nullptr, lines);
    EXPECT_EQ(userAbortFlag, 0);
    return printed;
  }
};

TEST_F(ScriptDialogs, DecisionsAnswerYesNoAndEscapeFails) {
  key(win::VK_RETURN);
  then([&] { clickNow(shown_front<Dialog>()->noButton()->outsideCenter()); });
  key(win::VK_ESCAPE);
  key(win::VK_RETURN);
  EXPECT_EQ(run("10 print dialog(\"Go on?\", 4)\n"
                "20 print dialog(\"Really?\", 4)\n"
                "30 a = 7\n40 a = dialog(\"Sure?\", 6)\n50 print a\n"
                // Types 0 and 1 are plain confirmations and answer 0.
                "60 print dialog(\"Noted.\", 0)\n"),
            "1\n0\n200:\n Processing aborted. \n7\n0\n");
}

// Each type shows its own box: the title names an error or a warning, and the yes/no kinds have a
// no button; Return answers yes.
TEST_F(ScriptDialogs, EachTypeShowsItsBox) {
  struct Box {
    std::string title;
    bool decides;
  };
  std::vector<Box> shown;
  for (int type = 0; type <= 7; ++type) {
    then([&] {
      Dialog* d = shown_front<Dialog>();
      ASSERT_NE(d, nullptr);
      shown.push_back({d->title(), d->noButton() != nullptr});
      screen.press(win::VK_RETURN);
    });
  }
  std::string script;
  for (int type = 0; type <= 7; ++type)
    script += std::to_string(10 + type) + " print dialog(\"Box\", " + std::to_string(type) + ")\n";
  EXPECT_EQ(run(script), "0\n0\n0\n0\n1\n1\n1\n0\n");
  const std::string plain = shown.empty() ? "" : shown[0].title;
  const std::vector<std::pair<std::string, bool>> want = {
      {plain, false},           {plain, false},          {"Error Message", false}, {"Warning Message", false},
      {plain, true},            {"Error Message", true}, {"Warning Message", true}, {plain, false}};
  ASSERT_EQ(shown.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(shown[i].title, want[i].first) << "type " << i;
    EXPECT_EQ(shown[i].decides, want[i].second) << "type " << i;
  }
  EXPECT_NE(plain, "Error Message");
  EXPECT_NE(plain, "Warning Message");
}

// In a debug session nobody at the script's thread can answer a prompt: refused, no box shown.
TEST_F(ScriptDialogs, PromptsAreRefusedInADebugSession) {
  const std::string refused = "200:\nOperation not available during debug\n";
  EXPECT_EQ(run("10 promptentry(987654)\n"), "200:\n Invalid item id \n");
  scriptDebugSession = 1;
  EXPECT_EQ(run("10 promptentry(987654)\n20 r$ = promptstr$(\"Name\", \"x\", 5)\n"), refused + refused);
  scriptDebugSession = 0;
  EXPECT_EQ(shown_front<Dialog>(), nullptr);
}

TEST_F(ScriptDialogs, TheTextPromptCutsToItsLength) {
  std::string offered;
  then([&] {
    offered = shown_front<EditBox>()->editor()->str();
    type("xyzuvwq");
    screen.press(win::VK_RETURN);
  });
  then([&] {
    type(std::string(85, 'k'));
    screen.press(win::VK_RETURN);
  });
  key(win::VK_ESCAPE);
  EXPECT_EQ(run("10 dim r$[200]\n20 r$ = promptstr$(\"Name\", \"abcdefgh\", 5)\n30 print r$\n"
                "40 r$ = promptstr$(\"Long\", \"\", 0)\n50 print len(r$)\n"
                "60 r$ = promptstr$(\"Gone\", \"x\", 3)\n"),
            "xyzuv\n80\n200:\n Processing aborted. \n");
  EXPECT_EQ(offered, "abcde");
}

TEST_F(ScriptDialogs, AMessageStaysUpForItsSecondsThenTheScriptGoesOn) {
  useFakeClock();
  // The box's sleep passes on the fake clock too.
  static const TimerHooks hooks{fakeclock::clock, [](int32_t ms) { fakeclock::now += ms / 1000.0; }, nullptr};
  timer_set_hooks(&hooks);
  const double before = fakeclock::now;
  EXPECT_EQ(run("10 message(\"Hot\", 2, 3)\n20 print \"after\"\n"), "after\n");
  const double shownFor = fakeclock::now - before;
  EXPECT_GE(shownFor, 3.0);
  EXPECT_LT(shownFor, 3.5);
  EXPECT_EQ(shown_front<MsgBox>(), nullptr);

  // The kind picks the box: 2 an error, 3 a warning, anything else a plain message.
  static std::string title;
  static const TimerHooks looking{fakeclock::clock, [](int32_t ms) {
                                    if (MsgBox* box = shown_front<MsgBox>()) title = box->title();
                                    fakeclock::now += ms / 1000.0;
                                  },
                                  nullptr};
  timer_set_hooks(&looking);
  std::vector<std::string> titles;
  for (int kind : {1, 2, 3, 4, 7}) {
    title = "none";
    EXPECT_EQ(run("10 message(\"Hot\", " + std::to_string(kind) + ", 1)\n"), "");
    titles.push_back(title);
  }
  timer_set_hooks(&hooks);
  ASSERT_EQ(titles.size(), 5u);
  EXPECT_EQ(titles[1], "Error Message");
  EXPECT_EQ(titles[2], "Warning Message");
  for (size_t i : {size_t(0), size_t(3), size_t(4)}) {
    EXPECT_NE(titles[i], "none") << i;
    EXPECT_NE(titles[i], "Error Message") << i;
    EXPECT_NE(titles[i], "Warning Message") << i;
  }
}

TEST_F(ScriptDialogs, TheChooserFlagsEveryChoiceWhosePaddedTextWasChosen) {
  // 3 rows by 2 columns handed over column by column; two labels are equal.
  std::vector<std::string> texts;
  then([&] {
    ChooseDialog* d = shown_front<ChooseDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->title(), "Pick");
    for (int i = 0; i < d->itemCount(); ++i) texts.push_back(d->theChooser()->buttonAt(i)->str());
    // The second row of the first column: "bb".
    clickNow(d->theChooser()->buttonAt(1)->outsideCenter());
  });
  key(win::VK_RETURN);
  then([&] { clickNow(shown_front<ChooseDialog>()->theChooser()->buttonAt(5)->outsideCenter()); });
  key(win::VK_ESCAPE);
  const std::string script =
      "10 dim c$(3,2)[20], n%(3,2)\n"
      "20 c$(1,1) = \"a\"\n21 c$(2,1) = \"bb\"\n22 c$(3,1) = \"longest\"\n"
      "23 c$(1,2) = \"bb\"\n24 c$(2,2) = \"e\"\n25 c$(3,2) = \"f\"\n"
      "30 chooser \"Pick\" 0 c$ n%\n"
      "40 print n%(1,1); n%(2,1); n%(3,1); n%(1,2); n%(2,2); n%(3,2)\n"
      "50 chooser \"Again\" 1 c$ n%\n"
      "60 print n%(1,1); n%(2,1); n%(3,1); n%(1,2); n%(2,2); n%(3,2)\n";
  EXPECT_EQ(run(script), "010100\n200:\n Processing aborted. \n000001\n");
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0], "a      ");
  EXPECT_EQ(texts[1], "bb     ");
  EXPECT_EQ(texts[2], "longest");
  EXPECT_EQ(texts[3], "bb     ");
  EXPECT_EQ(shown_front<ChooseDialog>(), nullptr);
  // A label too long for the chooser is refused rather than cut into another text.
  EXPECT_EQ(run("10 dim a$[60], c$(1)[700], n%(1)\n20 a$ = \"" + std::string(52, 'x') + "\"\n"
                "30 c$(1) = a$ & a$ & a$ & a$ & a$ & a$ & a$ & a$ & a$ & a$\n40 chooser \"Long\" 0 c$ n%\n"),
            "200:\n A chooser label is longer than 511 characters. \n");
}

}  // namespace

// A number field on a real X server (a private Xvfb) typed into with real input (xdotool): a click
// starts the edit, a number above the limit is refused with its message and editing goes on, and
// the corrected entry is accepted and announced once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "platform/present/x11_presenter.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/dialogs/input_dialogs.h"
#include "model/startup/abort_check.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/x11_window_fixture.h"

namespace {

using namespace layertest;

class Counter : public rt::Object {
  TS_OBJECT(Counter)
 public:
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    rt::Object::updateBecause(sender, aspect);
    if (aspect == rt::sel<"assignSTR:">) ++assigned;
  }
  int assigned = 0;
};
TS_CLASS(Counter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

std::vector<std::string> g_shown;
// Made once a message was shown: the field has dropped what was typed ahead by then.
std::string g_shown_mark;
void note_message(StringEdit*, const char* text) {
  g_shown.push_back(text);
  if (!g_shown_mark.empty()) TempDir::write(g_shown_mark, "");
}

class NumberFieldOnX : public gptest::X11Fixture<LayerFixture> {
 protected:
  void SetUp() override {
    X11Fixture::SetUp();
    if (started_) fieldMessageBox = &note_message;
  }
  void TearDown() override {
    fieldMessageBox = &field_message_box;
    g_shown_mark.clear();
    X11Fixture::TearDown();
  }
};

TEST_F(NumberFieldOnX, TypedNumbersAreCheckedAgainstTheLimits) {
  NumEdit* e = NumEdit::numberMaxValueSize(nullptr, 5, 10);
  e->minIncludeMaxInclude(0, 1, 100, 1);
  e->attachTo(root);
  e->outsideOrigin(pt_make(40, 40));
  e->show();
  auto* counter = rt::make<Counter>();
  e->addDependent(counter);
  g_shown.clear();
  TempDir marks;
  g_shown_mark = marks / "shown";

  const std::string win = std::to_string(x11_->nativeWindow(gp_mainHwnd()));
  // One xdotool per step: "type" and "key" take every argument after them as keys.
  const std::string script = "xdotool mousemove --window " + win + " " + std::to_string(e->centerX()) + " " +
                             std::to_string(e->centerY()) + " sleep 0.3 click 1 sleep 0.3 && " +
                             "xdotool type --delay 60 250 && xdotool key Return && " + shellUntilFile(g_shown_mark) +
                             " && xdotool key BackSpace && xdotool key Return";
  const pid_t pid = spawn({"sh", "-c", script});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's click never arrived";
  EXPECT_EQ(e->leftButtonDown(), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);

  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0], " 250 is too large. \n The number must be less than or equal to 100 ");
  EXPECT_STREQ(e->str(), "25");
  EXPECT_EQ(e->number(), 25);
  EXPECT_EQ(counter->assigned, 1);
  EXPECT_EQ(e->wasEscaped(), 0);
  e->removeDependent(counter);
  counter->free();
  e->free();
}

// The input box on a display waits for the user: keys typed into the window after it appeared
// reach its field, and Return hands them to the caller.
TEST_F(NumberFieldOnX, TheInputBoxTakesWhatTheUserTypes) {
  const std::string win = std::to_string(x11_->nativeWindow(gp_mainHwnd()));
  // The click gives the window the keyboard; it comes before the box, whose flush drops it.
  const pid_t click = spawn({"sh", "-c", "xdotool mousemove --window " + win + " 5 5 click 1"});
  int status = 0;
  waitpid(click, &status, 0);
  ASSERT_EQ(status, 0);
  // The user starts typing once the field waits for input (asked of the input hook the first time
  // nothing is ready), so nothing typed can be taken for typing ahead.
  static pid_t typist;
  typist = -1;
  modalInputSource = [] {
    if (typist < 0) typist = spawn({"sh", "-c", "xdotool type --delay 60 4711 && xdotool key Return"});
  };
  // A box that never got the keys would wait for ever: the test ends instead.
  xvfb::Watchdog watchdog("the input box never got its keys");
  char out[16] = "";
  getNumberFromUser("Count:", "1", 6, out, nullptr);
  watchdog.disarm();
  modalInputSource = nullptr;
  ASSERT_GT(typist, 0);
  waitpid(typist, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(out, "4711");
  EXPECT_EQ(userAbortFlag, 0);
}

}  // namespace

// The input boxes with a scripted user: each time the box's field waits for input, the script
// looks at the box on the screen and types its keys into the real field editor.
#include "toolkit/dialogs/input_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "runtime/error_hook.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "support/capture_printf.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/dialogs/edit_box.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_window.h"

namespace input_dialogs_test {
namespace {

// What the scripted user saw when the box asked for input, and what it typed.
struct Seen {
  std::string title, prompt, defaultValue, shownAfterTyping;
  int columns = 0, maxSize = 0, password = 0, editType = -1, asked = 0;
  bool fileEditor = false, editorInsideBox = false;
  PT centre = 0;
  // The layout: the box's inside, the title strip and body heights, the frame and the field.
  int left = 0, outsideLeft = 0, outsideRight = 0, top = 0, width = 0, height = 0, outsideTop = 0, titleH = 0, titleW = 0, bodyH = 0, bodyW = 0;
  int frameTop = 0, frameW = 0, frameH = 0, fieldW = 0, fieldH = 0;
  PT frameCentre = 0, fieldCentre = 0;
};
Seen seen;
std::string typed;
bool pressReturn = true;
present::HeadlessPresenter* g_screen = nullptr;

EditBox* shownBox() { return layertest::shown_front<EditBox>(); }

// Asked once per wait of the field: the first time it types the whole text and ends the edit.
void scriptedUser() {
  if (seen.asked++) {
    ADD_FAILURE() << "the edit asked for more input than the script holds";
    std::abort();
  }
  EditBox* box = shownBox();
  ASSERT_NE(box, nullptr);
  StringEdit* e = box->editor();
  seen.title = box->title();
  seen.prompt = box->prompt();
  seen.defaultValue = e->str();
  seen.columns = box->columns();
  seen.maxSize = e->maxSize();
  seen.password = e->passwordMode();
  seen.centre = box->outsideCenter();
  seen.left = box->left();
  seen.outsideLeft = box->outsideLeft();
  seen.outsideRight = box->outsideRight();
  seen.top = box->top();
  seen.width = box->width();
  seen.height = box->height();
  seen.outsideTop = box->outsideTop();
  seen.titleH = box->titleLayer()->outsideHeight();
  seen.titleW = pt_x(box->titleLayer()->defaultExtent()) + 2 * box->titleLayer()->borderWidth();
  seen.bodyH = box->applicationLayer()->outsideHeight();
  seen.bodyW = box->applicationLayer()->frontLayerCount() ? box->applicationLayer()->outsideWidth() : 0;
  seen.frameTop = box->editorFrame()->outsideTop();
  seen.frameW = box->editorFrame()->outsideWidth();
  seen.frameH = box->editorFrame()->outsideHeight();
  seen.frameCentre = box->editorFrame()->center();
  seen.fieldW = e->outsideWidth();
  seen.fieldH = e->outsideHeight();
  seen.fieldCentre = e->outsideCenter();
  seen.editorInsideBox = box->editorFrame()->containsRect(e) && box->containsRect(box->editorFrame());
  if (e->is<FNameEdit>()) {
    seen.fileEditor = true;
    seen.editType = static_cast<FNameEdit*>(e)->editType();
  }
  auto& screen = *g_screen;
  // The whole default is selected at the start: the first key replaces it.
  for (char c : typed) screen.press(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  screen.press(pressReturn ? win::VK_RETURN : win::VK_ESCAPE);
}

class InputDialogs : public layertest::LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    g_screen = &screen;
    modalInputSource = &scriptedUser;
    modalServeBetweenEvents = [] {};
    gp_backgroundModeFlag = 0;
    savedCentre = desktop_services.displayCenter;
    desktop_services.displayCenter = [] { return uint32_t(pt_make(200, 150)); };
    pressReturn = true;
    typed.clear();
    seen = Seen{};
  }
  void TearDown() override {
    modalInputSource = nullptr;
    modalServeBetweenEvents = nullptr;
    gp_backgroundModeFlag = 0;
    desktop_services.displayCenter = savedCentre;
    EXPECT_EQ(shownBox(), nullptr) << "the box is gone";
    LayerFixture::TearDown();
  }
  void ask(void (*call)(InputDialogs*)) {
    seen = Seen{};
    call(this);
  }
  uint32_t (*savedCentre)() = nullptr;
  char out[128];
};

TEST_F(InputDialogs, EachKindHasItsTitleAndEditorAndTakesTheTypedKeys) {
  struct Case {
    int kind;
    const char *title, *prompt, *defaultText;
    int max;
    const char *keys, *result, *title_seen, *shownAfter;
    int password;
    bool file;
  } cases[] = {
      {INPUT_NUMBER, "Enter Number", "Radius:", "3", 10, "125", "125", "Enter Number", "125", 0, false},
      {INPUT_PASSWORD, "Enter Password", "Password:", "", 12, "secret", "secret", "Enter Password", "******", 1, false},
      {INPUT_FILE_NAME, "Enter File Name", "Save as:", "run", 20, "run7", "run7", "Enter File Name", "run7", 0, true},
      {INPUT_DIRECTORY_NAME, "Enter Directory Name", "", "", 20, "d", "d", "Enter Directory Name", "d", 0, true},
      {7, "", "", "", 5, "ab", "ab", "Enter Text", "ab", 0, false},
      {INPUT_TEXT, "Lot", "Lot number", "x", 5, "", "x", "Lot", "x", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title_seen);
    typed = c.keys;
    seen = Seen{};
    getInputFromUser(c.kind, c.title, c.prompt, c.defaultText, c.max, out, nullptr);
    EXPECT_STREQ(out, c.result);
    EXPECT_EQ(userAbortFlag, 0);
    EXPECT_EQ(seen.asked, 1);
    EXPECT_EQ(seen.title, c.title_seen);
    EXPECT_EQ(seen.prompt, c.prompt);
    EXPECT_EQ(seen.defaultValue, c.defaultText);
    EXPECT_EQ(seen.columns, c.max);
    EXPECT_EQ(seen.maxSize, c.max);
    EXPECT_EQ(seen.password, c.password);
    EXPECT_EQ(seen.fileEditor, c.file);
    if (c.file) {
      EXPECT_EQ(seen.editType, 0);
    }
    EXPECT_EQ(seen.centre, pt_make(200, 150));
    EXPECT_TRUE(seen.editorInsideBox);
  }
}

// Title strip, prompt and a frame with 40 pixels around the field, stacked and as wide as the
// widest of them; a box asked for beside a layer hangs below it.
TEST_F(InputDialogs, TheBoxStacksTitlePromptAndFramedFieldAndHangsBelowItsLayer) {
  Layer* lamp = probe(root, 150, 20, 100, 20, layertest::kRed);
  struct Case {
    const char* prompt;
    int max;
  } cases[] = {{"", 4}, {"Lot number:", 12}, {"A prompt far wider than the field and the title strip", 6},
               {"", 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    seen = Seen{};
    typed = "1";
    getTextFromUser(c.prompt, "", c.max, out, lamp);
    ASSERT_EQ(seen.asked, 1);
    const bool prompted = *c.prompt != 0;
    const int y = seen.titleH + 2 + (prompted ? seen.bodyH : 0);
    EXPECT_EQ(seen.width, std::max({seen.titleW, prompted ? seen.bodyW : 0, seen.fieldW + 40}));
    EXPECT_EQ(seen.height, y + seen.fieldH + 40);
    EXPECT_EQ(seen.frameTop, seen.top + y);
    EXPECT_EQ(seen.frameW, seen.width);
    EXPECT_EQ(seen.frameH, seen.fieldH + 40);
    EXPECT_LE(std::abs(pt_x(seen.fieldCentre) - pt_x(seen.frameCentre)), 1);
    EXPECT_LE(std::abs(pt_y(seen.fieldCentre) - pt_y(seen.frameCentre)), 1);
    EXPECT_EQ(seen.outsideTop, lamp->adjacentBottom());
    // Centred under the lamp, unless that would put it past the left or right of the desktop.
    const int half = (seen.outsideRight - seen.outsideLeft + 1) / 2;
    if (lamp->centerX() - half >= root->outsideLeft() && lamp->centerX() + half <= root->outsideRight())
      EXPECT_LE(std::abs(pt_x(seen.centre) - lamp->centerX()), 1);
    else
      EXPECT_TRUE(seen.outsideLeft == root->outsideLeft() || seen.outsideRight == root->outsideRight());
  }
}

TEST_F(InputDialogs, LengthIsCappedAndEscapeSetsTheAbortFlag) {
  // The field takes no more than its maximum: the extra keys are refused as they come.
  typed = std::string(100, '7');
  getTextFromUser("", "", 200, out, nullptr);
  EXPECT_EQ(seen.columns, 80);
  EXPECT_EQ(std::string(out), std::string(80, '7'));

  // A default longer than a file name may be is cut before it is offered.
  seen = Seen{};
  typed = "";
  getFileNameFromUser("Save as:", "a_default_name_longer_than_twenty", out, nullptr);
  EXPECT_EQ(seen.defaultValue, "a_default_name_longe");
  EXPECT_STREQ(out, "a_default_name_longe");

  seen = Seen{};
  pressReturn = false;
  typed = "99";
  getTextFromUser("", "keep", 10, out, nullptr);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_STREQ(out, "keep");

  // Nothing to ask into: no box, but the flag is cleared.
  seen = Seen{};
  getTextFromUser("", "", 0, out, nullptr);
  EXPECT_EQ(userAbortFlag, 0);
  EXPECT_EQ(seen.asked, 0);
}

TEST_F(InputDialogs, KeysTypedBeforeTheBoxAppearedAreNotTakenAsInput) {
  screen.press('5');
  screen.press(win::VK_RETURN);
  typed = "8";
  getNumberFromUser("", "1", 4, out, nullptr);
  EXPECT_STREQ(out, "8");
  EXPECT_EQ(seen.asked, 1);
}

TEST_F(InputDialogs, WithNobodyToAnswerNothingWaits) {
  // In the background the default stands, and the question is logged.
  gp_backgroundModeFlag = 1;
  CapturePrintf log;
  getNumberFromUser("Radius:", "3", 10, out, nullptr);
  EXPECT_STREQ(out, "3");
  EXPECT_EQ(userAbortFlag, 0);
  EXPECT_NE(log.text().find("Enter Number: Radius:"), std::string::npos) << log.text();

  // No display and no scripted input: the box ends at once as cancelled.
  gp_backgroundModeFlag = 0;
  modalInputSource = nullptr;
  log.clear();
  getTextFromUser("Lot:", "d", 10, out, nullptr);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_STREQ(out, "d");
  EXPECT_NE(log.text().find("Enter Text: Lot:"), std::string::npos) << log.text();
  EXPECT_EQ(seen.asked, 0);
}

std::string g_contractError;
void keepContractError(rt::Object*, const char* fmt, va_list args) {
  char text[512];
  vsnprintf(text, sizeof text, fmt, args);
  g_contractError += text;
}

TEST_F(InputDialogs, SizesReachTheEditorOnlyWhenItTakesThem) {
  // The single-line field takes a column count but no row count: asking for rows is a broken
  // contract reported with the class and the operation (the program's handler would end it here).
  rt::ErrorHook saved = rt::set_error_hook(keepContractError);
  g_contractError.clear();
  EditBox* box = EditBox::create();
  box->maxCols(37);
  EXPECT_EQ(box->columns(), 37);
  EXPECT_EQ(g_contractError, "");
  box->maxRows(4);
  EXPECT_EQ(g_contractError, "Class : |EditBox|\nMethod: |maxRows:|\nThe editor does not respond to this message");
  g_contractError.clear();
  box->editor(nullptr);
  box->maxCols(5);
  EXPECT_NE(g_contractError.find("The editor does not respond to this message"), std::string::npos);
  rt::set_error_hook(saved);
  box->deleteBox();
}

}  // namespace
}  // namespace input_dialogs_test

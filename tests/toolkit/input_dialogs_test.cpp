// The input boxes with a scripted user.
#include "toolkit/input_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "toolkit/edit_box.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/controls/string_edit.h"

namespace {

// What the scripted user saw, and what it types next.
struct Seen {
  std::string title, prompt, defaultValue, shownAfterTyping;
  int columns = 0, maxSize = 0, password = 0, editType = -1;
  bool fileEditor = false;
  rt::Object* hungOff = nullptr;
  PT centre = 0;
};
Seen seen;
std::string typed;
bool pressReturn = true;

bool scriptedUser(const EditBox& box, std::string* out) {
  seen = Seen{};
  seen.title = box.title();
  seen.prompt = box.prompt();
  seen.defaultValue = box.editor()->str();
  seen.columns = box.columns();
  seen.maxSize = box.editor()->maxSize();
  seen.password = box.editor()->passwordMode();
  if (box.editor()->is<FNameEdit>()) {
    seen.fileEditor = true;
    seen.editType = static_cast<FNameEdit*>(box.editor())->editType();
  }
  seen.hungOff = box.hungOff();
  seen.centre = box.centre();
  box.editor()->assignSTR(typed.c_str());
  seen.shownAfterTyping = box.editor()->shownText();
  *out = typed;
  return pressReturn;
}

class InputDialogs : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
    GpWindowFixture::SetUp();
    editBoxAnswerSource = &scriptedUser;
    savedCentre = desktop_services.displayCenter;
    desktop_services.displayCenter = [] { return uint32_t(pt_make(320, 240)); };
    pressReturn = true;
    typed.clear();
  }
  void TearDown() override {
    editBoxAnswerSource = nullptr;
    desktop_services.displayCenter = savedCentre;
    GpWindowFixture::TearDown();
  }
  uint32_t (*savedCentre)() = nullptr;
  char out[128];
};

TEST_F(InputDialogs, EachKindHasItsTitleAndEditor) {
  typed = "12.5";
  getNumberFromUser("Radius:", "3", 10, out, nullptr);
  EXPECT_STREQ(out, "12.5");
  EXPECT_EQ(userAbortFlag, 0);
  EXPECT_EQ(seen.title, "Enter Number");
  EXPECT_EQ(seen.prompt, "Radius:");
  EXPECT_EQ(seen.defaultValue, "3");
  EXPECT_EQ(seen.columns, 10);
  EXPECT_EQ(seen.centre, pt_make(320, 240));
  EXPECT_FALSE(seen.fileEditor);

  typed = "secret";
  getPasswordFromUser("Password:", "", 12, out, nullptr);
  EXPECT_EQ(seen.title, "Enter Password");
  EXPECT_EQ(seen.password, 1);
  EXPECT_EQ(seen.shownAfterTyping, "******");
  EXPECT_STREQ(out, "secret");

  typed = "run_01";
  auto* layer = rt::make<rt::Object>();
  getFileNameFromUser("Save as:", "a_default_name_longer_than_twenty", out, layer);
  EXPECT_EQ(seen.title, "Enter File Name");
  EXPECT_TRUE(seen.fileEditor);
  EXPECT_EQ(seen.editType, 0);
  EXPECT_EQ(seen.maxSize, 20);
  EXPECT_EQ(seen.defaultValue, "a_default_name_longe");
  EXPECT_EQ(seen.hungOff, layer);
  layer->free();

  getDirectoryNameFromUser("", "", out, nullptr);
  EXPECT_EQ(seen.title, "Enter Directory Name");
  EXPECT_TRUE(seen.fileEditor);
  EXPECT_EQ(seen.prompt, "");

  getInputFromUser(7, "", "", "", 5, out, nullptr);
  EXPECT_EQ(seen.title, "Enter Text");
  getInputFromUser(INPUT_TEXT, "Lot", "", "", 5, out, nullptr);
  EXPECT_EQ(seen.title, "Lot");
}

TEST_F(InputDialogs, LengthIsCappedAndEscapeSetsTheAbortFlag) {
  typed = std::string(100, 'x');
  getTextFromUser("", "", 200, out, nullptr);
  EXPECT_EQ(seen.columns, 80);
  EXPECT_EQ(std::string(out), std::string(80, 'x'));

  pressReturn = false;
  typed = "ignored";
  getTextFromUser("", "keep", 10, out, nullptr);
  EXPECT_EQ(userAbortFlag, 1);

  // Nothing to ask into: no box, but the flag is cleared.
  seen = Seen{};
  getTextFromUser("", "", 0, out, nullptr);
  EXPECT_EQ(userAbortFlag, 0);
  EXPECT_EQ(seen.title, "");

  // Nobody to answer: the box ends as cancelled.
  editBoxAnswerSource = nullptr;
  getTextFromUser("", "d", 10, out, nullptr);
  EXPECT_EQ(userAbortFlag, 1);
}

}  // namespace

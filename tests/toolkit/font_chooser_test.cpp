// The colour and font choosers with a scripted user: font descriptions read and written back,
// a choice that does not fit its buffer, the failure boxes and the user's own colours.
#include "toolkit/choosers/font_chooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace font_chooser_test {
namespace {

using namespace fdlg;

// Stands in for the person at the dialog. Each override counts its call and hands the request to a
// replaceable function, whose bool is the answer and whose second argument carries the error code.
// Only font has a default; color starts empty, so a test that gets as far as chooseColor must set
// it first, or the call throws std::bad_function_call.
struct Scripted : ChooserUser {
  std::function<bool(FontRequest&, uint32_t&)> font = [](FontRequest& r, uint32_t&) {
    r.chosen = r.start;  // confirmed unchanged
    return true;
  };
  std::function<bool(ColorRequest&, uint32_t&)> color;
  std::vector<std::string> boxes;
  int fontCalls = 0, colorCalls = 0;
  FontRequest lastFont;

  bool chooseColor(ColorRequest& r, uint32_t& e) override {
    ++colorCalls;
    return color(r, e);
  }
  bool chooseFont(FontRequest& r, uint32_t& e) override {
    ++fontCalls;
    // Copied before the script runs, so lastFont shows the request as the chooser passed it,
    // without what the script then puts into chosen.
    lastFont = r;
    return font(r, e);
  }
  void message(const std::string& text) override { boxes.push_back(text); }
};

// Registers its own Scripted before each test. TearDown takes it out again because setChooserUser
// is given the address of a member that dies with the fixture.
struct ChooserTest : testing::Test {
  Scripted user;
  void SetUp() override { setChooserUser(&user); }
  void TearDown() override { setChooserUser(nullptr); }
};

// The signed number after "(" is the size, and the letters after it set flags in either case,
// except that v and V differ: "Helv(10v)" gives angle -900 and "Courier New(14oV)" gives 900. A
// size of 0 or a missing one leaves every flag at 0, as "Times(0BI)" shows.
TEST(FontDescription, ReadsNameSizeAndFlagLetters) {
  const struct {
    const char* text;
    const char* name;
    int32_t size, underline, italic, bold, strikeOut, angle;
  } cases[] = {
      {"Arial(-12BIU)", "Arial", -12, 1, 1, 1, 0, 0},
      {"Helv(10v)", "Helv", 10, 0, 0, 0, 0, -900},
      {"Courier New(14oV)", "Courier New", 14, 0, 0, 0, 1, 900},
      {"Times(9xbq)", "Times", 9, 0, 0, 1, 0, 0},  // other letters are skipped
      {"Arial(-8iuO)", "Arial", -8, 1, 1, 0, 1, 0},  // the other case of each letter
      {"Times(9)b", "Times", 9, 0, 0, 0, 0, 0},     // nothing after ")"
      {"Times(0BI)", "Times", 0, 0, 0, 0, 0, 0},    // no size: no flags either
      {"Times(BI)", "Times", 0, 0, 0, 0, 0, 0},
      {"Plain", "Plain", 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    FontDescription d;
    d.bold = 7;  // whatever was there goes
    win_font_description_parse(c.text, d);
    EXPECT_EQ(d.name, c.name) << c.text;
    EXPECT_EQ(d.size, c.size) << c.text;
    EXPECT_EQ(d.underline, c.underline) << c.text;
    EXPECT_EQ(d.italic, c.italic) << c.text;
    EXPECT_EQ(d.bold, c.bold) << c.text;
    EXPECT_EQ(d.strikeOut, c.strikeOut) << c.text;
    EXPECT_EQ(d.angle, c.angle) << c.text;
  }
}

// The text is parsed, offered to the chooser, confirmed and written again from the chosen record,
// so the letters come back in a fixed order and not as typed: u, i, b, o, then v or V. "Courier
// New(14VOB)" therefore returns as "Courier New(14boV)".
TEST_F(ChooserTest, AnUnchangedFontComesBackInTheWritersLetterOrder) {
  const std::pair<const char*, const char*> trips[] = {
      {"Arial(-12BIU)", "Arial(-12uib)"},
      {"Helv(10v)", "Helv(10v)"},
      {"Courier New(14VOB)", "Courier New(14boV)"},
      {"M\xC3\xBCnchen Sans(11i)", "M\xC3\xBCnchen Sans(11i)"},
  };
  for (const auto& [in, out] : trips) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", in);
    // buf is both the starting description and the place for the result.
    ASSERT_EQ(win_choose_font(buf, sizeof buf), 1) << in;
    EXPECT_STREQ(buf, out);
  }
  // What the chooser was given for the last one.
  EXPECT_EQ(user.lastFont.start.weight, 400);
  EXPECT_EQ(user.lastFont.start.italic, 1);
  EXPECT_EQ(user.lastFont.flags, 0x149u);
  EXPECT_EQ(user.lastFont.color, 0xFFFFFFu);
  EXPECT_EQ(user.lastFont.fontType, 0x2000u);
  // B arrives as weight 700 where the plain font above had 400, and v arrives as -900 in
  // escapement and orientation alike.
  std::string bold = "Arial(-12Bv)";
  ASSERT_EQ(chooseFont(bold), 1);
  EXPECT_EQ(user.lastFont.start.weight, 700);
  EXPECT_EQ(user.lastFont.start.escapement, -900);
  EXPECT_EQ(user.lastFont.start.orientation, -900);
}

TEST_F(ChooserTest, TheChosenWeightAndOrientationGiveTheirLettersAtTheirEdges) {
  // Bold from weight 600 up; V above 0 tenths of a degree, v below it.
  const struct {
    int32_t weight, orientation;
    const char* text;
  } cases[] = {
      {599, 0, "Helv(10)"}, {600, 0, "Helv(10b)"}, {601, 1, "Helv(10bV)"}, {400, -1, "Helv(10v)"},
  };
  for (const auto& c : cases) {
    // Everything but weight and orientation is kept from the start, so a changed letter can come
    // only from these two. The row {601, 1} crosses both edges at once and gives "bV".
    user.font = [&c](FontRequest& r, uint32_t&) {
      r.chosen = r.start;
      r.chosen.weight = c.weight;
      r.chosen.orientation = c.orientation;
      return true;
    };
    char buf[32] = "Helv(10)";
    ASSERT_EQ(win_choose_font(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, c.text);
  }
  // The four cases above have already raised the counter, so the checks below compare with this
  // value. Length -1 is refused before the chooser is called, while length 1 is refused only when
  // the result is to be written; buf stays as it was both times.
  const int calls = user.fontCalls;
  char buf[32] = "Helv(10)";
  EXPECT_EQ(win_choose_font(buf, -1), 0);
  EXPECT_EQ(user.fontCalls, calls);  // nothing shown
  EXPECT_EQ(win_choose_font(buf, 1), 0);
  EXPECT_EQ(user.fontCalls, calls + 1);  // shown, but nothing fits one character
  EXPECT_STREQ(buf, "Helv(10)");
}

TEST_F(ChooserTest, AFaceNameIsCutToItsRecordWithoutSplittingACharacter) {
  // 30 letters and two characters of two bytes make 34 bytes. A cut at 31 would keep half of the
  // first é, so the cut goes back to 30 and both are dropped.
  std::string longName(30, 'a');
  longName += "\xC3\xA9\xC3\xA9";  // the 31st byte falls inside the first é
  std::string d = longName + "(10)";
  ASSERT_EQ(chooseFont(d), 1);
  EXPECT_EQ(user.lastFont.start.faceName, std::string(30, 'a'));
  // The description is written from the shortened record, so the caller's own string loses the
  // tail too.
  EXPECT_EQ(d, std::string(30, 'a') + "(10)");
}

TEST_F(ChooserTest, AChoiceTooLongForItsBufferIsReportedNotLost) {
  user.font = [](FontRequest& r, uint32_t&) {
    r.chosen = r.start;
    r.chosen.faceName = "Bookman";
    r.chosen.weight = 700;
    return true;
  };
  // Twelve characters, so a buffer length of 12 fails and needed reports 13, the NUL included.
  const std::string chosen = "Bookman(10b)";
  char buf[32] = "Arial(10)";
  int needed = 0;
  EXPECT_EQ(win_choose_font(buf, int(chosen.size()), &needed), 0);  // no room for the NUL
  EXPECT_STREQ(buf, "Arial(10)");
  EXPECT_EQ(needed, int(chosen.size()) + 1);
  // The reported length is enough for a second try. The first one left buf alone, so the chooser
  // starts from "Arial(10)" again.
  EXPECT_EQ(win_choose_font(buf, needed), 1);
  EXPECT_EQ(buf, chosen);
  std::string any = "Arial(10)";
  EXPECT_EQ(chooseFont(any), 1);  // a string always has room
  EXPECT_EQ(any, chosen);

  int calls = user.fontCalls;
  EXPECT_EQ(win_choose_font(buf, 0), 0);
  EXPECT_EQ(user.fontCalls, calls);  // nothing shown
}

TEST_F(ChooserTest, FailuresShowTheirTextAndACancelShowsNothing) {
  // Code 0 is a cancel and shows no box. Codes 1 to 11, 0x2001, 0x2002 and 0xFFFF have their own
  // text; the neighbours 12, 0x2000, 0x2003 and 0xFFFE check that the ranges end where they
  // should.
  const std::pair<uint32_t, const char*> cases[] = {
      {0, nullptr},
      {1, "Invalid structure size passed to Common Dialog."},
      {2, "Failure initializing Common Dialog."},
      {3, "Failure finding custom template for Common Dialog."},
      {4, "Instance handle not passed to Common Dialog."},
      {5, "Failure loading specified string."},
      {6, "Failure finding specified resource."},
      {7, "Failure loading specified resource."},
      {8, "Failure locking specified resource."},
      {9, "Failure allocating memory for internal Common Dialog structure."},
      {10, "Failure locking memory for internal Common Dialog structure."},
      {11, "No hook function passed to Common Dialog but ENABLEHOOK\n\r was passed as a flag."},
      {12, "Unknown error."},
      {0x2000, "Unknown error."},
      {0x2003, "Unknown error."},
      {0xFFFE, "Unknown error."},
      {0x2001, "No fonts exist."},
      {0x2002, "Font max size specified is smaller than min size."},
      {0xFFFF, "Creation of Common Dialog failed on call to DialogBox()."},
  };
  for (const auto& [code, text] : cases) {
    // boxes grows over the whole test, so it is emptied for each case to let the size check see
    // one call only.
    user.boxes.clear();
    // The init-capture makes a copy of code, since C++17 does not let a lambda capture a
    // structured binding by its plain name.
    user.font = [code = code](FontRequest&, uint32_t& e) {
      e = code;
      return false;
    };
    char buf[32] = "Arial(10)";
    EXPECT_EQ(win_choose_font(buf, 32), 0);
    EXPECT_STREQ(buf, "Arial(10)");
    if (text) {
      ASSERT_EQ(user.boxes.size(), 1u) << code;
      EXPECT_EQ(user.boxes[0], text);
    } else {
      EXPECT_TRUE(user.boxes.empty());
    }
  }
}

TEST_F(ChooserTest, ColourStartsGreyAndTheUsersOwnColoursStayForTheRun) {
  uint16_t r = 0, g = 0, b = 0;
  // One null pointer is enough to be refused before the chooser is called: color is still empty
  // here, and colorCalls is 2 after the two real calls below.
  EXPECT_EQ(win_choose_color(&r, nullptr, &b), 0);
  std::vector<uint32_t> starts, firstCustom, flags;
  user.color = [&](ColorRequest& q, uint32_t&) {
    starts.push_back(q.start);
    flags.push_back(q.flags);
    // Read before the next line overwrites it, so the second call records what the first one
    // stored: 0xFFFFFF, then 0x123456.
    firstCustom.push_back((*q.custom)[3]);
    (*q.custom)[3] = 0x123456;
    // Red is the lowest byte, so this value comes back as r 0x11, g 0x88 and b 0xCC.
    q.chosen = 0x00CC8811;
    return true;
  };
  ASSERT_EQ(win_choose_color(&r, &g, &b), 1);
  EXPECT_EQ(r, 0x11);
  EXPECT_EQ(g, 0x88);
  EXPECT_EQ(b, 0xCC);
  ASSERT_EQ(win_choose_color(&r, &g, &b), 1);
  EXPECT_EQ(user.colorCalls, 2);
  // The second call starts grey as well, although r, g and b then hold the colour chosen before:
  // they are used for output only.
  EXPECT_EQ(starts, (std::vector<uint32_t>{0x808080, 0x808080}));
  EXPECT_EQ(flags, (std::vector<uint32_t>{0x13, 0x13}));
  EXPECT_EQ(firstCustom, (std::vector<uint32_t>{0xFFFFFF, 0x123456}));
  // Returning false with code 0 is a cancel here too, so no box may appear.
  user.color = [](ColorRequest&, uint32_t& e) {
    e = 0;
    return false;
  };
  EXPECT_EQ(win_choose_color(&r, &g, &b), 0);
  EXPECT_TRUE(user.boxes.empty());
  // A failure of the colour chooser shows its text like the font chooser's.
  user.color = [](ColorRequest&, uint32_t& e) {
    e = 0xFFFF;
    return false;
  };
  EXPECT_EQ(win_choose_color(&r, &g, &b), 0);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0], "Creation of Common Dialog failed on call to DialogBox().");
}

}  // namespace
}  // namespace font_chooser_test

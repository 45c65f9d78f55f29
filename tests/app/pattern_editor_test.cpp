// The pattern editor on the simulated stage, worked through its items and buttons as a user
// would (values entered into the items, buttons pushed, dialogs answered with keys): the layouts
// of the three pattern types, the units shown, each item's checks and messages, which edits ask
// the completion question, the origin and load commands, files, map windows, runs, the position
// list with its rows and the position editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/file_manager/file_manager.h"
#include "app/pattern/sc_pat_map.h"
#include "app/pattern/sc_pat_map_stat.h"
#include "app/pattern/sc_pattern.h"
#include "app/pattern/sc_pattern_editor.h"
#include "app/pattern/sc_pos_list.h"
#include "core/errors.h"
#include "hardware/sc_position.h"
#include "instrument/motion/motion.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/coop_layer.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/graphics/font.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/display/cursor.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/modal_script.h"
#include "script_run.h"
#include "support/heard_aspects.h"
#include "support/rt_errors.h"
#include "support/run_shell.h"
#include "toolkit/platform/gp_print_host.h"
#include "stage_rig.h"
#include "results/numeric/limits_status_mgr.h"
#include "runtime/class_def.h"

// A result that failed above its limits, as the limits status manager reads one.
class PatternTestFailedResult : public rt::Object {
  TS_OBJECT(PatternTestFailedResult)
 public:
  const char* labelSTR() const { return "PV"; }
  int32_t limitsState() const { return 2; }
};
TS_CLASS(PatternTestFailedResult, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("labelSTR", labelSTR),
         TS_OP("limitsState", limitsState));

namespace pattern_editor_test {

namespace {

using namespace stage_rig;
using E = SCPatternEditor;

constexpr double kCountsPerInch = 100000;

class PatternEditorTest : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    rig = std::make_unique<Rig>();
    if (gp_isInitialized()) gp_shutdown();
    ModalScriptFixture::SetUp();
    rig->configure();
    rig->home();
    rt::Object* e = rig->app->createSCPatternEditor();
    ASSERT_TRUE(e && e->isKindOf(E::staticClass()));
    ed = static_cast<E*>(e);
  }
  void TearDown() override {
    ModalScriptFixture::TearDown();
    rig.reset();
  }
  NumEdit* num(int item) { return static_cast<NumEdit*>(ed->item(item)->value()); }
  // What the item shows, blanks aside.
  std::string shown(int item) {
    std::string s = static_cast<StringLayer*>(ed->item(item)->value())->str();
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }
  std::string label(int item) { return ed->item(item)->getLabel1STR(); }
  std::string unit(int item) { return ed->item(item)->getLabel2STR(); }
  // The user enters a number (clear: empties the item), as an accepted entry reaches the field.
  void enter(int item, double v) { num(item)->assignSTR(num_exact_text(v).c_str()); }
  void clear(int item) { num(item)->assignSTR(""); }
  // The next dialog's text is kept, then it is answered with the key.
  void answer(std::string* text, int vk) {
    then([this, text, vk] {
      if (MsgBox* box = layertest::shown_front<MsgBox>()) *text = box->messageText();
      screen.press(vk);
    });
  }
  void load(const std::string& text) {
    const std::string path = rig->dir / "p.pat";
    std::ofstream(path) << text;
    rt::CharString* why = ed->loadPatternFrom(path.c_str());
    ASSERT_EQ(why, nullptr) << why->str();
  }
  void interrupt() { ed->curState().posAryIndex = 2; }
  // The user clicks a cell of the status window (opened with "View Pos" when it is not showing).
  void clickStatusCell(uint32_t pt) {
    if (!ed->getPosStatusVw() || !ed->getPosStatusVw()->visible()) ed->userPushed(ed->button(E::kViewPosBtn));
    SCPatMapStat* w = ed->getPosStatusVw();
    ASSERT_TRUE(w && w->visible());
    const gpEvent saved = gp_currentEvent;
    gp_currentEvent.position = w->mapLayer()->asAbsolute(w->gridPtToPixel(pt));
    w->gotoPosition();
    gp_currentEvent = saved;
  }
  std::unique_ptr<Rig> rig;
  E* ed = nullptr;
};

TEST_F(PatternEditorTest, TheTypeButtonCyclesTheThreeLayouts) {
  EXPECT_STREQ(static_cast<StdLayer2*>(ed)->str(), "Pattern Editor (Rect)");
  EXPECT_EQ(label(E::kRowsOrCircs), "       Num Rows: ") << "15 characters right-aligned between blanks";
  EXPECT_EQ(ed->getUpperLayer(), static_cast<Layer*>(ed->item(E::kRowsOrCircs)->backLayer()));
  const char* titles[] = {"Pattern Editor (Circ)", "Pattern Editor (Free Rect)", "Pattern Editor (Rect)"};
  for (const char* t : titles) {
    ed->userPushed(ed->button(E::kTypeBtn));
    EXPECT_STREQ(static_cast<StdLayer2*>(ed)->str(), t);
    EXPECT_STREQ(ed->button(E::kTypeBtn)->str(), std::string(t).substr(16, std::string(t).size() - 17).c_str());
    if (ed->patternType() == 2) {
      EXPECT_EQ(label(E::kRowsOrCircs), "    Num Circles: ");
      EXPECT_EQ(label(E::kColSpace), "       Radius 2: ");
      for (int i = E::kSecRows; i <= E::kRectOriginLoc; ++i) {
        EXPECT_EQ(label(i), std::string(17, ' ')) << i;
        EXPECT_FALSE(ed->item(i)->isEnabled()) << i;
        EXPECT_EQ(shown(i), "") << i;
      }
    }
    if (ed->patternType() == 3) {
      EXPECT_EQ(ed->getUpperLayer(), static_cast<Layer*>(ed->getPosLister()));
    }
  }
  EXPECT_EQ(ed->getUpperLayer(), static_cast<Layer*>(ed->item(E::kRowsOrCircs)->backLayer()));
  EXPECT_TRUE(ed->item(E::kSecRows)->isEnabled());
}

// What each number item takes as the user types it: each range at and just past both ends, an
// empty entry where one is allowed; and the formats the values are shown in.
TEST_F(PatternEditorTest, EachNumberItemTakesItsRange) {
  struct Case {
    int item;
    const char* text;
    bool ok;
  } cases[] = {
      {E::kRowsOrCircs, "", false},        {E::kColsOrRads, "", false},
      {E::kRowSpace, "0", true},           {E::kRowSpace, "-0.0001", false},   {E::kRowSpace, "9999.999", true},
      {E::kRowSpace, "10000", false},      {E::kRowSpace, "", false},          {E::kColSpace, "10000", false},
      {E::kColSpace, "0", true},           {E::kSecRows, "", true},            {E::kSecRows, "1", false},
      {E::kSecRows, "2", true},            {E::kSecRows, "99", true},          {E::kSecRows, "100", false},
      {E::kSecCols, "1", false},           {E::kSecCols, "100", false},        {E::kSecCols, "2", true},
      {E::kSecRowSpace, "0", false},       {E::kSecRowSpace, "0.001", true},   {E::kSecRowSpace, "10000", false},
      {E::kSecRowSpace, "", true},         {E::kSecColSpace, "0", false},      {E::kSecColSpace, "9999", true},
      {E::kOriginX, "-1000", false},       {E::kOriginX, "-999.999", true},    {E::kOriginX, "999.999", true},
      {E::kOriginX, "1000", false},        {E::kOriginX, "", false},           {E::kOriginY, "1000", false},
      {E::kOriginY, "", false},            {E::kLoadX, "", true},              {E::kLoadX, "-1000", false},
      {E::kLoadY, "1000", false},          {E::kLoadY, "", true},              {E::kRotation, "", true},
      {E::kRotation, "-999.9", true},      {E::kRotation, "1000", false},      {E::kRotation, "-1000", false},
      {E::kPrePause, "0", true},           {E::kPrePause, "-0.01", false},     {E::kPrePause, "100000", true},
      {E::kPrePause, "", false},           {E::kPostPause, "-0.01", false},    {E::kPostPause, "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(num(c.item)->isValidSTR(c.text) != 0, c.ok) << c.item << " '" << c.text << "'";
  for (int i : {E::kRowsOrCircs, E::kColsOrRads, E::kSecRows, E::kSecCols}) EXPECT_STREQ(num(i)->formatSTR(), "%8.0f") << i;
  for (int i : {E::kPrePause, E::kPostPause}) EXPECT_STREQ(num(i)->formatSTR(), "%11.2f") << i;
  EXPECT_STREQ(num(E::kRotation)->formatSTR(), "%12.4f");
  for (int b = 0; b < E::kBtns; ++b) {
    EXPECT_EQ(ed->button(b)->width(), 132) << b;
    EXPECT_EQ(ed->button(b)->height(), 30) << b;
  }
}

// A scripted edit restricts the editor by a mask of buttons: 0xB80 is Edit Pos, Save, Resave,
// Load and View Pos; the other buttons stay as they were.
TEST_F(PatternEditorTest, ButtonMasksActivateAndDeactivateTheirButtons) {
  ed->deactivateButtons(0xB80);
  for (int b = 0; b < E::kBtns; ++b) {
    const bool masked = b == E::kEditPosBtn || b == E::kSaveBtn || b == E::kResaveBtn || b == E::kLoadBtn || b == E::kViewPosBtn;
    EXPECT_EQ(ed->button(b)->activated() != 0, !masked && b != E::kBlankBtn) << b;
  }
  ed->activateButtons(0xB80);
  for (int b = 0; b < E::kBtns; ++b) EXPECT_EQ(ed->button(b)->activated() != 0, b != E::kBlankBtn) << b;
}

// English display units show every length in inches with five decimals; the stored values stay.
TEST_F(PatternEditorTest, UnitsChangeWhatIsShownNotWhatIsStored) {
  load("Type Rect\nNumRows 2\nNumCols 3\nRowSpc 10\nColSpc 12.7\nOriginX 25.4\nOriginY -5\nLoadX 1\nLoadY 2\n");
  EXPECT_EQ(shown(E::kRowSpace), "10.0000");
  EXPECT_EQ(unit(E::kRowSpace), "mm ");
  app_cells::setKey(rig->app, "P_PATTERN_UNITS", 1);
  ed->changeUnitSystem();
  EXPECT_EQ(shown(E::kRowSpace), "0.39370");
  EXPECT_EQ(shown(E::kColSpace), "0.50000");
  EXPECT_EQ(shown(E::kOriginX), "1.00000");
  EXPECT_EQ(shown(E::kOriginY), "-0.19685");
  EXPECT_EQ(shown(E::kLoadY), "0.07874");
  for (int i : {E::kRowSpace, E::kColSpace, E::kOriginX, E::kOriginY, E::kLoadX, E::kLoadY}) EXPECT_EQ(unit(i), "in ") << i;
  EXPECT_EQ(unit(E::kRotation), "deg");
  EXPECT_FLOAT_EQ(ed->curPattern()->rowSpcOrRad1, 10) << "stored in millimetres";
  // One inch typed into the millimetre pattern.
  enter(E::kRowSpace, 1);
  EXPECT_FLOAT_EQ(ed->curPattern()->rowSpcOrRad1, 25.4f);
}

// Each item's checks: the refused entries show their message and the pattern's value again.
TEST_F(PatternEditorTest, CountsOutsideTheirLimitsAreRefused) {
  struct Case {
    int type, item;
    double typed;
    const char* message;
  };
  const Case cases[] = {
      {1, E::kRowsOrCircs, 0, " Too few rows (minimum is 1). "},
      {1, E::kRowsOrCircs, 1000, " Too many rows (maximum is 999). "},
      {1, E::kColsOrRads, 0, " Too few columns (minimum is 1). "},
      {2, E::kRowsOrCircs, 11, " Too many circles (maximum is 10). "},
      {2, E::kColsOrRads, 25, " Too many radials (maximum is 24). "},
  };
  for (const Case& c : cases) {
    ed->selectPatternType(c.type);
    const uint32_t before = c.item == E::kRowsOrCircs ? ed->curPattern()->numRowsOrCircles : ed->curPattern()->numColsOrRadials;
    std::string text;
    answer(&text, win::VK_RETURN);
    enter(c.item, c.typed);
    EXPECT_EQ(text, c.message);
    const uint32_t after = c.item == E::kRowsOrCircs ? ed->curPattern()->numRowsOrCircles : ed->curPattern()->numColsOrRadials;
    EXPECT_EQ(after, before) << c.message;
    EXPECT_EQ(shown(c.item), std::to_string(before)) << "the pattern's count shown again";
  }
  ed->selectPatternType(1);
  enter(E::kRowsOrCircs, 999);
  enter(E::kColsOrRads, 999);
  EXPECT_EQ(sc_pat_num_positions(*ed->curPattern()), 998001u) << "999 x 999 is allowed";
  EXPECT_EQ(ed->curPattern()->map.size(), 999u);
  std::string text;
  answer(&text, win::VK_RETURN);
  enter(E::kColsOrRads, 1000);
  EXPECT_EQ(text, " Too many columns (maximum is 999). ");
  // The largest counts of a circular grid are taken.
  ed->selectPatternType(2);
  enter(E::kRowsOrCircs, 10);
  enter(E::kColsOrRads, 24);
  EXPECT_EQ(ed->curPattern()->numRowsOrCircles, 10u);
  EXPECT_EQ(ed->curPattern()->numColsOrRadials, 24u);
  ed->selectPatternType(1);
  enter(E::kRowsOrCircs, 1);
  EXPECT_EQ(ed->curPattern()->numRowsOrCircles, 1u) << "one row is enough";
}

TEST_F(PatternEditorTest, SmallChangesEmptyItemsAndPolarlessOrigins) {
  load("Type Rect\nNumRows 2\nNumCols 2\nRowSpc 10\nColSpc 10\nRotation 5\nLoadX 1\nLoadY 2\n");
  const float before = ed->curPattern()->rowSpcOrRad1;
  enter(E::kRowSpace, 10.000005);
  EXPECT_EQ(ed->curPattern()->rowSpcOrRad1, before) << "a change under 1e-5 changes nothing";
  enter(E::kRowSpace, 10.0001);
  EXPECT_FLOAT_EQ(ed->curPattern()->rowSpcOrRad1, 10.0001f);
  enter(E::kRotation, 5.000005);
  EXPECT_EQ(ed->curPattern()->rotation, 5.0f) << "a turn under 1e-5 changes nothing";
  enter(E::kRotation, 5.0001);
  EXPECT_FLOAT_EQ(ed->curPattern()->rotation, 5.0001f);
  clear(E::kLoadX);
  EXPECT_FALSE(sc_is_set(ed->curState().setup.load.coords[SC_X])) << "a cleared load X is unset";
  clear(E::kRotation);
  EXPECT_EQ(ed->curPattern()->rotation, 0) << "a cleared rotation is 0";
  enter(E::kSecRows, 2);
  EXPECT_EQ(ed->curPattern()->secNumRows, 2u);
  clear(E::kSecRows);
  EXPECT_EQ(ed->curPattern()->secNumRows, kScPatCountNotSet) << "a cleared increment is the no-value";
  // An origin beyond what the user may type, read from a file, is shown.
  load("Type Rect\nNumRows 2\nNumCols 2\nRowSpc 10\nColSpc 10\nOriginX 1500\nOriginY 0\n");
  EXPECT_EQ(shown(E::kOriginX), "1500.0000");
}

// With an interrupted run, the guarded edits ask the completion question (No keeps the pattern and
// the run; Yes gives the run up); the others neither ask nor give the run up; refreshes never ask.
TEST_F(PatternEditorTest, WhichEditsAskTheCompletionQuestion) {
  load("Type Rect\nNumRows 2\nNumCols 2\nRowSpc 10\nColSpc 10\n");
  interrupt();
  ed->updateAll();
  app_cells::setKey(rig->app, "P_PATTERN_UNITS", 1);
  ed->changeUnitSystem();
  app_cells::setKey(rig->app, "P_PATTERN_UNITS", 2);
  ed->changeUnitSystem();
  EXPECT_EQ(ed->curState().posAryIndex, 2) << "refreshes ask nothing";

  enter(E::kPrePause, 2);
  enter(E::kPostPause, 3);
  const int8_t action = ed->curPattern()->failureAction;
  ed->runHandler(E::kPrompt);
  ed->runHandler(E::kAction);
  static_cast<StringLayer*>(ed->item(E::kStartCmd)->value())->assignSTR("echo a");
  EXPECT_EQ(ed->curState().posAryIndex, 2);
  EXPECT_FLOAT_EQ(ed->curPattern()->pauseBefore, 2);
  EXPECT_FLOAT_EQ(ed->curPattern()->pauseAfter, 3);
  EXPECT_EQ(ed->curPattern()->prompt, 1);
  EXPECT_EQ(ed->curPattern()->failureAction, (action + 1) % 3);
  EXPECT_EQ(ed->curState().setup.startCmd, "echo a");

  std::string text;
  answer(&text, win::VK_ESCAPE);  // No
  enter(E::kRowSpace, 20);
  EXPECT_NE(text.find("The pattern has not been completed."), std::string::npos) << text;
  EXPECT_FLOAT_EQ(ed->curPattern()->rowSpcOrRad1, 10);
  EXPECT_EQ(shown(E::kRowSpace), "10.0000");
  EXPECT_EQ(ed->curState().posAryIndex, 2);
  answer(&text, win::VK_ESCAPE);
  ed->userPushed(ed->button(E::kTypeBtn));
  EXPECT_EQ(ed->patternType(), 1) << "a refused type change";
  EXPECT_STREQ(ed->button(E::kTypeBtn)->str(), "Rect");
  answer(&text, win::VK_ESCAPE);
  ed->userPushed(ed->button(E::kSetOriginBtn));
  EXPECT_FALSE(sc_is_set(ed->curState().setup.origin.coords[SC_X])) << "Set Origin is guarded";
  ed->userPushed(ed->button(E::kSetLoadBtn));
  EXPECT_TRUE(sc_is_set(ed->curState().setup.load.coords[SC_X])) << "Set Load is not";
  ed->userPushed(ed->button(E::kUnsetLoadBtn));
  EXPECT_FALSE(sc_is_set(ed->curState().setup.load.coords[SC_X]));

  answer(&text, win::VK_RETURN);  // Yes
  enter(E::kRowSpace, 20);
  EXPECT_FLOAT_EQ(ed->curPattern()->rowSpcOrRad1, 20);
  EXPECT_EQ(ed->curState().posAryIndex, -1) << "the run given up";
}

// The stage's axes decide before the description is looked at: a Cartesian stage without its Y
// axis cannot run a pattern. On a polar stage an origin X given by name is the centre.
TEST_F(PatternEditorTest, TheStageAxesAndAPolarOriginByName) {
  ASSERT_EQ(rig->configure("[axis X]\n[axis Z]\n"), "");
  rig->home();
  load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 10\nColSpc 25.4\nRectOriginLoc UpperLeft\nOperation None\n");
  rt::Object* p = ed->getPattern();
  ASSERT_NE(p, nullptr);
  p->perform(rt::sel<"setSecNumRows:">, 1);  // a description fault that must not be the answer
  rt::Value why = p->perform(rt::sel<"validateState">);
  ASSERT_NE(why.obj(), nullptr);
  EXPECT_STREQ(static_cast<rt::CharString*>(why.obj())->str(), " Invalid set of axes. ");
  why.obj()->free();
  ASSERT_EQ(rig->configure("[axis X]\n[axis T]\n"), "");
  p = ed->getPattern();
  p->perform(rt::sel<"setOriginX:">, 3.0);
  p->perform(rt::sel<"setLoadX:">, 3.0);
  EXPECT_FLOAT_EQ(float(p->perform(rt::sel<"getOriginX">).dbl()), 0.0f);
  EXPECT_FLOAT_EQ(float(p->perform(rt::sel<"getLoadX">).dbl()), 3.0f);
}

// The axes each stage needs before a pattern is looked at: a Cartesian stage X and Y, a polar
// one X and T. The description's own fault is the answer only where the axes are right.
TEST_F(PatternEditorTest, TheAxesEachKindOfStageNeeds) {
  const struct {
    const char* axes;
    const char* answer;
  } rows[] = {{"[axis X]\n[axis Y]\n", " Invalid pattern secondary rows or circles "},
              {"[axis X]\n[axis Z]\n", " Invalid set of axes. "},
              {"[axis X]\n[axis T]\n", " Invalid pattern secondary rows or circles "},
              {"[axis T]\n[axis Z]\n", " Invalid set of axes. "}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.axes);
    ASSERT_EQ(rig->configure(r.axes), "");
    rig->home();
    load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 10\nColSpc 25.4\nRectOriginLoc UpperLeft\nOperation None\n");
    rt::Object* p = ed->getPattern();
    ASSERT_NE(p, nullptr);
    p->perform(rt::sel<"setSecNumRows:">, 1);
    EXPECT_EQ(Rig::answer(static_cast<rt::CharString*>(p->perform(rt::sel<"validateState">).obj())), r.answer);
  }
}

// A Goto of a pattern its full check refuses leaves the stage where it is, and says why: the
// origin button with a faulty description, and a grid point of the status window before the
// origin is set.
TEST_F(PatternEditorTest, AGotoOfAnInvalidPatternDoesNotMove) {
  load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 10\nColSpc 25.4\nRectOriginLoc UpperLeft\nOperation None\n");
  std::string text;
  answer(&text, win::VK_RETURN);
  rig->log();
  clickStatusCell(sc_grid_pt(1, 0));
  EXPECT_EQ(text, " The Pattern origin is not set. ");
  EXPECT_EQ(rig->log().find("Move "), std::string::npos) << "nothing moved";
  rig->sim.control("position", 0, 0.5 * kCountsPerInch);
  ed->userPushed(ed->button(E::kSetOriginBtn));
  rig->sim.control("position", 0, 0);
  ed->getPattern()->perform(rt::sel<"setSecNumRows:">, 1);
  text.clear();
  answer(&text, win::VK_RETURN);
  rig->log();
  ed->userPushed(ed->button(E::kGotoOriginBtn));
  EXPECT_EQ(text, " Invalid pattern secondary rows or circles ");
  EXPECT_EQ(rig->log().find("Move "), std::string::npos) << "nothing moved";
}

// A click on a position of the status window checks the stage before anything else: a stage not
// homed says so and asks nothing, so an interrupted run can still be continued; with the stage
// homed the completion question comes next. The move runs under the busy cursor, and what the
// user typed meanwhile is dropped.
Cursor* g_cursorWhileMoving = nullptr;
void (*g_sleepWas)(int32_t) = nullptr;
std::function<void()> g_whileMoving;
void sleep_seeing_the_cursor(int32_t ms) {
  if (!g_cursorWhileMoving) {
    g_cursorWhileMoving = Cursor::current();
    if (g_whileMoving) g_whileMoving();
  }
  g_sleepWas(ms);
}

TEST_F(PatternEditorTest, AClickOnTheStatusWindowChecksTheStageFirst) {
  load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 10\nColSpc 12.7\nRectOriginLoc UpperLeft\nOperation None\n"
       "OriginX 0\nOriginY 0\n");
  const struct Case {
    bool homed;
    const char* first;  // the first box the click shows, answered with Escape
  } cases[] = {{false, " The stage has not been homed. "},
               {true, " The pattern has not completed. \n Do you want to mark it completed ? "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.homed);
    rig->configure();
    if (c.homed) rig->home();
    interrupt();
    std::string text;
    answer(&text, win::VK_ESCAPE);
    clickStatusCell(sc_grid_pt(1, 0));
    EXPECT_EQ(text, c.first);
    EXPECT_EQ(ed->curState().posAryIndex, 2) << "the run can still be continued";
    EXPECT_EQ(rig->log().find("Move "), std::string::npos) << "nothing moved";
  }

  ed->getPattern()->setPatternComplete();
  Cursor* const before = Cursor::current();
  g_cursorWhileMoving = nullptr;
  g_sleepWas = inst_sleep_ms;
  g_whileMoving = [this] { screen.press(win::VK_SPACE); };
  inst_sleep_ms = sleep_seeing_the_cursor;
  clickStatusCell(sc_grid_pt(1, 0));
  inst_sleep_ms = g_sleepWas;
  g_whileMoving = nullptr;
  EXPECT_NE(rig->log().find("Move X " + std::to_string(std::lround(-0.5 * kCountsPerInch)) + "\n"), std::string::npos);
  EXPECT_EQ(g_cursorWhileMoving, Cursor::waitCursor());
  EXPECT_EQ(Cursor::current(), before);
  EXPECT_EQ(EventQ::eventReady(), 0) << "the key pressed during the move is dropped";
}

// A numbered position (of all the positions or of the included ones) and a grid point of the
// status window are reached by the same move: the stage goes to the record's coordinates and a
// read-out that follows every move shows them; a number or point past the pattern moves nothing.
TEST_F(PatternEditorTest, TheNumberedAndTheGridGotosMoveAlike) {
  load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 10\nColSpc 12.7\nRectOriginLoc UpperLeft\nOperation None\n");
  ed->curPattern()->map = {"101"};
  rig->sim.control("position", 0, 0.5 * kCountsPerInch);
  ed->userPushed(ed->button(E::kSetOriginBtn));
  rig->sim.control("position", 0, 0);
  rt::Object* p = ed->getPattern();
  rig->sc->setReadoutMode(2);
  const struct Case {
    const char* op;
    int32_t arg;
    bool moves;
    double inches;  // where X goes: one column is half an inch towards -X from the origin's 0.5
    const char* answer;
  } cases[] = {
      {"gotoPosAryIndex:", 2, true, 0.0, "<nil>"},       // the second of all, excluded
      {"gotoInclPosAryIndex:", 2, true, -0.5, "<nil>"},  // the second included is the third
      {"gotoGridPt:", int32_t(sc_grid_pt(1, 0)), true, 0.0, "<nil>"},
      {"gotoGridPt:", int32_t(sc_grid_pt(2, 0)), true, -0.5, "<nil>"},
      {"gotoPosAryIndex:", 1, true, 0.5, "<nil>"},
      {"gotoPosAryIndex:", 4, false, 0, "Invalid pattern position index\n"},
      {"gotoPosAryIndex:", 0, false, 0, "Invalid pattern position index\n"},
      {"gotoInclPosAryIndex:", 3, false, 0, "Invalid pattern position index\n"},
      {"gotoGridPt:", int32_t(sc_grid_pt(3, 0)), false, 0, "Invalid pattern position index\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " " << c.arg);
    if (rig->sc->readout()) rig->sc->eraseReadout();
    rig->log();
    rt::Value v = p->perform(rt::intern(c.op), c.arg);
    auto* m = static_cast<rt::CharString*>(v.obj());
    EXPECT_EQ(std::string(m ? m->str() : "<nil>"), c.answer);
    if (m) m->free();
    const std::string log = rig->log();
    if (!c.moves) {
      EXPECT_EQ(log.find("Move "), std::string::npos) << log;
      continue;
    }
    EXPECT_NE(log.find("Move X " + std::to_string(std::lround(c.inches * kCountsPerInch)) + "\n"), std::string::npos) << log;
    ASSERT_NE(rig->sc->readout(), nullptr);
    const std::string shownText = rig->sc->readout()->messageText();
    const size_t at = shownText.find("X:");
    ASSERT_NE(at, std::string::npos) << shownText;
    char x[32];
    std::snprintf(x, sizeof x, "%+.4f mm", c.inches * 25.4);
    EXPECT_EQ(shownText.substr(shownText.find_first_not_of(' ', at + 2), std::strlen(x)), x) << shownText;
  }
  rig->sc->setReadoutMode(1);
}

namespace {
int refuse_mode(mcInfo*, int, int) { return ERR_MC_MISC; }
}  // namespace

// Goto Origin and Goto Load first put the controller in its move mode; a controller that refuses
// it is not moved, and no message is shown.
TEST_F(PatternEditorTest, GotoOriginAndLoadSetTheMoveModeFirst) {
  rig->sim.control("position", 0, 0.5 * kCountsPerInch);
  ed->userPushed(ed->button(E::kSetOriginBtn));
  ed->userPushed(ed->button(E::kSetLoadBtn));
  rig->sim.control("position", 0, 0);
  for (int button : {int(E::kGotoOriginBtn), int(E::kGotoLoadBtn)}) {
    SCOPED_TRACE(button);
    rig->log();
    ed->userPushed(ed->button(button));
    const std::string log = rig->log();
    const size_t mode = log.find("SetMoveMode"), move = log.find("Move X 50000");
    EXPECT_NE(move, std::string::npos) << log;
    EXPECT_LT(mode, move) << log;
    rig->sim.control("position", 0, 0);
    const auto kept = mc_driver_table.set_mode;
    mc_driver_table.set_mode = refuse_mode;
    rig->log();
    ed->userPushed(ed->button(button));
    mc_driver_table.set_mode = kept;
    EXPECT_EQ(rig->log().find("Move X"), std::string::npos) << "nothing moved";
    EXPECT_EQ(layertest::shown_front<MsgBox>(), nullptr) << "no message";
  }
}

// A polar stage labels radius and angle; an origin's radius is always 0, whatever is typed.
TEST_F(PatternEditorTest, APolarStageLabelsRadiusAndAngle) {
  rig->configure("[axis X]\n[axis T]\n");
  ed->updateAll();
  const char* labels[][2] = {{"Origin R:", "mm "}, {"Origin T:", "deg"}, {"Load R:", "mm "}, {"Load T:", "deg"}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(label(E::kOriginX + k), " " + std::string(15 - std::strlen(labels[k][0]), ' ') + labels[k][0] + " ");
    EXPECT_EQ(unit(E::kOriginX + k), labels[k][1]);
  }
  enter(E::kOriginY, 30);
  EXPECT_FLOAT_EQ(ed->curState().setup.origin.coords[SC_T], 30);
  // A stored angle (as a file may hold it) gives way to one typed more than 1e-6 degrees from
  // it; one nearer changes nothing.
  float& t = ed->curState().setup.origin.coords[SC_T];
  for (auto [stored, kept] : {std::pair{30.000003f, false}, std::pair{30.0000005f, true}}) {
    enter(E::kOriginY, 31);
    t = stored;
    enter(E::kOriginY, 30);
    EXPECT_EQ(t, kept ? stored : 30.0f) << stored;
  }
  enter(E::kOriginX, 5);
  EXPECT_EQ(ed->curState().setup.origin.coords[SC_X], 0) << "the radius is not read";
  EXPECT_EQ(shown(E::kOriginX), "0.0000");
  EXPECT_EQ(shown(E::kOriginY), "30.0000");
  enter(E::kLoadY, 45.5);
  EXPECT_FLOAT_EQ(ed->curState().setup.load.coords[SC_T], 45.5f);
}

TEST_F(PatternEditorTest, OriginAndLoadButtonsOnTheStage) {
  ed->getPattern()->perform(rt::sel<"clearOriginPosition">);
  std::string text;
  answer(&text, win::VK_RETURN);
  ed->userPushed(ed->button(E::kGotoOriginBtn));
  EXPECT_EQ(text, " The pattern origin is not set. ");
  EXPECT_EQ(rig->log().find("Move"), std::string::npos) << "nothing moved";
  rig->sim.control("position", 0, 0.5 * kCountsPerInch);
  rig->sim.control("position", 1, -0.25 * kCountsPerInch);
  ed->userPushed(ed->button(E::kSetOriginBtn));
  EXPECT_EQ(shown(E::kOriginX), "12.7000") << "the stage's 0.5 in shown in millimetres";
  EXPECT_EQ(shown(E::kOriginY), "-6.3500");
  rig->sim.control("position", 0, 0);
  rig->sim.control("position", 1, 0);
  rig->log();
  ed->userPushed(ed->button(E::kGotoOriginBtn));
  const std::string log = rig->log();
  EXPECT_NE(log.find("Move X 50000"), std::string::npos) << log;
  EXPECT_NE(log.find("Move Y -25000"), std::string::npos) << log;
  EXPECT_TRUE(!rig->sc->readout() || !rig->sc->readout()->visible()) << "a read-out on request only";
  // A read-out that follows every move shows where each button took the stage (millimetres).
  rig->sc->setReadoutMode(2);
  rig->sim.control("position", 0, -0.125 * kCountsPerInch);
  rig->sim.control("position", 1, 0.75 * kCountsPerInch);
  ed->userPushed(ed->button(E::kSetLoadBtn));
  const struct {
    int button;
    const char* x;
    const char* y;
  } moves[] = {{E::kGotoOriginBtn, "X:   +12.7000 mm", "Y:    -6.3500 mm"}, {E::kGotoLoadBtn, "X:    -3.1750 mm", "Y:   +19.0500 mm"}};
  for (const auto& m : moves) {
    SCOPED_TRACE(m.x);
    if (rig->sc->readout()) rig->sc->eraseReadout();
    ed->userPushed(ed->button(m.button));
    ASSERT_NE(rig->sc->readout(), nullptr);
    EXPECT_TRUE(rig->sc->readout()->visible());
    const std::string shownText = rig->sc->readout()->messageText();
    EXPECT_NE(shownText.find(m.x), std::string::npos) << shownText;
    EXPECT_NE(shownText.find(m.y), std::string::npos) << shownText;
  }
  rig->sc->setReadoutMode(1);
}

// Save writes the writer's form of the pattern; a grid file loaded while the free pattern is
// current switches the layout and keeps the free pattern; a file that is not a pattern leaves all.
TEST_F(PatternEditorTest, SavingAndLoadingPatternFiles) {
  load("Type FreeRect\nOperation None\nBeginCoords\n1, 2\n3, 4\nEndCoords\n");
  EXPECT_EQ(ed->patternType(), 3);
  EXPECT_EQ(ed->getPosLister()->list()->size(), 2u);
  const std::string saved = rig->dir / "saved.pat", golden = rig->dir / "golden.pat";
  rt::CharString* why = ed->savePatternTo(saved.c_str());
  ASSERT_EQ(why, nullptr);
  ScPatternSetup copy = ed->curState().setup;
  ASSERT_EQ(sc_pattern_save(copy, golden), "");
  std::ifstream a(saved), b(golden);
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());
  EXPECT_STREQ(ed->pathLayer()->str(), saved.c_str());

  load("Type Rect\nNumRows 3\nNumCols 2\nRowSpc 1\nColSpc 1\n");
  EXPECT_EQ(ed->patternType(), 1);
  EXPECT_EQ(ed->getUpperLayer(), static_cast<Layer*>(ed->item(E::kRowsOrCircs)->backLayer()));
  EXPECT_EQ(ed->stateOfType(3).desc.positions.size(), 2u) << "the free pattern kept";

  const std::string junk = rig->dir / "junk.pat";
  std::ofstream(junk) << "not a pattern at all\n";
  why = ed->loadPatternFrom(junk.c_str());
  ASSERT_NE(why, nullptr);
  why->free();
  EXPECT_EQ(ed->patternType(), 1);
  EXPECT_EQ(ed->curPattern()->numRowsOrCircles, 3u);
  EXPECT_STREQ(ed->pathLayer()->str(), (rig->dir / "p.pat").c_str());

  // A file whose origin carries an angle, loaded on this Cartesian stage: the stage cannot reach
  // it, so it is cleared with the warning, as any binding to the stage clears it; the load
  // position, reachable, stays.
  std::string text;
  answer(&text, win::VK_RETURN);
  load("Type Rect\nNumRows 2\nNumCols 2\nRowSpc 1\nColSpc 1\nOriginX 1\nOriginT 30\nLoadX 1\nLoadY 2\n");
  EXPECT_EQ(text, " The Origin position of this Pattern \n is not compatible with the current \n stage configuration. \n It has been cleared. ");
  auto* p = static_cast<SCPattern*>(ed->getPattern());
  EXPECT_EQ(ed->curPattern()->numRowsOrCircles, 2u) << "the file is loaded";
  EXPECT_EQ(p->isOriginSet(), 0);
  EXPECT_EQ(p->isLoadSet(), 1);
}

// Resave before any save writes the default name into the pattern files' folder, asking nothing;
// a named save and load go through the file manager too.
TEST_F(PatternEditorTest, ResaveAndNamedFilesGoThroughTheFileManager) {
  auto* fm = static_cast<FileManager*>(rig->app->fileManager());
  ASSERT_NE(fm, nullptr);
  fm->setPathForTypeTo(E::kPatternFileType, rig->dir.path().c_str());
  enter(E::kRowsOrCircs, 3);
  EXPECT_EQ(ed->resavePattern(), 1);
  const std::string dflt = rig->dir / "MyPattern.pat";
  ScPatternSetup back;
  ASSERT_EQ(sc_pattern_load(dflt, &back), "") << dflt;
  EXPECT_EQ(back.desc.numRowsOrCircles, 3u);
  EXPECT_STREQ(ed->pathLayer()->str(), dflt.c_str());
  ed->selectPatternType(2);
  EXPECT_STREQ(ed->pathLayer()->str(), "") << "the circular pattern has no file yet";
  EXPECT_EQ(ed->loadPatternNamed("MyPattern.pat"), 1);
  EXPECT_EQ(ed->patternType(), 1) << "the loaded file's type is current";
  EXPECT_EQ(ed->curPattern()->numRowsOrCircles, 3u);
}

// A run and a continuation check the pattern first, as every retry pass and goto does: without an
// origin the run answers so, moves nothing and records no status; a continued run likewise.
TEST_F(PatternEditorTest, ARunOfAPatternWithoutOriginDoesNotStart) {
  load("Type Rect\nNumRows 1\nNumCols 2\nRowSpc 10\nColSpc 25.4\nOperation None\n");
  ASSERT_EQ(ed->getPattern()->isOriginSet(), 0);
  rig->log();
  rt::CharString* why = ed->runPattern();
  ASSERT_NE(why, nullptr);
  EXPECT_STREQ(why->str(), " The Pattern origin is not set. ");
  why->free();
  EXPECT_EQ(rig->log().find("Move "), std::string::npos) << "nothing moved";
  EXPECT_EQ(ed->curState().statuses.find('#'), std::string::npos) << "no position visited";
  interrupt();
  why = ed->continuePattern();
  ASSERT_NE(why, nullptr);
  EXPECT_STREQ(why->str(), " The Pattern origin is not set. ");
  why->free();
  EXPECT_EQ(rig->log().find("Move "), std::string::npos);
  EXPECT_EQ(ed->curState().posAryIndex, 2) << "the interrupted run is kept";
}

TEST_F(PatternEditorTest, RunsAndMapWindows) {
  load("Type Rect\nNumRows 1\nNumCols 2\nRowSpc 10\nColSpc 25.4\nOperation None\nOriginX 0\nOriginY 0\n");
  rt::CharString* why = ed->runPattern();
  EXPECT_EQ(why, nullptr) << why->str();
  EXPECT_EQ(ed->getPosStatusVw(), nullptr) << "the status map made for the run is gone";
  EXPECT_EQ(ed->curState().statuses.substr(0, 2), "##");
  // A free pattern beyond what the map shows opens no map window.
  ed->selectPatternType(3);
  std::vector<double> xs(481, 1.0), ys(481, 2.0);
  ed->setFreePatternPositions(xs.data(), ys.data(), 481, 19);
  EXPECT_EQ(ed->curPattern()->positions.size(), 481u);
  std::string text;
  answer(&text, win::VK_RETURN);
  ed->userPushed(ed->button(E::kEditPosBtn));
  EXPECT_EQ(text, " Too many positions. ");
  EXPECT_EQ(ed->getPosEditor(), nullptr);
  answer(&text, win::VK_RETURN);
  ed->userPushed(ed->button(E::kViewPosBtn));
  EXPECT_EQ(text, " Too many positions. ");
}

// With the editor's print flag at 1, a run or a continue that leaves the pattern complete prints
// the status listing (to a PDF printer here, read back by pdftotext); flag 0 or a run left
// unfinished prints nothing.
TEST_F(PatternEditorTest, ACompletedRunPrintsTheStatusListingUnderThePrintFlag) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  load("Type Rect\nNumRows 2\nNumCols 3\nRowSpc 10\nColSpc 25.4\nOperation None\nOriginX 0\nOriginY 0\n");
  struct Case {
    int32_t flag;  // -1: as the editor is made
    bool cont;     // continue an interrupted run instead of running
    bool printed;
  } const cases[] = {{-1, false, false}, {1, false, true}, {1, true, true}, {0, true, false}, {2, false, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flag) + (c.cont ? " continue" : " run"));
    PrintSettings settings;
    settings.output_path = rig->dir / ("listing" + std::to_string(n++) + ".pdf");
    // The printer as the system's default: a completed run prints without asking.
    struct DefaultOnly : GpPrintHost {
      GpCairoPrintHost printer;
      std::vector<bool> asked;
      explicit DefaultOnly(const PrintSettings& s) : printer(s) {}
      int printDialog(gdi::HWND owner, bool useDefault, gdi::HDC* out) override {
        asked.push_back(useDefault);
        return printer.printDialog(owner, useDefault, out);
      }
    } host(settings);
    gp_setPrintHost(&host);
    // The run a continue resumes (its status window closed again after it) prints nothing itself.
    if (c.cont) {
      ed->perform(rt::sel<"printFlag:">, 0);
      ASSERT_EQ(ed->runPattern(), nullptr);
      interrupt();
    }
    if (c.flag >= 0) {
      EXPECT_EQ(ed->perform(rt::sel<"printFlag:">, c.flag).obj(), ed);
    }
    rt::CharString* why = c.cont ? ed->continuePattern() : ed->runPattern();
    gp_setPrintHost(nullptr);
    EXPECT_EQ(why, nullptr) << why->str();
    const std::string text = run_shell("pdftotext -layout " + settings.output_path + " - 2>&1");
    if (!c.printed) {
      EXPECT_NE(access(settings.output_path.c_str(), F_OK), 0) << text;
      continue;
    }
    // The listing's words line by line (the page keeps its own spacing).
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      std::istringstream words(l);
      std::string joined;
      for (std::string w; words >> w;) joined += (joined.empty() ? "" : " ") + w;
      if (!joined.empty()) lines.push_back(joined);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"1 2 3", "1 # # #", "2 # # #", "Page: 1"})) << text;
    EXPECT_EQ(host.asked, std::vector<bool>{true}) << "the default printer, no dialog";
  }
}

TEST_F(PatternEditorTest, AMapWindowReopensWhereItWasLeft) {
  ed->openPosEditor();
  ASSERT_NE(ed->getPosEditor(), nullptr);
  ed->getPosEditor()->origin(pt_make(37, 41));
  ed->getPosEditor()->close();
  EXPECT_EQ(ed->getPosEditor(), nullptr) << "closing deletes it";
  ed->openPosEditor();
  ASSERT_NE(ed->getPosEditor(), nullptr);
  EXPECT_EQ(ed->getPosEditor()->origin(), pt_make(37, 41));
}

TEST_F(PatternEditorTest, QuestionsWithUpToThreeButtons) {
  EXPECT_EQ(ed->userQuery(""), 0) << "no text, no dialog";
  key(win::VK_RETURN);
  EXPECT_EQ(ed->userQuery(" Go on ? "), 1);
  key(win::VK_ESCAPE);
  EXPECT_EQ(ed->userQuery(" Go on ? "), 2);
  then([this] {
    Dialog* d = layertest::shown_front<Dialog>();
    ASSERT_NE(d, nullptr);
    Layer* g = d->buttonGroup();
    Layer* third = g->frontLayerAtIndex(g->frontLayerCount() - 1);
    clickNow(third->center());
  });
  EXPECT_EQ(ed->userQueryFirstSecondThird(" Which ? ", " Column ", " Row ", " Both "), 3);
  // The third button is as wide as its label and ten more, never narrower than its own default,
  // and 30 high.
  for (const char* label : {" Both ", " Both the rows and the columns "}) {
    SCOPED_TRACE(label);
    PT size = 0, standard = 0;
    int32_t text = 0;
    then([&] {
      Dialog* d = layertest::shown_front<Dialog>();
      ASSERT_NE(d, nullptr);
      Layer* g = d->buttonGroup();
      auto* third = static_cast<DialogButton*>(g->frontLayerAtIndex(g->frontLayerCount() - 1));
      size = third->extent();
      standard = third->defaultExtent();
      text = third->font()->widthOf(label);
      screen.press(win::VK_RETURN);
    });
    EXPECT_EQ(ed->userQueryFirstSecondThird(" Which ? ", " Column ", " Row ", label), 1);
    EXPECT_EQ(pt_x(size), std::max(text + 10, int32_t(pt_x(standard))));
    EXPECT_EQ(pt_y(size), 30);
  }
  // The two-button form: " OK " alone unless a first text is given; its second button answers 2.
  EXPECT_EQ(ed->userQueryFirstSecond("", " Yes ", " No "), 0) << "no text, no dialog";
  std::string yes;
  then([this, &yes] {
    Dialog* d = layertest::shown_front<Dialog>();
    ASSERT_NE(d, nullptr);
    yes = d->yesButton()->str();
    EXPECT_EQ(d->noButton(), nullptr);
    screen.press(win::VK_RETURN);
  });
  EXPECT_EQ(ed->userQueryFirstSecond(" Done. ", "", ""), 1);
  EXPECT_EQ(yes, " OK ");
  then([this] {
    Dialog* d = layertest::shown_front<Dialog>();
    ASSERT_NE(d, nullptr);
    Layer* g = d->buttonGroup();
    clickNow(g->frontLayerAtIndex(g->frontLayerCount() - 1)->center());
  });
  EXPECT_EQ(ed->userQueryFirstSecond(" Keep ? ", " Keep ", " Drop "), 2);
}

// The statuses a script may set: P F ? A # and the application's out-of-limits mark; others are
// refused, in either case.
TEST_F(PatternEditorTest, AScriptSetsOnlyThePositionStatuses) {
  load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 1\nColSpc 1\nOriginX 0\nOriginY 0\n");
  const std::string limits(1, char(ed->outOfLimitsChar()));
  const std::string refused = "200:\n Unknown pattern position status. \n";
  const struct {
    std::string status;
    bool taken;
  } cases[] = {{"P", true}, {"f", true}, {"?", true}, {"a", true}, {"#", true}, {limits, true},
               {"I", false}, {"X", false}, {"x", false}, {"Q", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string got = run_script_lines(rig->app, "10 setpatposstat(1, 2, \"" + c.status + "\")\n");
    if (c.taken) {
      EXPECT_NE(got, refused);
      EXPECT_EQ(got.find("Unknown"), std::string::npos) << got;
    } else {
      EXPECT_EQ(got, refused);
    }
  }
}

// With a failure class of the application's pass/fail logic, its character is the out-of-limits
// mark a script may set, and "O" is no status.
TEST_F(PatternEditorTest, TheOutOfLimitsMarkIsTheApplicationsClassCharacter) {
  load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 1\nColSpc 1\nOriginX 0\nOriginY 0\n");
  auto* limits = static_cast<LimitsStatusMgr*>(rig->app->limitsStatusMgr());
  ASSERT_TRUE(limits && limits->isKindOf(LimitsStatusMgr::staticClass()));
  const std::string file = rig->dir / "classes.lim";
  std::ofstream(file) << "# Quor Tessaray Failure Status Logic\nK \"Thick\" \"PV\" above\n";
  rt::CharString* path = rt::make<rt::CharString>(file);
  rt::CharString* why = limits->loadFrom(path);
  path->free();
  ASSERT_EQ(why, nullptr) << why->str();
  auto* failed = rt::make<PatternTestFailedResult>();
  rt::OrdCltn* results = rt::make<rt::OrdCltn>();
  results->add(failed);
  limits->checkLimits(results);
  ASSERT_EQ(ed->outOfLimitsChar(), 'K');
  const std::string refused = "200:\n Unknown pattern position status. \n";
  EXPECT_EQ(run_script_lines(rig->app, "10 setpatposstat(1, 2, \"k\")\n"), "");
  EXPECT_EQ(ed->curState().statuses.substr(0, 3).find('K'), size_t(1));
  EXPECT_EQ(run_script_lines(rig->app, "10 setpatposstat(1, 2, \"O\")\n"), refused);
  limits->clear();
  results->free();
  failed->free();
}

// A value a script sets changes the pattern an interrupted run was measuring: the run is given up
// and the statuses it recorded go with it, as when the user edits the pattern.
TEST_F(PatternEditorTest, AScriptsValueGivesUpTheRunAndItsStatuses) {
  load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 1\nColSpc 1\nOriginX 0\nOriginY 0\n");
  EXPECT_EQ(run_script_lines(rig->app, "10 setpatposstat(1, 2, \"f\")\n"), "");
  ASSERT_NE(ed->curState().statuses.find('F'), std::string::npos);
  ed->curState().posAryIndex = 1;  // stopped after its first position
  EXPECT_EQ(run_script_lines(rig->app, "10 setpatval(\"OriginX\", 1, \"in\")\n"), "");
  EXPECT_EQ(ed->curState().posAryIndex, -1);
  EXPECT_EQ(ed->curState().statuses, "");
}

namespace pattern_editor_test {
// The pattern's prompts answered at once, each counted; at the chosen one the test acts.
struct CountingPrompts : AppHost {
  AppHost* previous;
  std::function<void(int n)> atPrompt;
  int prompts = 0;
  CountingPrompts() : previous(set_app_host(this)) {}
  ~CountingPrompts() override { set_app_host(previous); }
  bool confirm(const char*) override {
    ++prompts;
    if (atPrompt) atPrompt(prompts);
    return false;
  }
  void messageArea(App*, const char*) override {}
  void confirmError(const char*) override {}
  void showFor(const char*, double) override {}
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override {}
};
}  // namespace pattern_editor_test

// The automatic retry checks the pattern again before it runs a position again: with the origin
// kept, the position the run failed is prompted and run a fourth time; with the origin cleared
// while the run's last position waits, the retry answers that the origin is not set and runs
// nothing more.
TEST_F(PatternEditorTest, TheRetryChecksThePatternBeforeItRunsAgain) {
  InTempDir working;  // the retry keeps its position file in the working directory
  const std::string script = rig->dir / "site.scr";
  std::ofstream(script) << "10 setpatposstat(1, 2, \"f\")\n20 stop 0\n";
  app_cells::setKey(rig->app, "P_AUTO_PATTERN_RETRY", 3);  // "Remeasure F"
  app_cells::setNumber(rig->app, "P_PATTERN_SITE_RETRIES", 1);
  ASSERT_EQ(app_cells::keyOf(rig->app, "P_AUTO_PATTERN_RETRY"), 3);
  const struct {
    const char* name;
    bool clearOrigin;
    int prompts;
    const char* answer;
  } cases[] = {{"origin kept", false, 4, ""}, {"origin cleared during the run", true, 3, " The Pattern origin is not set. "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 1\nColSpc 1\nOperation RunScript\nScriptFileName site.scr\n"
         "Prompt Before\nFailAction Continue\nOriginX 0\nOriginY 0\n");
    ed->curState().setup.scriptFile = script;
    pattern_editor_test::CountingPrompts user;
    user.atPrompt = [&](int n) {
      if (c.clearOrigin && n == 3)
        for (float& v : ed->curState().setup.origin.coords) v = kScNotSet;
    };
    bi_host host{};
    host.app_call = &app_script_call;
    bi_set_host(&host);
    const rt::Owned<rt::CharString> why(ed->runPattern());
    bi_set_host(nullptr);
    EXPECT_EQ(why ? std::string(why->str()) : std::string(), c.answer);
    EXPECT_EQ(user.prompts, c.prompts);
  }
}

// A script at each position sets the status of the position it runs at (and may set another's);
// the free pattern's positions come from a script's arrays.
TEST_F(PatternEditorTest, ScriptsSetStatusesAndFreePositions) {
  const std::string script = rig->dir / "site.scr";
  std::ofstream(script) << "10 setpatposstat(1, 2, \"f\")\n20 stop 0\n";
  load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 1\nColSpc 1\nOperation RunScript\nScriptFileName site.scr\n"
       "FailAction Continue\nOriginX 0\nOriginY 0\n");
  ed->curState().setup.scriptFile = script;  // the test's folder is longer than a pattern file's name
  bi_host host{};
  host.app_call = &app_script_call;  // as the program binds the interpreter to the application
  bi_set_host(&host);
  rt::CharString* why = ed->runPattern();
  bi_set_host(nullptr);
  EXPECT_EQ(why, nullptr) << why->str();
  EXPECT_EQ(ed->curState().statuses.substr(0, 3), "PFP") << "the script failed the second position only";

  EXPECT_EQ(run_script_lines(rig->app, "10 setpatposstat(0, 2, \"P\")\n"), "200:\n Invalid row or col index. \n");
  EXPECT_EQ(run_script_lines(rig->app, "10 setpatposstat(1, 2, \"Q\")\n"), "200:\n Unknown pattern position status. \n");
  rt::CharString* m = ed->setPatPosStatus((2u << 16) | 3u, 'P');
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->str(), " Invalid row or col index. ") << "row 3 of 1";
  m->free();
  ed->curPattern()->map[0][1] = '0';
  m = ed->setPatPosStatus((2u << 16) | 1u, 'P');
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->str(), " Pattern position not included.");
  m->free();

  // From a lower left origin the position's row 1 is the map's bottom row.
  load("Type Rect\nNumRows 2\nNumCols 3\nRowSpc 1\nColSpc 1\nRectOriginLoc LowerLeft\nOriginX 0\nOriginY 0\n");
  ed->curPattern()->map = {"101", "111"};
  ASSERT_EQ(ed->createPosStatusVw(), nullptr);
  EXPECT_EQ(run_script_lines(rig->app, "10 setpatposstat(1, 2, \"f\")\n"), "");
  EXPECT_EQ(ed->curState().statuses, "    F") << "row 2 of the map, column 2";
  EXPECT_EQ(ed->getGridPt(sc_grid_pt(1, 1)), 'F');
  EXPECT_EQ(ed->getGridPt(sc_grid_pt(1, 0)), 'X') << "the excluded cell above is left alone";
  EXPECT_EQ(run_script_lines(rig->app, "10 setpatposstat(2, 2, \"f\")\n"), "200:\n Pattern position not included.\n");
  ed->deletePosStatusVw();

  EXPECT_NE(run_script_lines(rig->app, "10 dim x(2), y(2)\n20 setpatpos(x, y, 2, \"mm\")\n").find("Free Rect"), std::string::npos);
  ed->selectPatternType(3);
  EXPECT_EQ(run_script_lines(rig->app, "10 dim x(2), y(2)\n20 x(1) = 1.5\n30 y(2) = -2\n40 setpatpos(x, y, 2, \"in\")\n"), "");
  ASSERT_EQ(ed->curPattern()->positions.size(), 2u);
  EXPECT_FLOAT_EQ(ed->curPattern()->positions[0].coords[SC_X], 1.5f);
  EXPECT_EQ(ed->curPattern()->positions[0].linUnit, 14);
  EXPECT_FLOAT_EQ(ed->curPattern()->positions[1].coords[SC_Y], -2);
  EXPECT_EQ(ed->getPosLister()->list()->size(), 2u);
  // Seen from the part the positions are negated; a grid pattern current takes none.
  rig->sc->setPov(1);
  const double px[1] = {1.5}, py[1] = {-2};
  ed->setFreePatternPositions(px, py, 1, 14);
  ASSERT_EQ(ed->curPattern()->positions.size(), 1u);
  EXPECT_FLOAT_EQ(ed->curPattern()->positions[0].coords[SC_X], -1.5f);
  EXPECT_FLOAT_EQ(ed->curPattern()->positions[0].coords[SC_Y], 2);
  rig->sc->setPov(0);
  ed->selectPatternType(1);
  ed->setFreePatternPositions(px, py, 1, 14);
  ed->selectPatternType(3);
  EXPECT_EQ(ed->curPattern()->positions.size(), 1u);
  EXPECT_FLOAT_EQ(ed->curPattern()->positions[0].coords[SC_X], -1.5f);
  // Without the map windows: a blank grid point and ten free columns.
  EXPECT_EQ(ed->getPosStatusVw(), nullptr);
  EXPECT_EQ(ed->getGridPt((1u << 16) | 1u), ' ');
  EXPECT_EQ(ed->getNumFreePatCols(), 10);
}

// ---- the position list

class PositionListTest : public PatternEditorTest {
 protected:
  void SetUp() override {
    PatternEditorTest::SetUp();
    if (!ed) return;
    ed->selectPatternType(3);
    list = ed->getPosLister();
  }
  SCPosVw* row(uint32_t i) { return list->row(i); }
  // A first row at (x, y) mm, selected, with its position editor open.
  SCPosEdit* editorOfARowAt(double x, double y) {
    list->addPositionCoords(&x, &y, 1, 19, 1);
    list->select(row(0));
    list->selectionModify();
    return row(0)->posEdit();
  }
  // The stage to (x, y) inches.
  void stageAt(double x, double y) {
    rig->sim.control("position", 0, x * kCountsPerInch);
    rig->sim.control("position", 1, y * kCountsPerInch);
  }
  // The rows' positions equal the pattern's, in order.
  void expectInStep() {
    const auto& ps = ed->curPattern()->positions;
    ASSERT_EQ(ps.size(), list->list()->size());
    for (uint32_t i = 0; i < ps.size(); ++i) {
      EXPECT_EQ(ps[i].coords[SC_X], row(i)->position().coords[SC_X]) << i;
      EXPECT_EQ(ps[i].coords[SC_Y], row(i)->position().coords[SC_Y]) << i;
      EXPECT_EQ(row(i)->getNumber(), int32_t(i + 1));
    }
  }
  static bool selectable(Menu* m, const char* text) {
    for (uint32_t i = 0; i < m->children()->size(); ++i) {
      auto* e = static_cast<Menu*>(m->children()->at(int(i)));
      if (std::string(e->str()) == text) return e->selectable() != 0;
    }
    ADD_FAILURE() << "no entry " << text;
    return false;
  }
  SCPosList* list = nullptr;
};

TEST_F(PositionListTest, AddingCapturesTheStageUpToTheLimit) {
  stageAt(0.5, -0.25);
  list->addOne();
  ASSERT_EQ(list->list()->size(), 1u);
  EXPECT_STREQ(row(0)->numberLayer()->str(), "  1");
  EXPECT_NEAR(row(0)->position().coords[SC_X], 0.5, 1e-5) << "in the pattern's unit, the stage's inches";
  EXPECT_EQ(std::string(row(0)->firstValueLayer()->str()), "     12.7000") << "shown in millimetres";
  expectInStep();
  key(win::VK_RETURN);  // the offered 2
  list->addMany();
  ASSERT_EQ(list->list()->size(), 3u);
  EXPECT_NEAR(row(2)->position().coords[SC_Y], -0.25, 1e-5) << "each captures the stage";
  std::vector<double> xs(476, 0.0), ys(476, 0.0);
  list->addPositionCoords(xs.data(), ys.data(), 476, 14, 1);
  Menu* m = list->defaultMenu();
  EXPECT_TRUE(selectable(m, "Add Many")) << "479 rows";
  m->free();
  list->addOne();
  EXPECT_EQ(list->list()->size(), 480u);
  m = list->defaultMenu();
  EXPECT_FALSE(selectable(m, "Add One"));
  EXPECT_FALSE(selectable(m, "Add Many"));
  EXPECT_TRUE(selectable(m, "Delete All"));
  m->free();
  list->addOne();
  EXPECT_EQ(list->list()->size(), 480u);
  expectInStep();
}

// The list's menu offers what the list and the stage allow: nothing of the rows while none is
// selected, nothing to clear or delete in an empty list, no capture or move while the stage is
// not homed; a row added then is cleared instead of captured.
TEST_F(PositionListTest, TheMenuOffersWhatTheListAndTheStageAllow) {
  // Selectable in each state: the list empty; a row selected; that row with the stage not homed;
  // rows but none selected.
  struct Entry {
    const char* text;
    bool on[4];
  } entries[] = {{"Add One", {true, true, true, true}},       {"Add Many", {true, true, true, true}},
                 {"Clear All", {false, true, true, true}},    {"Delete All", {false, true, true, true}},
                 {"View/Edit", {false, true, true, false}},   {"Capture", {false, true, false, false}},
                 {"Move", {false, true, false, false}},       {"Clear", {false, true, true, false}},
                 {"Delete", {false, true, true, false}}};
  auto check = [&](int state) {
    Menu* m = list->defaultMenu();
    EXPECT_STREQ(m->str(), "Position List");
    for (const Entry& e : entries) EXPECT_EQ(selectable(m, e.text), e.on[state]) << e.text << " in state " << state;
    m->free();
  };
  check(0);
  stageAt(0.5, -0.25);
  list->addOne();
  list->select(row(0));
  check(1);
  rig->mc()->axis[0].homed = 0;
  check(2);
  list->addOne();
  ASSERT_EQ(list->list()->size(), 2u);
  EXPECT_EQ(row(1)->position().coords[SC_X], 0.0f) << "cleared, not captured";
  EXPECT_EQ(row(1)->position().coords[SC_Y], 0.0f);
  rig->mc()->axis[0].homed = 1;
  list->select(nullptr);
  check(3);
}

TEST_F(PositionListTest, CaptureThenMoveComesBackWithOriginAndRotation) {
  stageAt(1, 1);
  ed->setOrigin();
  enter(E::kRotation, 30);
  list->addOne();
  stageAt(1.3, 0.8);
  list->select(row(0));
  list->selectionCapture();
  // Relative to the origin, turned back by the rotation: R(-30)(0.3, -0.2).
  const double a = -30 * M_PI / 180;
  EXPECT_NEAR(row(0)->position().coords[SC_X], 0.3 * std::cos(a) + 0.2 * std::sin(a), 1e-5);
  EXPECT_NEAR(row(0)->position().coords[SC_Y], -0.2 * std::cos(a) + 0.3 * std::sin(a), 1e-5);
  stageAt(0, 0);
  rig->log();
  list->selectionMove();
  const std::string log = rig->log();
  EXPECT_NE(log.find("Move X 130000"), std::string::npos) << log;
  EXPECT_NE(log.find("Move Y 80000"), std::string::npos) << log;
}

// Dragging a row to another place in the list moves its position in the pattern and tells the
// pattern's map windows that the positions were reordered; the count is the same, so the map
// keeps its size.
TEST_F(PositionListTest, DraggingARowReordersThePatternAndTellsItsMaps) {
  const double xs[] = {1, 2, 3}, ys[] = {0, 0, 0};
  list->addPositionCoords(xs, ys, 3, 19, 1);
  auto* watcher = rt::make<HeardAspects>();
  ed->getPattern()->addDependent(watcher);
  // New values in the same rows are no reorder: a position does not announce its values.
  list->clearAll();
  EXPECT_EQ(std::find(watcher->heard.begin(), watcher->heard.end(), "reordered"), watcher->heard.end());
  list->deleteAllPositions();
  list->addPositionCoords(xs, ys, 3, 19, 1);
  ed->show();  // a drop lands only on a list the user sees
  ASSERT_TRUE(list->itemArea()->visible());
  SCPosVw* last = row(2);
  const PT onSecond = pt_make(int16_t(list->itemArea()->left() + 5), row(1)->outsideTop());
  ASSERT_EQ(list->willAcceptDropOfAt(last, onSecond), 1);
  list->itemArea()->removeFrontLayer(last);
  list->itemArea()->removedLayerAt(last, 0);
  list->acceptDropOfAt(last, onSecond);
  const auto& ps = ed->curPattern()->positions;
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_FLOAT_EQ(ps[0].coords[SC_X], 1);
  EXPECT_FLOAT_EQ(ps[1].coords[SC_X], 3) << "the last row went before the second";
  EXPECT_FLOAT_EQ(ps[2].coords[SC_X], 2);
  expectInStep();
  EXPECT_NE(std::find(watcher->heard.begin(), watcher->heard.end(), "reordered"), watcher->heard.end());
  ed->getPattern()->removeDependent(watcher);
  watcher->free();
}

TEST_F(PositionListTest, ARotatedCaptureWithoutOriginIsRefused) {
  ed->getPattern()->perform(rt::sel<"clearOriginPosition">);
  enter(E::kRotation, 10);
  list->addPositionCoords(std::vector<double>{1}.data(), std::vector<double>{2}.data(), 1, 14, 1);
  list->select(row(0));
  std::string text;
  answer(&text, win::VK_RETURN);
  list->selectionCapture();
  EXPECT_EQ(text, " The Pattern origin is not set. ");
  EXPECT_FLOAT_EQ(row(0)->position().coords[SC_X], 1);
}

TEST_F(PositionListTest, SignsRenumberingAndTheEditorWindow) {
  const double xs[] = {2, 3, 4}, ys[] = {-1, 0, 1};
  list->addPositionCoords(xs, ys, 3, 19, 1);
  EXPECT_EQ(std::string(row(0)->firstValueLayer()->str()), "      2.0000");
  EXPECT_STREQ(list->defaultTitleSTR(), "Position List");
  list->updateUnits();
  EXPECT_EQ(std::string(list->getTitleSTR()), std::string("Position List (") + ed->getLinUnitSTR() + ")");
  rig->sc->setPov(1);
  EXPECT_EQ(std::string(row(0)->firstValueLayer()->str()), "     -2.0000") << "the part's point of view";
  // One editor a row; entering 5 with the part's view stores -5.
  list->select(row(1));
  list->selectionModify();
  list->selectionModify();
  SCPosEdit* pe = row(1)->posEdit();
  ASSERT_NE(pe, nullptr);
  EXPECT_STREQ(pe->xField()->getLabel1STR(), "X Position:  ");
  EXPECT_STREQ(pe->commentField()->str(), "   Comment:  ");
  // A comment of at most 10 characters, coordinates of at most 13.
  const struct {
    Layer* value;
    int32_t most;
  } sizes[] = {{pe->commentField()->value(), 10}, {pe->xField()->value(), 13}, {pe->yField()->value(), 13}};
  for (const auto& f : sizes) EXPECT_EQ(static_cast<StringEdit*>(f.value)->maxValueSize(), f.most);
  static_cast<NumEdit*>(pe->xField()->value())->assignSTR("5");
  EXPECT_FLOAT_EQ(row(1)->position().coords[SC_X], -5);
  list->select(row(2));
  EXPECT_EQ(row(1)->posEdit(), nullptr) << "deselecting closes the editor";
  EXPECT_EQ(std::string(row(1)->firstValueLayer()->str()), "      5.0000");
  rig->sc->setPov(0);
  // Delete asks first, then renumbers.
  std::string text;
  answer(&text, win::VK_RETURN);
  list->selectionDeleteRow();
  EXPECT_NE(text.find("delete this item"), std::string::npos);
  ASSERT_EQ(list->list()->size(), 2u);
  EXPECT_STREQ(row(1)->numberLayer()->str(), "  2");
  expectInStep();
  EXPECT_FLOAT_EQ(ed->curPattern()->positions[1].coords[SC_X], -5);
}

// A position without Y, or beyond what the user may type, is shown, not refused; entering the
// missing value sets it.
TEST_F(PositionListTest, ThePositionEditorShowsUnsetAndLargeValues) {
  list->addPositionCoords(std::vector<double>{12000}.data(), std::vector<double>{0}.data(), 1, 19, 1);
  row(0)->position().coords[SC_Y] = kScNotSet;
  row(0)->update();
  EXPECT_STREQ(row(0)->secondValueLayer()->str(), "") << "the row shows no Y";
  list->select(row(0));
  list->selectionModify();
  SCPosEdit* pe = row(0)->posEdit();
  ASSERT_NE(pe, nullptr);
  EXPECT_NE(std::string(static_cast<StringLayer*>(pe->xField()->value())->str()).find("12000"), std::string::npos);
  EXPECT_STREQ(static_cast<StringLayer*>(pe->yField()->value())->str(), "");
  static_cast<NumEdit*>(pe->yField()->value())->assignSTR("-3");
  EXPECT_FLOAT_EQ(row(0)->position().coords[SC_Y], -3);
  EXPECT_FLOAT_EQ(row(0)->position().coords[SC_X], 12000) << "showing wrote nothing back";
}

// The editor's coordinates take -9999 to 9999, both ends included (a number past them the field
// refuses as the user types it); each end entered is stored.
TEST_F(PositionListTest, ThePositionEditorTakesCoordinatesWithinItsRange) {
  SCPosEdit* pe = editorOfARowAt(2, 3);
  ASSERT_NE(pe, nullptr);
  EXPECT_STREQ(pe->defaultTitleSTR(), "Position Editor");
  for (LabelValueLabel* f : {pe->xField(), pe->yField()}) {
    auto* n = static_cast<NumEdit*>(f->value());
    EXPECT_EQ(n->minNumber(), -9999);
    EXPECT_EQ(n->maxNumber(), 9999);
  }
  for (const char* typed : {"9999", "-9999", "9998.5"}) {
    SCOPED_TRACE(typed);
    static_cast<NumEdit*>(pe->xField()->value())->assignSTR(typed);
    EXPECT_FLOAT_EQ(row(0)->position().coords[SC_X], std::strtof(typed, nullptr));
    EXPECT_FLOAT_EQ(row(0)->position().coords[SC_Y], 3);
  }
}

// The position editor is a fixed window of 400 by 150 that cannot be sized or minimised, its three
// fields stacked inside it.
TEST_F(PositionListTest, ThePositionEditorIsAFixedWindowOf400By150) {
  SCPosEdit* pe = editorOfARowAt(2, 3);
  ASSERT_NE(pe, nullptr);
  EXPECT_EQ(pe->width(), 400);
  EXPECT_EQ(pe->height(), 150);
  EXPECT_EQ(pe->stretchBox(), nullptr);
  EXPECT_EQ(pe->iconBox(), nullptr);
  EXPECT_EQ(pe->defaultIconHandler(), nullptr);
  Layer* app = pe->applicationLayer();
  for (Layer* f : {static_cast<Layer*>(pe->commentField()), static_cast<Layer*>(pe->xField()), static_cast<Layer*>(pe->yField())}) {
    EXPECT_GE(f->outsideLeft(), app->left());
    EXPECT_LE(f->adjacentRight(), app->left() + app->width());
    EXPECT_GE(f->outsideTop(), app->top());
    EXPECT_LE(f->adjacentBottom(), app->top() + app->height());
  }
  EXPECT_EQ(pe->commentField()->outsideTop(), app->top() + 15);
  EXPECT_EQ(pe->xField()->outsideTop(), pe->commentField()->adjacentBottom() + 5);
  EXPECT_EQ(pe->yField()->outsideTop(), pe->xField()->adjacentBottom() + 5);
  EXPECT_EQ(pe->commentField()->outsideWidth(), pe->xField()->outsideWidth());
}

// The position editor's window menu, under its title, holds the one entry "Close", which closes it.
TEST_F(PositionListTest, ThePositionEditorsMenuIsCloseAlone) {
  SCPosEdit* pe = editorOfARowAt(1, 2);
  ASSERT_NE(pe, nullptr);
  Menu1* menu = pe->defaultMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu->str(), "Position Editor");
  rt::OrdCltn* entries = menu->children();
  ASSERT_EQ(entries ? entries->size() : 0u, 1u);
  auto* close = static_cast<Menu*>(entries->at(0));
  EXPECT_STREQ(close->str(), "Close");
  EXPECT_EQ(close->receiver(), pe);
  const rt::Sel op = close->selector();
  menu->free();
  pe->perform(op);
  EXPECT_EQ(row(0)->posEdit(), nullptr) << "the entry closes the editor";
}

TEST_F(PositionListTest, APolarPositionEditorShowsRadiusAndAngle) {
  ed->curPattern()->patCoordSys = SC_POLAR;
  list->addPositionCoords(std::vector<double>{1}.data(), std::vector<double>{0}.data(), 1, 19, 1);
  row(0)->position().coords[SC_Y] = kScNotSet;
  row(0)->position().coords[SC_T] = 45;
  row(0)->position().angUnit = 33;
  list->select(row(0));
  list->selectionModify();
  SCPosEdit* pe = row(0)->posEdit();
  ASSERT_NE(pe, nullptr);
  EXPECT_STREQ(pe->xField()->getLabel1STR(), "R Position:  ");
  EXPECT_STREQ(pe->yField()->getLabel1STR(), "T Position:  ");
  EXPECT_EQ(std::string(static_cast<StringLayer*>(pe->yField()->value())->str()).find("45.0000") != std::string::npos, true);
  pe->close();
  EXPECT_EQ(row(0)->posEdit(), nullptr);
}

// A polar row shows the radius and the angle, the angle in the editor's angular unit (degrees)
// and its format; the part's point of view turns both signs; Clear zeroes radius and angle and leaves Y
// unset. Numbers take three characters right-aligned, and the two values share what the number
// (50 wide) and the title leave of the row.
TEST_F(PositionListTest, APolarRowItsNumberClearAndLayout) {
  ed->curPattern()->patCoordSys = SC_POLAR;
  list->addPositionCoords(std::vector<double>{1}.data(), std::vector<double>{0}.data(), 1, 19, 1);
  SCPosVw* r = row(0);
  r->position().coords[SC_Y] = kScNotSet;
  r->position().coords[SC_T] = float(M_PI / 2);
  r->position().angUnit = 36;
  r->update();
  EXPECT_EQ(std::string(r->secondValueLayer()->str()), "     90.0000") << "a quarter turn in radians shown in degrees, %12.4f";
  rig->sc->setPov(1);
  r->update();
  EXPECT_EQ(std::string(r->firstValueLayer()->str()), "     -1.0000");
  EXPECT_EQ(std::string(r->secondValueLayer()->str()), "    -90.0000");
  rig->sc->setPov(0);
  r->clear();
  EXPECT_EQ(r->position().coords[SC_X], 0.0f);
  EXPECT_EQ(r->position().coords[SC_T], 0.0f);
  EXPECT_EQ(r->position().coords[SC_Y], kScNotSet);
  EXPECT_EQ(std::string(r->secondValueLayer()->str()), "      0.0000");
  for (auto [n, text] : {std::pair{7, "  7"}, std::pair{123, "123"}, std::pair{1234, "1234"}}) {
    r->setNumber(n);
    EXPECT_STREQ(r->numberLayer()->str(), text);
    EXPECT_EQ(r->getNumber(), n);
  }
  r->extent(pt_make(331, 24));
  r->layoutParts();
  EXPECT_EQ(r->numberLayer()->outsideWidth(), 50);
  const int16_t share = int16_t((331 - 50 - r->titleLayer()->outsideWidth()) / 2);
  EXPECT_EQ(r->firstValueLayer()->outsideWidth(), share);
  EXPECT_EQ(r->secondValueLayer()->outsideWidth(), share);
  EXPECT_EQ(r->titleLayer()->outsideLeft(), r->left() + 50);
  EXPECT_EQ(r->secondValueLayer()->outsideLeft(), r->left() + 50 + r->titleLayer()->outsideWidth() + share);
  Menu* m = static_cast<Menu*>(r->defaultMenu());
  EXPECT_STREQ(m->str(), "Position");
  rig->mc()->axis[0].homed = 0;
  Menu* off = static_cast<Menu*>(r->defaultMenu());
  for (const char* e : {"View/Edit", "Capture", "Move", "Clear"}) {
    EXPECT_TRUE(selectable(m, e)) << e;
    EXPECT_EQ(selectable(off, e), std::string(e) == "View/Edit" || std::string(e) == "Clear") << e;
  }
  m->free();
  off->free();
  rig->mc()->axis[0].homed = 1;
}

}  // namespace

namespace {

// Sorted, so that the comparison holds whatever order the run visits the positions in.
std::vector<double> sorted_values(const double* v, size_t n) {
  std::vector<double> out(v, v + n);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The editor's buttons step each choice through its cycle: past the last value back to 0, a
// negative value to the next one up; a Circ pattern's order has two values.
TEST_F(PatternEditorTest, TheChoiceStepsWrap) {
  load("Type Rect\nNumRows 2\nNumCols 2\nRowSpc 10\nColSpc 10\n");
  rt::Object* p = ed->getPattern();
  struct Case {
    const char *set, *change, *get;
    int32_t from, to;
  } cases[] = {
      {"setOrder:", "changePatternOrder", "getOrder", 2, 3},
      {"setOrder:", "changePatternOrder", "getOrder", 3, 0},
      {"setOrder:", "changePatternOrder", "getOrder", -2, -1},
      {"setRectOriginLoc:", "changeRectOriginLoc", "getRectOriginLoc", 2, 3},
      {"setRectOriginLoc:", "changeRectOriginLoc", "getRectOriginLoc", 3, 0},
      {"setOperation:", "changePatternOperation", "getOperation", 1, 2},
      {"setOperation:", "changePatternOperation", "getOperation", 2, 0},
      {"setPrompt:", "changePatternPrompt", "getPrompt", 2, 3},
      {"setPrompt:", "changePatternPrompt", "getPrompt", 3, 0},
      {"setFailureAction:", "changePatternFailureAction", "getFailureAction", 1, 2},
      {"setFailureAction:", "changePatternFailureAction", "getFailureAction", 2, 0},
      {"setFailureAction:", "changePatternFailureAction", "getFailureAction", 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.change) + " from " + std::to_string(c.from));
    p->perform(rt::intern(c.set), c.from);
    p->perform(rt::intern(c.change));
    EXPECT_EQ(p->perform(rt::intern(c.get)).integer(), c.to);
  }
  ed->selectPatternType(2);
  rt::Object* circ = ed->getPattern();
  for (auto [from, to] : {std::pair{0, 1}, std::pair{1, 0}}) {
    circ->perform(rt::sel<"setOrder:">, from);
    circ->perform(rt::sel<"changePatternOrder">);
    EXPECT_EQ(circ->perform(rt::sel<"getOrder">).integer(), to) << from;
  }
}

// The editor's current pattern as a script reaches it: its description, origin, checks and
// stage coordinates through its operations by name. Expected coordinates are worked out here
// from the grid's spacing, the origin and a turn of the plane.
TEST_F(PatternEditorTest, ThePatternAnswersByName) {
  load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 10\nColSpc 25.4\nRectOriginLoc UpperLeft\nOperation None\n");
  rt::Object* p = ed->getPattern();
  ASSERT_TRUE(p && p->isKindOf(SCPattern::staticClass()));
  EXPECT_STREQ(p->perform(rt::sel<"getTypeSTR">).str(), "Rect");
  EXPECT_EQ(p->perform(rt::sel<"getNumPositions">).integer(), 3);
  EXPECT_EQ(p->perform(rt::sel<"getLinUnit">).integer(), 19) << "the file's millimetres";
  const auto text = [](rt::Value v) {
    auto* m = static_cast<rt::CharString*>(v.obj());
    std::string s = m ? m->str() : "<nil>";
    if (m) m->free();
    return s;
  };
  EXPECT_EQ(text(p->perform(rt::sel<"validateState">)), " The Pattern origin is not set. ");
  // The origin by name is in inches, kept in the pattern's millimetres.
  p->perform(rt::sel<"setOriginX:">, 0.5);
  p->perform(rt::sel<"setOriginY:">, -0.25);
  EXPECT_FLOAT_EQ(float(p->perform(rt::sel<"getOriginX">).dbl()), 0.5f);
  rt::Object* origin = p->perform(rt::sel<"getOriginPosition">).obj();
  ASSERT_NE(origin, nullptr);
  EXPECT_FLOAT_EQ(float(origin->perform(rt::sel<"getXCoordInUnit:">, 19).dbl()), 12.7f);
  EXPECT_FLOAT_EQ(float(origin->perform(rt::sel<"getYCoord">).dbl()), -6.35f);
  origin->free();
  EXPECT_EQ(text(p->perform(rt::sel<"validateState">)), "<nil>");

  // Stage coordinates in inches: one row through the origin, one inch a column.
  double xs[5] = {99, 99, 99, 99, 99}, ys[5] = {99, 99, 99, 99, 99}, ids[3] = {};
  EXPECT_EQ(text(p->perform(rt::sel<"getPosArrayX:len:">, rt::Value::record(xs, 0), 5)), "<nil>");
  EXPECT_EQ(text(p->perform(rt::sel<"getPosArrayY:len:">, rt::Value::record(ys, 0), 2)), "<nil>");
  std::vector<double> off;
  for (int i = 0; i < 3; ++i) off.push_back(std::fabs(xs[i] - 0.5));
  std::sort(off.begin(), off.end());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(off[size_t(i)], i, 1e-6) << i;
  EXPECT_EQ(xs[3], 99) << "three positions, three values";
  EXPECT_NEAR(ys[0], -0.25, 1e-6);
  EXPECT_NEAR(ys[1], -0.25, 1e-6);
  EXPECT_EQ(ys[2], 99) << "no more than asked for";
  p->perform(rt::sel<"getPosArrayId:len:">, rt::Value::record(ids, 0), 3);
  EXPECT_EQ(sorted_values(ids, 3), (std::vector<double>{1, 2, 3}));
  // 30 degrees counter-clockwise about the origin: each offset turned by the plane's rotation.
  double rx[3], ry[3];
  p->perform(rt::sel<"getPosArrayY:len:">, rt::Value::record(ys, 0), 3);
  p->perform(rt::sel<"setRotation:">, 30.0);
  p->perform(rt::sel<"getPosArrayX:len:">, rt::Value::record(rx, 0), 3);
  p->perform(rt::sel<"getPosArrayY:len:">, rt::Value::record(ry, 0), 3);
  const double a = 30 * M_PI / 180;
  for (int i = 0; i < 3; ++i) {
    const double dx = xs[i] - 0.5, dy = ys[i] + 0.25;
    EXPECT_NEAR(rx[i], 0.5 + dx * std::cos(a) - dy * std::sin(a), 1e-5) << i;
    EXPECT_NEAR(ry[i], -0.25 + dx * std::sin(a) + dy * std::cos(a), 1e-5) << i;
  }
  p->perform(rt::sel<"setRotation:">, 0.0);

  // The description's own faults, then stage travel the positions leave.
  p->perform(rt::sel<"setSecNumRows:">, 1);
  EXPECT_EQ(text(p->perform(rt::sel<"validateState">)), " Invalid pattern secondary rows or circles ");
  p->perform(rt::sel<"setSecNumRows:">, int32_t(kScPatCountNotSet));
  // The travel takes in the positions but the one farthest from the origin, then all of them.
  double lo = 0.5, hi = 0.5;
  for (int i = 0; i < 3; ++i) lo = std::min(lo, xs[i]), hi = std::max(hi, xs[i]);
  mcAxis& x = rig->mc()->axis[rig->mc()->x_axis];
  x.travel_min = float(lo + (lo < 0.5 ? 0.5 : 0)), x.travel_max = float(hi - (hi > 0.5 ? 0.5 : 0));
  EXPECT_EQ(text(p->perform(rt::sel<"validateState">)), " The pattern contains one or more \n invalid coordinates. ");
  x.travel_min = float(lo - 0.01), x.travel_max = float(hi + 0.01);
  EXPECT_EQ(text(p->perform(rt::sel<"validateState">)), "<nil>");
  x.travel_min = x.travel_max = 0;

  // The choice steps wrap, and a script's status reaches only included positions.
  p->perform(rt::sel<"setOrder:">, 3);
  p->perform(rt::sel<"changePatternOrder">);
  EXPECT_EQ(p->perform(rt::sel<"getOrder">).integer(), 0);
  struct StatusCase {
    uint32_t colRow;
    const char* answer;
  };
  for (const StatusCase& c : {StatusCase{(0u << 16) | 1u, " Invalid row or col index. "},
                              StatusCase{(4u << 16) | 1u, " Invalid row or col index. "},
                              StatusCase{0u, " Pattern position not included."},
                              StatusCase{(2u << 16) | 1u, "<nil>"}}) {
    SCOPED_TRACE(c.colRow);
    EXPECT_EQ(text(p->perform(rt::sel<"setPatPos:status:">, int32_t(c.colRow), int32_t('F'))), c.answer);
  }
  EXPECT_EQ(ed->curState().statuses.substr(0, 2), " F");
  // A numbered position is a move without the operation; one past the last is refused.
  rig->log();
  EXPECT_EQ(text(p->perform(rt::sel<"gotoInclPosAryIndex:">, 3)), "<nil>");
  const std::string log = rig->log();
  EXPECT_NE(log.find("Move X " + std::to_string(std::lround(xs[2] * kCountsPerInch))), std::string::npos) << log;
  EXPECT_EQ(text(p->perform(rt::sel<"gotoPosAryIndex:">, 4)), "Invalid pattern position index\n");
  EXPECT_EQ(ed->curState().statuses, "") << "a direct move gives up the run's statuses";
  // The commands as text objects the pattern keeps.
  auto* cmd = rt::make<rt::CharString>("echo \"done\"");
  p->perform(rt::sel<"setEndCommand:">, cmd);
  cmd->free();
  rt::Object* end = p->perform(rt::sel<"getEndCommand">).obj();
  ASSERT_NE(end, nullptr);
  EXPECT_STREQ(static_cast<rt::CharString*>(end)->str(), "echo \"done\"");
  p->perform(rt::sel<"clearOriginPosition">);
  EXPECT_EQ(p->perform(rt::sel<"isOriginSet">).integer(), 0);
}

// By name: the pattern's map and free positions, the editor's map value of a free position and
// its limits state, and the check of origin and load positions when the pattern is bound again.
TEST_F(PatternEditorTest, MapPositionsLimitsAndTheBindingCheckByName) {
  const auto texts = [](rt::Value v) {
    std::vector<std::string> out;
    auto* c = static_cast<rt::OrdCltn*>(v.obj());
    for (uint32_t i = 0; c && i < c->size(); ++i) out.push_back(static_cast<rt::CharString*>(c->at(int(i)))->str());
    return out;
  };
  // A new grid size: every point included, one digit per cell.
  rt::Object* grid = ed->getPattern();
  grid->perform(rt::sel<"setNumRowsOrCircles:numColsOrRadials:">, 2, 3);
  EXPECT_EQ(texts(grid->perform(rt::sel<"getPatternMap">)), (std::vector<std::string>{"111", "111"}));
  {
    RtErrors errors;
    EXPECT_TRUE(grid->perform(rt::sel<"getPositions">).isNil()) << "a grid has no positions";
    EXPECT_NE(errors.last().find("nil Positions"), std::string::npos) << errors.last();
  }
  // Two free positions from a script; the second's map value changed through the editor.
  ed->selectPatternType(3);
  EXPECT_EQ(run_script_lines(rig->app, "10 dim x(2), y(2)\n20 x(1) = 1.5\n30 y(2) = -2\n40 setpatpos(x, y, 2, \"in\")\n"), "");
  EXPECT_EQ(ed->perform(rt::sel<"setMapValAt:val:">, int32_t(1 << 16), int32_t('0')).obj(), ed) << "column 1, row 0";
  rt::Object* free = ed->getPattern();
  auto* positions = static_cast<rt::OrdCltn*>(free->perform(rt::sel<"getPositions">).obj());
  ASSERT_TRUE(positions && positions->size() == 2);
  rt::Object* second = positions->at(1);
  EXPECT_FLOAT_EQ(float(positions->at(0)->perform(rt::sel<"getXCoordInUnit:">, 19).dbl()), 38.1f) << "1.5 in";
  EXPECT_FLOAT_EQ(float(second->perform(rt::sel<"getYCoordInUnit:">, 19).dbl()), -50.8f) << "-2 in";
  EXPECT_EQ(second->perform(rt::sel<"getMapVal">).integer(), '0');
  EXPECT_EQ(texts(free->perform(rt::sel<"getPatternMap">))[0].substr(0, 2), "10");
  // Limits: the application's manager answers, cleared it passes.
  rt::Object* limits = rig->app->limitsStatusMgr();
  ASSERT_NE(limits, nullptr);
  limits->perform(rt::sel<"clear">);
  EXPECT_STREQ(ed->perform(rt::sel<"outOfLimitsSTR">).str(), "Pass");
  EXPECT_EQ(ed->perform(rt::sel<"statusChar">).integer(), 'P');
  EXPECT_EQ(ed->perform(rt::sel<"outOfLimitsChar">).integer(), 'O');
  EXPECT_EQ(ed->perform(rt::sel<"outOfLimits">).integer(), 0);
  EXPECT_TRUE(ed->perform(rt::sel<"limitsStatusMgr">).isNil()) << "the editor's own: none";
  EXPECT_TRUE(ed->perform(rt::sel<"errorMessageSTR:">, "text").isNil());

  // Bound again to the Cartesian stage: an origin with an angle and a load position on an axis
  // the stage lacks are cleared, with one warning naming both; reachable ones stay, unwarned.
  ed->selectPatternType(1);
  auto* p = static_cast<SCPattern*>(ed->getPattern());
  ASSERT_LT(rig->sc->stageInfo().axis[SC_B], 0) << "the rig's stage has no B axis";
  const struct {
    int originSlot, loadSlot;  // the second coordinate of each, beside X
    const char* warning;       // null: none
  } rows[] = {
      {SC_Y, SC_Y, nullptr},
      {SC_T, SC_B, " The Origin and Load Positions \n of this Pattern are not compatible \n with the current stage configuration. \n They have been cleared. "},
      {SC_T, SC_Y, " The Origin position of this Pattern \n is not compatible with the current \n stage configuration. \n It has been cleared. "},
      {SC_Y, SC_B, " The Load position of this Pattern \n is not compatible with the current \n stage configuration. \n It has been cleared. "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.originSlot * 10 + r.loadSlot);
    for (auto [pos, slot] : {std::pair{&p->setup().origin, r.originSlot}, std::pair{&p->setup().load, r.loadSlot}}) {
      for (float& v : pos->coords) v = kScNotSet;
      pos->coords[SC_X] = 1, pos->coords[slot] = 2;
    }
    std::string text;
    if (r.warning) answer(&text, win::VK_RETURN);
    rt::Value why = p->perform(rt::sel<"setStageControlMgr:">, static_cast<rt::Object*>(rig->sc));
    EXPECT_TRUE(why.isNil());
    EXPECT_EQ(text, r.warning ? r.warning : "");
    EXPECT_EQ(p->isOriginSet() != 0, r.originSlot == SC_Y);
    EXPECT_EQ(p->isLoadSet() != 0, r.loadSlot == SC_Y);
  }
}

// A new pattern bound to the stage starts at the stage's zero on the two axes it moves (X and Y, or
// X and T on a turntable), in the stage's units, without a load position; one loaded from a file
// keeps what the file says.
TEST_F(PatternEditorTest, ANewPatternStartsAtTheStageZero) {
  const struct {
    const char* axes;  // nullptr: the rig's Cartesian stage
    int second;
  } rows[] = {{nullptr, SC_Y}, {"[axis X]\n[axis T]\n", SC_T}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.second);
    if (r.axes) {
      ASSERT_EQ(rig->configure(r.axes), "");
    }
    SCPattern* p = SCPattern::newPatternOfType(SC_PAT_RECT);
    p->setClient(ed);
    rt::Owned<rt::CharString> why{p->setStageControlMgr(rig->sc)};
    const ScFreePos& o = p->setup().origin;
    for (int slot = 0; slot < kScSlots; ++slot) {
      EXPECT_EQ(o.coords[slot], slot == SC_X || slot == r.second ? 0.0f : kScNotSet) << slot;
      EXPECT_EQ(p->setup().load.coords[slot], kScNotSet) << slot;
    }
    EXPECT_EQ(o.linUnit, rig->sc->getLinUnit());
    EXPECT_EQ(o.angUnit, rig->sc->getAngUnit());
    EXPECT_EQ(p->isOriginSet(), 1);
    p->free();
  }
}

// The defaults a new pattern takes when it is first bound to the stage manager, and again by
// name: it measures at each position only when the system has an instrument board, and its script
// is the file manager's default script name.
TEST_F(PatternEditorTest, ANewPatternMeasuresOnlyWithAnInstrumentBoard) {
  ASSERT_EQ(rig->sc->stageInfo().si, rig->sys->si) << "the manager reads the rig's system record";
  const struct {
    int board;
    int operation;
  } rows[] = {{0, 0}, {1, 1}, {5, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.board);
    rig->sys->si->board_type = decltype(rig->sys->si->board_type)(r.board);
    SCPattern* p = SCPattern::newPatternOfType(SC_PAT_RECT);
    p->setClient(ed);
    rt::Owned<rt::CharString> why{p->setStageControlMgr(rig->sc)};
    EXPECT_EQ(p->getOperation(), r.operation);
    EXPECT_STREQ(p->getScriptFilenameSTR(), "MyScript.scr");
    p->setOperation(2);
    p->setScriptFilenameSTR("site.scr");
    p->perform(rt::sel<"setDefaultValues">);
    EXPECT_EQ(p->getOperation(), r.operation) << "by name";
    EXPECT_STREQ(p->getScriptFilenameSTR(), "MyScript.scr");
    p->free();
  }
}

// A position's axes read and written in other units, turned between Cartesian and polar by the
// stage manager, and copied.
TEST_F(PatternEditorTest, APositionConvertsEachAxisByName) {
  auto* pos = rt::make<SCPosition>();
  pos->perform(rt::sel<"setStageControlMgr:">, rig->sc);
  pos->perform(rt::sel<"setLinUnit:">, 19);
  pos->perform(rt::sel<"setAngUnit:">, 33);
  const auto get = [&](auto sel, auto... args) { return float(pos->perform(sel, args...).dbl()); };
  pos->perform(rt::sel<"setXCoord:inUnit:">, 1.0, 14);
  EXPECT_FLOAT_EQ(get(rt::sel<"getXCoord">), 25.4f);
  EXPECT_FLOAT_EQ(get(rt::sel<"getXCoordInUnit:">, 14), 1.0f);
  EXPECT_FLOAT_EQ(get(rt::sel<"getXCoordInUnit:">, 19), 25.4f) << "its own unit, unchanged";
  // Not set stays not set, whatever the unit, even one of the wrong kind.
  EXPECT_EQ(get(rt::sel<"getYCoordInUnit:">, 33), kScNotSet);
  pos->perform(rt::sel<"setZCoord:inUnit:">, double(kScNotSet), 99);
  EXPECT_EQ(get(rt::sel<"getZCoord">), kScNotSet);
  pos->perform(rt::sel<"setTAngle:inUnit:">, 0.5, 36);
  EXPECT_NEAR(get(rt::sel<"getTAngle">), 0.5 * 180 / M_PI, 1e-4);
  EXPECT_NEAR(get(rt::sel<"getTAngleInUnit:">, 31), 0.5 * 180 / M_PI * 60, 1e-2) << "arc minutes";

  pos->perform(rt::sel<"clear">);
  pos->perform(rt::sel<"setXCoord:">, 3.0);
  pos->perform(rt::sel<"setYCoord:">, 4.0);
  pos->perform(rt::sel<"changeCoordSys">);
  EXPECT_EQ(pos->perform(rt::sel<"getCoordSys">).integer(), SC_POLAR);
  EXPECT_NEAR(get(rt::sel<"getXCoord">), std::hypot(3.0, 4.0), 1e-5);
  EXPECT_NEAR(get(rt::sel<"getTAngle">), std::atan2(4.0, 3.0) * 180 / M_PI, 1e-4);
  EXPECT_EQ(get(rt::sel<"getYCoord">), kScNotSet);
  pos->perform(rt::sel<"changeCoordSys">);
  EXPECT_NEAR(get(rt::sel<"getXCoord">), 3.0, 1e-5);
  EXPECT_NEAR(get(rt::sel<"getYCoord">), 4.0, 1e-5);

  pos->perform(rt::sel<"setTitleSTR:">, "corner");
  pos->perform(rt::sel<"setMapVal:">, int32_t('0'));
  rt::Object* c = pos->perform(rt::sel<"copy">).obj();
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->perform(rt::sel<"getTitleSTR">).str(), "corner");
  EXPECT_EQ(c->perform(rt::sel<"getMapVal">).integer(), '1') << "a copy's map value is a new position's";
  EXPECT_NEAR(c->perform(rt::sel<"getYCoord">).dbl(), 4.0, 1e-5);
  c->free();
  pos->free();
}

}  // namespace pattern_editor_test

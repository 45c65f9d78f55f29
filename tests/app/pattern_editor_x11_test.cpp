// The pattern editor, its position list and the position editor on a real X server (a private
// Xvfb), judged from the server's screenshot: the grid layout's yellow labels, the circular
// layout's blank secondary items, the free layout's position list, the unit labels that follow
// the display units and a polar stage, the list's rows and the position editor's window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/pattern/sc_pat_map.h"
#include "app/pattern/sc_pat_map_stat.h"
#include "app/script/app_script_interface.h"
#include "core/key_codes.h"
#include "app/pattern/sc_pattern_editor.h"
#include "app/pattern/sc_pos_list.h"
#include "runtime/char_string.h"
#include "script/session.h"
#include "stage_rig.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/coop_layer.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/x11_window_fixture.h"

namespace {

using namespace stage_rig;
using E = SCPatternEditor;
using OnX = gptest::X11Fixture<layertest::LayerFixture, 1280, 1024>;

struct Box {
  int l, t, r, b;
};
Box box_of(const Layer* l) { return {l->left(), l->top(), l->right(), l->bottom()}; }

class PatternEditorOnX : public OnX {
 protected:
  bool drivesInput() const override { return false; }
  void SetUp() override {
    OnX::SetUp();
    if (!started_) return;
    win::MoveWindow(gp_mainHwnd(), 0, 0, 1280, 1024, 1);
    root->originExtent(0, pt_make(1280, 1024));
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    rig = new Rig;
    rig->configure();
    rig->home();
    ed = static_cast<E*>(rig->app->createSCPatternEditor());
    ed->origin(pt_make(5, 5));
    ed->attachTo(root);
    ed->show();
  }
  void TearDown() override {
    if (started_) {
      if (ed) {
        ed->erase();
        ed->removeFromBackLayer();
      }
      delete rig;  // the application ends its editor
      if (colors) colors->free();
      colors = nullptr;
    }
    OnX::TearDown();
    if (started_) gp_freePaletteState();
  }
  xvfb::Xwd shot() {
    gp_sync(0);
    xvfb::Xwd s;
    std::vector<uint32_t> last;
    for (int i = 0; i < 20; ++i) {
      if (xvfb::screenshot(server_->display(), xid(), tmp / "w.xwd", &s) && s.pixels == last) return s;
      last = s.pixels;
      usleep(50000);
    }
    return s;
  }
  static bool yellow(uint32_t c) { return ((c >> 16) & 255) > 180 && ((c >> 8) & 255) > 180 && (c & 255) < 80; }
  static int yellows(const xvfb::Xwd& s, Box b) {
    int n = 0;
    for (int y = b.t; y < b.b; ++y)
      for (int x = b.l; x < b.r; ++x) n += yellow(s.at(x, y));
    return n;
  }
  static std::vector<uint32_t> pixels(const xvfb::Xwd& s, Box b) {
    std::vector<uint32_t> p;
    for (int y = b.t; y < b.b; ++y)
      for (int x = b.l; x < b.r; ++x) p.push_back(s.at(x, y) & 0xFFFFFF);
    return p;
  }
  // Distinct colours within the box: one for an empty area.
  static size_t colours(const xvfb::Xwd& s, Box b) {
    std::vector<uint32_t> p = pixels(s, b);
    std::sort(p.begin(), p.end());
    return size_t(std::unique(p.begin(), p.end()) - p.begin());
  }
  Box label(int item) { return box_of(ed->item(item)->label1()); }
  Box unit(int item) { return box_of(ed->item(item)->label2()); }
  Box value(int item) { return box_of(ed->item(item)->value()); }

  ColorMap* colors = nullptr;
  Rig* rig = nullptr;
  E* ed = nullptr;
  TempDir tmp;
};

TEST_F(PatternEditorOnX, TheTypeButtonSwitchesTheLayoutOnScreen) {
  if (!started_) return;
  const xvfb::Xwd rect = shot();
  for (int i = E::kRowsOrCircs; i <= E::kOrder; ++i) EXPECT_GT(yellows(rect, label(i)), 20) << "Rect label " << i;
  for (int i = E::kOriginX; i <= E::kEndCmd; ++i)
    if (i != E::kScriptFilename) {
      EXPECT_GT(yellows(rect, label(i)), 20) << "lower label " << i;
    }
  const std::vector<uint32_t> rowsLabel = pixels(rect, label(E::kRowsOrCircs));
  const std::vector<uint32_t> typeBtn = pixels(rect, box_of(ed->button(E::kTypeBtn)));

  ed->userPushed(ed->button(E::kTypeBtn));
  const xvfb::Xwd circ = shot();
  EXPECT_NE(pixels(circ, label(E::kRowsOrCircs)), rowsLabel) << "Num Circles, not Num Rows";
  EXPECT_NE(pixels(circ, box_of(ed->button(E::kTypeBtn))), typeBtn);
  for (int i = E::kSecRows; i <= E::kRectOriginLoc; ++i) {
    EXPECT_EQ(yellows(circ, label(i)), 0) << "blank label " << i;
    EXPECT_EQ(colours(circ, value(i)), 1u) << "empty value " << i;
  }
  EXPECT_GT(yellows(circ, label(E::kOrder)), 20);

  ed->userPushed(ed->button(E::kTypeBtn));
  const xvfb::Xwd free = shot();
  const Box upper = box_of(ed->getUpperLayer());
  EXPECT_EQ(ed->getUpperLayer(), static_cast<Layer*>(ed->getPosLister()));
  EXPECT_EQ(yellows(free, upper), 0) << "the position list stands where the grid items stood";
  EXPECT_GT(colours(free, upper), 1u) << "the list's frame and title are drawn";
  EXPECT_GT(yellows(free, label(E::kOriginX)), 20) << "the lower items stay";

  ed->userPushed(ed->button(E::kTypeBtn));
  const xvfb::Xwd back = shot();
  EXPECT_EQ(pixels(back, label(E::kRowsOrCircs)), rowsLabel) << "three presses come back to Rect";
}

// Inches show in every linear unit label, a polar stage labels its T items in degrees, like the
// rotation.
TEST_F(PatternEditorOnX, UnitLabelsFollowTheUnitsAndTheStage) {
  if (!started_) return;
  const xvfb::Xwd mm = shot();
  const std::vector<uint32_t> mmUnit = pixels(mm, unit(E::kRowSpace)), mmValue = pixels(mm, value(E::kRowSpace));
  app_cells::setKey(rig->app, "P_PATTERN_UNITS", 1);
  ed->changeUnitSystem();
  const xvfb::Xwd in = shot();
  EXPECT_NE(pixels(in, unit(E::kRowSpace)), mmUnit);
  EXPECT_NE(pixels(in, value(E::kRowSpace)), mmValue);
  for (int i : {E::kColSpace, E::kOriginX, E::kOriginY, E::kLoadX, E::kLoadY})
    EXPECT_EQ(pixels(in, unit(i)), pixels(in, unit(E::kRowSpace))) << "\"in\" on item " << i;
  EXPECT_NE(pixels(in, unit(E::kRotation)), pixels(in, unit(E::kRowSpace)));

  const std::vector<uint32_t> originX = pixels(in, label(E::kOriginX));
  rig->configure("[axis X]\n[axis T]\n");
  ed->updateAll();
  const xvfb::Xwd polar = shot();
  EXPECT_NE(pixels(polar, label(E::kOriginX)), originX) << "Origin R:";
  for (int i : {E::kOriginY, E::kLoadY})
    EXPECT_EQ(pixels(polar, unit(i)), pixels(polar, unit(E::kRotation))) << "degrees on item " << i;
  EXPECT_EQ(pixels(polar, unit(E::kOriginX)), pixels(polar, unit(E::kRowSpace))) << "the radius stays in inches";
}

TEST_F(PatternEditorOnX, ThePositionListsRowsAndThePositionEditor) {
  if (!started_) return;
  ed->selectPatternType(3);
  SCPosList* list = ed->getPosLister();
  const xvfb::Xwd empty = shot();
  const double xs[] = {1, 2, 3}, ys[] = {4, 5, 6};
  list->addPositionCoords(xs, ys, 3, 19, 1);
  const xvfb::Xwd rows = shot();
  for (uint32_t i = 0; i < 3; ++i) {
    SCPosVw* r = list->row(i);
    EXPECT_GT(colours(rows, box_of(r->numberLayer())), 1u) << "number of row " << i;
    EXPECT_GT(colours(rows, box_of(r->firstValueLayer())), 1u) << "X of row " << i;
    EXPECT_EQ(colours(empty, box_of(r->numberLayer())), 1u) << "nothing there before";
  }
  EXPECT_NE(pixels(rows, box_of(list->row(0)->firstValueLayer())), pixels(rows, box_of(list->row(1)->firstValueLayer())));

  list->select(list->row(1));
  list->selectionModify();
  SCPosEdit* pe = list->row(1)->posEdit();
  ASSERT_NE(pe, nullptr);
  const Box w = box_of(pe);
  const xvfb::Xwd open = shot();
  EXPECT_NE(pixels(open, w), pixels(rows, w)) << "the position editor's window is on screen";
  EXPECT_GT(colours(open, box_of(pe->xField()->value())), 1u) << "its X value";
  pe->close();
  const xvfb::Xwd closed = shot();
  EXPECT_EQ(list->row(1)->posEdit(), nullptr);
  EXPECT_NE(pixels(closed, w), pixels(open, w)) << "gone from the screen";
}

// The two map windows of a run, opened where the test reads them, and what a cell shows there:
// the brightest ink at its centre (the glyph's stroke).
class PatternRunMapsOnX : public PatternEditorOnX {
 protected:
  void openMaps() {
    ASSERT_EQ(ed->createPosEditor(), nullptr);
    ASSERT_EQ(ed->createPosStatusVw(), nullptr);
    ed->getPosEditor()->origin(pt_make(900, 5));
    ed->getPosStatusVw()->origin(pt_make(900, 420));
    ed->openPosEditor();
    ed->openPosStatusVw();
  }
  static uint32_t ink(const xvfb::Xwd& s, SCPatMap* w, uint32_t pt) {
    const PT p = w->mapLayer()->asAbsolute(w->gridPtToPixel(pt));
    return s.brightest(pt_x(p), pt_y(p), 2);
  }
  // The colour a status or map glyph is drawn in, by name.
  static std::string colour(uint32_t c) {
    const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
    if (r > 180 && g > 180 && b > 180) return "white";
    if (r > 180 && g < 80 && b < 80) return "red";
    if (r < 80 && g > 120 && b < 80) return "green";
    if (r < 80 && g < 80 && b > 120) return "blue";
    if (r > 180 && g > 180 && b < 80) return "yellow";
    if (r < 40 && g < 40 && b < 40) return "black";
    return "other";
  }
  // Row `row` of a map window as the screen shows it, one colour name a column.
  std::vector<std::string> rowOf(const xvfb::Xwd& s, SCPatMap* w, uint32_t row, uint32_t cols) {
    std::vector<std::string> c;
    for (uint32_t col = 0; col < cols; ++col) c.push_back(colour(ink(s, w, sc_grid_pt(col, row))));
    return c;
  }
  void load(const std::string& text) {
    const std::string path = tmp / "p.pat";
    std::ofstream(path) << text;
    rt::CharString* why = ed->loadPatternFrom(path.c_str());
    ASSERT_EQ(why, nullptr) << why->str();
  }
  // One run of the pattern, which must not be refused.
  void runOnce() {
    rt::CharString* why = ed->runPattern();
    EXPECT_EQ(why, nullptr) << why->str();
  }
  // The pattern loaded, both maps opened and the pattern run once.
  void loadAndRun(const std::string& text) {
    ASSERT_NO_FATAL_FAILURE(load(text));
    ASSERT_NO_FATAL_FAILURE(openMaps());
    runOnce();
  }
};

// The pattern's prompts as the user meets them: each is answered at once, and the screen is taken
// when the chosen one is up.
struct PromptAnswerer : AppHost {
  AppHost* previous;
  std::function<void(int n)> atPrompt;
  int prompts = 0;
  std::vector<std::string> errors;
  PromptAnswerer() : previous(set_app_host(this)) {}
  ~PromptAnswerer() override { set_app_host(previous); }
  bool confirm(const char*) override {
    if (atPrompt) atPrompt(++prompts);
    return false;
  }
  void messageArea(App*, const char*) override {}
  void confirmError(const char* text) override { errors.push_back(text ? text : ""); }
  void showFor(const char*, double) override {}
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override {}
};

// The automatic retry as the user watches it: while the failed position runs again the position
// map shows it alone included and the status map shows it queued ("I", white) beside the others'
// results; afterwards the position map is whole again and the status map holds the retry's result.
TEST_F(PatternRunMapsOnX, TheRetryShowsWhatItRunsAgainInBothMaps) {
  if (!started_) return;
  const std::string script = tmp / "site.scr";
  std::ofstream(script) << "10 setpatposstat(1, 2, \"f\")\n20 stop 0\n";
  load("Type Rect\nNumRows 1\nNumCols 3\nRowSpc 1\nColSpc 1\nOperation RunScript\nScriptFileName site.scr\n"
       "Prompt Before\nFailAction Continue\nOriginX 0\nOriginY 0\n");
  ed->curState().setup.scriptFile = script;
  app_cells::setKey(rig->app, "P_AUTO_PATTERN_RETRY", 3);  // "Remeasure F"
  app_cells::setNumber(rig->app, "P_PATTERN_SITE_RETRIES", 1);
  ASSERT_EQ(app_cells::keyOf(rig->app, "P_AUTO_PATTERN_RETRY"), 3);
  openMaps();
  SCPatMap* posMap = ed->getPosEditor();
  SCPatMap* statMap = ed->getPosStatusVw();
  std::vector<std::string> retryPos, retryStat;
  PromptAnswerer user;
  // Three prompts for the run, the fourth before the retried position.
  user.atPrompt = [&](int n) {
    if (n != 4) return;
    const xvfb::Xwd s = shot();
    retryPos = rowOf(s, posMap, 0, 3);
    retryStat = rowOf(s, statMap, 0, 3);
  };
  bi_host host{};
  host.app_call = &app_script_call;
  bi_set_host(&host);
  rt::CharString* why = ed->runPattern();
  bi_set_host(nullptr);
  EXPECT_EQ(why, nullptr) << why->str();
  EXPECT_EQ(user.prompts, 4) << "the run's three positions and the one retried";
  EXPECT_TRUE(user.errors.empty()) << user.errors.front();
  using V = std::vector<std::string>;
  EXPECT_EQ(retryPos, (V{"blue", "green", "blue"})) << "only the retried position is included while it runs";
  EXPECT_EQ(retryStat, (V{"green", "white", "green"})) << "the retried position is queued, the others keep their results";
  const xvfb::Xwd after = shot();
  EXPECT_EQ(rowOf(after, posMap, 0, 3), (V{"green", "green", "green"})) << "the map is back";
  EXPECT_EQ(rowOf(after, statMap, 0, 3), (V{"green", "red", "green"})) << "the retry failed it again";
}

// Statuses land in the cells of the positions they belong to when the grid's origin is its lower
// left corner: the run's first row is the map's bottom row, and the excluded cell above stays
// "X" (blue).
TEST_F(PatternRunMapsOnX, ARunsStatusesGoToTheirCellsFromALowerCorner) {
  if (!started_) return;
  load("Type Rect\nNumRows 2\nNumCols 3\nRowSpc 1\nColSpc 1\nRectOriginLoc LowerLeft\nOperation None\n"
       "OriginX 0\nOriginY 0\n");
  ed->curPattern()->map = {"101", "111"};  // map row 0 is the far row from a lower origin
  openMaps();
  SCPatMap* statMap = ed->getPosStatusVw();
  runOnce();
  EXPECT_EQ(ed->curState().statuses, "# ####");
  using V = std::vector<std::string>;
  const xvfb::Xwd s = shot();
  EXPECT_EQ(rowOf(s, statMap, 0, 3), (V{"green", "blue", "green"}));
  EXPECT_EQ(rowOf(s, statMap, 1, 3), (V{"green", "green", "green"}));
}

// The user's edits of the grid reach both open map windows: more rows typed into "Num Rows:" give
// a new grid of included positions (green in the position map, white "I" in the status map, where
// the excluded row was blue), and a new origin location rebuilds the status map, whose run results
// give way to "I" again.
TEST_F(PatternRunMapsOnX, TheOpenMapsFollowTheGridsEdits) {
  if (!started_) return;
  loadAndRun("Type Rect\nNumRows 2\nNumCols 3\nRowSpc 1\nColSpc 1\nRectOriginLoc UpperLeft\nOperation None\n"
             "OriginX 0\nOriginY 0\nBeginMap\n111\n000\nEndMap\n");
  SCPatMap* posMap = ed->getPosEditor();
  SCPatMap* statMap = ed->getPosStatusVw();
  using V = std::vector<std::string>;
  const xvfb::Xwd ran = shot();
  EXPECT_EQ(rowOf(ran, statMap, 0, 3), (V{"green", "green", "green"})) << "the run's \"#\"";
  EXPECT_EQ(rowOf(ran, posMap, 1, 3), (V{"blue", "blue", "blue"})) << "the excluded row";

  static_cast<NumEdit*>(ed->item(E::kRowsOrCircs)->value())->assignSTR("4");
  ASSERT_EQ(ed->curPattern()->numRowsOrCircles, 4u);
  const xvfb::Xwd more = shot();
  for (uint32_t row : {1u, 2u, 3u}) {
    EXPECT_EQ(rowOf(more, posMap, row, 3), (V{"green", "green", "green"})) << "position map row " << row;
    EXPECT_EQ(rowOf(more, statMap, row, 3), (V{"white", "white", "white"})) << "status map row " << row;
  }

  ed->runPattern();
  EXPECT_EQ(rowOf(shot(), statMap, 3, 3), (V{"green", "green", "green"}));
  ed->changeRectOriginLoc();
  ASSERT_EQ(ed->curPattern()->rectOriginLoc, SC_PAT_LOWER_LEFT);
  const xvfb::Xwd moved = shot();
  for (uint32_t row = 0; row < 4; ++row)
    EXPECT_EQ(rowOf(moved, statMap, row, 3), (V{"white", "white", "white"})) << "status map row " << row;

  // Closed windows are gone and hear nothing more of the pattern.
  ed->deletePosEditor();
  ed->deletePosStatusVw();
  static_cast<NumEdit*>(ed->item(E::kRowsOrCircs)->value())->assignSTR("3");
  EXPECT_EQ(ed->curPattern()->numRowsOrCircles, 3u);
}

// A free pattern's maps hear the positions its list adds: one more on the same map row is
// counted and drawn, and the run's statuses start again at "I"; positions past the row's ten
// need a second row, which rebuilds both maps.
TEST_F(PatternRunMapsOnX, TheOpenMapsFollowTheFreePositionsAdded) {
  if (!started_) return;
  loadAndRun("Type FreeRect\nOperation None\nOriginX 0\nOriginY 0\nBeginCoords\n1, 2\n3, 4\nEndCoords\n");
  SCPatMap* posMap = ed->getPosEditor();
  SCPatMap* statMap = ed->getPosStatusVw();
  using V = std::vector<std::string>;
  const xvfb::Xwd ran = shot();
  const std::string none = rowOf(ran, posMap, 0, 3)[2];
  EXPECT_NE(none, "green") << "no third position yet";
  EXPECT_EQ(rowOf(ran, statMap, 0, 3), (V{"green", "green", none})) << "the run's \"#\"";

  SCPosList* list = ed->getPosLister();
  const double x = 5, y = 6;
  list->addPositionCoords(&x, &y, 1, 19, 1);
  const xvfb::Xwd three = shot();
  EXPECT_EQ(rowOf(three, posMap, 0, 3), (V{"green", "green", "green"}));
  EXPECT_EQ(rowOf(three, statMap, 0, 3), (V{"white", "white", "white"}));

  const double xs[] = {7, 8, 9, 10, 11, 12, 13, 14, 15}, ys[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  list->addPositionCoords(xs, ys, 9, 19, 1);
  ASSERT_EQ(ed->curPattern()->map.size(), 2u);
  const xvfb::Xwd twelve = shot();
  EXPECT_EQ(rowOf(twelve, posMap, 1, 3), (V{"green", "green", none}));
  EXPECT_EQ(rowOf(twelve, statMap, 1, 3), (V{"white", "white", none}));
}

// A free position dragged to another place in the list: both maps draw the positions where they
// now stand (the excluded one moves with its position), and the run's statuses, which belonged
// to the old order, start again.
TEST_F(PatternRunMapsOnX, TheOpenMapsFollowAPositionDraggedInTheList) {
  if (!started_) return;
  loadAndRun("Type FreeRect\nOperation None\nOriginX 0\nOriginY 0\nBeginCoords\n1, 2\n3, 4\n5, 6\nEndCoords\nBeginMap\n110\nEndMap\n");
  SCPatMap* posMap = ed->getPosEditor();
  SCPatMap* statMap = ed->getPosStatusVw();
  using V = std::vector<std::string>;
  const xvfb::Xwd ran = shot();
  const V before = rowOf(ran, posMap, 0, 3);
  ASSERT_NE(before[0], before[2]) << "the excluded third position is drawn apart";
  EXPECT_EQ(rowOf(ran, statMap, 0, 3), (V{"green", "green", "blue"})) << "the run's \"#\" and the excluded \"X\"";

  SCPosList* list = ed->getPosLister();
  // Positions edited in place keep the run's statuses: the same positions stand where they stood.
  list->clearAll();
  EXPECT_EQ(rowOf(shot(), statMap, 0, 3), (V{"green", "green", "blue"}));
  SCPosVw* last = list->row(2);
  const PT top = pt_make(int16_t(list->itemArea()->left() + 5), int16_t(list->row(0)->outsideTop()));
  ASSERT_EQ(list->willAcceptDropOfAt(last, top), 1);
  list->itemArea()->removeFrontLayer(last);
  list->itemArea()->removedLayerAt(last, 0);
  list->acceptDropOfAt(last, top);
  ASSERT_EQ(list->row(0), last);
  ASSERT_EQ(ed->curPattern()->map[0].substr(0, 3), "011");
  const xvfb::Xwd moved = shot();
  EXPECT_EQ(rowOf(moved, posMap, 0, 3), (V{before[2], before[0], before[0]}));
  EXPECT_EQ(rowOf(moved, statMap, 0, 3), (V{"blue", "white", "white"}));
}

// The list's keys as the X server delivers them: Enter opens the row's editor, Shift+Enter
// captures the stage into the row, Shift with the left Control and Enter moves the stage to it,
// Escape clears it.
class PatternEditorKeysOnX : public PatternEditorOnX {
 protected:
  bool drivesInput() const override { return true; }
  // The user presses the keys (xdotool's names) with the pointer on the list; the list hears them.
  bool press(const char* keys) {
    const PT p = ed->getPosLister()->center();
    startHelper(xvfb::find_program("xdotool"),
                {"xdotool", "mousemove", "--window", std::to_string(xid()), std::to_string(pt_x(p)), std::to_string(pt_y(p)),
                 "sleep", "0.2", "key", keys});
    // The modifiers pressed first come as keys of their own.
    bool heard = false;
    while (!heard && readUntilEvent(kEvKeyboard)) {
      const int32_t k = eventq_current()->key_code;
      heard = is_return_key(k) || k == kKeyEscape;
    }
    helperDone();
    if (heard) ed->getPosLister()->keyboardEvent();
    return heard;
  }
};

TEST_F(PatternEditorKeysOnX, EnterShiftControlAndEscapeOnARow) {
  if (!started_) return;
  if (xvfb::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  ed->selectPatternType(3);
  SCPosList* list = ed->getPosLister();
  const double xs[] = {0.1}, ys[] = {0.2};
  list->addPositionCoords(xs, ys, 1, 14, 1);
  list->select(list->row(0));
  shot();
  ASSERT_TRUE(press("Return"));
  EXPECT_NE(list->row(0)->posEdit(), nullptr) << "Enter opens the position editor";
  list->row(0)->deletePosEdit();

  rig->sim.control("position", 0, 0.5 * 100000);
  rig->sim.control("position", 1, -0.25 * 100000);
  ASSERT_TRUE(press("shift+Return"));
  EXPECT_NEAR(list->row(0)->position().coords[SC_X], 0.5, 1e-5) << "Shift+Enter captures";
  EXPECT_NEAR(list->row(0)->position().coords[SC_Y], -0.25, 1e-5);

  list->row(0)->position().coords[SC_X] = 0.3f;
  rig->log();
  ASSERT_TRUE(press("shift+Control_L+Return"));
  const std::string log = rig->log();
  EXPECT_NE(log.find("Move X 30000"), std::string::npos) << "Shift+left Control+Enter moves: " << log;

  ASSERT_TRUE(press("Escape"));
  EXPECT_EQ(list->row(0)->position().coords[SC_X], 0) << "Escape clears";
  EXPECT_EQ(list->row(0)->position().coords[SC_Y], 0);
}

}  // namespace

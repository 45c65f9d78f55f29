// Stage patterns run by the application on the simulated motion controller: the stage visits the
// included positions of a millimetre grid on the inch stage in run order, where the layout
// formulas put them; a position beyond the travel ends the run before anything moves; the
// application's error-report mode is back after the run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hardware/stage_control.h"
#include "app/app_cell_values.h"
#include "app/app_pattern_host.h"
#include "app/pattern/sc_pattern.h"
#include "app/pattern/sc_pattern_editor.h"
#include "app/engine/app2.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/msg_box.h"
#include "units/no_value.h"
#include "views/params/str_pc.h"
#include "stage_rig.h"

namespace {

using namespace stage_rig;

struct Recording : AppPatternHost {
  Rig& rig;
  std::vector<std::pair<long, long>> visited;  // counts of X and Y after each move
  Recording(Rig& r) : AppPatternHost(r.app, r.sc), rig(r) {}
  int moveTo(const float* c) override {
    const int e = AppPatternHost::moveTo(c);
    if (e == 0) visited.emplace_back(std::lround(rig.sim.position(0)), std::lround(rig.sim.position(1)));
    return e;
  }
};

ScPatternDesc grid(float rowSpcMm, float colSpcMm) {
  ScPatternDesc d;
  d.type = SC_PAT_RECT;
  sc_pat_set_defaults(d, 19, 33, false);
  sc_pat_set_size(d, 2, 3);
  d.order = SC_PAT_ROWS_SERP;
  d.rectOriginLoc = SC_PAT_LOWER_RIGHT;
  d.rowSpcOrRad1 = rowSpcMm;
  d.colSpcOrRad2 = colSpcMm;
  d.rotation = 30;
  d.map = {"101", "111"};  // map row 0 is the far row from a lower origin
  return d;
}

TEST(PatternRunStage, AGridRunVisitsItsPositionsInOrder) {
  Rig r;
  r.configure();
  r.home();
  ASSERT_EQ(r.sc->getLinUnit(), 14);
  Recording host(r);
  PatternRunSettings s;
  s.operation = 0;
  int32_t idx = -1;
  EXPECT_EQ(app_run_stage_pattern(r.app, r.sc, grid(5, 7), &idx, s, &host), "");
  // Position frame from the lower right corner, rows serpentine; map (row, col) = (1 - r, 2 - c).
  std::vector<std::pair<long, long>> want;
  const int order[][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}};  // (row, col)
  const double a = 30 * M_PI / 180;
  for (auto [row, col] : order) {
    if (row == 1 && col == 1) continue;  // map row 0, column 1 is "0"
    const double x = col * 7.0, y = -row * 5.0;  // Lower Right: X sign +1, Y sign -1
    const double xr = std::cos(a) * x - std::sin(a) * y, yr = std::sin(a) * x + std::cos(a) * y;
    want.emplace_back(std::lround(xr / 25.4 * 100000), std::lround(yr / 25.4 * 100000));
  }
  ASSERT_EQ(host.visited.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(host.visited[i].first, want[i].first, 2) << i;
    EXPECT_NEAR(host.visited[i].second, want[i].second, 2) << i;
  }
  EXPECT_EQ(host.statuses(), "#####");
  EXPECT_EQ(idx, 4);
  EXPECT_EQ(r.app->errorReportMode(), 0) << "the run's mode while the host lives";
  EXPECT_EQ(noticesOff, 1) << "no notice boxes while the host lives";
}

TEST(PatternRunStage, APositionBeyondTheTravelEndsTheRun) {
  Rig r;
  r.configure();
  r.home();
  const int32_t mode = r.app->errorReportMode();
  PatternRunSettings s;
  s.operation = 0;
  int32_t idx = -1;
  {
    Recording host(r);
    const std::string m = app_run_stage_pattern(r.app, r.sc, grid(5, 40), &idx, s, &host);
    EXPECT_NE(m.find("Coordinate out of range"), std::string::npos) << m;
    EXPECT_EQ(host.visited.size(), 2u) << "the first two positions lie within 2 inches";
  }
  EXPECT_EQ(r.app->errorReportMode(), mode);
  EXPECT_EQ(noticesOff, 0) << "notice boxes come back when the run ends";
  EXPECT_EQ(idx, 2) << "continuing starts at the position that failed to move";
}

}  // namespace

namespace {

// The application's "Run Pattern" and "Continue Pattern" commands run its pattern on the stage:
// with no instrument to measure with, the run stops at the first position with the
// application's message, and the interrupted pattern can be continued.
TEST(PatternRunStage, TheRunCommandsRunThePattern) {
  Rig r;
  r.configure();
  r.home();
  // A system without a board makes a new pattern only move: this one is told to measure.
  rt::Object* editor = r.app->createSCPatternEditor();
  ASSERT_TRUE(editor && editor->isKindOf(SCPatternEditor::staticClass()));
  static_cast<SCPattern*>(static_cast<SCPatternEditor*>(editor)->getPattern())->setOperation(1);
  r.app->userContSCPattern();
  EXPECT_STREQ(r.app->errorMessageSTR(), " The pattern has not been run \n or it has completed. ");
  r.app->userRunSCPattern();
  EXPECT_STREQ(r.app->errorMessageSTR(), " There is no active instrument. ");
  r.app->errorMessageSTR("");
  r.app->userContSCPattern();
  EXPECT_STREQ(r.app->errorMessageSTR(), " There is no active instrument. ") << "continued, not refused";
}

}  // namespace

#include "hardware/sc_position.h"

namespace {

TEST(PatternRunStage, PositionsCopyWhatTheirCopiesNeed) {
  Rig r;
  r.configure();
  auto* a = rt::make<SCPosition>();
  a->setStageControlMgr(r.sc)->setLinUnit(19)->setAngUnit(33);
  StageCoords c = {1, 2, kScNotSet, kScNotSet, kScNotSet, kScNotSet, kScNotSet, kScNotSet};
  a->setCoords(c);
  a->setTitleSTR("corner")->setMapVal('0')->setActive(0);
  auto* b = rt::make<SCPosition>();
  b->clone(a);
  EXPECT_STREQ(b->getTitleSTR(), "corner");
  EXPECT_EQ(b->getActive(), 0);
  EXPECT_EQ(b->getMapVal(), '1') << "the map value is not copied";
  EXPECT_EQ(b->stageControlMgr(), r.sc);
  StageCoords got;
  b->getCoordsIntoLinUnitAngUnit(got, 14, 33);
  EXPECT_NEAR(got[SC_X], 1 / 25.4, 1e-6);
  EXPECT_EQ(got[SC_Z], kScNotSet) << "unset stays unset whatever the unit";
  auto* d = rt::make<SCPosition>();
  d->setTitleSTR("kept")->setMapVal('3');
  d->setFrom(a);
  EXPECT_STREQ(d->getTitleSTR(), "kept");
  EXPECT_EQ(d->getMapVal(), '3');
  EXPECT_EQ(d->getLinUnit(), 19);
  EXPECT_EQ(d->getAngUnit(), 33);
  // The system is copied with the values, unconverted.
  auto* polar = rt::make<SCPosition>();
  polar->setStageControlMgr(r.sc)->setLinUnit(19)->setAngUnit(33);
  polar->setCoords(c);
  polar->setCoordSys(SC_POLAR);
  d->setFrom(polar);
  EXPECT_EQ(d->getCoordSys(), SC_POLAR);
  StageCoords raw, want;
  d->getCoordsInto(raw);
  polar->getCoordsInto(want);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(raw[k], want[k]) << k;
  polar->free();
  a->free();
  b->free();
  d->free();
}

}  // namespace

#include <fstream>
#include <sstream>

namespace {

// The X and Y counts of each move the controller was sent, as "X n" / "Y n".
std::vector<std::string> moves(const std::string& log) {
  std::vector<std::string> m;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Move ", 0) == 0) m.push_back(line.substr(5));
  return m;
}

// A pattern file written by hand (millimetres, no unit words) becomes the pattern "Run Pattern"
// runs: its included free positions, shifted by its origin, in the stage's inches.
TEST(PatternRunStage, ALoadedPatternFileIsThePatternThatRuns) {
  Rig r;
  r.configure();
  r.home();
  const std::string path = r.dir / "hand.pat";
  std::ofstream(path) << "# written by hand\r\nType FreeRect\r\nOperation None\r\nOriginX 2.54\r\nOriginY 0\r\nLoadX 0\r\nLoadY 25.4\r\n"
                         "BeginCoords\r\n0, 0\t\tfirst\r\n12.7, 0\r\n25.4, -12.7\r\nEndCoords\r\nBeginMap\r\n101\r\nEndMap\r\n";
  rt::CharString* why = r.app->loadSCPatternFrom(path.c_str());
  ASSERT_EQ(why, nullptr) << why->str();
  r.sim.clear_log();
  r.app->userRunSCPattern();
  EXPECT_STREQ(r.app->errorMessageSTR(), "") << r.cap.text();
  // 100000 counts an inch: (0 + 2.54, 0) and (25.4 + 2.54, -12.7) millimetres, then the load
  // position (0, 25.4).
  const std::vector<std::string> m = moves(r.sim.log());
  EXPECT_EQ(m, (std::vector<std::string>{"X 10000", "Y 0", "X 110000", "Y -50000", "X 0", "Y 100000"})) << r.sim.log();
  EXPECT_STREQ(static_cast<StrPC*>(r.app->attributeWithIdent("A_PATTERN_FILE"))->string(), "hand.pat")
      << "the run shows its file";

  std::ofstream(path) << "Type Rect\nNumRows 2\n";
  why = r.app->loadSCPatternFrom(path.c_str());
  ASSERT_NE(why, nullptr);
  EXPECT_STREQ(why->str(), "type 'Rect' RowSpcOrRad1 error");
  why->free();
  why = r.app->loadSCPatternFrom((r.dir / "none.pat").c_str());
  ASSERT_NE(why, nullptr);
  EXPECT_EQ(std::string(why->str()), "File " + (r.dir / "none.pat") + " is  Not a pattern file. ");
  why->free();
}

}  // namespace

namespace {

// Moving to one map point of the pattern: the stage goes to that position only; with an
// interrupted run, declining to mark it completed moves nothing and the run can still continue.
TEST(PatternRunStage, GoingToOneGridPoint) {
  Rig r;
  r.configure();
  r.home();
  const std::string path = r.dir / "grid.pat";
  // Two rows of three 12.7 mm apart from the lower left corner; map row 0 is the far row.
  std::ofstream(path) << "Type Rect\nNumRows 2\nNumCols 3\nRowSpc 12.7\nColSpc 25.4\nRectOriginLoc LowerLeft\n"
                         "Operation None\nBeginMap\n111\n111\nEndMap\n";
  rt::CharString* why = r.app->loadSCPatternFrom(path.c_str());
  ASSERT_EQ(why, nullptr) << why->str();
  r.sim.clear_log();
  EXPECT_EQ(app_stand_in_goto_grid_pt(r.app, r.sc, sc_grid_pt(2, 0)), "");
  // Map column 2 of the far row is pattern column 2, row 1: 2 x 25.4 mm and 12.7 mm from the
  // origin, the stage moving the other way for a lower-left corner.
  EXPECT_EQ(moves(r.sim.log()), (std::vector<std::string>{"X -200000", "Y -50000"})) << r.sim.log();

  // An interrupted run: without a screen the question is left with Escape, which declines.
  std::ofstream(path) << "Type Rect\nNumRows 1\nNumCols 3\nRowSpc 1\nColSpc 1\nOperation Measure\nOriginX 0\nOriginY 0\n"
                         "BeginMap\n111\nEndMap\n";
  ASSERT_EQ(r.app->loadSCPatternFrom(path.c_str()), nullptr);
  r.app->userRunSCPattern();
  EXPECT_STREQ(r.app->errorMessageSTR(), " There is no active instrument. ");
  r.sim.clear_log();
  EXPECT_EQ(app_stand_in_goto_grid_pt(r.app, r.sc, sc_grid_pt(1, 0)), "");
  EXPECT_TRUE(moves(r.sim.log()).empty()) << r.sim.log();
  EXPECT_FALSE(app_stand_in_ok_to_change(r.app, r.sc)) << "declined: the map of an interrupted run stays";
  r.app->errorMessageSTR("");
  r.app->userContSCPattern();
  EXPECT_STREQ(r.app->errorMessageSTR(), " There is no active instrument. ") << "still continued, not refused";
}


// A read-out that follows every move (mode 2) is refreshed at each position the run stops at, and
// by a move to one grid point: it ends showing where the stage is (read from the controller).
TEST(PatternRunStage, AFollowingReadoutShowsEachPositionReached) {
  Rig r;
  r.configure();
  r.home();
  const std::string path = r.dir / "row.pat";
  std::ofstream(path) << "Type Rect\nNumRows 1\nNumCols 3\nRowSpc 12.7\nColSpc 25.4\nRectOriginLoc LowerLeft\n"
                         "Operation None\nOriginX 0\nOriginY 0\nBeginMap\n111\nEndMap\n";
  ASSERT_EQ(r.app->loadSCPatternFrom(path.c_str()), nullptr);
  const auto shows_stage = [&] {
    ASSERT_NE(r.sc->readout(), nullptr);
    EXPECT_TRUE(r.sc->readout()->visible());
    char x[32];
    std::snprintf(x, sizeof x, "X: %+10.4f mm", r.sim.position(0) / 100000.0 * 25.4);
    EXPECT_NE(std::string(r.sc->readout()->messageText()).find(x), std::string::npos)
        << x << "\n" << r.sc->readout()->messageText();
  };
  r.sc->setReadoutMode(2);
  r.app->errorMessageSTR("");
  r.app->userRunSCPattern();
  EXPECT_STREQ(r.app->errorMessageSTR(), "");
  EXPECT_NE(r.sim.position(0), 0) << "the run moved";
  shows_stage();
  r.sc->eraseReadout();
  EXPECT_EQ(app_stand_in_goto_grid_pt(r.app, r.sc, sc_grid_pt(1, 0)), "");
  shows_stage();
  r.sc->setReadoutMode(1);
}

}  // namespace

namespace {

// The stage is the run's from the first move to the last: no joystick comes back between two
// positions, the user has the joysticks while a question is open, and every way the run ends
// gives them back as they were, with the error-report mode.
struct Watching : Recording {
  std::vector<int> joyAtMove, joyAtQuestion;
  bool escapeFirst = false;
  Watching(Rig& r) : Recording(r) {}
  int joy() { return rig.sim.joystick(0) + rig.sim.joystick(1); }
  int moveTo(const float* c) override {
    joyAtMove.push_back(joy());
    return Recording::moveTo(c);
  }
  void confirm(const std::string&, bool* escaped) override {
    joyAtQuestion.push_back(joy());
    *escaped = escapeFirst;
  }
  bool decide(const std::string&, bool* escaped) override {
    joyAtQuestion.push_back(joy());
    *escaped = false;
    return false;
  }
  bool acquire() override { return false; }  // every acquisition fails
  int errorNum() override { return 0; }
  std::string errorText() override { return " The camera failed. "; }
};

TEST(PatternRunStage, EveryEndOfARunGivesTheStageBack) {
  struct Case {
    const char* name;
    float colSpcMm;       // 40 mm puts the third position beyond the travel
    int8_t operation, prompt;
    bool escape;
    const char* start;
    size_t visited;
    bool resultEmpty;
  } cases[] = {
      {"completed", 7, 0, 0, false, "", 5, true},
      {"prompted before each", 7, 0, 1, false, "", 5, true},
      {"escaped at the first prompt", 7, 0, 1, true, "", 1, false},
      {"a move beyond the travel", 40, 0, 0, false, "", 2, false},
      {"an acquisition failure not retried", 7, 1, 0, false, "", 1, false},
      {"a failing start command", 7, 0, 0, false, "/nonexistent/command-that-fails", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.configure();
    r.home();
    const int32_t mode = r.app->errorReportMode();
    ASSERT_EQ(r.sim.joystick(0) + r.sim.joystick(1), 2) << "the user's joysticks before the run";
    std::vector<int> atMove, atQuestion;
    std::string m;
    {
      Watching host(r);
      host.escapeFirst = c.escape;
      PatternRunSettings s;
      s.operation = c.operation;
      s.prompt = c.prompt;
      s.startCommand = c.start;
      int32_t idx = -1;
      m = app_run_stage_pattern(r.app, r.sc, grid(5, c.colSpcMm), &idx, s, &host);
      EXPECT_EQ(host.visited.size(), c.visited) << m;
      atMove = host.joyAtMove;
      atQuestion = host.joyAtQuestion;
      EXPECT_EQ(r.sim.joystick(0) + r.sim.joystick(1), 2) << "given back before the host goes";
      EXPECT_FALSE(r.sc->isLocked());
    }
    EXPECT_EQ(m.empty(), c.resultEmpty) << m;
    for (size_t i = 0; i < atMove.size(); ++i) EXPECT_EQ(atMove[i], 0) << "joystick on at move " << i;
    for (size_t i = 0; i < atQuestion.size(); ++i) EXPECT_EQ(atQuestion[i], 2) << "user lacks joystick, question " << i;
    if (c.prompt || c.operation == 1) {
      EXPECT_FALSE(atQuestion.empty());
    }
    EXPECT_EQ(r.app->errorReportMode(), mode);
  }
}

}  // namespace

#include "results/numeric/num_dc.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/num_pc.h"
#include "views/params/str_pc.h"

namespace {

double number_of(App* app, const char* ident) {
  if (ident[0] == 'P') return static_cast<NumPC*>(app->cellWithIdent(ident))->number();
  return static_cast<NumDC*>(app->attributeWithIdent(ident))->number();
}

// A measuring run writes the application's pattern attributes as it goes: the pattern number,
// each measurement's identifier (pattern number x 999 x 999 + the position's number, 0 after the
// run), the position being measured, its row and column, and the passed and failed shares.
TEST(PatternRunStage, AMeasuringRunWritesThePatternAttributes) {
  Rig r;
  r.configure();
  r.home();
  static_cast<NumPC*>(r.app->cellWithIdent("P_PATTERN_NUMBER"))->number(5);
  // Counters that advance after each measured position: the part's serial number, and the data
  // file's name while data are saved automatically.
  auto* serial = static_cast<SerNumPC*>(r.app->cellWithIdent("P_PART_SER_NUM"));
  serial->string("SN0099");
  serial->mode(1);
  auto* saveName = static_cast<FName1PC*>(r.app->cellWithIdent("P_AUTO_SAVE_DATA_FILE"));
  saveName->string("part07.dat");
  saveName->mode(1);
  static_cast<BoolPC*>(r.app->cellWithIdent("P_AUTO_SAVE_DATA"))->state(1);
  struct Measuring : Recording {
    std::vector<double> ids;
    std::vector<std::string> positions, coords;
    std::vector<std::pair<double, double>> rowCol;
    Measuring(Rig& rr) : Recording(rr) {}
    bool acquire() override {
      App* a = rig.app;
      ids.push_back(number_of(a, "P_MEASUREMENT_ID"));
      positions.push_back(static_cast<StrPC*>(a->attributeWithIdent("A_PATTERN_POSITION"))->string());
      coords.push_back(static_cast<StrPC*>(a->attributeWithIdent("A_PATTERN_COORDS"))->string());
      rowCol.emplace_back(number_of(a, "A_PATTERN_ROW"), number_of(a, "A_PATTERN_COL"));
      return true;
    }
    bool analyze() override { return true; }
    void doReports() override {}
    bool hasInstrument() override { return true; }
    // The third position measures out of limits.
    char statusChar() override { return ids.size() == 3 ? 'O' : 'P'; }
  } host(r);
  PatternRunSettings s;
  s.operation = 1;
  int32_t idx = -1;
  EXPECT_EQ(app_run_stage_pattern(r.app, r.sc, grid(5, 7), &idx, s, &host), "");
  EXPECT_EQ(number_of(r.app, "A_PATTERN_NUMBER"), 5);
  // Rows serpentine from the lower right corner, map "101" over "111": a position's number is
  // its place in the whole grid's run order, the far row's middle (the fifth) excluded.
  const int rows[] = {1, 1, 1, 2, 2}, cols[] = {1, 2, 3, 3, 1}, numbers[] = {1, 2, 3, 4, 6};
  ASSERT_EQ(host.ids.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(host.ids[i], 5 * 998001 + numbers[i]) << i;
    char want[32];
    std::snprintf(want, sizeof want, "%4zu of %4d", i + 1, 5);
    EXPECT_EQ(host.positions[i], want);
    EXPECT_EQ(host.rowCol[i], std::make_pair(double(rows[i]), double(cols[i]))) << i;
    // The stage's position in the metric pattern unit system: the grid turned by 30 degrees.
    const double a = 30 * M_PI / 180, x = (cols[i] - 1) * 7.0, y = -(rows[i] - 1) * 5.0;
    double gotX = 0, gotY = 0;
    ASSERT_EQ(std::sscanf(host.coords[i].c_str(), "X = %lf mm, Y = %lf mm", &gotX, &gotY), 2) << host.coords[i];
    EXPECT_NEAR(gotX, std::cos(a) * x - std::sin(a) * y, 1.5e-3) << i;
    EXPECT_NEAR(gotY, std::sin(a) * x + std::cos(a) * y, 1.5e-3) << i;
  }
  EXPECT_EQ(host.coords[0], "X =    0.000 mm, Y =    0.000 mm");
  EXPECT_EQ(number_of(r.app, "P_MEASUREMENT_ID"), 0) << "no identifier after the run";
  EXPECT_DOUBLE_EQ(number_of(r.app, "A_PATTERN_PASSED"), 80);
  EXPECT_DOUBLE_EQ(number_of(r.app, "A_PATTERN_FAILED"), 20);
  EXPECT_EQ(host.statuses(), "PPOPP");
  EXPECT_STREQ(serial->string(), "SN104");
  EXPECT_STREQ(saveName->string(), "part12.dat");
}

}  // namespace

namespace {

// A question after each position: a position the user lets go is reported and counted; one whose
// question is escaped is marked aborted but neither reported nor counted, and the run stops at it
// so that a continued run measures it again.
TEST(PatternRunStage, APositionLeftAtItsQuestionAfterIsNotReported) {
  Rig r;
  r.configure();
  r.home();
  auto* serial = static_cast<SerNumPC*>(r.app->cellWithIdent("P_PART_SER_NUM"));
  serial->string("SN0001");
  serial->mode(1);
  struct Asking : Recording {
    int reports = 0, questions = 0;
    Asking(Rig& rr) : Recording(rr) {}
    bool acquire() override { return true; }
    bool analyze() override { return true; }
    void doReports() override { ++reports; }
    bool hasInstrument() override { return true; }
    char statusChar() override { return 'P'; }
    void confirm(const std::string&, bool* escaped) override { *escaped = ++questions == 2; }
  } host(r);
  PatternRunSettings s;
  s.operation = 1;
  s.prompt = 2;  // After
  int32_t idx = -1;
  EXPECT_EQ(app_run_stage_pattern(r.app, r.sc, grid(5, 7), &idx, s, &host), " Pattern aborted. ");
  EXPECT_EQ(host.questions, 2);
  EXPECT_EQ(host.reports, 1) << "only the first position's results are reported";
  EXPECT_EQ(host.statuses(), "PA");
  EXPECT_DOUBLE_EQ(number_of(r.app, "A_PATTERN_PASSED"), 20) << "one of five positions";
  EXPECT_STREQ(serial->string(), "SN2") << "the counter advanced once";
  EXPECT_EQ(idx, 1) << "a continued run starts at the escaped position";
}

// Going to one point of a measuring pattern: an excluded point is only visited; an included one
// is measured once the user agrees, its status joins the map's, and the passed share counts it
// among all included positions. Either way the point's coordinates are the pattern's coordinates
// attribute.
TEST(PatternRunStage, MeasuringAtOneGridPoint) {
  Rig r;
  r.configure();
  r.home();
  struct Asked : Recording {
    std::vector<std::string> questions;
    bool yes = true;
    int measured = 0;
    Asked(Rig& rr) : Recording(rr) {}
    bool decide(const std::string& text, bool* escaped) override {
      questions.push_back(text);
      *escaped = false;
      return yes;
    }
    bool acquire() override { return ++measured > 0; }
    bool analyze() override { return true; }
    void doReports() override {}
    bool hasInstrument() override { return true; }
  } host(r);
  ScPatternDesc d = grid(5, 7);
  d.operation = 1;
  std::string statuses;
  auto* coords = static_cast<StrPC*>(r.app->attributeWithIdent("A_PATTERN_COORDS"));
  coords->string("from an earlier run");
  // Map "101" over "111": map row 0, column 1 is excluded; it is pattern row 2, column 2 from the
  // lower right corner, 7 mm along and 5 mm across, turned by the pattern's 30 degrees.
  EXPECT_EQ(app_goto_pattern_point(r.app, r.sc, d, sc_grid_pt(1, 0), nullptr, &host, &statuses), "");
  EXPECT_EQ(host.visited.size(), 1u);
  {
    const double a = 30 * M_PI / 180, x = 7.0, y = -5.0;
    double gotX = 0, gotY = 0;
    ASSERT_EQ(std::sscanf(coords->string(), "X = %lf mm, Y = %lf mm", &gotX, &gotY), 2) << coords->string();
    EXPECT_NEAR(gotX, std::cos(a) * x - std::sin(a) * y, 1.5e-3);
    EXPECT_NEAR(gotY, std::sin(a) * x + std::cos(a) * y, 1.5e-3);
  }
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(host.measured, 0);
  EXPECT_EQ(statuses, "");

  host.yes = false;
  EXPECT_EQ(app_goto_pattern_point(r.app, r.sc, d, sc_grid_pt(2, 1), nullptr, &host, &statuses), "");
  EXPECT_EQ(host.measured, 0) << "declined";
  host.yes = true;
  EXPECT_EQ(app_goto_pattern_point(r.app, r.sc, d, sc_grid_pt(2, 1), nullptr, &host, &statuses), "");
  EXPECT_EQ(host.measured, 1);
  // Map row 1 (the near row from a lower origin), column 2 is pattern row 1, column 1 from the
  // lower right corner.
  ASSERT_EQ(host.questions.size(), 2u);
  EXPECT_EQ(host.questions[1], " Measure at Row 1  Column 1 ? ");
  EXPECT_EQ(statuses, "     P");
  EXPECT_DOUBLE_EQ(static_cast<NumDC*>(r.app->attributeWithIdent("A_PATTERN_PASSED"))->number(), 20);
  EXPECT_STREQ(static_cast<StrPC*>(r.app->attributeWithIdent("A_PATTERN_POSITION"))->string(), "   1 of    5");
  EXPECT_STREQ(coords->string(), "X =    0.000 mm, Y =    0.000 mm") << "the point measured is the origin";
}

}  // namespace

namespace {

// A measuring pattern without an instrument answers so at any grid point it is sent to, an
// excluded one too, after the move and without asking to measure.
TEST(PatternRunStage, AMeasuringGridPointWithoutInstrumentSaysSo) {
  Rig r;
  r.configure();
  r.home();
  struct NoInstrument : Recording {
    int asked = 0, measured = 0;
    NoInstrument(Rig& rr) : Recording(rr) {}
    bool decide(const std::string&, bool* escaped) override {
      *escaped = false;
      return ++asked > 0;
    }
    bool acquire() override { return ++measured > 0; }
    bool hasInstrument() override { return false; }
  } host(r);
  ScPatternDesc d = grid(5, 7);
  d.operation = 1;
  std::string statuses;
  // Map "101" over "111": map row 0, column 1 is excluded, map row 1, column 2 included.
  for (const uint32_t pt : {sc_grid_pt(1, 0), sc_grid_pt(2, 1)}) {
    SCOPED_TRACE(pt);
    const size_t before = host.visited.size();
    EXPECT_EQ(app_goto_pattern_point(r.app, r.sc, d, pt, nullptr, &host, &statuses), " There is no active instrument. ");
    EXPECT_EQ(host.visited.size(), before + 1) << "the stage went to the point";
  }
  EXPECT_EQ(host.asked, 0);
  EXPECT_EQ(host.measured, 0);
}

}  // namespace

namespace {

// A pattern that runs a script at each position: the script's stop value decides, 0 passing, a
// nonzero value an error that the failure action settles, and a script that cannot be read
// ending the run with the fatal message.
TEST(PatternRunStage, AScriptRunsAtEachPosition) {
  struct Case {
    const char* name;
    const char* script;  // nullptr: no file
    const char* statuses;
    const char* result;
  } cases[] = {
      {"stop 0 passes", "10 stop 0\n", "PPPPP", ""},
      {"stop 3 fails, continued", "10 stop 3\n", "?????", ""},
      {"stop -1 ends the run", "10 stop -1\n", "", " Pattern aborted. "},
      {"no script", nullptr, "?", " Pattern script fatal error. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.configure();
    r.home();
    const std::string path = r.dir / "site.scr";
    if (c.script) std::ofstream(path) << c.script;
    // Only a measured position's results are reported.
    struct Counting : Recording {
      int reports = 0;
      Counting(Rig& rr) : Recording(rr) {}
      void doReports() override { ++reports; }
    } host(r);
    PatternRunSettings s;
    s.operation = 2;
    s.failureAction = 2;
    s.scriptFile = path;
    int32_t idx = -1;
    const std::string m = app_run_stage_pattern(r.app, r.sc, grid(5, 7), &idx, s, &host);
    EXPECT_EQ(m.substr(0, std::strlen(c.result)), c.result) << m;
    EXPECT_EQ(host.statuses(), c.statuses);
    EXPECT_EQ(host.reports, 0);
  }
}

// The same operation at one grid point, once the user agrees: the script's stop value 0 gives the
// point "P"; a script that answers an error or cannot be read records no status; without a script
// name nothing is asked.
TEST(PatternRunStage, AScriptRunsAtOneGridPoint) {
  struct Case {
    const char* name;
    const char* script;  // nullptr: no file; "": no script name
    const char* result;
    const char* statuses;
  } cases[] = {
      {"stop 0 passes", "10 stop 0\n", "", "     P"},
      {"stop 3 is an error", "10 stop 3\n", " Pattern script returned an error. ", ""},
      {"no script file", nullptr, " Pattern script fatal error. ", ""},
      {"no script name", "", " Script filename not specified. ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.configure();
    r.home();
    struct Asked : Recording {
      std::vector<std::string> questions;
      explicit Asked(Rig& rr) : Recording(rr) {}
      bool decide(const std::string& text, bool* escaped) override {
        questions.push_back(text);
        *escaped = false;
        return true;
      }
    } host(r);
    const std::string path = r.dir / "site.scr";
    if (c.script && *c.script) std::ofstream(path) << c.script;
    ScPatternDesc d = grid(5, 7);
    d.operation = 2;
    std::string statuses;
    const std::string m =
        app_goto_pattern_point(r.app, r.sc, d, sc_grid_pt(2, 1), nullptr, &host, &statuses, c.script && !*c.script ? "" : path);
    EXPECT_EQ(m.substr(0, std::strlen(c.result)), c.result) << m;
    EXPECT_EQ(m.empty(), !*c.result) << m;
    EXPECT_EQ(statuses, c.statuses);
    if (c.script && !*c.script) {
      EXPECT_TRUE(host.questions.empty());
    } else {
      EXPECT_EQ(host.questions, std::vector<std::string>{" Run script at Row 1  Column 1 ? "});
    }
  }
}

}  // namespace

namespace {

// Focus adaptation of a measuring run: the application finds focus at the first position of each
// line only; every move to the next position moves Z against the focus error found, no further
// than the largest adjustment; the finding state is given back when the run ends.
TEST(PatternRunStage, FocusIsFoundAtLineStartsAndCorrectedOnEachMove) {
  Rig r;
  r.configure();
  r.home();
  App* a = r.app;
  app_cells::setKey(a, "P_FOCUS_ADAPT", 1);
  ParamCell* limitCell = a->valueCellWithIdent("P_FOCUS_ADJUST");
  ASSERT_NE(limitCell, nullptr);
  const double limit = limitCell->perform(rt::sel<"numberInUnits:">, int32_t(14)).dbl();
  ASSERT_GT(limit, 0);
  ASSERT_FALSE(app_cells::stateOf(a, "P_FOCUS"));
  struct Focusing : Recording {
    std::vector<bool> finding;
    std::vector<double> z;
    std::vector<double> errors;  // inches, one per position
    Focusing(Rig& rr) : Recording(rr) {}
    bool acquire() override {
      App* app = rig.app;
      const bool on = app_cells::stateOf(app, "P_FOCUS");
      finding.push_back(on);
      float at = 0;
      EXPECT_EQ(Rig::answer(rig.sc->getCoordIntoAxisNdx(&at, SC_Z)), "");
      z.push_back(at);
      // The focus the application found, and the error it measured, in inches.
      app_cells::setState(app, "A_FOCUS", on);
      app->attributeWithIdent("A_FOCUS_ERROR")->perform(rt::sel<"number:inUnits:">, errors[finding.size() - 1], int32_t(14));
      return true;
    }
    bool analyze() override { return true; }
    void doReports() override {}
    bool hasInstrument() override { return true; }
  } host(r);
  host.errors = {0.1 * limit, 3 * limit, -0.5 * limit, 0, -4 * limit, 0.2 * limit};
  PatternRunSettings s;
  s.operation = 1;
  ScPatternDesc d;
  d.type = SC_PAT_RECT;
  sc_pat_set_defaults(d, 19, 33, true);
  sc_pat_set_size(d, 2, 3);
  d.order = SC_PAT_ROWS_RAST;
  int32_t idx = -1;
  EXPECT_EQ(app_run_stage_pattern(a, r.sc, d, &idx, s, &host), "");
  EXPECT_EQ(host.finding, (std::vector<bool>{true, false, false, true, false, false})) << "line starts only";
  ASSERT_EQ(host.z.size(), 6u);
  for (size_t k = 1; k < 6; ++k) {
    const double e = host.errors[k - 1];
    const double want = e == 0 ? 0 : e > limit ? -limit : e < -limit ? limit : -e;
    EXPECT_NEAR(host.z[k] - host.z[k - 1], want, 1e-4) << k;
  }
  EXPECT_FALSE(app_cells::stateOf(a, "P_FOCUS")) << "given back";
}

}  // namespace

namespace {

// The axes' positions at each acquisition of a measuring run, with the results each acquisition
// leaves: the application finds nothing itself between line starts.
struct Adapting : Recording {
  std::vector<std::vector<double>> at;  // X, Y, Z in inches, roll and pitch in degrees
  std::function<void(size_t)> results;  // sets the results of the k-th acquisition
  Adapting(Rig& rr) : Recording(rr) {}
  bool acquire() override {
    std::vector<double> p;
    for (int slot : {SC_X, SC_Y, SC_Z, SC_R, SC_P}) {
      float v = 0;
      EXPECT_EQ(Rig::answer(rig.sc->getCoordIntoAxisNdx(&v, slot)), "");
      p.push_back(v);
    }
    at.push_back(p);
    app_cells::setState(rig.app, "A_FOCUS", false);
    app_cells::setState(rig.app, "A_AUTO_TILT", false);
    if (results) results(at.size() - 1);
    return true;
  }
  bool analyze() override { return true; }
  void doReports() override {}
  bool hasInstrument() override { return true; }
};

ScPatternDesc one_line(int cols) {
  ScPatternDesc d;
  d.type = SC_PAT_RECT;
  sc_pat_set_defaults(d, 14, 33, false);
  sc_pat_set_size(d, 1, cols);
  d.order = SC_PAT_ROWS_RAST;
  return d;
}

// The rig's stage configured and homed; its application.
App* homed(Rig& r) {
  r.configure();
  r.home();
  return r.app;
}

// A setting of the application in a unit (the largest adjustments: focus in inches, tilt in degrees).
double setting_in(App* a, const char* ident, int32_t unit) {
  ParamCell* c = a->valueCellWithIdent(ident);
  EXPECT_NE(c, nullptr) << ident;
  return c ? c->perform(rt::sel<"numberInUnits:">, unit).dbl() : 0;
}

void set_in(rt::Object* c, double v, int32_t unit) {
  ASSERT_NE(c, nullptr);
  c->perform(rt::sel<"number:inUnits:">, v, unit);
}

// Along a bar of sliders the slider analysis's focus error and its reference tilt set the next
// move, each at most every second position (the move is taken before the analysis of the
// position it lands on), focus never from a line start; the run stops watching the results when
// it ends.
TEST(PatternRunStage, OnABarTheSliderResultsCorrectEverySecondMove) {
  Rig r("MagHdApp");
  App* a = homed(r);
  app_cells::setKey(a, "P_FOCUS_ADAPT", 2);
  app_cells::setKey(a, "P_AUTO_TILT_ADAPT", 2);
  const double focusLimit = setting_in(a, "P_FOCUS_ADJUST", 14);
  const double tiltLimit = setting_in(a, "P_AUTO_TILT_MAX_ADJUST", 33);
  ASSERT_GT(focusLimit, 0);
  ASSERT_GT(tiltLimit, 0);
  rt::Object* slider = a->perform(rt::sel<"MHSliderAllDC">).obj();
  ASSERT_NE(slider, nullptr);
  rt::Object* focusErr = slider->perform(rt::sel<"focusErrorDC">).obj();
  rt::Object* ref = a->refTiltDC();
  ASSERT_NE(ref, nullptr);
  rt::Object* tx = ref->perform(rt::sel<"tiltXNumDC">).obj();
  rt::Object* ty = ref->perform(rt::sel<"tiltYNumDC">).obj();
  const auto watchers = [&] {
    size_t n = 0;
    for (rt::Object* c : {focusErr, tx, ty})
      if (rt::OrdCltn* d = c->dependents()) n += d->size();
    return n;
  };
  const size_t before = watchers();

  const std::vector<double> fe = {0.2, -0.3, 0.4, 5.0, 0.1};  // of the focus limit
  const std::vector<double> tilt = {0.25, -0.5, 0.75, 3.0, 0.1};  // of the tilt limit
  Adapting host(r);
  host.results = [&](size_t k) {
    a->attributeWithIdent("A_FOCUS_ERROR")->perform(rt::sel<"number:">, kNoValue);
    set_in(focusErr, fe[k] * focusLimit, 14);
    set_in(tx, tilt[k] * tiltLimit, 33);
    set_in(ty, -tilt[k] * tiltLimit, 33);
  };
  PatternRunSettings s;
  s.operation = 1;
  int32_t idx = -1;
  EXPECT_EQ(app_run_stage_pattern(a, r.sc, one_line(5), &idx, s, &host), "");
  ASSERT_EQ(host.at.size(), 5u);
  const auto clamp = [](double v, double m) { return v > m ? m : v < -m ? -m : v; };
  // Moves into 1 and 3 take the tilt found at 0 and 2; into 2 and 4 the focus found at 1 and 3.
  for (size_t k = 1; k < 5; ++k) {
    const bool tiltMove = k % 2 == 1;
    const double dz = tiltMove ? 0 : -clamp(fe[k - 1] * focusLimit, focusLimit);
    const double dr = tiltMove ? clamp(tilt[k - 1] * tiltLimit, tiltLimit) : 0;
    EXPECT_NEAR(host.at[k][2] - host.at[k - 1][2], dz, 1e-4) << k;
    EXPECT_NEAR(host.at[k][3] - host.at[k - 1][3], dr, 2e-3) << k;
    EXPECT_NEAR(host.at[k][4] - host.at[k - 1][4], -dr, 2e-3) << k;
  }
  EXPECT_EQ(watchers(), before) << "the run's watch on the slider results ends with it";
}

// Centring on a rectangular pattern: each next position moves by minus the centring error the
// measurement found, against the same run without errors.
TEST(PatternRunStage, CentringMovesTheNextPositionAgainstTheErrorFound) {
  Rig r("PoleTipRecApp");
  App* a = homed(r);
  app_cells::setKey(a, "P_AUTO_CENTER_ADAPT", 1);
  ASSERT_NE(a->attributeWithIdent("A_AUTO_CENTER_X_ERROR"), nullptr);
  const std::vector<double> ex = {0.01, -0.02, 0.005, 0.03, -0.001, 0}, ey = {-0.004, 0.012, 0, -0.02, 0.002, 0};
  std::vector<std::vector<double>> runs[2];
  for (int withErrors : {0, 1}) {
    r.sim.control("position", 0, 0);
    r.sim.control("position", 1, 0);
    Adapting host(r);
    host.results = [&](size_t k) {
      a->attributeWithIdent("A_AUTO_CENTER_X_ERROR")->perform(rt::sel<"number:inUnits:">, withErrors ? ex[k] : 0.0, int32_t(14));
      a->attributeWithIdent("A_AUTO_CENTER_Y_ERROR")->perform(rt::sel<"number:inUnits:">, withErrors ? ey[k] : 0.0, int32_t(14));
    };
    PatternRunSettings s;
    s.operation = 1;
    ScPatternDesc d = one_line(3);
    sc_pat_set_size(d, 2, 3);
    int32_t idx = -1;
    EXPECT_EQ(app_run_stage_pattern(a, r.sc, d, &idx, s, &host), "");
    runs[withErrors] = host.at;
  }
  ASSERT_EQ(runs[0].size(), 6u);
  ASSERT_EQ(runs[1].size(), 6u);
  EXPECT_NEAR(runs[1][0][0], runs[0][0][0], 1e-5);
  for (size_t k = 1; k < 6; ++k) {
    EXPECT_NEAR(runs[1][k][0] - runs[0][k][0], -ex[k - 1], 2e-5) << k;
    EXPECT_NEAR(runs[1][k][1] - runs[0][k][1], -ey[k - 1], 2e-5) << k;
  }
}

}  // namespace

namespace {

// Centring needs a rectangular pattern: on a circular one the errors found move nothing.
TEST(PatternRunStage, CentringLeavesACircularPatternAlone) {
  Rig r("PoleTipRecApp");
  App* a = homed(r);
  app_cells::setKey(a, "P_AUTO_CENTER_ADAPT", 1);
  std::vector<std::vector<double>> runs[2];
  for (int withErrors : {0, 1}) {
    r.sim.control("position", 0, 0);
    r.sim.control("position", 1, 0);
    Adapting host(r);
    host.results = [&](size_t) {
      for (const char* id : {"A_AUTO_CENTER_X_ERROR", "A_AUTO_CENTER_Y_ERROR"})
        a->attributeWithIdent(id)->perform(rt::sel<"number:inUnits:">, withErrors ? 0.01 : 0.0, int32_t(14));
    };
    PatternRunSettings s;
    s.operation = 1;
    ScPatternDesc d;
    d.type = SC_PAT_CIRC;
    sc_pat_set_defaults(d, 14, 33, false);
    sc_pat_set_size(d, 1, 4);
    s.type = d.type;
    int32_t idx = -1;
    EXPECT_EQ(app_run_stage_pattern(a, r.sc, d, &idx, s, &host), "");
    runs[withErrors] = host.at;
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  ASSERT_GE(runs[0].size(), 2u);
  for (size_t k = 0; k < runs[0].size(); ++k) {
    EXPECT_NEAR(runs[1][k][0], runs[0][k][0], 1e-5) << k;
    EXPECT_NEAR(runs[1][k][1], runs[0][k][1], 1e-5) << k;
  }
}

// Focus adaptation is on for "During Pattern" and "Pattern On Bar" only, and only when the run
// starts with the application's own focus finding off; the finding state it starts with comes back.
TEST(PatternRunStage, FocusAdaptationNeedsItsKeyAndFindingOffAtTheStart) {
  struct Case {
    int32_t key;
    bool findingAtStart;
    bool corrects;
  } cases[] = {{0, false, false}, {1, false, true}, {2, false, true}, {1, true, false}, {2, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " finding " << c.findingAtStart);
    Rig r;
    App* a = homed(r);
    app_cells::setKey(a, "P_FOCUS_ADAPT", c.key);
    app_cells::setState(a, "P_FOCUS", c.findingAtStart);
    const double limit = setting_in(a, "P_FOCUS_ADJUST", 14);
    ASSERT_GT(limit, 0);
    Adapting host(r);
    host.results = [&](size_t) {
      a->attributeWithIdent("A_FOCUS_ERROR")->perform(rt::sel<"number:inUnits:">, 0.5 * limit, int32_t(14));
    };
    PatternRunSettings s;
    s.operation = 1;
    int32_t idx = -1;
    EXPECT_EQ(app_run_stage_pattern(a, r.sc, one_line(3), &idx, s, &host), "");
    ASSERT_EQ(host.at.size(), 3u);
    for (size_t k = 1; k < 3; ++k) EXPECT_NEAR(host.at[k][2] - host.at[k - 1][2], c.corrects ? -0.5 * limit : 0, 1e-4) << k;
    EXPECT_EQ(app_cells::stateOf(a, "P_FOCUS"), c.findingAtStart);
  }
}

}  // namespace

namespace {

// "Pattern On Bar" without a slider analysis through a whole run: each acquisition leaves a tilted
// plane as the height map, and the next move corrects focus, roll and pitch by what that plane
// predicts at the next position (the field's rows counting down against the stage's Y, the roll
// the stage already has adding its height over the offset).
TEST(PatternRunStage, OnABarWithoutASliderTheMeasuredPlanePredictsTheNextMove) {
  Rig r;
  App* a = homed(r);
  app_cells::setKey(a, "P_FOCUS_ADAPT", 2);
  app_cells::setKey(a, "P_AUTO_TILT_ADAPT", 2);
  constexpr int kW = 65, kH = 49;
  a->camera().width = kW;
  a->camera().height = kH;
  const double res = 0.001;  // inches a pixel
  a->lateralRes(res * 0.0254);
  auto* heights = static_cast<UnCvtr*>(a->units().heightUnitsConverter());
  ASSERT_NE(heights, nullptr);
  const double k = heights->convertFromTo(1, 102, 14);  // inches a phase count
  ASSERT_GT(k, 0);
  const double focusLimit = setting_in(a, "P_FOCUS_ADJUST", 14);
  const double tiltLimit = setting_in(a, "P_AUTO_TILT_MAX_ADJUST", 33);
  ASSERT_GT(tiltLimit, 0);
  // Slopes of the map in phase counts a pixel: along the rows a third of the tilt limit, down
  // the columns (the world's -Y) a fifth.
  const double bx = std::tan(tiltLimit / 3 * M_PI / 180) * res / k, by = -std::tan(tiltLimit / 5 * M_PI / 180) * res / k;
  Adapting host(r);
  host.results = [&](size_t) {
    datamat& m = a->map();
    dm_free_data(&m);
    m.window = {0, 0, kW, kH};
    ASSERT_EQ(dm_alloc_data(&m), 0);
    for (int y = 0; y < kH; ++y)
      for (int c = 0; c < kW; ++c) m.matrix[y * kW + c] = int32_t(std::lround(1e6 + bx * c + by * y));
  };
  PatternRunSettings s;
  s.operation = 1;
  ScPatternDesc d = one_line(3);
  d.colSpcOrRad2 = 0.05f;  // 50 pixels
  int32_t idx = -1;
  EXPECT_EQ(app_run_stage_pattern(a, r.sc, d, &idx, s, &host), "");
  ASSERT_EQ(host.at.size(), 3u);
  const auto clamp = [](double v, double m) { return v > m ? m : v < -m ? -m : v; };
  const auto world = [&](double u, double v) { return k * (1e6 + bx * u + by * (kH - 1 - v)); };
  for (size_t n = 1; n < 3; ++n) {
    const std::vector<double>& cur = host.at[n - 1];
    const double dx = cur[0] - host.at[n][0], dy = cur[1] - host.at[n][1];
    ASSERT_NEAR(std::fabs(dx), 0.05, 1e-4);
    const double u = kW / 2 + dx / res, v = kH / 2 + dy / res;
    const double tiltTerm = dx * std::sin(cur[3] * M_PI / 180) + dy * std::sin(cur[4] * M_PI / 180);
    const double focusErr = world(kW / 2, kH / 2) - world(u, v) - tiltTerm;
    const double U = std::floor(u), V = std::floor(v);
    const double z0 = world(U - kW / 2, V - kH / 2), z1 = world(U + kW / 2, V - kH / 2);
    const double z2 = world(U + kW / 2, V + kH / 2), z3 = world(U - kW / 2, V + kH / 2);
    const double tx = std::atan2((z1 - z0 + z2 - z3) / 2, res * (kW + 1)) * 180 / M_PI;
    const double ty = std::atan2((z2 + z3 - z0 - z1) / 2, res * (kH + 1)) * 180 / M_PI;
    EXPECT_NEAR(host.at[n][2] - cur[2], -clamp(focusErr, focusLimit), 2e-5) << n;
    EXPECT_NEAR(host.at[n][3] - cur[3], clamp(tx, tiltLimit), 2e-3) << n;
    EXPECT_NEAR(host.at[n][4] - cur[4], clamp(ty, tiltLimit), 2e-3) << n;
  }
  EXPECT_GT(std::fabs(host.at[2][2] - host.at[0][2]), 1e-4) << "a focus move the test must see";
}

}  // namespace

#include "model/startup/abort_check.h"
#include "views/params/sel_pc.h"

namespace {

// "Run Pattern" as the automatic sequence's operation: each run of the sequence runs the loaded
// pattern on the stage, the count following; a run that fails ends the sequence with its message.
TEST(PatternRunStage, TheAutomaticSequenceRunsThePattern) {
  // Free positions in millimetres shifted by the origin (2.54, 0); the stage counts 100000 an inch.
  const std::vector<std::string> once = {"X 10000", "Y 0", "X 110000", "Y -50000", "X 0", "Y 100000"};
  struct Case {
    const char* name;
    const char* coords;  // three free positions; the map leaves the middle one out
    double maxCount;
    std::vector<std::string> moves;
    double count;
    bool aborted;
  } cases[] = {
      {"two runs", "0, 0\r\n12.7, 0\r\n25.4, -12.7\r\n", 2, {}, 2, false},
      {"the second included position beyond the travel", "0, 0\r\n12.7, 0\r\n76.2, 0\r\n", 3, {}, 0, true},
  };
  cases[0].moves = once;
  cases[0].moves.insert(cases[0].moves.end(), once.begin(), once.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.configure();
    r.home();
    const std::string path = r.dir / "seq.pat";
    std::ofstream(path) << "Type FreeRect\r\nOperation None\r\nOriginX 2.54\r\nOriginY 0\r\nLoadX 0\r\nLoadY 25.4\r\n"
                        << "BeginCoords\r\n" << c.coords << "EndCoords\r\nBeginMap\r\n101\r\nEndMap\r\n";
    rt::CharString* why = r.app->loadSCPatternFrom(path.c_str());
    ASSERT_EQ(why, nullptr) << why->str();
    static_cast<SelPC*>(r.app->cellWithIdent("P_AUTO_SEQ_OP"))->selectionKey(App::kSeqRunPattern);
    static_cast<NumPC*>(r.app->cellWithIdent("P_AUTO_SEQ_MAX_COUNT"))->number(c.maxCount);
    static_cast<BoolPC*>(r.app->cellWithIdent("P_AUTO_SAVE_DATA"))->state(0);
    r.sim.clear_log();
    r.app->userAutoSeq();
    EXPECT_EQ(moves(r.sim.log()), c.moves) << r.sim.log();
    EXPECT_EQ(static_cast<NumPC*>(r.app->attributeWithIdent("A_AUTO_SEQ_COUNT"))->number(), c.count);
    EXPECT_EQ(userAbortFlag != 0, c.aborted);
    if (c.aborted) {
      // The run checks every position before the first move: nothing moves.
      EXPECT_NE(std::string(r.app->errorMessageSTR()).find("invalid coordinates"), std::string::npos)
          << r.app->errorMessageSTR();
    } else {
      EXPECT_STREQ(r.app->errorMessageSTR(), "") << r.cap.text();
    }
    EXPECT_EQ(r.app->errorReportMode(), App::kReportLog) << "the sequence gives the mode back";
    EXPECT_FALSE(r.sc->isLocked());
    userAbortFlag = 0;
  }
}

}  // namespace

namespace {

// A pattern run counts as a running, unattended sequence at every position it reaches, so
// acquisitions keep their start boxes and questions closed and each measurement ends with the
// stage back at its zeros (stage control); the flags come down when the run ends, failed or not,
// and a run inside an automatic sequence leaves the sequence's flag up.
TEST(PatternRunStage, ARunRaisesTheSequenceAndUnattendedFlagsForItsLength) {
  Rig r;
  r.configure();
  r.home();
  const std::string path = r.dir / "row.pat";
  std::vector<int32_t> seen, quiet, stage;
  const auto run = [&](const char* operation, int32_t before) {
    std::ofstream(path) << "Type Rect\nNumRows 1\nNumCols 3\nRowSpc 1\nColSpc 1\nOperation " << operation
                        << "\nOriginX 0\nOriginY 0\nBeginMap\n111\nEndMap\n";
    ASSERT_EQ(r.app->loadSCPatternFrom(path.c_str()), nullptr);
    state_of(r.app).statusHook = [&](int32_t, int32_t, char) {
      seen.push_back(App::sequenceRunning);
      quiet.push_back(App2::quietFlag & 1);
      stage.push_back(stageControlActive);
    };
    quiet.clear();
    stage.clear();
    seen.clear();
    App::sequenceRunning = before;
    r.app->errorMessageSTR("");
    r.app->userRunSCPattern();
    EXPECT_FALSE(seen.empty()) << operation;
    for (int32_t flag : seen) EXPECT_EQ(flag, 1) << operation;
    for (int32_t flag : quiet) EXPECT_EQ(flag, 1) << operation << ": unattended";
    for (int32_t flag : stage) EXPECT_EQ(flag, 1) << operation << ": stage control";
    EXPECT_EQ(App::sequenceRunning, before) << operation;
    EXPECT_EQ(App2::quietFlag, 0) << operation;
    EXPECT_EQ(stageControlActive, 0) << operation;
    App::sequenceRunning = 0;
  };
  run("None", 0);
  EXPECT_STREQ(r.app->errorMessageSTR(), "");
  run("Measure", 0);
  EXPECT_STREQ(r.app->errorMessageSTR(), " There is no active instrument. ") << "a failed run lowers it too";
  run("None", 1);
  state_of(r.app).statusHook = nullptr;
}

}  // namespace

namespace pattern_run_stage_test {
namespace {

using namespace stage_rig;

// The roll and pitch corrections of the next move: an axis in absolute mode goes to where it
// stands plus the correction, one in relative mode (0) is commanded the correction itself.
TEST(PatternRunStage, RollAndPitchCorrectionsFollowTheirAxisMode) {
  const struct {
    int mode;
    float droll, dpitch;
    double roll, pitch;  // degrees commanded
  } cases[] = {{1, 0.1f, -0.2f, 1.54, -2.0}, {0, 0.1f, -0.2f, 0.1, -0.2}, {0, 0.1f, 0, 0.1, -1.8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Rig r;
    r.configure();
    r.home();
    set_positions(r);
    AppPatternHost host(r.app, r.sc);
    for (int slot : {SC_R, SC_P}) r.mc()->axis[r.sc->stageInfo().axis[slot]].mode = c.mode;
    PosAryRec rec{};
    for (float& v : rec.coords) v = kScNotSet;
    rec.coords[SC_X] = 0.3175f, rec.coords[SC_Y] = -0.5f;
    PatCorrections k{};
    k.droll = c.droll, k.dpitch = c.dpitch;
    r.log();
    ASSERT_EQ(host.moveCorrected(rec, k), 0) << host.moveMessage();
    const std::string log = r.log();
    EXPECT_NEAR(rec.coords[SC_R], c.roll, 1e-5);
    if (c.dpitch != 0) {
      EXPECT_NEAR(rec.coords[SC_P], c.pitch, 1e-5);
    }
    EXPECT_NE(log.find("Move R " + std::to_string(std::lround(c.roll * 1000))), std::string::npos) << log;
    EXPECT_EQ(log.find("Move P ") != std::string::npos, c.dpitch != 0) << log;
  }
}

}  // namespace
}  // namespace pattern_run_stage_test

// Aligning stage patterns: the guided rectangular alignment recovering the rotation and spacings
// of grids laid out by the pattern model, and the generic alignment's rigid fit against a numpy
// least-squares (Kabsch) fit, through a simulated user who drives the stage to the part's points.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "instrument/motion/pattern_align.h"
#include "instrument/motion/pattern_layout.h"
#include "support/script_cache.h"
#include "test_data.h"

namespace pattern_align_test {

namespace {

constexpr int32_t kInches = 14, kMm = 19, kDeg = 33, kRad = 36;

// Answers dialogs from a script (1 when it runs out) and reads the points the user drives to.
struct FakeHost : ScAlignHost {
  std::deque<int> answers;
  std::deque<bool> yes;
  std::deque<ScAlignPt> user;  // where the user leaves the stage at each read
  std::vector<std::string> texts, questions;
  std::vector<ScAlignPt> moves;
  int operations = 0, abortAt = -1, failAt = -1, originsSet = 0, gotoOrigins = 0;
  int query(const std::string& text, const std::string&, const std::string&, const std::string&) override {
    texts.push_back(text);
    if (answers.empty()) return 1;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  bool yesNo(const std::string& text) override {
    questions.push_back(text);
    if (yes.empty()) return true;
    const bool a = yes.front();
    yes.pop_front();
    return a;
  }
  std::string operate(bool* aborted) override {
    const int k = operations++;
    *aborted = k == abortAt;
    return k == failAt ? " The measurement failed. " : "";
  }
  std::string moveTo(ScAlignPt p) override {
    moves.push_back(p);
    return "";
  }
  std::string read(ScAlignPt* p) override {
    if (user.empty()) return " No position. ";
    *p = user.front();
    user.pop_front();
    return "";
  }
  void gotoOrigin() override { ++gotoOrigins; }
  std::string setOrigin() override {
    ++originsSet;
    return "";
  }
  bool asked(const std::string& part) const {
    for (const std::string& t : texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
};

// The stage position of a grid point of a pattern laid out by the model.
ScAlignPt grid_point(const ScPatternDesc& d, const ScPatStage& st, uint32_t row, uint32_t col) {
  ScPatArrays a;
  StageCoords origin;
  for (float& v : origin) v = kScNotSet;
  origin[SC_X] = origin[SC_Y] = 0;
  EXPECT_EQ(sc_pat_build(d, st, origin, a), "");
  for (uint32_t i = 0; i < a.full->nPoints; ++i) {
    const PosAryRec& r = a.full->recs[i];
    if (uint32_t(r.row) == row + 1 && uint32_t(r.col) == col + 1) return ScAlignPt{r.coords[SC_X], r.coords[SC_Y]};
  }
  ADD_FAILURE() << "no grid point " << row << "," << col;
  return {};
}

TEST(RectAlignment, WorkedExamples) {
  const ScAlignUnits inch{kInches, kInches, kDeg};
  {  // a single row: only the last column, only its spacing asked
    FakeHost h;
    h.user = {{0, 0}, {-4, 0.1}};
    const ScAlignResult r = sc_rect_align({1, 5, SC_PAT_UPPER_LEFT, true}, inch, h);
    ASSERT_TRUE(r.complete) << r.error;
    EXPECT_NEAR(r.rotation, -std::atan2(0.1, 4) * 180 / M_PI, 1e-4);
    EXPECT_NEAR(r.rotation, -1.43, 0.01);
    EXPECT_FALSE(h.asked("Select alignment type"));
    EXPECT_TRUE(h.asked("move to the last column"));
    EXPECT_FALSE(h.asked("move to the last row"));
    EXPECT_EQ(h.questions, std::vector<std::string>{" Calculate column spacing? "});
    EXPECT_TRUE(r.hasColSpace);
    EXPECT_FALSE(r.hasRowSpace);
    EXPECT_NEAR(r.colSpace, std::hypot(4, 0.1) / 4, 1e-6);
    EXPECT_EQ(h.originsSet, 1);
  }
  {  // " Row " on 3 x 3: P1 is P0, only the row spacing
    FakeHost h;
    h.answers = {1, 1, 2, 1};
    h.user = {{1, 1}, {0.9, 3}};
    const ScAlignResult r = sc_rect_align({3, 3, SC_PAT_UPPER_LEFT, true}, inch, h);
    ASSERT_TRUE(r.complete);
    EXPECT_FALSE(h.asked("move to the last column"));
    EXPECT_EQ(h.questions, std::vector<std::string>{" Calculate row spacing? "});
    EXPECT_NEAR(r.rowSpace, std::hypot(0.1, 2) / 2, 1e-6);
    EXPECT_NEAR(r.rotation, std::atan2(0.1, 2) * 180 / M_PI, 1e-4);
  }
  {  // a single column: only the last row, only its spacing; the rotation in the radians shown
    FakeHost h;
    h.user = {{0, 0}, {0.1, 4}};
    const ScAlignResult r = sc_rect_align({5, 1, SC_PAT_UPPER_LEFT, true}, ScAlignUnits{kInches, kInches, kRad}, h);
    ASSERT_TRUE(r.complete);
    EXPECT_FALSE(h.asked("Select alignment type"));
    EXPECT_FALSE(h.asked("move to the last column"));
    EXPECT_TRUE(h.asked("move to the last row"));
    EXPECT_EQ(h.questions, std::vector<std::string>{" Calculate row spacing? "});
    EXPECT_NEAR(r.rowSpace, std::hypot(0.1, 4) / 4, 1e-6);
    EXPECT_NEAR(r.rotation, -std::atan2(0.1, 4), 1e-6);
  }
  {  // Goto Origin keeps the origin; a declined spacing is not written
    FakeHost h;
    h.answers = {1, 3, 3};
    h.yes = {false, true};
    h.user = {{0, 0}, {-4, 0}, {-4, 2}};
    const ScAlignResult r = sc_rect_align({2, 3, SC_PAT_UPPER_LEFT, true}, inch, h);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(h.gotoOrigins, 1);
    EXPECT_EQ(h.originsSet, 0);
    EXPECT_FALSE(r.hasColSpace);
    EXPECT_NEAR(r.rowSpace, 2, 1e-6);
  }
}

TEST(RectAlignment, EndsWithoutWritingAnything) {
  const ScAlignUnits inch{kInches, kInches, kDeg};
  struct Case {
    const char* name;
    ScRectAlignInput in;
    std::deque<int> answers;
    int abortAt, failAt;
    size_t reads;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"intro cancelled", {3, 3, 0, true}, {2}, -1, -1, 3, ""},
      {"one by one", {1, 1, 0, true}, {}, -1, -1, 3, " Alignment cannot be performed \n on one row and one column. "},
      {"origin cancelled", {3, 3, 0, true}, {1, 2}, -1, -1, 3, ""},
      {"aborted at the origin", {3, 3, 0, true}, {}, 0, -1, 3, ""},
      {"measurement failed at the last row", {3, 3, 0, true}, {1, 1, 3}, -1, 2, 3, " The measurement failed. "},
      {"last column cancelled", {3, 3, 0, true}, {1, 1, 3, 2}, -1, -1, 3, ""},
      {"position not read", {3, 3, 0, true}, {}, -1, -1, 1, ""},
  };
  for (const Case& c : cases) {
    FakeHost h;
    h.answers = c.answers;
    h.abortAt = c.abortAt;
    h.failAt = c.failAt;
    for (size_t k = 0; k < c.reads; ++k) h.user.push_back({double(k), 1});
    const ScAlignResult r = sc_rect_align(c.in, inch, h);
    EXPECT_FALSE(r.complete) << c.name;
    EXPECT_FALSE(r.hasRotation || r.hasColSpace || r.hasRowSpace || r.hasOrigin) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
  }
  int opened = 0;
  struct Opening : FakeHost {
    int* n;
    void openEditor() override { ++*n; }
  } o;
  o.n = &opened;
  o.answers = {3};
  EXPECT_FALSE(sc_rect_align({3, 3, 0, false}, inch, o).complete);  // the editor's button while it is hidden
  EXPECT_EQ(opened, 1);
}

// Grids laid out by the model with a known rotation and spacings, all four origin corners, in a
// pattern unit other than the stage's: the alignment gives back the pattern's own values.
TEST(RectAlignment, RecoversLaidOutGrids) {
  std::mt19937 rng(183);
  std::uniform_real_distribution<float> ang(-20, 20), spc(0.5f, 4);
  for (int8_t corner = 0; corner <= 3; ++corner) {
    for (const int32_t patUnit : {kMm, kInches}) {
      ScPatternDesc d;
      d.type = SC_PAT_RECT;
      sc_pat_set_defaults(d, patUnit, kDeg, true);
      sc_pat_set_size(d, 4, 6);
      d.rectOriginLoc = corner;
      d.rowSpcOrRad1 = spc(rng);
      d.colSpcOrRad2 = spc(rng);
      d.rotation = ang(rng);
      const ScPatStage st{SC_CARTESIAN, kInches, kDeg};
      FakeHost h;
      h.answers = {1, 1, 3};
      h.user = {grid_point(d, st, 0, 0), grid_point(d, st, 0, 5), grid_point(d, st, 3, 5)};
      const ScAlignResult r = sc_rect_align({4, 6, corner, true}, ScAlignUnits{kInches, patUnit, kDeg}, h);
      ASSERT_TRUE(r.complete);
      EXPECT_NEAR(r.rotation, d.rotation, 2e-3) << int(corner);
      EXPECT_NEAR(r.colSpace, d.colSpcOrRad2, 1e-4 * d.colSpcOrRad2) << int(corner) << " unit " << patUnit;
      EXPECT_NEAR(r.rowSpace, d.rowSpcOrRad1, 1e-4 * d.rowSpcOrRad1) << int(corner) << " unit " << patUnit;
    }
  }
}

TEST(GenericAlignment, WorkedExamples) {
  const ScAlignUnits inch{kInches, kInches, kDeg};
  const std::vector<ScAlignPt> nom = {{0, 0}, {1, 0}};
  for (const auto& [current, expected] : std::vector<std::pair<double, double>>{{0, 90}, {350, 80}, {-290, 160}}) {
    FakeHost h;
    h.user = {{5, 5}, {5, 6}};
    const ScAlignResult r = sc_generic_align(nom, {0, 0}, current, true, inch, h);
    ASSERT_TRUE(r.complete);
    EXPECT_NEAR(r.rotation, expected, 1e-3);
    EXPECT_NEAR(r.origin.x, 5, 1e-9);
    EXPECT_NEAR(r.origin.y, 5, 1e-9);
    // the second move is predicted from the first measurement's offset
    ASSERT_EQ(h.moves.size(), 2u);
    EXPECT_NEAR(h.moves[1].x, 6, 1e-6);
    EXPECT_NEAR(h.moves[1].y, 5, 1e-6);
    EXPECT_TRUE(h.asked("alignment position 2 of 2"));
  }
  {  // one position: the origin moves by the offset, no rotation
    FakeHost h;
    h.user = {{2.5, -1}};
    const ScAlignResult r = sc_generic_align({{2, 1}}, {1, 1}, 30, true, ScAlignUnits{kInches, kMm, kRad}, h);
    ASSERT_TRUE(r.complete);
    EXPECT_FALSE(r.hasRotation);
    EXPECT_NEAR(r.origin.x, 1.5 * 25.4, 1e-9);
    EXPECT_NEAR(r.origin.y, -1 * 25.4, 1e-9);
    EXPECT_TRUE(h.asked("ONLY THE ORIGIN"));
    EXPECT_TRUE(h.asked("to the alignment position. "));
  }
  {  // cancel at the second of three writes nothing
    FakeHost h;
    h.answers = {1, 1, 2};
    h.user = {{0, 0}, {1, 0}, {0, 1}};
    const ScAlignResult r = sc_generic_align({{0, 0}, {1, 0}, {0, 1}}, {0, 0}, 0, true, inch, h);
    EXPECT_FALSE(r.complete);
    EXPECT_FALSE(r.hasOrigin || r.hasRotation);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(h.moves.size(), 2u);
  }
  {  // no positions: nothing to do
    FakeHost h;
    EXPECT_FALSE(sc_generic_align({}, {0, 0}, 0, true, inch, h).complete);
    EXPECT_TRUE(h.asked("There are no alignment positions specified."));
    EXPECT_TRUE(h.moves.empty());
  }
  {  // no positions with the editor hidden: its button opens it
    struct Opening : FakeHost {
      int opened = 0;
      void openEditor() override { ++opened; }
    } h;
    h.answers = {2};
    EXPECT_FALSE(sc_generic_align({}, {0, 0}, 0, false, inch, h).complete);
    EXPECT_EQ(h.opened, 1);
  }
  {  // a failed measurement ends with its text
    FakeHost h;
    h.failAt = 1;
    h.user = {{0, 0}, {1, 0}};
    const ScAlignResult r = sc_generic_align(nom, {0, 0}, 0, true, inch, h);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.error, " The measurement failed. ");
  }
}

TEST(GenericAlignment, AlignScriptResults) {
  EXPECT_EQ(sc_align_script_result_text(-1), " Pattern alignment cancelled. ");
  EXPECT_EQ(sc_align_script_result_text(-1.7), " Pattern alignment cancelled. ");
  EXPECT_EQ(sc_align_script_result_text(0), "");
  EXPECT_EQ(sc_align_script_result_text(0.9), "");
  EXPECT_EQ(sc_align_script_result_text(2), " Pattern align script returned an error. ");
}

// Random point sets moved by a random rigid motion: without noise the fit is the numpy one but
// for the angle constants, and every predicted move from the third position on lands on the
// part's point; with noise it stays close to the least-squares fit.
TEST(GenericAlignment, RandomPointSetsAgainstKabsch) {
  std::mt19937 rng(1830);
  std::uniform_real_distribution<double> coord(-50, 50), angle(-170, 170), rot(0, 359);
  std::uniform_int_distribution<int> count(2, 7);
  struct Run {
    std::vector<ScAlignPt> nom, meas, moves;
    ScAlignPt o;
    double current;
    double noise;
    ScAlignResult r;
  };
  std::vector<Run> runs;
  std::vector<ScriptArg> args;
  for (int k = 0; k < 30; ++k) {
    Run run;
    run.noise = k < 15 ? 0 : 0.01;
    std::normal_distribution<double> noise(0, run.noise > 0 ? run.noise : 1);
    const int n = count(rng);
    const double th = angle(rng) * M_PI / 180;
    const ScAlignPt t{coord(rng), coord(rng)};
    run.o = ScAlignPt{coord(rng), coord(rng)};
    run.current = rot(rng);
    FakeHost h;
    for (int i = 0; i < n; ++i) {
      const ScAlignPt a{coord(rng), coord(rng)};
      ScAlignPt b{std::cos(th) * a.x - std::sin(th) * a.y + t.x, std::sin(th) * a.x + std::cos(th) * a.y + t.y};
      if (run.noise > 0) {
        b.x += noise(rng);
        b.y += noise(rng);
      }
      run.nom.push_back(a);
      run.meas.push_back(b);
      h.user.push_back(b);
    }
    run.r = sc_generic_align(run.nom, run.o, run.current, true, ScAlignUnits{kMm, kMm, kDeg}, h);
    run.moves = h.moves;
    std::ostringstream w;
    w.precision(17);
    w << run.o.x << "," << run.o.y << "," << run.current << "," << n;
    for (int i = 0; i < n; ++i) w << "," << run.nom[size_t(i)].x << "," << run.nom[size_t(i)].y << "," << run.meas[size_t(i)].x << "," << run.meas[size_t(i)].y;
    args.push_back(w.str());
    runs.push_back(run);
  }
  const ScriptAnswer ans = run_python_cached(std::string(TS_TOOLS_DIR) + "/pattern_align_reference.py", args);
  ASSERT_TRUE(ans.ok()) << ans.text();
  std::istringstream in(ans.out);
  for (size_t k = 0; k < runs.size(); ++k) {
    std::string word;
    int kk = -1;
    double ox = 0, oy = 0, deg = 0;
    in >> word >> kk >> ox >> oy >> deg;
    ASSERT_EQ(kk, int(k));
    const Run& run = runs[k];
    ASSERT_TRUE(run.r.complete);
    // Without noise only the 6.283184 of the angle range steps (1.3e-6 rad short of a turn) differ.
    const double tolLin = run.noise > 0 ? 0.05 : 3e-4, tolAng = run.noise > 0 ? 0.05 : 2e-4;
    EXPECT_NEAR(run.r.origin.x, ox, tolLin) << k;
    EXPECT_NEAR(run.r.origin.y, oy, tolLin) << k;
    double dAng = run.r.rotation - deg;
    dAng -= 360 * std::round(dAng / 360);
    EXPECT_NEAR(dAng, 0, tolAng) << k;
    if (run.noise == 0) {
      for (size_t i = 2; i < run.nom.size(); ++i) {
        EXPECT_NEAR(run.moves[i].x, run.meas[i].x, 1e-4 * (1 + std::abs(run.meas[i].x))) << k << " #" << i;
        EXPECT_NEAR(run.moves[i].y, run.meas[i].y, 1e-4 * (1 + std::abs(run.meas[i].y))) << k << " #" << i;
      }
    }
  }
}

}  // namespace

}  // namespace pattern_align_test

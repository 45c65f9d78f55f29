// Stage-pattern descriptions and the position arrays built from them: defaults, map counts, the
// description check, the worked examples of grid, circle and free layouts, then random patterns
// against a numpy transcription of the layout formulas.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "instrument/motion/pattern_layout.h"
#include "test_data.h"
#include "support/script_cache.h"

namespace pattern_layout_test {

namespace {

// Unit codes handed to the library: 14 for inches, 19 for millimetres, 33 for degrees. The
// expected numbers below rest on them, with 25.4 as the factor between the two lengths.
constexpr int32_t kInches = 14, kMm = 19, kDeg = 33;

// Builds a rectangular description in steps whose order matters. The type comes first because the
// defaults depend on it, and the caller's order, corner and spacings come last because the
// defaults write those spacings too. Sizing also leaves a map that matches rows by cols. Lengths
// are in millimetres until a caller changes linUnit.
ScPatternDesc rect(uint32_t rows, uint32_t cols, int8_t order, int8_t corner, float rs = 1, float cs = 1) {
  ScPatternDesc d;
  d.type = SC_PAT_RECT;
  sc_pat_set_defaults(d, kMm, kDeg, true);
  sc_pat_set_size(d, rows, cols);
  d.order = order;
  d.rectOriginLoc = corner;
  d.rowSpcOrRad1 = rs;
  d.colSpcOrRad2 = cs;
  return d;
}

ScPatStage mm_stage() { return ScPatStage{SC_CARTESIAN, kMm, kDeg}; }

// The default spacing is 10 mm stated in the stage's unit, so an inch stage gets 10 / 25.4 =
// 0.3937. The last argument of sc_pat_set_defaults chooses the operation: false gives 0, as
// checked here, and true gives 1, as the circle below shows.
TEST(PatternDescription, DefaultsOnAnInchStageWithoutController) {
  ScPatternDesc d;
  d.type = SC_PAT_RECT;
  sc_pat_set_defaults(d, kInches, kDeg, false);
  EXPECT_NEAR(d.rowSpcOrRad1, 10 / 25.4, 1e-6);
  EXPECT_NEAR(d.colSpcOrRad2, 0.3937, 1e-4);
  EXPECT_EQ(d.map, std::vector<std::string>(4, "1111"));
  EXPECT_EQ(d.operation, 0);
  EXPECT_EQ(d.patCoordSys, SC_CARTESIAN);

  // A circular pattern reads the same two fields as radii, 10 for the inner circle and 20 for the
  // outer one, and starts with radial order.
  ScPatternDesc c;
  c.type = SC_PAT_CIRC;
  sc_pat_set_defaults(c, kMm, kDeg, true);
  EXPECT_EQ(c.order, SC_PAT_RADIAL);
  EXPECT_FLOAT_EQ(c.rowSpcOrRad1, 10);
  EXPECT_FLOAT_EQ(c.colSpcOrRad2, 20);
  EXPECT_EQ(c.operation, 1);

  // A free pattern has no positions yet, so its map is a single row of ten blanks, and its spacing
  // stays unset because nothing is computed from it.
  ScPatternDesc f;
  f.type = SC_PAT_FREE_RECT;
  sc_pat_set_defaults(f, kMm, kDeg, true);
  EXPECT_EQ(f.map, std::vector<std::string>{"          "});
  EXPECT_FALSE(sc_is_set(f.rowSpcOrRad1));
}

// Map digits carry two facts: 1 is included, 2 is alignment, 3 is both and 0 is neither. In "3102"
// and "0011" the included ones are 3, 1, 1 and 1, which makes four, and the alignment ones are 3
// and 2, which makes two.
TEST(PatternDescription, MapValuesAndCounts) {
  ScPatternDesc d = rect(2, 4, 0, 0);
  d.map = {"3102", "0011"};
  EXPECT_EQ(sc_pat_num_included(d), 4u);
  EXPECT_EQ(sc_pat_num_align(d), 2u);
  // A reset includes every position but keeps the alignment marks, so 0 becomes 1 and 2 becomes 3:
  // "3102" turns into "3113".
  sc_pat_reset_map_values(d);
  EXPECT_EQ(d.map, (std::vector<std::string>{"3113", "1111"}));
  d.map = {"0202", "3300"};
  EXPECT_FALSE(sc_pat_set_size(d, 2, 4));  // same size: map kept
  EXPECT_EQ(d.map[0], "0202");
  // The return value tells whether the size changed. A new size discards the old digits and fills
  // the map with 1, so edits to a map have to come after sizing.
  EXPECT_TRUE(sc_pat_set_size(d, 3, 2));
  EXPECT_EQ(d.map, std::vector<std::string>(3, "11"));
}

// The checks stop at the first fault, so the text depends on their order. Several cases break two
// fields at once and expect the message of the earlier check: with prompt 4 and failureAction 3,
// the prompt is reported.
TEST(PatternDescription, ValidationOrder) {
  struct Case {
    const char* what;
    void (*change)(ScPatternDesc&);
    // An empty text means that the description is accepted.
    const char* text;
  };
  // The secondary counts are judged against the 4 x 4 base: 2 and 4 pass once a space is given,
  // while 1 and 5 fail. A secondary row count of 0 passes for a rectangle but not for a circle.
  // Circles take orders 0 and 1, rectangles 0 to 3, and a free rectangle passes even with order 9.
  const Case cases[] = {
      {"sound", [](ScPatternDesc&) {}, ""},
      {"free circ", [](ScPatternDesc& d) { d.type = SC_PAT_FREE_CIRC; }, " Invalid pattern type "},
      {"type before operation", [](ScPatternDesc& d) { d.type = 0; d.operation = 5; }, " Invalid pattern type "},
      {"operation", [](ScPatternDesc& d) { d.operation = 3; d.prompt = -1; }, " Invalid pattern operation "},
      {"prompt", [](ScPatternDesc& d) { d.prompt = 4; d.failureAction = 3; }, " Invalid pattern prompt "},
      {"failure", [](ScPatternDesc& d) { d.failureAction = 3; d.numRowsOrCircles = 0; }, " Invalid pattern failure action "},
      {"rows", [](ScPatternDesc& d) { d.numRowsOrCircles = kScPatCountNotSet; d.numColsOrRadials = 0; }, " Invalid pattern rows or circles "},
      {"cols", [](ScPatternDesc& d) { d.numColsOrRadials = 0; d.order = 9; }, " Invalid pattern cols or radials "},
      {"order", [](ScPatternDesc& d) { d.order = 4; d.secNumRows = 1; }, " Invalid pattern order "},
      {"sec rows 1", [](ScPatternDesc& d) { d.secNumRows = 1; }, " Invalid pattern secondary rows or circles "},
      {"sec rows > rows", [](ScPatternDesc& d) { d.secNumRows = 5; }, " Invalid pattern secondary rows or circles "},
      {"sec rows 0 unset", [](ScPatternDesc& d) { d.secNumRows = 0; }, ""},
      {"sec row spc", [](ScPatternDesc& d) { d.secNumRows = 2; }, " Invalid pattern secondary rows space "},
      {"sec cols", [](ScPatternDesc& d) { d.secNumCols = 1; }, " Invalid pattern secondary cols or radials "},
      {"sec col spc", [](ScPatternDesc& d) { d.secNumCols = 2; }, " Invalid pattern secondary col space "},
      {"circ order", [](ScPatternDesc& d) { d.type = SC_PAT_CIRC; d.order = 2; }, " Invalid pattern order "},
      {"circ sec rows 0", [](ScPatternDesc& d) { d.type = SC_PAT_CIRC; d.order = 0; d.secNumRows = 0; }, " Invalid pattern number of rows "},
      {"circ sec cols", [](ScPatternDesc& d) { d.type = SC_PAT_CIRC; d.order = 0; d.secNumCols = 2; }, " Invalid pattern secondary number of rows "},
      {"pause", [](ScPatternDesc& d) { d.pauseAfter = -0.5f; }, " Invalid pattern pause "},
      // Each range taken at both ends, and just past its lower end.
      {"operation 2", [](ScPatternDesc& d) { d.operation = 2; }, ""},
      {"operation -1", [](ScPatternDesc& d) { d.operation = -1; }, " Invalid pattern operation "},
      {"prompt 3", [](ScPatternDesc& d) { d.prompt = 3; }, ""},
      {"prompt -1", [](ScPatternDesc& d) { d.prompt = -1; }, " Invalid pattern prompt "},
      {"failure 2", [](ScPatternDesc& d) { d.failureAction = 2; }, ""},
      {"failure -1", [](ScPatternDesc& d) { d.failureAction = -1; }, " Invalid pattern failure action "},
      {"order 3", [](ScPatternDesc& d) { d.order = 3; }, ""},
      {"order -1", [](ScPatternDesc& d) { d.order = -1; }, " Invalid pattern order "},
      {"rows 1", [](ScPatternDesc& d) { sc_pat_set_size(d, 1, 4); }, ""},
      {"sec rows = rows", [](ScPatternDesc& d) { d.secNumRows = 4; d.secRowSpc = 2; }, ""},
      {"sec rows 2", [](ScPatternDesc& d) { d.secNumRows = 2; d.secRowSpc = 2; }, ""},
      {"sec cols = cols", [](ScPatternDesc& d) { d.secNumCols = 4; d.secColSpc = 2; }, ""},
      {"sec cols > cols", [](ScPatternDesc& d) { d.secNumCols = 5; d.secColSpc = 2; }, " Invalid pattern secondary cols or radials "},
      {"circ order 1", [](ScPatternDesc& d) { d.type = SC_PAT_CIRC; d.order = 1; }, ""},
      {"circ order -1", [](ScPatternDesc& d) { d.type = SC_PAT_CIRC; d.order = -1; }, " Invalid pattern order "},
      {"pause 0", [](ScPatternDesc& d) { d.pauseBefore = 0; d.pauseAfter = 0; }, ""},
      {"pause before", [](ScPatternDesc& d) { d.pauseBefore = -0.001f; }, " Invalid pattern pause "},
      {"free rect", [](ScPatternDesc& d) { d.type = SC_PAT_FREE_RECT; d.order = 9; }, ""},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh description, so a change made by one cannot reach the next.
    ScPatternDesc d = rect(4, 4, 0, 0);
    c.change(d);
    EXPECT_EQ(sc_pat_validate_description(d), c.text) << c.what;
  }
}

// A plain copy of the fields that the layout tests compare. The line-start flag is held as an int
// so that it can be compared with a condition.
struct Rec {
  int row, col, id, lineStart;
  float x, y;
};

// Copies the records in run order. The result holds values, so it does not depend on the array
// staying alive after the call.
std::vector<Rec> recs(const PosAry* a) {
  std::vector<Rec> v;
  for (uint32_t i = 0; i < a->nPoints; ++i) {
    const PosAryRec& r = a->recs[i];
    v.push_back({r.row, r.col, r.id, r.lineStart, r.coords[SC_X], r.coords[SC_Y]});
  }
  return v;
}

TEST(PatternArrays, WorkedExamples) {
  {
    // The serpentine order runs row 1 through columns 1, 2, 3 and row 2 back through 3, 2, 1.
    // Identifiers count along that path, and a line starts at index 0 and again at index 3, where
    // the row changes.
    ScPatternDesc d = rect(2, 3, SC_PAT_ROWS_SERP, SC_PAT_UPPER_LEFT);
    ScPatArrays a;
    ASSERT_EQ(sc_pat_set_coords(d, mm_stage(), a), "");
    const std::vector<std::pair<int, int>> rc = {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {2, 2}, {2, 1}};
    const auto v = recs(a.full);
    ASSERT_EQ(v.size(), rc.size());
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(std::make_pair(v[i].row, v[i].col), rc[i]) << i;
      EXPECT_EQ(v[i].id, int(i) + 1);
      EXPECT_EQ(v[i].lineStart, i == 0 || i == 3);
    }
  }
  {
    // Grid points are written column first. Seen from the lower right corner, grid point (0, 0) is
    // the last column and last row of the 2 x 3 map, which is (2, 1). The coordinate goes by grid
    // steps from the corner: two columns of 2.5 give X = 5.
    ScPatternDesc d = rect(2, 3, 0, SC_PAT_LOWER_RIGHT, 1, 2.5f);
    EXPECT_EQ(sc_pat_rect_pt_to_map_pt(d, sc_grid_pt(0, 0)), sc_grid_pt(2, 1));
    float c[kScSlots];
    sc_pat_rect_coords(d, mm_stage(), sc_grid_pt(2, 0), c);
    EXPECT_FLOAT_EQ(c[SC_X], 5.0f);
  }
  {
    // Columns come in groups of two. Spacing inside a group is 1, and the step from the end of one
    // group to the start of the next is 3 instead of 1, so X runs 0, 1, then 1 + 3 = 4, then 5.
    ScPatternDesc d = rect(1, 4, 0, SC_PAT_UPPER_RIGHT, 1, 1);
    d.secNumCols = 2;
    d.secColSpc = 3;
    ScPatArrays a;
    ASSERT_EQ(sc_pat_set_coords(d, mm_stage(), a), "");
    std::vector<float> xs;
    for (const Rec& r : recs(a.full)) xs.push_back(r.x);
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 4, 5}));
  }
  {
    ScPatternDesc d;
    d.type = SC_PAT_CIRC;
    sc_pat_set_defaults(d, kMm, kDeg, true);
    sc_pat_set_size(d, 3, 4);
    d.rowSpcOrRad1 = 10;
    d.colSpcOrRad2 = 30;
    float c[kScSlots];
    // For circles the grid point is (radial, circle), both from 0. Three circles between radii 10
    // and 30 lie at 10, 20 and 30, so circle 1 has radius 20, which the polar stage reaches at X =
    // -20. Four radials are 90 degrees apart, so radial 3 is at 270.
    ASSERT_TRUE(sc_pat_grid_pt_coords(d, ScPatStage{SC_POLAR, kMm, kDeg}, sc_grid_pt(3, 1), c));
    EXPECT_FLOAT_EQ(c[SC_X], -20);
    EXPECT_FLOAT_EQ(c[SC_T], 270);
    // With four radials the valid indices are 0 to 3; index 4 is refused through the return value
    // and does not wrap round to radial 0.
    EXPECT_FALSE(sc_pat_grid_pt_coords(d, ScPatStage{SC_POLAR, kMm, kDeg}, sc_grid_pt(4, 0), c));
    // A single circle has no interval to divide the radii by, and it takes the inner radius, 10.
    sc_pat_set_size(d, 1, 4);
    ASSERT_TRUE(sc_pat_grid_pt_coords(d, ScPatStage{SC_POLAR, kMm, kDeg}, sc_grid_pt(2, 0), c));
    EXPECT_FLOAT_EQ(c[SC_X], -10);
  }
}

TEST(PatternArrays, MapMembershipAndFailures) {
  ScPatternDesc d = rect(1, 4, 0, 0);
  // The four characters give one position of each kind: 2 is alignment, 3 is both, and the blank
  // and 0 are neither. The full array still holds all four. Identifiers keep their number from the
  // full pattern, so the sole included record has id 2 and not 1.
  d.map = {"23 0"};
  ScPatArrays a;
  ASSERT_EQ(sc_pat_set_coords(d, mm_stage(), a), "");
  EXPECT_EQ(a.full->nPoints, 4u);
  ASSERT_EQ(a.incl->nPoints, 1u);
  EXPECT_EQ(a.incl->recs[0].id, 2);
  ASSERT_EQ(a.align->nPoints, 2u);
  EXPECT_EQ(a.align->recs[0].id, 1);
  EXPECT_EQ(a.align->recs[1].id, 2);

  // A pattern with nothing included is reported as an error instead of giving an empty run.
  d.map = {"0000"};
  EXPECT_EQ(sc_pat_set_coords(d, mm_stage(), a), " There are no Positions included in this pattern. ");
  // The map still includes nothing here, yet the type is what gets reported, so the description
  // check comes before the look at the map.
  d.type = SC_PAT_FREE_CIRC;
  EXPECT_EQ(sc_pat_set_coords(d, mm_stage(), a), " Invalid pattern type ");
}

// A free layout takes its coordinates from the positions list, in list order, and uses the map
// only as a grid of ten cells per row to show them.
TEST(PatternArrays, FreePositionsFollowTheirList) {
  ScPatternDesc d;
  d.type = SC_PAT_FREE_RECT;
  sc_pat_set_defaults(d, kMm, kDeg, true);
  for (int i = 0; i < 25; ++i) {
    ScFreePos p;
    sc_clear_coords(p.coords);
    p.coords[SC_X] = float(i);
    p.coords[SC_Y] = 1.0f;  // inches, converted to the stage's millimetres
    p.linUnit = kInches;
    p.angUnit = kDeg;
    // Position 3 is left out, so the included array below holds 24 of the 25 positions.
    p.mapVal = i == 3 ? '0' : '1';
    d.positions.push_back(p);
  }
  // Sizing a free pattern fills the map from the list, so the positions have to be in place first.
  // 25 positions take two full rows and five cells of the third, and the remaining five cells are
  // blank.
  sc_pat_set_size(d, 3, 10);
  EXPECT_EQ(d.map[2], "11111     ");
  EXPECT_EQ(d.map[0][3], '0');
  ScPatArrays a;
  ASSERT_EQ(sc_pat_set_coords(d, mm_stage(), a), "");
  ASSERT_EQ(a.full->nPoints, 25u);
  EXPECT_EQ(a.incl->nPoints, 24u);
  // Index 24 falls in row 24 / 10 + 1 = 3 and column 24 % 10 + 1 = 5.
  EXPECT_EQ(a.full->recs[24].row, 3);
  EXPECT_EQ(a.full->recs[24].col, 5);
  // Each position carries its own unit, so 24 inches become 609.6 on the millimetre stage.
  EXPECT_FLOAT_EQ(a.full->recs[24].coords[SC_X], 24 * 25.4f);
  EXPECT_FLOAT_EQ(a.full->recs[24].coords[SC_Y], 25.4f);
}

// A millimetre pattern on an inch stage lands where its inch twin does.
TEST(PatternArrays, PatternUnitsBecomeStageUnits) {
  // The two descriptions are the same size: 25.4 by 50.8 mm is 1 by 2 inches. The unit is changed
  // after rect() has filled in the spacings, so those numbers are then read as inches.
  ScPatternDesc mm = rect(2, 2, 0, SC_PAT_LOWER_LEFT, 25.4f, 50.8f);
  ScPatternDesc in = rect(2, 2, 0, SC_PAT_LOWER_LEFT, 1, 2);
  in.linUnit = kInches;
  const ScPatStage st{SC_CARTESIAN, kInches, kDeg};
  // The origin is given in stage units and is not converted with the pattern. Slots other than X
  // and Y stay unset.
  const float origin[kScSlots] = {1, 2, kScNotSet, kScNotSet, kScNotSet, kScNotSet, kScNotSet, kScNotSet};
  ScPatArrays a, b;
  ASSERT_EQ(sc_pat_build(mm, st, origin, a), "");
  ASSERT_EQ(sc_pat_build(in, st, origin, b), "");
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(a.full->recs[i].coords[SC_X], b.full->recs[i].coords[SC_X], 1e-5);
    EXPECT_NEAR(a.full->recs[i].coords[SC_Y], b.full->recs[i].coords[SC_Y], 1e-5);
  }
  // The fourth record is one row and one column away from the origin (1, 2). From the lower left
  // corner both coordinates fall, giving X = 1 - 2 = -1 and Y = 2 - 1 = 1.
  EXPECT_NEAR(a.full->recs[3].coords[SC_X], 1 - 2, 1e-5);
  EXPECT_NEAR(a.full->recs[3].coords[SC_Y], 2 - 1, 1e-5);
}

// Writes six significant digits, so the script works from slightly rounded values; the tolerances
// in the comparison below leave room for that.
std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

TEST(PatternArrays, RandomPatternsAgainstNumpy) {
  // With a fixed seed, a build draws the same patterns and passes the script the same arguments
  // every time. A draw added or removed changes everything drawn after it.
  std::mt19937 rng(181);
  const auto ri = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const auto rf = [&](double lo, double hi) { return float(std::uniform_real_distribution<double>(lo, hi)(rng)); };
  std::vector<ScPatternDesc> pats;
  std::vector<ScPatStage> stages;
  std::vector<std::vector<float>> origins;
  std::vector<ScriptArg> args;
  for (int k = 0; k < 24; ++k) {
    const bool inchStage = ri(0, 1), inchPat = ri(0, 1);
    // Millimetres per unit of the pattern and of the stage. The script is given these factors, not
    // the unit codes.
    const double mmPat = inchPat ? 25.4 : 1, mmStage = inchStage ? 25.4 : 1;
    ScPatternDesc d;
    // The origin starts unset, and the circular patterns leave it that way; the rectangular branch
    // fills in X and Y.
    std::vector<float> o(kScSlots, kScNotSet);
    ScPatStage st{SC_CARTESIAN, inchStage ? kInches : kMm, kDeg};
    std::string w;
    // Two patterns out of three are rectangular: 16 of the 24, with 8 circular.
    if (k % 3 != 2) {
      // The order in which function arguments are evaluated is up to the compiler, so which draw
      // lands in which parameter may differ. The script's text is written from the finished d, so
      // both sides still describe the same pattern.
      d = rect(uint32_t(ri(1, 7)), uint32_t(ri(1, 7)), int8_t(ri(0, 3)), int8_t(ri(0, 3)), rf(0.1, 5), rf(0.1, 5));
      d.linUnit = inchPat ? kInches : kMm;
      if (ri(0, 1)) {
        // A secondary count is drawn without regard to the primary one: 3 may meet a pattern of
        // one row. sc_pat_build is expected to accept such a pattern too.
        d.secNumRows = uint32_t(ri(2, 3));
        d.secRowSpc = rf(0.5, 9);
      }
      if (ri(0, 1)) {
        d.secNumCols = uint32_t(ri(2, 3));
        d.secColSpc = rf(0.5, 9);
      }
      d.rotation = ri(0, 1) ? rf(-180, 180) : 0;
      o[SC_X] = rf(-10, 10);
      o[SC_Y] = rf(-10, 10);
      // The counts are unsigned and may hold the not-set value. The cast reads their low 16 bits
      // as a signed number, which is what the script receives. Unset spaces are sent as 0.
      const int sr = int16_t(d.secNumRows), sc = int16_t(d.secNumCols);
      w = "rect," + std::to_string(d.numRowsOrCircles) + "," + std::to_string(d.numColsOrRadials) + "," +
          fmt(d.rowSpcOrRad1) + "," + fmt(d.colSpcOrRad2) + "," + std::to_string(sr) + "," + std::to_string(sc) + "," +
          fmt(sc_is_set(d.secRowSpc) ? d.secRowSpc : 0) + "," + fmt(sc_is_set(d.secColSpc) ? d.secColSpc : 0) + "," +
          std::to_string(d.rectOriginLoc) + "," + std::to_string(d.order) + "," + fmt(d.rotation) + "," + fmt(o[SC_X]) +
          "," + fmt(o[SC_Y]) + "," + fmt(mmPat) + "," + fmt(mmStage);
    } else {
      d.type = SC_PAT_CIRC;
      sc_pat_set_defaults(d, inchPat ? kInches : kMm, kDeg, true);
      sc_pat_set_size(d, uint32_t(ri(1, 5)), uint32_t(ri(1, 8)));
      d.order = int8_t(ri(0, 1));
      // The ranges meet at 5, so the outer radius is not smaller than the inner one.
      d.rowSpcOrRad1 = rf(0.5, 5);
      d.colSpcOrRad2 = rf(5, 20);
      d.rotation = ri(0, 1) ? rf(-90, 90) : 0;
      // The last field of a circle's text tells the script which pair to give, X and T for a polar
      // stage or X and Y for a Cartesian one. The comparison chooses its second coordinate by the
      // same stage setting.
      const bool polar = ri(0, 1);
      st.coordSys = polar ? SC_POLAR : SC_CARTESIAN;
      w = "circ," + std::to_string(d.numRowsOrCircles) + "," + std::to_string(d.numColsOrRadials) + "," +
          fmt(d.rowSpcOrRad1) + "," + fmt(d.colSpcOrRad2) + "," + std::to_string(d.order) + "," + fmt(d.rotation) + "," +
          fmt(mmPat) + "," + fmt(mmStage) + "," + (polar ? "1" : "0");
    }
    pats.push_back(d);
    stages.push_back(st);
    origins.push_back(o);
    args.push_back(w);
  }
  const ScriptAnswer ans = run_python_cached(std::string(TS_TOOLS_DIR) + "/pattern_layout_reference.py", args);
  ASSERT_TRUE(ans.ok()) << ans.text();
  // The answer is one stream: for each pattern a word and its index, then row, column and two
  // coordinates for each point, in run order.
  std::istringstream in(ans.out);
  std::string word;
  for (size_t k = 0; k < pats.size(); ++k) {
    int kk = -1;
    in >> word >> kk;
    // The number of points read is taken from the C++ array. If the script listed a different
    // number, the stream would be out of step by the next pattern, and this index is where that
    // tends to show.
    ASSERT_EQ(kk, int(k));
    ScPatArrays a;
    ASSERT_EQ(sc_pat_build(pats[k], stages[k], origins[k].data(), a), "") << k;
    for (uint32_t i = 0; i < a.full->nPoints; ++i) {
      int row = 0, col = 0;
      double x = 0, y = 0;
      in >> row >> col >> x >> y;
      const PosAryRec& r = a.full->recs[i];
      EXPECT_EQ(r.row, row) << args[k].text << " #" << i;
      EXPECT_EQ(r.col, col) << args[k].text << " #" << i;
      const float second = stages[k].coordSys == SC_POLAR ? r.coords[SC_T] : r.coords[SC_Y];
      // The tolerance grows with the value: at 1000 it is 0.002 + 0.01 = 0.012.
      EXPECT_NEAR(r.coords[SC_X], x, 2e-3 + 1e-5 * std::abs(x)) << args[k].text << " #" << i;
      EXPECT_NEAR(second, y, 2e-3 + 1e-5 * std::abs(y)) << args[k].text << " #" << i;
    }
  }
}

}  // namespace

namespace {

// Mode 3 picks the F positions. From "PFFP" the first pass runs "0110" and gives P and F, leaving
// "PPFP"; the second runs "0010" and gives P. A pass writes 1 for a position it runs, even where
// the map holds 3, so the map has to be put back at the end.
TEST(PatternRetry, RemeasuresOnlyTheFailedPositionsAndRestoresTheMap) {
  ScPatternDesc d = rect(1, 4, 0, 0);
  d.map = {"1131"};
  std::string statuses = "PFFP";
  std::vector<std::string> maps;
  std::vector<std::string> outcomes = {"PF", "P"};  // what each pass's visits give, in order
  // The process id keeps test processes that run side by side from sharing a file.
  const std::string mapPath = "/tmp/ts_pattern_retry_" + std::to_string(getpid()) + ".tmp";
  const std::string text = sc_pat_auto_retry(d, statuses, 3, 2, 'O', mapPath, [&](ScPatternDesc& p, std::string& st) {
    maps.push_back(p.map[0]);
    // The map was stored just above, so size - 1 is the index of the current pass.
    const std::string out = outcomes[maps.size() - 1];
    size_t k = 0;
    // Outcomes are handed out just to the positions on the temporary map, and the other statuses
    // are left alone. Returning an empty text reports that the pass ran without an error.
    for (size_t j = 0; j < st.size(); ++j)
      if (p.map[0][j] == '1') st[j] = out[k++];
    return std::string();
  });
  EXPECT_EQ(text, "");
  EXPECT_EQ(maps, (std::vector<std::string>{"0110", "0010"}));
  EXPECT_EQ(statuses, "PPPP");
  EXPECT_EQ(d.map, std::vector<std::string>{"1131"});
  // The position file the retry kept holds the map as it was: every digit there is included.
  const ScriptAnswer kept = run_python_cached(std::string(TS_TOOLS_DIR) + "/pattern_file_reader.py", {"grid", script_input(mapPath)});
  ASSERT_TRUE(kept.ok()) << kept.text();
  EXPECT_NE(kept.out.find("cells\tIIII\n"), std::string::npos) << kept.out;
  std::remove(mapPath.c_str());

  // A "?" is not an F, so mode 3 finds nothing to run.
  statuses = "P?PP";
  maps.clear();
  EXPECT_EQ(sc_pat_auto_retry(d, statuses, 3, 2, 'O', mapPath, [&](ScPatternDesc& p, std::string&) {
              maps.push_back(p.map[0]);
              return std::string();
            }),
            "");
  EXPECT_TRUE(maps.empty()) << "nothing left F: no run";
  EXPECT_EQ(access(mapPath.c_str(), F_OK), 0) << "the map is kept even when no pass runs";
  std::remove(mapPath.c_str());
}

// The client hears each position queued again ("I", at its map point) before its maps are drawn
// for the pass, and at the end every status the retries changed, then draws the restored maps.
TEST(PatternRetry, TheClientHearsTheQueuedPositionsAndTheOutcome) {
  ScPatternDesc d = rect(2, 3, 0, 0);
  d.map = {"111", "131"};
  // Statuses run row by row: in a pattern three columns wide, index 2 is column 2 of row 0 and
  // index 3 is column 0 of row 1. The client hears them as "2,0" and "0,1".
  std::string statuses = "PPFFPP";
  const std::string mapPath = "/tmp/ts_pattern_retry_client_" + std::to_string(getpid()) + ".tmp";
  std::vector<std::string> heard;
  ScPatRetryClient client;
  client.setStatus = [&](uint32_t pt, char s) {
    heard.push_back(std::string(1, s) + " " + std::to_string(sc_grid_col(pt)) + "," + std::to_string(sc_grid_row(pt)));
  };
  // The lambda holds d by reference, so it records the temporary map of the pass while one is in
  // place.
  client.writeMaps = [&] { heard.push_back("maps " + d.map[0] + "/" + d.map[1]); };
  // The first pass cures the upper position; the lower one fails again, then passes.
  int runs = 0;
  EXPECT_EQ(sc_pat_auto_retry(
                d, statuses, 3, 2, 'O', mapPath,
                [&](ScPatternDesc&, std::string& st) {
                  ++runs;
                  // A queued position arrives with status I, and the run replaces it. Position 3
                  // gets F in the first pass, so it is queued a second time.
                  if (st[2] == 'I') st[2] = 'P';
                  if (st[3] == 'I') st[3] = runs == 1 ? 'F' : 'P';
                  return std::string();
                },
                client),
            "");
  EXPECT_EQ(statuses, "PPPPPP");
  // The P of the position cured in the first pass is not heard until both passes are over,
  // together with the other one and just before the restored map is drawn.
  EXPECT_EQ(heard, (std::vector<std::string>{"I 2,0", "I 0,1", "maps 001/100", "I 0,1", "maps 000/100", "P 2,0",
                                              "P 0,1", "maps 111/131"}));
  std::remove(mapPath.c_str());
}

// What each retry mode runs again (1 "?", 2 the out-of-limits character, 3 "F", 4 all three; 0
// nothing, not even the kept map), and how many passes a position that keeps failing gets: the
// number of retries, and one when that is 0 or 1.
TEST(PatternRetry, EachModeSelectsItsStatusesForItsPasses) {
  const std::string mapPath = "/tmp/ts_pattern_retry_modes_" + std::to_string(getpid()) + ".tmp";
  struct Case {
    int mode, passes;
    const char* first;  // the map of the first pass, none for no pass
    // The maps line up with "P?LFO": mode 1 marks index 1, mode 2 index 2, mode 3 index 3, and
    // mode 4 marks all of these. P and O stay 0 throughout.
    size_t runs;
  } cases[] = {{0, 2, nullptr, 0}, {1, 2, "01000", 2}, {2, 2, "00100", 2}, {3, 2, "00010", 2},
               {4, 2, "01110", 2}, {3, 0, "00010", 1}, {3, 1, "00010", 1}, {3, 3, "00010", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.passes << " passes");
    ScPatternDesc d = rect(1, 5, 0, 0);
    d.map = {"11111"};
    // 'L' is the out-of-limits character here; "O" means nothing to this client.
    const std::string before = "P?LFO";
    std::string statuses = before;
    std::vector<std::string> maps;
    // Clears what an earlier case may have left, so the file check at the end speaks for this case
    // alone.
    std::remove(mapPath.c_str());
    // Every position run fails again as it did.
    EXPECT_EQ(sc_pat_auto_retry(d, statuses, c.mode, c.passes, 'L', mapPath, [&](ScPatternDesc& p, std::string& st) {
                maps.push_back(p.map[0]);
                // Putting the old status back makes the next pass select the same position again,
                // so the number of runs shows the pass limit itself.
                for (size_t j = 0; j < st.size(); ++j)
                  if (p.map[0][j] == '1') st[j] = before[j];
                return std::string();
              }),
              "");
    ASSERT_EQ(maps.size(), c.runs);
    if (c.first) {
      EXPECT_EQ(maps[0], c.first);
    }
    EXPECT_EQ(d.map, std::vector<std::string>{"11111"});
    EXPECT_EQ(access(mapPath.c_str(), F_OK) == 0, c.mode != 0);
    std::remove(mapPath.c_str());
  }
}

}  // namespace

}  // namespace pattern_layout_test

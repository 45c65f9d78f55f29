// The plots of particular analyses: ski-jump and Radon profiles, the core-recession marks, the
// volume and BRDF curves, and diagnostic curves read back from coordinate-pair files as csv would
// read them; which limits each fills and which it always overwrites.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/texture/statistics/surface_area_volume.h"
#include "model/startup/abort_check.h"
#include "plot_cells_support.h"
#include "plot_cells/other_plot_cells.h"
#include "runtime/class.h"

namespace other_plot_cells_test {

namespace {

// A no-data height one above the smallest such code. It comes out in a plotted curve as FLT_MAX.
constexpr int32_t kNoHeight = 0x7FFFFFF9;

using OtherCells = PlotCellsTest;

// A profile along a 3-4-5 diagonal: point i at (3i, 4i), so its distance is 5i.
struct Profile {
  std::vector<slice_pt> pts;
  // Points into pts, so a Profile is used where it was built. The slice in a copy would still
  // refer to the points of the first object.
  slice s{};
  explicit Profile(const std::vector<int32_t>& z) {
    for (size_t i = 0; i < z.size(); ++i) pts.push_back({int32_t(3 * i), int32_t(4 * i), z[i]});
    s = {int32_t(pts.size()), int32_t(pts.size()), pts.data()};
  }
};

}  // namespace

// What each of these plots calls itself and its axes, and its decimals.
TEST_F(OtherCells, EachPlotNamesItselfAndItsAxes) {
  const struct {
    D2PlotDC* cell;
    const char *label, *ident, *x, *y;
    int32_t xPrec, yPrec;
  } rows[] = {
      {make<SkiJmpPlotDC>(), "Profile Plot", "D_PROF_PLOT", "Distance", "Height", 0, 0},
      {make<CMHSlcPlotDC>(), "Profile Plot", "D_PROF_PLOT", "", "", 0, 0},
      {make<RadonSlicePlotDC>(), "Radon Slice Profile", "D_RADON_SLICE_PLOT", "Distance", "Height", 0, 2},
      {make<VolumePlotDC>(), "Volume Plot", "D_VOLUME_PLOT", "Volume (%)", "Depth", 1, 0},
      {make<VecPlotDC>(), "Vector", "D_VECTOR_PLOT", nullptr, nullptr, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_STREQ(r.cell->labelSTR(), r.label);
    EXPECT_STREQ(r.cell->identSTR(), r.ident);
    // The vector plot has no axis texts to compare, so its null x skips the axis checks and the
    // decimals.
    if (r.x) {
      EXPECT_STREQ(r.cell->xLabel(), r.x);
      EXPECT_STREQ(r.cell->yLabel(), r.y);
      EXPECT_EQ(r.cell->internalXPrec(), r.xPrec);
      EXPECT_EQ(r.cell->internalYPrec(), r.yPrec);
    }
  }
  // Row 3 is the volume plot, so the order of the table matters here.
  EXPECT_STREQ(rows[3].cell->xLabelAbbrev(), "%");
}

TEST_F(OtherCells, SkiJumpProfilesByDistanceWithTheirHeightRange) {
  Profile a({10, kNoHeight, -4, 7}), b({30, 2});
  source->slices_ = {&a.s, &b.s};
  auto* c = make<SkiJmpPlotDC>(101, nullptr, 102);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  expect_curve(c->vectorCltn()[0], {0, 5, 10, 15}, {10, FLT_MAX, -4, 7}, "first profile");
  // Distances start again at 0 for each profile. In the first, point 3 at (9, 12) stands at 15.
  expect_curve(c->vectorCltn()[1], {0, 5}, {30, 2}, "second profile");
  // One y range spans both profiles, -4 from the first and 30 from the second, and the gap is left
  // out of it. The x limits stay open at HUGE_VAL.
  expect_limits(c, {HUGE_VAL, HUGE_VAL, -4, 30}, "ski jump");
  // Lower than the highest point, 30, so a limit filled again from the data would show.
  c->yAxisMax(12);
  c->process();
  EXPECT_EQ(c->yAxisMax(), 12.0) << "a fixed limit stays";
}

TEST_F(OtherCells, CoreRecessionMarksStayWithinTheOverlay) {
  // Heights 10 20 - 40 30 5 at x 0 5 10 15 20 25: range 35, a = 0.35, b = 3.5.
  Profile p({10, 20, kNoHeight, 40, 30, 5});
  source->record_ = &p.s;
  const float G = FLT_MAX;
  // The refs give the upper height and its index, then the lower height and its index. The upper
  // mark runs from 40 + a = 40.35 to 40.35 + b = 43.85, and the lower from 5 - a = 4.65 down to
  // 1.15. Each mark needs one extra point at its x, so six profile points become eight. In the
  // second case the lower mark starts at the profile's own height there, 40 - a = 39.65.
  const struct {
    coreRecessionRefs refs;
    double ymin, ymax;
    std::vector<double> x, y;
  } cases[] = {
      {{40, 3, 5, 5}, 1.15, 43.85, {0, 5, 10, 15, 15, 20, 25, 25}, {G, G, G, 40.35, 43.85, G, 1.15, 4.65}},
      // Both marks at one point: the lower mark is cut at the overlay's end.
      {{40, 3, 5, 3}, 1.15, 43.85, {0, 5, 10, 15, 15, 15, 15, 20}, {G, G, G, 40.35, 43.85, 1.15, 39.65, G}},
      // Neither index on the profile: all gaps; an upper height without data (the smallest
      // no-data value) does not widen.
      {{0x7FFFFFF8, -1, 5, 99}, 1.15, 40, {0, 5, 10, 15, 20, 25, 25, 25}, {G, G, G, G, G, G, G, G}},
  };
  for (const auto& k : cases) {
    // The source hands out a plain pointer, so each const case is copied into a record that lives
    // through process().
    coreRecessionRefs refs = k.refs;
    source->record2_ = &refs;
    auto* c = make<CMHSlcPlotDC>();
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->overlayValid(), 1);
    expect_curve(*c->overlayVector(), k.x, k.y, "marks", 1e-6);
    expect_limits(c, {HUGE_VAL, HUGE_VAL, k.ymin, k.ymax}, "core recession");
  }
}

TEST_F(OtherCells, RadonProfilesTakeTheirOwnYRangeAlways) {
  std::vector<slice_pt> pts = {{4, 0, 7}, {5, 0, -2}, {6, 0, 3}};
  slice s{3, 3, pts.data()};
  source->slices_ = {&s};
  auto* c = make<RadonSlicePlotDC>();
  // Fixed on purpose, to show that this cell replaces it: the lower limit ends at -2, the lowest
  // point.
  c->yAxisMin(-100);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  expect_curve(c->vectorCltn()[0], {4, 5, 6}, {7, -2, 3}, "radon");
  expect_limits(c, {HUGE_VAL, HUGE_VAL, -2, 7}, "radon");
  // The source counts its request operations, so 0 means the cell asked for the data without
  // requesting a calculation.
  EXPECT_EQ(source->requests_, 0) << "validity only";
}

TEST_F(OtherCells, VolumeAndVectorCurves) {
  flt_pnt2 vol[3] = {{0, 0}, {50, -3}, {100, -9}};
  rVolumeInfo info{{3, 3, vol}, 1.0};
  source->record_ = &info;
  auto* v = make<VolumePlotDC>();
  // The limit does not cut the curve: the point at 100 is still expected below, while the axis
  // ends at 80.
  v->xAxisMax(80);
  v->process();
  ASSERT_EQ(v->dataValid(), 1);
  expect_curve(v->vectorCltn()[0], {0, 50, 100}, {0, -3, -9}, "volume");
  expect_limits(v, {0, 80, HUGE_VAL, HUGE_VAL}, "volume");
  auto* unfixed = make<VolumePlotDC>();
  unfixed->xAxisMin(-5);
  unfixed->process();
  expect_limits(unfixed, {-5, 100, HUGE_VAL, HUGE_VAL}, "volume, its maximum not fixed");

  // FLT_MAX in either coordinate makes the point a gap. The gap stays in the curve, so the count
  // is 4, but its other coordinate is left out of the limits: the 9 does not raise the upper y
  // above 0.5.
  flt_pnt2 brdf[4] = {{-10, 0.5f}, {FLT_MAX, 9}, {5, FLT_MAX}, {20, 0.25f}};
  flt_pnt2_ary curve{4, 4, brdf};
  source->record_ = &curve;
  auto* b = make<VecPlotDC>();
  // Names the source operation that delivers the curve; the test source answers it with record_.
  b->dataSelector(rt::sel<"brdfVectorPtr">);
  b->process();
  ASSERT_EQ(b->dataValid(), 1);
  EXPECT_EQ(b->vectorCltn()[0].count, 4);
  expect_limits(b, {-10, 20, 0.25, 0.5}, "brdf");
  // Each point lacks one coordinate, so no limits can be found and the data are invalid.
  flt_pnt2 none[2] = {{FLT_MAX, 1}, {2, FLT_MAX}};
  flt_pnt2_ary empty{2, 2, none};
  source->record_ = &empty;
  auto* n = make<VecPlotDC>();
  n->dataSelector(rt::sel<"brdfVectorPtr">);
  n->process();
  EXPECT_EQ(n->dataValid(), 0);
}

TEST_F(OtherCells, DiagnosticCurvesFromCoordinatePairFiles) {
  // mkdtemp writes the final name into this array, so it cannot be a string constant.
  char dir[] = "/tmp/ts_diag_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  source->dir_ = dir;
  const std::string good = std::string(dir) + "/t_vertexUncertNm.txt", bad = std::string(dir) + "/bad.txt";
  FILE* f = std::fopen(good.c_str(), "w");
  // Covers what a reader has to accept: a comment line, an empty line, commas, a tab or spaces
  // between the numbers, leading spaces, and a third column that is ignored.
  std::fputs("# zone, uncertainty\n\n1, 2.5, 99\n2\t-1.25\n  3 4\n", f);
  std::fclose(f);
  f = std::fopen(bad.c_str(), "w");
  // Four good lines come before the bad one, and the whole file is still refused.
  std::fputs("1 2\n2 3\n3 4\n4 5\nfive 6\n", f);
  std::fclose(f);
  auto* c = make<AsphereDiagXYPlotDC>();
  c->setDiagDataFileSTR("t_vertexUncertNm.txt");
  // Both differ from the data, whose lowest values are 1 and -1.25, so a limit that was filled
  // again would show.
  c->xAxisMin(0)->yAxisMin(0);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  expect_curve(c->vectorCltn()[0], {1, 2, 3}, {2.5, -1.25, 4}, "diagnostic");
  expect_limits(c, {0, 3, 0, 4}, "diagnostic");
  EXPECT_EQ(source->requests_, 0) << "no request";

  const struct {
    std::string dir, file;
  } refused[] = {{dir, "bad.txt"}, {"", "t_vertexUncertNm.txt"}, {dir, ""}, {dir, std::string(300, 'a')}};
  for (const auto& k : refused) {
    source->dir_ = k.dir;
    auto* r = make<AsphereDiagXYPlotDC>();
    r->setDiagDataFileSTR(k.file.c_str());
    r->process();
    EXPECT_EQ(r->dataValid(), 0) << k.file.substr(0, 20);
    EXPECT_TRUE(r->vectorCltn().empty() || r->vectorCltn()[0].count == 0);
  }
  char path[AsphereDiagXYPlotDC::kPathMax];
  // The loop above changed the directory of the shared source, so it is set back before the path
  // is asked for.
  source->dir_ = dir;
  ASSERT_EQ(c->getDiagDataFilePath(path), 1);
  EXPECT_EQ(std::string(path), good);
  // The files go first, because rmdir removes only an empty directory.
  std::remove(good.c_str());
  std::remove(bad.c_str());
  rmdir(dir);
}

}  // namespace other_plot_cells_test

// The minimum zone of a map with the tilt of its planes, against scipy's linear program of the
// same points, and the flatness of slider rails from their planes at the rail corners.
#include <gtest/gtest.h>

#include <cmath>

#include "cells/figure/flatness_results.h"
#include "cells/profile_support.h"
#include "cells/result_values.h"
#include "core/errors.h"
#include "model/startup/error_text.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

namespace {

// A map cell with its map, or a slider map with the planes of the slider and its rails.
class FlatSource : public DataCell {
  TS_OBJECT(FlatSource)
 public:
  bool sharable() const override { return true; }
  int32_t valid() const { return 1; }
  void* map() { return &map_; }
  uint32_t extent() const { return (200u << 16) | 100u; }
  void* plane() { return &planes[0]; }
  void* left() { return &planes[1]; }
  void* right() { return &planes[2]; }
  void* centre() { return &planes[3]; }
  void* leftWindow() { return &windows[0]; }
  void* rightWindow() { return &windows[1]; }
  void* centreWindow() { return &windows[2]; }
  int32_t centreValid() const { return centre_; }
  datamat map_{};
  surfInfo planes[4]{};
  windowInfo windows[3]{};
  int32_t centre_ = 1;
};

}  // namespace

TS_CLASS(FlatSource, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("flatValid", valid), TS_OP("datamatPtr", map), TS_OP("worldCoordExtent", extent),
         TS_OP("plnSurfInfoPtr", plane), TS_OP("L_plnSurfInfoPtr", left), TS_OP("R_plnSurfInfoPtr", right),
         TS_OP("C_plnSurfInfoPtr", centre), TS_OP("L_windowInfoPtr", leftWindow),
         TS_OP("R_windowInfoPtr", rightWindow), TS_OP("C_windowInfoPtr", centreWindow),
         TS_OP("C_dataValid", centreValid));

namespace {

struct Flatness : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TestApp* app = rt::make<TestApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  FlatSource* source = static_cast<FlatSource*>(DataCell::masterModelNew(FlatSource::staticClass(), app));
  Flatness() {
    userAbortFlag = 0;
    app->converter_ = cvt;
    dm_init_data(&source->map_);
    source->identSTR("SRC");
  }
  ~Flatness() override {
    dm_free_data(&source->map_);
    source->freeChildren();
    source->free();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  template <class T>
  T* under(T* g) {
    EXPECT_NE(g, nullptr);
    g->dataValidSelector(rt::sel<"flatValid">);
    source->addChild(g);
    return g;
  }
  template <class F>
  void map(int w, int h, F f) {
    dm_free_data(&source->map_);
    source->map_.window = {0, 0, int16_t(w), int16_t(h)};
    ASSERT_EQ(dm_alloc_data(&source->map_), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) source->map_.matrix[y * w + x] = f(x, y);
  }
};

// The noise of the minimum-zone references: a 32-bit hash of the point and a seed.
uint32_t hashed(int x, int y, int s) {
  const uint32_t M = 0xFFFFFFFF;
  return ((uint32_t(x) * 73856093u & M) ^ (uint32_t(y) * 19349663u & M) ^ (uint32_t(s) * 83492791u & M)) & 0xFFFF;
}

// Pixels of 10 micrometres, counts of a nanometre. A bowl of 40 x 40 points on a tilted plane
// with noise of up to 200 counts and a seventeenth of the points holes (a 32-bit hash of the point
// gives noise and holes): scipy.optimize.linprog (least t with 0 <= z - a x - b y - c <= t over
// the valid points, in metres) gives the zone t / sqrt(1 + a^2 + b^2) = 3127.724097594209 counts.
// A plane alone has a zone of nothing, leaning as the plane does (world y points up the rows).
TEST_F(Flatness, MinimumZoneAndItsTiltAsScipyFindsThem) {
  app->res_ = cvt->res_ = 1e-5;
  auto* g = under(IsoFlatness2DC::make(nullptr, app, 101, cvt, 102, cvt));
  map(40, 40, [](int x, int y) {
    const uint32_t v = hashed(x, y, 7);
    return v % 17 == 0 ? kNoData : ((x - 20) * (x - 20) + (y - 20) * (y - 20)) * 4 + 7 * x - 5 * y + int32_t(v % 200);
  });
  EXPECT_NEAR(member_value(g, "D_ISO_FLATNESS"), 3127.724097594209, 3127.724097594209 * 1e-6);
  // The zone's planes: linprog's slopes a and b in counts a pixel (tools/min_zone_reference.py,
  // "tilted bowl"), b turned upward in world orientation; a pixel is 10000 counts.
  auto* tilt = static_cast<DataCell*>(g->lookupCell("D_ISO_FLATNESS_AND_TILT/D_TILT"));
  ASSERT_NE(tilt, nullptr);
  EXPECT_NEAR(member_value(tilt, "D_TILT_X"), std::atan2(3.0769230769231064, 10000), 1e-10);
  EXPECT_NEAR(member_value(tilt, "D_TILT_Y"), std::atan2(5.368421052631587, 10000), 1e-10);
  map(12, 9, [](int x, int y) { return (x + 2 * y) % 7 == 0 ? kNoData : 30 * x + 20 * y; });
  EXPECT_NEAR(member_value(g, "D_ISO_FLATNESS"), 0, 1e-9);
  // One pixel is 10000 counts.
  EXPECT_NEAR(member_value(tilt, "D_TILT_X"), std::atan2(30, 10000), 1e-9);
  EXPECT_NEAR(member_value(tilt, "D_TILT_Y"), std::atan2(-20, 10000), 1e-9);
  EXPECT_STREQ(static_cast<DataCell*>(tilt->lookupCell("D_TILT/D_TILT_MAG"))->labelSTR(), "TltMag (ISO Flatness)");
  // Without a lateral calibration: no value and no message.
  app->res_ = 0;
  EXPECT_TRUE(is_no_value(member_value(g, "D_ISO_FLATNESS")));
  EXPECT_EQ(app->errorNum(), 0);
  // A map without a valid point: the search's error is the application's message, and the
  // measurement is not aborted.
  app->res_ = 1e-5;
  map(6, 5, [](int, int) { return kNoData; });
  EXPECT_TRUE(is_no_value(member_value(g, "D_ISO_FLATNESS")));
  EXPECT_EQ(g->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_ALL_BAD_DATA));
  EXPECT_EQ(userAbortFlag, 0);
}

// Rails: the left plane rises a count a column from 10 across a window 10 wide, the right lies at
// -5, the centre at 30, the slider plane at 0.
TEST_F(Flatness, RailFlatnessAtTheCornersOfTheRailWindows) {
  auto* with = under(MHFlatnessDC::make(nullptr, app, 102, cvt, 1));
  auto* without = under(MHFlatnessDC::make(nullptr, app, 102, cvt, 0));
  ASSERT_STREQ(without->identSTR(), "D_FLATNESS_2");
  for (surfInfo& p : source->planes) p = surfInfo{}, p.type = 1;
  source->planes[1].offset = 10, source->planes[1].x_coef = 1;
  source->planes[2].offset = -5;
  source->planes[3].offset = 30;
  source->windows[0] = {0, 0, 10, 5};
  source->windows[1] = {40, 0, 10, 5};
  source->windows[2] = {20, 0, 10, 5};
  struct Row {
    const char* name;
    double rightOffset;
    int32_t centreValid;
    double high, low, high2, low2;
  } const rows[] = {{"centre rail", -5, 1, 30, -5, 19, -5},
                    {"no centre data", -5, 0, 19, -5, 19, -5},
                    {"all rails above the slider", 5, 1, 30, 0, 19, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    source->planes[2].offset = r.rightOffset;
    source->centre_ = r.centreValid;
    EXPECT_DOUBLE_EQ(member_value(with, "D_HIGH_PT"), r.high);
    EXPECT_DOUBLE_EQ(member_value(with, "D_LOW_PT"), r.low);
    EXPECT_DOUBLE_EQ(member_value(with, "D_FLATNESS"), r.high - r.low);
    EXPECT_DOUBLE_EQ(member_value(without, "D_HIGH_PT"), r.high2);
    EXPECT_DOUBLE_EQ(member_value(without, "D_FLATNESS"), r.high2 - r.low2);
  }
  // Planes leaning along y are turned to world orientation about the extent's last row (100 rows,
  // e = 99) and taken at the windows' pixel corners: the left rail leans 2 a row, the slider 1, so
  // at the top corners (y 0) the left rail stands 10 + x + e above the slider and the right -5 - e.
  source->planes[2].offset = -5;
  source->planes[0].y_coef = 1;
  source->planes[1].y_coef = 2;
  const double e = 99;
  EXPECT_DOUBLE_EQ(member_value(without, "D_HIGH_PT"), 10 + 9 + e);
  EXPECT_DOUBLE_EQ(member_value(without, "D_LOW_PT"), -5 - e);
  source->planes[0].y_coef = source->planes[1].y_coef = 0;
  // A plane of no known type is the library's error, and stops the analysis.
  source->planes[1].type = 7;
  with->dataStale(1);
  with->requestData();
  EXPECT_EQ(with->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(333));
  EXPECT_EQ(userAbortFlag, 1);
}

}  // namespace

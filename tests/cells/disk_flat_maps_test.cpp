// The disk's runout map: cut to its valid data, trim and filter passes, surface removal, TIR and
// the world-oriented tilt, and a plane fit that fails leaving the map valid without a tilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cells/disk/disk_flat_maps.h"
#include "cells/disk/disk_flat_profile.h"
#include "cells/profile_support.h"
#include "cells/stub_source.h"
#include "core/errors.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/figure/figure_results.h"
#include "runtime/class.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

struct RunoutMap : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TestApp* app = rt::make<TestApp>();
  StubSource* source = rt::make<StubSource>();
  DiskFlatMat1DC* map = DiskFlatMat1DC::masterModelConverters(nullptr, app, nullptr, nullptr);
  RunoutMap() {
    userAbortFlag = 0;
    map->dataSource(source);
  }
  ~RunoutMap() override {
    map->freeChildren();
    map->free();
    source->free();
    app->free();
    userAbortFlag = 0;
  }
  template <class T>
  T* param(const char* ident) {
    for (rt::OrdCltn* list : {map->parameters(), map->attributes()})
      for (uint32_t i = 0; list && i < list->size(); ++i) {
        auto* p = static_cast<ParamCell*>(list->at(int(i)));
        if (std::string_view(p->identSTR()) == ident) return static_cast<T*>(p);
      }
    return nullptr;
  }
  TiltDC* tilt() {
    for (uint32_t i = 0; i < map->children()->size(); ++i)
      if (map->children()->at(int(i))->isKindOf(TiltDC::staticClass()))
        return static_cast<TiltDC*>(map->children()->at(int(i)));
    return nullptr;
  }
};


}  // namespace

TEST_F(RunoutMap, CutToValidDataWithTirAfterRemovalAndTiltBeforeIt) {
  // A 30 x 20 block of data inside a 50 x 40 camera map: heights 5 per column and -3 per row
  // (rows grow downward, so the world y coefficient is +3) with one bump of 40.
  TestMap m(50, 40, [](int x, int y) {
    if (x < 10 || x >= 40 || y < 12 || y >= 32) return kNoData;
    return 5 * x - 3 * y + (x == 20 && y == 20 ? 40 : 0);
  });
  source->map_ = &m.m;
  map->process();
  ASSERT_EQ(map->dataValid(), 1);
  const auto* w = static_cast<const windowInfo*>(map->windowInfoPtr());
  EXPECT_EQ((std::vector<int>{w->x, w->y, w->width, w->height}), (std::vector<int>{10, 12, 30, 20}));
  // Removal off: TIR is the raw peak to valley.
  const int peak = 5 * 39 - 3 * 12, valley = 5 * 10 - 3 * 31;
  EXPECT_EQ(map->peakvalInfoPtr()->pv, peak - valley);
  const auto* plane = static_cast<const surfInfo*>(map->plnSurfInfoPtr());
  ASSERT_NE(plane, nullptr);
  EXPECT_NEAR(plane->x_coef, 5, 0.01);
  EXPECT_NEAR(plane->y_coef, 3, 0.01);
  // Plane removed: the bump stands about 40 above a flat floor.
  param<SurfSelPC>("P_REM_SURF_TYPE")->selectionKey(3);
  EXPECT_EQ(map->dataStale(), 1);
  map->process();
  ASSERT_EQ(map->dataValid(), 1);
  EXPECT_NEAR(map->peakvalInfoPtr()->pv, 40, 1);
  EXPECT_EQ(param<SelPC>("A_REM_SURF_TYPE")->selectionKey(), 3);
}

TEST_F(RunoutMap, TrimPassesAndEdgeTrimmingFiltersShrinkTheWindow) {
  TestMap m(40, 30, [](int x, int y) { return (x < 5 || y < 5) ? kNoData : x * y; });
  source->map_ = &m.m;
  struct Row {
    int trim, filter, size, trimEdges;
    int x, y, w, h;
  } const rows[] = {
      {0, 0, 3, 1, 5, 5, 35, 25},   // nothing
      {2, 0, 3, 1, 7, 7, 31, 21},   // two passes at every edge, the window's too
      {0, 1, 5, 1, 7, 7, 31, 21},   // a 5 x 5 average trims two rows and columns all round
      {0, 1, 5, 0, 5, 5, 35, 25},   // ... unless the edges are kept
      {1, 2, 3, 1, 7, 7, 31, 21},   // a pass and a 3 x 3 high-pass
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.trim << " " << r.filter << " " << r.size << " " << r.trimEdges);
    param<NumPC>("P_TRIM_CNT")->number(r.trim);
    param<SelPC>("P_FILTER")->selectionKey(r.filter);
    param<SelPC>("P_FILTER_SIZE")->selectionKey(r.size);
    param<BoolPC>("P_FILTER_TRIM")->state(r.trimEdges);
    map->process();
    ASSERT_EQ(map->dataValid(), 1);
    const auto* w = static_cast<const windowInfo*>(map->windowInfoPtr());
    EXPECT_EQ((std::vector<int>{w->x, w->y, w->width, w->height}), (std::vector<int>{r.x, r.y, r.w, r.h}));
    EXPECT_EQ(param<NumPC>("A_TRIM_CNT")->number(), r.trim);
    EXPECT_EQ(param<SelPC>("A_FILTER")->selectionKey(), r.filter);
  }
  // With the filter off the filter attributes keep the last filtered run's settings.
  EXPECT_EQ(param<SelPC>("A_FILTER_SIZE")->selectionKey(), 3);
  param<SelPC>("P_FILTER")->selectionKey(0);
  param<SelPC>("P_FILTER_SIZE")->selectionKey(7);
  map->process();
  EXPECT_EQ(param<SelPC>("A_FILTER_SIZE")->selectionKey(), 3);
}

TEST_F(RunoutMap, FailedPlaneFitKeepsTheMapButShowsNoTilt) {
  // One row of data: a plane has no unique fit, the runout still has one.
  TestMap m(30, 20, [](int x, int y) { return y == 7 ? 2 * x : kNoData; });
  source->map_ = &m.m;
  map->process();
  EXPECT_EQ(map->dataValid(), 1);
  EXPECT_EQ(map->peakvalInfoPtr()->pv, 58);
  EXPECT_EQ(map->plnSurfInfoPtr(), nullptr);
  EXPECT_EQ(userAbortFlag, 1);
  TiltDC* t = tilt();
  ASSERT_NE(t, nullptr);
  t->process();
  EXPECT_EQ(t->dataValid(), 0);
}

TEST_F(RunoutMap, NoValidPointReportsAllBadData) {
  TestMap m(20, 20, [](int, int) { return kNoData; });
  source->map_ = &m.m;
  map->process();
  EXPECT_EQ(map->dataValid(), 0);
  EXPECT_EQ(userAbortFlag, 1);
  // A source without valid data is quiet.
  userAbortFlag = 0;
  source->valid_ = 0;
  map->process();
  EXPECT_EQ(map->dataValid(), 0);
  EXPECT_EQ(userAbortFlag, 0);
}

TEST(RunoutProfile, ParabolaFitsPerProfileWithAtLeastThreePoints) {
  ASSERT_TRUE(rt::freeze_classes());
  userAbortFlag = 0;
  TestApp* app = rt::make<TestApp>();
  auto* source = rt::make<StubSource>();
  // Row 5: z = 3 (x - 40)^2 everywhere; row 9: only two points of data.
  TestMap m(100, 12, [](int x, int y) {
    if (y == 9) return x == 10 || x == 11 ? 7 : kNoData;
    return 3 * (x - 40) * (x - 40);
  });
  source->map_ = &m.m;
  DiskFlatSlcDC* p = DiskFlatSlcDC::masterModelConverters(nullptr, app, nullptr, nullptr, nullptr);
  p->dataSource(source);
  auto define = [&](std::initializer_list<rt::Object*> defs) {
    rt::OrdCltn* list = definitions(defs);
    p->sliceDefsModeUpdate(list, 1, 0);
    free_definitions(list);
    p->process();
  };
  define({segment(10, 9, 59, 9), segment(10, 5, 59, 5), segment(0, 2, 99, 2)});
  ASSERT_EQ(p->dataValid(), 1);
  EXPECT_EQ(p->curvInfoValid(), 0);
  p->requestCurvInfo();
  ASSERT_EQ(p->curvInfoValid(), 1);
  ASSERT_EQ(p->curvInfoCltn().size(), 3u);
  EXPECT_EQ(p->curvInfoCltn()[0]->npoints, 0) << "two points give no parabola";
  // z(i) = 3 (i - 30)^2 along the second line: numpy.polyfit(i, z, 2)[0] is 3.
  EXPECT_NEAR(p->curvInfoCltn()[1]->x2_coef, 3, 1e-9);
  EXPECT_EQ(p->curvInfoCltn()[1]->npoints, 50);
  EXPECT_NEAR(p->curvInfoCltn()[2]->x2_coef, 3, 1e-9);
  // A new cut invalidates the fits; fewer profiles free the surplus records and keep the first.
  const curvInfo* first = p->curvInfoCltn()[0];
  define({segment(10, 5, 59, 5)});
  EXPECT_EQ(p->curvInfoValid(), 0);
  p->requestCurvInfo();
  ASSERT_EQ(p->curvInfoCltn().size(), 1u);
  EXPECT_EQ(p->curvInfoCltn()[0], first);
  EXPECT_NEAR(p->curvInfoCltn()[0]->x2_coef, 3, 1e-9);
  p->freeChildren();
  p->free();
  source->free();
  app->free();
}

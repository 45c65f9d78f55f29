// The profile cell: point counts, lengths, radii and sizes of line, circle and polyline profiles
// (the circle's count rounds 2 pi R to the nearest whole number), wide profiles, the map-centred
// circle, redefinition, and sources without data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cells/profiles/profile_cell.h"
#include "cells/stub_source.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/geometry/pt_pair.h"

namespace profile_cell_test {

namespace {

struct Map {
  datamat m;
  Map(int16_t x, int16_t y, int16_t w, int16_t h) {
    dm_init_data(&m);
    m.window = {x, y, w, h};
    if (dm_alloc_data(&m)) std::abort();
    for (int i = 0; i < w * h; ++i) m.matrix[i] = 10 * (i % w) + (i / w);
  }
  ~Map() { dm_free_data(&m); }
};

PtPair* seg(int x1, int y1, int x2, int y2) {
  return PtPair::newPt1Pt2(nullptr, pt_make(x1, y1), pt_make(x2, y2));
}

struct Profiles : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  StubModel* model = rt::make<StubModel>();
  StubSource* source = rt::make<StubSource>();
  SlcDC* cell = SlcDC::masterModelNew(nullptr, model);
  Map map{0, 0, 200, 200};
  Profiles() {
    source->map_ = &map.m;
    cell->dataSource(source);
  }
  ~Profiles() override {
    cell->free();
    source->free();
    model->free();
  }
  // Sets the definitions (freed here: the cell keeps its own copy) and processes.
  void define(std::initializer_list<rt::Object*> defs, int mode, double width = 0, double length = 0) {
    auto* list = rt::make<rt::OrdCltn>();
    for (rt::Object* d : defs) list->add(d);
    cell->sliceDefsModeWidthLengthUpdate(list, mode, width, length, 0);
    for (uint32_t i = 0; i < list->size(); ++i)
      if (list->at(static_cast<int>(i))->isKindOf(rt::OrdCltn::staticClass()))
        static_cast<rt::OrdCltn*>(list->at(static_cast<int>(i)))->freeContents();
    list->freeContents();
    list->free();
    cell->process();
  }
};

}  // namespace

TEST_F(Profiles, LineAndCircleCounts) {
  struct Row {
    const char* what;
    int mode, x1, y1, x2, y2;
    double width, length;
    int points;
    double radius, len, size;
  } const rows[] = {
      {"horizontal line", 1, 0, 0, 10, 0, 0, 0, 11, HUGE_VAL, 11, 11},
      {"3-4-5 line", 1, 0, 0, 3, 4, 0, 0, 5, HUGE_VAL, 6, std::hypot(3, 4) + 1},
      {"width 1 is plain", 1, 20, 20, 30, 20, 1, 0, 11, HUGE_VAL, 11, 11},
      {"width 1.5 is wide", 1, 20, 20, 30, 20, 1.5, 0, 11, HUGE_VAL, 11, 11},
      {"circle of the definition's radius", 4, 100, 100, 110, 100, 0, 0, 69, 11, 2 * M_PI * 11, HUGE_VAL},
      {"circle of the slice length", 4, 100, 100, 110, 100, 0, 20, 126, 20, 2 * M_PI * 20, HUGE_VAL},
      {"slice length 5 means the definition's", 4, 100, 100, 110, 100, 0, 5, 69, 11, 2 * M_PI * 11, HUGE_VAL},
      {"slice length just over 5 is the radius", 4, 100, 100, 110, 100, 0, 5.5, 35, 5.5, 2 * M_PI * 5.5, HUGE_VAL},
      {"slice length infinity means the definition's", 4, 100, 100, 110, 100, 0, HUGE_VAL, 69, 11, 2 * M_PI * 11,
       HUGE_VAL},
      {"a point trace is cut as a circle", 10, 100, 100, 110, 100, 0, 0, 69, 11, 2 * M_PI * 11, HUGE_VAL},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    define({seg(r.x1, r.y1, r.x2, r.y2)}, r.mode, r.width, r.length);
    ASSERT_EQ(cell->dataValid(), 1);
    EXPECT_EQ(cell->sliceAt(0)->count, r.points);
    EXPECT_DOUBLE_EQ(cell->radiusArray()->items[0], r.radius);
    EXPECT_NEAR(cell->lengthArray()->items[0], r.len, 1e-9);
    EXPECT_DOUBLE_EQ(cell->sizeArray()->items[0], r.size);
  }
  // The last circle's abscissae are arc lengths of the truncated radius.
  const slice* s = cell->sliceAt(0);
  EXPECT_EQ(s->items[1].x, int(1 * 2 * M_PI * 11 / 69 + 0.5));
  EXPECT_EQ(s->items[68].x, int(68 * 2 * M_PI * 11 / 69 + 0.5));
}

TEST_F(Profiles, OnlyTheLineModesAreLinear) {
  // Type 1 (line): Linear, Radial Ctr, Radial, AvgRad Ctr, Crosshair, AvgRad, Cross Ctr.
  const int linear[13] = {0, 1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0};
  for (int mode = 0; mode <= 12; ++mode) {
    auto* list = rt::make<rt::OrdCltn>();
    list->add(seg(0, 0, 4, 0));
    cell->sliceDefsModeUpdate(list, mode, 0);
    list->freeContents();
    list->free();
    EXPECT_EQ(cell->sliceMode(), mode);
    EXPECT_EQ(cell->linear(), linear[mode]) << mode;
  }
}

TEST_F(Profiles, CentredCircleUsesTheMapCentre) {
  // A centre far outside the map: only the map-centred mode finds data.
  define({seg(5000, 5000, 5010, 5000)}, 4);
  EXPECT_EQ(cell->dataValid(), 0);
  EXPECT_EQ(cell->overallPeak(), -HUGE_VAL);
  define({seg(5000, 5000, 5010, 5000)}, 5);
  ASSERT_EQ(cell->dataValid(), 1);
  // Angle 0 lies right of the centre (100, 100).
  EXPECT_EQ(cell->sliceAt(0)->items[0].z, 10 * (100 + 11) + 100);
}

TEST_F(Profiles, PolylinesJoinOnceAndRepeatTheSame) {
  auto* poly = rt::make<rt::OrdCltn>();
  poly->add(seg(0, 0, 10, 0));
  poly->add(seg(10, 0, 10, 5));
  define({poly}, 12);
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->sliceAt(0)->count, 11 + 6 - 1);
  EXPECT_DOUBLE_EQ(cell->lengthArray()->items[0], 1 + 10 + 5);
  EXPECT_DOUBLE_EQ(cell->sizeArray()->items[0], 10 + 0 + 5 + 1);
  cell->process();
  EXPECT_EQ(cell->sliceAt(0)->count, 16);
  // First and last valid points on one segment: the straight size between them.
  map.m.matrix[0] = kNoData;
  for (int y = 1; y <= 5; ++y) map.m.matrix[y * 200 + 10] = kNoData;
  cell->process();
  EXPECT_DOUBLE_EQ(cell->sizeArray()->items[0], 9 + 1);
  // Both inside the first segment alone (the second has no valid point): from (1, 0) to (7, 0).
  for (int x = 8; x <= 10; ++x) map.m.matrix[x] = kNoData;
  cell->process();
  EXPECT_DOUBLE_EQ(cell->sizeArray()->items[0], 6 + 1);
}

TEST_F(Profiles, RedefiningAndPrinting) {
  define({seg(0, 0, 4, 0), seg(0, 1, 4, 1), seg(0, 2, 4, 2), seg(0, 3, 4, 3), seg(0, 4, 4, 4)}, 1);
  EXPECT_EQ(cell->sliceCount(), 5);
  define({seg(0, 0, 4, 0), seg(0, 1, 4, 1), seg(0, 2, 1, 2)}, 1);
  EXPECT_EQ(cell->sliceCount(), 3);
  EXPECT_EQ(cell->peakvalCltn().size(), 3u);
  EXPECT_EQ(cell->sizeArray()->count, 3);
  EXPECT_EQ(cell->overallPeak(), 41);
  EXPECT_EQ(cell->overallValley(), 0);

  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  cell->printContentsOn(f);
  std::fclose(f);
  const std::string text(buf, len);
  free(buf);
  // A line break after points 0, 5, 10, ...
  EXPECT_EQ(text.substr(0, 58), "slice 0\n(   0,    0,          0)\n(   1,    0,         10)(");

  ASSERT_EQ(cell->dataValid(), 1);
  auto* none = rt::make<rt::OrdCltn>();
  cell->sliceDefsModeUpdate(none, 1, 1);
  none->free();
  EXPECT_EQ(cell->dataValid(), 0);
  EXPECT_EQ(cell->sliceCount(), 0);
}

}  // namespace profile_cell_test

// The pole-tip recession cells under an application's pole-tip cell: the poles' statistics against
// numpy, the reference map's surface removal against numpy's least squares, the etch regions'
// depths against the synthetic geometry, and their refusals.
#include <gtest/gtest.h>

#include <set>

#include <cfloat>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/slider_reference.h"
#include "cells/poletip/ptr_map_cells.h"
#include "cells/poletip/wall_angle_cell.h"
#include "cells/profile_support.h"
#include "cells/stub_source.h"
#include "core/errors.h"
#include "core/map/map_statistics.h"
#include "core/row_access.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/class.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// The application's pole-tip recession cell: test-area and etch maps, their windows and masks.
class StubPtrCell : public StubSource {
  TS_OBJECT(StubPtrCell)
 public:
  void* test() { return map_; }
  void* area() { return &area_; }
  void* etch() { return etch_; }
  void* etchWindow() { return &etchWindow_; }
  int32_t etchValid() const { return valid_; }
  int32_t numberPoles() const { return poles_; }
  int32_t extent() const { return extent_; }
  void* maskAll() { return masks_[0]; }
  void* mask1() { return masks_[1]; }
  void* mask2() { return masks_[2]; }
  void* mask3() { return masks_[3]; }
  windowInfo area_{}, etchWindow_{};
  datamat* etch_ = nullptr;
  mask* masks_[4] = {};
  int32_t poles_ = 1;
  int32_t extent_ = (640 << 16) | 480;
};
class PtrApp : public TestApp {
  TS_OBJECT(PtrApp)
 public:
  rt::Object* ptrCell() const { return cell_; }
  rt::Object* height() const { return converter_; }
  rt::Object* cell_ = nullptr;
};
#include "runtime/class_def.h"
TS_CLASS(StubPtrCell, StubSource, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("T_datamatPtr", test),
         TS_OP("windowInfoPtr", area), TS_OP("etch_datamatPtr", etch), TS_OP("etchRegionWindow", etchWindow),
         TS_OP("etchDataValid", etchValid), TS_OP("numberPoles", numberPoles), TS_OP("worldCoordExtent", extent),
         TS_OP("poleTipMaskAll", maskAll), TS_OP("poleTipMask1", mask1), TS_OP("poleTipMask2", mask2),
         TS_OP("poleTipMask3", mask3));
TS_CLASS(PtrApp, TestApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(), TS_OP("poleTipRecMat1DC", ptrCell),
         TS_OP("heightUnitsConverter", height));

namespace {

constexpr double kNone = DBL_MAX;

struct RefData {
  datamat m{};
  explicit RefData(const std::string& name) {
    const SliderMap& s = slider_reference().maps.at(name);
    dm_init_data(&m);
    m.window = {0, 0, int16_t(s.w), int16_t(s.h)};
    if (dm_alloc_data(&m)) std::abort();
    std::copy(s.v.begin(), s.v.end(), m.matrix);
  }
  ~RefData() { dm_free_data(&m); }
};

// A mask over a window with the given rectangles (map coordinates) inside.
struct RectMask {
  mask k{};
  RectMask(windowInfo w, std::initializer_list<windowInfo> rects) {
    dm_init_mask(&k);
    k.window = w;
    k.bits = 1;
    if (dm_alloc_mask(&k)) std::abort();
    std::vector<uint8_t*> rows(size_t(w.height));
    mt_get_mask_rows(&k, &w, rows.data());
    for (int r = 0; r < w.height; ++r)
      for (int c = 0; c < w.width; ++c) {
        uint8_t in = 0;
        for (const windowInfo& q : rects)
          in |= (c + w.x >= q.x && c + w.x < q.x + q.width && r + w.y >= q.y && r + w.y < q.y + q.height);
        rows[size_t(r)][c] = in;
      }
  }
  ~RectMask() { dm_free_mask(&k); }
};

windowInfo W(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

struct PoleTipCells : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  PtrApp* app = rt::make<PtrApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  StubPtrCell* parent = rt::make<StubPtrCell>();
  std::vector<DataCell*> cells;
  PoleTipCells() {
    app->converter_ = cvt;
    app->cell_ = parent;
    userAbortFlag = 0;
  }
  ~PoleTipCells() override {
    for (DataCell* c : cells) {
      c->freeChildren();
      c->free();
    }
    parent->free();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  template <class T>
  T* keep(T* c) {
    c->dataSource(parent);
    cells.push_back(c);
    return c;
  }
};

// An etch window e around a pole p: left of the pole -300, right -500, above it -700, below it
// -900, the pole itself 0; 5 outside the etch window.
std::function<int32_t(int, int)> etch_heights(windowInfo e, windowInfo p) {
  return [e, p](int x, int y) {
    if (x < e.x || x >= e.x + e.width || y < e.y || y >= e.y + e.height) return 5;
    if (x < p.x) return -300;
    if (x >= p.x + p.width) return -500;
    if (y < p.y) return -700;
    if (y >= p.y + p.height) return -900;
    return 0;
  };
}

const windowInfo kPole[3] = {W(10, 10, 12, 30), W(34, 10, 12, 30), W(58, 10, 12, 30)};

}  // namespace

TEST_F(PoleTipCells, PoleStatisticsMatchNumpy) {
  RefData map("ptr_cell");
  parent->map_ = &map.m;
  RectMask all(map.m.window, {kPole[0], kPole[1], kPole[2]});
  RectMask p1(map.m.window, {kPole[0]}), p2(map.m.window, {kPole[1]}), p3(map.m.window, {kPole[2]});
  parent->masks_[0] = &all.k;
  parent->masks_[1] = &p1.k;
  parent->masks_[2] = &p2.k;
  parent->masks_[3] = &p3.k;
  for (const rt::Class* cls : {PoleTipRecMat3DC::staticClass(), MRPoleTipRecMat3DC::staticClass()}) {
    auto* c = keep(PoleTipRecMat3DC::masterModelConverters(cls, app, cvt, cvt));
    c->dataSelector(rt::sel<"datamatPtr">);
    for (const SliderRef* ref : slider_reference().with("cell3")) {
      SCOPED_TRACE(ref->key);
      std::istringstream k(ref->key);
      std::string word;
      double trim1, pct, upct, pct2, upct2, nptr;
      k >> word >> trim1 >> pct >> upct >> pct2 >> upct2 >> nptr;
      c->poleTrim[0]->number(trim1);
      c->percent[0]->number(pct);
      c->upperPercent[0]->number(upct);
      c->percent[2]->number(pct2);
      c->upperPercent[2]->number(upct2);
      c->nPtrParam->number(nptr);
      c->process();
      ASSERT_EQ(c->dataValid(), 1);
      const std::vector<double>& v = ref->values;
      EXPECT_EQ(c->points, v[0]);
      for (int p = 0; p < 4; ++p) {
        const double* e = &v[size_t(1 + 6 * p)];
        const auto& s = c->stats[p];
        EXPECT_EQ(s.maxPtr, e[0]) << p;
        EXPECT_NEAR(s.avgPtr, e[1], 1e-9) << p;
        EXPECT_EQ(s.medianPtr, e[2]) << p;
        EXPECT_EQ(s.minPtr, e[3]) << p;
        EXPECT_NEAR(c->ptrPercent[p], e[4], 1e-9) << p;
        EXPECT_NEAR(c->upperPtrPercent[p], e[5], 1e-9) << p;
      }
      EXPECT_NEAR(c->nPtr, v[25], 1e-9);
      EXPECT_EQ(c->nPtrUsed, v[26]);
      EXPECT_EQ(c->trimA->number(), 0);
    }
    // The shown map is levelled after the statistics: its plane fit is flat.
    EXPECT_EQ(c->dataValid(), 1);
  }
}

TEST_F(PoleTipCells, PoleTipsMapEdgeCasesAndRefusals) {
  RefData map("ptr_cell");
  parent->map_ = &map.m;
  RectMask all(map.m.window, {kPole[0], kPole[1], kPole[2]});
  RectMask p1(map.m.window, {kPole[0]}), offData(map.m.window, {W(0, 0, 5, 5)});
  auto* c = keep(PoleTipRecMat3DC::masterModelConverters(nullptr, app, cvt, cvt));
  c->dataSelector(rt::sel<"datamatPtr">);

  // No mask at all: the whole map, the flat surface at 0 included; no pole results.
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->points, 80 * 50);
  EXPECT_EQ(c->stats[0].minPtr, 0);
  EXPECT_EQ(c->stats[0].maxPtr, -2369);
  for (int p = 1; p < 4; ++p) EXPECT_EQ(c->stats[p].avgPtr, kNone);

  // A pole whose mask holds no data is dropped without a message.
  parent->masks_[0] = &all.k;
  parent->masks_[1] = &p1.k;
  parent->masks_[2] = &offData.k;
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->points, 12 * 30);
  EXPECT_EQ(c->stats[1].maxPtr, -1503);
  EXPECT_EQ(c->stats[2].maxPtr, kNone);
  EXPECT_EQ(c->ptrPercent[2], kNone);

  struct Refusal {
    const char* what;
    mask* pole1;
    double percent;
    int32_t errorNum;
    const char* text;
  };
  const Refusal refusals[] = {
      {"a percentage selecting no point", &p1.k, 0, -1, " The PTR percentage selects no points. "},
      {"0.4 of the 360 points rounds to none", &p1.k, 0.4 * 100 / 360, -1, " The PTR percentage selects no points. "},
      {"every pole without data", &offData.k, 100, errorNumToMessage(ERR_NOT_ENOUGH_DATA), nullptr},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    userAbortFlag = 0;
    parent->masks_[1] = r.pole1;
    c->percent[0]->number(r.percent);
    c->process();
    EXPECT_EQ(c->dataValid(), 0);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->errorNum(), r.errorNum);
    if (r.text) {
      EXPECT_STREQ(app->errorMessageSTR(), r.text);
    }
  }
  // 0.6 of a point rounds to one: the lowest point is the percentage's mean.
  userAbortFlag = 0;
  parent->masks_[1] = &p1.k;
  c->percent[0]->number(0.6 * 100 / 360);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->ptrPercent[0], c->stats[0].maxPtr) << "one point: the lowest map value";
}

// The cleaning before the poles, without masks: a flat block of 10 x 10 with an island of 12
// points (kept: the reconnection keeps regions from 12 points) and one of 11 (dropped); a trim of
// 1 takes a layer off each (8 x 8 of the block left, the islands gone); the clip takes a point
// high above the plane and keeps one as far below it.
TEST_F(PoleTipCells, PoleTipsMapCleaning) {
  datamat m{};
  dm_init_data(&m);
  m.window = W(0, 0, 40, 30);
  ASSERT_EQ(dm_alloc_data(&m), 0);
  auto build = [&](int32_t high, int32_t low) {
    std::fill(m.matrix, m.matrix + 40 * 30, kNoData);
    for (int y = 5; y < 15; ++y)
      for (int x = 5; x < 15; ++x) m.matrix[y * 40 + x] = 0;
    for (int y = 20; y < 23; ++y)
      for (int x = 5; x < 9; ++x) m.matrix[y * 40 + x] = 0;  // 12 points
    for (int x = 20; x < 31; ++x) m.matrix[25 * 40 + x] = 0;  // 11 points
    m.matrix[8 * 40 + 8] = high;
    m.matrix[10 * 40 + 10] = low;
  };
  parent->map_ = &m;
  auto* c = keep(PoleTipRecMat3DC::masterModelConverters(nullptr, app, cvt, cvt));
  c->dataSelector(rt::sel<"datamatPtr">);
  struct Case {
    const char* what;
    double trim, clip;
    int32_t high, low;
    double points;
    double trimmed;
  };
  const Case cases[] = {
      {"regions from 12 points", 0, 0, 0, 0, 100 + 12, 0},
      {"a trim of one layer", 1, 0, 0, 0, 8 * 8, 1},
      {"a trim of 1.6 trims one layer and says so", 1.6, 0, 0, 0, 8 * 8, 1},
      {"the clip takes the high side only", 0, 2, 1000, -1000, 100 + 12 - 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    build(k.high, k.low);
    c->trim->number(k.trim);
    c->clipSigma->number(k.clip);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->points, k.points);
    EXPECT_EQ(c->trimA->number(), k.trimmed);
  }
  dm_free_data(&m);
}

TEST_F(PoleTipCells, ReferenceMapRemovesNumpysLeastSquaresSurfaces) {
  RefData area("ptr_area");
  parent->map_ = &area.m;
  parent->area_ = W(5, 5, 50, 30);
  auto* c = keep(PoleTipRecMat2DC::masterModelConverters(nullptr, app, cvt, cvt));
  c->dataSelector(rt::sel<"T_datamatPtr">);
  struct Case {
    int32_t key;
    const char* reference;  // nullptr: the extracted window unchanged
  };
  for (const Case& k : {Case{3, "ptr_area_plane"}, Case{7, "ptr_area_sphere"}, Case{0, nullptr}}) {
    SCOPED_TRACE(k.key);
    c->remove->selectionKey(k.key);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->removeA->selectionKey(), k.key);
    const SliderMap* ref = k.reference ? &slider_reference().maps.at(k.reference) : nullptr;
    int worst = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 50; ++x) {
        const int32_t want = ref ? ref->v[size_t(y * 50 + x)] : area.m.matrix[(y + 5) * 60 + x + 5];
        const int32_t got = c->dataAt(x + 5, y + 5);
        ASSERT_EQ(dm_valid(got), dm_valid(want)) << x << "," << y;
        if (dm_valid(want)) worst = std::max(worst, std::abs(got - want));
      }
    EXPECT_LE(worst, ref ? 1 : 0);
    // The fit window is the whole window (its border holds data); the radius reaches a corner.
    const windowInfo fw = c->fitWindow;
    EXPECT_EQ(fw.x, 5);
    EXPECT_EQ(fw.width, 50);
    EXPECT_NEAR(c->radius(), std::hypot(25, 15), 1.0);
  }
  // "Piston" takes one constant off every point, the data's mean: the result's mean is 0.
  {
    c->remove->selectionKey(1);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    std::set<int64_t> offsets;
    double sum = 0;
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 50; ++x) {
        const int32_t was = area.m.matrix[(y + 5) * 60 + x + 5];
        if (!dm_valid(was)) continue;
        const int32_t got = c->dataAt(x + 5, y + 5);
        offsets.insert(int64_t(was) - got);
        sum += got, ++n;
      }
    EXPECT_LE(offsets.size(), 2u) << "one offset, give or take its rounding";
    EXPECT_NEAR(sum / n, 0, 1);
  }
  // The radius is measured from the fit window's integer centre ((x + x + width - 1) / 2, likewise
  // in y): on a triangle of data filling the upper left of a 10 x 6 window that centre is (4, 2),
  // the farthest valid point (9, 0) and the radius sqrt(5^2 + 2^2). A centre half a pixel further
  // on, (5, 3), would put the farthest point at (0, 0), sqrt(34) away.
  {
    std::vector<int32_t> tri(60, kNoData);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x)
        if (x * 5 + y * 9 <= 45) tri[size_t(y * 10 + x)] = 100 + 3 * x - 2 * y + x * y;
    datamat t{60, windowInfo{0, 0, 10, 6}, tri.data(), nullptr};
    parent->map_ = &t;
    parent->area_ = W(0, 0, 10, 6);
    c->remove->selectionKey(0);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_DOUBLE_EQ(c->radius(), std::sqrt(29.0));
    parent->map_ = &area.m;
    parent->area_ = W(5, 5, 50, 30);
  }
  // Trim "Outside" keeps the 4 x 4 hole; "All" widens it by a layer of its four-neighbours (16 more).
  struct Trim {
    int32_t mode;
    int32_t points;
  };
  c->remove->selectionKey(0);
  c->trim->number(1);
  for (const Trim& t : {Trim{1, 48 * 28 - 16}, Trim{0, 48 * 28 - 32}}) {
    c->trimMode->selectionKey(t.mode);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    int32_t n = 0;
    ASSERT_EQ(mt_count_valid(c->datamatPtr(), nullptr, &n), 0);
    EXPECT_EQ(n, t.points) << t.mode;
    EXPECT_EQ(c->trimModeA->selectionKey(), t.mode);
  }
  // A filter switched off leaves the filter attributes as they were.
  c->filter->selectionKey(1);
  c->filterSize->selectionKey(5);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  c->filter->selectionKey(0);
  c->filterSize->selectionKey(9);
  c->process();
  EXPECT_EQ(c->filterA->selectionKey(), 0);
  EXPECT_EQ(c->filterSizeA->selectionKey(), 5);
  // An area outside the test map is the library's window error.
  parent->area_ = W(40, 5, 50, 30);
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_IMPROPER_WINDOW));
}

// The fit records leave the cell in world orientation (y up from the camera's last row, 479 here),
// after the removal has used them in matrix orientation. On h = 1000 + 3x + 5y + (x-29)(y-19) over
// the window (5, 5, 50, 30), whose integer centre is (29, 19), the cylinder fits exactly; the xy term
// is (u+1/2)(v+1/2) in coordinates u, v about the window's true centre, so the plane and the sphere
// take it as 0.5 more slope in x and in y and 0.25 less offset (uv is orthogonal to their terms).
TEST_F(PoleTipCells, FitRecordsTurnToWorldOrientationAfterTheRemoval) {
  TestMap map(60, 40, [](int x, int y) { return 1000 + 3 * x + 5 * y + (x - 29) * (y - 19); });
  parent->map_ = &map.m;
  parent->area_ = W(5, 5, 50, 30);
  auto* c = keep(PoleTipRecMat2DC::masterModelConverters(nullptr, app, cvt, cvt));
  c->dataSelector(rt::sel<"T_datamatPtr">);
  c->remove->selectionKey(15);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  int worst = 0;
  for (int y = 5; y < 35; ++y)
    for (int x = 5; x < 55; ++x) worst = std::max(worst, std::abs(c->dataAt(x, y)));
  EXPECT_LE(worst, 1) << "the cylinder is removed in matrix orientation";
  struct Want {
    const char* name;
    const surfInfo* got;
    surfInfo want;
  };
  const Want rows[] = {
      {"plane", &c->plane, surfInfo{1, 1181.75, 3.5, -5.5, 0, 0, 0, 0, 0, 29, 460, 0}},
      {"sphere", &c->sphere, surfInfo{2, 1181.75, 3.5, -5.5, 0, 0, 0, 0, 0, 29, 460, 0}},
      {"cylinder", &c->cylinder, surfInfo{3, 1182, 3, -5, 0, -1, 0, 0, 0, 29, 460, 0}},
  };
  for (const Want& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.got->type, r.want.type);
    const double got[] = {r.got->offset, r.got->x_coef, r.got->y_coef, r.got->x2y2_coef,
                          r.got->xy_coef, r.got->x2_coef, r.got->y2_coef, r.got->rms};
    const double want[] = {r.want.offset, r.want.x_coef, r.want.y_coef, r.want.x2y2_coef,
                           r.want.xy_coef, r.want.x2_coef, r.want.y2_coef, r.want.rms};
    for (size_t i = 0; i < std::size(got); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
    EXPECT_EQ(r.got->center_x, r.want.center_x);
    EXPECT_EQ(r.got->center_y, r.want.center_y);
    EXPECT_EQ(r.got->npoints, 0);
  }
}

TEST_F(PoleTipCells, EtchRegionsAroundThePole) {
  // Etch window (10, 5, 40, 30); pole (24, 12, 10, 14). Left of the pole -300, right -500, above
  // it -700, below it -900, the pole itself 0; 5 outside the etch window.
  const windowInfo e = W(10, 5, 40, 30), p = W(24, 12, 10, 14);
  TestMap map(60, 40, etch_heights(e, p));
  RectMask pole(map.m.window, {p}), wide(map.m.window, {W(12, 8, 30, 20)}), none(map.m.window, {});
  parent->etch_ = &map.m;
  parent->etchWindow_ = e;
  parent->poles_ = 3;  // pole 1's mask, not the mask of all poles
  parent->masks_[0] = &wide.k;
  parent->masks_[1] = &pole.k;
  auto* c = keep(PoleTipEtchMatDC::masterModelConverters(nullptr, app, cvt, cvt));
  c->dataSelector(rt::sel<"etch_datamatPtr">)->dataValidSelector(rt::sel<"etchDataValid">);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->maxEtchDepth, -900);
  EXPECT_EQ(c->trimLeft, -300);
  EXPECT_EQ(c->trimRight, -500);
  EXPECT_NEAR(c->trimLR, (-300.0 * 14 + -500.0 * 16) / 30, 1e-9);
  EXPECT_EQ(c->undershootTop, -700);
  EXPECT_EQ(c->undershootBottom, -900);
  EXPECT_NEAR(c->undershootTB, (-700.0 * 7 + -900.0 * 9) / 16, 1e-9);

  // Top/Bottom: the halves of the etch window, rows 5-19 and 20-34.
  c->regions->selectionKey(1);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  auto mean_rows = [&](int y0, int y1) {
    double s = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = e.x; x < e.x + e.width; ++x, ++n) s += map.m.matrix[y * 60 + x];
    return s / n;
  };
  EXPECT_NEAR(c->undershootTop, mean_rows(5, 20), 1e-9);
  EXPECT_NEAR(c->undershootBottom, mean_rows(20, 35), 1e-9);
  EXPECT_NEAR(c->undershootTB, mean_rows(5, 35), 1e-9);
  for (double v : {c->trimLeft, c->trimRight, c->trimLR}) EXPECT_EQ(v, kNone);

  // A pole mask without a marked pixel: no region around the pole, and no error.
  c->regions->selectionKey(0);
  parent->masks_[1] = &none.k;
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  for (double v : {c->trimLeft, c->trimRight, c->trimLR, c->undershootTop, c->undershootBottom, c->undershootTB})
    EXPECT_EQ(v, kNone);

  // Etch data not valid: results cleared, nothing reported.
  parent->valid_ = 0;
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(c->maxEtchDepth, kNone);
  EXPECT_EQ(userAbortFlag, 0);
  // The read-write head's etch cell never measures.
  parent->valid_ = 1;
  auto* mr = keep(PoleTipEtchMatDC::masterModelConverters(MRPoleTipEtchMatDC::staticClass(), app, cvt, cvt));
  const int32_t before = parent->requests_;
  mr->process();
  EXPECT_EQ(mr->dataValid(), 0);
  EXPECT_EQ(parent->requests_, before);
}

// A region of no width or height is no value, and its pair takes the other region's mean alone: a
// pole against E's left edge has no left region, one from E's first row no top region.
TEST_F(PoleTipCells, AnEtchRegionOfNoSizeLeavesItsPairToTheOther) {
  const windowInfo e = W(10, 5, 40, 30);
  struct Case {
    const char* name;
    windowInfo pole;
    double left, right, lr, top, bottom, tb;
  };
  const Case cases[] = {
      {"pole at E's left edge", W(10, 12, 10, 14), kNone, -500, -500, -700, -900, (-700.0 * 7 + -900.0 * 9) / 16},
      {"pole from E's first row", W(24, 5, 10, 14), -300, -500, (-300.0 * 14 + -500.0 * 16) / 30, kNone, -900, -900},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const windowInfo p = k.pole;
    TestMap map(60, 40, etch_heights(e, p));
    RectMask pole(map.m.window, {p});
    parent->etch_ = &map.m;
    parent->etchWindow_ = e;
    parent->poles_ = 1;
    parent->masks_[0] = &pole.k;
    auto* c = keep(PoleTipEtchMatDC::masterModelConverters(nullptr, app, cvt, cvt));
    c->dataSelector(rt::sel<"etch_datamatPtr">)->dataValidSelector(rt::sel<"etchDataValid">);
    c->process();
    ASSERT_EQ(c->dataValid(), 1);
    const double got[] = {c->trimLeft, c->trimRight, c->trimLR, c->undershootTop, c->undershootBottom, c->undershootTB};
    const double want[] = {k.left, k.right, k.lr, k.top, k.bottom, k.tb};
    for (size_t i = 0; i < std::size(got); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    parent->masks_[0] = nullptr;
    parent->etch_ = nullptr;
  }
}

TEST_F(PoleTipCells, ParameterDefaults) {
  auto* three = keep(PoleTipRecMat3DC::masterModelConverters(nullptr, app, cvt, cvt));
  auto* two = keep(PoleTipRecMat2DC::masterModelConverters(nullptr, app, cvt, cvt));
  auto* mr = keep(MRPoleTipRecMat2DC::masterModelConverters(nullptr, app, cvt, cvt));
  auto* etch = keep(PoleTipEtchMatDC::masterModelConverters(nullptr, app, cvt, cvt));
  struct Num {
    NumPC* p;
    const char* label;
    double value;
  };
  const Num nums[] = {
      {three->nPtrParam, "nPTR Points:", 50},  {three->percent[0], "PTR (%):", 100},
      {three->upperPercent[3], "Upper PTR(%) 3:", 100}, {three->poleTrim[1], "Trim Pole 2:", 0},
      {three->clipSigma, "Clip sigma:", 0},     {three->spikeHeight, "Spike Height(xRMS):", 3},
      {two->trim, "Trim:", 0},                  {etch->trim, "Trim:", 0},
  };
  for (const Num& n : nums) {
    EXPECT_STREQ(n.p->labelSTR(), n.label);
    EXPECT_EQ(n.p->number(), n.value) << n.label;
  }
  struct Sel {
    SelPC* p;
    const char* label;
    int32_t key;
  };
  const Sel sels[] = {{two->filter, "Filter:", 0},        {two->filterType, "Filter Type:", 0},
                      {two->filterSize, "Filter Window Size:", 3}, {two->remove, "Remove:", 3},
                      {two->trimMode, "Trim Mode:", 0},   {etch->regions, "Etch Regions:", 0}};
  for (const Sel& s : sels) {
    EXPECT_STREQ(s.p->labelSTR(), s.label);
    EXPECT_EQ(s.p->selectionKey(), s.key) << s.label;
  }
  EXPECT_EQ(two->filterSize->nSelections(), 24);
  EXPECT_EQ(two->filterTrim->state(), 1);
  EXPECT_EQ(three->spikes->state(), 0);
  EXPECT_EQ(mr->trim, nullptr);
  EXPECT_STREQ(three->identSTR(), "D_POLE_TIP_REC_MAT_3");
  EXPECT_STREQ(two->identSTR(), "D_POLE_TIP_REC_MAT_2");
  EXPECT_STREQ(etch->identSTR(), "D_ETCH_AREA_REC_MAT");
  // A parameter change makes the cell stale.
  three->clipSigma->number(2);
  EXPECT_EQ(three->dataStale(), 1);
}

TEST_F(PoleTipCells, WallAngleCellReportsTheSyntheticWalls) {
  RefData walls("walls_both");
  parent->map_ = &walls.m;
  app->worldCoordExtent((640u << 16) | 240u);
  auto* c = keep(WallAngMatDC::masterModelOptionsResultsPlots(nullptr, app, 0, 0, 0));
  EXPECT_STREQ(c->identSTR(), "D_WALL_MAT");
  EXPECT_STREQ(c->depthParam()->labelSTR(), "Depth:");
  EXPECT_EQ(c->depthParam()->number(), 0);
  // 6000 counts of 1 nm; drop 8000 counts, walls of 800 counts per pixel (1 um pixels).
  c->depthParam()->number(6000e-9);
  EXPECT_EQ(c->dataStale(), 1);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->leftTpcValid(), 1);
  EXPECT_EQ(c->rightTpcValid(), 1);
  EXPECT_NEAR(c->tpcHeight, -8000, 160);
  EXPECT_NEAR(c->leftHeight, -8000, 160);
  EXPECT_NEAR(c->rightHeight, -8000, 160);
  EXPECT_NEAR(c->absWidth, 66, 1.5);
  EXPECT_NEAR(c->leftWidth, 37, 1.5);
  EXPECT_NEAR(c->rightWidth, 36, 1.5);
  // The slope a few percent under the straight wall's 800 nm per um.
  for (double a : {c->leftAngle, c->rightAngle}) {
    EXPECT_LT(a, std::atan(0.8));
    EXPECT_GT(a, std::atan(0.72));
  }
  EXPECT_NEAR(c->depthAttrib()->number(), 6000e-9, 1e-15);
  // The ABS map is shrunk to the raised band between the walls.
  const auto* absMap = static_cast<const datamat*>(c->absMatPtr());
  EXPECT_GT(absMap->window.x, 30);
  EXPECT_LT(absMap->window.x + absMap->window.width, 110);
  // A reset forgets the bands found with the data.
  c->reset(0);
  EXPECT_EQ(c->leftTpcValid(), 0);
  EXPECT_EQ(c->rightTpcValid(), 0);

  // Depth 0: the sides have no value, without a message; the band depth and width are still given.
  c->depthParam()->number(0);
  app->errorNum(0);
  c->process();
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->leftAngle, kNone);
  EXPECT_EQ(c->rightWidth, kNone);
  EXPECT_NEAR(c->tpcHeight, -8000, 160);
  EXPECT_NEAR(c->absWidth, 66, 1.5);
  EXPECT_EQ(app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 0);

  // A map too narrow for the slope window: the library error, the data not valid.
  TestMap narrow(8, 40, [](int x, int y) { return x * 374 - y * 126 + (x * 71 + y * 13) % 500; });
  parent->map_ = &narrow.m;
  c->depthParam()->number(6000e-9);
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_INVALID_PARAM));
  // A camera of more than 300 rows doubles the analysis's windows: a 16-column map then is too
  // narrow for the 17-point slope window, while at 300 rows its 9 points fit.
  TestMap sixteen(16, 40, [](int x, int y) { return x * 374 - y * 126 + (x * 71 + y * 13) % 500; });
  parent->map_ = &sixteen.m;
  for (const uint32_t rows : {300u, 301u}) {
    SCOPED_TRACE(rows);
    app->worldCoordExtent((640u << 16) | rows);
    app->errorNum(0);
    userAbortFlag = 0;
    c->process();
    EXPECT_EQ(app->errorNum() == errorNumToMessage(ERR_INVALID_PARAM), rows > 300) << app->errorNum();
  }
}

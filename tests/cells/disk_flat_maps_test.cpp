// The disk's runout map: cut to its valid data, trim and filter passes, surface removal, TIR and
// the world-oriented tilt, and a plane fit that fails leaving the map valid without a tilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cells/disk/disk_flat_maps.h"
#include "cells/disk/disk_flat_profile.h"
#include "cells/figure/optical_maps.h"
#include "cells/profile_support.h"
#include "cells/stub_source.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "fake_mask_editor.h"
#include "masks/figure.h"
#include "masks/shape_kinds.h"
#include "model/startup/startup_services.h"
#include "result_values.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "results/numeric/roughness_results.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "test_data.h"
#include "units/no_value.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/figure/figure_results.h"
#include "runtime/class.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace disk_flat_maps_test {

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

// Each "Remove:" key takes its own fit off a parabola in x on a slope in y: the TIR left is
// numpy's peak to valley of the least-squares residual for that key's terms.
TEST_F(RunoutMap, EachRemovalKeyFitsItsOwnSurface) {
  TestMap m(50, 40, [](int x, int y) {
    if (x < 10 || x >= 40 || y < 12 || y >= 32) return kNoData;
    return 2 * (x - 25) * (x - 25) + 3 * y;
  });
  source->map_ = &m.m;
  const struct {
    int key;
    double tir;  // numpy.linalg.lstsq over the block
  } rows[] = {{0, 507}, {1, 507}, {3, 420}, {7, 219.357}, {15, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.key);
    param<SurfSelPC>("P_REM_SURF_TYPE")->selectionKey(r.key);
    map->process();
    ASSERT_EQ(map->dataValid(), 1);
    EXPECT_NEAR(map->peakvalInfoPtr()->pv, r.tir, 1.5) << "within the rounding of the stored counts";
    EXPECT_EQ(param<SurfSelPC>("A_REM_SURF_TYPE")->selectionKey(), r.key);
  }
}

// A pass of "Trim Mode:" "All" widens an enclosed hole as it trims the outside; "Outside" trims
// the outside only: a 20 x 20 block with one hole keeps 18 x 18 points less the hole and its four
// neighbours, or less the hole alone.
TEST_F(RunoutMap, TrimModeOutsideLeavesEnclosedHolesAlone) {
  TestMap m(30, 30, [](int x, int y) {
    if (x < 5 || x >= 25 || y < 5 || y >= 25 || (x == 15 && y == 15)) return kNoData;
    return x + y;
  });
  source->map_ = &m.m;
  param<NumPC>("P_TRIM_CNT")->number(1);
  for (const auto& [mode, points] : {std::pair{0, 18 * 18 - 5}, std::pair{1, 18 * 18 - 1}}) {
    SCOPED_TRACE(mode);
    param<SelPC>("P_TRIM_MODE")->selectionKey(mode);
    map->process();
    ASSERT_EQ(map->dataValid(), 1);
    const auto* d = static_cast<const datamat*>(map->datamatPtr());
    int valid = 0;
    for (int i = 0; i < d->window.width * d->window.height; ++i) valid += d->matrix[i] != kNoData;
    EXPECT_EQ(valid, points);
    EXPECT_EQ(param<SelPC>("A_TRIM_MODE")->selectionKey(), mode);
  }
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

// What the user reads and chooses: the peak-to-valley group speaks of TIR, the rms of shape; the
// window sizes are the odd numbers 3 to 49; the trim count has no negative values and a fraction
// of a pass is dropped.
TEST_F(RunoutMap, TirLabelsWindowSizesAndWholeTrimPasses) {
  auto* pv = dynamic_cast<PvDC*>(map->peakvalDC());
  ASSERT_NE(pv, nullptr);
  EXPECT_STREQ(pv->pvNumDC()->labelSTR(), "TIR");
  EXPECT_STREQ(pv->ptsInPvSpecNumDC()->labelSTR(), "Pts in TIR Spec (%)");
  const char* rms = nullptr;
  for (uint32_t i = 0; i < map->children()->size(); ++i)
    if (map->children()->at(int(i))->isKindOf(RmsDC::staticClass()))
      rms = static_cast<DataCell*>(map->children()->at(int(i)))->labelSTR();
  EXPECT_STREQ(rms, "Shape RMS");
  for (const char* ident : {"P_FILTER_SIZE", "A_FILTER_SIZE"}) {
    SCOPED_TRACE(ident);
    SelPC* size = param<SelPC>(ident);
    ASSERT_NE(size, nullptr);
    std::vector<std::string> want, got;
    for (int k = 3; k <= 49; k += 2) want.push_back(std::to_string(k) + "=" + std::to_string(k));
    for (int32_t i = 0; i < size->size(); ++i) got.push_back(std::to_string(size->keyAt(i)) + "=" + size->labelAt(i));
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(param<NumPC>("P_TRIM_CNT")->minNumber(), 0);
  EXPECT_EQ(param<NumPC>("P_TRIM_CNT")->maxNumber(), kNoValue) << "no maximum";
  TestMap m(40, 30, [](int x, int y) { return (x < 5 || y < 5) ? kNoData : x * y; });
  source->map_ = &m.m;
  param<NumPC>("P_TRIM_CNT")->number(1.9);
  map->process();
  ASSERT_EQ(map->dataValid(), 1);
  const auto* w = static_cast<const windowInfo*>(map->windowInfoPtr());
  EXPECT_EQ((std::vector<int>{w->x, w->y, w->width, w->height}), (std::vector<int>{6, 6, 33, 23})) << "one pass";
  EXPECT_EQ(param<NumPC>("A_TRIM_CNT")->number(), 1);
  // A change of any of the seven parameters asks for a new pass.
  for (const char* ident : {"P_TRIM_CNT", "P_TRIM_MODE", "P_FILTER", "P_FILTER_TYPE", "P_FILTER_TRIM", "P_FILTER_SIZE",
                            "P_REM_SURF_TYPE"}) {
    SCOPED_TRACE(ident);
    map->process();
    ASSERT_EQ(map->dataStale(), 0);
    param<ParamCell>(ident)->changed(rt::sel<"changed">);
    EXPECT_EQ(map->dataStale(), 1);
  }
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

namespace {
// The profile cell cut anew along these definitions.
void cut(DiskFlatSlcDC* p, std::initializer_list<rt::Object*> defs) {
  rt::OrdCltn* list = definitions(defs);
  p->sliceDefsModeUpdate(list, 1, 0);
  free_definitions(list);
  p->process();
}
}  // namespace

TEST(RunoutProfile, ParabolaFitsPerProfileWithAtLeastThreePoints) {
  ASSERT_TRUE(rt::freeze_classes());
  userAbortFlag = 0;
  TestApp* app = rt::make<TestApp>();
  auto* source = rt::make<StubSource>();
  // Row 5: z = 3 (x - 40)^2 everywhere; row 9: only two points of data; row 7: exactly three.
  TestMap m(100, 12, [](int x, int y) {
    if (y == 9) return x == 10 || x == 11 ? 7 : kNoData;
    if (y == 7 && (x < 20 || x > 22)) return kNoData;
    return 3 * (x - 40) * (x - 40);
  });
  source->map_ = &m.m;
  DiskFlatSlcDC* p = DiskFlatSlcDC::masterModelConverters(nullptr, app, nullptr, nullptr, nullptr);
  p->dataSource(source);
  cut(p, {segment(10, 9, 59, 9), segment(10, 5, 59, 5), segment(0, 2, 99, 2), segment(10, 7, 59, 7)});
  ASSERT_EQ(p->dataValid(), 1);
  EXPECT_EQ(p->curvInfoValid(), 0);
  p->requestCurvInfo();
  ASSERT_EQ(p->curvInfoValid(), 1);
  ASSERT_EQ(p->curvInfoCltn().size(), 4u);
  EXPECT_EQ(p->curvInfoCltn()[0]->npoints, 0) << "two points give no parabola";
  // Three points, z(i) = 3 (i - 30)^2 at i = 10, 11, 12, fix the parabola exactly.
  EXPECT_EQ(p->curvInfoCltn()[3]->npoints, 3);
  EXPECT_NEAR(p->curvInfoCltn()[3]->x2_coef, 3, 1e-9);
  // z(i) = 3 (i - 30)^2 along the second line: numpy.polyfit(i, z, 2)[0] is 3.
  EXPECT_NEAR(p->curvInfoCltn()[1]->x2_coef, 3, 1e-9);
  EXPECT_EQ(p->curvInfoCltn()[1]->npoints, 50);
  EXPECT_NEAR(p->curvInfoCltn()[2]->x2_coef, 3, 1e-9);
  // A new cut invalidates the fits; fewer profiles free the surplus records and keep the first.
  const curvInfo* first = p->curvInfoCltn()[0];
  cut(p, {segment(10, 5, 59, 5)});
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

namespace {
// An allocator swapped in for the time of the fits: it hands out the default hooks' blocks and
// notes them, or, switched off, hands out nothing.
std::vector<void*> handedOut, takenBack;
dm_alloc_fn savedAlloc = nullptr;
dm_free_fn savedFree = nullptr;
bool allocOff = false;
void* noting_alloc(size_t bytes) {
  if (allocOff) return nullptr;
  void* p = savedAlloc(bytes);
  handedOut.push_back(p);
  return p;
}
void noting_free(void* p) {
  takenBack.push_back(p);
  savedFree(p);
}
struct SwappedAllocator {
  explicit SwappedAllocator(bool off) {
    handedOut.clear();
    takenBack.clear();
    allocOff = off;
    savedAlloc = dm_alloc;
    savedFree = dm_free;
    dm_alloc = noting_alloc;
    dm_free = noting_free;
  }
  ~SwappedAllocator() {
    dm_alloc = savedAlloc;
    dm_free = savedFree;
  }
};
bool noted(const std::vector<void*>& list, const void* p) { return std::find(list.begin(), list.end(), p) != list.end(); }
}  // namespace

// The parabola records come from the library's allocation hooks: the allocator in place hands
// them out and takes the surplus back, and one that gives nothing leaves the profiles without
// fits and stops the update pass.
TEST(RunoutProfile, ParabolaRecordsAreTheAllocatorsBlocks) {
  ASSERT_TRUE(rt::freeze_classes());
  userAbortFlag = 0;
  TestApp* app = rt::make<TestApp>();
  auto* source = rt::make<StubSource>();
  TestMap m(60, 12, [](int x, int) { return 2 * (x - 30) * (x - 30); });
  source->map_ = &m.m;
  DiskFlatSlcDC* p = DiskFlatSlcDC::masterModelConverters(nullptr, app, nullptr, nullptr, nullptr);
  p->dataSource(source);
  cut(p, {segment(5, 2, 50, 2), segment(5, 6, 50, 6), segment(5, 9, 50, 9)});
  ASSERT_EQ(p->dataValid(), 1);
  {
    SwappedAllocator swap(false);
    p->requestCurvInfo();
  }
  ASSERT_EQ(p->curvInfoValid(), 1);
  ASSERT_EQ(p->curvInfoCltn().size(), 3u);
  const std::vector<curvInfo*> records = p->curvInfoCltn();
  for (const curvInfo* r : records) {
    EXPECT_TRUE(noted(handedOut, r));
    EXPECT_GE(dm_hook_block_size(r), int64_t(sizeof(curvInfo)));
  }
  cut(p, {segment(5, 6, 50, 6)});
  {
    SwappedAllocator swap(false);
    p->requestCurvInfo();
  }
  ASSERT_EQ(p->curvInfoCltn().size(), 1u);
  EXPECT_EQ(p->curvInfoCltn()[0], records[0]);
  EXPECT_TRUE(noted(takenBack, records[1]) && noted(takenBack, records[2]));
  EXPECT_FALSE(noted(takenBack, records[0]));
  // Two more profiles, and nothing to hold their records.
  cut(p, {segment(5, 2, 50, 2), segment(5, 6, 50, 6), segment(5, 9, 50, 9)});
  {
    SwappedAllocator swap(true);
    p->requestCurvInfo();
  }
  EXPECT_EQ(p->curvInfoValid(), 0);
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  p->freeChildren();
  p->free();
  source->free();
  app->free();
}

// ---- the masked map

namespace {

constexpr double kRes = 1e-5;  // metres a pixel
constexpr double kDiskCx = 160, kDiskCy = 120, kDiskR = 100;

// The lateral converter of a calibrated camera (or of one without calibration).
class DiskLateral : public rt::Object {
  TS_OBJECT(DiskLateral)
 public:
  bool sharable() const override { return true; }
  double convert(double v, int32_t from, int32_t to) const {
    if (from == 15 && to == 101) return v / kRes;
    if (from == 101 && to == 15) return v * kRes;
    return v;
  }
  int32_t allConversionsOk() const { return ok; }
  int32_t ok = 1;
};

// A disk of radius 100 about (160, 120) on a 320 x 240 camera: tilt, sphere, cylinder and twist
// terms and a runout of three waves a turn, rounded to counts.
int32_t disk_height(int x, int y) {
  const double dx = x - kDiskCx, dy = y - kDiskCy;
  if (std::hypot(dx, dy) > kDiskR) return kNoData;
  return int32_t(std::lround(3 * x - 2 * y + 0.004 * (dx * dx + dy * dy) + 0.003 * dx * dx + 0.002 * dx * dy +
                             40 * std::sin(3 * std::atan2(dy, dx))));
}

struct Numpy {
  std::map<std::string, std::vector<std::vector<double>>> rows;
  const std::vector<double>& one(const std::string& tag) {
    static const std::vector<double> none(8, kNoValue);
    auto it = rows.find(tag);
    EXPECT_TRUE(it != rows.end() && !it->second.empty()) << tag;
    return it != rows.end() && !it->second.empty() ? it->second[0] : none;
  }
};

struct MaskedRunout : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TestApp* app = rt::make<TestApp>();
  FakeMaskEditor* editor = rt::make<FakeMaskEditor>();
  DiskLateral* lateral = rt::make<DiskLateral>();
  StubHeightConverter* height = rt::make<StubHeightConverter>();
  StubSource* source = rt::make<StubSource>();
  TestMap disk{kFakeCamW, kFakeCamH, disk_height};
  DiskFlatMat1DC* map1 = DiskFlatMat1DC::masterModelConverters(nullptr, app, lateral, height);
  DiskFlatMat2DC* map2 = DiskFlatMat2DC::masterModelConverters(nullptr, app, lateral, lateral, height);
  disk_flat::DecideFn savedDecide = disk_flat::decide;
  int32_t savedInteractive = interactiveMode;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("diskflat_test_" + std::to_string(getpid()));
  static inline int asked = 0;
  static inline int answer = 0;

  MaskedRunout() {
    userAbortFlag = 0;
    asked = answer = 0;
    disk_flat::decide = [](const char* text) {
      EXPECT_STREQ(text, " Keep the auto mask figures ? ");
      ++asked;
      return answer;
    };
    app->worldCoordExtent(uint32_t(kFakeCamW) << 16 | uint32_t(kFakeCamH));
    app->res_ = kRes;
    app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
    source->map_ = &disk.m;
    map1->dataSource(source);
    map1->addChild(map2);
    std::filesystem::create_directories(dir);
  }
  ~MaskedRunout() override {
    map1->freeChildren();
    map1->free();
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    editor->free();
    source->free();
    lateral->free();
    height->free();
    app->free();
    std::filesystem::remove_all(dir);
    disk_flat::decide = savedDecide;
    interactiveMode = savedInteractive;
    userAbortFlag = 0;
  }
  template <class T>
  T* param(const char* ident) {
    return figure::own_param<T>(map2, ident);
  }
  template <class T>
  T* child() {
    for (uint32_t i = 0; i < map2->children()->size(); ++i)
      if (map2->children()->at(int(i))->isKindOf(T::staticClass())) return static_cast<T*>(map2->children()->at(int(i)));
    return nullptr;
  }
  void ring(double inner, double outer) {
    param<BoolPC>("P_AUTO_MASK")->state(1);
    param<NumPC>("P_INNER_FLYABLE_RADIUS")->number(inner * kRes);
    param<NumPC>("P_OUTER_FLYABLE_RADIUS")->number(outer * kRes);
  }
  void run() {
    userAbortFlag = 0;
    app->errorNum(0);
    map1->dataStale(1);
    map2->dataStale(1);
    map2->requestData();
  }
  // numpy's values of the source under the masked map's valid points (and of its curve levels).
  Numpy numpy(int32_t removal, const std::string& ringArgs, const std::vector<double>& levels = {}) {
    const std::string file = (dir / "map.bin").string();
    std::vector<int32_t> planes(disk.m.matrix, disk.m.matrix + kFakeCamW * kFakeCamH);
    planes.resize(2 * kFakeCamW * kFakeCamH, 0);
    const datamat* m = static_cast<const datamat*>(map2->datamatPtr());
    for (int y = 0; y < m->window.height; ++y)
      for (int x = 0; x < m->window.width; ++x)
        if (m->matrix[y * m->window.width + x] != kNoData)
          planes[kFakeCamW * kFakeCamH + (m->window.y + y) * kFakeCamW + m->window.x + x] = 1;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(planes.data()), std::streamsize(sizeof(int32_t) * planes.size()));
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << "/usr/bin/python3 " << TS_TEST_DATA << "/../../tools/disk_flat_reference.py " << file << ' ' << kFakeCamW
        << ' ' << kFakeCamH << ' ' << removal << ' ' << kFakeCamH - 1 << ' ' << ringArgs;
    if (!levels.empty()) {
      const std::string curve = (dir / "curve.txt").string();
      std::ofstream out(curve);
      out.precision(17);
      for (double l : levels) out << l << '\n';
      cmd << ' ' << curve;
    }
    std::istringstream out(run_shell(cmd.str()));
    Numpy r;
    for (std::string line; std::getline(out, line);) {
      std::istringstream words(line);
      std::string tag;
      words >> tag;
      std::vector<double> v;
      for (double x; words >> x;) v.push_back(x);
      r.rows[tag].push_back(v);
    }
    EXPECT_FALSE(r.rows.empty()) << out.str();
    return r;
  }
};

}  // namespace

TS_CLASS(DiskLateral, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert),
         TS_OP("allConversionsOk", allConversionsOk));

TEST_F(MaskedRunout, FitsSagsTiltAndTirEqualNumpyOverEachMask) {
  struct Row {
    const char* name;
    bool ring;
    windowInfo rect;
    int32_t removal;
  } const rows[] = {
      {"full mask, plane removed", false, {0, 0, 0, 0}, 3},
      {"rectangle, nothing removed", false, {100, 50, 120, 90}, 0},
      {"flyable ring, piston removed", true, {0, 0, 0, 0}, 1},
      {"flyable ring, sphere removed", true, {0, 0, 0, 0}, 7},
      {"flyable ring, cylinder removed", true, {0, 0, 0, 0}, 15},
  };
  const double inner = 30.4, outer = 80.6;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    editor->rect = r.rect;
    param<BoolPC>("P_AUTO_MASK")->state(0);
    if (r.ring) ring(inner, outer);
    param<SurfSelPC>("P_REM_SURF_TYPE")->selectionKey(r.removal);
    run();
    ASSERT_EQ(map2->dataValid(), 1);
    ASSERT_EQ(app->errorNum(), 0);
    std::ostringstream ringArgs;
    if (r.ring) ringArgs << "RING " << kDiskCx << ' ' << kDiskCy << ' ' << inner << ' ' << outer;
    Numpy np = numpy(r.removal, ringArgs.str());
    if (r.ring) {
      EXPECT_EQ(np.one("outside")[0], 0) << "the rasterised ring is numpy's annulus";
    }
    const auto* w = static_cast<const windowInfo*>(map2->windowInfoPtr());
    const auto& nw = np.one("window");
    EXPECT_EQ((std::vector<double>{double(w->x), double(w->y), double(w->width), double(w->height)}), nw);
    EXPECT_NEAR(map2->radius(), np.one("radius")[0], 1e-9);
    const auto* plane = static_cast<const surfInfo*>(map2->plnSurfInfoPtr());
    const auto* sphere = static_cast<const surfInfo*>(map2->sphSurfInfoPtr());
    const auto* cyl = static_cast<const surfInfo*>(map2->cylSurfInfoPtr());
    EXPECT_NEAR(plane->x_coef, np.one("plane")[1], 1e-6);
    EXPECT_NEAR(plane->y_coef, np.one("plane")[2], 1e-6) << "world y upward";
    EXPECT_NEAR(sphere->x2y2_coef, np.one("sphere")[0], 1e-8);
    EXPECT_NEAR(cyl->x2_coef, np.one("cylinder")[0], 1e-8);
    EXPECT_NEAR(cyl->y2_coef, np.one("cylinder")[1], 1e-8);
    EXPECT_NEAR(cyl->xy_coef, np.one("cylinder")[2], 1e-8);
    // The runout after the removal, in whole counts as the map stores it.
    const auto& stats = np.one("stats");
    EXPECT_NEAR(member_value(child<PvDC>(), "D_PV"), stats[0], 1);
    EXPECT_NEAR(fresh_value(child<AvgHtDC>()), stats[1], 0.05);
    EXPECT_NEAR(fresh_value(child<RaDC>()), stats[2], 0.05);
    EXPECT_NEAR(fresh_value(child<RmsDC>()), stats[3], 0.05);
    // Sags and radius from numpy's coefficients; the tilt of the map before the removal.
    const double R = np.one("radius")[0];
    EXPECT_NEAR(fresh_value(child<SagDC>()), -0.5 * (np.one("cylinder")[0] + np.one("cylinder")[1]) * R * R, 1e-4);
    EXPECT_NEAR(fresh_value(child<SagxDC>()), -np.one("cylinder")[0] * nw[2] * nw[2] / 4, 1e-4);
    EXPECT_NEAR(fresh_value(child<SagyDC>()), -np.one("cylinder")[1] * nw[3] * nw[3] / 4, 1e-4);
    const double countsPerPixel = kRes / 1e-9;
    EXPECT_NEAR(fresh_value(child<RadDC>()) / (countsPerPixel * countsPerPixel / (-2 * np.one("sphere")[0])), 1, 1e-6);
    EXPECT_EQ(param<SelPC>("A_REM_SURF_TYPE")->selectionKey(), r.removal);
    EXPECT_EQ(param<BoolPC>("A_AUTO_MASK")->state(), r.ring ? 1 : 0);
  }
  EXPECT_FLOAT_EQ(float(param<NumPC>("A_OUTER_FLYABLE_RADIUS")->number()), float(outer * kRes));
}

TEST_F(MaskedRunout, MaterialRatioCurveIsNumpysAbbottFirestoneCurve) {
  ring(30.4, 80.6);
  param<SurfSelPC>("P_REM_SURF_TYPE")->selectionKey(3);
  EXPECT_EQ(map2->afcInfoValid(), 0);
  map2->requestAfcInfo();
  ASSERT_EQ(map2->afcInfoValid(), 1);
  const auto* afc = static_cast<const afcInfo*>(map2->afcInfoPtr());
  ASSERT_GT(afc->npoints, 10);
  std::vector<double> levels;
  for (int32_t i = 0; i < afc->npoints; ++i) levels.push_back(afc->curve.items[i].y);
  Numpy np = numpy(3, "", levels);
  ASSERT_EQ(np.rows["ratio"].size(), levels.size());
  // The bins are one count wide at most: the curve's ratio lies between numpy's shares strictly
  // above and at or above the level one count below and above.
  for (size_t i = 0; i < levels.size(); ++i) {
    const auto& row = np.rows["ratio"][i];
    const double got = afc->curve.items[i].x;
    const double lowerLevelShare = i + 1 < levels.size() ? np.rows["ratio"][i + 1][1] : 100;
    const double upperLevelShare = i > 0 ? np.rows["ratio"][i - 1][2] : 0;
    EXPECT_GE(got, std::min(row[2], upperLevelShare) - 1e-3) << i;
    EXPECT_LE(got, std::max(row[1], lowerLevelShare) + 1e-3) << i;
  }
  // A new run drops the curve until it is asked for again.
  run();
  EXPECT_EQ(map2->afcInfoValid(), 0);
}

TEST_F(MaskedRunout, AutoMaskAndMaskRefusals) {
  struct Row {
    const char* name;
    int calibrated;
    double inner, outer;
    bool noEditor, emptyMask;
    windowInfo rect;
    int32_t message;
    const char* text;
  } const rows[] = {
      {"no lateral calibration, before any radius", 0, 0, 0, false, false, {0, 0, 0, 0}, 99,
       " Auto mask requires lateral calibration. "},
      {"both radii 0", 1, 0, 0, false, false, {0, 0, 0, 0}, 98, " Auto mask radius value is unreasonable. "},
      {"inner above outer", 1, 50, 40, false, false, {0, 0, 0, 0}, 98, " Auto mask radius value is unreasonable. "},
      {"outer of half the window", 1, 10, 100.5, false, false, {0, 0, 0, 0}, 98,
       " Auto mask radius value is unreasonable. "},
      {"no mask editor", 1, 10, 50, true, false, {0, 0, 0, 0}, 806, " No mask editor. "},
      {"empty default mask", 1, -1, -1, false, true, {0, 0, 0, 0}, 364, " Empty default mask. "},
      {"mask off the data", 1, -1, -1, false, false, {0, 0, 30, 20}, 838,
       " No valid data points in default mask region. "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    lateral->ok = r.calibrated;
    editor->empty = r.emptyMask;
    editor->rect = r.rect;
    app->instrumentParts(nullptr, r.noEditor ? nullptr : editor, nullptr, nullptr, nullptr);
    param<BoolPC>("P_AUTO_MASK")->state(r.inner >= 0 ? 1 : 0);
    if (r.inner >= 0) ring(r.inner, r.outer);
    const int views = editor->views;
    run();
    EXPECT_EQ(map2->dataValid(), 0);
    EXPECT_EQ(app->errorNum(), r.message);
    EXPECT_STREQ(messageText(r.message), r.text);
    EXPECT_EQ(userAbortFlag, 1);
    if (r.inner >= 0) {
      EXPECT_EQ(editor->views, views) << "a refused ring leaves the editor alone";
    }
  }
  // A mask over the data that holds no valid point: the library's all-bad-data message.
  lateral->ok = 1;
  editor->empty = false;
  // The top left corner of map 1's window (rows 20 to 35 are 204 to 219 upward).
  editor->rect = {60, 204, 16, 16};
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  param<BoolPC>("P_AUTO_MASK")->state(0);
  run();
  EXPECT_EQ(map2->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_ALL_BAD_DATA));
}

// Turned off and not kept, the automatic mask leaves the default mask empty, whatever was drawn
// before it: the editor is told to clear it, redraw its view and the video monitor.
TEST_F(MaskedRunout, TurningTheAutoMaskOffKeepsOrClearsTheDefaultMask) {
  // A hand-drawn default mask: one filled circle.
  auto hand_drawn = [&] {
    auto* list = rt::make<rt::OrdCltn>();
    auto* f = rt::make<Figure>();
    f->geometric(ClosedCurve::circleOfRadius(20));
    list->add(f->isFilled(1));
    editor->setDefaultMask(list);
    editor->included = 0;
  };
  struct Row {
    const char* name;
    int interactive, answer;
    bool handDrawn;
    int asks;
    bool ringStays;
  } const rows[] = {
      {"kept when the user says yes", 1, 1, true, 1, true},
      {"cleared on no, the hand-drawn figures with it", 1, 0, true, 1, false},
      {"no question under a script: cleared", 0, 1, true, 0, false},
      {"nothing drawn before: cleared", 1, 0, false, 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    editor->clearDefaultMask();
    if (r.handDrawn) hand_drawn();
    interactiveMode = r.interactive;
    answer = r.answer;
    asked = 0;
    ring(30.4, 80.6);
    run();
    ASSERT_EQ(map2->dataValid(), 1);
    ASSERT_EQ(editor->figures->size(), 2u) << "the ring";
    EXPECT_EQ(map2->autoMaskApplied(), 1);
    const int cleared = editor->cleared, views = editor->views, monitors = editor->monitors;
    param<BoolPC>("P_AUTO_MASK")->state(0);
    EXPECT_EQ(asked, r.asks);
    EXPECT_EQ(map2->autoMaskApplied(), 0);
    const uint32_t n = editor->figures ? editor->figures->size() : 0;
    if (r.ringStays) {
      EXPECT_EQ(n, 2u);
      EXPECT_EQ(editor->cleared, cleared);
    } else {
      EXPECT_EQ(n, 0u) << "the default mask is empty";
      EXPECT_EQ(editor->included, 1);
      EXPECT_EQ(editor->cleared, cleared + 1);
      EXPECT_EQ(editor->views, views + 1);
      EXPECT_EQ(editor->monitors, monitors + 1);
    }
    // On and off again without a run between asks nothing.
    param<BoolPC>("P_AUTO_MASK")->state(1);
    param<BoolPC>("P_AUTO_MASK")->state(0);
    EXPECT_EQ(asked, r.asks);
  }
}

// Trim passes and filters of the masked map as a table: the points they leave and, wherever a
// filter's window lies wholly on valid points, the values scipy.ndimage gives.
TEST_F(MaskedRunout, TrimAndFilterStepsEqualScipy) {
  // The disk with a texture of up to 60 counts, so that every filter moves the heights.
  TestMap rough(kFakeCamW, kFakeCamH, [](int x, int y) {
    const int32_t h = disk_height(x, y);
    return h == kNoData ? h : h + int32_t((uint32_t(x * 7919 + y * 104729) * 2654435761u) >> 25) - 64;
  });
  source->map_ = &rough.m;
  param<SurfSelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  struct Row {
    const char* name;
    windowInfo rect;
    int passes, mode, kind, type, size, edge;
  } const rows[] = {
      {"nothing", {0, 0, 0, 0}, 0, 0, 0, 0, 3, 1},
      {"two passes", {0, 0, 0, 0}, 2, 0, 0, 0, 3, 1},
      {"a pass from the outside, rectangle", {90, 40, 150, 120}, 1, 1, 0, 0, 3, 1},
      {"5 x 5 average", {0, 0, 0, 0}, 0, 0, 1, 0, 5, 1},
      {"7 x 7 average, edges kept", {0, 0, 0, 0}, 1, 0, 1, 0, 7, 0},
      {"3 x 3 median, rectangle", {90, 40, 150, 120}, 0, 0, 1, 1, 3, 1},
      {"9 x 9 median", {0, 0, 0, 0}, 0, 0, 1, 1, 9, 1},
      {"5 x 5 high-pass average", {0, 0, 0, 0}, 1, 0, 2, 0, 5, 1},
  };
  const std::string file = (dir / "trim_filter.bin").string();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    editor->rect = r.rect;
    param<NumPC>("P_TRIM_CNT")->number(r.passes);
    param<SelPC>("P_TRIM_MODE")->selectionKey(r.mode);
    param<SelPC>("P_FILTER")->selectionKey(r.kind);
    param<SelPC>("P_FILTER_TYPE")->selectionKey(r.type);
    param<SelPC>("P_FILTER_SIZE")->selectionKey(r.size);
    param<BoolPC>("P_FILTER_TRIM")->state(r.edge);
    run();
    ASSERT_EQ(map2->dataValid(), 1) << app->errorNum();
    // The heights the steps start from (the rectangle applied) and the cell's map.
    std::vector<int32_t> planes(size_t(2) * kFakeCamW * kFakeCamH, kNoData);
    for (int y = 0; y < kFakeCamH; ++y)
      for (int x = 0; x < kFakeCamW; ++x) {
        const bool inside = r.rect.width == 0 || (x >= r.rect.x && x < r.rect.x + r.rect.width && y >= r.rect.y &&
                                                  y < r.rect.y + r.rect.height);
        if (inside) planes[size_t(y) * kFakeCamW + size_t(x)] = rough.m.matrix[y * kFakeCamW + x];
      }
    const auto* m = static_cast<const datamat*>(map2->datamatPtr());
    for (int y = 0; y < m->window.height; ++y)
      for (int x = 0; x < m->window.width; ++x)
        planes[size_t(kFakeCamW) * kFakeCamH + size_t(m->window.y + y) * kFakeCamW + size_t(m->window.x + x)] =
            m->matrix[y * m->window.width + x];
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(planes.data()), std::streamsize(sizeof(int32_t) * planes.size()));
    std::ostringstream cmd;
    cmd << "/usr/bin/python3 " << TS_TEST_DATA << "/../../tools/disk_trim_filter_reference.py " << file << ' '
        << kFakeCamW << ' ' << kFakeCamH << ' ' << r.passes << ' ' << r.mode << ' ' << r.kind << ' ' << r.type << ' '
        << r.size << ' ' << r.edge;
    const std::string out = run_shell(cmd.str());
    std::istringstream words(out);
    std::map<std::string, std::vector<double>> np;
    for (std::string line; std::getline(words, line);) {
      std::istringstream w(line);
      std::string tag;
      w >> tag;
      for (double x; w >> x;) np[tag].push_back(x);
    }
    ASSERT_EQ(np.count("interior"), 1u) << out;
    EXPECT_EQ(np["valid_mismatch"][0], 0);
    EXPECT_GT(np["interior"][0], 1000);
    // Whole counts as the map stores them.
    EXPECT_LE(np["interior"][1], r.kind && r.type == 0 ? 1 : 0);
    if (r.kind) {
      EXPECT_GT(np["changed"][0], np["interior"][0] / 4) << "the filter acted";
    }
    EXPECT_EQ(param<NumPC>("A_TRIM_CNT")->number(), r.passes);
    EXPECT_EQ(param<SelPC>("A_FILTER")->selectionKey(), r.kind);
  }
}

}  // namespace disk_flat_maps_test

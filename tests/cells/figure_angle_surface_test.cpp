// The angles application's wavefront/surface map on a synthetic part: the fits of its test area
// against numpy (tools/angle_surface_reference.py) in world y orientation, the residual of each
// removal, the trim passes, and the refusals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/app.h"
#include "cells/figure/angle_surface_map.h"
#include "cells/figure/optical_maps.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_ops.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "result_values.h"
#include "results/figure/figure_results.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "test_data.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/surf_pc.h"

namespace {

constexpr int kW = 96, kH = 80;

// The angles application's mask editor with test and reference masks over the whole image: the
// test area is the whole map, less the plane of the whole map as the reference.
class WholeImageEditor : public rt::Object {
  TS_OBJECT(WholeImageEditor)
 public:
  WholeImageEditor() {
    dm_init_mask(&full);
    full.window = {0, 0, kW, kH};
    full.bits = 1;
    if (dm_alloc_mask(&full) == 0) mt_fill_mask(&full, 1);
  }
  ~WholeImageEditor() override {
    dm_free_mask(&full);
    dm_free_mask(&part);
  }
  void* fullMask() { return &full; }
  // A test mask over the rectangle r only; the reference mask stays the whole image.
  void testOver(const windowInfo& r) {
    dm_free_mask(&part);
    dm_init_mask(&part);
    part.window = full.window;
    part.bits = 1;
    if (dm_alloc_mask(&part) == 0) mt_fill_mask(&part, 0);
    (void)mt_set_mask_window(&part, &r, 1);
    testPart = true;
  }
  void* testMask() { return testPart ? &part : &full; }
  mask full{}, part{};
  bool testPart = false;
};

}  // namespace

TS_CLASS(WholeImageEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("testMask", testMask),
         TS_OP("referenceMask", fullMask), TS_OP("defaultMask", fullMask));

namespace {

struct AngleSurface : ::testing::Test {
  App* app = nullptr;
  DataCell* angles = nullptr;
  OrvaneAngSurfDC* map = nullptr;
  WholeImageEditor* editor = nullptr;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("angsurf_test_" + std::to_string(getpid()));
  AngleSurface() {
    resetStartupOptions();
    userAbortFlag = 0;
    const rt::Class* cls = rt::class_named("OrvaneAngApp");
    app = cls ? cls->perform(rt::sel<"new">).as<App>() : nullptr;
    if (!app) return;
    angles = static_cast<DataCell*>(app->lookupCell("APP/D_REF_TST_MAT"));
    editor = rt::make<WholeImageEditor>();
    app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
    map = static_cast<OrvaneAngSurfDC*>(app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT"));
    std::filesystem::create_directories(dir);
  }
  ~AngleSurface() override {
    if (app) app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    if (app) app->free();
    if (editor) editor->free();
    std::filesystem::remove_all(dir);
    resetStartupOptions();
    userAbortFlag = 0;
  }
  // f of the pixel offsets from (cx, cy) in counts, rounded, inside the circle of radius r and
  // where `hole` does not hold; no data elsewhere.
  void part(int cx, int cy, int r, const std::function<double(double, double)>& f,
            const std::function<bool(int, int)>& hole = nullptr) {
    datamat& m = app->map();
    m.window = {0, 0, kW, kH};
    ASSERT_EQ(dm_resize_data(&m, &m.window, 0), 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int dx = x - cx, dy = y - cy;
        const bool in = dx * dx + dy * dy <= r * r && !(hole && hole(dx, dy));
        m.matrix[y * kW + x] = in ? int32_t(std::lround(f(dx, dy))) : kNoData;
      }
    app->markDataValid(1);
    // Building the application may have stopped a pass on the way (no display for its windows).
    userAbortFlag = 0;
  }
  template <class T>
  T* param(const char* ident) {
    T* c = figure::own_param<T>(map, ident);
    EXPECT_NE(c, nullptr) << ident;
    return c;
  }
  bool run() {
    map->dataStale(1);
    map->requestData();
    return map->dataValid();
  }
  int cameraHeight() { return int(map->worldCoordExtent() & 0xFFFF); }
  // Centre and radius; plane, sphere and cylinder coefficients; residual PV by removal.
  struct Reference {
    double cx, cy, radius;
    std::array<double, 13> fits;
    std::array<double, 5> pv;
  };
  // The map's data: the angles data set's test area (the measured map less its reference plane).
  const datamat& test_area() {
    angles->dataStale(1);
    angles->requestData();
    EXPECT_TRUE(angles->dataValid());
    return *static_cast<const datamat*>(angles->perform(rt::sel<"T_datamatPtr">).ptr());
  }
  Reference numpy() {
    const datamat& area = test_area();
    DataOwner whole;
    EXPECT_EQ(whole.alloc({0, 0, kW, kH}, kNoData), 0);
    for (int y = 0; y < area.window.height; ++y)
      for (int x = 0; x < area.window.width; ++x)
        whole.m.matrix[(y + area.window.y) * kW + x + area.window.x] = area.matrix[y * area.window.width + x];
    const datamat& m = whole.m;
    const std::string file = (dir / "map.bin").string();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(m.matrix), std::streamsize(sizeof(int32_t)) * kW * kH);
    std::ostringstream cmd;
    cmd << "/usr/bin/python3 " << TS_TEST_DATA << "/../../tools/angle_surface_reference.py " << file << ' ' << kW
        << ' ' << kH << ' ' << cameraHeight();
    const std::string out = run_shell(cmd.str());
    std::istringstream in(out);
    Reference r{};
    in >> r.cx >> r.cy >> r.radius;
    for (double& x : r.fits) in >> x;
    for (double& x : r.pv) in >> x;
    EXPECT_FALSE(in.fail()) << out;
    return r;
  }
};

double surface(double x, double y) { return 1500 + 6 * x - 4 * y + 0.3 * (x * x + y * y) + 0.15 * (x * x - y * y) + 0.1 * x * y; }

TEST_F(AngleSurface, FitsInWorldOrientationAndEachRemovalAgainstNumpy) {
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(app->lookupCell("APP/D_PH_TST_MAT"), nullptr) << "a child of the angles data set only";
  EXPECT_STREQ(map->labelSTR(), "Wavefront/Surface");
  part(45, 38, 30, surface);
  ASSERT_GT(cameraHeight(), 0);
  const Reference want = numpy();
  struct Row {
    const char* name;
    int32_t key;
    int column;  // of the residual PVs
  } const rows[] = {{"nothing", 0, 0}, {"piston", 1, 1}, {"plane", 3, 2}, {"sphere", 7, 3}, {"cylinder", 15, 4}};
  // A new map trims nothing, from every edge, and removes the plane.
  EXPECT_EQ(param<NumPC>("P_TRIM_CNT")->number(), 0);
  EXPECT_EQ(param<SelPC>("P_TRIM_MODE")->selectionKey(), 0);
  EXPECT_EQ(param<SurfPC>("P_REM_SURF_TYPE")->selectionKey(), 3);
  param<NumPC>("P_TRIM_CNT")->number(-1);
  EXPECT_EQ(param<NumPC>("P_TRIM_CNT")->number(), 0) << "no fewer than 0 passes";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    param<SurfPC>("P_REM_SURF_TYPE")->selectionKey(r.key);
    ASSERT_EQ(param<SurfPC>("P_REM_SURF_TYPE")->selectionKey(), r.key);
    ASSERT_TRUE(run()) << app->errorNum();
    EXPECT_NEAR(map->peakvalInfoPtr()->pv, want.pv[size_t(r.column)], 1);
    EXPECT_EQ(param<SurfPC>("A_REM_SURF_TYPE")->selectionKey(), r.key);
    // The records describe the map before the removal, whatever was removed.
    const auto* pln = static_cast<const surfInfo*>(map->plnSurfInfoPtr());
    const auto* sph = static_cast<const surfInfo*>(map->sphSurfInfoPtr());
    const auto* cyl = static_cast<const surfInfo*>(map->cylSurfInfoPtr());
    const double got[13] = {pln->offset, pln->x_coef,  pln->y_coef,  sph->offset, sph->x_coef,
                            sph->y_coef, sph->x2y2_coef, cyl->offset, cyl->x_coef, cyl->y_coef,
                            cyl->xy_coef, cyl->x2_coef, cyl->y2_coef};
    for (int i = 0; i < 13; ++i) EXPECT_NEAR(got[i], want.fits[size_t(i)], 1e-7 * (1 + std::fabs(want.fits[size_t(i)]))) << i;
    EXPECT_EQ(pln->type, 1);
    EXPECT_EQ(sph->type, 2);
    EXPECT_EQ(cyl->type, 3);
    for (const surfInfo* s : {pln, sph, cyl}) {
      EXPECT_EQ(s->center_x, want.cx);
      EXPECT_EQ(s->center_y, want.cy);
    }
    EXPECT_NEAR(map->radius(), want.radius, 1e-9);
  }
  // Nothing removed: the map is the test area as the angles data set gave it.
  param<SurfPC>("P_REM_SURF_TYPE")->selectionKey(0);
  ASSERT_TRUE(run());
  const datamat* m = map->datamatPtr();
  const datamat& area = test_area();
  for (int y = 0; y < m->window.height; ++y)
    for (int x = 0; x < m->window.width; ++x)
      ASSERT_EQ(m->matrix[y * m->window.width + x],
                area.matrix[(y + m->window.y - area.window.y) * area.window.width + x + m->window.x - area.window.x]);
  // The power result reads the sphere record and the radius: x2y2 R^2.
  auto* power = static_cast<NumDC*>(map->lookupCell("D_PH_TST_MAT/D_POWER"));
  ASSERT_NE(power, nullptr);
  EXPECT_NEAR(fresh_value(power), want.fits[6] * want.radius * want.radius, 1e-6 * std::fabs(want.fits[6]) * 900);
}

// A reference mask over the whole image makes the whole data the reference: the map keeps the
// whole disk, and the test rectangle on the left of a bowl z = dx^2 (whose plane over the symmetric
// disk is flat) keeps the bowl's falling slope there: numpy's plane of that part of the disk.
TEST_F(AngleSurface, AWholeImageReferenceIsTheWholeData) {
  ASSERT_NE(map, nullptr);
  part(45, 38, 30, [](double x, double) { return x * x; });
  editor->testOver({15, 28, 25, 20});  // columns 15 to 39: dx from -30 to -6
  angles->dataStale(1);
  angles->requestData();
  ASSERT_TRUE(angles->dataValid()) << app->errorNum();
  const auto* whole = static_cast<const windowInfo*>(angles->perform(rt::sel<"windowInfoPtr">).ptr());
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->x, 15);
  EXPECT_EQ(whole->y, 8);
  EXPECT_EQ(whole->width, 61);
  EXPECT_EQ(whole->height, 61);
  const auto* test = static_cast<const surfInfo*>(angles->perform(rt::sel<"plnSurfInfoPtr">).ptr());
  ASSERT_NE(test, nullptr);
  EXPECT_NEAR(test->x_coef, -34.8431, 1e-3);
  // That part lies above the disk's plane: removing the piston takes its level away, as the
  // plane's removal does; nothing removed keeps it.
  const auto mean = [&] {
    const datamat* m = map->datamatPtr();
    double sum = 0;
    int n = 0;
    for (int i = 0; i < m->window.width * m->window.height; ++i)
      if (m->matrix[i] != kNoData) sum += m->matrix[i], ++n;
    return n ? sum / n : HUGE_VAL;
  };
  const struct {
    int32_t key;
    bool level;
  } removals[] = {{0, true}, {1, false}, {3, false}};
  for (const auto& r : removals) {
    SCOPED_TRACE(r.key);
    param<SurfPC>("P_REM_SURF_TYPE")->selectionKey(r.key);
    ASSERT_TRUE(run()) << app->errorNum();
    if (r.level) {
      EXPECT_GT(std::fabs(mean()), 100);
    } else {
      EXPECT_LT(std::fabs(mean()), 1);
    }
  }
}

TEST_F(AngleSurface, TrimsTheEdgesAndOutsideLeavesAHoleAlone) {
  ASSERT_NE(map, nullptr);
  // A disk of radius 30 with a hole of radius 5 at its centre.
  const auto hole = [](int dx, int dy) { return dx * dx + dy * dy < 25; };
  part(45, 38, 30, [](double x, double) { return 100 + x; }, hole);
  param<SurfPC>("P_REM_SURF_TYPE")->selectionKey(0);
  auto count = [&](const std::function<bool(int, int)>& where) {
    const datamat* m = map->datamatPtr();
    int n = 0;
    for (int y = 0; y < m->window.height; ++y)
      for (int x = 0; x < m->window.width; ++x)
        if (where(x + m->window.x - 45, y + m->window.y - 38) && m->matrix[y * m->window.width + x] != kNoData) ++n;
    return n;
  };
  const auto nearHole = [](int dx, int dy) { return dx * dx + dy * dy < 100; };
  const auto nearEdge = [](int dx, int dy) { return dx * dx + dy * dy > 24 * 24; };
  ASSERT_TRUE(run());
  const int holeRing = count(nearHole), edgeRing = count(nearEdge);
  ASSERT_GT(holeRing, 0);
  struct Row {
    const char* name;
    int32_t mode;
    bool holeGrows;
    int passes;
  } const rows[] = {{"outside only", 1, false, 2}, {"every edge", 0, true, 2}, {"one pass from every edge", 0, true, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    param<NumPC>("P_TRIM_CNT")->number(r.passes);
    param<SelPC>("P_TRIM_MODE")->selectionKey(r.mode);
    EXPECT_TRUE(map->dataStale());
    ASSERT_TRUE(run()) << app->errorNum();
    EXPECT_LT(count(nearEdge), edgeRing);
    if (r.holeGrows)
      EXPECT_LT(count(nearHole), holeRing);
    else
      EXPECT_EQ(count(nearHole), holeRing);
    EXPECT_EQ(param<NumPC>("A_TRIM_CNT")->number(), r.passes);
    EXPECT_EQ(param<SelPC>("A_TRIM_MODE")->selectionKey(), r.mode);
  }
}

TEST_F(AngleSurface, RefusesAnEmptyTestAreaAndAnotherApplication) {
  ASSERT_NE(map, nullptr);
  // A speck that two trim passes take away entirely.
  part(45, 38, 1, [](double, double) { return 7; });
  param<NumPC>("P_TRIM_CNT")->number(2);
  app->errorNum(0);
  EXPECT_FALSE(run());
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_ALL_BAD_DATA));
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  // The application's data not valid: nothing to show, nothing said.
  param<NumPC>("P_TRIM_CNT")->number(0);
  app->markDataValid(0);
  angles->dataStale(1);
  app->errorNum(0);
  EXPECT_FALSE(run());
  EXPECT_EQ(app->errorNum(), 0);
  // Only the angles application builds the test area this map reads.
  App* other = rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(OrvaneAngSurfDC::make(nullptr, other, nullptr, nullptr, nullptr), nullptr);
  other->free();
}

}  // namespace

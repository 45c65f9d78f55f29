// The edge blend map on a synthetic edge numpy draws (tools/edge_blend_surface.py): the default
// mask, the trim passes and the plane removal leave numpy's window and points, and the blend depth,
// length and radius are those of the parabola drawn; the refusals of the mask and the staleness the
// settings and the mask editor cause.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "results/numeric/num_dc.h"
#include "cells/disk/edge_blend_map.h"
#include "cells/figure/optical_maps.h"
#include "cells/profile_support.h"
#include "cells/stub_source.h"
#include "fake_mask_editor.h"
#include "masks/figure.h"
#include "masks/shape_kinds.h"
#include "model/startup/abort_check.h"
#include "result_values.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "test_data.h"
#include "masks/point_f.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace edge_blend_map_test {

namespace {

// The block of data and its edge: the blend over the first kL columns, kA counts per column
// squared; 1 nm a count and 1 um a pixel.
constexpr int kX0 = 40, kY0 = 30, kBW = 200, kBH = 150, kL = 20, kCut = 30;
constexpr double kA = 5, kTiltX = 0.7, kTiltY = -0.4, kRipple = 40, kLimitCounts = 100;

struct Reference {
  std::map<std::string, std::vector<double>> rows;
  const std::vector<double>& operator[](const std::string& tag) {
    static const std::vector<double> none(5, -1);
    auto it = rows.find(tag);
    EXPECT_TRUE(it != rows.end()) << tag;
    return it != rows.end() ? it->second : none;
  }
};

struct EdgeMap : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TestApp* app = rt::make<TestApp>();
  FakeMaskEditor* editor = rt::make<FakeMaskEditor>();
  StubHeightConverter* height = rt::make<StubHeightConverter>();
  StubSource* source = rt::make<StubSource>();
  EdgeMatDC* map = EdgeMatDC::masterModelConverters(nullptr, app, nullptr, height);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("edge_map_test_" + std::to_string(getpid()));
  datamat drawn{};

  EdgeMap() {
    userAbortFlag = 0;
    app->worldCoordExtent(uint32_t(kFakeCamW) << 16 | uint32_t(kFakeCamH));
    app->res_ = 1e-6;
    map->dataSource(source);
    std::filesystem::create_directories(dir);
    dm_init_data(&drawn);
  }
  ~EdgeMap() override {
    map->freeChildren();
    map->free();
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    editor->free();
    source->free();
    height->free();
    app->free();
    dm_free_data(&drawn);
    std::filesystem::remove_all(dir);
    userAbortFlag = 0;
  }
  template <class T>
  T* param(const char* ident) {
    return figure::own_param<T>(map, ident);
  }
  NumDC* result(const char* ident) {
    for (uint32_t i = 0; i < map->children()->size(); ++i) {
      auto* c = static_cast<DataCell*>(map->children()->at(int(i)));
      if (std::string(c->identSTR()) == ident) return dynamic_cast<NumDC*>(c);
    }
    ADD_FAILURE() << ident;
    return nullptr;
  }
  // numpy draws the edge into the source map and gives its reference for the settings.
  Reference draw(int trim, int mode, const std::string& maskArgs) {
    const std::string file = (dir / "edge.bin").string();
    std::ostringstream cmd;
    cmd << "/usr/bin/python3 " << TS_TEST_DATA << "/../../tools/edge_blend_surface.py " << file << " counts "
        << kFakeCamW << ' ' << kFakeCamH << ' ' << kX0 << ' ' << kY0 << ' ' << kBW << ' ' << kBH << ' ' << kL << ' '
        << kA << ' ' << kTiltX << ' ' << kTiltY << ' ' << kRipple << ' ' << kCut << ' ' << trim << ' ' << mode << ' ' << kLimitCounts
        << ' ' << maskArgs;
    std::istringstream out(run_shell(cmd.str()));
    Reference r;
    for (std::string line; std::getline(out, line);) {
      std::istringstream words(line);
      std::string tag;
      words >> tag;
      for (double x; words >> x;) r.rows[tag].push_back(x);
    }
    EXPECT_FALSE(r.rows.empty()) << out.str();
    dm_free_data(&drawn);
    drawn.window = {0, 0, kFakeCamW, kFakeCamH};
    EXPECT_EQ(dm_alloc_data(&drawn), 0);
    std::ifstream(file, std::ios::binary)
        .read(reinterpret_cast<char*>(drawn.matrix), std::streamsize(sizeof(int32_t) * kFakeCamW * kFakeCamH));
    source->map_ = &drawn;
    return r;
  }
  void run() {
    userAbortFlag = 0;
    app->errorNum(0);
    map->dataStale(1);
    map->requestData();
  }
  int validPoints() {
    const datamat* m = ownMap();
    int n = 0;
    for (int i = 0; i < m->window.width * m->window.height; ++i) n += m->matrix[i] != kNoData;
    return n;
  }
  const datamat* ownMap() { return static_cast<const datamat*>(map->datamatPtr()); }
};

}  // namespace

TEST_F(EdgeMap, MaskTrimAndPlaneThenTheBlendOfTheDrawnParabola) {
  enum Mask { kNone, kFull, kRect, kHole };
  struct Row {
    const char* name;
    Mask mask;
    int trim, mode, fit;
    bool border;
  } const rows[] = {
      {"no mask editor", kNone, 0, 0, 0, true},
      {"full default mask, border hidden", kFull, 0, 0, 0, false},
      {"rectangle crops rows, two passes all round", kRect, 2, 0, 1, true},
      {"three passes from the outside", kFull, 3, 1, 2, true},
      {"a disc cut out of the land", kHole, 1, 0, 0, true},
  };
  const windowInfo rect{30, 50, 280, 100};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    app->instrumentParts(nullptr, r.mask == kNone ? nullptr : editor, nullptr, nullptr, nullptr);
    editor->rect = r.mask == kRect ? rect : windowInfo{0, 0, 0, 0};
    editor->clearDefaultMask();
    if (r.mask == kHole) {
      // A filled disc over the whole camera less an open one of radius 10 about pixel (199.5, 119.5).
      auto* list = rt::make<rt::OrdCltn>();
      auto* all = rt::make<Figure>();
      all->geometric(ClosedCurve::circleOfRadius(400));
      list->add(all->isFilled(1));
      auto* disc = rt::make<Figure>();
      Geometric* g = ClosedCurve::circleOfRadius(10);
      PointF* centre = PointF::newXY(40, 0);
      g->translateTo(centre);
      centre->free();
      disc->geometric(g);
      list->add(disc->isFilled(0));
      editor->setDefaultMask(list);
    }
    std::ostringstream maskArgs;
    if (r.mask == kRect) maskArgs << "MASK " << rect.x << ' ' << rect.y << ' ' << rect.width << ' ' << rect.height;
    Reference np = draw(r.trim, r.mode, maskArgs.str());
    param<NumPC>("P_TRIM_CNT")->number(r.trim);
    param<SelPC>("P_TRIM_MODE")->selectionKey(r.mode);
    param<SelPC>("P_BLEND_FIT")->selectionKey(r.fit);
    param<BoolPC>("P_SHOW_BLEND_BORDER")->state(r.border);
    param<NumPC>("P_BLEND_DEPTH_LIMIT")->number(kLimitCounts * 1e-9);
    run();
    ASSERT_EQ(map->dataValid(), 1) << app->errorNum();
    const auto* w = static_cast<const windowInfo*>(map->windowInfoPtr());
    EXPECT_EQ((std::vector<double>{double(w->x), double(w->y), double(w->width), double(w->height)}), np["window"]);
    const edgeBlendInfo& b = map->blends();
    EXPECT_EQ(b.blends_measured, np["rows"][0]);
    EXPECT_EQ(b.blends_used, np["rows"][0]);
    // The border's one gap a row, with the border shown.
    const double points = np["points"][0] - (r.border ? np["rows"][0] : 0);
    if (r.mask == kHole) {
      // The disc's raster lies between the circles one pixel inside and outside it.
      const double drawnPoints = np["points"][0] - validPoints() - (r.border ? np["rows"][0] : 0);
      EXPECT_GT(drawnPoints, M_PI * 9 * 9);
      EXPECT_LT(drawnPoints, M_PI * 12 * 12) << "the disc widened by its trim pass";
    } else {
      EXPECT_EQ(validPoints(), points);
      EXPECT_EQ(fresh_value(result("D_NP")), points);
    }
    // Depth and length of the drawn parabola, within a count of the rounded map.
    EXPECT_NEAR(fresh_value(result("D_MIN_BLEND_DEPTH")), np["depth"][0], 2);
    EXPECT_NEAR(fresh_value(result("D_MAX_BLEND_DEPTH")), np["depth"][1], 2);
    EXPECT_NEAR(fresh_value(result("D_AVG_BLEND_DEPTH")), np["depth"][2], 1);
    EXPECT_NEAR(fresh_value(result("D_STD_DEV_BLEND_DEPTH")), np["depth"][3], 1);
    if (r.fit == 0) {
      EXPECT_EQ(fresh_value(result("D_MIN_BLEND_LENGTH")), np["length"][0]);
      EXPECT_EQ(fresh_value(result("D_MAX_BLEND_LENGTH")), np["length"][1]);
      EXPECT_NEAR(fresh_value(result("D_AVG_BLEND_LENGTH")), np["length"][2], 1e-9);
    } else {
      EXPECT_NEAR(fresh_value(result("D_AVG_BLEND_LENGTH")), np["length"][2], 0.5) << "from the fitted edge";
    }
    // The radius of curvature 1 / (2 A) pixels squared per count, in counts: (1000 counts a pixel)^2.
    const double radius = 1000.0 * 1000.0 / (2 * kA);
    EXPECT_NEAR(fresh_value(result("D_AVG_BLEND_RADIUS")) / radius, 1, 0.01);
    EXPECT_EQ(fresh_value(result("D_BLENDS_USED")), np["rows"][0]);
    // The settings used.
    EXPECT_EQ(param<NumPC>("A_TRIM_CNT")->number(), r.trim);
    EXPECT_EQ(param<SelPC>("A_TRIM_MODE")->selectionKey(), r.mode);
    EXPECT_EQ(param<SelPC>("A_BLEND_FIT")->selectionKey(), r.fit);
    EXPECT_NEAR(param<NumPC>("A_BLEND_DEPTH_LIMIT")->number(), kLimitCounts * 1e-9, 1e-18);
  }
}

// A new edge map's settings: no trim (none below 0) in mode "All", a blend depth limit of 1 um
// within 0 .. 1 m, no blend fit among its three, rough blends rejected and the border shown.
TEST_F(EdgeMap, TheSettingsAUserFindsFirst) {
  auto* trim = param<NumPC>("P_TRIM_CNT");
  EXPECT_EQ(trim->number(), 0);
  EXPECT_EQ(trim->minNumber(), 0);
  auto* mode = param<SelPC>("P_TRIM_MODE");
  EXPECT_EQ(mode->selectionKey(), 0);
  ASSERT_EQ(mode->size(), 2);
  EXPECT_STREQ(mode->labelAt(0), "All");
  EXPECT_STREQ(mode->labelAt(1), "Outside");
  auto* limit = param<NumPC>("P_BLEND_DEPTH_LIMIT");
  EXPECT_DOUBLE_EQ(limit->number(), 1e-6);
  EXPECT_EQ(limit->minNumber(), 0);
  EXPECT_EQ(limit->maxNumber(), 1);
  auto* fit = param<SelPC>("P_BLEND_FIT");
  EXPECT_EQ(fit->selectionKey(), 0);
  ASSERT_EQ(fit->size(), 3);
  EXPECT_STREQ(fit->labelAt(0), "None");
  EXPECT_STREQ(fit->labelAt(1), "Edge");
  EXPECT_STREQ(fit->labelAt(2), "Edge and Border");
  EXPECT_EQ(param<BoolPC>("P_ROUGH_BLEND_REJECT")->state(), 1);
  EXPECT_EQ(param<BoolPC>("P_SHOW_BLEND_BORDER")->state(), 1);
  // The results' units: depths and radii in map counts (102) through the height converter,
  // lengths in pixels (101) through the lateral one (none given here), ratios and counts plain.
  const std::pair<const char*, int32_t> units[] = {
      {"D_MIN_BLEND_DEPTH", 102},   {"D_MAX_BLEND_DEPTH", 102},  {"D_AVG_BLEND_DEPTH", 102},
      {"D_MIN_BLEND_RADIUS", 102},  {"D_MAX_BLEND_RADIUS", 102}, {"D_AVG_BLEND_RADIUS", 102},
      {"D_STD_DEV_BLEND_DEPTH", 102}, {"D_COEF_VAR_BLEND_DEPTH", 0}, {"D_MIN_BLEND_LENGTH", 101},
      {"D_MAX_BLEND_LENGTH", 101},  {"D_AVG_BLEND_LENGTH", 101}, {"D_STD_DEV_BLEND_LENGTH", 101},
      {"D_COEF_VAR_BLEND_LENGTH", 0}, {"D_BLENDS_MEASURED", 0},  {"D_BLENDS_USED", 0}};
  for (auto [ident, unit] : units) {
    SCOPED_TRACE(ident);
    NumDC* result = nullptr;
    for (uint32_t i = 0; i < map->children()->size(); ++i)
      if (auto* n = dynamic_cast<NumDC*>(map->children()->at(int(i))); n && std::string(n->identSTR()) == ident) result = n;
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->internalUnits(), unit);
    EXPECT_EQ(result->unitsConverter(), unit == 102 ? static_cast<rt::Object*>(height) : nullptr);
  }
}

TEST_F(EdgeMap, MaskRefusalsAndWhatMakesTheMapStale) {
  draw(0, 0, "");
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  const struct {
    const char* name;
    bool empty;
    windowInfo rect;
    int32_t message;
  } refusals[] = {{"empty default mask", true, {0, 0, 0, 0}, 364},
                  {"mask off the data", false, {260, 200, 40, 30}, 838}};
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    editor->empty = r.empty;
    editor->rect = r.rect;
    run();
    EXPECT_EQ(map->dataValid(), 0);
    EXPECT_EQ(app->errorNum(), r.message);
    EXPECT_EQ(userAbortFlag, 1);
  }
  editor->empty = false;
  editor->rect = {0, 0, 0, 0};
  run();
  ASSERT_EQ(map->dataValid(), 1);
  // Every setting, the border's too though no attribute records it, and the mask editor.
  for (const char* ident : {"P_TRIM_CNT", "P_TRIM_MODE", "P_BLEND_DEPTH_LIMIT", "P_BLEND_FIT", "P_ROUGH_BLEND_REJECT",
                            "P_SHOW_BLEND_BORDER"}) {
    SCOPED_TRACE(ident);
    map->dataStale(0);
    figure::own_param<ParamCell>(map, ident)->changed();
    EXPECT_EQ(map->dataStale(), 1);
  }
  map->dataStale(0);
  map->updateBecause(editor, rt::sel<"changed">);
  EXPECT_EQ(map->dataStale(), 1);
  // A source without valid data: nothing reported.
  source->valid_ = 0;
  run();
  EXPECT_EQ(map->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 0);
}

}  // namespace edge_blend_map_test

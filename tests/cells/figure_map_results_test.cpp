// The flank-angle and top-area groups of a height map, on synthetic maps whose angles, contours
// and areas follow from their formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/app.h"
#include "cells/test_map/figure_map_results.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/num_dc.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// The map cell the groups hang under: its map, its validity and a map of its own for "Local".
class FigureMapSource : public DataCell {
  TS_OBJECT(FigureMapSource)
 public:
  bool sharable() const override { return true; }
  void* map() { return &map_; }
  void* local() { return &local_; }
  int32_t valid() const { return 1; }
  datamat map_{}, local_{};
};

// A metre of height is 1e9 counts; lengths pass unchanged.
class NanometreHeights : public rt::Object {
  TS_OBJECT(NanometreHeights)
 public:
  double convert(double v, int32_t from, int32_t to) {
    if (from == 102 && to == 15) return v * 1e-9;
    if (from == 15 && to == 102) return v * 1e9;
    return v;
  }
};

}  // namespace

TS_CLASS(FigureMapSource, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("figureMap", map), TS_OP("figureLocal", local), TS_OP("figureValid", valid));
TS_CLASS(NanometreHeights, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));

namespace {

struct FigureMaps : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  App* app = rt::make<App>();
  NanometreHeights* nm = rt::make<NanometreHeights>();
  FigureMapSource* source = static_cast<FigureMapSource*>(DataCell::masterModelNew(FigureMapSource::staticClass(), app));
  FigureMaps() {
    userAbortFlag = 0;
    dm_init_data(&source->map_);
    dm_init_data(&source->local_);
    source->identSTR("SRC");
  }
  ~FigureMaps() override {
    dm_free_data(&source->map_);
    dm_free_data(&source->local_);
    source->freeChildren();
    source->free();
    nm->free();
    app->free();
    userAbortFlag = 0;
  }
  // The map of the given window, each point from f(x, y) (absolute pixels), rounded to counts.
  void fill(datamat* m, windowInfo w, const std::function<double(int, int)>& f) {
    dm_free_data(m);
    m->window = w;
    ASSERT_EQ(dm_alloc_data(m), 0);
    for (int y = w.y; y < w.y + w.height; ++y)
      for (int x = w.x; x < w.x + w.width; ++x) {
        const double v = f(x, y);
        m->matrix[(y - w.y) * w.width + (x - w.x)] = std::isnan(v) ? kNoData : int32_t(std::lround(v));
      }
  }
  // A group's member as a window asks for it.
  static double value(DataCell* group, const char* ident) {
    group->dataStale(1);
    group->requestData();
    auto* n = static_cast<NumDC*>(group->lookupCell((std::string(group->identSTR()) + "/" + ident).c_str()));
    EXPECT_NE(n, nullptr) << ident;
    if (!n) return kNoValue;
    n->dataStale(1);
    n->requestData();
    return n->dataValid() ? n->number() : kNoValue;
  }
  void wire(DataCell* group) {
    group->dataSource(source);
    group->dataValidSelector(rt::sel<"figureValid">);
  }
};

// ---- flank angles

TEST_F(FigureMaps, FlankAnglesOfTheSwitchedOnAnalyses) {
  auto* z = ZAngleDC::make(nullptr, app, source, 102, nm, 101, nullptr, 36, nullptr);
  ASSERT_NE(z, nullptr);
  wire(z);
  z->dataSelector(rt::sel<"figureMap">);
  z->addParamsToDC(source);
  source->addChild(z);
  auto* mva = static_cast<BoolPC*>(source->lookupCell("SRC/P_Z_ANGLES/P_MVA_Z_ANGLES"));
  auto* spacer = static_cast<BoolPC*>(source->lookupCell("SRC/P_Z_ANGLES/P_SPACER_Z_ANGLE"));
  ASSERT_TRUE(mva && spacer);
  // Pixels of 2 micrometres, counts of a nanometre.
  app->lateralRes(2e-6);
  const double r = 2e-6, h = 1e-9;
  // Three upright stripes of 0, 500 and 0 counts with gaps of four columns: five pixels from
  // edge to edge across each gap.
  auto stripes = [](int x, int) { return x <= 7 || x >= 22 ? 0.0 : x >= 12 && x <= 17 ? 500.0 : NAN; };
  // A disc of 1000 counts inside a ring gap of ten pixels.
  auto disc = [](int x, int y) {
    const double d = std::hypot(x - 30, y - 30);
    return d <= 8 ? 1000.0 : d < 18 ? NAN : 0.0;
  };
  // An angle never computed has no value.
  const double untouched = HUGE_VAL;
  // The rays cross the ring gap on the pixel grid: 10 pixels straight across, up to 11.5 on the
  // slant between.
  const double ringSteep = std::atan2(1000 * h, 10 * r), ringShallow = std::atan2(1000 * h, 11.5 * r);
  const double ring = (ringSteep + ringShallow) / 2, gap = std::atan2(500 * h, 5 * r);
  // Each run after the one before: an angle not computed keeps its last value.
  struct Case {
    const char* name;
    bool mva, spacer;
    std::function<double(int, int)> surface;
    windowInfo w;
    double left, right, around;  // NAN: the group is not valid
    int32_t message;
  } cases[] = {
      {"both off", false, false, disc, {0, 0, 61, 61}, NAN, NAN, NAN, 0},
      {"spacer only", false, true, disc, {0, 0, 61, 61}, untouched, untouched, ring, 0},
      {"MVA only", true, false, stripes, {0, 0, 30, 60}, gap, gap, ring, 0},
      // The whole flat map stands at the level the feature search takes (its mean), so a feature
      // is found, and no spacer edge around it.
      {"spacer on a flat map", false, true, [](int, int) { return 5.0; }, {0, 0, 30, 30}, NAN, NAN, NAN,
       errorNumToMessage(ERR_CANT_CALCULATE)},
  };
  for (const Case& k : cases) {
    fill(&source->map_, k.w, k.surface);
    mva->state(k.mva);
    spacer->state(k.spacer);
    app->errorNum(0);
    userAbortFlag = 0;
    const double left = value(z, "D_MVA_Z_ANGLE_LEFT");
    EXPECT_EQ(app->errorNum(), k.message) << k.name;
    EXPECT_EQ(userAbortFlag, k.message ? 1 : 0) << k.name;
    if (std::isnan(k.left)) {
      EXPECT_FALSE(z->dataValid()) << k.name;
      // A failure stops the update pass; otherwise the members show no value.
      if (!k.message) {
        EXPECT_TRUE(is_no_value(left)) << k.name;
      }
      continue;
    }
    if (is_no_value(k.left)) {
      EXPECT_TRUE(is_no_value(left)) << k.name;
      EXPECT_TRUE(is_no_value(value(z, "D_MVA_Z_ANGLE_RIGHT"))) << k.name;
    } else {
      EXPECT_NEAR(left, k.left, 1e-9) << k.name;
      EXPECT_NEAR(value(z, "D_MVA_Z_ANGLE_RIGHT"), k.right, 1e-9) << k.name;
    }
    EXPECT_NEAR(value(z, "D_SPACER_Z_ANGLE"), k.around, (ringSteep - ringShallow) / 2) << k.name;
  }
  // A change of either switch makes the group stale.
  fill(&source->map_, {0, 0, 30, 60}, stripes);
  userAbortFlag = 0;
  mva->state(1);
  spacer->state(0);
  z->requestData();
  ASSERT_FALSE(z->dataStale());
  spacer->state(1);
  EXPECT_TRUE(z->dataStale());
}

// ---- top area

struct TopArea : FigureMaps {
  TopAreaFitDC* g = nullptr;
  TopArea() {
    g = TopAreaFitDC::make(nullptr, app, nullptr, nm, nullptr, nullptr);
    wire(g);
    g->dataSelector(rt::sel<"figureMap">);
    source->addParam(g->getParamCellTree());
    source->addAttrib(g->getAttribCellTree());
    source->addChild(g);
  }
  template <class C>
  C* param(const char* ident) {
    auto* c = static_cast<C*>(source->lookupCell((std::string("SRC/P_PARABALOID_FIT/") + ident).c_str()));
    EXPECT_NE(c, nullptr) << ident;
    return c;
  }
  template <class C>
  C* attrib(const char* ident) {
    auto* c = static_cast<C*>(source->lookupCell((std::string("SRC/A_PARABALOID_FIT/") + ident).c_str()));
    EXPECT_NE(c, nullptr) << ident;
    return c;
  }
  // Method, low clip (counts, NAN: none) and rake widths in pixels.
  void set(int32_t type, double clip, double xRake, double yRake) {
    param<SelPC>("P_PBFIT_FIT_TYPE")->selectionKey(type);
    param<NumPC>("P_PBFIT_LOW_CLIP")->number(std::isnan(clip) ? kNoValue : clip * 1e-9);
    param<NumPC>("P_PBFIT_SIZE_X_RAKE_WIDTH")->number(xRake);
    param<NumPC>("P_PBFIT_SIZE_Y_RAKE_WIDTH")->number(yRake);
  }
};

TEST_F(TopArea, ParametersAndAttributesInTheirOrder) {
  auto idents = [](ParamCell* tree) {
    std::string s;
    for (uint32_t i = 0; i < tree->children()->size(); ++i) {
      auto* c = static_cast<ParamCell*>(tree->children()->at(int(i)));
      s += std::string(s.empty() ? "" : " ") + c->identSTR() + ":" + std::to_string(c->menuKey());
    }
    return s;
  };
  // Without diagnostics the data choice and the local clip are in no menu.
  EXPECT_EQ(idents(g->getParamCellTree()),
            "P_PBFIT_FIT_TYPE:2 P_PBFIT_DATA:0 P_PBFIT_LOCAL_LOW_CLIP:0 P_PBFIT_LOW_CLIP:2 P_PBFIT_LOW_CLIP_PERC:2 "
            "P_PBFIT_LOW_CLIP_MODE:2 P_PBFIT_SIZE_X_RAKE_WIDTH:2 P_PBFIT_SIZE_Y_RAKE_WIDTH:2");
  EXPECT_EQ(idents(g->getAttribCellTree()),
            "A_PBFIT_FIT_TYPE:2 A_PBFIT_DATA:0 A_PBFIT_LOCAL_LOW_CLIP:0 A_PBFIT_LOW_CLIP:2 A_PBFIT_LOW_CLIP_PERC:2 "
            "A_PBFIT_LOW_CLIP_MODE:2 A_PBFIT_SIZE_X_RAKE_WIDTH:2 A_PBFIT_SIZE_Y_RAKE_WIDTH:2");
  std::string results;
  for (uint32_t i = 0; i < g->children()->size(); ++i)
    results += std::string(results.empty() ? "" : " ") + static_cast<DataCell*>(g->children()->at(int(i)))->identSTR();
  EXPECT_EQ(results,
            "D_PBFIT_PEAK D_PBFIT_PEAK_LOC_X D_PBFIT_PEAK_LOC_Y D_PBFIT_AREA D_PBFIT_SIZE_X D_PBFIT_SIZE_Y "
            "D_PBFIT_MEAN_SIZE_X D_PBFIT_MEAN_SIZE_Y");
  EXPECT_STREQ(g->labelSTR(), "Top Area");
  // A new group measures nothing and says nothing until the clip and both rake widths are set.
  fill(&source->map_, {0, 0, 20, 20}, [](int, int) { return 7.0; });
  EXPECT_TRUE(is_no_value(value(g, "D_PBFIT_AREA")));
  EXPECT_EQ(app->errorNum(), 0);
  // A changed setting makes the group stale.
  g->requestData();
  param<NumPC>("P_PBFIT_LOW_CLIP")->number(1e-6);
  EXPECT_TRUE(g->dataStale());
}

TEST_F(TopArea, PixelsAboveTheClipLevel) {
  // A 10 x 10 plateau of 2000 counts on a floor of 0 with holes outside it.
  fill(&source->map_, {3, 2, 30, 24}, [](int x, int y) {
    if (x >= 10 && x < 20 && y >= 8 && y < 18) return 2000.0;
    return (x + y) % 5 == 0 ? NAN : 0.0;
  });
  struct Case {
    const char* name;
    int32_t mode;
    double clip, pct;
    double xRake, yRake;
    double area, sizeX, meanX, meanY;
  } cases[] = {
      // Clip 500 below the peak: the plateau alone; the bands of 4 lie across it.
      {"fixed", 0, 500, NAN, 4, 4, 100, 10, 10, 10},
      // 10 % of the peak of 2000 is a depth of 200 counts.
      {"percentage of the peak", 1, NAN, 10, 4, 4, 100, 10, 10, 10},
      // Bands wider than the map fall back to the whole map.
      {"bands beyond the map", 0, 500, NAN, 100, 100, 100, 10, 10, 10},
  };
  for (const Case& k : cases) {
    set(3, k.clip, k.xRake, k.yRake);
    param<SelPC>("P_PBFIT_LOW_CLIP_MODE")->selectionKey(k.mode);
    param<NumPC>("P_PBFIT_LOW_CLIP_PERC")->number(std::isnan(k.pct) ? kNoValue : k.pct);
    EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_AREA"), k.area) << k.name;
    EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_SIZE_X"), k.sizeX) << k.name;
    EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_MEAN_SIZE_X"), k.meanX) << k.name;
    EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_MEAN_SIZE_Y"), k.meanY) << k.name;
    EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_PEAK"), 2000) << k.name;
    EXPECT_EQ(app->errorNum(), 0) << k.name;
  }
  // The attributes show the last run's settings: the depth in counts, the rakes in pixels.
  EXPECT_NEAR(attrib<NumPC>("A_PBFIT_LOW_CLIP")->numberInUnits(102), 500, 1e-6);
  EXPECT_DOUBLE_EQ(attrib<NumPC>("A_PBFIT_SIZE_X_RAKE_WIDTH")->numberInUnits(101), 100);
  EXPECT_EQ(attrib<SelPC>("A_PBFIT_FIT_TYPE")->selectionKey(), 3);
  // The percentage run left its depth of 200 counts in the record.
  param<SelPC>("P_PBFIT_LOW_CLIP_MODE")->selectionKey(1);
  param<NumPC>("P_PBFIT_LOW_CLIP_PERC")->number(10);
  value(g, "D_PBFIT_AREA");
  EXPECT_NEAR(g->getPbFitParmsPtr()->lowClip, 200, 1e-9);
  // The map itself is never clipped.
  EXPECT_EQ(source->map_.matrix[1], 0);
}

// The "Standard" bands lie across the middle of the map: rows from trunc(10 - w/2) for a map of 21
// rows, w of them. A diamond |x - 10| + |y - 10| <= 5 has rows and columns 11 - 2 |k - 10| long:
// a band of 3 from row or column 8 averages (7 + 9 + 11) / 3 = 9, one of 2 from 9 averages
// (9 + 11) / 2 = 10. Its 61 points are the area.
TEST_F(TopArea, StandardBandsAcrossTheMiddle) {
  fill(&source->map_, {0, 0, 21, 21}, [](int x, int y) { return std::abs(x - 10) + std::abs(y - 10) <= 5 ? 2000.0 : 0.0; });
  struct Case {
    double xRake, yRake, meanX, meanY;
  } const cases[] = {{3, 3, 9, 9}, {2, 3, 10, 9}, {3, 2, 9, 10}};
  for (const Case& k : cases) {
    set(3, 500, k.xRake, k.yRake);
    EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_AREA"), 61) << k.xRake << ' ' << k.yRake;
    EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_SIZE_X"), 11);
    EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_SIZE_Y"), 11);
    EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_MEAN_SIZE_X"), k.meanX) << k.xRake << ' ' << k.yRake;
    EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_MEAN_SIZE_Y"), k.meanY) << k.xRake << ' ' << k.yRake;
  }
  // The percentage takes -100 to 100, both ends included.
  auto* pct = param<NumPC>("P_PBFIT_LOW_CLIP_PERC");
  for (double v : {-100.001, -100.0, 100.0, 100.001}) {
    pct->number(7);
    pct->number(v);
    EXPECT_DOUBLE_EQ(pct->number(), std::abs(v) <= 100 ? v : 7) << v;
  }
  // The clip level is rounded half away from zero: 0.5 below a peak of 2000 is 2000, so the ring
  // of 1999 around the top is cut and the 13 points |x - 10| + |y - 10| <= 2 remain.
  fill(&source->map_, {0, 0, 21, 21}, [](int x, int y) {
    const int r = std::abs(x - 10) + std::abs(y - 10);
    return r <= 2 ? 2000.0 : r <= 5 ? 1999.0 : 0.0;
  });
  set(3, 0.5, 2, 3);
  EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_AREA"), 13);
}

TEST_F(TopArea, ContoursOfAParaboloidAndOfACone) {
  // z = 1000 - (x - 50)^2 - 2 (y - 40)^2 cut 100 below its peak: the ellipse of half-axes 10 along
  // x and sqrt(50) along y, of area pi 10 sqrt(50). The map is symmetric about the peak, so both
  // methods centre their bands there. Across a band of columns of width w the mean y chord is the
  // mean of 2 sqrt((100 - u^2) / 2) at u = -w/2, -w/2 + 0.1, ... w/2.
  fill(&source->map_, {30, 25, 41, 31}, [](int x, int y) { return 1000.0 - (x - 50) * (x - 50) - 2.0 * (y - 40) * (y - 40); });
  const double yRake = 4, xRake = 2;
  double meanY = 0;
  for (int k = 0; k <= 40; ++k) meanY += 2 * std::sqrt((100 - std::pow(-2 + 0.1 * k, 2)) / 2) / 41;
  struct Case {
    const char* name;
    int32_t type;
    double tol, areaTol;
  } const cases[] = {{"fitted surface", 1, 1e-6, 0.05}, {"along the data", 2, 0.1, 1.5}};
  for (const Case& k : cases) {
    set(k.type, 100, xRake, yRake);
    EXPECT_NEAR(value(g, "D_PBFIT_PEAK"), 1000, 1e-6) << k.name;
    EXPECT_NEAR(value(g, "D_PBFIT_PEAK_LOC_X"), 50, 1e-6) << k.name;
    EXPECT_NEAR(value(g, "D_PBFIT_PEAK_LOC_Y"), 40, 1e-6) << k.name;
    EXPECT_NEAR(value(g, "D_PBFIT_SIZE_X"), 20, k.tol) << k.name;
    EXPECT_NEAR(value(g, "D_PBFIT_SIZE_Y"), 2 * std::sqrt(50), k.tol) << k.name;
    EXPECT_NEAR(value(g, "D_PBFIT_MEAN_SIZE_Y"), meanY, k.tol) << k.name;
    EXPECT_NEAR(value(g, "D_PBFIT_AREA"), M_PI * 10 * std::sqrt(50), k.areaTol) << k.name;
    EXPECT_EQ(app->errorNum(), 0) << k.name;
  }

  // An elliptic paraboloid leaning across the axes, peak 1e5 counts at (20.3, 18.6), with holes:
  // z = peak + e u^2 + d u v + g v^2, whose contour at depth D has the area pi D / sqrt(e g - d^2/4).
  const double e = -30, d = -10, gg = -20, D = 5000, x0 = 20.3, y0 = 18.6;
  fill(&source->map_, {2, 3, 40, 36}, [&](int x, int y) {
    const double u = x - x0, v = y - y0;
    return (x * 3 + y) % 17 == 0 ? NAN : 1e5 + e * u * u + d * u * v + gg * v * v;
  });
  set(1, D, 1.0, 1.0);
  EXPECT_NEAR(value(g, "D_PBFIT_PEAK"), 1e5, 0.5);
  EXPECT_NEAR(value(g, "D_PBFIT_PEAK_LOC_X"), x0, 1e-3);
  EXPECT_NEAR(value(g, "D_PBFIT_PEAK_LOC_Y"), y0, 1e-3);
  EXPECT_NEAR(value(g, "D_PBFIT_AREA"), M_PI * D / std::sqrt(e * gg - d * d / 4), 0.05);

  // A cone 1000 counts a pixel steep, apex 1e5 at (21, 17): its contour at depth 10000 is the
  // circle of radius 10 around the apex, walked along the data.
  // The map is centred on the apex, so the bands through the data's centroid cross it there.
  fill(&source->map_, {6, 2, 31, 31}, [](int x, int y) { return 1e5 - 1000 * std::hypot(x - 21, y - 17); });
  set(2, 10000, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_PEAK"), 1e5);
  EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_PEAK_LOC_X"), 21);
  EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_PEAK_LOC_Y"), 17);
  EXPECT_NEAR(value(g, "D_PBFIT_SIZE_X"), 20, 0.05);
  EXPECT_NEAR(value(g, "D_PBFIT_SIZE_Y"), 20, 0.05);
  EXPECT_NEAR(value(g, "D_PBFIT_AREA"), M_PI * 100, M_PI * 100 * 0.02);
}

TEST_F(TopArea, SettingsTheMethodsRefuse) {
  auto saddle = [](int x, int y) { return 1e5 + 20.0 * (x - 15) * (x - 15) - 20.0 * (y - 15) * (y - 15); };
  auto dome = [](int x, int y) { return 1e5 - 20.0 * (x - 15) * (x - 15) - 20.0 * (y - 15) * (y - 15); };
  struct Case {
    const char* name;
    std::function<double(int, int)> surface;
    int32_t type;
    double clip, rake;
    int32_t message;  // 0: no message and no results
  } cases[] = {
      {"a surface without a maximum", saddle, 1, 500, 2, errorNumToMessage(ERR_CANT_CALCULATE)},
      {"a rake of 0.1 pixel", dome, 1, 500, 0.1, errorNumToMessage(ERR_INVALID_PARAM)},
      {"a negative depth along the data", dome, 2, -5, 2, errorNumToMessage(ERR_INVALID_PARAM)},
      {"no rake width", dome, 3, 500, 0, 0},
      {"no low clip", dome, 3, NAN, 2, 0},
  };
  for (const Case& k : cases) {
    fill(&source->map_, {0, 0, 30, 30}, k.surface);
    set(k.type, k.clip, k.rake, k.rake);
    app->errorNum(0);
    userAbortFlag = 0;
    EXPECT_TRUE(is_no_value(value(g, "D_PBFIT_AREA"))) << k.name;
    EXPECT_FALSE(g->dataValid()) << k.name;
    EXPECT_EQ(app->errorNum(), k.message) << k.name;
    EXPECT_EQ(userAbortFlag, k.message ? 1 : 0) << k.name;
  }
  // "Local" without an operation for the local map measures nothing, silently; with one it
  // measures a copy of that map, cleared below its own depth, and leaves the map as it was.
  fill(&source->map_, {0, 0, 30, 30}, dome);
  fill(&source->local_, {0, 0, 12, 12}, [](int x, int y) { return x >= 4 && x < 9 && y >= 4 && y < 8 ? 900.0 : 100.0; });
  set(3, 50, 2, 2);
  param<SelPC>("P_PBFIT_DATA")->selectionKey(2);
  param<NumPC>("P_PBFIT_LOCAL_LOW_CLIP")->number(400e-9);
  app->errorNum(0);
  EXPECT_TRUE(is_no_value(value(g, "D_PBFIT_AREA")));
  EXPECT_EQ(app->errorNum(), 0);
  g->localDataSelector(rt::sel<"figureLocal">);
  EXPECT_DOUBLE_EQ(value(g, "D_PBFIT_AREA"), 20);
  EXPECT_EQ(source->local_.matrix[11], 100);
}

}  // namespace

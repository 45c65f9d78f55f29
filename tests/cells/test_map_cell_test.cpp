// The test-surface map cell: its cell tree against the tables it is built from, its processing on
// synthetic maps with holes against tools/test_map_removal_reference.py (numpy least squares), the
// filter settings, the analyses' invalidation, the script guard, the cut-off coupling and the
// failure paths (no half-processed map is ever left in the cell).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/texture/statistics/areal_peak_valley.h"
#include "app/app.h"
#include "cells/cell_makers.h"
#include "cells/test_map/test_map_cell.h"
#include "cells/texture/areal_material_ratio.h"
#include "core/hooks.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "analysis/kernels/material_probability.h"
#include "plot_cells/distr_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "files/data_file/data_file.h"
#include "runtime/char_string.h"
#include "support/temp_dir.h"
#include "model/cells/cell_tree_dump.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/num_dc.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"
#include "toolkit/display/cursor.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/surf_pc.h"
#include "test_data.h"

namespace test_map_cell_test {

namespace {

// The source a test map reads: a map, its window and the world extent.
class TestMapSource : public rt::Object {
  TS_OBJECT(TestMapSource)
 public:
  bool sharable() const override { return true; }
  void* datamatPtr() { return map_; }
  int32_t dataValid() const { return valid_; }
  void* windowInfoPtr() {
    cursorSeen_ = Cursor::current();
    return map_ ? &map_->window : nullptr;
  }
  int32_t segmentingDone() const { return 0; }
  uint32_t worldCoordExtent() const { return extent_; }
  datamat* map_ = nullptr;
  int32_t valid_ = 1;
  uint32_t extent_ = (64u << 16) | 64u;
  // The pointer shown when the map's processing last asked for the data window.
  Cursor* cursorSeen_ = nullptr;
};

// The application a test map hangs under, with the generated Zernike surface it may subtract.
class GenZernApp : public App {
  TS_OBJECT(GenZernApp)
 public:
  void* zerngenRecord() { return &gen; }
  rt::Object* heights() const { return heights_ ? heights_ : units().heightUnitsConverter(); }
  rt::Object* lengths() const { return lengths_ ? lengths_ : units().lateralUnitsConverter(); }
  double partThickness() const { return thickness; }
  zerngenInfo gen{};
  rt::Object* heights_ = nullptr;  // the application's height and lateral converters when set
  rt::Object* lengths_ = nullptr;
  double thickness = 0;
};

// Heights of one nanometre (ten Angstroms) a count; every other pair of units is taken as equal.
class NanometreCounts : public rt::Object {
  TS_OBJECT(NanometreCounts)
 public:
  double convert(double v, int32_t from, int32_t to) {
    if (from == 102 && to == 15) return v * 1e-9;
    if (from == 15 && to == 102) return v * 1e9;
    if (from == 102 && to == 11) return v * 10;
    return v;
  }
};

// Pixels of a micrometre.
class MicrometrePixels : public rt::Object {
  TS_OBJECT(MicrometrePixels)
 public:
  double convert(double v, int32_t from, int32_t to) {
    if (from == 15 && to == 101) return v / 1e-6;
    if (from == 101 && to == 15) return v * 1e-6;
    return v;
  }
};

// Pixels of no known size.
class Uncalibrated : public rt::Object {
  TS_OBJECT(Uncalibrated)
 public:
  double convert(double v, int32_t from, int32_t to) { return from == 101 || to == 101 ? kNoValue : v; }
};

// The mask editor's default mask.
class DefaultMaskEditor : public rt::Object {
  TS_OBJECT(DefaultMaskEditor)
 public:
  void* defaultMaskRecord() { return &defaultMask; }
  mask defaultMask{};
};

}  // namespace

TS_CLASS(GenZernApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("zerngenInfoPtr", zerngenRecord), TS_OP("heightUnitsConverter", heights),
         TS_OP("lateralUnitsConverter", lengths),
         TS_OP("partThickness", partThickness));
TS_CLASS(NanometreCounts, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));
TS_CLASS(MicrometrePixels, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));
TS_CLASS(Uncalibrated, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));
TS_CLASS(DefaultMaskEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("defaultMask", defaultMaskRecord));
TS_CLASS(TestMapSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr),
         TS_OP("dataValid", dataValid), TS_OP("windowInfoPtr", windowInfoPtr),
         TS_OP("segmentingDone", segmentingDone), TS_OP("worldCoordExtent", worldCoordExtent));

namespace {

constexpr int kX0 = 5, kY0 = 4, kW = 48, kH = 40;

// The surfaces of tools/test_map_removal_reference.py, rounded to counts, with its holes.
datamat synthetic(const std::string& name) {
  datamat m{};
  dm_init_data(&m);
  m.window = {kX0, kY0, kW, kH};
  if (dm_alloc_data(&m)) std::abort();
  for (int y = kY0; y < kY0 + kH; ++y)
    for (int x = kX0; x < kX0 + kW; ++x) {
      const double X = x, Y = y;
      double v = 0;
      if (name == "plane") v = 3000 + 250 * (X - 30) - 170 * (Y - 22);
      if (name == "sphere") v = 1500 + 40 * ((X - 27) * (X - 27) + (Y - 25) * (Y - 25)) + 60 * (X - 27);
      if (name == "cylinder")
        v = 25 * (X - 30) * (X - 30) - 12 * (X - 30) * (Y - 20) + 5 * (Y - 20) * (Y - 20) + 100 * Y;
      if (name == "cone") v = 800 * std::sqrt((X - 28) * (X - 28) + (Y - 24) * (Y - 24)) + 50 * X;
      // Exact shapes for the sphere and cone removals, with counts of a nanometre: a dome of
      // radius 5 mm on pixels of 10 micrometres, a peak cone of full apex angle 30 degrees on
      // pixels of a micrometre.
      const double rho2 = 1e-10 * ((X - 28.3) * (X - 28.3) + (Y - 23.6) * (Y - 23.6));
      if (name == "dome") v = 5000 + (std::sqrt(25e-6 - rho2) - 5e-3) / 1e-9;
      if (name == "peak") v = 200000 - std::hypot(X - 27.4, Y - 24.2) * 1e-6 / std::tan(15 * M_PI / 180) / 1e-9;
      if (name == "fourth")
        v = 0.05 * std::pow(X - 29, 4) + 0.03 * (X - 29) * (X - 29) * (Y - 23) * (Y - 23) - 0.2 * std::pow(Y - 23, 3) +
            40 * X;
      const bool hole = (x - 20) * (x - 20) + (y - 15) * (y - 15) <= 16 || (x * 7 + y * 13) % 23 == 0;
      m.matrix[(y - kY0) * kW + (x - kX0)] = hole ? kNoData : static_cast<int32_t>(std::floor(v + 0.5));
    }
  return m;
}

struct TestMap : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  GenZernApp* app = rt::make<GenZernApp>();
  TestMapSource* source = rt::make<TestMapSource>();
  PhTstDC* cell = nullptr;
  datamat map{};

  TestMap() {
    userAbortFlag = 0;
    makeCell(nullptr);
    dm_init_data(&map);
  }
  // The cell again, with heights of a nanometre a count, under the given application (nil: the
  // fixture's).
  void nanometreCounts(App* model = nullptr) {
    if (!nm) nm = rt::make<NanometreCounts>();
    remake(nm, model);
  }
  NanometreCounts* nm = nullptr;
  // The cell again, as makeCell makes it.
  void remake(rt::Object* heights, App* model = nullptr, rt::Object* lengths = nullptr) {
    cell->freeChildren();
    cell->free();
    makeCell(heights, model, lengths);
  }
  // The cell, with the given height and lateral converters (nil: a count is a metre, and so is a
  // pixel).
  void makeCell(rt::Object* heights, App* model = nullptr, rt::Object* lengths = nullptr) {
    cell = PhTstDC::masterModelConverters(nullptr, model ? model : app, lengths, heights);
    cell->dataSource(source);
    cell->dataSelector(rt::sel<"datamatPtr">)->dataValidSelector(rt::sel<"dataValid">);
    cell->worldCoordExtentSelector(rt::sel<"worldCoordExtent">);
  }
  ~TestMap() override {
    cell->freeChildren();
    cell->free();
    source->free();
    app->free();
    if (nm) nm->free();
    dm_free_data(&map);
    userAbortFlag = 0;
  }
  void use(const std::string& name) {
    dm_free_data(&map);
    map = synthetic(name);
    source->map_ = &map;
  }
  template <class T>
  T* at(const char* path) {
    auto* c = static_cast<T*>(cell->lookupCell((std::string("D_PH_TST_MAT/") + path).c_str()));
    EXPECT_NE(c, nullptr) << path;
    return c;
  }
  // A result as a window asks for it: a group computes its members.
  double result(const char* path) {
    std::string p = path;
    if (auto slash = p.rfind('/'); slash != std::string::npos) at<DataCell>(p.substr(0, slash).c_str())->requestData();
    auto* c = at<NumDC>(path);
    c->requestData();
    return c->number();
  }
  // The removal and its two settings, then processing anew.
  void removeWith(double res, int32_t key, double radius, double angle) {
    app->lateralRes(res);
    app->errorNum(0);
    at<SelPC>("P_REM_SURF_TYPE")->selectionKey(key);
    at<NumPC>("P_SPHERE_RADIUS")->number(radius);
    at<NumPC>("P_CONE_ANGLE")->number(angle);
    run();
  }
  // Processes anew, as a view's request does after a change.
  void run() {
    userAbortFlag = 0;
    cell->dataStale(1);
    for (uint32_t i = 0; i < cell->children()->size(); ++i)
      static_cast<DataCell*>(cell->children()->at(static_cast<int>(i)))->dataStale(1);
    cell->process();
  }
};

}  // namespace

// ---- the cell tree

// The idents of the four lists in the order of the tables the factory follows (an application
// that is none of the special families; special diagnostics off).
TEST_F(TestMap, ListsHoldTheTablesCellsInOrder) {
  auto idents = [](rt::OrdCltn* list) {
    std::string s;
    for (uint32_t i = 0; list && i < list->size(); ++i) {
      rt::Object* o = list->at(static_cast<int>(i));
      s += (s.empty() ? "" : " ");
      s += o->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(o)->identSTR()
                                               : static_cast<ParamCell*>(o)->identSTR();
    }
    return s;
  };
  EXPECT_EQ(idents(cell->actuators()), "B_SAVE_DATA B_SAVE_EACH_DATA B_SAVE_ZERNIKES B_CLOSE_WIN");
  EXPECT_EQ(idents(cell->parameters()),
            "P_AUTO_APERTURE_MENU P_MIN_AREA_SIZE P_TRIM_CNT P_TRIM_MODE P_SPIKES P_SPIKE_HT P_FILTER P_FILTER_TYPE "
            "P_FILTER_WINDOW_TYPE P_FILTER_WINDOW_SHAPE P_FILTER_SIZE P_CUTOFF_FREQ P_CUTOFF_WAVE P_HI_CUTOFF_FREQ "
            "P_HI_CUTOFF_WAVE P_SPLINE_TENSION P_SPLINE_BEATON_COEF P_SPLINE_FILL P_FILTER_CUTOFF P_FILTER_TRIM "
            "P_REM_SURF_TYPE P_SUBTRACT P_SPHERE_RADIUS P_CONE_ANGLE P_ZERN_TERMS P_ZERN_SAMPLE P_NOM_RAD_CURV "
            "P_TOOL_OFFSET_SIGN P_DATA_FILL P_DATA_FILL_MAX P_CLIP P_VOLUME P_Z_ANGLES P_PARABALOID_FIT "
            "P_BEAR_RATIO P_CUSTOM P_SCRIPT P_CSA");
  EXPECT_EQ(idents(cell->attributes()),
            "A_AUTO_APERTURE_MENU A_MIN_AREA_SIZE A_TRIM_CNT A_TRIM_MODE A_SPIKES A_SPIKE_HT A_FILTER A_FILTER_TYPE "
            "A_FILTER_SIZE A_FILTER_WINDOW_TYPE A_FILTER_WINDOW_SHAPE A_CUTOFF_FREQ A_CUTOFF_WAVE A_HI_CUTOFF_FREQ "
            "A_HI_CUTOFF_WAVE A_FILTER_CUTOFF A_FILTER_TRIM A_REM_SURF_TYPE A_SUBTRACT A_SPHERE_RADIUS A_CONE_ANGLE "
            "A_ZERN_TERMS A_ZERN_SAMPLE A_FILL A_DATA_FILL_MAX A_CLIP A_PARABALOID_FIT A_BEAR_RATIO A_CSA");
  EXPECT_EQ(idents(cell->children()),
            "D_PV_ATTR D_SIZE D_MIN_AREA_RECT D_Z_ANGLE D_CENTROID D_RA D_AVG_HT D_RMS D_RMS_RESIDUALS D_NP D_AREA "
            "D_RSK_RKU D_RZD D_RZI D_R3ZI D_SW_HT D_HOMOG D_RADCRV D_RZ D_SPHERE_RADIUS D_CONE_ANGLE D_CONE_ORIGIN "
            "D_SAG D_SAGX D_SAGY D_POWER D_PWRX D_PWRY D_ASTMAG D_ASTANG D_CYLTWIST D_TILT D_VOLUME D_CLIP D_DIAM "
            "D_BEAR_RATIO D_PARABALOID_FIT D_MAT_PROBABILITY D_IsoFlatness D_ZERNIKES D_SEIDELS D_ISO_PARAM "
            "D_CSA_X_PV D_CSA_Y_PV D_CSA_REF_HEIGHT D_OGIVE D_CHECKSUM D_CUSTOM D_PROC_STATS D_FC_PLOT D_OBL_PLOT "
            "D_3D_PLOT D_3D_SOLID_PLOT D_SD_PLOT D_HIST_PLOT D_BEAR_RATIO_PLOT D_MATERIAL_PROB_PLOT "
            "D_AVG_X_PSD_SLICE_PLOT D_AVG_Y_PSD_SLICE_PLOT D_X_CROSS_SECTION_AREA D_Y_CROSS_SECTION_AREA");
  // Paths the scripts and windows use, the material-ratio cell under its group.
  for (const char* path : {"D_PH_TST_MAT/P_SPHERE_RADIUS", "D_PH_TST_MAT/D_BEAR_RATIO/D_TP",
                           "D_PH_TST_MAT/D_CONE_ORIGIN/D_CONE_ORIGIN_Z", "D_PH_TST_MAT/D_ISO_PARAM/D_SPT_ISO",
                           "D_PH_TST_MAT/P_SCRIPT/P_AUTO_RUN_SCRIPT_RECURSION", "D_PH_TST_MAT/P_CSA/P_CSA_REF_PERC",
                           "D_PH_TST_MAT/A_CSA/A_CSA_REF_TYPE", "D_PH_TST_MAT/D_CUSTOM/D_CREATE_NEW"})
    EXPECT_NE(cell->lookupCell(path), nullptr) << path;
  EXPECT_EQ(cell->lookupCell("D_PH_TST_MAT/D_TP"), nullptr);
}

// The results that read a field of the cell, with their units and converters: the sphere radius in
// metres through the height converter, the cone origin in metres through the lateral one, the
// area in pixel area with 14 places and 10 decimals; the filled plot slices every way but one.
TEST_F(TestMap, FieldResultsConvertWithTheirOwnConverters) {
  NanometreCounts* lengths = rt::make<NanometreCounts>();
  nanometreCounts();
  remake(nm, nullptr, lengths);
  struct Row {
    const char* path;
    int32_t units;
    rt::Object* converter;
    int32_t internalPrec;
  } rows[] = {{"D_PH_TST_MAT/D_SPHERE_RADIUS", 15, nm, 6},
              {"D_PH_TST_MAT/D_CONE_ORIGIN/D_CONE_ORIGIN_X", 15, lengths, 6},
              {"D_PH_TST_MAT/D_CONE_ORIGIN/D_CONE_ORIGIN_Z", 15, lengths, 6},
              {"D_PH_TST_MAT/D_CONE_ANGLE", 36, nullptr, 6},
              {"D_PH_TST_MAT/D_AVG_HT", 102, nm, -1},
              {"D_PH_TST_MAT/D_CSA_REF_HEIGHT", 102, nm, 6},
              {"D_PH_TST_MAT/D_ISO_PARAM/D_SPT_ISO", 102, nm, 6}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    auto* c = static_cast<NumDC*>(cell->lookupCell(r.path));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->isKindOf(NumDC::staticClass()));
    EXPECT_EQ(c->internalUnits(), r.units);
    if (r.converter) {
      EXPECT_EQ(c->unitsConverter(), r.converter);
    }
    if (r.internalPrec >= 0) {
      EXPECT_EQ(c->internalPrec(), r.internalPrec);
    }
  }
  auto* area = static_cast<NumDC*>(cell->lookupCell("D_PH_TST_MAT/D_AREA"));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->internalUnits(), 107);
  EXPECT_EQ(area->defaultWidth(), 14);
  EXPECT_EQ(area->defaultPrec(), 10);
  auto* fc = static_cast<FcPlotDC*>(cell->lookupCell("D_PH_TST_MAT/D_FC_PLOT"));
  ASSERT_NE(fc, nullptr);
  EXPECT_EQ(fc->sliceAbility(), 0xFBFF);
  remake(nullptr);
  lengths->free();
}

TEST_F(TestMap, TreeMatchesItsListing) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/tree_PhTstDC.tsv");
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(cell_tree_dump(cell), want.str());
}

TEST_F(TestMap, FreshCellHoldsNoValues) {
  for (const char* p : {"P_CUTOFF_FREQ", "P_CUTOFF_WAVE", "P_HI_CUTOFF_FREQ", "P_HI_CUTOFF_WAVE", "P_CSA/P_CSA_REF_PERC"})
    EXPECT_TRUE(is_no_value(at<NumPC>(p)->number())) << p;
  EXPECT_TRUE(is_no_value(result("D_CSA_REF_HEIGHT")));
  auto* size = at<SelPC>("P_FILTER_SIZE");
  ASSERT_EQ(size->size(), 24);
  EXPECT_EQ(size->keyAt(0), 3);
  EXPECT_EQ(size->keyAt(23), 49);
  // "Gauss Spline Auto" (7) is listed before "Robust Gauss Spline" (6).
  auto* type = at<SelPC>("P_FILTER_TYPE");
  EXPECT_EQ(type->keyAt(6), 7);
  EXPECT_EQ(type->keyAt(7), 6);
}

// Each numeric parameter's range, its no-value permission and the width and decimals its item is
// given: a value on a bound is taken, one a hair beyond it is refused (the cell keeps its value). A
// cut-off's 0 is taken and then read as no value, its reciprocal having none.
TEST_F(TestMap, NumericParametersKeepTheirRanges) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  const double pi = 3.141592653589793;
  struct Range {
    const char* path;
    double min, max;  // NaN: unbounded on that side
    int32_t huge, width, prec;
  };
  const Range ranges[] = {
      {"P_MIN_AREA_SIZE", 0, kNone, 0, 10, 0},      {"P_TRIM_CNT", 0, kNone, 0, 10, 0},
      {"P_SPIKE_HT", 0, kNone, 0, 5, 2},            {"P_CUTOFF_FREQ", 0, kNone, 1, 11, 5},
      {"P_CUTOFF_WAVE", 0, kNone, 1, 11, 5},        {"P_HI_CUTOFF_FREQ", 0, kNone, 1, 11, 5},
      {"P_HI_CUTOFF_WAVE", 0, kNone, 1, 11, 5},     {"P_SPLINE_TENSION", 0, 1, 0, 9, 6},
      {"P_SPLINE_BEATON_COEF", 0, kNone, 0, 9, 6},  {"P_SPLINE_FILL", -2, kNone, 0, 9, 6},
      {"P_CONE_ANGLE", -pi, pi, 1, 10, 2},          {"P_DATA_FILL_MAX", -1, kNone, 0, 5, 0},
      {"P_CSA/P_CSA_REF_PERC", 0, 100, 1, 5, 2},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.path);
    auto* c = at<NumPC>(r.path);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->hugeAllowed(), r.huge);
    EXPECT_EQ(c->defaultWidth(), r.width);
    EXPECT_EQ(c->defaultPrec(), r.prec);
    const double start = std::isnan(r.min) ? 0.5 : r.min + 0.5;
    auto takes = [&](double v) {
      c->number(start);
      c->number(v);
      return c->number() != start;
    };
    for (double bound : {r.min, r.max}) {
      if (std::isnan(bound)) continue;
      const double out = bound == r.min ? bound - 1e-9 : bound + 1e-9;
      EXPECT_TRUE(takes(bound)) << bound;
      EXPECT_FALSE(takes(out)) << out;
    }
    if (std::isnan(r.max)) {
      EXPECT_TRUE(takes(1e30));
    }
  }
}

// The entries of the selections, key and label in list order, as the tables give them.
TEST_F(TestMap, SelectionsOfferTheirEntriesInOrder) {
  auto entries = [&](const char* path) {
    std::string s;
    if (auto* c = at<SelPC>(path))
      for (int32_t i = 0; i < c->size(); ++i)
        s += (i ? "|" : "") + std::to_string(c->keyAt(i)) + ":" + c->labelAt(i);
    return s;
  };
  const std::pair<const char*, const char*> want[] = {
      {"P_TRIM_MODE", "0:All|1:Outside"},
      {"P_FILTER", "0:Off|1:Low Pass|2:High Pass|3:Band Pass|4:Band Reject"},
      {"P_FILTER_TYPE", "0:Average|1:Median|2:2 Sigma|3:FFT Auto|4:FFT Fixed|5:Gauss Spline|7:Gauss Spline Auto|"
                        "6:Robust Gauss Spline|8:Robust Gauss Spline Auto"},
      {"P_FILTER_WINDOW_TYPE", "0:None|2:Uniform|3:Hanning|4:Hamming"},
      {"P_FILTER_WINDOW_SHAPE", "0:Rectangle|1:Circle"},
      {"P_FILTER_CUTOFF", "1:Sinusoid|2:Gaussian"},
      {"P_REM_SURF_TYPE", "0:None|1:Piston|3:Plane|7:Sphere|15:Cylinder|512:Fix Rad Sphere|2048:Fix Angle Cone|"
                          "4096:Var Angle Cone|8192:4th Order"},
      {"P_SUBTRACT", "0:Off|1:Gen Zern"},
      {"P_ZERN_TERMS", "0:None|3:3|4:4|9:9|16:16|25:25|36:36|37:37"},
      {"P_ZERN_SAMPLE", "1: 1|2: 2|3: 3|4: 4"},
      {"P_TOOL_OFFSET_SIGN", "0:Unchanged|1:Changed"},
      {"P_DATA_FILL", "0:Off|1:On"},
      {"P_SCRIPT/P_AUTO_RUN_SCRIPT_RECURSION", "0:Disallowed|1:Allowed"},
      {"P_CSA/P_CSA_REF_TYPE", "0:Area|1:PV"},
      {"A_REM_SURF_TYPE", "0:None|1:Piston|3:Plane|7:Sphere|15:Cylinder|512:Fix Rad Sphere|1024:Var Rad Sphere|"
                          "2048:Fix Angle Cone|4096:Var Angle Cone|8192:4th Order"},
      {"A_SUBTRACT", "0:Off|1:Gen Zern"},
      {"A_ZERN_SAMPLE", "1: 1|2: 2|3: 3|4: 4"},
      {"A_FILTER_WINDOW_TYPE", "0:None|2:Uniform|3:Hanning|4:Hamming"},
  };
  for (const auto& [path, list] : want) EXPECT_EQ(entries(path), list) << path;
}

// ---- processing against numpy

TEST_F(TestMap, RemovalOfEachSurfaceAgreesWithLeastSquares) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/test_map_removal.txt");
  std::string line, loaded;
  int rows = 0;
  app->lateralRes(1e-6);
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name;
    int32_t key = 0;
    double pv = 0, rms = 0;
    s >> name >> key >> pv >> rms;
    SCOPED_TRACE(name + " " + std::to_string(key));
    // Keys the selection does not offer are the mode cell's (below).
    if (!at<SelPC>("P_REM_SURF_TYPE")->hasKey(key)) continue;
    if (name != loaded) use(loaded = name);
    at<SelPC>("P_REM_SURF_TYPE")->selectionKey(key);
    run();
    ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
    // The map's values are whole counts: each residual is rounded once.
    EXPECT_NEAR(result("D_PV_ATTR/D_PV"), pv, 1.0);
    EXPECT_NEAR(result("D_RMS"), rms, 0.5);
    EXPECT_EQ(cell->surfaceRemovedOrSubtracted(), key != 0);
    EXPECT_EQ(cell->removedSurfInfoPtr() != nullptr, key != 0);
    ++rows;
  }
  EXPECT_EQ(rows, 30);
}

TEST_F(TestMap, FitsAreKeptInWorldOrientation) {
  use("plane");
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  // Plane 250 x - 170 y about the data-window centre (28, 23); the world's y runs the other way
  // in a 64-row extent.
  const surfInfo& p = *cell->plnSurfInfoPtr();
  EXPECT_NEAR(p.x_coef, 250, 1e-6);
  EXPECT_NEAR(p.y_coef, 170, 1e-6);
  EXPECT_EQ(p.center_x, 28);
  EXPECT_EQ(p.center_y, 63 - 23);
}

// The ISO cell parameters come from the filtered map cut into 5 x 5 cells that tile it: on a
// 12 x 12 map the cells are 3, 3, 2, 2 and 2 wide (and high), starting at 0, 3, 6, 8 and 10.
TEST_F(TestMap, IsoCellHeightsTileTheMapInFiveByFive) {
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  dm_free_data(&map);
  map.window = {0, 0, 12, 12};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) map.matrix[y * 12 + x] = (x * 37 + y * 11 + x * y * 5) % 29 - 10;
  map.matrix[5 * 12 + 9] = kNoData;
  source->map_ = &map;
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  const int start[] = {0, 3, 6, 8, 10, 12};
  double peaks = 0, valleys = 0, pvs = 0, largest = 0, r3zs = 0;
  int cells = 0, r3zCells = 0;
  for (int cy = 0; cy < 5; ++cy)
    for (int cx = 0; cx < 5; ++cx) {
      int32_t hi = INT32_MIN, lo = INT32_MAX;
      for (int y = start[cy]; y < start[cy + 1]; ++y)
        for (int x = start[cx]; x < start[cx + 1]; ++x)
          if (const int32_t v = map.matrix[y * 12 + x]; dm_valid(v)) hi = std::max(hi, v), lo = std::min(lo, v);
      peaks += hi, valleys += lo, pvs += hi - lo, largest = std::max(largest, double(hi - lo));
      ++cells;
      const windowInfo one{int16_t(start[cx]), int16_t(start[cy]), int16_t(start[cx + 1] - start[cx]),
                           int16_t(start[cy + 1] - start[cy])};
      double r3z = 0;
      if (mt_r3zi(&map, &one, &r3z) == 0) r3zs += r3z, ++r3zCells;
    }
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SRPM_ISO"), peaks / cells);
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SRVM_ISO"), std::fabs(valleys / cells));
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SRZ_ISO"), pvs / cells);
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SRTM_ISO"), pvs / cells);
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SRMAX_ISO"), largest);
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SPT_ISO"), largest) << "no filter: the unfiltered map is the same";
  if (r3zCells)
    EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SR3Z_ISO"), r3zs / r3zCells);
  else
    EXPECT_TRUE(is_no_value(result("D_ISO_PARAM/D_SR3Z_ISO")));
}

// Data that do not reach the map's edges: the ISO values still come from 5 x 5 cells of the map's
// own window (34 x 30), not of the data window (27 x 23) the cell passes, so cells over the empty
// border are passed over and the border cells hold part of the data. Values of
// tools/iso_cells_reference.py (numpy, scipy.ndimage regions), its "own window" line.
TEST_F(TestMap, IsoCellHeightsCutTheMapsOwnWindow) {
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  dm_free_data(&map);
  map.window = {0, 0, 34, 30};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 34; ++x)
      map.matrix[y * 34 + x] = x >= 4 && x < 31 && y >= 3 && y < 26
                                   ? (7 * x * x + 3 * y * y + 5 * x * y + 13 * x) % 61 - 30
                                   : kNoData;
  map.matrix[12 * 34 + 10] = map.matrix[7 * 34 + 20] = kNoData;
  source->map_ = &map;
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SRPM_ISO"), 27.08);
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SRVM_ISO"), 26.44);
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SRZ_ISO"), 53.52);
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SRTM_ISO"), 53.52);
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SRMAX_ISO"), 60);
  EXPECT_NEAR(result("D_ISO_PARAM/D_SR3Z_ISO"), 41.0 + 1.0 / 15, 1e-9);
  EXPECT_DOUBLE_EQ(result("D_ISO_PARAM/D_SPT_ISO"), 60);
}

// ---- filters

TEST_F(TestMap, FilterSettingsGiveCutoffsOrTheirMessages) {
  struct Row {
    const char* what;
    double res;
    int32_t kind, type, size;
    double lowWave;  // "P_CUTOFF_WAVE", metres; HUGE_VAL none
    int32_t message;
    double freqAttr, waveAttr;  // "A_CUTOFF_FREQ" / "A_CUTOFF_WAVE" (high pass) or the high pair
  } const rows[] = {
      {"FFT needs a lateral calibration", 0, 2, 4, 3, 8e-6, 679, 0, 0},
      {"average without calibration", 0, 1, 0, 3, HUGE_VAL, 0, HUGE_VAL, HUGE_VAL},
      {"band pass needs an FFT type", 1e-6, 3, 0, 3, HUGE_VAL, -1, 0, 0},
      {"fixed FFT without a cut-off", 1e-6, 2, 4, 3, HUGE_VAL, 633, 0, 0},
      {"spline at a given wavelength", 1e-6, 2, 5, 3, 8e-6, 0, 125000, 8e-6},
      {"automatic spline: 10 per side", 1e-6, 2, 7, 3, HUGE_VAL, 0, 10.0 / 40 / 1e-6, 1e-6 * 40 / 10},
      {"automatic band: 30 per side is too short", 1e-6, 3, 7, 3, HUGE_VAL, 633, 0, 0},
      {"average high pass of 5", 1e-6, 2, 0, 5, HUGE_VAL, 0, 1 / 5e-6, 5e-6},
      {"median low pass of 3", 1e-6, 1, 1, 3, HUGE_VAL, 0, 1 / 3e-6, 3e-6},
  };
  use("sphere");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    app->lateralRes(r.res);
    app->errorNum(0);
    at<SelPC>("P_FILTER")->selectionKey(r.kind);
    at<SelPC>("P_FILTER_TYPE")->selectionKey(r.type);
    at<SelPC>("P_FILTER_SIZE")->selectionKey(r.size);
    at<NumPC>("P_CUTOFF_WAVE")->number(r.lowWave);
    for (const char* a : {"A_CUTOFF_FREQ", "A_CUTOFF_WAVE", "A_HI_CUTOFF_FREQ", "A_HI_CUTOFF_WAVE"})
      at<NumPC>(a)->number(HUGE_VAL);
    run();
    if (r.message) {
      EXPECT_EQ(app->errorNum(), r.message);
      if (r.message == -1) {
        EXPECT_STREQ(app->errorMessageSTR(), " Select FFT Filter Type when using this Filter control setting. ");
      }
      if (r.message == 633) {
        EXPECT_STREQ(app->errorMessageSTR(), " Invalid filter wavelength. ");
      }
      EXPECT_EQ(cell->dataValid(), 0);
      // Nothing half-filtered is left for a view to read.
      EXPECT_EQ(cell->datamatPtr()->matrix, nullptr);
      continue;
    }
    ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
    const bool high = r.kind == 2;
    const double freq = at<NumPC>(high ? "A_CUTOFF_FREQ" : "A_HI_CUTOFF_FREQ")->number();
    const double wave = at<NumPC>(high ? "A_CUTOFF_WAVE" : "A_HI_CUTOFF_WAVE")->number();
    if (is_no_value(r.freqAttr)) {
      EXPECT_TRUE(is_no_value(freq));
      EXPECT_TRUE(is_no_value(wave));
    } else {
      EXPECT_NEAR(freq, r.freqAttr, 1e-6 * r.freqAttr);
      EXPECT_NEAR(wave, r.waveAttr, 1e-6 * r.waveAttr);
    }
    EXPECT_EQ(at<SelPC>("A_FILTER_TYPE")->selectionKey(), r.type);
  }
}

// ---- form, homogeneity and volume results

// Power, sag, twist, astigmatism and the radii of exact quadratic surfaces (counts of a nanometre on pixels of
// a micrometre), from the surfaces' own coefficients: the fits see them whole, up to the rounding
// of the heights to counts. The cylinder's xy term changes sign in world orientation.
TEST_F(TestMap, FormResultsReadTheFitsOfTheMap) {
  nanometreCounts();
  app->lateralRes(1e-6);
  struct Row {
    const char* surface;
    const char* path;
    // Of the surface's x^2, y^2, xy and x^2 + y^2 coefficients (counts per square pixel), the data
    // window W x H and the radius R of the data about the window centre.
    std::function<double(double W, double H, double R)> want;
  } const rows[] = {
      {"sphere", "D_POWER", [](double, double, double R) { return 40 * R * R; }},
      {"sphere", "D_SAG", [](double, double, double R) { return -40 * R * R; }},
      {"sphere", "D_PWRX", [](double W, double, double) { return 40 * W * W / 4; }},
      {"sphere", "D_SAGY", [](double, double H, double) { return -40 * H * H / 4; }},
      {"sphere", "D_CYLTWIST", [](double, double, double) { return 0.0; }},
      // r = 1000 counts a pixel: r^2 / (2 (-40)).
      {"sphere", "D_RADCRV/D_RADCRV", [](double, double, double) { return -1e6 / 80; }},
      {"cylinder", "D_PWRX", [](double W, double, double) { return 25 * W * W / 4; }},
      {"cylinder", "D_PWRY", [](double, double H, double) { return 5 * H * H / 4; }},
      {"cylinder", "D_SAGX", [](double W, double, double) { return -25 * W * W / 4; }},
      {"cylinder", "D_SAG", [](double, double, double R) { return -0.5 * 30 * R * R; }},
      {"cylinder", "D_CYLTWIST", [](double W, double H, double) { return -12 * H * W / 2; }},
      {"cylinder", "D_ASTMAG", [](double, double, double R) { return std::hypot(12.0, 25.0 - 5.0) * R * R; }},
      {"cylinder", "D_ASTANG", [](double, double, double) { return std::atan2(12.0, 25.0 - 5.0) / 2; }},
      {"cylinder", "D_RADCRV/D_RADCRV_X", [](double, double, double) { return -1e6 / 50; }},
      {"cylinder", "D_RADCRV/D_RADCRV_Y", [](double, double, double) { return -1e6 / 10; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.surface) + " " + r.path);
    use(r.surface);
    at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
    run();
    ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
    // The window of the valid points and their farthest distance from its centre.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (dm_valid(map.matrix[y * kW + x])) {
          x0 = std::min(x0, x + kX0), x1 = std::max(x1, x + kX0);
          y0 = std::min(y0, y + kY0), y1 = std::max(y1, y + kY0);
        }
    double r2 = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (dm_valid(map.matrix[y * kW + x]))
          r2 = std::max(r2, std::pow(x + kX0 - (x0 + x1) / 2, 2.0) + std::pow(y + kY0 - (y0 + y1) / 2, 2.0));
    const double want = r.want(x1 - x0 + 1, y1 - y0 + 1, std::sqrt(r2));
    if (is_no_value(want))
      EXPECT_TRUE(is_no_value(result(r.path)));
    else
      EXPECT_NEAR(result(r.path), want, 1e-3 * std::fabs(want) + 1e-6);
  }
  // Without lateral calibration no radius has a value.
  use("sphere");
  app->lateralRes(0);
  run();
  at<DataCell>("D_RADCRV")->requestData();
  EXPECT_EQ(at<DataCell>("D_RADCRV")->dataValid(), 0);
  at<NumDC>("D_RADCRV/D_RADCRV")->requestData();
  EXPECT_EQ(at<NumDC>("D_RADCRV/D_RADCRV")->dataValid(), 0);
}

// The radius of the measured area, which the power and sag read, is the farthest valid point from
// the integer centre of the data window (its edges' sum halved toward minus infinity), on shapes
// where the farthest point lies in a middle row, beyond a hole, or across an even window. The
// surface is the exact sphere, so the power is 40 R^2 whatever the shape.
TEST_F(TestMap, RadiusIsTheFarthestValidPointFromTheDataWindowsCentre) {
  nanometreCounts();
  app->lateralRes(1e-6);
  struct Row {
    const char* shape;
    std::function<bool(int x, int y)> valid;
  } const rows[] = {
      // A band of rows 20..28 and one point far out in row 24: the point beats the band's corners.
      {"band and a far point in a middle row",
       [](int x, int y) { return (y >= 20 && y <= 28 && x >= 10 && x <= 30) || (x == 49 && y == 24); }},
      // Farther from the window's centre than any corner of it: nothing valid in the corners.
      {"off-centre disc with holes",
       [](int x, int y) { return (x - 22) * (x - 22) + (y - 30) * (y - 30) <= 150 && (x * 5 + y * 3) % 7 != 0; }},
      // 14 columns and 9 rows: the centre rounds toward the window's start in x only.
      {"even-width block whose far column is ragged",
       [](int x, int y) { return x >= 17 && x <= 30 && y >= 11 && y <= 19 && (x < 30 || y % 3 == 0); }},
      {"scattered points", [](int x, int y) { return (x * 11 + y * 17) % 5 < 2; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shape);
    use("sphere");
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    for (int y = kY0; y < kY0 + kH; ++y)
      for (int x = kX0; x < kX0 + kW; ++x) {
        int32_t& v = map.matrix[(y - kY0) * kW + (x - kX0)];
        v = r.valid(x, y) ? static_cast<int32_t>(1500 + 40 * ((x - 27) * (x - 27) + (y - 25) * (y - 25)) + 60 * (x - 27))
                          : kNoData;
        if (v != kNoData) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    const int cx = (x0 + x1) >> 1, cy = (y0 + y1) >> 1;
    double r2 = 0;
    for (int y = kY0; y < kY0 + kH; ++y)
      for (int x = kX0; x < kX0 + kW; ++x)
        if (r.valid(x, y)) r2 = std::max(r2, double((x - cx) * (x - cx) + (y - cy) * (y - cy)));
    at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
    run();
    ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
    EXPECT_EQ(cell->perform(rt::sel<"radius">).dbl(), std::sqrt(r2));
    EXPECT_NEAR(result("D_POWER"), 40 * r2, 1e-6 * 40 * r2);
    EXPECT_NEAR(result("D_SAG"), -40 * r2, 1e-6 * 40 * r2);
  }
}

// PV / thickness in one length unit: a PV of 1 um on a part 10 mm thick is 1e-4.
TEST_F(TestMap, HomogeneityIsThePeakToValleyOverTheThickness) {
  nanometreCounts();
  dm_free_data(&map);
  map.window = {0, 0, 8, 8};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  for (int i = 0; i < 64; ++i) map.matrix[i] = i == 9 ? 600 : i == 50 ? -400 : i % 5 == 0 ? kNoData : 100;
  source->map_ = &map;
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  for (auto [thickness, want] : {std::pair{0.01, 1e-4}, std::pair{0.0, kNoValue}}) {
    SCOPED_TRACE(thickness);
    app->thickness = thickness;
    run();
    ASSERT_EQ(cell->dataValid(), 1);
    const double homogeneity = result("D_HOMOG");
    if (is_no_value(want))
      EXPECT_TRUE(is_no_value(homogeneity)) << homogeneity;
    else
      EXPECT_NEAR(homogeneity, want, 1e-12);
  }
}

// The residual rms is that of the full quadratic fit of the map as it came, whatever the removal:
// the numpy residual of the cylinder removal (key 15) of each surface.
TEST_F(TestMap, RmsResidualsIsTheQuadraticFitsResidual) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/test_map_removal.txt");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name;
    int32_t key = 0;
    double pv = 0, rms = 0;
    s >> name >> key >> pv >> rms;
    if (key != 15) continue;
    use(name);
    for (int32_t removal : {0, 3}) {
      SCOPED_TRACE(name + " removal " + std::to_string(removal));
      at<SelPC>("P_REM_SURF_TYPE")->selectionKey(removal);
      run();
      ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
      EXPECT_NEAR(result("D_RMS_RESIDUALS"), rms, 1e-6 * rms + 1e-6);
    }
    ++rows;
  }
  EXPECT_GE(rows, 5);
}

namespace {
// Heights at the given points of a map of holes elsewhere.
void holes_with(datamat& m, int w, int h, std::initializer_list<std::array<int32_t, 3>> points) {
  dm_free_data(&m);
  m.window = {0, 0, int16_t(w), int16_t(h)};
  if (dm_alloc_data(&m)) std::abort();
  std::fill(m.matrix, m.matrix + w * h, kNoData);
  for (auto [x, y, v] : points) m.matrix[y * w + x] = v;
}
}  // namespace

// The roughness results on maps whose figures follow from their definitions: separate peaks and
// valleys (isolated points) for Rz and R3z; cell peak-to-valleys, quantiles and moments about zero
// of a dense map with holes for Rtm, H, Rsk and Rku.
TEST_F(TestMap, RoughnessResultsFollowTheirDefinitions) {
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  holes_with(map, 15, 15,
             {{2, 2, 100}, {7, 2, 200}, {12, 2, 300}, {2, 7, 400}, {7, 7, 700}, {12, 7, -60},
              {2, 12, -160}, {7, 12, -260}, {12, 12, -360}, {4, 10, -460}});
  source->map_ = &map;
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  EXPECT_DOUBLE_EQ(result("D_RZI"), (1700 + 1300) / 5.0);
  EXPECT_DOUBLE_EQ(result("D_R3ZI"), 300 - -260);
  EXPECT_EQ(app->errorNum(), 0);

  dm_free_data(&map);
  map.window = {0, 0, 12, 9};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  std::vector<double> v;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool hole = (x * 5 + y * 3) % 17 == 0;
      const int32_t h = (x * 37 + y * 11) % 23 - 8 + (x == 4 && y == 6 ? 40 : 0);
      map.matrix[y * 12 + x] = hole ? kNoData : h;
      if (!hole) v.push_back(h);
    }
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  // The data window is the whole map: 3 x 3 cells of 4 x 3 points.
  double pvs = 0;
  for (int cy = 0; cy < 3; ++cy)
    for (int cx = 0; cx < 3; ++cx) {
      int32_t hi = INT32_MIN, lo = INT32_MAX;
      for (int y = cy * 3; y < cy * 3 + 3; ++y)
        for (int x = cx * 4; x < cx * 4 + 4; ++x)
          if (dm_valid(map.matrix[y * 12 + x])) hi = std::max(hi, map.matrix[y * 12 + x]), lo = std::min(lo, map.matrix[y * 12 + x]);
      pvs += hi - lo;
    }
  EXPECT_NEAR(result("D_RZD"), pvs / 9, 1e-9);
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  auto quantile = [&](double f) {  // numpy's linear quantile
    const double at = f * double(sorted.size() - 1);
    const size_t i = size_t(at);
    return i + 1 < sorted.size() ? sorted[i] + (at - double(i)) * (sorted[i + 1] - sorted[i]) : sorted[i];
  };
  EXPECT_NEAR(result("D_SW_HT"), quantile(0.95) - quantile(0.10), 1e-9);
  double s2 = 0, s3 = 0, s4 = 0;
  for (double h : v) s2 += h * h, s3 += h * h * h, s4 += h * h * h * h;
  const double n = double(v.size()), r = std::sqrt(s2 / n);
  EXPECT_NEAR(result("D_RSK_RKU/D_RSK"), s3 / (n * r * r * r), 1e-9);
  EXPECT_NEAR(result("D_RSK_RKU/D_RKU"), s4 / (n * r * r * r * r), 1e-9);
  EXPECT_EQ(at<NumDC>("D_RSK_RKU/D_RSK")->internalPrec(), 3);

  // Heights all 0: no skewness, no kurtosis and no message.
  std::replace_if(map.matrix, map.matrix + 12 * 9, [](int32_t h) { return dm_valid(h); }, 0);
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  result("D_RSK_RKU/D_RSK");
  EXPECT_EQ(at<NumDC>("D_RSK_RKU/D_RSK")->dataValid(), 0);
  EXPECT_EQ(at<DataCell>("D_RSK_RKU")->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
}

// Rows of five separate peaks and valleys about 0 (heights 10 to 50): each row's five-point height
// is (150 + 150) / 5; constant columns have none. The same map turned gives the columns' figure.
TEST_F(TestMap, DirectionalFivePointHeightsOfRowsAndColumns) {
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  const int32_t profile[21] = {0, 10, 0, -10, 0, 20, 0, -20, 0, 30, 0, -30, 0, 40, 0, -40, 0, 50, 0, -50, 0};
  for (bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "columns" : "rows");
    dm_free_data(&map);
    map.window = turned ? windowInfo{0, 0, 7, 21} : windowInfo{0, 0, 21, 7};
    ASSERT_EQ(dm_alloc_data(&map), 0);
    for (int i = 0; i < 21; ++i)
      for (int j = 0; j < 7; ++j) map.matrix[turned ? i * 7 + j : j * 21 + i] = profile[i];
    source->map_ = &map;
    run();
    ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
    const double along = result(turned ? "D_RZ/D_RZyI" : "D_RZ/D_RZxI");
    const double across = result(turned ? "D_RZ/D_RZxI" : "D_RZ/D_RZyI");
    EXPECT_DOUBLE_EQ(along, 60);
    EXPECT_TRUE(is_no_value(across)) << across;
    EXPECT_EQ(at<DataCell>("D_RZ")->dataValid(), 1);
  }
  EXPECT_EQ(app->errorNum(), 0);
}

// A tilted plane with one point raised 50 counts (counts of a nanometre on pixels of a micrometre):
// the zone is 50 counts high, measured along the plane's normal; no value without calibration.
TEST_F(TestMap, IsoFlatnessIsTheZoneAcrossThePlane) {
  nanometreCounts();
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  dm_free_data(&map);
  map.window = {0, 0, 20, 16};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) map.matrix[y * 20 + x] = 3 * x - 2 * y + (x == 9 && y == 7 ? 50 : 0);
  source->map_ = &map;
  for (double res : {1e-6, 0.0}) {
    SCOPED_TRACE(res);
    app->lateralRes(res);
    run();
    ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
    const double flatness = result("D_IsoFlatness");
    if (res == 0) {
      EXPECT_TRUE(is_no_value(flatness)) << flatness;
    } else {
      // Slopes of 3 and -2 nm a micrometre.
      EXPECT_NEAR(flatness, 50 / std::sqrt(1 + 9e-6 + 4e-6), 1e-3);
    }
  }
  EXPECT_EQ(app->errorNum(), 0);
}

// The tilt of the fitted plane against one pixel (a micrometre, 1000 counts of a nanometre): the
// plane surface rises 250 counts a pixel in x and 170 in the world's y.
TEST_F(TestMap, TiltIsTheFittedPlanesLean) {
  auto* micrometres = rt::make<MicrometrePixels>();
  nm = rt::make<NanometreCounts>();
  remake(nm, nullptr, micrometres);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  struct Row {
    const char* surface;
    double x, y;  // slopes, counts a pixel
  } const rows[] = {{"plane", 250, 170}, {"level", 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.surface);
    use("plane");
    if (r.x == 0) std::fill(map.matrix, map.matrix + kW * kH, 3000);
    run();
    ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
    const double tx = std::atan(r.x / 1000), ty = std::atan(r.y / 1000);
    EXPECT_NEAR(result("D_TILT/D_TILT_X"), tx, 1e-9);
    EXPECT_NEAR(result("D_TILT/D_TILT_Y"), ty, 1e-9);
    EXPECT_NEAR(result("D_TILT/D_TILT_MAG"), std::atan(std::hypot(r.x, r.y) / 1000), 1e-9);
    EXPECT_NEAR(result("D_TILT/D_TILT_ANG"), r.x == 0 && r.y == 0 ? 0.0 : std::atan2(ty, tx), 1e-9);
  }
  EXPECT_EQ(at<NumDC>("D_TILT/D_TILT_ANG")->internalPrec(), 4);
  EXPECT_EQ(at<NumDC>("D_TILT/D_TILT_X")->internalUnits(), 36);
  // Without a pixel size there is no tilt.
  auto* uncalibrated = rt::make<Uncalibrated>();
  remake(nm, nullptr, uncalibrated);
  use("plane");
  run();
  at<DataCell>("D_TILT")->requestData();
  EXPECT_EQ(at<DataCell>("D_TILT")->dataValid(), 0);
  at<NumDC>("D_TILT/D_TILT_X")->requestData();
  EXPECT_EQ(at<NumDC>("D_TILT/D_TILT_X")->dataValid(), 0);
  micrometres->free();
  uncalibrated->free();
}

// A filled 20 x 10 rectangle (pixels 5..24 by 4..13): sides 20 and 10, level, centred at (14.5,
// 8.5); a notch from the top over two columns shortens two of the twenty chords across it, and
// counts only when what is left exceeds half the side (5).
TEST_F(TestMap, MinimumEnclosingRectangleOfTheData) {
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  struct Row {
    int notch;  // rows cut from the top of columns 8 and 9 of the rectangle
    double minorMean;
  } const rows[] = {{0, 10}, {4, (18 * 10 + 2 * 6) / 20.0}, {7, 10}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.notch);
    dm_free_data(&map);
    map.window = {0, 0, 30, 20};
    ASSERT_EQ(dm_alloc_data(&map), 0);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        const bool inside = x >= 5 && x <= 24 && y >= 4 && y <= 13 && !((x == 13 || x == 14) && y < 4 + r.notch);
        map.matrix[y * 30 + x] = inside ? 100 + x : kNoData;
      }
    source->map_ = &map;
    run();
    ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
    EXPECT_NEAR(result("D_MIN_AREA_RECT/D_MIN_ENCL_RECT_MAJ_DIM"), 20, 1e-4);
    EXPECT_NEAR(result("D_MIN_AREA_RECT/D_MIN_ENCL_RECT_MIN_DIM"), 10, 1e-4);
    EXPECT_NEAR(result("D_MIN_AREA_RECT/D_MIN_ENCL_RECT_ANGLE"), 0, 1e-4);
    EXPECT_NEAR(result("D_MIN_AREA_RECT/D_MIN_ENCL_RECT_CTR_X"), 14.5, 1e-4);
    EXPECT_NEAR(result("D_MIN_AREA_RECT/D_MIN_ENCL_RECT_CTR_Y"), 8.5, 1e-4);
    EXPECT_NEAR(result("D_MIN_AREA_RECT/D_MEAN_MIN_ENCL_RECT_MAJ_DIM"), 20, 1e-9);
    EXPECT_NEAR(result("D_MIN_AREA_RECT/D_MEAN_MIN_ENCL_RECT_MIN_DIM"), r.minorMean, 1e-9);
  }
}

// The tool offset of a cone z = 500 - 3 r about the window centre (counts of a nanometre, pixels
// of a micrometre): the slope -3 counts a pixel times the nominal radius in pixels, in metres.
TEST_F(TestMap, ToolOffsetIsTheSlopeAtTheCentreTimesTheNominalRadius) {
  nanometreCounts();
  auto* um = rt::make<MicrometrePixels>();
  app->heights_ = nm;
  app->lengths_ = um;
  dm_free_data(&map);
  map.window = {0, 0, 41, 31};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  for (int j = 0; j < 31; ++j)
    for (int i = 0; i < 41; ++i)
      map.matrix[j * 41 + i] = (i * 5 + j * 3) % 17 == 0 ? kNoData : int32_t(std::lround(500 - 3 * std::hypot(i - 20, j - 15)));
  source->map_ = &map;
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  struct Row {
    double res, radius;
    int32_t sign;
    double offset;
    int32_t message;
  } const rows[] = {{1e-6, 1e-3, 0, -3e-6, 0},
                    {1e-6, 1e-3, 1, 3e-6, 0},
                    {1e-6, -2e-3, 0, 6e-6, 0},
                    {1e-6, 1e-6, 0, -3e-9, 0},
                    {1e-6, 5e-7, 0, kNoValue, 761},
                    {1e-6, -9.99e-7, 0, kNoValue, 761},
                    {0, 1e-3, 0, kNoValue, 679}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.radius);
    app->lateralRes(r.res);
    app->errorNum(0);
    at<NumPC>("P_NOM_RAD_CURV")->number(r.radius);
    at<SelPC>("P_TOOL_OFFSET_SIGN")->selectionKey(r.sign);
    run();
    userAbortFlag = 0;
    auto* offset = at<NumDC>("D_OGIVE");
    offset->requestData();
    EXPECT_EQ(app->errorNum(), r.message);
    if (r.message) {
      EXPECT_EQ(offset->dataValid(), 0);
      EXPECT_STREQ(app->errorMessageSTR(), messageText(r.message));
    } else {
      EXPECT_NEAR(offset->number(), r.offset, 0.01 * std::fabs(r.offset));
    }
  }
  userAbortFlag = 0;
  app->heights_ = app->lengths_ = nullptr;
  um->free();
}

// Volumes above and below zero and below a reference height, in cubic metres: counts of a
// nanometre on pixels of a micrometre.
TEST_F(TestMap, VolumesAboveBelowAndUnderTheReference) {
  nanometreCounts();
  dm_free_data(&map);
  map.window = {0, 0, 8, 8};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  for (int i = 0; i < 64; ++i) map.matrix[i] = i == 9 ? 10 : i == 22 ? -4 : i == 0 ? kNoData : 0;
  source->map_ = &map;
  app->lateralRes(1e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  auto* reference = at<NumPC>("P_VOLUME/P_VOL_REF_HGT");
  EXPECT_TRUE(is_no_value(reference->number()));
  // A result as an update pass computes it: the group first, then the result anew.
  auto fresh = [&](const char* ident) {
    at<DataCell>("D_VOLUME")->requestData();
    auto* c = at<NumDC>((std::string("D_VOLUME/") + ident).c_str());
    c->process();
    return c;
  };
  struct Row {
    const char* ident;
    double want;
  } const rows[] = {{"D_UP_VOL", 1e-20}, {"D_DN_VOL", 4e-21}, {"D_NET_VOL", 6e-21}};
  for (const Row& r : rows) EXPECT_NEAR(fresh(r.ident)->number(), r.want, 1e-30) << r.ident;
  EXPECT_TRUE(is_no_value(fresh("D_CELL_VOL")->number()));
  EXPECT_EQ(at<NumDC>("D_VOLUME/D_CELL_VOL")->dataValid(), 0) << "no value, though its part is computed";
  // A reference of 2 nm: 2 - (-4) and 2 - 0 at the other 61 points below it. A new reference
  // makes the group compute again.
  reference->number(2e-9);
  EXPECT_EQ(at<DataCell>("D_VOLUME")->dataStale(), 1);
  EXPECT_NEAR(fresh("D_CELL_VOL")->number(), 128e-21, 1e-30);
  // The reference rounded to whole counts, halves away from zero: 2.5 is 3 (7 + 61 x 3), -2.5 is
  // -3 (only the -4 below it, by 1).
  reference->number(2.5e-9);
  EXPECT_NEAR(fresh("D_CELL_VOL")->number(), 190e-21, 1e-30);
  reference->number(-2.5e-9);
  EXPECT_NEAR(fresh("D_CELL_VOL")->number(), 1e-21, 1e-30);
  // The highest level a map value can be below is 0x7FFFFFF7 counts; one more is refused.
  reference->number(2147483639e-9);
  app->errorNum(0);
  EXPECT_NEAR(fresh("D_CELL_VOL")->number(), (63 * 2147483639.0 - 6) * 1e-21, 1e-6 * 63 * 2147483639.0 * 1e-21);
  EXPECT_EQ(app->errorNum(), 0);
  reference->number(2147483640e-9);
  EXPECT_EQ(fresh("D_CELL_VOL")->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_INVALID_PARAM));
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  // Below every height: nothing to measure, reported.
  reference->number(-5e-9);
  app->errorNum(0);
  EXPECT_EQ(fresh("D_CELL_VOL")->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_ALL_BAD_DATA));
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  // No lateral calibration: no volume.
  app->lateralRes(0);
  reference->number(2e-9);
  run();
  EXPECT_EQ(fresh("D_UP_VOL")->dataValid(), 0);
  EXPECT_EQ(fresh("D_CELL_VOL")->dataValid(), 0);
}

// ---- removal formulas and their messages

TEST_F(TestMap, SphereAndConeRemovalNeedTheirSettings) {
  use("cone");
  struct Row {
    const char* what;
    double res;
    int32_t key;
    double radius, angle;
    int32_t message;
    const char* text;
    bool passes = false;  // just inside the limit: the message must not come
  } const rows[] = {
      {"sphere without calibration", 0, 512, 0.01, 0, 679, " Lateral calibration required. "},
      {"cone without calibration", 0, 2048, 0, 30 * M_PI / 180, 679, " Lateral calibration required. "},
      {"sphere radius too small", 1e-6, 512, 1e-7, 0, 1072, " Sphere Radius magnitude is too small. "},
      {"sphere radius just below a micrometre", 1e-6, 512, 0.99e-6, 0, 1072, " Sphere Radius magnitude is too small. "},
      {"negative sphere radius just below a micrometre", 1e-6, 512, -0.99e-6, 0, 1072,
       " Sphere Radius magnitude is too small. "},
      {"sphere radius just above a micrometre", 1e-6, 512, 1.01e-6, 0, 1072, "", true},
      {"negative sphere radius just above a micrometre", 1e-6, 512, -1.01e-6, 0, 1072, "", true},
      {"cone without an angle", 1e-6, 2048, 0, HUGE_VAL, 625, " Invalid Cone Angle. "},
      {"cone of 4 degrees", 1e-6, 2048, 0, 4 * M_PI / 180, 312, " Cone Angle magnitude is too small. "},
      {"cone just under 5 degrees", 1e-6, 2048, 0, 4.99 * M_PI / 180, 312, " Cone Angle magnitude is too small. "},
      {"cone just under -5 degrees", 1e-6, 2048, 0, -4.99 * M_PI / 180, 312, " Cone Angle magnitude is too small. "},
      {"cone just over 5 degrees", 1e-6, 2048, 0, 5.01 * M_PI / 180, 312, "", true},
      {"cone just over -5 degrees", 1e-6, 2048, 0, -5.01 * M_PI / 180, 312, "", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    removeWith(r.res, r.key, r.radius, r.angle);
    if (r.passes) {
      EXPECT_NE(app->errorNum(), r.message);
      continue;
    }
    EXPECT_EQ(app->errorNum(), r.message);
    EXPECT_STREQ(app->errorMessageSTR(), r.text);
    EXPECT_EQ(cell->dataValid(), 0);
    EXPECT_EQ(cell->datamatPtr()->matrix, nullptr);
  }
  // A fixed cone angle of 30 degrees is the angle the result shows.
  app->lateralRes(1e-6);
  at<NumPC>("P_CONE_ANGLE")->number(30 * M_PI / 180);
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  EXPECT_NEAR(result("D_CONE_ANGLE"), 30 * M_PI / 180, 1e-6);
}

// The processing settings land in their attribute cells; the spike height and the fill limit
// only while spikes and the fill are on, the cone angle only when it has a value.
TEST_F(TestMap, TheSettingsAreRecordedInTheAttributes) {
  use("plane");
  app->lateralRes(1e-6);
  at<NumPC>("P_TRIM_CNT")->number(1);
  at<SelPC>("P_TRIM_MODE")->selectionKey(1);
  at<BoolPC>("P_SPIKES")->state(1);
  at<NumPC>("P_SPIKE_HT")->number(3.5);
  at<SelPC>("P_DATA_FILL")->selectionKey(1);
  at<NumPC>("P_DATA_FILL_MAX")->number(20);
  at<NumPC>("P_MIN_AREA_SIZE")->number(2);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(2048);
  at<NumPC>("P_CONE_ANGLE")->number(30 * M_PI / 180);
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  EXPECT_EQ(at<NumPC>("A_TRIM_CNT")->number(), 1);
  EXPECT_EQ(at<SelPC>("A_TRIM_MODE")->selectionKey(), 1);
  EXPECT_EQ(at<BoolPC>("A_SPIKES")->state(), 1);
  EXPECT_EQ(at<NumPC>("A_SPIKE_HT")->number(), 3.5);
  EXPECT_EQ(at<SelPC>("A_FILL")->selectionKey(), 1);
  EXPECT_EQ(at<NumPC>("A_DATA_FILL_MAX")->number(), 20);
  EXPECT_EQ(at<NumPC>("A_MIN_AREA_SIZE")->number(), 2);
  EXPECT_EQ(at<SelPC>("A_REM_SURF_TYPE")->selectionKey(), 2048);
  EXPECT_NEAR(at<NumPC>("A_CONE_ANGLE")->number(), 30 * M_PI / 180, 1e-6);
  // Spikes and fill off: their switches are recorded, the height and the limit keep what they held.
  at<BoolPC>("P_SPIKES")->state(0);
  at<NumPC>("P_SPIKE_HT")->number(4);
  at<SelPC>("P_DATA_FILL")->selectionKey(0);
  at<NumPC>("P_DATA_FILL_MAX")->number(30);
  at<NumPC>("P_TRIM_CNT")->number(0);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(3);
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  EXPECT_EQ(at<NumPC>("A_TRIM_CNT")->number(), 0);
  EXPECT_EQ(at<BoolPC>("A_SPIKES")->state(), 0);
  EXPECT_EQ(at<NumPC>("A_SPIKE_HT")->number(), 3.5);
  EXPECT_EQ(at<SelPC>("A_FILL")->selectionKey(), 0);
  EXPECT_EQ(at<NumPC>("A_DATA_FILL_MAX")->number(), 20);
  EXPECT_NEAR(at<NumPC>("A_CONE_ANGLE")->number(), 30 * M_PI / 180, 1e-6) << "no cone: the attribute keeps its value";
}

TEST_F(TestMap, SphereAndConeOfKnownShapeAreTakenOutWhole) {
  struct Row {
    const char* surface;
    double res;
    int32_t key;
    double radius, angle;  // the settings: "P_SPHERE_RADIUS" (start value when fitted), "P_CONE_ANGLE"
    const char* result;
    double expected, tolerance;
  } const rows[] = {
      // (The selection offers no "Var Rad Sphere".)
      {"dome", 1e-5, 512, 5e-3, HUGE_VAL, "D_SPHERE_RADIUS", 5e-3, 1e-9},
      {"peak", 1e-6, 2048, 1e-3, 30 * M_PI / 180, "D_CONE_ANGLE", 30 * M_PI / 180, 1e-6},
      {"peak", 1e-6, 4096, 1e-3, HUGE_VAL, "D_CONE_ANGLE", 30 * M_PI / 180, 0.2 * M_PI / 180},
  };
  nanometreCounts();
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.surface) + " " + std::to_string(r.key));
    use(r.surface);
    removeWith(r.res, r.key, r.radius, r.angle);
    ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
    EXPECT_NEAR(result(r.result), r.expected, r.tolerance);
    ASSERT_EQ(at<SelPC>("P_REM_SURF_TYPE")->selectionKey(), r.key);
    // The shape goes whole: what is left is the rounding of the heights to whole counts.
    EXPECT_LE(result("D_PV_ATTR/D_PV"), 3.0);
  }
}

TEST_F(TestMap, ResultsAskedAfterAChangeComeFromTheNewMap) {
  use("sphere");
  app->lateralRes(1e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(1);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  const double before = result("D_RMS");
  // A watched setting changes: the result is asked for again, not the map.
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(7);
  EXPECT_EQ(cell->dataStale(), 1);
  EXPECT_EQ(at<DataCell>("D_RMS")->dataStale(), 1);
  const double after = result("D_RMS");
  EXPECT_NE(after, before);
  EXPECT_NEAR(after, 0, 0.5) << "the sphere removed whole";
  // A map processed anew leaves its results to be read again.
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(1);
  at<DataCell>("D_RMS")->dataStale(0);
  cell->process();
  EXPECT_EQ(at<DataCell>("D_RMS")->dataStale(), 1);
  EXPECT_EQ(result("D_RMS"), before);
}

// ---- analyses, coupling, script

TEST_F(TestMap, ProcessingInvalidatesTheAnalyses) {
  use("sphere");
  app->lateralRes(1e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(1);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  cell->requestCsaX()->requestCsaY()->requestAfcInfo();
  EXPECT_EQ(cell->csaXValid(), 1);
  EXPECT_EQ(cell->csaYValid(), 1);
  EXPECT_EQ(cell->afcInfoValid(), 1);
  // No Zernike cell asks: none fitted.
  EXPECT_EQ(cell->zernikeInfoValid(), 0);
  // The reference level is the valley without a percentage.
  EXPECT_EQ(cell->csaRefHeight(), cell->peakvalInfoPtr()->valley);
  run();
  EXPECT_EQ(cell->csaXValid() + cell->csaYValid() + cell->afcInfoValid(), 0);
  // A Zernike cell that needs data has the terms fitted with the map.
  at<SelPC>("P_ZERN_TERMS")->selectionKey(9);
  cell->zernikeDC()->dataNeeded(1);
  run();
  EXPECT_EQ(cell->zernikeInfoValid(), 1);
  EXPECT_EQ(cell->zernikeInfoPtr()->nterms, 9);
}

// A user abort found pending when a Zernike fit is asked for stops it with " Processing aborted. "
// to the application; asked again without one, the terms are fitted.
TEST_F(TestMap, AnAbortPendingStopsTheZernikeFit) {
  use("sphere");
  app->lateralRes(1e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(1);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  ASSERT_EQ(cell->zernikeInfoValid(), 0);
  at<SelPC>("P_ZERN_TERMS")->selectionKey(9);
  cell->zernikeDC()->dataNeeded(1);
  const tb_check_abort_fn saved = tb_check_abort;
  tb_check_abort = [](void*) { return 1; };
  userAbortFlag = 0;
  app->errorNum(0);
  cell->requestZernikeInfo();
  tb_check_abort = saved;
  EXPECT_EQ(app->errorNum(), 916);
  EXPECT_EQ(cell->zernikeInfoValid(), 0);
  userAbortFlag = 0;
  cell->requestZernikeInfo();
  EXPECT_EQ(cell->zernikeInfoValid(), 1);
  EXPECT_EQ(cell->zernikeInfoPtr()->nterms, 9);
}

// The Zernike fit filters the map and fits under the busy pointer, and gives the previous one back.
TEST_F(TestMap, TheZernikeFitRunsUnderTheBusyCursor) {
  use("sphere");
  app->lateralRes(1e-6);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  at<SelPC>("P_ZERN_TERMS")->selectionKey(9);
  Cursor::push(Cursor::selectCursor());
  source->cursorSeen_ = nullptr;
  cell->calcZernikeInfo();
  EXPECT_EQ(source->cursorSeen_, Cursor::waitCursor());
  EXPECT_EQ(Cursor::current(), Cursor::selectCursor());
  Cursor::pop();
  EXPECT_EQ(cell->zernikeInfoValid(), 1);
}

TEST_F(TestMap, CutoffFrequencyAndWavelengthStayReciprocal) {
  at<NumPC>("P_CUTOFF_FREQ")->number(0.0001);
  EXPECT_DOUBLE_EQ(at<NumPC>("P_CUTOFF_WAVE")->number(), 10000);
  // 0 (the cell's minimum refuses negative entries) has no reciprocal.
  at<NumPC>("P_CUTOFF_FREQ")->number(0);
  EXPECT_TRUE(is_no_value(at<NumPC>("P_CUTOFF_FREQ")->number()));
  EXPECT_TRUE(is_no_value(at<NumPC>("P_CUTOFF_WAVE")->number()));
  at<NumPC>("P_HI_CUTOFF_WAVE")->number(0.002);
  EXPECT_DOUBLE_EQ(at<NumPC>("P_HI_CUTOFF_FREQ")->number(), 500);
  at<NumPC>("P_HI_CUTOFF_WAVE")->number(HUGE_VAL);
  EXPECT_TRUE(is_no_value(at<NumPC>("P_HI_CUTOFF_FREQ")->number()));
  // A watched change makes the map stale; another aspect does not.
  use("plane");
  run();
  cell->updateBecause(at<NumPC>("P_TRIM_CNT"), rt::sel<"free">);
  EXPECT_EQ(cell->dataStale(), 0);
  at<NumPC>("P_TRIM_CNT")->number(2);
  EXPECT_EQ(cell->dataStale(), 1);
}

// What reaches the map from its application and its controls, what a reset leaves, and that the
// cell lets go of everything it watched when it is freed.
// Every parameter whose change makes the map stale, each heard on its own.
TEST_F(TestMap, EachWatchedParameterMakesTheMapStale) {
  use("plane");
  for (const char* ident :
       {"P_SCRIPT/P_AUTO_RUN_SCRIPT", "P_SCRIPT/P_AUTO_RUN_SCRIPT_RECURSION", "P_CONE_ANGLE", "P_CSA/P_CSA_REF_TYPE",
        "P_CSA/P_CSA_REF_PERC", "P_DATA_FILL_MAX", "P_DATA_FILL", "P_FILTER", "P_FILTER_SIZE", "P_FILTER_CUTOFF",
        "P_FILTER_TRIM", "P_FILTER_TYPE", "P_FILTER_WINDOW_SHAPE", "P_FILTER_WINDOW_TYPE", "P_HI_CUTOFF_FREQ",
        "P_HI_CUTOFF_WAVE", "P_CUTOFF_FREQ", "P_CUTOFF_WAVE", "P_MIN_AREA_SIZE", "P_NOM_RAD_CURV", "P_SPIKES",
        "P_REM_SURF_TYPE", "P_SCRIPT/P_SCRIPT_FILE", "P_SPHERE_RADIUS", "P_SPIKE_HT", "P_SPLINE_TENSION",
        "P_SPLINE_BEATON_COEF", "P_SPLINE_FILL", "P_SUBTRACT", "P_TOOL_OFFSET_SIGN", "P_TRIM_CNT", "P_TRIM_MODE",
        "P_ZERN_SAMPLE", "P_ZERN_TERMS"}) {
    SCOPED_TRACE(ident);
    rt::Object* watched = cell->lookupCell((std::string("D_PH_TST_MAT/") + ident).c_str());
    ASSERT_NE(watched, nullptr);
    run();
    ASSERT_EQ(cell->dataStale(), 0);
    cell->updateBecause(watched, rt::sel<"changed">);
    EXPECT_EQ(cell->dataStale(), 1);
  }
}

TEST_F(TestMap, FollowsItsApplicationAndControlsAndLetsGoWhenFreed) {
  use("sphere");
  app->lateralRes(1e-6);
  // Without its own operation the extent is the camera's.
  app->worldCoordExtent((640u << 16) | 480u);
  cell->worldCoordExtentSelector(rt::Sel());
  EXPECT_EQ(cell->worldCoordExtent(), 640u * 65536u + 480u);
  cell->worldCoordExtentSelector(rt::sel<"worldCoordExtent">);
  struct Case {
    const char* name;
    std::function<void()> act;
    int32_t stale;
  } cases[] = {
      {"the generated surface with subtraction off", [&] { cell->updateBecause(app, rt::sel<"zerngenInfoPtr">); }, 0},
      {"the generated surface to subtract",
       [&] {
         at<SelPC>("P_SUBTRACT")->selectionKey(1);
         run();
         cell->updateBecause(app, rt::sel<"zerngenInfoPtr">);
       },
       1},
      {"another aspect of a watched cell", [&] { cell->updateBecause(at<SelPC>("P_TRIM_MODE"), rt::sel<"dataStale:">); }, 0},
      {"a watched cell", [&] { at<NumPC>("P_SPIKE_HT")->number(5); }, 1},
      {"a cell nobody watches", [&] { at<NumPC>("P_BEAR_RATIO/P_TP/P_TP2_PCT")->number(40); }, 0},
  };
  for (const Case& k : cases) {
    at<SelPC>("P_SUBTRACT")->selectionKey(0);
    run();
    ASSERT_EQ(cell->dataStale(), 0) << k.name;
    k.act();
    EXPECT_EQ(cell->dataStale(), k.stale) << k.name;
  }
  // A custom control is watched until the controls are freed.
  auto* control = new_bool("P_CUSTOM_CONTROL", "Custom:");
  cell->addCustomControl(control);
  run();
  control->state(1);
  EXPECT_EQ(cell->dataStale(), 1);
  cell->freeCustomControls();
  EXPECT_EQ(control->dependents() ? control->dependents()->size() : 0u, 0u);
  control->free();
  // A reset leaves every analysis to be computed again.
  at<SelPC>("P_SUBTRACT")->selectionKey(0);
  run();
  cell->requestCsaX()->requestCsaY()->requestAfcInfo()->requestAvgXPsd();
  ASSERT_EQ(cell->csaXValid() + cell->csaYValid() + cell->afcInfoValid() + cell->avgXPsdValid(), 4);
  cell->reset(0);
  EXPECT_EQ(cell->csaXValid() + cell->csaYValid() + cell->afcInfoValid() + cell->avgXPsdValid(), 0);
  // Freed, the cell is no longer among its application's dependents.
  auto holds = [&](rt::Object* o) {
    rt::OrdCltn* d = o->dependents();
    for (uint32_t i = 0; d && i < d->size(); ++i)
      if (d->at(int(i)) == cell) return true;
    return false;
  };
  EXPECT_TRUE(holds(app));
  cell->freeChildren();
  cell->free();
  EXPECT_FALSE(holds(app));
  makeCell(nullptr);
}

namespace {
PhTstDC* scripted = nullptr;
int request_again(rt::Object*, const char*, char*, int) {
  scripted->dataStale(1);
  scripted->requestData();
  return 0;
}
}  // namespace

TEST_F(TestMap, AutomaticScriptThatProcessesTheMapAgain) {
  use("plane");
  scripted = cell;
  DataSet::scriptRunner = request_again;
  at<BoolPC>("P_SCRIPT/P_AUTO_RUN_SCRIPT")->state(1);
  for (int32_t allowed : {0, 1}) {
    SCOPED_TRACE(allowed);
    at<SelPC>("P_SCRIPT/P_AUTO_RUN_SCRIPT_RECURSION")->selectionKey(allowed);
    app->errorMessageSTR("");
    run();
    EXPECT_EQ(cell->dataValid(), allowed);
    EXPECT_STREQ(app->errorMessageSTR(), allowed ? "" : " A script has caused recursion during analysis. ");
  }
  DataSet::scriptRunner = nullptr;
  scripted = nullptr;
}

// ---- application families

namespace {
// An application of the named class, not built (only its class matters to the map cell).
App* app_of(const char* cls) {
  const rt::Class* c = rt::class_named(cls);
  return c ? static_cast<App*>(c->create()) : nullptr;
}

// The run time's error report as the program installs it, one that tells and goes on: here it
// keeps the text.
std::string g_reported;
void keep_report(rt::Object*, const char* fmt, va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof text, fmt, args);
  g_reported = text;
}
}  // namespace

TEST(TestMapFamilies, TreesFollowTheApplicationFamily) {
  struct Row {
    const char* cls;
    bool zernikes, fixRadSphere, exporter, modeCell;
  } const rows[] = {{"FTPApp", false, false, false, false},
                    {"OrvaneApp", true, false, false, true},
                    {"AsphereApp", true, false, true, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cls);
    App* app = app_of(r.cls);
    ASSERT_NE(app, nullptr);
    PhTstDC* c = PhTstDC::masterModelConverters(nullptr, app, nullptr, nullptr);
    auto has = [&](const char* path) { return c->lookupCell((std::string("D_PH_TST_MAT/") + path).c_str()) != nullptr; };
    for (const char* p : {"B_SAVE_ZERNIKES", "P_ZERN_TERMS", "P_ZERN_SAMPLE", "A_ZERN_TERMS", "A_ZERN_SAMPLE",
                          "D_ZERNIKES", "D_SEIDELS", "D_ISO_PARAM"})
      EXPECT_EQ(has(p), r.zernikes) << p;
    EXPECT_EQ(has("B_EXPORT_DATA/B_EXPORT_HEIGHT_PROFILE_Y"), r.exporter);
    EXPECT_EQ(c->dataExporter() != nullptr, r.exporter);
    // The export buttons act on the exporter: with no map there is nothing to export.
    for (const char* b : {"B_EXPORT_HEIGHT_MAP", "B_EXPORT_HEIGHT_PROFILE_X", "B_EXPORT_HEIGHT_PROFILE_Y"}) {
      if (!r.exporter) break;
      app->errorNum(0);
      auto* button = static_cast<ActPC*>(c->lookupCell((std::string("D_PH_TST_MAT/B_EXPORT_DATA/") + b).c_str()));
      ASSERT_NE(button, nullptr) << b;
      button->press();
      EXPECT_EQ(app->errorNum(), 791) << b;
    }
    auto* remove = static_cast<ParamCell*>(c->lookupCell("D_PH_TST_MAT/P_REM_SURF_TYPE"));
    auto* removed = static_cast<ParamCell*>(c->lookupCell("D_PH_TST_MAT/A_REM_SURF_TYPE"));
    EXPECT_EQ(remove->isKindOf(SurfPC::staticClass()), r.modeCell);
    EXPECT_EQ(removed->isKindOf(SurfPC::staticClass()), r.modeCell);
    if (r.modeCell) {
      EXPECT_EQ(static_cast<SurfPC*>(remove)->enabledModes(), 0xF0);
      EXPECT_EQ(static_cast<SurfPC*>(remove)->currentMode(), 2);
    } else {
      // The gauge's removal cell has no "Fix Rad Sphere"; the attribute has every fit.
      EXPECT_FALSE(static_cast<SelPC*>(remove)->hasKey(512));
      EXPECT_TRUE(static_cast<SelPC*>(removed)->hasKey(512));
      EXPECT_EQ(static_cast<SelPC*>(c->lookupCell("D_PH_TST_MAT/P_SUBTRACT"))->size(), 1);
    }
    c->freeChildren();
    c->free();
    app->free();
  }
}

// The mode cell of the interferometer family takes any bits: astigmatism without power takes out
// the mean curvature (against the least-squares reference), and a mode the cell never holds is
// an error, not the end of the program.
TEST_F(TestMap, ModeCellRemovalAndAnUnknownMode) {
  App* orvane = app_of("OrvaneApp");
  ASSERT_NE(orvane, nullptr);
  orvane->lateralRes(1e-6);
  remake(nullptr, orvane);
  auto* remove = at<SurfPC>("P_REM_SURF_TYPE");
  remove->currentMode(1);
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/test_map_removal.txt");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    int32_t key = 0;
    double pv = 0, rms = 0;
    s >> name >> key >> pv >> rms;
    if (name != "cylinder" || (key != 5 && key != 11)) continue;
    SCOPED_TRACE(key);
    use(name);
    // A user's menu makes normal removals cumulative; these combinations come from a file or a
    // script, which the cell shows as they are when it is an output.
    remove->readOnly(1);
    remove->selectionKey(key);
    remove->readOnly(0);
    run();
    ASSERT_EQ(cell->dataValid(), 1) << orvane->errorNum();
    EXPECT_NEAR(result("D_PV_ATTR/D_PV"), pv, 1.0);
    EXPECT_NEAR(result("D_RMS"), rms, 0.5);
    ++rows;
  }
  EXPECT_EQ(rows, 2);
  // Mode 2 with coma fits the nine Zernike terms it removes, though no cell asks for them.
  remove->currentMode(2);
  remove->selectionKey(16 | 3);
  run();
  ASSERT_EQ(cell->dataValid(), 1) << orvane->errorNum();
  EXPECT_EQ(cell->zernikeInfoValid(), 1);
  EXPECT_EQ(cell->zernikeInfoPtr()->nterms, 9);
  // A new mode starts with nothing removed: ask for a removal the unknown mode cannot do. The
  // run time's report tells the slip; the map fails without a message of its own on top.
  remove->currentMode(5);
  remove->selectionKey(3);
  g_reported.clear();
  const rt::ErrorHook was = rt::set_error_hook(keep_report);
  run();
  rt::set_error_hook(was);
  EXPECT_EQ(g_reported, "Unknown removeMode=5");
  EXPECT_EQ(orvane->errorNum(), -1);
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  EXPECT_EQ(cell->dataValid(), 0);
  EXPECT_EQ(cell->datamatPtr()->matrix, nullptr);
  remake(nullptr);
  orvane->free();
}

// "Var Rad Sphere" comes only through the mode cell (a file or a script sets it): the radius is
// fitted from the given start, the dome goes whole, and the attribute keeps the start it was given.
TEST_F(TestMap, VariableRadiusSphereIsFittedFromTheGivenStart) {
  App* orvane = app_of("OrvaneApp");
  ASSERT_NE(orvane, nullptr);
  orvane->lateralRes(1e-5);
  nanometreCounts(orvane);
  use("dome");
  auto* remove = at<SurfPC>("P_REM_SURF_TYPE");
  remove->currentMode(1);
  for (double start : {4e-3, 5e-3, 7e-3}) {
    SCOPED_TRACE(start);
    remove->readOnly(1);
    remove->selectionKey(removal::kVarRadSphere);
    remove->readOnly(0);
    at<NumPC>("P_SPHERE_RADIUS")->number(start);
    run();
    ASSERT_EQ(cell->dataValid(), 1) << orvane->errorNum();
    // The fit stops within its tolerance: a few parts in 10^5.
    EXPECT_NEAR(result("D_SPHERE_RADIUS"), 5e-3, 5e-7);
    EXPECT_LE(result("D_PV_ATTR/D_PV"), 3.0);
    EXPECT_NEAR(at<NumPC>("A_SPHERE_RADIUS")->number(), start, 1e-9);
  }
  // The fit needs the given start as much as the fixed sphere needs its radius.
  at<NumPC>("P_SPHERE_RADIUS")->number(1e-7);
  run();
  EXPECT_EQ(orvane->errorNum(), 1072);
  EXPECT_EQ(cell->dataValid(), 0);
  remake(nullptr);
  orvane->free();
}

// ---- the default mask, the generated surface, probability and spectra

TEST_F(TestMap, DefaultMaskLimitsTheMap) {
  use("plane");
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  auto* editor = rt::make<DefaultMaskEditor>();
  mask& mk = editor->defaultMask;
  dm_init_mask(&mk);
  mk.bits = 1;
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  // A disc of radius 12 about (28, 24) over the map's window.
  auto inDisc = [](int x, int y) { return (x - 28) * (x - 28) + (y - 24) * (y - 24) <= 144; };
  datamat disc{};
  dm_init_data(&disc);
  disc.window = {kX0, kY0, kW, kH};
  ASSERT_EQ(dm_alloc_data(&disc), 0);
  for (int y = kY0; y < kY0 + kH; ++y)
    for (int x = kX0; x < kX0 + kW; ++x) disc.matrix[(y - kY0) * kW + (x - kX0)] = inDisc(x, y) ? 0 : kNoData;
  mk.window = disc.window;
  ASSERT_EQ(dm_alloc_mask(&mk), 0);
  ASSERT_EQ(mt_mask_from_data(&disc, &mk, 0, 1), 0);
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  const datamat* out = cell->datamatPtr();
  int inside = 0;
  for (int y = kY0; y < kY0 + kH; ++y)
    for (int x = kX0; x < kX0 + kW; ++x) {
      const int32_t given = map.matrix[(y - kY0) * kW + (x - kX0)];
      const bool kept = inDisc(x, y) && dm_valid(given);
      const bool inWindow = x >= out->window.x && x < out->window.x + out->window.width && y >= out->window.y &&
                            y < out->window.y + out->window.height;
      const int32_t now = inWindow ? out->matrix[(y - out->window.y) * out->window.width + (x - out->window.x)] : kNoData;
      EXPECT_EQ(now, kept ? given : kNoData) << x << "," << y;
      inside += kept;
    }
  EXPECT_GT(inside, 300);
  // The window is the disc's box: 25 by 25 about (28, 24).
  EXPECT_EQ(out->window.x, 16);
  EXPECT_EQ(out->window.y, 12);
  EXPECT_EQ(out->window.width, 25);
  EXPECT_EQ(out->window.height, 25);

  // An empty mask, and one whose inside lies away from the data.
  struct Row {
    windowInfo window, inside;
    int32_t message;
    const char* text;
  } const rows[] = {
      {{kX0, kY0, kW, kH}, {0, 0, 0, 0}, 364, " Empty default mask. "},
      {{100, 100, 20, 20}, {105, 105, 5, 5}, 838, " No valid data points in default mask region. "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    dm_free_mask(&mk);
    mk.window = r.window;
    ASSERT_EQ(dm_alloc_mask(&mk), 0);
    mt_fill_mask(&mk, 0);
    if (r.inside.width) {
      ASSERT_EQ(mt_set_mask_window(&mk, &r.inside, 1), 0);
    }
    app->errorNum(0);
    run();
    EXPECT_EQ(app->errorNum(), r.message);
    EXPECT_STREQ(app->errorMessageSTR(), r.text);
    EXPECT_EQ(cell->dataValid(), 0);
  }
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  dm_free_mask(&mk);
  dm_free_data(&disc);
  editor->free();
}

TEST_F(TestMap, GeneratedSurfaceIsSubtractedWhenAsked) {
  use("plane");
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  app->gen.nterms = 1;
  app->gen.coef[0] = 700;  // a piston of 700 (waves, one count each without a converter)
  app->gen.center_x = app->gen.center_y = -1;
  app->gen.radius2 = -1;
  at<SelPC>("P_SUBTRACT")->selectionKey(1);
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  const datamat* out = cell->datamatPtr();
  ASSERT_EQ(out->window.width, kW);
  int compared = 0;
  for (int i = 0; i < kW * kH; ++i)
    if (dm_valid(map.matrix[i])) {
      EXPECT_EQ(out->matrix[i], map.matrix[i] - 700) << i;
      ++compared;
    }
  EXPECT_GT(compared, 1500);
  // A new generated surface makes the map stale only while it is subtracted.
  run();
  app->changed(rt::sel<"zerngenInfoPtr">);
  EXPECT_EQ(cell->dataStale(), 1);
  at<SelPC>("P_SUBTRACT")->selectionKey(0);
  run();
  app->changed(rt::sel<"zerngenInfoPtr">);
  EXPECT_EQ(cell->dataStale(), 0);
  EXPECT_EQ(cell->datamatPtr()->matrix[kW * 2 + 3], map.matrix[kW * 2 + 3]);
}

TEST_F(TestMap, ProbabilityAndAveragedSpectraFollowTheMap) {
  // Probability: asked, it asks for the material ratio first.
  use("fourth");
  app->lateralRes(1e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  cell->requestProbInfo();
  EXPECT_EQ(cell->afcInfoValid(), 1);
  EXPECT_EQ(cell->probInfoValid(), 1) << app->errorNum();
  run();
  EXPECT_EQ(cell->probInfoValid() + cell->afcInfoValid(), 0);
  // A sine along x of period 8 pixels, the same in every row.
  dm_free_data(&map);
  map.window = {0, 0, 64, 32};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) map.matrix[y * 64 + x] = int32_t(std::lround(1000 * std::sin(2 * M_PI * x / 8)));
  source->map_ = &map;
  app->lateralRes(1e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  // The rows' spectra peak at 1/8 cycle per pixel (0.125 per micrometre here); the columns hold
  // no variation at all.
  cell->requestAvgXPsd()->requestAvgYPsd();
  ASSERT_EQ(cell->avgXPsdValid(), 1);
  ASSERT_EQ(cell->avgYPsdValid(), 1);
  const flt_pnt2_ary& x = cell->avgXPsdInfo()->curve;
  ASSERT_GT(x.count, 4);
  int best = 0;
  for (int i = 1; i < x.count; ++i)
    if (x.items[i].y > x.items[best].y) best = i;
  EXPECT_NEAR(x.items[best].x, 0.125, 1.0 / 64);
  const flt_pnt2_ary& y = cell->avgYPsdInfo()->curve;
  float most = 0;
  for (int i = 0; i < y.count; ++i) most = std::max(most, std::fabs(y.items[i].y));
  EXPECT_LT(most, 1e-6f * x.items[best].y);
  // Processing again leaves all three to be computed anew.
  run();
  EXPECT_EQ(cell->probInfoValid() + cell->avgXPsdValid() + cell->avgYPsdValid(), 0);
}

// Two inspectors on the material probability plot bound the fit: the cell fits between their
// x values, the same curve the kernel gives for that range, which differs from the full range's.
TEST_F(TestMap, ProbabilityFitsBetweenThePlotsInspectors) {
  use("fourth");
  app->lateralRes(1e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  auto* plot = at<MatProbPlotDC>("D_MATERIAL_PROB_PLOT");
  ASSERT_NE(plot, nullptr);
  cell->requestAfcInfo();
  ASSERT_EQ(cell->afcInfoValid(), 1);
  flt_pnt2_ary afc = cell->afcInfoPtr()->curve;
  afc.count = cell->afcInfoPtr()->npoints;
  auto fit = [&](double lo, double hi) {
    probInfo p{};
    dm_init_flt_pnt2_ary(&p.curve);
    EXPECT_EQ(calc_prob_info(&afc, &p, lo, hi), 0);
    dm_free_flt_pnt2_ary(&p.curve);
    return std::array<double, 4>{p.rpq, p.rvq, p.std_lpl, p.std_uvl};
  };
  const auto between = fit(-2.0, 1.5), whole = fit(-3.5, 3.5);
  ASSERT_NE(between, whole);
  plot->dataValid(1);
  plot->setInspector2XvalPoint2({1.5f, 0}, {-2.0f, 0});
  cell->probInfoInvalidate()->requestProbInfo();
  ASSERT_EQ(cell->probInfoValid(), 1) << app->errorNum();
  const probInfo& got = *cell->probInfoPtr();
  const std::array<double, 4> used{got.rpq, got.rvq, got.std_lpl, got.std_uvl};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(float(used[size_t(i)]), float(between[size_t(i)])) << i;
  // The inspectors made the probability result stale, so the plot was handed the fitted lines.
  EXPECT_NE(got.slope1, 0.0);
  EXPECT_EQ(plot->offset1(), got.offset1);
  EXPECT_EQ(plot->slope1(), got.slope1);
  EXPECT_EQ(plot->offset2(), got.offset2);
  EXPECT_EQ(plot->slope2(), got.slope2);
  // A plot without valid data is not asked: the whole range again.
  plot->dataValid(0);
  cell->probInfoInvalidate()->requestProbInfo();
  ASSERT_EQ(cell->probInfoValid(), 1);
  EXPECT_FLOAT_EQ(float(cell->probInfoPtr()->rpq), float(whole[0]));
  EXPECT_FLOAT_EQ(float(cell->probInfoPtr()->std_uvl), float(whole[3]));
}

// A two-process surface with holes (tools/test_map_analyses_reference.py): the probability curve
// against numpy's quantiles of the valid heights on scipy's normal scale, the plateau and valley
// slopes and their crossing against the lines the heights were made from, and both averaged
// spectra against numpy's FFT.
TEST_F(TestMap, ProbabilityAndAveragedSpectraAgreeWithNumpy) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/test_map_analyses.txt");
  std::string line;
  std::vector<std::pair<double, double>> prob;
  std::vector<std::array<double, 2>> psd[2];
  double plateau = 0, valley = 0, share = 0;
  dm_free_data(&map);
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string what;
    s >> what;
    if (what == "map") {
      int w = 0, h = 0;
      s >> w >> h;
      map.window = {0, 0, int16_t(w), int16_t(h)};
      ASSERT_EQ(dm_alloc_data(&map), 0);
      for (int i = 0; i < w * h; ++i) s >> map.matrix[i];
    } else if (what == "plateau") {
      s >> plateau;
    } else if (what == "valley") {
      s >> valley;
    } else if (what == "share") {
      s >> share;
    } else if (what == "prob") {
      double sigma = 0, z = 0;
      s >> sigma >> z;
      prob.emplace_back(sigma, z);
    } else if (what == "psdx" || what == "psdy") {
      int k = 0;
      double fx = 0, fy = 0;
      s >> k >> fx >> fy;
      psd[what == "psdy"].push_back({fx, fy});
    }
  }
  ASSERT_NE(map.matrix, nullptr);
  ASSERT_FALSE(prob.empty());
  source->map_ = &map;
  source->extent_ = (uint32_t(map.window.width) << 16) | uint32_t(map.window.height);
  nm = rt::make<NanometreCounts>();
  app->heights_ = nm;
  app->lateralRes(2e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();

  cell->requestProbInfo();
  ASSERT_EQ(cell->probInfoValid(), 1) << app->errorNum();
  const probInfo& p = *cell->probInfoPtr();
  const flt_pnt2_ary& curve = p.curve;
  ASSERT_GT(curve.count, 100);
  const double range = cell->peakvalInfoPtr()->pv;
  for (auto [sigma, z] : prob) {
    // The curve's nearest sample to sigma; its heights are those of a 2000-level material ratio.
    int best = 0;
    for (int i = 1; i < curve.count; ++i)
      if (std::fabs(curve.items[i].x - sigma) < std::fabs(curve.items[best].x - sigma)) best = i;
    EXPECT_NEAR(curve.items[best].x, sigma, 0.002);
    EXPECT_NEAR(curve.items[best].y, z, 0.01 * range) << sigma;
  }
  // The straight parts of the curve are the two lines; they cross at the knee.
  EXPECT_NEAR(p.rpq, plateau, 0.03 * plateau);
  EXPECT_NEAR(p.rvq, valley, 0.03 * valley);
  EXPECT_NEAR(p.rmq, share, 0.01);

  cell->requestAvgXPsd()->requestAvgYPsd();
  for (int axis = 0; axis < 2; ++axis) {
    SCOPED_TRACE(axis);
    ASSERT_EQ(axis ? cell->avgYPsdValid() : cell->avgXPsdValid(), 1);
    const flt_pnt2_ary& c = (axis ? cell->avgYPsdInfo() : cell->avgXPsdInfo())->curve;
    ASSERT_EQ(c.count, int32_t(psd[axis].size()));
    for (int i = 0; i < c.count; ++i) {
      EXPECT_NEAR(c.items[i].x, psd[axis][i][0], 1e-6 * psd[axis][i][0]) << i;
      EXPECT_NEAR(c.items[i].y, psd[axis][i][1], 1e-5 * psd[axis][i][1]) << i;
    }
  }
  app->heights_ = nullptr;
}

TEST_F(TestMap, ZernikeTermsAreSavedAsFitted) {
  TempDir dir;
  const std::string path = dir.path() + "/fit.zfr";
  rt::CharString* answer = cell->saveZernikesTo(path.c_str());
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer->str(), " There are no zernike results to save. ");
  answer->free();
  EXPECT_EQ(cell->getLastZernikesFilePath(), nullptr);
  use("sphere");
  app->lateralRes(1e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  at<SelPC>("P_ZERN_TERMS")->selectionKey(9);
  cell->zernikeDC()->dataNeeded(1);
  run();
  ASSERT_EQ(cell->zernikeInfoValid(), 1);
  EXPECT_EQ(cell->saveZernikesTo(path.c_str()), nullptr);
  ASSERT_NE(cell->getLastZernikesFilePath(), nullptr);
  EXPECT_EQ(std::string(cell->getLastZernikesFilePath()->str()), path);
  // The term line and the nine coefficients after it, as fitted.
  std::ifstream in(path);
  std::string word;
  while (in >> word && word != "ZFR") {
  }
  int terms = 0;
  in >> terms;
  EXPECT_EQ(terms, 9);
  std::string rest;
  std::getline(in, rest);
  for (int i = 0; i < 9; ++i) {
    double c = 0;
    ASSERT_TRUE(in >> c) << i;
    EXPECT_NEAR(c, cell->zerngenInfoPtr()->coef[i], 5e-5 + 1e-7 * std::fabs(c)) << i;
  }
}

// A disc of radius 15 about (20, 20) carrying known fringe terms (piston 1000, x tilt 2000, focus
// 5000, astigmatism at 0 degrees 3000, all even in y so the world's y leaves them alone): the
// tables show those coefficients, the Seidel terms formed from them, and nothing beyond the
// fitted terms; below eight terms there are no Seidel terms.
TEST_F(TestMap, ZernikeAndSeidelTablesOfKnownTerms) {
  dm_free_data(&map);
  map.window = {0, 0, 41, 41};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) {
      const double dx = x - 20, dy = y - 20, r = std::hypot(dx, dy) / 15, t = std::atan2(dy, dx);
      const double z = 1000 + 2000 * r * std::cos(t) + 5000 * (2 * r * r - 1) + 3000 * r * r * std::cos(2 * t);
      map.matrix[y * 41 + x] = r > 1 ? kNoData : int32_t(std::lround(z));
    }
  source->map_ = &map;
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  at<SelPC>("P_ZERN_TERMS")->selectionKey(9);
  run();
  ASSERT_EQ(cell->dataValid(), 1) << app->errorNum();
  const double want[9] = {1000, 2000, 0, 5000, 3000, 0, 0, 0, 0};
  for (int j = 0; j < 37; ++j) {
    SCOPED_TRACE(j);
    const std::string path = std::string(j <= 15 ? "D_ZERNIKES/D_COEFS_0_15" : "D_ZERNIKES/D_COEFS_16_36") +
                             "/D_COEF_" + std::to_string(j);
    const double c = result(path.c_str());
    if (j < 9)
      EXPECT_NEAR(c, want[j], 1.0);
    else
      EXPECT_TRUE(is_no_value(c)) << c;
  }
  EXPECT_LT(result("D_ZERNIKES/D_RMS"), 1.0);
  EXPECT_DOUBLE_EQ(result("D_ZERNIKES/D_RADIUS"), 15);
  EXPECT_DOUBLE_EQ(result("D_ZERNIKES/D_CENTER_X"), 20);
  at<DataCell>("D_ZERNIKES/D_ZERN_POLY")->requestData();
  EXPECT_EQ(static_cast<zernikeInfo*>(at<DataCell>("D_ZERNIKES/D_ZERN_POLY")->perform(rt::sel<"zernikeInfoPtr">).ptr())->nterms, 9);
  // Tilt 2000 - 2 coma, focus 2 x 5000 - 6 SA, astigmatism 2 x 3000.
  EXPECT_NEAR(result("D_SEIDELS/D_TILT_MAG"), 2000, 2.0);
  EXPECT_NEAR(result("D_SEIDELS/D_TILT_ANG"), 0, 1e-3);
  EXPECT_NEAR(result("D_SEIDELS/D_FOCUS_MAG"), 10000, 3.0);
  EXPECT_NEAR(result("D_SEIDELS/D_ASTIG_MAG"), 6000, 2.0);
  EXPECT_NEAR(result("D_SEIDELS/D_ASTIG_ANG"), 0, 1e-3);
  EXPECT_NEAR(result("D_SEIDELS/D_COMA_MAG"), 0, 3.0);
  EXPECT_NEAR(result("D_SEIDELS/D_SPH_ABERR"), 0, 3.0);
  EXPECT_EQ(at<NumDC>("D_SEIDELS/D_ASTIG_ANG")->internalUnits(), 36);

  at<SelPC>("P_ZERN_TERMS")->selectionKey(4);
  run();
  at<DataCell>("D_ZERNIKES")->requestData();
  EXPECT_NEAR(result("D_ZERNIKES/D_COEFS_0_15/D_COEF_3"), 5000, 5.0);
  EXPECT_TRUE(is_no_value(result("D_ZERNIKES/D_COEFS_0_15/D_COEF_4")));
  result("D_SEIDELS/D_FOCUS_MAG");
  EXPECT_EQ(at<DataCell>("D_SEIDELS")->dataValid(), 0);
  EXPECT_EQ(at<NumDC>("D_SEIDELS/D_FOCUS_MAG")->dataValid(), 0);
}

// ---- cross-section reference and per-region files

TEST_F(TestMap, CrossSectionAreaReferenceIsTakenOverTheValidHeights) {
  use("sphere");
  app->lateralRes(1e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  const peakvalInfo pv = *cell->peakvalInfoPtr();
  // The 90th percentile of the valid heights alone (points without data sort above every height
  // and would pull it up).
  std::vector<int32_t> heights;
  const datamat* m = cell->datamatPtr();
  for (int i = 0; i < m->window.width * m->window.height; ++i)
    if (dm_valid(m->matrix[i])) heights.push_back(m->matrix[i]);
  std::sort(heights.begin(), heights.end());
  struct Row {
    int32_t type;
    double percent, level;
  } const rows[] = {{0, 90, double(heights[heights.size() * 9 / 10])},
                    {0, 0, double(pv.valley)},
                    {1, 50, pv.valley + pv.pv * 0.5},
                    {1, HUGE_VAL, double(pv.valley)}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.percent);
    at<SelPC>("P_CSA/P_CSA_REF_TYPE")->selectionKey(r.type);
    at<NumPC>("P_CSA/P_CSA_REF_PERC")->number(r.percent);
    cell->calcCsaX();
    EXPECT_EQ(cell->csaRefHeight(), r.level);
  }
}

// Areas above the level: the sum of the heights over it along each row (column), scaled by the
// lateral resolution; a row with nothing above has no value; the level is rounded to the nearest
// count; without a lateral calibration nothing is valid. Heights in nanometres on pixels of 1 um:
// 1e-15 square metres per count and pixel.
TEST_F(TestMap, CrossSectionAreasOfEachRowAndColumn) {
  nanometreCounts();
  dm_free_data(&map);
  map.window = {0, 0, 4, 3};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  const int32_t heights[12] = {10, 20, 30, 40, 0, 0, 0, 0, 5, 5, 5, 5};
  std::copy(heights, heights + 12, map.matrix);
  source->map_ = &map;
  app->lateralRes(1e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  ASSERT_EQ(cell->datamatPtr()->matrix[3], 40) << "the map as given";
  // The valley (0) as the level: row sums 100, none, 20; column sums 15, 25, 35, 45.
  at<NumPC>("P_CSA/P_CSA_REF_PERC")->number(kNoValue);
  cell->calcCsaX();
  cell->calcCsaY();
  ASSERT_EQ(cell->csaXValid(), 1);
  ASSERT_EQ(cell->csaYValid(), 1);
  const flt_pnt2_ary* xs = cell->csaXVector();
  const flt_pnt2_ary* ys = cell->csaYVector();
  ASSERT_EQ(xs->count, 3);
  ASSERT_EQ(ys->count, 4);
  const double scale = xs->items[0].y / 100.0;
  EXPECT_NEAR(scale, 1e-15, 1e-21);
  EXPECT_EQ(at<SelPC>("A_CSA/A_CSA_REF_TYPE")->selectionKey(), 0) << "the reference type the areas were taken with";
  EXPECT_EQ(xs->items[1].y, FLT_MAX) << "a row at the level has no area above it";
  EXPECT_FLOAT_EQ(xs->items[2].y, float(20 * scale));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(xs->items[i].x, float(i));
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(ys->items[j].x, float(j));
    EXPECT_FLOAT_EQ(ys->items[j].y, float((15 + 10 * j) * scale)) << j;
  }
  // PV 51.25 %: level 20.5, taken as 21: row 0 holds 9 + 19 above it, rows 1 and 2 nothing.
  at<SelPC>("P_CSA/P_CSA_REF_TYPE")->selectionKey(1);
  at<NumPC>("P_CSA/P_CSA_REF_PERC")->number(51.25);
  cell->calcCsaX();
  EXPECT_EQ(cell->csaRefHeight(), 20.5);
  EXPECT_EQ(at<SelPC>("A_CSA/A_CSA_REF_TYPE")->selectionKey(), 1);
  EXPECT_FLOAT_EQ(xs->items[0].y, float(28 * scale));
  EXPECT_EQ(xs->items[2].y, FLT_MAX);
  // Twice the lateral resolution, twice the area.
  app->lateralRes(2e-6);
  cell->calcCsaX();
  EXPECT_FLOAT_EQ(xs->items[0].y, float(56 * scale));
  // Area 100 %: the highest height (index n - 1); nothing lies above it.
  at<SelPC>("P_CSA/P_CSA_REF_TYPE")->selectionKey(0);
  at<NumPC>("P_CSA/P_CSA_REF_PERC")->number(100);
  cell->calcCsaX();
  EXPECT_EQ(cell->csaXValid(), 0);
  EXPECT_EQ(cell->csaRefHeight(), kNoValue) << "no row has an area";
  app->lateralRes(0);
  at<NumPC>("P_CSA/P_CSA_REF_PERC")->number(kNoValue);
  app->errorNum(0);
  userAbortFlag = 0;
  cell->calcCsaY();
  EXPECT_EQ(cell->csaYValid(), 0) << "no lateral calibration";
  EXPECT_EQ(app->errorNum(), 679) << "\" Lateral calibration required. \"";
  EXPECT_EQ(userAbortFlag, 0) << "the rest of the update goes on";
}

// The material-ratio curve: with the reference "Mean" each of its points is raised by peak - mean
// (40 - 10 here), the other references leave the curve as computed.
TEST_F(TestMap, MaterialRatioCurveRaisedToTheMeanReference) {
  dm_free_data(&map);
  map.window = {0, 0, 4, 3};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  const int32_t heights[12] = {10, 20, 30, 40, 0, 0, 0, 0, 5, 5, 5, 5};
  std::copy(heights, heights + 12, map.matrix);
  source->map_ = &map;
  app->lateralRes(1e-6);
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  SelPC* reference = at<TpDC>("D_BEAR_RATIO/D_TP")->TpReferencePC();
  ASSERT_NE(reference, nullptr);
  auto curve = [&](int32_t key) {
    reference->selectionKey(key);
    cell->calcAfcInfo();
    EXPECT_EQ(cell->afcInfoValid(), 1);
    const afcInfo* a = cell->afcInfoPtr();
    EXPECT_EQ(a->ref_mode, key);
    EXPECT_GT(a->npoints, 1);
    EXPECT_EQ(a->ref_level, 10) << "the map's mean height";
    EXPECT_EQ(a->peak_level, 40) << "the map's peak height";
    std::vector<float> y;
    for (int32_t i = 0; i < a->npoints && i < a->curve.count; ++i) y.push_back(a->curve.items[i].y);
    return y;
  };
  const std::vector<float> peak = curve(0);
  ASSERT_FALSE(peak.empty());
  for (int32_t key : {1, 2}) EXPECT_EQ(curve(key), peak) << key;
  const std::vector<float> mean = curve(3);
  ASSERT_EQ(mean.size(), peak.size());
  for (size_t i = 0; i < mean.size(); ++i) ASSERT_FLOAT_EQ(mean[i], peak[i] + 30.0f) << i;
}

TEST_F(TestMap, EachRegionIsSavedInAFileOfItsOwn) {
  // Three regions of 9, 8 and 7 points and one of 3 (too small for a file of its own).
  dm_free_data(&map);
  map.window = {0, 0, 12, 6};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  std::vector<std::vector<std::pair<int, int>>> regions = {
      {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
      {{5, 0}, {6, 0}, {7, 0}, {8, 0}, {5, 1}, {6, 1}, {7, 1}, {8, 1}},
      {{3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}},
      {{11, 2}, {11, 3}, {11, 4}}};
  for (int i = 0; i < 72; ++i) map.matrix[i] = kNoData;
  int32_t v = 100;
  for (const auto& r : regions)
    for (auto [x, y] : r) map.matrix[y * 12 + x] = v++;
  source->map_ = &map;
  at<SelPC>("P_REM_SURF_TYPE")->selectionKey(0);
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  TempDir dir;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  rt::CharString* answer = cell->saveEachData();
  EXPECT_EQ(answer, nullptr) << (answer ? answer->str() : "");
  // Read back, each file holds its region's points alone within the region's box.
  auto valid_points = [](const char* name) {
    swinfo sw{};
    dfAttr attr{};
    acmat ac{};
    datamat m{};
    dm_init_ac(&ac);
    dm_init_data(&m);
    std::vector<int32_t> values;
    if (df_read_data_file(name, &sw, &attr, &ac, &m) == 0)
      for (int i = 0; i < m.window.width * m.window.height; ++i)
        if (dm_valid(m.matrix[i])) values.push_back(m.matrix[i]);
    dm_free_ac(&ac);
    dm_free_data(&m);
    return values;
  };
  EXPECT_EQ(valid_points("area0.dat").size(), 27u);
  // Largest first.
  const std::vector<int32_t> firstRegion = {100, 101, 102, 103, 104, 105, 106, 107, 108};
  EXPECT_EQ(valid_points("area1.dat"), firstRegion);
  EXPECT_EQ(valid_points("area2.dat").size(), 8u);
  EXPECT_EQ(valid_points("area3.dat").size(), 7u);
  EXPECT_FALSE(std::ifstream("area4.dat").good());
  // Saved again over the same files: nobody agrees to replace them (without a screen the question
  // takes its safe answer), so each one is reported and none is written.
  for (int i = 0; i < 72; ++i)
    if (dm_valid(map.matrix[i])) map.matrix[i] += 1000;
  run();
  ASSERT_EQ(cell->dataValid(), 1);
  answer = cell->saveEachData();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(std::string(answer->str()),
            "area0.dat already exists. \narea1.dat already exists. \narea2.dat already exists. \n"
            "area3.dat already exists. ");
  answer->free();
  EXPECT_EQ(valid_points("area1.dat"), firstRegion);
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace test_map_cell_test

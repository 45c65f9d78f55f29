// The peaks/valleys and summits cells: features, summits and their statistics against scipy's
// labels and numpy (tools/areal_features_reference.py) and Gwyddion's grains
// (tools/gwyddion_areal_features.c), the small cases of bands, limits, areas, counts, cutoffs and
// sorting, the re-sort, the failures and the cell trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/app.h"
#include "cells/profile_support.h"
#include "cells/result_values.h"
#include "cells/roughness_waviness/areal_features.h"
#include "cells/stub_source.h"
#include "core/errors.h"
#include "core/map/map_statistics.h"
#include "core/record_alloc.h"
#include "model/cells/cell_tree_dump.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "support/counting_alloc.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "runtime/class_def.h"

namespace areal_features_test {

// Metres (15), square micrometres (47), pixels of 1 um (101, 107 as area, 108 per pixel) and
// counts of 1 nm (102); the slope unit (85) is passed through.
class AfConverter : public rt::Object {
  TS_OBJECT(AfConverter)
 public:
  bool sharable() const override { return true; }
  double convertFromTo(double v, int32_t from, int32_t to) const {
    auto scale = [](int32_t u) {
      switch (u) {
        case 47: return 1e-12;
        case 101: return 1e-6;
        case 102: return 1e-9;
        case 107: return 1e-12;
        case 108: return 1e12;
        default: return 1.0;
      }
    };
    return from == to ? v : v * scale(from) / scale(to);
  }
};

class AfApp : public App {
  TS_OBJECT(AfApp)
 public:
  double lateralRes() const { return 1e-6; }
};

TS_CLASS(AfConverter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convertFromTo));
TS_CLASS(AfApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("lateralRes", lateralRes));

namespace {

using namespace areal_features;

// The reference file: the map and the reference blocks by their header line.
struct Reference {
  int w = 0, h = 0;
  std::vector<int32_t> map;
  std::map<std::string, std::vector<std::vector<double>>> blocks;
  std::map<std::string, std::array<double, 4>> stats;
  Reference() {
    std::ifstream in(std::string(TS_TEST_DATA) + "/cells/areal_features.txt");
    std::string line, kind;
    in >> kind >> w >> h;
    map.resize(size_t(w) * h);
    for (int32_t& v : map) in >> v;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream s(line);
      s >> kind;
      if (kind == "features" || kind == "summits") {
        std::string a, b;
        int n = 0;
        s >> a;
        if (kind == "features") s >> b;
        s >> n;
        auto& rows = blocks[kind + " " + a + (b.empty() ? "" : " " + b)];
        for (int i = 0; i < n && std::getline(in, line); ++i) {
          std::istringstream r(line);
          std::vector<double> row;
          std::string t;
          while (r >> t) row.push_back(t == "nan" ? NAN : std::stod(t));
          rows.push_back(row);
        }
      } else {
        std::string key, t;
        int fields = kind == "stats" ? 3 : 1;
        key = kind;
        for (int i = 0; i < fields && s >> t; ++i) key += " " + t;
        std::array<double, 4> v{};
        for (double& x : v) s >> x;
        stats[key] = v;
      }
    }
  }
};

const Reference& reference() {
  static const Reference r;
  return r;
}

struct Map {
  datamat m{};
  Map(int w, int h, int32_t fill) {
    dm_init_data(&m);
    m.window = windowInfo{3, 5, int16_t(w), int16_t(h)};
    if (dm_alloc_data(&m)) std::abort();
    std::fill(m.matrix, m.matrix + size_t(w) * h, fill);
  }
  ~Map() { dm_free_data(&m); }
  int32_t& at(int x, int y) { return m.matrix[size_t(y) * m.window.width + x]; }
};

struct Features : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  AfApp* app = rt::make<AfApp>();
  AfConverter* cvt = rt::make<AfConverter>();
  StubSource* source = rt::make<StubSource>();
  PeaksValleysDC* pv = PeaksValleysDC::masterModelConverters(nullptr, app, cvt, cvt, cvt, cvt, cvt, cvt);
  SummitsDC* su = SummitsDC::masterModelConverters(nullptr, app, cvt, cvt, cvt, cvt, cvt, cvt);
  Features() {
    userAbortFlag = 0;
    for (DataCell* c : {static_cast<DataCell*>(pv), static_cast<DataCell*>(su)}) {
      c->dataSource(source);
      app->addChild(c);
    }
  }
  ~Features() override {
    app->freeChildren();
    source->free();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  NumPC* num(ArealFeatureCell* c, const char* ident) { return static_cast<NumPC*>(c->cell(ident)); }
  SelPC* sel(ArealFeatureCell* c, const char* ident) { return static_cast<SelPC*>(c->cell(ident)); }
  int32_t run(DataCell* c, datamat* m) {
    source->map_ = m;
    app->errorNum(0);
    userAbortFlag = 0;
    c->dataStale(1);
    c->requestData();
    return c->dataValid();
  }
  double result(DataCell* c, const char* path) {
    auto* n = static_cast<NumDC*>(c->lookupCell((std::string(c->identSTR()) + "/" + path).c_str()));
    EXPECT_NE(n, nullptr) << path;
    return n ? fresh_value(n) : kNoValue;
  }
  std::vector<double> values(const dbl_ary* a) { return std::vector<double>(a->items, a->items + a->count); }
};

// ---------------------------------------------------------------- against scipy and numpy

TEST_F(Features, PeaksAndValleysEqualScipyLabelsAndNumpyMeasures) {
  const Reference& ref = reference();
  Map m(ref.w, ref.h, 0);
  std::copy(ref.map.begin(), ref.map.end(), m.m.matrix);
  static_cast<BoolPC*>(pv->cell("P_CALC_EXTS"))->state(1);
  num(pv, "P_MAX_PEAKS_VALLEYS")->number(10000);
  for (int band : {4, 0}) {
    num(pv, "P_REFERENCE_BAND")->number(band * 1e-9);
    ASSERT_EQ(run(pv, &m.m), 1) << band;
    for (bool peaks : {true, false}) {
      const std::string kind = peaks ? "peaks" : "valleys";
      const auto& rows = ref.blocks.at("features " + kind + " " + std::to_string(band));
      ASSERT_EQ(peaks ? int(pv->nPeaks()) : pv->nValleys(), int(rows.size())) << kind << band;
      // The features as tuples in one canonical order: area, height, mean, slope, then the rest.
      using Row = std::vector<double>;
      std::vector<Row> got;
      const pvRegionList* list = peaks ? pv->peaksList() : pv->valleysList();
      uint32_t points = 0;
      for (uint32_t i = 0; i < list->count; ++i) {
        const pvRegionInfo& f = list->items[i];
        points += f.area;
        got.push_back({double(f.area), double(f.height), double(f.mean), f.slope == kNoData ? -1.0 : f.slope,
                       f.max_ext, f.min_ext, f.angle, double(f.x), double(f.y)});
      }
      std::vector<Row> want;
      uint32_t wantPoints = 0;
      for (const Row& r : rows) {
        want.push_back({r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[0], r[1]});
        wantPoints += uint32_t(r[2]);
      }
      // Each reference feature matches one feature of the cell, exactly in area, height, mean and
      // slope, and in position where the reference's extreme is unique.
      auto matches = [](const Row& g, const Row& w) {
        for (int k = 0; k < 4; ++k)
          if (g[size_t(k)] != w[size_t(k)]) return false;
        if (std::fabs(g[4] - w[4]) > 1e-4 || std::fabs(g[5] - w[5]) > 1e-3) return false;
        if (!std::isnan(w[6]) && std::fabs(g[6] - w[6]) > 1e-3) return false;
        return w[7] < 0 || (g[7] == w[7] && g[8] == w[8]);
      };
      // Rows with a known position first, so that no other row takes their feature.
      std::stable_partition(want.begin(), want.end(), [](const Row& w) { return w[7] >= 0; });
      for (const Row& w : want) {
        auto it = std::find_if(got.begin(), got.end(), [&](const Row& g) { return matches(g, w); });
        EXPECT_NE(it, got.end()) << kind << " " << band << ": no feature of area " << w[0] << " at " << w[7]
                                 << ", " << w[8];
        if (it != got.end()) got.erase(it);
      }
      // The map of the kept features holds the source heights at exactly their points.
      const datamat* fm = peaks ? pv->peaksMat() : pv->valleysMat();
      int32_t valid = 0;
      ASSERT_EQ(mt_count_valid(fm, nullptr, &valid), 0);
      EXPECT_EQ(uint32_t(valid), wantPoints);
      EXPECT_EQ(points, wantPoints);
      for (int i = 0; i < ref.w * ref.h; ++i) {
        if (fm->matrix[i] != kNoData) {
          ASSERT_EQ(fm->matrix[i], ref.map[size_t(i)]) << i;
        }
      }
      // Each histogram counts the measure it is named for: the values its own source and selector
      // hand it are the reference's column of that measure.
      const struct {
        const char* path;
        size_t column;  // of the reference rows: area, height, mean
      } hists[] = {{peaks ? "D_PEAKS_HISTOS/D_PEAK_AREA_HIST" : "D_VALLEYS_HISTOS/D_VALLEY_AREA_HIST", 2},
                   {peaks ? "D_PEAKS_HISTOS/D_PEAK_HGT_HIST" : "D_VALLEYS_HISTOS/D_VALLEY_HGT_HIST", 3},
                   {peaks ? "D_PEAKS_HISTOS/D_PEAK_M_HGT_HIST" : "D_VALLEYS_HISTOS/D_VALLEY_M_HGT_HIST", 4}};
      for (const auto& hs : hists) {
        auto* h = static_cast<DataCell*>(pv->lookupCell((std::string(pv->identSTR()) + "/" + hs.path).c_str()));
        ASSERT_NE(h, nullptr) << hs.path;
        ASSERT_TRUE(h->dataSource() && h->dataSource()->respondsTo(h->dataSelector())) << hs.path;
        std::vector<double> got = values(static_cast<const dbl_ary*>(h->dataSource()->perform(h->dataSelector()).ptr()));
        std::vector<double> wantColumn;
        for (const Row& r : rows) wantColumn.push_back(r[hs.column]);
        std::sort(got.begin(), got.end());
        std::sort(wantColumn.begin(), wantColumn.end());
        EXPECT_EQ(got, wantColumn) << kind << " " << band << " " << hs.path;
      }
      // The statistics of the measures, published by the result groups.
      const char* group = peaks ? "D_PEAKS_RESULTS/" : "D_VALLES_RESULTS/";
      const struct {
        const char* name;
        const char* path;
      } measures[] = {{"area", peaks ? "D_PEAK_AREA/D_%s_PEAK_AREA" : "D_VALLEY_AREA/D_%s_VALLEY_AREA"},
                      {"height", peaks ? "D_PEAK_HGT/D_%s_PEAK_HGT" : "D_VALLEY_HGT/D_%s_VALLEY_HGT"},
                      {"mean", peaks ? "D_PEAK_MEAN/D_%s_PEAK_MEAN" : "D_VALLEY_MEAN/D_%s_VALLEY_MEAN"},
                      {"slope", peaks ? "D_PEAK_SLOPE/D_%s_PEAK_SLOPE" : "D_VALLEY_SLOPE/D_%s_VALLEY_SLOPE"}};
      for (const auto& ms : measures) {
        const auto& s = ref.stats.at("stats " + kind + " " + std::to_string(band) + " " + ms.name);
        const char* stat[4] = {"MAX", "MIN", "MEAN", "RMS"};
        for (int k = 0; k < 4; ++k) {
          char path[96];
          std::snprintf(path, sizeof path, ms.path, stat[k]);
          EXPECT_NEAR(result(pv, (std::string(group) + path).c_str()), s[size_t(k)], 1e-9 * (1 + std::fabs(s[size_t(k)])))
              << kind << band << path;
        }
      }
    }
  }
}

// The two tables: nine columns of the units, width and decimals their measure calls for, each row
// the feature of that row of the sorted list, the aspect its length over its width.
TEST_F(Features, StatisticsTablesMirrorTheSortedFeatures) {
  const Reference& ref = reference();
  Map m(ref.w, ref.h, 0);
  std::copy(ref.map.begin(), ref.map.end(), m.m.matrix);
  static_cast<BoolPC*>(pv->cell("P_CALC_EXTS"))->state(1);
  num(pv, "P_MAX_PEAKS_VALLEYS")->number(10000);
  num(pv, "P_REFERENCE_BAND")->number(4e-9);
  ASSERT_EQ(run(pv, &m.m), 1);
  const struct {
    const char* label;
    int32_t units;  // 0: none
  } columns[] = {{"Height", 102}, {"Mean", 102}, {"Area", 107},    {"Slope", 85},  {"X", 101},
                 {"Y", 101},      {"Max Ext", 101}, {"Min Ext", 101}, {"Aspect", 0}};
  for (bool peaks : {true, false}) {
    auto* table = static_cast<DataCell*>(pv->lookupCell(peaks ? "D_PEAKS_VALLEYS/D_PEAKS_STATS" : "D_PEAKS_VALLEYS/D_VALLEYS_STATS"));
    ASSERT_NE(table, nullptr);
    table->dataStale(1);
    table->requestData();
    EXPECT_EQ(table->dataValid(), 1);
    EXPECT_EQ(table->dataStale(), 0);
    const pvRegionList* list = peaks ? pv->peaksList() : pv->valleysList();
    ASSERT_GT(list->count, 2u);
    ASSERT_EQ(int(table->children()->size()), 9);
    for (int c = 0; c < 9; ++c) {
      auto* col = static_cast<NumDC*>(table->children()->at(c));
      const std::string what = std::string(peaks ? "peaks " : "valleys ") + columns[c].label;
      EXPECT_STREQ(col->labelSTR(), columns[c].label) << what;
      EXPECT_EQ(col->internalUnits(), columns[c].units) << what;
      EXPECT_EQ(col->unitsConverter() != nullptr, columns[c].units != 0) << what;
      EXPECT_EQ(col->defaultWidth(), 7) << what;
      EXPECT_EQ(col->defaultPrec(), 2) << what;
      ASSERT_TRUE(col->dataSource() && col->dataSource()->respondsTo(col->dataSelector())) << what;
      const auto* a = static_cast<const dbl_ary*>(col->dataSource()->perform(col->dataSelector()).ptr());
      ASSERT_NE(a, nullptr) << what;
      ASSERT_EQ(uint32_t(a->count), list->count) << what;
      for (uint32_t i = 0; i < list->count; ++i) {
        const pvRegionInfo& f = list->items[i];
        const double want[9] = {double(f.height), double(f.mean), double(f.area),
                                f.slope == kNoData ? kNoValue : double(f.slope), double(f.x), double(f.y),
                                double(f.max_ext), double(f.min_ext), double(f.max_ext) / double(f.min_ext)};
        if (std::isfinite(want[c])) {
          EXPECT_NEAR(a->items[i], want[c], 1e-5 * (1 + std::fabs(want[c]))) << what << " row " << i;
        } else {
          EXPECT_EQ(a->items[i], want[c]) << what << " row " << i;
        }
      }
    }
  }
  // The tables hold no result of their own: with their source no longer valid, neither are they.
  ASSERT_EQ(run(pv, nullptr), 0);
  for (const char* path : {"D_PEAKS_VALLEYS/D_PEAKS_STATS", "D_PEAKS_VALLEYS/D_VALLEYS_STATS"}) {
    auto* table = static_cast<DataCell*>(pv->lookupCell(path));
    table->dataStale(1);
    table->requestData();
    EXPECT_EQ(table->dataValid(), 0) << path;
  }
}

// Each column converts with the converter of its measure that the peaks and valleys cell was
// given (the linear one goes unused), and the tables open in the statistics window.
TEST_F(Features, StatisticsTablesTakeTheCellsConverters) {
  AfConverter* c[6];
  for (AfConverter*& k : c) k = rt::make<AfConverter>();
  enum { kLateral, kLinear, kHeight, kSlope, kArea, kInvArea };
  PeaksValleysDC* own = PeaksValleysDC::masterModelConverters(nullptr, app, c[kLateral], c[kLinear], c[kHeight],
                                                              c[kSlope], c[kArea], c[kInvArea]);
  ASSERT_NE(own, nullptr);
  app->addChild(own);
  const rt::Object* want[9] = {c[kHeight],  c[kHeight],  c[kArea],    c[kSlope], c[kLateral],
                               c[kLateral], c[kLateral], c[kLateral], nullptr};
  for (const char* path : {"D_PEAKS_VALLEYS/D_PEAKS_STATS", "D_PEAKS_VALLEYS/D_VALLEYS_STATS"}) {
    auto* table = static_cast<DataCell*>(own->lookupCell(path));
    ASSERT_NE(table, nullptr) << path;
    EXPECT_EQ(table->configClass(), rt::class_named("AdvTxtStatsVwCfg")) << path;
    ASSERT_EQ(int(table->children()->size()), 9) << path;
    for (int k = 0; k < 9; ++k) {
      auto* col = static_cast<NumDC*>(table->children()->at(k));
      EXPECT_EQ(col->unitsConverter(), want[k]) << path << " " << col->labelSTR();
    }
  }
  // The summary results and the statistics groups take the converter of their unit.
  const std::pair<const char*, int> results[] = {
      {"D_PEAK_AREA", kArea},     {"D_PEAK_DENSITY", kInvArea},     {"D_PEAK_SPACING", kLateral},
      {"D_VALLEY_AREA", kArea},   {"D_VALLEY_DENSITY", kInvArea},   {"D_VALLEY_SPACING", kLateral},
      {"D_PEAKS_RESULTS/D_PEAK_HGT/D_MAX_PEAK_HGT", kHeight},       {"D_PEAKS_RESULTS/D_PEAK_MEAN/D_MIN_PEAK_MEAN", kHeight},
      {"D_PEAKS_RESULTS/D_PEAK_AREA/D_MEAN_PEAK_AREA", kArea},      {"D_PEAKS_RESULTS/D_PEAK_SLOPE/D_RMS_PEAK_SLOPE", kSlope},
      {"D_VALLES_RESULTS/D_VALLEY_HGT/D_RMS_VALLEY_HGT", kHeight},  {"D_VALLES_RESULTS/D_VALLEY_MEAN/D_MAX_VALLEY_MEAN", kHeight},
      {"D_VALLES_RESULTS/D_VALLEY_AREA/D_MIN_VALLEY_AREA", kArea},  {"D_VALLES_RESULTS/D_VALLEY_SLOPE/D_MEAN_VALLEY_SLOPE", kSlope},
  };
  for (const auto& [path, k] : results) {
    auto* n = static_cast<NumDC*>(own->lookupCell((std::string("D_PEAKS_VALLEYS/") + path).c_str()));
    ASSERT_NE(n, nullptr) << path;
    EXPECT_EQ(n->unitsConverter(), c[k]) << path;
  }
  // The peak-to-valley group of the source map, in no menu, is the cell's own and reads its record.
  auto* pvGroup = static_cast<DataCell*>(own->lookupCell("D_PEAKS_VALLEYS/D_PV_ATTR"));
  ASSERT_NE(pvGroup, nullptr);
  EXPECT_EQ(static_cast<DataCell*>(own->peakvalDC()), pvGroup);
  EXPECT_EQ(pvGroup->dataSelector(), rt::Sel(rt::sel<"pvInfo">));
  EXPECT_EQ(pvGroup->menuKey(), 0);
  // The summit table the same way: heights, the mean and the radius by the height converter, the
  // slope by the slope one, the position by the lateral one.
  SummitsDC* summits = SummitsDC::masterModelConverters(nullptr, app, c[kLateral], c[kLinear], c[kHeight], c[kSlope],
                                                        c[kArea], c[kInvArea]);
  ASSERT_NE(summits, nullptr);
  app->addChild(summits);
  auto* table = static_cast<DataCell*>(summits->lookupCell("D_SUMMITS/D_SUMMITS_STATS"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->configClass(), rt::class_named("AdvTxtStatsVwCfg"));
  const rt::Object* wantSummits[6] = {c[kHeight], c[kHeight], c[kSlope], c[kHeight], c[kLateral], c[kLateral]};
  ASSERT_EQ(int(table->children()->size()), 6);
  for (int k = 0; k < 6; ++k) {
    auto* col = static_cast<NumDC*>(table->children()->at(k));
    EXPECT_EQ(col->unitsConverter(), wantSummits[k]) << col->labelSTR();
  }
  app->freeChildren();
  for (AfConverter* k : c) k->free();
}

TEST_F(Features, SummitsEqualNumpyMaxima) {
  const Reference& ref = reference();
  Map m(ref.w, ref.h, 0);
  std::copy(ref.map.begin(), ref.map.end(), m.m.matrix);
  num(su, "P_THRESHOLD")->number(2e-9);
  ASSERT_EQ(run(su, &m.m), 1);
  const auto& rows = ref.blocks.at("summits 2");
  ASSERT_EQ(su->nSummits(), rows.size());
  std::vector<std::array<double, 6>> got, want;
  const dbl_ary* a[6] = {su->array(uX), su->array(uY), su->array(uHgt), su->array(uMean), su->array(uSlope),
                         su->array(uRadCurv)};
  for (uint32_t i = 0; i < su->nSummits(); ++i)
    got.push_back({a[0]->items[i], a[1]->items[i], a[2]->items[i], a[3]->items[i], a[4]->items[i], a[5]->items[i]});
  for (const auto& r : rows) want.push_back({r[0], r[1], r[2], r[3], r[4], r[5]});
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  for (size_t i = 0; i < want.size(); ++i) {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(got[i][size_t(k)], want[i][size_t(k)]) << i << " " << k;
    EXPECT_NEAR(got[i][5], want[i][5], 1e-6 * want[i][5]) << i;
  }
  // Default order: height decreasing.
  for (uint32_t i = 1; i < su->nSummits(); ++i) EXPECT_GE(a[2]->items[i - 1], a[2]->items[i]);
  const struct {
    const char* name;
    const char* path;
  } measures[] = {{"height", "D_PEAKS_RESULTS/D_HGT/D_%s_SUMMIT_HGT"},
                  {"mean", "D_PEAKS_RESULTS/D_MEAN/D_%s_SUMMIT_MEAN"},
                  {"slope", "D_PEAKS_RESULTS/D_SLOPE/D_%s_SUMMIT_SLOPE"},
                  {"radius", "D_PEAKS_RESULTS/D_RADCURV/D_%s_SUMMIT_RADCURV"}};
  for (const auto& ms : measures) {
    const auto& s = ref.stats.at(std::string("summit_stats ") + ms.name);
    const char* stat[4] = {"MAX", "MIN", "MEAN", "RMS"};
    for (int k = 0; k < 4; ++k) {
      char path[96];
      std::snprintf(path, sizeof path, ms.path, stat[k]);
      EXPECT_NEAR(result(su, path), s[size_t(k)], 1e-6 * (1 + std::fabs(s[size_t(k)]))) << path;
    }
  }
  // The table shows the sorted arrays, the first row the highest summit.
  auto* height = static_cast<Num1DC*>(su->lookupCell("D_SUMMITS/D_SUMMITS_STATS/D_HEIGHT"));
  ASSERT_NE(height, nullptr);
  height->requestData();
  ASSERT_EQ(height->nValues(), int32_t(rows.size()));
  EXPECT_EQ(height->valueAt(0), ref.stats.at("summit_stats height")[0]);
}

// Bumps that touch nowhere: the counts, areas and heights of Gwyddion's grains of the same masks
// (tools/gwyddion_areal_features.c).
TEST_F(Features, PeaksAndValleysEqualGwyddionsGrains) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/areal_features_separate.txt");
  std::string word;
  int w = 0, h = 0;
  in >> word >> w >> h;
  ASSERT_EQ(word, "map");
  Map m(w, h, 0);
  for (int i = 0; i < w * h; ++i) in >> m.m.matrix[i];
  std::ifstream gwy(std::string(TS_TEST_DATA) + "/cells/gwyddion_areal_features.txt");
  std::string kind;
  int band = 0, n = 0, blocks = 0;
  while (gwy >> word >> kind >> band >> n) {
    ASSERT_EQ(word, "gwy_grains");
    std::vector<std::pair<double, double>> want(static_cast<size_t>(n));
    for (auto& [area, height] : want) gwy >> area >> height;
    num(pv, "P_REFERENCE_BAND")->number(band * 1e-9);
    ASSERT_EQ(run(pv, &m.m), 1);
    const bool peaks = kind == "peaks";
    const dbl_ary* areas = pv->array(peaks, kArea);
    const dbl_ary* heights = pv->array(peaks, kHgt);
    std::vector<std::pair<double, double>> got;
    for (int i = 0; i < areas->count; ++i) got.emplace_back(areas->items[i], heights->items[i]);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << kind << " " << band;
    ++blocks;
  }
  EXPECT_EQ(blocks, 4);
}

// ---------------------------------------------------------------- small cases

// One point of height h in a map without data elsewhere: a peak, a valley or neither by band.
TEST_F(Features, BandsDecideWhichPointsArePeaksOrValleys) {
  const struct {
    int band, height, peaks, valleys;
  } cases[] = {{0, 0, 1, 0}, {0, -1, 0, 1}, {4, 2, 1, 0}, {4, 1, 0, 0}, {4, -3, 0, 1},
               {4, -2, 0, 0}, {5, 3, 1, 0}, {5, 2, 0, 0}, {5, -4, 0, 1}, {5, -3, 0, 0}};
  for (const auto& c : cases) {
    Map m(5, 5, kNoData);
    m.at(2, 2) = c.height;
    num(pv, "P_REFERENCE_BAND")->number(c.band * 1e-9);
    ASSERT_EQ(run(pv, &m.m), 1) << c.band << " " << c.height;
    EXPECT_EQ(int(pv->nPeaks()), c.peaks) << c.band << " " << c.height;
    EXPECT_EQ(pv->nValleys(), c.valleys) << c.band << " " << c.height;
    EXPECT_EQ(app->errorNum(), 0);
  }
}

TEST_F(Features, ConnectionLimitsAndAreas) {
  // Two points meeting at a corner are two peaks.
  {
    Map m(6, 6, kNoData);
    m.at(1, 1) = m.at(2, 2) = 10;
    ASSERT_EQ(run(pv, &m.m), 1);
    EXPECT_EQ(pv->nPeaks(), 2u);
  }
  // An upper limit below a top cuts the top out; the ring left is one peak.
  {
    Map m(7, 7, kNoData);
    for (int y = 2; y <= 4; ++y)
      for (int x = 2; x <= 4; ++x) m.at(x, y) = 5;
    m.at(3, 3) = 10;
    num(pv, "P_PEAK_LIMIT")->number(8e-9);
    ASSERT_EQ(run(pv, &m.m), 1);
    ASSERT_EQ(pv->nPeaks(), 1u);
    EXPECT_EQ(pv->peaksList()->items[0].area, 8u);
    EXPECT_EQ(pv->peaksList()->items[0].height, 5);
    EXPECT_EQ(pv->peaksMat()->matrix[3 * 7 + 3], kNoData);
    EXPECT_TRUE(pv->cell("A_PEAK_LIMIT")->dataValid());
    EXPECT_FALSE(pv->cell("A_VALLEY_LIMIT")->dataValid());
    num(pv, "P_PEAK_LIMIT")->number(kNoValue);
  }
  // The valley upper limit cuts the bottom out the same way: a pit of -10 in a ring of -5 with
  // the limit at -8 leaves the ring.
  {
    Map m(7, 7, kNoData);
    for (int y = 2; y <= 4; ++y)
      for (int x = 2; x <= 4; ++x) m.at(x, y) = -5;
    m.at(3, 3) = -10;
    num(pv, "P_VALLEY_LIMIT")->number(-8e-9);
    ASSERT_EQ(run(pv, &m.m), 1);
    ASSERT_EQ(pv->nValleys(), 1);
    EXPECT_EQ(pv->valleysList()->items[0].area, 8u);
    EXPECT_EQ(pv->valleysList()->items[0].height, -5);
    num(pv, "P_VALLEY_LIMIT")->number(kNoValue);
  }
  // Blobs of 1, 6 and 12 points; area limits in square micrometres (1 per pixel here).
  Map m(20, 6, kNoData);
  m.at(0, 0) = 9;
  for (int x = 3; x < 9; ++x) m.at(x, 1) = 9;
  for (int x = 10; x < 16; ++x) m.at(x, 2) = m.at(x, 3) = 9;
  const struct {
    double lo, hi;
    std::vector<double> areas;  // decreasing
  } limits[] = {{0, 0, {12, 6, 1}}, {10, 5, {6}}, {5, 10, {6}}, {5, 0, {12, 6}}, {1, 0, {12, 6, 1}}};
  sel(pv, "P_SORT_KEY")->selectionKey(2);
  for (const auto& l : limits) {
    num(pv, "P_MIN_PV_AREA")->number(l.lo);
    num(pv, "P_MAX_PV_AREA")->number(l.hi);
    ASSERT_EQ(run(pv, &m.m), 1) << l.lo << " " << l.hi;
    EXPECT_EQ(values(pv->array(true, kArea)), l.areas) << l.lo << " " << l.hi;
    EXPECT_EQ(num(pv, "A_MIN_PV_AREA")->number(), std::min(l.lo, l.hi ? l.hi : l.lo));
  }
}

TEST_F(Features, ParameterLimitsAndStartingValues) {
  // The count runs from 1 to 10000 and starts at 2000; the band, the peak limits and the areas
  // are at least 0; the valley limits at most 0.
  EXPECT_EQ(num(pv, "P_MAX_PEAKS_VALLEYS")->minNumber(), 1);
  EXPECT_EQ(num(pv, "P_MAX_PEAKS_VALLEYS")->maxNumber(), 10000);
  EXPECT_EQ(num(pv, "P_MAX_PEAKS_VALLEYS")->number(), 2000);
  for (const char* id : {"P_REFERENCE_BAND", "P_PEAK_LIMIT", "P_PEAK_LOWER_LIMIT", "P_MIN_PV_AREA", "P_MAX_PV_AREA"})
    EXPECT_EQ(num(pv, id)->minNumber(), 0) << id;
  for (const char* id : {"P_VALLEY_LIMIT", "P_VALLEY_LOWER_LIMIT"}) EXPECT_EQ(num(pv, id)->maxNumber(), 0) << id;
  for (const char* id : {"P_PEAK_LIMIT", "P_PEAK_LOWER_LIMIT", "P_VALLEY_LIMIT", "P_VALLEY_LOWER_LIMIT"})
    EXPECT_EQ(num(pv, id)->number(), kNoValue) << id;
}

TEST_F(Features, MaximumCountIsALimit) {
  Map m(9, 3, 0);
  for (int x : {0, 2, 4, 6}) m.at(x, 1) = 20 + x;
  num(pv, "P_MAX_PEAKS_VALLEYS")->number(3);
  num(pv, "P_REFERENCE_BAND")->number(4e-9);
  EXPECT_EQ(run(pv, &m.m), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_TOO_MANY_PEAKS_OR_VALLEYS));
  EXPECT_STREQ(messageText(app->errorNum()), " Too many peaks or valleys. ");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_FALSE(pv->cell("A_MAX_PEAKS_VALLEYS")->dataValid());
  m.at(6, 1) = 0;
  ASSERT_EQ(run(pv, &m.m), 1);
  EXPECT_EQ(pv->nPeaks(), 3u);
  EXPECT_EQ(num(pv, "A_MAX_PEAKS_VALLEYS")->number(), 3);
  // Peaks and no valley: the valley results have no value, the peak results are complete.
  EXPECT_EQ(result(pv, "D_N_VALLEYS"), 0);
  for (const char* p : {"D_VALLEY_AREA", "D_VALLEY_DENSITY", "D_VALLEY_SPACING", "D_VALLES_RESULTS/D_VALLEY_HGT/D_MAX_VALLEY_HGT",
                        "D_VALLES_RESULTS/D_VALLEY_SLOPE/D_RMS_VALLEY_SLOPE"})
    EXPECT_EQ(result(pv, p), kNoValue) << p;
  EXPECT_EQ(result(pv, "D_PEAK_AREA"), 3);
  EXPECT_EQ(result(pv, "D_PEAKS_RESULTS/D_PEAK_HGT/D_MAX_PEAK_HGT"), 24);
  EXPECT_EQ(result(pv, "D_PEAKS_RESULTS/D_PEAK_AREA/D_MEAN_PEAK_AREA"), 1);
}

// Units, widths and decimals of the summary results, as a results table shows them.
TEST_F(Features, SummaryResultsFormats) {
  struct Row {
    const char* path;
    int32_t units;
    int width, prec, internal;
    char type;
  };
  const Row rows[] = {
      {"D_N_PEAKS", 0, 5, 0, 0, 'i'},           {"D_N_VALLEYS", 0, 5, 0, 0, 'i'},
      {"D_PEAK_AREA", 107, 7, 2, 6, 'd'},       {"D_PEAK_DENSITY", 108, 7, 2, 6, 'd'},
      {"D_PEAK_SPACING", 101, 7, 4, 0, 'd'},    {"D_VALLEY_AREA", 107, 7, 2, 6, 'd'},
      {"D_VALLEY_DENSITY", 108, 7, 2, 6, 'd'},  {"D_VALLEY_SPACING", 101, 7, 4, 0, 'd'},
  };
  for (const Row& r : rows) {
    auto* n = static_cast<NumDC*>(pv->lookupCell((std::string("D_PEAKS_VALLEYS/") + r.path).c_str()));
    ASSERT_NE(n, nullptr) << r.path;
    EXPECT_EQ(n->internalUnits(), r.units) << r.path;
    EXPECT_EQ(n->unitsConverter() != nullptr, r.units != 0) << r.path;
    EXPECT_EQ(n->defaultWidth(), r.width) << r.path;
    EXPECT_EQ(n->defaultPrec(), r.prec) << r.path;
    EXPECT_EQ(n->internalPrec(), r.internal) << r.path;
    EXPECT_EQ(n->dataType(), r.type) << r.path;
  }
  // Every statistic: its group's unit, 7 wide with 2 decimals, read from the features cell.
  const std::pair<const char*, int32_t> groups[] = {
      {"D_PEAKS_RESULTS/D_PEAK_HGT", 102},    {"D_PEAKS_RESULTS/D_PEAK_MEAN", 102},
      {"D_PEAKS_RESULTS/D_PEAK_AREA", 107},   {"D_PEAKS_RESULTS/D_PEAK_SLOPE", 85},
      {"D_VALLES_RESULTS/D_VALLEY_HGT", 102}, {"D_VALLES_RESULTS/D_VALLEY_MEAN", 102},
      {"D_VALLES_RESULTS/D_VALLEY_AREA", 107}, {"D_VALLES_RESULTS/D_VALLEY_SLOPE", 85},
  };
  for (const auto& [path, units] : groups) {
    auto* g = static_cast<DataCell*>(pv->lookupCell((std::string("D_PEAKS_VALLEYS/") + path).c_str()));
    ASSERT_NE(g, nullptr) << path;
    ASSERT_EQ(int(g->children()->size()), 4) << path;
    for (int i = 0; i < 4; ++i) {
      auto* n = static_cast<NumDC*>(g->children()->at(i));
      EXPECT_EQ(n->internalUnits(), units) << path << " " << i;
      EXPECT_NE(n->unitsConverter(), nullptr) << path << " " << i;
      EXPECT_EQ(n->defaultWidth(), 7) << path << " " << i;
      EXPECT_EQ(n->defaultPrec(), 2) << path << " " << i;
      EXPECT_EQ(n->dataType(), 'd') << path << " " << i;
      EXPECT_EQ(n->dataSource(), pv) << path << " " << i;
    }
  }
}

TEST_F(Features, DensityAndSpacing) {
  Map m(40, 25, 0);  // 1000 valid points
  for (int i = 0; i < 20; ++i) m.at(2 * (i % 10) + 5, 2 * (i / 10) + 5) = 30;
  num(pv, "P_REFERENCE_BAND")->number(4e-9);
  ASSERT_EQ(run(pv, &m.m), 1);
  // The density is formed in single precision: 20 / 1000 as a float.
  EXPECT_DOUBLE_EQ(result(pv, "D_PEAK_DENSITY"), double(20.0f / 1000.0f));
  EXPECT_NEAR(result(pv, "D_PEAK_SPACING"), std::sqrt(50.0), 1e-6);
  Map s(40, 25, 0);
  for (int i = 0; i < 10; ++i) s.at(3 * i + 4, 10) = 30;
  ASSERT_EQ(run(su, &s.m), 1);
  EXPECT_EQ(result(su, "D_N_SUMMITS"), 10);
  EXPECT_NEAR(result(su, "D_SUMMIT_DENSITY"), 0.01, 1e-9);
  EXPECT_NEAR(result(su, "D_SUMMIT_SPACING"), 10, 1e-6);
}

TEST_F(Features, SortOrdersAndTheReSort) {
  // Valleys of depths -10, -30, -20 and peaks sharing columns.
  Map m(9, 6, 0);
  m.at(1, 1) = -10, m.at(4, 1) = -30, m.at(7, 1) = -20;
  m.at(1, 3) = 50, m.at(1, 5) = 40, m.at(5, 3) = 45, m.at(5, 5) = 42, m.at(8, 4) = 41;
  num(pv, "P_REFERENCE_BAND")->number(4e-9);
  sel(pv, "P_SORT_DIR")->selectionKey(1);
  ASSERT_EQ(run(pv, &m.m), 1);
  EXPECT_EQ(values(pv->array(false, kHgt)), (std::vector<double>{-30, -20, -10}));
  EXPECT_EQ(values(pv->array(true, kHgt)), (std::vector<double>{50, 45, 42, 41, 40}));
  const int32_t searches = pv->searches();
  sel(pv, "P_SORT_DIR")->selectionKey(0);
  ASSERT_EQ(run(pv, &m.m), 1);
  EXPECT_EQ(values(pv->array(false, kHgt)), (std::vector<double>{-10, -20, -30}));
  // X increasing, then decreasing: exactly reversed, the equal columns too.
  sel(pv, "P_SORT_KEY")->selectionKey(6);
  ASSERT_EQ(run(pv, &m.m), 1);
  std::vector<std::vector<double>> up;
  for (int a = 0; a < kArrays; ++a) up.push_back(values(pv->array(true, Array(a))));
  sel(pv, "P_SORT_DIR")->selectionKey(1);
  ASSERT_EQ(run(pv, &m.m), 1);
  for (int a = 0; a < kArrays; ++a) {
    std::vector<double> down = values(pv->array(true, Array(a)));
    std::reverse(down.begin(), down.end());
    EXPECT_EQ(down, up[size_t(a)]) << a;
  }
  // Only the order changed: no search ran, and a fresh cell searching with the same settings
  // gives the same arrays, statistics and attributes.
  EXPECT_EQ(pv->searches(), searches);
  PeaksValleysDC* fresh = PeaksValleysDC::masterModelConverters(nullptr, app, cvt, cvt, cvt, cvt, cvt, cvt);
  fresh->dataSource(source);
  app->addChild(fresh);
  static_cast<NumPC*>(fresh->cell("P_REFERENCE_BAND"))->number(4e-9);
  static_cast<SelPC*>(fresh->cell("P_SORT_KEY"))->selectionKey(6);
  static_cast<SelPC*>(fresh->cell("P_SORT_DIR"))->selectionKey(1);
  ASSERT_EQ(run(fresh, &m.m), 1);
  for (bool peaks : {true, false})
    for (int a = 0; a < kArrays; ++a)
      EXPECT_EQ(values(fresh->array(peaks, Array(a))), values(pv->array(peaks, Array(a)))) << a;
  for (bool peaks : {true, false})
    for (int s = 0; s < kMeasures; ++s)
      for (int k = 0; k < kStats; ++k)
        EXPECT_EQ(fresh->stat(peaks, Measure(s), Stat(k)), pv->stat(peaks, Measure(s), Stat(k)));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fresh->total(i), pv->total(i)) << i;
  for (const char* a : {"A_SORT_KEY", "A_SORT_DIR", "A_REFERENCE_BAND", "A_MAX_PEAKS_VALLEYS", "A_MIN_PV_AREA"}) {
    EXPECT_EQ(fresh->cell(a)->dataValid(), pv->cell(a)->dataValid()) << a;
    EXPECT_TRUE(pv->cell(a)->dataValid()) << a;
  }
  // Any other parameter searches again.
  num(pv, "P_MIN_PV_AREA")->number(1);
  ASSERT_EQ(run(pv, &m.m), 1);
  EXPECT_EQ(pv->searches(), searches + 1);
}

TEST_F(Features, SummitThresholdCutoffsAndLimit) {
  // Five summits of heights 10..50, 2 counts above their neighbours, and a sixth 1 count above.
  Map m(24, 5, 0);
  for (int i = 0; i < 5; ++i) {
    const int x = 2 + 4 * i;
    m.at(x, 2) = 10 * (i + 1);
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) m.at(x + dx, 2 + dy) = 10 * (i + 1) - 2;
  }
  m.at(22, 2) = 1;
  const struct {
    double threshold;
    int mode;
    double rel, abs;
    std::vector<double> heights;  // decreasing
  } cases[] = {{1e-9, 1, 100, 0, {50, 40, 30, 20, 10}},  {0.2e-9, 1, 100, 0, {50, 40, 30, 20, 10}},
               {1e-9, 1, 50, 0, {20, 10}},               {1e-9, 0, 50, 25e-9, {50, 40, 30}},
               {2e-9, 1, 100, 0, {}},                    {1e-9, 1, 0, 0, {}}};
  for (const auto& c : cases) {
    num(su, "P_THRESHOLD")->number(c.threshold);
    sel(su, "P_CUTOFF_MODE")->selectionKey(c.mode);
    num(su, "P_REL_CUTOFF")->number(c.rel);
    num(su, "P_ABS_CUTOFF")->number(c.abs);
    // None kept is an answer: 0 summits, statistics without value, no message.
    ASSERT_EQ(run(su, &m.m), 1) << c.threshold << " " << c.rel;
    EXPECT_EQ(app->errorNum(), 0);
    EXPECT_EQ(values(su->array(uHgt)), c.heights) << c.threshold << " " << c.rel << " " << c.abs;
    EXPECT_EQ(result(su, "D_N_SUMMITS"), double(c.heights.size()));
    if (c.heights.empty()) {
      EXPECT_EQ(result(su, "D_SUMMIT_DENSITY"), kNoValue);
      EXPECT_EQ(result(su, "D_PEAKS_RESULTS/D_HGT/D_MAX_SUMMIT_HGT"), kNoValue);
    }
  }
  num(su, "P_REL_CUTOFF")->number(100);
  sel(su, "P_CUTOFF_MODE")->selectionKey(1);
  num(su, "P_MAX_SUMMITS")->number(1);
  EXPECT_EQ(run(su, &m.m), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_TOO_MANY_SUMMITS));
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_FALSE(su->cell("A_MAX_SUMMITS")->dataValid());
}

// The stated edges of the summit parameters and of the search they drive, each just inside, on
// and just outside.
TEST_F(Features, SummitEdges) {
  // The parameters' limits: a value outside is refused and the previous one stays.
  const struct {
    const char* ident;
    double prior, value, want;
  } limits[] = {{"P_MAX_SUMMITS", 5000, 1, 1},         {"P_MAX_SUMMITS", 5000, 0, 5000},
                {"P_MAX_SUMMITS", 5000, 50000, 50000}, {"P_MAX_SUMMITS", 5000, 50001, 5000},
                {"P_THRESHOLD", 1e-9, 1e-11, 1e-11},   {"P_THRESHOLD", 1e-9, 0.9e-11, 1e-9},
                {"P_REL_CUTOFF", 50, 0, 0},            {"P_REL_CUTOFF", 50, -1, 50},
                {"P_REL_CUTOFF", 50, 100, 100},        {"P_REL_CUTOFF", 50, 101, 50}};
  for (const auto& l : limits) {
    num(su, l.ident)->number(l.prior);
    num(su, l.ident)->number(l.value);
    EXPECT_EQ(num(su, l.ident)->number(), l.want) << l.ident << " " << l.value;
  }
  // Five summits of heights 10..50, each 2 counts above its four neighbours.
  Map m(24, 5, 0);
  for (int i = 0; i < 5; ++i) {
    const int x = 2 + 4 * i;
    m.at(x, 2) = 10 * (i + 1);
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) m.at(x + dx, 2 + dy) = 10 * (i + 1) - 2;
  }
  const struct {
    double threshold, maxSummits;
    int mode;
    double rel, abs;
    std::vector<double> heights;  // decreasing; empty with ok false: too many summits
    bool ok;
  } cases[] = {
      // The threshold rounds to whole counts (1.5 counts is 2) and must be exceeded.
      {1.4e-9, 5000, 1, 100, 0, {50, 40, 30, 20, 10}, true},
      {1.5e-9, 5000, 1, 100, 0, {}, true},
      // The absolute cutoff keeps the summits at least as high as it, rounded to counts.
      {1e-9, 5000, 0, 100, 30e-9, {50, 40, 30}, true},
      {1e-9, 5000, 0, 100, 30.4e-9, {50, 40, 30}, true},
      {1e-9, 5000, 0, 100, 30.5e-9, {50, 40}, true},
      {1e-9, 5000, 0, 100, 31e-9, {50, 40}, true},
      // The relative cutoff keeps trunc(count x fraction) of the lowest.
      {1e-9, 5000, 1, 59, 0, {20, 10}, true},
      {1e-9, 5000, 1, 60, 0, {30, 20, 10}, true},
      {1e-9, 5000, 1, 99, 0, {40, 30, 20, 10}, true},
      {1e-9, 5000, 1, 19, 0, {}, true},
      {1e-9, 5000, 1, 20, 0, {10}, true},
      // The maximum is the number that may be stored.
      {1e-9, 5, 1, 100, 0, {50, 40, 30, 20, 10}, true},
      {1e-9, 4, 1, 100, 0, {}, false},
  };
  for (const auto& c : cases) {
    num(su, "P_THRESHOLD")->number(c.threshold);
    num(su, "P_MAX_SUMMITS")->number(c.maxSummits);
    sel(su, "P_CUTOFF_MODE")->selectionKey(c.mode);
    num(su, "P_REL_CUTOFF")->number(c.rel);
    num(su, "P_ABS_CUTOFF")->number(c.abs);
    const std::string what = std::to_string(c.threshold) + " " + std::to_string(c.maxSummits) + " " +
                             std::to_string(c.rel) + " " + std::to_string(c.abs);
    ASSERT_EQ(run(su, &m.m), int32_t(c.ok)) << what;
    if (!c.ok) {
      EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_TOO_MANY_SUMMITS)) << what;
      continue;
    }
    EXPECT_EQ(values(su->array(uHgt)), c.heights) << what;
  }
  // Summits on the window's border, or beside a point without data, are never found.
  Map b(6, 4, 0);
  b.at(0, 1) = 50, b.at(5, 2) = 50, b.at(2, 0) = 50, b.at(3, 3) = 50;
  b.at(2, 2) = 40, b.at(1, 2) = kNoData;
  b.at(3, 1) = 30;
  num(su, "P_MAX_SUMMITS")->number(5000);
  sel(su, "P_CUTOFF_MODE")->selectionKey(1);
  num(su, "P_REL_CUTOFF")->number(100);
  ASSERT_EQ(run(su, &b.m), 1);
  EXPECT_EQ(values(su->array(uHgt)), (std::vector<double>{30}));
  EXPECT_EQ(values(su->array(uX)), (std::vector<double>{3}));
  EXPECT_EQ(values(su->array(uY)), (std::vector<double>{1}));
}

// The summit table: six columns in the user's units, each row one summit of the sorted list; no
// values while the summits cell is not valid.
TEST_F(Features, SummitTableShowsTheSortedSummits) {
  // Three summits; the steepest (slope round(sqrt(8 * 4 * 10^2)) = 57) is neither the highest nor
  // the lowest. Its radius is 2 s^2 / 40 with s the 1000-count pixel.
  Map m(13, 5, 0);
  const int tops[3][3] = {{2, 10, 8}, {6, 20, 10}, {10, 30, 27}};  // column, height, neighbours
  for (const auto& t : tops) {
    m.at(t[0], 2) = t[1];
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) m.at(t[0] + dx, 2 + dy) = t[2];
  }
  sel(su, "P_SORT_KEY")->selectionKey(2);
  sel(su, "P_SORT_DIR")->selectionKey(1);
  ASSERT_EQ(run(su, &m.m), 1);
  auto* table = static_cast<DataCell*>(su->lookupCell("D_SUMMITS/D_SUMMITS_STATS"));
  ASSERT_NE(table, nullptr);
  const struct {
    const char* label;
    int32_t units;
    double first;
    std::vector<double> all;
  } columns[] = {{"Height", 102, 20, {20, 30, 10}},  {"Mean", 102, 10, {10, 3, 2}},
                 {"Slope", 85, 57, {57, 17, 11}},     {"RadCurv", 102, 50000, {50000, 2e6 / 12, 2e6 / 8}},
                 {"X", 101, 6, {6, 10, 2}},           {"Y", 101, 2, {2, 2, 2}}};
  ASSERT_EQ(int(table->children()->size()), 6);
  for (int c = 0; c < 6; ++c) {
    auto* col = static_cast<Num1DC*>(table->children()->at(c));
    EXPECT_STREQ(col->labelSTR(), columns[c].label);
    EXPECT_EQ(col->internalUnits(), columns[c].units) << columns[c].label;
    EXPECT_EQ(col->defaultWidth(), 7) << columns[c].label;
    EXPECT_EQ(col->defaultPrec(), 2) << columns[c].label;
    col->dataStale(1);
    col->requestData();
    ASSERT_EQ(col->nValues(), 3) << columns[c].label;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(col->valueAt(i), columns[c].all[size_t(i)], 1e-6 * columns[c].all[size_t(i)]) << columns[c].label << " row " << i;
  }
  EXPECT_EQ(table->dataValid(), 1);
  // No source data: the summits cell and the table are not valid, the columns show nothing.
  source->valid_ = 0;
  su->dataStale(1);
  table->dataStale(1);
  auto* height = static_cast<Num1DC*>(table->children()->at(0));
  height->dataStale(1);
  height->requestData();
  EXPECT_EQ(table->dataValid(), 0);
  EXPECT_EQ(height->dataValid(), 0);
}

// A failure to size the per-feature arrays is reported and leaves the run invalid.
TEST_F(Features, ArraysThatCannotBeSizedAreReported) {
  CountingAllocator counting;
  counting.fail_after(0);
  EXPECT_FALSE(pv->nPeaks(100));
  EXPECT_FALSE(pv->nValleys(100));
  EXPECT_FALSE(su->nSummits(100));
  counting.fail_after(-1);
  EXPECT_EQ(app->errorNum(), kMsgOutOfMemory);
  EXPECT_EQ(userAbortFlag, 1);
}

TEST_F(Features, CellTreesAsListed) {
  auto* bare = rt::make<App>();
  for (const char* cls : {"PeaksValleysDC", "SummitsDC"}) {
    rt::Object* o = rt::class_named(cls)->perform(rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:"
                                                          "heightUnitsConverter:slopeUnitsConverter:"
                                                          "areaUnitsConverter:invAreaUnitsConverter:">,
                                                  bare, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
                        .obj();
    ASSERT_NE(o, nullptr) << cls;
    auto* c = static_cast<DataCell*>(o);
    EXPECT_EQ(cell_tree_dump(c), golden_file(std::string("tree_") + cls + ".tsv")) << cls;
    c->freeChildren();
    c->free();
  }
  bare->free();
  // The two sort keys without a meaning for features are not offered.
  SelPC* key = sel(pv, "P_SORT_KEY");
  EXPECT_EQ(key->nSelections(), 9);
  for (int k : {3, 5}) {
    key->selectionKey(k);
    EXPECT_NE(key->selectionKey(), k);
  }
  EXPECT_EQ(sel(su, "P_SORT_KEY")->nSelections(), 6);
  for (const char* p : {"D_PEAKS_VALLEYS/D_P_FC_PLOT", "D_PEAKS_VALLEYS/D_V_FC_PLOT"})
    EXPECT_EQ(static_cast<FcPlotDC*>(pv->lookupCell(p))->sliceAbility(), 1) << p;
  EXPECT_EQ(static_cast<FcPlotDC*>(su->lookupCell("D_SUMMITS/D_FC_PLOT"))->sliceAbility(), 1);
  EXPECT_NE(pv->lookupCell("D_PEAKS_VALLEYS/D_PEAK_AREA"), pv->lookupCell("D_PEAKS_VALLEYS/D_PEAKS_RESULTS/D_PEAK_AREA"));
}

}  // namespace

}  // namespace areal_features_test

// The gauge's two-sided results: its three cells in the gauge's tree and their setup, the
// processing of synthetic parts against numpy's planes per configuration, the failures, the STL
// file as admesh and numpy-stl read it, and the camera translation entered by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app_build.h"
#include "applications/gauge/ftp_app.h"
#include "applications/gauge/ftp_results_dc.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "files/data_file/data_file_header.h"
#include "hardware/interf_hw.h"
#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "support/script_cache.h"
#include "support/temp_working_dir.h"
#include "test_data.h"
#include "units/no_value.h"

namespace ftp_results_test {

// A test surface as the results read it: a map, valid while it holds one, and its plane fit.
class FakeSurfaceDC : public DataCell {
  TS_OBJECT(FakeSurfaceDC)
 public:
  FakeSurfaceDC() { dm_init_data(&map); }
  ~FakeSurfaceDC() override { dm_free_data(&map); }
  DataCell* process() override {
    setDataValid(map.matrix ? 1 : 0);
    return this;
  }
  void* datamatPtr() { return &map; }
  void* plnSurfInfoPtr() { return &fit; }
  datamat map;
  surfInfo fit{};
};
TS_CLASS(FakeSurfaceDC, DataCell, TS_DATACELL_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr),
         TS_OP("plnSurfInfoPtr", plnSurfInfoPtr));

namespace {

constexpr int W = 40, H = 24;
constexpr double kLateralRes = 2e-5;  // metres per pixel

struct Surface {
  windowInfo window;
  std::function<double(int x, int y)> height;  // camera coordinates; NaN for no data
};

struct Gauge {
  Options options;
  FTPApp* app = nullptr;
  Gauge() {
    app = dynamic_cast<FTPApp*>(build("FTPApp"));
    if (!app) return;
    app->camera().width = W;
    app->camera().height = H;
    app->lateralRes(kLateralRes);
  }
  ~Gauge() {
    if (app) app->free();
  }
  dfAttr* attr(int k) { return static_cast<dfAttr**>(app->measurement().getDfAttrPtrArrayAddr())[k]; }
  double countsPerInch() { return static_cast<UnCvtr*>(app->units().heightUnitsConverter())->convertFromTo(1, 14, 102); }
  double pixelCounts() { return static_cast<UnCvtr*>(app->units().heightUnitsConverter())->convertFromTo(kLateralRes, 15, 102); }
};

// One results data set over two fake surfaces of a gauge.
struct Results {
  Gauge& g;
  FTPResultsDC* r = nullptr;
  FakeSurfaceDC* a = nullptr;
  FakeSurfaceDC* b = nullptr;
  explicit Results(Gauge& gauge) : g(gauge) {
    a = static_cast<FakeSurfaceDC*>(DataCell::masterModelNew(FakeSurfaceDC::staticClass(), g.app));
    b = static_cast<FakeSurfaceDC*>(DataCell::masterModelNew(FakeSurfaceDC::staticClass(), g.app));
    r = FTPResultsDC::make(nullptr, g.app, "A", "B");
    r->testDataCellA(a)->testDataCellB(b);
  }
  ~Results() {
    r->freeChildren();
    r->free();
    a->free();
    b->free();
  }
  static void fill(FakeSurfaceDC* c, const Surface& s) {
    dm_free_data(&c->map);
    ASSERT_EQ(dm_resize_data(&c->map, &s.window, 0), 0);
    for (int y = 0; y < s.window.height; ++y)
      for (int x = 0; x < s.window.width; ++x) {
        const double v = s.height(s.window.x + x, s.window.y + y);
        c->map.matrix[y * s.window.width + x] = std::isnan(v) ? kNoData : int32_t(std::lround(v));
      }
  }
  DataCell* child(const char* ident) {
    for (uint32_t i = 0; i < r->children()->size(); ++i) {
      auto* c = static_cast<DataCell*>(r->children()->at(int(i)));
      if (std::string(c->identSTR()) == ident) return c;
    }
    return nullptr;
  }
  // Processes and answers the message the application received (0 for none).
  int32_t run() {
    g.app->errorNum(0);
    userAbortFlag = 0;
    r->process();
    const int32_t m = g.app->errorNum();
    userAbortFlag = 0;
    return m;
  }
};

std::string map_json(const datamat& m) {
  std::ostringstream o;
  o << "\"window\": [" << m.window.x << ", " << m.window.y << ", " << m.window.width << ", " << m.window.height
    << "], \"values\": [";
  const int n = m.window.width * m.window.height;
  for (int i = 0; i < n; ++i) o << (i ? ", " : "") << m.matrix[i];
  o << "]";
  return o.str();
}

std::map<std::string, double> numpy_results(const std::string& json) {
  TempDir dir;
  const std::string path = dir.path() + "/case.json";
  std::ofstream(path) << json;
  ScriptAnswer ref = run_python_cached(TS_FTP_TWO_SIDED_REFERENCE, {script_input(path)});
  EXPECT_TRUE(ref.ok()) << ref.text();
  std::map<std::string, double> out;
  std::istringstream in(ref.out);
  std::string name, value;
  while (in >> name >> value) out[name] = value == "none" ? kNoValue : std::stod(value);
  return out;
}

// The sides of a part of known thickness, parallelism and wedge as each camera half sees them.
struct Part {
  int config;
  const char* what;
  double thickness;         // counts between the surfaces
  double ax, ay, bx, by;    // slopes of the surfaces, counts per pixel
  double curve;             // a bowl on A, counts at the corners
  double alphaB, betaB;     // stage angles of B's measurement (radians)
  double distA, distB;      // stage distances (inches)
  bool withB;
};

}  // namespace

// The gauge holds its three results, each over the first test areas of its pair of surfaces.
TEST(FtpResults, GaugeTreeHoldsThreeResultsOverItsTestSurfaces) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  struct Want {
    const char* path;
    const char* label;
    const char* testA;
    const char* testB;
  } want[] = {
      {"APP/D_FTP_Results", "FTP Results AB", "Surface Map A1", "Surface Map B1"},
      {"APP/D_FTP_RESULTS_CA", "FTP Results CA", "Surface Map C1", "Surface Map A1"},
      {"APP/D_FTP_RESULTS_DB", "FTP Results DB", "Surface Map D1", "Surface Map B1"},
  };
  for (const Want& w : want) {
    auto* r = dynamic_cast<FTPResultsDC*>(g.app->lookupCell(w.path));
    ASSERT_NE(r, nullptr) << w.path;
    EXPECT_STREQ(r->labelSTR(), w.label);
    ASSERT_NE(r->testCellA(), nullptr);
    ASSERT_NE(r->testCellB(), nullptr);
    EXPECT_STREQ(r->testCellA()->labelSTR(), w.testA);
    EXPECT_STREQ(r->testCellB()->labelSTR(), w.testB);
    EXPECT_STREQ(r->configClass()->name(), "DataVwCfg");
  }
  struct Child {
    const char* path;
    const char* label;
    int menuKey;
  } children[] = {
      {"APP/D_FTP_Results/D_FLATNESS_A", "Flatness A - Std", -1},
      {"APP/D_FTP_Results/D_FLATNESS2_B", "Flatness B - PV", 3},
      {"APP/D_FTP_Results/D_FLATNESS_H_A", "Flatness A - H", -1},
      {"APP/D_FTP_Results/D_THICKNESS_1", "Size AB - Datum", 3},
      {"APP/D_FTP_Results/D_SIZE_DATUM_2", "Size AB - Datum 2", 3},
      {"APP/D_FTP_Results/D_PARALLELISM_4", "Parallelism AB - Local", 3},
      {"APP/D_FTP_Results/D_PISTON_B", "Piston B", 0},
      {"APP/D_FTP_Results/D_WEDGE_MAG", "Wedge Mag", 3},
      {"APP/D_FTP_Results/D_WEDGE_X1", "WedgeX1", 0},
      {"APP/D_FTP_Results/D_TILT_B", "Tilt B", -1},
      {"APP/D_FTP_Results/D_OVERLAP_FILLED_PLOT", "Overlap Filled Plot", -1},
      {"APP/D_FTP_RESULTS_CA/D_FLATNESS2_A", "Flatness C - PV", 3},
      {"APP/D_FTP_RESULTS_DB/D_PARALLELISM_2", "Parallelism DB - Datum", 3},
  };
  for (const Child& c : children) {
    auto* cell = dynamic_cast<DataCell*>(g.app->lookupCell(c.path));
    ASSERT_NE(cell, nullptr) << c.path;
    EXPECT_STREQ(cell->labelSTR(), c.label) << c.path;
    if (c.menuKey >= 0) {
      EXPECT_EQ(cell->menuKey(), c.menuKey) << c.path;
    }
  }
}

// The program's own path: one both-sides measurement processed by the gauge, its results cell
// asked for data as a window asks, over the real test surfaces A1 and B1.
TEST(FtpResults, GaugeProcessingFeedsTheResults) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  const windowInfo w{0, 0, W, H};
  datamat* cn = g.app->cnmatPtr(0);
  ASSERT_EQ(dm_resize_data(cn, &w, 0), 0);
  // Left half: side A, 2 counts a column; right half: side B, 1500 above with its own tilt.
  for (int i = 0; i < W * H; ++i) {
    const int x = i % W, y = i / W;
    cn->matrix[i] = x < W / 2 ? 100 + 2 * x + y : 1500 + x - y;
  }
  g.app->setCnMatValidIndex(1, 0);
  g.attr(0)->setup_type = kFtpBothOne;
  g.attr(0)->surface_type = 0;
  g.attr(0)->ftp_sel_1 = W / 2;
  g.attr(0)->ftp_sel_2 = 0;
  userAbortFlag = 0;
  g.app->process();
  ASSERT_EQ(g.app->errorNum(), 0);
  auto* ab = dynamic_cast<FTPResultsDC*>(g.app->lookupCell("APP/D_FTP_Results"));
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(ab->resultsConfig(), 3);
  ab->requestData();
  userAbortFlag = 0;
  ASSERT_EQ(ab->dataValid(), 1) << g.app->errorNum();
  EXPECT_EQ(ab->surfMatBValid(), 1);
  // A mirrored and negated into B's frame: B - A = 1658 - column over the 20 columns, whatever
  // piston and tilt the test surfaces took away for their own display.
  EXPECT_NEAR(ab->result(FTPResultsDC::kSizeLocal), 1658 - 9.5, 0.5);
  EXPECT_NEAR(ab->result(FTPResultsDC::kParLocal), 19, 1);
}

// The setup type of the data sets each results cell's configuration, attribute indexes and, for
// two measurements of both sides, the D - C reference of AB.
TEST(FtpResults, SetupTypeConfiguresTheThreeCells) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  auto* ab = dynamic_cast<FTPResultsDC*>(g.app->lookupCell("APP/D_FTP_Results"));
  auto* ca = dynamic_cast<FTPResultsDC*>(g.app->lookupCell("APP/D_FTP_RESULTS_CA"));
  auto* db = dynamic_cast<FTPResultsDC*>(g.app->lookupCell("APP/D_FTP_RESULTS_DB"));
  ASSERT_TRUE(ab && ca && db);
  struct Row {
    int setup, ab, ca, db;
  } rows[] = {{kFtpRightOne, 1, 0, 0}, {kFtpRightTwo, 5, 0, 0}, {kFtpBothOne, 3, 0, 0},
              {kFtpBothTwo, 5, 3, 3},  {kFtpRightZero, 2, 0, 0}, {kFtpBothZero, 4, 0, 0},
              {7, 4, 0, 0}};  // an unknown setup changes nothing
  for (const Row& r : rows) {
    g.attr(0)->setup_type = int16_t(r.setup);
    g.app->configureFtpResultsDataCells();
    EXPECT_EQ(ab->resultsConfig(), r.ab) << r.setup;
    EXPECT_EQ(ca->resultsConfig(), r.ca) << r.setup;
    EXPECT_EQ(db->resultsConfig(), r.db) << r.setup;
  }
}

// Synthetic parts in each configuration: flatness, sizes, parallelisms and wedge equal numpy's.
TEST(FtpResults, SyntheticPartsMatchNumpyPerConfiguration) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  const Part parts[] = {
      {1, "one side only", 0, 0.8, -0.3, 0, 0, 40, 0, 0, 0, 0, false},
      {3, "both sides, tilted B", 1500, 0.5, 0.2, -0.7, 0.4, 25, 0, 0, 0, 0.0004, true},
      {3, "both sides, stage tilt on B", 900, 0.0, 0.0, 0.3, -0.2, 0, 2e-4, -1e-4, 0, 0.0002, true},
      {4, "both sides, zero gauge", 700, 0.3, 0.1, 0.2, -0.1, 10, 0, 0, 0, 0, true},
      {2, "right side, zero gauge", 400, 0.1, 0.3, 0.15, 0.25, 5, 0, 0, 0, 0.0001, true},
      {5, "two measurements", 1200, 0.25, -0.15, 0.6, 0.35, 30, 1e-4, 2e-4, 0.0001, 0.0003, true},
  };
  const double s = g.pixelCounts();
  for (const Part& p : parts) {
    SCOPED_TRACE(p.what);
    Results res(g);
    res.r->setResultsConfig(p.config)->setDfAttrIndexA(0)->setDfAttrIndexB(p.config == 5 ? 1 : 0);
    const windowInfo left{0, 0, W / 2, H}, right{W / 2, 0, W - W / 2, H};
    // A a little inside its half, B a little inside the other, both with holes.
    const windowInfo winA = p.config == 3 || p.config == 4 ? windowInfo{2, 1, 16, 21} : windowInfo{22, 1, 16, 21};
    const windowInfo winB{W / 2 + 1, 2, 17, 20};
    (void)left, (void)right;
    Results::fill(res.a, {winA, [&](int x, int y) {
                            if ((x * 7 + y * 3) % 23 == 0) return double(NAN);
                            const double u = x - 20.0, v = y - 12.0;
                            return 50 + p.ax * x + p.ay * y + p.curve * (u * u + v * v) / 400;
                          }});
    if (p.withB)
      Results::fill(res.b, {winB, [&](int x, int y) {
                              if ((x * 5 + y * 11) % 29 == 0) return double(NAN);
                              return p.thickness + p.bx * x + p.by * y + 3 * std::sin(x * 0.7) * std::cos(y * 0.5);
                            }});
    for (int k = 0; k < 2; ++k) {
      dfAttr* d = g.attr(k);
      std::memset(d, 0, sizeof(dfAttr));
      d->ftp_sel_1 = W / 2;  // split at the middle, no translation: B lands on A's half
      d->ftp_sel_2 = 0;
      d->ftp_sel_3 = 0;
    }
    dfAttr* dB = g.attr(p.config == 5 ? 1 : 0);
    dfAttr* dA = g.attr(0);
    dB->ftp_wedge_x = float(p.alphaB);
    dB->ftp_wedge_y = float(p.betaB);
    dB->ftp_thickness = float(p.distB);
    dB->ftp_mag_value_a = 0.1f;
    dB->ftp_mag_value_b = -0.05f;
    if (p.config == 5) {
      dA->ftp_wedge_x = float(p.alphaB / 2);
      dA->ftp_thickness = float(p.distA);
      dA->ftp_mag_value_a = 0.02f;
    }
    ASSERT_EQ(res.run(), 0);
    ASSERT_EQ(res.r->dataValid(), 1);
    EXPECT_EQ(res.r->surfMatBValid(), p.config == 1 ? 0 : 1);
    // The case numpy sees: the maps as the test cells hold them, the attributes' values.
    auto side = [&](const char* name, const datamat& m, const dfAttr* d, bool a) {
      std::ostringstream o;
      o.precision(17);
      o << "\"" << name << "\": {" << map_json(m) << ", \"alpha\": " << double(d->ftp_wedge_x)
        << ", \"beta\": " << double(d->ftp_wedge_y) << ", \"dist\": " << double(d->ftp_thickness) * g.countsPerInch()
        << ", \"dmi\": [" << double(d->ftp_mag_value_a) << ", " << double(d->ftp_mag_value_b) << "]}";
      (void)a;
      return o.str();
    };
    std::ostringstream json;
    json.precision(17);
    json << "{\"camera\": [" << W << ", " << H << "], \"config\": " << p.config << ", \"offset\": [" << -W / 2
         << ", 0], \"pixel\": " << s << ", \"lateral_res\": " << kLateralRes << ", " << side("A", res.a->map, dA, true);
    if (p.withB) json << ", " << side("B", res.b->map, dB, false);
    json << "}";
    std::map<std::string, double> want = numpy_results(json.str());
    using R = FTPResultsDC;
    struct Check {
      const char* name;
      R::Result r;
      double tol;
    } checks[] = {{"flat_pv_a", R::kFlatPvA, 1},      {"flat_pv_b", R::kFlatPvB, 1},
                  {"size_local", R::kSizeLocal, 0.5}, {"par_local", R::kParLocal, 1},
                  {"size_datum", R::kSizeDatum, 0.5}, {"par_datum", R::kParDatum, 1.5},
                  {"size_datum2", R::kSizeDatum2, 0.5}, {"par_datum2", R::kParDatum2, 1.5},
                  {"wedge_mag", R::kWedgeMag, 2e-3}, {"wedge_ang", R::kWedgeAng, 2e-2}};
    for (const Check& c : checks) {
      ASSERT_TRUE(want.count(c.name)) << c.name;
      const double got = res.r->result(c.r), ref = want[c.name];
      if (ref == kNoValue) {
        EXPECT_EQ(got, kNoValue) << c.name;
      } else {
        ASSERT_NE(got, kNoValue) << c.name;
        const double tol = c.r == R::kWedgeMag || c.r == R::kWedgeAng ? c.tol * std::fabs(ref) + 1e-9 : c.tol;
        EXPECT_NEAR(got, ref, tol) << c.name;
      }
    }
  }
}

// The rows of the stage-angle correction: half values round up, both angles zero change nothing.
TEST(FtpResults, StageTiltRoundsHalfUpAndLeavesUntiltedMaps) {
  datamat m;
  dm_init_data(&m);
  const windowInfo w{3, 2, 4, 3};
  ASSERT_EQ(dm_resize_data(&m, &w, 0), 0);
  for (int i = 0; i < 12; ++i) m.matrix[i] = i - 6;
  m.matrix[5] = kNoData;
  ftp_correct_stage_tilt(&m, 5, -3, 0, 0, 0, 1.0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.matrix[i], i == 5 ? kNoData : i - 6);
  struct Row {
    int32_t v;
    double piston;
    int32_t want;
  } rows[] = {{2, 0.5, 3}, {-3, 0.5, -2}, {0, -0.5, 0}, {10, 0.49, 10}, {-1, -0.51, -2}};
  for (const Row& r : rows) {
    m.matrix[0] = r.v;
    ftp_correct_stage_tilt(&m, 0, 0, 0, 0, r.piston, 1.0);
    EXPECT_EQ(m.matrix[0], r.want) << r.v << " + " << r.piston;
    for (int i = 1; i < 12; ++i) m.matrix[i] = i - 6;
  }
  // A slope along x about the window's centre (column 4.5 of 3..6), shifted by the offset.
  for (int i = 0; i < 12; ++i) m.matrix[i] = 0;
  ftp_correct_stage_tilt(&m, 1, 0, std::atan(2.0), 0, 0, 1.0);
  for (int col = 0; col < 4; ++col) EXPECT_EQ(m.matrix[col], int32_t(std::floor((3 + col - 4.5 + 1) * 2 + 0.5))) << col;
  dm_free_data(&m);
}

// Failures: each ends the processing with its message, the data set invalid; A without data or
// configuration 0 end it without one.
TEST(FtpResults, FailuresReportTheirMessages) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  const windowInfo winA{22, 1, 16, 21}, winB{21, 2, 17, 20};
  auto plain = [](int x, int y) { return 10.0 + x + y; };
  struct Row {
    const char* what;
    std::function<void(Results&)> setup;
    int32_t message;
  } rows[] = {
      {"configuration 0", [](Results& r) { r.r->setResultsConfig(0); }, 0},
      {"no data in A", [](Results& r) { dm_free_data(&r.a->map); }, 0},
      {"no surface A at all", [](Results& r) { r.r->testDataCellA(nullptr); }, 0},
      {"no lateral calibration", [&](Results&) { g.app->lateralRes(0.0); }, 679},
      {"attribute record out of range", [](Results& r) { r.r->setDfAttrIndexB(12); }, 614},
      {"camera not split", [&](Results&) { g.attr(0)->ftp_sel_1 = 0; }, errorNumToMessage(ERR_INVALID_PARAM)},
      {"left axis moved", [&](Results&) { g.attr(1)->ftp_result_1 = 2.5f; }, 688},
      {"left axis with the reference", [&](Results& r) {
         g.attr(1)->ftp_result_1 = 2.5f;
         g.attr(1)->ftp_result_3 = 1.f;
         r.r->setRequestReferenceSelector(rt::sel<"request_DC_DiffMat">)
             ->setReferenceDataValidSelector(rt::sel<"DC_DiffMatValid">)
             ->setReferenceDataSelector(rt::sel<"DC_DiffMatPtr">);
       }, 896},
      {"pitch axis moved", [&](Results&) { g.attr(1)->ftp_result_3 = 1.f; }, 896},
      {"roll axis moved", [&](Results&) { g.attr(0)->ftp_result_4 = -1.f; }, 1016},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    g.app->lateralRes(kLateralRes);
    for (int k = 0; k < 2; ++k) {
      std::memset(g.attr(k), 0, sizeof(dfAttr));
      g.attr(k)->ftp_sel_1 = W / 2;
    }
    Results res(g);
    res.r->setResultsConfig(5)->setDfAttrIndexA(0)->setDfAttrIndexB(1);
    Results::fill(res.a, {winA, plain});
    Results::fill(res.b, {winB, plain});
    row.setup(res);
    EXPECT_EQ(res.run(), row.message);
    EXPECT_EQ(res.r->dataValid(), 0);
  }
  g.app->lateralRes(kLateralRes);
}

// Two measurements of both sides: the D - C map is added to B, lifting every size by its value;
// without a valid D - C map the processing fails.
TEST(FtpResults, ReferenceMapIsAddedToB) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  double sizes[2] = {};
  for (int withRef : {0, 1}) {
    Results res(g);
    res.r->setResultsConfig(5)->setDfAttrIndexA(1)->setDfAttrIndexB(2);
    if (withRef)
      res.r->setRequestReferenceSelector(rt::sel<"request_DC_DiffMat">)
          ->setReferenceDataValidSelector(rt::sel<"DC_DiffMatValid">)
          ->setReferenceDataSelector(rt::sel<"DC_DiffMatPtr">);
    for (int k = 1; k <= 2; ++k) {
      std::memset(g.attr(k), 0, sizeof(dfAttr));
      g.attr(k)->ftp_sel_1 = W / 2;
    }
    Results::fill(res.a, {{W / 2, 0, 20, H}, [](int x, int y) { return 10.0 * x + y; }});
    Results::fill(res.b, {{W / 2, 0, 20, H}, [](int x, int y) { return 700.0 + 10 * x + y; }});
    datamat* dc = static_cast<datamat*>(g.app->DC_DiffMatPtr());
    const windowInfo left{0, 0, W / 2, H};
    ASSERT_EQ(dm_resize_data(dc, &left, 0), 0);
    for (int i = 0; i < W / 2 * H; ++i) dc->matrix[i] = 300;
    g.app->ftpData()->surfaces.dcValid = 1;
    ASSERT_EQ(res.run(), 0);
    sizes[withRef] = res.r->result(FTPResultsDC::kSizeLocal);
    if (withRef) {
      g.app->ftpData()->surfaces.dcValid = 0;
      dm_free_data(dc);
      EXPECT_EQ(res.run(), errorNumToMessage(ERR_INVALID_PARAM));
      EXPECT_EQ(res.r->dataValid(), 0);
    }
  }
  EXPECT_NEAR(sizes[0], 700, 1e-9);
  EXPECT_NEAR(sizes[1], 1000, 1e-9);
}

// A difference map counts with more than 10 valid points: B with 10 gives no size, 11 gives one.
TEST(FtpResults, SizesNeedMoreThanTenPoints) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  for (int points : {10, 11}) {
    Results res(g);
    res.r->setResultsConfig(5)->setDfAttrIndexA(0)->setDfAttrIndexB(1);
    for (int k = 0; k < 2; ++k) {
      std::memset(g.attr(k), 0, sizeof(dfAttr));
      g.attr(k)->ftp_sel_1 = W / 2;
    }
    Results::fill(res.a, {{W / 2, 0, 20, H}, [](int x, int y) { return double(x + 2 * y); }});
    Results::fill(res.b, {{W / 2, 0, 20, H}, [points](int x, int y) {
                            // A block four wide, filled row by row: never one straight line.
                            return x - W / 2 < 4 && y * 4 + x - W / 2 < points ? 500.0 + x + 2 * y : double(NAN);
                          }});
    ASSERT_EQ(res.run(), 0) << points;
    if (points == 10) {
      EXPECT_EQ(res.r->result(FTPResultsDC::kSizeLocal), kNoValue);
    } else {
      EXPECT_NEAR(res.r->result(FTPResultsDC::kSizeLocal), 500, 1e-9);
      EXPECT_NEAR(res.r->result(FTPResultsDC::kParLocal), 0, 1e-9);
    }
  }
}

// Both sides in one measurement with the overlap asked for: 0 where both sides have data, -1
// where only A, +1 where only B.
TEST(FtpResults, OverlapCodesWhereTheSidesHaveData) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  Results res(g);
  res.r->setResultsConfig(3)->setDfAttrIndexA(0)->setDfAttrIndexB(0);
  std::memset(g.attr(0), 0, sizeof(dfAttr));
  g.attr(0)->ftp_sel_1 = W / 2;
  // A fills the left half but its last 4 columns (after mirroring: its first 4); B all but the
  // right 6 columns of its half.
  Results::fill(res.a, {{0, 0, W / 2, H}, [](int x, int) { return x >= W / 2 - 4 ? double(NAN) : 5.0; }});
  Results::fill(res.b, {{W / 2, 0, W / 2, H}, [](int x, int) { return x >= W - 6 ? double(NAN) : 7.0; }});
  res.child("D_OVERLAP_POINTS")->dataNeeded(1);
  ASSERT_EQ(res.run(), 0);
  ASSERT_EQ(res.r->overlapValid(), 1);
  EXPECT_EQ(res.r->overlapPoints(), (W / 2 - 10) * H);
  auto* m = static_cast<datamat*>(res.r->overlapMatPtr());
  ASSERT_EQ(m->window.width, W / 2);
  for (int x = 0; x < W / 2; ++x) EXPECT_EQ(m->matrix[x], x < 4 ? 1 : x < W / 2 - 6 ? 0 : -1) << x;
}

// The STL of a both-sides processing: admesh and numpy-stl read two solids whose facets and
// vertices in millimetres are numpy's, B lifted by the distance difference.
TEST(FtpResults, StlFileIsReadByOutsideReaders) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  TempWorkingDir here;
  FTPResultsDC::tell = [](const char*) {};
  Results res(g);
  res.r->setResultsConfig(3)->setDfAttrIndexA(0)->setDfAttrIndexB(0);
  std::memset(g.attr(0), 0, sizeof(dfAttr));
  g.attr(0)->ftp_sel_1 = W / 2;
  g.attr(0)->ftp_thickness = 0.0001f;
  Results::fill(res.a, {{3, 2, 12, 9}, [](int x, int y) { return (x * y) % 17 == 3 ? double(NAN) : 40.0 * x - 9 * y; }});
  Results::fill(res.b, {{W / 2 + 2, 1, 10, 8}, [](int x, int y) { return 3000.0 + 11 * x + 5 * y; }});
  ASSERT_EQ(res.run(), 0);
  // A blank name writes nothing, a path is refused.
  EXPECT_EQ(res.r->saveStlAs("  \t"), 0);
  EXPECT_NE(res.r->saveStlAs("../x.stl"), 0);
  ASSERT_EQ(res.r->saveStlAs(" part.stl "), 0);
  const double xy = kLateralRes * 1000;
  const double z = static_cast<UnCvtr*>(g.app->units().heightUnitsConverter())->convertFromTo(1, 102, 19);
  const double lift = z * res.r->result(FTPResultsDC::kDistDiff);
  ASSERT_GT(lift, 0);
  // numpy's vertices of each world map, in order.
  std::string want;
  for (int k = 0; k < 2; ++k) {
    const datamat& m = k ? res.r->worldMapB() : res.r->worldMapA();
    const std::string raw = here.path() + (k ? "/b.raw" : "/a.raw");
    {
      std::ofstream f(raw, std::ios::binary);
      const int32_t head[2] = {m.window.width, m.window.height};
      f.write(reinterpret_cast<const char*>(head), sizeof head);
      f.write(reinterpret_cast<const char*>(m.matrix), sizeof(int32_t) * m.window.width * m.window.height);
    }
    char scales[96];
    std::snprintf(scales, sizeof scales, "%.17g %.17g %.17g", xy, z, k ? lift : 0.0);
    ScriptAnswer ref = run_python_cached(TS_STL_SURFACE_REFERENCE, {script_input(raw), scales});
    ASSERT_TRUE(ref.ok()) << ref.text();
    want += ref.out;
  }
  // admesh reads one solid a file: each solid on its own, their facets together numpy's.
  std::ifstream whole("part.stl");
  const std::string text((std::istreambuf_iterator<char>(whole)), {});
  const size_t cut = text.find("endsolid\n") + 9;
  std::ofstream("a.stl") << text.substr(0, cut);
  std::ofstream("b.stl") << text.substr(cut);
  int facets = 0;
  for (const char* part : {"a.stl", "b.stl"}) {
    const std::string report = run_shell(std::string("admesh ") + part + " 2>&1");
    const size_t at = report.find("Number of facets");
    ASSERT_NE(at, std::string::npos) << report;
    int n = -1;
    ASSERT_EQ(std::sscanf(report.c_str() + report.find(':', at), ": %d", &n), 1) << report;
    facets += n;
  }
  size_t lines = 0;
  for (char c : want) lines += c == '\n';
  EXPECT_EQ(size_t(facets) * 3, lines);
  // numpy-stl reads the same facets: its vertex list against numpy's, and two solids.
  const std::string listed = run_shell(
      "/usr/bin/python3 -c \"import sys; from stl import mesh; m = mesh.Mesh.from_multi_file('part.stl'); "
      "[print('%.6f %.6f %.6f' % tuple(v)) for s in m for t in s.vectors for v in t]\" 2>/dev/null; "
      "grep -c '^solid' part.stl");
  std::istringstream got(listed), ref(want);
  double a, b, c, x, y, zz;
  size_t n = 0;
  while (ref >> x >> y >> zz) {
    ASSERT_TRUE(got >> a >> b >> c) << "numpy-stl listed fewer vertices: " << listed.substr(0, 400);
    ASSERT_NEAR(a, x, 1e-6) << n;
    ASSERT_NEAR(b, y, 1e-6) << n;
    ASSERT_NEAR(c, zz, 1e-5) << n;
    ++n;
  }
  int solids = 0;
  EXPECT_TRUE(got >> solids);
  EXPECT_EQ(solids, 2);
  EXPECT_GT(n, 0u);
}

// The "Save STL" button: nothing to save, an escaped name box, then a file under the name given.
TEST(FtpResults, SaveStlButtonAsksForTheName) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  TempWorkingDir here;
  static std::vector<std::string> told;
  static std::string name;
  told.clear();
  FTPResultsDC::tell = [](const char* t) { told.push_back(t); };
  FTPResultsDC::askName = [](const char* prompt, const char* initial, char* out) {
    EXPECT_STREQ(prompt, " Enter a file name for STL ");
    EXPECT_STREQ(initial, "Data.stl");
    std::snprintf(out, 21, "%s", name.c_str());
    userAbortFlag = name.empty() ? 1 : 0;
  };
  Results res(g);
  res.r->setResultsConfig(1)->setDfAttrIndexA(0);
  std::memset(g.attr(0), 0, sizeof(dfAttr));
  g.attr(0)->ftp_sel_1 = W / 2;
  Results::fill(res.a, {{W / 2, 0, 8, 8}, [](int x, int y) { return double(x * y); }});
  g.app->errorNum(0);
  res.r->userSaveSTL();
  EXPECT_EQ(g.app->errorNum(), 794);
  ASSERT_EQ(res.run(), 0);
  name = "";
  res.r->userSaveSTL();
  EXPECT_EQ(g.app->errorNum(), 916);
  name = "side.stl";
  g.app->errorNum(0);
  userAbortFlag = 0;
  res.r->userSaveSTL();
  EXPECT_EQ(g.app->errorNum(), 0);
  EXPECT_EQ(told, (std::vector<std::string>{" Wrote file 'side.stl' "}));
  std::ifstream f("side.stl");
  std::string first;
  std::getline(f, first);
  EXPECT_EQ(first, "solid");
  userAbortFlag = 0;
}

// In diagnostic mode the intermediate maps are written as data files an outside reader walks, old
// ones of an earlier processing go except the reference map's, and the pistons and checksums
// (every element summed with wrap-around, no-data included) are given.
TEST(FtpResults, DiagnosticModeWritesTheIntermediateMaps) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  TempWorkingDir here;
  for (const char* stale : {"FTP_QQ.dat", "FTP_REF.dat"}) std::ofstream(stale) << "old";
  startupSettings.diagnosticOptions = 0x20000000u;
  Results res(g);
  res.r->setResultsConfig(3)->setDfAttrIndexA(0)->setDfAttrIndexB(0);
  std::memset(g.attr(0), 0, sizeof(dfAttr));
  g.attr(0)->ftp_sel_1 = W / 2;
  Results::fill(res.a, {{1, 1, 18, 20}, [](int x, int y) { return 100.0 + 3 * x + y; }});
  Results::fill(res.b, {{W / 2 + 1, 2, 18, 20}, [](int x, int y) { return 900.0 + x - 2 * y; }});
  ASSERT_EQ(res.run(), 0);
  startupSettings.diagnosticOptions = 0;
  const std::string reader = "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_sets.py ";
  auto valid_sum = [](const datamat& m) {
    int64_t s = 0;
    for (int i = 0; i < m.window.width * m.window.height; ++i)
      if (dm_valid(m.matrix[i])) s += m.matrix[i];
    return s;
  };
  const std::string a = run_shell(reader + "FTP_A.dat"), b = run_shell(reader + "FTP_B.dat");
  EXPECT_NE(a.find(" " + std::to_string(valid_sum(res.r->worldMapA())) + " 0 "), std::string::npos) << a;
  EXPECT_NE(b.find(" " + std::to_string(valid_sum(res.r->worldMapB())) + " 0 "), std::string::npos) << b;
  for (const char* f : {"FTP_BA.dat", "FTP_AQ.dat", "FTP_BQ.dat", "FTP_BAQ.dat", "FTP_QQ.dat"})
    EXPECT_NE(run_shell(reader + f).find(" 20 24 "), std::string::npos) << f;  // the left camera half
  std::ifstream ref("FTP_REF.dat");
  std::string kept;
  std::getline(ref, kept);
  EXPECT_EQ(kept, "old");
  uint32_t sum = 0;
  const datamat& wa = res.r->worldMapA();
  for (int i = 0; i < wa.window.width * wa.window.height; ++i) sum += uint32_t(wa.matrix[i]);
  EXPECT_EQ(res.r->result(FTPResultsDC::kPistonA) != kNoValue, true);
  auto* checksum = dynamic_cast<NumDC*>(res.child("D_CHECKSUM_A"));
  ASSERT_NE(checksum, nullptr);
  checksum->requestData();
  EXPECT_EQ(checksum->number(), double(sum));
}

// A writer failure leaves no file behind and reports the writer's message.
TEST(FtpResults, FailedStlWriteLeavesNoFile) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  TempWorkingDir here;
  FTPResultsDC::tell = [](const char*) {};
  Results res(g);
  res.r->setResultsConfig(1)->setDfAttrIndexA(0);
  std::memset(g.attr(0), 0, sizeof(dfAttr));
  g.attr(0)->ftp_sel_1 = W / 2;
  Results::fill(res.a, {{W / 2, 0, 8, 8}, [](int x, int) { return double(x); }});
  ASSERT_EQ(res.run(), 0);
  res.r->clear();  // the world maps gone: the writer has nothing to write
  EXPECT_EQ(res.r->saveStlAs("gone.stl"), errorNumToMessage(ERR_INVALID_PARAM));
  EXPECT_NE(access("gone.stl", F_OK), 0);
}

// The camera translation typed by the user: the parse table, then an adjustment that stores the
// new values and reprocesses.
TEST(FtpResults, CameraTranslationEntries) {
  struct Row {
    const char* text;
    int32_t message, x, y;
  } rows[] = {{"3,4", 0, 3, 4},        {" 3 , -5", 0, 3, -5}, {"3\t4", 0, 3, 4}, {"7", 629, 7, 99},
              {"", 629, 99, 99},       {"x,3", 629, 99, 99},   {"13,4", 1165, 99, 99}, {"-8,4", 0, -8, 4},
              {"2,15", 1165, 2, 99},   {"3,-7", 0, 3, -7},    {"-9,4", 1165, 99, 99},
              // 10 either way of (2, 3) is taken, 11 is not
              {"12,13", 0, 12, 13},    {"2,14", 1165, 2, 99}, {"2,-8", 1165, 2, 99}};
  for (const Row& r : rows) {
    int32_t x = 99, y = 99;
    EXPECT_EQ(ftp_parse_camera_trans(r.text, 2, 3, 10, &x, &y), r.message) << r.text;
    EXPECT_EQ(x, r.x) << r.text;
    EXPECT_EQ(y, r.y) << r.text;
  }

  Gauge g;
  ASSERT_NE(g.app, nullptr);
  Results res(g);
  res.r->setResultsConfig(3)->setDfAttrIndexA(0)->setDfAttrIndexB(0);
  std::memset(g.attr(0), 0, sizeof(dfAttr));
  g.attr(0)->ftp_sel_1 = W / 2;
  g.attr(0)->ftp_sel_2 = 2;
  g.attr(0)->ftp_sel_3 = 1;
  Results::fill(res.a, {{0, 0, W / 2, H}, [](int x, int y) { return 10.0 * x + y; }});
  Results::fill(res.b, {{W / 2, 0, W / 2, H}, [](int x, int y) { return 900.0 + x - y; }});
  ASSERT_EQ(res.run(), 0);
  res.r->dataNeeded(1);  // shown in a window: a change processes it again at once
  static std::vector<std::string> answers, flashed, told;
  answers = {"14,1", "5", "5,-3"};
  flashed.clear();
  told.clear();
  FTPResultsDC::ask = [](const char*, const char*, int, char* out) {
    std::snprintf(out, 9, "%s", answers.empty() ? "" : answers.front().c_str());
    if (answers.empty()) userAbortFlag = 1;
    else answers.erase(answers.begin());
  };
  FTPResultsDC::flash = [](const char* t) { flashed.push_back(t); };
  FTPResultsDC::tell = [](const char* t) { told.push_back(t); };
  // On the gauge's own hardware the new pair also goes into the system record's table, in the row
  // of the magnification in use: the row the next measurement's header takes its translation from.
  sysInfo si{};
  ftpInfo ftp{};
  si.system_type = 16;
  si.ftp = &ftp;
  ftp.magIndex = 4;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  g.app->instrHardware(hw);
  res.r->userAdjustCameraTrans();
  g.app->instrHardware(nullptr);
  hw->free();
  EXPECT_EQ(flashed, (std::vector<std::string>{messageText(1165), messageText(629)}));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], " Camera translation coordinates changed from 2,1 to 5,-3. ");
  EXPECT_EQ(g.attr(0)->ftp_sel_2, 5);
  EXPECT_EQ(g.attr(0)->ftp_sel_3, -3);
  for (int row = 0; row < 15; ++row) {
    const bool used = row == 4;
    EXPECT_EQ(si.cameraTrans[row][0], used ? 5 : 0) << row;
    EXPECT_EQ(si.cameraTrans[row][1], used ? -3 : 0) << row;
  }
  EXPECT_EQ(res.r->dataValid(), 1);  // reprocessed with the new placement
  // The same values again: unchanged, no reprocessing.
  answers = {"5,-3"};
  told.clear();
  res.r->userAdjustCameraTrans();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], " Camera translation coordinates unchanged from 5,-3. ");
  // The adjustment range is 10: 11 away from the current x is refused, 10 taken.
  answers = {"16,-3", "15,-3"};
  flashed.clear();
  told.clear();
  res.r->userAdjustCameraTrans();
  EXPECT_EQ(flashed, std::vector<std::string>{messageText(1165)});
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], " Camera translation coordinates changed from 5,-3 to 15,-3. ");
  // Without a camera split there is nothing to adjust: no question, no message.
  g.attr(0)->ftp_sel_1 = 0;
  answers = {"14,-3"};
  told.clear();
  res.r->userAdjustCameraTrans();
  EXPECT_EQ(answers.size(), 1u) << "not asked";
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(g.attr(0)->ftp_sel_2, 15);
  // Not the both-sides setup: 146.
  res.r->setResultsConfig(1);
  g.app->errorNum(0);
  res.r->userAdjustCameraTrans();
  EXPECT_EQ(g.app->errorNum(), 146);
  userAbortFlag = 0;
}

}  // namespace ftp_results_test

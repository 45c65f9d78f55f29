// The roughness/waviness map and profile cells: the band split against numpy's ISO 16610-61
// filter and Gwyddion (tools/roughness_waviness_reference.py, tools/gwyddion_roughness_waviness.c),
// cutoff rules and messages, conditioning and its attributes, the results per band, the profile
// cases and the cell trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/texture/filters/areal_fft_filter.h"
#include "cells/profile_support.h"
#include "cells/result_values.h"
#include "cells/roughness_waviness/adv_text_mat.h"
#include "cells/roughness_waviness/adv_text_slc.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "model/cells/cell_tree_dump.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// Metres (15), micrometres (18), pixels of res_ metres (101) and counts of 1 nm (102).
class RwConverter : public rt::Object {
  TS_OBJECT(RwConverter)
 public:
  bool sharable() const override { return true; }
  double convertFromTo(double v, int32_t from, int32_t to) const {
    auto scale = [&](int32_t u) {
      switch (u) {
        case 18: return 1e-6;
        case 101: return res_;
        case 102: return 1e-9;
        default: return 1.0;
      }
    };
    return from == to ? v : v * scale(from) / scale(to);
  }
  double res_ = 1e-6;
};

// The masks of a mask editor.
class RwEditor : public rt::Object {
  TS_OBJECT(RwEditor)
 public:
  bool sharable() const override { return true; }
  void* referenceMask() { return ref_; }
  void* testMask() { return test_; }
  void* defaultMask() { return default_; }
  mask* ref_ = nullptr;
  mask* test_ = nullptr;
  mask* default_ = nullptr;
};

// The application as the map cell sees it: its map, pixel size, converters and mask editor.
// An application whose four converters are distinct objects.
class RwFourConvertersApp : public App {
  TS_OBJECT(RwFourConvertersApp)
 public:
  rt::Object* lateral() const { return c_[0]; }
  rt::Object* height() const { return c_[1]; }
  rt::Object* area() const { return c_[2]; }
  rt::Object* volume() const { return c_[3]; }
  rt::Object* c_[4] = {};
};

class RwApp : public App {
  TS_OBJECT(RwApp)
 public:
  double lateralRes() const { return res_; }
  rt::Object* converter() const { return converter_; }
  rt::Object* editor() const { return editor_; }
  void* map() { return map_; }
  // A map is there once the test gives one.
  int32_t mapValid() const { return map_ != nullptr; }
  double res_ = 1e-6;
  rt::Object* converter_ = nullptr;
  rt::Object* editor_ = nullptr;
  datamat* map_ = nullptr;
};

#include "runtime/class_def.h"
TS_CLASS(RwConverter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convertFromTo));
TS_CLASS(RwEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("referenceMask", referenceMask),
         TS_OP("testMask", testMask), TS_OP("defaultMask", defaultMask));
TS_CLASS(RwFourConvertersApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("lateralUnitsConverter", lateral), TS_OP("heightUnitsConverter", height),
         TS_OP("areaUnitsConverter", area), TS_OP("volumeUnitsConverter", volume));
TS_CLASS(RwApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("lateralRes", lateralRes), TS_OP("heightUnitsConverter", converter),
         TS_OP("lateralUnitsConverter", converter), TS_OP("linearUnitsConverter", converter),
         TS_OP("areaUnitsConverter", converter), TS_OP("spatialFreqUnitsConverter", converter),
         TS_OP("volumeUnitsConverter", converter), TS_OP("lateralSpatFreqUnitsConverter", converter),
         TS_OP("maskEditor", editor), TS_OP("datamatPtr", map), TS_OP("dataValid", mapValid));

namespace {

using namespace adv_text;

// The reference lines: key "kind shape band" (or "kind name") to its values.
std::map<std::string, std::vector<double>> read_reference(const char* file) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/" + file);
  std::map<std::string, std::vector<double>> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind, a, b;
    s >> kind;
    std::string key = kind;
    const bool banded = kind == "amp" || kind == "stats" || kind == "samples" || kind == "gwy_stats" ||
                        kind == "gwy_sdr";
    if (banded) {
      s >> a >> b;
      key += " " + a + " " + b;
    } else if (kind == "sdr") {
      s >> a;
      key += " " + a;
    }
    double v;
    while (s >> v) out[key].push_back(v);
  }
  return out;
}

struct RoughnessWaviness : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  RwApp* app = rt::make<RwApp>();
  RwConverter* cvt = rt::make<RwConverter>();
  AdvTextMatDC* cell = nullptr;
  RoughnessWaviness() {
    app->converter_ = cvt;
    userAbortFlag = 0;
    cell = AdvTextMatDC::masterModelNew(nullptr, app);
    app->addChild(cell);
  }
  ~RoughnessWaviness() override {
    app->freeChildren();
    cvt->free();
    app->free();
    userAbortFlag = 0;
  }
  SelPC* sel(const char* ident) { return static_cast<SelPC*>(cell->cell(ident)); }
  NumPC* num(const char* ident) { return static_cast<NumPC*>(cell->cell(ident)); }
  BoolPC* boolean(const char* ident) { return static_cast<BoolPC*>(cell->cell(ident)); }
  DataCell* child(const char* path) {
    return static_cast<DataCell*>(cell->lookupCell((std::string("D_ADV_TEXT_MAT/") + path).c_str()));
  }
  double result(const char* path) {
    auto* n = static_cast<NumDC*>(child(path));
    EXPECT_NE(n, nullptr) << path;
    return n ? fresh_value(n) : kNoValue;
  }
  // Both cutoffs typed (40 and 6 um) and every band's map made.
  void all_bands() {
    sel("P_FILTER_MODE")->selectionKey(2);
    sel("P_LP_FILTER_MODE")->selectionKey(2);
    num("P_CUTOFF_WAVE")->number(40e-6);
    num("P_LP_WAVE")->number(6e-6);
    sel("P_CALC_LO")->selectionKey(1);
    sel("P_CALC_HI")->selectionKey(1);
  }
  int32_t run() {
    app->errorNum(0);
    userAbortFlag = 0;
    cell->process();
    return cell->dataValid();
  }
};

// The synthetic surface of the reference script.
int32_t surface(int x, int y) {
  double z = 3.0 * x - 2.0 * y;
  const std::pair<double, double> waves[] = {{128, 2000}, {16, 600}, {3, 150}};
  for (auto [p, a] : waves) z += a * (std::sin(2 * M_PI * x / p) + std::sin(2 * M_PI * y / p));
  return int32_t(std::floor(z + 0.5));
}

// The amplitude of the x sinusoid of period p in a map: its projection over whole rows.
double amplitude(const datamat& m, double p) {
  double s = 0;
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x)
      s += m.matrix[y * m.window.width + x] * std::sin(2 * M_PI * (x + m.window.x) / p);
  return 2 * s / (double(m.window.width) * m.window.height);
}

int32_t at(const datamat& m, int x, int y) { return m.matrix[(y - m.window.y) * m.window.width + (x - m.window.x)]; }

struct OwnedMask {
  mask k;
  OwnedMask(windowInfo w, bool (*inside)(int, int)) {
    dm_init_mask(&k);
    k.window = w;
    if (dm_alloc_mask(&k)) std::abort();
    k.bits = 1;
    const int stride = mask_padded_width(w);
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < stride; ++x) k.matrix[y * stride + x] = x < w.width && inside(x + w.x, y + w.y);
  }
  ~OwnedMask() { dm_free_mask(&k); }
};

}  // namespace

TEST_F(RoughnessWaviness, BandSplitMatchesNumpyAndGwyddion) {
  auto ref = read_reference("roughness_waviness.txt");
  auto gwy = read_reference("gwyddion_roughness_waviness.txt");
  ASSERT_FALSE(ref.empty());
  ASSERT_FALSE(gwy.empty());
  TestMap map(512, 512, surface);
  app->map_ = &map.m;
  all_bands();
  boolean("P_F_TRIM")->state(0);
  const struct {
    const char* shape;
    int32_t key;
  } shapes[] = {{"gauss", FFT_EDGE_GAUSS}, {"sine", FFT_EDGE_SINE}};
  const struct {
    const char* band;
    datamat* m;
    const char* group;
    const char* valid;
  } bands[] = {{"wave", cell->loMatPtr(), "D_WAVINESS", "loDataValid"},
               {"rough", cell->midMatPtr(), "D_ROUGHNESS", "midDataValid"},
               {"high", cell->hiMatPtr(), "D_HI_FREQ", "hiDataValid"}};
  for (const auto& s : shapes) {
    sel("P_FILTER_CUTOFF")->selectionKey(s.key);
    ASSERT_EQ(run(), 1) << s.shape << " " << app->errorNum();
    EXPECT_EQ(cell->loDataValid() + cell->midDataValid() + cell->hiDataValid(), 3);
    for (const auto& b : bands) {
      const std::string key = std::string(s.shape) + " " + b.band;
      SCOPED_TRACE(key);
      const std::vector<double>& v = ref["samples " + key];
      ASSERT_EQ(v.size(), 2u + 32 * 32);
      const int step = int(v[0]), off = int(v[1]);
      int worst = 0;
      for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i)
          worst = std::max(worst, std::abs(at(*b.m, off + i * step, off + j * step) - int(v[2 + j * 32 + i])));
      EXPECT_LE(worst, 2);
      // The sinusoids of 128 and 16 pixels keep what the transmission leaves of them (of what the
      // plane removal left in the conditioned input).
      const std::vector<double>& a = ref["amp " + key];
      EXPECT_NEAR(amplitude(*b.m, 128), amplitude(*cell->srcMatPtr(), 128) * a[0] / 2000, 2);
      EXPECT_NEAR(amplitude(*b.m, 16), amplitude(*cell->srcMatPtr(), 16) * a[1] / 600, 2);
      // ISO 25178-2 heights of the band: numpy after mean removal, and Gwyddion's statistics.
      const std::vector<double>& st = ref["stats " + key];
      const std::vector<double>& gs = gwy["gwy_stats " + key];
      const std::string group = b.group;
      const char* pa = b.band == std::string("wave") ? "/D_WA" : b.band == std::string("rough") ? "/D_RA" : "/D_HI_A";
      const char* pq = b.band == std::string("wave") ? "/D_WQ" : b.band == std::string("rough") ? "/D_RQ" : "/D_HI_Q";
      const char* pt = b.band == std::string("wave") ? "/D_WMAX" : b.band == std::string("rough") ? "/D_RMAX" : "/D_HF_MAX";
      EXPECT_NEAR(result((group + pa).c_str()), st[0], 1e-3 * st[0] + 1);
      EXPECT_NEAR(result((group + pa).c_str()), gs[0], 1e-3 * gs[0] + 1);
      EXPECT_NEAR(result((group + pq).c_str()), st[1], 1e-3 * st[1] + 1);
      EXPECT_NEAR(result((group + pq).c_str()), gs[1], 1e-3 * gs[1] + 1);
      EXPECT_NEAR(result((group + pt).c_str()), st[2], 5);
      if (b.band == std::string("rough")) {
        EXPECT_NEAR(member_value(child("D_ROUGHNESS/D_RSK_RKU"), "D_RSK"), st[3], 0.01);
        EXPECT_NEAR(member_value(child("D_ROUGHNESS/D_RSK_RKU"), "D_RKU"), st[4], 0.01);
        EXPECT_NEAR(member_value(child("D_ROUGHNESS/D_RSK_RKU"), "D_RKU"), gs[3], 0.01);
        EXPECT_NEAR(result("D_ROUGHNESS/D_R_AREA_RATIO"), st[5], 1e-3 * st[5]);
      }
      if (b.band == std::string("wave")) {
        // Sdr of the smooth waviness: the two-triangle rule, and Gwyddion's surface area.
        EXPECT_NEAR(result("D_WAVINESS/D_W_AREA_RATIO"), st[5], 1e-3 * st[5]);
        EXPECT_NEAR(result("D_WAVINESS/D_W_AREA_RATIO"), gwy["gwy_sdr " + key][0], 0.01 * st[5]);
        EXPECT_EQ(result("D_WAVINESS/D_W_AREA"), 512.0 * 512);
        EXPECT_NEAR(result("D_WAVINESS/D_W_SURFACE_AREA"), 512.0 * 512 * (1 + st[5]), 1e-3 * 512 * 512 * st[5]);
      }
    }
    EXPECT_NEAR(result("D_INPUT/D_I_AREA_RATIO"), ref["sdr input"][0], 1e-3 * ref["sdr input"][0]);
  }
  // The waviness against Gwyddion's Gaussian filter of sigma = alpha lambda_c / sqrt(2 pi), away
  // from the edges.
  sel("P_FILTER_CUTOFF")->selectionKey(FFT_EDGE_GAUSS);
  ASSERT_EQ(run(), 1);
  const std::vector<double>& g = gwy["gwy_wave"];
  const int step = int(g[0]), off = int(g[1]), n = int(std::lround(std::sqrt(double(g.size() - 2))));
  ASSERT_EQ(size_t(n * n + 2), g.size());
  double worst = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      worst = std::max(worst, std::abs(at(*cell->loMatPtr(), off + i * step, off + j * step) - g[2 + j * n + i]));
  EXPECT_LE(worst, 0.01 * 2000);
  // The recorded cutoffs are the snapped bins: 13 and 85 of 512 per micrometre.
  EXPECT_NEAR(num("A_CUTOFF_FREQ")->number(), 13.0 / 512 / 1e-6, 1e-6);
  EXPECT_NEAR(num("A_CUTOFF_WAVE")->number(), 512.0 / 13 * 1e-6, 1e-15);
  EXPECT_NEAR(num("A_LP_FREQ")->number(), 85.0 / 512 / 1e-6, 1e-6);
  // The sum record spans input and bands, with mean 0.
  const peakvalInfo& sum = *cell->pvInfo(kSumPv);
  int32_t peak = cell->pvInfo(kSrcPv)->peak, valley = cell->pvInfo(kSrcPv)->valley;
  for (Record r : {kWaveyPv, kRoughPv, kHighfPv}) {
    peak = std::max(peak, cell->pvInfo(r)->peak);
    valley = std::min(valley, cell->pvInfo(r)->valley);
  }
  EXPECT_EQ(sum.peak, peak);
  EXPECT_EQ(sum.valley, valley);
  EXPECT_EQ(sum.pv, peak - valley);
  // Its mean is 0 once a band widened it, the input's otherwise.
  const peakvalInfo& in = *cell->pvInfo(kSrcPv);
  EXPECT_EQ(sum.mean, sum.peak != in.peak || sum.valley != in.valley ? 0 : in.mean);
  // The volume record only on request, in cubic micrometres: the volume above the lowest point of
  // the roughness map, sum of (z - min) over its points times 1 um^2 (1 nm = 1e-3 um).
  EXPECT_EQ(cell->rVolumeInfoValid(), 0);
  EXPECT_EQ(cell->afcInfoValid(), 0);
  const double vol = result("D_ROUGHNESS/D_VOLUME");
  EXPECT_EQ(cell->rVolumeInfoValid(), 1);
  EXPECT_EQ(cell->afcInfoValid(), 0);
  const datamat& r = *cell->midMatPtr();
  int32_t lowest = INT32_MAX;
  for (int k = 0; k < r.window.width * r.window.height; ++k) lowest = std::min(lowest, r.matrix[k]);
  double above = 0;
  for (int k = 0; k < r.window.width * r.window.height; ++k) above += r.matrix[k] - double(lowest);
  EXPECT_NEAR(vol, above * 1e-3, 0.02 * above * 1e-3);
  // With 2 um pixels each point stands for 4 um^2: four times the volume.
  app->res_ = 2e-6;
  cell->calcRVolumeInfo();
  ASSERT_EQ(cell->rVolumeInfoValid(), 1);
  static_cast<NumDC*>(child("D_ROUGHNESS/D_VOLUME"))->dataStale(1);
  EXPECT_NEAR(result("D_ROUGHNESS/D_VOLUME"), 4 * vol, 1e-9 * vol);
  app->res_ = 1e-6;
  // "P_F_TRIM" takes five rings of points off the outer edge of each band map.
  boolean("P_F_TRIM")->state(1);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(result("D_WAVINESS/D_W_AREA"), (512.0 - 10) * (512 - 10));
  EXPECT_EQ(result("D_ROUGHNESS/D_R_AREA"), (512.0 - 10) * (512 - 10));
  EXPECT_EQ(boolean("A_F_TRIM")->state(), 1);
  boolean("P_F_TRIM")->state(0);
  ASSERT_EQ(run(), 1);
  // The material-ratio record starts from the roughness map's own mean and peak.
  cell->requestAfcInfo();
  EXPECT_EQ(cell->afcInfoPtr()->ref_level, cell->pvInfo(kRoughPv)->mean);
  EXPECT_EQ(cell->afcInfoPtr()->peak_level, double(cell->pvInfo(kRoughPv)->peak));
  // Waviness results have no value while that map is off.
  sel("P_CALC_LO")->selectionKey(0);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(cell->loDataValid(), 0);
  EXPECT_TRUE(is_no_value(result("D_WAVINESS/D_WA")));
  EXPECT_TRUE(is_no_value(result("D_WAVINESS/D_W_AREA")));
  EXPECT_NEAR(num("A_CUTOFF_FREQ")->number(), 13.0 / 512 / 1e-6, 1e-6);
}

namespace {

// A smooth surface for the rule tests: two waves and a tilt, of any size.
int32_t gentle(int x, int y) {
  return int32_t(std::lround(5.0 * x + 400 * std::sin(2 * M_PI * x / 37.0) + 300 * std::cos(2 * M_PI * y / 23.0)));
}

bool full_mask(int, int) { return true; }
bool no_pixel(int, int) { return false; }
bool far_corner(int x, int y) { return x >= 500 && y >= 500; }

}  // namespace

TEST_F(RoughnessWaviness, CutoffRulesAndPairedParameters) {
  // "Auto" on 200 x 300: cutoffs 10 / 200 and 30 / 200 cycles per pixel, spectrum of 512, bins 26
  // and 77, recorded per metre and in metres of 1 um pixels.
  TestMap map(200, 300, gentle);
  app->map_ = &map.m;
  sel("P_FILTER_MODE")->selectionKey(1);
  sel("P_LP_FILTER_MODE")->selectionKey(1);
  ASSERT_EQ(run(), 1) << app->errorNum();
  EXPECT_NEAR(num("A_CUTOFF_FREQ")->number(), 26.0 / 512 / 1e-6, 1e-6);
  EXPECT_NEAR(num("A_CUTOFF_WAVE")->number(), 512.0 / 26 * 1e-6, 1e-15);
  EXPECT_NEAR(num("A_LP_FREQ")->number(), 77.0 / 512 / 1e-6, 1e-6);
  EXPECT_NEAR(num("A_LP_WAVE")->number(), 512.0 / 77 * 1e-6, 1e-15);
  EXPECT_EQ(sel("A_FILTER_MODE")->selectionKey(), 1);
  EXPECT_EQ(sel("A_LP_FILTER_MODE")->selectionKey(), 1);
  EXPECT_EQ(cell->loDataValid() + cell->hiDataValid(), 0);  // neither band asked for
  EXPECT_EQ(cell->midDataValid(), 1);

  // A wavelength typed sets the frequency; 0 or no value clears both; the cell's own write does
  // not come back to it.
  NumPC* wave = num("P_CUTOFF_WAVE");
  NumPC* freq = num("P_CUTOFF_FREQ");
  wave->number(0.00008);
  EXPECT_NEAR(freq->number(), 12500, 1e-9);
  EXPECT_EQ(wave->number(), 0.00008);
  EXPECT_EQ(cell->dataStale(), 1);
  freq->number(0);
  EXPECT_TRUE(is_no_value(freq->number()));
  EXPECT_TRUE(is_no_value(wave->number()));
  num("P_LP_FREQ")->number(250000);
  EXPECT_NEAR(num("P_LP_WAVE")->number(), 4e-6, 1e-18);
  num("P_LP_WAVE")->number(kNoValue);
  EXPECT_TRUE(is_no_value(num("P_LP_FREQ")->number()));

  // "Fixed" with frequency and wavelength both set: the frequency counts.
  sel("P_LP_FILTER_MODE")->selectionKey(0);
  sel("P_FILTER_MODE")->selectionKey(2);
  wave->number(40e-6);
  freq->rt::Object::removeDependent(cell);
  freq->number(1.0 / 20e-6);
  freq->rt::Object::addDependent(cell);
  ASSERT_EQ(run(), 1);
  EXPECT_NEAR(num("A_CUTOFF_WAVE")->number(), 512.0 / 26 * 1e-6, 1e-15);  // 512 / 20 = 25.6: bin 26
  // "Fixed" with neither: 633; the attributes keep what the last success wrote.
  freq->number(kNoValue);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(app->errorNum(), kMsgInvalidWavelength);
  EXPECT_EQ(userAbortFlag, 1);

  // The checks of the cutoffs against the spectrum, each with its message.
  const struct {
    double low, high;  // wavelengths in metres; 0: that filter off
    int err;
  } checks[] = {
      {40e-6, 6e-6, 0},
      {40e-6, 40e-6, ERR_FT_LO_FREQ_EQ_HI_FREQ},
      {6e-6, 40e-6, ERR_FT_LO_FREQ_EQ_HI_FREQ},
      {40e-6, 512.0 / 21 * 1e-6, ERR_FT_LO_HI_FREQ_NARROW},  // bins 13 and 21: 8 apart
      {40e-6, 512.0 / 24 * 1e-6, 0},                         // 11 apart
      {2000e-6, 0, ERR_FT_LO_FREQ_SMALL},
      {2.0e-6, 0, ERR_FT_LO_FREQ_LARGE},
      {0, 2000e-6, ERR_FT_HI_FREQ_SMALL},
      {0, 2.0e-6, ERR_FT_HI_FREQ_LARGE},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(testing::Message() << c.low << " " << c.high);
    sel("P_FILTER_MODE")->selectionKey(c.low ? 2 : 0);
    sel("P_LP_FILTER_MODE")->selectionKey(c.high ? 2 : 0);
    if (c.low) wave->number(c.low);
    if (c.high) num("P_LP_WAVE")->number(c.high);
    EXPECT_EQ(run(), c.err ? 0 : 1);
    EXPECT_EQ(app->errorNum(), c.err ? errorNumToMessage(c.err) : 0);
  }
  EXPECT_STREQ(messageText(errorNumToMessage(ERR_FT_LO_HI_FREQ_NARROW)), " Filter low and high frequencies are too close. ");

  // Without a lateral calibration the area ratio cannot be taken; a map beyond the largest
  // spectrum is refused by its own message.
  app->res_ = 0;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_LATERAL_RES_UNKNOWN));
  app->res_ = 1e-6;
  TestMap wide(8193, 4, gentle);
  app->map_ = &wide.m;
  sel("P_FILTER_MODE")->selectionKey(2);
  sel("P_LP_FILTER_MODE")->selectionKey(0);
  wave->number(40e-6);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_MATRIX_TOO_LARGE_FOR_FFT));
  EXPECT_STREQ(messageText(app->errorNum()), " Matrix is too large for FFT analysis. ");
}

TEST_F(RoughnessWaviness, ConditioningStepsAndTheirAttributes) {
  TestMap map(64, 48, gentle);
  app->map_ = &map.m;
  // Nothing done yet: the attributes have no value.
  EXPECT_EQ(sel("A_TRIM_MODE")->selectionKey(), -1);
  EXPECT_EQ(boolean("A_SPIKES")->dataValid(), 0);
  // Everything "Off": the attributes of the steps that always record say so, the others stay.
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(num("A_TRIM_CNT")->number(), 0);
  EXPECT_EQ(sel("A_TRIM_MODE")->selectionKey(), -1);
  EXPECT_EQ(boolean("A_SPIKES")->state(), 0);
  EXPECT_EQ(num("A_SPIKE_VAL")->dataValid(), 0);
  EXPECT_EQ(sel("A_FILTER_SIZE")->selectionKey(), 0);
  EXPECT_EQ(sel("A_FILTER_TYPE")->selectionKey(), -1);
  EXPECT_EQ(sel("A_REM_SURF_TYPE")->selectionKey(), 1);
  EXPECT_EQ(sel("A_FILL")->selectionKey(), 0);
  EXPECT_EQ(num("A_DATA_FILL_MAX")->dataValid(), 0);
  EXPECT_EQ(sel("A_FILTER_MODE")->selectionKey(), 0);
  EXPECT_EQ(sel("A_FILTER_CUTOFF")->selectionKey(), -1);
  // Both filters off: the roughness map is the conditioned input, with its records and areas.
  for (int k = 0; k < 64 * 48; ++k) ASSERT_EQ(cell->midMatPtr()->matrix[k], cell->srcMatPtr()->matrix[k]);
  EXPECT_EQ(cell->pvInfo(kRoughPv)->pv, cell->pvInfo(kInputPv)->pv);
  EXPECT_EQ(result("D_ROUGHNESS/D_R_AREA"), 64.0 * 48);
  EXPECT_EQ(result("D_ROUGHNESS/D_R_AREA_RATIO"), result("D_INPUT/D_I_AREA_RATIO"));
  EXPECT_EQ(cell->loMatPtr()->matrix, nullptr);
  EXPECT_EQ(cell->hiMatPtr()->matrix, nullptr);
  // The plane is removed: the tilt of 5 counts per pixel is gone from the input.
  EXPECT_LT(std::abs(cell->pvInfo(kSrcPv)->mean), 1);
  // A trim count of 1 already trims: one pixel off every edge.
  num("P_TRIM_CNT")->number(1);
  ASSERT_EQ(run(), 1) << app->errorNum();
  EXPECT_EQ(result("D_INPUT/D_I_AREA"), 62.0 * 46);
  EXPECT_EQ(num("A_TRIM_CNT")->number(), 1);
  num("P_TRIM_CNT")->number(0);

  // Each step on: trim 2 (outside edges), spikes at 3 rms, a 3 x 3 median, the sphere removed, a
  // full default mask (shrinks to the data) and the hole fill.
  RwEditor* editor = rt::make<RwEditor>();
  app->editor_ = editor;
  OwnedMask full({0, 0, 64, 48}, full_mask);
  editor->default_ = &full.k;
  map.m.matrix[20 * 64 + 30] = 90000;  // a spike
  for (int y = 30; y < 32; ++y)
    for (int x = 40; x < 42; ++x) map.m.matrix[y * 64 + x] = kNoData;  // a hole of 4
  num("P_TRIM_CNT")->number(2);
  sel("P_TRIM_MODE")->selectionKey(1);
  boolean("P_SPIKES")->state(1);
  num("P_SPIKE_VAL")->number(3);
  sel("P_FILTER_SIZE")->selectionKey(3);
  sel("P_REM_SURF_TYPE")->selectionKey(2);
  sel("P_DATA_FILL")->selectionKey(1);
  num("P_DATA_FILL_MAX")->number(50);
  ASSERT_EQ(run(), 1) << app->errorNum();
  EXPECT_EQ(num("A_TRIM_CNT")->number(), 2);
  EXPECT_EQ(sel("A_TRIM_MODE")->selectionKey(), 1);
  EXPECT_EQ(boolean("A_SPIKES")->state(), 1);
  EXPECT_EQ(num("A_SPIKE_VAL")->number(), 3);
  EXPECT_EQ(sel("A_FILTER_SIZE")->selectionKey(), 3);
  EXPECT_EQ(sel("A_FILTER_TYPE")->selectionKey(), 1);
  EXPECT_EQ(sel("A_REM_SURF_TYPE")->selectionKey(), 2);
  EXPECT_EQ(sel("A_FILL")->selectionKey(), 1);
  EXPECT_EQ(num("A_DATA_FILL_MAX")->number(), 50);
  // Trimmed by 2 on every side, 1 more by the median's edge, shrunk to the data; the holes the
  // spike and the missing points left are filled.
  EXPECT_EQ(result("D_INPUT/D_I_SIZE_X"), 58);
  EXPECT_EQ(result("D_INPUT/D_I_SIZE_Y"), 42);
  EXPECT_EQ(result("D_INPUT/D_I_AREA"), 58.0 * 42);
  EXPECT_LT(cell->pvInfo(kSrcPv)->peak, 5000);  // the spike is gone
  // Counts far beyond an int32 are clamped, not wrapped: a trim that takes everything (the
  // spike threshold then has no rms to work from), a fill of any hole.
  num("P_TRIM_CNT")->number(1e12);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_ALL_BAD_DATA));
  EXPECT_EQ(num("A_TRIM_CNT")->number(), 64 / 2 + 1);
  num("P_TRIM_CNT")->number(0);
  num("P_DATA_FILL_MAX")->number(1e12);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(num("A_DATA_FILL_MAX")->number(), double(INT32_MAX));

  // The masks' messages, and the silent cases.
  OwnedMask empty({0, 0, 64, 48}, no_pixel);
  OwnedMask beside({0, 0, 600, 600}, far_corner);
  const struct {
    mask *ref, *test, *deflt;
    int32_t message;
  } masks[] = {{&full.k, nullptr, &full.k, kMsgTestMaskRequired},
               {&empty.k, &full.k, &full.k, kMsgEmptyRefMask},
               {&beside.k, &full.k, &full.k, kMsgImproperRefMask},
               {nullptr, &empty.k, &full.k, kMsgEmptyTestMask},
               {nullptr, &beside.k, &full.k, kMsgImproperTestMask},
               {nullptr, nullptr, &empty.k, kMsgImproperDefaultMask},
               {nullptr, nullptr, &beside.k, kMsgImproperDefaultMask},
               {nullptr, &full.k, &empty.k, 0}};
  for (const auto& m : masks) {
    editor->ref_ = m.ref, editor->test_ = m.test, editor->default_ = m.deflt;
    EXPECT_EQ(run(), m.message ? 0 : 1);
    EXPECT_EQ(app->errorNum(), m.message);
  }
  for (int32_t n : {kMsgTestMaskRequired, kMsgEmptyRefMask, kMsgImproperRefMask, kMsgEmptyTestMask,
                    kMsgImproperTestMask, kMsgImproperDefaultMask, kMsgInvalidWavelength,
                    kMsgInvalidWavelengthEntry, kMsgClipOrder})
    EXPECT_GT(std::strlen(messageText(n)), 3u) << n;
  // A reference area: the form is fitted there and removed from both maps.
  OwnedMask left({0, 0, 64, 48}, [](int x, int) { return x < 20; });
  editor->ref_ = &left.k, editor->test_ = &full.k;
  sel("P_REM_SURF_TYPE")->selectionKey(1);
  sel("P_FILTER_SIZE")->selectionKey(0);
  boolean("P_SPIKES")->state(0);
  ASSERT_EQ(run(), 1) << app->errorNum();
  EXPECT_EQ(cell->refDataValid(), 1);
  EXPECT_EQ(cell->refMatPtr()->window.width, 20);
  EXPECT_LT(std::abs(cell->pvInfo(kRefPv)->mean), 1);
  // A map without data: invalid, and nothing said.
  editor->ref_ = nullptr;
  app->map_ = nullptr;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(app->errorNum(), 0);
  app->editor_ = nullptr;
  editor->free();
}

TEST_F(RoughnessWaviness, ClipLimits) {
  TestMap map(40, 30, [](int x, int) { return (x % 10) * 100 - 450; });
  app->map_ = &map.m;
  // Both limits: outside [-200, 200] nm no data; one limit: one side.
  auto valid = [&] {
    int32_t n = 0;
    const datamat& m = *cell->midMatPtr();
    for (int k = 0; k < m.window.width * m.window.height; ++k) n += m.matrix[k] < kNoDataMin;
    return n;
  };
  sel("P_REM_SURF_TYPE")->selectionKey(1);
  ASSERT_EQ(run(), 1);
  const int32_t all = valid();
  num("P_LO_ZCLIP")->number(-200e-9);
  num("P_HI_ZCLIP")->number(200e-9);
  ASSERT_EQ(run(), 1);
  for (int k = 0; k < 40 * 30; ++k) {
    const int32_t z = cell->midMatPtr()->matrix[k];
    if (z < kNoDataMin) { EXPECT_TRUE(z >= -200 && z <= 200) << z; }
  }
  EXPECT_LT(valid(), all);
  num("P_HI_ZCLIP")->number(kNoValue);
  ASSERT_EQ(run(), 1);
  for (int k = 0; k < 40 * 30; ++k) EXPECT_TRUE(cell->midMatPtr()->matrix[k] >= -200);
  // Equal limits: 578. Limits beyond the count range are clamped before truncation.
  num("P_HI_ZCLIP")->number(-200e-9);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(app->errorNum(), kMsgClipOrder);
  num("P_LO_ZCLIP")->number(-1e9);
  num("P_HI_ZCLIP")->number(1e9);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(valid(), all);
}

TEST_F(RoughnessWaviness, CellTreesAsListed) {
  auto* bare = rt::make<App>();
  AdvTextMatDC* map = AdvTextMatDC::masterModelNew(nullptr, bare);
  AdvTextSlcDC* profile = AdvTextSlcDC::masterModelNew(nullptr, bare);
  EXPECT_EQ(cell_tree_dump(map), golden_file("tree_AdvTextMatDC.tsv"));
  EXPECT_EQ(cell_tree_dump(profile), golden_file("tree_AdvTextSlcDC.tsv"));
  EXPECT_EQ(map->parameters()->size(), 22u);
  EXPECT_EQ(map->attributes()->size(), 18u);
  // Of the five filled plots only the roughness one lets the user draw slices; the band plots take
  // their scale from the combined peak/valley group.
  int plots = 0;
  for (const char* g : {"D_I_PLOTS", "D_REF_PLOTS", "D_N_PLOTS", "D_R_PLOTS", "D_W_PLOTS"}) {
    auto* group = static_cast<DataCell*>(map->lookupCell((std::string("D_ADV_TEXT_MAT/") + g).c_str()));
    ASSERT_NE(group, nullptr) << g;
    plots += int(group->children()->size());
    for (uint32_t i = 0; i < group->children()->size(); ++i) {
      rt::Object* p = group->children()->at(int(i));
      if (p->isKindOf(FcPlotDC::staticClass())) {
        EXPECT_EQ(static_cast<FcPlotDC*>(p)->sliceAbility(), g == std::string("D_R_PLOTS") ? 62 : 1) << g;
      }
      if (p->isKindOf(MatPlotDC::staticClass()) && std::string(g) != "D_I_PLOTS" && std::string(g) != "D_REF_PLOTS") {
        EXPECT_EQ(static_cast<MatPlotDC*>(p)->matPvDC(), map->sumPvDC()) << g;
      }
    }
  }
  EXPECT_EQ(plots, 29);
  // Each group's plots read its own map and validity; the map plots in pixels and counts, the
  // histograms and depth curves in counts.
  const struct {
    const char* group;
    const char *scale, *histScale, *valid, *data;
  } reads[] = {{"D_I_PLOTS", "srcPvDC", "srcPvInfoPtr", "srcDataValid", "srcMatPtr"},
               {"D_REF_PLOTS", "refPvDC", "refPvInfoPtr", "refDataValid", "refMatPtr"},
               {"D_N_PLOTS", "sumPvDC", "sumPvInfoPtr", "hiDataValid", "hiMatPtr"},
               {"D_R_PLOTS", "sumPvDC", "sumPvInfoPtr", "midDataValid", "midMatPtr"},
               {"D_W_PLOTS", "sumPvDC", "sumPvInfoPtr", "loDataValid", "loMatPtr"}};
  for (const auto& r : reads) {
    auto* group = static_cast<DataCell*>(map->lookupCell((std::string("D_ADV_TEXT_MAT/") + r.group).c_str()));
    ASSERT_NE(group, nullptr) << r.group;
    for (uint32_t i = 0; i < group->children()->size(); ++i) {
      auto* p = static_cast<DataCell*>(group->children()->at(int(i)));
      const std::string what = std::string(r.group) + " " + p->identSTR();
      EXPECT_EQ(p->dataSource(), map) << what;
      if (p->isKindOf(MatPlotDC::staticClass())) {
        auto* m = static_cast<MatPlotDC*>(p);
        EXPECT_STREQ(m->peakvalDCSelector().name(), r.scale) << what;
        EXPECT_EQ(m->internalXYUnits(), 101) << what;
        EXPECT_EQ(m->internalZUnits(), 102) << what;
      } else if (p->isKindOf(HistPlotDC::staticClass())) {
        auto* h = static_cast<HistPlotDC*>(p);
        EXPECT_STREQ(h->peakvalInfoSelector().name(), r.histScale) << what;
        EXPECT_EQ(h->internalXUnits(), 102) << what;
      } else {
        EXPECT_EQ(static_cast<D2PlotDC*>(p)->internalYUnits(), 102) << what;
        continue;  // the depth curves keep their class's own data operations
      }
      EXPECT_STREQ(p->dataValidSelector().name(), r.valid) << what;
      EXPECT_STREQ(p->dataSelector().name(), r.data) << what;
    }
  }
  EXPECT_EQ(map->radius(), 0);
  map->freeChildren();
  map->free();
  profile->freeChildren();
  profile->free();
  bare->free();
}

// How each result cell reaches its data: its own source or the group's, the request and validity
// operations, the map or the stored double it reads, its units and its width and decimals.
TEST_F(RoughnessWaviness, ResultCellsReadTheirOwnData) {
  auto* bare = rt::make<App>();
  AdvTextMatDC* map = AdvTextMatDC::masterModelNew(nullptr, bare);
  const struct {
    const char* path;
    bool own;
    const char *request, *valid, *data;  // data "" for a stored double
    int units, width, prec;              // width 0: the class's own
  } cells[] = {
      {"D_INPUT/D_I_SIZE_X", false, "requestData", "dataValid", "", 101, 0, 0},
      {"D_INPUT/D_I_SIZE_Y", false, "requestData", "dataValid", "", 101, 0, 0},
      {"D_INPUT/D_I_PV", true, "requestData", "dataValid", "", 102, 9, 2},
      {"D_INPUT/D_RA", true, "requestData", "dataValid", "srcMatPtr", 102, 0, 0},
      {"D_INPUT/D_RMS", true, "requestData", "dataValid", "srcMatPtr", 102, 0, 0},
      {"D_INPUT/D_NP", true, "requestData", "dataValid", "srcMatPtr", 0, 0, 0},
      {"D_INPUT/D_I_AREA", true, "requestData", "dataValid", "", 107, 14, 10},
      {"D_INPUT/D_I_SURFACE_AREA", true, "requestData", "dataValid", "", 107, 14, 10},
      {"D_INPUT/D_I_AREA_RATIO", true, "requestData", "dataValid", "", 0, 9, 2},
      {"D_ROUGHNESS/D_ADV_R_ISOFLATNESS", true, "requestData", "dataValid", "midMatPtr", 102, 0, 0},
      {"D_ROUGHNESS/D_RMAX", true, "requestData", "dataValid", "midMatPtr", 102, 0, 0},
      {"D_ROUGHNESS/D_RA", true, "requestData", "dataValid", "midMatPtr", 102, 0, 0},
      {"D_ROUGHNESS/D_RQ", true, "requestData", "dataValid", "midMatPtr", 102, 0, 0},
      {"D_ROUGHNESS/D_RZD", true, "requestData", "dataValid", "midMatPtr", 102, 0, 0},
      {"D_ROUGHNESS/D_RZI", true, "requestData", "dataValid", "midMatPtr", 102, 0, 0},
      {"D_ROUGHNESS/D_R3ZI", true, "requestData", "dataValid", "midMatPtr", 102, 0, 0},
      {"D_ROUGHNESS/D_SW_HT", true, "requestData", "dataValid", "midMatPtr", 102, 0, 0},
      {"D_ROUGHNESS/D_R_AREA", true, "requestData", "dataValid", "", 107, 14, 10},
      {"D_ROUGHNESS/D_R_SURFACE_AREA", true, "requestData", "dataValid", "", 107, 14, 10},
      {"D_ROUGHNESS/D_R_AREA_RATIO", true, "requestData", "dataValid", "", 0, 9, 2},
      {"D_ROUGHNESS/D_VOLUME", true, "requestRVolumeInfo", "rVolumeInfoValid", "", 68, 0, 0},
      {"D_WAVINESS/D_WMAX", true, "requestData", "loDataValid", "loMatPtr", 102, 0, 0},
      {"D_WAVINESS/D_WA", true, "requestData", "loDataValid", "loMatPtr", 102, 0, 0},
      {"D_WAVINESS/D_WQ", true, "requestData", "loDataValid", "loMatPtr", 102, 0, 0},
      {"D_WAVINESS/D_W_AREA", true, "requestData", "dataValid", "", 107, 14, 10},
      {"D_WAVINESS/D_W_SURFACE_AREA", true, "requestData", "dataValid", "", 107, 14, 10},
      {"D_WAVINESS/D_W_AREA_RATIO", true, "requestData", "dataValid", "", 0, 14, 10},
      {"D_HI_FREQ/D_HF_MAX", true, "requestData", "hiDataValid", "hiMatPtr", 102, 0, 0},
      {"D_HI_FREQ/D_HI_A", true, "requestData", "hiDataValid", "hiMatPtr", 102, 0, 0},
      {"D_HI_FREQ/D_HI_Q", true, "requestData", "hiDataValid", "hiMatPtr", 102, 0, 0},
  };
  std::vector<const void*> stores;
  for (const auto& c : cells) {
    auto* n = static_cast<NumDC*>(map->lookupCell((std::string("D_ADV_TEXT_MAT/") + c.path).c_str()));
    ASSERT_NE(n, nullptr) << c.path;
    EXPECT_EQ(n->hasOwnDataSource(), c.own) << c.path;
    if (c.own) {
      EXPECT_EQ(n->dataSource(), map) << c.path;
    }
    EXPECT_STREQ(n->dataRequestSelector().name(), c.request) << c.path;
    EXPECT_STREQ(n->dataValidSelector().name(), c.valid) << c.path;
    if (*c.data) {
      EXPECT_STREQ(n->dataSelector().name(), c.data) << c.path;
    } else {
      EXPECT_EQ(n->dataType(), 'd') << c.path;
      ASSERT_NE(n->dataPtr(), nullptr) << c.path;
      stores.push_back(n->dataPtr());
    }
    EXPECT_EQ(n->internalUnits(), c.units) << c.path;
    if (c.width) {
      EXPECT_EQ(n->defaultWidth(), c.width) << c.path;
      EXPECT_EQ(n->defaultPrec(), c.prec) << c.path;
    }
  }
  std::sort(stores.begin(), stores.end());
  EXPECT_EQ(std::adjacent_find(stores.begin(), stores.end()), stores.end()) << "each value has its own store";
  // Each unit converts with the application's converter of its kind, as the map cell took them.
  auto* four = rt::make<RwFourConvertersApp>();
  for (rt::Object*& k : four->c_) k = rt::make<RwConverter>();
  AdvTextMatDC* converted = AdvTextMatDC::masterModelNew(nullptr, four);
  auto converter = [&](int units) -> rt::Object* {
    return units == 101 ? four->c_[0] : units == 102 ? four->c_[1] : units == 107 ? four->c_[2] : units == 68 ? four->c_[3] : nullptr;
  };
  for (const auto& c : cells) {
    auto* n = static_cast<NumDC*>(converted->lookupCell((std::string("D_ADV_TEXT_MAT/") + c.path).c_str()));
    ASSERT_NE(n, nullptr) << c.path;
    EXPECT_EQ(n->unitsConverter(), converter(c.units)) << c.path;
  }
  converted->freeChildren();
  converted->free();
  for (rt::Object* k : four->c_) k->free();
  four->free();
  // The peak/valley groups: the hidden three in no menu, the visible four each on its band.
  const struct {
    rt::Object* group;
    const char *valid, *data;
    int key;
  } groups[] = {{map->srcPvDC(), "srcDataValid", "srcPvInfoPtr", 0},     {map->refPvDC(), "refDataValid", "refPvInfoPtr", 0},
                {map->sumPvDC(), "midDataValid", "sumPvInfoPtr", 0},     {map->inputPvDC(), "srcDataValid", "inputPvInfoPtr", 3},
                {map->roughPvDC(), "midDataValid", "roughPvInfoPtr", 3}, {map->waveyPvDC(), "loDataValid", "waveyPvInfoPtr", 3},
                {map->highfPvDC(), "hiDataValid", "highfPvInfoPtr", 3}};
  for (const auto& g : groups) {
    auto* pv = static_cast<DataCell*>(g.group);
    ASSERT_NE(pv, nullptr) << g.data;
    EXPECT_EQ(pv->dataSource(), map) << g.data;
    EXPECT_STREQ(pv->dataRequestSelector().name(), "requestData") << g.data;
    EXPECT_STREQ(pv->dataValidSelector().name(), g.valid) << g.data;
    EXPECT_STREQ(pv->dataSelector().name(), g.data) << g.data;
    EXPECT_EQ(pv->menuKey(), g.key) << g.data;
  }
  auto* custom = static_cast<DataCell*>(map->lookupCell("D_ADV_TEXT_MAT/D_CUSTOM"));
  ASSERT_NE(custom, nullptr);
  EXPECT_TRUE(custom->hasOwnDataSource());
  EXPECT_EQ(custom->dataSource(), map);
  for (const char* g : {"D_INPUT", "D_ROUGHNESS", "D_WAVINESS", "D_HI_FREQ"})
    EXPECT_FALSE(static_cast<DataCell*>(map->lookupCell((std::string("D_ADV_TEXT_MAT/") + g).c_str()))->hasOwnDataSource()) << g;
  map->freeChildren();
  map->free();
  bare->free();
}

namespace {

// Moments of the valid values of a profile about their mean (ISO 4287).
struct Moments {
  double ra = 0, rq = 0, rsk = 0, rku = 0;
  explicit Moments(const slice& s) {
    std::vector<double> v;
    for (int i = 0; i < s.count; ++i)
      if (s.items[i].z < kNoDataMin) v.push_back(s.items[i].z);
    double mean = 0;
    for (double z : v) mean += z / double(v.size());
    double m2 = 0, m3 = 0, m4 = 0;
    for (double z : v) {
      const double d = z - mean;
      ra += std::abs(d) / double(v.size());
      m2 += d * d / double(v.size());
      m3 += d * d * d / double(v.size());
      m4 += d * d * d * d / double(v.size());
    }
    rq = std::sqrt(m2);
    rsk = m3 / (rq * rq * rq);
    rku = m4 / (m2 * m2);
  }
};

}  // namespace

TEST_F(RoughnessWaviness, ProfilesThroughTheBands) {
  TestMap map(160, 120, surface);
  app->map_ = &map.m;
  all_bands();
  ASSERT_EQ(run(), 1);
  AdvTextSlcDC* p = AdvTextSlcDC::masterModelNew(nullptr, app);
  cell->addChild(p);
  auto define = [&](std::initializer_list<rt::Object*> defs, int mode, double length = kNoValue) {
    rt::OrdCltn* list = definitions(defs);
    p->sliceDefsModeWidthLengthUpdate(list, mode, kNoValue, length, 0);
    free_definitions(list);
    app->errorNum(0);
    p->process();
  };
  // One line with both bands: input, roughness, waviness, high frequency along the same path.
  define({segment(10, 60, 149, 60)}, 1);
  ASSERT_EQ(p->dataValid(), 1);
  ASSERT_EQ(p->sliceCount(), 4);
  EXPECT_EQ(p->bandProfiles(), 1);
  const datamat* maps[] = {cell->srcMatPtr(), cell->midMatPtr(), cell->loMatPtr(), cell->hiMatPtr()};
  for (int i = 0; i < 4; ++i) {
    const slice& s = *p->sliceAt(i);
    ASSERT_EQ(s.count, 140) << i;
    for (int k = 0; k < s.count; ++k) {
      const int x = 10 + k;
      ASSERT_EQ(s.items[k].z, at(*maps[i], x, 60)) << i << " " << k;
    }
    EXPECT_EQ(p->lengthArray()->items[i], p->lengthArray()->items[0]);
  }
  // Per-profile roughness of each band against ISO 4287 about the profile's mean.
  auto* rough = static_cast<DataCell*>(p->lookupCell("D_PH_SLC/D_ROUGHNESS"));
  ASSERT_NE(rough, nullptr);
  auto values = [&](const char* ident) {
    auto* n = static_cast<Num1DC*>(rough->lookupCell((std::string("D_ROUGHNESS/") + ident).c_str()));
    EXPECT_NE(n, nullptr) << ident;
    fresh_value(n);
    return n;
  };
  Num1DC* rq = values("D_RQ1");
  Num1DC* ra = values("D_RA");
  Num1DC* rsk = values("D_RSK");
  Num1DC* rku = values("D_RKU");
  Num1DC* wq = values("D_WQ1");
  ASSERT_EQ(rq->nValues(), 4);
  for (int i = 0; i < 4; ++i) {
    const Moments m(*p->sliceAt(i));
    EXPECT_NEAR(rq->valueAt(i), m.rq, 1e-6 * m.rq) << i;
    EXPECT_NEAR(ra->valueAt(i), m.ra, 1e-6 * m.ra) << i;
    EXPECT_NEAR(rsk->valueAt(i), m.rsk, 1e-6) << i;
    EXPECT_NEAR(rku->valueAt(i), m.rku, 1e-6) << i;
    EXPECT_NEAR(wq->valueAt(i), m.rq, 1e-6 * m.rq) << i;
  }
  // The overall height range is the combined record's.
  EXPECT_EQ(p->matPvDC(), cell->sumPvDC());
  // The autocovariance for lines, the parabola fits on request.
  p->requestAutocovInfo();
  EXPECT_EQ(p->autocovInfoValid(), 1);
  EXPECT_EQ(p->autocovCltn().size(), 4u);
  p->requestCurvInfo();
  EXPECT_EQ(p->curvInfoValid(), 1);

  // Only the high band: three profiles, the third from the high-frequency map.
  sel("P_CALC_LO")->selectionKey(0);
  ASSERT_EQ(run(), 1);
  define({segment(10, 60, 149, 60)}, 1);
  ASSERT_EQ(p->sliceCount(), 3);
  EXPECT_EQ(p->sliceAt(2)->items[5].z, at(*cell->hiMatPtr(), 15, 60));
  // Two definitions: two profiles from the input, each with its own length.
  define({segment(10, 60, 149, 60), segment(20, 10, 20, 89)}, 1);
  ASSERT_EQ(p->sliceCount(), 2);
  EXPECT_EQ(p->bandProfiles(), 0);
  EXPECT_EQ(p->sliceAt(1)->count, 80);
  EXPECT_EQ(p->sliceAt(1)->items[3].z, at(*cell->srcMatPtr(), 20, 13));
  EXPECT_NE(p->lengthArray()->items[0], p->lengthArray()->items[1]);
  // A definition outside the data is a profile without values: the cell stays valid, says nothing.
  define({segment(10, 60, 149, 60), segment(300, 300, 310, 300)}, 1);
  EXPECT_EQ(p->dataValid(), 1);
  EXPECT_EQ(app->errorNum(), 0);
  EXPECT_TRUE(is_no_value(p->sizeArray()->items[1]));
  EXPECT_NEAR(p->sizeArray()->items[0], 140, 1e-9);
  EXPECT_TRUE(is_no_value(p->radiusArray()->items[0]));
  // A slanted line of 30 by 40 pixels: 41 points, length and size both 50 + 1.
  define({segment(10, 10, 40, 50)}, 1);
  ASSERT_EQ(p->dataValid(), 1);
  EXPECT_EQ(p->sliceAt(0)->count, 41);
  EXPECT_DOUBLE_EQ(p->lengthArray()->items[0], 51);
  EXPECT_DOUBLE_EQ(p->sizeArray()->items[0], 51);

  // Circles: a slice length of 4 takes the definition's length + 0.5, 20 gives 126 points; the
  // autocovariance is for lines only.
  define({segment(80, 60, 90, 60), segment(80, 60, 90, 60)}, 4, 4);
  ASSERT_EQ(p->dataValid(), 1);
  const double r = p->radiusArray()->items[0];
  EXPECT_DOUBLE_EQ(r, 11.5);  // the line's 10 + 1, and a half
  EXPECT_NEAR(r, p->lengthArray()->items[0] / (2 * M_PI), 1e-9);
  EXPECT_TRUE(is_no_value(p->sizeArray()->items[0]));
  EXPECT_EQ(p->sliceAt(0)->count, int(2 * M_PI * r + 0.5));
  define({segment(80, 60, 90, 60), segment(80, 60, 90, 60)}, 4, 20);
  EXPECT_EQ(p->radiusArray()->items[0], 20);
  EXPECT_EQ(p->sliceAt(0)->count, 126);
  p->requestAutocovInfo();
  EXPECT_EQ(p->autocovInfoValid(), 0);
  // The slice length is the radius only above 5 (at 5 the definition's length + 0.5, as at 4).
  for (const auto& [length, radius] : {std::pair{5.0, r}, std::pair{5.5, 5.5}, std::pair{6.0, 6.0}}) {
    define({segment(80, 60, 90, 60), segment(80, 60, 90, 60)}, 4, length);
    EXPECT_DOUBLE_EQ(p->radiusArray()->items[0], radius) << length;
    EXPECT_EQ(p->sliceAt(0)->count, int(2 * M_PI * radius + 0.5)) << length;
  }
  // A parabola needs three valid points: a line that leaves the map after two has no curvature,
  // however many places it has.
  define({segment(158, 60, 170, 60)}, 1);
  ASSERT_EQ(p->dataValid(), 1);
  ASSERT_GE(p->sliceAt(0)->count, 3);
  p->requestCurvInfo();
  EXPECT_EQ(p->curvInfoValid(), 0);
  for (curvInfo* c : p->curvInfoCltn()) EXPECT_EQ(c->npoints, 0);
  define({segment(157, 60, 170, 60)}, 1);
  p->requestCurvInfo();
  EXPECT_EQ(p->curvInfoValid(), 1);
  EXPECT_EQ(p->curvInfoCltn()[0]->npoints, 3);
  // "AvgRad Ctr" is not cut.
  define({segment(10, 60, 149, 60)}, 6);
  EXPECT_EQ(p->dataValid(), 0);

  // No room for more profiles' records: " Out of memory. " (809), the cell not valid, the program
  // going on.
  define({segment(10, 60, 149, 60), segment(10, 61, 149, 61)}, 1);
  ASSERT_EQ(p->dataValid(), 1);
  const dm_alloc_fn alloc = dm_alloc;
  const dm_realloc_fn realloc = dm_realloc;
  dm_alloc = [](size_t) -> void* { return nullptr; };
  dm_realloc = [](void*, size_t) -> void* { return nullptr; };
  rt::OrdCltn* many = definitions({segment(1, 1, 9, 1), segment(1, 2, 9, 2), segment(1, 3, 9, 3),
                                   segment(1, 4, 9, 4), segment(1, 5, 9, 5)});
  app->errorNum(0);
  p->sliceDefsModeUpdate(many, 1, 0);
  dm_alloc = alloc;
  dm_realloc = realloc;
  free_definitions(many);
  EXPECT_EQ(app->errorNum(), 809);
  EXPECT_EQ(p->dataValid(), 0);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(p->sliceCount(), 0);
  p->process();
  EXPECT_EQ(p->dataValid(), 0);
}

// The whole processing of a map large enough for the shared workers (odd sides, holes, the 7 x 7
// median, hole fill, plane removal and all three bands): every band map, record and result the
// same to the bit on one thread and on four.
TEST_F(RoughnessWaviness, SameBitsOnOneAndFourThreads) {
  TestMap map(613, 517, [](int x, int y) { return (x * 7 + y * 13) % 89 == 0 ? kNoData : surface(x, y); });
  app->map_ = &map.m;
  all_bands();
  sel("P_FILTER_SIZE")->selectionKey(7);
  sel("P_FILTER_TYPE")->selectionKey(1);
  sel("P_DATA_FILL")->selectionKey(1);
  sel("P_FILTER_CUTOFF")->selectionKey(FFT_EDGE_GAUSS);
  struct Run {
    std::vector<std::vector<int32_t>> maps;
    std::vector<double> results;
    std::vector<int32_t> records;
  } runs[2];
  for (int i = 0; i < 2; ++i) {
    u_set_parallel_threads(i == 0 ? 1 : 4);
    const int32_t valid = run();
    u_set_parallel_threads(0);
    ASSERT_EQ(valid, 1) << app->errorNum();
    for (const datamat* m : {cell->srcMatPtr(), cell->loMatPtr(), cell->midMatPtr(), cell->hiMatPtr()})
      runs[i].maps.emplace_back(m->matrix, m->matrix + int64_t(m->window.width) * m->window.height);
    for (int r = 0; r < kResultCount; ++r) runs[i].results.push_back(cell->resultValue(Result(r)));
    for (int r = 0; r < kRecordCount; ++r) {
      const peakvalInfo& p = *cell->pvInfo(Record(r));
      runs[i].records.insert(runs[i].records.end(), {p.peak, p.valley, p.pv, p.npoints, p.peak_x, p.peak_y,
                                                      p.valley_x, p.valley_y});
      runs[i].results.push_back(p.mean);
    }
  }
  for (size_t k = 0; k < runs[0].maps.size(); ++k) EXPECT_TRUE(runs[0].maps[k] == runs[1].maps[k]) << "map " << k;
  EXPECT_EQ(runs[0].records, runs[1].records);
  for (size_t r = 0; r < runs[0].results.size(); ++r)
    EXPECT_TRUE(std::memcmp(&runs[0].results[r], &runs[1].results[r], sizeof(double)) == 0) << "result " << r;
}

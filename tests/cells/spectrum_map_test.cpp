// The spectrum map and its children: the texture lay of synthetic cross-hatch maps against numpy
// (tools/spectrum_map_reference.py) and Gwyddion (tools/gwyddion_spectrum_reference.c), the
// autocorrelation lobe of anisotropic bump surfaces, the three outward states, the rules that move
// directions between slots and count and merge texture lines, the Radon lines of gratings against
// skimage, the texture angle maps against numpy's band-filtered inverse FFT and their data file,
// the Radon profile cells, and the cell tree.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/texture/spectra/fft2d.h"
#include "analysis/texture/spectra/spectrum_texture.h"
#include "cells/profile_support.h"
#include "cells/spectrum/radon_profile_cell.h"
#include "cells/spectrum/spectrum_map_cell.h"
#include "cells/spectrum/texture_angle_cell.h"
#include "cells/stub_source.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "files/data_file/data_file.h"
#include "model/cells/cell_tree_dump.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/num_dc.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace spectrum_map_test {

namespace {

constexpr double kRes = 1e-6;  // metres per pixel

// The application as the spectrum map asks it.
class SpectModel : public rt::Object {
  TS_OBJECT(SpectModel)
 public:
  bool sharable() const override { return true; }
  double lateralRes() const { return res; }
  SpectModel* errorNum(int32_t n) {
    messages.push_back(n);
    return this;
  }
  SpectModel* tberrNum(int32_t e) {
    messages.push_back(-e);
    return this;
  }
  rt::Object* fileManager() const { return files; }
  double res = kRes;
  std::vector<int32_t> messages;
  rt::Object* files = nullptr;
};

// A file manager that saves at once to a given path through the operation it is handed, passing
// the chosen data-file kind when the operation takes one, as the program's does.
class SaveToPathFiles : public rt::Object {
  TS_OBJECT(SaveToPathFiles)
 public:
  rt::Object* setup() { return this; }
  rt::Object* flag(int32_t) { return this; }
  rt::Object* save(int32_t type, rt::Object* client, rt::Sel op, rt::Object* dflt, int32_t) {
    type_ = type;
    name_ = dflt ? static_cast<rt::CharString*>(dflt)->str() : "";
    auto* path = rt::make<rt::CharString>(path_.c_str());
    rt::Object* failure = op == rt::sel<"saveDataTo:as:with:"> ? client->perform(op, path, 2, 0).obj()
                                                               : client->perform(op, path).obj();
    if (failure) failure->free();
    path->free();
    return this;
  }
  std::string path_, name_;
  int32_t type_ = 0;
};

// The same without a lateral resolution.
class BareModel : public rt::Object {
  TS_OBJECT(BareModel)
 public:
  bool sharable() const override { return true; }
  BareModel* errorNum(int32_t n) {
    messages.push_back(n);
    return this;
  }
  std::vector<int32_t> messages;
};

using RefTable = std::map<std::string, std::vector<double>>;

RefTable read_table(const std::string& file) {
  RefTable t;
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/" + file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    size_t n = 0;
    s >> name >> n;
    std::vector<double> v(n);
    for (double& x : v) s >> x;
    t[name] = v;
  }
  return t;
}

const RefTable& reference() {
  static const RefTable t = read_table("spectrum_map_reference.txt");
  return t;
}
const RefTable& gwyddion() {
  static const RefTable t = read_table("spectrum_gwyddion_reference.txt");
  return t;
}
const std::vector<double>& ref(const RefTable& t, const std::string& key) {
  static const std::vector<double> none;
  auto it = t.find(key);
  EXPECT_NE(it, t.end()) << key;
  return it == t.end() ? none : it->second;
}

struct Grating {
  double deg, length, amp;
};
struct Hole {
  double x, y, r;
};

// The maps of the reference script, built the same way.
std::vector<int32_t> hatch(int w, int h, const std::vector<Grating>& gs, const std::vector<Hole>& holes) {
  std::vector<int32_t> z(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double v = 0;
      for (const Grating& g : gs) {
        const double r = g.deg * M_PI / 180;
        v += g.amp * std::cos(2 * M_PI * (x * std::cos(r) + y * std::sin(r)) / g.length);
      }
      int32_t q = int32_t(std::floor(v + 0.5));
      for (const Hole& o : holes)
        if ((x - o.x) * (x - o.x) + (y - o.y) * (y - o.y) <= o.r * o.r) q = kNoData;
      z[size_t(y) * w + x] = q;
    }
  return z;
}

struct Lcg {
  uint32_t s;
  double next() {
    s = s * 1664525u + 1013904223u;
    return s / 4294967296.0;
  }
};

std::vector<int32_t> bumps(int w, int h, int n, double sx, double sy, uint32_t seed) {
  Lcg g{seed};
  std::vector<double> z(size_t(w) * h, 0.0);
  for (int k = 0; k < n; ++k) {
    const double cx = g.next() * w, cy = g.next() * h;
    const double height = g.next() < 0.5 ? 1000.0 : -1000.0;
    for (int y = std::max(int(cy) - 30, 0); y < std::min(int(cy) + 31, h); ++y)
      for (int x = std::max(int(cx) - 30, 0); x < std::min(int(cx) + 31, w); ++x)
        z[size_t(y) * w + x] += height * std::exp(-std::pow((x - cx) / sx, 2) - std::pow((y - cy) / sy, 2));
  }
  std::vector<int32_t> out(z.size());
  for (size_t i = 0; i < z.size(); ++i) out[i] = int32_t(std::floor(z[i] + 0.5));
  return out;
}

struct Map {
  datamat m;
  Map(int w, int h, const std::vector<int32_t>& v, int x0 = 0, int y0 = 0) {
    dm_init_data(&m);
    m.window = windowInfo{int16_t(x0), int16_t(y0), int16_t(w), int16_t(h)};
    EXPECT_EQ(dm_alloc_data(&m), 0);
    std::copy(v.begin(), v.end(), m.matrix);
  }
  ~Map() { dm_free_data(&m); }
};

double fold(double a) { return a < 90 ? a : a - 180; }
// The angular distance of two directions of half a turn.
double lay_distance(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 180.0);
  return std::min(d, 180 - d);
}

// A parameter or attribute of the spectrum map by its ident.
SelPC* sel(DataCell* c, const char* ident) {
  auto* p = static_cast<SelPC*>(c->lookupCell((std::string("D_SPECT_MAT/") + ident).c_str()));
  EXPECT_NE(p, nullptr) << ident;
  return p;
}
NumPC* num(DataCell* c, const char* ident) {
  auto* p = static_cast<NumPC*>(c->lookupCell((std::string("D_SPECT_MAT/") + ident).c_str()));
  EXPECT_NE(p, nullptr) << ident;
  return p;
}

struct Spectrum : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  SpectModel* model = rt::make<SpectModel>();
  StubSource* source = rt::make<StubSource>();
  std::vector<DataCell*> cells;
  Spectrum() { interactiveMode = 0; }
  ~Spectrum() override {
    for (DataCell* c : cells) {
      c->freeChildren();
      c->free();
    }
    source->free();
    model->free();
    userAbortFlag = 0;
    interactiveMode = 1;
    resetStartupOptions();
  }
  SpectMatDC* spectrum(datamat* map, rt::Object* m = nullptr) {
    SpectMatDC* c = SpectMatDC::make(nullptr, m ? m : model);
    cells.push_back(c);
    source->map_ = map;
    c->dataSource(source);
    c->dataSelector(rt::sel<"datamatPtr">);
    return c;
  }
  void run(DataCell* c) {
    userAbortFlag = 0;
    c->dataStale(1);
    c->requestData();
  }
};

}  // namespace

TS_CLASS(SpectModel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("lateralRes", lateralRes),
         TS_OP("errorNum:", errorNum), TS_OP("tberrNum:", tberrNum), TS_OP("fileManager", fileManager));
TS_CLASS(SaveToPathFiles, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setup", setup),
         TS_OP("confirmOverwrite:", flag), TS_OP("notify:", flag), TS_OP("verbose:", flag),
         TS_OP("save:for:using:dfltName:dirs:", save));
TS_CLASS(BareModel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("errorNum:", errorNum));

// Texture angles within 1 degree of the gratings; the directions, their angle ranges and curve 1
// as numpy transcribes them; bins within one of numpy's FFT peak and wavelengths C N / bin; the
// first direction where Gwyddion's angular spectrum peaks.
TEST_F(Spectrum, CrossHatchMapsGiveTheirLayAsNumpyAndGwyddionDo) {
  struct Case {
    const char* name;
    int w, h;
    std::vector<Grating> gratings;
    std::vector<Hole> holes;
  } const cases[] = {
      {"hatch512", 512, 512, {{30, 16, 2000}, {120, 25.6, 1200}}, {}},
      {"hatch300", 300, 200, {{75, 12, 1500}, {160, 20, 1050}}, {{80, 60, 15}, {220, 140, 20}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Map map(k.w, k.h, hatch(k.w, k.h, k.gratings, k.holes));
    SpectMatDC* c = spectrum(&map.m);
    sel(c, "P_REMOVE")->selectionKey(-1);
    run(c);
    ASSERT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->textureLayInfoValid(), 1);
    EXPECT_EQ(c->crossHatchSrcDataValid(), 1);
    EXPECT_TRUE(model->messages.empty());
    const int n = 512;
    EXPECT_EQ(c->width(), n) << "the published map is the N x N spectrum";
    for (int g = 0; g < 2; ++g) {
      EXPECT_NEAR(c->textureAngle(g), fold(k.gratings[size_t(g)].deg), 1.0) << g;
      const double bin = ref(reference(), std::string(k.name) + "_bins")[size_t(g)];
      EXPECT_NEAR(c->spaceFrequencyBin(g), bin, 1.0) << g;
      EXPECT_DOUBLE_EQ(c->textureWaveLength(g), kRes * n / c->spaceFrequencyBin(g));
    }
    const auto& angles = ref(reference(), std::string(k.name) + "_angles");
    const auto& ranges = ref(reference(), std::string(k.name) + "_ranges");
    ASSERT_GE(c->directionCount(), 2);
    for (int i = 0; i < std::min<int>(4, c->directionCount()); ++i) {
      EXPECT_EQ(c->anglesDgr(i), angles[size_t(i)]) << i;
      EXPECT_EQ(c->peakWidthDgr(i), ranges[size_t(i)]) << i;
    }
    const auto& curve = ref(reference(), std::string(k.name) + "_curve1");
    const flt_pnt2_ary& mine = (*c->textureLayCltn())[1];
    ASSERT_EQ(mine.count, 181);
    for (int i = 0; i < 181; ++i) {
      EXPECT_EQ(mine.items[i].x, float(i));
      EXPECT_NEAR(mine.items[i].y, curve[size_t(i)], 1e-3 * std::fabs(curve[size_t(i)]) + 0.05) << i;
    }
    EXPECT_LE(lay_distance(c->anglesDgr(0), ref(gwyddion(), std::string("gwy_") + k.name + "_angle")[0]), 1.0);
    // Included angle 1,2 is the unfolded difference of the first two.
    EXPECT_DOUBLE_EQ(c->includedAngle(0), std::fabs(c->textureAngle(1) - c->textureAngle(0)));
  }
}

// The texture lay of single gratings and crossed lays as numpy places the directions of curve 1
// (tools/spectrum_map_reference.py): a lay exactly at 0 or 90 degrees goes to its own slot; what
// the main slots hold then are the further peaks of the polar spectrum. Those of a grating at 0
// degrees on 256 x 200 are the side lobes at +-7 (and +-23, +-36) degrees of the zero padding to
// 256 x 256, found by the same peak search above 0.001 of the first peak; a 30 degree grating keeps
// weak peaks at 35 and 37 degrees. The amplitude threshold is what leaves such peaks out.
TEST_F(Spectrum, GratingsAndCrossedLaysPlaceTheirDirectionsAsNumpyDoes) {
  struct Case {
    const char* name;
    int w, h;
    std::vector<Grating> gratings;
  } const cases[] = {
      {"lay0", 256, 256, {{0, 16, 1000}}},
      {"lay0_256x200", 256, 200, {{0, 16, 1000}}},
      {"lay30", 256, 256, {{30, 16, 1000}}},
      {"lay90", 256, 256, {{90, 16, 1000}}},
      {"crossed", 256, 256, {{30, 16, 1000}, {120, 25.6, 800}}},
      {"crossed0_90", 256, 256, {{0, 16, 1000}, {90, 20, 800}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Map map(k.w, k.h, hatch(k.w, k.h, k.gratings, {}));
    SpectMatDC* c = spectrum(&map.m);
    sel(c, "P_REMOVE")->selectionKey(-1);
    run(c);
    ASSERT_EQ(c->dataValid(), 1);
    const auto& main = ref(reference(), std::string(k.name) + "_main");
    ASSERT_EQ(c->directionCount(), int32_t(main.size()));
    for (int i = 0; i < std::min(4, c->directionCount()); ++i) EXPECT_EQ(c->textureAngle(i), main[size_t(i)]) << i;
    for (int i = c->directionCount(); i < 4; ++i) EXPECT_EQ(c->textureAngle(i), kNoValue) << i;
    const auto& zero = ref(reference(), std::string(k.name) + "_zero");
    const auto& ninety = ref(reference(), std::string(k.name) + "_ninety");
    EXPECT_EQ(c->textureAngle(4), zero.empty() ? kNoValue : zero[0]) << "the 0 degree slot";
    EXPECT_EQ(c->textureAngle(5), ninety.empty() ? kNoValue : ninety[0]) << "the 90 degree slot";
  }
  // An amplitude threshold of a tenth of the strongest direction leaves the side lobes out: the
  // grating's one direction, in its 0 degree slot.
  Map padded(256, 200, hatch(256, 200, {{0, 16, 1000}}, {}));
  SpectMatDC* c = spectrum(&padded.m);
  sel(c, "P_REMOVE")->selectionKey(-1);
  num(c, "P_PSD_AMP_THRESHOLD")->number(0.1);
  run(c);
  ASSERT_EQ(c->dataValid(), 1);
  EXPECT_EQ(c->directionCount(), 0);
  EXPECT_EQ(c->textureAngle(4), 0);
}

// Aspect ratio and autocorrelation length at 0.2 within a pixel of numpy's linear ACF and of
// Gwyddion's. The cell's lobe is that of the circular ACF of the zero-padded map (here the map is a
// power of two, so nothing is padded) and its radius per direction the outermost one still holding
// data after the lobe was cut at the level; numpy's circular lobe is given too: on these maps the
// wrapped lags and the outermost-radius rule move no whole pixel.
TEST_F(Spectrum, AutocorrelationLobeOfAnisotropicSurfaces) {
  struct Case {
    const char* name;
    double sx, sy;
    uint32_t seed;
  } const cases[] = {{"bumpsA", 4, 10, 20261230}, {"bumpsB", 9, 3, 7}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Map map(256, 256, bumps(256, 256, 700, k.sx, k.sy, k.seed));
    SpectMatDC* c = spectrum(&map.m);
    sel(c, "P_REMOVE")->selectionKey(1);
    run(c);
    ASSERT_EQ(c->dataValid(), 1);
    const auto& lin = ref(reference(), std::string(k.name) + "_acf");
    const auto& circ = ref(reference(), std::string(k.name) + "_acf_circ");
    const auto& gwy = ref(gwyddion(), std::string("gwy_") + k.name + "_acf");
    EXPECT_NEAR(c->autoCorrelationLength(), lin[0], 1.0);
    EXPECT_NEAR(c->autoCorrelationLength(), circ[0], 1.0);
    EXPECT_NEAR(c->autoCorrelationLength(), gwy[0], 1.0);
    // One pixel on the shortest radius of about 5 to 7.
    EXPECT_NEAR(c->aspectRatio(), lin[1], 0.08);
    EXPECT_NEAR(c->aspectRatio(), gwy[1], 0.08);
  }
}

// Spectrum only, nothing, analysed: the flags, the message and the attributes each leaves.
TEST_F(Spectrum, OutwardStatesAndTheirAttributes) {
  Map grating(512, 512, hatch(512, 512, {{0, 16, 1000}}, {}));
  {
    SCOPED_TRACE("minimum wavelength 0");
    SpectMatDC* c = spectrum(&grating.m);
    sel(c, "P_WNDW")->selectionKey(3);
    num(c, "P_TEXTURE_WAVELEN_MIN")->number(0);
    num(c, "P_RADON_EDGE_TRIM")->number(5);
    run(c);
    EXPECT_EQ(model->messages, std::vector<int32_t>{670});
    EXPECT_EQ(userAbortFlag, 1) << "a reported message stops a running sequence";
    EXPECT_EQ(c->dataValid(), 1);
    EXPECT_EQ(c->textureLayInfoValid(), 0);
    EXPECT_EQ(c->crossHatchSrcDataValid(), 0);
    EXPECT_EQ(sel(c, "A_WNDW")->selectionKey(), 3);
    EXPECT_EQ(sel(c, "A_SHAPE")->selectionKey(), 0);
    EXPECT_EQ(sel(c, "A_REMOVE")->selectionKey(), 3);
    EXPECT_EQ(num(c, "A_RADON_EDGE_TRIM")->number(), 0) << "not copied";
    EXPECT_EQ(sel(c, "A_TXTR_SORT_RESULT")->selectionKey(), 0);
    EXPECT_EQ(c->srcPvInfoPtr()->pv, 2000);
  }
  model->messages.clear();
  {
    // The band's bins on 512 points of 1 um: upper = 512 um / minimum, lower = 512 um / maximum,
    // rounded; a band of no bin is refused, one of a single bin is searched (and here holds no
    // direction).
    SCOPED_TRACE("band edges");
    const struct {
      double lo, hi;  // wavelengths
      int32_t message;
    } bands[] = {{4e-6, 4e-6, 670},                     // lower = upper = 128
                 {4e-6, 512e-6 / 127.0, 206},           // lower 127
                 {4e-6, 512e-6 / 127.51, 670},          // 127.51 rounds to 128
                 {512e-6 / 128.49, 512e-6 / 127.51, 670},  // upper 128.49 rounds down to 128
                 {512e-6 / 128.5, 512e-6 / 127.51, 206}};  // upper 129
    for (const auto& b : bands) {
      model->messages.clear();
      SpectMatDC* c = spectrum(&grating.m);
      num(c, "P_TEXTURE_WAVELEN_MIN")->number(b.lo);
      num(c, "P_TEXTURE_WAVELEN_MAX")->number(b.hi);
      run(c);
      EXPECT_EQ(model->messages, std::vector<int32_t>{b.message}) << b.lo << " " << b.hi;
    }
  }
  model->messages.clear();
  {
    SCOPED_TRACE("no direction in the band");
    SpectMatDC* c = spectrum(&grating.m);
    num(c, "P_TEXTURE_WAVELEN_MIN")->number(4e-6);
    num(c, "P_TEXTURE_WAVELEN_MAX")->number(6e-6);
    run(c);
    EXPECT_EQ(model->messages, std::vector<int32_t>{206});
    EXPECT_EQ(c->dataValid(), 0) << "nothing published";
    EXPECT_EQ(sel(c, "A_WNDW")->selectionIndex(), -1);
  }
  model->messages.clear();
  {
    SCOPED_TRACE("no lateral resolution");
    auto* bare = rt::make<BareModel>();
    SpectMatDC* c = spectrum(&grating.m, bare);
    run(c);
    EXPECT_EQ(c->dataValid(), 0);
    EXPECT_TRUE(bare->messages.empty());
    model->res = -1;
    SpectMatDC* d = spectrum(&grating.m);
    run(d);
    EXPECT_EQ(d->dataValid(), 0);
    EXPECT_TRUE(model->messages.empty());
    model->res = kRes;
    c->freeChildren();
    c->free();
    cells.erase(std::find(cells.begin(), cells.end(), c));
    bare->free();
  }
  {
    SCOPED_TRACE("analysed");
    SpectMatDC* c = spectrum(&grating.m);
    num(c, "P_RADON_EDGE_TRIM")->number(5);
    num(c, "P_RADON_DOMINANT_HEIGHT_CUTOFF")->number(10);
    num(c, "P_RADON_HEIGHT_CUTOFF")->number(7);
    run(c);
    EXPECT_EQ(c->textureLayInfoValid(), 1);
    EXPECT_EQ(num(c, "A_RADON_EDGE_TRIM")->number(), 5);
    EXPECT_EQ(num(c, "A_RADON_HEIGHT_CUTOFF")->number(), 7);
    EXPECT_EQ(num(c, "A_RADON_DOMINANT_HEIGHT_CUTOFF")->number(), 10) << "the largest value the parameter takes";
    EXPECT_EQ(num(c, "ANGLE_RANGE_THRESHOLD")->number(), 0.3);
    // The only direction lies exactly at 0 degrees: it has the 0-degree slot (index 4) and no main
    // slot; no angle 1 or 2, so the warning, and the run still ends analysed.
    EXPECT_EQ(c->anglesDgr(4), 0);
    EXPECT_EQ(c->textureAngle(4), 0);
    EXPECT_TRUE(is_no_value(c->anglesDgr(0)));
    EXPECT_TRUE(is_no_value(c->includedAngle(0)));
    // Its list: empty, as nothing lies 10 rms below the mean.
    int32_t count = 1;
    ASSERT_NE(c->lineCount(4, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(c->lineCount(-1, &count), nullptr);
    EXPECT_EQ(c->lineCount(6, &count), nullptr);
    c->reset(0);
    EXPECT_EQ(c->lineCount(4, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(is_no_value(c->textureAngle(4)));
    EXPECT_FALSE(is_no_value(c->aspectRatio())) << "kept by a reset";
  }
}

// ---- the slot and line rules

namespace {

void directions(TextureLay& lay, std::initializer_list<double> raws) {
  lay.reset();
  lay.count = 0;
  for (double r : raws) {
    LaySlot& s = lay.slot[lay.count++];
    s.raw = r, s.width = 2 + lay.count, s.bin = 10 + lay.count, s.wave = 100 + lay.count;
  }
}

std::vector<double> raws(const TextureLay& lay) {
  std::vector<double> v;
  for (int i = 0; i < lay.count; ++i) v.push_back(lay.slot[i].raw);
  return v;
}

slice profile(const std::vector<int32_t>& v) {
  slice s;
  dm_init_slice(&s);
  s.count = int32_t(v.size());
  EXPECT_EQ(dm_alloc_slice(&s), 0);
  for (size_t i = 0; i < v.size(); ++i) s.items[i] = {int32_t(i), 0, v[i]};
  return s;
}

std::vector<std::pair<int, int>> pairs(const std::vector<textureLine>& l) {
  std::vector<std::pair<int, int>> v;
  for (const textureLine& t : l) v.push_back({t.start, t.end});
  return v;
}

}  // namespace

TEST(TextureLayRules, ZeroAndNinetyDegreeSlots) {
  TextureLay lay;
  struct Case {
    std::initializer_list<double> raws;
    int k;
    double tol;
    double extra;                 // the raw angle the extra slot gets (no value: none)
    std::vector<double> kept;     // the main raw angles after the gaps are closed
  } const cases[] = {
      {{30, 90, 120}, 1, 0, 90, {30, 120}},          // raw 90 folds to -90, exactly at 90
      {{180, 30}, 0, 0, 180, {30}},                  // raw 180 folds to 0
      {{30, 89}, 1, 0, kNoValue, {30, 89}},          // no tolerance: only exactly 90
      {{88, 30, 93}, 1, 3, 88, {30}},                // the stronger goes, the later one is dropped
      {{10, 20, 30, 40, 90}, 1, 0, kNoValue, {10, 20, 30, 40}},  // the fifth qualifier is dropped
      {{3, 60}, 0, 5, 3, {60}},
      {{86, 30}, 1, 3, kNoValue, {86, 30}},  // one degree outside the tolerance
      {{4, 60}, 0, 3, kNoValue, {4, 60}},
      {{10, 20, 30, 90}, 1, 0, 90, {10, 20, 30}},  // the fourth qualifier still goes
  };
  for (const Case& c : cases) {
    directions(lay, c.raws);
    ASSERT_EQ(lay_extract_090(lay, c.k, c.tol), 0);
    const LaySlot& extra = lay.slot[c.k == 0 ? TextureLay::kZero : TextureLay::kNinety];
    EXPECT_EQ(extra.raw, c.extra);
    lay_close_direction_gaps(lay);
    EXPECT_EQ(raws(lay), c.kept);
  }
  EXPECT_EQ(fold_angle(90), -90);
  EXPECT_EQ(fold_angle(180), 0);
  EXPECT_EQ(fold_angle(89), 89);
  EXPECT_EQ(lay_extract_090(lay, 2, 0), 650);
  // A direction that moves up keeps its width, bin and wavelength.
  directions(lay, {90, 45});
  ASSERT_EQ(lay_extract_090(lay, 1, 0), 0);
  lay_close_direction_gaps(lay);
  EXPECT_EQ(lay.slot[0].width, 4);
  EXPECT_EQ(lay.slot[0].wave, 102);
  EXPECT_EQ(lay.slot[0].angle, 45);
  EXPECT_TRUE(is_no_value(lay.slot[1].raw));
}

TEST(TextureLayRules, AmplitudeCut) {
  TextureLay lay;
  flt_pnt2_ary curve;
  dm_init_flt_pnt2_ary(&curve);
  ASSERT_EQ(dm_resize_flt_pnt2_ary(&curve, 181, 0), 0);
  for (int i = 0; i < 181; ++i) curve.items[i] = {float(i), 1.0f};
  curve.items[20].y = 100, curve.items[70].y = 40, curve.items[120].y = 29.5f;
  struct Case {
    double threshold;
    int count;
  } const cases[] = {{0.3, 2}, {kNoValue, 3}, {0, 3}, {0.2, 3}, {0.5, 1}};
  for (const Case& c : cases) {
    directions(lay, {20.4, 70, 120});
    lay_amplitude_cut(lay, curve, c.threshold);
    EXPECT_EQ(lay.count, c.count) << c.threshold;
    if (c.count < 3) { EXPECT_TRUE(is_no_value(lay.slot[c.count].raw)); }
  }
  dm_free_flt_pnt2_ary(&curve);
}

TEST(TextureLayRules, LinesTrimAndCutoff) {
  struct Case {
    std::vector<int32_t> values;
    double cutoff;
    int g;
    std::vector<std::pair<int, int>> lines;
  } const cases[] = {
      {{5, -1, -2, 3, -4, 0, -1, -1}, 0, 0, {{1, 3}, {4, 5}, {6, 7}}},  // a dip to the end ends there
      {{5, -1, -2, 3, -4, 0, -1, -1}, 0, 4, {{5, 7}, {8, 9}, {10, 11}}},
      {{-3, -2, -1, 0, -3}, -1.5, 0, {{0, 2}, {4, 4}}},  // the first point at the cutoff ends a line
      {{1, kNoData, -1, kNoData, -1}, 0, 0, {{2, 3}, {4, 4}}},  // no data is never below
      {{4, 5, 6}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    slice s = profile(c.values);
    EXPECT_EQ(pairs(lay_find_lines(s, c.g, c.cutoff)), c.lines);
    dm_free_slice(&s);
  }
  // No line is lost however many there are.
  std::vector<int32_t> comb(4000);
  for (size_t i = 0; i < comb.size(); ++i) comb[i] = i % 2 ? -5 : 5;
  slice s = profile(comb);
  EXPECT_EQ(lay_find_lines(s, 0, 0).size(), 2000u);
  // Trim: g = p / 100 x n + 0.5.
  slice t;
  dm_init_slice(&t);
  EXPECT_EQ(lay_trim(s, 25, &t), 1000);
  EXPECT_EQ(t.count, 2000);
  EXPECT_EQ(t.items[0].x, 1000);
  EXPECT_EQ(lay_trim(s, 0, &t), 0);
  EXPECT_EQ(t.count, 4000);
  dm_free_slice(&t);
  dm_free_slice(&s);
  // Cutoffs: the dominant multiple takes main slot 0's rms for every direction.
  TextureLay lay;
  EXPECT_EQ(lay_cutoff(lay, 0, 10, 2, 3), -20);
  EXPECT_EQ(lay_cutoff(lay, 1, 50, 2, 3), -20);
  EXPECT_EQ(lay_cutoff(lay, -1, 1, 2, 3), -20);
  EXPECT_EQ(lay_cutoff(lay, 1, 50, 0, 3), -150);
  EXPECT_EQ(lay_cutoff(lay, 1, 50, kNoValue, kNoValue), 0);
}

TEST(TextureLayRules, MergeSortAndIncludedAngles) {
  EXPECT_EQ(pairs(lay_merge_lines({{10, 20}}, {{15, 30}})), (std::vector<std::pair<int, int>>{{10, 20}}));
  EXPECT_EQ(pairs(lay_merge_lines({{10, 20}}, {{25, 30}})), (std::vector<std::pair<int, int>>{{10, 20}, {25, 30}}));
  EXPECT_EQ(pairs(lay_merge_lines({{25, 30}}, {{1, 2}, {10, 20}, {40, 41}})),
            (std::vector<std::pair<int, int>>{{1, 2}, {10, 20}, {25, 30}, {40, 41}}));
  TextureLay lay;
  auto angles = [&](std::initializer_list<double> a) {
    directions(lay, {});
    lay.count = 0;
    for (double x : a) {
      LaySlot& s = lay.slot[lay.count++];
      s.angle = x, s.raw = x < 0 ? x + 180 : x;
      s.hasList = true;
      s.lines = {{lay.count * 10, lay.count * 10 + 2}};
      s.radonValid = 1;
    }
  };
  angles({89, -89});
  EXPECT_FALSE(lay_merge_angles(lay, 5)) << "no wrap at +-90";
  angles({10, 12, 40, 8});
  EXPECT_FALSE(lay_merge_angles(lay, 0));
  EXPECT_FALSE(lay_merge_angles(lay, kNoValue));
  EXPECT_TRUE(lay_merge_angles(lay, 3));
  EXPECT_EQ(lay.slot[0].lines.size(), 3u);
  EXPECT_EQ(lay.slot[1].count(), kNoCount);
  EXPECT_EQ(lay.slot[1].radonValid, 0);
  ASSERT_EQ(lay_close_radon_gaps(lay), 0);
  EXPECT_EQ(lay.slot[1].angle, 40);
  EXPECT_EQ(lay.slot[1].radonValid, 1);
  EXPECT_EQ(lay.slot[1].lines.size(), 1u);
  EXPECT_TRUE(is_no_value(lay.slot[2].angle));
  EXPECT_EQ(lay.slot[2].radonValid, 0);

  // Sorting by counts 3, none, 7, 5 gives 7, 5, 3, none; each direction moves with its list.
  directions(lay, {10, 20, 30, 40});
  const int counts[4] = {3, -1, 7, 5};
  for (int i = 0; i < 4; ++i) {
    LaySlot& s = lay.slot[i];
    s.angle = s.raw;
    s.hasList = counts[i] >= 0;
    s.lines.assign(size_t(std::max(counts[i], 0)), textureLine{0, 1});
    s.radonValid = 1;
  }
  lay_sort_by_line_count(lay);
  EXPECT_EQ(lay.slot[0].count(), 7);
  EXPECT_EQ(lay.slot[1].count(), 5);
  EXPECT_EQ(lay.slot[2].count(), 3);
  EXPECT_EQ(lay.slot[3].count(), kNoCount);
  EXPECT_EQ(raws(lay), (std::vector<double>{30, 40, 10, 20}));
  EXPECT_EQ(lay.slot[0].wave, 103);
  EXPECT_EQ(lay.slot[0].width, 5);

  directions(lay, {80, 100});
  lay.slot[0].angle = 80, lay.slot[1].angle = -80;
  EXPECT_TRUE(lay_included_angles(lay));
  EXPECT_EQ(lay.included[0], 160);
  EXPECT_TRUE(is_no_value(lay.included[1]));
  lay.slot[1].angle = kNoValue;
  EXPECT_FALSE(lay_included_angles(lay));
}

// The edges of the trim's rounding, of the cutoff (a point at it is not below it) and of the
// merge window (both ends inside it, centred on the first direction for every later one).
TEST(TextureLayRules, TrimCutoffAndMergeWindowEdges) {
  std::vector<int32_t> ten(10);
  for (int i = 0; i < 10; ++i) ten[size_t(i)] = i;
  slice s = profile(ten);
  slice t;
  dm_init_slice(&t);
  struct Trim {
    double percent;
    int g;
  } const trims[] = {{25, 3}, {15, 2}, {14, 1}, {4, 0}, {5, 1}};  // trunc(p / 100 x 10 + 0.5)
  for (const Trim& c : trims) {
    EXPECT_EQ(lay_trim(s, c.percent, &t), c.g) << c.percent;
    EXPECT_EQ(t.count, 10 - 2 * c.g) << c.percent;
    EXPECT_EQ(t.items[0].x, c.g) << c.percent;
  }
  dm_free_slice(&t);
  dm_free_slice(&s);

  slice at = profile({-3, -2, -2, -3});
  EXPECT_EQ(pairs(lay_find_lines(at, 0, -2)), (std::vector<std::pair<int, int>>{{0, 1}, {3, 3}}));
  dm_free_slice(&at);
  // A dominant multiple of 1 is a multiple; 0 and below fall back to the height cutoff.
  TextureLay lay;
  EXPECT_EQ(lay_cutoff(lay, 0, 10, 1, 3), -10);
  EXPECT_EQ(lay_cutoff(lay, 2, 40, 1, 3), -10);
  EXPECT_EQ(lay_cutoff(lay, 2, 40, -1, 3), -120);
  EXPECT_EQ(lay_cutoff(lay, 2, 40, kNoValue, 0), 0);

  auto angles = [&](std::initializer_list<double> a) {
    directions(lay, {});
    lay.count = 0;
    for (double x : a) {
      LaySlot& sl = lay.slot[lay.count++];
      sl.angle = x, sl.raw = x < 0 ? x + 180 : x;
      sl.hasList = true;
      sl.lines = {{lay.count * 10, lay.count * 10 + 2}};
      sl.radonValid = 1;
    }
  };
  struct Merge {
    std::initializer_list<double> a;
    double tol;
    std::vector<bool> kept;  // which slots keep their angle
  } const merges[] = {
      {{10, 13, 40, 7}, 3, {true, false, true, false}},   // 13 and 7 at the window's ends
      {{10, 13.5, 40, 6.5}, 3, {true, true, true, true}},  // just outside
      {{10, 13, 16}, 3, {true, false, true}},              // 16 is 6 from 10: the window stays on 10
      {{-88, -85}, 3, {true, false}},
  };
  for (const Merge& m : merges) {
    angles(m.a);
    const bool any = lay_merge_angles(lay, m.tol);
    std::vector<bool> kept;
    for (int i = 0; i < lay.count; ++i) kept.push_back(!is_no_value(lay.slot[i].angle));
    EXPECT_EQ(kept, m.kept) << *m.a.begin() << " .. tol " << m.tol;
    EXPECT_EQ(any, std::count(m.kept.begin(), m.kept.end(), false) > 0);
  }
}

// A grating's lines at cutoff 0 lie at the dips of skimage's Radon projection of the same map.
TEST_F(Spectrum, RadonLinesOfAGratingAtSkimagesDips) {
  for (double a : {30.0, 0.0}) {
    SCOPED_TRACE(a);
    Map map(256, 256, hatch(256, 256, {{a, 32, 1000}}, {}));
    SpectMatDC* c = spectrum(&map.m);
    sel(c, "P_REMOVE")->selectionKey(-1);
    run(c);
    ASSERT_EQ(c->textureLayInfoValid(), 1);
    // A direction exactly at 0 degrees has the 0-degree slot (index 4).
    const int slot = a == 0 ? 4 : 0;
    ASSERT_EQ(c->anglesDgr(slot), a);
    int32_t count = 0;
    const textureLine* lines = c->lineCount(slot, &count);
    ASSERT_NE(lines, nullptr);
    const auto& dips = ref(reference(), a == 0 ? "radon0_dips" : "radon30_dips");
    // The projection's point j lies at column j of a work map centred on the map's centre.
    const std::vector<slice*>* kept = c->radonCltn(slot);
    ASSERT_EQ(kept->size(), 1u);
    const int width = (*kept)[0]->count;
    const int first = -((width - 256) / 2);  // the work map's first column
    std::vector<double> mine;
    for (int32_t i = 0; i < count; ++i) mine.push_back(first + (lines[i].start + lines[i].end - 1) / 2.0 - 127.5);
    ASSERT_EQ(mine.size(), dips.size());
    for (size_t i = 0; i < dips.size(); ++i) EXPECT_NEAR(mine[i], dips[i], 1.5) << i;
  }
}

// "P_RADON_DATA_ROT" picks the projection's rotation: the cell's projection of a 30-degree
// grating (nothing removed, nothing trimmed) is the library's with the fast rotation exactly when
// the key is not 0, and the two rotations differ on it.
TEST_F(Spectrum, RadonDataRotationPicksTheProjection) {
  Map map(256, 256, hatch(256, 256, {{30, 32, 1000}}, {}));
  std::vector<int32_t> got[2];
  for (int key : {0, 1}) {
    SpectMatDC* c = spectrum(&map.m);
    sel(c, "P_REMOVE")->selectionKey(-1);
    sel(c, "P_RADON_DATA_ROT")->selectionKey(key);
    num(c, "P_RADON_EDGE_TRIM")->number(0);
    run(c);
    ASSERT_EQ(c->textureLayInfoValid(), 1) << key;
    ASSERT_EQ(c->anglesDgr(0), 30) << key;
    const std::vector<slice*>* kept = c->radonCltn(0);
    ASSERT_EQ(kept->size(), 1u) << key;
    for (int32_t j = 0; j < (*kept)[0]->count; ++j) got[key].push_back((*kept)[0]->items[j].z);
    slice direct;
    dm_init_slice(&direct);
    ASSERT_EQ(mt_radon_projection(&direct, &map.m, 30, key != 0), 0);
    std::vector<int32_t> want;
    for (int32_t j = 0; j < direct.count; ++j) want.push_back(direct.items[j].z);
    dm_free_slice(&direct);
    EXPECT_EQ(got[key], want) << key;
  }
  EXPECT_NE(got[0], got[1]);
}

// A run's Radon projections, their lines and the texture angle maps come out the same on one
// thread as on eight, with either rotation of the data.
TEST_F(Spectrum, SameResultsOnOneThreadAndOnEight) {
  Map map(300, 200, hatch(300, 200, {{75, 12, 1500}, {160, 20, 1050}, {2, 24, 700}}, {{80, 60, 15}, {220, 140, 20}}));
  auto results = [&](int threads, int rotation) {
    u_set_parallel_threads(threads);
    SpectMatDC* c = spectrum(&map.m);
    sel(c, "P_REMOVE")->selectionKey(-1);
    sel(c, "P_RADON_DATA_ROT")->selectionKey(rotation);
    run(c);
    EXPECT_EQ(c->textureLayInfoValid(), 1);
    std::vector<std::vector<int32_t>> all;
    for (int slot = 0; slot < 6; ++slot) {
      std::vector<int32_t> v;
      for (const slice* s : *c->radonCltn(slot))
        for (int32_t j = 0; j < s->count; ++j) v.push_back(s->items[j].z);
      int32_t count = 0;
      const textureLine* lines = c->lineCount(slot, &count);
      for (int32_t i = 0; i < count; ++i) v.insert(v.end(), {lines[i].start, lines[i].end});
      all.push_back(v);
    }
    for (int s = 1; s <= 6; ++s) {
      auto* t = static_cast<TextureAngleDC*>(c->textureWindowDC(s));
      t->dataStale(1);
      t->requestData();
      const datamat* m = t->dataValid() ? t->srcMatPtr() : nullptr;
      all.push_back(m ? std::vector<int32_t>(m->matrix, m->matrix + size_t(m->window.width) * m->window.height)
                      : std::vector<int32_t>{});
    }
    u_set_parallel_threads(0);
    return all;
  };
  for (int rotation : {0, 1}) {
    SCOPED_TRACE(rotation);
    const auto one = results(1, rotation);
    int projections = 0, maps = 0;
    for (size_t i = 0; i < 6; ++i) projections += !one[i].empty();
    for (size_t i = 6; i < one.size(); ++i) maps += !one[i].empty();
    EXPECT_GE(projections, 3);
    EXPECT_GE(maps, 3);
    EXPECT_TRUE(results(8, rotation) == one);
  }
}

// ---- texture angle cells

namespace {

// The spectrum map as a texture angle cell asks it: a spectrum, a source map and one direction.
class AngleClient : public rt::Object {
  TS_OBJECT(AngleClient)
 public:
  bool sharable() const override { return true; }
  rt::Object* masterModel() const { return model; }
  int32_t srcDataValid() const { return valid; }
  void* realData() { return &re; }
  void* imagData() { return &im; }
  void* srcMatPtr() { return src; }
  double textureAngle(int32_t i) const { return i == index ? fold(raw) : kNoValue; }
  double anglesDgr(int32_t i) const { return i == index ? raw : kNoValue; }
  double peakWidthDgr(int32_t i) const { return i == index ? width : kNoValue; }
  double spaceFrequencyBin(int32_t i) const { return i == index ? 8 : kNoValue; }
  rt::Object* model = nullptr;
  floatmat re{}, im{};
  datamat* src = nullptr;
  int32_t valid = 1, index = 0;
  double raw = 30, width = 6;
};

}  // namespace

TS_CLASS(AngleClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("masterModel", masterModel),
         TS_OP("srcDataValid", srcDataValid), TS_OP("realData", realData), TS_OP("imagData", imagData),
         TS_OP("srcMatPtr", srcMatPtr), TS_OP("textureAngle:", textureAngle), TS_OP("anglesDgr:", anglesDgr),
         TS_OP("peakWidthDgr:", peakWidthDgr), TS_OP("spaceFrequencyBin:", spaceFrequencyBin));

// The filtered map is numpy's inverse FFT of the spectrum kept in the direction's bins and their
// opposite, the band wrapping through 360 degrees; it keeps the source's extent at origin 0, 0 and
// reads back from "texture.dat" with the default header.
TEST_F(Spectrum, TextureAngleMapsAreTheBandFilteredMap) {
  std::vector<int32_t> v = hatch(64, 48, {{30, 8, 1000}, {100, 6, 800}}, {});
  Map map(64, 48, v, 20, 30);
  auto* client = rt::make<AngleClient>();
  client->model = model;
  dm_init_float(&client->re);
  dm_init_float(&client->im);
  ASSERT_EQ(mt_fft2d(&map.m, &client->re, &client->im, FFT_WIN_UNIFORM, 0, 0, FFT_FORWARD), 0);
  client->src = &map.m;
  struct Case {
    int slot;
    double raw, width;
    const char* ref;
  } const cases[] = {{1, 30, 6, "band1"}, {6, 179.6, 2, "band2"}};
  TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ref);
    client->index = k.slot - 1, client->raw = k.raw, client->width = k.width;
    TextureAngleDC* t = TextureAngleDC::clientSelect(nullptr, client, k.slot);
    cells.push_back(t);
    t->requestData();
    ASSERT_EQ(t->dataValid(), 1);
    EXPECT_EQ(t->worldCoordExtent(), (64u << 16) | 48u);
    EXPECT_EQ(t->srcMatPtr()->window.x, 0);
    EXPECT_DOUBLE_EQ(t->directionAngle(), fold(k.raw));
    const auto& want = ref(reference(), k.ref);
    ASSERT_EQ(want.size(), 64u * 48u);
    int worst = 0;
    for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(t->srcMatPtr()->matrix[i] - int(want[i])));
    EXPECT_LE(worst, 1);
    // The angle parameters only make the map be computed again, alike.
    const std::vector<int32_t> before(t->srcMatPtr()->matrix, t->srcMatPtr()->matrix + 64 * 48);
    t->minAngleParam()->number(10);
    EXPECT_EQ(t->dataStale(), 1);
    t->requestData();
    EXPECT_EQ(std::vector<int32_t>(t->srcMatPtr()->matrix, t->srcMatPtr()->matrix + 64 * 48), before);
    // "texture.dat" through the program's reader: header format 1 with the default figures.
    const std::string path = dir.path() + "/texture.dat";
    EXPECT_EQ(t->saveTextureTo(path.c_str()), nullptr);
    dfAttr attr{};
    datamat back;
    dm_init_data(&back);
    ASSERT_EQ(df_read_data_file(path.c_str(), nullptr, &attr, nullptr, &back), 0);
    EXPECT_FLOAT_EQ(attr.intf_scale_factor, 0.5f);
    EXPECT_FLOAT_EQ(attr.wavelength_in, 6.328e-7f);
    EXPECT_FLOAT_EQ(attr.obliquity_factor, 1.0f);
    EXPECT_EQ(std::vector<int32_t>(back.matrix, back.matrix + 64 * 48), before);
    dm_free_data(&back);
    std::ifstream f(path, std::ios::binary);
    unsigned char head[10] = {};
    f.read(reinterpret_cast<char*>(head), 10);
    EXPECT_EQ((head[0] << 24 | head[1] << 16 | head[2] << 8 | head[3]), int(0x881b036f));
    EXPECT_EQ((head[6] << 24 | head[7] << 16 | head[8] << 8 | head[9]), 834);
    // The cell's "Save Data" button writes the filtered map, whichever file dialogs are in use.
    ParamCell* button = nullptr;
    for (uint32_t i = 0; i < t->actuators()->size(); ++i)
      if (auto* a = static_cast<ParamCell*>(t->actuators()->at(static_cast<int>(i)));
          std::string(a->identSTR()) == "B_SAVE_TEXTURE_DATA")
        button = a;
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->labelSTR(), "Save Data");
    auto* files = rt::make<SaveToPathFiles>();
    model->files = files;
    for (int windowsDialogs : {1, 0}) {
      SCOPED_TRACE(windowsDialogs);
      startupSettings.useWindowsDialogs = windowsDialogs;
      files->path_ = dir.path() + "/button" + std::to_string(windowsDialogs) + ".dat";
      static_cast<ActPC*>(button)->press();
      EXPECT_EQ(files->type_, 2);
      EXPECT_EQ(files->name_, "texture.dat");
      dm_init_data(&back);
      ASSERT_EQ(df_read_data_file(files->path_.c_str(), nullptr, &attr, nullptr, &back), 0);
      EXPECT_EQ(std::vector<int32_t>(back.matrix, back.matrix + 64 * 48), before);
      dm_free_data(&back);
    }
    resetStartupOptions();
    model->files = nullptr;
    files->free();
  }
  // No direction for the slot: invalid without a message; saving then reports 794.
  client->index = 3;
  TextureAngleDC* none = TextureAngleDC::clientSelect(nullptr, client, 2);
  cells.push_back(none);
  none->requestData();
  EXPECT_EQ(none->dataValid(), 0);
  EXPECT_TRUE(model->messages.empty());
  none->saveTextureData();
  EXPECT_EQ(model->messages, std::vector<int32_t>{794});
  EXPECT_EQ(userAbortFlag, 1);
  rt::CharString* why = none->saveTextureTo((dir.path() + "/none.dat").c_str());
  ASSERT_NE(why, nullptr);
  EXPECT_STREQ(why->str(), " There is no data to save. ");
  why->free();
  userAbortFlag = 0;
  dm_free_float(&client->re);
  dm_free_float(&client->im);
  client->free();
}

// ---- the tree and the children

TEST_F(Spectrum, CellTreeAsListedWithAndWithoutTheEnergyResults) {
  for (uint32_t bits : {0u, 0x31u}) {
    startupSettings.diagnosticOptions = bits;
    SpectMatDC* c = SpectMatDC::make(nullptr, model);
    EXPECT_EQ(cell_tree_dump(c), golden_file(bits ? "tree_SpectMatDC_z16.tsv" : "tree_SpectMatDC.tsv")) << bits;
    c->freeChildren();
    c->free();
  }
}

// The spectrum cell's numeric parameters: each takes both ends of its range and ignores a value just
// past either end, keeping what it held; the first value and whether the user may enter no value.
TEST_F(Spectrum, ParameterRangesDefaultsAndNoValue) {
  SpectMatDC* c = SpectMatDC::make(nullptr, model);
  const struct {
    const char* ident;
    double lo, hi, past;  // past: how far outside an end the ignored values lie
    double first;         // no value where the cell gets no first value
    int huge;
  } cases[] = {
      {"P_ANGLE_RANGE_THRESHOLD", 0.0001, 1.0, 0.00005, 0.3, 0},
      {"P_RADON_EDGE_TRIM", 0, 25, 1, 0, 0},
      {"P_RADON_HEIGHT_CUTOFF", 0, 10, 1, 0, 1},
      {"P_RADON_DOMINANT_HEIGHT_CUTOFF", 0, 10, 1, 0, 1},
      {"P_RADON_ANGLE_TOL", 0, 90, 1, kNoValue, 1},
      {"P_RADON_ANG_MERGE_TOL", 0, 90, 1, kNoValue, 1},
      {"P_PSD_AMP_THRESHOLD", 0, 1, 0.01, kNoValue, 1},
  };
  for (const auto& k : cases) {
    NumPC* p = num(c, k.ident);
    ASSERT_NE(p, nullptr) << k.ident;
    if (is_no_value(k.first)) {
      EXPECT_EQ(p->dataValid(), 0) << k.ident << " starts unset";
    } else {
      EXPECT_EQ(p->number(), k.first) << k.ident;
    }
    EXPECT_EQ(p->hugeAllowed(), k.huge) << k.ident;
    const double mid = (k.lo + k.hi) / 2;
    for (double v : {k.lo, k.hi}) {
      p->number(mid);
      p->number(v);
      EXPECT_EQ(p->number(), v) << k.ident << " takes " << v;
    }
    for (double v : {k.lo - k.past, k.hi + k.past}) {
      p->number(mid);
      p->number(v);
      EXPECT_EQ(p->number(), mid) << k.ident << " ignores " << v;
    }
  }
  // The threshold's minimum is above 0, and the trim stops at 25.
  num(c, "P_ANGLE_RANGE_THRESHOLD")->number(0.5)->number(0);
  EXPECT_EQ(num(c, "P_ANGLE_RANGE_THRESHOLD")->number(), 0.5);
  num(c, "P_RADON_EDGE_TRIM")->number(3)->number(30);
  EXPECT_EQ(num(c, "P_RADON_EDGE_TRIM")->number(), 3);
  c->freeChildren();
  c->free();
}

// How the cells show their values, as the tables give them: width and places of every numeric
// parameter and attribute, the selections kept off the drop-down menus, and the attributes' own
// ranges and no-value rules.
TEST_F(Spectrum, ParameterAndAttributeDisplays) {
  SpectMatDC* c = SpectMatDC::make(nullptr, model);
  const struct {
    const char* ident;
    int32_t width, places;
  } shown[] = {{"P_TEXTURE_WAVELEN_MIN", 5, 2}, {"P_TEXTURE_WAVELEN_MAX", 5, 2}, {"P_ANGLE_RANGE_THRESHOLD", 5, 2},
               {"P_RADON_EDGE_TRIM", 5, 2},     {"P_RADON_HEIGHT_CUTOFF", 5, 2}, {"P_RADON_DOMINANT_HEIGHT_CUTOFF", 5, 2},
               {"P_RADON_ANGLE_TOL", 3, 0},     {"P_RADON_ANG_MERGE_TOL", 3, 0}, {"P_PSD_AMP_THRESHOLD", 3, 1},
               {"A_TEXTURE_WAVELEN_MIN", 5, 2}, {"A_TEXTURE_WAVELEN_MAX", 5, 2}, {"A_RADON_EDGE_TRIM", 5, 2},
               {"A_RADON_HEIGHT_CUTOFF", 5, 2}, {"A_RADON_DOMINANT_HEIGHT_CUTOFF", 5, 2},
               {"A_RADON_ANGLE_TOL", 3, 0},     {"A_RADON_ANG_MERGE_TOL", 3, 0}, {"ANGLE_RANGE_THRESHOLD", 5, 2},
               {"A_PSD_AMP_THRESHOLD", 3, 1}};
  for (const auto& k : shown) {
    NumPC* n = num(c, k.ident);
    ASSERT_NE(n, nullptr) << k.ident;
    EXPECT_EQ(n->defaultWidth(), k.width) << k.ident;
    EXPECT_EQ(n->defaultPrec(), k.places) << k.ident;
  }
  for (const char* ident : {"P_SHAPE", "P_RADON_DATA_ROT", "P_TXTR_SORT_RESULT", "A_TXTR_SORT_RESULT"})
    EXPECT_EQ(sel(c, ident)->dropDownMenu(), 0) << ident;
  const struct {
    const char* ident;
    double lo, hi;
    int huge;
  } attribs[] = {{"A_RADON_EDGE_TRIM", 0, 25, 0},   {"A_PSD_AMP_THRESHOLD", 0, 1, 1},
                 {"A_RADON_ANGLE_TOL", 0, HUGE_VAL, 1}, {"A_RADON_ANG_MERGE_TOL", 0, HUGE_VAL, 1},
                 {"A_TEXTURE_WAVELEN_MIN", -HUGE_VAL, HUGE_VAL, 0}};
  for (const auto& k : attribs) {
    NumPC* n = num(c, k.ident);
    EXPECT_EQ(n->hugeAllowed(), k.huge) << k.ident;
    if (k.lo > -HUGE_VAL) {
      EXPECT_EQ(n->minNumber(), k.lo) << k.ident;
    }
    if (k.hi < HUGE_VAL) {
      EXPECT_EQ(n->maxNumber(), k.hi) << k.ident;
    }
  }
  c->freeChildren();
  c->free();
}

// Each slot's two angle parameters start with no value and take 0 to 180 degrees typed, both ends
// included; a degree past either end is refused with the bound it passes.
TEST_F(Spectrum, TextureAngleParametersTakeZeroToOneEighty) {
  SpectMatDC* c = SpectMatDC::make(nullptr, model);
  const struct {
    const char* text;
    double taken;  // the stored number, or no value when refused
    const char* why;
  } cases[] = {
      {"-1", kNoValue, " Value is out of range. It is less than the minimum value 0 "},
      {"-0.5", kNoValue, " Value is out of range. It is less than the minimum value 0 "},
      {"0", 0, nullptr},
      {"1", 1, nullptr},
      {"179", 179, nullptr},
      {"180", 180, nullptr},
      {"180.5", kNoValue, " Value is out of range. It is greater than the maximum value 180 "},
      {"181", kNoValue, " Value is out of range. It is greater than the maximum value 180 "},
  };
  for (const char* slot : {"1", "0", "90"})
    for (const char* ident : {"P_TEXTURE_MIN_ANGLE", "P_TEXTURE_MAX_ANGLE"})
      for (const auto& k : cases) {
        const std::string path = std::string("D_SPECT_MAT/D_TEXTURE_ANGLE_") + slot + "/" + ident;
        auto* p = static_cast<NumPC*>(c->lookupCell(path.c_str()));
        ASSERT_NE(p, nullptr) << path;
        if (&k == cases) {
          EXPECT_TRUE(is_no_value(p->number())) << path;
        }
        p->number(kNoValue);
        rt::CharString* why = p->valueDescr(k.text);
        if (k.why) {
          ASSERT_NE(why, nullptr) << path << " " << k.text;
          EXPECT_STREQ(why->str(), k.why) << path << " " << k.text;
          why->free();
          EXPECT_TRUE(is_no_value(p->number())) << path << " " << k.text;
        } else {
          EXPECT_EQ(why, nullptr) << path << " " << k.text;
          EXPECT_EQ(p->number(), k.taken) << path << " " << k.text;
        }
      }
  c->freeChildren();
  c->free();
}

TEST_F(Spectrum, ChildrenAndDataMenu) {
  Map map(512, 512, hatch(512, 512, {{30, 16, 2000}, {120, 25.6, 1200}}, {}));
  SpectMatDC* c = spectrum(&map.m);
  sel(c, "P_REMOVE")->selectionKey(-1);
  auto* zero = static_cast<RadonSlcDC*>(c->lookupCell("D_SPECT_MAT/D_RADON_SLC_0"));
  ASSERT_NE(zero, nullptr);
  EXPECT_STREQ(zero->labelSTR(), "Radon Profile 0");
  EXPECT_NE(zero->lookupCell("D_RADON_SLC_0/D_RADON_RMS_5"), nullptr);
  auto* ninety = static_cast<TextureAngleDC*>(c->lookupCell("D_SPECT_MAT/D_TEXTURE_ANGLE_90"));
  ASSERT_NE(ninety, nullptr);
  EXPECT_EQ(ninety, c->textureWindowDC(6));
  EXPECT_NE(c->lookupCell("D_SPECT_MAT/D_TXTR_ANGLES/D_ANGLE_RANGE_6"), nullptr);
  EXPECT_EQ(c->lookupCell("D_SPECT_MAT/D_TXTR_ANGLES/D_ANGLE_RANGE_90"), nullptr);
  // Before the spectrum ran a Radon profile becomes valid with no rms and nothing to plot.
  zero->requestData();
  EXPECT_EQ(zero->dataValid(), 1);
  EXPECT_TRUE(is_no_value(zero->rms()));
  EXPECT_EQ(zero->sliceInfoValid(), 0);
  run(c);
  ASSERT_EQ(c->textureLayInfoValid(), 1);
  for (int s = 1; s <= 6; ++s) c->textureWindowDC(s)->requestData();
  auto* first = static_cast<RadonSlcDC*>(c->radonProfileDC(1));
  first->dataStale(1);
  first->requestData();
  EXPECT_EQ(first->rms(), c->radonPlotRMS(0));
  EXPECT_EQ(first->sliceInfoValid(), 1);
  // The rms shows counts through the height converter in 7 characters with 2 places; the plot
  // offers levelling; a reset takes the rms back to no value.
  auto* rms = static_cast<NumDC*>(first->lookupCell("D_RADON_SLC_1/D_RADON_RMS_1"));
  ASSERT_NE(rms, nullptr);
  EXPECT_EQ(rms->internalUnits(), 102);
  EXPECT_EQ(rms->defaultWidth(), 7);
  EXPECT_EQ(rms->defaultPrec(), 2);
  auto* plot = static_cast<D2PlotDC*>(first->lookupCell("D_RADON_SLC_1/D_RADON_SLICE_PLOT"));
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->canLevel(), 1);
  EXPECT_EQ(plot->xyUnits(), 101) << "distance in pixels";
  EXPECT_EQ(plot->zUnits(), 102) << "height in counts";
  EXPECT_EQ(first->configClass(), rt::class_named("DataVwCfg"));
  // The spectrum profile: its own label and ident, a data window, a plot without units that
  // offers no levelling.
  SpectSlcDC* profile = SpectSlcDC::make(nullptr, model);
  ASSERT_NE(profile, nullptr);
  EXPECT_STREQ(profile->labelSTR(), "Spectrum Profile");
  EXPECT_EQ(profile->configClass(), rt::class_named("DataVwCfg"));
  D2PlotDC* flat = nullptr;
  for (uint32_t i = 0; profile->children() && i < profile->children()->size(); ++i)
    if (auto* k = dynamic_cast<D2PlotDC*>(profile->children()->at(int(i)))) flat = k;
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->canLevel(), 0);
  EXPECT_EQ(flat->xyUnits(), 0);
  EXPECT_EQ(flat->zUnits(), 0);
  profile->freeChildren();
  profile->free();
  EXPECT_FALSE(is_no_value(first->rms()));
  first->reset(0);
  EXPECT_TRUE(is_no_value(first->rms()));
  EXPECT_EQ(c->textureWindowDC(1)->dataValid(), 1);
  EXPECT_EQ(c->textureWindowDC(2)->dataValid(), 1);
  // Only four directions here and none near 0 or 90: those maps stay invalid.
  EXPECT_EQ(c->textureWindowDC(5)->dataValid(), 0);
  rt::OrdCltn* menus = c->dataSetMenuCltnWithSelectorReceiver(rt::sel<"menuSelection:">, nullptr);
  ASSERT_EQ(menus->size(), 2u);
  std::string labels;
  for (uint32_t m = 0; m < 2; ++m) {
    rt::Object* menu = menus->at(int(m));
    labels += menu->perform(rt::sel<"str">).str();
    labels += ":";
    auto* items = static_cast<rt::OrdCltn*>(menu->perform(rt::sel<"children">).obj());
    for (uint32_t i = 0; i < items->size(); ++i) {
      labels += std::string(" ") + items->at(int(i))->perform(rt::sel<"str">).str();
      EXPECT_EQ(items->at(int(i))->perform(rt::sel<"dataObject">).obj(),
                m == 0 ? c->textureWindowDC(int(i) + 1) : c->radonProfileDC(int(i) + 1));
    }
    labels += "; ";
  }
  EXPECT_EQ(labels,
            "Filtered Data: Texture Angle 1 Texture Angle 2 Texture Angle 3 Texture Angle 4 Texture Angle 0 Texture "
            "Angle 90; Radon Profile: Radon Profile 1 Radon Profile 2 Radon Profile 3 Radon Profile 4 Radon Profile 0 "
            "Radon Profile 90; ");
  for (uint32_t m = 0; m < menus->size(); ++m) menus->at(int(m))->free();
  menus->free();
}

}  // namespace spectrum_map_test

// Synthetic data from the "Generate" cells: the surfaces against numpy, the refusals, the noise
// from a given seed and the data sign.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "app/keeping_app.h"
#include "core/result_records.h"
#include "core/system/timer.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "test_data.h"
#include "units/no_value.h"
#include "views/params/num_pc.h"

// A mask editor that answers which of its masks are drawn.
class GenerateMaskFlags : public rt::Object {
  TS_OBJECT(GenerateMaskFlags)
 public:
  GenerateMaskFlags() = default;
  GenerateMaskFlags(const GenerateMaskFlags&) = delete;
  int32_t tstMaskDefined() { return test; }
  int32_t refMaskDefined() { return ref; }
  int32_t test = 0, ref = 0;
};
TS_CLASS(GenerateMaskFlags, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("tstMaskDefined", tstMaskDefined),
         TS_OP("refMaskDefined", refMaskDefined));

namespace {

ParamCell* below(ParamCell* menu, const char* ident) {
  rt::OrdCltn* kids = menu ? menu->children() : nullptr;
  for (uint32_t i = 0; kids && i < kids->size(); ++i)
    if (auto* c = static_cast<ParamCell*>(kids->at(int(i))); std::string(c->identSTR()) == ident) return c;
  return nullptr;
}

class Generate : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStartupOptions();
    startupSettings.diagnosticsEnabled = 1;  // every surface type is offered
    app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
    ASSERT_NE(app, nullptr);
    gen = app->cellWithIdent("P_GEN");
    ASSERT_NE(gen, nullptr);
    std::ifstream in(std::string(TS_TEST_DATA) + "/data_ops/generate.txt");
    in >> w >> h >> cx >> cy >> radius;
    for (double& c : coef) in >> c;
    for (double& c : coef4) in >> c;
    for (auto* m : {&zern, &periodic, &sphere, &fourth, &triangle, &square}) {
      m->resize(size_t(w * h));
      for (double& v : *m) {
        std::string t;
        in >> t;
        v = t == "nan" ? NAN : std::stod(t);
      }
    }
    ASSERT_TRUE(in);
    // The camera of the generated data is the one the size cells give.
    number(below(gen, "P_CAMERA_SIZE_X"), w);
    number(below(gen, "P_CAMERA_SIZE_Y"), h);
    number(below(gen, "P_CAMERA_RES"), 1e-6);
    app->noiseSeed(79);
    userAbortFlag = 0;
  }
  void TearDown() override {
    if (app) app->free();
    resetStartupOptions();
    userAbortFlag = 0;
  }
  static void number(ParamCell* c, double v) { c->perform(rt::sel<"number:">, v); }
  static void key(ParamCell* c, int32_t k) { c->perform(rt::sel<"selectionKey:">, k); }
  // Counts per wave, as the application converts.
  double k() { return app->units().heightUnitsConverterI()->perform(rt::sel<"convert:from:to:">, 1.0, 23, 102).dbl(); }
  int32_t at(int x, int y) {
    const datamat& m = app->map();
    const int32_t v = m.matrix[(y - m.window.y) * m.window.width + (x - m.window.x)];
    return v >= kNoDataMin ? kNoData : v;
  }
  void generate(int32_t surface) {
    key(below(gen, "P_SURF_TYPE"), surface);
    userAbortFlag = 0;
    app->generate();
  }

  App2* app = nullptr;
  ParamCell* gen = nullptr;
  int w = 0, h = 0;
  double cx = 0, cy = 0, radius = 0, coef[4]{}, coef4[15]{};
  std::vector<double> zern, periodic, sphere, fourth, triangle, square;
};

TEST_F(Generate, SurfacesAsNumpyComputesThem) {
  key(app->zernikeCell("P_TERMS"), 4);
  for (int i = 0; i < 4; ++i) number(app->zernikeCoefCell(i), coef[i]);
  number(app->zernikeCell("P_CENTER_X"), cx);
  number(app->zernikeCell("P_CENTER_Y"), cy);
  number(app->zernikeCell("P_RADIUS"), radius);
  ParamCell* per = below(gen, "P_PERIODIC");
  number(below(per, "P_X_PERIOD_1"), 8e-6);
  number(below(per, "P_X_PHASE_1"), 2e-6);
  number(below(per, "P_X_AMPL_1"), 0.25);
  number(below(per, "P_Y_PERIOD_1"), 6e-6);
  number(below(per, "P_Y_AMPL_1"), 0.125);
  number(below(below(gen, "P_SPHERE"), "P_OFFSET"), 0.2);
  number(below(below(gen, "P_SPHERE"), "P_RADIUS"), 200);
  for (int i = 0; i < 15; ++i)
    number(below(below(gen, "P_4TH_ORDER"), ("P_COEF_" + std::to_string(i)).c_str()), coef4[i]);
  const struct {
    int32_t surface;
    const std::vector<double>* expect;
    int32_t wave = 1;  // the periodic surface's shape: sine, triangle, square
  } cases[] = {{2, &zern}, {3, &periodic}, {4, &sphere}, {5, &fourth}, {3, &triangle, 2}, {3, &square, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.surface) + " wave " + std::to_string(c.wave));
    key(below(per, "P_TYPE"), c.wave);
    generate(c.surface);
    ASSERT_EQ(userAbortFlag, 0);
    ASSERT_TRUE(app->cnMatValid(0));
    int compared = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double v = (*c.expect)[size_t(y * w + x)];
        if (std::isnan(v)) continue;
        ++compared;
        ASSERT_NEAR(at(x, y), v * k(), 1.0) << x << "," << y;
      }
    EXPECT_GT(compared, 150);
  }
  // Outside the Zernike radius there are no data.
  generate(2);
  EXPECT_EQ(at(0, 0), kNoData);
  EXPECT_EQ(app->dfattrPtr()->camera_width, w);
  EXPECT_EQ(app->dfattrPtr()->source, 1);
}

// The generated data carry the conditions of the generation cells, not the last measurement's;
// an obliquity of 1 (no oblique objective) whatever came before.
TEST_F(Generate, TheApplicationTakesTheGenerationsConditions) {
  const struct {
    const char* ident;
    double value;
  } cells[] = {{"P_INTF_SF", 0.5},         {"P_WAVE_IN", 5.461e-7},      {"P_F_NUMBER", 2},
               {"P_EXIT_PUPIL_DIAM", 0.004}, {"P_REFRACTIVE_INDEX", 1.7}, {"P_PART_THICKNESS", 0.003},
               {"P_MEASUREMENT_ID", 7.9}};
  for (const auto& c : cells) {
    ParamCell* cell = app->cellWithIdent(c.ident);
    ASSERT_NE(cell, nullptr) << c.ident;
    number(cell, c.value);
  }
  generate(1);
  ASSERT_EQ(userAbortFlag, 0);
  EXPECT_DOUBLE_EQ(app->intfScaleFactor(), 0.5);
  EXPECT_DOUBLE_EQ(app->wavelengthIn(), 5.461e-7);
  EXPECT_DOUBLE_EQ(app->numericAperture(), 1 / (2 * 2.0));
  EXPECT_DOUBLE_EQ(app->exitPupilDiam(), 0.004);
  EXPECT_DOUBLE_EQ(app->refractiveIndex(), 1.7);
  EXPECT_DOUBLE_EQ(app->obliquityFactor(), 1);
  EXPECT_DOUBLE_EQ(app->partThickness(), 0.003);
  EXPECT_EQ(app->measurementId(), 7);
  // The attribute shows the id the data carry, a whole number.
  rt::Object* id = app->attributeWithIdent("A_MEASUREMENT_ID");
  ASSERT_NE(id, nullptr);
  EXPECT_DOUBLE_EQ(id->perform(rt::sel<"number">).dbl(), 7);
}

// Generated heights keep the conditions they were made with, as measured ones do: after the
// settings change, the data's height converter still reads the generation's scale factor and
// wavelength (one fringe of 4096 counts is scale x wavelength), while the Generate menu's converter
// follows the settings.
TEST_F(Generate, GeneratedHeightsKeepTheirConditionsWhenTheSettingsChange) {
  number(app->cellWithIdent("P_INTF_SF"), 0.5);
  number(app->cellWithIdent("P_WAVE_IN"), 5.461e-7);
  key(app->cellWithIdent("P_PHASE_RES"), 0);
  generate(1);
  ASSERT_EQ(userAbortFlag, 0);
  number(app->cellWithIdent("P_INTF_SF"), 1.0);
  number(app->cellWithIdent("P_WAVE_IN"), 6.328e-7);
  const auto fringe = [](rt::Object* c) { return c->perform(rt::sel<"convert:from:to:">, 4096.0, 102, 15).dbl(); };
  EXPECT_NEAR(fringe(app->units().heightUnitsConverter()), 0.5 * 5.461e-7, 1e-15);
  EXPECT_NEAR(fringe(app->units().heightUnitsConverterI()), 6.328e-7, 1e-15);
}

// A wave of no period or no amplitude adds nothing and is left out of the amplitude total that
// must fit the map's range; a period of 8 pixels gives 0, 71, 100, 71, 0, -71, -100, -71 in
// every row (100 sin(2 pi j / 8), rounded), and the first y wave starts at the bottom row.
TEST_F(Generate, PeriodicWavesCountOnlyTheWavesThatContribute) {
  ParamCell* per = below(gen, "P_PERIODIC");
  key(below(below(gen, "P_NOISE"), "P_NOISE_TYPE"), 0);
  const double full = double(1 << 26) / k();  // 2^26 counts, in the cells' waves
  const struct {
    const char* what;
    double xPeriod2, xAmp2, yPeriod1, yAmp1;
    int32_t wave;
    bool made;
  } cases[] = {
      {"second x wave of no period", 0, full, 0, 0, 1, true},
      {"second x wave of no amplitude", 3e-6, 0, 0, 0, 1, true},
      {"amplitudes up to 2^26 counts", 3e-6, full, 0, 0, 1, false},
      {"square y wave of period 4", 0, 0, 4e-6, 40 / k(), 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    key(below(per, "P_TYPE"), c.wave);
    number(below(per, "P_X_PERIOD_1"), c.wave == 1 ? 8e-6 : 0);
    number(below(per, "P_X_PHASE_1"), 0);
    number(below(per, "P_X_AMPL_1"), 100 / k());
    number(below(per, "P_X_PERIOD_2"), c.xPeriod2);
    number(below(per, "P_X_PHASE_2"), 0);
    number(below(per, "P_X_AMPL_2"), c.xAmp2);
    number(below(per, "P_Y_PERIOD_1"), c.yPeriod1);
    number(below(per, "P_Y_PHASE_1"), 0);
    number(below(per, "P_Y_AMPL_1"), c.yAmp1);
    number(below(per, "P_Y_PERIOD_2"), 0);
    number(below(per, "P_Y_AMPL_2"), 0);
    generate(3);
    if (!c.made) {
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_FALSE(app->cnMatValid(0));
      continue;
    }
    ASSERT_EQ(userAbortFlag, 0) << app->errorNum();
    ASSERT_TRUE(app->cnMatValid(0));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Outside reference: the sine rounded half away from zero; the square wave's first half
        // cycle (two rows of four) from the bottom row up.
        const double want = c.wave == 1 ? std::round(100 * std::sin(2 * M_PI * x / 8))
                                        : ((h - 1 - y) % 4 < 2 ? 40 : -40);
        ASSERT_EQ(at(x, y), int32_t(want)) << x << "," << y;
      }
  }
}

// The menu's numbers keep their ranges and the widths and decimals their items propose.
TEST_F(Generate, NumberCellsKeepTheirRangesWidthsAndDecimals) {
  ParamCell* zern = below(gen, "P_ZERNIKE");
  const struct {
    ParamCell* cell;
    int32_t width, prec;  // -1: the class's own
    double low, high;     // the range's ends (none: no bound there)
  } rows[] = {
      {below(gen, "P_GEN_SETUP_TYPE"), 3, 0, -99, 99},
      {below(gen, "P_CAMERA_SIZE_X"), 4, 0, 50, 32767},
      {below(gen, "P_CAMERA_SIZE_Y"), 4, 0, 50, 32767},
      {below(gen, "P_CAMERA_RES"), -1, -1, 0, kNoValue},
      {below(zern, "P_CENTER_X"), 4, 1, kNoValue, kNoValue},
      {below(zern, "P_RADIUS"), 5, 1, kNoValue, kNoValue},
      {below(below(zern, "P_COEFS_16_36"), "P_COEF_36"), -1, 3, kNoValue, kNoValue},
      {below(below(gen, "P_NOISE"), "P_NOISE_AMPL"), -1, 3, 0, kNoValue},
  };
  for (const auto& r : rows) {
    ASSERT_NE(r.cell, nullptr);
    auto* n = static_cast<NumPC*>(r.cell);
    SCOPED_TRACE(n->identSTR());
    if (r.width >= 0) {
      EXPECT_EQ(n->defaultWidth(), r.width);
    }
    if (r.prec >= 0) {
      EXPECT_EQ(n->defaultPrec(), r.prec);
    }
    if (r.low != kNoValue) {
      EXPECT_EQ(n->minNumber(), r.low);
    } else {
      EXPECT_EQ(n->minNumber(), -kNoValue);
    }
    if (r.high != kNoValue) {
      EXPECT_EQ(n->maxNumber(), r.high);
    } else {
      EXPECT_EQ(n->maxNumber(), kNoValue);
    }
  }
}

// A new application's generate numbers hold their starting values: the camera, the noise, every
// coefficient, period, phase and amplitude start valid at 0, the Zernike centre and radius at -1
// (the values a Zernike reset puts back). A value left unset shows blanks in its control and is
// saved without a value.
TEST(GenerateMenu, EveryNumberStartsWithItsValue) {
  resetStartupOptions();
  startupSettings.diagnosticsEnabled = 1;
  App* fresh = rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>();
  ASSERT_NE(fresh, nullptr);
  ParamCell* g = fresh->cellWithIdent("P_GEN");
  ASSERT_NE(g, nullptr);
  std::vector<std::string> coefIds;
  for (int n = 0; n <= 36; ++n) coefIds.push_back("P_COEF_" + std::to_string(n));
  std::vector<std::pair<std::vector<const char*>, double>> rows = {
      {{"P_GEN_SETUP_TYPE"}, 0},
      {{"P_CAMERA_SIZE_X"}, 320},
      {{"P_CAMERA_SIZE_Y"}, 240},
      {{"P_CAMERA_RES"}, 0},
      {{"P_NOISE", "P_NOISE_AMPL"}, 0},
      {{"P_SPHERE", "P_OFFSET"}, 0},
      {{"P_SPHERE", "P_RADIUS"}, 0},
      {{"P_ZERNIKE", "P_CENTER_X"}, -1},
      {{"P_ZERNIKE", "P_CENTER_Y"}, -1},
      {{"P_ZERNIKE", "P_RADIUS"}, -1},
  };
  static const char* const cartesian[] = {"P_OFFSET",  "P_X_COEF", "P_Y_COEF", "P_X2Y2_COEF",
                                          "P_XY_COEF", "P_X2_COEF", "P_Y2_COEF"};
  for (const char* id : cartesian) rows.push_back({{"P_CARTESIAN", id}, 0});
  static const char* const periodicCells[] = {"P_X_PERIOD_1", "P_X_PERIOD_2", "P_X_PHASE_1", "P_X_PHASE_2",
                                              "P_X_AMPL_1",   "P_X_AMPL_2",   "P_Y_PERIOD_1", "P_Y_PERIOD_2",
                                              "P_Y_PHASE_1",  "P_Y_PHASE_2",  "P_Y_AMPL_1",   "P_Y_AMPL_2"};
  for (const char* id : periodicCells) rows.push_back({{"P_PERIODIC", id}, 0});
  for (int n = 0; n <= 36; ++n)
    rows.push_back({{"P_ZERNIKE", n < 16 ? "P_COEFS_0_15" : "P_COEFS_16_36", coefIds[size_t(n)].c_str()}, 0});
  for (int n = 0; n <= 14; ++n) rows.push_back({{"P_4TH_ORDER", coefIds[size_t(n)].c_str()}, 0});
  for (const auto& [path, value] : rows) {
    ParamCell* c = g;
    std::string where;
    for (const char* id : path) {
      c = below(c, id);
      where += std::string("/") + id;
    }
    SCOPED_TRACE(where);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->dataValid(), 1);
    EXPECT_EQ(static_cast<NumPC*>(c)->number(), value);
  }
  fresh->free();
  resetStartupOptions();
}

TEST_F(Generate, CartesianSphereAndRefusals) {
  // A tilted plane: offset + x coefficient times the pixel offset from the centre.
  ParamCell* cart = below(gen, "P_CARTESIAN");
  key(below(cart, "P_TYPE"), 1);
  number(below(cart, "P_OFFSET"), 0.5);
  number(below(cart, "P_X_COEF"), 0.01);
  generate(1);
  ASSERT_EQ(userAbortFlag, 0);
  EXPECT_NEAR(at(20, 5) - at(10, 5), 10 * 0.01 * k(), 1.0);
  EXPECT_NEAR(at(10, 5), at(10, 20), 1.0) << "no tilt in y";

  const struct {
    int32_t surface;
    const char* ident;
    double value;
    int32_t errorNum;
  } refusals[] = {
      {4, "P_RADIUS", 0, 1072},  // a sphere without radius
      {3, "P_CAMERA_RES", 0, 131},  // periodic without lateral resolution
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.surface);
    number(r.surface == 4 ? below(below(gen, "P_SPHERE"), r.ident) : below(gen, r.ident), r.value);
    generate(r.surface);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->errorNum(), r.errorNum);
    EXPECT_FALSE(app->cnMatValid(0));
  }
}

// Generated data were never acquired: the settings of the last acquisition go, every byte, whether
// the generation succeeds or is refused.
TEST_F(Generate, TheLastAcquisitionsSettingsGoWhateverTheOutcome) {
  auto* bytes = static_cast<unsigned char*>(app->acqParmsPtr());
  ParamCell* sphere = below(gen, "P_SPHERE");
  for (const double radius : {1e4, 0.0}) {
    SCOPED_TRACE(radius);
    std::fill(bytes, bytes + sizeof(acqParms), 0x5A);  // as a measurement left it
    number(below(sphere, "P_RADIUS"), radius);
    generate(4);
    EXPECT_EQ(userAbortFlag, radius == 0 ? 1 : 0);
    EXPECT_EQ(std::count(bytes, bytes + sizeof(acqParms), 0), std::ptrdiff_t(sizeof(acqParms)));
  }
}

// An application that measures between a test and a reference mask generates only when both are drawn.
TEST(GenerateMasks, TestAndReferenceMasksAreBothRequired) {
  resetStartupOptions();
  auto* step = static_cast<App2*>(rt::class_named("StepHtApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(step, nullptr);
  ASSERT_EQ(step->tstRefMasksRequired(), 1);
  auto* editor = rt::make<GenerateMaskFlags>();
  step->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  const struct {
    int32_t test, ref;
    bool refused;
  } cases[] = {{0, 0, true}, {1, 0, true}, {0, 1, true}, {1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "test " << c.test << " ref " << c.ref);
    editor->test = c.test, editor->ref = c.ref;
    step->errorNum(0);
    userAbortFlag = 0;
    step->generate();
    EXPECT_EQ(step->errorNum() == 1098, c.refused) << " Test and reference masks are required. ";
    EXPECT_EQ(userAbortFlag == 1, c.refused);
  }
  step->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  step->free();
  editor->free();
  resetStartupOptions();
  userAbortFlag = 0;
}

TEST_F(Generate, NoiseRepeatsFromItsSeedAndTheSignInvertsLast) {
  ParamCell* cart = below(gen, "P_CARTESIAN");
  key(below(cart, "P_TYPE"), 0);
  number(below(cart, "P_OFFSET"), 0);
  ParamCell* noise = below(gen, "P_NOISE");
  number(below(noise, "P_NOISE_AMPL"), 0.1);
  const double a = 0.1 * k();
  for (int32_t type : {1, 2}) {
    SCOPED_TRACE(type);
    key(below(noise, "P_NOISE_TYPE"), type);
    generate(1);
    ASSERT_EQ(userAbortFlag, 0);
    std::vector<int32_t> first(app->map().matrix, app->map().matrix + w * h);
    generate(1);
    EXPECT_EQ(std::vector<int32_t>(app->map().matrix, app->map().matrix + w * h), first) << "the same seed";
    // The noise by its formula, drawn from the library's generator seeded as the application
    // seeds it: uniform trunc(u a - a / 2); bell-shaped trunc(d), d = (six draws) (a / 2) / 6,
    // less trunc of the middle of the drawn d's range (from 0 up and from a / 2 down).
    u_srand(79);
    std::vector<double> d(first.size());
    for (double& x : d) {
      if (type == 2) {
        x = u_rand() * a - a / 2;
      } else {
        double sum = 0;
        for (int i = 0; i < 6; ++i) sum += u_rand();
        x = sum * (a / 2) / 6;
      }
    }
    double largest = 0, smallest = a / 2;
    for (double x : d) largest = std::max(largest, x), smallest = std::min(smallest, x);
    const int32_t middle = type == 1 ? int32_t((largest - smallest) / 2 + smallest) : 0;
    for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(first[i], int32_t(d[i]) - middle) << i;
    int32_t lo = first[0], hi = first[0];
    for (int32_t v : first) lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_LE(hi - lo, a) << "within the amplitude";
    EXPECT_GT(hi - lo, a / 4) << "and noisy";
    EXPECT_LE(std::abs(lo + hi), a / 50) << "centred";  // an offset noise is off by a / 2
  }
  // "None" adds nothing; an inverted sign negates what was made.
  key(below(noise, "P_NOISE_TYPE"), 0);
  number(below(cart, "P_OFFSET"), 0.25);
  generate(1);
  const int32_t plain = at(3, 3);
  EXPECT_NEAR(plain, 0.25 * k(), 1.0);
  key(app->valueCellWithIdent("P_DATA_SIGN"), 1);
  generate(1);
  EXPECT_EQ(at(3, 3), -plain);
  EXPECT_EQ(app->dfattrPtr()->sign, 1);
}

// An application keeping regions gets the regions of the generated data: the region map over
// the map's window, every point with data in a listed region, the list handed to its processing;
// a message of that processing ends the generation as a failure.
TEST_F(Generate, ARegionKeepingApplicationGetsTheRegionsOfTheNewData) {
  auto* keeper = static_cast<KeepingApp*>(rt::class_named("KeepingApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(keeper, nullptr);
  ParamCell* g = keeper->cellWithIdent("P_GEN");
  ASSERT_NE(g, nullptr);
  number(below(g, "P_CAMERA_SIZE_X"), w);
  number(below(g, "P_CAMERA_SIZE_Y"), h);
  number(below(g, "P_CAMERA_RES"), 1e-6);
  key(below(g, "P_SURF_TYPE"), 1);
  key(below(below(g, "P_CARTESIAN"), "P_TYPE"), 0);
  number(below(below(g, "P_NOISE"), "P_NOISE_AMPL"), 0);
  userAbortFlag = 0;
  keeper->generate();
  ASSERT_EQ(userAbortFlag, 0);
  EXPECT_EQ(keeper->processed, 1);
  const datamat& map = keeper->map();
  const shortmat& r = keeper->regions;
  ASSERT_NE(r.matrix, nullptr);
  EXPECT_EQ(r.window.width, map.window.width);
  EXPECT_EQ(r.window.height, map.window.height);
  int32_t labelled = 0, listed = 0;
  for (int32_t i = 0; i < map.size; ++i) labelled += r.matrix[i] != kNoRegion;
  for (int32_t i = 0; i < keeper->list.count; ++i) listed += keeper->list.items[i].npoints;
  EXPECT_EQ(labelled, w * h) << "a piston has data everywhere";
  EXPECT_EQ(listed, w * h);
  EXPECT_EQ(keeper->listSeen, keeper->list.count);
  keeper->regionMessage = 838;
  userAbortFlag = 0;
  keeper->generate();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(keeper->errorNum(), 838);
  EXPECT_FALSE(keeper->cnMatValid(0));
  keeper->free();
  userAbortFlag = 0;
}

}  // namespace

// The ISO 10110-5 map on synthetic flats and spheres: the six values against numpy fits
// (tools/iso_reference.py), the pure forms each value isolates, the rescaling to the test
// wavelength, the notation text, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/app.h"
#include "cells/figure/iso_map.h"
#include "cells/result_values.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/str_dc.h"
#include "runtime/class_def.h"
#include "support/run_shell.h"
#include "test_data.h"
#include "views/params/iso_sel_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace figure_iso_test {

namespace {

// Counts of a fringe as the application's height converter gives them.
class IsoFringeCounts : public rt::Object {
  TS_OBJECT(IsoFringeCounts)
 public:
  bool sharable() const override { return true; }
  double convert(double v, int32_t from, int32_t to) const {
    if (from == 102 && to == 103) return v / perFringe;
    if (from == 103 && to == 102) return v * perFringe;
    return v;
  }
  double perFringe = 1000;
};

// The application: its connected map (the base's), wavelength and height converter.
class IsoApp : public App {
  TS_OBJECT(IsoApp)
 public:
  double wavelengthIn() const { return 632.8e-9; }
  rt::Object* heights() const { return fringes; }
  void measured() { setDataValid(1); }
  IsoFringeCounts* fringes = nullptr;
};
class IsoMaskEditor : public rt::Object {
  TS_OBJECT(IsoMaskEditor)
 public:
  void* defaultMask() { return &mk; }
  mask mk{};
};

}  // namespace

TS_CLASS(IsoFringeCounts, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));
TS_CLASS(IsoApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("wavelengthIn", wavelengthIn), TS_OP("heightUnitsConverter", heights));
TS_CLASS(IsoMaskEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("defaultMask", defaultMask));

namespace {

constexpr int32_t kSag = IsoMatDC::kSag, kIrr = IsoMatDC::kIrr, kRsi = IsoMatDC::kRsi, kRmsT = IsoMatDC::kRmsT,
                  kRmsI = IsoMatDC::kRmsI, kRmsA = IsoMatDC::kRmsA, kAll = 0x3F;
const char* const kIdents[] = {"D_SAG", "D_IRR", "D_RSI", "D_RMS_T", "D_RMS_I", "D_RMS_A"};

struct Values {
  double v[6];
};

struct IsoMap : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  IsoApp* app = rt::make<IsoApp>();
  IsoMatDC* iso = IsoMatDC::make(nullptr, app);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("iso_test_" + std::to_string(getpid()));
  IsoMap() {
    userAbortFlag = 0;
    app->fringes = rt::make<IsoFringeCounts>();
    app->measured();
    iso->dataSelector(rt::sel<"cnmatPtr">);
    app->addChild(iso);
    std::filesystem::create_directories(dir);
  }
  ~IsoMap() override {
    app->freeChildren();
    app->fringes->free();
    app->free();
    std::filesystem::remove_all(dir);
    userAbortFlag = 0;
  }
  // A disk of radius r (pixels) in a (2r + 1)-square window, no data outside; f of the unit-disk
  // coordinates (x right, y down) in counts, rounded.
  void disk(int r, const std::function<double(double, double)>& f) {
    datamat& m = app->map();
    m.window = {0, 0, int16_t(2 * r + 1), int16_t(2 * r + 1)};
    ASSERT_EQ(dm_resize_data(&m, &m.window, 0), 0);
    for (int row = 0; row <= 2 * r; ++row)
      for (int col = 0; col <= 2 * r; ++col) {
        const int dx = col - r, dy = row - r;
        m.matrix[row * (2 * r + 1) + col] =
            dx * dx + dy * dy > r * r ? kNoData : int32_t(std::lround(f(double(dx) / r, double(dy) / r)));
      }
  }
  NumPC* num(const char* ident) { return static_cast<NumPC*>(iso->lookupCell((std::string("D_ISO/") + ident).c_str())); }
  void set(int32_t key, double rn = 0, double rm = 0, double diameter = 0, double wave = 632.8e-9) {
    static_cast<IsoSelPC*>(iso->lookupCell("D_ISO/P_ISO"))->selectionKey(key);
    num("P_RAD_N")->number(rn);
    num("P_RAD_M")->number(rm);
    num("P_PART_DIAM")->number(diameter);
    num("P_WAVE")->number(wave);
  }
  double value(const char* ident) {
    return fresh_value(static_cast<NumDC*>(iso->lookupCell((std::string("D_ISO/") + ident).c_str())));
  }
  Values values() {
    Values out{};
    for (int i = 0; i < 6; ++i) out.v[i] = value(kIdents[i]);
    return out;
  }
  std::string text() {
    auto* s = static_cast<StrDC*>(iso->lookupCell("D_ISO/D_ISO_STR"));
    s->dataStale(1);
    s->requestData();
    return s->dataValid() ? s->string() : "(not valid)";
  }
  Values numpy(double rn, double rm, double diameter) {
    const datamat& m = app->map();
    const std::string file = (dir / "map.bin").string();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(m.matrix),
               std::streamsize(sizeof(int32_t)) * m.window.width * m.window.height);
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << "/usr/bin/python3 " << TS_TEST_DATA << "/../../tools/iso_reference.py " << file << ' ' << m.window.width
        << ' ' << m.window.height << ' ' << rn << ' ' << rm << ' ' << diameter << ' ' << 632.8e-9 << ' '
        << app->fringes->perFringe;
    const std::string out = run_shell(cmd.str());
    std::istringstream in(out);
    Values v{};
    for (double& x : v.v) in >> x;
    EXPECT_FALSE(in.fail()) << out;
    return v;
  }
};

// Zernike power, astigmatism, third-order spherical and coma on the unit disk.
double power(double x, double y) { return 2 * (x * x + y * y) - 1; }
double astig(double x, double y) { return x * x - y * y; }
double z8(double x, double y) {
  const double t = x * x + y * y;
  return 6 * t * t - 6 * t + 1;
}
double coma(double x, double y) { return (3 * (x * x + y * y) - 2) * x; }
// Ninth-order spherical, the last rotationally symmetric term of the 36.
double z35(double x, double y) {
  const double t = x * x + y * y;
  return ((((252 * t - 630) * t + 560) * t - 210) * t + 30) * t - 1;
}

TEST_F(IsoMap, EqualsTheNumpyReferenceOnFlatsAndSpheres) {
  struct Row {
    const char* name;
    double a, b, c, d;  // counts of power, astigmatism, third-order spherical, coma
    double rn, rm, diameter;
    double e = 0;  // counts of ninth-order spherical
  } const rows[] = {
      {"flat with power, astigmatism, spherical and coma", 3000, 1200, 800, 500, 0, 0, 0},
      {"flat, only one radius given", 2000, 0, 600, 0, 0.5, 0, 0.02},
      {"sphere 0.1 m measured 0.1001 m over 40 mm", 2500, 900, 700, 300, 0.1, 0.1001, 0.04},
      {"sphere with the measured radius shorter", 0, 1500, 400, 0, 0.2, 0.1998, 0.05},
      {"flat with the other sign of power and ninth-order spherical", -2500, 600, 0, 0, 0, 0, 0, 900},
      {"sphere with ninth-order spherical", 1000, 0, 300, 200, 0.1, 0.1001, 0.04, -700},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    disk(40, [&](double x, double y) {
      return r.a * power(x, y) + r.b * astig(x, y) + r.c * z8(x, y) + r.d * coma(x, y) + r.e * z35(x, y);
    });
    const Values want = numpy(r.rn, r.rm, r.diameter);
    // Each value chosen alone is the same value (before the others are stored).
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(std::string(kIdents[i]) + " alone");
      set(1 << i, r.rn, r.rm, r.diameter);
      EXPECT_NEAR(value(kIdents[i]), want.v[i], i < 3 ? 1.0 : 0.01);
    }
    set(kAll, r.rn, r.rm, r.diameter);
    const Values got = values();
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(kIdents[i]);
      // Peak-to-valley values are of rounded surfaces: a count either way; rms values closer.
      EXPECT_NEAR(got.v[i], want.v[i], i < 3 ? 1.0 : 0.01);
    }
    EXPECT_EQ(static_cast<SelPC*>(iso->lookupCell("D_ISO/A_SURF"))->selectionKey(), r.rn != 0 && r.rm != 0 ? 1 : 0);
    EXPECT_EQ(app->errorNum(), 0);
  }
}

TEST_F(IsoMap, EachPureFormShowsInItsOwnValues) {
  // Power a (2 rho^2 - 1) on a flat: the sagitta error 2a, nothing irregular.
  disk(40, [](double x, double y) { return 4000 * power(x, y); });
  set(kAll);
  Values v = values();
  EXPECT_NEAR(v.v[0], 8000, 2);
  for (int i : {1, 2, 4, 5}) EXPECT_LE(v.v[i], 2) << kIdents[i];  // the rounding of the counts
  // Astigmatism: irregularity and the non-symmetric rms, no symmetric irregularity.
  disk(40, [](double x, double y) { return 4000 * astig(x, y); });
  iso->dataStale(1);
  v = values();
  EXPECT_NEAR(v.v[1], 8000, 40);  // the pixel grid reaches the full +-a only on the axes
  EXPECT_LT(v.v[2], 3);
  EXPECT_NEAR(v.v[5], v.v[4], 1);
  EXPECT_GT(v.v[5], 1000);
  // Third-order spherical: symmetric irregularity of 1.5 times its coefficient (6t^2 - 6t + 1 runs
  // from -0.5 to 1), all of the irregular rms symmetric.
  disk(40, [](double x, double y) { return 4000 * z8(x, y); });
  iso->dataStale(1);
  v = values();
  EXPECT_NEAR(v.v[2], v.v[1], 60);
  EXPECT_GT(v.v[2], 3000);
  EXPECT_LT(v.v[5], 5);
}

TEST_F(IsoMap, RescalesToTheTestWavelength) {
  disk(30, [](double x, double y) { return 3000 * power(x, y) + 1500 * astig(x, y) + 700 * z8(x, y); });
  set(kAll);
  const Values same = values();
  set(kAll, 0, 0, 0, 632.8e-9 / 2);
  const Values half = values();
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(half.v[i], 2 * same.v[i]) << kIdents[i];
  // The sagitta of a sphere: (2 (Rn - Rm) / lambda) (1 - sqrt(1 - h^2)) fringes at the
  // measurement wavelength, h = D / 2Rn; at 1000 counts a fringe 0.1 m against 0.1001 m over
  // 40 mm is 1000 * 2e-4 / 632.8e-9 * (1 - sqrt(0.96)) = 6383.9 counts.
  disk(30, [](double, double) { return 0; });
  set(kSag, 0.1, 0.1001, 0.04);
  EXPECT_NEAR(value("D_SAG"), 1000 * 2e-4 / 632.8e-9 * (1 - std::sqrt(0.96)), 1.5);
  set(kSag, 0.1, 0.1001, 0.04, 546.07e-9);
  EXPECT_NEAR(value("D_SAG"), 1000 * 2e-4 / 546.07e-9 * (1 - std::sqrt(0.96)), 1.5);
}

TEST_F(IsoMap, WritesTheNotationInFringes) {
  // x^2 + y^2 counts on a disk of radius 20: a sagitta error of exactly 400 counts.
  disk(20, [](double x, double y) { return 400 * (x * x + y * y); });
  struct Row {
    int32_t key;
    double perFringe;
    const char* text;
  } const rows[] = {{kSag | kIrr | kRsi, 400 / 0.52, "3/0.52(0.00/0.00)"},
                    {kSag | kIrr, 400 / 0.52, "3/0.52(0.00)"},
                    {kIrr | kRsi, 400 / 0.52, "3/-(0.00/0.00)"},
                    {kRmsT | kRmsA, 400 / 0.52, "3/-(-)"},
                    {kSag | kIrr | kRsi, 400 / 99.5, "3/99.50(0.00/0.00)"},
                    {kSag | kIrr | kRsi, 400 / 100.5, "3/*****(0.00/0.00)"},
                    {kSag | kIrr | kRsi, 4, "3/*****(0.00/0.00)"}};  // exactly 100 fringes
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    app->fringes->perFringe = r.perFringe;
    set(r.key);
    iso->dataStale(1);
    EXPECT_EQ(text(), r.text);
  }
  EXPECT_NEAR(value("D_SAG"), 400, 1e-6);  // the number itself still shows past 100 fringes
}

TEST_F(IsoMap, RefusesWhatItCannotCompute) {
  disk(20, [](double x, double y) { return 500 * astig(x, y); });
  // Nothing selected: nothing computed, nothing valid, nothing said.
  set(0);
  EXPECT_TRUE(is_no_value(value("D_IRR")));
  iso->requestData();
  EXPECT_EQ(iso->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
  struct Row {
    const char* name;
    int32_t key;
    double rn, rm, diameter, wave;
    int32_t message;  // 0: computed
  } const rows[] = {
      {"a sphere's sagitta without a part diameter", kSag, 0.1, 0.1001, 0, 546.07e-9, 877},
      {"a sphere's total rms without a part diameter", kRmsT, 0.1, 0.1001, 0, 546.07e-9, 877},
      {"a sphere's irregularity needs no diameter", kIrr | kRsi | kRmsI | kRmsA, 0.1, 0.1001, 0, 546.07e-9, 0},
      {"a part wider than the nominal sphere", kSag, 0.01, 0.0101, 0.03, 546.07e-9, 171},
      {"a test wavelength of 0", kIrr, 0, 0, 0, 0, 171},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    userAbortFlag = 0;
    app->errorNum(0);
    set(r.key, r.rn, r.rm, r.diameter, r.wave);
    iso->dataStale(1);
    iso->requestData();
    EXPECT_EQ(iso->dataValid(), r.message == 0 ? 1 : 0);
    EXPECT_EQ(app->errorNum(), r.message);
    EXPECT_EQ(userAbortFlag, r.message == 0 ? 0 : 1);
  }
  EXPECT_STREQ(messageText(877), " Part diameter not specified. ");
  // An empty default mask.
  userAbortFlag = 0;
  app->errorNum(0);
  auto* editor = rt::make<IsoMaskEditor>();
  dm_init_mask(&editor->mk);
  editor->mk.bits = 1;
  editor->mk.window = app->map().window;
  ASSERT_EQ(dm_alloc_mask(&editor->mk), 0);
  std::fill(editor->mk.matrix, editor->mk.matrix + mask_padded_width(editor->mk.window) * editor->mk.window.height,
            uint8_t{0});
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  set(kIrr);
  iso->dataStale(1);
  iso->requestData();
  EXPECT_EQ(iso->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 364);
  EXPECT_EQ(userAbortFlag, 1);
  // A mask that lies beside the map covers none of its points.
  userAbortFlag = 0;
  app->errorNum(0);
  std::fill(editor->mk.matrix, editor->mk.matrix + mask_padded_width(editor->mk.window) * 5, uint8_t{0xFF});
  editor->mk.window.x = int16_t(app->map().window.width + 10);
  iso->dataStale(1);
  iso->requestData();
  EXPECT_EQ(iso->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 838);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_STREQ(messageText(838), " No valid data points in default mask region. ");
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  dm_free_mask(&editor->mk);
  editor->free();
}

// The four settings: their defaults, a floor of 0 (taken; just below refused), and their places.
TEST_F(IsoMap, SettingsDefaultsFloorsAndPlaces) {
  struct Row {
    const char* ident;
    double dflt;
    int32_t decimals;
  } const rows[] = {{"P_RAD_N", 0, 2}, {"P_RAD_M", 0, 2}, {"P_WAVE", 546.07e-9, 2}, {"P_PART_DIAM", 0, 1}};
  for (const Row& r : rows) {
    NumPC* n = num(r.ident);
    EXPECT_NEAR(n->number(), r.dflt, 1e-18) << r.ident;
    EXPECT_EQ(n->defaultPrec(), r.decimals) << r.ident;
    EXPECT_EQ(n->defaultWidth(), 7) << r.ident;
    n->number(0.5);
    n->number(-1e-12);
    EXPECT_EQ(n->number(), 0.5) << r.ident;
    n->number(0);
    EXPECT_EQ(n->number(), 0) << r.ident;
  }
  // The recorded copies.
  const Row attribs[] = {{"A_RAD_N", 0, 2}, {"A_RAD_M", 0, 2}, {"A_WAVE", 546.07e-9, 4}, {"A_PART_DIAM", 0, 1}};
  for (const Row& r : attribs) {
    NumPC* n = num(r.ident);
    ASSERT_NE(n, nullptr) << r.ident;
    EXPECT_NEAR(n->number(), r.dflt, 1e-18) << r.ident;
    EXPECT_EQ(n->defaultPrec(), r.decimals) << r.ident;
    EXPECT_EQ(n->defaultWidth(), 7) << r.ident;
  }
  auto* surface = static_cast<SelPC*>(iso->lookupCell("D_ISO/A_SURF"));
  EXPECT_STREQ(surface->labelSTR(), "Surface Type: ");
  EXPECT_STREQ(surface->labelAt(0), "Plane");
  EXPECT_STREQ(surface->labelAt(1), "Sphere");
  // The results: labels, places and the height menu.
  auto* notation = static_cast<StrDC*>(iso->lookupCell("D_ISO/D_ISO_STR"));
  EXPECT_STREQ(notation->labelSTR(), "3/A(B/C): ");
  EXPECT_EQ(notation->defaultWidth(), 20);
  EXPECT_EQ(notation->menuKey(), 3);
  const struct {
    const char *ident, *label;
    int32_t decimals;
  } results[] = {{"D_SAG", "SAG: ", 2},       {"D_IRR", "IRR: ", 2},       {"D_RSI", "RSI: ", 2},
                 {"D_RMS_T", "RMSt: ", 3},    {"D_RMS_I", "RMSi: ", 3},    {"D_RMS_A", "RMSa: ", 3}};
  for (const auto& r : results) {
    auto* n = static_cast<NumDC*>(iso->lookupCell((std::string("D_ISO/") + r.ident).c_str()));
    ASSERT_NE(n, nullptr) << r.ident;
    EXPECT_STREQ(n->labelSTR(), r.label);
    EXPECT_EQ(n->defaultPrec(), r.decimals) << r.ident;
    EXPECT_EQ(n->defaultWidth(), 7) << r.ident;
    EXPECT_EQ(n->menuKey(), 3) << r.ident;
  }
}

TEST_F(IsoMap, ChangedSettingsMakeItStaleAndAreRecorded) {
  disk(20, [](double x, double y) { return 500 * astig(x, y); });
  set(kIrr | kRmsI, 0.1, 0.1002, 0.02, 546.07e-9);
  iso->requestData();
  ASSERT_EQ(iso->dataValid(), 1);
  EXPECT_EQ(iso->dataStale(), 0);
  EXPECT_DOUBLE_EQ(num("A_RAD_N")->number(), 0.1);
  EXPECT_DOUBLE_EQ(num("A_RAD_M")->number(), 0.1002);
  EXPECT_DOUBLE_EQ(num("A_PART_DIAM")->number(), 0.02);
  EXPECT_DOUBLE_EQ(num("A_WAVE")->number(), 546.07e-9);
  EXPECT_EQ(static_cast<IsoSelPC*>(iso->lookupCell("D_ISO/A_ISO"))->selectionKey(), kIrr | kRmsI);
  EXPECT_EQ(static_cast<SelPC*>(iso->lookupCell("D_ISO/A_SURF"))->selectionKey(), 1);
  // Unselected results are not valid.
  EXPECT_TRUE(is_no_value(value("D_SAG")));
  EXPECT_FALSE(is_no_value(value("D_IRR")));
  for (const char* ident : {"P_RAD_N", "P_RAD_M", "P_WAVE", "P_PART_DIAM"}) {
    iso->requestData();
    ASSERT_EQ(iso->dataStale(), 0);
    num(ident)->number(num(ident)->number() * 1.5);
    EXPECT_EQ(iso->dataStale(), 1) << ident;
  }
  iso->requestData();
  static_cast<IsoSelPC*>(iso->lookupCell("D_ISO/P_ISO"))->selectionKey(kAll);
  EXPECT_EQ(iso->dataStale(), 1);
  // A changed mask.
  iso->requestData();
  ASSERT_EQ(iso->dataStale(), 0);
  app->changed(rt::sel<"maskEditor">);
  EXPECT_EQ(iso->dataStale(), 1);
}

}  // namespace

}  // namespace figure_iso_test

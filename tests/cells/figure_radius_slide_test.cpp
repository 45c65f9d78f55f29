// The radius slide map on synthetic spheres: powers, focus errors, radius, residual and point
// counts against numpy fits (tools/radius_slide_reference.py) in the three set-up types, the focus
// error's worked number, and a perfect sphere showing flat.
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
#include "cells/figure/radius_slide_map.h"
#include "core/map/data_extent.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "result_values.h"
#include "results/figure/figure_results.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "test_data.h"

namespace figure_radius_slide_test {

namespace {

// Map counts to metres as the application's height converter gives them; other units unchanged
// (the linear and lateral converters).
class SlideCounts : public rt::Object {
  TS_OBJECT(SlideCounts)
 public:
  bool sharable() const override { return true; }
  // The unit codes 102 (counts) and 15 (metres) are the pair that scales; every other pair returns
  // v unchanged, which lets one object stand in for all three converters the map asks for. For
  // example, 4096 counts from 102 to 15 give 632.8e-9 m, and the reverse call divides by the same
  // factor.
  double convert(double v, int32_t from, int32_t to) const {
    if (from == 102 && to == 15) return v * metresPerCount;
    if (from == 15 && to == 102) return v / metresPerCount;
    return v;
  }
  double metresPerCount = 632.8e-9 / 4096;
};

// The radius-scale application: its connected map (the base's), set-up and stored cat's-eye data.
class SlideApp : public App {
  TS_OBJECT(SlideApp)
 public:
  // These two set the application's valid flag, which decides whether a request to the map can
  // produce results.
  void measured() { setDataValid(1); }
  void lost() { setDataValid(0); }
  rt::Object* heights() const { return counts; }
  int32_t setupType() const { return setup; }
  double fnumber() const { return n; }
  double partDiameter() const { return diameter; }
  double slideDistance() const { return slide; }
  double catseyeLateralRadius() const { return catseyeRadius; }
  // Hands out the address of the member itself, so a test that assigns catseyeFit or catseyeExtent
  // changes what the map reads next, without any notice to the map.
  void* catseyeSphSurfInfoPtr() { return &catseyeFit; }
  void* catseyeSizeInfoPtr() { return &catseyeExtent; }
  double dmiPosition() const { return dmi; }
  // Created and freed by the fixture; it stays null until the fixture's constructor body has run.
  SlideCounts* counts = nullptr;
  int32_t setup = 2;
  // The lengths are in metres, but catseyeRadius is in pixels: its square times a fit coefficient
  // in counts per pixel squared gives a sag in counts.
  double n = 3.3, diameter = 0.025, slide = 0.05, catseyeRadius = 30, dmi = 0.0123;
  surfInfo catseyeFit{};
  dataExtent catseyeExtent{};
};

}  // namespace

TS_CLASS(SlideCounts, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));
// The map reaches these methods by selector name, so the quoted names must match what it sends.
// All three converter selectors lead to the same SlideCounts object.
TS_CLASS(SlideApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("heightUnitsConverter", heights), TS_OP("linearUnitsConverter", heights),
         TS_OP("lateralUnitsConverter", heights), TS_OP("setupType", setupType), TS_OP("TS_fnumber", fnumber),
         TS_OP("partDiameter", partDiameter), TS_OP("slideDistance", slideDistance),
         TS_OP("catseyeLateralRadius", catseyeLateralRadius), TS_OP("catseyeSphSurfInfoPtr", catseyeSphSurfInfoPtr),
         TS_OP("catseyeSizeInfoPtr", catseyeSizeInfoPtr), TS_OP("dmiPosition", dmiPosition));

namespace {

// The reference's columns.
enum { kConfPower, kConfError, kCatPower, kCatError, kRadius, kResidualPv, kPoints, kAstig, kColumns };

// Owns an application with one radius slide map as its child. A test fills the application's map
// with disk(), sets the set-up fields, calls run() and reads the results by name.
struct RadiusSlide : ::testing::Test {
  // Runs once before the first fixture is constructed, so the classes are frozen before the member
  // initialisers below make any runtime object.
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  SlideApp* app = rt::make<SlideApp>();
  RadSlMatDC* map = nullptr;
  // The process id keeps test processes that run at the same time from overwriting or deleting
  // each other's map file.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("radsl_test_" + std::to_string(getpid()));
  RadiusSlide() {
    // The flag is global, so a value left by an earlier test would otherwise leak into this one;
    // the destructor clears it again for the next.
    userAbortFlag = 0;
    // The converter has to exist before the map, whose make() takes it as an argument.
    app->counts = rt::make<SlideCounts>();
    map = RadSlMatDC::make(nullptr, app, app->counts);
    map->labelSTR("Surface Map");
    map->dataSelector(rt::sel<"cnmatPtr">);
    app->addChild(map);
    app->measured();
    std::filesystem::create_directories(dir);
  }
  ~RadiusSlide() override {
    // The order matters: the map goes first because it and its results refer to the converter and
    // the application, then the converter, then the application itself.
    app->freeChildren();
    app->counts->free();
    app->free();
    std::filesystem::remove_all(dir);
    userAbortFlag = 0;
  }
  // A disk of radius r (pixels) centred at (cx, cy) in a 120 x 100 window, no data elsewhere; f of
  // the pixel offsets in counts, rounded.
  void disk(int r, int cx, int cy, const std::function<double(double, double)>& f) {
    datamat& m = app->map();
    m.window = {0, 0, 120, 100};
    // A fatal assertion returns from the enclosing function, which is why disk() must return void.
    ASSERT_EQ(dm_resize_data(&m, &m.window, 0), 0);
    for (int row = 0; row < 100; ++row)
      for (int col = 0; col < 120; ++col) {
        const int dx = col - cx, dy = row - cy;
        // Points at exactly distance r count as data, so a disk of radius 36 spans 2 * 36 + 1 = 73
        // pixels each way. The disk has to fit the window: centred at (57, 48) it covers columns
        // 21 to 93 and rows 12 to 84.
        m.matrix[row * 120 + col] = dx * dx + dy * dy > r * r ? kNoData : int32_t(std::lround(f(dx, dy)));
      }
  }
  NumDC* result(const char* ident) {
    return static_cast<NumDC*>(map->lookupCell((std::string("D_RAD_SL_MAT/") + ident).c_str()));
  }
  // A missing result is reported as a test failure and returned as kNoValue, so the caller
  // continues instead of dereferencing null.
  double value(const char* ident) {
    NumDC* n = result(ident);
    EXPECT_NE(n, nullptr) << ident;
    return n ? fresh_value(n) : kNoValue;
  }
  // Finds the result by its class instead of its identifier and takes the first match among the
  // map's direct children.
  double astigmatism() {
    for (uint32_t i = 0; i < map->children()->size(); ++i)
      if (auto* c = static_cast<DataCell*>(map->children()->at(int(i))); c->isKindOf(AstMagDC::staticClass()))
        return fresh_value(static_cast<NumDC*>(c));
    ADD_FAILURE() << "no astigmatism result";
    return kNoValue;
  }
  void run() {
    // Tests write pixels and application fields directly, so the map is marked stale here to make
    // the request compute again.
    map->dataStale(1);
    map->requestData();
  }
  // Gives the script the same pixels and set-up values as the map and reads back its numbers. The
  // script must print them in the order of the column enum, and its arguments are positional.
  std::array<double, kColumns> numpy() {
    const datamat& m = app->map();
    const std::string file = (dir / "map.bin").string();
    // The file holds bare int32 values in the machine's byte order, row after row without padding.
    // The stream is a temporary, destroyed at the end of this statement, so the data is flushed
    // and closed before the script starts.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(m.matrix),
               std::streamsize(sizeof(int32_t)) * m.window.width * m.window.height);
    std::ostringstream cmd;
    // Seventeen significant digits carry a double through text and back without change; the
    // default of six would shift the reference's inputs.
    cmd.precision(17);
    cmd << "/usr/bin/python3 " << TS_TEST_DATA << "/../../tools/radius_slide_reference.py " << file << ' '
        << m.window.width << ' ' << m.window.height << ' ' << app->n << ' ' << app->diameter << ' ' << app->slide
        << ' ' << app->counts->metresPerCount << ' ' << app->catseyeRadius << ' ' << app->catseyeFit.x2y2_coef;
    const std::string out = run_shell(cmd.str());
    std::istringstream in(out);
    std::array<double, kColumns> v{};
    for (double& x : v) in >> x;
    // Too few numbers or text that is not a number sets the fail state, and the message then shows
    // what the script printed.
    EXPECT_FALSE(in.fail()) << out;
    return v;
  }
};

TEST_F(RadiusSlide, EqualsTheNumpyReferenceInEachSetUp) {
  struct Row {
    const char* name;
    int32_t setup;
    // With a 0.025 m part, 0.05 gives a ratio of 2, below 3.3, and 0.15 gives 6, above it, so the
    // rows cover both sides of the comparison.
    double slide;  // metres; over the part diameter of 25 mm against the f-number 3.3
    // The coefficient of x^2 is power + astig and that of y^2 is power - astig: 0.9 and 0.2 make
    // 1.1 and 0.7.
    double power, astig;  // counts per pixel squared of x^2 + y^2 and of x^2 - y^2
    double catseyePower;
  } const rows[] = {
      {"cat's-eye only", 0, 0.05, 0.9, 0.2, -0.4},
      {"confocal only", 1, 0.05, 1.3, 0.3, 0.7},
      {"radius from both", 2, 0.05, -0.8, 0.25, 0.5},
      {"radius, slide longer than the f-number times the part", 2, 0.15, 1.1, 0.0, -0.6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    app->setup = r.setup;
    app->slide = r.slide;
    app->catseyeFit = {};
    app->catseyeFit.x2y2_coef = r.catseyePower;
    // Deliberately unlike the disk's own count, which is near pi * 36^2 = 4072, so the check on
    // the cat's-eye points can tell which source was shown.
    app->catseyeExtent.n_points = 2827;
    disk(36, 57, 48, [&](double x, double y) { return r.power * (x * x + y * y) + r.astig * (x * x - y * y) + 3 * x; });
    run();
    ASSERT_TRUE(map->dataValid());
    const auto want = numpy();
    // Set-up 0 has the cat's eye, 1 the confocal position and 2 both; the radius needs both, so it
    // is valid in set-up 2 alone.
    const bool confocal = r.setup != 0, catseye = r.setup != 1;
    EXPECT_EQ(map->confocalInfoValid(), confocal ? 1 : 0);
    EXPECT_EQ(map->catseyeInfoValid(), catseye ? 1 : 0);
    EXPECT_EQ(map->radiusInfoValid(), r.setup == 2 ? 1 : 0);
    // The shown map is the residual: its extent is the data's bounding box.
    EXPECT_EQ(map->width(), 73);
    EXPECT_EQ(map->height(), 73);
    EXPECT_NEAR(map->peakvalInfoPtr()->pv, want[kResidualPv], 1);
    if (confocal) {
      EXPECT_NEAR(value("D_CONFOCAL_POWER"), want[kConfPower], 1e-6 * std::fabs(want[kConfPower]) + 1e-6);
      EXPECT_NEAR(value("D_CONFOCAL_ERROR"), want[kConfError], 1e-6 * std::fabs(want[kConfError]));
      EXPECT_EQ(value("D_CONFOCAL_POINTS"), want[kPoints]);
      // The last row has no astigmatism, which shrinks the relative tolerance to almost nothing;
      // the absolute 1e-6 keeps the comparison meaningful there.
      EXPECT_NEAR(astigmatism(), want[kAstig], 1e-6 * want[kAstig] + 1e-6);
    } else {
      // Results of a position the set-up lacks must read as no value, not as zero or as a number
      // left from the previous row, since the same map serves all rows.
      for (const char* ident : {"D_CONFOCAL_POWER", "D_CONFOCAL_ERROR", "D_CONFOCAL_POINTS"})
        EXPECT_EQ(value(ident), kNoValue) << ident;
      EXPECT_EQ(astigmatism(), kNoValue);
    }
    if (catseye) {
      EXPECT_NEAR(value("D_CATSEYE_POWER"), want[kCatPower], 1e-9 * std::fabs(want[kCatPower]));
      EXPECT_NEAR(value("D_CATSEYE_ERROR"), want[kCatError], 1e-9 * std::fabs(want[kCatError]));
      // The stored cat's-eye data's count in the full set-up, the residual's alone.
      EXPECT_EQ(value("D_CATSEYE_POINTS"), r.setup == 2 ? 2827 : want[kPoints]);
    } else {
      for (const char* ident : {"D_CATSEYE_POWER", "D_CATSEYE_ERROR", "D_CATSEYE_POINTS"})
        EXPECT_EQ(value(ident), kNoValue) << ident;
    }
    if (r.setup == 2)
      EXPECT_NEAR(value("D_RAD_CURV"), want[kRadius], 1e-9 * want[kRadius]);
    else
      EXPECT_EQ(value("D_RAD_CURV"), kNoValue);
    // The slide distance and the DMI position are expected in every set-up, whichever focus
    // results are valid.
    EXPECT_DOUBLE_EQ(value("D_SLIDE_DISTANCE"), r.slide);
    EXPECT_DOUBLE_EQ(value("D_DMI_POSITION"), 0.0123);
    EXPECT_EQ(app->errorNum(), 0);
  }
}

TEST_F(RadiusSlide, FocusErrorOfOneMicrometreAtFOne) {
  // Worked through: 1 - sqrt(1 - 1/4) = 0.1339746, and 1e-6 / 0.1339746 = 7.4641e-6. The next
  // check shows that the error is proportional to the sag and keeps its sign.
  EXPECT_NEAR(RadSlMatDC::focusError(1e-6, 1.0), 7.464e-6, 1e-9);
  EXPECT_NEAR(RadSlMatDC::focusError(-2e-6, 1.0), -2 * 7.4641016e-6, 1e-12);
}

TEST_F(RadiusSlide, PerfectSphereShowsFlatAndZeroPowersGiveTheSlideDistance) {
  // The tilt of -40 y and the offset of 700 must vanish from the shown residual along with the
  // sphere.
  disk(36, 60, 50, [](double x, double y) { return 2.5 * (x * x + y * y) - 40 * y + 700; });
  app->setup = 2;
  app->catseyeFit = {};
  run();
  ASSERT_TRUE(map->dataValid());
  EXPECT_LE(map->peakvalInfoPtr()->pv, 1);  // the rounding of the counts
  // Flat data and a flat cat's-eye fit: no focus error at either position.
  disk(36, 60, 50, [](double x, double) { return 5 * x + 100; });
  run();
  // The confocal power comes out of a least-squares fit, so rounding is allowed for; the cat's-eye
  // coefficient is exactly zero, so its error is compared more strictly.
  EXPECT_NEAR(value("D_CONFOCAL_ERROR"), 0, 1e-15);
  EXPECT_DOUBLE_EQ(value("D_CATSEYE_ERROR"), 0);
  EXPECT_NEAR(value("D_RAD_CURV"), app->slide, 1e-15);
}

// An f-number below 0.5 has no beam angle and the confocal beam needs the part's diameter: the map
// refuses instead of showing no numbers; the cat's eye alone needs no diameter.
TEST_F(RadiusSlide, RefusesFocusErrorsThatHaveNoNumber) {
  struct Row {
    const char* name;
    int32_t setup;
    // The root in the focus error needs 4 n^2 >= 1. For n = 0.49, 1 / (4 n^2) is about 1.041 and
    // the root's argument is negative; for n = 0.5 it is exactly 0, so the error equals the sag; n
    // = 0 would divide by zero.
    double n, diameter;
    bool refused;
  } const rows[] = {
      {"f/0.4 in the full set-up", 2, 0.4, 0.025, true},
      {"f/0.49 at the cat's eye", 0, 0.49, 0.025, true},
      {"f-number 0 at the confocal position", 1, 0, 0.025, true},
      {"no part diameter at the confocal position", 1, 3.3, 0, true},
      {"no part diameter in the full set-up", 2, 3.3, 0, true},
      {"no part diameter at the cat's eye alone", 0, 3.3, 0, false},
      {"f/0.5, the fastest beam", 2, 0.5, 0.025, false},
  };
  app->catseyeFit = {};
  app->catseyeFit.x2y2_coef = 0.5;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    app->setup = r.setup;
    app->n = r.n;
    app->diameter = r.diameter;
    app->slide = 0.01;
    disk(36, 60, 50, [](double x, double y) { return 0.7 * (x * x + y * y); });
    // A refused row leaves both the error number and the abort flag set, and the accepted rows
    // that follow expect them to be 0.
    app->errorNum(0);
    userAbortFlag = 0;
    run();
    EXPECT_EQ(map->dataValid(), r.refused ? 0 : 1);
    EXPECT_EQ(userAbortFlag, r.refused ? 1 : 0);
    if (r.refused) {
      EXPECT_STREQ(messageText(app->errorNum()), " Cannot calculate result. ");
      // A refusal withdraws both errors, even when just one position lacks its number: without a
      // part diameter in the full set-up, the cat's-eye error goes too.
      EXPECT_EQ(value("D_CATSEYE_ERROR"), kNoValue);
      EXPECT_EQ(value("D_CONFOCAL_ERROR"), kNoValue);
      continue;
    }
    EXPECT_EQ(app->errorNum(), 0);
    // e(P, n) = P / (1 - sqrt(1 - 1 / (4 n^2))) with the cat's-eye sag P of its fit and radius.
    const double p = 0.5 * 30 * 30 * app->counts->metresPerCount;
    EXPECT_NEAR(value("D_CATSEYE_ERROR"), p / (1 - std::sqrt(1 - 1 / (4 * r.n * r.n))), 1e-12);
  }
}

// The results as the data window lists them: order, labels, units, the converter that shows them,
// the flag that makes each valid and the digits kept internally and shown.
TEST_F(RadiusSlide, ResultsCarryTheirUnitsValidFlagsAndPrecisions) {
  // A result made without special settings supplies the default precisions, so the -1 entries in
  // the table follow the class instead of repeating its numbers.
  NumDC* plain = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), app, 0, nullptr);
  const int32_t defInternal = plain->internalPrec(), defDisplay = plain->defaultPrec();
  plain->free();
  struct Row {
    const char *ident, *label;
    int32_t units;
    const char* valid;  // dataValid: the map's own
    int32_t internal, display;  // -1: the result's default
  } const rows[] = {
      {"D_RAD_CURV", "Radius of Curv", 15, "radiusInfoValid", 9, -1},
      {"D_CONFOCAL_POWER", "Confocal Power", 102, "confocalInfoValid", -1, -1},
      {"D_CONFOCAL_ERROR", "Confocal Error", 15, "confocalInfoValid", 9, -1},
      {"D_CONFOCAL_POINTS", "Confocal Points", 0, "confocalInfoValid", -1, 0},
      {"D_CATSEYE_POWER", "Catseye Power", 102, "catseyeInfoValid", -1, -1},
      {"D_CATSEYE_ERROR", "Catseye Error", 15, "catseyeInfoValid", 9, -1},
      {"D_CATSEYE_POINTS", "Catseye Points", 0, "catseyeInfoValid", -1, 0},
      {"D_DMI_POSITION", "DMI Position", 15, "dataValid", 9, 5},
      {"D_SLIDE_DISTANCE", "Slide Distance", 15, "dataValid", 9, -1},
  };
  int last = -1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ident);
    NumDC* n = result(r.ident);
    ASSERT_NE(n, nullptr);
    const int at = map->children()->offsetOf(n);
    // Offsets must rise strictly from row to row, but other children, such as the astigmatism
    // result, may stand between the listed ones.
    EXPECT_GT(at, last) << "out of order";
    last = at;
    EXPECT_STREQ(n->labelSTR(), r.label);
    EXPECT_EQ(n->menuKey(), 3);
    EXPECT_EQ(n->internalUnits(), r.units);
    // Point counts have unit 0 and must carry no converter.
    EXPECT_EQ(n->unitsConverter(), r.units ? static_cast<rt::Object*>(app->counts) : nullptr);
    EXPECT_EQ(n->dataValidSelector(), rt::intern(r.valid));
    EXPECT_EQ(n->internalPrec(), r.internal < 0 ? defInternal : r.internal);
    EXPECT_EQ(n->defaultPrec(), r.display < 0 ? defDisplay : r.display);
  }
}

TEST_F(RadiusSlide, InvalidApplicationDataLeaveTheMapNotValidWithoutMessage) {
  disk(36, 60, 50, [](double x, double y) { return x * x + y * y; });
  run();
  ASSERT_TRUE(map->dataValid());
  // The map was valid a moment ago, so the checks below prove that old results are withdrawn and
  // not merely never computed.
  app->lost();
  run();
  EXPECT_FALSE(map->dataValid());
  EXPECT_EQ(map->radiusInfoValid(), 0);
  EXPECT_EQ(value("D_RAD_CURV"), kNoValue);
  // Unlike a refused focus error, missing input data is not reported as an error.
  EXPECT_EQ(app->errorNum(), 0);
}

}  // namespace

}  // namespace figure_radius_slide_test

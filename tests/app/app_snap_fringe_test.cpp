// The Snap Fringe calibration of an interferometer application: measurements of a tilted
// reference turned onto their diagonal within the 3-degree tolerance (or by the user's leave),
// the line fits of the coma and astigmatism terms against numpy over the slots measured, and the
// error file written and read back. The measurement itself is the application's own analysis of
// a map the test lays down, so that the tilt of each measurement is known.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/engine/app2.h"
#include "app/app_cell_search.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "app/masks/mask_editor.h"
#include "param_cells.h"
#include "core/map/data_window.h"
#include "masks/figure.h"
#include "applications/app_families.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/temp_dir.h"
#include "views/params/sel_pc.h"

namespace app_snap_fringe_test {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSide = 160;

// One measurement the test's instrument makes: a plane of `slope` phase counts per pixel in the
// direction `degrees` (x to the right, y up the map, as the application's fits count it) and a
// coma-like cubic of amplitude `coma` counts at the map's edge; or the message it fails with.
struct Shot {
  double degrees = 45, slope = 600, coma = 0;
  int32_t fails = 0;
};

}  // namespace

// An interferometer application whose measurement is a map laid down by the test.
class SnapCalApp : public OrvaneApp {
  TS_OBJECT(SnapCalApp)
 public:
  std::deque<Shot> shots;
  int measured = 0;
  App* measure() override {
    ++measured;
    const Shot s = shots.empty() ? Shot{} : shots.front();
    if (shots.size() > 1) shots.pop_front();
    if (s.fails) {
      errorNum(s.fails);
      userAbortFlag = 1;
      return this;
    }
    datamat& m = map();
    const windowInfo w{0, 0, kSide, kSide};
    EXPECT_EQ(dm_resize_data(&m, &w, 0), 0);
    const double gx = s.slope * std::cos(s.degrees * kPi / 180), gy = s.slope * std::sin(s.degrees * kPi / 180);
    const double c = (kSide - 1) / 2.0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const double u = (x - c) / c, v = (c - y) / c;  // y up
        m.matrix[y * kSide + x] = int32_t(std::lround(gx * (x - c) + gy * (c - y) + s.coma * u * (u * u + v * v)));
      }
    setCnMatValidIndex(1, 0);
    // As an acquisition records it: the pixel size the lateral units go through.
    app_cells::setNumber(this, "A_LATERAL_RES", 2e-6);
    analyze();
    return this;
  }
};
TS_CLASS(SnapCalApp, OrvaneApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

// A mask editor whose acquisition mask or test mask the test lays down.
class ApertureEditor : public rt::Object {
  TS_OBJECT(ApertureEditor)
 public:
  ApertureEditor() {
    dm_init_mask(&held);
    held.bits = 1;
  }
  ApertureEditor(const ApertureEditor&) = delete;
  ~ApertureEditor() override { dm_free_mask(&held); }
  void* acquisitionMask() { return asTest ? nullptr : &held; }
  void* testMask() { return asTest ? &held : nullptr; }
  mask held{};
  bool asTest = false;
};
TS_CLASS(ApertureEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("acquisitionMask", acquisitionMask),
         TS_OP("testMask", testMask));

// An application centring on MR pole tips 8 pixels wide with a region 20 pixels high, at the
// lateral resolution it is given.
class PoleTipCentringApp : public SnapCalApp {
  TS_OBJECT(PoleTipCentringApp)
 public:
  double res = 0;
  double autoCenterRegionSizeX() override { return 40 * res; }
  double autoCenterRegionSizeY() override { return 20 * res; }
  double autoCenterNomP1Width() override { return 8 * res; }
};
TS_CLASS(PoleTipCentringApp, SnapCalApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

// The lateral calibrator: 2 micrometres per pixel, or none when resolution is 0.
class SnapTestCal : public rt::Object {
  TS_OBJECT(SnapTestCal)
 public:
  double resolutionValue = 2.0, magnificationValue = 10;
  double resolution() { return resolutionValue; }
  double obliquity() { return 1; }
  double magnification() { return magnificationValue; }
};
TS_CLASS(SnapTestCal, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("resolution", resolution),
         TS_OP("obliquity", obliquity), TS_OP("magnification", magnification));

namespace {

// The user: answers the questions from a list (No when it runs out) and keeps what was said.
std::deque<bool> g_answers;
std::vector<std::string> g_questions;
bool answer(const char* q) {
  g_questions.push_back(q);
  if (g_answers.empty()) return false;
  const bool a = g_answers.front();
  g_answers.pop_front();
  return a;
}

struct Host : AppHost {
  AppHost* saved = set_app_host(this);
  ~Host() override { set_app_host(saved); }
  std::vector<std::string> shown;
  void messageArea(App*, const char*) override {}
  void confirmError(const char*) override {}
  void showFor(const char* text, double seconds) override {
    shown.push_back(text);
    lastSeconds = seconds;
  }
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override {}
  double lastSeconds = 0;
};

// The direction (degrees, y up) of a least-squares plane through the map's valid points.
double plane_direction(const datamat& m) {
  double s[3][4] = {};
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x) {
      const int32_t v = m.matrix[y * m.window.width + x];
      if (v >= kNoDataMin) continue;
      const double r[3] = {1, double(x), double(-y)};
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) s[a][b] += r[a] * r[b];
        s[a][3] += r[a] * v;
      }
    }
  for (int k = 0; k < 3; ++k)  // Gauss-Jordan on the normal equations
    for (int i = 0; i < 3; ++i) {
      if (i == k) continue;
      const double f = s[i][k] / s[k][k];
      for (int j = 0; j < 4; ++j) s[i][j] -= f * s[k][j];
    }
  return std::atan2(s[2][3] / s[2][2], s[1][3] / s[1][1]) * 180 / kPi;
}

// One 12-bit frame of 24 fringes across the camera's diagonal, saturated (no data) outside the
// aperture.
int carrier_frame(acmat* frames, const windowInfo& aperture) {
  dm_init_ac(frames);
  const windowInfo w{0, 0, kSide, kSide};
  if (int e = dm_resize_ac(frames, &w, 1, 0)) return e;
  frames->range = 4095;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const bool inside = x >= aperture.x && x < aperture.x + aperture.width && y >= aperture.y &&
                          y < aperture.y + aperture.height;
      const double fringe = std::cos(2 * kPi * 24 * (x - y) / (kSide * std::sqrt(2.0)));
      frames->matrix[y * kSide + x] = inside ? uint16_t(std::lround(2000 + 1500 * fringe)) : uint16_t(0xFFFF);
    }
  return 0;
}

class SnapCal : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStartupOptions();
    userAbortFlag = 0;
    g_answers.clear();
    g_questions.clear();
    DataPrompts p = data_prompts();
    p.decide = &answer;
    saved_ = set_data_prompts(&p);
    app = static_cast<SnapCalApp*>(rt::class_named("SnapCalApp")->perform(rt::sel<"new">).as<App>());
    ASSERT_NE(app, nullptr);
    app->camera() = cameraParams{5e-6f, 5e-6f, kSide, kSide};
    si.board_type = 1;
    hw = InterfHw::withSysInfo(nullptr, &si);
    app->instrHardware(hw);
    cal = rt::make<SnapTestCal>();
    app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
    app->lateralRes(2e-6);
    SelPC* mode = app_cells::selectionOf(app, "P_ACQUISITION_MODE");
    ASSERT_NE(mode, nullptr);
    if (!mode->hasKey(8)) mode->addKeyLabelSTR(8, "Snapfringe");
    mode->selectionKey(8);
    // The surface map's fit of all 37 Zernike terms, which the calibration takes.
    ParamCell* terms = app_cells::find_ident(app_cells::find_data_cell(app, "D_PH_TST_MAT"), "P_ZERN_TERMS");
    ASSERT_NE(terms, nullptr);
    terms->perform(rt::sel<"selectionKey:">, int32_t(37));
    userAbortFlag = 0;
  }
  void TearDown() override {
    app->instrHardware(nullptr);
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    app->free();
    hw->free();
    cal->free();
    set_data_prompts(&saved_);
    resetStartupOptions();
    userAbortFlag = 0;
  }
  const App2::SnapCalibration& c() const { return app->snapCalibration(); }
  // The settings record of a Snap Fringe processing at 2 micrometres a pixel, no fit removed.
  acqParms* efiRecord() {
    auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
    *ap = acqParms{};
    ap->rem_surf_fit = -1;
    ap->lateral_res = 2e-6;
    ap->wavelength_in[0] = float(app_cells::numberOf(app, "P_WAVE_IN"));
    return ap;
  }
  int32_t doneKey(int s) { return int32_t(app->snapCalMeasCell(s)->perform(rt::sel<"selectionKey">).integer()); }
  double number(rt::Object* cell) { return cell->perform(rt::sel<"number">).dbl(); }

  SnapCalApp* app = nullptr;
  SnapTestCal* cal = nullptr;
  InterfHw* hw = nullptr;
  sysInfo si{};
  Host host;
  DataPrompts saved_{};
  TempDir dir;
};

// The start measurement by its tilt direction and the user's answers: within 3 degrees of -45 or
// 135 it is taken at once; outside, No takes it as it is and Yes measures again. The map taken is
// turned onto the diagonal on the same side (its own plane, fitted here, says so), and the slot's
// cells show the tilt.
TEST_F(SnapCal, StartMeasurementsAreTurnedOntoTheirDiagonal) {
  const struct {
    const char* what;
    std::vector<double> directions;  // of the measurements made in turn
    std::deque<bool> answers;        // to the questions after the first
    int measurements;
    double taken, target;
  } cases[] = {
      {"47 degrees, taken as it is: turned by 88", {47}, {false}, 1, 47, 135},
      {"-44 degrees, within tolerance: turned by -1", {-44}, {}, 1, -44, -45},
      {"132.5 degrees, within tolerance", {132.5}, {}, 1, 132.5, 135},
      {"-50 degrees, measured again at -46", {-50, -46}, {true}, 2, -46, -45},
      // The band's four edges, 3 degrees either side of each diagonal.
      {"-47.9 degrees, inside the band below -45", {-47.9}, {}, 1, -47.9, -45},
      {"-48.1 degrees, outside the band below -45", {-48.1}, {false}, 1, -48.1, -45},
      {"-42.1 degrees, inside the band above -45", {-42.1}, {}, 1, -42.1, -45},
      {"-41.9 degrees, outside the band above -45", {-41.9}, {false}, 1, -41.9, -45},
      {"132.1 degrees, inside the band below 135", {132.1}, {}, 1, 132.1, 135},
      {"131.9 degrees, outside the band below 135", {131.9}, {false}, 1, 131.9, 135},
      {"137.9 degrees, inside the band above 135", {137.9}, {}, 1, 137.9, 135},
      {"138.1 degrees, outside the band above 135", {138.1}, {false}, 1, 138.1, 135},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    app->shots.clear();
    for (double d : k.directions) app->shots.push_back(Shot{d, 600, 0, 0});
    app->measured = 0;
    g_answers = {true};  // go on with the measurement
    for (bool a : k.answers) g_answers.push_back(a);
    g_questions.clear();
    app->snapCalMeasStart();
    EXPECT_EQ(userAbortFlag, 0);
    EXPECT_EQ(app->measured, k.measurements);
    ASSERT_EQ(g_questions.size(), 1 + k.answers.size());
    EXPECT_EQ(g_questions[0], " Set the Snapfringe Target Fringe Number \n and move the box to cover the cross. \n Continue with Measurement? ");
    if (!k.answers.empty()) {
      char q[160];
      std::snprintf(q, sizeof q, "Tilt angle is %3.2lf and not within 3 deg tolerance. \nDo you want to repeat measurement?",
                    k.directions[0]);
      EXPECT_EQ(g_questions[1], q);
    }
    ASSERT_EQ(c().measured[0], 1);
    EXPECT_EQ(c().inCalibration, 0);
    EXPECT_NEAR(c().tiltDir[0] * 180 / kPi, k.taken, 0.05);
    EXPECT_NEAR(plane_direction(app->map()), k.target, 0.5) << "the map taken lies on its diagonal";
    EXPECT_EQ(doneKey(0), 1);
    EXPECT_DOUBLE_EQ(number(app->snapCalTiltAngleCell(0)), c().tiltDir[0]);
    EXPECT_DOUBLE_EQ(number(app->snapCalTiltMagCell(0)), c().tiltMag[0]);
    EXPECT_EQ(app_cells::keyOf(app, "P_LIVE_DISP_MODE"), 5000);
  }
}

// What stops a calibration measurement before anything is measured, and what the user declines.
TEST_F(SnapCal, RefusalsComeBeforeTheMeasurement) {
  const struct {
    const char* what;
    int mode;
    double resolution;
    bool withCalibrator;
    int32_t message;
  } cases[] = {
      {"not the Snap Fringe mode", 0, 2.0, true, 1},
      {"no lateral calibrator", 8, 2.0, false, 788},
      {"no lateral calibration", 8, 0.0, true, 679},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    app_cells::setKey(app, "P_ACQUISITION_MODE", k.mode);
    cal->resolutionValue = k.resolution;
    app->instrumentParts(k.withCalibrator ? cal : nullptr, nullptr, nullptr, nullptr, nullptr);
    app->errorNum(0);
    app->measured = 0;
    app->snapCalMeasStart();
    EXPECT_EQ(app->errorNum(), k.message);
    EXPECT_EQ(app->measured, 0);
    EXPECT_EQ(c().measured[0], 0);
    EXPECT_EQ(c().inCalibration, 0);
    userAbortFlag = 0;
  }
  app_cells::setKey(app, "P_ACQUISITION_MODE", 8);
  cal->resolutionValue = 2;
  app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
  // Declining the first question measures nothing.
  g_answers = {false};
  app->snapCalMeasStart();
  EXPECT_EQ(app->measured, 0);
  // An increment before the start: the two-second notice and nothing else.
  app->snapMeas3();
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0], "Must perform the initial start measurement first.");
  EXPECT_EQ(host.lastSeconds, 2.0);
  EXPECT_EQ(app->measured, 0);
  EXPECT_EQ(c().measured[3], 0);
}

namespace {
// The program's own box presenter as the test sees it: when each box went up and came down.
std::chrono::steady_clock::time_point g_boxShown, g_boxRemoved;
std::string g_boxText;
int g_boxToken = 0;
void* record_box_shown(const char* text, double) {
  g_boxText = text ? text : "";
  g_boxShown = std::chrono::steady_clock::now();
  return &g_boxToken;
}
void record_box_removed(void*) { g_boxRemoved = std::chrono::steady_clock::now(); }
}  // namespace

// With the program's own host, a box shown for a time stays on the screen for it before it is
// taken down: the notice of an increment before the start (two seconds) and the end of a Measure
// (half a second).
TEST_F(SnapCal, ATimedBoxStaysUpForItsTime) {
  const struct {
    const char* what;
    std::function<void()> run;
    const char* text;
    double seconds;
  } rows[] = {
      {"an increment before the start", [&] { app->snapMeas2(); }, "Must perform the initial start measurement first.", 2.0},
      {"a Measure", [&] { app->userMeasure(); }, " Measure done. ", 0.5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    AppHost* installed = set_app_host(nullptr);
    const ts_dialog_services savedServices = dialog_services;
    const int32_t interactive = interactiveMode;
    dialog_services.showMessage = &record_box_shown;
    dialog_services.removeMessage = &record_box_removed;
    interactiveMode = 1;
    g_boxText.clear();
    row.run();
    interactiveMode = interactive;
    dialog_services = savedServices;
    set_app_host(installed);
    EXPECT_EQ(g_boxText, row.text);
    const std::chrono::duration<double> up = g_boxRemoved - g_boxShown;
    EXPECT_GE(up.count(), row.seconds) << "taken down after " << up.count() << " s";
    userAbortFlag = 0;
  }
  EXPECT_EQ(c().measured[2], 0);
}

// A measurement that fails stops the calibration with its own message: the slot stays
// unmeasured, and neither the map held from before nor the old tilt is taken in its place.
TEST_F(SnapCal, AFailedMeasurementIsNotCalibratedFrom) {
  app->shots = {Shot{-45, 600, 0, 0}};
  g_answers = {true};
  app->snapCalMeasStart();
  ASSERT_EQ(c().measured[0], 1);
  const double tilt = c().tiltMag[1];
  app->shots = {Shot{0, 0, 0, 477}};
  app->errorNum(0);
  app->snapMeas1();
  EXPECT_EQ(app->errorNum(), 477);
  EXPECT_EQ(c().measured[1], 0);
  EXPECT_EQ(c().tiltMag[1], tilt);
  EXPECT_EQ(doneKey(1), 0);
  EXPECT_EQ(c().inCalibration, 0);
  userAbortFlag = 0;
}

// numpy's least-squares line through float points.
std::pair<double, double> numpy_line(const std::vector<float>& x, const std::vector<float>& y) {
  std::ostringstream cmd;
  cmd << "/usr/bin/python3 -c \"import numpy as np; x=np.array([";
  cmd.precision(9);
  for (float v : x) cmd << double(v) << ",";
  cmd << "],np.float64); y=np.array([";
  for (float v : y) cmd << double(v) << ",";
  cmd << "],np.float64); b,c=np.polyfit(x,y,1); print('%.12g %.12g'%(b,c))\"";
  FILE* p = popen(cmd.str().c_str(), "r");
  double b = 0, c = 0;
  if (p) {
    EXPECT_EQ(std::fscanf(p, "%lf %lf", &b, &c), 2);
    pclose(p);
  }
  return {b, c};
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Slots 0, 2 and 4 measured at growing tilts with a coma that grows with them: each coma term's
// line in the tilt and each astigmatism term's line in the squared tilt are numpy's through the
// points (as floats); the error file holds them in its layout and reads back into the calibration
// in use, the start measurement's Zernike circle with them.
TEST_F(SnapCal, LineFitsAreNumpysAndTheErrorFileReadsBack) {
  g_answers = {true};
  app_cells::setNumber(app, "P_EFI_NUM_FRINGES", 30);
  app_cells::setNumber(app, "P_SNAP_FR_INCREMENT", 5);
  app->shots = {Shot{-45, 400, 40, 0}};
  app->snapCalMeasStart();
  ASSERT_EQ(c().measured[0], 1);
  // Fewer than three measurements: nothing to save.
  EXPECT_EQ(app->calcSnapErrZernInfo(), 250);
  app->errorNum(0);
  app->saveSnapErrFile();
  EXPECT_EQ(app->errorNum(), 250);
  app->shots = {Shot{-45, 700, 70, 0}};
  app->snapMeas2();
  EXPECT_DOUBLE_EQ(app_cells::numberOf(app, "P_EFI_NUM_FRINGES"), 40) << "30 + 2 increments of 5";
  // Index 2 (its label says 3) shows its measurement; index 1 is still not measured.
  EXPECT_EQ(doneKey(2), 1);
  EXPECT_DOUBLE_EQ(number(app->snapCalTiltAngleCell(2)), c().tiltDir[2]);
  EXPECT_DOUBLE_EQ(number(app->snapCalTiltMagCell(2)), c().tiltMag[2]);
  EXPECT_EQ(doneKey(1), 0);
  app->shots = {Shot{135, 1000, -100, 0}};
  app->snapMeas4();
  ASSERT_EQ(c().measured[2], 1);
  ASSERT_EQ(c().measured[4], 1);
  ASSERT_EQ(app->calcSnapErrZernInfo(), 0);
  const int slots[3] = {0, 2, 4};
  for (int z : {6, 7, 13, 14, 22, 23, 33, 34, 4, 5, 11, 12, 20, 21, 31, 32}) {
    SCOPED_TRACE(z);
    const bool astig = z == 4 || z == 5 || z == 11 || z == 12 || z == 20 || z == 21 || z == 31 || z == 32;
    std::vector<float> x, y;
    for (int s : slots) {
      const double t = c().tiltMag[s];
      x.push_back(float(astig ? t * t : t));
      y.push_back(float(c().zern[s][z]));
    }
    const auto [b, k] = numpy_line(x, y);
    const double slope = astig ? c().fitSquared[z] : c().fitTilt[z];
    EXPECT_NEAR(slope, b, 1e-6 * (std::fabs(b) + 1e-3));
    EXPECT_NEAR(c().fitConstant[z], k, 1e-6 * (std::fabs(k) + 1e-6));
    EXPECT_EQ(astig ? c().fitTilt[z] : c().fitSquared[z], 0.0) << "the other column stays";
  }
  EXPECT_NE(c().fitTilt[6], 0.0) << "the coma laid down is found";

  const std::string path = dir / "SnapErr.txt";
  ASSERT_EQ(app->saveSnapErrFileToPath(path.c_str()), 0);
  EXPECT_DOUBLE_EQ(app_cells::numberOf(app, "P_EFI_NUM_FRINGES"), 30) << "back to the start's";
  rt::CharString* last = app->getLastSnapErrFilePath();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(std::string(last->str()), path);
  const std::vector<std::string> l = lines_of(path);
  ASSERT_EQ(l.size(), 32u);
  EXPECT_EQ(l[0], "#Snapfringe Calibration Error File");
  EXPECT_EQ(l[1].rfind("#Instrument ", 0), 0u);
  EXPECT_EQ(l[2], "");
  EXPECT_EQ(l[7], "#Zernike Info");
  EXPECT_EQ(l[10].rfind("CenterY ", 0), 0u) << "a blank before the centre's y";
  EXPECT_EQ(l[12], "#coma");
  EXPECT_EQ(l[13].rfind("z6\t\t", 0), 0u);
  EXPECT_EQ(l[22], "#astigmatism");
  EXPECT_EQ(l[29].rfind("z31\t\t", 0), 0u);
  EXPECT_EQ(l[30].rfind("z32\t\t", 0), 0u);
  EXPECT_EQ(l[31], "");

  ASSERT_EQ(app->readSnapErrFile(path.c_str()), 0);
  auto near6 = [](double a, double b) { return std::fabs(a - b) <= 1e-5 * std::fabs(b) + 1e-300; };
  for (int z = 0; z < 37; ++z) {
    EXPECT_TRUE(near6(c().inA[z], c().fitSquared[z])) << z;
    EXPECT_TRUE(near6(c().inB[z], c().fitTilt[z])) << z;
    EXPECT_TRUE(near6(c().inC[z], c().fitConstant[z])) << z;
  }
  EXPECT_TRUE(near6(app->snapCalInZernRadius(), c().zernRadius[0]));
  EXPECT_TRUE(near6(app->snapCalInZernCtrX(), c().zernCentreX[0]));
  EXPECT_TRUE(near6(app->snapCalInZernCtrY(), c().zernCentreY[0]));
  EXPECT_GT(app->snapCalInZernRadius(), 0);

  // Clearing forgets the measurements but not the fits or the calibration in use.
  app->snapClearAll();
  for (int s = 0; s < 6; ++s) {
    EXPECT_EQ(c().measured[s], 0);
    EXPECT_EQ(c().tiltMag[s], DBL_MAX);
    EXPECT_EQ(doneKey(s), 0);
    EXPECT_EQ(number(app->snapCalTiltAngleCell(s)), HUGE_VAL) << "no value shown";
    EXPECT_EQ(number(app->snapCalTiltMagCell(s)), HUGE_VAL) << "no value shown";
  }
  EXPECT_NE(c().fitTilt[6], 0.0);
  EXPECT_NE(c().inB[6], 0.0);
}

// An increment measurement outside the band is asked about (in its own words); Yes measures again,
// and a fringe increment of 1 asks for one fringe more at each increment.
TEST_F(SnapCal, AnIncrementOutsideTheBandIsMeasuredAgainOnYes) {
  g_answers = {true};
  app_cells::setNumber(app, "P_EFI_NUM_FRINGES", 30);
  app_cells::setNumber(app, "P_SNAP_FR_INCREMENT", 1);
  app->shots = {Shot{-45, 400, 0, 0}};
  app->snapCalMeasStart();
  ASSERT_EQ(c().measured[0], 1);
  for (const double d : {131.9, 138.1, -48.1, -41.9}) {
    SCOPED_TRACE(d);
    app->shots = {Shot{d, 700, 0, 0}, Shot{135, 700, 0, 0}};
    g_answers = {true};
    g_questions.clear();
    app->measured = 0;
    app->snapMeas3();
    EXPECT_DOUBLE_EQ(app_cells::numberOf(app, "P_EFI_NUM_FRINGES"), 33) << "30 + 3 increments of 1";
    EXPECT_EQ(app->measured, 2);
    ASSERT_EQ(g_questions.size(), 1u);
    char head[32];
    std::snprintf(head, sizeof head, "Tilt angle is %3.1lf", d);  // the measured direction, to 0.05
    EXPECT_EQ(g_questions[0].rfind(head, 0), 0u) << g_questions[0];
    EXPECT_NE(g_questions[0].find(" deg and not within 3 deg tolerance. \nDo you want to repeat measurement?"), std::string::npos);
    EXPECT_EQ(doneKey(3), 1);
    EXPECT_NEAR(c().tiltDir[3] * 180 / kPi, 135, 0.05) << "the second measurement is the one kept";
  }
}

// Three measurements of one tilt leave the lines undetermined: every coefficient 0.
TEST_F(SnapCal, EqualTiltsGiveNoLine) {
  g_answers = {true};
  app->shots = {Shot{-45, 500, 30, 0}};
  app->snapCalMeasStart();
  app->snapMeas1();
  app->snapMeas5();
  ASSERT_EQ(app->calcSnapErrZernInfo(), 0);
  for (int z = 0; z < 37; ++z) {
    EXPECT_EQ(c().fitTilt[z], 0.0) << z;
    EXPECT_EQ(c().fitSquared[z], 0.0) << z;
    EXPECT_EQ(c().fitConstant[z], 0.0) << z;
  }
}

// Files written elsewhere: rows and keys in any case, a blank or a tab, an index out of range
// (reported, the rest still read), a key without a value, unknown keys; and paths refused.
TEST_F(SnapCal, ErrorFilesFromElsewhereAreReadLineByLine) {
  const std::string path = dir / "other.txt";
  {
    std::ofstream f(path);
    f << "#comment\n\nCENTERX 12.5\ncentery\t7\nRadius\nradius 40\nZ5 1.5 -2 3 extra\n"
         "z40 9 9 9\nz6\t\t0.25 0.5 0.75\nsomething 3\ncameraRes 2e-06\n";
  }
  EXPECT_EQ(app->readSnapErrFile(path.c_str()), 453) << "the row of index 40";
  EXPECT_EQ(app->snapCalInZernCtrX(), 12.5);
  EXPECT_EQ(app->snapCalInZernCtrY(), 7);
  EXPECT_EQ(app->snapCalInZernRadius(), 40);
  const double* A = static_cast<const double*>(app->snapInA());
  const double* B = static_cast<const double*>(app->snapInB());
  const double* C = static_cast<const double*>(app->snapInC());
  EXPECT_EQ(A[5], 1.5);
  EXPECT_EQ(B[5], -2);
  EXPECT_EQ(C[5], 3);
  EXPECT_EQ(A[6], 0.25);
  EXPECT_EQ(B[6], 0.5);
  EXPECT_EQ(C[6], 0.75);
  EXPECT_EQ(c().cameraRes, 2e-6);
  EXPECT_EQ(app->readSnapErrFile(""), 232);
  EXPECT_EQ(app->readSnapErrFile((dir / "missing.txt").c_str()), 232);
  EXPECT_EQ(app->saveSnapErrFileToPath("a.txt"), 198) << "six characters or fewer";
  EXPECT_EQ(app->saveSnapErrFileToPath("ab.txt"), 198) << "six characters";
  // The term indexes run from 0 to 36: the last is read, one past it refused.
  const std::string edges = dir / "edges.txt";
  {
    std::ofstream f(edges);
    f << "z36 4 5 6\nz0 7 8 9\n";
  }
  EXPECT_EQ(app->readSnapErrFile(edges.c_str()), 0);
  EXPECT_EQ(A[36], 4);
  EXPECT_EQ(C[0], 9);
  {
    std::ofstream f(edges);
    f << "z37 1 1 1\n";
  }
  EXPECT_EQ(app->readSnapErrFile(edges.c_str()), 453);
  EXPECT_EQ(app->saveSnapErrFileToPath((dir / "no/such/dir.txt").c_str()), 198);
  rt::CharString* m = app->saveSnapErrFileTo("b.txt");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::string(m->str()), " Cannot create file. ");
  m->free();
}

// The calibration in use corrects a Snap Fringe map for the aberration its tilt brings: the
// difference it makes grows in proportion to the coma coefficient, and a running calibration
// measurement is never corrected by the calibration it is making.
TEST_F(SnapCal, TheCalibrationInUseIsRemovedInProportion) {
  acqParms* ap = efiRecord();
  const windowInfo w{0, 0, kSide, kSide};
  acmat frames;
  ASSERT_EQ(carrier_frame(&frames, w), 0);
  datamat cv{}, cn{};
  int32_t uiErr = -1;
  ASSERT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr), 1) << uiErr;
  const std::vector<int32_t> plain(cn.matrix, cn.matrix + cn.size);
  const std::string file = dir / "SnapErr.txt";
  ap->snap_sub = 2;
  std::vector<double> first;
  for (double b : {40.0, 80.0}) {
    SCOPED_TRACE(b);
    FILE* f = std::fopen(file.c_str(), "w");
    std::fprintf(f, "Radius\t60\nCenterX\t80\nCenterY 80\nz6\t\t0 %g 0\n", b);
    std::fclose(f);
    ASSERT_EQ(app->readSnapErrFile(file.c_str()), 0);
    ASSERT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr), 1) << uiErr;
    std::vector<double> diff;
    double largest = 0;
    for (int i = 0; i < cn.size; ++i) {
      if (plain[size_t(i)] >= kNoDataMin || cn.matrix[i] >= kNoDataMin) continue;
      diff.push_back(double(plain[size_t(i)]) - cn.matrix[i]);
      largest = std::max(largest, std::fabs(diff.back()));
    }
    EXPECT_GT(largest, 20) << "the predicted coma is removed";
    if (first.empty()) {
      first = diff;
      continue;
    }
    ASSERT_EQ(diff.size(), first.size());
    for (size_t i = 0; i < diff.size(); ++i) ASSERT_NEAR(diff[i], 2 * first[i], 2.0) << i;
  }
  dm_free_data(&cv);
  dm_free_data(&cn);
  dm_free_ac(&frames);
}

// With an acquisition mask the calibration's aperture is the frame's data, not the calibration's
// own circle: centred on the middle of the data window in both directions, its radius half the
// window's width. A wide, short aperture away from the camera's centre gives the same correction as
// the calibration's circle placed there by hand.
TEST_F(SnapCal, AMaskedApertureIsCentredOnItsDataWindow) {
  acqParms* ap = efiRecord();
  const windowInfo w{0, 0, kSide, kSide};
  const windowInfo aperture{20, 30, 120, 60};
  auto inside = [&](int x, int y) {
    return x >= aperture.x && x < aperture.x + aperture.width && y >= aperture.y && y < aperture.y + aperture.height;
  };
  acmat frames;
  ASSERT_EQ(carrier_frame(&frames, aperture), 0);
  auto* editor = rt::make<ApertureEditor>();
  ASSERT_EQ(dm_resize_mask(&editor->held, &w, 0), 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) *mt_mask_elem(&editor->held, int16_t(x), int16_t(y)) = inside(x, y) ? 1 : 0;
  const std::string file = dir / "SnapErr.txt";
  // What the calibration takes off the map, with or without the mask and the file's circle.
  auto removed = [&](bool masked, int cx, int cy, int radius) {
    app->instrumentParts(cal, masked ? editor : nullptr, nullptr, nullptr, nullptr);
    datamat cv{}, cn{};
    int32_t uiErr = -1;
    std::vector<double> out;
    ap->snap_sub = 0;
    EXPECT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr), 1) << uiErr;
    const std::vector<int32_t> plain(cn.matrix, cn.matrix + cn.size);
    FILE* f = std::fopen(file.c_str(), "w");
    std::fprintf(f, "Radius\t%d\nCenterX\t%d\nCenterY %d\nz6\t\t0 60 0\nz4\t\t90 0 0\n", radius, cx, cy);
    std::fclose(f);
    EXPECT_EQ(app->readSnapErrFile(file.c_str()), 0);
    ap->snap_sub = 2;
    EXPECT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr), 1) << uiErr;
    for (int i = 0; i < cn.size; ++i)
      out.push_back(plain[size_t(i)] >= kNoDataMin || cn.matrix[i] >= kNoDataMin ? NAN
                                                                                  : double(plain[size_t(i)]) - cn.matrix[i]);
    dm_free_data(&cv);
    dm_free_data(&cn);
    app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
    return out;
  };
  const int cx = aperture.x + aperture.width / 2, cy = aperture.y + aperture.height / 2, r = aperture.width / 2;
  const std::vector<double> byMask = removed(true, 0, 0, 1);  // the file's circle is not used
  const std::vector<double> byHand = removed(false, cx, cy, r);
  const std::vector<double> widthForHeight = removed(false, cx, aperture.y + r, r);
  // The two maps' planes differ by the mask's edge, so the tilt that scales the terms differs a
  // little: the same correction within 2 % of its size, against a third of it for the wrong row.
  double largest = 0, off = 0, apart = 0;
  int compared = 0;
  for (size_t i = 0; i < byMask.size(); ++i) {
    if (std::isnan(byMask[i]) || std::isnan(byHand[i]) || std::isnan(widthForHeight[i])) continue;
    ++compared;
    largest = std::max(largest, std::fabs(byHand[i]));
    off = std::max(off, std::fabs(byMask[i] - byHand[i]));
    apart = std::max(apart, std::fabs(byMask[i] - widthForHeight[i]));
  }
  EXPECT_GT(compared, aperture.width * aperture.height / 20) << "the corrections overlap where the map has data";
  EXPECT_GT(largest, 20) << "the predicted aberration is removed";
  EXPECT_LT(off, 0.02 * largest);
  EXPECT_GT(apart, 0.3 * largest) << "a centre half the width below the top is another correction";
  editor->free();
  dm_free_ac(&frames);
}

// Auto Center refuses, in this order, what it cannot centre: the instrument, an unknown mode, a
// missing calibration or objective, scan data it lacks and masks the mode needs; the refusal is the
// application's error and the centring errors are not published.
TEST_F(SnapCal, AutoCenterRefusesWhatItCannotCentre) {
  auto* modeCell = SelPC::withEntries("P_AUTO_CENTER_MODE", "Auto Center Mode:",
                                      {{0, "None"}, {2, "Pole Tip"}, {3, "3"}, {4, "MR Pole Tip"}, {5, "MR PTR App"}});
  app->addParam(modeCell);
  SelPC* acq = app_cells::selectionOf(app, "P_ACQUISITION_MODE");
  if (!acq->hasKey(2)) acq->addKeyLabelSTR(2, "Scan");
  const struct {
    const char* what;
    int grabber, board, mode, acqMode;
    double resolution, magnification;
    int32_t message;
    int32_t analysis = 0;  // the application's analysis mode
  } cases[] = {
      {"no frame grabber", 0, 1, 2, 8, 2, 10, 798},
      {"mode not specified", 8, 1, 0, 8, 2, 10, 91},
      {"mode not specified in another analysis mode", 8, 1, 0, 8, 2, 10, 91, 2},
      {"mode not specified in pole-tip recession: Pole Tip, which needs a test mask", 8, 1, 0, 8, 2, 10, 1100, 3},
      {"no lateral calibration", 8, 1, 2, 8, 0, 10, 682},
      {"scan without scan focus data", 8, 1, 2, 2, 2, 10, 828},
      {"not a profiler board", 8, 2, 2, 8, 2, 10, 93},
      {"no objective", 8, 1, 2, 8, 2, 0, 813},
      {"pole tip without a test mask", 8, 1, 2, 8, 2, 10, 1100},
      {"MR pole tip without masks", 8, 1, 4, 8, 2, 10, 1098},
      {"an unknown mode", 8, 1, 3, 8, 2, 10, 92},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    si.frameGrabberType = k.grabber;
    si.board_type = k.board;
    modeCell->selectionKey(k.mode);
    acq->selectionKey(k.acqMode);
    cal->resolutionValue = k.resolution;
    cal->magnificationValue = k.magnification;
    app->analysisMode(k.analysis);
    app_cells::setNumber(app, "A_AUTO_CENTER_X_ERROR", 123);
    userAbortFlag = 0;
    app->errorNum(0);
    const size_t shown = host.shown.size();
    app->userAutoCenter();
    EXPECT_EQ(app->errorNum(), k.message);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(host.shown.size(), shown) << "no closing message";
    if (app->valueCellWithIdent("A_AUTO_CENTER_X_ERROR")) {
      EXPECT_EQ(app_cells::numberOf(app, "A_AUTO_CENTER_X_ERROR"), 123);
    }
  }
  app->analysisMode(0);
  userAbortFlag = 0;
}

// The end of a measurement and a data load set the engine's analysis mode back to 0; the pole-tip
// applications still answer their own kind, so an Auto Center with its mode "Off" goes on as Pole
// Tip in the pole-tip recession application (here to its test-mask check) and is refused in the MR
// one.
TEST_F(SnapCal, APoleTipApplicationKeepsItsAnalysisModeAfterTheEnginesReset) {
  si.frameGrabberType = 8, si.board_type = 1;
  cal->resolutionValue = 2, cal->magnificationValue = 10;
  for (const auto& [cls, mode, message] : {std::tuple{"PoleTipRecApp", 3, 1100}, std::tuple{"MRPoleTipRecApp", 4, 91}}) {
    SCOPED_TRACE(cls);
    auto* pt = static_cast<App2*>(rt::class_named(cls)->perform(rt::sel<"new">).as<App>());
    ASSERT_NE(pt, nullptr);
    pt->instrHardware(hw);
    pt->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
    SelPC* modeCell = app_cells::selectionOf(pt, "P_AUTO_CENTER_MODE");
    ASSERT_NE(modeCell, nullptr);
    modeCell->selectionKey(0);
    SelPC* acq = app_cells::selectionOf(pt, "P_ACQUISITION_MODE");
    if (!acq->hasKey(8)) acq->addKeyLabelSTR(8, "Snap Fringe");
    acq->selectionKey(8);
    pt->perform(rt::sel<"analysisMode:">, 0);
    EXPECT_EQ(pt->perform(rt::sel<"analysisMode">).integer(), mode);
    userAbortFlag = 0;
    pt->errorNum(0);
    pt->userAutoCenter();
    EXPECT_EQ(pt->errorNum(), message);
    pt->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    pt->instrHardware(nullptr);
    pt->free();
  }
  userAbortFlag = 0;
}

// The MR pole-tip recession application keeps no test and reference windows of its own: given a
// test mask, its Auto Center centres on it as the plain application's does.
TEST_F(SnapCal, TheMrPoleTipApplicationCentresOnItsTestMask) {
  auto* editor = rt::make<ApertureEditor>();
  editor->asTest = true;
  const windowInfo w{0, 0, kSide, kSide};
  ASSERT_EQ(dm_resize_mask(&editor->held, &w, 0), 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) *mt_mask_elem(&editor->held, int16_t(x), int16_t(y)) = x >= 40 && x < 100 ? 1 : 0;
  si.frameGrabberType = 8;
  auto* mr = static_cast<App2*>(rt::class_named("MRPoleTipRecApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(mr, nullptr);
  const struct {
    const char* what;
    App2* app;
    int32_t message;
  } cases[] = {{"the plain application", app, 0}, {"the MR pole-tip application", mr, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    k.app->instrHardware(hw);
    k.app->instrumentParts(cal, editor, nullptr, nullptr, nullptr);
    SelPC* modeCell = app_cells::selectionOf(k.app, "P_AUTO_CENTER_MODE");
    if (!modeCell) {
      modeCell = SelPC::withEntries("P_AUTO_CENTER_MODE", "Auto Center Mode:", {{2, "Pole Tip"}});
      k.app->addParam(modeCell);
    }
    modeCell->selectionKey(2);
    SelPC* acq = app_cells::selectionOf(k.app, "P_ACQUISITION_MODE");
    if (!acq->hasKey(8)) acq->addKeyLabelSTR(8, "Snap Fringe");
    acq->selectionKey(8);
    userAbortFlag = 0;
    k.app->errorNum(0);
    const size_t shown = host.shown.size();
    k.app->userAutoCenter();
    EXPECT_EQ(k.app->errorNum(), k.message);
    EXPECT_EQ(userAbortFlag, k.message ? 1 : 0);
    EXPECT_EQ(host.shown.size(), shown + (k.message ? 0 : 1)) << "the closing message after a centring";
    k.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  mr->instrHardware(nullptr);
  mr->free();
  editor->free();
  userAbortFlag = 0;
}

// MR pole-tip centring on the scan focus's intensity map: a bright band with the tips above it
// (columns 100-107, band rows 100-109: the tips stand at column 103, row 99). Test and reference
// masks that still fit in the acquisition mask once on the tips are moved there, the stage left
// alone, and the test mask's offset from the camera's centre published in inches; masks that would
// leave it need the stage (none here), or are refused when the stage may not move; a map without
// tips is refused.
TEST_F(SnapCal, MrPoleTipsBringTheMasksOntoThem) {
  auto* pt = static_cast<PoleTipCentringApp*>(rt::class_named("PoleTipCentringApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(pt, nullptr);
  constexpr int16_t kW = 320, kH = 240;  // the application's camera without data
  si.board_type = 1, si.frameGrabberType = 8, si.acqWidth = kW, si.acqHeight = kH;
  pt->instrHardware(hw);
  pt->camera() = cameraParams{2.2e-5f, 2.2e-5f, kW, kH};
  pt->res = cal->resolutionValue / 1000;
  SelPC* modeCell = SelPC::withEntries("P_AUTO_CENTER_MODE", "Auto Center Mode:", {{4, "MR Pole Tip"}});
  pt->addParam(modeCell);
  modeCell->selectionKey(4);
  SelPC* acq = app_cells::selectionOf(pt, "P_ACQUISITION_MODE");
  if (!acq->hasKey(2)) acq->addKeyLabelSTR(2, "Scan");
  acq->selectionKey(2);
  auto* inten = static_cast<datamat*>(pt->measurement().scanFocusIntenMatPtr());
  const windowInfo w{0, 0, kW, kH};
  ASSERT_EQ(dm_resize_data(inten, &w, 0), 0);
  const int16_t pole[2] = {(100 + 107) / 2, (100 + 109) / 2 - 20 / 4};
  auto lay = [&](bool tips) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool band = y >= 100 && y < 110, tip = y >= 90 && y < 100 && x >= 100 && x < 108;
        inten->matrix[y * kW + x] = tips && (band || tip) ? 1000 : 100;
      }
  };
  // The masks: rectangles of the camera's pixels (centre x, centre y, width, height), each mask
  // defined with its own rectangle filled and the others left open.
  auto rect = [&](MaskEditor* e, float x, float y, float wd, float ht) {
    const realPoint size = e->cameraPixelToCameraRealExtent({wd, ht});
    Figure* f = e->makeRectangleFigureOf(size.x, size.y, e->cameraPixelToCameraRealCoord({x, y}));
    e->addFigure(f);
    return f;
  };
  auto define = [&](MaskEditor* e, Figure* filled, MaskEditor* (MaskEditor::*op)()) {
    rt::OrdCltn* drawn = e->figures();
    for (uint32_t i = 0; i < drawn->size(); ++i) static_cast<Figure*>(drawn->at(int(i)))->isFilled(0);
    filled->isFilled(1);
    (e->*op)();
  };
  auto centre_of = [](const mask* m) {
    windowInfo b{};
    EXPECT_EQ(mt_find_mask_window(m, nullptr, &b), 0);
    return std::pair<double, double>{b.x + (b.width - 1) / 2.0, b.y + (b.height - 1) / 2.0};
  };
  const struct {
    const char* what;
    bool tips, smallAcquisitionMask, viaCommand;
    int32_t message;
  } cases[] = {{"the masks fit on the tips", true, false, true, 0},
               {"no tips in the data", false, false, true, 88},
               {"the masks would leave the acquisition mask: the stage must move", true, true, true, 784},
               {"the same when the stage may not move", true, true, false, 89}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MaskEditor* e = MaskEditor::newFrom(MaskEditor::staticClass(), pt);
    e->dfltCursorExclude();
    Figure* a = k.smallAcquisitionMask ? rect(e, 50, 50, 60, 60) : nullptr;
    Figure* t = rect(e, 50, 60, 20, 12);
    Figure* r = rect(e, 50, 40, 20, 8);
    if (a) define(e, a, &MaskEditor::defineAcqMask);
    define(e, t, &MaskEditor::defineTstMask);
    define(e, r, &MaskEditor::defineRefMask);
    ASSERT_NE(e->testMask(), nullptr);
    ASSERT_NE(e->referenceMask(), nullptr);
    pt->instrumentParts(cal, e, nullptr, nullptr, nullptr);
    const auto test0 = centre_of(e->testMask()), ref0 = centre_of(e->referenceMask());
    lay(k.tips);
    test_cells::num(pt, "A_AUTO_CENTER_X_ERROR", 123);
    test_cells::num(pt, "A_AUTO_CENTER_Y_ERROR", 123);
    userAbortFlag = 0;
    pt->errorNum(0);
    int32_t msg = 0;
    if (k.viaCommand) {
      pt->execAutoCenter();
      msg = pt->errorNum();
    } else {
      auto* ap = static_cast<acqParms*>(pt->acqParmsPtr());
      ap->test_mask = e->testMask(), ap->ref_mask = e->referenceMask();
      ap->auto_center = 4, ap->acq_mode = 2, ap->lateral_res = pt->res, ap->valid = 1;
      const windowInfo data{0, 0, kW, kH};
      acParms ac{};
      int32_t moved = -1;
      msg = pt->autoCenter(&si, inten, &data, &ac, 0, &moved, 0);
      EXPECT_EQ(moved, 0);
    }
    EXPECT_EQ(msg, k.message);
    const auto test1 = centre_of(e->testMask()), ref1 = centre_of(e->referenceMask());
    if (k.message == 0) {
      EXPECT_NEAR(test1.first, pole[0], 1.0);
      EXPECT_NEAR(test1.second, pole[1], 1.0);
      EXPECT_NEAR(ref1.first - test1.first, ref0.first - test0.first, 1.0) << "the reference moves with it";
      EXPECT_NEAR(ref1.second - test1.second, ref0.second - test0.second, 1.0);
      // The test figures' centre from the camera's centre, in inches, y up the camera.
      const double inch = 39.37 * pt->res;
      const realPoint c = e->cameraRealToCameraPixelCoord(e->tstMaskCenter());
      EXPECT_NEAR(app_cells::numberOf(pt, "A_AUTO_CENTER_X_ERROR"), inch * (c.x - (kW / 2.0 - 0.5)), 1e-3 * inch);
      EXPECT_NEAR(app_cells::numberOf(pt, "A_AUTO_CENTER_Y_ERROR"), inch * (c.y - (kH / 2.0 - 0.5)), 1e-3 * inch);
      EXPECT_NEAR(c.x, pole[0], 1.0);
    } else if (k.message != 784) {
      EXPECT_EQ(test1, test0) << "the masks stay";
      EXPECT_EQ(app_cells::numberOf(pt, "A_AUTO_CENTER_X_ERROR"), 123);
    }
    pt->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    e->free();
  }
  pt->instrHardware(nullptr);
  pt->free();
  userAbortFlag = 0;
}

}  // namespace

}  // namespace app_snap_fringe_test

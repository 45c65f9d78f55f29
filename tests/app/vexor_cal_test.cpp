// The turret microscope's calibrator on a stub application: objective files found, missing or
// foreign, the first save, calibrations by value, line and dot grid, and turret changes on the
// simulated VKTR board with a TSX stage correcting between objectives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/calibration/objective.h"
#include "app/calibration/objective_files.h"
#include "app/calibration/vexor_cal.h"
#include "cal_script.h"
#include "scope_fixture.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/records.h"
#include "core/sys_info.h"
#include "instrument/board_fixture.h"
#include "instrument/motion_sim.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"
#include "runtime/set.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/obj_vw.h"

using app::Objective;
using namespace cal_script;
using namespace scope;

namespace {

class VexorCalTest : public ScopeBench<VexorCal, VexorCalCntrlr> {
 protected:
  // Instrument 3 of hardware type 12 on the default turret, position 1 in place, data shown.
  void instrument(double zoom) {
    write_files(cfg(), "objs4b", kMaster, kTurret);
    client->zoom = zoom;
    cal->instrumentIdHardwareType(3, 12);
    ASSERT_EQ(panel->newTurretPos(0), 0);
    ASSERT_EQ(cal->getPhaseData(), 1);
  }
};

TEST_F(VexorCalTest, ObjectivesLoadPerHardwareTypeAndTheFirstSaveCreatesTheInstrumentsFile) {
  const struct {
    int32_t id, type;
    const char* base;
  } rows[] = {{-1, 12, "objs4b"}, {3, 3, "objs2b"}, {3, 5, "objs3b"}, {3, 11, "objs4b"}, {3, 20, "objs5b"},
              {3, 22, "objs6b"},  {3, 28, "objs6b"}, {3, 31, "objs7b"}, {3, 99, "objsb"}, {3, 0, "objsb"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.base + std::string(" for type ") + std::to_string(r.type));
    std::filesystem::remove_all(cfg());
    std::filesystem::create_directory(cfg());
    cal->instrumentIdHardwareType(r.id, r.type);
    EXPECT_FALSE(panel->objectiveFilesFound());
    EXPECT_EQ(row(0), std::string("none - (Missing file: ") + r.base + ".master)");
    EXPECT_EQ(cal->selectionSTR(), "No Objective");
    EXPECT_EQ(panel->turretPosition(), -1);
    write_files(cfg(), r.base, kMaster, kTurret);
    cal->instrumentIdHardwareType(r.id, r.type);
    ASSERT_TRUE(panel->objectiveFilesFound());
    EXPECT_EQ(panel->objectives()->size(), 3u);
    EXPECT_EQ(row(3), "empty");
    EXPECT_EQ(panel->turretButton(3)->leftButtonAction(), rt::Sel(rt::sel<"ignore">));
    EXPECT_STREQ(panel->turretButton(5)->str(), "6");
    ASSERT_EQ(panel->newTurretPos(1), 0);
    EXPECT_EQ(cal->selectionSTR(), " 20X Mirau ");
    // A change of the objective in place is saved: in the configuration directory under the
    // instrument's number; never for no instrument.
    ASSERT_EQ(panel->magnificationSet(21), nullptr);
    const std::string own = cfg() + "/" + r.base + ".3";
    if (r.id == -1) {
      EXPECT_TRUE(panel->objectiveFilePath().empty());
      EXPECT_FALSE(std::filesystem::exists(own));
      continue;
    }
    EXPECT_EQ(panel->objectiveFilePath(), own);
    rt::OrdCltn* back = reread(own);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(static_cast<Objective*>(back->at(1))->calMag(), 21.0f);
    EXPECT_STREQ(static_cast<Objective*>(back->at(1))->labelSTR(), " 20X Mirau ");
    back->freeContents(), back->free();
  }
}

std::vector<std::string> gLoadReports;
void vexor_keep_load_report(rt::Object*, const char* fmt, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, fmt, args);
  gLoadReports.push_back(text);
}

TEST_F(VexorCalTest, AForeignOrEmptyFileCountsAsMissing) {
  write_files(cfg(), "objs4b", kMaster, kTurret);
  // A turret holding a text where a record belongs, and one holding nothing.
  auto* foreign = rt::make<rt::OrdCltn>();
  foreign->add(rt::CharString::str(rt::CharString::staticClass(), "10X"));
  ASSERT_TRUE(rt::archive_store(foreign, (cfg() + "/objs4b.3").c_str()));
  foreign->freeContents(), foreign->free();
  // The user is told why through the run time's error report (a box in the program).
  gLoadReports.clear();
  const rt::ErrorHook before = rt::set_error_hook(vexor_keep_load_report);
  cal->instrumentIdHardwareType(3, 12);
  rt::set_error_hook(before);
  EXPECT_FALSE(panel->objectiveFilesFound());
  EXPECT_EQ(row(0), "none - (Missing file: objs4b.3)");
  EXPECT_EQ(gLoadReports, (std::vector<std::string>{"Incompatible objectives cal file '" + cfg() + "/objs4b.3'"}));
  // Nothing to turn to: no change and no objective.
  EXPECT_EQ(panel->newTurretPos(0), 0);
  EXPECT_EQ(panel->turretPosition(), -1);
  EXPECT_EQ(cal->nominalMag(), 0.0f);
  EXPECT_EQ(cal->obliquity(), 0.0f);
}

// The rule both microscope panels judge a calibration by; the zoom panel names the nominal as it
// shows it, times its zoom. Expected values worked by hand from n(1 +- 0.5) and [0.1n, 3n].
TEST(CalibratedMagnification, AcceptsWithinTheToleranceOrTheProvisionalRange) {
  constexpr const char* kOutOfRange =
      " Cannot calibrate. \n Magnification %g is out of range [%g,%g] (%g%% of nominal %g). ";
  constexpr const char* kUnreasonable = " Cannot calibrate. \n Magnification %g is unreasonable. Range is [%g,%g]. ";
  const struct {
    float x, z, shownZoom;
    float stored;  // when accepted
    const char* refusal;
    double a, b, c, d, e;
  } rows[] = {
      {30, 2, 1, 15, nullptr, 0, 0, 0, 0, 0},  // the upper edge is inside
      {10, 2, 1, 5, nullptr, 0, 0, 0, 0, 0},   // and the lower
      {32, 2, 1, 0, kOutOfRange, 16, 5, 15, 50, 10},
      {9, 2, 1, 0, kOutOfRange, 4.5, 5, 15, 50, 10},
      {21, 2, 2, 10.5f, nullptr, 0, 0, 0, 0, 0},
      {31, 2, 2, 0, kOutOfRange, 15.5, 5, 15, 50, 20},
      {25, 0, 1, -25, nullptr, 0, 0, 0, 0, 0},
      {30, 0, 2, -30, nullptr, 0, 0, 0, 0, 0},
      {31, 0, 1, 0, kUnreasonable, 31, 1, 30, 0, 0},
      {0.5f, 0, 1, 0, kUnreasonable, 0.5, 1, 30, 0, 0},
      {1, 0, 1, -1, nullptr, 0, 0, 0, 0, 0},  // a tenth of the nominal is inside
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << " at zoom " << r.z << " shown at " << r.shownZoom);
    float stored = 12345;
    const std::string answer = judge_calibrated_mag(r.x, 10, r.z, 0.5f, r.shownZoom, &stored);
    char want[256] = "";
    if (r.refusal) std::snprintf(want, sizeof want, r.refusal, r.a, r.b, r.c, r.d, r.e);
    EXPECT_EQ(answer, want);
    EXPECT_FLOAT_EQ(stored, r.refusal ? 12345.0f : r.stored);
  }
}

// The stage offset between two objectives' reference coordinates (inches, degrees), shared by both
// microscope panels; X, Y within 1 mm (0.03937 in), P within 0.5 degree. Offsets worked by hand.
TEST(TurretOffset, DifferencesWithinToleranceAndInheritedCoordinates) {
  constexpr float U = FLT_MAX;
  const struct {
    const char* name;
    float from[6], to[6], last[6];
    int answer;
    float offset[6];  // U: no offset on that axis
    float lastAfter0;  // the coordinates last in use, X, afterwards
  } rows[] = {
      {"forward", {1, 2, 0.5f, U, U, U}, {1.02f, 2.01f, 0.51f, U, U, U}, {U, U, U, U, U, U}, 0,
       {0.02f, 0.01f, 0.01f, U, U, U}, U},
      {"back", {1.02f, 2.01f, 0.51f, U, U, U}, {1, 2, 0.5f, U, U, U}, {U, U, U, U, U, U}, 0,
       {-0.02f, -0.01f, -0.01f, U, U, U}, U},
      {"1.27 mm apart", {1, 2, 0.5f, U, U, U}, {1.05f, 2, 0.5f, U, U, U}, {U, U, U, U, U, U}, 1131,
       {}, U},
      {"0.6 degree of pitch", {1, 2, 0.5f, 0, U, U}, {1, 2, 0.5f, 0.6f, U, U}, {U, U, U, U, U, U}, 1131, {}, U},
      {"to one without", {1, 2, 0.5f, U, U, U}, {U, U, U, U, U, U}, {U, U, U, U, U, U}, 0,
       {0, 0, 0, U, U, U}, 1},
      {"from one without", {U, U, U, U, U, U}, {1.01f, 2, 0.5f, U, U, U}, {1, 2, 0.5f, U, U, U}, 0,
       {0.01f, 0, 0, U, U, U}, 1},
      {"only the axes both have", {1, 2, U, U, U, U}, {1.01f, 2.02f, 0.5f, U, U, U}, {U, U, U, U, U, U}, 0,
       {0.01f, 0.02f, U, U, U, U}, U},
      // Each axis just inside and just outside its own tolerance: X, Y 1 mm, Z 2 mm, P, R 0.5
      // degree; rotation is never refused.
      {"X 0.95 mm", {1, 2, 0.5f, U, U, U}, {1.0374016f, 2, 0.5f, U, U, U}, {U, U, U, U, U, U}, 0,
       {0.0374016f, 0, 0, U, U, U}, U},
      {"X 1.05 mm", {1, 2, 0.5f, U, U, U}, {1.0413386f, 2, 0.5f, U, U, U}, {U, U, U, U, U, U}, 1131, {}, U},
      {"Y 0.95 mm", {1, 2, 0.5f, U, U, U}, {1, 1.9625984f, 0.5f, U, U, U}, {U, U, U, U, U, U}, 0,
       {0, -0.0374016f, 0, U, U, U}, U},
      {"Y 1.05 mm", {1, 2, 0.5f, U, U, U}, {1, 1.9586614f, 0.5f, U, U, U}, {U, U, U, U, U, U}, 1131, {}, U},
      {"Z 1.9 mm", {1, 2, 0.5f, U, U, U}, {1, 2, 0.5748031f, U, U, U}, {U, U, U, U, U, U}, 0,
       {0, 0, 0.0748031f, U, U, U}, U},
      {"Z 2.1 mm", {1, 2, 0.5f, U, U, U}, {1, 2, 0.5826772f, U, U, U}, {U, U, U, U, U, U}, 1131, {}, U},
      {"P 0.45 degree", {1, 2, 0.5f, 0, U, U}, {1, 2, 0.5f, 0.45f, U, U}, {U, U, U, U, U, U}, 0,
       {0, 0, 0, 0.45f, U, U}, U},
      {"R 0.45 degree", {1, 2, 0.5f, U, 0, U}, {1, 2, 0.5f, U, -0.45f, U}, {U, U, U, U, U, U}, 0,
       {0, 0, 0, U, -0.45f, U}, U},
      {"R 0.55 degree", {1, 2, 0.5f, U, 0, U}, {1, 2, 0.5f, U, 0.55f, U}, {U, U, U, U, U, U}, 1131, {}, U},
      {"T 10 degrees", {1, 2, 0.5f, U, U, 0}, {1, 2, 0.5f, U, U, 10}, {U, U, U, U, U, U}, 0,
       {0, 0, 0, U, U, 10}, U},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    reset_turret_reference();
    TurretReference& ref = turret_reference();
    for (int j = 0; j < 6; ++j) ref.coords[j] = r.last[j];
    StageCoords offset;
    float used[6] = {};
    bool anyAxis = false;
    EXPECT_EQ(turret_offset(r.from, r.to, ref, offset, used, &anyAxis), r.answer);
    EXPECT_FLOAT_EQ(ref.coords[0], r.lastAfter0);
    if (r.answer != 0) continue;
    EXPECT_TRUE(anyAxis);
    for (int j = 0; j < 6; ++j) {
      if (r.offset[j] == U) {
        EXPECT_EQ(offset[j], U) << j;
      } else {
        EXPECT_NEAR(offset[j], r.offset[j], 1e-6) << j;
      }
    }
  }
  // Neither side nor the last in use has coordinates: no axis to correct.
  reset_turret_reference();
  const float none[6] = {U, U, U, U, U, U};
  StageCoords offset;
  float used[6];
  bool anyAxis = true;
  EXPECT_EQ(turret_offset(none, none, turret_reference(), offset, used, &anyAxis), 0);
  EXPECT_FALSE(anyAxis);
  reset_turret_reference();
}

TEST_F(VexorCalTest, TypedMagnificationsByImageZoom) {
  constexpr const char* kOutOfRange =
      " Cannot calibrate. \n Magnification %g is out of range [%g,%g] (%g%% of nominal %g). ";
  constexpr const char* kUnreasonable = " Cannot calibrate. \n Magnification %g is unreasonable. Range is [%g,%g]. ";
  const struct {
    double zoom;
    float m;
    float stored;         // the calibration after it
    const char* refusal;  // with the values below
    double a, b, c, d, e;
    bool saved;
  } rows[] = {
      {2, 30, 15, nullptr, 0, 0, 0, 0, 0, true},
      {2, 32, 15, kOutOfRange, 16, 5, 15, 50, 10, false},
      {0, 25, -25, nullptr, 0, 0, 0, 0, 0, false},
      {0, 31, -25, kUnreasonable, 31, 1, 30, 0, 0, false},
      {2, 0, 0, nullptr, 0, 0, 0, 0, 0, false},  // removed in memory; the file is not written
      {0, 0, 0, nullptr, 0, 0, 0, 0, 0, false},
  };
  instrument(2);
  const std::string own = cfg() + "/objs4b.3";
  for (const auto& r : rows) {
    SCOPED_TRACE(r.m);
    std::filesystem::remove(own);
    client->zoom = r.zoom;
    cal->newContext();
    const std::string answer = [&] {
      rt::Object* a = panel->magnificationSet(r.m);
      std::string s = a ? static_cast<rt::CharString*>(a)->str() : "";
      if (a) a->free();
      return s;
    }();
    char want[256] = "";
    if (r.refusal) std::snprintf(want, sizeof want, r.refusal, r.a, r.b, r.c, r.d, r.e);
    EXPECT_EQ(answer, want);
    EXPECT_FLOAT_EQ(panel->currentSelection()->calMag(), r.stored);
    EXPECT_EQ(std::filesystem::exists(own), r.saved);
  }
  // A provisional calibration is used by its size and shown with its mark.
  client->zoom = 0;
  cal->newContext();
  ASSERT_EQ(panel->magnificationSet(25), nullptr);
  EXPECT_FLOAT_EQ(cal->magnification(), 25);
  EXPECT_NE(row(0).find("* 25.00X"), std::string::npos) << row(0);
  EXPECT_FLOAT_EQ(cal->resolution(), 0.01f / 25);
  // Resolutions: unreasonable, then one that halves the pixel's size on the surface.
  rt::Object* a = panel->resolutionSet(2000);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(static_cast<rt::CharString*>(a)->str(), " Resolution 2000 millimeters is unreasonable. ");
  a->free();
  // The resolution's own range is 1e-6 to 1000 mm, both ends inside: there the magnification they
  // would make is what is refused.
  for (const auto& [r, ownRange] : {std::pair{1000.0f, false}, std::pair{1001.0f, true}, std::pair{1e-6f, false},
                                    std::pair{0.99e-6f, true}}) {
    SCOPED_TRACE(r);
    a = panel->resolutionSet(r);
    ASSERT_NE(a, nullptr);
    const std::string text = static_cast<rt::CharString*>(a)->str();
    a->free();
    EXPECT_EQ(text.rfind(" Resolution ", 0) == 0, ownRange) << text;
    EXPECT_EQ(text.find("Magnification") != std::string::npos, !ownRange) << text;
  }
  EXPECT_FLOAT_EQ(panel->currentSelection()->calMag(), -25);
  client->zoom = 2;
  cal->newContext();
  ASSERT_EQ(panel->magnificationSet(20), nullptr);  // 10 at zoom 2
  ASSERT_EQ(panel->resolutionSet(0.01f / 24), nullptr);
  EXPECT_FLOAT_EQ(panel->currentSelection()->calMag(), 12);
  EXPECT_FLOAT_EQ(cal->resolution(), 0.01f / 24);
  // No objective in place: nothing to scale.
  ASSERT_EQ(panel->newTurretPos(2), 0);
  a = panel->resolutionSet(0.001f);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(static_cast<rt::CharString*>(a)->str(), " Cannot set resolution. ");
  a->free();
}

TEST_F(VexorCalTest, LineTypedValueAndDotGridCalibrations) {
  const char* kShort = " Cannot calibrate. \n Line too short. \n Try again. ";
  // Refused before anything is asked: no instrument, then an empty position.
  EXPECT_EQ(panel->getCalibration(), 0);
  EXPECT_EQ(lastError(), " Cannot calibrate. \n There is no active instrument or it is \n incompatible with this application. ");
  instrument(1);
  ASSERT_EQ(panel->newTurretPos(2), 0);
  EXPECT_EQ(panel->doCalibration(), 0);
  EXPECT_EQ(lastError(), " Cannot calibrate. \n No objective in current turret position. ");
  ASSERT_EQ(panel->newTurretPos(0), 0);
  EXPECT_TRUE(script.captions.empty());

  const double viewPerCamera = [&] {
    const int16_t z = cal->getViewInfo().zoomCode;
    return z > 0 ? double(z) : 1.0 / -z;
  }();
  const struct {
    const char* what;
    int length;  // view pixels
    double mag;  // the surface length typed makes this magnification (0: typed as given)
    Script::Entry typed;
    std::deque<bool> answers;
    const char* error;
    float stored;  // the calibration after it; NAN: the magnification asked for, or unchanged
  } lines[] = {
      {"3 pixels", 3, 10, {0, false}, {}, kShort, NAN},
      {"4 pixels", 4, 12, {0, false}, {}, nullptr, NAN},
      {"Escape", 40, 8, {0, true}, {}, " Calibration aborted. ", NAN},
      {"too small a length", 40, 0, {5e-5, false}, {}, " Cannot calibrate. \n Invalid length entered. \n Try again. ", NAN},
      {"no value, not removed", 40, 0, {HUGE_VAL, false}, {false}, nullptr, NAN},
      {"no value, removed", 40, 0, {HUGE_VAL, false}, {true}, nullptr, 0},
  };
  float kept = 0;
  for (const auto& l : lines) {
    SCOPED_TRACE(l.what);
    script.errors.clear();
    script.from = pt_make(3, 10), script.to = pt_make(int16_t(3 + l.length), 10);
    // The line's length on the sensor (10 um camera pixels) in millimetres.
    const double sensor = l.length / viewPerCamera * 0.01;
    Script::Entry typed = l.typed;
    if (l.mag) typed.value = sensor / l.mag;
    script.numbers = {typed};
    script.answers = l.answers;
    panel->doCalibration();
    EXPECT_EQ(lastError(), l.error ? l.error : "");
    const bool changes = !l.error && (l.answers.empty() || l.answers.front());
    const float want = !changes ? kept : std::isnan(l.stored) ? float(l.mag) : l.stored;
    EXPECT_NEAR(panel->currentSelection()->calMag(), want, std::fabs(want) * 1e-5);
    kept = panel->currentSelection()->calMag();
  }
  EXPECT_EQ(client->resolutionNotices, 0) << "the panel alone was asked";
  EXPECT_EQ(script.captions.front(), "Enter length (mm) ");
  // 0.0001 mm is the shortest length taken: it makes a magnification out of range instead.
  script.errors.clear();
  script.from = pt_make(3, 10), script.to = pt_make(43, 10);
  script.numbers = {{1e-4, false}};
  panel->doCalibration();
  EXPECT_NE(lastError(), " Cannot calibrate. \n Invalid length entered. \n Try again. ");
  EXPECT_NE(lastError().find("Magnification"), std::string::npos) << lastError();
  EXPECT_NEAR(panel->currentSelection()->calMag(), kept, std::fabs(kept) * 1e-5);

  // A typed magnification: the objective's own, scaled by nothing at zoom 1.
  script = Script{};
  script.numbers = {{10.5, false}};
  EXPECT_EQ(panel->getCalibration(), 1);
  EXPECT_FLOAT_EQ(panel->currentSelection()->calMag(), 10.5f);
  script.numbers = {{-1, false}};
  EXPECT_EQ(panel->getCalibration(), 0);
  EXPECT_EQ(lastError(), " Cannot calibrate. \n Invalid magnification entered. ");

  // A 5 x 5 dot grid of 30 pixels' pitch: with 10 um pixels and a 28 um target pitch the
  // magnification is 30 x 10 / 28.
  // Square dots of side 2 half, columns 30 pixels apart and rows rowPitch, on a ground lit unevenly.
  const auto grid = [&](int rows, int half, int rowPitch = 30) {
    for (int y = 0; y < 170; ++y)
      for (int x = 0; x < 170; ++x) map->values[size_t(y) * 170 + x] = 300 + int32_t(0.4 * x - 0.25 * y);
    for (int i = 0; i < rows; ++i)
      for (int k = 0; k < 5; ++k)
        for (int y = 25 - half + i * rowPitch; y < 25 + half + i * rowPitch; ++y)
          for (int x = 25 - half + k * 30; x < 25 + half + k * 30; ++x) map->values[size_t(y) * 170 + x] = 2300;
  };
  grid(5, 8);
  script = Script{};
  script.numbers = {{28, false}};
  panel->doAutoCal();
  EXPECT_TRUE(script.errors.empty()) << lastError();
  EXPECT_EQ(script.captions.back(), "Enter length (um) ");
  EXPECT_NEAR(panel->currentSelection()->calMag(), 30.0 * 10 / 28, 1e-4);
  // Pitches below 2 um are not lengths; 2 um itself is taken and makes a magnification out of range.
  for (const auto& [pitch, badLength] : {std::pair{1.5, true}, std::pair{1.99, true}, std::pair{2.0, false}}) {
    SCOPED_TRACE(pitch);
    script.errors.clear();
    script.numbers = {{pitch, false}};
    panel->doAutoCal();
    EXPECT_EQ(lastError() == " Cannot calibrate. \n Invalid length entered. \n Try again. ", badLength) << lastError();
    EXPECT_EQ(lastError().find("Magnification") != std::string::npos, !badLength) << lastError();
    EXPECT_NEAR(panel->currentSelection()->calMag(), 30.0 * 10 / 28, 1e-4);
  }
  grid(3, 8, 55);
  panel->doAutoCal();
  EXPECT_EQ(lastError(), " Cannot calibrate. \n Too few regions. ");
  grid(5, 8);
  client->cam.pixelHeight = 1.2e-5f;
  CapturePrintf log;
  panel->doAutoCal();
  EXPECT_EQ(lastError(), " Error. Invalid Parameter. ");
  EXPECT_NE(log.text().find("-doAutoCal: calibration requires square camera pixels.\n"), std::string::npos);
}

TEST_F(VexorCalTest, SteppingPassesOverEmptyPositionsAndWraps) {
  write_files(cfg(), "objs4b", kMaster,
              {{" 10X Mirau ", 10, 1}, {"   Empty   ", 0, 0}, {"   Empty   ", 0, 0}, {" 20X Mirau ", 20, 2}});
  cal->instrumentIdHardwareType(3, 12);
  const struct {
    int from;
    bool next;
    int to;
  } rows[] = {{0, true, 3}, {3, true, 0}, {0, false, 3}, {3, false, 0}, {-1, true, 0}, {-1, false, 3}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + (r.next ? " next" : " previous"));
    if (r.from < 0) panel->setNoObjectiveTurretPosition();
    else ASSERT_EQ(panel->newTurretPos(r.from), 0);
    if (r.next) cal->nextSelection();
    else cal->previousSelection();
    EXPECT_EQ(panel->turretPosition(), r.to);
  }
  // A turret of empty positions has nothing to step to, from no position either.
  write_files(cfg(), "objs4b", kMaster, {{"   Empty   ", 0, 0}, {"   Empty   ", 0, 0}});
  cal->instrumentIdHardwareType(3, 12);
  for (int from : {0, -1}) {
    if (from < 0) panel->setNoObjectiveTurretPosition();
    else ASSERT_EQ(panel->newTurretPos(from), 0);
    cal->nextSelection();
    cal->previousSelection();
    EXPECT_EQ(panel->turretPosition(), from);
  }
  // A label typed by the user selects its position when no turret decides.
  cal->selectSysObjSTR("   Empty   ");
  EXPECT_EQ(panel->turretPosition(), 0);
}

std::vector<std::string> gVexorReports;
void vexor_keep_report(rt::Object*, const char* fmt, va_list) { gVexorReports.push_back(fmt); }

// A click on an objective view steps its turret position through the master objectives by display
// position (0 " 5X", 1 "10X", 2 "20X"), wrapping at both ends, asks first when a calibration would be
// lost, and saves; the source buttons answer the request kind; a button without an action or of an
// unknown group is a programming error.
TEST_F(VexorCalTest, ObjectiveViewsStepThroughTheMasterObjectives) {
  instrument(0);
  const std::string own = cfg() + "/objs4b.3";
  const struct {
    int row;
    bool backward;
    const char* label;
  } steps[] = {{0, false, " 20X Mirau "}, {1, false, "  5X Mich  "}, {2, true, " 20X Mirau "},
               {1, true, " 20X Mirau "},  {0, true, " 10X Mirau "}};
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.row) + (s.backward ? " down" : " up"));
    std::filesystem::remove(own);
    client->objectiveNotices = 0;
    ObjVw* v = panel->objectiveView(s.row);
    v->action(s.backward ? rt::Sel(rt::sel<"changeObjVwDown">) : rt::Sel(rt::sel<"changeObjVwUp">));
    panel->userPushed(v);
    EXPECT_STREQ(static_cast<Objective*>(panel->objectives()->at(s.row))->labelSTR(), s.label);
    EXPECT_EQ(client->objectiveNotices > 0, s.row == 0) << "only the position in place is news";
    rt::OrdCltn* back = reread(own);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(static_cast<Objective*>(back->at(s.row))->labelSTR(), s.label);
    back->freeContents(), back->free();
  }
  EXPECT_EQ(cal->selectionSTR(), " 10X Mirau ");
  // A calibrated objective asks; No keeps it, Yes clears it and changes it.
  Objective* first = static_cast<Objective*>(panel->objectives()->at(0));
  first->calMag(10.2f);
  ObjVw* v = panel->objectiveView(0);
  v->action(rt::sel<"changeObjVwUp">);
  script.answers = {false};
  panel->userPushed(v);
  ASSERT_EQ(script.questions.size(), 1u);
  EXPECT_EQ(script.questions[0], " Changing the objective will cancel its calibration \n and its turret reference "
                                 "coordinates. \n Do you want to continue ? ");
  EXPECT_STREQ(first->labelSTR(), " 10X Mirau ");
  EXPECT_FLOAT_EQ(first->calMag(), 10.2f);
  script.answers = {true};
  panel->userPushed(v);
  EXPECT_STREQ(first->labelSTR(), " 20X Mirau ");
  EXPECT_EQ(first->calMag(), 0.0f);

  Button* data = panel->commandButton("Data");
  Button* fringes = panel->commandButton("Fringes");
  // As a left click chooses.
  for (Button* b : {data, fringes}) b->action(b->leftButtonAction());
  panel->userPushed(fringes);
  EXPECT_EQ(panel->userRequest(), 2);
  panel->userPushed(data);
  EXPECT_EQ(panel->userRequest(), 1);

  gVexorReports.clear();
  rt::ErrorHook before = rt::set_error_hook(vexor_keep_report);
  Button* close = panel->commandButton("Close");
  close->action(rt::Sel());
  panel->userPushed(close);
  close->action(rt::sel<"ignore">)->group(7);
  panel->userPushed(close);
  close->action(rt::sel<"closeView">);
  panel->userPushed(close);
  close->group(0);
  rt::set_error_hook(before);
  EXPECT_EQ(gVexorReports, (std::vector<std::string>{"theAction = (SEL) 0", "invalid theGroup"}));
}

// The calibrator hands the application's requests to its panel and the panel's news to the
// application: a turret change tells both news, a reload reads the turret file again, and the
// reference-coordinate request reaches the panel, which refuses it without an instrument.
TEST_F(VexorCalTest, RequestsReachThePanelAndItsNewsTheApplication) {
  write_files(cfg(), "objs4b", kMaster, {{" 10X Mirau ", 10, 1}, {" 20X Mirau ", 20, 2}});
  cal->instrumentIdHardwareType(3, 12);
  EXPECT_EQ(cal->hardwareType(), 12);
  ASSERT_EQ(panel->objectives()->size(), 2u);
  ASSERT_EQ(cal->newTurretPos(0), 0);
  client->objectiveNotices = client->turretNotices = 0;
  ASSERT_EQ(cal->newTurretPos(1), 0);
  EXPECT_EQ(cal->selectionSTR(), " 20X Mirau ");
  EXPECT_GE(client->turretNotices, 1);
  EXPECT_GE(client->objectiveNotices, 1);
  write_files(cfg(), "objs4b", kMaster, {{" 10X Mirau ", 10, 1}, {" 20X Mirau ", 20, 2}, {" 50X Mirau ", 50, 3}});
  std::filesystem::remove(cfg() + "/objs4b.3");
  cal->reloadObjectives();
  EXPECT_EQ(panel->objectives()->size(), 3u) << "the turret file read again";
  cal->setTurretRefCoords();
  EXPECT_EQ(lastError(), " Cannot set turret reference coordinates. \n There is no active instrument or it is \n "
                         "incompatible with this application. ");
}

// After a turret change the application adjusts its light level to the new objective when its
// "Turret LLC:" parameter is set; a change that does not happen adjusts nothing.
TEST_F(VexorCalTest, ATurretChangeAdjustsTheLightLevelWhenTheApplicationAsks) {
  write_files(cfg(), "objs4b", kMaster, {{" 10X Mirau ", 10, 1}, {" 20X Mirau ", 20, 2}});
  cal->instrumentIdHardwareType(3, 12);
  auto* llc = rt::make<ScopeToggle>();
  const struct {
    const char* what;
    bool parameter;  // a "Turret LLC:" parameter at all
    int32_t on;
    int32_t to;
    int adjusts;
  } rows[] = {{"set", true, 1, 1, 1},          {"clear", true, 0, 0, 0},
              {"no parameter", false, 1, 1, 0}, {"a position the turret lacks", true, 1, 6, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    llc->on = r.on;
    client->turretLLC = r.parameter ? llc : nullptr;
    client->lightAdjusts = 0;
    (void)cal->newTurretPos(r.to);
    EXPECT_EQ(client->lightAdjusts, r.adjusts);
  }
  client->turretLLC = nullptr;
  llc->free();
}

// ---- the turret on the simulated board and stage

TEST_F(VexorCalTest, TurretChangesCorrectTheStage) {
  TurretRig rig;
  client->si = rig.si;
  write_files(cfg(), "objs4b", kMaster, {{" 10X Mirau ", 10, 1}, {" 20X Mirau ", 20, 2}, {"  5X Mich  ", 5, 0}});
  cal->instrumentIdHardwareType(3, 12);
  ASSERT_EQ(panel->turretPosition(), 0) << "the turret's own position";
  Objective* one = static_cast<Objective*>(panel->objectives()->at(0));
  Objective* two = static_cast<Objective*>(panel->objectives()->at(1));
  const int outOfRange = 1131, motionError = 1132;
  const struct {
    const char* what;
    float x2;          // objective 2's X (FLT_MAX: no coordinates)
    int to;            // 0-based
    int answer;        // message number
    double dx, dy, dz; // the stage's move
    int turret;        // where the turret is after it
    bool failMove;
  } rows[] = {
      {"1 to 2", 1.02f, 1, 0, 0.02, 0.01, 0.01, 2, false},
      {"2 back to 1", 1.02f, 0, 0, -0.02, -0.01, -0.01, 1, false},
      {"1.27 mm apart", 1.05f, 1, outOfRange, 0, 0, 0, 1, false},
      {"2 without coordinates", FLT_MAX, 1, 0, 0, 0, 0, 2, false},
      {"back with inherited coordinates", FLT_MAX, 0, 0, 0, 0, 0, 1, false},
      {"a stage that cannot move", 1.02f, 1, motionError, 0, 0, 0, 1, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    coords(one, 1.0f, 2.0f, 0.5f);
    if (r.x2 == FLT_MAX) two->resetRefCoords();
    else coords(two, r.x2, 2.01f, 0.51f);
    rig.at(0.3, -0.2, 0.1);
    if (r.failMove) rig.sim.control("limit_hi", 0, 0.3 * 100000 + 10);
    const int from = panel->turretPosition();
    script.errors.clear();
    EXPECT_EQ(panel->newTurretPos(r.to), r.answer);
    if (r.failMove) rig.sim.control("limit_hi", 0, 1e9);
    EXPECT_NEAR(rig.x() - 0.3, r.dx, 2e-5);
    EXPECT_NEAR(rig.y() + 0.2, r.dy, 2e-5);
    EXPECT_NEAR(rig.z() - 0.1, r.dz, 2e-5);
    EXPECT_EQ(rig.turret(), r.turret);
    EXPECT_EQ(panel->turretPosition(), r.answer ? from : r.to);
    EXPECT_EQ(panel->currentTurretButton(), panel->turretButton(panel->turretPosition()));
    if (r.answer == outOfRange) {
      EXPECT_EQ(lastError(), " A turret reference coordinate is out of range. ");
    }
  }
  // The coordinates inherited from objective 1 stay the reference.
  EXPECT_FLOAT_EQ(turret_reference().coords[SC_X], 1.0f);
}

// Clearing the current objective keeps its values as the reference for the next change; clearing
// all leaves no reference at all. Each asks first, and what it does is written.
TEST_F(VexorCalTest, ClearingTurretReferenceCoordinates) {
  TurretRig rig;
  client->si = rig.si;
  write_files(cfg(), "objs4b", kMaster, {{" 10X Mirau ", 10, 1}, {" 20X Mirau ", 20, 2}, {"   Empty   ", 0, 0}});
  cal->instrumentIdHardwareType(3, 12);
  ASSERT_EQ(panel->turretPosition(), 0);
  Objective* one = static_cast<Objective*>(panel->objectives()->at(0));
  Objective* two = static_cast<Objective*>(panel->objectives()->at(1));
  coords(one, 1.0f, 2.0f, 0.5f);
  coords(two, 1.02f, 2.01f, 0.51f);
  const std::string clearCur = " Do you want to clear turret reference \n coordinates for the current objective ? ";
  script.answers = {false};
  panel->clrCurTurretRefCoords();
  EXPECT_EQ(script.questions.back(), clearCur);
  EXPECT_TRUE(sc_is_set(one->refCoords()[SC_X])) << "declined";
  script.answers = {true};
  panel->clrCurTurretRefCoords();
  EXPECT_FALSE(sc_is_set(one->refCoords()[SC_X]));
  EXPECT_NE(row(0).find(" no"), std::string::npos) << row(0);
  EXPECT_FLOAT_EQ(turret_reference().coords[SC_X], 1.0f);
  EXPECT_FLOAT_EQ(turret_reference().coords[SC_Z], 0.5f);
  rt::OrdCltn* back = reread(cfg() + "/objs4b.3");
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(sc_is_set(static_cast<Objective*>(back->at(0))->refCoords()[SC_X]));
  EXPECT_NEAR(static_cast<Objective*>(back->at(1))->refCoords()[SC_X], 1.02, 1e-6);
  back->freeContents(), back->free();
  // The change away from the cleared objective still corrects the stage against its values.
  rig.at(0.3, -0.2, 0.1);
  ASSERT_EQ(panel->newTurretPos(1), 0);
  EXPECT_NEAR(rig.x() - 0.3, 0.02, 2e-5);
  EXPECT_NEAR(rig.z() - 0.1, 0.01, 2e-5);
  // An empty position has nothing to clear and asks nothing.
  ASSERT_EQ(panel->newTurretPos(2), 0);
  script.questions.clear();
  panel->clrCurTurretRefCoords();
  EXPECT_EQ(lastError(), " Cannot clear turret reference coordinates. \n No objective in current turret position. ");
  EXPECT_TRUE(script.questions.empty());
  // Clear All: declined, nothing; accepted, every objective and the reference.
  const std::string clearAll = " Do you want to clear turret reference \n coordinates for all objectives ? ";
  script.answers = {false};
  panel->clrAllTurretRefCoords();
  EXPECT_EQ(script.questions.back(), clearAll);
  EXPECT_TRUE(sc_is_set(two->refCoords()[SC_X]));
  EXPECT_TRUE(sc_is_set(turret_reference().coords[SC_X]));
  script.answers = {true};
  panel->clrAllTurretRefCoords();
  EXPECT_FALSE(sc_is_set(two->refCoords()[SC_X]));
  EXPECT_NE(row(1).find(" no"), std::string::npos) << row(1);
  for (int j = 0; j < 6; ++j) EXPECT_FALSE(sc_is_set(turret_reference().coords[j])) << j;
  back = reread(cfg() + "/objs4b.3");
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(sc_is_set(static_cast<Objective*>(back->at(1))->refCoords()[SC_X]));
  back->freeContents(), back->free();
}

// The instrument's turret position is taken only when the turret has it: on a four-position
// turret a reported 4 is taken, a reported 5 is not (the panel's position stays as it was),
// though the panel shows six rows.
TEST_F(VexorCalTest, APositionTheTurretLacksIsNotTaken) {
  TurretRig rig;
  client->si = rig.si;
  write_files(cfg(), "objs4b", kMaster, kTurret);
  rig.si->turretPositions = 4;
  rig.si->turretPos = 4;
  cal->instrumentIdHardwareType(3, 12);
  EXPECT_EQ(panel->turretPosition(), 3);
  rig.si->turretPos = 2;
  cal->instrumentIdHardwareType(3, 12);
  EXPECT_EQ(panel->turretPosition(), 1);
  rig.si->turretPos = 5;
  cal->instrumentIdHardwareType(3, 12);
  EXPECT_EQ(panel->turretPosition(), 1);
}

TEST_F(VexorCalTest, SettingTurretReferenceCoordinates) {
  const std::string refuse = " Cannot set turret reference coordinates. \n";
  // Refusals: no instrument, no motion controller, a turret that is not motorised, no objective.
  panel->setTurretRefCoords();
  EXPECT_EQ(lastError(), refuse + " There is no active instrument or it is \n incompatible with this application. ");
  TurretRig rig;
  client->si = rig.si;
  write_files(cfg(), "objs4b", kMaster, kTurret);
  const struct {
    const char* what;
    int turret;
    bool mc;
    int position;
    const char* reason;
  } refusals[] = {
      {"no motion controller", 1, false, 0, " There is no active motion controller. "},
      {"an encoded turret", 2, true, 0, " A motorized turret is required. "},
      {"an empty position", 1, true, 2, " No objective in current turret position. "},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    rig.si->turret = r.turret;
    rig.si->motionCtrlInfo = r.mc ? rig.tsx->mc() : nullptr;
    rig.si->turretPos = uint8_t(r.position + 1);
    cal->instrumentIdHardwareType(3, 12);
    panel->setTurretRefCoords();
    EXPECT_EQ(lastError(), refuse + r.reason);
    EXPECT_TRUE(script.questions.empty());
  }
  rig.si->turret = 1;
  rig.si->motionCtrlInfo = rig.tsx->mc();
  rig.si->turretPos = 1;
  cal->instrumentIdHardwareType(3, 12);
  Objective* two = static_cast<Objective*>(panel->objectives()->at(1));
  // The stage 1.5 mm beyond objective 2's X: refused by 0.5 mm; a pitch 0.7 degree off: by 0.2.
  coords(two, 1.0f, 2.0f, 0.5f);
  rig.at(1.0591, 2.0, 0.5);
  script.answers = {true};
  panel->setTurretRefCoords();
  const double excess = std::fabs(1.0 - double(1.0591f)) - double(turret_reference().tolerance[SC_X]);
  char want[256];
  std::snprintf(want, sizeof want, " Out of range with objective 2, X Axis \n by %f mm ( %f inches ).",
                double(float(excess)) * 25.4, double(float(excess)));
  EXPECT_EQ(lastError(), refuse + want);
  EXPECT_NEAR(excess, 0.0197, 1e-4);
  // A pitch 0.7 degree off objective 2's: by 0.2 degree, in the other form.
  float pitched[6] = {FLT_MAX, FLT_MAX, FLT_MAX, 0.7f, FLT_MAX, FLT_MAX};
  two->refCoords(pitched);
  script.answers = {true};
  panel->setTurretRefCoords();
  std::snprintf(want, sizeof want, " Out of Range with objective 2, P Axis \n by %f deg. ",
                double(float(std::fabs(double(0.7f) - rig.pitch()) - 0.5)));
  EXPECT_EQ(lastError(), refuse + want);
  // Focus 2.54 mm off objective 2's (2 mm allowed): the excess in micrometres.
  coords(two, 1.0f, 2.0f, 0.5f);
  rig.at(1.0, 2.0, 0.6);
  script.answers = {true};
  panel->setTurretRefCoords();
  const double zExcess = std::fabs(0.5 - double(float(rig.z()))) - double(turret_reference().tolerance[SC_Z]);
  std::snprintf(want, sizeof want, " Out of range with objective 2, Z Axis \n by %f um ( %f inches ).",
                double(float(zExcess)) * 25400, double(float(zExcess)));
  EXPECT_EQ(lastError(), refuse + want);
  EXPECT_NEAR(zExcess * 25400, 540, 0.01);
  coords(two, 1.0f, 2.0f, 0.5f);
  rig.at(1.0591, 2.0, 0.5);
  EXPECT_FALSE(sc_is_set(panel->currentSelection()->refCoords()[SC_X]));
  EXPECT_EQ(client->monitorResets, 3) << "the cross is removed after each";
  // In range: stored, written and the reference.
  rig.at(1.01, 2.0, 0.5);
  script.answers = {true};
  script.errors.clear();
  panel->setTurretRefCoords();
  EXPECT_TRUE(script.errors.empty()) << lastError();
  EXPECT_NEAR(panel->currentSelection()->refCoords()[SC_X], 1.01, 1e-5);
  EXPECT_NEAR(turret_reference().coords[SC_X], 1.01, 1e-5);
  EXPECT_NE(row(0).find("yes"), std::string::npos) << row(0);
  rt::OrdCltn* back = reread(cfg() + "/objs4b.3");
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(static_cast<Objective*>(back->at(0))->refCoords()[SC_X], 1.01, 1e-5);
  back->freeContents(), back->free();
  // Declining stores nothing.
  rig.at(1.02, 2.0, 0.5);
  script.answers = {false};
  panel->setTurretRefCoords();
  EXPECT_NEAR(panel->currentSelection()->refCoords()[SC_X], 1.01, 1e-5);
  EXPECT_EQ(script.questions.back(), " Do you want to set turret reference \n coordinates for the current objective ? ");
}

}  // namespace

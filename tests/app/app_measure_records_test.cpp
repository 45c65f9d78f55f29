// What a measurement starts from: the shutter choices of the camera and its rate, the checks that
// refuse a measurement and the first reason they give, and the acquisition records filled for the
// callers that acquire by themselves.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <regex>
#include <algorithm>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "app/app_host.h"
#include "app/app_cell_values.h"
#include "app/data_prompts.h"
#include "app/masks/mask_editor.h"
#include "applications/app_families.h"
#include "model/startup/error_text.h"
#include "masks/figure.h"
#include "files/error_correction.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "core/errors.h"
#include "core/row_access.h"
#include "instrument/acquisition/acq_parms.h"
#include "core/window.h"
#include "hardware/interf_hw.h"
#include "hardware/phase_context.h"
#include "app_build.h"
#include "instrument/inst_dispatch.h"
#include "instrument/can_rig.h"
#include "instrument/can/can_events.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "sim/sim_wave_monitor.h"
#include "instrument/phase_rig.h"
#include "instrument/autofocus_rig.h"
#include "instrument/motion_sim.h"
#include "instrument/ramps/ramp_slots.h"
#include "model/startup/startup_services.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "sim/sim_board.h"
#include "app/scan_setup.h"
#include "views/params/sel_pc.h"
#include "instrument/surface_check.h"
#include "instrument/light_level_control.h"
#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class_def.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/image_contrast_reference.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"
#include "support/run_shell.h"
#include "measure_cal.h"
#include "instrument/scan_profiler_rig.h"
#include "param_cells.h"
#include "measure_app.h"

namespace {

// An application on an instrument record of one camera type at one frame rate, with the
// exposure cells.
struct ShutterRig {
  sysInfo si;
  App2* app;
  InterfHw* hw;
  SelPC* speed;
  NumPC* manual;
  ShutterRig(int camera, double rate) {
    resetStartupOptions();
    std::memset(&si, 0, sizeof si);
    si.valid = 1, si.board_type = 1, si.system_type = 6, si.cameraType = camera, si.frameGrabberType = 0;
    si.modeRates[0] = rate;
    app = rt::make<App2>();
    hw = InterfHw::withSysInfo(nullptr, &si);
    app->instrHardware(hw);
    test_cells::sel(app, "P_CAMERA_MODE", 1);  // mode 0, no frame undersampling
    speed = SelPC::withEntries("P_SHUTTER_SPEED", "Shutter Speed:", {{0, "None"}});
    app->addParam(speed);
    manual = rt::make<NumPC>();
    manual->identSTR("P_MANUAL_SHUTTER");
    app->addParam(manual);
    app->addParam(SelPC::withEntries("P_SCAN_TYPE", "Scan Type:",
                                     {{1, "Bipolar"}, {5, "3X Bipolar"}, {9, "5X Bipolar"}, {17, "7X Bipolar"},
                                      {33, "9X Bipolar"}, {65, "11X Bipolar"}}));
  }
  ~ShutterRig() {
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    resetStartupOptions();
  }
  ShutterRig(const ShutterRig&) = delete;
  ShutterRig& operator=(const ShutterRig&) = delete;
  std::string labels() const {
    std::string s;
    for (int32_t i = 0; i < speed->size(); ++i) s += std::string(i ? "," : "") + speed->labelAt(i);
    return s;
  }
  std::string check() {
    rt::CharString* m = app->checkSubNyquistSettings();
    std::string s = m ? m->str() : "";
    if (m) m->free();
    return s;
  }
};

}  // namespace

// The shutter-speed choices follow the camera and its rate; the saved choice comes back where it
// is offered and stays saved where it is not.
TEST(Shutter, ChoicesFollowTheCameraAndItsRate) {
  struct Case {
    int camera;
    double rate;
    double saved;  // HUGE_VAL: none
    const char* labels;
    const char* selected;
  } cases[] = {
      {13, 120, HUGE_VAL, "OFF,1/125,1/250,1/500,1/1000,1/2000", "OFF"},
      {13, 300, HUGE_VAL, "OFF,1/1000,1/2000", "OFF"},
      {6, 400, 8, "OFF,1/360,1/500", "1/360"},
      {6, 550, 8, "OFF,1/500", "OFF"},
      {8, 200, 4, "OFF,1/250,1/500", "1/250"},
      {20, 30, HUGE_VAL, "None", ""},  // a manual-shutter camera: the list is not chosen from
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.camera) + " at " + std::to_string(c.rate));
    ShutterRig r(c.camera, c.rate);
    r.speed->clear()->addKeyLabelSTR(int32_t(c.saved < HUGE_VAL ? c.saved : 0), "x");
    r.speed->selectionIndex(0);
    if (c.saved < HUGE_VAL) r.app->saveShutterSpeed();
    r.app->setShutterSpeedSelections();
    EXPECT_EQ(r.labels(), c.labels);
    EXPECT_STREQ(r.speed->selectionSTR(), c.selected);
    if (c.saved < HUGE_VAL) {
      EXPECT_EQ(r.app->getSavedShutterSpeed(), c.saved) << "the slot keeps the user's choice";
    }
  }
}

// The sub-Nyquist rule: the exposure nearest a frame period over the scan's factor, the message
// when the cells differ, none in diagnostic mode or for an ordinary scan.
TEST(Shutter, SubNyquistScansAskForTheirExposure) {
  {
    ShutterRig r(13, 60);
    r.app->setShutterSpeedSelections();
    test_cells::sel(r.app, "P_SCAN_TYPE", 9);  // 5X Bipolar: 1/300 wanted, 1/250 nearest
    rt::CharString* label = r.app->getSubNyquistShutterSpeedSTR();
    EXPECT_STREQ(label->str(), "1/250");
    label->free();
    EXPECT_EQ(r.check(), " Shutter Speed must be set to 1/250 for the current sub-nyquist scan. ");
    r.app->setSubNyquistShutter();
    EXPECT_STREQ(r.speed->selectionSTR(), "1/250");
    EXPECT_EQ(r.check(), "");
    test_cells::sel(r.app, "P_SCAN_TYPE", 1);
    r.speed->selectionIndex(0);
    EXPECT_EQ(r.check(), "") << "not a sub-Nyquist scan";
  }
  {
    ShutterRig r(13, 1200);  // 1/1200 x 3 wanted: only "1/2000" is still offered
    r.app->setShutterSpeedSelections();
    test_cells::sel(r.app, "P_SCAN_TYPE", 5);
    EXPECT_EQ(r.labels(), "OFF,1/2000");
    EXPECT_EQ(r.check(), " Shutter Speed must be set to 1/2000 for the current sub-nyquist scan. ");
  }
  {
    ShutterRig r(20, 30);
    r.manual->maxNumber(1000);
    test_cells::sel(r.app, "P_SCAN_TYPE", 5);  // 3X Bipolar
    EXPECT_NEAR(r.app->getSubNyquistManualShutter(), 1000.0 / 3, 1e-9);
    r.manual->number(334);
    EXPECT_EQ(r.check(), "");
    r.manual->number(335);
    EXPECT_EQ(r.check(), " Manual Shutter must be set to 333.333 for the current sub-nyquist scan. ");
    startupSettings.diagnosticsEnabled = 1;
    EXPECT_EQ(r.check(), "");
  }
}

namespace app_measure_records_test {

// The timed boxes the application asks of its host, "plain:" or "error:" before the text and the
// seconds after it.
struct TimedBoxHost : AppHost {
  TimedBoxHost() : previous(set_app_host(this)) {}
  ~TimedBoxHost() override { set_app_host(previous); }
  TimedBoxHost(const TimedBoxHost&) = delete;
  TimedBoxHost& operator=(const TimedBoxHost&) = delete;
  void messageArea(App*, const char*) override {}
  void confirmError(const char*) override {}
  void showFor(const char* text, double s) override { boxes.push_back("plain:" + std::string(text) + "@" + secs(s)); }
  void showErrorFor(const char* text, double s) override {
    boxes.push_back("error:" + std::string(text) + "@" + secs(s));
  }
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override {}
  static std::string secs(double s) { return std::to_string(s).substr(0, 3); }
  AppHost* previous;
  std::vector<std::string> boxes;
};

constexpr const char* kMismatch = " Manual Shutter must be set to 33.3333 for the current sub-nyquist scan. ";

// The times the program's own host put the box up and took it down, and with which presenter.
struct Presented {
  std::string kind;
  std::chrono::steady_clock::time_point up, down;
};
Presented* g_presented = nullptr;
int g_box = 0;
void* present(const char* kind, const char* text) {
  if (g_presented && std::string(text) == kMismatch) {
    g_presented->kind = kind;
    g_presented->up = std::chrono::steady_clock::now();
    return &g_box;
  }
  return nullptr;
}
void* present_plain(const char* text, double) { return present("plain", text); }
void* present_error(const char* text, double) { return present("error", text); }
void take_down(void* box) {
  if (g_presented && box == &g_box) g_presented->down = std::chrono::steady_clock::now();
}

}  // namespace app_measure_records_test

// A sub-Nyquist exposure that does not suit the scan, found after the user changed the scan type,
// is a fault to read: it comes in the error window for 2 seconds.
TEST(Shutter, AMismatchFoundAfterAChangeComesInTheErrorWindow) {
  using namespace app_measure_records_test;
  // A 3X scan wants a third of the manual shutter's largest value (100 / 3), below the cell's
  // least (50): the exposure cannot be made to suit the scan, and the user is told so.
  struct Rig {
    ShutterRig r{20, 30};
    SelPC* scan;
    Rig() : scan(static_cast<SelPC*>(r.app->valueCellWithIdent("P_SCAN_TYPE"))) {
      r.manual->minNumber(50)->maxNumber(100);
      r.manual->number(80);
      scan->addDependent(r.app);  // as the application's own cell tree has it
    }
    ~Rig() { scan->removeDependent(r.app); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
  };
  const std::string shown = "error:" + std::string(kMismatch) + "@2.0";
  {
    Rig g;
    TimedBoxHost host;
    g.scan->selectionKey(5);  // 3X Bipolar
    EXPECT_EQ(host.boxes, std::vector<std::string>{shown});
  }
  // The program's own host, with the presenters put in place for one change of scan type.
  auto presentedWith = [](int32_t interactive) {
    Rig g;
    const ts_dialog_services saved = dialog_services;
    const int32_t keep = interactiveMode;
    Presented seen;
    g_presented = &seen;
    dialog_services.showMessage = &present_plain;
    dialog_services.showErrorMessage = &present_error;
    dialog_services.removeMessage = &take_down;
    interactiveMode = interactive;
    g.scan->selectionKey(5);
    g_presented = nullptr;
    dialog_services = saved;
    interactiveMode = keep;
    return seen;
  };
  // The error window's presenter, and the box stays up its 2 seconds.
  const Presented seen = presentedWith(1);
  EXPECT_EQ(seen.kind, "error");
  EXPECT_GE(std::chrono::duration<double>(seen.down - seen.up).count(), 2.0);
  // With nobody at the screen (a script or a remote request runs) the host shows no box.
  EXPECT_EQ(presentedWith(0).kind, "");
}


// Each choice but the first needs a frame rate strictly below its bound: half a hertz under the
// bound offers it, the bound itself does not.
TEST(Shutter, EachSpeedNeedsARateBelowItsBound) {
  const struct {
    int camera;
    double rate;
    const char* labels;
  } cases[] = {
      {6, 359.5, "OFF,1/180,1/360,1/500"}, {6, 360, "OFF,1/360,1/500"},   {6, 499.5, "OFF,1/360,1/500"},
      {6, 500, "OFF,1/500"},               {6, 599.5, "OFF,1/500"},         {6, 600, "OFF"},
      {8, 124.5, "OFF,1/125,1/250,1/500"}, {8, 125, "OFF,1/250,1/500"},     {8, 249.5, "OFF,1/250,1/500"},
      {8, 250, "OFF,1/500"},               {8, 499.5, "OFF,1/500"},         {8, 500, "OFF"},
      {13, 124.5, "OFF,1/125,1/250,1/500,1/1000,1/2000"},
      {13, 125, "OFF,1/250,1/500,1/1000,1/2000"},
      {13, 249.5, "OFF,1/250,1/500,1/1000,1/2000"},
      {13, 250, "OFF,1/500,1/1000,1/2000"},
      {13, 299.5, "OFF,1/500,1/1000,1/2000"},
      {13, 300, "OFF,1/1000,1/2000"},
      {13, 999.5, "OFF,1/1000,1/2000"},
      {13, 1000, "OFF,1/2000"},
      {13, 1999.5, "OFF,1/2000"},
      {13, 2000, "OFF"},
  };
  for (const auto& c : cases) {
    ShutterRig r(c.camera, c.rate);
    r.app->setShutterSpeedSelections();
    EXPECT_EQ(r.labels(), c.labels) << c.camera << " at " << c.rate;
  }
  // The keys that go with the labels of camera 8, whose order runs against its keys.
  ShutterRig r(8, 100);
  r.app->setShutterSpeedSelections();
  for (const auto& [key, label] : {std::pair{12, "OFF"}, {8, "1/125"}, {4, "1/250"}, {0, "1/500"}}) {
    r.speed->selectionKey(key);
    EXPECT_STREQ(r.speed->selectionSTR(), label) << key;
  }
}

// The undersampling factor of each sub-Nyquist scan divides the manual shutter's maximum; an
// ordinary scan leaves it whole.
TEST(Shutter, SubNyquistFactorsByScanType) {
  ShutterRig r(20, 30);
  r.manual->maxNumber(990);
  for (const auto& [key, factor] : {std::pair{1, 1}, {5, 3}, {9, 5}, {17, 7}, {33, 9}, {65, 11}}) {
    test_cells::sel(r.app, "P_SCAN_TYPE", key);
    EXPECT_DOUBLE_EQ(r.app->getSubNyquistManualShutter(), 990.0 / factor) << key;
  }
}

// The label nearest the wanted exposure: the frame rate truncated before it is multiplied, the
// earlier of two equally near, "1/0" and labels without "1/" passed over; with none of those the
// saved choice or "OFF", and the second message when that label is not offered.
TEST(Shutter, NearestSubNyquistLabel) {
  auto nearest = [](double rate, std::initializer_list<const char*> labels) {
    ShutterRig r(13, rate);
    r.speed->clear();
    int32_t key = 0;
    for (const char* l : labels) r.speed->addKeyLabelSTR(key++, l);
    test_cells::sel(r.app, "P_SCAN_TYPE", 9);  // 5X
    rt::CharString* got = r.app->getSubNyquistShutterSpeedSTR();
    std::string s = got->str();
    got->free();
    return s;
  };
  EXPECT_EQ(nearest(60.9, {"1/302", "1/304"}), "1/302") << "60.9 Hz counts as 60: 1/300 wanted";
  EXPECT_EQ(nearest(60, {"1/200", "1/400"}), "1/200") << "a tie goes to the earlier";
  EXPECT_EQ(nearest(60, {"1/0", "2/300", "1/900"}), "1/900");
  EXPECT_EQ(nearest(60, {"OFF", "None"}), "OFF");
  ShutterRig r(13, 60);
  r.speed->clear()->addKeyLabelSTR(0, "None");
  r.speed->selectionIndex(0);
  test_cells::sel(r.app, "P_SCAN_TYPE", 5);
  EXPECT_EQ(r.check(), " The proper Shutter Speed value (OFF) is not \n available for the current sub-nyquist scan. ");
}

// The user's value is kept in one slot for ordinary scans and in another for sub-Nyquist scans;
// a rebuild first saves the current choice when its slot holds none.
TEST(Shutter, OrdinaryAndSubNyquistScansKeepTheirOwnChoice) {
  ShutterRig r(13, 120);
  r.app->setShutterSpeedSelections();
  EXPECT_EQ(r.app->getSavedShutterSpeed(), HUGE_VAL) << "nothing saved at creation";
  r.speed->selectionKey(3);  // 1/500, not yet saved: the rebuild keeps it
  r.app->setShutterSpeedSelections();
  EXPECT_STREQ(r.speed->selectionSTR(), "1/500");
  EXPECT_EQ(r.app->getSavedShutterSpeed(), 3);
  test_cells::sel(r.app, "P_SCAN_TYPE", 9);  // 5X Bipolar
  r.speed->selectionKey(2);
  r.app->saveShutterSpeed();
  EXPECT_EQ(r.app->getSavedShutterSpeed(), 2);
  test_cells::sel(r.app, "P_SCAN_TYPE", 1);
  EXPECT_EQ(r.app->getSavedShutterSpeed(), 3) << "the ordinary slot is the user's own";
  test_cells::sel(r.app, "P_SCAN_TYPE", 65);
  EXPECT_EQ(r.app->getSavedShutterSpeed(), 2) << "every sub-Nyquist scan shares one slot";
}

// The chosen speed reaches the system record and the board's set-up only with a frame grabber; a
// set-up that fails is written to the log. Without a system record the manual shutter runs from
// 0 to 100. A camera with neither a speed list nor a manual shutter takes the first speed and the
// full manual time for a sub-Nyquist scan. The nearest label is answered in at most 7 characters,
// and without a "1/" label the saved choice's label.
TEST(Shutter, SettingsReachTheCameraAndTheirFallbacks) {
  {
    ShutterRig r(13, 120);
    r.app->setShutterSpeedSelections();
    r.speed->selectionKey(4);
    r.si.shutterSel = -1;
    r.app->setShutterSpeed();
    EXPECT_EQ(r.si.shutterSel, -1) << "no frame grabber";
    r.si.frameGrabberType = 1;
    CapturePrintf cap;
    r.app->setShutterSpeed();
    EXPECT_EQ(r.si.shutterSel, 4);
    EXPECT_NE(cap.text().find("Error setting the shutter speed: "), std::string::npos) << cap.text();
  }
  {
    App2* app = rt::make<App2>();
    auto* manual = rt::make<NumPC>();
    manual->identSTR("P_MANUAL_SHUTTER");
    app->addParam(manual);
    app->setManualShutterRange();
    EXPECT_EQ(manual->minNumber(), 0);
    EXPECT_EQ(manual->maxNumber(), 100);
    app->free();
  }
  {
    ShutterRig r(0, 60);
    r.speed->clear()->addKeyLabelSTR(0, "None")->addKeyLabelSTR(1, "Other");
    r.speed->selectionIndex(1);
    r.manual->maxNumber(50);
    r.manual->number(10);
    test_cells::sel(r.app, "P_SCAN_TYPE", 5);
    r.app->setSubNyquistShutter();
    EXPECT_EQ(r.speed->selectionIndex(), 0);
    EXPECT_EQ(r.manual->number(), 50);
  }
  {
    ShutterRig r(13, 60);
    r.speed->clear()->addKeyLabelSTR(0, "1/3000000")->addKeyLabelSTR(1, "OFF");
    test_cells::sel(r.app, "P_SCAN_TYPE", 9);
    rt::CharString* got = r.app->getSubNyquistShutterSpeedSTR();
    EXPECT_STREQ(got->str(), "1/30000");
    got->free();
    r.speed->clear()->addKeyLabelSTR(0, "None")->addKeyLabelSTR(1, "Slow");
    r.speed->selectionKey(1);
    r.app->saveShutterSpeed();
    got = r.app->getSubNyquistShutterSpeedSTR();
    EXPECT_STREQ(got->str(), "Slow");
    got->free();
  }
}

// Camera 25's manual shutter runs from 1 to 100; a saved time outside the range comes back at its
// nearer end, nothing saved at the maximum.
TEST(Shutter, ManualShutterRangeClampsTheSavedTime) {
  const struct {
    double saved;  // HUGE_VAL: none
    double want;
  } cases[] = {{HUGE_VAL, 100}, {0.5, 1}, {1, 1}, {40, 40}, {100, 100}, {150, 100}};
  for (const auto& c : cases) {
    ShutterRig r(25, 30);
    if (c.saved < HUGE_VAL) {
      r.manual->number(c.saved);
      r.app->saveShutterSpeed();
    }
    r.app->setManualShutterRange();
    EXPECT_EQ(r.manual->minNumber(), 1);
    EXPECT_EQ(r.manual->maxNumber(), 100);
    EXPECT_EQ(r.manual->number(), c.want) << c.saved;
  }
}

// A measurement whose exposure does not suit its sub-Nyquist scan stops before it acquires. Taking
// the instrument, the application gives the cell the camera's range (1 to 100 for this camera)
// and its value within it: full exposure, three times what a 3X scan allows.
TEST(Measure, SubNyquistMismatchStopsTheMeasurement) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  auto* manual = rt::make<NumPC>();
  manual->identSTR("P_MANUAL_SHUTTER");
  manual->maxNumber(1000);
  manual->number(1000);
  r.app->addParam(manual);
  r.sel("P_SCAN_TYPE", 5);
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_STREQ(r.app->errorMessageSTR(), " Manual Shutter must be set to 33.3333 for the current sub-nyquist scan. ");
  EXPECT_FALSE(r.app->dataValid());
}

// The checks before a measurement on instrument records of each kind, in their order; a quiet run
// skips the self test. The record's self test here is the program's stand-in, which refuses every
// board: the refusal is the test's, and it marks the instrument off.
TEST(PreAcquisitionChecks, AnswerTheFirstReasonNotToMeasure) {
  struct Case {
    const char* name;
    int board;
    int32_t instOn, focusLocked, rampMux, largeAp;
    uint32_t diag;
    int32_t quiet;
    int32_t want;
    bool stillOn;
  } cases[] = {
      {"no board", 0, 1, 0, 0, 0, 0, 0, 781, true},
      {"no board, synthetic data", 0, 1, 0, 0, 0, 0x800, 0, 0, true},
      {"large aperture missing", 0, 1, 0, 1, 0, 0x800, 0, 803, true},
      {"large aperture present", 0, 1, 0, 1, 1, 0x800, 0, 0, true},
      {"power off", 1, 0, 0, 0, 0, 0, 0, 605, false},
      {"focus lock off", 6, 1, 0, 0, 0, 0, 0, 519, true},
      {"focus lock on, quiet", 6, 1, 1, 0, 0, 0, 1, 0, true},
      {"self test refuses", 1, 1, 0, 0, 0, 0, 0, errorNumToMessage(ERR_WRONG_INSTR_BOARD), false},
      {"quiet skips the self test", 1, 1, 0, 0, 0, 0, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShutterRig r(20, 30);
    inst_reset_sequences();
    r.si.board_type = c.board, r.si.instOn = int8_t(c.instOn), r.si.focusLocked = uint8_t(c.focusLocked);
    r.si.rampMux = c.rampMux, r.si.largeApAvail = uint8_t(c.largeAp);
    startupSettings.diagnosticOptions = c.diag;
    App2::quietFlag = c.quiet;
    uint8_t joy = 0, report = 0, wand = 0;
    EXPECT_EQ(r.app->checkInstBeforeAcq(&joy, &report, &wand), c.want);
    EXPECT_EQ(r.si.instOn != 0, c.stillOn);
    EXPECT_EQ(joy + report + wand, 0) << "no motion controller and no wand: nothing pushed";
    App2::quietFlag = 0;
  }
  // No interferometer hardware: nothing to check.
  ShutterRig r(20, 30);
  r.app->instrHardware(nullptr);
  uint8_t joy = 0, report = 0, wand = 0;
  EXPECT_EQ(r.app->checkInstBeforeAcq(&joy, &report, &wand), 0);
}

// On a tuning system with a wave monitor the monitor's status is asked before a measurement: an
// uncalibrated monitor or one whose laser is off stops it before anything is grabbed, with the
// message of the monitor's error; a quiet run does not ask.
TEST(PreAcquisitionChecks, TheWaveMonitorMustBeCalibratedWithItsLaserOn) {
  CapturePrintf cap;
  const struct {
    const char* name;
    uint32_t flags;
    int err;
  } cases[] = {
      {"laser off", 0x20000001, ERR_HW_FAIL},
      {"not calibrated", 0x20008000, ERR_WM_INST_NOT_CALIBRATED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    SimWaveMonitor board;
    board.world = &r.world;
    board.status_flags = c.flags;
    SimBoardPort port(&board, nullptr);
    r.si->wmLink = -1;
    ASSERT_EQ(wm_comm_open_fd(&r.si->wmLink, port.slave_path().c_str()), 0);
    r.si->system_type = 19;
    r.app->measure();
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(r.app->errorNum(), errorNumToMessage(c.err)) << cap.text();
    EXPECT_FALSE(r.app->dataValid());
    EXPECT_TRUE(r.app->iterations.empty()) << "nothing measured";
    EXPECT_NE(std::find(board.commands.begin(), board.commands.end(), "MS?"), board.commands.end());
    userAbortFlag = 0;
    board.commands.clear();
    uint8_t joy = 0, report = 0, wand = 0;
    App2::quietFlag = 1;
    EXPECT_EQ(r.app->checkInstBeforeAcq(&joy, &report, &wand), 0);
    App2::quietFlag = 0;
    EXPECT_TRUE(board.commands.empty());
    (void)wm_comm_close(&r.si->wmLink);
  }
}

// The self test before a manager's own acquisition, and the member values from its record.
TEST(AcquisitionRecords, SelfTestAndMemberValuesForOtherCallers) {
  ShutterRig r(20, 30);
  inst_reset_sequences();
  EXPECT_EQ(r.app->prepareInstrumentForAcquire(nullptr), 614);
  r.si.board_type = 0;
  EXPECT_EQ(r.app->prepareInstrumentForAcquire(&r.si), 0) << "nothing to test without a board";
  r.si.rampMux = 1;
  EXPECT_EQ(r.app->prepareInstrumentForAcquire(&r.si), 803);
  r.si.rampMux = 0, r.si.board_type = 1, r.si.instOn = 1;
  // While a remote client's command runs the self test is left out (it would fail here).
  tra_set_executing(true);
  EXPECT_EQ(r.app->prepareInstrumentForAcquire(&r.si), 0);
  tra_set_executing(false);
  EXPECT_EQ(r.si.instOn, 1);
  EXPECT_EQ(r.app->prepareInstrumentForAcquire(&r.si), errorNumToMessage(ERR_WRONG_INSTR_BOARD));
  EXPECT_EQ(r.si.instOn, 0) << "a failed self test marks the instrument off";
  EXPECT_EQ(r.app->prepareInstrumentForAcquire(&r.si), 605);

  acqParms ap{};
  ap.wavelen_sel[0] = 2;
  ap.wavelength_in[2] = 600e-9f;
  ap.intf_scale_factor = 0.5, ap.lateral_res = 2.2e-6, ap.measurement_id = 17, ap.rem_fringes = 1;
  {
    CapturePrintf cap;
    EXPECT_EQ(r.app->setMemberVarsFromAcqParms(&ap), 23) << "not filled";
    EXPECT_NE(cap.text().find("masterModel acqParms structure not set"), std::string::npos) << cap.text();
  }
  ap.valid = 1;
  EXPECT_EQ(r.app->setMemberVarsFromAcqParms(&ap), 0);
  EXPECT_FLOAT_EQ(float(r.app->acqContext().waveIn), 600e-9f);
  EXPECT_EQ(r.app->acqContext().intfScaleFactor, 0.5);
  EXPECT_EQ(r.app->acqContext().lateralRes, 2.2e-6);
  EXPECT_EQ(r.app->measurementId(), 17);
  EXPECT_EQ(r.app->removeFringes(), 1);
}

// The records filled for a caller that acquires by itself: options 0 clears and marks filled
// (even without a calibrator); each option bit adds its group and no other; the refusals leave
// the record unfilled; the hardware record follows the filled one.
TEST(AcquisitionRecords, OptionBitsFillTheirGroups) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.sel("P_AUTO_FOCUS_MODE", 2);
  r.sel("P_AUTO_CENTER_MODE", 3);
  r.on("P_FOCUS");
  r.sel("P_FOCUS_ACTION", 1);
  r.sel("P_FOCUS_MODE", 2);
  r.num("P_FOCUS_OFFSET", 1.5);
  acqParms ap{};
  ap.acq_mode = 5;
  ap.focus = 1;
  r.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, nullptr, 0), 0);
  EXPECT_EQ(ap.valid, 1);
  EXPECT_EQ(ap.acq_mode, 0);
  EXPECT_EQ(ap.focus, 0);
  EXPECT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 1), 788);
  EXPECT_EQ(ap.valid, 0);
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
  struct Row {
    uint32_t options;
    int32_t focusMode, center;
    uint8_t focus;
    int32_t focusModeStored;
  } rows[] = {{0x1, 0, 0, 0, 0}, {0x2, 2, 0, 0, 0}, {0x4, 0, 3, 0, 0}, {0x8, 0, 0, 1, 1}, {0x10, 0, 0, 1, 1},
              {0x1E, 2, 3, 1, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options);
    ap = acqParms{};
    ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, row.options), 0) << cap.text();
    EXPECT_EQ(ap.valid, 1);
    EXPECT_EQ(ap.auto_focus_mode, row.focusMode);
    EXPECT_EQ(ap.auto_center, row.center);
    EXPECT_EQ(ap.auto_focus_mode_on, row.focusMode != 0) << "the mode's flag goes with its key";
    EXPECT_EQ(ap.auto_center_on, row.center != 0) << "the centring's flag goes with its key";
    EXPECT_EQ(ap.focus, row.focus);
    EXPECT_EQ(ap.focus_mode, row.focusModeStored) << "mode 2 is stored as 1";
    EXPECT_EQ(ap.focus_offset, row.focus ? 1.5 : 0);
    // Always: the phase ramp, wavelength 1 from the single wavelength cell, the lateral
    // resolution in millimetres, the numerical aperture of f/2.5.
    EXPECT_GE(ap.ramp_index, 0);
    EXPECT_EQ(ap.wavelen_sel[0], 1);
    EXPECT_FLOAT_EQ(ap.wavelength_in[1], float(r.world.wavelength));
    EXPECT_EQ(ap.wavelength_in[0], 0.0f) << "slot 0 is never written";
    EXPECT_DOUBLE_EQ(ap.lateral_res, 2.2e-3);
    EXPECT_DOUBLE_EQ(ap.numeric_aperture, 0.2);
  }
  // The focus scan gets the intensity map when a centring on it follows the focus.
  r.sel("P_AUTO_CENTER_MODE", 2);
  ap = acqParms{};
  ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 0x4 | 0x8), 0) << cap.text();
  EXPECT_EQ(ap.scan_focus_inten_mat, r.app->measurement().scanFocusIntenMatPtr());
  ap = acqParms{};
  ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 0x4), 0) << cap.text();
  EXPECT_EQ(ap.scan_focus_inten_mat, nullptr) << "no focus, no focus scan";
  r.sel("P_AUTO_CENTER_MODE", 3);
  // Without the system record the fill is refused, and the record a good fill had marked is
  // marked unfilled again.
  ASSERT_EQ(ap.valid, 1);
  EXPECT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, nullptr, 1), 614);
  EXPECT_EQ(ap.valid, 0) << "a refused fill leaves the record unfilled";
  struct Refusal {
    const char* name;
    std::function<void()> inject, undo;
    uint32_t options;
    int32_t msg;
  } refusals[] = {
      {"no objective", [&] { r.cal->obliquityValue = 0; }, [&] { r.cal->obliquityValue = 1; }, 1, 813},
      {"no ramp", [&] { r.si->rampCount = 0; }, [] {}, 1, 819},
      {"no distortion calibration", [&] { r.on("P_SPH_DISTORTION_CORRECTION"); },
       [&] { r.on("P_SPH_DISTORTION_CORRECTION", false); }, 0x20, 1036},
  };
  const int32_t rampCount = r.si->rampCount;
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.name);
    c.inject();
    EXPECT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, c.options), c.msg);
    EXPECT_EQ(ap.valid, 0);
    c.undo();
    r.si->rampCount = rampCount;
  }
  // The log names what the missing phase ramp was looked for with.
  EXPECT_TRUE(std::regex_search(cap.text(), std::regex("No phase ramp data for nBuckets=[0-9]+  rampMux=-?[0-9]+  "
                                                       "cameraRate=[-+.0-9e]+  grabSkip=-?[0-9]+\n")))
      << cap.text();
  // The refusals as the user reads them.
  for (const auto& [msg, text] : {std::pair{788, " No lateral calibrator. "}, {813, " No objective selected. "},
                                  {1036, " SDC Calibration invalid. "}, {1037, " Invalid SDC part radius. "},
                                  {803, " There is no large aperture PZT drive. "},
                                  {519, " Focus Lock control must be On to measure. "},
                                  {605, " Instrument power off or hardware problem. \n Make sure that the instrument power "
                                        "is on. \n Then try clicking the Reset button. "}})
    EXPECT_STREQ(messageText(msg), text) << msg;

  acParms ac{};
  EXPECT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, r.si), 614) << "an unfilled record";
  ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 1), 0);
  ASSERT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, r.si), 0) << cap.text();
  EXPECT_EQ(ac.n_buckets, r.si->rampTable[ap.ramp_index].hdr.nBuckets);
  EXPECT_EQ(ac.sfac_limit, 3);
  EXPECT_EQ(ac.min_mod, int(0.01 * 5 * 4095)) << "5 % of the 12-bit camera's full scale";
  EXPECT_EQ(ac.ramp_gain, default_gain(r.si));
  EXPECT_EQ(ac.do_avg, 1);
  {
    // The gain range a wave-monitor system's control offers (to 65535) reaches the record whole.
    auto* gain = static_cast<NumPC*>(r.app->valueCellWithIdent("P_RAMP_GAIN"));
    ASSERT_NE(gain, nullptr);
    const double most = gain->maxNumber();
    gain->maxNumber(65535);
    for (int32_t g : {32768, 40000, 65535}) {
      SCOPED_TRACE(g);
      r.num("P_RAMP_GAIN", g);
      ac = acParms{};
      ASSERT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, r.si), 0) << cap.text();
      EXPECT_EQ(ac.ramp_gain, g);
    }
    gain->maxNumber(most);
    r.num("P_RAMP_GAIN", default_gain(r.si));
  }
  r.sel("P_ACQUISITION_MODE", 3);
  ac = acParms{};
  ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 1), 0);
  EXPECT_EQ(ap.phase_processing, 0);
  EXPECT_EQ(ap.ramp_index, -1);
  ASSERT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, r.si), 0);
  EXPECT_EQ(ac.n_buckets, 1);
  EXPECT_EQ(ac.min_mod, 0) << "no modulation threshold without phase";
  // The smallest modulation percentage still asks for one count; the system-error file name keeps
  // its first 27 characters.
  r.sel("P_ACQUISITION_MODE", 0);
  r.num("P_MIN_MOD_PCT", 0.001);
  r.on("P_SUB_SYS_ERR");
  const std::string forty(40, 'n');
  r.text("P_SYS_ERR_FILE", forty.c_str());
  ac = acParms{};
  ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 1), 0) << cap.text();
  EXPECT_EQ(std::string(ap.sys_err_file_name), forty.substr(0, 27));
  ASSERT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, r.si), 0) << cap.text();
  EXPECT_EQ(ac.min_mod, 1);
  r.on("P_SUB_SYS_ERR", false);
}

// The gain control of a grab ("P_AGC") sets the light level, so the hardware record asks for it
// only on the instruments whose light level can be set, board by board as the instrument tables
// give them (the VKTR, RQI, Tarn and HLF boards; the CAN board with its LED light or with the ND
// wheel it focuses with; the board-less systems but one), and not on those that control their
// light automatically themselves (the RQI board, the CAN board with an ND wheel), nor for a
// wavelength-tuning scan (FTPSI), which has no phase ramp for it.
TEST(AcquisitionRecords, TheGainControlIsAskedOnlyWhereTheLightLevelCanBeSet) {
  ShutterRig r(20, 30);
  test_cells::on(r.app, "P_AGC");
  const struct {
    int board, system, lightType, focusNdw;
    int8_t swLlc;
    int32_t mode = 3;
  } rows[] = {{0, 6, 0, 0, 0},  {1, 6, 0, 0, 1},  {2, 6, 0, 0, 0},  {3, 6, 0, 0, 0},  {4, 6, 0, 0, 0},
              {5, 14, 0, 0, 1}, {6, 6, 0, 0, 1},  {7, 11, 0, 0, 0}, {8, 6, 5, 0, 1},  {8, 6, 0, 0, 0},
              {8, 23, 0, 1, 0}, {8, 23, 5, 0, 0}, {9, 6, 0, 0, 1},  {9, 21, 0, 0, 0}, {1, 19, 0, 0, 0, 7},
              {1, 6, 0, 0, 1, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "board " << row.board << ", system " << row.system << ", light "
                                    << row.lightType << ", focus ND wheel " << row.focusNdw << ", mode " << row.mode);
    r.si.board_type = row.board, r.si.system_type = row.system;
    r.si.lightType = row.lightType, r.si.useFocusNdw = row.focusNdw;
    acqParms ap{};
    ap.valid = 1;
    ap.acq_mode = row.mode;
    acParms ac{};
    ASSERT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, &r.si), 0);
    EXPECT_EQ(ac.sw_llc, row.swLlc);
  }
}

// The application's own record, which the analysis and the focus and tilt procedures read: options
// 0 clears it unfilled; a fill leaves the data-file fields (texts, light level, system error, Snap
// Fringe, switches, setup type) and the scan's ramp as they were, keeps the masks without a mask
// editor, takes the least count of an averaged phase from its percentage and the remove-fringes
// state of the last acquisition, reads the centring key without its flag, and switches focus and
// tilt as the options and the tilt's cell say.
TEST(AcquisitionRecords, TheApplicationsOwnRecordKeepsWhatItDoesNotFill) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  ap->valid = 1, ap->acq_mode = 5;
  EXPECT_EQ(r.app->setAcqParms(r.si, 0), 0);
  EXPECT_EQ(ap->valid, 0) << "cleared, not filled";
  EXPECT_EQ(ap->acq_mode, 0);

  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
  static mask kept{};
  static const char* const kText = "kept";
  auto preset = [&] {
    *ap = acqParms{};
    ap->fda_noise_thresh = -7, ap->phase_mod_correction = -7, ap->rem_surf_key = -7, ap->rem_surf_fit = -7;
    ap->sub_sys_err = -7, ap->snap_sub = -7, ap->light_level_value = -7, ap->camera_max_count = -7;
    ap->intens_avg_cnt = -7, ap->codev_type = -7, ap->measurement_id = -7, ap->f_number = -7;
    ap->numeric_aperture = -7, ap->dmi_avg = -7, ap->instr_switches[0] = ap->instr_switches[1] = -7;
    ap->setup_type = -7, ap->comment = ap->obj_name = ap->part_name = ap->oper_id = kText;
    ap->ref_mask = ap->test_mask = ap->acq_mask = &kept;
    ap->auto_center_on = -7, ap->phase_avg_min_n = 9, ap->wavelength_in[0] = 5e-7f;
    ap->scan_type = -7, ap->ramp_index = -7, ap->ramp_slope = -7;
  };
  r.sel("P_CODEV_TYPE", 2);
  r.num("P_MEASUREMENT_ID", 12);
  r.num("P_F_NUMBER", 2.5);
  r.on("P_SUB_SYS_ERR");
  r.on("P_REMOVE_FRINGES", false);
  r.app->removeFringes(1);
  r.sel("P_AUTO_CENTER_MODE", 3);
  r.sel("P_AUTO_FOCUS_MODE", 2);
  r.on("P_AUTO_TILT", false);
  preset();
  ASSERT_EQ(r.app->setAcqParms(r.si, 0x8), 0) << cap.text();
  EXPECT_EQ(ap->valid, 1);
  for (const auto& [name, value] :
       {std::pair{"fda_noise_thresh", ap->fda_noise_thresh}, {"phase_mod_correction", double(ap->phase_mod_correction)},
        {"rem_surf_key", double(ap->rem_surf_key)}, {"rem_surf_fit", double(ap->rem_surf_fit)},
        {"sub_sys_err", double(ap->sub_sys_err)}, {"snap_sub", double(ap->snap_sub)},
        {"light_level_value", ap->light_level_value}, {"camera_max_count", ap->camera_max_count},
        {"intens_avg_cnt", double(ap->intens_avg_cnt)}, {"codev_type", double(ap->codev_type)},
        {"measurement_id", double(ap->measurement_id)}, {"f_number", ap->f_number},
        {"numeric_aperture", ap->numeric_aperture}, {"dmi_avg", double(ap->dmi_avg)},
        {"instr_switches", double(ap->instr_switches[0] + ap->instr_switches[1]) / 2},
        {"setup_type", double(ap->setup_type)}, {"auto_center_on", double(ap->auto_center_on)}})
    EXPECT_EQ(value, -7) << name;
  for (const char* t : {ap->comment, ap->obj_name, ap->part_name, ap->oper_id}) EXPECT_EQ(t, kText);
  EXPECT_EQ(ap->ref_mask, &kept);
  EXPECT_EQ(ap->test_mask, &kept);
  EXPECT_EQ(ap->acq_mask, &kept) << "no mask editor: the masks as they were";
  EXPECT_EQ(ap->scan_type, -7);
  EXPECT_EQ(ap->rem_fringes, 1) << "the last acquisition's, not the cell's";
  EXPECT_EQ(ap->auto_center, 3);
  EXPECT_EQ(ap->auto_focus_mode, 2);
  EXPECT_EQ(ap->auto_focus_mode_on, 1);
  EXPECT_EQ(ap->focus, 1);
  EXPECT_EQ(ap->auto_tilt, 0) << "the tilt's cell";
  EXPECT_EQ(ap->focus_adjustment, HUGE_VAL);
  EXPECT_EQ(ap->pitch_adjustment, HUGE_VAL);
  EXPECT_EQ(ap->roll_adjustment, HUGE_VAL);
  EXPECT_DOUBLE_EQ(ap->lateral_res, 2.2e-3);
  EXPECT_FLOAT_EQ(ap->wavelength_in[1], float(r.world.wavelength));
  EXPECT_EQ(ap->wavelength_in[0], 5e-7f) << "slot 0 is the acquisition's";
  EXPECT_GE(ap->ramp_index, 0) << "the phase ramp";
  r.on("P_SUB_SYS_ERR", false);

  // The least number of averaged phases: a share of the count, rounded, at least 1, and left as
  // it was without averaging.
  const struct {
    double count, pct;
    int16_t least;
  } averages[] = {{1, 25, 9}, {10, 25, 3}, {3, 5, 1}, {8, 50, 4}, {7, 50, 4}};
  for (const auto& a : averages) {
    SCOPED_TRACE(testing::Message() << a.count << " at " << a.pct << " %");
    r.num("P_PHASE_AVG_CNT", a.count);
    r.num("P_PHASE_AVG_MIN_N_PCT", a.pct);
    preset();
    ASSERT_EQ(r.app->setAcqParms(r.si, 0x10), 0) << cap.text();
    EXPECT_EQ(ap->phase_avg_min_n, a.least);
    EXPECT_EQ(ap->auto_tilt, 1);
    EXPECT_EQ(ap->focus, 0) << "kept";
  }
  r.num("P_PHASE_AVG_CNT", 1);

  // A scan's record: only its discrimination and hardware switch, without the scan-length cell the
  // other callers' records need.
  r.sel("P_ACQUISITION_MODE", 2);
  r.sel("P_DISCR_MODE", 2);
  r.on("P_HARDWARE_ACQUIRE");
  preset();
  ASSERT_EQ(r.app->valueCellWithIdent("P_SCAN_LENGTH"), nullptr);
  ASSERT_EQ(r.app->setAcqParms(r.si, 0x10), 0) << cap.text();
  EXPECT_EQ(ap->discr_mode, 2);
  EXPECT_EQ(ap->hardware_acquire, 1);
  EXPECT_EQ(ap->ramp_index, -7);
  EXPECT_EQ(ap->ramp_slope, -7);
  r.sel("P_ACQUISITION_MODE", 0);

  // The spherical distortion correction, on by its cell or by option 0x20, stands in for the
  // lateral resolution, also where there is no lateral calibration.
  r.cal->resolutionValue = 0;
  r.num("P_PART_RADIUS", -1);
  const struct {
    const char* name;
    bool cell, validCal;
    double radius;
    uint32_t options;
    int32_t msg;
  } corrections[] = {{"by the cell", true, true, 5, 0x8, 0},
                     {"by the option", false, true, 5, 0x8 | 0x20, 0},
                     {"no calibration", true, false, 5, 0x8, 1036},
                     {"a negative radius", true, true, -1, 0x8, 1037},
                     {"neither: tilt without a resolution", false, true, 5, 0x10, 679}};
  for (const auto& c : corrections) {
    SCOPED_TRACE(c.name);
    r.on("P_SPH_DISTORTION_CORRECTION", c.cell);
    r.cal->sdc = acqSdcCal{};
    r.cal->sdc.valid = c.validCal ? 1 : 0;
    r.cal->sdc.sdc_center_x = 12.5;
    r.num("P_PART_RADIUS", c.radius);
    preset();
    ap->lateral_res = 3;
    EXPECT_EQ(r.app->setAcqParms(r.si, c.options), c.msg);
    EXPECT_EQ(ap->valid, c.msg == 0);
    if (c.msg == 0) {
      EXPECT_EQ(ap->sdc, 1);
      EXPECT_EQ(ap->sdc_cal.sdc_center_x, 12.5);
      EXPECT_EQ(ap->sdc_part_radius, 5);
      EXPECT_EQ(ap->lateral_res, 0);
    }
  }
  r.on("P_SPH_DISTORTION_CORRECTION", false);
  r.cal->resolutionValue = 2.2;
}

// The intensity frames averaged are the control's while the mode lets it be set (Intens), none
// in the Phase and Snap Fringe modes, whose control is disabled.
TEST(AcquisitionRecords, IntensityAverageFollowsItsControl) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  // The control of the applications with intensity averaging.
  NumPC* count = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), 0, nullptr);
  count->identSTR("P_INTENS_AVG_CNT");
  count->minNumber(0)->maxNumber(62);
  r.app->addParam(count);
  r.num("P_INTENS_AVG_CNT", 4);
  acqParms ap{};
  acParms ac{};
  for (const auto& [mode, count] : {std::pair{3, 4}, {0, 0}, {8, 0}}) {
    SCOPED_TRACE(mode);
    r.sel("P_ACQUISITION_MODE", mode);
    r.app->setIntensAvgCtrlStatus();
    ac = acParms{};
    ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 1), 0) << cap.text();
    EXPECT_EQ(ap.intens_avg_cnt, count);
    ASSERT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, r.si), 0) << cap.text();
    EXPECT_EQ(ac.avg_count, count);
  }
  // One frame is no average: the grab is told to average none.
  r.sel("P_ACQUISITION_MODE", 3);
  r.app->setIntensAvgCtrlStatus();
  r.num("P_INTENS_AVG_CNT", 1);
  ac = acParms{};
  ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 1), 0) << cap.text();
  EXPECT_EQ(ap.intens_avg_cnt, 1);
  ASSERT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, r.si), 0) << cap.text();
  EXPECT_EQ(ac.avg_count, 0);
}

// The camera's bad pixels go with every acquisition record the application fills while bad-pixel
// correction is in force: the mask of the present camera mode, its bad pixels outside; a mode the
// bad-pixel information has no block for is refused with its message, and without correction the
// record carries no bad-pixel mask.
TEST(AcquisitionRecords, TheBadPixelMaskOfTheModeGoesWithTheRecord) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  sysInfo* si = r.si;
  const int16_t bad[][2] = {{5, 7}, {0, 0}, {5, 7}};
  for (auto& p : si->calBadPixels) p[0] = p[1] = -1;
  for (size_t i = 0; i < 3; ++i) si->calBadPixels[i][0] = bad[i][0], si->calBadPixels[i][1] = bad[i][1];
  si->badPixelFileFlag = 0;
  ASSERT_EQ(cb_load_bad_pix_file(si), 0);
  ASSERT_EQ(si->badPixelFileFlag, 1);
  acqParms ap{};
  ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, si, 1), 0) << cap.text();
  acParms ac{};
  ASSERT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, si), 0) << cap.text();
  ASSERT_NE(ac.bpix_mask, nullptr);
  const mask& m = *ac.bpix_mask;
  const int w = si->acqWidth / std::max<int>(1, si->acqSubsample), h = si->acqHeight / std::max<int>(1, si->acqSubsample);
  ASSERT_EQ(m.window.width, w);
  ASSERT_EQ(m.window.height, h);
  int outside = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) outside += *mt_mask_elem(&m, int16_t(x), int16_t(y)) != m.bits;
  EXPECT_EQ(outside, 2);
  EXPECT_NE(*mt_mask_elem(&m, 5, 7), m.bits);
  EXPECT_NE(*mt_mask_elem(&m, 0, 0), m.bits);

  // Blocks as a bad-pixel file gives them are matched by mode: one recorded at another frame rate
  // does not describe the present mode.
  si->calBadPixels[0][0] = -1;
  static_cast<cbBadInfo*>(si->badPixelInfo)[0].grabRate += 1;
  ac = acParms{};
  EXPECT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, si), errorNumToMessage(ERR_PARAM_OUT_OF_RANGE));

  si->badPixelFileFlag = 0;
  ac = acParms{};
  ASSERT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, si), 0);
  EXPECT_EQ(ac.bpix_mask, nullptr);
  cb_free_bad_pixels(si);
}

// The Snap Fringe subtraction of a filled record: the chosen transmission sphere's records, as the
// start-up read them, only for the sphere correction in Snap Fringe mode and only when its file
// was read; otherwise no sphere and no records.
TEST(AcquisitionRecords, TheChosenSpheresRecordsAreHandedOnWhenRead) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  snapfringeSubtract* slots = sf_subtract_slots(r.si);
  ASSERT_NE(slots, nullptr);
  const struct {
    const char* name;
    int mode, sub, sphere;
    bool read;
    int32_t sphereKept;
    bool handed;
  } rows[] = {{"the sphere's file read", 8, 1, 3, true, 3, true},
              {"its file not read", 8, 1, 3, false, 0, false},
              {"the error file's correction", 8, 2, 3, true, 0, false},
              {"phase mode", 0, 1, 3, true, 0, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    slots->loaded[3] = row.read ? 1 : 0;
    r.sel("P_ACQUISITION_MODE", row.mode);
    r.sel("P_SNAP_FRINGE_SUB", row.sub);
    r.sel("P_SNAP_FRINGE_TRANS_SPHERE", row.sphere);
    acqParms ap{};
    ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 1), 0) << cap.text();
    EXPECT_EQ(ap.snap_trans_sphere, row.sphereKept);
    EXPECT_EQ(ap.snap_sub_zernikes, row.handed ? &slots->zernike[3] : nullptr);
    EXPECT_EQ(ap.snap_sub_attr, row.handed ? &slots->attr[3] : nullptr);
  }
  slots->loaded[3] = 0;
}

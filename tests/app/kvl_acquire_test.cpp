// The two-surface application's measurement as a user starts it: the refusals before any frame is
// taken, each reported once with the abort flag set and the analysis skipped, the scan modes the
// family does not take and a call without settings, and the single-surface answers to the slot
// questions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/wavelength_tuning/ftpsi.h"
#include "app/app_cell_values.h"
#include "app_build.h"
#include "applications/app_families.h"
#include "model/startup/diagnostic_options.h"
#include "applications/multi_surface/kvl_menu.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "masks/point_f.h"
#include "cells/diagnostics/pt_trace_dc.h"
#include "core/frame_queue.h"
#include "model/cells/param_cell.h"
#include "core/fs/config_dirs.h"
#include "core/errors.h"
#include "core/instrument_types.h"
#include "app/masks/kvl_mask_editor.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/board_link.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "model/cells/data_cell.h"
#include "runtime/ord_cltn.h"
#include "sim/sim_board.h"
#include "toolkit/controls/menu.h"
#include "sim/sim_wave_monitor.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

struct TwoSurf {
  Options options;
  App* made = build("KVLTwoSurfApp");
  KVLTwoSurfApp* app = dynamic_cast<KVLTwoSurfApp*>(made);
  TwoSurf() { userAbortFlag = 0; }
  ~TwoSurf() {
    if (made) made->free();
    userAbortFlag = 0;
  }
  TwoSurf(const TwoSurf&) = delete;
  TwoSurf& operator=(const TwoSurf&) = delete;
  void mode(int32_t key) {
    auto* m = dynamic_cast<SelPC*>(app->lookupCell("APP/P_CAPTURE/P_ACQUISITION_MODE"));
    ASSERT_NE(m, nullptr);
    m->selectionKey(key);
    ASSERT_EQ(m->selectionKey(), key);
  }
};

// A wavelength-tuning instrument whose wave monitor answers on a pseudo terminal.
struct Monitor {
  TempDir dir;
  SimClock clock;
  SimWaveMonitor board;
  SimBoardPort port{&board, &clock};
  sysInfo si{};
  void (*savedSleep)(int32_t) = inst_sleep_ms;
  InterfHw* hw = nullptr;
  Monitor() {
    setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
    tb_reset_config_dirs();
    inst_sleep_ms = &sim_board_sleep;
    si.valid = 1;
    si.system_type = 19;
    si.camera_rate = 60;
    si.wmLink = -1;
    EXPECT_EQ(wm_comm_open_fd(&si.wmLink, port.slave_path().c_str()), 0);
    hw = InterfHw::withSysInfo(nullptr, &si);
  }
  ~Monitor() {
    hw->free();
    EXPECT_EQ(wm_comm_close(&si.wmLink), 0);
    inst_sleep_ms = savedSleep;
    unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;
};

}  // namespace

TEST(KvlTwoSurfSlots, OneSurfaceMapInSlotZeroAndItsIntensity) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  EXPECT_STREQ(t.app->labelSTR(), "KVL Two Surface Application");
  ASSERT_NE(t.app->getAcqPreExtDataMgr(), nullptr) << "the application owns its frame store";
  auto* ap = static_cast<acqParms*>(t.app->acqParmsPtr());
  for (uint8_t phase : {uint8_t(1), uint8_t(0)}) {
    *ap = acqParms{};
    ap->valid = 1;
    ap->acq_mode = 7;
    ap->phase_processing = phase;
    // Not phase processed: the diagnostic option turns it off for this FTPSI scan.
    const auto options = startupSettings.diagnosticOptions;
    if (!phase) startupSettings.diagnosticOptions |= kDiagNoPhaseProcessing;
    for (int s = 0; s < kKvlSlots; ++s) {
      SCOPED_TRACE(s);
      EXPECT_EQ(t.app->acqCnMatRequiredAt(s), phase && s == 0);
      EXPECT_EQ(t.app->acqApplySysErrAt(s), phase && s == 0);
      EXPECT_EQ(t.app->acqCnMatResetAt(s), !phase);
      EXPECT_EQ(t.app->acqCnMatKeepValidAt(s), 0);
      EXPECT_EQ(t.app->acqAcMatKeepValidAt(s), 0);
      EXPECT_EQ(t.app->dfSurfTypeAt(s), 0);
      EXPECT_EQ(t.app->dfAcSurfTypeAt(s), 101);
    }
    startupSettings.diagnosticOptions = options;
  }
  EXPECT_EQ(t.app->getAcqAcMatIndex(), 0);
  *ap = acqParms{};
}

// The data-set menu as a window lists it: each line a path of titles, then what choosing it shows
// (the cell's label) or, for an opener, that it opens through the window's own selection.
void menu_outline(rt::OrdCltn* list, const std::string& prefix, rt::Object* window, std::vector<std::string>* out) {
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    auto* m = dynamic_cast<Menu*>(list->at(int(i)));
    ASSERT_NE(m, nullptr);
    const std::string path = prefix + m->str();
    auto* entry = dynamic_cast<Menu1*>(m);
    if (entry && m->selector() == rt::Sel(rt::sel<"menuSelection:">) && entry->dataObject() == window)
      out->push_back(path + " (opens)");
    else if (auto* cell = entry ? dynamic_cast<DataCell*>(entry->dataObject()) : nullptr)
      out->push_back(path + " -> " + cell->labelSTR());
    menu_outline(m->children(), path + "/", window, out);
  }
}

TEST(KvlTwoSurfMenus, TheDataSetMenuListsItsCellsUnderItsOwnTitles) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  rt::Object* window = t.app;  // any receiver: the entries carry it back
  rt::OrdCltn* list = t.app->dataSetMenu(rt::sel<"showDataSet:">, window);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> got;
  menu_outline(list, "", window, &got);
  // Outside diagnostics the point-trace submenu holds only the calibration pixel's trace.
  const std::vector<std::string> want = {
      "Intensity/Map -> Intensity Map",
      "Intensity/Profile -> Intensity Profile",
      "Intensity/Point Trace/Test Cal Pixel -> Test Calibration Pixel Trace",
      "Surface/Wavefront Test/Default ... (opens)",
      "Surface/Wavefront Test/Default .../Map -> Surface/Wavefront Map",
      "Surface/Wavefront Test/Default .../Profiles/Profile -> Surface/Wavefront Profile",
      "Surface/Wavefront Test/Default .../Profiles/Profile X -> Surface/Wavefront Profile X",
      "Surface/Wavefront Test/Default .../Profiles/Profile Y -> Surface/Wavefront Profile Y",
      "Surface/Wavefront Test/Default .../Slope Mag/Map -> Slope Mag Map",
      "Surface/Wavefront Test/Default .../Slope Mag/Profile -> Slope Mag Profile",
      "Surface/Wavefront Test/Default .../Slope X/Map -> Slope X Map",
      "Surface/Wavefront Test/Default .../Slope X/Profile -> Slope X Profile",
      "Surface/Wavefront Test/Default .../Slope Y/Map -> Slope Y Map",
      "Surface/Wavefront Test/Default .../Slope Y/Profile -> Slope Y Profile",
      "Surface/Wavefront Test/Default .../PSF/Map -> PSF Map",
      "Surface/Wavefront Test/Default .../MTF/Map -> MTF Map",
      "Surface/Wavefront Test/Default .../MTF/Profile -> MTF Profile",
      "Surface/Wavefront Test+Reference/Map -> Surface/Wavefront Map (T+R)",
      "Surface/Wavefront Test+Reference/Profiles/Profile -> Surface/Wavefront Profile (T+R)",
      "Surface/Wavefront Test+Reference/Profiles/Profile X -> Surface/Wavefront(T+R) Profile X",
      "Surface/Wavefront Test+Reference/Profiles/Profile Y -> Surface/Wavefront(T+R) Profile Y",
      "Surface/Wavefront 2 ... (opens)",
      "Surface/Wavefront 2 .../Map -> Surface/Wavefront Map 2",
      "Surface/Wavefront 2 .../Profiles/Profile -> Surface/Wavefront Profile 2",
      "Surface/Wavefront 2 .../Profiles/Profile X -> Surface/Wavefront(2) Profile X",
      "Surface/Wavefront 2 .../Profiles/Profile Y -> Surface/Wavefront(2) Profile Y",
      "Surface/Wavefront 3 ... (opens)",
      "Surface/Wavefront 3 .../Map -> Surface/Wavefront Map 3",
      "Surface/Wavefront 3 .../Profiles/Profile -> Surface/Wavefront Profile 3",
      "Surface/Wavefront 3 .../Profiles/Profile X -> Surface/Wavefront(3) Profile X",
      "Surface/Wavefront 3 .../Profiles/Profile Y -> Surface/Wavefront(3) Profile Y",
      "Surface/Wavefront 4 ... (opens)",
      "Surface/Wavefront 4 .../Map -> Surface/Wavefront Map 4",
      "Surface/Wavefront 4 .../Profiles/Profile -> Surface/Wavefront Profile 4",
      "Surface/Wavefront 4 .../Profiles/Profile X -> Surface/Wavefront(4) Profile X",
      "Surface/Wavefront 4 .../Profiles/Profile Y -> Surface/Wavefront(4) Profile 4 Y",
  };
  std::string listing;
  for (const std::string& line : got) listing += line + "\n";
  // The cells whose labels their own classes give are checked by being there at all.
  for (const char* extra : {"Intensity/Synthetic Fringes -> ", "Surface/Wavefront Test/Default .../Spectrum/Map -> ",
                            "Surface/Wavefront Test/Default .../Spectrum/Profile -> ", "ISO 10110-5 Results -> "})
    EXPECT_NE(listing.find(extra), std::string::npos) << extra << "\n" << listing;
  std::vector<std::string> named;
  for (const std::string& line : got)
    if (line.find("Synthetic Fringes") == std::string::npos && line.find("/Spectrum/") == std::string::npos &&
        line.rfind("ISO 10110-5 Results", 0) != 0)
      named.push_back(line);
  EXPECT_EQ(named, want) << listing;
  EXPECT_EQ(list->size(), 7u) << "seven top-level items without the DMI test and diagnostics";
  for (uint32_t i = 0; i < list->size(); ++i) list->at(int(i))->free();
  list->free();
}

// The markers file the settings name loads when the editor is made; one that cannot be loaded is
// reported with the file's path and the reason.
TEST(KvlTwoSurfMarkers, TheSettingsMarkersFileLoadsWithTheEditorOrIsReported) {
  TempDir dir;
  TempDir::write(dir / "m.clm", TempDir::read(std::string(TS_TEST_DATA) + "/fuzz/fuzz_mask_files/markers.clm"));
  const struct {
    const char* file;
    bool loaded;
    std::string error;
  } cases[] = {{"m.clm", true, ""},
               {"gone.clm", false, " Error loading cal markers file \n     " + (dir / "gone.clm") + " \n Cannot open file. "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TwoSurf t;
    ASSERT_NE(t.app, nullptr);
    app_cells::setState(t.app, "P_AUTO_LOAD_CAL_MARKERS", true);
    app_cells::setText(t.app, "P_CAL_MARKERS_DIR", dir.path().c_str());
    app_cells::setText(t.app, "P_CAL_MARKERS_FILE", c.file);
    t.app->errorNum(0);
    t.app->createMaskEditor();
    auto* editor = dynamic_cast<KVLMaskEditor*>(t.app->windows().maskEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->tstCalMarkerDefined(), c.loaded);
    EXPECT_EQ(editor->refCalMarkerDefined(), c.loaded);
    EXPECT_EQ(t.app->errorNum(), c.error.empty() ? 0 : -1);
    if (!c.error.empty()) {
      EXPECT_EQ(std::string(t.app->errorMessageSTR()), c.error);
    }
  }
}

// The test calibration marker as the user places it in camera rows, and the windows its pixels
// are gathered over: rows mirrored to the editor's and back, windows of every size left unclipped
// at the camera's edge, and the marker the scan cannot do without.
TEST(KvlTwoSurfMarkers, MarkersMirrorRowsAndMakeUnclippedWindows) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  t.app->camera() = cameraParams{1e-5f, 1e-5f, 640, 480};
  // The mode and marker window size a measurement's record carries.
  auto* ap = static_cast<acqParms*>(t.app->acqParmsPtr());
  *ap = acqParms{};
  ap->valid = 1;
  ap->acq_mode = 7;
  windowInfo w{5, 5, 9, 9};
  EXPECT_EQ(t.app->checkCalMarkers(), 547) << "an editor without markers";
  // The check made the editor, which loads the markers the application names.
  auto* editor = dynamic_cast<KVLMaskEditor*>(t.app->windows().maskEditor);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(t.app->checkCalMarkers(), 547);
  EXPECT_EQ(t.app->setTstCalGroupWindow(&w), 547);
  EXPECT_EQ(w.width, 0);
  EXPECT_EQ(w.height, 0);
  EXPECT_EQ(t.app->setRefCalGroupWindow(&w), 0) << "the reference marker is not required";
  // What the user is told when a required marker is missing.
  EXPECT_EQ(std::string(messageText(547)), " Test Calibration Marker is required. ");
  EXPECT_EQ(std::string(messageText(543)), " Reference Calibration Marker is required. ");
  ap->acq_mode = 3;
  EXPECT_EQ(t.app->checkCalMarkers(), 0) << "only a tuned scan needs the marker";
  ap->acq_mode = 7;

  auto* test = new flt_pnt2_ary{};
  test->count = 1;
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(test), 0);
  test->items[0] = {0, 479};  // the left end of the camera's last row
  t.app->setCalMarkersAtRefCoord(test, nullptr);
  int16_t at[2] = {-1, -1};
  ASSERT_EQ(editor->tstCalMarkerCoords(at), 0);
  EXPECT_EQ(at[0], 0);
  EXPECT_EQ(at[1], 0) << "camera row 479 of 480 is the editor's row 0";
  EXPECT_EQ(t.app->checkCalMarkers(), 0);

  for (int16_t s : {1, 3, 5, 7}) {
    SCOPED_TRACE(s);
    kvl_acq_fields(ap)->calMarkerWinSize = s;
    ASSERT_EQ(t.app->setTstCalGroupWindow(&w), 0);
    const int16_t half = int16_t((s - 1) / 2);
    EXPECT_EQ(w.x, -half);
    EXPECT_EQ(w.y, 479 - half);
    EXPECT_EQ(w.width, s);
    EXPECT_EQ(w.height, s);
  }

  t.app->camera().height = 0;
  CapturePrintf cap;
  EXPECT_EQ(t.app->setTstCalGroupWindow(&w), 650);
  EXPECT_NE(cap.text().find(" setTstCalGroupWindow: invalid cameraParams.\n"), std::string::npos) << cap.text();
  EXPECT_EQ(w.width, 0);
  *ap = acqParms{};
}

TEST(KvlTwoSurfMeasure, RefusalsBeforeAnyFrameAreReportedOnceAndAbort) {
  CapturePrintf cap;
  struct Case {
    const char* name;
    int hardware;  // 0 none, 1 a plain object, 2 the monitor, uncalibrated
    int32_t mode;
    int32_t message;
  } cases[] = {
      {"no instrument", 0, 7, 781},
      {"not an interferometer", 1, 7, 1141},
      {"monitor not calibrated", 2, 7, 1192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoSurf t;
    ASSERT_NE(t.app, nullptr);
    Monitor m;
    rt::Object* plain = rt::make<rt::Object>();
    // Without a grabbing instrument the only mode is the engine's, which refuses in the same
    // words; with the monitor's the family's own sequence refuses.
    if (c.hardware == 1) t.app->instrHardware(plain);
    if (c.hardware == 2) {
      m.si.frameGrabberType = kGrabberCameraLink;
      t.app->instrHardware(m.hw);
      t.app->setAcquireModeSelections();
      t.mode(c.mode);
    }
    m.si.wmCalibrated = 0;
    const int32_t errors = t.app->errorCount();
    t.app->measure();
    EXPECT_EQ(t.app->errorNum(), c.message) << cap.text();
    EXPECT_EQ(t.app->errorCount(), errors + 1) << "reported once";
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(static_cast<acqParms*>(t.app->acqParmsPtr())->valid, 0) << "the settings are cleared";
    EXPECT_EQ(t.app->cnMatValid(0), 0);
    EXPECT_TRUE(m.board.commands.empty()) << "nothing was sent to the monitor";
    t.app->instrHardware(nullptr);
    plain->free();
  }
}

TEST(KvlTwoSurfMeasure, ScanModesItDoesNotTakeAndACallWithoutSettings) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  Monitor m;
  m.si.acqRunning = 1;  // live video, which a refused mode must leave running
  const windowInfo w{0, 0, 64, 48};
  acParms ac{};
  datamat* cn[kKvlSlots];
  for (int i = 0; i < kKvlSlots; ++i) cn[i] = t.app->cnmatPtr(i);
  auto* ap = static_cast<acqParms*>(t.app->acqParmsPtr());

  int32_t uiErr = 0;
  *ap = acqParms{};
  EXPECT_FALSE(t.app->acquireFtpsi(&m.si, &w, &w, &ac, nullptr, cn, nullptr, nullptr, nullptr, 0, &uiErr));
  EXPECT_EQ(uiErr, 23) << "missing settings are a failure of the measurement, not of the program";

  struct Mode {
    int32_t mode;
    const char* line;
  } modes[] = {{2, "acquireMode ACQUIRE_SCAN is not implemented in "},
               {0, "acquireMode ACQUIRE_PHASE is not implemented in "}};
  for (const Mode& md : modes) {
    SCOPED_TRACE(md.mode);
    CapturePrintf cap;
    *ap = acqParms{};
    ap->valid = 1;
    ap->acq_mode = md.mode;
    uiErr = 0;
    EXPECT_FALSE(t.app->acquireFtpsi(&m.si, &w, &w, &ac, nullptr, cn, nullptr, nullptr,
                                     t.app->getAcqPreExtDataMgr(), 0, &uiErr));
    EXPECT_EQ(uiErr, 476);
    EXPECT_NE(cap.text().find(md.line), std::string::npos) << cap.text();
    EXPECT_EQ(m.si.acqRunning, 1) << "live video untouched";
    EXPECT_TRUE(m.board.commands.empty());
  }
  *ap = acqParms{};
}

// The bucket count and tune range of a given record's scan, by name, without an instrument (3800
// buckets at most): a plate of nT = 1.5 x 10 mm with the harmonic F = 3 takes R (1 + F + F^2 +
// F^3) g buckets over R c / (2 nT) x F^(cavity type - 1) / g; under "Max" a count past 3800 is
// held there, the factor scaled with it into the record and the range taken with that factor.
TEST(KvlTwoSurfScan, TheScanOfAGivenRecordByName) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  constexpr double c = 299792458.0;
  const struct {
    int32_t cavityType, phaseRes;
    double R, g;
    int32_t buckets;
    double factor, range;
  } cases[] = {
      {3, 0, 4, 2, 320, 4, 4 * c / (2 * 0.015) * 9 / 2},
      {2, 1, 100, 1, 3800, 95, 95 * c / (2 * 0.015) * 3},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.R);
    acqParms rec{};
    rec.acq_mode = 7;
    rec.refractive_index = 1.5;
    rec.part_thickness = 0.01;
    kvlAcqFields* f = kvl_acq_fields(&rec);
    f->scanControl = 0;
    f->cavitySetupType = 4;
    f->cavityType = k.cavityType;
    f->ftpsiPhaseRes = k.phaseRes;
    f->resFactor = k.R;
    f->geomScale = k.g;
    f->fso = 2;
    f->groupIndex = HUGE_VAL;
    int32_t n = 0;
    ASSERT_EQ(t.app->perform(rt::sel<"getWmScanBuckets:aqp:">, rt::Value::record(&n, 0), rt::Value::record(&rec, 0))
                  .integer(),
              0);
    EXPECT_EQ(n, k.buckets);
    EXPECT_EQ(f->resFactor, k.factor);
    double range = 0;
    ASSERT_EQ(t.app->perform(rt::sel<"getWmScanRange:aqp:">, rt::Value::record(&range, 0), rt::Value::record(&rec, 0))
                  .integer(),
              0);
    EXPECT_NEAR(range, k.range, 1e-3);
  }
  int32_t n = 0;
  double range = 0;
  EXPECT_EQ(t.app->getWmScanBucketsAqp(&n, nullptr), 650);
  EXPECT_EQ(t.app->getWmScanRangeAqp(&range, nullptr), 650);
}

// The largest scan the instrument's frame memory holds: memory over the frame's bytes, at most
// 3800 and at most what the system file configures; a frame of no size or no bytes says nothing
// of the memory.
TEST(KvlTwoSurfScan, TheLargestBucketCountTheFrameMemoryHolds) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  Monitor m;
  m.si.wmCalibrated = 1;
  m.si.instOn = 1;
  t.app->instrHardware(m.hw);
  struct Case {
    int32_t width, height, bytes, memory, configured, want;
  } cases[] = {{640, 480, 1, 640 * 480 * 1000, 0, 1000},    {640, 480, 2, 640 * 480 * 1000, 0, 500},
               {640, 480, 1, 640 * 480 * 5000, 5000, 3800}, {640, 480, 1, 640 * 480 * 5000, 2000, 2000},
               {0, 480, 1, 640 * 480 * 1000, 0, 3800},      {640, 480, 0, 640 * 480 * 1000, 0, 3800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bytes));
    t.app->camera() = cameraParams{1e-5f, 1e-5f, c.width, c.height};
    m.si.acqModeSlot = 0;
    m.si.modeParams[6] = c.bytes;
    m.si.wmMaxMemory = c.memory;
    m.si.wmMaxBuckets = c.configured;
    EXPECT_EQ(t.app->wmGetMaxBuckets(), c.want);
  }
  t.app->instrHardware(nullptr);
}

// The user's scan cells follow the instrument: the tune range between the monitor's smallest and
// largest, the bucket count between range / (fastest rate) and range / (slowest rate) frames at
// the camera's rate, at most what the frame memory holds; a count beyond is brought within.
TEST(KvlTwoSurfScan, UserScanLimitsFollowTheInstrument) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  Monitor m;
  m.si.wmCalibrated = 1;
  m.si.instOn = 1;
  m.si.wmTuneRate[0] = 2e9, m.si.wmTuneRate[1] = 1.5e9;    // maximum, then minimum
  m.si.wmTuneRange[0] = 150e9, m.si.wmTuneRange[1] = 1e9;  // maximum, then minimum
  m.si.wmMonRangeMax = 200e9, m.si.wmMonRateMax = 5e9;     // the monitor's own limits, wider
  t.app->instrHardware(m.hw);
  auto* frames = dynamic_cast<NumPC*>(t.app->lookupCell("APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_NUM_FRAMES"));
  auto* range = dynamic_cast<NumPC*>(t.app->lookupCell("APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_TUNE_RANGE"));
  ASSERT_TRUE(frames && range);
  struct Case {
    const char* what;
    int32_t memoryFrames;  // 0: no memory limit
    double frames;
    double wantMax, wantFrames;
  } cases[] = {
      // 75 GHz: 3000 frames at the slowest rate, 2250 at the fastest.
      {"within the rates", 0, 2900, 3000, 2900},
      {"the memory holds fewer", 2500, 2900, 2500, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.app->camera() = cameraParams{1e-5f, 1e-5f, 640, 480};
    m.si.acqModeSlot = 0;
    m.si.modeParams[6] = 1;
    m.si.wmMaxMemory = c.memoryFrames ? 640 * 480 * c.memoryFrames : 0;
    m.si.wmMaxBuckets = 0;
    range->numberInUnits(75e9, 1101);
    frames->number(c.frames);
    t.app->setUserRampLimits();
    EXPECT_EQ(range->minNumber(), 1e9);
    EXPECT_EQ(range->maxNumber(), 150e9);
    EXPECT_EQ(frames->minNumber(), 2250);
    EXPECT_EQ(frames->maxNumber(), c.wantMax);
    EXPECT_EQ(frames->number(), c.wantFrames);
  }
  t.app->instrHardware(nullptr);
}

// The geometry is worked out for the wavelength-tuning systems only (types 19 and 30), and only
// with the monitor calibrated.
TEST(KvlTwoSurfScan, CavityGeometryOnlyForTheTuningSystems) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  Monitor m;
  m.si.wmCalibrated = 0;
  t.app->instrHardware(m.hw);
  const struct {
    int32_t type, answer;
  } cases[] = {{19, 1192}, {30, 1192}, {20, 0}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    m.si.system_type = c.type;
    EXPECT_EQ(t.app->calculateCavityGeometry(), c.answer);
  }
  m.si.system_type = 19;
  t.app->instrHardware(nullptr);
}

// The wave monitor's cavity and measurable-OPD answers come from the instrument only while it is
// on; off, they are the answers of no instrument: a 0.635 monitor OPD, a largest OPD of 3 and no
// smallest one.
TEST(KvlTwoSurfScan, WaveMonitorAnswersNeedTheInstrumentOn) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  Monitor m;
  m.si.wmCalibrated = 1;
  m.si.wmMonOpd = 0.25;
  m.si.wmTuneRate[0] = 2e9, m.si.wmTuneRate[1] = 1.5e9;  // maximum, then minimum
  m.si.wmTuneRange[0] = 150e9, m.si.wmTuneRange[1] = 1e9;  // maximum, then minimum
  m.si.wmMonRangeMax = 200e9, m.si.wmMonRateMax = 5e9;  // the monitor's own limits, wider
  t.app->instrHardware(m.hw);
  for (const int on : {1, 0}) {
    SCOPED_TRACE(on);
    m.si.instOn = on;
    const double range = t.app->wmGetMaxTuneRange();
    EXPECT_DOUBLE_EQ(t.app->perform(rt::sel<"wmGetMonCavityOPD">).dbl(), on ? 0.25 : 0.635);
    EXPECT_DOUBLE_EQ(t.app->perform(rt::sel<"wmGetMaxMeasureableOPD:">, int32_t{0}).dbl(),
                     on ? 15 * 299792458.0 / (2 * 1.5e9) : 3);
    if (on) {
      EXPECT_DOUBLE_EQ(range, 150000e6);
      EXPECT_DOUBLE_EQ(t.app->perform(rt::sel<"wmGetMinMeasureableOPD">).dbl(), 299792458.0 / (2 * 150000e6));
    } else {
      EXPECT_EQ(t.app->perform(rt::sel<"wmGetMinMeasureableOPD">).dbl(), -DBL_MAX);
    }
  }
  // A tuning range of 1 Hz or less measures no OPD; 2 Hz measures c / 4.
  m.si.instOn = 1;
  m.si.wmTuneRange[1] = 0;
  for (const auto& [range, want] : {std::pair{1.0, -DBL_MAX}, std::pair{2.0, 299792458.0 / 4}}) {
    m.si.wmTuneRange[0] = range;
    ASSERT_DOUBLE_EQ(t.app->wmGetMaxTuneRange(), range);
    EXPECT_EQ(t.app->wmGetMinMeasureableOPD(), want) << range;
  }
  t.app->instrHardware(nullptr);
}

// The monitor's filter flag (bit 31 of its status) decides: with it, the intensity variation is
// filtered, and corrected only over a scan of at least 150 GHz; without it, always corrected and
// never filtered.
TEST(KvlTwoSurfScan, IntensityVariationSwitchesAndTheOpdLimits) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  sysInfo si{};
  acParms ac{};
  struct Case {
    uint32_t flags;
    double range;
    int32_t allow, filter;
  } cases[] = {{0, 1e9, 1, 0},           {0x7FFFFFFFu, 1e9, 1, 0},     {0x80000000u, 1.5e11 - 1, 0, 1},
               {0x80000000u, 1.5e11, 1, 1}, {0xFFFFFFFFu, 2e11, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.range));
    si.wmStatusFlags = c.flags;
    ac.tune_range = c.range;
    EXPECT_EQ(t.app->allowIyVarCorrAcq(&si, &ac), c.allow);
    EXPECT_EQ(t.app->filterIyVarDataAcq(&si), c.filter);
  }
  EXPECT_EQ(t.app->filterIyVarDataAcq(nullptr), 0);
  EXPECT_EQ(t.app->allowIyVarCorrAcq(nullptr, &ac), 1);
  // The largest measurable OPD is 15 c over twice the smallest rate, never above 10; another
  // system than the wave monitor's has no limit.
  Monitor m;
  m.si.wmCalibrated = 1;
  m.si.instOn = 1;
  m.si.wmTuneRange[0] = 150e9, m.si.wmTuneRange[1] = 1e9;
  m.si.wmMonRangeMax = 200e9, m.si.wmMonRateMax = 5e9;
  t.app->instrHardware(m.hw);
  struct Rate {
    double rate;
    double want;
  } rates[] = {{0.23e9, 4496886870.0 / 0.46e9}, {4496886870.0 / 20, 10}, {0.2e9, 10}};
  for (const Rate& r : rates) {
    m.si.wmTuneRate[0] = 2e9, m.si.wmTuneRate[1] = r.rate;
    EXPECT_DOUBLE_EQ(t.app->wmGetMaxMeasureableOPD(0), r.want) << r.rate;
    m.si.wmTuneRate[0] = r.rate, m.si.wmTuneRate[1] = 2e9;  // the smaller, wherever it stands
    EXPECT_DOUBLE_EQ(t.app->wmGetMaxMeasureableOPD(0), r.want) << r.rate;
  }
  m.si.system_type = 30;
  EXPECT_DOUBLE_EQ(t.app->wmGetMaxMeasureableOPD(0), 10);
  m.si.system_type = 18;
  EXPECT_EQ(t.app->wmGetMaxMeasureableOPD(0), DBL_MAX);
  EXPECT_EQ(t.app->wmGetMinMeasureableOPD(), -DBL_MAX);
  t.app->instrHardware(nullptr);
}

// The custom cavity's slot accessors, asked by name as a cell or a script asks them: slot 0's map
// and its valid flag, which is the application's own data-valid flag.
TEST(KvlCustomCav, TheSlotAccessorsAnswerSlotZero) {
  Options options;
  App* made = build("KVLCustomCavApp");
  auto* app = dynamic_cast<KVLCustomCavApp*>(made);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->perform(rt::intern("cnMatPtrCC")).ptr(), static_cast<void*>(app->cnmatPtr(0)));
  for (int32_t flag : {1, 0}) {
    app->perform(rt::intern("setCnMatValidCC:"), int64_t{flag});
    EXPECT_EQ(app->cnMatValid(0), flag);
    EXPECT_EQ(app->perform(rt::intern("cnMatValidCC")).integer(), flag);
  }
  // With one store, any store asked about (none included) is the acquisition-data cell's.
  rt::Object* data = app->getAcqPreExtDataDC();
  ASSERT_NE(data, nullptr);
  for (rt::Object* store : {app->getAcqPreExtDataMgr(), static_cast<rt::Object*>(nullptr), static_cast<rt::Object*>(app)}) {
    EXPECT_EQ(app->perform(rt::sel<"getPreExtDataDCByMgr:">, store).obj(), data);
  }
  made->free();
}

// "Estimate Ramp" of the custom-cavity application without an instrument: 32 buckets per ratio of
// the gaps, rounded, at most 3800; a tuning range of twice the speed of light over the smallest
// gap, at most what the monitor allows; gap limits that do not bound a range refused with 529.
TEST(KvlCustomCav, EstimateRampSetsTheScanFromTheGapLimits) {
  Options options;
  App* made = build("KVLCustomCavApp");
  auto* app = dynamic_cast<KVLCustomCavApp*>(made);
  ASSERT_NE(app, nullptr);
  EXPECT_STREQ(app->labelSTR(), "KVL Custom Cavity Application");
  auto* lo = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_GENERIC_PEAK_MIN_GAP"));
  auto* hi = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_GENERIC_PEAK_MAX_GAP"));
  auto* frames = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_WM_USER_ACQ_NUM_FRAMES"));
  auto* range = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_WM_USER_ACQ_TUNE_RANGE"));
  ASSERT_TRUE(lo && hi && frames && range);
  const double maxTune = app->wmGetMaxTuneRange();
  ASSERT_GT(maxTune, 0);
  constexpr int32_t kMetres = 15, kHertz = 1101;
  struct Case {
    double min, max;
    int32_t message;
    double buckets, tuneRange;
  } cases[] = {{0.02, 0.1, 0, 160, 2.99792458e10},
               // 32 x 0.1255625 / 0.04 = 100.45 and 32 x 0.1256875 / 0.04 = 100.55: to the nearest.
               {0.04, 0.1255625, 0, 100, 1.49896229e10},
               {0.04, 0.1256875, 0, 101, 1.49896229e10},
               {0.001, 0.1, 0, 3200, maxTune},
               {0.0005, 0.1, 0, 3800, maxTune},
               // 3799 buckets, then 3801 cut to 3800.
               {0.0008, 0.094975, 0, 3799, maxTune},
               {0.0008, 0.095025, 0, 3800, maxTune},
               {0.1, 0.02, 529, 0, 0},
               {0.05, 0.05, 529, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.min);
    frames->number(60);
    range->numberInUnits(1e9, kHertz);
    lo->numberInUnits(c.min, kMetres);
    hi->numberInUnits(c.max, kMetres);
    const int32_t errors = app->errorCount();
    app->userGenPeakAcqSetup();
    if (c.message) {
      EXPECT_EQ(app->errorNum(), c.message);
      EXPECT_EQ(app->errorCount(), errors + 1);
      EXPECT_EQ(frames->number(), 60) << "nothing set";
      continue;
    }
    EXPECT_EQ(app->errorCount(), errors);
    EXPECT_EQ(frames->number(), c.buckets);
    EXPECT_NEAR(range->numberInUnits(kHertz), c.tuneRange, 1e-6 * c.tuneRange);
  }
  made->free();
}

// "Estimate Ramp" on an instrument: one without a wave monitor leaves the scan as it is and says
// nothing; an uncalibrated monitor refuses with 1192; a calibrated one takes the scan into its
// limits, more buckets for a rate too fast (floor(range x camera rate / fastest rate)), and refuses
// a rate too slow with that error's message. Gaps 0.02 and 0.1 m: 160 buckets over 2.99792458e10 Hz.
TEST(KvlCustomCav, EstimateRampFitsTheScanToTheWaveMonitor) {
  Options options;
  App* made = build("KVLCustomCavApp");
  auto* app = dynamic_cast<KVLCustomCavApp*>(made);
  ASSERT_NE(app, nullptr);
  auto* lo = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_GENERIC_PEAK_MIN_GAP"));
  auto* hi = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_GENERIC_PEAK_MAX_GAP"));
  auto* frames = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_WM_USER_ACQ_NUM_FRAMES"));
  auto* range = dynamic_cast<NumPC*>(app->valueCellWithIdent("P_WM_USER_ACQ_TUNE_RANGE"));
  ASSERT_TRUE(lo && hi && frames && range);
  constexpr int32_t kMetres = 15, kHertz = 1101;
  constexpr double kRange = 4 * 299792458.0 / (2 * 0.02);
  constexpr double kKept = -1;  // the cell keeps what it held
  Monitor m;
  m.si.instOn = 1;
  m.si.wmTuneRange[0] = 150e9, m.si.wmTuneRange[1] = 1e9;  // maximum, then minimum
  m.si.wmMonRangeMax = 200e9, m.si.wmMonRateMax = 1e12;
  app->instrHardware(m.hw);
  const struct {
    const char* name;
    int32_t type, calibrated;
    double fastest, slowest;
    int32_t message;
    double buckets, tuneRange;
  } cases[] = {
      {"no wave monitor", 18, 1, 2e9, 1e8, 0, kKept, kKept},
      {"monitor not calibrated", 19, 0, 2e9, 1e8, 1192, kKept, kKept},
      {"within the limits", 19, 1, 2e10, 1e8, 0, 160, kRange},
      {"too fast: more buckets", 30, 1, 2e9, 1e8, 0, std::floor(kRange * 60 / 2e9), kRange},
      {"too slow", 19, 1, 5e10, 2e10, errorNumToMessage(ERR_WM_TUNE_RATE_TOO_SLOW), kKept, kKept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.si.system_type = c.type;
    m.si.wmCalibrated = c.calibrated;
    m.si.wmTuneRate[0] = c.fastest, m.si.wmTuneRate[1] = c.slowest;
    frames->number(60);
    range->numberInUnits(1e9, kHertz);
    lo->numberInUnits(0.02, kMetres);
    hi->numberInUnits(0.1, kMetres);
    const double heldBuckets = frames->number(), heldRange = range->numberInUnits(kHertz);
    const int32_t errors = app->errorCount();
    app->userGenPeakAcqSetup();
    EXPECT_EQ(app->errorCount(), errors + (c.message ? 1 : 0));
    if (c.message) {
      EXPECT_EQ(app->errorNum(), c.message);
    }
    const double wantRange = c.tuneRange == kKept ? heldRange : c.tuneRange;
    EXPECT_EQ(frames->number(), c.buckets == kKept ? heldBuckets : c.buckets);
    EXPECT_NEAR(range->numberInUnits(kHertz), wantRange, 1e-6 * wantRange);
  }
  app->instrHardware(nullptr);
  made->free();
}

// A stored scan analysed again takes the minimum contrast as set, and a third of it (not the live
// scan's half) as the companion threshold.
TEST(KvlTwoSurfReplay, TheStoredScansContrastThresholdsAreTheMinimumAndAThird) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  auto* store = dynamic_cast<PreExtWmDataMgr*>(t.app->getAcqPreExtDataMgr());
  ASSERT_NE(store, nullptr);
  ftpsi_param scan{};  // any scan: its attributes are what the analysis reads again
  store->setWmDataAttrFromAcq(&scan, nullptr, nullptr, nullptr, nullptr, 1);
  auto* pct = dynamic_cast<NumPC*>(t.app->valueCellWithIdent("P_MIN_MOD_PCT"));
  ASSERT_NE(pct, nullptr);
  acqParms ap{};
  ap.valid = 1;
  for (double minimum : {10.0, 7.0}) {
    SCOPED_TRACE(minimum);
    pct->number(minimum);
    ftpsi_param anal{};
    ASSERT_EQ(t.app->setAnalFromWmdAttr(&anal, &ap, 0, store), 0);
    EXPECT_EQ(anal.min_contrast_pct, minimum);
    EXPECT_DOUBLE_EQ(anal.half_min_contrast, minimum / 3);
  }
}

// A point trace corrected as its cell shows it: the pedestal of its pixel taken off and each
// frame scaled by the scan's mean intensity over that frame's, (v - ped) * mean / I_i; a point
// without a value stays without; a store with fewer intensities than the trace has points, or no
// pedestal, refuses with 650.
TEST(KvlTwoSurfTraces, APointTraceLessThePedestalScaledByTheFramesIntensity) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  auto* store = dynamic_cast<PreExtWmDataMgr*>(t.app->getAcqPreExtDataMgr());
  ASSERT_NE(store, nullptr);
  auto* peds = dynamic_cast<CamPedestalMgr*>(store->getCamPedDataMgr());
  ASSERT_NE(peds, nullptr);
  floatmat ped{};
  const windowInfo pw{10, 20, 4, 3};
  ASSERT_EQ(dm_resize_float(&ped, &pw, 0), 0);
  for (int i = 0; i < 12; ++i) ped.matrix[i] = 0.5f * float(i);  // (12, 21) is index 6: 3.0
  ASSERT_EQ(peds->setCameraPedMat(&ped), 0);
  dbl_ary iy{};
  iy.count = 5;
  ASSERT_EQ(dm_alloc_dbl_ary(&iy), 0);
  const double intens[5] = {100, 110, 90, 105, 95};  // mean 100
  for (int i = 0; i < 5; ++i) iy.items[i] = intens[i];
  store->setIntensPF(&iy);
  ASSERT_EQ(store->isIntensPFValid(), 1);
  flt_pnt2_ary trace{};
  trace.count = 5;
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(&trace), 0);
  const float raw[5] = {50, 60, FLT_MAX, 55, 45};
  for (int i = 0; i < 5; ++i) trace.items[i] = {float(i), raw[i]};
  PointF* at = PointF::newXY(12, 21);
  EXPECT_EQ(t.app->correctPixTraceIntensVar(&trace, at, store), 0);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    if (raw[i] == FLT_MAX) EXPECT_EQ(trace.items[i].y, FLT_MAX);
    else EXPECT_NEAR(trace.items[i].y, (raw[i] - 3.0) * 100.0 / intens[i], 1e-4);
  }
  // With the wave monitor's filter bit the factors follow their least-squares parabola over the
  // frame index, as the analysis smooths them: numpy's polyfit(i, mean / I_i, 2) at each frame.
  {
    uint8_t attr[kWmDataAttrBytes] = {};
    wmd_put<uint32_t>(attr, kWmdAttrStatusFlags, 0x80000000u);
    store->setWmDataAttr(attr);
    ASSERT_EQ(t.app->filterIyVarDataWmd(store), 1);
    const double fitted[5] = {0.97841357, 0.98864694, 1.00196161, 1.01835758, 1.03783485};
    for (int i = 0; i < 5; ++i) trace.items[i] = {float(i), raw[i]};
    EXPECT_EQ(t.app->correctPixTraceIntensVar(&trace, at, store), 0);
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      if (raw[i] == FLT_MAX) EXPECT_EQ(trace.items[i].y, FLT_MAX);
      else EXPECT_NEAR(trace.items[i].y, (raw[i] - 3.0) * fitted[i], 1e-4);
    }
  }
  iy.count = 4;
  store->setIntensPF(&iy);
  EXPECT_EQ(t.app->correctPixTraceIntensVar(&trace, at, store), 650) << "fewer intensities than points";
  EXPECT_EQ(t.app->correctPixTraceIntensVar(&trace, at, nullptr), 650);
  at->free();
  dm_free_flt_pnt2_ary(&trace);
  dm_free_dbl_ary(&iy);
  dm_free_float(&ped);
}

// The first parameter of the tree under c with that ident.
ParamCell* kvl_param(rt::OrdCltn* list, const char* ident) {
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    auto* p = dynamic_cast<ParamCell*>(list->at(int(i)));
    if (!p) continue;
    if (std::string(p->identSTR()) == ident) return p;
    if (ParamCell* inner = kvl_param(p->children(), ident)) return inner;
  }
  return nullptr;
}

// A point trace of the frames the application's store keeps: a source from 8 buckets on, not
// from 7, picked in the frames' stored window, and the pixel's value in each bucket.
TEST(KvlTwoSurfTraces, TheKeptFramesServeAPointTraceFromEightBuckets) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  auto* store = dynamic_cast<PreExtWmDataMgr*>(t.app->getAcqPreExtDataMgr());
  ASSERT_NE(store, nullptr);
  PtTraceDC* cell = PtTraceDC::masterModelOptionsResultsPlots(nullptr, t.app, 0x2001, -1, 6);
  ASSERT_NE(cell, nullptr);
  auto* source = dynamic_cast<SelPC*>(kvl_param(cell->parameters(), "P_TRACE_DATA_SRC"));
  ASSERT_NE(source, nullptr);
  source->selectionKey(2);
  ASSERT_EQ(cell->ptTraceDataSrc(), 2);
  cell->setWmDataMgr(store);
  constexpr int16_t kW = 16, kH = 8;
  for (int16_t n : {int16_t(7), int16_t(8)}) {
    SCOPED_TRACE(n);
    fbmat fb;
    dm_init_fbmat(&fb);
    fb.separate_blocks = 1;
    fb.elem_size = 1;
    fb.elem_res = 8;
    const windowInfo win{0, 0, kW, kH};
    ASSERT_EQ(dm_resize_fbmat(&fb, &win, n, 0), 0);
    for (int b = 0; b < n; ++b) {
      auto* plane = static_cast<uint8_t*>(fb.blocks ? fb.blocks[b] : static_cast<uint8_t*>(fb.matrix) + size_t(b) * kW * kH);
      for (int i = 0; i < kW * kH; ++i) plane[i] = uint8_t(5 * b + i % 11);
    }
    ASSERT_EQ(store->setFbMatAsCopy(&fb), 0);
    dm_free_fbmat(&fb);
    EXPECT_EQ(t.app->perform(rt::sel<"ptTraceDataSrcInfoValid:">, static_cast<rt::Object*>(cell)).integer(), n >= 8);
  }
  auto* w = static_cast<windowInfo*>(
      t.app->perform(rt::sel<"ptTraceWindowInfoPtr:">, static_cast<rt::Object*>(cell)).ptr());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->width, kW);
  EXPECT_EQ(w->height, kH);
  rt::OrdCltn* points = rt::make<rt::OrdCltn>();
  points->add(PointF::newXY(3, 2));
  cell->traceCoordCltnUpdate(points, 0);
  points->freeContents();
  points->free();
  t.app->perform(rt::sel<"getPtTraceAt:forClient:">, int32_t(0), static_cast<rt::Object*>(cell));
  auto* trace = static_cast<flt_pnt2_ary*>(cell->getTraceInfoAt(0));
  ASSERT_NE(trace, nullptr);
  ASSERT_EQ(trace->count, 8);
  for (int b = 0; b < 8; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(trace->items[b].x, float(b));
    EXPECT_EQ(trace->items[b].y, float(5 * b + (2 * kW + 3) % 11));
  }
  cell->freeChildren();
  cell->free();
}

// The test calibration pixel's trace: taken over every bucket of the frames at the analysis's
// pixel, none where the pixel is unset (0x7FFF), handed to a trace cell from 7 buckets on and not
// from 6; a failed analysis falls back to the group windows' corners when a pixel is at or left of
// column 0, at or above row 0, or unset; at the marker it is taken at its group window's centre.
// A pixel's trace over all frames of a frames record, the values as stored (no mean taken off):
// a window at (10, 20) of 3 x 2 pixels holds pixel (11, 21) at index 4 of each frame. An unset
// pixel leaves the trace alone; one outside the window is reported.
TEST(KvlTwoSurfTraces, APixelTraceOverTheFramesOfAFramesRecord) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  std::vector<uint16_t> values(5 * 6);
  for (size_t i = 0; i < values.size(); ++i) values[i] = uint16_t(100 + 7 * i);
  acmat ac{};
  ac.window = {10, 20, 3, 2};
  ac.n_frames = 5;
  ac.matrix = values.data();
  dbl_ary trace{};
  uint8_t valid = 9;
  ASSERT_EQ(t.app->setCalPixTraceFromAc(&ac, ftpsi_pack(11, 21), &trace, &valid), 0);
  EXPECT_EQ(valid, 1);
  ASSERT_EQ(trace.count, 5);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(trace.items[k], 100 + 7 * (6 * k + 4)) << k;
  valid = 9;
  EXPECT_EQ(t.app->setCalPixTraceFromAc(&ac, ftpsi_pack(0x7FFF, 21), &trace, &valid), 0);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(trace.count, 5);
  const int32_t errors = t.app->errorCount();
  EXPECT_EQ(t.app->setCalPixTraceFromAc(&ac, ftpsi_pack(13, 21), &trace, &valid),
            errorNumToMessage(ERR_PARAM_OUT_OF_RANGE));
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(t.app->errorCount(), errors + 1);
  dm_free_dbl_ary(&trace);
}

TEST(KvlTwoSurfTraces, TheCalibrationPixelTraceNeedsAPixelAndSevenBuckets) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  constexpr int16_t kW = 16, kH = 8;
  auto frames = [](fbmat* fb, int16_t n) {
    dm_init_fbmat(fb);
    fb->separate_blocks = 1;
    fb->elem_size = 1;
    fb->elem_res = 8;
    const windowInfo win{0, 0, kW, kH};
    ASSERT_EQ(dm_resize_fbmat(fb, &win, n, 0), 0);
    for (int b = 0; b < n; ++b) {
      auto* plane = static_cast<uint8_t*>(fb->blocks ? fb->blocks[b] : static_cast<uint8_t*>(fb->matrix) + size_t(b) * kW * kH);
      for (int i = 0; i < kW * kH; ++i) plane[i] = uint8_t(5 * b + i % 11);
    }
  };
  auto value = [](int b, int x, int y) { return float(5 * b + (y * kW + x) % 11); };
  PtTraceDC* cell = PtTraceDC::masterModelOptionsResultsPlots(nullptr, t.app, 0x2001, -1, 6);
  ASSERT_NE(cell, nullptr);
  rt::OrdCltn* points = rt::make<rt::OrdCltn>();
  points->add(PointF::newXY(0, 0));
  cell->traceCoordCltnUpdate(points, 0);
  points->freeContents();
  points->free();
  for (int16_t n : {int16_t(6), int16_t(7)}) {
    SCOPED_TRACE(n);
    fbmat fb;
    ASSERT_NO_FATAL_FAILURE(frames(&fb, n));
    ftpsi_param anal;
    ftpsi_param_clear(&anal);
    anal.n_frames = n;
    anal.tst_cal_pixel[0] = 3, anal.tst_cal_pixel[1] = 2;
    EXPECT_EQ(t.app->setCalPixTracesFromAcq(&fb, &anal), 0);
    EXPECT_EQ(t.app->tstPixTraceInfoValid(nullptr), 1);
    EXPECT_EQ(t.app->tstPixTraceCoordinates(), ftpsi_pack(3, 2));
    t.app->getTstCalPixTraceAtForClient(0, cell);
    EXPECT_EQ(t.app->tstPixTraceInfoValid(nullptr), n >= 7 ? 1 : 0);
    auto* trace = static_cast<flt_pnt2_ary*>(cell->getTraceInfoAt(0));
    ASSERT_NE(trace, nullptr);
    if (n >= 7) {
      ASSERT_EQ(trace->count, n);
      for (int b = 0; b < n; ++b) EXPECT_EQ(trace->items[b].y, value(b, 3, 2)) << b;
    }
    // An unset pixel: no trace, no report, the stored one left as it was.
    anal.tst_cal_pixel[0] = 0x7FFF;
    const int32_t errors = t.app->errorCount();
    EXPECT_EQ(t.app->setCalPixTracesFromAcq(&fb, &anal), 0);
    EXPECT_EQ(t.app->tstPixTraceInfoValid(nullptr), 0);
    EXPECT_EQ(t.app->tstPixTraceCoordinates(), ftpsi_pack(3, 2));
    EXPECT_EQ(static_cast<dbl_ary*>(t.app->tstPixTraceInfoPtr())->count, n);
    EXPECT_EQ(t.app->errorCount(), errors);
    dm_free_fbmat(&fb);
  }
  t.app->getTstCalPixTraceAtForClient(0, nullptr);
  EXPECT_EQ(t.app->tstPixTraceInfoValid(nullptr), 0) << "no client, no trace";

  const struct {
    int16_t x, y;
    bool fallsBack;
  } pixels[] = {{1, 1, false}, {0, 4, true}, {-1, 4, true}, {4, 0, true}, {0x7FFF, 4, true}, {4, 0x7FFF, true}};
  for (const auto& p : pixels) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    ftpsi_param anal;
    ftpsi_param_clear(&anal);
    anal.tst_wind_cg = windowInfo{6, 5, 3, 3};
    anal.ref_wind_cg = windowInfo{9, 2, 3, 3};
    anal.tst_cal_pixel[0] = anal.ref_cal_pixel[0] = p.x;
    anal.tst_cal_pixel[1] = anal.ref_cal_pixel[1] = p.y;
    t.app->setCalPixLocOnErr(&anal);
    EXPECT_EQ(anal.tst_cal_pixel[0], p.fallsBack ? 6 : p.x);
    EXPECT_EQ(anal.tst_cal_pixel[1], p.fallsBack ? 5 : p.y);
    EXPECT_EQ(anal.ref_cal_pixel[0], p.fallsBack ? 9 : p.x);
    EXPECT_EQ(anal.ref_cal_pixel[1], p.fallsBack ? 2 : p.y);
  }

  // A marker at camera column 12, row 3 with a window of 5: the window starts at column 10 and
  // its centre, 10 + 5 / 2, is the marker's pixel again.
  auto* store = dynamic_cast<PreExtWmDataMgr*>(t.app->getAcqPreExtDataMgr());
  ASSERT_NE(store, nullptr);
  fbmat fb;
  ASSERT_NO_FATAL_FAILURE(frames(&fb, 8));
  ASSERT_EQ(store->setFbMatAsCopy(&fb), 0);
  dm_free_fbmat(&fb);
  t.app->camera() = cameraParams{1e-5f, 1e-5f, kW, kH};
  *static_cast<acqParms*>(t.app->acqParmsPtr()) = acqParms{};
  auto* size = dynamic_cast<SelPC*>(t.app->valueCellWithIdent("P_FTPSI_CAL_MARKER_WIN_SIZE"));
  ASSERT_NE(size, nullptr);
  size->selectionKey(5);
  t.app->createMaskEditor();
  auto* marker = new flt_pnt2_ary{};
  marker->count = 1;
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(marker), 0);
  marker->items[0] = {12, 3};
  t.app->setCalMarkersAtRefCoord(marker, nullptr);
  windowInfo w{};
  ASSERT_EQ(t.app->setTstCalGroupWindow(&w), 0);
  EXPECT_EQ(w.x, 10);
  EXPECT_EQ(w.width, 5);
  t.app->setCalPixTraceAtCalMarker();
  EXPECT_EQ(t.app->tstPixTraceCoordinates(), ftpsi_pack(12, 3));
  EXPECT_EQ(t.app->tstPixTraceInfoValid(nullptr), 1);
  const auto* taken = static_cast<dbl_ary*>(t.app->tstPixTraceInfoPtr());
  ASSERT_EQ(taken->count, 8);
  EXPECT_EQ(taken->items[7], value(7, 12, 3));
  cell->freeChildren();
  cell->free();
}

// With diagnostics on, both cavity applications offer their interactive point trace beside the
// calibration pixel's; it hangs from the intensity map and both trace cells read the scan's store.
TEST(KvlTraceCells, DiagnosticsAddTheInteractiveTraceToThePointTraceMenu) {
  struct Case {
    const char* cls;
    const char* intensity;  // the submenu holding the point traces
    const char* interactive;
    const char* label;
  } cases[] = {{"KVLTwoSurfApp", "Intensity", "Intensity", "Interactive Point Trace"},
               {"KVLCustomCavApp", "Intensity...", "Interactive", "Point Trace"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    Options options;
    startupSettings.diagnosticsEnabled = 1;
    App* made = build(c.cls);
    auto* app = dynamic_cast<KVLApp*>(made);
    ASSERT_NE(app, nullptr);
    rt::OrdCltn* list = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"showDataSet:">,
                                     static_cast<rt::Object*>(app))
                            .as<rt::OrdCltn>();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> got, traces;
    menu_outline(list, "", app, &got);
    const std::string prefix = std::string(c.intensity) + "/Point Trace/";
    for (const std::string& line : got)
      if (line.rfind(prefix, 0) == 0) traces.push_back(line.substr(prefix.size()));
    EXPECT_EQ(traces, (std::vector<std::string>{"Test Cal Pixel -> Test Calibration Pixel Trace",
                                                std::string(c.interactive) + " -> " + c.label}));
    DataCell* intensity = kvl_labelled(app, "Intensity Map");
    ASSERT_NE(intensity, nullptr);
    auto* interactive = dynamic_cast<PtTraceDC*>(kvl_labelled(intensity, c.label));
    auto* fixed = dynamic_cast<PtTraceDC*>(app->lookupCell("APP/D_TEST_PIX_HIST_TRACE"));
    ASSERT_NE(fixed, nullptr);
    ASSERT_NE(interactive, nullptr);
    EXPECT_STREQ(interactive->identSTR(), "D_PT_HIST_TRACE");
    EXPECT_EQ(interactive->interactive(), 1);
    EXPECT_EQ(fixed->interactive(), 0);
    EXPECT_EQ(interactive->getWmDataMgr(), app->getAcqPreExtDataMgr());
    EXPECT_EQ(fixed->getWmDataMgr(), app->getAcqPreExtDataMgr());
    for (uint32_t i = 0; i < list->size(); ++i) list->at(int(i))->free();
    list->free();
    made->free();
  }
}

// The custom-cavity application's data-set menu: its intensity and its OPD variation map, each
// opened through the window's own selection.
TEST(KvlCustomCav, TheDataSetMenuListsTheCavityMapsCells) {
  Options options;
  App* made = build("KVLCustomCavApp");
  auto* app = dynamic_cast<KVLCustomCavApp*>(made);
  ASSERT_NE(app, nullptr);
  rt::Object* window = app;
  rt::OrdCltn* list = app->dataSetMenu(rt::sel<"showDataSet:">, window);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> got;
  menu_outline(list, "", window, &got);
  const std::vector<std::string> want = {
      "Intensity... (opens)",
      "Intensity.../Map -> Intensity Map",
      "Intensity.../Profile -> Intensity Profile",
      "Intensity.../Synthetic Fringes -> Custom Cavity Synthetic Fringes",
      "Intensity.../Point Trace/Test Cal Pixel -> Test Calibration Pixel Trace",
      "Cavity OPD Var Map... (opens)",
      "Cavity OPD Var Map.../Map -> Custom Cavity OPD Var Map",
      "Cavity OPD Var Map.../Profiles/Profile -> Custom Cavity Profile",
      "Cavity OPD Var Map.../Profiles/Profile X -> Custom Cavity Profile X",
      "Cavity OPD Var Map.../Profiles/Profile Y -> Custom Cavity Profile Y",
      "Cavity OPD Var Map.../Slope Mag/Map -> Custom Cavity Slope Mag Map",
      "Cavity OPD Var Map.../Slope Mag/Profile -> Custom Cavity Slope Mag Profile",
      "Cavity OPD Var Map.../Slope X/Map -> Custom Cavity Slope X Map",
      "Cavity OPD Var Map.../Slope X/Profile -> Custom Cavity Slope X Profile",
      "Cavity OPD Var Map.../Slope Y/Map -> Custom Cavity Slope Y Map",
      "Cavity OPD Var Map.../Slope Y/Profile -> Custom Cavity Slope Y Profile",
      "Cavity OPD Var Map.../PSF/Map -> Custom Cavity PSF Map",
      "Cavity OPD Var Map.../MTF/Map -> Custom Cavity MTF Map",
      "Cavity OPD Var Map.../MTF/Profile -> Custom Cavity MTF Profile",
      "Cavity OPD Var Map.../Spectrum/Map -> Custom Cavity Spectrum Map",
      "Cavity OPD Var Map.../Spectrum/Profile -> Custom Cavity Spectrum Profile",
      "Acquisition Data -> Acquisition Data",
  };
  EXPECT_EQ(got, want);
  for (uint32_t i = 0; i < list->size(); ++i) list->at(int(i))->free();
  list->free();
  made->free();
}

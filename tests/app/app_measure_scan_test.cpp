// Measuring by scanning: the switch to the scan mode, the known sphere from the application's scan,
// centring, focus and diagnostics in a scan, the ramp slope adjustment, the scan setup's labels,
// windows, ramps and frame queue, and the anti-vibration calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include "analysis/white_light/fda_phase.h"
#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "app/masks/mask_editor.h"
#include "applications/app_families.h"
#include "masks/figure.h"
#include "core/errors.h"
#include "core/result_records.h"
#include "files/data_file/data_file.h"
#include "files/error_correction.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "core/window.h"
#include "hardware/interf_hw.h"
#include "hardware/phase_context.h"
#include "phase/bucket_phase.h"
#include "app_build.h"
#include "instrument/can_rig.h"
#include "instrument/can/can_events.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "instrument/phase_rig.h"
#include "instrument/autofocus_rig.h"
#include "instrument/motion_sim.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"
#include "model/startup/startup_services.h"
#include "views/params/bool_pc.h"
#include "instrument/board_registers.h"
#include "sim/sim_board.h"
#include "app/scan_setup.h"
#include "core/fs/dir_util.h"
#include "core/row_access.h"
#include "views/params/sel_pc.h"
#include "views/params/num_pc.h"
#include "views/params/str_pc.h"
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
#include "test_data.h"
#include "measure_app.h"
#include "core/system/runtime_config.h"

// A mask editor whose acquisition mask is one rectangle of the camera.
class ScanWindowEditor : public rt::Object {
  TS_OBJECT(ScanWindowEditor)
 public:
  ScanWindowEditor() {
    dm_init_mask(&held);
    held.bits = 1;
  }
  ScanWindowEditor(const ScanWindowEditor&) = delete;
  ~ScanWindowEditor() override { dm_free_mask(&held); }
  void* acquisitionMask() { return &held; }
  mask held{};
};
TS_CLASS(ScanWindowEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("acquisitionMask", acquisitionMask));

// The scan tests' application: the centring of a pole-tip family that moves the stage at its
// first call when allowed, and a focus routine that finds nothing to do; each call is noted.
class ScanApp : public MeasureApp {
  TS_OBJECT(ScanApp)
 public:
  ScanApp() = default;
  ScanApp(const ScanApp&) = delete;
  int32_t autoCenterCall(void* si, void* input, void* window, void*, int32_t okToMove, void* moved, int32_t fromUser) {
    centring.push_back(okToMove);
    EXPECT_NE(si, nullptr);
    EXPECT_EQ(fromUser, 0);
    const auto* w = static_cast<const windowInfo*>(window);
    const auto* data = static_cast<const datamat*>(input);
    EXPECT_TRUE(data && data->matrix) << "the scan's intensity guides the centring";
    if (w) centringWindow = *w;
    if (moved) *static_cast<int32_t*>(moved) = okToMove && moveOnce;
    return centreAnswer;
  }
  int32_t focusCall(void*, void* window, void*, void* special, void*) {
    ++focusCalls;
    focusWindow = window != nullptr;
    focusSpecial = special != nullptr;
    if (special) {
      std::memcpy(&specialRecord, special, sizeof specialRecord);
    }
    return focusAnswer;
  }
  struct {
    float a, b;
    int32_t c;
  } specialRecord{-1, -1, -1};
  std::vector<int32_t> centring;
  windowInfo centringWindow{};
  bool moveOnce = true;
  int32_t centreAnswer = 0;
  int focusCalls = 0;
  bool focusWindow = false, focusSpecial = false;
  int32_t focusAnswer = 0;
};
TS_CLASS(ScanApp, MeasureApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("autoCenter:inputData:acWindow:acParms:okToMoveStage:stageWasMoved:fromUser:", autoCenterCall),
         TS_OP("scanAutoFocusAndTilt:::::", focusCall));

namespace {

// The application measuring in the scan mode through a 64 x 32 window about the frame centre,
// where a convex sphere falls a few micrometres, well inside the scan.
struct ScanMeasure : MeasureOn<ScanProfilerRig, ScanApp> {
  ScanWindowEditor* editor = rt::make<ScanWindowEditor>();
  int ramp = -1;
  ScanMeasure() {
    world.white_light = true;
    world.wl_mean = world.wavelength = 648e-9;  // a quarter fringe per 81 nm frame
    world.wl_band = 250e-9;
    world.radius = -0.01, world.tilt_x = 2e-3, world.tilt_y = -1e-3, world.piston = 0.5e-6;
    world.light = 1;
    ramp = rig.scan_ramp();
    const int W = si->acqWidth, H = si->acqHeight;
    const windowInfo w{int16_t((W / 2 - 32) & ~3), int16_t((H / 2 - 16) & ~3), 64, 32};
    const windowInfo camera{0, 0, int16_t(W), int16_t(H)};
    EXPECT_EQ(dm_resize_mask(&editor->held, &camera, 0), 0);
    const size_t stride = size_t(mask_padded_width(camera));
    std::memset(editor->held.matrix, 0, stride * size_t(H));
    for (int y = w.y; y < w.y + w.height; ++y) std::memset(mt_mask_elem(&editor->held, w.x, y), 1, size_t(w.width));
    app->instrumentParts(cal, editor, nullptr, nullptr, nullptr);
    sel("P_ACQUISITION_MODE", 2);
    auto* length = SelPC::withEntries("P_SCAN_LENGTH", "Scan Length:", {{ramp, " 20 um"}, {999, "Extended"}});
    app->addParam(length);
    length->selectionKey(ramp);
    sel("P_FDA_RES", 0);
    sel("P_DISCR_MODE", 1);
    sel("P_SCAN_TYPE", 1);
    sel("P_SCAN_DIRECTION", 1);
    num("P_WAVE_IN", 648e-9);
    num("P_BAND_IN", 250e-9);
    num("P_MIN_MOD_PCT", 2);
    num("P_FDA_NOISE_THRESH", 10);
  }
  ~ScanMeasure() {
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    editor->free();
  }
  const acqParms& ap() const { return *static_cast<const acqParms*>(app->acqParmsPtr()); }
};

}  // namespace

// The user's change of acquisition mode on the PIFOC profiler, answered by the table's answer:
// from Phase to Scan the PIFOC is switched to its scan configuration and prepared by its exercise
// on the simulated board's clock, and the other application sharing the instrument follows; a
// declined change stays on Phase and touches nothing; a switch the board refuses runs no
// preparation and is reported; a PIFOC without the time-on gain correction is switched but never
// exercised.
int g_switch_answer = 0;
std::vector<std::string> g_switch_questions;
int switch_question(const char* q) {
  g_switch_questions.push_back(q);
  return g_switch_answer;
}

TEST(AcquireModeSwitch, ToScanPreparesThePifocAndEveryApplicationFollows) {
  const struct {
    const char* name;
    int answer, refusals;
    bool switched, prepared;
    const char* other;  // the other application's mode afterwards
    uint8_t no_gain_correction = 0;
  } rows[] = {{"answered yes", 1, 0, true, true, "Scan"},
              {"declined", 0, 0, false, false, "Phase"},
              {"refused by the board", 1, 50, false, false, "Phase"},
              {"without gain correction", 1, 0, true, false, "Scan", 1}};
  const int32_t interactive = interactiveMode;
  interactiveMode = 1;
  App::AskYesNo saved = App::setAcquireModeQuestion(&switch_question);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    MeasureOn<ScanProfilerRig> r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    if (!r.si->frameGrabberType) r.si->frameGrabberType = 2;
    ASSERT_EQ(uz_write_pzt_type(r.si, 2), 0);  // in its phase configuration, not yet prepared
    r.si->phaseShiftKind = 2;
    r.rig.pifoc.cooked = 0;
    r.rig.pifoc.noGainCorrection = row.no_gain_correction;
    auto* other = rt::make<MeasureApp>();
    other->instrHardware(r.hw);
    other->addParam(SelPC::withEntries("P_ACQUISITION_MODE", "Acquisition Mode:", {}));
    r.hw->newClientApp(r.app);
    r.hw->newClientApp(other);
    for (App* a : {static_cast<App*>(r.app), static_cast<App*>(other)}) {
      a->setAcquireModeSelections();
      a->setAcquireModePC();
      EXPECT_STREQ(app_cells::selectionOf(a, "P_ACQUISITION_MODE")->selectionLabel(), "Phase");
    }
    r.app->saveAcquireMode();
    SelPC* cell = app_cells::selectionOf(r.app, "P_ACQUISITION_MODE");
    cell->selectionKey(2);  // the user picks "Scan"
    g_switch_answer = row.answer;
    g_switch_questions.clear();
    r.rig.link.board().faults.nak = row.refusals;
    const double t0 = r.rig.link.clock().now();
    r.rig.link.board().received.clear();
    r.app->errorNum(0);
    r.app->setAcquireMode();
    r.rig.link.board().faults.nak = 0;
    const double took = r.rig.link.clock().now() - t0;
    EXPECT_EQ(g_switch_questions, std::vector<std::string>{" Change to Scan mode ? "});
    EXPECT_EQ(r.si->phaseShiftKind, row.switched ? 1 : 2);
    EXPECT_EQ(r.rig.pifoc.cooked, row.prepared ? 1 : 0);
    // Thirty exercise cycles, each driving the PIFOC up to 40000 and back, or none.
    int cycles = 0;
    for (const auto& f : r.rig.link.board().received)
      cycles += f.size() > 3 && f[1] == uz_code(1, UZ_PIFOC_LEVEL) && f[2] == (40000 >> 8) && f[3] == (40000 & 255);
    EXPECT_EQ(cycles, row.prepared ? 30 : 0);
    if (row.prepared) {
      EXPECT_GT(took, 0) << "the moves settle in the board's time";
    }
    EXPECT_EQ(r.app->errorNum() != 0, row.refusals > 0) << r.app->errorNum();
    EXPECT_STREQ(cell->selectionLabel(), row.answer ? "Scan" : "Phase") << "a declined change goes back";
    EXPECT_STREQ(app_cells::selectionOf(other, "P_ACQUISITION_MODE")->selectionLabel(), row.other);
    other->instrHardware(nullptr);
    other->free();
  }
  App::setAcquireModeQuestion(saved);
  interactiveMode = interactive;
}

TEST(ScanMeasure, KnownSphereComesBackFromTheScanOfTheApplication) {
  ScanMeasure r;
  ASSERT_GE(r.ramp, 0);
  ASSERT_EQ(r.si->rampTable[r.ramp].slot, kRampNoSlot) << "the first scan loads its ramp";
  CapturePrintf cap;
  TempDir dir;
  // The scan's attribute cells of a scanning application.
  StrPC* descr = StrPC::newCapacity(StrPC::staticClass(), 20);
  descr->identSTR("A_SCAN_DESCR");
  r.app->addAttrib(descr);
  r.app->addAttrib(SelPC::withEntries("A_FDA_RES", "FDA Res:", {{-3, "Low"}, {0, "High"}, {1, "Normal"}}));
  r.app->addAttrib(SelPC::withEntries("A_SCAN_DIRECTION", "Scan Direction:", {{1, "Upward"}, {2, "Downward"}}));
  for (const char* ident : {"A_SCAN_LENGTH", "A_MIN_MOD_PCT"}) {
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), 0, nullptr);
    n->identSTR(ident);
    r.app->addAttrib(n);
  }
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_NE(r.si->rampTable[r.ramp].slot, kRampNoSlot);
  EXPECT_EQ(r.si->rampIndex, r.ramp);
  const auto [worst, valid] = surface_error(r, dir / "scan.bin");
  EXPECT_GT(valid, 64 * 32 * 9 / 10);
  // The sphere's sag over the window, for scale, against what the scan's analysis misses.
  const int W = r.si->acqWidth, H = r.si->acqHeight;
  const windowInfo& m = r.app->map().window;
  const double sag = r.world.surface_phase(W / 2, H / 2, W, H) - r.world.surface_phase(m.x, m.y, W, H);
  EXPECT_GT(std::fabs(sag), 20.0);
  EXPECT_LT(worst, 0.35) << cap.text();
  // The record keeps what the scan was.
  const rampInfo& e = r.si->rampTable[r.ramp];
  char label[24];
  std::snprintf(label, sizeof label, e.hdr.polar == 'b' ? "%3d um bipolar" : "%3d um unipolar", r.ap().nominal_scan_len);
  EXPECT_STREQ(r.ap().scan_descr, label);
  // So does the saved file's header, as an outside reader sees it: the scan, its resolution, its
  // direction (1: not upward) and its modulation floor in camera counts.
  const auto h = saved_header(r.app, dir / "scan.dat");
  EXPECT_EQ(h.at("scan_descr"), std::to_string(std::strlen(label)) + ":" + label);
  EXPECT_EQ(h.at("fda_res"), std::to_string(app_cells::keyOf(r.app, "P_FDA_RES")));
  EXPECT_EQ(h.at("scan_direction"), app_cells::keyOf(r.app, "P_SCAN_DIRECTION") == 1 ? "0" : "1");
  EXPECT_EQ(h.at("fda_prefilter_mode"), std::to_string(app_cells::keyOf(r.app, "P_FDA_PREFILTER_MODE")));
  const double pct = app_cells::numberOf(r.app, "P_MIN_MOD_PCT");
  EXPECT_GT(pct, 0);
  EXPECT_FLOAT_EQ(float(std::strtod(h.at("min_mod_pct").c_str(), nullptr)), float(pct));
  EXPECT_EQ(h.at("min_mod"), std::to_string(std::max(1, int(0.01 * float(pct) * r.ap().camera_max_count))));
  // The attribute cells show the scan the data were taken with.
  EXPECT_STREQ(app_cells::textOf(r.app, "A_SCAN_DESCR").c_str(), label);
  EXPECT_EQ(app_cells::keyOf(r.app, "A_FDA_RES"), app_cells::keyOf(r.app, "P_FDA_RES"));
  EXPECT_EQ(app_cells::keyOf(r.app, "A_SCAN_DIRECTION"), app_cells::keyOf(r.app, "P_SCAN_DIRECTION"));
  EXPECT_FLOAT_EQ(float(app_cells::numberOf(r.app, "A_SCAN_LENGTH")), float(e.hdr.scanLen));
  EXPECT_FLOAT_EQ(float(app_cells::numberOf(r.app, "A_MIN_MOD_PCT")), float(pct));
  EXPECT_FLOAT_EQ(r.ap().ramp_slope, e.hdr.rampSlope);
  EXPECT_EQ(r.ap().focus_error, DBL_MAX) << "the scan reported no focus error";
  EXPECT_EQ(r.app->focusCalls, 0);
}

namespace {

// The operator who, asked before the second of averaged scans, puts in a part of half the
// reflectivity: both terms of the fringe signal halve.
struct HalfReflectivityHost : FilterHost {
  bool confirm(const char* text) override {
    if (std::strstr(text, "Paused before phase averaging iteration 2")) world->a *= 0.5, world->b *= 0.5;
    return FilterHost::confirm(text);
  }
};

// Frame 0 of the application's intensity after one measurement of N scans, the first at
// reflectivity r; the setting of intensity averaging as given.
std::vector<uint16_t> scan_intensity(int N, double r, bool average, windowInfo* window) {
  ScanMeasure m;
  EXPECT_GE(m.ramp, 0);
  m.world.a *= r, m.world.b *= r;
  m.num("P_PHASE_AVG_CNT", N);
  m.num("P_PHASE_AVG_MIN_N_PCT", 100);
  test_cells::on(m.app, "P_PHASE_AVG_PAUSE", N > 1);
  HalfReflectivityHost host;
  host.world = &m.world;
  const uint8_t setting = runtimeConfig.scan_phase_avg_intensity;
  runtimeConfig.scan_phase_avg_intensity = average ? 1 : 0;
  const int32_t interactive = interactiveMode;
  interactiveMode = 1;
  CapturePrintf cap;
  m.app->measure();
  interactiveMode = interactive;
  runtimeConfig.scan_phase_avg_intensity = setting;
  EXPECT_EQ(userAbortFlag, 0) << m.app->errorNum() << " " << cap.text();
  if (N > 1) {
    EXPECT_EQ(host.prompts.size(), size_t(N - 1)) << cap.text();
  }
  const acmat* a = m.app->acmatPtr();
  *window = a->window;
  if (!a->matrix) return {};
  return std::vector<uint16_t>(a->matrix, a->matrix + int64_t(a->window.width) * a->window.height);
}

}  // namespace

// With intensity averaging on, averaged scans average their intensity too. The intensity is linear
// in the part's reflectivity: two scans at reflectivities 1 and 0.5 give the intensity one scan
// gives at 0.75; with the setting off, the intensity is the last scan's.
TEST(ScanMeasure, IntensityAveragingAveragesTheIntensityOfAveragedScans) {
  windowInfo wRef{}, wOn{}, wOff{}, wLast{};
  const std::vector<uint16_t> reference = scan_intensity(1, 0.75, false, &wRef);
  const std::vector<uint16_t> averaged = scan_intensity(2, 1.0, true, &wOn);
  const std::vector<uint16_t> last = scan_intensity(1, 0.5, false, &wLast);
  const std::vector<uint16_t> unaveraged = scan_intensity(2, 1.0, false, &wOff);
  ASSERT_FALSE(reference.empty());
  ASSERT_EQ(averaged.size(), reference.size());
  ASSERT_EQ(unaveraged.size(), last.size());
  ASSERT_TRUE(same_window(wRef, wOn) && same_window(wLast, wOff));
  // Point by point against the reference: the median difference, within 1 % of the intensity (a
  // later scan's frame catches the tail of the fringes at a few points and a little everywhere;
  // the last scan alone lies a third away).
  auto median_difference = [](const std::vector<uint16_t>& got, const std::vector<uint16_t>& want) {
    std::vector<double> d;
    for (size_t i = 0; i < want.size(); ++i)
      if (got[i] != 0xFFFF && want[i] != 0xFFFF) d.push_back(double(got[i]) - want[i]);
    if (d.size() < want.size() * 9 / 10) return HUGE_VAL;
    std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
    return d[d.size() / 2];
  };
  const double level = reference[reference.size() / 2];
  EXPECT_GT(level, 1000) << "the intensity of a part of reflectivity 0.75";
  EXPECT_LE(std::fabs(median_difference(averaged, reference)), 0.01 * level);
  EXPECT_LE(std::fabs(median_difference(unaveraged, last)), 0.01 * level) << "without the setting, the last scan's";
}

TEST(ScanMeasure, CentringThatMovesTheStageScansOnceMore) {
  struct Case {
    const char* name;
    int centreMode;
    bool moves;
    std::vector<int32_t> calls;  // okToMoveStage of each centring
  } cases[] = {
      {"no centring", 0, true, {}},
      {"centring, the stage stays", 2, false, {1}},
      {"centring moves the stage: one more scan, which may not move it", 4, true, {1, 0}},
      {"mode 5 as 4", 5, true, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanMeasure r;
    ASSERT_GE(r.ramp, 0);
    r.on("P_REMOVE_FRINGES");
    r.sel("P_AUTO_CENTER_MODE", c.centreMode);
    r.app->moveOnce = c.moves;
    CapturePrintf cap;
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    EXPECT_EQ(r.app->centring, c.calls);
    if (!c.calls.empty()) {
      EXPECT_EQ(r.app->centringWindow.width, r.si->acqWidth) << "the centring sees the whole camera";
      EXPECT_EQ(r.app->centringWindow.height, r.si->acqHeight);
    }
  }
  // Without the fringes removed the scan's intensity cannot guide the centring.
  ScanMeasure r;
  r.sel("P_AUTO_CENTER_MODE", 2);
  CapturePrintf cap;
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 759);
  EXPECT_TRUE(r.app->centring.empty());
}

// The centring before the scan watches the live picture; when it fails, the measurement ends
// with its message and leaves the live video as it found it.
TEST(ScanMeasure, AFailedCentringBeforeTheScanLeavesTheLiveVideoAsItWas) {
  ScanMeasure r;
  ASSERT_GE(r.ramp, 0);
  r.on("P_REMOVE_FRINGES");
  r.on("P_FOCUS");
  r.sel("P_FOCUS_ACTION", 1);
  r.sel("P_AUTO_CENTER_MODE", 2);
  // The focus routine's intensity, which the first centring looks at.
  auto* intensity = static_cast<datamat*>(r.app->measurement().scanFocusIntenMatPtr());
  const windowInfo camera{0, 0, int16_t(r.si->acqWidth), int16_t(r.si->acqHeight)};
  ASSERT_EQ(dm_resize_data(intensity, &camera, 0), 0);
  std::fill(intensity->matrix, intensity->matrix + int64_t(camera.width) * camera.height, 100);
  r.app->centreAnswer = 288;
  ASSERT_EQ(fg_set_live(r.si, 0), 0);
  ASSERT_EQ(r.si->acqRunning, 0);
  CapturePrintf cap;
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 288) << cap.text();
  EXPECT_EQ(r.app->centring, std::vector<int32_t>{1}) << "the first centring only";
  EXPECT_EQ(r.si->acqRunning, 0) << "the live video stays off";
  userAbortFlag = 0;
}

TEST(ScanMeasure, FocusRoutineRunsOnceAndItsRefusalEndsTheScan) {
  ScanMeasure r;
  r.on("P_FOCUS");
  r.sel("P_FOCUS_ACTION", 1);  // calculate only: no motion controller is asked
  r.app->focusAnswer = 798;
  CapturePrintf cap;
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 798);
  EXPECT_EQ(r.app->focusCalls, 1);
  EXPECT_TRUE(r.app->focusWindow) << "the acquisition window is not the camera";
  EXPECT_FALSE(r.app->focusSpecial);
}

// With the reflectivity-ratio filter on, a minimum above the maximum refuses the scan (401); a
// minimum equal to it scans.
TEST(ScanMeasure, AReflectivityRatioRangeTheWrongWayRoundEndsTheScan) {
  for (const double low : {0.6, 0.5}) {
    SCOPED_TRACE(low);
    ScanMeasure r;
    ASSERT_GE(r.ramp, 0);
    r.on("P_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER");
    r.num("P_FILMS_MIN_REFL_RATIO", low);
    r.num("P_FILMS_MAX_REFL_RATIO", 0.5);
    CapturePrintf cap;
    r.app->measure();
    EXPECT_EQ(userAbortFlag, low > 0.5 ? 1 : 0) << cap.text();
    EXPECT_EQ(r.app->errorNum(), low > 0.5 ? 401 : 0) << cap.text();
    userAbortFlag = 0;
  }
}

// With centring (modes 2, 4, 5) the focus routine gets no window, and a camera of type 6 within a
// hertz of 130 frames a second or of type 13 within a hertz of 250 gets the record {0, 0, 2}.
TEST(ScanMeasure, TheFocusRoutinesWindowAndFastCameraRecord) {
  struct Case {
    int centre_mode, camera_type;
    double rate;
    bool window, special;
  } cases[] = {{0, 13, 250, true, false},  {2, 13, 250, false, true}, {4, 13, 251, false, true},
               {5, 13, 249, false, true},  {2, 13, 251.5, false, false}, {2, 6, 130, false, true},
               {2, 6, 131, false, true},   {2, 6, 129, false, true},      {2, 6, 128.5, false, false},  {2, 6, 250, false, false},
               {3, 13, 250, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centre_mode << " " << c.camera_type << " " << c.rate);
    ScanMeasure r;
    r.on("P_FOCUS");
    r.sel("P_FOCUS_ACTION", 1);
    r.sel("P_AUTO_CENTER_MODE", c.centre_mode);
    r.app->focusAnswer = 798;  // the scan ends at the focus routine
    const auto type = r.si->cameraType;
    const double rate = r.si->camera_rate;
    r.si->cameraType = c.camera_type;
    r.si->camera_rate = c.rate;
    CapturePrintf cap;
    r.app->measure();
    r.si->cameraType = type;
    r.si->camera_rate = rate;
    EXPECT_EQ(r.app->focusCalls, 1);
    EXPECT_EQ(r.app->focusWindow, c.window);
    EXPECT_EQ(r.app->focusSpecial, c.special);
    if (c.special) {
      EXPECT_EQ(r.app->specialRecord.a, 0.0f);
      EXPECT_EQ(r.app->specialRecord.b, 0.0f);
      EXPECT_EQ(r.app->specialRecord.c, 2);
    }
  }
}

// The peak-frame window of a scan: filled only in diagnostics mode and only while the window is
// open; the frame of each pixel's peak follows the known surface at the ramp's slope per frame
// (numpy's line fit of frame against height).
TEST(ScanMeasure, DiagnosticsFillThePeakFrameMapOfAnOpenWindow) {
  for (const bool diag : {false, true}) {
    SCOPED_TRACE(diag ? "diagnostics" : "no diagnostics");
    ScanMeasure r;
    ASSERT_GE(r.ramp, 0);
    startupSettings.diagnosticsEnabled = diag ? 1 : 0;
    DataCell* cell = rt::class_named("PeakFrameMatDC")
                         ->perform(rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, r.app,
                                   rt::Value(), rt::Value())
                         .as<DataCell>();
    ASSERT_NE(cell, nullptr);
    r.app->addChild(cell);
    cell->dataSelector(rt::sel<"peakFrameMatPtr">)->dataValidSelector(rt::sel<"peakFrameDataValid">);
    rt::Object* window = rt::make<rt::Object>();
    cell->rt::Object::addDependent(window);
    CapturePrintf cap;
    TempDir dir;
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    cell->process();
    EXPECT_EQ(r.app->errorNum(), 0);
    ASSERT_EQ(cell->dataValid(), diag ? 1 : 0);
    if (diag) {
      const auto* pf = static_cast<const datamat*>(r.app->measurement().peakFrameMatPtr());
      const int w = pf->window.width, h = pf->window.height;
      std::vector<double> height(size_t(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          height[size_t(y) * w + x] = r.world.surface_phase(pf->window.x + x, pf->window.y + y, r.si->acqWidth,
                                                            r.si->acqHeight) *
                                      r.world.wavelength / (4 * kSurfacePi);
      const std::string path = dir / "peaks.bin";
      FILE* f = std::fopen(path.c_str(), "wb");
      put(f, pf->matrix, height.size() * 4);
      put(f, height.data(), height.size() * 8);
      std::fclose(f);
      std::ofstream(dir / "fit.py") << "import sys, numpy as np\n"
                                       "n = int(sys.argv[2])\n"
                                       "raw = open(sys.argv[1], 'rb').read()\n"
                                       "pf = np.frombuffer(raw[:4 * n], dtype='<i4')\n"
                                       "h = np.frombuffer(raw[4 * n:], dtype='<f8')\n"
                                       "ok = pf < 0x7FFFFFF8\n"
                                       "a, b = np.polyfit(h[ok] * 1e9, pf[ok].astype(float), 1)\n"
                                       "res = pf[ok] - (a * h[ok] * 1e9 + b)\n"
                                       "print(a, np.sqrt((res * res).mean()), ok.sum(), np.ptp(pf[ok]))\n";
      double slope = 0, residual = -1;
      long long valid = -1, spread = -1;
      const std::string out = run_shell("/usr/bin/python3 " + (dir / "fit.py") + " " + path + " " +
                                        std::to_string(height.size()));
      ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf %lld %lld", &slope, &residual, &valid, &spread), 4) << out;
      EXPECT_GT(valid, 64 * 32 * 9 / 10);
      const double perFrame = r.si->rampTable[r.ramp].hdr.rampSlope;  // nm
      EXPECT_NEAR(std::fabs(slope) * perFrame, 1.0, 0.05);
      EXPECT_LT(residual, 1.0) << "frames off the line";
      EXPECT_EQ(static_cast<const peakvalInfo*>(cell->perform(rt::sel<"peakvalInfoPtr">).ptr())->pv, spread);
    } else {
      EXPECT_EQ(r.app->measurement().peakFrameDataValid(), 0);
    }
    cell->rt::Object::removeDependent(window);
    window->free();
  }
}

// A phase scan (analysis 20) connected by its peak frames is guided by them whether or not a
// window asks for the peak-frame map: the guide is the scan's peak frame of each pixel, one frame
// per ramp step of surface height, and with the diagnostic window open the same frames are the
// shown map.
TEST(ScanMeasure, PhaseScanConnectedByPeakFramesIsGuidedByThem) {
  // The bucket phase of the analysis, as start-up installs it.
  fda_set_bucket_phase(&ac_phase_fb);
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "peak-frame window open" : "no peak-frame window");
    ScanMeasure r;
    ASSERT_GE(r.ramp, 0);
    // The 30 Hz phase ramp (three quarter fringes per frame), followed by the PIFOC.
    int phaseRamp = -1;
    for (int k = 0; k < r.si->rampCount && phaseRamp < 0; ++k) {
      const rampInfo& e = r.si->rampTable[k];
      if (e.hdr.rampType == 17 && std::fabs(e.hdr.cameraRate - 30) < 0.1 && e.points) phaseRamp = k;
    }
    ASSERT_GE(phaseRamp, 0);
    r.rig.follow_ramp(phaseRamp);
    auto* length = static_cast<SelPC*>(r.app->valueCellWithIdent("P_SCAN_LENGTH"));
    length->addKeyLabelSTR(phaseRamp, " 30 um phase");
    length->selectionKey(phaseRamp);
    r.sel("P_FDA_RES", 20);
    r.app->appFeaturesPtr()->connectAlgFeature = 1;  // the applications that choose a guide
    r.sel("P_CONNECT_OPTION", 2);
    startupSettings.diagnosticsEnabled = shown ? 1 : 0;
    DataCell* cell = nullptr;
    rt::Object* window = rt::make<rt::Object>();
    if (shown) {
      cell = rt::class_named("PeakFrameMatDC")
                 ->perform(rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, r.app, rt::Value(),
                           rt::Value())
                 .as<DataCell>();
      ASSERT_NE(cell, nullptr);
      r.app->addChild(cell);
      cell->dataSelector(rt::sel<"peakFrameMatPtr">)->dataValidSelector(rt::sel<"peakFrameDataValid">);
      cell->rt::Object::addDependent(window);
    }
    CapturePrintf cap;
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    EXPECT_EQ(r.app->errorNum(), 0);
    EXPECT_EQ(r.app->guideKind, 2);
    const std::vector<int32_t>& g = r.app->guideValues;
    ASSERT_EQ(g.size(), size_t(64 * 32));
    // The sphere's height across the window against the guide, by least squares.
    const windowInfo w = r.app->window;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int valid = 0;
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x) {
        const int32_t v = g[size_t(y) * w.width + x];
        if (v >= 0x7FFFFFF8) continue;
        const double h = r.world.surface_phase(w.x + x, w.y + y, r.si->acqWidth, r.si->acqHeight) *
                         r.world.wavelength / (4 * kSurfacePi) * 1e9;
        sx += h, sy += v, sxx += h * h, sxy += h * v, ++valid;
      }
    // The phase analysis takes its peak frames on a coarse grid of the window's points.
    ASSERT_GT(valid, 64 * 32 / 20);
    const double slope = (valid * sxy - sx * sy) / (valid * sxx - sx * sx);
    // Whole frames over a span of about ten: the fitted step is good to a tenth or so.
    EXPECT_NEAR(std::fabs(slope) * r.si->rampTable[phaseRamp].hdr.rampSlope, 1.0, 0.15);
    if (shown) {
      const auto* pf = static_cast<const datamat*>(r.app->measurement().peakFrameMatPtr());
      ASSERT_NE(pf->matrix, nullptr);
      EXPECT_EQ(std::vector<int32_t>(pf->matrix, pf->matrix + g.size()), g);
      cell->rt::Object::removeDependent(window);
    }
    window->free();
  }
  fda_set_bucket_phase(nullptr);
}

// Field flattening of a live scan: with a dark pattern on the camera and calibration files of a
// known uneven field, the scan's intensity is the uncorrected intensity less the dark reference,
// times peak / (reference - dark), pixel by pixel (the closed form, truncated to counts).
namespace {

int flat_dark(int x, int y) { return 20 + (x + 2 * y) % 7; }
int flat_gain(int x, int y) { return 900 + 7 * x + 4 * y; }  // reference less dark

void write_flat_file(const std::string& path, const cameraParams& c, int range, bool reference) {
  dfAttr a{};
  a.camera_width = int16_t(c.width), a.camera_height = int16_t(c.height);
  a.pixel_width = c.pixelWidth, a.pixel_height = c.pixelHeight;
  a.rem_fringes = 1;
  std::snprintf(a.obj_name, sizeof a.obj_name, "10X");
  acmat m{};
  const windowInfo w{0, 0, int16_t(c.width), int16_t(c.height)};
  ASSERT_EQ(dm_resize_ac(&m, &w, 1, 0), 0);
  m.range = uint16_t(range);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      m.matrix[y * c.width + x] = uint16_t(flat_dark(x, y) + (reference ? flat_gain(x, y) : 0));
  ASSERT_EQ(df_write_data_file(path.c_str(), nullptr, &a, &m, nullptr), 0) << path;
  dm_free_ac(&m);
}

}  // namespace

TEST(ScanMeasure, FieldFlatteningCorrectsTheLiveIntensity) {
  TempDir dir;
  std::vector<uint16_t> frames[2];
  windowInfo window[2]{};
  int width = 0, height = 0;
  for (const bool flat : {false, true}) {
    SCOPED_TRACE(flat ? "flattened" : "as grabbed");
    ScanMeasure r;
    ASSERT_GE(r.ramp, 0);
    r.world.pedestal_pattern = 6;
    r.on("P_REMOVE_FRINGES");
    const cameraParams& c = r.app->camera();
    width = c.width, height = c.height;
    const int bits = r.si->modeParams[12 + std::max(0, int(r.si->acqModeSlot))];
    if (flat) {
      write_flat_file(dir / "dark.dat", c, (1 << bits) - 1, false);
      write_flat_file(dir / "ref.dat", c, (1 << bits) - 1, true);
      r.on("P_INTENS_FIELD_FLAT");
      r.text("P_INTENS_FIELD_FLAT_DIR", dir.path().c_str());
      r.text("P_INTENS_DARK_REF_FILE", "dark.dat");
      r.text("P_INTENS_SYS_ERR_FILE", "ref.dat");
    }
    CapturePrintf cap;
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    const acmat* ac = r.app->acmatPtr(0);
    ASSERT_TRUE(ac && ac->matrix);
    window[flat] = ac->window;
    frames[flat].assign(ac->matrix, ac->matrix + int64_t(ac->window.width) * ac->window.height);
    EXPECT_EQ(r.app->dfattrPtr()->intens_field_flat, flat ? 1 : 0);
  }
  ASSERT_EQ(std::memcmp(&window[0], &window[1], sizeof window[0]), 0);
  double peak = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) peak = std::max(peak, double(flat_gain(x, y)));
  const windowInfo& w = window[0];
  int checked = 0;
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) {
      const uint16_t raw = frames[0][size_t(y) * w.width + x], got = frames[1][size_t(y) * w.width + x];
      if (raw == 0xFFFF) {
        ASSERT_EQ(got, 0xFFFF) << x << "," << y;
        continue;
      }
      const int cx = w.x + x, cy = w.y + y;
      const double want = std::trunc((raw - flat_dark(cx, cy)) * peak / flat_gain(cx, cy));
      ASSERT_NEAR(got, want, 1.0) << cx << "," << cy << " raw " << raw;
      ++checked;
    }
  EXPECT_GT(checked, 64 * 32 * 9 / 10);
}

// The ramp slope map of the application adjusting the generated table's derived phase-scan ramps
// without dialogs: the current ramp, loaded in the instrument, and the other ramp of its filter
// and objective get the new slope; the file the outside reader reads holds the table, and the
// table read back from it at the next switch-on has the same slopes.
TEST(RampSlopeAdjustment, GeneratedPhaseScanRampsTakeTheNewSlopeThroughTheFile) {
  ScanProfilerRig rig("--phase-scans");
  ASSERT_EQ(rig.result, 0);
  sysInfo* si = rig.si;
  ASSERT_EQ(si->rampCfgUsed, 1);
  std::vector<int> derived;
  for (int k = 0; k < si->rampCount; ++k)
    if (si->rampTable[k].hdr.rampType == 17 && si->rampTable[k].fileName[0] == '+') derived.push_back(k);
  ASSERT_EQ(derived.size(), 4u) << "filter 2 at objective 10 twice, at 20, filter 3";
  const int current = derived[0];
  ASSERT_EQ(rr_load_ramp(si, current), 0);
  si->rampIndex = current;
  MeasureApp* app = rt::make<MeasureApp>();
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  measure_bind(app, si, 600e-9, &hw, &cal);
  DataCell* cell = rt::class_named("RampSlopeMatDC")->perform(rt::sel<"masterModel:">, app).as<DataCell>();
  ASSERT_NE(cell, nullptr);
  app->addChild(cell);
  auto* map = static_cast<datamat*>(app->measurement().rampSlopeMatPtr());
  const windowInfo w{0, 0, 8, 6};
  ASSERT_EQ(dm_resize_data(map, &w, 0), 0);
  for (int k = 0; k < 48; ++k) map->matrix[k] = 25000 + (k % 7) * 300;  // microradians
  app->mapValid(App::kRampSlopeMap, 1);
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  double sum = 0;
  for (int k = 0; k < 48; ++k) sum += map->matrix[k];
  const double factor = 1 - 2e-6 * (sum / 48) / M_PI;
  std::vector<float> want;
  for (int k = 0; k < si->rampCount; ++k) want.push_back(si->rampTable[k].hdr.rampSlope);
  const float s = float(factor * want[size_t(current)]);
  want[size_t(current)] = want[size_t(derived[1])] = s;
  const int32_t interactive = interactiveMode;
  interactiveMode = 0;
  CapturePrintf cap;
  ActPC* button = nullptr;
  for (uint32_t i = 0; i < cell->actuators()->size(); ++i) {
    auto* b = static_cast<ActPC*>(cell->actuators()->at(int(i)));
    if (std::string(b->identSTR()) == "B_ADJUST_RAMP_SLOPE") button = b;
  }
  ASSERT_NE(button, nullptr);
  button->actuate();
  interactiveMode = interactive;
  EXPECT_EQ(userAbortFlag, 0) << app->errorMessageSTR() << cap.text();
  for (int k = 0; k < si->rampCount; ++k) EXPECT_FLOAT_EQ(si->rampTable[k].hdr.rampSlope, want[size_t(k)]) << k;
  const std::string cfg = rig.ramps.dir / "ramps/rampcfg.txt";
  const std::string read = run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_ramp_config.py " + cfg);
  std::istringstream lines(read);
  std::string type, name;
  double slope = 0;
  std::vector<double> file;
  while (lines >> type >> name >> slope) file.push_back(slope);
  ASSERT_EQ(file.size(), want.size()) << read;
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(file[k], want[k], 5e-5) << k;
  // The next switch-on reads the table from the file.
  rr_free_ramp_table(si);
  ASSERT_EQ(rr_get_ramp_info(si), 0) << cap.text();
  ASSERT_EQ(si->rampCount, int32_t(want.size()));
  for (int k = 0; k < si->rampCount; ++k) EXPECT_NEAR(si->rampTable[k].hdr.rampSlope, want[size_t(k)], 5e-5) << k;
  measure_unbind(app, hw, cal);
}

TEST(ScanSetup, LabelsAndWindowsOfEachKindOfScan) {
  // A record of resident ramps (no instrument needed) of 2.6 s: 3 s shown.
  sysInfo si{};
  si.camera_rate = 30;
  si.scanCal[0] = 1;
  std::vector<rampInfo> ramps(5);
  const struct {
    char polar;
    float fpf;
    int32_t type;
    float objMag;
  } shapes[] = {{'b', 0.25f, 0, 5}, {'u', 0.25f, 0, 5}, {'b', 0.75f, 0, 5}, {'b', 0.25f, 17, 5}, {'b', 0.5f, 0, 5}};
  for (size_t k = 0; k < ramps.size(); ++k) {
    rampInfo& e = ramps[k];
    e.slot = 3;
    e.durationMs = 2600;
    e.hdr.polar = shapes[k].polar;
    e.hdr.fringesPerFrame = shapes[k].fpf;
    e.hdr.rampType = shapes[k].type;
    e.hdr.objMag = shapes[k].objMag;
    e.hdr.rampSlope = 81;
  }
  si.rampTable = ramps.data();
  si.rampCount = int32_t(ramps.size());
  struct Case {
    const char* name;
    int32_t ramp, scanType, direction;
    double nominalMag;
    int32_t answer, err;
    const char *label, *window;
  } cases[] = {
      {"bipolar", 0, 1, 2, 5, 0, 0, " 20 um bipolar",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um bipolar downward scan (3 sec) "},
      {"unipolar", 1, 1, 1, 5, 0, 0, " 20 um unipolar",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um unipolar upward scan (3 sec)"},
      {"three quarters of a fringe", 2, 1, 2, 5, 0, 0, "X  20 um bipolar",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um 3X bipolar downward scan (3 sec) "},
      {"external profile", 3, 1, 0, 5.1, 0, 0, " 20 um phase",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um  phase scan using F1 (3 sec) "},
      {"external profile of another objective", 3, 1, 1, 5.3, 972, 0, "", ""},
      // Within 0.2 of the ramp's objective on either side, and just beyond.
      {"external profile 0.19 above", 3, 1, 0, 5.19, 0, 0, " 20 um phase",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um  phase scan using F1 (3 sec) "},
      {"external profile 0.19 below", 3, 1, 0, 4.81, 0, 0, " 20 um phase",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um  phase scan using F1 (3 sec) "},
      {"external profile 0.21 above", 3, 1, 0, 5.21, 972, 0, "", ""},
      {"external profile 0.21 below", 3, 1, 0, 4.79, 972, 0, "", ""},
      {"half a fringe per frame", 4, 1, 1, 5, -1, ERR_INTERNAL_TB, "", ""},
      // 100 um + 5 at 0.075 um a frame after 7.5 um of run-up, 30 frames a second: 50 s.
      {"extended, a quarter fringe", 999, 1, 1, 5, 0, 0, "100 um extended",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n    100 um extended upward scan (50 sec) "},
      // At 0.225 um a frame: 16.7 s.
      {"extended, key 5", 999, 5, 2, 5, 0, 0, "X 100 um extended",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  100 um extended 3X downward scan (17 sec) "},
      {"extended, no such scan type", 999, 2, 1, 5, -1, ERR_INTERNAL_TB, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    acqParms ap{};
    ap.ramp_index = c.ramp;
    ap.scan_type = c.scanType;
    ap.scan_direction = c.direction;
    ap.nominal_scan_len = c.ramp == 999 ? 100 : 20;
    ap.nominal_mag = c.nominalMag;
    ap.wavelen_sel[0] = 1;
    ap.wavelength_in[1] = 600e-9f;
    ap.intf_scale_factor = 0.5;
    ScanSetup s;
    int err = 0;
    CapturePrintf cap;
    EXPECT_EQ(scan_setup(&si, &ap, true, &s, &err), c.answer);
    EXPECT_EQ(err, c.err);
    if (c.answer) continue;
    EXPECT_EQ(s.label, c.label);
    EXPECT_EQ(s.acquiring, c.window);
    EXPECT_EQ(s.loading, "") << "a resident ramp loads nothing";
    EXPECT_EQ(si.rampIndex, c.ramp == 999 ? -1 : c.ramp);
    if (c.ramp == 3) {
      EXPECT_DOUBLE_EQ(s.K, 81 / (0.5 * 0.25 * 1e9 * double(600e-9f)));
    }
    if (c.ramp != 999) {
      EXPECT_FLOAT_EQ(ap.ramp_slope, 81);
    }
  }
  // The phase scan names the wavelength it uses by its selection (F0 for one out of range),
  // in the window and in the loading text of a ramp that is not resident.
  for (const auto& [selected, named] : {std::pair{2, "F2"}, std::pair{4, "F4"}, std::pair{7, "F0"}}) {
    SCOPED_TRACE(selected);
    acqParms ap{};
    ap.ramp_index = 3;
    ap.scan_type = 1;
    ap.scan_direction = 1;
    ap.nominal_scan_len = 20;
    ap.nominal_mag = 5;
    ap.wavelen_sel[0] = selected;
    for (float& w : ap.wavelength_in) w = 600e-9f;
    ap.intf_scale_factor = 0.5;
    ScanSetup s;
    int err = 0;
    CapturePrintf cap;
    ramps[3].slot = 3;
    ASSERT_EQ(scan_setup(&si, &ap, true, &s, &err), 0);
    EXPECT_EQ(s.acquiring, std::string(" ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um upward phase scan using ") + named +
                               " (3 sec) ");
    ramps[3].slot = kRampNoSlot;
    (void)scan_setup(&si, &ap, true, &s, &err);  // no instrument to load it into
    EXPECT_EQ(s.loading, std::string(" Loading ramp data for 20 um phase upward scan using ") + named + " ");
  }
  si.rampTable = nullptr;
  si.rampCount = 0;
}

TEST(ScanSetup, ARampNotResidentIsLoadedOnceWithItsWindow) {
  ScanMeasure r;
  ASSERT_GE(r.ramp, 0);
  const rampInfo& e = r.si->rampTable[r.ramp];
  ASSERT_EQ(e.slot, kRampNoSlot);
  acqParms ap{};
  ap.ramp_index = r.ramp;
  ap.scan_direction = 1;
  ap.nominal_scan_len = 15;
  ScanSetup s;
  int err = 0;
  CapturePrintf cap;
  ASSERT_EQ(scan_setup(r.si, &ap, true, &s, &err), 0) << err;
  EXPECT_EQ(s.loading, e.hdr.polar == 'b' ? " Loading ramp data for 15 um bipolar upward scan "
                                          : " Loading ramp data for 15 um unipolar scan. ");
  EXPECT_NE(e.slot, kRampNoSlot);
  ASSERT_EQ(scan_setup(r.si, &ap, true, &s, &err), 0) << err;
  EXPECT_EQ(s.loading, "");
}

TEST(ScanSetup, FilmFrameQueueIsThePowerOfTwoAboveTheFilm) {
  // trunc(t n 2 / (slope / 1000) + 32), raised to a power of two: 402 -> 512, 40 -> 64, 32 -> 32.
  EXPECT_EQ(film_queue_size(10, 1.5, 81), 512);
  EXPECT_EQ(film_queue_size(1, 1, 250), 64);
  EXPECT_EQ(film_queue_size(0.0001, 1, 1000), 32);
  // Just above and at a power of two: 33 + 32 = 65 -> 128, 32 + 32 = 64 stays; the index counts.
  EXPECT_EQ(film_queue_size(4.125, 1, 250), 128);
  EXPECT_EQ(film_queue_size(4, 1, 250), 64);
  EXPECT_EQ(film_queue_size(2.0625, 2, 250), 128);
  EXPECT_EQ(film_queue_size(2.0625, 1, 250), 64);
}

// A mask editor that notes the parking of its masks.
class NotingEditor : public ScanWindowEditor {
  TS_OBJECT(NotingEditor)
 public:
  NotingEditor() = default;
  NotingEditor(const NotingEditor&) = delete;
  rt::Object* saveMasksTo(rt::Object*) {
    calls += "save ";
    return nullptr;
  }
  rt::Object* loadMasksFrom(rt::Object*) {
    calls += "load ";
    return nullptr;
  }
  NotingEditor* reset() {
    calls += "reset ";
    return this;
  }
  std::string calls;
};
TS_CLASS(NotingEditor, ScanWindowEditor, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("saveMasksTo:", saveMasksTo),
         TS_OP("loadMasksFrom:", loadMasksFrom), TS_OP("reset", reset));

// The measuring route's refusals as a script meets them, for both files: a scan acquisition is
// needed, the anti-vibration file wants the discriminator in RAM, an empty name is refused, and
// mode 3 under a script chooses no route and says the file was not created.
TEST(ScanCalibration, MeasuringRefusalsOfBothFiles) {
  ScanMeasure r;
  TempDir dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  const int interactive = interactiveMode;
  interactiveMode = 0;
  struct Row {
    const char* what;
    bool antiVibration;
    int32_t acqMode, discr, mode;
    const char* given;
    const char* answer;
  } rows[] = {
      {"films file, phase mode", false, 0, 2, 1, "sc.syc", " Error. Scan acquisition mode required. "},
      {"anti-vibration file, phase mode", true, 0, 2, 1, "cal.avc", " Error. Scan acquisition mode required. "},
      {"anti-vibration file, normal discriminator", true, 2, 1, 1, "cal.avc",
       " FDA anti-vibration mode requires Discr Mode RAM. "},
      {"films file, empty name", false, 2, 1, 1, "", " Invalid system characterization file name. "},
      {"anti-vibration file, empty name", true, 2, 2, 1, "", " Invalid anti-vibration calibration file name. "},
      {"films file, mode 3 under a script", false, 2, 2, 3, nullptr,
       " System characterization file  was not created. "},
      {"anti-vibration file, mode 3 under a script", true, 2, 2, 3, nullptr,
       " Anti-vibration calibration file  was not created. "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    r.sel("P_FDA_RES", row.antiVibration ? 7 : 4);
    r.sel("P_ACQUISITION_MODE", row.acqMode);
    r.sel("P_DISCR_MODE", row.discr);
    userAbortFlag = 0;
    rt::CharString* answer = row.antiVibration ? r.app->generateAntiVibrationCal(row.given, nullptr, row.mode)
                                               : r.app->generateSysChar(row.given, nullptr, row.mode);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->str(), std::string(row.answer));
    if (answer != r.app->errorMessage()) answer->free();
    EXPECT_EQ(r.app->sysCharGenerating(), 0);
    EXPECT_EQ(r.app->antiVibCalGenerating(), 0);
  }
  interactiveMode = interactive;
  userAbortFlag = 0;
  EXPECT_EQ(chdir(old), 0);
}

TEST(ScanCalibration, AntiVibrationMeasurementRunsWithoutItsSettingsAndPutsThemBack) {
  // The calibration measured on the instrument as a script asks for it: the scan runs with the
  // generating flag, without focus, averaging or system-error subtraction, and whatever the
  // analysis made of it, those settings and the masks are back afterwards.
  ScanMeasure r;
  TempDir dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  auto* editor = rt::make<NotingEditor>();
  editor->held = r.editor->held;
  r.editor->held = mask{};
  r.app->instrumentParts(r.cal, editor, nullptr, nullptr, nullptr);
  r.sel("P_FDA_RES", 7);
  r.sel("P_DISCR_MODE", 2);
  r.text("P_ANTI_VIBRATION_CAL_FILE_NAME", "");
  r.on("P_FOCUS");
  r.num("P_PHASE_AVG_CNT", 4);
  r.on("P_SUB_SYS_ERR");
  const int interactive = interactiveMode;
  interactiveMode = 0;
  CapturePrintf cap;
  rt::CharString* answer = r.app->generateAntiVibrationCal("cal.avc", nullptr, 1);
  const std::string said = answer && answer != r.app->errorMessage() ? answer->str() : "";
  if (answer && answer != r.app->errorMessage()) answer->free();
  interactiveMode = interactive;
  const auto& ap = r.ap();
  EXPECT_EQ(ap.acq_mode, 2) << said << cap.text();
  EXPECT_EQ(ap.focus, 0) << "focus off for the calibration";
  EXPECT_LE(ap.phase_avg_cnt, 1);
  EXPECT_EQ(ap.sub_sys_err, 0);
  EXPECT_STREQ(ap.anti_vib_cal_file, "cal.avc");
  EXPECT_TRUE(app_cells::stateOf(r.app, "P_FOCUS"));
  EXPECT_EQ(app_cells::numberOf(r.app, "P_PHASE_AVG_CNT"), 4);
  EXPECT_TRUE(app_cells::stateOf(r.app, "P_SUB_SYS_ERR"));
  EXPECT_EQ(editor->calls, "save reset load ");
  EXPECT_EQ(r.app->antiVibCalGenerating(), 0);
  // Made only when the file is there; otherwise said so, and no file is left.
  if (said.empty() && !userAbortFlag) {
    EXPECT_TRUE(u_file_status("cal.avc"));
  } else {
    EXPECT_FALSE(u_file_status("cal.avc")) << said;
  }
  r.app->instrumentParts(r.cal, r.editor, nullptr, nullptr, nullptr);
  editor->free();
  EXPECT_EQ(chdir(old), 0);
}

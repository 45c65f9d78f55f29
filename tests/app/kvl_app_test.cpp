// The wavelength-tuning base application as a cavity application built on it sees it: the cells
// it adds to the tree under each kind of feature record, the slot questions it leaves to its
// subclasses and its reactions to its own cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_build.h"
#include "app/app_cell_values.h"
#include "applications/app_families.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "views/params/bool_pc.h"
#include "model/cells/param_cell.h"
#include "core/fs/config_dirs.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/board_link.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "runtime/class_def.h"
#include "sim/sim_board.h"
#include "sim/sim_wave_monitor.h"
#include "support/capture_printf.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

appFeatures gFeatures{};
int gTraceResets = 0;
int32_t gMultiData = 0;
std::vector<std::string> gMissingGroups;

// The inherited groups named are not where the family looks for them when it adds its cells (a
// base tree that names them otherwise): their paths no longer resolve.
void move_groups_away(App* app) {
  for (const std::string& ident : gMissingGroups)
    if (auto* group = dynamic_cast<ParamCell*>(app->lookupCell(("APP/" + ident).c_str())))
      group->identSTR((ident + "_ELSEWHERE").c_str());
}

// A cavity application of the tests: its features are whatever the test sets before building it;
// it produces slots 0 and 1, keeps 2, resets 3 and takes its intensity into slot 5.
class KVLTestApp : public KVLApp {
  TS_OBJECT(KVLTestApp)
 public:
  static void* testFeatures(const rt::Class*) { return &gFeatures; }
  App* createParameters() override {
    move_groups_away(this);
    return KVLApp::createParameters();
  }
  App* createAttributes() override {
    move_groups_away(this);
    return KVLApp::createAttributes();
  }
  int32_t acqCnMatRequiredAt(int32_t s) override { return s <= 1; }
  int32_t acqCnMatKeepValidAt(int32_t s) override { return s == 2; }
  int32_t acqCnMatResetAt(int32_t s) override { return s == 3; }
  int32_t acqAcMatKeepValidAt(int32_t s) override { return s == 6; }
  int32_t getAcqAcMatIndex() override { return 5; }
  int32_t acqApplySysErrAt(int32_t s) override { return s == 0; }
  int32_t dfSurfTypeAt(int32_t s) override { return s + 1; }
  int32_t dfAcSurfTypeAt(int32_t s) override { return s == 5 ? 202 : 0; }
  int32_t supportsMultiData() override { return gMultiData; }
  App* resetCalPixTraces(int32_t) override {
    ++gTraceResets;
    return this;
  }
  App* analyzeCalPixTraces(int32_t) override { return this; }
  // Counts the recomputations of the resolution factor the cavity manager asks for by name.
  App* countedAutoSetResFactor() {
    ++resFactorRuns;
    return autoSetResFactor();
  }
  int resFactorRuns = 0;
};

}  // namespace

TS_CLASS(KVLTestApp, KVLApp, TS_DATASET_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("appFeaturesPtr", testFeatures), TS_OP("autoSetResFactor", countedAutoSetResFactor));

namespace {
// A lateral calibrator with one objective: a resolution and an obliquity.
class KvlTestCal : public rt::Object {
  TS_OBJECT(KvlTestCal)
 public:
  double resolution() { return 2.2; }
  double obliquity() { return 1; }
};
}  // namespace
TS_CLASS(KvlTestCal, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("resolution", resolution),
         TS_OP("obliquity", obliquity));

namespace {

using F = appFeatures;

appFeatures base_features() {
  return *static_cast<appFeatures*>(rt::class_named("KVLApp")->perform(rt::sel<"appFeaturesPtr">).ptr());
}

struct Built {
  Options options;
  App* app = nullptr;
  explicit Built(const appFeatures& f, int diag = 0, std::vector<std::string> missing = {}) {
    gFeatures = f;
    startupSettings.diagnosticsEnabled = diag;
    gMissingGroups = std::move(missing);
    app = build("KVLTestApp");
    gMissingGroups.clear();
  }
  ~Built() {
    if (app) app->free();
  }
  Built(const Built&) = delete;
  Built& operator=(const Built&) = delete;
};

// The cells the family adds and the inherited ones it changes, transcribed from its tables: path,
// class, label, visibility, list and flags, the default as the listing shows it, and the feature
// flags the cell needs (27 cavity-length scan, 28 two surface, 29 three/four surface).
enum Shown { kAlways, kDiag, kDiagOrCustom, kNever, kResult };
struct Row {
  const char* path;
  const char* cls;
  const char* label;
  Shown shown;
  const char* flags;
  const char* value;
  std::vector<int> needs;
};
const std::vector<Row> kRows = {
    {"APP/B_FTPSI_SPECIAL", "MnuPC", "Special", kAlways, "B", "-", {29}},
    {"APP/B_FTPSI_SPECIAL/B_CALCULATE_CAVITY_GEOMETRY", "ActPC", "Calculate Geometry", kAlways, "P", "-", {29}},
    {"APP/B_KVL_SYS_CALIBRATION", "MnuPC", "Sys Calibration", kAlways, "B", "-", {}},
    {"APP/B_KVL_SYS_CALIBRATION/B_KVL_CAL_WAVE_MON", "ActPC", "Cal Wave Monitor", kAlways, "P", "-", {}},
    {"APP/B_KVL_SYS_CALIBRATION/B_KVL_CAL_CAM_PED", "ActPC", "Cal Camera", kDiag, "P", "-", {}},
    {"APP/P_CAPTURE/P_MIN_MOD_MODE", "SelPC", "Min Mod Mode:", kAlways, "P", "Relative", {}},
    {"APP/P_CAPTURE/P_FTPSI_CLS", "MnuPC", "2S Cav Len Scan", kAlways, "P", "-", {27}},
    {"APP/P_CAPTURE/P_FTPSI_CLS/P_CAL_SCAN_CHIRP", "BoolPC", "2S Cav Length Scan:", kAlways, "P", "Yes", {27, 28}},
    {"APP/P_CAPTURE/P_FTPSI_CLS/P_CLS_LIGHT_LEVEL_PCT", "NumPC", "2S CLS Light Level Pct:", kAlways, "P", "80.4", {27}},
    {"APP/P_CAPTURE/P_FTPSI_CLS/P_CLS_TARG_RANGE", "NumPC", "2S CLS Target Range:", kAlways, "P", "0.40", {27}},
    {"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS", "MnuPC", "Ramp Settings", kAlways, "P", "-", {}},
    {"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_FTPSI_SCAN_CONTROL", "SelPC", "Scan Control:", kDiag, "P", "Phase Res", {}},
    {"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_NUM_BUCKETS", "NumPC", "Num Buckets:", kAlways, "Prn", "-", {}},
    {"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_TUNE_RANGE", "NumPC", "Tune Range:", kAlways, "Prn", "-", {}},
    {"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_NUM_FRAMES", "NumPC", "Custom Num Buckets:", kDiagOrCustom,
     "P", "60", {}},
    {"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_TUNE_RANGE", "NumPC", "Custom Tune Range:", kDiagOrCustom,
     "Pl", "20000000000.00", {}},
    {"APP/P_CAPTURE/P_FTPSI_CAL_MARKER_WIN_SIZE", "SelPC", "Cal Marker Win Size:", kDiag, "P", "3", {}},
    {"APP/P_CAPTURE/P_MONITOR_PHASE", "SelPC", "Monitor Phase:", kDiag, "P", "Mon PPF", {}},
    {"APP/P_CAPTURE/P_INTENS_CORRECTION", "BoolPC", "Intens Correction:", kDiag, "P", "Yes", {}},
    {"APP/P_CAVITY_GEOMETRY", "MnuPC", "Cavity Geometry", kAlways, "P", "-", {}},
    {"APP/P_CAVITY_GEOMETRY/P_CAVITY_SETUP_TYPE", "SelPC", "Cavity Type:", kAlways, "P", "=setup", {}},
    {"APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_TOTAL_OPD", "NumPC", "Total Cav OPD:", kAlways, "Prn", "?", {29}},
    {"APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_MIN", "NumPC", "DMIN:", kAlways, "Prn", "0.00", {}},
    {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART", "MnuPC", "Three/Four Surface", kAlways, "P", "-", {29}},
    {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_CAVITY_TYPE", "SelPC", "Geometry Type:", kAlways, "P", "Auto", {29}},
    {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_ONE", "NumPC", "D1:", kAlways, "Prn", "?", {29}},
    {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_TWO", "NumPC", "D2:", kAlways, "Prn", "?", {29}},
    {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_TOTAL_PHYSICAL", "NumPC", "Total Cav Len:", kAlways, "Prn", "?",
     {29}},
    {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_MINIMIZED_DIST", "SelPC", "4S Minimized Gap:", kAlways, "P", "D2", {29}},
    {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_FREQ_SUPPRESSION_ORDER", "SelPC", "Harmonic Suppression:", kAlways, "P",
     "2nd", {29}},
    {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_WAVELEN2", "NumPC", "Wavelength 2:", kAlways, "P", "0.0", {29}},
    {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_REFRACTIVE_INDEX2", "NumPC", "Refractive Index 2:", kAlways, "P",
     "1.000000", {29}},
    {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_SCALE", "NumPC", "Geometry Scale:", kDiag, "P", "1.00", {29}},
    {"APP/P_CAVITY_GEOMETRY/P_GENERIC_CAVITY", "MnuPC", "Custom Cavity", kAlways, "P", "-", {30}},
    {"APP/P_CAVITY_GEOMETRY/P_GENERIC_CAVITY/P_GENERIC_PEAK_MAX_GAP", "NumPC", "Maximum Gap OPD:", kAlways, "P", "0.10",
     {30}},
    {"APP/P_CAVITY_GEOMETRY/P_GENERIC_CAVITY/P_GENERIC_PEAK_MIN_GAP", "NumPC", "Minimum Gap OPD:", kAlways, "P", "0.02",
     {30}},
    {"APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE", "MnuPC", "Two Surface", kAlways, "P", "-", {28}},
    {"APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE/P_FTPSI_INTF_CAV_LEN", "NumPC", "2S Cav Length:", kAlways, "P", "0.00", {28}},
    {"APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE/P_FTPSI_CAV_LEN_TOL_PCT", "NumPC", "2S Cavity Length Tolerance (%):", kAlways,
     "P", "?", {28}},
    {"APP/P_PHASE/P_PHASE_RES", "SelPC", "Std Phase Res:", kAlways, "Prl", "High", {}},
    {"APP/P_PHASE/P_REMOVE_TILT_BIAS", "BoolPC", "Remove Tilt Bias:", kNever, "P", "No", {}},
    {"APP/P_PHASE/P_FRINGE_SHIFT_INCREMENT", "SelPC", "2S Fringe Increment:", kDiag, "Pl", "Auto", {28}},
    {"APP/P_PHASE/P_FTPSI_PHASE_RES", "SelPC", "Phase Res:", kAlways, "Pl", "High", {}},
    {"APP/P_PHASE/P_FTPSI_RES_FACTOR", "NumPC", "Res Factor:", kAlways, "Prl", "4.00", {}},
    {"APP/P_PHASE/P_FTPSI_WIN_TYPE", "SelPC", "Window Type:", kDiag, "P", "Blackman", {}},
    {"APP/P_CAL_MARKERS", "MnuPC", "Cal Markers", kAlways, "P", "-", {}},
    {"APP/P_CAL_MARKERS/P_AUTO_LOAD_CAL_MARKERS", "BoolPC", "Auto Load Cal Markers:", kAlways, "P", "No", {}},
    {"APP/P_CAL_MARKERS/P_LOAD_CAL_MARKERS_WITH_SETTINGS", "BoolPC", "Load Cal Markers With Settings:", kAlways, "P",
     "No", {}},
    {"APP/P_CAL_MARKERS/P_CAL_MARKERS_FILE", "FNamePC", "Cal Markers File:", kAlways, "P", "\"MyCalMarkers.clm\"", {}},
    {"APP/P_CAL_MARKERS/P_CAL_MARKERS_DIR", "DirNamePC", "Cal Markers Dir:", kAlways, "P", "\".\\\"", {}},
    {"APP/A_CAPTURE/A_MIN_MOD_MODE", "SelPC", "Min Mod Mode:", kAlways, "Pr", "-", {}},
    {"APP/A_CAPTURE/A_FTPSI_CLS", "MnuPC", "2S Cav Len Scan", kAlways, "Pr", "-", {27}},
    {"APP/A_CAPTURE/A_FTPSI_CLS/A_CAL_SCAN_CHIRP", "BoolPC", "2S Cav Length Scan:", kAlways, "Pr", "-", {27, 28}},
    {"APP/A_CAPTURE/A_FTPSI_CLS/A_CLS_LIGHT_LEVEL_PCT", "NumPC", "2S CLS Light Level Pct:", kAlways, "Pr", "-", {27}},
    {"APP/A_CAPTURE/A_FTPSI_CLS/A_CLS_TARG_RANGE", "NumPC", "2S CLS Target Range:", kAlways, "Pr", "-", {27}},
    {"APP/A_CAPTURE/A_FTPSI_RAMP_SETTINGS", "MnuPC", "Ramp Settings", kAlways, "Pr", "-", {}},
    {"APP/A_CAPTURE/A_FTPSI_RAMP_SETTINGS/A_FTPSI_SCAN_CONTROL", "SelPC", "Scan Control:", kDiag, "Pr", "Phase Res", {}},
    {"APP/A_CAPTURE/A_FTPSI_RAMP_SETTINGS/A_WM_ACQ_NUM_FRAMES", "NumPC", "Num Buckets:", kAlways, "Pr", "-", {}},
    {"APP/A_CAPTURE/A_FTPSI_RAMP_SETTINGS/A_WM_ACQ_TUNE_RANGE", "NumPC", "Tune Range:", kAlways, "Pr", "-", {}},
    {"APP/A_CAPTURE/A_FTPSI_CAL_MARKER_WIN_SIZE", "SelPC", "Cal Marker Win Size:", kDiag, "Pr", "-", {}},
    {"APP/A_CAPTURE/A_MONITOR_PHASE", "SelPC", "Monitor Phase:", kDiag, "Pr", "-", {}},
    {"APP/A_CAPTURE/A_INTENS_CORRECTION", "BoolPC", "Intens Correction:", kDiag, "Pr", "-", {}},
    {"APP/A_CAVITY_GEOMETRY", "MnuPC", "Cavity Geometry", kAlways, "Ar", "-", {}},
    {"APP/A_CAVITY_GEOMETRY/A_CAVITY_SETUP_TYPE", "SelPC", "Cavity Type:", kAlways, "Pr", "-", {}},
    {"APP/A_CAVITY_GEOMETRY/A_GEOM_DIST_TOTAL_OPD_EXPECTED", "NumDC", "Total Cav OPD Expected:", kResult, "P", "-", {}},
    {"APP/A_CAVITY_GEOMETRY/A_GEOM_DIST_TOTAL_OPD_MEASURED", "NumDC", "Total Cav OPD Measured:", kResult, "P", "-", {}},
    {"APP/A_CAVITY_GEOMETRY/A_GEOM_DIST_MIN", "NumPC", "DMIN:", kAlways, "Pr", "-", {}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART", "MnuPC", "Three/Four Surface", kAlways, "Pr", "-", {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_CAVITY_TYPE", "SelPC", "Geometry Type:", kAlways, "Pr", "-", {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_DIST_ONE_EXPECTED", "NumDC", "D1 Expected:", kResult, "P", "-", {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_DIST_TWO_EXPECTED", "NumDC", "D2 Expected:", kResult, "P", "-", {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_DIST_FIZEAU_EXPECTED", "NumDC", "nT Expected:", kResult, "P", "-",
     {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_DIST_ONE_MEASURED", "NumDC", "D1 Measured:", kResult, "P", "-", {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_DIST_TWO_MEASURED", "NumDC", "D2 Measured:", kResult, "P", "-", {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_DIST_FIZEAU_MEASURED", "NumDC", "nT Measured:", kResult, "P", "-",
     {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_MINIMIZED_DIST", "SelPC", "4S Minimized Gap:", kAlways, "Pr", "-", {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_FREQ_SUPPRESSION_ORDER", "SelPC", "Harmonic Suppression:", kAlways, "Pr",
     "-", {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_WAVELEN2", "NumPC", "Wavelength 2:", kAlways, "Pr", "-", {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_REFRACTIVE_INDEX2", "NumPC", "Refractive Index 2:", kAlways, "Pr", "-",
     {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_SCALE", "NumPC", "Geometry Scale:", kDiag, "Pr", "-", {29}},
    {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GROUP_INDEX", "NumPC", "Group Index:", kAlways, "Pr", "-", {29}},
    {"APP/A_CAVITY_GEOMETRY/A_GENERIC_CAVITY", "MnuPC", "Custom Cavity", kAlways, "Pr", "-", {30}},
    {"APP/A_CAVITY_GEOMETRY/A_GENERIC_CAVITY/A_GENERIC_PEAK_MAX_GAP", "NumPC", "Maximum Gap OPD:", kAlways, "Pr", "-",
     {30}},
    {"APP/A_CAVITY_GEOMETRY/A_GENERIC_CAVITY/A_GENERIC_PEAK_MIN_GAP", "NumPC", "Minimum Gap OPD:", kAlways, "Pr", "-",
     {30}},
    {"APP/A_CAVITY_GEOMETRY/A_TWO_SURFACE", "MnuPC", "Two Surface", kAlways, "Pr", "-", {28}},
    {"APP/A_CAVITY_GEOMETRY/A_TWO_SURFACE/A_FTPSI_INTF_CAV_LEN", "NumPC", "2S Cav Length:", kAlways, "Pr", "-", {28}},
    {"APP/A_CAVITY_GEOMETRY/A_TWO_SURFACE/A_FTPSI_CAV_LEN_TOL_PCT", "NumPC", "2S Cavity Length Tolerance (%):", kAlways,
     "Pr", "-", {28}},
    {"APP/A_PHASE/A_PHASE_RES", "SelPC", "Phase Res:", kNever, "Pr", "-", {}},
    {"APP/A_PHASE/A_REMOVE_TILT_BIAS", "BoolPC", "Remove Tilt Bias:", kNever, "Pr", "-", {}},
    {"APP/A_PHASE/A_FRINGE_SHIFT_INCREMENT", "SelPC", "2S Fringe Increment:", kDiag, "Pr", "-", {28}},
    {"APP/A_PHASE/A_FTPSI_PHASE_RES", "SelPC", "Phase Res:", kAlways, "Pr", "-", {}},
    {"APP/A_PHASE/A_FTPSI_RES_FACTOR", "NumPC", "Res Factor:", kAlways, "Pr", "-", {}},
    {"APP/A_PHASE/A_FTPSI_WIN_TYPE", "SelPC", "Window Type:", kDiag, "Pr", "-", {}},
    {"APP/A_PHASE/A_CAL_PIXELS", "MnuPC", "Cal Pixels", kAlways, "Pr", "-", {}},
    {"APP/A_PHASE/A_CAL_PIXELS/A_TST_PIX_LOC_X", "NumPC", "Test Pix Loc X:", kAlways, "Pr", "-", {}},
    {"APP/A_PHASE/A_CAL_PIXELS/A_TST_PIX_LOC_Y", "NumPC", "Test Pix Loc Y:", kAlways, "Pr", "-", {}},
};

bool has(const appFeatures& f, int entry) { return reinterpret_cast<const int32_t*>(&f)[entry] != 0; }

std::string expected_listing(const appFeatures& f, bool diag) {
  std::string out;
  for (const Row& r : kRows) {
    bool present = true;
    for (int n : r.needs) present = present && has(f, n);
    if (!present) continue;
    const bool visible = r.shown == kAlways || (r.shown == kDiag && diag) ||
                         (r.shown == kDiagOrCustom && (diag || has(f, 30)));
    // The setup choice falls on the first cavity the features offer.
    std::string value = r.value;
    if (value == "=setup")
      value = has(f, 28) ? "Two Surface" : has(f, 29) ? "Three Surface" : has(f, 30) ? "Custom Cavity" : "-";
    out += std::string(r.path) + "\t" + r.cls + "\t" + r.label + "\t" +
           (r.shown == kResult ? "3" : visible ? "2" : "0") + "\t" + r.flags + "\t" + value + "\n";
  }
  return out;
}

// The listing lines of the paths the table names, in tree order.
std::string listed(App* app) {
  std::set<std::string> paths;
  for (const Row& r : kRows) paths.insert(r.path);
  std::istringstream in(cell_tree_dump(app));
  std::string line, out;
  while (std::getline(in, line))
    if (paths.count(line.substr(0, line.find('\t')))) out += line + "\n";
  return out;
}

appFeatures edited(std::initializer_list<int> off, std::initializer_list<int> on) {
  appFeatures f = base_features();
  for (int n : off) reinterpret_cast<int32_t*>(&f)[n] = 0;
  for (int n : on) reinterpret_cast<int32_t*>(&f)[n] = 1;
  return f;
}

TEST(KvlAppCells, TreesUnderFourFeatureRecordsEqualTheTranscribedTables) {
  const struct {
    const char* name;
    appFeatures f;
  } records[] = {{"base", base_features()},
                 {"27-30 off", edited({27, 28, 29, 30}, {})},
                 {"two surface", edited({29}, {})},
                 {"custom", edited({28, 29}, {30})}};
  for (const auto& r : records) {
    for (int diag : {0, 1}) {
      Built b(r.f, diag);
      ASSERT_NE(b.app, nullptr);
      EXPECT_EQ(listed(b.app), expected_listing(r.f, diag)) << r.name << " diagnostics " << diag;
      // The inherited cells the family has no use for stay in the tree, out of the menus.
      auto* objective = dynamic_cast<ParamCell*>(b.app->lookupCell("APP/P_INTF/P_OBJECTIVE"));
      ASSERT_NE(objective, nullptr);
      EXPECT_EQ(objective->menuKey(), 0);
    }
  }
}

TEST(KvlAppCells, ChoicesInTheirOwnOrderAndCalMarkersAfterFiducials) {
  Built b(base_features(), 1);
  ASSERT_NE(b.app, nullptr);
  auto* inc = dynamic_cast<SelPC*>(b.app->lookupCell("APP/P_PHASE/P_FRINGE_SHIFT_INCREMENT"));
  ASSERT_NE(inc, nullptr);
  const std::vector<std::pair<int32_t, std::string>> want = {{0, "Auto"}, {3, "100 deg"}, {1, "90 deg"}, {2, "45 deg"}};
  ASSERT_EQ(inc->size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(inc->keyAt(i), want[i].first);
    EXPECT_EQ(std::string(inc->labelAt(i)), want[i].second);
  }
  auto* monitor = dynamic_cast<SelPC*>(b.app->lookupCell("APP/A_CAPTURE/A_MONITOR_PHASE"));
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->size(), 4);
  EXPECT_STREQ(monitor->labelAt(1), "Mon CL PH");
  // The numbers in their internal units: the default light level is 205 of 255 grey levels.
  auto* pct = dynamic_cast<NumPC*>(b.app->lookupCell("APP/P_CAPTURE/P_FTPSI_CLS/P_CLS_LIGHT_LEVEL_PCT"));
  ASSERT_NE(pct, nullptr);
  EXPECT_DOUBLE_EQ(pct->number(), 100.0 * 205 / 255);
  auto* range = dynamic_cast<NumPC*>(b.app->lookupCell("APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_TUNE_RANGE"));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->number(), 2e10);
  EXPECT_EQ(range->internalUnits(), 1101);
  // The numbers' bounds and display (no bound: the cell's no value); the attributes keep what a
  // file records, so theirs are wider. The user's tune range takes the wave monitor's limits.
  const struct {
    const char* path;
    double lo, hi;
    int32_t width, prec;
  } bounds[] = {
      {"APP/P_CAPTURE/P_FTPSI_CLS/P_CLS_LIGHT_LEVEL_PCT", 0, 100, 5, 1},
      {"APP/P_CAPTURE/P_FTPSI_CLS/P_CLS_TARG_RANGE", 0, 1, 4, 2},
      {"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_NUM_BUCKETS", 0, 3800, 4, 0},
      {"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_TUNE_RANGE", 0, kNoValue, 6, 2},
      {"APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_NUM_FRAMES", 0, 3800, 4, 0},
      {"APP/P_PHASE/P_FTPSI_RES_FACTOR", 1, kNoValue, 5, 2},
      {"APP/A_CAPTURE/A_FTPSI_CLS/A_CLS_LIGHT_LEVEL_PCT", 0, 100, 5, 1},
      {"APP/A_CAPTURE/A_FTPSI_CLS/A_CLS_TARG_RANGE", 0, 1, 4, 2},
      {"APP/A_CAPTURE/A_FTPSI_RAMP_SETTINGS/A_WM_ACQ_NUM_FRAMES", 0, 8192, 4, 0},
      {"APP/A_CAPTURE/A_FTPSI_RAMP_SETTINGS/A_WM_ACQ_TUNE_RANGE", 0, kNoValue, 6, 2},
      {"APP/A_PHASE/A_FTPSI_RES_FACTOR", 1, kNoValue, 5, 2},
      {"APP/A_PHASE/A_CAL_PIXELS/A_TST_PIX_LOC_X", 0, 32767, 4, 0},
      {"APP/A_PHASE/A_CAL_PIXELS/A_TST_PIX_LOC_Y", 0, 32767, 4, 0},
  };
  for (const auto& c : bounds) {
    auto* n = dynamic_cast<NumPC*>(b.app->lookupCell(c.path));
    ASSERT_NE(n, nullptr) << c.path;
    EXPECT_EQ(n->minNumber(), c.lo) << c.path;
    EXPECT_EQ(n->maxNumber(), c.hi) << c.path;
    EXPECT_EQ(n->defaultWidth(), c.width) << c.path;
    EXPECT_EQ(n->defaultPrec(), c.prec) << c.path;
  }
  auto number = [&](const char* path) { return dynamic_cast<NumPC*>(b.app->lookupCell(path))->number(); };
  EXPECT_EQ(number("APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_NUM_FRAMES"), 60);
  EXPECT_EQ(number("APP/P_CAPTURE/P_FTPSI_CLS/P_CLS_TARG_RANGE"), 0.4);
  // "Cal Markers" is the group right after "Fiducials" among the parameter groups.
  rt::OrdCltn* groups = b.app->parameters();
  const int fid = groups->offsetOf(b.app->lookupCell("APP/P_FIDUCIALS"));
  ASSERT_GE(fid, 0);
  EXPECT_EQ(groups->at(fid + 1), b.app->lookupCell("APP/P_CAL_MARKERS"));
}

TEST(KvlAppCells, SettingsFilesLeaveTheHiddenCellsOut) {
  TempDir dir;
  const std::string path = dir / "kvl.set";
  Built b(base_features(), 0);
  ASSERT_NE(b.app, nullptr);
  rt::CharString* m = b.app->saveSettingsTo(path.c_str());
  EXPECT_EQ(m, nullptr) << (m ? m->str() : "");
  if (m) m->free();
  const std::string text = TempDir::read(path);
  for (const char* shown : {R"(\\ Min Mod Mode = Relative)", R"(\\ Phase Res = High)",
                            R"(\\\ 2S CLS Target Range = 0.4)", R"(\\ Cal Markers File = "MyCalMarkers.clm")"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  for (const char* hidden : {"Scan Control", "Monitor Phase", "Window Type", "Intens Correction",
                             "2S Fringe Increment", "Custom Num Buckets", "Custom Tune Range", "Cal Marker Win Size"})
    EXPECT_EQ(text.find(hidden), std::string::npos) << hidden;
}

}  // namespace

namespace {

std::vector<std::string> gReports;
void record_report(rt::Object*, const char* fmt, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, args);
  gReports.emplace_back(text);
}
struct Reports {
  rt::ErrorHook saved = rt::set_error_hook(record_report);
  Reports() { gReports.clear(); }
  ~Reports() { rt::set_error_hook(saved); }
};

// The fourteen questions by name, as the acquisition asks them: the answer of each for one slot.
struct Question {
  const char* op;
  bool perSlot;
  bool abstract;
};
const Question kQuestions[] = {
    {"acqCnMatRequiredAt:", true, true},   {"acqCnMatKeepValidAt:", true, true}, {"acqCnMatResetAt:", true, true},
    {"acqAcMatKeepValidAt:", true, true},  {"getAcqAcMatIndex", false, true},    {"acqApplySysErrAt:", true, true},
    {"dfSurfTypeAt:", true, true},         {"dfAcSurfTypeAt:", true, true},      {"getAcqPreExtDataMgr", false, false},
    {"getAcqPreExtDataDC", false, false},  {"getPreExtDataDCByMgr:", true, false}, {"resetCalPixTraces:", true, true},
    {"analyzeCalPixTraces:", true, true},  {"ftpsiAcqAnalyze:", true, false},
};

rt::Value ask(App* app, const Question& q, int32_t slot) {
  const rt::Sel s = rt::intern(q.op);
  if (!q.perSlot) return app->perform(s);
  if (std::string(q.op) == "getPreExtDataDCByMgr:") return app->perform(s, static_cast<rt::Object*>(nullptr));
  return app->perform(s, slot);
}

TEST(KvlAppSlots, TheBaseReportsEveryAbstractQuestionAndAnswersNo) {
  Options options;
  App* app = build("KVLApp");
  ASSERT_NE(app, nullptr);
  Reports reports;
  for (const Question& q : kQuestions) {
    for (int32_t slot = 0; slot < 10; ++slot) {
      gReports.clear();
      const rt::Value v = ask(app, q, slot);
      if (std::string(q.op) == "ftpsiAcqAnalyze:") {
        // The base analysis asks the abstract questions in turn; each says what is missing.
        EXPECT_FALSE(gReports.empty());
        continue;
      }
      if (q.abstract) {
        ASSERT_EQ(gReports.size(), 1u) << q.op;
        EXPECT_NE(gReports[0].find(std::string("Should have implemented the |") + q.op + "| method."),
                  std::string::npos)
            << gReports[0];
      } else {
        EXPECT_TRUE(gReports.empty()) << q.op;
        EXPECT_TRUE(v.isNil()) << q.op;
      }
      if (q.abstract) {
        EXPECT_EQ(v.integer(), 0) << q.op;
      }
      if (!q.perSlot) break;
    }
  }
  app->free();
}

TEST(KvlAppSlots, ASubclassAnswersEveryQuestionWithoutAReport) {
  Built b(base_features());
  ASSERT_NE(b.app, nullptr);
  Reports reports;
  const std::vector<int> required = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int32_t slot = 0; slot < 10; ++slot) {
    for (const Question& q : kQuestions) ask(b.app, q, slot);
    EXPECT_EQ(b.app->perform(rt::sel<"acqCnMatRequiredAt:">, slot).integer(), required[size_t(slot)]);
    EXPECT_EQ(b.app->perform(rt::sel<"dfSurfTypeAt:">, slot).integer(), slot + 1);
  }
  EXPECT_EQ(b.app->perform(rt::sel<"getAcqAcMatIndex">).integer(), 5);
  EXPECT_TRUE(gReports.empty()) << gReports.front();
}

// After an acquisition each slot with a valid map or intensity gets its record: slot 0 is the
// application's own, the others a whole copy of it with the slot's surface code where it holds a
// map and the intensity code where it holds intensity; a slot with neither keeps its record.
TEST(KvlAppSlots, SlotRecordsAreCopiesOfTheApplicationsRecordWithTheirSurface) {
  Built b(base_features());
  ASSERT_NE(b.app, nullptr);
  auto* app = static_cast<KVLTestApp*>(b.app);
  auto** attrs = static_cast<dfAttr**>(app->measurement().getDfAttrPtrArrayAddr());
  ASSERT_EQ(attrs[0], app->dfattrPtr());
  app->dfattrPtr()->z_position = 7.5f;
  for (int32_t slot = 0; slot < 10; ++slot) {
    app->setCnMatValidIndex(0, slot);
    app->measurement().setAcMatValidIndex(0, slot);
  }
  attrs[4]->z_position = -1, attrs[4]->surface_type = -7;
  app->dfattrPtr()->intens_surface_type = 33;
  app->setCnMatValidIndex(1, 0);
  app->setCnMatValidIndex(1, 1);
  app->setCnMatValidIndex(1, 9);
  app->measurement().setAcMatValidIndex(1, 5);
  app->setSlotRecordsAfterAcq();
  EXPECT_EQ(attrs[0]->surface_type, 1);
  EXPECT_EQ(attrs[0]->z_position, 7.5f);
  for (int32_t slot : {1, 5, 9}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(attrs[slot]->z_position, 7.5f) << "a whole copy";
  }
  EXPECT_EQ(attrs[1]->surface_type, 2);
  EXPECT_EQ(attrs[9]->surface_type, 10);
  EXPECT_EQ(attrs[5]->surface_type, 1) << "no map: the copied code stays";
  EXPECT_EQ(attrs[5]->intens_surface_type, 202) << "Empty Cavity Intensity";
  EXPECT_EQ(attrs[1]->intens_surface_type, 33) << "no intensity: the copied code stays";
  EXPECT_EQ(attrs[4]->z_position, -1) << "neither valid: untouched";
  EXPECT_EQ(attrs[4]->surface_type, -7);
}

// A saved measurement with a front-surface map in slot 0 and only intensity in slot 5: the file's
// one surface-type field of each set, read by tools/read_data_sets.py, is the map's code (1) and
// the intensity's code (202, "Empty Cavity Intensity"); the format's reserved bytes after it stay
// zero. Read back, the sets return to their slots, slot 5 with its intensity code.
TEST(KvlAppSlots, AnIntensityOnlySlotIsSavedUnderItsIntensityCode) {
  TempDir dir;
  Built b(base_features());
  ASSERT_NE(b.app, nullptr);
  auto* app = static_cast<KVLTestApp*>(b.app);
  gMultiData = 1;
  for (int32_t slot = 0; slot < 10; ++slot) {
    app->setCnMatValidIndex(0, slot);
    app->measurement().setAcMatValidIndex(0, slot);
  }
  datamat* map = app->cnmatPtr(0);
  map->window = {0, 0, 4, 3};
  ASSERT_EQ(dm_alloc_data(map), 0);
  for (int i = 0; i < 12; ++i) map->matrix[i] = 10 * i;
  acmat* frames = app->acmatPtr(5);
  frames->window = {0, 0, 4, 3};
  frames->n_frames = 1;
  ASSERT_EQ(dm_alloc_ac(frames), 0);
  for (int i = 0; i < 12; ++i) frames->matrix[i] = uint16_t(100 + i);
  app->setCnMatValidIndex(1, 0);
  app->measurement().setAcMatValidIndex(1, 5);
  dfAttr& own = *app->dfattrPtr();
  own.intf_scale_factor = 0.5f, own.wavelength_in = 632.8e-9f, own.obliquity_factor = 1;
  own.camera_width = 4, own.camera_height = 3, own.lateral_res = 1e-5f;
  app->setSlotRecordsAfterAcq();
  const std::string path = dir / "two.dat";
  rt::CharString* answer = app->saveDataToAsWith(path.c_str(), 2, 0);
  ASSERT_EQ(answer, nullptr) << answer->str();
  std::istringstream sets(
      run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_sets.py " + path));
  int surface = 0, width = 0, height = 0;
  double sum = 0;
  long intensity = 0;
  std::vector<std::vector<double>> read;
  for (std::string line; std::getline(sets, line);) {
    std::istringstream in(line);
    if (in >> surface >> width >> height >> sum >> intensity) read.push_back({double(surface), sum, double(intensity)});
  }
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0][0], 1) << "the front surface's map";
  EXPECT_EQ(read[0][1], 660);
  EXPECT_EQ(read[1][0], 202) << "the empty cavity's intensity";
  EXPECT_EQ(read[1][2], 24) << "one frame of 4 x 3";
  // The two reserved bytes after the surface type, set by set.
  const std::string reserved = dir / "reserved.py";
  if (FILE* f = std::fopen(reserved.c_str(), "w")) {
    std::fputs("import struct, sys\n"
               "b = open(sys.argv[1], 'rb').read()\n"
               "at = 0\n"
               "while at < len(b):\n"
               "    print(b[at + 672], b[at + 673])\n"
               "    at += sum(struct.unpack_from('>i', b, at + o)[0] for o in (6, 60, 72))\n",
               f);
    std::fclose(f);
  }
  EXPECT_EQ(run_shell("/usr/bin/python3 " + reserved + " " + path), "0 0\n0 0\n");

  auto** attrs = static_cast<dfAttr**>(app->measurement().getDfAttrPtrArrayAddr());
  rt::CharString* loaded = app->loadDataMultiFromOption(path.c_str(), 0);
  ASSERT_EQ(loaded, nullptr) << loaded->str();
  EXPECT_NE(app->cnmatPtr(0)->matrix, nullptr);
  EXPECT_EQ(attrs[0]->surface_type, 1);
  ASSERT_NE(app->acmatPtr(5)->matrix, nullptr) << "back in the empty cavity's slot";
  EXPECT_EQ(app->acmatPtr(5)->matrix[11], 111);
  EXPECT_EQ(app->acmatPtr(1)->matrix, nullptr) << "not the cat's-eye surface's slot";
  EXPECT_EQ(attrs[5]->intens_surface_type, 202);
  gMultiData = 0;
}

}  // namespace

namespace {

// An inherited group the family adds to is not there: the family's cells stop at that block,
// silently, and the application built without them still measures, resets and files its settings.
TEST(KvlAppCells, AMissingParentGroupStopsTheCellsAtItsBlock) {
  const struct {
    const char* missing;
    std::vector<const char*> made, notMade;
    bool stdResRelabelled, parametersHidden, attributesHidden;
    int32_t scanAnswer;  // without the set-up type no scan; without the factor 650; else the
                         // two-surface cavity's length of 0 (538)
  } cases[] = {
      // Every parameter block hangs under the acquisition group, so none is made, nor the cavity
      // manager's, which looks for the same group.
      {"P_CAPTURE",
       {"A_MIN_MOD_MODE", "A_FTPSI_RES_FACTOR", "A_TST_PIX_LOC_X", "A_CAVITY_GEOMETRY"},
       {"P_MIN_MOD_MODE", "P_FTPSI_CLS", "P_FTPSI_RAMP_SETTINGS", "P_WM_USER_ACQ_NUM_FRAMES", "P_INTENS_CORRECTION",
        "P_FTPSI_PHASE_RES", "P_FTPSI_RES_FACTOR", "P_CAL_MARKERS", "P_CAVITY_GEOMETRY", "P_CAVITY_SETUP_TYPE"},
       false, false, true, 0},
      // The acquisition blocks are made; the phase block, the relabelling, "Cal Markers" and the
      // hiding are not. The cavity manager, made after the tree, adds its group.
      {"P_PHASE",
       {"P_MIN_MOD_MODE", "P_FTPSI_CLS", "P_WM_USER_ACQ_NUM_FRAMES", "P_INTENS_CORRECTION", "P_CAVITY_GEOMETRY",
        "P_CAVITY_SETUP_TYPE", "A_FTPSI_RES_FACTOR"},
       {"P_FRINGE_SHIFT_INCREMENT", "P_FTPSI_PHASE_RES", "P_FTPSI_RES_FACTOR", "P_FTPSI_WIN_TYPE", "P_CAL_MARKERS",
        "P_CAL_MARKERS_FILE"},
       false, false, true, 650},
      {"A_CAPTURE",
       {"P_MIN_MOD_MODE", "P_FTPSI_RES_FACTOR", "P_CAL_MARKERS", "P_CAVITY_GEOMETRY"},
       {"A_MIN_MOD_MODE", "A_FTPSI_CLS", "A_WM_ACQ_NUM_FRAMES", "A_INTENS_CORRECTION", "A_FTPSI_PHASE_RES",
        "A_TST_PIX_LOC_X", "A_CAVITY_GEOMETRY"},
       true, true, false, 538},
      {"A_PHASE",
       {"A_MIN_MOD_MODE", "A_FTPSI_CLS", "A_WM_ACQ_NUM_FRAMES", "A_INTENS_CORRECTION", "A_CAVITY_GEOMETRY",
        "P_FTPSI_RES_FACTOR"},
       {"A_FRINGE_SHIFT_INCREMENT", "A_FTPSI_PHASE_RES", "A_FTPSI_RES_FACTOR", "A_FTPSI_WIN_TYPE", "A_CAL_PIXELS",
        "A_TST_PIX_LOC_X"},
       true, true, false, 538},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    Reports reports;
    Built b(base_features(), 0, {c.missing});
    ASSERT_NE(b.app, nullptr);
    auto* app = dynamic_cast<KVLApp*>(b.app);
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(gReports.empty()) << gReports.front();
    EXPECT_EQ(app->errorNum(), 0);
    for (const char* ident : c.made) EXPECT_NE(app->ownCell(ident), nullptr) << ident;
    for (const char* ident : c.notMade) EXPECT_EQ(app->ownCell(ident), nullptr) << ident;
    ParamCell* stdRes = app->valueCellWithIdent("P_PHASE_RES");
    ASSERT_NE(stdRes, nullptr);
    EXPECT_STREQ(stdRes->labelSTR(), c.stdResRelabelled ? "Std Phase Res:" : "Phase Res:");
    auto* objective = dynamic_cast<ParamCell*>(app->ownCell("P_OBJECTIVE"));
    auto* stdResAttr = dynamic_cast<ParamCell*>(app->ownCell("A_PHASE_RES"));
    ASSERT_NE(objective, nullptr);
    ASSERT_NE(stdResAttr, nullptr);
    EXPECT_EQ(objective->menuKey() == 0, c.parametersHidden);
    EXPECT_EQ(stdResAttr->menuKey() == 0, c.attributesHidden);

    // The application in use without those cells.
    std::string dump = cell_tree_dump(app);
    EXPECT_NE(dump.find("_ELSEWHERE"), std::string::npos);
    TempDir dir;
    const std::string path = dir / "kvl.set";
    rt::CharString* m = app->saveSettingsTo(path.c_str());
    EXPECT_EQ(m, nullptr) << (m ? m->str() : "");
    if (m) m->free();
    m = app->loadSettingsFrom(path.c_str());
    EXPECT_EQ(m, nullptr) << (m ? m->str() : "");
    if (m) m->free();
    app->activate();
    app->reset(0);
    app->autoSetResFactor();
    EXPECT_EQ(app->calculateCavityGeometry(), 532) << "a two-surface cavity, or none, has no gaps";
    int32_t n = -1;
    double r = 0;
    EXPECT_EQ(app->getWmScanSettingsNBucketsTuneRange(nullptr, &n, &r), c.scanAnswer);
    acqParms ap{};
    EXPECT_EQ(app->perform(rt::sel<"setAcqParms:sysInfoPtr:options:">, rt::Value::record(&ap, 0),
                           rt::Value::record(nullptr, 0), int32_t(0))
                  .integer(),
              0);
    userAbortFlag = 0;
    App2::quietFlag = 1;
    app->measure();
    App2::quietFlag = 0;
    EXPECT_EQ(app->errorNum(), 781) << "Measure without an instrument says so";
    EXPECT_EQ(userAbortFlag, 1);
    userAbortFlag = 0;
    EXPECT_TRUE(gReports.empty()) << gReports.front();
  }
}

}  // namespace

namespace {

constexpr double kC = 299792458.0;

NumPC* num_at(App* app, const char* path) { return dynamic_cast<NumPC*>(app->lookupCell(path)); }
SelPC* sel_at(App* app, const char* path) { return dynamic_cast<SelPC*>(app->lookupCell(path)); }

// A plate of thickness t (metres) and index n in front of the instrument, in a three- or
// four-surface set-up; no second index sample, so the plate's OPD is n t.
struct Plate {
  Built b{base_features()};
  KVLApp* app = dynamic_cast<KVLApp*>(b.app);
  FtpsiCavMgr* mgr = app ? app->cavMgr() : nullptr;
  Plate(int32_t setup, double t, double n) {
    if (!mgr) return;
    num_at(app, "APP/P_MISC/P_REFRACTIVE_INDEX")->number(n);
    num_at(app, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_REFRACTIVE_INDEX2")->number(n);
    num_at(app, "APP/P_MISC/P_PART_THICKNESS")->numberInUnits(t, 15);
    sel_at(app, "APP/P_CAVITY_GEOMETRY/P_CAVITY_SETUP_TYPE")->selectionKey(setup);
  }
  double metres(const char* path) { return num_at(app, path)->numberInUnits(15); }
};

constexpr const char* kD1 = "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_ONE";

// The camera-mode selection with a second mode offered beside the one chosen.
SelPC* camera_modes(App* app) {
  auto* modes = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_CAMERA_MODE"));
  if (modes && modes->indexOfKey(0x111) < 0) modes->addKeyLabelSTR(0x111, "320x240 60 Hz");
  return modes;
}
constexpr const char* kD2 = "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_TWO";

// The geometry's numeric cells start where the manager puts them and keep to their ranges, in
// metres where they hold a length: the second wavelength 632.8 nm within 100 nm .. 100 um, the
// second index 1 from 0, the scale 1 from 1, the tolerance none within 0 .. 100 %, the custom
// gaps 100 mm and 20 mm, the two-surface length 0; the totals never below 0 (the gaps' limits are
// the tolerance bands of the last calculation, none when cleared).
TEST(KvlAppGeometry, TheGeometryCellsStartAndKeepToTheirRanges) {
  const double kNone = HUGE_VAL;  // a side without a limit
  const struct {
    const char* path;
    double value, min, max;  // kNone: no value / no limit checked
    bool custom;             // only with the custom cavity feature
  } rows[] = {
      {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_WAVELEN2", 6.328e-7, 1e-7, 1e-4, false},
      {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_REFRACTIVE_INDEX2", 1, 0, kNone, false},
      {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_SCALE", 1, 1, kNone, false},
      {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_TOTAL_PHYSICAL", kNone, 0, kNone, false},
      {"APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_TOTAL_OPD", kNone, 0, kNone, false},
      {"APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE/P_FTPSI_INTF_CAV_LEN", 0, 0, kNone, false},
      {"APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE/P_FTPSI_CAV_LEN_TOL_PCT", kNone, 0, 100, false},
      {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_WAVELEN2", kNone, 1e-7, 1e-4, false},
      {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_SCALE", kNone, 1, kNone, false},
      {"APP/A_CAVITY_GEOMETRY/A_TWO_SURFACE/A_FTPSI_CAV_LEN_TOL_PCT", kNone, 0, 100, false},
      {"APP/P_CAVITY_GEOMETRY/P_GENERIC_CAVITY/P_GENERIC_PEAK_MAX_GAP", 0.1, 0, kNone, true},
      {"APP/P_CAVITY_GEOMETRY/P_GENERIC_CAVITY/P_GENERIC_PEAK_MIN_GAP", 0.02, 0, kNone, true},
  };
  Built plate(base_features());
  Built custom(edited({}, {30}));
  ASSERT_NE(plate.app, nullptr);
  ASSERT_NE(custom.app, nullptr);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    NumPC* c = num_at(r.custom ? custom.app : plate.app, r.path);
    ASSERT_NE(c, nullptr);
    if (r.value != kNone) {
      EXPECT_NEAR(c->number(), r.value, 1e-12 * r.value);
    } else if (std::string(r.path).find("APP/P_") == 0) {
      EXPECT_TRUE(is_no_value(c->number()) || !c->dataValid()) << c->number();
    }
    if (r.min != kNone) {
      EXPECT_NEAR(c->minNumber(), r.min, 1e-12 * std::fabs(r.min));
    }
    if (r.max != kNone) {
      EXPECT_NEAR(c->maxNumber(), r.max, 1e-12 * r.max);
    }
  }
}

// The width and decimals each geometry cell is shown with.
TEST(KvlAppGeometry, TheGeometryCellsAreShownAtTheirWidths) {
  const struct {
    const char* path;
    int32_t width, prec;
  } rows[] = {
      {"APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_TOTAL_OPD", 7, 2},
      {"APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_MIN", 7, 2},
      {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_ONE", 7, 2},
      {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_TWO", 7, 2},
      {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_TOTAL_PHYSICAL", 7, 2},
      {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_WAVELEN2", 5, 1},
      {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_REFRACTIVE_INDEX2", 8, 6},
      {"APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_SCALE", 7, 2},
      {"APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE/P_FTPSI_INTF_CAV_LEN", 7, 2},
      {"APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE/P_FTPSI_CAV_LEN_TOL_PCT", 6, 2},
      {"APP/A_CAVITY_GEOMETRY/A_GEOM_DIST_MIN", 7, 2},
      {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_WAVELEN2", 5, 1},
      {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_REFRACTIVE_INDEX2", 8, 6},
      {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_SCALE", 7, 2},
      {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GROUP_INDEX", 8, 6},
      {"APP/A_CAVITY_GEOMETRY/A_TWO_SURFACE/A_FTPSI_INTF_CAV_LEN", 7, 2},
      {"APP/A_CAVITY_GEOMETRY/A_TWO_SURFACE/A_FTPSI_CAV_LEN_TOL_PCT", 6, 2},
      {"APP/A_CAVITY_GEOMETRY/A_GEOM_DIST_TOTAL_OPD_EXPECTED", 7, 2},
      {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_DIST_ONE_MEASURED", 7, 2},
      {"APP/A_CAVITY_GEOMETRY/A_PARALLEL_PART/A_GEOM_DIST_FIZEAU_EXPECTED", 7, 2},
  };
  Built plate(base_features());
  ASSERT_NE(plate.app, nullptr);
  for (const auto& r : rows) {
    rt::Object* c = plate.app->lookupCell(r.path);
    if (auto* n = dynamic_cast<NumPC*>(c)) {
      EXPECT_EQ(n->defaultWidth(), r.width) << r.path;
      EXPECT_EQ(n->defaultPrec(), r.prec) << r.path;
    } else if (auto* d = dynamic_cast<NumDC*>(c)) {
      EXPECT_EQ(d->defaultWidth(), r.width) << r.path;
      EXPECT_EQ(d->defaultPrec(), r.prec) << r.path;
    } else {
      ADD_FAILURE() << "no numeric cell at " << r.path;
    }
  }
  Built custom(edited({}, {30}));
  ASSERT_NE(custom.app, nullptr);
  for (const char* gap : {"APP/P_CAVITY_GEOMETRY/P_GENERIC_CAVITY/P_GENERIC_PEAK_MAX_GAP",
                          "APP/A_CAVITY_GEOMETRY/A_GENERIC_CAVITY/A_GENERIC_PEAK_MIN_GAP"}) {
    NumPC* n = num_at(custom.app, gap);
    ASSERT_NE(n, nullptr) << gap;
    EXPECT_EQ(n->defaultWidth(), 7) << gap;
    EXPECT_EQ(n->defaultPrec(), 2) << gap;
  }
}

// A new manager has no geometry, a scale of 1 and nothing saved; an application that is missing
// or already freed is reported by name and not taken.
TEST(KvlAppGeometry, ANewManagerStartsEmptyAndRefusesAMissingApplication) {
  Reports reports;
  auto* mgr = rt::make<FtpsiCavMgr>();
  ASSERT_NE(mgr, nullptr);
  EXPECT_EQ(mgr->getCavityType(), 0);
  EXPECT_EQ(mgr->getGeomScale(), 1.0);
  EXPECT_EQ(mgr->getSavedCavitySetupType(), 2147483647);
  mgr->masterModel(nullptr);
  auto* not_an_app = rt::make<rt::OrdCltn>();
  mgr->masterModel(not_an_app);
  EXPECT_EQ(mgr->masterModel(), nullptr);
  const std::string head = "Class : |FtpsiCavMgr|\nMethod: |masterModel:|\n";
  EXPECT_EQ(gReports, (std::vector<std::string>{head + "nil masterModel", head + "freed masterModel"}));
  not_an_app->free();
  mgr->free();
}

TEST(KvlAppGeometry, CalculateGeometryButtonGivesTheGapsScanAndBandsOfAThickPlate) {
  // Without an instrument the monitor tunes over 0 to 1.5e11 Hz; "High" gives a factor of 4 for
  // a plate. nT = 0.015 m: the needed range 4c/(2 nT) = 4.0e10 Hz; 1.5e11 > 3 x 4.0e10 makes the
  // cavity thick, D1 = nT / 3.
  Plate p(2, 0.01, 1.5);
  ASSERT_NE(p.mgr, nullptr);
  auto* button = dynamic_cast<ActPC*>(p.app->lookupCell("APP/B_FTPSI_SPECIAL/B_CALCULATE_CAVITY_GEOMETRY"));
  ASSERT_NE(button, nullptr);
  button->press();
  EXPECT_EQ(p.app->errorNum(), 0);
  EXPECT_EQ(p.mgr->getCavityType(), 3);
  const double nT = 0.015, d1 = nT / 3;
  EXPECT_NEAR(p.metres(kD1), d1, 1e-12);
  EXPECT_NEAR(p.metres("APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_TOTAL_OPD"), d1 + nT, 1e-12);
  EXPECT_NEAR(p.metres("APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_TOTAL_PHYSICAL"), d1 + 0.01, 1e-12);
  // The scan: 4 x (1 + 3 + 9) buckets over 4c / (2 D1), D1 being the shortest cavity.
  EXPECT_EQ(num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_NUM_BUCKETS")->number(), 52);
  EXPECT_NEAR(num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_TUNE_RANGE")->numberInUnits(1101),
              4 * kC / (2 * d1), 1);
  // D1's band: Blackman over 52 buckets, w = 2.15 / 52, d = 1/3 - w; A = d D1 above, 2 % of D1 below.
  const double w = 2.15 / 52, d = 1.0 / 3 - w;
  NumPC* d1Cell = num_at(p.app, kD1);
  EXPECT_NEAR(d1Cell->maxNumber(), d1 + d * d1, 1e-12);
  EXPECT_NEAR(d1Cell->minNumber(), d1 - 0.02 * d1, 1e-12);
  // DMIN follows the factor and the full range: 4 c / 1.5e11 / 2.
  EXPECT_NEAR(p.metres("APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_MIN"), 4 * kC / 1.5e11 / 2, 1e-9);
}

// A thin plate's gap and scan grow with the geometry scale s: D1 = K nT s, and the scan takes
// R (1 + K + K^2) s buckets (nT = 0.015 m, K = 3, R = 4, s = 2: D1 = 0.09 m, 104 buckets) over
// R c / (2 nT), nT being the shorter cavity.
TEST(KvlAppGeometry, TheGeometryScaleStretchesAThinPlatesGapAndScan) {
  Plate p(2, 0.01, 1.5);
  ASSERT_NE(p.mgr, nullptr);
  sel_at(p.app, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_CAVITY_TYPE")->selectionKey(0);
  num_at(p.app, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_SCALE")->number(2);
  ASSERT_EQ(p.app->calculateCavityGeometry(), 0);
  EXPECT_EQ(p.mgr->getCavityType(), 1);
  EXPECT_NEAR(p.metres(kD1), 3 * 0.015 * 2, 1e-12);
  EXPECT_EQ(num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_NUM_BUCKETS")->number(), 104);
  EXPECT_NEAR(num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_TUNE_RANGE")->numberInUnits(1101),
              4 * kC / (2 * 0.015), 1);
}

// The steps of the calculation answer by name, each on the record it is given: the gaps of a
// thick plate (nT = 0.015 m, K = 3: D1 = nT / 3), the totals into the cells, and the bands of an
// unsorted tolerance record (rectangular window over 100 buckets, K' = 3: d = 1/3 - 1/100;
// D1 + d D1 above and D1 - 2 % below, nT within 1 % either side).
TEST(KvlAppGeometry, TheCalculationsStepsAnswerByNameOnTheirRecords) {
  Plate p(2, 0.01, 1.5);
  ASSERT_NE(p.mgr, nullptr);
  ftpsi_geom::geomParms g{};
  ASSERT_EQ(p.mgr->setGeomParms(&g), 0);
  const double nT = 0.015, d1 = nT / 3;
  ASSERT_EQ(p.mgr->perform(rt::sel<"calcGeomSetup:">, rt::Value::record(&g, 0)).integer(), 0);
  EXPECT_NEAR(g.d1Opd, d1, 1e-12);
  EXPECT_EQ(g.d2Opd, ftpsi_geom::kNone);
  EXPECT_EQ(p.mgr->getCavityType(), 3);
  EXPECT_TRUE(is_no_value(p.metres(kD1))) << "the gaps reach the cells only in the next step";
  ASSERT_EQ(p.mgr->perform(rt::sel<"setParamsFromGeomParms:">, rt::Value::record(&g, 0)).integer(), 0);
  EXPECT_NEAR(p.metres(kD1), d1, 1e-12);
  EXPECT_NEAR(p.metres("APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_TOTAL_OPD"), d1 + nT, 1e-12);
  EXPECT_NEAR(p.metres("APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_TOTAL_PHYSICAL"), d1 + 0.01, 1e-12);
  ftpsi_geom::geomTols t{};
  t.setupType = 2;
  t.windowSel = 1;
  t.fso = 2;
  t.nBuckets = 100;
  t.e[0] = {nT, ftpsi_geom::kNone, ftpsi_geom::kNone, 2};
  t.e[1] = {ftpsi_geom::kNone, ftpsi_geom::kNone, ftpsi_geom::kNone, 1};
  t.e[2] = {d1, ftpsi_geom::kNone, ftpsi_geom::kNone, 0};
  ASSERT_EQ(p.mgr->perform(rt::sel<"calcGeomTolerances:">, rt::Value::record(&t, 0)).integer(), 0);
  ASSERT_EQ(t.count, 2);
  const double d = 1.0 / 3 - 0.01;
  EXPECT_EQ(t.e[0].which, 0);
  EXPECT_NEAR(t.e[0].hi, d1 + d * d1, 1e-12);
  EXPECT_NEAR(t.e[0].lo, d1 - 0.02 * d1, 1e-12);
  EXPECT_EQ(t.e[1].which, 2);
  EXPECT_NEAR(t.e[1].hi, nT + 0.01 * d1, 1e-12);
  EXPECT_NEAR(t.e[1].lo, nT - 0.01 * d1, 1e-12);
  ASSERT_EQ(p.mgr->perform(rt::sel<"setParamsGeomTolerances:geomParms:">, rt::Value::record(&t, 0),
                           rt::Value::record(&g, 0))
                .integer(),
            0);
  NumPC* d1Cell = num_at(p.app, kD1);
  EXPECT_NEAR(d1Cell->maxNumber(), d1 + d * d1, 1e-12);
  EXPECT_NEAR(d1Cell->minNumber(), d1 - 0.02 * d1, 1e-12);
}

TEST(KvlAppGeometry, FourSurfacesAndTheFailuresThatLeaveNoGeometry) {
  {
    // nT = 0.075 m needs 4c/(2 nT) = 8.0e9 Hz; 1.5e11 / 3 > 3 x 8.0e9 makes it thick with K = 3:
    // the minimized gap (D2 at first) gets nT/9, the other nT/3; the scan takes 4 x 40 buckets.
    Plate p(3, 0.05, 1.5);
    ASSERT_NE(p.mgr, nullptr);
    const double nT = 0.075;
    EXPECT_EQ(p.app->calculateCavityGeometry(), 0);
    EXPECT_EQ(p.mgr->getCavityType(), 3);
    EXPECT_NEAR(p.metres(kD1), nT / 3, 1e-12);
    EXPECT_NEAR(p.metres(kD2), nT / 9, 1e-12);
    EXPECT_EQ(num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_NUM_BUCKETS")->number(), 160);
    sel_at(p.app, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_MINIMIZED_DIST")->selectionKey(1);
    EXPECT_EQ(p.mgr->getCavityType(), 0) << "a new minimized gap discards the geometry";
    EXPECT_EQ(p.app->calculateCavityGeometry(), 0);
    EXPECT_NEAR(p.metres(kD1), nT / 9, 1e-12);
    EXPECT_NEAR(p.metres(kD2), nT / 3, 1e-12);
  }
  const struct {
    int32_t setup;
    double t, n;
    int32_t answer;
  } failures[] = {
      {2, 0, 1.0, 996},       // the index is asked for before the thickness
      {2, 0, 1.5, 879},
      {1, 0.01, 1.5, 532},    // a two-surface cavity has no gaps to compute
      {2, 1e-4, 1.5, 535},    // a plate this thin needs more range than the monitor has
  };
  for (const auto& f : failures) {
    Plate p(f.setup, f.t, f.n);
    ASSERT_NE(p.mgr, nullptr);
    EXPECT_EQ(p.app->calculateCavityGeometry(), f.answer) << f.setup << " " << f.t;
    EXPECT_EQ(p.mgr->getCavityType(), 0);
    EXPECT_FALSE(num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_NUM_BUCKETS")->dataValid() &&
                 !is_no_value(num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_NUM_BUCKETS")->number()));
  }
  {
    // A geometry worked out earlier does not outlive a refusal for a monitor now uncalibrated: the
    // Calculate Geometry button shows 1192 and leaves neither gaps nor a scan.
    Plate p(3, 0.05, 1.5);
    ASSERT_NE(p.mgr, nullptr);
    ASSERT_EQ(p.app->calculateCavityGeometry(), 0);
    ASSERT_EQ(p.mgr->getCavityType(), 3);
    sysInfo si{};
    si.valid = 1, si.system_type = 19, si.wmCalibrated = 0;
    InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
    p.app->instrHardware(hw);
    p.app->errorNum(0);
    p.app->userCalculateCavityGeometry();
    EXPECT_EQ(p.app->errorNum(), 1192);
    EXPECT_EQ(p.mgr->getCavityType(), 0);
    EXPECT_NE(p.mgr->verifyCalculatedGeometry(), 0);
    EXPECT_TRUE(is_no_value(num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_NUM_BUCKETS")->number()));
    EXPECT_TRUE(is_no_value(num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_TUNE_RANGE")->number()));
    p.app->instrHardware(nullptr);
    hw->free();
  }
}

TEST(KvlAppGeometry, InputChangesClearTheGeometryAndOutputsKeepNoForeignValue) {
  // cell changed, by the user or by the application's own setting of the factor; cleared or kept.
  const struct {
    const char* what;
    void (*change)(KVLApp*);
    bool cleared;
  } cases[] = {
      {"geometry type", [](KVLApp* a) { sel_at(a, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_CAVITY_TYPE")->selectionKey(1); }, true},
      {"harmonic order", [](KVLApp* a) { sel_at(a, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_FREQ_SUPPRESSION_ORDER")->selectionKey(3); }, true},
      {"part thickness", [](KVLApp* a) { num_at(a, "APP/P_MISC/P_PART_THICKNESS")->numberInUnits(0.02, 15); }, true},
      {"part index", [](KVLApp* a) { num_at(a, "APP/P_MISC/P_REFRACTIVE_INDEX")->number(1.6); }, true},
      {"second index", [](KVLApp* a) { num_at(a, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_REFRACTIVE_INDEX2")->number(1.6); }, true},
      {"geometry scale", [](KVLApp* a) { num_at(a, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_SCALE")->number(2); }, true},
      {"cavity setup type", [](KVLApp* a) { sel_at(a, "APP/P_CAVITY_GEOMETRY/P_CAVITY_SETUP_TYPE")->selectionKey(3); }, true},
      {"second wavelength", [](KVLApp* a) { num_at(a, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_WAVELEN2")->numberInUnits(6e-7, 15); }, true},
      {"phase resolution", [](KVLApp* a) { sel_at(a, "APP/P_PHASE/P_FTPSI_PHASE_RES")->selectionKey(2); }, true},
      {"factor by the user", [](KVLApp* a) { num_at(a, "APP/P_PHASE/P_FTPSI_RES_FACTOR")->number(5); }, true},
      {"factor by the scan", [](KVLApp* a) { a->setFtpsiPhaseResBlClrCurrGeom(5, 0); }, false},
      {"factor by the cavity manager", [](KVLApp* a) { a->setFtpsiPhaseResBlClrCurrGeom(5, 1); }, true},
      {"the same factor again", [](KVLApp* a) {
         a->setFtpsiPhaseResBlClrCurrGeom(num_at(a, "APP/P_PHASE/P_FTPSI_RES_FACTOR")->number(), 1);
       }, false},
      {"total OPD", [](KVLApp* a) { num_at(a, "APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_TOTAL_OPD")->numberInUnits(1, 15); }, false},
      {"camera mode by the user", [](KVLApp* a) { camera_modes(a)->selectionKey(0x111); }, true},
      {"camera mode by the application", [](KVLApp* a) {
         camera_modes(a);
         a->setCameraModePC(0x111);
       }, false},
  };
  for (const auto& c : cases) {
    Plate p(2, 0.01, 1.5);
    ASSERT_NE(p.mgr, nullptr);
    ASSERT_EQ(p.app->calculateCavityGeometry(), 0);
    c.change(p.app);
    EXPECT_EQ(p.mgr->getCavityType() == 0, c.cleared) << c.what;
    EXPECT_EQ(is_no_value(p.metres(kD1)), c.cleared) << c.what;
  }
  // An output set from outside while no geometry is computed goes back to none at once.
  for (const char* output : {kD1, kD2, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_GEOM_DIST_TOTAL_PHYSICAL"}) {
    Plate p(2, 0.01, 1.5);
    ASSERT_NE(p.mgr, nullptr);
    num_at(p.app, output)->numberInUnits(0.004, 15);
    EXPECT_TRUE(is_no_value(num_at(p.app, output)->number())) << output;
  }
}

// The scan plan follows each entry that changes it, at once, though the entry discards the
// geometry. A four-surface plate of optical thickness nT within the monitor's 0 .. 1.5e11 Hz (no
// instrument) lies thin: at "High" the factor 4 gives 4 x (1 + 3 + 9 + 27) buckets over
// 4c / (2 nT); at "Max" the scan takes the whole 1.5e11 Hz, in 40 x 1.5e11 x 2 nT / c buckets
// (rounded), the factor being the range over c / (2 nT).
TEST(KvlAppGeometry, TheScanPlanFollowsEachEntryOfThePart) {
  Plate p(3, 0.006, 1.46);
  ASSERT_NE(p.mgr, nullptr);
  ASSERT_EQ(p.app->calculateCavityGeometry(), 0);
  NumPC* buckets = num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_NUM_BUCKETS");
  NumPC* range = num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_TUNE_RANGE");
  const struct {
    const char* entry;
    void (*enter)(KVLApp*);
    double nT;
    bool max;
  } steps[] = {
      {"index 1.5168", [](KVLApp* a) { num_at(a, "APP/P_MISC/P_REFRACTIVE_INDEX")->number(1.5168); }, 0.006 * 1.5168,
       false},
      {"index 1.46 again", [](KVLApp* a) { num_at(a, "APP/P_MISC/P_REFRACTIVE_INDEX")->number(1.46); }, 0.006 * 1.46,
       false},
      {"thickness 5 mm", [](KVLApp* a) { num_at(a, "APP/P_MISC/P_PART_THICKNESS")->numberInUnits(0.005, 15); },
       0.005 * 1.46, false},
      {"phase resolution Max", [](KVLApp* a) { sel_at(a, "APP/P_PHASE/P_FTPSI_PHASE_RES")->selectionKey(1); },
       0.005 * 1.46, true},
      {"index 1.6 at Max", [](KVLApp* a) { num_at(a, "APP/P_MISC/P_REFRACTIVE_INDEX")->number(1.6); }, 0.005 * 1.6,
       true},
      {"phase resolution High", [](KVLApp* a) { sel_at(a, "APP/P_PHASE/P_FTPSI_PHASE_RES")->selectionKey(0); },
       0.005 * 1.6, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.entry);
    s.enter(p.app);
    ASSERT_TRUE(buckets->dataValid() && !is_no_value(buckets->number()));
    ASSERT_TRUE(range->dataValid() && !is_no_value(range->number()));
    EXPECT_EQ(buckets->number(), s.max ? std::round(40 * 1.5e11 * 2 * s.nT / kC) : 160);
    EXPECT_NEAR(range->numberInUnits(1101), s.max ? 1.5e11 : 4 * kC / (2 * s.nT), 1);
  }
}

TEST(KvlAppGeometry, ACameraModeChangeReachesTheFamilyEvenWhereTheResetDoesNot) {
  // An application that is not active resets nothing when its camera changes: the family's own
  // reaction still discards the geometry and sets the custom scan's limits again.
  Plate p(2, 0.01, 1.5);
  ASSERT_NE(p.mgr, nullptr);
  ASSERT_EQ(p.app->calculateCavityGeometry(), 0);
  NumPC* frames = num_at(p.app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_NUM_FRAMES");
  frames->maxNumber(10);
  p.app->deactivate();
  camera_modes(p.app)->selectionKey(0x111);
  EXPECT_EQ(p.mgr->getCavityType(), 0);
  EXPECT_TRUE(is_no_value(p.metres(kD1)));
  EXPECT_EQ(frames->maxNumber(), 3800) << "the limits without an instrument";
  p.app->activate();
}

TEST(KvlAppGeometry, TwoSurfaceLengthFromTheScanIsStoredQuietlyAndRefactorsOnce) {
  Built b(base_features());
  auto* app = dynamic_cast<KVLTestApp*>(b.app);
  ASSERT_NE(app, nullptr);
  app->resFactorRuns = 0;
  app->cavMgr()->set2SCavLenInUnits(25, 19);
  EXPECT_DOUBLE_EQ(num_at(app, "APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE/P_FTPSI_INTF_CAV_LEN")->numberInUnits(15), 0.025);
  EXPECT_EQ(app->resFactorRuns, 1);
  // Typed by the user, the length recomputes the factor through the manager's own reaction.
  num_at(app, "APP/P_CAVITY_GEOMETRY/P_TWO_SURFACE/P_FTPSI_INTF_CAV_LEN")->numberInUnits(0.03, 15);
  EXPECT_EQ(app->resFactorRuns, 2);
}

TEST(KvlAppGeometry, SetupChoicesFollowTheFeaturesAndTheCustomCavityHasNoTotalsOrDmin) {
  Options options;
  App* custom = build("KVLCustomCavApp");
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->lookupCell("APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_MIN"), nullptr);
  EXPECT_EQ(custom->lookupCell("APP/P_CAVITY_GEOMETRY/P_GEOM_DIST_TOTAL_OPD"), nullptr);
  EXPECT_EQ(custom->lookupCell("APP/A_CAVITY_GEOMETRY/A_GEOM_DIST_MIN"), nullptr);
  EXPECT_NE(custom->lookupCell("APP/A_CAVITY_GEOMETRY/A_GEOM_DIST_TOTAL_OPD_EXPECTED"), nullptr);
  SelPC* setup = sel_at(custom, "APP/P_CAVITY_GEOMETRY/P_CAVITY_SETUP_TYPE");
  ASSERT_NE(setup, nullptr);
  ASSERT_EQ(setup->size(), 1);
  EXPECT_EQ(setup->keyAt(0), 5);
  custom->free();

  Built b(base_features());
  auto* app = dynamic_cast<KVLApp*>(b.app);
  ASSERT_NE(app, nullptr);
  setup = sel_at(app, "APP/P_CAVITY_GEOMETRY/P_CAVITY_SETUP_TYPE");
  ASSERT_EQ(setup->size(), 3);
  EXPECT_EQ(setup->maxLen(), 15);
  setup->selectionKey(3);
  EXPECT_EQ(app->cavMgr()->getSavedCavitySetupType(), 3);
  app->setCavitySetupTypeSelections(setup);
  EXPECT_EQ(setup->selectionKey(), 3) << "the type chosen is chosen again";
  // A saved custom cavity is no choice of these features: the first one is taken instead.
  setup->addKeyLabelSTR(5, "Custom Cavity")->selectionKey(5);
  ASSERT_EQ(app->cavMgr()->getSavedCavitySetupType(), 5);
  app->setCavitySetupTypeSelections(setup);
  ASSERT_EQ(setup->size(), 3);
  EXPECT_EQ(setup->keyAt(0), 1);
  EXPECT_EQ(setup->keyAt(1), 2);
  EXPECT_EQ(setup->keyAt(2), 3);
  EXPECT_EQ(setup->selectionKey(), 1);
}

}  // namespace

namespace {

// A wavelength-tuning instrument whose wave monitor answers on a pseudo terminal, bound to a
// wavelength-tuning application.
struct MonitorBench {
  TempDir dir;
  SimClock clock;
  SimWaveMonitor board;
  SimBoardPort port{&board, &clock};
  sysInfo si{};
  void (*savedSleep)(int32_t) = inst_sleep_ms;
  InterfHw* hw = nullptr;
  Built b{base_features()};
  KVLApp* app = dynamic_cast<KVLApp*>(b.app);
  MonitorBench() {
    setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
    tb_reset_config_dirs();
    inst_sleep_ms = &sim_board_sleep;
    si.valid = 1;
    si.instOn = 1;
    si.system_type = 19;
    si.camera_rate = 60;
    si.wmLink = -1;
    EXPECT_EQ(wm_comm_open_fd(&si.wmLink, port.slave_path().c_str()), 0);
    hw = InterfHw::withSysInfo(nullptr, &si);
    if (app) app->instrHardware(hw);
    userAbortFlag = 0;
  }
  ~MonitorBench() {
    if (app) app->instrHardware(nullptr);
    hw->free();
    EXPECT_EQ(wm_comm_close(&si.wmLink), 0);
    inst_sleep_ms = savedSleep;
    unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
  MonitorBench(const MonitorBench&) = delete;
  MonitorBench& operator=(const MonitorBench&) = delete;
};

std::string taken(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

TEST(KvlAppCalibration, AnUnstableLaserIsRefusedWhenNoQuestionMayBeAsked) {
  MonitorBench m;
  ASSERT_NE(m.app, nullptr);
  m.board.status_flags = 0x20008001;  // calibrated, laser on, not yet stable
  m.board.powered_s = 90;
  EXPECT_EQ(taken(m.app->execCalWmInstHw(1)),
            " Cannot calibrate wave monitor. \n Laser is not stable (powered time 1.5 min). ");
  EXPECT_EQ(m.board.calibrations, 0) << "no calibration command is sent";
}

TEST(KvlAppCalibration, AnInstrumentThatIsOffIsNotCalibrated) {
  MonitorBench m;
  ASSERT_NE(m.app, nullptr);
  m.board.status_flags = 0x6000C001;  // a stable laser the monitor would calibrate with
  m.si.instOn = 0;
  EXPECT_EQ(taken(m.app->execCalWmInstHw(0)), " There is no active instrument. ");
  EXPECT_EQ(m.board.calibrations, 0);
}

TEST(KvlAppCalibration, TheMonitorCalibratesIsReadBackAndLoggedEvenWithLowSignal) {
  for (bool low : {false, true}) {
    MonitorBench m;
    ASSERT_NE(m.app, nullptr);
    CapturePrintf cap;
    m.board.status_flags = 0x6000C001;  // extended replies, laser on and stable
    m.board.low_signal = low;
    EXPECT_EQ(taken(m.app->execCalWmInstHw(0)), "") << cap.text();
    EXPECT_EQ(m.board.calibrations, 1);
    EXPECT_EQ(m.si.wmCalibrated, 1);
    EXPECT_EQ(cap.text().find("Low signal during wave monitor calibration\n") != std::string::npos, low);
    const std::string log = TempDir::read(m.dir / "WaveMonitorCal.csv");
    EXPECT_NE(log.find("Laser Stable"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "the header and one calibration";
    EXPECT_EQ(userAbortFlag, 0);
  }
}

TEST(KvlAppCalibration, WithoutAnInstrumentBothCalibrationsSaySo) {
  Built b(base_features());
  auto* app = dynamic_cast<KVLApp*>(b.app);
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  EXPECT_EQ(taken(app->execCalWmInstHw(0)), " There is no active instrument. ");
  auto* button = dynamic_cast<ActPC*>(app->lookupCell("APP/B_KVL_SYS_CALIBRATION/B_KVL_CAL_CAM_PED"));
  ASSERT_NE(button, nullptr);
  button->press();
  EXPECT_STREQ(app->errorMessageSTR(), " There is no active instrument. ");
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
}

}  // namespace

namespace {

TEST(KvlAppScan, TwoSurfaceScanAndTheUserLimitsWithoutAnInstrument) {
  Built b(base_features());
  auto* app = dynamic_cast<KVLApp*>(b.app);
  ASSERT_NE(app, nullptr);
  // Two surfaces 100 mm apart, "High", "Auto": 0.1 m is below c x 60 / (18 x 2e8) = 4.9965 m, so
  // the factor is 4; the cavity is shorter than (60 c / (2 x 2e8)) / 9, so 8 buckets per unit:
  // 32 buckets over 4 c / (2 x 0.1) = 6.0 GHz.
  app->cavMgr()->set2SCavLenInUnits(100, 19);
  EXPECT_EQ(app->getPhaseResFactor(), 4);
  int32_t n = 0;
  double range = 0;
  ASSERT_EQ(app->getWmScanSettingsNBucketsTuneRange(nullptr, &n, &range), 0);
  EXPECT_EQ(n, 32);
  EXPECT_NEAR(range, 4 * kC / (2 * 0.1), 1e-3);
  // Each fringe increment takes its own buckets per unit of the factor R (the range is
  // R c / (2 d)), rounded: 100 degrees 3.6, 90 degrees 4, 45 degrees 8, "Auto" on a short cavity 8.
  SelPC* increment = sel_at(app, "APP/P_PHASE/P_FRINGE_SHIFT_INCREMENT");
  const struct {
    double metres;
    int key;
    double perUnit;
  } increments[] = {{0.1, 3, 3.6},
                    {0.1, 1, 4},
                    {0.1, 2, 8},
                    {0.1, 0, 8}};
  for (const auto& r : increments) {
    SCOPED_TRACE(testing::Message() << r.metres << " m, key " << r.key);
    app->cavMgr()->set2SCavLenInUnits(r.metres, 15);
    increment->selectionKey(r.key);
    ASSERT_EQ(app->getWmScanSettingsNBucketsTuneRange(nullptr, &n, &range), 0);
    const double factor = range * 2 * r.metres / kC;
    ASSERT_NEAR(factor, std::round(factor), 1e-6) << "a whole factor";
    EXPECT_EQ(n, int32_t(std::floor(std::round(factor) * r.perUnit + 0.5)));
  }
  increment->selectionKey(0);
  app->cavMgr()->set2SCavLenInUnits(100, 19);
  // Without an instrument the user's bucket count is capped at 3800.
  NumPC* frames = num_at(app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_NUM_FRAMES");
  EXPECT_EQ(frames->maxNumber(), 3800);
  EXPECT_EQ(frames->minNumber(), 0);
  // "Custom" makes the factor editable and keeps it; "High" locks it and computes it again.
  NumPC* factor = num_at(app, "APP/P_PHASE/P_FTPSI_RES_FACTOR");
  EXPECT_EQ(factor->readOnly(), 1);
  sel_at(app, "APP/P_PHASE/P_FTPSI_PHASE_RES")->selectionKey(2);
  EXPECT_EQ(factor->readOnly(), 0);
  factor->number(6);
  sel_at(app, "APP/P_PHASE/P_FTPSI_PHASE_RES")->selectionKey(0);
  EXPECT_EQ(factor->readOnly(), 1);
  EXPECT_EQ(factor->number(), 4);
  EXPECT_EQ(factor->minNumber(), 1);
  // "Max" locks it too: the scan settings set it.
  sel_at(app, "APP/P_PHASE/P_FTPSI_PHASE_RES")->selectionKey(2);
  sel_at(app, "APP/P_PHASE/P_FTPSI_PHASE_RES")->selectionKey(1);
  EXPECT_EQ(factor->readOnly(), 1);
}

// The tuning acquisition's minimum modulation: "Min Mod (%):" of the full-scale count, truncated,
// and "Min Mod Pts:" as set.
TEST(KvlAppScan, TheAcquisitionTakesTheMinimumModulationCells) {
  Built b(base_features());
  auto* app = dynamic_cast<KVLApp*>(b.app);
  ASSERT_NE(app, nullptr);
  app->cavMgr()->set2SCavLenInUnits(100, 19);
  num_at(app, "APP/P_CAPTURE/P_MIN_MOD_PCT")->number(20);
  num_at(app, "APP/P_CAPTURE/P_MIN_MOD_CNT")->number(50);
  acqParms ap{};
  ap.valid = 1;
  ap.acq_mode = 7;
  ap.camera_max_count = 4095;
  sysInfo si{};
  acParms ac{};
  EXPECT_EQ(app->perform(rt::sel<"setAcParms:acqParms:sysInfoPtr:">, rt::Value::record(&ac, 0),
                         rt::Value::record(&ap, 0), rt::Value::record(&si, 0))
                .integer(),
            0);
  EXPECT_EQ(ac.min_mod, 819);  // 20 x 0.01 x 4095 = 819
  EXPECT_EQ(ac.min_mod_count, 50);
}

// The record filled for a manager's acquisition takes the encoded zoom's magnification from its
// manager, and a zoom that cannot be read refuses the record with the manager's message.
TEST(KvlAppScan, AManagersRecordReadsTheEncodedZoom) {
  appFeatures f = base_features();
  f.encZoomFeature = 1;
  Built b(f);
  auto* app = dynamic_cast<KVLApp*>(b.app);
  ASSERT_NE(app, nullptr);
  ASSERT_NE(app->getRqiEncZoomMgr(), nullptr);
  sysInfo si{};
  si.valid = 1, si.board_type = 8, si.system_type = 25;
  sysEncZoom zoom{};
  zoom.config = 1;  // fitted, but no node answers on the bus
  si.encZoom = &zoom;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  auto* cal = rt::make<KvlTestCal>();
  app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
  double mag = -1;
  const int32_t zoomAnswer = int32_t(
      app->getRqiEncZoomMgr()->perform(rt::sel<"getRqiEncZoomCurMag:">, rt::Value::record(&mag, 0)).integer());
  EXPECT_NE(zoomAnswer, 0) << "the zoom cannot be read";
  acqParms ap{};
  EXPECT_EQ(static_cast<App2*>(app)->setAcqParmsSysInfoPtrOptions(&ap, &si, 1), zoomAnswer);
  EXPECT_EQ(ap.valid, 0);
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  app->instrHardware(nullptr);
  si.encZoom = nullptr;
  hw->free();
  cal->free();
}

// The hardware record of a filled acquisition record: every mode but a scan reads the wavelength
// meter during its grab when the meter is set to acquire by itself (with the air's index), and the
// tuning mode gets the grab's averaging fields like the others.
TEST(KvlAppScan, EveryGrabButAScansReadsTheWavelengthMeter) {
  appFeatures f = base_features();
  f.absWaveMeterFeature = 1;
  Built b(f);
  auto* app = dynamic_cast<KVLApp*>(b.app);
  ASSERT_NE(app, nullptr);
  ASSERT_NE(app->absWaveMeterMgr(), nullptr);
  app->cavMgr()->set2SCavLenInUnits(100, 19);
  auto* meterMode = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_AWM_ACQUISITION_MODE"));
  ASSERT_NE(meterMode, nullptr);
  // The index of air the application's cell shows, the nominal one without the cell.
  double indexAir = 1.0002713;
  if (ParamCell* cell = app->valueCellWithIdent("P_INDEX_AIR"); cell && cell->respondsTo(rt::sel<"number">))
    indexAir = cell->perform(rt::sel<"number">).dbl();
  const struct {
    int32_t mode, meterKey;
    int8_t enabled;
  } rows[] = {{0, 1, 1}, {1, 1, 1}, {3, 1, 1}, {7, 1, 1}, {8, 1, 1}, {2, 1, 5}, {0, 0, 0}, {7, 0, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << ", meter key " << row.meterKey);
    meterMode->selectionKey(row.meterKey);
    acqParms ap{};
    ap.valid = 1;
    ap.acq_mode = row.mode;
    ap.camera_max_count = 4095;
    sysInfo si{};
    acParms ac{};
    ac.awm_enable = 5;
    ASSERT_EQ(app->perform(rt::sel<"setAcParms:acqParms:sysInfoPtr:">, rt::Value::record(&ac, 0),
                           rt::Value::record(&ap, 0), rt::Value::record(&si, 0))
                  .integer(),
              0);
    EXPECT_EQ(ac.awm_enable, row.enabled) << "5: the scan's record leaves it as it was";
    if (row.enabled == 1) { EXPECT_DOUBLE_EQ(ac.index_air, indexAir); }
    EXPECT_EQ(ac.do_avg, row.mode == 2 ? 0 : 1) << "a scan takes no averaging fields";
  }
}

TEST(KvlAppScan, AValueTheScanNeedsLeftEmptyRefusesTheScan) {
  // What "Max" scales by, the user's count and the factor: none of them a number, no count.
  const struct {
    const char* what;
    void (*empty)(KVLApp*);
  } cases[] = {
      {"cavity length under Max",
       [](KVLApp* a) {
         a->cavMgr()->set2SCavLenInUnits(kNoValue, 19);
         sel_at(a, "APP/P_PHASE/P_FTPSI_PHASE_RES")->selectionKey(1);
       }},
      {"custom bucket count",
       [](KVLApp* a) {
         sel_at(a, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_FTPSI_SCAN_CONTROL")->selectionKey(1);
         num_at(a, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_USER_ACQ_NUM_FRAMES")->number(kNoValue);
       }},
      {"custom factor",
       [](KVLApp* a) {
         sel_at(a, "APP/P_PHASE/P_FTPSI_PHASE_RES")->selectionKey(2);
         num_at(a, "APP/P_PHASE/P_FTPSI_RES_FACTOR")->number(kNoValue);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Built b(base_features());
    auto* app = dynamic_cast<KVLApp*>(b.app);
    ASSERT_NE(app, nullptr);
    app->cavMgr()->set2SCavLenInUnits(100, 19);
    c.empty(app);
    int32_t n = -1;
    double range = -1;
    EXPECT_EQ(app->getWmScanSettingsNBucketsTuneRange(nullptr, &n, &range), 650);
    EXPECT_EQ(n, -1) << "no count given back";
  }
}

TEST(KvlAppState, ResetOptionsMeasurementStateAndTheLockedStandardResolution) {
  Built b(base_features());
  auto* app = dynamic_cast<KVLTestApp*>(b.app);
  ASSERT_NE(app, nullptr);
  // A geometry and a scan, then a reset that keeps the store, the traces and the geometry.
  num_at(app, "APP/P_MISC/P_REFRACTIVE_INDEX")->number(1.5);
  num_at(app, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_REFRACTIVE_INDEX2")->number(1.5);
  num_at(app, "APP/P_MISC/P_PART_THICKNESS")->numberInUnits(0.01, 15);
  sel_at(app, "APP/P_CAVITY_GEOMETRY/P_CAVITY_SETUP_TYPE")->selectionKey(2);
  ASSERT_EQ(app->calculateCavityGeometry(), 0);
  app->getAcqMeasStatePtr()->valid = 1;
  gTraceResets = 0;
  app->activate();
  NumPC* buckets = num_at(app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_WM_ACQ_NUM_BUCKETS");
  const double planned = buckets->number();
  ASSERT_FALSE(is_no_value(planned));
  app->reset(0xE0);
  EXPECT_EQ(app->cavMgr()->getCavityType(), 3) << "the geometry stays";
  EXPECT_EQ(gTraceResets, 0) << "the traces stay";
  EXPECT_EQ(buckets->number(), planned) << "and so does the scan planned for it";
  EXPECT_EQ(app->getAcqMeasStatePtr()->valid, 0);
  EXPECT_EQ(app->acqMeasStateChanged(), 1) << "a cleared state makes the next acquisition reset";
  // A full reset drops the geometry and works it out again for the plate set, so that the plan
  // is in view before the next Measure; a plate too thin for the monitor's range leaves none.
  app->reset(0);
  EXPECT_EQ(app->cavMgr()->getCavityType(), 3);
  EXPECT_EQ(buckets->number(), planned);
  EXPECT_EQ(gTraceResets, 1);
  num_at(app, "APP/P_MISC/P_PART_THICKNESS")->numberInUnits(1e-4, 15);
  app->reset(0);
  EXPECT_EQ(app->cavMgr()->getCavityType(), 0);
  EXPECT_TRUE(is_no_value(buckets->number())) << "the plan goes with the geometry";
  // An intensity acquisition never counts as a change of kind.
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  app->getAcqMeasStatePtr()->valid = 1;
  app->getAcqMeasStatePtr()->cavitySetupType = 1;
  ap->acq_mode = 3;
  EXPECT_EQ(app->acqMeasStateChanged(), 0);
  ap->acq_mode = 7;
  EXPECT_EQ(app->acqMeasStateChanged(), 1) << "the set-up type differs from the one recorded";
  ap->acq_mode = 0;

  // Any acquisition mode but Phase forces the standard resolution to "High" and locks it.
  auto* mode = dynamic_cast<SelPC*>(app->ownCell("P_ACQUISITION_MODE"));
  ASSERT_NE(mode, nullptr);
  mode->addKeyLabelSTR(0, "Phase")->addKeyLabelSTR(7, "FTPSI");
  SelPC* stdRes = sel_at(app, "APP/P_PHASE/P_PHASE_RES");
  ASSERT_NE(stdRes, nullptr);
  mode->selectionKey(0);
  stdRes->readOnly(0);
  stdRes->selectionKey(2);
  mode->selectionKey(7);
  EXPECT_EQ(stdRes->selectionKey(), 1);
  EXPECT_EQ(stdRes->readOnly(), 1);
  mode->selectionKey(0);
  EXPECT_EQ(stdRes->readOnly(), 0);
  EXPECT_EQ(stdRes->selectionKey(), 1) << "unlocked but still High";
}

}  // namespace

namespace {

TEST(KvlAppAcqParms, TheFamilysSettingsAndTheCavityGoIntoTheRecord) {
  Built b(base_features());
  auto* app = dynamic_cast<KVLApp*>(b.app);
  ASSERT_NE(app, nullptr);
  app->cavMgr()->set2SCavLenInUnits(40, 19);
  acqParms ap{};
  EXPECT_EQ(app->perform(rt::sel<"setAcqParms:sysInfoPtr:options:">, rt::Value::record(&ap, 0),
                         rt::Value::record(nullptr, 0), int32_t(0))
                .integer(),
            0);
  const kvlAcqFields* k = kvl_acq_fields(&ap);
  EXPECT_EQ(ap.valid, 1);
  EXPECT_EQ(k->minModMode, 1);
  EXPECT_EQ(k->winType, 5);
  EXPECT_EQ(k->resFactor, 4);
  EXPECT_EQ(k->nonPhaseField, -1);
  EXPECT_EQ(k->intensCorrection, 1);
  EXPECT_EQ(k->cavitySetupType, 1);
  EXPECT_DOUBLE_EQ(k->cavityOpd, 0.04);
  EXPECT_TRUE(is_no_value(k->cavLenTolPct));
  EXPECT_EQ(k->fso, 2);
  int32_t slots[10] = {};
  app->setCnMatDestAry(slots);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(slots[i], i);

  // A custom cavity takes one phase average and is refused under "Phase Res" scan control.
  Options options;
  App* custom = build("KVLCustomCavApp");
  ASSERT_NE(custom, nullptr);
  SelPC* scanControl = sel_at(custom, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_FTPSI_SCAN_CONTROL");
  ASSERT_NE(scanControl, nullptr);
  EXPECT_EQ(scanControl->selectionKey(), 1) << "the application scans by the user's settings";
  scanControl->selectionKey(0);
  acqParms cp{};
  EXPECT_EQ(custom->perform(rt::sel<"setAcqParms:sysInfoPtr:options:">, rt::Value::record(&cp, 0),
                            rt::Value::record(nullptr, 0), int32_t(0))
                .integer(),
            531);
  EXPECT_EQ(cp.valid, 0);
  EXPECT_EQ(cp.phase_avg_cnt, 1);
  EXPECT_DOUBLE_EQ(kvl_acq_fields(&cp)->customMaxGap, 0.1);
  scanControl->selectionKey(1);
  EXPECT_EQ(custom->perform(rt::sel<"setAcqParms:sysInfoPtr:options:">, rt::Value::record(&cp, 0),
                            rt::Value::record(nullptr, 0), int32_t(0))
                .integer(),
            0);
  EXPECT_EQ(cp.valid, 1);
  custom->free();
}

}  // namespace

namespace {

// One phase-processing rule: an FTPSI scan of a two-surface cavity (set-up 1) computes phase, a
// custom cavity's (set-up 5) does not. The application's own record, filled as an acquisition
// fills it, carries the flag, and the selector answers the same; before the record is valid the
// selector answers by the mode cell alone.
TEST(KvlAppAcqParms, TheSelectorAndTheRecordFollowTheFamilysPhaseRule) {
  Options options;
  const struct {
    const char* cls;
    int32_t setup, phase;
  } rows[] = {{"KVLApp", 1, 1}, {"KVLCustomCavApp", 5, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.cls);
    App* app = build(r.cls);
    ASSERT_NE(app, nullptr);
    auto* kvl = dynamic_cast<KVLApp*>(app);
    ASSERT_NE(kvl, nullptr);
    if (r.setup == 1) kvl->cavMgr()->set2SCavLenInUnits(40, 19);
    if (SelPC* scan = sel_at(app, "APP/P_CAPTURE/P_FTPSI_RAMP_SETTINGS/P_FTPSI_SCAN_CONTROL")) scan->selectionKey(1);
    SelPC* mode = app_cells::selectionOf(app, "P_ACQUISITION_MODE");
    ASSERT_NE(mode, nullptr);
    mode->addKeyLabelSTR(0, "Phase")->addKeyLabelSTR(7, "FTPSI");
    mode->selectionKey(7);
    ASSERT_EQ(app_cells::keyOf(app, "P_ACQUISITION_MODE"), 7);
    sysInfo si{};
    si.valid = 1, si.board_type = 8, si.system_type = 25;
    auto* cal = rt::make<KvlTestCal>();
    app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
    auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
    *ap = acqParms{};
    EXPECT_EQ(app->perform(rt::sel<"phaseProcessing">).integer(), 0) << "no scan recorded: the mode cell's rule";
    // Filled as an acquisition fills it: the engine's part asks the selector while the record is
    // not yet valid, the family's part once it is.
    EXPECT_EQ(app->perform(rt::sel<"setAcqParms:sysInfoPtr:options:">, rt::Value::record(ap, 0),
                           rt::Value::record(&si, 0), int32_t(1))
                  .integer(),
              0);
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    cal->free();
    EXPECT_EQ(kvl_acq_fields(ap)->cavitySetupType, r.setup);
    EXPECT_EQ(ap->acq_mode, 7);
    EXPECT_EQ(ap->phase_processing, r.phase) << "the record's flag";
    EXPECT_EQ(app->perform(rt::sel<"phaseProcessing">).integer(), r.phase) << "the selector";
    *ap = acqParms{};
    app->free();
  }
}

TEST(KvlAppAcqParms, AMeasuredTwoSurfaceCavityIsCheckedWithinTenPercentOfItsLength) {
  Built b(base_features());
  auto* app = dynamic_cast<KVLApp*>(b.app);
  ASSERT_NE(app, nullptr);
  acqParms ap{};
  ap.acq_mode = 7;
  ap.phase_processing = 1;
  kvlAcqFields* k = kvl_acq_fields(&ap);
  k->cavitySetupType = 1;
  k->cavityOpd = 0.04;
  k->opdMeasured[0] = 0.0401;
  app->cavMgr()->setAttrCellsFromAcq(&ap, nullptr, nullptr);
  auto* total = dynamic_cast<NumDC*>(app->lookupCell("APP/A_CAVITY_GEOMETRY/A_GEOM_DIST_TOTAL_OPD_MEASURED"));
  ASSERT_NE(total, nullptr);
  ASSERT_NE(total->limitsMgr(), nullptr);
  EXPECT_DOUBLE_EQ(total->number(), 0.0401);
  EXPECT_DOUBLE_EQ(total->limitsMgr()->loLimit(), 0.9 * 0.04);
  EXPECT_DOUBLE_EQ(total->limitsMgr()->hiLimit(), 1.1 * 0.04);
  EXPECT_DOUBLE_EQ(num_at(app, "APP/A_CAVITY_GEOMETRY/A_TWO_SURFACE/A_FTPSI_INTF_CAV_LEN")->number(), 0.04);
  EXPECT_EQ(sel_at(app, "APP/A_CAVITY_GEOMETRY/A_CAVITY_SETUP_TYPE")->selectionKey(), 1);
  // Without phase processing only the set-up type is recorded and the bands are cleared.
  ap.phase_processing = 0;
  k->cavitySetupType = 5;
  app->cavMgr()->setAttrCellsFromAcq(&ap, nullptr, nullptr);
  EXPECT_EQ(total->limitsMgr()->loLimitValid(), 0);
  EXPECT_EQ(total->limitsMgr()->hiLimitValid(), 0);
  EXPECT_EQ(sel_at(app, "APP/A_CAVITY_GEOMETRY/A_CAVITY_SETUP_TYPE")->selectionKey(), 5);
}

}  // namespace

namespace {

// Fused silica on its Sellmeier curve (wavelength in micrometres).
double silica(double um) {
  const double l2 = um * um;
  return std::sqrt(1 + 0.6961663 * l2 / (l2 - 0.0684043 * 0.0684043) + 0.4079426 * l2 / (l2 - 0.1162414 * 0.1162414) +
                   0.8974794 * l2 / (l2 - 9.896161 * 9.896161));
}

TEST(KvlAppGeometry, TheGroupIndexComesFromTheSourceWavelengthAndTheSecondSample) {
  Built b(base_features());
  auto* app = dynamic_cast<KVLApp*>(b.app);
  ASSERT_NE(app, nullptr);
  auto* wave = dynamic_cast<NumPC*>(app->ownCell("P_WAVE_IN"));
  ASSERT_NE(wave, nullptr);
  wave->numberInUnits(632.8e-9, 15);
  num_at(app, "APP/P_MISC/P_REFRACTIVE_INDEX")->number(silica(0.6328));
  num_at(app, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_WAVELEN2")->numberInUnits(600e-9, 15);
  num_at(app, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_REFRACTIVE_INDEX2")->number(silica(0.6));
  // N1 + nu1 dN/dnu from the two samples (numpy on the same curve: 1.47567; the curve's own
  // group index at 632.8 nm is 1.47539).
  EXPECT_NEAR(app->cavMgr()->calculateGroupIndex(), 1.47567, 5e-6);
  // The same wavelength twice gives none, and the plate's OPD uses the refractive index.
  num_at(app, "APP/P_CAVITY_GEOMETRY/P_PARALLEL_PART/P_WAVELEN2")->numberInUnits(632.8e-9, 15);
  EXPECT_TRUE(is_no_value(app->cavMgr()->calculateGroupIndex()));
  EXPECT_DOUBLE_EQ(app->cavMgr()->getOpdCalculationIndex(), silica(0.6328));
}

}  // namespace

namespace {

TEST(KvlAppState, TheRecordedMeasurementAndPhaseProcessingOfACustomCavity) {
  Plate p(2, 0.01, 1.5);
  ASSERT_NE(p.mgr, nullptr);
  ASSERT_EQ(p.app->calculateCavityGeometry(), 0);
  auto* ap = static_cast<acqParms*>(p.app->acqParmsPtr());
  acqMeasState st{};
  p.app->setAcqMeasState(&st);
  EXPECT_EQ(st.valid, 0) << "nothing recorded from parameters that are not valid";
  ap->valid = 1;
  ap->acq_mode = 7;
  ap->sub_sys_err = 1;
  kvl_acq_fields(ap)->cavitySetupType = 2;
  p.app->setAcqMeasState(&st);
  EXPECT_EQ(st.valid, 1);
  EXPECT_EQ(st.acqMode, 7);
  EXPECT_EQ(st.cavitySetupType, 2);
  EXPECT_EQ(st.cavityType, 3);
  EXPECT_EQ(st.sysErrSub, 1);
  // A custom cavity in FTPSI mode is not phase processed unless the record says so.
  kvl_acq_fields(ap)->cavitySetupType = 5;
  ap->phase_processing = 0;
  EXPECT_EQ(p.app->kvlPhaseProcessing(ap), 0);
  ap->phase_processing = 1;
  EXPECT_EQ(p.app->kvlPhaseProcessing(ap), 1);
  kvl_acq_fields(ap)->cavitySetupType = 2;
  ap->phase_processing = 0;
  EXPECT_EQ(p.app->kvlPhaseProcessing(ap), 1);
  // Without the record's own flag only FTPSI computes phase, and not with "No phase processing".
  startupSettings.diagnosticOptions |= kDiagNoPhaseProcessing;
  EXPECT_EQ(p.app->kvlPhaseProcessing(ap), 0);
  startupSettings.diagnosticOptions &= ~kDiagNoPhaseProcessing;
  for (int mode : {1, 3}) {
    ap->acq_mode = mode;
    EXPECT_EQ(p.app->kvlPhaseProcessing(ap), 0) << mode;
  }
  // Parameters not yet valid: the mode cell decides, whatever the record's mode says.
  ap->acq_mode = 7;
  ap->valid = 0;
  SelPC* mode = app_cells::selectionOf(p.app, "P_ACQUISITION_MODE");
  ASSERT_NE(mode, nullptr);
  mode->addKeyLabelSTR(0, "Phase")->addKeyLabelSTR(7, "FTPSI");
  mode->selectionKey(7);
  EXPECT_EQ(p.app->kvlPhaseProcessing(ap), 0) << "parameters not yet valid";
  mode->selectionKey(0);
  EXPECT_EQ(p.app->kvlPhaseProcessing(ap), 1) << "Phase: the engine's rule";
  *ap = acqParms{};
}

}  // namespace

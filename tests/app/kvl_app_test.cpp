// The wavelength-tuning base application as a cavity application built on it sees it: the cells
// it adds to the tree under each kind of feature record, the slot questions it leaves to its
// subclasses and its reactions to its own cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_build.h"
#include "applications/app_families.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/cells/param_cell.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "runtime/ord_cltn.h"
#include "support/temp_dir.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

appFeatures gFeatures{};
int gTraceResets = 0;

// A cavity application of the tests: its features are whatever the test sets before building it;
// it produces slots 0 and 1, keeps 2, resets 3 and takes its intensity into slot 5.
class KVLTestApp : public KVLApp {
  TS_OBJECT(KVLTestApp)
 public:
  static void* testFeatures(const rt::Class*) { return &gFeatures; }
  int32_t acqCnMatRequiredAt(int32_t s) override { return s <= 1; }
  int32_t acqCnMatKeepValidAt(int32_t s) override { return s == 2; }
  int32_t acqCnMatResetAt(int32_t s) override { return s == 3; }
  int32_t acqAcMatKeepValidAt(int32_t s) override { return s == 6; }
  int32_t getAcqAcMatIndex() override { return 5; }
  int32_t acqApplySysErrAt(int32_t s) override { return s == 0; }
  int32_t dfSurfTypeAt(int32_t s) override { return s + 1; }
  int32_t dfAcSurfTypeAt(int32_t s) override { return s == 5 ? 202 : 0; }
  App* resetCalPixTraces(int32_t) override {
    ++gTraceResets;
    return this;
  }
  App* analyzeCalPixTraces(int32_t) override { return this; }
};

}  // namespace

TS_CLASS(KVLTestApp, KVLApp, TS_DATASET_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("appFeaturesPtr", testFeatures));

namespace {

using F = appFeatures;

appFeatures base_features() {
  return *static_cast<appFeatures*>(rt::class_named("KVLApp")->perform(rt::sel<"appFeaturesPtr">).ptr());
}

struct Built {
  Options options;
  App* app = nullptr;
  explicit Built(const appFeatures& f, int diag = 0) {
    gFeatures = f;
    startupSettings.diagnosticsEnabled = diag;
    app = build("KVLTestApp");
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
    {"APP/B_MISC/B_KVL_2S_CLS", "ActPC", "2S Cav Length Scan", kAlways, "P", "-", {27}},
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
      if (q.abstract) EXPECT_EQ(v.integer(), 0) << q.op;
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

}  // namespace

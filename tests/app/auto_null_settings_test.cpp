// The automatic-nulling manager's cells as the application carries them, and the settings record
// of a manager without them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app_build.h"
#include "core/sys_info.h"
#include "hardware/stage_control_mgr.h"
#include "stage_rig.h"
#include "applications/interferometer/auto_null_mgr.h"
#include "instrument/acquisition/acq_parms.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "model/startup/startup_options.h"
#include "test_data.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The golden listing's lines of one diagnostics setting: a line that starts with "-" or "+" is
// that of the program without or with the diagnostics option, any other line of both.
std::string golden(bool diagnostics) {
  std::istringstream in(read_file(std::string(TS_TEST_DATA) + "/app/auto_null_groups.txt"));
  std::string out;
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    if (l[0] == '-' || l[0] == '+') {
      if ((l[0] == '+') != diagnostics) continue;
      l.erase(0, 1);
    }
    out += l + '\n';
  }
  return out;
}

}  // namespace

// The three "Auto Null" groups of an interferometer application, cell for cell as the listing
// shows them (path, class, label, menu key, flags, default): 37 settings, 32 attributes with the
// window size before its type and shape, and 3 buttons; without the diagnostics option the
// cells meant for it have no menu key.
TEST(AutoNullSettings, TheGroupsAreTheTablesCellForCell) {
  for (bool diagnostics : {false, true}) {
    SCOPED_TRACE(diagnostics ? "diagnostics" : "no diagnostics");
    Options options;
    startupSettings.diagnosticsEnabled = diagnostics ? 1 : 0;
    App* app = build("OrvaneApp");
    ASSERT_NE(app, nullptr);
    const std::string dump = cell_tree_dump(app);
    const std::string shown = dump_under(dump, "APP/P_AUTO_NULL") + dump_under(dump, "APP/A_AUTO_NULL") +
                              dump_under(dump, "APP/B_AUTO_NULL");
    EXPECT_EQ(shown, golden(diagnostics));
    app->free();
  }
}

// A manager whose cells were never added fills what a run cannot do without: the Zernike keys,
// the correction limits and the fit quality get their fallbacks, every other field stays as it
// was, and each option fills only its own fields.
TEST(AutoNullSettings, AManagerWithoutCellsFillsTheFallbacks) {
  auto* mgr = AutoNullMgr::newForModelStages(nullptr, nullptr, nullptr);
  acqParms before{};
  acqAutoNull& b = before.auto_null_block;
  b.auto_null_mode = 3, b.auto_null_iterations = 7, b.auto_null_tilt_x_cal = 0.5, b.auto_null_cal_x_step = 0.25f;
  b.auto_null_lat_correct_limit = b.auto_null_z_correct_limit = b.auto_null_cal_fq_pass_limit = -1;
  b.auto_null_zern_terms = b.auto_null_zern_sample = -1;
  const struct {
    uint32_t options;
    float lat, z, fq;
    int32_t terms, sample;
  } cases[] = {
      {0x00, -1, -1, -1, -1, -1},
      {0x40, 0.05f, 0.08f, -1, 9, 1},
      {0x80, -1, -1, 0.99f, 9, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    acqParms ap = before;
    EXPECT_EQ(mgr->setAcqParmsSysInfoPtrOptions(&ap, nullptr, c.options), 0);
    const acqAutoNull& n = ap.auto_null_block;
    EXPECT_EQ(n.auto_null_lat_correct_limit, c.lat);
    EXPECT_EQ(n.auto_null_z_correct_limit, c.z);
    EXPECT_EQ(n.auto_null_cal_fq_pass_limit, c.fq);
    EXPECT_EQ(n.auto_null_zern_terms, c.terms);
    EXPECT_EQ(n.auto_null_zern_sample, c.sample);
    // The rest as it was.
    acqAutoNull rest = n;
    rest.auto_null_lat_correct_limit = rest.auto_null_z_correct_limit = rest.auto_null_cal_fq_pass_limit = -1;
    rest.auto_null_zern_terms = rest.auto_null_zern_sample = -1;
    EXPECT_EQ(std::memcmp(&rest, &b, sizeof rest), 0);
  }
  mgr->free();
}

// The settings against the stage, the cases the stage and factor checks have beyond the common
// ones: a low-precision Z, the power and tilt Y factors, and the cat's-eye factor that does not
// stand in for the normal one; then which axes a calibration could move.
TEST(AutoNullSettings, ChecksTheZStageAndEveryFactor) {
  struct Case {
    const char* name;
    const char* axes;
    bool lowPrecision;
    int mode;
    double tiltY, focus, power, catseyeFocus;
    int32_t answer;
    const char* text;
    int32_t anyAxis, catseyeAxis;
  } cases[] = {
      {"focus on a low-precision Z", "", true, 2, 1, 1, 1, 0, -1,
       " Cannot perform auto null adjustment. \n Incompatible Z stage. ", 1, 0},
      {"power without its factor", "", false, 3, 1, 1, 0, 0, 618, nullptr, 1, 1},
      {"tilt and power without the power factor", "", false, 5, 1, 1, 0, 0, 618, nullptr, 1, 1},
      {"tilt without the Y factor", "", false, 1, 0, 1, 1, 0, 621, nullptr, 1, 1},
      {"the cat's-eye factor is not the focus factor", "", false, 2, 1, 0, 1, 1, 617, nullptr, 1, 1},
      {"all factors set", "", false, 5, 1, 1, 1, 0, 0, nullptr, 1, 1},
      {"only a low-precision Z", "[axis Z]\n", true, 3, 1, 1, 1, 0, -1,
       " Cannot perform auto null adjustment. \n Incompatible Z stage. ", 0, 0},
      {"only Y", "[axis Y]\n", false, 2, 1, 1, 1, 0, -1,
       " Cannot perform auto null adjustment. \n There is no Z stage present. ", 1, 0},
      {"tilt with only X", "[axis X]\n", false, 1, 1, 1, 1, 0, 162, nullptr, 1, 0},
      {"focus with only Z", "[axis Z]\n", false, 2, 1, 1, 1, 0, 0, nullptr, 1, 1},
      {"power with only Y", "[axis Y]\n", false, 3, 1, 1, 1, 0, -1,
       " Cannot perform auto null adjustment. \n There is no Z stage present. ", 1, 0},
      {"tilt and power without the Y factor", "", false, 5, 0, 1, 1, 0, 621, nullptr, 1, 1},
      {"no nulling mode needs no factor", "", false, 0, 0, 0, 0, 0, 0, nullptr, 1, 1},
      {"a mode past the last needs no factor", "", false, 6, 0, 0, 0, 0, 0, nullptr, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stage_rig::Rig r;
    r.configure(c.axes, c.lowPrecision ? stage_rig::low_precision_z : nullptr);
    r.home();
    auto* mgr = static_cast<AutoNullMgr*>(r.app->autoNullMgr());
    acqParms ap{};
    acqAutoNull& n = ap.auto_null_block;
    n.auto_null_mode = c.mode, n.auto_null_use_catseye_cal = c.catseyeFocus != 0;
    n.auto_null_tilt_x_cal = 0.002, n.auto_null_tilt_y_cal = 0.002 * c.tiltY;
    n.auto_null_focus_cal = -0.002 * c.focus, n.auto_null_power_cal = -0.002 * c.power;
    n.auto_null_catseye_focus_cal = -0.002 * c.catseyeFocus;
    r.app->errorMessageSTR("");
    EXPECT_EQ(mgr->checkAutoNullParameters(&ap), c.answer);
    if (c.text) { EXPECT_STREQ(r.app->errorMessageSTR(), c.text); }
    EXPECT_EQ(mgr->anyAutoNullAxisExists(), c.anyAxis);
    EXPECT_EQ(mgr->anyAutoNullCatseyeAxisExists(), c.catseyeAxis);
  }
}

namespace {

// The value a cell shows: its state, key or number (NaN for a number without one).
double shown(App* app, const char* ident) {
  ParamCell* c = app->valueCellWithIdent(ident);
  if (auto* b = dynamic_cast<BoolPC*>(c)) return b->state();
  if (auto* s = dynamic_cast<SelPC*>(c)) return s->selectionKey();
  if (auto* n = dynamic_cast<NumPC*>(c)) return n->number() == HUGE_VAL ? NAN : n->number();
  ADD_FAILURE() << "no cell " << ident;
  return NAN;
}

// A setting as its control takes it.
void set(App* app, const char* ident, double value) {
  ParamCell* c = app->valueCellWithIdent(ident);
  if (auto* b = dynamic_cast<BoolPC*>(c)) b->state(int32_t(value));
  else if (auto* sel = dynamic_cast<SelPC*>(c)) sel->selectionKey(int32_t(value));
  else if (auto* n = dynamic_cast<NumPC*>(c)) n->number(value);
  else ADD_FAILURE() << "no cell " << ident;
}

}  // namespace

// The settings through the record and back: filled with both options and shown with
// updateAttributes:, every attribute shows its setting's value (factors in micrometres per wave
// with the settings' signs, counts as whole numbers, the fit quality in per cent); a kernel filter
// shows its window size instead of the FFT's cut-off shape and window.
TEST(AutoNullSettings, TheAttributesShowTheSettingsAgain) {
  Options options;
  startupSettings.diagnosticsEnabled = 1;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  auto* mgr = static_cast<AutoNullMgr*>(app->autoNullMgr());
  const struct {
    const char* ident;
    double value;
  } settings[] = {{"P_AUTO_NULL", 1},
                  {"P_AUTO_NULL_MODE", 4},
                  {"P_AUTO_NULL_MIN_AREA_SIZE", 25},
                  {"P_AUTO_NULL_TRIM_CNT", 3},
                  {"P_AUTO_NULL_TRIM_MODE", 1},
                  {"P_AUTO_NULL_SPIKES", 1},
                  {"P_AUTO_NULL_SPIKE_HT", 4.25},
                  {"P_AUTO_NULL_FILTER", 3},
                  {"P_AUTO_NULL_FILTER_TYPE", 4},
                  {"P_AUTO_NULL_FILTER_WINDOW_TYPE", 3},
                  {"P_AUTO_NULL_FILTER_WINDOW_SHAPE", 1},
                  {"P_AUTO_NULL_CUTOFF_FREQ", 1500},
                  {"P_AUTO_NULL_CUTOFF_WAVE", 2e-3},
                  {"P_AUTO_NULL_HI_CUTOFF_FREQ", 40000},
                  {"P_AUTO_NULL_HI_CUTOFF_WAVE", 5e-5},
                  {"P_AUTO_NULL_FILTER_CUTOFF", 2},
                  {"P_AUTO_NULL_FILTER_TRIM", 0},
                  {"P_AUTO_NULL_TLTX_CAL", -12.5},
                  {"P_AUTO_NULL_TLTY_CAL", 7.25},
                  {"P_AUTO_NULL_FOCUS_CAL", 30},
                  {"P_AUTO_NULL_POWER_CAL", -45},
                  {"P_AUTO_NULL_USE_CAT_CAL_FACTOR", 1},
                  {"P_AUTO_NULL_CATSEYE_FOCUS_CAL", 60},
                  {"P_AUTO_NULL_CATSEYE_POWER_CAL", -75},
                  {"P_AUTO_NULL_TLT_PASS_LIMIT", 0.125},
                  {"P_AUTO_NULL_FOCUS_PASS_LIMIT", 0.25},
                  {"P_AUTO_NULL_POWER_PASS_LIMIT", 0.5},
                  {"P_AUTO_NULL_ITERATIONS", 7},
                  {"P_AUTO_NULL_ZERN_TERMS", 36},
                  {"P_AUTO_NULL_ZERN_SAMPLE", 3},
                  {"P_AUTO_NULL_CAL_FQ_PASS_LIMIT", 97}};
  for (const auto& s : settings) set(app, s.ident, s.value);
  // Each attribute and the setting it mirrors.
  const std::pair<const char*, const char*> mirrors[] = {
      {"A_AUTO_NULL", "P_AUTO_NULL"},
      {"A_AUTO_NULL_OP", "P_AUTO_NULL_MODE"},
      {"A_AUTO_NULL_MIN_AREA_SIZE", "P_AUTO_NULL_MIN_AREA_SIZE"},
      {"A_AUTO_NULL_TRIM_CNT", "P_AUTO_NULL_TRIM_CNT"},
      {"A_AUTO_NULL_TRIM_MODE", "P_AUTO_NULL_TRIM_MODE"},
      {"A_AUTO_NULL_SPIKES", "P_AUTO_NULL_SPIKES"},
      {"A_AUTO_NULL_SPIKE_HT", "P_AUTO_NULL_SPIKE_HT"},
      {"A_AUTO_NULL_FILTER", "P_AUTO_NULL_FILTER"},
      {"A_AUTO_NULL_FILTER_TYPE", "P_AUTO_NULL_FILTER_TYPE"},
      {"A_AUTO_NULL_FILTER_WINDOW_TYPE", "P_AUTO_NULL_FILTER_WINDOW_TYPE"},
      {"A_AUTO_NULL_FILTER_WINDOW_SHAPE", "P_AUTO_NULL_FILTER_WINDOW_SHAPE"},
      {"A_AUTO_NULL_CUTOFF_FREQ", "P_AUTO_NULL_CUTOFF_FREQ"},
      {"A_AUTO_NULL_CUTOFF_WAVE", "P_AUTO_NULL_CUTOFF_WAVE"},
      {"A_AUTO_NULL_HI_CUTOFF_FREQ", "P_AUTO_NULL_HI_CUTOFF_FREQ"},
      {"A_AUTO_NULL_HI_CUTOFF_WAVE", "P_AUTO_NULL_HI_CUTOFF_WAVE"},
      {"A_AUTO_NULL_FILTER_CUTOFF", "P_AUTO_NULL_FILTER_CUTOFF"},
      {"A_AUTO_NULL_FILTER_TRIM", "P_AUTO_NULL_FILTER_TRIM"},
      {"A_AUTO_NULL_TLTX_CAL", "P_AUTO_NULL_TLTX_CAL"},
      {"A_AUTO_NULL_TLTY_CAL", "P_AUTO_NULL_TLTY_CAL"},
      {"A_AUTO_NULL_FOCUS_CAL", "P_AUTO_NULL_FOCUS_CAL"},
      {"A_AUTO_NULL_POWER_CAL", "P_AUTO_NULL_POWER_CAL"},
      {"A_AUTO_NULL_USE_CAT_CAL_FACTOR", "P_AUTO_NULL_USE_CAT_CAL_FACTOR"},
      {"A_AUTO_NULL_CATSEYE_FOCUS_CAL", "P_AUTO_NULL_CATSEYE_FOCUS_CAL"},
      {"A_AUTO_NULL_CATSEYE_POWER_CAL", "P_AUTO_NULL_CATSEYE_POWER_CAL"},
      {"A_AUTO_NULL_TLT_PASS_LIMIT", "P_AUTO_NULL_TLT_PASS_LIMIT"},
      {"A_AUTO_NULL_FOCUS_PASS_LIMIT", "P_AUTO_NULL_FOCUS_PASS_LIMIT"},
      {"A_AUTO_NULL_POWER_PASS_LIMIT", "P_AUTO_NULL_POWER_PASS_LIMIT"},
      {"A_AUTO_NULL_ITERATIONS", "P_AUTO_NULL_ITERATIONS"},
      {"A_AUTO_NULL_ZERN_TERMS", "P_AUTO_NULL_ZERN_TERMS"},
      {"A_AUTO_NULL_ZERN_SAMPLE", "P_AUTO_NULL_ZERN_SAMPLE"},
      {"A_AUTO_NULL_CAL_FQ_PASS_LIMIT", "P_AUTO_NULL_CAL_FQ_PASS_LIMIT"},
  };
  auto round_trip = [&] {
    acqParms ap{};
    EXPECT_EQ(mgr->setAcqParmsSysInfoPtrOptions(&ap, nullptr, 0x40), 0);
    EXPECT_EQ(mgr->setAcqParmsSysInfoPtrOptions(&ap, nullptr, 0x80), 0);
    mgr->updateAttributes(&ap);
  };
  const double size_before = shown(app, "A_AUTO_NULL_FILTER_SIZE");
  round_trip();
  for (const auto& [attribute, setting] : mirrors) {
    const double p = shown(app, setting);
    // Factors pass through millimetres and the fit quality through single precision.
    EXPECT_NEAR(shown(app, attribute), p, 1e-6 * (1 + std::fabs(p))) << attribute;
  }
  EXPECT_EQ(shown(app, "A_AUTO_NULL_FILTER_SIZE"), size_before) << "an FFT filter has no window size";
  set(app, "P_AUTO_NULL_FILTER_TYPE", 1);
  set(app, "P_AUTO_NULL_FILTER_SIZE", 11);
  set(app, "P_AUTO_NULL_FILTER_CUTOFF", 1);
  round_trip();
  EXPECT_EQ(shown(app, "A_AUTO_NULL_FILTER_SIZE"), 11);
  EXPECT_EQ(shown(app, "A_AUTO_NULL_FILTER_CUTOFF"), 2) << "a kernel filter has no cut-off shape";
  // The first FFT type and the last kernel type, on either side of that line.
  set(app, "P_AUTO_NULL_FILTER_TYPE", 3);
  set(app, "P_AUTO_NULL_FILTER_SIZE", 13);
  round_trip();
  EXPECT_EQ(shown(app, "A_AUTO_NULL_FILTER_CUTOFF"), 1) << "FFT Auto";
  EXPECT_EQ(shown(app, "A_AUTO_NULL_FILTER_SIZE"), 11) << "FFT Auto";
  set(app, "P_AUTO_NULL_FILTER_TYPE", 2);
  set(app, "P_AUTO_NULL_FILTER_CUTOFF", 2);
  round_trip();
  EXPECT_EQ(shown(app, "A_AUTO_NULL_FILTER_SIZE"), 13) << "2 Sigma";
  EXPECT_EQ(shown(app, "A_AUTO_NULL_FILTER_CUTOFF"), 1) << "2 Sigma";
  // Without spike removal the spike height is not shown again; with nulling off only its flag is.
  set(app, "P_AUTO_NULL_SPIKES", 0);
  set(app, "P_AUTO_NULL_SPIKE_HT", 2.5);
  round_trip();
  EXPECT_EQ(shown(app, "A_AUTO_NULL_SPIKES"), 0);
  EXPECT_EQ(shown(app, "A_AUTO_NULL_SPIKE_HT"), 4.25);
  set(app, "P_AUTO_NULL", 0);
  set(app, "P_AUTO_NULL_MODE", 2);
  set(app, "P_AUTO_NULL_SPIKES", 1);
  round_trip();
  EXPECT_EQ(shown(app, "A_AUTO_NULL"), 0);
  EXPECT_EQ(shown(app, "A_AUTO_NULL_OP"), 4);
  EXPECT_EQ(shown(app, "A_AUTO_NULL_SPIKES"), 0);
  app->free();
}

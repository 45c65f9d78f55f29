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
    if (c.text) EXPECT_STREQ(r.app->errorMessageSTR(), c.text);
    EXPECT_EQ(mgr->anyAutoNullAxisExists(), c.anyAxis);
    EXPECT_EQ(mgr->anyAutoNullCatseyeAxisExists(), c.catseyeAxis);
  }
}

// The radius-of-curvature manager: its formulas, its cells in the cat's-eye and confocal
// application, the checks of a measurement and of a position's attributes, and the calibration
// factors in the system calibration file; and the straight-line fit of the nulling's step
// calibration against scipy's.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_build.h"
#include "applications/interferometer/auto_null_mgr.h"
#include "applications/interferometer/rad_crv_mgr.h"
#include "core/fs/config_dirs.h"
#include "core/sys_info.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"
#include "files/syscal/syscal.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/motion/motion.h"
#include "model/startup/abort_check.h"
#include "platform/win/win_types.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_window.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

RadCrvMgr* manager_of(App* app) { return dynamic_cast<RadCrvMgr*>(app->radCrvMgr()); }

}  // namespace

// The distance and radius as the two positions give them, and a sequence key that is neither
// order gives no distance and so no radius.
TEST(RadCrvFormulas, DistanceAndRadiusBySequence) {
  const struct {
    const char* name;
    float conZ, catZ;
    int32_t sequence;
    float distance;
  } rows[] = {
      {"confocal first", -0.010f, 0.090f, 1, 0.100f},
      {"cat's eye first", 0.090f, -0.010f, 0, 0.100f},
      {"unknown key", 0.090f, -0.010f, 2, FLT_MAX},
      {"no encoder", FLT_MAX, 0.0f, 1, FLT_MAX},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const float d = rad_crv_distance_moved(r.conZ, r.catZ, r.sequence);
    if (r.distance == FLT_MAX) {
      EXPECT_EQ(d, FLT_MAX);
      EXPECT_EQ(rad_crv_radius(d, 1e-6f, 2e-6f, 1.0f), FLT_MAX);
    } else {
      EXPECT_NEAR(d, r.distance, 1e-7);
      // (d + cat's-eye null error - confocal null error) x factor.
      EXPECT_NEAR(rad_crv_radius(d, 1e-6f, 3e-6f, 1.01f), (0.100 + 3e-6 - 1e-6) * 1.01, 1e-7);
    }
  }
}

// A 10 mm sphere measured at 10.1 mm (power) and 9.9 mm (focus) on average; a mean of 0 gives
// no factor instead of a division by zero.
TEST(RadCrvFormulas, CalibrationFactorsAreNominalOverMean) {
  EXPECT_NEAR(rad_crv_cal_factor(0.010f, 3 * 0.0101f, 3), 0.990099, 1e-6);
  EXPECT_NEAR(rad_crv_cal_factor(0.010f, 3 * 0.0099f, 3), 1.010101, 1e-6);
  EXPECT_EQ(rad_crv_cal_factor(0.010f, 0.0f, 3), 0.0f);
  EXPECT_EQ(rad_crv_cal_factor(0.010f, 0.01f, 0), 0.0f);
}

// The fine step's line through ten points at 2.5 inches from the origin, 4e-5 inch apart: the
// travel per wave (the inverse of the value's slope over position) and r squared equal scipy's
// linregress. The same sums taken in single
// precision about the origin lose the spread of the positions; equal values give no line.
TEST(AutoNullCalFit, MatchesLinregressWhereSinglePrecisionFails) {
  double x[10], y[10];
  std::ostringstream xs, ys;
  for (int k = 0; k < 10; ++k) {
    x[k] = double(float(2.5 + 4e-5 * k));
    y[k] = 0.25 * k + 0.01 * std::sin(3.0 * k);
    xs << (k ? "," : "") << std::setprecision(17) << x[k];
    ys << (k ? "," : "") << std::setprecision(17) << y[k];
  }
  const std::string out = run_shell("/usr/bin/python3 -c \"from scipy.stats import linregress; r = linregress([" +
                                    xs.str() + "], [" + ys.str() + "]); print(repr(1 / r.slope), repr(r.rvalue**2))\"");
  double refSlope = 0, refR2 = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf", &refSlope, &refR2), 2) << out;
  double slope = 0, r2 = 0;
  ASSERT_TRUE(auto_null_cal_fit(x, y, 10, &slope, &r2));
  EXPECT_NEAR(slope, refSlope, std::fabs(refSlope) * 1e-9);
  EXPECT_NEAR(r2, refR2, 1e-9);

  float sx = 0, sxx = 0, sy = 0, sxy = 0;
  for (int k = 0; k < 10; ++k) {
    const float fx = float(x[k]), fy = float(y[k]);
    sx += fx, sxx += fx * fx, sy += fy, sxy += fx * fy;
  }
  const float oldSlope = (10 * sxx - sx * sx) / (10 * sxy - sx * sy);
  EXPECT_GT(std::fabs(oldSlope - refSlope), 0.1 * std::fabs(refSlope)) << "the old form happened to hold";

  const double flat[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(auto_null_cal_fit(x, flat, 10, &slope, &r2));
  EXPECT_FALSE(auto_null_cal_fit(flat, y, 10, &slope, &r2));
}

class RadCrvApp : public testing::Test {
 protected:
  void SetUp() override {
    app = build("PeraluxApp");
    ASSERT_NE(app, nullptr);
    mgr = manager_of(app);
    ASSERT_NE(mgr, nullptr);
  }
  void TearDown() override {
    if (app) app->free();
  }
  template <class C>
  C* cell(const char* ident) {
    return dynamic_cast<C*>(app->valueCellWithIdent(ident));
  }
  Options options;
  App* app = nullptr;
  RadCrvMgr* mgr = nullptr;
};

// A new application measures no radius, at 0 mm, confocal position first; the nominal radius
// keeps to -1000 .. 1000 mm; the sequence cell has both keys in order; "Radius Calibrate" runs
// the manager's calibration.
TEST_F(RadCrvApp, TheCellsStartAsTheUserExpects) {
  auto* measure = cell<BoolPC>("P_RAD_CRV_MEASURE");
  auto* nominal = cell<NumPC>("P_RAD_CRV_NOMINAL");
  auto* sequence = cell<SelPC>("P_MEASURMENT_SEQUENCE");
  ASSERT_TRUE(measure && nominal && sequence);
  EXPECT_EQ(measure->state(), 0);
  EXPECT_EQ(nominal->number(), 0);
  EXPECT_EQ(sequence->selectionKey(), 1);
  ASSERT_EQ(sequence->size(), 2);
  EXPECT_STREQ(sequence->labelAt(0), "Confocal->Catseye");
  EXPECT_STREQ(sequence->labelAt(1), "Catseye->Confocal");
  EXPECT_EQ(sequence->dropDownMenu(), 0);
  EXPECT_EQ(nominal->minNumber(), -1000);
  EXPECT_EQ(nominal->maxNumber(), 1000);
  auto* calibrate = dynamic_cast<ActPC*>(app->lookupCell("APP/B_RAD_CRV/B_RAD_CALIBRATE"));
  ASSERT_NE(calibrate, nullptr);
  EXPECT_STREQ(calibrate->labelSTR(), "Radius Calibrate");
  EXPECT_EQ(calibrate->client(), mgr);
  EXPECT_EQ(calibrate->actionSelector(), rt::Sel(rt::sel<"userRadiusCalibrate">));
  for (const char* ident : {"A_RAD_CRV_MEASURE", "A_RAD_CRV_NOMINAL", "A_MEASURMENT_SEQUENCE",
                            "A_RAD_CRV_FOC_CAL_FACTOR", "A_RAD_CRV_PWR_CAL_FACTOR"}) {
    ParamCell* c = app->valueCellWithIdent(ident);
    ASSERT_NE(c, nullptr) << ident;
    EXPECT_EQ(c->readOnly(), 1) << ident;
  }
}

// A manager made without its application, stages and nulling manager says which is missing, and
// keeps no nulling manager.
TEST(RadCrvRefs, EachMissingReferenceIsNamed) {
  CapturePrintf log;
  RadCrvMgr* m = RadCrvMgr::newForModelStages(nullptr, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  for (const char* what : {"nil masterModel", "nil stageControlMgr", "nil autoNullMgr"})
    EXPECT_NE(log.text().find(what), std::string::npos) << what << "\n" << log.text();
  EXPECT_EQ(m->autoNullMgr(), nullptr);
  m->free();
}

// Option 0x100 takes the cells and the system's factors, 0x200 then sets both factors to 1; the
// attributes show a radius measurement's settings and keep them through one without.
TEST_F(RadCrvApp, SettingsAndAttributesFollowTheOptions) {
  cell<BoolPC>("P_RAD_CRV_MEASURE")->state(1);
  auto* nominal = cell<NumPC>("P_RAD_CRV_NOMINAL");
  nominal->number(nominal->convertToInternalFromUnits(125, 19));
  cell<SelPC>("P_MEASURMENT_SEQUENCE")->selectionKey(0);
  sysInfo si{};
  si.radCrvFocCal = 1.02f, si.radCrvPwrCal = 0.97f;
  const struct {
    uint32_t options;
    uint8_t measure;
    float nominal, focus, power;
  } rows[] = {{0x100, 1, 125, 1.02f, 0.97f}, {0x300, 1, 125, 1, 1}, {0x200, 0, 0, 1, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.options);
    acqParms ap{};
    ASSERT_EQ(mgr->setAcqParmsSysInfoPtrOptions(&ap, &si, r.options), 0);
    const acqRadCrv& g = *rad_crv_group(&ap);
    EXPECT_EQ(g.rad_crv_measure, r.measure);
    EXPECT_NEAR(g.rad_crv_nominal, r.nominal, 1e-4);
    if (r.options & 0x100) {
      EXPECT_EQ(g.rad_crv_sequence, 0);
    }
    EXPECT_FLOAT_EQ(g.rad_crv_focus_cal, r.focus);
    EXPECT_FLOAT_EQ(g.rad_crv_power_cal, r.power);
  }
  EXPECT_EQ(mgr->setAcqParmsSysInfoPtrOptions(nullptr, &si, 0x100), 614);

  acqParms ap{};
  ASSERT_EQ(mgr->setAcqParmsSysInfoPtrOptions(&ap, &si, 0x100), 0);
  mgr->updateAttributes(&ap);
  EXPECT_EQ(cell<BoolPC>("A_RAD_CRV_MEASURE")->state(), 1);
  EXPECT_EQ(cell<SelPC>("A_MEASURMENT_SEQUENCE")->selectionKey(), 0);
  EXPECT_NEAR(cell<NumPC>("A_RAD_CRV_FOC_CAL_FACTOR")->number(), 1.02, 1e-6);
  rad_crv_group(&ap)->rad_crv_measure = 0;
  rad_crv_group(&ap)->rad_crv_power_cal = 5;
  mgr->updateAttributes(&ap);
  EXPECT_EQ(cell<BoolPC>("A_RAD_CRV_MEASURE")->state(), 0);
  EXPECT_NEAR(cell<NumPC>("A_RAD_CRV_PWR_CAL_FACTOR")->number(), 0.97, 1e-6);
}

// Loaded data show the sequence and the two factors stored with them; whether a radius was measured
// and its nominal value stay as the last acquisition left them.
TEST_F(RadCrvApp, LoadedDataShowTheirSequenceAndFactors) {
  acqParms ap{};
  cell<BoolPC>("P_RAD_CRV_MEASURE")->state(1);
  auto* nominal = cell<NumPC>("P_RAD_CRV_NOMINAL");
  nominal->number(nominal->convertToInternalFromUnits(125, 19));
  sysInfo si{};
  si.radCrvFocCal = 1.02f, si.radCrvPwrCal = 0.97f;
  ASSERT_EQ(mgr->setAcqParmsSysInfoPtrOptions(&ap, &si, 0x100), 0);
  mgr->updateAttributes(&ap);
  const double shownNominal = cell<NumPC>("A_RAD_CRV_NOMINAL")->number();
  dfAttr d{};
  d.rad_crv_measure_seq = 0;
  d.rad_crv_foc_cal_factor = 1.5f, d.rad_crv_pwr_cal_factor = 0.25f;
  app->perform(rt::sel<"setAttrCellsFromDfAttr:">, rt::Value::record(&d, 0));
  EXPECT_EQ(cell<SelPC>("A_MEASURMENT_SEQUENCE")->selectionKey(), 0);
  EXPECT_DOUBLE_EQ(cell<NumPC>("A_RAD_CRV_FOC_CAL_FACTOR")->number(), 1.5);
  EXPECT_DOUBLE_EQ(cell<NumPC>("A_RAD_CRV_PWR_CAL_FACTOR")->number(), 0.25);
  EXPECT_EQ(cell<BoolPC>("A_RAD_CRV_MEASURE")->state(), 1);
  EXPECT_EQ(cell<NumPC>("A_RAD_CRV_NOMINAL")->number(), shownNominal);
  EXPECT_NE(shownNominal, 0);
}

// What refuses a measurement, in order, and what refuses a position's attributes: the nulling
// factors that turn its residual power and focus into metres, per position.
TEST_F(RadCrvApp, ChecksRefuseWithTheirMessages) {
  mcInfo mc{};
  sysInfo si{};
  si.motionCtrlInfo = &mc;
  const struct {
    const char* name;
    bool motion;
    float nominal, focus, power;
    int32_t message;
  } checks[] = {
      {"no motion controller", false, 100, 1, 1, 230}, {"focus factor 0", true, 100, 0, 1, 657},
      {"power factor 0", true, 100, 1, 0, 657},        {"nominal 0", true, 0, 1, 1, 643},
      {"measurable", true, -100, 1, 1, 0},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.name);
    acqParms ap{};
    acqRadCrv& g = *rad_crv_group(&ap);
    g.rad_crv_nominal = c.nominal, g.rad_crv_focus_cal = c.focus, g.rad_crv_power_cal = c.power;
    si.motionCtrlInfo = c.motion ? &mc : nullptr;
    EXPECT_EQ(mgr->checkRadCrvParameters(&ap, &si), c.message);
  }

  const struct {
    const char* name;
    int32_t surface;
    double power, focus, catPower, catFocus;
    uint8_t useCatseye;
    int32_t message;
    float nullPower, nullFocus;
  } attrs[] = {
      {"confocal without factors", kConfocalSurface, 0, 0, 5, 5, 0, 619, 0, 0},
      {"confocal, power only", kConfocalSurface, 2, 0, 0, 0, 0, 0, 0.002f, 1},
      {"cat's eye without factors", kCatseyeSurface, 0, 0, 5, 5, 0, 616, 0, 0},
      {"cat's-eye factors both 0", kCatseyeSurface, 2, 3, 0, 0, 1, 614, 0, 0},
      {"cat's-eye factors", kCatseyeSurface, 2, 3, 4, 0, 1, 0, 0.004f, 1},
  };
  for (const auto& c : attrs) {
    SCOPED_TRACE(c.name);
    acqParms ap{};
    acqAutoNull& n = ap.auto_null_block;
    n.auto_null_power_cal = c.power, n.auto_null_focus_cal = c.focus;
    n.auto_null_catseye_power_cal = c.catPower, n.auto_null_catseye_focus_cal = c.catFocus;
    n.auto_null_use_catseye_cal = c.useCatseye;
    rad_crv_group(&ap)->rad_crv_sequence = 1;
    dfAttr attr{};
    acParms ac{};
    EXPECT_EQ(mgr->setDfAttr(&attr, &ap, &ac, &si, 0, c.surface, 0.25f), c.message);
    EXPECT_EQ(attr.surface_type, c.surface);
    EXPECT_FLOAT_EQ(attr.z_position, 0.25f);
    if (c.message == 0) {
      EXPECT_FLOAT_EQ(attr.rad_crv_value_a, c.nullPower);
      EXPECT_FLOAT_EQ(attr.rad_crv_value_b, c.nullFocus);
    }
  }
}

// The calibration refuses before it moves anything: no system record, then no motion controller.
TEST_F(RadCrvApp, CalibrationNeedsTheSystemRecordAndItsMotionController) {
  EXPECT_EQ(mgr->doRadiusCalibrate(1), 614) << "no instrument";
  sysInfo si{};
  si.valid = 1, si.system_type = 17, si.board_type = 1;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  ASSERT_EQ(app->sysInfoPtr(), &si);
  si.radCrvFocCal = 1.25f, si.radCrvPwrCal = 0.75f;
  EXPECT_EQ(mgr->doRadiusCalibrate(1), 230);
  EXPECT_FLOAT_EQ(si.radCrvFocCal, 1.25f);
  EXPECT_FLOAT_EQ(si.radCrvPwrCal, 0.75f);
  app->instrHardware(nullptr);
  hw->free();
}

// A position's attributes as the data file keeps them, read back by Python's struct at the
// offsets and byte orders of the file's field table.
TEST_F(RadCrvApp, ThePositionsFieldsAreInTheSavedFile) {
  acqParms ap{};
  acqAutoNull& n = ap.auto_null_block;
  n.auto_null_power_cal = -0.25, n.auto_null_focus_cal = 0.5;
  acqRadCrv& g = *rad_crv_group(&ap);
  g.rad_crv_sequence = 0, g.rad_crv_focus_cal = 1.0101f, g.rad_crv_power_cal = 0.990099f;
  sysInfo si{};
  acParms ac{};
  dfAttr attr{};
  ASSERT_EQ(mgr->setDfAttr(&attr, &ap, &ac, &si, 1.7e9 + 0.75, kConfocalSurface, -0.0123f), 0);
  attr.camera_width = 4, attr.camera_height = 3, attr.phase_res = 1;
  datamat dm{};
  dm.window = {0, 0, 4, 3};
  ASSERT_EQ(dm_alloc_data(&dm), 0);
  for (int i = 0; i < 12; ++i) dm.matrix[i] = i;
  TempDir dir;
  const std::string path = dir / "radius.dat";
  swinfo sw{};
  sw.type = 1;
  ASSERT_EQ(df_write_data_file(path.c_str(), &sw, &attr, nullptr, &dm), 0);
  dm_free_data(&dm);
  const struct {
    const char* name;
    double value;
  } fields[] = {{"rad_crv_measure_seq", 0},         {"surface_type", 201},          {"z_position", -0.0123},
                {"rad_crv_value_a", -0.00025},      {"rad_crv_value_b", 0.0005},    {"rad_crv_foc_cal_factor", 1.0101},
                {"rad_crv_pwr_cal_factor", 0.990099}};
  std::string script = "import struct; b = open('" + path + "', 'rb').read(); print(";
  for (const auto& f : fields) {
    const dfField* d = df_find_header_field(f.name);
    ASSERT_NE(d, nullptr) << f.name;
    const std::string order = d->order == dfOrder::BE ? ">" : "<";
    const std::string kind = d->type == dfType::I16 ? "h" : "f";
    script += "struct.unpack_from('" + order + kind + "', b, " + std::to_string(d->file_offset) + ")[0], ";
  }
  script += ")";
  std::istringstream out(run_shell("/usr/bin/python3 -c \"" + script + "\""));
  for (const auto& f : fields) {
    std::string word;
    out >> word;
    if (!word.empty() && word.back() == ',') word.pop_back();
    if (!word.empty() && word.front() == '(') word.erase(0, 1);
    if (!word.empty() && word.back() == ')') word.pop_back();
    ASSERT_FALSE(word.empty()) << f.name;
    EXPECT_NEAR(std::stod(word), f.value, 1e-6 * (1 + std::fabs(f.value))) << f.name;
  }
}

// Without an encoder axis the position has no value; a measurement with none refuses at once.
TEST_F(RadCrvApp, NoEncoderNoPosition) {
  mcInfo mc{};
  mc.z_encoder_axis = MC_AXIS_NOT_FOUND;
  float z = 0;
  EXPECT_EQ(mgr->getEncoderPosition(&z, &mc), 0);
  EXPECT_EQ(z, FLT_MAX);
  sysInfo si{};
  acqParms ap{};
  acParms ac{};
  EXPECT_EQ(mgr->acquireRadCrv(&si, nullptr, nullptr, &ac, &ap, nullptr, nullptr), 230);
}

// The factors reach the calibration file of the cat's-eye and confocal instrument only, as
// "%-*s  %g" lines 22 wide, and the file reader reads them back; any other instrument is told
// that they were not saved.
TEST_F(RadCrvApp, TheFactorsGoToTheCalibrationFileOfTheirInstrument) {
  TempDir dir;
  std::string oldCfg;
  if (const char* c = std::getenv("TB_CONFIG_DIR")) oldCfg = c;
  setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
  tb_reset_config_dirs();
  sysInfo* si = &sysInfoTable[1];
  for (int type : {12, 17}) {
    SCOPED_TRACE(type);
    syscal_reset(si);
    si->sysIndex = 1, si->calFileNum = 1, si->system_type = type, si->cameraType = 1;
    si->systemCode = 1701, si->sysSerial = 4711, si->invertData = 1;
    si->radCrvFocCal = 1.010101f, si->radCrvPwrCal = 0.990099f;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(e.path());
    const int32_t answer = mgr->writeCalFile(si);
    std::string path;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) path = e.path().string();
    if (type != 17) {
      EXPECT_EQ(answer, -1);
      EXPECT_NE(std::string(app->errorMessageSTR()).find("not saved"), std::string::npos);
      EXPECT_TRUE(path.empty());
      continue;
    }
    ASSERT_EQ(answer, 0);
    ASSERT_FALSE(path.empty());
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("RadCrvFocCal            1.0101\n"), std::string::npos) << text;
    EXPECT_NE(text.find("RadCrvPwrCal            0.990099\n"), std::string::npos) << text;
    sysInfo back{};
    syscal_reset(&back);
    ASSERT_EQ(syscal_read_record(&back, path.c_str()), 0) << text;
    EXPECT_NEAR(back.radCrvFocCal, 1.0101, 1e-6);
    EXPECT_NEAR(back.radCrvPwrCal, 0.990099, 1e-6);
    syscal_reset(&back);
    si_free_text(&back.calFilePath);
  }
  syscal_reset(si);
  if (oldCfg.empty()) unsetenv("TB_CONFIG_DIR");
  else setenv("TB_CONFIG_DIR", oldCfg.c_str(), 1);
  tb_reset_config_dirs();
}

namespace {

// The count box answered with keys, on the fixture's screen; an application built before has
// started the toolkit for its colours alone, and the fixture starts it afresh.
class RadCalCount : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    if (gp_isInitialized()) gp_shutdown();
    ModalScriptFixture::SetUp();
  }
};

}  // namespace

// The number of calibration measurements as typed: the default is 25, Escape cancels with its
// own message and no abort left behind, and only a whole number of at least 1 counts (the box
// itself checks nothing).
TEST_F(RadCalCount, OnlyAWholePositiveCountIsTaken) {
  App* app = build("PeraluxApp");
  ASSERT_NE(app, nullptr);
  RadCrvMgr* mgr = manager_of(app);
  ASSERT_NE(mgr, nullptr);
  const struct {
    const char* name;
    std::vector<int> keys;
    int32_t answer, count;
  } rows[] = {
      {"the default", {win::VK_RETURN}, 0, 25},
      {"cancelled", {win::VK_ESCAPE}, 967, 0},
      {"zero", {win::VK_BACK, win::VK_BACK, '0', win::VK_RETURN}, 646, 0},
      {"a letter after the digit", {win::VK_BACK, win::VK_BACK, '3', 'X', win::VK_RETURN}, 646, 0},
      {"seven", {win::VK_BACK, win::VK_BACK, '7', win::VK_RETURN}, 0, 7},
      {"one, the least", {win::VK_BACK, win::VK_BACK, '1', win::VK_RETURN}, 0, 1},
      {"five digits, all the box holds", {win::VK_BACK, win::VK_BACK, '9', '9', '9', '9', '9', win::VK_RETURN}, 0, 99999},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    for (int k : r.keys) key(k);
    int32_t count = 0;
    userAbortFlag = 0;
    EXPECT_EQ(mgr->getNumRadCalAveragesFromUser(&count), r.answer);
    EXPECT_EQ(count, r.count);
    EXPECT_EQ(userAbortFlag, 0);
  }
  app->free();
}

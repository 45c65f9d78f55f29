// Building applications with App's class operation "new": the menus of an application with every
// feature clear against a listing transcribed by hand, the features and unit systems of the
// classes, the instrument choice, diagnostic mode, the two command-line switches, the abort flag
// and reaction switch around construction, and a record that cannot be allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <string_view>
#include <vector>

#include "results/unit_converters/lateral_cvtrs.h"
#include "app/app.h"
#include "app_build.h"
#include "app/application_file.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "hardware/instrument_managers.h"
#include "hardware/stage_control_mgr.h"
#include "hardware/interf_hw.h"
#include "hardware/phase_context.h"
#include "model/cells/cell_tree_dump.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "units/no_value.h"
#include "app/app_features.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_stats.h"

// Counts the "changed" notices of the cell it listens to.
class NoticeCount : public rt::Object {
  // TS_OBJECT here and TS_CLASS below the class belong together: the second repeats the class
  // name, names rt::Object as the base and lists the fields. Renaming the class or giving it
  // another base means changing both lines as well as the class head.
  TS_OBJECT(NoticeCount)
 public:
  NoticeCount() = default;
  // The sender is unnamed and ignored, so one counter cannot tell two cells apart. A test that
  // watches a pair of coupled cells therefore hangs one counter on each cell and checks the two
  // counts separately.
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    // Notices with another aspect leave the count alone. A cell that announces one change under
    // several aspects is thus counted once for it, and a count of 1 means one "changed" notice.
    if (aspect == rt::Sel(rt::sel<"changed">)) ++count;
  }
  // Starts at 0 and nothing in the class sets it back, so the count covers the whole life of the
  // object. The coupled-cell test makes fresh counters for every case; a shared one would carry
  // earlier notices into the next expectation.
  int count = 0;
};
// The field list is empty and the class is marked as not archivable: count is scratch state of a
// running test and is not declared to the runtime.
TS_CLASS(NoticeCount, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

// Each bound a number cell states is taken, and a millionth beyond it (zeroStep beyond a bound of
// 0) is refused with the old value kept. A bound of no value leaves that end open: above, the cell
// then takes openAbove when one is given.
void expectBoundsHold(NumPC* n, double lo, double hi, double zeroStep = 1e-9, double openAbove = 0) {
  // The lower end is tried first and the upper end second, so the cell is left at the last bound
  // it took, or at openAbove when that is tried afterwards. The first value of the cell is lost by
  // this; callers that check a first value must do so before the call.
  for (double bound : {lo, hi}) {
    // An open end has no number to step beyond. The skip comes before any write, so a row such as
    // P_TRIM_CNT, from 0 to no value, exercises its lower bound alone in this loop.
    if (is_no_value(bound)) continue;
    // The direction of the step comes from comparing the bound with lo: down from the lower end,
    // up from the other one. With 0 and 62 the loop gets -1 at 0 and 1 at 62.
    const double out = bound == lo ? -1 : 1;
    // The step scales with large bounds and is at least a millionth. An upper bound of 100 gives
    // 100.0001, a lower bound of 0.001 gives 0.000999, and a lower bound of 1e-7 gives -9e-7. A
    // bound of 0 has no scale of its own, so the caller's zeroStep is used: with the default, a
    // lower bound of 0 is tested at -1e-9.
    const double beyond = bound == 0 ? out * zeroStep : bound + out * 1e-6 * std::max(1.0, std::abs(bound));
    // Storing the bound first shows that the end itself belongs to the range and leaves a known
    // old value. The step beyond is then written over it, and reading the bound again shows that
    // the number outside did not get in.
    n->number(bound);
    EXPECT_EQ(n->number(), bound);
    n->number(beyond);
    EXPECT_EQ(n->number(), bound) << beyond;
  }
  // An openAbove of 0 switches this part off, and a cell with a real upper bound skips it even
  // when the caller passes a number. So one call with 1e12 can serve a whole table: P_TRIM_CNT,
  // open above, must take 1e12, while P_PHASE_AVG_CNT stops at 1024.
  if (openAbove != 0 && is_no_value(hi)) {
    n->number(openAbove);
    EXPECT_EQ(n->number(), openAbove) << "no upper bound";
  }
}

// The acquisition menus of an application with every feature clear, outside diagnostic mode.
constexpr const char* kClearCapture =
    "APP/P_CAPTURE\tMnuPC\tAcquisition\t2\tP\t-\n"
    "APP/P_CAPTURE/P_ACQUISITION_MODE\tSelPC\tAcquisition Mode:\t2\tPl\t None \n"
    "APP/P_CAPTURE/P_DISCR_MODE\tSelPC\tDiscr Mode:\t2\tP\tNormal\n"
    "APP/P_CAPTURE/P_HARDWARE_ACQUIRE\tBoolPC\tHardware Acquire:\t2\tP\tNo\n"
    "APP/P_CAPTURE/P_CAMERA_INTEG\tNumPC\tCamera Integ:\t0\tP\t-1\n"
    "APP/P_CAPTURE/P_MIN_MOD_PCT\tNumPC\tMin Mod (%):\t2\tP\t15.000\n"
    "APP/P_CAPTURE/P_MIN_MOD_CNT\tNumPC\tMin Mod Pts:\t2\tP\t50\n"
    "APP/P_CAPTURE/P_REMOVE_FRINGES\tBoolPC\tRemove Fringes:\t2\tP\tNo\n"
    "APP/P_CAPTURE/P_REMOVE_FRINGES_MODE\tBoolPC\tRemove Fringes Mode:\t2\tP\tNo\n"
    "APP/P_CAPTURE/P_REMOVE_FRINGES_COUNT\tSelPC\tRemove Fringes Count:\t2\tP\t8\n"
    "APP/P_CAPTURE/P_AUTO_DATA_FILL\tBoolPC\tAuto Data Fill:\t0\tP\tYes\n"
    "APP/P_CAPTURE/P_CHECK_DIFF_DISK_SPEED\tBoolPC\tCheck Diff Disk Speed:\t0\tP\tYes\n";

// The same menu of an interferometer (light level, averaging, phase-shifter calibration).
constexpr const char* kOrvaneCapture =
    "APP/P_CAPTURE\tMnuPC\tAcquisition\t2\tP\t-\n"
    "APP/P_CAPTURE/P_ACQUISITION_MODE\tSelPC\tAcquisition Mode:\t2\tPl\t None \n"
    "APP/P_CAPTURE/P_INTENS_AVG_CNT\tNumPC\tIntens Avgs:\t2\tP\t0\n"
    "APP/P_CAPTURE/P_AGC\tBoolPC\tAGC:\t2\tP\tYes\n"
    "APP/P_CAPTURE/P_AGC_MODE\tSelPC\tAGC Mode:\t2\tPl\tNormal Reflectivity\n"
    "APP/P_CAPTURE/P_DISCR_MODE\tSelPC\tDiscr Mode:\t2\tP\tNormal\n"
    "APP/P_CAPTURE/P_HARDWARE_ACQUIRE\tBoolPC\tHardware Acquire:\t2\tP\tNo\n"
    "APP/P_CAPTURE/P_CAMERA_INTEG\tNumPC\tCamera Integ:\t0\tP\t-1\n"
    "APP/P_CAPTURE/P_LIGHT_LEVEL_RANGE\tSelPC\tLight Level Range:\t2\tPl\tLow\n"
    "APP/P_CAPTURE/P_LIGHT_LEVEL\tNumPC\tLight Level:\t2\tPl\t50\n"
    "APP/P_CAPTURE/P_LIGHT_LEVEL_PCT\tNumPC\tLight Level Pct:\t2\tPl\t80.4\n"
    "APP/P_CAPTURE/P_LLC_DELAY\tNumPC\tLLC Delay:\t2\tP\t0.0\n"
    "APP/P_CAPTURE/P_TARG_RANGE\tNumPC\tTarget Range:\t2\tP\t0.20\n"
    "APP/P_CAPTURE/P_MAX_SAT_PTS\tNumPC\tMax Sat Pts:\t2\tP\t4\n"
    "APP/P_CAPTURE/P_IGNORE_BRIGHT_PTS\tNumPC\tIgnore Bright Pts:\t2\tP\t0\n"
    "APP/P_CAPTURE/P_DYN_LIGHT_LEVEL\tNumPC\tDynamic Light Level:\t2\tPl\t50\n"
    "APP/P_CAPTURE/P_DYN_LIGHT_LEVEL_PCT\tNumPC\tDynamic Light Level Pct:\t2\tPl\t80.4\n"
    "APP/P_CAPTURE/P_RAMP_CAL\tBoolPC\tPZT Cal:\t2\tP\tYes\n"
    "APP/P_CAPTURE/P_RAMP_GAIN\tNumPC\tPZT Gain:\t2\tPn\t0\n"
    "APP/P_CAPTURE/P_RAMP_SCALE\tNumPC\tPZT Scale Factor:\t2\tPl\t1.000\n"
    "APP/P_CAPTURE/P_MIN_MOD_PCT\tNumPC\tMin Mod (%):\t2\tP\t15.000\n"
    "APP/P_CAPTURE/P_MIN_MOD_CNT\tNumPC\tMin Mod Pts:\t2\tP\t50\n"
    "APP/P_CAPTURE/P_REMOVE_FRINGES\tBoolPC\tRemove Fringes:\t2\tP\tNo\n"
    "APP/P_CAPTURE/P_REMOVE_FRINGES_MODE\tBoolPC\tRemove Fringes Mode:\t2\tP\tNo\n"
    "APP/P_CAPTURE/P_REMOVE_FRINGES_COUNT\tSelPC\tRemove Fringes Count:\t2\tP\t8\n"
    "APP/P_CAPTURE/P_AUTO_DATA_FILL\tBoolPC\tAuto Data Fill:\t0\tP\tYes\n"
    "APP/P_CAPTURE/P_CHECK_DIFF_DISK_SPEED\tBoolPC\tCheck Diff Disk Speed:\t2\tP\tYes\n";

// The menu text is compared as a whole, so a cell that is missing, added, relabelled, moved or
// given another first value fails the test. App shows the shortest menu; OrvaneApp adds the cells
// that come with its feature flags.
TEST(AppNew, AcquisitionMenusEqualTheTranscribedListings) {
  Options options;
  struct Case {
    const char* cls;
    const char* expected;
  } cases[] = {{"App", kClearCapture}, {"OrvaneApp", kOrvaneCapture}};
  // Every application is freed before the next one is built, and the class name goes into the
  // message because the same expectation runs for both rows.
  for (const Case& c : cases) {
    App* app = build(c.cls);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(dump_under(app, "APP/P_CAPTURE"), c.expected) << c.cls;
    app->free();
  }
  // In diagnostic mode the camera integration, automatic data fill and the disk-speed check are
  // offered too.
  startupSettings.diagnosticsEnabled = 1;
  // In a listing the columns are path, cell class, label, menu key, flags and value. Diagnostic
  // mode differs from the plain listing just in the menu key of three cells, so the expected text
  // is copied and patched instead of being written out a second time.
  std::string diag = kClearCapture;
  // The labels end with their tab, so the position found plus the length of the label lands on the
  // menu key: "Camera Integ:\t0" becomes "Camera Integ:\t2". A label must occur in the listing for
  // this to work; one that is renamed there has to be renamed here too.
  for (const char* label : {"Camera Integ:\t", "Auto Data Fill:\t", "Check Diff Disk Speed:\t"}) {
    const size_t at = diag.find(label) + std::strlen(label);
    diag[at] = '2';
  }
  // This application is built after the diagnostics setting was changed. The two above were built
  // before it, so the order of the blocks in this test matters.
  App* app = build("App");
  EXPECT_EQ(dump_under(app, "APP/P_CAPTURE"), diag);
  app->free();
}

// The miscellaneous menus of an application with every feature clear, outside diagnostic mode (in
// it the last two parameters keep menu key 2).
constexpr const char* kClearMisc =
    "APP/P_MISC\tMnuPC\tMiscellaneous\t2\tP\t-\n"
    "APP/P_MISC/P_F_NUMBER\tNumPC\tf-number:\t2\tP\t0.000\n"
    "APP/P_MISC/P_EXIT_PUPIL_DIAM\tNumPC\tExit Pupil Diam:\t2\tP\t0.00\n"
    "APP/P_MISC/P_REFRACTIVE_INDEX\tNumPC\tRefractive Index:\t2\tP\t1.000000\n"
    "APP/P_MISC/P_PART_THICKNESS\tNumPC\tPart Thickness:\t2\tP\t0.00\n"
    "APP/P_MISC/P_INTF_PATH_LENGTH\tNumPC\tIntf Path Length:\t2\tP\t0.01\n"
    "APP/P_MISC/P_STEP_TRIM\tNumPC\tStep Trim:\t2\tPl\t0.00\n"
    "APP/P_MISC/P_PART_LOT_NUM\tSerNumPC\tLot Num:\t2\tP\t-\n"
    "APP/P_MISC/P_PART_NAME\tStrPC\tPart Num:\t2\tP\t-\n"
    "APP/P_MISC/P_PART_SER_NUM\tSerNumPC\tPart Ser Num:\t2\tP\t-\n"
    "APP/P_MISC/P_MEASUREMENT_ID\tNumPC\tMeasurement Id:\t2\tP\t0\n"
    "APP/P_MISC/P_OPER_ID\tStrPC\tOperator Id:\t2\tP\t-\n"
    "APP/P_MISC/P_COMMENT\tStrPC\tComment:\t2\tP\t-\n"
    "APP/P_MISC/P_CODEV_TYPE\tSelPC\tCODE V Type:\t2\tP\tWFR\n"
    "APP/P_MISC/P_LIMITS_ERROR\tBoolPC\tLimits Error:\t2\tP\tNo\n"
    "APP/P_MISC/P_GRR_OUTPUT_FILE\tStrPC\tGR&R Output File:\t2\tP\t-\n"
    "APP/P_MISC/P_LOAD_SWLI_PARM_FILE\tStrPC\tLoad SWLI Parm File:\t0\tP\t-\n"
    "APP/P_MISC/P_VECTOR_MOTION\tBoolPC\tVector Motion:\t0\tPl\tYes\n"
    "APP/A_MISC\tMnuPC\tMiscellaneous\t2\tAr\t-\n"
    "APP/A_MISC/A_F_NUMBER\tNumPC\tf-number:\t2\tPr\t-\n"
    "APP/A_MISC/A_EXIT_PUPIL_DIAM\tNumPC\tExit Pupil Diam:\t2\tPr\t-\n"
    "APP/A_MISC/A_REFRACTIVE_INDEX\tNumPC\tRefractive Index:\t2\tPr\t-\n"
    "APP/A_MISC/A_PART_THICKNESS\tNumPC\tPart Thickness:\t2\tPr\t-\n"
    "APP/A_MISC/A_INTF_PATH_LENGTH\tNumPC\tIntf Path Length:\t2\tPr\t-\n"
    "APP/A_MISC/A_STEP_TRIM\tNumPC\tStep Trim:\t2\tPr\t-\n"
    "APP/A_MISC/A_PART_LOT_NUM\tStrPC\tLot Num:\t2\tPr\t-\n"
    "APP/A_MISC/A_PART_NAME\tStrPC\tPart Num:\t2\tPr\t-\n"
    "APP/A_MISC/A_PART_SER_NUM\tStrPC\tPart Ser Num:\t2\tPr\t-\n"
    "APP/A_MISC/A_MEASUREMENT_ID\tNumDC\tMeasurement Id:\t4\tP\t-\n"
    "APP/A_MISC/A_OPER_ID\tStrPC\tOperator Id:\t2\tPr\t-\n"
    "APP/A_MISC/A_COMMENT\tStrPC\tComment:\t2\tPr\t-\n"
    "APP/A_MISC/A_CODEV_TYPE\tSelPC\tCODE V Type:\t2\tPr\t-\n"
    "APP/A_MISC/A_TIME\tTimePC\tTime:\t2\tPr\t-\n"
    "APP/A_MISC/A_STATUS\tStrPC\tStatus Msg:\t2\tPr\t-\n"
    "APP/A_MISC/A_DATA_FILE\tStrPC\tData File:\t2\tPr\t-\n"
    "APP/A_MISC/A_SETTINGS_FILE\tFNamePC\tSettings File:\t2\tPr\t-\n"
    "APP/A_MISC/A_LIMITS\tPassFailPC\tLimits:\t2\tPr\t-\n"
    "APP/A_MISC/A_PASS_FAIL\tNumDC\tPass/Fail:\t4\tP\t-\n"
    "APP/A_MISC/A_LIMITS_STATUS\tStrPC\tLimits Status:\t2\tPr\t-\n"
    "APP/A_MISC/A_ALIGNMENT_ERR\tNumPC\tAlignment Err:\t2\tPr\t-\n";

// The interferometer, phase-processing, system-error and field-flattening menus and the
// acquisition attributes of an application with every feature clear and no instrument, in both
// modes: nothing in them depends on diagnostic mode. Texts show quoted, a cell never given a value
// "-", a number set to no value "?".
constexpr const char* kClearMenus =
    "APP/P_INTF\tMnuPC\tInterferometer\t2\tP\t-\n"
    "APP/P_INTF/P_INSTRUMENT\tSelPC\tInstrument:\t2\tPnl\tNone\n"
    "APP/P_INTF/P_CAMERA_MODE\tSelPC\tCamera Mode:\t2\tPl\tNone\n"
    "APP/P_INTF/P_SHUTTER_SPEED\tSelPC\tShutter Speed:\t2\tPl\t-\n"
    "APP/P_INTF/P_MANUAL_SHUTTER\tNumPC\tManual Shutter:\t2\tPl\t-\n"
    "APP/P_INTF/P_CAMERA_GAIN\tSelPC\tCamera Gain:\t2\tPl\t1X\n"
    "APP/P_INTF/P_FOCUS_LOCK\tSelPC\tFocus Lock:\t2\tPnl\tOff\n"
    "APP/P_INTF/P_IMAGE_ZOOM\tSelPC\tImage Zoom:\t2\tPl\t-\n"
    "APP/P_INTF/P_TURRET_LLC\tBoolPC\tTurret LLC:\t2\tPl\tNo\n"
    "APP/P_INTF/P_ZOOM_LLC\tBoolPC\tZoom LLC:\t2\tPl\tNo\n"
    "APP/P_INTF/P_INTF_SF\tNumPC\tIntf Scale Factor:\t2\tPl\t0.500\n"
    "APP/P_INTF/P_WAVE_IN\tNumPC\tWavelength-In:\t2\tPnl\t0.0000\n"
    "APP/P_INTF/P_BAND_IN\tNumPC\tBandwidth-In:\t2\tPn\t0.0000\n"
    "APP/P_INTF/P_OBJECTIVE\tStrPC\tObjective:\t2\tPrl\t\"\"\n"
    "APP/P_INTF/P_APERTURE\tStrPC\tAperture:\t2\tPrl\t\"\"\n"
    "APP/P_PHASE\tMnuPC\tPhase Processing\t2\tP\t-\n"
    "APP/P_PHASE/P_EFI_SIGMA_CENTER\tNumPC\tSnapfringe DC Mask:\t2\tP\t0\n"
    "APP/P_PHASE/P_EFI_SIGMA_ALIAS\tNumPC\tSnapfringe Alias Mask:\t2\tP\t0\n"
    "APP/P_PHASE/P_EFI_SIGMA_MAIN_PEAK\tNumPC\tSnapfringe Filter:\t2\tP\t0\n"
    "APP/P_PHASE/P_EFI_INTENS_NORM\tSelPC\tSnapfringe Intens Norm: \t2\tP\tOn\n"
    "APP/P_PHASE/P_EFI_RUN_ONLOAD\tSelPC\tSnapfringe Run OnLoad: \t2\tP\tOff\n"
    "APP/P_PHASE/P_TRIM_CNT\tNumPC\tTrim:\t2\tP\t0\n"
    "APP/P_PHASE/P_TRIM_MODE\tSelPC\tTrim Mode:\t2\tP\tAll\n"
    "APP/P_PHASE/P_PHASE_AVG_CNT\tNumPC\tPhase Avgs:\t2\tPl\t0\n"
    "APP/P_PHASE/P_PHASE_AVG_MIN_N_PCT\tNumPC\tPhase Avg Min N Pct:\t2\tP\t100\n"
    "APP/P_PHASE/P_PHASE_AVG_PAUSE\tBoolPC\tPhase Avg Pause:\t2\tP\tNo\n"
    "APP/P_PHASE/P_PHASE_RES\tSelPC\tPhase Res:\t2\tPl\tHigh\n"
    "APP/P_PHASE/P_REMOVE_TILT_BIAS\tBoolPC\tRemove Tilt Bias:\t2\tP\tNo\n"
    "APP/P_PHASE/P_REM_SURF_TYPE\tSurfSelPC\tRemove:\t2\tP\tNone\n"
    "APP/P_PHASE/P_DATA_SIGN\tSelPC\tData Sign:\t2\tP\tNormal\n"
    "APP/P_PHASE/P_PHASE_MOD_CORRECTION\tBoolPC\tPhase Mod Correction:\t0\tP\tNo\n"
    "APP/P_SYS_ERR\tMnuPC\tSystem Error\t2\tP\t-\n"
    "APP/P_SYS_ERR/P_SUB_SYS_ERR\tBoolPC\tSubtract Sys Err:\t2\tP\tNo\n"
    "APP/P_SYS_ERR/P_SYS_ERR_FILE\tFNamePC\tSys Err File:\t2\tP\t\"SysErr.dat\"\n"
    "APP/P_SYS_ERR/P_SYS_ERR_DIR\tStrPC\tSys Err Dir:\t2\tP\t\".\\\"\n"
    "APP/P_SYS_ERR/P_SNAP_FRINGE_SUB\tSelPC\tSnapfringe Subtract:\t2\tP\tOff\n"
    "APP/P_SYS_ERR/P_SNAP_ERR_FILE\tStrPC\tSnapfringe Error File:\t2\tP\t\"SnapErr.txt\"\n"
    "APP/P_SYS_ERR/P_SNAP_FRINGE_TRANS_SPHERE\tSelPC\tSnapfringe Trans. Sphere:\t2\tP\tf/1.0\n"
    "APP/P_CFR\tMnuPC\tIntensity Field Flattening\t2\tP\t-\n"
    "APP/P_CFR/P_INTENS_FIELD_FLAT\tBoolPC\tIntensity Field Flattening:\t2\tP\tNo\n"
    "APP/P_CFR/P_INTENS_DARK_REF_FILE\tFNamePC\tField Flattening IDR File:\t2\tP\t\"IntensDarkRef.dat\"\n"
    "APP/P_CFR/P_INTENS_SYS_ERR_FILE\tFNamePC\tField Flattening ISE File:\t2\tP\t\"IntensSysErr.dat\"\n"
    "APP/P_CFR/P_INTENS_FIELD_FLAT_DIR\tStrPC\tField Flattening Dir:\t2\tP\t\".\\\"\n"
    "APP/A_INTF\tMnuPC\tInterferometer\t2\tAr\t-\n"
    "APP/A_INTF/A_INSTRUMENT\tStrPC\tInstrument:\t2\tPr\t-\n"
    "APP/A_INTF/A_INSTRUMENT_NAME\tStrPC\tInstrument Name:\t2\tPr\t\"None\"\n"
    "APP/A_INTF/A_IMAGE_ZOOM\tStrPC\tImage Zoom:\t2\tPr\t-\n"
    "APP/A_INTF/A_INTF\tNumPC\tIntf Scale Factor:\t2\tPr\t-\n"
    "APP/A_INTF/A_WAVE_IN\tNumPC\tWavelength-In:\t2\tPr\t-\n"
    "APP/A_INTF/A_BAND_IN\tNumPC\tBandwidth-In:\t2\tPr\t-\n"
    "APP/A_INTF/A_OBJECTIVE\tStrPC\tAperture:\t2\tPr\t-\n"
    "APP/A_INTF/A_CAMERA_SIZE_X\tNumPC\tCamera Size X:\t2\tPr\t-\n"
    "APP/A_INTF/A_CAMERA_SIZE_Y\tNumPC\tCamera Size Y:\t2\tPr\t-\n"
    "APP/A_INTF/A_LATERAL_RES\tNumPC\tCamera Res:\t2\tPr\t-\n"
    "APP/A_INTF/A_CAMERA_GAIN\tSelPC\tCamera Gain:\t2\tPr\t-\n"
    "APP/A_INTF/A_MANUAL_SHUTTER\tNumPC\tManual Shutter:\t2\tPr\t-\n"
    "APP/A_INTF/A_OBL_FACTOR\tNumPC\tObliquity Factor:\t2\tPr\t-\n"
    "APP/A_CAPTURE\tMnuPC\tAcquisition\t2\tAr\t-\n"
    "APP/A_CAPTURE/A_ACQUIRE_MODE\tSelPC\tAcquisition Mode:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_AGC\tBoolPC\tAGC:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_MIN_MOD_PCT\tNumPC\tMin Mod (%):\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_MIN_MOD_CNT\tNumPC\tMin Mod Pts:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_REMOVE_FRINGES\tBoolPC\tRemove Fringes:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_REMOVE_FRINGES_MODE\tBoolPC\tRemove Fringes Mode:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_REMOVE_FRINGES_COUNT\tSelPC\tRemove Fringes Count:\t2\tPr\t-\n"
    "APP/A_PHASE\tMnuPC\tPhase Processing\t2\tAr\t-\n"
    "APP/A_PHASE/A_EFI_SIGMA_CENTER\tNumPC\tSnapfringe DC Mask:\t2\tPr\t-\n"
    "APP/A_PHASE/A_EFI_SIGMA_ALIAS\tNumPC\tSnapfringe Alias Mask:\t2\tPr\t-\n"
    "APP/A_PHASE/A_EFI_SIGMA_MAIN_PEAK\tNumPC\tSnapfringe Filter:\t2\tPr\t-\n"
    "APP/A_PHASE/A_EFI_RUN_ONLOAD\tSelPC\tSnapfringe Run OnLoad: \t2\tPr\tOff\n"
    "APP/A_PHASE/A_TRIM_CNT\tNumPC\tTrimmed:\t2\tPr\t-\n"
    "APP/A_PHASE/A_TRIM_MODE\tSelPC\tTrim Mode:\t2\tPr\t-\n"
    "APP/A_PHASE/A_PHASE_AVG_CNT\tNumPC\tPhase Avgs:\t2\tPr\t-\n"
    "APP/A_PHASE/A_PHASE_AVG_MIN_N\tNumPC\tPhase Avg Min N:\t2\tPr\t-\n"
    "APP/A_PHASE/A_PHASE_AVG_PAUSE\tBoolPC\tPhase Avg Pause:\t2\tPr\t-\n"
    "APP/A_PHASE/A_PHASE_RES\tSelPC\tPhase Res:\t2\tPr\t-\n"
    "APP/A_PHASE/A_REMOVE_TILT_BIAS\tBoolPC\tRemove Tilt Bias:\t2\tPr\t-\n"
    "APP/A_PHASE/A_REM_SURF_TYPE\tSurfSelPC\tRemoved:\t2\tPr\t-\n"
    "APP/A_PHASE/A_DATA_SIGN\tSelPC\tData Sign:\t2\tPr\t-\n"
    "APP/A_PHASE/A_PHASE_MOD_CORRECTION\tBoolPC\tPhase Mod Correction:\t0\tPr\t-\n"
    "APP/A_SYS_ERR\tMnuPC\tSystem Error\t2\tAr\t-\n"
    "APP/A_SYS_ERR/A_SUB_SYS_ERR\tBoolPC\tSubtract Sys Err:\t2\tPr\t-\n"
    "APP/A_SYS_ERR/A_SYS_ERR_FILE\tFNamePC\tSys Err File:\t2\tPr\t-\n"
    "APP/A_SYS_ERR/A_SNAP_FRINGE_SUB\tSelPC\tSnapfringe Subtract:\t2\tPr\t-\n"
    "APP/A_SYS_ERR/A_SNAP_ERR_FILE\tStrPC\tSnapfringe Error File:\t2\tPr\t-\n"
    "APP/A_SYS_ERR/A_SNAP_FRINGE_TRANS_SPHERE\tSelPC\tSnapfringe Trans. Sphere:\t2\tPr\t-\n"
    "APP/A_CFR\tMnuPC\tIntensity Field Flattening\t2\tAr\t-\n"
    "APP/A_CFR/A_INTENS_FIELD_FLAT\tBoolPC\tIntensity Field Flattening:\t2\tPr\t-\n"
    "APP/A_CFR/A_INTENS_DARK_REF_FILE\tFNamePC\tField Flattening IDR File:\t2\tPr\t-\n"
    "APP/A_CFR/A_INTENS_SYS_ERR_FILE\tFNamePC\tField Flattening ISE File:\t2\tPr\t-\n"
    "APP/A_CFR/A_INTENS_FIELD_FLAT_DIR\tStrPC\tField Flattening Dir:\t2\tPr\t-\n";

// The same interferometer and phase-processing menus of an interferometer class: the align/view
// and ring/spot toggles, the fringe and connection cells, the surface-removal bit-set cell.
constexpr const char* kOrvaneMenus =
    "APP/P_INTF\tMnuPC\tInterferometer\t2\tP\t-\n"
    "APP/P_INTF/P_INSTRUMENT\tSelPC\tInstrument:\t2\tPnl\tNone\n"
    "APP/P_INTF/P_CAMERA_MODE\tSelPC\tCamera Mode:\t2\tPl\tNone\n"
    "APP/P_INTF/P_SHUTTER_SPEED\tSelPC\tShutter Speed:\t2\tPl\t-\n"
    "APP/P_INTF/P_MANUAL_SHUTTER\tNumPC\tManual Shutter:\t2\tPl\t-\n"
    "APP/P_INTF/P_CAMERA_GAIN\tSelPC\tCamera Gain:\t2\tPl\t1X\n"
    "APP/P_INTF/P_FOCUS_LOCK\tSelPC\tFocus Lock:\t2\tPnl\tOff\n"
    "APP/P_INTF/P_IMAGE_ZOOM\tSelPC\tImage Zoom:\t2\tPl\t-\n"
    "APP/P_INTF/P_TURRET_LLC\tBoolPC\tTurret LLC:\t2\tPl\tNo\n"
    "APP/P_INTF/P_ZOOM_LLC\tBoolPC\tZoom LLC:\t2\tPl\tNo\n"
    "APP/P_INTF/P_INTF_SF\tNumPC\tIntf Scale Factor:\t2\tPl\t0.500\n"
    "APP/P_INTF/P_WAVE_IN\tNumPC\tWavelength-In:\t2\tPnl\t0.0000\n"
    "APP/P_INTF/P_BAND_IN\tNumPC\tBandwidth-In:\t2\tPn\t0.0000\n"
    "APP/P_INTF/P_OBJECTIVE\tStrPC\tObjective:\t2\tPrl\t\"\"\n"
    "APP/P_INTF/P_APERTURE\tStrPC\tAperture:\t2\tPrl\t\"\"\n"
    "APP/P_INTF/P_ALIGN_VIEW_TOGGLE\tSelActPC\tAlign/View Mode\t2\tPn\t-\n"
    "APP/P_INTF/P_RING_SPOT_TOGGLE\tSelActPC\tRing/Spot Mode\t2\tPl\t-\n"
    "APP/P_INTF/P_RQI_ENC_ZOOM\tMnuPC\tRQI Encoded Zoom\t2\tP\t-\n"
    "APP/P_INTF/P_RQI_ENC_ZOOM/P_RQI_ENC_ZOOM_STD_MAG\tSelPC\tRQI Encoded Zoom Std Mag:\t2\tP\tNone\n"
    "APP/P_INTF/P_RQI_ENC_ZOOM/P_RQI_ENC_ZOOM_VAR_MAG\tNumPC\tRQI Encoded Zoom Var Mag:\t2\tP\t1.000\n"
    "APP/P_PHASE\tMnuPC\tPhase Processing\t2\tP\t-\n"
    "APP/P_PHASE/P_FRINGE_THRESHOLD\tNumPC\tFringe Threshold:\t2\tP\t0.25\n"
    "APP/P_PHASE/P_FRINGE_LIMIT\tNumPC\tFringe Limit:\t2\tP\t2.00\n"
    "APP/P_PHASE/P_FRINGE_SPACING\tNumPC\tFringe Spacing:\t2\tP\t0.70\n"
    "APP/P_PHASE/P_FRINGE_ORIENTATION\tSelPC\tFringe Orientation:\t2\tP\tVertical\n"
    "APP/P_PHASE/P_EFI_SIGMA_CENTER\tNumPC\tSnapfringe DC Mask:\t2\tP\t0\n"
    "APP/P_PHASE/P_EFI_SIGMA_ALIAS\tNumPC\tSnapfringe Alias Mask:\t2\tP\t0\n"
    "APP/P_PHASE/P_EFI_SIGMA_MAIN_PEAK\tNumPC\tSnapfringe Filter:\t2\tP\t0\n"
    "APP/P_PHASE/P_EFI_INTENS_NORM\tSelPC\tSnapfringe Intens Norm: \t2\tP\tOn\n"
    "APP/P_PHASE/P_EFI_RUN_ONLOAD\tSelPC\tSnapfringe Run OnLoad: \t2\tP\tOff\n"
    "APP/P_PHASE/P_TRIM_CNT\tNumPC\tTrim:\t2\tP\t0\n"
    "APP/P_PHASE/P_TRIM_MODE\tSelPC\tTrim Mode:\t2\tP\tAll\n"
    "APP/P_PHASE/P_PHASE_AVG_CNT\tNumPC\tPhase Avgs:\t2\tPl\t0\n"
    "APP/P_PHASE/P_PHASE_AVG_MIN_N_PCT\tNumPC\tPhase Avg Min N Pct:\t2\tP\t100\n"
    "APP/P_PHASE/P_PHASE_AVG_PAUSE\tBoolPC\tPhase Avg Pause:\t2\tP\tNo\n"
    "APP/P_PHASE/P_PHASE_RES\tSelPC\tPhase Res:\t2\tPl\tHigh\n"
    "APP/P_PHASE/P_CONNECT_ALG\tSelPC\tConnect Algorithm:\t2\tP\tNormal\n"
    "APP/P_PHASE/P_MIN_AREA_SIZE\tNumPC\tMin Area Size:\t2\tPl\t20\n"
    "APP/P_PHASE/P_MAX_AREA_SIZE\tNumPC\tMax Area Size:\t2\tP\t10000000\n"
    "APP/P_PHASE/P_PRE_CONNECT_FILTER\tNumPC\tPre-Connect Filter:\t2\tP\t0\n"
    "APP/P_PHASE/P_CONNECT_NOISE_THRESH\tNumPC\tConnect Noise Threshold:\t2\tP\t10\n"
    "APP/P_PHASE/P_CONNECT_TYPE\tSelPC\tConnection Type:\t2\tP\tNormal\n"
    "APP/P_PHASE/P_CONNECT_ORDER\tSelPC\tConnection Order:\t2\tP\tLocation\n"
    "APP/P_PHASE/P_CONNECT_SPIDER\tSelPC\tConnect Spider:\t2\tP\tOff\n"
    "APP/P_PHASE/P_DISCON_ACTION\tSelPC\tDiscon Action:\t2\tP\tFilter\n"
    "APP/P_PHASE/P_DISCON_FILTER\tNumPC\tDiscon Filter:\t2\tP\t60\n"
    "APP/P_PHASE/P_VIBRATION_CORRECTION\tSelPC\tVibration Correction:\t2\tPl\tNone\n"
    "APP/P_PHASE/P_VIBRATION_CORRECTION_AVG_ERROR\tSelPC\tVibration Correction Avg Error:\t2\tP\tStop\n"
    "APP/P_PHASE/P_ILLUMINATION_FILE\tStrPC\tIllumination File: \t2\tPl\t\"\"\n"
    "APP/P_PHASE/P_VIBRATION_GEN_ILLUM_PROFILE\tBoolPC\tGenerate Illumination Profile:\t2\tPl\tNo\n"
    "APP/P_PHASE/P_REMOVE_TILT_BIAS\tBoolPC\tRemove Tilt Bias:\t2\tP\tNo\n"
    "APP/P_PHASE/P_REM_SURF_TYPE\tSurfPC\tRemove:\t2\tP\tNone\n"
    "APP/P_PHASE/P_DATA_SIGN\tSelPC\tData Sign:\t2\tP\tNormal\n"
    "APP/P_PHASE/P_PHASE_MOD_CORRECTION\tBoolPC\tPhase Mod Correction:\t0\tP\tNo\n"
    "APP/A_INTF\tMnuPC\tInterferometer\t2\tAr\t-\n"
    "APP/A_INTF/A_INSTRUMENT\tStrPC\tInstrument:\t2\tPr\t-\n"
    "APP/A_INTF/A_INSTRUMENT_NAME\tStrPC\tInstrument Name:\t2\tPr\t\"None\"\n"
    "APP/A_INTF/A_IMAGE_ZOOM\tStrPC\tImage Zoom:\t2\tPr\t-\n"
    "APP/A_INTF/A_INTF\tNumPC\tIntf Scale Factor:\t2\tPr\t-\n"
    "APP/A_INTF/A_WAVE_IN\tNumPC\tWavelength-In:\t2\tPr\t-\n"
    "APP/A_INTF/A_BAND_IN\tNumPC\tBandwidth-In:\t2\tPr\t-\n"
    "APP/A_INTF/A_OBJECTIVE\tStrPC\tAperture:\t2\tPr\t-\n"
    "APP/A_INTF/A_CAMERA_SIZE_X\tNumPC\tCamera Size X:\t2\tPr\t-\n"
    "APP/A_INTF/A_CAMERA_SIZE_Y\tNumPC\tCamera Size Y:\t2\tPr\t-\n"
    "APP/A_INTF/A_LATERAL_RES\tNumPC\tCamera Res:\t2\tPr\t-\n"
    "APP/A_INTF/A_CAMERA_GAIN\tSelPC\tCamera Gain:\t2\tPr\t-\n"
    "APP/A_INTF/A_MANUAL_SHUTTER\tNumPC\tManual Shutter:\t2\tPr\t-\n"
    "APP/A_INTF/A_OBL_FACTOR\tNumPC\tObliquity Factor:\t2\tPr\t-\n"
    "APP/A_INTF/A_COHERENCE_MODE\tSelPC\tCoherence Mode:\t2\tPr\t-\n"
    "APP/A_INTF/A_SURFACE_FILTER\tSelPC\tSurface Filter:\t2\tPr\t-\n"
    "APP/A_INTF/A_RING_SPOT_MODE\tSelPC\tRing/Spot Mode:\t2\tPr\t-\n"
    "APP/A_INTF/A_RQI_ENC_ZOOM\tMnuPC\tRQI Encoded Zoom\t2\tP\t-\n"
    "APP/A_INTF/A_RQI_ENC_ZOOM/A_RQI_ENC_ZOOM_INSTR_MAG\tNumPC\tRQI Encoded Zoom Instr Mag:\t2\tPr\t-\n"
    "APP/A_INTF/A_RQI_ENC_ZOOM/A_RQI_ENC_ZOOM_DATA_MAG\tNumPC\tRQI Encoded Zoom Data Mag:\t2\tPr\t-\n"
    "APP/A_PHASE\tMnuPC\tPhase Processing\t2\tAr\t-\n"
    "APP/A_PHASE/A_FRINGE_THRESHOLD\tNumPC\tFringe Threshold:\t2\tPr\t-\n"
    "APP/A_PHASE/A_FRINGE_LIMIT\tNumPC\tFringe Limit:\t2\tPr\t-\n"
    "APP/A_PHASE/A_FRINGE_SPACING\tNumPC\tFringe Spacing:\t2\tPr\t-\n"
    "APP/A_PHASE/A_FRINGE_ORIENTATION\tSelPC\tFringe Orientation:\t2\tPr\t-\n"
    "APP/A_PHASE/A_N_FRINGE_CENTERS\tNumDC\tFringe Centers:\t4\tP\t-\n"
    "APP/A_PHASE/A_EFI_SIGMA_CENTER\tNumPC\tSnapfringe DC Mask:\t2\tPr\t-\n"
    "APP/A_PHASE/A_EFI_SIGMA_ALIAS\tNumPC\tSnapfringe Alias Mask:\t2\tPr\t-\n"
    "APP/A_PHASE/A_EFI_SIGMA_MAIN_PEAK\tNumPC\tSnapfringe Filter:\t2\tPr\t-\n"
    "APP/A_PHASE/A_EFI_RUN_ONLOAD\tSelPC\tSnapfringe Run OnLoad: \t2\tPr\tOff\n"
    "APP/A_PHASE/A_TRIM_CNT\tNumPC\tTrimmed:\t2\tPr\t-\n"
    "APP/A_PHASE/A_TRIM_MODE\tSelPC\tTrim Mode:\t2\tPr\t-\n"
    "APP/A_PHASE/A_PHASE_AVG_CNT\tNumPC\tPhase Avgs:\t2\tPr\t-\n"
    "APP/A_PHASE/A_PHASE_AVG_MIN_N\tNumPC\tPhase Avg Min N:\t2\tPr\t-\n"
    "APP/A_PHASE/A_PHASE_AVG_PAUSE\tBoolPC\tPhase Avg Pause:\t2\tPr\t-\n"
    "APP/A_PHASE/A_PHASE_RES\tSelPC\tPhase Res:\t2\tPr\t-\n"
    "APP/A_PHASE/P_CONNECT_ALG\tSelPC\tConnect Algorithm:\t2\tPr\t-\n"
    "APP/A_PHASE/A_MIN_AREA_SIZE\tNumPC\tMin Area Size:\t2\tPr\t-\n"
    "APP/A_PHASE/A_MAX_AREA_SIZE\tNumPC\tMax Area Size:\t2\tPr\t-\n"
    "APP/A_PHASE/A_PRE_CONNECT_FILTER\tNumPC\tPre-Connect Filter:\t2\tPr\t-\n"
    "APP/A_PHASE/A_CONNECT_NOISE_THRESH\tNumPC\tConnect Noise Threshold:\t2\tPr\t-\n"
    "APP/A_PHASE/A_CONNECT_TYPE\tSelPC\tConnection Type:\t2\tPr\t-\n"
    "APP/A_PHASE/A_CONNECT_ORDER\tSelPC\tConnection Order:\t2\tPr\t-\n"
    "APP/A_PHASE/A_CONNECT_SPIDER\tSelPC\tConnect Spider:\t2\tPr\t-\n"
    "APP/A_PHASE/A_DISCON_ACTION\tSelPC\tDiscon Action:\t2\tPr\t-\n"
    "APP/A_PHASE/A_DISCON_FILTER\tNumPC\tDiscon Filter:\t2\tPr\t-\n"
    "APP/A_PHASE/A_VIBRATION_CORRECTION\tSelPC\tVibration Correction:\t2\tPr\t-\n"
    "APP/A_PHASE/A_ILLUMINATION_FILE\tStrPC\tIllumination File: \t2\tPr\t-\n"
    "APP/A_PHASE/A_VIBRATION_GEN_ILLUM_PROFILE\tBoolPC\tGenerate Illumination Profile:\t2\tPr\t-\n"
    "APP/A_PHASE/A_REMOVE_TILT_BIAS\tBoolPC\tRemove Tilt Bias:\t2\tPr\t-\n"
    "APP/A_PHASE/A_REM_SURF_TYPE\tSurfPC\tRemoved:\t2\tPr\t-\n"
    "APP/A_PHASE/A_DATA_SIGN\tSelPC\tData Sign:\t2\tPr\t-\n"
    "APP/A_PHASE/A_PHASE_MOD_CORRECTION\tBoolPC\tPhase Mod Correction:\t0\tPr\t-\n";

// The interferometer and acquisition attributes of a microscope class outside diagnostic mode:
// the four extra wavelengths and bandwidths, the scan, two-wavelength and averaging records and
// the measured numbers as result cells. Built without an instrument, the class has the microscope
// calibrator, so the objective attribute is labelled "Objective:".
constexpr const char* kVexorAttributes =
    "APP/A_INTF\tMnuPC\tInterferometer\t2\tAr\t-\n"
    "APP/A_INTF/A_INSTRUMENT\tStrPC\tInstrument:\t2\tPr\t-\n"
    "APP/A_INTF/A_INSTRUMENT_NAME\tStrPC\tInstrument Name:\t2\tPr\t\"None\"\n"
    "APP/A_INTF/A_IMAGE_ZOOM\tStrPC\tImage Zoom:\t2\tPr\t-\n"
    "APP/A_INTF/A_INTF\tNumPC\tIntf Scale Factor:\t2\tPr\t-\n"
    "APP/A_INTF/A_WAVE_IN\tNumPC\tWavelength-In:\t2\tPr\t-\n"
    "APP/A_INTF/A_WAVE_IN_1\tNumPC\tWavelength-In 1:\t2\tPr\t-\n"
    "APP/A_INTF/A_SEC_WAVE_IN\tNumPC\tWavelength-In 2:\t2\tPr\t-\n"
    "APP/A_INTF/A_WAVE_IN_3\tNumPC\tWavelength-In 3:\t2\tPr\t-\n"
    "APP/A_INTF/A_WAVE_IN_4\tNumPC\tWavelength-In 4:\t2\tPr\t-\n"
    "APP/A_INTF/A_BAND_IN\tNumPC\tBandwidth-In:\t2\tPr\t-\n"
    "APP/A_INTF/A_BAND_IN_1\tNumPC\tBandwidth-In 1:\t2\tPr\t-\n"
    "APP/A_INTF/A_BAND_IN_2\tNumPC\tBandwidth-In 2:\t2\tPr\t-\n"
    "APP/A_INTF/A_BAND_IN_3\tNumPC\tBandwidth-In 3:\t2\tPr\t-\n"
    "APP/A_INTF/A_BAND_IN_4\tNumPC\tBandwidth-In 4:\t2\tPr\t-\n"
    "APP/A_INTF/A_OBJECTIVE\tStrPC\tObjective:\t2\tPr\t-\n"
    "APP/A_INTF/A_CAMERA_SIZE_X\tNumPC\tCamera Size X:\t2\tPr\t-\n"
    "APP/A_INTF/A_CAMERA_SIZE_Y\tNumPC\tCamera Size Y:\t2\tPr\t-\n"
    "APP/A_INTF/A_LATERAL_RES\tNumPC\tCamera Res:\t2\tPr\t-\n"
    "APP/A_INTF/A_CAMERA_GAIN\tSelPC\tCamera Gain:\t2\tPr\t-\n"
    "APP/A_INTF/A_MANUAL_SHUTTER\tNumPC\tManual Shutter:\t2\tPr\t-\n"
    "APP/A_INTF/A_OBL_FACTOR\tNumPC\tObliquity Factor:\t2\tPr\t-\n"
    "APP/A_CAPTURE\tMnuPC\tAcquisition\t2\tAr\t-\n"
    "APP/A_CAPTURE/A_ACQUIRE_MODE\tSelPC\tAcquisition Mode:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_SCAN_DESCR\tStrPC\tScan:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_SCAN_DIRECTION\tSelPC\tScan Direction:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_SCAN_LENGTH\tNumPC\tScan Length:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_PIFOC_COMP\tStrPC\tPifoc Comp:\t0\tPr\t-\n"
    "APP/A_CAPTURE/A_K0_MEAN\tNumPC\tK0 Mean:\t0\tPr\t-\n"
    "APP/A_CAPTURE/A_SCAN_RAMP_SLOPE\tNumDC\tScan Ramp Slope:\t4\tP\t-\n"
    "APP/A_CAPTURE/A_KEYPRESS_SHORTENS_SCAN\tBoolPC\tKeypress Shortens Scan:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_WAVELEN_SELECT\tStrPC\tWavelength Select:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_TWO_WAVELENGTH\tBoolPC\tTwo Wavelength:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_WAVELENGTH_FOLD\tBoolPC\tWavelength Fold:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_INTENS_AVG_CNT\tNumPC\tIntens Avgs:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_AGC\tBoolPC\tAGC:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_LIGHT_LEVEL\tNumDC\tLight Level:\t4\tP\t-\n"
    "APP/A_CAPTURE/A_LIGHT_LEVEL_PCT\tNumDC\tLight Level Pct:\t4\tP\t-\n"
    "APP/A_CAPTURE/A_LLC_DELAY\tNumPC\tLLC Delay:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_TARG_RANGE\tNumPC\tTarget Range:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_MAX_SAT_PTS\tNumPC\tMax Sat Pts:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_IGNORE_BRIGHT_PTS\tNumPC\tIgnore Bright Pts:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_DYN_LIGHT_LEVEL\tNumDC\tDynamic Light Level:\t4\tP\t-\n"
    "APP/A_CAPTURE/A_DYN_LIGHT_LEVEL_PCT\tNumDC\tDynamic Light Level Pct:\t4\tP\t-\n"
    "APP/A_CAPTURE/A_RAMP_CAL\tBoolPC\tPZT Cal:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_RAMP_GAIN\tNumDC\tPZT Gain:\t4\tP\t-\n"
    "APP/A_CAPTURE/A_MIN_MOD_PCT\tNumPC\tMin Mod (%):\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_MIN_MOD_CNT\tNumPC\tMin Mod Pts:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_REMOVE_FRINGES\tBoolPC\tRemove Fringes:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_REMOVE_FRINGES_MODE\tBoolPC\tRemove Fringes Mode:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_REMOVE_FRINGES_COUNT\tSelPC\tRemove Fringes Count:\t2\tPr\t-\n";

// The acquisition menu of the gauge, no instrument present: the scan cells, no light level, and
// its materials menu with the two sides' materials next among the application's menus.
constexpr const char* kGaugeCapture =
    "APP/P_CAPTURE\tMnuPC\tAcquisition\t2\tP\t-\n"
    "APP/P_CAPTURE/P_ACQUISITION_MODE\tSelPC\tAcquisition Mode:\t2\tPl\t None \n"
    "APP/P_CAPTURE/P_SCAN_TYPE\tSelPC\tScan Type:\t2\tPl\tNone\n"
    "APP/P_CAPTURE/P_SCAN_DIRECTION\tSelPC\tScan Direction:\t2\tPl\tUpward\n"
    "APP/P_CAPTURE/P_SCAN_LENGTH\tSelPC\tScan Length:\t2\tPl\tNone\n"
    "APP/P_CAPTURE/P_KEYPRESS_SHORTENS_SCAN\tBoolPC\tKeypress Shortens Scan:\t2\tP\tYes\n"
    "APP/P_CAPTURE/P_EXT_SCAN_LEN\tNumPC\tExtended Scan Length:\t2\tP\t1000\n"
    "APP/P_CAPTURE/P_DISCR_MODE\tSelPC\tDiscr Mode:\t2\tP\tNormal\n"
    "APP/P_CAPTURE/P_HARDWARE_ACQUIRE\tBoolPC\tHardware Acquire:\t2\tP\tNo\n"
    "APP/P_CAPTURE/P_CAMERA_INTEG\tNumPC\tCamera Integ:\t0\tP\t-1\n"
    "APP/P_CAPTURE/P_MIN_MOD_PCT\tNumPC\tMin Mod (%):\t2\tP\t15.000\n"
    "APP/P_CAPTURE/P_MIN_MOD_CNT\tNumPC\tMin Mod Pts:\t2\tP\t50\n"
    "APP/P_CAPTURE/P_REMOVE_FRINGES\tBoolPC\tRemove Fringes:\t2\tP\tNo\n"
    "APP/P_CAPTURE/P_REMOVE_FRINGES_MODE\tBoolPC\tRemove Fringes Mode:\t2\tP\tNo\n"
    "APP/P_CAPTURE/P_REMOVE_FRINGES_COUNT\tSelPC\tRemove Fringes Count:\t2\tP\t8\n"
    "APP/P_CAPTURE/P_AUTO_DATA_FILL\tBoolPC\tAuto Data Fill:\t0\tP\tYes\n"
    "APP/P_CAPTURE/P_CHECK_DIFF_DISK_SPEED\tBoolPC\tCheck Diff Disk Speed:\t0\tP\tYes\n"
    "APP/P_MATERIALS\tMnuPC\tMaterials\t2\tP\t-\n"
    "APP/P_MATERIALS/P_MATERIAL_A\tSelPC\tMaterial A:\t2\tPl\tNone\n"
    "APP/P_MATERIALS/P_MATERIAL_A_N\tNumPC\tMaterial A n:\t2\tPnl\t?\n"
    "APP/P_MATERIALS/P_MATERIAL_A_K\tNumPC\tMaterial A k:\t2\tPnl\t?\n"
    "APP/P_MATERIALS/P_MATERIAL_A_PCOR\tNumPC\tMaterial A PCOR:\t2\tPnl\t-\n"
    "APP/P_MATERIALS/P_MATERIAL_A_DISPER\tNumPC\tMaterial A Disper:\t2\tPnl\t0.000000\n"
    "APP/P_MATERIALS/P_MATERIAL_B\tSelPC\tMaterial B:\t2\tPl\tNone\n"
    "APP/P_MATERIALS/P_MATERIAL_B_N\tNumPC\tMaterial B n:\t2\tPnl\t?\n"
    "APP/P_MATERIALS/P_MATERIAL_B_K\tNumPC\tMaterial B k:\t2\tPnl\t?\n"
    "APP/P_MATERIALS/P_MATERIAL_B_PCOR\tNumPC\tMaterial B PCOR:\t2\tPnl\t-\n"
    "APP/P_MATERIALS/P_MATERIAL_B_DISPER\tNumPC\tMaterial B Disper:\t2\tPnl\t0.000000\n";

// The acquisition menus of the multi-surface family: light level and phase-shifter calibration
// without intensity averaging, less the three cells its cavities do not use; the disk-speed check
// offered in both modes.
constexpr const char* kMultiSurfaceCapture =
    "APP/P_CAPTURE\tMnuPC\tAcquisition\t2\tP\t-\n"
    "APP/P_CAPTURE/P_ACQUISITION_MODE\tSelPC\tAcquisition Mode:\t2\tPl\t None \n"
    "APP/P_CAPTURE/P_AGC\tBoolPC\tAGC:\t2\tP\tYes\n"
    "APP/P_CAPTURE/P_AGC_MODE\tSelPC\tAGC Mode:\t2\tPl\tNormal Reflectivity\n"
    "APP/P_CAPTURE/P_HARDWARE_ACQUIRE\tBoolPC\tHardware Acquire:\t2\tP\tNo\n"
    "APP/P_CAPTURE/P_CAMERA_INTEG\tNumPC\tCamera Integ:\t0\tP\t-1\n"
    "APP/P_CAPTURE/P_LIGHT_LEVEL\tNumPC\tLight Level:\t2\tPl\t50\n"
    "APP/P_CAPTURE/P_LIGHT_LEVEL_PCT\tNumPC\tLight Level Pct:\t2\tPl\t80.4\n"
    "APP/P_CAPTURE/P_LLC_DELAY\tNumPC\tLLC Delay:\t2\tP\t0.0\n"
    "APP/P_CAPTURE/P_TARG_RANGE\tNumPC\tTarget Range:\t2\tP\t0.20\n"
    "APP/P_CAPTURE/P_MAX_SAT_PTS\tNumPC\tMax Sat Pts:\t2\tP\t4\n"
    "APP/P_CAPTURE/P_IGNORE_BRIGHT_PTS\tNumPC\tIgnore Bright Pts:\t2\tP\t0\n"
    "APP/P_CAPTURE/P_DYN_LIGHT_LEVEL\tNumPC\tDynamic Light Level:\t2\tPl\t50\n"
    "APP/P_CAPTURE/P_DYN_LIGHT_LEVEL_PCT\tNumPC\tDynamic Light Level Pct:\t2\tPl\t80.4\n"
    "APP/P_CAPTURE/P_RAMP_CAL\tBoolPC\tPZT Cal:\t2\tP\tYes\n"
    "APP/P_CAPTURE/P_RAMP_GAIN\tNumPC\tPZT Gain:\t2\tPn\t0\n"
    "APP/P_CAPTURE/P_RAMP_SCALE\tNumPC\tPZT Scale Factor:\t2\tPl\t1.000\n"
    "APP/P_CAPTURE/P_MIN_MOD_PCT\tNumPC\tMin Mod (%):\t2\tP\t15.000\n"
    "APP/P_CAPTURE/P_MIN_MOD_CNT\tNumPC\tMin Mod Pts:\t2\tP\t50\n"
    "APP/P_CAPTURE/P_REMOVE_FRINGES\tBoolPC\tRemove Fringes:\t2\tP\tNo\n"
    "APP/P_CAPTURE/P_REMOVE_FRINGES_COUNT\tSelPC\tRemove Fringes Count:\t2\tP\t8\n"
    "APP/P_CAPTURE/P_AUTO_DATA_FILL\tBoolPC\tAuto Data Fill:\t0\tP\tYes\n"
    "APP/P_CAPTURE/P_CHECK_DIFF_DISK_SPEED\tBoolPC\tCheck Diff Disk Speed:\t2\tP\tYes\n"
    "APP/A_CAPTURE\tMnuPC\tAcquisition\t2\tAr\t-\n"
    "APP/A_CAPTURE/A_ACQUIRE_MODE\tSelPC\tAcquisition Mode:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_AGC\tBoolPC\tAGC:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_LIGHT_LEVEL\tNumDC\tLight Level:\t4\tP\t-\n"
    "APP/A_CAPTURE/A_LIGHT_LEVEL_PCT\tNumDC\tLight Level Pct:\t4\tP\t-\n"
    "APP/A_CAPTURE/A_LLC_DELAY\tNumPC\tLLC Delay:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_TARG_RANGE\tNumPC\tTarget Range:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_MAX_SAT_PTS\tNumPC\tMax Sat Pts:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_IGNORE_BRIGHT_PTS\tNumPC\tIgnore Bright Pts:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_DYN_LIGHT_LEVEL\tNumDC\tDynamic Light Level:\t4\tP\t-\n"
    "APP/A_CAPTURE/A_DYN_LIGHT_LEVEL_PCT\tNumDC\tDynamic Light Level Pct:\t4\tP\t-\n"
    "APP/A_CAPTURE/A_RAMP_CAL\tBoolPC\tPZT Cal:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_RAMP_GAIN\tNumDC\tPZT Gain:\t4\tP\t-\n"
    "APP/A_CAPTURE/A_MIN_MOD_PCT\tNumPC\tMin Mod (%):\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_MIN_MOD_CNT\tNumPC\tMin Mod Pts:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_REMOVE_FRINGES\tBoolPC\tRemove Fringes:\t2\tPr\t-\n"
    "APP/A_CAPTURE/A_REMOVE_FRINGES_COUNT\tSelPC\tRemove Fringes Count:\t2\tPr\t-\n";

// Every row is checked in both modes against one listing. The menus wanted are filtered out of a
// dump of the whole application, and the expected text is patched for diagnostic mode, so a new
// class needs one listing and the names of the cells that mode adds.
TEST(AppNew, MenusOfFiveClassesEqualTheTranscribedListings) {
  Options options;
  // class, menus, listing outside diagnostic mode, cells offered only in diagnostic mode there.
  struct Case {
    const char* cls;
    // These names just select lines; they do not order them. The lines come in the order of the
    // tree, so the listing must follow the tree even when the names here are written in another
    // order.
    std::vector<std::string> menus;
    const char* expected;
    // Idents, without a path, whose menu key is 0 in the listing and 2 in diagnostic mode. A cell
    // that stays at 0 in both modes, such as A_K0_MEAN in the microscope listing, must not be
    // named here.
    std::vector<std::string> offeredInDiagnostics;
  } cases[] = {
      {"App", {"P_INTF", "P_PHASE", "P_SYS_ERR", "P_CFR", "A_INTF", "A_CAPTURE", "A_PHASE", "A_SYS_ERR", "A_CFR"},
       kClearMenus, {"P_PHASE_MOD_CORRECTION", "A_PHASE_MOD_CORRECTION"}},
      {"OrvaneApp", {"P_INTF", "P_PHASE", "A_INTF", "A_PHASE"}, kOrvaneMenus,
       {"P_PHASE_MOD_CORRECTION", "A_PHASE_MOD_CORRECTION"}},
      {"VexorApp", {"A_INTF", "A_CAPTURE"}, kVexorAttributes, {"A_PIFOC_COMP"}},
      {"FTPApp", {"P_CAPTURE", "P_MATERIALS"}, kGaugeCapture,
       {"P_CAMERA_INTEG", "P_AUTO_DATA_FILL", "P_CHECK_DIFF_DISK_SPEED"}},
      {"KVLApp", {"P_CAPTURE", "A_CAPTURE"}, kMultiSurfaceCapture, {"P_CAMERA_INTEG", "P_AUTO_DATA_FILL"}},
  };
  for (const Case& c : cases) {
    // The setting is assigned before each build, and a new application is made for each mode. The
    // menus of one that already exists are not expected to change.
    for (int diag : {0, 1}) {
      startupSettings.diagnosticsEnabled = diag;
      App* app = build(c.cls);
      ASSERT_NE(app, nullptr);
      // The lines of those menus, in the order the tree holds them.
      const std::string all = cell_tree_dump(app);
      // Collects the wanted lines of the dump. The views made in the loop point into the dump
      // text, which is why that text is kept in a variable that outlives them.
      std::string seen;
      for (size_t at = 0; at < all.size();) {
        // A last line without a newline gives npos here, and the end of the text is used instead.
        // Otherwise the end lies one past the newline, so that the copied line keeps it and the
        // pieces can be joined as they are.
        const size_t next = all.find('\n', at);
        const size_t end = next == std::string::npos ? all.size() : next + 1;
        const std::string_view line(all.data() + at, end - at);
        // The position moves on before the tests that can skip a line. If it moved at the foot of
        // the loop, the first skipped line would be read for ever.
        at = end;
        // Drops lines that are not below the application itself, such as its own line. After this
        // check the line is known to have at least four characters, which the substr calls below
        // rely on.
        if (line.substr(0, 4) != "APP/") continue;
        // The name of the top menu is what stands between "APP/" and the next slash, tab or
        // newline. Both "APP/P_INTF\tMnuPC" and "APP/P_INTF/P_WAVE_IN\tNumPC" give P_INTF, so a
        // menu's own line is kept with those of its cells. Whole names are compared below, so
        // P_PHASE does not also take P_PHASE_CORRECTION.
        const std::string_view top = line.substr(4, line.find_first_of("/\t\n", 4) - 4);
        // The multi-surface family's own cells in these menus have their own listing.
        const std::string_view path = line.substr(0, line.find('\t'));
        // The search runs over the path and not the label. Each text starts with a slash, so it
        // matches where an ident begins, and the ones ending in an underscore stand for a whole
        // group of idents.
        bool familyOwn = false;
        for (const char* own : {"/P_MIN_MOD_MODE", "/A_MIN_MOD_MODE", "/P_FTPSI_", "/A_FTPSI_", "/P_MONITOR_PHASE",
                                "/A_MONITOR_PHASE", "/P_INTENS_CORRECTION", "/A_INTENS_CORRECTION"})
          familyOwn = familyOwn || path.find(own) != std::string_view::npos;
        // Such lines are dropped for the KVL classes alone. If another class showed one of them in
        // a menu under test, the line would stay in the text and the comparison would fail.
        if (familyOwn && std::strncmp(c.cls, "KVL", 3) == 0) continue;
        if (std::find(c.menus.begin(), c.menus.end(), top) != c.menus.end()) seen += line;
      }
      // The listings end with a newline, but a wanted line may be the last of the dump and have
      // none. Adding it here keeps that from counting as a difference.
      if (!seen.empty() && seen.back() != '\n') seen += '\n';
      std::string expected = c.expected;
      for (const std::string& ident : c.offeredInDiagnostics) {
        // Finds the tab after the cell class. For A_PIFOC_COMP the inner search hits the slash
        // before the ident; adding the ident's length and 2 for the slash and the tab lands on the
        // S of StrPC, and the next tab is the one wanted. The slash and tab in the search text
        // keep a longer ident with the same beginning or ending from matching.
        const size_t at = expected.find("\t", expected.find("/" + ident + "\t") + ident.size() + 2);
        // From the tab after the class name the next tab ends the label, and the character after
        // that is the menu key. In "StrPC\tPifoc Comp:\t0" it is the 0 that becomes 2. The
        // replacement is one character for one, so positions elsewhere in the text stay as they
        // are.
        if (diag) expected[expected.find('\t', at + 1) + 1] = '2';
      }
      EXPECT_EQ(seen, expected) << c.cls << " diagnostics " << diag;
      app->free();
    }
  }
}

// OrvaneApp serves as the control: it has the four cells, so a path that was misspelt or renamed
// would fail there instead of passing as a dropped cell in the KVL classes.
TEST(AppNew, TheMultiSurfaceFamilyDropsTheAcquisitionCellsItsCavitiesDoNotUse) {
  Options options;
  const char* dropped[] = {"APP/P_CAPTURE/P_DISCR_MODE", "APP/P_CAPTURE/P_LIGHT_LEVEL_RANGE",
                           "APP/P_CAPTURE/P_REMOVE_FRINGES_MODE", "APP/A_CAPTURE/A_REMOVE_FRINGES_MODE"};
  for (const char* cls : {"KVLApp", "KVLTwoSurfApp", "OrvaneApp"}) {
    App* app = build(cls);
    ASSERT_NE(app, nullptr);
    const bool multiSurface = std::strncmp(cls, "KVL", 3) == 0;
    // One comparison covers both directions. The lookup must give null for the KVL classes and a
    // cell for OrvaneApp; the path is in the message because four of them are checked per class.
    for (const char* path : dropped) EXPECT_EQ(app->lookupCell(path) == nullptr, multiSurface) << cls << " " << path;
    // Their neighbours stay, in order.
    EXPECT_NE(app->lookupCell("APP/P_CAPTURE/P_LIGHT_LEVEL"), nullptr) << cls;
    EXPECT_NE(app->lookupCell("APP/A_CAPTURE/A_REMOVE_FRINGES_COUNT"), nullptr) << cls;
    app->free();
  }
}

TEST(AppNew, MiscellaneousMenusEqualTheTranscribedListing) {
  Options options;
  for (int diag : {0, 1}) {
    startupSettings.diagnosticsEnabled = diag;
    App* app = build("App");
    ASSERT_NE(app, nullptr);
    // A fresh copy for each mode, since the patch below changes it in place.
    std::string want = kClearMisc;
    // Each text ends with the menu key 0. It is replaced by the same text less its last character
    // plus "2", so "Vector Motion:\t0" turns into "Vector Motion:\t2" and the rest of the listing
    // keeps its length.
    if (diag)
      for (const char* hidden : {"Load SWLI Parm File:\t0", "Vector Motion:\t0"})
        want.replace(want.find(hidden), std::strlen(hidden), std::string(hidden, std::strlen(hidden) - 1) + "2");
    // One dump of the tree serves both menus. The parts are joined with the parameters first and
    // the attributes second, the order in which the listing holds them.
    const std::string all = cell_tree_dump(app);
    EXPECT_EQ(dump_under(all, "APP/P_MISC") + dump_under(all, "APP/A_MISC"), want) << diag;
    app->free();
  }
}

TEST(AppNew, MiscellaneousStageCellsResultsAndRatioConverter) {
  Options options;
  // The classes differ in what they have: App has neither stages nor patterns, OrvaneApp, VexorApp
  // and AsphereApp have both, and FTPApp and KVLTwoSurfApp have stages without patterns. Together
  // they reach each outcome of the conditions below.
  for (const char* cls : {"App", "OrvaneApp", "VexorApp", "FTPApp", "KVLTwoSurfApp", "AsphereApp"}) {
    App* app = build(cls);
    ASSERT_NE(app, nullptr) << cls;
    // The expectations are derived from the features record that the application itself carries,
    // so this test checks that cells and flags agree. Which class has which flag is checked in a
    // table of its own further down.
    const appFeatures* f = app->appFeaturesPtr();
    // Stage cells need the stages; with a stage pattern the units are the pattern's.
    EXPECT_EQ(app->cellWithIdent("P_STAGE_POV") != nullptr, f->stageControlFeature != 0) << cls;
    EXPECT_EQ(app->cellWithIdent("P_STAGE_READOUT") != nullptr, f->stageControlFeature != 0) << cls;
    // The unit choice needs the stages and also the absence of the pattern feature. FTPApp
    // therefore has this cell, while OrvaneApp, with both flags set, shows the pattern list
    // instead.
    EXPECT_EQ(app->cellWithIdent("P_STAGE_UNITS") != nullptr, f->stageControlFeature && !f->patternFeature) << cls;
    EXPECT_EQ(app->cellWithIdent("P_SC_PATTERN_LIST") != nullptr, f->patternFeature != 0) << cls;
    // The two result attributes: no data requested when a dependent is added, a limit of 1 and
    // the three counting statistics on the verdict.
    auto* passFail = static_cast<NumDC*>(app->lookupCell("APP/A_MISC/A_PASS_FAIL"));
    // The casts in this block are static, so the checks for null are what stops the test before a
    // missing cell is used. The listing of the same menu shows this attribute to be a NumDC.
    ASSERT_NE(passFail, nullptr) << cls;
    EXPECT_EQ(passFail->updateMode(), 2);
    ASSERT_NE(passFail->limitsMgr(), nullptr);
    EXPECT_EQ(passFail->limitsMgr()->loLimit(), 1);
    // The statistics come back as an untyped pointer to an array with one entry for each index
    // below kStatCount. The loop compares every entry, so a statistic switched on beyond the three
    // counting ones fails as well as one of the three being off.
    auto* stats = static_cast<statDescr*>(passFail->multiMemStats());
    for (int s = 0; s < kStatCount; ++s)
      EXPECT_EQ(stats[s].enabled != 0, s == kStatNValid || s == kStatPassed || s == kStatFailed) << cls << " " << s;
    // The limits are checked over the results collection: the result cells of the tree and of
    // its data cells' attributes, each once.
    rt::OrdCltn* results = app->resultsCltn();
    // This collection belongs to the application and is not freed here, unlike the one made two
    // statements below, which is the test's own.
    ASSERT_NE(results, nullptr) << cls;
    EXPECT_TRUE(results->contains(passFail)) << cls;
    // Holds the cells that the application adds from its tree. It serves just as a reference for
    // telling results of the tree from results that came from elsewhere.
    auto* tree = rt::make<rt::OrdCltn>();
    app->addAllToCltn(tree);
    // Counts results that are not in the tree collection. It must end above 0: if the attributes
    // of the data cells were left out of the results, the verdict check above would still pass and
    // this count alone would show it.
    size_t fromAttributes = 0;
    for (uint32_t i = 0; i < results->size(); ++i) {
      rt::Object* r = results->at(int(i));
      EXPECT_TRUE(r->respondsTo(rt::sel<"accumulate::">));
      // The position found for an object must be the one it was read from. An object listed at 3
      // and again at 7 would be found at the same place both times, and so one of the two
      // comparisons would fail.
      EXPECT_EQ(results->offsetOf(r), int(i)) << "listed once";
      fromAttributes += !tree->contains(r);
    }
    // Frees the collection after its last use in the loop. The application and the cells are still
    // needed below.
    tree->free();
    EXPECT_GT(fromAttributes, 0u) << cls << ": the data cells' result attributes";
    auto* id = static_cast<NumDC*>(app->lookupCell("APP/A_MISC/A_MEASUREMENT_ID"));
    ASSERT_NE(id, nullptr);
    // The measurement number is a NumDC like the verdict next to it in the menu, but it is an
    // identification and has no limits to hold. Its missing limits manager is the counterpart of
    // the check on the verdict above.
    EXPECT_EQ(id->limitsMgr(), nullptr);
    // Heights over the recorded part thickness: the converter divides by it.
    rt::Object* ratio = app->units().phomHtRatioUnitsConverter();
    ASSERT_NE(ratio, nullptr) << cls;
    EXPECT_STREQ(ratio->name(), "HtRatioUnCvtr");
    app->free();
  }
}

// The miscellaneous numbers' bounds, units and display, and the capacity of every text.
TEST(AppNew, MiscellaneousCellsHoldTheirBoundsAndCapacities) {
  Options options;
  // Stands for an end without a bound in the table. Those cells report HUGE_VAL, or its negative,
  // from minNumber and maxNumber, so such bounds can be compared exactly like the others.
  const double inf = HUGE_VAL;
  // VexorApp has the stage, pattern and stitch features, so the pattern list, the stage readout
  // and the stitch texts looked up below exist in this one application.
  App* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  const struct {
    const char* ident;
    // The value is what the cell holds straight after construction. It is kept in the unit given
    // by the code next to it: the path length of 0.005 under code 15 is what the menu listing
    // shows as 0.01, rounded to two decimals.
    double value, lo, hi;
    int units, width, prec;  // -1: not checked
  } nums[] = {
      {"P_F_NUMBER", 0, 0, inf, 0, 7, 3},           {"P_EXIT_PUPIL_DIAM", 0, 0, inf, 15, -1, -1},
      {"P_REFRACTIVE_INDEX", 1, 0, inf, 0, 8, 6},   {"P_PART_THICKNESS", 0, 0, inf, 15, -1, -1},
      {"P_INTF_PATH_LENGTH", 0.005, 0.0035, 10, 15, -1, -1}, {"P_STEP_TRIM", 0, 0, inf, 15, -1, -1},
      {"P_MEASUREMENT_ID", 0, 0, 99999999, 0, 8, 0},
  };
  for (const auto& n : nums) {
    // Looked up by the full path. An ident alone could also reach a cell of the same name
    // elsewhere in the application.
    auto* c = static_cast<NumPC*>(app->lookupCell((std::string("APP/P_MISC/") + n.ident).c_str()));
    ASSERT_NE(c, nullptr) << n.ident;
    EXPECT_EQ(c->number(), n.value) << n.ident;
    EXPECT_EQ(c->minNumber(), n.lo) << n.ident;
    EXPECT_EQ(c->maxNumber(), n.hi) << n.ident;
    EXPECT_EQ(c->internalUnits(), n.units) << n.ident;
    // The -1 entries skip the check, which is done for the cells that carry a converter. Their
    // display follows other rules than the fixed widths of the plain numbers in this table.
    if (n.width >= 0) {
      EXPECT_EQ(c->defaultWidth(), n.width) << n.ident;
    }
    if (n.prec >= 0) {
      EXPECT_EQ(c->defaultPrec(), n.prec) << n.ident;
    }
  }
  // The attributes that have a width and precision of their own. The first two repeat the formats
  // of their parameters above, 7.3 and 8.6, so a change to one side has to be made on the other.
  for (const auto& [ident, width, prec] : {std::tuple{"A_F_NUMBER", 7, 3}, std::tuple{"A_REFRACTIVE_INDEX", 8, 6},
                                           std::tuple{"A_ALIGNMENT_ERR", 5, 2}}) {
    auto* c = static_cast<NumPC*>(app->lookupCell((std::string("APP/A_MISC/") + ident).c_str()));
    ASSERT_NE(c, nullptr) << ident;
    EXPECT_EQ(c->defaultWidth(), width) << ident;
    EXPECT_EQ(c->defaultPrec(), prec) << ident;
  }
  const struct {
    const char* path;
    // Capacity is the longest text that the cell stores, width what it shows. They mostly agree
    // here, but the two file attributes hold 260 characters and show 20, so neither number can be
    // derived from the other.
    int capacity, width;
  } texts[] = {
      {"P_MISC/P_PART_LOT_NUM", 39, 39}, {"P_MISC/P_PART_NAME", 39, 39},        {"P_MISC/P_PART_SER_NUM", 39, 39},
      {"P_MISC/P_OPER_ID", 15, 15},      {"P_MISC/P_COMMENT", 81, 81},          {"P_MISC/P_SC_PATTERN_LIST", 60, 60},
      {"P_MISC/P_GRR_OUTPUT_FILE", 27, 27}, {"P_MISC/P_LOAD_SWLI_PARM_FILE", 20, 20},
      {"A_MISC/A_PART_LOT_NUM", 39, 39}, {"A_MISC/A_OPER_ID", 15, 15},          {"A_MISC/A_COMMENT", 81, 81},
      {"A_MISC/A_STATUS", 80, 80},       {"A_MISC/A_DATA_FILE", 260, 20},      {"A_MISC/A_SETTINGS_FILE", 260, 20},
      {"A_MISC/A_LIMITS_STATUS", 80, 80},
      // The stitch menus' texts, in the same application.
      {"P_STITCH/P_STITCH_SEQ_FILE", 20, 20}, {"P_STITCH/P_PSTITCH_FILE", 20, 20}, {"P_STITCH/P_STCH_MASK_FILE", 20, 20},
      {"A_STITCH/A_STITCH_NUM", 12, 12},
  };
  for (const auto& t : texts) {
    // The cast goes to StrPC although the menus list some of these as SerNumPC or FNamePC. Just
    // the length and width that those classes share with StrPC are read.
    auto* c = static_cast<StrPC*>(app->lookupCell((std::string("APP/") + t.path).c_str()));
    ASSERT_NE(c, nullptr) << t.path;
    EXPECT_EQ(c->maxLen(), t.capacity) << t.path;
    EXPECT_EQ(c->defaultWidth(), t.width) << t.path;
  }
  auto* id = static_cast<NumDC*>(app->lookupCell("APP/A_MISC/A_MEASUREMENT_ID"));
  EXPECT_EQ(id->defaultWidth(), 8);
  EXPECT_EQ(id->defaultPrec(), 0);
  auto* passFail = static_cast<NumDC*>(app->lookupCell("APP/A_MISC/A_PASS_FAIL"));
  EXPECT_EQ(passFail->defaultWidth(), 2);
  EXPECT_EQ(passFail->defaultPrec(), 0);
  EXPECT_EQ(static_cast<SelPC*>(app->lookupCell("APP/P_MISC/P_STAGE_READOUT"))->selectionKey(), 1);
  app->free();
}

TEST(AppNew, MiscellaneousCellsReachTheStagesAndTheStepTrim) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  // The manager is reached through the application's stage record and cast to its real type. It
  // must exist before the cells are used, because the assertions below watch how a selection in a
  // cell arrives in it.
  auto* sc = static_cast<SCMgr*>(app->stage().controlMgr);
  ASSERT_NE(sc, nullptr);
  // Both values are read before a selection is made. Each is then switched to its opposite, so
  // that a manager that did not react could not pass by holding the expected value already.
  EXPECT_EQ(sc->pov(), 0);
  EXPECT_EQ(sc->readoutMode(), 1);
  static_cast<SelPC*>(app->cellWithIdent("P_STAGE_POV"))->selectionKey(1);
  static_cast<SelPC*>(app->cellWithIdent("P_STAGE_READOUT"))->selectionKey(0);
  EXPECT_EQ(sc->pov(), 1);
  EXPECT_EQ(sc->readoutMode(), 0);
  // The selectors must give the very cells of the menus, so object identity is compared and not
  // the value. A second cell with the same content would not do, as a change in the menu would not
  // reach it.
  EXPECT_EQ(app->perform(rt::sel<"stagePovPC">).as<rt::Object>(), app->cellWithIdent("P_STAGE_POV"));
  EXPECT_EQ(app->perform(rt::sel<"lotNumPC">).as<rt::Object>(), app->lookupCell("APP/P_MISC/P_PART_LOT_NUM"));
  EXPECT_EQ(app->perform(rt::sel<"partSerNumPC">).as<rt::Object>(), app->lookupCell("APP/P_MISC/P_PART_SER_NUM"));
  EXPECT_EQ(app->perform(rt::sel<"measurementIdPC">).as<rt::Object>(), app->lookupCell("APP/P_MISC/P_MEASUREMENT_ID"));
  // Asking for the step trim records it.
  static_cast<NumPC*>(app->lookupCell("APP/P_MISC/P_STEP_TRIM"))->number(2.5e-6);
  // The question itself has a side effect, so it must come before the attribute is read. It
  // returns the 2.5e-6 of the parameter cell and also stores it in A_STEP_TRIM, which has no value
  // after construction.
  EXPECT_DOUBLE_EQ(app->perform(rt::sel<"stepTrim">).dbl(), 2.5e-6);
  EXPECT_DOUBLE_EQ(static_cast<NumPC*>(app->lookupCell("APP/A_MISC/A_STEP_TRIM"))->number(), 2.5e-6);
  // Before construction ends the reactions are off: the stage manager keeps its choice.
  app->cellUpdatesEnabled(0);
  static_cast<SelPC*>(app->cellWithIdent("P_STAGE_POV"))->selectionKey(0);
  EXPECT_EQ(sc->pov(), 1);
  app->free();
}

// The plain interferometer application: its label after the whole construction, the nulling
// manager on its stage manager and no radius manager, the system-error records there before any
// file was read; a member of the family gets the same records under the label of its own, which
// wins over the family's.
TEST(AppNew, TheInterferometerApplicationNamesItselfAndHoldsItsSystemErrorRecords) {
  Options options;
  // ThreeFlatApp stands for a member that has its own label and carries neither the nulling nor
  // the stage feature. The same loop shows that its system-error records do not depend on those.
  for (const auto& [cls, label] : {std::pair<const char*, const char*>{"OrvaneApp", "RQI Application"},
                                   {"ThreeFlatApp", "Three Flat Application"}}) {
    SCOPED_TRACE(cls);
    App* app = build(cls);
    ASSERT_NE(app, nullptr);
    EXPECT_STREQ(app->labelSTR(), label);
    EXPECT_STREQ(app->identSTR(), "APP");
    // The record itself must exist while its matrix is still null. Code that asks for the map can
    // therefore use the pointer at once, but has to look at the matrix to know whether an error
    // file was read.
    auto* map = static_cast<datamat*>(app->perform(rt::sel<"sysErrMatPtr">).ptr());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->matrix, nullptr) << "no file read yet";
    // The selector and the C++ accessor must lead to one record. If each had its own, a file read
    // through one would not be seen through the other.
    EXPECT_EQ(app->perform(rt::sel<"sysErrAttrPtr">).ptr(), app->sysErrAttrPtr());
    EXPECT_NE(app->sysErrAttrPtr(), nullptr);
    app->free();
  }
  App* rqi = build("OrvaneApp");
  ASSERT_NE(rqi, nullptr);
  ASSERT_NE(rqi->autoNullMgr(), nullptr);
  EXPECT_STREQ(rqi->autoNullMgr()->name(), "AutoNullMgr");
  // The nulling manager must work with the application's own stage manager. A manager of its own
  // would leave the two disagreeing about the stages.
  EXPECT_EQ(rqi->autoNullMgr()->perform(rt::sel<"stageControlMgr">).obj(), rqi->stage().controlMgr);
  EXPECT_EQ(rqi->radCrvMgr(), nullptr) << "a plain interferometer application measures no radius";
  rqi->free();
  // The class with every feature clear is labelled with its bare name, in contrast to the label
  // that the interferometer family sets.
  App* plain = build("App");
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain->labelSTR(), "App");
  plain->free();
}

TEST(AppNew, ClassesCarryTheirFamilyAndUnitSystems) {
  Options options;
  // class, system type, lateral, linear, height, angle, slope, volume; then cells that must exist
  // and must not.
  struct Case {
    // Six unit-system keys, one per quantity in the order of the table of cells below. A key of 0
    // stands for no selection and is not a key that a cell offers.
    const char* cls;
    int type;
    int units[6];
    // Idents separated by spaces, split by a string stream further down. A list written over
    // several literals needs a space at each join, or two idents run together into one that no
    // application has.
    const char* present;
    const char* absent;
  } cases[] = {
      {"OrvaneApp", 1, {2, 2, 3, 4, 3, 2},
       "P_AUTO_SEQ P_MANIPULATE P_SCRIPT P_RING_SPOT_TOGGLE A_COHERENCE_MODE P_ENVIRONMENTAL P_INDEX_AIR P_MASKS_DIR "
       "P_FIDUCIALS_FILE",
       "P_SEC_WAVE_IN P_SCAN_DIRECTION P_ANTI_VIBRATION_MNU"},
      {"VexorApp", 2, {2, 2, 2, 4, 2, 2}, "P_SEC_WAVE_IN P_WAVE_IN_1 P_BAND_IN_4 A_SEC_WAVE_IN P_SCAN_DIRECTION "
       "P_ANTI_VIBRATION_MNU A_FILMS_ANTI_VIBRATION_CAL_FILE_NAME P_AUTO_SEQ_SCAN_LENGTHS",
       "P_WAVE_IN_2 A_COHERENCE_MODE P_RING_SPOT_TOGGLE"},
      {"FTPApp", 16, {2, 2, 2, 4, 2, 2}, "P_AUTO_SEQ P_SCRIPT P_EXT_SCAN_LEN", "P_TARG_RANGE P_MANIPULATE P_AGC"},
      {"KVLTwoSurfApp", 19, {2, 2, 3, 4, 3, 2}, "P_MANIPULATE P_RING_SPOT_TOGGLE", "A_COHERENCE_MODE"},
      {"AsphereApp", 4, {2, 2, 3, 4, 3, 2}, "A_COHERENCE_MODE", "P_SEC_WAVE_IN"},
      {"App", 0, {0, 0, 0, 0, 0, 0}, "P_CUSTOM P_UNITS P_MOUSE P_SYS_ERR P_CFR A_SYS_ERR A_CFR P_MASKS P_FIDUCIALS",
       "P_AUTO_SEQ P_MANIPULATE P_SCRIPT P_ANTI_VIBRATION_MNU P_AGC P_ENVIRONMENTAL P_INDEX_AIR"},
  };
  // This table, the units of a case and the offered entries share one index: lateral, linear,
  // height, angle, slope, volume. A quantity that is added or moved has to change in the three
  // places alike.
  const char* unitCells[6] = {"P_LT_UNIT_SYS", "P_LN_UNIT_SYS", "P_HT_UNIT_SYS",
                              "P_AN_UNIT_SYS", "P_SL_UNIT_SYS", "P_VO_UNIT_SYS"};
  // Each quantity's systems in the order offered, and whether it is a drop-down menu: only
  // lateral offers Camera, height no angle system, slope all five.
  using Entries = std::vector<std::pair<int32_t, std::string>>;
  const struct {
    Entries entries;
    int32_t dropDown;
  } offered[6] = {
      {{{2, "Metric"}, {1, "English"}, {6, "Camera"}}, 1},
      {{{2, "Metric"}, {1, "English"}}, 0},
      {{{2, "Metric"}, {1, "English"}, {3, "Optical"}}, 1},
      {{{4, "Degree"}, {5, "Radian"}}, 0},
      {{{4, "Degree"}, {5, "Radian"}, {2, "Metric"}, {1, "English"}, {3, "Optical"}}, 1},
      {{{2, "Metric"}, {1, "English"}}, 0},
  };
  for (const Case& c : cases) {
    App* app = build(c.cls);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->systemType(), c.type) << c.cls;
    for (int i = 0; i < 6; ++i) {
      auto* s = static_cast<SelPC*>(app->cellWithIdent(unitCells[i]));
      ASSERT_NE(s, nullptr) << c.cls << " " << unitCells[i];
      // OrvaneApp has key 3 at index 2, so its height cell must be on Optical. App has 0
      // throughout, which is turned into -1 here, the key that a cell reports when nothing is
      // selected.
      EXPECT_EQ(s->selectionKey(), c.units[i] ? c.units[i] : -1) << c.cls << " " << unitCells[i];
      // The keys and labels are gathered in the order offered and compared as one list. That
      // checks the order and number of the choices along with their texts, for App as well, where
      // nothing is selected.
      Entries got;
      for (int32_t k = 0; k < s->nSelections(); ++k) got.emplace_back(s->keyAt(k), s->labelAt(k));
      EXPECT_EQ(got, offered[i].entries) << c.cls << " " << unitCells[i];
      EXPECT_EQ(s->dropDownMenu(), offered[i].dropDown) << c.cls << " " << unitCells[i];
    }
    std::istringstream present(c.present), absent(c.absent);
    for (std::string id; present >> id;) EXPECT_NE(app->cellWithIdent(id.c_str()), nullptr) << c.cls << " " << id;
    // Among the application's own cells: the data cells below it carry cells of these idents too.
    for (std::string id; absent >> id;) EXPECT_EQ(app->ownCell(id.c_str()), nullptr) << c.cls << " " << id;
    // Surface removal of the interferometer and multi-surface families is the bit-set cell.
    const char* surf = app->cellWithIdent("P_REM_SURF_TYPE")->name();
    // The conditional applies to the whole chain of comparisons: types 1, 4 and 19 expect SurfPC,
    // and types 2, 16 and 0 expect SurfSelPC. The message takes its class from the case, as the
    // cell's own ident is the same in both forms.
    EXPECT_STREQ(surf, c.type == 1 || c.type == 4 || c.type == 19 ? "SurfPC" : "SurfSelPC") << c.cls;
    // Nulling needs the stages.
    EXPECT_EQ(app->autoNullMgr() != nullptr, c.type == 1 || c.type == 4) << c.cls;
    app->free();
  }
}

// The interferometer family's unit of each quantity and system, as every member inherits it:
// metric lateral lengths in centimetres, optical heights in waves; App's own spatial-frequency and
// power-density answers stay, and the height-ratio unit is left unanswered.
TEST(AppNew, TheInterferometerFamilyAnswersItsDefaultUnits) {
  Options options;
  // The selector's name and the unit code it must answer. The names that end in UnitSystem give
  // the key of a system, as offered by the unit cells, and the others the code of a unit within
  // one.
  const std::pair<const char*, int32_t> units[] = {
      {"defaultLateralUnitSystem", 2},      {"defaultEnglishLateralUnits", 14}, {"defaultMetricLateralUnits", 12},
      {"defaultLinearUnitSystem", 2},       {"defaultEnglishLinearUnits", 16},  {"defaultMetricLinearUnits", 22},
      {"defaultHeightUnitSystem", 3},       {"defaultEnglishHeightUnits", 16},  {"defaultMetricHeightUnits", 17},
      {"defaultOpticalHeightUnits", 23},    {"defaultAngleUnitSystem", 4},      {"defaultDegreeAngleUnits", 33},
      {"defaultRadianAngleUnits", 35},      {"defaultSlopeUnitSystem", 3},      {"defaultDegreeSlopeUnits", 33},
      {"defaultRadianSlopeUnits", 35},      {"defaultEnglishSlopeUnits", 81},   {"defaultMetricSlopeUnits", 82},
      {"defaultOpticalSlopeUnits", 84},     {"defaultVolumeUnitSystem", 2},     {"defaultEnglishVolumeUnits", 66},
      {"defaultMetricVolumeUnits", 72},     {"defaultEnglishAreaUnits", 44},    {"defaultMetricAreaUnits", 42},
      {"defaultEnglishInvAreaUnits", 174},  {"defaultMetricInvAreaUnits", 172}, {"defaultDegreeInvAngleUnits", 192},
      {"defaultRadianInvAngleUnits", 195},  {"defaultFrequencyUnits", 1102},    {"defaultVoltageUnits", 1201},
      {"defaultEnglishSpatialFreqUnits", 120}, {"defaultMetricSpatialFreqUnits", 119},
      {"defaultMetricPowerDensityUnits", 303},
  };
  // TwoSphereApp has fewer features than OrvaneApp but must answer the same, so the units are
  // shown to come from the family and not from a feature flag.
  for (const char* cls : {"OrvaneApp", "TwoSphereApp"}) {
    App* app = build(cls);
    ASSERT_NE(app, nullptr) << cls;
    // The names are run-time text here, so they are turned into selectors with intern. The
    // compile-time form used elsewhere in the tests takes a literal.
    for (const auto& [op, code] : units) EXPECT_EQ(app->perform(rt::intern(op)).integer(), code) << cls << " " << op;
    // Set up after the table has been worked through, so the message examined below belongs to the
    // one question that has no answer and not to those before it.
    RtErrors errors;
    // An unanswered question yields 0 and leaves an error message behind. The 0 alone could be
    // taken for a real answer, so the text is searched for the selector between its bars.
    EXPECT_EQ(app->perform(rt::sel<"defaultRatioHeightUnits">).integer(), 0) << cls;
    EXPECT_NE(errors.last().find("|defaultRatioHeightUnits|"), std::string::npos) << cls << ": " << errors.last();
    app->free();
  }
}

// Each class's own features record holds exactly the flags its family is built with. The two a
// command-line option clears stay cleared for the rest of the process once cleared, so they may
// be clear where the class sets them, never set where it does not.
TEST(AppNew, EachClassCarriesExactlyItsFeatures) {
  struct Field {
    const char* name;
    // A pointer to the member lets one loop read any flag of a record, while the name next to it
    // is what the rows below use. A name in a row that has no entry in this table would be
    // compared with nothing.
    int32_t appFeatures::*flag;
  };
  const Field fields[] = {
      {"extScanLen", &appFeatures::extScanLenFeature},
      {"fringe", &appFeatures::fringeFeature},
      {"scan", &appFeatures::scanFeature},
      {"alignView", &appFeatures::alignViewFeature},
      {"autoNull", &appFeatures::autoNullFeature},
      {"autoSeq", &appFeatures::autoSeqFeature},
      {"autoTilt", &appFeatures::autoTiltFeature},
      {"distortionCorrection", &appFeatures::distortionCorrectionFeature},
      {"environmental", &appFeatures::environmentalFeature},
      {"focus", &appFeatures::focusFeature},
      {"generate", &appFeatures::generateFeature},
      {"intensAvg", &appFeatures::intensAvgFeature},
      {"lightLevel", &appFeatures::lightLevelFeature},
      {"manipulate", &appFeatures::manipulateFeature},
      {"maskEditor", &appFeatures::maskEditorFeature},
      {"stageControl", &appFeatures::stageControlFeature},
      {"multiWavelength", &appFeatures::multiWavelengthFeature},
      {"connectAlg", &appFeatures::connectAlgFeature},
      {"phaseCorrection", &appFeatures::phaseCorrectionFeature},
      {"rampCal", &appFeatures::rampCalFeature},
      {"radCrv", &appFeatures::radCrvFeature},
      {"dmi", &appFeatures::dmiFeature},
      {"ringSpot", &appFeatures::ringSpotFeature},
      {"script", &appFeatures::scriptFeature},
      {"pattern", &appFeatures::patternFeature},
      {"stitch", &appFeatures::stitchFeature},
      {"zipScan", &appFeatures::zipScanFeature},
      {"cavityLengthScan", &appFeatures::cavityLengthScanFeature},
      {"twoSurfaceCavity", &appFeatures::twoSurfaceCavityFeature},
      {"threeFourSurfaceCavity", &appFeatures::threeFourSurfaceCavityFeature},
      {"customCavity", &appFeatures::customCavityFeature},
      {"dynamic", &appFeatures::dynamicFeature},
      {"snapCal", &appFeatures::snapCalFeature},
      {"films", &appFeatures::filmsFeature},
      {"antiVibration", &appFeatures::antiVibrationFeature},
      {"multiTest", &appFeatures::multiTestFeature},
      {"asphere", &appFeatures::asphereFeature},
      {"absWaveMeter", &appFeatures::absWaveMeterFeature},
      {"encZoom", &appFeatures::encZoomFeature}};
  struct FeatureRow {
    const char* cls;
    // Names from the table above, separated by spaces, of the flags that must be set. Flags that
    // are not named must be clear, so a row states the whole record and an empty text means that
    // none is set.
    const char* set;
  };
  const FeatureRow rows[] = {
      {"OrvaneApp", "fringe alignView autoNull autoSeq autoTilt distortionCorrection environmental focus generate intensAvg lightLevel manipulate maskEditor stageControl connectAlg rampCal dmi ringSpot script pattern stitch zipScan snapCal multiTest absWaveMeter encZoom"},
      {"AsphereApp", "fringe alignView autoNull autoSeq autoTilt distortionCorrection environmental focus generate intensAvg lightLevel manipulate maskEditor stageControl connectAlg rampCal dmi ringSpot script pattern asphere encZoom"},
      {"KinoformAsphereApp", "fringe alignView autoNull autoSeq autoTilt distortionCorrection environmental focus generate intensAvg lightLevel manipulate maskEditor stageControl connectAlg rampCal dmi ringSpot script pattern asphere encZoom"},
      {"MRAsphereApp", "fringe alignView autoNull autoSeq autoTilt distortionCorrection environmental focus generate intensAvg lightLevel manipulate maskEditor stageControl connectAlg rampCal dmi ringSpot script pattern asphere encZoom"},
      {"CornCubeApp", "fringe alignView autoSeq environmental intensAvg lightLevel maskEditor connectAlg rampCal ringSpot script absWaveMeter encZoom"},
      {"DiskFlatApp", "fringe alignView autoSeq environmental intensAvg lightLevel maskEditor connectAlg rampCal ringSpot script absWaveMeter encZoom"},
      {"OrvaneAngApp", "alignView autoSeq environmental intensAvg lightLevel maskEditor connectAlg rampCal ringSpot script absWaveMeter encZoom"},
      {"PHomApp", "alignView autoSeq environmental intensAvg lightLevel maskEditor connectAlg rampCal ringSpot script absWaveMeter encZoom"},
      {"ThreeFlatApp", "alignView autoSeq environmental intensAvg lightLevel maskEditor connectAlg rampCal ringSpot script absWaveMeter encZoom"},
      {"TwoSphereApp", "alignView autoNull autoSeq environmental intensAvg lightLevel maskEditor stageControl connectAlg rampCal ringSpot script absWaveMeter encZoom"},
      {"RadSlApp", "fringe alignView autoNull autoSeq environmental intensAvg lightLevel maskEditor stageControl connectAlg rampCal dmi ringSpot script absWaveMeter encZoom"},
      {"RadSl3ZApp", "alignView environmental intensAvg lightLevel maskEditor connectAlg rampCal dmi ringSpot script absWaveMeter encZoom"},
      {"RitcheyCommonApp", "alignView environmental intensAvg lightLevel maskEditor connectAlg rampCal ringSpot script encZoom"},
      {"PeraluxApp", "fringe autoNull autoSeq distortionCorrection environmental generate lightLevel manipulate maskEditor stageControl connectAlg rampCal radCrv script pattern"},
      {"VexorApp", "extScanLen fringe scan autoSeq autoTilt environmental focus generate intensAvg lightLevel manipulate maskEditor stageControl multiWavelength connectAlg phaseCorrection rampCal dmi script pattern stitch zipScan dynamic films antiVibration multiTest"},
      {"MagHdApp", "extScanLen fringe scan autoSeq autoTilt environmental focus intensAvg lightLevel manipulate maskEditor stageControl multiWavelength connectAlg rampCal script pattern stitch zipScan"},
      {"MagHdApp2", "extScanLen fringe scan autoSeq autoTilt environmental focus intensAvg lightLevel manipulate maskEditor stageControl multiWavelength connectAlg rampCal script pattern stitch zipScan"},
      {"PoleTipRecApp", "extScanLen fringe scan autoSeq autoTilt environmental focus intensAvg lightLevel maskEditor stageControl multiWavelength connectAlg phaseCorrection rampCal script pattern stitch zipScan"},
      {"MRPoleTipRecApp", "extScanLen fringe scan autoSeq autoTilt environmental focus intensAvg lightLevel maskEditor stageControl multiWavelength connectAlg phaseCorrection rampCal script pattern stitch zipScan"},
      {"EdgeApp", "extScanLen fringe scan autoSeq autoTilt environmental focus intensAvg lightLevel maskEditor stageControl multiWavelength connectAlg rampCal script pattern stitch zipScan"},
      {"StepHtApp", "extScanLen scan autoSeq autoTilt focus intensAvg lightLevel maskEditor stageControl multiWavelength connectAlg phaseCorrection rampCal script pattern stitch zipScan"},
      {"AdvTextApp", "extScanLen scan autoSeq autoTilt focus intensAvg lightLevel maskEditor stageControl multiWavelength connectAlg rampCal script pattern stitch zipScan"},
      {"TrimPtrApp", "extScanLen scan autoSeq intensAvg lightLevel maskEditor stageControl connectAlg phaseCorrection rampCal script pattern stitch zipScan"},
      {"WallAngApp", "extScanLen scan autoSeq intensAvg lightLevel maskEditor stageControl connectAlg rampCal script pattern stitch zipScan"},
      {"FTPApp", "extScanLen scan autoSeq autoTilt focus maskEditor stageControl connectAlg script"},
      {"KVLApp", "alignView autoSeq distortionCorrection environmental lightLevel manipulate maskEditor stageControl connectAlg rampCal ringSpot script cavityLengthScan twoSurfaceCavity threeFourSurfaceCavity multiTest absWaveMeter encZoom"},
      {"KVLPWinApp", "alignView autoSeq distortionCorrection environmental lightLevel manipulate maskEditor stageControl connectAlg rampCal ringSpot script cavityLengthScan twoSurfaceCavity threeFourSurfaceCavity absWaveMeter encZoom"},
      {"KVLPHomApp", "alignView autoSeq distortionCorrection environmental lightLevel manipulate maskEditor stageControl connectAlg rampCal ringSpot script cavityLengthScan threeFourSurfaceCavity absWaveMeter encZoom"},
      {"KVLTwoSurfApp", "alignView autoSeq distortionCorrection environmental generate lightLevel manipulate maskEditor stageControl connectAlg rampCal ringSpot script cavityLengthScan twoSurfaceCavity absWaveMeter encZoom"},
      {"KVLCustomCavApp", "alignView autoSeq distortionCorrection environmental generate lightLevel manipulate maskEditor stageControl connectAlg ringSpot script cavityLengthScan customCavity absWaveMeter encZoom"},
      {"KVLOrvaneThreeFlatApp", "alignView autoSeq environmental intensAvg lightLevel maskEditor connectAlg rampCal ringSpot script cavityLengthScan twoSurfaceCavity absWaveMeter encZoom"},
      {"KVLOrvanePHomApp", "alignView autoSeq environmental intensAvg lightLevel maskEditor connectAlg ringSpot script cavityLengthScan twoSurfaceCavity absWaveMeter encZoom"},
      {"KVLOrvaneTwoSphereApp", "alignView autoNull autoSeq environmental intensAvg lightLevel maskEditor stageControl connectAlg rampCal ringSpot script cavityLengthScan twoSurfaceCavity absWaveMeter encZoom"},
      {"App", ""},
  };
  for (const FeatureRow& r : rows) {
    const rt::Class* cls = rt::class_named(r.cls);
    ASSERT_NE(cls, nullptr) << r.cls;
    // The record is asked from the class and no application is built. What is examined is the
    // state shared by the applications of that class, which is also where a command-line option
    // leaves its mark.
    auto* rec = static_cast<const appFeatures*>(cls->perform(rt::sel<"appFeaturesPtr">).ptr());
    ASSERT_NE(rec, nullptr) << r.cls;
    std::istringstream names(r.set);
    std::vector<std::string> want;
    for (std::string n; names >> n;) want.push_back(n);
    // The loop runs over the fields and not over the names wanted, so a flag that is set without
    // being named fails just like one that is named and clear.
    for (const Field& f : fields) {
      const bool wanted = std::find(want.begin(), want.end(), f.name) != want.end();
      const bool has = rec->*f.flag != 0;
      const bool optional = std::string_view(f.name) == "dynamic" || std::string_view(f.name) == "multiTest";
      // Skipped just where the row wants the flag, since another test in the same process may
      // already have cleared it. A class that does not name the flag falls through and must still
      // have it clear.
      if (optional && wanted) continue;
      // The head applications' manipulation follows the diagnostics option of their first use.
      if (std::string_view(r.cls).starts_with("MagHdApp") && std::string_view(f.name) == "manipulate") continue;
      EXPECT_EQ(has, wanted) << r.cls << " " << f.name;
    }
    // A reserved field of the record, outside the table of flags, that has to stay 0 for every
    // class listed.
    EXPECT_EQ(rec->reserved38, 0) << r.cls;
  }
}

TEST(AppNew, TwoFeatureFlagsFollowTheCommandLineForTheRestOfTheProcess) {
  Options options;
  // Built before either switch is thrown. It is the one point in this test where the dynamic
  // manager can still be seen, because the flag does not come back once it is cleared.
  App* before = build("VexorApp");
  ASSERT_NE(before, nullptr);
  EXPECT_NE(before->dynamicMgr(), nullptr);
  // A numeric result of a dynamic application gains the amplitude, phase and Nyquist plots.
  NumDC* dynamic = NumDC::masterModelNew(nullptr, before);
  // 2047 is eleven bits set and 255, expected further down, is eight. The difference of 1792 is
  // 256 + 512 + 1024, three further options for the three plots.
  EXPECT_EQ(dynamic->optionMask(), 2047);
  // The result was made for this application, so it is freed first and the application after it.
  // The same order is used for the second one below.
  dynamic->free();
  before->free();
  startupSettings.disableDynamicMems = 1;
  // The first application built after the switch shows its effect. The second flag is still set at
  // this point, which proves that each option clears its own flag and leaves the other alone.
  App* after = build("VexorApp");
  EXPECT_EQ(after->dynamicMgr(), nullptr);
  EXPECT_EQ(after->appFeaturesPtr()->dynamicFeature, 0);
  EXPECT_NE(after->appFeaturesPtr()->multiTestFeature, 0);
  NumDC* plain = NumDC::masterModelNew(nullptr, after);
  EXPECT_EQ(plain->optionMask(), 255);
  plain->free();
  after->free();
  startupSettings.disableMultiTest = 1;
  // OrvaneApp is a class that carries the multiple-test flag, so finding it clear here is due to
  // the option and not to the class. The flags stay cleared for tests that run later in the
  // process.
  App* both = build("OrvaneApp");
  EXPECT_EQ(both->appFeaturesPtr()->multiTestFeature, 0);
  both->free();
}

// Each manager is made only when its feature flag is set, and nulling and radius of curvature only
// with the stages as well: an application whose class has every one of them loses exactly the
// managers of the flag a row clears. The class's record is changed for one construction and put
// back.
TEST(AppNew, EachManagerIsMadeOnlyWithItsFeature) {
  Options options;
  using Flag = int32_t appFeatures::*;
  struct Row {
    const char* cls;
    // The one flag set to 0 before the build. A null member pointer leaves the record as it is,
    // and such a row gives the full set of managers that the rows after it are compared with.
    Flag cleared;  // nullptr: the class's own record
    // Whether each manager must exist, in the order of the checks at the foot of the loop.
    // Clearing the stages in OrvaneApp costs the nulling manager too, and in PeraluxApp nulling
    // and radius of curvature, while clearing nulling leaves the stages standing.
    bool stages, autoNull, radCrv, dmi, absWaveMeter, encZoom;
  };
  const Row rows[] = {
      {"OrvaneApp", nullptr, true, true, false, true, true, true},
      {"OrvaneApp", &appFeatures::stageControlFeature, false, false, false, true, true, true},
      {"OrvaneApp", &appFeatures::autoNullFeature, true, false, false, true, true, true},
      {"OrvaneApp", &appFeatures::dmiFeature, true, true, false, false, true, true},
      {"OrvaneApp", &appFeatures::absWaveMeterFeature, true, true, false, true, false, true},
      {"OrvaneApp", &appFeatures::encZoomFeature, true, true, false, true, true, false},
      {"PeraluxApp", nullptr, true, true, true, false, false, false},
      {"PeraluxApp", &appFeatures::stageControlFeature, false, false, false, false, false, false},
      {"PeraluxApp", &appFeatures::radCrvFeature, true, true, false, false, false, false},
  };
  for (const Row& r : rows) {
    const rt::Class* cls = rt::class_named(r.cls);
    ASSERT_NE(cls, nullptr) << r.cls;
    // This is the record shared by the class, taken without const because it is written to. A
    // change to it reaches each application of the class built while it lasts.
    auto* rec = static_cast<appFeatures*>(cls->perform(rt::sel<"appFeaturesPtr">).ptr());
    ASSERT_NE(rec, nullptr) << r.cls;
    // A copy by value of the entire record, taken before the change. A reference would follow the
    // cleared flag and there would be nothing left to put back.
    const appFeatures kept = *rec;
    if (r.cleared) rec->*r.cleared = 0;
    App* app = build(r.cls);
    *rec = kept;
    // The record has been put back by now, ahead of the first assertion that can leave the test.
    // Were it restored later, a failed build would leave the class without that feature for the
    // tests that follow.
    ASSERT_NE(app, nullptr) << r.cls;
    // The message tells a row with a cleared flag from the plain row of the same class, since the
    // member pointer itself has no readable form.
    const std::string row = std::string(r.cls) + (r.cleared ? " with a flag cleared" : "");
    EXPECT_EQ(app->stage().controlMgr != nullptr, r.stages) << row;
    EXPECT_EQ(app->autoNullMgr() != nullptr, r.autoNull) << row;
    EXPECT_EQ(app->radCrvMgr() != nullptr, r.radCrv) << row;
    EXPECT_EQ(app->dmiCtrl() != nullptr, r.dmi) << row;
    EXPECT_EQ(app->absWaveMeterMgr() != nullptr, r.absWaveMeter) << row;
    EXPECT_EQ(app->getRqiEncZoomMgr() != nullptr, r.encZoom) << row;
    app->free();
  }
}

TEST(AppNew, DiagnosticModeOffersTheHiddenCells) {
  Options options;
  for (int diag : {0, 1}) {
    // Set before the build: the cells get their menu keys and choices when the application is
    // made, and each pass of the loop makes a new one.
    startupSettings.diagnosticsEnabled = diag;
    App* app = build("VexorApp");
    ASSERT_NE(app, nullptr);
    // The third discrimination mode appears just in diagnostic mode. The two plain choices, Normal
    // and RAM, are checked by key and label in the test of the acquisition cells.
    EXPECT_EQ(static_cast<SelPC*>(app->cellWithIdent("P_DISCR_MODE"))->size(), diag ? 3 : 2);
    EXPECT_EQ(app->cellWithIdent("P_CAMERA_INTEG")->menuKey(), diag ? 2 : 0);
    EXPECT_EQ(app->cellWithIdent("P_CHECK_DIFF_DISK_SPEED")->menuKey(), diag ? 2 : 0);
    EXPECT_EQ(app->cellWithIdent("P_FDA_DISP_CORR")->menuKey(), diag ? 2 : 0);
    // Stays at 0 in both modes, unlike the cells above, so it cannot be reached from the menu even
    // in diagnostic mode. The listing of the microscope's attributes relies on the same rule.
    EXPECT_EQ(app->cellWithIdent("A_K0_MEAN")->menuKey(), 0);
    // Key 5 of the sequence operation comes with diagnostic mode. Key 4 must be missing in both
    // modes, so the keys of this cell are not a run without gaps.
    EXPECT_EQ(static_cast<SelPC*>(app->cellWithIdent("P_AUTO_SEQ_OP"))->hasKey(5), diag != 0);
    EXPECT_FALSE(static_cast<SelPC*>(app->cellWithIdent("P_AUTO_SEQ_OP"))->hasKey(4));
    app->free();
  }
}

TEST(AppNew, ConstructionKeepsTheAbortFlagUpAndSwitchesTheReactionsOnLast) {
  Options options;
  // Lowered first, so that the 1 found after the build was put there by the construction and not
  // left over from an earlier application.
  userAbortFlag = 0;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(app->cellUpdatesEnabled(), 1);
  // Both phase contexts notify again, and read the cells they were made from.
  for (int i : {0, 1}) {
    // There are two contexts and both are examined. A context that stayed silent after
    // construction would miss later changes of its cells.
    auto* pc = static_cast<PhaseContext*>(app->units().phaseContext(i));
    EXPECT_EQ(pc->notify(), 1);
    // The values come from cells that nobody has touched since construction: the scale factor of
    // 0.5 is the first value of P_INTF_SF. That shows the contexts to be connected to their cells
    // and not just switched on.
    EXPECT_EQ(pc->quorPhaseRes(), 1);
    EXPECT_DOUBLE_EQ(pc->intfScaleFactor(), 0.5);
  }
  // The next user operation lowers the flag.
  app->userResetData();
  EXPECT_EQ(userAbortFlag, 0);
  app->free();
}

// The instrument of a new application: the first that suits its family, else the first of the
// process, else none. The asphere family takes only a system-type-4 instrument.
TEST(AppNew, InstrumentChoiceTakesTheFirstSuitableOneElseTheFirst) {
  Options options;
  // Static storage starts the records at zero and keeps them valid for as long as the instruments
  // made from them are used. Just the system type is filled in, which is what the choice below
  // turns on.
  static sysInfo infos[4]{};
  infos[0].system_type = 1;   // an interferometer
  infos[1].system_type = 22;  // a microscope that scans downwards
  infos[2].system_type = 16;  // a gauge
  infos[3].system_type = 4;   // an asphere station
  InterfHw* hw[4];
  for (int i = 0; i < 4; ++i) {
    // The four instruments are made once and shared by the cases. They are not yet in the
    // process's collection; each case adds the ones it needs from the front of this array.
    hw[i] = InterfHw::withSysInfo(InterfHw::staticClass(), &infos[i]);
    hw[i]->labelSTR(i == 0 ? "Intf" : i == 1 ? "Micro" : i == 2 ? "Gauge" : "Asphere");
  }
  struct Case {
    const char* cls;
    // A count and not a list: 2 means the interferometer and the microscope. A case with a later
    // instrument therefore has the earlier ones as well, and their order is the order in which
    // they are examined.
    int instruments;  // the first ones of hw in the process
    // The position in the array, which is also the key of the selection, with -1 for no
    // instrument. AsphereApp gets 0 with three instruments, where none is of type 4 and the first
    // is taken, and 3 as soon as the fourth is there.
    int index;
    int direction = 0;  // the scan direction's first key where it is not the chosen one's
  } cases[] = {{"OrvaneApp", 3, 0},  {"VexorApp", 3, 1},   {"FTPApp", 3, 2},    {"KVLApp", 3, 0},
               {"PeraluxApp", 3, 0}, {"AsphereApp", 3, 0}, {"AsphereApp", 4, 3}, {"OrvaneApp", 0, -1},
               // One instrument, not suitable: still the first one.
               {"KVLApp", 1, 0},
               // None suits: the first is chosen, but the scan direction follows the last
               // interferometer examined, the downward-scanning microscope.
               {"FTPApp", 2, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " of " + std::to_string(c.instruments));
    // The instruments have to be in the collection before the application is built, as the choice
    // is made during construction.
    for (int i = 0; i < c.instruments; ++i) InstrHw::instrHardwareCltn()->add(hw[i]);
    App* app = build(c.cls);
    ASSERT_NE(app, nullptr);
    auto* instr = static_cast<SelPC*>(app->cellWithIdent("P_INSTRUMENT"));
    // One entry more than there are instruments: the additional choice is the one for none, whose
    // key is -1.
    EXPECT_EQ(instr->size(), c.instruments + 1);
    EXPECT_EQ(instr->selectionKey(), c.index);
    EXPECT_EQ(app->instrumentIndex(), c.index);
    // The selection, the index and the linked hardware must tell the same story. The link is
    // compared with the instrument object itself, so a right index that led to another instrument
    // would be noticed.
    EXPECT_EQ(app->instrumentLink().hardware(), c.index >= 0 ? hw[c.index] : nullptr);
    // The cell is declared in the condition, so a class without a scan direction skips the check
    // and the table needs no column for it.
    if (SelPC* dir = static_cast<SelPC*>(app->cellWithIdent("P_SCAN_DIRECTION"))) {
      // Reads from the left: a direction given in the case wins, otherwise the microscope at index
      // 1 expects 2, downward, and the rest 1. FTPApp with two instruments has index 0 but gives 2
      // itself, because it differs from this rule.
      EXPECT_EQ(dir->selectionKey(), c.direction ? c.direction : c.index == 1 ? 2 : 1);
    }
    // The application goes first, then the collection is emptied from the front. Removal does not
    // free the instruments, which the next case adds again; they are freed once after the loop.
    app->free();
    while (InstrHw::instrHardwareCltn()->size() > 0)
      InstrHw::instrHardwareCltn()->remove(InstrHw::instrHardwareCltn()->at(0));
  }
  for (InterfHw* h : hw) h->free();
  // The collection is shared by the process. An instrument left in it would change the choice in
  // each application that a later test builds.
  EXPECT_EQ(InstrHw::instrHardwareCltn()->size(), 0u);
}

// Scan direction: downward for system types 22, 28, 31 and 34 only (a single instrument is the one
// read, suitable or not).
TEST(AppNew, ScanDirectionStartsDownwardForItsFourSystemTypes) {
  Options options;
  // The four types that start downward are tried with their neighbours on both sides: 21 and 23
  // next to 22, 27 and 29 next to 28, and so on. A rule written as a range would fail on one of
  // them.
  for (int type : {21, 22, 23, 27, 28, 29, 30, 31, 32, 33, 34, 35}) {
    // A record and an instrument of its own for each type. With one instrument in the process, the
    // direction cannot come from another one.
    sysInfo info{};
    info.system_type = type;
    InterfHw* hw = InterfHw::withSysInfo(InterfHw::staticClass(), &info);
    InstrHw::instrHardwareCltn()->add(hw);
    App* app = build("VexorApp");
    ASSERT_NE(app, nullptr);
    auto* dir = static_cast<SelPC*>(app->cellWithIdent("P_SCAN_DIRECTION"));
    ASSERT_NE(dir, nullptr);
    const bool down = type == 22 || type == 28 || type == 31 || type == 34;
    EXPECT_EQ(dir->selectionKey(), down ? 2 : 1) << type;
    // The order matters: the application that uses the instrument is freed first, then the
    // instrument leaves the shared collection, and then it is freed itself. The collection never
    // holds an object that is gone.
    app->free();
    InstrHw::instrHardwareCltn()->remove(hw);
    hw->free();
  }
}

// The acquisition parameters' bounds and display, as the acquisition menu's table lists them.
TEST(AppNew, AcquisitionCellsHoldTheirBoundsAndDisplay) {
  Options options;
  const double inf = HUGE_VAL;
  const struct {
    const char* ident;
    double lo, hi;
    int width, prec;
  } rows[] = {
      {"P_EXT_SCAN_LEN", 75, 20000, 4, 0},     {"P_INTENS_AVG_CNT", 0, 62, 2, 0},
      {"P_CAMERA_INTEG", -1, 15, 3, 0},        {"P_LIGHT_LEVEL", 0, 255, 3, 0},
      {"P_LIGHT_LEVEL_PCT", 0, 100, 5, 1},     {"P_LLC_DELAY", 0, 10, 4, 1},
      {"P_TARG_RANGE", 0, 1, 4, 2},            {"P_MAX_SAT_PTS", 0, inf, 4, 0},
      {"P_IGNORE_BRIGHT_PTS", 0, inf, 4, 0},   {"P_DYN_LIGHT_LEVEL", 0, 255, 3, 0},
      {"P_DYN_LIGHT_LEVEL_PCT", 0, 100, 5, 1}, {"P_RAMP_GAIN", 0, 4095, 5, 0},
      {"P_RAMP_SCALE", 0.125, 2, 5, 3},        {"P_MIN_MOD_PCT", 0.001, 100, 6, 3},
      {"P_MIN_MOD_CNT", 0, 999999, 4, 0},
  };
  // Remembers which rows met a cell in at least one class. Without it the skip below could hide a
  // row whose ident no class knows.
  std::set<std::string> seen;
  for (const char* cls : {"OrvaneApp", "VexorApp", "FTPApp", "KVLApp", "PeraluxApp", "AsphereApp"}) {
    App* app = build(cls);
    ASSERT_NE(app, nullptr) << cls;
    for (const auto& r : rows) {
      // Looks among the application's own cells, and an ident that the class does not have is
      // passed over. FTPApp, for example, has the extended scan length but none of the light-level
      // cells.
      auto* n = static_cast<NumPC*>(app->ownCell(r.ident));
      if (!n) continue;
      seen.insert(r.ident);
      EXPECT_EQ(n->minNumber(), r.lo) << cls << " " << r.ident;
      EXPECT_EQ(n->maxNumber(), r.hi) << cls << " " << r.ident;
      EXPECT_EQ(n->defaultWidth(), r.width) << cls << " " << r.ident;
      EXPECT_EQ(n->defaultPrec(), r.prec) << cls << " " << r.ident;
    }
    app->free();
  }
  // Makes up for the skip above: a row passes just when one of the six classes had the cell and
  // its bounds and formats were compared.
  for (const auto& r : rows) EXPECT_TRUE(seen.count(r.ident)) << r.ident << " in none of the classes";
  // The choices in the order offered, the first selection (-1: none) and whether the choice is a
  // drop-down menu; the texts' capacities and widths. A scanning, multi-wavelength application
  // with light-level control has them all.
  App* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  using Entries = std::vector<std::pair<int32_t, std::string>>;
  const struct {
    const char* ident;
    Entries entries;
    // The key selected after construction and whether the cell is a drop-down menu. The parameters
    // start on a real choice, while the attributes start at -1, because nothing has been measured
    // yet.
    int32_t selected, dropDown;
  } sels[] = {
      {"P_AGC_MODE", {{1, "Normal Reflectivity"}, {2, "High Reflectivity"}}, 1, 0},
      {"P_DISCR_MODE", {{1, "Normal"}, {2, "RAM"}}, 1, 1},
      {"P_LIGHT_LEVEL_RANGE", {{0, "Low"}, {1, "High"}}, 0, 0},
      {"P_REMOVE_FRINGES_COUNT", {{8, "8"}, {64, "64"}}, 8, 1},
      {"A_ACQUIRE_MODE",
       {{0, "Phase"}, {1, "Fringe"}, {2, "Scan"}, {3, "Intens"}, {4, "Bright"}, {5, "BrtDrk"}, {7, "FTPSI"},
        {8, "Snap Fringe"}},
       -1, 1},
      {"A_SCAN_DIRECTION", {{1, "Upward"}, {2, "Downward"}}, -1, 1},
      {"A_REMOVE_FRINGES_COUNT", {{8, "8"}, {64, "64"}}, -1, 1},
  };
  // The entries are compared in full, so keys that do not count up evenly are pinned as well: the
  // acquisition modes go from 5 to 7, and the fringe counts use 8 and 64 as their own keys.
  for (const auto& c : sels) {
    auto* s = static_cast<SelPC*>(app->ownCell(c.ident));
    ASSERT_NE(s, nullptr) << c.ident;
    Entries got;
    for (int32_t k = 0; k < s->nSelections(); ++k) got.emplace_back(s->keyAt(k), s->labelAt(k));
    EXPECT_EQ(got, c.entries) << c.ident;
    EXPECT_EQ(s->selectionKey(), c.selected) << c.ident;
    EXPECT_EQ(s->dropDownMenu(), c.dropDown) << c.ident;
  }
  // Kept out of the table because its first selection depends on the instruments present. Just the
  // number of choices and the label of the second are checked here; the selection has a test of
  // its own.
  auto* direction = static_cast<SelPC*>(app->ownCell("P_SCAN_DIRECTION"));
  ASSERT_NE(direction, nullptr);
  EXPECT_EQ(direction->nSelections(), 2);
  EXPECT_STREQ(direction->labelAt(1), "Downward");
  const struct {
    const char* ident;
    // A_PIFOC_COMP is the row where the two differ: it takes 80 characters but shows 70. For the
    // others the display is as wide as the longest text.
    int32_t length, width;
  } texts[] = {{"P_WAVELEN_SELECT", 7, 7}, {"A_SCAN_DESCR", 19, 19}, {"A_PIFOC_COMP", 80, 70}, {"A_WAVELEN_SELECT", 7, 7}};
  for (const auto& c : texts) {
    auto* t = static_cast<StrPC*>(app->ownCell(c.ident));
    ASSERT_NE(t, nullptr) << c.ident;
    EXPECT_EQ(t->defaultWidth(), c.width) << c.ident;
    const std::string longest(size_t(c.length), '1');
    // Setting a text returns null when it is refused. For P_WAVELEN_SELECT seven digits are taken
    // and the same seven with one more are not, which fixes the capacity from both sides.
    EXPECT_NE(t->string(longest.c_str()), nullptr) << c.ident;
    EXPECT_EQ(t->string((longest + "2").c_str()), nullptr) << c.ident << ": one character too many";
  }
  app->free();
}

// The calibration file names: each cell takes a name up to its capacity and keeps its previous
// one for a longer name; the sphere choices of the Snap Fringe correction.
TEST(AppNew, SystemErrorAndFlatteningNamesHoldTheirCapacities) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  const struct {
    // The longest text and the displayed width. Directories and the flattening files hold more
    // than they show, for example 256 against 40 characters for the system-error directory.
    const char* ident;
    int capacity, width;
  } rows[] = {
      {"P_SYS_ERR_FILE", 20, 20},         {"P_SYS_ERR_DIR", 256, 40},         {"P_SNAP_ERR_FILE", 20, 20},
      {"P_INTENS_DARK_REF_FILE", 41, 20}, {"P_INTENS_SYS_ERR_FILE", 41, 20}, {"P_INTENS_FIELD_FLAT_DIR", 80, 40},
      {"A_SYS_ERR_FILE", 20, 20},         {"A_SNAP_ERR_FILE", 20, 20},        {"A_INTENS_DARK_REF_FILE", 41, 20},
      {"A_INTENS_SYS_ERR_FILE", 41, 20}, {"A_INTENS_FIELD_FLAT_DIR", 80, 40},
  };
  for (const auto& r : rows) {
    auto* c = static_cast<StrPC*>(app->ownCell(r.ident));
    ASSERT_NE(c, nullptr) << r.ident;
    EXPECT_EQ(c->maxLen(), r.capacity) << r.ident;
    EXPECT_EQ(c->defaultWidth(), r.width) << r.ident;
    // The attributes get their length and width checked but are not written to. The names are
    // tried on the parameters, whose idents begin with P.
    if (r.ident[0] != 'P') continue;
    // Builds a file name of exactly the capacity. The four characters of ".dat" are taken off
    // first, so a capacity of 20 gives sixteen letters and the extension.
    const std::string fits = std::string(size_t(r.capacity - 4), 'a') + ".dat";
    EXPECT_NE(c->string(fits.c_str()), nullptr) << r.ident;
    EXPECT_EQ(c->string(), fits) << r.ident;
    // The extra letter is put in front, so the name refused begins differently from the one
    // stored. A cell that cut the name to length would now hold a text beginning with b, and the
    // comparison below would show it.
    EXPECT_EQ(c->string(("b" + fits).c_str()), nullptr) << r.ident << ": one more is refused";
    EXPECT_EQ(c->string(), fits) << r.ident;
  }
  for (const char* ident : {"P_SNAP_FRINGE_TRANS_SPHERE", "A_SNAP_FRINGE_TRANS_SPHERE"}) {
    auto* sphere = static_cast<SelPC*>(app->ownCell(ident));
    // Keys and labels are joined into one text in the order offered, so a single comparison covers
    // their number, order and wording. The parameter and its attribute must offer the same eight
    // spheres.
    std::string keys;
    for (int i = 0; i < sphere->size(); ++i) keys += std::to_string(sphere->keyAt(i)) + "=" + sphere->labelAt(i) + " ";
    EXPECT_EQ(keys, "1=f/0.58 2=f/0.7 3=f/1.0 4=f/1.5 5=f/2.4 6=f/3.3 7=f/4.8 8=25mm-6mm AC ") << ident;
  }
  auto* sub = static_cast<SelPC*>(app->ownCell("A_SNAP_FRINGE_SUB"));
  std::string keys;
  for (int i = 0; i < sub->size(); ++i) keys += std::to_string(sub->keyAt(i)) + "=" + sub->labelAt(i) + " ";
  EXPECT_EQ(keys, "0=Off 1=Snapfringe TS 2=Snapfringe Error File ");
  app->free();
}

// The generate menu: its numbers' bounds, units and display, the surface kinds diagnostic mode
// adds after "Zernike", and the sub-menus offered only then.
TEST(AppNew, GenerateCellsHoldTheirBoundsAndTheSurfaceKinds) {
  Options options;
  const double inf = HUGE_VAL;
  const struct {
    const char* path;
    double lo, hi;
    // A unit code of 0 is a plain number. The codes 15 and 23 appear on the lengths and on the
    // heights and coefficients, where the width is left to other rules and so is not compared.
    int units, width, prec;  // width or precision -1: not checked
  } rows[] = {
      {"P_GEN_SETUP_TYPE", -99, 99, 0, 3, 0},          {"P_CAMERA_SIZE_X", 50, 32767, 0, 4, 0},
      {"P_CAMERA_SIZE_Y", 50, 32767, 0, 4, 0},         {"P_CAMERA_RES", 0, inf, 15, -1, -1},
      {"P_NOISE/P_NOISE_AMPL", 0, inf, 23, -1, -1},    {"P_CARTESIAN/P_X2Y2_COEF", -inf, inf, 23, -1, 3},
      {"P_SPHERE/P_RADIUS", -inf, inf, 23, -1, 3},     {"P_ZERNIKE/P_CENTER_X", -inf, inf, 0, 4, 1},
      {"P_ZERNIKE/P_CENTER_Y", -inf, inf, 0, 4, 1},    {"P_ZERNIKE/P_RADIUS", -inf, inf, 0, 5, 1},
      {"P_ZERNIKE/P_COEFS_16_36/P_COEF_36", -inf, inf, 23, -1, 3},
      {"P_PERIODIC/P_X_PERIOD_1", 0, inf, 15, -1, -1}, {"P_PERIODIC/P_Y_AMPL_2", 0, inf, 23, -1, -1},
      {"P_4TH_ORDER/P_COEF_14", -inf, inf, 23, -1, 3},
  };
  for (int diag : {0, 1}) {
    startupSettings.diagnosticsEnabled = diag;
    App* app = build("VexorApp");
    ASSERT_NE(app, nullptr);
    for (const auto& r : rows) {
      // The full path is needed because P_RADIUS stands in both the sphere and the Zernike menu,
      // with different units and widths. An ident alone would not say which one is meant.
      const std::string path = std::string("APP/P_GEN/") + r.path;
      // The cast is checked at run time here, so a path that leads to a cell of another class
      // gives null and stops the test, just like a path that leads nowhere.
      auto* n = dynamic_cast<NumPC*>(app->lookupCell(path.c_str()));
      ASSERT_NE(n, nullptr) << path;
      EXPECT_EQ(n->minNumber(), r.lo) << path;
      EXPECT_EQ(n->maxNumber(), r.hi) << path;
      EXPECT_EQ(n->internalUnits(), r.units) << path;
      if (r.width >= 0) {
        EXPECT_EQ(n->defaultWidth(), r.width) << path;
      }
      if (r.prec >= 0) {
        EXPECT_EQ(n->defaultPrec(), r.prec) << path;
      }
    }
    auto* kinds = static_cast<SelPC*>(app->lookupCell("APP/P_GEN/P_SURF_TYPE"));
    std::string keys;
    for (int i = 0; i < kinds->size(); ++i) keys += std::to_string(kinds->keyAt(i)) + " ";
    // The order offered is not the order of the keys: key 2 comes first in both modes and the
    // diagnostic kinds follow it as 1, 4, 3, 5. Key 2 is also the selection, so leaving diagnostic
    // mode does not take away the selected kind.
    EXPECT_EQ(keys, diag ? "2 1 4 3 5 " : "2 ");
    EXPECT_EQ(kinds->selectionKey(), 2);
    // These sub-menus exist in both modes, as the bounds above show by reaching their cells.
    // Diagnostic mode changes just whether they are offered.
    for (const char* menu : {"P_NOISE", "P_CARTESIAN", "P_SPHERE", "P_PERIODIC", "P_4TH_ORDER", "P_GEN_COORD_SYS"})
      EXPECT_EQ(static_cast<ParamCell*>(app->lookupCell((std::string("APP/P_GEN/") + menu).c_str()))->menuKey(),
                diag ? 2 : 0)
          << menu;
    // The menu of the one kind that is offered in both modes must itself be offered in both.
    EXPECT_EQ(static_cast<ParamCell*>(app->lookupCell("APP/P_GEN/P_ZERNIKE"))->menuKey(), 2);
    app->free();
  }
}

TEST(AppNew, CoupledCellsFollowEachOtherWithoutEcho) {
  Options options;
  // class, cell set, value, partner, the partner's value then (from the level and percentage
  // relations 100 - level * 100 / 255 and 255 - 2.55 * percent, and the mirrored minimum modulation).
  struct Case {
    const char* cls;
    const char* cell;
    double value;
    const char* partner;
    // At level 51 the percentage is 100 - 51 * 100 / 255 = 80, and at 20 percent the level is 255
    // - 2.55 * 20 = 204. The scale runs backwards: full level 255 gives 0 percent. The modulation
    // rows simply repeat the value in the partner.
    double expected;
  } cases[] = {
      {"OrvaneApp", "P_LIGHT_LEVEL", 255, "P_LIGHT_LEVEL_PCT", 0},
      {"OrvaneApp", "P_LIGHT_LEVEL", 51, "P_LIGHT_LEVEL_PCT", 80},
      {"OrvaneApp", "P_LIGHT_LEVEL_PCT", 100, "P_LIGHT_LEVEL", 0},
      {"OrvaneApp", "P_LIGHT_LEVEL_PCT", 20, "P_LIGHT_LEVEL", 204},
      {"OrvaneApp", "P_FOCUS_MIN_MOD_PCT", 5, "P_AUTO_TILT_MIN_MOD_PCT", 5},
      {"FTPApp", "P_AUTO_TILT_MIN_MOD_PCT", 7.5, "P_FOCUS_MIN_MOD_PCT", 7.5},
  };
  for (const Case& c : cases) {
    App* app = build(c.cls);
    ASSERT_NE(app, nullptr);
    auto* cell = static_cast<NumPC*>(app->cellWithIdent(c.cell));
    auto* partner = static_cast<NumPC*>(app->cellWithIdent(c.partner));
    ASSERT_TRUE(cell && partner) << c.cls << " " << c.cell;
    // One counter for each side of the pair. They are attached after the build, so the notices of
    // the construction are not in the counts.
    auto* cellCount = rt::make<NoticeCount>();
    auto* partnerCount = rt::make<NoticeCount>();
    cell->addDependent(cellCount);
    partner->addDependent(partnerCount);
    cell->number(c.value);
    EXPECT_NEAR(partner->number(), c.expected, 1e-9) << c.cls << " " << c.cell;
    // Exactly one notice on each side. If the partner's change were sent back to the cell that
    // started it, that cell would announce itself a second time and the count would be 2.
    EXPECT_EQ(cellCount->count, 1) << c.cls << " " << c.cell;
    EXPECT_EQ(partnerCount->count, 1) << c.cls << " " << c.cell;
    // The counters are taken off the cells before they are freed, and the application is freed
    // last. Otherwise the cells would still refer to dependents that no longer exist.
    cell->removeDependent(cellCount);
    partner->removeDependent(partnerCount);
    cellCount->free();
    partnerCount->free();
    app->free();
  }
  // With the reactions off, as during construction, nothing follows.
  App* app = build("OrvaneApp");
  app->cellUpdatesEnabled(0);
  static_cast<NumPC*>(app->cellWithIdent("P_LIGHT_LEVEL"))->number(255);
  // The percentage must still be the one belonging to the first level of 50, about 80.39. Had it
  // followed the level of 255 set above, it would be 0.
  EXPECT_NEAR(static_cast<NumPC*>(app->cellWithIdent("P_LIGHT_LEVEL_PCT"))->number(), 100 - 50 * 100 / 255.0, 1e-9);
  app->free();
}

TEST(AppNew, TheIndexOfAirFollowsTheEnvironmentalCells) {
  Options options;
  App* app = build("OrvaneApp");
  rt::Object* index = app->cellWithIdent("P_INDEX_AIR");
  ASSERT_NE(index, nullptr);
  // Sets the humidity to 0 to get dry air and leaves temperature and pressure at their first
  // values. The index is asked for afterwards, so the check also covers that it follows the cell
  // that was changed.
  static_cast<NumPC*>(app->cellWithIdent("P_HUMIDITY"))->number(0);
  // Dry air at 20 C and 760 Torr, worked out in Python from the index formula.
  EXPECT_NEAR(index->perform(rt::sel<"number">).dbl(), 1.0002717874583287, 1e-12);
  EXPECT_STREQ(static_cast<StrPC*>(app->cellWithIdent("P_MASKS_FILE"))->string(), "MyMasks.mas");
  app->free();
}

TEST(AppNew, FocusAndTiltMenusFollowTheGaugeRule) {
  Options options;
  struct Case {
    const char* cls;
    const char* present;
    const char* absent;
    // The upper bound of the focus adjustment in the cell's own unit, code 16. It is ten times
    // larger for the gauge; the class without focus has 0 here because it has no such cell to
    // compare.
    double mostAdjust;
  } cases[] = {
      {"FTPApp", "P_FOCUS P_AUTO_TILT_SIDE A_AUTO_TILT_MIN_CONTRAST A_AUTO_TILT_Y_POS",
       "P_FOCUS_DROP P_FOCUS_DEPTH P_FOCUS_ADAPT P_AUTO_TILT_MIN_CONTRAST P_AUTO_TILT_ADAPT", 1000000},
      {"VexorApp", "P_FOCUS_DROP P_FOCUS_ADAPT P_AUTO_TILT_DOMAIN P_AUTO_TILT_ADAPT A_FOCUS", "P_AUTO_TILT_SIDE", 100000},
      {"CornCubeApp", "", "P_FOCUS A_FOCUS P_AUTO_TILT A_AUTO_TILT", 0},
  };
  for (const Case& c : cases) {
    App* app = build(c.cls);
    ASSERT_NE(app, nullptr);
    std::istringstream present(c.present), absent(c.absent);
    // An empty list, as in the CornCubeApp row, yields no ident and the loop does not run. That
    // row tests absence alone.
    for (std::string id; present >> id;) EXPECT_NE(app->cellWithIdent(id.c_str()), nullptr) << c.cls << " " << id;
    // Among the application's own cells: the data cells below it carry cells of these idents too.
    for (std::string id; absent >> id;) EXPECT_EQ(app->ownCell(id.c_str()), nullptr) << c.cls << " " << id;
    // The adjustment starts at 20000 in the gauge and the microscope alike; just the upper bound
    // differs between them.
    if (auto* adjust = static_cast<NumPC*>(app->cellWithIdent("P_FOCUS_ADJUST"))) {
      EXPECT_EQ(adjust->maxNumber(), c.mostAdjust) << c.cls;
      EXPECT_EQ(adjust->number(), 20000) << c.cls;
      EXPECT_EQ(adjust->internalUnits(), 16) << c.cls;
    }
    app->free();
  }
}

TEST(AppNew, FocusSettingsHoldTheirUnitsBoundsAndFirstValues) {
  Options options;
  // An application with automatic focus that is not a gauge: every cell of the menu is there.
  App* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  // The converter is compared by identity below. A cell bound to some other linear converter would
  // not follow the application's choice of units.
  rt::Object* ln = app->units().linearUnitsConverter();
  const double none = kNoValue;
  struct Num {
    const char* ident;
    int32_t units;
    // False expects no converter at all. The cells in percent, counts and delays are such plain
    // numbers, and their unit code is 0.
    bool linear;  // bound to the linear converter
    double value, lo, hi;
    int32_t width, prec;
  } const nums[] = {
      {"P_FOCUS_DROP", 16, true, 600, 0, 1000, 10, 2},
      {"P_FOCUS_LIGHT_LEVEL_OFFSET_PCT", 0, false, 0, -100, 100, 5, 1},
      {"P_FOCUS_MIN_MOD_PCT", 0, false, 2, 0.001, 100, 6, 2},
      {"P_FOCUS_MIN_CONTRAST", 0, false, 10, 0, 100, 10, 2},
      {"P_FOCUS_DEPTH", 16, true, 1000, 50, 20000, 10, 2},
      {"P_FOCUS_ADJUST", 16, true, 20000, 0, 100000, 10, 2},
      {"P_FOCUS_RETRY_ADJUST", 16, true, 0, 0, 100000, 10, 2},
      {"P_FOCUS_OFFSET", 16, true, 0, -100000, 100000, 10, 2},
      {"P_FOCUS_N_SURFACES", 0, false, 1, 0, 100, 4, 0},
      {"P_FOCUS_X_OFFSET", 14, true, 0, -1, 1, 10, 2},
      {"P_FOCUS_Y_OFFSET", 14, true, 0, -1, 1, 10, 2},
      {"P_FOCUS_TILT_DELAY", 0, false, 0, 0, 5, 10, 2},
      {"P_FOCUS_BAILOUT_PCT", 0, false, 100, 0, 100, 4, 0},
      {"P_FOCUS_ZERO_POS", 14, true, none, -none, none, 10, 2},
      {"P_FOCUS_LOAD_POS", 14, true, none, -none, none, 10, 2},
  };
  for (const Num& c : nums) {
    SCOPED_TRACE(c.ident);
    auto* n = static_cast<NumPC*>(app->ownCell(c.ident));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->internalUnits(), c.units);
    EXPECT_EQ(n->unitsConverter(), c.linear ? ln : nullptr);
    EXPECT_EQ(n->defaultWidth(), c.width);
    EXPECT_EQ(n->defaultPrec(), c.prec);
    // Read before the bounds are tried, as those tests overwrite the value. The units and formats
    // above could be read at any time.
    EXPECT_EQ(n->number(), c.value);
    // The two stage positions start without a value and have no bounds, so the bounds helper has
    // nothing to try on them. What matters is that they take a position and can be cleared again.
    if (is_no_value(c.value)) {
      // Starts empty, takes a position and is emptied again.
      EXPECT_EQ(n->hugeAllowed(), 1);
      n->number(0.25);
      EXPECT_EQ(n->number(), 0.25);
      n->number(kNoValue);
      EXPECT_TRUE(is_no_value(n->number()));
      continue;
    }
    // A bound of 0 is tested a millionth beyond, so -1e-6 must be refused. That is coarser than
    // the helper's default of 1e-9.
    expectBoundsHold(n, c.lo, c.hi, 1e-6);
  }
  struct Sel {
    const char* ident;
    std::vector<std::pair<int, std::string>> entries;
    int selected;
    // Where this is false the drop-down state is not compared. It does not mean that the cell is a
    // drop-down menu.
    bool dropDownOff;
  } const sels[] = {
      {"P_FOCUS_MODE", {{1, "Software"}, {2, "Hardware"}, {3, "Scan"}}, 1, false},
      {"P_FOCUS_SCAN_RATE", {{1, "1X"}, {3, "3X"}, {5, "5X"}, {7, "7X"}, {9, "9X"}, {11, "11X"}}, 3, false},
      {"P_FOCUS_DATA", {{0, "Height"}, {1, "Intens"}}, 0, true},
      {"P_FOCUS_SURFACE", {{0, "Highest"}, {1, "Largest"}}, 0, true},
      {"P_FOCUS_ADAPT", {{0, "Off"}, {1, "During Pattern"}, {2, "Pattern On Bar"}}, 0, false},
      {"P_FOCUS_ACTION", {{0, "Calc. & Move"}, {1, "Calc. Only"}}, 0, false},
  };
  for (const Sel& c : sels) {
    SCOPED_TRACE(c.ident);
    auto* s = static_cast<SelPC*>(app->ownCell(c.ident));
    ASSERT_NE(s, nullptr);
    // The size has to stop the test when it is wrong, because the loop below uses the cell's count
    // to index the expected entries and would read past their end.
    ASSERT_EQ(s->size(), static_cast<int>(c.entries.size()));
    for (int k = 0; k < s->size(); ++k) {
      EXPECT_EQ(s->keyAt(k), c.entries[static_cast<size_t>(k)].first) << k;
      EXPECT_EQ(std::string(s->labelAt(k)), c.entries[static_cast<size_t>(k)].second) << k;
    }
    EXPECT_EQ(s->selectionKey(), c.selected);
    if (c.dropDownOff) {
      EXPECT_EQ(s->dropDownMenu(), 0);
    }
  }
  app->free();
  // The gauge's adjustments reach ten times as far.
  App* gauge = build("FTPApp");
  ASSERT_NE(gauge, nullptr);
  for (const char* ident : {"P_FOCUS_ADJUST", "P_FOCUS_RETRY_ADJUST"}) {
    SCOPED_TRACE(ident);
    auto* n = static_cast<NumPC*>(gauge->ownCell(ident));
    ASSERT_NE(n, nullptr);
    // A million is taken by the gauge, while the same cells in VexorApp above end at 100000. A
    // thousandth above it and a thousandth below 0 are then refused, and the value stays at a
    // million both times.
    n->number(1000000);
    EXPECT_EQ(n->number(), 1000000);
    n->number(1000000.001);
    EXPECT_EQ(n->number(), 1000000);
    n->number(-0.001);
    EXPECT_EQ(n->number(), 1000000);
  }
  gauge->free();
}

// The phase processing settings: first values, bounds (each taken, a millionth beyond refused),
// widths and precisions; a width of 0 keeps the cell class's own.
TEST(AppNew, PhaseCellsHoldTheirBoundsAndFormats) {
  Options options;
  App* app = build("VexorApp");  // fringe, scan and connection features: every numeric cell
  ASSERT_NE(app, nullptr);
  const double none = kNoValue;
  struct Num {
    const char* ident;
    double value, lo, hi;
    // A width of 0 in a row stands for the width of a cell that was given none, which is looked up
    // below instead of being written as a number. A precision of 0 is a real value and means no
    // decimals.
    int32_t width, prec;
  } const nums[] = {
      {"P_FRINGE_THRESHOLD", 0.25, 0, 1, 5, 2},     {"P_FRINGE_LIMIT", 2, 0, 10, 5, 2},
      {"P_FRINGE_SPACING", 0.7, 0, 1, 5, 2},        {"P_EFI_SIGMA_CENTER", 0, 0, none, 0, 0},
      {"P_EFI_SIGMA_ALIAS", 0, 0, none, 0, 0},      {"P_EFI_SIGMA_MAIN_PEAK", 0, 0, none, 0, 0},
      {"P_TRIM_CNT", 0, 0, none, 0, 0},             {"P_PHASE_AVG_CNT", 0, 0, 1024, 4, 0},
      {"P_PHASE_AVG_MIN_N_PCT", 100, 1, 100, 4, 0}, {"P_FDA_NOISE_THRESH", 10, 1, 100, 3, 0},
      {"P_MIN_AREA_SIZE", 20, 7, 1e7, 7, 0},        {"P_MAX_AREA_SIZE", 1e7, 7, 1e7, 7, 0},
      {"P_PRE_CONNECT_FILTER", 0, 0, 100, 3, 0},    {"P_CONNECT_NOISE_THRESH", 10, 0, 100, 3, 0},
      {"P_DISCON_FILTER", 60, 0, 100, 3, 0},
  };
  // A bare cell made just to learn the width that its class starts with. If that changes, the rows
  // without a width of their own follow without an edit.
  NumPC* plain = rt::make<NumPC>();
  const int32_t plainWidth = plain->defaultWidth();
  plain->free();
  for (const Num& c : nums) {
    SCOPED_TRACE(c.ident);
    auto* n = static_cast<NumPC*>(app->ownCell(c.ident));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->number(), c.value);
    EXPECT_EQ(n->defaultPrec(), c.prec);
    EXPECT_EQ(n->defaultWidth(), c.width ? c.width : plainWidth);
    // The last argument is tried where a row has no upper bound: the trim count and the three
    // Snapfringe masks must take 1e12. The remaining rows ignore it.
    expectBoundsHold(n, c.lo, c.hi, 1e-9, 1e12);
  }
  // Of the two cells, which have the same bounds and first value, just the filter may also be left
  // without a value. The flag is the one thing here that tells them apart.
  EXPECT_EQ(static_cast<NumPC*>(app->ownCell("P_EFI_SIGMA_MAIN_PEAK"))->hugeAllowed(), 1);
  EXPECT_EQ(static_cast<NumPC*>(app->ownCell("P_EFI_SIGMA_CENTER"))->hugeAllowed(), 0);
  app->free();
}

// The interferometer settings and their attributes: first values, bounds, formats and lengths.
TEST(AppNew, InterferometerCellsHoldTheirBoundsFormatsAndLengths) {
  Options options;
  // A family with the extra wavelengths, so that every numeric cell of the menu is there.
  App* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  const double none = kNoValue;
  struct Num {
    const char* ident;
    // Wavelengths and bandwidths are kept in metres, so 6.328e-7 is 632.8 nm and the range for a
    // wavelength runs from 0.1 to 100 micrometres.
    double value, lo, hi;
    int32_t prec;
  } const nums[] = {
      {"P_INTF_SF", 0.5, 0.125, 10, 3},         {"P_WAVE_IN", none, 1e-7, 1e-4, 4},
      {"P_WAVE_IN_1", 6.328e-7, 1e-7, 1e-4, 4}, {"P_SEC_WAVE_IN", 6.328e-7, 1e-7, 1e-4, 4},
      {"P_WAVE_IN_3", 6.328e-7, 1e-7, 1e-4, 4}, {"P_WAVE_IN_4", 6.328e-7, 1e-7, 1e-4, 4},
      {"P_BAND_IN", none, 0, 1e-6, 4},          {"P_BAND_IN_1", 0, 0, 1e-6, 4},
      {"P_BAND_IN_2", 0, 0, 1e-6, 4},           {"P_BAND_IN_3", 0, 0, 1e-6, 4},
      {"P_BAND_IN_4", 0, 0, 1e-6, 4},           {"P_WAVE_OUT", none, 1e-7, 1e-4, 2},
  };
  for (const Num& c : nums) {
    SCOPED_TRACE(c.ident);
    auto* n = static_cast<NumPC*>(app->ownCell(c.ident));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->defaultPrec(), c.prec);
    // A cell without a first value takes the instrument's when the application is bound to one.
    if (!is_no_value(c.value)) {
      EXPECT_EQ(n->number(), c.value);
    }
    // The bandwidths end at 1e-6, so a much finer step than the default is used at 0: -1e-15 must
    // be refused. At the upper end the helper's step is a millionth, which makes 2e-6 out of 1e-6.
    expectBoundsHold(n, c.lo, c.hi, 1e-15);
  }
  EXPECT_EQ(static_cast<NumPC*>(app->ownCell("P_INTF_SF"))->defaultWidth(), 5);
  EXPECT_EQ(static_cast<NumPC*>(app->valueCellWithIdent("P_WAVE_OUT"))->defaultWidth(), 10);
  // The camera resolutions, read-only at four decimals; the scan-focus one in no menu.
  auto* res = static_cast<NumPC*>(app->attributeWithIdent("A_LATERAL_RES"));
  // This resolution cell is not in the menu, so it is reached through the converter that owns it.
  // Its ident, label and menu key are checked afterwards to show that the right cell was found.
  auto* focusRes = static_cast<NumPC*>(
      static_cast<LateralBase*>(app->perform(rt::sel<"scanFocusLateralUnitsConverter">).obj())->resCell());
  ASSERT_NE(res, nullptr);
  ASSERT_NE(focusRes, nullptr);
  EXPECT_STREQ(focusRes->identSTR(), "A_SCAN_FOCUS_CAMERA_RES");
  EXPECT_STREQ(focusRes->labelSTR(), "Scan Focus Camera Res:");
  // Both cells must agree in precision, read-only state and unit. They differ in the menu key
  // alone: the scan-focus one has 0 and the ordinary one does not.
  for (NumPC* n : {res, focusRes}) {
    EXPECT_EQ(n->defaultPrec(), 4) << n->identSTR();
    EXPECT_TRUE(n->readOnly()) << n->identSTR();
    EXPECT_EQ(n->internalUnits(), 15) << n->identSTR();
  }
  EXPECT_EQ(focusRes->menuKey(), 0);
  EXPECT_NE(res->menuKey(), 0);
  EXPECT_EQ(static_cast<NumPC*>(app->ownCell("P_MANUAL_SHUTTER"))->defaultPrec(), 0);
  EXPECT_EQ(static_cast<SelPC*>(app->ownCell("P_INSTRUMENT"))->maxLen(), 30);
  struct Format {
    const char* ident;
    int32_t width, prec;
  } const formats[] = {{"A_INTF", 5, 3},           {"A_CAMERA_SIZE_X", 4, 0}, {"A_CAMERA_SIZE_Y", 4, 0},
                       {"A_MANUAL_SHUTTER", 3, 0}, {"A_OBL_FACTOR", 5, 3}};
  for (const Format& c : formats) {
    SCOPED_TRACE(c.ident);
    // The scale factor's attribute repeats its menu's ident.
    auto* n = static_cast<NumPC*>(app->lookupCell((std::string("APP/A_INTF/") + c.ident).c_str()));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->defaultWidth(), c.width);
    EXPECT_EQ(n->defaultPrec(), c.prec);
  }
  for (const char* ident : {"A_WAVE_IN", "A_WAVE_IN_1", "A_SEC_WAVE_IN", "A_WAVE_IN_3", "A_WAVE_IN_4", "A_BAND_IN",
                            "A_BAND_IN_1", "A_BAND_IN_2", "A_BAND_IN_3", "A_BAND_IN_4"}) {
    auto* n = static_cast<NumPC*>(app->ownCell(ident));
    ASSERT_NE(n, nullptr) << ident;
    EXPECT_EQ(n->defaultPrec(), 4) << ident;
  }
  struct Text {
    const char* ident;
    int32_t length, width;
  } const texts[] = {{"P_OBJECTIVE", 11, 11}, {"P_APERTURE", 11, 11},         {"A_INSTRUMENT", 30, 30},
                     {"A_INSTRUMENT_NAME", 80, 40}, {"A_IMAGE_ZOOM", 6, 6}, {"A_OBJECTIVE", 11, 11}};
  for (const Text& c : texts) {
    SCOPED_TRACE(c.ident);
    auto* t = static_cast<StrPC*>(app->ownCell(c.ident));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->defaultWidth(), c.width);
    const std::string longest(size_t(c.length), 'a');
    // The longest text is set and read back, then one more letter is refused and the first text
    // must still be there. The text refused starts with the same letters, so it is the length
    // compared at the end that shows a change.
    EXPECT_NE(t->string(longest.c_str()), nullptr);
    EXPECT_EQ(t->string(), longest);
    EXPECT_EQ(t->string((longest + "b").c_str()), nullptr) << "one character too many";
    EXPECT_EQ(t->string(), longest);
  }
  app->free();
  // The choices, in the order offered, and their first selection (-1: none); an interferometer
  // application with the ring/spot feature has every one of them.
  App* orvane = build("OrvaneApp");
  // Another class is needed for the choices, because the microscope has neither the coherence mode
  // nor the ring/spot mode.
  ASSERT_NE(orvane, nullptr);
  using Entries = std::vector<std::pair<int32_t, std::string>>;
  const struct {
    const char* ident;
    Entries entries;
    int32_t selected;
  } sels[] = {
      {"P_CAMERA_GAIN", {{1, "1X"}, {2, "2X"}, {4, "4X"}}, 1},
      {"P_FOCUS_LOCK", {{1, "Off"}, {0, "On"}}, 1},
      {"A_CAMERA_GAIN", {{1, "1X"}, {2, "2X"}, {4, "4X"}, {8, "8X"}}, -1},
      {"A_COHERENCE_MODE", {{0, "None"}, {1, "Standard"}, {2, "Short"}}, -1},
      {"A_SURFACE_FILTER", {{0, "None"}, {1, "Standard"}, {2, "Rough"}}, -1},
      {"A_RING_SPOT_MODE", {{0, "Spot"}, {1, "Ring"}}, -1},
  };
  for (const auto& c : sels) {
    // The keys are not in step with the order in the focus lock, where Off has key 1 and comes
    // first and On has key 0. The gain attribute offers 8X, which the parameter does not, so the
    // two lists cannot be shared.
    auto* s = static_cast<SelPC*>(orvane->ownCell(c.ident));
    ASSERT_NE(s, nullptr) << c.ident;
    Entries got;
    for (int32_t k = 0; k < s->nSelections(); ++k) got.emplace_back(s->keyAt(k), s->labelAt(k));
    EXPECT_EQ(got, c.entries) << c.ident;
    EXPECT_EQ(s->selectionKey(), c.selected) << c.ident;
  }
  EXPECT_EQ(static_cast<SelPC*>(orvane->ownCell("P_FOCUS_LOCK"))->dropDownMenu(), 0);
  EXPECT_EQ(static_cast<SelPC*>(orvane->ownCell("P_CAMERA_GAIN"))->dropDownMenu(), 1);
  orvane->free();
}

// The phase processing settings: each bound is taken and a step beyond it refused (a lower bound
// alone where the menu sets only a minimum).
TEST(AppNew, PhaseProcessingCellsHoldTheirBounds) {
  Options options;
  App* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  const double none = kNoValue;
  struct Num {
    const char* ident;
    double lo, hi;
    // Tells the cells that may be missing from those that may not. A missing cell is passed over
    // when this is false and fails the test when it is true.
    bool needed;  // made whatever the features
  } const nums[] = {
      {"P_FRINGE_THRESHOLD", 0, 1, false},   {"P_FRINGE_LIMIT", 0, 10, false},
      {"P_FRINGE_SPACING", 0, 1, false},     {"P_EFI_SIGMA_CENTER", 0, none, true},
      {"P_EFI_SIGMA_ALIAS", 0, none, true},  {"P_EFI_SIGMA_MAIN_PEAK", 0, none, true},
      {"P_TRIM_CNT", 0, none, true},         {"P_PHASE_AVG_CNT", 0, 1024, true},
      {"P_PHASE_AVG_MIN_N_PCT", 1, 100, true}, {"P_FDA_NOISE_THRESH", 1, 100, false},
      {"P_MIN_AREA_SIZE", 7, 10000000, false}, {"P_MAX_AREA_SIZE", 7, 10000000, false},
      {"P_PRE_CONNECT_FILTER", 0, 100, false}, {"P_CONNECT_NOISE_THRESH", 0, 100, false},
      {"P_DISCON_FILTER", 0, 100, false},
  };
  // Counts the cells that were really tried. Its check at the end keeps the test from passing with
  // the optional cells gone, since the six needed ones alone do not reach ten.
  int seen = 0;
  for (const Num& c : nums) {
    SCOPED_TRACE(c.ident);
    auto* n = static_cast<NumPC*>(app->valueCellWithIdent(c.ident));
    if (!n) {
      EXPECT_FALSE(c.needed);
      continue;
    }
    ++seen;
    // Cells that are open above must take 1e300, so the check would also find a large hidden
    // limit. Rows with an upper bound do not use the number.
    expectBoundsHold(n, c.lo, c.hi, 1e-9, 1e300);
  }
  EXPECT_GE(seen, 10);
  app->free();
}

// The manipulate, script and anti-vibration settings: their first values, bounds and lengths.
TEST(AppNew, ManipulateScriptAndAntiVibrationCellsHoldTheirBounds) {
  Options options;
  App* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  struct Num {
    const char* ident;
    double value;
    double takes[2];
    // Two values to refuse for the two to take. The tolerance has a lower bound of 0 and no upper
    // one in this table, so both of its refused values are negative; the average count has one
    // just outside each end.
    double refuses[2];
    int32_t width, prec;
  } const nums[] = {
      {"P_ALIGNMENT_TOL", 1, {0, 1e6}, {-1e-6, -1}, 4, 1},
      {"P_AVG_MIN_ACCUM", 1, {1, 100}, {1 - 1e-6, 100 + 1e-4}, 4, 0},
  };
  for (const Num& c : nums) {
    SCOPED_TRACE(c.ident);
    auto* n = static_cast<NumPC*>(app->ownCell(c.ident));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->number(), c.value);
    EXPECT_EQ(n->defaultWidth(), c.width);
    EXPECT_EQ(n->defaultPrec(), c.prec);
    for (double v : c.takes) {
      n->number(v);
      EXPECT_EQ(n->number(), v);
      // Each refused value is tried from each accepted one, four attempts per cell. With 1 stored,
      // 100.0001 must leave the 1 alone, so a cell that moved to the nearest bound would be
      // noticed.
      for (double r : c.refuses) {
        n->number(r);
        EXPECT_EQ(n->number(), v) << r << " refused";
      }
    }
  }
  auto* accum = static_cast<NumPC*>(app->ownCell("P_AVG_MIN_ACCUM"));
  // Repeats the refusal for whole numbers from the middle of the range. The 7 must remain; a cell
  // that limited the value instead of refusing it would show 1 or 100.
  for (double r : {0.0, 101.0}) {
    accum->number(7);
    accum->number(r);
    EXPECT_EQ(accum->number(), 7) << r;
  }
  struct Text {
    const char* ident;
    const char* value;
    int32_t length;
  } const texts[] = {{"P_SCRIPT_FILE", "MyScript.scr", 20},
                      {"P_ANTI_VIBRATION_CAL_FILE_NAME", "@", 80},
                      {"A_FILMS_ANTI_VIBRATION_CAL_FILE_NAME", "", 80}};
  for (const Text& c : texts) {
    SCOPED_TRACE(c.ident);
    auto* t = static_cast<StrPC*>(app->ownCell(c.ident));
    ASSERT_NE(t, nullptr);
    // The first text is read before longer ones are written. The lengths differ between the rows,
    // but the displayed width is 20 for all three.
    EXPECT_STREQ(t->string(), c.value);
    EXPECT_EQ(t->defaultWidth(), 20);
    const std::string longest(size_t(c.length), 'a');
    EXPECT_NE(t->string(longest.c_str()), nullptr);
    EXPECT_EQ(t->string(), longest);
    EXPECT_EQ(t->string((longest + "b").c_str()), nullptr) << "one character too many";
    EXPECT_EQ(t->string(), longest);
  }
  struct Sel {
    const char* ident;
    std::vector<std::pair<int, std::string>> entries;
    int selected;
  } const sels[] = {
      {"P_ALIGNMENT", {{0, "None"}, {1, "Fiducials"}}, 0},
      {"P_ALIGNMENT_SCALING", {{1, "Isomorphic"}, {2, "Anamorphic"}}, 1},
  };
  for (const Sel& c : sels) {
    SCOPED_TRACE(c.ident);
    auto* s = static_cast<SelPC*>(app->ownCell(c.ident));
    ASSERT_NE(s, nullptr);
    // Stops the test on a wrong number of choices, as the loop below indexes the expected entries
    // by the cell's own count.
    ASSERT_EQ(s->size(), static_cast<int>(c.entries.size()));
    for (int k = 0; k < s->size(); ++k) {
      EXPECT_EQ(s->keyAt(k), c.entries[static_cast<size_t>(k)].first) << k;
      EXPECT_EQ(std::string(s->labelAt(k)), c.entries[static_cast<size_t>(k)].second) << k;
    }
    EXPECT_EQ(s->selectionKey(), c.selected);
  }
  app->free();
}

TEST(AppNew, AttributeMenusHoldTheMeasuredNumbersAsResultCells) {
  Options options;
  // The microscope family has scanning, light level, phase-shifter calibration, fringe centres and
  // focus; an all-clear application has none of these numbers.
  App* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  // The converters are compared by identity in the table. Lengths need the linear one, the pitch
  // and roll adjustments the angle one, and plain counts and percentages have none.
  rt::Object* ln = app->units().linearUnitsConverter();
  rt::Object* an = app->units().angleUnitsConverter();
  struct Case {
    const char* path;
    int32_t width, prec, units;
    rt::Object* cvtr;
  } cases[] = {
      {"APP/A_CAPTURE/A_SCAN_RAMP_SLOPE", 4, 1, 22, ln},   {"APP/A_CAPTURE/A_LIGHT_LEVEL", 3, 0, 0, nullptr},
      {"APP/A_CAPTURE/A_LIGHT_LEVEL_PCT", 5, 1, 0, nullptr}, {"APP/A_CAPTURE/A_DYN_LIGHT_LEVEL", 3, 0, 0, nullptr},
      {"APP/A_CAPTURE/A_DYN_LIGHT_LEVEL_PCT", 5, 1, 0, nullptr}, {"APP/A_CAPTURE/A_RAMP_GAIN", 4, 0, 0, nullptr},
      {"APP/A_PHASE/A_N_FRINGE_CENTERS", 4, 0, 0, nullptr}, {"APP/A_FOCUS/A_FOCUS_POS", 10, 2, 14, ln},
      {"APP/A_FOCUS/A_FOCUS_ERROR", 8, 0, 14, ln},          {"APP/A_FOCUS/A_FOCUS_ADJUST", 10, 2, 14, ln},
      {"APP/A_FOCUS/A_FOCUS_PITCH_ADJUST", 10, 2, 33, an},  {"APP/A_FOCUS/A_FOCUS_ROLL_ADJUST", 10, 2, 33, an},
  };
  for (const Case& c : cases) {
    rt::Object* o = app->lookupCell(c.path);
    ASSERT_NE(o, nullptr) << c.path;
    // The class is confirmed before the cast to NumDC, because the calls that follow exist just
    // for result cells. An ordinary NumPC under the same path would fail here.
    ASSERT_TRUE(o->isKindOf(NumDC::staticClass())) << c.path;
    auto* r = static_cast<NumDC*>(o);
    // Three settings shared by these measured numbers. An option mask of 0 sets them apart from a
    // result made by masterModelNew, which has 255 or 2047.
    EXPECT_EQ(r->updateMode(), 2) << c.path;
    EXPECT_EQ(r->menuKey(), 4) << c.path;
    EXPECT_EQ(r->optionMask(), 0) << c.path;
    EXPECT_EQ(r->defaultWidth(), c.width) << c.path;
    EXPECT_EQ(r->defaultPrec(), c.prec) << c.path;
    EXPECT_EQ(r->internalUnits(), c.units) << c.path;
    EXPECT_EQ(r->unitsConverter(), c.cvtr) << c.path;
  }
  // The accessors reach the focus results; the light level sits between its neighbours.
  EXPECT_EQ(app->perform(rt::sel<"focusPosAC">).as<rt::Object>(), app->lookupCell("APP/A_FOCUS/A_FOCUS_POS"));
  EXPECT_EQ(app->perform(rt::sel<"focusRollAdjustAC">).as<rt::Object>(), app->lookupCell("APP/A_FOCUS/A_FOCUS_ROLL_ADJUST"));
  const std::string capture = dump_under(app, "APP/A_CAPTURE");
  // Compares positions in the dump, so the order is checked without a full listing. The tab after
  // each ident matters: without it A_LIGHT_LEVEL would also match the beginning of
  // A_LIGHT_LEVEL_PCT.
  EXPECT_LT(capture.find("A_AGC\t"), capture.find("A_LIGHT_LEVEL\t"));
  EXPECT_LT(capture.find("A_LIGHT_LEVEL_PCT\t"), capture.find("A_LLC_DELAY\t"));
  EXPECT_LT(capture.find("A_RAMP_CAL\t"), capture.find("A_RAMP_GAIN\t"));
  EXPECT_LT(capture.find("A_RAMP_GAIN\t"), capture.find("A_MIN_MOD_PCT\t"));
  app->free();
  App* clear = build("App");
  // The table of paths is used a second time: not one of them may lead to a cell in the
  // application without features.
  for (const Case& c : cases) EXPECT_EQ(clear->lookupCell(c.path), nullptr) << c.path;
  clear->free();
}

TEST(AppNew, AMeasurementResetsExactlyTheContextAttributes) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  // The sequence count, the pattern's twelve and the stitch's two memory figures.
  ASSERT_EQ(app->contextAttributes()->size(), 15u);
  EXPECT_EQ(app->contextAttributes()->at(0), app->cellWithIdent("A_AUTO_SEQ_COUNT"));
  for (const char* ident : {"A_PATTERN_NUMBER", "A_PATTERN_ROW", "A_WITHIN_FIELD_PATTERN_X", "A_STITCH_RAM_RQD"})
    EXPECT_TRUE(app->contextAttributes()->contains(app->ownCell(ident))) << ident;
  auto* count = static_cast<NumPC*>(app->cellWithIdent("A_AUTO_SEQ_COUNT"));
  // An attribute that is not in the collection, as the control. It has to survive the reset that
  // clears the sequence count.
  auto* other = static_cast<NumPC*>(app->cellWithIdent("A_MIN_MOD_PCT"));
  // Both get a value first, since attributes start without one. Otherwise the invalid count after
  // the reset would prove nothing.
  count->number(3);
  other->number(15);
  app->resetContextAttributes();
  EXPECT_FALSE(count->dataValid());
  EXPECT_TRUE(other->dataValid());
  // The instrument's name, the settings file and the encoded zoom's magnification stay through a
  // reset of the attributes.
  ASSERT_EQ(app->staticAttributes()->size(), 3u);
  EXPECT_EQ(app->staticAttributes()->at(0), app->cellWithIdent("A_INSTRUMENT_NAME"));
  EXPECT_EQ(app->staticAttributes()->at(1), app->cellWithIdent("A_SETTINGS_FILE"));
  EXPECT_EQ(app->staticAttributes()->at(2), app->cellWithIdent("A_RQI_ENC_ZOOM_INSTR_MAG"));
  app->free();
  App* clear = build("App");
  EXPECT_EQ(clear->contextAttributes()->size(), 0u);
  clear->free();
}

// Each family saves with the configurations a new window gets (the panel button holds the
// application; a selection cell that acts on its application holds it too) and loads again.
TEST(AppNew, ALoadedApplicationIsBuiltByItsClass) {
  Options options;
  const struct {
    const char* cls;
    // Cells looked up in the application after loading. An empty list still checks that the family
    // can be saved and loaded and comes back as its own class.
    std::vector<const char*> idents;
  } families[] = {
      {"VexorApp", {"P_SEC_WAVE_IN", "P_FOCUS_DEPTH", "A_AUTO_TILT_X_POS", "P_MOUSE"}},
      {"OrvaneApp", {"A_AUTO_SEQ_COUNT", "A_MIN_MOD_PCT"}},
      {"FTPApp", {}},
      {"KVLApp", {}},
  };
  for (const auto& f : families) {
    TempDir dir;
    const std::string path = dir / "saved.app";
    App* app = build(f.cls);
    ASSERT_NE(app, nullptr);
    // The layout gets its application before it creates the configurations, because these are made
    // for that client. Both are then written to one file.
    auto* cfg = rt::make<AppVwCfg>();
    cfg->client(app);
    cfg->createSystemConfigs();
    // Gives null on success and otherwise a text that says why. The next line turns it into a
    // plain string, so a failure prints the reason, and the text is then freed here.
    rt::CharString* why = saveAppTo(app, cfg, path.c_str());
    EXPECT_EQ(why ? std::string(why->str()) : "", "") << f.cls;
    if (why) why->free();
    // The configurations are released before the layout that holds them, and the application goes
    // last. The loaded pair below is taken down in the same order.
    cfg->freeFrontConfigs();
    cfg->free();
    app->free();
    // A list of applications loading at start-up is not aborted by the construction of the first.
    userAbortFlag = 0;
    App* loaded = nullptr;
    AppVwCfg* layout = nullptr;
    // Like the save, null means success. The test stops otherwise, as both pointers are used from
    // here on and start out null.
    ASSERT_EQ(loadAppFrom(path.c_str(), &loaded, &layout), nullptr) << f.cls;
    EXPECT_EQ(userAbortFlag, 0);
    // The object that comes back must be of the class that was saved and not of a general
    // application class, which is what the name shows.
    EXPECT_STREQ(loaded->name(), f.cls);
    for (const char* ident : f.idents) EXPECT_NE(loaded->cellWithIdent(ident), nullptr) << f.cls << " " << ident;
    // The loaded application and its layout belong to the caller, who has to free them like those
    // that were built by hand.
    layout->freeFrontConfigs();
    layout->free();
    loaded->free();
  }
}

// Has the signature of calloc so that it can stand in for the dm_calloc hook, and reports failure
// whatever size is asked for.
void* fail_calloc(size_t, size_t) { return nullptr; }

TEST(AppNew, ARecordThatCannotBeAllocatedGivesUpOnlyThatApplication) {
  Options options;
  // The hook is shared by the process, so its former value is kept and put back right after the
  // one build that must fail, before any expectation runs.
  dm_calloc_fn saved = dm_calloc;
  dm_calloc = fail_calloc;
  App* app = build("OrvaneApp");
  dm_calloc = saved;
  // A failed allocation must show as a null application and not as one that is half made. There is
  // nothing to free in this case.
  EXPECT_EQ(app, nullptr);
  // The same class is built again with the real allocator. This shows that the failure left
  // nothing behind that would stop the next application.
  App* next = build("OrvaneApp");
  ASSERT_NE(next, nullptr);
  next->free();
}

}  // namespace

// The phase-correction menus (an application with the feature) and the distortion-correction
// menus (another), as their tables list them; the modulation switch closes the correction menu.
TEST(AppNew, CorrectionMenusEqualTheTranscribedListings) {
  Options options;
  // Written for an application outside diagnostic mode, which is why the modulation switch has
  // menu key 0. The parameters start with n = 1 and k = 0, and the attributes without a value.
  const std::string phase =
      "APP/P_PHASE_CORRECTION\tMnuPC\tPhase Correction\t2\tP\t-\n"
      "APP/P_PHASE_CORRECTION/P_PHASE_CORRECTION\tSelPC\tPhase Correction:\t2\tPl\tNone\n"
      "APP/P_PHASE_CORRECTION/P_TEST_REGION_N\tNumPC\tTest Region n:\t2\tPl\t1.0000\n"
      "APP/P_PHASE_CORRECTION/P_TEST_REGION_K\tNumPC\tTest Region k:\t2\tPl\t0.0000\n"
      "APP/P_PHASE_CORRECTION/P_TEST_REGION_OFFSET\tNumPC\tTest Region Offset:\t2\tPl\t0.00\n"
      "APP/P_PHASE_CORRECTION/P_REF_REGION_N\tNumPC\tRef Region n:\t2\tPl\t1.0000\n"
      "APP/P_PHASE_CORRECTION/P_REF_REGION_K\tNumPC\tRef Region k:\t2\tPl\t0.0000\n"
      "APP/P_PHASE_CORRECTION/P_REF_REGION_OFFSET\tNumPC\tRef Region Offset:\t2\tPl\t0.00\n"
      "APP/P_PHASE_CORRECTION/P_PHASE_MOD_CORRECTION\tBoolPC\tPhase Mod Correction:\t0\tP\tNo\n"
      "APP/A_PHASE_CORRECTION\tMnuPC\tPhase Correction\t2\tAr\t-\n"
      "APP/A_PHASE_CORRECTION/A_PHASE_CORRECTION\tSelPC\tPhase Correction:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_TEST_REGION_N\tNumPC\tTest Region n:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_TEST_REGION_K\tNumPC\tTest Region k:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_TEST_REGION_OFFSET\tNumPC\tTest Region Offset:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_REF_REGION_N\tNumPC\tRef Region n:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_REF_REGION_K\tNumPC\tRef Region k:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_REF_REGION_OFFSET\tNumPC\tRef Region Offset:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_PHASE_MOD_CORRECTION\tBoolPC\tPhase Mod Correction:\t0\tPr\t-\n";
  // The attributes outnumber the parameters here: the numerical apertures, f-numbers and
  // calibration figures are recorded but cannot be set in the parameter menu.
  const std::string distortion =
      "APP/P_DISTORTION_CORRECTION\tMnuPC\tDistortion Correction\t2\tP\t-\n"
      "APP/P_DISTORTION_CORRECTION/P_SPH_DISTORTION_CORRECTION\tBoolPC\tSpherical Distortion Correction:\t2\tP\tNo\n"
      "APP/P_DISTORTION_CORRECTION/P_PART_RADIUS\tNumPC\tPart Radius:\t2\tP\t0.00\n"
      "APP/A_DISTORTION_CORRECTION\tMnuPC\tDistortion Correction\t2\tAr\t-\n"
      "APP/A_DISTORTION_CORRECTION/A_SPH_DISTORTION_CORRECTION\tBoolPC\tSpherical Distortion Correction:\t2\tPr\t-\n"
      "APP/A_DISTORTION_CORRECTION/A_PART_RADIUS\tNumPC\tPart Radius:\t2\tPr\t-\n"
      "APP/A_DISTORTION_CORRECTION/A_PART_NA\tNumPC\tPart NA:\t2\tPr\t-\n"
      "APP/A_DISTORTION_CORRECTION/A_PART_FNUM\tNumPC\tPart f-number:\t2\tPr\t-\n"
      "APP/A_DISTORTION_CORRECTION/A_CAL_RADIUS\tNumPC\tCalibration Radius:\t2\tPr\t-\n"
      "APP/A_DISTORTION_CORRECTION/A_CAL_NA\tNumPC\tCalibration NA:\t2\tPr\t-\n"
      "APP/A_DISTORTION_CORRECTION/A_CAL_FNUM\tNumPC\tCalibration f-number:\t2\tPr\t-\n";
  // The pole-tip applications call the test and reference regions the base and the air-bearing
  // surface, and add the pole region's cells after the base's.
  const std::string poleTip =
      "APP/P_PHASE_CORRECTION\tMnuPC\tPhase Correction\t2\tP\t-\n"
      "APP/P_PHASE_CORRECTION/P_PHASE_CORRECTION\tSelPC\tPhase Correction:\t2\tPl\tNone\n"
      "APP/P_PHASE_CORRECTION/P_TEST_REGION_N\tNumPC\tBase Region n:\t2\tPl\t1.0000\n"
      "APP/P_PHASE_CORRECTION/P_TEST_REGION_K\tNumPC\tBase Region k:\t2\tPl\t0.0000\n"
      "APP/P_PHASE_CORRECTION/P_TEST_REGION_OFFSET\tNumPC\tBase Region Offset:\t2\tPl\t0.00\n"
      "APP/P_PHASE_CORRECTION/P_REF_REGION_N\tNumPC\tABS Region n:\t2\tPl\t1.0000\n"
      "APP/P_PHASE_CORRECTION/P_REF_REGION_K\tNumPC\tABS Region k:\t2\tPl\t0.0000\n"
      "APP/P_PHASE_CORRECTION/P_REF_REGION_OFFSET\tNumPC\tABS Region Offset:\t2\tPl\t0.00\n"
      "APP/P_PHASE_CORRECTION/P_PHASE_MOD_CORRECTION\tBoolPC\tPhase Mod Correction:\t0\tP\tNo\n"
      "APP/P_PHASE_CORRECTION/P_POLE_REGION_N\tNumPC\tPole Region n:\t2\tPl\t1.0000\n"
      "APP/P_PHASE_CORRECTION/P_POLE_REGION_K\tNumPC\tPole Region k:\t2\tPl\t0.0000\n"
      "APP/P_PHASE_CORRECTION/P_POLE_REGION_OFFSET\tNumPC\tPole Region Offset:\t2\tPl\t0.00\n"
      "APP/A_PHASE_CORRECTION\tMnuPC\tPhase Correction\t2\tAr\t-\n"
      "APP/A_PHASE_CORRECTION/A_PHASE_CORRECTION\tSelPC\tPhase Correction:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_TEST_REGION_N\tNumPC\tBase Region n:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_TEST_REGION_K\tNumPC\tBase Region k:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_TEST_REGION_OFFSET\tNumPC\tBase Region Offset:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_REF_REGION_N\tNumPC\tABS Region n:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_REF_REGION_K\tNumPC\tABS Region k:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_REF_REGION_OFFSET\tNumPC\tABS Region Offset:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_PHASE_MOD_CORRECTION\tBoolPC\tPhase Mod Correction:\t0\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_POLE_REGION_N\tNumPC\tPole Region n:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_POLE_REGION_K\tNumPC\tPole Region k:\t2\tPr\t-\n"
      "APP/A_PHASE_CORRECTION/A_POLE_REGION_OFFSET\tNumPC\tPole Region Offset:\t2\tPr\t-\n";
  const struct {
    const char* cls;
    // The text of the four correction menus taken together. A class has the phase or the
    // distortion menus in this table, not both, and App with its empty text must have none of
    // them.
    std::string expected;
  } cases[] = {{"VexorApp", phase},         {"PoleTipRecApp", poleTip}, {"MRPoleTipRecApp", poleTip},
               {"TrimPtrApp", poleTip},     {"OrvaneApp", distortion},  {"App", ""}};
  for (const auto& c : cases) {
    App* app = build(c.cls);
    ASSERT_NE(app, nullptr);
    const std::string all = cell_tree_dump(app);
    std::string seen;
    // The parts are joined in this fixed order. A menu that the class does not have adds nothing,
    // so one loop serves the classes with phase, with distortion and without correction.
    for (const char* m : {"APP/P_PHASE_CORRECTION", "APP/A_PHASE_CORRECTION", "APP/P_DISTORTION_CORRECTION",
                          "APP/A_DISTORTION_CORRECTION"})
      seen += dump_under(all, m);
    EXPECT_EQ(seen, c.expected) << c.cls;
    // The bounds of the optical constants, their display, and the offsets in metres.
    if (auto* n = static_cast<NumPC*>(app->valueCellWithIdent("P_TEST_REGION_N"))) {
      // An index of 0.1 to 10 cannot be 0 or negative, while the constant k may have either sign.
      // The reference region has to follow the same bounds as the test region.
      EXPECT_EQ(n->minNumber(), 0.1);
      EXPECT_EQ(n->maxNumber(), 10);
      auto* k = static_cast<NumPC*>(app->valueCellWithIdent("P_TEST_REGION_K"));
      EXPECT_EQ(k->minNumber(), -10);
      EXPECT_EQ(k->maxNumber(), 10);
      auto* rn = static_cast<NumPC*>(app->valueCellWithIdent("P_REF_REGION_N"));
      auto* rk = static_cast<NumPC*>(app->valueCellWithIdent("P_REF_REGION_K"));
      EXPECT_EQ(rn->minNumber(), 0.1);
      EXPECT_EQ(rn->maxNumber(), 10);
      EXPECT_EQ(rk->minNumber(), -10);
      EXPECT_EQ(rk->maxNumber(), 10);
      // The correction's three choices, the parameter on None, the attribute on none.
      for (const auto& [ident, selected] : {std::pair{"P_PHASE_CORRECTION", 0}, std::pair{"A_PHASE_CORRECTION", -1}}) {
        auto* s = static_cast<SelPC*>(app->valueCellWithIdent(ident));
        ASSERT_NE(s, nullptr) << ident;
        std::vector<std::pair<int32_t, std::string>> got;
        // The counter k hides the cell pointer of the same name from the block around it. The
        // pointer is not needed inside this loop.
        for (int32_t k = 0; k < s->nSelections(); ++k) got.emplace_back(s->keyAt(k), s->labelAt(k));
        EXPECT_EQ(got, (std::vector<std::pair<int32_t, std::string>>{{0, "None"}, {1, "Offset"}, {2, "n and k"}}))
            << c.cls << " " << ident;
        EXPECT_EQ(s->selectionKey(), selected) << c.cls << " " << ident;
      }
      for (const char* ident : {"P_TEST_REGION_N", "P_TEST_REGION_K", "P_REF_REGION_N", "P_REF_REGION_K",
                                "A_TEST_REGION_N", "A_TEST_REGION_K", "A_REF_REGION_N", "A_REF_REGION_K"}) {
        auto* cell = static_cast<NumPC*>(app->ownCell(ident));
        ASSERT_NE(cell, nullptr) << ident;
        EXPECT_EQ(cell->defaultWidth(), 8) << ident;
        EXPECT_EQ(cell->defaultPrec(), 4) << ident;
        EXPECT_EQ(cell->internalUnits(), 0) << ident;
      }
      for (const char* ident : {"P_TEST_REGION_OFFSET", "P_REF_REGION_OFFSET", "A_TEST_REGION_OFFSET",
                                "A_REF_REGION_OFFSET"}) {
        auto* cell = static_cast<NumPC*>(app->ownCell(ident));
        ASSERT_NE(cell, nullptr) << ident;
        EXPECT_EQ(cell->internalUnits(), 15) << ident;
        // Identity with the application's linear converter is checked, so that the offsets follow
        // a change of the linear unit system like its other lengths.
        EXPECT_EQ(cell->unitsConverter(), app->units().linearUnitsConverter()) << ident;
      }
    }
    // The distortion attributes: radii in metres, apertures and f-numbers 4 wide with 2 decimals.
    if (app->ownCell("A_PART_NA")) {
      for (const char* ident : {"A_PART_NA", "A_PART_FNUM", "A_CAL_NA", "A_CAL_FNUM"}) {
        auto* cell = static_cast<NumPC*>(app->ownCell(ident));
        EXPECT_EQ(cell->defaultWidth(), 4) << ident;
        EXPECT_EQ(cell->defaultPrec(), 2) << ident;
        EXPECT_EQ(cell->internalUnits(), 0) << ident;
      }
      for (const char* ident : {"P_PART_RADIUS", "A_PART_RADIUS", "A_CAL_RADIUS"}) {
        auto* cell = static_cast<NumPC*>(app->ownCell(ident));
        EXPECT_EQ(cell->internalUnits(), 15) << ident;
        EXPECT_EQ(cell->unitsConverter(), app->units().linearUnitsConverter()) << ident;
      }
    }
    // The pole region's: the same bounds and display, the offset in metres on the linear units.
    if (auto* n = static_cast<NumPC*>(app->valueCellWithIdent("P_POLE_REGION_N"))) {
      // PoleTipRecApp, MRPoleTipRecApp and TrimPtrApp reach this block. The labels of the regions
      // differ from those of VexorApp, but the idents of the shared cells do not, so the checks
      // above have already covered them.
      auto* k = static_cast<NumPC*>(app->valueCellWithIdent("P_POLE_REGION_K"));
      EXPECT_EQ(n->minNumber(), 0.1);
      EXPECT_EQ(n->maxNumber(), 10);
      EXPECT_EQ(k->minNumber(), -10);
      EXPECT_EQ(k->maxNumber(), 10);
      for (const char* ident : {"P_POLE_REGION_N", "P_POLE_REGION_K", "A_POLE_REGION_N", "A_POLE_REGION_K"}) {
        auto* cell = static_cast<NumPC*>(app->ownCell(ident));
        EXPECT_EQ(cell->defaultWidth(), 8) << ident;
        EXPECT_EQ(cell->defaultPrec(), 4) << ident;
      }
      for (const char* ident : {"P_POLE_REGION_OFFSET", "A_POLE_REGION_OFFSET"}) {
        auto* cell = static_cast<NumPC*>(app->ownCell(ident));
        EXPECT_EQ(cell->internalUnits(), 15) << ident;
        EXPECT_EQ(cell->unitsConverter(), app->units().linearUnitsConverter()) << ident;
      }
    }
    // The pole-tip kinds centre on the poles: the pattern's scalers of the centring error take a
    // fraction of it, all of it by default.
    for (const char* ident : {"P_AUTO_CENTER_X_ERROR_SCALER", "P_AUTO_CENTER_Y_ERROR_SCALER"}) {
      auto* scaler = static_cast<NumPC*>(app->valueCellWithIdent(ident));
      // Decided by the class name: PoleTipRecApp and MRPoleTipRecApp go on. TrimPtrApp is passed
      // over although it shares the pole-tip listing, and the skip comes before the assertion, so
      // a class without the cell does not fail.
      if (std::string(c.cls).find("PoleTip") == std::string::npos) continue;
      ASSERT_NE(scaler, nullptr) << c.cls << " " << ident;
      // A scaler of 1 applies the whole centring error and 0 none of it. With 0.5 an error of 4
      // would be taken as 2; numbers outside 0 to 1 lie beyond the cell's bounds.
      EXPECT_EQ(scaler->number(), 1) << ident;
      EXPECT_EQ(scaler->minNumber(), 0) << ident;
      EXPECT_EQ(scaler->maxNumber(), 1) << ident;
      EXPECT_EQ(scaler->defaultWidth(), 4) << ident;
      EXPECT_EQ(scaler->defaultPrec(), 2) << ident;
    }
    app->free();
  }
}

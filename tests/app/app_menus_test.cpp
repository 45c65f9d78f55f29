// The menus of stage patterns, stitching, zip stitching, films, the live display and the Snap
// Fringe calibration: listings transcribed by hand from their tables for the feature combinations
// that change them, their bounds, the '@' codes that reach the pattern cells, the live display's
// command and event traffic through the simulated live-display library, and the round trip of
// application and settings files for every application class.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/engine/app2.h"
#include "runtime/class_def.h"
#include "app/app_features.h"
#include "app/application_file.h"
#include "app_build.h"
#include "instrument/live_display.h"
#include "model/item_codes.h"
#include "model/startup/abort_check.h"
#include "runtime/ord_cltn.h"
#include "support/temp_dir.h"
#include "core/fs/config_dirs.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "hardware/phase_context.h"
#include "toolkit/platform/gp_event.h"
#include "views/item_configs.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "results/numeric/num_dc.h"
#include "test_data.h"

namespace app_menus_test {

namespace {

// Sets flags of a class's own features record for one test and restores it (the command-line
// switches clear flags in these records for the rest of the process).
struct ClassFeatures {
  // Builds a throwaway instance just to reach the features record. The pointer is still used after
  // the probe is freed, so the record has to belong to the class and not to the instance. Declare
  // the guard before building the application under test, so that the application is built with
  // the flags already set.
  ClassFeatures(const char* cls, std::initializer_list<int32_t appFeatures::*> set) {
    App* probe = build(cls);
    rec = probe->appFeaturesPtr();
    probe->free();
    saved = *rec;
    // Flags are only switched on here. A flag the class already has stays on even if it is not in
    // the list, so an empty list means the class's own features, not no features.
    for (auto f : set) rec->*f = 1;
  }
  // Puts the whole record back, not just the flags that were set, so any other change made to it
  // during the guard's life is undone too.
  ~ClassFeatures() { *rec = saved; }
  // A copy would write the saved record back a second time, at a moment nobody chose.
  ClassFeatures(const ClassFeatures&) = delete;
  ClassFeatures& operator=(const ClassFeatures&) = delete;
  appFeatures* rec = nullptr;
  appFeatures saved{};
};

// The idents of the application's top-level parameter or attribute menus, in order.
std::vector<std::string> top_idents(rt::OrdCltn* list) {
  // Null entries in the list are skipped, so positions in the result can differ from positions in
  // the list. The callers compare only neighbouring idents, which this does not disturb.
  std::vector<std::string> out;
  for (uint32_t i = 0; i < list->size(); ++i)
    if (auto* p = static_cast<ParamCell*>(list->at(int(i)))) out.push_back(p->identSTR());
  return out;
}

// Takes over a message returned by an operation: copies its text, then frees it. A null message
// gives an empty string, which the tests read as success, so a failed expectation prints the
// message itself.
std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

// One line per cell, tab-separated: path, cell class, label, two descriptive columns and the value
// in its display format. The menu's own line comes first and its cells follow in menu order. The
// comparison is of whole strings, so a changed label, default, number format or position fails as
// surely as a missing cell.
constexpr const char* kPatternParams =
    "APP/P_PATTERN\tMnuPC\tPattern\t2\tP\t-\n"
    "APP/P_PATTERN/P_AUTO_LOAD_PATTERN\tBoolPC\tAuto Load Pattern:\t2\tP\tNo\n"
    "APP/P_PATTERN/P_PATTERN_FILE\tFNamePC\tPattern File:\t2\tP\t\"MyPattern.pat\"\n"
    "APP/P_PATTERN/P_WITHIN_FIELD_PATTERN_FILE\tFNamePC\tWithin Field Pattern File:\t2\tP\t\"MyPattern.pat\"\n"
    "APP/P_PATTERN/P_FIELD_LOCATION_PROMPT\tBoolPC\tField Location Prompt:\t2\tP\tNo\n"
    "APP/P_PATTERN/P_PATTERN_NUMBER\tNumPC\tPattern Number:\t2\tP\t0\n"
    "APP/P_PATTERN/P_PATTERN_UNITS\tSelPC\tPattern Units:\t2\tPl\tMetric\n"
    "APP/P_PATTERN/P_AUTO_PATTERN_RETRY\tSelPC\tAuto Pattern Retry:\t2\tP\tOff\n"
    "APP/P_PATTERN/P_PATTERN_SITE_RETRIES\tNumPC\tPattern Site Retries:\t2\tP\t1\n"
    "APP/P_PATTERN/P_RUN_ALIGN_PATTERN_SCRIPT\tBoolPC\tRun Align Pattern Script:\t0\tP\tNo\n"
    "APP/P_PATTERN/P_ALIGN_PAT_OPERATION\tSelPC\tAlign Pattern Operation\t2\tP\tNone\n"
    "APP/P_PATTERN/P_ALIGN_PATTERN_SCRIPT_FILE\tFNamePC\tAlign Pattern Script File:\t2\tP\t\"MyScript.scr\"\n";
// These rows have no menu line of their own, because the centring cells sit at the end of the same
// P_PATTERN menu. They must be joined directly after kPatternParams to match the listing.
constexpr const char* kPoleTipParams =
    "APP/P_PATTERN/P_AUTO_CENTER_MODE\tSelPC\tAuto Center Mode:\t2\tP\tOff\n"
    "APP/P_PATTERN/P_AUTO_CENTER_ADAPT\tSelPC\tAuto Center Adapt:\t2\tP\tOff\n"
    "APP/P_PATTERN/P_AUTO_CENTER_X_ERROR_SCALER\tNumPC\tAuto Center X Error Scaler:\t2\tP\t1.00\n"
    "APP/P_PATTERN/P_AUTO_CENTER_Y_ERROR_SCALER\tNumPC\tAuto Center Y Error Scaler:\t2\tP\t1.00\n";
// The value column is "-" throughout: a newly built application has recorded nothing yet. Numbers
// that are results are NumDC cells, while files and positions are plain parameter cell classes.
constexpr const char* kPatternAttribs =
    "APP/A_PATTERN\tMnuPC\tPattern\t2\tAr\t-\n"
    "APP/A_PATTERN/A_PATTERN_NUMBER\tNumDC\tPattern Number:\t4\tP\t-\n"
    "APP/A_PATTERN/A_PATTERN_FILE\tFNamePC\tPattern File:\t2\tPr\t-\n"
    "APP/A_PATTERN/A_WITHIN_FIELD_PATTERN_FILE\tFNamePC\tWithin Field Pattern File:\t2\tPr\t-\n"
    "APP/A_PATTERN/A_PATTERN_COORDS\tStrPC\tPattern Coords:\t2\tPr\t-\n"
    "APP/A_PATTERN/A_PATTERN_POSITION\tStrPC\tPattern Position:\t2\tPr\t-\n"
    "APP/A_PATTERN/A_PATTERN_ROW\tNumDC\tPattern Row:\t4\tP\t-\n"
    "APP/A_PATTERN/A_PATTERN_COL\tNumDC\tPattern Col:\t4\tP\t-\n"
    "APP/A_PATTERN/A_WITHIN_FIELD_PATTERN_POSITION\tStrPC\tWithin Field Pattern Position:\t2\tPr\t-\n"
    "APP/A_PATTERN/A_WITHIN_FIELD_PATTERN_X\tNumDC\tWithin Field Pattern X:\t4\tP\t-\n"
    "APP/A_PATTERN/A_WITHIN_FIELD_PATTERN_Y\tNumDC\tWithin Field Pattern Y:\t4\tP\t-\n"
    "APP/A_PATTERN/A_PATTERN_PASSED\tNumDC\tPattern Passed (%):\t4\tP\t-\n"
    "APP/A_PATTERN/A_PATTERN_FAILED\tNumDC\tPattern Failed (%):\t4\tP\t-\n";
// The centring rows that end the A_PATTERN menu in the pole-tip classes. They belong after
// kPatternAttribs, not after the parameter rows.
constexpr const char* kPoleTipAttribs =
    "APP/A_PATTERN/A_AUTO_CENTER_MODE\tSelPC\tAuto Center Mode:\t2\tPr\t-\n"
    "APP/A_PATTERN/A_AUTO_CENTER_X_ERROR\tNumDC\tAuto Center X Error:\t4\tP\t-\n"
    "APP/A_PATTERN/A_AUTO_CENTER_Y_ERROR\tNumDC\tAuto Center Y Error:\t4\tP\t-\n";

// P_STR_STCH_PROC_STS appears here and again in the zip stitch menu, so that cell has to be looked
// up by its full path wherever both menus exist.
constexpr const char* kStitchParams =
    "APP/P_STITCH\tMnuPC\tStitch\t2\tP\t-\n"
    "APP/P_STITCH/P_STITCH_TYPE\tSelPC\tType:\t2\tP\tColumn & Row\n"
    "APP/P_STITCH/P_SHOW_MEAS\tBoolPC\tDisplay Measurements:\t2\tP\tNo\n"
    "APP/P_STITCH/P_SAVE_SEQ\tBoolPC\tAuto Save Seq:\t2\tP\tNo\n"
    "APP/P_STITCH/P_STITCH_SEQ_FILE\tFNamePC\tSeq File:\t2\tP\t\"stitch.seq\"\n"
    "APP/P_STITCH/P_PSTITCH_FILE\tStrPC\tStitch File:\t2\tP\t\"\"\n"
    "APP/P_STITCH/P_STITCH_MEAS_ERR\tSelPC\tFailure Action:\t2\tP\tContinue\n"
    "APP/P_STITCH/P_STITCH_AUTO_FOC\tSelPC\tAuto Focus:\t2\tP\tOff\n"
    "APP/P_STITCH/P_STITCH_AUTO_TLT\tSelPC\tAuto Tilt:\t2\tP\tOff\n"
    "APP/P_STITCH/P_STR_STCH_PROC_STS\tBoolPC\tStore Process Stats:\t2\tP\tNo\n"
    "APP/P_STITCH/P_STR_LOG_RPTS\tBoolPC\tLog Reports:\t2\tP\tNo\n"
    "APP/P_STITCH/P_STITCH_MOVMNT\tSelPC\tScanning Seq:\t2\tP\tRast\n"
    "APP/P_STITCH/P_STCH_PROC_DATA\tBoolPC\tStitch Processed Data:\t2\tP\tNo\n"
    "APP/P_STITCH/P_STCH_AVG_OVRLP\tBoolPC\tAverage Overlap Regions:\t2\tP\tYes\n"
    "APP/P_STITCH/P_STCH_DIAG\tBoolPC\tDiagnostics:\t2\tP\tNo\n"
    "APP/P_STITCH/P_AUTO_LD_STCH_MSK\tBoolPC\tAuto Load Masks:\t2\tP\tNo\n"
    "APP/P_STITCH/P_STCH_MASK_FILE\tFNamePC\tMasks File:\t2\tP\t\"stitch.mas\"\n"
    "APP/P_STITCH/P_STITCH_COLS\tNumPC\tN Cols:\t2\tP\t2\n"
    "APP/P_STITCH/P_STITCH_ROWS\tNumPC\tN Rows:\t2\tP\t2\n"
    "APP/P_STITCH/P_STITCH_OVERLAP\tNumPC\tOverlap (%):\t2\tP\t25\n"
    "APP/P_STITCH/P_STITCH_X_SIZE\tNumPC\tSize X:\t2\tP\t0.01\n"
    "APP/P_STITCH/P_STITCH_Y_SIZE\tNumPC\tSize Y:\t2\tP\t0.01\n"
    "APP/P_STITCH/P_INNER_RAD\tNumPC\tInner Radius:\t2\tP\t0.01\n"
    "APP/P_STITCH/P_OUTER_RAD\tNumPC\tOuter Radius:\t2\tP\t0.01\n"
    "APP/P_STITCH/P_STCH_REM_INTENS_DATA\tBoolPC\tRemove Intensity Data\t2\tP\tNo\n";
// Repeats the grid, overlap and size settings in recorded form and adds the measurement status and
// the two memory figures, which have no parameter of their own in P_STITCH.
constexpr const char* kStitchAttribs =
    "APP/A_STITCH\tMnuPC\tStitch\t2\tAr\t-\n"
    "APP/A_STITCH/A_STITCH_COLS\tNumPC\tN Cols:\t2\tPr\t-\n"
    "APP/A_STITCH/A_STITCH_ROWS\tNumPC\tN Rows:\t2\tPr\t-\n"
    "APP/A_STITCH/A_STITCH_OVERLAP\tNumPC\tOverlap (%):\t2\tPr\t-\n"
    "APP/A_STITCH/A_STITCH_X_SIZE\tNumPC\tSize X:\t2\tPr\t-\n"
    "APP/A_STITCH/A_STITCH_Y_SIZE\tNumPC\tSize Y:\t2\tPr\t-\n"
    "APP/A_STITCH/A_STITCH_NUM\tStrPC\tMeasurement Status:\t2\tPr\t-\n"
    "APP/A_STITCH/A_STITCH_RAM_RQD\tNumPC\tRAM Required:\t2\tPr\t-\n"
    "APP/A_STITCH/A_STITCH_RAM_AVAIL\tNumPC\tRAM Available:\t2\tPr\t-\n";
// Lower and upper surfaces have parallel settings, but the offsets in X and Y exist for the upper
// one alone. No attribute table goes with this menu.
constexpr const char* kZipParams =
    "APP/P_ZIPSCAN\tMnuPC\tZip Stitch\t2\tP\t-\n"
    "APP/P_ZIPSCAN/P_ZIP_DIST\tNumPC\tZip Distance:\t2\tP\t0.01\n"
    "APP/P_ZIPSCAN/P_AUTO_LD_ZIP_MSK\tBoolPC\tAuto Load Masks:\t2\tP\tNo\n"
    "APP/P_ZIPSCAN/P_ZIP_MASK_FILE\tFNamePC\tMasks File:\t2\tP\t\"zip.mas\"\n"
    "APP/P_ZIPSCAN/P_PZIP_FILE\tStrPC\tZip File:\t2\tP\t\"\"\n"
    "APP/P_ZIPSCAN/P_STR_STCH_PROC_STS\tBoolPC\tStore Process Stats:\t2\tP\tNo\n"
    "APP/P_ZIPSCAN/P_DSP_STCH_SURFS\tBoolPC\tDisplay Stitched Surfaces:\t2\tP\tNo\n"
    "APP/P_ZIPSCAN/P_ZIP_LWR_OVERLAP\tNumPC\tLower Overlap (%):\t2\tP\t25\n"
    "APP/P_ZIPSCAN/P_ZIP_LWR_X_SIZE\tNumPC\tLower Size X:\t2\tP\t0.01\n"
    "APP/P_ZIPSCAN/P_ZIP_LWR_Y_SIZE\tNumPC\tLower Size Y:\t2\tP\t0.01\n"
    "APP/P_ZIPSCAN/P_USE_LO_STCH_SEQ_FILE\tBoolPC\tUse Lower Seq File:\t2\tP\tNo\n"
    "APP/P_ZIPSCAN/P_ZIPL_SEQ_FILE\tFNamePC\tLower Seq File:\t2\tP\t\"zipl.seq\"\n"
    "APP/P_ZIPSCAN/P_ZIP_LWR_L_L_OFF\tNumPC\tLower Light Level Offset:\t2\tP\t0\n"
    "APP/P_ZIPSCAN/P_ZIP_UPR_OVERLAP\tNumPC\tUpper Overlap (%):\t2\tP\t25\n"
    "APP/P_ZIPSCAN/P_ZIP_UPR_X_SIZE\tNumPC\tUpper Size X:\t2\tP\t0.01\n"
    "APP/P_ZIPSCAN/P_ZIP_UPR_Y_SIZE\tNumPC\tUpper Size Y:\t2\tP\t0.01\n"
    "APP/P_ZIPSCAN/P_USE_UP_STCH_SEQ_FILE\tBoolPC\tUse Upper Seq File:\t2\tP\tNo\n"
    "APP/P_ZIPSCAN/P_ZIPU_SEQ_FILE\tFNamePC\tUpper Seq File:\t2\tP\t\"zipu.seq\"\n"
    "APP/P_ZIPSCAN/P_ZIP_UPR_X_OFF\tNumPC\tUpper Offset X:\t2\tP\t0.01\n"
    "APP/P_ZIPSCAN/P_ZIP_UPR_Y_OFF\tNumPC\tUpper Offset Y:\t2\tP\t0.01\n"
    "APP/P_ZIPSCAN/P_ZIP_UPR_L_L_OFF\tNumPC\tUpper Light Level Offset:\t2\tP\t0\n"
    "APP/P_ZIPSCAN/P_ZIP_REM_INTENS_DATA\tBoolPC\tRemove Intensity Data\t2\tP\tNo\n";

// Holds the parameter and attribute menus together. In the attribute half the High2G row keeps its
// P_ ident, which is what the listing really shows. The thickness parameters print four decimals
// and the other numbers six.
constexpr const char* kFilms =
    "APP/P_FILMS_MNU\tMnuPC\tFilms\t2\tP\t-\n"
    "APP/P_FILMS_MNU/P_FILMS_MODE\tSelPC\tFilms Mode:\t2\tP\tTop Surface\n"
    "APP/P_FILMS_MNU/P_FILMS_COHERENCE_OBLIQUITY_CORRECTION\tNumPC\tCoherence Obliquity Correction:\t2\tP\t1.000000\n"
    "APP/P_FILMS_MNU/P_FILMS_INDEX_OF_REFRACTION\tNumPC\tIndex of Refraction:\t2\tP\t1.000000\n"
    "APP/P_FILMS_MNU/P_FILMS_MIN_THICKNESS\tNumPC\tFilm Min Thickness:\t2\tP\t0.0000\n"
    "APP/P_FILMS_MNU/P_FILMS_MAX_THICKNESS\tNumPC\tFilm Max Thickness:\t2\tP\t0.0000\n"
    "APP/P_FILMS_MNU/P_MERIT_MODE\tSelPC\tMerit Mode:\t2\tP\tNormal\n"
    "APP/P_FILMS_MNU/P_FILMS_HIGH2G_PROCESSING\tBoolPC\tFilms High2G Processing:\t2\tP\tYes\n"
    "APP/P_FILMS_MNU/P_FILMS_MIN_MOD\tNumPC\tFilm Min Mod (%):\t2\tP\t5.000000\n"
    "APP/P_FILMS_MNU/P_FILMS_FRINGE_REMOVE\tNumPC\tFilm Fringe Remove (%):\t2\tP\t0.000000\n"
    "APP/P_FILMS_MNU/P_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER\tBoolPC\tBottom/Top Reflectivity Ratio Filter:\t2\tP\tNo\n"
    "APP/P_FILMS_MNU/P_FILMS_MIN_REFL_RATIO\tNumPC\tMin Reflectivity Ratio:\t2\tP\t0.000000\n"
    "APP/P_FILMS_MNU/P_FILMS_MAX_REFL_RATIO\tNumPC\tMax Reflectivity Ratio:\t2\tP\t1.000000\n"
    "APP/P_FILMS_MNU/P_FILMS_SYS_CHAR_FILE_NAME\tFNamePC\tSys Char File:\t2\tP\t\"@\"\n"
    "APP/A_FILMS_MNU\tMnuPC\tFilms\t2\tAr\t-\n"
    "APP/A_FILMS_MNU/A_FILMS_MODE\tSelPC\tFilms Mode:\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/A_FILMS_COHERENCE_OBLIQUITY_CORRECTION\tNumPC\tCoherence Obliquity Correction:\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/A_FILMS_INDEX_OF_REFRACTION\tNumPC\tIndex of Refraction:\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/A_FILMS_MIN_THICKNESS\tNumPC\tFilm Min Thickness:\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/A_FILMS_MAX_THICKNESS\tNumPC\tFilm Max Thickness:\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/A_MERIT_MODE\tSelPC\tMerit Mode:\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/P_FILMS_HIGH2G_PROCESSING\tBoolPC\tFilms High2G Processing:\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/A_FILMS_MIN_MOD\tNumPC\tFilm Min Mod (%):\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/A_FILMS_FRINGE_REMOVE\tNumPC\tFilm Fringe Remove (%):\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/A_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER\tBoolPC\tBottom/Top Reflectivity Ratio Filter:\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/A_FILMS_MIN_REFL_RATIO\tNumPC\tMin Reflectivity Ratio:\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/A_FILMS_MAX_REFL_RATIO\tNumPC\tMax Reflectivity Ratio:\t2\tPr\t-\n"
    "APP/A_FILMS_MNU/A_FILMS_SYS_CHAR_FILE_NAME\tFNamePC\tSys Char File:\t2\tPr\t-\n";
// Of the seven settings in the parameter menu just two, the surface removal and the target fringe
// number, are recorded as attributes.
constexpr const char* kLiveDisplay =
    "APP/P_LIVE_DISPLAY_MNU\tMnuPC\tLive Display\t2\tP\t-\n"
    "APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_WIN\tSelPC\tLive Display Window:\t2\tPl\tRestore\n"
    "APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_MODE\tSelPC\tLive Display Mode:\t2\tPl\tFringes\n"
    "APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_REMOVE\tSelPC\tLive Display Surface Remove:\t2\tPl\tPlane\n"
    "APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_ZOOM\tSelPC\tLive Display Zoom(%):\t2\tPl\t50\n"
    "APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_SUB_SAMPLE\tSelPC\tLive Display Sub-Sample(%):\t2\tPl\t100\n"
    "APP/P_LIVE_DISPLAY_MNU/P_LIVE_DISP_SET_ZERO_PLANE\tSelPC\tLive Display Set Zero Plane:\t2\tPl\tNo\n"
    "APP/P_LIVE_DISPLAY_MNU/P_EFI_NUM_FRINGES\tNumPC\tSnapfringe Target Fringe Number:\t2\tPl\t30\n"
    "APP/A_LIVE_DISPLAY_MNU\tMnuPC\tLive Display\t2\tAr\t-\n"
    "APP/A_LIVE_DISPLAY_MNU/A_LIVE_DISP_REMOVE\tSelPC\tLive Display Surface Remove:\t2\tPr\t-\n"
    "APP/A_LIVE_DISPLAY_MNU/A_EFI_NUM_FRINGES\tNumPC\tSnapfringe Target Fringe Number:\t2\tPr\t-\n";
// The labels count from 1 while the idents count from 0: AC_SNAPCAL_MEAS_0 is "Meas 1:" and
// AC_SNAPCAL_TILT_MAG5 is "Tilt Mag 6:".
constexpr const char* kSnapCal =
    "APP/P_SNAP_CAL\tMnuPC\tSnapfringe Cal\t2\tP\t-\n"
    "APP/P_SNAP_CAL/P_SNAP_FR_INCREMENT\tNumPC\tSnapfringe Fringe Increment:\t2\tP\t5\n"
    "APP/A_SNAP_CAL\tMnuPC\tSnapfringe Cal\t2\tAr\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_MEAS_0\tSelPC\tMeas 1:\t2\tPr\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_MEAS_1\tSelPC\tMeas 2:\t2\tPr\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_MEAS_2\tSelPC\tMeas 3:\t2\tPr\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_MEAS_3\tSelPC\tMeas 4:\t2\tPr\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_MEAS_4\tSelPC\tMeas 5:\t2\tPr\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_MEAS_5\tSelPC\tMeas 6:\t2\tPr\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_ANG0\tNumDC\tTilt Angle 1:\t4\tP\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_ANG1\tNumDC\tTilt Angle 2:\t4\tP\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_ANG2\tNumDC\tTilt Angle 3:\t4\tP\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_ANG3\tNumDC\tTilt Angle 4:\t4\tP\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_ANG4\tNumDC\tTilt Angle 5:\t4\tP\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_ANG5\tNumDC\tTilt Angle 6:\t4\tP\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_MAG0\tNumDC\tTilt Mag 1:\t4\tP\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_MAG1\tNumDC\tTilt Mag 2:\t4\tP\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_MAG2\tNumDC\tTilt Mag 3:\t4\tP\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_MAG3\tNumDC\tTilt Mag 4:\t4\tP\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_MAG4\tNumDC\tTilt Mag 5:\t4\tP\t-\n"
    "APP/A_SNAP_CAL/AC_SNAPCAL_TILT_MAG5\tNumDC\tTilt Mag 6:\t4\tP\t-\n";

}  // namespace

// Dumps the full cell tree of each application once, cuts out the named menus and compares the
// joined text with the transcription. Menus that are not named in a row are not looked at, so a
// new menu elsewhere does not disturb this test.
TEST(AppMenus, ListingsEqualTheTranscribedTables) {
  Options options;
  const std::string pattern = std::string(kPatternParams) + kPatternAttribs;
  // The order follows the menus asked for: all parameter rows, the pole-tip ones last, then all
  // attribute rows, again with the pole-tip ones last.
  const std::string poleTip = std::string(kPatternParams) + kPoleTipParams + kPatternAttribs + kPoleTipAttribs;
  struct Case {
    const char* cls;
    // The expected text must join its tables in the same order as these paths, because the pieces
    // are appended in this order and not in tree order.
    std::vector<std::string> menus;
    std::string expected;
  } cases[] = {
      {"VexorApp", {"APP/P_PATTERN", "APP/A_PATTERN"}, pattern},
      {"PoleTipRecApp", {"APP/P_PATTERN", "APP/A_PATTERN"}, poleTip},
      {"MRPoleTipRecApp", {"APP/P_PATTERN", "APP/A_PATTERN"}, poleTip},
      {"VexorApp", {"APP/P_STITCH", "APP/A_STITCH", "APP/P_ZIPSCAN"},
       std::string(kStitchParams) + kStitchAttribs + kZipParams},
      {"VexorApp", {"APP/P_FILMS_MNU", "APP/A_FILMS_MNU"}, kFilms},
      {"App", {"APP/P_LIVE_DISPLAY_MNU", "APP/A_LIVE_DISPLAY_MNU"}, kLiveDisplay},
      {"OrvaneApp", {"APP/P_SNAP_CAL", "APP/A_SNAP_CAL"}, kSnapCal},
  };
  for (const Case& c : cases) {
    App* app = build(c.cls);
    // The class name goes into the message because a failed assertion ends the whole test, leaving
    // the later rows unrun.
    ASSERT_NE(app, nullptr) << c.cls;
    const std::string all = cell_tree_dump(app);
    std::string seen;
    for (const std::string& m : c.menus) seen += dump_under(all, m);
    EXPECT_EQ(seen, c.expected) << c.cls;
    app->free();
  }
}

// Switches the features of the plain App class one at a time and then together, and checks which
// menus exist. This only works while that class has the three features off by itself, which the
// first row, with nothing set, confirms.
TEST(AppMenus, StageMenusFollowTheirOwnFeatures) {
  Options options;
  using F = appFeatures;
  // The stitch parameters follow stitchFeature, the stitch attributes patternFeature.
  struct Case {
    // The list refers to an array that lives as long as the table, because the braces initialise
    // the table in place. Copying such a list into something that outlives the table would leave
    // it pointing at nothing.
    std::initializer_list<int32_t F::*> set;
    bool pattern, stitchParams, zip;
  } cases[] = {
      {{}, false, false, false},
      {{&F::patternFeature}, true, false, false},
      {{&F::stitchFeature}, false, true, false},
      {{&F::zipScanFeature}, false, false, true},
      {{&F::patternFeature, &F::stitchFeature, &F::zipScanFeature}, true, true, true},
  };
  for (const Case& c : cases) {
    // Made anew in each pass and destroyed at its end, so the flags of one row do not carry over
    // into the next. It has to stand before build(), since the menus checked below depend on the
    // flags at that moment.
    ClassFeatures features("App", c.set);
    App* app = build("App");
    ASSERT_NE(app, nullptr);
    SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " stitch " << c.stitchParams << " zip " << c.zip);
    EXPECT_EQ(app->lookupCell("APP/P_PATTERN") != nullptr, c.pattern);
    EXPECT_EQ(app->lookupCell("APP/A_PATTERN") != nullptr, c.pattern);
    // Compared with the pattern flag on purpose: with stitchFeature alone the parameters P_STITCH
    // exist while A_STITCH does not.
    EXPECT_EQ(app->lookupCell("APP/A_STITCH") != nullptr, c.pattern);
    EXPECT_EQ(app->lookupCell("APP/P_STITCH") != nullptr, c.stitchParams);
    EXPECT_EQ(app->lookupCell("APP/P_ZIPSCAN") != nullptr, c.zip);
    // The answering operations answer nil for a menu left out; the pole-tip cells need a pole-tip class.
    EXPECT_EQ(app->ownCell("P_PATTERN_FILE") != nullptr, c.pattern);
    EXPECT_EQ(app->ownCell("A_PATTERN_ROW") != nullptr, c.pattern);
    // Nil in every row, the one with patternFeature included: the pattern menu alone does not
    // bring the centring cells.
    EXPECT_EQ(app->ownCell("P_AUTO_CENTER_MODE"), nullptr);
    EXPECT_EQ(app->ownCell("A_AUTO_CENTER_X_ERROR"), nullptr);
    // The same ident in two menus is told apart by the path.
    if (c.stitchParams && c.zip) {
      EXPECT_NE(app->lookupCell("APP/P_STITCH/P_STR_STCH_PROC_STS"), app->lookupCell("APP/P_ZIPSCAN/P_STR_STCH_PROC_STS"));
    }
    app->free();
  }
}

// Checks order without fixing the whole menu list: each row names a run of idents that must stand
// side by side, starting wherever its first ident is found. Menus may be added outside a run, but
// not inside one.
TEST(AppMenus, MenusStandInTheirPlaceAmongTheOthers) {
  Options options;
  // Each menu directly follows the one before it in the list, where both exist.
  struct Case {
    const char* cls;
    bool params;
    // A run leaves out menus its class does not have. The plain App goes from P_FIDUCIALS straight
    // to P_LIVE_DISPLAY_MNU, where VexorApp has the pattern, stitch, zip stitch and script menus
    // after P_FIDUCIALS.
    std::vector<std::string> runs;
  } cases[] = {
      {"VexorApp", true, {"P_FIDUCIALS", "P_PATTERN", "P_STITCH", "P_ZIPSCAN", "P_SCRIPT"}},
      {"VexorApp", true, {"P_ANTI_VIBRATION_MNU", "P_FILMS_MNU", "P_LIVE_DISPLAY_MNU", "P_MISC", "P_CUSTOM"}},
      {"OrvaneApp", true, {"P_LIVE_DISPLAY_MNU", "P_ABS_WAVE_METER", "P_MISC", "P_SNAP_CAL", "P_CUSTOM", "P_UNITS"}},
      {"VexorApp", false, {"A_AUTO_TILT", "A_PATTERN", "A_STITCH"}},
      {"VexorApp", false, {"A_ANTI_VIBRATION_MNU", "A_FILMS_MNU", "A_LIVE_DISPLAY_MNU", "A_MISC"}},
      {"OrvaneApp", false, {"A_LIVE_DISPLAY_MNU", "A_ABS_WAVE_METER", "A_MISC", "A_SNAP_CAL"}},
      {"App", true, {"P_FIDUCIALS", "P_LIVE_DISPLAY_MNU", "P_MISC", "P_CUSTOM"}},
      {"App", false, {"A_CFR", "A_LIVE_DISPLAY_MNU", "A_MISC"}},
  };
  for (const Case& c : cases) {
    App* app = build(c.cls);
    ASSERT_NE(app, nullptr);
    const std::vector<std::string> all = top_idents(c.params ? app->parameters() : app->attributes());
    auto at = std::find(all.begin(), all.end(), c.runs.front());
    // The iterator is the start of the slice below, so a missing first ident has to end the test
    // here.
    ASSERT_NE(at, all.end()) << c.cls << " " << c.runs.front();
    // The slice is cut to what is left of the list. If a run of five starts two entries from the
    // end, two idents are compared with five and the check fails, instead of reading past the end.
    EXPECT_EQ(std::vector<std::string>(at, at + std::min<ptrdiff_t>(all.end() - at, ptrdiff_t(c.runs.size()))), c.runs)
        << c.cls;
    app->free();
  }
  // The dynamic manager's shared attributes come between the stitch attributes and the
  // anti-vibration menu; without the manager nothing does.
  auto after_stitch = [](App* app) {
    // Gives the ident right after A_STITCH, or an empty string when A_STITCH is missing or last,
    // so the expectation fails with a readable value in either case.
    const std::vector<std::string> attrs = top_idents(app->attributes());
    auto stitch = std::find(attrs.begin(), attrs.end(), "A_STITCH");
    return stitch != attrs.end() && stitch + 1 != attrs.end() ? *(stitch + 1) : std::string();
  };
  {
    // The block around this guard ends its life before the plain App is examined, and the
    // application is freed inside the block, while the flag is still set.
    ClassFeatures dynamic("VexorApp", {&appFeatures::dynamicFeature});
    App* app = build("VexorApp");
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->dynamicMgr(), nullptr);
    const std::vector<std::string> attrs = top_idents(app->attributes());
    auto stitch = std::find(attrs.begin(), attrs.end(), "A_STITCH");
    auto antiVibration = std::find(attrs.begin(), attrs.end(), "A_ANTI_VIBRATION_MNU");
    // Both ends must be found before they are used as a range, and A_STITCH has to stand ahead of
    // A_ANTI_VIBRATION_MNU for the range to be a valid one.
    ASSERT_TRUE(stitch != attrs.end() && antiVibration != attrs.end());
    // The range leaves out both ends, so it holds exactly what lies between the two menus. With
    // nothing between them it would be empty and the check would fail.
    EXPECT_EQ(std::vector<std::string>(stitch + 1, antiVibration), std::vector<std::string>{"A_DYNAMIC"});
    app->free();
  }
  // The plain App needs patternFeature to have A_STITCH at all, and the anti-vibration flag to
  // have a neighbour to find. The dynamic flag is not set here.
  ClassFeatures plain("App", {&appFeatures::patternFeature, &appFeatures::antiVibrationFeature});
  App* app = build("App");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(after_stitch(app), "A_ANTI_VIBRATION_MNU");
  app->free();
}

// Goes through the details the listings do not show: limits, display formats, units, text
// capacities, and the keys and labels of choices. Three applications stay alive throughout because
// the centring cells need a pole-tip class and the calibration cells need OrvaneApp. Values
// written in one section stay in the cells for the later ones.
TEST(AppMenus, CellsKeepTheirBoundsCapacitiesAndFormats) {
  Options options;
  App* vexor = build("VexorApp");
  App* poleTip = build("PoleTipRecApp");
  App* orvane = build("OrvaneApp");
  ASSERT_TRUE(vexor && poleTip && orvane);
  // A value outside the bounds is refused and the old one stays; one inside is taken.
  struct Num {
    App* app;
    const char* path;
    // Where a cell has two limits these lie just outside each: {0, 6} for the site retries, which
    // accept 1 to 5. Where it has one limit both values lie on its wrong side, such as {-1e-6, -1}
    // for a size that may be 0 but not negative.
    double refused[2];
    // Mostly a value on a limit, to show that the limits themselves are allowed. Cells with two
    // limits therefore often have two rows: P_STITCH_COLS takes 50 in one and 1 in a later one.
    double taken;
    int width, prec;
  } nums[] = {
      {vexor, "APP/P_PATTERN/P_PATTERN_NUMBER", {-1, 100}, 99, 3, 0},
      {vexor, "APP/P_PATTERN/P_PATTERN_SITE_RETRIES", {0, 6}, 5, 3, 0},
      {vexor, "APP/P_PATTERN/P_PATTERN_SITE_RETRIES", {0, 6}, 1, 3, 0},
      {vexor, "APP/P_PATTERN/P_PATTERN_NUMBER", {-1, 100}, 0, 3, 0},
      {poleTip, "APP/P_PATTERN/P_AUTO_CENTER_X_ERROR_SCALER", {-0.01, 1.01}, 1, 4, 2},
      {poleTip, "APP/P_PATTERN/P_AUTO_CENTER_X_ERROR_SCALER", {-0.01, 1.01}, 0, 4, 2},
      {poleTip, "APP/P_PATTERN/P_AUTO_CENTER_Y_ERROR_SCALER", {-0.01, 1.01}, 0.5, 4, 2},
      {vexor, "APP/P_STITCH/P_STITCH_COLS", {0, 51}, 50, 2, 0},
      {vexor, "APP/P_STITCH/P_STITCH_ROWS", {0, 51}, 1, 2, 0},
      {vexor, "APP/P_STITCH/P_STITCH_OVERLAP", {9, 91}, 90, 2, 0},
      {vexor, "APP/P_STITCH/P_STITCH_X_SIZE", {-1e-6, -1}, 1e6, 10, 2},
      {vexor, "APP/P_STITCH/P_OUTER_RAD", {-1e-6, -1}, 0, 10, 2},
      {vexor, "APP/P_STITCH/P_STITCH_COLS", {0, 51}, 1, 2, 0},
      {vexor, "APP/P_STITCH/P_STITCH_ROWS", {0, 51}, 50, 2, 0},
      {vexor, "APP/P_STITCH/P_STITCH_OVERLAP", {9, 91}, 10, 2, 0},
      {vexor, "APP/P_STITCH/P_STITCH_Y_SIZE", {-1e-6, -1}, 0, 10, 2},
      {vexor, "APP/P_STITCH/P_INNER_RAD", {-1e-6, -1}, 1e9, 10, 2},
      {vexor, "APP/P_ZIPSCAN/P_ZIP_LWR_OVERLAP", {9.99, 90.01}, 10, 2, 0},
      {vexor, "APP/P_ZIPSCAN/P_ZIP_UPR_OVERLAP", {9.99, 90.01}, 10, 2, 0},
      {vexor, "APP/P_ZIPSCAN/P_ZIP_UPR_Y_SIZE", {-1e-6, -1}, 2, 10, 2},
      {vexor, "APP/P_ZIPSCAN/P_ZIP_LWR_OVERLAP", {9.99, 90.01}, 90, 2, 0},
      {vexor, "APP/P_ZIPSCAN/P_ZIP_UPR_OVERLAP", {9.99, 90.01}, 90, 2, 0},
      {vexor, "APP/P_ZIPSCAN/P_ZIP_LWR_X_SIZE", {-1e-6, -1}, 0, 10, 2},
      {vexor, "APP/P_ZIPSCAN/P_ZIP_LWR_Y_SIZE", {-1e-6, -1}, 0, 10, 2},
      {vexor, "APP/P_ZIPSCAN/P_ZIP_UPR_X_SIZE", {-1e-6, -1}, 0, 10, 2},
      {vexor, "APP/P_FILMS_MNU/P_FILMS_MAX_THICKNESS", {50.001, -1}, 50, 10, 4},
      {vexor, "APP/P_FILMS_MNU/P_FILMS_MIN_MOD", {1.99, 100.01}, 2, 10, 6},
      {vexor, "APP/P_FILMS_MNU/P_FILMS_INDEX_OF_REFRACTION", {0.99, 0}, 1.5, 10, 6},
      {vexor, "APP/P_FILMS_MNU/P_FILMS_MAX_REFL_RATIO", {400.5, -0.1}, 400, 10, 6},
      {vexor, "APP/P_FILMS_MNU/P_FILMS_MIN_REFL_RATIO", {400.01, -0.01}, 0, 10, 6},
      {vexor, "APP/P_FILMS_MNU/P_FILMS_FRINGE_REMOVE", {100.01, -0.01}, 100, 10, 6},
      {vexor, "APP/P_FILMS_MNU/P_FILMS_COHERENCE_OBLIQUITY_CORRECTION", {-0.01, -1}, 0, 10, 6},
      {vexor, "APP/P_FILMS_MNU/P_FILMS_MIN_THICKNESS", {-0.01, -1}, 0, 10, 4},
      {vexor, "APP/P_FILMS_MNU/P_FILMS_MIN_MOD", {1.99, 100.01}, 100, 10, 6},
      {vexor, "APP/P_FILMS_MNU/P_FILMS_INDEX_OF_REFRACTION", {0.99, 0}, 1, 10, 6},
      {vexor, "APP/P_LIVE_DISPLAY_MNU/P_EFI_NUM_FRINGES", {9.99, -30}, 10, 10, 0},
      {orvane, "APP/P_SNAP_CAL/P_SNAP_FR_INCREMENT", {0.99, -5}, 1, 10, 0},
  };
  for (const Num& c : nums) {
    auto* n = static_cast<NumPC*>(c.app->lookupCell(c.path));
    ASSERT_NE(n, nullptr) << c.path;
    // Read afresh for each row, because an earlier row may have changed the same cell.
    // P_PATTERN_NUMBER, for example, starts its second row at 99, not at its default 0.
    const double before = n->number();
    for (double v : c.refused) {
      n->number(v);
      // Exact comparison of doubles is right here: a refused value must leave the stored number
      // untouched, and a taken one is stored as given, without arithmetic.
      EXPECT_EQ(n->number(), before) << c.path << " took " << v;
    }
    n->number(c.taken);
    EXPECT_EQ(n->number(), c.taken) << c.path;
    EXPECT_EQ(n->defaultWidth(), c.width) << c.path;
    EXPECT_EQ(n->defaultPrec(), c.prec) << c.path;
  }
  // The stitch attributes' formats: the grid two wide, the memory twelve, the sizes the defaults.
  struct Format {
    const char* path;
    // Default width and number of decimals, in that order, as in the table above.
    int width, prec;
  } formats[] = {{"APP/A_STITCH/A_STITCH_COLS", 2, 0},      {"APP/A_STITCH/A_STITCH_ROWS", 2, 0},
                 {"APP/A_STITCH/A_STITCH_OVERLAP", 2, 0},   {"APP/A_STITCH/A_STITCH_X_SIZE", 10, 2},
                 {"APP/A_STITCH/A_STITCH_RAM_RQD", 12, 0},  {"APP/A_STITCH/A_STITCH_RAM_AVAIL", 12, 0},
                 {"APP/A_LIVE_DISPLAY_MNU/A_EFI_NUM_FRINGES", 10, 0}};
  for (const Format& f : formats) {
    auto* n = static_cast<NumPC*>(vexor->lookupCell(f.path));
    ASSERT_NE(n, nullptr) << f.path;
    EXPECT_EQ(n->defaultWidth(), f.width) << f.path;
    EXPECT_EQ(n->defaultPrec(), f.prec) << f.path;
  }
  // The films attributes record their parameters at six decimals, the thicknesses too.
  for (const char* ident : {"A_FILMS_COHERENCE_OBLIQUITY_CORRECTION", "A_FILMS_INDEX_OF_REFRACTION",
                            "A_FILMS_MIN_THICKNESS", "A_FILMS_MAX_THICKNESS", "A_FILMS_MIN_MOD",
                            "A_FILMS_FRINGE_REMOVE", "A_FILMS_MIN_REFL_RATIO", "A_FILMS_MAX_REFL_RATIO"}) {
    // The path is spelled out in full so that the cell comes from the attribute menu. Its
    // parameter may have another format: the thickness parameters have four decimals, their
    // attributes six.
    auto* n = static_cast<NumPC*>(vexor->lookupCell((std::string("APP/A_FILMS_MNU/") + ident).c_str()));
    ASSERT_NE(n, nullptr) << ident;
    EXPECT_EQ(n->defaultWidth(), 10) << ident;
    EXPECT_EQ(n->defaultPrec(), 6) << ident;
  }
  // The pattern attributes that are result cells: their display.
  const Format patternFormats[] = {
      {"APP/A_PATTERN/A_PATTERN_NUMBER", 3, 0},           {"APP/A_PATTERN/A_PATTERN_ROW", 4, 0},
      {"APP/A_PATTERN/A_PATTERN_COL", 4, 0},              {"APP/A_PATTERN/A_WITHIN_FIELD_PATTERN_X", 12, 4},
      {"APP/A_PATTERN/A_WITHIN_FIELD_PATTERN_Y", 12, 4}, {"APP/A_PATTERN/A_PATTERN_PASSED", 6, 2},
      {"APP/A_PATTERN/A_PATTERN_FAILED", 6, 2}};
  for (const Format& f : patternFormats) {
    // A dynamic cast, unlike the static ones above, so the assertion below also proves that the
    // cell is a result cell and not just that it exists.
    auto* n = dynamic_cast<NumDC*>(vexor->lookupCell(f.path));
    ASSERT_NE(n, nullptr) << f.path;
    EXPECT_EQ(n->defaultWidth(), f.width) << f.path;
    EXPECT_EQ(n->defaultPrec(), f.prec) << f.path;
  }
  // Distances, offsets and light-level offsets take values of either sign.
  for (const char* path : {"APP/P_ZIPSCAN/P_ZIP_DIST", "APP/P_ZIPSCAN/P_ZIP_UPR_X_OFF", "APP/P_ZIPSCAN/P_ZIP_UPR_Y_OFF",
                           "APP/P_ZIPSCAN/P_ZIP_LWR_L_L_OFF", "APP/P_ZIPSCAN/P_ZIP_UPR_L_L_OFF"}) {
    auto* n = static_cast<NumPC*>(vexor->lookupCell(path));
    ASSERT_NE(n, nullptr) << path;
    // -123 is far from any default and still fits the three-digit light-level cells as a number;
    // reading it back shows there is no lower limit at zero.
    n->number(-123.0);
    EXPECT_EQ(n->number(), -123.0) << path;
  }
  for (const char* path : {"APP/P_ZIPSCAN/P_ZIP_LWR_L_L_OFF", "APP/P_ZIPSCAN/P_ZIP_UPR_L_L_OFF"}) {
    auto* n = static_cast<NumPC*>(vexor->lookupCell(path));
    ASSERT_NE(n, nullptr) << path;
    EXPECT_EQ(n->defaultWidth(), 3) << path;
    EXPECT_EQ(n->defaultPrec(), 0) << path;
  }
  // The internal units of the lengths: metres, micrometres for film thickness, millimetres for
  // the within-field position, inches for the centring errors, radians for the calibration tilts.
  struct Unit {
    App* app;
    const char* ident;
    int32_t units;
  } units[] = {{vexor, "P_STITCH_X_SIZE", 15},          {vexor, "P_ZIP_UPR_X_OFF", 15},
               {vexor, "P_FILMS_MIN_THICKNESS", 18},    {vexor, "A_FILMS_MAX_THICKNESS", 18},
               {vexor, "A_WITHIN_FIELD_PATTERN_X", 19}, {poleTip, "A_AUTO_CENTER_Y_ERROR", 14},
               {orvane, "AC_SNAPCAL_TILT_ANG3", 36},    {orvane, "AC_SNAPCAL_TILT_MAG5", 36}};
  for (const Unit& u : units) {
    rt::Object* cell = u.app->ownCell(u.ident);
    ASSERT_NE(cell, nullptr) << u.ident;
    // Asked by selector because the table mixes NumPC and NumDC cells. Both answer the operation,
    // so no cast to either class is needed.
    EXPECT_EQ(cell->perform(rt::sel<"internalUnits">).integer(), u.units) << u.ident;
  }
  // Texts longer than their capacity are refused and the old text stays.
  struct Text {
    const char* path;
    // Counts characters without the terminating zero: with a capacity of 20, twenty letters are
    // accepted and a twenty-first is not.
    size_t capacity;
  } texts[] = {{"APP/P_PATTERN/P_PATTERN_FILE", 20},       {"APP/P_PATTERN/P_ALIGN_PATTERN_SCRIPT_FILE", 20},
               {"APP/A_PATTERN/A_PATTERN_COORDS", 33},     {"APP/A_PATTERN/A_PATTERN_POSITION", 12},
               {"APP/P_STITCH/P_STITCH_SEQ_FILE", 20},     {"APP/A_STITCH/A_STITCH_NUM", 12},
               {"APP/P_ZIPSCAN/P_ZIP_MASK_FILE", 20},      {"APP/P_ZIPSCAN/P_PZIP_FILE", 20},
               {"APP/P_ZIPSCAN/P_ZIPL_SEQ_FILE", 20},      {"APP/P_ZIPSCAN/P_ZIPU_SEQ_FILE", 20},
               {"APP/P_FILMS_MNU/P_FILMS_SYS_CHAR_FILE_NAME", 80}};
  for (const Text& t : texts) {
    auto* s = static_cast<StrPC*>(vexor->lookupCell(t.path));
    ASSERT_NE(s, nullptr) << t.path;
    const std::string fits(t.capacity, 'a');
    s->string(fits.c_str());
    EXPECT_STREQ(s->string(), fits.c_str()) << t.path;
    s->string((fits + "b").c_str());
    // Still the text of exactly the capacity, so the longer one has left no trace in the cell.
    EXPECT_STREQ(s->string(), fits.c_str()) << t.path;
  }
  // The zip stitch's file names show twenty characters wide.
  for (const char* path : {"APP/P_ZIPSCAN/P_ZIP_MASK_FILE", "APP/P_ZIPSCAN/P_PZIP_FILE", "APP/P_ZIPSCAN/P_ZIPL_SEQ_FILE",
                           "APP/P_ZIPSCAN/P_ZIPU_SEQ_FILE"})
    EXPECT_EQ(static_cast<StrPC*>(vexor->lookupCell(path))->defaultWidth(), 20) << path;
  // The choices keep their keys and order: the pattern units list Metric (2) before English (1).
  auto keys = [](rt::Object* cell) {
    auto* s = static_cast<SelPC*>(cell);
    std::vector<int32_t> out;
    // Walks by position, not by key, so the result shows the order in the menu as well as the set
    // of keys.
    for (int32_t i = 0; i < s->nSelections(); ++i) out.push_back(s->keyAt(i));
    return out;
  };
  // Position and key differ here: position 0 is key 2, Metric. Code that took the position for the
  // key would pick the wrong unit.
  EXPECT_EQ(keys(vexor->ownCell("P_PATTERN_UNITS")), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(keys(vexor->ownCell("P_STITCH_TYPE")), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  // The keys have gaps, so a position is not a key: "MR PTR App" is at position 3 but has key 5.
  EXPECT_EQ(keys(poleTip->ownCell("P_AUTO_CENTER_MODE")), (std::vector<int32_t>{0, 2, 4, 5}));
  EXPECT_EQ(keys(poleTip->ownCell("A_AUTO_CENTER_MODE")), (std::vector<int32_t>{0, 2, 4, 5}));
  EXPECT_EQ(keys(poleTip->ownCell("P_AUTO_CENTER_ADAPT")), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(keys(vexor->ownCell("P_AUTO_PATTERN_RETRY")), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(keys(vexor->ownCell("P_ALIGN_PAT_OPERATION")), (std::vector<int32_t>{0, 1, 2}));
  // and their texts, which settings files and scripts name.
  auto labels = [](rt::Object* cell) {
    auto* s = static_cast<SelPC*>(cell);
    std::vector<std::string> out;
    // Uses the same order as the keys above, so the two lists can be read side by side: entry i of
    // one belongs to entry i of the other.
    for (int32_t i = 0; i < s->nSelections(); ++i) out.push_back(s->labelAt(i));
    return out;
  };
  using Texts = std::vector<std::string>;
  EXPECT_EQ(labels(vexor->ownCell("P_PATTERN_UNITS")), (Texts{"Metric", "English"}));
  EXPECT_EQ(labels(vexor->ownCell("P_AUTO_PATTERN_RETRY")),
            (Texts{"Off", "Remeasure ?", "Remeasure O", "Remeasure F", "Remeasure ? O F"}));
  EXPECT_EQ(labels(vexor->ownCell("P_ALIGN_PAT_OPERATION")), (Texts{"None", "Measure", "Run Script"}));
  for (const char* ident : {"P_AUTO_CENTER_MODE", "A_AUTO_CENTER_MODE"})
    EXPECT_EQ(labels(poleTip->ownCell(ident)), (Texts{"Off", "Pole Tip", "MR Pole Tip", "MR PTR App"})) << ident;
  EXPECT_EQ(labels(poleTip->ownCell("P_AUTO_CENTER_ADAPT")), (Texts{"Off", "During Pattern"}));
  EXPECT_EQ(static_cast<SelPC*>(vexor->ownCell("P_PATTERN_UNITS"))->dropDownMenu(), 0);
  const Texts films{"Top Surface", "Film Top Surface", "Film Thickness", "Top Film", "Top Down Thickness", "Top Slice"};
  EXPECT_EQ(labels(vexor->lookupCell("APP/P_FILMS_MNU/P_FILMS_MODE")), films);
  // The attribute has one entry more than the parameter, "Standard", in front with key 0. The
  // others keep their keys, so key 1 is "Top Surface" in both menus and a parameter's key can be
  // recorded unchanged.
  Texts recorded{"Standard"};
  recorded.insert(recorded.end(), films.begin(), films.end());
  EXPECT_EQ(labels(vexor->ownCell("A_FILMS_MODE")), recorded);
  for (const char* path : {"APP/P_FILMS_MNU/P_MERIT_MODE", "APP/A_FILMS_MNU/A_MERIT_MODE"})
    EXPECT_EQ(labels(vexor->lookupCell(path)), (Texts{"Normal", "LSQ"})) << path;
  EXPECT_EQ(vexor->ownCell("P_AUTO_CENTER_MODE"), nullptr) << "centring only in the pole-tip kinds";
  EXPECT_EQ(keys(vexor->ownCell("A_FILMS_MODE")), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  // Starts at 1, not 0: key 0 exists only in the attribute, so the parameter cannot be set to
  // "Standard".
  EXPECT_EQ(keys(vexor->lookupCell("APP/P_FILMS_MNU/P_FILMS_MODE")), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(keys(vexor->lookupCell("APP/P_FILMS_MNU/P_MERIT_MODE")), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(keys(vexor->lookupCell("APP/A_FILMS_MNU/A_MERIT_MODE")), (std::vector<int32_t>{0, 1}));
  // "No" (5006) is listed before "Yes" (5005), so the order is not that of the numbers. These keys
  // are also the commands sent to the live display, so renumbering them would change what it is
  // told.
  EXPECT_EQ(keys(vexor->ownCell("P_LIVE_DISP_SET_ZERO_PLANE")), (std::vector<int32_t>{5006, 5005}));
  EXPECT_EQ(keys(vexor->ownCell("P_LIVE_DISP_ZOOM")), (std::vector<int32_t>{2000, 2001, 2002, 2003, 2004, 2005}));
  EXPECT_EQ(keys(vexor->ownCell("P_LIVE_DISP_WIN")), (std::vector<int32_t>{9000, 9001}));
  EXPECT_EQ(keys(vexor->ownCell("P_LIVE_DISP_REMOVE")), (std::vector<int32_t>{5100, 5101, 5102, 5103, 5104, 5105}));
  // The recorded removal has the same keys as the setting, although one of the labels is spelled
  // differently, as checked further down.
  EXPECT_EQ(keys(vexor->ownCell("A_LIVE_DISP_REMOVE")), (std::vector<int32_t>{5100, 5101, 5102, 5103, 5104, 5105}));
  EXPECT_EQ(keys(vexor->ownCell("P_LIVE_DISP_SUB_SAMPLE")), (std::vector<int32_t>{5200, 5201, 5202}));
  // The window and zero-plane choices are not drop-down menus; the other three are.
  for (const auto& [ident, drop] : {std::pair{"P_LIVE_DISP_WIN", 0}, std::pair{"P_LIVE_DISP_SET_ZERO_PLANE", 0},
                                    std::pair{"P_LIVE_DISP_REMOVE", 1}, std::pair{"P_LIVE_DISP_ZOOM", 1},
                                    std::pair{"P_LIVE_DISP_SUB_SAMPLE", 1}})
    EXPECT_EQ(static_cast<SelPC*>(vexor->ownCell(ident))->dropDownMenu(), drop) << ident;
  // Position 1 is key 5101 in both cells, but the attribute writes the label with a space and the
  // parameter with a hyphen. Any search by text has to use the spelling of the cell it searches.
  EXPECT_STREQ(static_cast<SelPC*>(vexor->ownCell("A_LIVE_DISP_REMOVE"))->labelAt(1), "Zero Plane");
  EXPECT_STREQ(static_cast<SelPC*>(vexor->ownCell("P_LIVE_DISP_REMOVE"))->labelAt(1), "Zero-Plane");
  // The High2G attribute carries the parameter's ident; its menu tells the two apart.
  rt::Object* param = vexor->lookupCell("APP/P_FILMS_MNU/P_FILMS_HIGH2G_PROCESSING");
  rt::Object* attrib = vexor->lookupCell("APP/A_FILMS_MNU/P_FILMS_HIGH2G_PROCESSING");
  ASSERT_TRUE(param && attrib);
  EXPECT_NE(param, attrib);
  // Besides the path, the attribute differs in being read-only.
  EXPECT_TRUE(static_cast<ParamCell*>(attrib)->readOnly());
  // Tilt cells convert between radians and the angle unit chosen: 45 degrees is pi/4.
  auto* tilt = static_cast<NumDC*>(orvane->snapCalTiltAngleCell(2));
  // The indexed accessor must hand out the very cell found by ident, not another with the same
  // content. Its index counts from 0, so 2 is the cell labelled "Tilt Angle 3:".
  ASSERT_EQ(tilt, orvane->ownCell("AC_SNAPCAL_TILT_ANG2"));
  tilt->number(std::atan(1.0));
  // A small tolerance is needed because the value goes through a conversion, from about 0.7854
  // radians to 45 degrees.
  EXPECT_NEAR(tilt->numberInUnits(33), 45.0, 1e-9);
  // Index 5 is the last of the six cells of a row; index 6, below, is past the end and gives nil.
  EXPECT_EQ(orvane->snapCalMeasCell(5), orvane->ownCell("AC_SNAPCAL_MEAS_5"));
  EXPECT_EQ(orvane->snapCalTiltMagCell(6), nullptr);
  EXPECT_EQ(vexor->snapCalMeasCell(0), nullptr) << "no calibration without the feature";
  for (App* a : {vexor, poleTip, orvane}) a->free();
}

// Separates two kinds of attributes. Those describing the place in a pattern or stitch run must
// outlast the single measurements of that run, while the ordinary ones are cleared for each. A
// pole-tip class is used because it has both kinds in its pattern menu.
TEST(AppMenus, PatternAttributesSurviveTheMeasurementsOfARun) {
  Options options;
  App* app = build("PoleTipRecApp");
  ASSERT_NE(app, nullptr);
  auto* row = static_cast<NumDC*>(app->ownCell("A_PATTERN_ROW"));
  auto* coords = static_cast<StrPC*>(app->ownCell("A_PATTERN_COORDS"));
  auto* ram = static_cast<NumPC*>(app->ownCell("A_STITCH_RAM_AVAIL"));
  auto* mode = static_cast<SelPC*>(app->ownCell("A_AUTO_CENTER_MODE"));
  // All four must exist before any is written to. The stitch cell is there because the stitch
  // attributes come with the pattern feature.
  ASSERT_TRUE(row && coords && ram && mode);
  EXPECT_FALSE(row->dataValid()) << "the attributes start with no value";
  row->number(4);
  coords->string("X 1.0 Y 2.0");
  ram->number(1 << 20);
  // Chosen by key 5, which is the fourth entry; the text checked next confirms that the key was
  // not taken as a position.
  mode->selectionKey(5);
  EXPECT_STREQ(mode->selectionSTR(), "MR PTR App");
  // Recording a measurement passes the context attributes by.
  app->resetAttributes();
  EXPECT_TRUE(row->dataValid());
  EXPECT_TRUE(coords->dataValid());
  EXPECT_TRUE(ram->dataValid());
  // The centring mode sits in the same menu as the row and the coordinates but is not a context
  // attribute, so the ordinary reset clears it. Being in the pattern menu is not what protects a
  // cell.
  EXPECT_FALSE(mode->dataValid());
  // A measurement the user starts, or a data file loaded, resets them.
  app->resetContextAttributes();
  // The values that survived the first reset go now. A cell that belongs to the run but is missed
  // by this reset would show the old run's data beside a new measurement.
  EXPECT_FALSE(row->dataValid());
  EXPECT_FALSE(coords->dataValid());
  EXPECT_FALSE(ram->dataValid());
  app->free();
}

// Fills the attributes with values that show how a code is expanded. Upper-case codes read the
// parameter and lower-case ones the recorded attribute: "@PF" gives the default file's name, "@pf"
// the one stored here.
TEST(AppMenus, AtCodesReachThePatternCells) {
  Options options;
  App* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  // Blanks at both ends and two dots, to pin the trimming: the blanks go and only the last
  // extension is cut, which leaves "Run7.a".
  static_cast<StrPC*>(app->ownCell("A_PATTERN_FILE"))->string(" Run7.a.pat ");
  // A name without an extension comes through whole, as "Die".
  static_cast<StrPC*>(app->ownCell("A_WITHIN_FIELD_PATTERN_FILE"))->string("Die");
  // The fraction shows that an integer format truncates: 3.9 with "%02d" gives "03", not "04".
  static_cast<NumDC*>(app->ownCell("A_PATTERN_ROW"))->number(3.9);
  static_cast<NumDC*>(app->ownCell("A_PATTERN_COL"))->number(12);
  struct Case {
    const char* text;
    // In "r@pr!%02d!c@pc!%d!.dat" the text between the exclamation marks is the number format of
    // the code before it, and everything else is copied. With row 3.9 and column 12 the result is
    // "r03c12.dat".
    std::string expected;  // the expansion, or the message
  } cases[] = {
      {"@PF", "MyPattern"},
      {"@pf", "Run7.a"},
      {"@WF-@wf", "MyPattern-Die"},
      {"r@pr!%02d!c@pc!%d!.dat", "r03c12.dat"},
  };
  for (const Case& c : cases) {
    char out[128];
    const std::string message = take(expandItemCodes(app, c.text, out, sizeof out));
    // When there is a message it is compared in place of the buffer, so an unexpected failure
    // shows its reason in the test output.
    EXPECT_EQ(message.empty() ? std::string(out) : message, c.expected) << c.text;
  }
  // Takes the value away again, so the code refers to an attribute without valid data. The
  // expansion must then fail with a message and not format a leftover 12.
  static_cast<NumDC*>(app->ownCell("A_PATTERN_COL"))->reset(0);
  char out[128];
  // The message names the attribute by its label without the colon, and the code as it was
  // written, without its format.
  EXPECT_EQ(take(expandItemCodes(app, "@pc!%d!", out, sizeof out)),
            " The Pattern Col attribute referenced by code \"@pc\" \n does not contain valid data. ");
  app->free();
}

namespace {

// The simulated live-display library bound as the acquisition device names it, and what it was
// last sent.
struct LiveLibrary {
  // The order matters. The configuration has to be written and the variable set before the cached
  // directories are reset, and all of that before ts_ld_init() looks for the library. A failure
  // does not stop the constructor; it leaves `received` null or `bound` false, which the tests
  // assert on.
  LiveLibrary() {
    const char* old = std::getenv("TB_CONFIG_DIR");
    // Copied into a string at once, because the pointer from getenv need not stay valid after the
    // setenv below.
    keep = old ? old : "";
    // Tells a variable that was unset from one that was empty, so the destructor can restore
    // either state exactly.
    had = old != nullptr;
    TempDir::write(cfg / "DuVud.ini", std::string("[ACQDEVICE1]\nMODULE=") + TS_SIM_LIVE_DISPLAY + "\n");
    setenv("TB_CONFIG_DIR", cfg.path().c_str(), 1);
    // The configuration directories are cached; without this the new value of the variable would
    // not be seen.
    tb_reset_config_dirs();
    // Opening the same library file again gives the copy already loaded or to be loaded by the
    // program, not a second one. That is why the function looked up here can report what the
    // application sent.
    handle = dlopen(TS_SIM_LIVE_DISPLAY, RTLD_NOW | RTLD_LOCAL);
    if (handle) received = reinterpret_cast<double (*)(const char*)>(dlsym(handle, "SimLdReceived"));
    // Zero from ts_ld_init() means that the library was found and bound.
    bound = ts_ld_init() == 0;
  }
  // Releases the program's binding first, then this object's own handle, then restores the
  // environment and the cache. The temporary directory is a member and goes last, when nothing
  // points to it any more. A test may have called ld_release() already, so the call here can be
  // the second one.
  ~LiveLibrary() {
    ld_release();
    if (handle) dlclose(handle);
    if (had)
      setenv("TB_CONFIG_DIR", keep.c_str(), 1);
    else
      unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
  LiveLibrary(const LiveLibrary&) = delete;
  LiveLibrary& operator=(const LiveLibrary&) = delete;
  // -1 when the library's report function was not found, a value no count of calls can have.
  double calls() const { return received ? received("calls") : -1; }
  double command() const { return received ? received("command") : -1; }
  double fringes() const { return received ? received("fringes") : -1; }
  TempDir cfg;
  std::string keep;
  bool had = false;
  void* handle = nullptr;
  double (*received)(const char*) = nullptr;
  bool bound = false;
};

}  // namespace

// Covers both directions: a choice in a cell must send one command, while an event from the live
// display must change the cell and send nothing back. Otherwise the two sides would answer each
// other without end.
TEST(AppMenus, LiveDisplayCellsAndEventsTalkToTheLibrary) {
  Options options;
  LiveLibrary lib;
  ASSERT_TRUE(lib.bound);
  ASSERT_NE(lib.received, nullptr);
  App* app = build("App");
  ASSERT_NE(app, nullptr);
  auto sel = [&](const char* ident) { return static_cast<SelPC*>(app->ownCell(ident)); };
  auto* fringes = static_cast<NumPC*>(app->ownCell("P_EFI_NUM_FRINGES"));
  ASSERT_EQ(fringes, app->ownCell("P_EFI_NUM_FRINGES"));
  // The same cell must be reachable through the application's named operation, which other code
  // may use instead of the ident.
  ASSERT_EQ(app->perform(rt::sel<"liveDispModePC">).as<rt::Object>(), app->ownCell("P_LIVE_DISP_MODE"));
  auto event = [&](int32_t type, int32_t value) {
    gpEvent e{};
    e.type = kEvMessage9111;
    // The event carries its kind in key_code and the new value in character. The value is narrowed
    // to 16 bits, which is enough for keys such as 9001.
    e.key_code = type;
    e.character = static_cast<int16_t>(value);
    // Expects 1 even for a type that changes no cell, as in the step with type 3.
    EXPECT_EQ(app->processLiveDispEvent(&e), 1);
  };
  // Each step: what is done, the command it sends (0: nothing is sent), and the cell's entry after.
  struct Step {
    const char* what;
    std::function<void()> act;
    // A double because the library reports its values as doubles. Most choices send their own key
    // as the command, so key 2002 goes out as 2002; printing sends 8000 and changes no cell.
    double command;
    const char* ident;
    int32_t key;
  } steps[] = {
      {"select Minimize", [&] { sel("P_LIVE_DISP_WIN")->selectionKey(9000); }, 9000, "P_LIVE_DISP_WIN", 9000},
      {"event 5 Restore", [&] { event(5, 9001); }, 0, "P_LIVE_DISP_WIN", 9001},
      {"select Restore again", [&] { sel("P_LIVE_DISP_WIN")->selectionKey(9001); }, 0, "P_LIVE_DISP_WIN", 9001},
      {"select zoom 75", [&] { sel("P_LIVE_DISP_ZOOM")->selectionKey(2002); }, 2002, "P_LIVE_DISP_ZOOM", 2002},
      {"event 8 zoom 150", [&] { event(8, 2004); }, 0, "P_LIVE_DISP_ZOOM", 2004},
      {"select Sphere", [&] { sel("P_LIVE_DISP_REMOVE")->selectionKey(5103); }, 5103, "P_LIVE_DISP_REMOVE", 5103},
      {"event 7 with a key the cell lacks", [&] { event(7, 4242); }, 0, "P_LIVE_DISP_REMOVE", 5103},
      {"event 7 None", [&] { event(7, 5105); }, 0, "P_LIVE_DISP_REMOVE", 5105},
      {"select sub-sample 25", [&] { sel("P_LIVE_DISP_SUB_SAMPLE")->selectionKey(5200); }, 5200,
       "P_LIVE_DISP_SUB_SAMPLE", 5200},
      {"event 6 sub-sample 50", [&] { event(6, 5201); }, 0, "P_LIVE_DISP_SUB_SAMPLE", 5201},
      {"select zero plane Yes", [&] { sel("P_LIVE_DISP_SET_ZERO_PLANE")->selectionKey(5005); }, 5005,
       "P_LIVE_DISP_SET_ZERO_PLANE", 5005},
      {"event 9 No", [&] { event(9, 5006); }, 0, "P_LIVE_DISP_SET_ZERO_PLANE", 5006},
      {"event 1 Fringes", [&] { event(1, 5000); }, 0, "P_LIVE_DISP_MODE", 5000},
      {"event of another type", [&] { event(3, 9000); }, 0, "P_LIVE_DISP_WIN", 9001},
      {"print the window", [&] { app->perform(rt::sel<"liveDispWinPrint">); }, 8000, "P_LIVE_DISP_WIN", 9001},
  };
  // The steps build on each other and cannot be reordered. "select Restore again" sends nothing
  // only because the event before it already set the cell to 9001: choosing the entry a cell
  // already has is no change.
  for (const Step& s : steps) {
    const double before = lib.calls();
    s.act();
    // Exactly one call more for a command and none otherwise, so a command sent twice fails as
    // well.
    EXPECT_EQ(lib.calls(), before + (s.command ? 1 : 0)) << s.what;
    if (s.command) {
      // Looked at only when something was sent; otherwise the library still reports the command of
      // an earlier step.
      EXPECT_EQ(lib.command(), s.command) << s.what;
    }
    // Checked after silent steps too: the key 4242 is not among the cell's choices, so the cell
    // has to stay at 5103.
    EXPECT_EQ(sel(s.ident)->selectionKey(), s.key) << s.what;
  }
  // A new target fringe number goes as a whole number, then command 4000.
  double before = lib.calls();
  fringes->number(24.7);
  // Two calls for one change: the number itself, then the command that makes it take effect. The
  // library receives 24 for 24.7, so the fraction is dropped and not rounded.
  EXPECT_EQ(lib.calls(), before + 2);
  EXPECT_EQ(lib.fringes(), 24);
  EXPECT_EQ(lib.command(), 4000);
  before = lib.calls();
  // 9 is below the lower limit of 10. The cell does not change, so nothing may be sent.
  fringes->number(9);  // refused
  // Event type 2 carries a target fringe number coming from the live display.
  event(2, 40);
  EXPECT_EQ(fringes->number(), 40);
  EXPECT_EQ(lib.calls(), before) << "nothing goes back to the live display";
  // While an event is handled this mark keeps the cell change from being sent back. If it stayed
  // set, the user's next choice would be swallowed as well.
  EXPECT_EQ(app->cameraState().liveDispEvent, 0) << "the mark is cleared after the event";
  // Without the library the cells change and nothing is sent.
  ld_release();
  // The count can still be read after the release, because the test holds its own handle on the
  // library.
  before = lib.calls();
  sel("P_LIVE_DISP_WIN")->selectionKey(9000);
  fringes->number(33);
  EXPECT_EQ(sel("P_LIVE_DISP_WIN")->selectionKey(), 9000);
  EXPECT_EQ(fringes->number(), 33);
  EXPECT_EQ(lib.calls(), before);
  app->free();
}

// Choosing an instrument hands the application's live-display settings to the live display (its
// zoom as well) and offers the Snap Fringe alignment view among the live display's modes; taking
// the instrument again sends the settings again; choosing the alignment view switches the live
// display to it.
TEST(AppMenus, AnInstrumentTakesTheLiveDisplaySettingsAndOffersTheAlignmentMode) {
  Options options;
  LiveLibrary lib;
  ASSERT_TRUE(lib.bound);
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  // Finds the cell through valueCellWithIdent() and sets it by selector, so one helper serves
  // cells from any menu.
  auto number = [&](const char* ident, double v) { app->valueCellWithIdent(ident)->perform(rt::sel<"number:">, v); };
  number("P_INTF_SF", 0.5);
  number("P_WAVE_IN", 632.8e-9);
  number("P_MIN_AREA_SIZE", 12);
  app->valueCellWithIdent("P_LIVE_DISP_ZOOM")->perform(rt::sel<"selectionKey:">, 2004);
  // Sends 4000 as its last command, so the zoom command seen after the instrument is chosen must
  // have been sent by that choice and not by the line setting the zoom.
  number("P_EFI_NUM_FRINGES", 27);  // the last command sent is now 4000
  app->valueCellWithIdent("P_PHASE_RES")->perform(rt::sel<"selectionKey:">, 1);
  auto* mode = static_cast<SelPC*>(app->ownCell("P_LIVE_DISP_MODE"));
  ASSERT_NE(mode, nullptr);
  // The number of modes before any instrument is chosen. The new entry is judged against it, so
  // the test does not depend on how many modes there are.
  const int32_t modes = mode->size();

  // -1 stands for no instrument.
  app->newInstrHardware(-1);
  EXPECT_FALSE(mode->hasKey(5002)) << "without an instrument the list stays";
  sysInfo si{};
  si.system_type = kSystemRwx;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  // This collection is shared by the whole process, so the hardware added here must be taken out
  // again at the end.
  rt::OrdCltn* all = InstrHw::instrHardwareCltn();
  all->add(hw);
  // The index is the last place in the collection, where the new hardware was added, whatever
  // stood there before.
  app->newInstrHardware(int32_t(all->size() - 1));
  EXPECT_EQ(lib.received("phase_res"), 1);
  // Compared as floats, since 0.5 times 632.8e-9 need not survive the way to the library with all
  // digits of a double. The expected scale is 3.164e-7.
  EXPECT_FLOAT_EQ(float(lib.received("scale")), float(0.5 * 632.8e-9));
  EXPECT_EQ(lib.received("selection"), 1);
  EXPECT_EQ(lib.received("min_area"), 12);
  EXPECT_EQ(lib.fringes(), 27);
  // The zoom comes after the other settings: it is the last command the library reports, although
  // the fringe number was handed over too.
  EXPECT_EQ(lib.command(), 2004) << "a newly chosen instrument takes the zoom";
  ASSERT_EQ(mode->size(), modes + 1) << "the alignment view is offered once";
  // Positions count from 0, so the old count is the position of the appended entry.
  EXPECT_EQ(mode->keyAt(modes), 5002);
  EXPECT_EQ(mode->dropDownMenu(), 0);
  // Taken again (another application had it): the settings go again.
  // The new number comes from the live display itself, so only the settings send it back.
  gpEvent e{};
  e.type = kEvMessage9111;
  e.key_code = 2;
  e.character = 31;
  // Changes the application's number to 31 without telling the library, because events are not
  // sent back. From here the two sides differ until the settings are sent again.
  app->processLiveDispEvent(&e);
  // Leaves 5103 as the last command, a marker that shows below that no zoom command followed it.
  app->valueCellWithIdent("P_LIVE_DISP_REMOVE")->perform(rt::sel<"selectionKey:">, 5103);
  // The precondition of the next check: if the library already had 31, finding it there later
  // would prove nothing.
  ASSERT_NE(lib.fringes(), 31);
  // The application gives up the hardware first, so that taking control again is a real change.
  hw->removeClientApp(app);
  app->assumeControlOfInstrHardware();
  EXPECT_EQ(lib.fringes(), 31);
  EXPECT_EQ(lib.command(), 5103) << "taken again, the zoom is not sent";
  app->newInstrHardware(int32_t(all->size() - 1));
  EXPECT_EQ(mode->size(), modes + 1) << "not added twice";
  // Choosing the alignment view switches the live display to it.
  mode->selectionKey(5002);
  EXPECT_EQ(lib.command(), 5002);
  // The application must let go of the hardware before it is removed and freed, or it would keep a
  // pointer to a freed object until its own end.
  app->instrHardware(nullptr);
  all->remove(hw);
  hw->free();
  app->free();
}

// The live display's phase scale is the scale factor times the input wavelength, with the phase
// resolution's key: each change of either cell sends it again, whatever the resolution then is.
TEST(AppMenus, TheLiveDisplayScaleFollowsTheScaleFactorAndTheWavelength) {
  Options options;
  LiveLibrary lib;
  ASSERT_TRUE(lib.bound);
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  auto number = [&](const char* ident, double v) { app->valueCellWithIdent(ident)->perform(rt::sel<"number:">, v); };
  const struct {
    const char* ident;
    double value;
    int32_t phaseRes;
    // The cells keep their values from row to row, so each row changes one factor and the other
    // comes from before. In the second row the scale is 0.25 times 632.8e-9, or 1.582e-7; the 0.5
    // in the first row is the factor the application starts with.
    double wave, factor;  // the cells' values after the change
  } rows[] = {
      {"P_WAVE_IN", 632.8e-9, 1, 632.8e-9, 0.5},
      {"P_INTF_SF", 0.25, 1, 632.8e-9, 0.25},
      {"P_WAVE_IN", 543.5e-9, 2, 543.5e-9, 0.25},
      {"P_INTF_SF", 2, 0, 543.5e-9, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.ident) + " " + std::to_string(row.value));
    // Set before the number, so the scale message caused by the number has to carry this key. The
    // resolution differs between some rows to show that it is read at that moment and not
    // remembered.
    app->valueCellWithIdent("P_PHASE_RES")->perform(rt::sel<"selectionKey:">, row.phaseRes);
    number(row.ident, row.value);
    // Both factors are taken from the table and not from the cells, so a cell that failed to
    // change would show up here.
    EXPECT_FLOAT_EQ(float(lib.received("scale")), float(row.factor * row.wave));
    EXPECT_EQ(lib.received("selection"), row.phaseRes);
  }
  app->free();
}

// The user's choice in "P_INSTRUMENT" binds the application to that instrument, or to none with
// "None", and its phase contexts notify again afterwards.
TEST(AppMenus, ChoosingAnotherInstrumentBindsTheApplicationToIt) {
  Options options;
  // Static, so the addresses handed to the hardware stay good for as long as either object lives.
  // The empty braces zero all fields not set below.
  static sysInfo infos[2]{};
  infos[0].system_type = infos[1].system_type = 1;
  InterfHw* hw[2];
  rt::OrdCltn* all = InstrHw::instrHardwareCltn();
  for (int i = 0; i < 2; ++i) {
    hw[i] = InterfHw::withSysInfo(InterfHw::staticClass(), &infos[i]);
    hw[i]->labelSTR(i == 0 ? "First" : "Second");
    // Added before the application is built, because it takes the first instrument of the
    // collection when it is built, as asserted further down. The keys 0 and 1 used later are
    // places in this collection, so it has to be empty when the test starts.
    all->add(hw[i]);
  }
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  auto* instr = static_cast<SelPC*>(app->cellWithIdent("P_INSTRUMENT"));
  ASSERT_NE(instr, nullptr);
  ASSERT_EQ(app->instrumentLink().hardware(), hw[0]);
  const struct {
    int32_t key;
    // Null for the key -1, where the application must end up with no instrument at all. Starting
    // from the first one, the keys 1, -1 and 0 make every row a real change.
    rt::Object* bound;
  } rows[] = {{1, hw[1]}, {-1, nullptr}, {0, hw[0]}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    instr->selectionKey(row.key);
    EXPECT_EQ(app->instrumentIndex(), row.key);
    // The index alone is not enough: the link has to point to the hardware object itself, or to
    // nothing.
    EXPECT_EQ(app->instrumentLink().hardware(), row.bound);
    // Notices have to be on again in both contexts. If they stayed off after the switch, later
    // changes of units would not reach the cells.
    for (int i : {0, 1}) EXPECT_EQ(static_cast<PhaseContext*>(app->units().phaseContext(i))->notify(), 1);
  }
  // Unbinds before the instruments are taken out and freed, since the last row left the first one
  // bound.
  app->instrHardware(nullptr);
  app->free();
  for (InterfHw* h : hw) {
    all->remove(h);
    h->free();
  }
}

// An application that notes the instrument operations its cell changes send it.
class ReactionLogApp : public App2 {
  // The four operations are registered by name further down, so when a cell change sends one of
  // them it arrives here. They note the name and return without passing the call on to the base
  // class, so the log holds the sends themselves and not their effects.
  TS_OBJECT(ReactionLogApp)
 public:
  ReactionLogApp() = default;
  ReactionLogApp(const ReactionLogApp&) = delete;
  // One log for all instances, made on first use. It outlives each application, so a test has to
  // clear it before the change it wants to observe.
  static std::vector<std::string>& log() {
    static std::vector<std::string> l;
    return l;
  }
  // Returns the receiver, the form in which the operations are declared.
  ReactionLogApp* note(const char* op) {
    log().push_back(op);
    return this;
  }
  ReactionLogApp* saveScanLength() { return note("saveScanLength"); }
  ReactionLogApp* saveFdaRes() { return note("saveFdaRes"); }
  ReactionLogApp* setScanLengthSelections() { return note("setScanLengthSelections"); }
  ReactionLogApp* setRampGain() { return note("setRampGain"); }
  // A scanning application with the connection, generate, ramp, wavelength and phase-correction
  // cells: its class's own features record.
  static void* featuresRecord(const rt::Class*) {
    // Made once and shared, so every request gets the same address, as with the record of a real
    // class. The flags not named are zero from the empty braces.
    static appFeatures f = [] {
      appFeatures r{};
      r.scanFeature = r.connectAlgFeature = r.generateFeature = r.rampCalFeature = r.multiWavelengthFeature =
          r.phaseCorrectionFeature = 1;
      return r;
    }();
    return &f;
  }
};

// Notes the aspects of the notices it hears.
class AspectLog : public rt::Object {
  TS_OBJECT(AspectLog)
 public:
  AspectLog() = default;
  // Keeps the aspect's name and ignores the sender. A notice that comes twice is kept twice, which
  // lets the tests require exactly one.
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
  int count(const char* aspect) const { return int(std::count(heard.begin(), heard.end(), std::string(aspect))); }
  std::vector<std::string> heard;
};

// Registration makes the class available to build() by name. The factory entry answers with the
// record above, so this class gets the menus its own flags ask for and not those of App2.
TS_CLASS(ReactionLogApp, App2, TS_DATASET_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("saveScanLength", saveScanLength), TS_OP("saveFdaRes", saveFdaRes),
         TS_OP("setScanLengthSelections", setScanLengthSelections), TS_OP("setRampGain", setRampGain),
         TS_FACTORY("appFeaturesPtr", featuresRecord));
TS_CLASS(AspectLog, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// The phase, phase-correction, scan and generate cells the application depends on: each change
// sends what its menu gives it, and the illumination, region and Zernike cells change the
// application's own state.
TEST(AppMenus, PhaseScanAndGenerateCellsReachTheirOperations) {
  // Changes one cell at a time and compares the complete list of operations sent, so an operation
  // too many or in the wrong order fails too. The second half watches the application's own state
  // and the notices it gives to its dependents.
  Options options;
  LiveLibrary lib;
  ASSERT_TRUE(lib.bound);
  App* app = build("ReactionLogApp");
  ASSERT_NE(app, nullptr);
  auto key = [&](const char* ident, int32_t k) {
    auto* c = static_cast<SelPC*>(app->valueCellWithIdent(ident));
    ASSERT_NE(c, nullptr) << ident;
    // Without an instrument a choice may lack the key, and a key that is not in the list is not
    // taken. It is therefore added first, with a label that does not matter.
    if (!c->hasKey(k)) c->addKeyLabelSTR(k, "test");
    c->selectionKey(k);
  };
  auto number = [&](const char* ident, double v) {
    ParamCell* c = app->valueCellWithIdent(ident);
    ASSERT_NE(c, nullptr) << ident;
    c->perform(rt::sel<"number:">, v);
  };
  auto state = [&](const char* ident, int32_t on) {
    auto* c = static_cast<BoolPC*>(app->valueCellWithIdent(ident));
    ASSERT_NE(c, nullptr) << ident;
    c->state(on);
  };
  // Acquisition modes to choose from, as the instrument would give them.
  key("P_ACQUISITION_MODE", 3);
  // Two calls, to put both 3 and 0 into the list. The mode ends at 0, the state the later checks
  // start from.
  key("P_ACQUISITION_MODE", 0);
  // A scan type other than 4096, which the row "scan type not by wavelength" relies on.
  key("P_SCAN_TYPE", 1);
  const struct {
    const char* what;
    std::function<void()> change;
    // In the order sent: a new FDA resolution sets the scan length choices first and saves the
    // resolution afterwards.
    std::vector<std::string> sent;
  } rows[] = {
      {"scan direction", [&] { key("P_SCAN_DIRECTION", 2); }, {"setScanLengthSelections"}},
      {"scan length", [&] { key("P_SCAN_LENGTH", 7); }, {"saveScanLength"}},
      {"ramp scale", [&] { number("P_RAMP_SCALE", 1.5); }, {"setRampGain"}},
      {"FDA resolution", [&] { key("P_FDA_RES", 1); }, {"setScanLengthSelections", "saveFdaRes"}},
      {"phase resolution", [&] { key("P_PHASE_RES", 2); }, {"setRampGain"}},
      {"wavelengths, scan type not by wavelength", [&] { app->valueCellWithIdent("P_WAVELEN_SELECT")->perform(rt::sel<"string:">, "1,2"); }, {}},
      {"wavelengths, scan type by wavelength",
       [&] {
         key("P_SCAN_TYPE", 4096);
         // Clears again inside the change, because choosing the scan type may itself send
         // operations. What remains is what the wavelengths alone caused.
         ReactionLogApp::log().clear();
         app->valueCellWithIdent("P_WAVELEN_SELECT")->perform(rt::sel<"string:">, "1,3");
       },
       {"setScanLengthSelections"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The log is shared and still holds the operations of the previous row.
    ReactionLogApp::log().clear();
    row.change();
    EXPECT_EQ(ReactionLogApp::log(), row.sent);
  }
  // The live display hears the phase resolution (also in its scale) and the minimum area.
  EXPECT_EQ(lib.received("phase_res"), 2);
  // The resolution reaches the library twice, by itself and as the key that goes with the scale.
  // The 2 was set by the row "phase resolution" above.
  EXPECT_EQ(lib.received("selection"), 2);
  number("P_MIN_AREA_SIZE", 150);
  EXPECT_EQ(lib.received("min_area"), 150);

  // Generating an illumination profile is acquisition mode 3; without it a change of the
  // vibration correction goes back to mode 0.
  auto mode = [&] { return static_cast<SelPC*>(app->valueCellWithIdent("P_ACQUISITION_MODE"))->selectionKey(); };
  state("P_VIBRATION_GEN_ILLUM_PROFILE", 1);
  EXPECT_EQ(mode(), 3);
  // The correction changes while the profile is still wanted, so the mode must not fall back to 0.
  key("P_VIBRATION_CORRECTION", 1);
  EXPECT_EQ(mode(), 3) << "the profile is still to be generated";
  state("P_VIBRATION_GEN_ILLUM_PROFILE", 0);
  EXPECT_EQ(mode(), 0);
  // Puts mode 3 back by hand with the profile flag off, which separates the two rules: now the
  // change of the correction alone has to bring the mode back to 0.
  key("P_ACQUISITION_MODE", 3);
  key("P_VIBRATION_CORRECTION", 2);
  EXPECT_EQ(mode(), 0);
  // Another illumination file: the profile loaded before is no longer the one named.
  app->illumValid(1);
  app->valueCellWithIdent("P_ILLUMINATION_FILE")->perform(rt::sel<"string:">, "other.dat");
  EXPECT_EQ(app->illumValid(), 0);

  // The Zernike generation record changes with the term count, the centre, the radius and the
  // coefficients the count takes in (9 terms: coefficients 0 to 8).
  auto* heard = rt::make<AspectLog>();
  // From here the application tells the log of its changes. The log has to be taken off again
  // before it is freed.
  app->addDependent(heard);
  // The ident alone would not do: the fourth-order menu has cells named P_COEF_0 onwards too, so
  // the Zernike ones are fetched through their own lookup.
  auto zernike = [&](const char* ident) { return static_cast<App2*>(app)->zernikeCell(ident); };
  const struct {
    const char* ident;
    double value;
    // Coefficients count from 0, so with 9 terms P_COEF_8 is the last that matters. P_COEF_9 and
    // P_COEF_36 can be changed but do not alter the record, and no notice may come.
    int notices;
  } zernikeRows[] = {{"P_COEF_8", 0.25, 1}, {"P_COEF_9", 0.25, 0}, {"P_COEF_36", 1, 0},
                     {"P_CENTER_X", 12, 1}, {"P_CENTER_Y", 14, 1}, {"P_RADIUS", 30, 1}};
  for (const auto& row : zernikeRows) {
    SCOPED_TRACE(row.ident);
    heard->heard.clear();
    ParamCell* c = zernike(row.ident);
    ASSERT_NE(c, nullptr);
    c->perform(rt::sel<"number:">, row.value);
    EXPECT_EQ(heard->count("zerngenInfoPtr"), row.notices);
  }
  // The region cells of the phase correction: the offset of their region changes.
  for (const char* region : {"TEST", "REF"})
    for (const char* what : {"OFFSET", "N", "K"}) {
      const std::string ident = std::string("P_") + region + "_REGION_" + what;
      SCOPED_TRACE(ident);
      heard->heard.clear();
      number(ident.c_str(), 0.5);
      // Each region must report its own aspect once and the other's not at all, whichever of the
      // three cells was changed.
      EXPECT_EQ(heard->count("testRegionOffset"), region[0] == 'T' ? 1 : 0);
      EXPECT_EQ(heard->count("refRegionOffset"), region[0] == 'R' ? 1 : 0);
    }
  heard->heard.clear();
  // Raises the count to 16, which takes in the coefficients 0 to 15. The count is part of the
  // record, so this alone gives one notice.
  key("P_TERMS", 16);
  EXPECT_EQ(heard->count("zerngenInfoPtr"), 1);
  heard->heard.clear();
  // 0.5 differs from the 0.25 stored while coefficient 9 was still left out, so this is a real
  // change.
  zernike("P_COEF_9")->perform(rt::sel<"number:">, 0.5);
  EXPECT_EQ(heard->count("zerngenInfoPtr"), 1) << "coefficient 9 is taken in with 16 terms";
  // Taken off before it is freed, so the application does not notify a freed object while it goes
  // away itself.
  app->removeDependent(heard);
  heard->free();
  app->free();
}

// Changes parameters, saves them both ways and reads each file into another application, comparing
// the parameter listings. Attributes are left out of the comparison, since the listing is cut to
// paths that begin with "APP/P_".
TEST(AppMenus, ApplicationAndSettingsFilesOfEveryClassRoundTrip) {
  Options options;
  const char* classes[] = {"App",
                           "OrvaneApp",
                           "AsphereApp",
                           "KinoformAsphereApp",
                           "MRAsphereApp",
                           "CornCubeApp",
                           "DiskFlatApp",
                           "OrvaneAngApp",
                           "PHomApp",
                           "ThreeFlatApp",
                           "TwoSphereApp",
                           "RadSlApp",
                           "RadSl3ZApp",
                           "RitcheyCommonApp",
                           "PeraluxApp",
                           "VexorApp",
                           "MagHdApp",
                           "MagHdApp2",
                           "PoleTipRecApp",
                           "MRPoleTipRecApp",
                           "EdgeApp",
                           "StepHtApp",
                           "AdvTextApp",
                           "TrimPtrApp",
                           "WallAngApp",
                           "FTPApp",
                           "KVLApp",
                           "KVLPWinApp",
                           "KVLPHomApp",
                           "KVLTwoSurfApp",
                           "KVLCustomCavApp",
                           "KVLOrvaneThreeFlatApp",
                           "KVLOrvanePHomApp",
                           "KVLOrvaneTwoSphereApp"};
  // Values away from the defaults, set where the class has the cell.
  auto change = [](App* app) {
    auto num = [&](const char* ident, double v) {
      // ownCell() gives nil when the class lacks the menu, and the change is then skipped. One
      // list of changes therefore serves every class.
      if (auto* n = static_cast<NumPC*>(app->ownCell(ident))) n->number(v);
    };
    auto key = [&](const char* ident, int32_t k) {
      if (auto* s = static_cast<SelPC*>(app->ownCell(ident))) s->selectionKey(k);
    };
    auto text = [&](const char* ident, const char* t) {
      if (auto* s = static_cast<StrPC*>(app->ownCell(ident))) s->string(t);
    };
    auto state = [&](const char* ident, int32_t on) {
      if (auto* b = static_cast<BoolPC*>(app->ownCell(ident))) b->state(on);
    };
    // Each value lies within its cell's limits and differs from the default. A value that was
    // refused would leave the default in place and test nothing.
    text("P_PATTERN_FILE", "Wafer.pat");
    key("P_PATTERN_UNITS", 1);
    num("P_PATTERN_SITE_RETRIES", 4);
    key("P_AUTO_CENTER_MODE", 4);
    key("P_STITCH_TYPE", 6);
    num("P_STITCH_OVERLAP", 40);
    state("P_STCH_AVG_OVRLP", 0);
    // Negative and small, so sign and precision have to survive the text form in the file.
    num("P_ZIP_UPR_Y_OFF", -0.002);
    text("P_ZIPU_SEQ_FILE", "up.seq");
    num("P_FILMS_MAX_THICKNESS", 12.5);
    key("P_MERIT_MODE", 1);
    key("P_LIVE_DISP_ZOOM", 2005);
    num("P_EFI_NUM_FRINGES", 55);
    num("P_SNAP_FR_INCREMENT", 3);
  };
  // The listing lines of the parameters.
  auto params = [](App* app) { return dump_lines(cell_tree_dump(app), "APP/P_"); };
  for (const char* cls : classes) {
    SCOPED_TRACE(cls);
    TempDir dir;
    const std::string appPath = dir / "saved.app", setPath = dir / "saved.set";
    App* app = build(cls);
    ASSERT_NE(app, nullptr);
    change(app);
    // The scan a tuning application will take is shown as it opens: the saved one was opened too.
    if (app->respondsTo(rt::sel<"showScanPlan">)) app->perform(rt::sel<"showScanPlan">);
    // Taken before anything is saved, so it describes the state the files should hold even if
    // saving changed something.
    const std::string saved = params(app);
    // Saving an application needs its window layout as well, so a configuration is made for it as
    // a running program would have.
    auto* cfg = rt::make<AppVwCfg>();
    cfg->client(app);
    cfg->createSystemConfigs();
    EXPECT_EQ(take(saveAppTo(app, cfg, appPath.c_str())), "");
    EXPECT_EQ(take(app->saveSettingsTo(setPath.c_str())), "");
    // The front configurations are freed by a call of their own before the object that holds them,
    // here and again for the loaded layout.
    cfg->freeFrontConfigs();
    cfg->free();
    // The first application is gone before the file is read, so the listing compared later comes
    // from the loaded one.
    app->free();
    // The flag is global to the process; it is cleared so that the load does not begin with an
    // abort already requested.
    userAbortFlag = 0;
    App* loaded = nullptr;
    AppVwCfg* layout = nullptr;
    // On success both pointers are set and belong to the caller, which is why they are freed
    // below. The assertion ends the test on a failure, before either of them is used.
    ASSERT_EQ(take(loadAppFrom(appPath.c_str(), &loaded, &layout)), "");
    EXPECT_STREQ(loaded->name(), cls);
    EXPECT_EQ(params(loaded), saved) << "application file";
    layout->freeFrontConfigs();
    layout->free();
    loaded->free();
    App* fresh = build(cls);
    ASSERT_NE(fresh, nullptr);
    // Keeps the check on the settings file from passing for nothing: if the changes did not show,
    // a load that did nothing would look correct. It also means that each class must have at least
    // one of the changed cells.
    EXPECT_NE(params(fresh), saved) << "the changes show in the listing";
    EXPECT_EQ(take(fresh->loadSettingsFrom(setPath.c_str())), "");
    EXPECT_EQ(params(fresh), saved) << "settings file";
    fresh->free();
  }
}

// Two sub-menus split the Zernike coefficients at 16, and a third, for the fourth order, starts
// counting at 0 again. The cells are taken from the listing by path because their idents repeat.
TEST(AppMenus, GenerateSubMenusHoldTheirCoefficientCells) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  // The cells directly below a sub-menu whose idents begin "P_COEF_", in order.
  const std::string all = cell_tree_dump(app);
  auto coefs = [&](const std::string& path) {
    std::istringstream in(dump_under(all, path));
    std::string line;
    std::vector<std::string> idents;
    while (std::getline(in, line)) {
      const std::string cell = line.substr(0, line.find('\t'));
      // Two conditions: the ident begins with "P_COEF_", and no further slash follows it, which
      // leaves out cells of deeper menus. The search starts one past path.size(), since the
      // character at path.size() is the slash before the ident.
      if (cell.rfind(path + "/P_COEF_", 0) == 0 && cell.find('/', path.size() + 1) == std::string::npos)
        idents.push_back(cell.substr(path.size() + 1));
    }
    return idents;
  };
  std::vector<std::string> zernike = coefs("APP/P_GEN/P_ZERNIKE/P_COEFS_0_15");
  const std::vector<std::string> upper = coefs("APP/P_GEN/P_ZERNIKE/P_COEFS_16_36");
  EXPECT_EQ(zernike.size(), 16u);
  EXPECT_EQ(upper.size(), 21u);
  // Joined in menu order, 16 and 21 cells giving 37, so the loop below can check that the
  // numbering runs on from 15 to 16 across the two menus.
  zernike.insert(zernike.end(), upper.begin(), upper.end());
  const std::vector<std::string> fourth = coefs("APP/P_GEN/P_4TH_ORDER");
  // The sizes are asserted first, because the loops below run over whatever is there: an empty
  // list would pass them without a single check.
  ASSERT_EQ(zernike.size(), 37u);
  ASSERT_EQ(fourth.size(), 15u);
  for (size_t i = 0; i < zernike.size(); ++i) EXPECT_EQ(zernike[i], "P_COEF_" + std::to_string(i));
  for (size_t i = 0; i < fourth.size(); ++i) EXPECT_EQ(fourth[i], "P_COEF_" + std::to_string(i));
  app->free();
}

}  // namespace app_menus_test

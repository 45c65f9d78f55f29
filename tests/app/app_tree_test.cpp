// The standard part of an application's tree: its buttons and groups against listings transcribed
// by hand, gated by the features record, the class and the diagnostic switches; the data
// exporter; the standard data cells in creation order; the chain from the connected map through
// the test/reference map to the first test area; the converters, default units and accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/app_cell_search.h"
#include "app/app_cell_values.h"
#include "applications/app_families.h"
#include "applications/interferometer/radius_scale_app.h"
#include "cells/diagnostics/pt_trace_dc.h"
#include "cells/map_cell.h"
#include "core/record_alloc.h"
#include "model/cells/cell_text.h"
#include "model/cells/cell_tree_dump.h"
#include "model/cells/datamat_exporter.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "results/unit_converters/height_cvtrs.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace app_tree_test {

namespace {

struct Options {
  Options() { resetStartupOptions(); }
  ~Options() {
    resetStartupOptions();
    userAbortFlag = 0;
  }
};

App* build(const char* className) {
  const rt::Class* cls = rt::class_named(className);
  EXPECT_NE(cls, nullptr) << className;
  return cls ? cls->perform(rt::sel<"new">).as<App>() : nullptr;
}

// The dump lines of the application's buttons (top level and group members).
std::string buttons(App* app) {
  std::istringstream in(cell_tree_dump(app));
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind("APP/B_", 0) == 0) out += line + "\n";
  return out;
}

// The idents of a list, separated by blanks.
std::string idents(rt::OrdCltn* list) {
  std::string out;
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    rt::Object* o = list->at(static_cast<int>(i));
    out += (out.empty() ? "" : " ") + std::string(o->isKindOf(ParamCell::staticClass())
                                                      ? static_cast<ParamCell*>(o)->identSTR()
                                                      : static_cast<DataCell*>(o)->identSTR());
  }
  return out;
}

rt::OrdCltn* group_of(App* app, const char* ident) {
  auto* g = static_cast<ParamCell*>(app->lookupCell((std::string("APP/") + ident).c_str()));
  return g ? g->children() : nullptr;
}

// An application with every feature clear, outside diagnostics.
constexpr const char* kClearButtons =
    "APP/B_MEASURE\tActPC\tMEASURE\t2\tB\t-\n"
    "APP/B_ANALYZE\tActPC\tAnalyze\t2\tB\t-\n"
    "APP/B_MASKS\tActPC\tMask Data\t2\tB\t-\n"
    "APP/B_CALIB\tActPC\tCalibrate\t2\tB\t-\n"
    "APP/B_SAVE_DATA\tActPC\tSave Data\t2\tB\t-\n"
    "APP/B_SAVE_SYS_ERR_DATA\tActPC\tSave Sys Err Data\t2\tB\t-\n"
    "APP/B_LOAD_DATA\tActPC\tLoad Data\t2\tB\t-\n"
    "APP/B_SAVE_SETTINGS\tActPC\tSave Settings\t2\tB\t-\n"
    "APP/B_LOAD_SETTINGS\tActPC\tLoad Settings\t2\tB\t-\n"
    "APP/B_RESET\tActPC\tReset\t2\tB\t-\n"
    "APP/B_RESET_DATA\tActPC\tReset Data\t2\tB\t-\n"
    "APP/B_RAMP_DIAG\tMnuPC\tRamp Diagnostics\t0\tB\t-\n"
    "APP/B_RAMP_DIAG/B_SHOW_RAMP_INFO\tActPC\tShow Ramp Info\t0\tP\t-\n"
    "APP/B_RAMP_DIAG/B_SAVE_RAMP_DATA\tActPC\tSave Ramp Data\t0\tP\t-\n"
    "APP/B_RAMP_DIAG/B_MODIFY_RAMP_DATA\tActPC\tModify Ramp Data\t0\tP\t-\n"
    "APP/B_RAMP_DIAG/B_ADJUST_RAMP_SLOPE\tActPC\tAdjust Ramp Slope\t0\tP\t-\n"
    "APP/B_RAMP_DIAG/B_RUN_RAMP\tActPC\tRun Ramp\t0\tP\t-\n"
    "APP/B_RAMP_DIAG/B_RELOAD_RAMPS\tActPC\tReload Ramps\t0\tP\t-\n"
    "APP/B_RAMP_DIAG/B_SLEW_RAMP_SLOPE\tActPC\tSlew Ramp Slope\t0\tP\t-\n"
    "APP/B_MISC\tMnuPC\tMiscellaneous\t2\tB\t-\n"
    "APP/B_MISC/B_SET_LIGHT\tActPC\tSet Light\t2\tP\t-\n"
    "APP/B_MISC/B_ALIGN_VIEW\tActPC\tAlign View\t2\tP\t-\n"
    "APP/B_MISC/B_REMOTE\tActPC\tRemote\t2\tP\t-\n"
    "APP/B_MISC/B_UPDATE_ZOOM\tActPC\tUpdate Zoom\t2\tP\t-\n"
    "APP/B_MISC/B_UNIX_CMD\tExecPC\tSystem Command\t2\tP\t-\n"
    "APP/B_MISC/B_SAVE_SWLI\tActPC\tSave SWLI\t0\tP\t-\n"
    "APP/B_MISC/B_LOAD_SWLI\tActPC\tLoad SWLI\t0\tP\t-\n"
    "APP/B_MISC/B_RESET_SWLI_MEMORY\tActPC\tReset SWLI Memory\t0\tP\t-\n"
    "APP/B_MISC/B_UPDATE_SYS_CAL_FILE\tActPC\tUpdate Sys Cal File\t0\tP\t-\n"
    "APP/B_MISC/B_PRINT_LIVE_DISP_WIN\tActPC\tPrint Live Disp Win\t2\tP\t-\n"
    "APP/B_MISC/B_SET_PZT_GAIN\tActPC\tSet PZT Gain\t2\tP\t-\n"
    "APP/B_MISC/B_CLOSE_WIN\tActPC\tClose Window\t2\tP\t-\n"
    "APP/B_MISC/B_CLOSE_APP\tActPC\tClose App\t2\tP\t-\n";

}  // namespace

TEST(AppTree, ButtonsOfTheAllClearApplicationEqualTheTranscribedListing) {
  Options options;
  App* app = build("App");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(buttons(app), kClearButtons);
  // Every button acts on the application with its own operation.
  auto* load = static_cast<ActPC*>(app->lookupCell("APP/B_LOAD_DATA"));
  EXPECT_EQ(load->client(), app);
  EXPECT_STREQ(load->actionSelector().name(), "loadData");
  EXPECT_EQ(app->closeWindowButton(), app->lookupCell("APP/B_MISC/B_CLOSE_WIN"));
  EXPECT_EQ(app->dataExporter(), nullptr);
  app->freeDataExporters();
  EXPECT_EQ(app->dataExporter(), nullptr);
  app->free();
}

TEST(AppTree, DiagnosticsModeAndOptionBitOfferTheHiddenButtons) {
  Options options;
  // diagnostics mode, option bits; then the menu keys of the ramp group, its first button, the
  // two SWLI buttons and the two diagnostic Miscellaneous buttons.
  struct Case {
    int diag;
    uint32_t bits;
    int ramp, saveSwli, resetSwli, sysCal;
  } cases[] = {{0, 0, 0, 0, 0, 0},
               {1, 0, 0, 2, 2, 2},
               {0, 0x80000000u, 2, 0, 0, 0},
               {1, 0x80000001u, 2, 2, 2, 2},
               {1, 0x7FFFFFFFu, 0, 2, 2, 2}};
  for (const Case& c : cases) {
    startupSettings.diagnosticsEnabled = c.diag;
    startupSettings.diagnosticOptions = c.bits;
    App* app = build("App");
    ASSERT_NE(app, nullptr);
    auto key = [&](const char* path) { return static_cast<ParamCell*>(app->lookupCell(path))->menuKey(); };
    EXPECT_EQ(key("APP/B_RAMP_DIAG"), c.ramp) << c.diag << " " << c.bits;
    EXPECT_EQ(key("APP/B_RAMP_DIAG/B_RUN_RAMP"), c.ramp) << c.diag << " " << c.bits;
    EXPECT_EQ(key("APP/B_MISC/B_SAVE_SWLI"), c.saveSwli) << c.diag;
    EXPECT_EQ(key("APP/B_MISC/B_LOAD_SWLI"), c.saveSwli) << c.diag;
    EXPECT_EQ(key("APP/B_MISC/B_RESET_SWLI_MEMORY"), c.resetSwli) << c.diag;
    EXPECT_EQ(key("APP/B_MISC/B_UPDATE_SYS_CAL_FILE"), c.sysCal) << c.diag;
    // The diagnostic maps and the point trace follow the mode.
    for (const char* map : {"APP/D_MOD_MAT", "APP/D_STD_DEV_MAT", "APP/D_RAMP_CAL_MAT", "APP/D_RAMP_SLOPE_MAT",
                            "APP/D_PEAK_FRAME_MAT", "APP/D_PHS_MOD_MAT", "APP/D_IY_MAT/D_PT_HIST_TRACE"}) {
      auto* cell = static_cast<DataCell*>(app->lookupCell(map));
      ASSERT_NE(cell, nullptr) << map;
      if (c.diag)
        EXPECT_NE(cell->menuKey(), 0) << map;
      else
        EXPECT_EQ(cell->menuKey(), 0) << map;
    }
    app->free();
  }
}

TEST(AppTree, FeatureSetsGiveTheirGroupsAndMiscellaneousButtons) {
  Options options;
  // class; top-level groups after the eleven buttons (and managers' buttons left out); the
  // Miscellaneous group; whether the SWLI buttons are offered.
  struct Case {
    const char* cls;
    const char* groups;
    const char* misc;
    int swliKey;
  } cases[] = {
      {"VexorApp",
       "B_GENERATE B_MANIPULATE B_PATTERN B_FOCUS B_ANTI_VIBRATION B_FILMS B_AUTO_TILT B_RAMP_DIAG",
       "B_RESET_ENV B_RESET_MC B_HOME_STAGE B_HOME_Z_AXIS B_HOME_PR_AXES B_HOME_ALL_AXES B_GOTO_STAGE_ORG "
       "B_SET_LIGHT B_ALIGN_VIEW B_REMOTE B_UPDATE_ZOOM B_AUTO_SEQ B_TESSASCRIPT B_REMOTE_ACCESS B_UNIX_CMD "
       "B_SAVE_SWLI B_LOAD_SWLI B_RESET_SWLI_MEMORY B_UPDATE_SYS_CAL_FILE B_PRINT_LIVE_DISP_WIN B_SET_PZT_GAIN "
       "B_CLOSE_WIN B_CLOSE_APP",
       2},
      // Motion and stage patterns in a pole-tip kind: "Auto Center"; no manipulation.
      {"PoleTipRecApp", "B_PATTERN B_FOCUS B_AUTO_TILT B_RAMP_DIAG",
       "B_RESET_ENV B_RESET_MC B_HOME_STAGE B_HOME_Z_AXIS B_HOME_PR_AXES B_HOME_ALL_AXES B_GOTO_STAGE_ORG "
       "B_AUTO_CENTER B_SET_LIGHT B_ALIGN_VIEW B_REMOTE B_UPDATE_ZOOM B_AUTO_SEQ B_TESSASCRIPT B_REMOTE_ACCESS "
       "B_UNIX_CMD B_SAVE_SWLI B_LOAD_SWLI B_RESET_SWLI_MEMORY B_UPDATE_SYS_CAL_FILE B_PRINT_LIVE_DISP_WIN "
       "B_SET_PZT_GAIN B_CLOSE_WIN B_CLOSE_APP",
       0},
      // The same flags in another microscope kind: no "Auto Center"; manipulation only in a
      // diagnostics session.
      {"MagHdApp", "B_PATTERN B_FOCUS B_AUTO_TILT B_RAMP_DIAG",
       "B_RESET_ENV B_RESET_MC B_HOME_STAGE B_HOME_Z_AXIS B_HOME_PR_AXES B_HOME_ALL_AXES B_GOTO_STAGE_ORG "
       "B_SET_LIGHT B_ALIGN_VIEW B_REMOTE B_UPDATE_ZOOM B_AUTO_SEQ B_TESSASCRIPT B_REMOTE_ACCESS B_UNIX_CMD "
       "B_SAVE_SWLI B_LOAD_SWLI B_RESET_SWLI_MEMORY B_UPDATE_SYS_CAL_FILE B_PRINT_LIVE_DISP_WIN B_SET_PZT_GAIN "
       "B_CLOSE_WIN B_CLOSE_APP",
       0},
  };
  const std::string first =
      "B_MEASURE B_ANALYZE B_MASKS B_CALIB B_SAVE_DATA B_SAVE_SYS_ERR_DATA B_LOAD_DATA B_SAVE_SETTINGS "
      "B_LOAD_SETTINGS B_RESET B_RESET_DATA ";
  for (const Case& c : cases) {
    App* app = build(c.cls);
    ASSERT_NE(app, nullptr);
    // The managers' own buttons sit between the groups; only the standard ones are compared.
    std::string top = idents(app->actuators());
    std::string kept;
    std::istringstream words(top);
    for (std::string w; words >> w;)
      if (first.find(w + " ") != std::string::npos || std::string(" ") .append(c.groups).append(" ").find(" " + w + " ") != std::string::npos || w == "B_MISC")
        kept += (kept.empty() ? "" : " ") + w;
    EXPECT_EQ(kept, first + c.groups + " B_MISC") << c.cls;
    EXPECT_EQ(idents(group_of(app, "B_MISC")), c.misc) << c.cls;
    EXPECT_EQ(static_cast<ParamCell*>(app->lookupCell("APP/B_MISC/B_SAVE_SWLI"))->menuKey(), c.swliKey) << c.cls;
    app->free();
  }
}

TEST(AppTree, RepeatedGroupIdentsReachTheGroupThenItsFirstButton) {
  Options options;
  App* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  for (const char* ident : {"B_GENERATE", "B_FOCUS", "B_AUTO_TILT"}) {
    const std::string once = std::string("APP/") + ident;
    rt::Object* group = app->lookupCell(once.c_str());
    ASSERT_NE(group, nullptr) << ident;
    EXPECT_TRUE(group->isKindOf(MnuPC::staticClass())) << ident;
    rt::Object* button = app->lookupCell((once + "/" + ident).c_str());
    ASSERT_NE(button, nullptr) << ident;
    EXPECT_TRUE(button->isKindOf(ActPC::staticClass())) << ident;
    EXPECT_EQ(static_cast<ParamCell*>(group)->children()->at(0), button) << ident;
  }
  EXPECT_STREQ(static_cast<ActPC*>(app->lookupCell("APP/B_GENERATE/B_GENERATE"))->actionSelector().name(),
               "userGenerate");
  // Manipulation's three diagnostic buttons are hidden outside diagnostics, the others offered.
  auto key = [&](const char* path) { return static_cast<ParamCell*>(app->lookupCell(path))->menuKey(); };
  EXPECT_EQ(key("APP/B_MANIPULATE/B_ACCUM_DATA"), 0);
  EXPECT_EQ(key("APP/B_MANIPULATE/B_TRANSLATE_DATA"), 2);
  EXPECT_EQ(idents(group_of(app, "B_MANIPULATE")),
            "B_ADD_DATA B_SUB_DATA B_SCALE_DATA B_INVERT_DATA B_REVERSE_DATA B_ROTATE_DATA B_FLIP_DATA_X "
            "B_FLIP_DATA_Y B_TRIM_DATA B_TRIM_DATA_OUTSIDE B_TRIM_DATA_INSIDE B_MASK_DATA B_CONNECT_DATA "
            "B_CONV_INTENS_TO_DATA B_STATIC_CONVERT B_ACCUM_DATA B_CONVERT_DATA B_TRANSLATE_DATA B_AVG_LOADDATA");
  app->free();
  // Static Convert, Accum Data and Convert Data get a menu key only in diagnostics; their
  // neighbours have theirs either way.
  for (int diag : {0, 1}) {
    SCOPED_TRACE(diag);
    startupSettings.diagnosticsEnabled = diag;
    App* a = build("OrvaneApp");
    ASSERT_NE(a, nullptr);
    auto keyOf = [&](const char* ident) {
      return static_cast<ParamCell*>(a->lookupCell((std::string("APP/B_MANIPULATE/") + ident).c_str()))->menuKey();
    };
    for (const char* ident : {"B_STATIC_CONVERT", "B_ACCUM_DATA", "B_CONVERT_DATA"})
      EXPECT_EQ(keyOf(ident) != 0, diag == 1) << ident;
    for (const char* ident : {"B_CONV_INTENS_TO_DATA", "B_TRANSLATE_DATA"}) EXPECT_NE(keyOf(ident), 0) << ident;
    a->free();
  }
  startupSettings.diagnosticsEnabled = 0;
}

TEST(AppTree, TheExportGroupExistsWithTheExporterAndActsOnIt) {
  Options options;
  for (const char* cls : {"AsphereApp", "OrvaneApp"}) {
    App* app = build(cls);
    ASSERT_NE(app, nullptr);
    const bool asphere = app->appFeaturesPtr()->asphereFeature != 0;
    EXPECT_EQ(app->dataExporter() != nullptr, asphere) << cls;
    rt::Object* group = app->lookupCell("APP/B_EXPORT_DATA");
    EXPECT_EQ(group != nullptr, asphere) << cls;
    if (asphere) {
      EXPECT_EQ(idents(static_cast<ParamCell*>(group)->children()),
                "B_EXPORT_HEIGHT_MAP B_EXPORT_HEIGHT_PROFILE_X B_EXPORT_HEIGHT_PROFILE_Y");
      for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<ActPC*>(static_cast<ParamCell*>(group)->children()->at(int(i)))->client(),
                  app->dataExporter());
      // The three asphere cells follow the test/reference map's siblings.
      for (const char* ident : {"APP/D_ASPHERE_TEST_PLAN", "APP/D_ASPHERE_ANALYSIS", "APP/D_ASPHERE_ROT_VAR_MAP"})
        EXPECT_NE(app->lookupCell(ident), nullptr) << ident;
      // Phase counts to millimetres in height through the application's own converter; laterally
      // pixels, which stay pixels while the fresh application knows no camera resolution.
      double x0, y0, z0 = 0, xs, ys, zs;
      const char *xyA = nullptr, *zA = nullptr;
      auto* exporter = static_cast<DatamatExporter*>(app->dataExporter());
      exporter->getOffsetsAndScalersForOriginAtCenter(&x0, &y0, &z0, &xs, &ys, &zs, &xyA, &zA);
      EXPECT_STREQ(xyA, "pix");
      EXPECT_DOUBLE_EQ(xs, 1.0);
      EXPECT_STREQ(zA, "mm");
      const double quorMm =
          app->units().heightUnitsConverter()->perform(rt::sel<"convert:from:to:">, 1.0, 102, 19).dbl();
      EXPECT_DOUBLE_EQ(zs, quorMm);
      EXPECT_NE(zs, 1.0);
      // Once the camera resolution is known, the lateral scale is pixels to millimetres.
      app_cells::setNumber(app, "A_LATERAL_RES", 2e-6);
      exporter->getOffsetsAndScalersForOriginAtCenter(&x0, &y0, &z0, &xs, &ys, &zs, &xyA, &zA);
      EXPECT_STREQ(xyA, "mm");
      EXPECT_NEAR(xs, 2e-3, 1e-12);
      EXPECT_NEAR(ys, -2e-3, 1e-12);
      app->freeDataExporters();
      EXPECT_EQ(app->dataExporter(), nullptr);
    }
    app->free();
  }
}

namespace {

// The data sets of an application with every feature clear, in creation order: parent ident,
// class, ident, label.
constexpr const char* kClearDatasets =
    "-\tApp\tAPP\tApp\n"
    "APP\tIyMatDC\tD_IY_MAT\tIntensity Map\n"
    "D_IY_MAT\tIySlcDC\tD_IY_SLC\tIntensity Profile\n"
    "D_IY_MAT\tPtTraceDC\tD_PT_HIST_TRACE\tPoint Trace\n"
    "APP\tSynthFrMatDC\tD_SYNTH_FR_MAT\tSynthetic Fringe Map\n"
    "APP\tIyPsdMatDC\tD_INTENS_PSD_MAT\tIntensity Spectrum Map\n"
    "D_INTENS_PSD_MAT\tIyPsdSlcDC\tD_IY_PSD_SLC\tIntensity Spectrum Profile\n"
    "APP\tModMatDC\tD_MOD_MAT\tModulation Map\n"
    "APP\tStdDevMatDC\tD_STD_DEV_MAT\tStd Deviation Map\n"
    "APP\tRampCalMatDC\tD_RAMP_CAL_MAT\tPZT Calibration Map\n"
    "APP\tRampSlopeMatDC\tD_RAMP_SLOPE_MAT\tRamp Slope Map\n"
    "APP\tPeakFrameMatDC\tD_PEAK_FRAME_MAT\tPeak Frame Map\n"
    "APP\tPhModMatDC\tD_PHS_MOD_MAT\tPhase Mod Map\n"
    "APP\tPhRefTstDC\tD_REF_TST_MAT\tSurface/Wavefront Map (T+R)\n"
    "D_REF_TST_MAT\tPhSlcDC\tD_PH_SLC\tSurface/Wavefront Profile (T+R)\n"
    "D_REF_TST_MAT\tPhSlcDC\tD_PH_SLC_CH_X\tSurface/Wavefront(T+R) Profile X\n"
    "D_REF_TST_MAT\tPhSlcDC\tD_PH_SLC_CH_Y\tSurface/Wavefront(T+R) Profile Y\n"
    "D_REF_TST_MAT\tPhTstDC\tD_PH_TST_MAT\tSurface/Wavefront Map\n"
    "D_PH_TST_MAT\tPhSlcDC\tD_PH_SLC\tSurface/Wavefront Profile\n"
    "D_PH_TST_MAT\tPhSlcDC\tD_PH_SLC_CH_X\tSurface/Wavefront Profile X\n"
    "D_PH_TST_MAT\tPhSlcDC\tD_PH_SLC_CH_Y\tSurface/Wavefront Profile Y\n"
    "D_PH_TST_MAT\tRdSlcDC\tD_PH_POLAR_SLC\tSurface/Wavefront Roundness\n"
    "D_PH_TST_MAT\tSlpMatDC\tD_SLP_MAT\tSlope Mag Map\n"
    "D_SLP_MAT\tSlpSlcDC\tD_SLP_SLC\tSlope Mag Profile\n"
    "D_PH_TST_MAT\tSlpMatDC\tD_SLPX_MAT\tSlope X Map\n"
    "D_SLPX_MAT\tSlpSlcDC\tD_SLP_SLC\tSlope X Profile\n"
    "D_PH_TST_MAT\tSlpMatDC\tD_SLPY_MAT\tSlope Y Map\n"
    "D_SLPY_MAT\tSlpSlcDC\tD_SLP_SLC\tSlope Y Profile\n"
    "D_PH_TST_MAT\tPsfMatDC\tD_PSF_MAT\tPSF Map\n"
    "D_PH_TST_MAT\tMtfMatDC\tD_MTF_MAT\tMTF Map\n"
    "D_MTF_MAT\tMtfSlcDC\tD_MTF_SLC\tMTF Profile\n"
    "D_PH_TST_MAT\tSpectMatDC\tD_SPECT_MAT\tSpectrum Map\n"
    "D_SPECT_MAT\tSpectSlcDC\tD_SPECT_SLC\tSpectrum Profile\n"
    "D_PH_TST_MAT\tPvrDC\tD_PVR_MAT\tPVR\n"
    "D_REF_TST_MAT\tPhTstDC\tD_PH_TST_MAT_2\tSurface/Wavefront Map 2\n"
    "D_PH_TST_MAT_2\tPhSlcDC\tD_PH_SLC_2\tSurface/Wavefront Profile 2\n"
    "D_PH_TST_MAT_2\tPhSlcDC\tD_PH_SLC_CH_X\tSurface/Wavefront(2) Profile X\n"
    "D_PH_TST_MAT_2\tPhSlcDC\tD_PH_SLC_CH_Y\tSurface/Wavefront(2) Profile Y\n"
    "D_PH_TST_MAT_2\tRdSlcDC\tD_PH_POLAR_SLC\tSurface/Wavefront Roundness 2\n"
    "D_REF_TST_MAT\tPhTstDC\tD_PH_TST_MAT_3\tSurface/Wavefront Map 3\n"
    "D_PH_TST_MAT_3\tPhSlcDC\tD_PH_SLC_3\tSurface/Wavefront Profile 3\n"
    "D_PH_TST_MAT_3\tPhSlcDC\tD_PH_SLC_CH_X\tSurface/Wavefront(3) Profile X\n"
    "D_PH_TST_MAT_3\tPhSlcDC\tD_PH_SLC_CH_Y\tSurface/Wavefront(3) Profile Y\n"
    "D_PH_TST_MAT_3\tRdSlcDC\tD_PH_POLAR_SLC\tSurface/Wavefront Roundness 3\n"
    "D_REF_TST_MAT\tPhTstDC\tD_PH_TST_MAT_4\tSurface/Wavefront Map 4\n"
    "D_PH_TST_MAT_4\tPhSlcDC\tD_PH_SLC_4\tSurface/Wavefront Profile 4\n"
    "D_PH_TST_MAT_4\tPhSlcDC\tD_PH_SLC_CH_X\tSurface/Wavefront(4) Profile X\n"
    "D_PH_TST_MAT_4\tPhSlcDC\tD_PH_SLC_CH_Y\tSurface/Wavefront(4) Profile 4 Y\n"
    "D_PH_TST_MAT_4\tRdSlcDC\tD_PH_POLAR_SLC\tSurface/Wavefront Roundness 4\n"
    "D_REF_TST_MAT\tPhTstDC\tD_PH_TST_MAT_5\tSurface/Wavefront Map 5\n"
    "D_PH_TST_MAT_5\tPhSlcDC\tD_PH_SLC_5\tSurface/Wavefront Profile 5\n"
    "D_PH_TST_MAT_5\tPhSlcDC\tD_PH_SLC_CH_X\tSurface/Wavefront(5) Profile X\n"
    "D_PH_TST_MAT_5\tPhSlcDC\tD_PH_SLC_CH_Y\tSurface/Wavefront(5) Profile Y\n"
    "D_PH_TST_MAT_5\tRdSlcDC\tD_PH_POLAR_SLC\tSurface/Wavefront Roundness 5\n"
    "APP\tIsoMatDC\tD_ISO\tISO 10110-5\n"
    "APP\tRegionMapDC\tD_REGION_MAP\tRegion Map\n"
    "APP\tEnvironTestDC\tD_ENVIRON_TEST\tEnvironment Test\n"
    "APP\tMicroLynxDC\tD_MICRO_LYNX\tMicro LYNX\n"
    "APP\tProcessDC\tD_PROCESS\tProcess\n";

std::string datasets(App* app) {
  std::string out;
  rt::OrdCltn* list = app->datasets();
  for (uint32_t i = 0; i < list->size(); ++i) {
    auto* c = static_cast<DataCell*>(list->at(static_cast<int>(i)));
    out += std::string(c->parent() ? c->parent()->identSTR() : "-") + "\t" + c->name() + "\t" + c->identSTR() +
           "\t" + c->labelSTR() + "\n";
  }
  return out;
}

}  // namespace

TEST(AppTree, StandardChildrenInCreationOrder) {
  Options options;
  App* app = build("App");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(datasets(app), kClearDatasets);
  // The application's own children list: the standard cells, then the process cell.
  EXPECT_EQ(idents(app->children()),
            "D_IY_MAT D_SYNTH_FR_MAT D_INTENS_PSD_MAT D_MOD_MAT D_STD_DEV_MAT D_RAMP_CAL_MAT D_RAMP_SLOPE_MAT "
            "D_PEAK_FRAME_MAT D_PHS_MOD_MAT D_REF_TST_MAT D_ISO D_REGION_MAP D_ENVIRON_TEST D_MICRO_LYNX D_PROCESS");
  EXPECT_EQ(app->intensDataCell(), nullptr);  // no intensity data yet
  EXPECT_EQ(app->spectMatDC(), app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_SPECT_MAT"));
  EXPECT_EQ(app->microlynxDC(), app->lookupCell("APP/D_MICRO_LYNX"));
  // The data operations: the first area has no extent operation, the others do.
  auto* t1 = app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT");
  auto* t4 = app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT_4");
  ASSERT_NE(t1, nullptr);
  ASSERT_NE(t4, nullptr);
  EXPECT_STREQ(static_cast<DataCell*>(t1)->dataSelector().name(), "T1_datamatPtr");
  EXPECT_STREQ(static_cast<DataCell*>(t4)->dataValidSelector().name(), "T4_dataValid");
  EXPECT_FALSE(t1->perform(rt::sel<"worldCoordExtentSelector">).sel());
  EXPECT_STREQ(t4->perform(rt::sel<"worldCoordExtentSelector">).sel().name(), "T4_worldCoordExtent");
  // The slope converter's client is the first test area.
  ASSERT_NE(app->units().slopeUnitsConverter(), nullptr);
  ASSERT_TRUE(app->units().slopeUnitsConverter()->isKindOf(SlUnCvtr::staticClass()));
  EXPECT_EQ(static_cast<SlUnCvtr*>(app->units().slopeUnitsConverter())->client(), t1);
  // The point trace is made with options 0xF01 and two plots and fetches from the application.
  auto* trace = dynamic_cast<PtTraceDC*>(app->lookupCell("APP/D_IY_MAT/D_PT_HIST_TRACE"));
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->options(), 0xF01u);
  EXPECT_EQ(trace->plots(), 2u);
  EXPECT_EQ(trace->acSrcIndex(), 0);
  EXPECT_EQ(trace->dataSource(), app);
  EXPECT_STREQ(trace->dataSelector().name(), "getPtTraceAt:forClient:");
  EXPECT_STREQ(trace->dataValidSelector().name(), "ptTraceDataSrcInfoValid");
  EXPECT_STREQ(trace->windowInfoSelector().name(), "ptTraceWindowInfoPtr:");
  app->free();
}

TEST(AppTree, FeatureChildrenOfTheMicroscope) {
  Options options;
  App* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  EXPECT_NE(app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_BRDF"), nullptr);
  EXPECT_NE(app->lookupCell("APP/D_MULTI_TST_MAT"), nullptr);
  EXPECT_NE(app->lookupCell("APP/D_DMI_TEST"), nullptr);
  EXPECT_NE(app->lookupCell("APP/D_PH_FTHICK_SURF_MAT/D_PH_FTHICK_SURF_SLC"), nullptr);
  EXPECT_NE(app->lookupCell("APP/D_PH_BOT_SURF_MAT/D_PH_SLC_CH_Y"), nullptr);
  // The scan-focus maps report their locations in pixels and the height map its heights in
  // angstroms; the intensity map's heights carry no unit.
  auto units = [&](const char* path) {
    auto* r = dynamic_cast<NumDC*>(app->lookupCell(path));
    return r ? r->internalUnits() : -1;
  };
  EXPECT_EQ(units("APP/D_SCAN_FOCUS_INTENS/D_PV_ATTR/D_PEAK_LOC_X"), 101);
  EXPECT_EQ(units("APP/D_SCAN_FOCUS_INTENS/D_PV_ATTR/D_PV"), 0);
  EXPECT_EQ(units("APP/D_SCAN_FOCUS_DIAG/D_PV_ATTR/D_VALLEY_LOC_Y"), 101);
  EXPECT_EQ(units("APP/D_SCAN_FOCUS_DIAG/D_PV_ATTR/D_PV"), 11);
  // Films and anti-vibration offer the point trace outside diagnostics.
  EXPECT_NE(static_cast<DataCell*>(app->lookupCell("APP/D_IY_MAT/D_PT_HIST_TRACE"))->menuKey(), 0);
  std::string children = idents(app->children());
  EXPECT_NE(children.find("D_REF_TST_MAT D_PH_FTHICK_SURF_MAT D_PH_BOT_SURF_MAT D_MULTI_TST_MAT D_ISO D_REGION_MAP "
                          "D_DMI_TEST D_SCAN_FOCUS_INTENS D_SCAN_FOCUS_DIAG D_ENVIRON_TEST D_MICRO_LYNX"),
            std::string::npos)
      << children;
  app->free();
  // No BRDF cell outside the microscope family.
  App* orvane = build("OrvaneApp");
  ASSERT_NE(orvane, nullptr);
  EXPECT_EQ(orvane->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_BRDF"), nullptr);
  orvane->free();
}

TEST(AppTree, TheConnectedMapReachesTheFirstTestArea) {
  Options options;
  App* app = build("App");
  ASSERT_NE(app, nullptr);
  // A 4 x 3 map with one point of no data.
  const int32_t values[] = {10, 20, 30, 40, 50, 60, 0x7FFFFFF8, 80, 90, 100, 110, 125};
  datamat& m = app->map();
  dm_free_data(&m);
  m.window = windowInfo{0, 0, 4, 3};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  std::copy(std::begin(values), std::end(values), m.matrix);
  auto* tr = app->lookupCell("APP/D_REF_TST_MAT");
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(tr->perform(rt::sel<"T1_dataValid">).integer(), 0);
  app->markDataValid(1);
  // Without a mask drawn the first area is the whole map: its own copy, cut to the data's window.
  userAbortFlag = 0;  // as the user's next operation does
  static_cast<DataCell*>(tr)->requestData();
  auto* t1map = static_cast<const datamat*>(tr->perform(rt::sel<"T1_datamatPtr">).ptr());
  ASSERT_NE(t1map, nullptr);
  ASSERT_NE(t1map->matrix, nullptr);
  EXPECT_NE(t1map, app->cnmatPtr());
  // Its window is the window of its data.
  const auto* t1window = static_cast<const windowInfo*>(tr->perform(rt::sel<"T1_windowInfoPtr">).ptr());
  ASSERT_NE(t1window, nullptr);
  EXPECT_EQ(t1window->width, 4);
  EXPECT_EQ(t1window->height, 3);
  EXPECT_EQ(t1map->window.width, 4);
  EXPECT_EQ(t1map->window.height, 3);
  EXPECT_TRUE(std::equal(std::begin(values), std::end(values), t1map->matrix));
  EXPECT_EQ(tr->perform(rt::sel<"T1_dataValid">).integer(), 1);
  EXPECT_EQ(tr->perform(rt::sel<"T1_segmentingDone">).integer(), 0);
  for (const char* op : {"T2_dataValid", "T5_dataValid"}) EXPECT_EQ(tr->perform(rt::intern(op)).integer(), 0) << op;
  // A further test without a data file of its own lies in the camera's frame.
  EXPECT_EQ(tr->perform(rt::sel<"T3_worldCoordExtent">).integer(), int64_t{app->cameraCoordExtent()});
  // With nothing removed, the first area's peak-to-valley is the map's, 125 - 10 counts.
  auto* t1 = static_cast<DataCell*>(app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT"));
  auto* remove = static_cast<ParamCell*>(app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/P_REM_SURF_TYPE"));
  ASSERT_NE(remove, nullptr);
  if (rt::CharString* why = remove->valueDescr("None")) {
    ADD_FAILURE() << why->str();
    why->free();
  }
  userAbortFlag = 0;  // as the user's next operation does
  t1->requestData();
  ASSERT_TRUE(t1->dataValid());
  auto* group = static_cast<PvDC*>(t1->perform(rt::sel<"peakvalDC">).obj());
  ASSERT_NE(group, nullptr);
  NumDC* pv = group->pvNumDC();
  group->requestData();
  EXPECT_DOUBLE_EQ(pv->number(), 115.0);
  // The whole map's peak/valley cell is the test/reference map's own.
  EXPECT_EQ(tr->perform(rt::sel<"TR_peakvalDC">).obj(), tr->perform(rt::sel<"peakvalDC">).obj());
  app->free();
}

// The corner-cube application shows its wavefront through the two corner-cube maps, the masked
// one under the first and a dependent of the mask editor once that exists; "Cube Setup:" in the
// interferometer group decides between a plane and only the piston removed from the wavefront.
TEST(AppTree, TheCornerCubeApplicationShowsItsWavefrontThroughTheCornerCubeMaps) {
  Options options;
  App* app = build("CornCubeApp");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(idents(app->children()).rfind("D_IY_MAT D_CORN_CUBE_MAT_1", 0), 0u) << idents(app->children());
  EXPECT_EQ(idents(app->datasets()).rfind("APP D_IY_MAT D_IY_SLC D_CORN_CUBE_MAT_1 D_PH_SLC D_CORN_CUBE_MAT_2 D_PH_SLC", 0),
            0u)
      << idents(app->datasets());
  auto* wavefront = static_cast<DataCell*>(app->lookupCell("APP/D_CORN_CUBE_MAT_1"));
  auto* masked = static_cast<DataCell*>(app->lookupCell("APP/D_CORN_CUBE_MAT_1/D_CORN_CUBE_MAT_2"));
  ASSERT_NE(wavefront, nullptr);
  ASSERT_NE(masked, nullptr);
  EXPECT_STREQ(wavefront->labelSTR(), "Wavefront Map");
  EXPECT_STREQ(masked->labelSTR(), "Wavefront Map (Masked)");
  auto* maskedProfile = static_cast<DataCell*>(app->lookupCell("APP/D_CORN_CUBE_MAT_1/D_CORN_CUBE_MAT_2/D_PH_SLC"));
  ASSERT_NE(maskedProfile, nullptr);
  EXPECT_STREQ(maskedProfile->labelSTR(), "Wavefront Profile (Masked)");
  auto* setup = static_cast<SelPC*>(app->lookupCell("APP/P_INTF/P_CUBE_SETUP"));
  ASSERT_NE(setup, nullptr);
  EXPECT_STREQ(setup->labelSTR(), "Cube Setup:");
  EXPECT_EQ(app->lookupCell("APP/P_CUBE_SETUP"), nullptr);
  EXPECT_EQ(app->perform(rt::sel<"cubeSetup">).integer(), 0);

  app->perform(rt::sel<"createMaskEditor">);
  rt::Object* editor = app->windows().maskEditor;
  ASSERT_NE(editor, nullptr);
  rt::OrdCltn* heard = editor->dependents();
  ASSERT_NE(heard, nullptr);
  EXPECT_TRUE(heard->contains(masked));

  // A plane rising 3 counts a pixel along x with a bump: single pass keeps only the bump, double
  // pass the plane too.
  datamat& m = app->map();
  dm_free_data(&m);
  m.window = windowInfo{0, 0, 9, 7};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  for (int i = 0; i < 63; ++i) m.matrix[i] = 3 * (i % 9) + (i == 31 ? 630 : 0);
  app->markDataValid(1);
  for (int32_t key : {0, 1}) {
    setup->selectionKey(key);
    EXPECT_EQ(app->perform(rt::sel<"cubeSetup">).integer(), key);
    userAbortFlag = 0;
    wavefront->dataStale(1);
    wavefront->requestData();
    ASSERT_TRUE(wavefront->dataValid());
    const peakvalInfo* pv = static_cast<MatDC*>(wavefront)->peakvalInfoPtr();
    EXPECT_EQ(pv->pv, key == 0 ? 630 : 642) << key;
  }

  // Through the application's own mask editor the auto mask cuts a hexagon of six planar facets
  // (inscribed radius 60 about the camera's centre) into its six sectors, the three right of the
  // centre first.
  setup->selectionKey(0);
  dm_free_data(&m);
  m.window = windowInfo{0, 0, 320, 240};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  for (int row = 0; row < 240; ++row)
    for (int col = 0; col < 320; ++col) {
      const double dx = col - 159.5, dy = row - 120;
      const bool in = std::fabs(dx) <= 60 && std::fabs(dx) / 2 + std::fabs(dy) * std::sqrt(3.0) / 2 <= 60;
      const int facet = int(std::floor((std::atan2(dy, dx) * 180 / M_PI + 210) / 60)) % 6;
      m.matrix[row * 320 + col] = in ? int32_t(std::lround((facet + 1) * dx - (facet - 2) * dy)) : kNoData;
    }
  app->markDataValid(1);
  static_cast<BoolPC*>(app->lookupCell("APP/D_CORN_CUBE_MAT_1/D_CORN_CUBE_MAT_2/P_AUTO_MASK"))->state(1);
  userAbortFlag = 0;
  app->errorNum(0);
  wavefront->dataStale(1);
  masked->dataStale(1);
  masked->requestData();
  EXPECT_EQ(app->errorNum(), 0);
  ASSERT_TRUE(masked->dataValid());
  EXPECT_EQ(static_cast<rt::OrdCltn*>(editor->perform(rt::sel<"figures">).obj())->size(), 6u);
  for (int k = 1; k <= 6; ++k) {
    const auto* sector = static_cast<const datamat*>(masked->perform(rt::intern("sectorMatPtr_" + std::to_string(k))).ptr());
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(sector->window.x + sector->window.width / 2 > 160, k <= 3) << k;
    EXPECT_GT(sector->window.width * sector->window.height, 1000) << k;
  }
  app->free();
}

// The polished-homogeneity application shows its map through the homogeneity map and its
// profiles, in place of the phase maps; while it holds no combined result the homogeneity itself
// has no value, and the map's peak-to-valley is the map's.
TEST(AppTree, ThePolishedHomogeneityApplicationShowsItsMapThroughTheHomogeneityCells) {
  Options options;
  App* app = build("PHomApp");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(idents(app->children()), "D_IY_MAT D_MAT D_PROCESS");
  EXPECT_EQ(idents(app->datasets()), "APP D_IY_MAT D_MAT D_PH_SLC D_PROCESS");
  auto* map = static_cast<DataCell*>(app->lookupCell("APP/D_MAT"));
  ASSERT_NE(map, nullptr);
  EXPECT_STREQ(map->labelSTR(), "Phase Map");
  EXPECT_NE(app->lookupCell("APP/D_MAT/D_PH_SLC"), nullptr);
  EXPECT_EQ(app->intensDataCellIfAny(), app->lookupCell("APP/D_IY_MAT"));
  EXPECT_EQ(app->perform(rt::sel<"phomValid">).integer(), 0);
  datamat& m = app->map();
  dm_free_data(&m);
  m.window = windowInfo{0, 0, 6, 5};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  for (int i = 0; i < 30; ++i) m.matrix[i] = 40 * (i % 6) + 7 * (i / 6);
  app->markDataValid(1);
  userAbortFlag = 0;
  map->requestData();
  ASSERT_TRUE(map->dataValid());
  auto* pv = static_cast<PvDC*>(map->perform(rt::sel<"peakvalDC">).obj());
  ASSERT_NE(pv, nullptr);
  pv->requestData();
  EXPECT_DOUBLE_EQ(pv->pvNumDC()->number(), 40.0 * 5 + 7 * 4);
  auto* homogeneity = static_cast<NumDC*>(app->lookupCell("APP/D_MAT/D_PHOM"));
  ASSERT_NE(homogeneity, nullptr);
  homogeneity->requestData();
  EXPECT_TRUE(is_no_value(homogeneity->number()));
  app->free();
}

namespace {

// The radius-scale application after a cat's-eye measurement of a part of 25 mm with an f/3.3
// transmission sphere, as its two-position acquisition leaves it.
class MeasuredRadSlApp : public RadSlApp {
  TS_OBJECT(MeasuredRadSlApp)
 public:
  void measuredAt(double fnumber, double diameter) {
    tsFNumber_ = fnumber;
    partDiameter_ = diameter;
    slideDistance_ = 0.02;
    dmiPosition_ = 0.125;
  }
};

}  // namespace

TS_CLASS(MeasuredRadSlApp, RadSlApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

// The radius-scale application shows its connected map as the radius slide map, which reads the
// transmission sphere, the part and the slide from the application: a new application has no
// f-number yet, so the map refuses to compute its focus errors until a measurement sets one.
TEST(AppTree, TheRadiusScaleApplicationShowsItsSurfaceMapFromItsOwnSettings) {
  Options options;
  for (const char* cls : {"RadSlApp", "MeasuredRadSlApp"}) {
    SCOPED_TRACE(cls);
    App* app = build(cls);
    ASSERT_NE(app, nullptr);
    const std::string sets = datasets(app);
    EXPECT_NE(sets.find("APP\tIyMatDC\tD_IY_MAT\tIntensity Map\n"), std::string::npos) << sets;
    EXPECT_NE(sets.find("APP\tRadSlMatDC\tD_RAD_SL_MAT\tSurface Map\n"), std::string::npos) << sets;
    EXPECT_NE(sets.find("D_RAD_SL_MAT\tPhSlcDC\tD_PH_SLC\tSurface Profile\n"), std::string::npos) << sets;
    EXPECT_NE(sets.find("APP\tDmiTestDC\tD_DMI_TEST\tDMI Test\n"), std::string::npos) << sets;
    EXPECT_EQ(app->lookupCell("APP/D_MAT"), nullptr) << "the surface map is the only phase map";
    auto* map = static_cast<DataCell*>(app->lookupCell("APP/D_RAD_SL_MAT"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->dataSelector(), rt::Sel(rt::sel<"cnmatPtr">));
    const bool measured = std::string(cls) == "MeasuredRadSlApp";
    if (measured) static_cast<MeasuredRadSlApp*>(app)->measuredAt(3.3, 0.025);
    // A sphere of 2 counts per pixel squared on a disk of radius 20.
    datamat& m = app->map();
    dm_free_data(&m);
    m.window = windowInfo{0, 0, 48, 44};
    ASSERT_EQ(dm_alloc_data(&m), 0);
    for (int y = 0; y < 44; ++y)
      for (int x = 0; x < 48; ++x) {
        const int r2 = (x - 24) * (x - 24) + (y - 22) * (y - 22);
        m.matrix[y * 48 + x] = r2 > 400 ? kNoData : 2 * r2 + 100;
      }
    app->markDataValid(1);
    app->errorNum(0);
    userAbortFlag = 0;
    map->requestData();
    auto* points = static_cast<NumDC*>(app->lookupCell("APP/D_RAD_SL_MAT/D_CATSEYE_POINTS"));
    auto* dmi = static_cast<NumDC*>(app->lookupCell("APP/D_RAD_SL_MAT/D_DMI_POSITION"));
    ASSERT_NE(points, nullptr);
    ASSERT_NE(dmi, nullptr);
    if (!measured) {
      EXPECT_FALSE(map->dataValid());
      EXPECT_STREQ(app->errorMessageSTR(), " Cannot calculate result. ");
      EXPECT_EQ(userAbortFlag, 1);
    } else {
      // A new application's set-up is the cat's eye alone: the residual of the sphere is flat.
      ASSERT_TRUE(map->dataValid()) << app->errorNum();
      EXPECT_LE(static_cast<peakvalInfo*>(map->perform(rt::sel<"peakvalInfoPtr">).ptr())->pv, 1);
      points->requestData();
      int inside = 0;
      for (int i = 0; i < 48 * 44; ++i) inside += m.matrix[i] != kNoData;
      EXPECT_DOUBLE_EQ(points->number(), inside);
      dmi->requestData();
      EXPECT_DOUBLE_EQ(dmi->number(), 0.125);
      EXPECT_EQ(app->errorNum(), 0);
    }
    userAbortFlag = 0;
    app->free();
  }
}

// The test/reference map shows the tilt of its first area as "Tilt (All)" and keeps a wedge group
// out of the menus, both from the plane of the map: on a plane rising 3 counts a pixel along x and
// falling 2 a row the tangents of the angles stand as the slopes do, whatever the pixel size,
// with y upward as the world has it (rows grow downward).
TEST(AppTree, TheTestReferenceMapShowsTheTiltOfItsAreaAndHidesItsWedge) {
  Options options;
  App* app = build("App");
  ASSERT_NE(app, nullptr);
  datamat& m = app->map();
  dm_free_data(&m);
  m.window = windowInfo{0, 0, 12, 8};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) m.matrix[y * 12 + x] = 500 + 3 * x - 2 * y;
  app->lateralRes(2e-6);
  app->markDataValid(1);
  auto* tilt = static_cast<MnuDC*>(app->lookupCell("APP/D_REF_TST_MAT/D_TILT"));
  auto* wedge = static_cast<MnuDC*>(app->lookupCell("APP/D_REF_TST_MAT/D_WEDGE"));
  ASSERT_NE(tilt, nullptr);
  ASSERT_NE(wedge, nullptr);
  EXPECT_STREQ(tilt->labelSTR(), "Tilt (All)");
  EXPECT_EQ(tilt->menuKey(), 3);
  EXPECT_STREQ(wedge->labelSTR(), "Wedge");
  EXPECT_EQ(wedge->menuKey(), 0);
  auto value = [&](const char* path) {
    auto* n = static_cast<NumDC*>(app->lookupCell(path));
    EXPECT_NE(n, nullptr) << path;
    if (!n) return kNoValue;
    n->requestData();
    return n->number();
  };
  userAbortFlag = 0;
  const double tx = value("APP/D_REF_TST_MAT/D_TILT/D_TILT_X"), ty = value("APP/D_REF_TST_MAT/D_TILT/D_TILT_Y");
  ASSERT_TRUE(tilt->dataValid());
  EXPECT_GT(tx, 0);
  EXPECT_NEAR(std::tan(ty) / std::tan(tx), 2.0 / 3.0, 1e-9);
  EXPECT_NEAR(std::tan(value("APP/D_REF_TST_MAT/D_TILT/D_TILT_MAG")), std::hypot(std::tan(tx), std::tan(ty)), 1e-12);
  EXPECT_NEAR(value("APP/D_REF_TST_MAT/D_TILT/D_TILT_ANG"), std::atan2(ty, tx), 1e-12);
  EXPECT_FALSE(is_no_value(value("APP/D_REF_TST_MAT/D_TILT/D_TILT_ZMAG")));
  // This application records no refractive index: the wedge has none to work with.
  EXPECT_TRUE(is_no_value(value("APP/D_REF_TST_MAT/D_WEDGE/D_WEDGE_X")));
  EXPECT_FALSE(wedge->dataValid());
  EXPECT_FALSE(app->videoMonitorMarkers() && app->videoMonitorMarkers()->contains(wedge));
  app->free();
}

TEST(AppTree, DefaultUnitsConvertersAndAccessors) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->perform(rt::sel<"defaultMetricSpatialFreqUnits">).integer(), 119);
  EXPECT_EQ(app->perform(rt::sel<"defaultEnglishSpatialFreqUnits">).integer(), 120);
  EXPECT_EQ(app->perform(rt::sel<"defaultMetricPowerDensityUnits">).integer(), 303);
  // Accessors answer their cell (idents that do not follow the names included) or nil.
  struct Row {
    const char* accessor;
    const char* ident;
  } rows[] = {{"cameraResAC", "A_LATERAL_RES"},        {"wavelengthOutPC", "P_WAVE_OUT"},
              {"wavelengthInPC", "P_WAVE_IN"},         {"masterHeightUnitSystemPC", "P_HT_UNIT_SYS"},
              {"autoSaveDataPC", "P_AUTO_SAVE_DATA"},
              {"acquireModePC", "P_ACQUISITION_MODE"}, {"focusMaxAdjustPC", "P_FOCUS_ADJUST"},
              {"autoCenterModePC", nullptr},           {"scanLengthPC", nullptr}};
  for (const Row& r : rows) {
    rt::Object* cell = app->perform(rt::intern(r.accessor)).obj();
    if (!r.ident) {
      EXPECT_EQ(cell, nullptr) << r.accessor;
      continue;
    }
    ASSERT_NE(cell, nullptr) << r.accessor;
    EXPECT_STREQ(static_cast<ParamCell*>(cell)->identSTR(), r.ident) << r.accessor;
  }
  EXPECT_EQ(app->perform(rt::sel<"refTiltDC">).obj(), nullptr);
  // The application ends the chain of contexts: it appends nothing.
  auto* text = rt::make<rt::CharString>("x");
  app->describeContext(text);
  EXPECT_STREQ(text->str(), "x");
  text->free();
  EXPECT_EQ(app->datasets()->at(0), app);
  app->free();
}

// Every cell accessor answers the application's own cell of its ident, or nil where this kind of
// application has none; a builder's idents that the accessors must not lose.
TEST(AppTree, EveryCellAccessorAnswersTheCellOfItsIdent) {
  Options options;
  const std::pair<const char*, const char*> accessors[] = {
      {"acquireModePC", "P_ACQUISITION_MODE"}, {"autoCenterAdaptPC", "P_AUTO_CENTER_ADAPT"},
      {"autoCenterModePC", "P_AUTO_CENTER_MODE"}, {"autoCenterXErrorScalerPC", "P_AUTO_CENTER_X_ERROR_SCALER"},
      {"autoCenterYErrorScalerPC", "P_AUTO_CENTER_Y_ERROR_SCALER"}, {"autoPatternRetryPC", "P_AUTO_PATTERN_RETRY"},
      {"autoSaveDataPC", "P_AUTO_SAVE_DATA"}, {"autoSaveDataDirPC", "P_AUTO_SAVE_DATA_DIR"},
      {"autoSaveDataFilePC", "P_AUTO_SAVE_DATA_FILE"}, {"autoSaveDataSagWidthPC", "P_AUTO_SAVE_DATA_SAG_WIDTH"},
      {"autoSaveDataTypePC", "P_AUTO_SAVE_DATA_TYPE"}, {"autoTiltAdaptPC", "P_AUTO_TILT_ADAPT"},
      {"autoTiltMaxAdjustPC", "P_AUTO_TILT_MAX_ADJUST"}, {"autoTiltPC", "P_AUTO_TILT"},
      {"cameraModePC", "P_CAMERA_MODE"}, {"cameraGainPC", "P_CAMERA_GAIN"}, {"manualShutterPC", "P_MANUAL_SHUTTER"},
      {"zoomLLCPC", "P_ZOOM_LLC"}, {"turretLLCPC", "P_TURRET_LLC"}, {"cameraResPC", "P_CAMERA_RES"},
      {"cameraSizeXPC", "P_CAMERA_SIZE_X"}, {"cameraSizeYPC", "P_CAMERA_SIZE_Y"}, {"focusPC", "P_FOCUS"},
      {"focusAdaptPC", "P_FOCUS_ADAPT"}, {"focusMaxAdjustPC", "P_FOCUS_ADJUST"}, {"lotNumPC", "P_PART_LOT_NUM"},
      {"masterLateralUnitSystemPC", "P_LT_UNIT_SYS"}, {"masterLinearUnitSystemPC", "P_LN_UNIT_SYS"},
      {"masterHeightUnitSystemPC", "P_HT_UNIT_SYS"}, {"masterAngleUnitSystemPC", "P_AN_UNIT_SYS"},
      {"masterSlopeUnitSystemPC", "P_SL_UNIT_SYS"}, {"masterVolumeUnitSystemPC", "P_VO_UNIT_SYS"},
      {"measurementIdPC", "P_MEASUREMENT_ID"}, {"partNumPC", "P_PART_NAME"}, {"partSerNumPC", "P_PART_SER_NUM"},
      {"patternAlignScriptPC", "P_RUN_ALIGN_PATTERN_SCRIPT"},
      {"patternAlignScriptFilePC", "P_ALIGN_PATTERN_SCRIPT_FILE"},
      {"patternAlignOperationPC", "P_ALIGN_PAT_OPERATION"}, {"patternFilePC", "P_PATTERN_FILE"},
      {"patternNumberPC", "P_PATTERN_NUMBER"}, {"patternSiteRetriesPC", "P_PATTERN_SITE_RETRIES"},
      {"patternUnitSystemPC", "P_PATTERN_UNITS"}, {"scanLengthPC", "P_SCAN_LENGTH"},
      {"stageUnitSystemPC", "P_STAGE_UNITS"}, {"stagePovPC", "P_STAGE_POV"}, {"wavelengthInPC", "P_WAVE_IN"},
      {"wavelengthOutPC", "P_WAVE_OUT"}, {"withinFieldPatternFilePC", "P_WITHIN_FIELD_PATTERN_FILE"},
      {"cameraResAC", "A_LATERAL_RES"}, {"autoCenterXErrorAC", "A_AUTO_CENTER_X_ERROR"},
      {"autoCenterYErrorAC", "A_AUTO_CENTER_Y_ERROR"}, {"autoTiltAC", "A_AUTO_TILT"},
      {"autoTiltPitchPosAC", "A_AUTO_TILT_Y_POS"}, {"autoTiltRollPosAC", "A_AUTO_TILT_X_POS"},
      {"dataFileAC", "A_DATA_FILE"}, {"focusAC", "A_FOCUS"}, {"focusErrorAC", "A_FOCUS_ERROR"},
      {"focusAdjustAC", "A_FOCUS_ADJUST"}, {"focusPitchAdjustAC", "A_FOCUS_PITCH_ADJUST"},
      {"focusRollAdjustAC", "A_FOCUS_ROLL_ADJUST"}, {"focusPosAC", "A_FOCUS_POS"}, {"lotNumAC", "A_PART_LOT_NUM"},
      {"partNumAC", "A_PART_NAME"}, {"partSerNumAC", "A_PART_SER_NUM"}, {"patternColAC", "A_PATTERN_COL"},
      {"patternCoordsAC", "A_PATTERN_COORDS"}, {"patternFailedAC", "A_PATTERN_FAILED"},
      {"patternFileAC", "A_PATTERN_FILE"}, {"patternNumberAC", "A_PATTERN_NUMBER"},
      {"patternPassedAC", "A_PATTERN_PASSED"}, {"patternPositionAC", "A_PATTERN_POSITION"},
      {"patternRowAC", "A_PATTERN_ROW"}, {"scanLengthAC", "A_SCAN_LENGTH"},
      {"withinFieldPatternFileAC", "A_WITHIN_FIELD_PATTERN_FILE"}, {"settingsFileAC", "A_SETTINGS_FILE"},
  };
  ASSERT_EQ(std::size(accessors), 75u);
  for (const char* cls : {"OrvaneApp", "VexorApp"}) {
    App* app = build(cls);
    ASSERT_NE(app, nullptr) << cls;
    int found = 0;
    for (const auto& [accessor, ident] : accessors) {
      rt::Object* cell = app->perform(rt::intern(accessor)).obj();
      // An attribute may be a result cell that an attribute menu holds.
      EXPECT_EQ(cell, ident[0] == 'A' ? app->attributeWithIdent(ident) : app->cellWithIdent(ident))
          << cls << " " << accessor;
      found += cell != nullptr;
    }
    EXPECT_GT(found, 40) << cls;
    app->free();
  }
}

// Each converter accessor answers its quantity's class; the abstract answers of the base class
// report themselves and answer 0; the parameter collection holds parameters only.
TEST(AppTree, ConverterClassesAbstractAnswersAndTheParameterCollection) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  const std::pair<const char*, const char*> converters[] = {
      {"angleUnitsConverter", "AnUnCvtr"},          {"areaUnitsConverter", "AreaUnCvtr"},
      {"heightUnitsConverter", "HtUnCvtr"},         {"heightUnitsConverterI", "HtUnCvtr"},
      {"invAngleUnitsConverter", "InvAngUnCvtr"},   {"invAreaUnitsConverter", "InvAreaUnCvtr"},
      {"lateralSpatFreqUnitsConverter", "LtSfUnCvtr"}, {"lateralUnitsConverter", "LtUnCvtr"},
      {"scanFocusLateralUnitsConverter", "LtUnCvtr"}, {"linearUnitsConverter", "LnUnCvtr"},
      {"slopeUnitsConverter", "SlUnCvtr"},          {"spatialFreqUnitsConverter", "SfUnCvtr"},
      {"powerDensityUnitsConverter", "PwrDensUnCvtr"}, {"volumeUnitsConverter", "VoUnCvtr"},
      {"phomHtRatioUnitsConverter", "HtRatioUnCvtr"}, {"frequencyUnitsConverter", "FreqUnCvtr"},
      {"voltageUnitsConverter", "VoltageUnCvtr"},
  };
  for (const auto& [accessor, cls] : converters) {
    rt::Object* c = app->perform(rt::intern(accessor)).obj();
    ASSERT_NE(c, nullptr) << accessor;
    EXPECT_STREQ(c->name(), cls) << accessor;
  }
  EXPECT_NE(app->perform(rt::sel<"heightUnitsConverter">).obj(), app->perform(rt::sel<"heightUnitsConverterI">).obj())
      << "two phase contexts, two converters";
  for (const char* accessor : {"accelerationUnitsConverter", "velocityUnitsConverter"}) {
    RtErrors errors;
    EXPECT_EQ(app->perform(rt::intern(accessor)).obj(), nullptr) << accessor;
    EXPECT_NE(errors.last().find(std::string("|") + accessor + "|"), std::string::npos) << errors.last();
  }
  rt::OrdCltn* params = app->masterParameterCltn();
  ASSERT_NE(params, nullptr);
  EXPECT_GT(params->size(), 0u);
  for (uint32_t i = 0; i < params->size(); ++i) {
    auto* c = static_cast<ParamCell*>(params->at(int(i)));
    EXPECT_NE(std::string(c->identSTR()).rfind("A_", 0), 0u) << c->identSTR() << ": an attribute";
    EXPECT_NE(std::string(c->identSTR()).rfind("B_", 0), 0u) << c->identSTR() << ": a button";
  }
  params->freeContents();
  params->free();
  app->free();
  // The base class answers only the spatial-frequency and power-density units itself; a unit of
  // a family's reports its absence.
  App* base = build("App");
  ASSERT_NE(base, nullptr);
  for (const char* op : {"defaultEnglishLateralUnits", "defaultMetricHeightUnits", "defaultVoltageUnits",
                         "defaultRadianInvAngleUnits"}) {
    RtErrors errors;
    EXPECT_EQ(base->perform(rt::intern(op)).integer(), 0) << op;
    ASSERT_EQ(errors.count(), 1u) << op;
    EXPECT_NE(errors.last().find(std::string("Should have implemented the |") + op + "| method."), std::string::npos)
        << errors.last();
  }
  base->free();
}

// A file name longer than its cell holds is refused, and a settings file that names one says so
// rather than leaving the old name in force in silence.
TEST(AppTree, ASettingsFileWithATooLongFileNameReportsIt) {
  Options options;
  App* app = build("App");
  ASSERT_NE(app, nullptr);
  TempDir dir;
  const std::string path = dir / "names.set";
  TempDir::write(path,
                 "# Tessaray Settings File Version 1.0\n"
                 "Controls\n\\ System Error\n\\\\ Sys Err File = \"SysErr_of_the_new_bench.dat\"\n"
                 "\\ Intensity Field Flattening\n\\\\ Field Flattening ISE File = \"IntensSysErr_2.dat\"\n");
  rt::CharString* answer = app->loadSettingsFrom(path.c_str());
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer->str(), " Settings not applied: \nSys Err File: Text value longer than allowed width.\n");
  answer->free();
  auto* sysErr = static_cast<StrPC*>(app->lookupCell("APP/P_SYS_ERR/P_SYS_ERR_FILE"));
  auto* ise = static_cast<StrPC*>(app->lookupCell("APP/P_CFR/P_INTENS_SYS_ERR_FILE"));
  ASSERT_NE(sysErr, nullptr);
  ASSERT_NE(ise, nullptr);
  EXPECT_STREQ(sysErr->string(), "SysErr.dat");
  EXPECT_STREQ(ise->string(), "IntensSysErr_2.dat") << "the rest of the file is applied";
  app->free();
}

// A text never set writes its label alone to the settings file, and that file reads back without
// a complaint and without touching a value set since.
TEST(AppTree, ANeverSetTextWritesItsLabelAloneAndReadsBack) {
  Options options;
  App* app = build("App");
  ASSERT_NE(app, nullptr);
  auto* note = rt::make<StrPC>();
  note->identSTR("P_NOTE_TEST");
  note->labelSTR("Bench Note:");
  note->maxLen(20);
  app->addParam(note);
  rt::OrdCltn* lines = app->settingsLines();
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < lines->size(); ++i) texts.emplace_back(static_cast<rt::CharString*>(lines->at(int(i)))->str());
  cells::free_lines(lines);
  const auto line = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
    return t.find("Bench Note") != std::string::npos;
  });
  ASSERT_NE(line, texts.end());
  EXPECT_EQ(line->substr(line->find("Bench Note")), "Bench Note");
  TempDir dir;
  const std::string path = dir / "unset.set";
  ASSERT_EQ(app->saveSettingsTo(path.c_str()), nullptr);
  note->string("abc");
  rt::CharString* answer = app->loadSettingsFrom(path.c_str());
  EXPECT_EQ(answer, nullptr) << answer->str();
  EXPECT_STREQ(note->string(), "abc");
  EXPECT_EQ(note->dataValid(), 1);
  app->free();
}

TEST(AppTree, AbstractUnitOperationsReportAndAnswerZero) {
  Options options;
  App* app = build("App");
  ASSERT_NE(app, nullptr);
  RtErrors errors;
  for (const char* op : {"defaultMetricHeightUnits", "defaultVoltageUnits", "defaultRadianInvAngleUnits"}) {
    errors.clear();
    EXPECT_EQ(app->perform(rt::intern(op)).integer(), 0) << op;
    EXPECT_NE(errors.last().find(std::string("Should have implemented the |") + op + "| method."), std::string::npos)
        << op << ": " << errors.last();
  }
  errors.clear();
  EXPECT_EQ(app->perform(rt::sel<"velocityUnitsConverter">).obj(), nullptr);
  EXPECT_NE(errors.last().find("|velocityUnitsConverter|"), std::string::npos);
  app->free();
}

// The advanced texture application offers its roughness/waviness map and the map's profile cell
// among its data sets, the list its data-window menu is made from; on the application's own map
// and converters the input group reads the conditioned map: a wave symmetric about the middle of
// the rows, which the plane removal leaves as it is but for its mean.
TEST(AppTree, TheAdvancedTextureApplicationOffersItsRoughnessWavinessMap) {
  Options options;
  App* app = build("AdvTextApp");
  ASSERT_NE(app, nullptr);
  const std::string sets = datasets(app);
  EXPECT_NE(sets.find("APP\tAdvTextMatDC\tD_ADV_TEXT_MAT\tRoughness/Waviness Map\n"), std::string::npos) << sets;
  EXPECT_NE(sets.find("D_ADV_TEXT_MAT\tAdvTextSlcDC\tD_PH_SLC\tRoughness/Waviness Profile\n"), std::string::npos)
      << sets;
  constexpr int kW = 64, kH = 32;
  datamat& m = app->map();
  dm_free_data(&m);
  m.window = windowInfo{0, 0, kW, kH};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  std::vector<double> row(kW);
  double mean = 0;
  for (int x = 0; x < kW; ++x) mean += (row[size_t(x)] = std::round(1000 * std::cos(2 * M_PI * (x - 31.5) / 16))) / kW;
  for (int i = 0; i < kW * kH; ++i) m.matrix[i] = int32_t(row[size_t(i % kW)]);
  double ra = 0, rq = 0;
  for (double z : row) ra += std::abs(z - mean) / kW, rq += (z - mean) * (z - mean) / kW;
  rq = std::sqrt(rq);
  app->lateralRes(1e-6);
  app->markDataValid(1);
  userAbortFlag = 0;
  auto value = [&](const char* path) {
    auto* n = static_cast<NumDC*>(app->lookupCell(path));
    EXPECT_NE(n, nullptr) << path;
    if (!n) return kNoValue;
    n->requestData();
    return n->number();
  };
  EXPECT_NEAR(value("APP/D_ADV_TEXT_MAT/D_INPUT/D_RA"), ra, 1.0);
  EXPECT_NEAR(value("APP/D_ADV_TEXT_MAT/D_INPUT/D_RMS"), rq, 1.0);
  EXPECT_DOUBLE_EQ(value("APP/D_ADV_TEXT_MAT/D_INPUT/D_NP"), kW * kH);
  auto* map = static_cast<DataCell*>(app->lookupCell("APP/D_ADV_TEXT_MAT"));
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->dataValid());
  // The peaks and valleys and the summits of its roughness map: the rows' five crests (two cut
  // by the edges) and four troughs; a crest has no single highest point, so no summit.
  EXPECT_NE(sets.find("D_ADV_TEXT_MAT\tPeaksValleysDC\tD_PEAKS_VALLEYS\tPeaks/Valleys Map\n"), std::string::npos)
      << sets;
  EXPECT_NE(sets.find("D_ADV_TEXT_MAT\tSummitsDC\tD_SUMMITS\tSummits Map\n"), std::string::npos) << sets;
  EXPECT_EQ(value("APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/D_N_PEAKS"), 5);
  EXPECT_EQ(value("APP/D_ADV_TEXT_MAT/D_PEAKS_VALLEYS/D_N_VALLEYS"), 4);
  EXPECT_EQ(value("APP/D_ADV_TEXT_MAT/D_SUMMITS/D_N_SUMMITS"), 0);
  app->free();
}

// The application finds its cells by identifier through an index of its tree: for every
// identifier of a whole interferometer application the index answers the cell the recursive
// search finds first (parameters, then attributes, then the children, depth first), and nothing
// for one the tree lacks; after a cell is added, renamed, removed or freed it answers as the
// search over the changed tree does, and it walks the tree once for many questions.
TEST(AppTree, TheIdentifierIndexAnswersAsTheSearchOfTheTree) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  auto* params = rt::make<rt::OrdCltn>();
  app_cells::collect_tree_params(app, params, true);
  ASSERT_GT(params->size(), 200u);
  const uint64_t walks = app->identIndex().builds();
  size_t asked = 0;
  for (uint32_t i = 0; i < params->size(); ++i) {
    auto* p = static_cast<ParamCell*>(params->at(int(i)));
    ASSERT_EQ(app->cellWithIdent(p->identSTR()), app_cells::find_ident(app, p->identSTR())) << p->identSTR();
    ASSERT_EQ(app->attributeWithIdent(p->identSTR()), app_cells::find_attribute(app, p->identSTR())) << p->identSTR();
    ++asked;
  }
  EXPECT_EQ(app->cellWithIdent("P_NO_SUCH_CELL"), nullptr);
  EXPECT_EQ(app->attributeWithIdent("D_NO_SUCH_CELL"), nullptr);
  EXPECT_LE(app->identIndex().builds() - walks, 2u) << "one walk for each of the two kinds, for " << asked << " questions";
  params->free();

  // A cell added deep in the tree, ahead of an identifier the tree already has in a later branch.
  auto* map = static_cast<DataCell*>(app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT"));
  ASSERT_NE(map, nullptr);
  auto* added = rt::make<NumPC>();
  added->identSTR("P_INDEX_TEST_CELL");
  EXPECT_EQ(app->cellWithIdent("P_INDEX_TEST_CELL"), nullptr);
  map->addParam(added);
  EXPECT_EQ(app->cellWithIdent("P_INDEX_TEST_CELL"), added);
  added->identSTR("P_INDEX_TEST_RENAMED");
  EXPECT_EQ(app->cellWithIdent("P_INDEX_TEST_CELL"), nullptr);
  EXPECT_EQ(app->cellWithIdent("P_INDEX_TEST_RENAMED"), added);
  // A second cell of an identifier already in the tree, where the search meets it first: the
  // application's own parameters come before any child's.
  ParamCell* first = app_cells::find_ident(app, "P_PHASE_RES");
  ASSERT_NE(first, nullptr);
  auto* twin = rt::make<NumPC>();
  twin->identSTR("P_PHASE_RES");
  app->addParam(twin);
  EXPECT_EQ(app->cellWithIdent("P_PHASE_RES"), app_cells::find_ident(app, "P_PHASE_RES"));
  EXPECT_EQ(app->removeItem(twin), twin);
  EXPECT_EQ(app->cellWithIdent("P_PHASE_RES"), first);
  twin->free();
  EXPECT_EQ(map->removeItem(added), added);
  EXPECT_EQ(app->cellWithIdent("P_INDEX_TEST_RENAMED"), nullptr);
  added->free();
  app->free();
}

}  // namespace app_tree_test

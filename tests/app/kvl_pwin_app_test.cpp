// The parallel-window application as the acquisition and its user see it: which slots a scan
// fills, corrects and resets for each cavity, the three result families, the refusals of a save
// and the data-set menu.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/wavelength_tuning/ftpsi.h"
#include "app_build.h"
#include "applications/app_families.h"
#include "model/startup/diagnostic_options.h"
#include "applications/multi_surface/pre_ext_wm_data_dc.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "cells/diagnostics/pt_trace_dc.h"
#include "cells/test_map/test_map_cell.h"
#include "core/fs/config_dirs.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file_header.h"
#include "model/cells/cell_tree_dump.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/controls/menu.h"

namespace {

struct PWin {
  explicit PWin(int diag = 0) : made(build_with(diag)) { userAbortFlag = 0; }
  static App* build_with(int diag) {
    resetStartupOptions();
    startupSettings.diagnosticsEnabled = diag;
    return build("KVLPWinApp");
  }
  Options options;
  App* made;
  KVLPWinApp* app = dynamic_cast<KVLPWinApp*>(made);
  ~PWin() {
    if (made) made->free();
    userAbortFlag = 0;
  }
  PWin(const PWin&) = delete;
  PWin& operator=(const PWin&) = delete;
};

std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

std::vector<std::string> titles(rt::OrdCltn* list) {
  std::vector<std::string> out;
  for (uint32_t i = 0; list && i < list->size(); ++i) out.push_back(static_cast<Menu*>(list->at(int(i)))->str());
  return out;
}

}  // namespace

TEST(KvlPWinSlots, EachCavitySetupFillsCorrectsAndResetsItsSlots) {
  PWin t;
  ASSERT_NE(t.app, nullptr);
  EXPECT_STREQ(t.app->labelSTR(), "KVL Parallel Surface Application");
  // Bits of slots 0 (front), 1 (back) and 3 (thickness), as the Part's table gives them.
  struct Case {
    const char* name;
    int32_t setup;
    uint8_t phase;
    unsigned required, sysErr, reset;
  } cases[] = {
      {"two surface", 1, 1, 0x1, 0x1, 0},
      {"three surface", 2, 1, 0xB, 0x3, 0},
      {"four surface", 3, 1, 0xB, 0x1, 0},
      {"custom cavity", 5, 1, 0x1, 0x1, 0},
      {"four surface, no phase", 3, 0, 0, 0, 0x3FF},
      {"custom cavity, no phase", 5, 0, 0, 0, 0x3FE},
  };
  auto* ap = static_cast<acqParms*>(t.app->acqParmsPtr());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *ap = acqParms{};
    ap->valid = 1;
    ap->acq_mode = 7;
    ap->phase_processing = c.phase;
    kvl_acq_fields(ap)->cavitySetupType = c.setup;
    // An FTPSI scan of a cavity other than a custom one is phase processed unless the diagnostic
    // option turns phase processing off.
    const auto options = startupSettings.diagnosticOptions;
    if (!c.phase && c.setup != 5) startupSettings.diagnosticOptions |= kDiagNoPhaseProcessing;
    EXPECT_EQ(t.app->isGenericPeakMode(), c.setup == 5);
    for (int s = 0; s < kKvlSlots; ++s) {
      SCOPED_TRACE(s);
      EXPECT_EQ(t.app->acqCnMatRequiredAt(s), (c.required >> s) & 1);
      EXPECT_EQ(t.app->acqApplySysErrAt(s), (c.sysErr >> s) & 1);
      EXPECT_EQ(t.app->acqCnMatResetAt(s), (c.reset >> s) & 1);
      EXPECT_EQ(t.app->acqCnMatKeepValidAt(s), 0);
      EXPECT_EQ(t.app->dfSurfTypeAt(s), s == 0 ? 1 : s == 1 ? 2 : s == 3 ? 4 : 0);
      EXPECT_EQ(t.app->dfAcSurfTypeAt(s), 0);
    }
    startupSettings.diagnosticOptions = options;
  }
  // Without a set record, a store whose analysis found a custom cavity is generic too.
  *ap = acqParms{};
  auto* store = dynamic_cast<PreExtWmDataMgr*>(t.app->getAcqPreExtDataMgr());
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(t.app->isGenericPeakMode(), 0);
  store->setAnalyzeState(4);
  EXPECT_EQ(t.app->isGenericPeakMode(), 1);
}

TEST(KvlPWinCells, ThreeFamiliesReadTheirOwnSlots) {
  PWin t;
  ASSERT_NE(t.app, nullptr);
  struct Family {
    const char* path;
    const char* data;
    int slot;
    const char* setValid;
  } families[] = {{"APP/D_FRONT_PH_TST_MAT", "cnmatPtr", 0, "setCnMatValidPwFront:"},
                  {"APP/D_BACK_PH_TST_MAT", "cnMatPtrPwBack", 1, "setCnMatValidPwBack:"},
                  {"APP/D_FIZEAU_PH_MAT", "cnMatPtrPwFizeau", 3, "setCnMatValidPwFizeau:"}};
  for (const Family& f : families) {
    SCOPED_TRACE(f.path);
    auto* map = dynamic_cast<TestMapCell*>(t.app->lookupCell(f.path));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->dataSelector(), rt::intern(f.data));
    EXPECT_EQ(t.app->perform(map->dataSelector()).ptr(), t.app->cnmatPtr(f.slot));
    EXPECT_EQ(t.app->perform(map->windowInfoSelector()).ptr(), &t.app->cnmatPtr(f.slot)->window);
    // The surface's own valid flag, set through its setter, is the one its map reads.
    t.app->perform(rt::intern(f.setValid), int64_t{1});
    for (int s = 0; s < kKvlSlots; ++s) EXPECT_EQ(t.app->cnMatValid(s), s == f.slot ? 1 : 0) << s;
    EXPECT_EQ(t.app->perform(map->dataValidSelector()).integer(), 1);
    t.app->perform(rt::intern(f.setValid), int64_t{0});
    for (int s : {0, 1, 3})
      if (s != f.slot) t.app->setCnMatValidIndex(1, s);
    EXPECT_EQ(t.app->perform(map->dataValidSelector()).integer(), 0);
    for (int s : {0, 1, 3}) t.app->setCnMatValidIndex(0, s);
    EXPECT_EQ(t.app->cnMatDataCells()[f.slot], map) << "the slot's cell is updated after a scan";
    const int fam = f.slot == 0 ? KVLPWinApp::kPwFront : f.slot == 1 ? KVLPWinApp::kPwBack : KVLPWinApp::kPwFizeau;
    for (int c : {KVLPWinApp::kPwProfileY, KVLPWinApp::kPwSlopeX, KVLPWinApp::kPwPsf, KVLPWinApp::kPwSpectrum})
      EXPECT_EQ(t.app->pwCell(fam, c)->parent(), map) << c;
    EXPECT_EQ(t.app->pwCell(fam, KVLPWinApp::kPwMtfProfile)->parent(), t.app->pwCell(fam, KVLPWinApp::kPwMtf));
  }
  EXPECT_STREQ(t.app->pwCell(KVLPWinApp::kPwBack, KVLPWinApp::kPwSynthFringes)->labelSTR(),
               "Back Surface Synthetic Fringes");
  EXPECT_STREQ(t.app->pwCell(KVLPWinApp::kPwFizeau, KVLPWinApp::kPwSlopeYProfile)->labelSTR(),
               "Optical Thickness Var Slope Y Profile");
}

// The intensity map stands at the intensity slot of the single surface's intensity code (0), as
// the refresh after a scan finds it; no other intensity slot holds it.
TEST(KvlPWinCells, TheIntensityMapStandsAtTheSingleSurfacesIntensitySlot) {
  PWin t;
  ASSERT_NE(t.app, nullptr);
  EXPECT_EQ(t.app->perform(rt::sel<"intensAcMatAryIndex">).integer(), 0);
  auto* iy = dynamic_cast<DataCell*>(t.app->lookupCell("APP/D_IY_MAT"));
  ASSERT_NE(iy, nullptr);
  for (int s = 0; s < kKvlSlots; ++s) EXPECT_EQ(t.app->acMatDataCells()[s] == iy, s == 0) << s;
}

TEST(KvlPWinSave, RefusalsLeaveNothingWritten) {
  PWin t;
  ASSERT_NE(t.app, nullptr);
  EXPECT_EQ(t.app->anyDataToSave(), 0);
  EXPECT_EQ(take(t.app->saveDataToAsWith("/tmp/never.dat", 2, 0)), messageText(794));
  t.app->setCnMatValidIndex(1, 3);
  EXPECT_EQ(t.app->anyDataToSave(), 1);
  EXPECT_EQ(take(t.app->saveDataToAsWith("", 2, 0)), messageText(614));
  EXPECT_EQ(take(t.app->saveDataToAsWith("/tmp/never.dat", 7, 0)), messageText(1146));
  // The formats taken are the data file (2), ASCII, CVG, SDF, ZEMAX (15 to 18) and XYZ (20); their
  // neighbours are not.
  for (int32_t type : {1, 3, 14, 19, 21}) EXPECT_EQ(take(t.app->saveDataToAsWith("/tmp/never.dat", type, 0)),
                                                   messageText(1146)) << type;
  TempDir dir;
  for (int32_t type : {15, 16, 17, 18, 20})
    EXPECT_NE(take(t.app->saveDataToAsWith((dir / ("t" + std::to_string(type))).c_str(), type, 0)),
              messageText(1146))
        << type;
  t.app->setCnMatValidIndex(0, 3);
}

// With the front and thickness maps alone the data file packs them in slot order, as the outside
// reader finds them; the front map alone also goes into a single-map format.
TEST(KvlPWinSave, TheValidSlotsArePackedInSlotOrder) {
  PWin t;
  ASSERT_NE(t.app, nullptr);
  auto** headers = static_cast<dfAttr**>(t.app->measurement().getDfAttrPtrArrayAddr());
  for (int slot : {0, 3}) {
    datamat* m = t.app->cnmatPtr(slot);
    m->window = {0, 0, 6, 4};
    ASSERT_EQ(dm_alloc_data(m), 0);
    for (int i = 0; i < 24; ++i) m->matrix[i] = (slot + 1) * 100 + i;
    t.app->setCnMatValidIndex(1, slot);
    headers[slot]->surface_type = int16_t(t.app->dfSurfTypeAt(slot));
  }
  TempDir dir;
  const std::string path = dir / "two.dat";
  ASSERT_EQ(take(t.app->saveDataToAsWith(path.c_str(), 2, 0)), "");
  const std::string out =
      run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_sets.py " + path);
  // Surface type, width, height and the sum of the values 100..123 and 400..423.
  EXPECT_EQ(out, "1 6 4 2676 0 \n4 6 4 9876 0 \n");
  EXPECT_EQ(take(t.app->saveDataToAsWith((dir / "two.txt").c_str(), 15, 0)), messageText(249));
  t.app->setCnMatValidIndex(0, 3);
  EXPECT_EQ(take(t.app->saveDataToAsWith((dir / "front.txt").c_str(), 15, 0)), "");
  EXPECT_GT(TempDir::read(dir / "front.txt").size(), 24u) << "the front map written";
}

// The surface maps hear the mask editor from the moment it is made, so that a changed mask
// re-processes them, and stop hearing it when the application lets them go: the three of the
// window, and in the homogeneity application also its homogeneity, physical thickness and
// transmission maps.
TEST(KvlPWinCells, TheSurfaceMapsHearTheMaskEditor) {
  for (const char* cls : {"KVLPWinApp", "KVLPHomApp"}) {
    SCOPED_TRACE(cls);
    resetStartupOptions();
    App* app = build(cls);
    ASSERT_NE(app, nullptr);
    app->createMaskEditor();
    rt::Object* editor = app->windows().maskEditor;
    ASSERT_NE(editor, nullptr);
    std::vector<std::string> maps{"APP/D_FRONT_PH_TST_MAT", "APP/D_BACK_PH_TST_MAT", "APP/D_FIZEAU_PH_MAT"};
    if (std::string(cls) == "KVLPHomApp")
      for (const char* path : {"APP/D_HOM_PH_MAT", "APP/D_WEDGE_PH_MAT", "APP/D_TRANS_RSLT_PH_MAT"}) maps.push_back(path);
    for (const std::string& path : maps) {
      rt::Object* map = app->lookupCell(path.c_str());
      ASSERT_NE(map, nullptr) << path;
      EXPECT_TRUE(editor->dependents() && editor->dependents()->contains(map)) << path;
    }
    app->removeMaskEditorChildDependents();
    for (const std::string& path : maps)
      EXPECT_FALSE(editor->dependents() && editor->dependents()->contains(app->lookupCell(path.c_str()))) << path;
    app->free();
  }
  resetStartupOptions();
}

TEST(KvlPWinMenu, FourGroupsAndTheDiagnosticEntries) {
  for (int diag : {0, 1}) {
    SCOPED_TRACE(diag);
    PWin t(diag);
    startupSettings.diagnosticsEnabled = diag;
    ASSERT_NE(t.app, nullptr);
    rt::OrdCltn* menus = t.app->dataSetMenu(rt::sel<"showData:">, t.app);
    std::vector<std::string> groups{"Intensity ...", "Front Surface ...", "Back Surface ...", "Opt Thick Variation ..."};
    if (diag) groups.push_back("Acquisition Data");
    EXPECT_EQ(titles(menus), groups);
    auto* intensity = static_cast<Menu*>(menus->at(0));
    EXPECT_EQ(titles(intensity->children()),
              (std::vector<std::string>{"Map", "Profile", "Synthetic Fringes", "Point Trace"}));
    auto* traces = static_cast<Menu*>(intensity->children()->at(3));
    std::vector<std::string> traceEntries{"Test Cal Pixel"};
    if (diag) traceEntries.push_back("Intensity");
    EXPECT_EQ(titles(traces->children()), traceEntries);
    EXPECT_EQ(static_cast<Menu1*>(traces->children()->at(0))->dataObject(), t.app->lookupCell("APP/D_TEST_PIX_HIST_TRACE"));
    if (diag) {
      EXPECT_EQ(static_cast<Menu1*>(traces->children()->at(1))->dataObject(),
                t.app->lookupCell("APP/D_IY_MAT/D_PT_HIST_TRACE"));
      // The acquisition data opens through the asking window's own selection.
      auto* data = static_cast<Menu1*>(menus->at(4));
      EXPECT_EQ(data->dataObject(), t.app->lookupCell("APP/D_WM_PRE_EXTRACT_DATA"));
      EXPECT_EQ(data->selector(), rt::sel<"menuSelection:">);
    }
    auto* back = static_cast<Menu*>(menus->at(2));
    EXPECT_EQ(titles(back->children()), (std::vector<std::string>{"Map", "Profiles", "Slope Mag", "Slope X", "Slope Y",
                                                                   "PSF", "MTF", "Spectrum"}));
    EXPECT_EQ(static_cast<Menu1*>(back->children()->at(0))->dataObject(),
              t.app->pwCell(KVLPWinApp::kPwBack, KVLPWinApp::kPwMap));
    menus->freeContents();
    menus->free();
  }
}

// The scan's store is the one the acquisition-data cell and both trace cells read, and the
// application answers the acquisition-data cell for it alone.
TEST(KvlPWinCells, TheTraceAndAcquisitionCellsReadTheScansStore) {
  PWin t;
  ASSERT_NE(t.app, nullptr);
  rt::Object* store = t.app->getAcqPreExtDataMgr();
  ASSERT_NE(store, nullptr);
  auto* data = dynamic_cast<PreExtWmDataDC*>(t.app->lookupCell("APP/D_WM_PRE_EXTRACT_DATA"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(t.app->getAcqPreExtDataDC(), data);
  EXPECT_EQ(t.app->getPreExtDataDCByMgr(store), data);
  EXPECT_EQ(t.app->getPreExtDataDCByMgr(t.app), nullptr);
  EXPECT_EQ(t.app->perform(rt::sel<"getAcqPreExtDataDC">).obj(), data);
  EXPECT_EQ(data->getDataMgr(), store);
  for (const char* path : {"APP/D_TEST_PIX_HIST_TRACE", "APP/D_IY_MAT/D_PT_HIST_TRACE"}) {
    SCOPED_TRACE(path);
    auto* trace = dynamic_cast<PtTraceDC*>(t.app->lookupCell(path));
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->getWmDataMgr(), store);
    EXPECT_EQ(trace->dataSource(), t.app);
  }
}

namespace {

// A slot holding a w x h map of one value, valid; an intensity slot the same.
void fill_slot(App* app, int slot, int32_t value) {
  datamat* m = app->cnmatPtr(slot);
  dm_free_data(m);
  m->window = {0, 0, 4, 3};
  ASSERT_EQ(dm_alloc_data(m), 0);
  for (int i = 0; i < 12; ++i) m->matrix[i] = value;
  app->setCnMatValidIndex(1, slot);
}
void fill_intensity(App* app, int slot) {
  acmat* a = app->acmatPtr(slot);
  const windowInfo w{0, 0, 4, 3};
  ASSERT_EQ(dm_resize_ac(a, &w, 1, 0), 0);
  a->n_frames = 1;
  for (int i = 0; i < 12; ++i) a->matrix[i] = uint16_t(100 + i);
  app->measurement().setAcMatValidIndex(1, slot);
}

}  // namespace

// The intensity frames are data of their slot: alone they are saved, with the maps they ride in
// the data set of their own slot; a single-map format writes the application's own header, map
// and frames. Read back by outside readers of the two formats.
TEST(KvlPWinSave, IntensityFramesGoWithTheirSlot) {
  TempDir dir;
  auto sets = [](const std::string& path) {
    return run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_sets.py " + path);
  };
  // Frames alone are one data set of 4 x 3 two-byte samples and no map; with the front and
  // thickness maps they ride in the front's.
  struct Case {
    std::vector<int> maps;
    const char* sets;
  } cases[] = {{{}, "0 0 0 0 24 \n"}, {{0, 3}, "0 4 3 60 24 \n0 4 3 108 0 \n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maps.size());
    PWin t;
    ASSERT_NE(t.app, nullptr);
    ASSERT_NO_FATAL_FAILURE(fill_intensity(t.app, 0));
    for (int slot : c.maps) ASSERT_NO_FATAL_FAILURE(fill_slot(t.app, slot, slot == 0 ? 5 : 9));
    EXPECT_EQ(t.app->anyDataToSave(), 1);
    const std::string path = dir / ("sets" + std::to_string(c.maps.size()) + ".dat");
    ASSERT_EQ(take(t.app->saveDataToAsWith(path.c_str(), 2, 0)), "");
    EXPECT_EQ(sets(path), c.sets);
  }
  {
    PWin t;
    ASSERT_NE(t.app, nullptr);
    ASSERT_NO_FATAL_FAILURE(fill_intensity(t.app, 0));
    ASSERT_NO_FATAL_FAILURE(fill_slot(t.app, 0, 5));
    std::snprintf(t.app->dfattrPtr()->comment, sizeof t.app->dfattrPtr()->comment, "plate 7");
    const std::string path = dir / "front.asc";
    ASSERT_EQ(take(t.app->saveDataToAsWith(path.c_str(), 15, 0)), "");
    // The text file's third line is the frames' window and bucket count, its fourth the map's
    // window, its fifth the comment.
    const std::string lines = run_shell(
        "/usr/bin/python3 -c \"import sys; l = open(sys.argv[1]).read().split('\\n'); "
        "print(*l[2].split()[2:5]); print(*l[3].split()[2:4]); print(l[4].strip('\\\" '))\" " + path);
    EXPECT_EQ(lines, "4 3 1\n4 3\nplate 7\n");
  }
}

// The cells a window asks for its phase and intensity data: the application and its intensity
// map in the parallel-window application; in the homogeneity application the full cavity's
// front map and intensity where they hold data, else the empty cavity's, else none.
TEST(KvlDataCells, PhaseAndIntensityAsEachApplicationAnswers) {
  struct Case {
    const char* cls;
    std::vector<int> slots, intensities;
    const char* phase;      // the cell answered (path), "APP" the application, null none
    const char* intensity;
  } cases[] = {
      {"KVLPWinApp", {}, {}, nullptr, nullptr},
      {"KVLPWinApp", {0}, {0}, "APP", "APP/D_IY_MAT"},
      {"KVLPWinApp", {1, 3}, {}, nullptr, nullptr},
      {"KVLPHomApp", {}, {}, nullptr, nullptr},
      {"KVLPHomApp", {5}, {5}, "APP/D_CAV_PH_MAT", "APP/D_EC_IY_MAT"},
      {"KVLPHomApp", {0, 5}, {0, 5}, "APP/D_FRONT_PH_TST_MAT", "APP/D_PC_IY_MAT"},
      {"KVLPHomApp", {0}, {0}, "APP/D_FRONT_PH_TST_MAT", "APP/D_PC_IY_MAT"},
      {"KVLPHomApp", {1, 3, 7}, {}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls << " slots " << c.slots.size() << " intensities " << c.intensities.size());
    resetStartupOptions();
    App* app = build(c.cls);
    ASSERT_NE(app, nullptr);
    userAbortFlag = 0;
    for (int s : c.slots) ASSERT_NO_FATAL_FAILURE(fill_slot(app, s, 7));
    for (int s : c.intensities) ASSERT_NO_FATAL_FAILURE(fill_intensity(app, s));
    auto expected = [app](const char* path) -> rt::Object* {
      if (!path) return nullptr;
      return std::string(path) == "APP" ? app : app->lookupCell(path);
    };
    for (const char* path : {c.phase, c.intensity}) {
      if (path) {
        EXPECT_NE(expected(path), nullptr) << path;
      }
    }
    EXPECT_EQ(app->perform(rt::sel<"phaseDataCell">).obj(), expected(c.phase));
    EXPECT_EQ(app->perform(rt::sel<"intensDataCell">).obj(), expected(c.intensity));
    app->free();
  }
  resetStartupOptions();
}

// The data cells the class makes (ident path, class, label, key, flags), with the diagnostics
// switch off and on, as the golden files checked against the creation tables give them.
TEST(KvlPWinCells, DataCellTreesAreTheGoldenTables) {
  for (const char* cls : {"KVLPWinApp", "KVLPHomApp"})
    for (int diag : {0, 1}) {
      SCOPED_TRACE(testing::Message() << cls << " diagnostics " << diag);
      resetStartupOptions();
      startupSettings.diagnosticsEnabled = diag;
      App* app = build(cls);
      ASSERT_NE(app, nullptr);
      std::istringstream dump(dump_lines(cell_tree_dump(app), "APP/D_"));
      std::string got;
      for (std::string line; std::getline(dump, line);) {
        const size_t tab = line.find('\t');
        const std::string kind = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        for (const char* made : {"IyMatDC", "IySlcDC", "PtTraceDC", "PhTstDC", "PhMatDC", "PhSlcDC", "SlpMatDC",
                                 "SlpSlcDC", "PsfMatDC", "MtfMatDC", "MtfSlcDC", "SpectMatDC", "SpectSlcDC",
                                 "SynthFrMatDC", "PreExtWmDataDC"})
          if (kind == made && line.find("/D_PV_ATTR") == std::string::npos) got += line + "\n";
      }
      app->free();
      const std::string file =
          std::string(TS_TEST_DATA) + "/app/kvl_trees/" + cls + (diag ? "_diag.txt" : ".txt");
      if (std::getenv("TS_WRITE_KVL_TREES")) std::ofstream(file) << got;
      std::ifstream in(file);
      std::stringstream want;
      want << in.rdbuf();
      EXPECT_EQ(got, want.str()) << file;
    }
  resetStartupOptions();
}

namespace kvl_pwin_app_test {

// The configuration folder a test names for its time, and the one before it afterwards.
struct ConfigDir {
  std::string saved;
  bool had = false;
  explicit ConfigDir(const std::string& dir) {
    if (const char* v = std::getenv("TB_CONFIG_DIR")) saved = v, had = true;
    setenv("TB_CONFIG_DIR", dir.c_str(), 1);
    tb_reset_config_dirs();
  }
  ~ConfigDir() {
    if (had) setenv("TB_CONFIG_DIR", saved.c_str(), 1);
    else unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
};

}  // namespace kvl_pwin_app_test

// A plate's setup on a cavity without a plate: the message's note names the configuration beside
// this one whose cavity holds a plate, and only a plate's setup (more than two surfaces) from a
// folder that is not that one, when it is there.
TEST(KvlPWinMessages, APlatesSetupOnACavityWithoutOneNamesThePlatesConfiguration) {
  TempDir dir;
  for (const char* sub : {"kvl", "kvl_plate", "other"}) ASSERT_EQ(mkdir((dir / sub).c_str(), 0755), 0);
  TempDir::write(dir / "kvl_plate/sim_cavity.ini", "part = 1\n");
  const std::string plate = dir / "kvl_plate";
  const struct {
    const char* folder;
    int32_t surfaces;
    std::string note;
  } rows[] = {
      {"kvl", 4, "\n A plate's setup needs a plate in the cavity: \n " + plate + " has one (TB_CONFIG_DIR). "},
      {"kvl/", 3, "\n A plate's setup needs a plate in the cavity: \n " + plate + " has one (TB_CONFIG_DIR). "},
      {"kvl", 2, ""},
      {"kvl_plate", 4, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.folder) + " " + std::to_string(row.surfaces));
    kvl_pwin_app_test::ConfigDir cfg(dir / row.folder);
    ftpsi_param anal;
    ftpsi_param_clear(&anal);
    anal.n_surfaces = row.surfaces;
    EXPECT_EQ(KVLApp::ftpsiMismatchNote(anal), row.note);
  }
  // Without the plate's folder there is nothing to point to.
  std::remove((dir / "kvl_plate/sim_cavity.ini").c_str());
  kvl_pwin_app_test::ConfigDir cfg(dir / "kvl");
  ftpsi_param anal;
  ftpsi_param_clear(&anal);
  anal.n_surfaces = 4;
  EXPECT_EQ(KVLApp::ftpsiMismatchNote(anal), "");
}

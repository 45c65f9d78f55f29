// The parallel-window application as the acquisition and its user see it: which slots a scan
// fills, corrects and resets for each cavity, the three result families, the refusals of a save
// and the data-set menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_build.h"
#include "applications/app_families.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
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
  } families[] = {{"APP/D_FRONT_PH_TST_MAT", "cnmatPtr", 0},
                  {"APP/D_BACK_PH_TST_MAT", "cnMatPtrPwBack", 1},
                  {"APP/D_FIZEAU_PH_MAT", "cnMatPtrPwFizeau", 3}};
  for (const Family& f : families) {
    SCOPED_TRACE(f.path);
    auto* map = dynamic_cast<DataCell*>(t.app->lookupCell(f.path));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->dataSelector(), rt::intern(f.data));
    EXPECT_EQ(t.app->perform(map->dataSelector()).ptr(), t.app->cnmatPtr(f.slot));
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

TEST(KvlPWinSave, RefusalsLeaveNothingWritten) {
  PWin t;
  ASSERT_NE(t.app, nullptr);
  EXPECT_EQ(t.app->anyDataToSave(), 0);
  EXPECT_EQ(take(t.app->saveDataToAsWith("/tmp/never.dat", 2, 0)), messageText(794));
  t.app->setCnMatValidIndex(1, 3);
  EXPECT_EQ(t.app->anyDataToSave(), 1);
  EXPECT_EQ(take(t.app->saveDataToAsWith("", 2, 0)), messageText(614));
  EXPECT_EQ(take(t.app->saveDataToAsWith("/tmp/never.dat", 7, 0)), messageText(1146));
  t.app->setCnMatValidIndex(0, 3);
}

// With the front and thickness maps alone the data file packs them in slot order, as the outside
// reader finds them; the front map alone also goes into a single-map format.
TEST(KvlPWinSave, TheValidSlotsArePackedInSlotOrder) {
  PWin t;
  ASSERT_NE(t.app, nullptr);
  auto** headers = static_cast<dfAttr**>(t.app->getDfAttrPtrArrayAddr());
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

TEST(KvlPWinMenu, FourGroupsAndTheDiagnosticEntries) {
  for (int diag : {0, 1}) {
    SCOPED_TRACE(diag);
    PWin t(diag);
    startupSettings.diagnosticsEnabled = diag;
    ASSERT_NE(t.app, nullptr);
    rt::OrdCltn* menus = t.app->dataSetMenu(rt::sel<"showData:">, t.app);
    EXPECT_EQ(titles(menus), (std::vector<std::string>{"Intensity ...", "Front Surface ...", "Back Surface ...",
                                                        "Opt Thick Variation ..."}));
    auto* intensity = static_cast<Menu*>(menus->at(0));
    EXPECT_EQ(titles(intensity->children()),
              (std::vector<std::string>{"Map", "Profile", "Synthetic Fringes", "Point Trace"}));
    EXPECT_EQ(titles(static_cast<Menu*>(intensity->children()->at(3))->children()).size(), size_t(diag));
    auto* back = static_cast<Menu*>(menus->at(2));
    EXPECT_EQ(titles(back->children()), (std::vector<std::string>{"Map", "Profiles", "Slope Mag", "Slope X", "Slope Y",
                                                                   "PSF", "MTF", "Spectrum"}));
    EXPECT_EQ(static_cast<Menu1*>(back->children()->at(0))->dataObject(),
              t.app->pwCell(KVLPWinApp::kPwBack, KVLPWinApp::kPwMap));
    menus->freeContents();
    menus->free();
  }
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
                                 "SynthFrMatDC"})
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

// The homogeneity application without an instrument: which slots each cavity's scan fills and
// keeps, its refusals, the calculation over maps put in its slots, a cavity's reset and the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data_prompts.h"
#include "app_build.h"
#include "applications/app_families.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file_header.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

struct PHom {
  explicit PHom(int diag = 0) : made(build_with(diag)) { userAbortFlag = 0; }
  static App* build_with(int diag) {
    resetStartupOptions();
    startupSettings.diagnosticsEnabled = diag;
    return build("KVLPHomApp");
  }
  Options options;
  App* made;
  KVLPHomApp* app = dynamic_cast<KVLPHomApp*>(made);
  ~PHom() {
    if (made) made->free();
    userAbortFlag = 0;
  }
  PHom(const PHom&) = delete;
  PHom& operator=(const PHom&) = delete;
  // A slot holding a w x h map of one value, valid.
  void fill(int slot, int32_t value, int w = 4, int h = 3) {
    datamat* m = app->cnmatPtr(slot);
    dm_free_data(m);
    m->window = {0, 0, int16_t(w), int16_t(h)};
    ASSERT_EQ(dm_alloc_data(m), 0);
    for (int i = 0; i < w * h; ++i) m->matrix[i] = value;
    app->setCnMatValidIndex(1, slot);
  }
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

TEST(KvlPHomSlots, EachCavityFillsItsOwnSlotsAndKeepsTheOthers) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  EXPECT_STREQ(t.app->labelSTR(), "KVL Homogeneity Application");
  EXPECT_EQ(t.app->currentCavity(), -1);
  auto* ap = static_cast<acqParms*>(t.app->acqParmsPtr());
  // Bits of the slots: front 0, back 1, wedge 2, Fizeau 3, homogeneity 4, empty cavity 5, FC
  // reference 6, back (RF) 7, transmission gap 8, transmission 9.
  struct Case {
    const char* name;
    int8_t cavity;
    uint8_t motion;
    unsigned required, sysErr;
    int32_t acSlot;
  } cases[] = {
      {"no cavity", -1, 0, 0, 0, 0},
      {"empty cavity", 0, 0, 0x20, 0x20, 5},
      {"full cavity", 1, 0, 0x18B, 0x101, 0},
      {"full cavity, motion compensated", 1, 1, 0x1CB, 0x141, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cavity == 0) t.app->measEC();
    if (c.cavity == 1) t.app->measFC();
    *ap = acqParms{};
    ap->valid = 1;
    ap->acq_mode = 7;
    ap->phase_processing = 1;
    kvl_acq_fields(ap)->cavitySetupType = c.cavity == 0 ? 4 : 3;
    kvl_acq_fields(ap)->ecMotionComp = c.motion;
    kvl_acq_fields(ap)->ecMotionCompPresent = 1;
    EXPECT_EQ(t.app->getAcqAcMatIndex(), c.acSlot);
    for (int s = 0; s < kKvlSlots; ++s) {
      SCOPED_TRACE(s);
      EXPECT_EQ(t.app->acqCnMatRequiredAt(s), (c.required >> s) & 1);
      EXPECT_EQ(t.app->acqApplySysErrAt(s), (c.sysErr >> s) & 1);
      EXPECT_EQ(t.app->acqCnMatResetAt(s), s == 2 || s == 4 || s == 9);
    }
  }
  int32_t dest[kKvlSlots] = {};
  t.app->measEC();
  t.app->setCnMatDestAry(dest);
  EXPECT_EQ(dest[0], 5) << "the empty cavity's map goes to its slot";
  EXPECT_EQ(dest[1], 1);
  // Kept across the other cavity's scan: what a completed measurement filled.
  t.app->getEcMeasState()->valid = 1;
  EXPECT_EQ(t.app->acqCnMatKeepValidAt(5), 1);
  EXPECT_EQ(t.app->acqCnMatKeepValidAt(0), 0);
  EXPECT_EQ(t.app->acqAcMatKeepValidAt(5), 1);
  t.app->getFcMeasState()->valid = 1;
  for (int s : {0, 1, 3, 7, 8}) EXPECT_EQ(t.app->acqCnMatKeepValidAt(s), 1) << s;
  EXPECT_EQ(t.app->acqCnMatKeepValidAt(4), 0);
  const int32_t types[kKvlSlots] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int s = 0; s < kKvlSlots; ++s) EXPECT_EQ(t.app->dfSurfTypeAt(s), types[s]) << s;
  EXPECT_EQ(t.app->dfSurfTypeAt(12), 0);
  *ap = acqParms{};
}

TEST(KvlPHomCells, EachCavitysPixelsAndTheCalculatedFamilies) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  for (const char* path : {"APP/A_PHASE/A_CAL_PIXELS/A_PC_TST_PIX_LOC_X", "APP/A_PHASE/A_CAL_PIXELS/A_EC_TST_PIX_LOC_Y",
                           "APP/D_HOM_PH_MAT/D_PH_SLC_CH_X", "APP/D_WEDGE_PH_MAT", "APP/D_TRANS_RSLT_PH_MAT",
                           "APP/D_CAV_PH_MAT", "APP/D_PC_IY_MAT", "APP/D_EC_IY_MAT"})
    EXPECT_NE(t.app->lookupCell(path), nullptr) << path;
  EXPECT_EQ(dynamic_cast<ParamCell*>(t.app->lookupCell("APP/A_PHASE/A_CAL_PIXELS/A_TST_PIX_LOC_X"))->menuKey(), 0);
  EXPECT_STREQ(t.app->auxCell(KVLPHomApp::kAuxCav, 1)->labelSTR(), "Empty Cavity Profile");
  EXPECT_EQ(t.app->cnMatDataCells()[4], t.app->homCell(KVLPHomApp::kHomMap, KVLPWinApp::kPwMap));
  EXPECT_EQ(t.app->acMatDataCells()[5], t.app->lookupCell("APP/D_EC_IY_MAT"));
  // The reset buttons follow the data reset, the full cavity's first.
  rt::OrdCltn* buttons = t.app->actuators();
  const int at = buttons->offsetOf(t.app->lookupCell("APP/B_RESET_DATA"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(buttons->at(at + 1), t.app->lookupCell("APP/B_RESET_DATA_PC"));
  EXPECT_EQ(buttons->at(at + 2), t.app->lookupCell("APP/B_RESET_DATA_EC"));
}

TEST(KvlPHomMeasure, WithoutACavityNothingIsMeasured) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  t.app->measure();
  EXPECT_EQ(t.app->errorNum(), 721);
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  t.app->errorNum(0);
  t.app->userCalculateCavityGeometry();
  EXPECT_EQ(t.app->errorNum(), 721);
  EXPECT_EQ(userAbortFlag, 0);
  t.app->measFC();
  EXPECT_EQ(dynamic_cast<SelPC*>(t.app->valueCellWithIdent("P_FTPSI_ACQ_SELECT"))->selectionKey(), 1);
  EXPECT_EQ(dynamic_cast<SelPC*>(t.app->valueCellWithIdent("P_CAVITY_SETUP_TYPE"))->selectionKey(), 3);
  t.app->measEC();
  EXPECT_EQ(dynamic_cast<SelPC*>(t.app->valueCellWithIdent("P_CAVITY_SETUP_TYPE"))->selectionKey(), 4);
}

TEST(KvlPHomCalc, TheCombinationOfTheStoredMaps) {
  // Front, back (RF) and empty cavity filled with f, r, c and the Fizeau map with v: the
  // homogeneity is -v + n (f + r - c), the wedge f + r - c, the back r - c, the transmission the
  // gap less c.
  struct Case {
    const char* name;
    int32_t f, r, c, v, gap;
    double n;
    int32_t message;
  } cases[] = {
      {"cancelling", 100, -40, 60, 7, 0, 1.5, 0},
      {"two counts of wedge", 100, -40, 58, 7, 10, 1.5, 0},
      {"product out of range", 60000000, 0, -10000000, 0, 0, 1.5, 315},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PHom t;
    ASSERT_NE(t.app, nullptr);
    dynamic_cast<NumPC*>(t.app->valueCellWithIdent("A_REFRACTIVE_INDEX"))->number(c.n);
    t.fill(0, c.f);
    t.fill(7, c.r);
    t.fill(5, c.c);
    t.fill(3, c.v);
    t.fill(8, c.gap);
    t.app->getEcMeasState()->valid = 1;
    t.app->getFcMeasState()->valid = 1;
    t.fill(4, 12345);  // an earlier result
    const std::string answer = take(t.app->execCalcHomogeneity(nullptr));
    if (c.message) {
      EXPECT_EQ(answer, messageText(errorNumToMessage(c.message)));
      for (int s : {4, 2, 9, 1}) EXPECT_EQ(t.app->cnMatValid(s), 0) << "no stale result " << s;
      continue;
    }
    ASSERT_EQ(answer, "");
    const int32_t wedge = c.f + c.r - c.c;
    const double hom = -c.v + c.n * wedge;
    const int32_t want[][2] = {{4, int32_t(hom < 0 ? hom - 0.5 : hom + 0.5)}, {2, wedge}, {9, c.gap - c.c}, {1, c.r - c.c}};
    const int16_t surface[] = {5, 3, 10, 2};
    for (int i = 0; i < 4; ++i) {
      const int s = want[i][0];
      EXPECT_EQ(t.app->cnMatValid(s), 1) << s;
      EXPECT_EQ(t.app->cnmatPtr(s)->matrix[5], want[i][1]) << s;
      EXPECT_EQ(static_cast<dfAttr**>(t.app->getDfAttrPtrArrayAddr())[s]->surface_type, surface[i]) << s;
    }
  }
}

TEST(KvlPHomReset, AnEmptyCavityResetKeepsTheFullCavity) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  t.app->measFC();
  for (int s : {0, 1, 3, 7, 8, 5, 4, 2, 9}) t.fill(s, 1);
  t.app->getEcMeasState()->valid = 1;
  t.app->getFcMeasState()->valid = 1;
  dynamic_cast<SelPC*>(t.app->valueCellWithIdent("A_EC_MEAS_STATE"))->selectionKey(1);
  const DataPrompts saved = data_prompts();
  static std::string asked;
  data_prompts().decide = [](const char* q) {
    asked = q;
    return false;
  };
  t.app->userResetDataEC();
  EXPECT_EQ(asked, " Reset measurement data: Empty Cavity ? ");
  EXPECT_EQ(t.app->getEcMeasState()->valid, 1) << "answered no";
  data_prompts().decide = [](const char*) { return true; };
  t.app->userResetDataEC();
  data_prompts() = saved;
  EXPECT_EQ(t.app->currentCavity(), 1);
  EXPECT_EQ(t.app->getEcMeasState()->valid, 0);
  EXPECT_EQ(t.app->getFcMeasState()->valid, 1);
  EXPECT_EQ(dynamic_cast<SelPC*>(t.app->valueCellWithIdent("A_EC_MEAS_STATE"))->selectionKey(), 0);
  for (int s : {5, 4, 2, 9}) EXPECT_EQ(t.app->cnMatValid(s), 0) << s;
  for (int s : {0, 1, 3, 7, 8}) EXPECT_EQ(t.app->cnMatValid(s), 1) << s;
  // The application's reset empties both states, whatever the cavity.
  t.app->getEcMeasState()->valid = 1;
  t.app->reset(0x20);
  EXPECT_EQ(t.app->getEcMeasState()->valid, 0);
  EXPECT_EQ(t.app->getFcMeasState()->valid, 0);
}

TEST(KvlPHomMenu, FiveEntriesAndTheDiagnosticGroups) {
  for (int diag : {0, 1}) {
    SCOPED_TRACE(diag);
    PHom t(diag);
    ASSERT_NE(t.app, nullptr);
    startupSettings.diagnosticsEnabled = diag;
    rt::OrdCltn* menus = t.app->dataSetMenu(rt::sel<"showData:">, t.app);
    EXPECT_EQ(titles(menus), (std::vector<std::string>{"Homogeneity ...", "Phys Thick Var ...", "Transmission ...",
                                                        "Full Cavity ...", "Empty Cavity ..."}));
    auto* fc = static_cast<Menu*>(menus->at(3));
    std::vector<std::string> want{"Intensity ...", "Front Surface ...", "Back Surface ...",
                                  "Optical Thickness Var ..."};
    if (diag) want.insert(want.end(), {"FC Reference Surf", "Diag Back(RF) Surf ", "Diag Trans Gap Surf "});
    EXPECT_EQ(titles(fc->children()), want);
    auto* homProfiles = static_cast<Menu*>(static_cast<Menu*>(menus->at(0))->children()->at(1));
    EXPECT_EQ(titles(homProfiles->children()), (std::vector<std::string>{"Profile", "Profile X", "Profile Y"}))
        << "the homogeneity has its X and Y profiles";
    menus->freeContents();
    menus->free();
  }
}

// The homogeneity application without an instrument: which slots each cavity's scan fills and
// keeps, its refusals, the calculation over maps put in its slots, a cavity's reset and the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_cell_values.h"
#include "app/data_prompts.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "app_build.h"
#include "cells/diagnostics/pt_trace_dc.h"
#include "core/frame_queue.h"
#include "masks/point_f.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/display/cursor.h"
#include "views/params/bool_pc.h"
#include "applications/app_families.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file_header.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "support/recording_app_host.h"
#include "toolkit/controls/menu.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// The homogeneity application that notes the pointer while its results are analysed.
class HomCursorWatchApp : public KVLPHomApp {
  TS_OBJECT(HomCursorWatchApp)
 public:
  App* analyze() override {
    pointerWhileAnalysing.push_back(Cursor::current());
    return KVLPHomApp::analyze();
  }
  std::vector<Cursor*> pointerWhileAnalysing;
};
TS_CLASS(HomCursorWatchApp, KVLPHomApp, TS_DATASET_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("appFeaturesPtr", featuresRecord));

namespace kvl_phom_app_test {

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

// Every result family answers its slot, map validity and window by name, as the cells and the
// scripts reach them (slots as above: wedge 2, homogeneity 4, empty cavity 5, FC reference 6,
// back (RF) 7, transmission gap 8, transmission 9).
TEST(KvlPHomSlots, EachFamilyAnswersItsSlotByName) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  const struct {
    const char *lower, *upper;
    int32_t slot;
  } families[] = {{"hom", "Hom", 4},           {"wedge", "Wedge", 2},   {"transRslt", "TransRslt", 9},
                  {"cav", "Cav", 5},           {"fcRef", "FcRef", 6},   {"backRF", "BackRF", 7},
                  {"transGap", "TransGap", 8}};
  for (const auto& f : families) {
    SCOPED_TRACE(f.lower);
    const std::string lower = f.lower, upper = f.upper;
    EXPECT_EQ(t.app->perform(rt::intern(lower + "CnMatAryIndex")).integer(), f.slot);
    ASSERT_NO_FATAL_FAILURE(t.fill(f.slot, 7));
    for (int32_t flag : {0, 1}) {
      t.app->perform(rt::intern("setCnMatValid" + upper + ":"), flag);
      EXPECT_EQ(t.app->cnMatValid(f.slot), flag);
      EXPECT_EQ(t.app->perform(rt::intern("cnmatValid" + upper)).integer(), flag);
    }
    EXPECT_EQ(t.app->perform(rt::intern(lower + "_windowInfoPtr")).ptr(), static_cast<void*>(&t.app->cnmatPtr(f.slot)->window));
    EXPECT_EQ(t.app->perform(rt::intern("cnmatPtr" + upper)).ptr(), static_cast<void*>(t.app->cnmatPtr(f.slot)));
  }
}

// The two cavities' intensities by name, at the slots of their intensity surface codes: the
// full cavity's (201) slot 0, the empty cavity's (202) slot 5 (not the cat's-eye map's slot 1,
// which the same code names among the map surfaces).
TEST(KvlPHomSlots, EachCavitysIntensityAnswersItsSlotByName) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  EXPECT_EQ(t.app->perform(rt::sel<"fcAcMatAryIndex">).integer(), 0);
  EXPECT_EQ(t.app->perform(rt::sel<"fcAcMatPtr">).ptr(), static_cast<void*>(t.app->acmatPtr(0)));
  EXPECT_EQ(t.app->perform(rt::sel<"ecAcMatAryIndex">).integer(), 5);
  EXPECT_EQ(t.app->perform(rt::sel<"ecAcMatPtr">).ptr(), static_cast<void*>(t.app->acmatPtr(5)));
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

// The cells the user reads of the two cavities: the measurement the next scan takes, shown only
// and not taken from a file; each cavity's state; the motion compensation, in the menus only
// with the diagnostics; each cavity's calibration pixels, whole pixels of 0 to 32767.
TEST(KvlPHomCells, TheCavityCellsAsTheUserSeesThem) {
  auto entries = [](const SelPC* s) {
    std::vector<std::pair<int32_t, std::string>> out;
    for (int32_t i = 0; s && i < s->size(); ++i) out.emplace_back(s->keyAt(i), s->labelAt(i));
    return out;
  };
  for (int diag : {0, 1}) {
    SCOPED_TRACE(diag);
    PHom t(diag);
    ASSERT_NE(t.app, nullptr);
    auto* select = dynamic_cast<SelPC*>(t.app->lookupCell("APP/P_CAPTURE/P_FTPSI_ACQ_SELECT"));
    ASSERT_NE(select, nullptr);
    EXPECT_STREQ(select->labelSTR(), "Measurement:");
    EXPECT_EQ(entries(select), (std::vector<std::pair<int32_t, std::string>>{{-1, ""}, {0, "Empty Cavity"}, {1, "Full Cavity"}}));
    EXPECT_EQ(select->selectionKey(), -1);
    EXPECT_EQ(select->readOnly(), 1);
    EXPECT_EQ(select->dataInvalidWhenFiledIn(), 1);
    auto* comp = dynamic_cast<BoolPC*>(t.app->lookupCell("APP/P_PHASE/P_EC_MOTION_COMP"));
    ASSERT_NE(comp, nullptr);
    EXPECT_STREQ(comp->labelSTR(), "EC Motion Comp:");
    EXPECT_EQ(comp->state(), 0);
    EXPECT_EQ(comp->menuKey() != 0, diag != 0);
    for (const auto& [ident, label] : {std::pair{"A_EC_MEAS_STATE", "Empty Cavity: "}, std::pair{"A_PC_MEAS_STATE", "Full Cavity: "}}) {
      auto* state = dynamic_cast<SelPC*>(t.app->lookupCell((std::string("APP/A_CAPTURE/") + ident).c_str()));
      ASSERT_NE(state, nullptr) << ident;
      EXPECT_STREQ(state->labelSTR(), label);
      EXPECT_EQ(entries(state), (std::vector<std::pair<int32_t, std::string>>{{0, ""}, {1, "Done"}}));
      EXPECT_EQ(state->readOnly(), 1) << ident;
    }
    for (const char* ident : {"A_PC_TST_PIX_LOC_X", "A_PC_TST_PIX_LOC_Y", "A_PC_REF_PIX_LOC_X", "A_PC_REF_PIX_LOC_Y",
                              "A_EC_TST_PIX_LOC_X", "A_EC_TST_PIX_LOC_Y"}) {
      auto* n = dynamic_cast<NumPC*>(t.app->lookupCell((std::string("APP/A_PHASE/A_CAL_PIXELS/") + ident).c_str()));
      ASSERT_NE(n, nullptr) << ident;
      EXPECT_EQ(n->minNumber(), 0) << ident;
      EXPECT_EQ(n->maxNumber(), 32767) << ident;
      EXPECT_EQ(n->defaultWidth(), 4) << ident;
      EXPECT_EQ(n->defaultPrec(), 0) << ident;
      EXPECT_EQ(n->readOnly(), 1) << ident;
    }
  }
}

TEST(KvlPHomMeasure, WithoutACavityNothingIsMeasured) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  // The setup type is the cavity buttons' to choose: the two cavities' types behind a blank,
  // which stays chosen until a cavity is, and no choice of the user's.
  auto* setup = dynamic_cast<SelPC*>(t.app->valueCellWithIdent("P_CAVITY_SETUP_TYPE"));
  ASSERT_NE(setup, nullptr);
  std::vector<std::pair<int32_t, std::string>> entries;
  for (int32_t i = 0; i < setup->size(); ++i) entries.emplace_back(setup->keyAt(i), setup->labelAt(i));
  EXPECT_EQ(entries, (std::vector<std::pair<int32_t, std::string>>{{0, ""}, {4, "Two Surface"}, {3, "Four Surface"}}));
  EXPECT_EQ(setup->selectionKey(), 0);
  EXPECT_EQ(setup->readOnly(), 1);
  {
    RecordingAppHost host;
    t.app->measure();
    EXPECT_EQ(t.app->errorNum(), 721);
    EXPECT_EQ(userAbortFlag, 1);
    // The message names the buttons that choose a cavity, in its one box too.
    const std::string said = t.app->errorMessageSTR() ? t.app->errorMessageSTR() : "";
    EXPECT_EQ(said.rfind(" Measurement mode not specified. ", 0), 0u) << said;
    for (const char* mode : {"\"Empty Cavity\"", "\"Full Cavity\""})
      EXPECT_NE(said.find(mode), std::string::npos) << mode << " in " << said;
    EXPECT_EQ(host.boxes, std::vector<std::string>{said});
  }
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
      // The sum is 80000000, its difference from the cavity out of range while half of it is not.
      {"difference out of range", 40000000, 40000000, 0, 0, 0, 0.5, 403},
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
      EXPECT_EQ(static_cast<dfAttr**>(t.app->measurement().getDfAttrPtrArrayAddr())[s]->surface_type, surface[i]) << s;
    }
  }
}

// A calculation refused before it starts (a cavity not measured, a motion compensation without the
// full cavity's reference) leaves every map as it was: the measured back map and an earlier
// result stay valid.
TEST(KvlPHomCalc, ARefusedCalculationLeavesTheMapsAsTheyWere) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  for (int s : {0, 1, 3, 5, 7, 8}) t.fill(s, 10 * s);
  t.fill(4, 12345);  // an earlier result
  t.app->getFcMeasState()->valid = 1;
  auto* comp = dynamic_cast<BoolPC*>(t.app->valueCellWithIdent("P_EC_MOTION_COMP"));
  ASSERT_NE(comp, nullptr);
  const struct {
    const char* what;
    bool emptyMeasured, motionComp;
    int32_t message;
  } cases[] = {{"the empty cavity not measured", false, false, 171}, {"no full cavity reference", true, true, 757}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t.app->getEcMeasState()->valid = c.emptyMeasured ? 1 : 0;
    comp->state(c.motionComp ? 1 : 0);
    t.app->setCnMatValidIndex(0, 6);  // no full cavity reference
    EXPECT_EQ(take(t.app->execCalcHomogeneity(nullptr)), messageText(c.message));
    for (int s : {1, 4}) {
      EXPECT_EQ(t.app->cnMatValid(s), 1) << s;
      EXPECT_EQ(t.app->cnmatPtr(s)->matrix[0], s == 1 ? 10 : 12345) << s;
    }
  }
}

// "Calculate Homogeneity" shows the busy pointer for the whole calculation and gives the user's
// pointer back after it.
TEST(KvlPHomCalc, TheCalculationShowsTheBusyPointer) {
  resetStartupOptions();
  auto* app = dynamic_cast<HomCursorWatchApp*>(KVLPHomApp::newPHom(HomCursorWatchApp::staticClass()));
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  for (int slot : {0, 7, 5, 3, 8}) {
    datamat* m = app->cnmatPtr(slot);
    dm_free_data(m);
    m->window = {0, 0, 4, 3};
    ASSERT_EQ(dm_alloc_data(m), 0);
    for (int i = 0; i < 12; ++i) m->matrix[i] = 10 * slot;
    app->setCnMatValidIndex(1, slot);
  }
  app->getEcMeasState()->valid = 1;
  app->getFcMeasState()->valid = 1;
  Cursor::currentCursor(Cursor::plusCursor());
  Cursor* before = Cursor::current();
  const uint32_t depth = Cursor::depth();
  app->userCalcHomogeneity();
  EXPECT_EQ(userAbortFlag, 0);
  ASSERT_EQ(app->pointerWhileAnalysing.size(), 1u);
  EXPECT_EQ(app->pointerWhileAnalysing[0], Cursor::waitCursor());
  EXPECT_NE(before, Cursor::waitCursor());
  EXPECT_EQ(Cursor::current(), before);
  EXPECT_EQ(Cursor::depth(), depth);
  app->free();
  userAbortFlag = 0;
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
    std::vector<std::string> top{"Homogeneity ...", "Phys Thick Var ...", "Transmission ...", "Full Cavity ...",
                                 "Empty Cavity ..."};
    if (diag) top.push_back("Acquisition Data ...");
    EXPECT_EQ(titles(menus), top);
    auto* fc = static_cast<Menu*>(menus->at(3));
    std::vector<std::string> want{"Intensity ...", "Front Surface ...", "Back Surface ...",
                                  "Optical Thickness Var ..."};
    if (diag) want.insert(want.end(), {"FC Reference Surf", "Diag Back(RF) Surf ", "Diag Trans Gap Surf "});
    EXPECT_EQ(titles(fc->children()), want);
    // Each cavity's traces: the calibration pixels' always, the interactive one with diagnostics.
    auto* fcTraces = static_cast<Menu*>(static_cast<Menu*>(fc->children()->at(0))->children()->at(3));
    std::vector<std::string> fcWant{"FC Tst Cal Pixel", "FC Ref Cal Pixel"};
    if (diag) fcWant.push_back("FC Intensity");
    EXPECT_EQ(titles(fcTraces->children()), fcWant);
    EXPECT_EQ(static_cast<Menu1*>(fcTraces->children()->at(1))->dataObject(),
              t.app->lookupCell("APP/D_PC_IY_MAT/D_PC_REF_PIX_HIST_TRACE"));
    auto* ecTraces = static_cast<Menu*>(
        static_cast<Menu*>(static_cast<Menu*>(menus->at(4))->children()->at(0))->children()->at(2));
    EXPECT_EQ(titles(ecTraces->children()), diag ? (std::vector<std::string>{"EC Tst Cal Pixel", "EC Intensity"})
                                                  : (std::vector<std::string>{"EC Tst Cal Pixel"}));
    if (diag) {
      auto* data = static_cast<Menu*>(menus->at(5));
      EXPECT_EQ(titles(data->children()), (std::vector<std::string>{"FC Acq Data", "EC Acq Data"}));
      EXPECT_EQ(static_cast<Menu1*>(data->children()->at(1))->dataObject(), t.app->getEcAcqPreExtDataDC());
    }
    auto* homProfiles = static_cast<Menu*>(static_cast<Menu*>(menus->at(0))->children()->at(1));
    EXPECT_EQ(titles(homProfiles->children()), (std::vector<std::string>{"Profile", "Profile X", "Profile Y"}))
        << "the homogeneity has its X and Y profiles";
    // A result family has its "Profiles" and "Spectrum" groups; a full-cavity surface lists its
    // profile directly and has no spectrum.
    const std::vector<std::string> family{"Map", "Profiles", "Slope Mag", "Slope X", "Slope Y", "PSF", "MTF", "Spectrum"};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(titles(static_cast<Menu*>(menus->at(k))->children()), family) << k;
    const std::vector<std::string> surface{"Map", "Profile", "Slope Mag", "Slope X", "Slope Y", "PSF", "MTF"};
    for (int k = 1; k < 4; ++k) EXPECT_EQ(titles(static_cast<Menu*>(fc->children()->at(k))->children()), surface) << k;
    EXPECT_EQ(titles(static_cast<Menu*>(menus->at(4))->children()),
              (std::vector<std::string>{"Intensity", "Empty Cavity"}));
    // Every call builds its own entries.
    rt::OrdCltn* again = t.app->dataSetMenu(rt::sel<"showData:">, t.app);
    ASSERT_EQ(again->size(), menus->size());
    for (uint32_t k = 0; k < menus->size(); ++k) EXPECT_NE(again->at(int(k)), menus->at(int(k))) << k;
    again->freeContents();
    again->free();
    menus->freeContents();
    menus->free();
  }
}

namespace {

// A stack of frames whose pixel (x, y) holds (7 b + 3 x + 11 y) mod 256 in bucket b.
constexpr int kFrames = 10;
int frame_value(int b, int x, int y) { return (7 * b + 3 * x + 11 * y) % 256; }
struct Frames {
  fbmat fb{};
  Frames() {
    dm_init_fbmat(&fb);
    fb.window = {0, 0, 8, 6};
    fb.n_buckets = kFrames;
    fb.elem_size = 1;
    fb.elem_res = 8;
    EXPECT_EQ(dm_alloc_fbmat(&fb), 0);
    for (int b = 0; b < kFrames; ++b)
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
          static_cast<uint8_t*>(fb.blocks[b])[y * fb.stored.width + x] = uint8_t(frame_value(b, x, y));
  }
  ~Frames() { dm_free_fbmat(&fb); }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;
};

std::vector<double> trace_of(void* record) {
  const auto* t = static_cast<dbl_ary*>(record);
  return std::vector<double>(t->items, t->items + t->count);
}
std::vector<double> truth_at(int x, int y) {
  std::vector<double> v;
  for (int b = 0; b < kFrames; ++b) v.push_back(frame_value(b, x, y));
  return v;
}

}  // namespace

// After a scan each cavity reads its own calibration pixels' traces from the frames, and the
// acquisition record takes those pixels; with no cavity nothing is read.
TEST(KvlPHomTraces, EachCavityReadsItsOwnCalibrationPixels) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  Frames f;
  ftpsi_param anal;
  ftpsi_param_clear(&anal);
  anal.n_frames = kFrames;
  anal.tst_cal_pixel[0] = 2, anal.tst_cal_pixel[1] = 3;
  anal.ref_cal_pixel[0] = 5, anal.ref_cal_pixel[1] = 1;
  auto* ap = static_cast<acqParms*>(t.app->acqParmsPtr());
  kvlAcqFields* k = kvl_acq_fields(ap);
  k->tstPixLoc = k->refPixLoc = 0x12345;
  EXPECT_EQ(t.app->setCalPixTracesFromAcq(&f.fb, &anal), 0);
  EXPECT_EQ(t.app->fcTstPixTraceInfoValid(nullptr) + t.app->fcRefPixTraceInfoValid(nullptr) +
                t.app->ecTstPixTraceInfoValid(nullptr),
            0)
      << "no cavity, nothing read";
  EXPECT_EQ(k->tstPixLoc, 0x12345);

  t.app->measEC();
  ASSERT_EQ(t.app->setCalPixTracesFromAcq(&f.fb, &anal), 0);
  EXPECT_EQ(t.app->ecTstPixTraceInfoValid(nullptr), 1);
  EXPECT_EQ(trace_of(t.app->ecTstPixTraceInfoPtr()), truth_at(2, 3));
  EXPECT_EQ(t.app->ecTstPixTraceCoordinates(), 3 << 16 | 2);
  EXPECT_EQ(k->tstPixLoc, 3 << 16 | 2);
  EXPECT_EQ(t.app->fcTstPixTraceInfoValid(nullptr), 0);

  t.app->measFC();
  anal.tst_cal_pixel[0] = 6;
  ASSERT_EQ(t.app->setCalPixTracesFromAcq(&f.fb, &anal), 0);
  EXPECT_EQ(trace_of(t.app->fcTstPixTraceInfoPtr()), truth_at(6, 3));
  EXPECT_EQ(trace_of(t.app->fcRefPixTraceInfoPtr()), truth_at(5, 1));
  EXPECT_EQ(k->refPixLoc, 1 << 16 | 5);
  EXPECT_EQ(t.app->fcRefPixTraceCoordinates(), 1 << 16 | 5);
  EXPECT_EQ(trace_of(t.app->ecTstPixTraceInfoPtr()), truth_at(2, 3)) << "the other cavity's trace stays";

  // A test pixel off the frames fails the full cavity's reading before its reference is read.
  anal.tst_cal_pixel[0] = 40;
  anal.ref_cal_pixel[0] = 4;
  EXPECT_NE(t.app->setCalPixTracesFromAcq(&f.fb, &anal), 0);
  EXPECT_EQ(t.app->fcTstPixTraceInfoValid(nullptr), 0);
  EXPECT_EQ(t.app->fcRefPixTraceCoordinates(), 1 << 16 | 5);
  EXPECT_EQ(trace_of(t.app->fcRefPixTraceInfoPtr()), truth_at(5, 1));
  t.app->errorNum(0);

  // The reference trace shown in its cell: each bucket's value, at the pixel.
  auto* cell = dynamic_cast<PtTraceDC*>(t.app->lookupCell("APP/D_PC_IY_MAT/D_PC_REF_PIX_HIST_TRACE"));
  ASSERT_NE(cell, nullptr);
  rt::Object* window = rt::make<rt::Object>();
  cell->rt::Object::addDependent(window);
  t.app->checkDataNeededAll();
  t.app->analyzeCalPixTraces(1);
  EXPECT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(t.app->fcRefPixTraceInfoValid(nullptr), 1);
  const auto* shown = static_cast<flt_pnt2_ary*>(cell->getTraceInfoAt(0));
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->count, kFrames);
  for (int b = 0; b < kFrames; ++b) EXPECT_EQ(shown->items[b].y, float(frame_value(b, 5, 1))) << b;
  EXPECT_EQ(dynamic_cast<PointF*>(cell->getTraceCoordAt(0))->x(), 5.f);
  cell->rt::Object::removeDependent(window);
  window->free();
  t.app->getFcRefCalPixTraceAtForClient(0, nullptr);
  EXPECT_EQ(t.app->fcRefPixTraceInfoValid(nullptr), 0) << "no client, no valid trace";

  // Resets: the current cavity's alone, or all three; the arrays stay.
  t.app->getFcRefCalPixTraceAtForClient(0, cell);
  EXPECT_EQ(t.app->fcRefPixTraceInfoValid(nullptr), 1);
  t.app->measEC();
  t.app->resetCalPixTraces(1);
  EXPECT_EQ(t.app->ecTstPixTraceInfoValid(nullptr), 0);
  EXPECT_EQ(t.app->fcRefPixTraceInfoValid(nullptr), 1);
  t.app->resetCalPixTraces(0);
  EXPECT_EQ(t.app->fcRefPixTraceInfoValid(nullptr), 0);
  EXPECT_EQ(trace_of(t.app->fcRefPixTraceInfoPtr()), truth_at(5, 1));
}

// The calibration pixel attributes of each cavity, from the acquisition's packed pixels.
TEST(KvlPHomAttrs, PixelAttributesFollowTheCavityAndItsState) {
  struct Case {
    const char* name;
    int8_t cavity;
    bool generic, ecDone, fcDone;
    double fcTst, fcRef, ecTst;  // the X attributes afterwards (0: untouched)
  } cases[] = {
      {"full cavity", 1, false, false, true, 100, 300, 0},
      {"full cavity not done", 1, false, true, false, 0, 0, 0},
      {"empty cavity", 0, false, true, true, 0, 0, 100},
      {"generic peak mode", 0, true, true, true, 100, 0, 0},
      {"generic peak mode, full cavity not done", 1, true, true, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PHom t;
    ASSERT_NE(t.app, nullptr);
    if (c.cavity == 0) t.app->measEC();
    if (c.cavity == 1) t.app->measFC();
    auto* ap = static_cast<acqParms*>(t.app->acqParmsPtr());
    ap->valid = 1;
    kvl_acq_fields(ap)->cavitySetupType = c.generic ? 5 : c.cavity == 0 ? 4 : 3;
    kvl_acq_fields(ap)->tstPixLoc = 0x00C80064;
    kvl_acq_fields(ap)->refPixLoc = 0x0032012C;
    t.app->getEcMeasState()->valid = c.ecDone;
    t.app->getFcMeasState()->valid = c.fcDone;
    t.app->setCalPixAttrCellsFromAcq();
    auto number = [&](const char* ident) {
      return dynamic_cast<NumPC*>(t.app->valueCellWithIdent(ident))->number();
    };
    EXPECT_EQ(number("A_PC_TST_PIX_LOC_X"), c.fcTst);
    EXPECT_EQ(number("A_PC_TST_PIX_LOC_Y"), c.fcTst ? 200 : 0);
    EXPECT_EQ(number("A_PC_REF_PIX_LOC_X"), c.fcRef);
    EXPECT_EQ(number("A_PC_REF_PIX_LOC_Y"), c.fcRef ? 50 : 0);
    EXPECT_EQ(number("A_EC_TST_PIX_LOC_X"), c.ecTst);
    EXPECT_EQ(number("A_EC_TST_PIX_LOC_Y"), c.ecTst ? 200 : 0);
    // The cavities' states after an acquisition: a full cavity measured in generic peak mode is
    // not marked done.
    acParms ac{};
    t.app->setAttrCellsFromAcq(&ac, nullptr, 0);
    EXPECT_EQ(app_cells::keyOf(t.app, "A_EC_MEAS_STATE", -1) == 1, c.ecDone);
    EXPECT_EQ(app_cells::keyOf(t.app, "A_PC_MEAS_STATE", -1) == 1, c.fcDone && !c.generic);
    *ap = acqParms{};
  }
}

// Which calibration markers a scan needs: the test marker for either cavity, the reference marker
// only for a motion-compensated full cavity.
TEST(KvlPHomMarkers, TheReferenceMarkerOnlyForAMotionCompensatedFullCavity) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  auto* comp = dynamic_cast<BoolPC*>(t.app->valueCellWithIdent("P_EC_MOTION_COMP"));
  ASSERT_NE(comp, nullptr);
  EXPECT_EQ(t.app->tstCalMarkerRequired(), 0);
  comp->state(1);
  EXPECT_EQ(t.app->refCalMarkerRequired(), 0) << "no cavity";
  t.app->measEC();
  EXPECT_EQ(t.app->tstCalMarkerRequired(), 1);
  EXPECT_EQ(t.app->refCalMarkerRequired(), 0);
  t.app->measFC();
  EXPECT_EQ(t.app->refCalMarkerRequired(), 1);
  comp->state(0);
  EXPECT_EQ(t.app->refCalMarkerRequired(), 0);
  // A filled acquisition record answers for the scan it describes.
  auto* ap = static_cast<acqParms*>(t.app->acqParmsPtr());
  ap->valid = 1;
  kvl_acq_fields(ap)->cavitySetupType = 3;
  kvl_acq_fields(ap)->ecMotionComp = 1;
  EXPECT_EQ(t.app->refCalMarkerRequired(), 1);
  kvl_acq_fields(ap)->cavitySetupType = 5;
  EXPECT_EQ(t.app->refCalMarkerRequired(), 0) << "generic peak mode";
  *ap = acqParms{};
}

// Switching the compensation off after a compensated scan lets its reference area go at the next
// scan or replay; one that fails keeps the refresh pending.
TEST(KvlPHomMotionComp, SwitchingOffLeavesTheReferenceAreaToRefresh) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  auto* comp = dynamic_cast<BoolPC*>(t.app->valueCellWithIdent("P_EC_MOTION_COMP"));
  ASSERT_NE(comp, nullptr);
  auto toggle = [&](int32_t on) {
    comp->state(on);
    comp->changed(rt::sel<"changed">);
  };
  toggle(1);
  toggle(0);
  EXPECT_EQ(t.app->fcRefRefreshPending(), 0) << "no reference area to let go";
  t.fill(6, 9);
  toggle(1);
  EXPECT_EQ(t.app->fcRefRefreshPending(), 0);
  toggle(0);
  EXPECT_EQ(t.app->fcRefRefreshPending(), 1);
  toggle(1);
  EXPECT_EQ(t.app->fcRefRefreshPending(), 0) << "on again, the area is wanted";
  toggle(0);
  // A replay of a store without data fails and leaves it pending.
  t.app->userProcessWMD(t.app->getFcAcqPreExtDataMgr());
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(t.app->fcRefRefreshPending(), 1);
  EXPECT_EQ(t.app->cnmatValidFcRef(), 1);
  EXPECT_EQ(t.app->currentCavity(), -1) << "the replay's cavity was its own";
  userAbortFlag = 0;
  t.app->errorNum(0);
  // A store that is neither cavity's is not replayed at all.
  rt::Object* other = rt::class_named("PreExtWmDataMgr")->perform(rt::sel<"new">).obj();
  ASSERT_NE(other, nullptr);
  t.app->userProcessWMD(other);
  t.app->execWmdToIntens(other, 0);
  EXPECT_EQ(t.app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 0);
  other->free();
}

// The data reset empties both cavities, whichever is current.
TEST(KvlPHomReset, TheDataResetEmptiesBothCavities) {
  PHom t;
  ASSERT_NE(t.app, nullptr);
  t.app->measEC();
  for (int s = 0; s < kKvlSlots; ++s) t.fill(s, 1);
  t.app->measurement().setAcMatValidIndex(1, 5);
  t.app->getEcMeasState()->valid = 1;
  t.app->getFcMeasState()->valid = 1;
  dynamic_cast<SelPC*>(t.app->valueCellWithIdent("A_PC_MEAS_STATE"))->selectionKey(1);
  EXPECT_EQ(t.app->execResetData(), nullptr);
  for (int s = 0; s < kKvlSlots; ++s) EXPECT_EQ(t.app->cnMatValid(s), 0) << s;
  EXPECT_EQ(t.app->ecAcMatValid(), 0);
  EXPECT_EQ(t.app->getEcMeasState()->valid, 0);
  EXPECT_EQ(t.app->getFcMeasState()->valid, 0);
  EXPECT_EQ(dynamic_cast<SelPC*>(t.app->valueCellWithIdent("A_PC_MEAS_STATE"))->selectionKey(), 0);
  EXPECT_EQ(t.app->currentCavity(), 0);
}

}  // namespace kvl_phom_app_test

// The zoom microscope's calibrator on the stub application: its two layouts, the objective files
// per hardware type with the zoom files' fallback, the zoom columns' buttons and cells, calibrations
// and clearings per zoom with the choices asked, the zoom-door question, turret and zoom changes
// on the simulated VKTR board's turret with a TSX stage correcting, and reference coordinates set
// at a zoom.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/calibration/vexor_cal2.h"
#include "cal_script.h"
#include "core/errors.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/can_sim.h"
#include "instrument/frame_grabber_overlay.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "scope_fixture.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/obj_vw.h"
#include "toolkit/controls/string_layer.h"

using app::Objective;
using app::Objective2;
using namespace cal_script;
using namespace scope;

namespace {

constexpr float U = FLT_MAX;

// The zoom panel's bench: zoom objective files in the configuration directory before the
// calibrator is made (so that it builds its zoom columns), a zoom manager over the instrument
// record and the choices 2X, 0.5X and Free with 2X selected.
class ZoomBench : public ScopeBench<VexorCal2, VexorCalCntrlr2>, public ZoomScope {
 protected:
  virtual bool zoomFiles() const { return true; }
  void beforeCalibrator() override {
    bindZoom(client, {" 2X ", "0.5X", " Free "});
    if (zoomFiles()) write_files<Objective2>(cfg(), "objs6bzm", kMaster, kTurret);
  }
  void TearDown() override {
    ScopeBench::TearDown();
    freeZoom();
  }
  Objective2* lensAt(int i) { return static_cast<Objective2*>(panel->objectives()->at(i)); }
  std::string calText(int c, int r) { return panel->calCell(c, r)->str(); }
  std::string trcText(int c, int r) { return panel->trcCell(c, r)->str(); }
  // Instrument 3 of hardware type 22 on the zoom panel's default turret, position 1 in place.
  void instrument() {
    cal->instrumentIdHardwareType(3, 22);
    ASSERT_TRUE(panel->objectiveFilesFound());
    ASSERT_EQ(panel->newTurretPos(0), 0);
  }
  std::string answer(rt::Object* a) {
    std::string s = a ? static_cast<rt::CharString*>(a)->str() : "";
    if (a) a->free();
    return s;
  }
};

class PlainBench : public ZoomBench {
 protected:
  bool zoomFiles() const override { return false; }
};

TEST_F(PlainBench, WithoutZoomFilesThePanelHasTheTurretRowsAndLoadsEveryBase) {
  EXPECT_FALSE(panel->zoomPanel());
  EXPECT_STREQ(panel->titleLabel()->str(), "    Title     N.A.   Nom     Cal   TRC ");
  for (const char* b : {"Set TRC", "Clear TRC", "Clear Cal", "Auto Cal", "Fringes", "Data", "Close"})
    EXPECT_NE(panel->commandButton(b), nullptr) << b;
  EXPECT_EQ(panel->commandButton("Clear All TRC"), nullptr);
  EXPECT_EQ(panel->zoomButton(0), nullptr);
  EXPECT_EQ(panel->turretPosition(), -1) << "no objective before a position is known";
  // Every hardware type's base: missing first, then found with records of the file's kind; the
  // first save writes the instrument's own file, never for no instrument.
  const struct {
    int32_t id, type;
    const char* base;
    bool zoomRecords;
  } rows[] = {{-1, 12, "objs4b", false}, {3, 3, "objs2b", false},   {3, 5, "objs3b", false},
              {3, 11, "objs4b", false},  {3, 20, "objs5b", false},  {3, 22, "objs6bzm", true},
              {3, 31, "objs7bzm", true}, {3, 28, "objsb", false},   {3, 99, "objsb", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.base + std::string(" for type ") + std::to_string(r.type));
    std::filesystem::remove_all(cfg());
    std::filesystem::create_directory(cfg());
    cal->instrumentIdHardwareType(r.id, r.type);
    EXPECT_FALSE(panel->objectiveFilesFound());
    EXPECT_STREQ(panel->objectiveView(0)->str(), (std::string("none - (Missing file: ") + r.base + ".master)").c_str());
    EXPECT_EQ(cal->selectionSTR(), "No Objective");
    if (r.zoomRecords) write_files<Objective2>(cfg(), r.base, kMaster, kTurret);
    else write_files(cfg(), r.base, kMaster, kTurret);
    cal->instrumentIdHardwareType(r.id, r.type);
    ASSERT_TRUE(panel->objectiveFilesFound());
    EXPECT_EQ(panel->zoomObjectiveFile(), r.zoomRecords);
    EXPECT_EQ(panel->objectives()->size(), 3u);
    EXPECT_STREQ(panel->objectiveView(3)->str(), "empty");
    ASSERT_EQ(panel->newTurretPos(1), 0);
    EXPECT_EQ(cal->selectionSTR(), " 20X Mirau ");
    ASSERT_EQ(panel->magnificationSet(21), nullptr);
    const std::string own = cfg() + "/" + r.base + ".3";
    if (r.id == -1) {
      EXPECT_FALSE(std::filesystem::exists(own));
      continue;
    }
    rt::OrdCltn* back = reread(own, r.zoomRecords);
    ASSERT_NE(back, nullptr);
    rt::Object* o = back->at(1);
    EXPECT_FLOAT_EQ(r.zoomRecords ? static_cast<Objective2*>(o)->calMag2(2) : static_cast<Objective*>(o)->calMag(), 21);
    back->freeContents(), back->free();
  }
  // A zoom instrument without the zoom files works with the plain ones, and asks for no zoom.
  std::filesystem::remove_all(cfg());
  std::filesystem::create_directory(cfg());
  write_files(cfg(), "objs6b", kMaster, kTurret);
  cal->instrumentIdHardwareType(3, 22);
  ASSERT_TRUE(panel->objectiveFilesFound());
  EXPECT_FALSE(panel->zoomObjectiveFile());
  EXPECT_EQ(cal->isZoomMagRequired(), 0);
}

TEST_F(ZoomBench, TheZoomLayoutAndItsColumns) {
  ASSERT_TRUE(panel->zoomPanel());
  EXPECT_STREQ(panel->titleLabel()->str(), "    Title     N.A.   Nom   ");
  EXPECT_STREQ(panel->objectivesLabel()->str(), "        Objectives         ");
  EXPECT_STREQ(panel->zoomButton(2)->str(), " empty zoom : 3 ");
  EXPECT_STREQ(panel->calHeader(1)->str(), "  Cal  ");
  EXPECT_STREQ(panel->trcHeader(1)->str(), "  TRC  ");
  EXPECT_STREQ(panel->calCell(2, 5)->str(), " Empty ");
  EXPECT_STREQ(panel->trcCell(2, 5)->str(), " no ");
  // The columns 160 pixels apart; the commands one column beside the third, in order.
  for (int c = 1; c < 3; ++c)
    EXPECT_EQ(panel->zoomButton(c)->outsideLeft() - panel->zoomButton(c - 1)->outsideLeft(), 160);
  int16_t y = panel->objectivesLabel()->outsideTop();
  for (const char* b : {"Set TRC", "Clear TRC", "Clear Cal", "Auto Cal", "Fringes", "Data", "Close"}) {
    Button* button = panel->commandButton(b);
    EXPECT_EQ(button->outsideTop(), y) << b;
    EXPECT_EQ(button->outsideLeft(), panel->zoomButton(2)->outsideLeft() + 150 + 4) << b;
    y = int16_t(button->outsideTop() + button->outsideHeight() + 5);
  }

  instrument();
  EXPECT_EQ(cal->isZoomMagRequired(), 1);
  // Objective 1 calibrated provisionally at 2X (-5.25), with coordinates at 2X only.
  lensAt(0)->setImgZoomMagResetCalResetTrc(2, true, true)->calMag2(2, -5.25f);
  const float at2[6] = {1, 2, 0.5f, U, U, U};
  lensAt(0)->refCoords2(2, at2);
  panel->updateZoomDependencies(1, 1);
  EXPECT_STREQ(panel->zoomButton(0)->str(), " 2X  zoom ");
  EXPECT_STREQ(panel->zoomButton(1)->str(), "0.5X zoom ");
  EXPECT_STREQ(panel->zoomButton(2)->str(), " Free  zoom ");
  // Cells worked by hand: the calibration times the column's zoom, else the nominal times it.
  const struct {
    int c, r;
    const char *cal, *trc;
  } cells[] = {{0, 0, "*10.50X", "yes"}, {1, 0, "  5.00X", "no"}, {2, 0, " - ", " - "},
               {0, 1, " 40.00X", "no"},  {1, 1, " 10.00X", "no"}, {0, 2, " - ", " - "}, {0, 4, " - ", " - "}};
  for (const auto& k : cells) {
    EXPECT_EQ(calText(k.c, k.r), k.cal) << k.c << "," << k.r;
    EXPECT_EQ(trcText(k.c, k.r), k.trc) << k.c << "," << k.r;
  }
  // The buttons by the number of choices and the zoom changer's kind.
  const struct {
    std::vector<std::string> choices;
    int kind;
    double nominal;
    const char* text[3];
    bool enabled[3];
  } buttons[] = {
      {{"1X", "2X", "4X", "8X"}, 2, 2, {" zoom n/a ", " zoom n/a ", " zoom n/a "}, {false, false, false}},
      {{" 2X ", "0.5X"}, 2, 2, {" 2X  zoom ", "0.5X zoom ", " zoom n/a "}, {true, true, false}},
      {{" 2X ", "0.5X"}, 1, 0, {" empty zoom ", " empty zoom ", " zoom n/a "}, {true, true, false}},
      {{}, 2, 2, {" zoom n/a ", " zoom n/a ", " zoom n/a "}, {false, false, false}},
      {{" 2X ", "0.5X", " Free "}, 0, 0, {" 2X  zoom ", "0.5X zoom ", " Free  zoom "}, {true, true, true}},
      {{" 2X "}, 2, 2, {" 2X  zoom ", " zoom n/a ", " zoom n/a "}, {true, false, false}},
      {{" 2X ", "0.5X"}, 1, 2, {" 2X  zoom ", "0.5X zoom ", " zoom n/a "}, {true, true, false}},
      {{" 2X ", "0.5X"}, 0, 2, {" zoom n/a ", " zoom n/a ", " zoom n/a "}, {true, true, false}},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.choices.size());
    choices->choices = b.choices;
    si.zoom = b.kind;
    mgr->nominal = b.nominal;
    panel->updateZoomDependencies(1, 1);
    for (int c = 0; c < 3; ++c) {
      EXPECT_STREQ(panel->zoomButton(c)->str(), b.text[c]) << c;
      EXPECT_EQ(panel->zoomButton(c)->activated() != 0, b.enabled[c]) << c;
    }
  }
  // The pushed-in button follows the selection; an index beyond the columns pushes none in.
  choices->choices = {" 2X ", "0.5X", " Free "};
  si.zoom = 2;
  for (int i : {1, 3}) {
    choices->index = i;
    panel->setCurZoomButton();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(panel->zoomButton(c)->pushedIn() != 0, c == i) << i << " " << c;
  }
}

// The zoom panel's sizes and the first turret row's place; which instruments use the zoom files;
// the magnification from a calibration of either sign or, without one, the nominal; the zoom the
// panel works at when the zoom manager has no instrument record.
TEST_F(ZoomBench, SizesZoomInstrumentsAndTheMagnificationAtTheZoom) {
  ASSERT_TRUE(panel->zoomPanel());
  EXPECT_EQ(panel->turretButton(0)->outsideTop(),
            panel->outsideTop() + panel->titleLabel()->outsideHeight() + panel->objectivesLabel()->outsideHeight() + 10);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(panel->calHeader(c)->outsideWidth(), 73);
    EXPECT_EQ(panel->calHeader(c)->outsideHeight(), 22);
    EXPECT_EQ(panel->trcHeader(c)->outsideWidth(), 73);
    EXPECT_EQ(panel->trcHeader(c)->outsideHeight(), 22);
    EXPECT_EQ(panel->calCell(c, 5)->outsideWidth(), 75);
    EXPECT_EQ(panel->calCell(c, 5)->outsideHeight(), 28);
    EXPECT_EQ(panel->trcCell(c, 0)->outsideWidth(), 75);
    EXPECT_EQ(panel->trcCell(c, 0)->outsideHeight(), 28);
  }
  for (const char* b : {"Set TRC", "Close"}) {
    EXPECT_EQ(panel->commandButton(b)->outsideWidth(), 140) << b;
    EXPECT_EQ(panel->commandButton(b)->outsideHeight(), 24) << b;
  }

  instrument();
  // Board 8 is the CAN board; system types 22 and 31 always have a zoom, 11 and 13 with a zoom
  // changer of kind 1 or 2. Type 31 looks for its own zoom files.
  const struct {
    int type, board, zoom;
    bool ownFiles;  // objs7bzm written
    int32_t want;
  } kinds[] = {{22, 8, 2, false, 1}, {22, 0, 0, false, 1}, {31, 0, 0, false, 0}, {31, 0, 0, true, 1},
               {11, 8, 1, false, 1}, {11, 8, 2, false, 1},  {11, 8, 3, false, 0},  {11, 8, 0, false, 0},
               {13, 8, 2, false, 1}, {12, 8, 2, false, 0},  {11, 7, 2, false, 0},  {20, 8, 2, false, 0}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(std::to_string(k.type) + "/" + std::to_string(k.board) + "/" + std::to_string(k.zoom));
    if (k.ownFiles) write_files<Objective2>(cfg(), "objs7bzm", kMaster, kTurret);
    si.system_type = k.type, si.board_type = k.board, si.zoom = k.zoom;
    EXPECT_EQ(panel->zoomMagRequired(), k.want);
    std::filesystem::remove(cfg() + "/objs7bzm.master");
  }
  si.system_type = 22, si.board_type = 8, si.zoom = 2;

  // The data taken at zoom 2 with objective 1 (nominal 10): |calibration at 2X| times 2, else the
  // nominal times 2; the resolution is the 0.01 mm camera pixel over that.
  ASSERT_EQ(cal->getPhaseData(), 1);
  client->zoom = 2;
  cal->newContext();
  for (const auto& [stored, mag] : {std::pair{-10.5f, 21.0f}, {10.5f, 21.0f}, {0.0f, 20.0f}}) {
    lensAt(0)->setImgZoomMagResetCalResetTrc(2, true, false)->calMag2(2, stored);
    EXPECT_FLOAT_EQ(cal->magnification(), mag) << stored;
    EXPECT_FLOAT_EQ(cal->resolution(), 0.01f / mag) << stored;
  }
  // Without an instrument record behind the zoom manager the zoom is the one the reference
  // coordinates were last applied at.
  turret_reference().zoomMag = 0.5f;
  hw->si = nullptr;
  EXPECT_FLOAT_EQ(panel->getZoomMgrNomZoomMag(), 0.5f);
  hw->si = &si;
  EXPECT_FLOAT_EQ(panel->getZoomMgrNomZoomMag(), 2.0f);
  reset_turret_reference();
}

TEST_F(ZoomBench, CalibrationsAreStoredAtTheZoom) {
  constexpr const char* kOutOfRange =
      " Cannot calibrate. \n Magnification %g is out of range [%g,%g] (%g%% of nominal %g). ";
  instrument();
  ASSERT_EQ(cal->getPhaseData(), 1);
  const std::string own = cfg() + "/objs6bzm.3";
  const struct {
    double zoom;  // the data's
    float m;
    float stored;  // at the 2X slot afterwards
    const char* refusal;
    bool saved;
  } rows[] = {{2, 21, 10.5f, nullptr, true}, {2, 31, 10.5f, kOutOfRange, false}, {0, 25, -25, nullptr, false},
              {2, 0, 0, nullptr, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.m);
    std::filesystem::remove(own);
    client->zoom = r.zoom;
    cal->newContext();
    char want[256] = "";
    if (r.refusal) std::snprintf(want, sizeof want, r.refusal, 15.5, 5.0, 15.0, 50.0, 20.0);
    EXPECT_EQ(answer(panel->magnificationSet(r.m)), want);
    EXPECT_FLOAT_EQ(lensAt(0)->calMag2(2), r.stored);
    EXPECT_EQ(lensAt(0)->calMag2(0.5f), 0.0f) << "another zoom keeps its own";
    EXPECT_EQ(std::filesystem::exists(own), r.saved);
    if (r.m == 21) {
      EXPECT_EQ(calText(0, 0), " 21.00X ");
      EXPECT_FLOAT_EQ(cal->magnification(), 21);
      EXPECT_FLOAT_EQ(cal->resolution(), 0.01f / 21);
      rt::OrdCltn* back = reread(own, true);
      ASSERT_NE(back, nullptr);
      EXPECT_FLOAT_EQ(static_cast<Objective2*>(back->at(0))->calMag2(2), 10.5f);
      back->freeContents(), back->free();
    }
  }
  EXPECT_EQ(answer(panel->resolutionSet(2000)), " Resolution 2000 millimeters is unreasonable. ");
  // An empty zoom cannot be calibrated.
  ASSERT_EQ(cal->getPhaseData(), 1);
  mgr->nominal = 0;
  script.numbers = {{10, false}};
  EXPECT_EQ(panel->getCalibration(), 0);
  EXPECT_EQ(lastError(), " Cannot calibrate objective with an empty zoom. ");
}

TEST_F(ZoomBench, ClearingAsksHowMuchAndClearsThatAtTheZoom) {
  instrument();
  // Each objective calibrated and with coordinates at both zooms.
  const auto fill = [&] {
    for (int i = 0; i < 2; ++i)
      for (float z : {2.0f, 0.5f}) {
        const float c[6] = {1.0f + i, 2, 0.5f, U, U, U};
        lensAt(i)->setImgZoomMagResetCalResetTrc(z, true, true)->calMag2(z, 10.0f * (i + 1));
        lensAt(i)->refCoords2(z, c);
      }
  };
  const std::string own = cfg() + "/objs6bzm.3";
  // What stays after each answer: objective 1 at 2X, 2 at 2X, 1 at 0.5X.
  const struct {
    int32_t choice;
    bool kept[3];
  } rows[] = {{0, {true, true, true}}, {1, {false, true, true}}, {2, {false, false, true}}, {3, {false, false, false}}};
  for (int kind : {1, 2}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(std::to_string(kind) + " answered " + std::to_string(r.choice));
      fill();
      panel->updateZoomDependentsText(nullptr);
      script.choices = {r.choice};
      script.asked.clear();
      if (kind == 1) panel->clrTurretRefCoords();
      else panel->clrCalibration();
      ASSERT_EQ(script.asked.size(), 1u);
      EXPECT_EQ(script.asked[0].kind, kind);
      EXPECT_EQ(script.asked[0].nomMag, 10.0f);
      EXPECT_EQ(script.asked[0].zoomMag, 2.0f);
      const auto has = [&](Objective2* o, float z) {
        return kind == 1 ? o->refCoords2(z)[0] != U : o->calMag2(z) != 0;
      };
      EXPECT_EQ(has(lensAt(0), 2), r.kept[0]);
      EXPECT_EQ(has(lensAt(1), 2), r.kept[1]);
      EXPECT_EQ(has(lensAt(0), 0.5f), r.kept[2]);
      EXPECT_EQ(kind == 1 ? trcText(0, 0) : calText(0, 0), r.kept[0] ? (kind == 1 ? "yes" : " 20.00X ") : (kind == 1 ? "no" : " 20.00X"));
      if (r.choice == 0) continue;
      // What the panel holds is what the instrument's file holds.
      rt::OrdCltn* back = reread(own, true);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(has(static_cast<Objective2*>(back->at(1)), 2), r.kept[1]);
      EXPECT_EQ(has(static_cast<Objective2*>(back->at(0)), 0.5f), r.kept[2]);
      back->freeContents(), back->free();
    }
  }
  // Refused before asking: an empty position, an empty zoom.
  script.asked.clear();
  ASSERT_EQ(panel->newTurretPos(2), 0);
  panel->clrCalibration();
  EXPECT_EQ(lastError(), " Cannot clear calibration. \n No objective in current turret position. ");
  ASSERT_EQ(panel->newTurretPos(0), 0);
  mgr->nominal = 0;
  panel->clrTurretRefCoords();
  EXPECT_EQ(lastError(), " Cannot clear turret reference coordinates. \n No zoom tube is available. ");
  // The zoom door: nothing asked at an empty zoom; "both" clears the zoom's column of each.
  cal->promptZoomDoorOpenedUpdateDialog();
  EXPECT_TRUE(script.asked.empty());
  mgr->nominal = 2;
  fill();
  script.choices = {3};
  cal->promptZoomDoorOpenedUpdateDialog();
  ASSERT_EQ(script.asked.size(), 1u);
  EXPECT_EQ(script.asked[0].kind, 3);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(lensAt(i)->calMag2(2), 0.0f);
    EXPECT_EQ(lensAt(i)->refCoords2(2)[0], U);
    EXPECT_NE(lensAt(i)->calMag2(0.5f), 0.0f);
  }
  // Clearing what a zoom-door event made obsolete takes every reference coordinate without a
  // question and leaves the calibrations.
  fill();
  script.asked.clear();
  cal->clrObsoleteItems();
  EXPECT_TRUE(script.asked.empty());
  for (int i = 0; i < 2; ++i) {
    for (const float z : {2.0f, 0.5f}) EXPECT_EQ(lensAt(i)->refCoords2(z)[0], U) << i << " at " << z;
    EXPECT_NE(lensAt(i)->calMag2(2), 0.0f);
  }
}

// ---- the turret and the zoom on the simulated board and stage

class ZoomRigBench : public ZoomBench {
 protected:
  void beforeCalibrator() override {
    ZoomBench::beforeCalibrator();
    rig = std::make_unique<TurretRig>();
    // The calibrator's instrument is the zoom profiler; the turret that turns is the board's.
    rig->si->nomMags[0] = 2, rig->si->nomMags[1] = 0.5;
    rig->si->zoom = 2;
    hw->si = rig->si;
    client->si = rig->si;
  }
  void TearDown() override {
    ZoomBench::TearDown();
    rig.reset();
  }
  void at(Objective2* o, float z, float x, float y, float zz) {
    const float c[6] = {x, y, zz, U, U, U};
    o->setImgZoomMagResetCalResetTrc(z, false, true)->refCoords2(z, c);
  }
  std::unique_ptr<TurretRig> rig;
};

TEST_F(ZoomRigBench, TurretAndZoomChangesCorrectTheStage) {
  cal->instrumentIdHardwareType(3, 22);
  ASSERT_EQ(panel->turretPosition(), 0) << "the turret's own position";
  const int outOfRange = 1131, motionError = 1132;
  const struct {
    const char* what;
    float x2;
    int to;
    int answer;
    double dx, dy, dz;
    int turret;
    bool failMove;
    bool abort;  // a user abort pending
  } rows[] = {
      {"1 to 2", 1.02f, 1, 0, 0.02, 0.01, 0.01, 2, false, false},
      {"2 back to 1", 1.02f, 0, 0, -0.02, -0.01, -0.01, 1, false, false},
      {"1.27 mm apart: refused before the turret turns", 1.05f, 1, outOfRange, 0, 0, 0, 1, false, false},
      {"2 without coordinates", U, 1, 0, 0, 0, 0, 2, false, false},
      {"back with inherited coordinates", U, 0, 0, 0, 0, 0, 1, false, false},
      {"a stage that cannot follow: the turret turns back", 1.02f, 1, motionError, 0, 0, 0, 1, true, false},
      {"an abort pending: the turret turns, the stage stays", 1.02f, 1, 0, 0, 0, 0, 2, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    at(lensAt(0), 2, 1.0f, 2.0f, 0.5f);
    if (r.x2 == U) lensAt(1)->resetAllRefCoords();
    else at(lensAt(1), 2, r.x2, 2.01f, 0.51f);
    rig->at(0.3, -0.2, 0.1);
    if (r.failMove) rig->sim.control("limit_hi", 0, 0.3 * 100000 + 10);
    const int from = panel->turretPosition();
    script.errors.clear();
    userAbortFlag = r.abort ? 1 : 0;
    EXPECT_EQ(panel->newTurretPos(r.to), r.answer);
    userAbortFlag = 0;
    if (r.failMove) rig->sim.control("limit_hi", 0, 1e9);
    EXPECT_NEAR(rig->x() - 0.3, r.dx, 2e-5);
    EXPECT_NEAR(rig->y() + 0.2, r.dy, 2e-5);
    EXPECT_NEAR(rig->z() - 0.1, r.dz, 2e-5);
    EXPECT_EQ(rig->turret(), r.turret);
    EXPECT_EQ(panel->turretPosition(), r.answer ? from : r.to);
    EXPECT_EQ(cal->selectionSTR(), std::string(r.turret == 1 ? " 10X Mirau " : " 20X Mirau ")) << "the one in place";
    if (r.answer == outOfRange) {
      EXPECT_EQ(lastError(), " A turret reference coordinate is out of range. ");
    }
  }
  // A zoom change: objective 1's coordinates at 0.5X lie 0.01 in beyond those at 2X.
  at(lensAt(0), 2, 1.0f, 2.0f, 0.5f);
  at(lensAt(0), 0.5f, 1.01f, 2.0f, 0.5f);
  ASSERT_EQ(panel->newTurretPos(0), 0);
  rig->at(0.3, -0.2, 0.1);
  mgr->nominal = 0.5;
  choices->index = 1;
  cal->updateZoomDependants();
  EXPECT_NEAR(rig->x() - 0.3, 0.01, 2e-5);
  EXPECT_FLOAT_EQ(turret_reference().zoomMag, 0.5f);
  EXPECT_NEAR(turret_reference().coords[SC_X], 1.01, 1e-6);
  EXPECT_NE(panel->zoomButton(1)->pushedIn(), 0);
  // A zoom button while the changer's door is open, or closed while the zoom still homes, is
  // undone and reported; once the homing has ended, the button moves a motorised zoom to its
  // column's choice. The door's state comes from the changer's status messages as they arrive.
  rig->si->zoom = 2;
  mgr->binding = 1;
  can_brmtr_reset_decoder();
  const struct {
    const char* what;
    uint8_t status;  // the changer's status byte: 0x08 door open, 0x20 homing
    bool held;
  } doors[] = {
      {"door open", 0x08, true},
      {"door closed, the zoom homing", 0x20, true},
      {"homing ended", 0x00, false},
  };
  for (const auto& d : doors) {
    SCOPED_TRACE(d.what);
    canPdoMsg door{};
    door.cobId = 5 << 7 | 63, door.data[0] = d.status;
    int32_t codes[4];
    can_decode_brmtr_pdo(rig->si, &door, codes, 4);
    client->error = 0;
    panel->userPushed(panel->zoomButton(0));
    if (d.held) {
      EXPECT_EQ(client->error, 1208);
      EXPECT_EQ(mgr->moves, 0);
      EXPECT_EQ(client->zoomNotices, 0);
      EXPECT_EQ(choices->index, 1);
      EXPECT_NE(panel->zoomButton(1)->pushedIn(), 0) << "the selection's button again";
      EXPECT_EQ(panel->zoomButton(0)->pushedIn(), 0);
    } else {
      EXPECT_EQ(client->error, 0);
      EXPECT_EQ(mgr->moves, 1);
      EXPECT_EQ(client->zoomNotices, 1);
      EXPECT_EQ(choices->index, 0);
    }
  }
  can_brmtr_reset_decoder();

  // An encoded turret follows its events only.
  rig->si->turret = 2;
  rig->si->turretPos = 1;
  cal->instrumentIdHardwareType(3, 22);
  rig->at(0.3, -0.2, 0.1);
  panel->userPushed(panel->turretButton(1));
  EXPECT_EQ(panel->turretPosition(), 0);
  EXPECT_EQ(cal->newTurretPos(1), 0);
  EXPECT_EQ(panel->turretPosition(), 1);
  EXPECT_EQ(rig->si->turretPos, 2);
  EXPECT_EQ(rig->turret(), 1) << "nothing turns it";
  EXPECT_NEAR(rig->x(), 0.3, 2e-5);
}

// The CAN profiler's turret (the dual brush motor node) turns first; when the stage cannot follow
// it turns back, and a turret still moving turns nothing and moves no stage.
TEST_F(ZoomRigBench, TheCanProfilersTurretTurnsFirst) {
  SimCan can;
  ASSERT_NE(can.handle, nullptr);
  can.set_node(63, 1, 0);
  can.set<uint32_t>(63, 0x1018, 2, 0x267215D5);
  can.set<uint8_t>(63, 0x2001, 0, 0xC0);
  can.set<uint8_t>(63, 0x2002, 0, 1);
  ASSERT_TRUE(can.connect());
  // The stage settles on the board's clock, which the board's own waits advance.
  inst_sleep_ms = can.saved_sleep;
  rig->si->board_type = 8, rig->si->system_type = 22;
  cal->instrumentIdHardwareType(3, 22);
  ASSERT_EQ(panel->turretPosition(), 0);
  at(lensAt(0), 2, 1.0f, 2.0f, 0.5f);
  at(lensAt(1), 2, 1.02f, 2.01f, 0.51f);
  // The positions written to the turret, in order.
  const auto written = [&] {
    std::vector<int> w;
    std::string log = can.log();
    for (size_t at = log.find("sdo 63 2000/0"); at != std::string::npos; at = log.find("sdo 63 2000/0", at + 1))
      w.push_back(std::atoi(log.c_str() + log.find("= ", at) + 2));
    return w;
  };
  const struct {
    const char* what;
    int to;
    bool failMove, moving;
    int answer;
    std::vector<int> turns;
    double dx;
    int position;  // the panel's afterwards
  } rows[] = {
      {"1 to 2", 1, false, false, 0, {2}, 0.02, 1},
      {"2 back to 1", 0, false, false, 0, {1}, -0.02, 0},
      {"the stage cannot follow", 1, true, false, 1132, {2, 1}, 0, 0},
      {"the turret still moving", 1, false, true, errorNumToMessage(ERR_TURRET_IS_MOVING), {}, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    rig->at(0.3, -0.2, 0.1);
    if (r.failMove) rig->sim.control("limit_hi", 0, 0.3 * 100000 + 10);
    if (r.moving) can.set<uint8_t>(63, 0x2001, 0, 0xD0);
    can.clear_log();
    EXPECT_EQ(panel->newTurretPos(r.to), r.answer);
    rig->sim.control("limit_hi", 0, 1e9);
    can.set<uint8_t>(63, 0x2001, 0, 0xC0);
    EXPECT_EQ(written(), r.turns);
    EXPECT_NEAR(rig->x() - 0.3, r.dx, 2e-5);
    EXPECT_EQ(panel->turretPosition(), r.position);
    EXPECT_EQ(le(can.object(63, 0x2002, 0)), uint32_t(r.position + 1)) << "the objective named is the one in place";
  }
  rig->si->board_type = 1, rig->si->system_type = 12;
}

TEST_F(ZoomRigBench, SettingReferenceCoordinatesAtTheZoom) {
  const std::string refuse = " Cannot set turret reference coordinates. \n";
  panel->setTurretRefCoords();
  EXPECT_EQ(lastError(), refuse + " There is no active instrument or it is \n incompatible with this application. ");
  cal->instrumentIdHardwareType(3, 22);
  const struct {
    const char* what;
    std::function<void()> knob, undo;
    std::string reason;
  } refusals[] = {
      {"an empty zoom", [&] { mgr->nominal = 0; }, [&] { mgr->nominal = 2; },
       " Cannot set turret reference coordinates with an empty zoom. "},
      {"no motion controller", [&] { rig->si->motionCtrlInfo = nullptr; },
       [&] { rig->si->motionCtrlInfo = rig->tsx->mc(); }, refuse + " There is no active motion controller. "},
      {"a stage not homed", [&] { rig->sim.control("homed", 1, 0); }, [&] { rig->sim.control("homed", 1, 1); },
       " The stage has not been homed. "},
      {"an encoded turret", [&] { rig->si->turret = 2; }, [&] { rig->si->turret = 1; },
       refuse + " A motorized turret is required. "},
      {"an empty position", [&] { ASSERT_EQ(panel->newTurretPos(2), 0); }, [&] { ASSERT_EQ(panel->newTurretPos(0), 0); },
       refuse + " No objective in current turret position. "},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    r.knob();
    script.questions.clear();
    panel->setTurretRefCoords();
    EXPECT_EQ(lastError(), r.reason);
    EXPECT_TRUE(script.questions.empty());
    r.undo();
  }
  // Objective 2 has coordinates at 0.5X; the stage 1.5 mm beyond them in X is refused by 0.5 mm,
  // naming that zoom.
  at(lensAt(1), 0.5f, 1.0f, 2.0f, 0.5f);
  rig->at(1.0591, 2.0, 0.5);
  script.answers = {true};
  panel->setTurretRefCoords();
  EXPECT_EQ(script.questions.back(), " Do you want to set turret reference coordinates \n for the current objective and zoom ? ");
  const double excess = std::fabs(1.0 - double(1.0591f)) - double(turret_reference().tolerance[SC_X]);
  char want[256];
  std::snprintf(want, sizeof want, " Out of range with objective 2, 0.500X Zoom, X Axis \n by %f mm ( %f inches ).",
                double(float(excess)) * 25.4, double(float(excess)));
  EXPECT_EQ(lastError(), refuse + want);
  EXPECT_EQ(lensAt(0)->refCoords2(2)[0], U);
  // A pitch 0.7 degree off objective 2's: by 0.2 degree, in the angle form.
  const float pitched[6] = {U, U, U, 0.7f, U, U};
  lensAt(1)->refCoords2(0.5f, pitched);
  script.answers = {true};
  panel->setTurretRefCoords();
  std::snprintf(want, sizeof want, " Out of Range with objective 2, 0.500X Zoom, P Axis \n by %f deg. ",
                double(float(std::fabs(double(0.7f) - rig->pitch()) - 0.5)));
  EXPECT_EQ(lastError(), refuse + want);
  EXPECT_NEAR(std::fabs(double(0.7f) - rig->pitch()) - 0.5, 0.2, 1e-3);
  at(lensAt(1), 0.5f, 1.0f, 2.0f, 0.5f);
  // Within range: stored at 2X only, shown, written and the reference.
  rig->at(1.01, 2.0, 0.5);
  script.answers = {true};
  script.errors.clear();
  rig->si->displayType = 0, rig->si->acqWidth = 640, rig->si->acqHeight = 480;
  fg_take_commands();
  panel->setTurretRefCoords();
  // The cross the user centres the feature under: a point at the live picture's centre and four
  // arms from 0.15 to 0.5 of a quarter of its smaller side.
  const double cx = 640 / 2.0, cy = 480 / 2.0, arm = 480 / 4.0;
  const std::vector<fgGraphicsCommand> drawn = fg_take_commands();
  ASSERT_EQ(drawn.size(), 5u);
  const auto field = [&](int i, int at) { return fg_command_field(drawn[size_t(i)], at); };
  EXPECT_EQ(field(0, 4), int(cx));
  EXPECT_EQ(field(0, 8), int(cy));
  EXPECT_EQ(field(1, 4), int(cx - 0.5 * arm));
  EXPECT_EQ(field(1, 12), int(cx - 0.15 * arm));
  EXPECT_EQ(field(4, 16), int(cy + 0.15 * arm));
  EXPECT_TRUE(script.errors.empty()) << lastError();
  EXPECT_NEAR(lensAt(0)->refCoords2(2)[0], 1.01, 1e-5);
  EXPECT_EQ(lensAt(0)->refCoords2(0.5f)[0], U);
  EXPECT_EQ(trcText(0, 0), "yes");
  EXPECT_EQ(trcText(1, 0), "no");
  EXPECT_NEAR(turret_reference().coords[SC_X], 1.01, 1e-5);
  EXPECT_EQ(client->monitorResets, 3) << "the cross is removed after each";
  rt::OrdCltn* back = reread(cfg() + "/objs6bzm.3", true);
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(static_cast<Objective2*>(back->at(0))->refCoords2(2)[0], 1.01, 1e-5);
  back->freeContents(), back->free();
}

}  // namespace

// The lateral calibrator of the turret microscopes: a panel listing the objective of each turret
// position (at most six) with its calibration and turret reference coordinates, following and
// turning the turret, calibrating the objective in place by a drawn line, a typed magnification or
// a dot-grid target, and keeping it all in the instrument's objective file.
//
// Turret reference coordinates are the stage position at which the user put one feature under the
// video monitor's centre with an objective; a turret change on a motorised turret with a motion
// controller first moves the stage by the difference of the two objectives' coordinates so that
// the feature stays in view. The tolerance and the coordinates last used are shared by every panel
// of the process.
#pragma once
#include <cstdint>
#include <string>

#include "app/calibration/interf_cal.h"
#include "app/calibration/objective.h"
#include "app/calibration/objective_files.h"
#include "instrument/motion/stage_coords.h"
#include "model/startup/startup_options.h"

class Button;
class ObjVw;
class StringLayer;
struct sysInfo;
struct StageAxisInfo;
struct mcInfo;
namespace rt {
class OrdCltn;
class Set;
}  // namespace rt

class VexorCal;

// What the turret panels ask of the user beyond the calibration prompts: a yes/no question
// (warning: the warning form of the box). Replaceable for scripted runs; null: the toolkit's.
// The zoom microscope's choices: what to clear (kind 1 reference coordinates, 2 calibrations) of
// the objective nomMag at zoom zoomMag, and what after the zoom door was opened; each answers
// 0 (nothing), 1, 2 or 3. Null members: the toolkit's dialogs.
struct TurretPrompts {
  bool (*decide)(const char* question, bool warning);
  int32_t (*clearChoice)(rt::Object* app, int kind, float nomMag, float zoomMag) = nullptr;
  int32_t (*doorChoice)(rt::Object* app, float zoomMag) = nullptr;
};
const TurretPrompts& turret_prompts();
TurretPrompts set_turret_prompts(const TurretPrompts* prompts);

// Shared by every turret panel: the largest allowed offset per axis between two objectives'
// reference coordinates (X, Y 1 mm, Z 2 mm in inches, P, R 0.5 degree) and the coordinates last
// in use on the stage.
struct TurretReference {
  StageCoords tolerance;
  StageCoords coords;
  float zoomMag;  // the zoom the coordinates apply at; FLT_MAX for none
};
TurretReference& turret_reference();
// Back to the values at start (tests run many panels in one process).
void reset_turret_reference();

// A calibrated magnification x judged against the nominal n. With the data's image zoom z (not 0)
// the objective's own y = x / z must lie within n(1 +- tolerance), and a refusal names the nominal
// as the panel shows it at its zoom (shownZoom; 1 on a panel without zoom columns). Without a zoom,
// x within [0.1n, 3n] is kept as -x, a provisional calibration. Answers the refusal's text, or an
// empty text with *stored set to the value to keep.
std::string judge_calibrated_mag(float x, float n, float z, float tolerance, float shownZoom, float* stored);

// The stage offset that keeps a feature in view when the objective with the six reference
// coordinates `from` gives way to the one with `to`. A side without X set stands on the coordinates
// last in use (ref.coords), which first take the leaving side's set axes when the coming side has
// none, so that a change to or from an objective without coordinates moves nothing. Axes set on
// both sides get offset = to - from. Answers 1131 when one exceeds ref.tolerance; else 0, with
// `used` the coming side's coordinates as compared and *anyAxis whether an axis was formed.
int turret_offset(const float* from, const float* to, TurretReference& ref, StageCoords offset, float* used,
                  bool* anyAxis);

// A stage correction on a turret change, in the order a panel needs its steps: the stage bound to
// the motion controller with its position read (an error number: without it nothing can be
// corrected), moved by an offset on its known axes and waited for (a move that fails is undone and
// answers its error number), and sent back to where it was.
int turret_stage_read(StageAxisInfo* stage, mcInfo* mc, StageCoords start);
int turret_stage_move(StageAxisInfo* stage, const StageCoords start, const StageCoords offset);
void turret_stage_back(StageAxisInfo* stage, const StageCoords start);

// Either objective record (a plain one or one with per-zoom slots) through the operations both
// answer alike.
template <class F>
decltype(auto) with_objective(rt::Object* o, F&& f) {
  if (o->isMemberOf(app::Objective2::staticClass())) return f(static_cast<app::Objective2*>(o));
  return f(static_cast<app::Objective*>(o));
}

// The first axis on which the stage position s lies beyond the tolerance from another objective's
// coordinates `other` (its axes not set are not compared): the reason " Out of range with
// objective k, ..." with the excess in the axis's units, naming the zoom (zoom not null) the
// coordinates belong to; empty when all are within.
std::string turret_excess_reason(const float* other, const StageCoords s, const StageCoords tolerance, int k,
                                 const float* zoom);

class VexorCalCntrlr : public InterfCalCntrlr {
  TS_OBJECT(VexorCalCntrlr)
 public:
  static constexpr int kPositions = 6;
  VexorCalCntrlr() = default;
  explicit VexorCalCntrlr(rt::ArchiveInit a) : InterfCalCntrlr(a) {}

  static VexorCalCntrlr* newFrom(const rt::Class* cls, InterfVw* view);
  VexorCalCntrlr* masterModel(rt::Object* app);
  rt::Object* masterModel() const { return masterModel_; }

  // Objective files.
  virtual VexorCalCntrlr* loadObjectives();
  // Writes the turret to the instrument's file; nothing without an instrument.
  VexorCalCntrlr* storeObjectives();
  virtual int32_t zoomMagRequired() { return 0; }

  // The contract, from the objective in place.
  app::Objective* currentSelection();
  float nominalMag() override;
  float magnification() override;
  float resolution() override;
  float obliquity() override;
  std::string selectionSTR() override;
  int32_t userRequest() override;

  // Calibration.
  rt::Object* magnificationSet(float m) override;
  rt::Object* resolutionSet(float r) override;
  int32_t doCalibration() override;
  int32_t getCalibration() override;
  VexorCalCntrlr* doAutoCal();

  // Turret.
  InterfCalCntrlr* nextSelection() override { return changeTurretPos(0, true); }
  InterfCalCntrlr* previousSelection() override { return changeTurretPos(1, true); }
  VexorCalCntrlr* changeTurretPos(int32_t direction, bool skipEmpty);
  VexorCalCntrlr* selectTurretPos();
  VexorCalCntrlr* selectSysObjSTR(const char* label);
  // The objective at position a (0-based) put in place; the answer is a message number, 0 for
  // success.
  virtual int32_t newTurretPos(int32_t a);
  VexorCalCntrlr* setNoObjectiveTurretPosition();

  // Turret reference coordinates.
  VexorCalCntrlr* setTurretRefCoords();
  virtual VexorCalCntrlr* clrAllTurretRefCoords();
  virtual VexorCalCntrlr* clrCurTurretRefCoords();

  // The objective of a turret position changed through the master list.
  VexorCalCntrlr* changeObjVwUp() { return changeObjVw(0); }
  VexorCalCntrlr* changeObjVwDown() { return changeObjVw(1); }
  VexorCalCntrlr* changeObjVw(int32_t backward);
  VexorCalCntrlr* ignore() { return this; }
  InterfVwCntrlr* userPushed(rt::Object* button) override;

  // What the tests and the window read.
  int32_t turretPosition() const { return turretPosition_; }
  rt::OrdCltn* objectives() const { return objectives_; }
  rt::Set* masterObjectives() const { return masterObjectives_; }
  bool objectiveFilesFound() const { return objectiveFilesFound_; }
  const std::string& objectiveFilePath() const { return places_.turretStore; }
  const std::string& fileName() const { return fileName_; }
  ObjVw* objectiveView(int i) const { return i >= 0 && i < kPositions ? views_[i] : nullptr; }
  Button* turretButton(int i) const { return i >= 0 && i < kPositions ? turretButtons_[i] : nullptr; }
  Button* currentTurretButton() const { return currentTurretButton_; }
  virtual Button* commandButton(const char* text) const;
  StringLayer* titleLabel() const { return titleLabel_; }
  ObjVw* editedObjectiveView() const { return edited_; }
  VexorCalCntrlr* editedObjectiveView(ObjVw* v) {
    edited_ = v;
    return this;
  }
  void terminate() override;

 protected:
  const char* selectionRefusal() override;

  rt::Object* appCall(rt::Sel s) const;
  VexorCal* vexorCal() const;
  sysInfo* appSysInfo() const;
  int32_t objectiveCount() const;
  // The record at turret position i (either kind), or null beyond the objectives.
  rt::Object* recordAt(int32_t i) const;
  // The same when it is a plain objective record, else null.
  app::Objective* objectiveAt(int32_t i) const;
  // The record in place, or the null objective.
  rt::Object* selection() const;
  // The plain layout: the turret column, the rows, a column of Set TRC, the two buttons given and
  // Auto Cal, and one of Fringes, Data and Close; turret position `position` before any load.
  VexorCalCntrlr* layOut(Button* second, rt::Sel secondAction, Button* third, rt::Sel thirdAction, int32_t position);
  // The steps both layouts share: the panel's state before any load, a control made the panel's,
  // the turret buttons in a column from y, the rows beside them as wide as the title, a column of
  // commands from (x, y) of the height given (at least 38 with the touch-screen option), and the
  // panel's extent with Fringes pushed in.
  struct CommandRow {
    Button* button;
    rt::Sel action;
    int32_t group;
  };
  static int16_t rightOf(LayerMedium* l);
  static int16_t bottomOf(LayerMedium* l);
  static int16_t rowHeight() { return startupSettings.touchScreen ? 38 : 24; }
  void startLayout(int32_t position);
  void settle(Button* b);
  void placeTurretColumn(int16_t y);
  void placeRows();
  void placeCommands(const CommandRow* rows, int n, int16_t x, int16_t y, int16_t high);
  void finishLayout();
  VexorCalCntrlr* configureTurretAndObjectiveButtons();
  VexorCalCntrlr* pushTurretButton(int32_t position);
  VexorCalCntrlr* redrawRow(int32_t position);
  VexorCalCntrlr* freeObjectives();
  // The base name of the objective files for the calibrator's instrument, whether a missing
  // master file may fall back on its plain base, and the kind of records a turret file must hold.
  virtual const char* objectiveBase(int32_t id);
  virtual bool mayFallBack() { return false; }
  virtual void fellBack() {}
  virtual bool zoomRecords() const { return false; }
  // After a load with objectives (the panel's own views follow them).
  virtual void objectivesLoaded() {}
  // The turret turned to position a + 1 by the instrument's own motor: an error number.
  int moveTurret(int32_t a);
  // The light level follows the objective when the application asks for it.
  void adjustLightForObjective();
  // The checks Set TRC makes before it draws its cross: the text of the refusal, or empty.
  virtual std::string trcRefusal();
  virtual const char* trcQuestion() const;
  // Against the other objectives' coordinates: the reason the stage position s is refused, or
  // empty; then what storing it means.
  virtual std::string trcExcess(const StageCoords s);
  virtual void storeTrc(const StageCoords s);
  // An objective's calibration or coordinates, as changing it would cancel them; their clearing;
  // the columns that follow the change.
  virtual bool hasCalOrTrc(rt::Object* o);
  virtual void clearCalAndTrc(rt::Object* o);
  virtual void objectiveChanged() {}
  // The stage corrected and the turret turned (motorised, motion controller): an error number e
  // or a message number msg; *used is the coordinates the change brought into use.
  void correctStageAndTurn(int32_t a, int* e, int* msg, float* used, bool* computed);
  // The typed value counts as none: the user is asked before it removes the calibration.
  bool emptyClears();

  rt::Object* masterModel_ = nullptr;
  sysInfo* sysInfo_ = nullptr;
  rt::Set* masterObjectives_ = nullptr;
  rt::OrdCltn* objectives_ = nullptr;
  StringLayer* titleLabel_ = nullptr;
  Button* fringesButton_ = nullptr;
  Button* dataButton_ = nullptr;
  Button* autoCalButton_ = nullptr;
  Button* closeButton_ = nullptr;
  Button* setTrcButton_ = nullptr;
  Button* clearAllTrcButton_ = nullptr;
  Button* clearCurTrcButton_ = nullptr;
  Button* sourceButton_ = nullptr;
  ObjVw* views_[kPositions] = {};
  ObjVw* edited_ = nullptr;
  Button* turretButtons_[kPositions] = {};
  Button* currentTurretButton_ = nullptr;
  rt::Object* nullObjective_ = nullptr;
  app::ObjectiveFilePlaces places_;
  int32_t turretPosition_ = 0;
  float magTolerance_ = 0.5f;
  bool objectiveFilesFound_ = false;
  std::string fileName_;
};

class VexorCal : public InterfCal {
  TS_OBJECT(VexorCal)
 public:
  VexorCal() = default;
  explicit VexorCal(rt::ArchiveInit a) : InterfCal(a) {}

  static VexorCal* newFrom(const rt::Class* cls, rt::Object* app);
  InterfVwCntrlr* defaultCntrlr() override;
  VexorCalCntrlr* turretPanel() const;
  VexorCal* instrumentIdHardwareType(int32_t id, int32_t type);
  int32_t hardwareType() const { return hardwareType_; }
  VexorCal* reloadObjectives();
  VexorCal* newObjective();
  VexorCal* newTurretPosition();
  int32_t newTurretPos(int32_t position);
  VexorCal* selectSysObjSTR(const char* label);
  VexorCal* setTurretRefCoords();
  int32_t isZoomMagRequired();

 private:
  int32_t hardwareType_ = 0;
};

// What the two turret calibrations (one objective a position, or a zoom tube) both tell and test.
namespace vexor_turret {
inline constexpr const char* kNoObjectiveInPlace = " No objective in current turret position. ";
inline constexpr const char* kCannotSetTrc = " Cannot set turret reference coordinates. ";
inline constexpr int kMsgTrcMotionError = 1132;
inline constexpr int kTurretMotorised = 1, kTurretEncoded = 2;

// A refusal's title and its reason on the next line.
inline std::string refusal_text(const char* title, const char* reason) {
  std::string t = title;
  t.append("\n").append(reason);
  return t;
}

// Whether any of the six reference coordinates is set.
inline bool any_set(const float* six) {
  int flag = 0;
  sc_coords_any_set(six, app::kRefCoordCount, &flag);
  return flag != 0;
}
}  // namespace vexor_turret

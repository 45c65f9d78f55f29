// The stage control manager: an application's one way to the motion stage for everything that
// deals in stage positions. It binds the controller's axes to the slots of a stage coordinate
// vector, tells a Cartesian (X/Y) stage from a polar (X/T) one, checks that the stage is active and
// homed, reads, validates and moves to coordinates, homes the axes, holds the stage lock (the
// joystick and the position reports off while the program drives the stage) and keeps the stage
// position read-out window. Operations that can fail answer nil or a new message text the caller
// shows and frees; coordinates are in the stage units, inches and degrees.
#pragma once
#include <cstdint>
#include <string>

#include "hardware/instrument_managers.h"
#include "instrument/motion/stage_coords.h"

class MsgBox;

namespace rt {
class CharString;
}

class SCMgr : public InstrumentMgr {
  TS_OBJECT(SCMgr)
 public:
  SCMgr();
  SCMgr(const SCMgr&) = delete;
  static SCMgr* newForModel(const rt::Class* cls, rt::Object* model);
  // Binds the application and takes the point of view its "Stage Positions:" parameter shows.
  SCMgr* masterModel(rt::Object* app);
  rt::Object* masterModel() const { return model_; }
  void terminate() override;

  // Configuration.
  rt::CharString* getInfo();
  SCMgr* reset();

  // Queries.
  uint32_t getValidAxesMask() const { return validAxesMask_; }
  int32_t getCoordSys() const { return info_.coordSys; }
  int32_t getLinUnit() const { return info_.linUnit; }
  int32_t getAngUnit() const { return info_.angUnit; }
  int32_t isLocked() const { return locked_; }
  int32_t getPov() const { return pov_; }
  int32_t pov() const { return pov_; }
  // Stores the address of the axis record when the stage is present, else null, at out.
  SCMgr* getInfoInto(void* out);
  const StageAxisInfo& stageInfo() const { return info_; }
  int32_t xStageExists() const;
  int32_t yStageExists() const;
  int32_t zStageExists() const;
  int32_t zStageIsLowPrecision() const;
  int32_t areStagesPresent();
  int32_t areStagesHomed() const;
  int32_t areStagesMoving() const;
  int32_t numShownAxes() const { return int32_t(numShownAxes_); }

  // Checks.
  rt::CharString* verifyActive() const;
  rt::CharString* verifyActiveAndHomed() const;
  rt::CharString* validateAxis(int32_t slot) const;
  rt::CharString* validateCoordAxisNdx(double value, int32_t slot) const;
  rt::CharString* validateCoords(void* coords) const;
  rt::CharString* validateCoordsAxesMask(void* coords, uint32_t mask) const;
  rt::CharString* validatePosition(rt::Object* pos);
  rt::CharString* validatePositionAxesMask(rt::Object* pos, uint32_t mask);

  // Reading.
  rt::CharString* getCoordIntoAxisNdx(void* value, int32_t slot) const;
  rt::CharString* getCoordsInto(void* coords) const;
  rt::CharString* getCoordsIntoAxesMask(void* coords, uint32_t mask) const;
  rt::CharString* getPositionInto(rt::Object* pos);
  rt::CharString* getPositionIntoAxesMask(rt::Object* pos, uint32_t mask);
  rt::Object* getCurrentPosition();

  // Moving and homing.
  rt::CharString* gotoCoordsAxesMask(void* coords, uint32_t mask);
  rt::CharString* gotoPosition(rt::Object* pos);
  rt::CharString* gotoPositionAxesMask(rt::Object* pos, uint32_t mask);
  rt::CharString* gotoStageOrigin();
  rt::CharString* findStageHome();
  rt::CharString* findZAxisHome();
  rt::CharString* findPRAxesHome();
  rt::CharString* findAllStageHome();
  rt::CharString* waitForStop();
  rt::CharString* waitForStopMask(uint32_t mask);

  // The stage lock.
  rt::CharString* getLock();
  SCMgr* releaseLock();
  // Gives the lock back with each axis's joystick as it was in joy (one flag a controller axis)
  // instead of every joystick on: a run that saved the states before it took the stage.
  SCMgr* releaseLockTo(const uint8_t* joy);

  // Conversion in place to coordinate system 1 (Cartesian) or 2 (polar).
  rt::CharString* convertCoordsTo(void* coords, int32_t system);
  SCMgr* convertPosition(rt::Object* pos);

  // The read-out window (0 none, 1 shown while position reports arrive, 2 left on screen).
  SCMgr* setPov(int32_t pov);
  SCMgr* setReadoutMode(int32_t mode);
  int32_t getReadoutMode() const { return readoutMode_; }
  int32_t readoutMode() const { return readoutMode_; }
  rt::CharString* showPositions();
  // After a move of its own: the read-out that follows every move (mode 2) shows the positions
  // again; none in the other modes.
  rt::CharString* refreshReadout() { return readoutMode_ == 2 ? showPositions() : nullptr; }
  rt::CharString* showPositionsInLinUnitAngUnit(int32_t lin, int32_t ang);
  SCMgr* eraseReadout();
  int32_t processMotionCtrlEvent();
  int32_t processMotionCtrlEventInLinUnitAngUnit(int32_t lin, int32_t ang);
  SCMgr* createReadout();
  SCMgr* setReadoutTitle();
  SCMgr* showCoords(void* coords);
  SCMgr* setUnitsStuff(int32_t lin, int32_t ang);
  MsgBox* readout() const { return readout_; }
  // The read-out's layout: the slot at each position (-1 none), the columns, the labels.
  int32_t displayOrderAt(int32_t position) const;
  int32_t columns() const { return int32_t(columns_); }
  const char* labelOf(int32_t slot) const;
  uint32_t labelWidth() const { return labelWidth_; }

  // The sleep of the read-out's event loop while it follows the position instrument and no event
  // is waiting (real milliseconds; tests count the calls).
  static void (*readoutIdleWait)(int32_t ms);

 private:
  struct ReadoutField {
    std::string label;
    int32_t prec = 5;
    std::string abbrev;
    int32_t unit = 0;
  };
  mcAxis* axisRecord(int slot) const;
  bool hasAxis(int slot) const { return info_.axis[slot] >= 0 && info_.axis[slot] < kMcAxes; }
  bool usesPositionInstrumentForZ() const;
  int readPositionInstrumentZ(float* value) const;
  rt::CharString* lockedRun(int (SCMgr::*step)());
  int homeStageStep();
  int homeZStep();
  int homePRStep();
  int homeAllStep();
  rt::CharString* positionCoords(rt::Object* pos, const char* what, float* coords);
  void computeLayout();
  void deleteReadout();
  int readAxesForReadout(float* coords);

  MsgBox* readout_ = nullptr;
  int32_t readoutMode_ = 1;
  StageAxisInfo info_{};
  uint32_t numShownAxes_ = 0;
  uint32_t validAxesMask_ = 0;
  ReadoutField fields_[kScSlots];
  uint32_t labelWidth_ = 0;
  uint32_t displayOrder_[kScSlots];
  uint32_t columns_ = 1;
  int32_t locked_ = 0;
  int32_t polarUnfolded_ = 1;
  int32_t pov_ = 1;
};

// The text of a library error number as the manager answers it (" Internal error " for numbers
// without one of their own).
std::string sc_error_text(int err);

// One stage position of a pattern: a stage coordinate vector in the position's own coordinate
// system (Cartesian X/Y or polar X/T) and its own linear and angular units. The stage control
// manager moves the stage to a position, validates it and fills it with the current reading,
// exchanging slots 0 to 5 in the stage units; slots 6 and 7 (the A and B axes) stay out of those
// exchanges. A slot holding kScNotSet is not set and stays so through every conversion.
#pragma once
#include <cstdint>
#include <string>

#include "instrument/motion/stage_coords.h"
#include "runtime/object.h"
#include "runtime/owners.h"

class SCMgr;

class SCPosition : public rt::Object {
  TS_OBJECT(SCPosition)
 public:
  SCPosition();
  SCPosition(const SCPosition&) = delete;

  // A new position made from another ("copy:"), and a copy of this one: title, flag, manager,
  // units, system and values; the copy's map value is a new position's.
  static SCPosition* copyOf(rt::Object* other);
  SCPosition* copy() override;
  bool sharable() const override { return true; }

  SCPosition* setStageControlMgr(rt::Object* mgr);
  rt::Object* stageControlMgr() const { return mgr_.get(); }
  rt::Object* getStageControlMgr() const { return mgr_.get(); }
  // Cartesian becomes polar, anything else Cartesian.
  SCPosition* changeCoordSys();
  // A new system converts the set coordinates through the manager; the system changes only when
  // that succeeds, else the manager's message is shown to the user.
  SCPosition* setCoordSys(int32_t system);
  int32_t getCoordSys() const { return coordSys_; }
  SCPosition* setLinUnit(int32_t code);
  int32_t getLinUnit() const { return linUnit_; }
  SCPosition* setAngUnit(int32_t code);
  int32_t getAngUnit() const { return angUnit_; }
  const std::string& title() const { return title_; }
  SCPosition* setTitleSTR(const char* text);
  const char* getTitleSTR() const { return title_.c_str(); }
  char getMapVal() const { return mapVal_; }
  SCPosition* setMapVal(int32_t v);
  int32_t getActive() const { return active_; }
  SCPosition* setActive(int32_t v);
  // The other position's title, flag, manager, units, system and values; a copy keeps its own
  // map value.
  SCPosition* clone(rt::Object* other);
  // Units, system and values only, unconverted.
  SCPosition* setFrom(rt::Object* other);

  SCPosition* clear();
  int32_t isSet() const;
  // One axis in the position's own unit, the not-set marker included.
  float getXCoord() const { return coords_[SC_X]; }
  float getYCoord() const { return coords_[SC_Y]; }
  float getZCoord() const { return coords_[SC_Z]; }
  float getPAngle() const { return coords_[SC_P]; }
  float getRAngle() const { return coords_[SC_R]; }
  float getTAngle() const { return coords_[SC_T]; }
  SCPosition* setXCoord(float v) { return setSlot(SC_X, v); }
  SCPosition* setYCoord(float v) { return setSlot(SC_Y, v); }
  SCPosition* setZCoord(float v) { return setSlot(SC_Z, v); }
  SCPosition* setPAngle(float v) { return setSlot(SC_P, v); }
  SCPosition* setRAngle(float v) { return setSlot(SC_R, v); }
  SCPosition* setTAngle(float v) { return setSlot(SC_T, v); }
  // One axis in another unit of its kind (X, Y, Z linear; P, R, T angular). A value not set
  // stays so whatever the unit; a unit of the wrong kind is a program error.
  float getXCoordInUnit(int32_t unit) { return slotIn(SC_X, unit); }
  float getYCoordInUnit(int32_t unit) { return slotIn(SC_Y, unit); }
  float getZCoordInUnit(int32_t unit) { return slotIn(SC_Z, unit); }
  float getPAngleInUnit(int32_t unit) { return slotIn(SC_P, unit); }
  float getRAngleInUnit(int32_t unit) { return slotIn(SC_R, unit); }
  float getTAngleInUnit(int32_t unit) { return slotIn(SC_T, unit); }
  SCPosition* setXCoordInUnit(float v, int32_t unit) { return setSlotIn(SC_X, v, unit); }
  SCPosition* setYCoordInUnit(float v, int32_t unit) { return setSlotIn(SC_Y, v, unit); }
  SCPosition* setZCoordInUnit(float v, int32_t unit) { return setSlotIn(SC_Z, v, unit); }
  SCPosition* setPAngleInUnit(float v, int32_t unit) { return setSlotIn(SC_P, v, unit); }
  SCPosition* setRAngleInUnit(float v, int32_t unit) { return setSlotIn(SC_R, v, unit); }
  SCPosition* setTAngleInUnit(float v, int32_t unit) { return setSlotIn(SC_T, v, unit); }
  // A position shows nothing of itself on a stream.
  SCPosition* printOn(rt::Object*) { return this; }

  // All eight slots, in the position's own units.
  SCPosition* setCoords(void* coords);
  SCPosition* getCoordsInto(void* coords);
  // Slots 0 to 5, X, Y and Z in the linear unit given, P, R and T in the angular one.
  SCPosition* setCoordsLinUnitAngUnit(void* coords, int32_t lin, int32_t ang);
  SCPosition* getCoordsIntoLinUnitAngUnit(void* coords, int32_t lin, int32_t ang);
  // The other position's coordinates, taken into this one's units, added or subtracted where both
  // slots are set; a position of the other system is added in that system and turned back.
  SCPosition* add(rt::Object* other);
  SCPosition* subtract(rt::Object* other);

 private:
  SCPosition* combine(rt::Object* other, int sign);
  SCPosition* setSlot(int slot, float v);
  float slotIn(int slot, int32_t unit);
  SCPosition* setSlotIn(int slot, float v, int32_t unit);
  // Whether the unit is of the slot's kind; a program error when it is not.
  bool unitOfSlot(int slot, int32_t unit, rt::Sel op);
  // Converts coords (this position's units) to the system through the manager; false, with the
  // message shown, when it cannot.
  bool convert(float* coords, int32_t system);

  StageCoords coords_;
  int32_t coordSys_ = SC_CARTESIAN;
  int32_t linUnit_ = 0, angUnit_ = 0;
  std::string title_;
  rt::Watch<rt::Object> mgr_;
  int32_t active_ = 1;
  char mapVal_ = '1';
};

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

  SCPosition* setStageControlMgr(rt::Object* mgr);
  rt::Object* stageControlMgr() const { return mgr_.get(); }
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

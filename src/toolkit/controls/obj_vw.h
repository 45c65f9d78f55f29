// A button showing one objective of the turret as a row under the heading
// "    Title     N.A.   Nom     Cal   TRC ": title, numerical aperture, nominal magnification and,
// for objectives without zoom, the calibrated magnification (a negative one marked "*") and
// whether turret reference coordinates are stored.
#pragma once
#include <string>

#include "toolkit/controls/button.h"

// What a row shows of an objective.
struct ObjectiveRow {
  const char* title;
  const char* na;
  float nomMag;
  int zoomRequired;
  float calMag;
  const float* refCoords;  // six, the largest float meaning not set; may be null
};
std::string objective_row_text(const ObjectiveRow& o);

class ObjVw : public Button {
  TS_OBJECT(ObjVw)
 public:
  ObjVw() = default;
  // The objective is read by name: labelSTR, naSTR, nomMag, zoomRequired, calMag, refCoords.
  static ObjVw* objective(rt::Object* objective);
  rt::Object* objective() const { return objective_; }
  ObjVw* objectiveSet(rt::Object* objective);
  ObjVw* setText();

 private:
  rt::Object* objective_ = nullptr;
};

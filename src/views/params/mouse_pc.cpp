#include "views/params/mouse_pc.h"

#include "model/runtime/class.h"
#include "model/runtime/class_def.h"
#include "views/params/num_pc.h"

TS_CLASS(MousePC, MnuPC, "#SS@@@@@iiic@@", rt::Archivable::yes, TS_FIELDS(threshold_, acceleration_),
         TS_FACTORY("new", newCell), TS_OP("mouseThreshold", mouseThreshold),
         TS_OP("mouseAcceleration", mouseAcceleration));

namespace {

NumPC* mouse_number(MousePC* group, const char* ident, const char* label, double value, double lo, double hi) {
  auto* n = rt::make<NumPC>();
  n->identSTR(ident)->labelSTR(label);
  n->minNumber(lo)->maxNumber(hi)->defaultWidth(3)->defaultPrec(0);
  n->number(value);
  group->addChild(n);
  n->addDependent(group);
  return n;
}

}  // namespace

MousePC* MousePC::newCell(const rt::Class* cls) {
  auto* m = static_cast<MousePC*>((cls ? cls : staticClass())->create());
  m->labelSTR("Mouse")->identSTR("P_MOUSE");
  m->threshold_ = mouse_number(m, "P_MOUSE_THRESH", "Mouse Threshold:", 1, 0, 100);
  m->acceleration_ = mouse_number(m, "P_MOUSE_ACCEL", "Mouse Acceleration:", 2, 1, 50);
  return m;
}

#include "views/params/mouse_pc.h"

#include <cstring>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"

TS_CLASS(MousePC, MnuPC, "#SS@@@@@iiic", rt::Archivable::yes, TS_FIELDS(),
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
  mouse_number(m, "P_MOUSE_THRESH", "Mouse Threshold:", 1, 0, 100);
  mouse_number(m, "P_MOUSE_ACCEL", "Mouse Acceleration:", 2, 1, 50);
  return m;
}

NumPC* MousePC::child(const char* ident) const {
  rt::OrdCltn* list = children();
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    auto* c = static_cast<ParamCell*>(list->at(int(i)));
    if (std::strcmp(c->identSTR(), ident) == 0 && c->isKindOf(NumPC::staticClass())) return static_cast<NumPC*>(c);
  }
  return nullptr;
}

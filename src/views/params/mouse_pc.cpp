/*
 * Makes a group with two numeric children and hands their numbers to the platform, at creation and
 * again on a "changed" from either. The children are looked up by ident at each use instead of
 * being kept in pointers, so a group without them still works. The group has to be a dependent of
 * both to hear them, which creation and loading arrange and terminate undoes.
 */
#include "views/params/mouse_pc.h"

#include <cstring>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/platform/gp_event.h"
#include "views/params/num_pc.h"

TS_CLASS(MousePC, MnuPC, TS_PARAMCELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("new", newCell), TS_OP("mouseThreshold", mouseThreshold),
         TS_OP("mouseAcceleration", mouseAcceleration), TS_OP("setMouseParams", setMouseParams));

namespace {

NumPC* mouse_number(MousePC* group, const char* ident, const char* label, double value, double lo, double hi) {
  auto* n = rt::make<NumPC>();
  n->identSTR(ident)->labelSTR(label);
  // The range goes in before the number: a start value outside lo to hi would then be ignored by
  // NumPC and the cell would stay not valid.
  n->minNumber(lo)->maxNumber(hi)->defaultWidth(3)->defaultPrec(0);
  n->number(value);
  group->addChild(n);
  return n;
}

}  // namespace

MousePC* MousePC::newCell(const rt::Class* cls) {
  auto* m = static_cast<MousePC*>((cls ? cls : staticClass())->create());
  m->labelSTR("Mouse")->identSTR("P_MOUSE");
  NumPC* threshold = mouse_number(m, "P_MOUSE_THRESH", "Mouse Threshold:", 1, 0, 100);
  NumPC* acceleration = mouse_number(m, "P_MOUSE_ACCEL", "Mouse Acceleration:", 2, 1, 50);
  m->setMouseParams();
  // Listening starts after the explicit hand-over above, when both children are complete.
  threshold->addDependent(m);
  acceleration->addDependent(m);
  return m;
}

NumPC* MousePC::child(const char* ident) const {
  rt::OrdCltn* list = children();
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    auto* c = static_cast<ParamCell*>(list->at(int(i)));
    // The kind is checked besides the ident because the result is cast to NumPC.
    if (std::strcmp(c->identSTR(), ident) == 0 && c->isKindOf(NumPC::staticClass())) return static_cast<NumPC*>(c);
  }
  return nullptr;
}

MousePC* MousePC::setMouseParams() {
  NumPC* t = mouseThreshold();
  NumPC* a = mouseAcceleration();
  gp_setMouseParams(t ? int(t->number()) : 0, a ? int(a->number()) : 0);
  return this;
}

void MousePC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MnuPC::updateBecause(sender, aspect);
  if (!sender || (sender != mouseThreshold() && sender != mouseAcceleration())) return;
  if (aspect == rt::Sel(rt::sel<"changed">)) setMouseParams();
}

// A loaded group listens to its children again.
rt::Object* MousePC::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = MnuPC::awakeFrom(filer);
  for (NumPC* c : {mouseThreshold(), mouseAcceleration()})
    if (c) c->addDependent(this);
  return answer;
}

// The group owns its two children. Released by its owner's tree, it finds them gone already.
void MousePC::terminate() {
  // Both pointers are fetched before either child is freed, since the lookup walks the child list
  // and reads idents.
  NumPC* kids[] = {mouseThreshold(), mouseAcceleration()};
  for (NumPC* c : kids)
    if (c) {
      // The group leaves the dependents first, so that it is not notified by a child that is being
      // freed.
      c->removeDependent(this);
      c->free();
    }
  MnuPC::terminate();
}

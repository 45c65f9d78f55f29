/*
 * Creates displayable objects by class and keeps their highlight flag. create makes the instance
 * and then runs its initialize, while drawing is left to the subclasses.
 */
#include "toolkit/disp_object.h"

#include "model/runtime/class_def.h"
#include "toolkit/disp_medium.h"

using rt::sel;

TS_CLASS(DispObject, Quad, "#SSiii", rt::Archivable::yes, TS_FIELDS(highlighted_),
         TS_OP("initialize", initialize), TS_OP("highlight", highlight), TS_OP("unHighlight", unHighlight),
         TS_OP("isHighlighted", isHighlighted), TS_OP("rule", rule),
         TS_OP("displayAt:size:rule:clipBy:on:", displayAtSizeRuleClipByOn), TS_FACTORY("new", create));

DispObject* DispObject::create(const rt::Class* cls) {
  // A null class stands for DispObject itself.
  if (!cls) cls = staticClass();
  rt::Object* o = cls->create();
  auto* d = o && o->is<DispObject>() ? static_cast<DispObject*>(o) : nullptr;
  // initialize is virtual, so a subclass's own setup runs here, once the object is complete.
  if (d) d->initialize();
  return d;
}

DispObject* DispObject::initialize() {
  // Initializing an object again also takes away its highlight.
  highlighted_ = 0;
  return this;
}

DispObject* DispObject::highlight() {
  highlighted_ = 1;
  return this;
}

DispObject* DispObject::unHighlight() {
  highlighted_ = 0;
  return this;
}

DispObject* DispObject::displayAtSizeRuleClipByOn(PT, PT, int32_t, Quad*, DispMedium*) {
  // Reports the selector that the concrete class has to supply.
  subclassResponsibility(sel<"displayAt:size:rule:clipBy:on:">);
  return this;
}

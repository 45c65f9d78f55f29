/*
 * Lets a rectangle show itself on a medium. The short display forms fill in the object's own
 * origin, extent and rule and end in displayAtSizeRuleClipByOn, which a subclass must override.
 * They draw on the shared currentMedium and return null without drawing while it is unset.
 */
#include "toolkit/graphics/disp_object.h"

#include "runtime/class_def.h"
#include "toolkit/graphics/disp_medium.h"

using rt::sel;

TS_CLASS(DispObject, Quad, "#SSiii", rt::Archivable::yes, TS_FIELDS(highlighted_),
         TS_OP("initialize", initialize), TS_OP("highlight", highlight), TS_OP("unHighlight", unHighlight),
         TS_OP("isHighlighted", isHighlighted), TS_OP("rule", rule),
         TS_OP("displayAt:size:rule:clipBy:on:", displayAtSizeRuleClipByOn), TS_OP("display", display),
         TS_OP("displayAt:", displayAt), TS_FACTORY("new", create));

DispObject* DispObject::create(const rt::Class* cls) {
  if (!cls) cls = staticClass();
  rt::Object* o = cls->create();
  // The class passed in may create some other kind of object; the type test then makes the result
  // null instead of casting wrongly.
  auto* d = o && o->is<DispObject>() ? static_cast<DispObject*>(o) : nullptr;
  if (d) d->initialize();
  return d;
}

DispObject* DispObject::initialize() {
  highlighted_ = 0;
  return this;
}

// Only records the state and redraws nothing, so the caller has to display the object again for a
// change to show.
DispObject* DispObject::highlight() {
  highlighted_ = 1;
  return this;
}

DispObject* DispObject::unHighlight() {
  highlighted_ = 0;
  return this;
}

DispObject* DispObject::displayAtSizeRuleClipByOn(PT, PT, int32_t, Quad*, DispMedium*) {
  subclassResponsibility(sel<"displayAt:size:rule:clipBy:on:">);
  return this;
}

DispObject* DispObject::display() { return displayAtSizeRule(origin(), extent(), rule()); }
DispObject* DispObject::displayAt(PT at) { return displayAtSizeRule(at, extent(), rule()); }
DispObject* DispObject::displayAtRule(PT at, int32_t r) { return displayAtSizeRule(at, extent(), r); }
DispObject* DispObject::displayAtSize(PT at, PT size) { return displayAtSizeRule(at, size, rule()); }

// The forms without a clip argument meet here, so a single null test covers them before the
// medium's clip list is read.
DispObject* DispObject::displayAtSizeRule(PT at, PT size, int32_t r) {
  if (!currentMedium) return nullptr;
  return displayAtSizeRuleClipByOn(at, size, r, currentMedium->clipList(), currentMedium);
}

// The forms with a clip list bypass displayAtSizeRule and so need their own test.
DispObject* DispObject::displayAtClipBy(PT at, Quad* clip) {
  return currentMedium ? displayAtSizeRuleClipByOn(at, extent(), rule(), clip, currentMedium) : nullptr;
}

DispObject* DispObject::displayAtSizeClipBy(PT at, PT size, Quad* clip) {
  return currentMedium ? displayAtSizeRuleClipByOn(at, size, rule(), clip, currentMedium) : nullptr;
}

DispObject* DispObject::displayAtRuleClipBy(PT at, int32_t r, Quad* clip) {
  return currentMedium ? displayAtSizeRuleClipByOn(at, extent(), r, clip, currentMedium) : nullptr;
}

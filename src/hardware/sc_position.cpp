/*
 * Holds one stage position as a vector of float slots with its own coordinate system and units,
 * and converts values on their way in and out. Calls that take a unit turn values between the
 * caller's unit and the position's own, while a change of coordinate system goes through the stage
 * control manager, which has to be set first once the position holds coordinates. System changes,
 * sums and differences are worked out on a copy, so a refused one leaves the stored coordinates as
 * they were. The not-set marker passes through the unit conversions unchanged.
 */
#include "hardware/sc_position.h"

#include "hardware/stage_control_mgr.h"

#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "units/unit_functions.h"

// The stage control manager reaches a position through these message names, such as "getCoordSys"
// and "setCoords:linUnit:angUnit:", and not through the C++ methods, so a name changed here has to
// change there as well.
TS_CLASS(SCPosition, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("setStageControlMgr:", setStageControlMgr), TS_OP("setCoordSys:", setCoordSys),
         TS_OP("getCoordSys", getCoordSys), TS_OP("setLinUnit:", setLinUnit), TS_OP("getLinUnit", getLinUnit),
         TS_OP("setAngUnit:", setAngUnit), TS_OP("getAngUnit", getAngUnit), TS_OP("clear", clear),
         TS_OP("isSet", isSet), TS_OP("setCoords:", setCoords), TS_OP("getCoordsInto:", getCoordsInto),
         TS_OP("setCoords:linUnit:angUnit:", setCoordsLinUnitAngUnit),
         TS_OP("getCoordsInto:linUnit:angUnit:", getCoordsIntoLinUnitAngUnit), TS_OP("add:", add),
         TS_OP("subtract:", subtract), TS_OP("setTitleSTR:", setTitleSTR), TS_OP("getTitleSTR", getTitleSTR),
         TS_OP("getMapVal", getMapVal), TS_OP("setMapVal:", setMapVal), TS_OP("getActive", getActive),
         TS_OP("setActive:", setActive), TS_OP("clone:", clone), TS_OP("setFrom:", setFrom),
         TS_FACTORY("copy:", copyOf), TS_OP("copy", copy), TS_OP("getStageControlMgr", getStageControlMgr),
         TS_OP("changeCoordSys", changeCoordSys), TS_OP("getXCoord", getXCoord), TS_OP("getYCoord", getYCoord),
         TS_OP("getZCoord", getZCoord), TS_OP("getPAngle", getPAngle), TS_OP("getRAngle", getRAngle),
         TS_OP("getTAngle", getTAngle), TS_OP("setXCoord:", setXCoord), TS_OP("setYCoord:", setYCoord),
         TS_OP("setZCoord:", setZCoord), TS_OP("setPAngle:", setPAngle), TS_OP("setRAngle:", setRAngle),
         TS_OP("setTAngle:", setTAngle), TS_OP("getXCoordInUnit:", getXCoordInUnit),
         TS_OP("getYCoordInUnit:", getYCoordInUnit), TS_OP("getZCoordInUnit:", getZCoordInUnit),
         TS_OP("getPAngleInUnit:", getPAngleInUnit), TS_OP("getRAngleInUnit:", getRAngleInUnit),
         TS_OP("getTAngleInUnit:", getTAngleInUnit), TS_OP("setXCoord:inUnit:", setXCoordInUnit),
         TS_OP("setYCoord:inUnit:", setYCoordInUnit), TS_OP("setZCoord:inUnit:", setZCoordInUnit),
         TS_OP("setPAngle:inUnit:", setPAngleInUnit), TS_OP("setRAngle:inUnit:", setRAngleInUnit),
         TS_OP("setTAngle:inUnit:", setTAngleInUnit), TS_OP("printOn:", printOn));

namespace {

constexpr int kExchanged = 6;  // X, Y, Z, P, R, T

// Relies on the slot order X, Y, Z, P, R, T, A, B: the lengths lie at both ends and the three
// angles between them.
bool linear(int slot) { return slot <= SC_Z || slot >= SC_A; }

bool angular_unit(int32_t code) { return code >= 31 && code <= 36; }

// A set value from one unit to another of its kind; a value that cannot be converted is not set.
float converted(float v, int slot, int32_t from, int32_t to) {
  // Equal units return the value bit for bit, without a rounding trip through double and without
  // asking whether the unit code is known.
  if (!sc_is_set(v) || from == to) return v;
  const double c = linear(slot) ? convert_length_units(v, from, to) : convert_angle_units(v, from, to);
  // The failure marker is tested while the result is still a double, before the narrowing to
  // float.
  return c == kNoValue ? kScNotSet : float(c);
}

}  // namespace

SCPosition::SCPosition() { sc_clear_coords(coords_); }

// When clone refuses the source, because it is no position or has no manager, the caller still
// gets a new object, with the constructor's values.
SCPosition* SCPosition::copyOf(rt::Object* other) {
  auto* p = rt::make<SCPosition>();
  p->clone(other);
  return p;
}

// Created through the object's own class, so a copy of a derived position is of the derived class
// too.
SCPosition* SCPosition::copy() {
  auto* p = static_cast<SCPosition*>(isA()->create());
  p->clone(this);
  return p;
}

SCPosition* SCPosition::changeCoordSys() { return setCoordSys(coordSys_ == SC_CARTESIAN ? SC_POLAR : SC_CARTESIAN); }

SCPosition* SCPosition::setSlot(int slot, float v) {
  coords_[slot] = v;
  return this;
}

bool SCPosition::unitOfSlot(int slot, int32_t unit, rt::Sel op) {
  if (linear(slot) ? is_length_unit(unit) : angular_unit(unit)) return true;
  error(op, linear(slot) ? "not a linear unit" : "not an angular unit");
  return false;
}

// A slot that is not set returns its marker before the unit is looked at. After a refused unit or
// a failed conversion the value comes back in the position's own unit.
float SCPosition::slotIn(int slot, int32_t unit) {
  const float v = coords_[slot];
  if (!sc_is_set(v) || !unitOfSlot(slot, unit, rt::sel<"getXCoordInUnit:">)) return v;
  const int32_t own = linear(slot) ? linUnit_ : angUnit_;
  const double d = linear(slot) ? convert_length_units(v, own, unit) : convert_angle_units(v, own, unit);
  if (d == kNoValue) {
    error(rt::sel<"getXCoordInUnit:">, "HUGE_VAL != tmp ");
    return v;
  }
  return float(d);
}

// The reverse of slotIn: from the caller's unit into the position's own, so an X of 1 given in
// inches is stored as 25.4 when the position is in millimeters. Giving the not-set marker clears
// the axis whatever the unit; a refused unit or failed conversion keeps the old value.
SCPosition* SCPosition::setSlotIn(int slot, float v, int32_t unit) {
  if (!sc_is_set(v)) return setSlot(slot, v);
  if (!unitOfSlot(slot, unit, rt::sel<"setXCoord:inUnit:">)) return this;
  const int32_t own = linear(slot) ? linUnit_ : angUnit_;
  const double d = linear(slot) ? convert_length_units(v, unit, own) : convert_angle_units(v, unit, own);
  if (d == kNoValue) {
    error(rt::sel<"setXCoord:inUnit:">, "HUGE_VAL != tmp ");
    return this;
  }
  return setSlot(slot, float(d));
}

// Nil is refused, so this call can replace a manager but not take it away.
SCPosition* SCPosition::setStageControlMgr(rt::Object* mgr) {
  if (!mgr || !mgr->isKindOf(SCMgr::staticClass())) {
    error(rt::sel<"setStageControlMgr:">, "invalid object");
    return this;
  }
  mgr_ = mgr;
  return this;
}

bool SCPosition::convert(float* coords, int32_t system) {
  rt::CharString* m = nullptr;
  if (!mgr_) {
    // Without a manager this message just marks the failure, since the application that would show
    // it is reached through the manager.
    m = rt::make<rt::CharString>(" Invalid coordinates ");
  } else {
    m = static_cast<rt::CharString*>(
        mgr_->perform(rt::sel<"convertCoords:to:">, rt::Value::record(coords, 0), system).obj());
  }
  // The manager answers nil for success. Any other answer is a message object that this method has
  // to free.
  if (!m) return true;
  rt::Object* app = mgr_ && mgr_->respondsTo(rt::sel<"masterModel">) ? mgr_->perform(rt::sel<"masterModel">).obj() : nullptr;
  if (app && app->respondsTo(rt::sel<"errorMessageSTR:">)) app->perform(rt::sel<"errorMessageSTR:">, m->str());
  m->free();
  return false;
}

SCPosition* SCPosition::setCoordSys(int32_t system) {
  if (system == coordSys_) return this;
  // With no coordinates set there is nothing to convert, so no manager is needed to choose the
  // system of an empty position.
  if (!isSet()) {
    coordSys_ = system;
    return this;
  }
  // The manager converts in place, hence the copy: values and system change together or not at
  // all.
  StageCoords c;
  sc_copy_coords(coords_, c);
  if (!convert(c, system)) return this;
  sc_copy_coords(c, coords_);
  coordSys_ = system;
  return this;
}

// Changes the unit but not the numbers: an X of 25.4 in millimeters reads 25.4 in the new unit.
// Set the units before the coordinates.
SCPosition* SCPosition::setLinUnit(int32_t code) {
  if (!is_length_unit(code)) {
    error(rt::sel<"setLinUnit:">, "not a linear unit");
    return this;
  }
  linUnit_ = code;
  return this;
}

SCPosition* SCPosition::setAngUnit(int32_t code) {
  if (!angular_unit(code)) {
    error(rt::sel<"setAngUnit:">, "not an angular unit");
    return this;
  }
  angUnit_ = code;
  return this;
}

// System, units, manager, active flag and map value stay.
SCPosition* SCPosition::clear() {
  title_.clear();
  sc_clear_coords(coords_);
  return this;
}

int32_t SCPosition::isSet() const {
  int flag = 0;
  sc_is_coords_set(coords_, &flag);
  return flag;
}

SCPosition* SCPosition::setCoords(void* coords) {
  if (coords) sc_copy_coords(static_cast<const float*>(coords), coords_);
  return this;
}

SCPosition* SCPosition::getCoordsInto(void* coords) {
  if (coords) sc_copy_coords(coords_, static_cast<float*>(coords));
  return this;
}

// Replaces all six slots, so an incoming slot that is not set, or whose conversion fails, clears
// the stored one. A null pointer changes nothing.
SCPosition* SCPosition::setCoordsLinUnitAngUnit(void* coords, int32_t lin, int32_t ang) {
  const auto* in = static_cast<const float*>(coords);
  for (int s = 0; in && s < kExchanged; ++s) coords_[s] = converted(in[s], s, linear(s) ? lin : ang, linear(s) ? linUnit_ : angUnit_);
  return this;
}

// Slots 6 and 7 of the caller's array are not written; a caller that reads them has to clear the
// array first.
SCPosition* SCPosition::getCoordsIntoLinUnitAngUnit(void* coords, int32_t lin, int32_t ang) {
  auto* out = static_cast<float*>(coords);
  for (int s = 0; out && s < kExchanged; ++s) out[s] = converted(coords_[s], s, linear(s) ? linUnit_ : angUnit_, linear(s) ? lin : ang);
  return this;
}

// A std::string must not be assigned a null pointer, so null becomes an empty title.
SCPosition* SCPosition::setTitleSTR(const char* text) {
  title_ = text ? text : "";
  return this;
}

SCPosition* SCPosition::setMapVal(int32_t v) {
  mapVal_ = char(v);
  return this;
}

SCPosition* SCPosition::setActive(int32_t v) {
  active_ = v;
  return this;
}

SCPosition* SCPosition::setFrom(rt::Object* other) {
  if (!other || !other->isKindOf(staticClass())) {
    error(rt::sel<"setFrom:">, "invalid object");
    return this;
  }
  auto* o = static_cast<SCPosition*>(other);
  // Assigned directly, because setCoordSys would convert the old coordinates, which are about to
  // be replaced.
  linUnit_ = o->linUnit_;
  angUnit_ = o->angUnit_;
  coordSys_ = o->coordSys_;
  sc_copy_coords(o->coords_, coords_);
  return this;
}

// Stricter than setFrom: the source must have a manager as well, because the copy takes it over.
SCPosition* SCPosition::clone(rt::Object* other) {
  if (!other || !other->isKindOf(staticClass()) || !static_cast<SCPosition*>(other)->mgr_) {
    error(rt::sel<"clone:">, "invalid object");
    return this;
  }
  auto* o = static_cast<SCPosition*>(other);
  title_ = o->title_;
  active_ = o->active_;
  mgr_ = o->mgr_.get();
  return setFrom(other);
}

SCPosition* SCPosition::add(rt::Object* other) { return combine(other, 1); }

SCPosition* SCPosition::subtract(rt::Object* other) { return combine(other, -1); }

SCPosition* SCPosition::combine(rt::Object* other, int sign) {
  if (!other || !other->isKindOf(staticClass())) {
    error(sign > 0 ? rt::Sel(rt::sel<"add:">) : rt::Sel(rt::sel<"subtract:">), "not an SCPosition");
    return this;
  }
  auto* o = static_cast<SCPosition*>(other);
  StageCoords offset, c;
  sc_clear_coords(offset);
  // The offset is the other position's six axes in this one's units; its spare values stay
  // not set, so this position's spares never change.
  for (int s = 0; s < kExchanged; ++s)
    offset[s] = converted(o->coords_[s], s, linear(s) ? o->linUnit_ : o->angUnit_, linear(s) ? linUnit_ : angUnit_);
  sc_copy_coords(coords_, c);
  // The sum is made in the other position's system, because its offset is expressed there. With
  // this position Cartesian and the other polar, c goes to polar, takes the offset and comes back
  // to Cartesian. The units are this position's throughout.
  const int32_t own = coordSys_, theirs = o->coordSys_;
  if (theirs != own && !convert(c, theirs)) return this;
  sign > 0 ? sc_add_coords(offset, c) : sc_subtract_coords(offset, c);
  // A failure on the way back also leaves coords_ untouched, since the result is stored in the
  // last step.
  if (theirs != own && !convert(c, own)) return this;
  sc_copy_coords(c, coords_);
  return this;
}

/*
 * Converts lengths, areas and their inverses between pixel units and metric or English ones. The
 * conversion lives once in LateralBase; the subclasses supply only their codes and the power of
 * length. Values pass through a base unit in metres to that power, and the resolution is read only
 * when one side is the pixel unit.
 */
#include "results/unit_converters/lateral_cvtrs.h"

#include <cmath>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "units/unit_functions.h"

TS_CLASS(LateralBase, UnCvtr, "#SS@", rt::Archivable::no, TS_FIELDS(resCell_),
         TS_FACTORY("lateralResCell:", lateralResCell));
TS_CLASS(LtUnCvtr, LateralBase, "#SS@", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(LtSfUnCvtr, LateralBase, "#SS@", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(AreaUnCvtr, LateralBase, "#SS@", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(InvAreaUnCvtr, LateralBase, "#SS@", rt::Archivable::yes, TS_FIELDS());

UnCvtr* LateralBase::lateralResCell(const rt::Class* cls, rt::Object* cell) {
  rt::Object* o = cls ? cls->create() : nullptr;
  // LateralBase itself is refused as well as foreign classes, because its codes and power are pure
  // virtual.
  if (!o || !o->isKindOf(staticClass()) || o->isMemberOf(staticClass())) {
    if (o) o->free();
    return nullptr;
  }
  auto* c = static_cast<LateralBase*>(o);
  c->watch(&c->resCell_, cell);
  return c;
}

bool LateralBase::isValidUnit(int32_t code) const {
  return code == pixelCode() || (code >= firstCode() && code < firstCode() + 12);
}

double LateralBase::resolution() const {
  double r = numberOf(resCell_);
  return is_no_value(r) || !(r > 0.0) ? kNoValue : r;
}

bool LateralBase::allConversionsOk() { return !is_no_value(resolution()); }

double LateralBase::convertFromTo(double value, int32_t from, int32_t to) {
  if (from == to) return value;
  if (is_no_value(value) || !isValidUnit(from) || !isValidUnit(to)) return kNoValue;
  // Into the base unit (metres to the power), then out.
  double base;
  if (from == pixelCode()) {
    double res = resolution();
    if (is_no_value(res)) return kNoValue;
    // With power 2 and 1e-5 metres per pixel, 100 square pixels are 100 * 1e-10 = 1e-8 square
    // metres.
    base = value * std::pow(res, power());
  } else {
    base = value / unit_factor(from);
  }
  if (to != pixelCode()) return base * unit_factor(to);
  double res = resolution();
  if (is_no_value(res)) return kNoValue;
  return base / std::pow(res, power());
}

/*
 * Turns a double into the value to show, either by scale and then offset, or by carrying a source
 * interval onto a destination interval. The base class holds the internal unit, the converter and
 * two flags; the subclasses keep offsets and interval limits in that internal unit. Setters of
 * these numbers require adjustable_, and the mapping calls require active_, which enable() derives
 * from the stored numbers after a change. Numbers in another unit pass through toInternal or
 * fromInternal on the way in or out. Copying takes over the settings but leaves each manager its
 * own converter.
 */
#include "cells/managers/mapping_mgr.h"

#include <cmath>
#include <string>

#include "cells/value_pair_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "units/no_value.h"
#include "results/unit_converters/un_cvtr.h"

// The codes after "#SS" stand in the order of TS_FIELDS: '@' for the converter pointer, then one
// 'i' per int32_t. The subclasses repeat these codes and append a 'd' per double, so a field added
// here has to go into their strings too.
TS_CLASS(MappingMgr, rt::Object, "#SS@iii", rt::Archivable::yes, TS_FIELDS(converter_, unit_, active_, adjustable_),
         TS_FACTORY("internalUnits:unitsConverter:", internalUnitsUnitsConverterNew),
         TS_OP("internalUnits:unitsConverter:", internalUnitsUnitsConverter), TS_OP("internalUnits", internalUnits),
         TS_OP("enable", enable), TS_OP("disable", disable), TS_OP("isActive", isActive),
         TS_OP("isAdjustable", isAdjustable), TS_OP("isAdjustable:", isAdjustable),
         TS_OP("copyContentsFrom:", copyContentsFrom));
TS_CLASS(ScalarLinMapMgr, MappingMgr, "#SS@iiidd", rt::Archivable::yes, TS_FIELDS(scale_, offset_),
         TS_OP("dblScale:", dblScale), TS_OP("dblOffset:", dblOffset), TS_OP("dblOffset:inUnits:", dblOffsetInUnits),
         TS_OP("dblScale", dblScale), TS_OP("dblOffset", dblOffset), TS_OP("dblOffsetInUnits:", dblOffsetInUnits),
         TS_OP("dblMap:", dblMap), TS_OP("dblMap:inputUnits:", dblMapInputUnits), TS_OP("valueDescr", valueDescr),
         TS_OP("valueDescr:", valueDescr));
TS_CLASS(ScalarNormalMgr, MappingMgr, "#SS@iiidddd", rt::Archivable::yes,
         TS_FIELDS(srcMin_, srcMax_, dstMin_, dstMax_), TS_OP("dblSrcMin:", dblSrcMin),
         TS_OP("dblSrcMax:", dblSrcMax), TS_OP("dblDstMin:", dblDstMin), TS_OP("dblDstMax:", dblDstMax),
         TS_OP("dblSrcMin:inUnits:", dblSrcMinInUnits), TS_OP("dblSrcMax:inUnits:", dblSrcMaxInUnits),
         TS_OP("dblSrcMin", dblSrcMin), TS_OP("dblSrcMax", dblSrcMax), TS_OP("dblDstMin", dblDstMin),
         TS_OP("dblDstMax", dblDstMax), TS_OP("dblNormalize:", dblNormalize),
         TS_OP("dblNormalize:inputUnits:", dblNormalizeInputUnits));

namespace {
bool none(double v) { return v == kNoValue; }
}  // namespace

// ---- MappingMgr

MappingMgr* MappingMgr::internalUnitsUnitsConverterNew(const rt::Class* cls, int32_t unit, rt::Object* converter) {
  // A subclass passed as cls is what gets created; without one it is a plain MappingMgr, whose
  // enable() does nothing.
  auto* m = static_cast<MappingMgr*>((cls ? cls : staticClass())->create());
  return m->internalUnitsUnitsConverter(unit, converter);
}

MappingMgr* MappingMgr::internalUnitsUnitsConverter(int32_t unit, rt::Object* converter) {
  if (unit == 0 && converter) {
    error(rt::sel<"internalUnits:unitsConverter:">, "aUnit == NO_UNITS && aUnitsConverter != nil");
    return this;
  }
  if (unit != 0 && !converter) {
    error(rt::sel<"internalUnits:unitsConverter:">, "aUnit != NO_UNITS && aUnitsConverter == nil");
    return this;
  }
  unit_ = unit;
  // An object that is not a UnCvtr leaves converter_ null while unit_ is set; the conversions then
  // hand numbers back unchanged.
  converter_ = converter && converter->isKindOf(UnCvtr::staticClass()) ? static_cast<UnCvtr*>(converter) : nullptr;
  return this;
}

// Lasts until the next enable(). The subclass setters call that on a changed value, so a new scale
// given after disable() can switch the mapping on again.
MappingMgr* MappingMgr::disable() {
  active_ = 0;
  return this;
}
MappingMgr* MappingMgr::isAdjustable(int32_t flag) {
  adjustable_ = flag;
  return this;
}

// The converter stays the receiver's own although the unit is taken over. No changed() is sent
// here: the overrides send it once their own numbers are copied too, so that listeners never see a
// half-copied manager.
MappingMgr* MappingMgr::copyContentsFrom(MappingMgr* other) {
  if (!other) return this;
  unit_ = other->unit_;
  active_ = other->active_;
  adjustable_ = other->adjustable_;
  return this;
}

rt::Object* MappingMgr::fileOutFor(rt::AsciiFiler* filer) {
  // The converter belongs to the application: the archive holds nil in its place.
  UnCvtr* kept = converter_;
  converter_ = nullptr;
  rt::Object* r = rt::Object::fileOutFor(filer);
  // Put back before returning, because the manager goes on converting after it has been saved. Any
  // new exit between the two assignments would have to restore it as well.
  converter_ = kept;
  return r;
}

void MappingMgr::disownLinks() {
  rt::Object::disownLinks();
  if (converter_) converter_->notOwner();
}

// Answers the condition, so callers can leave with an early return should error() come back. The
// text goes through "%s" so that a percent sign in it is not read as a format.
bool MappingMgr::require(bool ok, rt::Sel op, const char* text) {
  if (!ok) error(op, "%s", text);
  return ok;
}

double MappingMgr::toInternal(double x, int32_t unit) {
  // None is caught before the converter sees it, so the marker reaches the later == tests against
  // kNoValue unaltered.
  if (none(x) || !converter_) return x;
  return converter_->convertFromTo(x, unit, unit_);
}
double MappingMgr::fromInternal(double x, int32_t unit) {
  if (none(x) || !converter_) return x;
  return converter_->convertFromTo(x, unit_, unit);
}

// ---- ScalarLinMapMgr

ScalarLinMapMgr::ScalarLinMapMgr() : scale_(kNoValue), offset_(kNoValue) {}

// Active only when the mapping would alter a value: a scale of none or 1 together with an offset
// of none or 0 is the identity. Scale 1 with offset 0 is inactive, scale 1 with offset 5 is
// active.
ScalarLinMapMgr* ScalarLinMapMgr::enable() {
  active_ = !((none(scale_) || scale_ == 1) && (none(offset_) || offset_ == 0));
  return this;
}

ScalarLinMapMgr* ScalarLinMapMgr::dblScale(double x) {
  // The adjustable test comes first, so a locked manager reports even when the value is the one it
  // already has. An equal value ends here without a changed().
  if (!require(adjustable_, rt::sel<"dblScale:">, "mapping not adjustable") || x == scale_) return this;
  scale_ = x;
  enable();
  changed();
  return this;
}
ScalarLinMapMgr* ScalarLinMapMgr::dblOffset(double x) {
  if (!require(adjustable_, rt::sel<"dblOffset:">, "mapping not adjustable") || x == offset_) return this;
  offset_ = x;
  // Runs before changed(), so that a listener asking isActive gets the answer for the new offset.
  enable();
  changed();
  return this;
}
ScalarLinMapMgr* ScalarLinMapMgr::dblOffsetInUnits(double x, int32_t unit) {
  // Tested here as well as in dblOffset, so that the error names the operation the caller used.
  if (!require(adjustable_, rt::sel<"dblOffset:inUnits:">, "mapping not adjustable")) return this;
  return dblOffset(toInternal(x, unit));
}
double ScalarLinMapMgr::dblOffsetInUnits(int32_t unit) { return fromInternal(offset_, unit); }

double ScalarLinMapMgr::dblMap(double x) {
  // Scale and offset may each be none on their own and are then skipped. With scale 2 and offset
  // 5, 3 becomes 11; with scale 2 and no offset it becomes 6.
  if (!require(active_, rt::sel<"dblMap:">, "mapping not active") || none(x)) return x;
  if (!none(scale_)) x *= scale_;
  if (!none(offset_)) x += offset_;
  return x;
}

// Works in the caller's unit: only the offset is converted, since the scale is a plain factor. If
// the internal offset 1000 is 1 in the given unit, then 3 with scale 2 gives 3 * 2 + 1 = 7.
double ScalarLinMapMgr::dblMapInputUnits(double x, int32_t unit) {
  if (!require(active_, rt::sel<"dblMap:inputUnits:">, "mapping not active") || none(x)) return x;
  if (!none(scale_)) x *= scale_;
  if (!none(offset_)) {
    const double off = dblOffsetInUnits(unit);
    // Without a usable offset the answer is none rather than a value that was scaled but not
    // shifted.
    if (none(off)) return kNoValue;
    x += off;
  }
  return x;
}

ScalarLinMapMgr* ScalarLinMapMgr::copyContentsFrom(MappingMgr* other) {
  MappingMgr::copyContentsFrom(other);
  // A manager of another kind contributes only the base settings. active_ comes from the source
  // and is not derived again, so a mapping switched off by disable() is also off in the copy.
  if (other && other->isKindOf(staticClass())) {
    scale_ = static_cast<ScalarLinMapMgr*>(other)->scale_;
    offset_ = static_cast<ScalarLinMapMgr*>(other)->offset_;
  }
  changed();
  return this;
}

rt::CharString* ScalarLinMapMgr::valueDescr() {
  return rt::CharString::sprintf("%s", format_value_pair(scale_, offset_, unit_).c_str());
}

rt::CharString* ScalarLinMapMgr::valueDescr(const char* text) {
  ValuePairText v;
  // Parsing finishes before any setter runs, which is what keeps the manager unchanged on a bad
  // text.
  const std::string message = parse_value_pair(text, false, unit_, converter_, &v);
  if (!message.empty()) return rt::CharString::sprintf("%s", message.c_str());
  // The scale has no unit, so the unit in the text applies to the offset alone. Each setter that
  // finds a difference sends its own changed(), so one text can notify listeners twice.
  dblScale(v.first);
  if (v.unit == 0)
    dblOffset(v.second);
  else
    dblOffsetInUnits(v.second, v.unit);
  return nullptr;
}

// ---- ScalarNormalMgr

ScalarNormalMgr::ScalarNormalMgr() : srcMin_(kNoValue), srcMax_(kNoValue), dstMin_(kNoValue), dstMax_(kNoValue) {}

ScalarNormalMgr* ScalarNormalMgr::enable() {
  // All four limits are needed; setting any one to none switches the normalisation off.
  active_ = !none(srcMin_) && !none(srcMax_) && !none(dstMin_) && !none(dstMax_);
  return this;
}

// The shared path of the four limits: slot points at the member to write, and a value equal to the
// stored one causes no notification.
ScalarNormalMgr* ScalarNormalMgr::set(double* slot, double x) {
  if (!require(adjustable_, rt::sel<"dblSrcMin:">, "normalization not adjustable") || x == *slot) return this;
  *slot = x;
  enable();
  changed();
  return this;
}
ScalarNormalMgr* ScalarNormalMgr::dblSrcMin(double x) { return set(&srcMin_, x); }
ScalarNormalMgr* ScalarNormalMgr::dblSrcMax(double x) { return set(&srcMax_, x); }
ScalarNormalMgr* ScalarNormalMgr::dblDstMin(double x) { return set(&dstMin_, x); }
ScalarNormalMgr* ScalarNormalMgr::dblDstMax(double x) { return set(&dstMax_, x); }
ScalarNormalMgr* ScalarNormalMgr::dblSrcMinInUnits(double x, int32_t unit) {
  if (!require(adjustable_, rt::sel<"dblSrcMin:inUnits:">, "normalization not adjustable")) return this;
  return set(&srcMin_, toInternal(x, unit));
}
ScalarNormalMgr* ScalarNormalMgr::dblSrcMaxInUnits(double x, int32_t unit) {
  if (!require(adjustable_, rt::sel<"dblSrcMax:inUnits:">, "normalization not adjustable")) return this;
  return set(&srcMax_, toInternal(x, unit));
}

double ScalarNormalMgr::dblNormalize(double x) {
  if (!require(active_, rt::sel<"dblNormalize:">, "normalization not active") || none(x)) return x;
  if (srcMax_ == srcMin_) return kNoValue;
  // With source 0 to 10 and destination 100 to 200, 2.5 gives 100 + 0.25 * 100 = 125. Nothing is
  // clamped: 12 gives 220.
  return dstMin_ + (x - srcMin_) / (srcMax_ - srcMin_) * (dstMax_ - dstMin_);
}

double ScalarNormalMgr::dblNormalizeInputUnits(double x, int32_t unit) {
  if (!require(active_, rt::sel<"dblNormalize:inputUnits:">, "normalization not active") || none(x)) return x;
  const double n = dblNormalize(toInternal(x, unit));
  // The destination limits are in the internal unit, so the result has to go back to the caller's
  // unit. None from an empty source interval passes through as none.
  return fromInternal(n, unit);
}

ScalarNormalMgr* ScalarNormalMgr::copyContentsFrom(MappingMgr* other) {
  MappingMgr::copyContentsFrom(other);
  if (other && other->isKindOf(staticClass())) {
    auto* o = static_cast<ScalarNormalMgr*>(other);
    srcMin_ = o->srcMin_;
    srcMax_ = o->srcMax_;
    dstMin_ = o->dstMin_;
    dstMax_ = o->dstMax_;
  }
  changed();
  return this;
}

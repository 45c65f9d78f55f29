/*
 * Holds one number in an internal unit and converts to and from other units through a converter
 * that the cell only borrows. Typed text goes through parse and then the same setter that code and
 * scripts use, so the revert value, validity and the "changed" notice are handled in one place.
 * The converter field has two filled states with different duties: a live object, with which the
 * cell is registered as a dependent, or a class-name text, which the cell owns and frees. A change
 * to that field must first settle the state it is in.
 */
#include "views/params/num_pc.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/hooks.h"
#include "core/text/read_decimal.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/unit_text.h"
#include "results/unit_converters/units.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"

TS_CLASS(NumPC, ParamCell, TS_PARAMCELL_DESC "i@ddiddiiiiii", rt::Archivable::yes,
         TS_FIELDS(internalUnits_, converter_, number_, revertNumber_, reserved1_, maxNumber_, minNumber_,
                   defaultWidth_, defaultPrec_, hugeAllowed_, enabled_, reserved2_, reserved3_),
         TS_FACTORY("internalUnits:unitsConverter:", internalUnitsUnitsConverterNew), TS_OP("number", number),
         TS_OP("number:", number), TS_OP("number:inUnits:", numberInUnits), TS_OP("numberInUnits:", numberInUnits),
         TS_OP("convertToInternal:fromUnits:", convertToInternalFromUnits),
         TS_OP("convertFromInternal:toUnits:", convertFromInternalToUnits), TS_OP("minNumber", minNumber),
         TS_OP("maxNumber", maxNumber), TS_OP("minNumber:", minNumber), TS_OP("maxNumber:", maxNumber),
         TS_OP("defaultWidth", defaultWidth), TS_OP("defaultPrec", defaultPrec), TS_OP("defaultWidth:", defaultWidth),
         TS_OP("defaultPrec:", defaultPrec), TS_OP("hugeAllowed", hugeAllowed), TS_OP("hugeAllowed:", hugeAllowed),
         TS_OP("isEnabled", isEnabled), TS_OP("enable", enable), TS_OP("disable", disable),
         TS_OP("internalUnits:unitsConverter:", internalUnitsUnitsConverter), TS_OP("internalUnits", internalUnits),
         TS_OP("unitsConverter", unitsConverter), TS_OP("limitsMgr", limitsMgr), TS_OP("userLimits", userLimits),
         TS_OP("isAdjusted", isAdjusted));

namespace {

// The field holds the converter, or while it is unbound the text of the converter's class name.
bool is_name(rt::Object* o) { return o && o->isKindOf(rt::CharString::staticClass()); }
// Nil is neither a name nor a converter, so both tests fail on it.
bool is_converter(rt::Object* o) { return o && !is_name(o); }

// The callers make sure that c is not nil. A converter that is no UnCvtr is asked by selector
// instead.
double convert(rt::Object* c, double v, int32_t from, int32_t to) {
  if (c->isKindOf(UnCvtr::staticClass())) return static_cast<UnCvtr*>(c)->convertFromTo(v, from, to);
  return c->perform(rt::sel<"convert:from:to:">, v, from, to).dbl();
}

// "%g" keeps six significant digits: 0.12345678 becomes "0.123457".
std::string g_text(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// "%g" of the bound and of the value agree: the user typed the bound as an item shows it.
bool prints_like(double v, double bound) { return g_text(v) == g_text(bound); }

}  // namespace

NumPC* NumPC::internalUnitsUnitsConverterNew(const rt::Class* cls, int32_t units, rt::Object* converter) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* c = static_cast<NumPC*>(cls->create());
  c->internalUnitsUnitsConverter(units, converter);
  c->enabled_ = 1;
  return c;
}

// ---- value and range

const char* NumPC::checkArchived() {
  if (const char* why = ParamCell::checkArchived()) return why;
  return is_converter(converter_) ? "a number cell carries a converter, which no file holds" : nullptr;
}

NumPC* NumPC::number(double v) {
  // No value skips the range test; as an infinity it would fail against a finite maximum.
  if (!is_no_value(v) && (v > maxNumber_ || v < minNumber_)) return this;
  // Validity counts here too: a new cell already holds 0.0, and setting 0 must still make it valid
  // and tell "changed".
  if (v == number_ && dataValid()) return this;
  number_ = v;
  // Tested before setValid, so only the first number after an invalid state is kept. Setting 5 and
  // then 8 leaves 5 to revert to.
  if (!dataValid()) revertNumber_ = v;
  setValid(1);
  changed();
  return this;
}

NumPC* NumPC::numberInUnits(double v, int32_t units) {
  return number(is_no_value(v) ? kNoValue : convertToInternalFromUnits(v, units));
}

double NumPC::numberInUnits(int32_t units) {
  return is_no_value(number_) ? kNoValue : convertFromInternalToUnits(number_, units);
}

double NumPC::convertToInternalFromUnits(double v, int32_t units) {
  rt::Object* c = unitsConverter();
  // Without a live converter, which includes a cell that holds only the class name, the number
  // passes through unchanged.
  return c ? convert(c, v, units, internalUnits_) : v;
}

double NumPC::convertFromInternalToUnits(double v, int32_t units) {
  rt::Object* c = unitsConverter();
  return c ? convert(c, v, internalUnits_, units) : v;
}

NumPC* NumPC::minNumber(double v) {
  if (v == minNumber_) return this;
  minNumber_ = v;
  // The notice carries its own aspect, so a dependent can tell a new bound from a new number.
  changed(rt::sel<"minNumber:">);
  return this;
}

NumPC* NumPC::maxNumber(double v) {
  if (v == maxNumber_) return this;
  maxNumber_ = v;
  changed(rt::sel<"maxNumber:">);
  return this;
}

// ---- units and item support

NumPC* NumPC::internalUnitsUnitsConverter(int32_t units, rt::Object* converter) {
  // Settles the old field before it is overwritten: a live converter loses this dependent, a
  // class-name text is freed. Setting the same live converter again therefore does not register
  // the cell twice.
  dropConverterField();
  internalUnits_ = units;
  converter_ = converter;
  // A text given as the converter is not registered with; the cell owns it from here on.
  if (is_converter(converter_)) converter_->addDependent(this);
  return this;
}

rt::Object* NumPC::unitsConverter() const { return is_converter(converter_) ? converter_ : nullptr; }

const char* NumPC::converterClassName() const {
  return is_name(converter_) ? static_cast<rt::CharString*>(converter_)->str() : "";
}

std::string NumPC::bindConverterFrom(rt::Object* const* candidates, int count) {
  if (!is_name(converter_)) return "";
  const std::string name = converterClassName();
  if (name.empty()) return "";
  // Only the converters the unit table knows can stand behind a number item.
  const rt::Class* cls = rt::class_named(name);
  if (!cls || !cls->isSubclassOf(UnCvtr::staticClass()) || !Units::knowsConverterClass(name.c_str()))
    return "cvtrClass = " + name;
  for (int i = 0; i < count; ++i) {
    rt::Object* c = candidates[i];
    // The comparison uses name() because that is the text fileOutFor and disconnectFromTree store
    // for a converter.
    if (c && std::strcmp(c->name(), name.c_str()) == 0) {
      internalUnitsUnitsConverter(internalUnits_, c);
      return "";
    }
  }
  return "no converter " + name + " for " + identSTR();
}

NumPC* NumPC::hugeAllowed(int32_t flag) {
  hugeAllowed_ = flag;
  return this;
}

// Tells "changed" even when the cell was enabled already; disable does likewise.
NumPC* NumPC::enable() {
  enabled_ = 1;
  changed();
  return this;
}

NumPC* NumPC::disable() {
  enabled_ = 0;
  changed();
  return this;
}

NumPC* NumPC::defaultWidth(int32_t w) {
  defaultWidth_ = w;
  return this;
}

NumPC* NumPC::defaultPrec(int32_t p) {
  defaultPrec_ = p;
  return this;
}

const rt::Class* NumPC::configClass() { return Units::numVwCfgClass(unitsConverter()); }

// ---- text

rt::CharString* NumPC::valueDescr() {
  // Files carry the largest finite double for no value.
  if (!dataValid() || is_no_value(number_)) return rt::CharString::sprintf("?");
  return rt::CharString::sprintf("%g %s", number_, Units::abbrevSTR(internalUnits_));
}

rt::CharString* NumPC::valueDescr(const char* text) {
  double v = 0;
  const std::string why = parse(text, &v);
  if (!why.empty()) return rt::CharString::sprintf("%s", why.c_str());
  // The setter ignores a number out of range without a word, so parse has already refused such a
  // number with a message or moved it onto the bound.
  number(v);
  return nullptr;
}

// Decimal numbers only: "nan", "inf" and hexadecimal would pass every bound check as values.
std::string NumPC::parse(const char* text, double* value) {
  const std::string syntax = " Syntax error. ";
  // A null text is read as an empty one and ends as a syntax error.
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return syntax;
  double v = 0;
  // The count n marks where the unit text starts: "12.5 um" gives 4 and leaves " um".
  const size_t n = u_read_decimal_double(p, &v);
  if (n == 0) {
    std::string upper;
    for (const char* q = p; *q; ++q) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*q)));
    // rfind with position 0 tests the beginning only, so "?" and "unknown", in upper or lower case
    // and with anything after them, mean no value.
    if (upper.rfind("?", 0) == 0 || upper.rfind("UNKNOWN", 0) == 0) {
      *value = kNoValue;
      return "";
    }
    return syntax;
  }
  // A number beyond the double range would read as an infinity, which is our no value.
  if (v == kNoValue || v == -kNoValue) return syntax;
  const std::string unitText = unit_text_after(p + n);
  rt::Object* cvtr = unitsConverter();
  // A cell that holds only the class name still counts as having a converter when the unit text is
  // read, although it cannot convert.
  const bool hasConverter = cvtr || is_name(converter_);
  int32_t unit = 0;
  if (std::string why = read_unit_text(unitText, internalUnits_, hasConverter, &unit); !why.empty()) return why;
  if (unit) {
    // A unit typed into a cell without a live converter yields kNoValue here and so ends in the
    // incompatible-unit message. With unit 0 the number is taken as it stands.
    const double converted = cvtr ? convert(cvtr, v, unit, internalUnits_) : kNoValue;
    if (is_no_value(converted) || converted == -kNoValue) return incompatible_unit_message(unitText, internalUnits_);
    v = converted;
  }
  // The range is checked after conversion, in the internal unit. With a maximum of 0.12345678, a
  // typed 0.123457 is above it, but both print as "0.123457", so the maximum itself is stored;
  // 0.1235 prints differently and is refused.
  if (v < minNumber_) {
    if (!prints_like(v, minNumber_))
      return " Value is out of range. It is less than the minimum value " + g_text(minNumber_) + " ";
    v = minNumber_;
  } else if (v > maxNumber_) {
    if (!prints_like(v, maxNumber_))
      return " Value is out of range. It is greater than the maximum value " + g_text(maxNumber_) + " ";
    v = maxNumber_;
  }
  *value = v;
  return "";
}

// ---- tree, archive and lifetime

ParamCell* NumPC::parent(rt::Object* p) {
  ParamCell::parent(p);
  // A cell leaving its parent and the user's custom controls are not checked.
  if (!p || std::strstr(identSTR(), "P_CUSTOM_CONTROL_")) return this;
  // The guard is for the trees applications build, where every converter is at hand; a cell tree
  // made on its own (a data cell without an application) may well lack one.
  const rt::Class* app = rt::class_named("App");
  rt::Object* top = root();
  if (!app || !top || !top->isKindOf(app)) return this;
  if (converter_ && !is_name(converter_)) Units::numVwCfgClass(converter_);
  // A class-name text counts as a converter, so a loaded cell that is not bound yet passes. Both
  // present or both absent is accepted; units without a converter, or the reverse, is reported.
  const bool hasConverter = converter_ != nullptr, hasUnits = internalUnits_ != 0;
  if (hasConverter != hasUnits) {
    tb_printf("\n unitsConverter=%s  internalUnits=%d (%s)  ident=%s\n", converter_ ? converter_->name() : "Nil",
              internalUnits_, Units::nameSTR(internalUnits_), identSTR());
    error(" Invalid combination of units converter and internal units ");
  }
  return this;
}

ParamCell* NumPC::revert() {
  // The setter applies the range here as well: a revert number that later bounds exclude is
  // ignored and the current number stays.
  if (dataValid() && !dataInvalidWhenFiledIn()) number(revertNumber_);
  return this;
}

ParamCell* NumPC::copyContentsFrom(ParamCell* other) {
  ParamCell::copyContentsFrom(other);
  if (!other || !other->isKindOf(staticClass()) || !other->dataValid()) return this;
  const double v = static_cast<NumPC*>(other)->number_;
  number(v);
  // The setter replaces the revert number only on a cell that was not valid, so it is stored here
  // for the other case.
  revertNumber_ = v;
  return this;
}

ParamCell* NumPC::disconnectFromTree() {
  ParamCell::disconnectFromTree();
  // The cell leaves the converter's dependents before the name takes its place, because afterwards
  // the field no longer leads to the converter. Until it is bound again, conversions return their
  // input unchanged.
  if (is_converter(converter_)) {
    rt::Object* c = converter_;
    c->removeDependent(this);
    converter_ = rt::CharString::sprintf("%s", c->name());
  }
  return this;
}

rt::Object* NumPC::copy() {
  auto* c = static_cast<NumPC*>(ParamCell::copy());
  if (c) {
    // The copy must not share these pointers: a text would be freed by both cells, and the copy is
    // not registered with a live converter.
    c->converter_ = nullptr;
    c->writtenName_ = nullptr;
  }
  return c;
}

void NumPC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ParamCell::updateBecause(sender, aspect);
  if (!sender || sender != converter_) return;
  if (aspect == rt::Sel(rt::sel<"changed">)) {
    // The stored number is the same, but its value in other units may differ, so the dependents
    // are told again.
    if (dataValid()) changed();
  } else if (aspect == rt::Sel(rt::sel<"free">)) {
    // The converter is going away, so the field is cleared without calling it again.
    converter_ = nullptr;
  }
}

rt::Object* NumPC::fileOutFor(rt::AsciiFiler* filer) {
  // The saved number becomes the revert number before the record is written, so the file holds
  // both alike.
  if (dataValid()) revertNumber_ = number_;
  rt::Object* live = converter_;
  if (is_converter(live)) {
    // The filer writes the text after this record; it stays until the file is complete.
    if (writtenName_) writtenName_->free();
    writtenName_ = rt::CharString::sprintf("%s", live->name());
    converter_ = writtenName_;
    filer->sendNotification(this);
  }
  rt::Object* answer = ParamCell::fileOutFor(filer);
  // The live converter returns as soon as the record is written, so the cell can convert while the
  // rest of the file is still being made; writtenName_ keeps the text until fileComplete.
  converter_ = live;
  return answer;
}

void NumPC::fileComplete(rt::AsciiFiler* filer) {
  ParamCell::fileComplete(filer);
  if (writtenName_) writtenName_->free();
  writtenName_ = nullptr;
}

void NumPC::disownLinks() {
  ParamCell::disownLinks();
  // A class-name text is left out because the cell does own it.
  if (is_converter(converter_)) converter_->notOwner();
}

rt::Object* NumPC::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = ParamCell::awakeFrom(filer);
  // A cell that holds only the class name registers later, when bindConverterFrom finds its
  // converter.
  if (is_converter(converter_)) converter_->addDependent(this);
  return answer;
}

// A borrowed converter is only unregistered from, while an owned text is freed. The field ends as
// nil, so a second call does nothing.
void NumPC::dropConverterField() {
  if (is_converter(converter_))
    converter_->removeDependent(this);
  else if (converter_)
    converter_->free();
  converter_ = nullptr;
}

void NumPC::terminate() {
  dropConverterField();
  // Still set only when the cell ends before its file was complete.
  if (writtenName_) writtenName_->free();
  writtenName_ = nullptr;
  ParamCell::terminate();
}

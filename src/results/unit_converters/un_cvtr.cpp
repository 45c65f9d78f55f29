/*
 * Holds the base of the unit converters, the length and angle converters, and the log lines for
 * plot axes that cannot convert yet. The base keeps a converter registered as a dependent of each
 * input slot a subclass exposes through inputCount and input: watch fills a slot, awakeFrom
 * registers again after loading, updateBecause passes changes on and terminate lets go. The axis
 * notes work as a pair over two sets shared under one mutex.
 */
#include "results/unit_converters/un_cvtr.h"

#include <cmath>
#include <mutex>
#include <set>

#include "core/hooks.h"
#include "runtime/class_def.h"
#include "units/unit_functions.h"
#include "units/unit_table.h"
#include "results/unit_converters/units.h"

TS_CLASS(UnCvtr, rt::Object, "#SS", rt::Archivable::yes, TS_FIELDS(), TS_OP("isValidUnit:", isValidUnit),
         TS_OP("canConvertFrom:to:", canConvertFromTo), TS_OP("convert:from:to:", convertFromTo),
         TS_OP("convertPrec:from:to:", convertPrecFromTo), TS_OP("convFactorFrom:to:", convFactorFromTo),
         TS_OP("allConversionsOk", allConversionsOk));
TS_CLASS(LnUnCvtr, UnCvtr, "#SS", rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("convert:from:to:", classConvert));
TS_CLASS(AnUnCvtr, UnCvtr, "#SS", rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("convert:from:to:", classConvert));
TS_CLASS(InvAngUnCvtr, UnCvtr, "#SS", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(SfUnCvtr, UnCvtr, "#SS", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(PwrDensUnCvtr, UnCvtr, "#SS", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(VoUnCvtr, UnCvtr, "#SS", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(FreqUnCvtr, UnCvtr, "#SS", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(VoltageUnCvtr, UnCvtr, "#SS", rt::Archivable::yes, TS_FIELDS());

bool UnCvtr::isValidUnit(int32_t) const { return false; }

double UnCvtr::convertFromTo(double, int32_t, int32_t) { return kNoValue; }

// Converts half a unit of the last place and reads the new place from its magnitude. Two places in
// microns stand for 0.005 um = 5e-6 mm; the floor of the logarithm is -6, so millimetres need 5
// places.
int32_t UnCvtr::convertPrecFromTo(int32_t places, int32_t from, int32_t to) {
  double r = std::fabs(convertFromTo(0.5 * std::pow(10.0, -places), from, to));
  if (is_no_value(r) || !(r > 0.0)) return places;
  return -static_cast<int32_t>(std::floor(std::log10(r))) - 1;
}

double UnCvtr::convFactorFromTo(int32_t from, int32_t to) { return convertFromTo(1.0, from, to); }

double UnCvtr::convertByFactors(double value, int32_t from, int32_t to) const {
  if (from == to) return value;
  if (is_no_value(value) || !isValidUnit(from) || !isValidUnit(to)) return kNoValue;
  // Dividing by the first factor reaches the base unit, multiplying by the second leaves it.
  return value * unit_factor(to) / unit_factor(from);
}

// Setting the same object again does nothing, so a slot does not register twice; a null object
// just releases the slot.
void UnCvtr::watch(Input* slot, rt::Object* o) {
  if (*slot == o) return;
  if (*slot) (*slot)->removeDependent(this);
  *slot = o;
  if (o) o->addDependent(this);
}

double UnCvtr::numberOf(rt::Object* cell) {
  if (!cell || !cell->respondsTo(rt::sel<"number">)) return kNoValue;
  return cell->perform(rt::sel<"number">).dbl();
}

// A change in an input is announced once, even if the same cell fills two slots, because the loop
// returns at the first match. Changes from a sender that is no input are dropped.
void UnCvtr::updateBecause(rt::Object* sender, rt::Sel aspect) {
  for (int i = 0; i < inputCount(); ++i) {
    if (*input(i) != sender) continue;
    // An input that goes is forgotten by its watch; a changed one changes the scale.
    if (aspect != rt::sel<"free">) {
      changed();
      return;
    }
  }
  if (aspect == rt::sel<"free">) rt::Object::updateBecause(sender, aspect);
}

// Calls addDependent directly, since the slots are already filled and watch would return early on
// an equal object.
rt::Object* UnCvtr::awakeFrom(rt::AsciiFiler* filer) {
  // Dependents are not archived: depend on the inputs again.
  for (int i = 0; i < inputCount(); ++i)
    if (rt::Object* o = *input(i)) o->addDependent(this);
  return rt::Object::awakeFrom(filer);
}

// Leaves the inputs before the base class ends the object, so they do not go on notifying a
// converter that is gone.
void UnCvtr::terminate() {
  for (int i = 0; i < inputCount(); ++i) watch(input(i), nullptr);
  rt::Object::terminate();
}

bool LnUnCvtr::isValidUnit(int32_t code) const { return is_length_unit(code); }
double LnUnCvtr::convertFromTo(double value, int32_t from, int32_t to) { return classConvert(value, from, to); }
// A no-value input or equal codes return the value before the range check, so equal foreign codes
// pass unchanged.
double LnUnCvtr::classConvert(double value, int32_t from, int32_t to) {
  if (is_no_value(value) || from == to) return value;
  if (!is_length_unit(from) || !is_length_unit(to)) return kNoValue;
  return convert_length_units(value, from, to);
}

bool AnUnCvtr::isValidUnit(int32_t code) const { return code >= 31 && code <= 36; }
double AnUnCvtr::convertFromTo(double value, int32_t from, int32_t to) { return classConvert(value, from, to); }
double AnUnCvtr::classConvert(double value, int32_t from, int32_t to) {
  if (is_no_value(value) || from == to) return value;
  if (from < 31 || from > 36 || to < 31 || to > 36) return kNoValue;
  return convert_angle_units(value, from, to);
}

// A unit without an abbreviation, null or empty, is replaced by a general phrase so the sentence
// stays readable.
std::string unconverted_axis_text(const char* view, const char* axis, int32_t from, int32_t to) {
  const char* have = Units::abbrevSTR(from);
  const char* want = Units::abbrevSTR(to);
  std::string kept = have && *have ? have : "its own unit";
  // The map's own height unit has a letter nobody outside reads: the line says what it counts.
  if (from == kUnitQuors && have && *have) kept += ", the instrument's phase counts";
  return std::string(view) + ": the " + axis + " stays in " + kept + ", as " + (want && *want ? want : "the chosen unit") +
         " needs a value not known yet (the camera resolution or a wavelength)";
}

namespace {
// Guards both sets below; the callers release it before they print.
std::mutex g_axisGuard;
std::set<std::string> g_axisSaid;     // the texts logged
std::set<std::string> g_axisPending;  // the axes whose last logged line says they kept their unit
std::string axis_key(const char* view, const char* axis) { return std::string(view) + ": the " + axis; }
}  // namespace

// The whole text is the key, so the same axis is logged again when its units differ. The axis
// becomes pending only together with a newly logged text; a repeated text leaves the pending set
// alone.
void note_unconverted_axis(const char* view, const char* axis, int32_t from, int32_t to) {
  const std::string text = unconverted_axis_text(view, axis, from, to);
  {
    std::lock_guard<std::mutex> lock(g_axisGuard);
    if (!g_axisSaid.insert(text).second) return;
    g_axisPending.insert(axis_key(view, axis));
  }
  tb_printf("%s\n", text.c_str());
}

// Erasing the key is both the test and the reset: an axis that was not pending logs nothing, and a
// pending one logs once. View and axis must be spelled as in note_unconverted_axis, or the key
// does not match.
void note_converted_axis(const char* view, const char* axis, int32_t to) {
  const std::string key = axis_key(view, axis);
  {
    std::lock_guard<std::mutex> lock(g_axisGuard);
    if (!g_axisPending.erase(key)) return;
  }
  const char* unit = Units::abbrevSTR(to);
  tb_printf("%s is now in %s\n", key.c_str(), unit && *unit ? unit : "the chosen unit");
}

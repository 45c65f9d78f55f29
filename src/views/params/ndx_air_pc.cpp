/*
 * Computes a refractive index from three input cells and keeps it as the number of a read-only
 * cell. A "changed" from an input leads to calculate, which reads all three again and then tells
 * the cell's own dependents. The inputs are borrowed: the cell registers with them at creation and
 * after loading, and must leave them in terminate.
 */
#include "views/params/ndx_air_pc.h"

#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(NdxAirPC, ParamCell, TS_PARAMCELL_DESC "d@@@@", rt::Archivable::yes,
         TS_FIELDS(number_, temperature_, pressure_, humidity_, reserved_),
         TS_FACTORY("temperaturePC:pressurePC:humidityPC:", temperaturePCPressurePCHumidityPC),
         TS_OP("calculate", calculate), TS_OP("number", number), TS_OP("defaultWidth", defaultWidth),
         TS_OP("defaultPrec", defaultPrec), TS_OP("limitsMgr", limitsMgr), TS_OP("userLimits", userLimits),
         TS_OP("isAdjusted", isAdjusted));

namespace {

// The input's number, or no value when it has none (not set, or set to no value).
double input_value(rt::Object* cell) {
  if (!cell || !cell->respondsTo(rt::sel<"number">)) return kNoValue;
  // An input that does not answer dataValid is taken as valid, and its number decides.
  if (cell->respondsTo(rt::sel<"dataValid">) && !cell->perform(rt::sel<"dataValid">).integer()) return kNoValue;
  const double v = cell->perform(rt::sel<"number">).dbl();
  // Every form of no value, of either sign, becomes kNoValue here, so calculate can test with a
  // plain ==.
  return is_no_value(v) || is_no_value(-v) ? kNoValue : v;
}

void watch(rt::Object* input, NdxAirPC* cell) {
  if (input) input->addDependent(cell);
}

}  // namespace

double NdxAirPC::index_of_air(double t, double p, double h) {
  const double s = 4.07859739 + 0.44301857 * t + 0.00232093 * t * t + 0.00045785 * t * t * t;
  const double w = h * s / 100;
  return 1 + 3.83639e-07 * p * (1 + p * (0.817 - 0.0133 * t) * 1e-06) / (1 + 0.003661 * t) - 5.607943e-08 * w;
}

NdxAirPC* NdxAirPC::temperaturePCPressurePCHumidityPC(const rt::Class* cls, rt::Object* temperature,
                                                      rt::Object* pressure, rt::Object* humidity) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* c = static_cast<NdxAirPC*>(cls->create());
  c->labelSTR(kLabel);
  c->identSTR(kIdent);
  c->temperature_ = temperature;
  c->pressure_ = pressure;
  c->humidity_ = humidity;
  watch(temperature, c);
  watch(pressure, c);
  watch(humidity, c);
  c->readOnly(1);
  c->dataInvalidWhenFiledIn(1);
  c->calculate();
  return c;
}

NdxAirPC* NdxAirPC::calculate() {
  // An input that went away leaves the last index standing.
  if (!temperature_ || !pressure_ || !humidity_) return this;
  const double t = input_value(temperature_), p = input_value(pressure_), h = input_value(humidity_);
  // One missing input is enough for no value. The cell becomes valid even then, so its dependents
  // are told and read kNoValue instead of an outdated index.
  number_ = t == kNoValue || p == kNoValue || h == kNoValue ? kNoValue : index_of_air(t, p, h);
  setValid(1);
  changed();
  return this;
}

const rt::Class* NdxAirPC::configClass() { return rt::class_named("NumVwCfg"); }

void NdxAirPC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ParamCell::updateBecause(sender, aspect);
  if (!sender || (sender != temperature_ && sender != pressure_ && sender != humidity_)) return;
  if (aspect == rt::Sel(rt::sel<"changed">)) calculate();
}

rt::Object* NdxAirPC::copy() {
  auto* c = static_cast<NdxAirPC*>(ParamCell::copy());
  if (c) {
    // The copy is not registered with the inputs, so it keeps no links to them. Its calculate
    // returns at once and the copied number stands.
    c->temperature_ = c->pressure_ = c->humidity_ = nullptr;
    c->reserved_ = nullptr;
  }
  return c;
}

rt::Object* NdxAirPC::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = ParamCell::awakeFrom(filer);
  for (rt::Object* input : {temperature_.get(), pressure_.get(), humidity_.get()}) watch(input, this);
  return answer;
}

void NdxAirPC::terminate() {
  for (rt::Watch<rt::Object>* input : {&temperature_, &pressure_, &humidity_}) {
    // An input that is already gone reads as null and needs no removal.
    if (*input) (*input)->removeDependent(this);
    *input = nullptr;
  }
  ParamCell::terminate();
}

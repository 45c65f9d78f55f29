#include "hardware/phase_context.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(PhaseContext, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("intfScaleFactorCell:wavelengthInCell:userPhaseResCell:obliquityFactorCell:", newWithCells),
         TS_OP("intfScaleFactor", intfScaleFactor), TS_OP("wavelengthIn", wavelengthIn),
         TS_OP("quorPhaseRes", quorPhaseRes), TS_OP("obliquityFactor", obliquityFactor),
         TS_OP("setNotify:", setNotify), TS_OP("notify", notify));

namespace {

enum { kScale, kWaveIn, kPhaseRes, kObliquity };

// A number cell's value in metres where it has units, else its plain number; no value (infinity)
// when the cell holds none.
double number_of(rt::Object* cell, bool metres) {
  if (!cell) return 0;
  if (metres && cell->respondsTo(rt::sel<"numberInUnits:">))
    return cell->perform(rt::sel<"numberInUnits:">, int32_t{15}).dbl();
  return cell->respondsTo(rt::sel<"number">) ? cell->perform(rt::sel<"number">).dbl() : 0;
}

}  // namespace

PhaseContext* PhaseContext::newWithCells(const rt::Class* cls, rt::Object* scale, rt::Object* waveIn,
                                         rt::Object* phaseRes, rt::Object* obliquity) {
  auto* c = static_cast<PhaseContext*>((cls ? cls : staticClass())->create());
  return c->bindCells(scale, waveIn, phaseRes, obliquity);
}

PhaseContext* PhaseContext::bindCells(rt::Object* scale, rt::Object* waveIn, rt::Object* phaseRes,
                                      rt::Object* obliquity) {
  for (rt::Object*& c : cells_)
    if (c) c->removeDependent(this);
  rt::Object* cells[4] = {scale, waveIn, phaseRes, obliquity};
  for (int i = 0; i < 4; ++i) {
    cells_[i] = cells[i];
    if (cells[i]) cells[i]->addDependent(this);
  }
  refresh();
  return this;
}

void PhaseContext::refresh() {
  scale_ = number_of(cells_[kScale], false);
  waveIn_ = number_of(cells_[kWaveIn], true);
  rt::Object* res = cells_[kPhaseRes];
  phaseRes_ = res && res->respondsTo(rt::sel<"selectionKey">)
                  ? static_cast<int32_t>(res->perform(rt::sel<"selectionKey">).integer())
                  : -1;
  obliquity_ = cells_[kObliquity] ? number_of(cells_[kObliquity], false) : 1.0;
}

PhaseContext* PhaseContext::setNotify(int32_t on) {
  notify_ = on ? 1 : 0;
  return this;
}

void PhaseContext::updateBecause(rt::Object* sender, rt::Sel aspect) {
  for (rt::Object*& c : cells_) {
    if (c != sender) continue;
    // A cell that goes is forgotten; the context keeps the value it last read.
    if (aspect == rt::Sel(rt::sel<"free">)) {
      c = nullptr;
      return;
    }
    refresh();
    if (notify_) changed();
    return;
  }
}

void PhaseContext::terminate() {
  for (rt::Object*& c : cells_) {
    if (c) c->removeDependent(this);
    c = nullptr;
  }
  rt::Object::terminate();
}

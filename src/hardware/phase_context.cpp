#include "hardware/phase_context.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(PhaseContext, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("intfScaleFactorCell:wavelengthInCell:userPhaseResCell:obliquityFactorCell:", newWithCells),
         TS_OP("intfScaleFactor", intfScaleFactor), TS_OP("wavelengthIn", wavelengthIn),
         TS_OP("quorPhaseRes", quorPhaseRes), TS_OP("userPhaseRes", userPhaseRes),
         TS_OP("obliquityFactor", obliquityFactor),
         TS_OP("intfScaleFactorCell:wavelengthInCell:userPhaseResCell:obliquityFactorCell:", bindCells),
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
  // Creating a context tells nobody.
  c->notify_ = 0;
  c->bindCells(scale, waveIn, phaseRes, obliquity);
  c->notify_ = 1;
  return c;
}

PhaseContext* PhaseContext::bindCells(rt::Object* scale, rt::Object* waveIn, rt::Object* phaseRes,
                                      rt::Object* obliquity) {
  for (rt::Watch<rt::Object>& c : cells_)
    if (c) c->removeDependent(this);
  const double oldScale = scale_, oldWave = waveIn_, oldObliquity = obliquity_;
  const int32_t oldRes = phaseRes_;
  rt::Object* cells[4] = {scale, waveIn, phaseRes, obliquity};
  for (int i = 0; i < 4; ++i) {
    cells_[i] = cells[i];
    if (cells[i]) cells[i]->addDependent(this);
  }
  for (int i = 0; i < 4; ++i) refresh(i);
  if (!notify_) return this;
  // Values compared as numbers: a NaN never equals anything, so it counts as a change.
  if (scale_ == oldScale && waveIn_ == oldWave && phaseRes_ == oldRes && obliquity_ == oldObliquity) return this;
  changed();
  return this;
}

void PhaseContext::refresh(int which) {
  switch (which) {
    case kScale: scale_ = number_of(cells_[kScale], false); break;
    case kWaveIn: waveIn_ = number_of(cells_[kWaveIn], true); break;
    case kPhaseRes: {
      rt::Object* res = cells_[kPhaseRes];
      phaseRes_ = res && res->respondsTo(rt::sel<"selectionKey">)
                      ? static_cast<int32_t>(res->perform(rt::sel<"selectionKey">).integer())
                      : 0;
      break;
    }
    default: obliquity_ = cells_[kObliquity] ? number_of(cells_[kObliquity], false) : 1.0;
  }
}

PhaseContext* PhaseContext::setNotify(int32_t on) {
  notify_ = on ? 1 : 0;
  return this;
}

void PhaseContext::updateBecause(rt::Object* sender, rt::Sel aspect) {
  rt::Object::updateBecause(sender, aspect);
  for (int i = 0; i < 4; ++i) {
    if (!sender || cells_[i] != sender) continue;
    // A cell that goes is forgotten by its watch, the context keeping the value it last read;
    // every change of a cell is passed on, whether or not its value moved.
    if (aspect == rt::Sel(rt::sel<"changed">)) {
      refresh(i);
      if (notify_) changed();
    }
    return;
  }
}

void PhaseContext::terminate() {
  for (rt::Watch<rt::Object>& c : cells_) {
    if (c) c->removeDependent(this);
    c = nullptr;
  }
  rt::Object::terminate();
}

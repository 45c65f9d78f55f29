// The dynamic data of a numeric result: the values it takes over a stroboscopic sweep, the
// five-bucket analysis of each completed frequency, and the amplitude, phase and Nyquist plots
// that show the analysed curves. The plot classes live above the results and are made by name.
#include <string>

#include "analysis/wavelength_tuning/five_bucket.h"
#include "core/errors.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"

namespace {

constexpr int32_t kHertz = 1101, kDegrees = 33;

enum DynPlot { kAmplitude, kPhase, kNyquist };

struct DynPlotKind {
  const char* yLabel;  // the factory's y label; the Nyquist plot also names its x
  const char* ident;
  const char* label;  // around the result's own label
};
constexpr DynPlotKind kDynPlots[3] = {
    {"Amplitude", "D_DYN_AMPL", "Amplitude"},
    {"Phase", "D_DYN_PHASE", "Phase"},
    {"Imaginary", "D_DYN_NYQUIST", "Nyquist"},
};

rt::Object* model_converter(rt::Object* model, rt::Sel which) {
  return model && model->respondsTo(which) ? model->perform(which).obj() : nullptr;
}

}  // namespace

DataCell* NumDC::createDynamicPlot(int kind) {
  if (dynPlots_[kind]) return dynPlots_[kind];
  const rt::Class* cls = rt::class_named("DynamicPlotDC");
  if (!cls) return nullptr;
  const DynPlotKind& k = kDynPlots[kind];
  DataCell* p = kind == kNyquist
                    ? cls->perform(rt::sel<"masterModel:xLabelSTR:yLabelSTR:">, masterModel(), "Real", k.yLabel).as<DataCell>()
                    : cls->perform(rt::sel<"masterModel:yLabelSTR:">, masterModel(), k.yLabel).as<DataCell>();
  if (!p) return nullptr;
  dynPlots_[kind] = p;
  p->dataPtr(&sweepData_)->updateMode(1);
  p->identSTR(k.ident);
  p->perform(rt::sel<"source:">, this);
  if (kind != kNyquist)
    p->perform(rt::sel<"xUnits:xUnitsConverter:">, kHertz,
               model_converter(masterModel(), rt::sel<"frequencyUnitsConverter">));
  if (kind == kPhase)
    p->perform(rt::sel<"yUnits:yUnitsConverter:">, kDegrees,
               model_converter(masterModel(), rt::sel<"angleUnitsConverter">));
  if (*labelSTR()) {
    const std::string label = std::string(k.label) + " (" + labelSTR() + ")";
    p->labelSTR(label.c_str());
  }
  addChild(p);
  return p;
}

DataCell* NumDC::createAmplitudePlot() { return createDynamicPlot(kAmplitude); }
DataCell* NumDC::createPhasePlot() { return createDynamicPlot(kPhase); }
DataCell* NumDC::createNyquistPlot() { return createDynamicPlot(kNyquist); }

void NumDC::pointDynamicPlots() {
  sweepData_.sweep = dynInput_.sweep;
  sweepData_.count = dynInput_.amplitude ? dynInput_.outputCount : 0;
  sweepData_.amplitude = dynInput_.amplitude;
  sweepData_.phase = dynInput_.phase;
  sweepData_.real = dynInput_.real;
  sweepData_.imaginary = dynInput_.imaginary;
  if (DataCell* p = dynPlots_[kAmplitude]) p->perform(rt::sel<"yDataPtr:">, rt::Value::record(dynInput_.amplitude, 0));
  if (DataCell* p = dynPlots_[kPhase]) p->perform(rt::sel<"yDataPtr:">, rt::Value::record(dynInput_.phase, 0));
  if (DataCell* p = dynPlots_[kNyquist]) {
    p->perform(rt::sel<"yDataPtr:">, rt::Value::record(dynInput_.imaginary, 0));
    p->perform(rt::sel<"xDataPtr:">, rt::Value::record(dynInput_.real, 0));
  }
}

void NumDC::allocateDynamicData() {
  const int err = dyn_alloc_filter_input(&dynInput_, true);
  if (err == ERR_NO_MEM) error("out of memory");
  else if (err && masterModel() && masterModel()->respondsTo(rt::sel<"tberrNum:">))
    masterModel()->perform(rt::sel<"tberrNum:">, err);
}

NumDC* NumDC::updateSweepInfo(void* sweep) {
  dyn_free_filter_input(&dynInput_);
  dynInput_.sweep = static_cast<dynMovie*>(sweep);
  if (dynEnabled_ && dynInput_.sweep) allocateDynamicData();
  pointDynamicPlots();
  const dynMovie* s = dynInput_.sweep;
  for (int kind : {kAmplitude, kPhase}) {
    DataCell* p = dynPlots_[kind];
    if (!p || !s) continue;
    p->perform(rt::sel<"xAxisMin:">, double(s->frequencyStart));
    p->perform(rt::sel<"xAxisMax:">, double(s->frequencyEnd));
  }
  for (DataCell* p : dynPlots_)
    if (p) p->update();
  changed();
  return this;
}

NumDC* NumDC::dynamicEnabled(int32_t on) {
  dynEnabled_ = on ? 1 : 0;
  // The plots point into the arrays, so they follow them when the arrays are made.
  if (dynEnabled_ && !dynInput_.input && dynInput_.sweep) {
    allocateDynamicData();
    pointDynamicPlots();
  }
  return this;
}

NumDC* NumDC::appendDynamicData(int64_t index) { return appendDynamicDataIndex(value_, index); }

NumDC* NumDC::appendDynamicDataIndex(double value, int64_t index) {
  dynFilterInput& f = dynInput_;
  // Every plot of the result relays the same sample; only the next index is taken, and only
  // while there is room for it.
  if (!f.input || index != f.inputCount || f.inputCount >= f.inputSize) return this;
  f.input[f.inputCount++] = value;
  const int32_t phases = f.sweep ? f.sweep->phaseCount : 0;
  if (phases <= 0 || f.inputCount % phases != 0) return this;
  if (const int err = dyn_five_bucket(&f, false)) {
    if (err == ERR_NO_MEM) error("out of memory");
    else if (masterModel() && masterModel()->respondsTo(rt::sel<"tberrNum:">))
      masterModel()->perform(rt::sel<"tberrNum:">, err);
    return this;
  }
  sweepData_.count = f.outputCount;
  for (DataCell* p : dynPlots_)
    if (p) p->update();
  return this;
}

NumDC* NumDC::clearDynamicData() {
  dynInput_.inputCount = dynInput_.outputCount = 0;
  sweepData_.count = 0;
  return this;
}

/*
 * Turns a measured height map into a BRDF curve and offers that curve to a plot. The factory
 * builds four editable parameters, four read-only attributes that record the values last used, and
 * a child plot that fetches the curve by selector. A parameter change only marks the data stale;
 * process() then pulls the map from the data source, has br_brdf compute the samples, and keeps
 * those beyond the incident angle. Data counts as valid only after a complete run.
 */
#include "applications/microscope/brdf_dc.h"

#include "hardware/phase_context.h"

#include "analysis/texture/spectra/brdf.h"
#include "app/engine/app2.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "plot_cells/other_plot_cells.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"

// The selector "brdfVectorPtr" is bound to brdfVectorRecord, which returns the same record as an
// untyped pointer. The plot built in masterModelNew asks for the curve under this selector, so the
// two names must stay equal.
TS_CLASS(BrdfDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", masterModelNew),
         TS_OP("configClass", configClass), TS_OP("brdfVectorPtr", brdfVectorRecord));

namespace {
constexpr int32_t kBrdfMetres = 15, kBrdfDegrees = 33;
}  // namespace

BrdfDC::~BrdfDC() { dm_free_flt_pnt2_ary(&vector_); }

BrdfDC* BrdfDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<BrdfDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_BRDF")->labelSTR("BRDF");
  dm_init_flt_pnt2_ary(&c->vector_);
  // Yields null when there is no model or it does not answer the selector, so the cells can still
  // be built without a converter.
  auto conv = [&](rt::Sel s) { return model && model->respondsTo(s) ? model->perform(s).obj() : nullptr; };
  rt::Object* linear = conv(rt::sel<"linearUnitsConverter">);
  rt::Object* angle = conv(rt::sel<"angleUnitsConverter">);
  // Units of 0 select a plain NumPC with no converter, as the refractive index needs, being a pure
  // ratio.
  auto cell = [&](const char* ident, const char* label, int32_t units, rt::Object* converter) {
    NumPC* n = units ? NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), units, converter) : rt::make<NumPC>();
    n->identSTR(ident)->labelSTR(label);
    return n;
  };
  c->wavelength_ = cell("P_WAVELENGTH", "Wavelength:", kBrdfMetres, linear);
  c->wavelength_->minNumber(1e-7)->maxNumber(1e-4);
  // Numbers are set in internal units: 6.328e-7 m is 632.8 nm, inside the 0.1 to 100 micrometre
  // range set above.
  c->wavelength_->number(6.328e-7);
  c->index_ = cell("P_REFRACTIVE_INDEX", "Refractive Index:", 0, nullptr);
  c->index_->minNumber(1);
  c->index_->number(1);
  c->index_->defaultWidth(8)->defaultPrec(6);
  c->incident_ = cell("P_INCIDENT_ANGLE", "Incident Angle:", kBrdfDegrees, angle);
  c->incident_->minNumber(0)->maxNumber(90);
  c->incident_->number(45);
  c->incident_->defaultWidth(4)->defaultPrec(1);
  c->scatter_ = cell("P_SCATTER_ANGLE", "Scatter Angle:", kBrdfDegrees, angle);
  c->scatter_->minNumber(-180)->maxNumber(180);
  c->scatter_->number(45);
  c->scatter_->defaultWidth(4)->defaultPrec(1);
  // Registering as a dependent is what brings edits of these four cells to updateBecause.
  for (NumPC* p : {c->wavelength_, c->index_, c->incident_, c->scatter_}) {
    p->rt::Object::addDependent(c);
    c->addParam(p);
  }
  c->wavelengthA_ = cell("A_WAVELENGTH", "Wavelength:", kBrdfMetres, linear);
  c->indexA_ = cell("A_REFRACTIVE_INDEX", "Refractive Index:", 0, nullptr);
  c->indexA_->defaultWidth(8)->defaultPrec(6);
  c->incidentA_ = cell("A_INCIDENT_ANGLE", "Incident Angle:", kBrdfDegrees, angle);
  c->incidentA_->defaultWidth(4)->defaultPrec(1);
  c->scatterA_ = cell("A_SCATTER_ANGLE", "Scatter Angle:", kBrdfDegrees, angle);
  c->scatterA_->defaultWidth(4)->defaultPrec(1);
  // The attributes get no dependent, so writing them at the end of process() does not mark the new
  // curve stale.
  for (NumPC* a : {c->wavelengthA_, c->indexA_, c->incidentA_, c->scatterA_}) {
    a->readOnly(1);
    c->addAttrib(a);
  }
  if (auto* plot = static_cast<VecPlotDC*>(
          D2PlotDC::masterModelUnits(VecPlotDC::staticClass(), model, kBrdfDegrees, angle, 0, nullptr))) {
    plot->identSTR("D_BRDF_PLOT")->labelSTR("BRDF");
    plot->xLabel("As - Ai")->yLabel("BRDF");
    plot->internalXPrec(2)->internalYPrec(3);
    plot->dataSelector(rt::sel<"brdfVectorPtr">);
    plot->dataSource(c);
    c->addChild(plot);
  }
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  return c;
}

const rt::Class* BrdfDC::configClass() { return rt::class_named("DataVwCfg"); }

void BrdfDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  // Other aspects are left to the base class alone. The curve is not recomputed here.
  if (aspect != rt::Sel(rt::sel<"changed">)) return;
  if (sender && (sender == wavelength_ || sender == index_ || sender == incident_ || sender == scatter_))
    setDataStale(1);
}

DataCell* BrdfDC::process() {
  // Validity is dropped first, so each early return below leaves the data marked invalid.
  setDataValid(0);
  auto* source = dynamic_cast<DataCell*>(dataSource());
  if (!source) return this;
  source->requestData();
  if (!source->dataValid()) return this;
  auto* map = static_cast<const datamat*>(source->respondsTo(rt::sel<"datamatPtr">)
                                              ? source->perform(rt::sel<"datamatPtr">).ptr()
                                              : nullptr);
  auto* app = dynamic_cast<App2*>(masterModel());
  if (!map || !app) return this;
  // The map's phase counts become heights by the conditions it was taken in: those of the data's
  // phase context, which follows a measurement, a generated map and a loaded file alike; the
  // application's own values only while it has no such context.
  double waveIn = app->wavelengthIn(), scale = app->intfScaleFactor() * app->obliquityFactor();
  int32_t phaseRes = app->quorPhaseRes();
  // The three values are replaced together, so a context without a positive wavelength contributes
  // none of them.
  if (auto* pc = dynamic_cast<PhaseContext*>(app->units().phaseContext(1)); pc && pc->wavelengthIn() > 0) {
    waveIn = pc->wavelengthIn();
    scale = pc->intfScaleFactor() * pc->obliquityFactor();
    phaseRes = pc->quorPhaseRes();
  }
  const double wavelength = wavelength_->number(), index = index_->number();
  const double incident = incident_->number(), scatter = scatter_->number();
  CurveOwner local;
  int err = local.alloc(kSamples);
  if (!err)
    err = br_brdf(map, waveIn, phaseRes, scale, app->lateralRes(), wavelength, index, incident, scatter, &local.a);
  if (!err) {
    const flt_pnt2_ary& a = local.a;
    // Skips samples up to and including the incident angle, relying on x rising through the array.
    // With an incident angle of 45 and samples at 44.8, 45 and 45.3, first becomes 2 and the first
    // stored x is 0.3.
    int32_t first = 0;
    while (first < a.count && !(a.items[first].x > incident)) ++first;
    if (first == a.count) return this;
    err = dm_resize_flt_pnt2_ary(&vector_, a.count - first, 0);
    if (!err) {
      for (int32_t k = first; k < a.count; ++k)
        vector_.items[k - first] = {float(a.items[k].x - incident), a.items[k].y};
      // Records the values read before the calculation, so the attributes describe this curve
      // whatever the parameters become later.
      wavelengthA_->number(wavelength);
      indexA_->number(index);
      incidentA_->number(incident);
      scatterA_->number(scatter);
      setDataValid(1);
      setDataStale(0);
    }
  }
  if (err) {
    if (rt::Object* mm = masterModel()) mm->perform(rt::sel<"errorNum:">, errorNumToMessage(err));
    userAbortFlag = 1;
  }
  return this;
}

DataCell* BrdfDC::clear() {
  DataSet::clear();
  dm_free_flt_pnt2_ary(&vector_);
  return this;
}

void BrdfDC::terminate() {
  // The pointers are tested because a default-constructed or archived object starts with them
  // null.
  for (NumPC* p : {wavelength_, index_, incident_, scatter_})
    if (p) p->removeDependent(this);
  dm_free_flt_pnt2_ary(&vector_);
  DataSet::terminate();
}

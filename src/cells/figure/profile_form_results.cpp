/*
 * Derives one number per profile: sag and radius of curvature from parabola fits, and
 * peak-to-valley with its angles from the quad test. ProfileFormDC::calc() runs the shared loop
 * and leaves the formula to valueOf() and the set-up to prepare() in the subclasses. QuadTestDC
 * fills three parallel arrays in process(), and its child results fetch them by selector. In both,
 * a profile that gives no result keeps its place with kNoValue, so an index means the same profile
 * throughout.
 */
#include "cells/figure/profile_form_results.h"

#include <cmath>
#include <new>

#include "analysis/texture/profiles/roundness.h"
#include "analysis/texture/statistics/profile_spacing.h"
#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "cells/phase/phase_profile_cell.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class_def.h"


TS_CLASS(ProfileFormDC, Num1DC, TS_NUM1DC_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(Sag1DC, ProfileFormDC, TS_NUM1DC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew));
TS_CLASS(Rad1DC, ProfileFormDC, TS_NUM1DC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew));
TS_CLASS(QuadTestDC, MnuDC, TS_DATACELL_DESC "@", rt::Archivable::yes, TS_FIELDS(angleConverter_),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", make), TS_OP("peakvalArray", peakvalArray),
         TS_OP("peakAngleArray", peakAngleArray), TS_OP("valleyAngleArray", valleyAngleArray));

// ---- per-profile form

ProfileFormDC* ProfileFormDC::made(const rt::Class* cls, rt::Object* model, const char* label, const char* ident) {
  Num1DC* c = Num1DC::masterModelNew(cls, model);
  if (!c || !c->isKindOf(staticClass())) return nullptr;
  c->labelSTR(label)->identSTR(ident)->menuKey(3);
  // Names the request, the validity question and the record of the fits; calc() uses the last of
  // these to find its input.
  c->dataRequestSelector(rt::sel<"requestCurvInfo">);
  c->dataValidSelector(rt::sel<"curvInfoValid">);
  c->dataSelector(rt::sel<"curvInfoCltn">);
  return static_cast<ProfileFormDC*>(c);
}

int32_t ProfileFormDC::calc() {
  values_.clear();
  // When prepare() declines, the fits are not read and the base is given an empty list.
  const auto* fits = prepare() ? figure::record<const std::vector<curvInfo*>>(dataSource(), dataSelector()) : nullptr;
  if (fits) {
    values_.reserve(fits->size());
    for (const curvInfo* f : *fits) values_.push_back(f ? valueOf(*f) : kNoValue);
  }
  // Taken after the loop, because filling the vector can move its storage. An empty list gets a
  // null address with a count of 0.
  view_ = {int32_t(values_.size()), int32_t(values_.size()), values_.empty() ? nullptr : values_.data()};
  // The base reads the values through the data address: this cell's own, also in a copy.
  dataPtr(&view_);
  return Num1DC::calc();
}

Sag1DC* Sag1DC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return static_cast<Sag1DC*>(made(cls ? cls : staticClass(), model, "Sag", "D_SAG"));
}

double Sag1DC::valueOf(const curvInfo& fit) const {
  if (fit.length <= 0) return kNoValue;
  double sag = 0;
  sm_fit_sag(&fit, &sag);
  return sag;
}

Rad1DC* Rad1DC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return static_cast<Rad1DC*>(made(cls ? cls : staticClass(), model, "RadCrv", "D_RAD_CURV"));
}

// Runs once per calc, before valueOf() uses pixel_. A resolution of 0 means no lateral
// calibration, so no radius can be given.
bool Rad1DC::prepare() {
  const double r = model_lateral_res(masterModel());
  if (r == 0) return false;
  pixel_ = convertToInternalFromUnits(r, kUnitMeters);
  return true;
}

double Rad1DC::valueOf(const curvInfo& fit) const {
  // Three points are the least that fix a parabola; the test also keeps L - 1 above zero in the
  // division below.
  if (fit.length <= 2) return kNoValue;
  // Spacing is the end points' distance over the number of intervals, which allows for slanted
  // profiles. From (0,0) to (30,40) with 101 points it is 50 / 100 = 0.5 pixel.
  const double d = std::hypot(double(fit.x2) - fit.x1, double(fit.y2) - fit.y1);
  double radius = 0;
  sm_fit_radius(&fit, pixel_ * d / (fit.length - 1), &radius);
  return radius;
}

// ---- quad test

QuadTestDC* QuadTestDC::make(const rt::Class* cls, rt::Object* model, int32_t heightUnits,
                             rt::Object* heightConverter) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d || !d->isKindOf(staticClass())) return nullptr;
  auto* g = static_cast<QuadTestDC*>(d);
  g->labelSTR("Quad Test")->identSTR("D_QUAD_TEST")->menuKey(3);
  // Created before the table below, where both angle results share it; this cell keeps ownership
  // and frees it in terminate().
  g->angleConverter_ = rt::make<AnUnCvtr>();
  const struct {
    const char* label;
    const char* ident;
    int32_t units;
    rt::Object* converter;
    int32_t precision;  // 0: the result's default
    rt::Sel array;
  } results[] = {{"Quad PV", "D_PV", heightUnits, heightConverter, 0, rt::sel<"peakvalArray">},
                 {"Quad Peak Angle", "D_PEAK_ANGLE", figure::kDegrees, g->angleConverter_, 2, rt::sel<"peakAngleArray">},
                 {"Quad Valley Angle", "D_VALLEY_ANGLE", figure::kDegrees, g->angleConverter_, 2,
                  rt::sel<"valleyAngleArray">}};
  for (const auto& r : results)
    if (NumDC* n = g->addResult(Num1DC::staticClass(), r.label, r.ident, r.units, r.converter)) {
      n->dataSelector(r.array);
      if (r.precision) n->internalPrec(r.precision);
    }
  return g;
}

DataCell* QuadTestDC::process() {
  setDataValid(0);
  // Marked before any early return, so the results read again even when this run ends without
  // values.
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  rt::Object* source = dataSource();
  // A quarter of a circle has no meaning on a straight profile, so the cell stays invalid.
  if (figure::number(source, rt::sel<"linear">, 0) != 0) return this;
  const auto* profiles = figure::record<const std::vector<slice*>>(source, rt::sel<"sliceCltn">);
  const size_t n = profiles ? profiles->size() : 0;
  // Out of memory is a failure of this analysis, reported as one, not the end of the program.
  try {
    // The three arrays grow together to one entry per profile; entries left from an earlier run
    // are overwritten in the loop below.
    for (Values& a : arrays_) a.v.resize(n, kNoValue);
  } catch (const std::bad_alloc&) {
    // The failure may come after some arrays have grown, so all are emptied and bound again; no
    // view is left pointing at storage that has moved.
    for (Values& a : arrays_) a.v.clear(), a.bind();
    if (rt::Object* model = masterModel()) model->perform(rt::sel<"errorNum:">, kMsgOutOfMemory);
    return this;
  }
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    peakvalInfo pv{};
    double peak = 0, valley = 0;
    const bool ok = sm_quad_test((*profiles)[i], &pv, &peak, &valley) == 0;
    arrays_[0].v[i] = ok ? double(pv.pv) : kNoValue;
    arrays_[1].v[i] = ok ? peak : kNoValue;
    arrays_[2].v[i] = ok ? valley : kNoValue;
    // One good profile is enough: of five with two failures, the cell is valid and shows three
    // values.
    any |= ok;
  }
  // Views are bound after the resize, which may have moved the storage; the results would
  // otherwise read old addresses.
  for (Values& a : arrays_) a.bind();
  if (any) setDataValid(1);
  // Cleared even when no profile succeeded, as the run itself was completed.
  setDataStale(0);
  return this;
}

void QuadTestDC::terminate() {
  // The results hold the converter: they go first.
  freeChildren();
  if (angleConverter_) angleConverter_->free();
  // Cleared so that a second call does not free the converter twice.
  angleConverter_ = nullptr;
  for (Values& a : arrays_) a.v = {}, a.bind();
  MnuDC::terminate();
}

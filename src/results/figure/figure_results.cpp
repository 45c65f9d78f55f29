/*
 * Computes the figures reported for a measured surface, such as power, sag, radius of curvature,
 * astigmatism, homogeneity and tilt, from fit records that a cell's data source answers to a
 * selector. A single result does its work in calc(): it stores no value first, then the figure
 * once its inputs are present. The two groups compute several doubles at once in process() and
 * mark their child results stale, so that these read the new numbers. Factories set label,
 * identifier and selector, and a cell needs its selector before it can compute.
 */
#include "results/figure/figure_results.h"

#include <cmath>

#include "core/fit/surface_fit.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"


namespace {
template <class T>
T* named(const rt::Class* cls, rt::Object* model, const char* label, const char* ident) {
  // The object is made from cls when one is given, so cls must be T or derived from it for the
  // cast below to hold.
  NumDC* c = NumDC::masterModelNew(cls ? cls : T::staticClass(), model);
  if (!c) return nullptr;
  c->labelSTR(label)->identSTR(ident)->menuKey(3);
  return static_cast<T*>(c);
}
}  // namespace

namespace {

// The bare 15 in the conversions further down is this same unit code, so the two must change
// together.
constexpr int32_t kMetres = 15;
constexpr int32_t kRadians = 36;

// What the source answers for the operation: a record, a number (no value when it answers none).
const void* source_record(DataCell* c, rt::Sel op) {
  // The selector may be null when a cell was never told which operation to use; that reads as a
  // missing record. The answer is an untyped pointer that stays the source's, and the caller must
  // cast it to the record belonging to that selector.
  rt::Object* source = c->dataSource();
  if (!source || !op || !source->respondsTo(op)) return nullptr;
  return source->perform(op).ptr();
}
double source_number(DataCell* c, rt::Sel op) {
  rt::Object* source = c->dataSource();
  if (!source || !source->respondsTo(op)) return kNoValue;
  rt::Value v = source->perform(op);
  // Sources may answer an integer or a floating number; another kind of value counts as no value.
  if (v.kind() == rt::Value::Kind::Dbl) return v.dbl();
  if (v.kind() == rt::Value::Kind::Int) return static_cast<double>(v.integer());
  return kNoValue;
}
double lateral_res(DataCell* c) {
  // This comes from the master model, not from the data source. 0 stands for a missing lateral
  // calibration, and callers test for it.
  rt::Object* model = c->masterModel();
  return model && model->respondsTo(rt::sel<"lateralRes">) ? model->perform(rt::sel<"lateralRes">).dbl() : 0.0;
}
double convert(rt::Object* converter, double v, int32_t from, int32_t to) {
  // Without a usable converter the number passes through unchanged, which lets cells built without
  // units work in the source's own units.
  if (!converter || !converter->respondsTo(rt::sel<"convert:from:to:">)) return v;
  return converter->perform(rt::sel<"convert:from:to:">, v, from, to).dbl();
}
// r^2 / (2 (-c)), 0 for a flat fit.
double radius_of(double q, double c) { return c == 0 ? 0.0 : q / (2.0 * -c); }

// The fit and the window or radius the formula needs; each result shows no value without them.
struct Form {
  // A null fit is the one sign that the result cannot be computed, whichever input was missing.
  // The sizes stay 0 and the radius stays no value unless they were asked for.
  const surfInfo* fit = nullptr;
  double w = 0, h = 0, r = kNoValue;
};
Form form_of(DataCell* c, bool window, bool radius) {
  Form f;
  // The cell's own selector decides which fit is read; the macro's factory sets it.
  f.fit = static_cast<const surfInfo*>(source_record(c, c->dataSelector()));
  if (window) {
    const auto* win = static_cast<const windowInfo*>(source_record(c, rt::sel<"windowInfoPtr">));
    // Dropping the fit here keeps a formula from running with a width and height of 0, which would
    // show a plausible 0 and not a missing value.
    if (!win) f.fit = nullptr;
    else f.w = win->width, f.h = win->height;
  }
  if (radius) {
    f.r = source_number(c, rt::sel<"radius">);
    if (is_no_value(f.r)) f.fit = nullptr;
  }
  return f;
}

}  // namespace

// Generates the factory and calc() of a result that is one formula. The formula is pasted into
// calc(), so it can use s, W, H, R and this, and it is evaluated only after the null check on the
// fit. The two flags say whether a window or a radius is required; a formula that uses W, H or R
// must set the matching flag.
#define TS_FORM_RESULT_DEF(Name, label, ident, fitOp, window, radius, formula)                \
  TS_CLASS(Name, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(),                     \
           TS_FACTORY("masterModel:", masterModelNew));                                     \
  Name* Name::masterModelNew(const rt::Class* cls, rt::Object* model) {                      \
    Name* c = named<Name>(cls, model, label, ident);                                         \
    if (c) c->dataSelector(rt::sel<fitOp>);                                                  \
    return c;                                                                                \
  }                                                                                          \
  int32_t Name::calc() {                                                                     \
    storeValue(kNoValue);                                                                    \
    const Form f = form_of(this, window, radius);                                            \
    if (!f.fit) return 0;                                                                    \
    const surfInfo& s = *f.fit;                                                              \
    const double W = f.w, H = f.h, R = f.r;                                                  \
    (void)W, (void)H, (void)R;                                                               \
    storeValue(formula);                                                                     \
    return 0;                                                                                \
  }
// The X and Y forms take the quadratic term at half the window, hence the 4: a coefficient of
// 0.002 and W = 100 give 0.002 * 10000 / 4 = 5 for Pwr X and -5 for Sag X. Sag averages both
// coefficients: 0.002 and 0.004 with R = 10 give -0.5 * 0.006 * 100 = -0.3. AstAng is half an
// atan2, so it lies within a quarter turn either side of zero, and it has no value when both terms
// vanish.
TS_FORM_RESULT_DEF(PwrDC, "Power", "D_POWER", "sphSurfInfoPtr", false, true, s.x2y2_coef * R * R)
TS_FORM_RESULT_DEF(PwrxDC, "Pwr X", "D_PWRX", "cylSurfInfoPtr", true, false, s.x2_coef * W * W / 4.0)
TS_FORM_RESULT_DEF(PwryDC, "Pwr Y", "D_PWRY", "cylSurfInfoPtr", true, false, s.y2_coef * H * H / 4.0)
TS_FORM_RESULT_DEF(SagDC, "Sag", "D_SAG", "cylSurfInfoPtr", false, true, -0.5 * (s.x2_coef + s.y2_coef) * R * R)
TS_FORM_RESULT_DEF(SagxDC, "Sag X", "D_SAGX", "cylSurfInfoPtr", true, false, -s.x2_coef * W * W / 4.0)
TS_FORM_RESULT_DEF(SagyDC, "Sag Y", "D_SAGY", "cylSurfInfoPtr", true, false, -s.y2_coef * H * H / 4.0)
TS_FORM_RESULT_DEF(CylTwistDC, "Twist", "D_CYLTWIST", "cylSurfInfoPtr", true, false, -s.xy_coef * H * W / 2.0)
// Without lateral calibration the radius has no value and no message.
TS_FORM_RESULT_DEF(RadDC, "RadCrv", "D_RAD_CURV", "sphSurfInfoPtr", false, false,
                   lateral_res(this) == 0
                       ? kNoValue
                       : radius_of(std::pow(convertToInternalFromUnits(lateral_res(this), 15), 2), s.x2y2_coef))
TS_FORM_RESULT_DEF(AstAngDC, "AstAng", "D_ASTANG", "cylSurfInfoPtr", false, false,
                   s.xy_coef == 0 && s.x2_coef - s.y2_coef == 0 ? kNoValue
                                                                : std::atan2(s.xy_coef, s.x2_coef - s.y2_coef) / 2)
#undef TS_FORM_RESULT_DEF

// ---- astigmatism

TS_CLASS(AstMagDC, NumDC, TS_NUMDC_DESC "*", rt::Archivable::yes, TS_FIELDS(radiusSel_),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("radiusSelector:", radiusSelector));

AstMagDC* AstMagDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  AstMagDC* c = named<AstMagDC>(cls, model, "AstMag", "D_ASTMAG");
  if (c) c->dataSelector(rt::sel<"cylSurfInfoPtr">);
  return c;
}

AstMagDC* AstMagDC::radiusSelector(rt::Sel s) {
  // Replaces the source's "radius" number by another operation, which must answer a pointer to a
  // double.
  radiusSel_ = s;
  return this;
}

int32_t AstMagDC::calc() {
  storeValue(kNoValue);
  const auto* s = static_cast<const surfInfo*>(source_record(this, dataSelector()));
  if (!s) return 0;
  double R = kNoValue;
  if (radiusSel_) {
    // The two routes differ in kind: the chosen operation answers an address, the default one a
    // number. A null address leaves R without a value.
    if (const auto* r = static_cast<const double*>(source_record(this, radiusSel_))) R = *r;
  } else {
    R = source_number(this, rt::sel<"radius">);
  }
  const double y = s->xy_coef, x = s->x2_coef - s->y2_coef;
  // Equal curvatures and no cross term leave the axis undefined, so the cell shows no value and
  // not 0.
  if (is_no_value(R) || (x == 0 && y == 0)) return 0;
  // Divided by the larger of sin and cos of twice the axis: both give sqrt(x^2 + y^2) R^2.
  const double t = std::atan2(y, x);
  // With x = 3, y = 4 and R = 2, the sine is 0.8 and the cosine 0.6, so the result is 4 * 4 / 0.8
  // = 20, the same as 5 * 4. Taking the larger divisor avoids 0 / 0 when one term is zero.
  // Numerator and divisor share their sign, so the magnitude is not negative.
  const double sn = std::sin(t), cs = std::cos(t);
  storeValue(std::fabs(sn) >= std::fabs(cs) ? y * R * R / sn : x * R * R / cs);
  return 0;
}

// ---- camber

TS_CLASS(CamberDC, NumDC, TS_NUMDC_DESC "*", rt::Archivable::yes, TS_FIELDS(windowSel_),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("windowInfoSelector:", windowInfoSelector));

CamberDC* CamberDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  CamberDC* c = named<CamberDC>(cls, model, "Camber", "D_CAMBER");
  if (c) c->dataSelector(rt::sel<"cylSurfInfoPtr">);
  return c;
}

CamberDC* CamberDC::windowInfoSelector(rt::Sel s) {
  // Must be set before the cell computes: without it no window record is found and calc() stores
  // no value.
  windowSel_ = s;
  return this;
}

int32_t CamberDC::calc() {
  storeValue(kNoValue);
  const auto* s = static_cast<const surfInfo*>(source_record(this, dataSelector()));
  const auto* win = static_cast<const windowInfo*>(source_record(this, windowSel_));
  // A fit over no points has coefficients without meaning, so it counts as missing.
  if (!s || !win || s->npoints == 0) return 0;
  const double W = win->width;
  // The sag across the full width, taken at W / 2: a coefficient of -0.0004 and W = 50 give 0.0004
  // * 2500 / 4 = 0.25.
  storeValue(-s->x2_coef * W * W / 4.0);
  return 0;
}

// ---- the radius group

TS_CLASS(RadCrvDC, MnuDC, TS_DATACELL_DESC "i@ddd", rt::Archivable::yes,
         TS_FIELDS(heightUnits_, heightConverter_, radCrv_, radCrvX_, radCrvY_),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", masterModelHeight),
         TS_OP("radCrvNumDC", radCrvNumDC), TS_OP("radCrvXNumDC", radCrvXNumDC), TS_OP("radCrvYNumDC", radCrvYNumDC));

// Builds the group with its three child results. The converter and units go both to the children,
// for display, and to the group, which needs them to bring the lateral resolution into height
// units.
RadCrvDC* RadCrvDC::masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* g = static_cast<RadCrvDC*>(d);
  g->labelSTR("RadCrv")->identSTR("D_RADCRV")->menuKey(3);
  g->dataSelector(rt::sel<"allSurfInfoPtr">);
  g->heightUnits_ = units;
  g->heightConverter_ = converter;
  // The order of this list is the order of the indices in bindResults(): overall, X, Y. Changing
  // one without the other would show a radius under the wrong label.
  for (auto [label, ident] : {std::pair{"RadCrv", "D_RADCRV"}, std::pair{"RadCrv X", "D_RADCRV_X"},
                              std::pair{"RadCrv Y", "D_RADCRV_Y"}})
    if (NumDC* n = g->addResult(NumDC::staticClass(), label, ident, units, converter)) n->dataType('d');
  g->bindResults();
  return g;
}

void RadCrvDC::bindResults() {
  // The children keep plain pointers into this object, so the fields must outlive them. process()
  // binds again before it computes, so the children point at the present fields.
  double* fields[3] = {&radCrv_, &radCrvX_, &radCrvY_};
  for (int i = 0; i < 3; ++i)
    if (NumDC* n = result(i)) n->dataPtr(fields[i]);
}

DataCell* RadCrvDC::process() {
  // Marked invalid first, so that each early return below leaves the group without valid data.
  setDataValid(0);
  bindResults();
  // The results read the group's doubles when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  // Cleared before the checks, so a missing calibration or fit shows no value and not the radii of
  // the previous measurement.
  radCrv_ = radCrvX_ = radCrvY_ = kNoValue;
  double r = lateral_res(this);
  if (r == 0 || !sourceReady()) return this;
  const auto* all = static_cast<const allSurfInfo*>(source_record(this, dataSelector()));
  if (!all) return this;
  // The coefficients are heights per squared lateral step, so the step must be in the height's
  // unit for the units to cancel to a length.
  r = convert(heightConverter_, r, 15, heightUnits_);
  // With a step of 2 height units and a coefficient of -0.001 the radius is 4 / (2 * 0.001) =
  // 2000. A coefficient of 0, a flat fit, gives 0.
  const double q = r * r;
  radCrv_ = radius_of(q, all->sph_x2y2_coef);
  radCrvX_ = radius_of(q, all->cyl_x2_coef);
  radCrvY_ = radius_of(q, all->cyl_y2_coef);
  // Set after the three radii are in place, so the group counts as valid only with a complete set.
  setDataValid(1);
  setDataStale(0);
  return this;
}

// ---- homogeneity

TS_CLASS(HomogDC, NumDC, TS_NUMDC_DESC "i@", rt::Archivable::yes, TS_FIELDS(heightUnits_, heightConverter_),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", masterModelHeight));

HomogDC* HomogDC::masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter) {
  // The base gets no units and no converter because the result is a ratio and must not be scaled
  // for display. The height units are kept apart, to convert the input in calc().
  auto* c = static_cast<HomogDC*>(
      masterModelInternalUnitsUnitsConverter(cls ? cls : staticClass(), model, 0, nullptr));
  if (!c) return nullptr;
  c->labelSTR("Homogeneity")->identSTR("D_HOMOG")->menuKey(3);
  c->dataSelector(rt::sel<"peakvalInfoPtr">);
  c->heightUnits_ = units;
  c->heightConverter_ = converter;
  return c;
}

int32_t HomogDC::calc() {
  storeValue(kNoValue);
  rt::Object* model = masterModel();
  const double t = model && model->respondsTo(rt::sel<"partThickness">) ? model->perform(rt::sel<"partThickness">).dbl()
                                                                         : 0.0;
  // A thickness of 0 covers both a model that cannot answer and a part without one; leaving here
  // also prevents the division by zero.
  if (t == 0 || is_no_value(t)) return 0;
  const auto* pv = static_cast<const peakvalInfo*>(source_record(this, dataSelector()));
  if (!pv || pv->npoints <= 0) return 0;
  // The peak-to-valley height is brought to unit 15 before it is divided by the thickness, so both
  // must be in that unit: 1e-7 over 0.01 gives 1e-5.
  storeValue(convert(heightConverter_, pv->pv, heightUnits_, 15) / t);
  return 0;
}

// ---- tilt

TS_CLASS(TiltDC, MnuDC, TS_DATACELL_DESC "i@i@@dddd", rt::Archivable::yes,
         TS_FIELDS(lateralUnits_, lateralConverter_, heightUnits_, heightConverter_, angleConverter_, tiltX_, tiltY_,
                   tiltMag_, tiltAng_),
         TS_FACTORY("masterModel:", masterModelNew),
         ::rt::class_op<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:",
                        &TiltDC::masterModelLateralHeight>(),
         TS_OP("tiltXNumDC", tiltXNumDC), TS_OP("tiltYNumDC", tiltYNumDC), TS_OP("tiltMagNumDC", tiltMagNumDC),
         TS_OP("tiltAngNumDC", tiltAngNumDC), TS_OP("tiltXPtr", tiltXPtr), TS_OP("tiltYPtr", tiltYPtr),
         TS_OP("tiltMagPtr", tiltMagPtr), TS_OP("tiltAngPtr", tiltAngPtr));

TiltDC* TiltDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  // Without converters process() finds a scale of 1, so the plane's slopes are taken as they
  // stand.
  return masterModelLateralHeight(cls, model, 0, nullptr, 0, nullptr);
}

TiltDC* TiltDC::masterModelLateralHeight(const rt::Class* cls, rt::Object* model, int32_t lateralUnits,
                                         rt::Object* lateralConverter, int32_t heightUnits,
                                         rt::Object* heightConverter) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* g = static_cast<TiltDC*>(d);
  g->labelSTR("Tilt")->identSTR("D_TILT")->menuKey(3);
  g->dataSelector(rt::sel<"plnSurfInfoPtr">);
  g->lateralUnits_ = lateralUnits;
  g->lateralConverter_ = lateralConverter;
  g->heightUnits_ = heightUnits;
  g->heightConverter_ = heightConverter;
  // Made here and owned by the group, unlike the two converters passed in; terminate() frees it.
  g->angleConverter_ = rt::make<AnUnCvtr>();
  // Selectors and digits sit beside their labels, so a result can be added or moved without an
  // index elsewhere to adjust.
  static const struct {
    const char* label;
    const char* ident;
    rt::Sel op;
    int32_t precision;
  } kResults[] = {{"Tilt X", "D_TILT_X", rt::sel<"tiltXPtr">, 11},
                  {"Tilt Y", "D_TILT_Y", rt::sel<"tiltYPtr">, 11},
                  {"TltMag", "D_TILT_MAG", rt::sel<"tiltMagPtr">, 11},
                  {"TltAng", "D_TILT_ANG", rt::sel<"tiltAngPtr">, 4}};
  for (const auto& r : kResults)
    if (NumDC* n = g->addResult(NumDC::staticClass(), r.label, r.ident, kRadians, g->angleConverter_)) {
      n->dataType('d')->internalPrec(r.precision);
      // The children fetch their double by asking the group for this operation, where RadCrvDC
      // hands out field pointers, so no rebinding is needed in process().
      n->dataSelector(r.op);
    }
  return g;
}

DataCell* TiltDC::process() {
  // The results read the group's doubles when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  // The length of one lateral unit in height units: slopes compare with it directly.
  double s = convert(lateralConverter_, 1.0, lateralUnits_, kMetres);
  // Tested before the second conversion, so that a no-value marker is not scaled into an ordinary
  // number and a zero length does not reach the angle computation.
  if (is_no_value(s) || s == 0) return this;
  s = convert(heightConverter_, s, kMetres, heightUnits_);
  const auto* plane = static_cast<const surfInfo*>(source_record(this, dataSelector()));
  if (!plane || is_no_value(s)) return this;
  // Zeroed first, so the fields copied below are defined whatever the call fills in.
  tiltInfo t{};
  fi_tilt_angles(plane, s, &t);
  tiltX_ = t.x_tilt, tiltY_ = t.y_tilt, tiltMag_ = t.tilt_mag, tiltAng_ = t.tilt_ang;
  // Reached only with a plane and a usable scale; the earlier returns leave the stale mark as it
  // was.
  setDataValid(1);
  setDataStale(0);
  return this;
}

void TiltDC::terminate() {
  // The results hold the converter: they go first.
  freeChildren();
  if (angleConverter_) angleConverter_->free();
  // Cleared so that a later look at the field does not find a freed object. The base class ends
  // last, once the group has given up what it owns.
  angleConverter_ = nullptr;
  MnuDC::terminate();
}

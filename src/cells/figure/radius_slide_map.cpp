/*
 * Turns the sphere fitted to a map and the slide distance into focus errors and, when both
 * positions are measured, a radius of curvature. process() reads the setup type and optical values
 * from the application, which make() installs as the data source. It takes its fits before
 * flattening its own map, then fills in the confocal and catseye figures the setup calls for.
 * Three flags tell the result cells which figures apply, and they are raised at the very end.
 */
#include "cells/figure/radius_slide_map.h"

#include <cmath>

#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "cells/figure/optical_maps.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/record_alloc.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"


// Ten doubles and three ints, in the order of the field list; the two must change together. The
// point counts are among the doubles.
TS_CLASS(RadSlMatDC, MatDC, TS_MATDC_DESC "ddddddddddiii", rt::Archivable::yes,
         TS_FIELDS(confocalLateralRadius_, confocalPower_, confocalError_, confocalPoints_, catseyePower_,
                   catseyeError_, catseyePoints_, dmiPosition_, slideDistance_, radiusOfCurv_, catseyeInfoValid_,
                   confocalInfoValid_, radiusInfoValid_),
         TS_FACTORY("masterModel:heightUnitsConverter:", make), TS_OP("configClass", configClass),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("windowInfoPtr", windowInfoPtr),
         TS_OP("confocalCylSurfInfoPtr", confocalCylSurfInfoPtr),
         TS_OP("confocalLateralRadiusPtr", confocalLateralRadiusPtr), TS_OP("catseyeInfoValid", catseyeInfoValid),
         TS_OP("confocalInfoValid", confocalInfoValid), TS_OP("radiusInfoValid", radiusInfoValid));

namespace {

// From -2^26 to 2^26 - 1, the limits given to mt_subtract_fit().
constexpr int32_t kSlideLow = -67108864, kSlideHigh = 67108863;

}  // namespace

// Converts a power p, the sag at the beam's edge, into a distance along the axis. The sine of the
// half-angle is 1/(2n), so the divisor is one minus its cosine. At n = 0.5 the result is p itself,
// at n = 1 about 7.46 p, and for slow beams close to 8n²p. Below 0.5 the square root has a
// negative argument, so callers must keep n at 0.5 or more.
double RadSlMatDC::focusError(double p, double n) { return p / (1 - std::sqrt(1 - 1 / (4 * n * n))); }

RadSlMatDC* RadSlMatDC::make(const rt::Class* cls, rt::Object* model, rt::Object* heightUnitsConverter) {
  MatDC* m = MatDC::masterModelNew(cls ? cls : staticClass(), model);
  if (!m || !m->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<RadSlMatDC*>(m);
  c->identSTR("D_RAD_SL_MAT");
  // Stored before createChildren(), which hands it to the height results and plots; process() uses
  // it later to turn powers into metres.
  c->heightUnitsConverter_ = heightUnitsConverter;
  // The application answers the map's request, valid and data operations.
  c->dataSource(model);
  c->dataRequestSelector(rt::sel<"requestData">);
  c->dataValidSelector(rt::sel<"dataValid">);
  c->createChildren();
  return c;
}

void RadSlMatDC::createChildren() {
  rt::Object* model = masterModel();
  rt::Object* height = heightUnitsConverter_;
  rt::Object* lateral = model_converter(model, rt::sel<"lateralUnitsConverter">);
  rt::Object* linear = model_converter(model, rt::sel<"linearUnitsConverter">);

  add_save_data_button(this);

  if (PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
          PvDC::staticClass(), model, figure::kPixels, lateral, kCounts, height))
    addChild(pv);
  if (RmsDC* rms = RmsDC::masterModelNew(nullptr, model)) {
    rms->internalUnitsUnitsConverter(kCounts, height);
    addChild(rms);
  }

  struct Result {
    const char* label;
    const char* ident;
    void* field;
    rt::Sel valid;
    int32_t units;  // 0: a count, no converter
    int32_t internal, display;
  };
  // Makes one result cell bound to a field. The units choose the converter: linear for metres,
  // height for counts, none for 0. An empty valid selector, an internal precision of 0 or a
  // negative display precision leaves that setting at the cell's own default.
  const auto result = [&](const Result& r) {
    rt::Object* conv = r.units == kMetres ? linear : r.units == kCounts ? height : nullptr;
    NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, r.units, conv);
    if (!n) return;
    n->labelSTR(r.label)->identSTR(r.ident)->menuKey(3);
    // One type serves every field, counts included, because all are stored as doubles; a display
    // precision of 0 shows the counts without decimals.
    n->dataType('d');
    n->dataPtr(r.field);
    n->dataSource(this);
    if (r.valid) n->dataValidSelector(r.valid);
    if (r.internal) n->internalPrec(r.internal);
    if (r.display >= 0) n->defaultPrec(r.display);
    addChild(n);
  };
  // The selectors tie each result to the flag for its half of the measurement, so a confocal-only
  // setup does not present catseye figures as valid. DMI position and slide distance belong to
  // neither half and get no selector.
  const rt::Sel confocal = rt::sel<"confocalInfoValid">, catseye = rt::sel<"catseyeInfoValid">;
  result({"Radius of Curv", "D_RAD_CURV", &radiusOfCurv_, rt::sel<"radiusInfoValid">, kMetres, 9, -1});
  result({"Confocal Power", "D_CONFOCAL_POWER", &confocalPower_, confocal, kCounts, 0, -1});
  if (AstMagDC* ast = AstMagDC::masterModelNew(nullptr, model)) {
    ast->internalUnitsUnitsConverter(kCounts, height);
    ast->labelSTR("Confocal Astigmatism")->menuKey(3);
    ast->dataSource(this);
    ast->dataSelector(rt::sel<"confocalCylSurfInfoPtr">);
    ast->radiusSelector(rt::sel<"confocalLateralRadiusPtr">);
    ast->dataValidSelector(confocal);
    addChild(ast);
  }
  result({"Confocal Error", "D_CONFOCAL_ERROR", &confocalError_, confocal, kMetres, 9, -1});
  result({"Confocal Points", "D_CONFOCAL_POINTS", &confocalPoints_, confocal, 0, 0, 0});
  result({"Catseye Power", "D_CATSEYE_POWER", &catseyePower_, catseye, kCounts, 0, -1});
  result({"Catseye Error", "D_CATSEYE_ERROR", &catseyeError_, catseye, kMetres, 9, -1});
  result({"Catseye Points", "D_CATSEYE_POINTS", &catseyePoints_, catseye, 0, 0, 0});
  result({"DMI Position", "D_DMI_POSITION", &dmiPosition_, rt::Sel(), kMetres, 9, 5});
  result({"Slide Distance", "D_SLIDE_DISTANCE", &slideDistance_, rt::Sel(), kMetres, 9, -1});
  addChild(ProcStatsDC::masterModelNew(nullptr, model));

  addChild(FcPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  addChild(ObPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  addChild(D3PlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  addChild(SdPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
}

// Returns the cell so that process() can report and leave in one statement; the flags were cleared
// at its start and stay down.
DataCell* RadSlMatDC::failLibrary(int err) {
  report_library_error(masterModel(), err);
  return this;
}

DataCell* RadSlMatDC::process() {
  setDataValid(0);
  catseyeInfoValid_ = confocalInfoValid_ = radiusInfoValid_ = 0;
  // Clearing everything first keeps figures of an earlier setup from surviving when this one skips
  // their branch.
  for (double* v : {&confocalLateralRadius_, &confocalPower_, &catseyePower_, &slideDistance_, &catseyeError_,
                    &confocalError_, &radiusOfCurv_, &confocalPoints_, &catseyePoints_, &dmiPosition_})
    *v = kNoValue;
  const datamat* in = figure::source_map(this, rt::Sel(), nullptr);
  if (!in) return this;
  rt::Object* app = dataSource();
  const int32_t t = int32_t(figure::number(app, rt::sel<"setupType">, 0));
  // A radius measurement needs both halves; any setup type other than these three computes
  // neither, though the map is still flattened.
  const bool confocal = t == kConfocalOnly || t == kRadius, catseye = t == kCatseyeOnly || t == kRadius;
  const double n = figure::number(app, rt::sel<"TS_fnumber">, 0);
  const double diameter = figure::number(app, rt::sel<"partDiameter">, 0);
  // A beam faster than f/0.5 has no real half-angle, and the confocal beam's f-number needs the
  // part's diameter: the focus errors would be no numbers at all.
  if (!(n >= 0.5) || (confocal && !(diameter != 0))) {
    report_message(masterModel(), kMsgCannotCalculate);
    return this;
  }

  datamat* m = ownMap();
  if (!figure::take_data_window(this, in, &window_)) return this;
  // The cylinder has to be fitted before the sphere is subtracted, since it feeds the astigmatism
  // result and must see the map's full shape.
  if (confocal)
    if (int err = fi_fit_poly_surf(m, &m->window, FIT_CYLINDER, &cylinder_, nullptr)) return failLibrary(err);
  surfInfo sphere{};
  if (int err = fi_fit_poly_surf(m, &m->window, FIT_SPHERE, &sphere, nullptr)) return failLibrary(err);
  // From here on the map holds what the sphere leaves, and the peak/valley record and its point
  // count describe that. The sphere's coefficients live on in the local record for the power
  // below.
  if (int err = mt_subtract_fit(m, &m->window, &sphere, kSlideLow, kSlideHigh)) return failLibrary(err);
  peakvalInfo* pv = peakvalInfoPtr();
  if (int err = pv_peakval(m, &m->window, pv)) return failLibrary(err);

  slideDistance_ = figure::number(app, rt::sel<"slideDistance">, 0);
  // The f-number implied by the slide: 0.5 m over a 0.1 m part gives 5, which replaces an n of 3.3
  // but not one of 7.5. In a catseye-only setup the diameter may be 0, and q is then unusable, but
  // only the confocal branch reads it.
  const double q = std::fabs(slideDistance_) / diameter;
  rt::Object* height = heightUnitsConverter_;
  if (confocal) {
    int32_t r2 = 0;
    if (int err = mt_max_valid_radius2(m, &m->window, &r2)) return failLibrary(err);
    // The library gives the squared radius of the farthest valid point, and the power is the
    // sphere's height there: a coefficient of 0.02 at a squared radius of 10000 gives a radius of
    // 100 and a power of 200 counts.
    confocalLateralRadius_ = std::sqrt(double(r2));
    confocalPower_ = sphere.x2y2_coef * confocalLateralRadius_ * confocalLateralRadius_;
    // A slide longer than the f-number times the part means a beam slower than the sphere's.
    confocalError_ = focusError(convert_units(height, confocalPower_, kCounts, kMetres), std::fmax(q, n));
    confocalPoints_ = pv->npoints;
  }
  if (catseye) {
    const double r = figure::number(app, rt::sel<"catseyeLateralRadius">, 0);
    // The catseye fit comes from the application, not from the sphere fitted above. Without a
    // record the power is 0, and so is its focus error.
    const auto* fit = figure::record<const surfInfo>(app, rt::sel<"catseyeSphSurfInfoPtr">);
    catseyePower_ = (fit ? fit->x2y2_coef : 0) * r * r;
    catseyeError_ = focusError(convert_units(height, catseyePower_, kCounts, kMetres), n);
    // In a radius measurement the present map supplies the confocal points, so the catseye count
    // has to come from the application's stored extent.
    if (t == kRadius) {
      const auto* extent = figure::record<const dataExtent>(app, rt::sel<"catseyeSizeInfoPtr">);
      catseyePoints_ = extent ? extent->n_points : 0;
    } else {
      catseyePoints_ = pv->npoints;
    }
  }
  // All three terms are in metres, and the slide keeps its sign here. A slide of 0.250000 with
  // errors of 0.000012 and 0.000004 gives 0.250008.
  if (t == kRadius) radiusOfCurv_ = slideDistance_ + confocalError_ - catseyeError_;
  dmiPosition_ = figure::number(app, rt::sel<"dmiPosition">, kNoValue);
  // Raised after the last step that can fail, so an error return never leaves a flag set over
  // partly computed figures.
  setDataValid(1);
  setDataStale(0);
  catseyeInfoValid_ = catseye ? 1 : 0;
  confocalInfoValid_ = confocal ? 1 : 0;
  radiusInfoValid_ = t == kRadius ? 1 : 0;
  return this;
}

uint32_t RadSlMatDC::worldCoordExtent() { return camera_extent(masterModel()); }

const rt::Class* RadSlMatDC::configClass() { return rt::class_named("DataVwCfg"); }

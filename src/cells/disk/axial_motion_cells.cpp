/*
 * Builds the result cells for slope, velocity and acceleration around a spinning disk, as maps and
 * as profiles. One table row per quantity supplies identifiers, unit codes, labels and precision,
 * and two shared builders turn a row into a cell with its child results and plots. The thin named
 * classes do no more than pick a row and register a factory. A map calculates itself in process():
 * it pulls the height map from its parent, differentiates it, optionally takes absolute values,
 * then finds the peak and valley. The profile cells here are assembled but have no calculation of
 * their own in this code.
 */
#include "cells/disk/axial_motion_cells.h"

#include "analysis/kernels/map_curve_ops.h"
#include "analysis/matrix_filter.h"
#include "analysis/texture/maps/rotational_derivative.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/profiles/slice_plot_cells.h"
#include "core/errors.h"
#include "core/map/matrix_arith.h"
#include "core/record_owner.h"
#include "model/startup/abort_check.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/map_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/unit_converters/unit_codes.h"

// The two added letters stand for the two 32-bit fields kind_ and options_, in the order TS_FIELDS
// names them below. Changing, adding or reordering those fields means changing this string with
// them.
#define TS_AXLMAT_DESC TS_MATDC_DESC "ii"

TS_CLASS(DiskDerivMatDC, MatDC, TS_AXLMAT_DESC, rt::Archivable::yes, TS_FIELDS(kind_, options_),
         TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(DiskDerivSlcDC, SlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS());

// Registers a map whose factory takes its unit converters from the caller. The selector argument
// is the last keyword of the message and is glued to the common prefix, so it must end in a colon:
// "slopeUnitsConverter:" gives masterModel:lateralUnitsConverter:slopeUnitsConverter:.
#define TS_AXL_MAT_CONVERTERS(Name, selector)                                                               \
  TS_CLASS(Name, DiskDerivMatDC, TS_AXLMAT_DESC, rt::Archivable::yes, TS_FIELDS(),                                \
           ::rt::class_op<"masterModel:lateralUnitsConverter:" selector, &Name::masterModelConverters>());
// Registers a map through masterModel:options: instead, because the caller has to choose between
// the plain and the smoothed calculation. The converters are then fetched from the model by
// masterModelOptions.
#define TS_AXL_MAT_OPTIONS(Name) \
  TS_CLASS(Name, DiskDerivMatDC, TS_AXLMAT_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:options:", masterModelOptions));
#define TS_AXL_SLC(Name, selector)                                                                          \
  TS_CLASS(Name, DiskDerivSlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(),                                 \
           ::rt::class_op<"masterModel:lateralUnitsConverter:" selector, &Name::masterModelConverters>());
TS_AXL_MAT_CONVERTERS(AxlSlpMatDC, "slopeUnitsConverter:")
TS_AXL_MAT_CONVERTERS(AxlVelMatDC, "velocityUnitsConverter:")
TS_AXL_MAT_CONVERTERS(AxlVelMagMatDC, "velocityUnitsConverter:")
TS_AXL_MAT_CONVERTERS(RdlSlpMatDC, "slopeUnitsConverter:")
TS_AXL_MAT_OPTIONS(AxlAccMatDC)
TS_AXL_MAT_OPTIONS(AxlAccMagMatDC)
TS_AXL_SLC(AxlSlpSlcDC, "slopeUnitsConverter:")
TS_AXL_SLC(AxlVelSlcDC, "velocityUnitsConverter:")
TS_AXL_SLC(AxlVelMagSlcDC, "velocityUnitsConverter:")
TS_AXL_SLC(AxlAccSlcDC, "accelUnitsConverter:")
TS_AXL_SLC(AxlAccMagSlcDC, "accelUnitsConverter:")
TS_AXL_SLC(RdlSlpSlcDC, "slopeUnitsConverter:")

namespace {

// The values index kQuantities and are archived in kind_, so a new kind belongs at the end,
// together with a new table row. Renumbering would make stored cells calculate a different
// quantity.
enum Kind { kSlope, kVelocity, kVelocityMag, kAccel, kAccelMag, kRadialSlope };

// Everything that differs between the kinds and can be written as data. The few differences in
// which plots are added remain as tests on kind in the two builders.
struct Quantity {
  const char* matIdent;
  const char* slcIdent;
  int32_t units;     // 85 quarter counts per pixel, 104 velocity, 105 acceleration
  int derivative;    // the rotational derivative's type
  // Set for the kinds whose map is made absolute after differentiation. Their smallest value says
  // little about the motion, which is why the same rows have a null valley label.
  bool magnitude;
  const char* matGroup;
  const char* slcGroup;
  const char* peak;
  const char* valley;  // null: the valley result is hidden
  int matPrec;         // 0 none, 1 peak, 2 peak and valley (internal precision -2)
  int slcPrec;
};

// Rows stand in the order of Kind, since they are looked up by position. Precision can differ
// between map and profile: the velocity magnitude has 1 for its map and 0 for its profile, so the
// finer internal precision goes to the map's peak but not to the profile's.
constexpr Quantity kQuantities[] = {
    {"D_AXL_SLP_MAT", "D_AXL_SLP_SLC", 85, ROT_CIRCUMFERENTIAL_SLOPE, false, "Maximums", "Maximums", "Max +Slope",
     "Max -Slope", 0, 0},
    {"D_AXL_VEL_MAT", "D_AXL_VEL_SLC", 104, ROT_VELOCITY, false, "Maximums", "Maximums", "Max +Vel", "Max -Vel", 2,
     2},
    {"D_AXL_VEL_MAG_MAT", "D_AXL_VEL_MAG_SLC", 104, ROT_VELOCITY, true, "Maximum", "Maximum", "Max Vel", nullptr, 1,
     0},
    {"D_AXL_ACC_MAT", "D_AXL_ACC_SLC", 105, ROT_ACCELERATION, false, "Maximums", "Maximums", "Max +Acc", "Max -Acc",
     2, 2},
    {"D_AXL_ACC_MAG_MAT", "D_AXL_ACC_MAG_SLC", 105, ROT_ACCELERATION, true, "Maximums", "Maximum", "Max Acc", nullptr,
     1, 0},
    {"D_RDL_SLP_MAT", "D_RDL_SLP_SLC", 85, ROT_RADIAL_SLOPE, false, "Maximums", "Maximums", "Max +Slope", "Max -Slope",
     0, 0},
};

// The group relabelled for its quantity; mean, PV and points in specification (and the valley of
// a magnitude) stay out of the result menus.
PvDC* pv_group(PvDC* pv, const Quantity& q, const char* label, int prec) {
  // The group is used at once, so pv must not be null. The steps below change labels, menu keys
  // and precision but leave the units given at construction alone.
  pv->labelSTR(label);
  pv->peakNumDC()->labelSTR(q.peak);
  if (q.valley) pv->valleyNumDC()->labelSTR(q.valley);
  for (NumDC* hidden : {pv->meanNumDC(), pv->pvNumDC(), pv->ptsInPvSpecNumDC()}) hidden->menuKey(0);
  if (!q.valley) pv->valleyNumDC()->menuKey(0);
  // The two tests build on each other: 0 changes nothing, 1 refines the peak, and 2 passes both
  // tests and refines peak and valley. Signed velocity has 2 because both ends are shown; its
  // magnitude has 1.
  if (prec >= 1) pv->peakNumDC()->internalPrec(-2);
  if (prec >= 2) pv->valleyNumDC()->internalPrec(-2);
  return pv;
}

}  // namespace

DiskDerivMatDC* DiskDerivMatDC::made(const rt::Class* cls, rt::Object* model, int kind, rt::Object* lateral,
                         rt::Object* quantity, int32_t options) {
  // The object is created from the class passed in, so the cast holds only if cls is
  // DiskDerivMatDC or derives from it. kind must lie between 0 and 5, as it indexes the table
  // directly.
  auto* c = static_cast<DiskDerivMatDC*>(MatDC::masterModelNew(cls, model));
  if (!c) return nullptr;
  const Quantity& q = kQuantities[kind];
  c->identSTR(q.matIdent);
  // process() reads these two fields each time it runs, so they are the whole memory of which
  // calculation this map stands for.
  c->kind_ = kind;
  c->options_ = options;
  auto* pv = pv_group(PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
                          nullptr, model, kPixels, lateral, q.units, quantity),
                      q, q.matGroup, q.matPrec);
  // The group is registered as the map's peak and valley result and also added as a child, so that
  // the same object serves both roles.
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(NpDC::masterModelNew(nullptr, model));
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  // Velocity and acceleration maps, signed or not, have a nonzero precision and so get finer plot
  // heights as well; the two slope maps keep the default.
  const bool fine = q.matPrec > 0;
  auto plot = [&](MatPlotDC* p) {
    if (fine) p->internalZPrec(-2);
    c->addChild(p);
  };
  plot(FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, q.units, quantity));
  plot(ObPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, q.units, quantity));
  plot(D3PlotDC::masterModelUnits(nullptr, model, kPixels, lateral, q.units, quantity));
  // The signed velocity map is the one kind left without this plot. The histogram further down is
  // likewise limited to the two slopes.
  if (kind != kVelocity) plot(D3SModelPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, q.units, quantity));
  plot(SdPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, q.units, quantity));
  if (kind == kSlope || kind == kRadialSlope) c->addChild(HistPlotDC::masterModelUnits(nullptr, model, q.units, quantity));
  return c;
}

const rt::Class* DiskDerivMatDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t DiskDerivMatDC::worldCoordExtent() const { return camera_extent(masterModel()); }

// Calculates the map from the parent's current data. Validity is withdrawn first and given back at
// the very end, so every early return leaves the cell marked invalid. A parent that is absent or
// has no valid data ends the run quietly, whereas a failing calculation is reported to the model.
DataCell* DiskDerivMatDC::process() {
  setDataValid(0);
  // The parent itself, through its own request, valid and map operations.
  rt::Object* parent = this->parent();
  if (!parent) return this;
  // The request must come before the validity test, so that the parent has the chance to bring its
  // data up to date first.
  if (parent->respondsTo(rt::sel<"requestData">)) parent->perform(rt::sel<"requestData">);
  if (!parent->respondsTo(rt::sel<"dataValid">) || !parent->perform(rt::sel<"dataValid">).integer()) return this;
  if (!parent->respondsTo(rt::sel<"datamatPtr">)) return this;
  const auto* height = static_cast<const datamat*>(parent->perform(rt::sel<"datamatPtr">).ptr());
  if (!height) return this;
  const Quantity& q = kQuantities[kind_];
  // The result takes over the position and size of the source window, which keeps both maps in the
  // same camera coordinates.
  const windowInfo& w = height->window;
  int err = sizeTo(w.x, w.y, w.width, w.height);
  double scale = 0;
  int16_t cx = -1, cy = -1;
  // An error from sizeTo skips both branches. Options matter to the acceleration kinds alone:
  // slope and velocity take this direct path whatever options_ holds.
  if (!err && (q.derivative != ROT_ACCELERATION || options_ == 0)) {
    err = mt_rotational_derivative(height, &map_, 1.0, &scale, &cx, &cy, q.derivative);
  } else if (!err) {
    // The velocity of the velocity, each smoothed: four times the acceleration of the smoothed
    // surface, brought back to the plain variant's scale.
    DataOwner tmp(w);
    // The first pass needs a map of its own, because the height map belongs to the parent and is
    // const, and the second pass reads this one while writing map_. Each later step runs only if
    // the one before succeeded, so the first error is the one reported.
    if (tmp.alloc()) err = ERR_NO_MEM;
    if (!err) err = mt_rotational_derivative(height, &tmp.m, 1.0, &scale, &cx, &cy, ROT_VELOCITY);
    if (!err) err = mt_filter_average(&tmp.m, &tmp.m.window, 15, 15, 0, 0);
    if (!err) err = mt_rotational_derivative(&tmp.m, &map_, 1.0, &scale, &cx, &cy, ROT_VELOCITY);
    if (!err) err = mt_filter_average(&map_, &map_.window, 7, 7, 0, 0);
    // Two velocity passes leave a factor of four: a point that the plain path would store as 100
    // arrives here as 400, and 400 times 0.25 is 100 again. Without this, both variants could not
    // share one unit converter. The limits are minus 2^26 and 2^26 minus 1.
    if (!err) err = mt_multiply(&map_, 0.25, -67108864, 67108863);
  }
  // The sign goes after the smoothing and before the peak search. Taken earlier, neighbours of +5
  // and -5 would average to 5 instead of 0; taken later, the peak would miss a larger negative
  // value.
  if (!err && q.magnitude) mt_abs(&map_);
  if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
  if (err) {
    // The model is told the error number if it can take it, and the abort flag is raised even when
    // there is no model. The cell stays invalid and its stale mark is not cleared.
    if (rt::Object* m = masterModel(); m && m->respondsTo(rt::sel<"mberrNum:">)) m->perform(rt::sel<"mberrNum:">, err);
    userAbortFlag = 1;
    return this;
  }
  setDataValid(1);
  setDataStale(0);
  return this;
}

// Defines both factories for each map, with a null cls meaning the class itself. The first passes
// options 0, hence the plain calculation. The second fetches the acceleration converter whatever
// the kind, which fits the two acceleration maps that register it.
#define TS_AXL_MAT_DEFS(Name, kind)                                                                          \
  Name* Name::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,           \
                                    rt::Object* quantity) {                                                 \
    return static_cast<Name*>(made(cls ? cls : staticClass(), model, kind, lateral, quantity, 0));          \
  }                                                                                                         \
  Name* Name::masterModelOptions(const rt::Class* cls, rt::Object* model, int32_t options) {                \
    return static_cast<Name*>(made(cls ? cls : staticClass(), model, kind,                                  \
                                   model_converter(model, rt::sel<"lateralUnitsConverter">),                \
                                   model_converter(model, rt::sel<"accelerationUnitsConverter">), options)); \
  }
TS_AXL_MAT_DEFS(AxlSlpMatDC, kSlope)
TS_AXL_MAT_DEFS(AxlVelMatDC, kVelocity)
TS_AXL_MAT_DEFS(AxlVelMagMatDC, kVelocityMag)
TS_AXL_MAT_DEFS(AxlAccMatDC, kAccel)
TS_AXL_MAT_DEFS(AxlAccMagMatDC, kAccelMag)
TS_AXL_MAT_DEFS(RdlSlpMatDC, kRadialSlope)

DiskDerivSlcDC* DiskDerivSlcDC::made(const rt::Class* cls, rt::Object* model, int kind, rt::Object* lateral,
                         rt::Object* quantity) {
  // Same pattern as the map builder: cls must derive from DiskDerivSlcDC, and kind picks the table
  // row, here through its profile columns.
  auto* c = static_cast<DiskDerivSlcDC*>(SlcDC::masterModelNew(cls, model));
  if (!c) return nullptr;
  const Quantity& q = kQuantities[kind];
  c->identSTR(q.slcIdent);
  // Passing Pv1DC as the class makes the shared factory build the profile form of the group, while
  // labels and hidden entries come from the same helper as for the maps.
  c->addChild(pv_group(PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
                           Pv1DC::staticClass(), model, kPixels, lateral, q.units, quantity),
                       q, q.slcGroup, q.slcPrec));
  // These three results name the array they show by selector and differ in nothing else but label
  // and identifier. They are lengths in the plane of the disk, so they use the lateral converter
  // and not that of the quantity.
  c->addChild(new_profile_array_result(model, "Length/Circum", "D_LEN", rt::sel<"lengthArray">, kPixels, lateral));
  c->addChild(new_profile_array_result(model, "Radius", "D_RADIUS", rt::sel<"radiusArray">, kPixels, lateral));
  c->addChild(new_profile_array_result(model, "Size", "D_Size", rt::sel<"sizeArray">, kPixels, lateral));
  c->addChild(SlcStatsDC::masterModelNew(nullptr, model));
  ProfilePlotDC* plot = ProfilePlotDC::made(SlcPlotDC::staticClass(), model, kPixels, lateral, q.units, quantity);
  // Follows the profile's own precision column, so signed velocity and acceleration get the finer
  // scale and their magnitudes do not.
  if (plot && q.slcPrec > 0) plot->internalYPrec(-2);
  c->addChild(plot);
  if (kind == kSlope || kind == kRadialSlope)
    c->addChild(D2PlotDC::masterModelUnits(HistPlot1DC::staticClass(), model, q.units, quantity, 0, nullptr));
  return c;
}

const rt::Class* DiskDerivSlcDC::configClass() { return rt::class_named("DataVwCfg"); }

#define TS_AXL_SLC_DEFS(Name, kind)                                                                \
  Name* Name::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral, \
                                    rt::Object* quantity) {                                       \
    return static_cast<Name*>(made(cls ? cls : staticClass(), model, kind, lateral, quantity));   \
  }
TS_AXL_SLC_DEFS(AxlSlpSlcDC, kSlope)
TS_AXL_SLC_DEFS(AxlVelSlcDC, kVelocity)
TS_AXL_SLC_DEFS(AxlVelMagSlcDC, kVelocityMag)
TS_AXL_SLC_DEFS(AxlAccSlcDC, kAccel)
TS_AXL_SLC_DEFS(AxlAccMagSlcDC, kAccelMag)
TS_AXL_SLC_DEFS(RdlSlpSlcDC, kRadialSlope)

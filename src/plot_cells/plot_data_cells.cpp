/*
 * Holds the two base cells behind the plots and the map plot variants. A D2PlotDC copies curves
 * from its source into vectors it owns, while a MatPlotDC keeps no copy of its map and asks the
 * source for it when needed. Both send the source an optional request, then ask whether its data
 * is valid, and mark themselves valid only after that. Cells register as dependents of their unit
 * converters, and map plots also of the peak and valley number cells, so terminate() must undo
 * these registrations. FcPlotDC adds the colour range and limits; the classes after it mostly
 * change defaults and the configuration class.
 */
#include "plot_cells/plot_data_cells.h"

#include <cmath>
#include <cstring>
#include <new>

#include "analysis/texture/statistics/areal_statistics.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "core/result_records.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/units.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(D2PlotDC, DataCell, TS_PLOTDC_DESC, rt::Archivable::yes,
         TS_FIELDS(xyUnits_, xyConverter_, zUnits_, zConverter_),
         TS_FACTORY("masterModel:", masterModelPlot),
         ::rt::class_op<"masterModel:xUnits:xUnitsConverter:yUnits:yUnitsConverter:", &D2PlotDC::masterModelUnits>(),
         TS_OP("xUnits:xUnitsConverter:", xUnitsConverter), TS_OP("yUnits:yUnitsConverter:", yUnitsConverter),
         TS_OP("xUnitsMgrClass", xUnitsMgrClass), TS_OP("yUnitsMgrClass", yUnitsMgrClass),
         TS_OP("standardXUnits", standardXUnits), TS_OP("standardYUnits", standardYUnits),
         TS_OP("internalXUnits", internalXUnits), TS_OP("internalYUnits", internalYUnits),
         TS_OP("xUnitsConverter", xUnitsConverter), TS_OP("yUnitsConverter", yUnitsConverter),
         TS_OP("plotType", plotType), TS_OP("configClass", configClass), TS_OP("histogramBins:", histogramBins), TS_OP("overlayValid:", overlayValid),
         TS_OP("distrValid:", distrValid), TS_OP("canLevel:", canLevel),
         TS_OP("canLevel", canLevel), TS_OP("objectUpdate:", objectUpdate), TS_OP("objectUpdate", objectUpdate));

// The common steps of the factories. Label, ident and menu key are set before initPlotCell(), so a
// subclass can replace them there. The class given must be D2PlotDC or derive from it, because the
// cast is not checked.
D2PlotDC* D2PlotDC::made(const rt::Class* cls, rt::Object* model, const char* label, const char* ident) {
  DataCell* c = DataCell::masterModelNew(cls, model);
  if (!c) return nullptr;
  c->labelSTR(label)->identSTR(ident)->menuKey(2);
  auto* p = static_cast<D2PlotDC*>(c);
  p->initPlotCell();
  return p;
}

D2PlotDC* D2PlotDC::masterModelPlot(const rt::Class* cls, rt::Object* model) {
  return made(cls ? cls : staticClass(), model, "2D Plot", "D_2D_PLOT");
}

// The converters are set after initPlotCell() and through the setters, so the cell is registered
// with them and a subclass that overrides a setter still has its say.
D2PlotDC* D2PlotDC::masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t x, rt::Object* xc, int32_t y,
                                    rt::Object* yc) {
  D2PlotDC* c = masterModelPlot(cls, model);
  if (!c) return nullptr;
  c->xUnitsConverter(x, xc);
  c->yUnitsConverter(y, yc);
  return c;
}

namespace {
// Changes the converter a plot cell follows: it leaves the old one's dependents (unless the other
// axis still uses it) and joins the new.
void follow(D2PlotDC* cell, rt::Watch<rt::Object>& slot, rt::Object* other, rt::Object* converter) {
  // Setting the same converter again must not register the cell a second time.
  if (slot == converter) return;
  // The two axes can share one registration. If both follow converter A and x moves to B, the cell
  // stays a dependent of A because y still needs its notices.
  if (slot && slot != other) slot->removeDependent(cell);
  slot = converter;
  if (slot) slot->addDependent(cell);
}

// The number of points a curve holds: none for a record without a buffer.
int32_t points_of(const flt_pnt2_ary& from) { return from.count > 0 && from.items ? from.count : 0; }

// Copies the points into a record already sized for them, in one block.
void put_points(flt_pnt2_ary* to, const flt_pnt2_ary& from) {
  const int32_t n = points_of(from);
  if (n) std::memcpy(to->items, from.items, size_t(n) * sizeof(flt_pnt2));
  // The count is written for an empty curve too, so a vector that held points before becomes
  // empty.
  to->count = n;
}

// Grows or shrinks a collection of owned records to n, releasing what it drops.
int size_curves(CurveCltn* c, int32_t n) {
  // Negative counts are refused along with those above kMaxCurves; the size_t form of
  // vectorCltnSize relies on this by passing -1.
  if (n < 0 || n > D2PlotDC::kMaxCurves) return ERR_BAD_PARAM;
  while (int32_t(c->size()) > n) {
    // The buffer is released before the record is dropped, since pop_back alone would lose the
    // pointer to it.
    dm_free_flt_pnt2_ary(&c->back());
    c->pop_back();
  }
  // New records start empty, and the curves that remain keep their points. The exception is turned
  // into an error number because the callers work with numbers.
  try {
    c->resize(size_t(n), flt_pnt2_ary{});
  } catch (const std::bad_alloc&) {
    return ERR_NO_MEM;
  }
  return 0;
}
}  // namespace

// Passing a null converter detaches the axis. The units are stored in either case, even when the
// converter is unchanged.
D2PlotDC* D2PlotDC::xUnitsConverter(int32_t units, rt::Object* converter) {
  follow(this, xyConverter_, zConverter_, converter);
  xyUnits_ = units;
  return this;
}
D2PlotDC* D2PlotDC::yUnitsConverter(int32_t units, rt::Object* converter) {
  follow(this, zConverter_, xyConverter_, converter);
  zUnits_ = units;
  return this;
}

const rt::Class* D2PlotDC::xUnitsMgrClass() const { return Units::unitsMgrClass(xyConverter_); }
const rt::Class* D2PlotDC::yUnitsMgrClass() const { return Units::unitsMgrClass(zConverter_); }
int32_t D2PlotDC::standardXUnits() const { return Units::standardUnits(xyUnits_); }
int32_t D2PlotDC::standardYUnits() const { return Units::standardUnits(zUnits_); }
// The window configuration lives with the views, above the plots.
const rt::Class* D2PlotDC::configClass() { return rt::class_named("D2PlotVwCfg"); }

// Spatial frequencies in 1/pixel are fractions: five places unless a precision was given.
int32_t D2PlotDC::internalXPrec() const { return xPrec_ == 0 && xyUnits_ == 106 ? 5 : xPrec_; }

// The index runs x minimum, x maximum, y minimum, y maximum. HUGE_VAL clears the flag and so
// returns that end to automatic; another value fixes it.
D2PlotDC* D2PlotDC::setLimit(int i, double v) {
  limit_[i] = v;
  limitSet_[i] = v != HUGE_VAL;
  return this;
}

// The width is a fraction, clamped to 0..1: 1.4 becomes 1 and -0.2 becomes 0.
D2PlotDC* D2PlotDC::barWidth(double v) {
  barWidth_ = v < 0 ? 0 : v > 1 ? 1 : v;
  return this;
}

D2PlotDC* D2PlotDC::setInspector2XvalPoint2(flt_pnt2 p1, flt_pnt2 p2) {
  inspector_[0] = p1;
  inspector_[1] = p2;
  // The two points do not go through process(), so the attached object, if there is one, is told
  // directly that what it shows is stale.
  if (object_) object_->perform(rt::sel<"dataStale:">, 1);
  return this;
}

// Running out of memory is reported as an error of this cell. Other failures, such as too many
// curves, go through copyFailed, which also raises the abort flag. Callers need only return on a
// nonzero result.
int D2PlotDC::vectorCltnSize(int32_t n) {
  const int err = size_curves(&curves_, n);
  if (err == ERR_NO_MEM)
    error(" Out of memory. ");
  else if (err)
    copyFailed(err);
  return err;
}
// A size over the limit becomes -1 instead of being cast, because the cast could wrap: 4294967297
// would turn into 1 and pass as a valid count.
int D2PlotDC::vectorCltnSize(size_t n) { return vectorCltnSize(n > size_t(kMaxCurves) ? int32_t(-1) : int32_t(n)); }

// Reports a failure itself and returns the number, so callers stop without a second message.
int D2PlotDC::sizeVector(flt_pnt2_ary* v, int32_t n, uint8_t keep) {
  const int err = dm_resize_flt_pnt2_ary(v, n, keep);
  if (err) {
    // The failed resize gave the buffer up: the vector is empty, not a count without points.
    v->count = 0;
    error(" Out of memory. ");
  }
  return err;
}

// Gives the caller its own copy of the curves, with separate buffers. As a side effect it sets
// sliceLabel_, which is 1 only for an SlcDC source whose sliceMode answers 12.
int D2PlotDC::putDataInto(CurveCltn* out) {
  sliceLabel_ = 0;
  rt::Object* source = dataSource();
  const rt::Class* slice = rt::class_named("SlcDC");
  if (source && slice && source->isKindOf(slice) && source->respondsTo(rt::sel<"sliceMode">) &&
      source->perform(rt::sel<"sliceMode">).integer() == 12)
    sliceLabel_ = 1;
  // size_curves is silent, so its failure is reported here; sizeVector in the loop below reports
  // its own.
  int err = size_curves(out, int32_t(curves_.size()));
  if (err) error(" Out of memory. ");
  for (size_t i = 0; !err && i < curves_.size(); ++i)
    if (!(err = sizeVector(&(*out)[i], points_of(curves_[i])))) put_points(&(*out)[i], curves_[i]);
  // The result is all or nothing: after an error the buffers already filled are released and the
  // collection is left empty.
  if (err) freeCurves(out);
  return err;
}

void D2PlotDC::freeCurves(CurveCltn* c) {
  for (flt_pnt2_ary& a : *c) dm_free_flt_pnt2_ary(&a);
  c->clear();
}

rt::Object* D2PlotDC::readySource() {
  rt::Object* source = dataSource();
  if (!source) return nullptr;
  // The request comes before the validity question, because it is the source's chance to bring its
  // data up to date. A selector that is unset or unknown to the source is skipped, so a source
  // without a validity operation counts as ready.
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (dataValidSelector() && source->respondsTo(dataValidSelector()) &&
      !source->perform(dataValidSelector()).integer())
    return nullptr;
  return source;
}

void* D2PlotDC::sourceData() {
  rt::Object* source = dataSource();
  // Checked before readySource() so that no request is sent to a source that could not hand over
  // the data afterwards.
  if (!source || !dataSelector() || !source->respondsTo(dataSelector())) return nullptr;
  source = readySource();
  return source ? source->perform(dataSelector()).ptr() : nullptr;
}

// Passes the number to the master model, if there is one, and raises the global abort flag in
// either case, so the running sequence stops even for a cell without a model.
void D2PlotDC::copyFailed(int err) {
  if (rt::Object* model = masterModel()) model->perform(rt::sel<"tberrNum:">, err);
  userAbortFlag = 1;
}

int D2PlotDC::copySingleCurve(const flt_pnt2_ary* curve) {
  if (int err = vectorCltnSize(1)) return err;
  if (!curve || curve->count <= 0) return 0;
  // points_of gives 0 for a record that has a count but no buffer, so such a curve is copied as an
  // empty one.
  if (int err = sizeVector(&curves_[0], points_of(*curve))) return err;
  put_points(&curves_[0], *curve);
  return 0;
}

// Copies the first n points and takes the limits from the two end points instead of scanning,
// which fits a curve whose x rises and whose y falls. The caller must pass a record, since from is
// read at once.
int D2PlotDC::copyCurveWithEndLimits(const flt_pnt2_ary* from, int32_t n) {
  if (n > from->count) n = from->count;
  if (n <= 0 || !from->items) return ERR_NOT_ENOUGH_DATA;
  // This is a shallow copy that borrows the buffer of from. Only its count is changed, so the
  // caller's record stays as it was, and the copy must not be freed.
  flt_pnt2_ary part = *from;
  part.count = n;
  if (int err = copySingleCurve(&part)) return err;
  const flt_pnt2 first = from->items[0], last = from->items[n - 1];
  // For the points (0, 5), (10, 2), (20, 1) and n = 2 this gives x from 0 to 10 and y from 2 to 5.
  autoLimits(first.x, last.x, last.y, first.y);
  // Read back from limit_ after autoLimits, so the bars stand on the limit in force, also when the
  // y minimum was fixed.
  barBaseHeight(limit_[2]);
  return 0;
}

DataCell* D2PlotDC::process() {
  // Cleared first, so that each early return below leaves the cell invalid.
  setDataValid(0);
  const auto* src = static_cast<const CurveCltn*>(sourceData());
  if (!src) return this;
  if (vectorCltnSize(src->size()) != 0) return this;
  for (size_t i = 0; i < src->size(); ++i) {
    // A curve that cannot be copied is the application's error, and the sequence stops.
    if (int err = dm_resize_flt_pnt2_ary(&curves_[i], points_of((*src)[i]), 1)) return copyFailed(err), this;
    put_points(&curves_[i], (*src)[i]);
  }
  return processed();
}

// Releases the points but keeps the converters and the axis settings, so the cell can be processed
// again; terminate() is the step that also leaves the converters.
DataCell* D2PlotDC::clear() {
  DataCell::clear();
  freeCurves(&curves_);
  dm_free_flt_pnt2_ary(&overlay_);
  dm_free_flt_pnt2_ary(&overlay2_);
  dm_free_flt_pnt2_ary(&distr_);
  return this;
}

void D2PlotDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataCell::updateBecause(sender, aspect);
  if (!sender || (sender != xyConverter_ && sender != zConverter_)) return;
  // A change of converter affects how the values are shown, not the stored points, so the cell
  // calls changed() instead of processing again. Without valid data there is nothing to announce.
  if (aspect == rt::sel<"changed"> && dataValid()) changed();
}

void D2PlotDC::terminate() {
  freeCurves(&curves_);
  dm_free_flt_pnt2_ary(&overlay_);
  dm_free_flt_pnt2_ary(&overlay2_);
  dm_free_flt_pnt2_ary(&distr_);
  if (xyConverter_) xyConverter_->removeDependent(this);
  // A converter shared by both axes is left once, matching the single registration that follow()
  // keeps when one axis moves away.
  if (zConverter_ && zConverter_ != xyConverter_) zConverter_->removeDependent(this);
  xyConverter_ = zConverter_ = nullptr;
  DataCell::terminate();
}

// ---- MatPlotDC

#define TS_MATPLOTDC_DESC TS_DATACELL_DESC "********ii@@iiiiii"
// The operation "addDependent:" is bound to this class's own addDependent, so a dependent that
// joins through the selector also starts the watch on the peak and valley cells.
TS_CLASS(MatPlotDC, DataCell, TS_MATPLOTDC_DESC, rt::Archivable::yes,
         TS_FIELDS(peakvalInfoSelector_, peakvalDCSelector_, worldCoordExtentSelector_, title_, xyLabel_, zLabel_,
                   xyLabelAbbrev_, zLabelAbbrev_, internalXYUnits_, internalZUnits_, xyUnitsConverter_,
                   zUnitsConverter_, internalXYPrec_, internalZPrec_, defaultColorSetIndex_, zoom_, scale_,
                   thickLine_),
         TS_FACTORY("masterModel:", masterModelNew),
         TS_FACTORY("masterModel:xyUnits:xyUnitsConverter:", masterModelXy),
         ::rt::class_op<"masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:", &MatPlotDC::masterModelXyZ>(),
         TS_OP("xyUnitsMgrClass", xyUnitsMgrClass), TS_OP("zUnitsMgrClass", zUnitsMgrClass),
         TS_OP("standardXYUnits", standardXYUnits), TS_OP("standardZUnits", standardZUnits),
         TS_OP("internalXYUnits", internalXYUnits), TS_OP("internalZUnits", internalZUnits),
         TS_OP("xyUnitsConverter", xyUnitsConverter), TS_OP("zUnitsConverter", zUnitsConverter),
         TS_OP("title", title), TS_OP("title:", title), TS_OP("xyLabel", xyLabel), TS_OP("xyLabel:", xyLabel),
         TS_OP("zLabel", zLabel), TS_OP("zLabel:", zLabel), TS_OP("xyLabelAbbrev", xyLabelAbbrev),
         TS_OP("xyLabelAbbrev:", xyLabelAbbrev), TS_OP("zLabelAbbrev", zLabelAbbrev),
         TS_OP("zLabelAbbrev:", zLabelAbbrev), TS_OP("internalXYPrec", internalXYPrec),
         TS_OP("internalXYPrec:", internalXYPrec), TS_OP("internalZPrec", internalZPrec),
         TS_OP("internalZPrec:", internalZPrec), TS_OP("defaultColorSetIndex", defaultColorSetIndex),
         TS_OP("defaultColorSetIndex:", defaultColorSetIndex), TS_OP("zoom", zoom), TS_OP("zoom:", zoom),
         TS_OP("scale", scale), TS_OP("scale:", scale), TS_OP("thickLine", thickLine),
         TS_OP("thickLine:", thickLine), TS_OP("peakvalInfoSelector:", peakvalInfoSelector),
         TS_OP("peakvalDCSelector:", peakvalDCSelector), TS_OP("worldCoordExtentSelector:", worldCoordExtentSelector),
         TS_OP("datamatPtr", datamatRecord), TS_OP("matPvDC", matPvDC), TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("addDependent:", addDependent));

// A null class means MatPlotDC itself. The cast is unchecked, so another class must derive from
// MatPlotDC; its own initPlotCell() then sets the defaults.
MatPlotDC* MatPlotDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* c = static_cast<MatPlotDC*>(d);
  c->initPlotCell();
  return c;
}

MatPlotDC* MatPlotDC::masterModelXy(const rt::Class* cls, rt::Object* model, int32_t xy, rt::Object* xyc) {
  MatPlotDC* c = masterModelNew(cls, model);
  if (!c) return nullptr;
  c->internalXYUnits_ = xy;
  c->xyUnitsConverter_ = xyc;
  // Registers the cell for the converter's notices; terminate() removes this registration.
  if (xyc) xyc->addDependent(c);
  return c;
}

MatPlotDC* MatPlotDC::masterModelXyZ(const rt::Class* cls, rt::Object* model, int32_t xy, rt::Object* xyc, int32_t z,
                                     rt::Object* zc) {
  MatPlotDC* c = masterModelXy(cls, model, xy, xyc);
  if (!c) return nullptr;
  c->internalZUnits_ = z;
  c->zUnitsConverter_ = zc;
  if (zc) zc->addDependent(c);
  return c;
}

// Subclasses call this first and then replace single defaults, as SdPlotDC does with the colour
// set; the reverse order would lose their values.
void MatPlotDC::initPlotCell() {
  dataSelector(rt::sel<"datamatPtr">);
  menuKey(2);
  peakvalDCSelector_ = rt::sel<"peakvalDC">;
  worldCoordExtentSelector_ = rt::sel<"worldCoordExtent">;
  defaultColorSetIndex_ = 2;
  zoom_ = 0;
  scale_ = 1;
  thickLine_ = 0;
}

const rt::Class* MatPlotDC::xyUnitsMgrClass() const { return Units::unitsMgrClass(xyUnitsConverter_); }
const rt::Class* MatPlotDC::zUnitsMgrClass() const { return Units::unitsMgrClass(zUnitsConverter_); }
int32_t MatPlotDC::standardXYUnits() const { return Units::standardUnits(internalXYUnits_); }
int32_t MatPlotDC::standardZUnits() const { return Units::standardUnits(internalZUnits_); }

namespace {

// A pair is consistent when both halves are given or neither is.
bool pair_consistent(const char* axis, rt::Object* converter, int32_t units, const char* ident) {
  // A converter with units 0 fails, and so do units without a converter. Neither given is
  // accepted, for a plot without units on that axis.
  if ((converter != nullptr) == (units != 0)) return true;
  tb_printf("\n %sUnitsConverter=%s  internal%sUnits=%d (%s)  ident=%s\n", axis,
            converter ? converter->classInfo()->name() : "Nil", axis[0] == 'x' ? "XY" : "Z", units,
            Units::nameSTR(units), ident);
  return false;
}

}  // namespace

int32_t MatPlotDC::unitsConsistent() {
  // Both pairs are tested before the results are combined, so a cell that is wrong in both gets
  // both logged; a direct && would stop at the first.
  const bool xy = pair_consistent("xy", xyUnitsConverter_, internalXYUnits_, identSTR());
  const bool z = pair_consistent("z", zUnitsConverter_, internalZUnits_, identSTR());
  if (xy && z) return 1;
  tb_printf(" Invalid combination of units converter and internal units \n");
  return 0;
}

// Generates a setter that stores a null text as an empty string.
#define TS_TEXT_SETTER(Name, field)            \
  MatPlotDC* MatPlotDC::Name(const char* t) {  \
    field.assign(t ? t : "");                  \
    return this;                               \
  }
TS_TEXT_SETTER(title, title_)
TS_TEXT_SETTER(xyLabel, xyLabel_)
TS_TEXT_SETTER(zLabel, zLabel_)
TS_TEXT_SETTER(xyLabelAbbrev, xyLabelAbbrev_)
TS_TEXT_SETTER(zLabelAbbrev, zLabelAbbrev_)
#undef TS_TEXT_SETTER

#define TS_PLAIN_SETTER(Class, Name, type, field) \
  Class* Class::Name(type v) {                    \
    field = v;                                    \
    return this;                                  \
  }
TS_PLAIN_SETTER(MatPlotDC, internalXYPrec, int32_t, internalXYPrec_)
TS_PLAIN_SETTER(MatPlotDC, internalZPrec, int32_t, internalZPrec_)
TS_PLAIN_SETTER(MatPlotDC, defaultColorSetIndex, int32_t, defaultColorSetIndex_)
TS_PLAIN_SETTER(MatPlotDC, zoom, int32_t, zoom_)
TS_PLAIN_SETTER(MatPlotDC, scale, int32_t, scale_)
TS_PLAIN_SETTER(MatPlotDC, thickLine, int32_t, thickLine_)
TS_PLAIN_SETTER(MatPlotDC, peakvalInfoSelector, rt::Sel, peakvalInfoSelector_)
TS_PLAIN_SETTER(MatPlotDC, peakvalDCSelector, rt::Sel, peakvalDCSelector_)
TS_PLAIN_SETTER(MatPlotDC, worldCoordExtentSelector, rt::Sel, worldCoordExtentSelector_)

datamat* MatPlotDC::datamatPtr() {
  // Once there are a source and a selector, the source alone decides: if it lacks the operation
  // the answer is null, with no fall back to the direct pointer. That pointer serves cells without
  // a source or without a selector.
  rt::Object* source = dataSource();
  if (dataSelector() && source) {
    if (!source->respondsTo(dataSelector())) return nullptr;
    return static_cast<datamat*>(source->perform(dataSelector()).ptr());
  }
  return static_cast<datamat*>(dataPtr());
}

rt::Object* MatPlotDC::matPvDC() {
  rt::Object* source = dataSource();
  if (!peakvalDCSelector_ || !source || !source->respondsTo(peakvalDCSelector_)) return nullptr;
  // Asked anew at each call and not stored, so a source that changes its group is followed.
  return source->perform(peakvalDCSelector_).obj();
}

uint32_t MatPlotDC::worldCoordExtent() {
  // The source's own extent comes first. Unlike datamatPtr(), this falls back to the direct map
  // when the source lacks the operation, and to 0 when there is no map either.
  rt::Object* source = dataSource();
  if (source && worldCoordExtentSelector_ && source->respondsTo(worldCoordExtentSelector_))
    return source->perform(worldCoordExtentSelector_).pt();
  // The width goes into the upper 16 bits and the height into the lower: 640 by 480 gives
  // 0x028001E0. The casts to 16 bits keep a negative height from spilling into the width.
  if (auto* m = static_cast<const datamat*>(dataPtr()))
    return (uint32_t(uint16_t(m->window.width)) << 16) | uint16_t(m->window.height);
  return 0;
}

// The order peak, valley, peak-to-valley is relied on by FcPlotDC::process(), which takes entries
// 0 and 1. An entry stays null when the group is absent or lacks that operation.
void MatPlotDC::pvNumberCells(rt::Object* out[3]) {
  out[0] = out[1] = out[2] = nullptr;
  rt::Object* pv = matPvDC();
  if (!pv) return;
  const rt::Sel ops[3] = {rt::sel<"peakNumDC">, rt::sel<"valleyNumDC">, rt::sel<"pvNumDC">};
  for (int i = 0; i < 3; ++i)
    if (pv->respondsTo(ops[i])) out[i] = pv->perform(ops[i]).obj();
}

void MatPlotDC::watchPvCells(bool on) {
  // Makes repeated calls harmless: each further dependent calls this again, and the number cells
  // must not be joined twice.
  if (watchingPv_ == int32_t(on)) return;
  if (on) {
    // The cells are remembered in watched_ so that the later removal goes to those that were
    // joined, even if the source answers with another group by then.
    rt::Object* cells[3];
    pvNumberCells(cells);
    for (int i = 0; i < 3; ++i) watched_[i] = cells[i];
  }
  for (rt::Watch<rt::Object>& c : watched_) {
    if (!c) continue;
    if (on) {
      c->perform(rt::sel<"addDependent:">, static_cast<rt::Object*>(this));
    } else {
      c->removeDependent(this);
      c = nullptr;
    }
  }
  watchingPv_ = on ? 1 : 0;
}

// The watch starts with the first dependent, so a plot that nobody follows does not listen to the
// number cells.
DataCell* MatPlotDC::addDependent(rt::Object* dependent) {
  if (peakvalDCSelector_) watchPvCells(true);
  return DataCell::addDependent(dependent);
}

void MatPlotDC::dependentRemoved(rt::Object* /*dependent*/) {
  if (watchingPv_) {
    // The collection returned is the caller's to free. Its size is read first, and a null
    // collection counts as no dependents.
    rt::OrdCltn* left = eachDependent();
    const bool none = !left || left->size() == 0;
    if (left) left->free();
    // Ends the watch that addDependent() began; a later dependent starts it again with the cells
    // current at that time.
    if (none) watchPvCells(false);
  }
}

// Follows the order of D2PlotDC::readySource(): request first, then the validity question.
// Operations the source does not have are passed over and do not make it unready.
bool MatPlotDC::sourceReady(rt::Object* source) {
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (dataValidSelector() && source->respondsTo(dataValidSelector()) &&
      source->perform(dataValidSelector()).integer() == 0)
    return false;
  return true;
}

// Only decides whether the cell is valid; the map itself is not touched, since datamatPtr()
// fetches it on demand. A cell with just a direct pointer skips the questions to the source.
DataCell* MatPlotDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source && !dataPtr()) return this;
  // A cell whose units and converters do not pair is a fault of the tree: logged, the plot empty.
  if (!unitsConsistent()) return this;
  if (source && !sourceReady(source)) return this;
  setDataValid(1);
  setDataStale(0);
  return this;
}

void MatPlotDC::terminate() {
  // The number cells and converters are left before the base class terminates, so that none of
  // them keeps a finished cell among its dependents.
  watchPvCells(false);
  if (xyUnitsConverter_) xyUnitsConverter_->removeDependent(this);
  if (zUnitsConverter_) zUnitsConverter_->removeDependent(this);
  xyUnitsConverter_ = zUnitsConverter_ = nullptr;
  DataCell::terminate();
}

// ---- FcPlotDC

#define TS_FCPLOTDC_DESC TS_MATPLOTDC_DESC "ddddddiiiiLLi"
// The descriptor's added letters follow the field list in order: six d for the doubles, four i for
// the flags, two L for the packed points and a last i for sliceAbility_. A new field has to be
// entered in both places.
TS_CLASS(FcPlotDC, MatPlotDC, TS_FCPLOTDC_DESC, rt::Archivable::yes,
         TS_FIELDS(zDataMin_, zDataMax_, zAxisMin_, zAxisMax_, hiLimit_, loLimit_, zAxisMinSet_, zAxisMaxSet_,
                   hiLimitSet_, loLimitSet_, peakPt_, valleyPt_, sliceAbility_),
         TS_OP("configClass", configClass), TS_OP("zDataMin", zDataMin), TS_OP("zDataMax", zDataMax),
         TS_OP("zAxisMin", zAxisMin), TS_OP("zAxisMax", zAxisMax), TS_OP("zAxisMin:", zAxisMin),
         TS_OP("zAxisMax:", zAxisMax), TS_OP("hiLimit", hiLimit), TS_OP("loLimit", loLimit),
         TS_OP("hiLimit:", hiLimit), TS_OP("loLimit:", loLimit), TS_OP("limitAbility", limitAbility),
         TS_OP("peakPt", peakPt), TS_OP("valleyPt", valleyPt), TS_OP("sliceAbility:", sliceAbility),
         TS_OP("sliceAbility", sliceAbility));

void FcPlotDC::initPlotCell() {
  MatPlotDC::initPlotCell();
  labelSTR("Filled Plot")->identSTR("D_FC_PLOT");
  defaultColorSetIndex_ = 2;
  zAxisMin_ = zAxisMax_ = hiLimit_ = loLimit_ = HUGE_VAL;
  // Both halves hold 0x7FFF, the same layout that pack() produces, until process() finds the real
  // positions.
  peakPt_ = valleyPt_ = 0x7FFF7FFF;
  sliceAbility_ = 62;
}

const rt::Class* FcPlotDC::configClass() { return rt::class_named("FcPlotVwCfg"); }

namespace {

// Stores a value and its "given" flag: the no-value double puts the end back to automatic.
void set_fixed(double& field, int32_t& set, double v) {
  field = v;
  set = v != HUGE_VAL ? 1 : 0;
}

// A missing cell or one without a number yields HUGE_VAL, the value used throughout for "not
// given".
double number_of(rt::Object* cell) {
  return cell && cell->respondsTo(rt::sel<"number">) ? cell->perform(rt::sel<"number">).dbl() : HUGE_VAL;
}

// The x goes into the upper half: pack(3, 5) is 0x00030005. Without the inner casts a negative y
// would extend its sign over x; pack(1, -1) correctly gives 0x0001FFFF.
uint32_t pack(int16_t x, int16_t y) { return (uint32_t(uint16_t(x)) << 16) | uint16_t(y); }

}  // namespace

// Passing HUGE_VAL makes the end automatic again; the data minimum then fills it at the next
// process().
FcPlotDC* FcPlotDC::zAxisMin(double v) {
  set_fixed(zAxisMin_, zAxisMinSet_, v);
  return this;
}
FcPlotDC* FcPlotDC::zAxisMax(double v) {
  set_fixed(zAxisMax_, zAxisMaxSet_, v);
  return this;
}
FcPlotDC* FcPlotDC::hiLimit(double v) {
  set_fixed(hiLimit_, hiLimitSet_, v);
  return this;
}
FcPlotDC* FcPlotDC::loLimit(double v) {
  set_fixed(loLimit_, loLimitSet_, v);
  return this;
}
FcPlotDC* FcPlotDC::sliceAbility(int32_t bits) {
  sliceAbility_ = bits;
  return this;
}

// Limits can be derived only through the peak-valley group, so the answer depends on whether its
// selector is set.
int32_t FcPlotDC::limitAbility() const { return peakvalDCSelector_ ? 1 : 0; }

// Finds the smaller of the two upper bounds that the peak-to-valley number cell may carry: a
// direct limit, and nominal value plus allowance. With a limit of 10, a nominal value of 6 and an
// allowance of 3 the result is 9. HUGE_VAL means there is no bound.
double MatPlotDC::pvUpperLimit() {
  // Without any source there is nothing to derive from: no limit (not a fault).
  if (!peakvalDCSelector_ || !dataSource()) return HUGE_VAL;
  rt::Object* pv = matPvDC();
  if (!pv || !pv->respondsTo(rt::sel<"pvNumDC">)) return HUGE_VAL;
  rt::Object* cell = pv->perform(rt::sel<"pvNumDC">).obj();
  // The kind is checked before the cast because perform() gives a plain object, and limitsMgr()
  // needs a real NumDC.
  NumDC* n = cell && cell->isKindOf(NumDC::staticClass()) ? static_cast<NumDC*>(cell) : nullptr;
  LimitsMgr* lm = n ? n->limitsMgr() : nullptr;
  if (!lm) return HUGE_VAL;
  // The sum counts only when both of its parts are valid; half of it would be a wrong bound.
  const bool limit = lm->hiLimitValid(), sum = lm->nominalValueValid() && lm->hiAllowanceValid();
  if (!limit && !sum) return HUGE_VAL;
  // Both bounds are read in the cell's internal units, so that they can be compared with each
  // other.
  const int32_t u = n->internalUnits();
  const double a = limit ? lm->hiLimitInUnits(u) : HUGE_VAL;
  const double b = sum ? lm->nominalValueInUnits(u) + lm->hiAllowanceInUnits(u) : HUGE_VAL;
  // A bound that is not present is HUGE_VAL, so the comparison picks the other one.
  return a < b ? a : b;
}

// Splits the permitted peak-to-valley height evenly around zero: a limit of 8 gives hiLimit() 4
// and loLimit() -4.
double FcPlotDC::derivedHalfBand() {
  const double o = pvUpperLimit();
  return o == HUGE_VAL ? HUGE_VAL : o / 2;
}

double FcPlotDC::hiLimit() {
  if (hiLimitSet_) return hiLimit_;
  // Without a fixed limit the value is derived again at each call, so a change in the number
  // cell's limits takes effect without process(). The field then merely holds the last result.
  hiLimit_ = derivedHalfBand();
  return hiLimit_;
}

double FcPlotDC::loLimit() {
  if (loLimitSet_) return loLimit_;
  const double h = derivedHalfBand();
  // The no-value double is passed on without the minus sign, since -HUGE_VAL would no longer
  // compare equal to it.
  loLimit_ = h == HUGE_VAL ? HUGE_VAL : -h;
  return loLimit_;
}

// Takes the data range from the first that applies: the peak-valley group, the record behind
// peakvalInfoSelector_, or, without a source, a calculation over the direct map. The cell turns
// valid only at the end, when the axis ends are set.
DataCell* FcPlotDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source && !dataPtr()) return this;
  if (!unitsConsistent()) return this;
  if (source) {
    if (!sourceReady(source)) return this;
    if (rt::Object* pv = peakvalDCSelector_ ? matPvDC() : nullptr) {
      // The scale group may not have been asked for since its source last processed (a group
      // that no view shows, such as one shared by several plots): its numbers are brought up to
      // date before they set the colour range.
      if (pv->respondsTo(rt::sel<"requestData">)) pv->perform(rt::sel<"requestData">);
      rt::Object* cells[3];
      pvNumberCells(cells);
      zDataMax_ = number_of(cells[0]);
      zDataMin_ = number_of(cells[1]);
      // The number cells carry heights but no positions, so the points come from the source's
      // record. If it has none, the points keep their previous values.
      if (source->respondsTo(rt::sel<"peakvalInfoPtr">)) {
        if (auto* info = static_cast<const peakvalInfo*>(source->perform(rt::sel<"peakvalInfoPtr">).ptr())) {
          peakPt_ = pack(info->peak_x, info->peak_y);
          valleyPt_ = pack(info->valley_x, info->valley_y);
        }
      }
    } else if (peakvalInfoSelector_ && source->respondsTo(peakvalInfoSelector_)) {
      // A null record is not an error here: the range and the points simply stay as they were.
      if (auto* info = static_cast<const peakvalInfo*>(source->perform(peakvalInfoSelector_).ptr())) {
        zDataMax_ = info->peak;
        zDataMin_ = info->valley;
        peakPt_ = pack(info->peak_x, info->peak_y);
        valleyPt_ = pack(info->valley_x, info->valley_y);
      }
    }
  } else {
    auto* m = static_cast<const datamat*>(dataPtr());
    // The map's own window bounds the search. A failure returns before setDataValid(1), so the
    // cell stays invalid.
    peakvalInfo info{};
    // A map without valid values is not a reason to end the program: logged, the plot empty.
    if (const int err = pv_peakval(m, &m->window, &info)) {
      tb_printf(" pv_peakval failed: %s \n", tb_err_name(err));
      return this;
    }
    zDataMax_ = info.peak;
    zDataMin_ = info.valley;
  }
  // Only automatic ends follow the data. An end fixed by its setter stays, so with a fixed minimum
  // of 0 and data from -3 to 7 the axis runs from 0 to 7.
  if (!zAxisMinSet_) zAxisMin_ = zDataMin_;
  if (!zAxisMaxSet_) zAxisMax_ = zDataMax_;
  setDataValid(1);
  setDataStale(0);
  return this;
}

// ---- the variants

#define TS_FC_VARIANT_DEF(Name, cfg, ...)                                                                  \
  TS_CLASS(Name, FcPlotDC, TS_FCPLOTDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_OP("configClass", configClass)); \
  const rt::Class* Name::configClass() { return rt::class_named(cfg); }                                    \
  void Name::initPlotCell() {                                                                              \
    FcPlotDC::initPlotCell();                                                                              \
    __VA_ARGS__;                                                                                           \
  }
// The extra argument runs after FcPlotDC::initPlotCell(), so the overlay's label and ident replace
// the base ones. FcCircleDC passes a statement without effect and keeps them.
TS_FC_VARIANT_DEF(FcOvrlyDC, "FcOvrlyVwCfg", labelSTR("Overlay Filled Plot")->identSTR("D_OVRLY_FC_PLOT"))
TS_FC_VARIANT_DEF(FcCircleDC, "FcCircleVwCfg", (void)0)
#undef TS_FC_VARIANT_DEF

TS_CLASS(UCFcPlotDC, FcPlotDC, TS_FCPLOTDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_OP("configClass", configClass),
         TS_OP("cMatPtr", cMatRecord));
const rt::Class* UCFcPlotDC::configClass() { return rt::class_named("FcPlotVwCfg"); }
void UCFcPlotDC::initPlotCell() { FcPlotDC::initPlotCell(); }
// The source hands out its image record through the data operation, asked at every call. A
// direct data pointer is a height map, never an image, so without a source there is no image.
tg_byte_image* UCFcPlotDC::cMatPtr() {
  rt::Object* source = dataSource();
  if (!dataSelector() || !source || !source->respondsTo(dataSelector())) return nullptr;
  return static_cast<tg_byte_image*>(source->perform(dataSelector()).ptr());
}

TS_CLASS(SdPlotDC, MatPlotDC, TS_MATPLOTDC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_OP("configClass", configClass));
void SdPlotDC::initPlotCell() {
  MatPlotDC::initPlotCell();
  labelSTR("Solid Plot")->identSTR("D_SD_PLOT");
  defaultColorSetIndex_ = 1;
}
const rt::Class* SdPlotDC::configClass() { return rt::class_named("SdPlotVwCfg"); }

// The two letters added to the descriptor stand for the two integer fields listed in TS_FIELDS, in
// the same order.
TS_CLASS(ObPlotDC, MatPlotDC, TS_MATPLOTDC_DESC "ii", rt::Archivable::yes,
         TS_FIELDS(defaultStepSize_, defaultColorSetIndex2_), TS_OP("configClass", configClass),
         TS_OP("defaultStepSize", defaultStepSize), TS_OP("defaultStepSize:", defaultStepSize),
         TS_OP("defaultColorSetIndex2", defaultColorSetIndex2), TS_OP("defaultColorSetIndex2:", defaultColorSetIndex2));
void ObPlotDC::initPlotCell() {
  MatPlotDC::initPlotCell();
  labelSTR("Oblique Plot")->identSTR("D_OBL_PLOT");
  defaultStepSize_ = 0;
  defaultColorSetIndex2_ = 0;
}
const rt::Class* ObPlotDC::configClass() { return rt::class_named("ObPlotVwCfg"); }
TS_PLAIN_SETTER(ObPlotDC, defaultStepSize, int32_t, defaultStepSize_)
TS_PLAIN_SETTER(ObPlotDC, defaultColorSetIndex2, int32_t, defaultColorSetIndex2_)

#define TS_D3_PLOT_DEF(Name, label, ident, colors, cfg)                                                        \
  TS_CLASS(Name, MatPlotDC, TS_MATPLOTDC_DESC "di", rt::Archivable::yes, TS_FIELDS(verticalMag_, stepSize_),     \
           TS_OP("configClass", configClass), TS_OP("defaultVerticalMag", defaultVerticalMag),                  \
           TS_OP("defaultVerticalMag:", defaultVerticalMag), TS_OP("defaultStepSize", defaultStepSize),         \
           TS_OP("defaultStepSize:", defaultStepSize));                                                         \
  void Name::initPlotCell() {                                                                                    \
    MatPlotDC::initPlotCell();                                                                                   \
    labelSTR(label)->identSTR(ident);                                                                            \
    verticalMag_ = 0.5;                                                                                          \
    stepSize_ = 0;                                                                                               \
    defaultColorSetIndex_ = colors;                                                                              \
  }                                                                                                              \
  const rt::Class* Name::configClass() { return rt::class_named(cfg); }                                         \
  TS_PLAIN_SETTER(Name, defaultVerticalMag, double, verticalMag_)                                                \
  TS_PLAIN_SETTER(Name, defaultStepSize, int32_t, stepSize_)
TS_D3_PLOT_DEF(D3PlotDC, "3D Plot", "D_3D_PLOT", 2, "D3PlotVwCfg")
TS_D3_PLOT_DEF(D3SModelPlotDC, "3D Model", "D_3D_SOLID_PLOT", 4, "D3SModelPlotVwCfg")
#undef TS_D3_PLOT_DEF

TS_CLASS(CaPlotDC, MatPlotDC, TS_MATPLOTDC_DESC "[6d]@i", rt::Archivable::yes,
         TS_FIELDS(plotAngles_, client_, angCvtType_),
         TS_OP("configClass", configClass), TS_OP("client:", client), TS_OP("ampThresVal", ampThresVal),
         TS_OP("plotDataCollection", plotDataRecord), TS_OP("plotAngles:", plotAnglesRecord), TS_OP("angCvtType", angCvtType),
         TS_OP("angCvtType:", angCvtType));
// The base runs first, so the label and colour set here win. The angles are zero until
// plotAngles() is called.
void CaPlotDC::initPlotCell() {
  MatPlotDC::initPlotCell();
  labelSTR("Cartesian Angle Plot")->identSTR("D_CA_PLOT");
  defaultColorSetIndex_ = 4;
  angCvtType_ = 0;
  for (double& a : plotAngles_) a = 0.0;
}
const rt::Class* CaPlotDC::configClass() { return rt::class_named("CaPlotVwCfg"); }
TS_PLAIN_SETTER(CaPlotDC, client, rt::Object*, client_)
TS_PLAIN_SETTER(CaPlotDC, angCvtType, int32_t, angCvtType_)

double* CaPlotDC::plotAngles(int32_t* count) {
  // The client receives the address of n and may write the number of angles through it. Without a
  // client n stays 0 and the angles pointer null.
  int32_t n = 0;
  double* angles = nullptr;
  if (client_ && client_->respondsTo(rt::sel<"anglesToPlot:">))
    angles = static_cast<double*>(client_->perform(rt::sel<"anglesToPlot:">, rt::Value::record(&n, 0)).ptr());
  // The count is optional for the caller and is passed on as the client gave it.
  if (count) *count = n;
  // Six entries are read whatever the count says, so the client's array must hold at least six.
  for (int i = 0; i < 6; ++i) {
    const double a = angles ? angles[i] : HUGE_VAL;
    // HUGE_VAL and NaN both fail the comparison and become 1024.0. With no client the six entries
    // are therefore all 1024.0, while angles {30, 60, HUGE_VAL, ...} keep 30 and 60.
    plotAngles_[i] = a < HUGE_VAL ? a : 1024.0;
  }
  // The array belongs to the cell and is rewritten by the next call, so a caller that needs the
  // values for longer must copy them.
  return plotAngles_;
}

double CaPlotDC::ampThresVal() {
  // Asked at each call and not stored; without a client that knows the operation the threshold is
  // 0.
  return client_ && client_->respondsTo(rt::sel<"ampThreshold">) ? client_->perform(rt::sel<"ampThreshold">).dbl()
                                                                 : 0.0;
}

CurveCltn* CaPlotDC::plotDataCollection() {
  // Passes on the client's pointer without a copy, so the caller must not free the curves as if
  // they were its own. Null means no client or no such operation.
  return client_ && client_->respondsTo(rt::sel<"textureLayCltn">)
             ? static_cast<CurveCltn*>(client_->perform(rt::sel<"textureLayCltn">).ptr())
             : nullptr;
}

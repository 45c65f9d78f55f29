/*
 * Fills the curves of six specialised x-y plots. Each process() gets its source from
 * startProcess(), and five of the six then fetch one record through dataSelector(); the last reads
 * its curve from a file instead. The points go into vectors of the cell that are sized first, the
 * axis limits follow from the points or from constants, and processed() ends a successful pass. An
 * early return skips processed(), so a missing record, a sizing error or an unreadable file does
 * not complete the pass. Sizing errors are reported by the sizing calls themselves, which is why
 * the callers just return.
 */
#include "plot_cells/other_plot_cells.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/texture/profiles/profile_extraction.h"
#include "analysis/texture/statistics/surface_area_volume.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "files/coord_pairs.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "core/records.h"

namespace {


// The distance-rule trace of a profile into a vector of the cell: x from its first point, y its
// value (no value for no data). 0 or the number of the sizing error the cell reported.
int profile_curve(D2PlotDC* cell, const slice* s, flt_pnt2_ary* out) {
  // A null profile or one without a buffer counts as zero points. Its vector is still set to count
  // 0, so trace i keeps belonging to profile i.
  const int32_t n = s && s->items ? s->count : 0;
  if (int err = cell->sizeVector(out, n)) return err;
  out->count = n;
  if (n > 0) sm_convert_slice(s, out);
  return 0;
}

// An unset selector and a source that does not know the operation both give null, so callers need
// a single null test before using the record.
void* answer(rt::Object* source, rt::Sel op) {
  return op && source->respondsTo(op) ? source->perform(op).ptr() : nullptr;
}

// Copies a curve into vector 0 point by point, keeping the buffer: 0 or the number of the sizing
// error the cell reported.
int copy_into_first(D2PlotDC* cell, CurveCltn& curves, const flt_pnt2_ary* from) {
  if (int err = cell->vectorCltnSize(1)) return err;
  // A negative count is treated as an empty curve, so the size given to memcpy below cannot wrap
  // to a huge number.
  const int32_t n = from && from->items ? std::max(from->count, 0) : 0;
  if (int err = cell->sizeVector(&curves[0], n)) return err;
  if (n) std::memcpy(curves[0].items, from->items, size_t(n) * sizeof(flt_pnt2));
  curves[0].count = n;
  return 0;
}

}  // namespace

// ---- SkiJmpPlotDC

TS_CLASS(SkiJmpPlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

void SkiJmpPlotDC::initPlotCell() {
  labelSTR("Profile Plot")->identSTR("D_PROF_PLOT");
  xLabel("Distance")->yLabel("Height")->baselineHeight(0);
  dataSelector(rt::sel<"sliceCltn">);
}

// Makes one trace per profile with profile_curve and scans the converted heights in the same pass,
// so the y range covers the traces together.
DataCell* SkiJmpPlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  const auto* profiles = static_cast<const std::vector<slice*>*>(answer(source, dataSelector()));
  const size_t n = profiles ? profiles->size() : 0;
  if (vectorCltnSize(n) != 0) return this;
  // The range starts reversed, so the first valid height replaces both ends.
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (size_t i = 0; i < n; ++i) {
    flt_pnt2_ary& v = curves()[i];
    if (profile_curve(this, (*profiles)[i], &v) != 0) return this;
    for (int32_t k = 0; k < v.count; ++k)
      if (v.items[k].y != kNoValue) lo = std::min(lo, double(v.items[k].y)), hi = std::max(hi, double(v.items[k].y));
  }
  autoYLimits(lo, hi);
  return processed();
}

// ---- CMHSlcPlotDC

TS_CLASS(CMHSlcPlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

void CMHSlcPlotDC::initPlotCell() {
  labelSTR("Profile Plot")->identSTR("D_PROF_PLOT");
  xLabel("")->yLabel("");
  overlayValid(1)->baselineHeight(0);
  dataSelector(rt::sel<"slicePtr">);
}

DataCell* CMHSlcPlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  const auto* s = static_cast<const slice*>(answer(source, dataSelector()));
  const auto* refs = static_cast<const coreRecessionRefs*>(answer(source, rt::sel<"resultsPtr">));
  // Both records are needed: the profile gives the curve, the reference points give the marks and
  // widen the y range.
  if (!s || !refs) return this;
  const int32_t n = s->items ? std::max(s->count, 0) : 0;
  flt_pnt2_ary* overlay = overlayVector();
  // The overlay gets two places more than the profile because each of the two marks takes two
  // points where a plain position takes one.
  if (vectorCltnSize(1) != 0 || profile_curve(this, s, &curves()[0]) != 0 || sizeVector(overlay, n + 2) != 0)
    return this;
  const flt_pnt2_ary& v = curves()[0];
  double ymin = HUGE_VAL, ymax = -HUGE_VAL;
  for (int32_t k = 0; k < n; ++k)
    if (v.items[k].y != kNoValue) ymin = std::min(ymin, double(v.items[k].y)), ymax = std::max(ymax, double(v.items[k].y));
  // The marks stand off the curve by 1% of the height range and reach at least 10% further.
  // Heights from 0 to 200 give a = 2 and b = 20; an upper reference of 200 then puts the top at
  // 222, and a lower one of 0 puts the bottom at -22.
  const float range = float(ymax - ymin), a = range / 100, b = range / 10;
  ymin = std::min(ymin, double(refs->lowerHeight) - a - b);
  // An upper height at or above kNoDataMin does not raise the top, otherwise a no-data number
  // would stretch the axis.
  if (refs->upperHeight < kNoDataMin) ymax = std::max(ymax, double(refs->upperHeight) + a + b);
  // Both marks take two points; when the two reference indexes are the same point the second
  // mark has no room left in the n + 2 points and is cut short.
  const int32_t cap = n + 2;
  int32_t m = 0;
  // Points beyond the capacity are dropped here, so the loop below cannot write past the overlay's
  // buffer.
  const auto put = [&](float x, float y) {
    if (m < cap) overlay->items[m++] = {x, y};
  };
  // With five points, upperIndex 1 and lowerIndex 3 the overlay becomes gap, mark of two, gap,
  // mark of two, gap: seven points, exactly n + 2.
  for (int32_t k = 0; k < n; ++k) {
    const float x = v.items[k].x, y = v.items[k].y;
    bool mark = false;
    if (k == refs->upperIndex) put(x, y + a), put(x, float(ymax)), mark = true;
    if (k == refs->lowerIndex) put(x, float(ymin)), put(x, y - a), mark = true;
    if (!mark) put(x, kNoValue);
  }
  // An index outside the profile draws no mark and leaves places free. They are filled with gaps
  // at the last x, which keeps the overlay within the curve's x range; an empty overlay uses x =
  // 0.
  const float lastX = m > 0 ? overlay->items[m - 1].x : 0;
  while (m < cap) put(lastX, kNoValue);
  overlay->count = cap;
  // The widened range is used, not that of the heights alone, so that the marks fit inside the
  // axis.
  autoYLimits(ymin, ymax);
  return processed();
}

// ---- RadonSlicePlotDC

TS_CLASS(RadonSlicePlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

void RadonSlicePlotDC::initPlotCell() {
  labelSTR("Radon Slice Profile")->identSTR("D_RADON_SLICE_PLOT");
  xLabel("Distance")->yLabel("Height")->internalYPrec(2);
  baselineHeight(0)->barBaseHeight(0)->barWidth(1.0);
  dataRequestSelector(rt::Sel{})->dataValidSelector(rt::sel<"sliceInfoValid">)->dataSelector(rt::sel<"sliceCltn">);
}

// Copies the points itself instead of using profile_curve, because x here is the point's own x
// coordinate and not a distance from the first point.
DataCell* RadonSlicePlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  const auto* profiles = static_cast<const std::vector<slice*>*>(answer(source, dataSelector()));
  const size_t n = profiles ? profiles->size() : 0;
  if (vectorCltnSize(n) != 0) return this;
  double lo = 2147483648.0, hi = -2147483648.0;
  for (size_t i = 0; i < n; ++i) {
    const slice* s = (*profiles)[i];
    if (!s || s->count <= 0 || !s->items) continue;
    // The vector has the index of its profile, so a skipped empty profile does not shift the
    // traces after it.
    flt_pnt2_ary& v = curves()[i];
    if (sizeVector(&v, s->count) != 0) return this;
    for (int32_t k = 0; k < s->count; ++k) {
      v.items[k] = {float(s->items[k].x), float(s->items[k].z)};
      lo = std::min(lo, double(v.items[k].y));
      hi = std::max(hi, double(v.items[k].y));
    }
    v.count = s->count;
  }
  // The y ends are set directly and not through autoYLimits, so they follow the data at each pass.
  yAxisMin(lo)->yAxisMax(hi);
  return processed();
}

// ---- VolumePlotDC

TS_CLASS(VolumePlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

void VolumePlotDC::initPlotCell() {
  labelSTR("Volume Plot")->identSTR("D_VOLUME_PLOT");
  xLabel("Volume (%)")->xLabelAbbrev("%")->yLabel("Depth")->internalXPrec(1);
  dataRequestSelector(rt::sel<"requestRVolumeInfo">)->dataValidSelector(rt::sel<"rVolumeInfoValid">);
  dataSelector(rt::sel<"rVolumeInfoPtr">);
}

DataCell* VolumePlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  const auto* info = static_cast<const rVolumeInfo*>(answer(source, dataSelector()));
  if (!info) return this;
  if (copy_into_first(this, curves(), &info->curve) != 0) return this;
  // Ends 0 and 1 are those of the x axis. They are constants because x is a percentage, so a curve
  // covering just 20 to 60 is still shown on the full scale.
  autoLimit(0, 0);
  autoLimit(1, 100);
  return processed();
}

// ---- VecPlotDC

TS_CLASS(VecPlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

void VecPlotDC::initPlotCell() { labelSTR("Vector")->identSTR("D_VECTOR_PLOT"); }

DataCell* VecPlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  const auto* curve = static_cast<const flt_pnt2_ary*>(answer(source, dataSelector()));
  if (!curve || curve->count <= 0 || !curve->items) return this;
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  for (int32_t k = 0; k < curve->count; ++k) {
    const flt_pnt2 p = curve->items[k];
    // The test is written as a negation so that a NaN coordinate, for which each comparison is
    // false, is skipped too.
    if (!(p.x < kNoValue && p.y < kNoValue)) continue;
    x0 = std::min(x0, double(p.x)), x1 = std::max(x1, double(p.x));
    y0 = std::min(y0, double(p.y)), y1 = std::max(y1, double(p.y));
  }
  if (x0 == HUGE_VAL) return this;  // no point with both coordinates
  // The whole curve is copied, including points without a value; those were left out of the limits
  // only.
  if (copy_into_first(this, curves(), curve) != 0) return this;
  autoLimits(x0, x1, y0, y1);
  return processed();
}

// ---- AsphereDiagXYPlotDC

TS_CLASS(AsphereDiagXYPlotDC, D2PlotDC, TS_PLOTDC_DESC "*", rt::Archivable::yes, TS_FIELDS(file_),
         TS_OP("setDiagDataFileSTR:", setDiagDataFileSTR), TS_OP("getDiagDataFileSTR", getDiagDataFileSTR),
         TS_OP("getDiagDataFilePath:", getDiagDataFilePathRecord));

// Both selectors are cleared because the curve comes from a file, not from a record of the source.
void AsphereDiagXYPlotDC::initPlotCell() {
  dataRequestSelector(rt::Sel{})->dataSelector(rt::Sel{});
  file_.assign("");
}

int32_t AsphereDiagXYPlotDC::getDiagDataFilePath(char* buf) {
  if (!buf) return 0;
  // The buffer is made an empty string first, so each later return of 0 leaves it terminated.
  buf[0] = 0;
  const char* name = file_.c_str();
  if (!name || !*name) return 0;
  rt::Object* source = dataSource();
  std::string path = name;
  // A source that offers a data directory must give a non-empty one. With directory "data" and
  // name "diag.txt" the path is "data/diag.txt"; without a source, or with one that lacks the
  // operation, the name is used as it stands.
  if (source && source->respondsTo(rt::sel<"getTopDataDirSTR">)) {
    const char* dir = source->perform(rt::sel<"getTopDataDirSTR">).str();
    if (!dir || !*dir) return 0;
    path = std::string(dir) + "/" + name;  // the program's own separator
  }
  // A path that does not fit is refused, never cut: a cut path could name another file.
  if (path.size() >= size_t(kPathMax)) {
    // With kPathMax at 260 a path of 259 characters still fits, since the terminating null takes
    // the last place; one of 260 is refused.
    tb_printf("%s plot: the path of %s is longer than %d characters\n", labelSTR(), name, kPathMax - 1);
    return 0;
  }
  std::memcpy(buf, path.c_str(), path.size() + 1);
  return 1;
}

DataCell* AsphereDiagXYPlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  char path[kPathMax];
  if (!getDiagDataFilePath(path)) return this;
  if (vectorCltnSize(1) != 0) return this;
  flt_pnt2_ary& v = curves()[0];
  if (int r = df_read_coord_pairs(path, &v)) {
    tb_printf("%s plot: error reading data from file %s: %s\n", labelSTR(), path, tb_err_name(r));
    // Points read before the error are dropped, so that no partial curve remains.
    v.count = 0;
    return this;
  }
  // The x range takes in each point, but a point without a y value is left out of the y range,
  // where kNoValue would swamp the real values.
  double x0 = FLT_MAX, x1 = -FLT_MAX, y0 = FLT_MAX, y1 = -FLT_MAX;
  for (int32_t k = 0; k < v.count; ++k) {
    const flt_pnt2 p = v.items[k];
    x0 = std::min(x0, double(p.x)), x1 = std::max(x1, double(p.x));
    if (p.y != kNoValue) y0 = std::min(y0, double(p.y)), y1 = std::max(y1, double(p.y));
  }
  autoLimits(x0, x1, y0, y1);
  return processed();
}

// The phase map cell's pipeline: mask, trim, fits, surface removal, spikes, filter, then
// peak-to-valley, size and radius.
//
// The steps run on a working copy of the source map. Only when every step has succeeded does the
// copy become the cell's map (the buffers are swapped, so nothing is copied twice), or, when the
// cell works on the source's map, is copied back into it: a failing step leaves both maps as they
// were, so a half-processed map is never processed again. The fit records and the settings that
// the steps before a failure used are recorded all the same (the data they describe was computed),
// the failure is reported to the application, and the peak-to-valley, size and radius stay.
#include <cmath>
#include <utility>
#include <vector>

#include "analysis/matrix_filter.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/phase/phase_map_cell.h"
#include "core/errors.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_loops.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/map/spike_removal.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {


constexpr int kEmptyMaskMessage = 364;
constexpr int kEmptyMask = -kEmptyMaskMessage;

int32_t phase_map_process_key_of(const ParamCell* c) {
  if (!c) return 0;
  if (c->isKindOf(SelPC::staticClass())) return static_cast<const SelPC*>(c)->selectionKey();
  rt::Object* o = const_cast<ParamCell*>(c);
  return o->respondsTo(rt::sel<"selectionKey">) ? static_cast<int32_t>(o->perform(rt::sel<"selectionKey">).integer())
                                                  : 0;
}

// Gives dst the window of src (keeping a larger buffer) and copies every value.
int copy_map(const datamat* src, datamat* dst) {
  if (int err = dm_resize_data(dst, &src->window, 1)) return err;
  if (src->window.width <= 0 || src->window.height <= 0) return 0;
  return mt_copy(src, dst);
}

// The surface type removed for a key of the surface cell: the key itself in the plain selection
// (0 piston: the mean), or the highest surface bit of a bit-set key.
int removal_type(int32_t key, bool bits) {
  if (!bits) return key;
  if (key & 8) return 3;
  if (key & 4) return 2;
  if (key & 2) return 1;
  return 0;
}

}  // namespace

struct PhMatDC::Outcome {
  surfInfo plane{}, sphere{}, cylinder{};
  zernikeInfo zernike{};
  seidelInfo seidel{};
  bool zernikeFitted = false;
  peakvalInfo pv{};
  double sizeX = 0, sizeY = 0, radius = 0;
  // Attribute values to record, in the order the steps set them; -1 in a surface attribute means
  // nothing was removed.
  std::vector<std::pair<ParamCell*, double>> attrs;
  void record(ParamCell* cell, double v) {
    if (cell) attrs.emplace_back(cell, v);
  }
};

datamat* PhMatDC::sourceMap() {
  rt::Object* source = dataSource();
  if (!source) return nullptr;
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (dataValidSelector() && source->respondsTo(dataValidSelector()) &&
      !source->perform(dataValidSelector()).integer())
    return nullptr;
  if (!dataSelector() || !source->respondsTo(dataSelector())) return nullptr;
  return static_cast<datamat*>(source->perform(dataSelector()).ptr());
}

const mask* PhMatDC::currentMask() {
  rt::Object* source = dataSource();
  if (maskSel_ && source && source->respondsTo(maskSel_)) return static_cast<const mask*>(source->perform(maskSel_).ptr());
  rt::Object* model = masterModel();
  if (!model || !model->respondsTo(rt::sel<"maskEditor">)) return nullptr;
  rt::Object* editor = model->perform(rt::sel<"maskEditor">).obj();
  if (!editor || !editor->respondsTo(rt::sel<"defaultMask">)) return nullptr;
  return static_cast<const mask*>(editor->perform(rt::sel<"defaultMask">).ptr());
}

int PhMatDC::maskStep(datamat* m) {
  if (!(options_ & ph_options::kMask)) return 0;
  const mask* mk = currentMask();
  if (!mk) return 0;
  uint8_t empty = 0, full = 0, rect = 0;
  mt_mask_status(mk, nullptr, &empty, &full, &rect);
  if (empty) return kEmptyMask;
  if (full) return 0;
  if (int err = mt_mask_data(mk, m)) return err;
  return mt_shrink_to_data(m);
}

int PhMatDC::trimStep(datamat* m, Outcome& out) {
  if (!(options_ & ph_options::kTrim)) return 0;
  const double count = trimCnt_ ? trimCnt_->number() : 0;
  const int n = std::isfinite(count) && count > 0 ? static_cast<int>(count) : 0;
  const int32_t mode = phase_map_process_key_of(trimMode_);
  if (n > 0)
    if (int err = mt_trim_data_mode(m, nullptr, n, mode == 1)) return err;
  out.record(trimCntAttr_, n);
  out.record(trimModeAttr_, mode);
  return 0;
}

int PhMatDC::fitStep(const datamat* m, Outcome& out) {
  if (!results_) return 0;
  const int32_t lastRow = static_cast<int32_t>(worldCoordExtent() & 0xFFFF) - 1;
  struct Fit {
    uint32_t bits;
    int type;
    surfInfo* record;
  } const fits[] = {{ph_results::kTilt, 1, &out.plane}, {ph_results::kSphereFit, 2, &out.sphere}, {ph_results::kCylinderFit, 3, &out.cylinder}};
  for (const Fit& f : fits) {
    if (!(results_ & f.bits)) continue;
    if (int err = fi_fit_poly_surf(m, &m->window, f.type, f.record, nullptr)) return err;
    surf_info_flip_y(f.record, lastRow);
  }
  if (!(results_ & ph_results::kZernike)) return 0;
  const bool wanted = (zernikeDC_ && zernikeDC_->dataNeeded() == 1) || (seidelDC_ && seidelDC_->dataNeeded() == 1);
  const int32_t terms = phase_map_process_key_of(zernTerms_);
  if (!wanted || terms <= 0) return 0;
  const int32_t sample = phase_map_process_key_of(zernSample_);
  if (int err = zernike_fit(m, &m->window, -1, -1, sample, terms, &out.zernike, nullptr, &out.seidel)) return err;
  zernike_info_flip_y(&out.zernike, lastRow);
  seidel_info_flip_y(&out.seidel);
  out.zernikeFitted = true;
  out.record(zernTermsAttr_, terms);
  out.record(zernSampleAttr_, sample);
  return 0;
}

int PhMatDC::removeStep(datamat* m, Outcome& out) {
  if (!(options_ & ph_options::kRemoveSurface)) return 0;
  const bool bits = (options_ & ph_options::kSurfaceBits) != 0;
  const int32_t key = phase_map_process_key_of(removeType_);
  // "None" is -1 in the plain selection and 0 in the bit-set one.
  const bool remove = bits ? key > 0 : key >= 0;
  if (remove) {
    surfInfo fit{};
    if (int err = fi_fit_poly_surf(m, &m->window, removal_type(key, bits), &fit, nullptr)) return err;
    if (int err = mt_subtract_fit(m, &m->window, &fit, kNoData, kNoData)) return err;
  }
  out.record(removeTypeAttr_, remove || bits ? key : -1);
  return 0;
}

int PhMatDC::spikeStep(datamat* m, Outcome& out) {
  if (!(options_ & ph_options::kSpikes)) return 0;
  const int32_t on = spikes_ ? spikes_->state() : 0;
  if (on) {
    double rms = 0;
    if (int err = mt_rms(m, &m->window, &rms)) return err;
    const double factor = spikeVal_ ? spikeVal_->number() : 0;
    const double t = factor * rms + 0.5;
    if (!std::isfinite(t) || t >= 2147483647.0) return ERR_PARAM_OUT_OF_RANGE;
    if (int err = mt_remove_spikes(m, static_cast<int32_t>(t))) return err;
    out.record(spikeValAttr_, factor);
  }
  out.record(spikesAttr_, on);
  return 0;
}

int PhMatDC::filterStep(datamat* m, Outcome& out) {
  if (!(options_ & ph_options::kFilter)) return 0;
  const int32_t kind = phase_map_process_key_of(filter_);
  const int32_t type = phase_map_process_key_of(filterType_);
  const int32_t trim = filterTrim_ ? filterTrim_->state() : 0;
  const int32_t size = phase_map_process_key_of(filterSize_);
  if (kind != 0) {
    using Filter = int (*)(datamat*, const windowInfo*, int, int, int, int);
    const Filter f = type == 0 ? mt_filter_average : type == 1 ? mt_filter_median : mt_filter_2sigma;
    if (int err = f(m, &m->window, size, size, kind == 2, trim ? 0 : 1)) return err;
  }
  out.record(filterAttr_, kind);
  out.record(filterTypeAttr_, type);
  out.record(filterTrimAttr_, trim);
  out.record(filterSizeAttr_, size);
  return 0;
}

int PhMatDC::finalStep(const datamat* m, Outcome& out) {
  if (int err = pv_peakval(m, &m->window, &out.pv)) return err;
  const windowInfo& w = m->window;
  out.sizeX = w.width;
  out.sizeY = w.height;
  // No valid point but the centre leaves the radius 0.
  int32_t r2 = 0;
  (void)mt_max_valid_radius2(m, nullptr, &r2);
  out.radius = std::sqrt(static_cast<double>(r2));
  return 0;
}

void PhMatDC::reportFailure(int err) {
  rt::Object* model = masterModel();
  if (model) {
    if (err == kEmptyMask)
      model->perform(rt::sel<"errorNum:">, kEmptyMaskMessage);
    else if (model->respondsTo(rt::sel<"tberrNum:">))
      model->perform(rt::sel<"tberrNum:">, err);
    else
      model->perform(rt::sel<"errorNum:">, errorNumToMessage(err));
  }
  userAbortFlag = 1;
}

void PhMatDC::commit(Outcome& out, bool complete) {
  plane_ = out.plane;
  sphere_ = out.sphere;
  cylinder_ = out.cylinder;
  if (out.zernikeFitted) {
    zernike_ = out.zernike;
    seidel_ = out.seidel;
  }
  if (complete) {
    pv_ = out.pv;
    sizeX_ = out.sizeX;
    sizeY_ = out.sizeY;
    radius_ = out.radius;
  }
  for (auto& [cell, v] : out.attrs) {
    if (cell->isKindOf(SelPC::staticClass())) {
      auto* s = static_cast<SelPC*>(cell);
      // A key the attribute has no entry for (nothing removed) leaves it without a value.
      if (s->hasKey(static_cast<int32_t>(v)))
        s->selectionKey(static_cast<int32_t>(v));
      else
        s->reset();
    } else if (cell->isKindOf(NumPC::staticClass())) {
      static_cast<NumPC*>(cell)->number(v);
    } else if (cell->isKindOf(BoolPC::staticClass())) {
      static_cast<BoolPC*>(cell)->state(static_cast<int32_t>(v));
    } else if (cell->respondsTo(rt::sel<"selectionKey:">)) {
      cell->perform(rt::sel<"selectionKey:">, static_cast<int32_t>(v));
    }
  }
}

DataCell* PhMatDC::process() {
  setDataValid(0);
  plane_ = sphere_ = cylinder_ = surfInfo{};
  zernike_ = zernikeInfo{};
  seidel_ = seidelInfo{};
  datamat* source = sourceMap();
  if (!source) return this;

  Outcome out;
  datamat* m = &work_;
  int err = copy_map(source, m);
  if (!err) err = maskStep(m);
  if (!err) err = trimStep(m, out);
  if (!err) err = fitStep(m, out);
  if (!err) err = removeStep(m, out);
  if (!err) err = spikeStep(m, out);
  if (!err) err = filterStep(m, out);
  if (!err) err = finalStep(m, out);
  if (!err && !copyFlag_) err = copy_map(m, source);
  if (err) {
    commit(out, false);
    reportFailure(err);
    return this;
  }
  if (copyFlag_) {
    std::swap(map_, work_);
    data_ = &map_;
  } else {
    data_ = source;
  }
  commit(out, true);
  setDataValid(1);
  setDataStale(0);
  dataNeeded(0);
  return this;
}

void PhMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  const bool ownChange = isOwnParameter(sender) && aspect == rt::sel<"changed">;
  const bool maskChange = sender && sender == masterModel() && aspect == rt::sel<"maskEditor"> && (options_ & ph_options::kMask);
  if (ownChange || maskChange) {
    dataNeeded(1);
    // Stale as well, so the next request computes again.
    setDataStale(1);
  }
}

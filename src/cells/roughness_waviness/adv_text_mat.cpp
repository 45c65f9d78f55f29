// The roughness/waviness map cell: construction, processing, the on-request records and the
// notifications. The cell tree is built in adv_text_mat_tree.cpp.
#include "cells/roughness_waviness/adv_text_mat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/record_owner.h"
#include "analysis/matrix_filter.h"
#include "analysis/texture/filters/areal_fft_filter.h"
#include "analysis/texture/filters/areal_gauss_filter.h"
#include "analysis/texture/spectra/fft2d.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_trim.h"
#include "core/map/spike_removal.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/region/mask_apply.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

// The strings are the selectors by which other objects reach these methods. The maps and the
// on-request records pair a Valid operation with a Ptr operation, so a reader can test the flag
// before using the record.
TS_CLASS(AdvTextMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("createParameters", createParameters),
         TS_OP("createAttributes", createAttributes), TS_OP("createResults", createResults),
         TS_OP("createPlots", createPlots), TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("srcDataValid", srcDataValid), TS_OP("refDataValid", refDataValid), TS_OP("hiDataValid", hiDataValid),
         TS_OP("midDataValid", midDataValid), TS_OP("loDataValid", loDataValid),
         TS_OP("afcInfoValid", afcInfoValid), TS_OP("rVolumeInfoValid", rVolumeInfoValid),
         TS_OP("srcMatPtr", srcMatRecord), TS_OP("refMatPtr", refMatRecord), TS_OP("hiMatPtr", hiMatRecord),
         TS_OP("midMatPtr", midMatRecord), TS_OP("loMatPtr", loMatRecord), TS_OP("srcPvInfoPtr", srcPvRecord),
         TS_OP("refPvInfoPtr", refPvRecord), TS_OP("sumPvInfoPtr", sumPvRecord),
         TS_OP("inputPvInfoPtr", inputPvRecord), TS_OP("roughPvInfoPtr", roughPvRecord),
         TS_OP("waveyPvInfoPtr", waveyPvRecord), TS_OP("highfPvInfoPtr", highfPvRecord),
         TS_OP("afcInfoPtr", afcInfoRecord), TS_OP("rVolumeInfoPtr", rVolumeInfoRecord),
         TS_OP("windowInfoPtr", windowInfoRecord), TS_OP("radius", radius), TS_OP("srcPvDC", srcPvDC),
         TS_OP("refPvDC", refPvDC), TS_OP("sumPvDC", sumPvDC), TS_OP("inputPvDC", inputPvDC),
         TS_OP("roughPvDC", roughPvDC), TS_OP("waveyPvDC", waveyPvDC), TS_OP("highfPvDC", highfPvDC),
         TS_OP("requestAfcInfo", requestAfcInfo), TS_OP("requestRVolumeInfo", requestRVolumeInfo),
         TS_OP("calcAfcInfo", calcAfcInfo), TS_OP("calcRVolumeInfo", calcRVolumeInfo));


namespace {

// Number of points in both on-request curves, the one of calcAfcInfo and the one of
// calcRVolumeInfo.
constexpr int32_t kCurvePoints = 2000;

// The largest count a numeric parameter may steer: what an int32 and the maps can take.
int32_t clamped_count(double v, double lo, double hi) {
  // NaN and both infinities give the lower bound, so +infinity does not become the upper one.
  // Finite values are cut towards zero and then bounded: with bounds 0 and 5, 3.9 gives 3 and 7.9
  // gives 5.
  if (!std::isfinite(v)) return int32_t(lo);
  return int32_t(std::clamp(std::trunc(v), lo, hi));
}

// A height limit in counts: truncated, inside the valid range so that it never reads as no data.
int32_t clip_limit(double counts) {
  // NaN becomes kNoData, which clipRoughness uses for a side without a limit. Finite limits are
  // cut towards zero, so -12.7 gives -12, and stay at least one count away from kNoData.
  if (std::isnan(counts)) return kNoData;
  return int32_t(std::clamp(std::trunc(counts), -double(kNoData - 1), double(kNoData - 1)));
}

// The mask of an editor operation, or null.
mask* editor_mask(rt::Object* editor, rt::Sel op) {
  return editor && editor->respondsTo(op) ? static_cast<mask*>(editor->perform(op).ptr()) : nullptr;
}

}  // namespace

AdvTextMatDC* AdvTextMatDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<AdvTextMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Roughness/Waviness Map")->identSTR("D_ADV_TEXT_MAT");
  // The converters come from the model and are fetched before the child cells are created, so they
  // are in place for the create steps below.
  c->height_ = model_converter(model, rt::sel<"heightUnitsConverter">);
  c->lateral_ = model_converter(model, rt::sel<"lateralUnitsConverter">);
  c->linear_ = model_converter(model, rt::sel<"linearUnitsConverter">);
  c->area_ = model_converter(model, rt::sel<"areaUnitsConverter">);
  c->spatialFreq_ = model_converter(model, rt::sel<"spatialFreqUnitsConverter">);
  c->volume_ = model_converter(model, rt::sel<"volumeUnitsConverter">);
  // Registers for the model's notifications, among them the change of the mask editor that
  // updateBecause handles. terminate() undoes it.
  if (model) model->addDependent(c);
  for (double& r : c->results_) r = kNoValue;
  // The map and curve records must be initialised before a resize or free can touch them, and
  // process() resizes them straight away.
  for (datamat* m : {&c->src_, &c->ref_, &c->hi_, &c->mid_, &c->lo_}) dm_init_data(m);
  dm_init_flt_pnt2_ary(&c->afc_.curve);
  dm_init_flt_pnt2_ary(&c->vol_.curve);
  c->perform(rt::sel<"createParameters">);
  c->perform(rt::sel<"createAttributes">);
  c->perform(rt::sel<"createResults">);
  c->perform(rt::sel<"createPlots">);
  // The number of trim passes splitBands applies to a filtered band when trimming is on.
  c->bandTrimPasses_ = 5;
  // updateBecause ignores everything while this is 0, so it is set once the cell is fully built.
  c->notify_ = 1;
  return c;
}

const rt::Class* AdvTextMatDC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t AdvTextMatDC::worldCoordExtent() const { return camera_extent(masterModel()); }

rt::Object* AdvTextMatDC::obj(adv_text::Record r) const { return reinterpret_cast<rt::Object*>(pvDCs_[r]); }

// A parameter cell that does not exist reads as no value, and a missing selection below as -1, so
// the processing code needs no null tests of its own.
double AdvTextMatDC::number(NumPC* c) const { return c ? c->number() : kNoValue; }
int32_t AdvTextMatDC::selection(SelPC* c) const { return c ? c->selectionKey() : -1; }
// In the parameter pairs, index 0 is what the user entered and index 1 the attribute showing what
// was used. These writers fill the attributes and skip one that does not exist.
void AdvTextMatDC::writeNumber(NumPC* c, double v) {
  if (c) c->number(v);
}
void AdvTextMatDC::writeSelection(SelPC* c, int32_t key) {
  if (c) c->selectionKey(key);
}
void AdvTextMatDC::writeState(BoolPC* c, int32_t state) {
  if (c) c->state(state);
}

// A positive message goes to the model, while the abort flag is set in either case.
// add_regression_head reads that flag and then leaves the cell out of its listing.
void AdvTextMatDC::fail(int32_t message) {
  if (message > 0 && masterModel()) masterModel()->perform(rt::sel<"errorNum:">, message);
  userAbortFlag = 1;
}

void AdvTextMatDC::freeMaps() {
  for (datamat* m : {&src_, &ref_, &hi_, &mid_, &lo_}) dm_free_data(m);
}

// Peak and valley are widened separately, each with its position. From a sum of 40 and -30, a band
// of 55 and -10 gives 55 and -30, so pv becomes 85. The mean of the merged range is unknown and is
// set to 0. A tie keeps the earlier position.
void AdvTextMatDC::widenSum(const peakvalInfo& band) {
  peakvalInfo& sum = pvs_[adv_text::kSumPv];
  bool changed = false;
  if (band.peak > sum.peak) {
    sum.peak = band.peak, sum.peak_x = band.peak_x, sum.peak_y = band.peak_y;
    changed = true;
  }
  if (band.valley < sum.valley) {
    sum.valley = band.valley, sum.valley_x = band.valley_x, sum.valley_y = band.valley_y;
    changed = true;
  }
  if (changed) {
    sum.mean = 0;
    sum.pv = sum.peak - sum.valley;
  }
}

// Fills three neighbouring results, so the enum must keep them in this order: valid points,
// surface area, and excess over the flat area. With 1000 points and a ratio of 1.02 they are 1000,
// 1020 and 0.02. Too little data for a ratio is no error: the count is stored and the other two
// stay as process() reset them.
int32_t AdvTextMatDC::areaResults(const datamat* m, double pixel, adv_text::Result area) {
  int32_t count = 0;
  if (int err = mt_count_valid(m, &m->window, &count)) return errorNumToMessage(err);
  results_[area] = count;
  double ratio = kNoValue;
  const int err = mt_surface_area_ratio(m, &m->window, pixel, &ratio);
  if (err == ERR_NOT_ENOUGH_DATA) return 0;
  if (err) return errorNumToMessage(err);
  results_[area + 1] = count * ratio;
  results_[area + 2] = ratio - 1;
  return 0;
}

// ---------------------------------------------------------------- processing

DataCell* AdvTextMatDC::process() {
  // All validity is withdrawn before the source is looked at, so an early return cannot leave an
  // old map or record marked as current.
  setDataValid(0);
  srcValid_ = refValid_ = hiValid_ = midValid_ = loValid_ = 0;
  afcValid_ = volValid_ = 0;
  for (int r = adv_text::kIArea; r < adv_text::kResultCount; ++r) results_[r] = kNoValue;
  if (rt::OrdCltn* custom = customChildren())
    for (uint32_t i = 0; i < custom->size(); ++i)
      if (auto* c = static_cast<DataCell*>(custom->at(static_cast<int>(i)))) c->customReset();
  rt::Object* source = dataSource();
  if (!source) return this;
  // The request comes first, giving the source a chance to bring itself up to date before its
  // validity and then its map are read. An unset validity selector, or one the source does not
  // answer, skips that check.
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (dataValidSelector() && source->respondsTo(dataValidSelector()) &&
      !source->perform(dataValidSelector()).integer())
    return this;
  if (!dataSelector() || !source->respondsTo(dataSelector())) return this;
  const auto* app = static_cast<const datamat*>(source->perform(dataSelector()).ptr());
  if (!app || !app->matrix || app->window.width < 1 || app->window.height < 1) return this;
  const double lateralRes = model_lateral_res(masterModel());
  // The steps share one message: 0 goes on, a positive number is an error to report, and a
  // negative one ends the run without a report. Each later step runs only while it is 0.
  int32_t message = condition(app, lateralRes);
  // The lateral spacing of every area ratio, in height units.
  const double pixel = convert_units(height_, lateralRes, kMetres, kHeightUnits);
  if (!message) {
    // The sum record starts from the conditioned input, and widenSum later extends it where a band
    // reaches beyond.
    const peakvalInfo& in = pvs_[adv_text::kSrcPv];
    pvs_[adv_text::kSumPv] = pvs_[adv_text::kInputPv] = in;
    results_[adv_text::kImax] = in.pv;
    results_[adv_text::kISizeX] = src_.window.width;
    results_[adv_text::kISizeY] = src_.window.height;
    message = areaResults(&src_, pixel, adv_text::kIArea);
  }
  if (!message && dm_resize_data(&mid_, &src_.window, 1)) message = errorNumToMessage(ERR_NO_MEM);
  if (!message) {
    // With both cutoffs off there is nothing to separate: the roughness map is a copy of the
    // input, and its area results and peak/valley are taken over, not computed again. The outer
    // bands are freed so that no map of an earlier run remains.
    if (selection(lowMode_[0]) == 0 && selection(highMode_[0]) == 0) {
      dm_free_data(&hi_);
      dm_free_data(&lo_);
      if (int err = mt_copy(&src_, &mid_)) message = errorNumToMessage(err);
      for (int k = 0; k < 3; ++k) results_[adv_text::kRArea + k] = results_[adv_text::kIArea + k];
      pvs_[adv_text::kRoughPv] = pvs_[adv_text::kInputPv];
    } else {
      message = splitBands(lateralRes, pixel);
    }
  }
  if (!message) {
    midValid_ = 1;
    // Clipping comes after the roughness peak/valley and area results were taken, so these
    // describe the map before clipping.
    message = clipRoughness();
  }
  if (message) {
    if (message > 0) fail(message);
    return this;
  }
  // The attributes are updated after success alone, so these two modes always belong to a finished
  // run.
  writeSelection(highMode_[1], selection(highMode_[0]));
  writeSelection(lowMode_[1], selection(lowMode_[0]));
  processed_ = src_.window;
  srcValid_ = 1;
  setDataValid(1);
  setDataStale(0);
  return this;
}

int32_t AdvTextMatDC::condition(const datamat* app, double lateralRes) {
  (void)lateralRes;
  // Counts are clamped before they are truncated: a huge entry must not overflow an int32.
  // More passes than half the larger side change nothing: every point is gone by then.
  const int32_t trim =
      clamped_count(number(trimCount_[0]), 0, double(std::max(app->window.width, app->window.height) / 2 + 1));
  // At least 1 even when the field is empty or holds zero.
  const int32_t fillMax = clamped_count(number(fillMax_[0]), 1, double(INT32_MAX));
  // A missing selection reads as -1 and becomes 0, which means no filter.
  const int32_t size = selection(filterSize_[0]) > 0 ? selection(filterSize_[0]) : 0;
  const int32_t form = selection(removeType_[0]);
  // The application supplies the masks through its editor; without one no mask is applied.
  rt::Object* editor = model_converter(masterModel(), rt::sel<"maskEditor">);
  mask* refMask = editor_mask(editor, rt::sel<"referenceMask">);
  mask* testMask = editor_mask(editor, rt::sel<"testMask">);
  // A reference mask alone is refused before any map is touched, because the form would then be
  // fitted in one area with no test area to apply it to.
  if (refMask && !testMask) return kMsgTestMaskRequired;
  // Everything below works on a copy; the source's map is left as it was.
  if (dm_resize_data(&src_, &app->window, 1)) return errorNumToMessage(ERR_NO_MEM);
  if (int err = mt_copy(app, &src_)) return errorNumToMessage(err);
  if (trim > 0) {
    if (int err = mt_trim_data_mode(&src_, &src_.window, trim, selection(trimMode_[0]) == 1))
      return errorNumToMessage(err);
    writeSelection(trimMode_[1], selection(trimMode_[0]));
  }
  writeNumber(trimCount_[1], trim);
  const int32_t spikes = spikes_[0] ? spikes_[0]->state() : 0;
  if (spikes) {
    double rms = 0;
    if (int err = mt_rms(&src_, &src_.window, &rms)) return errorNumToMessage(err);
    // The entry is a multiple of the map's rms. With 5 and an rms of 240.5 the threshold is
    // 1202.5, passed on as 1202 counts. The rms is taken after trimming, so trimmed edge points do
    // not raise it.
    const double threshold = number(spikeHeight_[0]) * rms;
    if (int err = mt_remove_spikes(&src_, clamped_count(threshold, 0, double(INT32_MAX))))
      return errorNumToMessage(err);
    writeNumber(spikeHeight_[1], number(spikeHeight_[0]));
  }
  writeState(spikes_[1], spikes);
  if (size > 0) {
    // Type 0 averages, 2 uses the 2 sigma filter, and every other key, a missing selection
    // included, takes the median.
    const int32_t type = selection(filterType_[0]);
    int err = type == 0   ? mt_filter_average(&src_, &src_.window, size, size, 0, 0)
              : type == 2 ? mt_filter_2sigma(&src_, &src_.window, size, size, 0, 0)
                          : mt_filter_median(&src_, &src_.window, size, size, 0, 0);
    if (err) return errorNumToMessage(err);
    writeSelection(filterType_[1], type);
  }
  writeSelection(filterSize_[1], size);
  if (refMask) {
    // The reference map is copied afresh from the source, so trimming, spike removal and filtering
    // do not influence the reference fit.
    if (dm_resize_data(&ref_, &src_.window, 1)) return errorNumToMessage(ERR_NO_MEM);
    if (int err = mt_copy(app, &ref_)) return errorNumToMessage(err);
    if (int err = mt_apply_mask(refMask, &ref_, 1))
      return err == ERR_EMPTY_MASK      ? adv_text::kMsgEmptyRefMask
             : err == ERR_IMPROPER_MASK ? adv_text::kMsgImproperRefMask
                                        : errorNumToMessage(err);
    surfInfo fit{};
    // The form is fitted inside the reference mask alone and then taken off both maps, so heights
    // in the test area are measured from the reference surface. The reference peak/valley follows
    // the subtraction and therefore describes what is left over.
    if (int err = fi_fit_poly_surf(&ref_, &ref_.window, form, &fit, nullptr)) return errorNumToMessage(err);
    if (int err = mt_subtract_fit(&src_, &src_.window, &fit, 0, 0)) return errorNumToMessage(err);
    if (int err = mt_subtract_fit(&ref_, &ref_.window, &fit, 0, 0)) return errorNumToMessage(err);
    if (int err = pv_peakval(&ref_, &ref_.window, &pvs_[adv_text::kRefPv])) return errorNumToMessage(err);
    refValid_ = 1;
  } else if (int err = u_fit_remove(&src_, form, nullptr)) {
    return errorNumToMessage(err);
  }
  writeSelection(removeType_[1], form);
  if (editor) {
    // The test mask goes first and the editor's default mask stands in for it. This step follows
    // the form removal, so without a reference mask the form is fitted to the map before masking.
    // The messages differ so that the user learns which mask to correct.
    mask* applied = testMask ? testMask : editor_mask(editor, rt::sel<"defaultMask">);
    if (applied)
      if (int err = mt_apply_mask(applied, &src_, 1)) {
        if (!testMask && (err == ERR_EMPTY_MASK || err == ERR_IMPROPER_MASK)) return adv_text::kMsgImproperDefaultMask;
        return err == ERR_EMPTY_MASK      ? adv_text::kMsgEmptyTestMask
               : err == ERR_IMPROPER_MASK ? adv_text::kMsgImproperTestMask
                                          : errorNumToMessage(err);
      }
  }
  int32_t count = 0;
  if (int err = mt_count_valid(&src_, &src_.window, &count)) return errorNumToMessage(err);
  // A map with no valid point left ends the run quietly: process() reports positive messages only.
  if (count == 0) return -1;
  const int32_t fill = selection(fill_[0]) == 1;
  if (fill) {
    if (int err = mt_fill_data_holes(&src_, fillMax)) return errorNumToMessage(err);
    writeNumber(fillMax_[1], fillMax);
  }
  writeSelection(fill_[1], fill);
  // Taken last, so that it includes the effect of masking and hole filling. process() copies it to
  // the input and sum records.
  if (int err = pv_peakval(&src_, &src_.window, &pvs_[adv_text::kSrcPv])) return errorNumToMessage(err);
  return 0;
}

int32_t AdvTextMatDC::splitBands(double lateralRes, double pixel) {
  const int32_t lowMode = selection(lowMode_[0]), highMode = selection(highMode_[0]);
  // Every key but the Gauss one, a missing selection included, gives the sine edge.
  const int32_t shape = selection(cutoffShape_[0]) == FFT_EDGE_GAUSS ? FFT_EDGE_GAUSS : FFT_EDGE_SINE;
  const bool trim = filterTrim_[0] && filterTrim_[0]->state();
  const bool wantLo = selection(calcLo_) == 1, wantHi = selection(calcHi_) == 1;
  int side = 0;
  if (int err = mt_min_side(&src_, &side)) return errorNumToMessage(err);
  // A cutoff in cycles per pixel: automatic from the smaller side, else the typed frequency or
  // wavelength (the frequency first).
  auto cutoff = [&](int32_t mode, double autoCycles, NumPC* freq, NumPC* wave, double* f) -> int32_t {
    *f = HUGE_VAL;
    // Mode 0 leaves HUGE_VAL, which stands for an open end of the band.
    if (mode == 0) return 0;
    // On a map whose smaller side is 500 pixels, the automatic low cutoff is 10 / 500 = 0.02
    // cycles per pixel, a wavelength of 50 pixels. The high one, with 30 cycles, is 0.06.
    if (mode == 1) {
      *f = autoCycles / side;
      return 0;
    }
    // Entries are per metre and metres. At a spacing of 0.000005 m, a frequency of 2000 gives 0.01
    // cycles per pixel, and so does a wavelength of 0.0005 m.
    const double fr = number(freq), wl = number(wave);
    if (!is_no_value(fr))
      *f = fr * lateralRes;
    else if (!is_no_value(wl) && wl != 0)
      *f = lateralRes / wl;
    else
      return adv_text::kMsgInvalidWavelength;
    return 0;
  };
  double low = HUGE_VAL, high = HUGE_VAL;
  if (int32_t m = cutoff(lowMode, 10, lowFreq_[0], lowWave_[0], &low)) return m;
  if (int32_t m = cutoff(highMode, 30, highFreq_[0], highWave_[0], &high)) return m;
  int n = 0, width = 0;
  if (int err = mt_fft_size_of(&src_, &n)) return errorNumToMessage(err);
  // The size is checked before the transform, so that an oversized map ends in a message before
  // the spectrum is computed.
  if (n > kMaxFft2dSize) return errorNumToMessage(ERR_MATRIX_TOO_LARGE_FOR_FFT);
  if (int err = mt_fft_transition_width(0, &width)) return errorNumToMessage(err);
  // The cutoffs are passed by address and come back as they will be used. The bands and the
  // recorded attributes below both depend on these adjusted values.
  if (int err = mt_fft_check_cutoffs(&low, &high, n, width, nullptr)) return errorNumToMessage(err);
  // One forward transform serves all three bands.
  FloatOwner re, im;
  if (int err = mt_fft2d_forward(&src_, FFT_WIN_NONE, FFT_SHAPE_RECTANGLE, &re.m, &im.m))
    return errorNumToMessage(err);
  // The bounds are taken by value because the filter receives their addresses; low and high thus
  // stay unchanged for the next band. The caller supplies the message for a band that cannot be
  // calculated, since it depends on which entry is at fault.
  auto band = [&](datamat* out, double from, double to, int32_t cantCalculate) -> int32_t {
    if (dm_resize_data(out, &src_.window, 1)) return errorNumToMessage(ERR_NO_MEM);
    int err = mt_fft_filter_spectrum(&src_, &re.m, &im.m, &from, &to, 1, shape, width, out, nullptr);
    if (err == ERR_CANT_CALCULATE) return cantCalculate;
    if (err) return errorNumToMessage(err);
    if (trim)
      if (int e = mt_trim_data_mode(out, &out->window, bandTrimPasses_, 1)) return errorNumToMessage(e);
    return 0;
  };
  auto record = [&](datamat* m, adv_text::Record r) -> int32_t {
    if (int err = pv_peakval(m, &m->window, &pvs_[r])) return errorNumToMessage(err);
    widenSum(pvs_[r]);
    return 0;
  };
  // The low band runs from the open end up to the low cutoff. It is calculated when the cutoff is
  // on and the map is asked for; otherwise its memory is released.
  if (lowMode != 0 && wantLo) {
    if (int32_t m = band(&lo_, HUGE_VAL, low, adv_text::kMsgInvalidWavelength)) return m;
    if (int32_t m = record(&lo_, adv_text::kWaveyPv)) return m;
    if (int32_t m = areaResults(&lo_, pixel, adv_text::kWArea)) return m;
  } else {
    dm_free_data(&lo_);
  }
  // The roughness band lies between the two cutoffs and is calculated whatever the two requests
  // say. Where a cutoff is off, that side is open.
  if (int32_t m = band(&mid_, low, high, adv_text::kMsgInvalidWavelengthEntry)) return m;
  // The cutoffs as used, snapped to the spectrum's bins: per metre and metres.
  auto recordCutoff = [&](double f, NumPC* freqA, NumPC* waveA) {
    if (!fft_cutoff_present(f) || lateralRes == 0) return;
    // Reverses the conversion of the cutoff: 0.01 cycles per pixel at 0.000005 m gives 2000 per
    // metre and a wavelength of 0.0005 m.
    const double perMetre = f / lateralRes;
    writeNumber(freqA, perMetre);
    writeNumber(waveA, 1 / perMetre);
  };
  if (int32_t m = record(&mid_, adv_text::kRoughPv)) return m;
  if (int32_t m = areaResults(&mid_, pixel, adv_text::kRArea)) return m;
  if (highMode != 0 && wantHi) {
    if (int32_t m = band(&hi_, high, HUGE_VAL, adv_text::kMsgInvalidWavelength)) return m;
    if (int32_t m = record(&hi_, adv_text::kHighfPv)) return m;
  } else {
    dm_free_data(&hi_);
  }
  // The used cutoff is shown even when the band's own map was not asked for, since it bounds the
  // roughness band too. The validity flags are set here at the end, after every band has
  // succeeded.
  if (highMode != 0) {
    recordCutoff(high, highFreq_[1], highWave_[1]);
    hiValid_ = wantHi;
  }
  if (lowMode != 0) {
    recordCutoff(low, lowFreq_[1], lowWave_[1]);
    loValid_ = wantLo;
  }
  writeSelection(cutoffShape_[1], selection(cutoffShape_[0]));
  writeState(filterTrim_[1], trim);
  return 0;
}

int32_t AdvTextMatDC::clipRoughness() {
  const double lo = number(loClip_), hi = number(hiClip_);
  if (is_no_value(lo) && is_no_value(hi)) return 0;
  // Equal limits are refused as well, since the test demands that the lower one be strictly
  // smaller.
  if (!is_no_value(lo) && !is_no_value(hi) && !(lo < hi)) return adv_text::kMsgClipOrder;
  // Limits are clamped to the valid range before they are truncated to counts.
  const int32_t l = is_no_value(lo) ? kNoData : clip_limit(convert_units(height_, lo, kMetres, kHeightUnits));
  const int32_t h = is_no_value(hi) ? kNoData : clip_limit(convert_units(height_, hi, kMetres, kHeightUnits));
  // Checked again in counts, because truncation can make different limits equal: 12.2 and 12.9
  // both become 12. With one side left open there is no order to check.
  if (l != kNoData && h != kNoData && l >= h) return adv_text::kMsgClipOrder;
  if (int err = mt_clip_range(&mid_, &mid_.window, l, h)) return errorNumToMessage(err);
  return 0;
}

// ---------------------------------------------------------------- records on request

AdvTextMatDC* AdvTextMatDC::calcAfcInfo() {
  // The old curve is declared invalid first, then requestData() gives the cell the chance to
  // process. The curve is built from the roughness map, so without a valid one the method ends
  // quietly.
  afcValid_ = 0;
  requestData();
  if (!midValid_) return this;
  if (dm_resize_flt_pnt2_ary(&afc_.curve, kCurvePoints, 1)) {
    fail(errorNumToMessage(ERR_NO_MEM));
    return this;
  }
  afc_.npoints = kCurvePoints;
  afc_.ref_mode = 0;
  // The levels come from the peak/valley record of the roughness band, which process() must have
  // filled before.
  afc_.ref_level = pvs_[adv_text::kRoughPv].mean;
  afc_.peak_level = pvs_[adv_text::kRoughPv].peak;
  const int err = calc_afc_info_auto(&mid_, &afc_);
  if (!err) {
    afcValid_ = 1;
  } else if (err != ERR_CANT_CALCULATE && err != ERR_NOT_ENOUGH_DATA) {
    fail(errorNumToMessage(err));
  }
  return this;
}

AdvTextMatDC* AdvTextMatDC::calcRVolumeInfo() {
  volValid_ = 0;
  requestData();
  if (!midValid_) return this;
  if (dm_resize_flt_pnt2_ary(&vol_.curve, kCurvePoints, 1)) {
    fail(errorNumToMessage(ERR_NO_MEM));
    return this;
  }
  // Only key 0 selects side 0; another key or a missing selection gives 1.
  const int32_t side = selection(volumeType_[0]) == 0 ? 0 : 1;
  const int err = calc_r_volume_info(&mid_, uint8_t(side), 1, &vol_);
  if (err == ERR_NOT_ENOUGH_DATA) return this;
  if (err) {
    fail(errorNumToMessage(err));
    return this;
  }
  // The total is a height, so it becomes a volume when multiplied by the area of one pixel. A
  // total of 200 microns at a spacing of 0.5 microns gives 200 * 0.5 * 0.5 = 50 cubic microns.
  const double um = convert_units(height_, vol_.total, kHeightUnits, kMicrons);
  const double res = convert_units(lateral_, model_lateral_res(masterModel()), kMetres, kMicrons);
  results_[adv_text::kRVolume] = um * res * res;
  writeSelection(volumeType_[1], side);
  volValid_ = 1;
  return this;
}

// ---------------------------------------------------------------- state and notifications

DataCell* AdvTextMatDC::reset(int32_t flags) {
  // An inactive cell keeps its results and flags untouched.
  if (!active()) return this;
  MatDC::reset(flags);
  results_[adv_text::kISizeX] = results_[adv_text::kISizeY] = kNoValue;
  afcValid_ = volValid_ = 0;
  // Only the flags are dropped at this point; clear() is what frees the maps.
  srcValid_ = refValid_ = hiValid_ = midValid_ = loValid_ = 0;
  return this;
}

DataCell* AdvTextMatDC::clear() {
  MatDC::clear();
  freeMaps();
  dm_free_flt_pnt2_ary(&afc_.curve);
  dm_free_flt_pnt2_ary(&vol_.curve);
  return this;
}

void AdvTextMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // Tested before the base class is called, so a change this cell makes itself has no effect here
  // at all.
  if (!notify_) return;
  MatDC::updateBecause(sender, aspect);
  if (sender && sender == masterModel() && aspect == rt::sel<"maskEditor">) {
    // A new mask only marks the data stale; the masks are read again in condition() at the next
    // run.
    setDataStale(1);
    return;
  }
  if (aspect != rt::sel<"changed">) return;
  // A cutoff typed as a frequency sets its wavelength and the other way round; a value that is
  // none, zero or negative clears both.
  NumPC* pairs[][2] = {{lowFreq_[0], lowWave_[0]}, {lowWave_[0], lowFreq_[0]},
                       {highFreq_[0], highWave_[0]}, {highWave_[0], highFreq_[0]}};
  for (auto& p : pairs)
    if (sender == p[0] && p[0]) {
      const double v = p[0]->number();
      // Writing the partner would otherwise come back as a change of its own and set this value
      // again. Entering 2000 sets the partner to 1 / 2000 = 0.0005.
      notify_ = 0;
      if (!is_no_value(v) && v > 0) {
        p[1]->number(1 / v);
      } else {
        p[0]->number(kNoValue);
        p[1]->number(kNoValue);
      }
      notify_ = 1;
      setDataStale(1);
      return;
    }
  // The remaining parameters need no conversion; a change just marks the data stale and does not
  // start processing.
  for (ParamCell* c : listened_)
    if (sender == c) {
      setDataStale(1);
      return;
    }
}

void AdvTextMatDC::terminate() {
  freeMaps();
  dm_free_flt_pnt2_ary(&afc_.curve);
  dm_free_flt_pnt2_ary(&vol_.curve);
  // Every registration is taken back before the base class ends the cell, so that neither a
  // parameter nor the model notifies a cell that is gone.
  for (ParamCell* c : listened_) c->removeDependent(this);
  listened_.clear();
  if (masterModel()) masterModel()->removeDependent(this);
  MatDC::terminate();
}

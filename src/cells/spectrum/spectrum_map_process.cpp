// The spectrum map's run: the spectrum, the texture statistics, the directions and their slots,
// the Radon projections and lines, and the three ways a run ends (analysed, spectrum only,
// nothing published).
#include <algorithm>
#include <climits>
#include <utility>
#include <cmath>

#include "analysis/texture/spectra/fft2d.h"
#include "analysis/texture/spectra/spectrum_texture.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "cells/cell_makers.h"
#include "cells/spectrum/spectrum_map_cell.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "toolkit/dialogs/msg_box.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// True for a real number. A missing setting is carried as the no-value marker, so it has to be
// tested here before it enters any arithmetic.
bool spectrum_map_process_has(double v) { return !is_no_value(v); }

// v + 0.5 truncated to 32 bits; outside that range the smallest integer.
int32_t rounded(double v) {
  // A NaN fails both comparisons, so the negated test sends it to INT_MIN together with the
  // infinities. For example 2.4 becomes 2.9 and gives 2, and 2.5 becomes 3.0 and gives 3.
  const double r = v + 0.5;
  if (!(r > -2147483649.0 && r < 2147483648.0)) return INT_MIN;
  return int32_t(r);
}

// A null parameter and an empty one are treated alike: both give the caller's fallback.
double value_or(const NumPC* p, double none) {
  if (!p) return none;
  const double v = p->number();
  return spectrum_map_process_has(v) ? v : none;
}

}  // namespace

void SpectMatDC::releaseFft() {
  if (re_.matrix) dm_free_float(&re_);
  if (im_.matrix) dm_free_float(&im_);
}

// Every validity flag is cleared before the first test, so any early return leaves the cell
// without valid data. The early returns are silent; from the lambdas below onwards each exit goes
// through finish.
DataCell* SpectMatDC::process() {
  layValid_ = 0;
  setDataValid(0);
  crossHatchValid_ = 0;
  for (int i = 0; i < 6; ++i) lay_.plotSlot(i)->radonValid = 0;
  releaseFft();
  acfLength_ = kNoValue;
  if (!usable_ || !shape_ || !window_ || !remove_) return this;
  const int32_t removeKey = remove_->selectionKey(), windowKey = window_->selectionKey(),
                shapeKey = shape_->selectionKey();
  rt::Object* source = dataSource();
  if (!source) return this;
  // The source is asked to bring its data up first, and only then whether that data is valid.
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (!dataValidSelector() || !source->respondsTo(dataValidSelector()) ||
      !source->perform(dataValidSelector()).integer())
    return this;
  const datamat* src = srcMatPtr();
  if (!src || !src->matrix) return this;

  DataOwner logPower, power, acf;
  auto finish = [&](int err, int32_t message) {
    std::fill(projected_, projected_ + 10, -1);  // none kept past the run: map_ changes
    syncLineCounts();
    endRun(err, message);
    return this;
  };
  // Publishes the log power without the analysis. The error goes in through pending, which publish
  // overwrites only if it fails itself, so an earlier error still reaches endRun.
  auto spectrumOnly = [&](int err, int32_t message) {
    int pending = err;
    publish(false, &logPower.m, &pending);
    return finish(pending, message);
  };

  // The spectrum.
  int err = dm_resize_data(&map_, &src->window, 1);
  if (!err) err = mt_copy(src, &map_);
  if (!err) err = pv_peakval(&map_, &map_.window, &srcPv_);
  // A key of -1 means no surface is removed and the heights go into the transform as copied.
  // Otherwise the fit is subtracted in map_, which the Radon projections read later.
  if (!err && removeKey != -1) {
    surfInfo fit{};
    err = fi_fit_poly_surf(&map_, &map_.window, removeKey, &fit, nullptr);
    if (!err) err = mt_subtract_fit(&map_, &map_.window, &fit, kNoData, kNoData);
  }
  if (!err) err = mt_fft2d(&map_, &re_, &im_, windowKey, shapeKey, 0, FFT_FORWARD);
  int offset = 0;
  if (!err) err = mt_fft_log_power(&re_, &im_, &logPower.m, &offset);
  if (err) return finish(err, 0);

  rt::Object* model = masterModel();
  // Without a usable lateral resolution no frequency can be turned into a wavelength. The run ends
  // quietly, with nothing published.
  if (!model || !model->respondsTo(rt::sel<"lateralRes">)) return finish(0, 0);
  const double c = model_lateral_res(model);
  if (c < 0 || !spectrum_map_process_has(c)) return finish(0, 0);

  // The texture statistics.
  aspect_ = k1_ = k2_ = kSum_ = kNoValue;
  lay_.reset();
  const int n = re_.window.width;
  float scale = 0;
  err = mt_fft_power_map(&re_, &im_, &power.m, &scale);
  if (!err) err = mt_spectral_energy(&power.m, 1.0f, scale, &k1_, &k2_, &kSum_);
  if (!err) err = mt_autocorr_map(&re_, &im_, &acf.m, 1000);
  double length = kNoValue;
  if (!err) err = mt_autocorr_aspect(&acf.m, 1000, n, 0.2, &aspect_, &length);
  if (err) return spectrumOnly(err, 0);
  acfLength_ = length;

  // The frequency band.
  const int half = n / 2;
  // Wavelength and frequency bin are inverse, so the shortest wavelength sets the upper bin. With
  // c = 0.5 and n = 512, a minimum of 4 gives 0.5 / 4 * 512 = bin 64, and a maximum of 64 gives
  // bin 4. A missing limit leaves that end at n / 2 or 0. A minimum of 0 makes rounded return
  // INT_MIN, so the band counts as empty and ends with message 670.
  waveMinUsed_ = waveMin_ ? waveMin_->number() : kNoValue;
  int32_t upper = half;
  if (spectrum_map_process_has(waveMinUsed_)) upper = std::min(rounded(c / waveMinUsed_ * n), half);
  waveMaxUsed_ = waveMax_ ? waveMax_->number() : kNoValue;
  int32_t lower = 0;
  if (spectrum_map_process_has(waveMaxUsed_)) lower = rounded(c / waveMaxUsed_ * n);
  if (lower < 0 || lower >= upper) return spectrumOnly(0, 670);

  // The directions.
  double raw[8], widths[8];
  int count = 0;
  float largest = 0;
  // The curves are passed by value inside these records, so they are stored back below before the
  // error test; layCurves_ then holds what the call left even when it failed.
  angleProfile curve0{layCurves_[0], 1.0f, 0.0f}, curve1{layCurves_[1], 1.0f, 0.0f};
  err = mt_texture_angles(&power.m, 1.0f, lower, upper, raw, 8, &count, &largest, 1,
                          value_or(rangeThreshold_, 0.3), &curve0, &curve1, widths);
  layCurves_[0] = curve0.curve;
  layCurves_[1] = curve1.curve;
  layStep_ = 1.0f;
  layMax_ = largest;
  if (err) return spectrumOnly(err, 0);
  lay_.count = std::min(count, TextureLay::kMain);
  for (int i = 0; i < lay_.count; ++i) lay_.slot[i].raw = raw[i], lay_.slot[i].width = widths[i];

  // The amplitude cut, in curve 1.
  lay_amplitude_cut(lay_, layCurves_[1], value_or(ampThreshold_, 0));
  // When the cut leaves no direction the run ends through finish, so not even the spectrum is
  // published.
  if (lay_.count < 1) return finish(0, 206);

  // The bins and wavelengths.
  for (int i = 0; i < lay_.count; ++i) {
    float radius = 0, peak = 0;
    // A failure here is not an error of the run: the loop stops, and the remaining slots keep the
    // bin and wavelength they had.
    if (mt_texture_wavelength(&power.m, lay_.slot[i].raw, lower, upper, &radius, &peak)) break;
    lay_.slot[i].bin = radius;
    // A peak at the zero frequency has no wavelength.
    lay_.slot[i].wave = radius != 0 ? c * n / radius : kNoValue;
  }

  // The 0- and 90-degree slots, then no gaps.
  const double tol = value_or(angleTol_, 0);
  // A nonzero answer is already a message number, so it is passed as finish's second argument and
  // not as an error. The angles are cleared between the two passes and again before the
  // projections.
  if (int32_t m = extract090Tolerance(1, tol)) return finish(0, m);
  for (int i = 0; i < TextureLay::kMain; ++i) lay_.slot[i].angle = kNoValue;
  if (int32_t m = extract090Tolerance(0, tol)) return finish(0, m);
  lay_close_direction_gaps(lay_);

  // The Radon projections and lines.
  for (int i = 0; i < TextureLay::kMain; ++i) lay_.slot[i].angle = kNoValue;
  lay_.dominantBase = kNoValue;
  // Must follow the closing of the gaps, because the prepared results are filed by slot position.
  // Moving slots between here and the loop would pair a direction with another one's projection.
  projectSlots();
  for (int i = 0; i < lay_.count; ++i) {
    lay_.slot[i].angle = fold_angle(lay_.slot[i].raw);
    if (int32_t m = radonTransform(i)) return finish(0, m);
  }
  LaySlot& zero = lay_.slot[TextureLay::kZero];
  LaySlot& ninety = lay_.slot[TextureLay::kNinety];
  if (spectrum_map_process_has(zero.raw)) {
    zero.angle = fold_angle(zero.raw);
    // radonSlot turns -1 into the 0-degree slot, and 90 into the 90-degree slot because it is
    // larger than any direction count.
    if (int32_t m = radonTransform(-1)) return finish(0, m);
  }
  if (spectrum_map_process_has(ninety.raw)) {
    ninety.angle = fold_angle(ninety.raw);
    if (int32_t m = radonTransform(90)) return finish(0, m);
  }
  int32_t merged = 0;
  if (int32_t m = radonMergeAngleData(&merged)) return finish(0, m);
  if (merged)
    if (int e = lay_close_radon_gaps(lay_)) return spectrumOnly(e, 0);
  // Each list holds a pointer to the slot's own trimmed profile, not a copy, so it shows whatever
  // that slot contains later.
  for (int i = 0; i < 6; ++i) {
    LaySlot* s = lay_.plotSlot(i);
    if (s->radonValid != 1) continue;
    radonCltns_[i].clear();
    radonCltns_[i].push_back(&s->trimmed);
  }
  if (sort_ && sort_->selectionKey() == 1) sortResultsByLineCount();
  // A missing included angle only warns; the run still counts as fully analysed.
  if (!lay_included_angles(lay_)) warnNoIncludedAngle();

  // Set before publish, which takes it back if the spectrum cannot be stored.
  crossHatchValid_ = 1;
  int pending = 0;
  publish(true, &logPower.m, &pending);
  return finish(pending, 0);
}

// Replaces the heights in map_ with the log power, so it has to come after the last Radon
// projection. On failure it returns before the data is marked valid.
void SpectMatDC::publish(bool full, datamat* logPower, int* pending) {
  int err = dm_resize_data(&map_, &re_.window, 1);
  if (!err) err = mt_copy(logPower, &map_);
  if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
  if (err) {
    *pending = err;
    crossHatchValid_ = 0;
    return;
  }
  // The attributes record the settings behind the published data. A run without analysis updates
  // just these three and leaves the others as they were.
  if (shapeA_) shapeA_->selectionKey(shape_->selectionKey());
  if (windowA_) windowA_->selectionKey(window_->selectionKey());
  if (removeA_) removeA_->selectionKey(remove_->selectionKey());
  if (full) {
    const std::pair<NumPC*, NumPC*> copies[] = {{mergeTolA_, mergeTol_},         {edgeTrimA_, edgeTrim_},
                                                {rangeThresholdA_, rangeThreshold_}, {angleTolA_, angleTol_},
                                                {waveMinA_, waveMin_},           {waveMaxA_, waveMax_},
                                                {ampThresholdA_, ampThreshold_}};
    for (const auto& [a, p] : copies)
      if (a && p) a->number(p->number());
    if (sortA_ && sort_) sortA_->selectionKey(sort_->selectionKey());
    if (heightCutoffA_ && heightCutoff_) heightCutoffA_->number(heightCutoff_->number());
    if (dominantCutoffA_ && dominantCutoff_) dominantCutoffA_->number(dominantCutoff_->number());
    layValid_ = 1;
  }
  setDataValid(1);
  setDataStale(0);
}

// An error outranks the message passed in. When the resulting number is 0 nothing is reported and
// the abort flag is left alone.
void SpectMatDC::endRun(int err, int32_t message) {
  if (err) message = errorNumToMessage(err);
  if (!message) return;
  if (rt::Object* model = masterModel()) model->perform(rt::sel<"errorNum:">, message);
  userAbortFlag = 1;
}

void SpectMatDC::warnNoIncludedAngle() {
  static const char* const kText = "No included angle found. ";
  tb_printf("%s\n", kText);
  if (!interactiveMode) return;
  if (MsgBox* box = MsgBox::newWarningMessageSTR(MsgBox::staticClass(), kText)) {
    box->showFor(2.5f);
    box->deleteLayer();
  }
}

int32_t SpectMatDC::extract090Tolerance(int32_t index, double tolerance) {
  return lay_extract_090(lay_, index, tolerance);
}

// The order of the tests matters. With three directions, -1 gives the 0-degree slot and plot 4, 2
// gives slot 2 and plot 2, and 90 gives the 90-degree slot and plot 5. Main slots from 4 up are
// analysed but have no plot.
LaySlot* SpectMatDC::radonSlot(int32_t index, int* plot) {
  if (index < 0) return *plot = 4, &lay_.slot[TextureLay::kZero];
  if (index > lay_.count) return *plot = 5, &lay_.slot[TextureLay::kNinety];
  if (index >= TextureLay::kMain) return *plot = -1, nullptr;
  *plot = index < 4 ? index : -1;
  return &lay_.slot[index];
}

// Needs the slot's angle set beforehand; without one it answers 0 and leaves the slot untouched.
// Other failures come back as message numbers, with radonValid still 0.
int32_t SpectMatDC::radonTransform(int32_t index) {
  int plot = -1;
  LaySlot* s = radonSlot(index, &plot);
  if (!s || !spectrum_map_process_has(s->angle)) return 0;
  const bool fast = dataRot_ && dataRot_->selectionKey() != 0;
  s->radonValid = 0;
  // A stored 0 means the projection is already in the slot, a positive value is its error, and -1
  // means it must be made now. Resetting it to -1 makes a repeated call project afresh.
  int& made = projected_[s - lay_.slot];
  const int err = made >= 0 ? made : mt_radon_projection(&s->projection, &map_, s->angle, fast);
  made = -1;
  if (err) return errorNumToMessage(err);
  const int g = lay_trim(s->projection, value_or(edgeTrim_, 0), &s->trimmed);
  if (g < 0) return errorNumToMessage(ERR_NO_MEM);
  double rms = 0;
  if (int err = sm_rq(&s->trimmed, &rms)) return errorNumToMessage(err);
  if (plot >= 0) lay_.radonRms[plot] = rms;
  // The RMS comes from the trimmed profile, so the cut edges do not influence the line cutoff.
  const double cutoff = lay_cutoff(lay_, index, rms, dominantCutoff_ ? dominantCutoff_->number() : kNoValue,
                                   heightCutoff_ ? heightCutoff_->number() : kNoValue);
  s->lines = lay_find_lines(s->trimmed, g, cutoff);
  s->hasList = true;
  s->radonValid = 1;
  return 0;
}

void SpectMatDC::projectSlots() {
  // The slots and angles the loop of the run gives radonTransform:, in its order.
  LaySlot* slots[TextureLay::kMain + 2];
  double angles[TextureLay::kMain + 2];
  slice* outs[TextureLay::kMain + 2];
  int errs[TextureLay::kMain + 2];
  int n = 0;
  auto add = [&](LaySlot& s) {
    // The same folding as in process, so the prepared projection belongs to the angle
    // radonTransform will find in the slot.
    const double angle = fold_angle(s.raw);
    if (!spectrum_map_process_has(angle)) return;
    slots[n] = &s, angles[n] = angle, outs[n] = &s.projection;
    ++n;
  };
  for (int i = 0; i < lay_.count && i < TextureLay::kMain; ++i) add(lay_.slot[i]);
  add(lay_.slot[TextureLay::kZero]);
  add(lay_.slot[TextureLay::kNinety]);
  const bool fast = dataRot_ && dataRot_->selectionKey() != 0;
  mt_radon_projections(outs, &map_, angles, n, fast, errs);
  // Slots without an angle were skipped, so position i is not a slot number. With two directions
  // and only the 90-degree slot filled, errs[2] belongs to that slot; the pointer difference
  // recovers its index.
  for (int i = 0; i < n; ++i) projected_[slots[i] - lay_.slot] = errs[i];
}

int32_t SpectMatDC::radonMergeAngleData(int32_t* merged) {
  *merged = lay_merge_angles(lay_, mergeTol_ ? mergeTol_->number() : kNoValue) ? 1 : 0;
  return 0;
}

// Reorders lay_ alone; the counts shown are brought into line when finish calls syncLineCounts.
SpectMatDC* SpectMatDC::sortResultsByLineCount() {
  lay_sort_by_line_count(lay_);
  return this;
}

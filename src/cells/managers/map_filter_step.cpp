/*
 * Filters a map in place from settings held in parameter cells and writes the values used into
 * attribute cells. map_filter_step reads the cells and takes one of two routes: types 3 to 8 get
 * cut-offs from filter_cutoffs and go to the FFT or spline filter, the others go through
 * seg_filter_area. Its result record then carries the outcome to map_filter_record, with -1
 * marking a setting that played no part. couple_cutoffs stands apart from this path and works on
 * the number cells when one of them changes.
 */
#include "cells/managers/map_filter_step.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "analysis/matrix_filter.h"
#include "analysis/texture/filters/areal_fft_filter.h"
#include "analysis/texture/filters/areal_gauss_filter.h"
#include "core/errors.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_trim.h"
#include "model/cells/param_cell.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "views/params/num_pc.h"

namespace {

constexpr int kMessageSize = 512;
constexpr const char* kFftFilterTypeText = " Select FFT Filter Type when using this Filter control setting. ";

// A null cell, or one that does not answer selectionKey, reads as 0: filter off for the kind,
// average for the type.
int32_t map_filter_step_key_of(ParamCell* c) {
  return c && c->respondsTo(rt::sel<"selectionKey">) ? static_cast<int32_t>(c->perform(rt::sel<"selectionKey">).integer())
                                                     : 0;
}
int32_t state_of(ParamCell* c) {
  return c && c->respondsTo(rt::sel<"state">) ? static_cast<int32_t>(c->perform(rt::sel<"state">).integer()) : 0;
}
double map_filter_step_number_of(ParamCell* c) {
  return c && c->respondsTo(rt::sel<"number">) ? c->perform(rt::sel<"number">).dbl() : kNoValue;
}
bool has_value(double v) { return !is_no_value(v) && !std::isnan(v); }
// The finite test comes before the cast because converting NaN or infinity to an integer is
// undefined.
int32_t whole(double v) { return !has_value(v) || !std::isfinite(v) ? 0 : static_cast<int32_t>(v); }

}  // namespace

int32_t filter_cutoffs(int32_t kind, int32_t type, int side, double r, double lowFreq, double lowWave, double highFreq,
                       double highWave, double* low, double* high) {
  *low = *high = kNoValue;
  if (side <= 0) return errorNumToMessage(ERR_ALL_BAD_DATA);
  const bool automatic = type == 3 || type == 7 || type == 8;
  // With side 500 the automatic cuts are 10 / 500 = 0.02 and 30 / 500 = 0.06 cycles per pixel,
  // whatever the number cells hold.
  auto cutoff = [&](double autoCycles, double f, double w, double* out) -> bool {
    if (automatic) {
      *out = autoCycles / side;
      return true;
    }
    // A frequency wins over a wavelength when both are present. A frequency of 0 counts as a value
    // and gives a cut of 0, which map_filter_step later leaves unrecorded.
    if (has_value(f)) {
      *out = f * r;
      return true;
    }
    if (!has_value(w) || w == 0) return false;
    *out = r / w;
    return true;
  };
  // A low pass needs only the high cut and a high pass only the low one; bands need both. If the
  // high cut is missing for a band, *low has already been filled.
  if (kind != 1 && !cutoff(10.0, lowFreq, lowWave, low)) return MAP_FILTER_MSG_WAVELENGTH;
  if (kind != 2 && !cutoff(30.0, highFreq, highWave, high)) return MAP_FILTER_MSG_WAVELENGTH;
  return 0;
}

int seg_filter_area(datamat* m, int32_t filter_mode, int32_t size, int32_t kind, int32_t edge_flag) {
  if (filter_mode == 0) return 0;
  const windowInfo own = m->window;
  const int high_pass = filter_mode == 2;
  // The flag is inverted here: edge_flag 0 becomes pad 1.
  const int pad = edge_flag == 0;
  if (kind == 0) return mt_filter_average(m, &own, size, size, high_pass, pad);
  if (kind == 1) return mt_filter_median(m, &own, size, size, high_pass, pad);
  return mt_filter_2sigma(m, &own, size, size, high_pass, pad);
}

int32_t map_filter_step(const MapFilterCells& p, double r, datamat* m, char* message, MapFilterApplied* a) {
  *a = MapFilterApplied{};
  const int32_t kind = map_filter_step_key_of(p.kind);
  if (kind == 0) return 0;
  const int32_t type = map_filter_step_key_of(p.type);
  const int32_t trim = state_of(p.trim);
  double low = kNoValue, high = kNoValue;
  double lowFreq = kNoValue, lowWave = kNoValue, highFreq = kNoValue, highWave = kNoValue;
  enum { kLowPass = 1, kHighPass = 2, kBandPass = 3, kBandReject = 4 };
  if (type >= 3 && type <= 8) {
    const int32_t shape = map_filter_step_key_of(p.cutoff);
    // The window cells count only with diagnostics enabled; otherwise 0 is both used and recorded.
    const bool diag = startupSettings.diagnosticsEnabled != 0;
    const int32_t windowType = diag ? map_filter_step_key_of(p.windowType) : 0;
    const int32_t windowShape = diag ? map_filter_step_key_of(p.windowShape) : 0;
    // Must precede the cut-off work, which divides by r further down. The moving-window route
    // accepts r == 0 and just records no cut-offs.
    if (r == 0) return MAP_FILTER_MSG_LATERAL_CALIBRATION;
    int side = 0;
    if (int err = mt_min_side(m, &side)) return errorNumToMessage(err);
    if (int32_t msg = filter_cutoffs(kind, type, side, r, map_filter_step_number_of(p.lowFreq), map_filter_step_number_of(p.lowWave),
                                     map_filter_step_number_of(p.highFreq), map_filter_step_number_of(p.highWave), &low, &high))
      return msg;
    int err = 0;
    if (type == 3 || type == 4) {
      // The filter moves the cut-offs to its nearest frequency bins; the record keeps them as asked.
      double lowBin = low, highBin = high;
      // Low pass, high pass and band pass share one flag value; they differ only in which cut-off
      // is none.
      err = mt_filter_fft(m, &lowBin, &highBin, kind != kBandReject, shape, windowType, windowShape, message);
    } else {
      // Spline cut-offs are wavelengths in millimetres.
      const int robust = type == 6 || type == 8 ? 2 : 1;
      double first = kNoValue, second = kNoValue;
      if (type == 7 || type == 8) {
        // Cycles per pixel to millimetres: r = 0.000002 m and a cut of 0.02 give 0.002 / 0.02 =
        // 0.1 mm. A single cut-off always goes in first; a band puts the high cut's wavelength,
        // here the shorter, ahead of the low one's.
        auto mm = [&](double c) { return has_value(c) && c != 0 ? r * 1000.0 / c : kNoValue; };
        if (kind == kHighPass) first = mm(low);
        else if (kind == kLowPass) first = mm(high);
        else first = mm(high), second = mm(low);
      } else {
        auto mm = [&](ParamCell* c) {
          const double v = map_filter_step_number_of(c);
          return has_value(v) ? v * 1000.0 : kNoValue;
        };
        if (kind == kHighPass) first = mm(p.lowWave);
        else if (kind == kLowPass) first = mm(p.highWave);
        else first = mm(p.highWave), second = mm(p.lowWave);
      }
      // The pixel size goes in as micrometres, and kinds 1 to 4 become 0 to 3.
      err = mt_filter_gauss(m, r * 1000000.0, first, second, map_filter_step_number_of(p.tension), map_filter_step_number_of(p.beaton), kind - 1,
                            robust, 1, whole(map_filter_step_number_of(p.fill)));
    }
    // Text in the buffer decides between -1 and 633. The spline call never receives the buffer, so
    // it must come in empty or old text would be taken for the reason.
    if (err == ERR_CANT_CALCULATE) return message && *message ? -1 : MAP_FILTER_MSG_WAVELENGTH;
    if (err) return errorNumToMessage(err);
    // Restates the cut per metre: 0.02 at r = 0.000002 m is 10000 1/m, or 0.0001 m. A cut of 0 has
    // no wavelength, so both stay none.
    if (has_value(low) && low != 0) {
      lowFreq = low / r;
      lowWave = 1.0 / lowFreq;
    }
    if (has_value(high) && high != 0) {
      highFreq = high / r;
      highWave = 1.0 / highFreq;
    }
    // Runs on the filtered data, so an error here returns with m already changed and nothing
    // marked for recording.
    if (trim)
      if (int e = mt_trim_data_mode(m, nullptr, 5, 1)) return errorNumToMessage(e);
    a->cutoff = shape;
    a->windowType = windowType;
    a->windowShape = windowShape;
  } else {
    if (kind == kBandPass || kind == kBandReject) {
      // The message table's 117 is another message: the filter's text goes in the buffer.
      if (!message) return MAP_FILTER_MSG_FFT_TYPE;
      std::snprintf(message, kMessageSize, "%s", kFftFilterTypeText);
      return -1;
    }
    const int32_t n = map_filter_step_key_of(p.size);
    int err = 0;
    const int highPass = kind == kHighPass;
    // The segmentation's moving-window filter: the trim state is its edge flag (trim off pads).
    if (type >= 0 && type <= 2) err = seg_filter_area(m, highPass ? 2 : 1, n, type, trim);
    if (err) return errorNumToMessage(err);
    // The window length stands in as the cut-off wavelength: 5 pixels at 0.000002 m give 0.00001
    // m, or 100000 1/m. It is the low cut-off for a high pass and the high one for a low pass.
    if (r != 0) {
      if (highPass) {
        lowWave = n * r;
        lowFreq = 1.0 / lowWave;
      } else {
        highWave = n * r;
        highFreq = 1.0 / highWave;
      }
    }
    a->size = n;
  }
  // Set only once every step has succeeded, so map_filter_record ignores any earlier return.
  a->filtered = true;
  a->type = type;
  a->trim = trim;
  auto used = [](double v) { return has_value(v) ? v : -1.0; };
  a->lowFreq = used(lowFreq), a->lowWave = used(lowWave), a->highFreq = used(highFreq), a->highWave = used(highWave);
  return 0;
}

void map_filter_record(const MapFilterApplied& a, const MapFilterCells& attribs) {
  if (!a.filtered) return;
  // A negative entry is skipped, so its attribute cell keeps what it held before; after a
  // moving-window filter that applies to the cut-off shape and the window type and shape.
  for (auto [cell, v] : {std::pair{attribs.cutoff, a.cutoff}, std::pair{attribs.windowType, a.windowType},
                         std::pair{attribs.windowShape, a.windowShape}, std::pair{attribs.size, a.size},
                         std::pair{attribs.type, a.type}})
    if (v >= 0) set_attribute(cell, v);
  for (auto [cell, v] : {std::pair{attribs.highFreq, a.highFreq}, std::pair{attribs.highWave, a.highWave},
                         std::pair{attribs.lowFreq, a.lowFreq}, std::pair{attribs.lowWave, a.lowWave}})
    if (v >= 0) set_attribute(cell, v);
  // Needs no test for -1, since every filtered step sets trim.
  set_attribute(attribs.trim, a.trim);
}

bool couple_cutoffs(rt::Object* sender, NumPC* lowFreq, NumPC* lowWave, NumPC* highFreq, NumPC* highWave) {
  if (!sender) return false;
  // Each row is the changed cell and its partner, listed in both directions so one loop serves all
  // four senders.
  NumPC* const pairs[4][2] = {{lowFreq, lowWave}, {lowWave, lowFreq}, {highFreq, highWave}, {highWave, highFreq}};
  for (const auto& p : pairs) {
    if (!p[0] || p[0] != sender || !p[1]) continue;
    double f = p[0]->number();
    double g = kNoValue;
    if (!is_no_value(f)) {
      // 25000 gives the partner 0.00004. NaN fails the comparison too and is cleared like zero or
      // a negative number.
      if (f > 0)
        g = 1.0 / f;
      else
        f = kNoValue;
    }
    if (is_no_value(f)) p[0]->number(kNoValue);
    p[1]->number(g);
    return true;
  }
  return false;
}

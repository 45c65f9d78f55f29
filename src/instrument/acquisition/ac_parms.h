// What the application asks of one phase acquisition: the mask, the bucket count and ramp, the
// ramp gain and its calibration, the light level and gain control, and averaging.
#pragma once
#include <cstdint>

#include "core/records.h"

// The absolute wavelength meter's reading taken during an acquisition.
struct awmResults {
  double values[7];
};

// The largest ramp gain of any instrument (a wave-monitor system's).
constexpr int32_t kAcRampGainMax = 65535;

// A ramp gain as a parameter cell holds it: without a value, or beyond the largest gain, it goes
// to the instrument as 0.
inline int32_t ac_ramp_gain_of(double v) {
  return v == v && v >= -kAcRampGainMax && v <= kAcRampGainMax ? int32_t(v) : 0;
}

struct acParms {
  ::mask* mask;           // pixels outside are invalidated; null = the window
  ::mask* bpix_mask;      // the camera's bad pixels, null when correction is off
  int32_t n_buckets;      // frames per set; 1 = one plain frame without a ramp
  int16_t ramp_mux;
  int8_t ramp_cal;        // calibrate the ramp gain before the final grab
  int8_t ramp_cal_debug;  // print the calibration's trace
  // The gains are held in 32 bits: a wave-monitor system's run to 65535, past 16 signed bits.
  int32_t ramp_gain;      // the gain in use; the calibration writes its result back
  int32_t ramp_gain_dflt; // the instrument's default gain: sets the calibration's range
  int16_t sfac_limit;     // s-factor tolerance
  double target_intens, target_range;
  int8_t sw_llc;          // set the light level and run the gain control
  int8_t agc_debug;
  int32_t light_level;    // counts; receives the level the gain control settled on
  int16_t llc_settle_time;  // ms
  int32_t min_mod, min_mod_count, n_sat_skip, n_bright_skip, sample_step;
  int8_t do_avg;
  int16_t avg_count;      // 0: one grab into the frame buffer; n: n grabs averaged into frames
  int8_t avg_keep_sat;    // keep saturated samples in the average
  int8_t awm_enable;
  awmResults awm_results;
  double index_air;  // set only where a wavelength meter is fitted
  // Wavelength tuning on a wave-monitor system: the quadratic (chirp) ramp in place of a linear
  // one, the tuning range asked (Hz, written back as fitted) and the fitted ramp's bucket count.
  int8_t chirp;
  double tune_range;
  int32_t tune_buckets;
};

/*
 * Grabs sets of buckets, singly or averaged, and closes the loop from the phase step measured in
 * them to the ramp gain. ac_grab_buckets sends single sets on wave-monitor systems to
 * ac_wm_grab_frames and the rest to ac_grab_buckets_avg; raw sets land in the context's frame
 * buffer, averages in its frames record. Calibration works on that same frame buffer: ac_ramp_sfac
 * judges the set it holds, a new gain goes to the instrument and another raw set is grabbed. The
 * caller must therefore have grabbed a set at p->ramp_gain before calling ac_ramp_calibrate.
 */
#include "instrument/phase_acquisition/bucket_grab.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/row_access.h"
#include "instrument/frame_grabber.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/phase_acquisition/ext_ramp_grab.h"
#include "instrument/phase_acquisition/frame_average.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/ramps/ramp_slots.h"

namespace bucket_grab_local {

constexpr double kPi = std::numbers::pi;

}  // namespace bucket_grab_local

bool ac_frame_lost_on_the_way(int e) {
  return e == ERR_LOST_FRAME || e == ERR_ACQ_TIMEOUT || e == ERR_CAN_DD_NOT_AT_SPEED;
}

fbmat ac_bucket_view(const fbmat* fb, int k) {
  fbmat v = *fb;
  v.matrix = fb->blocks[k];
  v.blocks = &v.matrix;
  v.n_buckets = 1;
  return v;
}

// Without a board the answer is false whatever the system type, so ac_grab_buckets takes the plain
// grab and gain_range the lower ceiling.
bool ac_is_wave_monitor_system(const sysInfo* si) {
  const int t = si->system_type;
  return si->board_type != kBoardNone && (t == kSystemKvl || t == kSystemRqiMs || t == kSystemKvlCan ||
                                          t == kSystemRqiMsCan || t == kSystemHlfCan);
}

int ac_grab_buckets_avg(acContext* c, int32_t n, int keep_sat) {
  fbmat* fb = c->fb;
  if (!fb || fb->elem_size < 1) return ERR_BAD_PARAM;
  const int B = fb->n_buckets;
  const size_t P = size_t(fb->stored.width) * size_t(fb->stored.height);
  // Full scale, also the value of a saturated sample. For 8 bits it is 255, and 256 unsaturated
  // frames sum to at most 256 x 254 = 65024, still below the 65535 marker.
  const uint32_t S = (1u << fb->elem_res) - 1;
  // 1-byte sums live in the 16-bit frames, where 65535 already means invalid.
  if (fb->elem_size == 1 && n >= 1 && (n > 256 || int64_t(n) * (int64_t(S) - 1) >= 65535)) {
    tb_printf("ac_grab_buckets_avg: avg_count %d too large for %d-bit frames\n", int(n), int(fb->elem_res));
    return ERR_PARAM_OUT_OF_RANGE;
  }
  // Sums of 2-byte samples need 32 bits. They are allocated before the Z loop is held off, so
  // running out of memory can return with nothing to undo.
  std::vector<uint32_t> sums;
  if (fb->elem_size == 2 && n >= 1) {
    try {
      sums.assign(size_t(B) * P, 0);
    } catch (const std::bad_alloc&) {
      return ERR_NO_MEM;
    }
  }
  sysInfo* si = c->si;
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (n < 0 || (n >= 1 && !c->frames)) return ERR_INVALID_PARAM;
  // With an acquisition already running, frames are only copied from it: no trigger is set and no
  // grab started, so neither a ramp nor an average over several sets can be served.
  const bool live = si->acqRunning;
  if (live && (n > 1 || c->ramp)) return ERR_INVALID_PARAM;
  // The Z axis's external loop would move the part under the frames: held off for the grab.
  const bool z_held = si->zExternalClosedLoop == 1;
  if (z_held)
    if (int e = mc_set_z_external_closed_loop_enabled(si->motionCtrlInfo, false)) return e;

  int e = 0;
  bool broken = false;
  const int passes = n <= 1 ? 1 : n;
  for (int pass = 0; pass < passes && !e; ++pass) {
    // A pass has two attempts at most; only a frame lost on the way earns the second one.
    for (int attempt = 1;; ++attempt) {
      if (tb_check_abort && tb_check_abort(nullptr)) {
        e = ERR_TIDEBASE_ABORTED;
        break;
      }
      if (c->ramp) (void)fg_set_trig(si, 1);
      else if (!live) (void)fg_set_trig(si, 2);
      // The grabber is started before the ramp, so it is already taking frames when the ramp
      // begins.
      if (!live && (e = pl_grab_frames(si, B, 0))) break;
      int timeout = 0;
      if (c->ramp) {
        if ((e = rr_wait_ramp_done(si, 4)) || (e = rr_ramp_start_slot(si, c->ramp->slot))) break;
        // Milliseconds to whole seconds with 1.5 s of margin: a 2000 ms ramp gives 3500 / 1000 =
        // 3. Only frame 0 waits this long, as it includes the ramp's start.
        timeout = (c->ramp->durationMs + 1500) / 1000;
      }
      broken = true;
      for (int k = 0; k < B && !e; ++k) {
        fbmat view = ac_bucket_view(fb, k);
        e = live ? pl_copy_fb(si, &view) : pl_copy_frame(si, &view, k, k == 0 ? timeout : 0);
      }
      if (!e) {
        broken = false;
        break;
      }
      if (attempt > 1 || !ac_frame_lost_on_the_way(e)) break;
      // The second attempt needs an idle grabber and a finished ramp. Clearing e lets the loop
      // start over; an error from the wait itself ends the pass.
      pl_stop(si);
      broken = false;
      if (c->ramp && (e = rr_wait_ramp_done(si, 4))) break;
      e = 0;
    }
    // On an error the loop's own condition ends the passes. With n = 0 the raw set stays in the
    // frame buffer and nothing is summed.
    if (e || n < 1) continue;
    const SatRule rule = keep_sat ? SatRule::kKept : SatRule::kInvalidates;
    for (int k = 0; k < B; ++k) {
      // Bucket k's pixels start at k x P in both sum arrays. 1-byte sums build up directly in the
      // result record, 2-byte sums in the 32-bit array.
      if (fb->elem_size == 1)
        ac_sum_samples(static_cast<const uint8_t*>(fb->blocks[k]), c->frames->matrix + size_t(k) * P, int64_t(P), S,
                       pass == 0, rule);
      else
        ac_sum_samples(static_cast<const uint16_t*>(fb->blocks[k]), sums.data() + size_t(k) * P, int64_t(P), S,
                       pass == 0, rule);
    }
  }
  if (!e && n >= 1) {
    uint16_t* f = c->frames->matrix;
    const int64_t all = int64_t(B) * int64_t(P);
    if (fb->elem_size == 1) ac_divide_sums(f, f, all, uint32_t(n));
    else ac_divide_sums(sums.data(), f, all, uint32_t(n));
  }
  // Bad pixels are overwritten last, after the division, so the marker is not averaged away: 65535
  // in an average, full scale in a raw set.
  if (!e && si->badPixelFileFlag)
    e = n >= 1 ? cb_fix_ac_pixels(si, c->frames, 65535) : cb_fix_fb_pixels(si, fb, -1);
  if (!e) ++c->grab_count;
  if (broken && !si->acqRunning) pl_stop(si);
  // The loop is switched on again whether or not the grab succeeded, after waiting for the ramp.
  // Its own error is reported only when the grab had none.
  if (z_held) {
    (void)rr_wait_ramp_done(si, 4);
    const int z = mc_set_z_external_closed_loop_enabled(si->motionCtrlInfo, true);
    if (!e) e = z;
  }
  return e;
}

int ac_grab_buckets(acContext* c, int32_t avg_count, int keep_sat) {
  if (avg_count <= 1 && c->si && ac_is_wave_monitor_system(c->si)) return ac_wm_grab_frames(c, avg_count, keep_sat);
  return ac_grab_buckets_avg(c, avg_count, keep_sat);
}

// ---- the s-factor ----

namespace bucket_grab_local {

// The five-frame quotient 128 + 256 cos(step) of one pixel, false when it cannot be formed.
bool five_frame_q(const int32_t* I, int32_t* q) {
  // For equal steps d, (I0 - I3) / (I1 - I2) = sin(1.5 d) / sin(0.5 d) = 1 + 2 cos d, and the same
  // holds one frame later. The pair with the larger denominator is used, being less sensitive to
  // noise. Frames 150, 100, 50, 100, 150 give 128 x -50 / -50 = 128, a step of 90 degrees.
  int32_t num, den;
  if (std::abs(I[1] - I[2]) > std::abs(I[2] - I[3])) num = I[0] - I[3], den = I[1] - I[2];
  else num = I[1] - I[4], den = I[2] - I[3];
  if (den == 0) return false;
  *q = 128 * num / den;
  // The bounds are 128 - 256 and 128 + 256, the values for cosines of -1 and 1; a quotient beyond
  // them cannot come from a real step.
  return *q >= -128 && *q <= 384;
}

// The seven-frame quotient 256 cos(step) of one pixel.
bool seven_frame_q(const int32_t* I, int32_t* q) {
  // Around the middle frame, F follows the cosine of the pixel's phase and T its sine. Whichever
  // is larger supplies the denominator, so one of the two quotients stays usable where the other
  // approaches 0 / 0.
  const int32_t F = 2 * (I[5] + I[1]) - 4 * I[3], T = 4 * (I[2] - I[4]);
  int32_t num, den;
  if (std::abs(F) < std::abs(T)) num = 256 * (I[1] - I[5]), den = T / 2;
  else num = 256 * (I[6] + I[0] - I[4] - I[2]), den = F;
  if (den == 0) return false;
  *q = num / den;
  return *q >= -256 && *q <= 256;
}

// Averages the per-pixel quotients over the sampled pixels, reading frames of type T. used is how
// many frames enter the estimator, stride the distance between them in buckets.
template <typename T>
int32_t sfac(const fbmat* fb, const mask* mk, int32_t step, int used, int stride, bool five) {
  const windowInfo& w = fb->window;
  const int32_t S = (int32_t(1) << fb->elem_res) - 1;
  const int32_t row_len = fb->stored.width;
  // The window is given in camera coordinates; this is its offset within the stored frame. The
  // mask below is addressed in camera coordinates instead.
  const int32_t x0 = w.x - fb->stored.x, y0 = w.y - fb->stored.y;
  if (step < 1) step = 1;
  int64_t total = 0, count = 0;
  int32_t r = 0;
  for (int32_t y = 0; y < w.height; y += step, ++r) {
    // Each sampled row starts one pixel further along: with step 4, rows 0, 4, 8, 12 and 16 start
    // at x = 0, 1, 2, 3 and 0. The samples thus do not line up in columns.
    for (int32_t x = r % step; x < w.width; x += step) {
      if (mk) {
        const uint8_t* m = mt_mask_elem(mk, int16_t(w.x + x), int16_t(w.y + y));
        if (!m || !(*m & mk->bits)) continue;
      }
      const size_t at = size_t(y0 + y) * size_t(row_len) + size_t(x0 + x);
      int32_t I[7];
      bool ok = true;
      for (int k = 0; k < used; ++k) {
        I[k] = static_cast<const T*>(fb->blocks[k * stride])[at];
        // One saturated frame rules the pixel out, as a clipped sample falsifies the quotient.
        ok = ok && I[k] < S;
      }
      // Pixels too dark, or with too little change between frames two apart, are left out; their
      // small differences would make the quotient mostly noise.
      if (!ok || I[0] + I[1] + I[2] + I[3] < 15) continue;
      if (std::abs(I[0] - I[2]) + std::abs(I[1] - I[3]) <= 8) continue;
      int32_t q;
      if (!(five ? five_frame_q(I, &q) : seven_frame_q(I, &q))) continue;
      total += q;
      ++count;
    }
  }
  if (count == 0) return kSfacNone;
  // Taking 128 off the five-frame mean brings both estimators to 256 cos(step), so 0 means 90
  // degrees for either calibration.
  const int32_t mean = int32_t(total / count);
  return five ? mean - 128 : mean;
}

}  // namespace bucket_grab_local

int32_t ac_ramp_sfac(const fbmat* fb, const mask* mk, int32_t step) {
  const int n = fb->n_buckets;
  const bool five = n == 5 || n == 11;
  if (!five && n != 7 && n != 8 && n != 13) return 0;
  const int used = five ? 5 : 7;
  const int stride = n >= 11 ? 2 : 1;  // 11 and 13 buckets step 45 degrees: every other frame
  return fb->elem_size == 1 ? bucket_grab_local::sfac<uint8_t>(fb, mk, step, used, stride, five)
                            : bucket_grab_local::sfac<uint16_t>(fb, mk, step, used, stride, five);
}

// ---- calibration ----

int ac_ramp_set_gain(sysInfo* si, int32_t gain) {
  int e = rr_setRampGain(si, gain);
  if (e == ERR_PARAM_OUT_OF_RANGE || e == ERR_WM_NUM_BUCKETS_TOO_LARGE || e == ERR_WM_TUNE_RANGE_TOO_LARGE ||
      e == ERR_WM_TUNE_RATE_TOO_SLOW)
    return ERR_AC_CANT_CALIBRATE;
  return e;
}

namespace bucket_grab_local {

// The gains a calibration may try, and the factor calibrate_5_11 applies to the s-factor for its
// proportional steps.
struct GainRange {
  int32_t lo, hi, factor;
};

GainRange gain_range(const sysInfo* si, int32_t dflt) {
  const int32_t ceiling = ac_is_wave_monitor_system(si) ? 65535 : 4095;
  if (dflt <= 0) return {0, ceiling, 4};
  // The range is 90 percent either side of the default, cut to 0 and the ceiling: 1000 gives 100
  // to 1900 with factor 2, 2500 gives 250 to 4095 with factor 4 on a ramp system.
  const int32_t m = int32_t(dflt * 90 * 0.01);
  return {std::max(dflt - m, 0), std::min(dflt + m, ceiling), dflt > 1200 ? 4 : 2};
}

// Sets the gain and grabs the next set to judge it by.
int set_and_grab(acContext* c, int32_t gain) {
  if (int e = ac_ramp_set_gain(c->si, gain)) return e;
  // A count of 0 leaves a raw set in c->fb, where ac_ramp_sfac looks for it.
  return ac_grab_buckets(c, 0, 0);
}

// Searches for the gain with s = 0, starting with a proportional step and going on with secant
// steps through the last two gains. Leaving the range is a failure here, whereas calibrate_7_13
// clamps.
int calibrate_5_11(acContext* c, acParms* p, const GainRange& r) {
  int32_t g = p->ramp_gain, g_prev = g, s_prev = 0;
  for (int tries = 0;; ++tries) {
    const int32_t s = ac_ramp_sfac(c->fb, p->mask, c->sample_step);
    if (tries == 0) s_prev = s;
    if (p->ramp_cal_debug) tb_printf("count=%d sfac=%d\n", tries, s);
    if (s >= -p->sfac_limit && s <= p->sfac_limit) {
      p->ramp_gain = g;
      return 0;
    }
    // grab_count is not reset here, so grabs made before the calibration count toward the 99.
    if (tries >= 25 || c->grab_count >= 99) {
      tb_printf("ac_ramp_calibrate_5_11: giving up after %d tries\n", tries);
      return ERR_AC_CANT_CALIBRATE;
    }
    if (s == kSfacNone) {
      tb_printf("ac_ramp_calibrate_5_11: invalid s-factor\n");
      return ERR_AC_CANT_CALIBRATE;
    }
    // The secant needs two different gains and two different s-factors. The first round has
    // neither, and equal s-factors would divide by zero.
    if (s == s_prev || g == g_prev) {
      g_prev = g;
      g += r.factor * s;
    } else {
      // A secant step toward s = 0, rounded to the nearest gain (halves away from zero).
      const int32_t num = s * (g - g_prev), den = int16_t(s_prev - s);
      // With gains 1000 then 1040 and s-factors 10 then 2, num = 80, den = 8 and half = 4; 84 / 8
      // = 10 makes the next gain 1050.
      const int32_t half = (std::abs(den) / 2) * (num < 0 ? -1 : 1);
      g_prev = g;
      g += (num + half) / den;
    }
    s_prev = s;
    if (p->ramp_cal_debug) tb_printf("gain=%d\n", g);
    if (g < r.lo || g > r.hi) {
      tb_printf("ac_ramp_calibrate_5_11: gain=%d out of range [%d,%d]\n", g, r.lo, r.hi);
      return ERR_AC_CANT_CALIBRATE;
    }
    if (int e = set_and_grab(c, g)) return e;
  }
}

// Corrects the gain by the ratio of the wanted to the measured step. Five sets are judged at most,
// counting the one already in the buffer.
int calibrate_7_13(acContext* c, acParms* p, const GainRange& r) {
  const int32_t tolerance = 3 * p->sfac_limit;
  int32_t g = p->ramp_gain;
  for (int tries = 0;; ++tries) {
    if (tries >= 5) {
      tb_printf("ac_ramp_calibrate_7_13: giving up after %d tries\n", 5);
      return ERR_AC_CANT_CALIBRATE;
    }
    const int32_t s = ac_ramp_sfac(c->fb, p->mask, c->sample_step);
    if (p->ramp_cal_debug) tb_printf("i=%d  sfac=%d\n", tries, s);
    if (std::abs(s) <= tolerance) {
      p->ramp_gain = g;
      return 0;
    }
    // cos(90 degrees - x) ~ x: a step x radians short of 90 degrees scales by 90 / (90 - x).
    const double x = s / 256.0;
    // With s = 32 and g = 1000, x = 0.125 and the factor is about 1.086, so the next gain is 1086.
    // A positive s means a step below 90 degrees and raises the gain; 0.5 rounds.
    const double next = (1 + 2 * x / (kPi - 2 * x)) * g + 0.5;
    // Converting a double outside the int32_t range is undefined, so such a value is replaced by
    // an end of the range before the cast.
    g = std::isfinite(next) && std::fabs(next) < 2e9 ? int32_t(next) : (next > 0 ? r.hi : r.lo);
    if (p->ramp_cal_debug) tb_printf("new gain = %d\n", g);
    g = std::clamp(g, r.lo, r.hi);
    if (int e = set_and_grab(c, g)) return e;
  }
}

}  // namespace bucket_grab_local

namespace bucket_grab_local {

// A procedure between its trace's first and last lines.
int traced(const char* name, int (*procedure)(acContext*, acParms*, const GainRange&), acContext* c, acParms* p) {
  if (p->ramp_cal_debug) tb_printf("Begin %s\n", name);
  const GainRange r = gain_range(c->si, p->ramp_gain_dflt);
  if (p->ramp_cal_debug)
    tb_printf("cur_gain=%d  dflt_gain=%d  min_gain=%d  max_gain=%d\n", p->ramp_gain, p->ramp_gain_dflt, r.lo, r.hi);
  const int e = procedure(c, p, r);
  if (p->ramp_cal_debug) tb_printf("End %s\n", name);
  return e;
}

}  // namespace bucket_grab_local

int ac_ramp_calibrate_5_11(acContext* c, acParms* p) { return traced("ac_ramp_calibrate_5_11", bucket_grab_local::calibrate_5_11, c, p); }
int ac_ramp_calibrate_7_13(acContext* c, acParms* p) { return traced("ac_ramp_calibrate_7_13", bucket_grab_local::calibrate_7_13, c, p); }

int ac_ramp_calibrate(acContext* c, acParms* p) {
  switch (c->fb->n_buckets) {
    case 5:
    case 11: return ac_ramp_calibrate_5_11(c, p);
    case 7:
    case 8:
    case 13: return ac_ramp_calibrate_7_13(c, p);
    default: return ERR_INVALID_PARAM;
  }
}

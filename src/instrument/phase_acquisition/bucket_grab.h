// Grabbing sets of buckets while the ramp plays (one set, or several averaged pixel by pixel),
// estimating the phase step between buckets from the frames themselves (the s-factor, 256 cos of
// the step), and calibrating the ramp gain until that step is a quarter fringe.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acquisition_context.h"

// The s-factor when no sampled pixel could be used.
constexpr int32_t kSfacNone = 32768;

// One set of the context's frame buffer buckets (avg_count 0), or avg_count sets averaged into
// the context's frames record, a saturated sample making its pixel 65535 unless keep_sat. Each
// pass that loses a frame (lost, timed out) is repeated once. ERR_PARAM_OUT_OF_RANGE for 1-byte
// averages whose sums could reach 65535 (avg_count above 256 or avg_count x (S - 1) >= 65535).
int ac_grab_buckets_avg(acContext* c, int32_t avg_count, int keep_sat);
// As ac_grab_buckets_avg; wave-monitor systems have their own grab of single sets.
int ac_grab_buckets(acContext* c, int32_t avg_count, int keep_sat);

// The s-factor of a frame buffer over the staggered grid of the sampling step: 5 and 11 buckets
// by the five-frame estimator, 7, 8 and 13 by the seven-frame one; 0 for another count,
// kSfacNone when no pixel counted.
int32_t ac_ramp_sfac(const fbmat* fb, const mask* mk, int32_t step);

// The gain on the instrument; the wave monitor's range refusals become ERR_AC_CANT_CALIBRATE.
int ac_ramp_set_gain(sysInfo* si, int32_t gain);
// Calibrates the ramp gain from the frames the buffer already holds: p->ramp_gain receives the
// gain, which is also left on the instrument. ERR_INVALID_PARAM for a bucket count without a
// procedure; ERR_AC_CANT_CALIBRATE when it does not converge.
int ac_ramp_calibrate(acContext* c, acParms* p);
int ac_ramp_calibrate_5_11(acContext* c, acParms* p);
int ac_ramp_calibrate_7_13(acContext* c, acParms* p);

// A frame lost on the way (lost, timed out, the diffuser not at speed), which another attempt of
// the pass may still get.
bool ac_frame_lost_on_the_way(int e);
// Bucket k of a frame buffer as a one-bucket frame buffer over the same storage, for the copies.
fbmat ac_bucket_view(const fbmat* fb, int k);

// A wave-monitor system (its steps come from tuning the source, not from a ramp).
bool ac_is_wave_monitor_system(const sysInfo* si);

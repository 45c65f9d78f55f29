// The state that the steps of one phase acquisition share: where the grabs go, the ramp, the
// light level asked for, the sampling step of the calibration statistics, and the count of
// completed grabs. It lives for one acquisition call on the thread that runs it.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"

struct rampInfo;    // an entry of the system's ramp table
struct awmResults;  // the absolute wavelength-meter reading of an acquisition

struct acContext {
  sysInfo* si;
  fbmat* fb;           // receives every grab
  acmat* frames;       // the averaged frames, or null when nothing is averaged
  rampInfo* ramp;      // the resident ramp, or null (one bucket, the intensity stream)
  uint32_t light_level;
  int32_t sample_step;
  int32_t grab_count;  // completed grabs
  int8_t awm_enable;   // set just before the final grab only
  awmResults* awm_results;
};

// sample_step when positive, else the integer part of sqrt(width x height / 4000), at least 1.
int32_t ac_sampling_step(int32_t sample_step, const windowInfo& window);

// The context of a new acquisition: the frames record only when avg_count is 1 or more; counts
// and the wavelength-meter flag 0.
void ac_init_context(acContext* c, sysInfo* si, fbmat* fb, acmat* frames, int32_t avg_count, rampInfo* ramp,
                     uint32_t light_level, int32_t sample_step, const windowInfo& window, awmResults* awm_results);

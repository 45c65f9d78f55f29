// The phase acquisition driver: one set of bucket frames fit for a phase map. It picks and loads
// the ramp, stops live video when it must, sizes the outputs, sets the light level and the ramp
// gain, optionally calibrates that gain, grabs (once into the frame buffer, or averaged into the
// frames record), invalidates what lies outside the mask or window, and restarts live video on
// every path that found it running.
#pragma once
#include "core/records.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"

// window: the area to acquire inside the full camera window (null: the whole of it). With
// avg_count 0 the buckets land in fb (frames emptied when given); with avg_count n >= 1 the
// averages of n grabs land in frames (fb emptied when given). On failure the outputs are emptied.
// si->rampIndex -1 lets it choose the ramp; a chosen ramp is verified against the request.
int ac_acquire(sysInfo* si, acParms* p, const windowInfo* window, fbmat* fb, acmat* frames);
// The same for n_buckets successive intensity frames without a ramp (ramp_cal refused): no ramp
// gain and no light level are set, the gain control is the static one, the final grab always
// runs, a mask invalidates its outside in every frame, and on failure only the frames record is
// emptied (a caller's frame buffer keeps what it holds).
int ac_acquire_inten_strm(sysInfo* si, acParms* p, const windowInfo* window, fbmat* fb, acmat* frames);
// The full camera window of the mode that delivers the frames: the live mode's while live video
// runs, else the acquisition mode's, each divided by its subsampling.
windowInfo ac_full_window(const sysInfo* si);

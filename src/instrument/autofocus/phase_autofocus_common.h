// What the steps of the phase autofocus share: the diagnostic lines of the call's level, the
// acquisition with the autofocus's parameters, the settling pause and the modulation thresholds.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>

#include "instrument/autofocus/phase_autofocus.h"

// A line to the log when the call's level is 1 or above.
void af_say(const afContext& cx, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// A record dump (one of the dm_dump_ family writing to the stream given) to the log, each line
// indented, when the call's level is at least level.
void af_say_dump(const afContext& cx, int level, const std::function<void(FILE*)>& dump);
// The acquisition settings, field by field, to the log at level 1.
void af_say_ac_parms(const afContext& cx, const acParms* parms);
int af_acquire(sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb);
// 0 or less: none.
void af_pause(int32_t ms);
// percent of the frame set's full scale, truncated: the 5 % and 8 % thresholds.
inline int32_t af_threshold(const fbmat* fb, int percent) {
  const int32_t maxval = int32_t((int64_t(1) << (fb->elem_res > 0 ? fb->elem_res : 1)) - 1);
  return maxval * percent / 100;
}

// Frames enough for a modulation (4; else ERR_PARAM_OUT_OF_RANGE) of a known resolution
// (ERR_BAD_PARAM).
int af_frames_checked(const fbmat* fb);
// The modulation of the four frames of the set: the contrast and count of af_contrast, over the
// pixels inside the mask when one is given; with a map (over the buffer's window) every pixel is
// judged and the map receives the squared modulation, no data where the pixel does not count.
void af_modulation(const fbmat* fb, int32_t threshold, const mask* inside, datamat* map, double* contrast,
                   int32_t* count);
// How a search judges the frames in the buffer: contrast and modulated-pixel count.
using afJudge = std::function<int(double* contrast, int32_t* count)>;
int af_adjust_axis_by(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb, char axis,
                      afMoveFn move, double step, double max_adjust, double min_contrast, int32_t delay,
                      double* position, double* contrast, int32_t* count, bool* moved, const afJudge& judge);
// af_coarse_focus_lobes with the focus moves and the judging of the frames given.
int af_coarse_focus_lobes_by(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb,
                             afMoveFn move, double depth, double max_adjust, double min_contrast, int32_t delay,
                             double* focus, double* contrast, int32_t* count, const afJudge& judge);
int af_adjust_tilt_mag_by(const afContext& cx, sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb,
                          double roll_mag, double pitch_mag, double min_contrast, double* roll, double* pitch,
                          double max_adjust, double* contrast, int32_t* count, int32_t delay, const afJudge& judge);
// The part of the connected phase map the tilt is taken from: regions of min_area and more, the
// map restricted (restrict may fail the removal), and the offsets subtracted in every pass.
struct afTiltArea {
  int32_t min_area = 7;
  std::function<int(datamat* connected)> restrict;
  bool offsets_always = false;
};
int af_remove_tilt_by(const afContext& cx, sysInfo* si, fbmat* fb, int phase_res, double lat_res_z, int32_t threshold,
                      double* roll, double* pitch, bool* adjusted, double max_adjust, bool last_pass,
                      double roll_offset, double pitch_offset, double roll_tol, double pitch_tol, double roll_backlash,
                      double pitch_backlash, int32_t delay, const afTiltArea* area);
// The strongest fringe of the profiles, each about its mean, at or above fraction x its points
// cycles and with the peak's share of the mean power at least ratio: cycles per pixel, by the
// installed kernel (ERR_NOT_IMPLEMENTED without one).
int af_strongest_fringe(const slice* slices, int count, double fraction, double ratio, double* fringes_per_pixel,
                        double* peak_power);
// The finer grab; to_mode_1 switches to camera mode 1 from any other mode the camera has, and makes
// each change of camera mode by stopping live video rather than by the grabber's reset.
int af_higher_res_grab_as(const afContext& cx, sysInfo* si, const windowInfo* window, fbmat* fb, bool to_mode_1);

// What a focus, tilt or centring search holds for its duration and gives back on every exit:
// the joystick and position-report states it pushed, the light level, the camera mode, live
// video and the Z speed it changed.
#pragma once
#include <cstdint>

#include "instrument/frame_grabber.h"

struct sysInfo;
struct mcInfo;

struct AfHold {
  sysInfo* si = nullptr;
  mcInfo* mc = nullptr;
  bool joystick = false, reports = false;
  bool live = false;  // live video ran at entry
  bool light_saved = false;
  uint16_t saved_camera_level = 0, saved_level_before = 0;
  int32_t saved_llc_mode = 0;
  bool camera_changed = false;
  acqWindowSettings previous{};
  bool rate_saved = false;
  uint16_t saved_rate = 0, scan_rate = 0;

  // Needs the motion controller (ERR_MC_NOT_AVAIL); pushes joystick off and reports off.
  int take(sysInfo* s);
  int stop_live();
  // Sets the light level, remembering the camera's light settings the first time.
  int set_light(int level);
  void restore_light();
  // Requests an acquisition mode; *scale is the window factor of the change (0 unchanged).
  int set_camera(int slot, int skip, int sample, int32_t* scale);
  void restore_camera();
  // Starts live video again when it ran at entry and is stopped.
  void restore_live();
  // Pops what take pushed.
  void release();

  // Z: the start position z0 (uin): homes Z when it has not found home (z0 = 0), refused when
  // the focus is homed with the position instrument and has not been; absolute mode.
  int z_start(const char* op, double* z0);
  int z_move(double uin, bool wait);
  // Scan speed in uin/s, remembering the axis's programmed rate.
  int z_speed(double uin_per_s);
  void restore_speed();
  void z_stop();
  // After a lost frame: the stream and Z stopped, Z back at the given start at its own rate, then
  // set to the scan rate again for the next attempt.
  int z_restart_from(double uin);
};

// The window scaled by a camera-mode change's factor s (s > 0 larger, s < 0 smaller), with the
// lateral resolution (when given) scaled the other way.
void af_scale_window(windowInfo* w, double* lateral_res, int32_t s);
// The window aligned to multiples of 4; ERR_IMPROPER_WINDOW unless it lies inside the camera
// image of width x height sampled by sub.
int af_check_window(windowInfo* w, int width, int height, int sub);

// The phase autofocus of magnetic-head sliders: the fringe contrast, the tilt and the fringe
// frequency are taken on the slider's two rails only, which the search finds itself in the first
// frames with fringes from the slider's nominal dimensions in pixels.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "instrument/autofocus/phase_autofocus.h"

struct sysInfo;
struct acParms;

// The rail search of one autofocus: its diagnostic level and the system whose video overlay shows
// the rails (null below level 1), the rail mask over the frame buffer's stored window (its `bits`
// 0 rails not located, 1 the rail rectangles set, 3 refined to the connected modulated area), the
// two rails and the slider's nominal width, rail width, proximity-head length and taper location
// (pixels; 0 none).
struct rwRails {
  int32_t debug_level = 0;
  sysInfo* debug_sys = nullptr;
  mask rail_mask{};
  windowInfo rail1{}, rail2{};
  int32_t slider_width = 0, rail_width = 0, prox_length = 0, taper = 0;
};

// The rail rectangles from the bounding window of the modulated data: ERR_WINDOWS_MISMATCHED when
// the mask does not cover it, ERR_RW_CANT_FIND_RAILS for a slider more than 20 % off its width or
// too short for its proximity head and taper.
[[nodiscard]] int rw_make_rail_rect_mask(rwRails& rails, const windowInfo* data);
// Contrast on the rails (the rails located from the regions of at least rail width^2 modulated
// pixels when not yet; refined to the connected modulated area inside them when asked).
[[nodiscard]] int rw_contrast(rwRails& rails, const fbmat* fb, int32_t threshold, bool refine, double* contrast,
                              int32_t* count);
// The tilt magnitudes from the fringes along three rows and three columns of each rail (six of
// the first rail without a second).
[[nodiscard]] int rw_calc_tilt_fb(const fbmat* fb, const windowInfo* rail1, const windowInfo* rail2,
                                  double wavelength, double lateral_res, double* roll_mag, double* pitch_mag);

// The slider's autofocus: arguments as af_phase_auto_focus_and_tilt's without the tilt passes and
// backlash, with the slider type (unused), the four dimensions in pixels and the debug level.
[[nodiscard]] int rw_phase_auto_focus_and_tilt(
    sysInfo* si, const windowInfo* window, acParms* parms, fbmat* fb, int phase_res, double lat_res, double lat_res_z,
    bool focus, double focus_depth, double focus_max_adj, double focus_offs, double focus_min_contr, bool tilt,
    double spare, double max_adj, double tilt_min_contr, double roll_offs, double pitch_offs, double roll_tol,
    double pitch_tol, int32_t motion_delay, int32_t slider_type, int32_t slider_width, int32_t rail_width,
    int32_t prox_length, int32_t taper, int32_t debug_level);

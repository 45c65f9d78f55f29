// The automatic focus, tilt and centring searches of the stage: focus scans that drive Z at a
// constant speed while the camera streams and keep the sharpest (image contrast) or most
// fringe-modulated (fringe contrast) frame, intensity searches that tilt the stage in roll and
// pitch until the most light returns, the one entry through which the application asks for them,
// and the centring of the part on its brightest area.
//
// Units: Z positions, ranges and offsets in microinches; tilts in degrees; lateral resolution in
// metres per pixel. Every operation pushes the joystick (off) and the position reports (off) and
// pops what it pushed on every exit, and puts back every camera setting, the light level and the
// Z speed it changed. All answer 0 or an error number.
#pragma once
#include <cstdint>

#include "core/records.h"

struct sysInfo;
struct acParms;

// Image-contrast scan from z0 + half_range down to z0 - half_range in steps of 100 uin per
// frame (camera mode 1, frame skip 1, sampling 1): with focus the stage ends at the sharpest
// frame's position plus focus_offset, else back at z0; with tilt the coarse height map of the
// per-pixel sharpest frames is levelled once (errors above the tolerances and at most max_tilt
// corrected). On success the Z travel is added to *focus_change.
[[nodiscard]] int af_image_contr_scan_focus_and_tilt(sysInfo* si, const windowInfo* window, double lateral_res,
                                                     double* focus_change, bool focus, double half_range,
                                                     double focus_offset, bool tilt, double max_tilt,
                                                     double roll_target, double pitch_target, double roll_tol,
                                                     double pitch_tol);
[[nodiscard]] int af_image_contr_scan_focus(sysInfo* si, const windowInfo* window, double* focus_change,
                                            double half_range, double focus_offset);
// The same on frames copied from running live video, the step per processed frame taken from
// the frame rate achieved.
[[nodiscard]] int af_image_contr_scan_focus_live(sysInfo* si, const windowInfo* window, double* focus_change,
                                                 double half_range, double focus_offset);

// Fringe-contrast scan: 1.25 fringes per frame; each frame compared with the one two before;
// min_contrast is a per-pixel threshold in percent of full scale. The histogram, when given,
// receives the count of pixels at each peak contrast. A failed focus puts Z back at the start.
[[nodiscard]] int af_fringe_contr_scan_focus_and_tilt(sysInfo* si, const windowInfo* window, double lateral_res,
                                                      double* focus_change, double min_contrast, bool focus,
                                                      double half_range, double focus_offset, bool tilt,
                                                      double max_tilt, double roll_target, double pitch_target,
                                                      double roll_tol, double pitch_tol, flt_pnt2_ary* histogram);

// Intensity tilt search on grabbed frames (fast: camera mode 0, skip 0, sampling 2): probes along
// roll and pitch, climbs the gradient of a plane through all measurements in fine steps, and ends
// at the brightest position plus the offsets. log_number >= 1 writes "inten<n>.log" into the
// diagnostics directory.
[[nodiscard]] int af_intensity_tilt(sysInfo* si, const windowInfo* window, bool fast, double probe_step,
                                    double fine_step, double max_adjust, double roll_offset, double pitch_offset,
                                    int32_t log_number);
// The same on live video, with a quadratic through a 3 x 3 grid about the brightest point.
[[nodiscard]] int af_intensity_tilt_live(sysInfo* si, const windowInfo* window, double probe_step, double step,
                                         double max_adjust, double roll_offset, double pitch_offset,
                                         int32_t log_number);

// The find modes of aft_auto_find_focus_and_tilt.
enum : int32_t { AFT_MODE_SOFTWARE = 1, AFT_MODE_HARDWARE = 2 };

// The application's one entry for the automatic search of the part: an optional find step (never
// available here), tilt step (intensity) and focus step (image contrast), on live video when it
// runs. Arguments the search does not use are accepted as the callers pass them.
struct aftRequest {
  bool find = false;
  int32_t find_mode = 0;
  bool focus = false;
  int32_t focus_mode = 0, focus_method = 0;
  double focus_max_adjust = 0, focus_offset = 0;
  bool tilt = false;
  int32_t tilt_mode = 0, tilt_method = 0;
  double tilt_probe_step = 0.5, tilt_step = 0.25, tilt_max_adjust = 0, roll_offset = 0, pitch_offset = 0;
};
[[nodiscard]] int aft_auto_find_focus_and_tilt(sysInfo* si, const windowInfo* window, const aftRequest& request);

// The directory of "inten<n>.log": "af_diag" below the log directory unless set (an empty text
// puts it in the working directory). The text is kept until the next set.
void af_set_diagnostics_dir(const char* dir);
const char* af_diagnostics_dir();

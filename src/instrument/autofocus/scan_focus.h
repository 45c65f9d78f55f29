// The scan focus of white-light instruments: one fast extended-range scan (by a piezo focus ramp
// when one suits, else by the Z motor) measures the part; the surface to focus on is isolated by
// height or intensity, a plane fitted to it, Z moved so that its height at the centre of the data
// comes to the scan's reference height plus an offset, and roll and pitch corrected by its tilt.
//
// Units: the caller's focus range, offset and the reported change are microinches; tilts degrees;
// the lateral resolution and the minimum sizes and cuts metres per pixel and metres.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "instrument/frame_grabber.h"

struct sysInfo;
class acVkScanAnalysis;

struct afScanRequest {
  const windowInfo* window = nullptr;         // null: the whole acquisition image
  const acqWindowSettings* mode = nullptr;    // null: by camera type
  acqWindowSettings* mode_out = nullptr;      // the request and the acquisition window used
  double lateral_res = 0;
  double* lateral_res_out = nullptr;          // the results' lateral resolution
  double nominal_mag = 0;                     // matched against a ramp's magnification
  double wavelength = 0;                      // metres
  double light_offset = 0;                    // percent added to the level for the scan
  double min_mod = 0;                         // percent, for the scan analysis
  double min_size_x = 0, min_size_y = 0;      // smallest surface accepted (0: no check)
  double cut_y1 = 0, cut_y2 = 0;              // rows cut from the top / kept after it
  bool focus = false;
  int32_t direction = 0;                      // of the scan; 1 approaches from below
  int32_t rate_code = 0;                      // fringes-per-frame code
  double max_adjust = 0;                      // uin; the scan covers twice this
  double offset = 0;                          // uin added to the focus height
  int32_t focus_data = 0;                     // 0 height, 1 intensity
  int32_t surfaces = 1;                       // expected histogram peaks
  int32_t focus_surface = 0;                  // 0 the highest peak, 1 the largest
  double* focus_change = nullptr;             // uin
  bool tilt = false;
  double max_tilt = 0, roll_offset = 0, pitch_offset = 0, roll_tol = 0, pitch_tol = 0;
  double roll_backlash = 0, pitch_backlash = 0;
  double* roll_change = nullptr;
  double* pitch_change = nullptr;
  int32_t delay = 0;                          // ms after the final moves
  datamat* height_out = nullptr;              // Angstroms
  datamat* intensity_out = nullptr;
  int32_t debug = 0;                          // above 0: log and diagnostic files
  int32_t no_motion = 0;                      // 1: measure and report only
  double fast_fraction = 1;                   // in (0, 1); other values are 1 (not fast)
  acVkScanAnalysis* analysis = nullptr;       // turns the scan into heights (none: no heights)
};

[[nodiscard]] int af_scan_focus_and_tilt(sysInfo* si, const afScanRequest& request);

// The frame queue of fast focusing by sub-Nyquist code: 64 for 1 and 3, 32 for 5, else 16.
int af_fast_focus_qsize(int32_t sub_nyquist);

// The height range of the surface to focus on among several: the histogram peaks of the map
// (smoothing 11, threshold 0.03 % of the points, `expected` of them), and with more than one the
// highest (focus_surface 0) or the largest (1) peak's valley-bounded range. The histogram code
// lives above the instrument layer; the program installs it. *npeaks receives the count found.
using afPeakRangeFn = int (*)(const datamat* m, int32_t expected, int32_t focus_surface, int32_t debug,
                              int32_t* npeaks, int32_t* lo, int32_t* hi);
void af_set_peak_range(afPeakRangeFn fn);

// The diagnostic data files of a debug run go here (the autofocus diagnostics directory).
extern const char* const kAfScanDiagnosticFiles[5];

// The scan focus of instruments that focus two surfaces with two focus axes (A and B): the camera
// and the axes are prepared and a piezo focus ramp chosen for each surface to be focused; the
// measurement of the two surfaces is not offered here, so a call that gets that far ends with
// ERR_NOT_IMPLEMENTED without moving a focus axis.
//
// The application's scan focus calls it on an instrument with the multi-surface record and an A
// or B focus axis, and shows the message it ends with; a gauge goes to
// af_gauge_scan_focus_and_tilt below, every other instrument to the white-light
// af_scan_focus_and_tilt.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "instrument/frame_grabber.h"

struct sysInfo;
class acVkScanAnalysis;

// Option bit of af_scan_focus2_and_tilt: delete the diagnostic files of an earlier measurement.
constexpr int32_t kAfScan2DeleteDiagnostics = 1 << 2;

struct afScan2Request {
  const windowInfo* window = nullptr;          // null: the whole acquisition image
  const acqWindowSettings* mode = nullptr;     // null: by camera type
  const windowInfo* surface_a = nullptr;       // null: surface A not used
  const windowInfo* surface_b = nullptr;
  double lateral_res = 0, wavelength = 632.8e-9, min_mod = 0;
  int32_t scan_rate = 0, focus_data = 0, surfaces = 1, focus_surface = 0;
  bool focus = false;
  double half_range = 0, retry_half_range = 0, focus_offset = 0;  // uin
  bool tilt = false;
  int32_t tilt_surface = 0;  // 0 surface A, 1 surface B
  double max_tilt = 0, roll_offset = 0, pitch_offset = 0, roll_tol = 0, pitch_tol = 0;
  double roll_backlash = 0, pitch_backlash = 0;
  int32_t delay = 0;  // ms after the moves
  int32_t options = 0;
  datamat* height_out = nullptr;
  datamat* intensity_out = nullptr;
};

[[nodiscard]] int af_scan_focus2_and_tilt(sysInfo* si, const afScan2Request& request);

// The gauge's scan focus and tilt on its two surfaces (left and right halves of the camera), with
// lengths in micrometres: one white-light height scan (af_scan_focus_and_tilt) over the surface
// the tilt side names, else over the surfaces present, focusing on it and levelling by it; once
// more over the retry range when the surface was out of reach. Scan flags: save the scan data (1)
// and save the heights (2) write the height scan's diagnostic files, do not move (4) measures and
// reports only.
constexpr int32_t kAfGaugeSaveScanData = 1, kAfGaugeSaveHeights = 2, kAfGaugeNoMotion = 4;
struct afGaugeScanRequest {
  const windowInfo* window = nullptr;
  const mask* acq_mask = nullptr;
  const windowInfo* left = nullptr;   // null: the surface is not measured
  const windowInfo* right = nullptr;
  double lateral_res = 0, wavelength = 632.8e-9, min_mod = 0;
  int32_t scan_rate = 0, focus_data = 0, surfaces = 1, focus_surface = 0;
  bool focus = false;
  double half_range = 0, retry_half_range = 0, focus_offset = 0;  // um
  bool tilt = false;
  int32_t tilt_side = -1;  // 0 left, 1 right, -1 chosen by the gauge
  double max_tilt = 0, roll_offset = 0, pitch_offset = 0, roll_tol = 0, pitch_tol = 0;
  double roll_backlash = 0, pitch_backlash = 0;
  int32_t delay = 0;  // ms after the moves
  int32_t flags = 0;
  double* lateral_res_out = nullptr;
  datamat* height_out = nullptr;
  datamat* intensity_out = nullptr;
  acVkScanAnalysis* analysis = nullptr;  // of the height scan (as afScanRequest's)
};
[[nodiscard]] int af_gauge_scan_focus_and_tilt(sysInfo* si, const afGaugeScanRequest& request);

// The acquisition-mode request by camera type and rate; ERR_INVALID_PARAM for others.
[[nodiscard]] int af_scan2_default_acq_mode(const sysInfo* si, acqWindowSettings* mode);

// The piezo focus ramp for a scan of `wanted_um`: scan ramps with a file, polarity 98, long
// enough, at the camera's rate, no frame skip, no more fringes per frame than the rate code allows
// and 32 frames or more; the shortest wins. None: ERR_NOT_IMPLEMENTED (index -1 for rate code 1,
// else -2). The queue is 64 frames for ramps of 64 or more, else 32.
[[nodiscard]] int af_ramp_select(sysInfo* si, double wavelength, double wanted_um, int32_t rate_code, int32_t* index,
                                 double* length1, double* length2, int32_t* frames, int32_t* queue);

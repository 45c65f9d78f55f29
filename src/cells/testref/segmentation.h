// Segmentation helpers: the short chains of matrix operations that the test/reference data set and
// the multi-test nodes run on each area they cut out of a map. Every helper works on the records
// the caller passes, keeps no state, shows nothing and answers a library error number (0 =
// success); the calling cell turns a failure into its message. A step that fails ends the helper
// with its error and leaves the records as the steps before it made them.
#pragma once
#include <cstdint>

#include "cells/managers/map_filter_step.h"
#include "core/records.h"
#include "core/result_records.h"

// Mask modes of the areas' mask-mode selections.
enum : int32_t { SEG_MASK_UNFILL = 0, SEG_MASK_FILL = 1, SEG_MASK_FILL_NO_HOLES = 2 };

// Surface-removal bits of a removal selection, and the two removal modes the helpers handle
// (mode 2 adds coma and spherical terms and is not handled here).
enum : int32_t {
  SEG_REM_PST = 1,
  SEG_REM_TLT = 2,
  SEG_REM_PWR = 4,
  SEG_REM_AST = 8,
  SEG_REM_PWX = 64,
  SEG_REM_PWY = 128,
  SEG_REM_TWS = 256,
};

// Message numbers the mask-window helpers hand back.
enum : int32_t {
  SEG_MSG_EMPTY_REF_MASK = 366,
  SEG_MSG_EMPTY_TEST_MASK = 367,
  SEG_MSG_NO_POINTS_IN_REF_MASK = 842,
  SEG_MSG_NO_POINTS_IN_TEST_MASK = 844,
};

// Keeps ("Fill", "Fill (no holes)": the latter then makes the kept points and the holes they
// enclose a binary area of 1) or clears ("Unfill", any other key) the heights in [low, high].
// Either level may be kNoData (open); both open leaves the map alone. Both given with high <= low:
// ERR_PARAM_OUT_OF_RANGE.
[[nodiscard]] int seg_clip_levels(datamat* m, int32_t mask_mode, int32_t low, int32_t high);
// Trim passes (when > 0), spike removal about a cylinder fit (spikes == 1), reconnection of regions
// of at least min_area points (when > 0). A failed reconnection is logged and not reported: the
// chain counts it as done.
[[nodiscard]] int seg_trim_despike_connect(datamat* m, int32_t trim_passes, int32_t outside_only, int32_t spikes,
                                           double spike_factor, int32_t min_area);
// The clean-up of one area before it is fitted: trim, outlier clip about a fit of clip_fit_type
// (factor > 0; a failed clip is logged and not reported), a positive height offset, hole filling
// (-1 any size), and last the reconnection with area limits (either > 0), whose error is the result.
[[nodiscard]] int seg_process_area(datamat* m, int32_t trim_passes, int32_t outside_only, int32_t fill_holes,
                                   int32_t max_hole_size, int32_t height_offset, double clip_factor,
                                   int32_t clip_fit_type, int32_t min_area, int32_t max_area);
// As seg_process_area with spike removal (spikes == 1) between the clip and the offset.
[[nodiscard]] int seg_process_area_despike(datamat* m, int32_t trim_passes, int32_t outside_only, int32_t fill_holes,
                                           int32_t max_hole_size, int32_t height_offset, double clip_factor,
                                           int32_t clip_fit_type, int32_t spikes, double spike_factor,
                                           int32_t min_area, int32_t max_area);
// seg_filter_area, the segmentation's moving-window filter, is the map filter step's (map_filter_step.h).
// The surface to remove, from the removal bits and mode (1: PST TLT PWR AST; 3: PST TLT PWX PWY
// TWS), fitted over the window. With mode_plane set, the robust plane of the map's own window (the
// least-squares plane when that fails). Bits <= 0 only make the record a piston. Mode 2:
// ERR_NOT_IMPLEMENTED, other modes ERR_INVALID_PARAM, the record untouched in both.
[[nodiscard]] int seg_removal_fit(const datamat* m, const windowInfo* w, surfInfo* removal, int32_t bits, int32_t mode,
                                  int32_t mode_plane);
// One area's data window, its own fit of fit_type, the removal subtracted, the plane of what remains
// and its peak and valley.
[[nodiscard]] int seg_fit_remove_pv(datamat* m, windowInfo* w, int32_t fit_type, const surfInfo* removal, surfInfo* fit,
                                    surfInfo* plane, peakvalInfo* pv);
// The data window, the removal subtracted, peak and valley. A null record: ERR_INVALID_PARAM.
[[nodiscard]] int seg_remove_pv(datamat* m, windowInfo* w, const surfInfo* removal, peakvalInfo* pv);
// The window to process under a test (reference) mask, or the data window without one. area_flag
// says a mask restricts the area, apply_mask that its pixels do not fill their bounding window. An
// empty mask sets message 367 (366) and answers 0; a mask beside the data sets 844 (842) and
// answers ERR_WINDOWS_DISJOINT. The message is written only then; the caller clears it first. rows,
// when given, are the rows of the mask's window outside which it holds no point: only they are read.
[[nodiscard]] int seg_test_mask_window(const mask* mk, int32_t* area_flag, int32_t* apply_mask,
                                       const windowInfo* data_window, windowInfo* window, int32_t* message,
                                       const windowInfo* rows = nullptr);
[[nodiscard]] int seg_ref_mask_window(const mask* mk, int32_t* area_flag, int32_t* apply_mask,
                                      const windowInfo* data_window, windowInfo* window, int32_t* message,
                                      const windowInfo* rows = nullptr);
// out holds the valid points of both maps over the union of their windows, the second winning
// where both are valid; out's buffer is reused when large enough.
[[nodiscard]] int seg_merge_areas(const datamat* first, const datamat* second, datamat* out);
// Surface choice key ("Plane", "Sphere", "Cylinder") to fit type and back.
int32_t seg_surface_to_fit_type(int32_t key);
int32_t seg_fit_type_to_surface(int32_t fit_type);

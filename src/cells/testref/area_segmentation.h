// Dividing a map into the reference area R and the test areas T1..T5 of the test/reference data
// set: the combined map TR is cut from the source and each area is taken from it by the mask
// editor's masks, by bands of height levels found in its histogram or by connected islands. The areas own their maps; a copy is always a copy, so
// that clearing or releasing one area never touches another's buffer.
#pragma once
#include <cstdint>
#include <functional>

#include "analysis/texture/fits/poly4_surface.h"
#include "core/record_owner.h"
#include "core/records.h"
#include "core/result_records.h"

// Segmentation modes, as the mode selection's keys.
enum : int32_t {
  SEG_MODE_EDITOR = 0,
  SEG_MODE_HISTOGRAM = 1,
  SEG_MODE_PEAKS_MIDPOINT = 2,
  SEG_MODE_PEAKS_RELATIVE = 3,
  SEG_MODE_PEAKS_FWHM = 4,
  SEG_MODE_ISLANDS = 5,
};

// Message numbers of the division.
enum : int32_t {
  SEG_MSG_PEAK_NUM_INCOMPATIBLE = 890,
  SEG_MSG_TOO_FEW_PEAKS = 1112,
  SEG_MSG_NO_MASK_EDITOR = 806,
  SEG_MSG_TEST_MASK_REQUIRED = 1101,
  SEG_MSG_IMPROPER_REF_LEVELS = 594,
  SEG_MSG_IMPROPER_TEST_LEVELS = 596,
};

// Peak numbers with a meaning of their own (T2..T5).
enum : int32_t { SEG_PEAK_SOURCE_COPY = -1, SEG_PEAK_UNUSED = -2 };

// The values one division reads.
struct SegAreaParams {
  int32_t mode = SEG_MODE_ISLANDS;
  int32_t ref_peak = 0;
  int32_t test_peak[5] = {0, SEG_PEAK_UNUSED, SEG_PEAK_UNUSED, SEG_PEAK_UNUSED, SEG_PEAK_UNUSED};  // T1..T5
  int32_t trim_count = 0;    // trim passes of TR
  int32_t trim_outside = 0;  // 1: outer edge only
  int32_t min_area_size = 0;  // TR reconnected keeping regions of at least this many points
  // The filter step of TR after its trim and reconnection: 0, or a message number that ends the
  // division. None: TR is not filtered.
  std::function<int32_t(datamat*)> filter;
  // Tests 2 to 5 from data files (every mode but islands): for test n, -2 when it names none,
  // 0 with its area filled, 1 filled and cut by masks of its own (else the editor's cut it), or
  // the message that ends the division. None: no test has one.
  std::function<int32_t(int32_t n, datamat* area)> test_file;
  // The histogram modes. Areas are indexed R, T1..T5; levels are in the histogram map's counts.
  int32_t fill[6] = {1, 1, 1, 1, 1, 1};  // mask-mode keys (segmentation.h)
  int32_t levels[6][2] = {{kNoData, kNoData}, {kNoData, kNoData}, {kNoData, kNoData},
                          {kNoData, kNoData}, {kNoData, kNoData}, {kNoData, kNoData}};
  int32_t histogram_data = 0;    // 0 the surface, 1 the intensity map
  const datamat* intensity = nullptr;  // the intensity map, null when there are no valid intensities
  int32_t histogram_remove = 0;  // 0 none, 1 robust plane, 2 plane, 3 sphere, 4 cylinder, 5 fourth order
  int32_t histogram_window = 3;  // odd smoothing window
  double histogram_threshold = 0.0;
  int32_t histogram_bins = 0;
  int32_t min_peak_separation = 0;            // counts, surface histogram
  int32_t min_intensity_peak_separation = 0;  // intensity histogram
  int32_t expected_peaks = 0;
  int32_t min_peak_points = 0;
  // The processing of the areas (seg_process_areas), indexed R, T1..T5 as above.
  struct Clean {
    int32_t trim = 0;
    double sigma_clip = 0.0;
    int32_t fit_type = 1;  // the area's own surface, fitted before the removal
    int32_t min_area = 0, max_area = 0;
  } clean[6];
  int32_t data_fill = 0;       // 1: holes filled
  int32_t data_fill_max = 25;  // largest hole filled, -1 any size
  int32_t removal_key = 0;     // the removal selection's key; kRemoveFourthOrder the fourth-order surface
  int32_t removal_mode = 1;
  int32_t remove_mode_plane = 0;
  int32_t test_offset = 0, ref_offset = 0;  // height offsets of the test areas and of R
  int32_t y_extent = 0;  // the camera's height: the fits are turned to world y about it
};

// The removal key of the fourth-order surface.
constexpr int32_t kRemoveFourthOrder = 8192;

// The mask editor's side of a division: whether there is an editor and its two masks (null when
// the editor has none).
struct SegEditorMasks {
  bool present = false;
  const mask* test = nullptr;
  const mask* reference = nullptr;
};

struct SegAreas {
  DataOwner tr;       // the combined map
  DataOwner ref;      // R
  DataOwner test[5];  // T1..T5
  int32_t ref_valid = 0;
  int32_t test_valid[5] = {};
  int32_t test_segmented[5] = {};  // the area was cut out of TR by its mask or peak number
  int32_t levels[6][2] = {};       // the level bands used (R, T1..T5), kNoData where none was
  int32_t peaks_found = 0;         // peaks of the histogram before any was dropped
  int32_t bins_used = 0;           // the bins of the histogram searched, 0 without one
  // What the processing of the areas left, R, T1..T5: the window of each area's data, its peak and
  // valley, its plane and its own surface fitted (both in world orientation; none for the
  // fourth-order removal); the surface removed from every area and whether it was one (a piston
  // or more), the fourth-order surface, and the piston of R's plane.
  windowInfo window[6] = {};
  peakvalInfo pv[6] = {};
  surfInfo plane[6] = {}, fit[6] = {};
  int32_t fits_valid = 0;
  surfInfo removed{};
  int32_t removed_set = 0;
  poly4Info poly4{};
  int32_t ref_done = 0;
  double ref_piston = 0.0;
  // Scratch of the histogram modes, kept so that a run on a map of the same size allocates nothing.
  DataOwner histogram, work;
  void clear_flags();
};

// Divides the source map into the areas by the mask editor's masks, by histogram level bands or by
// islands. Answers 0, or the library error that ended the division;
// a message that ends it is written to *message (0 otherwise) and the answer may then be 0. On any
// failure every valid flag is cleared and the maps built so far stay. An intensity histogram without
// an intensity map answers ERR_NOT_IMPLEMENTED.
[[nodiscard]] int seg_divide_areas(const SegAreaParams& p, const datamat* source, const SegEditorMasks& editor,
                                   SegAreas* a, int32_t* message);

// After a division: cleans every valid area, fits the surface to remove on R (on T1 without R)
// and subtracts it from every area, fits each area's plane and own surface and finds its peak and
// valley, rebuilds TR from the areas (a further test area only when its peak number names no area
// before it) and turns the fits to world y. Answers 0 or the first library error; a missing T1 is
// ERR_NOT_IMPLEMENTED.
[[nodiscard]] int seg_process_areas(const SegAreaParams& p, SegAreas* a);

// The fourteen angles between areas (x then y of RT, TT2, TT3, TT4, T2T3, T2T4, T3T4) from their
// own surfaces' slopes with r height counts per pixel; a pair with an invalid area, and every
// pair when r is not positive or the areas have no fits, is left as it was.
void seg_area_angles(const SegAreas& a, double r, double angles[14]);

// The texture lay of a spectrum map as plain data: up to eight directions in strength order
// (main slots 0..7) and the two directions kept apart, the one nearest 0 degrees and the one
// nearest 90 degrees; per direction its angles, peak width, frequency bin and wavelength, its
// Radon projection and the texture lines found in it. The rules that move directions between
// slots, fold angles, count and merge lines and order the slots live here, apart from the cell,
// so that each can be checked on its own.
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "units/no_value.h"

// A dip of a Radon projection below its cutoff: point indexes in the untrimmed projection, the
// first point of the dip and the first point back at or above the cutoff.
struct textureLine {
  int32_t start, end;
};

constexpr int32_t kNoCount = 2147483647;

struct LaySlot {
  double raw = kNoValue;    // direction of the spectral peak, 0 .. 180 degrees
  double width = kNoValue;  // angular width of the peak, degrees
  double bin = kNoValue;    // radius of the peak along the direction, FFT bins
  double wave = kNoValue;   // wavelength, internal length units
  double angle = kNoValue;  // the raw angle folded into -90 .. < 90
  // The lines; hasList false is "no list" (count shown as no count), true with no entries an
  // empty one. The vector grows as needed: no projection or merge loses a line.
  bool hasList = false;
  std::vector<textureLine> lines;
  int32_t radonValid = 0;
  slice projection{};
  slice trimmed{};

  int32_t count() const { return hasList ? int32_t(lines.size()) : kNoCount; }
  void clearValues() { raw = width = bin = wave = angle = kNoValue; }
  void dropList() {
    hasList = false;
    lines.clear();
  }
};

struct TextureLay {
  static constexpr int kMain = 8;
  static constexpr int kZero = 8;    // slot index of the direction nearest 0 degrees
  static constexpr int kNinety = 9;  // and of the one nearest 90 degrees
  LaySlot slot[10];
  int32_t count = 0;  // directions in the main slots
  double included[6] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
  double radonRms[6] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
  double dominantBase = kNoValue;

  TextureLay();
  ~TextureLay();
  TextureLay(const TextureLay&) = delete;
  TextureLay& operator=(const TextureLay&) = delete;
  // The slot of a plot index (0..3 main slots 0..3, 4 the 0-degree slot, 5 the 90-degree slot),
  // null for any other.
  LaySlot* plotSlot(int index);
  const LaySlot* plotSlot(int index) const;
  // Every slot's values, lists, flags and projections cleared; included angles and Radon rms no
  // value.
  void reset();
};

// r for r < 90, else r - 180; no value stays no value.
double fold_angle(double raw);
// Moves the first direction within tol of 0 degrees (k 0) or of +-90 degrees (k 1) out of the
// main slots into the extra slot when it is one of the first four, drops later qualifying ones.
// 0, or 650 for k other than 0 and 1.
int lay_extract_090(TextureLay& lay, int k, double tol);
// Folds the raw angles into texture angles and closes the gaps the extraction left: later
// directions move up; the count becomes the number kept.
void lay_close_direction_gaps(TextureLay& lay);
// Ends the direction list at the first direction whose value in the curve (at its raw angle's
// whole degree) is below threshold x the curve's largest value; a threshold of no value or 0 cuts
// nothing.
void lay_amplitude_cut(TextureLay& lay, const flt_pnt2_ary& curve, double threshold);
// The points g .. n - g - 1 of the projection, g = percent / 100 x n + 0.5 truncated; answers g,
// or -1 when the trimmed profile cannot be sized.
int lay_trim(const slice& projection, double percent, slice* trimmed);
// The cutoff of a projection of rms r: with a dominant multiple d > 0 every direction uses
// d x the base, which the first main slot (index 0) sets to -r; otherwise -r x the height
// multiple (0 when it has no value).
double lay_cutoff(TextureLay& lay, int index, double rms, double dominant, double height);
// The dips of the trimmed projection (offset g into the untrimmed one) strictly below the
// cutoff.
std::vector<textureLine> lay_find_lines(const slice& trimmed, int g, double cutoff);
// Two lists in start order, i's line kept where the two overlap.
std::vector<textureLine> lay_merge_lines(const std::vector<textureLine>& a, const std::vector<textureLine>& b);
// Merges the lists of directions whose texture angles lie within tol of an earlier one (no wrap
// at +-90); answers whether any merge happened. Nothing changes for tol no value or 0.
bool lay_merge_angles(TextureLay& lay, double tol);
// After a merge: later directions with a texture angle move up into the emptied slots with their
// projections, lists, rms and flags. 0 or an allocation error.
int lay_close_radon_gaps(TextureLay& lay);
// Main slots 0..3 ordered by line count, largest first (no count as 0), each moving with its
// angles, width, bin and wavelength; projections, flags and rms stay.
void lay_sort_by_line_count(TextureLay& lay);
// The six included angles of the main slots 0..3; answers false when angle 1 or 2 is missing.
bool lay_included_angles(TextureLay& lay);

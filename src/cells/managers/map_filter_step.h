// The filter step of the map cells that carry the areal filter settings as their own cells (the
// test-surface map, the test/reference data set): moving-window average, median and two-sigma
// filters, FFT filters and Gaussian spline filters, with cut-offs from frequencies, wavelengths or
// the map's size, and the settings used recorded in the attribute cells.
#pragma once
#include <cstdint>

#include "core/records.h"

class NumPC;
class ParamCell;
namespace rt {
class Object;
}

// The filter's cells: selections (kind, type, window size, cut-off shape, window type and shape),
// the trim switch and the numbers. As attributes the same roles are the cells recorded into; kind
// and the spline numbers are not recorded. Any may be null.
struct MapFilterCells {
  ParamCell* kind = nullptr;
  ParamCell* type = nullptr;
  ParamCell* trim = nullptr;
  ParamCell* size = nullptr;
  ParamCell* cutoff = nullptr;
  ParamCell* windowType = nullptr;
  ParamCell* windowShape = nullptr;
  ParamCell* lowFreq = nullptr;
  ParamCell* lowWave = nullptr;
  ParamCell* highFreq = nullptr;
  ParamCell* highWave = nullptr;
  ParamCell* tension = nullptr;
  ParamCell* beaton = nullptr;
  ParamCell* fill = nullptr;
};

// Message numbers of the step.
enum : int32_t {
  MAP_FILTER_MSG_FFT_TYPE = 117,
  MAP_FILTER_MSG_WAVELENGTH = 633,
  MAP_FILTER_MSG_LATERAL_CALIBRATION = 679,
};

// What one filter step applied, for the attribute cells: each value below zero (a cut-off without a
// value) was not used.
struct MapFilterApplied {
  bool filtered = false;  // false: the filter was off or refused, and nothing is recorded
  int32_t type = -1, trim = -1, size = -1, cutoff = -1, windowType = -1, windowShape = -1;
  double lowFreq = -1, lowWave = -1, highFreq = -1, highWave = -1;
};

// A square moving filter of the map's own window, shared with the test/reference segmentation:
// mode 0 off, 2 high-pass, other low-pass; kind 0 average, 1 median, other two-sigma; edge_flag 0
// pads the map first.
[[nodiscard]] int seg_filter_area(datamat* m, int32_t filter_mode, int32_t size, int32_t kind, int32_t edge_flag);
// Filters m in place as the parameter cells say (res: metres per pixel) and says in *applied what
// it did. Answers 0 (also when the filter is off), a message number, or -1 with the message's text
// in message (a buffer of at least 512 bytes; a band filter of a moving-window type, whose message
// number stands for another text, answers that way, and so does an FFT filter that explained its
// refusal).
int32_t map_filter_step(const MapFilterCells& params, double res, datamat* m, char* message, MapFilterApplied* applied);
// The two cut-offs, in cycles per pixel, of an FFT or spline filter of the given kind (1 low pass, 2
// high pass, 3 band pass, 4 band reject) and type (3 to 8) on a map whose smaller side is `side`
// pixels, at r metres per pixel: the automatic types 3, 7 and 8 take 10 and 30 cycles a side, the
// others the frequency (1/m) times r or, without one, r over the wavelength (m). A wavelength of 0
// has no reciprocal and counts as none, as the cells' own coupling clears it. A cut-off the kind
// does not use stays none. Answers 0, 633 for a needed cut-off with neither value, or the message
// of a map without points.
int32_t filter_cutoffs(int32_t kind, int32_t type, int side, double r, double lowFreq, double lowWave, double highFreq,
                       double highWave, double* low, double* high);
// Writes what a step applied into the attribute cells.
void map_filter_record(const MapFilterApplied& applied, const MapFilterCells& attribs);

// A selection's key, a number or an on/off state written into an attribute cell of that kind.
void set_attribute(ParamCell* cell, double v);

// Keeps each cut-off's frequency and wavelength reciprocal when the sender is one of them: a
// positive value gives the other its reciprocal, no value gives it none, and zero or less clears
// both. Answers whether the sender was one of the four. Setting the partner notifies its
// dependents; the caller keeps that from coming back (a cell ignores the value it holds).
bool couple_cutoffs(rt::Object* sender, NumPC* lowFreq, NumPC* lowWave, NumPC* highFreq, NumPC* highWave);

// The description of a stage-control pattern and the position arrays built from it: a
// rectangular grid (with optional secondary row and column groups), concentric circles crossed by
// radials, or a free list of positions; the map that marks each grid point included and/or an
// alignment point; defaults, counts and the check of a description; and the set-up that turns the
// description into stage coordinates (run order, grid offsets, rotation about the origin, the
// origin added), so that every record of the arrays holds a position the stage can be sent to.
//
// Grid points are packed with the column (radial) in the high 16 bits and the row (circle) in the
// low 16 bits, both from 0. Free position i lies at column i mod 10, row i div 10.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "instrument/motion/stage_coords.h"

enum : int8_t { SC_PAT_NONE = 0, SC_PAT_RECT = 1, SC_PAT_CIRC = 2, SC_PAT_FREE_RECT = 3, SC_PAT_FREE_CIRC = 4 };
enum : int8_t { SC_PAT_UPPER_LEFT = 0, SC_PAT_LOWER_LEFT = 1, SC_PAT_UPPER_RIGHT = 2, SC_PAT_LOWER_RIGHT = 3 };
enum : int8_t { SC_PAT_ROWS_RAST = 0, SC_PAT_COLS_RAST = 1, SC_PAT_ROWS_SERP = 2, SC_PAT_COLS_SERP = 3 };
enum : int8_t { SC_PAT_CIRCULAR = 0, SC_PAT_RADIAL = 1 };
constexpr int8_t SC_PAT_RECT_ORIGIN_LOC_MIN = 0;
constexpr int8_t SC_PAT_RECT_ORIGIN_LOC_MAX = 3;
constexpr uint32_t kScPatCountNotSet = 0x7FFFFFFF;
constexpr uint32_t kScPatMaxPositions = 998001;  // 999 x 999
constexpr uint32_t kScPatFreeCols = 10;

inline bool sc_is_free_type(int type) { return type == SC_PAT_FREE_RECT || type == SC_PAT_FREE_CIRC; }
inline uint32_t sc_grid_pt(uint32_t col, uint32_t row) { return (col << 16) | (row & 0xFFFF); }
inline uint32_t sc_grid_col(uint32_t pt) { return pt >> 16; }
inline uint32_t sc_grid_row(uint32_t pt) { return pt & 0xFFFF; }

// One free position: its coordinates (in its own coordinate system and units), map value and
// title.
struct ScFreePos {
  StageCoords coords;
  int32_t linUnit = 0, angUnit = 0;
  char mapVal = '1';
  std::string title;
};

// The stage the pattern is laid out for.
struct ScPatStage {
  uint8_t coordSys = SC_CARTESIAN;
  int32_t linUnit = 14;  // inches
  int32_t angUnit = 33;  // degrees
};

struct ScPatternDesc {
  int8_t type = SC_PAT_NONE;
  uint32_t numRowsOrCircles = 0, numColsOrRadials = 0;
  float rowSpcOrRad1 = kScNotSet, colSpcOrRad2 = kScNotSet;
  uint32_t secNumRows = kScPatCountNotSet, secNumCols = kScPatCountNotSet;
  float secRowSpc = kScNotSet, secColSpc = kScNotSet;
  int8_t rectOriginLoc = SC_PAT_UPPER_LEFT;
  float rotation = 0;  // in angUnit, counter-clockwise
  int8_t order = 0;
  int8_t operation = 0, prompt = 0, failureAction = 0;
  float pauseBefore = 0, pauseAfter = 0;
  uint8_t patCoordSys = 0;
  int32_t linUnit = 0, angUnit = 0;
  std::vector<std::string> map;  // one string per map row, one digit (or blank) per cell
  uint32_t mapRows = 0, mapCols = 0;
  std::vector<ScFreePos> positions;  // free kinds only
};

// The names of the values, as the editor and the files show them.
const char* sc_pat_type_str(int type);
const char* sc_pat_origin_loc_str(int loc);
const char* sc_pat_order_str(int type, int order);
const char* sc_pat_operation_str(int op);
const char* sc_pat_prompt_str(int prompt);
const char* sc_pat_failure_action_str(int action);

// Number of grid points: rows x columns, or the free positions.
uint32_t sc_pat_num_positions(const ScPatternDesc& d);
// The grid size; a new size rebuilds the map with every point included (false when unchanged).
bool sc_pat_set_size(ScPatternDesc& d, uint32_t rows, uint32_t cols);
// Every grid point included, alignment bits kept; a free pattern's map mirrors its positions.
void sc_pat_reset_map_values(ScPatternDesc& d);
uint32_t sc_pat_num_included(const ScPatternDesc& d);
uint32_t sc_pat_num_align(const ScPatternDesc& d);
// A new pattern's description for a stage of the given units (10 mm spacings, a 4 x 4 map, ...).
// hasInstrument chooses Measure as the operation.
void sc_pat_set_defaults(ScPatternDesc& d, int32_t linUnit, int32_t angUnit, bool hasInstrument);
// The first failing check as the user's text, empty when the description is sound.
std::string sc_pat_validate_description(const ScPatternDesc& d);

// Frame conversions of a rectangular pattern between its origin-corner frame and the map's.
uint32_t sc_pat_rect_pt_to_map_pt(const ScPatternDesc& d, uint32_t pt);
inline uint32_t sc_pat_map_pt_to_rect_pt(const ScPatternDesc& d, uint32_t pt) { return sc_pat_rect_pt_to_map_pt(d, pt); }
uint32_t sc_pat_pos_pt_to_map_pt(const ScPatternDesc& d, uint32_t pt);

// The three arrays of a pattern.
struct ScPatArrays {
  PosAry* full = nullptr;
  PosAry* incl = nullptr;
  PosAry* align = nullptr;
  ScPatArrays() = default;
  ScPatArrays(const ScPatArrays&) = delete;
  ScPatArrays& operator=(const ScPatArrays&) = delete;
  ~ScPatArrays();
};

// Offsets of grid points from the origin, in the stage's units.
void sc_pat_rect_coords(const ScPatternDesc& d, const ScPatStage& st, uint32_t pt, float* out);
// Circular or free grid point; false for a point outside the pattern.
bool sc_pat_grid_pt_coords(const ScPatternDesc& d, const ScPatStage& st, uint32_t pt, float* out);
// Fills the arrays in run order, grid offsets only; answers the user's text or "".
std::string sc_pat_set_coords(const ScPatternDesc& d, const ScPatStage& st, ScPatArrays& a);
// Turns every record counter-clockwise by the rotation (Cartesian), or adds it to T (polar).
void sc_pat_rotate_coords(const ScPatternDesc& d, const ScPatStage& st, ScPatArrays& a);
// Adds an origin given in the stage's units and coordinate system to every record.
void sc_pat_add_offset(const float* origin, ScPatArrays& a);
// setCoords, rotation, conversion to the stage's coordinate system, origin: stage coordinates.
std::string sc_pat_build(const ScPatternDesc& d, const ScPatStage& st, const float* originInStageUnits, ScPatArrays& a);

// Writes a map as a position file: a cell is included when its digit has the included bit.
int sc_pat_write_position_map(const std::vector<std::string>& map, const std::string& path);

// The pattern's client while the automatic retry works: it hears each status the retry gives a
// position (by its map point) and is told when its position map and status map are to be drawn
// again. Either may be empty.
struct ScPatRetryClient {
  std::function<void(uint32_t mapPt, char status)> setStatus;
  std::function<void()> writeMaps;
};

// Automatic retry: passes (at least one) over the positions whose status the mode selects (1 "?",
// 2 the out-of-limits character, 3 "F", 4 any of them), each pass running only those with the
// other cells excluded. statuses holds one character per map cell, row by row, as the run
// recorded them; run builds and runs the pattern and updates statuses, answering its text. The
// map is back as it was afterwards, whatever ended the retry. Each pass marks the positions it
// runs again "I" with the client, has the client draw both maps (only those positions included),
// and keeps the map as it was (included or not) in the position file at mapPath. At the end the
// client hears every status the retries changed and draws both maps again.
template <class Run>
std::string sc_pat_auto_retry(ScPatternDesc& d, std::string& statuses, int mode, int passes, char outOfLimits,
                              const std::string& mapPath, Run&& run, const ScPatRetryClient& client = {}) {
  if (mode == 0) return "";
  const std::vector<std::string> saved = d.map;
  const std::string savedStatuses = statuses;
  const auto tell = [&](uint32_t j, char s) {
    const uint32_t cols = sc_is_free_type(d.type) ? kScPatFreeCols : d.numColsOrRadials;
    if (client.setStatus && cols) client.setStatus(sc_grid_pt(j % cols, j / cols), s);
  };
  const auto draw = [&] {
    if (client.writeMaps) client.writeMaps();
  };
  const auto selected = [&](char s) {
    switch (mode) {
      case 1: return s == '?';
      case 2: return s == outOfLimits;
      case 3: return s == 'F';
      case 4: return s == 'F' || s == '?' || s == outOfLimits;
      default: return false;
    }
  };
  const uint32_t n = sc_pat_num_positions(d);
  std::string text;
  for (int pass = 1;; ++pass) {
    bool retry = false;
    uint32_t j = 0;
    for (std::string& row : d.map) {
      for (char& cell : row) {
        if (j >= n || j >= statuses.size()) break;
        cell = '0';
        if (selected(statuses[j])) {
          statuses[j] = 'I';
          tell(j, 'I');
          cell = '1';
          retry = true;
        }
        ++j;
      }
    }
    draw();
    sc_pat_write_position_map(saved, mapPath);
    if (retry) text = run(d, statuses);
    if (!retry || !text.empty() || pass >= passes) break;
  }
  d.map = saved;
  for (uint32_t j = 0; j < n && j < statuses.size() && j < savedStatuses.size(); ++j)
    if (statuses[j] != savedStatuses[j]) tell(j, statuses[j]);
  draw();
  return text;
}

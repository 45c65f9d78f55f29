/*
 * Turns a pattern description into lists of stage positions, and keeps the description's map,
 * defaults and checks. Each map cell holds a digit whose bit 0 marks an included position and bit
 * 1 an alignment position, so '3' is both and a blank is neither. sc_pat_build drives the
 * sequence: it lays the positions out in travel order into the full, included and alignment
 * arrays, rotates them, converts them to the stage's coordinate system and finally adds the
 * origin. Steps that can fail answer with a text, where an empty one means success.
 */
#include "instrument/motion/pattern_layout.h"

#include <cmath>

#include "core/errors.h"
#include "units/unit_functions.h"

namespace {

constexpr double kDegPerRad = 57.2957795131;

// The table length is deduced from the array, so a code outside it gives "" instead of reading
// past the end.
template <size_t N>
const char* name_of(const char* const (&names)[N], int i) {
  return i >= 0 && size_t(i) < N ? names[i] : "";
}

// A length of the pattern in the stage's unit; the pattern holds its own.
double to_stage_len(const ScPatternDesc& d, const ScPatStage& st, double v) {
  // Unit 0 means the pattern declares none, so its numbers are taken as already in the stage's
  // unit. A conversion that fails also leaves the number unchanged.
  if (d.linUnit == 0 || d.linUnit == st.linUnit) return v;
  const double c = convert_length_units(v, d.linUnit, st.linUnit);
  return c == kNoValue ? v : c;
}

double to_degrees(const ScPatternDesc& d, double v) {
  if (d.angUnit == 0 || d.angUnit == kMcUnitDegrees) return v;
  const double c = convert_angle_units(v, d.angUnit, kMcUnitDegrees);
  return c == kNoValue ? v : c;
}

// A cell outside the map, or one without a digit, reads as 0: neither included nor for alignment.
// The column is checked against its own row's length, so rows of unequal length are fine.
int cell_value(const ScPatternDesc& d, uint32_t col, uint32_t row) {
  if (row >= d.map.size() || col >= d.map[row].size()) return 0;
  const char ch = d.map[row][col];
  return ch >= '0' && ch <= '9' ? ch - '0' : 0;
}

const char kOutOfMemory[] = " Out of memory. ";

}  // namespace

// The code itself is the index, here and in the tables below, so entries have to stay in the order
// of the codes.
const char* sc_pat_type_str(int type) {
  static const char* const n[] = {"None", "Rect", "Circ", "Free Rect", "Free Circ"};
  return name_of(n, type);
}
const char* sc_pat_origin_loc_str(int loc) {
  static const char* const n[] = {"Upper Left", "Lower Left", "Upper Right", "Lower Right"};
  return name_of(n, loc);
}
// The same order code means different things by type: 0 is "Rows (Rast)" for a rectangular pattern
// but "Circular" for a circular one. Free patterns have no order name and give "".
const char* sc_pat_order_str(int type, int order) {
  static const char* const rect[] = {"Rows (Rast)", "Cols (Rast)", "Rows (Serp)", "Cols (Serp)"};
  static const char* const circ[] = {"Circular", "Radial"};
  return type == SC_PAT_RECT ? name_of(rect, order) : type == SC_PAT_CIRC ? name_of(circ, order) : "";
}
const char* sc_pat_operation_str(int op) {
  static const char* const n[] = {"None", "Measure", "Run Script"};
  return name_of(n, op);
}
const char* sc_pat_prompt_str(int prompt) {
  static const char* const n[] = {"None", "Before", "After", "Before&After"};
  return name_of(n, prompt);
}
const char* sc_pat_failure_action_str(int action) {
  static const char* const n[] = {"Prompt", "Retry", "Continue"};
  return name_of(n, action);
}

// A free pattern counts its position list; its rows and columns merely give the size of the map.
uint32_t sc_pat_num_positions(const ScPatternDesc& d) {
  if (sc_is_free_type(d.type)) return uint32_t(d.positions.size());
  return d.numRowsOrCircles * d.numColsOrRadials;
}

// Walks the map row after row, and cells beyond the number of positions become blank. Free
// patterns take each digit from the position's own mapVal.
void sc_pat_reset_map_values(ScPatternDesc& d) {
  const uint32_t n = sc_pat_num_positions(d);
  uint32_t k = 0;
  for (std::string& row : d.map) {
    for (char& cell : row) {
      if (k >= n) {
        cell = ' ';
      } else if (sc_is_free_type(d.type)) {
        cell = d.positions[k].mapVal;
      } else {
        // Setting bit 0 includes the position while an alignment bit survives: a blank becomes '1'
        // and '2' becomes '3'.
        const int v = cell >= '0' && cell <= '9' ? cell - '0' : 0;
        cell = char('0' + (v | 1));
      }
      ++k;
    }
  }
}

// An unchanged size answers false and leaves the map alone, so cells already edited are kept. Any
// other size discards the old map and marks it afresh.
bool sc_pat_set_size(ScPatternDesc& d, uint32_t rows, uint32_t cols) {
  if (rows == d.numRowsOrCircles && cols == d.numColsOrRadials) return false;
  d.numRowsOrCircles = rows;
  d.numColsOrRadials = cols;
  d.map.assign(rows, std::string(cols, ' '));
  d.mapRows = rows;
  d.mapCols = cols;
  sc_pat_reset_map_values(d);
  return true;
}

namespace {

// Calls f with the digit of each cell that belongs to a position. The counter has to advance on
// blank cells too, because it is the position's index and not a count of digits.
template <class F>
void walk_cells(const ScPatternDesc& d, F&& f) {
  const uint32_t n = sc_pat_num_positions(d);
  uint32_t k = 0;
  for (const std::string& row : d.map)
    for (const char cell : row)
      if (k++ < n && cell >= '0' && cell <= '9') f(cell - '0');
}

}  // namespace

uint32_t sc_pat_num_included(const ScPatternDesc& d) {
  uint32_t c = 0;
  walk_cells(d, [&](int v) { c += uint32_t(v & 1); });
  return c;
}

uint32_t sc_pat_num_align(const ScPatternDesc& d) {
  uint32_t c = 0;
  walk_cells(d, [&](int v) { c += (v & 2) ? 1u : 0u; });
  return c;
}

// The type must be set beforehand, as spacing, order and coordinate system follow from it. Units
// already present are kept; linUnit and angUnit fill in just those that are 0.
void sc_pat_set_defaults(ScPatternDesc& d, int32_t linUnit, int32_t angUnit, bool hasInstrument) {
  if (d.linUnit == 0) d.linUnit = linUnit;
  if (d.angUnit == 0) d.angUnit = angUnit;
  double mmPerUnit = convert_length_units(1.0, d.linUnit, kMcUnitMillimetres);
  // The lengths below are chosen in millimetres and divided by this factor, so with 25.4 mm per
  // unit the 10 mm spacing becomes about 0.394. The fallback also prevents a division by zero.
  if (mmPerUnit == kNoValue || mmPerUnit == 0) mmPerUnit = 25.4;
  d.positions.clear();
  // Zeroing the size makes sc_pat_set_size below see a change and rebuild the map, even when the
  // pattern already had the default size. Positions are cleared first, so a free pattern starts
  // with a blank map.
  d.numRowsOrCircles = d.numColsOrRadials = 0;
  d.rotation = 0;
  if (d.type == SC_PAT_RECT) {
    d.order = SC_PAT_ROWS_RAST;
    d.rowSpcOrRad1 = d.colSpcOrRad2 = float(10 / mmPerUnit);
  } else if (d.type == SC_PAT_CIRC) {
    d.order = SC_PAT_RADIAL;
    d.rowSpcOrRad1 = float(10 / mmPerUnit);
    d.colSpcOrRad2 = float(20 / mmPerUnit);
  } else {
    d.order = 0;
    d.rowSpcOrRad1 = d.colSpcOrRad2 = kScNotSet;
  }
  d.secNumRows = d.secNumCols = kScPatCountNotSet;
  d.secRowSpc = d.secColSpc = kScNotSet;
  d.patCoordSys = d.type == SC_PAT_RECT || d.type == SC_PAT_FREE_RECT ? SC_CARTESIAN : SC_POLAR;
  d.operation = hasInstrument ? 1 : 0;
  d.prompt = 0;
  d.pauseBefore = d.pauseAfter = 0;
  d.failureAction = 0;
  if (sc_is_free_type(d.type)) {
    sc_pat_set_size(d, 1, kScPatFreeCols);
  } else {
    sc_pat_set_size(d, 4, 4);
  }
}

// Answers the first rule broken, or "" when none is.
std::string sc_pat_validate_description(const ScPatternDesc& d) {
  // Both 0 and kScPatCountNotSet count as not given. The main counts must be given; the secondary
  // counts of a rectangular pattern may be left out, but once given they need a spacing and a
  // value from 2 up to the main count.
  const auto set_count = [](uint32_t n) { return n != 0 && n != kScPatCountNotSet; };
  if (d.type < 1 || d.type > 3) return " Invalid pattern type ";
  if (d.operation < 0 || d.operation > 2) return " Invalid pattern operation ";
  if (d.prompt < 0 || d.prompt > 3) return " Invalid pattern prompt ";
  if (d.failureAction < 0 || d.failureAction > 2) return " Invalid pattern failure action ";
  if (!set_count(d.numRowsOrCircles)) return " Invalid pattern rows or circles ";
  if (!set_count(d.numColsOrRadials)) return " Invalid pattern cols or radials ";
  if (d.type == SC_PAT_RECT) {
    if (d.order < 0 || d.order > 3) return " Invalid pattern order ";
    if (set_count(d.secNumRows)) {
      if (d.secNumRows == 1 || d.secNumRows > d.numRowsOrCircles) return " Invalid pattern secondary rows or circles ";
      if (!sc_is_set(d.secRowSpc)) return " Invalid pattern secondary rows space ";
    }
    if (set_count(d.secNumCols)) {
      if (d.secNumCols == 1 || d.secNumCols > d.numColsOrRadials) return " Invalid pattern secondary cols or radials ";
      if (!sc_is_set(d.secColSpc)) return " Invalid pattern secondary col space ";
    }
  } else if (d.type == SC_PAT_CIRC) {
    if (d.order < 0 || d.order > 1) return " Invalid pattern order ";
    // Here the secondary counts have to hold kScPatCountNotSet itself; 0 is refused.
    if (d.secNumRows != kScPatCountNotSet) return " Invalid pattern number of rows ";
    if (d.secNumCols != kScPatCountNotSet) return " Invalid pattern secondary number of rows ";
  }
  if (d.pauseBefore < 0 || d.pauseAfter < 0) return " Invalid pattern pause ";
  return "";
}

// Pattern points count from the origin corner, while the map counts from the upper left. With 4
// rows and a lower-left origin, pattern row 0 is map row 3. The point must lie inside the grid, or
// the unsigned subtraction wraps.
uint32_t sc_pat_rect_pt_to_map_pt(const ScPatternDesc& d, uint32_t pt) {
  uint32_t c = sc_grid_col(pt), r = sc_grid_row(pt);
  if (d.rectOriginLoc == SC_PAT_LOWER_LEFT || d.rectOriginLoc == SC_PAT_LOWER_RIGHT) r = d.numRowsOrCircles - 1 - r;
  if (d.rectOriginLoc == SC_PAT_UPPER_RIGHT || d.rectOriginLoc == SC_PAT_LOWER_RIGHT) c = d.numColsOrRadials - 1 - c;
  return sc_grid_pt(c, r);
}

uint32_t sc_pat_pos_pt_to_map_pt(const ScPatternDesc& d, uint32_t pt) {
  return d.type == SC_PAT_RECT ? sc_pat_rect_pt_to_map_pt(d, pt) : pt;
}

// The arrays belong to this object, so a pointer taken from full, incl or align must not outlive
// it.
ScPatArrays::~ScPatArrays() {
  sc_free_pos_ary(&full);
  sc_free_pos_ary(&incl);
  sc_free_pos_ary(&align);
}

// The origin corner sets the direction of travel: from the upper left, columns run towards
// negative X and rows towards positive Y.
void sc_pat_rect_coords(const ScPatternDesc& d, const ScPatStage& st, uint32_t pt, float* out) {
  sc_clear_coords(out);
  const double c = sc_grid_col(pt), r = sc_grid_row(pt);
  const int loc = d.rectOriginLoc;
  const double xs = loc == SC_PAT_UPPER_RIGHT || loc == SC_PAT_LOWER_RIGHT ? 1 : -1;
  const double ys = loc == SC_PAT_UPPER_LEFT || loc == SC_PAT_UPPER_RIGHT ? 1 : -1;
  // An unset group count reads as -1 as a 16-bit number and adds nothing.
  const int g = int16_t(d.secNumCols), h = int16_t(d.secNumRows);
  double x = xs * c * d.colSpcOrRad2;
  // The integer division counts the group boundaries already crossed, and each one swaps a normal
  // gap for the secondary one. With spacing 10, groups of 4 and secondary spacing 15, column 3
  // lies at 30 and column 4 at 40 + 5 = 45.
  if (g > 1) x += xs * double(int(c) / g) * (double(d.secColSpc) - d.colSpcOrRad2);
  double y = ys * r * d.rowSpcOrRad1;
  if (h > 1) y += ys * double(int(r) / h) * (double(d.secRowSpc) - d.rowSpcOrRad1);
  out[SC_X] = float(to_stage_len(d, st, x));
  out[SC_Y] = float(to_stage_len(d, st, y));
}

// Handles circular and free patterns, answering false for a point outside them. Rectangular
// patterns also get false, since their points come from sc_pat_rect_coords.
bool sc_pat_grid_pt_coords(const ScPatternDesc& d, const ScPatStage& st, uint32_t pt, float* out) {
  sc_clear_coords(out);
  const uint32_t x = sc_grid_col(pt), y = sc_grid_row(pt);
  if (d.type == SC_PAT_CIRC) {
    if (y >= d.numRowsOrCircles || x >= d.numColsOrRadials) return false;
    double radius = d.rowSpcOrRad1;
    // Radii are spread evenly from the first to the last circle: with 10, 20 and 4 circles, circle
    // 2 has 10 + 10 / 3 * 2, about 16.67. The test for more than one circle keeps the divisor
    // above zero.
    if (y > 0 && d.numRowsOrCircles > 1)
      radius += (double(d.colSpcOrRad2) - d.rowSpcOrRad1) / double(d.numRowsOrCircles - 1) * y;
    const double angle = x >= 1 && d.numColsOrRadials >= 2 ? 360.0 / d.numColsOrRadials * x : 0.0;
    out[SC_X] = float(-to_stage_len(d, st, radius));
    out[SC_T] = float(angle);
    return true;
  }
  if (sc_is_free_type(d.type)) {
    // Free positions fill the map row by row, kScPatFreeCols to a row; set_free_coords splits the
    // index the same way.
    const size_t i = x + size_t(kScPatFreeCols) * y;
    if (i >= d.positions.size()) return false;
    const ScFreePos& p = d.positions[i];
    for (int s = 0; s < kScSlots; ++s) {
      const float v = p.coords[s];
      if (!sc_is_set(v)) continue;
      const bool lin = s <= SC_Z || s >= SC_A;
      double c = v;
      if (lin && p.linUnit && p.linUnit != st.linUnit) c = convert_length_units(v, p.linUnit, st.linUnit);
      if (!lin && p.angUnit && p.angUnit != st.angUnit) c = convert_angle_units(v, p.angUnit, st.angUnit);
      // Unlike to_stage_len, a failed conversion leaves the slot unset instead of passing on a
      // number in the wrong unit.
      out[s] = c == kNoValue ? kScNotSet : float(c);
    }
    return true;
  }
  return false;
}

namespace {

// Never grows the array: sc_pat_set_coords must have sized it for the whole pattern, and a full
// one gives ERR_NO_MEM.
int append(PosAry* a, const PosAryRec& r) {
  if (a->nPoints >= a->nAlloced) return ERR_NO_MEM;
  PosAryRec& dst = a->recs[a->nPoints++];
  sc_copy_coords(r.coords, dst.coords);
  dst.row = r.row;
  dst.col = r.col;
  dst.id = r.id;
  dst.included = r.included;
  dst.lineStart = r.lineStart;
  dst.status = 0;
  return 0;
}

bool set_next_pos(const ScPatternDesc& d, const ScPatStage& st, ScPatArrays& a, uint32_t pt, bool lineStart) {
  PosAryRec r{};
  if (d.type == SC_PAT_RECT) {
    sc_pat_rect_coords(d, st, pt, r.coords);
  } else if (!sc_pat_grid_pt_coords(d, st, pt, r.coords)) {
    return false;
  }
  // The coordinates use the point as counted from the origin corner, but its flags have to be
  // looked up at the mirrored map cell.
  const uint32_t mp = d.type == SC_PAT_RECT ? sc_pat_rect_pt_to_map_pt(d, pt) : pt;
  const int v = cell_value(d, sc_grid_col(mp), sc_grid_row(mp));
  r.col = int32_t(sc_grid_col(pt)) + 1;
  r.row = int32_t(sc_grid_row(pt)) + 1;
  r.included = (v & 1) ? 1 : 0;
  // Taken before the append, so ids run from 1 in travel order. The copies in incl and align keep
  // this id, which ties them to their record in full.
  r.id = int32_t(a.full->nPoints) + 1;
  r.lineStart = lineStart ? 1 : 0;
  if (append(a.full, r)) return false;
  if ((v & 1) && append(a.incl, r)) return false;
  if ((v & 2) && append(a.align, r)) return false;
  return true;
}

bool set_rect_coords(const ScPatternDesc& d, const ScPatStage& st, ScPatArrays& a) {
  const uint32_t rows = d.numRowsOrCircles, cols = d.numColsOrRadials;
  const bool byCols = d.order == SC_PAT_COLS_RAST || d.order == SC_PAT_COLS_SERP;
  const bool serp = d.order == SC_PAT_ROWS_SERP || d.order == SC_PAT_COLS_SERP;
  const uint32_t lines = byCols ? cols : rows, along = byCols ? rows : cols;
  for (uint32_t l = 0; l < lines; ++l) {
    for (uint32_t k = 0; k < along; ++k) {
      const uint32_t j = serp && (l & 1) ? along - 1 - k : k;
      const uint32_t pt = byCols ? sc_grid_pt(l, j) : sc_grid_pt(j, l);
      if (!set_next_pos(d, st, a, pt, k == 0)) return false;
    }
  }
  return true;
}

// Circular order finishes one circle before the next; otherwise each radial is walked through its
// circles. Either way the radial is the point's column and the circle its row.
bool set_circ_coords(const ScPatternDesc& d, const ScPatStage& st, ScPatArrays& a) {
  const uint32_t circles = d.numRowsOrCircles, radials = d.numColsOrRadials;
  if (d.order == SC_PAT_CIRCULAR) {
    for (uint32_t c = 0; c < circles; ++c)
      for (uint32_t r = 0; r < radials; ++r)
        if (!set_next_pos(d, st, a, sc_grid_pt(r, c), false)) return false;
  } else {
    for (uint32_t r = 0; r < radials; ++r)
      for (uint32_t c = 0; c < circles; ++c)
        if (!set_next_pos(d, st, a, sc_grid_pt(r, c), false)) return false;
  }
  return true;
}

bool set_free_coords(const ScPatternDesc& d, const ScPatStage& st, ScPatArrays& a) {
  for (uint32_t i = 0; i < d.positions.size(); ++i)
    if (!set_next_pos(d, st, a, sc_grid_pt(i % kScPatFreeCols, i / kScPatFreeCols), false)) return false;
  return true;
}

}  // namespace

// Arrays are allocated on first use and reused afterwards, so the same ScPatArrays can be passed
// again.
std::string sc_pat_set_coords(const ScPatternDesc& d, const ScPatStage& st, ScPatArrays& a) {
  if (d.type < 1 || d.type > 3) return " Invalid pattern type ";
  for (PosAry** p : {&a.full, &a.incl, &a.align})
    if (!*p && sc_new_pos_ary(p)) return kOutOfMemory;
  const uint32_t n = sc_pat_num_positions(d);
  for (PosAry* p : {a.full, a.incl, a.align}) {
    // Each array gets room for the whole pattern, since every position may be both included and
    // for alignment. Clearing then drops the points of an earlier call.
    if (n && sc_size_pos_ary(p, n)) return kOutOfMemory;
    sc_clear_pos_ary(p);
  }
  if (n == 0) return " There are no Positions in this pattern. ";
  const bool ok = d.type == SC_PAT_RECT   ? set_rect_coords(d, st, a)
                  : d.type == SC_PAT_CIRC ? set_circ_coords(d, st, a)
                                          : set_free_coords(d, st, a);
  if (!ok) return " Internal error ";
  // This is found after the layout, so the full array is already filled when the message comes
  // back.
  if (a.incl->nPoints == 0) return " There are no Positions included in this pattern. ";
  return "";
}

// Works in the pattern's own coordinate system, so it has to run before any conversion to the
// stage's. A positive angle turns X towards Y: at 90 degrees the point (10, 0) goes to about (0,
// 10).
void sc_pat_rotate_coords(const ScPatternDesc& d, const ScPatStage& st, ScPatArrays& a) {
  (void)st;
  const double deg = to_degrees(d, d.rotation);
  if (deg == 0) return;
  const double ang = -(deg / kDegPerRad), s = std::sin(ang), c = std::cos(ang);
  for (PosAry* p : {a.full, a.incl, a.align}) {
    for (uint32_t i = 0; p && i < p->nPoints; ++i) {
      float* v = p->recs[i].coords;
      if (d.patCoordSys == SC_POLAR) {
        if (sc_is_set(v[SC_T])) v[SC_T] = float(v[SC_T] + deg);
        continue;
      }
      // Both values are read before either is written, because the new Y needs the unrotated X.
      const double x = v[SC_X], y = v[SC_Y];
      v[SC_X] = float(x * c + y * s);
      v[SC_Y] = float(y * c - x * s);
    }
  }
}

// Shifts the three arrays alike, so a position keeps the same place in each of them.
void sc_pat_add_offset(const float* origin, ScPatArrays& a) {
  for (PosAry* p : {a.full, a.incl, a.align})
    for (uint32_t i = 0; p && i < p->nPoints; ++i) sc_add_coords(origin, p->recs[i].coords);
}

// The order matters: rotation turns the pattern about its own zero point, and the origin, given in
// the stage's units, is added last so that it is not rotated. After a failure the arrays may be
// partly built or converted.
std::string sc_pat_build(const ScPatternDesc& d, const ScPatStage& st, const float* originInStageUnits, ScPatArrays& a) {
  std::string m = sc_pat_set_coords(d, st, a);
  if (!m.empty()) return m;
  sc_pat_rotate_coords(d, st, a);
  // A pattern without a coordinate system of its own takes the stage's, and then nothing is
  // converted.
  const uint8_t patSys = d.patCoordSys ? d.patCoordSys : st.coordSys;
  if (patSys != st.coordSys) {
    for (PosAry* p : {a.full, a.incl, a.align}) {
      for (uint32_t i = 0; i < p->nPoints; ++i) {
        float* v = p->recs[i].coords;
        if (st.coordSys == SC_POLAR ? sc_cart_to_polar(v, v, 1) : sc_polar_to_cart(v, v)) return " Invalid coordinates ";
      }
    }
  }
  int any = 0;
  // A null origin, or one with no slot set, leaves the pattern where it is.
  if (originInStageUnits && sc_is_coords_set(originInStageUnits, &any) == 0 && any) sc_pat_add_offset(originInStageUnits, a);
  return "";
}

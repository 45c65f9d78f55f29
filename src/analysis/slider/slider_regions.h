// Slider region maps: the 16-bit code of every point of a slider's map, made of bits for its band
// of columns (outside, left rail, middle, right rail) and of rows (lopoff at the trailing edge,
// ABS, taper at the leading edge), with the named combinations the slider cells read.
#pragma once
#include <cstdint>

#include "core/records.h"

namespace slider_code {
// Column bands: outside left, left rail, left and right half of the middle, right rail, outside right.
constexpr int16_t kLeftOutside = 1, kLeftRail = 2, kLeftMiddle = 4, kRightMiddle = 8, kRightRail = 16,
                  kRightOutside = 32;
// Row bands, twist areas, and the boundary lines that count as no region.
constexpr int16_t kLopoffRows = 64, kAbsRows = 128, kTaperRows = 256, kTwistReference = 512, kTwistFourth = 1024;
constexpr int16_t kOutline = int16_t(0x8000);
constexpr int16_t kLeftLopoff = 66, kCenterLopoff = 72, kRightLopoff = 80;
constexpr int16_t kLeftAbs = 130, kCenterAbs = 136, kRightAbs = 144;
constexpr int16_t kLeftTaper = 258, kCrossBar = 260, kCenterTaper = 264, kRightTaper = 272, kCavity = 2048;

// The region code of row r, column c of a code map (both counted from its window's corner).
inline int16_t& code_at(shortmat* s, int32_t r, int32_t c) { return s->matrix[int64_t(r) * s->window.width + c]; }
}  // namespace slider_code

struct edgeBand;

// rows[k] for every column k of the map's window: the line through the first (side 0) or last
// (side 1) data row at the mean column of its points, tilted by -slope rows per column and moved
// max(offset, 0) rows into the data less one. ERR_ALL_BAD_DATA without data.
[[nodiscard]] int rw_edge_row_line(const datamat* m, int32_t* rows, int32_t offset, double slope, int side);

// "AAB 2": the cavity in the middle third (2048), the taper step in the last quarter (264), the
// lopoff band of the pole-tip cut rows (66 left, 80 right) and the ABS pads left and right of the
// hogout band (130, 144). The data's window is shrunk to its valid data first. omega: a lower
// height cut of the pads, 0x7FFFFFF8 for none. Without data in half of the middle window there is
// no cavity ("NO HOGOUT AREA FOUND" is written).
[[nodiscard]] int rw_aab2_regions(datamat* data, shortmat* regions, int32_t cut, int32_t hogout, int32_t omega,
                                  double* angle);

// Rail sliders, type 0 "Two Rails", 1 "Three Rails", 2 "TPC 1", 5 "TPC 2": the four rail edges
// tracked as straight lines across the rows along the slider's skew, the trailing-edge cut line
// `cut` rows into the data, the taper line by taper mode (0 none: one row past the data, 1 found
// on each rail, 2 `taper_rows` from the first data row) and the twist areas (mode 0 none, 1 boxes,
// 2 circles, 3 thirds; `inset` of the rail width), written as column and row band bits into the
// region map, which has the window. The data's window gets the work copy's cuts and outlines;
// skew = -(the mean slope of the outer data edges, columns per row). The cut thicknesses are 1, 3
// or 5 (ERR_INVALID_PARAM); the other errors are those of the edge search (ERR_RW_TOO_FEW_EDGES,
// ERR_RW_TOO_MANY_EDGES, ERR_RW_CANT_FIND_TPC_CUT, ERR_RW_CANT_FIND_TAPER), ERR_RW_INVALID_TAPER_LOC,
// and ERR_IMPROPER_WINDOW for a window outside the data or unlike the region map's.
[[nodiscard]] int rw_rail_slider_regions(datamat* data, shortmat* regions, const windowInfo* window, int type,
                                         int32_t cut, int taper_cut, int tpc_cut, int taper_mode, int32_t taper_rows,
                                         int twist_mode, double inset, int show, double* skew);
// The mean slope (columns per row) of the first and the last data column over the middle three
// fifths of the data rows in the window, each fitted with far samples dropped.
[[nodiscard]] int rw_slider_skew(const datamat* m, const windowInfo* window, double* slope);
// Edge strength |2 z[c+2] - 2 z[c-2]| + |z[c+1] - z[c-1]|, / 8, kept above the threshold; the two
// columns at each end without value. Both maps share the window.
[[nodiscard]] int rw_edge_strength_map(const datamat* data, datamat* edges, int32_t threshold);
// The strength the top (1 - fraction) of the edge map's values reach, from its histogram of at most
// 1000 bins; value unchanged when none does.
[[nodiscard]] int rw_edge_percentile(const datamat* edges, double fraction, int32_t* value);
// Edge marks (10) of the data's ends in each row: mode 1 every end of a run of data, mode 0 the
// outer ends and the nearest data on both sides of their middle column.
void rw_mark_data_boundaries(const datamat* data, datamat* edges, int mode);
// E[0..3] (one per row): the strongest edge of each of the four bands in each row along the skew,
// fitted by a straight line; M the middle of E[1] and E[2]. With a cut thickness the lines are cut
// from the data. ERR_RW_CANT_FIND_TPC_CUT for a band with fewer than two rows.
[[nodiscard]] int rw_track_rail_edges(datamat* data, const datamat* edges, const int32_t* shifts,
                                      const edgeBand* bands, int cut, int32_t* const E[4], int32_t* M);
// Row bands: 256 past the point's taper row (L left of M, R from it), 128 past T, 64 otherwise; the
// lines themselves become 0x8000.
void rw_mark_slider_rows(shortmat* regions, const int32_t* M, const int32_t* T, const int32_t* L, const int32_t* R);
// Column bands or'ed in (1 up to E0, 2 up to E1, 4 up to M, 8 up to E2, 16 up to E3, 32 beyond), the
// five lines with 0x8000.
void rw_mark_rail_bands(shortmat* regions, int32_t* const E[4], const int32_t* M);
// "TPC 2": the work copy clipped at its 1 % and 99 % heights when its range exceeds ten times its
// rms; clipped = it, within the band of its main height peak, with a plane removed.
[[nodiscard]] int rw_tpc2_height_band(datamat* work, datamat* clipped);

// Generic-rail sliders, types 6 "Two Rails (Generic)", 7 "Three Rails (Generic)", 9 and 10
// "(Bisect)", 11 "Three Rails (Split)", 15 "Three Rails (Defined)": the data's window is shrunk to
// its data; the work copy (the data in the window; with fit surface 1 less its robust plane) loses
// the cavity (hogout wider than 0, 2048), is aligned on the top (align 0) or bottom (1) edge of the
// rails or on their left edge (2), cut into the lopoff band (`cut` rows), the taper by mode (0
// none, 1 auto, 2 fixed, 3 step; `taper_loc` rows) and the rails: halves or thirds by position
// (Bisect), the rail width at each end (Defined) or whole connected regions mostly in them
// (Generic, Split). Twist mode 1 boxes, 2 circles, 3 thirds. The angle is the alignment's.
// ERR_INVALID_PARAM, ERR_RW_CANT_FIND_RAILS (Defined without a rail width),
// ERR_RW_INVALID_HOGOUT_WIDTH (beyond 90 % of the width), ERR_RW_INVALID_TAPER_LOC, and the errors
// of the searches.
[[nodiscard]] int rw_generic_rail_regions(datamat* data, shortmat* regions, const windowInfo* window, int32_t cut,
                                          int taper_cut, int type, int align, int taper_mode, int32_t taper_loc,
                                          int32_t hogout, int twist_mode, int show, bool three, double* angle,
                                          int32_t rail, int fit_surface);
// The two entry points the slider cell calls: types 6 and 9, and 7, 10, 11 and 15.
[[nodiscard]] int rw_two_rail_regions(datamat* data, shortmat* regions, const windowInfo* window, int32_t cut,
                                      int taper_cut, int type, int align, int taper_mode, int32_t taper_loc,
                                      int32_t hogout, int twist_mode, int show, double* angle, int fit_surface);
[[nodiscard]] int rw_three_rail_regions(datamat* data, shortmat* regions, const windowInfo* window, int32_t cut,
                                        int taper_cut, int type, int align, int taper_mode, int32_t taper_loc,
                                        int32_t hogout, int twist_mode, int show, double* angle, int32_t rail,
                                        int fit_surface);
// "Thirds" twist areas of the generic sliders: from each column's trailing cut T, a third of the
// "Left ABS" length across the skew is 512, the next third nothing, the third after it 1024, on
// the points with data; with show the four lines become outlines. ERR_ALL_BAD_DATA without 130.
[[nodiscard]] int rw_twist_thirds_generic(datamat* data, shortmat* regions, double angle, const int32_t* T, int show);

// AAB and proximity sliders, types 3 "AAB 1", 8 "Proximity", 12 "AAB 1 (Wide)", 13 "Proximity 3":
// the data's window is shrunk to its data; on the data less its robust plane, the cavity (the low
// part joined to the middle, 2048, for a hogout wider than 0), the taper by mode (0 none, 1 auto,
// 2 fixed, 3 step; `taper_loc` rows) in 258/264/272, the lopoff band (66/80, or the centre region
// 72 with a proximity length), the cross bar of the AAB types (260) and the ABS pads: the flat
// points of fixed column windows, whose slope (proximity filter 1, 3) or acceleration (0, 2) lies
// in the main band of its histogram (130, 144, and 136 in the middle for the proximity types).
// mode_g 2 also clips and trims the pads at the cavity level; omega is a lower height cut
// (0x7FFFFFF8 none). ERR_RW_INVALID_PROX_LEN, ERR_RW_INVALID_TAPER_LOC and the searches' errors; a
// pad window without a point in its band ends the map there with 0.
[[nodiscard]] int rw_aab_prox_regions(datamat* data, shortmat* regions, int32_t cut, int taper_cut, int taper_mode,
                                      int32_t taper_loc, int32_t prox_len, int type, int32_t hogout, double* angle,
                                      bool filter, int prox_filter, int mode_g, bool overlap, int trim_passes,
                                      double min_abs_area, int32_t omega);

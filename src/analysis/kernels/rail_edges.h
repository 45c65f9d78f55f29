// Lines along which a slider rail's data ends: per-column edge and wall rows, line fits of them
// with far rows rejected, bands invalidated along a found line, shifted row and column means and
// vertical gap filling. Rows and columns count from the map's (or the window's) first.
#pragma once
#include <cstdint>

#include "core/records.h"

// Each column of the map's data window gets round(r0 - slope (k - c0) + margin - 1) (mode 0, r0
// the first data row) or round(r0 - slope (k - c0) - margin + 1) (mode 1, the last), c0 the mean
// column of that row's valid points. ERR_ALL_BAD_DATA, ERR_INVALID_PARAM for a negative margin.
[[nodiscard]] int rw_edge_rows(const datamat* m, int32_t* rows, int32_t margin, double slope, int mode);
// The first row from the bottom (or top) with a valid value in columns first..end-1, and the mean
// column of those values. ERR_ALL_BAD_DATA.
[[nodiscard]] int rw_end_section_edge(const datamat* m, int32_t first, int32_t end, double* mean_col, int32_t* row,
                                      uint8_t from_bottom);
// Shrinks the map to its data, then fits the edge line through the columns' first valid rows near
// the line between the two end sections. ERR_ALL_BAD_DATA, ERR_NOT_ENOUGH_DATA.
[[nodiscard]] int rw_find_edge_line(datamat* m, int32_t* edge_rows, double end_fraction, double largest_distance,
                                    uint8_t from_bottom, double* slope);
// ERR_RW_INVALID_TAPER_LOC for a negative margin.
[[nodiscard]] int rw_trim_beyond_edge(datamat* m, double slope, int32_t* edge_rows, int32_t margin);
[[nodiscard]] int rw_reject_far_rows(int32_t* rows, int32_t* line, int32_t count, double limit, double* slope,
                                     uint8_t* done);
// Fills runs of at most gap + 1 invalid rows between valid rows of each column of the window.
// ERR_IMPROPER_WINDOW.
[[nodiscard]] int mt_fill_col_gaps(datamat* m, const windowInfo* window, int32_t gap);
void mt_col_min_rows(const datamat* m, int32_t* rows, double fraction, uint8_t part);
[[nodiscard]] int rw_find_taper_line(datamat* m, const windowInfo* window, double fraction, double* slope,
                                     int32_t* line, uint8_t part, int band_width, int filter_points);
[[nodiscard]] int rw_find_wall_row(datamat* m, const windowInfo* window, const int32_t* left, const int32_t* right,
                                   const int32_t* band_limits, int32_t* wall_rows, int band_width, int band_mode,
                                   int filter_points);
void rw_invalidate_band(datamat* m, const windowInfo* window, int mode, const int32_t* limits, const int32_t* line,
                        int band_width);
// ERR_ALL_BAD_DATA when no row has a count, ERR_NO_MEM.
[[nodiscard]] int mt_shifted_row_means(const datamat* m, const int32_t* col_shifts, double fraction,
                                       flt_pnt2_ary* profile);
[[nodiscard]] int mt_shifted_col_means(const datamat* m, const int32_t* row_shifts, double fraction,
                                       flt_pnt2_ary* profile, uint8_t mean);
// The column profile of an edge map along a skew: column c gathers the valid values at
// (r, c + row_shifts[r]), summed (mode 0) or averaged (mode 1); a column with fewer samples than
// round(fraction x the largest count), or none, gets the largest float. ERR_NO_MEM.
[[nodiscard]] int rw_skew_column_profile(const datamat* edges, const int32_t* row_shifts, double fraction,
                                         flt_pnt2_ary* profile, int mode);
// One pass of the edge fit of rw_reject_far_rows; ERR_RW_CANT_FIND_TAPER without two samples.
[[nodiscard]] int rw_fit_edge_points(int32_t* samples, int32_t* line, int32_t count, double limit, double* slope,
                                     uint8_t* converged);
// The leading-edge taper row of one rail (the columns strictly between left and right in each row)
// in the last third of its rows, written for every column and cut from the map with the cut
// thickness; the left rail (side 0) is cut up to the middle column of each row, the right (side 1)
// from it. ERR_ALL_BAD_DATA when no taper is found.
[[nodiscard]] int rw_find_taper_auto(datamat* m, const windowInfo* window, const int32_t* left, const int32_t* right,
                                     const int32_t* middle, int32_t* taper_rows, int cut, int side, int filter_points);

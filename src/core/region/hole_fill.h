// Filling holes in maps: single missing points from their neighbours, enclosed areas from a local
// surface fit, and the bad-point maps from which the areas are found. A hole point holds exactly the
// no-data value; the fills work in place on the map's own window, rows top to bottom, each row left
// to right.
#pragma once
#include <cstdint>

#include "core/records.h"

// out = good where m is valid, bad where not. Windows must be equal, else the line
// "mt_good_bad_segementation: windows not matched\n" and ERR_WINDOWS_MISMATCHED.
int mt_good_bad_segementation(const datamat* m, datamat* out, int32_t bad, int32_t good);
// The invalid points of m become the valid points (1) of out; the others are no data.
int mt_bad_point_map(const datamat* m, datamat* out);

// Single-point fills; each answers the number of points filled. The straight fills cannot chain
// (a filled point never serves as a neighbour in the same pass); the diagonal one can.
// Rows 1 .. H-2, columns 1 .. W-2: a hole between two valid horizontal neighbours becomes their
// mean (integer division truncating toward zero).
int32_t mt_fill_holes_rows(datamat* m);
// The same between the upper and lower neighbours.
int32_t mt_fill_holes_cols(datamat* m);
// As mt_fill_holes_rows over every row, and as mt_fill_holes_cols over every column.
int32_t mt_fill_holes_rows_all(datamat* m);
int32_t mt_fill_holes_cols_all(datamat* m);
// A hole whose upper-right and lower-left corners are valid while the other two corners are not
// takes the mean of those two, and symmetrically for the other diagonal.
int32_t mt_fill_holes_diag(datamat* m);
// mt_fill_holes_rows, then mt_fill_holes_cols; the sum of their counts.
int32_t mt_fill_single_holes(datamat* m);

// Fills single holes, then every enclosed hole region of at most `limit` points (-1: any size; 0:
// nothing at all) from a cylinder fit of the data around it (the mean of that data for a single
// point or when the fit fails). A region whose box is the whole window is never filled. Answers
// the allocation's or the region search's error; single regions that cannot be filled stay holes.
int mt_fill_data_holes(datamat* m, int32_t limit);
// The variant of the areal filter: single holes over every row and column, a one-pixel frame for
// the fits, and limit -2 for "any size, but not regions that touch the window's edge".
int mt_fill_data_holes2(datamat* m, int32_t limit);

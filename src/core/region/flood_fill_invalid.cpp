/*
 * Spreads from a checked seed through flood::fill, using the map itself as the visited record
 * while tracking the rows reached.
 */
#include "core/region/flood_fill_invalid.h"

#include "core/errors.h"
#include "core/records.h"
#include "core/numeric/flood_fill_span.h"

int u_flood_fill_invalid(int32_t** rows, int height, int width, int col, int row, int* top, int* bottom) {
  if (!rows || col < 0 || row < 0 || col >= width || row >= height || !dm_valid(rows[row][col]))
    return ERR_PARAM_OUT_OF_RANGE;
  int first = row, last = row;
  // Null outputs fall back to locals, so the marking lambda needs no null test.
  int* const t = top ? top : &first;
  int* const b = bottom ? bottom : &last;
  *t = *b = row;
  rows[row][col] = kNoData;
  return flood::fill(
      col, row, 0, 0, width - 1, height - 1, [rows](int x, int y) { return dm_valid(rows[y][x]); },
      [&](int x, int y) {
        // From here the point fails the dm_valid test above, so it cannot be taken twice.
        rows[y][x] = kNoData;
        *t = y < *t ? y : *t;
        *b = y > *b ? y : *b;
      });
}

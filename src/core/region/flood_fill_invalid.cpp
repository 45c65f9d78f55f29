#include "core/region/flood_fill_invalid.h"

#include "core/errors.h"
#include "core/records.h"
#include "core/numeric/flood_fill_span.h"

int u_flood_fill_invalid(int32_t** rows, int height, int width, int col, int row) {
  if (!rows || col < 0 || row < 0 || col >= width || row >= height || !dm_valid(rows[row][col]))
    return ERR_PARAM_OUT_OF_RANGE;
  rows[row][col] = kNoData;
  return flood::fill(
      col, row, 0, 0, width - 1, height - 1, [rows](int x, int y) { return dm_valid(rows[y][x]); },
      [rows](int x, int y) { rows[y][x] = kNoData; });
}

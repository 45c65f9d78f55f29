/*
 * Checks the arguments and the seed, then hands the two callbacks, wrapped in lambdas, to the
 * template fill.
 */
#include "core/numeric/flood_fill.h"

#include "core/errors.h"
#include "core/numeric/flood_fill_span.h"

int u_flood_fill(int seed_x, int seed_y, void* data, uint8_t** flags, void* c1, void* c2, u_flood_member_fn member,
                 u_flood_mark_fn mark, const windowInfo* b) {
  if (!member || !mark || !b) return ERR_INVALID_PARAM;
  // Both ends are inclusive, as fill expects: x = 5 and width 10 give 5 .. 14. An empty window
  // refuses every seed.
  const int x0 = b->x, y0 = b->y, x1 = b->x + b->width - 1, y1 = b->y + b->height - 1;
  if (seed_x < x0 || seed_x > x1 || seed_y < y0 || seed_y > y1) return ERR_INVALID_PARAM;
  if (member(data, flags, seed_x, seed_y, c1, c2)) return ERR_INVALID_PARAM;
  return flood::fill(
      seed_x, seed_y, x0, y0, x1, y1, [&](int x, int y) { return member(data, flags, x, y, c1, c2) != 0; },
      [&](int x, int y) { mark(data, flags, x, y, c1, c2); });
}

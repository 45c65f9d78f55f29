/*
 * Fills holes by elimination: a flood runs inward from the window's border over the points that
 * lack the value, and such points it never reaches must be enclosed. The map is written only after
 * the whole flood has succeeded, so a failed call leaves it unchanged. The datamat version reduces
 * validity to a two-valued shortmat, runs the same fill on that and writes the outcome back.
 */
#include "analysis/texture/regions/enclosed_fill.h"

#include "core/errors.h"
#include "core/hooks.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/numeric/flood_fill_span.h"
#include "core/window.h"

int mt_fill_enclosed(shortmat* m, const windowInfo* w, int16_t v) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  if (w && !wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  const windowInfo& mw = m->window;
  const windowInfo& area = w ? *w : mw;
  const int W = area.width, H = area.height;
  if (W <= 0 || H <= 0) return 0;
  // Work map: 1 = holds v, 0 = not yet reached from the border, 2 = reached.
  uint8_t* work = static_cast<uint8_t*>(dm_alloc(size_t(W) * H));
  if (!work) return ERR_NO_MEM;
  // Steps by the map's width, not the area's, and shifts to the area's corner, so x and y count
  // from 0 within the area.
  auto row = [&](int y) { return m->matrix + int64_t(area.y - mw.y + y) * mw.width + (area.x - mw.x); };
  for (int y = 0; y < H; ++y) {
    const int16_t* r = row(y);
    for (int x = 0; x < W; ++x) work[int64_t(y) * W + x] = r[x] == v;
  }
  auto at = [&](int x, int y) -> uint8_t& { return work[int64_t(y) * W + x]; };
  auto member = [&](int x, int y) { return at(x, y) == 0; };
  auto mark = [&](int x, int y) { at(x, y) = 2; };
  int err = 0;
  auto flood_from = [&](int x, int y) {
    // Border points that hold v or were already reached are skipped, and the first error stops
    // later floods.
    if (err || !member(x, y)) return;
    mark(x, y);
    err = flood::fill(x, y, 0, 0, W - 1, H - 1, member, mark);
  };
  for (int x = 0; x < W; ++x) {
    flood_from(x, 0);
    flood_from(x, H - 1);
  }
  for (int y = 0; y < H; ++y) {
    flood_from(0, y);
    flood_from(W - 1, y);
  }
  if (!err)
    for (int y = 0; y < H; ++y) {
      int16_t* r = row(y);
      for (int x = 0; x < W; ++x)
        if (at(x, y) == 0) r[x] = v;
    }
  dm_free(work);
  return err;
}

int mt_mask_fill_holes(datamat* m) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  shortmat s;
  dm_init_short(&s);
  s.window = m->window;
  int err = dm_alloc_short(&s);
  if (err) return err;
  const int64_t n = int64_t(m->window.width) * m->window.height;
  for (int64_t i = 0; i < n; ++i) s.matrix[i] = dm_valid(m->matrix[i]) ? 1 : kNoRegion;
  err = mt_fill_enclosed(&s, nullptr, 1);
  if (!err)
    for (int64_t i = 0; i < n; ++i) m->matrix[i] = s.matrix[i] == kNoRegion ? kNoData : 1;
  dm_free_short(&s);
  return err;
}

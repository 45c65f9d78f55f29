// The window rule of the map statistics: a given window must equal the map's window or lie inside
// it; none means the map's own. Internal to the analysis library.
#pragma once
#include "core/errors.h"
#include "core/records.h"
#include "core/window.h"

namespace analysis {

// An empty window whose origin lies in the map counts as inside it: there is nothing to look at.
inline bool empty_inside(const windowInfo& w, const windowInfo& map) {
  return (w.width <= 0 || w.height <= 0) && w.x >= map.x && w.y >= map.y && w.x < map.x + map.width &&
         w.y < map.y + map.height;
}

// Points *w at the window to examine; ERR_IMPROPER_WINDOW for a window not inside the map,
// ERR_INVALID_PARAM for a missing map.
inline int examined_window(const datamat* m, const windowInfo** w) {
  if (!m) return ERR_INVALID_PARAM;
  if (!*w) *w = &m->window;
  else if (!wn_inside(*w, &m->window) && !empty_inside(**w, m->window)) return ERR_IMPROPER_WINDOW;
  return 0;
}

inline bool window_empty(const windowInfo& w) { return w.width <= 0 || w.height <= 0; }

}  // namespace analysis

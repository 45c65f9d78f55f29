// The minimum-area rectangle around a convex polygon, by rotating calipers.
#pragma once

#include "core/records.h"

// One vertex of a closed, circular, doubly linked list of hull vertices.
struct hullVertex {
  float x, y;
  hullVertex* next;
  hullVertex* prev;
};

struct minRectInfo {
  flt_pnt2 corners[4];  // for an axis-parallel rectangle: top left, top right, bottom right, bottom left
  double min_length;    // the shorter side length + 1
  double max_length;    // the longer side length + 1
  double angle;         // orientation of the longer side, radians, 0 <= angle < pi
};

// Four support lines start axis-parallel at the extreme vertices and turn together, each time by
// the least angle that lays one of them onto its next edge, until they have turned past a quarter
// turn; the smallest of the rectangles they form is kept. Either turning sense of the list works.
// ERR_BAD_PARAM for a null list or output, or a list that does not close.
[[nodiscard]] int mt_min_area_rect_of_hull(const hullVertex* list, minRectInfo* out);

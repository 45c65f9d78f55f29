// Slope angles across the gaps between raised areas of a height map: the mean angles across the
// two gaps that profiles perpendicular to the part's long axis cross, and the mean angle across
// the gap around a raised central feature on 120 rays from its centre.
#pragma once

#include "core/records.h"

// The no-value result of the angle analyses (the no-data value as a double).
constexpr double kNoAngle = 2147483640.0;

// A doubly linked list of points, each node allocated on its own; its owner releases it with
// mt_free_edge_points.
struct edge_point {
  float x, y;
  edge_point* next;
  edge_point* previous;
};
void mt_free_edge_points(edge_point** head);

// The points along the data's edge from the first gap on the window's diagonal, walked both ways.
// *head must be empty. psi exactly 0 or pi/2 gives an empty list. ERR_INVALID_PARAM, ERR_NO_MEM
// (the nodes so far stay in the list).
[[nodiscard]] int mt_edge_walk(const datamat* m, double psi, edge_point** head);
// l: length per pixel; h: length of one map unit. Both results kNoAngle when the edge list is
// empty or a profile misses the gap-run-gap pattern. ERR_INVALID_PARAM, ERR_NO_MEM and the errors
// of the enclosing rectangle and the edge walk.
[[nodiscard]] int mt_mva_z_angles(const datamat* m, double* first, double* second, double l, double h);
// ERR_CANT_CALCULATE when no feature is found or a ray has no valid run ending before its end; the
// output is left unwritten when no ray crosses a gap.
[[nodiscard]] int mt_spacer_z_angle(const datamat* m, double l, double h, double* out);

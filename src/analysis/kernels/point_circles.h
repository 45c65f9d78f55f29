// Circles of the valid area of a map: a circle fitted to a traced outline, the largest circle
// inside a traced outline, and the smallest circle around every valid point. Centres are camera
// pixels. A window argument may be null for the map's own; a given one must lie inside the map's
// (ERR_IMPROPER_WINDOW). The radius is -1.0 when a function fails before it has a circle.
//
// The two circle searches share one process-wide point set with their objectives, so only one of
// them may run at a time.
#pragma once

#include "core/records.h"

// The outline is traced (every step) from (floor cx, floor cy) leftward, and the least-squares
// circle of the traced points sets centre and radius. ERR_ALL_BAD_DATA when the window holds no
// valid value; the errors of the trace and the fit.
[[nodiscard]] int mt_fit_boundary_circle(const datamat* m, const windowInfo* w, double* cx, double* cy, double* radius);
// The same trace (usually from inside a hole, so that it follows the hole's rim), then the largest
// circle that keeps clear of every traced point, searched from the centre guess.
[[nodiscard]] int mt_max_inscribed_circle(const datamat* m, const windowInfo* w, double* cx, double* cy, double* radius);
// The largest circle about a local optimum near (cx, cy) whose nearest valued point is farthest.
int mt_inscribed_circle_of_points(const slice* s, double* cx, double* cy, double* radius);
// Every valid point of the window; a centre guess with a negative coordinate becomes the centre of
// the data's bounding window (integer halves).
[[nodiscard]] int mt_min_enclosing_circle(const datamat* m, const windowInfo* w, double* cx, double* cy, double* radius);
// The circle about the centre whose farthest valued point is nearest.
int mt_enclosing_circle_of_points(const slice* s, double* cx, double* cy, double* radius);

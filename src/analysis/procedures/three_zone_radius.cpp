/*
 * Reduces a cat's eye and three annular zones in sequence, each step using distances that earlier
 * steps left in the shared state. A record's state decides whether its step runs, so the call can
 * be repeated as measurements arrive. A step that fails returns at once, and the zones already
 * reduced keep their results.
 */
#include "analysis/procedures/three_zone_radius.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kCannotCalc = 171, kPartNotMoved = 878;
constexpr double kLeastSlide = 0.0001;

// Where the previous zone's sphere (centre distance c, rim half-diameter h) puts the centre seen
// from a slide b: the signed distance f, or false when h exceeds |c| (no real rim point).
bool next_centre(double b, double c, double h, double* f) {
  const double r2 = c * c - h * h;
  if (r2 < 0) return false;
  // The root takes the sign of the slide. With b = 10, c = 5 and h = 3, q is 4, g is 10 - (5 - 4)
  // = 9 and f is sqrt(81 + 9), about 9.49.
  const double q = b < 0 ? -std::sqrt(r2) : std::sqrt(r2);
  const double g = b - (c - q);
  *f = b < 0 ? -std::sqrt(g * g + h * h) : std::sqrt(g * g + h * h);
  return true;
}

}  // namespace

bool focus_error(double sag, double n, double* error) {
  const double inside = 1 - 1 / (4 * n * n);
  // The negated test also answers false for a NaN.
  if (!(inside >= 0)) return false;
  const double denominator = 1 - std::sqrt(inside);
  // A very large n makes inside round to 1, which would divide by 0.
  if (denominator == 0) return false;
  *error = sag / denominator;
  return true;
}

int32_t three_zone_reduce(ZoneRecord zones[4], ThreeZoneState* s, double f_number, const double diameters[3]) {
  ZoneRecord& eye = zones[0];
  if (eye.state == 0) return 0;
  if (eye.state == 1) {
    double e = 0;
    if (!focus_error(eye.sag, f_number, &e)) return kCannotCalc;
    s->catseyeVertex = eye.position - e;
    eye.state = 2;
    // The later zones rest on the old vertex; back at 1, they are reduced again below in this same
    // call, while unmeasured ones stay at 0.
    for (int k = 1; k < 4; ++k)
      if (zones[k].state == 2) zones[k].state = 1;
  }
  ZoneRecord& inner = zones[1];
  if (inner.state == 0) return 0;
  if (inner.state == 1) {
    const double b = inner.position - s->catseyeVertex;
    if (std::fabs(b) < kLeastSlide) return kPartNotMoved;
    double e = 0;
    // The larger f-number counts: a distance of 0.2 over a diameter of 0.02 gives 10, which
    // replaces an f_number of 4.
    if (!focus_error(inner.sag, std::max(f_number, std::fabs(b) / diameters[0]), &e)) return kCannotCalc;
    s->innerHalfDiameter = diameters[0] / 2;
    s->innerCentreDist = b - e;
    inner.radius = -(b - e);
    inner.state = 2;
    for (int k = 2; k < 4; ++k)
      if (zones[k].state == 2) zones[k].state = 1;
  }
  ZoneRecord& middle = zones[2];
  if (middle.state == 0) return 0;
  if (middle.state == 1) {
    const double b = middle.position - s->catseyeVertex;
    if (std::fabs(b) < kLeastSlide) return kPartNotMoved;
    double f = 0, e = 0;
    if (!next_centre(b, s->innerCentreDist, s->innerHalfDiameter, &f)) return kCannotCalc;
    if (!focus_error(middle.sag, std::max(f_number, std::fabs(f) / diameters[1]), &e)) return kCannotCalc;
    s->middleVertexOffset = b - f;
    s->middleHalfDiameter = diameters[1] / 2;
    s->middleCentreDist = f - e;
    middle.radius = -(f - e);
    middle.state = 2;
    if (zones[3].state == 2) zones[3].state = 1;
  }
  ZoneRecord& outer = zones[3];
  if (outer.state == 1) {
    // The outer slide counts from the middle zone's vertex offset alone.
    const double b = outer.position - s->middleVertexOffset;
    if (std::fabs(b) < kLeastSlide) return kPartNotMoved;
    double f = 0, e = 0;
    if (!next_centre(b, s->middleCentreDist, s->middleHalfDiameter, &f)) return kCannotCalc;
    if (!focus_error(outer.sag, std::max(f_number, std::fabs(f) / diameters[2]), &e)) return kCannotCalc;
    outer.radius = -(f - e);
    outer.state = 2;
  }
  return 0;
}

#include "analysis/kernels/min_area_rect.h"

#include <cfloat>
#include <cmath>
#include <numbers>

#include "core/errors.h"

namespace {

constexpr double kRectTwoPi = 2 * std::numbers::pi;
// Angles closer than this count as equal: parallel edges reached in one turn move together.
constexpr double kSameAngle = 1e-7;

enum Side { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

struct Caliper {
  const hullVertex* v;
  double base;  // direction at no rotation, radians (atan2 of y over x)
};

// The point of line (a, direction u) nearest to b: where the perpendicular line through b meets it.
flt_pnt2 foot(const hullVertex* a, double ux, double uy, const hullVertex* b) {
  const double t = (double(b->x) - a->x) * ux + (double(b->y) - a->y) * uy;
  return {float(a->x + t * ux), float(a->y + t * uy)};
}

float length(flt_pnt2 a, flt_pnt2 b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

int mt_min_area_rect_of_hull(const hullVertex* list, minRectInfo* out) {
  if (!list || !out) return ERR_BAD_PARAM;
  // Turning sense of the list from its signed area; the supports turn the same way as the list runs.
  double area2 = 0;
  int32_t n = 0;
  const hullVertex* least_x = list;
  const hullVertex* most_x = list;
  const hullVertex* least_y = list;
  const hullVertex* most_y = list;
  const hullVertex* v = list;
  do {
    if (!v->next) return ERR_BAD_PARAM;
    area2 += double(v->x) * v->next->y - double(v->next->x) * v->y;
    if (v->x < least_x->x) least_x = v;
    if (v->x > most_x->x) most_x = v;
    if (v->y < least_y->y) least_y = v;
    if (v->y > most_y->y) most_y = v;
    ++n;
    v = v->next;
  } while (v != list && n < 1 << 24);
  if (v != list) return ERR_BAD_PARAM;  // not a closed list
  const double sense = area2 < 0 ? -1.0 : 1.0;
  // Each support points along the list's direction at its vertex: for the usual hull order (negative
  // area with rows downward) the left support points down, the bottom one right, and so on.
  Caliper cal[4] = {{least_x, std::atan2(-sense, 0.0)},
                    {most_x, std::atan2(sense, 0.0)},
                    {least_y, std::atan2(0.0, sense)},
                    {most_y, std::atan2(0.0, -sense)}};

  float best = FLT_MAX;
  for (auto& c : out->corners) c = {0.0f, 0.0f};
  double turned = 0;
  // Every step moves at least one support on; twice round the hull is more than any quarter turn needs.
  for (int32_t step = 0; step < 2 * n + 8; ++step) {
    double angle[4];
    double least = kRectTwoPi;
    for (int k = 0; k < 4; ++k) {
      const hullVertex* a = cal[k].v;
      const double edge = std::atan2(double(a->next->y) - a->y, double(a->next->x) - a->x);
      double t = sense * (edge - (cal[k].base + sense * turned));
      t = std::remainder(t, kRectTwoPi);  // (-pi, pi]
      if (t < 0) t = t > -kSameAngle ? 0.0 : t + kRectTwoPi;
      angle[k] = t;
      if (t < least) least = t;
    }
    for (int k = 0; k < 4; ++k)
      if (angle[k] - least <= kSameAngle) cal[k].v = cal[k].v->next;
    turned += least;

    const double dir = cal[kLeft].base + sense * turned;
    const double ux = std::cos(dir), uy = std::sin(dir);
    // Left and right supports run along u, top and bottom across it.
    flt_pnt2 c[4] = {foot(cal[kLeft].v, ux, uy, cal[kTop].v), foot(cal[kRight].v, ux, uy, cal[kTop].v),
                     foot(cal[kRight].v, ux, uy, cal[kBottom].v), foot(cal[kLeft].v, ux, uy, cal[kBottom].v)};
    const float a = length(c[0], c[3]) * length(c[0], c[1]);
    if (a < best) {
      best = a;
      for (int k = 0; k < 4; ++k) out->corners[k] = c[k];
    }
    if (float(turned) > float(std::numbers::pi / 2)) break;
  }

  const flt_pnt2* c = out->corners;
  const double A = length(c[0], c[1]) + 1.0, B = length(c[0], c[3]) + 1.0;
  out->min_length = A < B ? A : B;
  out->max_length = A < B ? B : A;
  flt_pnt2 p = c[0], q = A > B ? c[1] : c[3];
  if (q.y < p.y || (q.y == p.y && q.x < p.x)) {
    flt_pnt2 t = p;
    p = q;
    q = t;
  }
  double angle = std::atan2(std::fabs(double(q.y) - p.y), std::fabs(double(q.x) - p.x));
  if (q.x > p.x) angle = std::numbers::pi - angle;
  if (std::fabs(angle - std::numbers::pi) < 1e-4) angle = 0;
  out->angle = angle;
  return 0;
}

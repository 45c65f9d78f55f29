// Zernike surfaces of up to 36 terms evaluated on two threads at once: each map gets its own
// surface, checked point by point against the closed form of the first nine terms.
#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <thread>

#include "analysis/texture/fits/zernike_surface.h"
#include "core/matrix_test_maps.h"

namespace zernike_threads_test {

namespace {
using matrix_test::Map;
using matrix_test::W;

struct Surface {
  double coef[9];
  int cx, cy;  // -1, -1: the window's centre
  int32_t radius2;
};

// Piston, tilts, power, astigmatism, coma and spherical at column offset dx and row offset dy
// (rows grow downward, the angle turns from the column axis toward the row axis).
double closed_form(const Surface& s, double dx, double dy) {
  const double R = std::sqrt(double(s.radius2)), x = dx / R, y = dy / R, p2 = x * x + y * y;
  const double z[9] = {1, x, y, 2 * p2 - 1, x * x - y * y, 2 * x * y, (3 * p2 - 2) * x, (3 * p2 - 2) * y,
                       6 * p2 * p2 - 6 * p2 + 1};
  double v = 0;
  for (int k = 0; k < 9; ++k) v += s.coef[k] * z[k];
  return v;
}

// Every point of the map within the circle holds the surface rounded to a count, every other
// point no data; answers the number of points that do not.
int wrong_points(const Map& m, const Surface& s) {
  const windowInfo w = m.r.window;
  const int cx = s.cx < 0 ? (w.width - 1) >> 1 : s.cx, cy = s.cy < 0 ? (w.height - 1) >> 1 : s.cy;
  int wrong = 0;
  for (int r = 0; r < w.height; ++r)
    for (int c = 0; c < w.width; ++c) {
      const int dx = c - cx, dy = r - cy;
      const int32_t got = m.r.matrix[r * w.width + c];
      if (dx * dx + dy * dy > s.radius2)
        wrong += got != kNoData;
      else
        wrong += !(std::fabs(got - closed_form(s, dx, dy)) <= 0.5 + 1e-6);
    }
  return wrong;
}

}  // namespace

TEST(ZernikeSurfaceThreads, TwoSurfacesAtOnceAreEachTheirOwn) {
  const Surface surfaces[2] = {{{100, 2000, -1500, 800, 600, -700, 300, 400, -500}, -1, -1, 140 * 140},
                               {{-300, -900, 2500, -1200, 100, 900, -800, 200, 700}, 180, 160, 150 * 150}};
  for (int round = 0; round < 40; ++round) {
    Map maps[2] = {Map(W(0, 0, 400, 320)), Map(W(0, 0, 400, 320))};
    int answers[2] = {-1, -1};
    std::latch start(2);
    auto evaluate = [&](int i) {
      zerngenInfo rec{};
      rec.nterms = 9;
      for (int k = 0; k < 9; ++k) rec.coef[k] = surfaces[i].coef[k];
      rec.center_x = int16_t(surfaces[i].cx);
      rec.center_y = int16_t(surfaces[i].cy);
      rec.radius2 = surfaces[i].radius2;
      start.arrive_and_wait();
      answers[i] = zernike_surface(&maps[i], &rec, 0);
    };
    std::thread other(evaluate, 1);
    evaluate(0);
    other.join();
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(answers[i], 0) << round << " " << i;
      ASSERT_EQ(wrong_points(maps[i], surfaces[i]), 0) << "round " << round << ", surface " << i;
    }
  }
}

}  // namespace zernike_threads_test

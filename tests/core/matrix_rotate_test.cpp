// Map rotations: angles that change nothing, angle normalisation, the exact quarter-turn path, the
// window modes, sampling, and a map that changes only when the whole turn succeeded.
#include "core/map/matrix_rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/window_split.h"
#include "support/counting_alloc.h"

namespace matrix_rotate_test {

namespace {

// A map owned through the allocation hooks, as mt_rotate_by_angle replaces the buffer.
struct Owned {
  datamat m;
  Owned(windowInfo w, int seed = 1) {
    dm_init_data(&m);
    m.window = w;
    EXPECT_EQ(dm_alloc_data(&m), 0);
    for (int i = 0; i < w.width * w.height; ++i) m.matrix[i] = (i * 37 + seed * 11) % 1009 - 500;
  }
  ~Owned() { dm_free_data(&m); }
  std::vector<int32_t> values() const {
    return std::vector<int32_t>(m.matrix, m.matrix + m.window.width * m.window.height);
  }
  int32_t at(int x, int y) const { return m.matrix[(y - m.window.y) * m.window.width + (x - m.window.x)]; }
};

windowInfo Win(int x, int y, int w, int h) { return {int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }
bool same(const windowInfo& a, const windowInfo& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(RotateByAngle, WholeTurnsChangeNothing) {
  for (double a : {0.0, 360.0, -720.0}) {
    Owned o(Win(3, 4, 9, 6));
    const auto before = o.values();
    int32_t* buf = o.m.matrix;
    double cx = 1.25, cy = -7;
    EXPECT_EQ(mt_rotate_by_angle(&o.m, nullptr, &cx, &cy, a, 0), 0);
    EXPECT_EQ(o.m.matrix, buf);
    EXPECT_EQ(o.values(), before);
    EXPECT_EQ(cx, 1.25);
    EXPECT_EQ(cy, -7);
  }
}

TEST(RotateByAngle, AnglesAreNormalised) {
  struct Case {
    double angle, same_as;
  } cases[] = {{270, -90}, {-180, 180}, {-270, 90}, {450, 90}};
  for (const Case& k : cases) {
    Owned a(Win(0, 0, 8, 8)), b(Win(0, 0, 8, 8));
    ASSERT_EQ(mt_rotate_by_angle(&a.m, nullptr, nullptr, nullptr, k.angle, 17), 0);
    ASSERT_EQ(mt_rotate_by_angle(&b.m, nullptr, nullptr, nullptr, k.same_as, 17), 0);
    EXPECT_EQ(a.values(), b.values()) << k.angle;
  }
}

TEST(RotateByAngle, QuarterTurnDirectionAndExactPath) {
  // Even width, odd height about the window centre (flags 17): the centre's x is raised by half a
  // pixel, the exact path is taken, and every valid result is a source value.
  Owned o(Win(10, 20, 6, 5));
  const auto src = o.values();
  double cx = 0, cy = 0;
  ASSERT_EQ(mt_rotate_by_angle(&o.m, nullptr, &cx, &cy, 90, 17), 0);
  EXPECT_EQ(cx, 13.0);
  EXPECT_EQ(cy, 22.0);
  EXPECT_TRUE(same(o.m.window, Win(10, 20, 6, 5)));
  const std::multiset<int32_t> pool(src.begin(), src.end());
  int valid = 0;
  for (int32_t v : o.values())
    if (dm_valid(v)) {
      ++valid;
      EXPECT_TRUE(pool.count(v)) << v;
    }
  EXPECT_EQ(valid, 5 * 5);
  // With the rule "as found" (0x40) the window centre keeps its half pixel in x.
  Owned found(Win(10, 20, 6, 5));
  double fx = 0, fy = 0;
  ASSERT_EQ(mt_rotate_by_angle(&found.m, nullptr, &fx, &fy, 90, 17 | 0x40), 0);
  EXPECT_EQ(fx, 12.5);
  EXPECT_EQ(fy, 22.0);
  // +90: the destination (X, Y) holds the source at (cx - (Y - cy), cy + (X - cx)).
  for (int Y = 20; Y < 25; ++Y)
    for (int X = 10; X < 16; ++X) {
      const int xs = int(cx - (Y - cy)), ys = int(cy + (X - cx));
      const bool inside = xs >= 10 && xs < 16 && ys >= 20 && ys < 25;
      EXPECT_EQ(o.at(X, Y), inside ? src[(ys - 20) * 6 + (xs - 10)] : kNoData) << X << "," << Y;
    }
}

TEST(RotateByAngle, WindowModes) {
  // Turned window moved to the origin: 100 x 50 becomes 50 x 100 at (0, 0).
  Owned o(Win(7, 9, 100, 50));
  ASSERT_EQ(mt_rotate_by_angle(&o.m, nullptr, nullptr, nullptr, 90, 20), 0);
  EXPECT_TRUE(same(o.m.window, Win(0, 0, 50, 100)));
  for (int32_t v : o.values()) EXPECT_TRUE(dm_valid(v));

  // Turned about its own centre, narrowed to a limit window's height about the middle.
  Owned n(Win(0, 0, 100, 50));
  const windowInfo limit = Win(0, 0, 60, 60);
  ASSERT_EQ(mt_rotate_by_angle(&n.m, &limit, nullptr, nullptr, 90, 3), 0);
  EXPECT_TRUE(same(n.m.window, Win(25, -25 + 20, 50, 60)));
  // Odd excesses: half of each, rounded toward zero (1 column: 0; 39 rows: 19).
  Owned odd(Win(0, 0, 100, 50));
  const windowInfo oddLimit = Win(0, 0, 49, 61);
  ASSERT_EQ(mt_rotate_by_angle(&odd.m, &oddLimit, nullptr, nullptr, 90, 3), 0);
  EXPECT_TRUE(same(odd.m.window, Win(25, -25 + 19, 49, 61)));

  // The limit window as the result's window.
  Owned l(Win(0, 0, 20, 20));
  const windowInfo part = Win(5, 5, 4, 3);
  double cx = 10, cy = 10;
  ASSERT_EQ(mt_rotate_by_angle(&l.m, &part, &cx, &cy, 180, 1), 0);
  EXPECT_TRUE(same(l.m.window, part));

  // Mode 2: the turned window cut to a limit it does not meet.
  Owned d(Win(0, 0, 10, 10));
  const auto before = d.values();
  const windowInfo far = Win(100, 100, 5, 5);
  cx = cy = 4.5;
  EXPECT_EQ(mt_rotate_by_angle(&d.m, &far, &cx, &cy, 90, 2), ERR_WINDOWS_DISJOINT);
  EXPECT_EQ(d.values(), before);
}

// Mode 2's window is the map's window turned as the window algebra turns it (boxes from numpy:
// corner pixels, y up, rounded half away from zero), the 16-bit limit included.
TEST(RotateByAngle, TheTurnedWindowIsTheWindowAlgebrasTurn) {
  const struct {
    windowInfo w;
    double cx, cy, degrees;
    windowInfo turned;
  } cases[] = {
      {Win(3, 4, 17, 9), 50.5, -7.25, 30, Win(15, 18, 19, 16)},
      {Win(10, 20, 30, 40), 25, 40, -135, Win(2, 16, 49, 49)},
      {Win(0, 0, 64, 8), 31.5, 3.5, 90, Win(28, -28, 8, 64)},
      {Win(20000, 0, 2000, 1), -10000, 0, 180, Win(-32768, 0, 2000, 1)},
  };
  // A limit holding every turned window: the cut leaves it whole.
  const windowInfo around_origin = Win(-16000, -16000, 32000, 32000);
  const windowInfo negative_half = Win(-32768, -16000, 32767, 32000);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w.x << " " << c.degrees);
    Owned o(c.w);
    double cx = c.cx, cy = c.cy;
    const windowInfo* limit = c.turned.x < -16000 ? &negative_half : &around_origin;
    ASSERT_EQ(mt_rotate_by_angle(&o.m, limit, &cx, &cy, c.degrees, MT_ROT_TURNED_WINDOW), 0);
    EXPECT_TRUE(same(o.m.window, c.turned));
    windowInfo w = c.w;
    wn_rotate_bounds(&w, c.cx, c.cy, c.degrees * 3.14159265358979323846 / 180);
    EXPECT_TRUE(same(w, c.turned));
  }
}

TEST(RotateByAngle, NinetyDegreeRoundTrip) {
  Owned o(Win(4, 2, 11, 6));
  o.m.matrix[7] = kNoData;
  const auto before = o.values();
  ASSERT_EQ(mt_rotate_by_angle(&o.m, nullptr, nullptr, nullptr, 90, 3), 0);
  EXPECT_EQ(o.m.window.width, 6);
  EXPECT_EQ(o.m.window.height, 11);
  ASSERT_EQ(mt_rotate_by_angle(&o.m, nullptr, nullptr, nullptr, -90, 3), 0);
  // The size comes back; the half-pixel centre rule of an even-by-odd window moves it by a row.
  EXPECT_TRUE(same(o.m.window, Win(4, 1, 11, 6)));
  EXPECT_EQ(o.values(), before);
  // A window odd in both directions turns about its centre pixel and comes back in place.
  Owned sq(Win(4, 2, 11, 7));
  const auto sq_before = sq.values();
  ASSERT_EQ(mt_rotate_by_angle(&sq.m, nullptr, nullptr, nullptr, 90, 3), 0);
  ASSERT_EQ(mt_rotate_by_angle(&sq.m, nullptr, nullptr, nullptr, -90, 3), 0);
  EXPECT_TRUE(same(sq.m.window, Win(4, 2, 11, 7)));
  EXPECT_EQ(sq.values(), sq_before);
}

TEST(RotateByAngle, SamplingAtOtherAngles) {
  // 30 degrees, same window: sources outside the window or next to a hole give no data, and a
  // plane comes back as the same plane (the four-neighbour plane is exact on it).
  Owned o(Win(0, 0, 21, 21));
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) o.m.matrix[y * 21 + x] = 1000 + 10 * x + 4 * y;
  o.m.matrix[10 * 21 + 14] = kNoData;
  double cx = 10, cy = 10;
  ASSERT_EQ(mt_rotate_by_angle(&o.m, nullptr, &cx, &cy, 30, 1), 0);
  const double c = std::cos(30 / 57.2957795131), s = std::sin(30 / 57.2957795131);
  for (int Y = 0; Y < 21; ++Y)
    for (int X = 0; X < 21; ++X) {
      const double xs = 10 + c * (X - 10) - s * (Y - 10), ys = 10 + s * (X - 10) + c * (Y - 10);
      const bool outside = xs < 0 || ys < 0 || std::ceil(xs) > 20 || std::ceil(ys) > 20;
      const bool near_hole = std::fabs(xs - 14) < 1 && std::fabs(ys - 10) < 1;
      const int32_t v = o.at(X, Y);
      if (outside || near_hole) {
        EXPECT_EQ(v, kNoData) << X << "," << Y;
      } else {
        EXPECT_NEAR(v, 1000 + 10 * xs + 4 * ys, 0.5 + 1e-9) << X << "," << Y;
      }
    }

  // Nearest neighbour: a source position exactly half-way between two pixels takes the lower one.
  Owned a(Win(0, 0, 4, 1));
  for (int i = 0; i < 4; ++i) a.m.matrix[i] = 10 * (i + 1);
  Owned b(Win(0, 0, 4, 1));
  ASSERT_EQ(mt_rotate(&a.m, &b.m, 1.75, 0, 180), 0);  // X -> 3.5 - X: sources 3.5, 2.5, 1.5, 0.5
  EXPECT_EQ(b.values(), (std::vector<int32_t>{kNoData, 30, 20, 10}));
}

TEST(RotateByAngle, RefusalsLeaveTheMapUnchanged) {
  Owned o(Win(0, 0, 8, 5));
  const auto before = o.values();
  EXPECT_EQ(mt_rotate_by_angle(&o.m, nullptr, nullptr, nullptr, 45, 0x20 | 0x10), ERR_INVALID_PARAM);
  double cx = 3;
  EXPECT_EQ(mt_rotate_by_angle(&o.m, nullptr, &cx, nullptr, 45, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_rotate_by_angle(nullptr, nullptr, nullptr, nullptr, 45, 17), ERR_INVALID_PARAM);
  EXPECT_EQ(o.values(), before);
  {
    CountingAllocator alloc;
    alloc.fail_after(0);
    EXPECT_EQ(mt_rotate_by_angle(&o.m, nullptr, nullptr, nullptr, 45, 17), ERR_NO_MEM);
  }
  EXPECT_EQ(o.values(), before);
  Owned empty(Win(0, 0, 4, 4));
  for (int i = 0; i < 16; ++i) empty.m.matrix[i] = kNoData;
  EXPECT_EQ(mt_rotate_by_angle(&empty.m, nullptr, nullptr, nullptr, 90, 0x08), ERR_ALL_BAD_DATA);

  Owned d(Win(0, 0, 4, 4));
  EXPECT_EQ(mt_rotate_quarter_about(&o.m, &d.m, 10.25, 3, 90), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_rotate_quarter_about(&o.m, &d.m, 1, 3, 45), ERR_INVALID_PARAM);
}

TEST(Rotate180About, HalfTurnsAsTwoMirrorings) {
  // A half turn about (x, y) takes column c, row r to 2x - c, 2y - r.
  auto v = [](int c, int r) { return 100 * c + r; };
  auto filled = [&](Owned& o) {
    const windowInfo& w = o.m.window;
    for (int r = w.y; r < w.y + w.height; ++r)
      for (int c = w.x; c < w.x + w.width; ++c) o.m.matrix[(r - w.y) * w.width + (c - w.x)] = v(c, r);
  };
  Owned m(Win(5, 3, 4, 3));
  filled(m);
  ASSERT_EQ(mt_rotate180_about(&m.m, 10.5, 6.0, 100, 100), 0);
  EXPECT_TRUE(same(m.m.window, Win(13, 7, 4, 3)));
  for (int r = 7; r < 10; ++r)
    for (int c = 13; c < 17; ++c) EXPECT_EQ(m.at(c, r), v(21 - c, 12 - r)) << c << "," << r;

  // About the window's own middle (-1), and about the middle of the valid data (-2).
  Owned own(Win(5, 3, 4, 3));
  filled(own);
  ASSERT_EQ(mt_rotate180_about(&own.m, -1.0, 0.0, 100, 100), 0);
  EXPECT_TRUE(same(own.m.window, Win(5, 3, 4, 3)));
  for (int r = 3; r < 6; ++r)
    for (int c = 5; c < 9; ++c) EXPECT_EQ(own.at(c, r), v(13 - c, 8 - r));
  Owned data(Win(0, 0, 5, 4));
  filled(data);
  for (int c = 0; c < 5; ++c) data.m.matrix[c] = kNoData;  // row 0 empty: the data are rows 1-3
  for (int r = 0; r < 4; ++r) data.m.matrix[r * 5 + 4] = kNoData;  // and columns 0-3
  ASSERT_EQ(mt_rotate180_about(&data.m, 0.0, -2.0, 100, 100), 0);
  for (int r = 1; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(data.at(c, r), v(3 - c, 4 - r));

  // Limits: a mirrored window wholly outside is refused with the map unchanged; one that crosses
  // a limit stays inside it with its values shifted, the vacated columns without data.
  Owned far(Win(5, 3, 4, 3));
  filled(far);
  const std::vector<int32_t> before = far.values();
  EXPECT_EQ(mt_rotate180_about(&far.m, 10.5, 6.0, 13, 100), ERR_BAD_PARAM);
  EXPECT_EQ(far.values(), before);
  EXPECT_TRUE(same(far.m.window, Win(5, 3, 4, 3)));
  ASSERT_EQ(mt_rotate180_about(&far.m, 10.5, 6.0, 15, 100), 0);
  EXPECT_TRUE(same(far.m.window, Win(11, 7, 4, 3)));
  for (int r = 7; r < 10; ++r) {
    EXPECT_EQ(far.at(11, r), kNoData);
    EXPECT_EQ(far.at(12, r), kNoData);
    EXPECT_EQ(far.at(13, r), v(21 - 13, 12 - r));  // in their mirrored places; 15 and 16 fall off
    EXPECT_EQ(far.at(14, r), v(21 - 14, 12 - r));
  }
  EXPECT_EQ(mt_rotate180_about(nullptr, 0, 0, 10, 10), ERR_INVALID_PARAM);
}

}  // namespace

}  // namespace matrix_rotate_test

/*
 * Checks the integer rectangle arithmetic on windows: comparison, intersection and union, centres
 * and corners, alignment, mapping between frames, splitting and rotation. A window covers the
 * pixels from x to x + width - 1, and likewise in y, and most expected numbers follow from that
 * inclusive last pixel. Outputs are filled with recognisable values before calls that may be
 * refused, which shows whether a refusal leaves them alone. Where the functions print diagnostics,
 * the text is captured and compared too.
 */
#include "core/window.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/window_split.h"
#include "support/capture_printf.h"

namespace window_test {

namespace {

// The casts are needed because brace initialization does not accept an int variable for a 16-bit
// field.
windowInfo W(int x, int y, int w, int h) { return {int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

// Compares field by field, so a failure names the coordinate that differs.
void expect_window(const windowInfo& got, const windowInfo& want) {
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
}

// The first window ends at pixel 9, so one that starts at 9 shares a pixel with it and one that
// starts at 10 shares none. Equal windows, though each lies inside the other, get a result of
// their own.
TEST(WindowAlgebra, Compare) {
  struct Case {
    windowInfo a, b;
    int want;
  } cases[] = {
      {W(0, 0, 10, 10), W(9, 9, 5, 5), WN_OVERLAP},
      {W(0, 0, 10, 10), W(10, 0, 5, 5), WN_DISJOINT},
      {W(0, 0, 10, 10), W(0, 10, 5, 5), WN_DISJOINT},
      {W(2, 2, 4, 4), W(0, 0, 10, 10), WN_A_IN_B},
      {W(0, 0, 10, 10), W(2, 2, 4, 4), WN_B_IN_A},
      {W(3, 4, 5, 6), W(3, 4, 5, 6), WN_EQUAL},
      {W(0, 0, 10, 10), W(0, 0, 10, 5), WN_B_IN_A},  // sharing three edges
      {W(-5, -5, 3, 3), W(-3, -3, 3, 3), WN_OVERLAP},  // one shared corner pixel
      // Each disjointness test on its own, with the windows either way round: one pixel apart
      // is disjoint, touching in one column or row overlaps.
      {W(9, 9, 5, 5), W(0, 0, 10, 10), WN_OVERLAP},
      {W(10, 0, 5, 5), W(0, 0, 10, 10), WN_DISJOINT},
      {W(0, 10, 5, 5), W(0, 0, 10, 10), WN_DISJOINT},
      {W(0, 9, 5, 5), W(0, 0, 10, 10), WN_OVERLAP},
      {W(0, 0, 10, 10), W(0, 9, 5, 5), WN_OVERLAP},
      // Inside with shared edges counts as inside, on each side.
      {W(0, 0, 10, 5), W(0, 0, 10, 10), WN_A_IN_B},
      {W(0, 5, 10, 5), W(0, 0, 10, 10), WN_A_IN_B},
      {W(0, 0, 10, 10), W(0, 5, 10, 5), WN_B_IN_A},
      {W(0, 0, 10, 10), W(3, 0, 7, 10), WN_B_IN_A},
      {W(0, 0, 10, 10), W(0, 0, 11, 10), WN_A_IN_B},
      {W(0, 0, 10, 10), W(-1, 0, 11, 10), WN_A_IN_B},
      {W(0, 0, 10, 10), W(1, -1, 10, 10), WN_OVERLAP},
  };
  for (const auto& c : cases) EXPECT_EQ(wn_compare(&c.a, &c.b), c.want);
}

TEST(WindowAlgebra, IntersectAndUnion) {
  windowInfo a = W(0, 0, 10, 10), b = W(9, 9, 5, 5), out = W(1, 1, 1, 1);
  ASSERT_EQ(wn_intersect(&a, &b, &out), 0);
  expect_window(out, W(9, 9, 1, 1));
  windowInfo c = W(20, 20, 2, 2);
  out = W(7, 7, 7, 7);
  // When nothing is shared the output keeps its former content.
  EXPECT_EQ(wn_intersect(&a, &c, &out), ERR_WINDOWS_DISJOINT);
  expect_window(out, W(7, 7, 7, 7));

  windowInfo p = W(0, 0, 2, 2), q = W(5, 5, 2, 2);
  // The union is the bounding box, so it also covers the gap between the two: pixels 0 to 6 make a
  // width of 7.
  wn_union(&p, &q, &out);
  expect_window(out, W(0, 0, 7, 7));

  // The third window misses the first two's common part: the partial result stays in out.
  windowInfo w1 = W(0, 0, 10, 10), w2 = W(5, 5, 10, 10), w3 = W(0, 0, 3, 3);
  // The windows are taken in this order. The first two share pixels 5 to 9, and that 5 by 5 window
  // is what remains when the third one misses it.
  const windowInfo* three[] = {&w1, &w2, &w3};
  EXPECT_EQ(wn_intersect_n(three, 3, &out), ERR_WINDOWS_DISJOINT);
  expect_window(out, W(5, 5, 5, 5));
  ASSERT_EQ(wn_union_n(three, 3, &out), 0);
  expect_window(out, W(0, 0, 15, 15));
  // A list of one window yields that window.
  ASSERT_EQ(wn_union_n(three, 1, &out), 0);
  expect_window(out, w1);
}

TEST(WindowAlgebra, CentresCornersAndOffsets) {
  int16_t x, y;
  windowInfo a = W(0, 0, 4, 4);
  // Pixels 0 to 3 have their middle at 1.5; the integer form gives 1 and the double form below
  // keeps the half.
  wn_center(&a, &x, &y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  double dx, dy;
  wn_center_d(&a, &dx, &dy);
  EXPECT_EQ(dx, 1.5);
  EXPECT_EQ(dy, 1.5);
  windowInfo neg = W(-3, 0, 2, 1);
  wn_center(&neg, &x, &y);
  EXPECT_EQ(x, -3);  // -5 shifted right rounds toward minus infinity
  EXPECT_EQ(y, 0);
  windowInfo negy = W(0, -3, 1, 2);
  wn_center(&negy, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -3);

  int16_t corners[8];
  windowInfo b = W(1, 2, 3, 4);
  wn_corners(&b, corners);
  // The order is top left, top right, bottom left, bottom right, as x and y pairs. The far corner
  // is the last pixel inside: 1 + 3 - 1 = 3 and 2 + 4 - 1 = 5.
  const int16_t want[8] = {1, 2, 3, 2, 1, 5, 3, 5};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], want[i]);

  int16_t l, t, r, bo;
  windowInfo c = W(10, 20, 5, 3);
  // An origin of -1 stands for the window's centre on that axis. Columns 10 to 14 have their
  // centre at 12, which gives -2 and 2, while y is measured from 0 and stays 20 to 22.
  wn_offsets(&c, -1, 0, &l, &t, &r, &bo);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(t, 20);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(bo, 22);
  // The y origin stands for the centre (21) likewise; an origin of 0 is a plain origin.
  wn_offsets(&c, 0, -1, &l, &t, &r, &bo);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(t, -1);
  EXPECT_EQ(r, 14);
  EXPECT_EQ(bo, 1);
}

// Aligning moves the start down and the end up to a multiple, so the window never loses a pixel.
// For a step of 4, pixels 5 to 14 become 4 to 15, a width of 12; for a step of 8 they become 0 to
// 15.
TEST(WindowAlgebra, AlignAndExpand) {
  windowInfo a = W(5, 0, 10, 1);
  wn_align4_x(&a);
  expect_window(a, W(4, 0, 12, 1));
  windowInfo b = W(5, 0, 10, 1);
  wn_align8_x(&b);
  expect_window(b, W(0, 0, 16, 1));
  windowInfo c = W(0, 5, 1, 10);
  wn_align4_y(&c);
  expect_window(c, W(0, 4, 1, 12));
  // Rounding down for negative positions; windows already on the boundary stay.
  windowInfo d = W(-3, 0, 2, 1);
  wn_align4_x(&d);
  expect_window(d, W(-4, 0, 4, 1));
  windowInfo e = W(8, 4, 8, 4);
  wn_align4_x(&e);
  wn_align4_y(&e);
  expect_window(e, W(8, 4, 8, 4));
  // Pixels 8 to 16 pass the boundary by one, so the end moves up to 23 while the start stays.
  windowInfo f = W(8, 0, 9, 1);
  wn_align8_x(&f);
  expect_window(f, W(8, 0, 16, 1));

  windowInfo outer = W(0, 0, 10, 10), inner = W(0, 3, 4, 4);
  // The window grows by one pixel on each side that has room in outer. Here the left edge is
  // already at 0, so x only gains a column on the right, while y gains a row above and below.
  ASSERT_EQ(wn_expand_within(&outer, &inner), 0);
  expect_window(inner, W(0, 2, 5, 6));
  // On the right and bottom edges of outer nothing grows; a window equal to outer stays.
  windowInfo corner = W(5, 6, 5, 4);
  ASSERT_EQ(wn_expand_within(&outer, &corner), 0);
  expect_window(corner, W(4, 5, 6, 5));
  windowInfo same = outer;
  ASSERT_EQ(wn_expand_within(&outer, &same), 0);
  expect_window(same, outer);
  windowInfo around = W(-1, 0, 12, 10);
  // A window that reaches past outer on any side is refused, not clipped, and keeps its values.
  EXPECT_EQ(wn_expand_within(&outer, &around), ERR_IMPROPER_WINDOW);
  windowInfo outside = W(8, 8, 5, 5);
  EXPECT_EQ(wn_expand_within(&outer, &outside), ERR_IMPROPER_WINDOW);
  expect_window(outside, W(8, 8, 5, 5));
}


// Window (10, 20, 100, 50) carried between frames of different sizes; the expected windows are
// worked by hand from the frames' ratios.
TEST(WindowAlgebra, MapBetweenFrames) {
  // A positive scale multiplies and a negative one divides, so -2 halves; a refusal sets both to
  // 0. Spare room in the target is shared out by centring: from 480 to 512 rows the scale is 1 and
  // y becomes 20 + 32 / 2 = 36. In the second form's rows for a 200 high target, y is 20 / 2 +
  // (200 - 240) / 2 = -10 and x is just 10 / 2 = 5.
  struct Case {
    const char* name;
    int second;  // 1: wn_map_window2
    windowInfo from, to;
    int result;
    windowInfo out;
    int32_t sx, sy;
    const char* log;
  } cases[] = {
      {"half size", 0, W(0, 0, 640, 480), W(0, 0, 320, 240), 0, W(5, 10, 50, 25), -2, -2, ""},
      {"double size", 0, W(0, 0, 320, 240), W(0, 0, 640, 480), 0, W(20, 40, 200, 100), 2, 2, ""},
      {"frame origins ignored", 0, W(7, 9, 640, 480), W(3, 3, 320, 240), 0, W(5, 10, 50, 25), -2, -2, ""},
      {"x doubled only", 0, W(0, 0, 640, 480), W(0, 0, 1280, 480), 0, W(20, 20, 200, 50), 2, 1, ""},
      {"heights not multiples: centred vertically", 0, W(0, 0, 640, 480), W(0, 0, 640, 512), 0,
       W(10, 36, 100, 50), 1, 1, ""},
      {"widths not multiples: centred horizontally", 0, W(0, 0, 640, 480), W(0, 0, 1000, 480), 0,
       W(190, 20, 100, 50), 1, 1, ""},
      {"shrinking by the widths, centred", 0, W(0, 0, 640, 480), W(0, 0, 320, 300), 0,
       W(5, 40, 50, 25), -2, -2, ""},
      {"growing by the heights, centred", 0, W(0, 0, 320, 240), W(0, 0, 700, 480), 0,
       W(50, 40, 200, 100), 2, 2, ""},
      {"narrower but not lower", 0, W(0, 0, 640, 480), W(0, 0, 320, 480), ERR_IMPROPER_WINDOW, W(-1, -1, -1, -1),
       0, 0, ""},
      {"neither a multiple", 0, W(0, 0, 640, 480), W(0, 0, 300, 200), ERR_IMPROPER_WINDOW, W(-1, -1, -1, -1), 0, 0,
       "wn_map_window: cannot map windows\n"},
      {"second form: smaller ratio, centred", 1, W(0, 0, 640, 480), W(0, 0, 300, 200), 0, W(5, -10, 50, 25), -2,
       -2, ""},
      {"second form: the smaller of unequal ratios (3 and 2)", 1, W(0, 0, 640, 480), W(0, 0, 200, 200), 0,
       W(5, -10, 50, 25), -2, -2, ""},
      {"second form: wider but not higher refused", 1, W(0, 0, 640, 480), W(0, 0, 300, 500), ERR_IMPROPER_WINDOW,
       W(-1, -1, -1, -1), 0, 0, "wn_map_window2: cannot map windows\n"},
      {"second form: larger target refused", 1, W(0, 0, 300, 200), W(0, 0, 640, 480), ERR_IMPROPER_WINDOW,
       W(-1, -1, -1, -1), 0, 0, "wn_map_window2: cannot map windows\n"},
      {"empty frame", 0, W(0, 0, 0, 480), W(0, 0, 320, 240), ERR_IMPROPER_WINDOW, W(-1, -1, -1, -1), 0, 0,
       "wn_map_window: cannot map windows\n"},
      {"beyond 16 bits", 0, W(0, 0, 1, 1), W(0, 0, 1000, 1000), ERR_IMPROPER_WINDOW, W(-1, -1, -1, -1), 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const windowInfo in = W(10, 20, 100, 50);
    windowInfo out = W(-1, -1, -1, -1);
    // Neither 99 nor the -1 window is an expected success, so the refused rows show that the
    // scales are written and the window is not.
    int32_t sx = 99, sy = 99;
    // Created before the call, so that the lines printed by it are caught.
    CapturePrintf cap;
    int r = c.second ? wn_map_window2(&c.from, &in, &c.to, &out, &sx, &sy)
                     : wn_map_window(&c.from, &in, &c.to, &out, &sx, &sy);
    EXPECT_EQ(r, c.result);
    expect_window(out, c.out);
    EXPECT_EQ(sx, c.sx);
    EXPECT_EQ(sy, c.sy);
    EXPECT_EQ(cap.text(), c.log);
  }
  // Without a window only the scales; without frames 242.
  windowInfo a = W(0, 0, 640, 480), b = W(0, 0, 160, 120);
  int32_t sx = 0;
  // The window, its output and the y scale can all be left out; 640 / 160 gives the divisor 4,
  // reported as -4.
  EXPECT_EQ(wn_map_window(&a, nullptr, &b, nullptr, &sx), 0);
  EXPECT_EQ(sx, -4);
  EXPECT_EQ(wn_map_window(nullptr, nullptr, &b, nullptr, &sx), ERR_INVALID_PARAM);
  EXPECT_EQ(sx, 0);
}

// A frame 640 wide splits between its quarters (160 and 480, both allowed); a gap takes half of
// itself, rounded up, from each side.
TEST(WindowAlgebra, SplitIntoLeftAndRight) {
  struct {
    // Zero or a negative split means the middle, 320. A negative gap counts as none.
    int split;
    // A gap of 5 takes 3 columns from each side: the left part ends before 317 and the right one
    // starts at 323, so 6 columns are left free. For the same reason gaps of 1 and 2 give equal
    // results.
    int16_t gap;
    int result;
    windowInfo left, right;
    const char* log;
  } cases[] = {
      {0, 0, 0, W(0, 0, 320, 48), W(320, 0, 320, 48), ""},
      {-7, 0, 0, W(0, 0, 320, 48), W(320, 0, 320, 48), ""},
      {0, 5, 0, W(0, 0, 317, 48), W(323, 0, 317, 48), ""},
      {0, 2, 0, W(0, 0, 319, 48), W(321, 0, 319, 48), ""},
      {0, 1, 0, W(0, 0, 319, 48), W(321, 0, 319, 48), ""},
      {0, -3, 0, W(0, 0, 320, 48), W(320, 0, 320, 48), ""},
      {160, 0, 0, W(0, 0, 160, 48), W(160, 0, 480, 48), ""},
      {480, 4, 0, W(0, 0, 478, 48), W(482, 0, 158, 48), ""},
      {159, 0, ERR_PARAM_OUT_OF_RANGE, W(-1, -1, -1, -1), W(-1, -1, -1, -1),
       "Unreasonable split X coordinate = 159\n"},
      {481, 0, ERR_PARAM_OUT_OF_RANGE, W(-1, -1, -1, -1), W(-1, -1, -1, -1),
       "Unreasonable split X coordinate = 481\n"},
      {100, 0, ERR_PARAM_OUT_OF_RANGE, W(-1, -1, -1, -1), W(-1, -1, -1, -1),
       "Unreasonable split X coordinate = 100\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.split);
    SCOPED_TRACE(c.gap);
    // A refused split must leave both windows as they are, which the -1 values make visible.
    windowInfo left = W(-1, -1, -1, -1), right = W(-1, -1, -1, -1);
    CapturePrintf cap;
    EXPECT_EQ(wn_split_window(640, 48, c.split, c.gap, &left, &right), c.result);
    expect_window(left, c.left);
    expect_window(right, c.right);
    EXPECT_EQ(cap.text(), c.log);
  }
  // Pins the number itself; the comparisons by name above would still hold if it changed.
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, 333);
}

// Bounds of rotated windows, y up; expected boxes from numpy with the same corner rule and
// rounding half away from zero.
TEST(WindowAlgebra, RotatedBounds) {
  // The angle is in radians and the turn is about (cx, cy). The corners are pixel positions, so a
  // row of pixels 0 to 2 turned by a quarter becomes a column from -1 to 1, three high. In the
  // second row 0 and 1 turn into 0.5 and -0.5, which round to 1 and -1 and give a width of 3.
  const double pi = 3.14159265358979323846;
  struct {
    windowInfo w;
    double cx, cy, a;
    windowInfo bounds;
  } cases[] = {
      {W(0, 0, 3, 1), 1, 0, pi / 2, W(1, -1, 1, 3)},      // counter-clockwise with y up
      {W(0, 0, 2, 2), 0.25, 0.25, pi, W(-1, -1, 3, 3)},  // corners land on 0.5 and -0.5
      {W(10, 20, 30, 40), 25, 40, pi / 6, W(2, 16, 46, 49)},
      {W(10, 20, 30, 40), 25, 40, -pi / 6, W(3, 15, 45, 49)},
      {W(5, 5, 1, 1), 0, 0, 0, W(5, 5, 1, 1)},
      // Past the 16-bit limit the box is held at it, its size kept.
      {W(20000, 0, 2000, 1), -10000, 0, pi, W(-32768, 0, 2000, 1)},
      {W(-30000, 5, 600, 3), 2000, 5, pi, W(32767, 3, 600, 3)},
  };
  for (const auto& c : cases) {
    // The function replaces the window it is given, so it works on a copy of the constant row.
    windowInfo w = c.w;
    wn_rotate_bounds(&w, c.cx, c.cy, c.a);
    expect_window(w, c.bounds);
  }
}

}  // namespace

}  // namespace window_test

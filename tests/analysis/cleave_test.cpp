// The slider cleave after phase connection on a drawn two-rail slider: rails at the sides, regions
// of the cavity between them with known shares of their points inside the cleave window.
#include <gtest/gtest.h>

#include <string>

#include "analysis/slider/cleave.h"
#include "core/errors.h"
#include "support/capture_printf.h"
#include "test_maps.h"

namespace cleave_test {

namespace {

windowInfo W(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

connectParms parms() {
  connectParms p{};
  p.type = 0;  // the cleave connects with type 3 itself
  p.min_area_pixels = 1;
  p.max_area_pixels = 2147483647;
  p.discon_action = 2;
  p.order_by_size = 1;
  return p;
}

// 60 x 50: rails in columns 0-14 and 45-59; in the cavity, A (20-39 x 5-25) inside the cleave
// window (columns 20-39, rows 0-34 for a hogout of 20 and no taper location), B (20-29 x 32-41)
// with exactly 30 % of its points in it, C (31-38 x 32-41 and the point (31, 42)) with 24 of 81,
// and D (16-18, all rows) beside it.
struct Slider : Map {
  Slider() : Map(W(0, 0, 60, 50), kNoData) {
    rect(0, 0, 15, 50, 300).rect(45, 0, 15, 50, 320).rect(20, 5, 20, 21, 900).rect(20, 32, 10, 10, 700);
    rect(31, 32, 8, 10, 650).rect(31, 42, 1, 1, 650).rect(16, 0, 3, 50, 500);
  }
  Slider& rect(int x, int y, int w, int h, int32_t v) {
    for (int r = y; r < y + h; ++r)
      for (int c = x; c < x + w; ++c) at(r, c) = v;
    return *this;
  }
  bool has(int x, int y) { return dm_valid(at(y, x)); }
};

TEST(Cleave, TwoRailsLoseTheCavityRegionsByTheThirtyPercentRule) {
  Slider s;
  const connectParms p = parms();
  ASSERT_EQ(rw_cleave_cv_2rail(&s.m, 20, 0, &p), 0);
  EXPECT_FALSE(s.has(30, 15)) << "A lies inside";
  EXPECT_FALSE(s.has(25, 40)) << "B has 30 % inside";
  EXPECT_TRUE(s.has(35, 40)) << "C has 29.6 % inside";
  EXPECT_TRUE(s.has(17, 10));
  EXPECT_TRUE(s.has(5, 5));
  EXPECT_TRUE(s.has(50, 45));
  EXPECT_EQ(p.type, 0) << "the caller's parameters stay";
  // A taper location of 33 rows: B's share falls to 10 % and it stays.
  Slider t;
  ASSERT_EQ(rw_cleave_cv_2rail(&t.m, 20, 33, &p), 0);
  EXPECT_FALSE(t.has(30, 15));
  EXPECT_TRUE(t.has(25, 40));
}

TEST(Cleave, SizesNotInsideTheDataAreRefusedWithTheirMessages) {
  struct Case {
    int32_t hogout, taper, proximity;
    bool omega;
    const char* line;
  };
  const Case cases[] = {
      {60, 0, 0, false, "Invalid hogwidth in rw_cleave_cv_omega()\n"},
      {20, 50, 0, false, "Invalid taperlen in rw_cleave_cv_omega()\n"},
      {60, 0, 0, true, "Invalid hogout width in rw_cleave_cv_omega()\n"},
      {20, 50, 0, true, "Invalid taper length in rw_cleave_cv_omega()\n"},
      {20, 0, 50, true, "Invalid proximity length in rw_cleave_cv_omega()\n"},
  };
  const connectParms p = parms();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    Slider s;
    CapturePrintf log;
    const int err = k.omega ? rw_cleave_cv_omega(&s.m, k.hogout, k.taper, &p, k.proximity, 3, 0, 0)
                            : rw_cleave_cv_2rail(&s.m, k.hogout, k.taper, &p);
    EXPECT_EQ(err, ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(log.text(), k.line);
    EXPECT_EQ(s.at(15, 30), 900) << "the phase map is unchanged";
  }
}

TEST(Cleave, OmegaSlidersByType) {
  const connectParms p = parms();
  // AAB 1 without a taper location: the last 70 % of the band's rows (rows 15-49) are the cavity;
  // regions with 20 % of their points there go, and nothing of the band stays below it.
  Slider aab;
  ASSERT_EQ(rw_cleave_cv_omega(&aab.m, 20, 0, &p, 0, 3, 0, 0), 0);
  EXPECT_FALSE(aab.has(30, 15)) << "A has half its rows in the cavity window";
  EXPECT_FALSE(aab.has(25, 40));
  EXPECT_FALSE(aab.has(35, 40));
  EXPECT_TRUE(aab.has(5, 25));
  // Three Rails (Split): the middle third of the band's rows (16-31) is cut out, and A with it.
  Slider split;
  ASSERT_EQ(rw_cleave_cv_omega(&split.m, 20, 0, &p, 0, 11, 0, 0), 0);
  EXPECT_FALSE(split.has(30, 20));
  EXPECT_FALSE(split.has(30, 10)) << "A has 10 of its 21 rows in the cut third";
  EXPECT_TRUE(split.has(25, 40));
  // Proximity 3: only regions reaching into the band from beside it go; those inside it stay.
  // F (35-43 x 0-3) reaches in from the right in the band's upper half.
  Slider prox;
  prox.rect(35, 0, 9, 4, 800);
  ASSERT_EQ(rw_cleave_cv_omega(&prox.m, 20, 0, &p, 0, 13, 0, 0), 0);
  EXPECT_FALSE(prox.has(42, 2));
  EXPECT_TRUE(prox.has(30, 15));
  EXPECT_TRUE(prox.has(17, 10));
}

}  // namespace

}  // namespace cleave_test

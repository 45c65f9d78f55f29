#include "phase/two_wavelength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/test_maps.h"

namespace two_wavelength_test {

namespace {

constexpr int32_t ND = kNoData;

TEST(PhaseDifference, ValidPairsSubtractAndInvalidSpreads) {
  struct Case {
    int32_t a, b, want_a, want_b;
  } cases[] = {
      {100, 350, 100, 250},
      {-2000, 1000, -2000, 3000},
      {ND, 5, ND, ND},
      {5, 0x7FFFFFFF, ND, ND},  // anything at or above the no-data value is invalid
      {INT32_MIN, 1, INT32_MIN, int32_t(0x80000001u)},  // wraps as 32-bit
  };
  for (const Case& c : cases) {
    DataMap a(W(2, 3, 1, 1), c.a), b(W(2, 3, 1, 1), c.b);
    ASSERT_EQ(ac_phase_difference(a.p(), b.p()), 0);
    EXPECT_EQ(a.buf[0], c.want_a) << c.a << ", " << c.b;
    EXPECT_EQ(b.buf[0], c.want_b) << c.a << ", " << c.b;
  }
  DataMap a(W(0, 0, 2, 2), 1), b(W(0, 0, 2, 3), 1);
  EXPECT_EQ(ac_phase_difference(a.p(), b.p()), ERR_WINDOWS_MISMATCHED);
}

// Wrapped phase in [-R/2, R/2) of a phase in counts.
int32_t wrap(double counts, int32_t R) { return int32_t(std::lround(counts - R * std::floor(counts / R + 0.5))); }

// A tilted surface with a step of 1.3 fringes at the first wavelength (far more than the fine
// phase can follow) and a hole: the fine phase, unwrapped through the synthetic wavelength, is the
// true phase up to one whole number of fringes over the whole map.
TEST(TwoWavelength, RestoresFringeOrdersAcrossLargeSteps) {
  const double l1 = 0.600, l2 = 0.633, synth = l1 * l2 / (l2 - l1);
  const windowInfo w = W(10, 20, 60, 40);
  for (int code : {0, 1, 2, 3}) {
    SCOPED_TRACE(code);
    const int32_t R = code == 0 ? 4096 : code == 1 ? 32768 : 131072;
    DataMap p1(w, 0), p2(w, 0), truth(w, 0);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const double h = 0.011 * x + 0.007 * y + (x >= 30 ? 1.3 : 0.0) * l1;  // path difference
        const int i = y * 60 + x;
        truth.buf[i] = int32_t(std::lround(h / l1 * R));
        p1.buf[i] = wrap(h / l1 * R, R);
        p2.buf[i] = wrap(h / l2 * R, R);
        if (x > 40 && x < 45 && y > 10 && y < 15) p1.buf[i] = ND;
      }
    DataMap fine(w, 0);
    fine.buf = p1.buf;
    // The synthetic phase p1 - p2 (its fringe is the synthetic wavelength), connected.
    ASSERT_EQ(ac_phase_difference(p2.p(), p1.p()), 0);
    DataMap coarse(w, 0);
    connectParms cp{};
    cp.phase_res = uint8_t(code == 3 ? 2 : code);
    cp.min_area_pixels = 1;
    cp.max_area_pixels = 2147483647;
    cp.discon_action = 2;
    ASSERT_EQ(cn_fconn(p1.p(), coarse.p(), &cp, nullptr, nullptr), 0);
    ASSERT_EQ(ac_two_wavelength_unwrap(fine.p(), coarse.p(), l1, synth, code), 0);
    int64_t order = INT64_MIN;
    for (int i = 0; i < 60 * 40; ++i) {
      if (fine.buf[i] == ND) {
        EXPECT_EQ(coarse.buf[i], ND);
        continue;
      }
      const int64_t d = int64_t(coarse.buf[i]) - truth.buf[i];
      ASSERT_LE(std::llabs(d - R * std::llround(double(d) / R)), 1) << "point " << i;
      if (order == INT64_MIN) order = std::llround(double(d) / R);
      ASSERT_EQ(std::llround(double(d) / R), order) << "point " << i << " in another fringe order";
    }
  }
}

TEST(TwoWavelength, WindowsAndFailuresOfTheConnection) {
  DataMap fine(W(0, 0, 8, 8), 0), coarse(W(4, 4, 8, 8), 0);
  EXPECT_EQ(ac_two_wavelength_unwrap(fine.p(), coarse.p(), 0.6, 10, 1), ERR_WINDOWS_MISMATCHED);
  // Too few points for the connection's minimum area: no region is left to fit the plane to; the
  // fit's error, the scaled values kept.
  DataMap few(W(0, 0, 8, 8), ND);
  few.buf[9] = 100;
  few.buf[10] = 101;
  EXPECT_EQ(ac_two_wavelength_unwrap(fine.p(), few.p(), 1.0, 3.0, 1), ERR_NO_UNIQUE_SOLUTION);
  EXPECT_EQ(few.buf[9], 300);
  EXPECT_EQ(few.buf[10], 303);
}

// Labelling with region ids from a first id: ids are 16-bit, so the count of regions a call can
// give is bounded by the ids left; past them the call fails cleanly.
TEST(LabelRegions, FirstIdAndTheLimitOfIds) {
  const int n = 2768;  // ids 30000 .. 32767
  for (int extra : {0, 1}) {
    const int width = 2 * (n + extra);
    DataMap data(W(0, 0, width, 1), ND), out(W(0, 0, width, 1), 0);
    for (int i = 0; i < n + extra; ++i) data.buf[size_t(2 * i)] = i;
    ShortMap ids(W(0, 0, width, 1), 0);
    connectParms p{};
    p.min_area_pixels = 1;
    p.max_area_pixels = 2147483647;
    p.order_by_size = 1;
    regionList list{0, nullptr};
    const int err = cn_label_regions(data.p(), out.p(), &p, &list, ids.p(), 30000);
    if (extra) {
      EXPECT_EQ(err, ERR_TOO_MANY_REGIONS);
      EXPECT_EQ(list.count, 0);
    } else {
      ASSERT_EQ(err, 0);
      ASSERT_EQ(list.count, n);
      EXPECT_EQ(ids.buf[0], 30000);
      EXPECT_EQ(ids.buf[1], kNoRegion);
      EXPECT_EQ(ids.buf[size_t(2 * (n - 1))], 32767);
      EXPECT_EQ(out.buf[size_t(2 * (n - 1))], n - 1);
    }
    region_list_empty(&list);
  }
  DataMap data(W(0, 0, 4, 1), 1), out(W(0, 0, 4, 1), 0);
  connectParms p{};
  EXPECT_EQ(cn_label_regions(data.p(), out.p(), &p, nullptr, nullptr, -1), ERR_INVALID_PARAM);
}

}  // namespace

}  // namespace two_wavelength_test

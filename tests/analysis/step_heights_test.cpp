// Step heights between test and reference areas, and steps found in single profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "analysis/texture/profiles/step_heights.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"
#include "core/record_alloc.h"
#include "support/capture_printf.h"

namespace step_heights_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// A profile of n points at x = 100 + i whose value at i is f(i), or kNoData where f answers it.
struct Profile {
  slice s;
  Profile(int n, const std::function<int32_t(int)>& f) {
    dm_init_slice(&s);
    s.count = n;
    EXPECT_EQ(dm_alloc_slice(&s), 0);
    for (int i = 0; i < n; ++i) s.items[i] = {100 + i, 3, f(i)};
  }
  ~Profile() { dm_free_slice(&s); }
};

bool in(int i, int a, int b) { return i >= a && i <= b; }

constexpr double kQuarter = 0.78539816339744831;  // atan2(1, 1)

TEST(StepsOneProfile, TestInsideReference) {
  // Reference 0 on points 0..11 and 50 on 28..39; test 100 + i on 14..25.
  Profile ref(40, [](int i) { return in(i, 0, 11) ? 0 : in(i, 28, 39) ? 50 : kNoData; });
  Profile test(40, [](int i) { return in(i, 14, 25) ? 100 + i : kNoData; });
  stepInfo st;
  ASSERT_EQ(st_steps_1d(&ref.s, &test.s, 1.0, &st), 0);
  EXPECT_NEAR(st.prj_stp_lft, 112.5, 1e-9);  // at 11 + (14 - 11) / 2
  EXPECT_NEAR(st.prj_stp_rgt, 126.5 - 50, 1e-9);  // at 25 + (28 - 25) / 2
  EXPECT_NEAR(st.fit_stp, 119.5 - 25, 1e-9);  // the whole reference's line passes (19.5, 25)
  EXPECT_NEAR(st.prj_ang_lft, kQuarter, 1e-12);
  EXPECT_NEAR(st.prj_ang_rgt, kQuarter, 1e-12);
  EXPECT_NEAR(st.fit_ang, -0.5994752529936423, 1e-12);  // atan2(1 - 8400 / 4990, 1)
}

TEST(StepsOneProfile, ReferenceInsideTestAndSideBySide) {
  Profile test(40, [](int i) { return in(i, 0, 11) || in(i, 28, 39) ? 100 : kNoData; });
  Profile ref(40, [](int i) { return in(i, 14, 25) ? i : kNoData; });
  stepInfo st;
  ASSERT_EQ(st_steps_1d(&ref.s, &test.s, 1.0, &st), 0);
  EXPECT_NEAR(st.fit_stp, 100 - 19.5, 1e-9);
  EXPECT_NEAR(st.prj_stp_lft, 100 - 12.5, 1e-9);
  EXPECT_NEAR(st.prj_stp_rgt, 100 - 26.5, 1e-9);
  EXPECT_NEAR(st.prj_ang_rgt, -kQuarter, 1e-12);

  Profile left_ref(40, [](int i) { return in(i, 0, 14) ? 0 : kNoData; });
  Profile right_test(40, [](int i) { return in(i, 17, 39) ? 100 + i : kNoData; });
  ASSERT_EQ(st_steps_1d(&left_ref.s, &right_test.s, 2.0, &st), 0);
  EXPECT_NEAR(st.prj_stp_lft, 115.5, 1e-9);
  EXPECT_NEAR(st.fit_stp, 128, 1e-9);
  EXPECT_EQ(st.prj_ang_lft, st.fit_ang);
  EXPECT_NEAR(st.fit_ang, std::atan2(1, 2), 1e-12);
  EXPECT_EQ(st.prj_stp_rgt, HUGE_VAL);
  EXPECT_EQ(st.prj_ang_rgt, HUGE_VAL);
  // The same two areas the other way round give the right-hand transition.
  ASSERT_EQ(st_steps_1d(&right_test.s, &left_ref.s, 2.0, &st), 0);
  EXPECT_NEAR(st.prj_stp_rgt, -115.5, 1e-9);
  EXPECT_EQ(st.prj_stp_lft, HUGE_VAL);
}

TEST(StepsOneProfile, Failures) {
  CapturePrintf capture;
  stepInfo st;
  Profile a(40, [](int i) { return in(i, 0, 20) ? 0 : kNoData; });
  Profile b(40, [](int i) { return in(i, 0, 39) ? 5 : kNoData; });
  EXPECT_EQ(st_steps_1d(&a.s, &b.s, 1.0, &st), ERR_BAD_PARAM) << "spans starting together";
  EXPECT_EQ(capture.text(), "st_steps_1d: illegal test/ref setUp\n");
  EXPECT_EQ(st.fit_stp, HUGE_VAL);

  // The reference left of the test has 11 points only.
  Profile short_ref(40, [](int i) { return in(i, 0, 10) || in(i, 28, 39) ? 0 : kNoData; });
  Profile mid(40, [](int i) { return in(i, 14, 25) ? 9 : kNoData; });
  EXPECT_EQ(st_steps_1d(&short_ref.s, &mid.s, 1.0, &st), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(st.fit_stp, HUGE_VAL) << "nothing is left half-done";

  Profile few(11, [](int) { return 0; });
  EXPECT_EQ(st_steps_1d(&few.s, &few.s, 1.0, &st), ERR_NOT_ENOUGH_DATA);
  // The count comes before the match: a test of 11 points beside a reference of 40 is too short.
  EXPECT_EQ(st_steps_1d(&a.s, &few.s, 1.0, &st), ERR_NOT_ENOUGH_DATA);
  Profile twelve(12, [](int) { return 0; });
  EXPECT_EQ(st_steps_1d(&twelve.s, &twelve.s, 1.0, &st), ERR_BAD_PARAM) << "12 points pass the count";
  Profile other_len(41, [](int) { return 0; });
  EXPECT_EQ(st_steps_1d(&a.s, &other_len.s, 1.0, &st), ERR_BAD_PARAM);
  Profile shifted(40, [](int) { return 0; });
  shifted.s.items[0].x = 7;
  EXPECT_EQ(st_steps_1d(&a.s, &shifted.s, 1.0, &st), ERR_BAD_PARAM);
  // A test inside a reference that could be measured, but whose last x differs.
  Profile outer(40, [](int i) { return in(i, 0, 12) || in(i, 28, 39) ? 0 : kNoData; });
  Profile inner(40, [](int i) { return in(i, 14, 25) ? 9 : kNoData; });
  ASSERT_EQ(st_steps_1d(&outer.s, &inner.s, 1.0, &st), 0);
  inner.s.items[39].x = 7;
  EXPECT_EQ(st_steps_1d(&outer.s, &inner.s, 1.0, &st), ERR_BAD_PARAM) << "the last x differs";
  Profile empty(40, [](int) { return kNoData; });
  EXPECT_EQ(st_steps_1d(&empty.s, &b.s, 1.0, &st), ERR_ALL_BAD_DATA);
  Profile single(40, [](int i) { return i == 30 ? 1 : kNoData; });
  EXPECT_EQ(st_steps_1d(&a.s, &single.s, 1.0, &st), ERR_NOT_ENOUGH_DATA);
}

TEST(StepsMap, RowsAndColumns) {
  // Rows 0 and 1: the reference 0 on columns 0..11 and 50 on 28..39, the test 100 + i (+ 10 in row
  // 1) between; row 2 has too short a reference on the left.
  Map ref(W(0, 0, 40, 3)), test(W(5, 5, 40, 3)), ref_t(W(0, 0, 3, 40)), test_t(W(0, 0, 3, 40));
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 40; ++i) {
      const int lo = r == 2 ? 1 : 0;
      ref.at(i, r) = in(i, lo, 11) ? 0 : in(i, 28, 39) ? 50 : kNoData;
      test.at(5 + i, 5 + r) = in(i, 14, 25) ? 100 + i + 10 * r : kNoData;
      ref_t.at(r, i) = ref.at(i, r);
      test_t.at(r, i) = test.at(5 + i, 5 + r);
    }
  stepMapInfo out;
  out.plane_step = 17;
  ASSERT_EQ(st_steps_2d(&ref, &test, 0, 1.0, &out), 0);
  EXPECT_EQ(out.plane_step, 17);
  EXPECT_EQ(out.n_lft, 2);
  EXPECT_EQ(out.n_fit, 2);
  EXPECT_NEAR(out.mean_lft, 117.5, 1e-9);
  EXPECT_NEAR(out.min_lft, 112.5, 1e-9);
  EXPECT_NEAR(out.max_lft, 122.5, 1e-9);
  EXPECT_NEAR(out.sdev_lft, 5, 1e-9);
  EXPECT_NEAR(out.mean_rgt, 81.5, 1e-9);
  EXPECT_NEAR(out.ang_mean_lft, kQuarter, 1e-12);
  EXPECT_NEAR(out.ang_sdev_lft, 0, 1e-12);
  stepMapInfo cols;
  ASSERT_EQ(st_steps_2d(&ref_t, &test_t, 1, 1.0, &cols), 0);
  EXPECT_EQ(cols.n_rgt, 2);
  EXPECT_NEAR(cols.mean_fit, out.mean_fit, 1e-9);

  Map narrow(W(0, 0, 39, 3)), low(W(0, 0, 40, 2));
  EXPECT_EQ(st_steps_2d(&ref, &narrow, 0, 1.0, &out), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(st_steps_2d(&ref, &low, 0, 1.0, &out), ERR_IMPROPER_WINDOW) << "the heights differ";
  // An illegal arrangement in one row ends the map.
  for (int i = 0; i < 40; ++i) test.at(5 + i, 6) = i < 30 ? 1 : kNoData;
  CapturePrintf capture;
  EXPECT_EQ(st_steps_2d(&ref, &test, 0, 1.0, &out), ERR_BAD_PARAM);
}

// 3 points without data, then 0 on 20 points, one point half-way up, and the rise on 19 more.
int32_t stepped(int i, int32_t rise) {
  if (i < 3) return kNoData;
  const int k = i - 3;
  return k < 20 ? 0 : k == 20 ? rise / 2 : rise;
}

TEST(StepHeight, SingleProfiles) {
  Profile p(43, [](int i) { return stepped(i, 1000); });
  for (int exclusion : {0, 1, 7}) {
    int step = 0;
    ASSERT_EQ(sm_step_height(&p.s, exclusion, &step), 0) << exclusion;
    EXPECT_EQ(step, 1000);
  }
  int step = -1;
  EXPECT_EQ(sm_step_height(&p.s, 20, &step), ERR_NOT_ENOUGH_DATA) << "10 points left of the step";
  // A clean step: every triple holds two equal values, so the first triple wins and its left line
  // is too short.
  Profile clean(40, [](int i) { return i < 20 ? 0 : 1000; });
  EXPECT_EQ(sm_step_height(&clean.s, 0, &step), ERR_NOT_ENOUGH_DATA);
  // Exactly 12 points on the left: an exclusion of 1 keeps them, 2 does not.
  Profile tight(30, [](int i) { return i < 12 ? 0 : i == 12 ? 300 : 600; });
  ASSERT_EQ(sm_step_height(&tight.s, 1, &step), 0);
  EXPECT_EQ(step, 600);
  EXPECT_EQ(sm_step_height(&tight.s, 2, &step), ERR_NOT_ENOUGH_DATA);
  // Two rises of equal spread (500 both: 0, 500, 1000 and 1000, 1500, 2001): the first is the
  // step. Its right line, fitted over points 15..43 (numpy.polyfit), stands at 723.84 at point 14
  // and counts as 723 (truncated), its left line at 0.
  Profile twice(44, [](int i) { return i < 14 ? 0 : i == 14 ? 500 : i < 29 ? 1000 : i == 29 ? 1500 : 2001; });
  ASSERT_EQ(sm_step_height(&twice.s, 0, &step), 0);
  EXPECT_EQ(step, 723);
  // Each line is truncated, the left one too: 0, 1, 0, 1 ... on points 0..19 (numpy.polyfit:
  // 0.5 + 5/665 (i - 9.5)) stands at 0.579 at the step point 20 and counts as 0.
  Profile alternate(40, [](int i) { return i < 20 ? i % 2 : i == 20 ? 500 : 1000; });
  ASSERT_EQ(sm_step_height(&alternate.s, 0, &step), 0);
  EXPECT_EQ(step, 1000);
  Profile one(30, [](int i) { return i == 4 ? 1 : kNoData; });
  EXPECT_EQ(sm_step_height(&one.s, 0, &step), ERR_NOT_ENOUGH_DATA);
  Profile gaps(30, [](int i) { return i % 3 ? kNoData : i; });
  EXPECT_EQ(sm_step_height(&gaps.s, 0, &step), ERR_NOT_ENOUGH_DATA) << "no three points in a row";
}

TEST(StepHeight, RowsOfAMap) {
  Map m(W(2, 2, 43, 3));
  for (int i = 0; i < 43; ++i) {
    m.at(2 + i, 2) = stepped(i, 1000);
    m.at(2 + i, 3) = 0;
    m.at(2 + i, 4) = stepped(i, -600);
  }
  double mean, max, min, sd;
  int count;
  ASSERT_EQ(st_steps_rows(&m, 0, &mean, &max, &min, &sd, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(mean, 800);
  EXPECT_EQ(max, 1000);
  EXPECT_EQ(min, 600);
  EXPECT_EQ(sd, 200);
  m.fill(5);
  EXPECT_EQ(st_steps_rows(&m, 0, &mean, &max, &min, &sd, &count), ERR_NO_STEP_DATA);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(mean, 0);
}

}  // namespace

}  // namespace step_heights_test

// The roughness and waviness results against numpy's figures for the same maps and profiles
// (tools/roughness_reference.py), their failures as the user meets them, and their names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/texture/spectra/profile_spectrum.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "model/startup/abort_check.h"
#include "runtime/class_def.h"
#include "results/numeric/roughness_results.h"
#include "results/stub_cells.h"
#include "support/roughness_reference.h"
#include "units/no_value.h"

namespace roughness_results_test {

namespace {

// A map and profile cell as the results read it.
class TextureSource : public rt::Object {
  // The map and profiles are borrowed: the pointers belong to locals of the running test, which
  // takes them out again before those locals go.
  TS_OBJECT(TextureSource)
 public:
  bool sharable() const override { return true; }
  void* datamatPtr() { return map; }
  void* sliceCltn() { return &profiles; }
  // Counts the request and answers the cell itself, so a test can tell whether the result asked
  // for fresh records before reading them.
  TextureSource* requestAutocovInfo() { return ++autocovRequests, this; }
  int32_t autocovInfoValid() const { return autocovValid; }
  void* autocovCltn() { return &autocov; }
  datamat* map = nullptr;
  std::vector<slice*> profiles;
  std::vector<autocovInfo*> autocov;
  int32_t autocovValid = 1;
  int autocovRequests = 0;
};

}  // namespace

// Results reach the source by these operation names, so each string must match what a result
// sends. RaDC reads through "datamatPtr", for example, and Ra1DC through "sliceCltn".
TS_CLASS(TextureSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr),
         TS_OP("sliceCltn", sliceCltn), TS_OP("requestAutocovInfo", requestAutocovInfo),
         TS_OP("autocovInfoValid", autocovInfoValid), TS_OP("autocovCltn", autocovCltn));

namespace {

using Map = ReferenceMap;

using Profile = ReferenceProfile;

// Gives each test a fresh model, source and set of numpy figures. A test builds a result with
// make(), processes it and frees it itself, before the destructor releases the source and the
// model.
struct RoughnessResults : ::testing::Test {
  // Runs once before the first test, because make() finds its classes by name.
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  StubModel* model = rt::make<StubModel>();
  TextureSource* source = rt::make<TextureSource>();
  RoughnessReference ref;
  ~RoughnessResults() override {
    source->free();
    model->free();
  }
  // Builds a result of the named class on the shared model and connects it to the shared source. A
  // class that is not a T is recorded as a failure and gives null. The caller owns the result.
  template <class T = NumDC>
  T* make(const char* cls) {
    auto* c = rt::class_named(cls)->perform(rt::sel<"masterModel:">, model).template as<T>();
    EXPECT_NE(c, nullptr) << cls;
    if (c) c->dataSource(source);
    return c;
  }
  static bool near(double got, double want) { return RoughnessReference::near(got, want); }
};

TEST_F(RoughnessResults, ArealFiguresAgreeWithNumpy) {
  // Without this check an empty fixture would pass, as the loop below would have nothing to
  // compare.
  ASSERT_EQ(ref.maps.size(), 3u);
  // Figure index in the fixture line: Ra, Ra about the mean, Rq, Rmax.
  struct Case {
    // A piston of -1 means that removePiston: is not sent. The waviness classes are held to the
    // same figures as the roughness ones, WaDC to that of RaDC for instance: the formula is the
    // same, applied to the map the source gives.
    const char* cls;
    int piston;
    int figure;
  } const cases[] = {{"RaDC", 0, 0}, {"RaDC", 1, 1}, {"RqDC", -1, 2}, {"RtDC", -1, 3},
                     {"WaDC", -1, 0}, {"WqDC", -1, 2}, {"WtDC", -1, 3}};
  for (const auto& mc : ref.maps) {
    Map map(int16_t(mc.w), int16_t(mc.h), mc.z);
    source->map = &map.m;
    for (const Case& c : cases) {
      NumDC* r = make(c.cls);
      if (c.piston >= 0) r->perform(rt::sel<"removePiston:">, c.piston);
      r->process();
      EXPECT_TRUE(r->dataValid()) << c.cls;
      EXPECT_TRUE(near(r->number(), mc.want[size_t(c.figure)])) << c.cls << " piston " << c.piston << ": "
                                                                << r->number() << " numpy " << mc.want[size_t(c.figure)];
      r->free();
    }
  }
  // The last map has been destroyed by now, so its address must not stay in the source.
  source->map = nullptr;
}

// Tells three failures apart. A map of holes reports 841 and a window without columns 614, but a
// missing map is no error: the result is invalid and no message appears.
TEST_F(RoughnessResults, ArealFailuresAsTheUserMeetsThem) {
  Map holes(3, 2, std::vector<int32_t>(6, kNoData));
  Map flat(3, 2, std::vector<int32_t>(6, 100));
  // A window without columns: no window to compute over.
  Map narrow(3, 2, std::vector<int32_t>(6, 100));
  // Narrowed after construction, so the matrix is allocated as usual and only the window is empty.
  narrow.m.window.width = 0;
  // Each source state, and the message it gives (0: none) with the value shown.
  struct Case {
    datamat* map;
    const char* cls;
    int piston;
    int32_t message;
    bool valid;
    double value;
  } const cases[] = {
      {&holes.m, "RaDC", 0, 841, false, kNoValue}, {&holes.m, "RqDC", -1, 841, false, kNoValue},
      {&holes.m, "RtDC", -1, 841, false, kNoValue}, {&holes.m, "WaDC", -1, 841, false, kNoValue},
      {&holes.m, "WqDC", -1, 841, false, kNoValue}, {&holes.m, "WtDC", -1, 841, false, kNoValue},
      {&holes.m, "RaDC", 1, 841, false, kNoValue},  {nullptr, "RaDC", 0, 0, false, kNoValue},
      {nullptr, "RtDC", -1, 0, false, kNoValue},    {&flat.m, "RaDC", 1, 0, true, 0},
      {&flat.m, "RaDC", 0, 0, true, 100},           {&flat.m, "RtDC", -1, 0, true, 0},
      {&flat.m, "RaDC", 2, 0, true, 100},           {&flat.m, "RaDC", -1, 0, true, 100},
      {&narrow.m, "RaDC", 0, 614, false, 0},        {&narrow.m, "RaDC", 1, 614, false, 0},
      {&narrow.m, "RqDC", -1, 614, false, 0},       {&narrow.m, "RtDC", -1, 614, false, 0},
      {&narrow.m, "WaDC", -1, 614, false, 0},       {&narrow.m, "WqDC", -1, 614, false, 0},
      {&narrow.m, "WtDC", -1, 614, false, 0},
  };
  for (const Case& c : cases) {
    source->map = c.map;
    // Both marks outlast a failure. Without the reset, the silent rows with no map would see the
    // message and flag of the rows before them.
    model->lastError_ = 0;
    userAbortFlag = 0;
    NumDC* r = make(c.cls);
    // Only the value 1 removes the mean here: on the flat map of 100, piston 1 gives Ra 0, while
    // 0, 2 and an unset flag give 100. The doMean flag of the per-profile results differs, as
    // there any value but 0 counts as set.
    if (c.piston >= 0) r->perform(rt::sel<"removePiston:">, c.piston);
    r->process();
    EXPECT_EQ(model->lastError_, c.message) << c.cls;
    // A message to the user goes together with the abort flag; neither may come without the other.
    EXPECT_EQ(userAbortFlag, c.message ? 1 : 0) << c.cls;
    EXPECT_EQ(bool(r->dataValid()), c.valid) << c.cls;
    if (c.valid) {
      EXPECT_EQ(r->number(), c.value) << c.cls;
    }
    r->free();
  }
  // The flag is global, so it is cleared for the tests that follow.
  userAbortFlag = 0;
  source->map = nullptr;
}

TEST_F(RoughnessResults, PerProfileFiguresAgreeWithNumpy) {
  std::vector<Profile> profiles;
  for (const auto& p : ref.profiles) profiles.emplace_back(p.z);
  // Addresses are taken in a second loop, once the vector is complete. Growing it in the first
  // loop may move the profiles, which would leave earlier pointers dangling.
  for (Profile& p : profiles) source->profiles.push_back(&p.s);
  // Figure index in the fixture line: Ra Rq Rsk Rku Rmax Rtm H, then (10, 11) Rz and R3z.
  struct Case {
    // Figures 7 to 9 are absent from the table because they are the about-zero forms, which need
    // doMean(0) and have their own test below.
    const char* cls;
    int figure;
  } const cases[] = {{"Ra1DC", 0}, {"Rq1DC", 1}, {"Rsk1DC", 2}, {"Rku1DC", 3}, {"Rt1DC", 4},  {"RzD1DC", 5},
                     {"SwHt1DC", 6}, {"Wa1DC", 0}, {"Wq1DC", 1}, {"Wt1DC", 4}, {"RzI1DC", 10}, {"R3zI1DC", 11}};
  for (const Case& c : cases) {
    auto* r = make<Num1DC>(c.cls);
    r->process();
    // The count is fatal when wrong, since the loop below indexes by profile.
    ASSERT_EQ(r->nValues(), int32_t(profiles.size())) << c.cls;
    int valid = 0;
    for (size_t i = 0; i < profiles.size(); ++i) {
      const double want = ref.profiles[i].want[size_t(c.figure)];
      // The reference also says where no figure exists. Such a profile must show no value and must
      // be missing from nValid().
      valid += !is_no_value(want);
      EXPECT_TRUE(near(r->valueAt(int32_t(i)), want))
          << c.cls << " profile " << i << ": " << r->valueAt(int32_t(i)) << " numpy " << want;
    }
    EXPECT_EQ(r->nValid(), valid) << c.cls;
    // Read as a single number, a per-profile result stands for its first profile.
    EXPECT_EQ(r->number(), r->valueAt(0)) << c.cls;
    EXPECT_TRUE(r->dataValid()) << c.cls;
    r->free();
  }
  // Emptied while the profiles still exist, because the source outlives them.
  source->profiles.clear();
}

// The per-profile rms about zero, count of valid points and average height of each profile, against
// the formulas over the profile's valid points.
TEST_F(RoughnessResults, PerProfileRmsPointsAndAverageHeight) {
  std::vector<Profile> profiles;
  for (const auto& p : ref.profiles) profiles.emplace_back(p.z);
  for (Profile& p : profiles) source->profiles.push_back(&p.s);
  auto* rms = make<Num1DC>("Rms1DC");
  auto* points = make<Num1DC>("Np1DC");
  auto* height = make<Num1DC>("AvgHt1DC");
  for (Num1DC* r : {rms, points, height}) r->process();
  ASSERT_EQ(rms->nValues(), int32_t(profiles.size()));
  for (size_t i = 0; i < profiles.size(); ++i) {
    double s1 = 0, s2 = 0;
    int n = 0;
    // Holes are at or above kNoDataMin and are passed over. The square is formed in double, as the
    // product of two large 32-bit heights would overflow.
    for (int32_t z : ref.profiles[i].z)
      if (z < kNoDataMin) s1 += z, s2 += double(z) * z, ++n;
    EXPECT_EQ(points->valueAt(int32_t(i)), n) << i;
    // The count of points is checked even for a profile without valid points, where it is 0. The
    // rms and the average are compared only if there is a valid point and the profile has at least
    // two points in all.
    if (n < 1 || ref.profiles[i].z.size() < 2) continue;
    // The tolerance is relative, with a small absolute part so that an expected value of 0 can
    // still be met.
    EXPECT_NEAR(rms->valueAt(int32_t(i)), std::sqrt(s2 / n), 1e-9 * std::sqrt(s2 / n) + 1e-12) << i;
    EXPECT_NEAR(height->valueAt(int32_t(i)), s1 / n, 1e-9 * std::fabs(s1 / n) + 1e-12) << i;
  }
  EXPECT_EQ(rms->number(), rms->valueAt(0));
  for (Num1DC* r : {rms, points, height}) r->free();
  source->profiles.clear();
}

// S and Sm with the profiles' points one pixel apart along x: the distances in pixels.
TEST_F(RoughnessResults, SpacingsAgreeWithNumpy) {
  std::vector<Profile> profiles;
  for (const auto& p : ref.profiles) profiles.emplace_back(p.z);
  for (Profile& p : profiles) source->profiles.push_back(&p.s);
  // The number paired with each class is its index in the spacing figures, which are kept apart
  // from the other figures of the profile.
  for (auto [cls, figure] : {std::pair{"S1DC", 0}, std::pair{"Sm1DC", 1}}) {
    auto* r = make<Num1DC>(cls);
    r->process();
    ASSERT_EQ(r->nValues(), int32_t(profiles.size())) << cls;
    for (size_t i = 0; i < profiles.size(); ++i) {
      // Both figures must be there before one is picked by index.
      ASSERT_EQ(ref.profiles[i].spacing.size(), 2u);
      const double want = ref.profiles[i].spacing[size_t(figure)];
      EXPECT_TRUE(near(r->valueAt(int32_t(i)), want))
          << cls << " profile " << i << ": " << r->valueAt(int32_t(i)) << " numpy " << want;
    }
    r->free();
  }
  source->profiles.clear();
}

// A cleared flag lasts for one profile, not for one calculation. The first profile is taken about
// zero, the flag then returns to 1, and the remaining profiles are taken about their means.
TEST_F(RoughnessResults, MeanRemovalFlagOffTakesOneProfileAboutZero) {
  std::vector<Profile> profiles;
  for (const auto& p : ref.profiles) profiles.emplace_back(p.z);
  for (Profile& p : profiles) source->profiles.push_back(&p.s);
  // Figure index of the mean-removed and the about-zero forms.
  for (auto [cls, mean, zero] : {std::tuple{"Ra1DC", 0, 7}, std::tuple{"Rsk1DC", 2, 8}, std::tuple{"Rku1DC", 3, 9}}) {
    auto* r = make<Num1DC>(cls);
    r->doMean(0);
    r->process();
    // The flag has already been set again by the calculation itself; the test never does so.
    EXPECT_EQ(r->doMean(), 1) << cls;
    EXPECT_TRUE(near(r->valueAt(0), ref.profiles[0].want[size_t(zero)])) << cls;
    for (size_t i = 1; i < profiles.size(); ++i)
      EXPECT_TRUE(near(r->valueAt(int32_t(i)), ref.profiles[i].want[size_t(mean)])) << cls << " profile " << i;
    // The next calculation takes every profile about its mean.
    r->dataStale(1);
    r->process();
    EXPECT_TRUE(near(r->valueAt(0), ref.profiles[0].want[size_t(mean)])) << cls;
    // Any flag but 0 is set: every profile about its mean.
    r->doMean(2);
    // Neither the source nor its profiles have changed, so the result is marked stale by hand
    // before it is processed again.
    r->dataStale(1);
    r->process();
    for (size_t i = 0; i < profiles.size(); ++i)
      EXPECT_TRUE(near(r->valueAt(int32_t(i)), ref.profiles[i].want[size_t(mean)])) << cls << " flag 2, profile " << i;
    r->free();
  }
  source->profiles.clear();
}

TEST_F(RoughnessResults, PerProfileEdgeCases) {
  // No collection and an empty one: no values, no failure.
  auto* ra = make<Num1DC>("Ra1DC");
  // The source does not answer this selector. That counts as having no profiles and is not an
  // error.
  ra->dataSelector(rt::sel<"noSuchCollection">);
  ra->process();
  EXPECT_EQ(ra->nValues(), 0);
  EXPECT_EQ(ra->number(), kNoValue);
  ra->dataSelector(rt::sel<"sliceCltn">);
  ra->process();
  EXPECT_EQ(ra->nValues(), 0);
  EXPECT_FALSE(ra->dataValid());
  // One point has no Ra; three profiles whose middle one fails count two values.
  Profile a({5, 9, 2, 7}), one({4}), c({1, 1, 3, 3});
  source->profiles = {&a.s, &one.s, &c.s};
  model->lastError_ = 0;
  ra->dataStale(1);
  ra->process();
  // A failing profile raises no message, unlike a failing map: it only leaves a gap at its own
  // index.
  EXPECT_EQ(model->lastError_, 0);
  EXPECT_EQ(ra->nValid(), 2);
  EXPECT_EQ(ra->valueAt(1), kNoValue);
  EXPECT_DOUBLE_EQ(ra->valueAt(0), 2.25);
  EXPECT_DOUBLE_EQ(ra->number(), 2.25);
  EXPECT_DOUBLE_EQ(static_cast<const statDescr*>(ra->multiValStats())[0].value, 2.25);  // the larger of 2.25 and 1
  ra->free();
  source->profiles.clear();
}

// The lag is counted in points and the result is a distance, so the lag is multiplied by the
// distance per point.
TEST_F(RoughnessResults, CorrelationLengthFromTheAutocovarianceRecords) {
  // Points, squared end-to-end distance, zero-crossing lag; the distance per point is
  // sqrt(d2) / (points - 1). A record of one point has no spacing and none of no point.
  autocovInfo recs[4]{};
  // The spacing is sqrt(100) / 10 = 1, so the length is 2.5 * 1 = 2.5.
  recs[0].npoints = 11, recs[0].length2 = 100, recs[0].corr_length = 2.5;
  // With one point the divisor points - 1 is 0, so the result must be no value although the record
  // has a lag of 1.
  recs[1].npoints = 1, recs[1].length2 = 0, recs[1].corr_length = 1;
  recs[2].npoints = 0;
  // The spacing is sqrt(32) / 4, about 1.414, which makes the length about 2.83.
  recs[3].npoints = 5, recs[3].length2 = 32, recs[3].corr_length = 2;
  source->autocov = {&recs[0], &recs[1], &recs[2], &recs[3]};
  auto* len = make<Num1DC>("AutocovLenDC");
  len->process();
  // One calculation asks the source for its records exactly once.
  EXPECT_EQ(source->autocovRequests, 1);
  ASSERT_EQ(len->nValues(), 4);
  EXPECT_DOUBLE_EQ(len->valueAt(0), 2.5);
  EXPECT_EQ(len->valueAt(1), kNoValue);
  EXPECT_EQ(len->valueAt(2), kNoValue);
  EXPECT_DOUBLE_EQ(len->valueAt(3), 2 * std::sqrt(32.0) / 4);
  EXPECT_EQ(len->nValid(), 2);
  // Records not valid: the values are emptied.
  source->autocovValid = 0;
  len->dataStale(1);
  len->process();
  // The four earlier values must not linger once the source says its records are not valid.
  EXPECT_EQ(len->nValues(), 0);
  EXPECT_FALSE(len->dataValid());
  len->free();
  source->autocov.clear();
}

// The strings follow no rule that could be derived from the class names: RtDC is labelled "Rmax",
// RzD1DC "Rtm", and RaDC shares "D_RA" with Ra1DC while RqDC and Rq1DC differ. Saved files depend
// on them, so keep them letter for letter.
TEST_F(RoughnessResults, NamesAsSavedFilesKnowThem) {
  struct Case {
    const char* cls;
    const char* label;
    const char* ident;
    const char* data;
    int32_t prec;
  } const cases[] = {
      {"RaDC", "Ra", "D_RA", "datamatPtr", 2},         {"RqDC", "Rq", "D_RQ", "datamatPtr", 2},
      {"RtDC", "Rmax", "D_RMAX", "datamatPtr", 2},     {"WaDC", "Wa", "D_WA", "datamatPtr", 2},
      {"WqDC", "Wq", "D_WQ", "datamatPtr", 2},         {"WtDC", "Wmax", "D_WMAX", "datamatPtr", 2},
      {"Ra1DC", "Ra", "D_RA", "sliceCltn", 2},         {"Rq1DC", "Rq", "D_RQ1", "sliceCltn", 2},
      {"Rt1DC", "Rmax", "D_RMAX1", "sliceCltn", 2},    {"Wa1DC", "Wa", "D_WA1", "sliceCltn", 2},
      {"Wq1DC", "Wq", "D_WQ1", "sliceCltn", 2},        {"Wt1DC", "Wmax", "D_WMAX1", "sliceCltn", 2},
      {"RzI1DC", "Rz", "D_RZI", "sliceCltn", 2},       {"RzD1DC", "Rtm", "D_RZD", "sliceCltn", 2},
      {"R3zI1DC", "R3z", "D_R3ZI", "sliceCltn", 2},    {"SwHt1DC", "H", "D_SW_HT", "sliceCltn", 2},
      {"Rsk1DC", "Rsk", "D_RSK", "sliceCltn", 3},      {"Rku1DC", "Rku", "D_RKU", "sliceCltn", 2},
      {"S1DC", "S", "D_S", "sliceCltn", 2},            {"Sm1DC", "Sm", "D_SM", "sliceCltn", 2},
      {"AutocovLenDC", "Correlation Len", "D_AUTOCOV_LEN", "autocovCltn", 2},
  };
  for (const Case& c : cases) {
    NumDC* r = make(c.cls);
    ASSERT_NE(r, nullptr) << c.cls;
    EXPECT_STREQ(r->labelSTR(), c.label) << c.cls;
    EXPECT_STREQ(r->identSTR(), c.ident) << c.cls;
    EXPECT_EQ(r->menuKey(), 3) << c.cls;
    // Selectors are compared in interned form, so the table's string is interned first.
    EXPECT_EQ(r->dataSelector(), rt::intern(c.data)) << c.cls;
    EXPECT_EQ(r->defaultPrec(), c.prec) << c.cls;
    r->free();
  }
  auto* ra = make("RaDC");
  // A new RaDC leaves the mean in; removing it has to be asked for.
  EXPECT_EQ(ra->perform(rt::sel<"removePiston">).integer(), 0);
  ra->free();
  // Made with units, a result keeps them.
  auto* rq = rt::class_named("Rq1DC")
                 ->perform(rt::sel<"masterModel:internalUnits:unitsConverter:">, model, 102, nullptr)
                 .as<NumDC>();
  ASSERT_NE(rq, nullptr);
  // The longer constructor must keep the unit it is given and still set the label of the class.
  EXPECT_EQ(rq->internalUnits(), 102);
  EXPECT_STREQ(rq->labelSTR(), "Rq");
  rq->free();
}

}  // namespace

}  // namespace roughness_results_test

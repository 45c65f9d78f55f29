// The three-zone radius reduction as the measurements come, one series a row: after each
// measurement its answer and the three radii equal a numpy transcription of the reduction
// (tools/three_zone_reference.py) run on the same positions and sags.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/procedures/three_zone_radius.h"
#include "support/run_shell.h"
#include "test_data.h"

namespace three_zone_radius_test {

namespace {

struct Event {
  int zone;
  double position, sag;
};

}  // namespace

TEST(ThreeZoneRadius, ReductionEqualsNumpyMeasurementByMeasurement) {
  struct Row {
    const char* name;
    double f_number;
    std::vector<Event> events;
    std::vector<int> answers;  // the reduction's answer after each event
  } rows[] = {
      {"a concave part, zone by zone", 1.5,
       {{0, 0.001, 1e-7}, {1, -0.2, 2e-6}, {2, -0.21, 3e-6}, {3, -0.215, 4e-6}}, {0, 0, 0, 0}},
      {"a convex part, slid the other way", 2.0,
       {{0, -0.003, -2e-7}, {1, 0.15, -1e-6}, {2, 0.152, -2e-6}, {3, 0.158, -1.5e-6}}, {0, 0, 0, 0}},
      {"the inner zone measured again reduces the middle again", 1.5,
       {{0, 0.001, 1e-7}, {1, -0.2, 2e-6}, {2, -0.21, 3e-6}, {1, -0.199, 2.2e-6}}, {0, 0, 0, 0}},
      {"the outer zone waits for the middle", 1.5,
       {{0, 0.001, 1e-7}, {1, -0.2, 2e-6}, {3, -0.215, 4e-6}, {2, -0.21, 3e-6}}, {0, 0, 0, 0}},
      {"a zone not moved from the cat's eye", 1.5, {{0, 0.001, 1e-7}, {1, 0.00105, 2e-6}}, {0, 878}},
      // A slide of 0.1 mm is enough, either way; just under it is not.
      {"slid exactly 0.1 mm", 1.5, {{0, 0, 0}, {1, 0.0001, 2e-9}}, {0, 0}},
      {"slid exactly 0.1 mm back", 1.5, {{0, 0, 0}, {1, -0.0001, 2e-9}}, {0, 0}},
      {"slid just under 0.1 mm", 1.5, {{0, 0, 0}, {1, -0.0000999, 2e-9}}, {0, 878}},
      {"an f-number of 0.4: no focus error at the cat's eye", 0.4, {{0, 0.001, 1e-7}, {1, -0.2, 2e-6}}, {171, 171}},
      // The inner zone's centre is nearer than the middle zone's rim half-diameter: no real
      // centre for the middle zone.
      {"a middle zone wider than the inner centre distance", 1.5,
       {{0, 0.001, 0}, {1, -0.008, 0}, {2, -0.012, 1e-6}, {3, -0.013, 1e-6}}, {0, 0, 171, 171}},
  };
  const double diameters[3] = {0.02, 0.04, 0.06};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::ostringstream command;
    command.precision(17);
    command << "/usr/bin/python3 " << TS_THREE_ZONE_REFERENCE << " " << r.f_number;
    for (double d : diameters) command << " " << d;
    for (const Event& e : r.events) command << " " << e.zone << "," << e.position << "," << e.sag;
    std::istringstream numpy(run_shell(command.str()));
    ZoneRecord zones[4];
    for (ZoneRecord& z : zones) z = {0, 0, std::nan(""), 0};
    ThreeZoneState state;
    for (size_t i = 0; i < r.events.size(); ++i) {
      const Event& e = r.events[i];
      zones[e.zone].position = e.position, zones[e.zone].sag = e.sag, zones[e.zone].state = 1;
      const int32_t got = three_zone_reduce(zones, &state, r.f_number, diameters);
      int want = -1;
      std::string radius[3];
      ASSERT_TRUE(numpy >> want >> radius[0] >> radius[1] >> radius[2]) << "numpy's line " << i;
      EXPECT_EQ(got, want) << "after event " << i;
      EXPECT_EQ(got, r.answers[i]) << "after event " << i;
      for (int k = 0; k < 3; ++k) {
        const double numpy_r = std::stod(radius[k]), ours = zones[k + 1].radius;
        if (std::isnan(numpy_r))
          EXPECT_TRUE(std::isnan(ours)) << "zone " << k + 1 << " after event " << i << ": " << ours;
        else
          EXPECT_NEAR(ours, numpy_r, 1e-12 * std::fabs(numpy_r)) << "zone " << k + 1 << " after event " << i;
      }
    }
  }
}

// The focus error of a sag over an aperture of f-number n: s / (1 - sqrt(1 - 1/(4 n^2))), none
// below n = 0.5.
TEST(ThreeZoneRadius, FocusErrorHasNoValueBelowHalf) {
  double e = 0;
  ASSERT_TRUE(focus_error(1e-6, 1.5, &e));
  EXPECT_NEAR(e, 1e-6 / (1 - std::sqrt(1 - 1 / 9.0)), 1e-18);
  ASSERT_TRUE(focus_error(1e-6, 0.5, &e));
  EXPECT_DOUBLE_EQ(e, 1e-6);
  EXPECT_FALSE(focus_error(1e-6, 0.4, &e));
  EXPECT_FALSE(focus_error(1e-6, 0, &e));
}

}  // namespace three_zone_radius_test

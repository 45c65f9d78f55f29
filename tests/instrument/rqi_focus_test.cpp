// The RQI focus position from the system matrix, the sphere's reference distance and the focus
// offset file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "instrument/rqi/rqi_config.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace rqi_focus_test {

namespace {

// Checks the focus position computed from a system matrix, a reference distance and an offset
// file. Tests put matrix_of_test into the rqi_get_system_focus_info hook, and it hands back what
// g_abcd and g_ref hold, so a case fills both before calling rqi_calc_focus_pos. RqiConfig
// supplies a temporary configuration directory and puts the hook back afterwards.
double g_abcd[4];
double g_ref = 0;
int matrix_of_test(const char*, const char*, double abcd[4], rqiTransSphere* out) {
  for (int k = 0; k < 4; ++k) abcd[k] = g_abcd[k];
  out->ref_distance = g_ref;
  return 0;
}

struct RqiConfig {
  TempDir dir;
  // Captured at construction, so the fixture must exist before a test replaces the hook.
  rqiSystemFocusInfoFn saved = rqi_get_system_focus_info;
  RqiConfig() {
    mkdir((dir / "rqi").c_str(), 0700);
    setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
    tb_reset_config_dirs();
  }
  ~RqiConfig() {
    rqi_get_system_focus_info = saved;
    unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next read; an earlier offset is overwritten.
  void offset(const std::string& text) { std::ofstream(dir / "rqi/FocusOffset.txt") << text; }
};

TEST(RqiFocus, PositionFromTheSystemMatrix) {
  RqiConfig cfg;
  rqi_get_system_focus_info = matrix_of_test;
  struct Case {
    double a, b, c, d, ref, distance;
    const char* offset;
    double want;
  } cases[] = {
      // A pure shift of 10 mm: the same focus whatever the distance.
      {0, -10, 0, 1, 100, 0, "0\n", 10},
      {0, -10, 0, 1, 100, 73.5, "0\n", 10},
      // s = 60: -(60 + 2) / (0.6 + 1) + 0.5.
      {1, 2, 0.01, 1, 100, 40, "  0.5 \r\n", -38.25},
      // s = -20: -(2 (-20) - 1) / (-0.05 (-20) + 3) - 1.25.
      {2, -1, -0.05, 3, 30, 50, "-1.25", 41.0 / 4.0 - 1.25},
  };
  // With s = ref - distance, the expected value is -(A s + B) / (C s + D) + offset. Third case: s
  // = 100 - 40 = 60, -62 / 1.6 = -38.75, plus 0.5 gives -38.25.
  for (const Case& c : cases) {
    g_abcd[0] = c.a, g_abcd[1] = c.b, g_abcd[2] = c.c, g_abcd[3] = c.d;
    g_ref = c.ref;
    cfg.offset(c.offset);
    double pos = 0;
    ASSERT_EQ(rqi_calc_focus_pos(nullptr, "", c.distance, &pos), 0);
    EXPECT_DOUBLE_EQ(pos, c.want) << c.distance;
  }
  // C s + D = 0: no focus position.
  g_abcd[0] = 1, g_abcd[1] = 0, g_abcd[2] = 0.1, g_abcd[3] = -2;
  // With distance 10, s = 20 and 0.1 * 20 - 2 = 0.
  g_ref = 30;
  double pos = 0;
  EXPECT_EQ(rqi_calc_focus_pos(nullptr, nullptr, 10, &pos), ERR_PARAM_OUT_OF_RANGE);
}

TEST(RqiFocus, ConfigurationFaults) {
  RqiConfig cfg;
  double pos = 0;
  // The hook still has its initial value here.
  EXPECT_EQ(rqi_calc_focus_pos(nullptr, nullptr, 10, &pos), ERR_RQI_CONFIG_DATA);
  rqi_get_system_focus_info = matrix_of_test;
  const std::string path = cfg.dir / "rqi/FocusOffset.txt";
  CapturePrintf log;
  // The rqi directory exists, but no offset file has been written yet.
  EXPECT_EQ(rqi_calc_focus_pos(nullptr, nullptr, 10, &pos), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(log.text(), "rqi_get_focus_offset: error reading config file \"" + path + "\"\n");
  cfg.offset("offset 3\n");
  log.clear();
  EXPECT_EQ(rqi_calc_focus_pos(nullptr, nullptr, 10, &pos), ERR_INVALID_CONFIG_FILE);
  EXPECT_EQ(log.text(), "rqi_get_focus_offset: error reading focus offset from file \"" + path + "\"\n");
}

}  // namespace

}  // namespace rqi_focus_test

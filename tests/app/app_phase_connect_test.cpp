// The application's phase connection hands the connected map to the analysis plug-in for a
// further pass when the connection settings ask for it, and answers the plug-in's failure.
#include <gtest/gtest.h>

#include <cstdint>

#include "analysis/white_light/fda_spider.h"
#include "app/engine/app2.h"
#include "core/errors.h"
#include "core/record_owner.h"
#include "core/records.h"
#include "core/result_records.h"
#include "support/capture_printf.h"
#include "support/sim_spider.h"
#include "test_data.h"

namespace app_phase_connect_test {

TEST(PhaseConnect, ThePluginPassRunsOnlyWhenAskedAndItsFailureIsAnswered) {
  App2* app = rt::make<App2>();
  const windowInfo w{0, 0, 8, 6};
  // Where the plug-in is not to be called the counts of a call (phase resolution 2) would differ
  // from those it kept; where it is, it sees those of phase resolution 1.
  struct Case {
    int32_t spider;
    const char* library;
    uint8_t phase_res;
    bool fails;
    bool called;
  } cases[] = {
      {0, TS_SIM_SPIDER, 2, false, false},  // not asked
      {1, "/nonexistent/libTs8TsxAnalysis.so", 2, true, false},
      {1, TS_SIM_SPIDER, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spider);
    SCOPED_TRACE(c.library);
    fda_spider_library(c.library);
    DataOwner phase(w), out(w);
    ASSERT_EQ(phase.alloc(), 0);
    ASSERT_EQ(out.alloc(), 0);
    for (int32_t i = 0; i < phase.m.size; ++i) phase.m.matrix[i] = 1000;
    connectParms cp{};
    cp.phase_res = c.phase_res;
    cp.min_area_pixels = 1;
    cp.max_area_pixels = w.width * w.height;
    cp.spider = c.spider;
    const int32_t before = sim_spider_last_counts();
    CapturePrintf log;
    const int32_t answer = app->phaseConnect(nullptr, 0, &phase.m, &out.m, &cp, nullptr, nullptr);
    EXPECT_EQ(answer != 0, c.fails) << log.text();
    EXPECT_EQ(sim_spider_last_counts(), c.called ? 32768 : before);
  }
  fda_spider_library(nullptr);
  app->free();
}

}  // namespace app_phase_connect_test

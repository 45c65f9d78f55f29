// The application's phase connection hands the connected map to the analysis plug-in for a
// further pass when the connection settings ask for it, and answers the plug-in's failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "analysis/white_light/fda_spider.h"
#include "app/engine/app2.h"
#include "app_build.h"
#include "instrument/acquisition/acq_parms.h"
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

// Two closed rings of phase, each winding once around its loop, so that no connection is free of
// a discontinuity; a third, sound region at the right when asked.
void rings(datamat* m, bool sound_region) {
  const int32_t F = 32768;
  const int32_t stride = m->window.width;
  for (int32_t i = 0; i < m->size; ++i) m->matrix[i] = kNoData;
  for (int base : {0, 12}) {
    int64_t i = 0;
    auto put = [&](int x, int y) { m->matrix[y * stride + base + x] = int32_t((i++ * F / 28) % F); };
    for (int x = 0; x < 7; ++x) put(x, 0);
    for (int y = 0; y < 7; ++y) put(7, y);
    for (int x = 7; x > 0; --x) put(x, 7);
    for (int y = 7; y > 0; --y) put(0, y);
  }
  if (sound_region) m->matrix[0 * stride + 21] = m->matrix[1 * stride + 21] = 9;
}

// The connection's two discontinuity outcomes are warnings: the status line names them and the
// connection answers success; the filter the retries settled on goes back into the settings.
TEST(PhaseConnect, DiscontinuitiesAreShownAsStatusAndTheConnectionGoesOn) {
  App* a = build("OrvaneApp");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->isKindOf(App2::staticClass()));
  auto* app = static_cast<App2*>(a);
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  ap->valid = 1;
  struct Case {
    const char* name;
    int32_t action;
    bool sound_region;
    const char* status;
    float filter;  // written back
  } cases[] = {
      // Retries from 10 % by 0.4 of the rest up to 100 until a step is under half a percent.
      {"exit after the retries", 1, false, " Discontinuity in phase data. ", 99.09301f},
      {"delete", 0, true, " Deleted discontinuous regions. ", 0.0f},
  };
  const windowInfo w{0, 0, 22, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataOwner phase(w), out(w);
    ASSERT_EQ(phase.alloc(), 0);
    ASSERT_EQ(out.alloc(), 0);
    rings(&phase.m, c.sound_region);
    connectParms cp{};
    cp.type = 3;
    cp.phase_res = 1;
    cp.min_area_pixels = 1;
    cp.max_area_pixels = 2147483647;
    cp.discon_action = c.action;
    cp.discon_filter = 10;
    cp.order_by_size = 1;
    ap->discon_filter = -1;
    app->statusMessageSTR("");
    CapturePrintf log;
    EXPECT_EQ(app->phaseConnect(nullptr, 0, &phase.m, &out.m, &cp, nullptr, nullptr), 0) << log.text();
    rt::Object* status = app->lookupCell("APP/A_MISC/A_STATUS");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(std::string(status->perform(rt::sel<"string">).str()), c.status);
    EXPECT_NEAR(ap->discon_filter, c.filter, 1e-4);
  }
  app->free();
}

}  // namespace app_phase_connect_test

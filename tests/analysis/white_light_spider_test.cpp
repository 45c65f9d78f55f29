// The further connection pass of the analysis plug-in, against the simulated plug-in: the load
// and its two failures with their messages, the counts per fringe of each phase resolution, the
// plug-in's own answer, and the library staying loaded once found.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/white_light/fda_spider.h"
#include "core/errors.h"
#include "core/records.h"
#include "support/capture_printf.h"
#include "support/sim_spider.h"
#include "test_data.h"

namespace white_light_spider_test {

namespace {

class Spider : public testing::Test {
 protected:
  void TearDown() override { fda_spider_library(nullptr); }
  static datamat map_of(std::vector<int32_t>& v, int16_t w, int16_t h) {
    datamat m{};
    m.window = {0, 0, w, h};
    m.size = w * h;
    m.matrix = v.data();
    return m;
  }
};

TEST_F(Spider, LoadFailuresAreToldAndAnswered) {
  std::vector<int32_t> v(4, 0);
  datamat m = map_of(v, 2, 2);
  connectParms cp{};
  struct Case {
    const char* library;
    int err;
    std::string message;
  } cases[] = {
      {nullptr, ERR_TSX_NO_DLL, std::string("Error loading DLL ") + kSpiderLibraryName + "\n"},
      {TS_SIM_SPIDER_NO_ENTRY, ERR_TSX_FUNCTION_MAP,
       std::string("Loaded DLL ") + TS_SIM_SPIDER_NO_ENTRY + "\nError accessing function tsx_connect_spider in DLL " +
           TS_SIM_SPIDER_NO_ENTRY + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library ? c.library : "default name");
    fda_spider_library(c.library);
    CapturePrintf log;
    EXPECT_EQ(fda_connect_spider(&m, &cp), c.err);
    EXPECT_EQ(log.text().compare(0, c.message.size(), c.message), 0) << log.text();
    // A failed load is tried again on the next call.
    log.clear();
    EXPECT_EQ(fda_connect_spider(&m, &cp), c.err);
    EXPECT_FALSE(log.text().empty());
  }
  // The library without its entry was released again.
  EXPECT_EQ(dlopen(TS_SIM_SPIDER_NO_ENTRY, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(Spider, PluginConnectsInPlaceWithTheCountsOfThePhaseResolution) {
  fda_spider_library(TS_SIM_SPIDER);
  struct Case {
    uint8_t phase_res;
    int32_t counts;
  } cases[] = {{0, 4096}, {1, 32768}, {2, 131072}, {7, 4096}};
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.phase_res));
    // One row with a jump of one and a fifth fringes between its second and third points, and a
    // point of no data that the plug-in passes over.
    const int32_t C = c.counts;
    std::vector<int32_t> v{100, 150, 150 + C + C / 5, kNoData, 170 + C + C / 5};
    datamat m = map_of(v, 5, 1);
    connectParms cp{};
    cp.phase_res = c.phase_res;
    CapturePrintf log;
    ASSERT_EQ(fda_connect_spider(&m, &cp), 0);
    EXPECT_EQ(sim_spider_last_counts(), C);
    EXPECT_EQ(v, (std::vector<int32_t>{100, 150, 150 + C / 5, kNoData, 170 + C / 5}));
    // Loaded once for the process: later calls do not load again.
    EXPECT_EQ(log.text().find("Loaded DLL") != std::string::npos, first) << log.text();
    first = false;
  }
  // The plug-in's failure: a map with no valid point.
  std::vector<int32_t> empty(6, kNoData);
  datamat m = map_of(empty, 3, 2);
  connectParms cp{};
  EXPECT_EQ(fda_connect_spider(&m, &cp), ERR_CONNECT_SPIDER);
  EXPECT_EQ(fda_connect_spider(nullptr, &cp), ERR_INVALID_PARAM);
}

}  // namespace

}  // namespace white_light_spider_test

// Scripts run the data operations without their dialogs: each keyword reaches its operation with
// the script's argument (the rotation angle in the interpreter's angle mode), the map changes by
// the operation's formula, and the operation's refusal is the script's error text; and a camera
// with an area of interest takes a script's origin.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <string>

#include "app/app.h"
#include "app_build.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "runtime/char_string.h"
#include "script_run.h"
#include "support/temp_dir.h"
#include "toolkit/fake_clock.h"

namespace {

constexpr int N = 9;  // a square map, so that a quarter turn keeps its window

int32_t value(int x, int y) { return (x * 3 + y) % 11 == 4 ? kNoData : 100 + 13 * x - 7 * y + x * y; }

struct DataScripts : ::testing::Test {
  Options options;
  App* app = nullptr;
  TempDir dir;
  void SetUp() override {
    fakeclock::hurry();
    app = build("OrvaneApp");
    ASSERT_NE(app, nullptr);
    datamat dm{};
    dm.window = {0, 0, N, N};
    ASSERT_EQ(dm_alloc_data(&dm), 0);
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) dm.matrix[y * N + x] = value(x, y);
    swinfo sw{};
    sw.type = 1;
    dfAttr attr{};
    attr.camera_width = N;
    attr.camera_height = N;
    attr.intf_scale_factor = 0.5f;
    attr.wavelength_in = 632.8e-9f;
    attr.obliquity_factor = 1;
    attr.lateral_res = 2.5e-5f;
    ASSERT_EQ(df_write_data_file((dir / "data.dat").c_str(), &sw, &attr, nullptr, &dm), 0);
    dm_free_data(&dm);
  }
  void TearDown() override {
    fakeclock::uninstall();
    if (app) app->free();
  }
  std::string run(const std::string& lines) {
    return run_script_lines(app, "6 loaddata(\"" + dir / "data.dat" + "\")\n" + lines);
  }
  int32_t at(int x, int y) {
    const datamat& m = app->map();
    const windowInfo& w = m.window;
    if (x < w.x || y < w.y || x >= w.x + w.width || y >= w.y + w.height) return kNoData;
    const int32_t v = m.matrix[(y - w.y) * w.width + (x - w.x)];
    return v >= kNoDataMin ? kNoData : v;
  }
};

TEST_F(DataScripts, EachKeywordChangesTheMapByItsFormula) {
  using Expect = std::function<int32_t(int, int)>;
  // The operation's formula at the valid points; the points without data stay so.
  auto valid = [](int32_t (*f)(int32_t)) {
    return [f](int x, int y) { return value(x, y) == kNoData ? kNoData : f(value(x, y)); };
  };
  const struct {
    const char* lines;
    Expect expect;
  } cases[] = {
      {"10 scaledata(3)\n", valid([](int32_t v) { return 3 * v; })},
      {"10 scaledata(1)\n", value},
      {"10 invertdata\n", valid([](int32_t v) { return -v; })},
      {"10 flipdatax\n", [](int x, int y) { return value(N - 1 - x, y); }},
      {"10 flipdatay\n", [](int x, int y) { return value(x, N - 1 - y); }},
      {"10 translatedata(\"2, 1\")\n", [](int x, int y) { return x < 2 || y < 1 ? kNoData : value(x - 2, y - 1); }},
      {"10 reversedata\n", [](int x, int y) { return value(x, y) == kNoData ? 1 : kNoData; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    ASSERT_EQ(run(c.lines), "");
    ASSERT_TRUE(app->cnMatValid(0));
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) ASSERT_EQ(at(x, y), c.expect(x, y)) << x << "," << y;
  }
}

// rotatedata takes degrees in deg mode and radians in rad mode (a program's start): a quarter turn
// either way turns the map alike, and is not the map unturned.
TEST_F(DataScripts, RotationInTheScriptsAngleMode) {
  auto snapshot = [this] {
    std::vector<int32_t> points;
    const windowInfo& w = app->map().window;
    for (int y = w.y; y < w.y + w.height; ++y)
      for (int x = w.x; x < w.x + w.width; ++x) points.push_back(at(x, y));
    return points;
  };
  ASSERT_EQ(run(""), "");
  const std::vector<int32_t> plain = snapshot();
  ASSERT_EQ(run("10 deg\n20 rotatedata(90)\n"), "");
  const std::vector<int32_t> degrees = snapshot();
  ASSERT_EQ(run("10 rad\n20 rotatedata(1.5707963267948966)\n"), "");
  EXPECT_EQ(snapshot(), degrees);
  EXPECT_NE(degrees, plain);
  ASSERT_EQ(run("10 rad\n20 rotatedata(90)\n"), "");
  EXPECT_NE(snapshot(), degrees) << "90 radians is not a quarter turn";
}

TEST_F(DataScripts, RefusalsAreTheScriptsErrorText) {
  // Nothing loaded: the operation's own message.
  const std::string none = run_script_lines(app, "10 scaledata(2)\n");
  EXPECT_EQ(none.substr(0, 5), "200:\n");
  EXPECT_GT(none.size(), 7u);
  EXPECT_NE(run("10 adddata(\"" + dir / "missing.dat" + "\")\n"), "");
  // The class's feature table is shared by every application of the class.
  int32_t& feature = app->appFeaturesPtr()->manipulateFeature;
  const int32_t kept = feature;
  feature = 0;
  EXPECT_EQ(run("10 flipdatax\n"), "200:\n Feature is not implemented. \n");
  feature = kept;
}

}  // namespace

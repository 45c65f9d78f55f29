// Changing the data in place, as a script and as the user does it: each operation against the
// map's own formula, the exits that leave the cells alone, the prompts, the file arithmetic with
// its checks and rescaling, the vibration-corrected conversion against a stand-in plug-in, and
// the average of several files against numpy.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "analysis/white_light/fda_spider.h"
#include "app/engine/app2.h"
#include "instrument/acquisition/acq_parms.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "app/fid_editor.h"
#include "app/keeping_app.h"
#include "app/file_manager/file_manager.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "files/data_file/ascii_file.h"
#include "files/data_file/data_file.h"
#include "files/error_correction.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/sim_spider.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/fake_clock.h"
#include "views/params/bool_pc.h"

namespace app_manipulate_test {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int W = 12, H = 9;

std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

// The test map: a gradient with holes.
int32_t value(int x, int y) { return (x + y) % 7 == 3 ? kNoData : 100 + 13 * x - 7 * y; }

struct File {
  File(int16_t w = W, int16_t h = H) {
    dm.window = {0, 0, w, h};
    EXPECT_EQ(dm_alloc_data(&dm), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) dm.matrix[y * w + x] = value(x, y);
    attr.camera_width = w;
    attr.camera_height = h;
    attr.intf_scale_factor = 0.5f;
    attr.wavelength_in = 632.8e-9f;
    attr.obliquity_factor = 1;
    attr.lateral_res = 2.5e-5f;
    attr.phase_res = 0;
    sw.type = 1;
  }
  ~File() { dm_free_data(&dm); }
  File(const File&) = delete;
  void write(const std::string& path) const { ASSERT_EQ(df_write_data_file(path.c_str(), &sw, &attr, nullptr, &dm), 0); }
  swinfo sw{};
  dfAttr attr{};
  datamat dm{};
};

// The value of the map at a camera pixel; kNoData outside its window.
int32_t at(const datamat& m, int x, int y) {
  const windowInfo& w = m.window;
  if (x < w.x || y < w.y || x >= w.x + w.width || y >= w.y + w.height) return kNoData;
  const int32_t v = m.matrix[(y - w.y) * w.width + (x - w.x)];
  return v >= kNoDataMin ? kNoData : v;
}

ParamCell* cell(App* app, const char* ident) { return app->valueCellWithIdent(ident); }
void setKey(App* app, const char* ident, int32_t key) { cell(app, ident)->perform(rt::sel<"selectionKey:">, key); }
void setNumber(App* app, const char* ident, double v) { cell(app, ident)->perform(rt::sel<"number:">, v); }
int32_t keyOf(App* app, const char* ident) { return cell(app, ident)->perform(rt::sel<"selectionKey">).integer(); }

// Scripted answers to the prompts, and what was asked.
struct Asked {
  std::string text;
  double dflt, lo, hi;
  std::string dfltText;
  int chars = 0;  // a text prompt's width
};
std::deque<double> g_numbers;  // NaN stands for Escape
std::deque<std::string> g_texts;  // "\x1b" stands for Escape
std::vector<Asked> g_asked;

bool scriptedNumber(const char* text, double dflt, double lo, double hi, double* out) {
  g_asked.push_back({text, dflt, lo, hi, ""});
  if (g_numbers.empty()) {
    ADD_FAILURE() << "asked for a number too many";
    return false;
  }
  const double v = g_numbers.front();
  g_numbers.pop_front();
  if (std::isnan(v)) return false;
  *out = v;
  return true;
}

bool scriptedText(const char* caption, const char* dflt, int chars, bool, std::string* out) {
  g_asked.push_back({caption, 0, 0, 0, dflt, chars});
  if (g_texts.empty()) {
    ADD_FAILURE() << "asked for a text too many";
    return false;
  }
  const std::string v = g_texts.front();
  g_texts.pop_front();
  if (v == "\x1b") return false;
  *out = v;
  return true;
}

class Manipulate : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStartupOptions();
    const DataPrompts scripted{&scriptedNumber, &scriptedText};
    saved_ = set_data_prompts(&scripted);
    g_numbers.clear();
    g_texts.clear();
    g_asked.clear();
    // The progress box of each file loaded stays up its second by spinning on the clock, which
    // these tests do not judge.
    fakeclock::hurry();
    app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
    ASSERT_NE(app, nullptr);
    userAbortFlag = 0;
    file.write(dir / "data.dat");
    load();
  }
  void TearDown() override {
    fakeclock::uninstall();
    set_data_prompts(&saved_);
    if (app) app->free();
    resetStartupOptions();
    userAbortFlag = 0;
    EXPECT_TRUE(g_numbers.empty() && g_texts.empty()) << "scripted answers left over";
  }
  void load() {
    userAbortFlag = 0;
    ASSERT_EQ(take(app->loadDataFrom((dir / "data.dat").c_str())), "");
    ASSERT_TRUE(app->cnMatValid(0));
  }
  std::string run(int32_t code, double v) {
    userAbortFlag = 0;
    return take(app->manipulateData(code, 0, &v));
  }
  std::string run(int32_t code, const char* text = nullptr) {
    userAbortFlag = 0;
    return take(app->manipulateData(code, 0, const_cast<char*>(text)));
  }
  std::string ask(int32_t code) {
    userAbortFlag = 0;
    return take(app->manipulateData(code, 1, nullptr));
  }
  // Gives the application intensity frames of the given count, all pixels at the intensity.
  void frames(int16_t n, uint16_t intensity, int16_t w = W, int16_t h = H) {
    acmat* ac = app->acmatPtr();
    dm_free_ac(ac);
    const windowInfo win{0, 0, w, h};
    ASSERT_EQ(dm_resize_ac(ac, &win, n, 0), 0);
    ac->range = 4095;
    for (int32_t i = 0; i < int32_t(w) * h * n; ++i) ac->matrix[i] = intensity;
    app->measurement().setAcMatValidIndex(1, 0);
  }

  DataPrompts saved_{};
  App2* app = nullptr;
  TempDir dir;
  File file;
};

// ---- the operations against their formulas

TEST_F(Manipulate, EachOperationChangesTheMapByItsFormula) {
  using Expect = int32_t (*)(int x, int y);
  const struct {
    int32_t code;
    double number;
    const char* text;
    Expect expect;
  } cases[] = {
      {3, 3, nullptr, [](int x, int y) { return value(x, y) == kNoData ? kNoData : 3 * value(x, y); }},
      {3, -2, nullptr, [](int x, int y) { return value(x, y) == kNoData ? kNoData : -2 * value(x, y); }},
      {4, 0, nullptr, [](int x, int y) { return value(x, y) == kNoData ? kNoData : -value(x, y); }},
      {6, 0, nullptr, [](int x, int y) { return value(W - 1 - x, y); }},
      {7, 0, nullptr, [](int x, int y) { return value(x, H - 1 - y); }},
      {15, 0, "2, 1", [](int x, int y) { return x < 2 || y < 1 ? kNoData : value(x - 2, y - 1); }},
      {15, 0, "-3\t-2", [](int x, int y) { return x >= W - 3 || y >= H - 2 ? kNoData : value(x + 3, y + 2); }},
      {17, 0, nullptr, [](int x, int y) { return value(x, y) == kNoData ? 1 : kNoData; }},
      {16, 0, nullptr, value},
      {0, 0, nullptr, value},
      {42, 0, nullptr, value},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    load();
    const std::string m = c.text ? run(c.code, c.text) : c.code == 3 ? run(c.code, c.number) : run(c.code);
    EXPECT_EQ(m, "");
    EXPECT_EQ(userAbortFlag, 0);
    ASSERT_TRUE(app->cnMatValid(0));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(at(app->map(), x, y), c.expect(x, y)) << x << "," << y;
  }
  // Inverting toggles the recorded sign, and the attribute says so.
  load();
  EXPECT_EQ(run(4), "");
  EXPECT_EQ(app->dfattrPtr()->sign, 1);
  EXPECT_EQ(keyOf(app, "A_DATA_SIGN"), 1);
  EXPECT_EQ(run(4), "");
  EXPECT_EQ(app->dfattrPtr()->sign, 0);
  EXPECT_EQ(keyOf(app, "A_DATA_SIGN"), 0);
}

TEST_F(Manipulate, FiducialsTravelWithTheMap) {
  // A fiducial on a data point keeps pointing at that value through flips and quarter turns.
  auto* ed = rt::make<FidEditor>();
  app->instrumentParts(nullptr, ed, nullptr, nullptr, nullptr);
  const int fx = 4, fy = 2;
  ASSERT_NE(value(fx, fy), kNoData);
  const struct {
    int32_t code;
    double angle;
  } cases[] = {{6, 0}, {7, 0}, {5, 90}, {5, -90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code * 1000 + c.angle);
    load();
    ed->groups = {{flt_pnt2{fx, float(H - 1 - fy)}}};
    EXPECT_EQ(c.code == 5 ? run(5, c.angle) : run(c.code), "");
    if (ed->groups.empty() || ed->groups[0].size() != 1) {
      ADD_FAILURE() << "the editor's fiducial is gone";
      continue;
    }
    const int nx = int(std::lround(ed->groups[0][0].x)), ny = H - 1 - int(std::lround(ed->groups[0][0].y));
    EXPECT_EQ(at(app->map(), nx, ny), value(fx, fy)) << "fiducial at " << nx << "," << ny;
  }
  EXPECT_EQ(app->lastRotationAngle(), -90);
  // Flipping twice brings the map and the fiducials back.
  load();
  const std::vector<flt_pnt2> fids = {{1.5f, 2}, {7, 6.25f}};
  ed->groups = {fids};
  for (int code : {6, 6, 7, 7}) EXPECT_EQ(run(code), "");
  for (size_t i = 0; !ed->groups.empty() && ed->groups[0].size() == fids.size() && i < fids.size(); ++i) {
    EXPECT_EQ(ed->groups[0][i].x, fids[i].x);
    EXPECT_EQ(ed->groups[0][i].y, fids[i].y);
  }
  EXPECT_TRUE(!ed->groups.empty() && ed->groups[0].size() == fids.size());
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  ed->free();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(at(app->map(), x, y), value(x, y));
}

TEST_F(Manipulate, TrimmingRemovesTheEdgePointsOfTheData) {
  // One pass of the plain trim takes every valid point beside an invalid one or the window's edge.
  const struct {
    int32_t code;
    double passes;
  } cases[] = {{8, 1}, {8, 0.6}, {8, 0.5}};  // passes are rounded to the nearest whole number
  for (const auto& c : cases) {
    load();
    EXPECT_EQ(run(c.code, c.passes), "");
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        bool edge = value(x, y) == kNoData;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (x + dx < 0 || y + dy < 0 || x + dx >= W || y + dy >= H || value(x + dx, y + dy) == kNoData) edge = true;
        if (!edge) {
          ASSERT_EQ(at(app->map(), x, y), value(x, y)) << x << "," << y;
        }
      }
    int kept = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) kept += at(app->map(), x, y) != kNoData;
    EXPECT_LT(kept, W * H * 6 / 7) << "some edge points went";
    // And the edge points themselves: the window's border and every point beside a hole go.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
        const bool beside = (x > 0 && value(x - 1, y) == kNoData) || (x + 1 < W && value(x + 1, y) == kNoData) ||
                            (y > 0 && value(x, y - 1) == kNoData) || (y + 1 < H && value(x, y + 1) == kNoData);
        if (border || beside) {
          EXPECT_EQ(at(app->map(), x, y), kNoData) << x << "," << y;
        }
      }
  }
  // Just under half a pass rounds to none: nothing changes.
  load();
  EXPECT_EQ(run(8, 0.49), "");
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(at(app->map(), x, y), value(x, y)) << x << "," << y;
  // Trimming from the outside takes the window's border; the trim that leaves the border keeps
  // its points away from the holes (and but the bottom-right corner, which goes when alone).
  for (const int32_t code : {18, 19}) {
    SCOPED_TRACE(code);
    load();
    EXPECT_EQ(run(code, 1), "");
    int checked = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
        bool near_hole = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && y + dy >= 0 && x + dx < W && y + dy < H && value(x + dx, y + dy) == kNoData)
              near_hole = true;
        if (!border || value(x, y) == kNoData || (x == W - 1 && y == H - 1)) continue;
        if (code == 19 && near_hole) continue;
        EXPECT_EQ(at(app->map(), x, y), code == 18 ? kNoData : value(x, y)) << x << "," << y;
        ++checked;
      }
    EXPECT_GT(checked, 8);
  }
}

// ---- the exits

TEST_F(Manipulate, RefusalsAndNothingToDo) {
  const struct {
    int32_t code;
    double number;
    const char* text;
    const char* message;
    int32_t abort;
  } cases[] = {
      {3, 1, nullptr, "", 0},
      {5, 0, nullptr, "", 0},
      {15, 0, "0,0", "", 0},
      {15, 0, "5", " Invalid translation coordinates. ", 1},
      {15, 0, "x,1", " Invalid translation coordinates. ", 1},
      {15, 0, nullptr, " Invalid translation coordinates. ", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    load();
    const int32_t* before = app->map().matrix;
    const std::string m = c.code == 15 ? run(15, c.text) : run(c.code, c.number);
    EXPECT_EQ(m, c.message);
    EXPECT_EQ(userAbortFlag, c.abort);
    EXPECT_EQ(app->map().matrix, before);
    EXPECT_TRUE(app->cnMatValid(0));
  }
  // Without data every operation refuses; those on the frames want frames.
  app->setCnMatValidIndex(0, 0);
  for (int32_t code = 1; code <= 19; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(run(code), " There is no data to manipulate. ");
    EXPECT_EQ(userAbortFlag, 1);
  }
  // A conversion wants 5, 7, 11 or 13 frames.
  load();
  frames(9, 100);
  EXPECT_EQ(run(14), " Not enough data. ");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_TRUE(app->cnMatValid(0));
}

// Manipulated data are no longer the acquisition's: its settings go, every byte, whether the
// operation changes the data, has nothing to do or is refused.
TEST_F(Manipulate, TheLastAcquisitionsSettingsGoWhateverTheOutcome) {
  auto* bytes = static_cast<unsigned char*>(app->acqParmsPtr());
  const struct {
    int32_t code;
    double number;
    bool valid;
  } cases[] = {{3, 2, true}, {3, 1, true}, {4, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    app->setCnMatValidIndex(c.valid ? 1 : 0, 0);
    std::fill(bytes, bytes + sizeof(acqParms), 0x5A);  // as a measurement left it
    run(c.code, c.number);
    EXPECT_EQ(std::count(bytes, bytes + sizeof(acqParms), 0), std::ptrdiff_t(sizeof(acqParms)));
  }
}

// A result out of limits after a change, with "Limits Error:" on, is said, but the change stays
// and the abort flag stays down; with it off nothing is said.
TEST_F(Manipulate, AResultOutOfLimitsIsSaidWithoutAnAbort) {
  load();
  NumDC* over = NumDC::masterModelOptions(NumDC::staticClass(), app, 6);
  over->labelSTR("over")->identSTR("T_OVER");
  over->limitsMgr()->hiLimit(1)->loLimit(0);
  over->number(2);
  app->resultsCltn()->add(over);
  for (int32_t on : {1, 0}) {
    SCOPED_TRACE(on);
    cell(app, "P_LIMITS_ERROR")->perform(rt::sel<"state:">, on);
    const int32_t first = app->map().matrix[0];
    EXPECT_EQ(run(4), on ? " Some result is out of limits. " : "");
    EXPECT_EQ(userAbortFlag, 0);
    EXPECT_TRUE(app->cnMatValid(0));
    EXPECT_EQ(app->map().matrix[0], -first) << "the negated data stay";
  }
  app->resultsCltn()->remove(over);
  over->free();
}

// An application keeping regions finds them again after the operations that move, cut or
// replace points, in the order of "Connection Order:", and only after those.
TEST_F(Manipulate, RegionsFollowTheOperationsThatChangeThePoints) {
  auto* keeper = static_cast<KeepingApp*>(rt::class_named("KeepingApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(keeper, nullptr);
  const struct {
    int32_t code;
    double number;
    const char* text;
    bool regions;
  } cases[] = {
      {3, 2, nullptr, false},  {4, 0, nullptr, false},   {5, 90, nullptr, true}, {6, 0, nullptr, true},
      {7, 0, nullptr, true},   {8, 1, nullptr, true},    {15, 0, "1,1", false},  {17, 0, nullptr, false},
      {18, 1, nullptr, true},  {19, 1, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    userAbortFlag = 0;
    ASSERT_EQ(take(keeper->loadDataFrom((dir / "data.dat").c_str())), "");
    setKey(keeper, "P_CONNECT_ORDER", 1);
    keeper->dfattrPtr()->connect_order = 0;
    keeper->processed = 0;
    dm_free_short(&keeper->regions);
    userAbortFlag = 0;
    const double v = c.number;
    EXPECT_EQ(take(keeper->manipulateData(c.code, 0, c.text ? static_cast<void*>(const_cast<char*>(c.text))
                                                            : static_cast<void*>(const_cast<double*>(&v)))),
              "");
    EXPECT_EQ(keeper->processed, c.regions ? 1 : 0);
    EXPECT_EQ(keeper->dfattrPtr()->connect_order, c.regions ? 1 : 0);
    if (!c.regions) continue;
    // The region map covers the new data window; the regions of the list (of 7 points at least)
    // are the labelled points of the map, and lie on data only.
    const datamat& map = keeper->map();
    const shortmat& r = keeper->regions;
    ASSERT_NE(r.matrix, nullptr);
    EXPECT_EQ(std::memcmp(&r.window, &map.window, sizeof(windowInfo)), 0);
    int32_t labelled = 0, onHoles = 0, listed = 0;
    for (int32_t i = 0; i < map.size; ++i) {
      labelled += r.matrix[i] != kNoRegion;
      onHoles += r.matrix[i] != kNoRegion && map.matrix[i] >= kNoDataMin;
    }
    ASSERT_GT(keeper->list.count, 0);
    for (int32_t i = 0; i < keeper->list.count; ++i) {
      EXPECT_GE(keeper->list.items[i].npoints, 7);
      listed += keeper->list.items[i].npoints;
    }
    EXPECT_EQ(labelled, listed);
    EXPECT_EQ(onHoles, 0);
  }
  // A message of the region processing ends the operation as a failure.
  userAbortFlag = 0;
  ASSERT_EQ(take(keeper->loadDataFrom((dir / "data.dat").c_str())), "");
  keeper->regionMessage = 838;
  userAbortFlag = 0;
  EXPECT_EQ(take(keeper->manipulateData(6, 0, nullptr)), " No valid data points in default mask region. ");
  EXPECT_EQ(userAbortFlag, 1);
  keeper->free();
}

TEST_F(Manipulate, FramesBecomeData) {
  // The first frame's intensities become counts; a saturated pixel has no data.
  frames(3, 1234);
  app->acmatPtr()->matrix[5] = 0xFFFF;
  setKey(app, "P_PHASE_RES", 1);
  EXPECT_EQ(run(11), "");
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(app->map().matrix[i] >= kNoDataMin ? kNoData : app->map().matrix[i], i == 5 ? kNoData : 1234);
  EXPECT_EQ(keyOf(app, "A_PHASE_RES"), 1);
  EXPECT_EQ(app->dfattrPtr()->phase_res, 1);
  // A single frame without a fringe is said to have no usable data, and the data are not valid.
  frames(1, 0);
  EXPECT_NE(run(12), "");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_FALSE(app->cnMatValid(0));
}

// Data made from the frames are of the resolution "Phase Res:" sets, whatever the loaded file's was
// and whether or not the frames gave usable phase: the application answers it from then on.
TEST_F(Manipulate, FramesTakeTheSettingsPhaseResolution) {
  const struct {
    int32_t code;
    int16_t frameCount;
  } cases[] = {{11, 1}, {12, 1}, {14, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    load();
    ASSERT_NE(app->userPhaseRes(), 2);
    frames(c.frameCount, 1234);
    setKey(app, "P_PHASE_RES", 2);
    const bool converted = run(c.code).empty();
    EXPECT_EQ(app->userPhaseRes(), 2);
    // The record says it once the frames were read, usable or not; a conversion only when it succeeded.
    if (c.code != 14 || converted) {
      EXPECT_EQ(app->dfattrPtr()->phase_res, 2);
    }
  }
}

// Connecting goes through the application's connection: with "Connect Spider:" on, the analysis
// plug-in passes over the connected map, and its failure is the command's.
TEST_F(Manipulate, ConnectingIsTheApplicationsConnection) {
  ASSERT_NE(app->appFeaturesPtr(), nullptr);
  ASSERT_TRUE(app->appFeaturesPtr()->connectAlgFeature);
  const struct {
    int32_t spider;
    const char* library;
    bool fails;
  } cases[] = {{0, "/nonexistent/libTs8TsxAnalysis.so", false},
               {1, "/nonexistent/libTs8TsxAnalysis.so", true},
               {1, TS_SIM_SPIDER, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spider);
    SCOPED_TRACE(c.library);
    load();
    fda_spider_library(c.library);
    setKey(app, "P_CONNECT_SPIDER", c.spider);
    const std::string m = run(10);
    EXPECT_EQ(m.empty(), !c.fails) << m;
    EXPECT_EQ(userAbortFlag, c.fails ? 1 : 0);
  }
  // The plug-in saw the counts per fringe of the chosen phase resolution.
  const int32_t counts[3] = {4096, 32768, 131072};
  ASSERT_LT(uint32_t(app->quorPhaseRes()), 3u);
  EXPECT_EQ(sim_spider_last_counts(), counts[app->quorPhaseRes()]);
  fda_spider_library(nullptr);
}

// ---- the user's side

TEST_F(Manipulate, PromptsAskUntilAnswered) {
  // A number prompt comes back until it holds a number; its text, default and range.
  g_numbers = {kInf, 2};
  EXPECT_EQ(ask(3), "");
  ASSERT_EQ(g_asked.size(), 2u);
  EXPECT_EQ(g_asked[0].text, "scale value");
  EXPECT_EQ(g_asked[0].dflt, 1);
  EXPECT_EQ(g_asked[0].lo, -kInf);
  EXPECT_EQ(g_asked[0].hi, kInf);
  EXPECT_EQ(at(app->map(), 1, 1), 2 * value(1, 1));
  // The rotation prompt offers the last angle; trimming starts at one pixel.
  g_asked.clear();
  g_numbers = {90, std::nan(""), std::nan("")};
  EXPECT_EQ(ask(5), "");
  EXPECT_EQ(ask(5), " Processing aborted. ");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(ask(8), " Processing aborted. ");
  ASSERT_EQ(g_asked.size(), 3u);
  EXPECT_EQ(g_asked[0].text, "rotation angle in degrees");
  EXPECT_EQ(g_asked[0].dflt, 0);
  EXPECT_EQ(g_asked[0].lo, -180);
  EXPECT_EQ(g_asked[0].hi, 180);
  EXPECT_EQ(g_asked[1].dflt, 90);
  EXPECT_EQ(g_asked[2].text, "trim in pixels");
  EXPECT_EQ(g_asked[2].dflt, 1);
  EXPECT_EQ(g_asked[2].lo, 1);
  // The translation text comes back until it holds two numbers, and is offered next time.
  load();
  g_asked.clear();
  g_texts = {"5", "1,0", "\x1b"};
  EXPECT_EQ(ask(15), "");
  EXPECT_EQ(at(app->map(), 1, 0), value(0, 0));
  EXPECT_EQ(ask(15), " Processing aborted. ");
  ASSERT_EQ(g_asked.size(), 3u);
  EXPECT_EQ(g_asked[0].text, " Enter translation coordinate pair in pixels ");
  EXPECT_EQ(g_asked[0].dfltText, "0,0");
  EXPECT_EQ(g_asked[0].chars, 12);
  EXPECT_EQ(g_asked[2].dfltText, "1,0");
  // The data file name: 20 characters, first offered as "MyData.dat".
  g_asked.clear();
  g_texts = {"\x1b"};
  const int32_t dialogs = startupSettings.useWindowsDialogs;
  startupSettings.useWindowsDialogs = 0;
  EXPECT_EQ(ask(1), " Processing aborted. ");
  startupSettings.useWindowsDialogs = dialogs;
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].text, " Enter data file name ");
  EXPECT_EQ(g_asked[0].dfltText, "MyData.dat");
  EXPECT_EQ(g_asked[0].chars, 20);
}

struct Host : AppHost {
  Host() : previous(set_app_host(this)) {}
  ~Host() override { set_app_host(previous); }
  void messageArea(App*, const char*) override {}
  void confirmError(const char* text) override { errors.push_back(text); }
  void showFor(const char*, double) override {}
  void pushBusy() override { ++depth; ++pushes; }
  void popBusy() override { --depth; }
  void flushEvents() override {}
  AppHost* previous;
  int depth = 0, pushes = 0;
  std::vector<std::string> errors;
};

TEST_F(Manipulate, CommandsReportTheirMessageAsTheApplicationsError) {
  Host host;
  app->errorReportMode(0);
  const struct {
    const char* command;
    double answer;
    int32_t errorNum;
    const char* message;
  } cases[] = {
      {"userScaleData", std::nan(""), -1, " Processing aborted. "},
      {"userRotateData", std::nan(""), -1, " Processing aborted. "},
      {"userInvertData", 0, 55, nullptr},
      {"userScaleData", 2, 55, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    userAbortFlag = 0;
    app->errorNum(55);
    if (std::strcmp(c.command, "userInvertData") != 0) g_numbers = {c.answer};
    app->perform(rt::intern(c.command));
    EXPECT_EQ(app->errorNum(), c.errorNum);
    EXPECT_EQ(userAbortFlag, c.message ? 1 : 0);
    if (c.message) {
      EXPECT_STREQ(app->errorMessageSTR(), c.message);
    }
    EXPECT_EQ(host.depth, 0) << "the busy cursor is popped";
  }
  EXPECT_EQ(host.pushes, 4);
}

// The user's buttons of the "Manipulate" group, pressed as the group offers them: each runs its
// own operation (the flips, the inversion, the reversal and the scaling by the number answered),
// and Escape at a prompt of any of them is reported as " Processing aborted. ".
TEST_F(Manipulate, EachButtonRunsItsOwnOperation) {
  using Expect = int32_t (*)(int x, int y);
  const struct {
    const char* ident;
    double answer;  // a scripted number; 0: none asked
    Expect expect;
  } cases[] = {
      {"B_FLIP_DATA_X", 0, [](int x, int y) { return value(W - 1 - x, y); }},
      {"B_FLIP_DATA_Y", 0, [](int x, int y) { return value(x, H - 1 - y); }},
      {"B_INVERT_DATA", 0, [](int x, int y) { return value(x, y) == kNoData ? kNoData : -value(x, y); }},
      {"B_REVERSE_DATA", 0, [](int x, int y) { return value(x, y) == kNoData ? 1 : kNoData; }},
      {"B_SCALE_DATA", 3, [](int x, int y) { return value(x, y) == kNoData ? kNoData : 3 * value(x, y); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ident);
    load();
    auto* button = static_cast<ActPC*>(app->lookupCell((std::string("APP/B_MANIPULATE/") + c.ident).c_str()));
    ASSERT_NE(button, nullptr);
    if (c.answer != 0) g_numbers = {c.answer};
    button->actuate();
    EXPECT_EQ(userAbortFlag, 0);
    ASSERT_TRUE(app->cnMatValid(0));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(at(app->map(), x, y), c.expect(x, y)) << x << "," << y;
  }
  // The two trims by one pass: from the outside the border goes, the other keeps the border
  // points away from the holes.
  for (const char* ident : {"B_TRIM_DATA_OUTSIDE", "B_TRIM_DATA_INSIDE"}) {
    SCOPED_TRACE(ident);
    const bool outside = std::strcmp(ident, "B_TRIM_DATA_OUTSIDE") == 0;
    load();
    g_numbers = {1};
    static_cast<ActPC*>(app->lookupCell((std::string("APP/B_MANIPULATE/") + ident).c_str()))->actuate();
    EXPECT_EQ(userAbortFlag, 0);
    int checked = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        bool near_hole = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && y + dy >= 0 && x + dx < W && y + dy < H && value(x + dx, y + dy) == kNoData)
              near_hole = true;
        const bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
        if (!border || near_hole || (x == W - 1 && y == H - 1)) continue;
        EXPECT_EQ(at(app->map(), x, y), outside ? kNoData : value(x, y)) << x << "," << y;
        ++checked;
      }
    EXPECT_GT(checked, 4);
  }
  app->errorReportMode(0);
  for (const char* ident : {"B_ROTATE_DATA", "B_TRANSLATE_DATA", "B_TRIM_DATA_OUTSIDE"}) {
    SCOPED_TRACE(ident);
    load();
    g_numbers = {std::nan("")};
    g_texts = {"\x1b"};
    app->errorNum(55);
    static_cast<ActPC*>(app->lookupCell((std::string("APP/B_MANIPULATE/") + ident).c_str()))->actuate();
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->errorNum(), -1);
    EXPECT_STREQ(app->errorMessageSTR(), " Processing aborted. ");
    g_numbers.clear();
    g_texts.clear();
  }
}

// ---- arithmetic with data files

TEST_F(Manipulate, FilesAreCheckedBeforeTheDataChange) {
  File other(W, H);
  File small(10, H);
  other.write(dir / "same.dat");
  small.write(dir / "small.dat");
  ASSERT_EQ(df_write_ascii_file((dir / "text.asc").c_str(), &other.sw, &other.attr, nullptr, &other.dm), 0);
  const struct {
    int32_t code;
    int32_t alignment, scaling, fiducials;
    std::string path;
    const char* message;
  } cases[] = {
      {1, 0, 1, 0, dir / "small.dat", " Data file camera size is mismatched. "},
      {2, 0, 1, 0, dir / "small.dat", " Data file camera size is mismatched. "},
      {1, 0, 1, 0, dir / "missing.dat", " Cannot open file. "},
      {13, 0, 1, 0, dir / "text.asc", " Operation requires a binary type data file. "},
      {1, 1, 2, 2, dir / "same.dat", " Three or more fiducials required. "},
      {13, 1, 1, 1, dir / "same.dat", " Two or more fiducials required. "},
      {2, 1, 1, 2, dir / "same.dat",
       " The number of fiducials defined does not match \n the number of fiducials in the data file. "},
      {1, 1, 2, 3, dir / "same.dat",  // three are enough for an anamorphic alignment
       " The number of fiducials defined does not match \n the number of fiducials in the data file. "},
  };
  auto* ed = rt::make<FidEditor>();
  app->instrumentParts(nullptr, ed, nullptr, nullptr, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.code));
    load();
    setKey(app, "P_ALIGNMENT", c.alignment);
    setKey(app, "P_ALIGNMENT_SCALING", c.scaling);
    ed->groups = {{}};
    for (int i = 0; i < c.fiducials; ++i) ed->groups[0].push_back({float(2 + 3 * i), float(3 + i)});
    const int32_t* before = app->map().matrix;
    EXPECT_EQ(run(c.code, c.path.c_str()), c.message);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->map().matrix, before);
    EXPECT_EQ(at(app->map(), 1, 1), value(1, 1));
  }
  setKey(app, "P_ALIGNMENT", 0);
  EXPECT_EQ(app->lastManipFilePath(), dir / "same.dat") << "the last file read is remembered";
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  ed->free();
}

TEST_F(Manipulate, FilesAreAddedSubtractedAndMergedAtTheDataScale) {
  // The file at 32768 counts per fringe is an eighth of its counts at the data's 4096.
  File fine(W, H);
  fine.attr.phase_res = 1;
  for (int i = 0; i < W * H; ++i)
    if (fine.dm.matrix[i] != kNoData) fine.dm.matrix[i] *= 8;
  fine.write(dir / "fine.dat");
  const struct {
    int32_t code;
    int32_t (*expect)(int x, int y);
  } cases[] = {
      {1, [](int x, int y) { return value(x, y) == kNoData ? kNoData : 2 * value(x, y); }},
      {2, [](int x, int y) { return value(x, y) == kNoData ? kNoData : 0; }},
      {13, [](int x, int y) { return value(x, y) == kNoData ? kNoData : 2 * value(x, y); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    load();
    EXPECT_EQ(run(c.code, (dir / "fine.dat").c_str()), "");
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(at(app->map(), x, y), c.expect(x, y)) << x << "," << y;
  }
  // The file's counts scale by the counts per fringe (4096, 32768, and 131072 for any other
  // resolution) and by the file's scale factor, obliquity and wavelength over the data's (0.5, 1
  // and 632.8 nm): k = 4096 x 0.25 x 2 x 1265.6 nm / (32768 x 0.5 x 1 x 632.8 nm) = 1/4.
  const struct {
    int16_t phaseRes;
    float scale, obliquity, wavelength;
    int32_t counts;  // the file's counts for one count of the data
  } scaled[] = {{2, 0.5f, 1, 632.8e-9f, 32}, {1, 0.25f, 2, 2 * 632.8e-9f, 4}};
  for (const auto& c : scaled) {
    SCOPED_TRACE(c.counts);
    File f(W, H);
    f.attr.phase_res = c.phaseRes;
    f.attr.intf_scale_factor = c.scale;
    f.attr.obliquity_factor = c.obliquity;
    f.attr.wavelength_in = c.wavelength;
    for (int i = 0; i < W * H; ++i)
      if (f.dm.matrix[i] != kNoData) f.dm.matrix[i] *= c.counts;
    f.write(dir / "scaled.dat");
    load();
    EXPECT_EQ(run(1, (dir / "scaled.dat").c_str()), "");
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(at(app->map(), x, y), value(x, y) == kNoData ? kNoData : 2 * value(x, y)) << x << "," << y;
  }
  // A file beside the data: refused for adding, merged into the union for accumulating.
  File corner(W, H);
  dm_free_data(&corner.dm);
  corner.dm.window = {8, 6, 4, 3};
  ASSERT_EQ(dm_alloc_data(&corner.dm), 0);
  for (int i = 0; i < 12; ++i) corner.dm.matrix[i] = 1000 + i;
  corner.write(dir / "corner.dat");
  load();
  const windowInfo half{0, 0, 6, 5};  // the data hold the top-left of the camera only
  ASSERT_EQ(dm_resize_data(&app->map(), &half, 0), 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) app->map().matrix[y * 6 + x] = value(x, y);
  EXPECT_EQ(run(1, (dir / "corner.dat").c_str()), " Data regions do not intersect. ");
  EXPECT_EQ(run(13, (dir / "corner.dat").c_str()), "");
  const windowInfo u = app->map().window;
  EXPECT_EQ(u.x, 0);
  EXPECT_EQ(u.y, 0);
  EXPECT_EQ(u.width, 12);
  EXPECT_EQ(u.height, 9);
  EXPECT_EQ(at(app->map(), 2, 2), value(2, 2));
  EXPECT_EQ(at(app->map(), 9, 7), 1000 + 5);
  EXPECT_EQ(at(app->map(), 7, 2), kNoData);
}

// ---- vibration-corrected conversion

TEST_F(Manipulate, VibrationCorrectedConversionAnswersThePlugin) {
  // The stand-in plug-in answers "Min Mod (%):" as its result: 0 is success, 10 too few fringes.
  // Frames and profile over the camera's top 12 x 8 pixels: the converted map's window is widened
  // to multiples of 4.
  constexpr int16_t kRows = 8;
  File illum(W, kRows);
  for (int i = 0; i < W * kRows; ++i) illum.dm.matrix[i] = 0;
  illum.dm.matrix[0] = 500;
  illum.dm.matrix[1] = 1000;
  illum.dm.matrix[2] = kNoData;
  illum.write(dir / "illum.dat");
  cell(app, "P_ILLUMINATION_FILE")->perform(rt::sel<"string:">, (dir / "illum.dat").c_str());
  const struct {
    const char* library;
    int32_t mode;
    double minMod;
    std::string message;
  } cases[] = {
      {TS_EC_PLUGIN, 1, 0.4, ""},
      {TS_EC_PLUGIN, 1, 10, " Add more fringes. "},
      {TS_EC_PLUGIN, 2, 10, " Add more fringes or use Vibration Correction Piston. "},
      {TS_EC_PLUGIN, 1, 3, messageText(errorNumToMessage(ERR_CANT_CALCULATE))},
      {"/nonexistent/libErrorCorrection.so", 1, 0.4, messageText(errorNumToMessage(ERR_TSX_NO_DLL))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minMod);
    ec_set_library(c.library);
    load();
    frames(5, 100, W, kRows);
    setKey(app, "P_VIBRATION_CORRECTION", c.mode);
    setNumber(app, "P_MIN_MOD_PCT", c.minMod);
    setKey(app, "P_PHASE_RES", 2);
    EXPECT_EQ(run(14), c.message);
    EXPECT_EQ(userAbortFlag, c.message.empty() ? 0 : 1);
    EXPECT_EQ(app->cnMatValid(0) != 0, c.message.empty()) << "only a converted map is valid";
    if (c.message.empty()) {
      // 5 frames, the method, and the phase resolution code of "Super".
      EXPECT_EQ(app->map().matrix[0], 5 * 1000 + (c.mode == 2 ? 4 : 1) * 10 + 2);
      EXPECT_EQ(app->dfattrPtr()->wrapped, 1);
    }
  }
  ec_set_library(nullptr);
  // The profile: values over the largest, no data as 0.
  const doublemat& p = app->illumMap();
  ASSERT_NE(p.matrix, nullptr);
  EXPECT_EQ(p.matrix[0], 0.5);
  EXPECT_EQ(p.matrix[1], 1.0);
  EXPECT_EQ(p.matrix[2], 0.0);
  EXPECT_EQ(p.matrix[3], 0.0);
  // A profile without light is zero, never a division by zero; a bare name is in the working
  // directory; no name, no profile.
  for (int i = 0; i < W * kRows; ++i) illum.dm.matrix[i] = 0;
  illum.write(dir / "dark.dat");
  cell(app, "P_ILLUMINATION_FILE")->perform(rt::sel<"string:">, (dir / "dark.dat").c_str());
  EXPECT_EQ(app->getIlluminationFromFile(), "");
  for (int i = 0; i < W * kRows; ++i) ASSERT_EQ(p.matrix[i], 0.0);
  // Only values 0..65534, read as unsigned, are light: the largest of them is the divisor.
  illum.dm.matrix[0] = 65534;
  illum.dm.matrix[1] = 32767;
  illum.dm.matrix[2] = 65535;
  illum.dm.matrix[3] = -1;
  illum.dm.matrix[4] = 16383;
  illum.write(dir / "edges.dat");
  cell(app, "P_ILLUMINATION_FILE")->perform(rt::sel<"string:">, (dir / "edges.dat").c_str());
  EXPECT_EQ(app->getIlluminationFromFile(), "");
  EXPECT_EQ(p.matrix[0], 1.0);
  EXPECT_EQ(p.matrix[1], 0.5);
  EXPECT_EQ(p.matrix[2], 0.0);
  EXPECT_EQ(p.matrix[3], 0.0);
  EXPECT_DOUBLE_EQ(p.matrix[4], 16383.0 / 65534);
  cell(app, "P_ILLUMINATION_FILE")->perform(rt::sel<"string:">, "illum.dat");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(app->getIlluminationPath(), std::string(cwd) + "/illum.dat");
  // A backslash names a directory as a slash does: the text is the path.
  cell(app, "P_ILLUMINATION_FILE")->perform(rt::sel<"string:">, "profiles\\illum.dat");
  EXPECT_EQ(app->getIlluminationPath(), "profiles\\illum.dat");
  cell(app, "P_ILLUMINATION_FILE")->perform(rt::sel<"string:">, "");
  EXPECT_EQ(app->getIlluminationFromFile(), " Cannot read illumination profile file. ");
  EXPECT_EQ(app->illumValid(), 0);
}

// What the stand-in plug-in was handed last (tests/files/ec_plugin.cpp).
struct EcSeen {
  int32_t illuminationLoaded, method, wholeSetting;
  windowInfo illuminationWindow;
  double firstIllumination, lastIllumination;
};
EcSeen ecSeen() {
  void* lib = dlopen(TS_EC_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(lib, nullptr) << "the plug-in is loaded";
  if (!lib) return {};
  const EcSeen seen = *static_cast<const EcSeen*>(dlsym(lib, "ts_ec_seen"));
  dlclose(lib);
  return seen;
}

// A profile of 12 x 8 at the origin serves frames inside it only when it is wider and taller
// and the frames start elsewhere; a smaller window at the same origin does not do. The profile
// handed to the plug-in is the part under the frames' window, widened to multiples of 4.
TEST_F(Manipulate, VibrationProfileMustBeLargerThanTheFramesAndElsewhere) {
  File illum(W, 8);
  // Light rising along the rows: 1 + x + 12 y, the largest 96 at (11, 7).
  for (int i = 0; i < W * 8; ++i) illum.dm.matrix[i] = 1 + i;
  illum.write(dir / "illum.dat");
  cell(app, "P_ILLUMINATION_FILE")->perform(rt::sel<"string:">, (dir / "illum.dat").c_str());
  const std::string mismatch = " Illumination data resolution does not match vibration data resolution. ";
  const struct {
    windowInfo frames;
    std::string message;
    windowInfo handed;  // the profile's window the plug-in sees
  } cases[] = {
      {{4, 4, 8, 4}, "", {4, 4, 8, 4}},
      {{4, 0, 8, 4}, "", {4, 0, 8, 4}},
      {{0, 4, 8, 4}, "", {0, 4, 8, 4}},
      {{0, 0, 8, 4}, mismatch, {}},  // same origin
      {{0, 4, 12, 4}, mismatch, {}},  // as wide as the profile
      {{4, 0, 8, 8}, mismatch, {}},   // as tall as the profile
      {{0, 0, 12, 8}, "", {0, 0, 12, 8}},  // the profile's own window
      {{0, 0, 10, 7}, "", {0, 0, 12, 8}},  // widened to the profile's own window
  };
  ec_set_library(TS_EC_PLUGIN);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames.x) + "," + std::to_string(c.frames.y) + " " + std::to_string(c.frames.width) +
                 "x" + std::to_string(c.frames.height));
    load();
    acmat* ac = app->acmatPtr();
    dm_free_ac(ac);
    ASSERT_EQ(dm_resize_ac(ac, &c.frames, 5, 0), 0);
    ac->range = 4095;
    for (int32_t i = 0; i < int32_t(c.frames.width) * c.frames.height * 5; ++i) ac->matrix[i] = 100;
    app->measurement().setAcMatValidIndex(1, 0);
    setKey(app, "P_VIBRATION_CORRECTION", 1);
    setNumber(app, "P_MIN_MOD_PCT", 0.4);
    setNumber(app, "P_MIN_AREA_SIZE", 7.9);
    EXPECT_EQ(run(14), c.message);
    if (!c.message.empty()) continue;
    const EcSeen seen = ecSeen();
    EXPECT_EQ(seen.illuminationLoaded, 1);
    EXPECT_EQ(seen.method, 1);
    EXPECT_EQ(seen.wholeSetting, 7) << "the minimum area truncated";
    const windowInfo& h = seen.illuminationWindow;
    EXPECT_EQ(std::vector<int>({h.x, h.y, h.width, h.height}),
              std::vector<int>({c.handed.x, c.handed.y, c.handed.width, c.handed.height}));
    EXPECT_DOUBLE_EQ(seen.firstIllumination, (1 + c.handed.x + 12 * c.handed.y) / 96.0);
    EXPECT_DOUBLE_EQ(seen.lastIllumination,
                     (1 + (c.handed.x + c.handed.width - 1) + 12 * (c.handed.y + c.handed.height - 1)) / 96.0);
  }
  ec_set_library(nullptr);
}

// The profile is read once: a second conversion uses it though the file has gone, until the
// application is reset.
TEST_F(Manipulate, VibrationProfileIsKeptUntilReset) {
  constexpr int16_t kRows = 8;
  File illum(W, kRows);
  for (int i = 0; i < W * kRows; ++i) illum.dm.matrix[i] = 1000;
  illum.write(dir / "illum.dat");
  cell(app, "P_ILLUMINATION_FILE")->perform(rt::sel<"string:">, (dir / "illum.dat").c_str());
  ec_set_library(TS_EC_PLUGIN);
  setKey(app, "P_VIBRATION_CORRECTION", 1);
  setNumber(app, "P_MIN_MOD_PCT", 0.4);
  const struct {
    const char* step;
    std::string message;
  } steps[] = {{"read", ""}, {"kept", ""}, {"reset", " Cannot read illumination profile file. "}};
  for (const auto& k : steps) {
    SCOPED_TRACE(k.step);
    if (k.message.size()) app->execReset();
    setKey(app, "P_VIBRATION_CORRECTION", 1);
    setNumber(app, "P_MIN_MOD_PCT", 0.4);
    load();
    frames(5, 100, W, kRows);
    EXPECT_EQ(run(14), k.message);
    std::filesystem::remove(dir / "illum.dat");
  }
  ec_set_library(nullptr);
}

// ---- averaging

struct PickAll : fdlg::FileDialogUser {
  std::string dir;
  std::vector<std::string> names;
  fdlg::Answer run(fdlg::Session& s, uint32_t&) override {
    s.selectFiles(dir, names);
    return fdlg::Answer::Ok;
  }
  void message(const std::string&, const std::string&) override {}
  bool ask(const std::string&) override { return false; }
};

// A result of the test's own, put out of limits by the user-abort check between two files.
NumDC* g_over = nullptr;
int raiseOverBetweenFiles(void*, int*) {
  if (g_over) g_over->number(2);
  return -1;
}

TEST_F(Manipulate, SeveralFilesAverageAsNumpyDoes) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/data_ops/average.txt");
  int w = 0, h = 0, n = 0, least = 0;
  in >> w >> h >> n >> least;
  ASSERT_TRUE(in && n == 3);
  PickAll user;
  user.dir = dir.path();
  for (int k = 0; k < n; ++k) {
    File f{int16_t(w), int16_t(h)};
    for (int i = 0; i < w * h; ++i) in >> f.dm.matrix[i];
    const std::string name = "avg" + std::to_string(k) + ".dat";
    f.write(dir / name);
    user.names.push_back(name);
  }
  std::vector<int32_t> expect(size_t(w * h));
  for (int32_t& v : expect) in >> v;
  ASSERT_TRUE(in);
  startupSettings.useWindowsDialogs = 1;
  fdlg::setFileDialogUser(&user);
  setNumber(app, "P_AVG_MIN_ACCUM", least);
  userAbortFlag = 0;
  app->perform(rt::sel<"userAvgLoadData">);
  EXPECT_EQ(userAbortFlag, 0);
  ASSERT_EQ(app->map().window.width, w);
  for (int i = 0; i < w * h; ++i) {
    const int32_t got = app->map().matrix[i] >= kNoDataMin ? kNoData : app->map().matrix[i];
    ASSERT_EQ(got, expect[size_t(i)]) << i;
  }
  EXPECT_EQ(app->avgLoadInProgress(), 0);
  // A result that goes out of limits only after the first file, with "Limits Error:" on: the
  // average stays, the file manager hears the message, and the abort flag is up as for every
  // message the averaging answers.
  {
    g_over = NumDC::masterModelOptions(NumDC::staticClass(), app, 6);
    g_over->labelSTR("over")->identSTR("T_OVER");
    g_over->limitsMgr()->hiLimit(1)->loLimit(0);
    g_over->number(0.5);
    app->resultsCltn()->add(g_over);
    cell(app, "P_LIMITS_ERROR")->perform(rt::sel<"state:">, 1);
    auto* const motion = motionStateHook;
    motionStateHook = &raiseOverBetweenFiles;
    resetAbortClock();
    userAbortFlag = 0;
    app->perform(rt::sel<"userAvgLoadData">);
    motionStateHook = motion;
    EXPECT_EQ(g_over->number(), 2) << "the first file was in limits";
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_TRUE(app->cnMatValid(0));
    EXPECT_EQ(static_cast<FileManager*>(app->fileManager())->lastMessage(), " Some result is out of limits. ");
    cell(app, "P_LIMITS_ERROR")->perform(rt::sel<"state:">, 0);
    app->resultsCltn()->remove(g_over);
    g_over->free();
    g_over = nullptr;
  }
  // As many files required as chosen: averaged, each point from all three files or none.
  setNumber(app, "P_AVG_MIN_ACCUM", 3);
  userAbortFlag = 0;
  app->perform(rt::sel<"userAvgLoadData">);
  EXPECT_EQ(userAbortFlag, 0);
  EXPECT_TRUE(app->cnMatValid(0));
  // More files required than chosen: nothing is loaded and the data are reset.
  setNumber(app, "P_AVG_MIN_ACCUM", 4);
  userAbortFlag = 0;
  app->perform(rt::sel<"userAvgLoadData">);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_FALSE(app->cnMatValid(0));
  // A file of another camera size ends the averaging with an error box naming both files.
  Host host;
  File wide{int16_t(w + 1), int16_t(h)};
  wide.write(dir / "wide.dat");
  user.names = {"avg0.dat", "wide.dat"};
  setNumber(app, "P_AVG_MIN_ACCUM", 1);
  userAbortFlag = 0;
  app->perform(rt::sel<"userAvgLoadData">);
  EXPECT_EQ(userAbortFlag, 1);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], "Cannot perform files averaging.\nwide.dat camera size does not match avg0.dat camera size.");
  fdlg::setFileDialogUser(nullptr);
  // With the program's own dialogs nothing is averaged.
  startupSettings.useWindowsDialogs = 0;
  EXPECT_EQ(take(app->averageMultiData((dir / "avg0.dat").c_str())), "");
}

// Add and Subtract open one file: two chosen in the system dialog are refused and the map stays;
// one chosen is taken.
TEST_F(Manipulate, AddAndSubtractRefuseSeveralChosenFiles) {
  File other(W, H);
  other.write(dir / "a.dat");
  other.write(dir / "b.dat");
  PickAll user;
  user.dir = dir.path();
  user.names = {"a.dat", "b.dat"};
  startupSettings.useWindowsDialogs = 1;
  fdlg::setFileDialogUser(&user);
  for (int32_t code : {1, 2}) {
    SCOPED_TRACE(code);
    load();
    const int32_t* before = app->map().matrix;
    EXPECT_EQ(ask(code), " This operation cannot open multiple files. ");
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->map().matrix, before);
    EXPECT_EQ(at(app->map(), 1, 1), value(1, 1));
  }
  user.names = {"b.dat"};
  load();
  EXPECT_EQ(ask(1), "");
  EXPECT_EQ(app->lastManipFilePath(), dir / "b.dat");
  fdlg::setFileDialogUser(nullptr);
  startupSettings.useWindowsDialogs = 0;
}

// A second file at 4096 counts per fringe is rescaled by 8 to the first file's 32768 before it
// is added. With alignment by fiducials the first file's fiducials are counted: two are enough
// for an isomorphic alignment, three for an anamorphic one.
TEST_F(Manipulate, AveragedFilesAreRescaledAndCountTheFirstFilesFiducials) {
  PickAll user;
  user.dir = dir.path();
  user.names = {"fine.dat", "coarse.dat"};
  File fine, coarse;
  fine.attr.phase_res = 1;
  coarse.attr.phase_res = 0;
  for (int i = 0; i < W * H; ++i) fine.dm.matrix[i] = 800, coarse.dm.matrix[i] = 100;
  startupSettings.useWindowsDialogs = 1;
  fdlg::setFileDialogUser(&user);
  setNumber(app, "P_AVG_MIN_ACCUM", 1);
  auto average = [&] {
    fine.write(dir / "fine.dat");
    coarse.write(dir / "coarse.dat");
    userAbortFlag = 0;
    app->perform(rt::sel<"userAvgLoadData">);
    return static_cast<FileManager*>(app->fileManager())->lastMessage();
  };
  average();
  EXPECT_EQ(userAbortFlag, 0);
  EXPECT_EQ(at(app->map(), 1, 1), 800) << "800 and 8 x 100";
  EXPECT_EQ(at(app->map(), W - 1, H - 1), 800);
  const struct {
    int32_t scaling, fiducials;
    const char* message;
  } cases[] = {{1, 1, " Two or more fiducials required. "}, {2, 2, " Three or more fiducials required. "}};
  setKey(app, "P_ALIGNMENT", 1);
  for (const auto& c : cases) {
    setKey(app, "P_ALIGNMENT_SCALING", c.scaling);
    fine.attr.n_fiducials_a = int16_t(c.fiducials);
    for (int i = 0; i < c.fiducials; ++i) fine.attr.fiducials_a[2 * i] = float(2 + 3 * i), fine.attr.fiducials_a[2 * i + 1] = 3;
    EXPECT_EQ(average(), c.message) << "scaling " << c.scaling;
    EXPECT_EQ(userAbortFlag, 1);
  }
  // Enough fiducials pass the count: the second file, which has none, is then refused.
  for (const auto& c : cases) {
    setKey(app, "P_ALIGNMENT_SCALING", c.scaling);
    fine.attr.n_fiducials_a = int16_t(c.fiducials + 1);
    for (int i = 0; i <= c.fiducials; ++i) fine.attr.fiducials_a[2 * i] = float(2 + 3 * i), fine.attr.fiducials_a[2 * i + 1] = float(3 + 2 * i);
    const std::string said = average();
    EXPECT_NE(said, c.message) << "scaling " << c.scaling;
    EXPECT_EQ(said.find("or more fiducials required"), std::string::npos) << said;
  }
  setKey(app, "P_ALIGNMENT", 0);
  fdlg::setFileDialogUser(nullptr);
  startupSettings.useWindowsDialogs = 0;
}

// A further file is brought to the first file's height per count: its counts per fringe, scale
// factor, obliquity and wavelength over the first file's (800 first, 100 in the second file).
// One that does not fit is refused: another camera height (a box, no message), another count of
// fiducials, a file that cannot be read.
TEST_F(Manipulate, FurtherFilesAreScaledToTheFirstOrRefused) {
  Host host;
  PickAll user;
  user.dir = dir.path();
  user.names = {"first.dat", "second.dat"};
  startupSettings.useWindowsDialogs = 1;
  fdlg::setFileDialogUser(&user);
  setNumber(app, "P_AVG_MIN_ACCUM", 1);
  const struct {
    const char* what;
    void (*first)(File&);
    void (*second)(File&);
    const char* message;  // nullptr: averaged
    int32_t average;
  } cases[] = {
      {"the first file's obliquity 2", [](File& f) { f.attr.obliquity_factor = 2; }, [](File&) {}, nullptr,
       (800 + 50) / 2},
      {"the second file's obliquity 2", [](File&) {}, [](File& f) { f.attr.obliquity_factor = 2; }, nullptr,
       (800 + 200) / 2},
      {"the first file's wavelength doubled", [](File& f) { f.attr.wavelength_in *= 2; }, [](File&) {}, nullptr,
       (800 + 50) / 2},
      {"another camera height", [](File&) {}, [](File& f) { f.attr.camera_height = H + 1; }, "", 0},
      {"another count of fiducials", [](File& f) { f.attr.n_fiducials_a = 2, f.attr.fiducials_a[2] = 5; },
       [](File& f) { f.attr.n_fiducials_a = 3, f.attr.fiducials_a[2] = 5, f.attr.fiducials_a[4] = 8; },
       " The number of fiducials defined does not match \n the number of fiducials in the data file. ", 0},
      {"not a data file", [](File&) {}, nullptr, " Cannot read file. ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    File first, second;
    for (int i = 0; i < W * H; ++i) first.dm.matrix[i] = 800, second.dm.matrix[i] = 100;
    c.first(first);
    first.write(dir / "first.dat");
    if (c.second) {
      c.second(second);
      second.write(dir / "second.dat");
    } else {
      TempDir::write(dir / "second.dat", "no data here\n");
    }
    setKey(app, "P_ALIGNMENT", first.attr.n_fiducials_a ? 1 : 0);
    host.errors.clear();
    userAbortFlag = 0;
    app->perform(rt::sel<"userAvgLoadData">);
    const std::string said = static_cast<FileManager*>(app->fileManager())->lastMessage();
    if (!c.message) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(userAbortFlag, 0);
      EXPECT_EQ(at(app->map(), 2, 2), c.average);
      continue;
    }
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(said, c.message);
    if (!*c.message) {
      ASSERT_EQ(host.errors.size(), 1u);
      EXPECT_EQ(host.errors[0], "Cannot perform files averaging.\nsecond.dat camera size does not match first.dat camera size.");
    }
  }
  setKey(app, "P_ALIGNMENT", 0);
  fdlg::setFileDialogUser(nullptr);
  startupSettings.useWindowsDialogs = 0;
}

}  // namespace

}  // namespace app_manipulate_test

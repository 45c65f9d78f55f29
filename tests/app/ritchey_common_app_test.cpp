// The Ritchey-Common application as a user drives it: what Measure refuses before acquiring, the
// sphere and the two angles loaded under their modes, what Calculate refuses and, from a numpy
// forward model of the flat at two angles seen through a figured sphere, the flat it gives; the
// part's settings in the data-file header at their little-endian offsets, read by Python.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/ritchey_common.h"
#include "app/engine/app2.h"
#include "app_build.h"
#include "applications/interferometer/procedure_apps.h"
#include "applications/interferometer/ritchey_common_app.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "files/data_file/data_file.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/abort_check.h"
#include "runtime/ord_cltn.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/controls/menu.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

constexpr int kFrameW = 200, kFrameH = 240;

// The part's settings a file was measured with.
struct Part {
  char orientation = 'S';
  float distance = 600, angle = 30, diameter = 60;
};

// A binary data file of one map with the camera and the part it was measured with.
void write_file(const std::string& path, const datamat& m, const Part& part, int16_t camera_w = kFrameW,
                int16_t phase_res = 1) {
  swinfo sw{};
  sw.type = 1;
  dfAttr attr{};
  attr.intf_scale_factor = 0.5f;
  attr.wavelength_in = 632.8e-9f;
  attr.obliquity_factor = 1;
  attr.lateral_res = 2.5e-5f;
  attr.phase_res = phase_res;
  attr.camera_width = camera_w;
  attr.camera_height = kFrameH;
  attr.pixel_width = attr.pixel_height = 7.4e-6f;
  attr.rc_part_orientation = uint8_t(part.orientation);
  attr.rc_part_distance = part.distance;
  attr.rc_part_angle = part.angle;
  attr.rc_part_diameter = part.diameter;
  ASSERT_EQ(df_write_data_file(path.c_str(), &sw, &attr, nullptr, &m), 0);
}

DataOwner plain_map(windowInfo w, int32_t v = 100) {
  DataOwner m(w);
  EXPECT_EQ(m.alloc(), 0);
  for (int i = 0; i < int(w.width) * w.height; ++i) m.m.matrix[i] = v + i % 7;
  return m;
}

struct RcFixture : testing::Test {
  void SetUp() override {
    resetStartupOptions();
    userAbortFlag = 0;
    app = dynamic_cast<RitcheyCommonApp*>(build("RitcheyCommonApp"));
    ASSERT_NE(app, nullptr);
  }
  void TearDown() override {
    if (app) app->free();
    procedure::clear_decision = saved;
    userAbortFlag = 0;
    resetStartupOptions();
  }
  void press(const char* path) {
    auto* b = dynamic_cast<ActPC*>(app->lookupCell((std::string("APP/") + path).c_str()));
    ASSERT_NE(b, nullptr) << path;
    userAbortFlag = 0;
    app->errorNum(0);
    b->press();
  }
  void number(const char* ident, double v) {
    auto* n = dynamic_cast<NumPC*>(app->valueCellWithIdent(ident));
    ASSERT_NE(n, nullptr) << ident;
    n->number(v);
  }
  int key(const char* ident) {
    auto* s = dynamic_cast<SelPC*>(app->valueCellWithIdent(ident));
    return s ? s->selectionKey() : -99;
  }
  // The file loaded under the mode (1 sphere, 2 and 3 the angles) as Load Data does: 0 or the
  // application's message.
  int load(int mode, const std::string& path) {
    static const char* kButtons[] = {"", "B_RITCHEY_COMMON/B_MEASURE_SPHERE", "B_RITCHEY_COMMON/B_MEASURE_ANGLE1",
                                     "B_RITCHEY_COMMON/B_MEASURE_ANGLE2"};
    if (mode > 0) press(kButtons[mode]);
    userAbortFlag = 0;
    app->errorNum(0);
    if (rt::CharString* m = app->loadDataFrom(path.c_str())) m->free();
    const int n = app->errorNum();
    userAbortFlag = 0;
    return n;
  }
  RitcheyCommonApp* app = nullptr;
  decltype(procedure::clear_decision) saved = procedure::clear_decision;
  CapturePrintf cap;
  TempDir dir;
};

using RitcheyCommon = RcFixture;

}  // namespace

// Measure refuses in the order of its checks, before acquiring anything: no mode, then in an
// angle mode the distance, the diameter and the mode's own angle, then in every mode the system
// error subtraction (off in a new application).
TEST_F(RitcheyCommon, MeasureRefusesBeforeAcquiring) {
  struct Row {
    const char* name;
    const char* mode;  // the mode button, none when empty
    double distance, diameter, angle1, angle2;
    int message;
  } rows[] = {
      {"no mode", "", 1, 1, 10, 20, 721},
      {"angle 1 without a distance", "B_MEASURE_ANGLE1", 0, 0, 0, 0, 983},
      {"angle 1 without a diameter", "B_MEASURE_ANGLE1", 0.5, 0, 0, 0, 982},
      {"angle 1 without its angle", "B_MEASURE_ANGLE1", 0.5, 0.1, 0, 20, 981},
      {"angle 2 without its angle", "B_MEASURE_ANGLE2", 0.5, 0.1, 20, 0, 981},
      {"angle 2, system error off", "B_MEASURE_ANGLE2", 0.5, 0.1, 0, 20, 1081},
      {"the sphere tests no part setting", "B_MEASURE_SPHERE", 0, 0, 0, 0, 1081},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    app->resetSeries();
    if (*r.mode) press((std::string("B_RITCHEY_COMMON/") + r.mode).c_str());
    number("P_PART_DISTANCE", r.distance);
    number("P_PART_DIAMETER", r.diameter);
    number("P_PART_ANGLE", r.angle1);
    number("P_PART_ANGLE_2", r.angle2);
    press("B_MEASURE");
    EXPECT_EQ(app->errorNum(), r.message) << cap.text();
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->cnMatValid(1) + app->cnMatValid(2) + app->cnMatValid(3), 0) << "nothing filed";
  }
  // A file loaded with no mode is filed nowhere.
  const std::string path = dir.path() + "/m.dat";
  const DataOwner m = plain_map({10, 10, 20, 20});
  write_file(path, m.m, Part{});
  app->resetSeries();
  EXPECT_EQ(load(0, path), 721);
  EXPECT_EQ(app->cnMatValid(1) + app->cnMatValid(2) + app->cnMatValid(3), 0);
}

// Calculate refuses what cannot be combined, in the order of its checks; the series it was given
// stays filed.
TEST_F(RitcheyCommon, CalculateRefusalsAreTheirMessages) {
  const std::string base = dir.path() + "/";
  const DataOwner small = plain_map({20, 20, 50, 60}), big = plain_map({0, 0, kFrameW, kFrameH});
  struct File {
    const char* name;
    const datamat* map;
    Part part;
    int16_t camera_w = kFrameW, phase_res = 1;
  };
  const Part a1{'S', 600, 30, 60}, a2{'S', 600, 55, 60};
  const File sphere{"sphere", &big.m, Part{'S', 0, 0, 0}}, angle1{"a1", &small.m, a1}, angle2{"a2", &small.m, a2},
      no_angle{"a1_0", &small.m, Part{'S', 600, 0, 60}}, no_distance2{"a2_0", &small.m, Part{'S', 0, 55, 60}},
      far{"a2_far", &small.m, Part{'S', 700, 55, 60}}, same{"a2_same", &small.m, Part{'S', 600, 30, 60}},
      wider{"a2_wide", &small.m, Part{'S', 600, 55, 70}}, east{"a2_east", &small.m, Part{'E', 600, 55, 60}},
      camera{"a2_cam", &small.m, a2, kFrameW - 2}, res{"a2_res", &small.m, a2, kFrameW, 2},
      sphere_small{"sphere_small", &small.m, Part{'S', 0, 0, 0}}, big1{"a1_big", &big.m, a1},
      big2{"a2_big", &big.m, a2};
  for (const File* f : {&sphere, &angle1, &angle2, &no_angle, &no_distance2, &far, &same, &wider, &east, &camera, &res,
                        &sphere_small, &big1, &big2})
    ASSERT_NO_FATAL_FAILURE(write_file(base + f->name + ".dat", *f->map, f->part, f->camera_w, f->phase_res));
  struct Row {
    const char* name;
    const File *s, *first, *second;  // by mode; null: not measured
    int message;
  } rows[] = {
      {"nothing measured", nullptr, nullptr, nullptr, 989},
      {"only the angles", nullptr, &angle1, &angle2, 989},
      {"no angle 1", &sphere, nullptr, &angle2, 987},
      {"no angle 2", &sphere, &angle1, nullptr, 988},
      {"angle 1 recorded without its angle", &sphere, &no_angle, &angle2, 985},
      {"angle 2 recorded without its distance", &sphere, &angle1, &no_distance2, 986},
      {"distances differ", &sphere, &angle1, &far, 980},
      {"the same angle twice", &sphere, &angle1, &same, 975},
      {"diameters differ", &sphere, &angle1, &wider, 979},
      {"orientations differ", &sphere, &angle1, &east, 991},
      {"another camera size", &sphere, &angle1, &camera, 978},
      {"another phase resolution", &sphere, &angle1, &res, 978},
      {"angle 1 larger than the sphere", &sphere_small, &big1, &angle2, 976},
      {"angle 2 larger than the sphere", &sphere_small, &angle1, &big2, 977},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    app->resetSeries();
    const File* files[] = {r.s, r.first, r.second};
    for (int k = 0; k < 3; ++k)
      if (files[k]) {
        ASSERT_EQ(load(k + 1, base + files[k]->name + ".dat"), 0) << k << cap.text();
      }
    userAbortFlag = 0;
    press("B_RITCHEY_COMMON/B_CALC");
    EXPECT_EQ(app->errorNum(), r.message) << cap.text();
    EXPECT_EQ(userAbortFlag, 0) << "a refused calculation leaves the user-abort flag clear";
    EXPECT_EQ(app->testValid(), 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(app->cnMatValid(k + 1), files[k] ? 1 : 0) << "slot " << k + 1;
  }
}

namespace {

// The measured maps of the flat at 30 and 55 degrees ('S': the inclination along the rows) from
// tools/ritchey_common_reference.py (numpy: the pupil point of each flat point and the 2 h cos i
// path of its height), once per run.
const std::string& model_dir() {
  static TempDir* dir = [] {
    auto* d = new TempDir;
    const std::string tool = std::string(TS_TEST_DATA) + "/../../tools/ritchey_common_reference.py";
    EXPECT_EQ(run_shell("/usr/bin/python3 " + tool + " " + d->path()), "");
    return d;
  }();
  return dir->path();
}

DataOwner read_model(const std::string& name) {
  std::ifstream in(model_dir() + "/" + name + ".txt");
  int x = 0, y = 0, w = 0, h = 0;
  EXPECT_TRUE(in >> x >> y >> w >> h) << name;
  DataOwner m(windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)});
  EXPECT_EQ(m.alloc(), 0);
  for (int i = 0; i < w * h; ++i) EXPECT_TRUE(in >> m.m.matrix[i]) << name;
  return m;
}

// The sphere's own figure over the whole frame, phase counts.
int32_t sphere_error(int x, int y) { return 300 + 2 * x - 3 * y + (x - 90) * (y - 110) / 40; }

}  // namespace

// The sphere, angle 1 and angle 2 as measured (each angle map the flat's image plus the sphere's
// figure seen mirrored across the inclination), then Calculate: the result is the two-angle
// reduction of the flat's own images, so the sphere's figure went exactly; the filed maps stay as
// they were, a load under the sphere keeps both angles, and the reduction is the flat of the
// model within the reduction's tolerance.
namespace {

// The sphere and the two angle measurements of the model as files: the sphere's figure over the
// whole frame, each angle map the flat's image plus that figure mirrored across the inclination.
void write_series(const std::string& base, DataOwner flat[2]) {
  DataOwner sphere(windowInfo{0, 0, kFrameW, kFrameH});
  ASSERT_EQ(sphere.alloc(), 0);
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) sphere.m.matrix[y * kFrameW + x] = sphere_error(x, y);
  ASSERT_NO_FATAL_FAILURE(write_file(base + "sphere.dat", sphere.m, Part{'S', 0, 0, 0}));
  const float angles[] = {30, 55};
  for (int k = 0; k < 2; ++k) {
    DataOwner seen(flat[k].m.window);
    ASSERT_EQ(seen.alloc(), 0);
    const windowInfo& w = seen.m.window;
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x) {
        const int32_t v = flat[k].m.matrix[y * w.width + x];
        seen.m.matrix[y * w.width + x] = v == kNoData ? kNoData : v + sphere_error(w.x + x, kFrameH - 1 - (w.y + y));
      }
    ASSERT_NO_FATAL_FAILURE(write_file(base + "angle" + std::to_string(k + 1) + ".dat", seen.m, Part{'S', 600, angles[k], 60}));
  }
}

}  // namespace

TEST_F(RitcheyCommon, CalculateSeparatesTheFlatFromTheSphere) {
  const std::string base = dir.path() + "/";
  DataOwner flat[2] = {read_model("proc_S_1"), read_model("proc_S_2")};
  ASSERT_NO_FATAL_FAILURE(write_series(base, flat));
  ASSERT_EQ(load(1, base + "sphere.dat"), 0) << cap.text();
  ASSERT_EQ(load(2, base + "angle1.dat"), 0) << cap.text();
  ASSERT_EQ(load(3, base + "angle2.dat"), 0) << cap.text();
  EXPECT_EQ(std::vector<int>({key("A_MEASURE_SPHERE"), key("A_MEASURE_ANGLE1"), key("A_MEASURE_ANGLE2")}),
            std::vector<int>({1, 1, 1}));
  EXPECT_EQ(app->angleRecord(0).angle, 30);
  EXPECT_EQ(app->angleRecord(1).angle, 55);
  EXPECT_EQ(app->angleRecord(1).orientation, 'S');
  // The sphere measured again: both angles stay filed.
  ASSERT_EQ(load(1, base + "sphere.dat"), 0) << cap.text();
  ASSERT_EQ(app->cnMatValid(2) + app->cnMatValid(3), 2);
  const DataOwner filed = [&] {
    DataOwner c(app->cnmatPtr(1)->window);
    EXPECT_EQ(c.alloc(), 0);
    std::memcpy(c.m.matrix, app->cnmatPtr(1)->matrix, sizeof(int32_t) * size_t(c.m.window.width) * c.m.window.height);
    return c;
  }();
  CapturePrintf quiet;
  testing::internal::CaptureStdout();
  press("B_RITCHEY_COMMON/B_CALC");
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(app->errorNum(), 0) << cap.text() << quiet.text();
  EXPECT_EQ(app->testValid(), 1);
  EXPECT_EQ(app->cnMatValid(0), 1);
  EXPECT_EQ(std::memcmp(filed.m.matrix, app->cnmatPtr(1)->matrix,
                        sizeof(int32_t) * size_t(filed.m.window.width) * filed.m.window.height),
            0)
      << "the filed sphere is not mirrored in place";
  // The library's reduction of the flat's images alone.
  dfAttr attr{};
  attr.camera_width = kFrameW, attr.camera_height = kFrameH;
  DataOwner mean, half;
  testing::internal::CaptureStdout();
  ASSERT_EQ(rc_procedure(30, 55, 600, 'S', 60, &flat[0].m, &flat[1].m, &attr, &mean.m, &half.m, 0, 0), 0);
  testing::internal::GetCapturedStdout();
  const datamat& got = app->map();
  ASSERT_EQ(std::vector<int>({got.window.x, got.window.y, got.window.width, got.window.height}),
            std::vector<int>({mean.m.window.x, mean.m.window.y, mean.m.window.width, mean.m.window.height}));
  size_t differ = 0, valid = 0;
  for (int i = 0; i < int(got.window.width) * got.window.height; ++i) {
    differ += got.matrix[i] != mean.m.matrix[i];
    valid += got.matrix[i] != kNoData;
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(valid, 5000u);
  EXPECT_NEAR(app->dfattrPtr()->lateral_res, 0.5, 0.5 * 0.025) << "the scale measured on the flat's rim";
}

// An angle measurement's header holds the part's orientation, distance, angle and diameter
// little-endian after the ring/spot flag; the sphere's holds zeros there.
TEST_F(RitcheyCommon, PartSettingsSitLittleEndianInTheHeader) {
  number("P_PART_DISTANCE", 0.75);
  number("P_PART_DIAMETER", 0.125);
  number("P_PART_ANGLE", 12.5);
  number("P_PART_ANGLE_2", 33.25);
  auto* orient = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_PART_ORIENTATION"));
  ASSERT_NE(orient, nullptr);
  orient->selectionKey('W');
  const DataOwner m = plain_map({0, 0, 8, 6});
  struct Row {
    const char* mode;
    const char* want;
  } rows[] = {{"B_MEASURE_ANGLE2", "W 0.75 33.25 0.125"}, {"B_MEASURE_ANGLE1", "W 0.75 12.5 0.125"},
              {"B_MEASURE_SPHERE", "0 0 0 0"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    press((std::string("B_RITCHEY_COMMON/") + r.mode).c_str());
    dfAttr attr{};
    acqParms ap{};
    acParms ac{};
    app->setDfAttrFromAcq(&attr, &ap, &ac, nullptr, 0);
    const std::string path = dir.path() + "/" + r.mode + ".dat";
    swinfo sw{};
    sw.type = 1;
    ASSERT_EQ(df_write_data_file(path.c_str(), &sw, &attr, nullptr, &m.m), 0);
    const std::string said = run_shell(
        "/usr/bin/python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); o=d[721]; "
        "print(chr(o) if o else 0, *('%g' % v for v in struct.unpack_from('<3f', d, 722)))\" " + path);
    EXPECT_EQ(said, std::string(r.want) + "\n");
  }
}

// Analyze shows the filed measurement of the mode, or keeps the calculated surface once there is
// one; without the mode's data it refuses with the mode's message. Transform Surface (a
// diagnostic) measures the test angle and the centre of an angle measurement. Clear asks, and
// empties the series only when answered yes.
TEST_F(RitcheyCommon, AnalyzeTransformClearAndReset) {
  const std::string base = dir.path() + "/";
  DataOwner flat[2] = {read_model("proc_S_1"), read_model("proc_S_2")};
  ASSERT_NO_FATAL_FAILURE(write_series(base, flat));
  struct Refusal {
    const char* mode;
    int message;
  } refusals[] = {{"", 721}, {"B_MEASURE_SPHERE", 990}, {"B_MEASURE_ANGLE1", 985}, {"B_MEASURE_ANGLE2", 986}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.mode);
    app->resetSeries();
    if (*r.mode) press((std::string("B_RITCHEY_COMMON/") + r.mode).c_str());
    press("B_ANALYZE");
    EXPECT_EQ(app->errorNum(), r.message);
    EXPECT_EQ(userAbortFlag, 1);
  }
  app->resetSeries();
  ASSERT_EQ(load(1, base + "sphere.dat"), 0) << cap.text();
  ASSERT_EQ(load(2, base + "angle1.dat"), 0) << cap.text();
  // Analyze in the sphere mode makes the sphere the current data.
  press("B_RITCHEY_COMMON/B_MEASURE_SPHERE");
  press("B_ANALYZE");
  ASSERT_EQ(app->errorNum(), 0) << cap.text();
  EXPECT_EQ(app->map().window.width, kFrameW);
  // The transform of angle 1: its angle from the rim, its centre, its surface map.
  startupSettings.diagnosticsEnabled = 1;
  press("B_RITCHEY_COMMON/B_MEASURE_ANGLE1");
  testing::internal::CaptureStdout();
  press("B_RITCHEY_COMMON/B_TRANX_SURFACE");
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(app->errorNum(), 0) << cap.text();
  EXPECT_EQ(app->ang1DataValid(), 1);
  EXPECT_NEAR(app->calcAngle(0) * 57.2957795131, 30, 1.0);
  auto* shown = dynamic_cast<NumPC*>(app->valueCellWithIdent("A_CALC_PART_ANGLE1"));
  ASSERT_NE(shown, nullptr);
  EXPECT_NEAR(shown->number(), app->calcAngle(0) * 57.2957795131, 1e-9);
  auto* cx = dynamic_cast<NumPC*>(app->valueCellWithIdent("A_CALC_PART_X_CENTER"));
  ASSERT_NE(cx, nullptr);
  EXPECT_NEAR(cx->number(), 98, 2.0) << "the model's flat centre";
  EXPECT_NE(static_cast<datamat*>(app->angle1TranxData())->matrix, nullptr);
  startupSettings.diagnosticsEnabled = 0;
  // Clear answered no keeps the series, yes empties it.
  for (const int yes : {0, 1}) {
    procedure::clear_decision = yes ? [](const char*) { return 1; } : [](const char*) { return 0; };
    press("B_RITCHEY_COMMON/B_CLEAR");
    EXPECT_EQ(app->cnMatValid(1) + app->cnMatValid(2), yes ? 0 : 2);
    EXPECT_EQ(key("A_MEASURE_SPHERE"), yes ? 0 : 1);
    EXPECT_EQ(app->measMode(), yes ? -1 : 2);
  }
  EXPECT_EQ(app->angleRecord(0).angle, 30) << "the angle records outlive a clear";
}

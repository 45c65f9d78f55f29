// The procedure applications as a user drives them: mode buttons, Measure, files loaded under a
// mode, Clear answered either way, Reset, and Calculate with what it refuses, one table each;
// values of the reductions themselves are the analysis tests' (against numpy).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "app_build.h"
#include "applications/interferometer/procedure_apps.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/ramps/ramp_entry.h"
#include "files/data_file/data_file.h"
#include "model/startup/abort_check.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/capture_printf.h"
#include "support/recording_app_host.h"
#include "toolkit/controls/menu.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// A mask editor as the two-sphere calculation asks it: the primary fiducials (y upwards) and the
// default mask (none).
class ProcEditor : public rt::Object {
  TS_OBJECT(ProcEditor)
 public:
  void* getPrimaryFiducialCoords() {
    if (fids.empty()) return nullptr;
    auto* list = new flt_pnt2_ary{};
    list->count = int32_t(fids.size());
    if (dm_alloc_flt_pnt2_ary(list) != 0) return nullptr;
    for (size_t i = 0; i < fids.size(); ++i) list->items[i] = fids[i];
    return list;
  }
  void* defaultMask() { return nullptr; }
  std::vector<flt_pnt2> fids;
};

// A lateral calibrator with its objective, which an acquisition's settings read.
class ProcCalibrator : public rt::Object {
  TS_OBJECT(ProcCalibrator)
 public:
  double obliquity() { return 1; }
};

// A child of the application that notes the flags of every reset it is given; it can stop the
// analysis the first time it is brought up to date.
class ProcResetSpy : public DataCell {
  TS_OBJECT(ProcResetSpy)
 public:
  using DataCell::reset;
  DataCell* reset(int32_t flags) override {
    resets.push_back(flags);
    if (abortWhenUpdated) userAbortFlag = 1, abortWhenUpdated = false;
    return DataCell::reset(flags);
  }
  ProcResetSpy* valid(int32_t v) {
    setDataValid(v);
    return this;
  }
  std::vector<int32_t> resets;
  bool abortWhenUpdated = false;
};

}  // namespace

TS_CLASS(ProcEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("getPrimaryFiducialCoords", getPrimaryFiducialCoords), TS_OP("defaultMask", defaultMask));
TS_CLASS(ProcCalibrator, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("obliquity", obliquity));
TS_CLASS(ProcResetSpy, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS());

namespace {

struct Procedure {
  const char* cls;
  int modes;
  const char* modeCell;  // the "Measurement:" cell
  bool clearKeepsMode;
};
constexpr Procedure kProcedures[] = {
    {"TwoSphereApp", 5, "A_M_MODE", false}, {"ThreeFlatApp", 4, "A_M_MODE", false}, {"PHomApp", 4, "P_M_MODE", true},
    {"KVLOrvaneTwoSphereApp", 5, "A_M_MODE", false}};

int key(App* app, const char* ident) {
  auto* c = dynamic_cast<SelPC*>(app->cellWithIdent(ident));
  EXPECT_NE(c, nullptr) << ident;
  return c ? c->selectionKey() : -99;
}

std::vector<int> done(App* app, int modes) {
  std::vector<int> out;
  for (int k = 1; k <= modes; ++k) out.push_back(key(app, ("A_MEAS_" + std::to_string(k)).c_str()));
  return out;
}

void press(App* app, const char* ident) {
  auto* b = dynamic_cast<ActPC*>(app->lookupCell((std::string("APP/") + ident).c_str()));
  ASSERT_NE(b, nullptr) << ident;
  b->press();
}

// A binary data file of one map, measured with a part of index 1.5 and thickness 1 cm unless told,
// on a camera of no recorded size unless told.
struct MapFile {
  MapFile(const std::string& path, windowInfo w, std::function<int32_t(int, int)> f, float index = 1.5f,
          float thickness = 0.01f, int16_t cameraWidth = 0, int16_t cameraHeight = 0)
      : path(path) {
    datamat m{};
    dm_init_data(&m);
    m.window = w;
    EXPECT_EQ(dm_alloc_data(&m), 0);
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x) m.matrix[y * w.width + x] = f(w.x + x, w.y + y);
    swinfo sw{};
    sw.type = 1;
    dfAttr attr{};
    attr.intf_scale_factor = 0.5f;
    attr.wavelength_in = 632.8e-9f;
    attr.obliquity_factor = 1;
    attr.lateral_res = 2.5e-5f;
    attr.phase_res = 1;
    attr.refractive_index = index;
    attr.part_thickness = thickness;
    attr.camera_width = cameraWidth, attr.camera_height = cameraHeight;
    EXPECT_EQ(df_write_data_file(path.c_str(), &sw, &attr, nullptr, &m), 0);
    dm_free_data(&m);
  }
  std::string path;
};

// Loads the file as the Load Data button does after its dialog: 0 or the application's message.
int load(App* app, const MapFile& f) {
  userAbortFlag = 0;
  app->errorNum(0);
  rt::CharString* m = static_cast<App2*>(app)->loadDataFrom(f.path.c_str());
  const int n = app->errorNum();
  if (m) m->free();
  userAbortFlag = 0;
  return n;
}

struct Fixture : testing::Test {
  void SetUp() override {
    resetStartupOptions();
    userAbortFlag = 0;
  }
  void TearDown() override {
    procedure::clear_decision = saved;
    userAbortFlag = 0;
    resetStartupOptions();
  }
  void answerClear(int yes) {
    answer = yes;
    asked = 0;
    procedure::clear_decision = [](const char* q) {
      EXPECT_STREQ(q, " Clear all measurements ? ");
      ++asked;
      return answer;
    };
  }
  static inline int answer = 0, asked = 0;
  decltype(procedure::clear_decision) saved = procedure::clear_decision;
  CapturePrintf cap;
  TempDir dir;
};

using ProcedureConventions = Fixture;
using ProcedureCalculate = Fixture;

}  // namespace

// MEASURE with no mode says so and names the buttons that choose one, to press first, as the README
// says ("A + B", then "A + C", ... for Three Flat).
TEST_F(ProcedureConventions, NoModeNamesTheModeButtons) {
  App* app = build("ThreeFlatApp");
  ASSERT_NE(app, nullptr);
  RecordingAppHost host;
  press(app, "B_MEASURE");
  EXPECT_EQ(app->errorNum(), 721);
  const std::string said = app->errorMessageSTR() ? app->errorMessageSTR() : "";
  EXPECT_EQ(said.rfind(" Measurement mode not specified. ", 0), 0u) << said;
  for (const char* mode : {"\"A + B\", ", "\"A + C\", ", "\"B + C\" or "})
    EXPECT_NE(said.find(mode), std::string::npos) << mode << " in " << said;
  // The one box says it all, as the message line does.
  EXPECT_EQ(host.boxes, std::vector<std::string>{said});
  EXPECT_EQ(host.line, said);
}

// The same rules in every procedure application: no mode, no measurement; a file goes under the
// chosen mode; "Done" on exactly the filed modes; Clear asks; Reset keeps the series.
TEST_F(ProcedureConventions, HoldInEveryProcedureApplication) {
  const MapFile file(dir.path() + "/m.dat", {2, 3, 40, 30}, [](int x, int y) { return 10 * x - 7 * y + x * y; });
  for (const Procedure& p : kProcedures) {
    SCOPED_TRACE(p.cls);
    App* app = build(p.cls);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(key(app, p.modeCell), -1);
    EXPECT_EQ(done(app, p.modes), std::vector<int>(size_t(p.modes), 0));
    // Measure with no mode: the message, the abort flag, nothing acquired.
    press(app, "B_MEASURE");
    EXPECT_EQ(app->errorNum(), 721);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->map().matrix, nullptr);
    EXPECT_FALSE(app->dataValid());
    // A file loaded with no mode.
    EXPECT_EQ(load(app, file), 721);
    EXPECT_EQ(done(app, p.modes), std::vector<int>(size_t(p.modes), 0));
    // Modes 1 and 3 measured (loaded): exactly those are done.
    press(app, "B_MEAS_1");
    EXPECT_EQ(key(app, p.modeCell), 0);
    EXPECT_EQ(load(app, file), 0) << cap.text();
    press(app, "B_MEAS_3");
    EXPECT_EQ(load(app, file), 0);
    EXPECT_EQ(key(app, p.modeCell), 2);
    std::vector<int> want(size_t(p.modes), 0);
    want[0] = want[2] = 1;
    if (std::strcmp(p.cls, "ThreeFlatApp") == 0) want[3] = 0;  // "4 Measurements": BR/CR not yet
    EXPECT_EQ(done(app, p.modes), want);
    // Clear answered no, then yes.
    answerClear(0);
    press(app, "B_CLEAR");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(key(app, p.modeCell), 2);
    if (!p.clearKeepsMode) {
      EXPECT_EQ(done(app, p.modes), want);
    }
    answerClear(1);
    press(app, "B_CLEAR");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(key(app, p.modeCell), p.clearKeepsMode ? 2 : -1);
    EXPECT_EQ(done(app, p.modes), std::vector<int>(size_t(p.modes), 0));
    app->free();
  }
}

// The three-pair series marks its fourth pair "N/A"; changing the type forgets the series and
// makes the BR/CR button usable only for four pairs.
TEST_F(ProcedureConventions, ThreeFlatTypeChoosesTheFourthPair) {
  const MapFile file(dir.path() + "/m.dat", {0, 0, 30, 30}, [](int x, int y) { return x + y; });
  for (const char* cls : {"ThreeFlatApp", "KVLOrvaneThreeFlatApp"}) {
    SCOPED_TRACE(cls);
    App* app = build(cls);
    ASSERT_NE(app, nullptr);
    press(app, "B_MEAS_1");
    ASSERT_EQ(load(app, file), 0);
    auto* type = dynamic_cast<SelPC*>(app->cellWithIdent("P_TYPE"));
    ASSERT_NE(type, nullptr);
    type->selectionKey(2);
    EXPECT_EQ(key(app, "A_M_MODE"), -1);
    EXPECT_EQ(done(app, 4), (std::vector<int>{0, 0, 0, 0}));
    auto* brcr = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEAS_4"));
    ASSERT_NE(brcr, nullptr);
    EXPECT_EQ(brcr->readOnly(), 1);
    press(app, "B_MEAS_2");
    ASSERT_EQ(load(app, file), 0);
    EXPECT_EQ(done(app, 4), (std::vector<int>{0, 1, 0, 2}));
    type->selectionKey(1);
    EXPECT_EQ(brcr->readOnly(), 0);
    app->free();
  }
}

// Measuring the homogeneity needs the part's index and thickness; a loaded file without them is
// refused and not filed.
TEST_F(ProcedureConventions, HomogeneityNeedsThePartsIndexAndThickness) {
  App* app = build("PHomApp");
  ASSERT_NE(app, nullptr);
  auto* index = dynamic_cast<NumPC*>(app->cellWithIdent("P_REFRACTIVE_INDEX"));
  auto* thickness = dynamic_cast<NumPC*>(app->cellWithIdent("P_PART_THICKNESS"));
  ASSERT_TRUE(index && thickness);
  press(app, "B_MEAS_2");
  struct Row {
    double index, thickness;
    int message;
  } rows[] = {{1.0, 0.01, 996}, {1.5, 0.0, 879}};
  for (const Row& r : rows) {
    index->number(r.index);
    thickness->number(r.thickness);
    userAbortFlag = 0;
    press(app, "B_MEASURE");
    EXPECT_EQ(app->errorNum(), r.message);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->map().matrix, nullptr) << "nothing acquired";
  }
  const MapFile noIndex(dir.path() + "/i.dat", {0, 0, 20, 20}, [](int x, int) { return x; }, 1.0f, 0.01f);
  const MapFile noThickness(dir.path() + "/t.dat", {0, 0, 20, 20}, [](int x, int) { return x; }, 1.5f, 0.0f);
  EXPECT_EQ(load(app, noIndex), 658);
  EXPECT_EQ(load(app, noThickness), 651);
  EXPECT_EQ(done(app, 4), (std::vector<int>{0, 0, 0, 0}));
  // Only the exact values a file without the part's values carries are refused.
  const MapFile lowIndex(dir.path() + "/l.dat", {0, 0, 20, 20}, [](int x, int) { return x; }, 0.999f, 0.01f);
  const MapFile negative(dir.path() + "/d.dat", {0, 0, 20, 20}, [](int x, int) { return x; }, 1.5f, -0.01f);
  EXPECT_EQ(load(app, lowIndex), 0);
  EXPECT_EQ(done(app, 4), (std::vector<int>{0, 1, 0, 0}));
  press(app, "B_MEAS_3");
  EXPECT_EQ(load(app, negative), 0);
  EXPECT_EQ(done(app, 4), (std::vector<int>{0, 1, 1, 0}));
  // A filed map loses its plane, and the map shown afterwards is the plane-free one: a surface
  // that is a plane plus a bump at one point is left with the bump less its share of the plane fit.
  const MapFile tilted(dir.path() + "/p.dat", {0, 0, 20, 20},
                       [](int x, int y) { return 400 + 30 * x - 20 * y + (x == 5 && y == 7 ? 4000 : 0); });
  EXPECT_EQ(load(app, tilted), 0);
  const datamat& shown = app->map();
  ASSERT_NE(shown.matrix, nullptr);
  // Least squares of the plane over 400 points: the bump adds 4000/400 = 10 to the piston and,
  // through the centred x and y of its point (-4.5, -2.5; each coordinate's variance 33.25),
  // 4000 (-4.5) / (400 33.25) and 4000 (-2.5) / (400 33.25) to the slopes.
  const double sx = 4000 * -4.5 / (400 * 33.25), sy = 4000 * -2.5 / (400 * 33.25);
  auto left = [&](int x, int y) { return (x == 5 && y == 7 ? 4000 : 0) - (10 + sx * (x - 9.5) + sy * (y - 9.5)); };
  for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 19}, {19, 19}, {5, 7}, {12, 3}})
    EXPECT_NEAR(shown.matrix[y * 20 + x], left(x, y), 1.0) << x << "," << y;
  app->free();
}

// What Calculate refuses, and that a refused calculation leaves the filed series as filed.
TEST_F(ProcedureCalculate, RefusalsAreTheirMessages) {
  const windowInfo wide{0, 0, 40, 30};
  auto surface = [](int x, int y) { return 5 * x + 3 * y + (x - 20) * (y - 15); };
  const MapFile good(dir.path() + "/g.dat", wide, surface);
  const MapFile narrow(dir.path() + "/n.dat", {0, 0, 21, 30}, surface);
  const MapFile strip(dir.path() + "/s.dat", {0, 0, 22, 22}, surface);  // the least the strips need
  const MapFile low(dir.path() + "/l.dat", {0, 0, 40, 21}, surface);
  const MapFile away(dir.path() + "/a.dat", {100, 100, 40, 30}, surface);
  struct Row {
    const char* name;
    const char* cls;
    std::vector<const MapFile*> files;  // by mode; null: not measured
    int fiducials;                      // -1: no mask editor
    int message;
  } rows[] = {
      {"two sphere, four of five", "TwoSphereApp", {&good, &good, &good, &good, nullptr}, 1, 171},
      {"two sphere, no mask editor", "TwoSphereApp", {&good, &good, &good, &good, &good}, -1, 806},
      {"two sphere, no fiducial", "TwoSphereApp", {&good, &good, &good, &good, &good}, 0, 863},
      {"two sphere, two fiducials", "TwoSphereApp", {&good, &good, &good, &good, &good}, 2, 863},
      {"two sphere, disjoint windows", "TwoSphereApp", {&good, &good, &away, &good, &good}, 1, 326},
      {"three flat, no BR/CR", "ThreeFlatApp", {&good, &good, &good, nullptr}, -1, 171},
      {"three flat, disjoint", "ThreeFlatApp", {&good, &away, &good, &good}, -1, 326},
      {"three flat, too narrow", "ThreeFlatApp", {&narrow, &narrow, &narrow, &narrow}, -1, 171},
      {"three flat, 22 by 22", "ThreeFlatApp", {&strip, &strip, &strip, &strip}, -1, 0},
      {"three flat, too low for the horizontal strip", "ThreeFlatApp", {&low, &low, &low, &low}, -1, 171},
      {"homogeneity, three of four", "PHomApp", {&good, &good, nullptr, &good}, -1, 171},
      // The wavelength-tuning family's procedures share the series and their reductions.
      {"tuned two sphere, four of five", "KVLOrvaneTwoSphereApp", {&good, &good, &good, &good, nullptr}, 1, 171},
      {"tuned two sphere, no mask editor", "KVLOrvaneTwoSphereApp", {&good, &good, &good, &good, &good}, -1, 806},
      {"tuned two sphere, two fiducials", "KVLOrvaneTwoSphereApp", {&good, &good, &good, &good, &good}, 2, 863},
      {"tuned two sphere, disjoint windows", "KVLOrvaneTwoSphereApp", {&good, &good, &away, &good, &good}, 1, 326},
      {"tuned three flat, no BR/CR", "KVLOrvaneThreeFlatApp", {&good, &good, &good, nullptr}, -1, 171},
      {"tuned three flat, disjoint", "KVLOrvaneThreeFlatApp", {&good, &away, &good, &good}, -1, 326},
      {"tuned homogeneity, three of four", "KVLOrvanePHomApp", {&good, &good, nullptr, &good}, -1, 171},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    App* app = build(r.cls);
    ASSERT_NE(app, nullptr);
    ProcEditor* editor = nullptr;
    if (r.fiducials >= 0) {
      editor = rt::make<ProcEditor>();
      for (int k = 0; k < r.fiducials; ++k) editor->fids.push_back({20.0f + k, 15.0f});
      app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
    }
    for (size_t k = 0; k < r.files.size(); ++k) {
      if (!r.files[k]) continue;
      press(app, ("B_MEAS_" + std::to_string(k + 1)).c_str());
      ASSERT_EQ(load(app, *r.files[k]), 0) << k << cap.text();
    }
    const std::vector<int> before = done(app, int(r.files.size()));
    userAbortFlag = 0;
    app->errorNum(0);
    press(app, "B_CALC");
    EXPECT_EQ(app->errorNum(), r.message);
    EXPECT_EQ(done(app, int(r.files.size())), before) << "the series stays";
    // The filed maps are as they were filed: with the missing pieces given, the calculation
    // succeeds from them (the window rule was not applied to the filed maps).
    if (r.message == 326 && std::strstr(r.cls, "TwoSphereApp")) {
      auto* intersect = dynamic_cast<BoolPC*>(app->cellWithIdent("P_USE_INTERSECT"));
      ASSERT_NE(intersect, nullptr);
      intersect->state(0);
      app->errorNum(0);
      press(app, "B_CALC");
      EXPECT_NE(app->errorNum(), 326) << "the union of the windows";
    }
    if (editor) app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    app->free();
    if (editor) editor->free();
  }
}

// A refused calculation leaves the children alone; an analysis stopped after a good calculation
// resets only the children whose data are out of date (a child over a valid, older source keeps
// its data).
TEST_F(ProcedureCalculate, ChildrenAfterARefusalAndAfterAStoppedAnalysis) {
  const MapFile strip(dir.path() + "/s.dat", {0, 0, 22, 22}, [](int x, int y) { return 5 * x + 3 * y + x * y; });
  struct Row {
    const char* name;
    int filed;  // modes loaded before Calculate
    int message;
    bool abort;
    std::vector<int32_t> resets;
  } rows[] = {{"refused", 3, 171, false, {}}, {"stopped", 4, 0, true, {0}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    App* app = build("ThreeFlatApp");
    ASSERT_NE(app, nullptr);
    for (int k = 0; k < r.filed; ++k) {
      press(app, ("B_MEAS_" + std::to_string(k + 1)).c_str());
      ASSERT_EQ(load(app, strip), 0) << k << cap.text();
    }
    auto* source = rt::make<ProcResetSpy>()->valid(1);
    auto* spy = rt::make<ProcResetSpy>();
    spy->masterModel(app);
    spy->identSTR("D_RESET_SPY");
    spy->dataSource(source);
    app->addChild(spy);
    spy->abortWhenUpdated = r.abort;
    userAbortFlag = 0;
    app->errorNum(0);
    press(app, "B_CALC");
    EXPECT_EQ(app->errorNum(), r.message);
    EXPECT_EQ(spy->resets, r.resets);
    userAbortFlag = 0;
    app->free();
    source->free();
  }
}

// The turns are about the fiducial, its y counted up from the camera's last row: a single raised
// point of the 180-degree confocal map, all else alike, lands at (2 cx - x, 2 cy - y) with at most a
// quarter of its height (S takes half of the turned map, the result half of S).
TEST_F(ProcedureCalculate, TwoSphereTurnsAboutTheFiducial) {
  App* app = build("TwoSphereApp");
  ASSERT_NE(app, nullptr);
  const uint32_t extent = app->cameraCoordExtent();
  const int width = int(extent >> 16), height = int(extent & 0xFFFF);
  // About the camera's middle, where the result's profile looks.
  const int ox = width / 2 - 20, oy = height / 2 - 15;
  const windowInfo wide{int16_t(ox), int16_t(oy), 40, 30};
  const int bx = ox + 10, by = oy + 8, bump = 4000;
  // Every measurement the same surface, the 180-degree one with the raised point: the surface
  // cancels in both pairs.
  auto surface = [&](int x, int y) { return 5 * (x - ox) + 3 * (y - oy) + (x - ox - 20) * (y - oy - 15); };
  const MapFile flat(dir.path() + "/f.dat", wide, surface, 1.5f, 0.01f, int16_t(width), int16_t(height));
  const MapFile raised(
      dir.path() + "/r.dat", wide, [&](int x, int y) { return surface(x, y) + (x == bx && y == by ? bump : 0); },
      1.5f, 0.01f, int16_t(width), int16_t(height));
  auto* editor = rt::make<ProcEditor>();
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  struct Row {
    int cx, cy;  // the rotation centre in map columns and rows
  } const rows[] = {{ox + 18, oy + 12}, {ox + 19, oy + 11}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.cx - ox) + "," + std::to_string(r.cy - oy));
    const MapFile* files[5] = {&flat, &flat, &flat, &raised, &flat};
    for (int k = 0; k < 5; ++k) {
      press(app, ("B_MEAS_" + std::to_string(k + 1)).c_str());
      ASSERT_EQ(load(app, *files[k]), 0) << k << cap.text();
    }
    // Fiducials a little off the pixel round to it.
    editor->fids = {{float(r.cx) - 0.4f, float(height - 1 - r.cy) - 0.4f}};
    ASSERT_EQ(app->cameraCoordExtent(), extent) << "the files' camera";
    app->errorNum(0);
    app->acDataValid(1);
    press(app, "B_CALC");
    ASSERT_EQ(app->errorNum(), 0) << cap.text();
    EXPECT_EQ(app->acDataValid(), 0) << "the intensity no longer belongs to the map shown";
    const datamat& m = app->map();
    // Piston and tilt are removed: the least-squares plane through the result is flat.
    {
      double n = 0, sx = 0, sy = 0, sv = 0, sxx = 0, syy = 0, sxy = 0, sxv = 0, syv = 0;
      for (int y = 0; y < m.window.height; ++y)
        for (int x = 0; x < m.window.width; ++x)
          if (const int32_t v = m.matrix[y * m.window.width + x]; v != kNoData) {
            n += 1, sx += x, sy += y, sv += v, sxx += double(x) * x, syy += double(y) * y, sxy += double(x) * y;
            sxv += double(x) * v, syv += double(y) * v;
          }
      ASSERT_GT(n, 3);
      const double cxx = sxx - sx * sx / n, cyy = syy - sy * sy / n, cxy = sxy - sx * sy / n;
      const double cxv = sxv - sx * sv / n, cyv = syv - sy * sv / n, det = cxx * cyy - cxy * cxy;
      ASSERT_NE(det, 0);
      EXPECT_NEAR((cxv * cyy - cyv * cxy) / det, 0, 0.01) << "x tilt, counts a pixel";
      EXPECT_NEAR((cyv * cxx - cxv * cxy) / det, 0, 0.01) << "y tilt, counts a pixel";
      EXPECT_NEAR(sv / n, 0, 1) << "piston";
    }
    int best = 0, bestX = -1, bestY = -1;
    for (int y = 0; y < m.window.height; ++y)
      for (int x = 0; x < m.window.width; ++x)
        if (const int32_t v = m.matrix[y * m.window.width + x]; v != kNoData && v > best)
          best = v, bestX = m.window.x + x, bestY = m.window.y + y;
    EXPECT_EQ(bestX, 2 * r.cx - bx);
    EXPECT_EQ(bestY, 2 * r.cy - by);
    // A quarter of the bump less the plane fitted through it and the flat rest.
    EXPECT_GT(best, bump / 8);
    EXPECT_LE(best, bump / 4);
  }
  // The surface the result is of is shown with it.
  for (const int32_t surface : {1, 0}) {
    SCOPED_TRACE(surface);
    auto* anal = dynamic_cast<SelPC*>(app->cellWithIdent("P_ANAL"));
    ASSERT_NE(anal, nullptr);
    anal->selectionKey(surface);
    app->errorNum(0);
    press(app, "B_CALC");
    ASSERT_EQ(app->errorNum(), 0) << cap.text();
    EXPECT_EQ(key(app, "A_ANAL"), surface);
  }
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  app->free();
  editor->free();
}

// The surface choice and the window rule make the last result out of date; other settings do
// not.
TEST_F(ProcedureCalculate, TwoSphereSettingsThatMakeTheResultStale) {
  for (const char* cls : {"TwoSphereApp", "KVLOrvaneTwoSphereApp"}) {
    SCOPED_TRACE(cls);
    App* app = build(cls);
    ASSERT_NE(app, nullptr);
    struct Setting {
      const char* ident;
      int value;
      bool stale;
    } settings[] = {{"P_ANAL", 1, true}, {"P_USE_INTERSECT", 0, true}, {"A_M_MODE", 2, false}, {"A_ANAL", 1, false}};
    for (const Setting& st : settings) {
      app->dataStale(0);
      ParamCell* c = app->cellWithIdent(st.ident);
      ASSERT_NE(c, nullptr) << st.ident;
      if (auto* b = dynamic_cast<BoolPC*>(c))
        b->state(st.value);
      else
        static_cast<SelPC*>(c)->selectionKey(st.value);
      EXPECT_EQ(app->dataStale() != 0, st.stale) << st.ident;
    }
    app->free();
  }
}

// Reset keeps the series: the calculation after it uses the filed pairs and fills both profiles.
TEST_F(ProcedureCalculate, ResetKeepsTheSeries) {
  const MapFile good(dir.path() + "/g.dat", {0, 0, 40, 30}, [](int x, int y) { return 5 * x + 3 * y; });
  for (const char* cls : {"ThreeFlatApp", "KVLOrvaneThreeFlatApp"}) {
    SCOPED_TRACE(cls);
    App* app = build(cls);
    ASSERT_NE(app, nullptr);
    auto profile = [app](const char* op) { return app->perform(rt::intern(op)).integer(); };
    for (int k = 1; k <= 4; ++k) {
      press(app, ("B_MEAS_" + std::to_string(k)).c_str());
      ASSERT_EQ(load(app, good), 0);
    }
    app->reset(0);
    EXPECT_EQ(key(app, "A_M_MODE"), 3) << "the mode stays";
    app->errorNum(0);
    press(app, "B_CALC");
    EXPECT_EQ(app->errorNum(), 0) << cap.text();
    EXPECT_EQ(profile("vSlcValid"), 1);
    EXPECT_EQ(profile("hSlcValid"), 1);
    EXPECT_EQ(key(app, "A_SURF"), 1);
    // A reset of the active application lets both profiles go; the series stays.
    app->activate();
    app->reset(0);
    EXPECT_EQ(profile("vSlcValid"), 0);
    EXPECT_EQ(profile("hSlcValid"), 0);
    EXPECT_EQ(key(app, "A_M_MODE"), 3);
    // So does the next measurement, before anything else (here it finds no instrument).
    press(app, "B_CALC");
    ASSERT_EQ(profile("hSlcValid"), 1);
    app->measure();
    EXPECT_EQ(profile("vSlcValid"), 0);
    EXPECT_EQ(profile("hSlcValid"), 0);
    userAbortFlag = 0;
    app->free();
  }
}

namespace {

// The cells each class adds, as its tables give them: the application's own rows (buttons,
// groups, data cells), the rows of its special groups and of the data cells it builds, one level
// down each (the result cells below are their classes' own).
struct Tree {
  const char* cls;
  std::vector<const char*> parents;
};
const Tree kTrees[] = {
    {"TwoSphereApp", {"APP", "APP/P_SPEC", "APP/A_SPEC", "APP/B_MISC", "APP/D_PH_MAT"}},
    {"ThreeFlatApp", {"APP", "APP/P_SPEC", "APP/A_SPEC", "APP/B_MISC"}},
    {"PHomApp", {"APP", "APP/P_SPEC", "APP/A_SPEC", "APP/B_MISC", "APP/D_PHOM_MAT"}},
    {"OrvaneAngApp", {"APP", "APP/D_REF_TST_MAT"}},
    {"CornCubeApp", {"APP", "APP/P_INTF", "APP/D_IY_MAT", "APP/D_CORN_CUBE_MAT_1", "APP/D_CORN_CUBE_MAT_1/D_CORN_CUBE_MAT_2"}},
    {"RitcheyCommonApp",
     {"APP", "APP/B_RITCHEY_COMMON", "APP/B_MISC", "APP/P_RITCHEY_COMMON", "APP/A_RITCHEY_COMMON"}},
    {"RadSl3ZApp", {"APP", "APP/P_SPEC", "APP/A_SPEC", "APP/D_RAD_SL_MAT"}},
    {"DiskFlatApp",
     {"APP", "APP/P_MISC", "APP/A_MISC", "APP/D_DK_FL_MAT_1", "APP/D_DK_FL_MAT_1/D_DK_FL_MAT2",
      "APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_ACC_MAT"}},
    {"RadSlApp", {"APP", "APP/P_MISC", "APP/A_MISC", "APP/P_RAD_SCALE", "APP/A_RAD_SCALE", "APP/P_AUTO_NULL",
                  "APP/A_AUTO_NULL"}},
    {"KVLOrvaneTwoSphereApp", {"APP/P_SPEC", "APP/A_SPEC", "APP/B_MISC", "APP/D_PH_MAT"}},
    {"KVLOrvaneThreeFlatApp", {"APP/P_SPEC", "APP/A_SPEC"}},
    {"KVLOrvanePHomApp", {"APP/P_SPEC", "APP/A_SPEC", "APP/D_PHOM_MAT"}},
};

// The dump lines of the direct children of each parent, in the dump's order.
std::string class_lines(const std::string& dump, const Tree& t) {
  std::string out;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    const std::string path = line.substr(0, line.find('\t'));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string parent = path.substr(0, slash);
    for (const char* p : t.parents)
      if (parent == p) out += line + "\n";
  }
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Each class's own cells (ident path, class, label, key, flags, default) as the golden files give
// them, with the special diagnostics mode off and on.
TEST_F(ProcedureConventions, CellTreesAreTheTablesOfEachClass) {
  const std::string golden = std::string(TS_TEST_DATA) + "/app/procedure_trees/";
  for (const int diagnostics : {0, 1}) {
    for (const Tree& t : kTrees) {
      SCOPED_TRACE(testing::Message() << t.cls << " diagnostics " << diagnostics);
      resetStartupOptions();
      startupSettings.diagnosticsEnabled = diagnostics;
      App* app = build(t.cls);
      ASSERT_NE(app, nullptr);
      const std::string got = class_lines(cell_tree_dump(app), t);
      const std::string file = golden + t.cls + (diagnostics ? "_diag.txt" : ".txt");
      if (std::getenv("TS_WRITE_PROCEDURE_TREES")) std::ofstream(file) << got;
      EXPECT_EQ(got, read_file(file)) << file;
      app->free();
    }
  }
  resetStartupOptions();
}

// Every class answers its own features record; "-disableMultiTest" clears flag 35 in the record
// of each class created afterwards.
TEST_F(ProcedureConventions, FeatureRecordsArePerClass) {
  struct Row {
    const char* cls;
    std::vector<int> flags;
  } rows[] = {{"OrvaneApp", {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 19, 21, 22, 23, 24, 25, 26, 32, 35, 38, 39}},
              {"TwoSphereApp", {3, 4, 5, 8, 11, 12, 14, 15, 17, 19, 22, 23, 38, 39}},
              {"ThreeFlatApp", {3, 5, 8, 11, 12, 14, 17, 19, 22, 23, 38, 39}},
              {"PHomApp", {3, 5, 8, 11, 12, 14, 17, 19, 22, 23, 38, 39}},
              {"OrvaneAngApp", {3, 5, 8, 11, 12, 14, 17, 19, 22, 23, 38, 39}},
              {"CornCubeApp", {1, 3, 5, 8, 11, 12, 14, 17, 19, 22, 23, 38, 39}},
              {"RitcheyCommonApp", {3, 8, 11, 12, 14, 17, 19, 22, 23, 39}},
              {"RadSl3ZApp", {3, 8, 11, 12, 14, 17, 19, 21, 22, 23, 38, 39}},
              {"RadSlApp", {1, 3, 4, 5, 8, 11, 12, 14, 15, 17, 19, 21, 22, 23, 38, 39}},
              {"KVLOrvaneTwoSphereApp", {3, 4, 5, 8, 11, 12, 14, 15, 17, 19, 22, 23, 27, 28, 38, 39}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cls);
    const rt::Class* cls = rt::class_named(r.cls);
    ASSERT_NE(cls, nullptr);
    auto* rec = static_cast<const int32_t*>(cls->perform(rt::sel<"appFeaturesPtr">).ptr());
    ASSERT_NE(rec, nullptr);
    std::vector<int> set;
    for (int i = 0; i < 40; ++i)
      if (rec[i]) set.push_back(i);
    std::vector<int> want = r.flags;
    // Flag 35 may already be cleared by an earlier creation under "-disableMultiTest".
    if (!rec[35]) want.erase(std::remove(want.begin(), want.end(), 35), want.end());
    EXPECT_EQ(set, want);
  }
  startupSettings.disableMultiTest = 1;
  App* app = build("TwoSphereApp");
  ASSERT_NE(app, nullptr);
  app->free();
  App* rqi = build("OrvaneApp");
  ASSERT_NE(rqi, nullptr);
  EXPECT_EQ(rqi->appFeaturesPtr()->multiTestFeature, 0);
  EXPECT_EQ(rqi->lookupCell("APP/D_MULTI_TST_MAT"), nullptr);
  rqi->free();
  resetStartupOptions();
}

namespace {
double number(App* app, const char* ident) {
  auto* n = dynamic_cast<NumPC*>(app->valueCellWithIdent(ident));
  EXPECT_NE(n, nullptr) << ident;
  return n ? n->number() : -1;
}
}  // namespace

// Each set-up sets the scale factors (and the refractive index) it needs, in the order of its
// table; an index typed where the set-up has none goes back to 1.
TEST_F(ProcedureConventions, SetupsSetTheirScaleFactors) {
  App* app = build("OrvaneAngApp");
  ASSERT_NE(app, nullptr);
  EXPECT_STREQ(app->labelSTR(), "Angles Application");
  auto* setup = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_SETUP_TYPE"));
  ASSERT_NE(setup, nullptr);
  EXPECT_STREQ(setup->selectionSTR(), "Wedge (Trans)   ");
  struct Row {
    int key;
    double pzt, index, intf;
    bool editable;
  } rows[] = {{1, 1.0, 1.5, 0.5, true}, {2, 1.0, 1.0, 0.5, false}, {4, 1.0, 1.0, 0.3535534, false},
              {6, 0.5, 1.5, 0.5, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    setup->selectionKey(r.key);
    EXPECT_DOUBLE_EQ(number(app, "P_RAMP_SCALE"), r.pzt);
    EXPECT_DOUBLE_EQ(number(app, "P_REFRACTIVE_INDEX"), r.index);
    EXPECT_DOUBLE_EQ(number(app, "P_INTF_SF"), r.intf);
    dynamic_cast<NumPC*>(app->valueCellWithIdent("P_REFRACTIVE_INDEX"))->number(1.7);
    EXPECT_DOUBLE_EQ(number(app, "P_REFRACTIVE_INDEX"), r.editable ? 1.7 : 1.0);
  }
  // Nothing acquired yet: no set-up recorded, no wedge and no angle error.
  EXPECT_EQ(app->perform(rt::sel<"isTstRefSetup">).integer(), 1);
  EXPECT_EQ(app->perform(rt::sel<"wedgeValid">).integer(), 0);
  EXPECT_EQ(app->perform(rt::sel<"angleErrorValid">).integer(), 0);
  // The results' answers follow the set-up recorded with the acquisition (0: none yet), the mask
  // the set-up chosen for the coming acquisition: the wedges need one; every set-up needs the
  // lateral calibration.
  struct Answers {
    int32_t setup, tstRef, wedge, angleErr, beamDev;
    double factor;  // with the index of 1.5
    int32_t mask;  // chosen rather than recorded
  } const answers[] = {
      {0, 1, 0, 0, 0, 1.0, 0}, {1, 1, 1, 0, 1, 1.0, 1}, {2, 1, 1, 0, 0, 1.0, 1}, {3, 1, 0, 0, 0, 1.0, 0},
      {4, 1, 0, 1, 0, 4.0, 0}, {5, 1, 0, 0, 0, 1.0, 0}, {6, 0, 0, 1, 0, 6.0, 0}, {7, 1, 0, 0, 0, 1.0, 0},
  };
  setup->selectionKey(6);
  dynamic_cast<NumPC*>(app->valueCellWithIdent("P_REFRACTIVE_INDEX"))->number(1.5);
  for (const Answers& a : answers) {
    SCOPED_TRACE(a.setup);
    static_cast<App2*>(app)->acqContextSetupType(a.setup);
    EXPECT_EQ(app->perform(rt::sel<"isTstRefSetup">).integer(), a.tstRef);
    EXPECT_EQ(app->perform(rt::sel<"wedgeValid">).integer(), a.wedge);
    EXPECT_EQ(app->perform(rt::sel<"angleErrorValid">).integer(), a.angleErr);
    EXPECT_EQ(app->perform(rt::sel<"beamDeviationValid">).integer(), a.beamDev);
    EXPECT_DOUBLE_EQ(app->perform(rt::sel<"angleErrorFactor">).dbl(), a.factor);
  }
  static_cast<App2*>(app)->acqContextSetupType(1);
  for (const Answers& a : answers) {
    if (a.setup != 1 && a.setup != 2 && a.setup != 4 && a.setup != 6) continue;
    SCOPED_TRACE(a.setup);
    setup->selectionKey(a.setup);
    EXPECT_EQ(static_cast<App2*>(app)->acqMaskRequired(), a.mask);
    EXPECT_EQ(static_cast<App2*>(app)->lateralCalRequired(), 1);
  }
  app->free();

  App* cube = build("CornCubeApp");
  ASSERT_NE(cube, nullptr);
  EXPECT_STREQ(cube->labelSTR(), "Corner Cube Application");
  auto* pass = dynamic_cast<SelPC*>(cube->lookupCell("APP/P_INTF/P_CUBE_SETUP"));
  ASSERT_NE(pass, nullptr) << "a member of the interferometer group";
  EXPECT_EQ(pass->selectionKey(), 0);
  for (const auto& [key, factor] : {std::pair<int, double>{0, 1.0}, {1, 0.5}, {0, 1.0}}) {
    pass->selectionKey(key);
    EXPECT_DOUBLE_EQ(number(cube, "P_RAMP_SCALE"), factor) << key;
    EXPECT_DOUBLE_EQ(number(cube, "P_INTF_SF"), factor) << key;
    EXPECT_EQ(cube->perform(rt::sel<"cubeSetup">).integer(), key);
  }
  // Only a change of the choice applies the factors again: another notice of the cell leaves a
  // factor the user set.
  auto* ramp = dynamic_cast<NumPC*>(cube->cellWithIdent("P_RAMP_SCALE"));
  ASSERT_NE(ramp, nullptr);
  ramp->number(0.7);
  pass->changed(rt::sel<"readOnly">);
  EXPECT_DOUBLE_EQ(number(cube, "P_RAMP_SCALE"), 0.7);
  pass->selectionKey(0);
  // The acquisition records the chosen pass as its setup type (and from there the data file's
  // header): the cube's choice, not a "Setup Type:" it does not have.
  auto* calibrator = rt::make<ProcCalibrator>();
  cube->instrumentParts(calibrator, nullptr, nullptr, nullptr, nullptr);
  // Phase ramps of every bucket count at the camera's rate, so that whichever the phase
  // resolution asks for is there.
  std::vector<rampInfo> ramps(14);
  for (size_t b = 0; b < ramps.size(); ++b) {
    ramps[b].hdr.rampType = 1, ramps[b].hdr.nBuckets = int16_t(b + 3), ramps[b].hdr.cameraRate = 30;
  }
  for (int key : {1, 0}) {
    pass->selectionKey(key);
    sysInfo si{};
    si.valid = 1, si.camera_rate = 30, si.rampTable = ramps.data(), si.rampCount = int32_t(ramps.size());
    acqParms ap{};
    ap.setup_type = -1;
    ASSERT_EQ(static_cast<App2*>(cube)->setAcqParmsSysInfoPtrOptions(&ap, &si, 1), 0);
    EXPECT_EQ(ap.setup_type, key);
  }
  cube->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  calibrator->free();
  cube->free();
}

// The data-set menu lists exactly the application's own data cells, in order, each entry with the
// cell's label and the cell as its data object.
TEST_F(ProcedureConventions, DataSetMenusListTheApplicationsCells) {
  struct Row {
    const char* cls;
    std::vector<std::string> labels;
  } rows[] = {{"TwoSphereApp", {"Intensity Map", "Phase Map", "Phase Results Profile"}},
              {"ThreeFlatApp", {"Intensity Map", "Phase Data", "Vertical Profile", "Horizontal Profile"}},
              {"PHomApp", {"Intensity Map", "Phase Map", "Phase Profile"}},
              {"RitcheyCommonApp", {"Intensity Map", "Phase Map", "Phase Results Profile"}},
              {"RadSl3ZApp", {"Intensity Map", "Surface Data", "DMI Test"}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cls);
    App* app = build(r.cls);
    ASSERT_NE(app, nullptr);
    auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                      .as<rt::OrdCltn>();
    ASSERT_NE(menus, nullptr);
    std::vector<std::string> labels;
    for (uint32_t i = 0; i < menus->size(); ++i) {
      auto* entry = static_cast<Menu1*>(menus->at(int(i)));
      auto* cell = static_cast<DataCell*>(entry->dataObject());
      ASSERT_NE(cell, nullptr);
      EXPECT_STREQ(entry->str(), cell->labelSTR());
      labels.push_back(cell->labelSTR());
    }
    EXPECT_EQ(labels, r.labels);
    menus->freeContents();
    menus->free();
    app->free();
  }
}

// The angles and corner-cube menus are named groups, each of entries by their own names; every
// entry carries the selector, the receiver and the cell it opens (the group's cell or its profile).
TEST_F(ProcedureConventions, LabelledDataSetMenusGroupTheCells) {
  struct Entry {
    std::string label, cell;
  };
  struct Group {
    std::string label;
    std::vector<Entry> entries;
  };
  struct Row {
    const char* cls;
    std::vector<Group> groups;
  } rows[] = {{"OrvaneAngApp",
               {{"Intensity", {{"Map", "Intensity Map"}}},
                {"Angles", {{"Map", "Angles"}}},
                {"Wavefront/Surface", {{"Map", "Wavefront/Surface"}}}}},
              {"CornCubeApp",
               {{"Intensity", {{"Map", "Intensity Map"}, {"Profile", "Intensity Profile"}}},
                {"Wavefront", {{"Map", "Wavefront Map"}, {"Profile", "Wavefront Profile"}}},
                {"Wavefront (Masked)", {{"Map", "Wavefront Map (Masked)"}, {"Profile", "Wavefront Profile (Masked)"}}}}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cls);
    App* app = build(r.cls);
    ASSERT_NE(app, nullptr);
    auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                      .as<rt::OrdCltn>();
    ASSERT_NE(menus, nullptr);
    ASSERT_EQ(menus->size(), r.groups.size());
    for (uint32_t i = 0; i < menus->size(); ++i) {
      auto* group = static_cast<Menu1*>(menus->at(int(i)));
      EXPECT_STREQ(group->str(), r.groups[i].label.c_str());
      EXPECT_EQ(group->dataObject(), nullptr) << "a group opens nothing itself";
      rt::OrdCltn* entries = group->children();
      ASSERT_NE(entries, nullptr);
      ASSERT_EQ(entries->size(), r.groups[i].entries.size()) << group->str();
      for (uint32_t k = 0; k < entries->size(); ++k) {
        auto* entry = static_cast<Menu1*>(entries->at(int(k)));
        const Entry& want = r.groups[i].entries[k];
        EXPECT_STREQ(entry->str(), want.label.c_str());
        EXPECT_EQ(entry->selector(), rt::Sel(rt::sel<"menuSelection:">));
        EXPECT_EQ(entry->receiver(), app);
        auto* cell = dynamic_cast<DataCell*>(entry->dataObject());
        ASSERT_NE(cell, nullptr) << want.label;
        EXPECT_STREQ(cell->labelSTR(), want.cell.c_str());
        EXPECT_TRUE(app->datasets()->contains(cell)) << want.cell;
      }
    }
    menus->freeContents();
    menus->free();
    app->free();
  }
}

// The film map cells: the thickness and bottom-surface trees of an application with film maps
// against the listings derived from the test-surface map's by tools/film_map_trees.py, the
// thickness map's measurements and the bottom surface's fits and Zernike terms on synthetic maps
// against numpy (tools/film_map_reference.py), masks from a "Masks" group's file, and the runs that
// stop or fail without leaving a map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/masks/mask_editor.h"
#include "cells/test_map/test_map_cell.h"
#include "core/map/matrix_loops.h"
#include "core/record_alloc.h"
#include "model/cells/cell_tree_dump.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "results/numeric/num_dc.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "units/no_value.h"
#include "views/params/fname_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace film_map_cell_test {

namespace {

constexpr int W = 64, H = 48;
constexpr double kRes = 2e-6;      // metres per pixel
constexpr double kPerCount = 1e-9;  // metres per count
constexpr double kPix = 0.01;       // millimetres per camera pixel in the mask editor

// Counts of a nanometre and pixels of two micrometres; other units pass unchanged.
class FilmUnits : public rt::Object {
  TS_OBJECT(FilmUnits)
 public:
  double convert(double v, int32_t from, int32_t to) {
    if (from == 102 && to == 15) return v * kPerCount;
    if (from == 15 && to == 102) return v / kPerCount;
    if (from == 101 && to == 15) return v * kRes;
    if (from == 15 && to == 101) return v / kRes;
    return v;
  }
};

// A converter that knows lengths only, as a length converter does: counts give no value.
class LengthsOnly : public rt::Object {
  TS_OBJECT(LengthsOnly)
 public:
  double convert(double v, int32_t from, int32_t to) { return from == 102 || to == 102 ? kNoValue : v; }
};

}  // namespace

TS_CLASS(FilmUnits, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));
TS_CLASS(LengthsOnly, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));

namespace {

// Inside the disc of radius 22 about (31, 23), outside the holes.
bool on_part(int x, int y) {
  const bool disc = (x - 31) * (x - 31) + (y - 23) * (y - 23) <= 22 * 22;
  const bool hole = (x - 20) * (x - 20) + (y - 15) * (y - 15) <= 9 || (x * 7 + y * 13) % 23 == 0;
  return disc && !hole;
}

// A film of known thickness, tilted, over a sphere: the thickness map and the bottom surface.
int32_t thickness_at(int x, int y, double offset) { return int32_t(std::lround(offset + 40.0 * x - 25.0 * y)); }
int32_t bottom_at(int x, int y) {
  return int32_t(std::lround(2000 + 3.0 * ((x - 31) * (x - 31) + (y - 23) * (y - 23)) + 11.0 * x));
}

std::vector<double> numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

// The two film maps under an application whose film data the test writes.
struct Films : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  App* app = static_cast<App*>(rt::class_named("App")->create());
  FilmUnits* units = rt::make<FilmUnits>();
  TestMapCell* thick = nullptr;
  TestMapCell* bottom = nullptr;
  TempDir dir;

  Films() {
    userAbortFlag = 0;
    app->camera() = cameraParams{1e-5f, 1e-5f, W, H};
    app->lateralRes(kRes);
    thick = PhTstFThDC::masterModelConverters(nullptr, app, units, units);
    bottom = PhTstFBtDC::masterModelConverters(nullptr, app, units, units);
    name(thick, "D_PH_FTHICK_SURF_MAT", "filmThicknessPtr", "filmThicknessDataValid", "filmThicknessWindowInfoPtr");
    name(bottom, "D_PH_BOT_SURF_MAT", "bottomSurfacePtr", "filmBottomSurfDataValid", "filmBottomSurfWindowInfoPtr");
    fill(AppMeasurement::kFilmThickness, [](int x, int y) { return thickness_at(x, y, 5000); });
    fill(AppMeasurement::kFilmBottomSurf, bottom_at);
  }
  ~Films() override {
    app->free();
    units->free();
    userAbortFlag = 0;
  }
  // As the application names its film maps; they read its film data as its children.
  void name(TestMapCell* c, const char* ident, const char* data, const char* valid, const char* window) {
    app->addChild(c);
    c->identSTR(ident);
    c->dataSelector(rt::intern(data))->dataValidSelector(rt::intern(valid));
    c->windowInfoSelector(rt::intern(window));
  }
  template <class F>
  void fill(App::Map which, F f) {
    auto* m = static_cast<datamat*>(which == AppMeasurement::kFilmThickness ? app->measurement().filmThicknessPtr() : app->measurement().bottomSurfacePtr());
    windowInfo w{0, 0, W, H};
    ASSERT_EQ(dm_resize_data(m, &w, 0), 0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) m->matrix[y * W + x] = on_part(x, y) ? f(x, y) : kNoData;
    auto* window = static_cast<windowInfo*>(which == AppMeasurement::kFilmThickness ? app->measurement().filmThicknessWindowInfoPtr()
                                                                          : app->measurement().filmBottomSurfWindowInfoPtr());
    *window = w;
    app->mapValid(which, 1);
  }
  // The map as the reference tool reads it.
  std::string written(App::Map which) {
    auto* m = static_cast<datamat*>(which == AppMeasurement::kFilmThickness ? app->measurement().filmThicknessPtr() : app->measurement().bottomSurfacePtr());
    const std::string path = dir / "map.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(m->matrix), std::streamsize(sizeof(int32_t)) * W * H);
    return path;
  }
  template <class T>
  T* at(TestMapCell* c, const std::string& path) {
    auto* cell = static_cast<T*>(c->lookupCell((std::string(c->identSTR()) + "/" + path).c_str()));
    EXPECT_NE(cell, nullptr) << path;
    return cell;
  }
  double result(TestMapCell* c, const std::string& path) {
    if (auto slash = path.rfind('/'); slash != std::string::npos) at<DataCell>(c, path.substr(0, slash))->requestData();
    auto* n = at<NumDC>(c, path);
    n->requestData();
    return n->number();
  }
  // Processes anew, as a view's request does after a change.
  void run(TestMapCell* c) {
    userAbortFlag = 0;
    app->errorNum(0);
    app->errorMessageSTR("");
    c->dataStale(1);
    c->process();
  }
};

// The application's film maps, listed as the film maps' tables change the test-surface map's
// (without the profiles the application builds under them, which have listings of their own).
TEST(FilmTrees, TheApplicationsFilmMapsMatchTheirListings) {
  ASSERT_TRUE(rt::freeze_classes());
  resetStartupOptions();
  App* app = rt::class_named("VexorApp")->perform(rt::sel<"new">).as<App>();
  ASSERT_NE(app, nullptr);
  for (const auto& [ident, file, cls] : {std::tuple{"D_PH_FTHICK_SURF_MAT", "tree_PhTstFThDC.tsv", "PhTstFThDC"},
                                         std::tuple{"D_PH_BOT_SURF_MAT", "tree_PhTstFBtDC.tsv", "PhTstFBtDC"}}) {
    SCOPED_TRACE(ident);
    auto* map = static_cast<DataCell*>(app->lookupCell((std::string("APP/") + ident).c_str()));
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->name(), cls);
    // Derived from the map cell, not from the test-surface map.
    EXPECT_FALSE(map->isKindOf(PhTstDC::staticClass()));
    EXPECT_TRUE(map->isKindOf(MatDC::staticClass()));
    std::istringstream dump(cell_tree_dump(map));
    std::string got;
    for (std::string line; std::getline(dump, line);) {
      const std::string path = line.substr(0, line.find('\t'));
      bool profile = false;
      for (const char* p : {"D_PH_FTHICK_SURF_SLC", "D_PH_BOT_SURF_SLC", "D_PH_SLC_CH_X", "D_PH_SLC_CH_Y"})
        profile |= path.rfind(std::string(ident) + "/" + p, 0) == 0;
      if (!profile) got += line + "\n";
    }
    std::ifstream in(std::string(TS_TEST_DATA) + "/cells/" + file);
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(got, want.str());
  }
  // The selections the listing does not show.
  auto sel = [&](const char* path) { return static_cast<SelPC*>(app->lookupCell(path)); };
  EXPECT_EQ(sel("APP/D_PH_FTHICK_SURF_MAT/P_FILTER")->size(), 2);
  EXPECT_EQ(sel("APP/D_PH_FTHICK_SURF_MAT/P_FILTER_TYPE")->size(), 5);
  EXPECT_EQ(sel("APP/D_PH_FTHICK_SURF_MAT/A_FILTER_TYPE")->size(), 5);
  for (const char* path : {"APP/D_PH_BOT_SURF_MAT/P_REM_SURF_TYPE", "APP/D_PH_BOT_SURF_MAT/A_REM_SURF_TYPE"}) {
    SelPC* s = sel(path);
    ASSERT_NE(s, nullptr) << path;
    bool fourth = false, fixedSphere = false;
    for (int i = 0; i < s->size(); ++i) fourth |= s->keyAt(i) == 8192, fixedSphere |= s->keyAt(i) == 512;
    EXPECT_FALSE(fourth) << path;
    EXPECT_TRUE(fixedSphere) << path;
  }
  EXPECT_EQ(app->lookupCell("APP/D_PH_FTHICK_SURF_MAT/D_OGIVE"), nullptr);
  EXPECT_EQ(app->lookupCell("APP/D_PH_FTHICK_SURF_MAT/P_REM_SURF_TYPE"), nullptr);
  EXPECT_NE(app->lookupCell("APP/D_PH_BOT_SURF_MAT/D_OGIVE"), nullptr);
  auto* film = static_cast<DataCell*>(app->lookupCell("APP/D_PH_FTHICK_SURF_MAT"));
  EXPECT_STREQ(film->dataSelector().name(), "filmThicknessPtr");
  EXPECT_STREQ(film->perform(rt::sel<"windowInfoSelector">).sel().name(), "filmThicknessWindowInfoPtr");
  // The film maps answer the editor's questions with the application's answers, and show nothing
  // on the video monitor.
  EXPECT_EQ(film->perform(rt::sel<"fileManager">).obj(), app->perform(rt::sel<"fileManager">).obj());
  EXPECT_EQ(film->perform(rt::sel<"videoMonitorContext">).obj(), nullptr);
  EXPECT_NE(film->perform(rt::sel<"maskEditor">).obj(), nullptr);
  EXPECT_FALSE(film->respondsTo(rt::sel<"zernikeInfoPtr">));
  EXPECT_TRUE(app->lookupCell("APP/D_PH_BOT_SURF_MAT")->respondsTo(rt::sel<"zernikeInfoPtr">));
  // The masks groups of both maps: the file (40 characters, 20 wide, blanks allowed), the directory
  // (80, 40 wide, the current directory), and their read-only attributes under a menu of key 4.
  for (const char* map : {"APP/D_PH_FTHICK_SURF_MAT", "APP/D_PH_BOT_SURF_MAT"}) {
    SCOPED_TRACE(map);
    auto at = [&](const char* path) { return static_cast<StrPC*>(app->lookupCell((std::string(map) + "/" + path).c_str())); };
    auto* file = static_cast<FNamePC*>(at("P_MASKS/P_MASK_FILE"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->maxLen(), 40);
    EXPECT_EQ(file->defaultWidth(), 20);
    EXPECT_EQ(file->allBlanksAllowed(), 1);
    EXPECT_STREQ(file->string(), "");
    StrPC* dir = at("P_MASKS/P_MASKS_DIR");
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir->maxLen(), 80);
    EXPECT_EQ(dir->defaultWidth(), 40);
    EXPECT_STREQ(dir->string(), ".\\");
    for (const auto& [path, width] : {std::pair{"A_MASKS/A_MASK_FILE", 20}, {"A_MASKS/A_MASKS_DIR", 40}}) {
      StrPC* a = at(path);
      ASSERT_NE(a, nullptr) << path;
      EXPECT_EQ(a->readOnly(), 1) << path;
      EXPECT_EQ(a->defaultWidth(), width) << path;
    }
    EXPECT_EQ(static_cast<ParamCell*>(app->lookupCell((std::string(map) + "/A_MASKS").c_str()))->menuKey(), 4);
  }
  app->free();
  // Building the application raised the abort flag for its construction; no user operation
  // followed to lower it, so the cases after this one would find every request refused.
  userAbortFlag = 0;
}

// ---- the thickness map

TEST_F(Films, ThicknessMapMeasuresTheFilmAsNumpyDoes) {
  for (double offset : {5000.0, -3000.0}) {
    SCOPED_TRACE(offset);
    fill(AppMeasurement::kFilmThickness, [offset](int x, int y) { return thickness_at(x, y, offset); });
    at<DataCell>(thick, "D_AREA")->dataNeeded(1);
    run(thick);
    ASSERT_EQ(thick->dataValid(), 1) << app->errorNum();
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << "/usr/bin/python3 " << TS_TEST_DATA << "/../../tools/film_map_reference.py thickness "
        << written(AppMeasurement::kFilmThickness) << ' ' << W << ' ' << H << ' ' << kRes << ' ' << kPerCount;
    const std::vector<double> want = numbers(run_shell(cmd.str()));
    ASSERT_EQ(want.size(), 10u);
    EXPECT_DOUBLE_EQ(result(thick, "D_PV_ATTR/D_PV"), want[0]);
    EXPECT_DOUBLE_EQ(result(thick, "D_PV_ATTR/D_PEAK"), want[1]);
    EXPECT_DOUBLE_EQ(result(thick, "D_PV_ATTR/D_VALLEY"), want[2]);
    EXPECT_NEAR(result(thick, "D_PV_ATTR/D_MEAN"), want[3], 1e-6);
    EXPECT_NEAR(result(thick, "D_RMS"), want[4], 1e-6 * want[4]);
    EXPECT_DOUBLE_EQ(result(thick, "D_AREA"), want[5]);
    EXPECT_NEAR(result(thick, "D_TILT/D_TILT_X"), want[6], 1e-9);
    EXPECT_NEAR(result(thick, "D_TILT/D_TILT_Y"), want[7], 1e-9);
    EXPECT_NEAR(result(thick, "D_TILT/D_TILT_MAG"), want[8], 1e-9);
    // A film below level 0 everywhere has no volume.
    EXPECT_NEAR(result(thick, "D_FVOL"), want[9], 1e-9 * std::max(want[9], 1e-18));
    EXPECT_EQ(offset > 0, want[9] > 0);
    EXPECT_DOUBLE_EQ(thick->filmVolume(), result(thick, "D_FVOL"));
    // Its radius: the farthest point on the part from the integer centre of the part's window.
    int x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (on_part(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    double r2 = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (on_part(x, y)) r2 = std::max(r2, std::pow(x - ((x0 + x1) >> 1), 2.0) + std::pow(y - ((y0 + y1) >> 1), 2.0));
    EXPECT_EQ(thick->perform(rt::sel<"radius">).dbl(), std::sqrt(r2));
  }
  EXPECT_EQ(at<SelPC>(thick, "A_FILTER")->selectionKey(), 0);
  EXPECT_EQ(at<NumPC>(thick, "A_TRIM_CNT")->number(), 0);
}

// The reduced filter low-passes with the high cut-off only; without lateral calibration the
// thickness map stops after its fits without a message and without a volume.
TEST_F(Films, ThicknessFilterAndUncalibratedRuns) {
  at<SelPC>(thick, "P_FILTER")->selectionKey(1);
  at<SelPC>(thick, "P_FILTER_TYPE")->selectionKey(1);
  at<SelPC>(thick, "P_FILTER_SIZE")->selectionKey(5);
  run(thick);
  ASSERT_EQ(thick->dataValid(), 1) << app->errorNum();
  EXPECT_DOUBLE_EQ(at<NumPC>(thick, "A_HI_CUTOFF_WAVE")->number(), 5 * kRes);
  EXPECT_DOUBLE_EQ(at<NumPC>(thick, "A_HI_CUTOFF_FREQ")->number(), 1 / (5 * kRes));
  EXPECT_FALSE(at<NumPC>(thick, "A_CUTOFF_WAVE")->dataValid());
  EXPECT_EQ(at<SelPC>(thick, "A_FILTER_SIZE")->selectionKey(), 5);

  app->lateralRes(0);
  run(thick);
  EXPECT_EQ(thick->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 0);
  EXPECT_TRUE(is_no_value(thick->filmVolume()));
  at<SelPC>(thick, "P_FILTER_TYPE")->selectionKey(3);
  run(thick);
  EXPECT_EQ(app->errorNum(), 679);
  EXPECT_EQ(thick->dataValid(), 0);
}

// The thickness map's fixed FFT low pass cuts at the asked frequency (cycles a metre: times the
// pixel in cycles a pixel); without a cut-off it is refused. Only the high pair of attributes is
// set. (The automatic one's 30 cycles over a side of 48 lie past the map's Nyquist frequency.)
TEST_F(Films, ThicknessFftLowPassCutoffs) {
  const struct {
    const char* what;
    int32_t type;
    double hiFreq;  // "P_HI_CUTOFF_FREQ", cycles a metre; HUGE_VAL none
    int32_t message;
    double freqAttr;
  } rows[] = {
      {"fixed at the asked frequency", 4, 20000, 0, 20000},
      {"fixed at a quarter of the Nyquist frequency", 4, 0.125 / kRes, 0, 0.125 / kRes},
      {"fixed without a cut-off", 4, HUGE_VAL, 633, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    app->errorNum(0);
    at<SelPC>(thick, "P_FILTER")->selectionKey(1);
    at<SelPC>(thick, "P_FILTER_TYPE")->selectionKey(r.type);
    at<NumPC>(thick, "P_HI_CUTOFF_FREQ")->number(r.hiFreq);
    at<NumPC>(thick, "P_HI_CUTOFF_WAVE")->number(r.hiFreq == HUGE_VAL ? HUGE_VAL : 1 / r.hiFreq);
    for (const char* a : {"A_CUTOFF_FREQ", "A_CUTOFF_WAVE", "A_HI_CUTOFF_FREQ", "A_HI_CUTOFF_WAVE"})
      at<NumPC>(thick, a)->number(HUGE_VAL);
    run(thick);
    if (r.message) {
      EXPECT_EQ(app->errorNum(), r.message);
      EXPECT_EQ(thick->dataValid(), 0);
      continue;
    }
    ASSERT_EQ(thick->dataValid(), 1) << app->errorNum();
    EXPECT_NEAR(at<NumPC>(thick, "A_HI_CUTOFF_FREQ")->number(), r.freqAttr, 1e-9 * r.freqAttr);
    EXPECT_NEAR(at<NumPC>(thick, "A_HI_CUTOFF_WAVE")->number(), 1 / r.freqAttr, 1e-9 / r.freqAttr);
    EXPECT_TRUE(is_no_value(at<NumPC>(thick, "A_CUTOFF_FREQ")->number()));
    EXPECT_TRUE(is_no_value(at<NumPC>(thick, "A_CUTOFF_WAVE")->number()));
    EXPECT_EQ(at<SelPC>(thick, "A_FILTER_TYPE")->selectionKey(), r.type);
  }
}

// The masks file's errors: an empty name or directory, a file that is not there (its path joined
// from the directory and the name).
TEST_F(Films, LoadingMasksRefusesWhatItCannotUse) {
  const std::string missing = " Error loading masks file \n     " + std::string(dir.path()) + "/missing.msk \n Cannot open file. ";
  auto text = [](const char* s) { return s ? rt::CharString::str(rt::CharString::staticClass(), s) : nullptr; };
  const struct {
    const char* file;
    const char* directory;
    std::string message;
  } rows[] = {
      {"missing.msk", dir.path().c_str(), missing},
      {"part.msk", "", " Error. Invalid Parameter. "},
      {"", "/tmp", " Error. Invalid Parameter. "},
      {nullptr, "/tmp", " Error. Invalid Parameter. "},
      {"part.msk", nullptr, " Error. Invalid Parameter. "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.file ? r.file : "nil") + " in " + (r.directory ? r.directory : "nil"));
    rt::CharString* f = text(r.file);
    rt::CharString* d = text(r.directory);
    rt::Object* m = thick->perform(rt::sel<"loadMasks:maskDir:">, f, d).obj();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(static_cast<rt::CharString*>(m)->str(), r.message);
    m->free();
    if (f) f->free();
    if (d) d->free();
  }
}

// ---- the bottom surface

TEST_F(Films, BottomSurfaceFitsAndZernikeTermsAsNumpyLeastSquares) {
  std::ostringstream cmd;
  cmd.precision(17);
  at<SelPC>(bottom, "P_REM_SURF_TYPE")->selectionKey(0);
  at<SelPC>(bottom, "P_ZERN_TERMS")->selectionKey(9);
  at<DataCell>(bottom, "D_ZERNIKES")->dataNeeded(1);
  run(bottom);
  ASSERT_EQ(bottom->dataValid(), 1) << app->errorNum();
  const double cx = result(bottom, "D_ZERNIKES/D_CENTER_X"), cy = result(bottom, "D_ZERNIKES/D_CENTER_Y");
  const double radius = result(bottom, "D_ZERNIKES/D_RADIUS");
  cmd << "/usr/bin/python3 " << TS_TEST_DATA << "/../../tools/film_map_reference.py bottom "
      << written(AppMeasurement::kFilmBottomSurf) << ' ' << W << ' ' << H << ' ' << cx << ' ' << cy << ' ' << radius;
  const std::vector<double> want = numbers(run_shell(cmd.str()));
  ASSERT_EQ(want.size(), 11u);
  for (int j = 0; j < 9; ++j)
    EXPECT_NEAR(result(bottom, "D_ZERNIKES/D_COEFS_0_15/D_COEF_" + std::to_string(j)), want[2 + j], 0.05) << j;
  EXPECT_EQ(at<SelPC>(bottom, "A_ZERN_TERMS_FBTM")->selectionKey(), 9);
  // The removals leave the residual of the least-squares fits, in whole counts.
  for (const auto& [key, rms] : {std::pair{3, want[0]}, std::pair{7, want[1]}}) {
    at<SelPC>(bottom, "P_REM_SURF_TYPE")->selectionKey(key);
    run(bottom);
    ASSERT_EQ(bottom->dataValid(), 1) << app->errorNum();
    EXPECT_NEAR(result(bottom, "D_RMS"), rms, 0.3) << key;
  }
}

// ---- masks

// A masks file named in the "Masks" group is loaded into the map's own editor on every run and
// limits the map; a file that cannot be loaded ends the run with its message and no map, and the
// program goes on.
TEST_F(Films, MasksComeFromTheMasksGroupsFile) {
  auto* editor = static_cast<MaskEditor*>(thick->maskEditor());
  ASSERT_NE(editor, nullptr);
  editor->reset();
  editor->clearDefaultMask();
  editor->dfltCursorExclude();
  const realPoint centre{float((24 - (W / 2.0 - 0.5)) * kPix), float((20 - (H / 2.0 - 0.5)) * kPix)};
  Figure* f = editor->addRectangleOf(float(20 * kPix), float(16 * kPix), centre);
  ASSERT_NE(f, nullptr);
  f->isFilled(1);
  auto* p = rt::CharString::str(rt::CharString::staticClass(), (dir / "part.msk").c_str());
  ASSERT_EQ(editor->saveMasksTo(p), nullptr);
  p->free();
  editor->reset();
  editor->clearDefaultMask();

  run(thick);
  at<StrPC>(thick, "P_MASKS/P_MASKS_DIR")->string(std::string(dir.path()).c_str());
  EXPECT_EQ(thick->dataStale(), 0);
  const double whole = result(thick, "D_NP");
  at<StrPC>(thick, "P_MASKS/P_MASK_FILE")->string("part.msk");
  EXPECT_EQ(thick->dataStale(), 1);
  run(thick);
  ASSERT_EQ(thick->dataValid(), 1) << app->errorNum();
  // The points of the part inside the mask as the editor rasterises it.
  const mask* mk = editor->defaultMask();
  ASSERT_NE(mk, nullptr);
  auto rows = mt_loops::rows_of(mk, &mk->window);
  int inside = 0;
  for (int y = mk->window.y; y < mk->window.y + mk->window.height; ++y)
    for (int x = mk->window.x; x < mk->window.x + mk->window.width; ++x)
      if (x >= 0 && x < W && y >= 0 && y < H && (rows.row(y - mk->window.y)[x - mk->window.x] & mk->bits) &&
          on_part(x, y))
        ++inside;
  EXPECT_GT(inside, 100);
  EXPECT_LT(inside, whole);
  EXPECT_DOUBLE_EQ(result(thick, "D_NP"), inside);

  at<StrPC>(thick, "P_MASKS/P_MASK_FILE")->string("missing.msk");
  run(thick);
  EXPECT_EQ(thick->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), -1);
  EXPECT_NE(std::string(app->errorMessageSTR()).find(" Error loading masks file \n     "), std::string::npos)
      << app->errorMessageSTR();
  EXPECT_EQ(static_cast<datamat*>(thick->perform(rt::sel<"datamatPtr">).ptr())->matrix, nullptr);
}

// A thickness converter that cannot turn counts into metres gives no volume: the run reports it and
// leaves no map, where the volume would otherwise be the largest double times the area.
TEST_F(Films, ThicknessWithoutAMetreForItsCountsIsRefused) {
  auto* lengths = rt::make<LengthsOnly>();
  TestMapCell* other = PhTstFThDC::masterModelConverters(nullptr, app, units, lengths);
  name(other, "D_PH_FTHICK_SURF_MAT", "filmThicknessPtr", "filmThicknessDataValid", "filmThicknessWindowInfoPtr");
  run(other);
  EXPECT_EQ(other->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 650);
  EXPECT_TRUE(is_no_value(other->filmVolume()));
  EXPECT_EQ(static_cast<datamat*>(other->perform(rt::sel<"datamatPtr">).ptr())->matrix, nullptr);
  app->removeItem(other);
  other->freeChildren();
  other->free();
  lengths->free();
}

// A target the mask adjustment cannot find ends either film map's run before its preparation:
// the manager's wrapped text is the message (-1), the abort flag stops the rest of the update, the
// cell is left invalid without a map and the thickness without a volume; with the adjustment off
// again the next run is whole.
TEST_F(Films, AMaskTargetNotFoundEndsTheRun) {
  for (TestMapCell* c : {thick, bottom}) {
    SCOPED_TRACE(c->identSTR());
    run(c);
    ASSERT_EQ(c->dataValid(), 1) << app->errorNum();
    // The application holds no phase map for the peak-region search to look in.
    auto* method = at<SelPC>(c, "P_MASKS/P_MASK_ADJUST/P_ADJUST_METHOD");
    method->selectionKey(3);
    run(c);
    EXPECT_EQ(c->dataValid(), 0);
    EXPECT_EQ(app->errorNum(), -1);
    const std::string text = app->errorMessageSTR();
    EXPECT_EQ(text.rfind(" Error finding target for mask adjust. \n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::strlen(" Error finding target for mask adjust. \n")) << "the method's own reason follows";
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(static_cast<datamat*>(c->perform(rt::sel<"datamatPtr">).ptr())->matrix, nullptr);
    if (c == thick) {
      EXPECT_TRUE(is_no_value(thick->filmVolume()));
    }
    method->selectionKey(0);
    run(c);
    EXPECT_EQ(c->dataValid(), 1) << app->errorNum();
    EXPECT_EQ(userAbortFlag, 0);
  }
}

// With a target found, a masks file whose editor holds no figure to move ends the run in the film
// preparation: the mask-adjust manager's text is the message (-1), the abort flag is raised and
// the cell is left invalid without a map.
TEST_F(Films, NoMaskFigureToMoveEndsThePreparation) {
  // The target search reads the application's phase map: one raised region on a flat part.
  datamat* phase = &app->measurement().cn[0];
  windowInfo w{0, 0, W, H};
  ASSERT_EQ(dm_resize_data(phase, &w, 0), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) phase->matrix[y * W + x] = (x - 20) * (x - 20) + (y - 18) * (y - 18) < 25 ? 800 : 0;
  auto* editor = static_cast<MaskEditor*>(thick->maskEditor());
  ASSERT_NE(editor, nullptr);
  editor->reset();
  auto* p = rt::CharString::str(rt::CharString::staticClass(), (dir / "none.msk").c_str());
  ASSERT_EQ(editor->saveMasksTo(p), nullptr);
  p->free();
  at<StrPC>(thick, "P_MASKS/P_MASKS_DIR")->string(std::string(dir.path()).c_str());
  at<StrPC>(thick, "P_MASKS/P_MASK_FILE")->string("none.msk");
  at<SelPC>(thick, "P_MASKS/P_MASK_ADJUST/P_ADJUST_METHOD")->selectionKey(3);
  run(thick);
  EXPECT_EQ(thick->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), -1);
  EXPECT_STREQ(app->errorMessageSTR(), " There are no mask figures to adjust. ");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(static_cast<datamat*>(thick->perform(rt::sel<"datamatPtr">).ptr())->matrix, nullptr);
  dm_free_data(phase);
}

// No film data, or film data without values, is nothing to process and nothing to report.
TEST_F(Films, MapsWithoutDataProcessToNothing) {
  for (TestMapCell* c : {thick, bottom}) {
    app->mapValid(AppMeasurement::kFilmThickness, 0);
    app->mapValid(AppMeasurement::kFilmBottomSurf, 0);
    run(c);
    EXPECT_EQ(c->dataValid(), 0);
    EXPECT_EQ(app->errorNum(), 0);
    app->mapValid(AppMeasurement::kFilmThickness, 1);
    app->mapValid(AppMeasurement::kFilmBottomSurf, 1);
    dm_free_data(static_cast<datamat*>(c == thick ? app->measurement().filmThicknessPtr() : app->measurement().bottomSurfacePtr()));
    run(c);
    EXPECT_EQ(c->dataValid(), 0);
    EXPECT_EQ(app->errorNum(), 0);
    EXPECT_EQ(userAbortFlag, 0);
  }
}

}  // namespace

}  // namespace film_map_cell_test

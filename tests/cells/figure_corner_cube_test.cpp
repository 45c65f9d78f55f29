// The corner-cube maps on a synthetic hexagon of six planar facets with known tilts: the automatic
// mask's triangles, the facets' order, peak/valley, rms and tilt, the beam deviation and the
// dihedral errors against numpy and scipy (tools/corner_cube_reference.py), the double-pass
// set-up against the known tilts, the refusals, the keep-figures question and the saved maps.
#include "cells/figure/corner_cube_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app.h"
#include "cells/figure/optical_maps.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "fake_mask_editor.h"
#include "masks/figure.h"
#include "masks/geometric.h"
#include "masks/mask_raster.h"
#include "masks/point_f.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "result_values.h"
#include "results/numeric/result_groups.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"

namespace figure_corner_cube_test {

namespace {

constexpr int kCamW = kFakeCamW, kCamH = kFakeCamH;
constexpr double kMetresPerCount = 1e-9, kLateralRes = 1e-5;  // 10,000 counts a pixel
constexpr double kPixel = kLateralRes / kMetresPerCount;

// Converts between unit keys 15 and 102: 15 to 102 divides by 1e-9, so 3e-9 becomes 3, and 102 to
// 15 multiplies back. Any other pair returns the value unchanged.
class CubeCounts : public rt::Object {
  TS_OBJECT(CubeCounts)
 public:
  bool sharable() const override { return true; }
  double convert(double v, int32_t from, int32_t to) const {
    if (from == 15 && to == 102) return v / kMetresPerCount;
    if (from == 102 && to == 15) return v * kMetresPerCount;
    return v;
  }
};

// Holds what the tests vary, the set-up and the refractive index, and hands them to the cells
// through the messages registered below. The fixture creates counts and frees it.
class CubeApp : public App {
  TS_OBJECT(CubeApp)
 public:
  void measured() { setDataValid(1); }
  rt::Object* heights() const { return counts; }
  int32_t cubeSetup() const { return setup; }
  double refractiveIndex() const { return n; }
  CubeCounts* counts = nullptr;
  int32_t setup = 0;
  double n = 1.5;
};

}  // namespace

TS_CLASS(CubeCounts, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));
TS_CLASS(CubeApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("heightUnitsConverter", heights), TS_OP("lateralUnitsConverter", heights),
         TS_OP("linearUnitsConverter", heights), TS_OP("cubeSetup", cubeSetup),
         TS_OP("refractiveIndex", refractiveIndex));

namespace {

// The facets' planes in counts a pixel (x right, y down the rows) and their pistons, sector by
// sector of the hexagon counted from the lower right (30 to 90 degrees) clockwise on the screen.
constexpr double kSlopeX[6] = {2.0, -3.0, 1.5, 4.0, -2.5, 0.5};
constexpr double kSlopeY[6] = {-1.0, 2.0, 3.0, -2.0, 1.0, -4.0};
constexpr double kPiston[6] = {100, -200, 300, 50, 0, -150};
constexpr double kCx = 159.5, kCy = 120, kRadius = 60;

// The facet a pixel offset lies in, by the direction of (dx, dy) in degrees, y down.
int facet_of(double dx, double dy) {
  // atan2 gives -180 to 180 degrees, so the left facet is split by the wrap: 150 and up or below
  // -150 matches no range and falls to the last return. For example (-10, 0) gives 180 and facet
  // 4, while (0, 10), straight down, gives 90 and facet 5.
  const double a = std::atan2(dy, dx) * 180 / M_PI;
  if (a >= 30 && a < 90) return 0;
  if (a >= -30 && a < 30) return 1;
  if (a >= -90 && a < -30) return 2;
  if (a >= -150 && a < -90) return 3;
  if (a >= 90 && a < 150) return 5;
  return 4;
}

// The script's output by the tag that starts each line. A tag may repeat, as sector and tri do
// with one row for each sector, kept in the order printed.
struct Reference {
  std::map<std::string, std::vector<std::vector<double>>> rows;
  const std::vector<double>& one(const std::string& tag) {
    static const std::vector<double> none;
    auto it = rows.find(tag);
    EXPECT_TRUE(it != rows.end() && !it->second.empty()) << tag;
    return it != rows.end() && !it->second.empty() ? it->second[0] : none;
  }
};

// Builds the chain the tests run: the application's map feeds map1, and its child map2 takes the
// part under the editor's mask and splits it into sectors. A test fills app->map(), sets the
// parameters and calls run(). Global settings that tests change are saved here and put back by the
// destructor.
struct CornerCube : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  CubeApp* app = rt::make<CubeApp>();
  FakeMaskEditor* editor = rt::make<FakeMaskEditor>();
  CornCubeMat1DC* map1 = nullptr;
  CornCubeMat2DC* map2 = nullptr;
  corner_cube::DecideFn savedDecide = corner_cube::decide;
  int32_t savedInteractive = interactiveMode;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("corncube_test_" + std::to_string(getpid()));

  CornerCube() {
    userAbortFlag = 0;
    corner_cube::decide = [](const char*) { return 1; };
    app->counts = rt::make<CubeCounts>();
    app->lateralRes(kLateralRes);
    app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
    map1 = CornCubeMat1DC::make(nullptr, app, app->counts, app->counts);
    map1->labelSTR("Wavefront Map");
    map1->dataSelector(rt::sel<"cnmatPtr">);
    app->addChild(map1);
    map2 = CornCubeMat2DC::make(nullptr, app, app->counts, app->counts);
    map2->labelSTR("Wavefront Map (Masked)");
    map1->addChild(map2);
    // Lets editor->changed() reach the masked map, which the last step of the keep-figures test
    // relies on.
    editor->addDependent(map2);
    app->measured();
    std::filesystem::create_directories(dir);
  }
  ~CornerCube() override {
    // The order matters: map2 leaves the editor's dependents while both still exist, the
    // application lets go of the editor before the editor is freed, and counts goes before app
    // because it is reached through app.
    editor->removeDependent(map2);
    app->freeChildren();
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    editor->free();
    app->counts->free();
    app->free();
    std::filesystem::remove_all(dir);
    corner_cube::decide = savedDecide;
    interactiveMode = savedInteractive;
    userAbortFlag = 0;
  }

  // The hexagon of inscribed radius 60 (corners up and down) about (159.5, 120) of the camera, or
  // its right half, each facet its plane rounded to counts. The half-pixel centre keeps the mask's
  // edges through the centre off the pixel centres for an even spacing.
  void hexagon(bool rightHalf) {
    datamat& m = app->map();
    m.window = {0, 0, kCamW, kCamH};
    ASSERT_EQ(dm_resize_data(&m, &m.window, 0), 0);
    for (int row = 0; row < kCamH; ++row)
      for (int col = 0; col < kCamW; ++col) {
        const double dx = col - kCx, dy = row - kCy;
        // Two bounds by symmetry: the vertical sides at 60 pixels from the centre, and the slanted
        // sides by the distance along their normal, |dx| / 2 + |dy| sqrt(3) / 2. At dx = 0 that
        // puts the corners at 120 / sqrt(3), about 69.3 pixels up and down. The columns of the
        // full hexagon run from 100 to 219.
        const bool in = std::fabs(dx) <= kRadius && std::fabs(dx) / 2 + std::fabs(dy) * std::sqrt(3.0) / 2 <= kRadius &&
                        (!rightHalf || dx > 0);
        const int f = facet_of(dx, dy);
        m.matrix[row * kCamW + col] =
            in ? int32_t(std::lround(kSlopeX[f] * dx + kSlopeY[f] * dy + kPiston[f])) : kNoData;
      }
  }
  // Separate square blobs of 5 x 5 points, no data between.
  void blobs(int count) {
    datamat& m = app->map();
    m.window = {0, 0, kCamW, kCamH};
    ASSERT_EQ(dm_resize_data(&m, &m.window, 0), 0);
    for (int i = 0; i < kCamW * kCamH; ++i) m.matrix[i] = kNoData;
    // Blob b starts at column 80 + 20 b and at row 60, 80 or 100 in turn, so 15 empty columns lie
    // between neighbours. Blob 5 covers columns 180 to 184 and rows 100 to 104.
    for (int b = 0; b < count; ++b)
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) m.matrix[(60 + 20 * (b % 3) + y) * kCamW + 80 + 20 * b + x] = 10 * x + y;
  }
  // A parameter or attribute of the map, or a result or group under it.
  template <class T>
  T* param(DataCell* c, const char* ident) {
    if (T* p = figure::own_param<T>(c, ident)) return p;
    return nullptr;
  }
  template <class T>
  T* child(DataCell* c, const char* ident) {
    return static_cast<T*>(c->lookupCell((std::string(c->identSTR()) + "/" + ident).c_str()));
  }
  void autoMask(bool on, double spacing = 3) {
    param<BoolPC>(map2, "P_AUTO_MASK")->state(on ? 1 : 0);
    param<NumPC>(map2, "P_MASK_SPACING")->number(spacing);
  }
  void run() {
    // Clearing the flag and the error number first makes what a test reads afterwards belong to
    // this run. Both maps are marked stale because the tests write app->map() directly, and only
    // map2 is requested: the tests expect map1 to be computed on the way.
    userAbortFlag = 0;
    app->errorNum(0);
    map1->dataStale(1);
    map2->dataStale(1);
    map2->requestData();
  }
  Reference numpy(bool automask, double spacing) {
    const datamat& m = app->map();
    const std::string file = (dir / "map.bin").string();
    // The temporary stream is closed at the end of this statement, so the file is written out
    // before the script starts.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(m.matrix), std::streamsize(sizeof(int32_t)) * kCamW * kCamH);
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << "/usr/bin/python3 " << TS_TEST_DATA << "/../../tools/corner_cube_reference.py " << file << " 0 0 "
        << kCamW << ' ' << kCamH << ' ' << kCamH - 1 << ' ' << app->setup << ' ' << spacing << ' ' << automask << ' '
        << kPixel << ' ' << app->n;
    std::istringstream out(run_shell(cmd.str()));
    Reference r;
    for (std::string line; std::getline(out, line);) {
      std::istringstream words(line);
      std::string tag;
      words >> tag;
      std::vector<double> v;
      for (double x; words >> x;) v.push_back(x);
      r.rows[tag].push_back(v);
    }
    return r;
  }
  static void expectWindow(const MatDC* m, const std::vector<double>& row) {
    ASSERT_GE(row.size(), 4u);
    EXPECT_EQ(const_cast<MatDC*>(m)->orgX(), row[0]);
    EXPECT_EQ(const_cast<MatDC*>(m)->orgY(), row[1]);
    EXPECT_EQ(const_cast<MatDC*>(m)->width(), row[2]);
    EXPECT_EQ(const_cast<MatDC*>(m)->height(), row[3]);
  }
  // The sectors, beam deviation and dihedral errors against the reference's rows.
  void expectSectors(Reference& want, int sectors) {
    // Each row holds twelve values, of which this reads 1 for the number of points, 2 to 5 for the
    // window, 6 for peak/valley, 7 for rms and 8 to 11 for the tilt. Sectors count from 0 in the
    // calls and from 1 in the idents and labels.
    const auto& rows = want.rows["sector"];
    ASSERT_EQ(int(rows.size()), sectors);
    for (int k = 0; k < sectors; ++k) {
      SCOPED_TRACE("sector " + std::to_string(k + 1));
      const auto& w = rows[size_t(k)];
      ASSERT_EQ(w.size(), 12u);
      ASSERT_EQ(map2->sectorValid(k), 1);
      ASSERT_EQ(map2->tiltValid(k), 1);
      const peakvalInfo& pv = map2->sectorPvInfo(k);
      EXPECT_EQ(pv.npoints, w[1]);
      const windowInfo& sw = map2->sectorMat(k).window;
      EXPECT_EQ(sw.x, w[2]);
      EXPECT_EQ(sw.y, w[3]);
      EXPECT_EQ(sw.width, w[4]);
      EXPECT_EQ(sw.height, w[5]);
      EXPECT_NEAR(pv.pv, w[6], 1);
      const std::string tag = std::to_string(k + 1);
      EXPECT_NEAR(fresh_value(child<NumDC>(map2, ("D_RMS_" + tag).c_str())), w[7], 1e-6 * w[7] + 1e-3);
      const tiltInfo& t = map2->sectorTiltInfo(k);
      EXPECT_NEAR(t.x_tilt, w[8], 1e-9);
      EXPECT_NEAR(t.y_tilt, w[9], 1e-9);
      EXPECT_NEAR(t.tilt_mag, w[10], 1e-9);
      EXPECT_NEAR(t.tilt_ang, w[11], 1e-5);
      // The group shows the sector's record under the sector's labels.
      auto* group = child<DataCell>(map2, ("D_TILT_" + tag).c_str());
      ASSERT_NE(group, nullptr);
      EXPECT_STREQ(group->labelSTR(), ("Tilt (" + tag + ")").c_str());
      EXPECT_NEAR(member_value(group, "D_TILT_MAG"), w[10], 1e-9);
    }
    ASSERT_EQ(map2->maxBeamDevValid(), 1);
    EXPECT_NEAR(fresh_value(child<NumDC>(map2, "D_MAX_BEAM_DEV")), want.one("beam")[0], 1e-9);
    ASSERT_EQ(map2->dihedAngErrValid(), 1);
    const auto& d = want.one("dihed");
    ASSERT_EQ(d.size(), 3u);
    const char* idents[3] = {"D_DIHED_ANG_ERR_A", "D_DIHED_ANG_ERR_B", "D_DIHED_ANG_ERR_C"};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(fresh_value(child<NumDC>(map2, idents[i])), d[size_t(i)], 1e-10) << i;
  }
};

TEST_F(CornerCube, SinglePassEqualsTheNumpyReference) {
  hexagon(false);
  autoMask(true, 2);
  // The second pass sets the index to 0 and gives the reference the same value, so both sides must
  // treat it alike. The checks after the loop use that last run.
  for (double n : {1.5, 0.0}) {
    SCOPED_TRACE("refractive index " + std::to_string(n));
    app->n = n;
    run();
    ASSERT_EQ(app->errorNum(), 0);
    ASSERT_TRUE(map1->dataValid());
    ASSERT_TRUE(map2->dataValid());
    Reference want = numpy(true, 2);
    // Six filled triangles, each on the corners the hexagon and the gap give.
    ASSERT_NE(editor->figures, nullptr);
    ASSERT_EQ(editor->figures->size(), 6u);
    EXPECT_GE(editor->excluded, 1);
    EXPECT_GE(editor->views, 1);
    const auto& tris = want.rows["tri"];
    ASSERT_EQ(tris.size(), 6u);
    for (int k = 0; k < 6; ++k) {
      EXPECT_TRUE(static_cast<Figure*>(editor->figures->at(k))->isFilled());
      const auto got = editor->corners(k);
      ASSERT_EQ(got.size(), 3u);
      // The same three corners, in whichever order the polygon runs.
      int matched = 0;
      // Bit u is set when a drawn corner lies within 0.001 pixel of reference corner u. Two drawn
      // corners on the same reference corner set the same bit, so only three different matches
      // give 1 + 2 + 4 = 7.
      for (int v = 0; v < 3; ++v)
        for (int u = 0; u < 3; ++u)
          if (std::hypot(got[size_t(v)].first - tris[size_t(k)][size_t(1 + 2 * u)],
                         got[size_t(v)].second - tris[size_t(k)][size_t(2 + 2 * u)]) < 1e-3)
            matched |= 1 << u;
      EXPECT_EQ(matched, 7) << "sector " << k + 1;
    }
    expectWindow(map1, want.one("map1"));
    EXPECT_NEAR(map1->peakvalInfoPtr()->pv, want.one("map1")[4], 1);
    expectWindow(map2, want.one("map2"));
    EXPECT_NEAR(map2->peakvalInfoPtr()->pv, want.one("map2")[4], 1);
    EXPECT_EQ(want.one("map2")[5], 6);
    expectSectors(want, 6);
    EXPECT_EQ(param<NumPC>(map2, "A_MASK_SPACING")->number(), 2);
    EXPECT_EQ(param<BoolPC>(map2, "A_AUTO_MASK")->state(), 1);
    EXPECT_EQ(param<NumPC>(map2, "A_TRIM_CNT")->number(), 0);
  }
  // The sectors 1 to 3 lie right of the centre, top to bottom; 4 to 6 left, bottom to top.
  for (int k = 0; k < 6; ++k) {
    const windowInfo& w = map2->sectorMat(k).window;
    EXPECT_EQ(w.x + w.width / 2 > kCx, k < 3) << k;
  }
  EXPECT_LT(map2->sectorMat(0).window.y, map2->sectorMat(2).window.y);
  EXPECT_GT(map2->sectorMat(3).window.y, map2->sectorMat(5).window.y);
}

TEST_F(CornerCube, DoublePassGivesTheFacetsKnownTiltsAndHalfTheHexagon) {
  app->setup = 1;
  hexagon(true);
  autoMask(true, 2.5);
  run();
  ASSERT_EQ(app->errorNum(), 0);
  ASSERT_TRUE(map2->dataValid());
  Reference want = numpy(true, 2.5);
  ASSERT_EQ(editor->figures->size(), 3u);
  EXPECT_EQ(want.rows["tri"].size(), 3u);
  expectWindow(map1, want.one("map1"));
  expectSectors(want, 3);
  for (int k = 3; k < 6; ++k) EXPECT_EQ(map2->sectorValid(k), 0) << k;
  // Only the piston left the first map: each facet keeps its plane, seen with y up. Sector 1 is
  // the upper right facet, then right, then lower right.
  const int facet[3] = {2, 1, 0};
  for (int k = 0; k < 3; ++k) {
    const tiltInfo& t = map2->sectorTiltInfo(k);
    // A slope in counts a pixel over 10,000 counts a pixel gives the tangent: facet 2 has slopes
    // 1.5 and 3, so sector 1 tilts by about 1.5e-4 and -3e-4 radian. The y slope changes sign
    // because rows count downwards. The limit of 2e-7 is 0.002 counts a pixel and leaves room for
    // heights rounded to whole counts.
    EXPECT_NEAR(t.x_tilt, std::atan2(kSlopeX[facet[k]], kPixel), 2e-7) << k;
    EXPECT_NEAR(t.y_tilt, std::atan2(-kSlopeY[facet[k]], kPixel), 2e-7) << k;
  }
}

TEST_F(CornerCube, RefusalsStopTheRunWithTheirMessages) {
  struct Row {
    const char* name;
    int blobs;  // 0: the hexagon under its auto mask
    bool noEditor, emptyMask;
    windowInfo rect;
    int32_t message;
  } const rows[] = {
      {"five regions", 5, false, false, {0, 0, 0, 0}, 207},
      {"seven regions", 7, false, false, {0, 0, 0, 0}, 207},
      {"no mask editor", 0, true, false, {0, 0, 0, 0}, 806},
      {"empty default mask", 0, false, true, {0, 0, 0, 0}, 364},
      {"mask beside the data", 0, false, false, {0, 0, 20, 20}, 838},
  };
  // The rows share one fixture, so each sets the data, the mask flags and the editor anew. The
  // rectangle of the last row covers columns 0 to 19, while the hexagon starts at column 100.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.blobs) {
      blobs(r.blobs);
      autoMask(false);
    } else {
      hexagon(false);
      autoMask(true);
    }
    editor->empty = r.emptyMask;
    editor->rect = r.rect;
    app->instrumentParts(nullptr, r.noEditor ? nullptr : editor, nullptr, nullptr, nullptr);
    run();
    EXPECT_EQ(app->errorNum(), r.message);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_FALSE(map2->dataValid());
    EXPECT_EQ(map2->maxBeamDevValid(), 0);
    EXPECT_EQ(map2->sectorValid(0), 0);
    EXPECT_TRUE(map1->dataValid());
  }
  editor->empty = false;
  editor->rect = {0, 0, 0, 0};
  // Figures left by the auto mask rows would be painted as the default mask; without them the
  // editor gives every pixel, as the blobs below need.
  editor->clearDefaultMask();
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  // Six blobs: the whole-camera mask takes the first map's window, a rectangle cuts it.
  blobs(6);
  autoMask(false);
  run();
  ASSERT_EQ(app->errorNum(), 0);
  EXPECT_EQ(map2->orgX(), 80);
  EXPECT_EQ(map2->width(), 105);
  // Columns from 100 on: blob 0, at 80 to 84, is lost, and the five regions left are refused.
  editor->rect = {100, 0, 200, 240};
  run();
  ASSERT_EQ(app->errorNum(), 207);  // one blob cut off
  // Columns from 82 on: blob 0 keeps 82 to 84 and still counts as a region, so all six remain and
  // the width is 184 - 82 + 1 = 103.
  editor->rect = {82, 50, 200, 100};
  run();
  ASSERT_EQ(app->errorNum(), 0);
  EXPECT_EQ(map2->orgX(), 82);
  EXPECT_EQ(map2->width(), 103);
  EXPECT_EQ(map2->orgY(), 60);
}

TEST_F(CornerCube, WithoutLateralCalibrationOnlyTheAnglesAreMissing) {
  hexagon(false);
  autoMask(true);
  app->lateralRes(0);
  run();
  ASSERT_EQ(app->errorNum(), 0);
  ASSERT_TRUE(map2->dataValid());
  // The sectors and their rms come in counts and need no pixel size; the tilts do, and the beam
  // deviation and dihedral errors are missing with them.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(map2->sectorValid(k), 1);
    EXPECT_EQ(map2->tiltValid(k), 0);
  }
  EXPECT_EQ(map2->maxBeamDevValid(), 0);
  EXPECT_EQ(map2->dihedAngErrValid(), 0);
  EXPECT_EQ(fresh_value(child<NumDC>(map2, "D_MAX_BEAM_DEV")), kNoValue);
  EXPECT_NE(fresh_value(child<NumDC>(map2, "D_RMS_4")), kNoValue);
  // A reset takes the sectors and the beam deviation.
  app->lateralRes(kLateralRes);
  run();
  ASSERT_EQ(map2->maxBeamDevValid(), 1);
  map2->reset(0);
  EXPECT_EQ(map2->maxBeamDevValid(), 0);
  EXPECT_EQ(map2->sectorValid(0), 0);
}

// Shared with the decide function below, which captures nothing: how often it was asked, and what
// it is to answer. Each row of the test sets both.
int g_questions = 0, g_answer = 0;

TEST_F(CornerCube, SwitchingTheAutoMaskOffAsksWhetherToKeepItsFigures) {
  corner_cube::decide = [](const char* text) {
    EXPECT_STREQ(text, " Keep the auto mask figures ? ");
    return ++g_questions, g_answer;
  };
  struct Row {
    const char* name;
    int32_t interactive, answer;
    int questions, cleared;
  } const rows[] = {
      {"kept", 1, 1, 1, 0},
      {"removed", 1, 0, 1, 1},
      {"remote control removes them unasked", 0, 1, 0, 1},
  };
  hexagon(false);
  // The third row answers 1, which would keep the figures if it were asked, so their removal shows
  // that the answer was not used.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    interactiveMode = r.interactive;
    g_questions = 0, g_answer = r.answer;
    editor->cleared = 0;
    // A new run makes the figures again, since the row before may have removed them, and sets
    // autoMaskMade(), without which switching off asks nothing.
    autoMask(true);
    run();
    ASSERT_EQ(map2->autoMaskMade(), 1);
    param<BoolPC>(map2, "P_AUTO_MASK")->state(0);
    param<BoolPC>(map2, "P_AUTO_MASK")->changed();
    EXPECT_EQ(g_questions, r.questions);
    EXPECT_EQ(editor->cleared, r.cleared);
    EXPECT_EQ(editor->figures != nullptr, r.cleared == 0);
    EXPECT_EQ(map2->autoMaskMade(), 0);
    // Again without a new run: nothing to ask.
    param<BoolPC>(map2, "P_AUTO_MASK")->changed();
    EXPECT_EQ(g_questions, r.questions);
    EXPECT_TRUE(map2->dataStale());
  }
  // A change of the mask makes the masked map stale.
  autoMask(true);
  run();
  // Fresh before the editor's change, so the staleness after it can only come from that change.
  ASSERT_FALSE(map2->dataStale());
  editor->changed();
  EXPECT_TRUE(map2->dataStale());
}

TEST_F(CornerCube, SavedMapsReadBackAsShown) {
  hexagon(false);
  autoMask(true);
  run();
  ASSERT_TRUE(map2->dataValid());
  for (MatDC* m : {static_cast<MatDC*>(map1), static_cast<MatDC*>(map2)}) {
    SCOPED_TRACE(m->identSTR());
    const std::string file = (dir / "saved.dat").string();
    rt::CharString* why = m->saveDataTo(file.c_str());
    // A null result means success; the text after the assertion is evaluated only when it fails,
    // so a null why is not read through.
    ASSERT_EQ(why, nullptr) << why->str();
    std::istringstream in(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                    "/../../tools/read_data_file.py " + file));
    int w = 0, h = 0;
    in >> w >> h;
    std::string skip;
    std::getline(in, skip);
    ASSERT_EQ(w, m->width());
    ASSERT_EQ(h, m->height());
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Read as text because points without data come back as nan, which a numeric read need not
        // accept.
        std::string v;
        in >> v;
        const int32_t want = m->matrixPtr()[y * w + x];
        // A value of kNoData or more is a point without data and must read nan; any other must
        // match digit for digit. Differences are counted so that a bad file gives one failure, not
        // one for each point.
        if (want >= kNoData ? v != "nan" : v != std::to_string(want)) ++differ;
      }
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace

}  // namespace figure_corner_cube_test

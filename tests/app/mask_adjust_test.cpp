// The mask adjustment manager over a real mask editor: its four cell trees against a fixture, the
// hand-over of the trees, the result origins, the notices of its settings, the move of the figures
// onto a target, and the peak-region search against numpy and scipy
// (tests/app/peak_region_reference.py).
#include "cells/testref/mask_adjust_mgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/masks/mask_editor.h"
#include "core/record_alloc.h"
#include "masks/figure.h"
#include "model/cells/cell_tree_dump.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace {
constexpr double kRes = 1e-6;       // metres per camera pixel
constexpr double kCountM = 1e-9;    // metres per height count
constexpr double kMmPerPixel = 0.01;  // the editor's calibrated millimetres per camera pixel
}  // namespace

// The application as the manager and the editor ask it: the camera, the height map, the lateral
// resolution and the messages it was given to show.
class AdjModel : public rt::Object {
  TS_OBJECT(AdjModel)
 public:
  cameraParams cam{1e-5f, 1e-5f, 640, 480};
  datamat map{};
  double res = kRes;
  std::vector<std::string> messages;
  void* cameraParamsPtr() { return &cam; }
  void* datamatPtr() { return &map; }
  int32_t dataValid() const { return map.matrix ? 1 : 0; }
  double lateralRes() const { return res; }
  AdjModel* errorMessage(rt::Object* m) {
    messages.push_back(static_cast<rt::CharString*>(m)->str());
    return this;
  }
};
TS_CLASS(AdjModel, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("datamatPtr", datamatPtr), TS_OP("dataValid", dataValid), TS_OP("lateralRes", lateralRes),
         TS_OP("errorMessage:", errorMessage));

// The data cell that owns the manager.
class AdjClient : public rt::Object {
  TS_OBJECT(AdjClient)
 public:
  rt::Object* editor = nullptr;
  int stale = 0;
  rt::Object* maskEditor() { return editor; }
  AdjClient* dataStale(int32_t f) {
    stale += f;
    return this;
  }
};
TS_CLASS(AdjClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("maskEditor", maskEditor),
         TS_OP("dataStale:", dataStale));

// Metres, pixels (through the lateral resolution) and height counts.
class AdjUnits : public rt::Object {
  TS_OBJECT(AdjUnits)
 public:
  double convert(double v, int32_t from, int32_t to) {
    auto metres = [](double x, int32_t u) { return u == 101 ? x * kRes : u == 102 ? x * kCountM : x; };
    auto from_metres = [](double x, int32_t u) { return u == 101 ? x / kRes : u == 102 ? x / kCountM : x; };
    return from == to ? v : from_metres(metres(v, from), to);
  }
};
TS_CLASS(AdjUnits, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("convert:from:to:", convert));

namespace {

using namespace mask_adjust;

std::string text_of(rt::Object* m) {
  std::string s = m ? static_cast<rt::CharString*>(m)->str() : "";
  if (m) m->free();
  return s;
}

struct MaskAdjust : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  AdjModel* model = rt::make<AdjModel>();
  AdjClient* client = rt::make<AdjClient>();
  AdjUnits* units = rt::make<AdjUnits>();
  MaskEditor* editor = nullptr;
  MaskAdjustMgr* mgr = nullptr;

  MaskAdjust() {
    dm_init_data(&model->map);
    editor = MaskEditor::newFrom(MaskEditor::staticClass(), model);
    client->editor = editor;
    mgr = MaskAdjustMgr::masterModelClient(nullptr, model, client, units, units, nullptr, 0);
  }
  ~MaskAdjust() override {
    if (mgr) mgr->free();
    editor->free();
    dm_free_data(&model->map);
    client->free();
    units->free();
    model->free();
  }
  SelPC* sel(Cell c) const { return static_cast<SelPC*>(mgr->param(c)); }
  NumPC* num(Cell c) const { return static_cast<NumPC*>(mgr->param(c)); }
  SelPC* asel(Cell c) const { return static_cast<SelPC*>(mgr->attrib(c)); }
  NumPC* anum(Cell c) const { return static_cast<NumPC*>(mgr->attrib(c)); }
  // Calibrated millimetres of a camera pixel position (y up from the bottom row).
  realPoint mm(double x, double y) const {
    return {float((x - 319.5) * kMmPerPixel), float((y - 239.5) * kMmPerPixel)};
  }
  Figure* square(double x, double y, double side) {
    Figure* f = editor->makeSquareFigureOf(float(side * kMmPerPixel), mm(x, y));
    editor->addFigure(f);
    return f;
  }
};

TEST_F(MaskAdjust, CellTreesMatchTheFixture) {
  std::string dump;
  for (rt::Object* root : std::initializer_list<rt::Object*>{mgr->getActuatorCellTree(), mgr->getParamCellTree(),
                                                             mgr->getResultCellTree(), mgr->getAttribCellTree()}) {
    dump += cell_tree_dump_heard_by(root, mgr);
    // The trees are the caller's now.
    if (root->isKindOf(ParamCell::staticClass())) {
      static_cast<ParamCell*>(root)->freeChildren();
    } else {
      static_cast<DataCell*>(root)->freeChildren();
    }
    root->free();
  }
  // A manager whose trees went frees none of them.
  mgr->free();
  mgr = nullptr;
  std::ifstream in(std::string(TS_TEST_DATA) + "/masks/mask_adjust_trees.txt");
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(dump, want.str());
}

TEST_F(MaskAdjust, TreesNotTakenAreFreedWithTheManager) {
  MnuPC* params = mgr->getParamCellTree();
  MnuDC* results = mgr->getResultCellTree();
  mgr->free();
  mgr = nullptr;
  // The taken trees are whole (the sanitizer checks the rest, and the leak check the trees left).
  EXPECT_STREQ(static_cast<ParamCell*>(params->children()->at(0))->labelSTR(), "Mask Adjust Method:");
  EXPECT_EQ(results->children()->size(), 3u);
  params->freeChildren();
  params->free();
  results->freeChildren();
  results->free();
}

TEST_F(MaskAdjust, ResultCentreByOrigin) {
  struct Row {
    double fx, fy;
    int32_t origin;
    double x, y;
  } const rows[] = {
      {319.5, 239.5, kCenter, 0, 0},          {319.5, 239.5, kUpperLeft, 319.5, 239.5},
      {319.5, 239.5, kLowerLeft, 319.5, 239.5}, {0, 0, kLowerLeft, 0, 479},
      {0, 0, kCenter, -319.5, 239.5},         {12.25, 400, kUpperLeft, 12.25, 400},
  };
  mgr->cameraSize(640, 480);
  for (const Row& r : rows) {
    sel(kOrigin)->selectionKey(r.origin);
    mgr->foundTarget(r.fx, r.fy)->calcResultCenterCoords();
    EXPECT_DOUBLE_EQ(mgr->resultCenterX(), r.x) << r.fx << ',' << r.fy << " origin " << r.origin;
    EXPECT_DOUBLE_EQ(mgr->resultCenterY(), r.y) << r.fx << ',' << r.fy << " origin " << r.origin;
    EXPECT_EQ(asel(kOrigin)->selectionKey(), r.origin);
  }
}

TEST_F(MaskAdjust, SettingsNotices) {
  // Before any search the origin changes nothing recorded.
  sel(kOrigin)->selectionKey(kUpperLeft);
  EXPECT_EQ(asel(kOrigin)->dataValid(), 0);
  EXPECT_EQ(client->stale, 0);
  // After one, the result centre follows the origin without a search.
  mgr->cameraSize(640, 480)->foundTarget(12, 0);
  // As while items show the results.
  mgr->result(0)->dataNeeded(1);
  mgr->result(1)->dataNeeded(1);
  sel(kOrigin)->selectionKey(kLowerLeft);
  EXPECT_DOUBLE_EQ(mgr->result(0)->number(), 12);
  EXPECT_DOUBLE_EQ(mgr->result(1)->number(), 479);
  EXPECT_EQ(asel(kOrigin)->selectionKey(), kLowerLeft);
  sel(kOrigin)->selectionKey(kCenter);
  EXPECT_DOUBLE_EQ(mgr->result(0)->number(), 12 - 319.5);
  EXPECT_DOUBLE_EQ(mgr->result(1)->number(), 239.5);
  EXPECT_EQ(asel(kOrigin)->selectionKey(), kCenter);
  EXPECT_EQ(client->stale, 0);
  // Every other setting marks the client stale; another aspect does nothing.
  int expected = 0;
  for (Cell c : {kMethod, kBitmapDataType, kDataSource}) {
    sel(c)->selectionKey(c == kMethod ? int32_t(kPeakRegion) : int32_t(kScaledHeight));
    EXPECT_EQ(client->stale, ++expected) << c;
  }
  for (Cell c : {kBitmapTopPct, kBitmapBottomPct, kPeakWinWidth, kPeakWinHeight, kDataTopPct, kDataBottomPct}) {
    num(c)->number(7);
    EXPECT_EQ(client->stale, ++expected) << c;
  }
  num(kPeakLoClip)->number(1e-6);
  EXPECT_EQ(client->stale, ++expected);
  mgr->updateBecause(mgr->param(kMethod), rt::sel<"selectionKey:">);
  EXPECT_EQ(client->stale, expected);
}

TEST_F(MaskAdjust, FiguresMoveOntoTheTarget) {
  mgr->cameraSize(640, 480);
  // One figure: its centre lands on the target (map row 100 is camera row 379).
  Figure* only = square(300, 200, 20);
  mgr->foundTarget(350.25, 100);
  EXPECT_EQ(text_of(mgr->moveMaskFiguresToTarget(editor)), "");
  EXPECT_FLOAT_EQ(only->theCenterX(), mm(350.25, 379).x);
  EXPECT_FLOAT_EQ(only->theCenterY(), mm(350.25, 379).y);
  // Several: the one nearest the camera centre goes to the target, the others keep their offsets.
  editor->deleteFigure(only);
  Figure* near = square(330, 250, 10);
  Figure* far = square(100, 100, 10);
  mgr->foundTarget(400, 300);
  EXPECT_EQ(text_of(mgr->moveMaskFiguresToTarget(editor)), "");
  EXPECT_FLOAT_EQ(near->theCenterX(), mm(400, 179).x);
  EXPECT_FLOAT_EQ(near->theCenterY(), mm(400, 179).y);
  EXPECT_NEAR(far->theCenterX() - near->theCenterX(), mm(100, 0).x - mm(330, 0).x, 1e-6);
  EXPECT_NEAR(far->theCenterY() - near->theCenterY(), mm(0, 100).y - mm(0, 250).y, 1e-6);
  // Off the camera: the message, and the figures stay where they went.
  mgr->foundTarget(635, 5);
  EXPECT_EQ(text_of(mgr->moveMaskFiguresToTarget(editor)), " A mask figure is out of bounds. ");
  EXPECT_FLOAT_EQ(near->theCenterX(), mm(635, 474).x);
  // No target: nothing moves.
  mgr->reset();
  EXPECT_EQ(text_of(mgr->moveMaskFiguresToTarget(editor)), "");
  EXPECT_FLOAT_EQ(near->theCenterX(), mm(635, 474).x);
  // No figures.
  editor->deleteFigure(near);
  editor->deleteFigure(far);
  EXPECT_EQ(mgr->testMaskFiguresInBounds(editor), 1);
  mgr->foundTarget(1, 1);
  EXPECT_EQ(text_of(mgr->moveMaskFiguresToTarget(editor)), " There are no mask figures to adjust. ");
}

TEST_F(MaskAdjust, MethodNoneAndTheButton) {
  Figure* f = square(300, 200, 20);
  const float x = f->theCenterX();
  EXPECT_EQ(text_of(mgr->adjustMask(editor)), "");
  EXPECT_EQ(asel(kMethod)->selectionKey(), kNone);
  EXPECT_STREQ(asel(kMethod)->selectionSTR(), "None");
  EXPECT_FLOAT_EQ(f->theCenterX(), x);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(is_no_value(mgr->result(i)->number())) << i;
  // The button reports through the application; without an editor it says so.
  client->editor = nullptr;
  mgr->userAdjustMask();
  ASSERT_EQ(model->messages.size(), 1u);
  EXPECT_EQ(model->messages[0], " No mask editor. ");
  // Fiducial records the method and finds nothing: no move, no message.
  client->editor = editor;
  mgr->findTargetUsingFiducial();
  EXPECT_EQ(asel(kMethod)->selectionKey(), kFiducial);
}

// ---- Peak Region

// A map of the camera's size in counts: a tilted plane, raised discs, holes and noise; every value
// keeps more than a count away from the clip level above the plane.
struct Scene {
  struct Disc {
    double x, y, r, height;
  };
  std::vector<Disc> discs;
  std::vector<Disc> holes;
  double tiltX = 0.8, tiltY = -0.5, noise = 3;
};

void paint(datamat& m, const windowInfo& w, const Scene& s, double clip) {
  dm_free_data(&m);
  m.window = w;
  ASSERT_EQ(dm_alloc_data(&m), 0);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-s.noise, s.noise);
  for (int r = 0; r < w.height; ++r)
    for (int c = 0; c < w.width; ++c) {
      const double x = c + w.x, y = r + w.y;
      double z = 0;
      for (const Scene::Disc& d : s.discs)
        if (std::hypot(x - d.x, y - d.y) <= d.r) z = d.height;
      // The level above the plane keeps clear of the clip by the noise and then some.
      if (clip != 0 && std::fabs(z - clip) < s.noise + 2) z = clip + s.noise + 2;
      z += u(rng);
      bool hole = false;
      for (const Scene::Disc& d : s.holes) hole |= std::hypot(x - d.x, y - d.y) <= d.r;
      m.matrix[r * w.width + c] = hole ? kNoData : int32_t(std::lround(z + s.tiltX * x + s.tiltY * y + 5000));
    }
}

// The reference centre of the part of the map under window w.
std::vector<double> reference(const datamat& m, const windowInfo& w, const char* clip, int conn = 4,
                              const char* form = "", int repeats = 0) {
  TempDir dir;
  const std::string path = dir / "map.bin";
  {
    std::ofstream o(path, std::ios::binary);
    for (int r = 0; r < w.height; ++r)
      for (int c = 0; c < w.width; ++c) {
        const int32_t v = m.matrix[(r + w.y - m.window.y) * m.window.width + (c + w.x - m.window.x)];
        o.write(reinterpret_cast<const char*>(&v), 4);
      }
  }
  std::ostringstream cmd;
  cmd << "/usr/bin/python3 " << TS_TEST_DATA << "/../app/peak_region_reference.py " << form << ' ' << path << ' '
      << w.x << ' ' << w.y << ' ' << w.width << ' ' << w.height << ' ' << clip << ' ' << conn;
  if (repeats) cmd << ' ' << repeats;
  std::istringstream in(run_shell(cmd.str()));
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

TEST_F(MaskAdjust, PeakRegionAgainstScipy) {
  sel(kMethod)->selectionKey(kPeakRegion);
  struct Row {
    const char* what;
    Scene scene;
    double clip;  // counts above the plane; 0 for none
  } const rows[] = {
      {"two raised regions", {{{200, 150, 60, 400}, {450, 300, 35, 400}}, {}}, 200},
      {"a hole in the larger", {{{320, 240, 80, 300}, {100, 400, 30, 300}}, {{330, 250, 12, 0}}}, 150},
      {"holes outside", {{{250, 260, 50, 500}}, {{500, 100, 40, 0}, {60, 60, 20, 0}}}, 250},
      {"no clip: all data", {{{250, 260, 50, 500}}, {{300, 100, 15, 0}}}, 0},
  };
  const windowInfo all{0, 0, 640, 480};
  for (const Row& r : rows) {
    paint(model->map, all, r.scene, r.clip);
    num(kPeakLoClip)->numberInUnits(r.clip ? r.clip : kNoValue, 102);
    std::ostringstream clip;
    clip.precision(17);
    if (r.clip) clip << r.clip; else clip << "none";
    const std::vector<double> want = reference(model->map, all, clip.str().c_str());
    ASSERT_EQ(want.size(), 2u) << r.what;
    EXPECT_EQ(text_of(mgr->findTarget()), "") << r.what;
    EXPECT_NEAR(mgr->foundTargetCoordX(), want[0], 1e-6) << r.what;
    EXPECT_NEAR(mgr->foundTargetCoordY(), want[1], 1e-6) << r.what;
    EXPECT_EQ(asel(kMethod)->selectionKey(), kPeakRegion);
  }
}

TEST_F(MaskAdjust, PeakRegionWindows) {
  sel(kMethod)->selectionKey(kPeakRegion);
  const Scene scene{{{330, 240, 30, 400}, {100, 100, 70, 400}}, {}};
  paint(model->map, {0, 0, 640, 480}, scene, 200);
  num(kPeakLoClip)->numberInUnits(200, 102);
  // A 100 um square window about the camera centre spans columns and rows 270-369 and 190-289:
  // only the small region lies in it.
  num(kPeakWinWidth)->numberInUnits(100e-6, 15);
  num(kPeakWinHeight)->numberInUnits(100e-6, 15);
  const std::vector<double> want = reference(model->map, {270, 190, 100, 100}, "200");
  ASSERT_EQ(want.size(), 2u);
  EXPECT_EQ(text_of(mgr->findTarget()), "");
  EXPECT_NEAR(mgr->foundTargetCoordX(), want[0], 1e-6);
  EXPECT_NEAR(mgr->foundTargetCoordY(), want[1], 1e-6);
  EXPECT_DOUBLE_EQ(anum(kPeakWinWidth)->numberInUnits(15), 100e-6);
  EXPECT_NEAR(anum(kPeakLoClip)->numberInUnits(102), 200, 1e-9);
  // The map elsewhere: no overlap.
  paint(model->map, {0, 0, 200, 150}, scene, 200);
  EXPECT_EQ(text_of(mgr->findTarget()),
            std::string(" Error finding target for mask adjust. \n") +
                " Mask adjust peak search region does not intersect with data. ");
  EXPECT_TRUE(is_no_value(mgr->foundTargetCoordX()));
  EXPECT_EQ(asel(kMethod)->dataValid(), 0);
  // No pixel size with a window set.
  model->res = 0;
  EXPECT_EQ(text_of(mgr->findTargetByPeakRegion()), " Cannot calculate result. ");
  // A clip above everything leaves no region: the library's message.
  model->res = kRes;
  num(kPeakWinWidth)->number(0);
  num(kPeakWinHeight)->number(0);
  paint(model->map, {0, 0, 640, 480}, scene, 200);
  num(kPeakLoClip)->numberInUnits(5000, 102);
  const std::string m = text_of(mgr->findTargetByPeakRegion());
  EXPECT_NE(m, "");
  EXPECT_NE(m.find(' '), std::string::npos);
  EXPECT_TRUE(is_no_value(mgr->foundTargetCoordX()));
}

TEST_F(MaskAdjust, PeakRegionWindowEdges) {
  sel(kMethod)->selectionKey(kPeakRegion);
  num(kPeakLoClip)->numberInUnits(200, 102);
  // A raised disc on a corner of the 100 um window (columns 270-369, rows 190-289): the part of it
  // inside, and so the centre, moves with each edge of the window. A window size below 0, or none,
  // searches the whole map, where the disc is whole.
  struct Row {
    const char* what;
    double cx, cy;
    double w, h;  // metres; kNoValue for none
    windowInfo want;
  } const rows[] = {
      {"first column and row", 270, 190, 100e-6, 100e-6, {270, 190, 100, 100}},
      {"last column and row", 369, 289, 100e-6, 100e-6, {270, 190, 100, 100}},
      {"rounded to the nearest pixel", 270, 190, 99.6e-6, 99.6e-6, {270, 190, 100, 100}},
      {"width only", 270, 190, 100e-6, 0, {270, 0, 100, 480}},
      {"height only", 270, 190, -1e-6, 100e-6, {0, 190, 640, 100}},
      {"negative sizes", 270, 190, -100e-6, -100e-6, {0, 0, 640, 480}},
      {"no sizes", 270, 190, kNoValue, kNoValue, {0, 0, 640, 480}},
  };
  for (const Row& r : rows) {
    paint(model->map, {0, 0, 640, 480}, Scene{{{r.cx, r.cy, 15, 400}}, {}}, 200);
    num(kPeakWinWidth)->numberInUnits(r.w, 15);
    num(kPeakWinHeight)->numberInUnits(r.h, 15);
    if (is_no_value(r.w)) num(kPeakWinWidth)->number(kNoValue);
    if (is_no_value(r.h)) num(kPeakWinHeight)->number(kNoValue);
    const std::vector<double> want = reference(model->map, r.want, "200");
    ASSERT_EQ(want.size(), 2u) << r.what;
    EXPECT_EQ(text_of(mgr->findTarget()), "") << r.what;
    EXPECT_NEAR(mgr->foundTargetCoordX(), want[0], 1e-6) << r.what;
    EXPECT_NEAR(mgr->foundTargetCoordY(), want[1], 1e-6) << r.what;
  }
}

TEST_F(MaskAdjust, AdjustNowPutsTheFigureOnTheRaisedRegion) {
  sel(kMethod)->selectionKey(kPeakRegion);
  paint(model->map, {0, 0, 640, 480}, Scene{{{400, 150, 40, 400}}, {}}, 200);
  num(kPeakLoClip)->numberInUnits(200, 102);
  Figure* f = square(319.5, 239.5, 30);
  mgr->result(0)->dataNeeded(1);
  mgr->result(1)->dataNeeded(1);
  // The user presses the cell's button.
  MnuPC* buttons = mgr->getActuatorCellTree();
  auto* now = static_cast<ActPC*>(buttons->children()->at(0));
  ASSERT_STREQ(now->labelSTR(), "Adjust Now");
  now->actuate();
  EXPECT_TRUE(model->messages.empty());
  // The disc's centre, map row 150, is camera row 329.
  EXPECT_NEAR(f->theCenterX(), mm(400, 329).x, 0.05 * kMmPerPixel);
  EXPECT_NEAR(f->theCenterY(), mm(400, 329).y, 0.05 * kMmPerPixel);
  EXPECT_NEAR(mgr->result(0)->number(), 400 - 319.5, 0.05);
  EXPECT_NEAR(mgr->result(1)->number(), 239.5 - 150, 0.05);
  buttons->freeChildren();
  buttons->free();
}

TEST_F(MaskAdjust, PercentLimitsAndTheCameraRectangle) {
  // The percentages take 0 to 100, both ends included; the attribute counterparts of Sherlock's
  // record whatever was used.
  struct Lim {
    bool attribute;
    Cell c;
    bool limited;
  } const cells[] = {{false, kBitmapTopPct, true}, {false, kBitmapBottomPct, true}, {false, kDataTopPct, true},
                     {false, kDataBottomPct, true}, {true, kDataTopPct, true},       {true, kDataBottomPct, true},
                     {true, kBitmapTopPct, false}};
  for (const Lim& l : cells) {
    NumPC* n = l.attribute ? anum(l.c) : num(l.c);
    EXPECT_EQ(n->defaultWidth(), 4) << l.c;
    EXPECT_EQ(n->defaultPrec(), 0) << l.c;
    for (double v : {-0.001, 0.0, 50.0, 100.0, 100.001}) {
      n->number(7);
      n->number(v);
      const bool taken = !l.limited || (v >= 0 && v <= 100);
      EXPECT_DOUBLE_EQ(n->number(), taken ? v : 7) << l.attribute << ' ' << l.c << ' ' << v;
    }
  }
  for (Cell c : {kPeakLoClip, kPeakWinWidth, kPeakWinHeight}) {
    EXPECT_EQ(num(c)->defaultWidth(), 7) << c;
    EXPECT_EQ(num(c)->defaultPrec(), 1) << c;
  }
  // The camera rectangle starts at the centre of pixel (0, 0) and spans 640 x 480 pixels, its
  // edges included: a 20-pixel square centred 10 pixels in from the first column or row touches
  // it (the far edges are checked a quarter pixel either side, clear of the float rounding).
  mgr->cameraSize(640, 480);
  struct Pos {
    double x, y;
    int32_t in;
  } const rows[] = {{11, 240, 1},  {10, 240, 1},  {9, 240, 0},  {629, 240, 1}, {629.75, 240, 1}, {630.25, 240, 0},
                    {320, 11, 1},  {320, 10, 1},  {320, 9, 0},  {320, 469, 1}, {320, 469.75, 1}, {320, 470.25, 0}};
  for (const Pos& p : rows) {
    Figure* f = square(p.x, p.y, 20);
    EXPECT_EQ(mgr->testMaskFiguresInBounds(editor), p.in) << p.x << ',' << p.y;
    editor->deleteFigure(f);
  }
}

// What each selection offers (the settings leave out Fiducial, which only the record names; the
// recorded origin's corner labels end in a blank and it alone is no drop-down), the cells' units,
// and the file names' size.
TEST_F(MaskAdjust, SelectionsUnitsAndFileNames) {
  using Entries = std::vector<std::pair<int32_t, std::string>>;
  const Entries kinds = {{0, "Intensity"}, {1, "Scaled Height"}, {2, "Height Mask"}};
  struct Row {
    bool attribute;
    Cell c;
    Entries entries;
    int32_t dropDown;
  } const rows[] = {
      {false, kMethod, {{0, "None"}, {1, "Sherlock"}, {3, "Peak Region"}, {4, "VisionPro"}}, 1},
      {true, kMethod, {{0, "None"}, {1, "Sherlock"}, {2, "Fiducial"}, {3, "Peak Region"}, {4, "VisionPro"}}, 1},
      {false, kBitmapDataType, kinds, 1},
      {true, kBitmapDataType, kinds, 1},
      {false, kDataSource, kinds, 1},
      {true, kDataSource, kinds, 1},
      {false, kOrigin, {{1, "Lower Left"}, {2, "Upper Left"}, {3, "Center"}}, 1},
      {true, kOrigin, {{1, "Lower Left "}, {2, "Upper Left "}, {3, "Center"}}, 0},
  };
  for (const Row& r : rows) {
    SelPC* s = r.attribute ? asel(r.c) : sel(r.c);
    Entries got;
    for (int32_t i = 0; i < s->size(); ++i) got.emplace_back(s->keyAt(i), s->labelAt(i));
    EXPECT_EQ(got, r.entries) << r.attribute << ' ' << r.c;
    EXPECT_EQ(s->dropDownMenu() != 0, r.dropDown != 0) << r.attribute << ' ' << r.c;
  }
  // Low clip in metres on the height converter; windows and centres in camera pixels on the
  // lateral one; the score has no unit.
  for (bool attribute : {false, true}) {
    auto n = [&](Cell c) { return static_cast<NumPC*>(attribute ? mgr->attrib(c) : mgr->param(c)); };
    EXPECT_EQ(n(kPeakLoClip)->internalUnits(), 15) << attribute;
    EXPECT_EQ(n(kPeakWinWidth)->internalUnits(), 101) << attribute;
    EXPECT_EQ(n(kPeakWinHeight)->internalUnits(), 101) << attribute;
  }
  EXPECT_EQ(mgr->result(0)->internalUnits(), 101);
  EXPECT_EQ(mgr->result(1)->internalUnits(), 101);
  EXPECT_EQ(mgr->result(2)->internalUnits(), 0);
  for (Cell c : {kInvestigationFile, kBitmapFile, kInspectionFile}) {
    for (ParamCell* cell : {mgr->param(c), mgr->attrib(c)}) {
      auto* f = static_cast<StrPC*>(cell);
      EXPECT_EQ(f->maxLen(), 20) << c;
      EXPECT_EQ(f->defaultWidth(), 20) << c;
      EXPECT_EQ(f->string(std::string(21, 'a').c_str()), nullptr) << c;
    }
  }
}

TEST_F(MaskAdjust, AdjustNowReportsTheWrappedMessageAndStillShowsTheCentre) {
  sel(kMethod)->selectionKey(kPeakRegion);
  paint(model->map, {0, 0, 640, 480}, Scene{{{400, 150, 40, 400}}, {}}, 200);
  num(kPeakLoClip)->numberInUnits(200, 102);
  mgr->result(0)->dataNeeded(1);
  // The target is found but there is no figure to move onto it.
  mgr->userAdjustMask();
  ASSERT_EQ(model->messages.size(), 1u);
  EXPECT_EQ(model->messages[0], " Error adjusting mask. \n There are no mask figures to adjust. ");
  EXPECT_NEAR(mgr->result(0)->number(), 400 - 319.5, 0.05);
  // Off the camera after the move, wrapped the same way.
  square(319.5, 239.5, 30);
  square(319.5 + 290, 239.5, 30);
  mgr->userAdjustMask();
  ASSERT_EQ(model->messages.size(), 2u);
  EXPECT_EQ(model->messages[1], " Error adjusting mask. \n A mask figure is out of bounds. ");
}

}  // namespace

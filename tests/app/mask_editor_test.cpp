// The mask editor over a stub client: the four masks painted from figure lists against a
// scikit-image rendering (tests/app/mask_reference.py), defined masks and their shared shapes, the
// share counts through the figure replacements, the factories and centring against scipy, masks
// files and their refusals, fiducial coordinates for the applications, and the video monitor over
// the simulated acquisition device (the command records decoded by tools/overlay_record.py, the
// bitmap against numpy).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/calibration/interf_cal.h"
#include "app/masks/mask_editor.h"
#include "toolkit/controls/button.h"
#include "core/record_alloc.h"
#include "hardware/interf_hw.h"
#include "instrument/acq_test_support.h"
#include "instrument/frame_grabber_overlay.h"
#include "masks/quad_f.h"
#include "masks/mask_files.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "support/rt_errors.h"
#include "support/overlay_record.h"
#include "toolkit/controls/menu.h"
#include "toolkit/display/cursor.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

// The editor's client: the camera, the phase data cell and the video monitor's questions.
class MaskClient : public rt::Object {
  TS_OBJECT(MaskClient)
 public:
  cameraParams cam{1e-5f, 1e-5f, 64, 48};
  rt::Object* phase = nullptr;
  rt::Object* hw = nullptr;
  int32_t monitor = 0, masksOnMonitor = 1;
  int updates = 0;
  double dataRes = 0;
  rt::Object* units = nullptr;
  double dataLateralRes() const { return dataRes; }
  rt::Object* masterLateralUnitSystemPC() const { return units; }
  void* cameraParamsPtr() { return &cam; }
  int32_t cameraContext() const { return 0; }
  rt::Object* phaseDataCell() const { return phase; }
  int32_t videoMonitorContext() const { return monitor; }
  int32_t videoMonitorMasks() const { return masksOnMonitor; }
  rt::Object* assumeControlOfInstrHardware() const { return hw; }
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    if (aspect == rt::Sel(rt::sel<"changed">)) ++updates;
  }
};
TS_CLASS(MaskClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("cameraContext", cameraContext), TS_OP("phaseDataCell", phaseDataCell),
         TS_OP("videoMonitorContext", videoMonitorContext), TS_OP("videoMonitorMasks", videoMonitorMasks),
         TS_OP("assumeControlOfInstrHardware", assumeControlOfInstrHardware),
         TS_OP("dataLateralRes", dataLateralRes), TS_OP("masterLateralUnitSystemPC", masterLateralUnitSystemPC));

// The application's lateral unit-system selection.
class UnitSystemStub : public rt::Object {
  TS_OBJECT(UnitSystemStub)
 public:
  int32_t key = 2;
  int32_t selectionKey() const { return key; }
};
TS_CLASS(UnitSystemStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("selectionKey", selectionKey));

// A data cell answering its matrix.
class MapStub : public rt::Object {
  TS_OBJECT(MapStub)
 public:
  datamat dm{};
  std::vector<int32_t> values;
  void* datamatPtr() { return &dm; }
};
TS_CLASS(MapStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr));

// Counts what the editor tells its dependents.
class EditorNewsCounter : public rt::Object {
  TS_OBJECT(EditorNewsCounter)
 public:
  int heard = 0;
  void updateBecause(rt::Object*, rt::Sel) override { ++heard; }
};
TS_CLASS(EditorNewsCounter, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

constexpr double kPix = 0.01;  // millimetres per camera pixel of the stub's camera

class MaskEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { open(64, 48); }
  void TearDown() override {
    if (editor) editor->free();
    client->free();
    if (map) map->free();
  }
  void open(int w, int h) {
    if (editor) editor->free();
    if (!client) client = rt::make<MaskClient>();
    client->cam = cameraParams{1e-5f, 1e-5f, w, h};
    editor = MaskEditor::newFrom(MaskEditor::staticClass(), client);
    editor->addDependent(client);
    W = w, H = h;
  }
  // Camera pixel coordinates (centres on integers) to calibrated millimetres, by the camera's
  // geometry: the origin in the middle of the sensor.
  realPoint mm(double x, double y) const {
    return {float((x - (W / 2.0 - 0.5)) * kPix), float((y - (H / 2.0 - 0.5)) * kPix)};
  }
  // A figure from one line of the reference's figure list, added in masks mode.
  void add(const std::string& line) {
    std::istringstream in(line);
    std::string kind;
    int on = 0;
    in >> kind >> on;
    std::vector<double> v;
    for (double d; in >> d;) v.push_back(d);
    Figure* f = nullptr;
    if (kind == "ellipse") {
      f = editor->makeEllipseFigureOf(float(v[2] * kPix), float(v[3] * kPix), mm(v[0], v[1]));
    } else if (kind == "rect") {
      f = editor->makeRectangleFigureOf(float(v[2] * kPix), float(v[3] * kPix), mm(v[0], v[1]));
      f->rotateBy(float(v[4]));
    } else {
      auto* pts = rt::make<rt::OrdCltn>();
      for (size_t i = 0; i + 1 < v.size(); i += 2) {
        const realPoint p = mm(v[i], v[i + 1]);
        pts->add(rt::make<PointF>(p.x, p.y));
      }
      f = editor->makePolyIrregFigureFrom(pts);
      pts->free();
    }
    ASSERT_NE(f, nullptr) << line;
    f->isFilled(on);
    editor->addFigure(f);
  }
  // The plane of the masks image as rows of 0 and 1, camera row 0 first.
  std::vector<std::string> plane(uint8_t bit) const {
    const tg_smd_buffer& img = editor->masksImage();
    const int rb = (img.width + 3) & ~3;
    std::vector<std::string> rows(size_t(img.height), std::string(size_t(img.width), '0'));
    for (int r = 0; r < img.height; ++r)
      for (int c = 0; c < img.width; ++c)
        if (img.data[r * rb + c] & bit) rows[size_t(r)][size_t(c)] = '1';
    return rows;
  }
  // The reference renderings of the figure lists, in one run.
  std::vector<std::vector<std::string>> reference(const std::vector<std::string>& lists) {
    std::string args;
    for (size_t i = 0; i < lists.size(); ++i) {
      const std::string path = dir / ("figures" + std::to_string(i) + ".txt");
      std::ofstream(path) << lists[i];
      args += " " + path;
    }
    std::istringstream out(run_shell(std::string("/usr/bin/python3 ") + TS_MASK_REFERENCE + args));
    std::vector<std::vector<std::string>> all(1);
    for (std::string l; std::getline(out, l);) {
      if (l == "--") all.emplace_back();
      else all.back().push_back(l);
    }
    all.pop_back();
    return all;
  }
  // Differences outside the reference's uncertain pixels.
  static int differences(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    if (got.size() != want.size()) return -1;
    int n = 0;
    for (size_t r = 0; r < got.size(); ++r) {
      if (got[r].size() != want[r].size()) return -1;
      for (size_t c = 0; c < got[r].size(); ++c) n += want[r][c] != '?' && want[r][c] != got[r][c];
    }
    return n;
  }
  static int count(const std::vector<std::string>& rows, char what) {
    int n = 0;
    for (const std::string& r : rows) n += int(std::count(r.begin(), r.end(), what));
    return n;
  }

  TempDir dir;
  MaskClient* client = nullptr;
  MaskEditor* editor = nullptr;
  MapStub* map = nullptr;
  int W = 0, H = 0;
};

std::string freehand(int n) {
  std::ostringstream s;
  s << "poly 1";
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n, r = 15 + 5 * std::sin(7 * t) + 1.5 * std::sin(53 * t);
    s << ' ' << 31.5 + r * std::cos(t) << ' ' << 23.5 + r * std::sin(t);
  }
  return s.str();
}

TEST_F(MaskEditorTest, DefaultMaskEqualsTheReferenceRendering) {
  struct Case {
    const char* name;
    int background;
    std::vector<std::string> figures;
  } cases[] = {
      {"ring: filled disc, smaller outlined one", 0, {"ellipse 1 31.5 23.5 30 30", "ellipse 0 31.5 23.5 14 14"}},
      {"disc: the outlined one painted over", 0, {"ellipse 0 31.5 23.5 14 14", "ellipse 1 31.5 23.5 30 30"}},
      {"background in, no figures", 1, {}},
      {"background out, no figures", 0, {}},
      {"background in, a hole with an island", 1, {"rect 0 30 20 30 20 0", "ellipse 1 30 20 8 8"}},
      {"turned rectangle", 0, {"rect 1 30.2 22.7 36 12 0.5"}},
      {"ellipse", 0, {"ellipse 1 20.3 25.1 36 18"}},
      {"L polygon", 0, {"poly 1 10 5 40 5 40 15 20 15 20 40 10 40"}},
      {"free-hand polygon of 5000 corners", 0, {freehand(5000)}},
      {"partly off the camera", 0, {"ellipse 1 -4 10 30 30", "rect 1 60 40 20 30 0.3", "poly 1 50 -10 70 -10 70 10"}},
  };
  std::vector<std::string> lists;
  std::vector<std::vector<std::string>> got;
  for (const Case& c : cases) {
    editor->reset();
    if (!c.background) editor->dfltCursorExclude();
    std::string list = std::to_string(W) + " " + std::to_string(H) + " " + std::to_string(c.background) + "\n";
    for (const std::string& f : c.figures) {
      add(f);
      list += f + "\n";
    }
    lists.push_back(list);
    mask* m = editor->defaultMask();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->bits, 1);
    EXPECT_EQ(m->window.width, W);
    EXPECT_EQ(m->window.height, H);
    got.push_back(plane(1));
  }
  const auto want = reference(lists);
  ASSERT_EQ(want.size(), lists.size()) << "the reference did not run";
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_EQ(int(want[i].size()), H);
    EXPECT_EQ(differences(got[i], want[i]), 0);
    EXPECT_LT(count(want[i], '?'), W * H / 2) << "the reference leaves too little to compare";
  }
}

TEST_F(MaskEditorTest, DefinedMasksShareTheDrawnShapesAndHoldTheirPlanes) {
  EXPECT_EQ(editor->testMask(), nullptr) << "not defined yet";
  editor->dfltCursorExclude();
  add("ellipse 1 20 20 16 16");
  Figure* drawn = static_cast<Figure*>(editor->figures()->at(0));
  EXPECT_EQ(drawn->shareCount(), 3u) << "master, draw and selection lists";
  editor->defineTstMask();
  ASSERT_EQ(editor->tstMaskDefined(), 1);
  auto* snap = static_cast<Figure*>(editor->theMasksGroup()->theTstMaskList()->at(0));
  EXPECT_NE(snap, drawn);
  EXPECT_EQ(snap->geometric(), drawn->geometric());
  EXPECT_EQ(drawn->geometric()->shareCount(), 2u);
  EXPECT_FALSE(editor->theMasksGroup()->theTstCursor()->isFilled()) << "the background state of the moment";

  // Drawn after definition: the default mask has both, the test mask only the first.
  add("ellipse 1 45 30 10 10");
  mask* d = editor->defaultMask();
  mask* t = editor->testMask();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->bits, 4);
  const auto dp = plane(1), tp = plane(4);
  EXPECT_EQ(dp[20][20], '1');
  EXPECT_EQ(dp[30][45], '1');
  EXPECT_EQ(tp[20][20], '1');
  EXPECT_EQ(tp[30][45], '0');
  EXPECT_EQ(d->matrix, t->matrix) << "one image for all masks";

  // Moving the shared shape moves it in the test mask too.
  PointF to(mm(40, 10).x, mm(40, 10).y);
  drawn->translateTo(&to);
  editor->testMask();
  EXPECT_EQ(plane(4)[10][40], '1');
  EXPECT_EQ(plane(4)[20][20], '0');

  // The rows the scans may skip hold no point of the plane: each row of the plane with a point
  // (window row H-1-k for image row k) lies within the answer, and the answer is not the whole.
  const auto* rows = static_cast<const windowInfo*>(editor->perform(rt::sel<"testMaskRows">).ptr());
  ASSERT_NE(rows, nullptr);
  EXPECT_LT(rows->height, H);
  const auto tp2 = plane(4);
  for (int k = 0; k < H; ++k)
    if (tp2[size_t(k)].find('1') != std::string::npos) {
      EXPECT_GE(H - 1 - k, rows->y) << k;
      EXPECT_LT(H - 1 - k, rows->y + rows->height) << k;
    }

  editor->undefTstMask();
  EXPECT_EQ(editor->testMask(), nullptr);
  EXPECT_TRUE(editor->theMasksGroup()->theTstCursor()->isFilled());
  EXPECT_EQ(drawn->geometric()->shareCount(), 1u);

  // Each optional mask on its own plane; an outlined figure stays a hole in the snapshot; defining
  // and undefining tell the dependents.
  add("ellipse 0 45 30 4 4");
  auto* counter = rt::make<EditorNewsCounter>();
  editor->addDependent(counter);
  const struct {
    const char* name;
    MaskEditor* (MaskEditor::*define)();
    MaskEditor* (MaskEditor::*undef)();
    mask* (MaskEditor::*get)();
    int bits;
  } masks[] = {{"acquisition", &MaskEditor::defineAcqMask, &MaskEditor::undefAcqMask, &MaskEditor::acquisitionMask, 2},
               {"test", &MaskEditor::defineTstMask, &MaskEditor::undefTstMask, &MaskEditor::testMask, 4},
               {"reference", &MaskEditor::defineRefMask, &MaskEditor::undefRefMask, &MaskEditor::referenceMask, 8}};
  for (const auto& k : masks) {
    SCOPED_TRACE(k.name);
    counter->heard = 0;
    (editor->*k.define)();
    EXPECT_EQ(counter->heard, 1);
    mask* m = (editor->*k.get)();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->bits, k.bits);
    const auto pl = plane(k.bits);
    EXPECT_EQ(pl[30][49], '1');
    EXPECT_EQ(pl[30][45], '0') << "the outlined figure";
    (editor->*k.undef)();
    EXPECT_EQ(counter->heard, 2);
    EXPECT_EQ((editor->*k.get)(), nullptr);
  }
  editor->removeDependent(counter);
  counter->free();
}

// The window menu: the camera view's entries under the editor's own title, each answered by the
// editor; and the diagnostic dump of the masks group, one line per list and per figure, a figure
// shared by several lists showing the same number in each with its extra shares.
// The makers that take a plane paint only that plane, and the by-name list geometry answers the
// masks group's lists.
TEST_F(MaskEditorTest, MakersPaintThePlaneAskedForAndListQuadsAnswerByName) {
  for (const char* op : {"makeDefaultMaskOn:", "makeAcquisitionMaskOn:", "makeTestMaskOn:", "makeReferenceMaskOn:",
                         "drawListQuad", "acqMaskListQuad", "tstMaskListQuad", "refMaskListQuad", "centroidFromMask:"}) {
    EXPECT_TRUE(editor->respondsTo(rt::intern(op))) << op;
  }
  editor->dfltCursorExclude();
  add("rect 1 10 10 8 6 0");
  const auto plane1 = plane(1), plane4 = plane(4);
  editor->perform(rt::sel<"makeDefaultMaskOn:">, int32_t(2));
  const auto painted = plane(2);
  EXPECT_EQ(plane(1), plane1) << "plane 1 untouched";
  EXPECT_EQ(plane(4), plane4) << "plane 4 untouched";
  editor->defaultMask();
  EXPECT_EQ(painted, plane(1)) << "plane 2 holds what the default mask paints on plane 1";
  EXPECT_GT(count(painted, '1'), 0);
  // An undefined test mask paints nothing and answers 0; defined, it paints and answers 1.
  EXPECT_EQ(editor->perform(rt::sel<"makeTestMaskOn:">, int32_t(16)).integer(), 0);
  EXPECT_EQ(count(plane(16), '1'), 0);
  editor->defineTstMask();
  EXPECT_EQ(editor->perform(rt::sel<"makeTestMaskOn:">, int32_t(16)).integer(), 1);
  EXPECT_EQ(plane(16), painted);
  auto* quad = editor->perform(rt::sel<"tstMaskListQuad">).as<QuadF>();
  ASSERT_NE(quad, nullptr);
  QuadF* drawn = editor->drawListQuad();
  ASSERT_NE(drawn, nullptr);
  EXPECT_FLOAT_EQ(quad->theWidth(), drawn->theWidth());
  EXPECT_FLOAT_EQ(quad->theHeight(), drawn->theHeight());
  quad->free();
  drawn->free();
  EXPECT_EQ(editor->perform(rt::sel<"acqMaskListQuad">).as<QuadF>(), nullptr) << "an empty list";
}

// The list geometry and the makers go by name with real points (two floats, calibrated): two
// rectangles, centred at pixels (10, 10) and (30, 20), 8 x 6 and 4 x 4 pixels, bound pixels 6 to
// 32 across and 7 to 22 down; a list without figures answers (0, 0); a maker places its figure's
// centre at the point given, and refuses an integer in the point's place.
TEST_F(MaskEditorTest, ListGeometryAndMakersTakeAndAnswerRealPointsByName) {
  editor->dfltCursorExclude();
  add("rect 1 10 10 8 6 0");
  add("rect 1 30 20 4 4 0");
  editor->selectAllFigures();
  editor->defineTstMask();
  const realPoint origin = mm(6, 7), centre = mm(19, 14.5);
  const struct {
    const char* op;
    float x, y;
  } answers[] = {{"selectionListOrigin", origin.x, origin.y}, {"masterListOrigin", origin.x, origin.y},
                 {"selectionListExtent", float(26 * kPix), float(15 * kPix)},
                 {"masterListExtent", float(26 * kPix), float(15 * kPix)},
                 {"selectionListCenter", centre.x, centre.y}, {"masterListCenter", centre.x, centre.y},
                 {"tstMaskCenter", centre.x, centre.y}, {"refMaskCenter", 0, 0}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.op);
    const rt::Value v = editor->perform(rt::intern(a.op));
    ASSERT_EQ(v.kind(), rt::Value::Kind::RealPt);
    EXPECT_NEAR(v.realX(), a.x, 1e-6);
    EXPECT_NEAR(v.realY(), a.y, 1e-6);
  }
  const rt::Value centreOfList = editor->perform(rt::sel<"listCenter:">, editor->masterList());
  EXPECT_NEAR(centreOfList.realX(), centre.x, 1e-6);
  EXPECT_NEAR(centreOfList.realY(), centre.y, 1e-6);
  // Moved by name: the list's centre goes to the point, then on by the displacement.
  const realPoint there = mm(32, 24);
  editor->perform(rt::sel<"moveAllFiguresTo:">, rt::Value::realPoint(there.x, there.y));
  editor->perform(rt::sel<"moveSelectedFiguresBy:">, rt::Value::realPoint(float(2 * kPix), float(-3 * kPix)));
  const realPoint moved = editor->masterListCenter();
  EXPECT_NEAR(moved.x, there.x + 2 * kPix, 1e-6);
  EXPECT_NEAR(moved.y, there.y - 3 * kPix, 1e-6);
  const realPoint at = mm(40, 12);
  for (const char* op : {"makeCircleFigureOf:at:", "makeSquareFiducialOf:at:", "addCrossOf:at:"}) {
    SCOPED_TRACE(op);
    auto* f = editor->perform(rt::intern(op), 4 * kPix, rt::Value::realPoint(at.x, at.y)).as<Figure>();
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(f->theCenterX(), at.x, 1e-6);
    EXPECT_NEAR(f->theCenterY(), at.y, 1e-6);
    if (std::string(op) != "addCrossOf:at:") f->free();
  }
  RtErrors errors;
  EXPECT_TRUE(editor->perform(rt::sel<"makeCircleFigureOf:at:">, 4 * kPix, 5).isNil()) << "an integer is no point";
  EXPECT_NE(errors.last().find("argument 2 is an integer, the operation takes a real point"), std::string::npos)
      << errors.last();
}

TEST_F(MaskEditorTest, MenuAndMasksGroupDump) {
  Menu1* menu = editor->defaultMenu();
  EXPECT_STREQ(menu->str(), "Mask Editor");
  rt::OrdCltn* entries = menu->children();
  const char* const labels[] = {"Move", "Close", "To Front", "To Back", "Copy to Clipboard"};
  ASSERT_EQ(entries ? entries->size() : 0u, 5u);
  for (int i = 0; i < 5; ++i) {
    auto* e = static_cast<Menu*>(entries->at(i));
    EXPECT_STREQ(e->str(), labels[i]);
    EXPECT_EQ(e->receiver(), editor);
    EXPECT_TRUE(editor->respondsTo(e->selector())) << labels[i];
  }
  menu->free();

  editor->dfltCursorExclude();
  add("ellipse 1 20 20 16 16");
  editor->defineTstMask();
  CapturePrintf cap;
  editor->perform(rt::sel<"printMasksGroup">);
  std::istringstream in(cap.text());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  const std::vector<std::string> heads = {"theMasksGroup",  "theMasterList",  "theDrawList",   "theSelectionList",
                                          "theTstMaskList", "theRefMaskList", "theAcqMaskList"};
  std::vector<std::string> seen;
  std::vector<std::array<int, 4>> rows;
  for (const std::string& l : lines) {
    int n = 0, fig = 0, fcnt = 0, geo = 0, gcnt = 0;
    if (std::sscanf(l.c_str(), "%d) Figure = %d sCnt = %d  Geometric = %d sCnt = %d", &n, &fig, &fcnt, &geo, &gcnt) == 5) {
      EXPECT_EQ(n, 1) << l;
      rows.push_back({fig, fcnt, geo, gcnt});
    } else {
      seen.push_back(l);
    }
  }
  EXPECT_EQ(seen, heads);
  // Master, draw and selection hold the drawn figure; the test mask a copy sharing its shape.
  ASSERT_EQ(rows.size(), 4u) << cap.text();
  for (int i = 1; i < 3; ++i) EXPECT_EQ(rows[size_t(i)], rows[0]);
  EXPECT_EQ(rows[0][1], 2) << "three lists hold it";
  EXPECT_NE(rows[3][0], rows[0][0]);
  EXPECT_EQ(rows[3][2], rows[0][2]);
  EXPECT_EQ(rows[3][3], 1) << "two figures share the shape";
}

TEST_F(MaskEditorTest, ReplacingFiguresKeepsTheSharesBalanced) {
  add("ellipse 1 20 20 16 16");
  add("rect 1 40 30 10 10 0");
  editor->defineAcqMask();
  Geometric* kept = static_cast<Figure*>(editor->figures()->at(0))->geometric();
  auto* mine = rt::make<rt::OrdCltn>();
  Figure* own = editor->makeCircleFigureOf(0.1f, mm(10, 10));
  mine->add(own);
  editor->setDefaultMask(mine);
  // The acquisition shapes come back outlined, then the handed figure.
  ASSERT_EQ(editor->figures()->size(), 3u);
  EXPECT_EQ(static_cast<Figure*>(editor->figures()->at(0))->geometric(), kept);
  EXPECT_FALSE(static_cast<Figure*>(editor->figures()->at(0))->isFilled());
  EXPECT_EQ(own->shareCount(), 2u) << "master and draw lists";
  EXPECT_EQ(kept->shareCount(), 2u) << "the acquisition figure and the editable one";

  editor->clearDefaultMask();
  EXPECT_TRUE(editor->theMasksGroup()->theDfltCursor()->isFilled());
  ASSERT_EQ(editor->figures()->size(), 2u);
  EXPECT_TRUE(static_cast<Figure*>(editor->figures()->at(0))->isFilled());

  auto* other = rt::make<rt::OrdCltn>();
  Figure* a = editor->makeSquareFigureOf(0.05f, mm(30, 30));
  Figure* b = editor->makeSquareFigureOf(0.05f, mm(35, 35));
  other->add(a);
  other->add(b);
  editor->replaceFiguresWith(other);
  EXPECT_EQ(a->shareCount(), 2u);
  EXPECT_EQ(b->shareCount(), 3u) << "the last one stays selected";
  EXPECT_EQ(editor->selectionList()->size(), 1u);
  EXPECT_EQ(editor->figures()->size(), 4u) << "two acquisition shapes back, unfilled, and the two handed";
  EXPECT_FALSE(static_cast<Figure*>(editor->figures()->at(0))->isFilled());

  editor->reset();
  EXPECT_EQ(editor->figures()->size(), 0u);
  EXPECT_EQ(editor->acqMaskDefined(), 0);
  EXPECT_EQ(editor->numFiguresAvailable(), 0);
}

TEST_F(MaskEditorTest, FactoriesMakeTheirShapesInTheBasicMode) {
  Figure* c = editor->addCircleOf(10, {3, 4});
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->theWidth(), 10);
  EXPECT_FLOAT_EQ(c->theHeight(), 10);
  EXPECT_FLOAT_EQ(c->theCenterX(), 3);
  EXPECT_FLOAT_EQ(c->theCenterY(), 4);
  EXPECT_TRUE(c->isFilled());
  EXPECT_EQ(editor->selectionList()->size(), 1u);
  EXPECT_EQ(editor->selectionList()->at(0), c);
  editor->toggleAutoInclude();
  Figure* e = editor->addEllipseOf(10, 20, {0, 0});
  EXPECT_FLOAT_EQ(e->theWidth(), 10);
  EXPECT_FLOAT_EQ(e->theHeight(), 20);
  EXPECT_FALSE(e->isFilled());
  Figure* x = editor->addCrossOf(1, {0, 0});
  EXPECT_FALSE(x->geometric()->isVisible()) << "a cross figure's own shape is not drawn";
  EXPECT_EQ(editor->makeCircleFigureOf(0, {0, 0}), nullptr);

  static_cast<MaskEdCntrlr*>(editor->cntrlr())->setBasicMode(1);
  EXPECT_EQ(editor->basicMode(), 1);
  Figure* fid = editor->addCircleOf(0.1f, {0, 0});
  ASSERT_TRUE(fid->is<Fiducial>());
  EXPECT_FALSE(fid->isFilled());
  EXPECT_FLOAT_EQ(static_cast<Fiducial*>(fid)->numDist(), float(editor->getViewInfo().visibleRealExtent.y / 30.0));
  EXPECT_FLOAT_EQ(editor->getFiducialCharHeight(), float(editor->getViewInfo().visibleRealExtent.y / 25.0));
  EXPECT_EQ(static_cast<Fiducial*>(fid)->number(), 1);
  EXPECT_EQ(editor->currentFidsGroup()->getNumFids(), 1);
  EXPECT_EQ(editor->theMasksGroup()->theDrawList()->size(), 3u) << "the masks keep their figures";

  const realPoint p = MaskEditor::centerPnt(pt_make(10, 20), pt_make(5, 4));
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, 21.5f);
}

TEST_F(MaskEditorTest, ZoomCentreAndTheBackgroundSwitch) {
  // Nothing selected: no centre of the editor's own.
  EXPECT_EQ(editor->getZoomCenterPnt().x, 3.4028235e38f);
  EXPECT_EQ(editor->getZoomCenterPnt().y, 3.4028235e38f);
  // Two equal circles selected: the middle of their common box, in camera pixels.
  editor->addCircleOf(0.1f, mm(10, 10));
  editor->addCircleOf(0.1f, mm(30, 20));
  editor->selectAllFigures();
  ASSERT_EQ(editor->selectionList()->size(), 2u);
  EXPECT_NEAR(editor->getZoomCenterPnt().x, 20, 1e-3);
  EXPECT_NEAR(editor->getZoomCenterPnt().y, 15, 1e-3);
  // Switching the background twice leaves it as it was, telling the dependents each time.
  auto* counter = rt::make<EditorNewsCounter>();
  editor->addDependent(counter);
  const int32_t included = editor->bgIncluded();
  const int32_t filled = editor->theMasksGroup()->theDfltCursor()->isFilled();
  editor->toggleBG();
  EXPECT_EQ(editor->bgIncluded(), 1 - included);
  EXPECT_EQ(editor->theMasksGroup()->theDfltCursor()->isFilled(), 1 - filled);
  editor->toggleBG();
  EXPECT_EQ(editor->bgIncluded(), included);
  EXPECT_EQ(editor->theMasksGroup()->theDfltCursor()->isFilled(), filled);
  EXPECT_EQ(counter->heard, 2);
  editor->removeDependent(counter);
  counter->free();
}

TEST_F(MaskEditorTest, PolygonCentresAreTheCentroidsOfTheirPixels) {
  const std::vector<double> L = {9.5, 4.5, 40.5, 4.5, 40.5, 15.5, 20.5, 15.5, 20.5, 40.5, 9.5, 40.5};
  auto* pts = rt::make<rt::OrdCltn>();
  for (size_t i = 0; i < L.size(); i += 2) pts->add(rt::make<PointF>(mm(L[i], L[i + 1]).x, mm(L[i], L[i + 1]).y));
  Figure* f = editor->makePolyIrregFigureFrom(pts);
  pts->free();
  // scipy's centre of mass of the L's pixels (row = camera y, column = x).
  std::string code = "import numpy as np; from skimage.draw import polygon; from scipy import ndimage; "
                     "m = np.zeros((48, 64)); rr, cc = polygon([4.5,4.5,15.5,15.5,40.5,40.5], [9.5,40.5,40.5,20.5,20.5,9.5], (48, 64)); "
                     "m[rr, cc] = 1; print('%.6f %.6f' % ndimage.center_of_mass(m))";
  std::istringstream out(run_shell("/usr/bin/python3 -c \"" + code + "\""));
  double row = 0, col = 0;
  ASSERT_TRUE(out >> row >> col);
  const realPoint want = mm(col, row);
  EXPECT_NEAR(f->theCenterX(), want.x, 0.02 * kPix);
  EXPECT_NEAR(f->theCenterY(), want.y, 0.02 * kPix);
  EXPECT_FLOAT_EQ(static_cast<PointF*>(f->geometric()->points()->at(0))->x(), mm(9.5, 4.5).x) << "the corners stay";
  f->free();
  // A fiducial of that shape has its crosshair on the same centroid.
  static_cast<MaskEdCntrlr*>(editor->cntrlr())->setBasicMode(1);
  auto* fidPts = rt::make<rt::OrdCltn>();
  for (size_t i = 0; i < L.size(); i += 2) fidPts->add(rt::make<PointF>(mm(L[i], L[i + 1]).x, mm(L[i], L[i + 1]).y));
  auto* fid = static_cast<Fiducial*>(editor->makePolyIrregFiducialFrom(fidPts));
  fidPts->free();
  ASSERT_NE(fid->crosshair(), nullptr);
  EXPECT_NEAR(fid->crosshair()->theCenterX(), want.x, 0.02 * kPix);
  EXPECT_NEAR(fid->crosshair()->theCenterY(), want.y, 0.02 * kPix);
  fid->free();
  static_cast<MaskEdCntrlr*>(editor->cntrlr())->setBasicMode(0);

  auto* outside = rt::make<rt::OrdCltn>();
  for (auto [x, y] : {std::pair{100.0, 100.0}, {120.0, 100.0}, {120.0, 110.0}})
    outside->add(rt::make<PointF>(mm(x, y).x, mm(x, y).y));
  Figure* g = editor->makePolyIrregFigureFrom(outside);
  outside->free();
  EXPECT_FLOAT_EQ(g->theCenterX(), (mm(100, 0).x + mm(120, 0).x) / 2) << "the bounding box's middle";
  EXPECT_FLOAT_EQ(g->theCenterY(), (mm(0, 100).y + mm(0, 110).y) / 2);
  g->free();
}

TEST_F(MaskEditorTest, FiducialsAreCentredOnTheHoleUnderThem) {
  // Two parts: a square with a hole (rows and columns of the matrix) and a small block. A
  // fiducial mark shows in the data as a hole; a fiducial put into it moves to the hole's centroid.
  map = rt::make<MapStub>();
  map->values.assign(size_t(W * H), kNoData);
  auto set = [&](int c0, int c1, int r0, int r1, int32_t v) {
    for (int r = r0; r < r1; ++r)
      for (int c = c0; c < c1; ++c) map->values[size_t(r * W + c)] = v;
  };
  set(5, 30, 4, 30, 7);
  set(8, 14, 8, 20, kNoData);
  set(12, 16, 19, 23, kNoData);  // an arm of the hole, so that its centroid is not its box's middle
  set(40, 50, 30, 40, 9);
  map->dm.window = windowInfo{0, 0, int16_t(W), int16_t(H)};
  map->dm.matrix = map->values.data();
  client->phase = map;
  editor->dataCell(map);
  std::string grid;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) grid += map->values[size_t(r * W + c)] == kNoData ? '0' : '1';
  const std::string code = "import numpy as np; from scipy import ndimage; g = np.array([int(c) for c in '" + grid +
                           "']).reshape(48, 64); l, n = ndimage.label(g == 0); "
                           "print('%.6f %.6f' % ndimage.center_of_mass(l == l[10, 10]))";
  std::istringstream out(run_shell("/usr/bin/python3 -c \"" + code + "\""));
  double row = 0, col = 0;
  ASSERT_TRUE(out >> row >> col);

  static_cast<MaskEdCntrlr*>(editor->cntrlr())->setBasicMode(1);
  // Matrix row 10 is camera row 48 - 1 - 10.
  int32_t number = -1;
  rt::Object* msg = editor->createCrossFidAt(mm(10, H - 1 - 10), 1, &number);
  EXPECT_EQ(msg, nullptr);
  EXPECT_EQ(number, 1);
  auto* fid = static_cast<Fiducial*>(editor->currentFidsGroup()->theMasterList()->at(0));
  const realPoint want = mm(col, H - 1 - row);
  EXPECT_NEAR(fid->theCenterX(), want.x, 1e-4 * kPix);
  EXPECT_NEAR(fid->theCenterY(), want.y, 1e-4 * kPix);
  EXPECT_NEAR(fid->crosshair()->theCenterX(), want.x, 1e-4 * kPix) << "the crosshair moves along";

  // Refused, and the fiducial deleted again: on the data, and off the part.
  const struct {
    int col, row, error;
  } refusals[] = {{20, 25, 127}, {60, 5, 346}};
  for (const auto& r : refusals) {
    msg = editor->createCrossFidAt(mm(r.col, H - 1 - r.row), 1, &number);
    ASSERT_NE(msg, nullptr) << r.col << "," << r.row;
    EXPECT_STREQ(static_cast<rt::CharString*>(msg)->str(), errorNumToText(r.error));
    msg->free();
    EXPECT_EQ(number, 0);
    EXPECT_EQ(editor->currentFidsGroup()->getNumFids(), 1) << "deleted again";
  }
  // Not asked to centre: the cross off the part is kept where it was placed, numbered 2.
  msg = editor->createCrossFidAt(mm(60, H - 1 - 5), 0, &number);
  EXPECT_EQ(msg, nullptr);
  EXPECT_EQ(number, 2);
  ASSERT_EQ(editor->currentFidsGroup()->getNumFids(), 2);
  fid = static_cast<Fiducial*>(editor->currentFidsGroup()->theMasterList()->at(1));
  EXPECT_NEAR(fid->theCenterX(), mm(60, H - 1 - 5).x, 1e-6);
  editor->dataCell(nullptr);
  client->phase = nullptr;
}

// Adding and painting: a figure goes to the masks group in either mode, a fiducial added to a
// group is numbered one above its count, the default plane takes a figure's shape filled or not,
// and the masks' solids start with the background figure.
TEST_F(MaskEditorTest, AddingAndPaintingKeepToTheirListsAndPlanes) {
  auto* panel = static_cast<MaskEdCntrlr*>(editor->cntrlr());
  panel->setBasicMode(1);
  Figure* f = editor->makeCircleFigureOf(float(10 * kPix), mm(20, 20));
  f->isFilled(0);
  editor->addFigure(f);
  EXPECT_EQ(editor->theMasksGroup()->theMasterList()->size(), 1u);
  EXPECT_EQ(editor->theMasksGroup()->theSelectionList()->at(0), f);
  EXPECT_EQ(f->shareCount(), 3u);
  EXPECT_EQ(editor->currentFidsGroup()->getNumFids(), 0) << "fiducials mode adds no fiducial for a figure";

  FidsGroup* g = editor->fidsGroups()->getFidsGroupAt(3);
  for (int i = 0; i < 3; ++i) {
    Fiducial* x = editor->makeCrossFiducialOf(0.1f, mm(10 + 5 * i, 10));
    editor->addFiducialToGroup(x, g);
    x->number(70 + i);
  }
  Fiducial* fourth = editor->makeCrossFiducialOf(0.1f, mm(40, 10));
  editor->addFiducialToGroup(fourth, g);
  EXPECT_EQ(fourth->number(), 4) << "one above the count, whatever the others carry";
  ASSERT_EQ(g->theSelectionList()->size(), 1u);
  EXPECT_EQ(g->theSelectionList()->at(0), fourth);

  // The outlined circle of 10 pixels about (20, 20) fills the default plane: scipy's disc.
  editor->makeDfltMaskFromFigure(f);
  const auto p = plane(1);
  EXPECT_EQ(p[20][20], '1');
  EXPECT_EQ(p[20][27], '0');
  EXPECT_NEAR(count(p, '1'), M_PI * 25, 8);

  // Masks mode, the background outlined, no figure: the solids paint the camera field 0.
  panel->setBasicMode(0);
  editor->reset();
  editor->dfltCursorExclude();
  const tg_smd_buffer& img = editor->masksImage();
  const int rb = (W + 3) & ~3;
  std::memset(img.data, 0xA5, size_t(rb) * H);
  write_enable(editor->maskDevice(), 0xFF);
  editor->drawFiguresSolidOn(editor->maskDevice());
  make_picture_current(editor->maskDevice());
  int nonzero = 0;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) nonzero += img.data[r * rb + c] != 0;
  EXPECT_EQ(nonzero, 0);

}

// The by-name entry that adds a made object where the basic mode says: masks mode takes figure
// and fiducial alike into the masks group, fiducials mode takes only a fiducial into the current
// group (numbered one above its count), other objects and nil are left alone.
TEST_F(MaskEditorTest, AddFigureOrFiducialFollowsTheBasicMode) {
  auto* panel = static_cast<MaskEdCntrlr*>(editor->cntrlr());
  MasksGroup* masks = editor->theMasksGroup();
  FidsGroup* fids = editor->currentFidsGroup();
  auto add = [&](rt::Object* o) { editor->perform(rt::sel<"addFigureOrFiducial:">, o); };
  struct Case {
    int mode;
    bool fiducial;
    uint32_t masks, fids;  // list sizes afterwards
  };
  const Case cases[] = {{0, false, 1, 0}, {0, true, 2, 0}, {1, true, 2, 1}, {1, false, 2, 1}};
  for (const Case& c : cases) {
    panel->setBasicMode(c.mode);
    Figure* f = c.fiducial ? static_cast<Figure*>(editor->makeCrossFiducialOf(0.1f, mm(20, 20)))
                           : editor->makeCircleFigureOf(float(10 * kPix), mm(20, 20));
    ASSERT_NE(f, nullptr);
    const uint32_t before = masks->theMasterList()->size() + uint32_t(fids->getNumFids());
    add(f);
    EXPECT_EQ(masks->theMasterList()->size(), c.masks) << "mode " << c.mode << " fiducial " << c.fiducial;
    EXPECT_EQ(uint32_t(fids->getNumFids()), c.fids) << "mode " << c.mode << " fiducial " << c.fiducial;
    if (masks->theMasterList()->size() + uint32_t(fids->getNumFids()) == before) {
      f->free();  // nothing took the share handed over
      continue;
    }
    rt::OrdCltn* selected = c.mode == 0 ? masks->theSelectionList() : fids->theSelectionList();
    ASSERT_EQ(selected->size(), 1u);
    EXPECT_EQ(selected->at(0), f);
    if (c.mode == 1) {
      EXPECT_EQ(static_cast<Fiducial*>(f)->number(), fids->getNumFids());
    }
  }
  add(nullptr);
  EXPECT_EQ(masks->theMasterList()->size(), 2u);
  EXPECT_EQ(fids->getNumFids(), 1);
}

TEST_F(MaskEditorTest, MasksFilesRoundTripAndRefuseOtherFiles) {
  add("ellipse 1 20 20 16 16");
  add("rect 0 22 22 4 4 0.2");
  editor->defineRefMask();
  editor->dfltCursorExclude();
  const std::string path = dir / "mine.mas";
  auto* p = rt::CharString::str(rt::CharString::staticClass(), path.c_str());
  EXPECT_EQ(editor->saveMasksTo(p), nullptr);
  EXPECT_EQ(editor->masksFileName(), "mine.mas");
  const auto before = (editor->defaultMask(), plane(1));
  editor->referenceMask();
  const auto refBefore = plane(8);
  // The archive names its root class on its first object line, as the file manager reads it.
  EXPECT_EQ(run_shell("/usr/bin/python3 -c \"import sys; t = open(sys.argv[1]).read().split('\\n'); "
                      "print(t[0].startswith('#AsciiFiler'), any(l.split()[:2] == ['0', '#MasksGroup'] for l in t[:3]))\" " +
                      path),
            "True True\n");

  editor->reset();
  EXPECT_EQ(editor->figures()->size(), 0u);
  const int before_updates = client->updates;
  EXPECT_EQ(editor->loadMasksFrom(p), nullptr);
  EXPECT_EQ(client->updates, before_updates + 1);
  EXPECT_EQ(editor->figures()->size(), 2u);
  EXPECT_EQ(editor->refMaskDefined(), 1);
  EXPECT_EQ(editor->bgIncluded(), 0) << "the loaded background";
  editor->defaultMask();
  EXPECT_EQ(plane(1), before);
  ASSERT_NE(editor->referenceMask(), nullptr);
  EXPECT_EQ(plane(8), refBefore);
  p->free();

  auto load = [&](const std::string& file) {
    auto* s = rt::CharString::str(rt::CharString::staticClass(), file.c_str());
    rt::Object* m = editor->loadMasksFrom(s);
    s->free();
    std::string text = m ? static_cast<rt::CharString*>(m)->str() : "";
    if (m) m->free();
    return text;
  };
  auto* fids = FidsGroupCltn::withGroups(5);
  ASSERT_TRUE(store_mask_file(fids, (dir / "my.fid").c_str()));
  fids->free();
  std::ofstream(dir / "other.mas") << "#AsciiFiler i3 \n0 #OrdCltn \n";
  const std::string refused = " Not a masks file, \n requires conversion, \n or is corrupted. ";
  EXPECT_EQ(load(dir / "my.fid"), refused);
  EXPECT_EQ(load(dir / "missing.mas"), " Cannot open file. ");
  EXPECT_EQ(load(dir / "other.mas"), refused);
  EXPECT_EQ(editor->figures()->size(), 2u) << "the masks stay";
  EXPECT_EQ(editor->masksFileName(), "mine.mas");
  auto* bad = rt::CharString::str(rt::CharString::staticClass(), (dir / "no/such/dir/x.mas").c_str());
  rt::Object* m = editor->saveMasksTo(bad);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(static_cast<rt::CharString*>(m)->str(), " Cannot write file. ");
  m->free();
  bad->free();
}

TEST_F(MaskEditorTest, FiducialCoordinatesPassToAndFromApplications) {
  open(640, 480);
  EXPECT_EQ(editor->getNumFiducialGroups(), 5);
  EXPECT_EQ(editor->getFiducialCoordsForGroup(5), nullptr);
  EXPECT_EQ(editor->getFiducialCoordsForGroup(0), nullptr) << "empty";
  static_cast<MaskEdCntrlr*>(editor->cntrlr())->setBasicMode(1);
  editor->addCrossOf(0.1f, {0, 0});
  flt_pnt2_ary* a = editor->getPrimaryFiducialCoords();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->count, 1);
  EXPECT_FLOAT_EQ(a->items[0].x, 319.5f);
  EXPECT_FLOAT_EQ(a->items[0].y, 239.5f);
  dm_free_flt_pnt2_ary(a);
  delete a;

  editor->changeFidsGroup(2);
  EXPECT_EQ(editor->getFidsGroupNameSTR(), "Group C");
  flt_pnt2_ary pts{};
  pts.count = 3;
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(&pts), 0);
  pts.items[0] = {10, 20}, pts.items[1] = {100.5f, 7}, pts.items[2] = {639, 479};
  const int updates = client->updates;
  editor->beginSetFiducialCoordsForGroup();
  editor->setFiducialCoordsForGroup(1, &pts);
  editor->setFiducialCoordsForGroup(0, nullptr);
  editor->setFiducialCoordsForGroup(7, &pts);
  editor->endSetFiducialCoordsForGroup();
  EXPECT_EQ(client->updates, updates + 1) << "one notice for the series";
  EXPECT_EQ(editor->fidsGroupIndex(), 0u);
  EXPECT_EQ(editor->currentFidsGroup()->getNumFids(), 0) << "a nil array empties the group";
  flt_pnt2_ary* back = editor->getFiducialCoordsForGroup(1);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(back->items[i].x, pts.items[i].x, 1e-3);
    EXPECT_NEAR(back->items[i].y, pts.items[i].y, 1e-3);
    EXPECT_EQ(static_cast<Fiducial*>(editor->fidsGroups()->getFidsGroupAt(1)->theMasterList()->at(i))->number(), i + 1);
  }
  dm_free_flt_pnt2_ary(back);
  delete back;
  dm_free_flt_pnt2_ary(&pts);

  for (int i = 0; i < 5; ++i) editor->nextFidsGroup();
  EXPECT_EQ(editor->fidsGroupIndex(), 0u) << "Group E steps round to Group A";
}

TEST_F(MaskEditorTest, ACameraChangeRebuildsImageMasksAndBackground) {
  client->cam = cameraParams{2e-5f, 2e-5f, 100, 50};
  editor->newContext();
  EXPECT_EQ(editor->masksImage().width, 100);
  EXPECT_EQ(editor->masksImage().height, 50);
  mask* m = editor->defaultMask();
  EXPECT_EQ(m->window.width, 100);
  EXPECT_EQ(m->matrix, editor->masksImage().data);
  EXPECT_FLOAT_EQ(editor->theMasksGroup()->theDfltCursor()->theWidth(), 2.0f);
  EXPECT_FLOAT_EQ(editor->theMasksGroup()->theDfltCursor()->theHeight(), 1.0f);
  W = 100, H = 50;
  EXPECT_EQ(count(plane(1), '1'), 100 * 50) << "the background covers the new camera";
}

TEST_F(MaskEditorTest, AnEditorWithoutAMemoryDeviceStillPaintsItsMasks) {
  // Every device of the graphics kernel taken: the editor keeps the masks in memory of its own.
  std::vector<int> taken;
  for (int d; (d = gopen("/dev/null", 0, "SMDpixel", 64, 8)) >= 0;) taken.push_back(d);
  EXPECT_GT(taken.size(), 128u) << "room for more than the old table's devices";
  MaskEditor* spare = MaskEditor::newFrom(MaskEditor::staticClass(), client);
  for (int d : taken) gclose(d);
  EXPECT_LT(spare->maskDevice(), 0);
  Figure* f = spare->makeSquareFigureOf(float(10 * kPix), mm(20, 20));
  spare->addFigure(f);
  spare->dfltCursorExclude();
  mask* m = spare->defaultMask();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->matrix, nullptr);
  const int rb = (W + 3) & ~3;
  EXPECT_TRUE(m->matrix[20 * rb + 20] & 1);
  EXPECT_FALSE(m->matrix[40 * rb + 50] & 1);
  spare->updateVideoMonitor();
  spare->free();
}

TEST_F(MaskEditorTest, OnlyTheGaugeApplicationsEditorHasACloseButton) {
  EXPECT_EQ(editor->closeButton(), nullptr);
  const rt::Class* gauge = rt::class_named("FTPApp");
  ASSERT_NE(gauge, nullptr);
  App* app = gauge->perform(rt::sel<"new">).as<App>();
  ASSERT_NE(app, nullptr);
  MaskEditor* e = MaskEditor::newFrom(MaskEditor::staticClass(), app);
  ASSERT_NE(e->closeButton(), nullptr);
  EXPECT_STREQ(e->closeButton()->str(), " Close ");
  EXPECT_EQ(e->closeButton()->outsideWidth(), 72 + 2 * 2) << "72 inside its border of 2";
  EXPECT_EQ(e->closeButton()->centerY(), e->cntrlr()->centerY());
  e->free();
  app->free();
}

TEST_F(MaskEditorTest, ThePanelFollowsTheLateralUnitSystem) {
  auto* units = rt::make<UnitSystemStub>();
  client->units = units;
  open(64, 48);
  InterfVwCntrlr* p = editor->cntrlr();
  ASSERT_EQ(p->lateralUnitSystemPC(), units);
  struct Row {
    int32_t key;
    double res;
    int32_t unit;
    int16_t decimals;
  } rows[] = {
      {6, 1e-5, 101, 3},  // camera pixels
      {2, 0, 101, 3},     // millimetres, but no resolution to convert with
      {2, 1e-5, 19, 2},   // 0.01 mm a pixel
      {1, 1e-5, 20, 1},   // 0.3937 mils a pixel
  };
  map = rt::make<MapStub>();
  client->phase = map;
  editor->dataCell(map);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    units->key = r.key;
    client->dataRes = r.res;
    editor->setResolution();
    units->changed();
    EXPECT_EQ(p->readoutUnits(), r.unit);
    EXPECT_EQ(p->readoutDecimals(), r.decimals);
  }
  // Coming from the picture's cross-hair, the pointer over the panel is the standard arrow.
  Cursor::builtin(Cursor::kCross)->beCursor();
  EXPECT_EQ(p->cursorMove(), 1);
  EXPECT_EQ(Cursor::current(), Cursor::builtin(Cursor::kArrow));
  editor->dataCell(nullptr);
  editor->free();
  editor = nullptr;
  client->units = nullptr;
  units->free();
}

TEST_F(MaskEditorTest, TheBaseCalibratorAnswersTheContractsNeutralValues) {
  InterfCal* cal = InterfCal::newFrom(InterfCal::staticClass(), client);
  InterfCalCntrlr* p = cal->calPanel();
  ASSERT_NE(p, nullptr);
  struct Row {
    float r;
    const char* text;
    int16_t decimals;
  } rows[] = {
      {0.0005f, "0.500 um/pixel", 3}, {0.05f, "50.00 um/pixel", 2}, {2.5f, "2.500 mm/pixel", 3},
      {0.01f, "10.000 um/pixel", 3},  // the float nearest 0.01 lies below it
      {0.1f, "100.0 um/pixel", 1},    // the one nearest 0.1 above it
      {0.5f, "500.0 um/pixel", 1},    {50, "50.00 mm/pixel", 2},     {5000, "5.000 m/pixel", 3},
      {250000, "250.0 m/pixel", 1},   {500, "500.0 mm/pixel", 1},    {50000, "50.00 m/pixel", 2},
      // The ends of the rows: 1, 10, 100, 1000, 10000 and 100000 mm a pixel open the next row.
      {1, "1.000 mm/pixel", 3},       {10, "10.00 mm/pixel", 2},     {100, "100.0 mm/pixel", 1},
      {1000, "1.000 m/pixel", 3},     {10000, "10.00 m/pixel", 2},   {100000, "100.0 m/pixel", 1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(p->resToDisplaySTR(r.r), r.text) << r.r;
    EXPECT_EQ(p->readoutDecimals(), r.decimals) << r.r;
  }
  EXPECT_EQ(p->resToDisplaySTR(0), "undefined");
  EXPECT_EQ(cal->resolution(), 0.0f);
  EXPECT_EQ(cal->magnification(), 0.0f);
  EXPECT_EQ(cal->nominalMag(), 0.0f);
  EXPECT_EQ(cal->obliquity(), 1.0f);
  EXPECT_EQ(cal->selectionSTR(), "");
  EXPECT_EQ(cal->resolutionSTR(), "undefined");
  EXPECT_EQ(cal->instrumentId(), -1);
  EXPECT_EQ(cal->canCalibrate(), 0);
  EXPECT_EQ(std::string(cal->str()), "Lateral Calibrator");
  // No instrument, or an application that does not hold it: nothing shown, no calibrating.
  map = rt::make<MapStub>();
  map->values.assign(size_t(W * H), 5);
  map->dm.window = windowInfo{0, 0, int16_t(W), int16_t(H)};
  map->dm.matrix = map->values.data();
  client->phase = map;
  cal->canCalibrate(1);
  EXPECT_EQ(cal->getPhaseData(), 0);
  EXPECT_EQ(cal->canCalibrate(), 0);
  EXPECT_EQ(cal->currentDataType(), 0);
  EXPECT_EQ(cal->dataCell(), nullptr);
  cal->instrumentId(3);
  EXPECT_EQ(cal->getIntensityData(), 0) << "camera context is not the instrument's";
  EXPECT_EQ(cal->canCalibrate(), 0);
  // A button whose action is ignore is neither pressed nor heard.
  Button* b = Button::str(Button::staticClass(), "Fringes");
  b->client(cal)->leftButtonAction(rt::sel<"ignore">);
  cal->perform(rt::sel<"userPushed:">, static_cast<rt::Object*>(b));
  EXPECT_FALSE(b->highlighted());
  b->free();
  client->phase = nullptr;
  cal->free();
}

// ---- the video monitor over the simulated device

class MaskEditorMonitor : public MaskEditorTest {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (editor) editor->free();
    editor = nullptr;
    if (hw) hw->free();
    if (client) client->free();
    client = nullptr;
  }
  void instrument(Started& started, int w, int h) {
    ASSERT_EQ(started.result, 0);
    started.si->frameGrabberType = 1;
    hw = InterfHw::withSysInfo(nullptr, started.si);
    client = rt::make<MaskClient>();
    client->hw = hw;
    client->monitor = 1;
    open(w, h);
    fg_take_commands();
  }
  InterfHw* hw = nullptr;
};

TEST_F(MaskEditorMonitor, OutlinesGoToTheMonitorAsOneBitmap) {
  Started started;
  instrument(started, 641, 100);
  editor->dfltCursorExclude();
  add("ellipse 1 300 50 60 60");
  EXPECT_EQ(fg_take_commands().size(), 2u) << "an added figure goes to the monitor";
  editor->defineTstMask();
  const int before = started.sim.graphics_count();
  // Masks asked before the update lose their planes to it.
  editor->defaultMask();
  ASSERT_NE(editor->testMask(), nullptr);
  EXPECT_EQ(plane(1)[50][300], '1');
  EXPECT_EQ(plane(4)[50][300], '1');
  editor->updateVideoMonitor();
  std::vector<fgGraphicsCommand> sent = fg_take_commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(fg_command_field(sent[0], 0), 9) << "cleared first";
  const std::vector<long> f = overlay_record_fields(sent[1].bytes);
  ASSERT_EQ(f.size(), 11u);
  EXPECT_EQ(f[0], 7);
  EXPECT_EQ(f[1], 644) << "641 rounded up to whole words";
  EXPECT_EQ(f[2], 100);
  EXPECT_EQ(f[3], 0);
  EXPECT_EQ(f[4], 0);
  EXPECT_EQ(f[5], 0);
  EXPECT_EQ(f[6], 0);
  EXPECT_EQ(f[7], 2);
  EXPECT_EQ(f[8], 2);
  EXPECT_EQ(f[9], 1) << "the other bytes zero";
  EXPECT_EQ(f[10], 1);
  EXPECT_EQ(started.sim.graphics_count(), before + 2);
  std::vector<uint8_t> bitmap(644 * 100);
  ASSERT_EQ(started.sim.graphics_image(before + 1, bitmap.data(), int64_t(bitmap.size())), int64_t(bitmap.size()));
  EXPECT_EQ(plane(1)[50][300], '0') << "the default plane is spoilt";
  EXPECT_EQ(plane(4)[50][300], '0') << "and the test plane";
  EXPECT_TRUE(started.si->videoMonitorUsed & kOverlayMasks);

  // The bitmap is the masks image flipped, 255 where the image is 255.
  const tg_smd_buffer& img = editor->masksImage();
  std::ofstream(dir / "image.raw", std::ios::binary).write(reinterpret_cast<const char*>(img.data), 644 * 100);
  std::ofstream(dir / "bitmap.raw", std::ios::binary).write(reinterpret_cast<const char*>(bitmap.data()), 644 * 100);
  const std::string check =
      "import numpy as np, sys; i = np.fromfile(sys.argv[1], np.uint8).reshape(100, 644); "
      "b = np.fromfile(sys.argv[2], np.uint8).reshape(100, 644); w = np.where(np.flipud(i) == 255, 255, 0); "
      "print(int((w == b).all()), int((b == 255).sum() > 0), int(b[49, 300]), int(b[49, 240:362].max()))";
  EXPECT_EQ(run_shell("/usr/bin/python3 -c \"" + check + "\" " + (dir / "image.raw") + " " + (dir / "bitmap.raw")),
            "1 1 0 255\n")
      << "a filled circle shows as its line";

  // Another application taking the hardware clears the overlay.
  rt::Object* other = rt::make<MaskClient>();
  hw->newClientApp(other);
  EXPECT_EQ(started.si->videoMonitorUsed, 0);
  hw->removeClientApp(other);
  other->free();

  client->masksOnMonitor = 0;
  fg_take_commands();
  editor->updateVideoMonitor();
  EXPECT_TRUE(fg_take_commands().empty()) << "no masks wanted on the monitor";
}

}  // namespace

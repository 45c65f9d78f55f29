// The editor's drawing tools on a headless screen, driven by pointer scripts injected before the
// tool reads them: each row's figure (kind, size, centre or vertices) against the figure worked
// out by hand from the script, the zoom and the camera's 0.01 mm pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/masks/mask_editor.h"
#include "model/startup/error_text.h"
#include "panel_push.h"
#include "model/startup/startup_services.h"
#include "runtime/class_def.h"
#include "runtime/owners.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/graphics/color_map.h"
#include "plots/gplatform_hooks.h"
#include "support/rt_errors.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/gp_locks.h"
#include "platform/win/sync.h"

// The editor's client: a camera of 320 x 240 pixels of 10 micrometres, and phase data when given.
class ToolsClient : public rt::Object {
  TS_OBJECT(ToolsClient)
 public:
  cameraParams cam{1e-5f, 1e-5f, 320, 240};
  rt::Object* phase = nullptr;
  void* cameraParamsPtr() { return &cam; }
  int32_t cameraContext() const { return 0; }
  rt::Object* phaseDataCell() const { return phase; }
};
TS_CLASS(ToolsClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("cameraContext", cameraContext), TS_OP("phaseDataCell", phaseDataCell));

// A phase map: a block of data in the camera's upper left, nothing elsewhere.
class ToolsMap : public rt::Object {
  TS_OBJECT(ToolsMap)
 public:
  datamat dm{};
  std::vector<int32_t> values = std::vector<int32_t>(320 * 240, kNoData);
  ToolsMap() {
    // A block of data with a hole in it: rows and columns 30 to 109 hold none.
    for (int r = 20; r < 120; ++r)
      for (int c = 20; c < 120; ++c) values[size_t(r * 320 + c)] = r >= 30 && r < 110 && c >= 30 && c < 110 ? kNoData : 7;
    dm.window = windowInfo{0, 0, 320, 240};
    dm.matrix = values.data();
  }
  void* datamatPtr() { return &dm; }
};
TS_CLASS(ToolsMap, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr));

namespace {

using namespace layertest;
constexpr double kPix = 0.01;  // mm per camera pixel

std::vector<std::string> shown;
void noteError(const char* text) { shown.push_back(text ? text : ""); }

class MaskTools : public LayerFixture {
 public:
  using LayerFixture::moveTo;
  using LayerFixture::pressAt;
  using LayerFixture::release;
  void SetUp() override {
    LayerFixture::SetUp();
    root->originExtent(0, pt_make(800, 600));
    gdev_install_platform_hooks();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    saved_ = dialog_services;
    dialog_services.confirmError = &noteError;
    shown.clear();
    client = rt::make<ToolsClient>();
    editor = MaskEditor::newFrom(MaskEditor::staticClass(), client);
    editor->attachTo(root);
    editor->outsideOrigin(pt_make(0, 0));
    editor->prepareToOpen();
    editor->show();
  }
  void TearDown() override {
    editor->erase();
    editor->removeFromBackLayer();
    editor->free();
    client->free();
    colors->free();
    dialog_services = saved_;
    LayerFixture::TearDown();
  }
  void zoom(int z) {
    ASSERT_EQ(editor->setupView({160, 120}, z), 1);
    editor->updateView();
    ASSERT_EQ(editor->getViewInfo().zoomCode, z);
  }
  // A point of the picture, dx, dy view pixels from its top-left corner.
  PT at(int dx, int dy) const {
    GraphicLayer* g = editor->view();
    return pt_make(int16_t(g->left() + dx), int16_t(g->top() + dy));
  }
  realPoint mmAt(PT p) const { return editor->screenPixelToCameraRealCoord({float(pt_x(p)), float(pt_y(p))}); }
  void press(PT p, int which) {
    screen.mouseMove(pt_x(p), pt_y(p));
    screen.button(which, true);
  }
  void click(PT p, int which = present::kButtonLeft) {
    press(p, which);
    screen.button(which, false);
  }
  Figure* last() const {
    rt::OrdCltn* l = editor->drawList();
    return l->isEmpty() ? nullptr : static_cast<Figure*>(l->at(int(l->size() - 1)));
  }

  ToolsClient* client = nullptr;
  MaskEditor* editor = nullptr;
  ColorMap* colors = nullptr;

 protected:
  ts_dialog_services saved_{};
};

// The rubber-band box tools: a press, the moves and the release, then the figure's size in
// camera pixels and its centre's offset from the press in view pixels (right and down).
TEST_F(MaskTools, BoxToolsMakeTheBoxesFigure) {
  struct Row {
    const char* what;
    int zoom;
    MaskEditor* (MaskEditor::*tool)();
    std::vector<std::pair<int, int>> moves;  // view pixels from the press
    double w, h;                             // camera pixels
    double cx, cy;                           // view pixels right of and below the press
    bool round;
  } const rows[] = {
      {"circle: 60 down", 1, &MaskEditor::circleFromUser, {{0, 20}, {0, 60}}, 61, 61, 30, 30, true},
      {"circle: sideways only, the smallest", 1, &MaskEditor::circleFromUser, {{40, 0}}, 4, 4, 1.5, 1.5, true},
      {"circle: 60 down at zoom 2", 2, &MaskEditor::circleFromUser, {{0, 60}}, 30.5, 30.5, 30, 30, true},
      {"square: 40 down and 10 right", 1, &MaskEditor::squareFromUser, {{10, 40}}, 41, 41, 20, 20, false},
      {"ellipse: 50 right, 20 down", 1, &MaskEditor::ellipseFromUser, {{50, 20}}, 51, 21, 25, 10, true},
      {"rectangle: 30 right, 12 down", 1, &MaskEditor::rectangleFromUser, {{30, 12}}, 31, 13, 15, 6, false},
      {"rectangle: a click, the smallest", 1, &MaskEditor::rectangleFromUser, {}, 4, 4, 1.5, 1.5, false},
      {"rectangle: up and left 30, 12", 1, &MaskEditor::rectangleFromUser, {{-30, -12}}, 30, 12, -15.5, -6.5, false},
      {"rectangle: the opposite drag of that", 1, &MaskEditor::rectangleFromUser, {{29, 11}}, 30, 12, 14.5, 5.5, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    zoom(r.zoom);
    const int n = int(editor->drawList()->size());
    // The opposite drag starts where the first one's box began.
    const PT p = r.moves.size() == 1 && r.moves[0] == std::pair<int, int>{29, 11} ? at(70, 88) : at(100, 100);
    pressAt(p);
    for (auto [dx, dy] : r.moves) moveTo(pt_make(int16_t(pt_x(p) + dx), int16_t(pt_y(p) + dy)));
    release();
    (editor->*r.tool)();
    ASSERT_EQ(int(editor->drawList()->size()), n + 1);
    Figure* f = last();
    EXPECT_EQ(f->geometric()->is<ClosedCurve>(), r.round);
    EXPECT_NEAR(f->theWidth(), r.w * kPix, 1e-5);
    EXPECT_NEAR(f->theHeight(), r.h * kPix, 1e-5);
    const realPoint c = mmAt(p);
    EXPECT_NEAR(f->theCenterX(), c.x + r.cx / r.zoom * kPix, 1e-5);
    EXPECT_NEAR(f->theCenterY(), c.y - r.cy / r.zoom * kPix, 1e-5) << "camera y points up";
    ASSERT_EQ(editor->selectionList()->size(), 1u) << "the new figure alone is selected";
    EXPECT_EQ(editor->selectionList()->at(0), f);
  }
  // The up-left drag and its opposite made the same rectangle.
  Figure* a = static_cast<Figure*>(editor->drawList()->at(7));
  Figure* b = static_cast<Figure*>(editor->drawList()->at(8));
  EXPECT_FLOAT_EQ(a->theCenterX(), b->theCenterX());
  EXPECT_FLOAT_EQ(a->theCenterY(), b->theCenterY());
  EXPECT_FLOAT_EQ(a->theWidth(), b->theWidth());
}

// The polygon and curve tools: their vertices, where each click's button went down.
TEST_F(MaskTools, PolygonAndCurveToolsTakeTheirPoints) {
  zoom(1);
  struct Row {
    const char* what;
    std::function<void(MaskTools*)> script;
    MaskEditor* (MaskEditor::*tool)();
    std::vector<std::pair<int, int>> vertices;  // view pixels of the picture; empty: no figure
    std::vector<std::string> messages;
  };
  const std::vector<Row> rows = {
      {"left, left, right: a triangle from the starting press's release",
       [](MaskTools* t) {
         t->pressAt(t->at(10, 10));
         t->moveTo(t->at(12, 11));
         t->release();
         t->click(t->at(60, 10));
         t->moveTo(t->at(61, 30));
         t->click(t->at(60, 50), present::kButtonRight);
       },
       &MaskEditor::polyIrregFromUser,
       {{12, 11}, {60, 10}, {60, 50}},
       {}},
      {"a middle click adds a vertex",
       [](MaskTools* t) {
         t->pressAt(t->at(10, 10));
         t->release();
         t->click(t->at(40, 10), present::kButtonMiddle);
         t->click(t->at(40, 40));
         t->click(t->at(10, 40), present::kButtonRight);
       },
       &MaskEditor::polyIrregFromUser,
       {{10, 10}, {40, 10}, {40, 40}, {10, 40}},
       {}},
      {"an immediate right click: the message and nothing",
       [](MaskTools* t) {
         t->pressAt(t->at(10, 10));
         t->release();
         t->click(t->at(30, 30), present::kButtonRight);
       },
       &MaskEditor::polyIrregFromUser,
       {},
       {" Three points needed to define a Polygon "}},
      {"a stroke: the press and every moved position",
       [](MaskTools* t) {
         t->pressAt(t->at(100, 100));
         for (int i = 1; i <= 50; ++i) {
           const double a = i * 0.12;
           t->moveTo(t->at(100 + int(std::lround(40 * std::sin(a))), 100 + int(std::lround(40 * (1 - std::cos(a))))));
           if (i == 20) t->moveTo(t->at(100 + int(std::lround(40 * std::sin(a))), 100 + int(std::lround(40 * (1 - std::cos(a))))));
         }
         t->release();
       },
       &MaskEditor::curveFromUser,
       [] {
         std::vector<std::pair<int, int>> v{{100, 100}};
         for (int i = 1; i <= 50; ++i) {
           const double a = i * 0.12;
           v.emplace_back(100 + int(std::lround(40 * std::sin(a))), 100 + int(std::lround(40 * (1 - std::cos(a)))));
         }
         return v;
       }(),
       {}},
      {"a stroke of one move: two points, nothing, silently",
       [](MaskTools* t) {
         t->pressAt(t->at(100, 100));
         t->moveTo(t->at(120, 100));
         t->release();
       },
       &MaskEditor::curveFromUser,
       {},
       {}},
      {"a stroke of two moves: the three points",
       [](MaskTools* t) {
         t->pressAt(t->at(100, 100));
         t->moveTo(t->at(120, 100));
         t->moveTo(t->at(120, 130));
         t->release();
       },
       &MaskEditor::curveFromUser,
       {{100, 100}, {120, 100}, {120, 130}},
       {}},
      {"a click with the curve tool: nothing, silently",
       [](MaskTools* t) {
         t->pressAt(t->at(100, 100));
         t->release();
       },
       &MaskEditor::curveFromUser,
       {},
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    shown.clear();
    const size_t n = editor->drawList()->size();
    r.script(this);
    (editor->*r.tool)();
    EXPECT_EQ(shown, r.messages);
    if (r.vertices.empty()) {
      EXPECT_EQ(editor->drawList()->size(), n);
      continue;
    }
    ASSERT_EQ(editor->drawList()->size(), n + 1);
    Geometric* g = last()->geometric();
    ASSERT_TRUE(g->is<PolyGon>());
    ASSERT_EQ(g->points()->size(), r.vertices.size());
    for (size_t i = 0; i < r.vertices.size(); ++i) {
      const realPoint want = mmAt(at(r.vertices[i].first, r.vertices[i].second));
      EXPECT_NEAR(static_cast<PointF*>(g->points()->at(int(i)))->x(), want.x, 1e-6) << i;
      EXPECT_NEAR(static_cast<PointF*>(g->points()->at(int(i)))->y(), want.y, 1e-6) << i;
    }
  }
}

// The cross: 41 view pixels wide whatever the zoom; in fiducials mode every tool adds a fiducial
// numbered one above the group's last, alone selected, and the masks group is left alone.
TEST_F(MaskTools, CrossesAndFiducialsAreNumberedOneAboveTheLast) {
  zoom(2);
  editor->panel()->setBasicMode(1);
  ASSERT_EQ(editor->basicMode(), 1);
  editor->addCrossOf(0.1f, {0, 0});
  editor->addCrossOf(0.1f, {0.1f, 0});
  pressAt(at(50, 60));
  release();
  editor->crossFromUser();
  FidsGroup* g = editor->currentFidsGroup();
  ASSERT_EQ(g->getNumFids(), 3);
  auto* f = static_cast<Fiducial*>(g->theMasterList()->at(2));
  EXPECT_EQ(f->number(), 3);
  EXPECT_NEAR(f->Figure::theWidth(), 20.5 * kPix, 1e-6) << "41 view pixels at zoom 2";
  const realPoint c = mmAt(at(50, 60));
  EXPECT_NEAR(f->theCenterX(), c.x, 1e-6);
  EXPECT_NEAR(f->theCenterY(), c.y, 1e-6);
  pressAt(at(100, 100));
  moveTo(at(100, 120));
  release();
  editor->circleFromUser();
  ASSERT_EQ(g->getNumFids(), 4);
  EXPECT_EQ(static_cast<Fiducial*>(g->theMasterList()->at(3))->number(), 4);
  EXPECT_TRUE(g->theMasterList()->at(3)->is<Fiducial>());
  ASSERT_EQ(g->theSelectionList()->size(), 1u);
  EXPECT_EQ(g->theSelectionList()->at(0), g->theMasterList()->at(3));
  EXPECT_TRUE(editor->theMasksGroup()->theMasterList()->isEmpty());
}

// With Data pushed and fiducial centres taken from the data, a cross placed off the part is taken
// back and its message shown in a box, but not while boxes are off (a script running); placed in
// the hole of the block it moves to the hole's centre of mass, matrix row and column 69.5.
TEST_F(MaskTools, AFiducialThatCannotBeCentredIsTakenBackWithABoxOnlyWhenInteractive) {
  auto* map = rt::make<ToolsMap>();
  client->phase = map;
  MaskEdCntrlr* panel = editor->panel();
  panel->setBasicMode(1);
  pushOnPanel(editor, MaskEdCntrlr::kData);
  ASSERT_EQ(panel->findFiducialCenter(), 1);
  ASSERT_EQ(editor->dataCell(), map);
  const int z = editor->getViewInfo().zoomCode;
  ASSERT_GE(z, 1);
  const int32_t keep = interactiveMode;
  struct Row {
    int32_t interactive;
    size_t boxes;
  } rows[] = {{1, 1}, {0, 0}};
  for (const Row& r : rows) {
    shown.clear();
    interactiveMode = r.interactive;
    pressAt(at(250 * z, 200 * z));
    release();
    editor->crossFromUser();
    EXPECT_EQ(editor->currentFidsGroup()->getNumFids(), 0) << "taken back";
    ASSERT_EQ(shown.size(), r.boxes);
    if (r.boxes) {
      EXPECT_EQ(shown[0], errorNumToText(346));
    }
  }
  interactiveMode = keep;
  pressAt(at(40 * z, 50 * z));
  release();
  editor->crossFromUser();
  ASSERT_EQ(editor->currentFidsGroup()->getNumFids(), 1);
  auto* f = static_cast<Figure*>(editor->currentFidsGroup()->theMasterList()->at(0));
  EXPECT_NEAR(f->theCenterX(), (69.5 - 159.5) * kPix, 1e-4 * kPix);
  EXPECT_NEAR(f->theCenterY(), (239 - 69.5 - 119.5) * kPix, 1e-4 * kPix);
  EXPECT_TRUE(shown.empty());
  // The view's data is not the client's phase map any more: no centre is looked for, and the
  // cross off the part stays where it was placed.
  client->phase = nullptr;
  pressAt(at(250 * z, 200 * z));
  release();
  editor->crossFromUser();
  EXPECT_EQ(editor->currentFidsGroup()->getNumFids(), 2) << "kept, not centred";
  EXPECT_TRUE(shown.empty());
  editor->dataCell(nullptr);
  map->free();
}

}  // namespace

// ---- editing

// An editor that counts its redraws and video-monitor updates, with a panel counting its resets,
// and a dependent that counts the notices.
class CountingEditor : public MaskEditor {
  TS_OBJECT(CountingEditor)
 public:
  int views = 0, monitors = 0;
  InterfVw* updateView() override {
    ++views;
    return MaskEditor::updateView();
  }
  MaskEditor* updateVideoMonitor() override {
    ++monitors;
    return MaskEditor::updateVideoMonitor();
  }
  InterfVwCntrlr* defaultCntrlr() override;
};
TS_CLASS(CountingEditor, MaskEditor, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

class CountingPanel : public MaskEdCntrlr {
  TS_OBJECT(CountingPanel)
 public:
  int resets = 0;
  MaskEdCntrlr* reset() override {
    ++resets;
    return MaskEdCntrlr::reset();
  }
};
TS_CLASS(CountingPanel, MaskEdCntrlr, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

InterfVwCntrlr* CountingEditor::defaultCntrlr() { return MaskEdCntrlr::newFrom(CountingPanel::staticClass(), this); }

class NoticeEar : public rt::Object {
  TS_OBJECT(NoticeEar)
 public:
  int changed = 0;
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    if (aspect == rt::Sel(rt::sel<"changed">)) ++changed;
  }
};
TS_CLASS(NoticeEar, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

// An axis-aligned box: the reference geometry of the numeric edits.
struct Box {
  double x0, y0, x1, y1;
  double cx() const { return (x0 + x1) / 2; }
  double cy() const { return (y0 + y1) / 2; }
  double w() const { return x1 - x0; }
  double h() const { return y1 - y0; }
};
Box boxOf(Figure* f) {
  QuadF* q = f->asQuad();
  const Box b{q->theMinimumX(), q->theMinimumY(), q->theMaximumX(), q->theMaximumY()};
  q->free();
  return b;
}
Box unionOf(const std::vector<Box>& v) {
  Box u = v.front();
  for (const Box& b : v) u = {std::min(u.x0, b.x0), std::min(u.y0, b.y0), std::max(u.x1, b.x1), std::max(u.y1, b.y1)};
  return u;
}

class MaskEdits : public MaskTools {
 protected:
  void SetUp() override {
    MaskTools::SetUp();
    editor->erase();
    editor->removeFromBackLayer();
    editor->free();
    editor = MaskEditor::newFrom(CountingEditor::staticClass(), client);
    editor->attachTo(root);
    editor->outsideOrigin(pt_make(0, 0));
    editor->prepareToOpen();
    editor->show();
    ear = rt::make<NoticeEar>();
    editor->addDependent(ear);
  }
  void TearDown() override {
    editor->removeDependent(ear);
    ear->free();
    MaskTools::TearDown();
  }
  CountingEditor* counted() const { return static_cast<CountingEditor*>(editor); }
  CountingPanel* panel() const { return static_cast<CountingPanel*>(editor->panel()); }
  // Three figures: a circle of 0.4 mm, a rectangle of 0.6 x 0.2 mm and an ellipse of 0.3 x 0.1 mm.
  void three() {
    editor->addCircleOf(0.4f, {-0.5f, 0.2f});
    editor->addRectangleOf(0.6f, 0.2f, {0.4f, -0.3f});
    editor->addEllipseOf(0.3f, 0.1f, {0.1f, 0.5f});
  }
  std::vector<Box> boxes() const {
    std::vector<Box> v;
    for (uint32_t i = 0; i < editor->drawList()->size(); ++i) v.push_back(boxOf(fig(i)));
    return v;
  }
  Figure* fig(uint32_t i) const { return static_cast<Figure*>(editor->drawList()->at(int(i))); }
  void select(std::initializer_list<uint32_t> which) {
    editor->clearSelectionList();
    for (uint32_t i : which) editor->selectionList()->add(fig(i)->shared());
  }
  NoticeEar* ear = nullptr;
};

double tol(double v) { return 2e-6 * (1 + std::fabs(v)); }

// Each edit of the selection against the boxes worked out from the ones before.
TEST_F(MaskEdits, NumericEditsMoveSizeAndTurnAboutTheCommonCentre) {
  const double pi2 = M_PI / 2;
  struct Row {
    const char* what;
    std::vector<uint32_t> selected;
    std::function<void(MaskEditor*)> edit;
    // The expected box of figure i from the boxes before (b), their union u.
    std::function<Box(const Box& b, const Box& u, Figure* f)> want;
  };
  const std::vector<Row> rows = {
      {"move three to (1, 1): the common box is centred there",
       {0, 1, 2},
       [](MaskEditor* e) { e->moveSelectedFiguresTo({1, 1}); },
       [](const Box& b, const Box& u, Figure*) {
         const double dx = 1 - u.cx(), dy = 1 - u.cy();
         return Box{b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy};
       }},
      {"move one to (-1, 0.5): its own centre goes there",
       {1},
       [](MaskEditor* e) { e->moveSelectedFiguresTo({-1, 0.5f}); },
       [](const Box& b, const Box&, Figure*) { return Box{-1 - b.w() / 2, 0.5 - b.h() / 2, -1 + b.w() / 2, 0.5 + b.h() / 2}; }},
      {"adjust three to 10 x 5: the common box becomes 10 x 5 about its centre",
       {0, 1, 2},
       [](MaskEditor* e) { e->adjustSelectedFiguresTo(10, 5); },
       [](const Box& b, const Box& u, Figure*) {
         const double sx = 10 / u.w(), sy = 5 / u.h();
         return Box{u.cx() + (b.x0 - u.cx()) * sx, u.cy() + (b.y0 - u.cy()) * sy, u.cx() + (b.x1 - u.cx()) * sx,
                    u.cy() + (b.y1 - u.cy()) * sy};
       }},
      {"adjust by 200, 100: widths double about the common centre, heights stay",
       {0, 1, 2},
       [](MaskEditor* e) { e->adjustAllFiguresBy(200, 100); },
       [](const Box& b, const Box& u, Figure*) { return Box{u.cx() + (b.x0 - u.cx()) * 2, b.y0, u.cx() + (b.x1 - u.cx()) * 2, b.y1}; }},
      {"resize 50: sizes and distances from the common centre halve",
       {0, 1, 2},
       [](MaskEditor* e) { e->resizeAllFiguresTo(50); },
       [](const Box& b, const Box& u, Figure*) {
         return Box{u.cx() + (b.x0 - u.cx()) / 2, u.cy() + (b.y0 - u.cy()) / 2, u.cx() + (b.x1 - u.cx()) / 2,
                    u.cy() + (b.y1 - u.cy()) / 2};
       }},
      {"rotate two by pi/2 about their common centre: the centres turn, the rectangle's box with it",
       {1, 2},
       [pi2](MaskEditor* e) { e->rotateSelectedFiguresBy(float(pi2)); },
       [](const Box& b, const Box& u, Figure* f) {
         const double cx = u.cx() - (b.cy() - u.cy()), cy = u.cy() + (b.cx() - u.cx());
         // A regular curve keeps its axes: it is drawn by them and by its unchanged rotation.
         const bool turns = f->geometric()->is<PolyGon>();
         const double w = turns ? b.h() : b.w(), h = turns ? b.w() : b.h();
         return Box{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
       }},
  };
  three();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint32_t> sel = r.selected;
    select({});
    for (uint32_t i : sel) editor->selectionList()->add(fig(i)->shared());
    const std::vector<Box> before = boxes();
    std::vector<Box> chosen;
    for (uint32_t i : sel) chosen.push_back(before[i]);
    const Box u = unionOf(chosen);
    std::vector<float> turns;
    for (uint32_t i = 0; i < 3; ++i) turns.push_back(fig(i)->theRotation());
    r.edit(editor);
    const std::vector<Box> after = boxes();
    for (uint32_t i = 0; i < 3; ++i) {
      const bool edited = std::find(sel.begin(), sel.end(), i) != sel.end() || r.selected.size() == 3;
      const Box want = edited ? r.want(before[i], u, fig(i)) : before[i];
      EXPECT_NEAR(after[i].x0, want.x0, tol(want.x0)) << i;
      EXPECT_NEAR(after[i].y0, want.y0, tol(want.y0)) << i;
      EXPECT_NEAR(after[i].x1, want.x1, tol(want.x1)) << i;
      EXPECT_NEAR(after[i].y1, want.y1, tol(want.y1)) << i;
      EXPECT_FLOAT_EQ(fig(i)->theRotation(), turns[i]) << "turning together keeps the stored rotations";
    }
  }
  // One figure turned alone gains the angle about its own centre.
  select({1});
  const Box b = boxOf(fig(1));
  editor->rotateSelectedFiguresBy(float(pi2));
  EXPECT_NEAR(fig(1)->theRotation(), pi2, 1e-6);
  EXPECT_NEAR(boxOf(fig(1)).cx(), b.cx(), tol(b.cx()));
  EXPECT_NEAR(boxOf(fig(1)).w(), b.h(), tol(b.h()));
  // A figure without height (a polygon on one line) is left as it is by adjusting.
  auto* pts = rt::make<rt::OrdCltn>();
  for (float x : {0.f, 0.1f, 0.3f}) pts->add(rt::make<PointF>(x, 0.2f));
  Figure* line = editor->makePolyIrregFigureFrom(pts);
  pts->free();
  ASSERT_NE(line, nullptr);
  editor->addFigure(line);
  const Box flat = boxOf(line);
  editor->adjustSelectedFiguresTo(1, 1);
  editor->adjustFigureTo(line, 1, 1);
  EXPECT_EQ(boxOf(line).x1, flat.x1);
  EXPECT_EQ(boxOf(line).y1, flat.y1);
  EXPECT_TRUE(std::isfinite(boxOf(line).x1));
  // The figure nearest a point; on a tie the one drawn first.
  EXPECT_EQ(editor->findFigureClosestTo({float(boxOf(fig(2)).cx()), float(boxOf(fig(2)).cy())}), fig(2));
}

// Who is redrawn and told after each edit: updateView, updateVideoMonitor, changed, the panel's
// reset, counted from a selection of one of three figures.
TEST_F(MaskEdits, EachEditRedrawsAndTellsAsItsRowSays) {
  struct Row {
    const char* what;
    std::function<void(MaskEditor*, Figure*)> edit;
    int views, monitors, changed, resets;
  };
  const std::vector<Row> rows = {
      {"move to", [](MaskEditor* e, Figure*) { e->moveSelectedFiguresTo({0.1f, 0}); }, 1, 1, 1, 0},
      {"move by", [](MaskEditor* e, Figure*) { e->moveAllFiguresBy({0.1f, 0}); }, 1, 1, 1, 0},
      {"adjust to", [](MaskEditor* e, Figure*) { e->adjustSelectedFiguresTo(0.2f, 0.1f); }, 1, 1, 1, 0},
      {"adjust by", [](MaskEditor* e, Figure*) { e->adjustSelectedFiguresBy(110, 90); }, 1, 1, 1, 0},
      {"resize", [](MaskEditor* e, Figure*) { e->resizeSelectedFiguresTo(120); }, 1, 1, 1, 0},
      {"rotate", [](MaskEditor* e, Figure*) { e->rotateSelectedFiguresBy(0.3f); }, 1, 1, 1, 0},
      {"copy", [](MaskEditor* e, Figure*) { e->copySelectedFiguresTo({0, 0}); }, 1, 1, 1, 0},
      {"adjust to zero width: ends early", [](MaskEditor* e, Figure*) { e->adjustSelectedFiguresTo(0, 1); }, 0, 0, 0, 0},
      {"rotate one with none selected: ends early",
       [](MaskEditor* e, Figure*) {
         e->clearSelectionList();
         e->rotateSelectedFigureBy(1);
       },
       0, 0, 0, 0},
      {"move a nil figure: never ends early", [](MaskEditor* e, Figure*) { e->moveFigureTo(nullptr, {0, 0}); }, 1, 1, 1, 0},
      {"resize to 0: deleted, the panel reset", [](MaskEditor* e, Figure*) { e->resizeSelectedFiguresTo(0); }, 1, 1, 2, 1},
      {"fill", [](MaskEditor* e, Figure*) { e->fillSelectedFigures(); }, 1, 0, 1, 0},
      {"unfill all", [](MaskEditor* e, Figure*) { e->unfillAllFigures(); }, 1, 0, 1, 0},
      {"delete one figure", [](MaskEditor* e, Figure* f) { e->deleteFigure(f); }, 0, 0, 1, 0},
      {"delete the selected", [](MaskEditor* e, Figure*) { e->deleteSelectedFigures(); }, 1, 1, 1, 0},
      {"background included", [](MaskEditor* e, Figure*) { e->dfltCursorInclude(); }, 0, 0, 1, 1},
      {"add a figure", [](MaskEditor* e, Figure*) { e->addCircleOf(0.1f, {0, 0}); }, 1, 1, 1, 0},
      {"select all, clear, find: nothing", [](MaskEditor* e, Figure*) {
         e->selectAllFigures();
         e->clearSelectionList();
         e->findFigureClosestTo({0, 0});
         e->anyFiguresSelected();
       }, 0, 0, 0, 0},
      {"step to the next", [](MaskEditor* e, Figure*) { e->selectNextFigure(); }, 1, 0, 0, 0},
      {"background excluded", [](MaskEditor* e, Figure*) { e->dfltCursorExclude(); }, 0, 0, 1, 1},
      {"move an empty list by: never ends early",
       [](MaskEditor* e, Figure*) {
         rt::Owned<rt::OrdCltn> none(rt::make<rt::OrdCltn>());
         e->moveFiguresBy(none.get(), {0.1f, 0});
       },
       1, 1, 1, 0},
      {"resize an empty list: ends early",
       [](MaskEditor* e, Figure*) {
         rt::Owned<rt::OrdCltn> none(rt::make<rt::OrdCltn>());
         e->resizeFiguresTo(none.get(), 50);
       },
       0, 0, 0, 0},
      {"pick the selected rectangle again: redrawn after the blink, selected once",
       [this](MaskEditor* e, Figure*) {
         // On the rectangle's right edge, away from the other figures.
         const realPoint s = e->cameraRealToScreenPixelCoord({0.7f, -0.3f});
         pressAt(pt_make(int16_t(std::lround(s.x)), int16_t(std::lround(s.y))));
         release();
         e->selectFiguresFromUser();
         EventQ::flush();
         EXPECT_EQ(e->numFiguresSelected(), 1) << "the rectangle was selected already";
       },
       1, 0, 0, 0},
      {"pick nothing: nothing redrawn",
       [this](MaskEditor* e, Figure*) {
         const realPoint s = e->cameraRealToScreenPixelCoord({-1.2f, -1.0f});
         pressAt(pt_make(int16_t(std::lround(s.x)), int16_t(std::lround(s.y))));
         release();
         e->selectFiguresFromUser();
         EventQ::flush();
       },
       0, 0, 0, 0},
  };
  auto count = [&](const Row& r, const std::function<void()>& edit) {
    SCOPED_TRACE(r.what);
    counted()->views = counted()->monitors = ear->changed = panel()->resets = 0;
    edit();
    EXPECT_EQ(counted()->views, r.views);
    EXPECT_EQ(counted()->monitors, r.monitors);
    EXPECT_EQ(ear->changed, r.changed);
    EXPECT_EQ(panel()->resets, r.resets);
  };
  for (const Row& r : rows) {
    editor->theMasksGroup()->freeContents();
    three();
    select({1});
    count(r, [&] { r.edit(editor, fig(1)); });
  }
  // In fiducials mode, from a group of three crosses.
  const std::vector<Row> fids = {
      {"delete fiducial number 2", [](MaskEditor* e, Figure*) { EXPECT_EQ(e->deleteFiducialNum(2), 1); }, 1, 1, 1, 0},
      {"delete fiducial number 7: refused", [](MaskEditor* e, Figure*) { EXPECT_EQ(e->deleteFiducialNum(7), 0); }, 0, 0, 0, 0},
      {"delete one fiducial", [](MaskEditor* e, Figure* f) { e->deleteFiducial(static_cast<Fiducial*>(f)); }, 0, 0, 1, 0},
      {"delete the selected fiducial", [](MaskEditor* e, Figure*) { e->deleteSelectedFigures(); }, 1, 1, 1, 0},
      {"add a cross", [](MaskEditor* e, Figure*) { e->addCrossOf(0.1f, {0.4f, 0}); }, 1, 1, 1, 0},
      {"add a cross to a group: nobody redrawn or told",
       [](MaskEditor* e, Figure*) { e->addFiducialToGroup(e->makeCrossFiducialOf(0.1f, {0.4f, 0}), e->currentFidsGroup()); },
       0, 0, 0, 0},
  };
  editor->panel()->setBasicMode(1);
  for (const Row& r : fids) {
    editor->currentFidsGroup()->freeContents();
    for (float x : {-0.2f, 0.f, 0.2f}) editor->addCrossOf(0.1f, {x, 0});
    select({1});
    count(r, [&] { r.edit(editor, fig(1)); });
  }
}

// Fiducials: deleting by number, copies numbered after the group, and the draw list's own order.
TEST_F(MaskEdits, FiducialsAreDeletedByNumberAndCopiesRenumbered) {
  editor->panel()->setBasicMode(1);
  auto fill = [&](int n) {
    editor->changeFidsGroup(0);
    editor->currentFidsGroup()->freeContents();
    for (int i = 0; i < n; ++i) editor->addCrossOf(0.1f, {0.1f * float(i), 0});
  };
  struct Row {
    int fiducials, n, answer, left;
  } const rows[] = {{5, 0, 1, 0}, {5, 6, 0, 5}, {5, -1, 0, 5}, {0, 0, 1, 0}, {5, 2, 1, 4}, {5, 5, 1, 4}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.n) + " of " + std::to_string(r.fiducials));
    fill(r.fiducials);
    EXPECT_EQ(editor->deleteFiducialNum(r.n), r.answer);
    FidsGroup* g = editor->fidsGroups()->getPrimaryFidsGroup();
    EXPECT_EQ(g->getNumFids(), r.left);
    EXPECT_EQ(g->theDrawList()->size(), uint32_t(r.left));
    for (int i = 0; i < r.left; ++i) EXPECT_EQ(static_cast<Fiducial*>(g->theMasterList()->at(i))->number(), i + 1);
  }
  // A secondary group current: the primary becomes current first.
  fill(3);
  editor->changeFidsGroup(2);
  EXPECT_EQ(editor->deleteFiducialNum(1), 1);
  EXPECT_EQ(editor->fidsGroupIndex(), 0u);
  EXPECT_EQ(editor->currentFidsGroup()->getNumFids(), 2);
  // The draw list in another order than the master list (as an archive may hold them): the
  // fiducial numbered 1 leaves both lists, and no other loses a share.
  fill(3);
  FidsGroup* g = editor->currentFidsGroup();
  Figure* first = static_cast<Figure*>(g->theMasterList()->at(0));
  Figure* moved = static_cast<Figure*>(g->theDrawList()->removeAt(0));
  g->theDrawList()->add(moved);
  ASSERT_EQ(first, moved);
  Figure* second = static_cast<Figure*>(g->theMasterList()->at(1));
  auto* keep = static_cast<Figure*>(second->shared());
  EXPECT_EQ(editor->deleteFiducialNum(1), 1);
  EXPECT_FALSE(g->theDrawList()->contains(first));
  EXPECT_FALSE(g->theMasterList()->contains(first));
  EXPECT_TRUE(g->theDrawList()->contains(second));
  EXPECT_TRUE(g->theMasterList()->contains(second));
  keep->free();
  // Copies of fiducials 1 and 2 of three are numbered 4 and 5 and become the selection.
  fill(3);
  select({0, 1});
  editor->copySelectedFiguresTo({1, 1});
  ASSERT_EQ(g->getNumFids(), 5);
  ASSERT_EQ(g->theSelectionList()->size(), 2u);
  EXPECT_EQ(g->theSelectionList()->at(0), g->theMasterList()->at(3));
  EXPECT_EQ(static_cast<Fiducial*>(g->theSelectionList()->at(0))->number(), 4);
  EXPECT_EQ(static_cast<Fiducial*>(g->theSelectionList()->at(1))->number(), 5);
  // Their common box is centred on the position; the copied ones stayed.
  const Box u = unionOf({boxOf(fig(3)), boxOf(fig(4))});
  EXPECT_NEAR(u.cx(), 1, 1e-6);
  EXPECT_NEAR(u.cy(), 1, 1e-6);
  EXPECT_NEAR(fig(0)->theCenterX(), 0, 1e-7);
}

// Deleting a figure takes its twins out of the defined masks; filling moves a figure to the end of
// the draw list, so that the default mask includes its whole area under a later outlined figure.
TEST_F(MaskEdits, DeletingTakesTheTwinsAndFillingPaintsLast) {
  three();
  editor->defineTstMask();
  editor->addCircleOf(0.2f, {0.9f, 0.9f});  // drawn after the definition: no twin
  rt::OrdCltn* tst = editor->theMasksGroup()->theTstMaskList();
  ASSERT_EQ(tst->size(), 3u);
  const Geometric* shape = fig(1)->geometric();
  editor->deleteFigure(fig(1));
  EXPECT_EQ(tst->size(), 2u);
  for (uint32_t i = 0; i < tst->size(); ++i) EXPECT_NE(static_cast<Figure*>(tst->at(int(i)))->geometric(), shape);
  editor->deleteFigure(fig(2));  // the late circle
  EXPECT_EQ(tst->size(), 2u);
  // Every figure selected: the mask lists empty, the defined flag stays.
  editor->selectAllFigures();
  editor->deleteSelectedFigures();
  EXPECT_TRUE(tst->isEmpty());
  EXPECT_EQ(editor->tstMaskDefined(), 1);

  // A filled circle under an outlined one drawn later: the overlap is outside the default mask
  // until the filled one is filled again and so painted last.
  editor->dfltCursorExclude();
  editor->addCircleOf(0.6f, {0, 0});   // filled (auto include)
  editor->addCircleOf(0.4f, {0.2f, 0});
  fig(1)->isFilled(0);
  auto inside = [&](double x, double y) {
    mask* m = editor->defaultMask();
    const int W = 320, c = int(std::lround(x / kPix + (W / 2.0 - 0.5))), r = int(std::lround(y / kPix + 119.5));
    return (m->matrix[r * ((W + 3) & ~3) + c] & m->bits) != 0;
  };
  EXPECT_FALSE(inside(0.1, 0)) << "the later outlined circle excludes its area";
  EXPECT_TRUE(inside(-0.2, 0));
  select({0});
  editor->fillSelectedFigures();
  EXPECT_EQ(fig(1)->theWidth(), 0.6f) << "the filled circle moved to the end";
  EXPECT_TRUE(inside(0.1, 0));
}

// Picking: the outline crossing the box wins, the last drawn on top; a click inside an area picks
// nothing; the box is a thirtieth of the part shown at each zoom; a figure is never selected twice.
TEST_F(MaskEdits, PickingFindsOutlinesAndCollects) {
  for (int z : {1, 2}) {
    SCOPED_TRACE("zoom " + std::to_string(z));
    zoom(z);
    editor->theMasksGroup()->freeContents();
    // Two circles of 0.8 mm about (-0.2, 0) and (0.2, 0): their outlines cross at x = 0.
    editor->addCircleOf(0.8f, {-0.2f, 0});
    editor->addCircleOf(0.8f, {0.2f, 0});
    const double cross = std::sqrt(0.4 * 0.4 - 0.2 * 0.2);
    const realPoint shown = editor->getViewInfo().visibleRealExtent;
    auto pickAt = [&](double x, double y) {
      editor->clearSelectionList();
      const realPoint s = editor->cameraRealToScreenPixelCoord({float(x), float(y)});
      pressAt(pt_make(int16_t(std::lround(s.x)), int16_t(std::lround(s.y))));
      release();
      editor->selectFiguresFromUser();
      EventQ::flush();
      return editor->selectionList()->isEmpty() ? nullptr : editor->selectionList()->at(0);
    };
    // The picked figure blinks three times black and white, 35 ms each, waiting on the clock
    // rather than spinning.
    const auto wall0 = std::chrono::steady_clock::now();
    const std::clock_t cpu0 = std::clock();
    EXPECT_EQ(pickAt(0, cross), fig(1)) << "the later circle lies on top";
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    EXPECT_GE(wall, 0.21);
    EXPECT_LT(cpu, wall / 2) << "the blink keeps the processor busy";
    EXPECT_EQ(pickAt(0, 0), nullptr) << "inside both areas, away from the outlines";
    // Left of the left circle's leftmost point by a little less and a little more than half the
    // box (1/60 of the shown width).
    const double half = shown.x / 60, px = 0.01 / z;
    EXPECT_EQ(pickAt(-0.6 - half + 2 * px, 0), fig(0));
    EXPECT_EQ(pickAt(-0.6 - half - 3 * px, 0), nullptr);
  }
  // A, B, A: the selection is A, B.
  editor->clearSelectionList();
  for (double x : {-0.6, 0.6, -0.6}) {
    const realPoint s = editor->cameraRealToScreenPixelCoord({float(x), 0});
    pressAt(pt_make(int16_t(std::lround(s.x)), int16_t(std::lround(s.y))));
    release();
    editor->selectFiguresFromUser();
    EventQ::flush();
  }
  ASSERT_EQ(editor->selectionList()->size(), 2u);
  EXPECT_EQ(editor->selectionList()->at(0), fig(0));
  EXPECT_EQ(editor->selectionList()->at(1), fig(1));
  // Stepping wraps both ways, and needs exactly one selected.
  editor->selectNextFigure();
  EXPECT_EQ(editor->selectionList()->size(), 2u) << "two selected: no step";
  select({1});
  editor->selectNextFigure();
  EXPECT_EQ(editor->selectionList()->at(0), fig(0));
  editor->selectPrevFigure();
  EXPECT_EQ(editor->selectionList()->at(0), fig(1));
}

// The mouse edits of one selected circle of 0.6 mm at zoom 1: the box dragged or stretched by
// whole view pixels, the circle changed by as many camera pixels (to within the box's rounding).
TEST_F(MaskEdits, MouseEditsFollowTheBox) {
  zoom(1);
  struct Row {
    const char* what;
    MaskEditor* (MaskEditor::*edit)();
    int dx, dy;         // the pointer's movement in view pixels, from the press or the box corner
    bool fromCorner;    // the stretch starts at the box's bottom-right corner
    double cx, cy;      // the circle's centre afterwards, camera pixels from before (y up)
    double w, h;        // its size afterwards, camera pixels
    size_t figures;
  } const rows[] = {
      {"move by 20 right, 10 down", &MaskEditor::moveFiguresFromUser, 20, 10, false, 20, -10, 60, 60, 1},
      {"copy 30 left", &MaskEditor::copyFiguresFromUser, -30, 0, false, -30, 0, 60, 60, 2},
      {"adjust: 16 wider", &MaskEditor::adjustFiguresFromUser, 16, 0, true, 0, 0, 76, 60, 1},
      {"resize: 10 taller, in proportion", &MaskEditor::resizeFiguresFromUser, 0, 10, true, 0, 0, 70, 70, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    editor->theMasksGroup()->freeContents();
    editor->addCircleOf(0.6f, {0.1f, -0.2f});
    const realPoint s = editor->cameraRealToScreenPixelCoord({0.1f + 0.3f, -0.2f - 0.3f});
    const PT start = r.fromCorner ? pt_make(int16_t(std::lround(s.x)), int16_t(std::lround(s.y))) : at(150, 150);
    pressAt(at(150, 150));
    // A stretch about the centre is read in one step: the box re-centres after each.
    if (!r.fromCorner) moveTo(pt_make(int16_t(pt_x(start) + r.dx / 2), int16_t(pt_y(start) + r.dy / 2)));
    moveTo(pt_make(int16_t(pt_x(start) + r.dx), int16_t(pt_y(start) + r.dy)));
    release();
    (editor->*r.edit)();
    ASSERT_EQ(editor->drawList()->size(), r.figures);
    Figure* f = last();
    EXPECT_NEAR(f->theCenterX(), 0.1 + r.cx * kPix, 0.75 * kPix);
    EXPECT_NEAR(f->theCenterY(), -0.2 + r.cy * kPix, 0.75 * kPix);
    EXPECT_NEAR(f->theWidth(), r.w * kPix, 1.01 * kPix);
    EXPECT_NEAR(f->theHeight(), r.h * kPix, 1.01 * kPix);
    ASSERT_EQ(editor->selectionList()->size(), 1u);
    EXPECT_EQ(editor->selectionList()->at(0), f) << "the copy, or the edited one, is selected";
  }
  // Nothing selected: a press does nothing and reads nothing.
  editor->clearSelectionList();
  const size_t n = editor->drawList()->size();
  editor->moveFiguresFromUser();
  editor->resizeFiguresFromUser();
  EXPECT_EQ(editor->drawList()->size(), n);
}

}  // namespace

namespace {

// The editor's calls as the script built-ins make them, a thin caller standing in for those: from
// the script's own thread, each under the GUI lock claimed without time limit and released after
// it, while the main thread pumps its messages. Each edit lands as the same call made on the main
// thread would, and redraws.
TEST_F(MaskEdits, ScriptCallsRunOnTheScriptThreadUnderTheGuiLock) {
  three();
  struct Run {
    MaskEditor* editor;
    std::vector<std::function<void(MaskEditor*)>> steps;
    int claimed = 0;
    win::DWORD thread = 0;
    Box moved{}, turned{};
  } run{editor, {}};
  const float pi2 = float(M_PI / 2);
  Figure *rect = fig(1), *circle = fig(0);
  int32_t first = 0, second = 0, gone = -1;
  rt::Object* refusedFirst = editor;  // the answer replaces it: nil on success
  run.steps = {
      [&](MaskEditor* e) { EXPECT_EQ(e->findFigureClosestTo({0.45f, -0.25f}), rect); },
      [&](MaskEditor* e) { e->moveFigureTo(rect, {0.2f, 0.1f}); },
      [&](MaskEditor* e) { e->resizeFigureTo(rect, 50); },
      [&](MaskEditor* e) { e->rotateFigureBy(rect, pi2); },
      [&](MaskEditor* e) { e->adjustFigureTo(circle, 0.3f, 0.2f); },
      [&](MaskEditor* e) {
        e->moveAllFiguresTo({1, 1});
        run.moved = unionOf(boxes());
      },
      [&](MaskEditor* e) { e->resizeAllFiguresTo(200); },
      [&](MaskEditor* e) {
        e->rotateAllFiguresBy(pi2);
        run.turned = unionOf(boxes());
      },
      [&](MaskEditor* e) { e->adjustAllFiguresTo(2, 1); },
      [&](MaskEditor* e) { e->panel()->setBasicMode(1); },
      [&](MaskEditor* e) { refusedFirst = e->createCrossFidAt({0, 0}, 0, &first); },
      [&](MaskEditor* e) { EXPECT_EQ(e->createCrossFidAt({0.2f, 0}, 0, &second), nullptr); },
      [&](MaskEditor* e) { gone = e->deleteFiducialNum(0); },
      [&](MaskEditor* e) { e->panel()->updateIoBoxes(); },
  };
  counted()->views = 0;
  EXPECT_EQ(gp_runInBackground(
                [](void* a) -> win::DWORD {
                  auto* r = static_cast<Run*>(a);
                  r->thread = win::GetCurrentThreadId();
                  for (auto& step : r->steps) {
                    r->claimed += NT_ClaimLaykitLock(0);
                    step(r->editor);
                    NT_ReleaseLaykitLock();
                  }
                  return 0;
                },
                &run),
            0);
  EXPECT_NE(run.thread, win::GetCurrentThreadId());
  EXPECT_EQ(run.claimed, int(run.steps.size()));
  // The rectangle of 0.6 x 0.2 moved, halved and turned a quarter before the group's edits.
  EXPECT_NEAR(rect->theRotation(), pi2, 1e-6) << "turning the group keeps the stored turn";
  EXPECT_NEAR(run.moved.cx(), 1, 1e-6);
  EXPECT_NEAR(run.moved.cy(), 1, 1e-6);
  // Doubled, turned a quarter, then adjusted to 2 x 1 about its centre: the group's box.
  editor->panel()->setBasicMode(0);
  const Box u = unionOf(boxes());
  EXPECT_NEAR(u.w(), 2, 1e-5);
  EXPECT_NEAR(u.h(), 1, 1e-5);
  EXPECT_NEAR(u.cx(), run.turned.cx(), 1e-5);
  EXPECT_NEAR(u.cy(), run.turned.cy(), 1e-5);
  EXPECT_GE(counted()->views, 9) << "every edit redrew";
  // The fiducials: numbered 1 and 2, then all deleted.
  EXPECT_EQ(refusedFirst, nullptr);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(editor->fidsGroups()->getPrimaryFidsGroup()->getNumFids(), 0);
}

}  // namespace

namespace {

// The editor's picture on a screen whose graphics refuse a device: its view reports "Cannot
// allocate graphic layer." once and the editor is made all the same; in the background, where
// no view has a screen, it says nothing.
class MaskEditorWithoutLayer : public layertest::LayerFixture {};

TEST_F(MaskEditorWithoutLayer, ItsViewReportsTheMissingLayerOnlyOnAScreen) {
  const GpKernelHooks saved = gp_kernelHooks();
  GpKernelHooks refusing = saved;
  refusing.gopen = [](const char*, int, const char*, int, int) { return -1; };
  gp_setKernelHooks(&refusing);
  auto* client = rt::make<ToolsClient>();
  for (int background : {0, 1}) {
    SCOPED_TRACE(background ? "in the background" : "on a screen");
    gp_backgroundModeFlag = background;
    RtErrors errors;
    MaskEditor* made = MaskEditor::newFrom(MaskEditor::staticClass(), client);
    ASSERT_NE(made, nullptr);
    if (background) {
      EXPECT_TRUE(errors.messages().empty()) << errors.last();
    } else {
      ASSERT_EQ(errors.messages().size(), 1u);
      EXPECT_NE(errors.last().find("Cannot allocate graphic layer."), std::string::npos) << errors.last();
    }
    made->free();
  }
  gp_backgroundModeFlag = 0;
  gp_setKernelHooks(&saved);
  client->free();
}

}  // namespace

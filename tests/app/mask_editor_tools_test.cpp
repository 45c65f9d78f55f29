// The editor's drawing tools on a headless screen, driven by pointer scripts injected before the
// tool reads them: each row's figure (kind, size, centre or vertices) against the figure worked
// out by hand from the script, the zoom and the camera's 0.01 mm pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/mask_editor.h"
#include "model/startup/startup_services.h"
#include "runtime/class_def.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/graphics/color_map.h"
#include "plots/gplatform_hooks.h"
#include "toolkit/platform/gp_event.h"

// The editor's client: a camera of 320 x 240 pixels of 10 micrometres.
class ToolsClient : public rt::Object {
  TS_OBJECT(ToolsClient)
 public:
  cameraParams cam{1e-5f, 1e-5f, 320, 240};
  void* cameraParamsPtr() { return &cam; }
  int32_t cameraContext() const { return 0; }
};
TS_CLASS(ToolsClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("cameraContext", cameraContext));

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

}  // namespace

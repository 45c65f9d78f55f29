// The 3-D model plot from its configuration to the 3-D plot library: the configuration's values
// at creation, its archive round trip and what reading clamps; the sampling step and the normals
// grid; and the calls a drawing makes, recorded in place of the renderer: the plot's set-up, the
// model and its range, a manual z maximum flattening what rises above it, the palette bytes, the
// camera and lights, a drawing without valid data, the controller's notices by aspect, and the
// release of the plot after which the camera answers 0, the units notices stopped while the
// configuration is deactivated, the box that explains normals too dense; the frame of
// a native-window view: a press on it drags the window unless locked, the middle button opens
// the controller even on a locked window, the child window below the title bar's two lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/records.h"
#include "plots/vq/vq_library.h"
#include "results/unit_converters/height_cvtrs.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/archive/ascii_filer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/child_window_layer.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/timer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/child_window_border_layer.h"
#include "views/plots/relief/d3s_model_plot_vw.h"
#include "views/relief_plot_fixture.h"
#include "views/std_ms_win_vw.h"

namespace d3s_model_plot_test {
namespace {

// Writes down every call; the heights of a model as their largest value.
class Recorder : public VqLibrary {
 public:
  std::vector<std::string> calls;
  int32_t modelTop = 0, modelBottom = 0;
  int vqSetData(VqPlot* p, const datamat* m, int32_t min, int32_t max) override {
    modelTop = INT32_MIN;
    modelBottom = INT32_MAX;
    for (int32_t i = 0; m && i < m->window.width * m->window.height; ++i)
      if (m->matrix[i] < 0x7FFFFFF8) {
        modelTop = std::max(modelTop, m->matrix[i]);
        modelBottom = std::min(modelBottom, m->matrix[i]);
      }
    return VqLibrary::vqSetData(p, m, min, max);
  }
  bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  long index(const std::string& call, long from = 0) const {
    auto it = std::find(calls.begin() + std::min<long>(from, long(calls.size())), calls.end(), call);
    return it == calls.end() ? -1 : long(it - calls.begin());
  }
  // The first call of that name, whole.
  std::string first(const std::string& name) const {
    for (const std::string& c : calls)
      if (c.compare(0, name.size() + 1, name + " ") == 0 || c == name) return c;
    return {};
  }

 protected:
  void noted(const std::string& call) override { calls.push_back(call); }
};

class ModelPlot : public relieftest::ReliefPlot {
 protected:
  void SetUp() override {
    ReliefPlot::SetUp();
    vq_install(&rec_);
  }
  void TearDown() override {
    // The plot goes back to the recorder that made it.
    drop();
    vq_install(nullptr);
    ReliefPlot::TearDown();
  }
  D3SModelPlotVwCfg* config(int w, int h, std::vector<int32_t> v, double peak, double valley) {
    source(w, h, std::move(v), peak, valley);
    return static_cast<D3SModelPlotVwCfg*>(configFor<D3SModelPlotDC>());
  }
  // A small flat map's plot window at (40, 30), shown.
  D3SModelPlotVw* shownWindow() {
    auto* view = static_cast<D3SModelPlotVw*>(viewOf(config(4, 4, std::vector<int32_t>(16, 1), 1, 0)));
    view->extent(pt_make(200, 150));
    view->origin(pt_make(40, 30));
    view->show();
    EventQ::sync();
    return view;
  }
  // A 10 x 10 ramp 0..99 in micrometres, its cell given length and height converters (the
  // caller frees them after drop()), and the configuration of its window.
  D3SModelPlotVwCfg* rampWithUnits(UnCvtr** length, UnCvtr** height) {
    std::vector<int32_t> v(100);
    for (int i = 0; i < 100; ++i) v[size_t(i)] = i;
    source(10, 10, v, 99, 0);
    *length = rt::make<LnUnCvtr>();
    *height = rt::make<HtUnCvtr>();
    D3SModelPlotDC* c = D3SModelPlotDC::masterModelUnits(nullptr, model(), 17, *length, 17, *height);
    c->dataSource(src_);
    c->process();
    cell_ = c;
    cfg_ = static_cast<PlotVwCfg*>(Config::createInterfaceFor(c->configClass(), c, nullptr));
    return static_cast<D3SModelPlotVwCfg*>(cfg_);
  }
  Recorder rec_;
};

TEST_F(ModelPlot, ANewConfigurationHasTheDefaultsAndSurvivesTheArchive) {
  D3SModelPlotVwCfg* c = config(4, 4, std::vector<int32_t>(16, 0), 10, 0);
  EXPECT_EQ(c->colorSetIndex(), 4);
  EXPECT_EQ(c->stepSize(), 0);
  EXPECT_EQ(c->verticalMag(), 0.5);
  for (int32_t f : {c->autoSize(), c->colorFit(), c->autoLight(), c->followCamera()}) EXPECT_EQ(f, 1);
  EXPECT_EQ(c->scalesShown(), 0);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(c->lightAzimuth()[i], (45 * i + 270) % 360) << i;
    EXPECT_EQ(c->lightElevation()[i], 90);
    EXPECT_EQ(c->switchOnOff()[i], i == 0 ? 1 : 0);
  }
  EXPECT_EQ(c->xRotation(), -40);
  EXPECT_EQ(c->rollPosition(), 45);
  const struct {
    const char* field;
    double got, want;
  } created[] = {
      {"yRotation", c->yRotation(), -120}, {"zRotation", c->zRotation(), 145},
      {"xFocalPoint", c->xFocalPoint(), 70}, {"yFocalPoint", c->yFocalPoint(), 90},
      {"zFocalPoint", c->zFocalPoint(), 22.5}, {"ambient", c->ambient(), 0},
      {"diffuse", c->diffuse(), 0}, {"specular", c->specular(), 0},
      {"specularPower", c->specularPower(), 0}, {"plotType", double(c->plotType()), 2},
      {"axesMode", double(c->axesMode()), 0}, {"limitMode", double(c->limitMode()), 0},
      {"compassOn", double(c->compassOn()), 0}, {"surfaceNorm", c->surfaceNorm(), 0},
      {"z pair mode", double(c->zFsVals()->mode), 0}, {"z upper set", double(c->zFsVals()->first.set), 0},
      {"z lower set", double(c->zFsVals()->second.set), 0},
  };
  for (const auto& f : created) EXPECT_EQ(f.got, f.want) << f.field;
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(c->lightIntensity()[i], 100) << i;
    EXPECT_EQ(c->lightRed()[i], 1.0) << i;
    EXPECT_EQ(c->lightGreen()[i], 1.0) << i;
    EXPECT_EQ(c->lightBlue()[i], 1.0) << i;
  }
  EXPECT_EQ(rt::class_named("D3SModelCntrlPnlCfg"), c->controlPanelConfig()->isA());
  auto* panel = static_cast<StdVwCfg*>(c->controlPanelConfig());
  EXPECT_STREQ(panel->titleSTR(), "3D Model");
  EXPECT_EQ(panel->iconized(), 1);

  // Setters store; the step is kept whole, toward zero; arrays are copied.
  c->surfaceNorm(2.9);
  EXPECT_EQ(c->surfaceNorm(), 2);
  c->surfaceNorm(0.25);
  EXPECT_EQ(c->surfaceNorm(), 0);
  double red[7] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
  c->lightRed(red);
  red[3] = 9;
  EXPECT_EQ(c->lightRed()[3], 0.4);
  double lo = 1, hi = 2;
  EXPECT_EQ(c->setMinMax(0, c->zFsVals(), &lo, &hi), 0);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 2);

  fsValsInfo fs{};
  fs.mode = 2, fs.first = {1, 0.25}, fs.second = {0, 0};
  c->xRotation(1.5)->rollPosition(-30)->ambient(0.3)->specularPower(12)->stepSize(5)->limitMode(2)->scalesShown(1);
  c->autoLight(0)->followCamera(0)->surfaceNorm(7)->zFsVals(&fs)->colorSetIndex(3);
  rt::AsciiFiler w, r;
  const std::string text = w.archiveText(c);
  auto* back = static_cast<D3SModelPlotVwCfg*>(r.readBytes(text));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->xRotation(), 1.5);
  EXPECT_EQ(back->rollPosition(), -30);
  EXPECT_EQ(back->ambient(), 0.3);
  EXPECT_EQ(back->specularPower(), 12);
  EXPECT_EQ(back->stepSize(), 5);
  EXPECT_EQ(back->limitMode(), 2);
  EXPECT_EQ(back->scalesShown(), 1);
  EXPECT_EQ(back->autoLight(), 0);
  EXPECT_EQ(back->followCamera(), 0);
  EXPECT_EQ(back->surfaceNorm(), 7);
  EXPECT_EQ(back->lightRed()[6], 0.7);
  EXPECT_EQ(back->zFsVals()->mode, 2);
  EXPECT_EQ(back->zFsVals()->first.set, 1);
  EXPECT_EQ(back->zFsVals()->first.value, 0.25);
  EXPECT_EQ(back->colorSetIndex(), 3);
  rt::AsciiFiler again;
  EXPECT_EQ(again.archiveText(back), text) << "field order kept";
  back->free();
  c->colorSetIndex(40);
  ASSERT_LT(ColorMap::nColorSets(), 40);
  rt::AsciiFiler w2, r2;
  auto* clamped = static_cast<D3SModelPlotVwCfg*>(r2.readBytes(w2.archiveText(c)));
  ASSERT_NE(clamped, nullptr);
  EXPECT_EQ(clamped->colorSetIndex(), 0);
  clamped->free();
  // The last set of the colour map is kept.
  c->colorSetIndex(ColorMap::nColorSets() - 1);
  rt::AsciiFiler w3, r3;
  auto* last = static_cast<D3SModelPlotVwCfg*>(r3.readBytes(w3.archiveText(c)));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->colorSetIndex(), ColorMap::nColorSets() - 1);
  last->free();
}

TEST(ModelPlotNumbers, TheStepAndTheNormalsGridFollowTheMapsSize) {
  struct Step {
    int w, h, step;
  } const steps[] = {{640, 480, 4}, {320, 240, 1}, {100, 50, 1}, {2000, 2000, 12}, {1024, 1024, 13 > 12 ? 12 : 13}};
  for (const Step& s : steps) EXPECT_EQ(D3SModelPlotVw::autoStep(s.w, s.h), s.step) << s.w << " x " << s.h;
  int32_t rows = -1, columns = -1;
  EXPECT_TRUE(D3SModelPlotVw::normalsGrid(0.25, 400, 200, &rows, &columns));
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(columns, 8);
  EXPECT_FALSE(D3SModelPlotVw::normalsGrid(0.025, 30, 20, &rows, &columns)) << "under a sample apart";
  EXPECT_EQ(rows, 0);
  EXPECT_TRUE(D3SModelPlotVw::normalsGrid(0, 30, 20, &rows, &columns));
  EXPECT_EQ(rows + columns, 0);
  // Rows and columns to the nearest whole number, halves away from zero; a spacing of exactly one
  // sample is still shown.
  const struct {
    double fraction;
    int w, h, rows, columns;
  } grids[] = {{0.3, 100, 50, 3, 7}, {0.3, 50, 70, 5, 3}, {0.2, 30, 20, 5, 8}, {0.05, 20, 20, 20, 20}};
  for (const auto& g : grids) {
    EXPECT_TRUE(D3SModelPlotVw::normalsGrid(g.fraction, g.w, g.h, &rows, &columns)) << g.fraction;
    EXPECT_EQ(rows, g.rows) << g.fraction;
    EXPECT_EQ(columns, g.columns) << g.fraction;
  }
  const double fractions[] = {0, 0.25, 0.125, 0.1, 0.0625, 0.05, 0.04, 1.0 / 30, 0.025, 0};
  for (int i = 0; i <= 9; ++i) EXPECT_EQ(D3SModelPlotVw::normalsFraction(i), fractions[i]) << i;
}

TEST_F(ModelPlot, ADrawingHandsTheLibraryTheModelItsRangeAndItsPalette) {
  // A ramp 0..99 of 10 x 10 with a manual z maximum of 60 (internal units, no converter).
  std::vector<int32_t> v(100);
  for (int i = 0; i < 100; ++i) v[size_t(i)] = i;
  D3SModelPlotVwCfg* c = config(10, 10, v, 99, 0);
  fsValsInfo fs{};
  fs.first = {1, 60};
  c->zFsVals(&fs)->scalesShown(1)->colorFit(0);
  auto* view = static_cast<D3SModelPlotVw*>(viewOf(c));
  ASSERT_NE(view, nullptr);
  view->show();
  view->draw();
  ASSERT_NE(view->plot(), nullptr) << "a plot for the native window";
  const long made = rec_.index("vqCreatePlot 1");
  ASSERT_GE(made, 0);
  EXPECT_EQ(rec_.calls[size_t(made) + 1], "vqSetElevationScale 0.2");
  EXPECT_TRUE(rec_.has("vqSetOutputBounds 0 10 0 10 60 0"));
  EXPECT_TRUE(rec_.has("vqSetData 10 10 0 60"));
  EXPECT_EQ(rec_.modelTop, 60) << "points above the manual maximum are flat at it";
  EXPECT_NE(rec_.first("vqSetScalarBarLabels").find("60"), std::string::npos) << rec_.first("vqSetScalarBarLabels");
  EXPECT_TRUE(rec_.has("vqDisableGlyph"));
  EXPECT_TRUE(rec_.has("vqEnableScalarBar 1"));
  EXPECT_TRUE(rec_.has("vqSetScalarBarDim 0.06 0.9")) << rec_.first("vqSetScalarBarDim");
  // Palette bytes: blue, green, red, 0 of the first and last colours of the table, x 255 + 0.5.
  const ColorMap* m = ColorMap::current();
  const tg_color_table& t = view->colorTable();
  auto byte = [](float f) { return std::to_string(int(double(f) * 255.0 + 0.5)); };
  const int32_t e0 = t.entries[0], e1 = t.entries[t.count - 1];
  EXPECT_EQ(rec_.first("vqSetPalette"), "vqSetPalette 2000 " + byte(m->blueValueAt(e0)) + " " +
                                            byte(m->greenValueAt(e0)) + " " + byte(m->redValueAt(e0)) + " 0 " +
                                            byte(m->blueValueAt(e1)) + " " + byte(m->greenValueAt(e1)) + " " +
                                            byte(m->redValueAt(e1)) + " 0");
  // The model is shown: the configured camera first, then the fit, then the camera light.
  const long placed = rec_.index("vqSetCameraPosition -40 -120 145"), fitted = rec_.index("vqResetCamera", placed);
  EXPECT_GE(placed, 0);
  EXPECT_GT(fitted, placed);
  EXPECT_TRUE(rec_.has("vqSetRoll 45"));
  EXPECT_TRUE(rec_.has("vqEnableLightTracking 1"));
  EXPECT_EQ(rec_.calls.back(), "vqRender");
  EXPECT_EQ(view->modelAvail(), 1);
  // The seven lights instead: intensities as fractions, the switches as configured.
  c->autoLight(0);
  rec_.calls.clear();
  view->render();
  EXPECT_TRUE(rec_.has(R"(vqSetLightIntensity "[1 1 1 1 1 1 1]")"));
  EXPECT_TRUE(rec_.has(R"(vqSwitchCamLight "[1 0 0 0 0 0 0]")"));
  EXPECT_FALSE(rec_.has("vqResetCamera")) << "fitted once";
  // Released: no model, and the camera reads 0.
  view->DeletePlot();
  EXPECT_TRUE(rec_.has("vqReleasePlot"));
  EXPECT_EQ(view->modelAvail(), 0);
  EXPECT_EQ(view->ViewXPosition(), 0);
  EXPECT_EQ(view->RollPosition(), 0);
}

// A manual z minimum lifts the points below it to it, as the maximum flattens those above; a map
// whose range is a single value is plotted over a range of one.
TEST_F(ModelPlot, ManualLimitsClipBothEndsAndAFlatRangeWidensByOne) {
  // Odd heights 1..199: neither limit is a height of the map.
  std::vector<int32_t> v(100);
  for (int i = 0; i < 100; ++i) v[size_t(i)] = 2 * i + 1;
  D3SModelPlotVwCfg* c = config(10, 10, v, 199, 1);
  fsValsInfo fs{};
  fs.first = {1, 60};
  fs.second = {1, 20};
  c->zFsVals(&fs)->colorFit(0);
  auto* view = static_cast<D3SModelPlotVw*>(viewOf(c));
  ASSERT_NE(view, nullptr);
  view->show();
  view->draw();
  EXPECT_TRUE(rec_.has("vqSetData 10 10 20 60")) << rec_.first("vqSetData");
  EXPECT_EQ(rec_.modelTop, 60);
  EXPECT_EQ(rec_.modelBottom, 20);
  drop();
  rec_.calls.clear();
  D3SModelPlotVwCfg* flat = config(6, 6, std::vector<int32_t>(36, 5), 5, 5);
  auto* same = static_cast<D3SModelPlotVw*>(viewOf(flat));
  ASSERT_NE(same, nullptr);
  same->show();
  same->draw();
  EXPECT_TRUE(rec_.has("vqSetData 6 6 4 5")) << rec_.first("vqSetData");
}

TEST_F(ModelPlot, PrintingRendersOnBlackWithWhiteTextAndPutsTheScreenBack) {
  D3SModelPlotVwCfg* c = config(6, 6, std::vector<int32_t>(36, 5), 9, 0);
  auto* view = static_cast<D3SModelPlotVw*>(viewOf(c));
  view->show();
  view->draw();
  ASSERT_EQ(view->modelAvail(), 1);
  rec_.calls.clear();
  EXPECT_EQ(view->printMSWindowAtxAty(nullptr, 0, 0), 1);
  const std::vector<std::string> want = {"vqSetOffScreenRendering 1", "vqSetBackgroundColor 0 0 0",
                                         "vqSetAxisLabelColor 1 1 1", "vqSetScalarBarTextColor 1 1 1"};
  ASSERT_GE(rec_.calls.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rec_.calls[i], want[i]);
  const long rendered = rec_.index("vqRender");
  EXPECT_GT(rendered, 3);
  EXPECT_GT(rec_.index("vqGetDeviceContext", rendered), rendered);
  EXPECT_EQ(rec_.calls.back(), "vqSetOffScreenRendering 0");
  // The screen's background (black with a model) and text colour come back.
  EXPECT_EQ(rec_.calls[rec_.calls.size() - 4], "vqSetBackgroundColor 0 0 0");
  EXPECT_EQ(rec_.calls[rec_.calls.size() - 3], "vqSetAxisLabelColor 1 1 1");
  view->DeletePlot();
  EXPECT_EQ(view->printMSWindowAtxAty(nullptr, 0, 0), 0) << "nothing to print without a plot";
}

TEST_F(ModelPlot, MouseInputGoesToTheLibraryAndTheWindowsEndReleasesThePlotFirst) {
  D3SModelPlotVwCfg* c = config(6, 6, std::vector<int32_t>(36, 5), 9, 0);
  auto* view = static_cast<D3SModelPlotVw*>(viewOf(c));
  view->show();
  view->draw();
  ASSERT_NE(view->plot(), nullptr);
  const gpEvent kept = gp_currentEvent;
  for (uint32_t type = 0; type <= kEvNone; ++type) {
    gp_currentEvent.type = type;
    EXPECT_EQ(view->isClientMessage(), type >= 1 && type <= 7 ? 1 : 0) << type;
  }
  gp_currentEvent = kept;
  MsWinMessage press{nullptr, win::WM_LBUTTONDOWN, 0, 0};
  rec_.calls.clear();
  view->processWndMsg(&press);
  EXPECT_EQ(rec_.calls, std::vector<std::string>{"vqMsgProc"});
  MsWinMessage destroy{nullptr, win::WM_DESTROY, 0, 0};
  rec_.calls.clear();
  EXPECT_EQ(view->processWndMsg(&destroy), -1) << "no plot to hand it to";
  EXPECT_EQ(rec_.calls, std::vector<std::string>{"vqReleasePlot"});
  EXPECT_EQ(view->ViewXPosition(), 0);
  EXPECT_EQ(view->RollPosition(), 0);
}

// A press on the frame drags the window; locked against moving the press is not taken. The
// middle button opens the controller even with every lock set, and again only brings it forward.
TEST_F(ModelPlot, TheFrameOfANativeWindowPlotDragsItAndItsMiddleButtonOpensTheController) {
  D3SModelPlotVw* view = shownWindow();
  StringLayer* title = view->titleLayer();
  ASSERT_NE(title, nullptr);
  const PT grip = pt_make(int16_t(title->centerX()), int16_t(title->centerY()));
  const PT before = view->outsideOrigin();
  // The press waits in the queue with the moves, as the frame's drag reads them.
  auto drag = [&](PT from) {
    screen.mouseMove(pt_x(from), pt_y(from));
    screen.button(present::kButtonLeft, true);
    moveTo(pt_make(int16_t(pt_x(from) + 30), int16_t(pt_y(from) + 20)));
    screen.advance(10);
    screen.button(present::kButtonLeft, false);
  };
  drag(grip);
  EXPECT_EQ(view->leftButtonDown(), 1);
  EventQ::flush();
  EXPECT_EQ(pt_x(view->outsideOrigin()) - pt_x(before), 30);
  EXPECT_EQ(pt_y(view->outsideOrigin()) - pt_y(before), 20);

  view->setLockAll(1);
  ASSERT_EQ(view->lockFlags(), StdVw::kLockAll);
  const PT locked = view->outsideOrigin();
  const PT grip2 = pt_make(int16_t(title->centerX()), int16_t(title->centerY()));
  drag(grip2);
  EXPECT_EQ(view->leftButtonDown(), 0) << "a locked window leaves the press to what lies behind";
  EventQ::flush();
  EXPECT_EQ(view->outsideOrigin(), locked);

  // The middle press, then the click that puts the controller's outline down.
  auto middle = [&] {
    pressAt(grip2, present::kButtonMiddle);
    release(present::kButtonMiddle);
    screen.mouseMove(300, 200);
    screen.button(present::kButtonLeft, true);
    screen.advance(10);
    screen.button(present::kButtonLeft, false);
    EXPECT_EQ(view->middleButtonDown(), 1);
    EventQ::flush();
  };
  middle();
  PCntrlPnl* panel = view->controlPanel();
  ASSERT_NE(panel, nullptr) << "the locked window still opens its controller";
  EXPECT_EQ(view->paramObject(), panel);
  middle();
  EXPECT_EQ(view->controlPanel(), panel) << "the open controller comes forward, no second one";
  view->setLockAll(0);
}

// The child window starts under the title bar's shadow and highlight lines, or at the top of the
// window when the title bar is hidden.
TEST_F(ModelPlot, TheNativeWindowLiesBelowTheTitleBarsLines) {
  D3SModelPlotVw* view = shownWindow();
  ASSERT_EQ(view->looks3D(), 1);
  Layer* app = view->applicationLayer();
  ASSERT_TRUE(app->isKindOf(MSBorderLayer::staticClass()));
  EXPECT_EQ(static_cast<MSBorderLayer*>(app)->borderWidth(), 0);
  StringLayer* title = view->titleLayer();
  const int below = title->outsideTop() + title->outsideHeight();
  EXPECT_EQ(app->outsideTop(), below + 2);
  // Across the frame from its first column, the line's end point left out as lines end.
  for (int x : {view->outsideLeft() + 1, view->centerX(), view->outsideLeft() + view->outsideWidth() - 3}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(at(x, below), stdShadow3D->colorIndex());
    EXPECT_EQ(at(x, below + 1), stdHilite3D->colorIndex());
  }
  view->toggleTitleBar();
  EventQ::sync();
  EXPECT_EQ(app->outsideTop(), view->top()) << "no title bar: from the top edge";
  view->toggleTitleBar();
}

// Without the 3-D look the frame is a border of the border colour up to a width of 2, and from 3 a
// double border (the border colour's outer and inner lines about the inside colour); the child
// window then starts right under the title layer.
TEST_F(ModelPlot, WithoutTheThreeDLookTheFrameIsABorderOrADoubleBorder) {
  D3SModelPlotVw* view = shownWindow();
  view->looks3D(0);
  auto index = [](rt::Object* colour) { return int(colour->perform(rt::sel<"colorIndex">).integer()); };
  const int border = index(view->borderColor()), inside = index(view->insideColor());
  ASSERT_NE(border, inside);
  struct Case {
    int width;
    std::vector<bool> ringIsBorder;  // from the outside in
  } const cases[] = {{2, {true, true}}, {3, {true, false, true}}, {4, {true, false, false, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    view->borderWidth(int16_t(c.width));
    view->format();
    view->show();
    EventQ::sync();
    const int y = view->centerY();
    for (size_t k = 0; k < c.ringIsBorder.size(); ++k)
      EXPECT_EQ(at(view->outsideLeft() + int(k), y), c.ringIsBorder[k] ? border : inside) << "ring " << k;
    StringLayer* title = view->titleLayer();
    EXPECT_EQ(view->applicationLayer()->outsideTop(), title->outsideTop() + title->outsideHeight())
        << "no 3-D look: no lines under the title";
  }
}

// A native-window view of no particular kind answers none of the child window's questions; the
// window shows and takes a press inside without them.
TEST_F(ModelPlot, AnyNativeWindowViewShowsAndTakesAPressWithoutAPlot) {
  D3SModelPlotVwCfg* c = config(4, 4, std::vector<int32_t>(16, 1), 1, 0);
  StdVw* w = StdVw::createViewOf(StdMsWinVw::staticClass(), c, nullptr);
  ASSERT_NE(w, nullptr);
  w->attachTo(root);
  w->origin(pt_make(20, 20));
  w->show();
  EventQ::sync();
  Layer* app = w->applicationLayer();
  ASSERT_TRUE(app->isKindOf(MSWinLayer::staticClass()));
  EXPECT_FALSE(w->respondsTo(rt::sel<"displayMSWindow">));
  EXPECT_FALSE(w->respondsTo(rt::sel<"isClientMessage">));
  EXPECT_EQ(w->perform(rt::sel<"isMsWinMessage">).integer(), 0);
  EXPECT_EQ(w->perform(rt::sel<"processWndMsg:">, rt::Value::record(nullptr, 0)).integer(), -1);
  EXPECT_EQ(w->perform(rt::sel<"printMSWindow:atx:aty:">, rt::Value::record(nullptr, 0), int32_t(0), int32_t(0))
                .integer(),
            0);
  pressAt(pt_make(int16_t(app->centerX()), int16_t(app->centerY())), present::kButtonMiddle);
  release(present::kButtonMiddle);
  app->processEvent();
  EXPECT_EQ(w->middleButtonDown(), 0) << "the middle button is not the frame's";
  EventQ::flush();
  app->display();
  EventQ::sync();
  w->removeFromBackLayer();
  w->free();
}

// The cell's validity is its own to set; the test reaches it as the cell's processing does.
struct ValiditySetter : DataCell {
  using DataCell::setDataValid;
};

// Without valid data the model is cleared, axes, bar and normals go, and the native window shows
// its own background; valid again, the model comes back.
TEST_F(ModelPlot, ADrawingWithoutValidDataClearsTheModelAndShowsTheWindowsBackground) {
  D3SModelPlotVw* view = shownWindow();
  view->draw();
  ASSERT_TRUE(rec_.has("vqSetData 4 4 0 1"));
  auto invalidate = &ValiditySetter::setDataValid;
  (cell_->*invalidate)(0);
  // A colour of its own for the window, which the picture never has.
  ASSERT_TRUE(view->applicationLayer()->isKindOf(MSBorderLayer::staticClass()));
  static_cast<MSBorderLayer*>(view->applicationLayer())->insideColor(stdHilite3D);
  rec_.calls.clear();
  view->draw();
  EventQ::sync();
  for (const char* call : {"vqDisableGlyph", "vqClearData"}) EXPECT_TRUE(rec_.has(call)) << call;
  EXPECT_EQ(rec_.first("vqSetData"), "") << "no model handed over";
  EXPECT_EQ(rec_.first("vqRender"), "") << "nothing rendered";
  Layer* app = view->applicationLayer();
  EXPECT_EQ(at(app->centerX(), app->centerY()), stdHilite3D->colorIndex()) << "the window's background on the screen";
  (cell_->*invalidate)(1);
  rec_.calls.clear();
  view->draw();
  EventQ::sync();
  EXPECT_TRUE(rec_.has("vqSetData 4 4 0 1"));
  EXPECT_EQ(rec_.calls.back(), "vqRender");
}

// What each notice of the controller does to the picture: redrawn keeping the user's camera,
// left for the next Update, or redrawn from the configured camera after Reset.
TEST_F(ModelPlot, TheControllersNoticesRedrawOrWaitByTheirAspect) {
  D3SModelPlotVw* view = shownWindow();
  view->draw();
  view->createControlPanel();
  view->setParamObject();
  PCntrlPnl* panel = view->controlPanel();
  ASSERT_NE(panel, nullptr);
  const std::string placed = rec_.first("vqSetCameraPosition");
  ASSERT_NE(placed, "");
  struct Case {
    rt::Sel aspect;
    bool rendered, cameraPlaced;
  } const cases[] = {
      {rt::sel<"update">, true, false},       {rt::sel<"colorSetIndex:">, true, false},
      {rt::sel<"axesMode:">, true, false},    {rt::sel<"scalesShown:">, true, false},
      {rt::sel<"autoLight:">, true, false},   {rt::sel<"followCamera:">, true, false},
      {rt::sel<"limitMode:">, false, false},  {rt::sel<"stepSize:">, false, false},
      {rt::sel<"surfaceNorm:">, false, false}, {rt::sel<"userReset">, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aspect.name());
    rec_.calls.clear();
    view->updateBecause(panel, c.aspect);
    EventQ::sync();
    EXPECT_EQ(rec_.has("vqRender"), c.rendered);
    EXPECT_EQ(rec_.first("vqSetCameraPosition") != "", c.cameraPlaced);
  }
  view->deleteControlPanel();
}

// The axes number the map in the camera frame's coordinates, the y axis from the frame's bottom,
// with a format whose texts fit the 9 characters of a label.
TEST_F(ModelPlot, TheAxesCountYFromTheBottomOfTheCameraFrame) {
  std::vector<int32_t> v(100);
  for (int i = 0; i < 100; ++i) v[size_t(i)] = i;
  source(10, 10, v, 99, 0);
  // The map lies at (4, 3) of a 30 x 40 frame.
  src_->map.window = windowInfo{4, 3, 10, 10};
  src_->frame = 30u << 16 | 40u;
  auto* c = static_cast<D3SModelPlotVwCfg*>(configFor<D3SModelPlotDC>());
  c->axesMode(1);
  auto* view = static_cast<D3SModelPlotVw*>(viewOf(c));
  view->show();
  view->draw();
  EXPECT_TRUE(rec_.has("vqEnableAxes 1"));
  EXPECT_TRUE(rec_.has("vqEnableZAxis 0"));
  EXPECT_TRUE(rec_.has("vqSetNumberOfAxisLabels 2"));
  EXPECT_TRUE(rec_.has("vqSetAxisFontProperties 1.7 0 0 0")) << rec_.first("vqSetAxisFontProperties");
  EXPECT_EQ(rec_.first("vqSetXAxisScaleParams"), "vqSetXAxisScaleParams 1 4");
  EXPECT_EQ(rec_.first("vqSetYAxisScaleParams"), "vqSetYAxisScaleParams 1 27") << "40 - (3 + 10)";
  const std::string call = rec_.first("vqSetAxisLabelFormat");
  // Recorded with the format in quotes.
  ASSERT_GT(call.size(), 23u) << call;
  const std::string format = call.substr(22, call.size() - 23);
  for (double value : {4.0, 14.0, 27.0, 37.0}) {
    char text[64];
    std::snprintf(text, sizeof text, format.c_str(), value);
    EXPECT_LE(std::strlen(text), 9u) << text;
    EXPECT_NEAR(std::strtod(text, nullptr), value, 0.5) << text;
  }
}

// Heights asked for in waves with no wavelength to convert by stay in the internal unit: the bar
// is labelled with the internal values and that unit's abbreviation.
TEST_F(ModelPlot, AHeightUnitWithoutAFiniteFactorKeepsTheInternalOne) {
  UnCvtr *length = nullptr, *height = nullptr;
  D3SModelPlotVwCfg* cfg = rampWithUnits(&length, &height);
  ASSERT_EQ(height->convertFromTo(1.0, 17, 23), HUGE_VAL) << "micrometres to waves needs a wavelength";
  auto* zUnits = static_cast<UnitsMgr*>(cfg->zUnitsMgr());
  ASSERT_TRUE(zUnits && zUnits->currentUnits(23)) << "heights asked for in waves";
  cfg->scalesShown(1)->colorFit(0);
  auto* view = static_cast<D3SModelPlotVw*>(viewOf(cfg));
  view->show();
  view->draw();
  EXPECT_STREQ(view->zLabel(), Units::abbrevSTR(17)) << "the internal unit's abbreviation";
  const std::string bar = rec_.first("vqSetScalarBarLabels");
  EXPECT_NE(bar.find("99"), std::string::npos) << bar;
  drop();
  for (UnCvtr* u : {length, height}) u->free();
}

// The cell's own height abbreviation titles the bar, cut to the 9 characters of a label.
TEST_F(ModelPlot, TheBarsTitleIsTheCellsAbbreviationCutToNineCharacters) {
  D3SModelPlotVwCfg* c = config(4, 4, std::vector<int32_t>(16, 1), 1, 0);
  c->scalesShown(1);
  cell_->zLabelAbbrev("nanometres");
  auto* view = static_cast<D3SModelPlotVw*>(viewOf(c));
  view->show();
  view->draw();
  EXPECT_STREQ(view->zLabel(), "nanometre");
  EXPECT_TRUE(rec_.has(R"(vqSetScalarBarTitle "nanometre")")) << rec_.first("vqSetScalarBarTitle");
}

// While the configuration is deactivated (its window iconised, another application current) a
// change of the height unit is not drawn; activated again, the view follows the unit once more.
TEST_F(ModelPlot, TheConfigurationsDeactivateAndActivateStopAndResumeTheUnitsNotices) {
  UnCvtr *length = nullptr, *height = nullptr;
  D3SModelPlotVwCfg* cfg = rampWithUnits(&length, &height);
  auto* zUnits = static_cast<UnitsMgr*>(cfg->zUnitsMgr());
  // The unit chosen is the program's, kept from whatever chose one before.
  ASSERT_TRUE(zUnits && zUnits->currentUnits(17));
  cfg->scalesShown(1)->colorFit(0);
  auto* view = static_cast<D3SModelPlotVw*>(viewOf(cfg));
  view->show();
  view->draw();
  const std::string micrometres = Units::abbrevSTR(17);
  ASSERT_EQ(view->zLabel(), micrometres);
  struct Step {
    const char* aspect;  // sent by the configuration first, or none
    int32_t unit;
    bool drawn;
  } const steps[] = {{nullptr, 16, true}, {"deactivate", 17, false}, {"activate", 16, true}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.aspect ? st.aspect : "active");
    if (st.aspect) cfg->changed(rt::Sel(rt::intern(st.aspect)));
    rec_.calls.clear();
    ASSERT_TRUE(zUnits->currentUnits(st.unit));
    EventQ::sync();
    EXPECT_EQ(rec_.has("vqRender"), st.drawn);
    if (st.drawn) { EXPECT_STREQ(view->zLabel(), Units::abbrevSTR(st.unit)); }
  }
  drop();
  for (UnCvtr* u : {length, height}) u->free();
}

// Normals asked closer than one sample apart: the box says why for a second, and the model is
// drawn without them.
TEST_F(ModelPlot, NormalsTooDenseAreExplainedForASecondAndLeftOut) {
  // The last step, a fortieth of the smaller side: under one sample of a 20 x 12 map.
  D3SModelPlotVwCfg* c = config(20, 12, std::vector<int32_t>(240, 1), 1, 0);
  c->surfaceNorm(8);
  auto* view = static_cast<D3SModelPlotVw*>(viewOf(c));
  view->show();
  // Each sleep of the box's wait advances the fake clock; the box is looked for meanwhile.
  static std::string shown;
  static double firstSeen = -1, lastSeen = -1;
  shown.clear();
  firstSeen = lastSeen = -1;
  useFakeClock();
  static const TimerHooks hooks{fakeclock::clock, [](int32_t ms) {
                                  fakeclock::now += ms / 1000.0;
                                  for (uint32_t i = baseLayer->frontLayerCount(); i-- > 0;)
                                    if (Layer* l = baseLayer->frontLayerAtIndex(i);
                                        l->isKindOf(MsgBox::staticClass()) && l->visible()) {
                                      shown = static_cast<MsgBox*>(l)->messageText();
                                      if (firstSeen < 0) firstSeen = fakeclock::now;
                                      lastSeen = fakeclock::now;
                                    }
                                },
                                nullptr};
  timer_set_hooks(&hooks);
  rec_.calls.clear();
  view->draw();
  timer_set_hooks(nullptr);
  EXPECT_EQ(shown, " Cannot show Surface Normals. Data is \n too small for size specified. ");
  EXPECT_NEAR(lastSeen - firstSeen, 1.0, 0.03) << "up for a second";
  EXPECT_TRUE(rec_.has("vqDisableGlyph"));
  EXPECT_EQ(rec_.calls.back(), "vqRender") << "the model drawn all the same";
}

}  // namespace
}  // namespace d3s_model_plot_test

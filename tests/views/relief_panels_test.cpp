// The control panels of the oblique, 3-D mesh and solid plots, driven as a user drives them: clicks
// of the left and right mouse buttons on the panel's buttons, typed numbers and drags. The cycling
// buttons' wrap-round, the half second a step takes on the fake clock, the z fields, the rotation
// controls keeping each other in step, and what Update, Reset and Set do to the plot and its
// configuration (read from the plot library's recorder).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units_mgr.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/slider.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/d3_plot_echo.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "views/plot_lib_recorder.h"
#include "views/plots/relief/d3_cntrl_pnl.h"
#include "views/plots/relief/d3_plot_vw.h"
#include "views/plots/relief/ob_cntrl_pnl.h"
#include "views/plots/relief/ob_plot_vw.h"
#include "views/plots/relief/sd_cntrl_pnl.h"
#include "views/plots/relief/sd_plot_vw.h"
#include "views/relief_plot_fixture.h"

namespace relief_panels_test {
namespace {

using plotrec::Recording;

class ReliefPanel : public relieftest::ReliefPlot {
 protected:
  void SetUp() override {
    ReliefPlot::SetUp();
    // A cycling button steps after its half second of spinning on the clock, judged only where a
    // test sets the fake clock over this one.
    hurryClock();
  }
  void TearDown() override {
    drop();
    ReliefPlot::TearDown();
  }
  // The plot of a 20 x 10 ramp from 0 to 99, drawn, and its panel opened from the plot's menu
  // where the user clicked.
  template <class Cell, class Panel>
  Panel* open() {
    ramp();
    configFor<Cell>();
    return openPanel<Panel>();
  }
  void ramp() {
    std::vector<int32_t> v(200);
    for (int i = 0; i < 200; ++i) v[size_t(i)] = i / 2;
    source(20, 10, v, 99, 0);
  }
  template <class Panel>
  Panel* openPanel() {
    if (cfg_->respondsTo(rt::sel<"colorFit:">)) cfg_->perform(rt::sel<"colorFit:">, rt::Value(int32_t(0)));
    viewOf(cfg_);
    fit(view_, 300, 200);
    view_->show();
    view_->draw();
    // The panel's outline follows the pointer until the click that puts it down.
    screen.mouseMove(300, 200);
    screen.button(present::kButtonLeft, true);
    screen.advance(10);
    screen.button(present::kButtonLeft, false);
    view_->activateControlPanel();
    EventQ::flush();
    auto* p = dynamic_cast<Panel*>(view_->controlPanel());
    EXPECT_NE(p, nullptr);
    return p;
  }
  // A click of a mouse button in the middle of a panel button, handed to it as the main loop does.
  void click(Button* b, int which = present::kButtonLeft) {
    ASSERT_NE(b, nullptr);
    const PT c = pt_make(int16_t(b->outsideLeft() + b->outsideWidth() / 2), int16_t(b->outsideTop() + b->outsideHeight() / 2));
    pressAt(c, which);
    release(which);
    if (which == present::kButtonLeft)
      b->leftButtonDown();
    else
      b->rightButtonDown();
    EventQ::flush();
  }
  // The field's old text rubbed out, keys typed into it, then Enter.
  void enter(LabelValueLabel* f, const char* text) {
    for (int i = 0; i < 10; ++i) keys({0x08});
    type(text);
    keys({0x0D});
    f->edit();
    EventQ::flush();
  }
  // A number typed into a rotation field and entered.
  void enterValue(LabelValue* f, const char* text) {
    for (int i = 0; i < 10; ++i) keys({0x08});
    type(text);
    keys({0x0D});
    f->edit();
    EventQ::flush();
  }
  static std::string label1(LabelValueLabel* f) { return f->getLabel1STR(); }
  static std::string last(const char* call) {
    const auto r = Recording::of(call);
    return r.empty() ? std::string() : r.back();
  }
};

using OP = ObCntrlPnl;

TEST_F(ReliefPanel, ObliqueCyclingButtonsWrapRoundWithoutRedrawing) {
  Recording rec;
  OP* p = open<ObPlotDC, OP>();
  ASSERT_NE(p, nullptr);
  auto* cfg = static_cast<ObPlotVwCfg*>(cfg_);
  const int32_t lastSet = ColorMap::nColorSets() - 1;
  ASSERT_GT(lastSet, 1);
  EXPECT_STREQ(p->button(OP::kPlotType)->str(), "Baseline") << "reset names the configuration's values";
  struct Case {
    int button, mouse;
    int32_t start;
    int32_t (OP::*value)() const;
    int32_t expect;
    const char* text;  // nullptr: the colour set's own name
  } cases[] = {
      {OP::kPlotType, present::kButtonLeft, 4, &OP::plotType, 0, "Floating"},
      {OP::kPlotType, present::kButtonRight, 0, &OP::plotType, 4, "Mono"},
      {OP::kPlotType, present::kButtonLeft, 1, &OP::plotType, 2, "Stack F"},
      {OP::kColors, present::kButtonLeft, lastSet, &OP::colorSetIndex, 0, nullptr},
      {OP::kColors, present::kButtonRight, 0, &OP::colorSetIndex, lastSet, nullptr},
      {OP::kLimits, present::kButtonLeft, 3, &OP::limitMode, 0, "Limit Off"},
      {OP::kLimits, present::kButtonRight, 0, &OP::limitMode, 3, "Limit Hi"},
      {OP::kAxesMode, present::kButtonLeft, 3, &OP::axesMode, 0, "No Axes"},
      {OP::kAxesMode, present::kButtonRight, 2, &OP::axesMode, 1, "Major Axes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + " from " + std::to_string(c.start));
    cfg->plotType(c.button == OP::kPlotType ? c.start : 1)->colorSetIndex(c.button == OP::kColors ? c.start : 2);
    cfg->limitMode(c.button == OP::kLimits ? c.start : 0)->axesMode(c.button == OP::kAxesMode ? c.start : 1);
    p->userReset();
    const size_t draws = Recording::of("tg_do_plot_oblique").size();
    click(p->button(c.button), c.mouse);
    EXPECT_EQ((p->*c.value)(), c.expect);
    EXPECT_STREQ(p->button(c.button)->str(), c.text ? c.text : ColorMap::colorSetName(c.expect));
    EXPECT_EQ(Recording::of("tg_do_plot_oblique").size(), draws) << "a step waits for Update";
  }
  // Color Fit latches and flips the working flag.
  cfg->colorFit(1);
  p->userReset();
  EXPECT_TRUE(p->button(OP::kColorFit)->latched());
  click(p->button(OP::kColorFit));
  EXPECT_FALSE(p->button(OP::kColorFit)->latched());
  EXPECT_EQ(p->colorFit(), 0);
  EXPECT_EQ(cfg->colorFit(), 1);
}

TEST_F(ReliefPanel, ObliqueAxesStepTakesHalfASecondEvenWithoutRepeat) {
  OP* p = open<ObPlotDC, OP>();
  ASSERT_NE(p, nullptr);
  useFakeClock();
  ASSERT_EQ(PCntrlPnl::cycleButtons(), 0);
  struct Case {
    int button;
    double least, most;  // seconds of the fake clock the click takes
  } const cases[] = {{OP::kAxesMode, 0.5, 0.6}, {OP::kPlotType, 0, 0.1}, {OP::kLimits, 0, 0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const double t0 = fakeclock::now;
    click(p->button(c.button));
    EXPECT_GE(fakeclock::now - t0, c.least);
    EXPECT_LE(fakeclock::now - t0, c.most);
  }
  // With auto-repeat a held button steps every half second until it is let go.
  PCntrlPnl::cycleButtons(1);
  const int32_t before = p->plotType();
  const PT c = pt_make(int16_t(p->button(OP::kPlotType)->outsideLeft() + 20), int16_t(p->button(OP::kPlotType)->outsideTop() + 10));
  pressAt(c);
  holdFor(1.2);
  p->button(OP::kPlotType)->leftButtonDown();
  EventQ::flush();
  PCntrlPnl::cycleButtons(0);
  EXPECT_EQ(p->plotType(), (before + 3) % 5) << "steps at 0, 0.5 and 1.0 s";
}

TEST_F(ReliefPanel, ObliqueZFieldsAndUpdateResetSet) {
  Recording rec;
  OP* p = open<ObPlotDC, OP>();
  ASSERT_NE(p, nullptr);
  auto* cfg = static_cast<ObPlotVwCfg*>(cfg_);
  LabelValueLabel* up = p->upperZField();
  LabelValueLabel* lo = p->lowerZField();
  EXPECT_EQ(label1(up), " zMax: ");
  EXPECT_EQ(label1(lo), " zMin: ");
  enter(up, "60");
  enter(lo, "20");
  EXPECT_EQ(p->zFsVals()->first.set, 1);
  EXPECT_EQ(p->zFsVals()->first.value, 60);
  p->update();
  EXPECT_EQ(last("tg_do_plot_oblique").substr(0, 31), "tg_do_plot_oblique z 20..60 x 0");
  // Letters are no keys of a number field: the entry is empty.
  enter(up, "abc");
  EXPECT_STREQ(up->valueAsStr(), "") << "a text that is no number empties the field";
  EXPECT_EQ(p->zFsVals()->first.set, 0);
  p->update();
  EXPECT_EQ(last("tg_do_plot_oblique").substr(0, 32), "tg_do_plot_oblique z 20..99 x 0.") << "only the minimum, up to the peak";
  // A right click in a field steps the pair mode; the values go.
  p->zFsVals()->mode = 3;
  p->updateZFsCntrls();
  EXPECT_EQ(label1(up), " zMin: ");
  EXPECT_EQ(label1(lo), " zRng: ");
  pressAt(pt_make(int16_t(lo->outsideLeft() + 30), int16_t(lo->outsideTop() + 8)), present::kButtonRight);
  release(present::kButtonRight);
  lo->rightButtonDown();
  EventQ::flush();
  EXPECT_EQ(p->zFsVals()->mode, 0);
  EXPECT_EQ(label1(up), " zMax: ");
  EXPECT_EQ(label1(lo), " zMin: ");
  EXPECT_EQ(p->zFsVals()->second.set, 0);
  EXPECT_STREQ(lo->valueAsStr(), "");

  // Update draws with the working copy, Reset brings the configuration's back and draws, Set
  // stores without drawing.
  click(p->button(OP::kPlotType));
  click(p->button(OP::kUpdate));
  EXPECT_NE(last("tg_do_plot_oblique").find("type 2 axes 1"), std::string::npos);
  click(p->button(OP::kReset));
  EXPECT_STREQ(p->button(OP::kPlotType)->str(), "Baseline");
  EXPECT_NE(last("tg_do_plot_oblique").find("type 1 axes 1"), std::string::npos);
  click(p->button(OP::kAxesMode));
  enter(up, "70");
  const size_t draws = Recording::of("tg_do_plot_oblique").size();
  click(p->button(OP::kSet));
  EXPECT_EQ(Recording::of("tg_do_plot_oblique").size(), draws);
  EXPECT_EQ(cfg->axesMode(), 2);
  EXPECT_EQ(cfg->zFsVals()->first.set, 1);
  EXPECT_EQ(cfg->zFsVals()->first.value, 70);
  // Closed, the plot draws with what was stored.
  view_->closeControlPanel();
  view_->deleteControlPanel();
  view_->setParamObject();
  view_->draw();
  EXPECT_NE(last("tg_do_plot_oblique").find("type 1 axes 2"), std::string::npos);
}

TEST_F(ReliefPanel, ObliqueZFieldsTakeTheDisplayUnitAndKeepTheStandardOne) {
  // Micrometres inside and as the standard unit; heights shown in millimetres.
  ramp();
  UnCvtr* length = rt::make<LnUnCvtr>();
  UnCvtr* height = rt::make<LnUnCvtr>();
  ObPlotDC* c = ObPlotDC::masterModelUnits(nullptr, model(), 17, length, 17, height);
  c->dataSource(src_);
  c->process();
  cell_ = c;
  cfg_ = static_cast<PlotVwCfg*>(Config::createInterfaceFor(c->configClass(), c, nullptr));
  cfg_->extent(uint32_t(pt_make(400, 300)));
  auto* zUnits = static_cast<UnitsMgr*>(static_cast<MatPlotVwCfg*>(cfg_)->zUnitsMgr());
  ASSERT_TRUE(zUnits && zUnits->currentUnits(19));
  OP* p = openPanel<OP>();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->upperZField()->getLabel2STR(), static_cast<MatPlotVwCfg*>(cfg_)->zUnitsAbbrevSTR());
  enter(p->upperZField(), "12");
  EXPECT_EQ(p->zFsVals()->first.set, 1);
  EXPECT_NEAR(p->zFsVals()->first.value, 12000, 1e-9) << "12 mm kept as micrometres";
  EXPECT_DOUBLE_EQ(p->upperZField()->valueAsDouble(), 12) << "and shown as typed";
  drop();
  for (UnCvtr* u : {length, height}) u->free();
}

using DP = D3CntrlPnl;

TEST_F(ReliefPanel, MeshCyclingButtonsAndLatches) {
  Recording rec;
  DP* p = open<D3PlotDC, DP>();
  ASSERT_NE(p, nullptr);
  auto* cfg = static_cast<D3PlotVwCfg*>(cfg_);
  const int32_t lastSet = ColorMap::nColorSets() - 1;
  struct Case {
    int button, mouse;
    int32_t start;
    int32_t (DP::*value)() const;
    int32_t expect;
    const char* text;  // nullptr: the colour set's own name
  } cases[] = {
      {DP::kStep, present::kButtonLeft, 12, &DP::stepSize, 0, "AutoStep"},
      {DP::kStep, present::kButtonRight, 0, &DP::stepSize, 12, "Step 12"},
      {DP::kStep, present::kButtonLeft, 3, &DP::stepSize, 4, "Step 4"},
      {DP::kColors, present::kButtonRight, 0, &DP::colorSetIndex, lastSet, nullptr},
      {DP::kColors, present::kButtonLeft, lastSet, &DP::colorSetIndex, 0, nullptr},
      {DP::kLimits, present::kButtonRight, 0, &DP::limitMode, 3, "Limit Hi"},
      {DP::kLimits, present::kButtonLeft, 0, &DP::limitMode, 1, "Limit Lo"},
      {DP::kLimits, present::kButtonLeft, 1, &DP::limitMode, 2, "Limit Ctr"},
      {DP::kLimits, present::kButtonLeft, 3, &DP::limitMode, 0, "Limit Off"},
      {DP::kLimits, present::kButtonRight, 3, &DP::limitMode, 2, "Limit Ctr"},
      {DP::kMesh, present::kButtonLeft, 0, &DP::plotType, 1, "Mesh"},
      {DP::kMesh, present::kButtonLeft, 1, &DP::plotType, 0, "Mono"},
      {DP::kMesh, present::kButtonRight, 0, &DP::plotType, 1, "Mesh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + " from " + std::to_string(c.start));
    cfg->stepSize(c.button == DP::kStep ? c.start : 0)->colorSetIndex(c.button == DP::kColors ? c.start : 2);
    cfg->limitMode(c.button == DP::kLimits ? c.start : 0)->plotType(c.button == DP::kMesh ? c.start : 1);
    p->userReset();
    const size_t draws = Recording::of("tg_do_plot_3d").size();
    click(p->button(c.button), c.mouse);
    EXPECT_EQ((p->*c.value)(), c.expect);
    EXPECT_STREQ(p->button(c.button)->str(), c.text ? c.text : ColorMap::colorSetName(c.expect));
    EXPECT_EQ(Recording::of("tg_do_plot_3d").size(), draws) << "a step waits for Update";
  }
  // The unlabelled button does nothing, its latch shows the scales flag after Reset.
  cfg->scalesShown(1)->axesMode(1);
  p->userReset();
  EXPECT_TRUE(p->button(DP::kScales)->latched());
  click(p->button(DP::kScales));
  EXPECT_TRUE(p->button(DP::kScales)->latched());
  EXPECT_EQ(p->scalesShown(), 1);
  click(p->button(DP::kAxes));
  EXPECT_EQ(p->axesMode(), 0);
  click(p->button(DP::kUpdate));
  EXPECT_NE(last("tg_do_plot_3d").find("axes 0"), std::string::npos) << last("tg_do_plot_3d");
  // Set writes each flag into its own setting.
  click(p->button(DP::kSet));
  EXPECT_EQ(cfg->scalesShown(), 1);
  EXPECT_EQ(cfg->axesMode(), 0);
  // Axes latch only for the axes mode 1.
  cfg->axesMode(2);
  p->userReset();
  EXPECT_FALSE(p->button(DP::kAxes)->latched());
  cfg->axesMode(1);
  p->userReset();
  EXPECT_TRUE(p->button(DP::kAxes)->latched());
}

// The panel's layout, from the application layer's corner: the echo's 120 x 120 box in a border of
// 3 at (5, 20); the sliders, 80 x 15 and of weight 2.5, at x 140 and y 5, 60 and 115, each with its
// 80 x 25 field right under it; the buttons, 122 x 25, the first column at x 5 from 10 below the
// z field, the second right next to it.
TEST_F(ReliefPanel, MeshPanelLayout) {
  DP* p = open<D3PlotDC, DP>();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->config(), nullptr);
  EXPECT_STREQ(p->config()->titleSTR(), "3D Plot");
  const Layer* app = p->applicationLayer();
  ASSERT_NE(app, nullptr);
  auto at = [&](const LayerMedium* l) { return std::pair{l->outsideLeft() - app->left(), l->outsideTop() - app->top()}; };
  auto size = [](const LayerMedium* l) { return std::pair{int(l->outsideWidth()), int(l->outsideHeight())}; };
  ASSERT_NE(p->echo(), nullptr);
  EXPECT_EQ(at(p->echo()), std::pair(5, 20));
  EXPECT_EQ(size(p->echo()), std::pair(120 + 2 * 3, 120 + 2 * 3));
  const int y[3] = {5, 60, 115};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(at(p->slider(i)), std::pair(140, y[i]));
    EXPECT_EQ(size(p->slider(i)), std::pair(80, 15));
    EXPECT_FLOAT_EQ(p->slider(i)->weight(), 2.5f);
    EXPECT_EQ(at(p->field(i)), std::pair(140, y[i] + 15));
    EXPECT_EQ(size(p->field(i)), std::pair(80, 25));
  }
  const int top = 115 + 15 + 25 + 10;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(size(p->button(i)), std::pair(122, 25));
    EXPECT_EQ(at(p->button(i)), std::pair(5 + (i / 5) * 122, top + (i % 5) * 25));
  }
}

TEST_F(ReliefPanel, MeshRotationControlsFollowEachOtherWithoutEchoing) {
  Recording rec;
  DP* p = open<D3PlotDC, DP>();
  ASSERT_NE(p, nullptr);
  auto* cfg = static_cast<D3PlotVwCfg*>(cfg_);
  ASSERT_NE(p->echo(), nullptr);
  auto number = [&](int axis) { return static_cast<NumEdit*>(p->field(axis)->value())->number(); };
  // Reset went through the sliders: the configuration's 30, 0, 45 everywhere.
  EXPECT_NEAR(p->slider(0)->currentValue(), 30.0 / 360, 1e-6);
  EXPECT_NEAR(number(2), 45, 1e-4);
  EXPECT_NEAR(p->echo()->zRotation(), 45, 1e-4);
  // 90 typed in X: the slider goes to a quarter, the echo turns, the plot waits for Update.
  const size_t draws = Recording::of("tg_do_plot_3d").size();
  enterValue(p->field(0), "90");
  EXPECT_FLOAT_EQ(p->slider(0)->currentValue(), 0.25f);
  EXPECT_EQ(p->xRotation(), 90);
  EXPECT_NEAR(p->echo()->xRotation(), 90, 1e-4);
  EXPECT_EQ(Recording::of("tg_do_plot_3d").size(), draws);
  click(p->button(DP::kUpdate));
  EXPECT_EQ(last("tg_do_plot_3d").substr(0, 24), "tg_do_plot_3d rot 90 0 4");
  // A slider moved: its field and the echo follow; the field's notice does not come back.
  p->slider(1)->updateValue(0.5f);
  EXPECT_EQ(p->yRotation(), 180);
  EXPECT_NEAR(number(1), 180, 1e-4);
  EXPECT_NEAR(p->echo()->yRotation(), 180, 1e-4);
  // The echo dragged 10 pixels right and 5 up: z by 8 and x by -4 degrees, y left alone.
  // The drag puts the pointer in the middle of the desktop and reads its moves from there.
  const D3PlotEcho* e = p->echo();
  pressAt(pt_make(int16_t(e->left() + 60), int16_t(e->top() + 60)));
  static present::HeadlessPresenter* s;
  s = &screen;
  modalInputSource = [] {
    const PT centre = desktopCenter();
    s->mouseMove(pt_x(centre) + 10, pt_y(centre) - 5);
    s->button(present::kButtonLeft, false);
    modalInputSource = nullptr;
  };
  p->echo()->leftButtonDown();
  modalInputSource = nullptr;
  EventQ::flush();
  EXPECT_NEAR(p->zRotation(), 53, 1e-3);
  EXPECT_NEAR(p->xRotation(), 86, 1e-3);
  EXPECT_EQ(p->yRotation(), 180);
  EXPECT_NEAR(number(0), 86, 1e-3);
  EXPECT_NEAR(p->slider(2)->currentValue(), 53.0 / 360, 1e-6);
  EXPECT_NEAR(number(1), 180, 1e-4);
  // Set stores the rotations and keeps the magnification no control edits.
  cfg->verticalMag(0.7);
  click(p->button(DP::kSet));
  EXPECT_NEAR(cfg->xRotation(), 86, 1e-3);
  EXPECT_EQ(cfg->yRotation(), 180);
  EXPECT_NEAR(cfg->zRotation(), 53, 1e-3);
  EXPECT_EQ(cfg->verticalMag(), 0.5) << "the panel's copy of the magnification from its reset";
}

using SP = SdCntrlPnl;

TEST_F(ReliefPanel, SolidPanelStepsItsValuesAndDrawsOnUpdateAndReset) {
  Recording rec;
  SP* p = open<SdPlotDC, SP>();
  ASSERT_NE(p, nullptr);
  auto* cfg = static_cast<SdPlotVwCfg*>(cfg_);
  const int32_t lastSet = ColorMap::nColorSets() - 1;
  cfg->colorSetIndex(lastSet)->plotType(0)->zoomOn(1);
  p->userReset();
  EXPECT_TRUE(p->button(SP::kZoom)->latched());
  EXPECT_STREQ(p->button(SP::kView)->str(), "Top");
  struct Case {
    int button;
    int32_t (SP::*value)() const;
    int32_t expect;
    const char* text;
  } const cases[] = {{SP::kColors, &SP::colorSetIndex, 0, ColorMap::colorSetName(0)},
                     {SP::kColors, &SP::colorSetIndex, 1, ColorMap::colorSetName(1)},
                     {SP::kView, &SP::plotType, 1, "Oblique"},
                     {SP::kView, &SP::plotType, 0, "Top"},
                     {SP::kView, &SP::plotType, 1, "Oblique"}};
  const size_t draws = plotrec::log().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    click(p->button(c.button));
    EXPECT_EQ((p->*c.value)(), c.expect);
    EXPECT_STREQ(p->button(c.button)->str(), c.text);
  }
  click(p->button(SP::kZoom));
  EXPECT_EQ(p->zoomOn(), 0);
  EXPECT_EQ(plotrec::log().size(), draws) << "the steps wait for Update";
  // Update draws the oblique view of the working copy; Reset the configuration's top view.
  click(p->button(SP::kUpdate));
  EXPECT_EQ(Recording::of("tg_plot_solid_oblique").size(), 1u);
  click(p->button(SP::kReset));
  EXPECT_STREQ(p->button(SP::kView)->str(), "Top");
  EXPECT_EQ(p->colorSetIndex(), lastSet);
  EXPECT_NE(last("tg_plot_solid").find("zoom"), std::string::npos);
  // Set stores without drawing.
  click(p->button(SP::kView));
  click(p->button(SP::kColors));
  const size_t before = plotrec::log().size();
  click(p->button(SP::kSet));
  EXPECT_EQ(plotrec::log().size(), before);
  EXPECT_EQ(cfg->plotType(), 1);
  EXPECT_EQ(cfg->colorSetIndex(), 0);
  EXPECT_EQ(cfg->zoomOn(), 1);
}

}  // namespace
}  // namespace relief_panels_test

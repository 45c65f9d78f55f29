// The polar plot from its configuration to the picture in the drawing layer's memory image: the
// grid's geometry and labels by the formulas of the layout, rings and curves where the polar
// formulas put them (a point at pi/2 below the centre), the automatic radial range, the mean
// circle, a zero radial range drawn as an empty grid, and the panel's ring count, range entries
// and mean switch with Update, Set and Reset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/record_alloc.h"
#include "plots/gplatform_hooks.h"
#include "plot_cells/plot_data_cells.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "test_data.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "views/plot_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "views/plots/polar_plot_vw.h"
#include "views/curve_source.h"
#include "views/golden_picture.h"

namespace polar_plot_test {
namespace {

using namespace layertest;
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kMicrons = 17;

class PolarPlot : public plottest::Drawing<LayerFixture> {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    colours();
  }
  void TearDown() override {
    drop();
    source_->free();
    model_->free();
    if (length_) length_->free();
    Drawing::TearDown();
  }
  void drop() {
    if (view_) {
      view_->deleteControlPanel();
      view_->removeFromBackLayer();
      view_->free();
    }
    if (cfg_) cfg_->free();
    if (cell_) cell_->free();
    view_ = nullptr, cfg_ = nullptr, cell_ = nullptr;
    for (flt_pnt2_ary& c : source_->curves_) dm_free_flt_pnt2_ary(&c);
    source_->curves_.clear();
  }
  // A curve of n points round the circle at the given heights (one value: all the same).
  static flt_pnt2_ary ring(const std::vector<double>& y, int n) {
    flt_pnt2_ary c{};
    EXPECT_EQ(dm_resize_flt_pnt2_ary(&c, n, 0), 0);
    for (int i = 0; i < n; ++i) c.items[i] = {float(2 * kPi * i / (n - 1)), float(y[size_t(i) % y.size()])};
    c.count = n;
    return c;
  }
  // A polar plot of the curves whose drawing layer is W x H.
  PolarPlotVw* plot(std::vector<flt_pnt2_ary> curves, int W = 360, int H = 280) {
    drop();
    source_->curves_ = std::move(curves);
    // Heights in micrometres, the standard unit of the range records, shown in micrometres.
    cell_ = D2PlotDC::masterModelUnits(D2PlotDC::staticClass(), model_, 0, nullptr, kMicrons, length_);
    cell_->dataSource(source_);
    cell_->dataSelector(rt::sel<"curves">);
    cell_->process();
    cfg_ = static_cast<PolarPlotVwCfg*>(Config::createInterfaceFor(PolarPlotVwCfg::staticClass(), cell_, nullptr));
    cfg_->origin(uint32_t(pt_make(0, 0)));
    auto* m = static_cast<UnitsMgr*>(cfg_->yUnitsMgr());
    EXPECT_TRUE(m && m->currentUnits(kMicrons));
    view_ = static_cast<PolarPlotVw*>(PlotVw::createViewOf(PolarPlotVw::staticClass(), cfg_, nullptr));
    view_->attachTo(root);
    const PT inner = view_->plotLayer()->extent(), outer = view_->extent();
    view_->extent(pt_make(pt_x(outer) - pt_x(inner) + W, pt_y(outer) - pt_y(inner) + H));
    view_->show();
    view_->draw();
    return view_;
  }
  PolarCntrlPnl* panel() {
    view_->createControlPanel();
    auto* p = static_cast<PolarCntrlPnl*>(view_->controlPanel());
    p->attachTo(root);
    p->outsideOrigin(pt_make(0, 0));
    p->show();
    view_->setParamObject();
    return p;
  }
  // The colour at a device point (x right, y up from the image's bottom row).
  uint32_t at(int x, int y) const {
    const GraphicBuffer* b = view_->plotLayer()->imagePtr();
    const int bpp = b->depth == 24 ? 3 : 1, stride = (b->width * bpp + 3) & ~3;
    const uint8_t* p = b->data + size_t(y) * size_t(stride) + size_t(x) * size_t(bpp);
    return bpp == 1 ? p[0] : uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  uint32_t colour(int16_t (ColorMap::*which)() const) const {
    const GraphicBuffer* b = view_->plotLayer()->imagePtr();
    const int32_t index = colours_->colorIndexAt((colours_->*which)());
    if (b->depth != 24) return uint32_t(index);
    uint8_t r = 0, g = 0, bl = 0;
    gp_getRGB(index, &r, &g, &bl);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | bl;
  }
  // Pixels of the colour within a pixel of the place.
  int near(double x, double y, uint32_t want) const {
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (at(int(x) + dx, int(y) + dy) == want) ++n;
    return n;
  }
  rt::Object* model_ = rt::make<rt::OrdCltn>();
  UnCvtr* length_ = rt::make<LnUnCvtr>();
  CurveSource* source_ = rt::make<CurveSource>();
  D2PlotDC* cell_ = nullptr;
  PolarPlotVwCfg* cfg_ = nullptr;
  PolarPlotVw* view_ = nullptr;
};

TEST(PolarGrid, GeometryAndLabelsFollowTheLayout) {
  struct Row {
    int w, h, divisions;
    int cx, cy, count, spacing, outer;
  } rows[] = {{500, 300, 2147483640, 250, 140, 16, 7, 112}, {500, 300, 1, 250, 140, 16, 7, 112},
              {500, 300, 8, 250, 140, 8, 15, 120},          {300, 500, 4, 150, 240, 4, 32, 128},
              {500, 300, 3, 250, 140, 3, 40, 120},          {500, 300, 2, 250, 140, 2, 60, 120},
              {500, 300, 0, 250, 140, 16, 7, 112},          {500, 300, 2147483639, 250, 140, 2147483639, 0, 0}};
  for (const Row& r : rows) {
    const PolarPlotVw::Grid g = PolarPlotVw::gridFor(r.w, r.h, r.divisions);
    EXPECT_EQ(g.cx, r.cx);
    EXPECT_EQ(g.cy, r.cy);
    EXPECT_EQ(g.divisions, r.count) << r.divisions;
    EXPECT_EQ(g.spacing, r.spacing) << r.divisions;
    EXPECT_EQ(g.outer, r.outer) << r.divisions;
  }
  double lo = 0, hi = 0;
  PolarPlotVw::autoRange(-2, 6, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, -4);
  EXPECT_DOUBLE_EQ(hi, 8);
}

TEST_F(PolarPlot, NewConfigurationStartsAutomatic) {
  plot({ring({1}, 5)});
  EXPECT_EQ(cfg_->meanVisible(), 0);
  EXPECT_EQ(cfg_->unit(), 0);
  EXPECT_EQ(cfg_->divisionFsVal()->set, 0);
  EXPECT_EQ(cfg_->divisionFsVal()->value, HUGE_VAL);
  EXPECT_EQ(cfg_->yFsVals()->mode, 0);
  EXPECT_EQ(cfg_->yFsVals()->first.set + cfg_->yFsVals()->second.set, 0);
  EXPECT_EQ(cfg_->yFsVals()->first.value, HUGE_VAL);
  EXPECT_EQ(cfg_->yFsVals()->second.value, HUGE_VAL);
  ASSERT_NE(cfg_->controlPanelConfig(), nullptr);
  EXPECT_TRUE(cfg_->controlPanelConfig()->isKindOf(PolarCntrlPnlCfg::staticClass()));
}

TEST_F(PolarPlot, GridCurvesAndMeanWhereTheFormulasPutThem) {
  // 500 x 300: the labels of the layout at their VDC places.
  PolarPlotVw* v = plot({ring({2}, 9)}, 500, 300);
  ASSERT_EQ(v->ringCount(), 16);
  const auto& labels = v->labels();
  ASSERT_EQ(labels.size(), 24u);
  struct Want {
    const char* text;
    double x, y;
  } wants[] = {{"0", 372.0 / 500, 0.5}, {"180", 118.0 / 500, 0.5}, {"90", 0.5, 262.0 / 280}, {"270", 0.5, 18.0 / 280}};
  for (const Want& w : wants) {
    bool found = false;
    for (const auto& l : labels)
      if (std::string(l.text) == w.text) {
        found = true;
        EXPECT_NEAR(l.x, w.x, 1e-6) << w.text;
        EXPECT_NEAR(l.y, w.y, 1e-6) << w.text;
      }
    EXPECT_TRUE(found) << w.text;
  }
  EXPECT_NEAR(labels[0].x, 0.744, 1e-3);
  EXPECT_NEAR(labels[1].x, 0.236, 1e-3);
  EXPECT_NEAR(labels[2].y, 0.9357, 1e-4);
  EXPECT_NEAR(labels[3].y, 0.0643, 1e-4);

  // Data from -2 to 6: the range -4 .. 8 over the 16 rings; a curve that takes the heights 6 at
  // angle 0 and pi/2: it lies on the outer ring, at angle pi/2 straight below the centre.
  std::vector<flt_pnt2_ary> curves;
  flt_pnt2_ary c{};
  ASSERT_EQ(dm_resize_flt_pnt2_ary(&c, 5, 0), 0);
  c.items[0] = {0, 6}, c.items[1] = {float(kPi / 2), 6}, c.items[2] = {float(kPi), -2}, c.items[3] = {float(1.5 * kPi), 2},
  c.items[4] = {float(2 * kPi), 6};
  c.count = 5;
  curves.push_back(c);
  v = plot(std::move(curves), 360, 280);
  EXPECT_DOUBLE_EQ(v->radialMin(), -4);
  EXPECT_DOUBLE_EQ(v->radialMax(), 8);
  const int cx = pt_x(v->plotCentre()), cy = pt_y(v->plotCentre());
  const int outer = v->outerRadius();
  EXPECT_EQ(cx, 180);
  EXPECT_EQ(cy, 130);
  EXPECT_NEAR(v->radialScale(), outer / 12.0, 1e-12);
  const double r6 = (6 + 4) * outer / 12.0;
  const uint32_t green = colour(&ColorMap::greenIndex), grey = colour(&ColorMap::darkGreyIndex);
  EXPECT_GT(near(cx + r6, cy, green), 0) << "angle 0 to the right";
  EXPECT_GT(near(cx, cy - r6, green), 0) << "pi/2 below the centre";
  EXPECT_EQ(near(cx, cy + r6, green), 0) << "nothing above";
  // The outer ring is a closed polygon: its pixels at every 45 degrees.
  for (int d = 0; d < 360; d += 45) {
    const double a = d * kPi / 180;
    EXPECT_GT(near(cx + outer * std::cos(a), cy + outer * std::sin(a), grey) + near(cx + outer * std::cos(a), cy + outer * std::sin(a), green), 0) << d;
  }
  // The mean circle (value 0) has a third of the outer radius, white and dashed.
  cfg_->meanVisible(1);
  view_->free();
  view_ = static_cast<PolarPlotVw*>(PlotVw::createViewOf(PolarPlotVw::staticClass(), cfg_, nullptr));
  view_->attachTo(root);
  const PT inner = view_->plotLayer()->extent(), out = view_->extent();
  view_->extent(pt_make(pt_x(out) - pt_x(inner) + 360, pt_y(out) - pt_y(inner) + 280));
  view_->show();
  view_->draw();
  ASSERT_EQ(view_->meanVisible(), 1);
  const double rm = outer / 3.0;
  const uint32_t white = colour(&ColorMap::whiteIndex);
  int onMean = 0;
  for (int d = 0; d < 360; d += 10) {
    const double a = d * kPi / 180;
    onMean += near(cx + rm * std::cos(a), cy - rm * std::sin(a), white) > 0;
  }
  EXPECT_GT(onMean, 12) << "a dashed circle at a third of the outer radius";
}

TEST_F(PolarPlot, ZeroRangeAndFewRingsDrawNoCurves) {
  // All heights equal and no range set: no scale, the grid alone, nothing undefined.
  PolarPlotVw* v = plot({ring({3}, 9)});
  EXPECT_EQ(v->ringCount(), 16);
  EXPECT_EQ(v->radialScale(), 0);
  EXPECT_EQ(v->curvesDrawn(), 0);
  // Equal set values the same.
  cfg_->yFsVals(fsValsInfo{0, {0, 5}, {0, 5}});
  v->draw();
  EXPECT_EQ(v->radialScale(), 0);
  // With three rings the grid is drawn without curves.
  cfg_->divisionFsVal(fsEntry{1, 3});
  v = plot({ring({1, 2}, 9)});
  cfg_->divisionFsVal(fsEntry{1, 3});
  view_->free();
  view_ = static_cast<PolarPlotVw*>(PlotVw::createViewOf(PolarPlotVw::staticClass(), cfg_, nullptr));
  view_->attachTo(root);
  view_->show();
  view_->draw();
  EXPECT_EQ(view_->ringCount(), 3);
  EXPECT_EQ(view_->curvesDrawn(), 0);
}

TEST_F(PolarPlot, PanelRingsRangeAndMeanWithUpdateSetReset) {
  plot({ring({-2, 6}, 9), ring({1}, 9)});
  PolarCntrlPnl* p = panel();
  EXPECT_STREQ(p->yFirstField()->getLabel1STR(), " yMax: ");
  EXPECT_STREQ(p->ySecondField()->getLabel1STR(), " yMin: ");
  EXPECT_EQ(p->button(3)->latched(), 0);
  EXPECT_STREQ(p->button(3)->str(), "Show Mean");
  view_->draw();
  // After a drawing the entries hold the range drawn and the ring count in use.
  EXPECT_EQ(p->yFsVals()->first.set, 1);
  EXPECT_NEAR(p->yFsVals()->first.value, 8, 1e-9);
  EXPECT_NEAR(p->yFsVals()->second.value, -4, 1e-9);
  EXPECT_DOUBLE_EQ(p->divisionFsVal()->value, 16);
  EXPECT_EQ(std::stod(p->scaleField()->valueAsStr()), 0.75) << "12 over 16 rings";
  // Eight rings typed and Update: drawn with 8; Reset keeps 8 while the configuration has none.
  static_cast<StringLayer*>(p->divisionField()->value())->assignSTR("8");
  p->update();
  EXPECT_EQ(view_->ringCount(), 8);
  // Curves are drawn from four rings up (the fewest the panel's entry takes); a count of 1 or
  // none keeps the last one.
  const struct {
    double value;
    int32_t rings;
    bool curves;
  } counts[] = {{4, 4, true}, {1, 4, true}, {5, 5, true}, {HUGE_VAL, 5, true}};
  for (const auto& k : counts) {
    p->divisionFsVal()->value = k.value;
    view_->draw();
    EXPECT_EQ(view_->ringCount(), k.rings) << k.value;
    EXPECT_EQ(view_->curvesDrawn() > 0, k.curves) << k.value;
  }
  static_cast<StringLayer*>(p->divisionField()->value())->assignSTR("8");
  p->update();
  p->userReset();
  EXPECT_EQ(view_->ringCount(), 8);
  EXPECT_EQ(cfg_->divisionFsVal()->value, HUGE_VAL);
  // An emptied bound is automatic for the next drawing.
  static_cast<StringLayer*>(p->yFirstField()->value())->assignSTR("10");
  p->update();
  EXPECT_NEAR(view_->radialMax(), 10, 1e-9);
  static_cast<StringLayer*>(p->yFirstField()->value())->assignSTR("");
  p->update();
  EXPECT_NEAR(view_->radialMax(), 8, 1e-9);
  // Show Mean and Set: the configuration keeps it; the blank buttons do nothing.
  p->userPushed(p->button(3));
  EXPECT_EQ(view_->meanVisible(), 1);
  p->userPushed(p->button(4));
  EXPECT_EQ(cfg_->meanVisible(), 0) << "until Set";
  p->saveChanges();
  EXPECT_EQ(cfg_->meanVisible(), 1);
  EXPECT_EQ(cfg_->divisionFsVal()->value, 8);
  // Reset takes the configuration's switch, and the button shows it.
  for (int on : {0, 1, 0}) {
    cfg_->meanVisible(on);
    p->userReset();
    EXPECT_EQ(p->showMean(), on);
    EXPECT_EQ(p->button(3)->latched(), on);
  }
}


// The panel as it is laid out: six buttons of 122 x 25 in two columns of three from (5, 107) of
// the content area, the four fields of 249 x 22 stacked from the content area's top (also after
// they took their labels and units), the window closing 5 pixels round button 5; and the limits
// and formats of its entries.
TEST_F(PolarPlot, PanelLayoutEntryLimitsAndFormats) {
  plot({ring({-2, 6}, 9)});
  PolarCntrlPnl* p = panel();
  Layer* app = p->applicationLayer();
  ASSERT_NE(app, nullptr);
  const int L = app->left(), T = app->top();
  struct {
    const char* text;
    int left, top;
    int latch;
  } buttons[] = {{"Update", 5, 107, 0},     {"Reset", 5, 132, 0}, {"Set", 5, 157, 0},
                 {"Show Mean", 127, 107, 1}, {"", 127, 132, 0},    {"", 127, 157, 0}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    Button* b = p->button(i);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->str(), buttons[i].text);
    EXPECT_EQ(b->outsideExtent(), pt_make(122, 25));
    EXPECT_EQ(b->borderWidth(), 2);
    EXPECT_EQ(b->outsideLeft() - L, buttons[i].left);
    EXPECT_EQ(b->outsideTop() - T, buttons[i].top);
    EXPECT_EQ(b->latchButton(), buttons[i].latch);
  }
  BorderLayer* fields[] = {p->yFirstField(), p->ySecondField(), p->divisionField(), p->scaleField()};
  int top = T;
  for (BorderLayer* f : fields) {
    SCOPED_TRACE(top);
    EXPECT_EQ(f->outsideExtent(), pt_make(249, 22));
    EXPECT_EQ(f->borderWidth(), 2);
    // Centred on the content area while the panel is 262 wide, before it closes round the buttons.
    EXPECT_NEAR(f->outsideLeft() - L, (262 - 249) / 2.0, 0.5);
    EXPECT_EQ(f->outsideTop(), top);
    top = f->adjacentBottom();
  }
  EXPECT_STREQ(p->divisionField()->str(), "  Div: ");
  EXPECT_STREQ(p->scaleField()->getLabel1STR(), "Scale: ");
  EXPECT_EQ(p->borderWidth(), 3);
  Button* last = p->button(5);
  EXPECT_EQ(p->width(), last->outsideRight() + 5 - L);
  EXPECT_EQ(p->height(), last->outsideBottom() + p->titleLayer()->outsideHeight() + 5 - T);

  // The ring count: at least 4, the bound itself allowed, an empty entry allowed too.
  auto* div = static_cast<NumEdit*>(p->divisionField()->value());
  const struct {
    const char* text;
    int valid;
  } counts[] = {{"3", 0}, {"3.9", 0}, {"4", 1}, {"5", 1}, {"", 1}};
  for (const auto& c : counts) EXPECT_EQ(div->isValidSTR(c.text), c.valid) << '"' << c.text << '"';
  p->division(8);
  EXPECT_STREQ(p->divisionField()->valueAsStr(), " 8");
  EXPECT_DOUBLE_EQ(p->divisionFsVal()->value, 8);

  // The value of a ring in three significant digits; the range in the view's decimals, none below 0.
  const struct {
    double v;
    const char* shown;
  } scales[] = {{1.23456, "1.23"}, {0.0012345, "0.00123"}, {-98.765, "-98.8"}};
  for (const auto& s : scales) {
    p->scale(s.v);
    EXPECT_STREQ(p->scaleField()->valueAsStr(), s.shown);
  }
  const struct {
    int32_t decimals;
    const char* shown;
  } places[] = {{-1, "3"}, {0, "3"}, {1, "2.6"}, {3, "2.625"}};
  for (const auto& d : places) {
    p->yDecPlaces(d.decimals);
    *p->yFsVals() = {0, {1, 2.625}, {0, HUGE_VAL}};
    p->updateYFsCntrls();
    EXPECT_STREQ(p->yFirstField()->valueAsStr(), d.shown) << d.decimals << " decimals";
    EXPECT_STREQ(p->ySecondField()->valueAsStr(), "");
  }
  // A range record of another mode, as a stored configuration may hold, labels its two entries
  // as the profile panels do.
  const struct {
    int8_t mode;
    const char *first, *second;
  } modes[] = {{1, " yCtr: ", " yRng: "}, {2, " yMax: ", " yRng: "}, {3, " yMin: ", " yRng: "}, {0, " yMax: ", " yMin: "}};
  for (const auto& m : modes) {
    *p->yFsVals() = {m.mode, {0, HUGE_VAL}, {0, HUGE_VAL}};
    p->updateYFsCntrls();
    EXPECT_STREQ(p->yFirstField()->getLabel1STR(), m.first) << m.mode;
    EXPECT_STREQ(p->ySecondField()->getLabel1STR(), m.second) << m.mode;
  }
  p->yUnitSTR("um");
  for (LabelValueLabel* f : {p->yFirstField(), p->ySecondField(), p->scaleField()}) EXPECT_STREQ(f->getLabel2STR(), "um");
  // The panel's window starts closed, titled for a polar plot.
  auto* pc = static_cast<StdVwCfg*>(Config::createInterfaceFor(PolarCntrlPnlCfg::staticClass(), nullptr, nullptr));
  ASSERT_NE(pc, nullptr);
  EXPECT_STREQ(pc->titleSTR(), "Polar Plot");
  EXPECT_EQ(pc->iconized(), 1);
  EXPECT_EQ(pc->normalViewClass(), PolarCntrlPnl::staticClass());
  pc->free();
}
// The panel hears of the plot's y converter only while its window is active; a converter that goes
// while the window is inactive is forgotten all the same, so that the window active again follows
// none and its entries convert nothing.
TEST_F(PolarPlot, PanelForgetsAConverterThatGoesWhileItsWindowIsInactive) {
  plot({ring({-2, 6}, 9)});
  PolarCntrlPnl* p = panel();
  view_->draw();
  ASSERT_TRUE(length_->dependents() && length_->dependents()->contains(p));
  p->config()->changed(rt::sel<"deactivate">);
  ASSERT_FALSE(length_->dependents() && length_->dependents()->contains(p));
  length_->free();
  length_ = nullptr;
  p->config()->changed(rt::sel<"activate">);
  double v = 2.5;
  EXPECT_EQ(p->yCnvrt(&v, 1), 1);
  EXPECT_EQ(v, 2.5);
}

// The golden picture of tools/polar_golden.py, drawn by PIL from the polar formulas: every grid,
// curve and mean-circle pixel of the plot lies on (within a pixel of) the same feature there, and
// the solid features (the curve, the outer ring) are drawn along their whole length.
TEST_F(PolarPlot, MatchesTheGoldenPicture) {
  constexpr int W = 200, H = 180;
  ClassPicture golden;
  ASSERT_TRUE(read_class_picture(std::string(ts_test_data_dir()) + "/plots/polar_golden.pgm", &golden));
  ASSERT_EQ(golden.width, W);
  ASSERT_EQ(golden.height, H);
  enum { kBackground, kGrid, kCurve, kMean };

  flt_pnt2_ary c{};
  ASSERT_EQ(dm_resize_flt_pnt2_ary(&c, 73, 0), 0);
  for (int i = 0; i < 73; ++i) {
    const double t = 5 * i * kPi / 180;
    c.items[i] = {float(t), float(2 + 2 * std::cos(3 * t))};
  }
  c.count = 73;
  plot({c}, W, H);
  cfg_->divisionFsVal(fsEntry{1, 5})->meanVisible(1);
  view_->free();
  view_ = static_cast<PolarPlotVw*>(PlotVw::createViewOf(PolarPlotVw::staticClass(), cfg_, nullptr));
  view_->attachTo(root);
  const PT inner = view_->plotLayer()->extent(), outer = view_->extent();
  view_->extent(pt_make(pt_x(outer) - pt_x(inner) + W, pt_y(outer) - pt_y(inner) + H));
  view_->show();
  view_->draw();
  ASSERT_EQ(view_->ringCount(), 5);
  ASSERT_EQ(view_->outerRadius(), 60);

  const uint32_t colours[4] = {colour(&ColorMap::lightGreyIndex), colour(&ColorMap::darkGreyIndex),
                               colour(&ColorMap::greenIndex), colour(&ColorMap::whiteIndex)};
  const ClassOf ours = [&](int x, int y) {
    const uint32_t v = at(x, y);
    for (int k = 0; k < 4; ++k)
      if (v == colours[k]) return k;
    return -1;
  };
  // The disc of the grid; the angle labels outside it are checked by their layout.
  const int cx = 100, cy = 80, reach = 62;
  const ClassMatch m = match_classes(ours, golden, 4, [&](int x, int y) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= reach * reach;
  });
  EXPECT_EQ(m.strangers, 0) << "only the plot's four colours inside the grid";
  const char* names[4] = {"background", "grid", "curve", "mean circle"};
  for (int k : {kGrid, kCurve, kMean}) {
    SCOPED_TRACE(names[k]);
    ASSERT_GT(m.drawn[k], 0);
    EXPECT_GE(m.drawnMatched[k], m.drawn[k] * 98 / 100) << m.drawnMatched[k] << " of " << m.drawn[k];
  }
  // The curve is solid: found along its whole length; the dashed mean circle along part of it.
  EXPECT_GE(m.goldenMatched[kCurve], m.golden[kCurve] * 97 / 100) << m.goldenMatched[kCurve] << " of " << m.golden[kCurve];
  EXPECT_GE(m.goldenMatched[kMean], m.golden[kMean] / 3) << m.goldenMatched[kMean] << " of " << m.golden[kMean];
  // The outer ring is solid too: found wherever the golden picture has it.
  int ring = 0, ringFound = 0;
  for (int d = 0; d < 360; ++d) {
    const int x = int(cx + 60 * std::cos(d * kPi / 180)), y = int(cy + 60 * std::sin(d * kPi / 180));
    if (golden.at(x, y) != kGrid) continue;
    ++ring;
    ringFound += class_within_a_pixel(ours, W, H, x, y, kGrid) || class_within_a_pixel(ours, W, H, x, y, kCurve);
  }
  EXPECT_GE(ringFound, ring * 98 / 100) << ringFound << " of " << ring;
}

}  // namespace
}  // namespace polar_plot_test

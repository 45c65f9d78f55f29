// The profile plot window from its data cell to the picture in the plot layer's memory image:
// the tick counts from the window's shape, the axis transforms (logarithms with the shift below
// DBL_EPSILON, relative values, the user's full-scale range), traces, points and bars where the
// curve's formula puts them, the overlay and distribution curves, inspectors and calipers by
// exclusive-or with their read-outs, the levelling refusals, the peak search, and the plotted
// values written as text and read back by numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/record_alloc.h"
#include "model/startup/startup_options.h"
#include "plot_cells/distr_plot_cells.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/spectrum_plot_cells.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/echoes/constrained_echo_box.h"
#include "toolkit/events/timer.h"
#include "plots/gplatform_hooks.h"
#include "plot_cells/plot_data_cells.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/counting_alloc.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "views/plot_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "views/menu_entries.h"
#include "views/plots/profile_cntrl_pnl.h"
#include "views/plots/profile_plot_vw.h"
#include "views/plots/profile_plot_vw_cfg.h"
#include "views/std_vw_cfg.h"
#include "views/curve_source.h"

// A control panel that only shows what the plot tells it.
class ReadoutPanel : public PCntrlPnl {
  TS_OBJECT(ReadoutPanel)
 public:
  ReadoutPanel() = default;
  explicit ReadoutPanel(rt::ArchiveInit a) : PCntrlPnl(a) {}
  PCntrlPnl* reset() override { return this; }
  ReadoutPanel* inspectorValSTRs(const char* x, const char* y, const char* a) {
    xText = x, yText = y, angleText = a;
    ++shown;
    return this;
  }
  std::string xText, yText, angleText;
  int shown = 0;
};
TS_CLASS(ReadoutPanel, PCntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("inspectorValSTRs:::", inspectorValSTRs));

class ReadoutPanelCfg : public StdVwCfg {
  TS_OBJECT(ReadoutPanelCfg)
 public:
  const rt::Class* normalViewClass() override { return ReadoutPanel::staticClass(); }
};
TS_CLASS(ReadoutPanelCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::no, TS_FIELDS());

// Keeps the aspects of the notices a panel sends, in order.
class NoticeLog : public rt::Object {
  TS_OBJECT(NoticeLog)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override { aspects.push_back(aspect.name()); }
  std::vector<std::string> aspects;
};
TS_CLASS(NoticeLog, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// A desktop whose rubber bands show their read-outs.
class ReadoutsDesk : public BorderLayer {
  TS_OBJECT(ReadoutsDesk)
 public:
  int32_t echoBoxReadoutsEnabled() const { return 1; }
};
TS_CLASS(ReadoutsDesk, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("echoBoxReadoutsEnabled", echoBoxReadoutsEnabled));

namespace {

using namespace layertest;
constexpr float kNone = D2PlotDC::kNoValue;
constexpr int32_t kMicrons = 18;  // a length unit the length converter knows

flt_pnt2_ary curve(const std::vector<double>& x, const std::vector<double>& y) {
  flt_pnt2_ary c{};
  EXPECT_EQ(dm_resize_flt_pnt2_ary(&c, int32_t(x.size()), 0), 0);
  for (size_t i = 0; i < x.size(); ++i) c.items[i] = {float(x[i]), float(y[i])};
  c.count = int32_t(x.size());
  return c;
}

class ProfilePlot : public plottest::Drawing<LayerFixture> {
 protected:
  // The user's choice of the data layout in the window's print panel.
  static void choosePrintLayout(D2PlotVw* v, fdlg::PanelButton b) {
    if (!v->printPanel()) v->printPanel(v->defaultPrintPanel());
    ASSERT_TRUE(v->printPanel() && v->printPanel()->isKindOf(DataPrintPanel::staticClass()));
    auto* p = static_cast<DataPrintPanel*>(v->printPanel());
    p->pushed(p->button(fdlg::PanelButton::Data));
    p->pushed(p->button(b));
  }
  void SetUp() override {
    Drawing::SetUp();
    colours();
    ASSERT_NE(colours_, nullptr);
    length_ = rt::make<LnUnCvtr>();
  }
  void TearDown() override {
    dropPlot();
    source_->free();
    length_->free();
    model_->free();
    Drawing::TearDown();
    startupSettings.oldSlicePrintFormat = 0;
    startupSettings.diagnosticsEnabled = 0;
  }
  // The window, its configuration, the cell and the source's curves go.
  void dropPlot() {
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
  // A plot of the curves in a window whose plot layer is W x H; cls is the cell's class.
  D2PlotVw* plot(std::vector<flt_pnt2_ary> curves, int W = 300, int H = 200, const rt::Class* cls = nullptr,
                 bool lengths = false, bool panel = false, bool process = true) {
    dropPlot();
    source_->curves_ = std::move(curves);
    cell_ = D2PlotDC::masterModelUnits(cls ? cls : D2PlotDC::staticClass(), model_, lengths ? kMicrons : 0,
                                       lengths ? length_ : nullptr, lengths ? kMicrons : 0, lengths ? length_ : nullptr);
    if (process) {
      cell_->dataSource(source_);
      cell_->dataSelector(rt::sel<"curves">);
      cell_->process();
    }
    cfg_ = static_cast<D2PlotVwCfg*>(Config::createInterfaceFor(D2PlotVwCfg::staticClass(), cell_, nullptr));
    cfg_->origin(uint32_t(pt_make(0, 0)));
    // The cell's lengths in the unit the managers show, so that plotted values are the cell's.
    if (lengths && cfg_->xUnitsMgr() && cfg_->yUnitsMgr())
      cell_->xUnitsConverter(static_cast<UnitsMgr*>(cfg_->xUnitsMgr())->currentUnits(), length_)
          ->yUnitsConverter(static_cast<UnitsMgr*>(cfg_->yUnitsMgr())->currentUnits(), length_);
    if (panel) cfg_->controlPanelConfig(Config::createInterfaceFor(ReadoutPanelCfg::staticClass(), nullptr, nullptr));
    view_ = static_cast<D2PlotVw*>(PlotVw::createViewOf(D2PlotVw::staticClass(), cfg_, nullptr));
    view_->attachTo(root);
    const PT inner = view_->plotLayer()->extent(), outer = view_->extent();
    view_->extent(pt_make(pt_x(outer) - pt_x(inner) + W, pt_y(outer) - pt_y(inner) + H));
    view_->show();
    return view_;
  }
  ReadoutPanel* openPanel() {
    view_->createControlPanel();
    auto* p = static_cast<ReadoutPanel*>(view_->controlPanel());
    p->attachTo(root);
    p->outsideOrigin(pt_make(0, 250));
    p->show();
    view_->setParamObject();
    return p;
  }
  // The colour of a pixel of the plot layer's image, x right and y down from its top-left.
  static uint32_t pixel(const GraphicBuffer* b, int x, int y) {
    const int bpp = b->depth == 24 ? 3 : 1, stride = (b->width * bpp + 3) & ~3;
    const uint8_t* p = b->data + size_t(b->height - 1 - y) * size_t(stride) + size_t(x) * size_t(bpp);
    return bpp == 1 ? p[0] : uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  static uint32_t colour(const GraphicBuffer* b, int32_t index) {
    if (b->depth != 24) return uint32_t(index);
    uint8_t r = 0, g = 0, bl = 0;
    gp_getRGB(index, &r, &g, &bl);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | bl;
  }
  // Where a plotted point lies in the image by the linear map of the drawing surface's corners
  // onto the layer (y up), the point's column and its row from the top.
  void pixelOf(double x, double y, double* col, double* row) const {
    const GraphicBuffer* b = view_->plotLayer()->imagePtr();
    const flt_pnt2 ll = view_->vdcLowerLeft(), ur = view_->vdcUpperRight();
    *col = (x - ll.x) * b->width / (ur.x - ll.x);
    *row = b->height - 1 - (y - ll.y) * b->height / (ur.y - ll.y);
  }
  // Pixels of the colour within `reach` of the place.
  int near(double col, double row, uint32_t want, int reach = 1) const {
    const GraphicBuffer* b = view_->plotLayer()->imagePtr();
    int n = 0;
    for (int y = int(row) - reach; y <= int(row) + reach; ++y)
      for (int x = int(col) - reach; x <= int(col) + reach; ++x)
        if (x >= 0 && y >= 0 && x < b->width && y < b->height && pixel(b, x, y) == want) ++n;
    return n;
  }
  std::vector<uint8_t> image() const {
    const GraphicBuffer* b = view_->plotLayer()->imagePtr();
    const int bpp = b->depth == 24 ? 3 : 1, stride = (b->width * bpp + 3) & ~3;
    return std::vector<uint8_t>(b->data, b->data + size_t(stride) * size_t(b->height));
  }
  static int32_t named(int16_t (ColorMap::*which)() const) {
    const ColorMap* m = ColorMap::current();
    return m->colorIndexAt((m->*which)());
  }
  rt::Object* model_ = rt::make<rt::OrdCltn>();
  CurveSource* source_ = rt::make<CurveSource>();
  UnCvtr* length_ = nullptr;
  D2PlotDC* cell_ = nullptr;
  D2PlotVwCfg* cfg_ = nullptr;
  D2PlotVw* view_ = nullptr;
};

std::vector<double> range(int n, double from, double step) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = from + i * step;
  return v;
}

TEST_F(ProfilePlot, TickCountsFollowTheWindowShape) {
  const struct {
    int W, H, x, y;
  } cases[] = {{300, 200, 5, 7}, {300, 150, 5, 5}, {200, 300, 3, 7},
               // The band edges: a square is not above 1, a ratio of 0.6 is not below 0.6.
               {300, 300, 5, 7}, {300, 301, 3, 7}, {300, 180, 5, 7}, {300, 179, 5, 5}};
  for (const auto& k : cases) {
    D2PlotVw* v = plot({curve({0, 1, 2}, {0, 1, 0})}, k.W, k.H);
    v->draw();
    EXPECT_EQ(v->xMajorTicks(), k.x) << k.W << " x " << k.H;
    EXPECT_EQ(v->yMajorTicks(), k.y) << k.W << " x " << k.H;
  }
}

// A sine over 0..10 with x tick type 0 (the range as given): every column of the plot area shows
// the trace within a pixel or two of the row the formula gives; vector 0 is green.
TEST_F(ProfilePlot, TheTraceLiesWhereItsFormulaPutsIt) {
  const std::vector<double> x = range(401, 0, 0.025);
  std::vector<double> y;
  for (double t : x) y.push_back(3 * std::sin(t));
  D2PlotVw* v = plot({curve(x, y)}, 400, 250);
  cfg_->axisTickType(1, 0)->axisTickType(2, 0);
  v->draw();
  ASSERT_EQ(v->plotDataValid(), 1);
  EXPECT_DOUBLE_EQ(v->xAxisMin(), 0);
  EXPECT_DOUBLE_EQ(v->xAxisMax(), 10);
  EXPECT_NEAR(v->yAxisMin(), -3, 1e-3);
  EXPECT_NEAR(v->yAxisMax(), 3, 1e-3);
  const GraphicBuffer* b = v->plotLayer()->imagePtr();
  const uint32_t green = colour(b, named(&ColorMap::greenIndex));
  double c0, r0, c1, r1;
  pixelOf(0, 0, &c0, &r0);
  pixelOf(10, 0, &c1, &r1);
  int checked = 0, found = 0;
  for (int col = int(c0) + 2; col < int(c1) - 2; col += 3) {
    double t = 0, row = 0, cc;
    // The x of the column's centre, then the formula's row there.
    const flt_pnt2 ll = v->vdcLowerLeft(), ur = v->vdcUpperRight();
    t = ll.x + (col + 0.5) * (ur.x - ll.x) / b->width;
    pixelOf(t, 3 * std::sin(t), &cc, &row);
    ++checked;
    found += near(col, row, green, 2) > 0;
  }
  EXPECT_GT(checked, 80);
  EXPECT_EQ(found, checked) << "columns whose trace pixel is off the formula's row";
  // Nothing green above the top of the curve or below its bottom inside the plot area.
  double ct, rt, cb, rb;
  pixelOf(5, 3.3, &ct, &rt);
  pixelOf(5, -3.3, &cb, &rb);
  int stray = 0;
  for (int col = int(c0) + 1; col < int(c1); ++col) stray += pixel(b, col, int(rt)) == green || pixel(b, col, int(rb)) == green;
  EXPECT_EQ(stray, 0);
}

// Points, bars and steps: a point per value, bars from the bar base to each value.
TEST_F(ProfilePlot, PointsAndBarsStandAtTheirValues) {
  const std::vector<double> x = {1, 2, 3, 4, 5}, y = {2, 5, 1, 4, 3};
  for (int type : {1, 2, 3}) {
    D2PlotVw* v = plot({curve(x, y)}, 400, 250);
    // Ranges with room round the bars: 0..6 on both axes.
    cfg_->plotType(type)->axisTickType(1, 0)->axisTickType(2, 0);
    cfg_->xFsVals(fsValsInfo{0, {1, 6}, {1, 0}})->yFsVals(fsValsInfo{0, {1, 6}, {1, 0}});
    cell_->barBaseHeight(0);
    v->draw();
    const GraphicBuffer* b = v->plotLayer()->imagePtr();
    const uint32_t green = colour(b, named(&ColorMap::greenIndex));
    for (size_t i = 0; i < x.size(); ++i) {
      double c, r;
      pixelOf(x[i], y[i], &c, &r);
      EXPECT_GT(near(c, r, green, 2), 0) << "type " << type << " point " << i;
      if (type == 1) continue;
      // A bar: green at half its height too, at its edge (half the bar width from the centre).
      double cm, rm, ce, re;
      pixelOf(x[i], y[i] / 2, &cm, &rm);
      pixelOf(x[i] - 0.25, y[i] / 2, &ce, &re);
      EXPECT_GT(near(ce, rm, green, 2), 0) << "bar edge, type " << type << " point " << i;
      EXPECT_EQ(near(cm, rm, green, 0), 0) << "unfilled bar, type " << type << " point " << i;
    }
  }
}

// Logarithmic y over data from -2 to 8: shifted above DBL_EPSILON, made relative, labelled.
TEST_F(ProfilePlot, ALogAxisShiftsValuesBelowTheCutOffAndGoesRelative) {
  const std::vector<double> x = {0, 1, 2, 3}, y = {-2, 0, 3, 8};
  D2PlotVw* v = plot({curve(x, y)});
  cfg_->axisScaleType(2, 1);
  v->draw();
  ASSERT_EQ(v->plotDataValid(), 1);
  const D2PlotVw::AxisTransform& t = v->yTransform();
  EXPECT_GE(-2 + t.shift, D2PlotVw::kLogMin);
  EXPECT_NEAR(t.shift, 2.002, 1e-12);  // the exact cut-off rounds back to 0, then one step of |a|/1000
  EXPECT_EQ(v->axisDataType(2), 1);
  EXPECT_EQ(cfg_->axisDataType(2), 1) << "the configuration hears of the switch";
  EXPECT_EQ(std::string(v->yLabelText()).rfind("Log 10 Rel ", 0), 0u) << v->yLabelText();
  const flt_pnt2_ary& p = v->vectorCltn()[0];
  for (size_t i = 0; i < y.size(); ++i)
    EXPECT_NEAR(p.items[i].y, std::log10(y[i] + t.shift) - std::log10(-2 + t.shift), 1e-5) << i;
  EXPECT_EQ(v->yPrec(), 2);
}

// Relative values by the largest one; natural and base-2 logarithms of positive data unshifted.
TEST_F(ProfilePlot, RelativeAndOtherLogarithms) {
  const struct {
    int scale, data;
    double (*f)(double);
    const char* label;
  } cases[] = {{0, 2, nullptr, "Rel "}, {2, 0, std::log, "Log e "}, {3, 1, std::log2, "Log 2 Rel "}};
  const std::vector<double> x = {1, 2, 3}, y = {1, 10, 100};
  for (const auto& k : cases) {
    D2PlotVw* v = plot({curve(x, y)});
    cfg_->axisScaleType(2, k.scale)->axisDataType(2, k.data);
    v->draw();
    const flt_pnt2_ary& p = v->vectorCltn()[0];
    for (size_t i = 0; i < y.size(); ++i) {
      const double f = k.f ? k.f(y[i]) : y[i];
      const double ref = k.data == 2 ? (k.f ? k.f(100) : 100) : k.data == 1 ? (k.f ? k.f(1) : 1) : 0;
      EXPECT_NEAR(p.items[i].y, f - ref, 1e-5) << k.label << i;
    }
    EXPECT_EQ(std::string(v->yLabelText()).rfind(k.label, 0), 0u) << v->yLabelText();
  }
}

TEST_F(ProfilePlot, TheUsersRangeIsDrawnExactlyAndAFlatCurveGetsAUnitRange) {
  D2PlotVw* v = plot({curve({0, 1, 2, 3}, {4, 4, 4, 4})});
  cfg_->axisTickType(1, 1)->axisTickType(2, 1);
  cfg_->xFsVals(fsValsInfo{0, {1, 2.5}, {1, 0.5}});  // max 2.5 and min 0.5 (given reversed)
  v->draw();
  ASSERT_EQ(v->plotDataValid(), 1);
  EXPECT_EQ(v->axisTickType(1), 0) << "the user's x range is not widened";
  EXPECT_EQ(v->axisTickType(2), 1) << "y keeps widening";
  EXPECT_DOUBLE_EQ(v->xAxisMin(), 0.5);
  EXPECT_DOUBLE_EQ(v->xAxisMax(), 2.5);
  EXPECT_DOUBLE_EQ(v->yAxisMin(), 4);
  EXPECT_DOUBLE_EQ(v->yAxisMax(), 5);
}

// What cannot be drawn shows an empty plot: no valid value, a log axis over a range it empties.
TEST_F(ProfilePlot, WhatCannotBeDrawnShowsAnEmptyPlot) {
  D2PlotVw* v = plot({curve({0, 1}, {kNone, kNone})});
  v->draw();
  EXPECT_EQ(v->plotDataValid(), 0);
  const GraphicBuffer* b = v->plotLayer()->imagePtr();
  const uint32_t inside = colour(b, v->insideColorIndex());
  int other = 0;
  for (int y = 0; y < b->height; y += 7)
    for (int x = 0; x < b->width; x += 7) other += pixel(b, x, y) != inside;
  EXPECT_EQ(other, 0);
  // Data below zero and the user's log range further below: raised to the cut-off the range's top
  // falls back to the data's top, whose logarithm there is none of: an empty range.
  source_->curves_[0].items[0].y = -3, source_->curves_[0].items[1].y = -2;
  cell_->process();
  cfg_->axisScaleType(2, 1)->yFsVals(fsValsInfo{0, {1, -9}, {1, -10}});
  v->draw();
  EXPECT_EQ(v->plotDataValid(), 0);
}

TEST_F(ProfilePlot, VectorsTakeTheirColoursByIndex) {
  std::vector<flt_pnt2_ary> many;
  for (int i = 0; i < 12; ++i) many.push_back(curve({0, 1}, {double(i), double(i)}));
  D2PlotVw* v = plot(std::move(many));
  v->draw();
  EXPECT_EQ(v->vectorColor(0), named(&ColorMap::greenIndex));
  EXPECT_EQ(v->vectorColor(1), named(&ColorMap::cyanIndex));
  EXPECT_EQ(v->vectorColor(2), named(&ColorMap::blueIndex));
  EXPECT_EQ(v->vectorColor(3), named(&ColorMap::redIndex));
  EXPECT_EQ(v->vectorColor(4), named(&ColorMap::orangeIndex));
  EXPECT_EQ(v->vectorColor(5), named(&ColorMap::yellowIndex));
  EXPECT_EQ(v->vectorColor(6), named(&ColorMap::whiteIndex));
  EXPECT_EQ(v->vectorColor(7), named(&ColorMap::lightGreyIndex));
  EXPECT_EQ(v->vectorColor(8), named(&ColorMap::darkGreyIndex));
  EXPECT_EQ(v->vectorColor(9), ColorMap::current()->colorIndexAt(12));
  EXPECT_EQ(v->vectorColor(10), named(&ColorMap::redIndex));
  EXPECT_EQ(v->vectorColor(11), named(&ColorMap::redIndex));
  cell_->gaussFilter(1);
  EXPECT_EQ(v->vectorColor(1), named(&ColorMap::lightGreyIndex));
}

// An overlay the view cannot copy for want of memory is the view's object error, and the view
// keeps no count of points it no longer holds: the next cycle scales and draws what it has.
TEST_F(ProfilePlot, AnOverlayThatCannotBeCopiedIsReportedAndLeftEmpty) {
  D2PlotVw* v = plot({curve({0, 1, 2, 3, 4}, {0, 1, 4, 1, 0})}, 400, 250);
  flt_pnt2_ary small = curve({0, 4}, {2, 2});
  *cell_->overlayVector() = small;
  cell_->overlayValid(1);
  v->draw();
  ASSERT_EQ(v->overlayVector().count, 2);
  dm_free_flt_pnt2_ary(cell_->overlayVector());
  flt_pnt2_ary larger = curve({0, 1, 2, 3, 4}, {2, 2, 2, 2, 2});
  *cell_->overlayVector() = larger;
  RtErrors errors;
  {
    CountingAllocator failing;
    failing.pass_foreign_frees();
    failing.fail_after(0);
    v->getData();
  }
  ASSERT_FALSE(errors.messages().empty());
  for (const std::string& m : errors.messages()) EXPECT_EQ(m, " Out of memory. ");
  EXPECT_EQ(v->overlayVector().count, 0);
  v->scaleData();
  v->draw();
  EXPECT_EQ(v->overlayVector().count, 5);
}

// The overlay is drawn in red only with the Gaussian fit switched on; the distribution curve's
// fractions span the widened y range.
TEST_F(ProfilePlot, OverlayAndDistributionCurves) {
  D2PlotVw* v = plot({curve({0, 1, 2, 3, 4}, {0, 1, 4, 1, 0})}, 400, 250);
  cfg_->axisTickType(1, 0);
  flt_pnt2_ary over = curve({0, 4}, {2, 2});
  *cell_->overlayVector() = over;
  cell_->overlayValid(1);
  flt_pnt2_ary distr = curve({0, 4}, {0, 1});
  *cell_->distrVector() = distr;
  cell_->distrValid(1);
  cfg_->gaussFit(0)->distrCurve(1);
  v->draw();
  const GraphicBuffer* b = v->plotLayer()->imagePtr();
  const uint32_t red = colour(b, named(&ColorMap::redIndex)), white = colour(b, named(&ColorMap::whiteIndex));
  double c, r;
  pixelOf(2.5, 2, &c, &r);
  EXPECT_EQ(near(c, r, red, 1), 0) << "no overlay without the fit";
  EXPECT_FLOAT_EQ(v->distrVector().items[0].y, float(v->yAxisMin()));
  EXPECT_FLOAT_EQ(v->distrVector().items[1].y, float(v->yAxisMax()));
  pixelOf(2, (v->yAxisMin() + v->yAxisMax()) / 2, &c, &r);
  EXPECT_GT(near(c, r, white, 2), 0) << "the distribution curve's middle";
  cfg_->gaussFit(1);
  v->draw();
  pixelOf(2.5, 2, &c, &r);
  EXPECT_GT(near(c, r, red, 1), 0) << "the overlay with the fit";
}

// Inspectors on valid points 10..19: one at 15, two at 13 and 16; drawing twice by exclusive-or
// gives back the picture; the read-outs with a missing y say "no data".
TEST_F(ProfilePlot, InspectorsStandOnValidPointsAndDrawByExclusiveOr) {
  std::vector<double> x = range(30, 0, 1), y(30, kNone);
  for (int i = 10; i < 20; ++i) y[size_t(i)] = i % 3;
  y[16] = kNone;  // the middle point of two inspectors has no value: the next one on is taken
  D2PlotVw* v = plot({curve(x, y)}, 300, 200, nullptr, true, true);
  ReadoutPanel* panel = openPanel();
  cfg_->inspectMode(1);
  v->draw();
  ASSERT_EQ(v->inspectorsValid(), 1);
  EXPECT_EQ(v->inspectorIndex(0), 15);
  EXPECT_EQ(v->inspectorsDrawn(), 1);
  char want[32];
  std::snprintf(want, sizeof want, v->xReadoutFormat(), 15.0);
  EXPECT_EQ(panel->xText, want);
  cfg_->inspectMode(2);
  v->draw();
  EXPECT_EQ(v->inspectorIndex(0), 13);
  EXPECT_EQ(v->inspectorIndex(1), 17) << "16 has no value, 17 is the nearest after it";
  // Both lines of both inspectors are in the picture: erasing restores the bare plot.
  const std::vector<uint8_t> with = image();
  v->eraseInspectors();
  EXPECT_EQ(v->inspectorsDrawn(), 0);
  const std::vector<uint8_t> bare = image();
  EXPECT_NE(with, bare);
  v->drawInspectors();
  EXPECT_EQ(image(), with);
  // Inspector 2 without a y: dy reads "no data" and there is no angle.
  source_->curves_[0].items[17].y = kNone;
  source_->curves_[0].items[18].y = kNone;
  source_->curves_[0].items[19].y = kNone;
  cell_->process();
  v->draw();
  // Valid 10..15 now: inspectors at 12 and 14.
  EXPECT_EQ(v->inspectorIndex(0), 12);
  EXPECT_EQ(v->inspectorIndex(1), 14);
  std::string xt, yt, at;
  v->inspectorTexts(&xt, &yt, &at);
  std::snprintf(want, sizeof want, v->xReadoutFormat(), 2.0);
  EXPECT_EQ(xt, want);
  EXPECT_EQ(panel->xText, want);
  EXPECT_EQ(cell_->inspectorPoint1().x, 12.0f) << "the cell hears of the inspector points";
}

TEST_F(ProfilePlot, TheAngleReadOutNeedsLengthsOnBothAxes) {
  D2PlotVw* v = plot({curve({0, 10, 20, 30}, {0, 10, 20, 30})}, 300, 200, nullptr, true, true);
  openPanel();
  cfg_->inspectMode(2);
  v->draw();
  std::string xt, yt, at;
  v->inspectorTexts(&xt, &yt, &at);
  // Inspectors at 1 and 2 of 4: a 45 degree line.
  char want[32];
  std::snprintf(want, sizeof want, "%+*.5f", 9, 45.0);
  EXPECT_EQ(at, want);
  v = plot({curve({0, 10, 20, 30}, {0, 10, 20, 30})}, 300, 200, nullptr, false, true);
  openPanel();
  cfg_->inspectMode(2);
  v->draw();
  v->inspectorTexts(&xt, &yt, &at);
  EXPECT_EQ(at, "") << "no units on the axes: no angle";
  EXPECT_NE(yt, "");
}

// Levelling between two inspectors: a 30 degree tilt comes off; a second 30 degrees is refused
// (|30 + 30| is not below 45), so are equal x values and a cell that cannot level.
TEST_F(ProfilePlot, LevellingRemovesTheTiltWithinItsLimits) {
  const double slope = std::tan(30 / 57.2957795131);
  std::vector<double> x = range(31, 0, 1), y;
  for (double t : x) y.push_back(slope * t + 5);
  D2PlotVw* v = plot({curve(x, y)}, 300, 200, nullptr, true, true);
  openPanel();
  cell_->canLevel(1);
  cfg_->inspectMode(2);
  v->draw();
  ASSERT_EQ(v->inspectorsValid(), 1);
  EXPECT_EQ(v->doLevelData(), 1);
  EXPECT_NEAR(v->levelAngle(), 30, 1e-3);
  for (int32_t i = 0; i < v->vectorCltn()[0].count; ++i) EXPECT_NEAR(v->vectorCltn()[0].items[i].y, 0, 1e-4) << i;
  // The same inspector points again: another 30 degrees would make 60.
  EXPECT_EQ(v->doLevelData(), 0);
  EXPECT_STREQ(v->lastMessage(), " Data angle must be within +/-45 deg or +/-135 deg. ");
  v->draw();
  EXPECT_DOUBLE_EQ(v->levelAngle(), 0) << "a full draw starts the angle again";
  cell_->canLevel(0);
  EXPECT_EQ(v->doLevelData(), 0);
  EXPECT_STREQ(v->lastMessage(), " Cannot level data ");
  cell_->canLevel(1);
  cfg_->inspectMode(3);
  v->draw();
  EXPECT_EQ(v->inspectorsValid(), 1) << "calipers are always placed";
  // Calipers at one and two thirds: levelling them is allowed; both at one x is refused.
  flt_pnt2 a = v->inspector(0);
  EXPECT_NEAR(a.x, v->vdcLowerLeft().x + (v->vdcUpperRight().x - v->vdcLowerLeft().x) / 3, 1e-3);
  v->levelData();
  EXPECT_NE(v->levelAngle(), 0);
  // The 45 degree limit on either side of level.
  for (const double deg : {44.9, -44.9, 45.1, -45.1}) {
    const double s = std::tan(deg / 57.2957795131);
    std::vector<double> ty;
    for (double t : x) ty.push_back(s * t + 5);
    D2PlotVw* w = plot({curve(x, ty)}, 300, 200, nullptr, true, true);
    openPanel();
    cell_->canLevel(1);
    cfg_->inspectMode(2);
    w->draw();
    ASSERT_EQ(w->inspectorsValid(), 1);
    EXPECT_EQ(w->doLevelData(), std::fabs(deg) < 45 ? 1 : 0) << deg;
  }
  // Heights that cannot be had in the lateral unit (a plot without converters) are not levelled.
  D2PlotVw* plain = plot({curve(x, y)}, 300, 200, nullptr, false, true);
  openPanel();
  cell_->canLevel(1);
  cfg_->inspectMode(2);
  plain->draw();
  ASSERT_EQ(plain->inspectorsValid(), 1);
  EXPECT_EQ(plain->doLevelData(), 0);
  EXPECT_STREQ(plain->lastMessage(), " Cannot convert Y unit for leveling ");
  EXPECT_DOUBLE_EQ(plain->levelAngle(), 0);
}

TEST_F(ProfilePlot, LevellingRefusesEqualX) {
  D2PlotVw* v = plot({curve({0, 1, 1, 1, 2}, {0, 1, 2, 3, 4})}, 300, 200, nullptr, true, true);
  openPanel();
  cell_->canLevel(1);
  cfg_->inspectMode(2);
  v->draw();
  ASSERT_EQ(v->inspectorIndex(0), 1);
  ASSERT_EQ(v->inspectorIndex(1), 3);
  EXPECT_EQ(v->doLevelData(), 0);
  EXPECT_STREQ(v->lastMessage(), " X values cannot be equal ");
}

// A press outside the surface moves nothing; a caliper dragged past the range stops at its edge.
TEST_F(ProfilePlot, CalipersArePinnedToTheAxisRange) {
  D2PlotVw* v = plot({curve({0, 1, 2, 3, 4}, {0, 1, 4, 1, 0})}, 300, 200, nullptr, true, true);
  openPanel();
  cfg_->inspectMode(3);
  v->draw();
  GraphicLayer* l = v->plotLayer();
  const flt_pnt2 before = v->inspector(0);
  const PT press = v->ptPosOf(before);
  pressAt(press);
  moveTo(l->asAbsolute(pt_make(int16_t(pt_x(l->extent()) - 1), 0)));
  release();
  v->moveCalipers();
  EXPECT_FLOAT_EQ(v->inspector(0).x, float(v->xAxisMax()));
  EXPECT_FLOAT_EQ(v->inspector(0).y, float(v->yAxisMax()));
  EXPECT_EQ(v->inspectorsDrawn(), 1);
}

// The inspector follows the pointer to the valid point nearest in x; a press outside the drawing
// surface moves nothing.
TEST_F(ProfilePlot, AnInspectorIsDraggedToTheNearestValidPoint) {
  std::vector<double> x = range(40, 0, 1), y;
  for (double t : x) y.push_back(t * t / 40);
  y[25] = kNone;
  D2PlotVw* v = plot({curve(x, y)}, 300, 200, nullptr, true, true);
  ReadoutPanel* panel = openPanel();
  cfg_->inspectMode(1);
  v->draw();
  ASSERT_EQ(v->inspectorIndex(0), 20);
  GraphicLayer* l = v->plotLayer();
  const flt_pnt2 at = v->inspector(0);
  pressAt(v->ptPosOf(at));
  moveTo(v->ptPosOf({25.2f, at.y}));
  release();
  v->moveInspector();
  EXPECT_EQ(v->inspectorIndex(0), 26) << "25 has no value; 26 is nearer to 25.2 than 24";
  EXPECT_FLOAT_EQ(v->inspector(0).y, float(26 * 26 / 40.0));
  EXPECT_EQ(v->inspectorsDrawn(), 1);
  char want[32];
  std::snprintf(want, sizeof want, v->xReadoutFormat(), 26.0);
  EXPECT_EQ(panel->xText, want);
  // Erased where it stands, the inspector leaves the bare plot of a fresh drawing.
  v->eraseInspectors();
  const std::vector<uint8_t> bare = image();
  v->draw();
  EXPECT_EQ(v->inspectorIndex(0), 20);
  v->eraseInspectors();
  EXPECT_EQ(image(), bare);
  v->drawInspectors();
  pressAt(l->asAbsolute(pt_make(10, -3)));  // on the title bar, above the plot
  moveTo(v->ptPosOf({30.0f, at.y}));
  release();
  v->moveInspector();
  EXPECT_EQ(v->inspectorIndex(0), 20) << "the press lay outside the drawing surface";
}

TEST_F(ProfilePlot, TheWindowMenu) {
  D2PlotVw* v = plot({curve({0, 1}, {0, 1})}, 300, 200, nullptr, true);
  Menu1* m = v->defaultMenu();
  const std::string t = menu_entries(m);
  m->free();
  EXPECT_EQ(t.rfind("Plot Window [Show Controller, X Units [", 0), 0u) << t;
  EXPECT_NE(t.find("], Y Units ["), std::string::npos) << t;
  EXPECT_NE(t.find("], Copy to Clipboard, Window Control ["), std::string::npos) << t;
}

TEST_F(ProfilePlot, ThePeakIsClimbedFromAPointAndNoneLeftOfTheData) {
  std::vector<double> x = range(50, 10, 1), y;
  for (double t : x) y.push_back(-(t - 30) * (t - 30));
  D2PlotVw* v = plot({curve(x, y)}, 400, 250);
  cfg_->axisTickType(1, 0);
  y.back() = y.back();
  v->draw();
  const flt_pnt2 found = v->getPeakVdcPosAt(v->ptPosOf({20.0f, -100.0f}), 1, 0);
  EXPECT_FLOAT_EQ(found.x, 30);
  EXPECT_FLOAT_EQ(found.y, 0);
  const flt_pnt2 none = v->getPeakVdcPosAt(v->ptPosOf({5.0f, -100.0f}), 1, 0);
  EXPECT_EQ(none.x, kNone);
  EXPECT_EQ(none.y, kNone);
  // The indicator is drawn by exclusive-or: twice leaves the picture as it was.
  const std::vector<uint8_t> bare = image();
  v->drawPeakLocation(found);
  EXPECT_NE(image(), bare);
  v->drawPeakLocation(found);
  EXPECT_EQ(image(), bare);
  // The climb takes at most 1000 steps, and a point at a data extreme is not climbed from.
  std::vector<double> rx = range(1200, 0, 1);
  v = plot({curve(rx, rx)}, 400, 250);
  cfg_->axisTickType(1, 0);
  v->draw();
  // (A pixel spans three points here: the climb starts at the first point not left of the pressed one.)
  const PT press = v->ptPosOf({50.0f, 500.0f});
  const float start = std::ceil(v->getPeakVdcPosAt(press, 0, 0).x);
  EXPECT_FLOAT_EQ(v->getPeakVdcPosAt(press, 1, 0).x, start + 1000);
  EXPECT_FLOAT_EQ(v->getPeakVdcPosAt(v->ptPosOf({1100.0f, 500.0f}), 1, 0).x, 1199);
  v = plot({curve({0, 1, 2, 3, 4}, {4, 2, 0, 2, 4})}, 400, 250);
  cfg_->axisTickType(1, 0);
  v->draw();
  const flt_pnt2 bottom = v->getPeakVdcPosAt(v->ptPosOf({1.5f, 1.0f}), 1, 0);
  EXPECT_FLOAT_EQ(bottom.x, 2);
  EXPECT_FLOAT_EQ(bottom.y, 0);
}

// The plotted values, after units and a log axis, as comma-separated text that numpy reads back.
TEST_F(ProfilePlot, ThePlottedValuesAreWrittenAsText) {
  D2PlotVw* v = plot({curve({1, 2, 3}, {10, 100, 1000}), curve({1, 2}, {5, kNone})});
  cfg_->axisScaleType(2, 1);
  v->draw();
  EXPECT_EQ(v->anyDataToPrint(), 1);
  TempDir tmp;
  const std::string file = tmp / "plot.csv";
  rt::CharString* path = rt::CharString::str(rt::CharString::staticClass(), file.c_str());
  choosePrintLayout(v, fdlg::PanelButton::Commas);
  rt::CharString* m = v->printDataToWithHeaderUseDialog(path, 0, 0);
  EXPECT_EQ(m, nullptr) << (m ? m->str() : "");
  if (m) m->free();
  path->free();
  const std::string script = std::string(TS_TEST_DATA) + "/../../tools/read_profile_export.py";
  const std::string cmd = "/usr/bin/python3 -c \"import numpy as np; a = np.genfromtxt('" + file +
                          "', delimiter=',', skip_header=1, missing_values='NO_DATA', filling_values=-1);"
                          " print(' '.join('%.4f' % v for v in a.ravel()))\" > " + (tmp / "out.txt");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(tmp / "out.txt");
  std::vector<double> got;
  for (double d; in >> d;) got.push_back(d);
  // Rows: x1 y1 x2 y2; the third row's second pair is blank.
  ASSERT_EQ(got.size(), 12u);
  EXPECT_NEAR(got[1], 1, 1e-3);
  EXPECT_NEAR(got[5], 2, 1e-3);
  EXPECT_NEAR(got[9], 3, 1e-3);
  EXPECT_NEAR(got[3], std::log10(5), 1e-3);
  EXPECT_NEAR(got[7], -1, 1e-9) << "NO_DATA";
  EXPECT_EQ(got[10], -1) << "a blank cell is missing too";
  EXPECT_EQ(got[11], -1);
}

// Each layout chosen in the print panel is the one written: numpy reads the values back with
// the layout's own separator (whitespace for aligned columns), and no other separator appears.
TEST_F(ProfilePlot, ThePrintPanelsLayoutIsTheOneWritten) {
  D2PlotVw* v = plot({curve({1, 2, 3}, {10, 20, 40})});
  v->draw();
  TempDir tmp;
  const struct {
    fdlg::PanelButton button;
    const char* delimiter;  // for numpy; None splits on runs of blanks
    char separator, absent;
  } layouts[] = {{fdlg::PanelButton::Columns, "None", ' ', ','},
                 {fdlg::PanelButton::Commas, "','", ',', '\t'},
                 {fdlg::PanelButton::Tabs, "'\\t'", '\t', ','}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.delimiter);
    choosePrintLayout(v, l.button);
    const std::string file = tmp / "plot.txt";
    rt::CharString* path = rt::CharString::str(rt::CharString::staticClass(), file.c_str());
    rt::CharString* m = v->printDataToWithHeaderUseDialog(path, 0, 0);
    path->free();
    EXPECT_EQ(m, nullptr) << (m ? m->str() : "");
    if (m) m->free();
    std::ifstream raw(file);
    const std::string text((std::istreambuf_iterator<char>(raw)), {});
    EXPECT_NE(text.find(l.separator), std::string::npos) << text;
    EXPECT_EQ(text.find(l.absent), std::string::npos) << text;
    const std::string cmd = std::string("/usr/bin/python3 -c \"import numpy as np; a = np.genfromtxt('") + file +
                            "', delimiter=" + l.delimiter + ", autostrip=True); print(' '.join('%.4f' % v for v in a.ravel()))\" > " +
                            (tmp / "out.txt");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(tmp / "out.txt");
    std::vector<double> got;
    for (double d; in >> d;) got.push_back(d);
    ASSERT_EQ(got.size(), 6u);
    const double want[] = {1, 10, 2, 20, 3, 40};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[size_t(i)], want[i], 1e-3) << i;
  }
}

TEST_F(ProfilePlot, NoDataNoText) {
  D2PlotVw* v = plot({curve({1, 2}, {kNone, kNone})});
  v->draw();
  EXPECT_EQ(v->anyDataToPrint(), 0);
  rt::CharString* m = v->printDataToWithHeaderUseDialog(nullptr, 1, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->str(), " There is no data to print. ");
  m->free();
}


// Changes made together draw once, after they are all made: inside a batch (a Measure), the new
// data and a second change of the configuration leave the picture as it was and draw nothing;
// when the outermost batch closes the plot draws once, and shows the new curve. A plot freed
// while its draw is held back is not drawn.
TEST_F(ProfilePlot, ChangesMadeTogetherDrawOnceWhenTheyAreAllMade) {
  const std::vector<double> x = range(201, 0, 0.05);
  std::vector<double> rising, falling;
  for (double t : x) rising.push_back(t), falling.push_back(10 - t);
  D2PlotVw* v = plot({curve(x, rising)}, 300, 200);
  cfg_->axisTickType(1, 0)->axisTickType(2, 0);
  v->draw();
  const std::vector<uint8_t> before = image();
  const GraphicBuffer* b = v->plotLayer()->imagePtr();
  const uint32_t green = colour(b, named(&ColorMap::greenIndex));
  // Where the falling line crosses x = 2 (y = 8), and where the rising one does not.
  double col = 0, row = 0;
  pixelOf(2, 8, &col, &row);
  ASSERT_EQ(near(col, row, green, 2), 0);
  const uint64_t drawn = D2PlotVw::drawsMade();
  {
    D2PlotVw::DrawBatch measure;
    {
      D2PlotVw::DrawBatch inner;
      for (flt_pnt2_ary& c : source_->curves_) dm_free_flt_pnt2_ary(&c);
      source_->curves_ = {curve(x, falling)};
      cell_->process();
    }
    cfg_->changed();
    EXPECT_TRUE(D2PlotVw::batchOpen());
    EXPECT_EQ(D2PlotVw::drawsMade(), drawn) << "a draw inside the batch";
    EXPECT_EQ(image(), before) << "the picture changed before the batch closed";
  }
  EXPECT_FALSE(D2PlotVw::batchOpen());
  EXPECT_EQ(D2PlotVw::drawsMade(), drawn + 1);
  EXPECT_GT(near(col, row, green, 2), 0) << "the new curve is not shown";
  // Held back, then freed before the batch closes.
  {
    D2PlotVw::DrawBatch measure;
    cfg_->changed();
    dropPlot();
  }
  EXPECT_EQ(D2PlotVw::drawsMade(), drawn + 1);
}


// ---- the control panel

class ProfilePanel : public ProfilePlot {
 protected:
  void SetUp() override {
    ProfilePlot::SetUp();
    // The panel's buttons, clicked for the user, spin through their press delay, judged only
    // where a test sets the fake clock over this one.
    hurryClock();
  }
  void TearDown() override {
    if (panel_) panel_->removeDependent(&log_);
    ProfilePlot::TearDown();
  }
  // The plot of a short curve with its own panel open; cls is the cell's class.
  D2CntrlPnl* panelFor(const rt::Class* cls = nullptr, bool lengths = false,
                       const std::vector<double>& y = {1, 4, 2, 3}) {
    if (panel_) panel_->removeDependent(&log_);
    // Kinds that read another shape of data than plain curves get no source.
    plot({curve({0, 1, 2, 3}, y)}, 300, 200, cls, lengths, false, !cls);
    view_->draw();
    view_->createControlPanel();
    panel_ = static_cast<D2CntrlPnl*>(view_->controlPanel());
    EXPECT_TRUE(panel_ && panel_->isKindOf(D2CntrlPnl::staticClass()));
    panel_->attachTo(root);
    panel_->outsideOrigin(pt_make(0, 0));
    panel_->show();
    view_->setParamObject();
    panel_->addDependent(&log_);
    log_.aspects.clear();
    return panel_;
  }
  void click(int i, int which = present::kButtonLeft) {
    Button* b = panel_->button(i);
    // The panel is taller than the test's screen: a button below it is pressed without the
    // pointer, and not followed to its release.
    const bool off = pt_y(b->outsideCenter()) >= 300;
    const int32_t follows = b->waitWhileMouseButtonDown();
    if (!off) {
      pressAt(b->outsideCenter(), which);
      LayerFixture::release(which);
    } else {
      b->waitWhileMouseButtonDown(0);
      (which == present::kButtonLeft ? gp_currentEvent.left_down : gp_currentEvent.right_down) = 1;
    }
    if (which == present::kButtonLeft)
      b->leftButtonDown();
    else
      b->rightButtonDown();
    if (off) b->waitWhileMouseButtonDown(follows);
    gp_currentEvent.left_down = gp_currentEvent.right_down = 0;
    EventQ::flush();
  }
  static void type(LabelValueLabel* f, const char* text) { static_cast<StringLayer*>(f->value())->assignSTR(text); }
  static std::string shown(LabelValueLabel* f) {
    std::string t = f->valueAsStr();
    const size_t a = t.find_first_not_of(' ');
    return a == std::string::npos ? "" : t.substr(a, t.find_last_not_of(' ') - a + 1);
  }
  D2CntrlPnl* panel_ = nullptr;
  NoticeLog log_;
};

TEST_F(ProfilePanel, ButtonLayoutFollowsTheClientKind) {
  struct Row {
    const char* cls;
    int diagnostics;
    size_t buttons;
    const char* left;   // the left slot's text, nullptr when not shown
    const char* right;
    int bins, limit;
  } rows[] = {
      {"D2PlotDC", 0, 14, nullptr, nullptr, 0, 0},
      {"HistPlotDC", 0, 16, "Gauss Fit", "Dstr Curve", 1, 0},
      {"HistPlot1DC", 0, 16, "", "Spline BG", 1, 0},
      {"MatProbPlotDC", 0, 16, "Fit Line", "", 0, 0},
      {"PwrSpDenPlot1DC", 1, 16, "AutoFreq", "PSD Limit", 0, 1},
      {"PwrSpDenPlot1DC", 0, 16, nullptr, nullptr, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.cls) + (r.diagnostics ? " diagnostics" : ""));
    startupSettings.diagnosticsEnabled = r.diagnostics;
    D2CntrlPnl* p = panelFor(rt::class_named(r.cls));
    ASSERT_EQ(size_t(p->buttonCount()), r.buttons);
    const int cx = p->applicationLayer()->centerX();
    // The columns: left of the centre 0, 1, 2, the left slot, 3 .. 6; right 7, 8, 9, the right
    // slot, 10 .. 13, one below the other without gaps; a slot not shown takes no room.
    std::vector<int> left{0, 1, 2}, right{7, 8, 9};
    const bool psd = std::string(r.cls) == "PwrSpDenPlot1DC";
    if (r.left) left.push_back(psd ? 15 : 14), right.push_back(psd ? 14 : 15);
    for (int i : {3, 4, 5, 6}) left.push_back(i);
    for (int i : {10, 11, 12, 13}) right.push_back(i);
    if (r.left) {
      EXPECT_STREQ(p->button(left[3])->str(), r.left);
      EXPECT_STREQ(p->button(right[3])->str(), r.right);
    } else if (r.buttons == 16) {
      EXPECT_FALSE(p->placed(14) || p->placed(15));
    }
    for (const std::vector<int>* column : {&left, &right})
      for (size_t k = 0; k < column->size(); ++k) {
        Button* b = p->button((*column)[k]);
        EXPECT_TRUE(p->placed((*column)[k]));
        EXPECT_EQ(b->outsideLeft() + b->outsideWidth() / 2 < cx, column == &left) << (*column)[k];
        if (k > 0) {
          EXPECT_EQ(b->outsideTop(), p->button((*column)[k - 1])->adjacentBottom());
        }
      }
    EXPECT_EQ(p->button(0)->outsideTop(), p->button(7)->outsideTop());
    EXPECT_EQ(p->binsField()->backLayer() != nullptr, r.bins == 1);
    EXPECT_EQ(p->limitFactorField()->backLayer() != nullptr, r.limit == 1);
    // Only the rows down to "AxesCtlOff" show; the toggle shows the axis rows and hides them again.
    EXPECT_EQ(p->outsideTop() + p->outsideHeight() - p->button(D2CntrlPnl::kAxesCtl)->adjacentBottom() < 10, true);
    EXPECT_EQ(p->button(D2CntrlPnl::kSuperPV)->activated(), 0) << "no slice cell";
    EXPECT_EQ(p->button(D2CntrlPnl::kLevel)->activated(), 0) << "the cell cannot level";
  }
}

// A logarithmic axis over data below its cut-off goes relative: the open panel's data button
// names the new type, and its working configuration keeps it.
TEST_F(ProfilePanel, AnAxisThatGoesRelativeIsShownSoOnThePanel) {
  D2CntrlPnl* p = panelFor(nullptr, false, {-2, 0, 3, 8});
  p->axisScaleType(2, 1);
  ASSERT_STREQ(p->button(D2CntrlPnl::kYData)->str(), "Y Absolute");
  view_->draw();
  ASSERT_EQ(view_->plotDataValid(), 1);
  EXPECT_EQ(p->working()->axisDataType(2), 1);
  EXPECT_STREQ(p->button(D2CntrlPnl::kYData)->str(), "Y Min Rel ");
  EXPECT_STREQ(p->button(D2CntrlPnl::kXData)->str(), "X Absolute") << "the x data stay above the cut-off";
}

TEST_F(ProfilePanel, CycleButtonsStepAndNotifyByTheirRules) {
  struct Row {
    const char* what;
    int button, which;
    int32_t start;
    const char* text;
    std::vector<std::string> aspects;
  } rows[] = {
      {"plot type right from Trace", D2CntrlPnl::kPlotType, present::kButtonRight, 0, "Bar", {"plotType:"}},
      {"plot type left from Bar", D2CntrlPnl::kPlotType, present::kButtonLeft, 2, "Trace", {"plotType:"}},
      {"plot type left from Step", D2CntrlPnl::kPlotType, present::kButtonLeft, 3, "Trace", {"plotType:"}},
      {"plot type right from Step", D2CntrlPnl::kPlotType, present::kButtonRight, 3, "Bar", {"plotType:"}},
      {"x scale left from Log 2", D2CntrlPnl::kXScale, present::kButtonLeft, 3, "X Linear  ",
       {"axisScaleType::", "changeXAxisScaleTypeUp"}},
      {"y scale right from Linear", D2CntrlPnl::kYScale, present::kButtonRight, 0, "Y Log 2   ",
       {"axisScaleType::", "changeYAxisScaleTypeDown"}},
      {"y scale left from Log 2", D2CntrlPnl::kYScale, present::kButtonLeft, 3, "Y Linear  ",
       {"axisScaleType::", "changeYAxisScaleTypeUp"}},
      {"x scale right from Linear", D2CntrlPnl::kXScale, present::kButtonRight, 0, "X Log 2   ",
       {"axisScaleType::", "changeXAxisScaleTypeDown"}},
      {"x ticks left from 3", D2CntrlPnl::kXTick, present::kButtonLeft, 2, "X Ticks 1 ", {"axisTickType::"}},
      {"y data right from Absolute", D2CntrlPnl::kYData, present::kButtonRight, 0, "Y Max Rel ", {"axisDataType::"}},
      {"inspect right from Off", D2CntrlPnl::kInspect, present::kButtonRight, 0, "Calipers", {"inspectMode:"}},
      {"inspect left from Calipers", D2CntrlPnl::kInspect, present::kButtonLeft, 3, "Inspect Off", {"inspectMode:"}},
  };
  D2CntrlPnl* p = panelFor();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    switch (r.button) {
      case D2CntrlPnl::kPlotType: p->plotType(r.start); break;
      case D2CntrlPnl::kXScale: p->axisScaleType(1, r.start); break;
      case D2CntrlPnl::kYScale: p->axisScaleType(2, r.start); break;
      case D2CntrlPnl::kXTick: p->axisTickType(1, r.start); break;
      case D2CntrlPnl::kYData: p->axisDataType(2, r.start); break;
      default: p->inspectMode(r.start); break;
    }
    log_.aspects.clear();
    click(r.button, r.which);
    EXPECT_STREQ(p->button(r.button)->str(), r.text);
    EXPECT_EQ(log_.aspects, r.aspects);
  }
  EXPECT_EQ(p->working()->axisTickType(1), 0) << "the x ticks the button shows (\"X Ticks 1 \") are the working copy's";
  EXPECT_EQ(p->working()->axisDataType(2), 2) << "so is the y data (\"Y Max Rel \")";
  // The view reads the working copy: the plot type shows at once.
  p->plotType(0);
  click(D2CntrlPnl::kPlotType);
  EXPECT_EQ(p->working()->plotType(), 1);
  EXPECT_EQ(cfg_->plotType(), 0) << "the configuration waits for Set";

  // Held with auto-repeat, a cycle button steps at once and every half second of the fake clock
  // until the button is let go: released after 1.2 s it has stepped three times.
  useFakeClock();
  static const TimerHooks noSleep{fakeclock::clock, [](int32_t) {}, nullptr};
  timer_set_hooks(&noSleep);
  PCntrlPnl::cycleButtons(1);
  p->inspectMode(0);
  log_.aspects.clear();
  Button* b = p->button(D2CntrlPnl::kInspect);
  pressAt(b->outsideCenter());
  fakeclock::releaseAt = fakeclock::now + 1.2;
  b->leftButtonDown();
  EventQ::flush();
  PCntrlPnl::cycleButtons(0);
  timer_set_hooks(nullptr);
  EXPECT_EQ(p->inspectMode(), 3);
  EXPECT_EQ(log_.aspects, std::vector<std::string>{"inspectMode:"}) << "one notice for the held steps";
}

TEST_F(ProfilePanel, SetResetAndTogglesCopyByTheirRules) {
  startupSettings.diagnosticsEnabled = 0;
  D2CntrlPnl* p = panelFor(HistPlotDC::staticClass());
  D2PlotVwCfg* w = p->working();
  cfg_->gaussFit(1)->distrCurve(0)->numBins(12);
  p->reset();
  EXPECT_EQ(p->button(D2CntrlPnl::kSlot14)->latched(), 1);
  EXPECT_EQ(p->button(D2CntrlPnl::kSlot15)->latched(), 0);
  // Edits in the panel: each reaches the working copy only.
  click(D2CntrlPnl::kSlot15);
  click(D2CntrlPnl::kXScale);
  click(D2CntrlPnl::kAxesCtl);
  EXPECT_STREQ(p->button(D2CntrlPnl::kAxesCtl)->str(), "AxesCtl On");
  EXPECT_EQ(p->outsideTop() + p->outsideHeight() - p->button(D2CntrlPnl::kXData)->adjacentBottom() < 10, true);
  p->numOfBins(0.4);
  struct Field {
    const char* what;
    int32_t (*config)(D2PlotVwCfg*);
    int32_t edited, original;
  } fields[] = {
      {"distrCurve", [](D2PlotVwCfg* c) { return c->distrCurve(); }, 1, 0},
      {"x scale", [](D2PlotVwCfg* c) { return c->axisScaleType(1); }, 1, 0},
      {"axesCtl", [](D2PlotVwCfg* c) { return c->axesCtl(); }, 1, 0},
      {"numBins", [](D2PlotVwCfg* c) { return c->numBins(); }, 0, 12},
  };
  for (const Field& f : fields) EXPECT_EQ(f.config(cfg_), f.original) << f.what << " before Set";
  for (const Field& f : fields)
    if (std::string(f.what) != "axesCtl") {
      EXPECT_EQ(f.config(w), f.edited) << f.what << " in the working copy";
    }
  // Reset brings back everything but the axis rows, and says so.
  log_.aspects.clear();
  click(D2CntrlPnl::kReset);
  EXPECT_EQ(log_.aspects, std::vector<std::string>{"userReset"});
  EXPECT_EQ(w->distrCurve(), 0);
  EXPECT_EQ(p->button(D2CntrlPnl::kSlot15)->latched(), 0);
  EXPECT_STREQ(p->button(D2CntrlPnl::kXScale)->str(), "X Linear  ");
  EXPECT_EQ(p->numOfBins(), 12);
  EXPECT_EQ(std::string(static_cast<StringLayer*>(p->binsField()->value())->str()).substr(0, 2), "12");
  {
    // At least one bin, empty allowed; a limit factor from 0 to 10000, never empty.
    auto* bins = static_cast<NumEdit*>(p->binsField()->value());
    auto* limit = static_cast<NumEdit*>(p->limitFactorField()->value());
    const struct {
      NumEdit* e;
      double x;
      int ok;
    } bounds[] = {{bins, 1, 1}, {bins, 0.999, 0}, {bins, 1e6, 1}, {limit, 0, 1}, {limit, -0.001, 0},
                  {limit, 10000, 1}, {limit, 10000.001, 0}};
    for (const auto& b : bounds) EXPECT_EQ(b.e->isValidNumber(b.x) != 0, b.ok != 0) << b.x;
    EXPECT_EQ(bins->noEntryOK(), 1);
    EXPECT_EQ(limit->noEntryOK(), 0);
    // Range fields and read-outs hold at most 9 characters.
    for (LabelValueLabel* f : {p->yFirstField(), p->ySecondField(), p->xFirstField(), p->xSecondField(),
                               p->yReadout(), p->xReadout(), p->angleReadout()})
      EXPECT_EQ(static_cast<NumEdit*>(f->value())->maxValueSize(), 9);
  }
  EXPECT_EQ(p->axesCtl(), 1) << "kept until the panel is rebuilt";
  // The same edits again, then Set: every one is stored; an empty bins field stores 0.
  click(D2CntrlPnl::kSlot15);
  click(D2CntrlPnl::kXScale);
  p->numOfBins(HUGE_VAL);
  log_.aspects.clear();
  click(D2CntrlPnl::kSet);
  EXPECT_TRUE(log_.aspects.empty());
  for (const Field& f : fields) EXPECT_EQ(f.config(cfg_), f.edited) << f.what << " after Set";
  // A panel built later from that configuration opens with the axis rows shown.
  view_->deleteControlPanel();
  panel_ = nullptr;
  view_->createControlPanel();
  auto* again = static_cast<D2CntrlPnl*>(view_->controlPanel());
  EXPECT_EQ(again->axesCtl(), 1);
  EXPECT_STREQ(again->button(D2CntrlPnl::kAxesCtl)->str(), "AxesCtl On");
}

TEST_F(ProfilePanel, NumberOfBinsRoundsAndNotifiesOnlyOnChange) {
  D2CntrlPnl* p = panelFor(HistPlotDC::staticClass());
  struct Row {
    double typed;
    int32_t bins;
    bool notice;
  } rows[] = {{10.5, 11, true}, {11, 11, false}, {11 + 1e-17, 11, false}, {-2.5, 0, true}, {0.4, 0, true},
              {HUGE_VAL, 0, true}, {7, 7, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    log_.aspects.clear();
    p->numOfBins(r.typed);
    EXPECT_EQ(p->numOfBins(), r.bins);
    EXPECT_EQ(p->working()->numBins(), r.bins) << "the view reads the count from the working copy";
    EXPECT_EQ(log_.aspects, r.notice ? std::vector<std::string>{"numOfBins:"} : std::vector<std::string>{});
  }
}

TEST_F(ProfilePanel, RangeFieldsConvertAndStepTheirModes) {
  // Micrometres inside and as the standard unit; the y axis shown in millimetres.
  D2CntrlPnl* p = panelFor(nullptr, true);
  auto* cell = static_cast<D2PlotDC*>(cell_);
  const int32_t standard = cell->standardYUnits();
  p->yUnit(standard)->yDecPlaces(2);
  type(p->yFirstField(), "5");
  EXPECT_EQ(p->yFsVals()->first.set, 1);
  EXPECT_DOUBLE_EQ(p->yFsVals()->first.value, 5.0);
  EXPECT_EQ(shown(p->yFirstField()), "5.00");
  type(p->yFirstField(), "");
  EXPECT_EQ(p->yFsVals()->first.set, 0);
  EXPECT_EQ(shown(p->yFirstField()), "");
  // One place shows one decimal; none or fewer than none shows none.
  for (const auto& [n, text] : {std::pair{1, "5.0"}, std::pair{0, "5"}, std::pair{-1, "5"}}) {
    p->yDecPlaces(n);
    type(p->yFirstField(), "");
    type(p->yFirstField(), "5");
    EXPECT_EQ(shown(p->yFirstField()), text) << n;
  }
  p->yDecPlaces(2);

  // Millimetres (code 19) shown for micrometres kept: a typed 0.25 is kept as 250.
  cell->xUnitsConverter(kMicrons, length_);
  ASSERT_EQ(cell->standardXUnits(), kMicrons);
  p->xUnit(19)->xDecPlaces(3);
  type(p->xSecondField(), "0.25");
  EXPECT_EQ(p->xFsVals()->second.set, 1);
  EXPECT_NEAR(p->xFsVals()->second.value, 250, 1e-9);
  EXPECT_EQ(shown(p->xSecondField()), "0.250");

  // A right click steps the mode, relabels both fields and forgets both values; four return.
  const char* labels[5][2] = {{" yMax: ", " yMin: "}, {" yCtr: ", " yRng: "}, {" yMax: ", " yRng: "},
                              {" yMin: ", " yRng: "}, {" yMax: ", " yMin: "}};
  type(p->ySecondField(), "3");
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_STREQ(p->yFirstField()->getLabel1STR(), labels[k][0]);
    EXPECT_STREQ(p->ySecondField()->getLabel1STR(), labels[k][1]);
    EXPECT_EQ(p->yFsVals()->mode, k % 4);
    if (k > 0) {
      EXPECT_EQ(p->yFsVals()->second.set, 0);
      EXPECT_EQ(shown(p->ySecondField()), "");
    }
    (k % 2 ? p->ySecondField() : p->yFirstField())->rightButtonDown();
  }
  // The x pair steps the same way with its own labels.
  const char* xLabels[5][2] = {{" xMax: ", " xMin: "}, {" xCtr: ", " xRng: "}, {" xMax: ", " xRng: "},
                               {" xMin: ", " xRng: "}, {" xMax: ", " xMin: "}};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_STREQ(p->xFirstField()->getLabel1STR(), xLabels[k][0]);
    EXPECT_STREQ(p->xSecondField()->getLabel1STR(), xLabels[k][1]);
    EXPECT_EQ(p->xFsVals()->mode, k % 4);
    (k % 2 ? p->xSecondField() : p->xFirstField())->rightButtonDown();
  }
  EXPECT_TRUE(log_.aspects.empty()) << "range entries send nothing";

  // What the panel writes itself is not read back: 1.23456 shown with one decimal stays 1.23456.
  cfg_->yFsVals(fsValsInfo{0, {1, 1.23456}, {0, 0}});
  p->yUnit(standard)->yDecPlaces(1);
  p->reset();
  p->updateYFsCntrls();
  EXPECT_EQ(shown(p->yFirstField()), "1.2");
  EXPECT_DOUBLE_EQ(p->yFsVals()->first.value, 1.23456);

  // A scale change shows the values in the "%g" form, or "%1.2e" where that has an exponent.
  struct Scaled {
    double value;
    const char* text;
  } scaled[] = {{0.0001, "0.0001"}, {0.00001, "1.00e-05"}, {123456, "123456"}, {1234567, "1.23e+06"}};
  for (const Scaled& s : scaled) {
    cfg_->yFsVals(fsValsInfo{0, {1, s.value}, {0, 0}});
    p->reset();
    p->axisScaleType(2, 1);
    EXPECT_EQ(shown(p->yFirstField()), s.text);
  }
  // The user's range reaches the plot through the panel's records at the next redraw.
  cfg_->yFsVals(fsValsInfo{});
  p->reset();
  p->axisScaleType(2, 0);
  type(p->yFirstField(), "10");
  type(p->ySecondField(), "-2");
  click(D2CntrlPnl::kUpdate);
  EXPECT_NEAR(view_->yAxisMax(), 10 * view_->yScaleFactor(), 1e-9);
  EXPECT_NEAR(view_->yAxisMin(), -2 * view_->yScaleFactor(), 1e-9);
}

// On a log axis a typed place (a maximum, minimum or centre) must have a logarithm: 0 and a
// negative value are taken as no value, as a value that does not convert; a range keeps any
// value, and a linear axis takes them all.
TEST_F(ProfilePanel, ARangeTypedOnALogAxisKeepsToTheScale) {
  D2CntrlPnl* p = panelFor(nullptr, true);
  auto* cell = static_cast<D2PlotDC*>(cell_);
  p->yUnit(cell->standardYUnits())->yDecPlaces(2);
  struct Row {
    int32_t scale, mode;
    bool second;
    const char* typed;
    int32_t set;
  } const rows[] = {
      {1, 0, false, "100", 1}, {1, 0, false, "0", 0},  {1, 0, true, "-5", 0},  {2, 0, false, "-1", 0},
      {3, 0, true, "0.5", 1},  {1, 1, false, "0", 0},  {1, 1, true, "-3", 1},  {1, 2, true, "-3", 1},
      {0, 0, false, "-5", 1},  {0, 0, true, "0", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.scale) + " " + std::to_string(r.mode) + " " + r.typed);
    cfg_->yFsVals(fsValsInfo{int8_t(r.mode), {0, 0}, {0, 0}});
    p->reset();
    p->axisScaleType(2, r.scale);
    LabelValueLabel* f = r.second ? p->ySecondField() : p->yFirstField();
    type(f, r.typed);
    const fsEntry& e = r.second ? p->yFsVals()->second : p->yFsVals()->first;
    EXPECT_EQ(e.set, r.set);
    if (r.set) {
      EXPECT_DOUBLE_EQ(e.value, std::atof(r.typed));
    } else {
      EXPECT_EQ(shown(f), "") << "the field is emptied";
    }
  }
  // By name, as the control-chart panel and scripts reach it.
  p->axisScaleType(2, 1);
  EXPECT_NEAR(p->perform(rt::sel<"scaleDataToType::">, 1000.0, int32_t(2)).dbl(), 3, 1e-12);
  EXPECT_NEAR(p->perform(rt::sel<"scaleDataToLinear::">, 3.0, int32_t(2)).dbl(), 1000, 1e-9);
}

// The cycle buttons' texts of every value, as the panel shows them (axis 1 is x, 2 is y).
TEST(ProfilePanelNames, EveryCycleValueHasItsText) {
  const char* inspect[] = {"Inspect Off", "Inspector 1", "Inspector 2", "Calipers"};
  const char* kinds[] = {"Trace", "Scatter", "Bar", "Step"};
  for (int v = 0; v < 4; ++v) {
    EXPECT_STREQ(D2CntrlPnl::inspectModeName(v), inspect[v]) << v;
    EXPECT_STREQ(D2CntrlPnl::plotTypeName(v), kinds[v]) << v;
  }
  const char* ticks[2][5] = {{"X Ticks 1 ", "X Ticks 2 ", "X Ticks 3 ", "X Ticks 4 ", "X Ticks 5 "},
                             {"Y Ticks 1 ", "Y Ticks 2 ", "Y Ticks 3 ", "Y Ticks 4 ", "Y Ticks 5 "}};
  const char* scales[2][4] = {{"X Linear  ", "X Log 10  ", "X Log e   ", "X Log 2   "},
                              {"Y Linear  ", "Y Log 10  ", "Y Log e   ", "Y Log 2   "}};
  const char* data[2][3] = {{"X Absolute", "X Min Rel ", "X Max Rel "}, {"Y Absolute", "Y Min Rel ", "Y Max Rel "}};
  for (int a = 0; a < 2; ++a) {
    for (int v = 0; v < 5; ++v) EXPECT_STREQ(D2CntrlPnl::axisTickTypeName(a + 1, v), ticks[a][v]) << a << v;
    for (int v = 0; v < 4; ++v) EXPECT_STREQ(D2CntrlPnl::axisScaleTypeName(a + 1, v), scales[a][v]) << a << v;
    for (int v = 0; v < 3; ++v) EXPECT_STREQ(D2CntrlPnl::axisDataTypeName(a + 1, v), data[a][v]) << a << v;
  }
}

TEST_F(ProfilePanel, ReadoutsAndScalesFollowTheInspectMode) {
  D2CntrlPnl* p = panelFor();
  const struct Row {
    int32_t mode;
    const char *y, *x, *angle;
  } rows[] = {{0, "       ", "       ", "       "},
              {1, " yPos: ", " xPos: ", "       "},
              {2, " yDst: ", " xDst: ", "angle: "},
              {3, " yDst: ", " xDst: ", "angle: "}};
  for (const Row& r : rows) {
    p->inspectMode(r.mode);
    EXPECT_STREQ(p->yReadout()->getLabel1STR(), r.y) << r.mode;
    EXPECT_STREQ(p->xReadout()->getLabel1STR(), r.x) << r.mode;
    EXPECT_STREQ(p->angleReadout()->getLabel1STR(), r.angle) << r.mode;
  }
  p->inspectorValSTRs("1.5", "2.5", "30");
  EXPECT_EQ(shown(p->xReadout()), "1.5");
  EXPECT_EQ(shown(p->yReadout()), "2.5");
  EXPECT_EQ(shown(p->angleReadout()), "30");
  EXPECT_EQ(p->xReadout()->isEnabled(), 0);
  p->clearAll();
  EXPECT_EQ(shown(p->angleReadout()), "");
  // Scales against the standard library's logarithms and powers; below DBL_EPSILON is no value.
  const struct Scale {
    int32_t type;
    double v, toType, toLinear;
  } scales[] = {{0, 3, 3, 3},
                {1, 100, 2, std::pow(10.0, 100)},
                {2, 2, std::log(2.0), std::exp(2.0)},
                {3, 3, std::log2(3.0), 8},
                {1, -40, HUGE_VAL, HUGE_VAL},
                {4, 5, 5, HUGE_VAL}};  // a type of no scale: unchanged one way, no value back
  for (const Scale& s : scales) {
    p->axisScaleType(1, s.type);
    if (s.toType != HUGE_VAL) {
      EXPECT_NEAR(p->scaleDataToType(s.v, 1), s.toType, 1e-9) << s.type;
    }
    if (s.toLinear == HUGE_VAL)
      EXPECT_EQ(p->scaleDataToLinear(s.v, 1), HUGE_VAL);
    else
      EXPECT_NEAR(p->scaleDataToLinear(s.v, 1) / s.toLinear, 1, 1e-9) << s.type;
  }
  p->axisScaleType(1, 0);
}

// A panel is moved in a plain box kept inside the window it sits in, without the read-outs the
// desktop gives other windows' rubber bands.
TEST_F(ProfilePanel, APanelMovesInAPlainBoxWithinItsWindow) {
  D2CntrlPnl* p = panelFor();
  auto* desk = rt::make<ReadoutsDesk>();
  Layer* keepBase = baseLayer;
  baseLayer = desk;
  EchoBox2* box = p->defaultEchoBox();
  EchoBox2* plotBox = view_->defaultEchoBox();
  baseLayer = keepBase;
  EXPECT_EQ(box->originReadoutEnabled(), 0);
  EXPECT_EQ(box->extentReadoutEnabled(), 0);
  EXPECT_EQ(box->boundsOrigin(), root->origin());
  EXPECT_EQ(box->boundsExtent(), root->extent());
  EXPECT_EQ(plotBox->originReadoutEnabled(), 1) << "the desktop's read-outs are on";
  box->free();
  plotBox->free();
  desk->free();
}

}  // namespace

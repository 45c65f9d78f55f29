/*
 * Draws a data map as a 3-D plot through the plotting library and supplies the configuration
 * behind it. draw and redraw both lead to render, which takes the value range from the client's
 * peak and valley, sets the colour limits, samples the map, fits the colours if asked and plots.
 * Most settings come from paramObject_, the data and the vertical magnification from the
 * configuration. The library's setup, sampling and plotting each run only if the one before
 * succeeded, and updateGraphic follows for the same device.
 */
#include "views/plots/relief/d3_plot_vw.h"

#include <algorithm>
#include <cmath>

#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "plot_cells/plot_data_cells.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/fc_plot_vw_internal.h"
#include "views/plots/relief/map_limit_levels.h"
#include "views/plots/relief/plot_lib_calls.h"

TS_CLASS(D3PlotVwCfg, MatPlotVwCfg, TS_MAT_PLOT_VW_CFG_DESC "dddcidiccii", rt::Archivable::yes,
         TS_FIELDS(xRotation_, yRotation_, zRotation_, plotType_, colorSetIndex_, verticalMag_, stepSize_, axesMode_,
                   limitMode_, scalesShown_, colorFit_),
         TS_OP("xRotation", xRotation), TS_OP("xRotation:", xRotation), TS_OP("yRotation", yRotation),
         TS_OP("yRotation:", yRotation), TS_OP("zRotation", zRotation), TS_OP("zRotation:", zRotation),
         TS_OP("plotType", plotType), TS_OP("plotType:", plotType), TS_OP("colorSetIndex", colorSetIndex),
         TS_OP("colorSetIndex:", colorSetIndex), TS_OP("verticalMag", verticalMag),
         TS_OP("verticalMag:", verticalMag), TS_OP("stepSize", stepSize), TS_OP("stepSize:", stepSize),
         TS_OP("axesMode", axesMode), TS_OP("axesMode:", axesMode), TS_OP("limitMode", limitMode),
         TS_OP("limitMode:", limitMode), TS_OP("scalesShown", scalesShown), TS_OP("scalesShown:", scalesShown),
         TS_OP("colorFit", colorFit), TS_OP("colorFit:", colorFit), TS_OP("datamatPtr", datamatPtr),
         TS_OP("matPvDC", matPvDC));
TS_CLASS(D3CntrlPnlCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(D3PlotVw, PlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("redraw:", redraw),
         TS_OP("render:", render));

using fcplot::named;
using fcplot::trunc_int;

// ---- the configurations

Config* D3PlotVwCfg::initInterface() {
  MatPlotVwCfg::initInterface();
  rt::Object* c = client();
  xRotation_ = 30;
  yRotation_ = 0;
  zRotation_ = 45;
  plotType_ = 1;
  // The client may supply its own defaults for colour set, magnification and step; otherwise they
  // are 2, 0.5 and 0, where step 0 means that render chooses it.
  colorSetIndex_ = rt::ask_int(c, rt::sel<"defaultColorSetIndex">, 2);
  verticalMag_ = rt::ask_double(c, rt::sel<"defaultVerticalMag">, 0.5);
  stepSize_ = rt::ask_int(c, rt::sel<"defaultStepSize">, 0);
  axesMode_ = 1;
  limitMode_ = 0;
  scalesShown_ = 0;
  colorFit_ = 1;
  controlPanelConfig_ = Config::createInterfaceFor(D3CntrlPnlCfg::staticClass(), nullptr, masterConfig());
  return this;
}

const rt::Class* D3PlotVwCfg::normalViewClass() { return D3PlotVw::staticClass(); }

rt::Object* D3PlotVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = MatPlotVwCfg::awakeFrom(filer);
  // Archived values may not fit the present limits: a colour set index equal to the number of sets
  // is already one too far and becomes 0. An unknown plot type becomes the mesh, a bad step the
  // automatic one and a bad limit mode no limit.
  if (colorSetIndex_ < 0 || colorSetIndex_ >= ColorMap::nColorSets()) colorSetIndex_ = 0;
  if (plotType_ != 0 && plotType_ != 1) plotType_ = 1;
  if (stepSize_ < 0 || stepSize_ > kMaxStep) stepSize_ = 0;
  if (limitMode_ < 0 || limitMode_ > 3) limitMode_ = 0;
  return answer;
}

void* D3PlotVwCfg::datamatPtr() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"datamatPtr">) ? c->perform(rt::sel<"datamatPtr">).ptr() : nullptr;
}

rt::Object* D3PlotVwCfg::matPvDC() { return rt::ask_obj(client(), rt::sel<"matPvDC">); }

Config* D3CntrlPnlCfg::initInterface() {
  StdVwCfg::initInterface();
  titleSTR("3D Plot");
  iconized(1);
  sharedWhenAttached(1);
  return this;
}
const rt::Class* D3CntrlPnlCfg::normalViewClass() { return rt::class_named("D3CntrlPnl"); }

// ---- the view

int32_t D3PlotVw::autoStep(int32_t layerW, int32_t layerH, int32_t mapW, int32_t mapH) {
  // A 500 x 300 layer gives 265 / 6 = 44 columns, and a 256 x 256 map then gives 256 / 44 = step
  // 5. A map smaller than the columns divides to 0, which the clamp raises to 1.
  const int32_t q = int32_t(0.53 * std::max(layerW, layerH)) / 6;
  // A layer under 12 pixels gives no column to divide by: every point is taken.
  const int32_t s = q > 0 ? std::max(mapW, mapH) / q : 1;
  return std::clamp(s, 1, D3PlotVwCfg::kMaxStep);
}

MatPlotDC* D3PlotVw::cell() const {
  rt::Object* c = client();
  return c && c->isKindOf(MatPlotDC::staticClass()) ? static_cast<MatPlotDC*>(c) : nullptr;
}

D3PlotVwCfg* D3PlotVw::d3Config() const {
  StdVwCfg* c = config();
  return c && c->isKindOf(D3PlotVwCfg::staticClass()) ? static_cast<D3PlotVwCfg*>(c) : nullptr;
}

// Null when defaultApplicationLayer fell back to the plain layer; draw, redraw and render then do
// nothing.
GraphicLayer* D3PlotVw::plotLayer() const {
  Layer* l = applicationLayer();
  return l && l->isKindOf(GraphicLayer::staticClass()) ? static_cast<GraphicLayer*>(l) : nullptr;
}

Layer* D3PlotVw::defaultApplicationLayer() {
  GraphicLayer* l = GraphicLayer::newFromXformPixeldepth(GraphicLayer::staticClass(), this, 4, 0);
  if (!l) {
    // The window opens without a drawing surface: the report is the user's answer.
    GraphicLayer::reportNoLayer(this);
    return PlotVw::defaultApplicationLayer();
  }
  l->redrawSelector(rt::sel<"redraw:">);
  l->borderWidth(0);
  l->backgroundColorIndex(named(&ColorMap::blackIndex));
  l->lineColorIndex(named(&ColorMap::lightGreyIndex));
  l->mappingMode(1);
  l->clipIndicator(3);
  return l;
}

PlotVw* D3PlotVw::draw() {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  // The cursor stays hidden over both the rendering and the update. The early returns inside
  // render come back here, so it is shown again after them too.
  Cursor::cursorOff();
  const int32_t dev = l->currentDev();
  render(dev);
  l->updateGraphic(dev);
  Cursor::cursorOn();
  return this;
}

D3PlotVw* D3PlotVw::redraw(int32_t device) {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  Cursor::cursorOff();
  render(device);
  l->updateGraphic(device);
  Cursor::cursorOn();
  return this;
}

void D3PlotVw::clear(int32_t dev) {
  clear_control(dev, 1);
  clear_view_surface(dev);
  make_picture_current(dev);
}

D3PlotVw* D3PlotVw::render(int32_t dev) {
  GraphicLayer* l = plotLayer();
  D3PlotVwCfg* cfg = d3Config();
  MatPlotDC* c = cell();
  if (!l || !cfg || !c) return this;
  const PlotLibCalls& lib = plot_lib();
  rt::Object* p = paramObject_;
  l->backgroundColorIndex(l->insideColorIndex());
  l->lineColorIndex(named(&ColorMap::lightGreyIndex));
  EventQ::sync();
  if (cfg->dataValid() != 1) {
    clear(dev);
    return this;
  }
  rt::Object* pv = cfg->matPvDC();
  const int32_t peak = trunc_int(rt::ask_double(rt::ask_obj(pv, rt::sel<"peakNumDC">), rt::sel<"number">, 0));
  int32_t valley = trunc_int(rt::ask_double(rt::ask_obj(pv, rt::sel<"valleyNumDC">), rt::sel<"number">, 0));
  // The range must not be empty: with peak and valley both 0 the valley becomes -1. A peak at the
  // smallest integer has nothing below it, so there the two stay equal.
  if (valley >= peak) valley = peak == INT32_MIN ? peak : peak - 1;
  // The clip levels start one outside the range: 20 .. 100 gives 19 and 101. The end tests prevent
  // integer overflow, and map_limit_levels may then move the levels according to the mode.
  int32_t lower = valley == INT32_MIN ? valley : valley - 1, upper = peak == INT32_MAX ? peak : peak + 1;
  const int32_t mode = rt::ask_int(p, rt::sel<"limitMode">, 0);
  int32_t K = 0;
  // K counts only when haveLimit is true; mode 0 does not even ask for it.
  const bool haveLimit = mode != 0 && map_plot_limit(c, &K);
  map_limit_levels(mode, peak, valley, haveLimit, K, &lower, &upper);
  colorTable_.max_value = peak;
  colorTable_.min_value = valley;
  colorTable_.high_clip = upper;
  colorTable_.low_clip = lower;

  const datamat* map = static_cast<const datamat*>(cfg->datamatPtr());
  const windowInfo w = map ? map->window : windowInfo{};
  int32_t s = rt::ask_int(p, rt::sel<"stepSize">, 0);
  // Both 0 and a step out of range mean automatic, so s is at least 1 and the division below
  // cannot fail. 256 points at step 5 give n = 51.
  if (s <= 0 || s > D3PlotVwCfg::kMaxStep) s = autoStep(int16_t(pt_x(l->extent())), int16_t(pt_y(l->extent())), w.width, w.height);
  const int32_t n = std::max(w.width, w.height) / s;
  const int32_t set = rt::ask_int(p, rt::sel<"colorSetIndex">, 0);
  datamat sampled{};
  // Initialised before the first call that can fail, since dm_free_data at the end runs on every
  // path from here.
  dm_init_data(&sampled);
  if (int e = lib.init_plot_3d(dev, n, set, &plotColors_, &colorTable_)) {
    lib.report_error("tg_init_plot_3d", e);
  } else if ((e = lib.sample_data(map, &sampled, s)) != 0) {
    lib.report_error("tg_sample_data", e);
  } else {
    bool drawIt = true;
    if (rt::ask_int(p, rt::sel<"colorFit">, 1)) {
      // The fit uses the 0.5 and 99.5 percentiles, so a few extreme points do not stretch the
      // colours. If the range cannot be found both ends go back to kTgNone, so a half-filled
      // result is not used.
      int32_t hi = kTgNone, lo = kTgNone;
      if (lib.hist_percentile_range(map, 99.5, &hi, 0.5, &lo, 0) != 0) hi = lo = kTgNone;
      // A colour table that cannot be made leaves the drawing out.
      drawIt = lib.make_color_table(set, &plotColors_, &colorTable_, 0, lo, hi) == 0;
    }
    if (drawIt) {
      e = lib.do_plot_3d(dev, &sampled, float(rt::ask_double(p, rt::sel<"xRotation">, 30)),
                         float(rt::ask_double(p, rt::sel<"yRotation">, 0)),
                         float(rt::ask_double(p, rt::sel<"zRotation">, 45)), peak, valley, float(cfg->verticalMag()),
                         rt::ask_int(p, rt::sel<"plotType">, 1), uint8_t(rt::ask_int(p, rt::sel<"axesMode">, 1)),
                         &plotColors_, &colorTable_);
      if (!e) {
        lastDrawTime_ = u_time_sec();
      } else {
        // A failed plot may have left part of a picture, so the view is cleared; code 1006 is the
        // one that is not reported.
        clear(dev);
        if (e != 1006) lib.report_error("tg_do_plot_3d", e);
      }
    }
  }
  dm_free_data(&sampled);
  gp_releasePointer();
  return this;
}

void D3PlotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PlotVw::updateBecause(sender, aspect);
  // The panel's own reset notice redraws the plot after the base class has handled it. The test
  // for a sender keeps a null one from matching a view without a panel.
  if (sender && sender == controlPanel_ && aspect == rt::Sel(rt::sel<"userReset">)) draw();
}

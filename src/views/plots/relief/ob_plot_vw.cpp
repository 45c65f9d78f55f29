/*
 * Draws a height map as an oblique plot in a graphic layer, with settings kept in an archivable
 * configuration. A draw() refreshes the unit scales and labels, passes them to the control panel,
 * reads the settings from paramObject_ and then renders, or erases when the data is not valid.
 * Rendering works out the axis ranges and z limits, sets up two colour tables and makes its plot
 * calls through plot_lib(). Change notices from the units, and a reset in the panel, lead back to
 * draw(). The units have to be current first, since the panel and the axis texts both use them.
 */
#include "views/plots/relief/ob_plot_vw.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "core/system/timer.h"
#include "core/text/number_format.h"
#include "plot_cells/plot_data_cells.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/menu.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/fc_plot_vw_internal.h"
#include "views/plots/relief/map_limit_levels.h"
#include "views/plots/relief/plot_lib_calls.h"

// The descriptor's codes and TS_FIELDS follow one order: ccc for the three int8_t settings, iii
// for the three int32_t ones, then the braced group for zFsVals_. A field that is added, moved or
// resized has to change in both places.
TS_CLASS(ObPlotVwCfg, MatPlotVwCfg, TS_MAT_PLOT_VW_CFG_DESC "ccciii{c{id}{id}}", rt::Archivable::yes,
         TS_FIELDS(plotType_, axesMode_, limitMode_, colorFit_, colorSetIndex_, colorSetIndex2_, zFsVals_),
         TS_OP("plotType", plotType), TS_OP("plotType:", plotType), TS_OP("axesMode", axesMode),
         TS_OP("axesMode:", axesMode), TS_OP("limitMode", limitMode), TS_OP("limitMode:", limitMode),
         TS_OP("colorFit", colorFit), TS_OP("colorFit:", colorFit), TS_OP("colorSetIndex", colorSetIndex),
         TS_OP("colorSetIndex:", colorSetIndex), TS_OP("colorSetIndex2", colorSetIndex2),
         TS_OP("colorSetIndex2:", colorSetIndex2), TS_OP("zFsVals", zFsValsRecord), TS_OP("datamatPtr", datamatPtr),
         TS_OP("matPvDC", matPvDC));
TS_CLASS(ObCntrlPnlCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(ObPlotVw, PlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("redraw:", redraw),
         TS_OP("render", render), TS_OP("erasePlot", erasePlot), TS_OP("getParams", getParams),
         TS_OP("setUnitsStuff", setUnitsStuff));

using fcplot::named;
using fcplot::trunc_int;

// ---- the configurations

Config* ObPlotVwCfg::initInterface() {
  MatPlotVwCfg::initInterface();
  rt::Object* c = client();
  plotType_ = 1;
  axesMode_ = 1;
  limitMode_ = 0;
  colorFit_ = 1;
  // The client may name its own default sets; 2 and 0 apply when it gives no answer.
  colorSetIndex_ = ask_int(c, rt::sel<"defaultColorSetIndex">, 2);
  colorSetIndex2_ = ask_int(c, rt::sel<"defaultColorSetIndex2">, 0);
  zFsVals_ = fsValsInfo{};
  controlPanelConfig_ = Config::createInterfaceFor(ObCntrlPnlCfg::staticClass(), nullptr, masterConfig());
  return this;
}

const rt::Class* ObPlotVwCfg::normalViewClass() { return ObPlotVw::staticClass(); }

// Archived values are checked once the base class has read them, since neither the archive nor the
// setters limit them. A value out of range goes back to the default instead of the nearest bound:
// plot type 7 becomes 1, not 4.
rt::Object* ObPlotVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = MatPlotVwCfg::awakeFrom(filer);
  // Both colour sets index the display colour map's sets: one it does not have becomes 0.
  const int32_t sets = ColorMap::nColorSets();
  for (int32_t* s : {&colorSetIndex_, &colorSetIndex2_})
    if (*s < 0 || *s >= sets) *s = 0;
  if (plotType_ < 0 || plotType_ > 4) plotType_ = 1;
  if (axesMode_ < 0 || axesMode_ > 3) axesMode_ = 1;
  if (limitMode_ < 0 || limitMode_ > 3) limitMode_ = 0;
  if (zFsVals_.mode < 0 || zFsVals_.mode > 3) zFsVals_.mode = 0;
  return answer;
}

void* ObPlotVwCfg::datamatPtr() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"datamatPtr">) ? c->perform(rt::sel<"datamatPtr">).ptr() : nullptr;
}

rt::Object* ObPlotVwCfg::matPvDC() { return rt::ask_obj(client(), rt::sel<"matPvDC">); }

// Asks the client for its z converter at every call and uses nothing of the view, so it also works
// while no plot is open.
int32_t ObPlotVwCfg::setMinMaxZ(double* min, double* max) {
  rt::Object* c = client();
  return fs_vals_apply(c, rt::ask_obj(c, rt::sel<"zUnitsConverter">), &zFsVals_, min, max);
}

Config* ObCntrlPnlCfg::initInterface() {
  StdVwCfg::initInterface();
  titleSTR("Oblique Plot");
  iconized(1);
  sharedWhenAttached(1);
  return this;
}
// The panel class is looked up by name, so this file needs no include of the panel's header.
const rt::Class* ObCntrlPnlCfg::normalViewClass() { return rt::class_named("ObCntrlPnl"); }

// ---- the view

MatPlotDC* ObPlotVw::cell() const {
  rt::Object* c = client();
  return c && c->isKindOf(MatPlotDC::staticClass()) ? static_cast<MatPlotDC*>(c) : nullptr;
}

ObPlotVwCfg* ObPlotVw::obConfig() const {
  StdVwCfg* c = config();
  return c && c->isKindOf(ObPlotVwCfg::staticClass()) ? static_cast<ObPlotVwCfg*>(c) : nullptr;
}

// Null when the application layer is of another class, which can happen after the fallback in
// defaultApplicationLayer(); render() and erasePlot() then return without drawing.
GraphicLayer* ObPlotVw::plotLayer() const {
  Layer* l = applicationLayer();
  return l && l->isKindOf(GraphicLayer::staticClass()) ? static_cast<GraphicLayer*>(l) : nullptr;
}

// The second table's entries belong to this view and are freed in terminate(). follow() comes
// before setUnitsStuff(), so that the first update already works with the configuration and cell
// handed over here.
PlotVw* ObPlotVw::initPlotView() {
  PlotVw::initPlotView();
  colorTable2_ = tg_color_table{};
  colorTable2_.count = kColorTableSize;
  colorTable2_.entries = new int32_t[kColorTableSize]();
  units_.follow(this, obConfig(), cell());
  setUnitsStuff();
  return this;
}

Layer* ObPlotVw::defaultApplicationLayer() {
  GraphicLayer* l = GraphicLayer::newFromXformPixeldepth(GraphicLayer::staticClass(), this, 64, 0);
  if (!l) {
    // The window opens without a drawing surface: the report is the user's answer.
    GraphicLayer::reportNoLayer(this);
    return PlotVw::defaultApplicationLayer();
  }
  l->backgroundColorIndex(named(&ColorMap::blackIndex));
  l->mappingMode(1);
  l->clipIndicator(3);
  // The layer asks for a repaint by this selector. TS_OP maps it to redraw(), which ignores its
  // argument and runs a full draw().
  l->redrawSelector(rt::sel<"redraw:">);
  l->borderWidth(0);
  l->backgroundColorIndex(l->insideColorIndex());
  return l;
}

Menu1* ObPlotVw::defaultMenu() {
  ObPlotVwCfg* cfg = obConfig();
  return unitsPlotMenu(cfg ? cfg->xyUnitsMgr() : nullptr, cfg ? cfg->zUnitsMgr() : nullptr);
}

ObPlotVw* ObPlotVw::setUnitsStuff() {
  units_.update("Oblique plot", cell());
  return this;
}

// A value is sent only if the panel answers its selector, so a panel without some of these
// settings still works. Precisions go out one higher than the plot's own: an xyPrec of 2 arrives
// as 3 decimal places.
PlotVw* ObPlotVw::setControlPanel() {
  rt::Object* p = controlPanel_;
  if (!p) return this;
  for (auto [op, v] : {std::pair{rt::Sel(rt::sel<"xyUnit:">), rt::Value(units_.xyUnit)},
                       std::pair{rt::Sel(rt::sel<"zUnit:">), rt::Value(units_.zUnit)},
                       std::pair{rt::Sel(rt::sel<"xyUnitSTR:">), rt::Value(static_cast<const char*>(units_.xyLabel))},
                       std::pair{rt::Sel(rt::sel<"zUnitSTR:">), rt::Value(static_cast<const char*>(units_.zLabel))},
                       std::pair{rt::Sel(rt::sel<"xyDecPlaces:">), rt::Value(int32_t(units_.xyPrec + 1))},
                       std::pair{rt::Sel(rt::sel<"zDecPlaces:">), rt::Value(int32_t(units_.zPrec + 1))}})
    if (p->respondsTo(op)) p->perform(op, v);
  return this;
}

// paramObject_ can be the panel with its working copy or the stored configuration; both have these
// getters. The last argument of each call is the value used when no answer comes.
ObPlotVw* ObPlotVw::getParams() {
  rt::Object* p = paramObject_;
  plotType_ = int8_t(rt::ask_int(p, rt::sel<"plotType">, 1));
  axesMode_ = int8_t(rt::ask_int(p, rt::sel<"axesMode">, 1));
  limitMode_ = int8_t(rt::ask_int(p, rt::sel<"limitMode">, 0));
  colorFit_ = rt::ask_int(p, rt::sel<"colorFit">, 1);
  colorSetIndex_ = rt::ask_int(p, rt::sel<"colorSetIndex">, 0);
  colorSetIndex2_ = rt::ask_int(p, rt::sel<"colorSetIndex2">, 0);
  return this;
}

// units_ is refreshed first because setControlPanel() and render() both read it. Any dataValid()
// other than 1 erases, so that an outdated plot does not stay on the screen.
PlotVw* ObPlotVw::draw() {
  setUnitsStuff();
  setControlPanel();
  ObPlotVwCfg* cfg = obConfig();
  if (cfg && cfg->dataValid() == 1) {
    getParams();
    render();
  } else {
    erasePlot();
  }
  return this;
}

ObPlotVw* ObPlotVw::erasePlot() {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  Cursor::cursorOff();
  const int32_t dev = l->currentDev();
  clear_control(dev, 1);
  background_color_index(dev, l->insideColorIndex());
  clear_view_surface(dev);
  make_picture_current(dev);
  l->updateGraphic(dev);
  gp_releasePointer();
  Cursor::cursorOn();
  return this;
}

ObPlotVw* ObPlotVw::render() {
  GraphicLayer* l = plotLayer();
  ObPlotVwCfg* cfg = obConfig();
  MatPlotDC* c = cell();
  // These checks stand before cursorOff(), so that an early return cannot leave the cursor turned
  // off.
  if (!l || !cfg || !c) return this;
  const PlotLibCalls& lib = plot_lib();
  Cursor::cursorOff();
  const int32_t dev = l->currentDev();
  clear_control(dev, 1);
  background_color_index(dev, plotColors_.plot_background);
  clear_view_surface(dev);
  make_picture_current(dev);

  const datamat* map = static_cast<const datamat*>(cfg->datamatPtr());
  rt::Object* pv = cfg->matPvDC();
  // Axis ranges in display units, y growing upwards in the frame.
  const windowInfo w = map ? map->window : windowInfo{};
  // The low 16 bits of the extent, taken as signed, are the frame height used to turn y round.
  // With H = 512, a window at y 100 with height 200 covers 212 to 412 before scaling.
  const int32_t H = int16_t(c->worldCoordExtent() & 0xFFFF);
  const double xy[4] = {w.x * units_.xyScale, (w.x + w.width) * units_.xyScale,
                        (H - (w.y + w.height)) * units_.xyScale, (H - w.y) * units_.xyScale};
  char xyFormat[kNumberFormatBytes] = {}, zFormat[kNumberFormatBytes] = {};
  (void)u_number_format(xy, 4, 9, 0, units_.xyPrec, xyFormat);

  // The z range: the data's valley to peak, then the user's full-scale settings.
  const int32_t V = trunc_int(rt::ask_double(rt::ask_obj(pv, rt::sel<"valleyNumDC">), rt::sel<"number">, 0));
  const int32_t P = trunc_int(rt::ask_double(rt::ask_obj(pv, rt::sel<"peakNumDC">), rt::sel<"number">, 0));
  // The full-scale record is applied in internal units, before zScale. Without a record the range
  // stays valley to peak.
  double zMin = V, zMax = P;
  rt::Object* p = paramObject_;
  auto* fs = static_cast<const fsValsInfo*>(p && p->respondsTo(rt::sel<"zFsVals">) ? p->perform(rt::sel<"zFsVals">).ptr()
                                                                                     : nullptr);
  if (fs) fs_vals_apply(c, units_.zUnitsConverter, fs, &zMin, &zMax);
  // The library gets whole levels but the z axis gets the untruncated range: a zMin of 10.7 gives
  // low 10 and a z start of 10.7 times zScale.
  const int32_t low = trunc_int(zMin);
  int32_t high = trunc_int(zMax);
  // A flat map would give an empty range, so it is widened by one level: 500 to 500 becomes 500 to
  // 501. The starting clip levels below then lie just outside it, at 499 and 502. The INT32 tests
  // keep these steps from overflowing.
  if (high == low) high = low == INT32_MAX ? high : high + 1;
  const double z[2] = {zMin * units_.zScale, zMax * units_.zScale};
  (void)u_number_format(z, 2, 9, 0, units_.zPrec, zFormat);

  // Limit levels, the same in both tables; without a usable limit nothing is painted.
  int32_t lower = low == INT32_MIN ? low : low - 1, upper = high == INT32_MAX ? high : high + 1;
  int32_t K = 0;
  // With limit mode 0 the cell is not asked for a limit; K stays 0 and haveLimit false.
  const bool haveLimit = limitMode_ != 0 && map_plot_limit(c, &K);
  map_limit_levels(limitMode_, P, V, haveLimit, K, &lower, &upper);
  for (tg_color_table* t : {&colorTable_, &colorTable2_}) {
    t->max_value = high;
    t->min_value = low;
    t->high_clip = upper;
    t->low_clip = lower;
  }
  int err = lib.init_plot_oblique(dev, &plotColors_, colorSetIndex_, colorSetIndex2_, &colorTable_, &colorTable2_);
  // The fit rebuilds the first table for the levels between the 0.5 and 99.5 percentiles, so that
  // a few extreme heights do not take up the colours. The second table stays as
  // init_plot_oblique() left it.
  if (colorFit_) {
    // The first failure of the set-up is the one reported: two error numbers do not combine.
    int32_t fitHi = kTgNone, fitLo = kTgNone;
    const int histErr = lib.hist_percentile_range(map, 99.5, &fitHi, 0.5, &fitLo, 0);
    if (!err) err = histErr;
    // After any failure so far the percentile levels are dropped, and the table is built with
    // kTgNone for both.
    if (err) fitHi = fitLo = kTgNone;
    const int tableErr = lib.make_color_table(colorSetIndex_, &plotColors_, &colorTable_, 0, fitLo, fitHi);
    if (!err) err = tableErr;
  }
  if (err) {
    lib.report_error("tg_init_plot_oblique", err);
    gp_releasePointer();
  } else {
    err = lib.do_plot_oblique(dev, map, low, high, xy[0], xy[1], xy[2], xy[3], z[0], z[1], xyFormat, xyFormat, zFormat,
                              units_.xyLabel, units_.xyLabel, units_.zLabel, &colorTable_, &colorTable2_, &plotColors_, plotType_, 1,
                              uint8_t(axesMode_));
    if (!err) {
      l->updateGraphic(dev);
      gp_releasePointer();
      lastDrawTime_ = u_time_sec();
    } else {
      erasePlot();
      // Error 1006 clears the plot without a report; other errors do both. erasePlot() runs its
      // own cursor off and on inside this method's pair.
      if (err != 1006) lib.report_error("tg_do_plot_oblique", err);
    }
  }
  Cursor::cursorOn();
  return this;
}

// Unit watching follows the configuration's activate and deactivate notices. A nonzero notice()
// redraws; if it is 1 and comes from the z units manager, the panel's z fields are updated as
// well, after draw() has given the panel the new units.
void ObPlotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PlotVw::updateBecause(sender, aspect);
  if (!sender) return;
  if (sender == config()) {
    if (aspect == rt::Sel(rt::sel<"activate">))
      units_.watch(this, true);
    else if (aspect == rt::Sel(rt::sel<"deactivate">))
      units_.watch(this, false);
  } else if (const int what = units_.notice(sender, aspect)) {
    draw();
    if (what == 1 && sender == units_.zUnitsMgr && controlPanel_ && controlPanel_->respondsTo(rt::sel<"updateZFsCntrls">))
      controlPanel_->perform(rt::sel<"updateZFsCntrls">);
  } else if (sender == controlPanel_ && aspect == rt::Sel(rt::sel<"userReset">)) {
    draw();
  }
}

// The units let go of this view first, while the rest of it still exists. Nulling the pointer
// keeps a repeated call from freeing the entries twice.
void ObPlotVw::terminate() {
  units_.release(this);
  delete[] colorTable2_.entries;
  colorTable2_.entries = nullptr;
  PlotVw::terminate();
}

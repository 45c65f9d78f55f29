/*
 * Draws curves of value against angle on a grid of rings and spokes, and runs the panel that sets
 * range, ring count and mean circle. A drawing refreshes the units, asks the cell for data, lays
 * out the grid, finds the data's extremes and only then scales and draws the curves, since each
 * step reads what the one before stored. The picture is composed in the layer's memory image and
 * copied to the screen at the end. The panel keeps working copies of the settings, which the view
 * reads while drawing and into which it writes back the ring count and range it used. Only "Set"
 * moves those copies into the configuration.
 */
#include "views/plots/polar_plot_vw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "plot_cells/plot_data_cells.h"
#include "plots/tidegraph/tg_buffer.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/fc_plot_vw_internal.h"

TS_CLASS(PolarPlotVwCfg, D2PlotVwCfg,
         TS_PLOT_VW_CFG_DESC "@@ciiic{c{id}{id}}{c{id}{id}}[2c][2c][2c]C{id}iiiiiiisC{id}[8i]", rt::Archivable::yes,
         TS_FIELDS(unit_, meanVisible_, division_, reserved_), TS_OP("unit", unit), TS_OP("unit:", unit),
         TS_OP("meanVisible", meanVisible), TS_OP("meanVisible:", meanVisible));
TS_CLASS(PolarCntrlPnlCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
// Neither the view nor the panel is archived, so a setting outlives its window only through the
// configuration.
TS_CLASS(PolarPlotVw, PlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("redraw:", redraw),
         TS_OP("drawAgain:", drawAgain));
TS_CLASS(PolarCntrlPnl, PCntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("update", update),
         TS_OP("userReset", userReset), TS_OP("saveChanges", saveChanges), TS_OP("toggleShowMean", toggleShowMean),
         TS_OP("cycleUnit", cycleUnit), TS_OP("userPushed:", userPushed), TS_OP("yUnit:", yUnit),
         TS_OP("yDecPlaces:", yDecPlaces), TS_OP("yUnitSTR:", yUnitSTR), TS_OP("division:", division),
         TS_OP("scale:", scale), TS_OP("minmax::", minmax), TS_OP("updateYFsCntrls", updateYFsCntrls),
         TS_OP("getYInputUpper", getYInputUpper), TS_OP("getYInputLower", getYInputLower),
         TS_OP("showMean", showMean));

using fcplot::named;

namespace {

// Marks a missing ring count: gridFor then takes 16, and a configured bound with this value counts
// as not given.
constexpr int32_t kNoCount = 2147483640;
// The unit from which plotData converts the range bounds it is given.
constexpr int32_t kMicrons = 17;

// HUGE_VAL stands for an unset value throughout, so it is refused together with infinities and
// NaN.
bool polar_some(double v) { return v != HUGE_VAL && std::isfinite(v); }

}  // namespace

// ---- the configurations

Config* PolarPlotVwCfg::initInterface() {
  D2PlotVwCfg::initInterface();
  unit_ = 0;
  meanVisible_ = 0;
  // Unset bounds make the first drawing choose its range from the data, and an unset division
  // gives the default ring count.
  fsValsInfo* r = yFsVals();
  r->mode = 0;
  r->first = {0, HUGE_VAL};
  r->second = {0, HUGE_VAL};
  division_ = {0, HUGE_VAL};
  return this;
}

const rt::Class* PolarPlotVwCfg::normalViewClass() { return PolarPlotVw::staticClass(); }
const rt::Class* PolarPlotVwCfg::normalCPCfgClass() { return PolarCntrlPnlCfg::staticClass(); }

Config* PolarCntrlPnlCfg::initInterface() {
  StdVwCfg::initInterface();
  titleSTR("Polar Plot");
  iconized(1);
  sharedWhenAttached(1);
  return this;
}
const rt::Class* PolarCntrlPnlCfg::normalViewClass() { return PolarCntrlPnl::staticClass(); }

// ---- geometry

PolarPlotVw::Grid PolarPlotVw::gridFor(int32_t w, int32_t h, int32_t divisions) {
  // The centre lies in the middle of the image less 20 rows, and 20 pixels around the rings are
  // kept for the angle labels. Spacing is a whole number of pixels, so the outer radius may fall
  // short of the room there is. For 400 by 420 pixels and 16 divisions, cx and cy are 200, spacing
  // is 180 / 16 = 11 and outer is 176. An image too small for the margin gives spacing 0.
  Grid g;
  g.cx = w / 2;
  g.cy = (h - 20) / 2;
  g.divisions = divisions < 2 || divisions == kNoCount ? 16 : divisions;
  g.spacing = std::max(0, std::min(g.cx, g.cy) - 20) / g.divisions;
  g.outer = g.divisions * g.spacing;
  return g;
}

// Widens the data's range by a quarter of its width at each end: 2 to 6 becomes 1 to 7. Equal ends
// stay equal, which plotData then treats as no range.
void PolarPlotVw::autoRange(double lo, double hi, double* rMin, double* rMax) {
  const double d = hi - lo;
  *rMax = hi + 0.25 * d;
  *rMin = lo - 0.25 * d;
}

// ---- creation

rt::Object* PolarPlotVw::client2D() const {
  rt::Object* c = client();
  return c && c->isKindOf(D2PlotDC::staticClass()) ? c : nullptr;
}

PolarPlotVwCfg* PolarPlotVw::polarConfig() const {
  StdVwCfg* c = config();
  return c && c->isKindOf(PolarPlotVwCfg::staticClass()) ? static_cast<PolarPlotVwCfg*>(c) : nullptr;
}

rt::Object* PolarPlotVw::polarPanel() const {
  return controlPanel_ && controlPanel_->isKindOf(PolarCntrlPnl::staticClass()) ? controlPanel_ : nullptr;
}

// Adds or removes the view as a dependent of the units manager and the converter; either may be
// missing.
void PolarPlotVw::watch(bool on) {
  for (rt::Object* o : {yUnitsMgr_, yUnitsConverter_}) {
    if (!o) continue;
    if (on)
      o->addDependent(this);
    else
      o->removeDependent(this);
  }
}

PlotVw* PolarPlotVw::initPlotView() {
  PlotVw::initPlotView();
  PolarPlotVwCfg* cfg = polarConfig();
  auto* c = static_cast<D2PlotDC*>(client2D());
  // Both pointers must be in place before watch and setUnitsStuff, which work through them.
  yUnitsMgr_ = cfg ? cfg->yUnitsMgr() : nullptr;
  yUnitsConverter_ = c ? c->yUnitsConverter() : nullptr;
  watch(true);
  setUnitsStuff();
  meanVisible_ = cfg ? cfg->meanVisible() : 0;
  radialScale_ = 0;
  ringSpacing_ = 7;
  ringCount_ = 0;
  const double d = cfg ? cfg->divisionFsVal()->value : HUGE_VAL;
  // The range is tested before the cast because converting a double outside the int32_t range is
  // undefined.
  divisions_ = polar_some(d) && d < 2147483647.0 && d > -2147483648.0 ? int32_t(d) : kNoCount;
  radialMax_ = cfg ? cfg->yFsVals()->first.value : HUGE_VAL;
  radialMin_ = cfg ? cfg->yFsVals()->second.value : HUGE_VAL;
  return this;
}

Layer* PolarPlotVw::defaultApplicationLayer() {
  GraphicLayer* l = GraphicLayer::newFromXformPixeldepth(GraphicLayer::staticClass(), this, 64, 0);
  // Without a graphic layer the view falls back to the plain one; plotLayer then answers null and
  // the drawing steps do nothing.
  if (!l) {
    GraphicLayer::reportNoLayer(this);
    return PlotVw::defaultApplicationLayer();
  }
  l->redrawSelector(rt::sel<"redraw:">);
  l->borderWidth(0);
  l->mappingMode(0);
  l->clipIndicator(2);
  l->backgroundColorIndex(named(&ColorMap::whiteIndex));
  return l;
}

GraphicLayer* PolarPlotVw::plotLayer() const {
  Layer* l = applicationLayer();
  return l && l->isKindOf(GraphicLayer::staticClass()) ? static_cast<GraphicLayer*>(l) : nullptr;
}

Menu1* PolarPlotVw::defaultMenu() {
  Menu1* menu = menuEntry(defaultWindowTypeSTR(), rt::sel<"menuSelection:">, this);
  menu->append(menuEntry("Show Controller", rt::sel<"activateControlPanel">, this));
  // The units submenu appears only when the configuration supplied a manager.
  if (yUnitsMgr_) menu->append(submenuOf("Y Units", yUnitsMgr_->perform(rt::sel<"unitsMenuCltn">).obj()));
  menu->append(menuEntry("Copy to Clipboard", rt::sel<"copytoClipBoard">, this));
  menu->append(submenuOf("Window Control", windowControlMenuCltn()));
  return menu;
}

// ---- units

double PolarPlotVw::convert(double v, int32_t from, int32_t to) const {
  // The value passes through unchanged when the units agree or there is no usable converter.
  if (from == to || !yUnitsConverter_ || !yUnitsConverter_->isKindOf(UnCvtr::staticClass())) return v;
  return static_cast<UnCvtr*>(yUnitsConverter_)->convertFromTo(v, from, to);
}

PolarPlotVw* PolarPlotVw::setUnitsStuff() {
  auto* c = static_cast<D2PlotDC*>(client2D());
  if (!c) return this;
  yDisplayPrec_ = int16_t(c->internalYPrec());
  // The cell's internal unit is the starting point and stays in force when no conversion is
  // possible.
  yDisplayUnits_ = c->internalYUnits();
  if (yUnitsConverter_ && yUnitsConverter_->isKindOf(UnCvtr::staticClass())) {
    auto* cv = static_cast<UnCvtr*>(yUnitsConverter_);
    const int32_t internal = c->internalYUnits();
    const int32_t want = yUnitsMgr_ ? static_cast<UnitsMgr*>(yUnitsMgr_)->currentUnits() : internal;
    // The manager's unit wins if the converter can reach it. Failing that, internal unit 85 is
    // shown in unit 84 where possible.
    if (cv->canConvertFromTo(internal, want))
      yDisplayUnits_ = want;
    else if (internal == 85 && cv->canConvertFromTo(85, 84))
      yDisplayUnits_ = 84;
    // The number of decimals has to follow the unit, so it is converted from the internal unit to
    // the one just chosen.
    yDisplayPrec_ = int16_t(cv->convertPrecFromTo(yDisplayPrec_, internal, yDisplayUnits_));
  }
  // A label supplied by the cell takes precedence over the unit's abbreviation; unit 0 without a
  // label gives an empty text. At most 9 characters are kept.
  const char* label = *c->yLabelAbbrev() ? c->yLabelAbbrev() : yDisplayUnits_ ? Units::abbrevSTR(yDisplayUnits_) : "";
  std::snprintf(yUnitLabel_, sizeof yUnitLabel_, "%.9s", label ? label : "");
  return this;
}

// Hands the panel the display unit, its label and one decimal more than the display precision. It
// runs after setUnitsStuff, which sets all three.
PlotVw* PolarPlotVw::setControlPanel() {
  rt::Object* p = polarPanel();
  if (!p) return this;
  p->perform(rt::sel<"yUnit:">, yDisplayUnits_);
  p->perform(rt::sel<"yUnitSTR:">, static_cast<const char*>(yUnitLabel_));
  p->perform(rt::sel<"yDecPlaces:">, int32_t(yDisplayPrec_ + 1));
  return this;
}

// ---- drawing

PlotVw* PolarPlotVw::draw() {
  // The units come first because the panel's fields and the range shown in them are expressed in
  // the display unit.
  setUnitsStuff();
  setControlPanel();
  rt::Object* c = client2D();
  // The request precedes the validity question, so the answer reflects the cell after it was asked
  // for data.
  if (c && c->respondsTo(rt::sel<"requestData">)) c->perform(rt::sel<"requestData">);
  drawnDataValid_ = c && c->respondsTo(rt::sel<"dataValid">) ? int32_t(c->perform(rt::sel<"dataValid">).integer()) : 0;
  Cursor::cursorOff();
  GraphicLayer* l = plotLayer();
  plotDevice_ = l ? l->memory() : 0;
  curvesDrawn_ = 0;
  // Only the answer 1 counts as valid; anything else clears the image to the layer's inside
  // colour.
  if (drawnDataValid_ == 1 && l) {
    drawBackground();
    drawAxes();
    getData();
    findDataMinMax();
    plotData();
  } else {
    erasePlot();
  }
  // Runs in both cases, so an erased image reaches the screen as well.
  updatePlot();
  Cursor::cursorOn();
  lastDrawTime_ = u_time_sec();
  return this;
}

PolarPlotVw* PolarPlotVw::drawAgain(int32_t) {
  // Background, grid and curves as at a full drawing: the curves are not left off.
  if (drawnDataValid_ == 1) draw();
  return this;
}

namespace {
// Describes the layer's memory image as a buffer sharing its pixels. Answers false, leaving out
// untouched, when there is no layer, no pixel data or no area.
bool image_of(GraphicLayer* l, tg_smd_buffer* out) {
  GraphicBuffer* g = l ? l->imagePtr() : nullptr;
  if (!g || !g->data || g->width <= 0 || g->height <= 0) return false;
  *out = tg_smd_buffer{g->width, g->height, g->data, g->depth, g->device};
  return true;
}
}  // namespace

PolarPlotVw* PolarPlotVw::drawBackground() {
  tg_smd_buffer img{};
  if (!image_of(plotLayer(), &img)) return this;
  // Print colours apply only while a capture is running with them switched on and the image is 24
  // bits deep.
  const bool print = gp_isCapturing() && gp_usingPrintColors() && img.depth == 24;
  tg_smd_fill_color(&img, print ? named(&ColorMap::blackIndex) : named(&ColorMap::lightGreyIndex));
  return this;
}

PolarPlotVw* PolarPlotVw::erasePlot() {
  tg_smd_buffer img{};
  GraphicLayer* l = plotLayer();
  if (image_of(l, &img)) tg_smd_fill_color(&img, l->insideColorIndex());
  return this;
}

// Makes the layer's picture current before copying it to the screen.
PolarPlotVw* PolarPlotVw::updatePlot() {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  make_picture_current(l->memory());
  l->memoryToScreen();
  gp_releasePointer();
  return this;
}

// The grid's points count y up from the image's bottom row; the device counts down from its top.
void PolarPlotVw::moveTo(int32_t dev, int32_t x, int32_t y) { dcmove(dev, x, imageHeight_ - 1 - y); }
void PolarPlotVw::drawTo(int32_t dev, int32_t x, int32_t y) { dcdraw(dev, x, imageHeight_ - 1 - y); }

// Draws rings, spokes and angle labels, and stores the geometry that plotData and plotMean use. It
// must therefore run before them in every drawing.
PolarPlotVw* PolarPlotVw::drawAxes() {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  const int32_t dev = plotDevice_ = l->memory();
  drawing_mode(dev, 3);
  if (rt::Object* p = polarPanel()) {
    // A panel entry above 1 replaces the count in use, with any fraction cut off: 12.7 gives 12
    // rings. An empty or unusable entry leaves the previous count.
    const double v = static_cast<PolarCntrlPnl*>(p)->divisionFsVal()->value;
    if (polar_some(v) && v > 1 && v < 2147483647.0) divisions_ = int32_t(v);
  }
  imageHeight_ = int32_t(pt_y(l->extent()));
  grid_ = gridFor(int32_t(pt_x(l->extent())), imageHeight_, divisions_);
  // gridFor may have put its default in place of an unusable count, so the corrected value is read
  // back.
  divisions_ = grid_.divisions;
  ringSpacing_ = grid_.spacing;
  ringCount_ = grid_.divisions;
  const int32_t cx = grid_.cx, cy = grid_.cy;
  line_type(dev, 2);
  line_color_index(dev, named(&ColorMap::darkGreyIndex));
  const double rad = std::numbers::pi / 180;
  for (int32_t k = 1; k <= divisions_; ++k) {
    const int32_t r = k * ringSpacing_;
    // The outermost ring is set apart from the inner ones by line type 0.
    if (k == divisions_) line_type(dev, 0);
    moveTo(dev, cx + r, cy);
    // Starting at angle 0 and going on to 360 degrees inclusive closes the ring in steps of one
    // degree.
    for (int d = 0; d <= 360; ++d) drawTo(dev, int32_t(cx + r * std::cos(d * rad)), int32_t(cy + r * std::sin(d * rad)));
  }
  line_type(dev, 2);
  outerRadius_ = divisions_ * ringSpacing_;
  // The spokes are aimed one pixel beyond the outermost ring.
  const int32_t R = outerRadius_ + 1;
  for (int d = 0; d < 360; d += 15) {
    moveTo(dev, cx, cy);
    drawTo(dev, int32_t(cx + R * std::cos(d * rad)), int32_t(cy + R * std::sin(d * rad)));
  }
  character_height(dev, 0.04f);
  text_color_index(dev, named(&ColorMap::whiteIndex));
  text_alignment(dev, 6, 2, 0, 0);
  labels_.clear();
  // Label positions are fractions of twice the centre coordinates, so 0.5 is the centre. The
  // fallback of 1 prevents a division by zero in a tiny image.
  const double w2 = cx > 0 ? 2.0 * cx : 1, h2 = cy > 0 ? 2.0 * cy : 1;
  // Each label is remembered in labels_ as well as drawn.
  auto put = [&](const char* t, double x, double y) {
    Label lb{};
    std::snprintf(lb.text, sizeof lb.text, "%s", t);
    lb.x = float(x), lb.y = float(y);
    labels_.push_back(lb);
    text2d(dev, lb.x, lb.y, lb.text);
  };
  // With cx 200 and an outer radius of 176, L is 186: "0" lands at 386 / 400 = 0.965 and "180" at
  // (200 - 186 - 10) / 400 = 0.01.
  const int32_t L = outerRadius_ + 10;
  put("0", (cx + L) / w2, 0.5);
  put("180", (cx - L - 10) / w2, 0.5);
  put("90", 0.5, (cy + L) / h2);
  put("270", 0.5, (cy - L) / h2);
  for (unsigned a = 15; a < 360; a += 15) {
    // The four axis labels are already placed above with their own offsets.
    if (a % 90 == 0) continue;
    const int32_t px = int32_t(cx + R * std::cos(a * rad)), py = int32_t(cy + R * std::sin(a * rad));
    // Moves the label 10 pixels away from the centre in both directions. At 45 degrees with cx 200
    // and R 177, px is 325 and the label's x is 335 / 400 = 0.8375.
    const int dx = a < 90 || a > 270 ? 10 : -10, dy = a < 180 ? 10 : -10;
    char t[8];
    std::snprintf(t, sizeof t, "%u", a);
    put(t, (px + dx) / w2, (py + dy) / h2);
  }
  // The panel is told the count actually drawn, which may be the default rather than its own
  // entry.
  if (rt::Object* p = polarPanel(); p && yUnitsConverter_) static_cast<PolarCntrlPnl*>(p)->division(divisions_);
  return this;
}

PolarPlotVw* PolarPlotVw::getData() {
  auto* c = static_cast<D2PlotDC*>(client2D());
  if (c) (void)c->putDataInto(&data_);  // the cell reports a failure
  return this;
}

PolarPlotVw* PolarPlotVw::findDataMinMax() {
  // The extremes start the wrong way round, so without a single value the minimum stays above the
  // maximum. plotData recognises missing data by that.
  yDataMin_ = HUGE_VAL, yDataMax_ = -HUGE_VAL;
  for (const flt_pnt2_ary& v : data_)
    for (int32_t i = 0; i < v.count; ++i) {
      const float y = v.items[i].y;
      // The marker for a missing value must not enter the range.
      if (y == D2PlotDC::kNoValue) continue;
      yDataMin_ = std::min(yDataMin_, double(y));
      yDataMax_ = std::max(yDataMax_, double(y));
    }
  return this;
}

// Chooses the radial range, derives the scale and draws the mean circle and the curves. Relies on
// the geometry from drawAxes and the extremes from findDataMinMax. Fewer than 4 rings get no
// curves.
PolarPlotVw* PolarPlotVw::plotData() {
  if (ringCount_ < 4) return this;
  auto* c = static_cast<D2PlotDC*>(client2D());
  const int32_t internal = c ? c->internalYUnits() : 0;
  // Both automatic bounds stay unset unless at least one value was found.
  double autoMin = HUGE_VAL, autoMax = HUGE_VAL;
  if (yDataMin_ <= yDataMax_) autoRange(yDataMin_, yDataMax_, &autoMin, &autoMax);
  rt::Object* p = polarPanel();
  const fsValsInfo* R = nullptr;
  bool bySet = false;
  // A polar panel is the source of the range when there is a converter; otherwise the
  // configuration is.
  if (p && yUnitsConverter_) {
    R = static_cast<PolarCntrlPnl*>(p)->yFsVals();
    bySet = true;
  } else if (PolarPlotVwCfg* cfg = polarConfig()) {
    R = cfg->yFsVals();
  }
  auto bound = [&](const fsEntry& e, double otherwise) {
    // The panel marks its bounds with a set flag, while a configured bound counts when its value
    // is finite and not kNoCount. The two bounds are judged separately, so one can be given and
    // the other automatic.
    const bool given = bySet ? e.set != 0 : polar_some(e.value) && e.value != double(kNoCount);
    return given ? convert(e.value, kMicrons, internal) : otherwise;
  };
  radialMax_ = R ? bound(R->first, autoMax) : autoMax;
  radialMin_ = R ? bound(R->second, autoMin) : autoMin;
  const double span = radialMax_ - radialMin_;
  // No data or a range of zero width has no scale: the grid stays, without curves or mean.
  if (!polar_some(radialMax_) || !polar_some(radialMin_) || !(span != 0) || !std::isfinite(span)) {
    radialScale_ = 0;
    tb_printf("PolarPlotVw: no radial range\n");
    return this;
  }
  // Pixels per internal unit: an outer radius of 176 over a span of 8 gives 22.
  radialScale_ = double(divisions_ * ringSpacing_) / span;
  if (p && yUnitsConverter_) {
    auto* panel = static_cast<PolarCntrlPnl*>(p);
    // The scale shown is the value step from ring to ring, here in display units: a span of 8 over
    // 16 rings is 0.5.
    panel->scale(convert(span / divisions_, internal, yDisplayUnits_));
    panel->minmax(convert(radialMin_, internal, yDisplayUnits_), convert(radialMax_, internal, yDisplayUnits_));
  }
  const int32_t dev = plotDevice_;
  drawing_mode(dev, 3);
  // Drawn before the curves so that they lie on top of it.
  if (meanVisible_ == 1) plotMean();
  line_type(dev, 0);
  const int32_t cx = grid_.cx, cy = grid_.cy;
  const double outer = double(divisions_ * ringSpacing_);
  // The first four curves have a colour each; further ones share the last.
  const int32_t colors[4] = {named(&ColorMap::greenIndex), named(&ColorMap::cyanIndex), named(&ColorMap::blueIndex),
                             named(&ColorMap::redIndex)};
  for (size_t i = 0; i < data_.size(); ++i) {
    const flt_pnt2_ary& v = data_[i];
    if (v.count <= 0) continue;
    line_color_index(dev, colors[std::min<size_t>(i, 3)]);
    // down tells whether the next point continues a line or starts a new one after a gap.
    bool down = true;
    const bool first = v.items[0].y != D2PlotDC::kNoValue;
    int32_t fx = 0, fy = 0;
    if (first) {
      // The first point is set on the axis at angle 0 and remembered for closing the curve.
      fx = int32_t(cx + (v.items[0].y - radialMin_) * radialScale_), fy = cy;
      moveTo(dev, fx, fy);
    } else {
      down = false;
    }
    for (int32_t j = 1; j < v.count; ++j) {
      const flt_pnt2 q = v.items[j];
      // A missing value lifts the pen, so the curve shows a gap instead of a line across it.
      if (q.y == D2PlotDC::kNoValue) {
        down = false;
        continue;
      }
      // With a lower bound of 1 and a scale of 22, the value 5 lies 88 pixels from the centre.
      const float r = float((q.y - radialMin_) * radialScale_);
      // Points beyond the outermost ring are left out and interrupt the line in the same way.
      if (r > outer) {
        down = false;
        continue;
      }
      // The angle q.x is in radians, as cos and sin take it.
      const int32_t px = int32_t(cx + r * std::cos(q.x)), py = int32_t(cy - r * std::sin(q.x));
      if (!down) {
        moveTo(dev, px, py);
        down = true;
      } else {
        drawTo(dev, px, py);
      }
    }
    // fx and fy hold a position only when the first point had a value, so only such a curve is
    // closed.
    if (first) drawTo(dev, fx, fy);
    ++curvesDrawn_;
  }
  return this;
}

// Draws the circle on which the value 0 lies; no average is computed here. With a lower bound of
// -4 and a scale of 22 its radius is 88 pixels. Needs radialMin_ and radialScale_ of the current
// drawing.
PolarPlotVw* PolarPlotVw::plotMean() {
  const int32_t dev = plotDevice_;
  line_type(dev, 2);
  line_color_index(dev, named(&ColorMap::whiteIndex));
  const float r = float((0 - radialMin_) * radialScale_);
  const int32_t cx = grid_.cx, cy = grid_.cy;
  const double rad = std::numbers::pi / 180;
  moveTo(dev, int32_t(cx + r), cy);
  for (int d = 1; d <= 360; ++d) drawTo(dev, int32_t(cx + r * std::cos(d * rad)), int32_t(cy - r * std::sin(d * rad)));
  return this;
}

// Sorts notices by sender after the base class has handled them. A freed manager or converter is
// forgotten at once, so later drawings do not reach it.
void PolarPlotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PlotVw::updateBecause(sender, aspect);
  if (!sender) return;
  const bool isFree = aspect == rt::Sel(rt::sel<"free">);
  if (sender == config()) {
    // The view listens to the units objects only while its configuration is active.
    if (aspect == rt::Sel(rt::sel<"activate">))
      watch(true);
    else if (aspect == rt::Sel(rt::sel<"deactivate">))
      watch(false);
    return;
  }
  if (sender == yUnitsMgr_) {
    if (isFree) {
      yUnitsMgr_ = nullptr;
    } else if (aspect == rt::Sel(rt::sel<"currentUnits">)) {
      draw();
      // The panel's fields are converted again after draw, which has passed the new display unit
      // to the panel.
      if (rt::Object* p = polarPanel()) static_cast<PolarCntrlPnl*>(p)->updateYFsCntrls();
    }
    return;
  }
  if (sender == yUnitsConverter_) {
    if (isFree)
      yUnitsConverter_ = nullptr;
    else if (aspect == rt::Sel(rt::sel<"changed">))
      draw();
    return;
  }
  if (sender == controlPanel_ && !isFree) {
    if (aspect == rt::Sel(rt::sel<"toggleShowMean">)) {
      // The view keeps its own copy of the mean setting, so it is taken from the panel before the
      // redraw.
      meanVisible_ = static_cast<PolarCntrlPnl*>(polarPanel())->showMean();
      draw();
    } else if (aspect == rt::Sel(rt::sel<"cycleUnit">) || aspect == rt::Sel(rt::sel<"userReset">)) {
      draw();
    }
  }
}

void PolarPlotVw::terminate() {
  D2PlotDC::freeCurves(&data_);
  // Must precede the clearing of the pointers, through which watch finds the objects to leave.
  watch(false);
  yUnitsMgr_ = yUnitsConverter_ = nullptr;
  PlotVw::terminate();
}

// ---- the panel

PolarPlotVwCfg* PolarCntrlPnl::polarConfig() const {
  return plotConfig_ && plotConfig_->isKindOf(PolarPlotVwCfg::staticClass()) ? static_cast<PolarPlotVwCfg*>(plotConfig_)
                                                                              : nullptr;
}

namespace {
LabelValueLabel* polar_field(const char* label, bool editable) {
  NumEdit* e = NumEdit::create(NumEdit::staticClass());
  e->maxValueSize(9);
  // The blank second label holds the place of the unit, which yUnitSTR fills in later.
  LabelValueLabel* f = LabelValueLabel::createInterfaceForLabel1Label2(e, label, "      ");
  if (!editable) f->disableEditing();
  return f;
}
}  // namespace

StdVw* PolarCntrlPnl::createLayers() {
  PCntrlPnl::createLayers();
  // Fields that already exist are kept, so a repeated call does not build a second set.
  if (!applicationLayer() || yFirst_) return this;
  // Notices stay off while the fields are made and laid out, so that none is taken for user input.
  fieldNotices_ = 0;
  yFirst_ = polar_field(" yMax: ", true);
  ySecond_ = polar_field(" yMin: ", true);
  NumEdit* d = NumEdit::create(NumEdit::staticClass());
  d->formatSTR("%2.0f");
  // The smallest entry is 4, the lowest ring count for which plotData draws curves; an empty field
  // is allowed too.
  d->minIncludeMaxInclude(4, 1, HUGE_VAL, 1);
  d->noEntryOK(1);
  divisionField_ = LabelValue::createInterfaceForLabelSTR(d, "  Div: ");
  scaleField_ = polar_field("Scale: ", false);
  initLayers();
  fieldNotices_ = 1;
  return this;
}

PolarCntrlPnl* PolarCntrlPnl::initLayers() {
  Layer* app = applicationLayer();
  if (!app) return this;
  // The order matters: reset finds the "Show Mean" latch at index 3. With three buttons to a
  // column, the two blank ones fill up the second.
  static const PanelButton kinds[6] = {{"Update", rt::sel<"update">, 0},          {"Reset", rt::sel<"userReset">, 0},
                                       {"Set", rt::sel<"saveChanges">, 0},        {"Show Mean", rt::sel<"toggleShowMean">, 2},
                                       {"", rt::sel<"ignore">, 1},                {"", rt::sel<"ignore">, 1}};
  for (int i = 0; i < 6; ++i) {
    Button* b = buttons_[i] = Button::str(DialogButton::staticClass(), "");
    b->client(this);
    b->attachTo(app);
  }
  borderWidth(3);
  // The width is fixed and the panel formatted before the fields are placed, since they are
  // centred on the application layer.
  extent(pt_make(262, pt_y(extent())));
  format();
  int y = app->top();
  for (LabelValueLabel* f : {yFirst_, ySecond_, scaleField_})
    if (f) f->attachTo(app);
  if (divisionField_) divisionField_->attachTo(app);
  for (BorderLayer* l : {static_cast<BorderLayer*>(yFirst_), static_cast<BorderLayer*>(ySecond_),
                         static_cast<BorderLayer*>(divisionField_), static_cast<BorderLayer*>(scaleField_)}) {
    l->borderWidth(2);
    l->outsideExtent(pt_make(kFieldW, kFieldH));
    l->outsideOrigin(pt_make(int16_t(app->centerX() - kFieldW / 2), int16_t(y)));
    // Each field starts where the one before it ends.
    y = l->adjacentBottom();
  }
  for (LabelValueLabel* f : {yFirst_, ySecond_, scaleField_}) refit(f);
  layOutButtons(buttons_, kinds, 6, 3, 107);
  return this;
}

// A field that takes a new label is formatted to its contents; the panel's fields keep their
// frame all the same, so that the column stays one width and no field runs into the next.
void PolarCntrlPnl::refit(LabelValueLabel* f) {
  if (!f) return;
  // The position is noted before formatting and put back after the frame has its fixed size; the
  // labels and the value are then centred again in that frame.
  const PT at = f->outsideOrigin();
  f->format();
  f->outsideExtent(pt_make(kFieldW, kFieldH));
  f->outsideOrigin(at);
  for (Layer* part : {static_cast<Layer*>(f->label1()), f->value(), static_cast<Layer*>(f->label2())})
    if (part) part->centerY(f->centerY());
}

// The scale field is not watched, since it only displays a result and cannot be edited.
void PolarCntrlPnl::watch(bool on) {
  for (rt::Object* o : {yCvtr_.get(), static_cast<rt::Object*>(yFirst_), static_cast<rt::Object*>(ySecond_),
                        static_cast<rt::Object*>(divisionField_)}) {
    if (!o) continue;
    if (on)
      o->addDependent(this);
    else
      o->removeDependent(this);
  }
}

PCntrlPnl* PolarCntrlPnl::reset() {
  PolarPlotVwCfg* c = polarConfig();
  if (!c) return this;
  // The first call also binds the panel to the cell's converter. bound_ is set before the inner
  // call, so that call takes the ordinary path below instead of recursing again.
  if (!bound_) {
    bound_ = 1;
    rt::Object* k = c->client();
    yCvtr_ = k && k->isKindOf(D2PlotDC::staticClass()) ? static_cast<D2PlotDC*>(k)->yUnitsConverter() : nullptr;
    reset();
    // Listening begins after the fields have been filled, so the first filling is not heard as
    // input.
    watch(true);
    division_ = *c->divisionFsVal();
    // An unset division shows as an empty field.
    char t[32] = "";
    if (polar_some(division_.value)) std::snprintf(t, sizeof t, "%2.0f", division_.value);
    fieldNotices_ = 0;
    if (divisionField_ && divisionField_->value()) static_cast<StringLayer*>(divisionField_->value())->assignSTR(t);
    fieldNotices_ = 1;
    return this;
  }
  division_ = *c->divisionFsVal();
  yFsVals_ = *c->yFsVals();
  // Needs yFsVals_ already replaced, because the fields are written from it.
  updateYFsCntrls();
  showMean_ = uint8_t(c->meanVisible());
  if (Button* b = buttons_[3]) {
    // The latch is touched only when it disagrees with the setting.
    if (showMean_ && !b->latched()) b->latch();
    if (!showMean_ && b->latched()) b->unlatch();
  }
  return this;
}

PolarCntrlPnl* PolarCntrlPnl::update() {
  changed(rt::sel<"changed">);
  return this;
}

PolarCntrlPnl* PolarCntrlPnl::userReset() {
  // The settings are read back before the notice goes out, because the view reads the panel while
  // it redraws.
  reset();
  changed(rt::sel<"userReset">);
  return this;
}

// Stores the working copies in the configuration, where a later reset finds them. No redraw is
// asked for here.
PolarCntrlPnl* PolarCntrlPnl::saveChanges() {
  if (PolarPlotVwCfg* c = polarConfig()) {
    c->divisionFsVal(division_);
    c->yFsVals(yFsVals_);
    c->unit(unit_)->meanVisible(showMean_);
  }
  return this;
}

PolarCntrlPnl* PolarCntrlPnl::toggleShowMean() {
  showMean_ = showMean_ ? 0 : 1;
  // The flag is flipped before the notice, on which the view reads showMean.
  changed(rt::sel<"toggleShowMean">);
  return this;
}

PolarCntrlPnl* PolarCntrlPnl::cycleUnit() {
  changed(rt::sel<"cycleUnit">);
  return this;
}

PolarCntrlPnl* PolarCntrlPnl::userPushed(Button* b) {
  pushed(b);
  return this;
}

PolarCntrlPnl* PolarCntrlPnl::yUnitSTR(const char* t) {
  // A new label changes the field's contents, so each field is fitted to its frame again.
  for (LabelValueLabel* f : {yFirst_, ySecond_, scaleField_})
    if (f) refit(f->setLabel2STR(t ? t : ""));
  return this;
}

PolarCntrlPnl* PolarCntrlPnl::division(int32_t n) {
  // Taken like a typed entry (also when the text is the same): the panel keeps the count in use.
  char t[16];
  std::snprintf(t, sizeof t, "%2d", int(n));
  writeField(divisionField_, t);
  // The count is read back from the field, so division_ holds what the field accepted.
  if (divisionField_) division_.value = divisionField_->valueAsDouble();
  return this;
}

PolarCntrlPnl* PolarCntrlPnl::scale(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%.3g", v);
  writeField(scaleField_, t);
  return this;
}

// Both values must be in the display unit, because getInput converts them from it to the cell's
// standard unit. The upper field has index 0 and takes max.
PolarCntrlPnl* PolarCntrlPnl::minmax(double min, double max) {
  // Taken like typed entries: the range just drawn stays in force for the next drawings.
  const std::pair<LabelValueLabel*, double> both[2] = {{yFirst_, max}, {ySecond_, min}};
  for (int i = 0; i < 2; ++i) {
    LabelValueLabel* f = both[i].first;
    if (!f) continue;
    char t[32];
    std::snprintf(t, sizeof t, "%.9g", both[i].second);
    writeField(f, t);
    getInput(i);
  }
  return this;
}

// Converts in place between the panel's display unit and the cell's standard one. Without a
// converter the value counts as converted and stays as it is; a result that is not finite gives 0
// and leaves v untouched.
int32_t PolarCntrlPnl::yCnvrt(double* v, int32_t toStandard) {
  if (!yCvtr_ || !yCvtr_->isKindOf(UnCvtr::staticClass())) return 1;
  rt::Object* k = plotConfig_ ? plotConfig_->client() : nullptr;
  const int32_t s = k && k->isKindOf(D2PlotDC::staticClass()) ? static_cast<D2PlotDC*>(k)->standardYUnits() : 0;
  auto* cv = static_cast<UnCvtr*>(yCvtr_);
  const double r = toStandard ? cv->convertFromTo(*v, yUnit_, s) : cv->convertFromTo(*v, s, yUnit_);
  if (!polar_some(r)) return 0;
  *v = r;
  return 1;
}

PolarCntrlPnl* PolarCntrlPnl::updateYFsCntrls() {
  if (!yFirst_) return this;
  static const char* const labels[4][2] = {
      {" yMax: ", " yMin: "}, {" yCtr: ", " yRng: "}, {" yMax: ", " yRng: "}, {" yMin: ", " yRng: "}};
  // The mode picks the pair of labels, so mode 1 shows centre and range; a mode outside 0 to 3 is
  // shown as 0.
  const int mode = yFsVals_.mode >= 0 && yFsVals_.mode < 4 ? yFsVals_.mode : 0;
  const fsEntry* entries[2] = {&yFsVals_.first, &yFsVals_.second};
  LabelValueLabel* fields[2] = {yFirst_, ySecond_};
  for (int i = 0; i < 2; ++i) {
    double v = entries[i]->value;
    // The conversion works on the local v, so the stored entry keeps its standard unit.
    if (entries[i]->set && polar_some(v) && yCnvrt(&v, 0))
      showNumber(fields[i], v, yDecPlaces_);
    else
      writeField(fields[i], "");
    refit(fields[i]->setLabel1STR(labels[mode][i]));
  }
  return this;
}

// Takes the entry of one field, 0 for the upper and 1 for the lower. The standard value is stored,
// while the field shows the typed number again with the panel's decimals.
PolarCntrlPnl* PolarCntrlPnl::getInput(int which) {
  LabelValueLabel* f = which == 0 ? yFirst_ : ySecond_;
  fsEntry* e = which == 0 ? &yFsVals_.first : &yFsVals_.second;
  if (!f) return this;
  const double typed = f->valueAsDouble();
  double v = typed;
  if (polar_some(typed) && yCnvrt(&v, 1)) {
    *e = {1, v};
    showNumber(f, typed, yDecPlaces_);
    return this;
  }
  // Only the flag is cleared; the old number stays in the entry, so readers must look at set
  // first.
  e->set = 0;
  writeField(f, "");
  return this;
}

void PolarCntrlPnl::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PCntrlPnl::updateBecause(sender, aspect);
  if (!sender) return;
  if (aspect == rt::Sel(rt::sel<"free">)) {
    // The controls go together, so when one is freed all pointers to them are dropped. The other
    // watched fields are left first, except the sender, which is already going.
    if (sender == yFirst_ || sender == ySecond_ || sender == divisionField_ || sender == scaleField_) {
      for (rt::Object* o : {static_cast<rt::Object*>(yFirst_), static_cast<rt::Object*>(ySecond_),
                            static_cast<rt::Object*>(divisionField_)})
        if (o && o != sender) o->removeDependent(this);
      yFirst_ = ySecond_ = scaleField_ = nullptr;
      divisionField_ = nullptr;
      for (Button*& b : buttons_) b = nullptr;
    }
    return;
  }
  // While the panel writes into its own fields, notices from the configuration and the converter
  // are passed over as well.
  if (!fieldNotices_) return;
  if (sender == config()) {
    if (aspect == rt::Sel(rt::sel<"activate">)) {
      // The converter is watched only while the configuration is active, and the fields are
      // refreshed in case units changed in between.
      if (yCvtr_) yCvtr_->addDependent(this);
      updateYFsCntrls();
    } else if (aspect == rt::Sel(rt::sel<"deactivate">)) {
      if (yCvtr_) yCvtr_->removeDependent(this);
    }
    return;
  }
  if (sender == yCvtr_) {
    if (aspect == rt::Sel(rt::sel<"changed">)) updateYFsCntrls();
    return;
  }
  // Taking an entry writes into the same field again, so its notices are shut out until that is
  // done.
  fieldNotices_ = 0;
  if (sender == yFirst_ && aspect == rt::Sel(rt::sel<"value:">))
    getYInputUpper();
  else if (sender == ySecond_ && aspect == rt::Sel(rt::sel<"value:">))
    getYInputLower();
  else if (sender == divisionField_ && divisionField_)
    division_.value = divisionField_->valueAsDouble();
  fieldNotices_ = 1;
}

void PolarCntrlPnl::terminate() {
  // The dependents are removed while the pointers to the converter and the fields are still there.
  watch(false);
  yCvtr_ = nullptr;
  // The controls are front layers of the application layer and go with it.
  yFirst_ = ySecond_ = scaleField_ = nullptr;
  divisionField_ = nullptr;
  for (Button*& b : buttons_) b = nullptr;
  PCntrlPnl::terminate();
}

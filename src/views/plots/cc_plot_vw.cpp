/*
 * Draws a control chart on top of the profile plot: the view takes the limit mode from its
 * settings in getParams and its points from the cell in getData, and initPlot derives axes,
 * limits, tick format and title from the cell's statistics before plotDataTo draws lines and data.
 * The panel edits a working configuration and copies the mode back on saving. Changes in the
 * panel, the configuration and the units manager reach the view through updateBecause. HUGE_VAL
 * marks a missing limit, and limits and data must be multiplied by the same yScaleFactor_ to stay
 * aligned.
 */
#include "views/plots/cc_plot_vw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/hooks.h"
#include "core/text/number_format.h"
#include "plot_cells/cc_plot_cells.h"
#include "plots/tidegraph/tg_plot2d.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/events/timer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"

TS_CLASS(CCPlotVwCfg, D2PlotVwCfg,
         TS_PLOT_VW_CFG_DESC "@@ciiic{c{id}{id}}{c{id}{id}}[2c][2c][2c]C{id}iiiiiiicI", rt::Archivable::yes,
         TS_FIELDS(cLineMode_, yPrec_), TS_OP("cLineMode", cLineMode), TS_OP("cLineMode:", cLineMode),
         TS_OP("yPrec", yPrec), TS_OP("yPrec:inUnits:", yPrecInUnits));
TS_CLASS(CCCntrlPnlCfg, D2CntrlPnlCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(CCPlotVw, D2PlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("formatMenuCltn", formatMenuCltn), TS_OP("numPrecFromUser", numPrecFromUser));
TS_CLASS(CCCntrlPnl, D2CntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("cLineMode", cLineMode), TS_OP("cLineMode:", cLineMode), TS_OP("changeCLineModeUp", changeCLineModeUp),
         TS_OP("changeCLineModeDown", changeCLineModeDown));

namespace {

// Indexed by limit mode, so the order must match the numbers 0 to 4 that the configuration stores
// and changeCLineMode steps through.
constexpr const char* kModeNames[] = {"No CLs", "1 Sigma CLs", "2 Sigma CLs", "3 Sigma CLs", "Fixed CLs"};

// Tells a usable number from a missing one; NaN and both infinities count as missing too.
bool some(double v) { return v != HUGE_VAL && std::isfinite(v); }

}  // namespace

// ---- the configurations

Config* CCPlotVwCfg::initInterface() {
  D2PlotVwCfg::initInterface();
  cLineMode_ = 3;
  // kNoPrec is 26, one above the largest number of places yPrecInUnits can store, so it can only
  // mean that none was chosen. initPlotView then replaces it with a derived value.
  yPrec_ = kNoPrec;
  return this;
}

const rt::Class* CCPlotVwCfg::normalViewClass() { return CCPlotVw::staticClass(); }
const rt::Class* CCPlotVwCfg::normalCPCfgClass() { return CCCntrlPnlCfg::staticClass(); }

CCPlotVwCfg* CCPlotVwCfg::yPrecInUnits(int32_t places, int32_t units) {
  // The clamp keeps kNoPrec out of the field: 30 is stored as 25 and -1 as 0. The cell is told
  // before changed() runs, because the view redraws in answer to that message.
  yPrec_ = uint32_t(std::clamp(places, 0, 25));
  if (rt::Object* c = client(); c && c->respondsTo(rt::sel<"internalYPrec:inUnits:">))
    c->perform(rt::sel<"internalYPrec:inUnits:">, int32_t(yPrec_), units);
  changed(rt::sel<"yPrec:inUnits:">);
  return this;
}

Config* CCCntrlPnlCfg::initInterface() {
  D2CntrlPnlCfg::initInterface();
  titleSTR("Control Chart");
  return this;
}
const rt::Class* CCCntrlPnlCfg::normalViewClass() { return CCCntrlPnl::staticClass(); }

// ---- the view

CCPlotVwCfg* CCPlotVw::ccConfig() const {
  // A configuration of another class gives null, so callers test the result before using it.
  StdVwCfg* c = config();
  return c && c->isKindOf(CCPlotVwCfg::staticClass()) ? static_cast<CCPlotVwCfg*>(c) : nullptr;
}

uint32_t CCPlotVw::derivedPrec() {
  D2PlotDC* c = plotCell();
  UnCvtr* cv = yUnitsConverter_ && yUnitsConverter_->isKindOf(UnCvtr::staticClass()) ? static_cast<UnCvtr*>(yUnitsConverter_)
                                                                                      : nullptr;
  // Without a cell the answer is 0; without a usable converter the cell's own precision serves
  // unconverted.
  if (!c || !cv) return uint32_t(std::max(c ? c->internalYPrec() : 0, 0));
  const int32_t p = cv->convertPrecFromTo(c->internalYPrec(), c->internalYUnits(), yUnits_);
  // Converting to a larger unit can ask for fewer than zero places; the unsigned result must not
  // wrap round, so these become 0.
  return p < 0 ? 0u : uint32_t(p);
}

PlotVw* CCPlotVw::initPlotView() {
  D2PlotVw::initPlotView();
  CCPlotVwCfg* cfg = ccConfig();
  if (!cfg) return this;
  yPrecShown_ = cfg->yPrec();
  if (yPrecShown_ > 25) yPrecShown_ = derivedPrec();
  // Writing the places back hands them to the cell as well, so the configuration, the cell and the
  // view start with the same precision.
  cfg->yPrecInUnits(int32_t(yPrecShown_), yUnits_);
  return this;
}

Menu1* CCPlotVw::defaultMenu() {
  Menu1* menu = menuEntry(defaultWindowTypeSTR(), rt::sel<"menuSelection:">, this);
  menu->append(menuEntry("Show Controller", rt::sel<"activateControlPanel">, this));
  // Both Y submenus depend on the units manager; without one they are left out of the menu.
  if (yUnitsMgr_) {
    menu->append(submenuOf("Y Units", yUnitsMgr_->perform(rt::sel<"unitsMenuCltn">).obj()));
    menu->append(submenuOf("Y Value Format", formatMenuCltn()));
  }
  menu->append(submenuOf("Window Control", windowControlMenuCltn()));
  return menu;
}

rt::Object* CCPlotVw::formatMenuCltn() {
  char text[48];
  std::snprintf(text, sizeof text, "Y Decimal Places: %2d ...", int(yPrecShown_));
  auto* entries = rt::make<rt::OrdCltn>();
  entries->add(menuEntry(text, rt::sel<"numPrecFromUser">, this));
  return entries;
}

CCPlotVw* CCPlotVw::numPrecFromUser() {
  NumField* f = NumField::descrSTRNumberMinMax("precision", double(yPrecShown_), 0, 25);
  if (!f) return this;
  // Centres the field horizontally on the view and puts it at the view's lower edge.
  f->outsideOrigin(pt_make(int16_t(outsideLeft() + outsideWidth() / 2 - f->outsideWidth() / 2),
                           int16_t(outsideTop() + outsideHeight())));
  EventQ::flush();
  f->edit();
  const int32_t answer = f->asInt();
  if (answer != 2147483647)
    if (CCPlotVwCfg* cfg = ccConfig()) cfg->yPrecInUnits(answer, yUnits_);
  f->free();
  return this;
}

// A configuration of another kind has no limit mode, so the view falls back to 0 and draws no
// limits.
D2PlotVw* CCPlotVw::getParams() {
  D2PlotVw::getParams();
  D2PlotVwCfg* p = params();
  cLineMode_ = int8_t(p && p->isKindOf(CCPlotVwCfg::staticClass()) ? static_cast<CCPlotVwCfg*>(p)->cLineMode() : 0);
  return this;
}

D2PlotVw* CCPlotVw::getData() {
  if (D2PlotDC* c = plotCell()) (void)c->putDataInto(&vectors_);  // the cell reports a failure
  return this;
}

std::string CCPlotVw::legend(int32_t mode, double ucl, double lcl, double range, const char* format) {
  if (mode >= 1 && mode <= 3) {
    // Sigma limits need spread in the data. Writing the test as !(range > 0) also turns away NaN.
    if (!(range > 0)) return "";
    char t[48];
    std::snprintf(t, sizeof t, "UCL = +%d sigma  LCL = -%d sigma", int(mode), int(mode));
    return t;
  }
  if (mode != CCPlotVwCfg::kFixed) return "";
  // Only a plain number format is used; anything else prints the values with "%g".
  const bool plain = format && num_format_is_safe(format);
  auto number = [&](double v) {
    char t[64];
    std::snprintf(t, sizeof t, plain ? format : "%g", v);
    std::string s = t;
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
  };
  // Missing limits are left out with their label: 8 and no lower limit give "UCL = 8" under "%g",
  // without trailing blanks.
  std::string out;
  if (some(ucl)) out = "UCL = " + number(ucl);
  if (some(lcl)) out += std::string(out.empty() ? "" : "  ") + "LCL = " + number(lcl);
  return out;
}

const char* CCPlotVw::xTickFormatFor(int32_t tickType, int32_t points, int32_t ticks) {
  if (tickType == 2 || ticks <= 1) return "%0.0f";
  // The ticks split points - 1 intervals into ticks - 1 steps. With 5 ticks, 9 points put them on
  // 1, 3, 5, 7 and 9, and 9 % 4 is 1; 10 points give steps of 2.25, so a decimal is shown.
  return points % (ticks - 1) == 1 ? "%0.0f" : "%0.1f";
}

// Prepares everything the drawing needs, in an order that matters: axis range from the data,
// widening for the limits, scaling, tick format, then the title, which prints the scaled limits in
// that format. Without a cell or a vector it answers false and leaves the earlier state alone.
bool CCPlotVw::initPlot(int32_t) {
  D2PlotDC* c = plotCell();
  if (!c || vectors_.empty()) return false;
  const flt_pnt2_ary& v = vectors_[0];
  baselineHeight_ = c->baselineHeight();
  barBaseHeight_ = c->barBaseHeight();
  barWidth_ = c->barWidth();
  titleText_.clear();
  yLabelText_.clear();
  xLabelText_ = c->xLabel();
  GraphicLayer* l = plotLayer();
  const int16_t W = l ? int16_t(pt_x(l->extent())) : 1, H = l ? int16_t(pt_y(l->extent())) : 1;
  // Height over width decides the tick counts: a 300 by 600 layer has ratio 2 and gets 3 ticks
  // across and 7 up, a 600 by 300 one has 0.5 and gets 5 and 5.
  aspectRatio_ = W > 0 ? double(H) / double(W) : 1;
  if (aspectRatio_ > 1)
    xMajorTicks_ = 3, yMajorTicks_ = 7;
  else if (aspectRatio_ < 0.6)
    xMajorTicks_ = 5, yMajorTicks_ = 5;
  else
    xMajorTicks_ = 5, yMajorTicks_ = 7;
  xAxisMin_ = 1.0;
  // One point or none would give an axis of no length, so it runs from 1 to 2 at least.
  xAxisMax_ = v.count < 2 ? 2.0 : double(v.count);
  const ccStats s = CCPlotDC::statsOf(c->dataSource());
  double yMax = some(c->yAxisMax()) ? c->yAxisMax() : s.max;
  double yMin = some(c->yAxisMin()) ? c->yAxisMin() : s.min;
  // Adds a tenth of the spread at each end, so 10 to 20 becomes 9 to 21. When the spread is zero
  // or missing, the bounds picked above are dropped for a band around the mean, or around zero if
  // there is no usable mean.
  if (some(s.range) && s.range > 0) {
    yMax += 0.1 * s.range;
    yMin -= 0.1 * s.range;
  } else if (some(s.mean) && s.mean != 0) {
    yMax = s.mean + 0.1 * std::fabs(s.mean);
    yMin = s.mean - 0.1 * std::fabs(s.mean);
  } else {
    yMax = 0.1, yMin = -0.1;
  }
  ucl_ = lcl_ = HUGE_VAL;
  if (cLineMode_ == CCPlotVwCfg::kFixed) {
    double lo = HUGE_VAL, hi = HUGE_VAL;
    if (userRange(2, &lo, &hi) && tickType_[1] == 1) tickType_[1] = 0;
    ucl_ = some(hi) ? hi : HUGE_VAL;
    lcl_ = some(lo) ? lo : HUGE_VAL;
    const double mean = some(s.mean) ? s.mean : 0;
    if (some(ucl_) && some(lcl_)) {
      // The user may enter the two limits in either order; the larger becomes the upper one.
      if (ucl_ < lcl_) std::swap(ucl_, lcl_);
      const double d = ucl_ != lcl_ ? ucl_ - lcl_ : 0;
      // Equal limits have no distance to take a margin from, so the limit's size is used: two
      // limits of 8 widen the axis to at least 7.2 to 8.8.
      const double up = d ? 0.1 * d : 0.1 * std::fabs(ucl_), down = d ? 0.1 * d : 0.1 * std::fabs(ucl_);
      yMax = std::max(yMax, ucl_ + up);
      yMin = std::min(yMin, lcl_ - down);
    } else if (some(ucl_)) {
      yMax = std::max(yMax, ucl_ + 0.1 * std::fabs(ucl_));
      // With a single limit the other side is measured from the mean: an upper limit of 50 and a
      // mean of 40 make the axis cover at least 35 to 55.
      yMin = std::min(yMin, mean - 0.1 * std::fabs(ucl_));
    } else if (some(lcl_)) {
      yMax = std::max(yMax, mean + 0.1 * std::fabs(lcl_));
      yMin = std::min(yMin, lcl_ - 0.1 * std::fabs(lcl_));
    }
  } else if (cLineMode_ >= 1 && cLineMode_ <= 3 && some(s.range) && s.range > 0 && some(s.stdDev) && some(s.mean)) {
    // The mode number is the sigma multiple. Mean 10, deviation 2 and mode 2 give limits 14 and 6,
    // and the axis must reach 14.8 and 5.2.
    const double w = s.stdDev * cLineMode_;
    ucl_ = s.mean + w;
    lcl_ = s.mean - w;
    yMax = std::max(yMax, ucl_ + 0.1 * (ucl_ - lcl_));
    yMin = std::min(yMin, lcl_ - 0.1 * (ucl_ - lcl_));
  }
  yMin *= yScaleFactor_;
  yMax *= yScaleFactor_;
  // Catches an empty or reversed range as well as NaN, which fails the comparison, and falls back
  // to -1 to 1 so the axis keeps a length.
  if (!(yMin < yMax)) {
    tb_printf("CCPlotVw: ymax = %f  ymin = %f\n", yMax, yMin);
    yMax = 1, yMin = -1;
  }
  yAxisMin_ = yMin, yAxisMax_ = yMax;
  // The limits and heights follow the axis into scaled values; missing ones keep their marker.
  for (double* d : {&ucl_, &lcl_, &baselineHeight_, &barBaseHeight_})
    if (some(*d)) *d *= yScaleFactor_;
  const double pair[2] = {yMin, yMax};
  // If no format can be made for the two axis ends, a fixed one is built from the places, for
  // instance "%9.2f" for two.
  if (u_number_format(pair, 2, 9, 0, std::max<int32_t>(yPrec_, 0), yTickFormat_) != 0)
    std::snprintf(yTickFormat_, sizeof yTickFormat_, "%%9.%df", std::clamp<int>(yPrec_, 0, 15));
  rt::Object* source = c->dataSource();
  yLabelText_ = source && source->respondsTo(rt::sel<"labelSTR">) ? source->perform(rt::sel<"labelSTR">).str() : "";
  if (yUnits_ != 0) {
    if (!yLabelText_.empty()) yLabelText_ += " ";
    yLabelText_ += std::string("(") + Units::abbrevSTR(yUnits_) + ")";
  }
  if (yLabelText_.size() > 79) yLabelText_.resize(79);
  titleText_ = legend(cLineMode_, ucl_, lcl_, some(s.range) ? s.range : 0, yTickFormat_);
  return drawBackground();
}

D2PlotVw* CCPlotVw::scaleData() {
  if (vectors_.empty()) return this;
  flt_pnt2_ary& v = vectors_[0];
  // Points marked kNoValue are skipped, since scaling would turn the marker into an ordinary
  // value. The vector is changed in place, so a second call on the same data would scale it twice.
  for (int32_t i = 0; i < v.count; ++i)
    if (v.items[i].y != D2PlotDC::kNoValue) v.items[i].y = float(double(v.items[i].y) * yScaleFactor_);
  return this;
}

bool CCPlotVw::drawBackground() {
  const int32_t points = vectors_.empty() ? 0 : vectors_[0].count;
  // The format is renewed before the inherited drawing, so it matches the present point and tick
  // counts.
  std::snprintf(xTickFormat_, sizeof xTickFormat_, "%s", xTickFormatFor(tickType_[0], points, xMajorTicks_));
  return D2PlotVw::drawBackground();
}

D2PlotVw* CCPlotVw::plotDataTo(int32_t dev) {
  if (vectors_.empty()) return this;
  const ColorMap* m = ColorMap::current();
  const int32_t white = m ? m->colorIndexAt(m->whiteIndex()) : 0;
  auto line = [&](double y, int style) {
    const float a[2] = {float(xAxisMin_), float(y)}, b[2] = {float(xAxisMax_), float(y)};
    tg_draw_line(dev, a, b, white, style, 3);
  };
  // The baseline and limits are drawn before the data; all three span the full x axis.
  if (some(baselineHeight_)) line(baselineHeight_, 0);
  if (cLineMode_ != 0) {
    if (some(ucl_)) line(ucl_, 1);
    if (some(lcl_)) line(lcl_, 1);
  }
  const flt_pnt2_ary* v = &vectors_[0];
  if (plotType_ == 0) {
    if (tg_do_plot_2d_trace(dev, v, &plotColors_, 0) != 0) tb_printf("CCPlotVw: tg_do_plot_2d_trace failed\n");
  } else if (plotType_ == 1) {
    if (tg_do_plot_2d_scatter(dev, v, &plotColors_) != 0) tb_printf("CCPlotVw: tg_do_plot_2d_scatter failed\n");
  } else if (!some(barBaseHeight_)) {
    tb_printf("CCPlotVw: barBaseHeight = HUGE\n");
  } else if (tg_do_plot_2d_bar(dev, v, 1, float(barWidth_), float(barBaseHeight_), &plotColors_) != 0) {
    tb_printf("CCPlotVw: tg_do_plot_2d_bar failed\n");
  }
  return this;
}

void CCPlotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  D2PlotVw::updateBecause(sender, aspect);
  // A sender announcing "free" is going away, so after the inherited handling nothing more is
  // asked of it.
  if (!sender || aspect == rt::Sel(rt::sel<"free">)) return;
  if (sender == controlPanel_ && aspect == rt::Sel(rt::sel<"cLineMode:">)) {
    draw();
  } else if (sender == config() && aspect == rt::Sel(rt::sel<"yPrec:inUnits:">)) {
    // The configuration holds the clamped value, so the view copies it from there before redrawing
    // and then has the panel rewrite its y fields.
    if (CCPlotVwCfg* cfg = ccConfig()) yPrecShown_ = cfg->yPrec();
    draw();
    if (controlPanel_ && controlPanel_->respondsTo(rt::sel<"updateYFsCntrls">))
      controlPanel_->perform(rt::sel<"updateYFsCntrls">);
  } else if (sender == yUnitsMgr_ && aspect == rt::Sel(rt::sel<"currentUnits">)) {
    // New units change how many places fit, so the precision is derived afresh; this branch itself
    // does not draw.
    yPrecShown_ = derivedPrec();
  }
}

// ---- the panel

const char* CCCntrlPnl::cLineModeName(int32_t mode) { return mode >= 0 && mode < 5 ? kModeNames[mode] : ""; }

int32_t CCCntrlPnl::cLineMode() const {
  return working_ && working_->isKindOf(CCPlotVwCfg::staticClass()) ? static_cast<CCPlotVwCfg*>(working_)->cLineMode()
                                                                    : 0;
}

CCCntrlPnl* CCCntrlPnl::cLineMode(int32_t mode) {
  if (!working_ || !working_->isKindOf(CCPlotVwCfg::staticClass())) return this;
  // Only the working configuration changes here; the plot's own one receives the mode in
  // saveChanges.
  static_cast<CCPlotVwCfg*>(working_)->cLineMode(mode);
  if (Button* b = button(kSuperPV)) b->strs(cLineModeName(mode));
  return this;
}

PCntrlPnl* CCCntrlPnl::reset() {
  if (!bound_ && plotConfig_) {
    D2CntrlPnl::reset();
    // The limit-mode button takes the place of the slice plots' toggle.
    if (Button* b = button(kSuperPV)) b->activate();
    return this;
  }
  if (plotConfig_ && plotConfig_->isKindOf(CCPlotVwCfg::staticClass()))
    cLineMode(static_cast<CCPlotVwCfg*>(plotConfig_)->cLineMode());
  return D2CntrlPnl::reset();
}

D2CntrlPnl* CCCntrlPnl::saveChanges() {
  // The mode is copied into the plot's configuration first, so it is in place when the inherited
  // save runs.
  if (plotConfig_ && plotConfig_->isKindOf(CCPlotVwCfg::staticClass()))
    static_cast<CCPlotVwCfg*>(plotConfig_)->cLineMode(cLineMode());
  return D2CntrlPnl::saveChanges();
}

CCCntrlPnl* CCCntrlPnl::changeCLineMode(int32_t down) {
  if (!working_) return this;
  // Runs at least once and goes on while repeatStep says so. The mode wraps at both ends, up from
  // 4 to 0 and down from 0 to 4, and changed() is sent once, after the last step.
  do {
    if (cycleTimer_) cycleTimer_->start();
    int32_t m = cLineMode() + (down ? -1 : 1);
    if (m > 4) m = 0;
    if (m < 0) m = 4;
    cLineMode(m);
  } while (repeatStep(&cycleTimer_));
  changed(rt::sel<"cLineMode:">);
  return this;
}

D2CntrlPnl* CCCntrlPnl::changeFSPair(int32_t axis) {
  // The y record stays in mode Max/Min: its first entry is the UCL, its second the LCL.
  return axis == 1 ? D2CntrlPnl::changeFSPair(axis) : this;
}

// A control chart draws its values as they are, whatever scale its configuration names: every
// limit has its place on it.
double CCCntrlPnl::scaleDataToType(double v, int32_t) const { return v; }

D2CntrlPnl* CCCntrlPnl::updateFsCntrls(int32_t axis) {
  if (axis == 1 || !working_ || !yFirst_) return D2CntrlPnl::updateFsCntrls(axis);
  const fsValsInfo* fs = working_->yFsVals();
  LabelValueLabel* fields[2] = {yFirst_, ySecond_};
  const fsEntry* entries[2] = {&fs->first, &fs->second};
  for (int i = 0; i < 2; ++i) {
    double v = entries[i]->value;
    // An entry that is not set, or whose value cannot be converted, leaves its field blank.
    if (entries[i]->set && yCnvrt(&v, 0))
      yFmtAndDisp(v, fields[i]);
    else
      writeField(fields[i], "");
  }
  return this;
}

D2CntrlPnl* CCCntrlPnl::initLayers() {
  D2CntrlPnl::initLayers();
  Layer* app = applicationLayer();
  // The layout below indexes the buttons by fixed numbers and uses the read-outs, so it is skipped
  // when they were not all built.
  if (!app || !yReadout_ || buttons_.size() < 10) return this;
  setButton(kSuperPV, cLineModeName(cLineMode()), 1, rt::sel<"changeCLineModeUp">, rt::sel<"changeCLineModeDown">, 0);
  yFirst_->setLabel1STR("  UCL  ")->format();
  ySecond_->setLabel1STR("  LCL  ")->format();
  // Only the limit fields, two read-outs and six buttons are laid out; the others stay off it.
  for (Layer* l : {static_cast<Layer*>(xFirst_), static_cast<Layer*>(xSecond_), static_cast<Layer*>(angleReadout_)})
    if (l->backLayer()) l->removeFromBackLayer();
  // Every button starts as not placed; the column loop marks the six it uses, and the last loop
  // takes the others off the panel.
  for (size_t i = 0; i < buttons_.size(); ++i) placed_[i] = false;
  borderWidth(3);
  extent(pt_make(int16_t(yReadout_->outsideWidth() + 10), pt_y(extent())));
  format();
  const int L = app->left(), T = app->top();
  int y = T + 5;
  for (LabelValueLabel* f : {yFirst_, ySecond_, yReadout_, xReadout_}) {
    f->outsideOrigin(pt_make(int16_t(L + 5), int16_t(y)));
    y = f->adjacentBottom();
  }
  for (Button* b : buttons_) {
    b->outsideExtent(pt_make(122, 25));
    b->borderWidth(2);
  }
  // Two columns meet at the panel's centre: with buttons 122 wide and a centre of 130 they begin
  // at 8 and 130.
  const int left = app->centerX() - buttons_[0]->outsideWidth();
  const int columns[2][3] = {{kUpdate, kReset, kSet}, {kInspect, kSuperPV, kPlotType}};
  for (int col = 0; col < 2; ++col) {
    int by = y;
    for (int i : columns[col]) {
      Button* b = buttons_[size_t(i)];
      if (!b->backLayer()) b->attachTo(app);
      placed_[size_t(i)] = true;
      b->outsideOrigin(pt_make(int16_t(left + col * buttons_[0]->outsideWidth()), int16_t(by)));
      by = b->adjacentBottom();
    }
  }
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (!placed_[i] && buttons_[i]->backLayer()) buttons_[i]->removeFromBackLayer();
  // Both columns hold three buttons, so the bottom of the last one in the second column sets the
  // panel's height.
  extent(pt_make(pt_x(extent()), int16_t(buttons_[kPlotType]->adjacentBottom() - top() + 5)));
  format();
  return this;
}

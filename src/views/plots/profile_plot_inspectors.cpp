// The profile plot's inspectors and calipers, the levelling between two of them, the peak search
// and indicator for outside callers, and the text export of the plotted vectors.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/hooks.h"
#include "core/numeric/numeric_util.h"
#include "core/text/number_format.h"
#include "model/startup/startup_options.h"
#include "plot_cells/distr_plot_cells.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_plot2d.h"
#include "results/unit_converters/un_cvtr.h"
#include "units/unit_functions.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/char_string.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_print.h"
#include "views/plots/profile_plot_export.h"
#include "views/plots/profile_plot_vw.h"
#include "views/plots/fc_plot_vw_internal.h"
#include "views/plots/profile_plot_vw_cfg.h"

namespace {

constexpr float kInspectNoPoint = D2PlotDC::kNoValue;
constexpr double kDegrees = 57.2957795131;

// Checked cast: null or an object of another class gives null, which callers take as "no
// conversion possible".
UnCvtr* inspect_converter_of(rt::Object* o) {
  return o && o->isKindOf(UnCvtr::staticClass()) ? static_cast<UnCvtr*>(o) : nullptr;
}

// Builds a printf format for one double, later applied by inspectorTexts. If the number formatter
// fails, 3 decimals give "%9.3f"; out must hold at least 20 bytes.
void readout_format(double a, double b, int decimals, char* out) {
  const double v[2] = {a, b};
  if (u_number_format(v, 2, 9, 0, decimals < 0 ? 0 : decimals, out) != 0)
    std::snprintf(out, 20, "%%9.%df", decimals < 0 ? 0 : decimals);
}

template <typename... A>
std::string text_of(const char* format, A... a) {
  // Longer results are cut at 127 characters.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, a...);
  return buffer;
}

// First and last index with a value, or false.
bool valid_span(const flt_pnt2_ary* v, int32_t* first, int32_t* last) {
  *first = *last = -1;
  // A null vector is accepted and yields false. Points between first and last may still lack a
  // value, so callers must test each one.
  for (int32_t i = 0; v && i < v->count; ++i)
    if (v->items[i].y != kInspectNoPoint) {
      if (*first < 0) *first = i;
      *last = i;
    }
  return *first >= 0;
}

}  // namespace

void D2PlotVw::showMessage(const char* text, float seconds, bool warning) {
  // Recorded before the box is made, so the text is kept even when no box can be created.
  lastMessage_ = text ? text : "";
  MsgBox* box = warning ? MsgBox::newWarningMessageSTR(MsgBox::staticClass(), text)
                        : MsgBox::newMessageSTR(MsgBox::staticClass(), text);
  if (!box) return;
  box->showFor(seconds);
  box->deleteLayer();
}

// ---- coordinates

flt_pnt2 D2PlotVw::vdcPosOf(PT p) const {
  GraphicLayer* l = plotLayer();
  if (!l) return {kInspectNoPoint, kInspectNoPoint};
  const PT r = l->asRelative(p), e = l->extent();
  // Pixels 0 to extent-1 span the view, and y is flipped because pixel rows count downwards. On a
  // layer 101 pixels wide showing 0 to 10, pixel 50 gives x = 5. Without a layer both coordinates
  // are the no-value marker.
  const double tx = u_inv_lerp(pt_x(r), 0, pt_x(e) - 1), ty = u_inv_lerp(pt_y(r), 0, pt_y(e) - 1);
  return {float(u_lerp(tx, vdcLowerLeft_.x, vdcUpperRight_.x)), float(u_lerp(ty, vdcUpperRight_.y, vdcLowerLeft_.y))};
}

// The inverse of vdcPosOf, with the same flipped y; without a layer the answer is 0.
PT D2PlotVw::ptPosOf(flt_pnt2 v) const {
  GraphicLayer* l = plotLayer();
  if (!l) return 0;
  const PT e = l->extent();
  const double x = u_lerp(u_inv_lerp(v.x, vdcLowerLeft_.x, vdcUpperRight_.x), 0, pt_x(e) - 1);
  const double y = u_lerp(u_inv_lerp(v.y, vdcUpperRight_.y, vdcLowerLeft_.y), 0, pt_y(e) - 1);
  // The cast truncates, so adding 0.5 rounds to the nearest pixel for positions in the layer: 49.6
  // becomes 50.
  return l->asAbsolute(pt_make(int16_t(x + 0.5), int16_t(y + 0.5)));
}

// ---- placing

int32_t D2PlotVw::inspectedVectorIndex() const {
  // -1 stands for the distribution curve, which is inspected in mode 1 alone, 0 for the first
  // plotted vector, and -2 for nothing to inspect.
  const D2PlotVwCfg* p = params();
  if (inspectMode_ == 1 && p && p->distrCurve()) return -1;
  return vectors_.empty() ? -2 : 0;
}

// Points into the view's own data, so the result must not be kept across a change of vectors_.
// Null means nothing to inspect, which valid_span accepts.
const flt_pnt2_ary* D2PlotVw::inspectedVector() const {
  const int32_t i = inspectedVectorIndex();
  return i == -1 ? &distr_ : i == 0 ? &vectors_[0] : nullptr;
}

// Changes the position without drawing. While lines are on the screen, toggle them off before this
// call and on again after it, as dragLoop does.
void D2PlotVw::placeInspectorAt(int i, float x, float y) { insp_[i] = {x, y}; }

int32_t D2PlotVw::initInspectors() {
  const flt_pnt2_ary* v = inspectedVector();
  int32_t first, last;
  // Without a single value the old positions and formats stay as they were and the answer is 0.
  if (!valid_span(v, &first, &last)) return 0;
  const int32_t c = last - first + 1;
  // Starting points are fractions of the valued span. With first 10 and last 39, c is 30: the
  // single inspector starts at index 25, a pair at 20 and 30.
  const int32_t at[2] = {inspectMode_ == 1 ? first + c / 2 : first + c / 3, first + (2 * c) / 3};
  for (int k = 0; k < (inspectMode_ == 1 ? 1 : 2); ++k) {
    int32_t index = at[k];
    // The nearest point with a value: one on, one back, two on, two back, ...
    for (int32_t d = 1; v->items[index].y == kInspectNoPoint && d <= c; ++d) {
      if (at[k] + d <= last && v->items[at[k] + d].y != kInspectNoPoint) {
        index = at[k] + d;
        break;
      }
      if (at[k] - d >= first && v->items[at[k] - d].y != kInspectNoPoint) {
        index = at[k] - d;
        break;
      }
    }
    // The index is kept so that dragLoop can tell whether the pointer has reached another point.
    inspIndex_[k] = index;
    placeInspectorAt(k, v->items[index].x, v->items[index].y);
  }
  readout_format(vdcLowerLeft_.x, vdcUpperRight_.x, xPrec_ + 1, xReadoutFormat_);
  readout_format(vdcLowerLeft_.y, vdcUpperRight_.y, yPrec_ + 1, yReadoutFormat_);
  return 1;
}

// Calipers stand at one and two thirds of the view, for example at 3 and 6 on an axis from 0 to 9.
// They need no data, and the index -1 marks them as tied to no point.
D2PlotVw* D2PlotVw::initCalipers() {
  const float w = vdcUpperRight_.x - vdcLowerLeft_.x, h = vdcUpperRight_.y - vdcLowerLeft_.y;
  placeInspectorAt(0, vdcLowerLeft_.x + w / 3, vdcLowerLeft_.y + h / 3);
  placeInspectorAt(1, vdcLowerLeft_.x + 2 * w / 3, vdcLowerLeft_.y + 2 * h / 3);
  inspIndex_[0] = inspIndex_[1] = -1;
  readout_format(vdcLowerLeft_.x, vdcUpperRight_.x, xPrec_ + 1, xReadoutFormat_);
  readout_format(vdcLowerLeft_.y, vdcUpperRight_.y, yPrec_ + 1, yReadoutFormat_);
  return this;
}

// ---- drawing by exclusive-or

D2PlotVw* D2PlotVw::xorInspectorsOn(int32_t dev) {
  // The screen colours are replaced only while a picture is captured in print colours.
  const bool paper = gp_isCapturing() && gp_usingPrintColors();
  const int32_t c1 = paper ? fcplot::named(&ColorMap::redIndex) : inspector1Color_;
  const int32_t c2 = paper ? fcplot::named(&ColorMap::borderIndex) : inspector2Color_;
  // With tested set, a position without a y value gets its vertical line alone. Calipers pass
  // false, since their y is a free position and not a data value.
  auto lines = [&](const flt_pnt2& p, int32_t color, int type, bool tested) {
    const float v0[2] = {p.x, vdcLowerLeft_.y}, v1[2] = {p.x, vdcUpperRight_.y};
    tg_draw_line(dev, v0, v1, color, type, 6);
    if (tested && p.y == kInspectNoPoint) return;
    const float h0[2] = {vdcLowerLeft_.x, p.y}, h1[2] = {vdcUpperRight_.x, p.y};
    tg_draw_line(dev, h0, h1, color, type, 6);
  };
  if (inspectMode_ == 1) {
    lines(insp_[0], c1, 6, true);
  } else if (inspectMode_ == 2) {
    lines(insp_[0], c1, 6, true);
    lines(insp_[1], c2, 7, true);
  } else {
    lines(insp_[0], c1, 6, false);
    lines(insp_[1], c2, 7, false);
  }
  make_picture_current(dev);
  // Each call toggles the lines, so the flag flips with it. Removing them takes a second call with
  // the same positions, view limits and colours; otherwise traces of the old lines remain.
  inspectorsDrawn_ = !inspectorsDrawn_;
  return this;
}

D2PlotVw* D2PlotVw::updateInspectors() {
  GraphicLayer* l = plotLayer();
  // Leaves before the toggle, so the drawn flag keeps matching what is on the layer.
  if (!l) return this;
  xorInspectorsOn(l->currentDev());
  l->updateGraphic();
  return this;
}

D2PlotVw* D2PlotVw::drawInspectors() {
  // The flag makes repeated calls harmless: a second toggle would wipe the lines.
  if (inspectorsValid_ == 1 && !inspectorsDrawn_) updateInspectors();
  return this;
}

D2PlotVw* D2PlotVw::eraseInspectors() {
  // Validity is not asked here, so lines drawn earlier can still be removed after the inspectors
  // have become invalid.
  if (inspectorsDrawn_) updateInspectors();
  return this;
}

// ---- read-outs

void D2PlotVw::inspectorTexts(std::string* xt, std::string* yt, std::string* at) {
  // All three are cleared first, so invalid inspectors give empty texts and the angle stays empty
  // on each early return.
  xt->clear(), yt->clear(), at->clear();
  if (inspectorsValid_ != 1) return;
  const flt_pnt2 a = insp_[0], b = insp_[1];
  if (inspectMode_ == 1) {
    *xt = text_of(xReadoutFormat_, double(a.x));
    *yt = a.y == kInspectNoPoint ? "no data" : text_of(yReadoutFormat_, double(a.y));
    return;
  }
  // Two inspectors read out the signed difference, second minus first; a single one reads out its
  // own position.
  const double dx = double(b.x) - a.x;
  *xt = text_of(xReadoutFormat_, dx);
  // Calipers have a y by construction, while inspectors need a value at both points before a
  // difference means anything.
  const bool both = inspectMode_ == 3 || (a.y != kInspectNoPoint && b.y != kInspectNoPoint);
  if (!both) {
    *yt = "no data";
    return;
  }
  const double dy = double(b.y) - a.y;
  *yt = text_of(yReadoutFormat_, dy);
  UnCvtr* cy = inspect_converter_of(yUnitsConverter_);
  // An angle needs both axes in length units, and two coinciding points have no direction.
  if (cy && xUnitsConverter_ && is_length_unit(xUnits_) && is_length_unit(yUnits_) && (dx != 0 || dy != 0)) {
    // The height is brought into x units first: 1000 nm over 1 µm becomes 1 over 1, shown as
    // "+45.00000". atan2 keeps the quadrant and copes with dx = 0.
    const double angle = std::atan2(cy->convertFromTo(dy, yUnits_, xUnits_), dx) * kDegrees;
    *at = text_of("%+*.5f", 9, angle);
  }
}

D2PlotVw* D2PlotVw::showInspVals() {
  if (!controlPanel_ || !controlPanel_->visible()) return this;
  std::string x, y, angle;
  inspectorTexts(&x, &y, &angle);
  // The panel is asked whether it takes the texts. Empty ones are sent too, so invalid inspectors
  // do not leave old numbers standing.
  if (controlPanel_->respondsTo(rt::sel<"inspectorValSTRs:::">))
    controlPanel_->perform(rt::sel<"inspectorValSTRs:::">, x.c_str(), y.c_str(), angle.c_str());
  // Two data inspectors also pass their x positions to the plot cell; the y given is just the
  // lower edge of the view.
  if (inspectorsValid_ == 1 && inspectMode_ == 2)
    if (D2PlotDC* c = plotCell()) c->setInspector2XvalPoint2({insp_[0].x, vdcLowerLeft_.y}, {insp_[1].x, vdcLowerLeft_.y});
  return this;
}

// ---- dragging

void D2PlotVw::dragLoop(bool calipers, int which) {
  GraphicLayer* l = plotLayer();
  if (!l) return;
  const flt_pnt2_ary* v = calipers ? nullptr : inspectedVector();
  int32_t first = 0, last = -1;
  // Must leave before the cursor is hidden; from cursorOff on, each path runs down to cursorOn.
  if (!calipers && !valid_span(v, &first, &last)) return;
  Cursor::cursorOff();
  // The press itself moves nothing: the inspector follows only when the pointer moves.
  PT lastPt = gp_currentEvent.position;
  // The body fetches no events itself and relies on this call to renew gp_currentEvent. A button
  // change or a timeout ends the drag.
  while (!EventQ::anyButtonChanged() && gp_currentEvent.type != kEvTimeout) {
    const PT at = gp_currentEvent.position;
    if (at == lastPt) continue;
    lastPt = at;
    const flt_pnt2 q = vdcPosOf(at);
    flt_pnt2 to;
    if (calipers) {
      // Calipers move freely but are held within the axis limits, so dragging beyond the plot
      // parks them at its edge.
      to = {float(std::fmin(std::fmax(double(q.x), xAxisMin_), xAxisMax_)),
            float(std::fmin(std::fmax(double(q.y), yAxisMin_), yAxisMax_))};
      if (to.x == insp_[which].x && to.y == insp_[which].y) continue;
    } else {
      int32_t best = -1;
      double gap = HUGE_VAL;
      // Picks the valued point nearest in x; the pointer's y plays no part. The full scan does not
      // need sorted x values, and a tie keeps the lower index.
      for (int32_t i = first; i <= last; ++i) {
        if (v->items[i].y == kInspectNoPoint) continue;
        const double d = std::fabs(double(v->items[i].x) - q.x);
        if (d < gap) gap = d, best = i;
      }
      // Staying on the same point skips the redraw.
      if (best < 0 || best == inspIndex_[which]) continue;
      inspIndex_[which] = best;
      to = v->items[best];
    }
    // The order matters: toggle off at the old position, move, toggle on at the new one. The lines
    // must already be showing when the drag starts; the two toggles leave inspectorsDrawn_
    // unchanged.
    xorInspectorsOn(l->currentDev());
    placeInspectorAt(which, to.x, to.y);
    xorInspectorsOn(l->currentDev());
    l->memoryToScreen();
    showInspVals();
  }
  gp_releasePointer();
  Cursor::cursorOn();
}

D2PlotVw* D2PlotVw::moveInspector() {
  if (plotDataValid_ != 1 || !controlPanel_ || !controlPanel_->visible()) return this;
  if (inspectorsValid_ == 0) {
    showMessage(" No valid data to inspect ", 1.0f, false);
    return this;
  }
  const flt_pnt2 p = vdcPosOf(gp_currentEvent.position);
  if (p.x < vdcLowerLeft_.x || p.x > vdcUpperRight_.x || p.y < vdcLowerLeft_.y || p.y > vdcUpperRight_.y) return this;
  // The inspector nearer in x is taken. A tie goes to the second: with inspectors at 2 and 8, a
  // press at 5 moves the one at 8.
  const int which = inspectMode_ == 1 ? 0 : std::fabs(p.x - insp_[0].x) < std::fabs(p.x - insp_[1].x) ? 0 : 1;
  dragLoop(false, which);
  return this;
}

D2PlotVw* D2PlotVw::moveCalipers() {
  // Unlike moveInspector, this returns without a message when there is nothing to move.
  if (inspectorsValid_ != 1 || !controlPanel_ || !controlPanel_->visible()) return this;
  const flt_pnt2 p = vdcPosOf(gp_currentEvent.position);
  if (p.x < vdcLowerLeft_.x || p.x > vdcUpperRight_.x || p.y < vdcLowerLeft_.y || p.y > vdcUpperRight_.y) return this;
  dragLoop(true, std::fabs(p.x - insp_[0].x) < std::fabs(p.x - insp_[1].x) ? 0 : 1);
  return this;
}

// ---- the control panel

PlotVw* D2PlotVw::activateControlPanel() {
  PlotVw::activateControlPanel();
  if (inspectMode_ == 0) return this;
  // Comes before the validity test so that the panel is refreshed even when there is nothing to
  // inspect.
  showInspVals();
  if (inspectorsValid_ == 0) {
    showMessage(" No valid data to inspect ", 1.0f, false);
    return this;
  }
  Cursor::cursorOff();
  drawInspectors();
  gp_releasePointer();
  Cursor::cursorOn();
  return this;
}

PlotVw* D2PlotVw::closeControlPanel() {
  // The lines are taken off before the base class closes the panel, and only on an awake layer.
  if (GraphicLayer* l = plotLayer(); l && l->isAwake()) eraseInspectors();
  return PlotVw::closeControlPanel();
}

// ---- levelling

D2PlotVw* D2PlotVw::levelData() {
  if (inspectorsValid_ != 1 || (inspectMode_ != 2 && inspectMode_ != 3)) return this;
  if (doLevelData() != 1) return this;
  Cursor::cursorOff();
  // The stored values have changed, so the plot is set up anew before drawing; plotData is skipped
  // if that setup fails.
  if (initPlot(0)) plotData();
  updatePlot();
  gp_releasePointer();
  Cursor::cursorOn();
  return this;
}

int32_t D2PlotVw::doLevelData() {
  D2PlotDC* c = plotCell();
  // All refusals come before the first change, so an answer of 0 leaves data and levelAngle_
  // untouched.
  if (!c || c->canLevel() == 0) {
    showMessage(" Cannot level data ", 1.0f, true);
    return 0;
  }
  UnCvtr* cy = inspect_converter_of(yUnitsConverter_);
  if (!cy || !cy->canConvertFromTo(yUnits_, xUnits_)) {
    showMessage(" Cannot convert Y unit for leveling ", 1.0f, true);
    return 0;
  }
  const double x1 = insp_[0].x, y1 = insp_[0].y, x2 = insp_[1].x, y2 = insp_[1].y;
  const double dx = x2 - x1;
  if (dx == 0) {
    showMessage(" X values cannot be equal ", 1.0f, true);
    return 0;
  }
  // The height difference is converted to x units for a true angle. Using the quotient makes the
  // result independent of which inspector is on the left.
  const double angle = std::atan(cy->convertFromTo(y2 - y1, yUnits_, xUnits_) / dx) * kDegrees;
  // The limit applies to the sum of all levelling so far: 30 degrees done and 20 more is refused.
  // The negated comparison also refuses a NaN.
  if (!(std::fabs(angle + levelAngle_) < 45)) {
    showMessage(" Data angle must be within +/-45 deg or +/-135 deg. ", 3.0f, true);
    return 0;
  }
  levelAngle_ += angle;
  // The line stays in the data's own units, unlike the angle. Through (0, 1) and (10, 6) the slope
  // is 0.5 and the intercept 1, so both points become 0 and a point (4, 5) becomes 2.
  const double slope = (y2 - y1) / dx, intercept = y1 - slope * x1;
  // Reset to opposite infinities so that the levelled values alone set the new extremes.
  yDataMin_ = HUGE_VAL;
  yDataMax_ = -HUGE_VAL;
  auto level = [&](flt_pnt2_ary* v, bool extremes) {
    for (int32_t i = 0; i < v->count; ++i) {
      flt_pnt2& p = v->items[i];
      // Subtracting the line from the no-value marker would turn a gap into an ordinary number.
      if (p.y == kInspectNoPoint) continue;
      p.y = float(p.y - (slope * p.x + intercept));
      if (extremes) yDataMin_ = std::fmin(yDataMin_, p.y), yDataMax_ = std::fmax(yDataMax_, p.y);
    }
  };
  for (flt_pnt2_ary& v : vectors_) level(&v, true);
  // Overlays and the distribution curve follow the same line but do not widen the y range; the
  // vectors and a shown PSD limit do.
  if (c->overlayValid() == 1) level(&overlay_, false);
  if (c->overlayValid2() == 1) level(&overlay2_, false);
  if (c->distrValid() == 1) level(&distr_, false);
  if (psdLimitShown()) level(&limitPsd_, true);
  return 1;
}

// ---- the peak

flt_pnt2 D2PlotVw::getPeakVdcPosAt(PT at, int32_t refine, int32_t units) {
  // Returned when no position can be given; drawPeakLocation ignores such a point.
  constexpr flt_pnt2 kNone{kInspectNoPoint, kInspectNoPoint};
  if (plotDataValid_ != 1) return kNone;
  // The range test and the climb below both use these extremes, so they are refreshed first.
  findDataMinMax();
  flt_pnt2 p = vdcPosOf(at);
  if (p.x < xDataMin_ || p.x > xDataMax_ || p.y < vdcLowerLeft_.y || p.y > vdcUpperRight_.y) return kNone;
  if (refine && !vectors_.empty()) {
    const flt_pnt2_ary& v = vectors_[0];
    // Finds the first point at or right of the pointer, which relies on x values in ascending
    // order.
    int32_t i = 0;
    while (i < v.count && v.items[i].x < p.x) ++i;
    if (i >= v.count) return kNone;
    // Climbs from point to point towards the higher neighbour. Each step goes strictly up, so it
    // cannot swing back and forth; the bound limits how far it travels.
    for (int step = 0; step < 1000; ++step) {
      const double y = v.items[i].y;
      // A point at the overall minimum or maximum ends the climb at once.
      if (!(y > yDataMin_ && y < yDataMax_)) break;
      // A neighbour off the vector or without a value is no way up.
      auto height = [&v](int32_t k) {
        return k >= 0 && k < v.count && v.items[k].y != kInspectNoPoint ? double(v.items[k].y) : -HUGE_VAL;
      };
      const double left = height(i - 1), right = height(i + 1);
      const bool atMin = y < left && y < right;
      // Neither neighbour is higher, so this is a local peak or a plateau. From the 2 in heights
      // 1, 2, 5, 4 the climb moves to 5 and stops here.
      if (!atMin && !(y < left) && !(y < right)) break;
      // From a valley with equally high sides the climb goes left.
      const int32_t next = right > left ? i + 1 : i - 1;
      if (next < 0 || next >= v.count) break;
      i = next;
    }
    p = v.items[i];
  }
  UnCvtr* cx = inspect_converter_of(xUnitsConverter_);
  const int32_t current = xUnitsMgr_ ? static_cast<UnitsMgr*>(xUnitsMgr_)->currentUnits() : xUnits_;
  // Converted last, because the search compares x with the stored points. If no conversion is
  // possible, x comes back in the current units.
  if (units != current && cx && cx->canConvertFromTo(current, units))
    p.x = float(cx->convertFromTo(p.x, current, units));
  return p;
}

D2PlotVw* D2PlotVw::drawPeakLocationInUnits(flt_pnt2 p, int32_t units) {
  if (units != xUnits_) {
    UnCvtr* cx = inspect_converter_of(xUnitsConverter_);
    // If the units cannot be converted nothing is drawn, since the mark would land at a wrong x.
    if (!cx || !cx->canConvertFromTo(units, xUnits_)) return this;
    const int32_t current = xUnitsMgr_ ? static_cast<UnitsMgr*>(xUnitsMgr_)->currentUnits() : xUnits_;
    p.x = float(cx->convertFromTo(p.x, units, current));
  }
  return drawPeakLocation(p);
}

D2PlotVw* D2PlotVw::drawPeakLocation(flt_pnt2 p) {
  GraphicLayer* l = plotLayer();
  if (!l || p.x == kInspectNoPoint || p.y == kInspectNoPoint) return this;
  const int32_t dev = l->memory();
  Cursor::cursorOff();
  const int32_t red = fcplot::named(&ColorMap::redIndex);
  // The horizontal line spans the data's x range, the vertical one the full height of the view.
  const float h0[2] = {float(xDataMax_), p.y}, h1[2] = {float(xDataMin_), p.y};
  const float v0[2] = {p.x, vdcUpperRight_.y}, v1[2] = {p.x, vdcLowerLeft_.y};
  tg_draw_line(dev, h0, h1, red, 7, 6);
  tg_draw_line(dev, v0, v1, red, 7, 6);
  l->memoryToScreen();
  make_picture_current(dev);
  if (!l->clipped()) l->updateGraphic();
  gp_releasePointer();
  Cursor::cursorOn();
  return this;
}

// ---- the plotted data as text

namespace {

// The result borrows the view's curves and labels, so it must be used before the view changes.
// Titles and layout keep their defaults, which is enough for asking whether there is data.
ProfileExport export_of(D2PlotVw* v) {
  ProfileExport e;
  e.curves = &v->vectorCltn();
  e.xLabel = v->xLabelText();
  e.yLabel = v->yLabelText();
  e.xPrec = v->xPrec();
  e.yPrec = v->yPrec();
  // An exact class test: a subclass of the bearing-ratio cell would not get the 10 decimals.
  e.tenXDecimals = v->plotCell() && v->plotCell()->isMemberOf(BearRatPlotDC::staticClass());
  e.singleVector = startupSettings.oldSlicePrintFormat != 0;
  e.valid = v->plotDataValid() == 1;
  return e;
}

}  // namespace

// Uses the same test as profile_export, so this answer and the "no data" message agree.
int32_t D2PlotVw::anyDataToPrint() { return profile_export_has_data(export_of(this)); }

rt::CharString* D2PlotVw::printDataTo(rt::CharString* path) { return printDataToWithHeaderUseDialog(path, 1, 1); }

rt::Object* D2PlotVw::defaultPrintPanel() { return PrintPanel::create(DataPrintPanel::staticClass()); }

rt::CharString* D2PlotVw::printDataToWithHeaderUseDialog(rt::CharString* path, int32_t header, int32_t dialog) {
  ProfileExport e = export_of(this);
  PlotVwCfg* cfg = plotConfig();
  Config* back = cfg ? cfg->backConfig() : nullptr;
  const std::string app = back && back->respondsTo(rt::sel<"titleSTR">) ? back->perform(rt::sel<"titleSTR">).str() : "";
  const std::string title = cfg ? cfg->titleSTR() : "";
  // Pointers into the two local strings above, which must stay alive and unchanged until
  // profile_export returns.
  e.appTitle = app.c_str();
  e.plotTitle = title.c_str();
  // The layout is the print panel's choice; a print without the panel writes aligned columns.
  rt::Object* panel = printPanel();
  e.layout = panel && panel->isKindOf(DataPrintPanel::staticClass()) ? static_cast<DataPrintPanel*>(panel)->dataFileFormat()
                                                                      : 0;
  // With a null or empty path the text goes to the printer through this callback; dialog has no
  // effect when a file is named.
  const std::string message = profile_export(e, path ? path->str() : nullptr, header != 0, [dialog](const char* file) {
    return gp_printFile(file, 0, 0, dialog);
  });
  // Null means success; otherwise the caller gets the message to show.
  return message.empty() ? nullptr : rt::CharString::str(rt::CharString::staticClass(), message.c_str());
}

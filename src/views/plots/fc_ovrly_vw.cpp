/*
 * Draws the lay lines of up to six directions over a filled plot and gives the user a panel with
 * one latch button per direction. A toggle flips the panel's flag and announces a selector; the
 * view matches that selector to its direction, reads the flag again and redraws. Reset loads the
 * panel's flags from the configuration and saveChanges copies them back. One direction number, 0
 * to 5, indexes the selectors, colours, buttons and spectrum queries, so all these tables must
 * keep the same order.
 */
#include "views/plots/fc_ovrly_vw.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "plots/gkernel/gprimitives.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/graphic_layer.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/fc_plot_vw_internal.h"

TS_CLASS(FcOvrlyVw, FcPlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(FcOvrlyCtlPnl, FcCntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("angle1", angle1), TS_OP("angle2", angle2), TS_OP("angle3", angle3), TS_OP("angle4", angle4),
         TS_OP("angle5", angle5), TS_OP("angle6", angle6), TS_OP("toggleAng1", toggleAng1),
         TS_OP("toggleAng2", toggleAng2), TS_OP("toggleAng3", toggleAng3), TS_OP("toggleAng4", toggleAng4),
         TS_OP("toggleAng5", toggleAng5), TS_OP("toggleAng6", toggleAng6));

using namespace fcplot;

namespace {

// The index is not checked here or in toggle_op, so callers must keep n within 0 to 5.
rt::Sel angle_op(int n) {
  const rt::Sel ops[6] = {rt::sel<"angle1">, rt::sel<"angle2">, rt::sel<"angle3">,
                          rt::sel<"angle4">, rt::sel<"angle5">, rt::sel<"angle6">};
  return ops[n];
}
rt::Sel toggle_op(int n) {
  const rt::Sel ops[6] = {rt::sel<"toggleAng1">, rt::sel<"toggleAng2">, rt::sel<"toggleAng3">,
                          rt::sel<"toggleAng4">, rt::sel<"toggleAng5">, rt::sel<"toggleAng6">};
  return ops[n];
}

// The colour of each direction's lines.
int32_t direction_color(int n) {
  SolidColor* const colors[6] = {stdGreen, stdRed, stdCyan, stdBlue, stdBlack, stdYellow};
  return colors[n] ? colors[n]->colorIndex() : 0;
}

// A line record of the spectrum map cell: where the line crosses the lay, from start to end.
struct lay_line {
  int32_t start, end;
};

}  // namespace

// ---- the view

PlotVw* FcOvrlyVw::initPlotView() {
  FcPlotVw::initPlotView();
  for (int n = 0; n < kDirections; ++n) readFlag(n);
  return this;
}

// The parameter object, when there is one, takes precedence over the stored configuration.
void FcOvrlyVw::readFlag(int n) {
  rt::Object* p = paramObject_ ? paramObject_ : static_cast<rt::Object*>(config());
  angleFlags_[size_t(n)] = ask_int(p, angle_op(n));
}

PlotVw* FcOvrlyVw::draw() { return drawWithoutSlices(); }

// The flags alone are not enough: nothing is drawn unless the cell also answers nonzero to
// thickLine.
void FcOvrlyVw::overMap() {
  if (ask_int(cell(), rt::sel<"thickLine">) != 0) drawOverlay();
}

FcOvrlyVw* FcOvrlyVw::drawOverlay() {
  for (int n = 0; n < kDirections; ++n) readFlag(n);
  // The lay lines of the application the plotted spectrum belongs to.
  rt::Object* app = ask_obj(cell(), rt::sel<"masterModel">);
  rt::Object* spect = ask_obj(app, rt::sel<"spectMatDC">);
  if (!spect) return this;
  // Counting down draws direction 0 last, so its lines lie on top where directions cross.
  for (int n = kDirections - 1; n >= 0; --n) {
    if (angleFlags_[size_t(n)] != 1) continue;
    // HUGE_VAL marks a missing angle, and the direction is then skipped below.
    const double angle =
        spect->respondsTo(rt::sel<"textureAngle:">) ? spect->perform(rt::sel<"textureAngle:">, int32_t(n)).dbl() : HUGE_VAL;
    int32_t count = 0;
    const lay_line* lines = nullptr;
    if (spect->respondsTo(rt::sel<"lineCount:count:">))
      lines = static_cast<const lay_line*>(
          spect->perform(rt::sel<"lineCount:count:">, int32_t(n), rt::Value::record(&count, 0)).ptr());
    if (!lines || count <= 0) continue;
    std::vector<int32_t> positions(static_cast<size_t>(count));
    // The middle of each record, rounded toward start: 10 to 21 gives 10 + 11 / 2 = 15.
    for (int32_t i = 0; i < count; ++i) positions[size_t(i)] = lines[i].start + (lines[i].end - lines[i].start) / 2;
    if (ask_int(spect, rt::sel<"textureLayInfoValid">) != 0 && angle != HUGE_VAL)
      drawThickLineAt(float(angle), positions.data(), count, direction_color(n));
  }
  return this;
}

// A position is a column at angle 0 and a row offset at 90 degrees. For a slanted line it is the
// perpendicular distance from a left corner of the map, the one at row 0 for positive angles and
// at row H for negative ones. Returns without drawing when there is no memory device or no
// position array.
FcOvrlyVw* FcOvrlyVw::drawThickLineAt(float angle, const int32_t* coord, int32_t count, int32_t colorIndex) {
  GraphicLayer* l = plotLayer();
  const int32_t dev = l ? l->memory() : -1;
  if (dev < 0 || !coord) return this;
  memoryDevice_ = dev;
  const int32_t W = mapWindow_.width, H = mapWindow_.height;
  const int z = zoomCode_;
  // Lines are 6 wide only if both zoomed sides exceed 319, else 1. A negative zoom code divides
  // and a positive one multiplies: 600 rows at -2 count as 300, giving width 1.
  int w;
  if (z == 0)
    w = H <= 319 || W <= 319 ? 1 : 6;
  else if (z < 0)
    w = H / -z <= 319 || W / -z <= 319 ? 1 : 6;
  else
    w = H * z <= 319 || W * z <= 319 ? 1 : 6;
  const double a = double(angle), mag = std::fabs(a);
  if (w > 5 && mag > 80 && mag < 90) w = 8;
  setSliceVDCs();
  drawing_mode(dev, 3);
  line_color_index(dev, colorIndex);
  line_type(dev, 0);
  line_width(dev, float(w), 0);
  // The two rules of where a line ends persist from one line to the next within a direction.
  bool farEdge = false, side = false;
  const FcPlacement at = placement();
  for (int32_t i = 0; i < count; ++i) {
    const double c = coord[i], r = mag * std::numbers::pi / 180.0;
    double xe = 0, t = H;
    int32_t sx = 0, sy = 0;
    if (a == 0) {
      farEdge = true;
      sx = int32_t(c), sy = H;
    } else if (mag == 90) {
      side = true;
      t = a > 0 ? c : H - c;
      sx = 0, sy = int32_t(t);
    } else {
      // This equals c / cos(r), the column where the line meets the horizontal edge it starts
      // from. For c = 100 at 60 degrees it is 200.
      xe = c * std::cos(r) + c * std::sin(r) * std::tan(r);
      // Compares the line's slope with the diagonal from its start to the opposite corner at
      // column 0. A steeper line reaches the far horizontal edge first, a flatter one the left
      // side. With H = 300 and xe = 200, beta is 30 and alpha about 56 degrees, so the line ends
      // at the side.
      const double beta = (90 - int(mag)) * std::numbers::pi / 180.0, alpha = std::atan2(double(H), xe);
      if (beta > alpha)
        farEdge = true;
      else if (alpha > beta)
        side = true;
      t = H;
      // A start beyond the right edge slides along the line back onto it. With W = 150 in the same
      // example, t becomes 300 - 50 / 1.732, about 271, and xe becomes 149.
      if (xe > W) {
        t = H - (xe - W) / std::tan(r);
        xe = W - 1;
      }
      sx = int32_t(xe);
      // Negative angles start from the row H edge, positive ones from the row 0 edge, so t is
      // mirrored: 271 gives row 270 or row 30.
      sy = a < 0 ? int32_t(t) - 1 : H - int32_t(t) + 1;
    }
    int32_t ex = 0, ey = 0;
    if (farEdge) {
      if (a == 0) {
        ex = int32_t(c), ey = 0;
      } else {
        ey = a > 0 ? H : 0;
        ex = int32_t(xe - t * std::tan(r));
      }
    } else if (side) {
      if (mag == 90) {
        ex = W, ey = int32_t(t);
      } else {
        ex = 0;
        // The rows covered on the way to column 0, 86 in the example. They are taken from t for a
        // negative angle, giving 185, and added to the clipped start for a positive one, giving
        // 114. An unclipped positive line starts at the row 0 edge and needs no correction.
        double y = std::trunc(xe / std::tan(r));
        if (a < 0)
          y = std::trunc(t - y);
        else if (xe == W - 1)
          y = std::trunc(H - t + y);
        ey = int32_t(y);
      }
    } else {
      // Equal slopes mean the line runs exactly into the corner.
      ex = 0, ey = a < 0 ? 0 : H;
    }
    const FcPoint p1 = dataPtToImagePt(FcPoint{sx, sy}, at), p2 = dataPtToImagePt(FcPoint{ex, ey}, at);
    if (w > 1) {
      move2d(dev, float(p1.x), float(p1.y));
      draw2d(dev, float(p2.x), float(p2.y));
    } else {
      dcmove(dev, p1.x, p1.y);
      dcdraw(dev, p2.x, p2.y);
    }
  }
  return this;
}

// Notices from anything but the plot's own panel stop after the inherited handling. Each panel
// notice redraws, even one that changes no flag.
void FcOvrlyVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  FcPlotVw::updateBecause(sender, aspect);
  if (!sender || sender != controlPanel_) return;
  if (aspect == rt::Sel(rt::sel<"userReset">)) {
    for (int n = 0; n < kDirections; ++n) readFlag(n);
  } else {
    for (int n = 0; n < kDirections; ++n)
      if (aspect == toggle_op(n)) readFlag(n);
  }
  draw();
}

// ---- the panel

StdVw* FcOvrlyCtlPnl::createLayers() {
  // The filled plot panel's own controls are not wanted here: only the window and the buttons.
  PCntrlPnl::createLayers();
  Layer* app = applicationLayer();
  // The check on the first button keeps a repeated call from making a second set.
  if (!app || buttons_[0]) return this;
  for (Button*& b : buttons_) {
    b = Button::str(Button::staticClass(), "");
    b->attachTo(app);
  }
  return this;
}

FcCntrlPnl* FcOvrlyCtlPnl::initLayers() {
  Layer* app = applicationLayer();
  if (!app || !buttons_[0]) return this;
  // The three blank entries hold places 3 to 5, so that direction n sits at button 6 + n, as reset
  // expects. Angles 0 and 90 are directions 4 and 5.
  static const PanelButton kinds[12] = {
      {"Update", rt::sel<"update">, 0},      {"Reset", rt::sel<"userReset">, 0},    {"Set", rt::sel<"saveChanges">, 0},
      {"", rt::sel<"ignore">, 1},            {"", rt::sel<"ignore">, 1},            {"", rt::sel<"ignore">, 1},
      {"Angle 1", rt::sel<"toggleAng1">, 2}, {"Angle 2", rt::sel<"toggleAng2">, 2}, {"Angle 3", rt::sel<"toggleAng3">, 2},
      {"Angle 4", rt::sel<"toggleAng4">, 2}, {"Angle 0", rt::sel<"toggleAng5">, 2}, {"Angle 90", rt::sel<"toggleAng6">, 2}};
  layOutButtons(buttons_.data(), kinds, 12, 6);
  return this;
}

PCntrlPnl* FcOvrlyCtlPnl::reset() {
  FcCntrlPnl::reset();
  PlotVwCfg* c = plotConfig();
  for (int n = 0; n < kDirections; ++n) {
    angles_[size_t(n)] = ask_int(c, angle_op(n));
    if (Button* b = buttons_[size_t(6 + n)]) {
      if (angles_[size_t(n)] == 1)
        b->latch();
      else
        b->unlatch();
    }
  }
  return this;
}

FcCntrlPnl* FcOvrlyCtlPnl::saveChanges() {
  PlotVwCfg* c = plotConfig();
  // The class check must precede the cast; a configuration of another kind is left untouched.
  if (c && c->isKindOf(FcOvrlyVwCfg::staticClass()))
    for (int n = 0; n < kDirections; ++n) static_cast<FcOvrlyVwCfg*>(c)->angle(n, angles_[size_t(n)]);
  return this;
}

FcOvrlyCtlPnl* FcOvrlyCtlPnl::toggleAng(int n) {
  if (n < 0 || n >= kDirections) return this;
  // The flag must flip before the announcement, because the view reads flags in response to it.
  angles_[size_t(n)] = angles_[size_t(n)] == 0 ? 1 : 0;
  changed(toggle_op(n));
  return this;
}

void FcOvrlyCtlPnl::terminate() {
  // The buttons are front layers of the application layer and go with it.
  buttons_.fill(nullptr);
  FcCntrlPnl::terminate();
}

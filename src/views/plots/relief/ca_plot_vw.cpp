/*
 * Draws amplitude against angle as a half-circle plot: an outline from -90 to 90 degrees, up to
 * six direction spokes with legends, and optional base and threshold arcs. A full draw asks the
 * client for its data, scales it to pixel radii and keeps the geometry and radii, which drawAgain
 * reuses. The outline is drawn before the arcs because it settles the largest radius that the
 * threshold needs. In the control panel a toggle flips a switch and announces it by selector; the
 * view then reads that switch back and draws. Only saveChanges writes the panel's switches into
 * the configuration.
 */
#include "views/plots/relief/ca_plot_vw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/system/timer.h"
#include "plot_cells/plot_data_cells.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_buffer.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_palette.h"
#include "views/plots/fc_plot_vw_internal.h"

// The configuration can be archived, while the view and the panel further down cannot, so a switch
// outlives its window only through these fields.
TS_CLASS(CaPlotVwCfg, MatPlotVwCfg, TS_MAT_PLOT_VW_CFG_DESC "[6i]ii", rt::Archivable::yes,
         TS_FIELDS(angles_, ampThres_, ampBase_), TS_OP("angle1", angle1), TS_OP("angle2", angle2),
         TS_OP("angle3", angle3), TS_OP("angle4", angle4), TS_OP("angle5", angle5), TS_OP("angle6", angle6),
         TS_OP("angle1:", angle1), TS_OP("angle2:", angle2), TS_OP("angle3:", angle3), TS_OP("angle4:", angle4),
         TS_OP("angle5:", angle5), TS_OP("angle6:", angle6), TS_OP("ampThres", ampThres),
         TS_OP("ampThres:", ampThres), TS_OP("ampBase", ampBase), TS_OP("ampBase:", ampBase),
         TS_OP("datamatPtr", datamatPtr));
TS_CLASS(CaCntrlPnlCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(CaPlotVw, PlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("redraw:", redraw),
         TS_OP("drawAgain:", drawAgain));

TS_CLASS(CaCntrlPnl, PCntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("saveChanges", saveChanges), TS_OP("userPushed:", userPushed),
         TS_OP("angle1", angle1), TS_OP("angle2", angle2), TS_OP("angle3", angle3), TS_OP("angle4", angle4),
         TS_OP("angle5", angle5), TS_OP("angle6", angle6), TS_OP("ampThres", ampThres), TS_OP("ampBase", ampBase),
         TS_OP("toggleAngle1", toggleAngle1), TS_OP("toggleAngle2", toggleAngle2),
         TS_OP("toggleAngle3", toggleAngle3), TS_OP("toggleAngle4", toggleAngle4),
         TS_OP("toggleAngle5", toggleAngle5), TS_OP("toggleAngle6", toggleAngle6),
         TS_OP("toggleAmpThres", toggleAmpThres), TS_OP("toggleAmpBase", toggleAmpBase));

using fcplot::named;

namespace {
constexpr double kRad = std::numbers::pi / 180;
// The largest finite double, used as the default when the client gives no threshold, so that a
// missing answer can be told from a real one.
constexpr double kLargestDouble = 1.7976931348623157e308;
}  // namespace

// ---- the configurations

Config* CaPlotVwCfg::initInterface() {
  MatPlotVwCfg::initInterface();
  // Every direction, the threshold and the base start switched on.
  angles_.fill(1);
  ampThres_ = ampBase_ = 1;
  controlPanelConfig_ = Config::createInterfaceFor(CaCntrlPnlCfg::staticClass(), nullptr, masterConfig());
  if (controlPanelConfig_) static_cast<StdVwCfg*>(controlPanelConfig_)->titleSTR(rt::ask_text(client(), rt::sel<"labelSTR">));
  return this;
}

const rt::Class* CaPlotVwCfg::normalViewClass() { return CaPlotVw::staticClass(); }

// An index outside 0 to kDirections - 1 is ignored, and the object is returned either way so that
// calls can be chained.
CaPlotVwCfg* CaPlotVwCfg::angle(int n, int32_t on) {
  if (n >= 0 && n < kDirections) angles_[size_t(n)] = on;
  return this;
}

void* CaPlotVwCfg::datamatPtr() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"datamatPtr">) ? c->perform(rt::sel<"datamatPtr">).ptr() : nullptr;
}

Config* CaCntrlPnlCfg::initInterface() {
  StdVwCfg::initInterface();
  titleSTR("Angle Plot");
  iconized(1);
  sharedWhenAttached(1);
  return this;
}
const rt::Class* CaCntrlPnlCfg::normalViewClass() { return rt::class_named("CaCntrlPnl"); }

// ---- geometry

CaPlotVw::Geometry CaPlotVw::geometry(int32_t W, int32_t H) {
  // Integer arithmetic throughout. A 400 by 400 extent gives scale 125, centre (200, 340) and base
  // min(155, 295) / 4 = 38. An empty extent returns early, which also avoids dividing by zero, and
  // a very small one has its base held at 0.
  Geometry g;
  if (W <= 0 || H <= 0) return g;
  g.scale = W > H ? W * 125 / H : H * 125 / W;
  g.cx = W / 2;
  g.cy = int32_t(H * 0.85);
  g.base = std::max(0, std::min(g.cx - 45, g.cy - 45) / 4);
  return g;
}

// Angle 0 points straight up and positive angles lean right, hence the sine for x and the
// subtracted cosine for y. With centre (200, 340), angle 0 and radius 138 give (200, 202).
PT CaPlotVw::pointAt(const Geometry& g, double a, int32_t r) {
  return pt_make(int(g.cx + r * std::sin(a)), int(g.cy - r * std::cos(a)));
}

// The left half comes first, running from 0 to -90 degrees, then the right half from 0 to 90.
// drawProfile depends on this order when it matches points to radii.
std::vector<PT> CaPlotVw::profilePoints(const Geometry& g, const int32_t* first, const int32_t* second) {
  std::vector<PT> out;
  out.reserve(2 * kHalf);
  for (int i = 0; i < kHalf; ++i) out.push_back(pointAt(g, -i * kRad, g.base + second[i]));
  for (int i = 0; i < kHalf; ++i) out.push_back(pointAt(g, i * kRad, g.base + first[i]));
  return out;
}

void CaPlotVw::legendText(int i, double direction, char out[32]) {
  // Slots 0 to 3 are numbered 1 to 4, slot 4 is labelled 0 and slot 5 is labelled 90. Slot 4 with
  // direction 12.4 reads "Angle 0 : 12".
  const int n = i < 4 ? i + 1 : i == 4 ? 0 : 90;
  std::snprintf(out, 32, "%s%d%s%.0lf", "Angle ", n, " : ", double(float(direction)));
}

// ---- the view

GraphicLayer* CaPlotVw::plotLayer() const {
  // Null when the application layer is missing or of another class; the drawing methods test for
  // that before using it.
  Layer* l = applicationLayer();
  return l && l->isKindOf(GraphicLayer::staticClass()) ? static_cast<GraphicLayer*>(l) : nullptr;
}

// An empty selector reads all eight switches, a toggle selector reads just its own, and any other
// selector changes nothing. A switch that cannot be read counts as on. The three tables must stay
// in the same order, with the base ahead of the threshold.
void CaPlotVw::takeSwitches(rt::Sel only) {
  static const rt::Sel kGet[8] = {rt::sel<"angle1">, rt::sel<"angle2">, rt::sel<"angle3">, rt::sel<"angle4">,
                                  rt::sel<"angle5">, rt::sel<"angle6">, rt::sel<"ampBase">, rt::sel<"ampThres">};
  static const rt::Sel kToggle[8] = {rt::sel<"toggleAngle1">, rt::sel<"toggleAngle2">, rt::sel<"toggleAngle3">,
                                     rt::sel<"toggleAngle4">, rt::sel<"toggleAngle5">, rt::sel<"toggleAngle6">,
                                     rt::sel<"toggleAmpBase">, rt::sel<"toggleAmpThres">};
  int32_t* slots[8] = {&on_[0], &on_[1], &on_[2], &on_[3], &on_[4], &on_[5], &base_, &thres_};
  for (int k = 0; k < 8; ++k)
    if (!only || only == kToggle[k]) *slots[k] = rt::ask_int(paramObject_, kGet[k], 1);
}

PlotVw* CaPlotVw::initPlotView() {
  PlotVw::initPlotView();
  takeSwitches(rt::Sel());
  return this;
}

Layer* CaPlotVw::defaultApplicationLayer() { return memoryPlotLayer(); }

Menu1* CaPlotVw::defaultMenu() { return plainPlotMenu(); }

// Capturing, print colours and a 24-bit display must all hold. The background then turns black, so
// items normally drawn in black switch to white to stay visible.
bool CaPlotVw::printing() const { return gp_isCapturing() && gp_usingPrintColors() && gp_displayDepth() == 24; }

int32_t CaPlotVw::spokeColor(int i) const {
  static int16_t (ColorMap::*const kSpokes[6])() const = {&ColorMap::greenIndex, &ColorMap::redIndex,
                                                          &ColorMap::cyanIndex,  &ColorMap::blueIndex,
                                                          &ColorMap::blackIndex, &ColorMap::yellowIndex};
  if (i == 4 && printing()) return named(&ColorMap::whiteIndex);
  return named(kSpokes[i]);
}

void CaPlotVw::getData() {
  rt::Object* c = client();
  // Cleared first because the client fills it in through the record pointer; a client without
  // plotAngles: leaves it at 0.
  count_ = 0;
  directions_ = c && c->respondsTo(rt::sel<"plotAngles:">)
                    ? static_cast<const double*>(c->perform(rt::sel<"plotAngles:">, rt::Value::record(&count_, 0)).ptr())
                    : nullptr;
  // The switches and both colour tables have six entries, so a larger count would index past them.
  count_ = directions_ ? std::clamp(count_, 0, 6) : 0;
}

PlotVw* CaPlotVw::draw() {
  hasData_ = rt::ask_int(client(), rt::sel<"dataValid">, 0);
  GraphicLayer* l = plotLayer();
  // Leaving before the cursor is turned off keeps the off and on calls paired.
  if (!l) return this;
  Cursor::cursorOff();
  device_ = l->memory();
  if (hasData_ == 1) {
    getData();
    drawBackground();
    drawAxes();
    // The profile: at least 181 points, scaled by the largest amplitude. Fewer points or no
    // positive amplitude give axes and arcs only.
    rt::Object* c = client();
    auto* curves = c && c->respondsTo(rt::sel<"plotDataCollection">)
                       ? static_cast<const CurveCltn*>(c->perform(rt::sel<"plotDataCollection">).ptr())
                       : nullptr;
    // The amplitudes are in the second curve of the collection, so a collection of one curve
    // counts as having no profile.
    const flt_pnt2_ary* p = curves && curves->size() > 1 ? &(*curves)[1] : nullptr;
    double m = 0;
    profile_ = false;
    if (p && p->items && p->count >= 2 * kHalf - 1) {
      // The maximum starts at 0, so data without a positive value leaves m at 0 and the division
      // by m further down is never reached.
      for (int i = 0; i < p->count; ++i) m = std::max(m, double(p->items[i].y));
      profile_ = m > 0;
    }
    const PT e = l->extent();
    geo_ = geometry(pt_x(e), pt_y(e));
    if (profile_) {
      const double s = geo_.scale;
      // Point 0 starts the right half and point 180 the left half, and both halves end at point
      // 90. Adding 0.5 rounds to the nearest pixel: amplitude 3 of a maximum 6 at scale 125 gives
      // 62.5 + 0.5 = 63.
      for (int k = 0; k < kHalf; ++k) {
        first_[k] = int32_t(p->items[k].y / m * s + 0.5);
        second_[k] = int32_t(p->items[180 - k].y / m * s + 0.5);
      }
    } else {
      std::fill(std::begin(first_), std::end(first_), 0);
      std::fill(std::begin(second_), std::end(second_), 0);
    }
    // Starts at the base radius and is raised by drawProfile, so the outline has to come before
    // the threshold arc.
    largest_ = geo_.base;
    if (profile_) drawProfile();
    if (base_) drawThresOrBase(0);
    if (thres_) drawThresOrBase(1);
    // Legends are placed from the right, the last direction at about 0.833 and the one before it
    // at about 0.667. The step is taken for skipped directions too, so switching one off does not
    // move the others.
    float x = 1.0f - 0.1667f;
    for (int i = count_ - 1; profile_ && i >= 0; --i, x -= 0.1667f) {
      // Written as a negated comparison so that a NaN direction is skipped along with those beyond
      // 90 degrees.
      if (!on_[size_t(i)] || !(std::fabs(directions_[i]) <= 90)) continue;
      drawGraph(directions_[i], spokeColor(i));
      drawLegend(i, x);
    }
    lastDrawTime_ = u_time_sec();
  } else {
    // Without valid data the picture is cleared in memory, and the common updatePlot below still
    // brings it to the screen.
    erasePlot();
  }
  updatePlot();
  Cursor::cursorOn();
  return this;
}

// Repaints the background, axes and spokes with the geometry and radii the last draw left behind.
// Only the directions are fetched again, and nothing happens unless that draw found valid data.
CaPlotVw* CaPlotVw::drawAgain(int32_t) {
  if (hasData_ != 1) return this;
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  Cursor::cursorOff();
  device_ = l->memory();
  getData();
  drawBackground();
  drawAxes();
  for (int i = count_ - 1; i >= 0; --i)
    if (on_[size_t(i)] && std::fabs(directions_[i]) <= 90 && profile_) drawGraph(directions_[i], spokeColor(i));
  updatePlot();
  Cursor::cursorOn();
  return this;
}

void CaPlotVw::drawBackground() {
  GraphicLayer* l = plotLayer();
  GraphicBuffer* g = l ? l->imagePtr() : nullptr;
  if (!g || !g->data) return;
  // This buffer wraps the layer's own pixels, so the fill writes straight into the layer's image
  // and there is nothing to copy back.
  tg_smd_buffer b{g->width, g->height, g->data, g->depth, g->device};
  tg_smd_fill_color(&b, printing() ? named(&ColorMap::blackIndex) : named(&ColorMap::lightGreyIndex));
}

void CaPlotVw::drawAxes() {
  GraphicLayer* l = plotLayer();
  if (!l) return;
  const PT e = l->extent();
  const int W = pt_x(e), H = pt_y(e);
  // The same 0.85 as in geometry, so the horizontal axis passes through the centre of the arcs.
  // The line calls take pixels, while text2d takes fractions of the picture.
  const int c = W / 2, h = int(H * 0.85);
  drawing_mode(device_, 3);
  line_type(device_, 2);
  line_color_index(device_, named(&ColorMap::darkGreyIndex));
  dcmove(device_, 40, h);
  dcdraw(device_, W - 40, h);
  dcmove(device_, c, 40);
  dcdraw(device_, c, h);
  character_height(device_, 0.04f);
  text_option(device_, 1);
  text_color_index(device_, printing() ? named(&ColorMap::whiteIndex) : named(&ColorMap::blackIndex));
  text_alignment(device_, 6, 2, 0, 0);
  text2d(device_, 0.035f, 0.1f, "-90");
  text2d(device_, 0.5f, 0.95f, "0");
  text2d(device_, 0.965f, 0.1f, "90");
}

void CaPlotVw::drawProfile() {
  drawing_mode(device_, 3);
  line_type(device_, 0);
  line_color_index(device_, named(&ColorMap::darkGreyIndex));
  const std::vector<PT> pts = profilePoints(geo_, first_, second_);
  for (int half = 0; half < 2; ++half) {
    for (int i = 0; i < kHalf; ++i) {
      const PT q = pts[size_t(half * kHalf + i)];
      const int32_t r = geo_.base + (half ? first_[i] : second_[i]);
      largest_ = std::max(largest_, r);
      // Each half begins with a move, so the two halves are separate strokes and no line joins the
      // end of the left one to the start of the right one.
      if (i == 0)
        dcmove(device_, pt_x(q), pt_y(q));
      else
        dcdraw(device_, pt_x(q), pt_y(q));
    }
  }
}

void CaPlotVw::drawThresOrBase(int which) {
  drawing_mode(device_, 3);
  line_color_index(device_, named(&ColorMap::whiteIndex));
  int32_t r = geo_.base;
  if (which == 1) {
    line_type(device_, 1);
    double t = rt::ask_double(client(), rt::sel<"ampThresVal">, kLargestDouble);
    // A missing, infinite or NaN threshold becomes 0, which puts the arc on the base circle and
    // keeps the conversion to an integer defined.
    if (t >= kLargestDouble || !std::isfinite(t)) t = 0;
    // The threshold is a fraction of the way from the base to the outline's farthest point. With
    // base 38, largest 163 and 0.5, the radius is 100.5, cut to 100.
    r = int32_t((largest_ - geo_.base) * t + geo_.base);
    threshRadius_ = r;
  } else {
    line_type(device_, 0);
  }
  // Two strokes in chords of 2 degrees: 0 to 90 covers the right side, and 270 to 360 covers the
  // left, the same as -90 to 0.
  for (int from : {0, 270}) {
    const PT s = pointAt(geo_, from * kRad, r);
    dcmove(device_, pt_x(s), pt_y(s));
    for (int a = from + 2; a <= from + 90; a += 2) {
      const PT q = pointAt(geo_, a * kRad, r);
      dcdraw(device_, pt_x(q), pt_y(q));
    }
  }
}

void CaPlotVw::drawGraph(double direction, int32_t color) {
  drawing_mode(device_, 3);
  line_type(device_, 0);
  line_color_index(device_, color);
  dcmove(device_, geo_.cx, geo_.cy);
  // The radius comes from the whole degree below the direction's size, while the spoke keeps its
  // exact angle. Direction -37.6 takes second_[37] and is drawn at -37.6; the clamp holds the
  // index inside the arrays.
  const int k = std::clamp(int(std::fabs(direction)), 0, kHalf - 1);
  const int32_t r = geo_.base + (direction >= 0 ? first_[k] : second_[k]);
  const PT q = pointAt(geo_, direction * kRad, r);
  dcdraw(device_, pt_x(q), pt_y(q));
}

void CaPlotVw::drawLegend(int i, float x) {
  static int16_t (ColorMap::*const kLegend[6])() const = {&ColorMap::greenIndex,   &ColorMap::blueIndex,
                                                          &ColorMap::magentaIndex, &ColorMap::redIndex,
                                                          &ColorMap::blackIndex,   &ColorMap::cyanIndex};
  drawing_mode(device_, 3);
  character_height(device_, 0.04f);
  text_option(device_, 1);
  text_alignment(device_, 0, 2, 0, 0);
  text_color_index(device_, i == 4 && printing() ? named(&ColorMap::whiteIndex) : named(kLegend[i]));
  char text[32];
  legendText(i, directions_[i], text);
  text2d(device_, x, 0.05f, text);
}

void CaPlotVw::updatePlot() {
  GraphicLayer* l = plotLayer();
  if (!l) return;
  // The memory picture is brought up to date before it is copied to the screen, so the order of
  // these two calls matters.
  make_picture_current(l->memory());
  l->memoryToScreen();
  gp_releasePointer();
}

// Changes only the picture in memory; the screen follows when updatePlot runs.
void CaPlotVw::erasePlot() {
  GraphicLayer* l = plotLayer();
  GraphicBuffer* g = l ? l->imagePtr() : nullptr;
  if (!g || !g->data) return;
  tg_smd_buffer b{g->width, g->height, g->data, g->depth, g->device};
  tg_smd_fill_color(&b, l->insideColorIndex());
}

void CaPlotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PlotVw::updateBecause(sender, aspect);
  // Only the view's own control panel may change the switches; news from other senders has been
  // handled by the base by now.
  if (!sender || sender != controlPanel_) return;
  if (aspect == rt::Sel(rt::sel<"userReset">))
    takeSwitches(rt::Sel());
  else
    takeSwitches(aspect);
  // The base draws on "changed" already.
  if (aspect != rt::Sel(rt::sel<"changed">)) draw();
}

// ---- the panel

namespace {
// The switch each latch button shows (button 4 the threshold, 5 the base, 7 .. 12 the directions).
constexpr int kSwitchOfButton[CaCntrlPnl::kButtons] = {-1, -1, -1, 6, 7, -1, 0, 1, 2, 3, 4, 5};
// Indexes 0 to 5 are the directions, 6 the threshold and 7 the base, an order shared with
// kSwitchToggle, kSwitchOfButton and the panel's on_. The view's own tables put the base first, so
// the two sides are matched by selector and never by index.
const rt::Sel kSwitchGet[8] = {rt::sel<"angle1">, rt::sel<"angle2">, rt::sel<"angle3">, rt::sel<"angle4">,
                               rt::sel<"angle5">, rt::sel<"angle6">, rt::sel<"ampThres">, rt::sel<"ampBase">};
const rt::Sel kSwitchToggle[8] = {rt::sel<"toggleAngle1">, rt::sel<"toggleAngle2">, rt::sel<"toggleAngle3">,
                                  rt::sel<"toggleAngle4">, rt::sel<"toggleAngle5">, rt::sel<"toggleAngle6">,
                                  rt::sel<"toggleAmpThres">, rt::sel<"toggleAmpBase">};
}  // namespace

StdVw* CaCntrlPnl::createLayers() {
  PCntrlPnl::createLayers();
  Layer* app = applicationLayer();
  // A second call finds the first button already there and returns, so the set is not created
  // twice.
  if (!app || buttons_[0]) return this;
  for (Button*& b : buttons_) {
    b = Button::str(Button::staticClass(), "");
    b->attachTo(app);
  }
  // Positions must agree with kSwitchOfButton: "Amp Thres" at index 3 shows switch 6 and "Angle 1"
  // at index 6 shows switch 0. The blank entry at index 5 has no switch.
  static const PanelButton kinds[kButtons] = {
      {"Update", rt::sel<"update">, 0},           {"Reset", rt::sel<"userReset">, 0},
      {"Set", rt::sel<"saveChanges">, 0},         {"Amp Thres", rt::sel<"toggleAmpThres">, 2},
      {"Amp Base", rt::sel<"toggleAmpBase">, 2},  {"", rt::sel<"ignore">, 1},
      {"Angle 1", rt::sel<"toggleAngle1">, 2},    {"Angle 2", rt::sel<"toggleAngle2">, 2},
      {"Angle 3", rt::sel<"toggleAngle3">, 2},    {"Angle 4", rt::sel<"toggleAngle4">, 2},
      {"Angle 0", rt::sel<"toggleAngle5">, 2},    {"Angle 90", rt::sel<"toggleAngle6">, 2}};
  layOutButtons(buttons_.data(), kinds, kButtons, 6);
  return this;
}

// Reloads the switches from the plot's configuration, dropping toggles that were not saved, and
// then makes the latch buttons agree with them.
PCntrlPnl* CaCntrlPnl::reset() {
  PlotVwCfg* c = plotConfig();
  for (int k = 0; k < 8; ++k) on_[size_t(k)] = rt::ask_int(c, kSwitchGet[k], 1);
  for (int i = 0; i < kButtons; ++i) {
    Button* b = buttons_[size_t(i)];
    if (!b || kSwitchOfButton[i] < 0) continue;
    if (on_[size_t(kSwitchOfButton[i])] == 1)
      b->latch();
    else
      b->unlatch();
  }
  return this;
}

CaCntrlPnl* CaCntrlPnl::saveChanges() {
  PlotVwCfg* c = plotConfig();
  // The cast below needs this check, since plotConfig may hand back a configuration of another
  // class.
  if (!c || !c->isKindOf(CaPlotVwCfg::staticClass())) return this;
  auto* cfg = static_cast<CaPlotVwCfg*>(c);
  for (int n = 0; n < 6; ++n) cfg->angle(n, on_[size_t(n)]);
  cfg->ampThres(on_[6])->ampBase(on_[7]);
  return this;
}

CaCntrlPnl* CaCntrlPnl::userPushed(Button* b) {
  pushed(b);
  return this;
}

CaCntrlPnl* CaCntrlPnl::toggle(int k) {
  if (k < 0 || k >= 8) return this;
  // The switch flips before the change is announced, because the view answers by asking the panel
  // for the new value. toggle(6) flips the threshold and announces toggleAmpThres, after which the
  // view rereads only that switch.
  on_[size_t(k)] = on_[size_t(k)] == 0 ? 1 : 0;
  changed(kSwitchToggle[k]);
  return this;
}

void CaCntrlPnl::terminate() {
  // The buttons are front layers of the application layer and go with it.
  buttons_.fill(nullptr);
  // The base teardown comes last, once the panel no longer holds pointers to its buttons.
  PCntrlPnl::terminate();
}

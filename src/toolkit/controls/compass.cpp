/*
 * Draws a round dial into an off-screen image and keeps numbered markers on its circle. Sizing
 * drives the setup: extent fixes the centre, makes the image and draws it, and drawing the middle
 * circle of the rim builds the ring of linked pixels on which the markers are then placed. A press
 * arrives through userPushed, which records the slot and performs the marker's action on the
 * compass itself; from there the client is told and, for a colour change, the chooser runs.
 * Markers keep pointers into the ring, so replacing it means placing them again.
 */
#include "toolkit/controls/compass.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "runtime/class_def.h"
#include "toolkit/choosers/font_chooser.h"
#include "toolkit/display/display.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/mp_pixmap.h"

TS_CLASS(Compass, CircleLayer, "#SSiii@@i@@@@ii" "is" "@dddi", rt::Archivable::no,
         TS_FIELDS(client_, red_, blue_, green_, btnPushed_), TS_FACTORY("new", create), TS_OP("client", client),
         TS_OP("client:", client), TS_OP("switchOn:at:red:green:blue:", switchOnAtRedGreenBlue),
         TS_OP("switchOff:", switchOff), TS_OP("createButton:at:red:green:blue:", createButtonAtRedGreenBlue),
         TS_OP("deleteButton:", deleteButton), TS_OP("buttonExist:", buttonExist),
         TS_OP("setDirection:curButton:", setDirectionCurButton), TS_OP("compassDirection:", compassDirection),
         TS_OP("btnPushed", btnPushed), TS_OP("red", red), TS_OP("green", green), TS_OP("blue", blue),
         TS_OP("userPushed:", userPushed), TS_OP("updateInfo", updateInfo),
         TS_OP("userChangeColor", userChangeColor), TS_OP("chooseRGB", chooseRGB), TS_OP("updateColor", updateColor),
         TS_OP("updateValue", updateValue), TS_OP("drawCompassBitmap", drawCompassBitmap),
         TS_OP("drawCircle2:radius:", drawCircle2Radius), TS_OP("drawCircle:", drawCircle));

namespace {
// The toolkit's colour chooser.
int chooser_dialog(int32_t rgb[3]) {
  uint16_t r = 0, g = 0, b = 0;
  if (!fdlg::win_choose_color(&r, &g, &b)) return 0;
  rgb[0] = r, rgb[1] = g, rgb[2] = b;
  return 1;
}
Compass::ColorChooser g_chooser = chooser_dialog;
Compass::RingAllocator g_ring_allocator = nullptr;
int32_t index_of(SolidColor* c, int32_t fallback) { return c ? c->colorIndex() : fallback; }
}  // namespace

// Shared by all compasses. The ring is held in a unique_ptr to an array, so the allocator's
// storage is released with delete[] and has to come from a matching new[].
void Compass::setRingAllocator(RingAllocator allocator) { g_ring_allocator = allocator; }

void Compass::setColorChooser(ColorChooser chooser) { g_chooser = chooser ? chooser : chooser_dialog; }

Compass* Compass::create(const rt::Class* cls) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* c = o && o->is<Compass>() ? static_cast<Compass*>(o) : nullptr;
  return c ? c->initialize() : nullptr;
}

Compass* Compass::initialize() {
  CircleLayer::initialize();
  std::fill(std::begin(markerButtons_), std::end(markerButtons_), nullptr);
  client_ = nullptr;
  Display* d = current_display();
  colorMap_ = d && d->colorMap() ? d->colorMap() : ColorMap::current();
  red_ = green_ = blue_ = 1.0;
  btnPushed_ = 0;
  return this;
}

Compass* Compass::client(rt::Object* c) {
  client_ = c;
  return this;
}

// Each sizing sets the radius to 80; the extent asked for only moves the centre and the margin. At
// 240 by 240 the centre is (120, 120) and the circle spans 40 to 200 on both axes. Centre, image
// size and clip must be set before drawCompassBitmap, which reads them all.
Quad* Compass::extent(PT e) {
  radius_ = kDialRadius;
  CircleLayer::extent(e);
  cPoint_ = pt_make(width() / 2, height() / 2);
  imageSize_ = {width(), height()};
  if (compassImage_) mp_destroy(compassImage_);
  compassImage_ = mp_create(extent());
  imageClip_ = {0, 0, width(), height()};
  drawCompassBitmap();
  return this;
}

// Bounds are tested on the ints, before the cast to 16 bits, so a far-off coordinate is dropped
// instead of wrapping round into the image.
void Compass::plot(int x, int y, int32_t color) {
  if (!compassImage_ || x < 0 || y < 0 || x >= imageSize_.x || y >= imageSize_.y) return;
  GpPoint p{int16_t(x), int16_t(y)};
  mp_putpixel(compassImage_, &p, color, 3);
}

// Walks one eighth of the circle, from the top to the diagonal, and mirrors each point eight ways.
// While d is below zero y stays, otherwise it moves one pixel in. With radius 2, d starts at -1
// and (0, 2) is plotted; d becomes 5 and (1, 2) is plotted; then y drops to 1 as x reaches 2,
// which ends the loop.
Compass* Compass::drawCircle2Radius(int32_t color, int16_t radius) {
  const int xc = xcenter(), yc = ycenter();
  auto eight = [&](int x, int y) {
    plot(xc + x, yc - y, color), plot(xc + y, yc - x, color), plot(xc + y, yc + x, color);
    plot(xc + x, yc + y, color), plot(xc - x, yc + y, color), plot(xc - y, yc + x, color);
    plot(xc - y, yc - x, color), plot(xc - x, yc - y, color);
  };
  int x = 0, y = radius;
  float d = 3 - 2.0f * radius;
  while (x < y) {
    eight(x, y);
    if (d < 0) d += 4 * x + 6;
    else d += 4 * (x - y) + 10, --y;
    ++x;
  }
  if (x == y) eight(x, y);
  return this;
}

// Repeats the steps of drawCircle2Radius so that the ring matches the drawn circle, but without
// plot's clipping: points outside the image are recorded too. The work is done in locals, and
// running out of memory anywhere in it, lists included, also drops the old ring.
void Compass::buildRing(int32_t) {
  const int xc = xcenter(), yc = ycenter();
  std::vector<PT> lists[8];
  try {
    int x = 0, y = radius_;
    float d = 3 - 2.0f * radius_;
    auto record = [&](int px, int py) {
      lists[0].push_back(pt_make(xc + px, yc - py));
      lists[1].push_back(pt_make(xc + py, yc - px));
      lists[2].push_back(pt_make(xc + py, yc + px));
      lists[3].push_back(pt_make(xc + px, yc + py));
      lists[4].push_back(pt_make(xc - px, yc + py));
      lists[5].push_back(pt_make(xc - py, yc + px));
      lists[6].push_back(pt_make(xc - py, yc - px));
      lists[7].push_back(pt_make(xc - px, yc - py));
    };
    while (x < y) {
      record(x, y);
      if (d < 0) d += 4 * x + 6;
      else d += 4 * (x - y) + 10, --y;
      ++x;
    }
    if (x == y) record(x, y);
    // Clockwise from the top: the odd octants run as plotted, the even ones backwards.
    std::vector<PT> order;
    for (int i = 0; i < 8; ++i) {
      if (i % 2) order.insert(order.end(), lists[i].rbegin(), lists[i].rend());
      else order.insert(order.end(), lists[i].begin(), lists[i].end());
    }
    // Where two octants meet on one pixel, it is kept once.
    std::vector<PT> ring;
    // With radius 1 each octant holds one point, and the order is top, right, right, bottom,
    // bottom, left, left, top. Skipping repeated neighbours and then the closing top leaves four
    // points.
    for (PT p : order)
      if (ring.empty() || ring.back() != p) ring.push_back(p);
    while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    const size_t n = ring.size();
    std::unique_ptr<CirclePoint[]> points(g_ring_allocator ? g_ring_allocator(n) : new CirclePoint[n]);
    if (!points) throw std::bad_alloc();
    for (size_t i = 0; i < n; ++i) {
      points[i].pt = ring[i];
      points[i].cw = &points[(i + 1) % n];
      points[i].ccw = &points[(i + n - 1) % n];
    }
    // This frees the old ring, so the loop at the end must run before a marker's ring cursor is
    // used again. The links stay valid because the move leaves the array at its address.
    ring_ = std::move(points);
    numberOfPoints_ = uint32_t(n);
    circleListPts_ = &ring_[0];
  } catch (const std::bad_alloc&) {
    // No half ring: the markers have none to snap to until the next sizing.
    ring_.reset();
    numberOfPoints_ = 0;
    circleListPts_ = nullptr;
  }
  // Recorded after a failure too; the next drawCircle still tries again, because it tests ring_
  // first.
  ringCentre_ = cPoint_;
  ringRadius_ = radius_;
  for (CircButton* m : markerButtons_) {
    if (!m) continue;
    m->clientMetricInfo();
    m->moveMarkerTo(float(m->theta()));
  }
}

Compass* Compass::drawCircle(int32_t color) {
  drawCircle2Radius(color, radius_);
  // One ring per centre and radius: a redraw of the same dial keeps the ring the markers use.
  if (!ring_ || ringCentre_ != cPoint_ || ringRadius_ != radius_) buildRing(color);
  return this;
}

Compass* Compass::drawCompassBitmap() {
  if (!compassImage_) return this;
  const int32_t fill = printMode_ ? index_of(stdBlack, 0) : index_of(stdBackground3D, 0);
  const int32_t line = printMode_ ? index_of(stdWhite, 1) : index_of(stdGreen, 1);
  const int32_t white = index_of(stdWhite, 1);
  const int w = imageSize_.x, h = imageSize_.y, xc = xcenter(), yc = ycenter(), r = radius_;
  GpRect all{0, 0, int16_t(w), int16_t(h)};
  mp_fill(compassImage_, &all, 3, fill);
  auto segment = [&](int x0, int y0, int x1, int y1) {
    GpPoint a{int16_t(x0), int16_t(y0)}, b{int16_t(x1), int16_t(y1)};
    mp_line(compassImage_, &a, &b, &imageClip_, line, 3);
  };
  segment(0, 0, w - 1, 0);
  segment(0, h - 1, w - 1, h - 1);
  segment(0, 0, 0, h - 1);
  segment(w - 1, 0, w - 1, h - 1);
  const int32_t shadow = index_of(stdShadow3D, 0), hilite = index_of(stdHilite3D, 1);
  // The rim is seven circles, 77 to 83 for a radius of 80. Only the middle one goes through
  // drawCircle, so the shading circles leave the ring alone.
  drawCircle2Radius(shadow, int16_t(r - 3));
  drawCircle2Radius(hilite, int16_t(r - 2));
  drawCircle2Radius(hilite, int16_t(r - 1));
  drawCircle(index_of(stdLightGrey, 1));
  drawCircle2Radius(hilite, int16_t(r + 1));
  drawCircle2Radius(hilite, int16_t(r + 2));
  drawCircle2Radius(shadow, int16_t(r + 3));
  const int ticks[8][2] = {{xc, yc - r - 5}, {xc, yc - r - 4}, {xc + r + 4, yc}, {xc + r + 5, yc},
                           {xc, yc + r + 5}, {xc, yc + r + 4}, {xc - r - 4, yc}, {xc - r - 5, yc}};
  for (const auto& t : ticks) plot(t[0], t[1], white);
  Font* f = Font::fontName("Courier New(-12)");
  if (f && f->record()) {
    auto label = [&](const char* text, int x, int y) {
      GpPoint at{int16_t(x), int16_t(y)};
      mp_textwrite(compassImage_, &at, text, int(std::char_traits<char>::length(text)), f->record(), white, fill,
                   &imageClip_, 3);
    };
    label("0", xc - 3, yc - r - 24);
    label("90", xc + r + 10, yc - 8);
    label("180", xc - 10, yc + r + 8);
    label("270", xc - r - 30, yc - 8);
  }
  if (f) f->free();
  return this;
}

int32_t Compass::luminosityGreenBlue(int16_t r, int16_t g, int16_t b) {
  const int mn = std::min({r, g, b}), mx = std::max({r, g, b});
  return int32_t(float(mn + mx) / 510.0f * 100.0f);
}

// Pure green gives 80, pure blue 160 and pure red 240, since only values above 240 wrap. The tests
// are not exclusive: on a tie the later one wins, so yellow (255, 255, 0) ends at 40 through
// green's line. For greys the ratios stay 0 and blue's line answers 160.
float Compass::hueGreenBlue(int16_t r, int16_t g, int16_t b) {
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
  float rc = 0, gc = 0, bc = 0;
  if (delta != 0) {
    rc = (mx - r) / delta;
    gc = (mx - g) / delta;
    bc = (mx - b) / delta;
  }
  float hue = 0;
  if (r == mx) hue = 40 * (6 + bc - gc);
  if (g == mx) hue = 40 * (2 + rc - bc);
  if (b == mx) hue = 40 * (4 + gc - rc);
  if (hue > 240) hue -= 240;
  return hue;
}

// A digit is light when luminosity is at most 50 and hue is above 145. Black (0, 160) and pure red
// (50, 240) get light digits; pure green shares the 50 but has hue 80, so its digit is dark, as is
// white's at 100.
int32_t Compass::digitColor(int32_t r, int32_t g, int32_t b) const {
  const bool light = luminosityGreenBlue(int16_t(r), int16_t(g), int16_t(b)) <= 50 &&
                     hueGreenBlue(int16_t(r), int16_t(g), int16_t(b)) > 145;
  ColorMap* map = colorMap_ ? colorMap_ : ColorMap::current();
  if (!map) return 0;
  return light ? map->findColor(0.9f, 0.9f, 0.9f) : map->findColor(0.1f, 0.1f, 0.1f);
}

// An occupied slot is left as it is, colour and angle included, so replacing a marker means
// deleting it first. Size the dial beforehand, since drawing it is what builds the ring. The
// colour components run from 0 to 1.
Compass* Compass::createButtonAtRedGreenBlue(int32_t slot, float angle, double r, double g, double b) {
  if (slot < 0 || slot >= kSlots || markerButtons_[slot]) return this;
  CircButton* m = CircButton::create(CircButton::staticClass());
  m->client(this);
  char digit[16];
  std::snprintf(digit, sizeof digit, "%d", slot + 1);
  m->numStrLength(digit, 1);
  m->leftButtonAction(rt::sel<"updateInfo">);
  m->rightButtonAction(rt::sel<"userChangeColor">);
  m->setVisible(1);
  m->attachTo(this);
  m->extent(pt_make(20, 20));
  m->radius(10);
  m->cPoint(pt_make(10, 10));
  markerButtons_[slot] = m;
  m->clientMetricInfo();
  m->moveMarkerTo(angle);
  const int32_t R = int32_t(r * 255), G = int32_t(g * 255), B = int32_t(b * 255);
  // Red is the lowest byte: 1.0, 0.5 and 0 become 255, 127 and 0, packed as 0x007FFF.
  buttonColor_ = R | G << 8 | B << 16;
  textColorIndex_ = digitColor(R, G, B);
  m->fillColor(buttonColor_);
  m->strColor(textColorIndex_);
  m->show();
  return this;
}

Compass* Compass::switchOnAtRedGreenBlue(int32_t slot, float angle, double r, double g, double b) {
  if (slot >= 0 && slot < kSlots) createButtonAtRedGreenBlue(slot, angle, r, g, b);
  return this;
}

// The slot is emptied first, so no lookup during the erase and removal answers a marker about to
// be freed.
Compass* Compass::deleteButton(int32_t slot) {
  if (slot < 0 || slot >= kSlots || !markerButtons_[slot]) return this;
  CircButton* m = markerButtons_[slot];
  markerButtons_[slot] = nullptr;
  m->erase();
  m->removeFromBackLayer();
  m->free();
  return this;
}

Compass* Compass::switchOff(int32_t slot) { return deleteButton(slot); }

int32_t Compass::buttonExist(int32_t slot) const { return slot >= 0 && slot < kSlots && markerButtons_[slot] ? 1 : 0; }
CircButton* Compass::marker(int32_t slot) const { return buttonExist(slot) ? markerButtons_[slot] : nullptr; }

Compass* Compass::setDirectionCurButton(float angle, int32_t slot) {
  if (CircButton* m = marker(slot)) m->moveMarkerTo(angle);
  return this;
}

// An empty slot answers 0, the same as a marker at the top; buttonExist tells them apart.
float Compass::compassDirection(int32_t slot) const {
  CircButton* m = marker(slot);
  return m ? float(m->theta()) : 0.0f;
}

// The slot must be recorded before the action runs, because updateInfo and chooseRGB read
// btnPushed_. A marker found in no slot leaves the earlier number, yet its action still runs.
Compass* Compass::userPushed(CircButton* m) {
  for (int32_t i = 0; i < kSlots; ++i)
    if (m && markerButtons_[i] == m) btnPushed_ = i;
  if (m && m->action()) perform(m->action());
  return this;
}

Compass* Compass::updateInfo() {
  if (client_) client_->perform(rt::sel<"updateFromCompass:">, btnPushed_);
  return this;
}

Compass* Compass::userChangeColor() {
  updateInfo();
  return chooseRGB();
}

// Offers the chooser the colour last chosen here, or white at first, not the pressed marker's own
// fill. A cancel changes nothing and does not reach the client.
Compass* Compass::chooseRGB() {
  int32_t rgb[3] = {int32_t(red_ * 255), int32_t(green_ * 255), int32_t(blue_ * 255)};
  if (!g_chooser || !g_chooser(rgb)) return this;
  red_ = rgb[0] / 255.0;
  green_ = rgb[1] / 255.0;
  blue_ = rgb[2] / 255.0;
  const int32_t R = int32_t(red_ * 255), G = int32_t(green_ * 255), B = int32_t(blue_ * 255);
  buttonColor_ = R | G << 8 | B << 16;
  textColorIndex_ = digitColor(R, G, B);
  if (CircButton* m = marker(btnPushed_)) {
    m->fillColor(buttonColor_);
    m->strColor(textColorIndex_);
    m->show();
  }
  return updateColor();
}

Compass* Compass::updateColor() {
  if (client_) client_->perform(rt::sel<"updateColor">);
  return this;
}

Layer* Compass::displayLayer() {
  CircleLayer::displayLayer();
  // printDrawn_ tells which version the image holds, so it is redrawn only on a switch between
  // print and screen colours.
  if (gp_usingPrintColors()) {
    if (!printDrawn_) {
      printMode_ = 1;
      drawCompassBitmap();
      printDrawn_ = 1;
    }
  } else if (printDrawn_) {
    printMode_ = 0;
    drawCompassBitmap();
    printDrawn_ = 0;
  }
  if (compassImage_) drawImageAtSizeFromAtRuleClipByMask(0, extent(), compassImage_, 0, 3, clipList(), nullptr);
  for (CircButton* m : markerButtons_)
    if (m) m->compassOrigin(origin());
  return this;
}

Layer* Compass::acceptDropOfAt(Layer* l, PT p) {
  if (l) {
    l->origin(p);
    l->setVisible(1);
  }
  return this;
}

Layer* Compass::removedLayerAt(Layer* l, PT) {
  if (l) l->erase();
  return this;
}

void Compass::releaseMarkers() {
  for (int32_t i = 0; i < kSlots; ++i) deleteButton(i);
}

Compass* Compass::freeFrontLayers() {
  releaseMarkers();
  Layer::freeFrontLayers();
  return this;
}

// Markers go before the ring because they point into it; the base class goes last.
void Compass::terminate() {
  releaseMarkers();
  if (compassImage_) mp_destroy(compassImage_);
  compassImage_ = nullptr;
  ring_.reset();
  circleListPts_ = nullptr;
  numberOfPoints_ = 0;
  CircleLayer::terminate();
}

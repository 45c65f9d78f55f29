// The compass: its dial's pixels at the listed points, the ring of circle pixels (count, order,
// closure) against an independent distance check, markers placed by angle, dragged along the
// ring and recoloured, the digit colour rule, and one ring kept per centre and radius.
#include "toolkit/controls/compass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/mp_pixmap.h"

namespace compass_test {
namespace {

class PanelStandIn : public rt::Object {
  TS_OBJECT(PanelStandIn)
 public:
  PanelStandIn* updateFromCompass(int32_t slot) {
    calls.push_back("select " + std::to_string(slot));
    return this;
  }
  PanelStandIn* updateColor() {
    calls.push_back("color");
    return this;
  }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    rt::Object::updateBecause(sender, aspect);
    if (aspect == rt::sel<"changed">) ++turns;
  }
  std::vector<std::string> calls;
  int turns = 0;
};
TS_CLASS(PanelStandIn, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("updateFromCompass:", updateFromCompass), TS_OP("updateColor", updateColor));

int32_t g_pick[3] = {255, 0, 0};
int pick_red(int32_t rgb[3]) {
  for (int i = 0; i < 3; ++i) rgb[i] = g_pick[i];
  return 1;
}
int cancel(int32_t*) { return 0; }

class CompassTest : public layertest::LayerFixture {
 protected:
  // The layer fixture's set-up, with the palette entries of the named colours set before
  // anything is drawn (a palette changed later would stay selected and could not be released).
  void SetUp() override {
    gptest::GpWindowFixture::SetUp();
    EventQ::initialize();
    EventQ::enableMouseButtons(7);
    int index = 2;
    for (SolidColor** c : named) {
      before[index - 2] = *c;
      *c = SolidColor::withColorIndex(uint16_t(index));
      gp_setPaletteEntry(index, uint8_t(index * 20), uint8_t(255 - index * 20), uint8_t(index * 7));
      ++index;
    }
    gp_setPaletteEntry(layertest::kBaseColor + 20, 128, 128, 128);
    display = Display::overWindow(main);
    currentMedium = display;
    root = rt::make<layertest::Root>();
    root->borderWidth(0);
    root->originExtent(0, pt_make(400, 300));
    root->insideColorIndex(layertest::kBaseColor + 20);
    baseLayer = root;
    root->show();
    Layer::setMoveByRedrawing();
    panel = rt::make<PanelStandIn>();
    compass = Compass::create(Compass::staticClass());
    compass->addDependent(panel);
    compass->client(panel);
    compass->extent(pt_make(225, 225));
    compass->attachTo(root);
    compass->origin(pt_make(5, 10));
    compass->show();
  }
  void TearDown() override {
    Compass::setColorChooser(nullptr);
    compass->free();
    panel->free();
    // The colours a colour map made before this case are its again.
    for (size_t i = 0; i < std::size(named); ++i) {
      (*named[i])->free();
      *named[i] = before[i];
    }
    LayerFixture::TearDown();
  }
  int pixel(int x, int y) {
    GpPoint p{int16_t(x), int16_t(y)};
    return mp_getPixel(compass->compassImage(), &p);
  }
  void pressAt(PT p, int which) {
    screen.mouseMove(pt_x(p), pt_y(p));
    screen.button(which, true);
    const uint32_t type = which == present::kButtonLeft ? kEvLeftButtonDown : kEvRightButtonDown;
    while (EventQ::readEvent() != type) {
    }
  }
  PT screenOf(PT local) { return pt_make(compass->left() + pt_x(local), compass->top() + pt_y(local)); }
  SolidColor** const named[9] = {&stdBlack, &stdWhite, &stdGreen, &stdBackground3D, &stdShadow3D,
                                 &stdHilite3D, &stdLightGrey, &stdRed, &stdBlue};
  SolidColor* before[9] = {};
  PanelStandIn* panel = nullptr;
  Compass* compass = nullptr;
};

TEST_F(CompassTest, DialPixelsAtTheListedPoints) {
  EXPECT_EQ(compass->cPoint(), pt_make(112, 112));
  EXPECT_EQ(compass->radius(), 80);
  const int fill = stdBackground3D->colorIndex(), white = stdWhite->colorIndex(), green = stdGreen->colorIndex();
  const int shadow = stdShadow3D->colorIndex(), hilite = stdHilite3D->colorIndex(), grey = stdLightGrey->colorIndex();
  // Up the top axis: shadow, two highlights, the dial circle, two highlights, shadow; ticks above.
  const struct {
    int x, y, color;
  } points[] = {{112, 29, shadow},  {112, 30, hilite}, {112, 31, hilite}, {112, 32, grey},   {112, 33, hilite},
                {112, 34, hilite},  {112, 35, shadow}, {112, 36, fill},   {112, 112, fill},  {112, 27, white},
                {112, 28, white},   {196, 112, white}, {197, 112, white}, {112, 196, white}, {112, 197, white},
                {27, 112, white},   {28, 112, white},  {0, 0, green},     {224, 100, green}, {100, 224, green},
                {192, 112, grey},   {32, 112, grey},   {112, 192, grey},  {26, 112, fill}};
  for (const auto& p : points) EXPECT_EQ(pixel(p.x, p.y), p.color) << p.x << "," << p.y;
  // The labels: some white in each text box, at (109, 8), (202, 104), (102, 200), (2, 104).
  for (const auto& box : {std::pair{109, 8}, {202, 104}, {102, 200}, {2, 104}}) {
    int whites = 0;
    for (int y = box.second; y < box.second + 14; ++y)
      for (int x = box.first; x < box.first + 20 && x < 225; ++x) whites += pixel(x, y) == white;
    EXPECT_GT(whites, 0) << box.first;
  }
  // Shown on the screen as drawn.
  EXPECT_EQ(at(5 + 112, 10 + 27), white);
  EXPECT_EQ(at(5 + 112, 10 + 32), grey);
}

TEST_F(CompassTest, RingHoldsEveryDialPixelOnceClockwise) {
  ASSERT_EQ(compass->numberOfPoints(), 452u);
  CirclePoint* top = compass->circleListPts();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->pt, pt_make(112, 32));
  std::set<PT> seen;
  CirclePoint* p = top;
  double lastAngle = -1;
  for (uint32_t i = 0; i < 452; ++i, p = p->cw) {
    const double dx = pt_x(p->pt) - 112, dy = pt_y(p->pt) - 112;
    EXPECT_NEAR(std::hypot(dx, dy), 80, 0.75);
    EXPECT_TRUE(seen.insert(p->pt).second) << i;
    EXPECT_EQ(p->cw->ccw, p);
    // Clockwise on the screen: the angle from the top grows.
    double a = std::atan2(dx, -dy);
    if (a < 0) a += 2 * M_PI;
    if (i > 0) {
      EXPECT_GE(a, lastAngle) << i;
    }
    lastAngle = a;
  }
  EXPECT_EQ(p, top);
  // Every lightGrey pixel of the band around the dial circle is on the ring.
  int greys = 0;
  for (int y = 0; y < 225; ++y)
    for (int x = 0; x < 225; ++x) {
      const double r = std::hypot(x - 112.0, y - 112.0);
      if (r < 74 || r > 86) continue;
      GpPoint q{int16_t(x), int16_t(y)};
      if (mp_getPixel(compass->compassImage(), &q) == stdLightGrey->colorIndex()) {
        ++greys;
        EXPECT_TRUE(seen.count(pt_make(x, y))) << x << "," << y;
      }
    }
  EXPECT_EQ(greys, 452);
}

TEST_F(CompassTest, DigitColourRule) {
  const struct {
    int r, g, b;
    bool light;
  } cases[] = {{255, 255, 255, false}, {255, 255, 0, false}, {255, 0, 0, true},     {0, 0, 255, true},
               {255, 0, 255, true},    {0, 0, 0, true},      {0, 0, 128, true},     {128, 128, 128, true},
               {0, 255, 0, false},     {0, 255, 255, false}, {130, 130, 130, true}, {131, 131, 131, false},
               {255, 128, 0, false}};
  for (const auto& c : cases) {
    const bool light = Compass::luminosityGreenBlue(c.r, c.g, c.b) <= 50 && Compass::hueGreenBlue(c.r, c.g, c.b) > 145;
    EXPECT_EQ(light, c.light) << c.r << "," << c.g << "," << c.b;
  }
  EXPECT_NEAR(Compass::hueGreenBlue(255, 128, 0), 20.08f, 0.01f);
  EXPECT_EQ(Compass::hueGreenBlue(255, 0, 0), 240);
  EXPECT_EQ(Compass::hueGreenBlue(77, 77, 77), 160);
}

TEST_F(CompassTest, MarkersArePlacedDraggedAndRecoloured) {
  compass->switchOnAtRedGreenBlue(0, 90, 0, 0, 1);
  compass->switchOnAtRedGreenBlue(7, 0, 1, 1, 1);
  compass->switchOnAtRedGreenBlue(-1, 0, 1, 1, 1);
  EXPECT_EQ(compass->buttonExist(0), 1);
  EXPECT_EQ(compass->buttonExist(7), 0);
  CircButton* m = compass->marker(0);
  EXPECT_EQ(m->origin(), screenOf(pt_make(192 - 10, 112 - 10)));
  EXPECT_EQ(m->fillColor(), 0xFF0000);
  EXPECT_STREQ(m->numStr(), "1");
  // Switching on again neither moves nor recolours it.
  compass->switchOnAtRedGreenBlue(0, 180, 1, 1, 1);
  EXPECT_EQ(m->origin(), screenOf(pt_make(182, 102)));
  // Placed by angle: theta keeps the angle (wrapped), the marker the nearest ring pixel.
  compass->setDirectionCurButton(720.5f, 0);
  EXPECT_FLOAT_EQ(compass->compassDirection(0), 0.5f);
  compass->setDirectionCurButton(45, 0);
  EXPECT_FLOAT_EQ(compass->compassDirection(0), 45);
  const PT c45 = pt_make(112 + int(80 * std::sin(M_PI / 4)), 112 - int(80 * std::cos(M_PI / 4)));
  EXPECT_LE(std::abs(pt_x(m->origin()) + 10 - pt_x(screenOf(c45))), 1);
  EXPECT_LE(std::abs(pt_y(m->origin()) + 10 - pt_y(screenOf(c45))), 1);

  // A left press selects it (the client hears at once), then a drag along the ring to one
  // pixel right of the top: theta is that pixel's own angle.
  const PT start = m->center();
  pressAt(start, present::kButtonLeft);
  screen.mouseMove(pt_x(start) + 1, pt_y(start));
  screen.mouseMove(pt_x(screenOf(pt_make(140, 36))), pt_y(screenOf(pt_make(140, 36))));
  screen.mouseMove(pt_x(screenOf(pt_make(113, 32))), pt_y(screenOf(pt_make(113, 32))));
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(m->leftButtonDown(), 1);
  EXPECT_EQ(m->dropped(), 1) << "the marker's own flag says the press dragged it";
  EventQ::flush();
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"select 0"}));
  EXPECT_GE(panel->turns, 2);
  EXPECT_EQ(m->ringCursor()->pt, pt_make(113, 32));
  EXPECT_NEAR(compass->compassDirection(0), std::atan2(1.0, 80.0) * 180 / M_PI, 1e-3);

  // A press let go where it was taken moves nothing: the flag is cleared, not left from the drag.
  panel->calls.clear();
  pressAt(m->center(), present::kButtonLeft);
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(m->leftButtonDown(), 0);
  EXPECT_EQ(m->dropped(), 0);
  EventQ::flush();
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"select 0"}));
  EXPECT_EQ(m->ringCursor()->pt, pt_make(113, 32));

  // A right press picks a colour; a cancelled chooser changes nothing and says nothing more.
  panel->calls.clear();
  Compass::setColorChooser(cancel);
  pressAt(m->center(), present::kButtonRight);
  screen.button(present::kButtonRight, false);
  m->rightButtonDown();
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"select 0"}));
  EXPECT_EQ(m->fillColor(), 0xFF0000);
  Compass::setColorChooser(pick_red);
  pressAt(m->center(), present::kButtonRight);
  screen.button(present::kButtonRight, false);
  m->rightButtonDown();
  EXPECT_EQ(panel->calls.back(), "color");
  EXPECT_EQ(m->fillColor(), 0x0000FF);
  EXPECT_DOUBLE_EQ(compass->red(), 1.0);
  EXPECT_DOUBLE_EQ(compass->green(), 0.0);

  compass->switchOff(0);
  EXPECT_EQ(compass->buttonExist(0), 0);
  compass->switchOff(0);

  // The last slot is 6; each component is scaled by 255 and truncated (0.5 gives 127).
  compass->switchOnAtRedGreenBlue(6, 0, 0.5, 0.25, 1);
  EXPECT_EQ(compass->buttonExist(6), 1);
  EXPECT_EQ(compass->marker(6)->fillColor(), 127u | 63u << 8 | 255u << 16);
  EXPECT_STREQ(compass->marker(6)->numStr(), "7");
  compass->switchOff(7);
  EXPECT_EQ(compass->buttonExist(6), 1);
  compass->switchOff(6);
  EXPECT_EQ(compass->buttonExist(6), 0);
}

// The direction a marker position gives, one point in each quadrant around the marker's home,
// against values worked out apart (atan2 of the offsets, with the dial's own twelve-decimal pi).
TEST_F(CompassTest, DirectionOfAPositionInEachQuadrant) {
  compass->switchOnAtRedGreenBlue(0, 90, 0, 0, 1);
  CircButton* m = compass->marker(0);
  const PT top = m->calcMarkerLocation(0), right = m->calcMarkerLocation(90);
  const int x0 = pt_x(top), y0 = pt_y(right);
  ASSERT_EQ(pt_x(right) - x0, 80);
  struct Case {
    int dx, dy;
    double degrees;
  } const cases[] = {{1, -80, 0.7161599454705894},
                     {-1, -80, 359.2838400545294},
                     {-3, 79, 182.1747441146106},
                     {5, 79, 176.37851529588175}};
  for (const Case& c : cases) {
    m->findMarkerAngleOnCompass(pt_make(x0 + c.dx, y0 + c.dy));
    EXPECT_DOUBLE_EQ(m->theta(), c.degrees) << c.dx << "," << c.dy;
  }
}

// A marker's origin for an angle, at the quarter points and inside each quadrant, wrapped above
// 360 and not below 0, each sum truncated toward zero; offsets from the home origin worked out
// apart (the quadrant rules in single-precision radians of the twelve-decimal pi, numpy). And the
// disc test: a point whose distance truncates to the radius is inside.
TEST_F(CompassTest, MarkerOriginForEachAngleAndTheDiscEdge) {
  compass->switchOnAtRedGreenBlue(0, 90, 0, 0, 1);
  CircButton* m = compass->marker(0);
  const PT top = m->calcMarkerLocation(0), right = m->calcMarkerLocation(90);
  const int x0 = pt_x(top), y0 = pt_y(right);
  struct Case {
    float angle;
    double dx, dy, theta;
  } const cases[] = {
      {0, 0, -80, 0},
      {90, 80, 0, 90},
      {180, 0, 80, 180},
      {270, -80, 0, 270},
      {360, 0, -80, 0},
      {450, 80, 0, 90},
      {30, 40.000001009471305, -69.28203171993655, 30},
      {135, 56.568541258578975, 56.568543731268605, 135},
      {225, -56.568543731268605, 56.568541258578975, 225},
      {315, -56.568541258578975, -56.568543731268605, 315},
      {-30, -39.99999357658924, -69.28203601131263, -30},
      {359.9f, -0.13963342559842104, -79.99987814057253, 359.9f},
      {0.5f, 0.6981228344621365, -79.9969538451809, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const PT at = m->calcMarkerLocation(c.angle);
    EXPECT_EQ(pt_x(at), int(x0 + c.dx));
    EXPECT_EQ(pt_y(at), int(y0 + c.dy));
    EXPECT_NEAR(m->theta(), c.theta, 1e-3);
  }
  const int cx = pt_x(m->origin()) + 10, cy = pt_y(m->origin()) + 10;
  const struct {
    int dx, dy, inside;
  } disc[] = {{0, 0, 1}, {10, 0, 1}, {11, 0, 0}, {0, -10, 1}, {0, -11, 0}, {7, 8, 1}, {8, 8, 0}, {-6, 8, 1}};
  for (const auto& d : disc)
    EXPECT_EQ(m->containsPt(pt_make(cx + d.dx, cy + d.dy)), d.inside) << d.dx << "," << d.dy;
}

TEST_F(CompassTest, OneRingPerCentreAndRadius) {
  compass->switchOnAtRedGreenBlue(2, 180, 1, 1, 1);
  CirclePoint* ring = compass->circleListPts();
  // The same size again (and any redraw) keeps the ring the markers point into.
  compass->extent(pt_make(225, 225));
  EXPECT_EQ(compass->circleListPts(), ring);
  // A new centre: a new ring, and the marker moved onto it at its angle.
  compass->extent(pt_make(301, 301));
  EXPECT_EQ(compass->radius(), 80);
  EXPECT_EQ(compass->numberOfPoints(), 452u);
  CircButton* m = compass->marker(2);
  EXPECT_EQ(m->ringCursor()->pt, pt_make(150, 230));
  EXPECT_FLOAT_EQ(compass->compassDirection(2), 180);
}

// Memory running out while a new ring is built leaves no ring at all (never half of one) and
// markers that point into nothing; a later build puts them back on the new ring.
TEST_F(CompassTest, AFailedRingLeavesNoHalfRing) {
  compass->switchOnAtRedGreenBlue(2, 180, 1, 1, 1);
  ASSERT_EQ(compass->numberOfPoints(), 452u);
  for (Compass::RingAllocator fail : {+[](size_t) -> CirclePoint* { throw std::bad_alloc(); },
                                      +[](size_t) -> CirclePoint* { return nullptr; }}) {
    Compass::setRingAllocator(fail);
    compass->extent(pt_make(301, 301));
    Compass::setRingAllocator(nullptr);
    EXPECT_EQ(compass->numberOfPoints(), 0u);
    EXPECT_EQ(compass->circleListPts(), nullptr);
    CircButton* m = compass->marker(2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ringCursor(), nullptr);
    compass->show();  // drawing without a ring touches no freed points
    compass->extent(pt_make(225, 225));
    ASSERT_EQ(compass->numberOfPoints(), 452u);
    // The dial's centre (112, 112) and radius 80: straight down at 180 degrees.
    EXPECT_EQ(m->ringCursor()->pt, pt_make(112, 192));
  }
}

}  // namespace
}  // namespace compass_test

// Figures and fiducials: holds on shapes, equality, forwarding to the crosshair and labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "runtime/error_hook.h"
#include "runtime/selector.h"
#include "device.h"
#include "masks/figure.h"

namespace figures_test {

namespace {

TEST(Figure, HoldsAndEquality) {
  ClosedCurve* circle = ClosedCurve::circleOfRadius(3);
  Figure* a = Figure::withGeometric(Figure::staticClass(), circle);
  EXPECT_FALSE(a->isFilled());
  EXPECT_EQ(circle->shareCount(), 1u);
  circle->shared();
  Figure* b = Figure::withGeometric(Figure::staticClass(), circle);
  EXPECT_TRUE(a->isEqual(b) && b->isEqual(a));
  ClosedCurve* twin = ClosedCurve::circleOfRadius(3);
  Figure* c = Figure::withGeometric(Figure::staticClass(), twin);
  EXPECT_FALSE(a->isEqual(c));
  PointF p(0, 0);
  EXPECT_FALSE(a->isEqual(&p));
  // Handed its own shape again: the figure keeps it as it is, alive.
  a->geometric(circle);
  EXPECT_EQ(circle->shareCount(), 2u);
  Figure* lone = Figure::withGeometric(Figure::staticClass(), PolyGon::squareOfLength(1));
  lone->geometric(lone->geometric());
  EXPECT_FALSE(lone->geometric()->isReleased());
  EXPECT_EQ(lone->geometric()->theWidth(), 1);
  lone->free();
  // A new shape: the old one loses this figure's hold.
  a->geometric(PolyGon::squareOfLength(2));
  EXPECT_EQ(circle->shareCount(), 1u);
  // Forwarded operations on a figure without a shape do nothing.
  auto* empty = rt::make<Figure>();
  EXPECT_EQ(empty->resizeBy(2), nullptr);
  EXPECT_EQ(empty->theWidth(), 0.0f);
  EXPECT_EQ(empty->pickedFrom(0), 0);
  for (Figure* f : {a, b, c, empty}) f->free();
}

TEST(Figure, DeepCopyHoldsItsOwnShape) {
  auto* f = static_cast<Fiducial*>(rt::make<Fiducial>()->geometric(PolyGon::rectangle(4, 2)));
  f->number(7)->numDist(1.5f);
  auto* copy = static_cast<Fiducial*>(f->deepCopy());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->geometric(), f->geometric());
  EXPECT_NE(copy->crosshair(), f->crosshair());
  EXPECT_FALSE(copy->isEqual(f));
  EXPECT_EQ(copy->number(), 7);
  EXPECT_EQ(copy->numDist(), 1.5f);
  EXPECT_EQ(copy->geometric()->theWidth(), 4);
  copy->free();
  f->free();
}

// The reports the object layer's error hook was handed while a Reports was alive.
struct Reports {
  static inline std::vector<std::string> seen;
  rt::ErrorHook before = rt::set_error_hook([](rt::Object*, const char* fmt, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, args);
    seen.push_back(text);
  });
  Reports() { seen.clear(); }
  ~Reports() { rt::set_error_hook(before); }
  size_t count(const std::string& part) const {
    return size_t(std::count_if(seen.begin(), seen.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; }));
  }
};

// The shape's operations a figure passes on by name: each is answered, and since no shape kind
// implements them, by the shape's not-implemented report (a fiducial's crosshair's first), never
// by the figure's refusal of an unknown selector.
TEST(Figure, ShapeOperationsAreSentOnByName) {
  Figure* figure = Figure::withGeometric(Figure::staticClass(), PolyGon::rectangle(6, 4));
  auto* fiducial = static_cast<Fiducial*>(rt::make<Fiducial>()->geometric(PolyGon::rectangle(6, 4)));
  PointF p(1, 1);
  struct Row {
    rt::Sel op;
    const char* name;
    bool fiducial_too;
  } rows[] = {{rt::sel<"theCenterX:">, "theCenterX:", true}, {rt::sel<"theCenterY:">, "theCenterY:", true},
              {rt::sel<"asDimensions">, "asDimensions", false}, {rt::sel<"asCoords">, "asCoords", false},
              {rt::sel<"containsPoint:">, "containsPoint:", false}, {rt::sel<"hasPoint:">, "hasPoint:", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(figure->respondsTo(r.op));
    EXPECT_TRUE(fiducial->respondsTo(r.op));
    const std::string nothing = std::string("Method |") + r.name + "| not implemented";
    for (Figure* f : {figure, static_cast<Figure*>(fiducial)}) {
      Reports reports;
      if (r.op.arity() == 0) f->perform(r.op);
      else if (r.name[0] == 't') f->perform(r.op, 2.0);
      else f->perform(r.op, &p);
      EXPECT_EQ(reports.count("Does not recognize"), 0u);
      EXPECT_EQ(reports.count(nothing), f == figure || !r.fiducial_too ? 1u : 2u);
    }
  }
  figure->free();
  fiducial->free();
}

TEST(Fiducial, CrosshairFollowsTheShapeAndLabelDistanceScales) {
  auto* f = static_cast<Fiducial*>(rt::make<Fiducial>()->geometric(PolyGon::rectangle(6, 4)));
  f->numDist(2);
  ASSERT_NE(f->crosshair(), nullptr);
  EXPECT_TRUE(f->crosshair()->theWidth() == 6 && f->crosshair()->theHeight() == 4);
  PointF d(5, -3), p(1, 1);
  f->translateBy(&d);
  f->rotateBy(0.7f);
  f->rotateAboutBy(&p, 1.1f);
  EXPECT_NEAR(f->crosshair()->theCenterX(), f->geometric()->theCenterX(), 1e-5);
  EXPECT_NEAR(f->crosshair()->theCenterY(), f->geometric()->theCenterY(), 1e-5);
  f->resizeXaxisBy(2);
  EXPECT_EQ(f->numDist(), 2);
  f->perform(rt::sel<"resizeBy:">, 2.0);
  EXPECT_EQ(f->numDist(), 4);
  // About a point too, and the crosshair keeps to the shape's centre.
  PointF q(-4, 2);
  f->resizeByAround(0.5f, &q);
  EXPECT_EQ(f->numDist(), 2);
  EXPECT_NEAR(f->crosshair()->theCenterX(), f->geometric()->theCenterX(), 1e-5);
  EXPECT_NEAR(f->crosshair()->theCenterY(), f->geometric()->theCenterY(), 1e-5);
  f->number(0x1FFFF);
  EXPECT_EQ(f->number(), 0xFFFF);
  struct Case {
    int32_t number;
    const char* label;
  } const labels[] = {{65000, "T"}, {65001, "R"}, {7, "7"}, {0, "0"}};
  for (const Case& c : labels) {
    char text[8];
    f->number(c.number)->labelText(text);
    EXPECT_STREQ(text, c.label);
  }
  f->free();
}

TEST(Fiducial, CrossFiducialDrawsItsCrosshairAndPicksThroughIt) {
  const int dev = memoryDevice(80, 80);
  Crosshair* hidden = Crosshair::size(20);
  hidden->isVisible(0);
  auto* f = static_cast<Fiducial*>(rt::make<Fiducial>()->geometric(hidden));
  f->numDist(2);
  PointF at(40, 40);
  f->translateTo(&at);
  line_color_index(dev, 9);
  text_color_index(dev, 0);  // labels in 0: only the crosshair inks the surface
  f->drawOutlinedOn(dev);
  const gsurface* s = gdev_surface(dev);
  std::string row;
  for (int x = 28; x <= 52; ++x) row += s->bits[40 * s->row_bytes + x] ? '#' : '.';
  EXPECT_EQ(row, "..########..#..########..");
  pick_mode(dev, 1);
  pick_aperture(dev, 31, 39, 33, 41);
  EXPECT_EQ(hidden->pickedFrom(dev), 0);
  EXPECT_EQ(f->pickedFrom(dev), 1);
  pick_mode(dev, 0);
  std::memset(s->bits, 0, size_t(s->row_bytes) * 80);
  fill_color_index(dev, 4);
  f->drawSolidOn(dev);
  EXPECT_EQ(inked(dev), 0);  // solid: the invisible shape only, no crosshair, no labels
  f->free();
  gclose(dev);
}

// A fiducial's outline is drawn in the full index, not in the perimeter colour the caller left
// set (here 0, which would draw nothing).
TEST(Fiducial, OutlineIsDrawnInTheFullIndex) {
  const int dev = memoryDevice(60, 60);
  auto* f = static_cast<Fiducial*>(rt::make<Fiducial>()->geometric(ClosedCurve::circleOfRadius(20)));
  PointF at(30, 30);
  f->translateTo(&at);
  line_color_index(dev, 0);  // crosshair and labels in 0: only the outline inks the surface
  text_color_index(dev, 0);
  perimeter_color_index(dev, 0);
  f->drawOutlinedOn(dev);
  EXPECT_GT(inked(dev), 100);  // about 2 pi 20 pixels
  f->free();
  gclose(dev);
}

TEST(Fiducial, LabelsSitBesideTheShapeAtTheLabelDistance) {
  // A cross fiducial at (100, 100) with labels 15 beyond its half-sizes: 40 wide and high, the
  // four labels centred on (65, 100), (135, 100), (100, 135) and (100, 65); 40 wide and 20 high,
  // on (65, 100), (135, 100), (100, 125) and (100, 75).
  const struct {
    float w, h;
  } shapes[] = {{40, 40}, {40, 20}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.w << " x " << shape.h);
    const int dev = memoryDevice(200, 200);
    Crosshair* hidden = Crosshair::widthHeight(shape.w, shape.h);
    hidden->isVisible(0);
    auto* f = static_cast<Fiducial*>(rt::make<Fiducial>()->geometric(hidden));
    f->numDist(15)->number(7);
    PointF at(100, 100);
    f->translateTo(&at);
    line_color_index(dev, 0);  // the crosshair in 0: only the labels ink the surface
    text_color_index(dev, 9);
    text_alignment(dev, 6, 2, 0, 0);
    f->drawOutlinedOn(dev);
    const gsurface* s = gdev_surface(dev);
    const int dx = int(shape.w / 2 + 15), dy = int(shape.h / 2 + 15);
    struct Anchor {
      const char* where;
      int x, y;
    } const anchors[] = {{"left", 100 - dx, 100}, {"right", 100 + dx, 100}, {"above", 100, 100 + dy}, {"below", 100, 100 - dy}};
    int total = 0;
    for (const Anchor& a : anchors) {
      SCOPED_TRACE(a.where);
      // The ink within 9 pixels of the anchor: a glyph centred on it.
      int x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
      for (int y = a.y - 9; y <= a.y + 9; ++y)
        for (int x = a.x - 9; x <= a.x + 9; ++x)
          if (s->bits[y * s->row_bytes + x]) {
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            ++total;
          }
      ASSERT_GE(x1, x0) << "a label is drawn there";
      EXPECT_NEAR((x0 + x1) / 2.0, a.x, 1.5);
      EXPECT_NEAR((y0 + y1) / 2.0, a.y, 1.5);
    }
    EXPECT_EQ(total, inked(dev)) << "nothing is drawn elsewhere";
    f->free();
    gclose(dev);
  }
}

}  // namespace

}  // namespace figures_test

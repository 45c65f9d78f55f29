// Shapes: their moves, turns and sizes, drawing and picking on a memory device of the graphics
// kernel, copies and shares.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "runtime/ord_cltn.h"
#include "runtime/selector.h"
#include "runtime/class.h"
#include "runtime/error_hook.h"
#include "device.h"
#include "masks/geometric.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "masks/mask_raster.h"
#include "masks/shape_kinds.h"

namespace shapes_test {

namespace {

constexpr double kPi = std::numbers::pi;

struct XY {
  float x, y;
};

rt::OrdCltn* pointList(std::initializer_list<XY> xy) {
  auto* list = rt::make<rt::OrdCltn>();
  for (XY p : xy) list->add(PointF::newXY(p.x, p.y));
  return list;
}

// The rectangle (0, 0) (4, 0) (4, 2) (0, 2); the caller's collection is freed, its points kept.
Geometric* rectangleShape() {
  rt::OrdCltn* list = pointList({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
  Geometric* g = Geometric::createFrom(Geometric::staticClass(), list);
  list->free();
  return g;
}

std::vector<XY> vertices(Geometric* g) {
  std::vector<XY> out;
  for (uint32_t i = 0; i < g->points()->size(); ++i) {
    auto* p = static_cast<PointF*>(g->points()->at(static_cast<int>(i)));
    out.push_back({p->x(), p->y()});
  }
  return out;
}

// Turns (x, y) about (cx, cy) by a, as a complex product in long double.
XY turned(XY p, XY c, double a) {
  const std::complex<long double> r =
      std::complex<long double>(p.x - c.x, p.y - c.y) * std::polar(1.0L, static_cast<long double>(a));
  return {static_cast<float>(c.x + r.real()), static_cast<float>(c.y + r.imag())};
}

void expectNear(const std::vector<XY>& got, const std::vector<XY>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 2e-5) << what << " vertex " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 2e-5) << what << " vertex " << i;
  }
}

TEST(Geometric, NewShapeAndCreation) {
  auto* g = rt::make<Geometric>();
  EXPECT_EQ(g->points()->size(), 0u);
  EXPECT_TRUE(g->isSolid() && g->isVisible());
  EXPECT_EQ(g->theRotation(), 0.0f);
  PointF d(3, -1);
  g->translateBy(&d)->resizeBy(2)->rotateBy(0.5f);
  EXPECT_TRUE(g->centerPnt()->x() == 3 && g->centerPnt()->y() == -1);
  EXPECT_EQ(g->theRotation(), 0.5f);
  g->free();

  rt::OrdCltn* list = pointList({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
  rt::Object* first = list->at(0);
  Geometric* r = Geometric::createFrom(Geometric::staticClass(), list);
  EXPECT_EQ(r->points()->at(0), first);  // the caller's points themselves
  list->free();
  EXPECT_TRUE(r->centerPnt()->x() == 2 && r->centerPnt()->y() == 1);
  EXPECT_EQ(r->theWidth(), 4);
  EXPECT_EQ(r->theHeight(), 2);
  QuadF* q = r->asQuad();
  EXPECT_TRUE(q->theLeft() == 0 && q->theTop() == 0 && q->theWidth() == 4 && q->theHeight() == 2);
  q->free();
  PointF c(9, 9);
  rt::OrdCltn* two = pointList({{1, 1}, {3, 5}});
  rt::Value byName = Geometric::staticClass()->perform(rt::sel<"createFrom:center:">, two, &c);
  ASSERT_NE(byName.as<Geometric>(), nullptr);
  EXPECT_TRUE(byName.as<Geometric>()->centerPnt()->isEqual(&c));
  byName.obj()->free();
  two->free();
  r->free();
}

TEST(Geometric, AngleReductionTable) {
  // 2 pi = 6.283185307179586; the remainders keep the sign of the angle.
  struct Case {
    float a;
    double want;
  } const cases[] = {
      {7.0f, 0.7168146928204138},  {-7.0f, -0.7168146928204138}, {1.0f, 1.0},  {-3.0f, -3.0},
      {9.0f, 2.7168146928204138},  {13.0f, 0.43362938564082704}, {0.0f, 0.0}, {6.0f, 6.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Geometric::reduceAngle(c.a), c.want, 1e-6) << c.a;
  // Float's 2 pi itself: a remainder that rounding pushed onto 2 pi becomes 0 or stays strictly inside.
  const float r = Geometric::reduceAngle(static_cast<float>(2 * kPi));
  EXPECT_LT(std::fabs(r), 2 * kPi);
}

TEST(Geometric, TurnsAboutTheCentreAndAboutPoints) {
  struct Case {
    const char* what;
    std::vector<float> turns;
    double turnedBy;     // net turn of the vertices
    double storedSum;    // rotation field
    double theRotation;  // reduced
  } const cases[] = {
      {"quarter turn", {static_cast<float>(kPi / 2)}, kPi / 2, kPi / 2, kPi / 2},
      {"zero", {0.0f}, 0, 0, 0},
      {"three times 3", {3, 3, 3}, 9, 9, 9 - 2 * kPi},
      {"7 reduced first", {7}, 7 - 2 * kPi, 7 - 2 * kPi, 7 - 2 * kPi},
  };
  const std::vector<XY> start = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
  for (const Case& c : cases) {
    Geometric* g = rectangleShape();
    for (float a : c.turns) g->rotateBy(a);
    std::vector<XY> want;
    for (XY p : start) want.push_back(turned(p, {2, 1}, c.turnedBy));
    expectNear(vertices(g), want, c.what);
    EXPECT_TRUE(g->centerPnt()->x() == 2 && g->centerPnt()->y() == 1) << c.what;
    EXPECT_NEAR(g->storedRotation(), c.storedSum, 1e-5) << c.what;
    EXPECT_NEAR(g->theRotation(), c.theRotation, 1e-5) << c.what;
    g->free();
  }
  // rotateTo the stored angle does nothing; to another it turns by the difference.
  Geometric* g = rectangleShape();
  g->rotateBy(0.5f);
  const std::vector<XY> before = vertices(g);
  g->rotateTo(0.5f);
  expectNear(vertices(g), before, "rotateTo the same");
  g->rotateTo(-0.25f);
  std::vector<XY> want;
  for (XY p : start) want.push_back(turned(p, {2, 1}, -0.25));
  expectNear(vertices(g), want, "rotateTo another");
  g->free();
  // The stored sum takes a turn reduced only from outside (-pi, pi]; rotateTo compares with that
  // unreduced sum, so a sum of 9 asked for its own reduced angle turns by the difference.
  const struct {
    float turn;
    double stored;
  } direct[] = {{7.0f, 7 - 2 * kPi}, {-7.0f, -(7 - 2 * kPi)}, {3.0f, 3}, {-3.0f, -3}, {4.0f, 4}};
  for (const auto& d : direct) {
    Geometric* h = rectangleShape();
    h->rotatePointsBy(d.turn);
    EXPECT_NEAR(h->storedRotation(), d.stored, 1e-5) << d.turn;
    h->free();
  }
  g = rectangleShape();
  for (int i = 0; i < 3; ++i) g->rotateBy(3.0f);
  ASSERT_NEAR(g->storedRotation(), 9, 1e-5);
  g->rotateTo(9.0f);
  EXPECT_NEAR(g->storedRotation(), 9 - 2 * kPi, 1e-5) << "turned by the reduced angle less the stored sum";
  want.clear();
  for (XY p : start) want.push_back(turned(p, {2, 1}, 9 - 2 * kPi));
  expectNear(vertices(g), want, "rotateTo after three turns");
  g->free();
  // About another point: vertices and centre turn, the rotation stays.
  g = rectangleShape();
  PointF p(10, 0);
  g->perform(rt::sel<"rotateAbout:by:">, &p, kPi / 2);
  want.clear();
  for (XY v : start) want.push_back(turned(v, {10, 0}, kPi / 2));
  expectNear(vertices(g), want, "about a point");
  const XY c = turned({2, 1}, {10, 0}, kPi / 2);
  EXPECT_NEAR(g->centerPnt()->x(), c.x, 1e-5);
  EXPECT_NEAR(g->centerPnt()->y(), c.y, 1e-5);
  EXPECT_EQ(g->theRotation(), 0.0f);
  g->free();
}

TEST(Geometric, MovesAndSizes) {
  Geometric* g = rectangleShape();
  PointF p(2.25f, -7.5f);
  g->translateTo(&p);
  EXPECT_TRUE(g->centerPnt()->isEqual(&p));
  expectNear(vertices(g), {{0.25f, -8.5f}, {4.25f, -8.5f}, {4.25f, -6.5f}, {0.25f, -6.5f}}, "translateTo");
  // Doubling around a point doubles the centre's distance from it and each vertex's from the centre.
  PointF around(0.25f, -6.5f);
  g->resizeByAround(2, &around);
  EXPECT_TRUE(g->centerPnt()->x() == 4.25f && g->centerPnt()->y() == -8.5f);
  expectNear(vertices(g), {{0.25f, -10.5f}, {8.25f, -10.5f}, {8.25f, -6.5f}, {0.25f, -6.5f}}, "resize around");
  g->free();
  // Sizes on a shape kept on the origin, as the editor's cursor is.
  rt::OrdCltn* list = pointList({{-2, -1}, {2, -1}, {2, 1}, {-2, 1}});
  Geometric* cursor = Geometric::createFrom(Geometric::staticClass(), list);
  list->free();
  PointF extent(10, 3);
  cursor->theExtent(&extent);
  PointF* e = cursor->theExtent();
  EXPECT_TRUE(e->isEqual(&extent));
  e->free();
  cursor->resizeYaxisBy(2)->resizeXaxisBy(0.5f);
  expectNear(vertices(cursor), {{-2.5f, -3}, {2.5f, -3}, {2.5f, 3}, {-2.5f, 3}}, "one axis");
  cursor->free();
}

// Highlighting blinks the outline black and white and leaves it drawn in white, whatever colours
// the device had; a hidden shape does not blink.
TEST(Geometric, AHighlightLeavesTheOutlineWhite) {
  const int dev = memoryDevice(60, 60);
  line_color_index(dev, 5);
  perimeter_color_index(dev, 6);
  rt::OrdCltn* list = pointList({{10, 10}, {40, 10}, {40, 40}, {10, 40}});
  Geometric* g = Geometric::createFrom(Geometric::staticClass(), list);
  list->free();
  g->highlightOn(dev);
  const int white = stdWhite ? stdWhite->colorIndex() : 1;
  const gsurface* sf = gdev_surface(dev);
  int outline = 0, other = 0;
  for (int r = 0; r < sf->height; ++r)
    for (int x = 0; x < sf->width; ++x) {
      const int v = sf->bits[r * sf->row_bytes + x];
      if (v == white) ++outline;
      else if (v != 0) ++other;
    }
  EXPECT_NEAR(outline, 4 * 30, 8);
  EXPECT_EQ(other, 0);
  std::memset(gdev_surface(dev)->bits, 0, size_t(gdev_surface(dev)->row_bytes) * 60);
  g->isVisible(0)->highlightOn(dev);
  EXPECT_EQ(inked(dev), 0);
  g->free();
}

TEST(Geometric, DrawsFilledOrEdgedAndPicksByItsOutline) {
  const int dev = memoryDevice(60, 60);
  fill_color_index(dev, 5);
  perimeter_color_index(dev, 6);
  rt::OrdCltn* list = pointList({{10, 10}, {40, 10}, {40, 40}, {10, 40}});
  Geometric* g = Geometric::createFrom(Geometric::staticClass(), list);
  list->free();
  g->drawOn(dev);
  const int filled = inked(dev);
  EXPECT_NEAR(filled, 30 * 30, 2 * 31 + 1);  // the shoelace area, give or take one edge row and column
  std::memset(gdev_surface(dev)->bits, 0, size_t(gdev_surface(dev)->row_bytes) * 60);
  g->isSolid(0)->drawOn(dev);
  EXPECT_NEAR(inked(dev), 4 * 30, 8);
  std::memset(gdev_surface(dev)->bits, 0, size_t(gdev_surface(dev)->row_bytes) * 60);
  g->isVisible(0)->drawOn(dev);
  EXPECT_EQ(inked(dev), 0);

  struct Case {
    const char* what;
    float x1, y1, x2, y2;
    int32_t hit;
  } const picks[] = {
      {"inside, off every edge", 20, 20, 24, 24, 0},
      {"on the first edge", 20, 8, 24, 12, 1},
      {"on the closing edge", 8, 20, 12, 24, 1},
      {"outside", 50, 50, 55, 55, 0},
  };
  g->isVisible(1);
  pick_mode(dev, 1);
  for (const Case& c : picks) {
    pick_aperture(dev, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(g->pickedFrom(dev), c.hit) << c.what;
  }
  pick_aperture(dev, 8, 20, 12, 24);
  g->isVisible(0);
  EXPECT_EQ(g->pickedFrom(dev), 0);
  pick_mode(dev, 0);
  g->free();

  rt::OrdCltn* two = pointList({{10, 10}, {40, 40}});
  Geometric* line = Geometric::createFrom(Geometric::staticClass(), two);
  two->free();
  line->drawOn(dev);
  EXPECT_EQ(inked(dev), 0);
  line->free();
  gclose(dev);
}

TEST(Geometric, DeepCopySharesNoPointAndSharesBalance) {
  Geometric* g = rectangleShape();
  g->rotateBy(0.25f);
  auto* copy = static_cast<Geometric*>(g->deepCopy());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->points(), g->points());
  EXPECT_NE(copy->centerPnt(), g->centerPnt());
  for (uint32_t i = 0; i < 4; ++i) {
    rt::Object* a = g->points()->at(static_cast<int>(i));
    rt::Object* b = copy->points()->at(static_cast<int>(i));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isEqual(b));
  }
  EXPECT_EQ(copy->storedRotation(), g->storedRotation());
  copy->free();
  // Several holders: the shape lives until the last lets go.
  g->shared();
  g->shared();
  EXPECT_EQ(g->shareCount(), 3u);
  g->free();
  g->free();
  EXPECT_FALSE(g->isReleased());
  g->free();
}

std::vector<std::string> g_reports;
void recordReport(rt::Object*, const char* fmt, va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof text, fmt, args);
  g_reports.emplace_back(text);
}

TEST(ClosedCurve, RegularCurvesKeepAxesAndNoRotation) {
  ClosedCurve* c = ClosedCurve::circleOfRadius(5);
  EXPECT_TRUE(c->theWidth() == 10 && c->theHeight() == 10);
  PointF at(3, 4);
  c->translateTo(&at);
  QuadF* q = c->asQuad();
  EXPECT_TRUE(q->theLeft() == -2 && q->theTop() == -1 && q->theWidth() == 10 && q->theHeight() == 10);
  q->free();
  c->rotateBy(0.5f);
  EXPECT_EQ(c->theRotation(), 0.0f);
  EXPECT_TRUE(c->theWidth() == 10 && c->centerPnt()->isEqual(&at));
  c->resizeBy(2);
  EXPECT_TRUE(c->theMajorAxis() == 20 && c->theMinorAxis() == 20 && c->centerPnt()->isEqual(&at));
  PointF origin(0, 0), doubled(6, 8);
  c->resizeByAround(2, &origin);
  EXPECT_TRUE(c->theMajorAxis() == 40 && c->centerPnt()->isEqual(&doubled));
  PointF extent(6, 2);
  c->theExtent(&extent);
  EXPECT_TRUE(c->theMajorAxis() == 6 && c->theMinorAxis() == 2);
  c->free();

  ClosedCurve* tall = static_cast<ClosedCurve*>(
      ClosedCurve::staticClass()->perform(rt::sel<"ellipseMajorAxis:minorAxis:">, 10.0f, 20.0f).obj());
  ASSERT_NE(tall, nullptr);
  EXPECT_TRUE(tall->theWidth() == 10 && tall->theHeight() == 20);
  tall->free();

  // Irregular: the base's polygon, turned as any shape.
  rt::OrdCltn* list = pointList({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
  Geometric* irregular = Geometric::createFrom(ClosedCurve::staticClass(), list);
  list->free();
  ASSERT_TRUE(irregular->is<ClosedCurve>());
  EXPECT_FALSE(static_cast<ClosedCurve*>(irregular)->isRegular());
  irregular->rotateBy(0.5f);
  EXPECT_EQ(irregular->theRotation(), 0.5f);
  EXPECT_NEAR(vertices(irregular)[1].x, turned({4, 0}, {2, 1}, 0.5).x, 1e-5);
  // A turned curve switched to regular is refused by its size operations, which change nothing.
  auto* bent = static_cast<ClosedCurve*>(irregular);
  bent->theMajorAxis(8)->theMinorAxis(4)->isRegular(1);
  g_reports.clear();
  rt::ErrorHook old = rt::set_error_hook(recordReport);
  EXPECT_EQ(bent->theWidth(), 0.0f);
  bent->resizeBy(3);
  EXPECT_EQ(bent->asQuad(), nullptr);
  rt::set_error_hook(old);
  EXPECT_EQ(bent->theMajorAxis(), 8);
  ASSERT_EQ(g_reports.size(), 3u);
  EXPECT_NE(g_reports[0].find("cannot yet find width of rotated objects"), std::string::npos);
  EXPECT_NE(g_reports[1].find("cannot yet change height of rotated objects"), std::string::npos);
  EXPECT_NE(g_reports[2].find("can't handle rotated objects"), std::string::npos);
  bent->free();
}

TEST(PolyGon, FactoriesAndRegularFlag) {
  PolyGon* r = PolyGon::rectangle(4, 2);
  expectNear(vertices(r), {{-2, 1}, {2, 1}, {2, -1}, {-2, -1}}, "rectangle");
  EXPECT_TRUE(r->theWidth() == 4 && r->theHeight() == 2 && r->isRegular());
  r->theWidth(8.0f);
  EXPECT_FALSE(r->isRegular());
  EXPECT_EQ(r->theWidth(), 8);
  r->free();
  PolyGon* s = PolyGon::squareOfLength(3);
  expectNear(vertices(s), {{-1.5f, 1.5f}, {1.5f, 1.5f}, {1.5f, -1.5f}, {-1.5f, -1.5f}}, "square");
  s->free();
}

int inkAt(int dev, int x, int y) {
  const gsurface* s = gdev_surface(dev);
  return s->bits[y * s->row_bytes + x];
}

TEST(Crosshair, StrokesLeaveTheMiddleOpenAroundADot) {
  const int dev = memoryDevice(60, 60);
  line_color_index(dev, 7);
  Crosshair* x = Crosshair::size(20);
  PointF at(30, 30);
  x->translateTo(&at);
  x->isSolid(1)->drawOn(dev);
  // Strokes of 35 % of the 20-unit arm run inwards from each end: 20..27 and 33..40, the middle
  // open but for the centre dot.
  std::string row, column;
  for (int i = 18; i <= 42; ++i) {
    row += inkAt(dev, i, 30) ? '#' : '.';
    column += inkAt(dev, 30, i) ? '#' : '.';
  }
  EXPECT_EQ(row, "..########..#..########..");
  EXPECT_EQ(column, row);
  EXPECT_EQ(inked(dev), 4 * 8 + 1);
  pick_mode(dev, 1);
  pick_aperture(dev, 21, 29, 23, 31);
  EXPECT_EQ(x->pickedFrom(dev), 1);
  pick_aperture(dev, 27.5f, 27.5f, 29, 29);
  EXPECT_EQ(x->pickedFrom(dev), 0);
  pick_aperture(dev, 21, 29, 23, 31);
  x->isVisible(0);
  EXPECT_EQ(x->pickedFrom(dev), 0);
  pick_mode(dev, 0);
  x->free();
  gclose(dev);
}

TEST(ClosedCurve, PicksByItsOutlineAndZeroAxesDrawNothing) {
  const int dev = memoryDevice(60, 60);
  ClosedCurve* c = ClosedCurve::ellipse(40, 20);
  PointF at(30, 30);
  c->translateTo(&at);
  pick_mode(dev, 1);
  pick_aperture(dev, 28, 28, 32, 32);
  EXPECT_EQ(c->pickedFrom(dev), 0);
  pick_aperture(dev, 8, 28, 12, 32);
  EXPECT_EQ(c->pickedFrom(dev), 1);
  pick_mode(dev, 0);
  fill_color_index(dev, 3);
  c->drawOn(dev);
  // Pixels whose centres lie within half a pixel of the outline: pi (rx + 1/2) (ry + 1/2).
  EXPECT_NEAR(inked(dev), std::numbers::pi * 20.5 * 10.5, 15);
  c->free();
  std::memset(gdev_surface(dev)->bits, 0, size_t(gdev_surface(dev)->row_bytes) * 60);
  auto* empty = rt::make<ClosedCurve>();
  empty->isRegular(1)->drawOn(dev);
  EXPECT_EQ(inked(dev), 0);
  pick_mode(dev, 1);
  EXPECT_EQ(empty->pickedFrom(dev), 0);
  pick_mode(dev, 0);
  empty->free();
  gclose(dev);
}

// A plane cleared after figures were painted in two far corners of the camera, and one painted
// in between, holds none of its bit again, while the other planes' bits stay where they were:
// the painter clears only where it painted, and every place it painted.
TEST(MaskRaster, ClearingAPlaneUndoesEveryFigurePaintedSinceAndNothingElse) {
  constexpr int kW = 64, kH = 48, kRowBytes = 64;
  std::vector<uint8_t> bytes(size_t(kRowBytes) * kH, 0x02);  // plane 2 everywhere
  MaskImage image{bytes.data(), kW, kH, kRowBytes};
  MaskRaster raster;
  raster.camera(kW, kH, 0, float(kW), 0, float(kH));  // one millimetre a pixel
  raster.clearPlane(image, 1);
  auto rect = [](float x0, float y0, float x1, float y1) {
    rt::OrdCltn* list = pointList({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    Geometric* g = Geometric::createFrom(Geometric::staticClass(), list);
    list->free();
    return g;
  };
  auto plane1 = [&] {
    int n = 0;
    for (uint8_t b : bytes) n += (b & 1) != 0;
    return n;
  };
  Geometric* shapes[3] = {rect(2, 3, 9, 11), rect(50, 36, 62, 46), rect(20, 15, 30, 25)};
  int painted = 0;
  for (Geometric* g : shapes) {
    raster.paint(image, g, 1, true);
    EXPECT_GT(plane1(), painted);
    painted = plane1();
  }
  EXPECT_EQ(painted, 7 * 8 + 12 * 10 + 10 * 10);
  raster.clearPlane(image, 1);
  EXPECT_EQ(plane1(), 0);
  for (uint8_t b : bytes) ASSERT_EQ(b, 0x02);
  // Painted and cleared again after a clear, in another place: the same.
  raster.paint(image, shapes[1], 1, true);
  raster.paint(image, shapes[0], 1, true);
  raster.clearPlane(image, 1);
  EXPECT_EQ(plane1(), 0);
  for (Geometric* g : shapes) g->free();
}

}  // namespace

}  // namespace shapes_test

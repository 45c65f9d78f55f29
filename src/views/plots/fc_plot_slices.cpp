// The slices a filled plot lays over its picture (lines, a crosshair, circles, trace points and
// polylines) and the small marks at their ends. Everything is drawn with exclusive-or into the
// plot layer's memory image, so drawing a figure a second time takes it away again and leaves the
// picture beneath exactly as it was; that is why shared polyline corners and outline corners are
// toggled once only. The crosshair lives as four percentages of the picture, so it keeps its place
// when the picture changes size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "model/cells/data_cell.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/geometry/pt_pair.h"
#include "toolkit/layers/graphic_layer.h"
#include "masks/point_f.h"
#include "views/plots/fc_cntrl_pnl.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/fc_plot_vw_internal.h"

using namespace fcplot;

namespace {

// A PT holds 16-bit coordinates. A bare cast would wrap 40000 round to -25536 and throw the point
// to the other side; here it stops at 32767.
int16_t clamp16(int32_t v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

PT make_pt(int32_t x, int32_t y) { return pt_make(clamp16(x), clamp16(y)); }

// The first test catches NaN, which would slip through both comparisons below, and turns it into
// 0. Otherwise 120 becomes 100 and -5 becomes 0.
float clamp_pct(float p) {
  if (!(p == p)) return 0.0f;
  return p < 0.0f ? 0.0f : p > 100.0f ? 100.0f : p;
}

// The outline points of the mark shapes, offsets from the mark's point; each closes on its first.
constexpr int32_t kTriUpOuter[] = {0, -11, 10, 6, -10, 6};
// Inner outlines sit a few pixels within the outer ones of the same name and are drawn in green,
// so a mark stands out on a picture of any colour near the slice colour.
constexpr int32_t kTriUpInner[] = {0, -8, 7, 4, -7, 4};
constexpr int32_t kTriDownOuter[] = {0, 11, -10, -6, 10, -6};
constexpr int32_t kTriDownInner[] = {0, 8, -7, -4, 7, -4};
constexpr int32_t kSquareOuter[] = {-7, -7, -7, 7, 7, 7, 7, -7};
constexpr int32_t kSquareInner[] = {-5, -5, -5, 5, 5, 5, 5, -5};
constexpr int32_t kDiamondOuter[] = {-9, 0, 0, 9, 9, 0, 0, -9};
constexpr int32_t kDiamondInner[] = {-7, 0, 0, 7, 7, 0, 0, -7};
// Sixteen points is the largest shape here and exactly what the buffers in markShape and
// xorOutline have room for; a shape with more needs both enlarged.
constexpr int32_t kCircle16[] = {-2, -5, 2, -5, 3, -4, 4, -3, 5, -2, 5, 2, 4, 3, 3, 4,
                                 2, 5, -2, 5, -3, 4, -4, 3, -5, 2, -5, -2, -4, -3, -3, -4};
constexpr int32_t kSingleSquare[] = {-6, -6, -6, 6, 6, 6, 6, -6};
// The tip lies on the mark's point and the body reaches left, away from the picture; the
// right-hand shape mirrors it.
constexpr int32_t kChLeftOuter[] = {0, 0, -10, -10, -10, 10};
constexpr int32_t kChLeftInner[] = {-2, 0, -8, 6, -8, -6};
constexpr int32_t kChRightOuter[] = {0, 0, 10, -10, 10, 10};
constexpr int32_t kChRightInner[] = {2, 0, 8, -6, 8, 6};
template <size_t N>
constexpr int32_t count(const int32_t (&)[N]) {
  // Each point takes two numbers, so the six entries of a triangle make three points.
  return int32_t(N / 2);
}

bool is_collection(rt::Object* o) { return o && o->isKindOf(rt::OrdCltn::staticClass()); }

// A polyline is a collection inside the list, so its segments are freed first, then the entries
// themselves, then the list. A null list is accepted.
void free_defs(rt::OrdCltn* defs) {
  if (!defs) return;
  for (uint32_t i = 0; i < defs->size(); ++i)
    if (rt::Object* e = defs->at(int(i)); is_collection(e)) static_cast<rt::OrdCltn*>(e)->freeContents();
  defs->freeContents()->free();
}

}  // namespace

// ---- the list

PtPair* FcPlotVw::pairAt(int32_t i) const {
  // Answers null for an index out of range and for an entry that is a polyline. polygonAt does the
  // opposite, so callers try one and then the other to tell the two sorts of entry apart.
  if (!sliceDefs_ || i < 0 || uint32_t(i) >= sliceDefs_->size()) return nullptr;
  rt::Object* e = sliceDefs_->at(i);
  return e && e->isKindOf(PtPair::staticClass()) ? static_cast<PtPair*>(e) : nullptr;
}

rt::OrdCltn* FcPlotVw::polygonAt(int32_t i) const {
  if (!sliceDefs_ || i < 0 || uint32_t(i) >= sliceDefs_->size()) return nullptr;
  rt::Object* e = sliceDefs_->at(i);
  return is_collection(e) ? static_cast<rt::OrdCltn*>(e) : nullptr;
}

// The copy is made before the old list is freed, so handing the view its own list works. A null
// argument leaves an empty list rather than none.
FcPlotVw* FcPlotVw::sliceDefs(rt::OrdCltn* defs) {
  rt::OrdCltn* old = sliceDefs_;
  sliceDefs_ = defs ? static_cast<rt::OrdCltn*>(defs->deepCopy()) : rt::make<rt::OrdCltn>();
  free_defs(old);
  return this;
}

// Finds the cells that updateSliceDataCell feeds. The pointers are cleared first, so a search that
// ends early leaves no cell from an earlier source behind.
void FcPlotVw::findSliceCells() {
  sliceCell_ = xSliceCell_ = ySliceCell_ = ptTraceCell_ = polarSliceCell_ = nullptr;
  rt::Object* c = cell();
  if (!c || ask_int(c, rt::sel<"sliceAbility">, 1) == 1) return;
  // The source need not be a cell: a multi-test node answers its own children.
  rt::Object* source = c->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(c)->dataSource() : nullptr;
  if (!source || !source->respondsTo(rt::sel<"children">)) return;
  rt::Object* list = source->perform(rt::sel<"children">).obj();
  rt::OrdCltn* kids = list && list->isKindOf(rt::OrdCltn::staticClass()) ? static_cast<rt::OrdCltn*>(list) : nullptr;
  const rt::Class* slc = rt::class_named("SlcDC");
  const rt::Class* trace = rt::class_named("PtTraceDC");
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    rt::Object* k = kids->at(int(i));
    if (!k || !k->isKindOf(DataCell::staticClass())) continue;
    const std::string_view id = static_cast<DataCell*>(k)->identSTR();
    if (slc && k->isKindOf(slc)) {
      // The identifier decides which role a slice cell has, and one matching none of the three
      // patterns becomes the general slice cell. When several children fit the same role, the last
      // one stays.
      if (id.find("D_PH_SLC_CH_X") != id.npos)
        xSliceCell_ = k;
      else if (id.find("D_PH_SLC_CH_Y") != id.npos)
        ySliceCell_ = k;
      else if (id.find("D_PH_POLAR_SLC") != id.npos)
        polarSliceCell_ = k;
      else
        sliceCell_ = k;
    } else if (trace && k->isKindOf(trace) && ask_int(k, rt::sel<"interactive">) != 0) {
      // A trace cell counts if it answers a non-zero "interactive".
      ptTraceCell_ = k;
    }
  }
}

// ---- drawing

int32_t FcPlotVw::sliceDevice() {
  // Each drawing routine fetches its device here, which also puts the memory image back into
  // exclusive-or (mode 6); without that, a second drawing would not undo the first. A negative
  // answer means there is nothing to draw on.
  GraphicLayer* l = plotLayer();
  if (!l) return -1;
  memoryDevice_ = l->memory();
  if (memoryDevice_ >= 0) drawing_mode(memoryDevice_, 6);
  return memoryDevice_;
}

FcPlotVw* FcPlotVw::setSliceVDCs() {
  if (GraphicLayer* l = plotLayer()) {
    const PT e = l->extent();
    // Makes one drawing unit equal one pixel with y growing downwards, as layer points do: a layer
    // of 400 by 300 gets x from 0 to 399 and y from 299 at the bottom to 0 at the top.
    l->vdcExtent(0.0f, float(pt_y(e) - 1), 0.0f, float(pt_x(e) - 1), 0.0f, 1.0f);
  }
  return this;
}

// The flag guards the exclusive-or: drawing slices that are already visible would wipe them out.
// An empty list leaves the flag at 0, since nothing was put on the picture.
FcPlotVw* FcPlotVw::drawSlices() {
  if (slicesActive_ != 0 || !sliceDefs_ || sliceDefs_->size() == 0) return this;
  for (uint32_t i = 0; i < sliceDefs_->size(); ++i) drawSliceAt(int32_t(i));
  slicesActive_ = 1;
  return this;
}

FcPlotVw* FcPlotVw::eraseSlices() {
  if (slicesActive_ != 1) return this;
  // The erasure works from the current list, so the list must still describe what was drawn;
  // change it only after this call.
  for (uint32_t i = 0; sliceDefs_ && i < sliceDefs_->size(); ++i) eraseSliceAt(int32_t(i));
  slicesActive_ = 0;
  return this;
}

FcPlotVw* FcPlotVw::drawSliceAt(int32_t i) {
  switch (sliceKind_) {
    case 1: return drawLinearSliceAt(i);
    case 2: return drawCircularSliceAt(i);
    case 4: return drawPolySliceAt(i);
    default: return drawPtSliceAt(i);
  }
}

FcPlotVw* FcPlotVw::drawLinearSliceAt(int32_t i) {
  PtPair* s = pairAt(i);
  const int32_t dev = sliceDevice();
  if (!s || dev < 0) return this;
  line_color_index(dev, sliceColor_);
  dcmove(dev, s->x1(), s->y1());
  dcdraw(dev, s->x2(), s->y2());
  return this;
}

FcPlotVw* FcPlotVw::drawCircularSliceAt(int32_t i) {
  PtPair* s = pairAt(i);
  const int32_t dev = sliceDevice();
  if (!s || dev < 0) return this;
  perimeter_color_index(dev, named(&ColorMap::whiteIndex));
  interior_style(dev, 0, 1);
  // The first point is the centre and the second lies on the rim. The radius is the distance plus
  // one, rounded down: from (100, 100) to (103, 104) the distance is 5 and the radius 6.
  const double r = std::floor(std::hypot(std::abs(s->x2() - s->x1()), std::abs(s->y2() - s->y1())) + 1);
  ellipse(dev, float(r), float(r), float(s->x1()), float(s->y1()));
  return this;
}

FcPlotVw* FcPlotVw::drawPolySliceAt(int32_t i) {
  rt::OrdCltn* poly = polygonAt(i);
  const int32_t dev = sliceDevice();
  if (!poly || dev < 0) return this;
  line_color_index(dev, sliceColor_);
  for (uint32_t j = 0; j < poly->size(); ++j) {
    rt::Object* e = poly->at(int(j));
    if (!e || !e->isKindOf(PtPair::staticClass())) continue;
    auto* seg = static_cast<PtPair*>(e);
    // A corner shared with the segment before is toggled by that segment only.
    if (j == 0)
      dcmove(dev, seg->x1(), seg->y1());
    else
      dcmove_continue(dev, seg->x1(), seg->y1());
    dcdraw(dev, seg->x2(), seg->y2());
  }
  return this;
}

// Toggles a single segment with the same strokes drawPolySliceAt uses for it, so it can remove or
// restore one piece of a polyline already on the picture. Segment 0 owns its starting corner;
// segment 2, for example, leaves its starting corner to segment 1.
FcPlotVw* FcPlotVw::drawPolySliceAtAt(int32_t polyIndex, int32_t segment) {
  rt::OrdCltn* poly = polygonAt(polyIndex);
  const int32_t dev = sliceDevice();
  if (!poly || dev < 0 || segment < 0 || uint32_t(segment) >= poly->size()) return this;
  rt::Object* e = poly->at(segment);
  if (!e || !e->isKindOf(PtPair::staticClass())) return this;
  auto* seg = static_cast<PtPair*>(e);
  line_color_index(dev, sliceColor_);
  if (segment == 0)
    dcmove(dev, seg->x1(), seg->y1());
  else
    dcmove_continue(dev, seg->x1(), seg->y1());
  dcdraw(dev, seg->x2(), seg->y2());
  return this;
}

FcPlotVw* FcPlotVw::drawPtSliceAt(int32_t i) {
  PtPair* s = pairAt(i);
  const int32_t dev = sliceDevice();
  if (!s || dev < 0) return this;
  // A cross with arms of 6 pixels: at (50, 40) it runs from y 34 to 46 and from x 44 to 56.
  const int x = s->x1(), y = s->y1();
  line_color_index(dev, sliceColor_);
  dcmove(dev, x, y - 6);
  dcdraw(dev, x, y + 6);
  dcmove(dev, x - 6, y);
  dcdraw(dev, x + 6, y);
  return this;
}

// ---- marks

void FcPlotVw::xorOutline(int32_t dev, const int32_t* pts, int32_t n, int32_t color) {
  // The points are copied so that the first can be repeated at the end to close the figure; a
  // triangle therefore goes out as four points. n may be at most 16, or closed overflows.
  line_color_index(dev, color);
  int32_t closed[2 * 17];
  for (int32_t k = 0; k < n; ++k) closed[2 * k] = pts[2 * k], closed[2 * k + 1] = pts[2 * k + 1];
  closed[2 * n] = pts[0];
  closed[2 * n + 1] = pts[1];
  dcpolyline(dev, closed, n + 1, 0);
}

// Shifts the offsets to the mark's point and draws the outer outline in the slice colour, then the
// inner one in green. A null inner shape, as for the circle and the single square, leaves just the
// outer outline. Calling it again with the same point takes the mark away.
void FcPlotVw::markShape(PT p, const int32_t* outer, int32_t nOuter, const int32_t* inner, int32_t nInner) {
  const int32_t dev = sliceDevice();
  if (dev < 0) return;
  int32_t pts[2 * 16];
  const int x = pt_x(p), y = pt_y(p);
  for (int32_t k = 0; k < nOuter; ++k) pts[2 * k] = x + outer[2 * k], pts[2 * k + 1] = y + outer[2 * k + 1];
  xorOutline(dev, pts, nOuter, sliceColor_);
  if (!inner) return;
  for (int32_t k = 0; k < nInner; ++k) pts[2 * k] = x + inner[2 * k], pts[2 * k + 1] = y + inner[2 * k + 1];
  xorOutline(dev, pts, nInner, named(&ColorMap::greenIndex));
}

FcPlotVw* FcPlotVw::drawTriangleAtDir(PT p, int32_t dir) {
  if (dir == 0)
    markShape(p, kTriUpOuter, count(kTriUpOuter), kTriUpInner, count(kTriUpInner));
  else
    markShape(p, kTriDownOuter, count(kTriDownOuter), kTriDownInner, count(kTriDownInner));
  return this;
}

FcPlotVw* FcPlotVw::drawSquareAt(PT p) {
  markShape(p, kSquareOuter, count(kSquareOuter), kSquareInner, count(kSquareInner));
  return this;
}

FcPlotVw* FcPlotVw::drawDiamondAt(PT p) {
  markShape(p, kDiamondOuter, count(kDiamondOuter), kDiamondInner, count(kDiamondInner));
  return this;
}

FcPlotVw* FcPlotVw::drawCircleAt(PT p) {
  markShape(p, kCircle16, count(kCircle16), nullptr, 0);
  return this;
}

FcPlotVw* FcPlotVw::drawSingleSqrAt(PT p) {
  markShape(p, kSingleSquare, count(kSingleSquare), nullptr, 0);
  return this;
}

FcPlotVw* FcPlotVw::drawChTriangleAtDir(PT p, int32_t dir) {
  if (dir == 0 || dir == 1) {
    // A square beside the line's end, outside the picture's edge it touches.
    const PT c = make_pt(pt_x(p), pt_y(p) + (dir == 0 ? 8 : -8));
    // The square is centred 8 pixels from the line's end and reaches 6 pixels each way, which
    // leaves a gap of 2. For an end at (50, 300) and dir 0 the centre is (50, 308) and the outline
    // runs from y 302 to 314.
    const int32_t outer[] = {-6, -6, -6, 6, 6, 6, 6, -6}, inner[] = {-4, -4, -4, 4, 4, 4, 4, -4};
    markShape(c, outer, 4, inner, 4);
  } else if (dir == 2) {
    markShape(p, kChLeftOuter, count(kChLeftOuter), kChLeftInner, count(kChLeftInner));
  } else if (dir == 3) {
    markShape(p, kChRightOuter, count(kChRightOuter), kChRightInner, count(kChRightInner));
  }
  return this;
}

FcPlotVw* FcPlotVw::drawNumberAtStartPtNumber(PT end, PT start, uint32_t number) {
  const int32_t dev = sliceDevice();
  if (dev < 0) return this;
  text_color_index(dev, sliceColor_);
  const int ex = pt_x(end), ey = pt_y(end), sx = pt_x(start), sy = pt_y(start);
  // The alignment follows the last segment's direction, and a sideways run of more than 10 pixels
  // decides before the vertical direction is looked at. From (100, 50) to (80, 90) the line goes
  // further down than left, yet sx - ex = 20 picks the first case. Steep segments fall to the last
  // test or to these defaults.
  int h = 6, v = 8;
  if (sx - ex > 10)
    h = 2, v = 2;
  else if (ex - sx > 10)
    h = 0, v = 2;
  else if (ey > sy)
    h = 6, v = 0;
  text_alignment(dev, h, v, 0.0f, 0.0f);
  // Room for the largest 32-bit number, ten digits, and its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%u", number);
  text2d(dev, float(ex), float(ey), text);
  return this;
}

// Marks have no flag like slicesActive_, so a second call without eraseSliceMarks between would
// take them off again. Callers must keep the two paired.
FcPlotVw* FcPlotVw::drawSliceMarks() {
  for (uint32_t i = 0; sliceDefs_ && i < sliceDefs_->size(); ++i) drawSliceMarkAt(int32_t(i));
  return this;
}

FcPlotVw* FcPlotVw::eraseSliceMarks() {
  for (uint32_t i = 0; sliceDefs_ && i < sliceDefs_->size(); ++i) eraseSliceMarkAt(int32_t(i));
  return this;
}

// Chooses the marks by slice kind, mode and position in the list. Erasing depends on the same
// choice, so kind, mode, noNumbers_ and the points must not change between drawing a mark and
// taking it away by exclusive-or.
FcPlotVw* FcPlotVw::drawSliceMarkAt(int32_t i) {
  if (sliceKind_ == 4) {
    rt::OrdCltn* poly = polygonAt(i);
    if (!poly || poly->size() == 0) return this;
    auto* first = static_cast<PtPair*>(poly->at(0));
    auto* last = static_cast<PtPair*>(poly->at(int(poly->size() - 1)));
    drawSingleSqrAt(first->pt1());
    // The number goes at the far end of the last segment, counted from 1, while the square marks
    // where the polyline starts. With a single segment, first and last are the same object.
    if (!noNumbers_) drawNumberAtStartPtNumber(last->pt2(), last->pt1(), uint32_t(i) + 1);
    return this;
  }
  // Three shapes tell the first three slices apart; later ones get no mark. Polylines have
  // returned above and are not limited.
  if (i > 2) return this;
  PtPair* s = pairAt(i);
  if (!s) return this;
  const PT p1 = s->pt1(), p2 = s->pt2();
  auto mark = [this, i](PT at) {
    if (i == 0)
      drawTriangleAtDir(at, 0);
    else if (i == 1)
      drawSquareAt(at);
    else
      drawDiamondAt(at);
  };
  // In the crosshair modes entry 0 is the horizontal line and entry 1 the vertical one, the order
  // in which defineCrosshairSlice adds them. The square at the crossing belongs to entry 0, so it
  // is toggled once for the pair.
  if (sliceKind_ == 1 && (sliceMode_ == 8 || sliceMode_ == 11)) {
    if (i == 0) {
      drawChTriangleAtDir(p1, 2);
      drawChTriangleAtDir(p2, 3);
      drawSingleSqrAt(getCrosshairPt());
    } else if (i == 1) {
      drawChTriangleAtDir(p1, 1);
      drawChTriangleAtDir(p2, 0);
    }
  } else if (sliceKind_ == 1) {
    // The first line gets different triangles at its two ends, so its direction can be seen; the
    // other lines carry the same mark at both.
    if (i == 0) {
      drawTriangleAtDir(p1, 0);
      drawTriangleAtDir(p2, 1);
    } else {
      mark(p1);
      mark(p2);
    }
  } else if (sliceKind_ == 2) {
    if (i == 0) drawCircleAt(p1);
    // The mark sits on the rim, straight to the right of the centre, at the length rounded to
    // whole pixels: 5.4 gives 5 and 5.5 gives 6.
    const int32_t r = trunc_int(std::floor(s->lineLength() + 0.5));
    mark(make_pt(pt_x(p1) + r, pt_y(p1)));
  } else {
    mark(p1);
  }
  return this;
}

// For polylines, repaints the picture instead of undoing each mark, then puts back the marks
// without numbers and the line of polyline k alone.
FcPlotVw* FcPlotVw::eraseSliceMarksExcept(int32_t k) {
  if (sliceKind_ != 4) return this;
  noNumbers_ = 1;
  const int32_t n = sliceDefs_ ? int32_t(sliceDefs_->size()) : 0;
  eraseSlices();
  // The list may be in the middle of an edit the parameter object has not seen yet.
  keepDefs_ = 1;
  drawBackground();
  plotData();
  keepDefs_ = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (i == k) drawPolySliceAt(k);
    drawSliceMarkAt(i);
  }
  // With k = -2 no index matches in the loop, so no line is on the picture and the flag must say
  // so, or the next eraseSlices would draw lines instead of removing them.
  slicesActive_ = k == -2 ? 0 : 1;
  noNumbers_ = 0;
  return this;
}

// ---- the crosshair

FcPlotVw* FcPlotVw::setVerSlcTopPct(float p) {
  // All four setters clamp to 0 to 100, so the ends computed from these members stay on the
  // picture's edges. They return the view so that calls can be chained.
  verSlcTopPct_ = clamp_pct(p);
  return this;
}
FcPlotVw* FcPlotVw::setVerSlcBtmPct(float p) {
  verSlcBtmPct_ = clamp_pct(p);
  return this;
}
FcPlotVw* FcPlotVw::setHorSlcLftPct(float p) {
  horSlcLftPct_ = clamp_pct(p);
  return this;
}
FcPlotVw* FcPlotVw::setHorSlcRgtPct(float p) {
  horSlcRgtPct_ = clamp_pct(p);
  return this;
}

// The slope counts upwards as positive although y grows downwards, hence the minus sign wherever
// it is used. On a plot of 200 by 100 with left 60 and right 40, it is (60 - 40) / 200 = 0.1.
float FcPlotVw::getHorSlope() const {
  const float h = float(pt_y(plotSize_)), w = float(pt_x(plotSize_));
  return (horSlcLftPct_ / 100.0f * h - horSlcRgtPct_ / 100.0f * h) / w;
}

float FcPlotVw::getVerSlope() const {
  const float h = float(pt_y(plotSize_)), w = float(pt_x(plotSize_));
  // On the same plot, top 60 and bottom 40 put the ends at x 120 and 80, giving 100 / 40 = 2.5.
  // Equal percentages divide by zero, which is why getCrosshairPt handles an upright line
  // separately.
  return h / (verSlcTopPct_ / 100.0f * w - verSlcBtmPct_ / 100.0f * w);
}

float FcPlotVw::getHorIncpt() const { return horSlcLftPct_ / 100.0f * float(pt_y(plotSize_)); }

float FcPlotVw::getVerIncpt() const {
  // The y at which the tilted line, carried on, meets the left edge. A positive slope has its
  // leftmost end at the bottom, so the height is added: 100 + 2.5 * 80 = 300. A negative one has
  // it at the top: with 40 and 60 swapped, the result is -2.5 * 80 = -200.
  const float v = getVerSlope(), m = std::min(verSlcTopPct_, verSlcBtmPct_), w = float(pt_x(plotSize_));
  return v > 0 ? float(pt_y(plotSize_)) + v * m / 100.0f * w : v * m / 100.0f * w;
}

PT FcPlotVw::getHorPt1() const {
  // Ends are worked out from the percentages each time, truncated to whole pixels and shifted by
  // the plot's origin, so they follow a resized or moved picture without being stored.
  return make_pt(pt_x(plotOrigin_), pt_y(plotOrigin_) + trunc_int(horSlcLftPct_ / 100.0f * float(pt_y(plotSize_))));
}
PT FcPlotVw::getHorPt2() const {
  return make_pt(pt_x(plotOrigin_) + pt_x(plotSize_),
                 pt_y(plotOrigin_) + trunc_int(horSlcRgtPct_ / 100.0f * float(pt_y(plotSize_))));
}
PT FcPlotVw::getVerPt1() const {
  return make_pt(pt_x(plotOrigin_) + trunc_int(verSlcTopPct_ / 100.0f * float(pt_x(plotSize_))), pt_y(plotOrigin_));
}
PT FcPlotVw::getVerPt2() const {
  return make_pt(pt_x(plotOrigin_) + trunc_int(verSlcBtmPct_ / 100.0f * float(pt_x(plotSize_))),
                 pt_y(plotOrigin_) + pt_y(plotSize_));
}

PT FcPlotVw::getCrosshairPt() const {
  const float W = float(pt_x(plotSize_)), H = float(pt_y(plotSize_));
  int32_t dx = 0, dy = 0;
  const bool vertical = isSlcVertical(), horizontal = isSlcHorizontal();
  // An upright or level line gives its coordinate straight from a percentage, and the other
  // coordinate comes from the other line's equation. This avoids the infinite slope of an upright
  // line. dx and dy are relative to the plot's origin until the last line.
  if (vertical && horizontal) {
    dx = trunc_int(W * verSlcTopPct_ / 100.0f);
    dy = trunc_int(H * horSlcLftPct_ / 100.0f);
  } else if (vertical) {
    dx = trunc_int(W * verSlcTopPct_ / 100.0f);
    dy = trunc_int(-getHorSlope() * float(dx) + getHorIncpt());
  } else if (horizontal) {
    dy = trunc_int(H * horSlcLftPct_ / 100.0f);
    dx = trunc_int(-(float(dy) - getVerIncpt()) / getVerSlope());
  } else {
    const float hs = getHorSlope(), vs = getVerSlope(), hi = getHorIncpt(), vi = getVerIncpt();
    // Sets both line equations equal. With slopes 0.1 and 2.5 and intercepts 60 and 300, x = -(300
    // - 60) / (0.1 - 2.5) = 100, and y = -0.1 * 100 + 60 = 50. Equal slopes divide by zero, which
    // the finiteness test below catches.
    const float x = -(vi - hi) / (hs - vs);
    if (std::isfinite(x)) {
      dx = trunc_int(x);
      dy = trunc_int(-hs * float(dx) + hi);
    } else {
      // Parallel tilted lines lie on the same diagonal of the picture: they meet all along it,
      // and the middle of that diagonal stands for the crossing.
      const PT a = getHorPt1(), b = getHorPt2();
      return make_pt((pt_x(a) + pt_x(b)) / 2, (pt_y(a) + pt_y(b)) / 2);
    }
  }
  return make_pt(pt_x(plotOrigin_) + dx, pt_y(plotOrigin_) + dy);
}

// Rebuilds the two crosshair lines from the percentages. Mode 8 uses them as they stand; mode 11
// first derives them from the world coordinate centre. Entries of an earlier list are freed in
// either case.
FcPlotVw* FcPlotVw::defineCrosshairSlice() {
  if (dataPlotted_ != 1 || (sliceMode_ != 8 && sliceMode_ != 11)) return this;
  FcPlotVwCfg* p = params();
  if (!sliceDefs_) sliceDefs_ = rt::make<rt::OrdCltn>();
  if (sliceMode_ == 11) {
    const PT c = worldPtToImagePt(getWorldCoordCtr(), placement());
    // A centre outside the plot cannot carry a crosshair, so the list is emptied and the parameter
    // object is told as well, while the percentages keep their last values.
    if (!ptInPlot(c)) {
      free_defs(sliceDefs_);
      sliceDefs_ = rt::make<rt::OrdCltn>();
      if (p) p->sliceDefs(sliceDefs_);
      return this;
    }
    // The position as a share of the plot: for a point at x 150, an origin at 50 and a width of
    // 200, it is 50 per cent. Giving both ends of each line the same share makes the lines exactly
    // upright and level.
    const float x = float(pt_x(c) - pt_x(plotOrigin_)) / float(pt_x(plotSize_)) * 100.0f;
    const float y = float(pt_y(c) - pt_y(plotOrigin_)) / float(pt_y(plotSize_)) * 100.0f;
    setVerSlcTopPct(x)->setVerSlcBtmPct(x)->setHorSlcLftPct(y)->setHorSlcRgtPct(y);
  }
  free_defs(sliceDefs_);
  sliceDefs_ = rt::make<rt::OrdCltn>();
  // The order matters: drawSliceMarkAt and updateSliceDataCell take entry 0 as the horizontal line
  // and entry 1 as the vertical one.
  sliceDefs_->add(PtPair::newPt1Pt2(PtPair::staticClass(), getHorPt1(), getHorPt2()));
  sliceDefs_->add(PtPair::newPt1Pt2(PtPair::staticClass(), getVerPt1(), getVerPt2()));
  if (p) {
    p->sliceDefs(sliceDefs_);
    p->setVerSlcTopPct(verSlcTopPct_)->setVerSlcBtmPct(verSlcBtmPct_);
    p->setHorSlcLftPct(horSlcLftPct_)->setHorSlcRgtPct(horSlcRgtPct_);
  }
  return this;
}

FcPlotVw* FcPlotVw::centerDefsOnData() {
  rt::OrdCltn* first = polygonAt(0);
  PtPair* start = first ? (first->size() ? static_cast<PtPair*>(first->at(0)) : nullptr) : pairAt(0);
  if (!start) return this;
  const PT c = dataCenterAsImagePt();
  // One shift moves the whole set, so distances between slices are kept. If the first slice starts
  // at (40, 30) and the data centre is at (100, 80), every point moves by (60, 50).
  const PT by = make_pt(pt_x(c) - pt_x(start->pt1()), pt_y(c) - pt_y(start->pt1()));
  if (by == 0) return this;
  for (uint32_t i = 0; i < sliceDefs_->size(); ++i) {
    if (rt::OrdCltn* poly = polygonAt(int32_t(i))) {
      for (uint32_t j = 0; j < poly->size(); ++j)
        if (rt::Object* e = poly->at(int(j)); e && e->isKindOf(PtPair::staticClass()))
          static_cast<PtPair*>(e)->addPt(by);
    } else if (PtPair* s = pairAt(int32_t(i))) {
      s->addPt(by);
    }
  }
  return this;
}

// The circle of the typed-in length about the data centre (modes 5 and 7): its second point is
// (length - 1) data pixels to the right on the picture.
FcPlotVw* FcPlotVw::userDefSlice() {
  FcPlotVwCfg* p = params();
  if (dataPlotted_ != 1) {
    if (controlPanel_ && controlPanel_->isKindOf(FcCntrlPnl::staticClass())) {
      auto* panel = static_cast<FcCntrlPnl*>(controlPanel_);
      // Without a plotted picture a typed length has no meaning, so the panel's working value goes
      // back to 0 and its controls are refreshed to show it.
      if (FcPlotVwCfg* w = panel->working()) w->sliceLength(0);
      panel->updateUserDefSliceCntrls();
    }
    return this;
  }
  const double length = p ? p->sliceLength() : 0;
  // Written as a negated comparison so that NaN is turned away too; the last test rejects
  // infinity.
  if ((sliceMode_ != 5 && sliceMode_ != 7) || !(length >= minSliceLength_) || length >= HUGE_VAL) return this;
  // Old slices and marks must leave the picture before the list is freed, because erasing draws
  // them again from that list.
  eraseSlices();
  eraseSliceMarks();
  toScreen();
  free_defs(sliceDefs_);
  sliceDefs_ = rt::make<rt::OrdCltn>();
  const double scale = double(magnifyFactor_) / double(reduceFactor_);
  const PT c = dataCenterAsImagePt();
  // A length of 11 points at twofold enlargement reaches 11 * 2 - 2 = 20 pixels, the distance from
  // the first point to the eleventh.
  const auto reach = int32_t(length * scale - scale);
  sliceDefs_->addFirst(PtPair::newPt1Pt2(PtPair::staticClass(), c, make_pt(pt_x(c) + reach, pt_y(c))));
  drawSliceAt(0);
  // drawSliceAt does not touch the flag, so it is set here; otherwise a later eraseSlices would
  // leave the circle standing.
  slicesActive_ = 1;
  drawSliceMarks();
  toScreen();
  return commitSlices();
}

// ---- handing the slices to the profile cells

FcPlotVw* FcPlotVw::updateSliceDataCell(int32_t update) {
  if (ask_int(cell(), rt::sel<"dataValid">) != 1) return this;
  // The placement and the cells' data depend on the map, so it is fetched on demand; if there is
  // still none, nothing is sent.
  if (!mapPtr_) getData();
  if (!mapPtr_) return this;
  const FcPlacement at = placement();
  auto world = [&at](PtPair* s) {
    return PtPair::newPt1Pt2(PtPair::staticClass(), imagePtToWorldPt(s->pt1(), at), imagePtToWorldPt(s->pt2(), at));
  };
  rt::Owned<PointF> offset;
  if (sliceMode_ == 11) {
    const PT c = getWorldCoordCtr();
    offset.reset(PointF::newXY(float(pt_x(c)), float(pt_y(c))));
  }
  // The list exists for the length of the call and is freed right after, so a receiver must copy
  // what it wants to keep. The offset goes first, and outside mode 11 it is sent as null.
  auto send = [&](rt::Object* to, rt::OrdCltn* defs) {
    if (to->respondsTo(rt::sel<"setCoordOffset:">)) to->perform(rt::sel<"setCoordOffset:">, offset.get());
    if (to->respondsTo(rt::sel<"sliceDefs:mode:width:length:update:">))
      to->perform(rt::sel<"sliceDefs:mode:width:length:update:">, defs, sliceMode_, sliceWidth_, sliceLength_, update);
    free_defs(defs);
  };
  const uint32_t n = sliceDefs_ ? sliceDefs_->size() : 0;
  if (sliceCell_) {
    auto* defs = rt::make<rt::OrdCltn>();
    // In mode 10 the entries are trace points, which go to the trace cell below; the general slice
    // cell gets an empty list.
    if (sliceMode_ != 10) {
      for (uint32_t i = 0; i < n; ++i) {
        if (rt::OrdCltn* poly = polygonAt(int32_t(i))) {
          // Polylines stay nested, one inner list each, so the receiver can still tell where one
          // ends and the next begins.
          auto* copy = rt::make<rt::OrdCltn>();
          for (uint32_t j = 0; j < poly->size(); ++j)
            if (rt::Object* e = poly->at(int(j)); e && e->isKindOf(PtPair::staticClass()))
              copy->add(world(static_cast<PtPair*>(e)));
          defs->add(copy);
        } else if (PtPair* s = pairAt(int32_t(i))) {
          defs->add(world(s));
        }
      }
    }
    send(sliceCell_, defs);
  }
  // Both lines must be present; during an incomplete edit the X and Y cells get empty lists. Entry
  // 0, the horizontal line, goes to the X cell and entry 1 to the Y cell.
  const bool cross = (sliceMode_ == 8 || sliceMode_ == 11) && n == 2;
  for (int32_t line = 0; line < 2; ++line) {
    rt::Object* to = line == 0 ? xSliceCell_ : ySliceCell_;
    if (!to) continue;
    auto* defs = rt::make<rt::OrdCltn>();
    if (cross)
      if (PtPair* s = pairAt(line)) defs->add(world(s));
    send(to, defs);
  }
  if (polarSliceCell_) {
    auto* defs = rt::make<rt::OrdCltn>();
    // These are the modes whose slices are passed on as circles, each a centre and a rim point; in
    // other modes the polar cell receives an empty list.
    if (sliceMode_ == 4 || sliceMode_ == 5 || sliceMode_ == 7)
      for (uint32_t i = 0; i < n; ++i)
        if (PtPair* s = pairAt(int32_t(i))) defs->add(world(s));
    if (polarSliceCell_->respondsTo(rt::sel<"sliceDefs:mode:width:length:update:">))
      polarSliceCell_->perform(rt::sel<"sliceDefs:mode:width:length:update:">, defs, sliceMode_, sliceWidth_,
                               sliceLength_, update);
    free_defs(defs);
  }
  if (ptTraceCell_ && ptTraceCell_->respondsTo(rt::sel<"traceCoordCltn:update:">)) {
    auto* points = rt::make<rt::OrdCltn>();
    if (sliceMode_ == 10)
      for (uint32_t i = 0; i < n; ++i)
        if (PtPair* s = pairAt(int32_t(i))) {
          // A trace point is the first point of its pair; the second is ignored. This list holds
          // no nested collections, so freeing its contents and then the list is enough.
          const PT w = imagePtToWorldPt(s->pt1(), at);
          points->add(PointF::newXY(float(pt_x(w)), float(pt_y(w))));
        }
    ptTraceCell_->perform(rt::sel<"traceCoordCltn:update:">, points, update);
    points->freeContents()->free();
  }
  return this;
}

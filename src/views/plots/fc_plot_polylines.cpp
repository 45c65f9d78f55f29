// Polylines over a filled plot: pressed at the start, a middle click at each corner, released at
// the end. A click on a polyline's first or last corner draws that end segment again, on a segment
// drags the polyline (with Shift every polyline), Ctrl deletes. A polyline that is made or edited
// moves to the front of the list unless the program was started with "-staticOrderSlice", in
// which case every polyline keeps its place. While a polyline is dragged it is rebuilt at every
// step from an untouched copy and the whole offset, so rounding never accumulates.
#include "model/startup/startup_options.h"
#include "runtime/ord_cltn.h"
#include "toolkit/echoes/rubber_line.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/geometry/pt_pair.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_internal.h"

using namespace fcplot;

namespace {

bool static_order() { return startupSettings.staticOrderSlice != 0; }

PtPair* seg(rt::OrdCltn* poly, uint32_t j) { return static_cast<PtPair*>(poly->at(int(j))); }

PtPair* new_seg(PT a, PT b) { return PtPair::newPt1Pt2(PtPair::staticClass(), a, b); }

// A copy of the polyline's segments, leaving out segment skip (-1: none), moved by the offset.
rt::OrdCltn* copy_poly(rt::OrdCltn* poly, int32_t skip, PT by = 0) {
  auto* c = rt::make<rt::OrdCltn>();
  for (uint32_t j = 0; j < poly->size(); ++j)
    if (int32_t(j) != skip) {
      PtPair* s = new_seg(seg(poly, j)->pt1(), seg(poly, j)->pt2());
      if (by != 0) s->addPt(by);
      c->add(s);
    }
  return c;
}

void free_poly(rt::Object* poly) {
  if (poly) static_cast<rt::OrdCltn*>(poly)->freeContents()->free();
}

PT offset_of(PT from, PT to) { return pt_make(int16_t(pt_x(to) - pt_x(from)), int16_t(pt_y(to) - pt_y(from))); }

}  // namespace

int32_t FcPlotVw::replacePolyline(int32_t i, rt::OrdCltn* with) {
  rt::Object* old = sliceDefs_->removeAt(i);
  if (static_order()) {
    sliceDefs_->atInsert(i, with);
  } else {
    sliceDefs_->addFirst(with);
    i = 0;
  }
  free_poly(old);
  return i;
}

FcPlotVw* FcPlotVw::interactivePolySlice() {
  GraphicLayer* l = plotLayer();
  if (dataPlotted_ != 1 || !l || !sliceDefs_ || !rubberLine_) return this;
  createAndAttachCntrlPanel();
  const auto [click, ctrl, shift] = slice_click();
  const int32_t n = int32_t(sliceDefs_->size());
  for (int32_t i = 0; i < n; ++i) {
    rt::OrdCltn* poly = polygonAt(i);
    if (!poly || poly->size() == 0) continue;
    int hit = 0;
    if (near(click, l->asAbsolute(seg(poly, 0)->pt1())))
      hit = 1;
    else if (near(click, l->asAbsolute(seg(poly, poly->size() - 1)->pt2())))
      hit = 2;
    for (uint32_t j = 0; !hit && j < poly->size(); ++j)
      if (on_line(l->asAbsolute(seg(poly, j)->pt1()), l->asAbsolute(seg(poly, j)->pt2()), click)) {
        hit = 3;
        hitSegment_ = int32_t(j);
      }
    if (!hit) continue;
    if (ctrl) return deletePolylineAt(i)->commitSlices();
    if (hit == 3) return shift ? moveAllPolylines(i) : movePolyline(i);
    if (shift) return showMessageSTR(kShiftNothing);
    return redrawEndSegment(i, hit == 1);
  }
  if (ctrl) {
    eraseSliceMarksExcept(n);
    eraseSlices();
    toScreen();
    for (uint32_t i = 0; i < sliceDefs_->size(); ++i) free_poly(polygonAt(int32_t(i)));
    sliceDefs_->emptyYourself();
    return commitSlices();
  }
  if (shift) return showMessageSTR(kShiftNothing);
  return startPolyline(click);
}

FcPlotVw* FcPlotVw::deletePolylineAt(int32_t i) {
  eraseSliceAt(i);
  eraseSliceMarksExcept(i);
  toScreen();
  free_poly(sliceDefs_->removeAt(i));
  drawSliceMarks();
  return toScreen();
}

FcPlotVw* FcPlotVw::redrawEndSegment(int32_t i, bool first) {
  GraphicLayer* l = plotLayer();
  rt::OrdCltn* poly = polygonAt(i);
  const uint32_t lost = first ? 0 : poly->size() - 1;
  // The fixed point of the drag is the segment's inner end, the moving one the grabbed corner.
  const PT inner = first ? seg(poly, lost)->pt2() : seg(poly, lost)->pt1();
  const PT corner = first ? seg(poly, lost)->pt1() : seg(poly, lost)->pt2();
  eraseSliceAt(i);
  eraseSliceMarksExcept(i);
  if (static_order()) {
    if (rt::Object* s = poly->removeAt(int(lost))) s->free();
    curPolyline_ = i;
  } else {
    curPolyline_ = replacePolyline(i, copy_poly(poly, int32_t(lost)));
  }
  drawSliceAt(curPolyline_);
  toScreen();
  if (first) anchorAtStart_ = 0;
  showReadOut_ = 1;
  EventQ::origin(l->asAbsolute(corner));
  initSlicing(l->asAbsolute(inner), l->asAbsolute(corner));
  rubberLine_->sizeFromUser();
  endSlicing();
  anchorAtStart_ = 1;
  if (!tooShort()) {
    rt::OrdCltn* now = polygonAt(curPolyline_);
    const PT o = l->asRelative(rubberLine_->origin()), e = l->asRelative(rubberLine_->endPt());
    eraseSliceAt(curPolyline_);
    if (first)
      now->addFirst(new_seg(e, o));
    else
      now->add(new_seg(o, e));
    drawSliceAt(curPolyline_);
  }
  drawSliceMarks();
  toScreen();
  // A line too short leaves the polyline without the segment it lost; the parameter object and
  // the profile cells hear of that as well, so that they keep what the picture shows.
  return commitSlices();
}

PT FcPlotVw::dragSegment(PT a, PT b) {
  GraphicLayer* l = plotLayer();
  showReadOut_ = 0;
  initSlicing(l->asAbsolute(a), l->asAbsolute(b));
  rubberLine_->moveFromUser();
  endSlicing();
  return offset_of(a, l->asRelative(rubberLine_->origin()));
}

FcPlotVw* FcPlotVw::movePolyline(int32_t i) {
  rt::OrdCltn* poly = polygonAt(i);
  PtPair* hit = seg(poly, uint32_t(hitSegment_));
  const PT a = hit->pt1(), b = hit->pt2();
  groupMove_ = 1;
  workDefs_ = copy_poly(poly, -1);
  eraseSliceAt(i);
  eraseSliceMarksExcept(i);
  curPolyline_ = replacePolyline(i, copy_poly(poly, hitSegment_));
  drawSliceAt(curPolyline_);
  toScreen();
  const PT by = dragSegment(a, b);
  eraseSliceAt(curPolyline_);
  rt::OrdCltn* moved = copy_poly(workDefs_, -1, by);
  free_poly(workDefs_);
  workDefs_ = nullptr;
  free_poly(sliceDefs_->removeAt(curPolyline_));
  sliceDefs_->atInsert(curPolyline_, moved);
  drawSliceAt(curPolyline_);
  drawSliceMarks();
  toScreen();
  groupMove_ = 0;
  return commitSlices();
}

FcPlotVw* FcPlotVw::moveAllPolylines(int32_t i) {
  PtPair* hit = seg(polygonAt(i), uint32_t(hitSegment_));
  const PT a = hit->pt1(), b = hit->pt2();
  groupMove_ = 1;
  // The picture keeps no polyline while the group moves: each step draws the moved copies.
  eraseSliceMarksExcept(-1);
  eraseSlices();
  workDefs_ = rt::make<rt::OrdCltn>();
  workDefs_->add(sliceDefs_->removeAt(i));
  while (sliceDefs_->size()) workDefs_->add(sliceDefs_->removeAt(0));
  toScreen();
  const PT by = dragSegment(a, b);
  eraseSlices();
  for (uint32_t k = 0; k < sliceDefs_->size(); ++k) free_poly(polygonAt(int32_t(k)));
  sliceDefs_->emptyYourself();
  for (uint32_t k = 0; k < workDefs_->size(); ++k) {
    auto* poly = static_cast<rt::OrdCltn*>(workDefs_->at(int(k)));
    sliceDefs_->add(copy_poly(poly, -1, by));
    free_poly(poly);
  }
  workDefs_->free();
  workDefs_ = nullptr;
  drawSlices();
  drawSliceMarks();
  toScreen();
  groupMove_ = 0;
  return commitSlices();
}

FcPlotVw* FcPlotVw::startPolyline(PT click) {
  GraphicLayer* l = plotLayer();
  eraseSliceMarksExcept(int32_t(sliceDefs_->size()));
  toScreen();
  showReadOut_ = 1;
  auto* poly = rt::make<rt::OrdCltn>();
  if (static_order()) {
    curPolyline_ = int32_t(sliceDefs_->size());
    sliceDefs_->add(poly);
  } else {
    curPolyline_ = 0;
    sliceDefs_->addFirst(poly);
  }
  initSlicing(click, click);
  rubberLine_->sizeFromUser();
  endSlicing();
  // The polyline (current index, since the middle button may have added segments) ends with the
  // last line, however short.
  rt::OrdCltn* now = polygonAt(curPolyline_);
  now->add(new_seg(l->asRelative(rubberLine_->origin()), l->asRelative(rubberLine_->endPt())));
  drawPolySliceAtAt(curPolyline_, int32_t(now->size()) - 1);
  slicesActive_ = 1;
  drawSliceMarks();
  toScreen();
  return commitSlices();
}

FcPlotVw* FcPlotVw::newSegment() {
  GraphicLayer* l = plotLayer();
  if (!l || !rubberLine_ || rubberLine_->lineLength() < minSliceLength_ || !sliceDefs_ || sliceDefs_->size() == 0)
    return this;
  rt::OrdCltn* poly = polygonAt(curPolyline_);
  if (!poly) return this;
  const PT o = l->asRelative(rubberLine_->origin()), e = l->asRelative(rubberLine_->endPt());
  if (poly->size() && seg(poly, poly->size() - 1)->pt2() != o) return this;
  rubberLine_->erase();
  poly->add(new_seg(o, e));
  drawPolySliceAtAt(curPolyline_, int32_t(poly->size()) - 1);
  toScreen();
  rubberLine_->origin(rubberLine_->endPt());
  rubberLine_->show();
  return this;
}

void FcPlotVw::polylineDragStep() {
  GraphicLayer* l = plotLayer();
  if (sliceKind_ != 4 || groupMove_ != 1 || !workDefs_ || workDefs_->size() == 0 || !l || !rubberLine_) return;
  rt::Object* head = workDefs_->at(0);
  const bool all = head->isKindOf(rt::OrdCltn::staticClass());
  rt::OrdCltn* grabbed = all ? static_cast<rt::OrdCltn*>(head) : workDefs_;
  if (hitSegment_ < 0 || uint32_t(hitSegment_) >= grabbed->size()) return;
  const PT by = offset_of(seg(grabbed, uint32_t(hitSegment_))->pt1(), l->asRelative(rubberLine_->origin()));
  if (by == 0) return;
  if (all) {
    eraseSlices();
    for (uint32_t k = 0; k < sliceDefs_->size(); ++k) free_poly(polygonAt(int32_t(k)));
    sliceDefs_->emptyYourself();
    for (uint32_t k = 0; k < workDefs_->size(); ++k)
      sliceDefs_->add(copy_poly(static_cast<rt::OrdCltn*>(workDefs_->at(int(k))), -1, by));
    drawSlices();
  } else {
    eraseSliceAt(curPolyline_);
    free_poly(sliceDefs_->removeAt(curPolyline_));
    sliceDefs_->atInsert(curPolyline_, copy_poly(workDefs_, -1, by));
    drawSliceAt(curPolyline_);
  }
  toScreen();
}

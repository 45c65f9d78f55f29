// Dragging the crosshair and the trace points of a filled plot. The crosshair is four percentages
// of the picture; a drag keeps the distance, in percent, between the pointer and whatever was
// grabbed, so a line follows the pointer without jumping onto it. Trace points follow the pointer
// and the point-trace cell hears of every step. Both drags poll the event queue and redraw at most
// every 0.15 s while a button is held.
#include "toolkit/echoes/rubber_line.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/events/timer.h"
#include "runtime/ord_cltn.h"
#include "toolkit/geometry/pt_pair.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_internal.h"

using namespace fcplot;

namespace {

bool button_held() {
  const gpEvent& e = gp_currentEvent;
  return e.left_down || e.middle_down || e.right_down;
}

// What a click hit of one crosshair line: 2 the line, 1 near its first end, 3 near its second end
// (a wider catch: the end marks sit outside the picture there), 0 nothing.
int crosshair_hit(PtPair* s, PT a, PT b, PT click) {
  if (!s) return 0;
  if (on_line(a, b, click)) return 2;
  if (near(click, a)) return 1;
  if (tg_approx_distance(pt_x(click), pt_y(click), pt_x(b), pt_y(b)) < 10 + 15) return 3;
  return 0;
}

// Two percentages moved together so that their mean is 50.
void centre_pair(float* a, float* b) {
  const float by = 50.0f - (*a + *b) / 2.0f;
  *a += by;
  *b += by;
}

}  // namespace

int32_t FcPlotVw::ptInBounds(PT p) const {
  GraphicLayer* l = plotLayer();
  if (!l) return 0;
  const PT o = l->asAbsolute(0), e = l->extent();
  const int x = pt_x(p), y = pt_y(p);
  return x >= pt_x(o) && x <= pt_x(o) + pt_x(e) && y >= pt_y(o) && y <= pt_y(o) + pt_y(e) ? 1 : 0;
}

FcPlotVw* FcPlotVw::redrawCrosshair() {
  defineCrosshairSlice();
  drawSlices();
  drawSliceMarks();
  toScreen();
  slicesActive_ = 1;
  return this;
}

FcPlotVw* FcPlotVw::interactiveCrosshairSlice() {
  GraphicLayer* l = plotLayer();
  if (dataPlotted_ != 1 || !l || !sliceDefs_ || sliceDefs_->size() != 2) return this;
  createAndAttachCntrlPanel();
  const PT click = clickPoint();
  const uint32_t mods = gp_currentEvent.modifiers;
  const bool shift = (mods & kModShift) != 0, ctrl = !shift && (mods & kModLeftControl) != 0;
  PtPair* h = pairAt(0);
  PtPair* v = pairAt(1);
  if (!h || !v) return this;
  const int H = crosshair_hit(h, l->asAbsolute(h->pt1()), l->asAbsolute(h->pt2()), click);
  const int V = crosshair_hit(v, l->asAbsolute(v->pt1()), l->asAbsolute(v->pt2()), click);
  const int32_t x0 = pt_x(plotOrigin_), y0 = pt_y(plotOrigin_);
  const float w = float(pt_x(plotSize_)), ht = float(pt_y(plotSize_));
  if (shift) {
    showReadOut_ = 1;
    if (H == 1) return moveCrosshairSlice(3);
    if (V == 1) return moveCrosshairSlice(5);
    if (H == 3) return moveCrosshairSlice(4);
    if (V == 3) return moveCrosshairSlice(6);
    return showMessageSTR(kShiftNothing);
  }
  if (ctrl) {
    showReadOut_ = 0;
    if (V == 2) {
      // The vertical line turned to a right angle with the horizontal one through the crossing.
      eraseSlices();
      eraseSliceMarks();
      const float s = getHorSlope();
      const PT c = getCrosshairPt();
      const float cx = float(pt_x(c)), cy = float(pt_y(c));
      const int32_t top = trunc_int(cx - s * (cy - float(y0))), bottom = trunc_int(cx + s * (float(y0) + ht - cy));
      float t = float(top - x0) / w * 100.0f, b = float(bottom - x0) / w * 100.0f;
      centre_pair(&t, &b);
      setVerSlcTopPct(t)->setVerSlcBtmPct(b);
    } else if (H == 2) {
      eraseSlices();
      eraseSliceMarks();
      const float m = -1.0f / getVerSlope();
      const PT c = getCrosshairPt();
      const float cx = float(pt_x(c)), cy = float(pt_y(c));
      const int32_t left = trunc_int(cy - m * (cx - float(x0))), right = trunc_int(cy + m * (float(x0) + w - cx));
      float a = float(left - y0) / ht * 100.0f, b = float(right - y0) / ht * 100.0f;
      centre_pair(&a, &b);
      // y counts downward in the picture, the slopes upward: the ends change sides.
      setHorSlcRgtPct(a)->setHorSlcLftPct(b);
    } else if (H == 0 && V == 0) {
      eraseSlices();
      eraseSliceMarks();
      setVerSlcTopPct(50)->setVerSlcBtmPct(50)->setHorSlcLftPct(50)->setHorSlcRgtPct(50);
    } else {
      return this;
    }
    redrawCrosshair();
    return commitSlices();
  }
  showReadOut_ = 0;
  const PT q = l->asRelative(click);
  if (!ptInPlot(q)) return this;
  if ((H == 2) != (V == 2)) {
    showReadOut_ = 1;
    moveCrosshairSlice(H == 2 ? 0 : 1);
  } else if (H == 2 && V == 2) {
    showReadOut_ = 1;
    moveCrosshairSlice(2);
  } else if (H == 0 && V == 0) {
    showReadOut_ = 1;
    eraseSlices();
    eraseSliceMarks();
    const float x = float(pt_x(q) - x0) / w * 100.0f, y = float(pt_y(q) - y0) / ht * 100.0f;
    setVerSlcTopPct(x)->setVerSlcBtmPct(x)->setHorSlcLftPct(y)->setHorSlcRgtPct(y);
    redrawCrosshair();
    updateSliceDataCell(1);
    moveCrosshairSlice(2);
  } else {
    return this;
  }
  slicesActive_ = 1;
  return this;
}

FcPlotVw* FcPlotVw::crosshairReadOut(int32_t type) {
  GraphicLayer* l = plotLayer();
  if (type <= 2) return ptChReadOut(l->asAbsolute(getCrosshairPt()));
  if (!rubberLine_) return this;
  // The rubber line only measures the tilted line here; it is never shown.
  if (type >= 5)
    rubberLine_->originEndPt(l->asAbsolute(getVerPt2()), l->asAbsolute(getVerPt1()));
  else
    rubberLine_->originEndPt(l->asAbsolute(getHorPt1()), l->asAbsolute(getHorPt2()));
  return readOut();
}

FcPlotVw* FcPlotVw::moveCrosshairSlice(int32_t type) {
  GraphicLayer* l = plotLayer();
  if (!l || type < 0 || type > 6 || pt_x(plotSize_) <= 0 || pt_y(plotSize_) <= 0) return this;
  const int32_t x0 = pt_x(plotOrigin_), y0 = pt_y(plotOrigin_);
  const float w = float(pt_x(plotSize_)), ht = float(pt_y(plotSize_));
  auto xPct = [&](PT q) { return float(pt_x(q) - x0) / w * 100.0f; };
  auto yPct = [&](PT q) { return float(pt_y(q) - y0) / ht * 100.0f; };
  const PT s = l->asRelative(clickPoint());
  const float oT = xPct(s) - verSlcTopPct_, oB = xPct(s) - verSlcBtmPct_;
  const float oL = yPct(s) - horSlcLftPct_, oR = yPct(s) - horSlcRgtPct_;
  eraseSliceMarks();
  Timer* timer = Timer::create(Timer::staticClass());
  if (type <= 2)
    initPtChReadOut();
  else
    initLnChReadOut();
  crosshairReadOut(type);
  PT last = clickPoint();
  EventQ::readEvent();
  while (button_held()) {
    const PT p = gp_currentEvent.position;
    timer->start();
    if (p != last && ptInBounds(p)) {
      eraseSlices();
      toScreen();
      const PT q = l->asRelative(p);
      if (type == 1 || type == 2 || type == 5) setVerSlcTopPct(xPct(q) - oT);
      if (type == 1 || type == 2 || type == 6) setVerSlcBtmPct(xPct(q) - oB);
      if (type == 0 || type == 2 || type == 3) setHorSlcLftPct(yPct(q) - oL);
      if (type == 0 || type == 2 || type == 4) setHorSlcRgtPct(yPct(q) - oR);
      defineCrosshairSlice();
      drawSlices();
      toScreen();
      updateSliceDataCell(1);
      crosshairReadOut(type);
      last = p;
    }
    timer->waitUntil(0.15f);
    if (EventQ::eventReady()) EventQ::readEvent();
  }
  timer->free();
  drawSliceMarks();
  toScreen();
  endPtReadOut();
  return commitSlices();
}

FcPlotVw* FcPlotVw::interactivePtTrace() {
  GraphicLayer* l = plotLayer();
  if (dataPlotted_ != 1 || !l || !sliceDefs_) return this;
  createAndAttachCntrlPanel();
  const auto [click, ctrl, shift] = slice_click();
  const int32_t n = int32_t(sliceDefs_->size());
  for (int32_t i = 0; i < n; ++i) {
    PtPair* s = pairAt(i);
    if (!s || !near(click, l->asAbsolute(s->pt1()))) continue;
    if (ctrl) return deleteSliceAt(i)->commitSlices();
    if (shift) {
      showMessageSTR(kShiftNothing);
      return commitSlices();
    }
    eraseSliceMarks();
    toScreen();
    return dragTracePoint(i);
  }
  if (ctrl) return deleteAllSlices()->commitSlices();
  if (shift) return showMessageSTR(kShiftNothing);
  eraseSliceMarks();
  toScreen();
  const PT at = l->asRelative(click);
  sliceDefs_->addFirst(PtPair::newPt1Pt2(PtPair::staticClass(), at, at));
  drawSliceAt(0);
  slicesActive_ = 1;
  toScreen();
  return dragTracePoint(0);
}

FcPlotVw* FcPlotVw::dragTracePoint(int32_t i) {
  // The anchor stays at the moving end until a line's start is dragged again.
  anchorAtStart_ = 0;
  showReadOut_ = 1;
  movePtSlice(i);
  drawSliceMarks();
  toScreen();
  return commitSlices();
}

FcPlotVw* FcPlotVw::movePtSlice(int32_t k) {
  GraphicLayer* l = plotLayer();
  PtPair* s = pairAt(k);
  if (!l || !s) return this;
  Timer* timer = Timer::create(Timer::staticClass());
  PT last = clickPoint();
  initPtTraceReadOut();
  ptTraceReadOut(last);
  EventQ::readEvent();
  int32_t at = k;
  while (button_held()) {
    const PT p = gp_currentEvent.position;
    timer->start();
    if (p != last && ptInBounds(p)) {
      eraseSliceAt(at);
      toScreen();
      sliceDefs_->removeAt(at);
      const PT q = l->asRelative(p);
      s->pt1Pt2(q, q);
      sliceDefs_->addFirst(s);
      at = 0;
      updateSliceDataCell(1);
      ptTraceReadOut(p);
      drawSliceAt(0);
      toScreen();
      last = p;
    }
    timer->waitUntil(0.15f);
    if (EventQ::eventReady()) EventQ::readEvent();
  }
  endPtReadOut();
  timer->free();
  return this;
}

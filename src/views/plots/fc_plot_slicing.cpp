// Slicing a filled plot with the mouse and the arrow keys: a click in the picture places, drags,
// turns or deletes lines and circles, Shift moves a whole group, left Ctrl deletes, and the middle
// button drops a copy of the line being dragged. Every finished change goes to the parameter
// object (the panel's copy, else the configuration) and to the profile cells.
#include <cmath>

#include "plots/tidegraph/tg_plot2d.h"
#include "core/key_codes.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/echoes/rubber_line.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/geometry/pt_pair.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/fc_cntrl_pnl.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/fc_plot_vw_internal.h"

using namespace fcplot;

namespace {

constexpr const char* kOriginLocked = " Slice origin not movable when \n locked to center of data ";
constexpr const char* kOriginFixed = " Slice origin not movable \n in this slice mode ";
constexpr const char* kEndFixed = " Slice end point not movable \n in this slice mode ";
constexpr const char* kGroupLocked = " Slice group not movable when \n locked to center of data ";
constexpr const char* kSliceLocked = " Slice not movable when \n locked to center of data ";
constexpr const char* kSliceFixed = " Slice not movable \n in this slice mode ";
constexpr const char* kNoSecondGroup = " Cannot create second group \n in this slice mode ";
constexpr const char* kNotMovable = " Slices not movable \n in this slice mode ";

// In these modes a slice starts at the centre of the data wherever the click falls, and dragging
// its start or moving the whole group is refused.
bool centre_locked(int32_t mode) { return mode == 2 || mode == 5 || mode == 6 || mode == 7; }
// Of the modes that interactiveSlice handles, mode 1 alone lets a second line be started beside an
// existing one; the others refuse a new slice while any definition is left.
bool single_group(int32_t mode) { return centre_locked(mode) || mode == 3 || mode == 9 || mode == 4; }
// Grabbing the body of a line in these modes turns it instead of shifting it.
bool pivots(int32_t mode) { return mode == 2 || mode == 3 || mode == 6 || mode == 9; }


}  // namespace

FcPlotVw* FcPlotVw::showMessageSTR(const char* text) {
  lastMessage_ = text ? text : "";
  PlotVw::showMessageSTR(text);
  return this;
}

// An existing panel ends the call at once, so callers may ask for it before every change. The
// parameter object is set before the panel is attached and centred.
FcPlotVw* FcPlotVw::createAndAttachCntrlPanel() {
  if (controlPanel_) return this;
  createControlPanel();
  setParamObject();
  PCntrlPnl* p = controlPanel_;
  if (!p) return this;
  if (Layer* back = masterView() ? masterView() : backLayer()) p->attachTo(back);
  p->toBack();
  p->center(center());
  return this;
}

// The panel comes first because params() prefers its working copy; asked earlier, it would give
// the configuration, and the definitions would land there instead.
FcPlotVw* FcPlotVw::commitSlices() {
  createAndAttachCntrlPanel();
  if (FcPlotVwCfg* p = params()) p->sliceDefs(sliceDefs_);
  return updateSliceDataCell(1);
}

// Slices and marks are drawn in the layer's memory image, so a change shows on the screen after
// this copy.
FcPlotVw* FcPlotVw::toScreen() {
  if (GraphicLayer* l = plotLayer()) l->memoryToScreen();
  return this;
}

// The slice must be erased while it is still in the collection, because eraseSliceAt finds it by
// index. The pair is removed but not freed: the caller holds it until putBack.
PtPair* FcPlotVw::takeOut(int32_t i) {
  eraseSliceAt(i);
  eraseSliceMarks();
  toScreen();
  return static_cast<PtPair*>(sliceDefs_->removeAt(i));
}

// The pair returns at the front whatever its old index was, so a slice just dragged is number 0
// and the next click tests it first.
FcPlotVw* FcPlotVw::putBack(PtPair* s) {
  sliceDefs_->addFirst(s);
  drawSliceAt(0);
  drawSliceMarks();
  return toScreen();
}

// Marks are erased while the full collection still stands and drawn again for what is left. The
// removed pair is freed here, so no pointer to it may be used afterwards.
FcPlotVw* FcPlotVw::deleteSliceAt(int32_t i) {
  eraseSliceAt(i);
  eraseSliceMarks();
  if (rt::Object* s = sliceDefs_->removeAt(i)) s->free();
  drawSliceMarks();
  return toScreen();
}

// The pictures go before the contents, since erasing needs the definitions. Nothing is reported
// from here; callers chain commitSlices.
FcPlotVw* FcPlotVw::deleteAllSlices() {
  eraseSlices();
  eraseSliceMarks();
  toScreen();
  sliceDefs_->freeContents();
  return this;
}

// Measures the rubber line as the drag left it, so it must be called before the next initSlicing.
// With a minimum of 20, a length of 19.5 is refused with a message and 20 is accepted.
bool FcPlotVw::tooShort() {
  if (rubberLine_->lineLength() >= minSliceLength_) return false;
  showMessageSTR(kTooShort);
  return true;
}

// The rubber line follows the grabbed slice alone, and the shift of its origin is then added to
// every pair. An origin going from (40, 30) to (52, 25) moves each pair by (12, -5). Both readings
// are taken in the layer's relative coordinates, which are those of the definitions.
FcPlotVw* FcPlotVw::moveAllFromUser(PtPair* grabbed) {
  GraphicLayer* l = plotLayer();
  eraseSlices();
  eraseSliceMarks();
  toScreen();
  showReadOut_ = 0;
  initSlicing(l->asAbsolute(grabbed->pt1()), l->asAbsolute(grabbed->pt2()));
  const PT before = l->asRelative(rubberLine_->origin());
  rubberLine_->moveFromUser();
  endSlicing();
  const PT after = l->asRelative(rubberLine_->origin());
  const PT by = pt_make(int16_t(pt_x(after) - pt_x(before)), int16_t(pt_y(after) - pt_y(before)));
  if (by != 0)
    for (uint32_t k = 0; k < sliceDefs_->size(); ++k)
      if (PtPair* s = pairAt(int32_t(k))) s->addPt(by);
  drawSlices();
  drawSliceMarks();
  toScreen();
  return this;
}

// The first slice under the pointer decides what happens, and each branch returns, so taking a
// pair out or adding one cannot upset the loop's index. Circles take their own path after the same
// checks.
FcPlotVw* FcPlotVw::interactiveSlice() {
  GraphicLayer* l = plotLayer();
  if (dataPlotted_ != 1 || !l || !sliceDefs_ || !rubberLine_) return this;
  createAndAttachCntrlPanel();
  const auto [click, ctrl, shift] = slice_click();
  const int32_t n = int32_t(sliceDefs_->size());
  if (sliceKind_ == 2) return circleClick(click, ctrl, shift);
  for (int32_t i = 0; i < n; ++i) {
    PtPair* s = pairAt(i);
    if (!s) continue;
    const PT a = l->asAbsolute(s->pt1()), b = l->asAbsolute(s->pt2());
    // The ends are tested before the body, so a click close to an end drags that end rather than
    // the line.
    const int hit = near(click, a) ? 1 : near(click, b) ? 2 : on_line(a, b, click) ? 3 : 0;
    if (!hit) continue;
    if (ctrl) return deleteSliceAt(i)->commitSlices();
    if (shift && hit != 3) return showMessageSTR(kShiftNothing);
    if (hit == 1) {
      if (centre_locked(sliceMode_)) return showMessageSTR(kOriginLocked);
      if (sliceMode_ == 3 && n >= 2) return showMessageSTR(kOriginFixed);
      PtPair* t = takeOut(i);
      // While the start is dragged, the rubber line runs backwards: its origin is the fixed pt2
      // and its moving end is pt1. dropSlice reads this flag to put a copy the right way round, so
      // it has to return to 1 when the drag is over.
      anchorAtStart_ = 0;
      showReadOut_ = 1;
      EventQ::origin(a);
      initSlicing(b, a);
      rubberLine_->sizeFromUser();
      endSlicing();
      anchorAtStart_ = 1;
      const bool shortLine = tooShort();
      // The ends are swapped back here, so the pair keeps its direction. After too short a drag it
      // is put back with its old points and nothing is committed.
      if (!shortLine) t->pt1Pt2(l->asRelative(rubberLine_->endPt()), l->asRelative(rubberLine_->origin()));
      putBack(t);
      return shortLine ? this : commitSlices();
    }
    if (hit == 2) {
      // The end of a single slice may still be dragged in these modes; with two or more slices it
      // is held.
      if ((centre_locked(sliceMode_) || sliceMode_ == 3) && n >= 2) return showMessageSTR(kEndFixed);
      PtPair* t = takeOut(i);
      showReadOut_ = 1;
      EventQ::origin(b);
      initSlicing(a, b);
      rubberLine_->sizeFromUser();
      endSlicing();
      const bool shortLine = tooShort();
      if (!shortLine) t->pt1Pt2(l->asRelative(rubberLine_->origin()), l->asRelative(rubberLine_->endPt()));
      putBack(t);
      return shortLine ? this : commitSlices();
    }
    // Shift with an end was turned away above, so this is a grab of the body.
    if (shift) {
      if (centre_locked(sliceMode_)) return showMessageSTR(kGroupLocked);
      return moveAllFromUser(s)->commitSlices();
    }
    PtPair* t = takeOut(i);
    showReadOut_ = pivots(sliceMode_) ? 1 : 0;
    initSlicing(a, b);
    if (pivots(sliceMode_))
      rubberLine_->pivotFromUser();
    else
      rubberLine_->moveFromUser();
    endSlicing();
    t->pt1Pt2(l->asRelative(rubberLine_->origin()), l->asRelative(rubberLine_->endPt()));
    putBack(t);
    return commitSlices();
  }
  if (ctrl) return deleteAllSlices()->commitSlices();
  if (shift) return showMessageSTR(kShiftNothing);
  if (single_group(sliceMode_) && n > 0) return showMessageSTR(kNoSecondGroup);
  const PT start = centre_locked(sliceMode_) ? l->asAbsolute(dataCenterAsImagePt()) : click;
  // newSliceFromUser draws the marks again whether or not a slice results, so they must be off the
  // picture before it starts.
  eraseSliceMarks();
  toScreen();
  return newSliceFromUser(start);
}

FcPlotVw* FcPlotVw::newSliceFromUser(PT start) {
  GraphicLayer* l = plotLayer();
  showReadOut_ = 1;
  initSlicing(start, start);
  rubberLine_->sizeFromUser();
  endSlicing();
  if (!tooShort()) {
    sliceDefs_->addFirst(PtPair::newPt1Pt2(PtPair::staticClass(), l->asRelative(rubberLine_->origin()),
                                           l->asRelative(rubberLine_->endPt())));
    drawSliceAt(0);
    // The arrow keys act on slices only while this is 1.
    slicesActive_ = 1;
    commitSlices();
  }
  drawSliceMarks();
  return toScreen();
}

// A circle is a pair too: pt1 is the centre and pt2 a point on the rim, so the length of the pair
// is the radius.
FcPlotVw* FcPlotVw::circleClick(PT click, bool ctrl, bool shift) {
  GraphicLayer* l = plotLayer();
  // A length of 1 or less, or HUGE_VAL, counts as no typed radius.
  const bool typed = sliceLength_ > 1 && sliceLength_ != HUGE_VAL;
  // A deleted circle takes its typed radius with it, and the panel's radius field shows so.
  auto forgetTypedRadius = [this] {
    sliceLength_ = 0;
    if (controlPanel_ && controlPanel_->isKindOf(FcCntrlPnl::staticClass())) {
      auto* panel = static_cast<FcCntrlPnl*>(controlPanel_);
      if (FcPlotVwCfg* w = panel->working()) w->sliceLength(0);
      panel->updateUserDefSliceCntrls();
    } else if (FcPlotVwCfg* p = params()) {
      p->sliceLength(0);
    }
  };
  const int32_t n = int32_t(sliceDefs_->size());
  for (int32_t i = 0; i < n; ++i) {
    PtPair* s = pairAt(i);
    if (!s) continue;
    const PT c = l->asAbsolute(s->pt1());
    PtPair* probe = PtPair::newPt1Pt2(PtPair::staticClass(), c, click);
    const double d = probe->lineLength(), r = s->lineLength();
    probe->free();
    // The centre wins over the rim. For radius 50, a click 53 pixels out gives a difference of 3
    // and takes the rim; for radius 5, a click 6 pixels out takes the centre.
    const int hit = d < 7 ? 1 : std::fabs(d - r) < 7 ? 2 : 0;
    if (!hit) continue;
    if (ctrl) {
      if (typed) forgetTypedRadius();
      return deleteSliceAt(i)->commitSlices();
    }
    if (shift) {
      if (hit == 2) return showMessageSTR(kShiftNothing);
      if (centre_locked(sliceMode_)) return showMessageSTR(kGroupLocked);
      return moveAllFromUser(s)->commitSlices();
    }
    if (hit == 1) {
      if (sliceMode_ == 4 && n >= 2) return showMessageSTR(kSliceFixed);
      if (centre_locked(sliceMode_)) return showMessageSTR(kSliceLocked);
      PtPair* t = takeOut(i);
      showReadOut_ = 0;
      initSlicing(c, l->asAbsolute(t->pt2()));
      rubberLine_->moveFromUser();
      endSlicing();
      t->pt1Pt2(l->asRelative(rubberLine_->origin()), l->asRelative(rubberLine_->endPt()));
      putBack(t);
      return commitSlices();
    }
    // A typed radius fixes the size, so the rim cannot be dragged until that radius is gone.
    if (typed) return showMessageSTR(kEndFixed);
    PtPair* t = takeOut(i);
    showReadOut_ = 1;
    EventQ::origin(l->asAbsolute(t->pt2()));
    initSlicing(c, l->asAbsolute(t->pt2()));
    rubberLine_->sizeFromUser();
    endSlicing();
    const bool shortLine = tooShort();
    // Only the rim point changes; the centre stays exactly as stored.
    if (!shortLine) t->pt2(l->asRelative(rubberLine_->endPt()));
    putBack(t);
    return shortLine ? this : commitSlices();
  }
  if (ctrl) {
    if (typed) forgetTypedRadius();
    return deleteAllSlices()->commitSlices();
  }
  if (shift) return showMessageSTR(kShiftNothing);
  if (n > 0) return showMessageSTR(kNoSecondGroup);
  eraseSlices();
  eraseSliceMarks();
  toScreen();
  const PT centre = sliceMode_ == 5 || sliceMode_ == 7 ? l->asAbsolute(dataCenterAsImagePt()) : click;
  return newSliceFromUser(centre);
}

int FcPlotVw::keyboardEvent() {
  const int32_t key = gp_currentEvent.key_code;
  // The range test relies on the four arrow codes lying together from left to down. Other keys,
  // and arrows without active slices, go to the base; a return of 1 means the key was used.
  if (slicesActive_ != 1 || key < kKeyLeft || key > kKeyDown) return PlotVw::keyboardEvent();
  if (sliceMode_ == 11) return 1;
  if (centre_locked(sliceMode_)) {
    showMessageSTR(kNotMovable);
    return 1;
  }
  // One press moves by whole data points when the map is enlarged: at magnification 4 the step is
  // 4 pixels, or 40 with Shift. A map reduced by 2 has magnification 1, so a pixel step crosses
  // two points.
  const int16_t step = int16_t(magnifyFactor_ * ((gp_currentEvent.modifiers & kModShift) ? 10 : 1));
  const PT by = key == kKeyLeft    ? pt_make(int16_t(-step), 0)
                : key == kKeyUp    ? pt_make(0, int16_t(-step))
                : key == kKeyRight ? pt_make(step, 0)
                             : pt_make(0, step);
  EventQ::flush();
  // Here the percentages are the master and the pairs are rebuilt from them, so the move changes
  // percentages. With the plot starting at y 20 and 200 high, a line at 120 moved down by 1
  // becomes (121 - 20) / 200, or 50.5 percent.
  if (sliceMode_ == 8) {
    eraseSlices();
    eraseSliceMarks();
    PtPair* h = pairAt(0);
    PtPair* v = pairAt(1);
    const int32_t x0 = pt_x(plotOrigin_), y0 = pt_y(plotOrigin_);
    const float w = float(pt_x(plotSize_)), ht = float(pt_y(plotSize_));
    // Each line moves only while both its ends stay in the picture.
    if (h) {
      const int32_t a = h->y1() + pt_y(by), b = h->y2() + pt_y(by);
      if (ptInPlot(pt_make(int16_t(x0), int16_t(a))) && ptInPlot(pt_make(int16_t(x0), int16_t(b))))
        setHorSlcLftPct(float(a - y0) / ht * 100.0f)->setHorSlcRgtPct(float(b - y0) / ht * 100.0f);
    }
    if (v) {
      const int32_t a = v->x1() + pt_x(by), b = v->x2() + pt_x(by);
      if (ptInPlot(pt_make(int16_t(a), int16_t(y0))) && ptInPlot(pt_make(int16_t(b), int16_t(y0))))
        setVerSlcTopPct(float(a - x0) / w * 100.0f)->setVerSlcBtmPct(float(b - x0) / w * 100.0f);
    }
    defineCrosshairSlice();
    drawSlices();
    drawSliceMarks();
    toScreen();
    commitSlices();
    return 1;
  }
  if (sliceMode_ == 12) eraseSliceMarksExcept(-1);
  eraseSlices();
  if (sliceMode_ != 12) eraseSliceMarks();
  for (uint32_t i = 0; i < sliceDefs_->size(); ++i) {
    // An entry may be a polygon, itself a collection of pairs, or a single pair; both move by the
    // same amount.
    if (rt::OrdCltn* poly = polygonAt(int32_t(i))) {
      for (uint32_t j = 0; j < poly->size(); ++j) static_cast<PtPair*>(poly->at(int(j)))->addPt(by);
    } else if (PtPair* s = pairAt(int32_t(i))) {
      s->addPt(by);
    }
  }
  drawSlices();
  drawSliceMarks();
  toScreen();
  commitSlices();
  return 1;
}

// Runs in the middle of a drag, from the rubber line's middle-button notice. It copies the line as
// it stands and leaves the drag going, with no commit of its own.
FcPlotVw* FcPlotVw::dropSlice() {
  GraphicLayer* l = plotLayer();
  if (!l || !rubberLine_ || rubberLine_->lineLength() < minSliceLength_ || sliceMode_ == 6 || sliceMode_ == 9)
    return this;
  const PT o = l->asRelative(rubberLine_->origin()), e = l->asRelative(rubberLine_->endPt());
  PtPair* s = anchorAtStart_ == 1 ? PtPair::newPt1Pt2(PtPair::staticClass(), o, e)
                                  : PtPair::newPt1Pt2(PtPair::staticClass(), e, o);
  // The rubber line is taken off before the memory image is copied over the screen and shown again
  // afterwards, so its erasing and showing stay paired.
  rubberLine_->erase();
  sliceDefs_->addFirst(s);
  drawSliceAt(0);
  toScreen();
  rubberLine_->show();
  return this;
}

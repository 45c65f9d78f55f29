// Editing the figures that exist: picking and stepping through them, deleting, filling, moving,
// adjusting, resizing, turning and copying, with the mouse or by numbers (calibrated millimetres,
// percentages and radians), and finding the figure nearest a point. Every edit redraws the view
// and the video monitor and tells the dependents, except where a row below says otherwise.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/masks/mask_editor.h"
#include "plots/gkernel/gpick.h"
#include "toolkit/display/cursor.h"
#include "toolkit/echoes/constrained_echo_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_event.h"
#include "runtime/owners.h"

namespace {

// The cast is unchecked, so the list must hold figures and i must lie below its size. No share is
// taken: the pointer is good only while some list keeps the figure.
Figure* figureAt(rt::OrdCltn* l, uint32_t i) { return static_cast<Figure*>(l->at(int(i))); }

// A list's figures, so that a loop may delete from the list.
std::vector<Figure*> figuresOf(rt::OrdCltn* l) {
  // A null list gives an empty vector. The pointers carry no shares, so a loop that deletes must
  // not touch a figure again once its last share may be gone.
  std::vector<Figure*> v;
  for (uint32_t i = 0; l && i < l->size(); ++i) v.push_back(figureAt(l, i));
  return v;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The rounded value has to fit in 16
// bits.
int16_t nearestPixel(float v) { return int16_t(std::lround(v)); }

// Removes a list's first figure that is the very object, releasing the list's share.
void dropFrom(rt::OrdCltn* l, Figure* f) {
  // The share is released only if the list really held f; otherwise freeing would take a share
  // that belongs to someone else.
  if (l && l->remove(f)) f->free();
}

// Removes a mask list's first figure equal to f (the same shape), releasing its share.
void dropTwinFrom(rt::OrdCltn* l, Figure* f) {
  // The mask lists hold snapshots made of other figure objects sharing the shape, so they are
  // searched by equality and not by identity. f must still be alive for the comparison, and at
  // most one twin leaves the list per call.
  for (uint32_t i = 0; l && i < l->size(); ++i)
    if (figureAt(l, i)->isEqual(f)) {
      l->removeAt(int(i))->free();
      return;
    }
}

}  // namespace

// The common end of most edits here. The dependents are told last, when the view and the video
// monitor already show the new state.
MaskEditor* MaskEditor::redrawAndTell() {
  updateView();
  updateVideoMonitor();
  changed();
  return this;
}

// Null without a selection, which the mouse tools use as their signal to do nothing. The caller
// owns the quad.
QuadF* MaskEditor::selectionListQuad() { return quadForFigureList(selectionList_); }

// ---- with the mouse

EchoBox2* MaskEditor::selectionBox(QuadF* r) {
  // The size is converted to view pixels but the centre to screen pixels, because the box is
  // dragged in screen coordinates. The extent is set before the centre, so that the centring works
  // with the final size. The caller owns the box, and r stays the caller's.
  EchoBox2* box = defaultEchoBox();
  const realPoint e = cameraRealToViewPixelExtent({r->theWidth(), r->theHeight()});
  box->extent(pt_make(nearestPixel(e.x), nearestPixel(e.y)));
  const realPoint s = cameraRealToScreenPixelCoord({r->theCenterX(), r->theCenterY()});
  box->center(pt_make(nearestPixel(s.x), nearestPixel(s.y)));
  return box;
}

// The box stands in for the selection during the drag; the figures change only after the release.
// A move needs the difference of the centres: from (10, 5) to a box dropped at (12, 4) the figures
// shift by (2, -1). A copy passes the new centre itself, since copySelectedFiguresTo works out the
// shift.
MaskEditor* MaskEditor::moveOrCopyFromUser(bool copy) {
  rt::Owned<QuadF> r(selectionListQuad());
  if (!r) return this;
  rt::Owned<EchoBox2> box(selectionBox(r.get()));
  const realPoint c{r->theCenterX(), r->theCenterY()};
  r.reset();
  box->moveFromUser();
  const realPoint moved = screenPixelToCameraRealCoord(centerPnt(box->origin(), box->extent()));
  box.reset();
  if (copy) return copySelectedFiguresTo(moved);
  return moveSelectedFiguresBy({moved.x - c.x, moved.y - c.y});
}

MaskEditor* MaskEditor::moveFiguresFromUser() { return moveOrCopyFromUser(false); }
MaskEditor* MaskEditor::copyFiguresFromUser() { return moveOrCopyFromUser(true); }

// Shared by adjusting, where width and height may change separately, and resizing, where the box
// keeps its proportions. The old width is read before the quad is released, as the percentage at
// the end needs it.
MaskEditor* MaskEditor::sizeSelectionFromUser(bool adjust) {
  rt::Owned<QuadF> r(selectionListQuad());
  if (!r) return this;
  rt::Owned<EchoBox2> box(selectionBox(r.get()));
  // The sizing starts from the box's bottom-right corner on the screen (calibrated y points up).
  const realPoint corner = cameraRealToScreenPixelCoord({r->theRight(), r->theTop()});
  const float oldWidth = r->theWidth();
  r.reset();
  EventQ::origin(pt_make(nearestPixel(corner.x), nearestPixel(corner.y)));
  gp_currentEvent.position = pt_make(nearestPixel(corner.x), nearestPixel(corner.y));
  box->resizeFromCenter();
  // The constraint must be in place before sizeFromUser runs the interaction.
  if (adjust)
    box->setOneAxisConstraint();
  else
    box->setAspectRatioConstraint();
  box->sizeFromUser();
  const float w = viewPixelToCameraRealWidth(float(box->width()));
  const float h = viewPixelToCameraRealHeight(float(box->height()));
  box.reset();
  if (adjust) return adjustSelectedFiguresTo(w, h);
  // The proportions were held, so the width alone gives the factor: 20 mm drawn out to 30 mm is
  // 150 percent.
  return resizeSelectedFiguresTo(float(double(w) / double(oldWidth) * 100.0));
}

MaskEditor* MaskEditor::adjustFiguresFromUser() { return sizeSelectionFromUser(true); }
MaskEditor* MaskEditor::resizeFiguresFromUser() { return sizeSelectionFromUser(false); }

MaskEditor* MaskEditor::selectFiguresFromUser() {
  Cursor::cursorOff();
  const PT press = gp_currentEvent.position;
  const realPoint p = screenPixelToCameraRealCoord({float(pt_x(press)), float(pt_y(press))});
  const realPoint shown = getViewInfo().visibleRealExtent;
  // These are half sizes, added on both sides of the press: with 120 mm shown, hx is 2 mm and the
  // aperture 4 mm wide, a thirtieth of the shown part.
  const float hx = shown.x / 60, hy = shown.y / 60;
  GraphicLayer* v = view();
  const int d = v ? v->currentDev() : -1;
  Figure* picked = nullptr;
  if (d >= 0) {
    // The aperture is set before the figures are asked, and pick mode is switched off again
    // whether or not one was hit.
    pick_aperture(d, p.x - hx, p.y - hy, p.x + hx, p.y + hy);
    pick_mode(d, 1);
    // The figure drawn last lies on top: it is asked first.
    for (uint32_t i = drawList_->size(); i-- > 0 && !picked;)
      if (figureAt(drawList_, i)->pickedFrom(d) == 1) picked = figureAt(drawList_, i);
    pick_mode(d, 0);
  }
  if (picked) {
    // A figure already selected is not added twice, which would distort the selection count that
    // other methods rely on. The list gets a share of its own. v cannot be null here, since a
    // figure is picked only on a device obtained from it.
    if (!selectionList_->contains(picked)) selectionList_->add(picked->shared());
    v->writeEnable(-1);
    const int screen = v->screen();
    for (uint32_t i = selectionList_->size(); i-- > 0;) figureAt(selectionList_, i)->highlightOn(screen);
    updateView();
  }
  gp_releasePointer();
  Cursor::cursorOn();
  return this;
}

// ---- selection

MaskEditor* MaskEditor::selectAllFigures() {
  // The old selection is released first, so no figure is held in it twice. Nothing is redrawn and
  // nobody is told; that is left to the caller.
  selectionList_->freeContents();
  for (Figure* f : figuresOf(drawList_)) selectionList_->add(f->shared());
  return this;
}

// Steps only from exactly one selected figure, in draw list order, and only if there is another to
// go to. A selected figure that is not in the draw list leaves everything as it was.
MaskEditor* MaskEditor::selectNextOrPrevFigure(int32_t d) {
  if (selectionList_->size() != 1 || drawList_->size() < 2) return this;
  const int i = drawList_->offsetOf(selectionList_->at(0));
  if (i < 0) return this;
  selectionList_->freeContents();
  const int size = int(drawList_->size());
  int n = i + d;
  // The ends wrap round: among five figures, a step of 1 from index 4 gives 0, and a step of -1
  // from index 0 gives 4.
  if (n >= size) n = 0;
  if (n < 0) n = size - 1;
  Figure* f = figureAt(drawList_, uint32_t(n));
  selectionList_->add(f->shared());
  // The pan aims at the centre of the selected figures, so the new figure must already be in the
  // selection.
  panViewToCenter(getZoomCenterPnt());
  Cursor::cursorOff();
  if (GraphicLayer* v = view()) {
    v->writeEnable(-1);
    f->highlightOn(v->screen());
  }
  updateView();
  gp_releasePointer();
  Cursor::cursorOn();
  return this;
}

// The remembered pointer may outlive its figure, so it is answered only in masks mode and only
// when both the selection and the master list still hold that same object.
Figure* MaskEditor::selectedClickDot() const {
  if (basicMode_ != 0 || !clickDot_ || !selectionList_ || selectionList_->size() != 1 || !masterList_) return nullptr;
  if (selectionList_->at(0) != clickDot_) return nullptr;
  for (uint32_t i = 0; i < masterList_->size(); ++i)
    if (masterList_->at(int(i)) == clickDot_) return clickDot_;
  return nullptr;
}

MaskEditor* MaskEditor::clearSelectionList() {
  // The panel clears it while the editor is still being made, before its lists exist.
  if (selectionList_) selectionList_->freeContents();
  return this;
}

// ---- deleting

MaskEditor* MaskEditor::deleteFigure(Figure* f) {
  // Works on the masks group's own lists whatever the mode. The whole selection is emptied, not
  // just f, and the caller redraws. Without a share of its own, the caller must not use f
  // afterwards.
  if (!f) return this;
  // Held until its twins are found: the two lists' shares may be its last.
  f->shared();
  dropFrom(group_->theDrawList(), f);
  dropFrom(group_->theMasterList(), f);
  for (rt::OrdCltn* l : {group_->theTstMaskList(), group_->theRefMaskList(), group_->theAcqMaskList()})
    dropTwinFrom(l, f);
  f->free();
  group_->theSelectionList()->freeContents();
  changed();
  return this;
}

// Works on the current fiducial group and empties its whole selection. The remaining fiducials are
// renumbered before the dependents hear of it; redrawing is left to the caller, for whom f may no
// longer exist.
MaskEditor* MaskEditor::deleteFiducial(Fiducial* f) {
  if (!f || !currentFids_) return this;
  currentFids_->theSelectionList()->freeContents();
  dropFrom(currentFids_->theDrawList(), f);
  dropFrom(currentFids_->theMasterList(), f);
  renumberFids();
  changed();
  return this;
}

// Switches to group 0 first, and stays there even when the number is refused. Of five fiducials, n
// = 2 deletes the one at index 1 and the rest are renumbered; n = 0 deletes all five. An empty
// group answers 1 for 0 without redrawing.
int32_t MaskEditor::deleteFiducialNum(int32_t n) {
  changeFidsGroup(0);
  FidsGroup* g = currentFids_;
  rt::OrdCltn* master = g->theMasterList();
  const int32_t count = int32_t(master->size());
  if (n < 0 || n > count) return 0;
  if (count == 0) return 1;
  // The fiducial numbered n is the one at its place in the master list; the same object leaves
  // the draw list, wherever it stands there (the orders differ after an archive was loaded).
  std::vector<Figure*> doomed;
  if (n >= 1)
    doomed.push_back(figureAt(master, uint32_t(n - 1)));
  else
    doomed = figuresOf(master);
  // The master list's share keeps the fiducial alive while it is taken from the draw list, so the
  // master list comes second.
  for (Figure* f : doomed) {
    dropFrom(g->theDrawList(), f);
    dropFrom(master, f);
  }
  g->theSelectionList()->freeContents();
  if (!master->isEmpty()) renumberFids();
  redrawAndTell();
  return 1;
}

MaskEditor* MaskEditor::deleteSelectedFigures() {
  // Equal counts are taken to mean that everything is selected, and the group of the mode is
  // emptied in one go. Any other basic mode deletes nothing in this branch.
  if (selectionList_->size() == drawList_->size()) {
    if (basicMode_ == 0)
      group_->freeContents();
    else if (basicMode_ == 1)
      currentFids_->freeContents();
  } else {
    // The selection's shares keep each figure alive through the loop, so that its twins can still
    // be compared with it. The selection may therefore be released only afterwards.
    for (Figure* f : figuresOf(selectionList_)) {
      dropFrom(drawList_, f);
      dropFrom(masterList_, f);
      if (basicMode_ == 0)
        for (rt::OrdCltn* l : {group_->theTstMaskList(), group_->theRefMaskList(), group_->theAcqMaskList()})
          dropTwinFrom(l, f);
    }
    selectionList_->freeContents();
    if (basicMode_ == 1) renumberFids();
  }
  return redrawAndTell();
}

// ---- filling

MaskEditor* MaskEditor::fillOrUnfill(rt::OrdCltn* list, int32_t on) {
  // Moved to the end of the draw list, the figure is painted after, and wins over, the others.
  for (Figure* f : figuresOf(list)) {
    f->isFilled(on);
    if (drawList_->remove(f)) drawList_->add(f);
  }
  updateView();
  changed();
  return this;
}

MaskEditor* MaskEditor::fillFigures(rt::OrdCltn* list) { return fillOrUnfill(list, 1); }
MaskEditor* MaskEditor::fillSelectedFigures() { return fillOrUnfill(selectionList_, 1); }
MaskEditor* MaskEditor::unfillSelectedFigures() { return fillOrUnfill(selectionList_, 0); }

MaskEditor* MaskEditor::unfillAllFigures() {
  // Unlike the other fill methods, this one leaves the draw order as it is.
  for (Figure* f : figuresOf(drawList_)) f->isFilled(0);
  updateView();
  changed();
  return this;
}

// ---- moving

MaskEditor* MaskEditor::moveFigureTo(Figure* f, realPoint to) {
  // workPoint_ is one scratch point shared by the edits, so each loads it just before use and
  // nothing may rely on its value between calls. A null figure still causes the redraw.
  workPoint_->x(to.x, to.y);
  if (f) f->translateTo(workPoint_);
  return redrawAndTell();
}

MaskEditor* MaskEditor::moveFiguresTo(rt::OrdCltn* list, realPoint to) {
  if (!list || list->isEmpty()) return this;
  if (list->size() == 1) return moveFigureTo(figureAt(list, 0), to);
  // The centre is taken once, before any figure moves, and all figures get the same shift, which
  // keeps their arrangement. With the centre at (10, 10) and the target (15, 8), each moves by (5,
  // -2).
  const realPoint c = listCenter(list);
  workPoint_->x(to.x - c.x, to.y - c.y);
  for (Figure* f : figuresOf(list)) f->translateBy(workPoint_);
  return redrawAndTell();
}

// Unlike moveFiguresTo, a null or empty list is not turned away: no figure moves, but the view is
// redrawn and the dependents are told.
MaskEditor* MaskEditor::moveFiguresBy(rt::OrdCltn* list, realPoint by) {
  workPoint_->x(by.x, by.y);
  for (Figure* f : figuresOf(list)) f->translateBy(workPoint_);
  return redrawAndTell();
}

MaskEditor* MaskEditor::moveAllFiguresTo(realPoint to) { return moveFiguresTo(masterList_, to); }
MaskEditor* MaskEditor::moveSelectedFiguresTo(realPoint to) { return moveFiguresTo(selectionList_, to); }
MaskEditor* MaskEditor::moveDrawListFiguresTo(realPoint to) { return moveFiguresTo(group_->theDrawList(), to); }
MaskEditor* MaskEditor::moveAcqMaskListFiguresTo(realPoint to) { return moveFiguresTo(group_->theAcqMaskList(), to); }
MaskEditor* MaskEditor::moveTstMaskListFiguresTo(realPoint to) { return moveFiguresTo(group_->theTstMaskList(), to); }
MaskEditor* MaskEditor::moveRefMaskListFiguresTo(realPoint to) { return moveFiguresTo(group_->theRefMaskList(), to); }
MaskEditor* MaskEditor::moveAllFiguresBy(realPoint by) { return moveFiguresBy(masterList_, by); }
MaskEditor* MaskEditor::moveSelectedFiguresBy(realPoint by) { return moveFiguresBy(selectionList_, by); }

// ---- adjusting: width and height each to a size, about a centre

MaskEditor* MaskEditor::adjustFigureTo(Figure* f, float w, float h) {
  // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
  if (!f || !(w > 0) || !(h > 0)) return this;
  const float width = f->theWidth(), height = f->theHeight();
  // A figure without width or height (a polygon on one line) cannot be stretched to a size.
  if (!(width > 0) || !(height > 0)) return this;
  // The centre is copied into workPoint_ before the first stretch, and both sizes were read
  // earlier, so the second stretch uses the original values. A width of 20 mm set to 30 mm gives
  // the factor 1.5.
  PointF* c = f->theCenter();
  workPoint_->x(c->x(), c->y());
  f->resizeXaxisByAround(w / width, workPoint_);
  f->resizeYaxisByAround(h / height, workPoint_);
  return redrawAndTell();
}

MaskEditor* MaskEditor::adjustFiguresTo(rt::OrdCltn* list, float w, float h) {
  if (!list || list->isEmpty() || !(w > 0) || !(h > 0)) return this;
  // The list is scaled as one body: its extent and centre are measured once, so sizes and spacing
  // change together. An extent of 40 x 20 mm set to 20 x 30 mm gives the factors 0.5 and 1.5 for
  // every figure.
  const realPoint e = listExtent(list), c = listCenter(list);
  if (!(e.x > 0) || !(e.y > 0)) return this;
  workPoint_->x(c.x, c.y);
  for (Figure* f : figuresOf(list)) {
    f->resizeXaxisByAround(w / e.x, workPoint_);
    f->resizeYaxisByAround(h / e.y, workPoint_);
  }
  return redrawAndTell();
}

// The percentages refer to the present size, about the list's common centre: 100 leaves an axis as
// it is, 120 multiplies it by 1.2.
MaskEditor* MaskEditor::adjustFiguresBy(rt::OrdCltn* list, float px, float py) {
  if (!list || list->isEmpty()) return this;
  const realPoint c = listCenter(list);
  workPoint_->x(c.x, c.y);
  for (Figure* f : figuresOf(list)) {
    f->resizeXaxisByAround(px / 100, workPoint_);
    f->resizeYaxisByAround(py / 100, workPoint_);
  }
  return redrawAndTell();
}

MaskEditor* MaskEditor::adjustAllFiguresTo(float w, float h) { return adjustFiguresTo(masterList_, w, h); }
MaskEditor* MaskEditor::adjustSelectedFiguresTo(float w, float h) { return adjustFiguresTo(selectionList_, w, h); }
MaskEditor* MaskEditor::adjustAllFiguresBy(float px, float py) { return adjustFiguresBy(masterList_, px, py); }
MaskEditor* MaskEditor::adjustSelectedFiguresBy(float px, float py) {
  return adjustFiguresBy(selectionList_, px, py);
}

// ---- resizing: one factor about a centre; a figure left without width or height is deleted

void MaskEditor::deleteByMode(Figure* f) {
  if (basicMode_ == 0)
    deleteFigure(f);
  else if (basicMode_ == 1 && f->is<Fiducial>())
    deleteFiducial(static_cast<Fiducial*>(f));
}

// The negated comparisons make a NaN size count as degenerate too.
bool MaskEditor::degenerate(Figure* f) { return !(f->theWidth() > 0) || !(f->theHeight() > 0); }

MaskEditor* MaskEditor::resizeFigureTo(Figure* f, float p) {
  if (f) {
    // A percentage of zero, below zero or NaN is never applied as a factor; it deletes the figure
    // straight away. Otherwise the figure is scaled first and deleted only if no width or height
    // remains.
    if (p > 0) f->resizeBy(p / 100);
    if (!(p > 0) || degenerate(f)) {
      deleteByMode(f);
      if (basicMode_ == 1) renumberFids();
      if (MaskEdCntrlr* c = panel()) c->reset();
    }
  }
  return redrawAndTell();
}

MaskEditor* MaskEditor::resizeFiguresTo(rt::OrdCltn* list, float p) {
  if (!list || list->isEmpty()) return this;
  // The centre is fixed before the loop; measured again, it could drift as figures are deleted.
  const realPoint c = listCenter(list);
  bool deleted = false;
  // A copy of the list is needed because a deletion empties the selection, which may be the list
  // being resized. The figures still to come stay alive through their shares in the group's lists.
  for (Figure* f : figuresOf(list)) {
    if (p > 0) {
      // Loaded again for each figure, since workPoint_ is shared and a deletion in this loop tells
      // the dependents before the next figure is scaled.
      workPoint_->x(c.x, c.y);
      f->resizeByAround(p / 100, workPoint_);
    }
    if (!(p > 0) || degenerate(f)) {
      deleteByMode(f);
      deleted = true;
    }
  }
  if (deleted) {
    if (basicMode_ == 1) renumberFids();
    if (MaskEdCntrlr* pc = panel()) pc->reset();
  }
  return redrawAndTell();
}

MaskEditor* MaskEditor::resizeAllFiguresTo(float p) { return resizeFiguresTo(masterList_, p); }
MaskEditor* MaskEditor::resizeSelectedFiguresTo(float p) { return resizeFiguresTo(selectionList_, p); }

// ---- turning

MaskEditor* MaskEditor::rotateFigureBy(Figure* f, float a) {
  if (f) f->rotateBy(a);
  return redrawAndTell();
}

// A single figure turns by its own rotation; several turn about their common centre, so their
// arrangement turns with them. The centre is found before the first turn and held in a point made
// for this call, released after the loop.
MaskEditor* MaskEditor::rotateFiguresBy(rt::OrdCltn* list, float a) {
  if (!list || list->isEmpty()) return this;
  if (list->size() == 1) return rotateFigureBy(figureAt(list, 0), a);
  const realPoint c = listCenter(list);
  auto* about = rt::make<PointF>(c.x, c.y);
  for (Figure* f : figuresOf(list)) f->rotateAboutBy(about, a);
  about->free();
  return redrawAndTell();
}

MaskEditor* MaskEditor::rotateAllFiguresBy(float a) { return rotateFiguresBy(masterList_, a); }
MaskEditor* MaskEditor::rotateSelectedFiguresBy(float a) { return rotateFiguresBy(selectionList_, a); }
MaskEditor* MaskEditor::rotateSelectedFigureBy(float a) {
  // With none or several selected nothing happens, not even a redraw.
  if (numFiguresSelected() != 1) return this;
  return rotateFigureBy(figureAt(selectionList_, 0), a);
}

// ---- copying

MaskEditor* MaskEditor::copySelectedFiguresTo(realPoint to) {
  if (selectionList_->isEmpty()) return this;
  const realPoint c = listCenter(selectionList_);
  workPoint_->x(to.x - c.x, to.y - c.y);
  // The selection is replaced entry by entry and keeps its length, so the index stays valid. Each
  // copy ends with three shares, one each for the master list, the draw list and the selection.
  for (uint32_t i = 0; i < selectionList_->size(); ++i) {
    Figure* original = figureAt(selectionList_, i);
    auto* copy = static_cast<Figure*>(original->deepCopy());
    // When no copy could be made, the original simply stays selected.
    if (!copy) continue;
    copy->translateBy(workPoint_);
    masterList_->add(copy->shared());
    drawList_->add(copy->shared());
    // The copy takes the original's place in the selection with the copy's own share.
    selectionList_->atPut(int(i), copy);
    // Releases the share the selection held; the original itself stays in the group's lists.
    original->free();
  }
  // The copies joined the master list, so the fiducials need new numbers before the redraw.
  if (basicMode_ == 1) renumberFids();
  return redrawAndTell();
}

// ---- finding

Figure* MaskEditor::findFigureClosestTo(realPoint p) {
  if (drawList_->isEmpty()) return nullptr;
  // A lone figure is the answer however far away it lies, so no distance is measured.
  if (drawList_->size() == 1) return figureAt(drawList_, 0);
  Figure* best = nullptr;
  float bestDistance = FLT_MAX;
  for (Figure* f : figuresOf(drawList_)) {
    const float dx = f->theCenterX() - p.x, dy = f->theCenterY() - p.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // The strict comparison keeps the earlier of two equally near figures: distances of 5, 3 and 3
    // give the second figure.
    if (d < bestDistance) bestDistance = d, best = f;
  }
  return best;
}


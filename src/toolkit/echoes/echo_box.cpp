/*
 * Draws a rectangle outline with exclusive-or lines on the window and lets the mouse drag it. A
 * change of origin or extent takes the read-out off, redraws the box, then shows the read-out
 * again if it is enabled or there is a caption. The drag loops feed event positions into those two
 * setters until a button changes or a read times out. Erasing relies on the lines, clip and pixels
 * kept from the last drawing.
 */
#include "toolkit/echoes/echo_box.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "runtime/class_def.h"
#include "toolkit/display/cursor.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/mp_pixmap.h"

TS_CLASS(EchoBox, Quad, "#SSii", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("fromUser", newFromUser),
         TS_OP("fromUser", fromUser), TS_OP("moveFromUser", moveFromUser), TS_OP("sizeFromUser", sizeFromUser),
         TS_OP("show", show), TS_OP("showBox", showBox), TS_OP("eraseBox", eraseBox), TS_OP("erase", erase),
         TS_OP("updateBox:", updateBox), TS_OP("updateBoxUsingGXxor:", updateBoxUsingGXxor),
         TS_OP("showOriginReadout", showOriginReadout), TS_OP("showExtentReadout", showExtentReadout),
         TS_OP("eraseReadout", eraseReadout), TS_OP("updateReadout::", updateReadout),
         TS_OP("defaultReadout", defaultReadout), TS_OP("enableOriginReadout:", enableOriginReadout),
         TS_OP("enableExtentReadout:", enableExtentReadout), TS_OP("originReadoutOffset:", originReadoutOffset),
         TS_OP("smoothMoveTo:size:", smoothMoveToSize));

namespace {
int32_t text_index() { return stdText ? stdText->colorIndex() : 0; }
}  // namespace

// The right and bottom edges are x + width and y + height, one past the last pixel: {0,0,10,10}
// and {10,0,5,5} give {10,0,0,5}. Rectangles apart give all zeros.
EchoBox::Rect echo_intersect(const EchoBox::Rect& a, const EchoBox::Rect& b) {
  if (a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return EchoBox::Rect{int16_t(x0), int16_t(y0), int16_t(x1 - x0), int16_t(y1 - y0)};
  }
  return EchoBox::Rect{0, 0, 0, 0};
}

EchoBox::EchoBox() {
  Quad::extent(pt_make(1, 1));
  Display* d = current_display();
  windowId_ = d ? d->windowId() : gp_mainWindow();
  if (d) {
    Quad* a = d->displayArea();
    displayArea_ = Rect{int16_t(a->left()), int16_t(a->top()), int16_t(a->width()), int16_t(a->height())};
  } else {
    GpRect r{0, 0, 0, 0};
    if (windowId_) gp_windowSize(windowId_, &r, nullptr);
    displayArea_ = Rect{0, 0, r.width, r.height};
  }
  boxClip_ = displayArea_;
}

EchoBox* EchoBox::newFromUser() {
  EchoBox* b = rt::make<EchoBox>();
  b->fromUser();
  return b;
}

// Frees the saved pixels and the read-out but does not touch the screen, so a shown box has to be
// erased first, as glide() does.
void EchoBox::terminate() {
  if (readoutSave_) mp_destroy(readoutSave_);
  readoutSave_ = nullptr;
  if (readout_) readout_->free();
  readout_ = nullptr;
  Quad::terminate();
}

// The position can be stored first because the old outline is erased from boxLines_, not from the
// origin. The read-out goes before the box: its saved pixels hold the old outline, and putting
// them back after the redraw would leave pieces of it on the screen.
Quad* EchoBox::origin(PT p) {
  if (p == origin()) return this;
  Quad::origin(p);
  if (readoutShown_) eraseReadout();
  if (boxShown_) {
    updateBox(1);
    if (originReadoutOn_ || !caption_.empty()) showOriginReadout();
  }
  return this;
}

Quad* EchoBox::extent(PT e) {
  if (e == extent()) return this;
  Quad::extent(e);
  if (readoutShown_) eraseReadout();
  if (boxShown_) {
    updateBox(1);
    if (extentReadoutOn_ || !caption_.empty()) showExtentReadout();
  }
  return this;
}

EchoBox* EchoBox::showBox() { return updateBox(1); }
EchoBox* EchoBox::eraseBox() { return updateBox(0); }

EchoBox* EchoBox::erase() {
  if (readoutShown_) eraseReadout();
  if (boxShown_) eraseBox();
  return this;
}

void EchoBox::drawLines(const int16_t lines[8][4], const Rect& clip) {
  if (clip.width <= 0 || clip.height <= 0 || !windowId_) return;
  GpRect c{clip.x, clip.y, clip.width, clip.height};
  for (int i = 0; i < 8; ++i) {
    GpPoint a{lines[i][0], lines[i][1]}, b{lines[i][2], lines[i][3]};
    gp_drawLine(windowId_, &a, &b, &c, text_index(), 6);
  }
}

// The extent may be negative and x1, y1 are inside the box: origin x 50 with width 20 gives x1 =
// 69, with width -20 gives 31. sx and sy point from the origin towards the opposite corner, which
// puts the second line of a side inside the first. The upright lines stop two pixels short, since
// the level lines cover those rows and a pixel drawn twice would invert back.
EchoBox* EchoBox::updateBoxUsingGXxor(int show) {
  if (!boxShown_ && !show) return this;
  int x0 = pt_x(origin()), y0 = pt_y(origin()), w = pt_x(extent()), h = pt_y(extent());
  int sx = w >= 0 ? 1 : -1, sy = h >= 0 ? 1 : -1;
  int x1 = x0 + w - sx, y1 = y0 + h - sy;
  const int l[8][4] = {
      {x0, y0, x1, y0},
      {x0, y0 + sy, x1, y0 + sy},
      {x1, y0 + 2 * sy, x1, y1 - 2 * sy},
      {x1 - sx, y0 + 2 * sy, x1 - sx, y1 - 2 * sy},
      {x0, y1, x1, y1},
      {x0, y1 - sy, x1, y1 - sy},
      {x0, y0 + 2 * sy, x0, y1 - 2 * sy},
      {x0 + sx, y0 + 2 * sy, x0 + sx, y1 - 2 * sy},
  };
  Rect bounds{int16_t(std::min(x0, x1)), int16_t(std::min(y0, y1)), int16_t(std::abs(x1 - x0) + 1),
              int16_t(std::abs(y1 - y0) + 1)};
  Rect clip = echo_intersect(bounds, displayArea_);
  // The old outline is undone with the lines and clip it was drawn with; any difference would
  // leave inverted pixels behind.
  if (boxShown_) {
    drawLines(boxLines_, boxClip_);
    boxShown_ = 0;
  }
  if (show) {
    for (int i = 0; i < 8; ++i)
      for (int k = 0; k < 4; ++k) boxLines_[i][k] = int16_t(l[i][k]);
    drawLines(boxLines_, clip);
    boxClip_ = clip;
    boxShown_ = 1;
  }
  return this;
}

DispText* EchoBox::defaultReadout() {
  DispText* t = DispText::create();
  if (stdYellow) t->backgroundColor(stdYellow);
  if (stdBlack) t->color(stdBlack);
  return t;
}

// Puts back the pixels under the old read-out first, so an early return further down leaves none
// shown. Kind 1 gives the origin, kind 2 the size.
EchoBox* EchoBox::updateReadout(int show, int kind) {
  if (!readoutShown_ && !show) return this;
  if (readoutShown_) {
    GpRect r{readoutRect_.x, readoutRect_.y, readoutRect_.width, readoutRect_.height};
    GpPoint from{0, 0};
    if (readoutSave_ && windowId_) gp_drawImage(windowId_, &r, 3, readoutSave_, nullptr, &from);
    readoutShown_ = 0;
  }
  if (!show) return this;
  int ox = pt_x(origin()), oy = pt_y(origin()), ex = pt_x(extent()), ey = pt_y(extent());
  Rect R{int16_t(ex < 0 ? ox + ex : ox), int16_t(ey < 0 ? oy + ey : oy), int16_t(std::abs(ex)), int16_t(std::abs(ey))};
  // Asked for, a read-out shows its numbers; with a caption they join it only when enabled, so a
  // drag that only says what a press does shows its words alone.
  const bool plain = caption_.empty();
  char numbers[64] = "";
  if (kind == 1 && (originReadoutOn_ || plain))
    std::snprintf(numbers, sizeof numbers, "%4d , %4d", R.x + pt_x(originReadoutOffset_), R.y + pt_y(originReadoutOffset_));
  else if (kind == 2 && (extentReadoutOn_ || plain))
    std::snprintf(numbers, sizeof numbers, "%4d x %4d", int(R.width), int(R.height));
  const std::string text = caption_.empty() ? numbers : numbers[0] ? numbers + ("  " + caption_) : caption_;
  if (text.empty()) return this;
  if (!readout_) readout_ = defaultReadout();
  readout_->assignSTR(text.c_str());
  PT T = readout_->extent();
  int tw = pt_x(T), th = pt_y(T);
  if (tw >= displayArea_.width) return this;
  Rect V = echo_intersect(R, displayArea_);
  // The text needs 10 free pixels around it inside the visible box; otherwise it goes below, then
  // above, then nowhere. With a text 16 high, an area 600 high and a box ending at 580, the 20
  // left are fewer than the 26 needed, so it goes above if the box starts at 26 or more.
  if (tw + 20 <= V.width && th + 20 <= V.height) {
    readout_->center(pt_make(V.x + V.width / 2, V.y + V.height / 2));
  } else {
    int need = th + 10;
    if (need <= displayArea_.height - R.y - R.height)
      readout_->topCenter(pt_make(R.x + R.width / 2, R.y + R.height + 10));
    else if (need <= R.y)
      readout_->bottomCenter(pt_make(R.x + R.width / 2, R.y - 10));
    else
      return this;
    if (readout_->left() < 0)
      readout_->left(0);
    else if (readout_->right() > displayArea_.width - 1)
      readout_->right(int16_t(displayArea_.width - 1));
  }
  Rect S{int16_t(readout_->left()), int16_t(readout_->top()), int16_t(tw), int16_t(th)};
  // A later, larger text needs a larger save: one kept at the first size would leave a strip of
  // the read-out on the screen.
  if (readoutSave_ && (pt_x(saveSize_) < tw || pt_y(saveSize_) < th)) {
    mp_destroy(readoutSave_);
    readoutSave_ = nullptr;
  }
  if (!readoutSave_) {
    saveSize_ = T;
    readoutSave_ = mp_create(T);
  }
  if (!readoutSave_ || !windowId_) return this;
  GpRect r{S.x, S.y, S.width, S.height};
  GpPoint to{0, 0};
  // The screen is read before the text is drawn, with any outline already on it, so the later
  // erase restores that outline too.
  gp_readImage(windowId_, &r, readoutSave_, &to);
  readout_->display();
  readoutRect_ = S;
  readoutShown_ = 1;
  return this;
}

EchoBox* EchoBox::enableOriginReadout(int flag) {
  originReadoutOn_ = flag;
  return this;
}
EchoBox* EchoBox::enableExtentReadout(int flag) {
  extentReadoutOn_ = flag;
  return this;
}
EchoBox* EchoBox::originReadoutOffset(PT p) {
  originReadoutOffset_ = p;
  return this;
}
EchoBox* EchoBox::caption(const char* text) {
  caption_ = text ? text : "";
  return this;
}

void EchoBox::endDrag(bool grabbed) {
  erase();
  if (grabbed) {
    gp_ungrabPointer(nullptr);
    gp_sync(1);
  } else {
    gp_sync(0);
  }
}

// Both points belong to the box, hence the 1 added: (50, 40) and (31, 60) become origin (31, 40)
// and extent (20, 21).
void EchoBox::spanOriginAndCorner() {
  PT o = origin(), c = corner();
  Quad::origin(echo_min(o, c));
  Quad::extent(pt_addScalar(pt_sub(echo_max(o, c), echo_min(o, c)), 1));
}

// The drags follow the events' positions: the pointer may have moved on since an event was made.
EchoBox* EchoBox::moveFromUser() {
  bool grabbed = gp_grabPointer(windowId_) == 1;
  // The drag works by differences, so the box keeps its place relative to the pointer: from (100,
  // 100) to (103, 98) the origin moves by (3, -2).
  PT last = gp_currentEvent.position;
  show();
  if (originReadoutOn_) showOriginReadout();
  for (;;) {
    int changed = EventQ::anyButtonChanged();
    // A time-out ends the drag before its position is used; a button change is tested after the
    // move, so the release position counts.
    if (gp_currentEvent.type == kEvTimeout) break;
    PT p = gp_currentEvent.position;
    origin(pt_add(origin(), pt_sub(p, last)));
    last = p;
    if (changed) break;
  }
  endDrag(grabbed);
  return this;
}

EchoBox* EchoBox::sizeFromUser() {
  Cursor::push(Cursor::sizeCursor());
  bool grabbed = gp_grabPointer(windowId_) == 1;
  show();
  if (extentReadoutOn_) showExtentReadout();
  for (;;) {
    int changed = EventQ::anyButtonChanged();
    if (gp_currentEvent.type == kEvTimeout) break;
    PT p = gp_currentEvent.position;
    // The pointer's pixel belongs to the box: origin 10 and pointer 29 give 20. Left of or above
    // the origin the result is zero or negative, and spanOriginAndCorner() makes it positive after
    // the drag.
    extent(pt_make(pt_x(p) - pt_x(origin()) + 1, pt_y(p) - pt_y(origin()) + 1));
    if (changed) break;
  }
  erase();
  spanOriginAndCorner();
  endDrag(grabbed);
  Cursor::pop();
  return this;
}

EchoBox* EchoBox::fromUser() {
  Cursor::push(Cursor::originCursor());
  Quad::origin(EventQ::origin());
  // moveFromUser() measures from the current event, so this makes the first step start at the box
  // origin and keeps the origin under the pointer.
  gp_currentEvent.position = origin();
  moveFromUser();
  if (Cursor* c = Cursor::sizeCursor()) c->beCursor();
  // Puts the pointer on the corner, so that sizing starts from the present extent.
  EventQ::origin(corner());
  sizeFromUser();
  Cursor::pop();
  return this;
}

void EchoBox::glide(PT fromOrigin, PT fromExtent, PT toOrigin, PT toExtent) {
  auto* box = rt::make<EchoBox>();
  box->origin(fromOrigin);
  box->extent(fromExtent);
  box->smoothMoveToSize(toOrigin, toExtent);
  box->erase();
  box->free();
}

// The largest of the four changes sets the number of steps, about 4 pixels each: a change of 100
// gives 25. Below 4 there are no steps and nothing is drawn.
EchoBox* EchoBox::smoothMoveToSize(PT O, PT E) {
  int G = std::max({std::abs(pt_x(O) - pt_x(origin())), std::abs(pt_y(O) - pt_y(origin())),
                    std::abs(pt_x(E) - pt_x(extent())), std::abs(pt_y(E) - pt_y(extent()))});
  int N = G / 4;
  if (N == 0) return this;
  float I = 0.015f, J = 0.003f;
  const float K = 0.001f;
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count(); };
  float last = 0;
  float f[4] = {float(pt_x(origin())), float(pt_y(origin())), float(pt_x(extent())), float(pt_y(extent()))};
  const float total[4] = {float(pt_x(O)) - f[0], float(pt_y(O)) - f[1], float(pt_x(E)) - f[2], float(pt_y(E)) - f[3]};
  int R = N;
  while (R > 0) {
    erase();
    Quad::origin(pt_make(int16_t(f[0]), int16_t(f[1])));
    Quad::extent(pt_make(int16_t(f[2]), int16_t(f[3])));
    show();
    gp_sync(0);
    // Sleeps until the step is due instead of spinning on the clock.
    float wait = I - (elapsed() - last);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<float>(wait));
    while (elapsed() - last < I) {
    }
    // A late step catches up: 3.5 pauses gone by count as 3 steps, though never more than remain.
    int Z = std::min(int((elapsed() - last) / I), R);
    R -= Z;
    for (int k = 0; k < 4; ++k) f[k] += total[k] / float(N) * float(Z);
    I -= J;
    if (I < 0.001f) I = 0.001f;
    if (R > G / 8) {
      J += K;
    } else {
      I = std::min(I, 0.015f);
      J -= K;
    }
    last = elapsed();
  }
  erase();
  gp_sync(0);
  return this;
}

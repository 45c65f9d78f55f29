// The rubber-band box: a rectangle outline drawn over the screen with exclusive-or lines, so that
// drawing it again restores what was there, following the pointer while the user moves or sizes
// something, optionally with a small read-out of its origin or size beside it. The box is not a
// layer: it draws straight onto the main window, above every layer, in window coordinates.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/geometry/quad.h"

class DispText;
struct mp_pixmap;
struct windowId;

class EchoBox : public Quad {
  TS_OBJECT(EchoBox)
 public:
  // A rectangle as four signed 16-bit values.
  struct Rect {
    int16_t x, y, width, height;
  };

  EchoBox();
  void terminate() override;
  // "fromUser" of the class: a new box placed and then sized by the user.
  static EchoBox* newFromUser();

  using Quad::extent;
  using Quad::origin;
  // A change redraws a shown box (erasing the old outline exactly) and its read-out.
  Quad* origin(PT p) override;
  Quad* extent(PT e) override;

  EchoBox* show() { return showBox(); }
  EchoBox* showBox();
  EchoBox* eraseBox();
  EchoBox* erase();
  EchoBox* updateBox(int show) { return updateBoxUsingGXxor(show); }
  EchoBox* updateBoxUsingGXxor(int show);
  EchoBox* showOriginReadout() { return updateReadout(1, 1); }
  EchoBox* showExtentReadout() { return updateReadout(1, 2); }
  EchoBox* eraseReadout() { return updateReadout(0, 0); }
  EchoBox* updateReadout(int show, int kind);
  DispText* defaultReadout();
  EchoBox* enableOriginReadout(int flag);
  EchoBox* enableExtentReadout(int flag);
  EchoBox* originReadoutOffset(PT p);
  // A short text the read-out shows after the numbers (alone when they are off), such as what
  // the user's next press does; "" for none.
  EchoBox* caption(const char* text);
  const std::string& caption() const { return caption_; }

  // The drags: each ends when a mouse button changes (or a read times out), box erased.
  virtual EchoBox* moveFromUser();
  virtual EchoBox* sizeFromUser();
  EchoBox* fromUser();
  // Glides from the box to the target rectangle, presenting each step; ends erased.
  EchoBox* smoothMoveToSize(PT origin, PT extent);
  // An outline that glides from one rectangle to another and is gone.
  static void glide(PT fromOrigin, PT fromExtent, PT toOrigin, PT toExtent);

  int boxShown() const { return boxShown_; }
  int originReadoutEnabled() const { return originReadoutOn_; }
  int extentReadoutEnabled() const { return extentReadoutOn_; }
  PT originReadoutOffset() const { return originReadoutOffset_; }
  int readoutShown() const { return readoutShown_; }
  Rect readoutRect() const { return readoutRect_; }
  Rect displayArea() const { return displayArea_; }
  // The eight lines last drawn: x0, y0, x1, y1 each.
  const int16_t (*boxLines() const)[4] { return boxLines_; }

 protected:
  windowId* window() const { return windowId_; }
  int originReadoutOn() const { return originReadoutOn_; }
  int extentReadoutOn() const { return extentReadoutOn_; }
  // The drag's end: the pointer released and the box erased.
  void endDrag(bool grabbed);
  // Origin at the top left and a positive extent, spanning the origin's and the corner's pixels
  // (written directly: nothing is redrawn).
  void spanOriginAndCorner();

 private:
  void drawLines(const int16_t lines[8][4], const Rect& clip);

  windowId* windowId_ = nullptr;
  int32_t boxShown_ = 0;
  int16_t boxLines_[8][4] = {};
  Rect displayArea_{0, 0, 0, 0};
  Rect boxClip_{0, 0, 0, 0};
  int32_t originReadoutOn_ = 0;
  int32_t extentReadoutOn_ = 0;
  int32_t readoutShown_ = 0;
  DispText* readout_ = nullptr;
  Rect readoutRect_{0, 0, 0, 0};
  mp_pixmap* readoutSave_ = nullptr;
  PT originReadoutOffset_ = 0;
  PT saveSize_ = 0;  // the size readoutSave_ was made with
  std::string caption_;
};

// The smaller and the larger of two points, coordinate by coordinate.
inline PT echo_min(PT a, PT b) {
  return pt_make(pt_x(a) < pt_x(b) ? pt_x(a) : pt_x(b), pt_y(a) < pt_y(b) ? pt_y(a) : pt_y(b));
}
inline PT echo_max(PT a, PT b) {
  return pt_make(pt_x(a) > pt_x(b) ? pt_x(a) : pt_x(b), pt_y(a) > pt_y(b) ? pt_y(a) : pt_y(b));
}

// Two rectangles' intersection (touching counts as meeting: then its size is 0).
EchoBox::Rect echo_intersect(const EchoBox::Rect& a, const EchoBox::Rect& b);

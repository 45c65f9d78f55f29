// A standard window whose application layer is a native child window: the window keeps its
// frame, title and boxes, and the child window's messages come to the view. A press on the frame
// drags the window unless it is locked against moving, and then the press is not taken at all.
// Kinds of window that must stay kinds of another window share the frame's behaviour through the
// class functions.
#pragma once
#include <cstdint>

#include "views/std_vw.h"

class StdMsWinVw : public StdVw {
  TS_OBJECT(StdMsWinVw)
 public:
  StdMsWinVw() = default;
  explicit StdMsWinVw(rt::ArchiveInit a) : StdVw(a) {}

  Layer* defaultApplicationLayer() override;
  int leftButtonDown() override { return frameLeftButtonDown(this); }
  int middleButtonDown() override { return 0; }
  Layer* paintBackground() override { return paintFrame(this); }
  virtual int isMsWinMessage() { return 0; }
  // -1: the message is not handled here and the default handling runs.
  virtual int64_t processWndMsg(void*) { return -1; }
  virtual int printMSWindowAtxAty(void*, int32_t, int32_t) { return 0; }

  // A native child window with no border for the window, or none when none can be made.
  static Layer* nativeApplicationLayer(StdVw* w);
  // Locked against moving: 0 (not handled); otherwise the window comes to the front and follows
  // the pointer, 1.
  static int frameLeftButtonDown(StdVw* w);
  // The child window's background, then the window's own frame: shaded with the two lines under
  // a shown title bar, or a plain or double border.
  static Layer* paintFrame(StdVw* w);
};

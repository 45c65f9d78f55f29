// What the window layer shows its windows on and takes its input and time from. Back ends: the
// headless one (tests, and whenever no display is available) and one for an X display.
// Nothing of a particular display system appears in this interface.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "platform/gdi/surface.h"

namespace present {

// Close and Placed come from the display's window manager for one top-level window: the user
// asked to close it, or moved or sized it (x, y, width, height its new screen rectangle).
enum class InputKind : uint8_t { MouseMove, Button, Wheel, Key, Close, Placed };
enum : int { kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 3 };

// One piece of user input in screen coordinates.
struct InputEvent {
  InputKind kind = InputKind::MouseMove;
  int32_t x = 0, y = 0;
  int32_t button = 0;  // kButton*
  bool down = false;   // button or key pressed
  int32_t wheel = 0;   // signed wheel distance, 120 a notch
  int32_t vk = 0;      // virtual-key code
  const void* window = nullptr;  // Close, Placed: the top-level window's key
  int32_t width = 0, height = 0;  // Placed
};

// The key by which the window layer names a top-level window to the presenter (its handle).
using TopLevel = const void*;

// A pointer shape: one of the standard cursors (standard nonzero, its cursor number), or a made
// one from two 1-bit planes of height rows of stride bytes, most significant bit leftmost. Where
// the AND bit is 0 the pixel is black (XOR 0) or white (XOR 1); where it is 1 the screen shows
// through (XOR 0) or is inverted (XOR 1).
struct CursorShape {
  int32_t standard = 0;
  int32_t width = 0, height = 0, hot_x = 0, hot_y = 0, stride = 0;
  const uint8_t* and_plane = nullptr;
  const uint8_t* xor_plane = nullptr;
};

// The window layer receives input and clock changes through this.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void input(const InputEvent& e) = 0;
  // The clock moved on: timers may have become due.
  virtual void timeAdvanced() = 0;
  // Milliseconds until the next timer falls due (0 when one is due), -1 when none is set.
  virtual int32_t msUntilDue() { return 16; }
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual int32_t screenWidth() = 0;
  virtual int32_t screenHeight() = 0;
  // Milliseconds of a tick counter, and calendar time in seconds.
  virtual uint32_t tickCount() = 0;
  virtual double calendarSeconds() = 0;
  // A top-level window's buffer (placed at x, y on the screen) changed within dirty (buffer
  // pixels); hidden is true when the window is not shown.
  virtual void present(const gdi::Surface& buffer, int32_t x, int32_t y, const gdi::RECT& dirty) = 0;
  // A modal system message box: answers the button chosen (1 OK, 2 Cancel, 6 Yes, 7 No).
  virtual int messageBox(const char* text, const char* title, unsigned flags) = 0;
  virtual void setInputSink(InputSink* sink) = 0;

  // Top-level windows, each named by its key: made (hidden) with its screen rectangle and title,
  // shown or hidden (iconic counts as hidden), placed, retitled and ended. A back end without
  // windows of its own ignores them.
  virtual void topLevelCreate(TopLevel, const gdi::RECT&, const char*) {}
  virtual void topLevelShow(TopLevel, bool) {}
  virtual void topLevelPlace(TopLevel, const gdi::RECT&) {}
  virtual void topLevelTitle(TopLevel, const char*) {}
  // The picture and name the window system shows for the window while it is minimised: width x
  // height pixels of 0xAARRGGBB, rows from the top.
  virtual void topLevelIcon(TopLevel, const char*, int32_t, int32_t, const uint32_t*) {}
  virtual void topLevelDestroy(TopLevel) {}
  // As present, for a known top-level window.
  virtual void presentTopLevel(TopLevel, const gdi::Surface& buffer, int32_t x, int32_t y, const gdi::RECT& dirty) {
    present(buffer, x, y, dirty);
  }
  // Whether a user can give input through this back end (a display); the in-memory screen takes
  // input only from the code that drives it.
  virtual bool interactive() const { return true; }
  // Pushes what was presented to the display now: called before a thread blocks in a wait.
  virtual void flush() {}
  // The next timer's deadline changed: a presenter that sleeps until then looks again.
  virtual void wake() {}

  // The pointer: its shape (null: the standard arrow), capture by one top-level window (null
  // releases it), confinement to a screen rectangle (null frees it), and moving it.
  virtual void setCursorShape(const CursorShape*) {}
  virtual void capturePointer(TopLevel) {}
  virtual void confinePointer(const gdi::RECT*) {}
  virtual void warpPointer(int32_t, int32_t) {}

  // The clipboard now holds this bitmap (32-bit surface, copied).
  virtual void setClipboardBitmap(const gdi::Surface&) {}
};

// The presenter in use: a headless one of 1280 x 1024 until another is installed. Installing
// null puts that default back.
Presenter* presenter();
void set_presenter(Presenter* p);
// Flushes the presenter in use, from any thread (a timed wait's). set_presenter waits for a flush
// under way: whoever takes a presenter away may destroy it once set_presenter returns.
void flush_presenter();
// Counts the installations: a presenter installed anew may sit at the address of one that is
// gone, so whoever connects to the presenter in use compares this number, not the address.
uint64_t presenter_installation();

}  // namespace present

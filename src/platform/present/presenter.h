// What the window layer shows its windows on and takes its input and time from. Back ends: the
// headless one (tests, and whenever no display is available) and, later, one for a real display.
// Nothing of a particular display system appears in this interface.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "platform/gdi/surface.h"

namespace present {

enum class InputKind : uint8_t { MouseMove, Button, Wheel, Key };
enum : int { kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 3 };

// One piece of user input in screen coordinates.
struct InputEvent {
  InputKind kind = InputKind::MouseMove;
  int32_t x = 0, y = 0;
  int32_t button = 0;  // kButton*
  bool down = false;   // button or key pressed
  int32_t wheel = 0;   // signed wheel distance, 120 a notch
  int32_t vk = 0;      // virtual-key code
};

// The window layer receives input and clock changes through this.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void input(const InputEvent& e) = 0;
  // The clock moved on: timers may have become due.
  virtual void timeAdvanced() = 0;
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
};

// The presenter in use: a headless one of 1280 x 1024 until another is installed. Installing
// null puts that default back.
Presenter* presenter();
void set_presenter(Presenter* p);

}  // namespace present

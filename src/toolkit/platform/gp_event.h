// The toolkit's event record and the platform event read: window messages, device reports and
// remote-control messages become events; the blocking read and the ready test; the interval
// timer; the pointer grab of drags; and two small message pumps.
#pragma once
#include <cstdint>

#include "core/key_codes.h"
#include "core/window_messages.h"
#include "platform/win/win_types.h"
#include "toolkit/platform/gp_types.h"

struct windowId;

struct gpEvent {
  PT position;  // pointer position in the window's logical coordinates
  PT extent;
  uint32_t type;  // kEv*; 12 = no event
  int32_t elapsed;  // milliseconds since the previous event
  uint8_t left_down;
  uint8_t middle_down;
  uint8_t right_down;
  int32_t wheel_delta;
  int16_t character;
  int32_t key_code;
  uint32_t modifiers;  // kModShift, kModLeftControl, kModRightControl
  uint32_t operation;  // the operation named for the type (an interned selector number), 0 none
  win::MSG* message;   // the message the event was made from, or null
  intptr_t source;     // a device event's source: the handle of the device that reported it
};

enum : uint32_t {
  kEvRightButtonUp = 1,
  kEvRightButtonDown = 2,
  kEvLeftButtonUp = 3,
  kEvLeftButtonDown = 4,
  kEvMiddleButtonUp = 5,
  kEvMiddleButtonDown = 6,
  kEvCursorMove = 7,
  kEvEnterWindow = 9,
  kEvLeaveWindow = 10,
  kEvNone = 12,
  kEvKeyboard = 13,
  kEvTimeout = 15,
  kEvKeyboardUp = 16,
  kEvExpose = 17,
  kEvInterval = 18,
  kEvMotionValue = 20,
  kEvMotion21 = 21,
  kEvPendantKey = 22,
  kEvAlignView = 23,
  kEvRemoteRequest = 24,
  kEvSerial25 = 25,
  kEvSerial26 = 26,
  kEvSerial27 = 27,
  kEvMotion28 = 28,
  kEvMotion29 = 29,
  kEvMotion30 = 30,
  kEvMessage9111 = 31,
  kEvCan34 = 34,
  kEvCan35 = 35,
  kEvCan36 = 36,
  kEvCan37 = 37,
  kEvCan38 = 38,
  kEvResize = 39,
  kEvMouseWheel = 40,
  kEvCan41 = 41,
};
enum : uint32_t { kModShift = 1, kModLeftControl = 2, kModRightControl = 8 };

// Result codes of a read.
enum : int { kReadMessage = 1, kReadNoMessage = 2, kReadTimeout = 3, kReadInterval = 4 };

// Window messages other code posts to the main window (the remote ones in core/window_messages.h).
enum : win::UINT { kMsg9111 = 0x9111 };
// Our own: wakes a waiting read, which answers an event of no type (12).
enum : win::UINT { kMsgWakeRead = 0x8125 };

// The current event, filled by every read.
extern gpEvent gp_currentEvent;

int gp_eventReady(windowId* w);
int gp_readEvent(windowId* w, gpEvent* e);
int32_t gp_setTimer(int32_t seconds);
void gp_sync(int discard);
// The pointer threshold and acceleration (kept, not applied: the desktop's own settings rule);
// -1 each until set.
void gp_setMouseParams(int threshold, int acceleration);
void gp_getMouseParams(int* threshold, int* acceleration);
// Paints the windows' waiting paints and shows them; input stays queued (for waits that keep the
// screen painted without taking input).
void gp_dispatchPaints();
int gp_grabPointer(windowId* w);
void gp_ungrabPointer(void* layer);
void gp_releasePointer();
// The pointer's events go to the window until let go, also when it leaves the window (a pop-up
// menu held open by a button sees the release wherever it happens); false, and nothing changes,
// when a window holds them already.
bool gp_holdPointer(windowId* w);
void gp_letGoPointer();
// Hands the current event's message to the window's procedure; a mouse message of another
// window (the top-level one) in the window's client coordinates.
void gp_dispatchEventMessage(windowId* w);
int gp_pumpMessages();
// Makes the main window's waiting event read return (any thread): the reader then looks at what
// was requested meanwhile (a close, posted requests, an exit request).
void gp_wakeEventRead();
// The event of a message, from the translation state (the last message's time, the buttons held)
// of the thread that reads the events, which it updates; 0 when the message makes none.
int gp_translateMessage(const win::MSG* m, gpEvent* e);
// Whether the message makes an event, as gp_translateMessage decides, without the translation
// state: the main thread asks while it forwards input to the background thread that reads it.
bool gp_messageMakesEvent(const win::MSG* m);

// The pointer in a window's logical coordinates, and moving it there.
PT gp_getPointerPosition(windowId* w);
void gp_setPointerPosition(windowId* w, PT p);

// Clears the translation state, the pending Escape release, the look-ahead and the timer.
void gp_resetEventState();

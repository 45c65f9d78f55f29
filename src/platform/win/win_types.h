// Value types, message numbers, virtual-key codes and flags of our window layer. The numbers are
// those of the platform interface the toolkit was written against, since messages posted by
// other code and files carry them; everything here is our own definition.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"

namespace win {

using gdi::BOOL;
using gdi::DWORD;
using gdi::HDC;
using gdi::HWND;
using gdi::LONG;
using gdi::POINT;
using gdi::RECT;
using gdi::SIZE;
using gdi::UINT;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Left incomplete here, so code that includes only this header can pass a HANDLE around but not
// look inside it.
struct KernelObject;
using HANDLE = KernelObject*;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Each half is cut to 16 bits before packing, so a negative low half cannot spill into the high
// one: (-1, 2) gives 0x0002FFFF. The step through int32_t extends the sign on 64-bit builds, so a
// negative high half makes the whole LPARAM negative.
inline constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return LPARAM(int32_t(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16)));
}
// The int16_t result brings back the sign: 0x0002FFFF gives x = -1 and y = 2. Coordinates outside
// -32768 to 32767 do not survive the packing.
inline constexpr int16_t GET_X_LPARAM(LPARAM l) { return int16_t(uint32_t(l) & 0xFFFF); }
inline constexpr int16_t GET_Y_LPARAM(LPARAM l) { return int16_t((uint32_t(l) >> 16) & 0xFFFF); }
// Unsigned, unlike the two above: a packed -1 reads as 65535 here. Use these for codes and sizes,
// not for coordinates.
inline constexpr uint16_t LOWORD(uintptr_t v) { return uint16_t(v & 0xFFFF); }
inline constexpr uint16_t HIWORD(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }

// Window messages.
enum : UINT {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_MOVE = 0x0003,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014,
  WM_SHOWWINDOW = 0x0018,
  WM_SETCURSOR = 0x0020,
  WM_CHILDACTIVATE = 0x0022,
  WM_ICONERASEBKGND = 0x0027,
  WM_WINDOWPOSCHANGING = 0x0046,
  WM_WINDOWPOSCHANGED = 0x0047,
  WM_NCMOUSEMOVE = 0x00A0,
  WM_NCLBUTTONDOWN = 0x00A1,
  WM_NCLBUTTONUP = 0x00A2,
  WM_NCRBUTTONDOWN = 0x00A4,
  WM_NCRBUTTONUP = 0x00A5,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209,
  WM_MOUSEWHEEL = 0x020A,
  WM_CAPTURECHANGED = 0x0215,
  WM_QUERYNEWPALETTE = 0x030F,
  WM_PALETTEISCHANGING = 0x0310,
  WM_PALETTECHANGED = 0x0311,
  WM_PAINTICON = 0x0026,
  WM_USER = 0x0400,
  WM_APP = 0x8000,
};

// The low four bits of a WM_SYSCOMMAND parameter are not part of the command, so mask with 0xFFF0
// before comparing, as DefWindowProcA does.
enum : WPARAM { SC_CLOSE = 0xF060 };
// Hit-test codes of WM_SETCURSOR.
enum : int { HTCLIENT = 1, HTCAPTION = 2 };
// Button and modifier bits of mouse-message first parameters.
enum : WPARAM { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10 };
// WM_ACTIVATE.
enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1 };
// WM_SIZE.
enum : WPARAM { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// Virtual-key codes.
enum : int {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_MBUTTON = 0x04,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_SNAPSHOT = 0x2C,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B,
  VK_SEPARATOR = 0x6C,
  VK_SUBTRACT = 0x6D,
  VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,
  VK_F5 = 0x74,
  VK_F11 = 0x7A,
  VK_F12 = 0x7B,
  // Separate codes from VK_SHIFT and VK_CONTROL; a key-state lookup of one does not read the entry
  // of the other.
  VK_LSHIFT = 0xA0,
  VK_RSHIFT = 0xA1,
  VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3,
};

// PeekMessage.
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };
// Queue-status bits (what a message wait wakes for).
enum : UINT {
  QS_KEY = 0x0001,
  QS_MOUSEMOVE = 0x0002,
  QS_MOUSEBUTTON = 0x0004,
  QS_POSTMESSAGE = 0x0008,
  QS_TIMER = 0x0010,
  QS_PAINT = 0x0020,
  QS_SENDMESSAGE = 0x0040,
  QS_RAWINPUT = 0x0400,
  // The bits named above add up to 0x047F; this mask also includes 0x0080.
  QS_ALLINPUT = 0x04FF,
};

// Waits.
constexpr DWORD INFINITE = 0xFFFFFFFF;
// Results of multiple waits add an index to the first two values, so compare against ranges:
// object 2 answers 2, and an abandoned mutex at index 2 answers 0x82. The ranges stay apart only
// while indexes are below 0x80. WAIT_FAILED has the same number as INFINITE, but one is an answer
// and the other a timeout.
enum : DWORD {
  WAIT_OBJECT_0 = 0,
  WAIT_ABANDONED = 0x80,
  WAIT_TIMEOUT = 258,
  WAIT_FAILED = 0xFFFFFFFF,
};
// An ordinary DWORD that a thread function may also return, so this exit code alone does not prove
// that the thread is still running.
constexpr DWORD STILL_ACTIVE = 259;

// Window styles.
enum : DWORD {
  WS_OVERLAPPEDWINDOW = 0x00CF0000,
  // CreateWindowExA keeps the parent only when this bit is set; without it the window is top-level
  // even if a parent was given.
  WS_CHILD = 0x40000000,
  WS_VISIBLE = 0x10000000,
  WS_EX_TOOLWINDOW = 0x00000080,
};
// ShowWindow.
enum : int {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_RESTORE = 9,
};
// SetWindowPos.
enum : UINT {
  // The SWP_NO bits name what to leave alone, so flags of 0 ask for a move, a resize, a new
  // z-order place and a repaint together.
  SWP_NOSIZE = 0x0001,
  SWP_NOMOVE = 0x0002,
  SWP_NOZORDER = 0x0004,
  SWP_NOREDRAW = 0x0008,
  SWP_NOACTIVATE = 0x0010,
  SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080,
  SWP_NOOWNERZORDER = 0x0200,
  SWP_NOSENDCHANGING = 0x0400,
};
// Special z-order places.
inline HWND const HWND_TOP = nullptr;
// Marker values, not windows: compare them, but never dereference them.
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

// Class styles.
enum : UINT { CS_OWNDC = 0x0020, CS_DBLCLKS = 0x0008 };

// Error codes kept per thread.
enum : DWORD {
  ERROR_SUCCESS = 0,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_CLASS_ALREADY_EXISTS = 1410,
  ERROR_CANNOT_FIND_WND_CLASS = 1407,
  ERROR_NOT_OWNER = 288,
};

}  // namespace win

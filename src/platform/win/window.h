// Windows of our window layer. A top-level window owns one screen buffer the size of the window
// (it has no frame: its client area is the whole window); a child window is a rectangle inside
// its parent's client area, drawn into the top-level window's buffer and clipped by its parent.
// Windows belong to the thread that created them; their messages go to that thread's queue.
#pragma once
#include <cstdint>

#include "platform/win/win_types.h"

namespace win {

struct Cursor {
  int32_t id;  // a standard cursor number, or 0 for a made one
};
using HCURSOR = Cursor*;
enum : int { IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515 };
HCURSOR LoadCursorA(const void* instance, int id);
HCURSOR SetCursor(HCURSOR c);
HCURSOR GetCursor();

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  int hIcon;  // a resource number; kept, not shown
  HCURSOR hCursor;
  gdi::HBRUSH hbrBackground;
  const char* lpszClassName;
};
BOOL RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(const char* name);

HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* text, DWORD style, int x, int y,
                     int width, int height, HWND parent);
BOOL DestroyWindow(HWND w);
BOOL IsWindow(HWND w);
HWND GetParent(HWND w);
BOOL IsChild(HWND parent, HWND w);

LRESULT DefWindowProcA(HWND w, UINT msg, WPARAM wp, LPARAM lp);
// Calls the window's procedure at once (on the calling thread).
LRESULT SendMessageA(HWND w, UINT msg, WPARAM wp, LPARAM lp);

// Properties and extra bytes.
BOOL SetPropA(HWND w, const char* name, intptr_t value);
intptr_t GetPropA(HWND w, const char* name);
intptr_t RemovePropA(HWND w, const char* name);
intptr_t SetWindowLongPtrA(HWND w, int index, intptr_t value);
intptr_t GetWindowLongPtrA(HWND w, int index);

// Geometry. Top-level rectangles are in screen coordinates, children's in their parent's client
// coordinates; client rectangles start at 0, 0.
BOOL GetClientRect(HWND w, RECT* out);
BOOL GetWindowRect(HWND w, RECT* out);  // screen coordinates
BOOL ScreenToClient(HWND w, POINT* p);
BOOL ClientToScreen(HWND w, POINT* p);
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT n);
BOOL MoveWindow(HWND w, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND w, HWND after, int x, int y, int width, int height, UINT flags);
BOOL ShowWindow(HWND w, int how);
BOOL IsWindowVisible(HWND w);
BOOL IsIconic(HWND w);
BOOL IsZoomed(HWND w);
BOOL SetWindowTextA(HWND w, const char* text);
// The name and picture (width x height pixels of 0xAARRGGBB) the window system shows for a
// minimised top-level window; a child window has none.
BOOL SetWindowIconImage(HWND w, const char* name, int width, int height, const uint32_t* argb);
int GetWindowTextA(HWND w, char* out, int max);
BOOL EnableWindow(HWND w, BOOL enable);

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
BOOL GetWindowPlacement(HWND w, WINDOWPLACEMENT* out);
BOOL SetWindowPlacement(HWND w, const WINDOWPLACEMENT* p);

enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79 };
int GetSystemMetrics(int index);
enum : int { SM_CXCURSOR = 13, SM_CYCURSOR = 14 };
constexpr int kCursorSide = 32;  // the side of a system cursor

// Window regions (client coordinates). A region set is the window's afterwards (the handle is
// deleted); one not accepted stays with the caller. Null removes the region. GetWindowRgn copies
// the window's region into out and answers its kind, or ERROR when the window has none.
int SetWindowRgn(HWND w, gdi::HRGN rgn, BOOL redraw);
int GetWindowRgn(HWND w, gdi::HRGN out);
// The deepest visible window that takes the pointer at a screen point, or null.
HWND WindowFromPoint(POINT p);

// Focus, activation and capture.
HWND SetFocus(HWND w);
HWND GetForegroundWindow();
HWND SetCapture(HWND w);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL ClipCursor(const RECT* r);  // null frees the pointer
BOOL GetCursorPos(POINT* out);
BOOL SetCursorPos(int x, int y);
// Bit 0x8000 while the key is down: as of the input messages taken from the queues so far
// (GetKeyState), or as of all input delivered (GetAsyncKeyState).
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);
DWORD GetTickCount();

// Painting.
BOOL InvalidateRect(HWND w, const RECT* r, BOOL erase);  // null: the whole client area
BOOL ValidateRect(HWND w, const RECT* r);
BOOL GetUpdateRect(HWND w, RECT* out, BOOL erase);
BOOL UpdateWindow(HWND w);
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};
HDC BeginPaint(HWND w, PAINTSTRUCT* ps);
BOOL EndPaint(HWND w, const PAINTSTRUCT* ps);
// Pushes the client rectangle of a window's top-level buffer to the presenter; null: whatever was
// drawn there since the last such call.
void PresentWindow(HWND w, const RECT* client_rect);

// Timers.
uintptr_t SetTimer(HWND w, uintptr_t id, UINT ms);
BOOL KillTimer(HWND w, uintptr_t id);

// Queues.
BOOL PostMessageA(HWND w, UINT msg, WPARAM wp, LPARAM lp);  // null window: the calling thread
BOOL PostThreadMessageA(DWORD thread, UINT msg, WPARAM wp, LPARAM lp);
void PostQuitMessage(int code);
// Filter window: null any window or thread message; kThreadMessagesOnly only thread messages.
inline HWND const kThreadMessagesOnly = reinterpret_cast<HWND>(-1);
BOOL PeekMessageA(MSG* out, HWND filter, UINT min, UINT max, UINT remove);
// Waits for a message; answers 0 for WM_QUIT, -1 on a bad argument.
int GetMessageA(MSG* out, HWND filter, UINT min, UINT max);
BOOL TranslateMessage(const MSG* m);
LRESULT DispatchMessageA(const MSG* m);
// The queue-status bits of what is pending for the calling thread.
DWORD GetQueueStatus(UINT flags);

int MessageBoxA(HWND owner, const char* text, const char* title, UINT flags);

// Connects the presenter's input to the windows (done on first window creation).
void ConnectInput();
// Ends every window, timer, capture and queue: for a new session (and tests) that start from
// nothing.
void ResetWindowLayer();
// Takes the windows' input back from the presenter, so that the next ConnectInput connects the
// presenter current then, even a new one at the address of the old.
void DisconnectInput();

}  // namespace win

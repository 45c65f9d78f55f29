// The platform layer's windows: start-up and shut-down, the window record, the one main window
// and its child windows, the window table, the main window's placement, and the main and child
// window procedures.
#pragma once
#include <cstdint>

#include "platform/win/win_types.h"
#include "platform/win/window.h"
#include "toolkit/platform/gp_types.h"

// The window record the toolkit hands to every window operation.
struct windowId {
  win::HWND handle;
  int32_t cursor_off;  // pointer switched off this many times more than on
  win::HCURSOR cursor;
  win::MSG msg;  // the device-event multiplexer reads this window's messages into it
  windowId* companion;  // the main window's second record
};

constexpr int kMaxWindows = 30;

extern int32_t gp_backgroundModeFlag;

void gp_disableComposition();
int gp_initialize();
int gp_shutdown();
windowId* gp_createMain(const GpRect* r);
windowId* gp_create(windowId* parent, const GpRect* r);
int gp_destroy(windowId* w);
int gp_saveWindowPlacement();
int gp_restoreWindowPlacement();
// The screen keyboard: the program at the configured absolute path (none until configured),
// started with the argument 1 at the start and 0 at the end of every text edit.
void gp_setScreenKeyboardProgram(const char* absolutePath);
int gp_showScreenKeyboard();
int gp_hideScreenKeyboard();

void gp_setMainWindowTitle(const char* text);
int gp_postMainMessage(win::UINT msg, win::WPARAM wp, win::LPARAM lp);
int gp_getMainWindowRect(GpRect* out);
int gp_isMainWindowVisible();
void gp_noteIconic();
void gp_postRepaint();
// How many times gp_postRepaint has handed the main window's picture to the display.
int64_t gp_repaintsHanded();

win::LRESULT OcWndProc(win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
win::LRESULT gp_childWndProc(win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

// State the other platform files read.
int gp_isInitialized();
windowId* gp_mainWindow();
win::HWND gp_mainHwnd();
// The window of the message last handled: set by the main thread's window procedure and by the
// background thread's event reads (an atomic; the last writer wins).
void gp_setCurrentWindow(win::HWND w);
win::DWORD gp_mainThreadId();
int gp_windowCount();
// The window's logical origin (property "org"; 0 when absent).
PT gp_windowLogicalOrigin(win::HWND w);

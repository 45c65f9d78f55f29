#include "main/display_desktop.h"

#include "core/hooks.h"
#include "model/startup/startup_services.h"
#include "plots/gkernel/gplatform_hooks.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_window.h"

namespace {

ts_desktop_services g_standIn;
int (*g_standInWait)(int) = nullptr;
bool g_closeRequested = false;

void dispatchWindowMessages() {
  win::MSG m;
  while (win::PeekMessageA(&m, nullptr, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessageA(&m);
  }
}

// The window's close command (window manager or system menu) ends the event loop.
void noDispatch() {}
void requestClose() { g_closeRequested = true; }
const GpBaseLayerHooks kBase{&noDispatch, &requestClose};

void displayCreate(const char* title, int hidden) {
  g_standIn.create(title, hidden);
  if (hidden) return;
  if (gp_initialize() != 0 || !gp_createMain(nullptr)) {
    tb_printf("displayCreate: the main window could not be opened\n");
    return;
  }
  gp_setBaseLayerHooks(&kBase);
  gdev_install_platform_hooks();
  gp_setMainWindowTitle(title);
  win::UpdateWindow(gp_mainHwnd());
}

// Window input is read from the thread's queue; the stand-in's wait only sees posted events and
// exit requests, so it is kept short while a window is open.
int displayWait(int timeout_ms) {
  dispatchWindowMessages();
  if (!gp_mainHwnd()) return g_standInWait(timeout_ms);
  return g_standInWait(timeout_ms < 20 ? timeout_ms : 20);
}

// The stand-in's loop returns once nothing is open; the main window keeps the program running
// until it is closed.
void displayControlStart() {
  for (;;) {
    g_standIn.controlStart();
    dispatchWindowMessages();
    if (g_closeRequested || !gp_mainHwnd()) return;
    dev_wait_hook(100);
  }
}

void displayTerminate() {
  g_standIn.terminate();
  if (gp_isInitialized()) {
    gp_setBaseLayerHooks(nullptr);
    gp_shutdown();
  }
}

// The main window's real placement, kept for the next start (which restores it when the window
// is created); in background mode there is no window and nothing is written.
void displaySavePlacement() {
  if (gp_mainHwnd()) (void)gp_saveWindowPlacement();
}

void displaySetTitle(const char* title) {
  g_standIn.setTitle(title);
  if (gp_mainHwnd()) gp_setMainWindowTitle(title);
}

}  // namespace

void install_display_desktop() {
  if (g_standInWait) return;
  g_standIn = desktop_services;
  g_standInWait = dev_wait_hook;
  desktop_services.create = &displayCreate;
  desktop_services.controlStart = &displayControlStart;
  desktop_services.terminate = &displayTerminate;
  desktop_services.setTitle = &displaySetTitle;
  desktop_services.savePlacement = &displaySavePlacement;
  dev_wait_hook = &displayWait;
}

#include "main/display_desktop.h"
#include "main/window_input.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/app_desktop.h"
#include "app/busy_box.h"
#include "core/hooks.h"
#include "core/system/runtime_config.h"
#include "core/system/signal_trap.h"
#include "desktop/desktop.h"
#include "runtime/class_def.h"
#include "model/startup/event_queue.h"
#include "model/startup/remote_control.h"
#include "model/startup/startup_services.h"
#include "plots/gplatform_hooks.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/dialogs/system_box.h"
#include "toolkit/display/cursor.h"
#include "toolkit/display/display.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_window.h"

namespace {

ts_desktop_services g_standIn;
bool g_installed = false;
bool g_onScreen = false;
BaseLyr* g_root = nullptr;
ColorMap* g_colorMap = nullptr;

// An exit request arrives through the signal traps' pipe; the main thread sleeps in a window
// event read, the main loop's or a modal loop's (a question, a menu, an editor), so a watcher
// wakes it once the pipe becomes readable, and again every little while as long as the request
// is pending: each wake is read as an Escape (the platform layer's), which ends the modal loop it
// meets, until the main loop, or the start-up between its steps, serves the request.
constexpr int kExitWakeMs = 200;
std::atomic<bool> g_exitWatched{false};
// The watcher wakes the main loop under this lock, and the display's teardown stops it under the
// same lock before the windows go, so no wake reaches a window being torn down.
std::mutex g_exitWakeLock;
bool g_exitWakeStopped = false;  // under g_exitWakeLock
void startExitWatcher() {
  int fd = u_exit_request_fd();
  if (fd < 0 || !g_root || !g_root->hasWindow() || g_exitWatched.exchange(true)) return;
  std::thread([fd] {
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      while (poll(&p, 1, -1) < 0) {
      }
      while (u_exit_requested()) {
        {
          std::lock_guard<std::mutex> hold(g_exitWakeLock);
          if (g_exitWakeStopped) return;
          BaseLayer::wakeEventRead();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kExitWakeMs));
      }
      // A request forgotten before it was served leaves the pipe emptied, or about to be.
      std::this_thread::sleep_for(std::chrono::milliseconds(kExitWakeMs));
    }
  }).detach();
}

// The abort checks read the main window's input too, on the main thread only (a check made on a
// script's thread leaves the window to the main loop).
std::thread::id g_mainThread;
int windowInputReady() { return std::this_thread::get_id() == g_mainThread && window_input_ready() ? 1 : 0; }
int windowInputRead(ts_event* out) {
  if (std::this_thread::get_id() != g_mainThread) return 0;
  int32_t type = 0, key = 0, character = 0;
  window_input_read(&type, &key, &character);
  *out = ts_event{type, uint16_t(key), key};
  // Control+C read here still asks the quit question, once the loop runs; the first press takes
  // the start-up logo away, as it does in the loop.
  if (character == 3 && g_root) g_root->controlTerminate();
  if (g_root && (type == EV_LEFT_DOWN || type == EV_RIGHT_DOWN || type == EV_MIDDLE_DOWN || type == EV_KEYBOARD))
    g_root->removeStartupLogo();
  return 1;
}

// The busy cursor of the start-up, shown while the window is up and the event loop not yet
// running; the loop's own cursor follows it.
bool g_startingBusy = false;
void endStartingBusy() {
  if (!g_startingBusy) return;
  g_startingBusy = false;
  Cursor::pop();
  if (Cursor* c = Cursor::selectCursor()) c->beCursor();
}

// The start-up's status boxes (the instrument's steps, the axes being homed) stand on the
// desktop while their step runs, as well as in the log.
void* (*g_logMessage)(const char*, double) = nullptr;
void (*g_logRemove)(void*) = nullptr;
void* showStatusBox(const char* text, double seconds) {
  if (g_logMessage) g_logMessage(text, seconds);
  return show_busy_box(text ? text : "");
}
void* (*g_logErrorMessage)(const char*, double) = nullptr;
void* showErrorStatusBox(const char* text, double seconds) {
  if (g_logErrorMessage) g_logErrorMessage(text, seconds);
  return show_error_box(text ? text : "");
}
void removeStatusBox(void* box) {
  auto* b = static_cast<MsgBox*>(box);
  remove_busy_box(b);
}

// Without a window (background mode, or no display) the desktop still holds the applications
// of the list as models, with their icons and windows as layers nobody sees.
void createWithoutWindow() {
  if (!gp_isInitialized()) Init201();
  g_root = BaseLyr::withoutWindow(AppDesktop::staticClass(), BaseLayer::defaultWindowExtent());
}

void displayCreate(const char* title, int hidden) {
  g_standIn.create(title, hidden);
  // The initialisation file has been read: the screen keyboard it names (if any) is the only one
  // the editors may start.
  gp_setScreenKeyboardProgram(runtimeConfig.screen_keyboard_program);
  if (hidden || !g_onScreen) return createWithoutWindow();
  if (!gp_isInitialized()) Init201();
  if (!gp_isInitialized() || !gp_createMain(nullptr)) {
    tb_printf("displayCreate: the main window could not be opened\n");
    return;
  }
  // The display owns the screen's colour map, so that whoever asks the display for its colours
  // (the compass, the plots) gets the one in use; the root layer frees both when it ends.
  Display* display = Display::overWindow(gp_mainWindow(), true);
  g_colorMap = display->colorMap();
  g_colorMap->putColorMap();
  g_root = static_cast<BaseLyr*>(BaseLayer::onDisplay(AppDesktop::staticClass(), display));
  if (!g_root) {
    display->free();
    g_colorMap = nullptr;
  }
  // The logo greets the user on the desktop until the first press.
  if (g_root) g_root->showStartupLogo();
  ev_post_wake_hook = &BaseLayer::wakeEventRead;
  g_mainThread = std::this_thread::get_id();
  ev_window_input = {&windowInputReady, &windowInputRead};
  gdev_install_platform_hooks();
  // From here on the program's message boxes are its own dialogs on the main window.
  dialogs_install_box_presenter();
  g_logMessage = dialog_services.showMessage;
  g_logRemove = dialog_services.removeMessage;
  g_logErrorMessage = dialog_services.showErrorMessage;
  dialog_services.showMessage = &showStatusBox;
  dialog_services.removeMessage = &removeStatusBox;
  dialog_services.showErrorMessage = &showErrorStatusBox;
  gp_setMainWindowTitle(title);
  // The desktop shows from now on, not only once its loop starts: the start-up's questions and
  // boxes (a failing instrument, the axes to home) stand on it and must be seen to be answered.
  if (g_root) {
    g_root->setVisible(1);
    g_root->display();
    // Until the event loop runs, a click is not taken (the start-up's waits read and drop the
    // window's input): the busy cursor says so from the moment the window shows.
    Cursor::push(Cursor::builtin(Cursor::kBusy));
    g_startingBusy = true;
  }
  win::UpdateWindow(gp_mainHwnd());
}

// With a window the root layer's loop runs until the user confirms the quit question; without
// one the desktop serves remote control while it is on.
void displayControlStart() {
  if (!g_root) {
    g_standIn.controlStart();
    return;
  }
  startExitWatcher();
  endStartingBusy();
  g_root->controlStart();
}

void displayTerminate() {
  {
    std::lock_guard<std::mutex> hold(g_exitWakeLock);
    g_exitWakeStopped = true;
  }
  g_standIn.terminate();
  ev_post_wake_hook = nullptr;
  ev_window_input = {nullptr, nullptr};
  if (g_logMessage) {
    dialog_services.showMessage = g_logMessage;
    dialog_services.removeMessage = g_logRemove;
    dialog_services.showErrorMessage = g_logErrorMessage;
    g_logMessage = nullptr;
    g_logErrorMessage = nullptr;
  }
  if (g_root) g_root->free();
  g_root = nullptr;
  g_colorMap = nullptr;
  if (gp_isInitialized()) gp_shutdown();
}

// The main window's real placement, kept for the next start (which restores it when the window
// is created); in background mode there is no window and nothing is written.
void displaySavePlacement() {
  if (gp_mainHwnd()) (void)gp_saveWindowPlacement();
}

int displayHasWindow() { return g_root && g_root->hasWindow() ? 1 : 0; }

// The busy cursor for the whole time a remote-control client controls the program.
void displayRemoteActive(int active) {
  if (active)
    Cursor::push(Cursor::waitCursor());
  else
    Cursor::pop();
}

void displaySetTitle(const char* title) {
  g_standIn.setTitle(title);
  if (gp_mainHwnd()) gp_setMainWindowTitle(title);
}

// The start-up's script option, its script run and the diagnostic options go to the desktop.
void displayScriptFilename(const char* path) {
  if (g_root) g_root->scriptFilenameSTR(path);
}
void displayRunScript() {
  if (g_root) g_root->userRunScript();
}
void displayDiagnostics() {
  if (g_root) g_root->showDiagnosticOptions();
}
// Boxes and dialogs centre on the desktop's display.
uint32_t displayCentre() { return g_root ? uint32_t(g_root->displayCenter()) : g_standIn.displayCenter(); }

}  // namespace

void install_display_desktop(bool onScreen) {
  if (g_installed) return;
  g_installed = true;
  g_onScreen = onScreen;
  g_standIn = desktop_services;
  desktop_services.create = &displayCreate;
  desktop_services.controlStart = &displayControlStart;
  desktop_services.terminate = &displayTerminate;
  desktop_services.setTitle = &displaySetTitle;
  trcActiveStateHook = &displayRemoteActive;
  desktop_services.savePlacement = &displaySavePlacement;
  desktop_services.hasWindow = &displayHasWindow;
  desktop_services.scriptFilename = &displayScriptFilename;
  desktop_services.userRunScript = &displayRunScript;
  desktop_services.showDiagnosticOptions = &displayDiagnostics;
  desktop_services.displayCenter = &displayCentre;
  desktop_services.watchExitRequests = &startExitWatcher;
  // Between events the desktop serves what other threads asked of the main thread.
  BaseLyr::serveBetweenEvents(&serveMainThreadRequests);
  install_desktop_services();
}

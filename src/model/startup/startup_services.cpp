#include "model/startup/startup_services.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/dir_util.h"
#include "core/hooks.h"
#include "core/system/ini_profile.h"
#include "core/system/message_box.h"
#include "core/system/signal_trap.h"
#include "model/startup/app_list.h"
#include "model/startup/event_queue.h"
#include "model/startup/program_main.h"
#include "model/startup/remote_control.h"

struct ts_app_view {
  std::string appFile;
  uint32_t position = kPositionNotSet;
  bool open = false;
};

namespace {

// ---- the desktop's stand-in: no windows yet; it keeps the list of loaded applications and runs
// the main loop.

std::vector<ts_app_view*>& loadedApps() {
  static std::vector<ts_app_view*> apps;
  return apps;
}
int openCount = 0;

void desktopCreate(const char* title, int hidden) {
  tb_printf("Desktop: %s%s\n", title, hidden ? " (background mode)" : "");
}
uint32_t desktopCenter() { return (320u << 16) | 240u; }
void desktopDiagnostics() {}
void desktopLoadConfig() {
  const char* path = nullptr;
  if (tb_find_config_file(kDefaultAppConfigName, &path) != 0 || !path) path = kDefaultAppConfigName;
  std::string keep = path;
  loadAppConfig(keep.c_str());
}

ts_app_view* desktopLoadApp(const char* appFile) {
  // Application files can be read once the application classes exist; until then only files
  // that are there can be listed.
  if (!u_file_status(appFile)) {
    tb_printf("Cannot load application %s\n", appFile);
    return nullptr;
  }
  auto* v = new ts_app_view;
  v->appFile = appFile;
  loadedApps().push_back(v);
  return v;
}
uint32_t desktopNewIconPos() { return (uint32_t(16 + 64 * loadedApps().size()) << 16) | 16u; }
void desktopPlaceIcon(ts_app_view* v, uint32_t position) {
  if (v) v->position = position;
}
void desktopOpen(ts_app_view* v) {
  if (v && !v->open) {
    v->open = true;
    ++openCount;
  }
}
const char* desktopLoadData(ts_app_view*, const char* dataFile) {
  return u_file_status(dataFile) ? nullptr : " Cannot read file. ";
}
void desktopScriptFilename(const char*) {}
void desktopRunScript() { tb_printf("No script interpreter: the start-up script is not run\n"); }
void* desktopFrontMost() { return nullptr; }
// Without a window the loop waits on the traps' pipe itself.
void desktopWatchExitRequests() {}
int desktopErrorReportMode(void*) { return 1; }
void desktopSetErrorReportMode(void*, int) {}

// The event loop: serves posted requests and leaves on an exit request, or when there is nothing
// left to serve: without a window nobody but a remote client can ask anything of the open
// applications, so the loop ends once remote control is off.
void desktopControlStart() {
  for (;;) {
    serveMainThreadRequests();
    if (getRemoteControlState() == kRemoteOff) return;
    // Sleeps until something is posted or an exit is requested.
    dev_wait_hook(-1);
  }
}

// The stand-in has no window, so there is no placement to keep (the display's desktop keeps the
// main window's).
void desktopSavePlacement() {}
void desktopTerminate() {}
void desktopSetTitle(const char* title) { tb_printf("Title: %s\n", title); }
void desktopPrintColorScheme(int) {}
int desktopHasWindow() { return 0; }
void* desktopLastOpen() { return nullptr; }
void desktopFront(ts_app_view*) {}

// ---- dialogs: boxes through the library's presenter, message boxes as log lines.

void dialogConfirmError(const char* text) { u_message_box(MB_OK | MB_ICONERROR, "Tessaray", "%s", text); }
void* dialogShowMessage(const char* text, double) {
  tb_printf("%s\n", text);
  return nullptr;
}
void dialogRemoveMessage(void*) {}

// ---- instrument hardware: none attached.

void instrInit() { tb_printf("No instrument hardware\n"); }
void instrClear(int) {}
void instrShutdown(int) {}

int swliAlloc(const char* spec) {
  int v[4] = {0, 0, 0, 0};
  char tail = 0;
  std::string s = spec ? spec : "";
  for (char& c : s)
    if (c == ',') c = ' ';
  if (std::sscanf(s.c_str(), "%d %d %d %d %c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) {
    tb_printf("Invalid format for SWLI allocation specification: \"%s\"\n", spec ? spec : "");
    tb_printf("Expected \"NumFrames,FrameWidth,FrameHeight,ElemSize\"\n");
    return ERR_INVALID_PARAM;
  }
  if (v[0] < 1 || v[0] > 10000 || v[1] < 1 || v[1] > 10000 || v[2] < 1 || v[2] > 10000 || v[3] < 1 || v[3] > 4) {
    tb_printf("Invalid value in SWLI allocation specification: \"%s\"\n", spec);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  tb_printf("SWLI allocation: NumFrames=%d, FrameWidth=%d, FrameHeight=%d, ElemSize=%d ", v[0], v[1], v[2], v[3]);
  // The scan acquisition that owns the buffer allocates it when it exists.
  tb_printf("OK\n");
  return 0;
}

// ---- the script interpreter: the program binds it at start-up (main/script_binding.cpp); this
// stand-in serves where it is not linked.

int scriptRun(void*, const char*, int, int, char* error, int errorSize, int* kind, double*, char*, int) {
  if (kind) *kind = 0;
  if (error && errorSize > 0) std::snprintf(error, size_t(errorSize), "%s", " No script interpreter. ");
  return 1;
}

// ---- remote access and vision clients.

// Without the application layer there is no server, so no work files and nothing to stop; the
// program installs the server's own (install_remote_access_services).
void raDeleteTempFiles() {}
void raTerminate(char*) {}
int raStartVision() { return 0; }
int raShutdownVision() { return 0; }

int defaultDevWait(int timeout_ms) { return ev_wait(u_exit_request_fd(), timeout_ms); }

}  // namespace

ts_desktop_services desktop_services = {
    &desktopCreate,        &desktopCenter,         &desktopDiagnostics,   &desktopLoadConfig,
    &desktopLoadApp,       &desktopNewIconPos,     &desktopPlaceIcon,     &desktopOpen,
    &desktopLoadData,      &desktopScriptFilename, &desktopRunScript,     &desktopFrontMost,
    &desktopErrorReportMode, &desktopSetErrorReportMode, &desktopControlStart, &desktopSavePlacement,
    &desktopTerminate,     &desktopSetTitle,       &desktopPrintColorScheme, &desktopHasWindow,
    &desktopLastOpen,      &desktopWatchExitRequests, &desktopFront,
};
ts_dialog_services dialog_services = {&dialogConfirmError, &dialogShowMessage, &dialogRemoveMessage, &dialogShowMessage};
int32_t interactiveMode = 1;
ts_instrument_services instrument_services = {&instrInit, &instrClear, &instrShutdown, &swliAlloc};
ts_script_services script_services = {&scriptRun};
remoteAccessRecordT* remoteAccessRecord = nullptr;
ts_remote_access_services remote_access_services = {&raDeleteTempFiles, &raTerminate, &raStartVision,
                                                    &raShutdownVision, nullptr, nullptr};
int (*dev_wait_hook)(int timeout_ms) = &defaultDevWait;

bool remoteAccessServerRunning(const remoteAccessRecordT* r) {
  return r && (r->running1 || (r->running2 && !r->stopFlag));
}

namespace {
std::atomic<int> g_exitStatus{-1};
}  // namespace

void requestProgramExit(int status) {
  g_exitStatus.store(status & 0xFF);
  // Wakes the main loop, which serves the request between events.
  ev_put_event(ts_event{EV_TIMEOUT, 0, 0});
}

void serveMainThreadRequests() {
  serveExitRequest();
  while (ev_read_event()) {
    if (ev_current.type == EV_POSTED_REQUEST) {
      serveRemoteControlRequest(ev_current.value);
    } else if (ev_current.type == EV_KEYBOARD && ev_current.key == kKeyEscape &&
               getRemoteControlState() == kRemoteActive) {
      setRemoteControlState(kRemoteIdle);
    }
  }
  clearRemoteAbort();
  if (const int status = g_exitStatus.exchange(-1); status >= 0) {
    tb_printf("Exit requested with status %d\n", status);
    exitProgram(status);
  }
}

/*
 * Runs the life of the toolkit's one main window and its child windows, from class registration to
 * teardown. gp_initialize comes first, then gp_createMain, then gp_create for children;
 * gp_shutdown undoes it all and allows a new start. Messages for the main window pass through
 * OcWndProc, which turns sizing and painting into events for the base layer under the GUI lock,
 * while child messages go mostly to the child layer's entry. The window table, the current window
 * and the paint context are shared by these procedures, and drawing code reaches them through the
 * host object installed at start-up.
 */
#include "toolkit/platform/gp_window.h"

#include <spawn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/system/ini_profile.h"
#include "platform/win/dev_event.h"
#include "platform/win/sync.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_locks.h"
#include "toolkit/platform/gp_palette.h"

// POSIX leaves the declaration of this variable to the program; the keyboard program inherits the
// environment through it.
extern char** environ;

// Set by the start-up for the "-backgroundMode" option: the main window is then never shown.
int32_t gp_backgroundModeFlag = 0;

namespace {

using namespace win;

constexpr const char* kMainClass = "LAYKIT201";
constexpr const char* kChildClass = "LAYKIT201C";
constexpr int kClassExtra = 4;
constexpr int kMainExtra = 8;
constexpr int kChildExtra = 24;
constexpr int kIconResource = 101;
constexpr int kDefaultSide = 500;
constexpr UINT kPlacementLength = 44;
constexpr int kMinPlacementSide = 100;
// Mask for the command in WM_SYSCOMMAND: the system uses the low four bits itself, so 0xF063 must
// compare as 0xF060.
constexpr uint32_t kMsgSizeHi = 0xFFF0;
constexpr int32_t kGuiLockWaitMs = 200;
constexpr int64_t kRepaintMs = 50;

bool g_initialised = false;
// Stays true after gp_destroy has removed the main window, so a second gp_createMain is refused
// until gp_shutdown clears it.
bool g_main_created = false;
DWORD g_main_thread = 0;
windowId* g_main = nullptr;
// Set by the main thread's window procedure and by the background thread's event reading.
std::atomic<HWND> g_current{nullptr};
HWND g_last_main = nullptr;
// This and the context below are set only between BeginPaint and EndPaint of the main window;
// outside a paint cycle both are null.
HWND g_paint_window = nullptr;
HDC g_paint_dc = nullptr;
bool g_main_class = false, g_child_class = false;
HWND g_table[kMaxWindows];
int g_table_count = 0;

// A window already in the table is not entered twice, so one table_remove is enough to take it
// out.
void table_add(HWND w) {
  for (int i = 0; i < g_table_count; ++i)
    if (g_table[i] == w) return;
  if (g_table_count < kMaxWindows) g_table[g_table_count++] = w;
}

// Returns how many windows remain, also when w was not in the table; WM_DESTROY uses a result of 0
// to end the message loop.
int table_remove(HWND w) {
  for (int i = 0; i < g_table_count; ++i)
    if (g_table[i] == w) {
      // The last entry fills the gap, so the order is not kept: removing A from A, B, C leaves C,
      // B.
      g_table[i] = g_table[--g_table_count];
      break;
    }
  return g_table_count;
}

bool register_class(const char* name, WNDPROC proc, int extra, bool white) {
  WNDCLASSA wc{};
  // Each window keeps a device context of its own, so what is set on it lasts from one use to the
  // next.
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = proc;
  wc.cbClsExtra = kClassExtra;
  wc.cbWndExtra = extra;
  wc.hIcon = kIconResource;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Without a brush the system paints no background, which suits the children: their WM_ERASEBKGND
  // draws nothing either.
  wc.hbrBackground = white ? static_cast<gdi::HBRUSH>(gdi::GetStockObject(gdi::WHITE_BRUSH)) : nullptr;
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0;
}

// The drawing context of a window: scale 1 and the window's logical origin.
void set_mapping(HWND w, HDC dc) {
  RECT c;
  GetClientRect(w, &c);
  PT org = gp_windowLogicalOrigin(w);
  // The mode must come first, because the extents below take effect only in a mode that lets them
  // be set.
  gdi::SetMapMode(dc, gdi::MM_ANISOTROPIC);
  // Equal window and viewport extents give scale 1. Zero extents are not valid, so a window with
  // an empty client area keeps the extents it had.
  if (c.right > 0 && c.bottom > 0) {
    gdi::SetWindowExtEx(dc, c.right, c.bottom, nullptr);
    gdi::SetViewportExtEx(dc, c.right, c.bottom, nullptr);
  }
  gdi::SetViewportOrgEx(dc, 0, 0, nullptr);
  // With an origin of (10, 20) the logical point (10, 20) falls on the client area's top-left
  // pixel.
  gdi::SetWindowOrgEx(dc, pt_x(org), pt_y(org), nullptr);
}

void note_minimised(HWND w) {
  // A script's background thread notes it too, while the main thread handles its window.
  const int32_t iconic = IsIconic(w) ? 1 : 0;
  std::atomic_ref<int32_t>(tra_state.main_minimised).store(iconic);
  if (iconic) {
    uint16_t none = 0;
    // Only a count of 0 is raised to 1; a count that is already set is left as it is, also when
    // two threads arrive together.
    std::atomic_ref<uint16_t>(tra_state.minimised_count).compare_exchange_strong(none, 1);
  }
}

// Used both before saving and after reading. A minimised placement is refused, a maximised one
// passes without a look at its rectangle, and a normal one must keep at least 100 pixels each way
// on the screen. On a screen 1920 wide, left 1850 and right 2400 clamp to 1850 and 1920, which
// leaves 70, so it is refused.
bool placement_usable(const WINDOWPLACEMENT& p) {
  if (p.showCmd == SW_SHOWMINIMIZED) return false;
  if (p.showCmd != SW_SHOWNORMAL) return true;
  int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  auto clamp = [](LONG v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  const RECT& r = p.rcNormalPosition;
  return clamp(r.right, vw) - clamp(r.left, vw) >= kMinPlacementSide &&
         clamp(r.bottom, vh) - clamp(r.top, vh) >= kMinPlacementSide;
}

bool ini_path(char* path) {
  int found = 0;
  // Both are needed: a zero return code and the found flag. Callers may use path only after true.
  return tb_get_tessaray_ini_file_path(&found, 0, path) == 0 && found;
}

HWND create_main_window(const GpRect& r) {
  if (!g_main_class) {
    if (!register_class(kMainClass, OcWndProc, kMainExtra, true)) {
      gp_error("registerPWC(%s) failed\n", kMainClass);
      return nullptr;
    }
    g_main_class = true;
  }
  // Recorded before the window exists, because creation already sends messages to OcWndProc, which
  // compares its thread with this one.
  g_main_thread = GetCurrentThreadId();
  HWND w = CreateWindowExA(gp_backgroundModeFlag ? DWORD(WS_EX_TOOLWINDOW) : DWORD(0), kMainClass, "WINDOW", WS_OVERLAPPEDWINDOW,
                           r.x, r.y, r.width, r.height, nullptr);
  if (!w) return nullptr;
  table_add(w);
  // Set after creation, since OcWndProc puts back the earlier value at the end of every message it
  // handles.
  g_current = w;
  return w;
}

// A stored placement shows the window as it was left, maximised or not (showing it normal on top
// of a maximised placement would shrink it to the normal rectangle); without one it fills the
// screen.
void show_main_window(HWND w) {
  if (gp_backgroundModeFlag) ShowWindow(w, SW_HIDE);
  else if (gp_restoreWindowPlacement() != 0) ShowWindow(w, SW_SHOWMAXIMIZED);
}

windowId* alloc_record(const char* what) {
  // The zeroed memory matters: gp_destroy relies on a null handle and a null companion in records
  // that never got them. A failed allocation ends the process, so callers need not test the
  // result.
  auto* w = static_cast<windowId*>(std::calloc(1, sizeof(windowId)));
  if (!w) {
    gp_error(what, int(sizeof(windowId)));
    std::exit(1);
  }
  return w;
}

// The window layer the platform drawing code reaches windows through.
class WinHost final : public GpWindowHost {
 public:
  HWND mainWindow() override { return gp_mainHwnd(); }
  HWND paintWindow() override { return g_paint_window; }
  HDC paintDC() override { return g_paint_dc; }
  PT windowOrigin(HWND w) override { return gp_windowLogicalOrigin(w); }
  // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
  bool clientSize(HWND w, gdi::SIZE* out) override {
    RECT c;
    if (!GetClientRect(w, &c)) return false;
    *out = gdi::SIZE{c.right, c.bottom};
    return true;
  }
  bool isChild(HWND w) override { return GetParent(w) != nullptr; }
  bool outerRect(HWND w, RECT* out) override { return GetWindowRect(w, out) != 0; }
  // Gives the client area's top-left corner in the parent's client coordinates. A top-level window
  // yields false and the point (0, 0).
  bool clientOriginInParent(HWND w, POINT* out) override {
    HWND p = GetParent(w);
    *out = POINT{0, 0};
    if (!p) return false;
    MapWindowPoints(w, p, out, 1);
    return true;
  }
  bool setWindowPos(HWND w, int z, int x, int y, int width, int height, unsigned flags) override {
    HWND after = z == GP_Z_TOP ? HWND_TOP : z == GP_Z_BOTTOM ? HWND_BOTTOM : nullptr;
    // The flag is what keeps the order: the null handle chosen above for this case equals HWND_TOP
    // and would raise the window.
    if (z == GP_Z_KEEP) flags |= SWP_NOZORDER;
    return SetWindowPos(w, after, x, y, width, height, flags) != 0;
  }
  bool moveWindow(HWND w, int x, int y, int width, int height, bool repaint) override {
    return MoveWindow(w, x, y, width, height, repaint) != 0;
  }
  bool setWindowText(HWND w, const char* text) override { return SetWindowTextA(w, text) != 0; }
  int windowText(HWND w, char* out, int max) override { return GetWindowTextA(w, out, max); }
  bool setWindowIcon(HWND w, const char* name, int width, int height, const uint32_t* argb) override {
    return SetWindowIconImage(w, name, width, height, argb) != 0;
  }
  bool showWindow(HWND w, int how) override {
    ShowWindow(w, how == GP_SHOW_MINIMIZED ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    // ShowWindow reports whether the window was visible before, not whether the call worked, so
    // its result is not passed on.
    return true;
  }
  void enableWindow(HWND w, bool enable) override { EnableWindow(w, enable); }
  void setFocus(HWND w) override { SetFocus(w); }
  int messageBox(HWND owner, const char* text, const char* title, unsigned flags) override {
    return MessageBoxA(owner, text, title, flags);
  }
  // Handles what is already queued and returns as soon as the queue is empty; it does not wait for
  // messages.
  void dispatchPending() override {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  void pumpMessages(int) override { gp_pumpMessages(); }
  bool claimPaletteMutex() override { return gp_takePaletteMutex() != 0; }
  void releasePaletteMutex() override { gp_givePaletteMutex(); }
};
WinHost g_host;

}  // namespace

int gp_isInitialized() { return g_initialised ? 1 : 0; }
windowId* gp_mainWindow() { return g_main; }
HWND gp_mainHwnd() { return g_main ? g_main->handle : nullptr; }
void gp_setCurrentWindow(HWND w) { g_current = w; }
DWORD gp_mainThreadId() { return g_main_thread; }
int gp_windowCount() { return g_table_count; }
// The property's value is the packed point itself, not a pointer to one: 0x00020003 means x 2 and
// y 3.
PT gp_windowLogicalOrigin(HWND w) { return PT(GetPropA(w, "org")); }

// Composition is a matter of the display system; there is nothing to switch off here.
void gp_disableComposition() {}

int gp_initialize() {
  if (g_initialised) {
    gp_error("gp_initialize called more than once");
    return -1;
  }
  g_initialised = true;
  gp_colorDisplay = 1;
  if (gp_initPaletteState() != 0) return -1;
  gp_createWindowMutexes();
  // The event read waits through the device-event multiplexer; make sure it runs.
  dev_init_cntrl(0);
  gp_setWindowHost(&g_host);
  ConnectInput();
  return 0;
}

int gp_shutdown() {
  // Works from the end of the table. The explicit removal makes every pass shorten the table, even
  // when the window is already gone or its procedure did not take it out; if WM_DESTROY did, it
  // changes nothing.
  while (g_table_count > 0) {
    HWND w = g_table[g_table_count - 1];
    if (IsWindow(w)) DestroyWindow(w);
    table_remove(w);
  }
  if (g_main) {
    // The multiplexer reads into both records' msg fields, so both devices are withdrawn before
    // the memory is freed.
    dev_remove_device(intptr_t(g_main->handle));
    dev_remove_device(0);
    std::free(g_main->companion);
    std::free(g_main);
    g_main = nullptr;
  }
  // A class can be unregistered only when no window of it is left, hence after the loop above.
  if (g_main_class) UnregisterClassA(kMainClass);
  if (g_child_class) UnregisterClassA(kChildClass);
  g_main_class = g_child_class = false;
  gp_closeWindowMutexes();
  gp_freePaletteState();
  gp_setWindowHost(nullptr);
  // What the window layer still holds of this session (queues with input not read, key and
  // capture states, timers) would reach a later session: start that one from nothing.
  win::ResetWindowLayer();
  win::DisconnectInput();
  g_initialised = false;
  g_main_created = false;
  g_current = g_last_main = nullptr;
  return 0;
}

windowId* gp_createMain(const GpRect* r) {
  if (!g_initialised) {
    gp_error("gp_createMain: gp_initialize has not been called");
    return nullptr;
  }
  if (g_main_created) {
    gp_error("gp_createMain called more than onece");
    return nullptr;
  }
  // Two records are made: w for the real window, and w2, which has no window and receives what the
  // multiplexer reads for device 0. w owns w2 through companion.
  windowId* w = alloc_record("gp_createMain: calloc(%d) for windowId failed");
  windowId* w2 = alloc_record("gp_createMain: calloc(%d) for windowId2 failed");
  GpRect rect = r ? *r : GpRect{0, 0, kDefaultSide, kDefaultSide};
  HWND h = create_main_window(rect);
  // g_main_created is still false here, so the caller may try again after a failure.
  if (!h) {
    std::free(w);
    std::free(w2);
    return nullptr;
  }
  g_main_created = true;
  w->handle = h;
  // Must precede show_main_window, which restores the placement through g_main.
  g_main = w;
  show_main_window(h);
  SetWindowTextA(h, "Tessaray");
  w->cursor_off = 1;
  w->companion = w2;
  dev_add_device(DEV_WINDOW, intptr_t(h), &w->msg);
  dev_add_device(DEV_WINDOW, 0, &w2->msg);
  return w;
}

windowId* gp_create(windowId* parent, const GpRect* r) {
  if (!g_initialised) {
    gp_error("gp_create: initialize not called first");
    return nullptr;
  }
  // A null parent asks for the main window, with all the checks of gp_createMain.
  if (!parent) return gp_createMain(r);
  windowId* w = alloc_record("gp_create: calloc(%d) failed");
  // The child class is registered with the first child and kept until gp_shutdown.
  if (!g_child_class) {
    if (!register_class(kChildClass, gp_childWndProc, kChildExtra, false)) {
      gp_error("registerChildPWC(%s) failed\n", kChildClass);
      std::free(w);
      return nullptr;
    }
    g_child_class = true;
  }
  GpRect rect = r ? *r : GpRect{0, 0, kDefaultSide, kDefaultSide};
  // Negative positions move to 0 while the width and height stay as asked until the screen check
  // below.
  int x = rect.x < 0 ? 0 : rect.x, y = rect.y < 0 ? 0 : rect.y;
  int width = rect.width, height = rect.height;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (x + width > sw) width = sw - x + 1;
  if (y + height > sh) height = sh - y + 1;
  HWND h = CreateWindowExA(0, kChildClass, "TSChild", WS_CHILD, x, y, width, height, parent->handle);
  if (!h) {
    std::free(w);
    return nullptr;
  }
  w->handle = h;
  table_add(h);
  // The window was created without the visible style; this call shows it without a redraw.
  // SWP_NOZORDER makes the HWND_NOTOPMOST argument have no effect.
  SetWindowPos(h, HWND_NOTOPMOST, x, y, width, height,
               SWP_NOOWNERZORDER | SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOZORDER);
  return w;
}

// Frees the record, so the caller's pointer is dead afterwards. The main window leaves the table
// through WM_DESTROY in OcWndProc, not here.
int gp_destroy(windowId* w) {
  if (!w) return 0;
  // The companion's handle is null, so this inner call only frees its memory.
  if (w->companion) gp_destroy(w->companion);
  if (w == g_main) {
    // The multiplexer must not read into the records any longer.
    dev_remove_device(intptr_t(w->handle));
    dev_remove_device(0);
    g_main = nullptr;
  }
  // A child leaves the table here: its own procedure hands its messages to its layer.
  if (w->handle && GetParent(w->handle)) table_remove(w->handle);
  // The handle may outlive its window, for instance when the parent was destroyed first, so it is
  // tested before use.
  if (w->handle && IsWindow(w->handle)) DestroyWindow(w->handle);
  std::free(w);
  return 0;
}

// Returns 0 also when there is nothing to save: no main window, no ini file, or a placement that
// placement_usable refuses. Only a failed write gives an error.
int gp_saveWindowPlacement() {
  char path[kIniPathBytes];
  if (!g_main || !ini_path(path)) return 0;
  WINDOWPLACEMENT p{};
  // The length must be filled in before the call. 44 bytes are three 4-byte fields, two points of
  // 8 bytes and a rectangle of 16.
  p.length = kPlacementLength;
  if (!GetWindowPlacement(g_main->handle, &p) || !placement_usable(p)) return 0;
  char text[160];
  // Eleven numbers, flags before length; gp_restoreWindowPlacement reads them back by position, so
  // both must change together.
  std::snprintf(text, sizeof text, "%ld,%ld,%ld,%d,%d,%d,%d,%d,%d,%d,%d", long(p.flags), long(kPlacementLength),
                long(p.showCmd), int(p.ptMaxPosition.x), int(p.ptMaxPosition.y), int(p.ptMinPosition.x),
                int(p.ptMinPosition.y), int(p.rcNormalPosition.left), int(p.rcNormalPosition.top),
                int(p.rcNormalPosition.right), int(p.rcNormalPosition.bottom));
  // A placement that cannot be written (a read-only file, a full disk) is only lost, but the user
  // should be able to find out why the window does not come back where it was.
  if (!ini_write_string(path, "Window", "Placement", text)) {
    tb_printf("gp_saveWindowPlacement: cannot write the window placement to %s\n", path);
    return ERR_CANT_CREATE_FILE;
  }
  return 0;
}

// Returns 0 only when the placement was applied. On -1 show_main_window shows the window maximised
// instead.
int gp_restoreWindowPlacement() {
  char path[kIniPathBytes];
  if (!g_main || !ini_path(path)) return -1;
  char text[256];
  // A first start has none: that is no error.
  if (!u_read_ini_value(path, "Window", "Placement", 1, text, 100)) {
    tb_printf("Main window: no saved placement\n");
    return -1;
  }
  long v[11];
  char tail = 0;
  // The final %c detects anything after the eleventh number. Ten numbers give n = 10 and eleven
  // followed by a stray character give 12; both are refused.
  int n = std::sscanf(text, "%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                      &v[6], &v[7], &v[8], &v[9], &v[10], &tail);
  if (n != 11) return -1;
  WINDOWPLACEMENT p{};
  p.flags = UINT(v[0]);
  p.length = UINT(v[1]);
  p.showCmd = UINT(v[2]);
  p.ptMaxPosition = POINT{LONG(v[3]), LONG(v[4])};
  p.ptMinPosition = POINT{LONG(v[5]), LONG(v[6])};
  p.rcNormalPosition = RECT{LONG(v[7]), LONG(v[8]), LONG(v[9]), LONG(v[10])};
  // Tested again on reading, because the screen may be smaller now than when the placement was
  // saved, and the text may have been edited.
  if (!placement_usable(p)) return -1;
  return SetWindowPlacement(g_main->handle, &p) ? 0 : -1;
}

namespace {
// A static inside the function is built on first use, so the path can be set before this file's
// other globals are ready.
std::string& keyboard_program() {
  static std::string path;
  return path;
}

// The keyboard program is started from its configured absolute path only (never looked up
// through PATH), with a fixed argument vector and none of our descriptors beyond the standard three.
int start_keyboard(const char* arg) {
  const std::string& path = keyboard_program();
  // An empty path means no keyboard is configured; that counts as success, as does a failed start.
  if (path.empty() || path[0] != '/') return 0;
  const char* argv[] = {"ScreenKbrd", arg, nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  // The child closes every descriptor from 3 upwards before the program runs.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid;
  // A keyboard that cannot be started is not an error of ours.
  posix_spawn(&pid, path.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  return 0;
}
}  // namespace

// A null or relative path clears the setting, which turns the keyboard calls into no-ops.
void gp_setScreenKeyboardProgram(const char* absolutePath) {
  keyboard_program() = absolutePath && absolutePath[0] == '/' ? absolutePath : "";
}

int gp_showScreenKeyboard() { return start_keyboard("1"); }
int gp_hideScreenKeyboard() { return start_keyboard("0"); }

void gp_setMainWindowTitle(const char* text) {
  if (g_main) SetWindowTextA(g_main->handle, text);
}

// The message is queued and handled later by OcWndProc. Without a main window the result is 0.
int gp_postMainMessage(UINT msg, WPARAM wp, LPARAM lp) {
  return g_main ? PostMessageA(g_main->handle, msg, wp, lp) : 0;
}

// Measures the current window, or the last one OcWndProc noted when no message is being handled.
// Sides become sizes: left 100 and right 740 give a width of 640.
int gp_getMainWindowRect(GpRect* out) {
  HWND w = g_current.load();
  if (!w) w = g_last_main;
  RECT r;
  if (!out || !GetWindowRect(w, &r)) return 0;
  *out = GpRect{int16_t(r.left), int16_t(r.top), int16_t(r.right - r.left), int16_t(r.bottom - r.top)};
  return 1;
}

int gp_isMainWindowVisible() { return IsWindowVisible(g_current) ? 1 : 0; }

void gp_noteIconic() { note_minimised(g_current); }

// Layers draw into the window's picture outside paint cycles, so a repaint here is the picture
// handed to the display. A paint message would not do it while a client's script runs: the paint
// handler waits for the GUI lock the script holds, and one message a statement would pile up in
// the queue. The interpreter asks before every statement: the display is given the picture at
// most every 50 ms, as the background pump gives it.
namespace {
std::atomic<int64_t> gp_window_repaints{0};
}  // namespace

void gp_postRepaint() {
  // Half the minimum lets the first call through at once, while now - before still fits in 64
  // bits; the full minimum would overflow.
  static std::atomic<int64_t> last_ms{INT64_MIN / 2};
  if (std::atomic_ref<int32_t>(tra_state.main_minimised).load() || !g_current) return;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch()).count();
  int64_t before = last_ms.load();
  // After a repaint at 1000 ms, a call at 1049 returns and one at 1050 goes on. When two threads
  // get this far with the same old time, the exchange lets only one of them repaint.
  if (now - before < kRepaintMs || !last_ms.compare_exchange_strong(before, now)) return;
  gp_sync(0);
  gp_window_repaints.fetch_add(1);
}

int64_t gp_repaintsHanded() { return gp_window_repaints.load(); }

LRESULT OcWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (GetCurrentThreadId() != g_main_thread) tb_printf("%s: currentThreadId != mainThreadId\n", "OcWndProc");
  // Without the window mutex none of the shared state below is touched, and the message gets the
  // system's default handling.
  if (!gp_takeWndMutex()) return DefWindowProcA(w, msg, wp, lp);
  if (tra_state.display) {
    note_minimised(w);
    g_last_main = w;
  }
  // Handling a message can bring in another one before it ends, so the earlier window is kept and
  // put back at the end.
  HWND previous = g_current;
  g_current = w;
  bool handled = false;
  LRESULT result = 0;
  switch (msg) {
    case WM_SETCURSOR: {
      // The low word of lp is the hit-test code, the high word the mouse message that caused this
      // one; the latter is 0 while a menu is open.
      int hit = LOWORD(uintptr_t(lp)), mouse = HIWORD(uintptr_t(lp));
      auto c = reinterpret_cast<HCURSOR>(GetPropA(w, "cursor"));
      if (mouse != 0 && (hit == HTCLIENT || hit == HTCAPTION) && c) SetCursor(c);
      handled = true;
      break;
    }
    case WM_DESTROY:
      // The message loop is told to quit only when the last window in the table goes.
      if (table_remove(w) == 0) PostQuitMessage(0);
      handled = true;
      break;
    case WM_SIZE:
      // The current event is shared with the toolkit, so it is written and dispatched only under
      // the GUI lock. If that is not free within 200 ms, the message falls to the default
      // handling.
      if (NT_ClaimLaykitLock(kGuiLockWaitMs)) {
        gp_currentEvent.type = kEvResize;
        gp_baseLayerHooks().dispatch_event();
        NT_ReleaseLaykitLock();
        handled = true;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        SetFocus(w);
        UpdateWindow(w);
      }
      break;
    case WM_PAINT:
      if (NT_ClaimLaykitLock(kGuiLockWaitMs)) {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        // Set before the dispatch, so that drawing code asking the host finds this window and its
        // paint context.
        g_paint_window = w;
        g_paint_dc = ps.hdc;
        if (ps.hdc) set_mapping(w, ps.hdc);
        const RECT& u = ps.rcPaint;
        gp_currentEvent.type = kEvExpose;
        // The area grows by one pixel on each side: an update from 10 to 110 becomes position 9
        // and extent 102, which ends at 111.
        gp_currentEvent.position = pt_make(u.left - 1, u.top - 1);
        gp_currentEvent.extent = pt_make(u.right - u.left + 2, u.bottom - u.top + 2);
        gp_baseLayerHooks().dispatch_event();
        // Done before EndPaint, which ends the validity of the paint context.
        gp_dropPaintDC(w, ps.hdc);
        EndPaint(w, &ps);
        g_paint_window = nullptr;
        g_paint_dc = nullptr;
        NT_ReleaseLaykitLock();
        handled = true;
        result = 1;
      }
      break;
    case WM_ICONERASEBKGND:
      PostMessageA(w, WM_PAINTICON, 0, 0);
      break;
    case WM_SYSCOMMAND:
      if ((wp & kMsgSizeHi) == SC_CLOSE) {
        // Termination is left to the base layer. As the message counts as handled, the default
        // procedure does not close the window itself.
        gp_baseLayerHooks().control_terminate();
        handled = true;
      }
      break;
    case WM_QUERYNEWPALETTE: {
      gp_rebuildPalette();
      HDC dc = gdi::GetDC(w);
      gdi::HPALETTE old = gdi::SelectPalette(dc, gp_platformPalette(), 0);
      // RealizePalette returns how many entries changed; a repaint is needed only when some did.
      if (gdi::RealizePalette(dc)) InvalidateRect(w, nullptr, 0);
      gdi::SelectPalette(dc, old, 0);
      gdi::ReleaseDC(w, dc);
      handled = true;
      result = 1;
      break;
    }
    case WM_PALETTEISCHANGING:
      handled = true;
      break;
    case WM_PALETTECHANGED:
      // wp names the window that caused the change. For our own change the palette is not realized
      // again, as that could set off the same message without end.
      if (reinterpret_cast<HWND>(wp) == w) {
        InvalidateRect(w, nullptr, 0);
      } else {
        gp_rebuildPalette();
        HDC dc = gdi::GetDC(w);
        gdi::HPALETTE old = gdi::SelectPalette(dc, gp_platformPalette(), 0);
        gdi::RealizePalette(dc);
        InvalidateRect(w, nullptr, 0);
        gdi::SelectPalette(dc, old, 0);
        gdi::ReleaseDC(w, dc);
      }
      handled = true;
      result = 1;
      break;
    default:
      break;
  }
  g_current = previous;
  gp_giveWndMutex();
  // The default procedure runs after the mutex is released, since it may send further messages to
  // this same procedure.
  return handled ? result : DefWindowProcA(w, msg, wp, lp);
}

LRESULT gp_childWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETCURSOR:
      return DefWindowProcA(w, msg, wp, lp);
    case WM_MOVE:
    case WM_CHILDACTIVATE:
    case WM_CAPTURECHANGED:
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty paint cycle marks the area as valid; without it the system would keep sending
      // paint messages.
      BeginPaint(w, &ps);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Tells the system that the background is done, so nothing is erased before the layers draw.
      return 1;
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
      DefWindowProcA(w, msg, wp, lp);
      return 0;
    default: {
      LRESULT r = gp_childLayerEntry()(w, msg, wp, lp);
      // The layer's entry answers -1 for a message it does not handle; any other value is the
      // final result.
      return r == -1 ? DefWindowProcA(w, msg, wp, lp) : r;
    }
  }
}

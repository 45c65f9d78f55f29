#include "toolkit/platform/gp_host.h"

namespace {
using namespace gdi;

// No windows at all: every window operation fails, the palette mutex is always granted.
class NoWindows final : public GpWindowHost {
 public:
  HWND mainWindow() override { return nullptr; }
  HWND paintWindow() override { return nullptr; }
  HDC paintDC() override { return nullptr; }
  PT windowOrigin(HWND) override { return 0; }
  bool clientSize(HWND, SIZE*) override { return false; }
  bool isChild(HWND) override { return false; }
  bool outerRect(HWND, RECT*) override { return false; }
  bool clientOriginInParent(HWND, POINT*) override { return false; }
  bool setWindowPos(HWND, int, int, int, int, int, unsigned) override { return false; }
  bool moveWindow(HWND, int, int, int, int, bool) override { return false; }
  bool setWindowText(HWND, const char*) override { return false; }
  int windowText(HWND, char* out, int max) override {
    // Leaves an empty terminated string, so a caller that ignores the 0 result does not read an
    // unset buffer.
    if (out && max > 0) out[0] = 0;
    return 0;
  }
  bool showWindow(HWND, int) override { return false; }
  void enableWindow(HWND, bool) override {}
  void setFocus(HWND) override {}
  int messageBox(HWND, const char*, const char*, unsigned) override { return 0; }
  void dispatchPending() override {}
  void pumpMessages(int) override {}
  // Granting the claim lets callers carry on; a refusal would look like another holder.
  bool claimPaletteMutex() override { return true; }
  void releasePaletteMutex() override {}
};

// Reports a dialog error rather than a cancel, and clears the context so that no stale handle is
// used. The out pointer must not be null.
class NoPrinter final : public GpPrintHost {
 public:
  int printDialog(HWND, bool, HDC* out) override {
    *out = nullptr;
    return GP_PRINT_DIALOG_ERROR;
  }
};

void no_op() {}
// Besides failing each open with -1, this function's address is what gp_hasKernel compares
// against.
int no_gopen(const char*, int, const char*, int, int) { return -1; }
void no_gclose(int) {}
int no_resize(int, int, int, int) { return -1; }
int no_set_window(int, HWND) { return -1; }

NoWindows g_no_windows;
NoPrinter g_no_printer;
GpWindowHost* g_window_host = &g_no_windows;
GpPrintHost* g_print_host = &g_no_printer;
const GpColorMapHooks kDefaultColorMap{no_op, no_op};
GpColorMapHooks g_color_map = kDefaultColorMap;
const GpKernelHooks kDefaultKernel{no_gopen, no_gclose, no_resize, no_set_window};
GpKernelHooks g_kernel = kDefaultKernel;
}  // namespace

// The host is not owned: it must stay alive until another one, or null, is installed.
void gp_setWindowHost(GpWindowHost* host) { g_window_host = host ? host : &g_no_windows; }
GpWindowHost* gp_windowHost() { return g_window_host; }
void gp_setPrintHost(GpPrintHost* host) { g_print_host = host ? host : &g_no_printer; }
GpPrintHost* gp_printHost() { return g_print_host; }
// The table is copied, so the caller's may be temporary. A reference taken earlier from the getter
// shows the new hooks.
void gp_setColorMapHooks(const GpColorMapHooks* hooks) { g_color_map = hooks ? *hooks : kDefaultColorMap; }
const GpColorMapHooks& gp_colorMapHooks() { return g_color_map; }
void gp_setKernelHooks(const GpKernelHooks* hooks) { g_kernel = hooks ? *hooks : kDefaultKernel; }
const GpKernelHooks& gp_kernelHooks() { return g_kernel; }
// Only gopen decides: a table that replaces the other hooks but keeps the default gopen still
// counts as no kernel.
bool gp_hasKernel() { return g_kernel.gopen != kDefaultKernel.gopen; }

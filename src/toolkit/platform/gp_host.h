// What the platform drawing code needs of layers that are built elsewhere, as small interfaces
// and hooks: the window layer (windows, paint state, window properties, message pumping, the
// palette mutex), the print dialog, the colour map's scheme switch and the graphics kernel's
// devices. Each has a default in place (no windows, no printer, no kernel) until the owning
// layer installs its own.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "toolkit/platform/gp_types.h"

enum : unsigned {
  GP_SWP_NOSIZE = 0x0001,
  GP_SWP_NOMOVE = 0x0002,
  GP_SWP_NOZORDER = 0x0004,
  GP_SWP_NOREDRAW = 0x0008,
  GP_SWP_NOOWNERZORDER = 0x0200,
};
enum : int { GP_Z_KEEP = 0, GP_Z_TOP = 1, GP_Z_BOTTOM = 2 };
enum : int { GP_SHOW_NORMAL = 1, GP_SHOW_MINIMIZED = 2 };
enum : unsigned { GP_MB_ICONERROR = 0x10 };

class GpWindowHost {
 public:
  virtual ~GpWindowHost() = default;
  virtual gdi::HWND mainWindow() = 0;
  // The window whose paint message is being handled and its paint context, or null.
  virtual gdi::HWND paintWindow() = 0;
  virtual gdi::HDC paintDC() = 0;
  // The window property "org" (0 when absent).
  virtual PT windowOrigin(gdi::HWND w) = 0;
  virtual bool clientSize(gdi::HWND w, gdi::SIZE* out) = 0;
  virtual bool isChild(gdi::HWND w) = 0;
  // The outer rectangle in screen coordinates.
  virtual bool outerRect(gdi::HWND w, gdi::RECT* out) = 0;
  // A child's client-area origin in its parent's client coordinates.
  virtual bool clientOriginInParent(gdi::HWND w, gdi::POINT* out) = 0;
  // Place a child (parent client coordinates) or a top-level window (screen coordinates).
  virtual bool setWindowPos(gdi::HWND w, int z, int x, int y, int width, int height, unsigned flags) = 0;
  virtual bool moveWindow(gdi::HWND w, int x, int y, int width, int height, bool repaint) = 0;
  virtual bool setWindowText(gdi::HWND w, const char* text) = 0;
  virtual int windowText(gdi::HWND w, char* out, int max) = 0;
  // The picture the window system shows for a minimised top-level window (0xAARRGGBB rows).
  virtual bool setWindowIcon(gdi::HWND, const char*, int, int, const uint32_t*) { return false; }
  virtual bool showWindow(gdi::HWND w, int how) = 0;
  virtual void enableWindow(gdi::HWND w, bool enable) = 0;
  virtual void setFocus(gdi::HWND w) = 0;
  virtual int messageBox(gdi::HWND owner, const char* text, const char* title, unsigned flags) = 0;
  // Translate and dispatch every pending message; pump messages for a time.
  virtual void dispatchPending() = 0;
  virtual void pumpMessages(int milliseconds) = 0;
  // The palette mutex: granted at once while no background thread exists.
  virtual bool claimPaletteMutex() = 0;
  virtual void releasePaletteMutex() = 0;
};

// The print dialog: answers GP_PRINT_OK with a printer context (or none), GP_PRINT_CANCELLED, or
// GP_PRINT_DIALOG_ERROR. use_default asks for the default printer without showing the dialog.
enum : int { GP_PRINT_OK = 0, GP_PRINT_CANCELLED = 1, GP_PRINT_DIALOG_ERROR = 2 };
class GpPrintHost {
 public:
  virtual ~GpPrintHost() = default;
  virtual int printDialog(gdi::HWND owner, bool use_default, gdi::HDC* out) = 0;
};

// The colour map's scheme switch, called when a capture opens and when the last one closes.
struct GpColorMapHooks {
  void (*setPrintColors)();
  void (*setDisplayColors)();
};

// The graphics kernel's devices.
struct GpKernelHooks {
  int (*gopen)(const char* path, int kind, const char* driver, int mode, int depth);
  void (*gclose)(int device);
  int (*gdev_resize_surface)(int device, int width, int height, int depth);
  int (*gdev_set_window)(int device, gdi::HWND window);
};

// Install (null restores the default) and read the current ones.
void gp_setWindowHost(GpWindowHost* host);
GpWindowHost* gp_windowHost();
void gp_setPrintHost(GpPrintHost* host);
GpPrintHost* gp_printHost();
void gp_setColorMapHooks(const GpColorMapHooks* hooks);
const GpColorMapHooks& gp_colorMapHooks();
void gp_setKernelHooks(const GpKernelHooks* hooks);
const GpKernelHooks& gp_kernelHooks();
// Whether a graphics kernel is installed (without one no device can be opened).
bool gp_hasKernel();

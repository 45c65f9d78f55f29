// Stand-ins for the window layer and the printer used by the platform-code tests: windows as
// rectangles of one screen surface, a host that records what was asked of it, and a printer
// that records pages.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "platform/gdi/gdi.h"
#include "support/capture_printf.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"

namespace gptest {

using namespace gdi;

// A window is just a rectangle on a surface it does not own. The main window and the child point
// to the same surface, so what is drawn in the child can be checked at screen coordinates. The
// surface has to outlive the window's use.
struct FakeWindow : Window {
  Surface* screen = nullptr;
  RECT client{0, 0, 0, 0};
  Surface* windowSurface() override { return screen; }
  RECT clientOnSurface() override { return client; }
};

// Requests that would change a window are written to calls as text and answered with success, but
// change nothing: client rectangles stay as the test set them. main must be set before isChild is
// asked, since every other handle counts as a child.
struct FakeHost : GpWindowHost {
  HWND main = nullptr;
  std::map<HWND, PT> origins;
  std::vector<std::string> calls;
  int dispatched = 0;
  HWND mainWindow() override { return main; }
  HWND paintWindow() override { return nullptr; }
  HDC paintDC() override { return nullptr; }
  // A window without an entry has the origin (0, 0). Testing with count first keeps the lookup
  // from adding an entry.
  PT windowOrigin(HWND w) override { return origins.count(w) ? origins[w] : 0; }
  bool clientSize(HWND w, SIZE* out) override {
    // Handles are cast without a check, so each one passed to the size and position queries must
    // be a FakeWindow and not null.
    RECT c = static_cast<FakeWindow*>(w)->client;
    *out = SIZE{c.right - c.left, c.bottom - c.top};
    return true;
  }
  bool isChild(HWND w) override { return w != main; }
  bool outerRect(HWND w, RECT* out) override {
    *out = static_cast<FakeWindow*>(w)->client;
    return true;
  }
  bool clientOriginInParent(HWND w, POINT* out) override {
    *out = POINT{static_cast<FakeWindow*>(w)->client.left, static_cast<FakeWindow*>(w)->client.top};
    return true;
  }
  bool setWindowPos(HWND, int z, int x, int y, int w, int h, unsigned flags) override {
    // The parts are the place in the stacking order, position, size and decimal flags, as in "pos
    // 0 5,6 80x60 f524". Tests compare these strings whole, so a change of format breaks them.
    calls.push_back("pos " + std::to_string(z) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::to_string(w) + "x" + std::to_string(h) + " f" + std::to_string(flags));
    return true;
  }
  bool moveWindow(HWND, int x, int y, int w, int h, bool) override {
    calls.push_back("move " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                    std::to_string(h));
    return true;
  }
  bool setWindowText(HWND, const char* t) override {
    calls.push_back(std::string("title ") + t);
    return true;
  }
  int windowText(HWND, char* out, int max) override { return std::snprintf(out, size_t(max), "%s", "Test View"); }
  bool showWindow(HWND, int how) override {
    calls.push_back("show " + std::to_string(how));
    return true;
  }
  void enableWindow(HWND, bool e) override { calls.push_back(e ? "enable" : "disable"); }
  void setFocus(HWND) override {}
  int messageBox(HWND, const char* text, const char* title, unsigned) override {
    // The title is written before the text, the reverse of the argument order, as in "box Warning:
    // careful".
    calls.push_back(std::string("box ") + title + ": " + text);
    return 1;
  }
  void dispatchPending() override { ++dispatched; }
  void pumpMessages(int) override {}
  bool claimPaletteMutex() override { return true; }
  void releasePaletteMutex() override {}
};

// Pages as lists of what was drawn on them.
struct RecordingPrinter : PrinterSink {
  // 4800 and 6600 pixels at 600 per inch make a printable area of 8 by 11 inches.
  int H = 4800, V = 6600, X = 600, Y = 600;  // a letter page at 600 dpi
  int line_height = 100;
  std::vector<std::string> log;
  std::vector<std::vector<std::string>> pages;
  int deviceCaps(int i) override {
    switch (i) {
      case HORZRES:
        return H;
      case VERTRES:
        return V;
      case LOGPIXELSX:
        return X;
      case LOGPIXELSY:
        return Y;
      default:
        return 0;
    }
  }
  int escape(int code, const void* in, int) override {
    // The input is read as a RECT whatever the code is, so an escape with other data or a null
    // pointer must not be sent to this printer.
    const RECT* r = static_cast<const RECT*>(in);
    log.push_back("escape " + std::to_string(code) + " " + std::to_string(r->left) + "," + std::to_string(r->top) +
                  "," + std::to_string(r->right) + "," + std::to_string(r->bottom));
    return 1;
  }
  int startDoc(const char* name) override {
    log.push_back(std::string("doc ") + name);
    return 1;
  }
  int endDoc() override {
    log.push_back("enddoc");
    return 1;
  }
  int startPage() override {
    // Text and images are added to the last page, so startPage has to come before them; without a
    // page, pages.back() would be undefined.
    pages.emplace_back();
    return 1;
  }
  int endPage() override { return 1; }
  void selectPalette(const Palette*) override {}
  bool textOut(const PrinterTextRun& run) override {
    // The text is taken by its length, so the run need not end in a zero byte.
    pages.back().push_back(std::to_string(run.x) + "," + std::to_string(run.y) + " " +
                           std::string(run.utf8, size_t(run.utf8_len)));
    return true;
  }
  // A font whose cell is exactly line_height pixels, so that line positions are round numbers.
  void defaultFont(LOGFONTA* lf) override {
    *lf = LOGFONTA{};
    lf->lfHeight = line_height;
    std::snprintf(lf->lfFaceName, sizeof lf->lfFaceName, "%s", "Courier New");
  }
  int stretchDIB(int x, int y, int w, int h, int, int, int sw, int sh, const void*, const BITMAPINFO*, UINT,
                 DWORD) override {
    pages.back().push_back("image " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                           std::to_string(h) + " from " + std::to_string(sw) + "x" + std::to_string(sh));
    return h;
  }
};

// The test chooses the dialog's result through answer. A printer DC is handed out only if that is
// GP_PRINT_OK and a sink is set; otherwise the caller gets a null DC along with the answer.
struct FakePrintHost : GpPrintHost {
  RecordingPrinter* sink = nullptr;
  int answer = GP_PRINT_OK;
  int printDialog(HWND, bool, HDC* out) override {
    *out = answer == GP_PRINT_OK && sink ? CreatePrinterDC(sink) : nullptr;
    return answer;
  }
};

// What the code printed through tb_printf since the test started.
inline const std::string& printed() { return CapturePrintf::text(); }

// A platform layer started on a 32-bit screen with one main window at (0, 0) and one child.
class GpTest : public testing::Test {
 protected:
  Surface screen;
  FakeWindow main_win, child_win;
  FakeHost host;
  // Optional, so that capturing begins only at the end of start() and can be ended in TearDown
  // before the fixture itself is destroyed.
  std::optional<CapturePrintf> capture;

  void SetUp() override { start(32); }
  // bpp sets only the reported screen format. The surface behind the windows has 32 bits in any
  // case, so px() gives 0xRRGGBB at each depth. The format and the host are in place before the
  // palette state is set up.
  void start(int bpp) {
    SetScreenFormat(ScreenFormat{1280, 1024, bpp});
    ASSERT_EQ(surface_init(&screen, 200, 150, 32), 0);
    main_win.screen = child_win.screen = &screen;
    main_win.client = RECT{0, 0, 200, 150};
    // This makes the child 80 x 60 at (50, 40), numbers that the drawing and geometry tests rely
    // on.
    child_win.client = RECT{50, 40, 130, 100};
    host.main = &main_win;
    gp_setWindowHost(&host);
    ASSERT_EQ(gp_initPaletteState(), 0);
    capture.emplace();
  }
  void TearDown() override {
    while (gp_isCapturing()) gp_endCapture();
    // The capture, the window DCs and the palette state are given up while the host is still set
    // and the surface still exists; only then are the hooks cleared and the surface freed.
    gp_freeCapture();
    gp_releaseWindowDC(nullptr, nullptr);
    gp_releaseWindowDC(&main_win, nullptr);
    gp_releaseWindowDC(&child_win, nullptr);
    gp_freePaletteState();
    gp_setWindowHost(nullptr);
    gp_setPrintHost(nullptr);
    gp_setColorMapHooks(nullptr);
    surface_free(&screen);
    capture.reset();
    // The screen format outlives the fixture, so the default is put back for the tests that
    // follow.
    SetScreenFormat(ScreenFormat{});
  }
  uint32_t px(int x, int y) const { return surface_get(&screen, x, y); }
};

}  // namespace gptest

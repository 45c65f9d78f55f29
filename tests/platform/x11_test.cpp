// The window layer on a real X server (a private Xvfb): the window shows exactly our buffer,
// input sent through the server arrives as the window messages it should, the pointer can be
// captured, confined and moved, and the clipboard serves our bitmap. Every wait is for a
// condition, with a generous limit, so that a loaded machine only makes the tests slower.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/present/x11_presenter.h"
#include "platform/win/cursor.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

// Last: X defines short names that the headers above use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
namespace x11_test {

#undef CursorShape

namespace {

using namespace win;
using xvfb::Clock;
using xvfb::kPatience;
using xvfb::read_xwd;
using xvfb::run_on;
using xvfb::Xwd;

// Runs the window layer against a private X server and checks it from both sides. What the layer
// does is read back from the server by screenshot, pointer query or a second connection; what
// xdotool or Xlib sends in must reach test_proc as messages, which it logs in g_seen. One server
// and one presenter serve the whole suite, while the window layer and the log are reset for each
// test. Most tests advance through pump_until, which dispatches messages until a condition holds.
std::vector<MSG> g_seen;

// Paints are drawn but not logged, and WM_SETCURSOR is left out of the log too; everything else is
// recorded before it is handled.
LRESULT test_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    // A pattern with edges in both directions and text, so that an offset or a lost row shows.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT c;
    GetClientRect(w, &c);
    const gdi::COLORREF colours[4] = {gdi::RGB(200, 30, 40), gdi::RGB(20, 180, 60), gdi::RGB(30, 60, 220),
                                      gdi::RGB(250, 240, 10)};
    for (int i = 0; i < 4; ++i) {
      // Neighbouring quadrants compute their shared edge with the same division, so odd sizes
      // leave no gap: at width 161 the left half ends at 80 and the right one runs from 80 to 161.
      RECT q{c.right * (i % 2) / 2, c.bottom * (i / 2) / 2, c.right * (i % 2 + 1) / 2, c.bottom * (i / 2 + 1) / 2};
      gdi::HBRUSH br = gdi::CreateSolidBrush(colours[i]);
      gdi::FillRect(dc, &q, br);
      gdi::DeleteObject(br);
    }
    for (int i = 0; i < c.bottom; ++i) gdi::SetPixel(dc, i, i, gdi::RGB(i, 255 - i, 128));
    gdi::TextOutA(dc, 5, 5, "Tessaray", 8);
    EndPaint(w, &ps);
    return 0;
  }
  if (msg != WM_SETCURSOR) g_seen.push_back(MSG{w, msg, wp, lp, 0, {0, 0}});
  if (msg == WM_SYSCOMMAND) return 0;  // the test looks at it; nothing closes
  return DefWindowProcA(w, msg, wp, lp);
}

class X11Test : public ::testing::Test {
 protected:
  // Makes no assertions: a failed start leaves presenter_ null, and SetUp reports that for each
  // test.
  static void SetUpTestSuite() {
    server_ = new xvfb::Server;
    if (!server_->start()) return;
    display_ = server_->display();
    presenter_ = present::X11Presenter::open(display_.c_str());
  }
  static void TearDownTestSuite() {
    ResetWindowLayer();
    present::set_presenter(nullptr);
    // The presenter is a client of the server, so it goes first. Both pointers may be null here,
    // which delete accepts.
    delete presenter_;
    presenter_ = nullptr;
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    // A machine without Xvfb skips the tests, while an installed server that fails to start is an
    // error. The order of the two checks makes that distinction.
    if (!xvfb::Server::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_NE(presenter_, nullptr) << "the private X server did not start";
    present::set_presenter(presenter_);
    ResetWindowLayer();
    g_seen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = test_proc;
    wc.lpszClassName = "X11Test";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_TRUE(RegisterClassA(&wc));
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when there may be no presenter.
    if (presenter_) ResetWindowLayer();
    present::set_presenter(nullptr);
  }

  // Dispatches messages until the condition holds; false when the patience ran out.
  template <class F>
  bool pump_until(F done) {
    auto until = Clock::now() + kPatience;
    // The condition runs several times, before and after each drain of the queue, so it must bear
    // being repeated. The deadline is looked at only while it is false.
    while (!done()) {
      if (Clock::now() > until) return false;
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
      // Wakes early on new input, but after 50 ms at the latest, since a condition on server
      // state, such as the pointer position, may change without any message.
      if (!done()) MsgWaitForMultipleObjects(0, nullptr, false, 50, QS_ALLINPUT);
    }
    return true;
  }
  // Searches everything logged since the last clear and needs all three values to match exactly;
  // order is not considered.
  bool seen(UINT msg, WPARAM wp, LPARAM lp) {
    for (const MSG& m : g_seen)
      if (m.message == msg && m.wParam == wp && m.lParam == lp) return true;
    return false;
  }
  int xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    return run_on(display_, all);
  }

  // Static because the server and its connection outlive the fixture objects, which are made anew
  // for every test.
  static inline xvfb::Server* server_ = nullptr;
  static inline std::string display_;
  static inline present::X11Presenter* presenter_ = nullptr;
};

TEST_F(X11Test, WindowShowsOurBufferPixelForPixel) {
  HWND w = CreateWindowExA(0, "X11Test", "x11 test", WS_VISIBLE, 40, 30, 161, 97, nullptr);
  ASSERT_NE(w, nullptr);
  unsigned long xid = presenter_->nativeWindow(w);
  ASSERT_NE(xid, 0u);
  // An empty update region means the pattern has been painted, so the buffer can be read.
  ASSERT_TRUE(pump_until([&] {
    RECT r;
    return !GetUpdateRect(w, &r, 0);
  }));
  // Our buffer as the window layer holds it.
  std::vector<uint32_t> ours(161 * 97);
  HDC dc = gdi::GetDC(w);
  for (int y = 0; y < 97; ++y)
    for (int x = 0; x < 161; ++x) {
      gdi::COLORREF c = gdi::GetPixel(dc, x, y);
      // A COLORREF keeps red in the low byte and the screenshot keeps it in the high one, so the
      // two are swapped: 0x0AF0FA becomes 0xFAF00A.
      ours[size_t(y) * 161 + x] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
  gdi::ReleaseDC(w, dc);
  TempDir tmp;
  std::string file = tmp.path() + "/shot.xwd";
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", xid);
  Xwd shot;
  // The server draws in its own time, so a fresh screenshot is taken on each try until one
  // matches. A failed capture or read also just means another try.
  bool same = pump_until([&] {
    presenter_->flush();
    if (run_on(display_, {"xwd", "-silent", "-id", id, "-out", file}) != 0 || !read_xwd(file, &shot)) return false;
    return shot.width == 161 && shot.height == 97 && shot.pixels == ours;
  });
  // The size is asserted first because the pixel read below indexes by it.
  ASSERT_EQ(shot.width, 161);
  ASSERT_EQ(shot.height, 97);
  EXPECT_TRUE(same) << "the screenshot differs from the window's buffer";
  // The quadrant starts at x = 80, y = 48, and the diagonal crosses row 60 at x = 60, so this
  // pixel shows the plain fill colour.
  EXPECT_EQ(shot.pixels[size_t(60) * 161 + 150], 0xFAF00Au);  // bottom right quadrant
}

TEST_F(X11Test, KeysClicksAndWheelArriveAsWindowMessages) {
  HWND w = CreateWindowExA(0, "X11Test", "x11 test", WS_VISIBLE, 100, 80, 200, 150, nullptr);
  char id[32];
  std::snprintf(id, sizeof id, "%lu", presenter_->nativeWindow(w));
  // xdotool sends keys to whichever window has the focus, so it is set before any input.
  ASSERT_EQ(xdotool({"windowfocus", "--sync", id}), 0);
  ASSERT_EQ(xdotool({"mousemove", "--sync", "130", "95"}), 0);
  ASSERT_EQ(xdotool({"click", "1"}), 0);
  // The window is at (100, 80), so screen point (130, 95) is (30, 15) in the client area. The
  // release is the last event sent; once it is logged, the press and the move can be checked
  // without waiting.
  EXPECT_TRUE(pump_until([&] { return seen(WM_LBUTTONUP, 0, MAKELPARAM(30, 15)); }));
  EXPECT_TRUE(seen(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 15)));
  EXPECT_TRUE(seen(WM_MOUSEMOVE, 0, MAKELPARAM(30, 15)));

  // X reports the wheel as buttons: 4 is a step up, 5 a step down, and 3 is the right button.
  ASSERT_EQ(xdotool({"click", "3", "click", "4", "click", "5"}), 0);
  // The delta sits in the high word, with -120 stored as 0xFF88. Unlike clicks, the wheel carries
  // screen coordinates.
  EXPECT_TRUE(pump_until([&] { return seen(WM_MOUSEWHEEL, WPARAM(uint16_t(-120)) << 16, MAKELPARAM(130, 95)); }));
  EXPECT_TRUE(seen(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 15)));
  EXPECT_TRUE(seen(WM_MOUSEWHEEL, WPARAM(120) << 16, MAKELPARAM(130, 95)));

  // Letters come with their character; with control down, the control character. A key X names
  // but we have no number for is passed over.
  g_seen.clear();
  ASSERT_EQ(xdotool({"key", "a", "ctrl+b", "F5", "Return", "XF86AudioPlay", "Escape"}), 0);
  // Escape is sent last, so its release marks the end of the sequence. The value has bits 31 and
  // 30 set and a repeat count of 1; the 32-bit cast keeps the sign when LPARAM is wider.
  EXPECT_TRUE(pump_until([&] { return seen(WM_KEYUP, VK_ESCAPE, LPARAM(int32_t(0xC0000001u))); }));
  std::vector<std::pair<UINT, WPARAM>> keys;
  // Only presses and characters are compared, in order. Control and F5 must appear without a
  // character, and the audio key must leave no entry at all.
  for (const MSG& m : g_seen)
    if (m.message == WM_KEYDOWN || m.message == WM_CHAR) keys.emplace_back(m.message, m.wParam);
  std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_KEYDOWN, 'A'},         {WM_CHAR, 'a'},       {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'B'},
      {WM_CHAR, 2},              {WM_KEYDOWN, VK_F5},  {WM_KEYDOWN, VK_RETURN},  {WM_CHAR, 13},
      {WM_KEYDOWN, VK_ESCAPE},   {WM_CHAR, 27}};
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(seen(WM_KEYUP, VK_CONTROL, LPARAM(int32_t(0xC0000001u))));
}

TEST_F(X11Test, WindowManagerCloseBecomesTheSystemCloseCommand) {
  HWND w = CreateWindowExA(0, "X11Test", "x11 test", WS_VISIBLE, 10, 10, 50, 50, nullptr);
  // A second connection acts as another client, the way a window manager would.
  Display* d = XOpenDisplay(display_.c_str());
  ASSERT_NE(d, nullptr);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = presenter_->nativeWindow(w);
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  // With an empty event mask, X delivers the event to the client that created the window.
  XSendEvent(d, ev.xclient.window, False, 0, &ev);
  // Messages of kinds we do not know are passed over.
  ev.xclient.message_type = XInternAtom(d, "TS_SOMETHING_ELSE", False);
  // The data still names WM_DELETE_WINDOW, so only the message type tells this event from the
  // first.
  XSendEvent(d, ev.xclient.window, False, 0, &ev);
  XSync(d, False);
  EXPECT_TRUE(pump_until([&] { return seen(WM_SYSCOMMAND, SC_CLOSE, 0); }));
  // The procedure swallows the command, so being asked to close must not destroy the window by
  // itself.
  EXPECT_TRUE(IsWindow(w));
  XCloseDisplay(d);
}

TEST_F(X11Test, PlacementsByTheDisplayReachTheWindowAndOursAreNotEchoed) {
  HWND w = CreateWindowExA(0, "X11Test", "x11 test", WS_VISIBLE, 50, 60, 120, 90, nullptr);
  Window xid = presenter_->nativeWindow(w);
  Display* d = XOpenDisplay(display_.c_str());
  ASSERT_NE(d, nullptr);
  // Asks the server where the window's origin lies on the root window, independently of what the
  // window layer believes.
  auto x_place = [d, xid](int* x, int* y) {
    Window child;
    XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, x, y, &child);
  };
  // As a window manager would move and size it.
  XMoveResizeWindow(d, xid, 300, 200, 150, 100);
  XSync(d, False);
  EXPECT_TRUE(pump_until([&] { return seen(WM_SIZE, SIZE_RESTORED, MAKELPARAM(150, 100)); }));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.right, 450);
  EXPECT_EQ(r.bottom, 300);
  // Our own moves reach the server and do not come back as the display's.
  MoveWindow(w, 10, 20, 150, 100, 1);
  // Two moves in a row: if the first came back as the display's own, it would arrive after the
  // second and set the window back to (10, 20).
  MoveWindow(w, 30, 40, 150, 100, 1);
  int x = 0, y = 0;
  EXPECT_TRUE(pump_until([&] {
    x_place(&x, &y);
    return x == 30 && y == 40;
  }));
  // Keeps pumping for 300 ms so that a late notification would still be handled before the
  // position is read again.
  auto settle = Clock::now() + std::chrono::milliseconds(300);
  pump_until([&] { return Clock::now() > settle; });
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  XCloseDisplay(d);
}

TEST_F(X11Test, PointerIsCapturedConfinedAndMoved) {
  HWND w = CreateWindowExA(0, "X11Test", "x11 test", WS_VISIBLE, 200, 150, 100, 80, nullptr);
  Display* d = XOpenDisplay(display_.c_str());
  ASSERT_NE(d, nullptr);
  // Reads the position from the server in root coordinates; the other outputs are required by the
  // call but not used.
  auto pointer = [d](int* x, int* y) {
    Window r, c;
    int wx, wy;
    unsigned m;
    XQueryPointer(d, DefaultRootWindow(d), &r, &c, x, y, &wx, &wy, &m);
  };
  int x = 0, y = 0;
  SetCursorPos(220, 170);
  EXPECT_TRUE(pump_until([&] {
    pointer(&x, &y);
    return x == 220 && y == 170;
  }));
  // While confined to the window's rectangle, a move outside it stops at the edge.
  SetCapture(w);
  RECT r;
  GetWindowRect(w, &r);
  ClipCursor(&r);
  // The window spans x 200 to 299 and y 150 to 229, so (600, 20) is held at (299, 150). The right
  // edge of the rectangle is exclusive.
  SetCursorPos(600, 20);
  EXPECT_TRUE(pump_until([&] {
    pointer(&x, &y);
    return x == 299 && y == 150;
  })) << x << "," << y;
  ClipCursor(nullptr);
  ReleaseCapture();
  // The same request as before, now without the confinement, so it must get through.
  SetCursorPos(600, 20);
  EXPECT_TRUE(pump_until([&] {
    pointer(&x, &y);
    return x == 600 && y == 20;
  }));
  // A cursor from planes: a white square with a black border and a transparent rest.
  std::vector<uint8_t> and_plane(32 * 4, 0xFF), xor_plane(32 * 4, 0);
  for (int row = 4; row < 12; ++row) {
    // The first byte covers columns 0 to 7. A clear AND bit gives black or white according to the
    // XOR bit, and 0x7E leaves columns 0 and 7 black. AND set with XOR clear, as everywhere else,
    // is transparent.
    and_plane[row * 4] = 0x00;
    xor_plane[row * 4] = row == 4 || row == 11 ? 0x00 : 0x7E;
  }
  HCURSOR made = CreateCursor(nullptr, 3, 3, 32, 32, and_plane.data(), xor_plane.data());
  ASSERT_NE(made, nullptr);
  SetCursor(made);
  // Another cursor is selected first, so that the made one is no longer current when it is
  // destroyed.
  SetCursor(LoadCursorA(nullptr, IDC_CROSS));
  EXPECT_TRUE(DestroyCursor(made));
  XCloseDisplay(d);
}

TEST_F(X11Test, ClipboardServesTheBitmapAsBmp) {
  gdi::Surface s;
  ASSERT_EQ(gdi::surface_init(&s, 3, 2, 32), 0);
  // The factor runs from 1 to 6, so every pixel differs and a swapped row or column shows.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) gdi::surface_row32(&s, y)[x] = uint32_t(0x102030 * (x + 3 * y + 1));
  presenter_->setClipboardBitmap(s);
  // Freed before anyone asks for the clipboard, so the data served later cannot depend on this
  // surface.
  gdi::surface_free(&s);

  Display* d = XOpenDisplay(display_.c_str());
  ASSERT_NE(d, nullptr);
  // A selection is delivered into a property of a window, so the requester needs one; it is never
  // shown.
  Window me = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom clip = XInternAtom(d, "CLIPBOARD", False), bmp = XInternAtom(d, "image/bmp", False),
       prop = XInternAtom(d, "TS_PASTE", False);
  XConvertSelection(d, clip, bmp, prop, me, CurrentTime);
  XFlush(d);
  std::string got;
  auto until = Clock::now() + kPatience;
  // Nothing in this loop pumps the window layer, so the presenter has to answer the request
  // without help from this thread.
  while (Clock::now() < until && got.empty()) {
    XEvent ev;
    // XNextEvent would block past the deadline if no answer came, so the queue is polled every 20
    // ms instead.
    if (!XPending(d)) {
      usleep(20000);
      continue;
    }
    XNextEvent(d, &ev);
    if (ev.type != SelectionNotify) continue;
    // A refused conversion reports no property, and this assertion then ends the test.
    ASSERT_EQ(ev.xselection.property, prop);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4 MiB is read at once; True deletes the property
    // after reading.
    XGetWindowProperty(d, me, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &after, &data);
    got.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
  }
  XCloseDisplay(d);
  // File header, info header, and 2 rows of 3 pixels at 4 bytes each.
  ASSERT_EQ(got.size(), 14u + 40u + 24u);
  EXPECT_EQ(got.substr(0, 2), "BM");
  EXPECT_EQ(got, presenter_->clipboardBmp());
  uint32_t first_bottom_up;  // the lower row comes first
  // Offset 54 is 14 + 40, just past the headers; copying avoids a misaligned read. The lower left
  // pixel has x = 0, y = 1, hence the factor 4.
  std::memcpy(&first_bottom_up, got.data() + 54, 4);
  EXPECT_EQ(first_bottom_up, 0x102030u * 4);
}

}  // namespace

}  // namespace x11_test

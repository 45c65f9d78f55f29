/*
 * Shows the window layer's top-level windows on an X11 display and hands pointer, key, close and
 * placement events back to it. Drawing calls copy pixels into an image kept per window and widen
 * its damage rectangle; an input thread pushes the damaged parts to the server later, while
 * flush() pushes them at once. One mutex guards the window table and the event queue. Events are
 * gathered under it and delivered to the sink after it is released, so the sink can call back in.
 * The connection and the wake pipe must be set up before the thread starts, and the thread must be
 * joined before either is closed.
 */
#include "platform/present/x11_presenter.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
// X names a constant of its size queries like our cursor record.
#undef CursorShape

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/hooks.h"

namespace present {

namespace {

using gdi::RECT;

// Shortest gap between two pushes by the input thread, and its poll timeout while damage waits:
// 1000 / 16 gives at most about 62 pushes a second. flush() does not wait for it.
constexpr int kFlushMs = 16;
// StructureNotifyMask brings the MapNotify and ConfigureNotify events that translate() relies on.
// Client messages and selection events need no mask.
constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask;
constexpr unsigned kPointerMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// X reports protocol errors asynchronously; none of them may end the program. The last one is
// kept so that the calls that can fail (shared memory) can check after a round trip.
std::atomic<int> g_last_x_error{0};
// Replaces Xlib's default handler, which would exit the process. An error code of 0 is stored as
// 1, so that 0 in g_last_x_error keeps meaning that no error came since the last reset.
int on_x_error(Display*, XErrorEvent* e) {
  g_last_x_error = e->error_code ? e->error_code : 1;
  return 0;
}

// Rectangles exclude their right and bottom edges, so {5, 0, 5, 10} is empty, and so is an
// inverted one.
bool r_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool r_same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Gives the bounding box, not the exact area: {0,0,10,10} with {90,90,100,100} becomes
// {0,0,100,100}. An unset zero rectangle would pull the result to the origin, so callers test
// their damaged flag first.
RECT r_union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
// X refuses a window with a side of 0, and its protocol carries sizes in 16 bits. A zero or
// negative extent becomes 1, and 40000 becomes 16384.
int32_t clamp_extent(int32_t v) { return std::clamp(v, 1, 16384); }

// The window layer's virtual-key code of an unshifted key symbol; 0 for keys it has none for.
int32_t vk_of(KeySym k) {
  // Both cases of a letter give the same code: XK_a and XK_A both yield 'A'.
  if (k >= XK_a && k <= XK_z) return int32_t('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z) return int32_t('A' + (k - XK_A));
  if (k >= XK_0 && k <= XK_9) return int32_t('0' + (k - XK_0));
  // Function keys are consecutive on both sides: F5 gives 0x70 + 4 = 0x74.
  if (k >= XK_F1 && k <= XK_F24) return int32_t(0x70 + (k - XK_F1));
  if (k >= XK_KP_0 && k <= XK_KP_9) return int32_t(0x60 + (k - XK_KP_0));
  // Several symbols share a code. The keypad's navigation symbols give the codes of the separate
  // navigation keys, and both Alt keys give 0x12, while left and right Shift and Control stay
  // distinct.
  static const struct {
    KeySym sym;
    int32_t vk;
  } kTable[] = {
      {XK_BackSpace, 0x08}, {XK_Tab, 0x09},         {XK_ISO_Left_Tab, 0x09}, {XK_Return, 0x0D},
      {XK_KP_Enter, 0x0D},  {XK_Shift_L, 0xA0},     {XK_Shift_R, 0xA1},      {XK_Control_L, 0xA2},
      {XK_Control_R, 0xA3}, {XK_Alt_L, 0x12},       {XK_Alt_R, 0x12},        {XK_Pause, 0x13},
      {XK_Caps_Lock, 0x14}, {XK_Escape, 0x1B},      {XK_space, 0x20},        {XK_Prior, 0x21},
      {XK_Next, 0x22},      {XK_End, 0x23},         {XK_Home, 0x24},         {XK_Left, 0x25},
      {XK_Up, 0x26},        {XK_Right, 0x27},       {XK_Down, 0x28},         {XK_Print, 0x2C},
      {XK_Insert, 0x2D},    {XK_Delete, 0x2E},      {XK_KP_Multiply, 0x6A},  {XK_KP_Add, 0x6B},
      {XK_KP_Separator, 0x6C}, {XK_KP_Subtract, 0x6D}, {XK_KP_Decimal, 0x6E}, {XK_KP_Divide, 0x6F},
      {XK_KP_Home, 0x24},   {XK_KP_End, 0x23},      {XK_KP_Prior, 0x21},     {XK_KP_Next, 0x22},
      {XK_KP_Left, 0x25},   {XK_KP_Up, 0x26},       {XK_KP_Right, 0x27},     {XK_KP_Down, 0x28},
      {XK_KP_Insert, 0x2D}, {XK_KP_Delete, 0x2E},   {XK_Num_Lock, 0x90},     {XK_Scroll_Lock, 0x91},
      {XK_semicolon, 0xBA}, {XK_equal, 0xBB},       {XK_comma, 0xBC},        {XK_minus, 0xBD},
      {XK_period, 0xBE},    {XK_slash, 0xBF},       {XK_grave, 0xC0},        {XK_bracketleft, 0xDB},
      {XK_backslash, 0xDC}, {XK_bracketright, 0xDD}, {XK_apostrophe, 0xDE},
  };
  for (const auto& e : kTable)
    if (e.sym == k) return e.vk;
  // translate() drops the key event on this result.
  return 0;
}

// A top-level window on the display and the copy of its buffer that the server is shown.
// Not copied once it has an image: a shared image points at its segment record.
struct XWin {
  Window xid = 0;
  // Changed as soon as a placement is asked for, before the server confirms it; event coordinates
  // are computed from it.
  RECT rect{0, 0, 0, 0};  // screen rectangle as last told to the server
  std::deque<RECT> pending;  // placements asked for and not yet confirmed by the server
  // What the window layer asked for, not whether the server has mapped the window yet.
  bool shown = false;
  // Null when no image could be made; the next presentTopLevel() then tries again.
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  // Kept per window because shm_ok can turn false later while older images stay shared. It selects
  // both the put call and the way the image is freed.
  bool on_shm = false;
  bool damaged = false;
  // In window coordinates, and meaningful only while damaged is true.
  RECT damage{0, 0, 0, 0};
};

}  // namespace

// The fields above the mutex are set before the input thread exists and are not changed while it
// runs, save shm_ok, which make_image() can clear under the lock. Methods ending in _locked, and
// the helpers that work on the window table or on events, expect the caller to hold the mutex
// while the thread runs.
struct X11Presenter::Impl {
  Display* dpy = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 24;
  Colormap colormap = 0;
  GC gc = nullptr;
  bool shm_ok = false;
  Atom wm_protocols = 0, wm_delete = 0, clipboard = 0, targets = 0, image_bmp = 0;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  std::mutex mu;  // every Xlib call and everything below
  // Map nodes do not move, so pointers from find(), and the segment record inside an XWin, stay
  // valid while other windows come and go.
  std::map<TopLevel, XWin> wins;
  InputSink* sink = nullptr;
  std::chrono::steady_clock::time_point last_flush = start;
  Cursor cursor = 0;            // current pointer shape (0: the server's default)
  bool cursor_made = false;     // the current shape must be freed when replaced
  // Standard shapes by id, made on first use and kept until the end; setCursorShape() must not
  // free them, hence cursor_made.
  std::map<int32_t, Cursor> font_cursors;
  TopLevel grab = nullptr;
  bool confined = false;
  RECT confine{0, 0, 0, 0};
  // Made at the first confinement, then only unmapped and mapped again.
  Window confine_win = 0;
  Window selection_win = 0;
  // The complete BMP file offered to other programs; empty when there is nothing to offer.
  std::vector<uint8_t> clip_bmp;

  std::thread thread;
  std::atomic<bool> stop{false};
  // Written to wake the input thread, which otherwise sleeps until the server sends something.
  int wake_pipe[2] = {-1, -1};

  // Our lock, and on release a wake-up of the input thread when it has new work: events that a
  // reply brought into Xlib's queue (the connection then stays quiet), or a picture to push.
  struct Guard {
    Impl& d;
    std::lock_guard<std::mutex> l;
    explicit Guard(Impl& impl) : d(impl), l(impl.mu) {}
    // The body of the destructor runs before the lock member is destroyed, so the queue and the
    // damage are read with the mutex still held.
    ~Guard() {
      if (d.dpy && (XQLength(d.dpy) > 0 || d.any_damage())) d.wake();
    }
  };
  bool any_damage() const {
    // Damage of a hidden window does not count: push_locked() leaves it alone, so counting it
    // would wake the input thread every 16 ms for nothing.
    for (const auto& [k, w] : wins)
      if (w.damaged && w.shown) return true;
    return false;
  }
  void wake() {
    char c = 1;
    // The pipe does not block. If it is full the write fails harmlessly, since the unread bytes
    // already wake the thread. Without a pipe this does nothing and run() falls back on a short
    // timeout.
    if (wake_pipe[1] >= 0) (void)!write(wake_pipe[1], &c, 1);
  }

  ~Impl();
  bool init(const char* name);
  XWin* find(TopLevel w) {
    auto it = wins.find(w);
    return it == wins.end() ? nullptr : &it->second;
  }
  // A linear search. Windows that are not top-level ones, such as the confinement window, give
  // null in both results.
  TopLevel by_xid(Window x, XWin** out) {
    for (auto& [k, v] : wins)
      if (v.xid == x) {
        *out = &v;
        return k;
      }
    *out = nullptr;
    return nullptr;
  }
  void free_image(XWin& w);
  bool make_image(XWin& w, int32_t width, int32_t height);
  void push_locked(XWin& w);
  void flush_locked();
  void regrab_locked();
  void translate(XEvent& ev, std::vector<InputEvent>* out);
  void answer_selection(const XSelectionRequestEvent& rq);
  void run();
};

X11Presenter::Impl::~Impl() {
  // The flag is set before the wake-up, so that the woken thread sees it. The join comes before
  // the pipe and the display are closed because run() uses both.
  stop = true;
  wake();
  if (thread.joinable()) thread.join();
  for (int& fd : wake_pipe)
    if (fd >= 0) close(fd);
  // Reached without a display when init() could not open one; the remaining handles are then
  // unset.
  if (!dpy) return;
  for (auto& [k, w] : wins) {
    free_image(w);
    XDestroyWindow(dpy, w.xid);
  }
  // Only a cursor built from pixmaps is freed here. A standard one also sits in font_cursors and
  // would be freed twice.
  if (cursor_made && cursor) XFreeCursor(dpy, cursor);
  for (auto& [id, c] : font_cursors) XFreeCursor(dpy, c);
  if (confine_win) XDestroyWindow(dpy, confine_win);
  if (selection_win) XDestroyWindow(dpy, selection_win);
  if (gc) XFreeGC(dpy, gc);
  if (colormap) XFreeColormap(dpy, colormap);
  XCloseDisplay(dpy);
}

bool X11Presenter::Impl::init(const char* name) {
  XSetErrorHandler(&on_x_error);
  dpy = XOpenDisplay(name && name[0] ? name : nullptr);
  if (!dpy) {
    tb_printf("X11Presenter: cannot open the display %s\n", name && name[0] ? name : "(DISPLAY)");
    return false;
  }
  screen = DefaultScreen(dpy);
  root = RootWindow(dpy, screen);
  XVisualInfo vi;
  // Requires pixels laid out as 0xRRGGBB, so that rows from the window layer can be copied without
  // converting colours.
  if (!XMatchVisualInfo(dpy, screen, 24, TrueColor, &vi) || vi.red_mask != 0xFF0000 || vi.green_mask != 0xFF00 ||
      vi.blue_mask != 0xFF) {
    tb_printf("X11Presenter: the display has no 24-bit true-colour visual\n");
    return false;
  }
  visual = vi.visual;
  depth = 24;
  colormap = XCreateColormap(dpy, root, visual, AllocNone);
  // A context for drawables of our visual's depth, which need not be the root window's.
  Pixmap probe_pixmap = XCreatePixmap(dpy, root, 1, 1, unsigned(depth));
  gc = XCreateGC(dpy, probe_pixmap, 0, nullptr);
  // The context only takes its depth from the pixmap and outlives it.
  XFreePixmap(dpy, probe_pixmap);
  // Our pixels are 32-bit words in the host's order; shared images are not converted by Xlib.
  uint32_t probe = 1;
  bool host_lsb = *reinterpret_cast<uint8_t*>(&probe) == 1;
  // Only a first answer: the extension can be present while the server is unable to attach our
  // segment, which make_image() finds out.
  shm_ok = XShmQueryExtension(dpy) && (ImageByteOrder(dpy) == LSBFirst) == host_lsb && !std::getenv("TS_X11_NO_SHM");
  wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  targets = XInternAtom(dpy, "TARGETS", False);
  image_bmp = XInternAtom(dpy, "image/bmp", False);
  // Never mapped; it exists to own the clipboard selection independently of the top-level windows.
  selection_win = XCreateSimpleWindow(dpy, root, -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(dpy, selection_win, PropertyChangeMask);
  XSync(dpy, False);
  return true;
}

void X11Presenter::Impl::free_image(XWin& w) {
  if (!w.image) return;
  if (w.on_shm) {
    XShmDetach(dpy, &w.shm);
    // Waits until the server has handled the detach and the puts queued before it, so that it no
    // longer reads the segment when it is unmapped here.
    XSync(dpy, False);
    shmdt(w.shm.shmaddr);
    w.image->data = nullptr;
  }
  // For a plain image this also frees the pixel buffer obtained from malloc.
  XDestroyImage(w.image);
  w.image = nullptr;
  w.on_shm = false;
}

// Replaces the window's image with a white one. The size is clamped, so the result can differ from
// what was asked and callers must compare. Shared memory is tried first; false means that the
// plain image failed too, and the window then has no image.
bool X11Presenter::Impl::make_image(XWin& w, int32_t width, int32_t height) {
  free_image(w);
  width = clamp_extent(width);
  height = clamp_extent(height);
  if (shm_ok) {
    XImage* im = XShmCreateImage(dpy, visual, unsigned(depth), ZPixmap, nullptr, &w.shm, unsigned(width), unsigned(height));
    // A server may store 24-bit depth in 3 bytes a pixel; drawing writes 32-bit words, so such a
    // format is refused.
    if (im && im->bits_per_pixel == 32) {
      size_t bytes = size_t(im->bytes_per_line) * size_t(height);
      w.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      void* addr = w.shm.shmid >= 0 ? shmat(w.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      if (addr != reinterpret_cast<void*>(-1)) {
        w.shm.shmaddr = im->data = static_cast<char*>(addr);
        w.shm.readOnly = False;
        // XShmAttach only queues a request. Its failure reaches on_x_error() during the XSync, so
        // the reset must come before both and the test after.
        g_last_x_error = 0;
        XShmAttach(dpy, &w.shm);
        XSync(dpy, False);
        // Marks the segment for removal once both sides have had their chance to attach. The
        // memory lives until the last one detaches, so nothing is left behind even if the process
        // dies.
        shmctl(w.shm.shmid, IPC_RMID, nullptr);
        if (g_last_x_error == 0) {
          w.image = im;
          w.on_shm = true;
          std::memset(im->data, 0xFF, bytes);
          return true;
        }
        shmdt(addr);
        im->data = nullptr;
      } else if (w.shm.shmid >= 0) {
        // The segment was created but could not be mapped here; nobody else would remove it.
        shmctl(w.shm.shmid, IPC_RMID, nullptr);
      }
    }
    if (im) XDestroyImage(im);
    // The server cannot reach our memory (another machine or namespace): plain images from now.
    tb_printf("X11Presenter: shared memory not usable, sending images over the connection\n");
    shm_ok = false;
  }
  // At the largest size this is 16384 * 4 = 65536 bytes a row and 1 GiB in all.
  size_t stride = size_t(width) * 4;
  char* data = static_cast<char*>(std::malloc(stride * size_t(height)));
  if (!data) return false;
  std::memset(data, 0xFF, stride * size_t(height));
  XImage* im = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, data, unsigned(width), unsigned(height), 32,
                            int(stride));
  // Only a successful XCreateImage takes over the buffer, so a failure has to free it here.
  if (!im) {
    std::free(data);
    return false;
  }
  // Pixels are written as host words; Xlib converts on the way when the server differs.
  uint32_t probe = 1;
  im->byte_order = *reinterpret_cast<uint8_t*>(&probe) == 1 ? LSBFirst : MSBFirst;
  w.image = im;
  return true;
}

void X11Presenter::Impl::push_locked(XWin& w) {
  if (!w.damaged || !w.shown || !w.image) return;
  RECT d = w.damage;
  // An Expose after the window has grown can name pixels the image does not have yet. With an
  // 800x600 image, {700,500,900,650} is cut to {700,500,800,600}, a put of 100 by 100.
  d.left = std::max(d.left, 0);
  d.top = std::max(d.top, 0);
  d.right = std::min(d.right, w.image->width);
  d.bottom = std::min(d.bottom, w.image->height);
  // Cleared before the empty test: damage wholly outside the image would otherwise stay set and
  // keep the input thread waking.
  w.damaged = false;
  if (r_empty(d)) return;
  unsigned dw = unsigned(d.right - d.left), dh = unsigned(d.bottom - d.top);
  // Image and window share their origin, so source and destination positions are equal.
  if (w.on_shm) XShmPutImage(dpy, w.xid, gc, w.image, d.left, d.top, d.left, d.top, dw, dh, False);
  else XPutImage(dpy, w.xid, gc, w.image, d.left, d.top, d.left, d.top, dw, dh);
}

void X11Presenter::Impl::flush_locked() {
  bool any_shm = false;
  for (auto& [k, w] : wins) {
    // Must be read before push_locked(), which clears the damaged flag.
    any_shm = any_shm || (w.damaged && w.shown && w.on_shm);
    push_locked(w);
  }
  // The server reads shared images later; wait for it so that the next drawing cannot tear them.
  if (any_shm) XSync(dpy, False);
  else XFlush(dpy);
  // An explicit flush() also counts, and so postpones the next push by the input thread.
  last_flush = std::chrono::steady_clock::now();
}

// Rebuilds the server's pointer grab from grab, confined and confine, so callers change those
// fields first. X has one grab for both capture and confinement, which is why they are handled
// together.
void X11Presenter::Impl::regrab_locked() {
  if (confined) {
    if (!confine_win) {
      XSetWindowAttributes a{};
      // Keeps the window manager from framing or moving the window, which must match the
      // confinement rectangle exactly.
      a.override_redirect = True;
      confine_win = XCreateWindow(dpy, root, 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect, &a);
    }
    XMoveResizeWindow(dpy, confine_win, confine.left, confine.top, unsigned(clamp_extent(confine.right - confine.left)),
                      unsigned(clamp_extent(confine.bottom - confine.top)));
    XMapWindow(dpy, confine_win);
    // Below everything, so that it confines without taking input from the windows above it.
    XLowerWindow(dpy, confine_win);
  } else if (confine_win) {
    XUnmapWindow(dpy, confine_win);
  }
  XWin* g = grab ? find(grab) : nullptr;
  // The capturing window takes the grab if it is shown. Otherwise confinement alone grabs through
  // its own window, and with neither the pointer is released.
  Window grab_win = g && g->shown ? g->xid : confined ? confine_win : 0;
  if (!grab_win) {
    XUngrabPointer(dpy, CurrentTime);
  } else {
    // With owner events on, pointer events over our own windows are still reported to those
    // windows; the rest go to the grabbing window.
    XGrabPointer(dpy, grab_win, True, kPointerMask, GrabModeAsync, GrabModeAsync, confined ? confine_win : None,
                 cursor ? cursor : None, CurrentTime);
  }
  XFlush(dpy);
}

// Turns one X event into at most one input event, in screen coordinates. Selection traffic is
// handled first, because it is addressed to a window that the lookup below does not know.
void X11Presenter::Impl::translate(XEvent& ev, std::vector<InputEvent>* out) {
  if (ev.type == SelectionRequest) {
    answer_selection(ev.xselectionrequest);
    return;
  }
  if (ev.type == SelectionClear) {
    // Another program has taken over the clipboard, so our copy is no longer offered.
    if (ev.xselectionclear.selection == clipboard) clip_bmp.clear();
    return;
  }
  XWin* w = nullptr;
  TopLevel key = by_xid(ev.xany.window, &w);
  // Pointer events reported to the confinement window are in its coordinates.
  RECT origin{0, 0, 0, 0};
  if (w) origin = w->rect;
  else if (confine_win && ev.xany.window == confine_win) origin = confine;
  else return;
  InputEvent e;
  switch (ev.type) {
    case Expose:
      if (!w) return;
      {
        RECT r{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height};
        // Exposed areas are restored from the kept image; the window layer is not asked to draw
        // again.
        w->damage = w->damaged ? r_union(w->damage, r) : r;
        w->damaged = true;
      }
      return;
    case MotionNotify:
      e.kind = InputKind::MouseMove;
      // Event positions are relative to the window: x = 20 in a window whose left edge is at 100
      // gives 120.
      e.x = origin.left + ev.xmotion.x;
      e.y = origin.top + ev.xmotion.y;
      break;
    case ButtonPress:
    case ButtonRelease: {
      e.x = origin.left + ev.xbutton.x;
      e.y = origin.top + ev.xbutton.y;
      bool down = ev.type == ButtonPress;
      switch (ev.xbutton.button) {
        case Button1: e.button = kButtonLeft; break;
        case Button2: e.button = kButtonMiddle; break;
        case Button3: e.button = kButtonRight; break;
        case Button4:
        case Button5:
          // The wheel: one notch a press; its releases mean nothing.
          if (!down) return;
          e.kind = InputKind::Wheel;
          e.wheel = ev.xbutton.button == Button4 ? 120 : -120;
          out->push_back(e);
          return;
        default:
          return;
      }
      e.kind = InputKind::Button;
      e.down = down;
      break;
    }
    case KeyPress:
    case KeyRelease: {
      // A held key repeats as release-press pairs with one time stamp: keep only the presses.
      if (ev.type == KeyRelease && XEventsQueued(dpy, QueuedAfterReading)) {
        XEvent next;
        XPeekEvent(dpy, &next);
        if (next.type == KeyPress && next.xkey.time == ev.xkey.time && next.xkey.keycode == ev.xkey.keycode) return;
      }
      e.kind = InputKind::Key;
      // Index 0 ignores modifiers: Shift with the 1 key still gives '1'.
      e.vk = vk_of(XLookupKeysym(&ev.xkey, 0));
      if (!e.vk) return;
      e.down = ev.type == KeyPress;
      e.x = origin.left + ev.xkey.x;
      e.y = origin.top + ev.xkey.y;
      break;
    }
    case ClientMessage:
      if (!w || ev.xclient.message_type != wm_protocols || ev.xclient.format != 32 ||
          Atom(ev.xclient.data.l[0]) != wm_delete)
        return;
      // Only reported. The window stays until the window layer calls topLevelDestroy().
      e.kind = InputKind::Close;
      e.window = key;
      break;
    case MapNotify:
      // Keys go to the window shown last, as they would to a newly activated one.
      if (w) XSetInputFocus(dpy, w->xid, RevertToParent, CurrentTime);
      return;
    case ConfigureNotify: {
      if (!w) return;
      int rx = 0, ry = 0;
      Window child;
      // The event's own position can be relative to a window manager's frame, so the place on the
      // root window is asked for. This round trip may bring further events into the queue.
      if (!XTranslateCoordinates(dpy, w->xid, root, 0, 0, &rx, &ry, &child)) return;
      RECT r{rx, ry, rx + ev.xconfigure.width, ry + ev.xconfigure.height};
      // Our own placements come back as they reach the server; only other changes are news.
      auto it = std::find_if(w->pending.begin(), w->pending.end(), [&r](const RECT& p) { return r_same(p, r); });
      if (it != w->pending.end()) {
        // Older placements are dropped with the matching one, as the server has moved past them:
        // with A, B and C pending, a report of B leaves C. The rectangle is not touched, since it
        // already holds the newest request.
        w->pending.erase(w->pending.begin(), it + 1);
        return;
      }
      // Not a placement of ours, so the user or the window manager moved or resized the window.
      // That wins over whatever was pending.
      w->pending.clear();
      if (r_same(r, w->rect)) return;
      w->rect = r;
      e.kind = InputKind::Placed;
      e.window = key;
      e.x = r.left;
      e.y = r.top;
      e.width = r.right - r.left;
      e.height = r.bottom - r.top;
      break;
    }
    default:
      return;
  }
  out->push_back(e);
}

// Each request gets a reply; leaving its property at None tells the requestor that it was refused.
void X11Presenter::Impl::answer_selection(const XSelectionRequestEvent& rq) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = dpy;
  reply.requestor = rq.requestor;
  reply.selection = rq.selection;
  reply.target = rq.target;
  reply.time = rq.time;
  reply.property = None;
  // Old clients may send no property; by convention the target's name then serves as one.
  Atom prop = rq.property != None ? rq.property : rq.target;
  // Request sizes are counted in units of 4 bytes, and 64 bytes are left for the header: 65535
  // units give 262076 bytes. A larger bitmap is refused, as it is sent in one piece.
  long max_bytes = std::max(XExtendedMaxRequestSize(dpy), XMaxRequestSize(dpy)) * 4 - 64;
  if (rq.selection == clipboard && !clip_bmp.empty()) {
    if (rq.target == targets) {
      Atom list[2] = {targets, image_bmp};
      // Format 32 data is passed to Xlib as an array of longs, which is the size of an Atom, even
      // where a long has 64 bits.
      XChangeProperty(dpy, rq.requestor, prop, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(list), 2);
      reply.property = prop;
    } else if (rq.target == image_bmp && long(clip_bmp.size()) <= max_bytes) {
      XChangeProperty(dpy, rq.requestor, prop, image_bmp, 8, PropModeReplace, clip_bmp.data(), int(clip_bmp.size()));
      reply.property = prop;
    }
  }
  XSendEvent(dpy, rq.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
}

void X11Presenter::Impl::run() {
  pollfd p[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
  std::vector<InputEvent> events;
  // The first round does not sleep: the round trips made during setup may already have queued
  // events.
  int timeout = 0;
  while (!stop) {
    // Idle, the thread sleeps until the server sends something, a picture waits to be pushed
    // or a timer falls due: no wake-ups while nothing happens.
    poll(p, wake_pipe[0] >= 0 ? 2 : 1, timeout);
    if (p[1].revents & POLLIN) {
      char buf[64];
      // Empties the pipe, so that many wake-ups cost one round; the read ends when the
      // non-blocking pipe has nothing left.
      while (read(wake_pipe[0], buf, sizeof buf) > 0) {
      }
    }
    InputSink* s;
    {
      // A plain lock instead of Guard, whose release would make the thread wake itself.
      std::lock_guard<std::mutex> l(mu);
      while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        translate(ev, &events);
      }
      auto now = std::chrono::steady_clock::now();
      // When it is too early the damage simply stays, and the timeout computed below brings the
      // thread back for it.
      if (now - last_flush >= std::chrono::milliseconds(kFlushMs)) flush_locked();
      s = sink;
    }
    // Delivered without our lock: the window layer may call back into the presenter.
    if (s) {
      for (const InputEvent& e : events) s->input(e);
      s->timeAdvanced();
    }
    events.clear();
    // Asked after delivery, because handling the events may have changed the timers. A negative
    // answer means that none is due.
    int due = s ? s->msUntilDue() : -1;
    {
      std::lock_guard<std::mutex> l(mu);
      // Checked again because the sink's calls may have drawn something, or read events into
      // Xlib's queue, where poll on the connection would not see them.
      timeout = XQLength(dpy) > 0 ? 0 : any_damage() ? kFlushMs : -1;
    }
    // The earlier of the two wins: waiting damage (16) and a timer in 5 ms give 5; no damage (-1)
    // and a timer in 40 ms give 40.
    if (due >= 0 && (timeout < 0 || due < timeout)) timeout = due;
    // Without the pipe no other thread can interrupt the poll, so the sleep is kept short.
    if (wake_pipe[0] < 0 && (timeout < 0 || timeout > kFlushMs)) timeout = kFlushMs;
  }
}

// ---- the presenter

X11Presenter::X11Presenter(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl to destroy it.
X11Presenter::~X11Presenter() = default;

X11Presenter* X11Presenter::open(const char* display_name) {
  // Calls come from several threads; our own lock orders them, this makes Xlib safe besides.
  static bool threads_ok = XInitThreads() != 0;
  (void)threads_ok;
  auto impl = std::make_unique<Impl>();
  // On failure the partly filled Impl is destroyed on return; its destructor tests the handles
  // before releasing them.
  if (!impl->init(display_name)) return nullptr;
  Impl* d = impl.get();
  if (pipe2(d->wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) d->wake_pipe[0] = d->wake_pipe[1] = -1;
  auto* p = new X11Presenter(std::move(impl));
  // Started last, as run() reads the display and the pipe without the lock. The raw pointer stays
  // good: the move above passed on ownership, not the object.
  d->thread = std::thread([d] { d->run(); });
  return p;
}

int32_t X11Presenter::screenWidth() { return int32_t(DisplayWidth(d_->dpy, d_->screen)); }
int32_t X11Presenter::screenHeight() { return int32_t(DisplayHeight(d_->dpy, d_->screen)); }

uint32_t X11Presenter::tickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - d_->start);
  // Starts at 1000 and wraps to 0 after 2^32 ms, about 49.7 days, so compare ticks by unsigned
  // difference.
  return uint32_t(1000 + ms.count());
}

double X11Presenter::calendarSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void X11Presenter::present(const gdi::Surface& buffer, int32_t x, int32_t y, const gdi::RECT& dirty) {
  // Without a window key: the shown window at that place and of that size.
  TopLevel key = nullptr;
  {
    Impl::Guard l(*d_);
    // Position and size must match exactly. If several windows do, the last in map order is taken;
    // if none does, nothing is drawn. The lock is released before presentTopLevel(), which takes
    // the same non-recursive mutex.
    for (auto& [k, w] : d_->wins)
      if (w.shown && w.rect.left == x && w.rect.top == y && w.rect.right - w.rect.left == buffer.width &&
          w.rect.bottom - w.rect.top == buffer.height)
        key = k;
  }
  if (key) presentTopLevel(key, buffer, x, y, dirty);
}

int X11Presenter::messageBox(const char* text, const char* title, unsigned flags) {
  // No system box on this display: the text goes to the log and the first button answers.
  tb_printf("%s: %s\n", title ? title : "", text ? text : "");
  // The low four bits choose the set of buttons: flags of 0x34 select 4 and return 6.
  switch (flags & 0xF) {
    case 2: return 3;  // abort, retry, ignore
    case 3:
    case 4: return 6;  // yes
    case 5: return 4;  // retry
    default: return 1;
  }
}

void X11Presenter::setInputSink(InputSink* sink) {
  Impl::Guard l(*d_);
  d_->sink = sink;
}

void X11Presenter::topLevelCreate(TopLevel key, const gdi::RECT& r, const char* title) {
  Impl::Guard l(*d_);
  Impl& d = *d_;
  // A second create for the same key is ignored and the existing window stays as it is.
  if (d.find(key)) return;
  XWin w;
  w.rect = RECT{r.left, r.top, r.left + clamp_extent(r.right - r.left), r.top + clamp_extent(r.bottom - r.top)};
  XSetWindowAttributes a{};
  a.event_mask = kEventMask;
  a.background_pixmap = None;  // our image covers it: no flash of another colour
  // On a resize the server keeps the old contents at the top left instead of discarding them.
  a.bit_gravity = NorthWestGravity;
  // A window whose visual or depth differs from the root's needs its own colormap and border
  // pixel, or its creation fails with BadMatch.
  a.colormap = d.colormap;
  a.border_pixel = 0;
  w.xid = XCreateWindow(d.dpy, d.root, w.rect.left, w.rect.top, unsigned(w.rect.right - w.rect.left),
                        unsigned(w.rect.bottom - w.rect.top), 0, d.depth, InputOutput, d.visual,
                        CWEventMask | CWBackPixmap | CWBitGravity | CWColormap | CWBorderPixel, &a);
  if (!w.xid) return;
  // Makes the window manager send a message for the close button, which translate() reports as
  // Close.
  XSetWMProtocols(d.dpy, w.xid, &d.wm_delete, 1);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = w.rect.left;
  hints.y = w.rect.top;
  hints.width = w.rect.right - w.rect.left;
  hints.height = w.rect.bottom - w.rect.top;
  XSetWMNormalHints(d.dpy, w.xid, &hints);
  XStoreName(d.dpy, w.xid, title ? title : "");
  if (d.cursor) XDefineCursor(d.dpy, w.xid, d.cursor);
  // The image is made in its final place: a shared image keeps a pointer to its segment record.
  XWin& placed = d.wins[key] = std::move(w);
  // A failure is not fatal here, because presentTopLevel() makes the image when it finds none.
  d.make_image(placed, placed.rect.right - placed.rect.left, placed.rect.bottom - placed.rect.top);
  XFlush(d.dpy);
}

void X11Presenter::topLevelShow(TopLevel key, bool shown) {
  Impl::Guard l(*d_);
  XWin* w = d_->find(key);
  if (!w || w->shown == shown) return;
  w->shown = shown;
  if (shown) {
    XMapRaised(d_->dpy, w->xid);
    if (w->image) {
      // The server need not keep the contents of an unmapped window, so the whole image is due
      // again.
      w->damage = RECT{0, 0, w->image->width, w->image->height};
      w->damaged = true;
    }
  } else {
    XUnmapWindow(d_->dpy, w->xid);
  }
  XFlush(d_->dpy);
}

void X11Presenter::topLevelPlace(TopLevel key, const gdi::RECT& r) {
  Impl::Guard l(*d_);
  XWin* w = d_->find(key);
  if (!w) return;
  RECT n{r.left, r.top, r.left + clamp_extent(r.right - r.left), r.top + clamp_extent(r.bottom - r.top)};
  if (r_same(n, w->rect)) return;
  // Taken over at once, so that coordinates and later comparisons use the new place; the pending
  // list lets the server's echo be told from a change made elsewhere. The image keeps its size
  // until a picture of the new size is presented.
  w->rect = n;
  w->pending.push_back(n);
  // Bounds the list when the server does not confirm placements.
  if (w->pending.size() > 64) w->pending.pop_front();
  XMoveResizeWindow(d_->dpy, w->xid, n.left, n.top, unsigned(n.right - n.left), unsigned(n.bottom - n.top));
  XFlush(d_->dpy);
}

void X11Presenter::topLevelTitle(TopLevel key, const char* title) {
  Impl::Guard l(*d_);
  XWin* w = d_->find(key);
  if (!w) return;
  XStoreName(d_->dpy, w->xid, title ? title : "");
  XFlush(d_->dpy);
}

void X11Presenter::topLevelIcon(TopLevel key, const char* name, int32_t width, int32_t height, const uint32_t* argb) {
  Impl::Guard l(*d_);
  XWin* w = d_->find(key);
  if (!w) return;
  XSetIconName(d_->dpy, w->xid, name ? name : "");
  if (argb && width > 0 && height > 0) {
    // The icon property holds width, height and the pixels, each in a long of the client side.
    std::vector<unsigned long> data;
    data.reserve(2 + size_t(width) * size_t(height));
    data.push_back(static_cast<unsigned long>(width));
    data.push_back(static_cast<unsigned long>(height));
    // Pixels are read as tightly packed rows: a 16x16 icon makes 2 + 256 = 258 entries.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) data.push_back(argb[i]);
    const Atom icon = XInternAtom(d_->dpy, "_NET_WM_ICON", False);
    XChangeProperty(d_->dpy, w->xid, icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  }
  XFlush(d_->dpy);
}

void X11Presenter::topLevelDestroy(TopLevel key) {
  Impl::Guard l(*d_);
  XWin* w = d_->find(key);
  if (!w) return;
  // The record must still be in the table here: the pointer refers into it, and a shared image
  // needs its segment data to detach.
  d_->free_image(*w);
  XDestroyWindow(d_->dpy, w->xid);
  d_->wins.erase(key);
  if (d_->grab == key) {
    d_->grab = nullptr;
    // The grab is rebuilt rather than just released, so that an active confinement survives the
    // capturing window.
    d_->regrab_locked();
  }
  XFlush(d_->dpy);
}

// Copies the dirty part into the window's image; sending it is left to the next push. Hidden
// windows are updated as well, so showing one later brings up its latest picture.
void X11Presenter::presentTopLevel(TopLevel key, const gdi::Surface& b, int32_t, int32_t, const gdi::RECT& dirty) {
  if (!b.bits || b.bpp != 32) return;
  Impl::Guard l(*d_);
  XWin* w = d_->find(key);
  if (!w) return;
  if (!w->image || w->image->width != b.width || w->image->height != b.height) {
    if (!d_->make_image(*w, b.width, b.height)) return;
    // A side outside 1 to 16384 was clamped. Copying rows of the original size into such an image
    // would run past its end, so the picture is dropped.
    if (w->image->width != b.width || w->image->height != b.height) return;  // beyond the size we show
  }
  RECT d{std::max(dirty.left, 0), std::max(dirty.top, 0), std::min(dirty.right, b.width), std::min(dirty.bottom, b.height)};
  if (r_empty(d)) return;
  for (int32_t y = d.top; y < d.bottom; ++y) {
    const uint32_t* src = gdi::surface_row32(&b, y);
    // Rows are stepped by the image's own line length, which may be more than the width times 4.
    auto* dst = reinterpret_cast<uint32_t*>(w->image->data + size_t(y) * size_t(w->image->bytes_per_line));
    std::memcpy(dst + d.left, src + d.left, size_t(d.right - d.left) * 4);
  }
  // Joined with damage still waiting, so that several pictures between two pushes lose nothing.
  w->damage = w->damaged ? r_union(w->damage, d) : d;
  w->damaged = true;
}

void X11Presenter::wake() { d_->wake(); }

void X11Presenter::flush() {
  Impl::Guard l(*d_);
  d_->flush_locked();
}

void X11Presenter::setCursorShape(const CursorShape* shape) {
  Impl::Guard l(*d_);
  Impl& d = *d_;
  Cursor c = 0;
  bool made = false;
  if (!shape || shape->standard) {
    int32_t id = shape ? shape->standard : 32512;
    auto it = d.font_cursors.find(id);
    if (it != d.font_cursors.end()) {
      c = it->second;
    } else {
      // Ids without a glyph of their own show the arrow, and are cached under their own id.
      unsigned glyph = id == 32513 ? XC_xterm : id == 32514 ? XC_watch : id == 32515 ? XC_crosshair : XC_left_ptr;
      c = XCreateFontCursor(d.dpy, glyph);
      d.font_cursors[id] = c;
    }
  } else if (shape->width > 0 && shape->height > 0 && shape->and_plane && shape->xor_plane) {
    // X shows a mask of pixels in one of two colours: black and white come through as they are;
    // inverted pixels, which X cannot show, become black.
    int32_t wd = shape->width, ht = shape->height, xs = (wd + 7) / 8;
    std::vector<char> src(size_t(xs) * size_t(ht)), mask(src.size());
    for (int32_t y = 0; y < ht; ++y)
      for (int32_t x = 0; x < wd; ++x) {
        // The source planes hold the leftmost pixel in the highest bit, X bitmaps in the lowest.
        // For x = 10 that is byte 1 in both, bit 5 in the source and bit 2 in the result.
        size_t at = size_t(y) * size_t(shape->stride) + size_t(x / 8);
        int bit = 7 - x % 8;
        bool a = (shape->and_plane[at] >> bit) & 1, o = (shape->xor_plane[at] >> bit) & 1;
        size_t to = size_t(y) * size_t(xs) + size_t(x / 8);
        // The AND and XOR bits combine as 0,0 black; 0,1 white; 1,0 transparent; 1,1 inverted.
        // Mask marks the pixels that are drawn, src the white ones among them.
        if (!a || o) mask[to] = char(mask[to] | (1 << (x % 8)));
        if (!a && o) src[to] = char(src[to] | (1 << (x % 8)));
      }
    Pixmap ps = XCreateBitmapFromData(d.dpy, d.root, src.data(), unsigned(wd), unsigned(ht));
    Pixmap pm = XCreateBitmapFromData(d.dpy, d.root, mask.data(), unsigned(wd), unsigned(ht));
    XColor white{}, black{};
    white.red = white.green = white.blue = 0xFFFF;
    white.flags = black.flags = DoRed | DoGreen | DoBlue;
    // The hot spot is clamped because X rejects one that lies outside the shape.
    c = XCreatePixmapCursor(d.dpy, ps, pm, &white, &black, unsigned(std::clamp(shape->hot_x, 0, wd - 1)),
                            unsigned(std::clamp(shape->hot_y, 0, ht - 1)));
    XFreePixmap(d.dpy, ps);
    XFreePixmap(d.dpy, pm);
    made = true;
  }
  // The windows get the new cursor before the old one is freed. With none, they show their
  // parent's.
  for (auto& [k, w] : d.wins) XDefineCursor(d.dpy, w.xid, c ? c : None);
  if (d.cursor_made && d.cursor) XFreeCursor(d.dpy, d.cursor);
  d.cursor = c;
  d.cursor_made = made;
  XFlush(d.dpy);
}

void X11Presenter::capturePointer(TopLevel w) {
  Impl::Guard l(*d_);
  if (d_->grab == w) return;
  d_->grab = w;
  d_->regrab_locked();
}

void X11Presenter::confinePointer(const gdi::RECT* r) {
  Impl::Guard l(*d_);
  // Null or an empty rectangle ends the confinement; a capture in force is then grabbed again
  // without it.
  d_->confined = r != nullptr && !r_empty(*r);
  if (d_->confined) d_->confine = *r;
  d_->regrab_locked();
}

void X11Presenter::warpPointer(int32_t x, int32_t y) {
  Impl::Guard l(*d_);
  // With the root as destination and no source window, x and y are absolute screen coordinates.
  XWarpPointer(d_->dpy, None, d_->root, 0, 0, 0, 0, x, y);
  XFlush(d_->dpy);
}

void X11Presenter::setClipboardBitmap(const gdi::Surface& b) {
  if (!b.bits || b.bpp != 32 || b.width <= 0 || b.height <= 0) return;
  // A BMP file: 32-bit rows bottom-up, as image/bmp readers expect.
  uint32_t pixels = uint32_t(b.width) * uint32_t(b.height) * 4, offset = 14 + 40;
  std::vector<uint8_t> f(offset + pixels);
  gdi::BITMAPFILEHEADER fh = gdi::BITMAPFILEHEADER{0x4D42, offset + pixels, 0, 0, offset};
  gdi::BITMAPINFOHEADER ih{};
  ih.biSize = 40;
  ih.biWidth = b.width;
  ih.biHeight = b.height;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biSizeImage = pixels;
  std::memcpy(f.data(), &fh, 14);
  std::memcpy(f.data() + 14, &ih, 40);
  // Row 0 goes last: with a height of 3 it lands in file row 2. The file is built before the lock
  // is taken, so a large copy does not hold up the input thread.
  for (int32_t y = 0; y < b.height; ++y)
    std::memcpy(f.data() + offset + size_t(b.height - 1 - y) * size_t(b.width) * 4, gdi::surface_row32(&b, y),
                size_t(b.width) * 4);
  Impl::Guard l(*d_);
  d_->clip_bmp = std::move(f);
  XSetSelectionOwner(d_->dpy, d_->clipboard, d_->selection_win, CurrentTime);
  XFlush(d_->dpy);
}

unsigned long X11Presenter::nativeWindow(TopLevel key) {
  Impl::Guard l(*d_);
  XWin* w = d_->find(key);
  return w ? w->xid : 0;
}

bool X11Presenter::usesSharedMemory() {
  // The answer can change from true to false once a window's image has failed to attach.
  Impl::Guard l(*d_);
  return d_->shm_ok;
}

std::string X11Presenter::clipboardBmp() {
  Impl::Guard l(*d_);
  return std::string(d_->clip_bmp.begin(), d_->clip_bmp.end());
}

bool install_display_presenter(bool background) {
  const char* name = std::getenv("DISPLAY");
  // Also returns false when DISPLAY is unset or empty; the presenter in use is then left as it
  // was.
  if (background || !name || !name[0]) return false;
  X11Presenter* p = X11Presenter::open(name);
  if (!p) {
    tb_printf("install_display_presenter: no display, running without windows on screen\n");
    return false;
  }
  // Kept for the life of the process, as the headless default is.
  set_presenter(p);
  return true;
}

}  // namespace present

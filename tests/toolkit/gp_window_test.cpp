// Platform windows: start-up once, the main window and child windows, the window procedures'
// paint, size, close and destroy handling.
#include <gtest/gtest.h>

#include <vector>

#include "platform/present/headless_presenter.h"
#include "support/capture_printf.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/gp_window_fixture.h"

namespace gp_window_test {
namespace {

using gptest::GpWindowFixture;
using namespace win;

TEST_F(GpWindowFixture, TheMainWindowIsMaximisedTitledAndRegisteredAsTwoMessageSources) {
  RECT r;
  GetWindowRect(main->handle, &r);
  EXPECT_EQ(r.right, 800) << "no saved placement: maximised";
  EXPECT_EQ(r.bottom, 600);
  char title[32];
  GetWindowTextA(main->handle, title, sizeof title);
  EXPECT_STREQ(title, "Tessaray");
  EXPECT_EQ(main->cursor_off, 1);
  ASSERT_NE(main->companion, nullptr);
  EXPECT_TRUE(dev_device_present(intptr_t(main->handle)));
  EXPECT_TRUE(dev_device_present(0));
  EXPECT_EQ(gp_windowCount(), 1);
  EXPECT_GE(gptest::g_exposes.load(), 1) << "the first paint became an expose event";
}

TEST_F(GpWindowFixture, SecondStartUpsAndMainWindowsAreRefused) {
  CapturePrintf cap;
  EXPECT_EQ(gp_initialize(), -1);
  EXPECT_EQ(gp_create(nullptr, nullptr), nullptr) << "a null parent asks for a second main window";
  EXPECT_EQ(cap.text(), "gp_initialize called more than oncegp_createMain called more than onece");
}

TEST_F(GpWindowFixture, ChildWindowsAreClampedToTheScreen) {
  GpRect r{-10, 5, 900, 50};
  windowId* c = gp_create(main, &r);
  ASSERT_NE(c, nullptr);
  RECT wr;
  GetWindowRect(c->handle, &wr);
  EXPECT_EQ(wr.left, 0);
  EXPECT_EQ(wr.right - wr.left, 801) << "cut so that its right edge is the screen width + 1";
  EXPECT_EQ(gp_windowCount(), 2);
  // The same on the other axis; a window that fits, to its last pixel, keeps its size.
  GpRect tall{5, -3, 50, 700}, fits{0, 0, 800, 600};
  windowId* t = gp_create(main, &tall);
  windowId* f = gp_create(main, &fits);
  ASSERT_TRUE(t && f);
  GetWindowRect(t->handle, &wr);
  EXPECT_EQ(wr.top, 0);
  EXPECT_EQ(wr.bottom - wr.top, 601);
  EXPECT_EQ(wr.right - wr.left, 50);
  GetWindowRect(f->handle, &wr);
  EXPECT_EQ(wr.right - wr.left, 800);
  EXPECT_EQ(wr.bottom - wr.top, 600);
  gp_destroy(f);
  gp_destroy(t);
  gp_destroy(c);
  EXPECT_EQ(gp_windowCount(), 1);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "a child's end posts no quit";
}

TEST_F(GpWindowFixture, TheTableHoldsThirtyWindows) {
  // The main window and 29 children fill it; a 31st window exists but is left out.
  std::vector<windowId*> children;
  GpRect r{0, 0, 10, 10};
  for (int i = 0; i < 30; ++i) children.push_back(gp_create(main, &r));
  for (windowId* c : children) ASSERT_NE(c, nullptr);
  EXPECT_EQ(gp_windowCount(), 30);
  EXPECT_TRUE(IsWindow(children.back()->handle));
  char text[32];
  GetWindowTextA(children.front()->handle, text, sizeof text);
  EXPECT_STREQ(text, "TSChild");
  gp_destroy(children.front());
  EXPECT_EQ(gp_windowCount(), 29);
  for (size_t i = 1; i < children.size(); ++i) gp_destroy(children[i]);
  EXPECT_EQ(gp_windowCount(), 1);
}

TEST_F(GpWindowFixture, DestroyingTheLastWindowPostsQuitAndStopsItsSources) {
  HWND h = main->handle;
  gp_destroy(main);
  main = nullptr;
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(dev_device_present(intptr_t(h)));
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(GpWindowFixture, CloseCommandEndsTheBaseLoopWithoutDestroying) {
  SendMessageA(main->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(gptest::g_terminates.load(), 1);
  EXPECT_TRUE(IsWindow(main->handle));
}

TEST_F(GpWindowFixture, PaintAndSizeBecomeExposeAndResizeEvents) {
  int before = gptest::g_exposes, resizes = gptest::g_resizes;
  RECT part{10, 20, 30, 25};
  InvalidateRect(main->handle, &part, 0);
  drain();
  EXPECT_EQ(gptest::g_exposes, before + 1);
  EXPECT_EQ(pt_x(gp_currentEvent.position), 9);
  EXPECT_EQ(pt_y(gp_currentEvent.position), 19);
  EXPECT_EQ(pt_x(gp_currentEvent.extent), 22);
  EXPECT_EQ(pt_y(gp_currentEvent.extent), 7);
  MoveWindow(main->handle, 0, 0, 300, 200, 1);
  EXPECT_EQ(gptest::g_resizes.load(), resizes + 1);
}

TEST_F(GpWindowFixture, TheCursorPropertyIsShownOverTheClientArea) {
  Cursor mine{0};
  SetPropA(main->handle, "cursor", intptr_t(&mine));
  SendMessageA(main->handle, WM_SETCURSOR, WPARAM(main->handle), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), &mine);
  SetCursor(nullptr);
  SendMessageA(main->handle, WM_SETCURSOR, WPARAM(main->handle), MAKELPARAM(HTCLIENT, 0));
  EXPECT_EQ(GetCursor(), nullptr) << "no mouse message: nothing set";
  // Over the client area and the caption only.
  struct Hit {
    int hit;
    bool sets;
  } const hits[] = {{0, false}, {HTCLIENT, true}, {HTCAPTION, true}, {HTCAPTION + 1, false}};
  for (const Hit& h : hits) {
    SetCursor(nullptr);
    SendMessageA(main->handle, WM_SETCURSOR, WPARAM(main->handle), MAKELPARAM(h.hit, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), h.sets ? &mine : nullptr) << h.hit;
  }
}

// A second session after shut-down, in the same process and without any reset between: the
// window layer starts again and reads its own input as the first time, nothing of the first
// session's (a key still held, input never read) reaching it.
TEST(GpSession, ASecondSessionAfterShutDownStartsFresh) {
  for (int session = 0; session < 2; ++session) {
    present::HeadlessPresenter screen(800, 600);
    present::set_presenter(&screen);
    ASSERT_EQ(gp_initialize(), 0) << session;
    GpRect r{0, 0, 400, 300};
    windowId* w = gp_createMain(&r);
    ASSERT_NE(w, nullptr) << session;
    screen.mouseMove(30 + session, 40);
    gp_currentEvent = gpEvent{};
    int code = 0;
    for (int i = 0; i < 10 && gp_currentEvent.type != kEvCursorMove; ++i) code = gp_readEvent(w, &gp_currentEvent);
    EXPECT_EQ(code, kReadMessage) << session;
    EXPECT_EQ(gp_currentEvent.type, kEvCursorMove) << session;
    EXPECT_EQ(pt_x(gp_currentEvent.position), 30 + session) << session;
    EXPECT_EQ(gp_currentEvent.modifiers, 0) << session;
    // Left for the shut-down: a key held down and input never read.
    screen.key(VK_LSHIFT, true);
    screen.mouseMove(99, 99);
    EXPECT_EQ(gp_shutdown(), 0);
    present::set_presenter(nullptr);
  }
}

}  // namespace
}  // namespace gp_window_test

/*
 * Draws and manages windows through the gp_ calls on a headless screen, then checks the outcome in
 * the pixels, the window records and the system's own state. Most drawing tests paint the 100 x 80
 * child window white, make their calls in the child's coordinates and read back with cpx, which
 * adds the child's offset (50, 40) and reads the main window. Reading through the main window also
 * shows paint that has leaked out of the child. Font records, the pointer's display count, the
 * display lock and the clipboard are shared beyond a single window, so those tests follow counts
 * and ownership over a sequence of calls whose order matters.
 */
#include "toolkit/platform/gp_api.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/hooks.h"
#include "gp_api_fixture.h"
#include "platform/win/cursor.h"
#include "support/capture_printf.h"
#include "toolkit/platform/gp_clipboard.h"
#include "toolkit/platform/gp_text.h"
#include "toolkit/platform/mp_pixmap.h"

namespace gp_api_test {
namespace {
using namespace gptest;
using namespace gdi;

class GpApiTest : public GpApiFixture {};

TEST_F(GpApiTest, ClipToWindow) {
  // The child's client area is 100 x 80. {-10, -5, 30, 40} loses 10 columns and 5 rows and becomes
  // {0, 0, 20, 35}. The row at 30000 ends at 40000, beyond a signed 16-bit number, and the last
  // row reaches from -32000 to 767, so it covers the whole area.
  struct Case {
    GpRect in;
    int answer;
    GpRect out;
  } cases[] = {
      {{10, 20, 30, 40}, 0, {10, 20, 30, 40}},
      {{-10, -5, 30, 40}, 0, {0, 0, 20, 35}},
      {{90, 70, 30, 40}, 0, {90, 70, 10, 10}},
      {{100, 0, 5, 5}, -1, {}},     // just right of the client area
      {{0, 0, 0, 10}, -1, {}},      // no width
      {{-20, 0, 20, 10}, -1, {}},   // ends where the client area starts
      {{30000, 0, 10000, 10}, -1, {}},  // far outside, without wrapping into view
      {{-32000, -32000, 32767, 32767}, 0, {0, 0, 100, 80}},
  };
  for (const Case& c : cases) {
    GpRect out{-1, -1, -1, -1};
    EXPECT_EQ(gp_clipToWindow(child, &c.in, &out), c.answer) << c.in.x << "," << c.in.y;
    // The rectangle is compared only on success; the empty ones in the table are never looked at.
    if (c.answer == 0) {
      EXPECT_EQ(out.x, c.out.x);
      EXPECT_EQ(out.y, c.out.y);
      EXPECT_EQ(out.width, c.out.width);
      EXPECT_EQ(out.height, c.out.height);
    }
  }
  GpRect r{0, 0, 10, 10};
  EXPECT_EQ(gp_clipToWindow(nullptr, &r, nullptr), -1);
}

TEST_F(GpApiTest, FillsStayInsideTheWindowAndFollowTheRule) {
  fillChild(kWhite);
  // Reaches from -10 up to but not including 20, so 19 is the last red column and row in the
  // child.
  GpRect r{-10, -10, 30, 30};
  gp_fillRect(child, &r, red, 3);
  EXPECT_EQ(cpx(0, 0), rgb(red));
  EXPECT_EQ(cpx(19, 19), rgb(red));
  EXPECT_EQ(cpx(20, 19), rgb(kWhite));
  EXPECT_EQ(px(kChildX - 1, kChildY), kMainBackground);  // the main window left of the child
  // Exclusive or twice puts back what was there.
  gp_fillRect(child, &r, blue, 6);
  EXPECT_NE(cpx(5, 5), rgb(red));
  gp_fillRect(child, &r, blue, 6);
  EXPECT_EQ(cpx(5, 5), rgb(red));
  EXPECT_EQ(gp_fillRect(nullptr, &r, red, 3), 0);
}

TEST_F(GpApiTest, PointsLinesAndEllipses) {
  fillChild(kWhite);
  // The child is 100 wide, so columns 100 and -1 are the first ones beyond its two edges.
  // Unbounded, those points would land in the main window, which is checked below.
  GpPoint p{3, 4}, outside{kChildW, 4}, negative{-1, 4};
  gp_drawPoint(child, &p, red, 3);
  gp_drawPoint(child, &outside, red, 3);
  gp_drawPoint(child, &negative, red, 3);
  EXPECT_EQ(cpx(3, 4), rgb(red));
  EXPECT_EQ(cpx(2, 4), rgb(kWhite));
  EXPECT_EQ(px(kChildX + kChildW, kChildY + 4), kMainBackground);
  EXPECT_EQ(px(kChildX - 1, kChildY + 4), kMainBackground);
  gp_drawPoint(child, &p, red, 6);  // red xor red
  EXPECT_EQ(cpx(3, 4), RGB(0, 0, 0));
  // While a capture wider than the window draws every window, the window's own size still
  // bounds the points: the last column and row are drawn, the next ones are not.
  paletteEntry* print = gp_printPaletteTable();
  // The capture takes its colours from the print palette, so both entries get known values for the
  // shot and are put back afterwards.
  const paletteEntry kept[2] = {print[kWhite], print[red]};
  print[kWhite] = paletteEntry{255, 255, 255, 0};
  print[red] = paletteEntry{.blue = 0, .green = 0, .red = 255, .flags = 0};
  // The capture is 104 x 84, four more than the child each way, so it leaves room for a point that
  // passes the child's edge to show up.
  ASSERT_EQ(gp_beginCapture(pt_make(0, 0), pt_make(kChildW + 4, kChildH + 4), 0), 1);
  const GpRect around{0, 0, kChildW + 4, kChildH + 4};
  gp_fillRect(main, &around, kWhite, 3);
  // In pairs, the last place inside and the first outside: columns 99 and 100, then rows 79 and
  // 80. Each point has its own row or column so that none hides another.
  const GpPoint edges[] = {{kChildW - 1, 4}, {kChildW, 6}, {3, kChildH - 1}, {5, kChildH}};
  for (const GpPoint& e : edges) gp_drawPoint(child, &e, red, 3);
  gp_endCapture();
  HBITMAP shot = nullptr;
  ASSERT_EQ(gp_captureBitmap(&shot, 0, 0, 0), 0);
  print[kWhite] = kept[0], print[red] = kept[1];
  // White here proves that the fill reached past the child's width, so white at column 100 below
  // means a point left out and not an empty capture. The child's points are found at its own
  // coordinates, without the offset (50, 40). These values have red in the high byte, unlike the
  // COLORREFs of px.
  EXPECT_EQ(surface_get(&shot->s, kChildW + 2, 4), 0xFFFFFFu);
  EXPECT_EQ(surface_get(&shot->s, kChildW - 1, 4), 0xFF0000u);
  EXPECT_EQ(surface_get(&shot->s, kChildW, 6), 0xFFFFFFu);
  EXPECT_EQ(surface_get(&shot->s, 3, kChildH - 1), 0xFF0000u);
  EXPECT_EQ(surface_get(&shot->s, 5, kChildH), 0xFFFFFFu);
  // The bitmap handed out is deleted here, apart from the capture, which gp_freeCapture releases.
  DeleteObject(shot);
  gp_freeCapture();

  // A line is clipped to its rectangle, both end points drawn.
  GpPoint a{-20, 10}, b{200, 10};
  // Covers columns 10 to 29, so 9 and 30 must stay white although the line runs on past both.
  GpRect clip{10, 0, 20, 80};
  gp_drawLine(child, &a, &b, &clip, green, 3);
  EXPECT_EQ(cpx(9, 10), rgb(kWhite));
  EXPECT_EQ(cpx(10, 10), rgb(green));
  EXPECT_EQ(cpx(29, 10), rgb(green));
  EXPECT_EQ(cpx(30, 10), rgb(kWhite));

  // Ellipses only with corners inside the window.
  GpRect all{0, 0, kChildW, kChildH};
  GpPoint c1{40, 30}, c2{60, 50}, far{kChildW + 1, 50}, neg{-1, 30};
  gp_drawEllipse(child, &neg, &c2, 1, blue, blue, 3, &all);
  gp_drawEllipse(child, &c1, &far, 1, blue, blue, 3, &all);
  // Either ellipse would have covered (50, 40), so white shows that a corner outside the window
  // drops the whole ellipse and does not merely clip it.
  EXPECT_EQ(cpx(50, 40), rgb(kWhite));
  gp_drawEllipse(child, &c1, &c2, 1, blue, blue, 3, &all);
  EXPECT_EQ(cpx(50, 40), rgb(blue));
  EXPECT_EQ(cpx(39, 40), rgb(kWhite));
}

TEST_F(GpApiTest, DrawImageCutsToWhatThePixmapHasPastTheSource) {
  fillChild(kWhite);
  // 100 columns wide. Starting at source column 10 leaves 90 of them, so the 200 wide target is
  // filled from 0 to 89 and column 90 stays white.
  mp_pixmap* pm = mp_create(pt_make(100, 10));
  GpRect all{0, 0, 100, 10}, first{0, 0, 10, 10};
  mp_fill(pm, &all, 3, red);
  mp_fill(pm, &first, 3, blue);
  GpRect r{0, 0, 200, 10};
  GpPoint src{10, 0};
  gp_drawImage(child, &r, 3, pm, nullptr, &src);
  EXPECT_EQ(cpx(0, 0), rgb(red));  // the blue columns are left of the source point
  EXPECT_EQ(cpx(89, 9), rgb(red));
  EXPECT_EQ(cpx(90, 0), rgb(kWhite));  // 90 columns copied

  // A mask, a pixmap without a bitmap or a rectangle off the window: nothing.
  fillChild(kWhite);
  int mask = 0;
  gp_drawImage(child, &r, 3, pm, &mask, nullptr);
  GpRect off{-300, 0, 200, 10};
  gp_drawImage(child, &off, 3, pm, nullptr, nullptr);
  mp_pixmap bare{100, 10, 32, nullptr};
  gp_drawImage(child, &r, 3, &bare, nullptr, nullptr);
  EXPECT_EQ(cpx(0, 0), rgb(kWhite));
  mp_destroy(pm);
}

TEST_F(GpApiTest, ReadImageAndScreenToMemory) {
  fillChild(kWhite);
  GpRect dot{5, 6, 1, 1};
  gp_fillRect(child, &dot, red, 3);

  GpRect box{0, 0, 20, 10}, flat{0, 0, 0, 10}, strip{2, 0, 6, 10};
  // Without a pixmap to fill, the call makes one of the rectangle's size, which the caller must
  // destroy.
  mp_pixmap* pm = gp_readImage(child, &box, nullptr, nullptr);
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->width, 20);
  GpPoint q{5, 6};
  // mp_getPixel gives the palette index, so it is compared with red itself and not with rgb(red).
  EXPECT_EQ(mp_getPixel(pm, &q), red);
  // A rectangle starting left of the window keeps each pixel where it belongs.
  GpRect shifted{-4, 0, 20, 10};
  mp_fill(pm, nullptr, 3, kWhite);
  // A pixmap passed in is filled and returned, so there is still only one to destroy. The
  // rectangle starts at -4, which puts the window's column 5 at column 9 of the pixmap.
  EXPECT_EQ(gp_readImage(child, &shifted, pm, nullptr), pm);
  GpPoint q2{9, 6};
  EXPECT_EQ(mp_getPixel(pm, &q2), red);
  mp_destroy(pm);

  // A target without width cannot take pixels: the call gives null and leaves the pixmap to the
  // caller.
  mp_pixmap* empty = mp_create(pt_make(0, 5));
  EXPECT_EQ(gp_readImage(child, &box, empty, nullptr), nullptr);
  EXPECT_EQ(gp_readImage(child, &flat, nullptr, nullptr), nullptr);
  mp_destroy(empty);

  // 8-bit rows padded to 4 bytes.
  std::vector<uint8_t> rows(8 * 10, 0xEE);
  ASSERT_EQ(gp_screenToMemory(child, &strip, rows.data()), 0);
  // The strip starts at column 2 and is 6 wide, padded to 8 bytes a row. The dot at (5, 6) is thus
  // column 3 of row 6, byte 51.
  EXPECT_EQ(rows[6 * 8 + 3], red);
  EXPECT_EQ(rows[6 * 8 + 2], kWhite);
  EXPECT_EQ(rows[0], kWhite);
  GpRect off{500, 0, 6, 10};
  EXPECT_EQ(gp_screenToMemory(child, &off, rows.data()), -1);
}

TEST_F(GpApiTest, PatternsAndCopies) {
  fillChild(kWhite);
  mp_pixmap* tile = mp_create(pt_make(2, 2));
  mp_fill(tile, nullptr, 3, kWhite);
  GpPoint d{0, 0};
  // One blue pixel in a white 2 x 2 tile. With the offset (1, 1) it falls on (11, 11) in the area
  // at (10, 10) and repeats every two pixels, as at (13, 13).
  mp_putpixel(tile, &d, blue, 3);
  GpRect area{10, 10, 6, 6};
  GpPoint offset{1, 1};
  gp_fillPattern(child, tile, &area, &offset, 3);
  EXPECT_EQ(cpx(11, 11), rgb(blue));
  EXPECT_EQ(cpx(13, 13), rgb(blue));
  EXPECT_EQ(cpx(12, 11), rgb(kWhite));
  // The pattern carried on would be blue here too, so white shows that the fill stops at the
  // area's edge.
  EXPECT_EQ(cpx(9, 9), rgb(kWhite));
  mp_destroy(tile);

  // Copies the blue pixel the pattern has just left at (11, 11), so this step depends on the one
  // before.
  GpRect src{11, 11, 1, 1};
  GpPoint to{40, 40};
  gp_copyArea(child, &src, &to, 3);
  EXPECT_EQ(cpx(40, 40), rgb(blue));
}

TEST_F(GpApiTest, TextIsWrittenInsideItsClipOnly) {
  // Has to be in place before the call with a null font, which fails with -1 and prints its
  // complaint.
  CapturePrintf out;
  GpRect all{0, 0, kChildW, kChildH};
  GpPoint at{2, 2};
  EXPECT_EQ(gp_textwrite(child, &at, "Hi", 2, nullptr, kBlack, kWhite, &all, 3), -1);
  EXPECT_NE(out.text().find("gp_textwrite: Invalid font (0)"), std::string::npos);

  GpFontRecord* f = gp_loadfont("Courier New(-16)");
  ASSERT_NE(f, nullptr);
  fillChild(kWhite);
  GpRect off{kChildW, 0, 10, 10};
  EXPECT_EQ(gp_textwrite(child, &at, "MMMM", 4, f, kBlack, kWhite, &off, 3), -1);
  // Twelve columns, while the text starts at column 2 and is wider than that, so ink and
  // background would both reach column 12 if the clip were ignored.
  GpRect left{0, 0, 12, kChildH};
  EXPECT_EQ(gp_textwrite(child, &at, "MMMM", 4, f, kBlack, red, &left, 3), 0);
  int black_left = 0, red_left = 0, drawn_right = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      COLORREF c = cpx(x, y);
      if (x < 12) black_left += c == rgb(kBlack), red_left += c == rgb(red);
      else drawn_right += c != rgb(kWhite);
    }
  EXPECT_GT(black_left, 0);
  EXPECT_GT(red_left, 0);  // an opaque background
  EXPECT_EQ(drawn_right, 0);

  // A transparent background leaves the white, and wide text after its mark writes the same ink.
  fillChild(kWhite);
  EXPECT_EQ(gp_textwrite(child, &at, "Ab", 2, f, kBlack, 0xFFFF, &all, 3), 0);
  std::vector<COLORREF> narrow;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) narrow.push_back(cpx(x, y));
  EXPECT_EQ(std::count(narrow.begin(), narrow.end(), rgb(red)), 0);
  EXPECT_GT(std::count(narrow.begin(), narrow.end(), rgb(kBlack)), 0);
  fillChild(kWhite);
  // The length passed below is 2, the number of characters without the mark, not the number of
  // bytes. The text is copied into a char buffer because the call takes both kinds of text through
  // the same parameter.
  const char16_t wide[] = {0xFEFF, u'A', u'b', 0};
  char buf[sizeof wide];
  std::memcpy(buf, wide, sizeof wide);
  EXPECT_EQ(gp_textwrite(child, &at, buf, 2, f, kBlack, 0xFFFF, &all, 3), 0);
  std::vector<COLORREF> w;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) w.push_back(cpx(x, y));
  EXPECT_EQ(w, narrow);
  gp_releaseFont(f);
}

// Uses plain TEST on purpose of its check: the fixture would set up the display, and then the font
// would load.
TEST(GpApiFonts, LoadFontNeedsTheDisplay) {
  CapturePrintf out;
  EXPECT_EQ(gp_loadfont("Courier New(-16)"), nullptr);
  EXPECT_NE(out.text().find("gp_loadfont: display not initialized first"), std::string::npos);
}

TEST_F(GpApiTest, FontRecordsAreShared) {
  GpFontRecord* a = gp_loadfont("Arial(-12B)");
  GpFontRecord* b = gp_loadfont("Arial(-12B)");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // Both loads return the same record and each adds one to its count, so each needs its own
  // release. After the second release a must not be read again.
  EXPECT_EQ(a->count, 2);
  EXPECT_GT(gp_fontHeight(a), 0);
  gp_releaseFont(b);
  EXPECT_EQ(a->count, 1);
  gp_releaseFont(a);
  EXPECT_EQ(gp_loadfont("arial(-12)"), nullptr);  // the face is written exactly
}

TEST_F(GpApiTest, PointerSwitchedOffAndOnByCount) {
  // ShowCursor(1) adds one to the display count and returns the new value; the pointer shows from
  // 0 up. The loop gives a visible pointer to start from, whatever was left before.
  while (win::ShowCursor(1) < 0) {
  }
  int shown = win::CursorDisplayCount();
  gp_cursorOff(child);
  EXPECT_LT(win::CursorDisplayCount(), 0);
  gp_cursorOff(child);
  // Two calls switched it off, so this first one back leaves cursor_off above 0 and the pointer
  // hidden; the second shows it.
  gp_cursorOn(child);
  EXPECT_LT(win::CursorDisplayCount(), 0);  // still one off
  gp_cursorOn(child);
  EXPECT_GE(win::CursorDisplayCount(), 0);
  EXPECT_EQ(child->cursor_off, 0);
  gp_cursorOn(child);  // an extra one does not go below 0
  EXPECT_EQ(child->cursor_off, 0);
  (void)shown;

  // The main window starts switched off once: an off before the first on does not hide.
  EXPECT_EQ(main->cursor_off, 1);
  int before = win::CursorDisplayCount();
  gp_cursorOff(main);
  EXPECT_EQ(win::CursorDisplayCount(), before);
  // Set back to its starting value by hand, whatever the call above did to it. The loop then hides
  // the pointer, so that a single gp_cursorOn has something to show.
  main->cursor_off = 1;
  while (win::ShowCursor(0) >= 0) {
  }
  gp_cursorOn(main);
  EXPECT_GE(win::CursorDisplayCount(), 0);
  EXPECT_EQ(main->cursor_off, 0);
}

TEST_F(GpApiTest, WindowCursorIsSetAtOnceOnlyUnderThePointer) {
  // 32 x 32 pixels at one bit each are 128 bytes a plane. Ones in the and plane with zeros in the
  // xor plane leave the screen as it is, so the cursor is invisible.
  std::vector<uint8_t> and_plane(128, 0xFF), xor_plane(128, 0);
  gpCursor c{win::CreateCursor(nullptr, 0, 0, 32, 32, and_plane.data(), xor_plane.data())};
  // Cleared first, so that GetCursor tells whether the next call set a cursor.
  win::SetCursor(nullptr);
  win::POINT p{kChildX + 300, kChildY + 300};
  win::ClientToScreen(main->handle, &p);
  win::SetCursorPos(p.x, p.y);
  gp_setWindowCursor(child, &c);
  // The cursor is kept with the window even while the pointer is elsewhere; only showing it at
  // once depends on the pointer's position.
  EXPECT_EQ(win::GetPropA(child->handle, "cursor"), reinterpret_cast<intptr_t>(c.cursor));
  EXPECT_EQ(win::GetCursor(), nullptr);
  p = win::POINT{kChildX + 5, kChildY + 5};
  win::ClientToScreen(main->handle, &p);
  win::SetCursorPos(p.x, p.y);
  gp_setWindowCursor(child, &c);
  EXPECT_EQ(win::GetCursor(), c.cursor);
  // The main window's cursor shows over its children too.
  win::SetCursor(nullptr);
  gp_setWindowCursor(main, &c);
  EXPECT_EQ(win::GetCursor(), c.cursor);
  win::DestroyCursor(c.cursor);
}

// The count is shared by the windows: locking the child after the main window gives 2. Unlocking
// returns 0 only when it drops the last lock, and -1 both while a lock remains and when there was
// none.
TEST_F(GpApiTest, DisplayLockCount) {
  EXPECT_EQ(gp_unlockDisplay(main), -1);
  EXPECT_EQ(gp_lockDisplay(main), 1);
  EXPECT_EQ(gp_lockDisplay(child), 2);
  EXPECT_EQ(gp_unlockDisplay(main), -1);
  EXPECT_EQ(gp_unlockDisplay(main), 0);
  EXPECT_EQ(gp_unlockDisplay(main), -1);
  EXPECT_EQ(gp_lockDisplay(nullptr), 0);
}

TEST_F(GpApiTest, GeometryAndBounds) {
  GpPoint at{5, 6};
  gp_moveWindow(child, &at);
  RECT r;
  win::GetWindowRect(child->handle, &r);
  RECT m;
  win::GetWindowRect(main->handle, &m);
  // GetWindowRect answers in screen coordinates, so the child's place in its parent is the
  // difference of the two.
  EXPECT_EQ(r.left - m.left, 5);
  EXPECT_EQ(r.top - m.top, 6);
  GpPoint size{70, 30};
  gp_sizeWindow(child, &size);
  GpRect client;
  int colors = 0;
  gp_windowSize(child, &client, &colors);
  EXPECT_EQ(client.width, 70);
  EXPECT_EQ(client.height, 30);
  EXPECT_EQ(colors, gp_numColors());

  // A top-level window goes to the origin, however often it is asked.
  win::ShowWindow(main->handle, win::SW_SHOWNORMAL);
  GpPoint origin{30, 20};
  gp_moveWindow(main, &origin);
  // Asked twice because a move counted from the present place would end at (60, 40).
  gp_moveWindow(main, &origin);
  win::GetWindowRect(main->handle, &m);
  EXPECT_EQ(m.left, 30);
  EXPECT_EQ(m.top, 20);

  gp_setWindowPosition(child, 1, 2, 30, 40);
  PT o = 0, e = 0;
  gp_displayBounds(child, &o, &e);
  EXPECT_EQ(e, pt_make(30, 40));
  // The child stands at (1, 2), but its bounds start at (0, 0): the origin is given in the
  // window's own coordinates.
  EXPECT_EQ(o, pt_make(0, 0));
  EXPECT_EQ(gp_defaultOrigin(), pt_make(0, 0));
  EXPECT_EQ(gp_defaultExtent(), pt_make(screen.screenWidth(), screen.screenHeight()));

  gp_setTitle(main, "Measure");
  char title[32];
  win::GetWindowTextA(main->handle, title, sizeof title);
  EXPECT_STREQ(title, "Measure");
  EXPECT_EQ(gp_moveWindow(nullptr, &origin), 0);
}

TEST_F(GpApiTest, DefaultPrinterAndDeviceEvents) {
  const gpPrinter* p = nullptr;
  // The queue name is handed over to the caller, who frees it with dm_free; the printer record is
  // a const pointer and is not freed.
  char* queue = nullptr;
  EXPECT_EQ(gp_defaultPrinter(&p, &queue), 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind, 8);
  EXPECT_STREQ(p->name, "LINEPRINTER");
  EXPECT_STREQ(p->label, "Line Printer");
  EXPECT_STREQ(queue, "lp");
  dm_free(queue);

  EXPECT_EQ(gp_disableDevEvents(intptr_t(main->handle)), 0);
  EXPECT_EQ(gp_enableDevEvents(intptr_t(main->handle)), 0);
  CapturePrintf out;
  // A number that is no window's handle gives a non-zero answer, where the main window's handle
  // gives 0.
  EXPECT_NE(gp_enableDevEvents(12345), 0);
}

TEST_F(GpApiTest, ClipboardTakesBitmapAndPalette) {
  GpRect all{0, 0, 400, 300};
  gp_fillRect(main, &all, red, 3);
  RECT c;
  win::GetClientRect(main->handle, &c);
  // Here non-zero means success and 0 failure, the reverse of calls such as gp_clipToWindow. The
  // width of 5000 is more than the window has and is cut, while the height 7 fits and stays.
  EXPECT_NE(gp_copyToClipboard(0, 0, 5000, 7), 0);
  auto bm = static_cast<HBITMAP>(win::GetClipboardData(win::CF_BITMAP));
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->s.width, c.right);  // cut to the client size
  EXPECT_EQ(bm->s.height, 7);
  EXPECT_NE(win::GetClipboardData(win::CF_PALETTE), nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 3, 3), rgb(red));
  // The old bitmap goes back before the DC is deleted, which leaves bm unselected. The test does
  // not delete bm, since it belongs to the clipboard.
  SelectObject(dc, old);
  DeleteDC(dc);

  // Held open by someone else: nothing changes.
  ASSERT_TRUE(win::OpenClipboard(nullptr));
  EXPECT_EQ(gp_copyToClipboard(0, 0, 5, 5), 0);
  win::CloseClipboard();
  // The same handle as before, so the refused copy neither emptied the clipboard nor replaced its
  // bitmap.
  EXPECT_EQ(win::GetClipboardData(win::CF_BITMAP), bm);
}

}  // namespace
}  // namespace gp_api_test

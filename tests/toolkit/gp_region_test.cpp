/*
 * Drives region, snapshot, cursor and blit calls against a real main window and its child, then
 * reads pixels, update rectangles and queued messages back to see what happened. Most tests paint
 * a known pattern, change one thing, and probe points on both sides of an edge. The region tests
 * also track who owns a region handle: a call that returns 1 has taken it, while after a 0 the
 * test still has to delete it. Window contexts are released before their window is destroyed, and
 * bitmaps leave their memory context before they are deleted.
 */
#include "toolkit/platform/gp_region.h"

#include <cstring>
#include <vector>

#include "gp_api_fixture.h"
#include "platform/win/cursor.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/mp_pixmap.h"

namespace gp_region_test {
namespace {
using namespace gptest;
using namespace gdi;

class GpRegionTest : public GpApiFixture {
 protected:
  // Two bands of the child with a gap at columns 40..59.
  HRGN twoBands() {
    // Right edges are exclusive, so this band covers columns 0..39 and the next starts at 60.
    HRGN a = gp_createRectRegion(0, 0, 40, kChildH);
    HRGN b = gp_createRectRegion(60, 0, kChildW, kChildH);
    // The union is written into a, so b can go at once and a passes to the caller. COMPLEXREGION
    // shows that the gap survived, as a single rectangle would give SIMPLEREGION.
    EXPECT_EQ(gp_unionRegion(a, b), COMPLEXREGION);
    DeleteObject(b);
    return a;
  }
  HWND at(int cx, int cy) {
    // The point is in the main window's client coordinates. The lookup goes through the screen, so
    // both the stacking order and the window regions decide which handle comes back.
    POINT p{cx, cy};
    win::ClientToScreen(main->handle, &p);
    return win::WindowFromPoint(p);
  }
  bool mouseMovePending() {
    win::MSG m;
    // PM_NOREMOVE leaves the message queued, so asking does not change the answer and the check
    // can be repeated.
    return win::PeekMessageA(&m, nullptr, win::WM_MOUSEMOVE, win::WM_MOUSEMOVE, win::PM_NOREMOVE) != 0;
  }
};

TEST_F(GpRegionTest, RegionLimitsDrawingAndPointer) {
  fillChild(kWhite);
  // The window owns the region from here on, which is why the handle is neither kept nor deleted.
  ASSERT_EQ(gp_setWindowRegion(child->handle, twoBands()), 1);
  fillChild(red);
  EXPECT_EQ(cpx(0, 0), rgb(red));
  EXPECT_EQ(cpx(39, kChildH - 1), rgb(red));
  EXPECT_EQ(cpx(40, 10), rgb(kWhite));
  EXPECT_EQ(cpx(59, 10), rgb(kWhite));
  EXPECT_EQ(cpx(60, 10), rgb(red));
  // The gap belongs to the main window for the pointer too.
  EXPECT_EQ(at(kChildX + 50, kChildY + 10), main->handle);
  EXPECT_EQ(at(kChildX + 10, kChildY + 10), child->handle);

  // Pixels and lines drawn across the gap land only on the bands.
  GpPoint from{0, 5}, to{kChildW - 1, 5};
  // The rectangle spans the whole child, so only the window region can keep column 45 white.
  GpRect all{0, 0, kChildW, kChildH};
  gp_drawLine(child, &from, &to, &all, green, 3);
  EXPECT_EQ(cpx(30, 5), rgb(green));
  EXPECT_EQ(cpx(45, 5), rgb(kWhite));
  EXPECT_EQ(cpx(70, 5), rgb(green));

  // Back to the whole client area.
  ASSERT_EQ(gp_resetWindowRegion(child->handle), 1);
  fillChild(blue);
  EXPECT_EQ(cpx(50, 10), rgb(blue));
  EXPECT_EQ(at(kChildX + 50, kChildY + 10), child->handle);
}

TEST_F(GpRegionTest, EqualRegionLeavesWindowAndRegionAlone) {
  ASSERT_EQ(gp_setWindowRegion(child->handle, twoBands()), 1);
  // The same area built from other rectangles.
  HRGN same = gp_createRectRegion(0, 0, 20, kChildH);
  // Columns 0..19 and 10..39 overlap and merge to 0..39. With 60 onwards added, the area equals
  // twoBands() although it was put together differently.
  HRGN part = gp_createRectRegion(10, 0, 40, kChildH);
  HRGN right = gp_createRectRegion(60, 0, kChildW, kChildH);
  gp_unionRegion(same, part);
  gp_unionRegion(same, right);
  DeleteObject(part);
  DeleteObject(right);
  // The posted move is a marker: a call that finds an equal region must leave it queued, and one
  // that takes a new region must remove it.
  win::PostMessageA(child->handle, win::WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(gp_setWindowRegion(child->handle, same), 0);
  EXPECT_TRUE(mouseMovePending());
  // Still the caller's.
  EXPECT_TRUE(DeleteObject(same));

  // A changed region is taken, and the pending pointer move with it.
  ASSERT_TRUE(mouseMovePending());
  EXPECT_EQ(gp_setWindowRegion(child->handle, gp_createRectRegion(0, 0, 10, 10)), 1);
  EXPECT_FALSE(mouseMovePending());
  // GetWindowRgn copies into a region that already exists, so an empty one is made first. The copy
  // stays the test's to delete.
  HRGN now = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(win::GetWindowRgn(child->handle, now), SIMPLEREGION);
  RECT box;
  GetRgnBox(now, &box);
  EXPECT_EQ(box.right, 10);
  DeleteObject(now);
}

// A window given a new region comes to the top of its siblings; a window that has no region
// yet takes even an empty one.
TEST_F(GpRegionTest, ANewRegionRaisesTheWindowAndAnyRegionIsNewToAWindowWithout) {
  // In the child's own coordinates this covers columns 20..59 and rows 10..39. The probe at (30,
  // 20) therefore lies in both windows and tells which one is on top.
  GpRect over{kChildX + 20, kChildY + 10, 40, 30};
  windowId* sibling = gp_create(main, &over);
  ASSERT_NE(sibling, nullptr);
  ASSERT_EQ(at(kChildX + 30, kChildY + 20), sibling->handle);
  // The region covers the full child, so its visible shape stays the same; it still counts as new
  // because the window had none.
  ASSERT_EQ(gp_setWindowRegion(child->handle, gp_createRectRegion(0, 0, kChildW, kChildH)), 1);
  EXPECT_EQ(at(kChildX + 30, kChildY + 20), child->handle);
  EXPECT_EQ(gp_setWindowRegion(sibling->handle, gp_createRectRegion(0, 0, 0, 0)), 1);
  HRGN now = CreateRectRgn(0, 0, 1, 1);
  // For a window without a region the answer would be ERROR, so NULLREGION proves that the empty
  // region was really stored.
  EXPECT_EQ(win::GetWindowRgn(sibling->handle, now), NULLREGION);
  DeleteObject(now);
  gp_releaseWindowDC(sibling->handle, nullptr);
  gp_destroy(sibling);
}

TEST_F(GpRegionTest, MissingWindowOrRegionChangesNothing) {
  HRGN r = gp_createRectRegion(0, 0, 5, 5);
  EXPECT_EQ(gp_setWindowRegion(nullptr, r), 0);
  EXPECT_EQ(gp_setWindowRegion(child->handle, nullptr), 0);
  // The handle is copied first because child may not be read after gp_destroy, while the calls
  // below need the stale handle.
  HWND gone = child->handle;
  gp_releaseWindowDC(gone, nullptr);
  gp_destroy(child);
  child = nullptr;
  EXPECT_EQ(gp_setWindowRegion(gone, r), 0);
  EXPECT_EQ(gp_resetWindowRegion(gone), 0);
  // There is no result to compare here; the call only has to return when the window is gone.
  gp_fillWindowBackground(gone, 1, 2, 3);
  EXPECT_EQ(gp_copyWindowImage(gone, 0), nullptr);
  // Not accepted anywhere: the caller still holds it.
  EXPECT_TRUE(DeleteObject(r));
}

TEST_F(GpRegionTest, BackgroundFillFollowsRegion) {
  fillChild(kWhite);
  gp_fillWindowBackground(child->handle, 0, 0, 255);
  EXPECT_EQ(cpx(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(cpx(kChildW - 1, kChildH - 1), RGB(0, 0, 255));
  EXPECT_EQ(px(kChildX + kChildW, kChildY), kMainBackground);  // nothing outside the child

  ASSERT_EQ(gp_setWindowRegion(child->handle, twoBands()), 1);
  gp_fillWindowBackground(child->handle, 255, 0, 0);
  EXPECT_EQ(cpx(10, 10), RGB(255, 0, 0));
  // The gap keeps the blue of the first fill, which was made before the region was set.
  EXPECT_EQ(cpx(50, 10), RGB(0, 0, 255));
  EXPECT_EQ(cpx(80, 10), RGB(255, 0, 0));
}

TEST_F(GpRegionTest, WindowSnapshotInDisplayAndPrintColours) {
  GpRect left{0, 0, 50, kChildH}, right{50, 0, 50, kChildH};
  gp_fillRect(child, &left, kBlack, 3);
  gp_fillRect(child, &right, kWhite, 3);
  for (int print : {0, 1}) {
    HBITMAP bm = gp_copyWindowImage(child->handle, print);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->s.width, kChildW);
    EXPECT_EQ(bm->s.height, kChildH);
    HDC dc = CreateCompatibleDC(nullptr);
    // The bitmap can only be read through a context. The old object is selected back afterwards so
    // that the bitmap is free to be deleted.
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 10, 10), print ? rgb(kWhite) : rgb(kBlack)) << print;
    EXPECT_EQ(GetPixel(dc, 90, 10), print ? rgb(kBlack) : rgb(kWhite)) << print;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
}

// A window snapshot taken inside a print capture, as a window layer prints itself: black and
// white exchange by the print palette's entries 0 and 1 (paper is white), the frame colour
// (entry 14) becomes its print colour, and other colours stay.
TEST_F(GpRegionTest, WindowSnapshotInAPrintCaptureTakesThePapersColours) {
  constexpr int kFrame = 14;
  ASSERT_EQ(gp_setPaletteEntry(kFrame, 0, 128, 128), 1);  // on the display
  const int fills[4] = {kBlack, kWhite, kFrame, red};
  for (int q = 0; q < 4; ++q) {
    // The bands start at columns 0, 25, 50 and 75 and are sampled near their middles, at 12, 37,
    // 62 and 87.
    GpRect band{int16_t(25 * q), 0, 25, kChildH};
    gp_fillRect(child, &band, fills[q], 3);
  }
  uint8_t black[3], white[3];
  // The display colours are read before the capture begins, since the expected values below are
  // built from them.
  gp_getDisplayRGB(kBlack, &black[0], &black[1], &black[2]);
  gp_getDisplayRGB(kWhite, &white[0], &white[1], &white[2]);
  ASSERT_EQ(gp_beginPrintCapture(pt_make(0, 0), pt_make(8, 8)), 1);
  // Until gp_endCapture, gp_setPaletteEntry changes the print palette, so entry 14 keeps 0, 128,
  // 128 on the display.
  gp_setPaletteEntry(kBlack, black[0], black[1], black[2]);  // the print palette's own entries
  gp_setPaletteEntry(kWhite, white[0], white[1], white[2]);
  gp_setPaletteEntry(kFrame, 200, 100, 50);
  gp_setPaletteEntry(255, 9, 9, 9);
  HBITMAP bm = gp_copyWindowImage(child->handle, gp_usingPrintColors());
  gp_endCapture();
  gp_freeCapture();
  // Checked only after the capture is closed: a failing ASSERT leaves the test at once and would
  // otherwise leave the capture open.
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  const COLORREF want[4] = {RGB(white[0], white[1], white[2]), RGB(black[0], black[1], black[2]), RGB(200, 100, 50),
                            RGB(255, 0, 0)};
  for (int q = 0; q < 4; ++q) EXPECT_EQ(GetPixel(dc, 25 * q + 12, 10), want[q]) << "band " << q;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST_F(GpRegionTest, QuietShowAndHide) {
  // Clears any repaint already due, so an update rectangle found later could only come from hiding
  // the child.
  win::ValidateRect(main->handle, nullptr);
  EXPECT_EQ(gp_showWindowQuietly(child->handle, 0), 0);
  EXPECT_FALSE(win::IsWindowVisible(child->handle));
  RECT r;
  EXPECT_FALSE(win::GetUpdateRect(main->handle, &r, 0));  // nothing under it is repainted
  gp_showWindowQuietly(child->handle, 1);
  EXPECT_TRUE(win::IsWindowVisible(child->handle));
  EXPECT_FALSE(win::GetUpdateRect(child->handle, &r, 0));
}

TEST_F(GpRegionTest, LayerValueOfChildWindow) {
  EXPECT_EQ(gp_windowLayerValue(child), 0);
  int layer = 0;
  // The address of a local serves as a recognisable value; the test compares it and does not read
  // through it.
  gp_setWindowLong(child, 20, reinterpret_cast<intptr_t>(&layer));
  EXPECT_EQ(gp_windowLayerValue(child), reinterpret_cast<intptr_t>(&layer));
  EXPECT_EQ(gp_windowLayerValue(nullptr), 0);
  windowId none{};
  EXPECT_EQ(gp_windowLayerValue(&none), 0);
}

TEST_F(GpRegionTest, SmallCursorSitsInCornerOfTransparentCursor) {
  // Sixteen one-bit pixels take 2 bytes a row, hence 32 bytes a plane. All 64 values differ, so a
  // misplaced byte or swapped planes would show.
  std::vector<uint8_t> and16(32), xor16(32);
  for (int i = 0; i < 32; ++i) {
    and16[i] = uint8_t(i);
    xor16[i] = uint8_t(0x80 | i);
  }
  win::HCURSOR c = gp_cursorFromBits(nullptr, 3, 4, 16, 16, and16.data(), xor16.data());
  win::CursorImage img;
  ASSERT_TRUE(win::GetCursorImage(c, &img));
  EXPECT_EQ(img.width, 32);
  EXPECT_EQ(img.height, 32);
  EXPECT_EQ(img.hot_x, 3);
  EXPECT_EQ(img.hot_y, 4);
  for (int y = 0; y < 32; ++y)
    for (int b = 0; b < 4; ++b) {
      // Rows grow from 2 to 4 bytes: source byte 2, the start of row 1, lands at byte 4. The rest
      // is AND 0xFF with XOR 0, which leaves the screen unchanged.
      bool copied = y < 16 && b < 2;
      EXPECT_EQ(img.and_plane[y * 4 + b], copied ? and16[y * 2 + b] : 0xFF) << y << "," << b;
      EXPECT_EQ(img.xor_plane[y * 4 + b], copied ? xor16[y * 2 + b] : 0) << y << "," << b;
    }
  EXPECT_EQ(gp_destroySystemCursor(c), 0);

  // A cursor 24 wide and 8 high: rows of 3 bytes go to the start of the prepared 4-byte rows.
  std::vector<uint8_t> and24(24), xor24(24);
  for (int i = 0; i < 24; ++i) {
    and24[i] = uint8_t(0x40 | i);
    xor24[i] = uint8_t(0x20 | i);
  }
  // The height is passed before the width: 8 rows of 24 pixels.
  c = gp_cursorFromBits(nullptr, 0, 0, 8, 24, and24.data(), xor24.data());
  ASSERT_TRUE(win::GetCursorImage(c, &img));
  for (int y = 0; y < 32; ++y)
    for (int b = 0; b < 4; ++b) {
      bool copied = y < 8 && b < 3;
      EXPECT_EQ(img.and_plane[y * 4 + b], copied ? and24[y * 3 + b] : 0xFF) << y << "," << b;
      EXPECT_EQ(img.xor_plane[y * 4 + b], copied ? xor24[y * 3 + b] : 0) << y << "," << b;
    }
  gp_destroySystemCursor(c);
  // Only both sides at the system's size take the planes as they are: 32 x 16 is prepared.
  std::vector<uint8_t> and_wide(64, 0x0F), xor_wide(64, 0xF0);
  c = gp_cursorFromBits(nullptr, 0, 0, 16, 32, and_wide.data(), xor_wide.data());
  ASSERT_TRUE(win::GetCursorImage(c, &img));
  // Sixteen rows of 4 bytes fill bytes 0..63. This is the last one copied, and byte 64 below is
  // the first of the transparent filling.
  EXPECT_EQ(img.and_plane[15 * 4 + 3], 0x0F);
  EXPECT_EQ(img.and_plane[16 * 4], 0xFF);
  EXPECT_EQ(img.xor_plane[16 * 4], 0);
  gp_destroySystemCursor(c);

  // The system's own size is taken as it is.
  std::vector<uint8_t> and32(128, 0x0F), xor32(128, 0xF0);
  c = gp_cursorFromBits(nullptr, 0, 0, 32, 32, and32.data(), xor32.data());
  ASSERT_TRUE(win::GetCursorImage(c, &img));
  EXPECT_EQ(std::memcmp(img.and_plane, and32.data(), 128), 0);
  EXPECT_EQ(std::memcmp(img.xor_plane, xor32.data(), 128), 0);
  gp_destroySystemCursor(c);
}

TEST_F(GpRegionTest, BlitUsesDestinationWindowExtent) {
  HBITMAP src_bm = CreateBitmap(20, 20, 1, 32, nullptr);
  HBITMAP dst_bm = CreateBitmap(20, 20, 1, 32, nullptr);
  HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
  SelectObject(src, src_bm);
  SelectObject(dst, dst_bm);
  RECT all{0, 0, 20, 20};
  FillRect(src, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(dst, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The extents set next have an effect only in a scalable mapping mode; under MM_TEXT they would
  // be ignored.
  SetMapMode(dst, MM_ANISOTROPIC);
  SetWindowExtEx(dst, 6, 4, nullptr);
  // A viewport extent equal to the window extent keeps the scale at one to one, so logical units
  // are still pixels.
  SetViewportExtEx(dst, 6, 4, nullptr);
  // No size is passed: the 6 by 4 extent sets it. From (2, 3) the copy covers columns 2..7 and
  // rows 3..6, so (7, 6) is its last pixel.
  EXPECT_NE(gp_blitToDC(dst, src, 2, 3), 0);
  EXPECT_EQ(GetPixel(dst, 2, 3), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dst, 7, 6), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dst, 8, 6), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dst, 7, 7), RGB(255, 255, 255));
  EXPECT_EQ(gp_blitToDC(nullptr, src, 0, 0), 0);
  // The bitmaps are still selected, so the contexts have to go first.
  DeleteDC(src);
  DeleteDC(dst);
  DeleteObject(src_bm);
  DeleteObject(dst_bm);
}

TEST_F(GpRegionTest, PixmapOfDeviceTakesTheSurfaceCopy) {
  gp_setSurfaceCopyHook([](int device) -> HBITMAP {
    return device == 7 ? CreateBitmap(12, 9, 1, 32, nullptr) : nullptr;
  });
  mp_pixmap* pm = gp_pixmapOfDevice(7);
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->width, 12);
  EXPECT_EQ(pm->height, 9);
  mp_destroy(pm);
  EXPECT_EQ(gp_pixmapOfDevice(3), nullptr);
  // The hook outlives the test unless it is cleared. Without it even device 7, which worked above,
  // yields no pixmap.
  gp_setSurfaceCopyHook(nullptr);
  EXPECT_EQ(gp_pixmapOfDevice(7), nullptr);
}

}  // namespace
}  // namespace gp_region_test

// Copying the main window to the clipboard: the region's pixels, cut to the client size, with a
// palette; refused while another thread holds the clipboard.
#include <gtest/gtest.h>

#include <thread>

#include "platform/win/clipboard.h"
#include "platform/win/sync.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/platform/gp_clipboard.h"

namespace gp_clipboard_test {
namespace {

using gptest::GpWindowFixture;
using namespace win;

// Returns one pixel as 0xRRGGBB, with y counted from the top. The negative biHeight asks GetDIBits
// for top-down rows, so row y starts at y * bmWidth, and 32-bit rows need no padding. The mask
// drops the unused high byte. The buffer is sized from height, so y must be below it.
uint32_t bitmap_pixel(gdi::HBITMAP bm, int x, int y, int height) {
  gdi::BITMAPINFO256 bi{};
  bi.bmiHeader.biSize = sizeof(gdi::BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 1;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  gdi::BITMAP info{};
  gdi::GetObjectBitmap(bm, &info);
  std::vector<uint32_t> rows(size_t(info.bmWidth) * size_t(height));
  // GetDIBits writes rows as wide as the header says, so the width must be the bitmap's own before
  // the call; the index below uses the same stride.
  bi.bmiHeader.biWidth = info.bmWidth;
  HDC dc = gdi::CreateCompatibleDC(nullptr);
  gdi::GetDIBits(dc, bm, 0, UINT(height), rows.data(), gdi::as_info(&bi), gdi::DIB_RGB_COLORS);
  gdi::DeleteDC(dc);
  return rows[size_t(y) * size_t(info.bmWidth) + size_t(x)] & 0xFFFFFF;
}

TEST_F(GpWindowFixture, CopyToClipboardTakesTheRegionCutToTheClientArea) {
  HDC dc = gdi::GetDC(main->handle);
  gdi::HBRUSH br = gdi::CreateSolidBrush(gdi::RGB(10, 200, 30));
  // Right and bottom are exclusive, so this paints the single pixel (10, 20), which becomes (0, 0)
  // of the copy.
  RECT r{10, 20, 11, 21};
  gdi::FillRect(dc, &r, br);
  gdi::DeleteObject(br);
  gdi::ReleaseDC(main->handle, dc);

  ASSERT_TRUE(gp_copyToClipboard(10, 20, 50, 5000));
  auto* bm = static_cast<gdi::HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(bm, nullptr);
  gdi::BITMAP info{};
  ASSERT_TRUE(gdi::GetObjectBitmap(bm, &info));
  EXPECT_EQ(info.bmWidth, 50);
  EXPECT_EQ(info.bmHeight, 600) << "cut to the client height";
  // Red 10, green 200 and blue 30 are 0x0A, 0xC8 and 0x1E.
  EXPECT_EQ(bitmap_pixel(bm, 0, 0, 600), 0x0AC81Eu);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));

  // Held open by another thread: nothing is copied and the old contents stay.
  std::atomic<int> stage{0};
  std::thread other([&] {
    OpenClipboard(nullptr);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    CloseClipboard();
    ExitThreadCleanup();
  });
  while (stage != 1) std::this_thread::yield();
  EXPECT_EQ(gp_copyToClipboard(0, 0, 5, 5), 0);
  stage = 2;
  other.join();
  // The same handle comes back, so the refused call did not empty the clipboard first.
  EXPECT_EQ(GetClipboardData(CF_BITMAP), bm);
}

}  // namespace
}  // namespace gp_clipboard_test

// Cursors on a headless main window: the stack, the counted hide and show on the window record,
// the current cursor reaching the window, and the platform planes made from image and mask.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win/cursor.h"
#include "toolkit/display/cursor.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/resources/bit_map.h"
#include "support/capture_printf.h"

namespace cursor_test {
namespace {

class Cursors : public gptest::GpWindowFixture {
 protected:
  // A bit of a platform plane: rows of 16-bit multiples, first pixel in the highest bit.
  static int bit(const win::CursorImage& c, const uint8_t* plane, int x, int y) {
    int row = ((c.width + 15) / 16) * 2;
    return (plane[y * row + x / 8] >> (7 - x % 8)) & 1;
  }
  static win::CursorImage planes(Cursor* c) {
    win::CursorImage img{};
    EXPECT_TRUE(win::GetCursorImage(c->cursorImage()->cursor, &img));
    return img;
  }
};

TEST_F(Cursors, PushAndPopRestoreInReverseOrderAndAnEmptyStackChangesNothing) {
  Cursor* box = Cursor::boxCursor();
  box->beCursor();
  const uint32_t depth = Cursor::depth();
  Cursor::push(Cursor::waitCursor());
  Cursor::push(Cursor::sizeCursor());
  EXPECT_EQ(Cursor::current(), Cursor::sizeCursor());
  EXPECT_EQ(Cursor::pop(), Cursor::waitCursor());
  EXPECT_EQ(Cursor::pop(), box);
  EXPECT_EQ(Cursor::depth(), depth);
  while (Cursor::depth() > 0) Cursor::pop();
  Cursor* now = Cursor::current();
  EXPECT_EQ(Cursor::pop(), now);
  // The window shows the current cursor; making it current again leaves a cursor the window was
  // given meanwhile.
  EXPECT_EQ(main->cursor, now->cursorImage()->cursor);
  gp_setWindowCursor(main, Cursor::waitCursor()->cursorImage());
  now->beCursor();
  EXPECT_EQ(main->cursor, Cursor::waitCursor()->cursorImage()->cursor);
}

TEST_F(Cursors, HidingIsCountedOnTheWindow) {
  Cursor::cursorOn();  // as the main loop starts: shown
  EXPECT_EQ(Cursor::hiddenCount(), 0);
  EXPECT_GE(win::CursorDisplayCount(), 0);
  Cursor::cursorOff();
  Cursor::cursorOff();
  EXPECT_EQ(Cursor::hiddenCount(), 2);
  EXPECT_LT(win::CursorDisplayCount(), 0);
  Cursor::cursorOn();
  EXPECT_LT(win::CursorDisplayCount(), 0) << "one on after two offs: still hidden";
  Cursor::cursorOn();
  EXPECT_GE(win::CursorDisplayCount(), 0);
  Cursor::cursorOn();
  EXPECT_EQ(Cursor::hiddenCount(), 0);
  EXPECT_GE(win::CursorDisplayCount(), 0);
}

TEST_F(Cursors, PlanesComeFromImageAndMaskAndASmallCursorSitsTopLeft) {
  // One white pixel at (0, 0), one black at (9, 1), the rest transparent.
  uint8_t image[32] = {}, mask[32] = {};
  image[0] = 0x01;
  mask[0] = 0x01;
  mask[2 + 1] = 0x02;
  Cursor* c = Cursor::originExtentCursorDataMaskDataDepth(pt_make(3, 4), pt_make(16, 16), image, mask, 1);
  win::CursorImage p = planes(c);
  EXPECT_EQ(p.hot_x, 3);
  EXPECT_EQ(p.hot_y, 4);
  EXPECT_EQ(bit(p, p.and_plane, 0, 0), 0);
  EXPECT_EQ(bit(p, p.xor_plane, 0, 0), 1);
  EXPECT_EQ(bit(p, p.and_plane, 9, 1), 0);
  EXPECT_EQ(bit(p, p.xor_plane, 9, 1), 0);
  EXPECT_EQ(bit(p, p.and_plane, 8, 1), 1);
  EXPECT_EQ(bit(p, p.xor_plane, 1, 0), 0);
  // Beyond the 16 x 16 image (a larger system cursor) everything is transparent.
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (x >= 16 || y >= 16) {
        ASSERT_EQ(bit(p, p.and_plane, x, y), 1) << x << "," << y;
        ASSERT_EQ(bit(p, p.xor_plane, x, y), 0) << x << "," << y;
      }
  c->free();
  // The blank cursor shows nothing; the others show something at their hot spot's neighbourhood.
  win::CursorImage blank = planes(Cursor::blankCursor());
  for (int y = 0; y < blank.height; ++y)
    for (int x = 0; x < blank.width; ++x) ASSERT_EQ(bit(blank, blank.and_plane, x, y), 1);
  for (int n = 1; n < Cursor::kBlank; ++n) {
    Cursor* s = Cursor::builtin(n);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->extent(), pt_make(16, 16));
    int shown = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) shown += s->maskAt(pt_make(x, y));
    EXPECT_GT(shown, 10) << n;
  }
  EXPECT_EQ(Cursor::sizeCursor()->origin(), pt_make(15, 15));
  EXPECT_EQ(Cursor::originCursor()->origin(), pt_make(1, 1));
  // Every standard cursor's hot spot, in table order.
  const PT hot[] = {pt_make(15, 15), pt_make(8, 8), pt_make(8, 15), pt_make(7, 8), pt_make(8, 8),
                    pt_make(1, 1),   pt_make(1, 1), pt_make(8, 8),  pt_make(7, 7), pt_make(7, 1),
                    pt_make(8, 8),   pt_make(1, 14), pt_make(8, 8), pt_make(1, 1)};
  for (int n = Cursor::kSize; n <= Cursor::kBlank; ++n)
    EXPECT_EQ(Cursor::builtin(n)->origin(), hot[n - Cursor::kSize]) << n;
  {
    CapturePrintf log;
    EXPECT_EQ(gp_createcursor(image, mask, 2, 16, 16, 0, 0), nullptr);
    EXPECT_EQ(log.text(), "gp_createcursor: depth must be 1\n");
  }
}


TEST_F(Cursors, ThePictureFollowsTheImageAndRemakesThePointerWhenItChanges) {
  // A pixel reads back as the palette index nearest to its colour: compared by colour, within the
  // palette's closest steps.
  auto near = [](int a, int b) {
    uint8_t c[2][3] = {};
    gp_getRGB(a, &c[0][0], &c[0][1], &c[0][2]);
    gp_getRGB(b, &c[1][0], &c[1][1], &c[1][2]);
    for (int k = 0; k < 3; ++k)
      if (std::abs(int(c[0][k]) - int(c[1][k])) > 8) return false;
    return true;
  };
  // White at (0, 0), black at (9, 1): the picture holds them in the last colour and in black.
  uint8_t image[32] = {}, mask[32] = {};
  image[0] = 0x01;
  mask[0] = 0x01;
  mask[2 + 1] = 0x02;
  Cursor* c = Cursor::originExtentCursorDataMaskDataDepth(pt_make(3, 4), pt_make(16, 16), image, mask, 1);
  ASSERT_NE(c->bitMap(), nullptr);
  EXPECT_EQ(c->bitMap()->extent(), pt_make(16, 16));
  EXPECT_TRUE(near(c->valueAt(pt_make(0, 0)), gp_numColors() - 1));
  EXPECT_TRUE(near(c->valueAt(pt_make(9, 1)), gp_blackIndex()));

  // A pixel set in the picture reaches the pointer: without a mask the whole square shows.
  c->valueAtPut(pt_make(5, 6), gp_whiteIndex());
  win::CursorImage p = planes(c);
  EXPECT_EQ(bit(p, p.and_plane, 5, 6), 0);
  EXPECT_EQ(bit(p, p.xor_plane, 5, 6), 1);
  EXPECT_EQ(bit(p, p.xor_plane, 9, 1), 0);
  EXPECT_EQ(bit(p, p.and_plane, 12, 12), 0);

  // A copy shares the picture and makes its own pointer; a deep copy has a picture of its own.
  auto* shared = static_cast<Cursor*>(c->copy());
  EXPECT_EQ(shared->bitMap(), c->bitMap());
  EXPECT_EQ(c->bitMap()->shareCount(), 2u);
  EXPECT_EQ(shared->origin(), c->origin());
  ASSERT_NE(shared->cursorImage(), nullptr);
  EXPECT_NE(shared->cursorImage(), c->cursorImage());
  Cursor* deep = c->deepCopy();
  ASSERT_NE(deep, nullptr);
  EXPECT_NE(deep->bitMap(), c->bitMap());
  EXPECT_EQ(deep->origin(), c->origin());
  win::CursorImage d = planes(deep);
  EXPECT_EQ(bit(d, d.xor_plane, 5, 6), 1);
  EXPECT_EQ(bit(d, d.xor_plane, 0, 0), 1);
  EXPECT_EQ(bit(d, d.xor_plane, 9, 1), 0);
  shared->free();
  EXPECT_EQ(c->bitMap()->shareCount(), 1u);
  EXPECT_TRUE(near(c->valueAt(pt_make(5, 6)), gp_whiteIndex()));
  deep->free();

  // A cursor given a bitmap takes its size and its pointer from the bitmap's image.
  uint8_t rows[4] = {0x80, 0x00, 0x00, 0x00};  // 16 x 2, one set bit at (7, 0)
  Cursor* given = Cursor::withBitMap(BitMap::withImage(pt_make(16, 2), rows, 1));
  EXPECT_EQ(given->extent(), pt_make(16, 2));
  win::CursorImage g = planes(given);
  EXPECT_EQ(bit(g, g.xor_plane, 7, 0), 1);
  EXPECT_EQ(bit(g, g.xor_plane, 6, 0), 0);
  EXPECT_EQ(bit(g, g.and_plane, 6, 0), 0);
  // A new size reaches the picture.
  given->extent(pt_make(32, 4));
  EXPECT_EQ(given->extent(), pt_make(32, 4));
  EXPECT_EQ(given->bitMap()->extent(), pt_make(32, 4));
  given->free();
  c->free();
}

}  // namespace
}  // namespace cursor_test

// Fonts by name and the standard font table, on the platform layer's own font loader.
#include "toolkit/graphics/font.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/archive/ascii_filer.h"
#include "support/capture_printf.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/platform/gp_text.h"

namespace font_test {
namespace {

using FontTest = gptest::GpWindowFixture;

// The index in names is the slot. Slots 1 and 3 have the same name and so must be one object, and
// slot 9, just past the end, gives null.
TEST_F(FontTest, StandardTableHoldsTheNineSizes) {
  Font::initFonts();
  const char* names[] = {"Courier New(-16)", "Courier New(-12)", "Courier New(-18B)", "Courier New(-12)",
                         "Courier New(-20)", "Courier New(-24)", "Courier New(-36)",  "Courier New(-48)",
                         "Courier New(-72)"};
  for (int slot = 0; slot <= 8; ++slot) {
    ASSERT_NE(Font::standard(slot), nullptr) << slot;
    EXPECT_STREQ(Font::standard(slot)->fontName(), names[slot]) << slot;
  }
  EXPECT_EQ(Font::standard(1), Font::standard(3));
  EXPECT_EQ(Font::standard(9), nullptr);
  EXPECT_EQ(Font::defaultFont(), Font::standard(0));
  // Found by its size: slot 5 is "Courier New(-24)".
  EXPECT_EQ(Font::ofPixels(24), Font::standard(5));
  // Larger sizes are taller.
  EXPECT_LT(Font::standard(3)->height(), Font::standard(0)->height());
  EXPECT_LT(Font::standard(0)->height(), Font::standard(8)->height());
}

TEST_F(FontTest, OneSharedObjectPerName) {
  // Other fonts may be alive already, so the counts below are taken relative to this one.
  const uint32_t before = Font::liveFonts();
  Font* a = Font::fontName("Courier New(-14)");
  ASSERT_NE(a, nullptr);
  Font* b = Font::fontName("Courier New(-14)");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->shareCount(), 2u);
  // Gives back one of the two shares. The object stays alive, still counted once, until the second
  // free.
  b->free();
  EXPECT_EQ(Font::liveFonts(), before + 1);
  a->free();
  EXPECT_EQ(Font::liveFonts(), before);
}

TEST_F(FontTest, AFaceThatIsNotInstalledFallsBackAndIsLogged) {
  // Must exist before the request, because the log line is written during that call.
  CapturePrintf log;
  Font* f = Font::fontNameReq("No Such Face(-30)");
  ASSERT_NE(f, nullptr);  // the program goes on
  EXPECT_STREQ(f->fontName(), "Courier New(-16)");
  EXPECT_NE(log.text().find("Font: |+fontNameReq:| cannot load font No Such Face(-30)"), std::string::npos);
  f->free();
}

// A font kept in a file keeps only its name; read back, it is that font again, not the default.
TEST_F(FontTest, AnArchivedFontComesBackAsItsOwnFace) {
  // A size other than the default's -16, so that falling back to the default font on reading would
  // show in both the name and the height.
  Font* large = Font::fontName("Courier New(-36)");
  ASSERT_NE(large, nullptr);
  const std::string text = rt::archive_text(large);
  rt::ReadResult r = rt::archive_read_bytes(text);
  ASSERT_NE(r.root, nullptr) << r.error;
  auto* back = static_cast<Font*>(r.root);
  EXPECT_STREQ(back->fontName(), "Courier New(-36)");
  EXPECT_EQ(back->height(), large->height());
  EXPECT_GT(back->height(), Font::defaultFont()->height());
  // The font read back holds a share of its own and is freed apart from large.
  back->free();
  large->free();
}

TEST_F(FontTest, WidthsFollowTheTextLength) {
  Font* f = Font::defaultFont();
  ASSERT_NE(f, nullptr);
  const int32_t m = f->widthOfM();
  EXPECT_GT(m, 0);
  const int32_t two = f->widthOf("MM"), four = f->widthOf("MMMM");
  EXPECT_GT(two, m);
  EXPECT_GT(four, two);
  EXPECT_EQ(f->widthOf(""), 0);
  EXPECT_EQ(f->widthOf(nullptr), 0);
  // A count from 0 to the length measures that many characters. A negative count or one past the
  // end, such as -1 or 9 for "MMMM", measures the whole text.
  EXPECT_LT(f->widthOfNumChars("MMMM", 2), f->widthOfNumChars("MMMM", 3));
  EXPECT_LT(f->widthOfNumChars("MMMM", 3), four);
  EXPECT_EQ(f->widthOfNumChars("MMMM", -1), four);
  EXPECT_EQ(f->widthOfNumChars("MMMM", 9), four);
  EXPECT_EQ(f->widthOfNumChars("MMMM", 4), four);
  EXPECT_EQ(f->widthOfNumChars("MMMM", 0), 0);
  EXPECT_EQ(f->widthOfNumChars("MMMM", 1), m);
  // The bytes FF FE mark 16-bit text with the low byte first, ended by two zero bytes. The mark
  // itself has no width, so a text of nothing else measures 0.
  const char mark_only[] = {char(0xFF), char(0xFE), 0, 0};
  EXPECT_EQ(f->widthOf(mark_only), 0);
  // Two 16-bit letters after the mark must measure the same as the narrow "MM". A byte-wise
  // reading would stop at the zero after the first M.
  const char wide[] = {char(0xFF), char(0xFE), 'M', 0, 'M', 0, 0, 0};
  EXPECT_EQ(f->widthOf(wide), two);
}

}  // namespace
}  // namespace font_test

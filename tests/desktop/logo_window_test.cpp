// The start-up logo window: its version line, its layout and the text it writes.
#include "desktop/logo_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "model/startup/error_text.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/gp_window_fixture.h"

namespace logo_window_test {

// Records what the logo writes instead of drawing it.
class RecordingLogo : public LogoWindow {
  TS_OBJECT(RecordingLogo)
 public:
  struct Write {
    std::string text;
    int16_t length;
    PT at;
    rt::Object* font;
    int32_t fg, bg, rule;
  };
  // Stands in for the real text output: it keeps the arguments and draws nothing. The text is
  // copied into a std::string, so a record does not depend on the caller's buffer. The clip
  // argument is not recorded, and returning this hands the caller a medium as the signature
  // requires.
  DispMedium* textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                  rt::Object* font, int32_t fg, int32_t bg,
                                                                  int32_t rule, Quad*) override {
    writes.push_back({text, length, at, font, fg, bg, rule});
    return this;
  }
  std::vector<Write> writes;
};
TS_CLASS(RecordingLogo, LogoWindow, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

namespace {

class Logo : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
    GpWindowFixture::SetUp();
    // The version is a global, so it is kept here and put back in TearDown for the tests that
    // follow.
    saved = programVersion;
    programVersion.major = 4;
    programVersion.minor = 2;
    programVersion.bug = 7;
    programVersion.branch = branch;
    // The scheme's heading, text and window colours, as the colour map's shared colours hold them.
    shared = {stdYellow, stdText, stdBackground3D};
    // Three different indices let the test tell from a number alone which colour was used: 11 for
    // headings, 12 for text, 13 for the background.
    stdYellow = SolidColor::withColorIndex(11);
    stdText = SolidColor::withColorIndex(12);
    stdBackground3D = SolidColor::withColorIndex(13);
  }
  void TearDown() override {
    // Frees this test's own colours while the globals still point at them; restoring first would
    // free the shared ones instead.
    for (SolidColor* c : {stdYellow, stdText, stdBackground3D}) c->free();
    stdYellow = shared[0];
    stdText = shared[1];
    stdBackground3D = shared[2];
    programVersion = saved;
    GpWindowFixture::TearDown();
  }
  programVersionT saved{};
  std::array<SolidColor*, 3> shared{};
  char branch[3] = "rc";
};

TEST_F(Logo, LaysOutItsLinesOnceAndSizesItselfToThem) {
  auto* logo = static_cast<RecordingLogo*>(DispObject::create(RecordingLogo::staticClass()));
  ASSERT_NE(logo, nullptr);
  EXPECT_STREQ(logoVersionText(), "Version 4.2.7rc 64-bit");
  ASSERT_EQ(logo->lineCount(), 13);
  Font* large = Font::ofPixels(24);
  Font* small = Font::ofPixels(12);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_STREQ(logo->line(0).text, "Tessaray");
  EXPECT_STREQ(logo->line(1).text, "Version 4.2.7rc 64-bit");
  EXPECT_STREQ(logo->line(2).text, messageText(kMsgCopyright));
  int y = 20, widest = 0;
  for (int i = 0; i < 13; ++i) {
    const logoLine& l = logo->line(i);
    const bool heading = i == 0 || i == 4;
    EXPECT_EQ(l.font, heading ? large : small) << i;
    EXPECT_EQ(l.color, heading ? 11 : 12) << i;
    EXPECT_EQ(l.x, 30) << i;
    EXPECT_EQ(l.y, y) << i;  // empty lines (3 and 8) take their height too
    EXPECT_EQ(l.width, l.font->widthOf(l.text)) << i;
    widest = std::max<int>(widest, l.width);
    // The step is cut to whole pixels for each line, not once for the sum: a height of 12 gives
    // 14.4 and advances 14.
    y += int(l.font->height() * 1.2);
  }
  EXPECT_STREQ(logo->line(3).text, "");
  EXPECT_STREQ(logo->line(8).text, "");
  EXPECT_GT(logo->line(4).y - logo->line(3).y, 12);
  // The extra 60 is the left margin of 30 repeated on the right. The height runs 40 past the top
  // of the last line.
  EXPECT_EQ(logo->extent(), pt_make(widest + 60, logo->line(12).y + 40));
  EXPECT_EQ(logo->borderWidth(), 4);
  EXPECT_EQ(logo->insideColorIndex(), 13);
  EXPECT_EQ(logo->windowColor(), 13);

  logo->displayLayer();
  // Thirteen writes mean that the empty lines are written too, with length 0, and that nothing was
  // written before displayLayer.
  ASSERT_EQ(logo->writes.size(), 13u);
  for (int i = 0; i < 13; ++i) {
    const auto& w = logo->writes[i];
    EXPECT_EQ(w.text, logo->line(i).text);
    EXPECT_EQ(w.length, int16_t(w.text.size()));
    EXPECT_EQ(w.at, pt_make(30, logo->line(i).y));
    EXPECT_EQ(w.font, logo->line(i).font);
    EXPECT_EQ(w.fg, logo->line(i).color);
    EXPECT_EQ(w.bg, 13);
    EXPECT_EQ(w.rule, logo->rule());
  }
  // The records belong to the logo, so it is freed only after the last of them is read.
  logo->free();
}

}  // namespace

}  // namespace logo_window_test

// Colour arrays, the colour map's schemes and colour sets, the grey highlight, print colours,
// lookups and the archive, checked against the worked values of the colour tables (8-bit values
// as the platform palette receives them).
#include "toolkit/graphics/color_map.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>
#include <string>
#include <vector>

#include "gp_fakes.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class_def.h"
#include "model/startup/startup_options.h"
#include "support/heard_aspects.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_palette.h"

namespace color_map_test {
namespace {
using namespace gptest;

// ---- colour arrays

TEST(ColorArray, SlotsPreferTheirOwnIndexAndAreNeverGivenAway) {
  ColorArray* a = ColorArray::withCapacity(4);
  EXPECT_EQ(a->numberOfColors(), 0);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(a->colorIndexAt(s), -1);
  EXPECT_EQ(a->setColorAtTo(2, 1.0f, 0.0f, 0.0f), 2);  // slot = index when free
  EXPECT_EQ(a->findColorIndex(2), 2);
  EXPECT_EQ(a->numberOfColors(), 1);
  EXPECT_EQ(a->setColorAtTo(7, 0.5f, 0.5f, 0.5f), 0);  // outside: the first free slot
  EXPECT_EQ(a->findColorIndex(7), 0);
  EXPECT_FLOAT_EQ(a->greenValueAt(7), 0.5f);
  EXPECT_EQ(a->setColorAtTo(0, 0.1f, 0.2f, 0.3f), 1);  // slot 0 is taken by 7; index 0 is found by search
  EXPECT_EQ(a->findColorIndex(0), 1);
  EXPECT_EQ(a->setColorAtTo(3, 0, 0, 1), 3);
  EXPECT_EQ(a->setColorAtTo(9, 0, 0, 1), -1);  // full
  EXPECT_EQ(a->numberOfColors(), 4);
  // A taken slot is rewritten only for its own index.
  EXPECT_EQ(a->setIndexAtWithColorIndexTo(1, 5, 1, 1, 1), -1);
  EXPECT_FLOAT_EQ(a->blueValueAt(0), 0.3f);
  EXPECT_EQ(a->setIndexAtWithColorIndexTo(1, 0, 1, 1, 1), 1);
  EXPECT_EQ(a->numberOfColors(), 4);
  EXPECT_EQ(a->setRedValueAtTo(3, 0.25f), 3);
  EXPECT_FLOAT_EQ(a->redValueAt(3), 0.25f);
  EXPECT_FLOAT_EQ(a->blueValueAt(3), 1.0f);
  // Each single-component setter changes its own component only.
  EXPECT_EQ(a->setGreenValueAtTo(3, 0.5f), 3);
  EXPECT_EQ(a->setBlueValueAtTo(3, 0.75f), 3);
  EXPECT_FLOAT_EQ(a->redValueAt(3), 0.25f);
  EXPECT_FLOAT_EQ(a->greenValueAt(3), 0.5f);
  EXPECT_FLOAT_EQ(a->blueValueAt(3), 0.75f);
  EXPECT_EQ(a->setGreenValueAtTo(42, 0.5f), -1);
  EXPECT_EQ(a->setBlueValueAtTo(42, 0.5f), -1);
  EXPECT_EQ(a->numberOfColors(), 4);
  EXPECT_EQ(a->setRedValueAtTo(42, 0.25f), -1);
  EXPECT_FLOAT_EQ(a->redValueAt(42), 0.0f);
  EXPECT_EQ(a->colorIndexAt(-1), -1);
  EXPECT_EQ(a->colorIndexAt(4), -1);
  EXPECT_EQ(a->setIndexAtWithColorIndexTo(4, 4, 0, 0, 0), -1);

  ColorArray* b = ColorArray::withCapacity(2);
  EXPECT_EQ(b->setColorIndexForFrom(1, 7, a), 1);  // 7's colour in a
  EXPECT_FLOAT_EQ(b->redValueAt(1), 0.5f);
  EXPECT_EQ(b->setColorIndexForFrom(0, 99, a), 0);  // a lacks 99: black
  EXPECT_FLOAT_EQ(b->redValueAt(0) + b->greenValueAt(0) + b->blueValueAt(0), 0.0f);
  a->free();
  b->free();
}

// An index held in two slots is found in its own slot first; the slot search starts at 0.
TEST(ColorArray, AnIndexIsLookedForInItsOwnSlotFirst) {
  ColorArray* a = ColorArray::withCapacity(5);
  EXPECT_EQ(a->setIndexAtWithColorIndexTo(1, 3, 0.1f, 0, 0), 1);
  EXPECT_EQ(a->setIndexAtWithColorIndexTo(3, 3, 0.9f, 0, 0), 3);
  EXPECT_EQ(a->findColorIndex(3), 3);
  EXPECT_FLOAT_EQ(a->redValueAt(3), 0.9f);
  EXPECT_EQ(a->setIndexAtWithColorIndexTo(0, 1, 0, 0, 0), 0);
  EXPECT_EQ(a->findColorIndex(1), 0);  // slot 1 holds 3: searched from slot 0
  EXPECT_EQ(a->setIndexAtWithColorIndexTo(4, 4, 0, 0, 0), 4);
  EXPECT_EQ(a->setIndexAtWithColorIndexTo(2, 4, 0, 0, 0), 2);
  EXPECT_EQ(a->findColorIndex(4), 4);  // the last slot is its own
  ColorArray* b = ColorArray::withCapacity(3);
  EXPECT_EQ(b->setIndexAtWithColorIndexTo(0, 1, 0, 0, 0), 0);
  EXPECT_EQ(b->setIndexAtWithColorIndexTo(1, 1, 0.5f, 0, 0), 1);
  EXPECT_EQ(b->findColorIndex(1), 1);  // index 1 in slot 1, though slot 0 holds it too
  EXPECT_EQ(b->newColorIndex(2), 2);   // its own slot, free
  EXPECT_EQ(b->newColorIndex(0), 2);   // own slot taken: the first free one
  EXPECT_EQ(b->newColorIndex(3), 2);   // one past the last slot: searched
  a->free();
  b->free();
}

TEST(ColorArray, ArchivesItsEntriesAndReadsThemBack) {
  ColorArray* a = ColorArray::withCapacity(3);
  a->setColorAtTo(1, 0.25f, 0.5f, 0.75f);
  a->setColorAtTo(9, 1.0f, 0.0f, 0.125f);
  a->colorSupport(1);
  TempDir tmp;
  std::string path = tmp / "table.app";
  ASSERT_TRUE(a->storeOn(path.c_str()));
  rt::ReadResult r = rt::archive_read(path.c_str());
  ASSERT_NE(r.root, nullptr) << r.error;
  auto* b = r.root->is<ColorArray>() ? static_cast<ColorArray*>(r.root) : nullptr;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->capacity(), 3u);
  EXPECT_EQ(b->numberOfColors(), 2);
  EXPECT_EQ(b->colorSupport(), 1);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(b->colorIndexAt(s), a->colorIndexAt(s)) << s;
    EXPECT_EQ(b->elements()[s].red, a->elements()[s].red) << s;
    EXPECT_EQ(b->elements()[s].blue, a->elements()[s].blue) << s;
  }
  a->free();
  b->free();
}

// ---- the colour map

class ColorMapTest : public GpTest {
 protected:
  void TearDown() override {
    if (map) map->free();
    ColorMap::displayColorScheme(kSchemeReal);
    ColorMap::printColorScheme(kSchemeReal);
    GpTest::TearDown();
  }
  // A fresh palette at a screen depth, and the map of the display scheme over it.
  ColorMap* make(int bpp, int scheme = kSchemeReal) {
    if (map) map->free();
    gp_freePaletteState();
    SetScreenFormat(ScreenFormat{1280, 1024, bpp});
    EXPECT_EQ(gp_initPaletteState(), 0);
    ColorMap::displayColorScheme(scheme);
    map = ColorMap::createFor(nullptr);
    return map;
  }
  static std::vector<int> rgb(int index) {
    uint8_t r = 0, g = 0, b = 0;
    gp_getDisplayRGB(index, &r, &g, &b);
    return {r, g, b};
  }
  ColorMap* map = nullptr;
};

TEST_F(ColorMapTest, AColourArrayNotesTheDisplaysColourCount) {
  // 2 to the display depth, at most 5153.
  for (auto [bpp, colours] : {std::pair{8, 256}, std::pair{24, 5153}}) {
    make(bpp);
    ColorArray* a = ColorArray::withCapacity(2);
    EXPECT_EQ(a->maxColors(), colours) << bpp;
    a->free();
  }
}

TEST_F(ColorMapTest, SchemesAndSetsGiveTheTabulatedColours) {
  struct Case {
    int bpp, scheme, index, r, g, b;
  } cases[] = {
      // real colours, 256: black, the unnamed white shown as 250 grey, pure white last
      {8, 2, 0, 0, 0, 0}, {8, 2, 1, 250, 250, 250}, {8, 2, 255, 255, 255, 255},
      {8, 2, 2, 230, 0, 0}, {8, 2, 7, 255, 140, 0}, {8, 2, 127, 77, 77, 77}, {8, 2, 191, 128, 128, 128},
      // the other named colours, each component trunc(c x 255 + 0.5) of the tabulated value
      {8, 2, 3, 0, 230, 0}, {8, 2, 4, 0, 0, 255}, {8, 2, 5, 0, 242, 242}, {8, 2, 6, 242, 242, 0},
      {8, 2, 8, 240, 240, 189}, {8, 2, 9, 26, 51, 51}, {8, 2, 10, 0, 181, 181}, {8, 2, 11, 0, 64, 64},
      {8, 2, 12, 0, 135, 161}, {8, 2, 13, 51, 120, 153}, {8, 2, 14, 0, 89, 115}, {8, 2, 15, 0, 51, 69},
      // greys, golds (single-precision ramps), spectrum phases, bands
      {8, 2, 64, 64, 64, 64}, {8, 2, 126, 250, 250, 250}, {8, 2, 192, 140, 0, 0}, {8, 2, 223, 198, 127, 0},
      {8, 2, 254, 255, 255, 0}, {8, 2, 128, 0, 0, 255}, {8, 2, 147, 0, 255, 0}, {8, 2, 154, 255, 255, 0},
      {8, 2, 170, 255, 0, 0}, {8, 2, 175, 255, 85, 85}, {8, 2, 176, 102, 0, 163}, {8, 2, 16, 255, 255, 0},
      {8, 2, 40, 128, 255, 255},
      // 5153 colours: the sets fill 18..5152
      {24, 2, 18, 255, 255, 0}, {24, 2, 1041, 255, 190, 190}, {24, 2, 1042, 128, 255, 255},
      {24, 2, 2065, 255, 255, 127}, {24, 2, 5152, 255, 255, 0}, {24, 2, 16, 77, 77, 77}, {24, 2, 17, 128, 128, 128},
      // grey scheme: the sets are grey ramps
      {8, 3, 16, 64, 64, 64}, {8, 3, 39, 250, 250, 250}, {8, 3, 2, 255, 255, 255}, {8, 3, 3, 230, 230, 230},
      {8, 3, 4, 204, 204, 204}, {8, 3, 5, 179, 179, 179}, {8, 3, 6, 153, 153, 153}, {8, 3, 7, 128, 128, 128},
      {8, 3, 8, 242, 242, 242}, {8, 3, 9, 51, 51, 51}, {8, 3, 10, 217, 217, 217}, {8, 3, 11, 64, 64, 64},
      {8, 3, 12, 89, 89, 89}, {8, 3, 13, 115, 115, 115}, {8, 3, 14, 89, 89, 89}, {8, 3, 15, 64, 64, 64},
      {24, 3, 18, 64, 64, 64}, {24, 3, 1041, 250, 250, 250},
  };
  for (const Case& c : cases) {
    make(c.bpp, c.scheme);
    EXPECT_EQ(rgb(c.index), (std::vector<int>{c.r, c.g, c.b}))
        << "depth " << c.bpp << " scheme " << c.scheme << " index " << c.index;
  }
}

// With real colours the nine entries from orange to the 3-D shadow may be animated, and no
// other; the grey scheme marks none.
TEST_F(ColorMapTest, TheAnimatedEntriesRunFromOrangeToTheShadow) {
  for (int scheme : {int(kSchemeReal), 3}) {
    make(8, scheme);
    const paletteEntry* p = gp_displayPaletteTable();
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(p[i].flags != 0, scheme == kSchemeReal && i >= 7 && i <= 15) << "scheme " << scheme << " index " << i;
  }
}

TEST_F(ColorMapTest, NamedIndexesFollowTheSchemeAndTheColourCount) {
  struct Case {
    int bpp, scheme;
    int16_t black, white, red, green, blue, yellow, magenta, orangeInverse, text, darkGrey, lightGrey;
  } cases[] = {
      {8, 2, 0, 255, 2, 3, 4, 6, 6, 6, 255, 127, 191},
      {24, 2, 0, 1, 2, 3, 4, 6, 6, 6, 1, 16, 17},
      {8, 3, 0, 1, 2, 3, 4, 6, 6, 6, 1, 127, 191},
      {24, 3, 0, 1, 2, 3, 4, 6, 6, 6, 1, 16, 17},
  };
  for (const Case& c : cases) {
    ColorMap* m = make(c.bpp, c.scheme);
    std::vector<int> got = {m->blackIndex(),   m->whiteIndex(),   m->redIndex(),    m->greenIndex(),
                            m->blueIndex(),    m->yellowIndex(),  m->magentaIndex(), m->orangeInverseIndex(),
                            m->textIndex(),    m->darkGreyIndex(), m->lightGreyIndex()};
    std::vector<int> want = {c.black, c.white, c.red,  c.green,    c.blue,     c.yellow,
                             c.magenta, c.orangeInverse, c.text, c.darkGrey, c.lightGrey};
    EXPECT_EQ(got, want) << "depth " << c.bpp << " scheme " << c.scheme;
    EXPECT_FLOAT_EQ(m->redValueAt(m->whiteIndex()), 1.0f);  // the array keeps pure white
  }
  // Black and white only: the names fall on the first ten entries, all black in the array.
  ColorMap* m = make(24, kSchemeBW);
  std::vector<int> bw = {m->redIndex(),          m->greenIndex(),          m->blueIndex(),        m->cyanIndex(),
                         m->yellowIndex(),       m->magentaIndex(),        m->orangeIndex(),      m->whiteIndex(),
                         m->redInverseIndex(),   m->greenInverseIndex(),   m->blueInverseIndex(), m->cyanInverseIndex(),
                         m->yellowInverseIndex(), m->magentaInverseIndex(), m->orangeInverseIndex(), m->textIndex(),
                         m->backgroundIndex(),   m->desktopIndex()};
  EXPECT_EQ(bw, (std::vector<int>{1, 3, 2, 3, 4, 1, 4, 9, 3, 1, 4, 1, 1, 3, 2, 0, 9, 5}));
  EXPECT_EQ(m->redValueAt(9) + m->greenValueAt(9), 0.0f);
}

TEST_F(ColorMapTest, SharedColoursFollowTheNamedIndexes) {
  ColorMap* m = make(8);
  ASSERT_NE(stdBlack, nullptr);
  EXPECT_EQ(stdWhite->colorIndex(), 255);
  EXPECT_EQ(stdWhite->inverseColorIndex(), 0);
  EXPECT_EQ(stdText->colorIndex(), 255);
  EXPECT_EQ(stdBackground->inverseColorIndex(), m->foregroundIndex());
  EXPECT_EQ(stdLightGrey->inverseColorIndex(), 127);
  m->redInverseIndex(40);
  EXPECT_EQ(stdRed->inverseColorIndex(), 40);
  EXPECT_EQ(stdRed->colorIndex(), 2);
  m->whiteIndex(1);  // only stdWhite follows, not the objects that use white as their inverse
  EXPECT_EQ(stdWhite->colorIndex(), 1);
  EXPECT_EQ(stdBorder->inverseColorIndex(), 255);
  // A second map re-points the same objects.
  SolidColor* black = stdBlack;
  make(24);
  EXPECT_EQ(stdBlack, black);
  EXPECT_EQ(stdWhite->colorIndex(), 1);
  EXPECT_FLOAT_EQ(stdRed->redValue(), 0.9f);
}

TEST_F(ColorMapTest, ColourSetTableByRow) {
  make(8);
  EXPECT_EQ(ColorMap::nColorSets(), 6);
  const char* names[] = {"Greys", "Golds", "Bands", "Neons", "Spectrum", "CMYK", "Mask Low", "Mask Hi"};
  const int starts[] = {64, 192, 176, 16, 128, 40, 64, 192}, sizes[] = {63, 63, 15, 24, 48, 24, 63, 63};
  for (int n = 0; n < 8; ++n) {
    EXPECT_STREQ(ColorMap::colorSetName(n), names[n]);
    EXPECT_EQ(ColorMap::colorSetStart(n), starts[n]);
    EXPECT_EQ(ColorMap::colorSetSize(n), sizes[n]);
  }
  EXPECT_STREQ(ColorMap::colorSetName(8), "");
  EXPECT_STREQ(ColorMap::colorSetName(-1), "");
  EXPECT_EQ(ColorMap::colorSetSize(8), 0);
  make(8, kSchemeGrey);
  EXPECT_STREQ(ColorMap::colorSetName(3), "Grey 5");
  EXPECT_STREQ(ColorMap::colorSetName(6), "Mask Low");
  make(24, kSchemeGrey);
  EXPECT_STREQ(ColorMap::colorSetName(3), "Neons");
  EXPECT_EQ(ColorMap::colorSetStart(1), 4129);
  EXPECT_EQ(ColorMap::colorSetSize(1), 1024);
}

// The table and the builders sent by name, as the plots' panels and scripts reach them; the low
// masks are black at their start and then a ramp from 0.2 to 0.95, the high masks the golds.
TEST_F(ColorMapTest, ColourSetsByName) {
  ColorMap* m = make(8);
  const rt::Class* c = ColorMap::staticClass();
  EXPECT_EQ(c->perform(rt::sel<"nColorSets">).integer(), 6);
  EXPECT_STREQ(c->perform(rt::sel<"colorSetName:">, 6).str(), "Mask Low");
  EXPECT_STREQ(c->perform(rt::sel<"colorSetName:">, 8).str(), "");
  EXPECT_EQ(c->perform(rt::sel<"colorSetStart:">, 1).integer(), 192);
  EXPECT_EQ(c->perform(rt::sel<"colorSetSize:">, 2).integer(), 15);
  m->perform(rt::sel<"set:LowMasksFrom:">, 4, 16);
  auto grey = [](double v) { return int(std::lround(v * 255)); };
  EXPECT_EQ(rgb(16), (std::vector<int>{0, 0, 0}));
  for (int i = 0; i < 3; ++i) {
    const int g = grey(0.2 + i * (0.95 - 0.2) / 2);
    EXPECT_NEAR(rgb(17 + i)[0], g, 1) << i;
    EXPECT_EQ(rgb(17 + i)[0], rgb(17 + i)[2]) << i;
  }
  m->perform(rt::sel<"set:goldsFrom:">, 5, 20);
  m->perform(rt::sel<"set:HiMasksFrom:">, 5, 30);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rgb(30 + i), rgb(20 + i)) << i;
  m->perform(rt::sel<"set:greysFrom:">, 2, 40);
  EXPECT_EQ(rgb(40), (std::vector<int>{64, 64, 64}));
  EXPECT_EQ(rgb(41), (std::vector<int>{250, 250, 250}));
}

TEST_F(ColorMapTest, RefusedSetSizesAreFatalAndStoreNothing) {
  ColorMap* m = make(8);
  RtErrors errors;
  m->setSpectrumFrom(20, 16);
  m->setNeonsFrom(23, 16);
  m->setPastelsFrom(10, 16);
  EXPECT_EQ(errors.messages(),
            (std::vector<std::string>{"bad spectrum size", "bad number of neons", "bad number of pastels"}));
  EXPECT_EQ(rgb(16), (std::vector<int>{255, 255, 0}));  // still the first neon
  m->setGreysFrom(1, 16);
  EXPECT_EQ(rgb(16), (std::vector<int>{64, 64, 64}));
}

// The mask scales for an 8-bit memory device: black, then greys from 0.2 to 0.95 at 64-126, golds
// from (0.55, 0, 0) to (1, 1, 0) at 192-254; the rest of the table and the screen's own colours at
// those indexes (the neons with many colours) stay.
TEST_F(ColorMapTest, MaskScalesFillATableAndLeaveThePaletteAlone) {
  make(24);
  std::vector<std::vector<int>> before;
  for (int i = 0; i < 256; ++i) before.push_back(rgb(i));
  std::vector<float> table(256 * 3, -1.0f);
  ColorMap::maskScales(table.data());
  for (int i = 0; i < 256; ++i) EXPECT_EQ(rgb(i), before[size_t(i)]) << i;
  auto at = [&](int i) { return std::vector<float>(table.begin() + 3 * i, table.begin() + 3 * i + 3); };
  const struct {
    int index;
    float r, g, b;
  } cases[] = {{63, -1, -1, -1}, {64, 0, 0, 0}, {65, 0.2f, 0.2f, 0.2f}, {95, 0.2f + 30 * 0.75f / 61, 0.2f + 30 * 0.75f / 61, 0.2f + 30 * 0.75f / 61},
               {126, 0.95f, 0.95f, 0.95f}, {127, -1, -1, -1}, {191, -1, -1, -1}, {192, 0.55f, 0, 0},
               {223, 0.55f + 31 * 0.45f / 62, 0.5f, 0}, {254, 1, 1, 0}, {255, -1, -1, -1}};
  for (const auto& k : cases) {
    const std::vector<float> c = at(k.index);
    EXPECT_NEAR(c[0], k.r, 1e-5) << k.index;
    EXPECT_NEAR(c[1], k.g, 1e-5) << k.index;
    EXPECT_NEAR(c[2], k.b, 1e-5) << k.index;
  }
}

// The grey set with 256 colours is 64..126; p % is index trunc(64 + 62 p / 100
// + 0.5): 50 % is 95, 25 % (79.5) rounds up to 80 and 30 % (82.6) to 83, 10 %
// (70.2) stays 70.
TEST_F(ColorMapTest, GreyHighlightPaintsItsBand) {
  struct Case {
    int mode;
    float percent, stored;
    int first, last;
  } cases[] = {{1, 50, 50, 95, 95},   {2, 50, 50, 95, 126}, {3, 50, 50, 64, 95},
               {2, 150, 100, 126, 126}, {3, -5, 0, 64, 64},  {1, 25, 25, 80, 80},
               {1, 30, 30, 83, 83},     {3, 10, 10, 64, 70}};
  for (const Case& c : cases) {
    ColorMap* m = make(8);
    const std::vector<int> before62 = rgb(62);
    std::vector<std::vector<int>> ramp;
    for (int i = 64; i <= 126; ++i) ramp.push_back(rgb(i));
    m->setHighlightMode(c.mode);
    m->setGreyHighlightPercentUsing(c.percent, stdGreen);
    EXPECT_EQ(m->greyHighlightPercent(), c.stored) << c.mode << " " << c.percent;
    for (int i = 64; i <= 126; ++i) {
      const bool in = i >= c.first && i <= c.last;
      const std::vector<int> want = in ? std::vector<int>{0, 230, 0} : ramp[size_t(i - 64)];
      EXPECT_EQ(rgb(i), want)
          << "mode " << c.mode << " percent " << c.percent << " index " << i;
    }
    EXPECT_EQ(rgb(62), before62);
    m->removeGreyHighlight();
    EXPECT_EQ(m->greyHighlightPercent(), -1.0f);
    EXPECT_EQ(rgb(95), ramp[95 - 64]);
  }
}

TEST_F(ColorMapTest, HighlightModeZeroChangesNothingAndDependentsHearTheAspects) {
  ColorMap* m = make(8);
  auto* l = rt::make<HeardAspects>();
  m->addDependent(l);
  const std::vector<int> before = rgb(95);
  m->setGreyHighlightPercentUsing(50, stdGreen);
  EXPECT_EQ(m->greyHighlightPercent(), -1.0f);
  EXPECT_EQ(rgb(95), before);
  EXPECT_TRUE(l->heard.empty());
  m->setHighlightMode(1);
  m->setGreyHighlightPercentUsing(50, stdGreen);
  EXPECT_EQ(l->heard, (std::vector<std::string>{"setHighlightMode:", "setGreyHighlightPercent:using:"}));
  m->removeDependent(l);
  l->free();
}

TEST_F(ColorMapTest, PrintColoursSuitPaper) {
  ColorMap::printColorScheme(kSchemeGrey);
  ColorMap* m = make(8);
  m->setPrintColors();
  auto value = [m](int i) {
    return std::vector<float>{m->redValueAt(i), m->greenValueAt(i), m->blueValueAt(i)};
  };
  const std::vector<float> black{0, 0, 0}, white{1, 1, 1};
  for (int i : {m->redIndex(), m->greenIndex(), m->blueIndex(), m->cyanIndex(), m->yellowIndex(),
                m->magentaIndex(), m->orangeIndex(), m->whiteIndex(), m->hilite3DIndex(), m->shadow3DIndex()})
    EXPECT_EQ(value(i), black) << i;
  for (int i : {m->blackIndex(), m->backgroundIndex(), m->background3DIndex()}) EXPECT_EQ(value(i), white) << i;
  m->setDisplayColors();  // real colours again
  EXPECT_EQ(m->whiteIndex(), 255);
  EXPECT_EQ(value(m->whiteIndex()), white);
  EXPECT_FLOAT_EQ(m->redValueAt(m->redIndex()), 0.9f);
}

TEST_F(ColorMapTest, GreyImageOptionsSetThePrintScheme) {
  for (const char* option : {"-printgrey", "-imagegrey"}) {
    resetStartupOptions();
    const char* argv[] = {"tessaray", option};
    ASSERT_EQ(tsGetOpts(2, argv), 0);
    ColorMap::printColorScheme(kSchemeReal);
    ColorMap::applyStartupOptions();
    EXPECT_EQ(ColorMap::printColorScheme(), kSchemeGrey) << option;
  }
  resetStartupOptions();
  ColorMap::printColorScheme(kSchemeReal);
  ColorMap::applyStartupOptions();
  EXPECT_EQ(ColorMap::printColorScheme(), kSchemeReal);
}

TEST_F(ColorMapTest, ACaptureSwitchesToThePrintSchemeAndBack) {
  ColorMap::printColorScheme(kSchemeGrey);
  ColorMap* m = make(8);
  ASSERT_EQ(ColorMap::current(), m);
  gp_setPrintColors();
  EXPECT_STREQ(ColorMap::colorSetName(0), "Grey 1");
  gp_setDisplayColors();
  EXPECT_STREQ(ColorMap::colorSetName(0), "Greys");
  EXPECT_EQ(m->whiteIndex(), 255);
}

TEST_F(ColorMapTest, FindsColoursWithinTolerances) {
  ColorMap* m = make(8);
  EXPECT_EQ(m->findColor(1, 1, 1), 255);         // pure white, not the 250 grey of index 1
  EXPECT_EQ(m->findColor(0.02f, 0, 0), 0);       // black within 0.2
  EXPECT_EQ(m->findColor(0, 0.88f, 0), 3);       // green
  EXPECT_EQ(m->findColorDeltas(0.5f, 0, 1, 0, 0, 0), -1);
  ColorArray* other = ColorArray::withCapacity(4);
  other->setColorAtTo(1, 0.95f, 0.95f, 0.0f);
  EXPECT_EQ(m->colorIndexForFrom(1, other), m->yellowIndex());
  EXPECT_EQ(m->findColorIndex(int32_t(m->capacity())), -1);
  EXPECT_EQ(m->findColorIndex(int32_t(m->capacity()) - 1), int32_t(m->capacity()) - 1);
  other->free();
  // The plot kernel's white on a true-colour screen: no entry is pure white (index 1 shows as
  // 250 grey), and the lookup answers the white index, not black.
  ColorMap* many = make(24);
  EXPECT_EQ(gp_findColorIndex(255, 255, 255), many->whiteIndex());
}

TEST_F(ColorMapTest, BasicColoursAndTheDump) {
  ColorMap* m = make(8);
  m->setBasicColor(0.5f, 2.0f, -1.0f);
  float r, g, b;
  m->getBasicColor(&r, &g, &b);
  EXPECT_EQ(std::vector<float>({r, g, b}), std::vector<float>({0.5f, 1.0f, 0.0f}));
  EXPECT_FLOAT_EQ(m->greenValueAt(m->hilite3DIndex()), 1.0f);
  EXPECT_FLOAT_EQ(m->redValueAt(m->shadow3DIndex()), 0.425f);
  m->setBasicColorset(1);
  EXPECT_EQ(rgb(m->background3DIndex()), (std::vector<int>{128, 128, 128}));

  TempDir tmp;
  std::string path = tmp / "dump";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  m->dumpColorMap(f);
  std::fclose(f);
  f = std::fopen(path.c_str(), "r");
  std::vector<std::string> lines;
  char line[128];
  while (std::fgets(line, sizeof line, f)) lines.push_back(line);
  std::fclose(f);
  ASSERT_EQ(lines.size(), 512u);
  EXPECT_EQ(lines[0], "#000000000000\n");
  EXPECT_EQ(lines[2], "#e6660000" "0000\n");  // 0.9 x 65535 + 0.5 = 58982 = 0xe666
  EXPECT_EQ(lines[256 + 255], "{ 0xffff, 0xffff, 0xffff },\n");
}

TEST_F(ColorMapTest, InvalidIndexIsRefusedWithTheMessage) {
  ColorMap* m = make(8);
  capture->clear();
  EXPECT_EQ(m->setColorAtTo(256, 1, 1, 1), -1);
  EXPECT_NE(capture->text().find("invalid color index: 256"), std::string::npos);
  EXPECT_EQ(m->colorIndexAt(0), 0);
}

TEST_F(ColorMapTest, ArchivesAndReadsBack) {
  ColorMap* m = make(8);
  TempDir tmp;
  std::string path = tmp / "map.app";
  ASSERT_TRUE(m->storeOn(path.c_str()));
  rt::ReadResult r = rt::archive_read(path.c_str());
  ASSERT_NE(r.root, nullptr) << r.error;
  auto* back = r.root->is<ColorMap>() ? static_cast<ColorMap*>(r.root) : nullptr;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->whiteIndex(), 255);
  EXPECT_EQ(back->lightGreyIndex(), 191);
  EXPECT_EQ(back->greyHighlightPercent(), -1.0f);
  EXPECT_EQ(back->numberOfColors(), m->numberOfColors());
  EXPECT_EQ(back->redValueAt(223), m->redValueAt(223));
  EXPECT_EQ(back->greenValueAt(223), m->greenValueAt(223));
  back->free();
}

}  // namespace
}  // namespace color_map_test

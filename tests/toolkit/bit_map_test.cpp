// Bitmaps: .bmp files read as an outside decoder (PIL) reads them and bad files refused, the
// include file, shared pixmaps, drawing through clip lists and masks, and the object archive
// round trip with colour remapping.
#include "toolkit/resources/bit_map.h"
#include "toolkit/controls/bit_map_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/archive/ascii_filer.h"
#include "runtime/ord_cltn.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/graphics/disp_medium.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/mp_pixmap.h"
#include "toolkit/geometry/rect_list.h"

namespace bit_map_test {
namespace {

using BitMapTest = layertest::LayerFixture;

uint32_t rgb_at(BitMap* b, int x, int y) {
  return gdi::surface_row32(&b->image()->bitmap->s, y)[x] & 0xFFFFFF;
}

std::string bmp_dir() { return std::string(TS_TEST_DATA) + "/graphics/bmp/"; }

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST_F(BitMapTest, LoadsBmpFilesAsAnOutsideDecoderReadsThem) {
  std::ifstream ref(bmp_dir() + "reference.txt");
  std::string line;
  int files = 0;
  while (std::getline(ref, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string name;
    int bpp = 0;
    in >> name >> bpp;
    BitMap* b = BitMap::fromBMPFile((bmp_dir() + name).c_str());
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->pixelDepth(), bpp) << name;
    EXPECT_EQ(b->extent(), pt_make(7, 5)) << name;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        std::string hex;
        in >> hex;
        EXPECT_EQ(rgb_at(b, x, y), std::stoul(hex, nullptr, 16)) << name << " at " << x << "," << y;
      }
    b->free();
    ++files;
  }
  EXPECT_EQ(files, 10) << "tests/data/graphics/bmp/reference.txt";
  EXPECT_EQ(BitMap::fromBMPFile((bmp_dir() + "missing.bmp").c_str()), nullptr);
}

TEST_F(BitMapTest, RefusesBadFiles) {
  const std::vector<uint8_t> good = read_bytes(bmp_dir() + "depth8.bmp");
  const std::vector<uint8_t> rle = read_bytes(bmp_dir() + "rle8.bmp");
  const std::vector<uint8_t> fields = read_bytes(bmp_dir() + "bitfields565.bmp");  // masks at 54, 58, 62
  ASSERT_GT(good.size(), 54u);
  ASSERT_GT(rle.size(), 54u);
  ASSERT_GT(fields.size(), 66u);
  enum Base { kGood, kRle, kFields };
  TempDir dir;
  const uint32_t rleOff = uint32_t(rle[10]) | uint32_t(rle[11]) << 8;
  const struct {
    const char* what;
    Base base;
    size_t at;
    uint32_t value;
    int bytes;         // 1, 2 or 4; 0 cuts the file to `at` bytes
  } cases[] = {
      {"magic", kGood, 0, 'X', 1},
      {"header size", kGood, 14, 13, 4},
      {"zero width", kGood, 18, 0, 4},
      {"negative width", kGood, 18, 0xFFFFFFF9u, 4},
      {"zero height", kGood, 22, 0, 4},
      {"huge height", kGood, 22, 0x7FFFFFFF, 4},
      {"two planes", kGood, 26, 2, 2},
      {"three bits", kGood, 28, 3, 2},
      {"more colours than the depth", kGood, 46, 257, 4},
      {"pixels beyond the file", kGood, 10, 0xFFFF, 4},
      {"pixels cut short", kGood, 1000, 0, 0},
      {"unknown coding", kGood, 30, 9, 4},
      {"run-length coding of the wrong depth", kRle, 28, 4, 2},
      {"run-length and top-down", kRle, 22, 0xFFFFFFFB, 4},
      {"a run past the row", kRle, rleOff + 6, 40, 1},
      {"a literal past the stream", kRle, rle.size() - 2, 0xFF00, 2},
      {"a huge picture from a few bytes", kRle, 18, 8000, 4},
      {"bitfields that overlap", kFields, 58, 0x0FE0, 4},
      {"a bitfield with a gap", kFields, 54, 0xD800, 4},
      {"an empty bitfield", kFields, 62, 0, 4},
      {"a bitfield beyond the pixel", kFields, 54, 0x1F0000, 4},
      {"bitfields of 24-bit pixels", kFields, 28, 24, 2},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> b = c.base == kRle ? rle : c.base == kFields ? fields : good;
    if (c.bytes == 0) b.resize(c.at);
    else if (c.bytes == 1) b[c.at] = uint8_t(c.value);
    else if (c.bytes == 2) b[c.at] = uint8_t(c.value), b[c.at + 1] = uint8_t(c.value >> 8);
    else put32(b, c.at, c.value);
    if (std::string(c.what) == "a huge picture from a few bytes") put32(b, 22, 8000);
    const std::string path = dir / "bad.bmp";
    write_bytes(path, b);
    BitMap* m = BitMap::fromBMPFile(path.c_str());
    EXPECT_EQ(m, nullptr) << c.what;
    if (m) m->free();
  }
}

TEST_F(BitMapTest, WritesItsIncludeFile) {
  TempDir dir;
  // 17 x 2 at depth 1: two words a row; every word, the last too, followed by ", ".
  const uint8_t rows[] = {0x01, 0x80, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00};
  BitMap* b = BitMap::withImage(pt_make(17, 2), rows, 1);
  const std::string name = dir / "icon";
  ASSERT_EQ(b->asIncludeFile(name.c_str()), 1);
  std::ifstream f(name + ".h");
  std::stringstream text;
  text << f.rdbuf();
  const std::string expected = "/* Laykit201 format for icon " + name + " */ \n" + "static int depth" + name +
                               " = 1;\n" + "static PT size" + name + " = pt(17,2); \n" + "static u_short bits" + name +
                               " [] = { \n" + "32769, 1, \n" + "65535, 0, \n" + "};\n";
  EXPECT_EQ(text.str(), expected);
  b->free();

  // 10 wide at depth 8: five words a row.
  std::vector<uint8_t> eight(10 * 3);
  for (size_t i = 0; i < eight.size(); ++i) eight[i] = uint8_t(i);
  BitMap* c = BitMap::withImage(pt_make(10, 3), eight.data(), 8);
  EXPECT_EQ(c->stdFmtSize(), 15);
  c->free();
  BitMap* d = BitMap::withImage(pt_make(1, 1), nullptr, 0);
  EXPECT_EQ(d->asIncludeFile("/nonexistent-dir/x"), 0);
  d->free();
}

TEST_F(BitMapTest, CopiesShareOnePixmap) {
  BitMap* a = BitMap::withImage(pt_make(4, 4), nullptr, 0);
  a->maskDataDepth(nullptr, 1);
  auto* b = static_cast<BitMap*>(a->copy());
  EXPECT_EQ(a->image(), b->image());
  EXPECT_EQ(a->imageShareCount(), 2);
  EXPECT_EQ(b->imageShareCount(), 2);
  EXPECT_EQ(BitMap::shareCountOf(a->mask()), 2);
  mp_pixmap* pm = b->image();
  a->free();
  EXPECT_EQ(BitMap::shareCountOf(pm), 1) << "left with the other holder";
  b->valueAtPut(pt_make(1, 1), gp_whiteIndex());  // still a live pixmap
  b->free();

  BitMap* n = BitMap::create();
  EXPECT_EQ(n->validImage(), 1);
  EXPECT_EQ(n->extent(), pt_make(1, 1));
  EXPECT_NE(n->image(), nullptr);
  n->free();
  BitMap* z = BitMap::create();
  z->extent(PT(0));
  EXPECT_EQ(z->validImage(), 0);
  EXPECT_EQ(z->asImageArray(8), nullptr);
  z->highlight();
  EXPECT_EQ(z->rule(), 12);
  z->free();
}

// Resizing keeps the top-left part and adds blank area; reads and writes outside the image are
// ignored (0), on its last row and column they count.
TEST_F(BitMapTest, ResizingKeepsTheTopLeftPartAndPixelsOutsideAreIgnored) {
  const uint16_t red = uint16_t(layertest::kRed), black = uint16_t(gp_blackIndex());
  BitMap* b = BitMap::withImage(pt_make(4, 4), nullptr, 0);
  EXPECT_EQ(b->rule(), 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) b->valueAtPut(pt_make(x, y), black);
  b->valueAtPut(pt_make(3, 3), red);
  b->valueAtPut(pt_make(2, 2), red);
  b->valueAtPut(pt_make(4, 0), red);   // one past the right edge: ignored
  b->valueAtPut(pt_make(0, -1), red);  // one above: ignored
  const struct {
    int x, y;
    uint16_t want;
  } before[] = {{3, 3, red}, {2, 2, red}, {3, 0, black}, {0, 0, black}, {4, 3, 0}, {3, 4, 0}, {-1, 0, 0}};
  for (const auto& c : before) EXPECT_EQ(b->valueAt(pt_make(c.x, c.y)), c.want) << c.x << "," << c.y;
  b->extent(pt_make(3, 3));
  EXPECT_EQ(b->valueAt(pt_make(2, 2)), red);
  EXPECT_EQ(b->valueAt(pt_make(3, 3)), 0) << "cut off";
  b->extent(pt_make(5, 5));
  EXPECT_EQ(b->valueAt(pt_make(2, 2)), red);
  EXPECT_NE(b->valueAt(pt_make(3, 3)), red) << "the grown area is blank";
  EXPECT_NE(b->valueAt(pt_make(4, 4)), red);
  EXPECT_EQ(b->valueAt(pt_make(1, 1)), black);
  b->free();
}

TEST_F(BitMapTest, DrawsThroughClipListsAndMasks) {
  const int white = gp_whiteIndex(), black = gp_blackIndex();
  BitMap* b = BitMap::withImage(pt_make(20, 10), nullptr, 0);
  b->fillColorIndexAtSizeRuleClipBy(int16_t(white), 0, b->extent(), 3, b);
  // Two disjoint clip rectangles draw in both; a nil list draws nothing; one that only touches
  // the target draws nothing.
  RectList* two = RectList::node(pt_make(0, 0), pt_make(3, 10));
  RectList::concat(two, RectList::node(pt_make(10, 0), pt_make(3, 10)));
  b->fillColorIndexAtSizeRuleClipBy(int16_t(layertest::kRed), 0, pt_make(20, 10), 3, two);
  RectList::release(two);
  b->fillColorIndexAtSizeRuleClipBy(int16_t(layertest::kBlue), 0, pt_make(20, 10), 3, nullptr);
  RectList* touching = RectList::node(pt_make(15, 0), pt_make(5, 10));
  b->fillColorIndexAtSizeRuleClipBy(int16_t(layertest::kBlue), 0, pt_make(15, 10), 3, touching);
  RectList::release(touching);
  for (int x = 0; x < 20; ++x) {
    const int want = (x < 3 || (x >= 10 && x < 13)) ? layertest::kRed : white;
    EXPECT_EQ(b->valueAt(pt_make(x, 5)), want) << x;
  }
  EXPECT_EQ(b->drawImageAtSizeFromAtRuleClipByMask(0, pt_make(2, 2), nullptr, 0, 3, b, nullptr), nullptr);

  // A mask lets the source through only where it is set.
  BitMap* src = BitMap::withImage(pt_make(4, 1), nullptr, 0);
  src->fillColorIndexAtSizeRuleClipBy(int16_t(layertest::kGreen), 0, src->extent(), 3, src);
  const uint8_t maskRows[] = {0x05, 0x00};  // pixels 0 and 2
  src->maskDataDepth(maskRows, 1);
  b->drawImageAtSizeFromAtRuleClipByMask(pt_make(4, 8), pt_make(4, 1), src->image(), 0, 3, b, src->mask());
  const int expected[] = {layertest::kGreen, white, layertest::kGreen, white};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(b->valueAt(pt_make(4 + x, 8)), expected[x]) << x;

  // A larger extent keeps the old pixels at the top left; the same extent changes nothing.
  b->altered(0);
  b->extent(b->extent());
  EXPECT_EQ(b->altered(), 0);
  b->extent(pt_make(30, 12));
  EXPECT_EQ(b->valueAt(pt_make(0, 5)), layertest::kRed);
  EXPECT_EQ(b->valueAt(pt_make(12, 5)), layertest::kRed);

  // Text on a background of -1 leaves the background.
  b->fillColorIndexAtSizeRuleClipBy(int16_t(layertest::kBlue), 0, b->extent(), 3, b);
  b->textWriteLengthAtFontForegroundBackgroundRuleClipBy("W", 1, 0, Font::defaultFont(), black, -1, 3, b);
  int blue = 0, ink = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) (b->valueAt(pt_make(x, y)) == layertest::kBlue ? blue : ink)++;
  EXPECT_GT(blue, 0);
  EXPECT_GT(ink, 0);
  src->free();
  b->free();
}

// A 1-bit image turned into colours: 0-pixels take the first index, 1-pixels the second (black
// and the given index for convertToColor:); one colour replaced by another; a copy with pixmaps
// of its own; and clip rectangles given in the parent's coordinates of a bitmap placed away from
// (0, 0).
TEST_F(BitMapTest, ColourConversionsOwnCopiesAndPlacedClips) {
  const int red = layertest::kRed, green = layertest::kGreen, blue = layertest::kBlue;
  const int black = gp_blackIndex();
  const uint8_t rows[] = {0x05, 0x00};  // pixels 0 and 2 are 1
  auto shown = [](BitMap* b) {
    std::vector<int> v;
    for (int x = 0; x < b->width(); ++x) v.push_back(b->valueAt(pt_make(x, 0)));
    return v;
  };
  BitMap* m = BitMap::withImage(pt_make(4, 1), rows, 1);
  m->convertMonoToAnd(red, green);
  EXPECT_EQ(shown(m), (std::vector<int>{green, red, green, red}));
  m->convertColorTo(green, blue);
  EXPECT_EQ(shown(m), (std::vector<int>{blue, red, blue, red}));
  BitMap* c = BitMap::withImage(pt_make(4, 1), rows, 1);
  c->convertToColor(green);
  EXPECT_EQ(shown(c), (std::vector<int>{green, black, green, black}));
  c->free();

  BitMap* own = m->copyWithImage();
  EXPECT_NE(own->image(), m->image());
  EXPECT_EQ(own->imageShareCount(), 1);
  EXPECT_EQ(m->imageShareCount(), 1);
  EXPECT_EQ(shown(own), shown(m));
  own->valueAtPut(pt_make(1, 0), green);
  EXPECT_EQ(m->valueAt(pt_make(1, 0)), red) << "the copy's pixels are its own";
  own->free();
  m->free();

  BitMap* placed = BitMap::withImage(pt_make(10, 4), nullptr, 0);
  placed->fillColorIndexAtSizeRuleClipBy(int16_t(black), 0, placed->extent(), 3, placed);
  placed->Quad::origin(pt_make(100, 50));
  RectList* clip = RectList::node(pt_make(102, 50), pt_make(3, 4));
  placed->fillColorIndexAtSizeRuleClipBy(int16_t(red), 0, placed->extent(), 3, clip);
  RectList::release(clip);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(placed->valueAt(pt_make(x, 1)), x >= 2 && x < 5 ? red : black) << x;

  // A bitmap has no window and no colour map of its own.
  RtErrors errors;
  placed->windowId();
  placed->colorMap();
  ASSERT_EQ(errors.count(), 2u);
  EXPECT_NE(errors.messages()[0].find("currentDisplay is referencing a BitMap which is not appropriate for windowId"),
            std::string::npos)
      << errors.messages()[0];
  EXPECT_NE(errors.messages()[1].find("currentDisplay is referencing a BitMap which is not appropriate for colorMap"),
            std::string::npos)
      << errors.messages()[1];
  placed->free();
}

TEST_F(BitMapTest, ArchiveRoundTripSharesAndRemapsColours) {
  // A drawn image (display depth) with two colours, and a copy sharing its pixmap.
  BitMap* a = BitMap::withImage(pt_make(6, 3), nullptr, 0);
  a->fillColorIndexAtSizeRuleClipBy(int16_t(layertest::kRed), 0, a->extent(), 3, a);
  a->fillColorIndexAtSizeRuleClipBy(int16_t(layertest::kBlue), pt_make(2, 1), pt_make(3, 2), 3, a);
  ASSERT_EQ(a->pixelDepth(), gp_displayDepth());
  auto* b = static_cast<BitMap*>(a->copy());
  auto* list = rt::make<rt::OrdCltn>();
  list->add(a);
  list->add(b);
  const std::string text = rt::archive_text(list);
  size_t records = 0;
  for (size_t at = text.find("#ImageRecord"); at != std::string::npos; at = text.find("#ImageRecord", at + 1))
    ++records;
  EXPECT_EQ(records, 1u) << "one record for the shared pixmap";

  // The two colours swap indexes before the archive is read back.
  gp_setPaletteEntry(layertest::kRed, 0, 0, 255);
  gp_setPaletteEntry(layertest::kBlue, 255, 0, 0);
  rt::ReadResult r = rt::archive_read_bytes(text);
  ASSERT_NE(r.root, nullptr) << r.error;
  auto* back = static_cast<rt::OrdCltn*>(r.root);
  ASSERT_EQ(back->size(), 2u);
  auto* a2 = static_cast<BitMap*>(back->at(0));
  auto* b2 = static_cast<BitMap*>(back->at(1));
  ASSERT_NE(a2->image(), nullptr) << "what was drawn comes back";
  EXPECT_EQ(a2->image(), b2->image());
  EXPECT_EQ(a2->imageShareCount(), 2);
  EXPECT_EQ(rgb_at(a2, 0, 0), 0xFF0000u);
  EXPECT_EQ(rgb_at(a2, 3, 2), 0x0000FFu);
  EXPECT_EQ(a2->valueAt(pt_make(0, 0)), layertest::kBlue);
  EXPECT_EQ(a2->valueAt(pt_make(3, 2)), layertest::kRed);
  back->freeContents()->free();
  list->freeContents()->free();

  // A record that does not fit its bitmap's extent fails the read.
  BitMap* c = BitMap::withImage(pt_make(4, 2), nullptr, 0);
  std::string bad = rt::archive_text(c);
  const size_t at = bad.find("#BitMap");
  ASSERT_NE(at, std::string::npos);
  const size_t four = bad.find(std::to_string(int32_t(pt_make(4, 2))), at);
  ASSERT_NE(four, std::string::npos) << bad;
  bad.replace(four, std::to_string(int32_t(pt_make(4, 2))).size(), std::to_string(int32_t(pt_make(5, 2))));
  rt::ReadResult failed = rt::archive_read_bytes(bad);
  EXPECT_EQ(failed.root, nullptr);
  EXPECT_NE(failed.error.find("record does not fit"), std::string::npos) << failed.error;
  c->free();
}

TEST_F(BitMapTest, LayerShowsAFileCentredOrNamesTheFileItCannotLoad) {
  BitMapLayer* empty = BitMapLayer::create(BitMapLayer::staticClass());
  EXPECT_STREQ(empty->BMPFileSTR(), "");
  EXPECT_EQ(empty->extent(), PT(0));
  empty->free();

  const std::string path = bmp_dir() + "depth24.bmp";
  BitMapLayer* l = BitMapLayer::fromBMPFile(BitMapLayer::staticClass(), path.c_str());
  EXPECT_EQ(l->extent(), pt_make(7, 5));
  EXPECT_STREQ(l->BMPFileSTR(), path.c_str());
  l->attachTo(root);
  l->outsideOrigin(pt_make(20, 30));
  l->show();
  BitMap* same = BitMap::fromBMPFile(path.c_str());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(at(20 + x, 30 + y), same->valueAt(pt_make(x, y))) << x << "," << y;
  // Larger: the picture stays centred.
  l->extent(pt_make(17, 15));
  EXPECT_EQ(l->bitmap()->origin(), pt_make(5, 5));
  same->free();

  const std::string missing = bmp_dir() + "no-such.bmp";
  // The text picture in the colours of a program before its colour map: a map an earlier case
  // made leaves its standard colours set after it is gone.
  SolidColor* const textWas = stdText;
  SolidColor* const backgroundWas = stdBackground;
  stdText = stdBackground = nullptr;
  l->assignBMPFileSTR(missing.c_str());
  EXPECT_STREQ(l->BMPFileSTR(), missing.c_str());
  Font* f = Font::defaultFont();
  const int w = std::max(f->widthOf("Unable to load bitmap file: "), f->widthOf(missing.c_str())) + 10;
  EXPECT_EQ(l->extent(), pt_make(w, 2 * f->height() + 15));
  // The lines stand at (5, 5) and (5, h + 10) in the text colour on the background: each matches
  // the same text written alone at (0, 0), and the 5-pixel margins are background.
  BitMap* pic = l->bitmap();
  Font* courier = Font::fontName("Courier New(-16)");
  const int h = courier->height(), bg = default_background_index();
  auto lineAt = [&](const char* text, int x0, int y0) {
    const int tw = courier->widthOf(text);
    BitMap* ref = BitMap::withImage(pt_make(tw, h), nullptr, 8);
    ref->fillColorIndexAtSizeRuleClipBy(int16_t(bg), 0, ref->extent(), 3, ref);
    ref->textWriteLengthAtFontForegroundBackgroundRuleClipBy(text, int16_t(std::strlen(text)), 0, courier,
                                                             default_text_index(), bg, 3, ref);
    int wrong = 0, ink = 0;
    const int paper = ref->valueAt(pt_make(tw - 1, h - 1));  // the corner is never ink
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < tw; ++x) {
        wrong += pic->valueAt(pt_make(x0 + x, y0 + y)) != ref->valueAt(pt_make(x, y));
        ink += ref->valueAt(pt_make(x, y)) != paper;
      }
    ref->free();
    EXPECT_GT(ink, 0) << text;
    return wrong;
  };
  EXPECT_EQ(lineAt("Unable to load bitmap file: ", 5, 5), 0);
  EXPECT_EQ(lineAt(missing.c_str(), 5, h + 10), 0);
  // The background as an 8-bit picture holds it (a colour map of an earlier case may give an
  // index above 255).
  BitMap* one = BitMap::withImage(pt_make(1, 1), nullptr, 8);
  one->fillColorIndexAtSizeRuleClipBy(int16_t(bg), 0, one->extent(), 3, one);
  const int held = one->valueAt(pt_make(0, 0));
  one->free();
  int margin = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < pt_x(pic->extent()); ++j) margin += (pic->valueAt(pt_make(j, i)) != held);
  for (int j = 0; j < pt_y(pic->extent()); ++j)
    for (int i = 0; i < 5; ++i) margin += (pic->valueAt(pt_make(i, j)) != held);
  EXPECT_EQ(margin, 0);
  courier->free();
  stdText = textWas;
  stdBackground = backgroundWas;
  l->free();
}

TEST_F(BitMapTest, PoppedUpLayerPutsTheScreenBack) {
  BitMapLayer* l = BitMapLayer::fromBMPFile(BitMapLayer::staticClass(), (bmp_dir() + "depth8.bmp").c_str());
  l->attachTo(root);
  gp_fillWindowRect(gp_mainHwnd(), 100, 100, 4, 4, 3, layertest::kGreen);
  std::vector<int> before;
  for (int y = 95; y < 115; ++y)
    for (int x = 95; x < 115; ++x) before.push_back(at(x, y));
  l->openAt(pt_make(98, 98));
  EXPECT_EQ(l->visible(), 1);
  l->closeUp();
  std::vector<int> after;
  for (int y = 95; y < 115; ++y)
    for (int x = 95; x < 115; ++x) after.push_back(at(x, y));
  EXPECT_EQ(after, before);
  l->free();
}

// The program's colour map, made before anything is drawn on the window (as at start-up).
class BitMapUnderColourMap : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
    GpWindowFixture::SetUp();
    display = Display::overWindow(main);
    currentMedium = display;
    colors = ColorMap::createFor(display);
  }
  void TearDown() override {
    colors->free();
    currentMedium = nullptr;
    display->free();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    GpWindowFixture::TearDown();
  }
  Display* display = nullptr;
  ColorMap* colors = nullptr;
};

// With the program's colour map, an archived image comes back in the colours it was drawn in.
TEST_F(BitMapUnderColourMap, ArchiveRoundTripKeepsTheColours) {
  const int red = colors->redIndex(), blue = colors->blueIndex();
  BitMap* a = BitMap::withImage(pt_make(5, 2), nullptr, 0);
  a->fillColorIndexAtSizeRuleClipBy(int16_t(red), 0, a->extent(), 3, a);
  a->valueAtPut(pt_make(4, 1), blue);
  const uint32_t redRgb = rgb_at(a, 0, 0), blueRgb = rgb_at(a, 4, 1);
  ASSERT_NE(redRgb, blueRgb);
  const std::string text = rt::archive_text(a);
  rt::ReadResult r = rt::archive_read_bytes(text);
  ASSERT_NE(r.root, nullptr) << r.error;
  auto* back = static_cast<BitMap*>(r.root);
  EXPECT_EQ(rgb_at(back, 0, 0), redRgb);
  EXPECT_EQ(rgb_at(back, 4, 1), blueRgb);
  EXPECT_EQ(rgb_at(back, 3, 1), redRgb);
  back->free();
  a->free();
}

}  // namespace
}  // namespace bit_map_test

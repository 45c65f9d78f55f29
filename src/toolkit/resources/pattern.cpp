/*
 * Tiles an area with a small image kept in a bitmap, which the medium's pattern fill repeats over
 * the target. A pattern has one hold on its bitmap: copying the pattern adds a hold and terminate
 * gives one back, so copies see each other's pixel changes. The standard patterns are built from a
 * table of 1-bit rows when first asked for, then kept, and are turned to colour once
 * addColorToPatterns has run.
 */
#include "toolkit/resources/pattern.h"

#include "core/hooks.h"
#include "runtime/class_def.h"
#include "toolkit/resources/bit_map.h"
#include "toolkit/graphics/disp_medium.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/mp_pixmap.h"

TS_CLASS(Pattern, DispObject, "#SSiii@", rt::Archivable::no, TS_FIELDS(bitMap_), TS_FACTORY("fromBitMap:", fromBitMap),
         TS_FACTORY("bitMap:", withBitMap), TS_OP("bitMap", bitMap), TS_OP("bitMap:", bitMap),
         TS_OP("colorIndex", colorIndex), TS_OP("sameColor:", sameColor), TS_OP("asBitMap", asBitMap),
         TS_OP("copyWithImage", copyWithImage), TS_OP("valueAt:", valueAt), TS_OP("valueAt:put:", valueAtPut),
         TS_OP("convertMonoTo:and:", convertMonoToAnd), TS_OP("convertToColor:", convertToColor),
         TS_OP("convertColor:to:", convertColorTo));

namespace {

constexpr int kSide = 16;

// Rows of the standard patterns, repeated down the 16 rows; the first pixel in the lowest bit.
struct StandardRows {
  uint16_t rows[8];
  int count;
};
// The position in this table is the number that standard and standardInk take. Number 2 alternates
// 0x5555 and 0xAAAA, which gives a one-pixel checkerboard.
const StandardRows kStandardRows[Pattern::kStandardCount] = {
    {{0xFFFF}, 1},                                                  // solid
    {{0xEEEE, 0xBBBB}, 2},                                          // dark
    {{0x5555, 0xAAAA}, 2},                                          // grey
    {{0x1111, 0x4444}, 2},                                          // light
    {{0x1111, 0x0000, 0x4444, 0x0000}, 4},                          // sparse
    {{0x0000}, 1},                                                  // clear
    {{0x1111, 0x1111, 0x4444, 0x4444}, 4},                          // pairs
    {{0x1111, 0x8888, 0x4444, 0x2222}, 4},                          // diagonal up
    {{0x4444, 0x8888, 0x1111, 0x2222}, 4},                          // diagonal down
    {{0xFFFF, 0x8080, 0x8080, 0x8080, 0xFFFF, 0x0808, 0x0808, 0x0808}, 8},  // brick
};

// A slot stays null until standard first asks for that pattern; afterwards every caller gets the
// same object, so a change to it shows everywhere.
Pattern* g_standard[Pattern::kStandardCount];
// Set once and not cleared. Patterns made before that are converted by addColorToPatterns, later
// ones by make_standard, so neither path converts a pattern twice.
bool g_coloured = false;

Pattern* make_standard(int which) {
  uint8_t rows[kSide * 2];
  const StandardRows& s = kStandardRows[which];
  for (int y = 0; y < kSide; ++y) {
    uint16_t r = s.rows[y % s.count];
    // Low byte first, so pixels 0 to 7 come from the first byte. A row of 0x1111 inks x = 0, 4, 8
    // and 12.
    rows[2 * y] = uint8_t(r & 0xFF);
    rows[2 * y + 1] = uint8_t(r >> 8);
  }
  Pattern* p = Pattern::withImage(pt_make(kSide, kSide), rows, 1);
  if (g_coloured) {
    p->convertMonoToAnd(stdWhite ? stdWhite->colorIndex() : gp_whiteIndex(),
                        stdBlack ? stdBlack->colorIndex() : gp_blackIndex());
  }
  return p;
}

}  // namespace

// Answers from the row table alone, without building a pattern, and treats the tile as endless in
// both directions. An unknown number has no ink.
bool Pattern::standardInk(int32_t which, int32_t x, int32_t y) {
  if (which < 0 || which >= kStandardCount) return false;
  const StandardRows& s = kStandardRows[which];
  // Adding kSide before the second modulo brings negative coordinates into 0 to 15. For pattern 7
  // at (-3, -1), y becomes 15 and picks row 3, 0x2222; x becomes 13, whose bit is set, so there is
  // ink.
  const int32_t row = s.rows[((y % kSide) + kSide) % kSide % s.count];
  return (row >> (((x % kSide) + kSide) % kSide)) & 1;
}

Pattern::Pattern(const Pattern& other) : DispObject(other), bitMap_(other.bitMap_) {
  // Both patterns will free this bitmap when they terminate, so the copy must register its own
  // hold.
  if (bitMap_) bitMap_->shared();
}

Pattern* Pattern::withImage(PT size, const uint8_t* rows, int32_t depth) {
  Pattern* p = rt::make<Pattern>();
  p->initialize();
  return p->extentImageDataDepth(size, rows, depth);
}

// Builds a separate image at the display's depth, so later changes to b do not reach the pattern.
// The temporary rows belong to this function and are released with dm_free.
Pattern* Pattern::fromBitMap(BitMap* b) {
  if (!b) return nullptr;
  const int depth = gp_displayDepth();
  uint8_t* rows = b->asImageArray(depth);
  Pattern* p = withImage(b->extent(), rows, depth);
  if (rows) dm_free(rows);
  return p;
}

// Unlike fromBitMap, uses b itself and adds no hold: the caller's hold passes to the pattern.
Pattern* Pattern::withBitMap(BitMap* b) {
  Pattern* p = rt::make<Pattern>();
  p->initialize();
  return p->bitMap(b);
}

Pattern* Pattern::standard(int32_t which) {
  if (which < 0 || which >= kStandardCount) return nullptr;
  if (!g_standard[which]) g_standard[which] = make_standard(which);
  return g_standard[which];
}

// On this platform's pixmaps a pixel holds a colour rather than an index, so the 1-bit images are
// turned into colour in one step: paper to the white index, ink to the black index, which is what
// replacing pixel values 0 and 1 by those indexes gives on an indexed image.
void Pattern::addColorToPatterns() {
  if (g_coloured) return;
  g_coloured = true;
  const int32_t white = stdWhite ? stdWhite->colorIndex() : gp_whiteIndex();
  const int32_t black = stdBlack ? stdBlack->colorIndex() : gp_blackIndex();
  for (Pattern* p : g_standard)
    if (p) p->convertMonoToAnd(white, black);
}

Quad* Pattern::extent(PT size) {
  setRaw(rawOrigin(), size);
  if (bitMap_) bitMap_->extent(size);
  return this;
}

// An existing bitmap object is kept and refilled, so pattern copies holding it get the new pixels
// too.
Pattern* Pattern::extentImageDataDepth(PT size, const uint8_t* rows, int32_t depth) {
  extent(size);
  if (bitMap_) bitMap_->extent(size)->imageDataDepth(rows, depth);
  else bitMap_ = BitMap::withImage(size, rows, depth);
  return this;
}

Pattern* Pattern::imageDataDepth(const uint8_t* rows, int32_t depth) {
  // Null rows give a blank image of the tile's size to receive the data.
  if (!bitMap_) bitMap_ = BitMap::withImage(tileSize(), nullptr, 0);
  bitMap_->imageDataDepth(rows, depth);
  return this;
}

Pattern* Pattern::bitMap(BitMap* b) {
  // Setting the bitmap already held must not free it, since the pattern goes on using it. A null b
  // leaves the pattern with a zero extent.
  if (bitMap_ && bitMap_ != b) bitMap_->free();
  bitMap_ = b;
  setRaw(rawOrigin(), b ? b->extent() : 0);
  return this;
}

int32_t Pattern::valueAt(PT p) { return bitMap_ ? bitMap_->valueAt(p) : 0; }
Pattern* Pattern::valueAtPut(PT p, int32_t index) {
  if (bitMap_) bitMap_->valueAtPut(p, index);
  return this;
}
uint8_t* Pattern::asImageArray(int32_t depth) { return bitMap_ ? bitMap_->asImageArray(depth) : nullptr; }
BitMap* Pattern::asBitMap() { return bitMap_ ? bitMap_->copyWithImage() : nullptr; }

// Starts from a new pattern instead of the copy constructor, which would share the bitmap; the
// position, size and highlight therefore have to be carried over here.
Pattern* Pattern::copyWithImage() {
  Pattern* p = rt::make<Pattern>();
  p->initialize();
  p->setRaw(rawOrigin(), rawExtent());
  if (isHighlighted()) p->highlight();
  p->bitMap_ = bitMap_ ? bitMap_->copyWithImage() : nullptr;
  return p;
}

rt::Object* Pattern::copy() {
  Pattern* p = rt::make<Pattern>(*this);
  return p;
}

void Pattern::terminate() {
  if (bitMap_) bitMap_->free();
  bitMap_ = nullptr;
  DispObject::terminate();
}

// Compares bitmap identity, not pixels: a pattern and its copy() match, while equal images in two
// bitmaps do not. Two patterns without a bitmap also match.
int32_t Pattern::sameColor(rt::Object* other) const {
  if (!other || other->isA() != isA()) return 0;
  return static_cast<Pattern*>(other)->bitMap_ == bitMap_ ? 1 : 0;
}

Pattern* Pattern::convertMonoToAnd(int32_t zero, int32_t one) {
  if (bitMap_) bitMap_->convertMonoToAnd(zero, one);
  return this;
}

// Pixels of value 1 take the given index and those of value 0 the black index.
Pattern* Pattern::convertToColor(int32_t index) { return convertMonoToAnd(gp_blackIndex(), index); }

Pattern* Pattern::convertColorTo(int32_t from, int32_t to) {
  if (bitMap_) bitMap_->convertColorTo(from, to);
  return this;
}

// Highlighting does not change a pattern.
DispObject* Pattern::displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on) {
  if (bitMap_ && on) on->fillPatternOfSizeAtSizeRuleClipBy(bitMap_->image(), tileSize(), at, size, rule, clip);
  return this;
}

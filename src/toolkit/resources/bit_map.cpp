/*
 * Implements a drawable bitmap that holds an image pixmap and an optional mask. validImage makes
 * the image when it is first needed, and most drawing passes through eachClip, which moves each
 * clip rectangle into the bitmap's coordinates before calling the pixmap functions. Several
 * bitmaps can hold one pixmap, so pixmaps are let go through freeImage, which looks in a share
 * table before destroying. For an archive, fileOutFor turns pixmaps into image records and
 * awakeFrom turns them back; static tables for the current filer keep a shared pixmap shared.
 */
#include "toolkit/resources/bit_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class_def.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_array.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_rows.h"
#include "toolkit/platform/mp_pixmap.h"
#include "toolkit/geometry/rect_list.h"
#include "toolkit/resources/image_record.h"

// The field list names the two records but not image_ and mask_: pixmaps are not archived
// themselves, which is why fileOutFor fills the records before it calls the base class.
TS_CLASS(BitMap, DispMedium, "#SSiii@@ii", rt::Archivable::yes,
         TS_FIELDS(imageRecord_, maskRecord_, pixelDepth_, altered_), TS_FACTORY("new", create),
         TS_FACTORY("fromDisplay:", fromDisplay), TS_FACTORY("fromBMPFile:", fromBMPFile),
         TS_OP("pixelDepth", pixelDepth), TS_OP("altered", altered), TS_OP("altered:", altered),
         TS_OP("validImage", validImage), TS_OP("extent:", extent), TS_OP("fromDisplay:", fromDisplayOf),
         TS_OP("fromDisplayAt:size:", fromDisplayAtSize), TS_OP("fromDisplayAt:", fromDisplayAt),
         TS_OP("valueAt:", valueAt), TS_OP("valueAt:put:", valueAtPut), TS_OP("stdFmtSize", stdFmtSize),
         TS_OP("convertMonoTo:and:", convertMonoToAnd), TS_OP("convertToColor:", convertToColor),
         TS_OP("convertColor:to:", convertColorTo), TS_OP("copy", copy), TS_OP("copyWithImage", copyWithImage),
         TS_OP("shareImage", shareImage), TS_OP("shareMask", shareMask), TS_OP("shareCount", imageShareCount),
         TS_OP("screenBounds", screenBounds), TS_OP("windowId", windowId), TS_OP("colorMap", colorMap),
         TS_OP("asIncludeFile:", asIncludeFile));

namespace {

// ---- the shared-image table: holders beyond the first
std::vector<std::pair<mp_pixmap*, int32_t>>& shares() {
  static std::vector<std::pair<mp_pixmap*, int32_t>> table;
  return table;
}

// The iterator is good only until the table changes, since adding or erasing entries moves them.
std::vector<std::pair<mp_pixmap*, int32_t>>::iterator share_entry(mp_pixmap* pm) {
  auto& t = shares();
  return std::find_if(t.begin(), t.end(), [pm](const auto& e) { return e.first == pm; });
}

// ---- the tables of one archive: a pixmap written once, a record read once
struct ArchiveTables {
  // pixmaps and records run in parallel: the same position in both is one pair, so they must be
  // added to together.
  rt::AsciiFiler* filer = nullptr;
  std::vector<mp_pixmap*> pixmaps;
  std::vector<ImageRecord*> records;
  bool writing = false;  // writing: the tables own the records; reading: the bitmaps let them go
};
ArchiveTables g_archive;

// Freeing the records is right only after writing. After reading, awakeFrom has already let them
// go, and a second free would hit the same objects.
void clear_tables(bool freeRecords) {
  if (freeRecords)
    for (ImageRecord* r : g_archive.records) r->free();
  g_archive = ArchiveTables{};
}

// 16,777,216 pixels, as in a picture of 4096 by 4096.
constexpr int64_t kMaxArchivedPixels = int64_t(1) << 24;

bool legal_depth(int32_t d) { return d == 1 || d == 2 || d == 4 || d == 8 || d == 16; }

// Rectangle a cut to rectangle b (the clip rule of the primitives: touching is not disjoint, and
// gives an empty rectangle).
GpRect cut(GpRect a, GpRect b) {
  // For a from 0 with width 10 and b from 10 with width 5, the test lets them through and the
  // result is x 10 with width 0. Callers therefore test the width and height before they draw.
  if (a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y) return GpRect{0, 0, 0, 0};
  const int l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  const int r = std::min(a.x + a.width, b.x + b.width), bt = std::min(a.y + a.height, b.y + b.height);
  return GpRect{int16_t(l), int16_t(t), int16_t(r - l), int16_t(bt - t)};
}

GpRect rect_of(PT at, PT size) { return GpRect{pt_x(at), pt_y(at), pt_x(size), pt_y(size)}; }

// The current index of every index a colour table names; other indexes stay as they are.
void index_map(ColorArray* table, uint8_t map[256]) {
  // Starting from the identity keeps indexes the table does not name, and makes a null table mean
  // no change.
  for (int i = 0; i < 256; ++i) map[i] = uint8_t(i);
  if (!table) return;
  ColorMap* cm = ColorMap::current();
  for (uint32_t slot = 0; slot < table->capacity(); ++slot) {
    const int32_t i = table->colorIndexAt(int32_t(slot));
    // An index outside this range would write past the 256 entries of the map.
    if (i < 0 || i > 255) continue;
    int32_t n;
    if (cm) {
      n = cm->colorIndexForFrom(i, table);
    } else {
      // Without a current colour map the table's values, 0 to 1, are scaled to bytes and matched
      // to the nearest index: 0.5 gives 127.5, rounded to 128.
      n = gp_nearestColorIndex(int(std::lround(table->redValueAt(i) * 255.0f)),
                               int(std::lround(table->greenValueAt(i) * 255.0f)),
                               int(std::lround(table->blueValueAt(i) * 255.0f)));
    }
    map[i] = uint8_t(n & 0xFF);
  }
}

}  // namespace

// Goes straight to the base class: a new bitmap has a size of 1 by 1 but no pixmap yet.
BitMap::BitMap() { Quad::extent(pt_make(1, 1)); }

// ---- factories

BitMap* BitMap::create() { return rt::make<BitMap>(); }

BitMap* BitMap::withImage(PT extent, const uint8_t* rows, int32_t depth) {
  return create()->extentImageDataDepth(extent, rows, depth);
}

BitMap* BitMap::withOriginImage(PT origin, PT extent, const uint8_t* rows, int32_t depth) {
  BitMap* b = withImage(extent, rows, depth);
  b->Quad::origin(origin);
  return b;
}

BitMap* BitMap::fromDisplay(Quad* r) { return r ? create()->fromDisplayOf(r) : nullptr; }

BitMap* BitMap::fromBMPFile(const char* path) {
  BitMap* b = create();
  PT size = 0;
  int bpp = 0;
  mp_pixmap* pm = mp_loadBMP(nullptr, &size, &bpp, path);
  if (!pm) {
    b->free();
    return nullptr;
  }
  // The image must be in place before extent is called, because extent carries over only what
  // image_ holds at that moment.
  b->image_ = pm;
  b->pixelDepth_ = bpp;
  // The loaded pixmap is taken into one of the display's depth; a 1 x 1 file keeps its own.
  b->extent(size);
  return b;
}

// ---- shares

void BitMap::shareImageOf(mp_pixmap* pm) {
  // The table counts holders beyond the first, so a pixmap's first share enters it with 1, which
  // stands for two holders.
  auto e = share_entry(pm);
  if (e == shares().end()) shares().emplace_back(pm, 1);
  else if (e->second <= 0) e->second = 1;
  else ++e->second;
}

// Lets go of one hold. With three holders the count is 2: the first call lowers it to 1, the
// second removes the entry, and the third finds no entry and destroys the pixmap.
void BitMap::freeImage(mp_pixmap* pm) {
  if (!pm) return;
  auto e = share_entry(pm);
  if (e != shares().end() && e->second >= 2) {
    --e->second;
  } else if (e != shares().end() && e->second == 1) {
    shares().erase(e);
  } else {
    // An entry with a count of 0 or less means no further holders; it goes too, so that the table
    // keeps no pointer to a destroyed pixmap.
    if (e != shares().end()) shares().erase(e);
    mp_destroy(pm);
  }
}

int32_t BitMap::shareCountOf(mp_pixmap* pm) {
  auto e = share_entry(pm);
  return e == shares().end() ? 1 : 1 + e->second;
}

BitMap* BitMap::image(mp_pixmap* pm) {
  // Setting the pixmap already held must not free it. The bitmap takes over the caller's hold and
  // adds none, so a caller that keeps the pixmap has to share it first.
  if (image_ != pm) freeImage(image_);
  image_ = pm;
  altered_ = 1;
  return this;
}

BitMap* BitMap::mask(mp_pixmap* pm) {
  if (mask_ != pm) freeImage(mask_);
  mask_ = pm;
  altered_ = 1;
  return this;
}

BitMap* BitMap::altered(int32_t a) {
  altered_ = a;
  return this;
}

// Makes the image on demand, at the bitmap's size and the display's depth. Methods that draw call
// it first and do nothing when it returns 0.
int BitMap::validImage() {
  if (image_) return 1;
  // No area, no image (an archive may carry any extent).
  if (width() <= 0 || height() <= 0) return 0;
  image_ = mp_create(extent());
  pixelDepth_ = gp_displayDepth();
  altered_ = 1;
  return image_ ? 1 : 0;
}

// ---- size and image data

namespace {
// Copies the old pixels, unscaled from the top left corner, into a new pixmap of the display's
// depth. The old one goes through freeImage, so other bitmaps that share it keep it at its old
// size.
mp_pixmap* resized(mp_pixmap* old, PT e) {
  mp_pixmap* pm = mp_create(e);
  GpRect all = rect_of(0, e);
  if (pm) mp_copy(pm, &all, 3, old, nullptr, nullptr);
  BitMap::freeImage(old);
  return pm;
}
}  // namespace

BitMap* BitMap::extent(PT e) {
  // An unchanged size leaves the pixmaps alone, and with them their depth and sharing.
  if (e == extent()) return this;
  Quad::extent(e);
  if (image_) image_ = resized(image_, e);
  if (mask_) mask_ = resized(mask_, e);
  altered_ = 1;
  return this;
}

BitMap* BitMap::extentImageDataDepth(PT e, const uint8_t* rows, int32_t depth) {
  // The size comes first, because imageDataDepth reads the rows by the bitmap's current width and
  // height.
  return extent(e)->imageDataDepth(rows, depth);
}

BitMap* BitMap::imageDataDepth(const uint8_t* rows, int32_t depth) {
  freeImage(image_);
  image_ = nullptr;
  GpPoint size{width(), height()};
  // With rows the image takes their depth; without them it is a new pixmap of the display's depth.
  if (rows) {
    image_ = mp_setImage(nullptr, depth, &size, rows);
    pixelDepth_ = depth;
  } else {
    image_ = mp_create(extent());
    pixelDepth_ = gp_displayDepth();
  }
  altered_ = 1;
  return this;
}

// Works like imageDataDepth but leaves pixelDepth_ alone, since that describes the image and not
// the mask.
BitMap* BitMap::maskDataDepth(const uint8_t* rows, int32_t depth) {
  freeImage(mask_);
  mask_ = nullptr;
  GpPoint size{width(), height()};
  mask_ = rows ? mp_setImage(nullptr, depth, &size, rows) : mp_create(extent());
  altered_ = 1;
  return this;
}

BitMap* BitMap::fromDisplayOf(Quad* r) {
  if (!r) return this;
  // The extent is set before reading, so that the pixmap being filled already has the size of the
  // rectangle.
  extent(r->extent());
  return fromDisplayAt(r->origin());
}

BitMap* BitMap::fromDisplayAtSize(PT at, PT size) { return extent(size)->fromDisplayAt(at); }

BitMap* BitMap::fromDisplayAt(PT at) {
  if (!validImage() || !currentMedium) return this;
  // The current medium is the source and this bitmap's pixmap the target, filled from its top left
  // corner.
  currentMedium->readImageAtSizeIntoAt(at, extent(), image_, 0);
  altered_ = 1;
  return this;
}

int32_t BitMap::valueAt(PT p) {
  GpPoint at{pt_x(p), pt_y(p)};
  return image_ ? mp_getPixel(image_, &at) : 0;
}

BitMap* BitMap::valueAtPut(PT p, int32_t index) {
  pixelDepth_ = gp_displayDepth();
  GpPoint at{pt_x(p), pt_y(p)};
  // Rule 3 stores the index without regard to the old pixel. The image is made here if there is
  // none, whereas valueAt then just gives 0.
  if (validImage()) mp_putpixel(image_, &at, index, 3);
  altered_ = 1;
  return this;
}

// The rows are newly allocated and belong to the caller, who releases them with dm_free; without
// an image the result is null.
uint8_t* BitMap::asImageArray(int32_t depth) { return image_ ? mp_getImage(image_, depth, nullptr, nullptr) : nullptr; }
uint8_t* BitMap::asMaskArray(int32_t depth) { return mask_ ? mp_getImage(mask_, depth, nullptr, nullptr) : nullptr; }
int32_t* BitMap::asColorIndexes() { return image_ ? mp_asColorIndexes(image_) : nullptr; }

// The size is in 16-bit words, not bytes: rows of 4 bytes over a height of 10 give 20.
int32_t BitMap::stdFmtSize() const {
  return int32_t(gp_imageRowBytes(pt_x(extent()), pixelDepth_) / 2 * pt_y(extent()));
}

// Built pixel by pixel from the 1-bit rows, so that each value lands on exactly its index
// whatever the platform's monochrome blit conventions.
BitMap* BitMap::convertMonoToAnd(int32_t zero, int32_t one) {
  // An image that is not one bit deep is left unchanged.
  if (!image_ || pixelDepth_ != 1) return this;
  uint8_t* rows = asImageArray(1);
  if (!rows) return this;
  const int w = width(), h = height(), stride = gp_imageRowBytes(w, 1);
  mp_pixmap* colour = mp_create(extent());
  GpRect all = rect_of(0, extent());
  // The whole area takes the colour for 0 first, so the loop has to write only the set bits.
  mp_fill(colour, &all, 3, zero);
  // The lowest bit of a byte is the leftmost pixel: x 10 is bit 2 of byte 1.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rows[size_t(y) * size_t(stride) + size_t(x / 8)] >> (x % 8) & 1) {
        GpPoint p{int16_t(x), int16_t(y)};
        mp_putpixel(colour, &p, one, 3);
      }
  dm_free(rows);
  // Only this bitmap's hold is given up; others that share the one-bit pixmap still see it.
  freeImage(image_);
  image_ = colour;
  pixelDepth_ = gp_displayDepth();
  altered_ = 1;
  return this;
}

BitMap* BitMap::convertToColor(int32_t index) { return convertMonoToAnd(gp_blackIndex(), index); }

BitMap* BitMap::convertColorTo(int32_t from, int32_t to) {
  if (!validImage()) return this;
  // Changes the pixmap in place, so bitmaps that share it show the new colour too.
  mp_convertColor(image_, from, to);
  pixelDepth_ = gp_displayDepth();
  altered_ = 1;
  return this;
}

// ---- copies and shares

rt::Object* BitMap::copy() {
  // The shallow copy duplicates the pixmap pointers, so both bitmaps need a counted hold;
  // otherwise the first to be freed would destroy the pixels of the other.
  shareImage();
  shareMask();
  auto* c = static_cast<BitMap*>(shallowCopy());
  // Records belong to an archive pass of the bitmap they were made for, so the copy starts without
  // them.
  c->imageRecord_ = c->maskRecord_ = nullptr;
  return c;
}

// The copy still points at the same pixmaps, so one more holder is counted for each.
void BitMap::deepCopied() {
  shareImage();
  shareMask();
}

// Unlike copy, this gives the new bitmap pixmaps of its own, so drawing in one does not show in
// the other.
BitMap* BitMap::copyWithImage() {
  BitMap* c = create();
  c->Quad::origin(origin());
  c->Quad::extent(extent());
  if (isHighlighted()) c->highlight();
  c->pixelDepth_ = pixelDepth_;
  c->altered_ = altered_;
  GpRect all = rect_of(0, extent());
  if (image_) {
    mp_pixmap* pm = mp_create(extent());
    if (pm) mp_copy(pm, &all, 3, image_, nullptr, nullptr);
    c->image_ = pm;
  }
  if (mask_) {
    mp_pixmap* pm = mp_create(extent());
    if (pm) mp_copy(pm, &all, 3, mask_, nullptr, nullptr);
    c->mask_ = pm;
  }
  return c;
}

BitMap* BitMap::shareImage() {
  if (image_) shareImageOf(image_);
  return this;
}

BitMap* BitMap::shareMask() {
  if (mask_) shareImageOf(mask_);
  return this;
}

int32_t BitMap::imageShareCount() { return shareCountOf(image_); }

RectList* BitMap::screenBounds() { return static_cast<RectList*>(RectList::newOriginExtent(RectList::staticClass(), origin(), extent())); }

// A bitmap can be the current medium but has no window, so the question is answered with an error;
// colorMap does the same.
rt::Object* BitMap::windowId() {
  return error(rt::sel<"windowId">, "currentDisplay is referencing a BitMap which is not appropriate for %s", "windowId");
}

rt::Object* BitMap::colorMap() {
  return error(rt::sel<"colorMap">, "currentDisplay is referencing a BitMap which is not appropriate for %s", "colorMap");
}

int BitMap::asIncludeFile(const char* name) {
  if (!name) return 0;
  char path[1024];
  // snprintf returns the length it needed, so a value as large as the buffer means the path was
  // cut. No file is opened then.
  if (std::snprintf(path, sizeof path, "%s.h", name) >= int(sizeof path)) return 0;
  FILE* f = u_fopen_writing(path, "w");
  if (!f) return 0;
  const int w = width(), h = height();
  std::fprintf(f, "/* Laykit201 format for icon %s */ \n", name);
  std::fprintf(f, "static int depth%s = %d;\n", name, pixelDepth_);
  std::fprintf(f, "static PT size%s = pt(%d,%d); \n", name, w, h);
  std::fprintf(f, "static u_short bits%s [] = { \n", name);
  uint8_t* rows = asImageArray(pixelDepth_);
  const int words = gp_imageRowBytes(w, pixelDepth_) / 2;
  for (int y = 0; y < h; ++y) {
    for (int k = 0; k < words; ++k) {
      // Byte offset of a word: with 2 words to a row, row 3 and word 1 give (3 * 2 + 1) * 2 = 14.
      const size_t at = (size_t(y) * size_t(words) + size_t(k)) * 2;
      // The low byte comes first: 0x34 followed by 0x12 is written as 4660, which is 0x1234. When
      // there are no rows, zeros are written, so the array keeps its length.
      const unsigned word = rows ? unsigned(rows[at]) | unsigned(rows[at + 1]) << 8 : 0u;
      std::fprintf(f, "%u, ", word);
    }
    std::fputs("\n", f);
  }
  std::fputs("};\n", f);
  if (rows) dm_free(rows);
  // Buffered output may fail only when it is flushed, so success depends on the close as well.
  return std::fclose(f) == 0 ? 1 : 0;
}

// ---- drawing

template <class Draw>
void BitMap::eachClip(Quad* clip, PT at, PT size, bool cutToTarget, Draw draw) {
  // Calls draw once for each rectangle of the clip list; an empty list draws nothing.
  if (!validImage()) return;
  pixelDepth_ = gp_displayDepth();
  const GpRect target = rect_of(at, size);
  for (Quad* c = clip; c; c = c->next()) {
    GpRect r;
    c->copyInto(&r);
    // Clip rectangles are moved by the bitmap's own origin: with the bitmap's left at 100, a clip
    // at x 120 becomes 20. The target rectangle is used as given.
    r.x = int16_t(r.x - left());
    r.y = int16_t(r.y - top());
    draw(cutToTarget ? cut(r, target) : r);
  }
  altered_ = 1;
}

DispMedium* BitMap::displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                      PT offset) {
  // The other medium does the drawing; the pixmaps travel as untyped pointers, which a receiving
  // bitmap casts back.
  if (on) on->drawImageAtSizeFromAtRuleClipByMask(at, size, image_, offset, rule, clip, mask_);
  return this;
}

DispMedium* BitMap::drawLineFromToColorIndexLineTypeRuleClipBy(PT from, PT to, int32_t color, int32_t, int32_t rule,
                                                               Quad* clip) {
  GpPoint a{pt_x(from), pt_y(from)}, b{pt_x(to), pt_y(to)};
  // The position and size are only placeholders, hence no cut to a target; mp_line cuts the end
  // points to each clip rectangle itself.
  eachClip(clip, 0, 0, false, [&](GpRect r) { mp_line(image_, &a, &b, &r, color, rule); });
  return this;
}

// Only the mask's set pixels take the source: the destination keeps its pixels under the clear
// ones (source AND mask, destination AND NOT mask, then OR).
void BitMap::drawMasked(mp_pixmap* src, mp_pixmap* mask, const GpRect& to, PT from, int32_t rule) {
  // The work is done in temporary pixmaps the size of one clipped piece, so the destination is
  // touched only by the last two copies.
  const PT size = pt_make(to.width, to.height);
  GpRect all = rect_of(0, size);
  GpPoint sp{pt_x(from), pt_y(from)};
  mp_pixmap* ink = mp_create(size);
  mp_pixmap* stencil = mp_create(size);
  mp_copy(ink, &all, rule, src, nullptr, &sp);
  // The mask as white where it is set and black elsewhere, in the display's depth.
  mp_fill(stencil, &all, 3, gp_blackIndex());
  // Serves as the source of white pixels: the loop copies one of them into the stencil for each
  // set mask bit.
  mp_pixmap* white = mp_create(size);
  mp_fill(white, &all, 3, gp_whiteIndex());
  uint8_t* rows = mp_getImage(mask, 1, nullptr, nullptr);
  if (rows) {
    const int stride = gp_imageRowBytes(mask->width, 1);
    for (int y = 0; y < to.height; ++y)
      for (int x = 0; x < to.width; ++x) {
        // The mask is read at the same offset as the source: with from at x 3, piece column 7
        // tests mask column 10, which is bit 2 of byte 1.
        const int mx = sp.x + x, my = sp.y + y;
        // Points beyond the mask count as clear, so the destination keeps its pixels there.
        if (mx < 0 || my < 0 || mx >= mask->width || my >= mask->height) continue;
        if (rows[size_t(my) * size_t(stride) + size_t(mx / 8)] >> (mx % 8) & 1) {
          GpRect one{int16_t(x), int16_t(y), 1, 1};
          GpPoint o{int16_t(x), int16_t(y)};
          mp_copy(stencil, &one, 3, white, nullptr, &o);
        }
      }
    dm_free(rows);
  }
  // Under a set bit the ink is kept, the destination is cleared and OR puts the ink in; under a
  // clear bit the ink becomes black and the destination stays. The ink must be masked before the
  // OR, or it would spill over the clear pixels.
  mp_copy(ink, &all, 1, stencil, nullptr, nullptr);  // ink AND mask
  GpRect dst = to;
  mp_copy(image_, &dst, 4, stencil, nullptr, nullptr);  // NOT mask AND destination
  mp_copy(image_, &dst, 7, ink, nullptr, nullptr);      // OR the ink
  mp_destroy(white);
  mp_destroy(stencil);
  mp_destroy(ink);
}

DispMedium* BitMap::drawImageAtSizeFromAtRuleClipByMask(PT at, PT size, void* image, PT from, int32_t rule, Quad* clip,
                                                        void* mask) {
  auto* src = static_cast<mp_pixmap*>(image);
  if (!src) return nullptr;
  eachClip(clip, at, size, true, [&](GpRect r) {
    if (r.width <= 0 || r.height <= 0) return;
    // The source point moves along with the clipped piece: for an image placed at x 10 and read
    // from 0, a piece starting at 15 reads from column 5.
    const PT sp = pt_make(r.x + pt_x(from) - pt_x(at), r.y + pt_y(from) - pt_y(at));
    if (mask) {
      drawMasked(src, static_cast<mp_pixmap*>(mask), r, sp, rule);
    } else {
      GpPoint p{pt_x(sp), pt_y(sp)};
      mp_copy(image_, &r, rule, src, nullptr, &p);
    }
  });
  return this;
}

DispMedium* BitMap::readImageAtSizeIntoAt(PT at, PT size, void* image, PT into) {
  auto* dst = static_cast<mp_pixmap*>(image);
  if (!validImage() || !dst) return this;
  pixelDepth_ = gp_displayDepth();
  GpRect r = rect_of(into, size);
  GpPoint sp{pt_x(at), pt_y(at)};
  // Here this bitmap is the source and the given pixmap the target. fromDisplayAt reaches this
  // when the current medium is a bitmap.
  mp_copy(dst, &r, 3, image_, nullptr, &sp);
  altered_ = 1;
  return this;
}

DispMedium* BitMap::copyImageAtSizeToRule(PT from, PT size, PT to, int32_t rule) {
  if (!validImage()) return this;
  pixelDepth_ = gp_displayDepth();
  GpRect src = rect_of(from, size);
  GpPoint dst{pt_x(to), pt_y(to)};
  // Source and target lie in the same pixmap, so mp_copyWithin does the cutting; no clip list is
  // involved.
  mp_copyWithin(image_, &src, &dst, rule);
  altered_ = 1;
  return this;
}

DispMedium* BitMap::fillColorIndexAtSizeRuleClipBy(int16_t color, PT at, PT size, int32_t rule, Quad* clip) {
  eachClip(clip, at, size, true, [&](GpRect r) {
    if (r.width > 0 && r.height > 0) mp_fill(image_, &r, rule, color);
  });
  return this;
}

DispMedium* BitMap::fillPatternOfSizeAtSizeRuleClipBy(void* pattern, PT, PT at, PT size, int32_t rule, Quad* clip) {
  auto* tile = static_cast<mp_pixmap*>(pattern);
  // The pattern starts at the corner of the whole area and not of each clipped piece, so it runs
  // on without a break from one piece to the next.
  GpPoint origin{pt_x(at), pt_y(at)};
  eachClip(clip, at, size, true, [&](GpRect r) {
    if (tile && r.width > 0 && r.height > 0) mp_tile(image_, &origin, 0, tile, &r, rule);
  });
  return this;
}

DispMedium* BitMap::textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                        rt::Object* font, int32_t foreground,
                                                                        int32_t background, int32_t rule, Quad* clip) {
  // Null or an object that is not a Font falls back to the default font.
  Font* f = font && font->is<Font>() ? static_cast<Font*>(font) : Font::defaultFont();
  if (!text || !f) return this;
  const PT size = pt_make(left() + width() - pt_x(at), top() + height() - pt_y(at));
  GpPoint p{pt_x(at), pt_y(at)};
  // mp_textwrite takes 0xFFFF as a background left as it is, and -1 from the caller is changed to
  // that.
  const int bg = background == -1 ? 0xFFFF : background;
  eachClip(clip, at, size, true, [&](GpRect r) {
    if (r.width > 0 && r.height > 0) mp_textwrite(image_, &p, text, length, f->hardwareFont(), foreground, bg, &r, rule);
  });
  return this;
}

// ---- archive

ImageRecord* BitMap::recordFor(rt::AsciiFiler* filer, mp_pixmap* pm, bool isMask) {
  // A pixmap shared by several bitmaps gets one record, so it is written once and comes back
  // shared.
  for (size_t i = 0; i < g_archive.pixmaps.size(); ++i)
    if (g_archive.pixmaps[i] == pm) return g_archive.records[i];
  (void)filer;
  // A drawn image holds colours, not indexes: it goes out as palette indexes with their colours,
  // so that what was drawn comes back.
  const int32_t depth = isMask ? 1 : legal_depth(pixelDepth_) ? pixelDepth_ : 8;
  const int32_t w = pm->width, h = pm->height;
  const uint32_t words = uint32_t(gp_imageRowBytes(w, depth) / 2) * uint32_t(h);
  ShortArray* data = ShortArray::withCapacity(words);
  uint8_t* rows = mp_getImage(pm, depth, nullptr, nullptr);
  // Either allocation may have failed, so whichever succeeded is released before the error. The
  // null result leaves the bitmap without that record.
  if (!data || !rows) {
    if (rows) dm_free(rows);
    if (data) data->free();
    error(rt::sel<"fileOutFor:">, "Malloc failed");
    return nullptr;
  }
  std::memcpy(data->elements(), rows, size_t(words) * 2);
  dm_free(rows);
  // A mask has no colours of its own, so its record carries no colour table.
  ImageRecord* r = ImageRecord::withData(depth, data, isMask ? nullptr : createColorTable(pm));
  g_archive.pixmaps.push_back(pm);
  g_archive.records.push_back(r);
  return r;
}

rt::Object* BitMap::fileOutFor(rt::AsciiFiler* filer) {
  // The first bitmap written to a new filer starts fresh tables and asks for a notification, on
  // which fileComplete clears them again.
  if (g_archive.filer != filer) {
    // Uses the flag of the previous pass, before it is set for this one, to decide whether the old
    // records are freed.
    clear_tables(g_archive.writing);
    g_archive.filer = filer;
    g_archive.writing = true;
    filer->sendNotification(this);
  }
  imageRecord_ = image_ ? recordFor(filer, image_, false) : nullptr;
  maskRecord_ = mask_ ? recordFor(filer, mask_, true) : nullptr;
  rt::Object* result = DispMedium::fileOutFor(filer);
  // The tables own the records while writing, so the bitmap drops its pointers once the fields are
  // out.
  imageRecord_ = maskRecord_ = nullptr;
  return result;
}

const char* BitMap::checkArchived() {
  if (const char* e = DispMedium::checkArchived()) return e;
  // 24 and 32 are accepted although legal_depth refuses them, because pixelDepth_ also takes on
  // the display's depth.
  if (pixelDepth_ != 0 && !legal_depth(pixelDepth_) && pixelDepth_ != 24 && pixelDepth_ != 32)
    return "BitMap: illegal pixel depth";
  // A bitmap makes its pixmap at its extent when first drawn: an archive may not ask for more than
  // a large picture holds.
  if (width() < 0 || height() < 0 || int64_t(width()) * height() > kMaxArchivedPixels)
    return "BitMap: extent out of range";
  if (!imageRecord_ && !maskRecord_) return nullptr;
  if (width() <= 0 || height() <= 0) return "BitMap: an image record on an empty extent";
  if (imageRecord_ && !imageRecord_->fits(width(), height())) return "BitMap: image record does not fit the extent";
  // pixmapFor reads mask rows as one bit deep, so a mask record of another depth would be misread.
  if (maskRecord_ && (maskRecord_->depth() != 1 || !maskRecord_->fits(width(), height())))
    return "BitMap: mask record does not fit the extent";
  return nullptr;
}

mp_pixmap* BitMap::pixmapFor(rt::AsciiFiler*, ImageRecord* r, bool isMask) {
  // A record met before gives the same pixmap with one more holder; the first bitmap to read it
  // needs no entry in the share table.
  for (size_t i = 0; i < g_archive.records.size(); ++i)
    if (g_archive.records[i] == r) {
      shareImageOf(g_archive.pixmaps[i]);
      return g_archive.pixmaps[i];
    }
  GpPoint size{width(), height()};
  const int32_t depth = isMask ? 1 : r->depth();
  std::vector<uint8_t> rows(size_t(r->data()->capacity()) * 2);
  std::memcpy(rows.data(), r->data()->elements(), rows.size());
  mp_pixmap* pm = nullptr;
  if (!isMask && r->colors() && (depth == 4 || depth == 8)) {
    // Remapped while the pixels are still indexes: two indexes of one colour stay apart.
    uint8_t map[256];
    index_map(r->colors(), map);
    const int w = size.x, h = size.y, in = gp_imageRowBytes(w, depth), out = gp_imageRowBytes(w, 8);
    std::vector<uint8_t> wide(size_t(out) * size_t(h));
    // Each pixel is widened to a byte and mapped. At 4 bits the even column has the lower half: x
    // 4 is the low half of byte 2 and x 5 the high half.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* row = rows.data() + size_t(y) * size_t(in);
        const uint8_t v = depth == 8 ? row[x] : uint8_t(x % 2 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
        wide[size_t(y) * size_t(out) + size_t(x)] = map[v];
      }
    pm = mp_setImage(nullptr, 8, &size, wide.data());
  } else {
    pm = mp_setImage(nullptr, depth, &size, rows.data());
  }
  g_archive.records.push_back(r);
  g_archive.pixmaps.push_back(pm);
  return pm;
}

rt::Object* BitMap::awakeFrom(rt::AsciiFiler* filer) {
  if (g_archive.filer != filer) {
    // Resetting the tables also sets writing to false, which marks this as a reading pass.
    clear_tables(g_archive.writing);
    g_archive.filer = filer;
    filer->sendNotification(this);
  }
  image_ = imageRecord_ ? pixmapFor(filer, imageRecord_, false) : nullptr;
  mask_ = maskRecord_ ? pixmapFor(filer, maskRecord_, true) : nullptr;
  // The records were only the carriers of the pixels.
  if (imageRecord_) imageRecord_->free();
  if (maskRecord_) maskRecord_->free();
  imageRecord_ = maskRecord_ = nullptr;
  // The base class comes last, when the pixmaps are in place and the records are gone.
  return DispMedium::awakeFrom(filer);
}

void BitMap::fileComplete(rt::AsciiFiler* filer) {
  // A notice from an earlier filer must not clear the tables of the one now in progress.
  if (g_archive.filer == filer) clear_tables(g_archive.writing);
}

ColorArray* BitMap::createColorTable(mp_pixmap* pm) {
  int count = 0;
  // The list is static and the next call of mp_usedColors overwrites it, so it must not be called
  // again inside the loop.
  const uint16_t* used = mp_usedColors(pm, &count);
  ColorArray* table = ColorArray::withCapacity(uint32_t(count));
  table->colorSupport(1);
  ColorMap* cm = ColorMap::current();
  for (int k = 0; k < count; ++k) {
    const int32_t i = used[k];
    if (cm) {
      // Each colour keeps its index, so the archived pixels need no renumbering; index_map
      // translates them when they are read.
      table->setColorIndexForFrom(i, i, cm);
    } else {
      uint8_t r = 0, g = 0, b = 0;
      gp_getRGB(i, &r, &g, &b);
      // Bytes become values from 0 to 1, the scale index_map multiplies by 255 again.
      table->setColorAtTo(i, float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f);
    }
  }
  return table;
}

// Changes the pixels of pm in place and returns the same pointer, so other holders of the pixmap
// see the new colours.
mp_pixmap* BitMap::updateWithColor(mp_pixmap* pm, ColorArray* table) {
  if (!pm) return pm;
  // The copy is the source for the mapping, and pm receives the result.
  mp_pixmap* copy = mp_create(pt_make(pm->width, pm->height));
  pixelDepth_ = gp_displayDepth();
  mp_copy(copy, nullptr, 3, pm, nullptr, nullptr);
  uint8_t map[256];
  index_map(table, map);
  mp_mapColors(pm, copy, map);
  mp_destroy(copy);
  return pm;
}

void BitMap::terminate() {
  // freeImage accepts null and destroys a pixmap only when this was its last holder. Clearing the
  // pointers keeps a later use from reaching a pixmap already let go.
  freeImage(image_);
  freeImage(mask_);
  image_ = mask_ = nullptr;
  DispMedium::terminate();
}

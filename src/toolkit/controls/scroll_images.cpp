/*
 * Builds the arrow and page-marker bitmaps from fixed one-bit tables and recolours them to two
 * given colour indexes. scroll_images_make fills a scroll bar's array through scroll_image, with
 * the enum's order serving as the array's index order.
 */
#include "toolkit/controls/scroll_images.h"

#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/resources/bit_map.h"

namespace {
// Arrows: 8 x 8, two-pixel shafts; the page image: two overlapping sheets in 16 x 16.
const uint8_t kLeft[16] = {0x08, 0, 0x0C, 0, 0x0E, 0, 0xFF, 0, 0xFF, 0, 0x0E, 0, 0x0C, 0, 0x08, 0};
const uint8_t kRight[16] = {0x10, 0, 0x30, 0, 0x70, 0, 0xFF, 0, 0xFF, 0, 0x70, 0, 0x30, 0, 0x10, 0};
const uint8_t kUp[16] = {0x18, 0, 0x3C, 0, 0x7E, 0, 0xFF, 0, 0x18, 0, 0x18, 0, 0x18, 0, 0x18, 0};
const uint8_t kDown[16] = {0x18, 0, 0x18, 0, 0x18, 0, 0x18, 0, 0xFF, 0, 0x7E, 0, 0x3C, 0, 0x18, 0};
const uint8_t kPage[32] = {0x00, 0x00, 0xC0, 0x3F, 0xC0, 0x3F, 0xC0, 0x30, 0xC0, 0x30, 0xFC, 0x33, 0xFC, 0x33, 0x0C, 0x33,
                           0x0C, 0x3F, 0x0C, 0x3F, 0x0C, 0x03, 0x0C, 0x03, 0xFC, 0x03, 0xFC, 0x03, 0x00, 0x00, 0x00, 0x00};
}  // namespace

BitMap* scroll_image(ScrollImage which, int32_t zero, int32_t one) {
  const uint8_t* rows = which == ScrollImage::left    ? kLeft
                        : which == ScrollImage::right ? kRight
                        : which == ScrollImage::up    ? kUp
                        : which == ScrollImage::down  ? kDown
                                                      : kPage;
  // The side has to agree with the table's length at two bytes a row: 8 rows take 16 bytes, 16
  // rows take 32.
  const int16_t side = which == ScrollImage::page ? 16 : 8;
  BitMap* b = BitMap::withImage(pt_make(side, side), rows, 1);
  if (b) b->convertMonoToAnd(zero, one);
  return b;
}

void scroll_images_make(BitMap* (&images)[5]) {
  const int32_t black = stdBlack ? stdBlack->colorIndex() : 0, white = stdWhite ? stdWhite->colorIndex() : 1;
  for (int i = 0; i < 5; ++i) {
    // On entry a slot must hold null or a bitmap this array owns, since the old one is freed
    // before its replacement is built.
    if (images[i]) images[i]->free();
    images[i] = scroll_image(ScrollImage(i), black, white);
  }
}

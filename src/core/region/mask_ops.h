// Operations on masks alone and between a mask and a map's validity. A pixel is inside when its
// byte shares a bit with the mask's `bits`. Operations that set pixels change only the bit
// positions of `bits` unless they say otherwise; padding bytes are touched only by the operations
// over the whole storage (fill, copy, or, and). A window argument may be null for the mask's own;
// a given one must lie inside the mask (ERR_IMPROPER_WINDOW).
#pragma once
#include <cstdint>

#include "core/map/data_extent.h"
#include "core/records.h"

// Every byte of the storage, padding included.
void mt_fill_mask(mask* m, uint8_t byte);
// In the window each byte b becomes (value & bits) | (b & ~bits).
int mt_set_mask_window(mask* m, const windowInfo* w, uint8_t value);
// mt_set_mask_window over the intersection of a and b, which must meet each other and the mask and
// lie inside it.
int mt_set_mask_intersection(mask* m, const windowInfo* a, const windowInfo* b, uint8_t value);
// Pixels whose squared distance d2 from (cx, cy) satisfies inner^2 < d2 < outer^2 (an inner radius
// of 0 lets the centre pixel in) take value's bits as mt_set_mask_window gives them.
int mt_set_mask_ring(mask* m, const windowInfo* w, double cx, double cy, double inner, double outer,
                     uint8_t value);
// Over the overlap of the windows: the mask byte is `inside` where the map is valid, else `outside`.
int mt_mask_from_data(const datamat* d, mask* m, uint8_t outside, uint8_t inside);
// Over the overlap: the mask byte becomes 0 where the map is invalid.
int mt_clear_mask_where_invalid(const datamat* d, mask* m);

// Equal windows required (ERR_WINDOWS_MISMATCHED): dst's storage and bits become src's.
int mt_copy_mask(const mask* src, mask* dst);
// The bytes of one window into another of the same size (each inside its mask).
int mt_copy_mask_window(const mask* src, const windowInfo* src_w, mask* dst, const windowInfo* dst_w);
// Over the whole storage, equal windows required: where src is inside, dst |= dst bits.
int mt_mask_or(const mask* src, mask* dst);
// Where both are inside (each by its own bits) dst |= dst bits; elsewhere dst &= ~dst bits.
int mt_mask_and(const mask* src, mask* dst);
// Masks of equal windows: each inside pixel of the src window makes the pixel at the same place in
// the dst window the byte dst bits. Windows of different sizes are taken over their common extent.
int mt_mask_or_window(const mask* src, const windowInfo* src_w, mask* dst, const windowInfo* dst_w);

// flag = 1 when some pixel is inside in both masks (equal windows required), else 0.
int mt_masks_overlap(const mask* a, const mask* b, uint8_t* flag);
// The extent of the inside pixels over the mask's window and whether the mask is empty, full or a
// plain rectangle. Each output may be null; those given are set to 0 first.
void mt_mask_status(const mask* m, dataExtent* extent, uint8_t* empty, uint8_t* full, uint8_t* rectangular);
// The same within a window: its bounding window of inside pixels, and empty, full (of the window)
// and rectangular (of the bounding window). Outputs may be null.
int mt_mask_window_status(const mask* m, const windowInfo* w, windowInfo* bounds, uint8_t* empty, uint8_t* full,
                          uint8_t* rectangular);

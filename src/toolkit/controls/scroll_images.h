// The monochrome images of the scroll bars' arrow buttons and page markers, as toolkit rows (two
// bytes a row, bit 0 of the first byte the leftmost pixel), made into colour bitmaps on request.
#pragma once
#include <cstdint>

class BitMap;

enum class ScrollImage { left, right, up, down, page };

// A new bitmap of the image with 0 bits in colour index zero and 1 bits in index one.
BitMap* scroll_image(ScrollImage which, int32_t zero, int32_t one);

// The five images of a self-contained scroll bar (left, right, up, down, page), black on white,
// replacing the ones held before.
void scroll_images_make(BitMap* (&images)[5]);

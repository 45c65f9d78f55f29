// An 8-bit grey image (a grey ramp for its palette, rows from the top, x fastest) and its writer
// as a Windows BMP file: 256-colour palette, rows stored bottom-up and padded to four bytes,
// 2835 pixels per metre.
#pragma once
#include <cstdint>

struct greyImage {
  int32_t width, height;
  uint8_t palette[256][3];  // entry i is i, i, i
  uint8_t* pixels;          // width x height bytes, none when that is 0 or less
};

// A new image, its pixels not cleared; null when memory runs out.
greyImage* grey_image_new(int32_t width, int32_t height);
void grey_image_fill(greyImage* image, uint8_t value);
// Pixel (x, y), (0, 0) the top-left one; null without an image.
uint8_t* grey_image_pixel(greyImage* image, int32_t x, int32_t y);
void grey_image_free(greyImage* image);
// ERR_CANT_OPEN_FILE (with "Error opening file <path>." printed) when the file cannot be
// created, ERR_CANT_WRITE_FILE when not all of it was written.
int grey_image_write_bmp(const char* path, const greyImage* image);

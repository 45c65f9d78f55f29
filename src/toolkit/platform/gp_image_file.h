// Screen-image files: a BMP or a TIFF file written from a packed DIB.
#pragma once
#include <cstdint>
#include <cstdio>

// 1 = TIFF, any other value = BMP; set before each write.
extern int gp_imageFileFormat;

// 1 when written, 0 on failure. The file is written beside its final name and renamed into
// place, so a failure never leaves a half-written image where a good file stood.
int gp_writeImageFile(const char* path, const uint8_t* dib);
int gp_writeImageFileW(const char16_t* path, const uint8_t* dib);
// Nonzero when the last write succeeded. 8-bit DIBs with a colour table become palette images,
// DIBs without one (24 or 32 bits) RGB images.
int gp_writeTIFF(FILE* f, const uint8_t* dib);

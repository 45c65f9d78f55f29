// The 8-bit grey pictures the outside vision programs work on, made from what the program measures,
// and their delivery to a bitmap file, the Sherlock virtual camera or the VisionPro server's image
// matrix.
//
// Pixel values: 0 without data or below the lower level, 250 above the upper level and, in the
// mask picture, wherever the map has data; between the levels 250 (v - lo) / (hi - lo) truncated.
// Levels that coincide (a constant map) give 0 for every value between them instead of a division
// by zero.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "files/grey_image.h"

enum : int32_t { kVisionIntensity = 0, kVisionScaledHeight = 1, kVisionHeightMask = 2 };

// The most scaling threads one export uses.
constexpr int32_t kVisionMaxBands = 4;

// The picture of the mode to "virtual" (ERR_SET_VCAM_BEFORE_SHERLOCK_INIT, before any picture is
// made, while the virtual camera is not running), to "visionpro", or to a BMP file of that path
// (ERR_CANT_OPEN_FILE). Modes 1 and 2 make a picture of the map window's size, or of the camera
// size given when the Sherlock setting "use_camera" is on (the map then lands at its window's
// place); mode 0 one of the acquisition window's size. Other modes make nothing and answer 0.
// ERR_HEIGHT_REQUIRED, ERR_INTENSITY_REQUIRED, ERR_IMPROPER_WINDOW, the levels' errors.
[[nodiscard]] int SaveToBMP(const datamat* map, const acmat* frames, int32_t camera_width, int32_t camera_height,
                            const char* name, int32_t mode, double upper, double lower, int32_t threads);

// The map scaled between the levels leaving upper % of its valid values above and lower % below,
// into the picture; on up to four threads (one band of rows each) when threads is set.
[[nodiscard]] int scale_data_to_image(const datamat* map, greyImage* image, double upper, double lower,
                                      int32_t threads);
// 250 where the map has data, 0 where it has none. 0 or ERR_IMPROPER_WINDOW.
[[nodiscard]] int data_valid_to_image(const datamat* map, greyImage* image);
// The first frame of the acquisition (0xFFFF counting as no data) scaled as a map.
[[nodiscard]] int scale_intensity_to_image(const acmat* frames, greyImage* image, double upper, double lower,
                                           int32_t threads);

// The rows [first, end) of band i of n over a map of h rows: h / n rows each, the last band taking
// the rows the division leaves over.
void vision_band_rows(int32_t h, int32_t n, int32_t i, int32_t* first, int32_t* end);

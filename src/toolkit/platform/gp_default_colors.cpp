// The platform layer's built-in table of 256 colours: sixteen named colours, a 6 x 6 x 6 colour
// cube and a 24-step grey ramp. Devices with a colour table of their own start from it.
#include "toolkit/platform/gp_palette.h"

namespace {
struct DefaultColors {
  uint8_t rgb[256][3];
  constexpr DefaultColors() : rgb{} {
    constexpr uint8_t named[16][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},     {0, 255, 0},
                                      {0, 0, 255},   {255, 255, 0},   {0, 255, 255},   {255, 0, 255},
                                      {128, 0, 0},   {0, 128, 0},     {0, 0, 128},     {128, 128, 0},
                                      {0, 128, 128}, {128, 0, 128},   {192, 192, 192}, {128, 128, 128}};
    for (int i = 0; i < 16; ++i)
      for (int k = 0; k < 3; ++k) rgb[i][k] = named[i][k];
    for (int i = 0; i < 216; ++i) {
      rgb[16 + i][0] = uint8_t(51 * (i / 36));
      rgb[16 + i][1] = uint8_t(51 * (i / 6 % 6));
      rgb[16 + i][2] = uint8_t(51 * (i % 6));
    }
    for (int i = 0; i < 24; ++i) rgb[232 + i][0] = rgb[232 + i][1] = rgb[232 + i][2] = uint8_t(8 + 10 * i);
  }
};
constexpr DefaultColors kDefault;
}  // namespace

const uint8_t (*gp_defaultColors())[3] { return kDefault.rgb; }

// Draws the height map of a data file as a filled colour plot and saves it as a 24-bit BMP file:
//   render_map <data file> <picture.bmp> [colour set]
// Exits 0 when written, 1 when the map could not be read or drawn (the reason on stderr), 2 for
// a wrong command line.
#include <cstdio>
#include <cstdlib>

#include "core/errors.h"
#include "platform/gdi/gdi.h"
#include "plots/tidegraph/tg_render_file.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_palette.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: render_map <data file> <picture.bmp> [colour set]\n");
    return 2;
  }
  int set = 0;
  if (argc == 4) {
    char* end = nullptr;
    const long v = std::strtol(argv[3], &end, 10);
    if (!end || *end || v < 0 || v >= ColorMap::nColorSets()) {
      std::fprintf(stderr, "render_map: not a colour set: %s\n", argv[3]);
      return 2;
    }
    set = int(v);
  }
  gdi::SetScreenFormat(gdi::ScreenFormat{1280, 1024, 24});
  if (gp_initPaletteState() != 0) {
    std::fprintf(stderr, "render_map: no palette\n");
    return 1;
  }
  ColorMap* map = ColorMap::createFor(nullptr);
  tg_colors colors{};
  colors.no_data_color = map ? map->colorIndexAt(0) : 0;
  colors.high_clip_color = colors.low_clip_color = colors.no_data_color;
  const int err = map ? tg_render_data_file(argv[1], argv[2], set, &colors) : ERR_NO_MEM;
  if (map) map->free();
  gp_freePaletteState();
  if (err) {
    std::fprintf(stderr, "render_map: %s: %s\n", argv[1], tb_err_name(err));
    return 1;
  }
  return 0;
}

/*
 * Loads a bitmap file with its descriptive lines, and separately computes where such a picture
 * goes in a preview area.
 */
#include "toolkit/choosers/bitmap_preview.h"

#include <sys/stat.h>

#include "platform/gdi/bmp_file.h"

namespace fdlg {

Preview loadPreview(const std::string& path) {
  Preview out;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return out;
  gdi::BmpInfo info{};
  if (gdi::bmp_load_file(path.c_str(), &out.picture, &info) != 0) {
    out.picture = nullptr;
    return out;
  }
  out.width = info.width;
  out.height = info.height;
  out.texts[0] = "Width: " + std::to_string(info.width) + " pixels";
  out.texts[1] = "Height: " + std::to_string(info.height) + " pixels";
  switch (info.bits_per_pixel) {
    case 1: out.texts[2] = "Colors: 2 (monocromatic)"; break;
    case 4: out.texts[2] = "Colors: 16"; break;
    case 8: out.texts[2] = "Colors: 256"; break;
    case 16: out.texts[2] = "Colors: 65,536"; break;
    case 24: out.texts[2] = "Colors: 16 millions"; break;
    // Any other depth, such as 32, leaves the colours line empty.
    default: break;
  }
  // Whole kilobytes, rounded down: 1023 bytes show as 0 Kb.
  out.texts[3] = "Size: " + std::to_string(long(st.st_size / 1024)) + " Kb";
  return out;
}

PreviewRect fitPreview(int imageW, int imageH, const PreviewRect& area) {
  PreviewRect r = area;
  // An image without a positive size gets the whole area, which also avoids dividing by zero.
  if (imageW <= 0 || imageH <= 0) return r;
  // The longer image side fills the area and the other is scaled: 200 x 100 in a 100 x 100 area
  // becomes 100 x 50, moved down by 25.
  if (imageW > imageH) {
    r.h = int(double(area.w) * imageH / imageW);
    r.y += (area.h - r.h) / 2;
  } else {
    r.w = int(double(area.h) * imageW / imageH);
    r.x += (area.w - r.w) / 2;
  }
  return r;
}

}  // namespace fdlg

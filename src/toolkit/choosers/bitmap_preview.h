// The preview of the bitmap open dialog: the facts shown beside the picture of the selected
// file, and where the picture goes in the preview area.
#pragma once
#include <array>
#include <string>

#include "platform/gdi/gdi.h"

namespace fdlg {

// The picture of a bitmap file at its own size with its width, height, colours and size lines;
// no picture and four empty lines for anything that is no bitmap (a directory, another kind of
// file). The caller releases the picture.
struct Preview {
  gdi::HBITMAP picture = nullptr;
  int width = 0, height = 0;
  std::array<std::string, 4> texts;
};
Preview loadPreview(const std::string& path);

// The picture fitted into the area keeping its aspect ratio and centred on the lost side.
struct PreviewRect {
  int x, y, w, h;
};
PreviewRect fitPreview(int imageW, int imageH, const PreviewRect& area);

}  // namespace fdlg

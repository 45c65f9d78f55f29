// The bitmap open dialog's preview: the facts of a selected file and where its picture goes.
#include "toolkit/choosers/bitmap_preview.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "support/temp_dir.h"

namespace bitmap_preview_test {
namespace {

// A plain uncompressed bottom-up BMP with a BITMAPINFOHEADER and a grey palette where one is due.
std::string bmp(int w, int h, int bits) {
  int colors = bits <= 8 ? 1 << bits : 0;
  int row = ((w * bits + 31) / 32) * 4;
  uint32_t offset = 14 + 40 + 4 * colors, size = offset + uint32_t(row * h);
  std::string b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b += char((v >> (8 * i)) & 0xFF);
  };
  b += "BM";
  put(size, 4), put(0, 4), put(offset, 4);
  put(40, 4), put(uint32_t(w), 4), put(uint32_t(h), 4), put(1, 2), put(uint32_t(bits), 2), put(0, 4);
  put(uint32_t(row * h), 4), put(2835, 4), put(2835, 4), put(uint32_t(colors), 4), put(0, 4);
  for (int c = 0; c < colors; ++c) put(uint32_t(c * 255 / (colors - 1)) * 0x010101u, 4);
  b.append(size_t(row * h), '\0');
  return b;
}

// The four lines of a file's preview (its picture released).
std::array<std::string, 4> previewTexts(const std::string& path) {
  fdlg::Preview p = fdlg::loadPreview(path);
  if (p.picture) gdi::DeleteObject(p.picture);
  return p.texts;
}

TEST(BitmapPreview, ShowsSizeColoursAndFileSizeOfBitmapsOnly) {
  TempDir dir;
  const struct {
    int w, h, bits;
    const char* colors;
    const char* size;
  } cases[] = {
      {40, 30, 24, "Colors: 16 millions", "Size: 3 Kb"},   // 54 + 30 x 120 bytes
      {33, 2, 1, "Colors: 2 (monocromatic)", "Size: 0 Kb"},
      {16, 16, 8, "Colors: 256", "Size: 1 Kb"},            // 1078 + 256 bytes
      {300, 200, 32, "", "Size: 234 Kb"},                  // a 32-bit file: no colours line
      {32, 32, 4, "Colors: 16", "Size: 0 Kb"},             // 118 + 512 bytes
      {64, 16, 16, "Colors: 65,536", "Size: 2 Kb"},        // 54 + 2048 bytes
      {100, 10, 8, "Colors: 256", "Size: 2 Kb"},           // 1078 + 1000 bytes
      {341, 1, 24, "Colors: 16 millions", "Size: 1 Kb"},   // 54 + 1024 bytes: one Kb and 54 more
      {322, 1, 24, "Colors: 16 millions", "Size: 0 Kb"},   // 54 + 968 bytes: 2 short of one Kb
  };
  for (const auto& c : cases) {
    std::string path = dir / ("p" + std::to_string(c.w) + "x" + std::to_string(c.bits) + ".bmp");
    TempDir::write(path, bmp(c.w, c.h, c.bits));
    auto t = previewTexts(path);
    EXPECT_EQ(t[0], "Width: " + std::to_string(c.w) + " pixels");
    EXPECT_EQ(t[1], "Height: " + std::to_string(c.h) + " pixels");
    EXPECT_EQ(t[2], c.colors);
    EXPECT_EQ(t[3], c.size);
  }
  // Whole Kb of the file's own size, bytes after the picture included: 1023 bytes are 0 Kb.
  TempDir::write(dir / "tail.bmp", bmp(322, 1, 24) + '\0');
  EXPECT_EQ(previewTexts(dir / "tail.bmp")[3], "Size: 0 Kb");
  TempDir::write(dir / "text.bmp", "not a bitmap");
  const std::array<std::string, 4> none{};
  EXPECT_EQ(previewTexts(dir / "text.bmp"), none);
  EXPECT_EQ(previewTexts(dir.path()), none);
}

TEST(BitmapPreview, ThePictureKeepsItsAspectCentredInTheArea) {
  const fdlg::PreviewRect area{10, 20, 90, 77};
  const struct {
    int w, h;
    fdlg::PreviewRect r;
  } cases[] = {
      {200, 100, {10, 20 + (77 - 45) / 2, 90, 45}},   // wide: full width, height 90 x 100 / 200
      {100, 200, {10 + (90 - 38) / 2, 20, 38, 77}},   // tall: full height, width 77 x 100 / 200 = 38.5
      {50, 50, {10 + (90 - 77) / 2, 20, 77, 77}},
  };
  for (const auto& c : cases) {
    auto r = fdlg::fitPreview(c.w, c.h, area);
    EXPECT_EQ(r.x, c.r.x);
    EXPECT_EQ(r.y, c.r.y);
    EXPECT_EQ(r.w, c.r.w);
    EXPECT_EQ(r.h, c.r.h);
  }
}

}  // namespace
}  // namespace bitmap_preview_test

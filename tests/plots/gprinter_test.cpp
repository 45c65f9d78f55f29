// A printed plot: a memory device's picture put on a page of the cairo printer as a PDF file,
// which pdftoppm (an outside reader) renders back to pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/print/cairo_printer.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "support/temp_dir.h"

namespace gprinter_test {

namespace {

// Pixels are packed as three bytes each, row after row from the top with no padding, so pixel (x,
// y) starts at (y * width + x) * 3.
struct Ppm {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// Returns false for a missing file, a header other than binary P6 with one byte per sample, or
// pixel data that ends early. A header comment line is not handled.
bool read_ppm(const std::string& path, Ppm* out) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> out->width >> out->height >> maxval;
  // Drops the single whitespace byte that ends the header; left in place, it would shift every
  // colour sample by one.
  f.get();
  if (magic != "P6" || out->width <= 0 || out->height <= 0 || maxval != 255) return false;
  out->rgb.resize(size_t(out->width) * size_t(out->height) * 3);
  f.read(reinterpret_cast<char*>(out->rgb.data()), std::streamsize(out->rgb.size()));
  return bool(f);
}

TEST(PrinterDevice, PolygonReachesThePrintedPage) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  constexpr int kRed = 30;
  TempDir tmp;
  PrintSettings settings;
  settings.output_path = tmp / "page.pdf";
  settings.dpi = 72;
  CairoPrinter printer(settings);
  gdi::HDC dc = gdi::CreatePrinterDC(&printer);
  ASSERT_NE(dc, nullptr);
  gdi::DOCINFOA doc{sizeof(gdi::DOCINFOA), "plot", nullptr};
  ASSERT_GT(gdi::StartDocA(dc, &doc), 0);
  ASSERT_GT(gdi::StartPage(dc), 0);

  const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  intvdc_extent(dev, 0, 0, 199, 99);
  const float red[3] = {1, 0, 0}, white[3] = {1, 1, 1};
  define_color_table(dev, kRed, 1, red);
  define_color_table(dev, kRed + 1, 1, white);
  background_color_index(dev, kRed + 1);
  clear_control(dev, 1);
  clear_view_surface(dev);
  interior_style(dev, 1, 0);
  fill_color_index(dev, kRed);
  // The extent runs from 0 to 199 across, so an edge at x = 100 fills about half the width and
  // leaves the rest as background.
  const float left_half[8] = {0, 0, 100, 0, 100, 100, 0, 100};
  polygon2d(dev, left_half, 4, 0);
  const int page_w = gdi::GetDeviceCaps(dc, gdi::HORZRES), page_h = gdi::GetDeviceCaps(dc, gdi::VERTRES);
  EXPECT_EQ(gdev_print_surface(dev, dc, 0, 0, page_w, page_h), 1);
  gclose(dev);

  ASSERT_GT(gdi::EndPage(dc), 0);
  ASSERT_GT(gdi::EndDoc(dc), 0);
  gdi::DeleteDC(dc);
  EXPECT_EQ(printer.lastError(), 0);
  // With -singlefile the output is exactly page.ppm, with no page number added to the name.
  const std::string cmd = "pdftoppm -r 20 -singlefile '" + std::string(tmp / "page.pdf") + "' '" +
                          std::string(tmp / "page") + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Ppm page;
  ASSERT_TRUE(read_ppm(tmp / "page.ppm", &page));
  // Takes fractions of the page, which must stay below 1, and packs the pixel as 0xRRGGBB. On a
  // 170 by 220 image, (0.25, 0.5) gives column 42, row 110 and byte offset 56226.
  auto at = [&](double fx, double fy) {
    const size_t i = (size_t(fy * page.height) * size_t(page.width) + size_t(fx * page.width)) * 3;
    return (uint32_t(page.rgb[i]) << 16) | (uint32_t(page.rgb[i + 1]) << 8) | page.rgb[i + 2];
  };
  // The samples sit at quarter points, well away from the polygon's edge, where smoothing could
  // blend the two colours.
  EXPECT_EQ(at(0.25, 0.5), 0xFF0000u);
  EXPECT_EQ(at(0.75, 0.5), 0xFFFFFFu);
}

}  // namespace

}  // namespace gprinter_test

#include "toolkit/platform/gp_capture.h"

#include <unistd.h>

#include <algorithm>

#include <cstring>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "gp_fakes.h"
#include "support/saver_faults.h"
#include "support/temp_dir.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_image_file.h"
#include "toolkit/platform/gp_print.h"
#include "toolkit/platform/gp_palette.h"

namespace gp_capture_test {
namespace {
using namespace gptest;

// The colour map's part: copy the display colours into the palette in force, with white for
// entry 1 in the print scheme.
std::vector<std::string> g_scheme;
void copy_display(bool print) {
  const paletteEntry* d = gp_displayPaletteTable();
  for (int i = 0; i < definedCount; ++i) {
    if (print && i == 1) gp_setPaletteEntry(1, 255, 255, 255);
    else gp_setPaletteEntry(i, d[i].red, d[i].green, d[i].blue);
  }
}
void to_print() {
  g_scheme.push_back("print");
  copy_display(true);
}
void to_display() {
  g_scheme.push_back("display");
  if (gp_isCapturing()) copy_display(false);
}

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// An independent reader: Python's imaging library decodes the file and prints its size, mode
// and every pixel as RGB.
std::string decode_with_pil(const std::string& path) {
  return run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
             "print(im.format, im.size[0], im.size[1], im.mode); "
             "print(' '.join('%02x%02x%02x' % p for p in im.convert('RGB').getdata()))\" " + path + " 2>&1");
}

class GpCaptureTest : public GpTest {
 protected:
  void SetUp() override {
    GpTest::SetUp();
    g_scheme.clear();
    static const GpColorMapHooks hooks{to_print, to_display};
    gp_setColorMapHooks(&hooks);
  }
  void set_colours() {
    gp_setPaletteEntry(2, 255, 0, 0);
    gp_setPaletteEntry(3, 0, 0, 255);
    gp_setPaletteEntry(4, 0, 255, 0);
  }
  // A 6 x 4 view: red top row, a blue pixel at (1, 2), green bottom-right pixel.
  void draw_view(HWND w, int ox, int oy) {
    gp_fillWindowRect(w, ox, oy, 6, 4, 3, 1);
    gp_fillWindowRect(w, ox, oy, 6, 1, 3, 2);
    gp_windowPixel(w, ox + 1, oy + 2, 3);
    gp_windowPixel(w, ox + 5, oy + 3, 4);
  }
};

TEST_F(GpCaptureTest, NestedCaptureRedirectsEveryWindowInTheFirstCallsColours) {
  set_colours();
  ASSERT_EQ(gp_beginCapture(pt_make(10, 20), pt_make(6, 4), 1), 1);
  ASSERT_EQ(gp_beginCapture(pt_make(0, 0), pt_make(99, 99), 0), 1);  // only counts
  EXPECT_EQ(g_scheme, (std::vector<std::string>{"print"}));
  EXPECT_TRUE(gp_usingPrintColors());
  HDC cap = gp_captureDC();
  EXPECT_EQ(gp_beginWindowDC(&main_win), cap);
  EXPECT_EQ(gp_beginWindowDC(&child_win), cap);
  gp_endWindowDC(&main_win, cap);
  gp_releaseWindowDC(&main_win, cap);  // nothing while capturing
  draw_view(&child_win, 10, 20);
  gp_fillWindowRect(&main_win, 14, 20, 1, 1, 3, 4);  // another window, same image
  gp_endCapture();
  EXPECT_TRUE(gp_isCapturing());
  EXPECT_EQ(g_scheme.size(), 1u);
  gp_endCapture();
  EXPECT_FALSE(gp_isCapturing());
  EXPECT_EQ(g_scheme, (std::vector<std::string>{"print", "display"}));
  gp_endCapture();  // nothing open: nothing changes
  EXPECT_EQ(g_scheme.size(), 2u);
  // Nothing reached the screen; the image holds the view.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(px(x, y), 0u);
  HBITMAP bm = nullptr;
  ASSERT_EQ(gp_captureBitmap(&bm, 0, 0, 0), 0);
  EXPECT_EQ(surface_get(&bm->s, 0, 0), 0xFF0000u);
  EXPECT_EQ(surface_get(&bm->s, 4, 0), 0x00FF00u);
  EXPECT_EQ(surface_get(&bm->s, 1, 2), 0x0000FFu);
  EXPECT_EQ(surface_get(&bm->s, 5, 3), 0x00FF00u);
  EXPECT_EQ(surface_get(&bm->s, 0, 3), 0xFFFFFFu);  // white in print colours
  DeleteObject(bm);
  gp_freeCapture();
  EXPECT_EQ(gp_captureBitmap(&bm, 0, 0, 0), ERR_CANT_WRITE_FILE);
  EXPECT_EQ(gp_saveCapture("/tmp/never.bmp", 0, 0, 0), ERR_CANT_WRITE_FILE);
}

TEST_F(GpCaptureTest, SavedScreenImagesReadBackWithAnOutsideReader) {
  TempDir scratch;
  const std::string& dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  set_colours();
  gp_beginCapture(pt_make(0, 0), pt_make(6, 4), 0);
  draw_view(&main_win, 0, 0);
  gp_endCapture();
  const std::string want =
      "ff0000 ff0000 ff0000 ff0000 ff0000 ff0000 fafafa fafafa fafafa fafafa fafafa fafafa "
      "fafafa 0000ff fafafa fafafa fafafa fafafa fafafa fafafa fafafa fafafa fafafa 00ff00\n";
  ASSERT_EQ(gp_saveCapture((dir + "/view.bmp").c_str(), 0, 0, 0), 0);
  EXPECT_EQ(decode_with_pil(dir + "/view.bmp"), "BMP 6 4 RGB\n" + want);
  ASSERT_EQ(gp_saveCapture((dir + "/view.tif").c_str(), 1, 0, 0), 0);
  EXPECT_EQ(decode_with_pil(dir + "/view.tif"), "TIFF 6 4 RGB\n" + want);
  std::string info = run("tiffinfo " + dir + "/view.tif 2>&1");
  EXPECT_NE(info.find("Image Width: 6 Image Length: 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Quor's Image Processing Library 1999"), std::string::npos) << info;

  // An 8-bit DIB with a colour table becomes a palette TIFF.
  HBITMAP copy = gp_copyCaptureBitmap();
  uint8_t* dib8 = gp_bitmapToDIB(nullptr, copy, BI_RGB, 8, gp_displayPalette());
  ASSERT_NE(dib8, nullptr);
  gp_imageFileFormat = 1;
  ASSERT_EQ(gp_writeImageFile((dir + "/view8.tif").c_str(), dib8), 1);
  EXPECT_EQ(decode_with_pil(dir + "/view8.tif"), "TIFF 6 4 P\n" + want);
  gp_imageFileFormat = 0;
  ASSERT_EQ(gp_writeImageFile((dir + "/view8.bmp").c_str(), dib8), 1);
  EXPECT_EQ(decode_with_pil(dir + "/view8.bmp"), "BMP 6 4 P\n" + want);
  // A smaller image written over a larger file leaves exactly the new file.
  uint8_t* dib24 = gp_bitmapToDIB(nullptr, copy, BI_RGB, 24, nullptr);
  gp_imageFileFormat = 1;
  ASSERT_EQ(gp_writeImageFile((dir + "/view8.tif").c_str(), dib24), 1);
  std::ifstream t(dir + "/view8.tif", std::ios::binary | std::ios::ate);
  EXPECT_EQ(int(t.tellg()), 290 + 6 * 4 * 3);
  // Written over as a plain open would: the user's umask for a new file, a replaced file's mode kept.
  const SaverModes m = saver_modes(dir, [&](const std::string& p) { return gp_writeImageFile(p.c_str(), dib24) == 1; });
  EXPECT_EQ(m.fresh, m.plain);
  EXPECT_EQ(m.replaced, 0604u);
  dm_free(dib8);
  dm_free(dib24);
  DeleteObject(copy);
  gp_freeCapture();
}

TEST_F(GpCaptureTest, TiffLayoutOfPaletteAndRgbImages) {
  TempDir scratch;
  const std::string& dir = scratch.path();
  // A 3 x 2 24-bit DIB: top row starts with (1, 2, 3).
  struct {
    BITMAPINFOHEADER h;
    uint8_t rows[2][12];
  } rgb{{40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {{9, 9, 9}, {3, 2, 1}}};
  gp_imageFileFormat = 1;
  ASSERT_EQ(gp_writeImageFile((dir + "/rgb.tif").c_str(), reinterpret_cast<const uint8_t*>(&rgb)), 1);
  std::ifstream f(dir + "/rgb.tif", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 290u + 18u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("II*\0", 4));
  EXPECT_EQ(bytes.substr(290, 3), std::string("\1\2\3", 3));
  EXPECT_EQ(bytes.substr(240, 36), "Quor's Image Processing Library 1999");

  struct {
    BITMAPINFOHEADER h;
    RGBQUAD table[256];
    uint8_t rows[2][4];
  } pal{{40, 2, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, {}, {{1, 0}, {0, 1}}};
  pal.table[1] = RGBQUAD{0x30, 0x20, 0x10, 0};
  ASSERT_EQ(gp_writeImageFile((dir + "/pal.tif").c_str(), reinterpret_cast<const uint8_t*>(&pal)), 1);
  std::ifstream g(dir + "/pal.tif", std::ios::binary);
  std::string pb((std::istreambuf_iterator<char>(g)), std::istreambuf_iterator<char>());
  ASSERT_EQ(pb.size(), 1832u + 4u);
  EXPECT_EQ(uint8_t(pb[296 + 3]), 0x10);  // red of entry 1, x 256
  EXPECT_EQ(uint8_t(pb[296 + 512 + 3]), 0x20);
  EXPECT_EQ(pb.substr(1832, 4), std::string("\0\1\1\0", 4));  // top row first
  gp_imageFileFormat = 0;
  // PIL's reading of the directories: the entry count, then every tag but the software text and
  // the colour map (its length only) with its values. The resolution is the 1280 x 1024 screen's
  // pixels per inch (unit 2).
  const std::string tags = run(
      "/usr/bin/python3 -c \"import sys; from PIL import Image\n"
      "for p in sys.argv[1:]:\n"
      "    t = Image.open(p).tag_v2\n"
      "    v = lambda x: ','.join('%g' % float(e) for e in (x if isinstance(x, tuple) else (x,)))\n"
      "    print(len(t), ' '.join('%d=%s' % (k, len(t[k]) if k == 320 else v(t[k])) for k in sorted(t) if k != 305))\" " +
      dir + "/rgb.tif " + dir + "/pal.tif 2>&1");
  EXPECT_EQ(tags,
            "17 254=0 256=3 257=2 258=8,8,8 259=1 262=2 273=290 277=3 278=2 279=18 280=0 281=255 282=1280 283=1024 "
            "284=1 296=2\n"
            "18 254=0 256=2 257=2 258=8 259=1 262=3 273=1832 277=1 278=2 279=4 280=0 281=255 282=1280 283=1024 284=1 "
            "296=2 320=768\n");
}

class GpPrintTest : public GpCaptureTest {
 protected:
  RecordingPrinter printer;
  FakePrintHost print_host;
  void SetUp() override {
    GpCaptureTest::SetUp();
    print_host.sink = &printer;
    gp_setPrintHost(&print_host);
  }
  std::string write_text(const std::string& text) {
    std::string name = scratch / ("text" + std::to_string(++texts));
    TempDir::write(name, text);
    return name;
  }
  TempDir scratch;
  int texts = 0;
};

TEST_F(GpPrintTest, CapturedImageIsFittedAndCentredOnThePage) {
  gp_beginCapture(pt_make(0, 0), pt_make(60, 20), 1);
  gp_endCapture();
  ASSERT_EQ(gp_printCapture(1), 0);
  // Page box: left 300, top 600, width 4200, height 6600 - 600 - 300 = 5700. A wide image
  // takes the full width and is moved down by half the spare height.
  ASSERT_EQ(printer.pages.size(), 1u);
  EXPECT_EQ(printer.pages[0][0], "image 300,2750 4200x1400 from 60x20");
  EXPECT_EQ(printer.log, (std::vector<std::string>{"escape 4109 300,600,4500,6300", "doc Test View", "enddoc"}));
  EXPECT_GT(host.dispatched, 0);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "disable"), 1);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "enable"), 1);

  GpDibRecord tall{};
  tall.info.bmiHeader = BITMAPINFOHEADER{40, 10, 100, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = CreatePrinterDC(&printer);
  StartPage(dc);
  gp_stretchDIBToBox(dc, 0, 0, 1000, 500, &tall);
  DeleteDC(dc);
  EXPECT_EQ(printer.pages.back()[0], "image 475,0 50x500 from 10x100");

  print_host.answer = GP_PRINT_CANCELLED;
  EXPECT_EQ(gp_printCapture(1), 0);
  print_host.answer = GP_PRINT_DIALOG_ERROR;
  EXPECT_EQ(gp_printCapture(1), kPrintFailed);
}

TEST_F(GpPrintTest, TextFilesPrintPageByPageWithAFooter) {
  std::string empty = write_text("");
  ASSERT_EQ(gp_printText(empty.c_str(), 1), 0);
  ASSERT_EQ(printer.pages.size(), 1u);
  EXPECT_EQ(printer.pages[0], (std::vector<std::string>{"300,6500 Page: 1"}));
  unlink(empty.c_str());

  // Lines from y = 600 in steps of 100 while y <= 300 + 6000: 58 lines a page.
  printer.pages.clear();
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r\n";
  std::string many = write_text(text + "tail");
  ASSERT_EQ(gp_printFile(many.c_str(), 1, 0, 1), 0);
  EXPECT_NE(access(many.c_str(), F_OK), 0);  // deleted after printing
  ASSERT_EQ(printer.pages.size(), 2u);
  EXPECT_EQ(printer.pages[0].size(), 1u + 58u);
  EXPECT_EQ(printer.pages[0][1], "300,600 line 0");
  EXPECT_EQ(printer.pages[0].back(), "300,6300 line 57");
  EXPECT_EQ(printer.pages[1][0], "300,6500 Page: 2");
  EXPECT_EQ(printer.pages[1][1], "300,600 line 58");
  EXPECT_EQ(printer.pages[1].back(), "300,800 tail");

  EXPECT_EQ(gp_printText("/nonexistent/file.txt", 1), ERR_INST_POWER);

  // A listing that could not be printed answers the failure and is still deleted when asked.
  std::string refused = write_text("line\n");
  print_host.answer = GP_PRINT_DIALOG_ERROR;
  EXPECT_EQ(gp_printFile(refused.c_str(), 1, 0, 1), kPrintFailed);
  EXPECT_NE(access(refused.c_str(), F_OK), 0);
}

TEST_F(GpPrintTest, TextStopsBeforeTheEightyThousandthCharacter) {
  printer.line_height = 1;
  printer.V = 100000;
  std::string line(99, 'x');
  std::string text;
  while (text.size() + 100 <= 79999) text += line + "\n";
  text += std::string(79999 - text.size(), 'y');  // exactly 79,999 characters
  std::string whole = write_text(text);
  ASSERT_EQ(gp_printText(whole.c_str(), 0), 0);
  EXPECT_EQ(printer.pages[0].back().substr(printer.pages[0].back().size() - 3), "yyy");
  EXPECT_EQ(printed(), "");
  printer.pages.clear();
  std::string over = write_text(text + "z");
  ASSERT_EQ(gp_printText(over.c_str(), 0), 0);
  EXPECT_NE(printed().find("the rest is not printed"), std::string::npos);
  EXPECT_EQ(printer.pages[0].back().find('y'), std::string::npos);
  unlink(whole.c_str());
  unlink(over.c_str());
}

// Each device-context slot serves one user at a time. A second request while one is held is
// reported and takes the slot over; the first user's context is closed when that user ends it,
// and the slot is free again, without a report, once its new user has ended.
TEST_F(GpCaptureTest, ASlotAskedForWhileInUseIsReportedAndTakenOver) {
  struct {
    const char* report;
    HDC (*begin)(HBITMAP, HPALETTE);
    void (*end)(HDC);
  } const slots[] = {
      {"comp dc already in use", gp_beginMemoryDC, gp_endMemoryDC},
      {"comp dc 1 already in use", gp_beginSecondMemoryDC, gp_endSecondMemoryDC},
  };
  for (const auto& s : slots) {
    SCOPED_TRACE(s.report);
    HBITMAP a = gp_createBitmap(4, 4, 8), b = gp_createBitmap(4, 4, 8);
    ASSERT_TRUE(a && b);
    CapturePrintf::clear();
    HDC first = s.begin(a, nullptr);
    ASSERT_NE(first, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);  // held by the first user's context until it ends
    SelectObject(first, pen);
    HDC second = s.begin(b, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(printed(), s.report);
    EXPECT_EQ(second->st.bitmap, b) << "the new user draws on its own bitmap";
    s.end(first);
    EXPECT_TRUE(DeleteObject(pen)) << "the first user's context was closed when that user ended it";
    s.end(second);
    HDC again = s.begin(a, nullptr);
    EXPECT_EQ(printed(), s.report) << "the slot was free again";
    s.end(again);
    // Neither context holds its bitmap any longer: both can be deleted.
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
  }

  // The cached window context: the same window shares it, another window takes it over.
  CapturePrintf::clear();
  HDC onMain = gp_beginWindowDC(&main_win);
  EXPECT_EQ(gp_beginWindowDC(&main_win), onMain);
  EXPECT_EQ(printed(), "");
  gp_endWindowDC(&main_win, onMain);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  SelectObject(onMain, pen);
  HDC onChild = gp_beginWindowDC(&child_win);
  ASSERT_NE(onChild, nullptr);
  EXPECT_EQ(printed(), "win dc already in use");
  gp_endWindowDC(&main_win, onMain);
  EXPECT_TRUE(DeleteObject(pen)) << "the main window's context was given back when its user ended it";
  gp_endWindowDC(&child_win, onChild);
  gp_releaseWindowDC(&child_win, onChild);
  HDC next = gp_beginWindowDC(&main_win);
  EXPECT_EQ(printed(), "win dc already in use") << "the child's context was given back";
  gp_endWindowDC(&main_win, next);
}

}  // namespace
}  // namespace gp_capture_test

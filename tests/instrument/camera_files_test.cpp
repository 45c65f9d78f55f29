// The camera's bad-pixel files: the reader over a table of files and what it must answer, the
// writer read back, the blocks of the current camera mode and the mask built from them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/sys_info.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace {

struct Blocks {
  cbBadInfo b[kCbMaxBlocks];
  int32_t n = 0;
  Blocks() {
    for (cbBadInfo& x : b) dm_init_slice(&x.pixels);
  }
  ~Blocks() {
    for (cbBadInfo& x : b) dm_free_slice(&x.pixels);
  }
  std::vector<std::pair<int, int>> pixels(int i) const {
    std::vector<std::pair<int, int>> v;
    for (int k = 0; k < b[i].pixels.count; ++k) v.emplace_back(b[i].pixels.items[k].x, b[i].pixels.items[k].y);
    return v;
  }
};

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const char* kHead = "# Quor Bad Camera Pixel File\n#\n# [ grabMode grabUnder grabWidth grabHeight grabRate ]\n\n";

std::string many_blocks(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "[ 0\t1\t64\t48\t30.00 ]\n1\t1\n";
  return s;
}
std::string many_pixels(int n) {
  std::string s = "[ 0\t1\t1000\t1000\t30.00 ]\n";
  for (int i = 0; i < n; ++i) s += std::to_string(i % 1000) + "\t" + std::to_string(i / 1000) + "\n";
  return s;
}

// What the reader answers for a table of files: blocks with their pixels, or the error and the
// lines of its message.
TEST(BadPixelFile, ReaderTable) {
  TempDir dir;
  const std::string path = dir / "bpix_7.dat";
  const std::string long_line = "#" + std::string(100, 'x') + "\n";
  struct Case {
    const char* name;
    std::string text;
    int result, blocks;
    std::vector<std::pair<int, int>> first;  // the first block's pixels as read (then sorted)
    const char* message;                     // after the file line
  } cases[] = {
      {"two blocks, comments and blank lines anywhere", std::string(kHead) +
           "[ 0\t1\t640\t480\t30.00 ]\n10\t20\n# a note\n\n5\t7\n[ 1 2 320 240 59.94 ]\n0 0\n",
       0, 2, {{10, 20}, {5, 7}}, ""},
      {"a header alone", "[ 0 1 64 48 30 ]\n", 0, 1, {}, ""},
      {"an empty file", "", 0, 0, {}, ""},
      {"a pixel before any header", std::string(kHead) + "3\t4\n", ERR_CB_FILE_INVALID, 0, {},
       "Missing camera information.\r\nError in line 5:\r\n  3\t4\r\n"},
      {"x beyond the frame", "[ 0 1 640 480 30 ]\n640\t2\n", ERR_CB_FILE_INVALID, 0, {}, "'coord x'"},
      {"y beyond the frame", "[ 0 1 640 480 30 ]\n2\t480\n", ERR_CB_FILE_INVALID, 0, {}, "'coord y'"},
      {"a mode slot out of range", "[ 11 1 640 480 30 ]\n", ERR_CB_FILE_INVALID, 0, {}, "'grab mode'"},
      {"a rate out of range", "[ 0 1 640 480 501 ]\n", ERR_CB_FILE_INVALID, 0, {}, "'grab rate'"},
      {"the largest of each header item", "[ 10 10 32767 32767 500 ]\n32766 32766\n", 0, 1, {{32766, 32766}}, ""},
      {"the smallest of each header item", "[ 0 0 0 0 0 ]\n", 0, 1, {}, ""},
      {"a subsampling out of range", "[ 0 11 640 480 30 ]\n", ERR_CB_FILE_INVALID, 0, {}, "'grab under'"},
      {"a negative mode slot", "[ -1 1 640 480 30 ]\n", ERR_CB_FILE_INVALID, 0, {}, "'grab mode'"},
      {"a negative subsampling", "[ 0 -1 640 480 30 ]\n", ERR_CB_FILE_INVALID, 0, {}, "'grab under'"},
      {"a width out of range", "[ 0 1 32768 480 30 ]\n", ERR_CB_FILE_INVALID, 0, {}, "'size x'"},
      {"a height out of range", "[ 0 1 640 32768 30 ]\n", ERR_CB_FILE_INVALID, 0, {}, "'size y'"},
      {"a negative rate", "[ 0 1 640 480 -0.5 ]\n", ERR_CB_FILE_INVALID, 0, {}, "'grab rate'"},
      {"a negative x", "[ 0 1 640 480 30 ]\n-1\t2\n", ERR_CB_FILE_INVALID, 0, {}, "'coord x'"},
      {"a negative y", "[ 0 1 640 480 30 ]\n2\t-1\n", ERR_CB_FILE_INVALID, 0, {}, "'coord y'"},
      {"the last column and row", "[ 0 1 640 480 30 ]\n639\t479\n", 0, 1, {{639, 479}}, ""},
      {"a missing size", "[ 0 1 640 ]\n", ERR_CB_FILE_INVALID, 0, {}, "Not a number.\nExpected 'size y'"},
      {"a header cut short", "[ 0 1", ERR_CB_FILE_INVALID, 0, {}, "Missing number.\nExpected 'size x'"},
      {"a line over 100 characters", std::string(kHead) + long_line, ERR_CB_FILE_INVALID, 0, {},
       "Line longer than 100 characters\r\nError in line 5\r\n"},
      {"100 lines of 100 characters are fine", "#" + std::string(99, 'y') + "\n[ 0 1 8 8 30 ]\n", 0, 1, {}, ""},
      {"100 blocks", many_blocks(100), 0, 100, {{1, 1}}, ""},
      {"101 blocks are refused", many_blocks(101), ERR_CB_FILE_INVALID, 100, {{1, 1}},
       "More than 100 camera configurations.\r\nError in line 201:"},
      {"8192 pixels", many_pixels(8192), 0, 1, {}, ""},
      {"8193 pixels are refused", many_pixels(8193), ERR_CB_FILE_INVALID, 0, {},
       "More than 8192 bad pixels in one camera configuration.\r\nError in line 8194:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(path, c.text);
    Blocks b;
    char message[kCbMessageBytes];
    EXPECT_EQ(cb_read_bad_pix_file(path.c_str(), b.b, &b.n, message), c.result);
    EXPECT_EQ(b.n, c.blocks);
    if (c.result) {
      const std::string m = message;
      EXPECT_EQ(m.rfind("Error reading bad pixel file \"" + path + "\"\r\n", 0), 0u) << m;
      EXPECT_NE(m.find(c.message), std::string::npos) << m;
      continue;
    }
    EXPECT_STREQ(message, "");
    if (c.blocks > 0 && c.text.find("8192") == std::string::npos && !c.first.empty()) {
      EXPECT_EQ(b.pixels(0), c.first);
    }
  }
  {
    Blocks b;
    write(path, many_pixels(8192));
    ASSERT_EQ(cb_read_bad_pix_file(path.c_str(), b.b, &b.n, nullptr), 0);
    EXPECT_EQ(b.b[0].pixels.count, 8192);
    EXPECT_EQ(b.b[0].pixels.items[8191].x, 191);
    EXPECT_EQ(b.b[0].pixels.items[8191].y, 8);
  }
  // The two blocks of the first case, in full.
  write(path, cases[0].text);
  Blocks b;
  ASSERT_EQ(cb_read_bad_pix_file(path.c_str(), b.b, &b.n, nullptr), 0);
  EXPECT_EQ(b.b[1].grabMode, 1);
  EXPECT_EQ(b.b[1].grabUnder, 2);
  EXPECT_EQ(b.b[1].grabWidth, 320);
  EXPECT_EQ(b.b[1].grabHeight, 240);
  EXPECT_FLOAT_EQ(b.b[1].grabRate, 59.94f);
  // No file, no path, no array.
  char message[kCbMessageBytes];
  const std::string missing = dir / "none.dat";
  EXPECT_EQ(cb_read_bad_pix_file(missing.c_str(), b.b, &b.n, message), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(std::string(message), "Cannot open camera bad file \"" + missing + "\"\r\n");
  EXPECT_EQ(cb_read_bad_pix_file("", b.b, &b.n, message), ERR_INVALID_PARAM);
  EXPECT_EQ(cb_read_bad_pix_file(path.c_str(), nullptr, &b.n, message), ERR_INVALID_PARAM);
}

// A hand-written file whose header lacks its closing bracket and whose pixel lines go on after
// blank lines, past the point where the reader first makes room for more: the block holds exactly
// the pixels the file names, in its order, every one inside the frame.
TEST(BadPixelFile, EveryPixelIsOneTheFileNamed) {
  TempDir dir;
  const std::string path = dir / "bpix_7.dat";
  std::string text = "[ 0\t1\t64\t40\t3\n";
  std::vector<std::pair<int, int>> named;
  for (int i = 0; i < 300; ++i) {
    const int x = (i * 7) % 64, y = (i * 13) % 40;
    named.emplace_back(x, y);
    text += std::to_string(x) + "\t" + std::to_string(y) + "\n";
    if (i % 13 == 12) text += "\n";
  }
  write(path, text);
  Blocks b;
  char message[kCbMessageBytes];
  ASSERT_EQ(cb_read_bad_pix_file(path.c_str(), b.b, &b.n, message), 0) << message;
  ASSERT_EQ(b.n, 1);
  EXPECT_EQ(b.pixels(0), named);
  // A pixel outside that frame is the file's error, named by its line.
  write(path, text + "3\t40\n");
  Blocks bad;
  EXPECT_EQ(cb_read_bad_pix_file(path.c_str(), bad.b, &bad.n, message), ERR_CB_FILE_INVALID);
  const int line = 1 + 300 + 300 / 13 + 1;
  EXPECT_NE(std::string(message).find("Error in line " + std::to_string(line) + ":\r\n  3\t40"), std::string::npos)
      << message;
}

// Sorting keeps one of each pixel, by x then y; the writer's file reads back as the same blocks
// (rates to two decimals) and carries the documented header lines.
TEST(BadPixelFile, SortedAndWrittenBack) {
  TempDir dir;
  const std::string path = dir / "bpix_9.dat";
  Blocks out;
  const std::vector<std::pair<int, int>> given[2] = {{{9, 3}, {2, 8}, {9, 1}, {2, 8}, {0, 5}}, {{4, 4}}};
  for (int i = 0; i < 2; ++i) {
    cbBadInfo& b = out.b[i];
    b.grabMode = i;
    b.grabUnder = 1 + i;
    b.grabWidth = int16_t(640 / (1 + i));
    b.grabHeight = int16_t(480 / (1 + i));
    b.grabRate = i ? 59.937f : 30.0f;
    ASSERT_EQ(dm_resize_slice(&b.pixels, int32_t(given[i].size()), 0), 0);
    for (size_t k = 0; k < given[i].size(); ++k) b.pixels.items[k] = {given[i][k].first, given[i][k].second, 0};
    b.pixels.count = int32_t(given[i].size());
  }
  cb_sort_block(&out.b[0]);
  EXPECT_EQ(out.pixels(0), (std::vector<std::pair<int, int>>{{0, 5}, {2, 8}, {9, 1}, {9, 3}}));
  ASSERT_EQ(cb_write_bad_pix_file(path.c_str(), out.b, 2), 0);
  std::ifstream f(path);
  std::string l1, l2, l3, l4, l5;
  std::getline(f, l1), std::getline(f, l2), std::getline(f, l3), std::getline(f, l4), std::getline(f, l5);
  EXPECT_EQ(l1, "# Quor Bad Camera Pixel File");
  EXPECT_EQ(l2.rfind("# Modified ", 0), 0u);
  EXPECT_EQ(l3.rfind("# User \"", 0), 0u);
  EXPECT_NE(l3.find("\" on host \""), std::string::npos);
  EXPECT_EQ(l4, "#");
  EXPECT_EQ(l5, "# [ grabMode grabUnder grabWidth grabHeight grabRate ]");
  Blocks in;
  ASSERT_EQ(cb_read_bad_pix_file(path.c_str(), in.b, &in.n, nullptr), 0);
  ASSERT_EQ(in.n, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(in.b[i].grabMode, out.b[i].grabMode);
    EXPECT_EQ(in.b[i].grabUnder, out.b[i].grabUnder);
    EXPECT_EQ(in.b[i].grabWidth, out.b[i].grabWidth);
    EXPECT_EQ(in.b[i].grabHeight, out.b[i].grabHeight);
    EXPECT_EQ(in.pixels(i), out.pixels(i));
  }
  EXPECT_FLOAT_EQ(in.b[1].grabRate, 59.94f);
  EXPECT_EQ(cb_write_bad_pix_file("", out.b, 2), ERR_INVALID_PARAM);
  EXPECT_EQ(cb_write_bad_pix_file((dir / "no/such/dir.dat").c_str(), out.b, 2), ERR_CANT_OPEN_FILE);
}

// A system record in 12-bit mode 0 of 640 x 480 at 29.97 frames per second, its configuration
// directory a temporary one.
struct BadPixelSystem {
  TempDir dir;
  sysInfo* si = &sysInfoTable[0];
  BadPixelSystem() {
    setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
    tb_reset_config_dirs();
    std::memset(si, 0, sizeof *si);
    si->board_type = 1;
    si->sysSerial = 4711;
    si->acqModeSlot = 0;
    si->acqSubsample = 1;
    si->acqWidth = 640;
    si->acqHeight = 480;
    si->camera_rate = 29.97;
    for (auto& p : si->calBadPixels) p[0] = p[1] = -1;
  }
  ~BadPixelSystem() {
    cb_free_bad_pixels(si);
    unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
};

// The block of the acquisition mode, by mode, subsampling, size and a rate within 0.02; the mask
// built from it holds exactly its pixels outside.
TEST(BadPixelFile, BlockOfTheModeAndItsMask) {
  CapturePrintf cap;
  BadPixelSystem s;
  sysInfo* si = s.si;
  write(s.dir / "bpix_4711.dat", std::string(kHead) +
                                     "[ 0 1 640 480 30.00 ]\n1 1\n"     // rate too far
                                     "[ 0 2 320 240 29.98 ]\n2 2\n"     // subsampled
                                     "[ 0 1 640 480 29.98 ]\n639 479\n7 3\n7 3\n0 0\n");
  si->badPixelFileFlag = 1;
  ASSERT_EQ(cb_load_bad_pix_file(si), 0) << cap.text();
  EXPECT_EQ(si->badPixelCount, 3);
  int32_t index = 9;
  ASSERT_EQ(cb_mgr_get_bad_info_index(si, &index), 0);
  EXPECT_EQ(index, 2);
  ASSERT_EQ(cb_load_bad_pixels(si), 0);
  const mask* m = cb_get_bad_pixel_mat();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->bits, 2);
  EXPECT_EQ(m->window.width, 640);
  EXPECT_EQ(m->window.height, 480);
  std::vector<std::pair<int, int>> outside;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t v = *mt_mask_elem(m, int16_t(x), int16_t(y));
      if (v == 0) outside.emplace_back(x, y);
      else ASSERT_EQ(v, 2);
    }
  EXPECT_EQ(outside, (std::vector<std::pair<int, int>>{{0, 0}, {7, 3}, {639, 479}}));

  // Correction of a frame buffer whose window holds two of them, and of frames.
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_size = 2;
  fb.elem_res = 12;
  const windowInfo w{0, 0, 9, 5};
  ASSERT_EQ(dm_resize_fbmat(&fb, &w, 2, 0), 0);
  for (int k = 0; k < 2; ++k) std::memset(fb.blocks[k], 0, size_t(fb.stored.width) * fb.stored.height * 2);
  ASSERT_EQ(cb_fix_fb_pixels(si, &fb, -1), 0);
  const auto* f0 = static_cast<const uint16_t*>(fb.blocks[0]);
  const int sw = fb.stored.width;
  EXPECT_EQ(f0[0], 4095);
  EXPECT_EQ(f0[3 * sw + 7], 4095);
  EXPECT_EQ(f0[1], 0);
  EXPECT_EQ(static_cast<const uint16_t*>(fb.blocks[1])[0], 0);  // the first frame only
  dm_free_fbmat(&fb);
  acmat ac;
  dm_init_ac(&ac);
  const windowInfo aw{4, 2, 8, 4};
  ASSERT_EQ(dm_resize_ac(&ac, &aw, 1, 0), 0);
  std::memset(ac.matrix, 0, size_t(8 * 4 * 2));
  ac.range = 4095;
  ASSERT_EQ(cb_fix_ac_pixels(si, &ac, 65535), 0);
  EXPECT_EQ(ac.matrix[1 * 8 + 3], 65535);
  EXPECT_EQ(ac.matrix[0], 0);
  dm_free_ac(&ac);

  // Another rate: no block, no mask.
  si->camera_rate = 30.05;
  EXPECT_EQ(cb_load_bad_pixels(si), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(cb_get_bad_pixel_mat(), nullptr);
  EXPECT_NE(cap.text().find("cb_mgr_get_bad_info_index: bad pixel(s) information not found. "), std::string::npos);
  // Board 0, no blocks.
  si->board_type = 0;
  EXPECT_EQ(cb_mgr_get_bad_info_index(si, &index), ERR_WRONG_INSTR_BOARD);
  EXPECT_EQ(index, -1);
  si->board_type = 1;
  cb_free_bad_pixels(si);
  EXPECT_EQ(cb_mgr_get_bad_info_index(si, &index), ERR_INVALID_PARAM);

  // A broken file leaves nothing loaded, and says why.
  write(s.dir / "bpix_4711.dat", "5 5\n");
  cap.clear();
  EXPECT_EQ(cb_load_bad_pix_file(si), ERR_CB_FILE_INVALID);
  EXPECT_EQ(si->badPixelCount, 0);
  EXPECT_EQ(si->badPixelInfo, nullptr);
  EXPECT_NE(cap.text().find("Missing camera information."), std::string::npos) << cap.text();
  // A file name that cannot fit a path is refused, not cut.
  si->badPixelFileName = si_strdup(std::string(300, 'n').c_str());
  EXPECT_EQ(cb_load_bad_pix_file(si), ERR_INVALID_PARAM);
  si_free_text(&si->badPixelFileName);
}

// A block matches a camera rate less than 0.02 frames per second from its own, in single
// precision (numpy: |29.97 - 29.9899| = 0.0199, |29.97 - 29.99001| = 0.02001).
TEST(BadPixelFile, RateMatchesWithinTwoHundredths) {
  struct Case {
    const char* rate;
    int result;
  } cases[] = {{"29.9899", 0}, {"29.99001", ERR_PARAM_OUT_OF_RANGE}, {"29.9501", 0},
               {"29.9499", ERR_PARAM_OUT_OF_RANGE}, {"29.97", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    CapturePrintf cap;
    BadPixelSystem s;
    write(s.dir / "bpix_4711.dat", std::string(kHead) + "[ 0 1 640 480 " + c.rate + " ]\n1 1\n");
    s.si->badPixelFileFlag = 1;
    ASSERT_EQ(cb_load_bad_pix_file(s.si), 0) << cap.text();
    int32_t index = 9;
    EXPECT_EQ(cb_mgr_get_bad_info_index(s.si, &index), c.result);
    EXPECT_EQ(index, c.result ? -1 : 0);
  }
}

// The calibration's short list makes one block of the current mode and turns the correction on.
TEST(BadPixelFile, CalibrationListIsOneBlock) {
  BadPixelSystem s;
  sysInfo* si = s.si;
  const int16_t list[3][2] = {{30, 4}, {2, 9}, {30, 1}};
  std::memcpy(si->calBadPixels, list, sizeof list);
  ASSERT_EQ(cb_load_bad_pix_file(si), 0);
  EXPECT_EQ(si->badPixelFileFlag, 1);
  ASSERT_EQ(si->badPixelCount, 1);
  const auto* b = static_cast<const cbBadInfo*>(si->badPixelInfo);
  EXPECT_EQ(b->grabWidth, 640);
  EXPECT_EQ(b->grabHeight, 480);
  ASSERT_EQ(b->pixels.count, 3);
  EXPECT_EQ(b->pixels.items[0].x, 2);
  EXPECT_EQ(b->pixels.items[1].y, 1);
  int32_t index = -1;
  EXPECT_EQ(cb_mgr_get_bad_info_index(si, &index), 0);
  EXPECT_EQ(index, 0);
  // A second load (the instrument switched on again) finds no file behind the flag the first
  // one set: the list again, the same block, and no line about a file.
  {
    CapturePrintf cap;
    ASSERT_EQ(cb_load_bad_pix_file(si), 0) << cap.text();
    EXPECT_EQ(cap.text(), "");
  }
  ASSERT_EQ(si->badPixelCount, 1);
  b = static_cast<const cbBadInfo*>(si->badPixelInfo);
  ASSERT_EQ(b->pixels.count, 3);
  EXPECT_EQ(b->pixels.items[0].x, 2);
  EXPECT_EQ(b->grabWidth, 640);
  // Neither a list nor the flag: nothing to load.
  cb_free_bad_pixels(si);
  si->badPixelFileFlag = 0;
  si->calBadPixels[0][0] = -1;
  EXPECT_EQ(cb_load_bad_pix_file(si), 0);
  EXPECT_EQ(si->badPixelCount, 0);
}

}  // namespace

#include <sys/stat.h>
#include <sys/time.h>

#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"
#include "instrument/phase_acquisition/camera_pedestal.h"
#include "sim/sim_world.h"
#include "support/pedestal_file.h"

namespace camera_files_test {

namespace {

// A pedestal file of n dark frames of the world, as the camera calibration sums them, for a
// camera_w x camera_h frame.
void write_pedestal(const std::string& path, const SimWorld& w, int n, int camera_w, int camera_h, int count_field) {
  datamat sum;
  dm_init_data(&sum);
  sum.window = {0, 0, int16_t(camera_w), int16_t(camera_h)};
  ASSERT_EQ(dm_alloc_data(&sum), 0);
  const size_t P = size_t(camera_w) * camera_h;
  std::fill(sum.matrix, sum.matrix + P, 0);
  std::vector<uint16_t> frame(P);
  for (int k = 0; k < n; ++k) {
    w.render(k, camera_w, camera_h, 0, 0, camera_w, camera_h, frame.data(), camera_w);
    for (size_t i = 0; i < P; ++i) sum.matrix[i] += frame[i];
  }
  write_pedestal_sum(path, sum, count_field);
  dm_free_data(&sum);
}

void set_mtime(const std::string& path, time_t t) {
  const struct timeval tv[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimes(path.c_str(), tv), 0);
}

// The names of the pedestal files by mode.
TEST(CameraPedestal, FileNames) {
  BadPixelSystem s;
  struct Case {
    int slot, sub, w, h;
    double rate;
    const char* name;
  } cases[] = {{1, 2, 1024, 1024, 30.0, "cp_1_2_512x512_30.dat"},
               {0, 1, 640, 480, 29.97, "cp_0_1_640x480_30.dat"},
               {2, 1, 320, 240, 59.82, "cp_2_1_320x240_60.dat"},
               {0, 1, 640, 480, 29.5, "cp_0_1_640x480_30.dat"},
               {0, 1, 640, 480, 29.49, "cp_0_1_640x480_29.dat"}};
  for (const Case& c : cases) {
    s.si->acqModeSlot = int8_t(c.slot);
    s.si->acqSubsample = int8_t(c.sub);
    s.si->acqWidth = int16_t(c.w);
    s.si->acqHeight = int16_t(c.h);
    s.si->camera_rate = c.rate;
    char name[kCpPathBytes], dir[kCpPathBytes], path[kCpPathBytes];
    ASSERT_EQ(gen_cam_ped_filename(name, dir, path, s.si), 0);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(std::string(path), s.dir / c.name);
  }
  // A path of up to 260 characters is named; a longer one is refused.
  const std::string name = "cp_2_1_320x240_60.dat";
  for (size_t length : {size_t(260), size_t(261)}) {
    SCOPED_TRACE(length);
    const std::string base = s.dir.path() + "/";
    setenv("TB_CONFIG_DIR", (base + std::string(length - base.size() - 1 - name.size(), 'd')).c_str(), 1);
    tb_reset_config_dirs();
    CapturePrintf cap;
    char path[kCpPathBytes];
    if (length <= 260) {
      ASSERT_EQ(gen_cam_ped_filename(nullptr, nullptr, path, s.si), 0);
      EXPECT_EQ(std::strlen(path), length);
    } else {
      EXPECT_EQ(gen_cam_ped_filename(nullptr, nullptr, path, s.si), ERR_INVALID_PARAM);
      EXPECT_NE(cap.text().find("camPed: pathname too long. "), std::string::npos);
    }
  }
  setenv("TB_CONFIG_DIR", s.dir.path().c_str(), 1);
  tb_reset_config_dirs();
  CapturePrintf cap;
  s.si->acqWidth = 0;
  EXPECT_EQ(gen_cam_ped_filename(nullptr, nullptr, nullptr, s.si), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_NE(cap.text().find("gen_cam_ped_filename: invalid camera description."), std::string::npos);
  s.si->acqWidth = 640;
  for (int h : {0, -1}) {
    s.si->acqHeight = int16_t(h);
    EXPECT_EQ(gen_cam_ped_filename(nullptr, nullptr, nullptr, s.si), ERR_PARAM_OUT_OF_RANGE) << h;
  }
  s.si->acqHeight = 1;
  char path[kCpPathBytes];
  EXPECT_EQ(gen_cam_ped_filename(nullptr, nullptr, path, s.si), 0) << "one row is a camera";
}

// The pedestal loaded from dark frames of the simulated camera equals the camera's dark level to
// 1/N counts (exactly, without noise; within the noise's mean error with it); the file is read
// again only when it changes; a file of another frame size or of no frames leaves no pedestal.
TEST(CameraPedestal, LoadedFromDarkFrames) {
  CapturePrintf cap;
  BadPixelSystem s;
  sysInfo* si = s.si;
  si->acqWidth = 64;
  si->acqHeight = 48;
  si->camera_rate = 29.97;
  SimWorld w;
  w.light = 0;
  w.pedestal = 20;
  w.pedestal_pattern = 10;
  const std::string path = s.dir / "cp_0_1_64x48_30.dat";
  struct Case {
    double noise;
    int n;
    double tolerance;
  } cases[] = {{0, 100, 1e-6}, {1.5, 100, 5 * 1.5 / 10}, {0, 7, 1e-6}};
  for (const Case& c : cases) {
    SCOPED_TRACE("noise " + std::to_string(c.noise) + ", " + std::to_string(c.n) + " frames");
    w.noise = c.noise;
    write_pedestal(path, w, c.n, 64, 48, c.n);
    ASSERT_EQ(cp_set_sys_ped(si), 0) << cap.text();
    int8_t valid = 0;
    cp_is_mat_valid(&valid);
    EXPECT_EQ(valid, 1);
    floatmat ped;
    cp_get_ped_mat(&ped);
    ASSERT_EQ(ped.window.width, 64);
    ASSERT_EQ(ped.window.height, 48);
    double worst = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) worst = std::max(worst, std::fabs(ped.matrix[y * 64 + x] - w.pedestal_at(x, y)));
    EXPECT_LE(worst, c.tolerance);
    cp_is_mat_valid(&valid);
    EXPECT_EQ(valid, 1);  // handing it out keeps it
  }
  // Read once while unchanged: new contents under the old time are not seen; handing the pedestal
  // out makes the next load read the file again, and so does a new time.
  w.noise = 0;
  write_pedestal(path, w, 10, 64, 48, 10);
  set_mtime(path, 1000000);
  ASSERT_EQ(cp_set_sys_ped(si), 0);
  w.pedestal = 30;
  write_pedestal(path, w, 10, 64, 48, 10);
  set_mtime(path, 1000000);
  ASSERT_EQ(cp_set_sys_ped(si), 0);
  floatmat ped;
  cp_get_ped_mat(&ped);
  EXPECT_FLOAT_EQ(ped.matrix[0], 20);
  ASSERT_EQ(cp_set_sys_ped(si), 0);  // handing it out forgot the file: read again
  cp_get_ped_mat(&ped);
  EXPECT_FLOAT_EQ(ped.matrix[0], 30);
  set_mtime(path, 2000000);
  w.pedestal = 40;
  ASSERT_EQ(cp_set_sys_ped(si), 0);
  cp_get_ped_mat(&ped);
  EXPECT_FLOAT_EQ(ped.matrix[0], 30);
  write_pedestal(path, w, 10, 64, 48, 10);
  set_mtime(path, 3000000);
  ASSERT_EQ(cp_set_sys_ped(si), 0);
  cp_get_ped_mat(&ped);
  EXPECT_FLOAT_EQ(ped.matrix[0], 40);

  // Failures leave no pedestal.
  struct Bad {
    const char* name;
    int w, h, count;
    int result;
  } bad[] = {{"another frame size", 32, 24, 10, ERR_CAM_PED_FILE_CAMERA_MISMATCHED},
             {"another width", 63, 48, 10, ERR_CAM_PED_FILE_CAMERA_MISMATCHED},
             {"another height", 64, 49, 10, ERR_CAM_PED_FILE_CAMERA_MISMATCHED},
             {"no frames summed", 64, 48, 0, ERR_PARAM_OUT_OF_RANGE},
             {"a negative count", 64, 48, -3, ERR_PARAM_OUT_OF_RANGE}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    write_pedestal(path, w, 2, b.w, b.h, b.count);
    EXPECT_EQ(cp_set_sys_ped(si), b.result);
    int8_t valid = 1;
    cp_is_mat_valid(&valid);
    EXPECT_EQ(valid, 0);
    cp_get_ped_mat(&ped);
    EXPECT_EQ(ped.matrix, nullptr);
  }
  unlink(path.c_str());
  cap.clear();
  EXPECT_NE(cp_set_sys_ped(si), 0);
  EXPECT_NE(cap.text().find("cp_set_sys_ped: error reading file, " + path), std::string::npos) << cap.text();
  // A pedestal from elsewhere.
  floatmat mine;
  dm_init_float(&mine);
  mine.window = {0, 0, 4, 2};
  ASSERT_EQ(dm_alloc_float(&mine), 0);
  for (int i = 0; i < 8; ++i) mine.matrix[i] = float(i) / 2;
  ASSERT_EQ(cp_set_ped_mat(&mine), 0);
  cp_get_ped_mat(&ped);
  EXPECT_EQ(std::vector<float>(ped.matrix, ped.matrix + 8), std::vector<float>(mine.matrix, mine.matrix + 8));
  dm_free_float(&mine);
  cp_free_ped();
}

}  // namespace

}  // namespace camera_files_test

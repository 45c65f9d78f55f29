// Grey images written as BMP files and read back by an outside reader (Pillow,
// tools/read_grey_bmp.py): size, 256-grey palette, resolution, pixel (0, 0) at the top left; the
// file's length and padded bottom-up rows; the refusal of a path that cannot be created.
#include "files/grey_image.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "support/capture_printf.h"
#include "support/saver_faults.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace grey_image_test {

namespace {

std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(GreyImage, BmpFilesAsAnOutsideReaderSeesThem) {
  struct Row {
    int width, height;
    size_t file_size;
  } rows[] = {{3, 2, 1078 + 8}, {4, 1, 1082}, {5, 3, 1078 + 24}};
  TempDir dir;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
    greyImage* g = grey_image_new(r.width, r.height);
    ASSERT_NE(g, nullptr);
    grey_image_fill(g, 0);
    std::string want = std::to_string(r.width) + " " + std::to_string(r.height) + " L grey 2835 2835\n";
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        *grey_image_pixel(g, x, y) = uint8_t(10 * y + x + (x == 0 && y == 0 ? 200 : 0));
        want += std::to_string(*grey_image_pixel(g, x, y)) + (x + 1 < r.width ? " " : "\n");
      }
    }
    const std::string path = dir / "g.bmp";
    ASSERT_EQ(grey_image_write_bmp(path.c_str(), g), 0);
    EXPECT_EQ(run("/usr/bin/python3 " + std::string(TS_READ_GREY_BMP) + " " + path), want);
    const std::string b = bytes_of(path);
    ASSERT_EQ(b.size(), r.file_size);
    // The file's last row is the image's top row, (0, 0) first, padded with zeros to the stride.
    const size_t stride = (size_t(r.width) + 3) / 4 * 4;
    const std::string top = b.substr(b.size() - stride);
    EXPECT_EQ(uint8_t(top[0]), 200);
    EXPECT_EQ(top.substr(size_t(r.width)), std::string(stride - size_t(r.width), '\0'));
    // The header fields by their offsets in the format, little-endian.
    auto le = [&](size_t at, int n) {
      uint32_t v = 0;
      for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
      return v;
    };
    const struct {
      size_t at;
      int size;
      uint32_t value;
    } fields[] = {{2, 4, uint32_t(r.file_size)}, {6, 4, 0}, {10, 4, 1078}, {14, 4, 40}, {18, 4, uint32_t(r.width)},
                  {22, 4, uint32_t(r.height)}, {26, 2, 1}, {28, 2, 8}, {30, 4, 0},
                  {34, 4, uint32_t(stride * size_t(r.height))}, {38, 4, 2835}, {42, 4, 2835}, {46, 4, 256},
                  {50, 4, 256}};
    EXPECT_EQ(b.substr(0, 2), "BM");
    for (const auto& f : fields) EXPECT_EQ(le(f.at, f.size), f.value) << "offset " << f.at;
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(le(54 + 4 * i, 4), i | i << 8 | i << 16) << "palette " << i;
    grey_image_free(g);
  }
}

TEST(GreyImage, PathsThatCannotBeWritten) {
  TempDir dir;
  greyImage* g = grey_image_new(2, 2);
  grey_image_fill(g, 7);
  const std::string path = dir / "missing/g.bmp";
  CapturePrintf log;
  EXPECT_EQ(grey_image_write_bmp(path.c_str(), g), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(log.text(), "Error opening file " + path + ".\n");
  // A device is no file a picture replaces, even one that takes nothing.
  log.clear();
  EXPECT_EQ(grey_image_write_bmp("/dev/full", g), ERR_CANT_OPEN_FILE);
  EXPECT_NE(log.text().find("Error opening file /dev/full.\n"), std::string::npos) << log.text();
  // A write that fails on the way to the disk is a failure, not a success; the line gives the
  // width and how many bytes reached the file: all 1078 + 4 x 2 when the disk refused to keep
  // them, the first 600 under a file-size limit of 600.
  const struct {
    const char* name;
    bool sync_fails;
    rlim_t limit;
    int bytes;
  } faults[] = {{"the disk's sync fails", true, 0, 1078 + 4 * 2}, {"a size limit of 600 bytes", false, 600, 600}};
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    log.clear();
    std::optional<DiskFaultScope> fault;
    if (f.sync_fails) fault.emplace(DiskFault::kFsync, EIO);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    if (f.limit) {
      rlimit small = saved;
      small.rlim_cur = f.limit;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    const int err = grey_image_write_bmp((dir / "g.bmp").c_str(), g);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    fault.reset();
    EXPECT_EQ(err, ERR_CANT_WRITE_FILE);
    EXPECT_EQ(log.text(), "LENGTH DID NOT MATCH 2 " + std::to_string(f.bytes) + "\n");
  }
  grey_image_free(g);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  EXPECT_EQ(grey_image_pixel(nullptr, 0, 0), nullptr);
  greyImage* none = grey_image_new(0, 5);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->pixels, nullptr);
  grey_image_free(none);
}

// The mask adjustment's picture for the vision program is saved as every whole file is.
TEST(GreyImage, TheSaverFaultTable) {
  greyImage* g = grey_image_new(64, 48);
  grey_image_fill(g, 9);
  CapturePrintf quiet;
  expect_saver_survives_faults([&](const std::string& p) { return grey_image_write_bmp(p.c_str(), g) == 0; },
                               1078 + 64 * 48);
  grey_image_free(g);
}

}  // namespace

}  // namespace grey_image_test

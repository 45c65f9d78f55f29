// The AVI writer, checked by an outside reader: ffprobe must see the frame count, size and rate,
// and ffmpeg must decode the pixels we wrote.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "files/movies/avi_writer.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace avi_writer_test {

namespace {

bool have_ffprobe() { return std::system("command -v ffprobe >/dev/null 2>&1") == 0; }

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A 24-bit frame, rows bottom-up padded to 4 bytes; the pixel (x, y) counted from the top holds
// blue x + k, green y, red 200.
std::vector<uint8_t> frame(int w, int h, int k) {
  int stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> bits(size_t(stride) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bits[size_t(h - 1 - y) * stride + x * 3];
      p[0] = uint8_t(x + k), p[1] = uint8_t(y), p[2] = 200;
    }
  return bits;
}

TEST(AviWriter, OutsideReaderSeesFramesSizeAndRate) {
  if (!have_ffprobe()) GTEST_SKIP() << "ffprobe is not installed (scripts/setup installs ffmpeg)";
  TempDir dir;
  std::string path = dir / "movie.avi";
  const int w = 21, h = 10, frames = 7;  // an odd width exercises the row padding
  CAviFile* writer = nullptr;
  ASSERT_EQ(dyn_avi_start_create(&writer, path.c_str(), 12), 0);
  for (int k = 0; k < frames; ++k) {
    std::vector<uint8_t> bits = frame(w, h, k);
    AviBitmap b{w, h, 24, bits.data()};
    ASSERT_EQ(dyn_avi_add_bitmap(writer, &b), 0);
  }
  ASSERT_EQ(dyn_avi_end_create(writer), 0);
  std::string probe = run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=width,height,r_frame_rate,nb_read_frames -of "
                          "default=noprint_wrappers=1 '" + path + "' 2>&1");
  EXPECT_EQ(probe, "width=21\nheight=10\nr_frame_rate=12/1\nnb_read_frames=7\n");
  // the pixels, decoded top-down
  std::string raw = run("ffmpeg -nostdin -v error -i '" + path + "' -f rawvideo -pix_fmt bgr24 - 2>/dev/null");
  ASSERT_EQ(raw.size(), size_t(w * h * 3 * frames));
  size_t at = size_t(w * h * 3) * 3 + (4 * w + 5) * 3;  // frame 3, pixel (5, 4)
  EXPECT_EQ(uint8_t(raw[at]), 5 + 3);
  EXPECT_EQ(uint8_t(raw[at + 1]), 4);
  EXPECT_EQ(uint8_t(raw[at + 2]), 200);
}

TEST(AviWriter, FailuresAndEmptyMovie) {
  CapturePrintf cap;
  TempDir dir;
  CAviFile* writer = reinterpret_cast<CAviFile*>(1);
  EXPECT_EQ(dyn_avi_start_create(&writer, (dir / "no/such.avi").c_str(), 5),
            ERR_MOVIE_OPERATION_FAILED);
  EXPECT_EQ(writer, nullptr);
  EXPECT_EQ(dyn_avi_end_create(nullptr), ERR_INVALID_PARAM);

  // start then end: a movie without a stream
  ASSERT_EQ(dyn_avi_start_create(&writer, (dir / "empty.avi").c_str(), 5), 0);
  ASSERT_EQ(dyn_avi_end_create(writer), 0);
  std::string empty = TempDir::read(dir / "empty.avi");
  ASSERT_EQ(empty.size(), 108u);
  EXPECT_EQ(empty.substr(0, 4), "RIFF");
  EXPECT_EQ(empty.substr(100, 4), "idx1");

  // a frame of another size fails, and so does every later frame; the old file stays
  TempDir::write(dir / "keep.avi", "old");
  ASSERT_EQ(dyn_avi_start_create(&writer, (dir / "keep.avi").c_str(), 5), 0);
  std::vector<uint8_t> a = frame(4, 4, 0), b = frame(5, 4, 0);
  AviBitmap fa{4, 4, 24, a.data()}, fb{5, 4, 24, b.data()};
  EXPECT_EQ(dyn_avi_add_bitmap(writer, &fa), 0);
  EXPECT_EQ(dyn_avi_add_bitmap(writer, &fb), ERR_MOVIE_OPERATION_FAILED);
  EXPECT_EQ(dyn_avi_add_bitmap(writer, &fa), ERR_MOVIE_OPERATION_FAILED);
  EXPECT_EQ(dyn_avi_end_create(writer), 0);
  EXPECT_EQ(TempDir::read(dir / "keep.avi"), "old");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"empty.avi", "keep.avi"}));
}

// An error with a system text prints that text; one without prints its code in hexadecimal.
TEST(AviWriter, ErrorsAreDescribedOrShownByTheirCode) {
  CapturePrintf cap;
  dyn_avi_print_error(ENOENT);
  EXPECT_EQ(cap.text(), std::string(std::strerror(ENOENT)) + "\n");
  cap.clear();
  dyn_avi_print_error(int(0x8004A0B1u));
  EXPECT_EQ(cap.text(), "Could not find a description for error # 0x8004a0b1.\n");
  cap.clear();
  dyn_avi_print_error(0);
  EXPECT_EQ(cap.text(), "Could not find a description for error # 0.\n");
}

// Sizes that the format's 32-bit fields cannot carry never wrap: a frame too large for any movie
// is refused before a byte of it is read (no file), and a movie that reaches the size limit ends
// there, valid, with every frame before the one refused, as ffprobe reads it.
TEST(AviWriter, SizesThatDoNotFitAreRefusedOrEndTheMovieValid) {
  CapturePrintf cap;
  TempDir dir;
  uint8_t tiny[16] = {};
  const struct {
    int32_t w, h;
    int16_t bpp;
  } too_large[] = {{32768, 32768, 32}, {32768, 8192, 32}, {32768, 16384, 16}};
  for (const auto& c : too_large) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " x " << c.bpp);
    CAviFile* writer = nullptr;
    ASSERT_EQ(dyn_avi_start_create(&writer, (dir / "huge.avi").c_str(), 5), 0);
    AviBitmap b{c.w, c.h, c.bpp, tiny};
    EXPECT_EQ(dyn_avi_add_bitmap(writer, &b), ERR_MOVIE_OPERATION_FAILED);
    EXPECT_EQ(dyn_avi_end_create(writer), 0);
    EXPECT_TRUE(dir.entries().empty());
  }
  EXPECT_NE(cap.text().find("File too large"), std::string::npos) << cap.text();

  if (!have_ffprobe()) GTEST_SKIP() << "ffprobe is not installed (scripts/setup installs ffmpeg)";
  // 21 x 10 at 24 bits: rows of 64 bytes, frames of 640, each 648 in its chunk and 16 in the
  // index; 224 bytes of headers and 8 for the index's own header. Five frames fill the limit.
  const uint64_t limit = 224 + 8 + 5 * (648 + 16);
  std::string path = dir / "limited.avi";
  CAviFile* writer = nullptr;
  ASSERT_EQ(dyn_avi_start_create(&writer, path.c_str(), 10), 0);
  writer->limitFileBytes(limit);
  int added = 0;
  for (int k = 0; k < 8; ++k) {
    std::vector<uint8_t> bits = frame(21, 10, k);
    AviBitmap b{21, 10, 24, bits.data()};
    if (dyn_avi_add_bitmap(writer, &b) != 0) break;
    ++added;
  }
  EXPECT_EQ(added, 5);
  EXPECT_EQ(dyn_avi_end_create(writer), 0);
  EXPECT_EQ(TempDir::read(path).size(), limit);
  std::string probe = run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=width,height,nb_read_frames -of default=noprint_wrappers=1 '" +
                          path + "' 2>&1");
  EXPECT_EQ(probe, "width=21\nheight=10\nnb_read_frames=5\n");
}

}  // namespace

}  // namespace avi_writer_test

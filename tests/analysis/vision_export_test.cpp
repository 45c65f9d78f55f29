// The 8-bit pictures of the vision export as outside readers see them: the bitmap's header byte by
// byte and its pixels through Pillow, against a numpy transcription of the scaling and
// numpy.percentile for the levels.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/texture/statistics/height_distribution.h"
#include "analysis/vision/vision_clients.h"
#include "analysis/vision/vision_export.h"
#include "core/errors.h"
#include "core/record_owner.h"
#include "core/system/parallel_bands.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace vision_export_test {

namespace {

struct MapSpec {
  int16_t x, y, w, h;
  enum Fill { Noise, Holes, Constant, Empty } fill;
};

// Reproducible heights: a tilt with noise, holes in a stripe and a disc where asked.
DataOwner make_map(const MapSpec& s) {
  DataOwner m(windowInfo{s.x, s.y, s.w, s.h});
  EXPECT_EQ(m.alloc(), 0);
  uint32_t seed = 12345;
  for (int r = 0; r < s.h; ++r)
    for (int c = 0; c < s.w; ++c) {
      seed = seed * 1103515245u + 12345u;
      int32_t v = 40 * c - 25 * r + int32_t((seed >> 8) % 20000) - 10000;
      if (s.fill == MapSpec::Constant) v = 777;
      const bool hole = s.fill == MapSpec::Empty ||
                        (s.fill == MapSpec::Holes && ((c % 17) < 3 || (c - s.w / 2) * (c - s.w / 2) +
                                                                              (r - s.h / 2) * (r - s.h / 2) < 64));
      m.m.matrix[int64_t(r) * s.w + c] = hole ? kNoData : v;
    }
  return m;
}

void write_values(const std::string& path, const datamat& m) {
  std::ofstream o(path, std::ios::binary);
  o.write(reinterpret_cast<const char*>(m.matrix), std::streamsize(sizeof(int32_t)) * m.window.width * m.window.height);
}

class VisionExport : public testing::Test {
 protected:
  TempDir dir;
  void TearDown() override {
    sherlockClientSettings.use_camera = 0;
    sherlockClientSettings.timing = 0;
    u_set_parallel_threads(0);
  }
  // What the reference makes of the picture in file of the map in mode, placed at (ox, oy) of an
  // iw x ih picture.
  std::string check(const std::string& file, const datamat& m, int mode, int ox, int oy, int iw, int ih,
                    double upper, double lower, bool shares = true) {
    int32_t hi = kNoData, lo = kNoData;
    if (mode == kVisionScaledHeight) {
      EXPECT_EQ(mt_hist_percentile_range(&m, 100 - upper, &hi, lower, &lo, 0), 0);
    }
    write_values(dir / "values.bin", m);
    char args[256];
    std::snprintf(args, sizeof args, " %d %d %d %d %d %d %d %d %d %g %g", mode, m.window.width, m.window.height, ox,
                  oy, iw, ih, hi, lo, shares ? upper : 0, shares ? lower : 0);
    return run_shell(std::string("/usr/bin/python3 ") + TS_TOOLS_DIR + "/vision_image_reference.py " + file + " " +
                     (dir / "values.bin") + args);
  }
};

// Maps of several kinds, clip pairs and widths not a multiple of 4, written and read back.
TEST_F(VisionExport, BitmapsEqualTheNumpyScaling) {
  struct Row {
    const char* what;
    MapSpec map;
    int mode;
    double upper, lower;
  } const rows[] = {
      {"noise, 5 and 5", {0, 0, 203, 151, MapSpec::Noise}, kVisionScaledHeight, 5, 5},
      {"holes, 5 and 5", {3, 7, 97, 64, MapSpec::Holes}, kVisionScaledHeight, 5, 5},
      {"holes, 1 and 10", {0, 0, 61, 40, MapSpec::Holes}, kVisionScaledHeight, 1, 10},
      {"no clips", {0, 0, 50, 31, MapSpec::Noise}, kVisionScaledHeight, 0, 0},
      {"constant map", {0, 0, 33, 9, MapSpec::Constant}, kVisionScaledHeight, 5, 5},
      {"mask with holes", {0, 0, 97, 64, MapSpec::Holes}, kVisionHeightMask, 5, 5},
      {"mask of no data", {0, 0, 30, 20, MapSpec::Empty}, kVisionHeightMask, 5, 5},
  };
  for (const Row& r : rows) {
    DataOwner m = make_map(r.map);
    const std::string file = dir / "out.bmp";
    ASSERT_EQ(SaveToBMP(&m.m, nullptr, 640, 480, file.c_str(), r.mode, r.upper, r.lower, 1), 0) << r.what;
    EXPECT_EQ(check(file, m.m, r.mode, 0, 0, r.map.w, r.map.h, r.upper, r.lower), "ok\n") << r.what;
  }
}

// Mode 0 is the first intensity frame, 0xFFFF in it meaning no data.
TEST_F(VisionExport, IntensityIsTheFirstFrame) {
  AcOwner a(windowInfo{0, 0, 45, 30});
  a.m.n_frames = 2;
  ASSERT_EQ(a.alloc(), 0);
  DataOwner first(a.m.window);
  ASSERT_EQ(first.alloc(), 0);
  for (int i = 0; i < 45 * 30; ++i) {
    const uint16_t v = i % 97 == 0 ? 0xFFFF : uint16_t((i * 37) % 4000);
    a.m.matrix[i] = v;
    a.m.matrix[45 * 30 + i] = 1234;  // the second frame is not used
    first.m.matrix[i] = v == 0xFFFF ? kNoData : v;
  }
  const std::string file = dir / "frame.bmp";
  ASSERT_EQ(SaveToBMP(nullptr, &a.m, 640, 480, file.c_str(), kVisionIntensity, 5, 5, 1), 0);
  EXPECT_EQ(check(file, first.m, kVisionScaledHeight, 0, 0, 45, 30, 5, 5), "ok\n");
}

// 481 rows over four bands (the last with the 121 left over) give the same picture as one
// thread, and every row is converted.
TEST_F(VisionExport, BandsCoverEveryRowForAnyThreadCount) {
  int32_t first = 0, end = 0;
  vision_band_rows(481, 4, 3, &first, &end);
  EXPECT_EQ(end - first, 121);
  DataOwner m = make_map({0, 0, 130, 481, MapSpec::Holes});
  std::vector<uint8_t> one;
  for (int threads = 1; threads <= 4; ++threads) {
    u_set_parallel_threads(threads);
    greyImage* g = grey_image_new(130, 481);
    grey_image_fill(g, 0);
    ASSERT_EQ(scale_data_to_image(&m.m, g, 5, 5, 1), 0);
    std::vector<uint8_t> px(g->pixels, g->pixels + 130 * 481);
    grey_image_free(g);
    if (threads == 1)
      one = px;
    else
      EXPECT_EQ(px, one) << threads << " threads";
  }
  const std::string file = dir / "bands.bmp";
  ASSERT_EQ(SaveToBMP(&m.m, nullptr, 0, 0, file.c_str(), kVisionScaledHeight, 5, 5, 1), 0);
  EXPECT_EQ(check(file, m.m, kVisionScaledHeight, 0, 0, 130, 481, 5, 5), "ok\n");
}

// With "use_camera" the picture has the camera's size and the map lands at its window's place.
TEST_F(VisionExport, CameraSizedPicturesPlaceTheWindow) {
  ASSERT_EQ(SherlockSetParam("use_camera", "1"), 0);
  struct Row {
    const char* what;
    MapSpec map;
    int mode;
    int err;
    int ox, oy;
  } const rows[] = {
      {"inside", {100, 50, 200, 100, MapSpec::Holes}, kVisionScaledHeight, 0, 100, 50},
      {"mask inside", {100, 50, 200, 100, MapSpec::Holes}, kVisionHeightMask, 0, 100, 50},
      {"past the right edge", {500, 50, 200, 100, MapSpec::Noise}, kVisionScaledHeight, ERR_IMPROPER_WINDOW, 0, 0},
      {"past the bottom", {0, 400, 100, 100, MapSpec::Noise}, kVisionHeightMask, ERR_IMPROPER_WINDOW, 0, 0},
      // On the picture's edges (inside or equal is inside), and one past them.
      {"on the right edge", {440, 50, 200, 100, MapSpec::Holes}, kVisionScaledHeight, 0, 440, 50},
      {"one past the right edge", {441, 50, 200, 100, MapSpec::Noise}, kVisionScaledHeight, ERR_IMPROPER_WINDOW, 0, 0},
      {"on the bottom edge", {0, 380, 100, 100, MapSpec::Holes}, kVisionHeightMask, 0, 0, 380},
      {"one past the bottom edge", {0, 381, 100, 100, MapSpec::Noise}, kVisionHeightMask, ERR_IMPROPER_WINDOW, 0, 0},
      // As wide as the picture but lower, or as high but narrower: still placed at the window.
      {"full width, lower", {0, 100, 640, 100, MapSpec::Holes}, kVisionScaledHeight, 0, 0, 100},
      {"full height, narrower", {30, 0, 100, 480, MapSpec::Holes}, kVisionHeightMask, 0, 30, 0},
      // Larger than the camera both ways: drawn from the corner, nothing written outside.
      {"larger than the camera", {0, 0, 700, 500, MapSpec::Noise}, kVisionScaledHeight, 0, 0, 0},
  };
  for (const Row& r : rows) {
    DataOwner m = make_map(r.map);
    const std::string file = dir / "cam.bmp";
    std::remove(file.c_str());
    ASSERT_EQ(SaveToBMP(&m.m, nullptr, 640, 480, file.c_str(), r.mode, 5, 5, 1), r.err) << r.what;
    if (r.err) {
      EXPECT_FALSE(std::ifstream(file).good()) << r.what;
      continue;
    }
    // The levels of a map cut by the picture are still those of the whole map.
    EXPECT_EQ(check(file, m.m, r.mode, r.ox, r.oy, 640, 480, 5, 5, r.map.w <= 640), "ok\n")
        << r.what;
  }
}

// With timing on, the log gives the total and its five steps (making the picture, clearing it,
// converting, delivering, releasing), each in whole milliseconds: the steps add up to the total
// but for their roundings. The camera-sized picture is large enough for its clearing to take
// some milliseconds.
TEST_F(VisionExport, TimingLogsTheTotalAndEachStep) {
  ASSERT_EQ(SherlockSetParam("use_camera", "1"), 0);
  ASSERT_EQ(SherlockSetParam("time", "1"), 0);
  DataOwner m = make_map({0, 0, 20, 10, MapSpec::Holes});
  CapturePrintf log;
  ASSERT_EQ(SaveToBMP(&m.m, nullptr, 6000, 6000, (dir / "timed.bmp").c_str(), kVisionHeightMask, 5, 5, 1), 0);
  int total = -1, step[5] = {-1, -1, -1, -1, -1};
  ASSERT_EQ(std::sscanf(log.text().c_str(), "SaveToBMP Timing total: %d ms (%d,%d,%d,%d,%d) (ms)\n", &total, &step[0],
                        &step[1], &step[2], &step[3], &step[4]),
            6)
      << log.text();
  int sum = 0;
  for (int s : step) {
    EXPECT_GE(s, 0) << log.text();
    sum += s;
  }
  EXPECT_LE(sum, total) << log.text();
  EXPECT_GE(sum, total - 4) << log.text();
  EXPECT_GE(step[1], 1) << log.text();  // clearing 36 MB
}

TEST_F(VisionExport, RefusalsMakeNoFile) {
  DataOwner m = make_map({0, 0, 20, 10, MapSpec::Noise});
  const std::string file = dir / "none.bmp";
  EXPECT_EQ(SaveToBMP(&m.m, nullptr, 0, 0, file.c_str(), 3, 5, 5, 1), 0);
  EXPECT_EQ(SaveToBMP(nullptr, nullptr, 0, 0, file.c_str(), kVisionScaledHeight, 5, 5, 1), ERR_HEIGHT_REQUIRED);
  EXPECT_EQ(SaveToBMP(&m.m, nullptr, 0, 0, file.c_str(), kVisionIntensity, 5, 5, 1), ERR_INTENSITY_REQUIRED);
  EXPECT_EQ(SaveToBMP(&m.m, nullptr, 0, 0, file.c_str(), kVisionScaledHeight, 60, 50, 1), ERR_PARAM_OUT_OF_RANGE);
  // The two clips may not reach 100 together.
  EXPECT_EQ(SaveToBMP(&m.m, nullptr, 0, 0, file.c_str(), kVisionScaledHeight, 50, 50, 1), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(SaveToBMP(&m.m, nullptr, 0, 0, file.c_str(), kVisionScaledHeight, 30, 70, 1), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_FALSE(std::ifstream(file).good());
  EXPECT_EQ(SaveToBMP(&m.m, nullptr, 0, 0, file.c_str(), kVisionScaledHeight, 49.5, 50, 1), 0);
  EXPECT_TRUE(std::ifstream(file).good());
  std::remove(file.c_str());
  EXPECT_EQ(SaveToBMP(&m.m, nullptr, 0, 0, "virtual", kVisionScaledHeight, 5, 5, 1),
            ERR_SET_VCAM_BEFORE_SHERLOCK_INIT);
  EXPECT_FALSE(std::ifstream(file).good());
  EXPECT_EQ(SaveToBMP(&m.m, nullptr, 0, 0, (dir / "no/such/dir.bmp").c_str(), kVisionScaledHeight, 5, 5, 1),
            ERR_CANT_OPEN_FILE);
}

}  // namespace

}  // namespace vision_export_test

// The automatic nulling's processing and measurement of a map against outside references:
// numpy's least squares for the tilt, focus and power of analytic wavefronts, scipy.ndimage for
// the kernel filters and scipy.fft for the FFT band filter (tools/auto_null_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "applications/interferometer/auto_null_mgr.h"
#include "core/map/map_clone.h"
#include "core/record_alloc.h"
#include "instrument/acquisition/acq_parms.h"
#include "core/errors.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace auto_null_processing_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string reference(const std::string& args) {
  return run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/auto_null_reference.py " + args);
}

// The map as the reference reads it: width, height, then the counts (little-endian int32).
std::string write_map(const TempDir& dir, const char* name, const datamat& m) {
  const std::string path = dir / name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return path;
  const int32_t size[2] = {m.window.width, m.window.height};
  std::fwrite(size, sizeof size, 1, f);
  std::fwrite(m.matrix, sizeof(int32_t), size_t(size[0]) * size[1], f);
  std::fclose(f);
  return path;
}

struct Map {
  datamat m;
  Map() { dm_init_data(&m); }  // to be filled by a clone
  Map(int w, int h) {
    dm_init_data(&m);
    const windowInfo win{0, 0, int16_t(w), int16_t(h)};
    EXPECT_EQ(dm_resize_data(&m, &win, 0), 0);
  }
  ~Map() { dm_free_data(&m); }
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;
  int32_t& at(int x, int y) { return m.matrix[size_t(y) * m.window.width + x]; }
};

// A manager of no application, released at the end of the case.
struct Mgr {
  AutoNullMgr* p = AutoNullMgr::newForModelStages(nullptr, nullptr, nullptr);
  ~Mgr() { p->free(); }
  AutoNullMgr* operator->() const { return p; }
};

acqParms measuring_record() {
  acqParms ap{};
  ap.phase_res_index = 0;
  ap.intf_scale_factor = 0.5;
  ap.wavelen_sel[0] = 0;
  ap.wavelength_in[0] = 632.8e-9f;
  ap.auto_null_block.auto_null_zern_terms = 9;
  ap.auto_null_block.auto_null_zern_sample = 1;
  return ap;
}

}  // namespace

// Analytic wavefronts in counts over world coordinates about the map's centre (y up the rows):
// the tilt's size and direction, the focus and the power in waves are numpy's.
TEST(AutoNullProcessing, MeasuresTiltFocusAndPowerAsLeastSquaresDo) {
  const struct {
    const char* name;
    int w, h;
    double a, b, c;  // counts per pixel along x and world y, counts per pixel squared of sphere
    bool hole;       // no data in a corner block
  } cases[] = {
      {"tilt along x", 120, 90, 40, 0, 0, false},
      {"tilt up and to the left", 120, 90, -25, 30, 0, false},
      {"tilt down", 96, 96, 0, -35, 0, false},
      {"a sphere", 120, 90, 0, 0, 0.05, false},
      {"a hollow sphere with a tilt", 110, 80, 12, -7, -0.04, false},
      {"a tilt and a sphere around a hole", 120, 90, 20, 10, 0.03, true},
  };
  TempDir dir;
  Mgr mgr;
  userAbortFlag = 0;  // no user abort pending from before
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map map(c.w, c.h);
    const double xc = (c.w - 1) / 2.0, yc = (c.h - 1) / 2.0;
    for (int row = 0; row < c.h; ++row)
      for (int col = 0; col < c.w; ++col) {
        const double x = col - xc, y = yc - row;
        map.at(col, row) = int32_t(std::lround(c.a * x + c.b * y + c.c * (x * x + y * y)));
        if (c.hole && col > c.w - 25 && row < 20) map.at(col, row) = kNoData;
      }
    acqParms ap = measuring_record();
    double power = 0, focus = 0, mag = 0, angle = 0;
    ASSERT_EQ(mgr->getAutoNullPower(&power, &focus, &mag, &angle, &map.m, &ap), 0);
    std::istringstream ref(reference("measure " + write_map(dir, "map.bin", map.m) + " 0.5"));
    double r_mag = 0, r_angle = 0, r_focus = 0, r_power = 0;
    ASSERT_TRUE(ref >> r_mag >> r_angle >> r_focus >> r_power) << ref.str();
    // The counts are rounded to whole numbers: a hundred-thousandth of a wave either way.
    const double scale = 1e-5 + 1e-4 * (std::fabs(r_mag) + std::fabs(r_focus) + std::fabs(r_power));
    EXPECT_NEAR(mag, r_mag, scale);
    EXPECT_NEAR(focus, r_focus, scale);
    EXPECT_NEAR(power, r_power, scale);
    if (r_mag > 0.01) { EXPECT_NEAR(std::remainder(angle - r_angle, 2 * kPi), 0, 1e-4); }
  }
  // A Zernike fit of no term is refused.
  Map map(40, 30);
  for (int i = 0; i < 40 * 30; ++i) map.m.matrix[i] = 3 * (i % 40);
  acqParms ap = measuring_record();
  double power = 0, focus = 0, mag = 0, angle = 0;
  ap.auto_null_block.auto_null_zern_terms = 0;
  EXPECT_EQ(mgr->getAutoNullPower(&power, &focus, &mag, &angle, &map.m, &ap), errorNumToMessage(ERR_BAD_PARAM));
}

// The kernel filters of the settings over the map's interior, where no edge rule decides, are
// scipy.ndimage's of the same size: the average and the median, low and high pass.
TEST(AutoNullProcessing, KernelFiltersAreNdimagesInTheInterior) {
  const struct {
    const char* name;
    int type, size, high;
    const char* kind;
  } cases[] = {
      {"average low pass", 0, 5, 0, "average"},
      {"average high pass", 0, 5, 1, "average"},
      {"median low pass", 1, 3, 0, "median"},
      {"median high pass", 1, 7, 1, "median"},
  };
  TempDir dir;
  Mgr mgr;
  Map source(64, 48);
  uint32_t seed = 12345;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      seed = seed * 1664525u + 1013904223u;
      source.at(x, y) = int32_t(30 * x - 12 * y + 0.5 * x * y) + int32_t(seed >> 22) - 512;
    }
  const std::string in = write_map(dir, "in.bin", source.m);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map map;
    ASSERT_EQ(dm_clone(&source.m, &map.m), 0);
    acqParms ap{};
    acqAutoNull& n = ap.auto_null_block;
    n.auto_null_filter = c.high ? 2 : 1, n.auto_null_filter_type = c.type, n.auto_null_window_size = c.size;
    n.auto_null_filter_trim = 0;
    std::string text;
    ASSERT_EQ(mgr->processAutoNullData(&map.m, &ap, &text), 0) << text;
    const std::string out = write_map(dir, "out.bin", map.m);
    const double worst = std::stod(reference(std::string("kernel ") + out + " " + in + " " + c.kind + " " +
                                             std::to_string(c.size) + " " + std::to_string(c.high)));
    // Counts are whole numbers: the filtered value is rounded.
    EXPECT_LE(worst, 1.0);
  }
}

// The FFT band pass of "FFT Auto": cut-offs of 10 and 30 cycles over the map's shorter side, so
// on a map of 200 x 120 points the waves between 1/12 and 1/4 cycle per pixel pass and the others
// are gone, by scipy.fft; the record holds the cut-offs it used in cycles per metre and metres.
// On 100 x 60 points the high cut-off (30/60) is the Nyquist frequency, which the filter refuses.
TEST(AutoNullProcessing, TheFftBandPassKeepsItsBand) {
  TempDir dir;
  Mgr mgr;
  {
    Map small(100, 60);
    acqParms ap{};
    acqAutoNull& n = ap.auto_null_block;
    n.auto_null_filter = 3, n.auto_null_filter_type = 3, n.auto_null_filter_cutoff = 1;
    ap.lateral_res = 1e-5;
    std::string text;
    EXPECT_EQ(mgr->processAutoNullData(&small.m, &ap, &text), 509);
  }
  Map map(200, 120);
  // Waves of whole periods over the map (cycles per pixel along x and y).
  const struct {
    double fx, fy, amplitude;
    bool passes;
  } waves[] = {{2.0 / 200, 0, 900, false},   {0, 4.0 / 120, 700, false}, {30.0 / 200, 0, 500, true},
               {0, 20.0 / 120, 400, true}, {80.0 / 200, 0, 300, false}};
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) {
      double v = 0;
      for (const auto& w : waves) v += w.amplitude * std::cos(2 * kPi * (w.fx * x + w.fy * y));
      map.at(x, y) = int32_t(std::lround(v));
    }
  const std::string in = write_map(dir, "in.bin", map.m);
  std::string freqs;
  for (const auto& w : waves) freqs += " " + std::to_string(w.fx) + " " + std::to_string(w.fy);
  // "Band Reject" takes out what "Band Pass" keeps, and keeps the rest.
  {
    Map reject;
    ASSERT_EQ(dm_clone(&map.m, &reject.m), 0);
    acqParms ap{};
    acqAutoNull& n = ap.auto_null_block;
    n.auto_null_filter = 4, n.auto_null_filter_type = 3, n.auto_null_filter_cutoff = 1, n.auto_null_filter_trim = 0;
    ap.lateral_res = 1e-5;
    std::string text;
    ASSERT_EQ(mgr->processAutoNullData(&reject.m, &ap, &text), 0) << text;
    std::istringstream ratios(reference("band " + in + " " + write_map(dir, "reject.bin", reject.m) + freqs));
    for (const auto& w : waves) {
      SCOPED_TRACE(std::to_string(w.fx) + " " + std::to_string(w.fy) + " rejected");
      double ratio = -1;
      ASSERT_TRUE(ratios >> ratio) << ratios.str();
      if (w.passes) EXPECT_LT(ratio, 0.05);
      else EXPECT_NEAR(ratio, 1, 0.05);
    }
  }
  acqParms ap{};
  acqAutoNull& n = ap.auto_null_block;
  n.auto_null_filter = 3, n.auto_null_filter_type = 3, n.auto_null_filter_cutoff = 1, n.auto_null_filter_trim = 0;
  // Outside diagnostics the FFT's window is always none and rectangular.
  n.auto_null_window_type = 2, n.auto_null_window_shape = 1;
  ap.lateral_res = 1e-5;
  std::string text;
  ASSERT_EQ(mgr->processAutoNullData(&map.m, &ap, &text), 0) << text;
  EXPECT_EQ(n.auto_null_window_type, 0);
  EXPECT_EQ(n.auto_null_window_shape, 0);
  std::istringstream ratios(reference("band " + in + " " + write_map(dir, "out.bin", map.m) + freqs));
  for (const auto& w : waves) {
    SCOPED_TRACE(std::to_string(w.fx) + " " + std::to_string(w.fy));
    double ratio = -1;
    ASSERT_TRUE(ratios >> ratio) << ratios.str();
    if (w.passes) EXPECT_NEAR(ratio, 1, 0.05);
    else EXPECT_LT(ratio, 0.05);
  }
  // The filter may move a cut-off to its frequency bin (1/128 cycle per pixel at most).
  const double bin = (1.0 / 128) / 1e-5;
  EXPECT_NEAR(n.auto_null_cutoff_freq, (10.0 / 120) / 1e-5, bin);
  EXPECT_NEAR(n.auto_null_hi_cutoff_freq, (30.0 / 120) / 1e-5, bin);
  EXPECT_NEAR(n.auto_null_cutoff_wave * n.auto_null_cutoff_freq, 1, 1e-12);
}

// "Filter Trim:" on: the FFT's map loses five rings of points from its outside, and a kernel
// filter's edges within half its kernel of the window; off, the kernel filter pads its edges and
// every point stays.
TEST(AutoNullProcessing, FilterTrimTakesTheEdgesAsAsked) {
  Mgr mgr;
  const struct {
    const char* name;
    int filter, type, size, trim;
    int first;  // the first row and column that keep their points
  } cases[] = {
      {"FFT Auto low pass, trimmed", 1, 3, 3, 1, 5},
      {"FFT Auto low pass, kept", 1, 3, 3, 0, 0},
      {"median low pass of 5, trimmed", 1, 1, 5, 1, 2},
      {"median low pass of 5, kept", 1, 1, 5, 0, 0},
      {"average high pass of 7, trimmed", 2, 0, 7, 1, 3},
      {"average high pass of 7, kept", 2, 0, 7, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map map(128, 96);
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 128; ++x) map.at(x, y) = 20 * x - 15 * y + ((x * 5 + y * 3) % 7) * 10;
    map.at(64, 48) = kNoData;  // a hole inside, whose neighbours no outside trim takes
    acqParms ap{};
    acqAutoNull& n = ap.auto_null_block;
    n.auto_null_filter = c.filter, n.auto_null_filter_type = c.type, n.auto_null_window_size = c.size;
    n.auto_null_filter_cutoff = 1, n.auto_null_filter_trim = c.trim;
    ap.lateral_res = 1e-5;
    std::string text;
    ASSERT_EQ(mgr->processAutoNullData(&map.m, &ap, &text), 0) << text;
    const int keep = c.first;
    if (keep > 0) {
      EXPECT_EQ(map.at(keep - 1, 40), kNoData);
      EXPECT_EQ(map.at(40, keep - 1), kNoData);
      EXPECT_EQ(map.at(127 - (keep - 1), 40), kNoData);
      EXPECT_EQ(map.at(40, 95 - (keep - 1)), kNoData);
    }
    EXPECT_NE(map.at(keep, 40), kNoData);
    EXPECT_NE(map.at(40, keep), kNoData);
    EXPECT_NE(map.at(127 - keep, 40), kNoData);
    EXPECT_NE(map.at(40, 95 - keep), kNoData);
    if (c.type == 3) {
      EXPECT_NE(map.at(65, 48), kNoData) << "the hole is not widened";
    }
  }
}

// Trim, spikes and small regions as the settings ask, on a plane of 80 x 60 points with a hole
// of 6 x 6 inside it, a spike and a small island apart from the rest: trimming from the outside
// leaves the hole as it was where trimming all widens it; spike removal takes the spike; a
// minimum area takes the island, and one larger than every region leaves no point, which the
// measurement answers with " No valid data points. ".
TEST(AutoNullProcessing, TrimsSpikesAndSmallRegionsAsAsked) {
  Mgr mgr;
  userAbortFlag = 0;
  auto plane = [](Map& m) {
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        const bool hole = x >= 30 && x < 36 && y >= 25 && y < 31;
        const bool gap = x == 70 || y == 50;  // cuts the island (x > 70, y > 50) off
        m.at(x, y) = hole || gap ? kNoData : 10 * x + 7 * y;
      }
    m.at(10, 10) += 50000;  // the spike
  };
  const struct {
    const char* name;
    int trim, mode;
    bool spikes;
    int min_area;
    bool hole_edge_kept, spike_kept, island_kept, outer_kept;
  } cases[] = {
      {"nothing asked", 0, 0, false, 0, true, true, true, true},
      {"trim all", 3, 0, false, 0, false, true, true, false},
      {"trim from the outside", 3, 1, false, 0, true, true, true, false},
      {"spikes", 0, 0, true, 0, true, false, true, true},
      {"a minimum area", 0, 0, false, 200, true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map map(80, 60);
    plane(map);
    acqParms ap{};
    acqAutoNull& n = ap.auto_null_block;
    n.auto_null_trim_count = c.trim, n.auto_null_trim_mode = c.mode;
    n.auto_null_remove_spikes = c.spikes, n.auto_null_spike_height = 7.5, n.auto_null_min_area = c.min_area;
    std::string text;
    ASSERT_EQ(mgr->processAutoNullData(&map.m, &ap, &text), 0) << text;
    EXPECT_EQ(map.at(29, 27) != kNoData, c.hole_edge_kept) << "beside the hole";
    EXPECT_EQ(map.at(10, 10) != kNoData, c.spike_kept) << "the spike";
    EXPECT_EQ(map.at(75, 55) != kNoData, c.island_kept) << "the island";
    EXPECT_EQ(map.at(1, 1) != kNoData, c.outer_kept) << "by the outer edge";
  }
  Map map(80, 60);
  plane(map);
  acqParms ap = measuring_record();
  ap.auto_null_block.auto_null_min_area = 80 * 60;
  std::string text;
  ASSERT_EQ(mgr->processAutoNullData(&map.m, &ap, &text), 0);
  double power = 0, focus = 0, mag = 0, angle = 0;
  EXPECT_EQ(mgr->getAutoNullPower(&power, &focus, &mag, &angle, &map.m, &ap), 841);
}

}  // namespace auto_null_processing_test

// Acquisition-side kernels: intensity images, pedestal and flat-field correction, moving frames
// and maps inside the camera field, generated waves, logarithmic axes, fiducial registration and
// the checks of loaded data-file headers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "analysis/flat_field.h"
#include "analysis/kernels/fiducial_registration.h"
#include "analysis/kernels/log_axis.h"
#include "analysis/kernels/wave_surfaces.h"
#include "analysis/texture/maps/data_attr_check.h"
#include "analysis/texture/frames/intensity_image.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/map/matrix_flip.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/system/runtime_config.h"
#include "files/data_file/data_file.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_maps.h"

namespace acquisition_kernels_test {

namespace {

// Owns one acmat for the length of a scope: the constructor allocates and fills it, the destructor
// frees it. A test that stops early at a failed ASSERT therefore still releases its frames.
struct Ac {
  acmat m{};
  // The window and the frame count must be set before dm_alloc_ac, which gets nothing but the
  // record to size the matrix from. The check is an EXPECT because gtest's ASSERT macros return
  // from the function and cannot stand in a constructor.
  Ac(windowInfo w, int frames, uint16_t fill = 0) {
    m.window = w;
    m.n_frames = int16_t(frames);
    EXPECT_EQ(dm_alloc_ac(&m), 0);
    std::fill(m.matrix, m.matrix + int64_t(frames) * w.width * w.height, fill);
  }
  ~Ac() { dm_free_ac(&m); }
  // Frames lie one after another, each row by row. In a 3 x 1 window, frame 1, row 0, column 2 is
  // element (1 * 1 + 0) * 3 + 2 = 5. Rows and columns count from the window's corner, not from the
  // camera's.
  uint16_t& at(int f, int r, int c) { return m.matrix[(int64_t(f) * m.window.height + r) * m.window.width + c]; }
};

// The same ownership for a doublemat, which has a single plane, so tests index m.matrix directly
// as row * width + column.
struct Dbl {
  doublemat m{};
  explicit Dbl(windowInfo w, double fill = 0) {
    m.window = w;
    EXPECT_EQ(dm_alloc_double(&m), 0);
    std::fill(m.matrix, m.matrix + int64_t(w.width) * w.height, fill);
  }
  ~Dbl() { dm_free_double(&m); }
};

}  // namespace

// ---- intensity images ------------------------------------------------------------------------

TEST(IntensityImage, MeanOfTheFirstFramesWithSaturationOverTheTestedFrames) {
  // Five and nine frames give a mean of the first four, ten or more a mean of the first eight. The
  // counts sit on both sides of that step and around the eleven frames tested for saturation.
  struct Case {
    int frames, averaged;
  } cases[] = {{5, 4}, {9, 4}, {10, 8}, {11, 8}, {13, 8}};
  // A fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    windowInfo w{2, 3, 7, 5};
    Ac src(w, c.frames), dst(w, 1);
    // values up to 65534: bits that OR together to 0xFFFF are no saturation
    for (int64_t i = 0; i < int64_t(c.frames) * 35; ++i) src.m.matrix[i] = uint16_t(rng() % 65535);
    // pixel 0: 0xFFFF in the last tested frame; pixel 1: 0xFFFF in the first untested frame
    int tested = std::min(c.frames, c.averaged == 4 ? 5 : 11);
    // The last tested frame lies beyond the averaged ones: index 4 for a mean of frames 0 to 3,
    // index 9 or 10 for a mean of 0 to 7. Pixel 0 can thus become 0xFFFF only through the
    // saturation test, not through the mean.
    src.at(tested - 1, 0, 0) = 0xFFFF;
    // With 5, 10 or 11 frames there is no untested frame. With 9 the mark goes into frame 5 and
    // with 13 into frame 11, and pixel 1 must still come out as its plain mean.
    if (c.frames > tested) src.at(tested, 0, 1) = 0xFFFF;
    // Starting from 9, neither a flag that was set to 1 nor one that was cleared to 0 can be
    // mistaken for one left alone.
    uint8_t sat = 9;
    ASSERT_EQ(mt_ac_intensity(&src.m, &dst.m, &sat), 0) << c.frames;
    EXPECT_EQ(sat, 1);
    for (int p = 0; p < 35; ++p) {
      // Eight values of up to 65534 add up to 524272, so the sum needs more than 16 bits. The
      // division then drops the remainder, and the kernel has to truncate in the same way.
      uint32_t sum = 0;
      for (int f = 0; f < c.averaged; ++f) sum += src.m.matrix[int64_t(f) * 35 + p];
      uint16_t want = p == 0 ? 0xFFFF : uint16_t(sum / c.averaged);
      ASSERT_EQ(dst.m.matrix[p], want) << c.frames << " frames, pixel " << p;
    }
  }
  Ac three({0, 0, 2, 2}, 3), out({0, 0, 2, 2}, 1);
  uint8_t sat;
  EXPECT_EQ(mt_ac_intensity(&three.m, &out.m, &sat), ERR_PARAM_OUT_OF_RANGE);
  // The source is now the single-frame record, with fewer frames than the three just refused, yet
  // the window error is the one reported.
  Ac other({1, 0, 2, 2}, 1);
  sat = 9;
  EXPECT_EQ(mt_ac_intensity(&out.m, &other.m, &sat), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(sat, 0) << "the flag starts cleared, refused or not";
}

// Follows one frame store through the averaged image and then through copies of a single bucket.
// The store's planes cover the stored window, which is larger than the requested one, so the two
// kernels need different destination windows.
TEST(IntensityImage, FrameStoreBucketsAndSingleFrameCopies) {
  fbmat f{};
  f.window = {3, 1, 5, 2};  // stored window 0..7 x 0..3
  f.n_buckets = 5;
  f.elem_size = 1;
  f.elem_res = 8;
  ASSERT_EQ(dm_alloc_fbmat(&f), 0);
  auto* px = static_cast<uint8_t*>(f.matrix);
  int64_t plane = int64_t(f.stored.width) * f.stored.height;
  // Values are at most 10 * 4 + 6 = 46, far from the 8-bit saturation level. The pattern repeats
  // after 7 while a row has 8 pixels, so neighbouring rows differ and an offset wrong by a row
  // shows.
  for (int b = 0; b < 5; ++b)
    for (int64_t i = 0; i < plane; ++i) px[b * plane + i] = uint8_t(10 * b + i % 7);
  // Bucket 4 is tested for saturation but is not among the four averaged. The stored position is
  // the window's corner (3, 1) plus column 1 and row 0.
  px[4 * plane + 1 * 8 + 4] = 255;  // bucket 4, row 1, column 4: window pixel (0, 1)
  // The resolution is cleared after the allocation so that the kernel has to work it out from the
  // element size; the record must hold 8 afterwards.
  f.elem_res = 0;
  // The averaged image is wanted on the stored window, so a destination on the requested window is
  // refused.
  Ac wrong(f.window, 1), dst(f.stored, 1);
  uint8_t sat = 9;
  EXPECT_EQ(mt_fb_intensity(&f, &wrong.m, &sat), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(sat, 0) << "the flag starts cleared, refused or not";
  ASSERT_EQ(mt_fb_intensity(&f, &dst.m, &sat), 0);
  EXPECT_EQ(f.elem_res, 8);
  EXPECT_EQ(sat, 1);
  EXPECT_EQ(dst.m.matrix[8 + 4], 0xFFFF);
  // Element 13 is stored row 1, column 5. Buckets 0 to 3 hold 6, 16, 26 and 36 there, a sum of 84
  // and a mean of 21.
  EXPECT_EQ(dst.m.matrix[8 + 5], (0 + 10 + 20 + 30 + 4 * ((8 + 5) % 7)) >> 2);

  Map keep(f.window), drop(f.window, 7);
  // The single-bucket copy cuts out the requested window. Its third argument decides about
  // saturated pixels: 1 keeps 255 as a value, 0 turns it into kNoData.
  ASSERT_EQ(mt_copy_fb_frame_to_data(&f, 4, 1, &keep.m), 0);
  EXPECT_EQ(keep.at(0, 1), 255);
  // Window pixel (0, 0) is stored element 1 * 8 + 3 = 11, so bucket 4 holds 40 + 4 = 44 there.
  EXPECT_EQ(keep.at(0, 0), 40 + (8 + 3) % 7);
  ASSERT_EQ(mt_copy_fb_frame_to_data(&f, 4, 0, &drop.m), 0);
  EXPECT_EQ(drop.at(0, 1), kNoData);
  // Buckets count from 0, so 5 is the first index past a store of five.
  EXPECT_EQ(mt_copy_fb_frame_to_data(&f, 5, 0, &drop.m), ERR_BAD_PARAM);
  dm_free_fbmat(&f);

  Ac ac({0, 0, 3, 1}, 2);
  ac.at(1, 0, 2) = 0xFFFF;
  ac.at(1, 0, 0) = 65534;
  Map m({0, 0, 3, 1}, 5);
  // Frame 2 is one past the last of two. The map must keep its 5, which shows that the index is
  // checked before anything is written.
  EXPECT_EQ(mt_copy_ac_frame_to_data(&ac.m, 2, 0, &m.m), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(m.at(0, 0), 5);
  // Unlike the frame store, an acmat's 0xFFFF becomes kNoData even with the flag at 1, while 65534
  // passes as an ordinary value.
  ASSERT_EQ(mt_copy_ac_frame_to_data(&ac.m, 1, 1, &m.m), 0);
  EXPECT_EQ(m.at(0, 0), 65534);
  EXPECT_EQ(m.at(0, 2), kNoData);
}

// The saturation level is 2^res - 1 (one below it is a value); 16-bit stores without a resolution
// take 16, and eleven buckets are tested for a mean of eight.
TEST(IntensityImage, SaturationLevelsAndResolutionsAtTheirEdges) {
  // Each row gives the element size, the resolution before the call and the bucket count, then the
  // value one below saturation and the level itself, and last the resolution and the averaged
  // count expected.
  struct Case {
    int elem_size, elem_res, buckets;
    uint32_t below, level;
    int res_after, averaged;
  } const cases[] = {
      {1, 8, 5, 254, 255, 8, 4},   {1, 0, 5, 254, 255, 8, 4},         {2, 0, 11, 65534, 65535, 16, 8},
      {2, 12, 5, 4094, 4095, 12, 4}, {2, 0, 9, 65534, 65535, 16, 4}, {1, 0, 10, 254, 255, 8, 8},
  };
  for (const Case& c : cases) {
    fbmat f{};
    f.window = {0, 0, 4, 1};  // stored window the same
    f.n_buckets = int16_t(c.buckets);
    f.elem_size = int16_t(c.elem_size);
    // The store is allocated with a non-zero resolution in each case, and the case's own value,
    // which may be 0, goes in only afterwards.
    f.elem_res = int16_t(c.elem_res > 0 ? c.elem_res : 8);
    ASSERT_EQ(dm_alloc_fbmat(&f), 0);
    f.elem_res = int16_t(c.elem_res);
    const int tested = std::min(c.buckets, c.averaged == 8 ? 11 : 5);  // never past the last bucket
    // pixel 0: one below the level in every bucket; pixel 1: the level in the last tested bucket;
    // pixel 2: the level in the first bucket past the tested ones; pixel 3: 8 * b.
    const int64_t plane = int64_t(f.stored.width) * f.stored.height;
    // Elements are bytes or 16-bit words according to elem_size, so the matrix has to be written
    // through the matching pointer type.
    auto put = [&](int b, int px, uint32_t v) {
      if (c.elem_size < 2) static_cast<uint8_t*>(f.matrix)[b * plane + px] = uint8_t(v);
      else static_cast<uint16_t*>(f.matrix)[b * plane + px] = uint16_t(v);
    };
    for (int b = 0; b < c.buckets; ++b) {
      put(b, 0, c.below);
      put(b, 1, 1);
      put(b, 2, 2);
      put(b, 3, uint32_t(8 * b));
    }
    // Replaces the 1 written above. The last tested bucket is beyond the averaged ones, so the
    // level there can reach the result only through the saturation test.
    put(tested - 1, 1, c.level);
    if (c.buckets > tested) put(tested, 2, c.level);
    Ac dst(f.stored, 1);
    uint8_t sat = 9;
    ASSERT_EQ(mt_fb_intensity(&f, &dst.m, &sat), 0) << c.buckets << " " << c.elem_res;
    EXPECT_EQ(f.elem_res, c.res_after);
    EXPECT_EQ(sat, 1);
    EXPECT_EQ(dst.m.matrix[0], uint16_t(c.below)) << c.buckets << " " << c.elem_res;
    // Saturation is written as 0xFFFF whatever the resolution: a 12-bit pixel at 4095 does not
    // stay 4095 in the averaged image.
    EXPECT_EQ(dst.m.matrix[1], 0xFFFF) << c.buckets << " " << c.elem_res;
    EXPECT_EQ(dst.m.matrix[2], 2) << c.buckets << " " << c.elem_res;
    uint32_t sum = 0;
    for (int b = 0; b < c.averaged; ++b) sum += uint32_t(8 * b);
    // For four buckets the sum is 0 + 8 + 16 + 24 = 48 and the mean 12; for eight it is 224 and
    // the mean 28.
    EXPECT_EQ(dst.m.matrix[3], sum / uint32_t(c.averaged)) << c.buckets << " " << c.elem_res;

    // A single bucket: below the level kept, the level kept as itself or dropped.
    f.elem_res = int16_t(c.res_after);
    Map keep(f.window), drop(f.window);
    ASSERT_EQ(mt_copy_fb_frame_to_data(&f, tested - 1, 1, &keep.m), 0);
    ASSERT_EQ(mt_copy_fb_frame_to_data(&f, tested - 1, 0, &drop.m), 0);
    EXPECT_EQ(keep.at(0, 0), int32_t(c.below));
    EXPECT_EQ(drop.at(0, 0), int32_t(c.below));
    EXPECT_EQ(keep.at(0, 1), int32_t(c.level));  // row 0, column 1
    EXPECT_EQ(drop.at(0, 1), kNoData);
    EXPECT_EQ(mt_copy_fb_frame_to_data(&f, -1, 0, &drop.m), ERR_BAD_PARAM);
    f.elem_res = 0;
    EXPECT_EQ(mt_copy_fb_frame_to_data(&f, 0, 0, &drop.m), ERR_BAD_PARAM) << "no resolution";
    dm_free_fbmat(&f);
  }
  Ac ac({0, 0, 3, 1}, 2);
  Map m({0, 0, 3, 1}, 5);
  EXPECT_EQ(mt_copy_ac_frame_to_data(&ac.m, -1, 0, &m.m), ERR_PARAM_OUT_OF_RANGE);
  // The destination of a frame copy must have exactly the frame's window; a shift by one column is
  // enough for a refusal.
  Map other({1, 0, 3, 1}, 5);
  EXPECT_EQ(mt_copy_ac_frame_to_data(&ac.m, 0, 0, &other.m), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(m.at(0, 0), 5);
}

// ---- pedestal and flat field -----------------------------------------------------------------

TEST(FlatField, PedestalSubtractionOverTheOverlapClampsBelowZero) {
  // The frame covers columns 0 to 3 and rows 0 to 2, the pedestal columns 2 to 5 and rows 1 to 3,
  // so they share columns 2 and 3 of rows 1 and 2. Frame pixels without a pedestal under them
  // become 0xFFFF.
  Ac frames({0, 0, 4, 3}, 1, 500), ped({2, 1, 4, 3}, 1, 12);
  frames.at(0, 1, 2) = 10;   // below its pedestal of 12
  frames.at(0, 2, 3) = 0xFFFF;
  ped.at(0, 1, 0) = 0xFFFF;  // under frame pixel (row 2, column 2)
  EXPECT_EQ(mt_ac_subtract(&frames.m, &ped.m, 0, 0xFFFF), 0);
  // In the overlap, 10 - 12 clamps to 0 and 500 - 12 gives 488. In the last row one pixel has an
  // invalid pedestal and the other was invalid itself, and both read 0xFFFF.
  const uint16_t want[3][4] = {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0, 488}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(frames.at(0, r, c), want[r][c]) << r << "," << c;

  Ac f2({0, 0, 2, 1}, 1, 500), p2({0, 0, 2, 1}, 1, 100);
  f2.at(0, 0, 0) = 70000 - 65536 + 100;  // 4564 - 100 = 4464, above the high limit below
  EXPECT_EQ(mt_ac_subtract(&f2.m, &p2.m, 0, 1000), ERR_SUBTRACT_OVERFLOW);
  EXPECT_EQ(f2.at(0, 0, 0), 4464);  // written all the same, and the pass completed
  EXPECT_EQ(f2.at(0, 0, 1), 400);
  // Windows with no common pixel are an error, not a result made up wholly of invalid pixels.
  Ac far({10, 10, 2, 2}, 1);
  EXPECT_EQ(mt_ac_subtract(&f2.m, &far.m, 0, 0xFFFF), ERR_WINDOWS_DISJOINT);

  // Both limits are inclusive: a difference on either limit is in range, one past it is not.
  struct Edge {
    uint16_t diff;
    int want;
  } edges[] = {{399, ERR_SUBTRACT_OVERFLOW}, {400, 0}, {401, 0}, {499, 0}, {500, 0}, {501, ERR_SUBTRACT_OVERFLOW}};
  for (const Edge& e : edges) {
    // One pixel with a pedestal of 100 makes the difference equal to e.diff. It is written in each
    // case, so the error code reports a range violation without undoing the subtraction.
    Ac f({0, 0, 1, 1}, 1, uint16_t(100 + e.diff)), p({0, 0, 1, 1}, 1, 100);
    EXPECT_EQ(mt_ac_subtract(&f.m, &p.m, 400, 500), e.want) << e.diff;
    EXPECT_EQ(f.at(0, 0, 0), e.diff);
  }
}

TEST(FlatField, MultiplierFromAUniformReferenceAndItsInvalidPixels) {
  // These settings are global and outlast a test. The filter would change the multipliers, the
  // debug switch would write a file and the timing switch would print, so all three start at 0.
  runtimeConfig.iff_filter = runtimeConfig.iff_debug = runtimeConfig.iff_time = 0;
  windowInfo w{0, 0, 3, 2};
  // The reference less its pedestal is 900 at its brightest, and a multiplier is 900 divided by
  // the pixel's own difference: 900 / 900 = 1 and 900 / 450 = 2.
  Ac ref(w, 1, 1000), ped(w, 1, 100);
  ref.at(0, 0, 1) = 550;     // 450 above the pedestal: half the brightest
  ref.at(0, 1, 2) = 0xFFFF;  // no reference
  ref.at(0, 1, 0) = 100;     // equal to the pedestal: nothing to scale by
  Dbl mult(w);
  ASSERT_EQ(mt_ac_calc_flat_scalar(&ref.m, &ped.m, &mult.m), 0);
  EXPECT_DOUBLE_EQ(mult.m.matrix[0], 1.0);
  EXPECT_DOUBLE_EQ(mult.m.matrix[1], 2.0);
  // Element 5 is row 1, column 2, the invalid reference, and element 3 is row 1, column 0, where
  // the difference is 0. Neither yields a factor, so both hold kNoDouble instead of an infinite or
  // made-up one.
  EXPECT_EQ(mult.m.matrix[5], kNoDouble);
  EXPECT_EQ(mult.m.matrix[3], kNoDouble);

  // With the multipliers above, 300 * 1 stays 300, and 40000 * 2 does not fit 16 bits and becomes
  // invalid instead of wrapping round.
  Ac frames(w, 1, 300);
  frames.at(0, 0, 1) = 40000;  // 80000 after the flat field: beyond the range
  ASSERT_EQ(mt_ac_flat(&frames.m, &mult.m), 0);
  EXPECT_EQ(frames.at(0, 0, 0), 300);
  EXPECT_EQ(frames.at(0, 0, 1), 0xFFFF);
  EXPECT_EQ(frames.at(0, 1, 2), 0xFFFF);  // stays invalid rather than becoming 0
  EXPECT_EQ(frames.at(0, 1, 0), 0xFFFF);

  Dbl other({1, 0, 3, 2}, 1.0);
  Ac keep(w, 1, 7);
  EXPECT_EQ(mt_ac_flat(&keep.m, &other.m), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(keep.at(0, 0, 0), 7);
  // Reference and pedestal must have been taken in the same intensity range, as their counts are
  // subtracted from each other.
  ped.m.range = 3;
  EXPECT_EQ(mt_ac_calc_flat_scalar(&ref.m, &ped.m, &mult.m), ERR_AC_RANGE_MISMATCHED);
  // "Filter" on: the normalised reference is smoothed by a 5 x 5 moving average. One pixel at half
  // the brightness in the middle of a 9 x 9 field: every pixel within two of it averages
  // (24 + 0.5) / 25 = 0.98 and is scaled by 1 / 0.98; three away it is not reached.
  runtimeConfig.iff_filter = 1;
  windowInfo nine{0, 0, 9, 9};
  Ac bright(nine, 1, 1000), dark(nine, 1, 100);
  bright.at(0, 4, 4) = 550;
  Dbl smooth(nine);
  ASSERT_EQ(mt_ac_calc_flat_scalar(&bright.m, &dark.m, &smooth.m), 0);
  // Switched off again straight after the call, because later tests read the same global setting.
  runtimeConfig.iff_filter = 0;
  // The elements checked are the dim pixel itself, one two columns away, the corner two rows and
  // two columns away, and one three columns away. The last check, at the field's corner, gives 1,
  // so positions outside the field do not enter the average as zeros.
  EXPECT_NEAR(smooth.m.matrix[4 * 9 + 4], 1 / 0.98, 1e-9);
  EXPECT_NEAR(smooth.m.matrix[4 * 9 + 6], 1 / 0.98, 1e-9);
  EXPECT_NEAR(smooth.m.matrix[2 * 9 + 2], 1 / 0.98, 1e-9);
  EXPECT_NEAR(smooth.m.matrix[4 * 9 + 7], 1.0, 1e-9);
  EXPECT_NEAR(smooth.m.matrix[0], 1.0, 1e-9);
}

TEST(FlatField, FlattenRunsTheThreeStepsAndTheDebugCopyOnlyWhenAsked) {
  TempDir dir;
  // The log directory is taken from the environment, so the variable is pointed at the temporary
  // directory first and the directories are reset after it. The same pair of steps at the end
  // undoes this for later tests.
  setenv("TB_LOG_DIR", dir.path().c_str(), 1);
  tb_reset_config_dirs();
  windowInfo w{0, 0, 4, 4};
  // Subtracting the pedestal leaves 400 in each frame pixel. The reference differences are 800
  // and, at (2, 2), 400, so that pixel's multiplier is 2 and it ends at 800.
  Ac ref(w, 1, 900), ped(w, 1, 100), frames(w, 1, 500);
  ref.at(0, 2, 2) = 500;  // 400 above the pedestal: this pixel is scaled by 2
  runtimeConfig.iff_debug = 0;
  ASSERT_EQ(mt_ac_flatten(&frames.m, &ped.m, &ref.m), 0);
  EXPECT_EQ(frames.at(0, 0, 0), 400);
  EXPECT_EQ(frames.at(0, 2, 2), 800);
  EXPECT_TRUE(dir.entries().empty());

  runtimeConfig.iff_debug = 1;
  Dbl mult(w);
  // The multiplier step is called by itself here, so the file found in the directory must come
  // from it.
  ASSERT_EQ(mt_ac_calc_flat_scalar(&ref.m, &ped.m, &mult.m), 0);
  runtimeConfig.iff_debug = 0;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"ratio_matrix.dat"});
  dfAttr a{};
  datamat saved{};
  ASSERT_EQ(df_read_data_file((dir / "ratio_matrix.dat").c_str(), nullptr, &a, nullptr, &saved), 0);
  // The saved file holds the reference less its pedestal, 900 - 100 and 500 - 100, not the
  // multipliers 1 and 2 that its name may suggest.
  EXPECT_EQ(saved.matrix[0], 800);
  EXPECT_EQ(saved.matrix[2 * 4 + 2], 400);
  // Reading the file allocated this matrix, and no wrapper owns it, so it is freed by hand.
  dm_free_data(&saved);
  unsetenv("TB_LOG_DIR");
  tb_reset_config_dirs();
}

// The multiplier must lie on the reference's window, and the three records of a flattening on one
// window with one intensity range; with "Time" each step's line goes to the error stream in turn.
TEST(FlatField, WindowsRangesAndTimingLines) {
  runtimeConfig.iff_filter = runtimeConfig.iff_debug = runtimeConfig.iff_time = 0;
  const windowInfo w{0, 0, 4, 4}, other{1, 0, 4, 4};
  Ac ref(w, 1, 900), ped(w, 1, 100), frames(w, 1, 500), shifted(other, 1, 900);
  Dbl beside(other);
  EXPECT_EQ(mt_ac_calc_flat_scalar(&ref.m, &ped.m, &beside.m), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_ac_flatten(&frames.m, &ped.m, &shifted.m), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_ac_flatten(&frames.m, &shifted.m, &ref.m), ERR_WINDOWS_MISMATCHED);
  // One record at a time gets a different range, and it is set back to the other's before the next
  // check, so each refusal has a single cause.
  ref.m.range = 3;
  EXPECT_EQ(mt_ac_flatten(&frames.m, &ped.m, &ref.m), ERR_AC_RANGE_MISMATCHED);
  ref.m.range = ped.m.range;
  ped.m.range = 3;
  EXPECT_EQ(mt_ac_flatten(&frames.m, &ped.m, &ref.m), ERR_AC_RANGE_MISMATCHED);
  ped.m.range = ref.m.range;
  EXPECT_EQ(frames.at(0, 0, 0), 500) << "a refusal changes nothing";

  runtimeConfig.iff_time = 1;
  testing::internal::CaptureStderr();
  // The result is stored and tested only after the capture has ended and the timing switch is off.
  // An ASSERT placed here could return with standard error still captured.
  const int err = mt_ac_flatten(&frames.m, &ped.m, &ref.m);
  std::string lines = testing::internal::GetCapturedStderr();
  runtimeConfig.iff_time = 0;
  ASSERT_EQ(err, 0);
  // Each count of milliseconds read as "N".
  for (size_t at = 0; (at = lines.find_first_of("0123456789", at)) != std::string::npos; ++at)
    lines.replace(at, lines.find_first_not_of("0123456789", at) - at, "N");
  // A function prints its own line when it finishes, so the steps inside mt_ac_flat come before
  // its total and mt_ac_flatten comes last. The pedestal subtraction has no line of its own.
  EXPECT_EQ(lines,
            "mt_ac_calc_flat_scalar time= N ms\n"
            "mt_ac_flat mt_copy_ac_to_double time= N ms\n"
            "mt_ac_flat mt_double_mult_mat time= N ms\n"
            "mt_ac_flat mt_double_multiply time= N ms\n"
            "mt_ac_flat mt_copy_double_to_ac time= N ms\n"
            "mt_ac_flat time= N ms\n"
            "mt_ac_flatten time= N ms\n");
}

// ---- moving frames and maps in the field -----------------------------------------------------

// Independent of the kernels: a value at frame column p ends at p + d when that lies in the final
// window; every other position of the final window has no value.
TEST(MoveWindow, ValuesLandOnTheirRequestedFramePositions) {
  // The window keeps its size and is pushed back into the frame, while the values keep the full
  // shift. For "past the right edge", 28 + 5 = 33 is held at 40 - 10 = 30, so the values start
  // three columns into the window and the first three columns are empty.
  struct Case {
    const char* name;
    int16_t x, y, w, h;
    int dx, dy, fw, fh;
    int16_t want_x, want_y;
  } cases[] = {
      {"still", 5, 5, 6, 4, 0, 0, 40, 30, 5, 5},
      {"inside", 5, 5, 6, 4, 3, -2, 40, 30, 8, 3},
      {"past the left edge", 0, 0, 10, 4, -3, 0, 40, 30, 0, 0},
      {"past the right edge", 28, 2, 10, 4, 5, 0, 40, 30, 30, 2},
      {"past bottom and left", 1, 24, 10, 4, -4, 3, 40, 30, 0, 26},
      // At the edges of the frame: touching it moves the window alone; one column or row left
      // inside keeps the window in the frame and that one column or row of values.
      {"touching the right edge", 5, 0, 10, 4, 25, 0, 40, 30, 30, 0},
      {"touching the bottom", 0, 5, 10, 4, 0, 21, 40, 30, 0, 26},
      {"one column left on the right", 0, 0, 10, 4, 39, 0, 40, 30, 30, 0},
      {"one column left on the left", 0, 0, 10, 4, -9, 0, 40, 30, 0, 0},
      {"one row left at the bottom", 0, 0, 10, 4, 0, 29, 40, 30, 0, 26},
      {"one row left at the top", 0, 0, 10, 4, 0, -3, 40, 30, 0, 0},
  };
  for (const Case& c : cases) {
    windowInfo w0{c.x, c.y, c.w, c.h};
    Map m(w0);
    Ac a(w0, 1);
    for (int r = 0; r < c.h; ++r)
      for (int col = 0; col < c.w; ++col) {
        // Each value encodes its own row and column, so a wrong result tells where it came from.
        // The largest is 3009, which fits 16 bits and cannot be confused with 0xFFFF.
        m.at(r, col) = 1000 * r + col;
        a.at(0, r, col) = uint16_t(1000 * r + col);
      }
    ASSERT_EQ(mt_move_window(&m.m, c.dx, c.dy, c.fw, c.fh), 0) << c.name;
    ASSERT_EQ(mt_ac_shift(&a.m, c.dx, c.dy, c.fw, c.fh), 0) << c.name;
    EXPECT_EQ(m.m.window.x, c.want_x) << c.name;
    EXPECT_EQ(m.m.window.y, c.want_y) << c.name;
    EXPECT_EQ(a.m.window.x, c.want_x) << c.name;
    for (int r = 0; r < c.h; ++r)
      for (int col = 0; col < c.w; ++col) {
        // Goes back from a final position to its source: the frame position less the shift less
        // the old corner. With one column left on the right, 30 + 9 - 39 - 0 = 0, so the last
        // column shows source column 0.
        int src_c = c.want_x + col - c.dx - c.x, src_r = c.want_y + r - c.dy - c.y;
        bool has = src_c >= 0 && src_c < c.w && src_r >= 0 && src_r < c.h;
        ASSERT_EQ(m.at(r, col), has ? 1000 * src_r + src_c : kNoData) << c.name << " " << r << "," << col;
        ASSERT_EQ(a.at(0, r, col), has ? 1000 * src_r + src_c : 0xFFFF) << c.name;
      }
  }
  // Nothing of the moved window left in the frame, by one column or row on each side.
  for (auto [dx, dy] : {std::pair{40, 0}, std::pair{-10, 0}, std::pair{0, 30}, std::pair{0, -4}}) {
    // Each shift is one step beyond one that the table above accepts: 39 leaves one column inside,
    // 40 puts the window on columns 40 to 49 of a frame that ends at 39. A refusal must leave both
    // the window and the values as they were.
    Map m({0, 0, 10, 4}, 3);
    EXPECT_EQ(mt_move_window(&m.m, dx, dy, 40, 30), ERR_BAD_PARAM) << dx << "," << dy;
    Ac a({0, 0, 10, 4}, 1, 3);
    EXPECT_EQ(mt_ac_shift(&a.m, dx, dy, 40, 30), ERR_BAD_PARAM) << dx << "," << dy;
    EXPECT_EQ(a.m.window.x, 0);
    EXPECT_EQ(a.at(0, 3, 9), 3);
    EXPECT_EQ(m.m.window.x, 0);
    EXPECT_EQ(m.m.window.y, 0);
    EXPECT_EQ(m.at(3, 9), 3);
  }
  // The same limits in a larger frame. Both calls use one map, which works because the first
  // refusal has not moved it.
  Map m({0, 0, 10, 10}, 3);
  EXPECT_EQ(mt_move_window(&m.m, 640, 0, 640, 480), ERR_BAD_PARAM);
  EXPECT_EQ(mt_move_window(&m.m, -10, 0, 640, 480), ERR_BAD_PARAM);
  EXPECT_EQ(m.m.window.x, 0);
  EXPECT_EQ(m.at(0, 0), 3);
}

// ---- generated waves -------------------------------------------------------------------------

TEST(GeneratedWaves, ShapesProfilesAndLimits) {
  // The square and triangle waves have period 1 and also take negative arguments: -0.25 and 0.75
  // are the same phase. u_wave_sine_half is expected to give -1 at -1.0, which is neither 0 nor
  // the sine, about -0.84.
  const struct {
    double (*fn)(double);
    double t, want;
  } shapes[] = {{u_wave_square, -0.25, -1}, {u_wave_square, 0.75, -1}, {u_wave_square, 0.25, 1},
                {u_wave_triangle, 0.25, 1}, {u_wave_triangle, 0.5, 0},   {u_wave_triangle, -0.125, -0.5},
                {u_wave_sine_abs, -M_PI / 2, 1}, {u_wave_sine_half, -1.0, -1}};
  for (const auto& s : shapes) EXPECT_DOUBLE_EQ(s.fn(s.t), s.want) << s.t;

  // Stands in for the period, phase and amplitude lists of a direction whose wave count is 0.
  const double none[1] = {0};
  Map a({0, 0, 16, 2}), b({0, 0, 16, 2});
  double p = 8, zero = 0, two = 2, ten = 10, amp = 100;
  // The shape's own period, here 2 pi, is stretched over 8 pixels, so column c samples the sine at
  // 2 pi * c / 8. Column 1 gives 70.7, which is rounded to 71, and column 5 gives -70.7, rounded
  // to -71.
  ASSERT_EQ(mt_generate_waves(&a.m, [](double t) { return std::sin(t); }, 2 * M_PI, &p, &zero, &amp, 1, none, none,
                              none, 0, -(1 << 26), (1 << 26) - 1),
            0);
  const int32_t want[8] = {0, 71, 100, 71, 0, -71, -100, -71};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(a.at(1, c), want[c % 8]) << c;
  auto sine = [](double t) { return std::sin(t); };
  // The phase is in pixels and moves the start into the wave: 2 of 8 pixels is a quarter period,
  // so column 0 holds the crest of 100. A phase of 10 is one whole period more and must give the
  // same map.
  ASSERT_EQ(mt_generate_waves(&a.m, sine, 2 * M_PI, &p, &two, &amp, 1, none, none, none, 0, -(1 << 26), 1 << 26), 0);
  ASSERT_EQ(mt_generate_waves(&b.m, sine, 2 * M_PI, &p, &ten, &amp, 1, none, none, none, 0, -(1 << 26), 1 << 26), 0);
  EXPECT_EQ(a.at(0, 0), 100);
  EXPECT_EQ(std::vector<int32_t>(a.m.matrix, a.m.matrix + 32), std::vector<int32_t>(b.m.matrix, b.m.matrix + 32));

  // Seven rows, so that a wave started at the top row would read differently.
  Map y({0, 0, 1, 7});
  double py = 4, ay = 5;
  // Waves down the field count from the bottom row. Row 6 is phase 0, so rows 6 and 5 are +5, rows
  // 4 and 3 are -5, rows 2 and 1 are +5 and row 0 is -5. Counting from the top would begin with 5,
  // 5.
  ASSERT_EQ(mt_generate_waves(&y.m, u_wave_square, 1, none, none, none, 0, &py, &zero, &ay, 1, -100, 100), 0);
  const int32_t col[7] = {-5, 5, 5, -5, -5, 5, 5};  // bottom two rows +A, the next two -A
  for (int r = 0; r < 7; ++r) EXPECT_EQ(y.at(r, 0), col[r]) << r;

  // An amplitude of 2^26 is one above the upper limit of 2^26 - 1, and it is refused before the
  // map is touched. A negative period is refused too, although its amplitude is well within the
  // limits.
  double big = 1 << 26, neg = -1;
  Map keep({0, 0, 2, 2}, 9);
  EXPECT_EQ(mt_generate_waves(&keep.m, sine, 2 * M_PI, &p, &zero, &big, 1, none, none, none, 0, -(1 << 26),
                              (1 << 26) - 1),
            ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_generate_waves(&keep.m, sine, 2 * M_PI, &neg, &zero, &amp, 1, none, none, none, 0, -1000, 1000),
            ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(keep.at(1, 1), 9);
  // a wave of period 0 neither contributes nor counts towards the total
  EXPECT_EQ(mt_generate_waves(&keep.m, sine, 2 * M_PI, &zero, &zero, &big, 1, none, none, none, 0, -1, 1), 0);
  // The call succeeds and still writes the map: the old 9 is replaced by 0, the sum of no waves.
  EXPECT_EQ(keep.at(1, 1), 0);
}

// ---- logarithmic axes ------------------------------------------------------------------------

TEST(LogAxis, LogarithmsInversesAndRejectedValues) {
  // Captures what the functions print, so the test can check that accepted values print nothing
  // and that each rejected logarithm prints one line.
  CapturePrintf log;
  EXPECT_DOUBLE_EQ(log_10(1000), 3);
  EXPECT_NEAR(log_2(8), 3, 1e-10);
  EXPECT_NEAR(exp_2(3), 8, 1e-9);
  EXPECT_DOUBLE_EQ(log_e(std::exp(2.0)), 2);
  EXPECT_EQ(log.text(), "");
  // A rejected argument gives positive HUGE_VAL, even for 0, where the mathematical limit is minus
  // infinity. Callers have to test for that one value.
  EXPECT_EQ(log_10(0), HUGE_VAL);
  EXPECT_EQ(log_2(-5), HUGE_VAL);
  EXPECT_EQ(log.text(), "log_10: 0 < min of 2.22045e-16\nlog_2: -5 < min of 2.22045e-16\n");
  // 1e-20 is below the smallest value a logarithm accepts, about 2.2e-16, so the inverse refuses
  // it, while 1e-15 is above it. exp_e(-1000) underflows to 0 and is refused in the same way.
  EXPECT_EQ(exp_10(-20), HUGE_VAL);
  EXPECT_DOUBLE_EQ(exp_10(-15), 1e-15);
  EXPECT_EQ(exp_e(-1000), HUGE_VAL);
}

// The smallest value a logarithm takes is DBL_EPSILON itself; base 2 goes through the eleven-digit
// constant 0.69314718056, not the full ln 2; the inverses answer HUGE_VAL just below DBL_EPSILON.
TEST(LogAxis, EdgesAndTheBaseTwoConstant) {
  CapturePrintf log;
  // The nearest double below the limit, so the comparison is tested at its exact edge. The
  // messages print six digits, which is why the value and the limit look the same in them.
  const double eps = 2.220446049250313e-16, below = std::nextafter(eps, 0.0);
  EXPECT_EQ(log_10(eps), std::log10(eps));
  EXPECT_EQ(log_e(eps), std::log(eps));
  // Exact equality is intended: the expected value goes through the same operations with the same
  // constant, so even the last bit has to agree.
  EXPECT_EQ(log_2(eps), std::log(eps) / 0.69314718056);
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(log_10(below), HUGE_VAL);
  EXPECT_EQ(log_e(below), HUGE_VAL);
  EXPECT_EQ(log_2(below), HUGE_VAL);
  EXPECT_EQ(log.text(), "log_10: 2.22045e-16 < min of 2.22045e-16\nlog_e: 2.22045e-16 < min of 2.22045e-16\n"
                        "log_2: 2.22045e-16 < min of 2.22045e-16\n");
  EXPECT_EQ(log_2(8), std::log(8.0) / 0.69314718056);
  EXPECT_NE(log_2(8), std::log(8.0) / std::log(2.0)) << "the short constant shows in the last digits";
  EXPECT_EQ(exp_2(3), std::exp(3 * 0.69314718056));
  // The inverses: a result just above the smallest value is kept, one below it is none.
  const double pAbove = std::log(eps) + 1e-9, pBelow = std::log(eps) - 1e-9;
  // An offset of 1e-9 in the exponent changes the result by about one part in 10^9, far more than
  // rounding does, so it falls clearly on one side of the limit.
  EXPECT_EQ(exp_e(pAbove), std::exp(pAbove));
  EXPECT_EQ(exp_e(pBelow), HUGE_VAL);
  EXPECT_EQ(exp_10(std::log10(eps) + 1e-9), std::pow(10.0, std::log10(eps) + 1e-9));
  EXPECT_EQ(exp_10(std::log10(eps) - 1e-9), HUGE_VAL);
  EXPECT_EQ(exp_2(std::log(eps) / 0.69314718056 + 1e-9), std::exp((std::log(eps) / 0.69314718056 + 1e-9) * 0.69314718056));
  EXPECT_EQ(exp_2(std::log(eps) / 0.69314718056 - 1e-9), HUGE_VAL);
  EXPECT_EQ(log.text(), "log_10: 2.22045e-16 < min of 2.22045e-16\nlog_e: 2.22045e-16 < min of 2.22045e-16\n"
                        "log_2: 2.22045e-16 < min of 2.22045e-16\n")
      << "the inverses never print";
}

// ---- fiducial registration -------------------------------------------------------------------

TEST(FiducialRegistration, APureShiftIsRecoveredAndTheMapShifted) {
  // The c arrays hold the current fiducials and the l arrays the loaded ones, and the fitted
  // transform leads from current to loaded positions: (10, 5) + (3, -2) = (13, 3).
  const double cx[2] = {10, 30}, cy[2] = {5, 25};
  const double lx[2] = {13, 33}, ly[2] = {3, 23};
  fidXform f{};
  f.n_pairs = 2;
  Map loaded({0, 0, 20, 16}), out({2, 3, 12, 9}, 77);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 20; ++c) loaded.at(r, c) = 100 * r + c;
  ASSERT_EQ(mt_register_by_fiducials(cx, cy, lx, ly, 1, &f, &loaded.m, &out.m), 0);
  EXPECT_NEAR(f.sim_s, 0, 1e-12);
  EXPECT_NEAR(f.sim_c, 1, 1e-12);
  EXPECT_NEAR(f.shift_x, 3, 1e-10);
  EXPECT_NEAR(f.shift_y, -2, 1e-10);
  EXPECT_NEAR(f.rms_resid, 0, 1e-10);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 12; ++c) {
      // An output pixel looks up the loaded map at its own field position plus the shift. Pixel
      // (0, 0) lies at (2, 3), reads (5, 1) and expects 105. Here lxp runs from 5 to 16 and lyp
      // from 1 to 9, so each pixel has a source and none may keep the 77.
      int lxp = 2 + c + 3, lyp = 3 + r - 2;
      int32_t want = lyp >= 0 && lxp < 20 ? 100 * lyp + lxp : kNoData;
      ASSERT_EQ(out.at(r, c), want) << r << "," << c;
    }
}

TEST(FiducialRegistration, RotationScaleAndAffineFitsAndTheirRefusals) {
  // loaded = current rotated by 10 degrees, scaled by 1.02, shifted by (4, -1), plus noise: the
  // least-squares similarity recovers s = 1.02 sin 10, c = 1.02 cos 10 to the noise level
  const double ang = 10 * M_PI / 180, k = 1.02;
  double cx[6], cy[6], lx[6], ly[6];
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> pos(0, 500), noise(-1e-3, 1e-3);
  for (int i = 0; i < 6; ++i) {
    cx[i] = pos(rng);
    cy[i] = pos(rng);
    lx[i] = k * (std::cos(ang) * cx[i] - std::sin(ang) * cy[i]) + 4 + noise(rng);
    ly[i] = k * (std::sin(ang) * cx[i] + std::cos(ang) * cy[i]) - 1 + noise(rng);
  }
  fidXform f{};
  f.n_pairs = 6;
  ASSERT_EQ(fi_fit_fiducials(cx, cy, lx, ly, 1, &f), 0);
  // Noise of 1e-3 over positions spread across hundreds of pixels disturbs the coefficients by
  // some 1e-6, so a tolerance of 1e-5 holds while the shifts need a wider one.
  EXPECT_NEAR(f.sim_s, k * std::sin(ang), 1e-5);
  EXPECT_NEAR(f.sim_c, k * std::cos(ang), 1e-5);
  EXPECT_LT(f.max_resid, 3e-3);
  ASSERT_EQ(fi_fit_fiducials(cx, cy, lx, ly, 0, &f), 0);
  // With the flag at 0 the affine fit runs. aff_ay is the weight of the current y in the loaded x,
  // which is why it carries the minus sign of the rotation, and aff_by is the weight of y in the
  // loaded y.
  EXPECT_NEAR(f.aff_ay, -k * std::sin(ang), 1e-5);
  EXPECT_NEAR(f.aff_by, k * std::cos(ang), 1e-5);
  EXPECT_NEAR(f.shift_x, 4, 1e-3);

  f.n_pairs = 2;
  EXPECT_EQ(fi_fit_fiducials(cx, cy, lx, ly, 0, &f), ERR_PARAM_OUT_OF_RANGE);
  // Three pairs are enough in number, but these lie on the line y = 2x and do not determine an
  // affine map. That is reported as invalid fiducials, not as a parameter out of range.
  const double col_x[3] = {0, 1, 2}, col_y[3] = {0, 2, 4};
  f.n_pairs = 3;
  EXPECT_EQ(fi_fit_fiducials(col_x, col_y, col_y, col_x, 0, &f), ERR_INVALID_FIDUCIALS);
  std::vector<double> many(29, 1.0);
  f.n_pairs = 29;
  Map a({0, 0, 2, 2}), b({0, 0, 2, 2}, 5);
  EXPECT_EQ(mt_register_by_fiducials(many.data(), many.data(), many.data(), many.data(), 1, &f, &a.m, &b.m),
            ERR_PARAM_OUT_OF_RANGE);
  // The pair count is refused before the output map is written.
  EXPECT_EQ(b.at(0, 0), 5);
}

// Fits of five fiducials that no model carries exactly: coefficients and residuals as numpy's
// least squares gives them (rms over n, not n - 1); then the pair counts at their limits.
TEST(FiducialRegistration, ResidualsAndPairCountsAtTheirLimits) {
  const double cx[5] = {0, 10, 0, 10, 5}, cy[5] = {0, 0, 10, 10, 3};
  const double lx[5] = {1.0, 11.3, 0.8, 11.0, 6.1}, ly[5] = {-2.0, -1.9, 8.2, 8.0, 1.3};
  fidXform f{};
  f.n_pairs = 5;
  ASSERT_EQ(fi_fit_fiducials(cx, cy, lx, ly, 1, &f), 0);
  // A least-squares fit with a shift carries the mean of the current points onto the mean of the
  // loaded ones, which gives a quick check by hand: 1.01299213 * 5 - 0.01043307 * 4.6 + 1.0230315
  // = 6.04, the mean of lx.
  EXPECT_NEAR(f.sim_s, 0.01043307, 1e-8);
  EXPECT_NEAR(f.sim_c, 1.01299213, 1e-8);
  EXPECT_NEAR(f.shift_x, 1.0230315, 1e-7);
  EXPECT_NEAR(f.shift_y, -1.99192913, 1e-7);
  EXPECT_NEAR(f.max_resid, 0.24715270516204643, 1e-9);
  EXPECT_NEAR(f.rms_resid, 0.16945953922122783, 1e-9);
  ASSERT_EQ(fi_fit_fiducials(cx, cy, lx, ly, 0, &f), 0);
  EXPECT_NEAR(f.aff_ax, 1.025, 1e-9);
  EXPECT_NEAR(f.aff_ay, -0.0253876, 1e-7);
  EXPECT_NEAR(f.aff_bx, -0.005, 1e-9);
  EXPECT_NEAR(f.aff_by, 1.00135659, 1e-8);
  EXPECT_NEAR(f.shift_x, 1.03178295, 1e-8);
  EXPECT_NEAR(f.shift_y, -1.86124031, 1e-8);
  EXPECT_NEAR(f.max_resid, 0.18319848524180535, 1e-9);
  // The affine model has two more free coefficients than the similarity, so its rms residual,
  // 0.117, cannot exceed the 0.169 found above for the same points.
  EXPECT_NEAR(f.rms_resid, 0.11687135974515847, 1e-9);

  // One pair is too few for a similarity, two for an affine fit; 28 pairs are allowed, 29 not.
  struct Count {
    int similarity;
    int32_t n;
    int err;
  } counts[] = {{1, 1, ERR_PARAM_OUT_OF_RANGE}, {1, 2, 0}, {0, 2, ERR_PARAM_OUT_OF_RANGE}, {0, 3, 0}};
  for (const Count& c : counts) {
    // A fresh record for each count, so no coefficients carry over. The fits use the first n
    // points, and the first three, (0, 0), (10, 0) and (0, 10), are not on one line.
    fidXform g{};
    g.n_pairs = c.n;
    EXPECT_EQ(fi_fit_fiducials(cx, cy, lx, ly, c.similarity, &g), c.err) << c.similarity << " " << c.n;
  }
  std::vector<double> gx(29), gy(29), hx(29), hy(29);
  for (int i = 0; i < 29; ++i) {
    // Spreads the points over a grid six wide, which keeps them off a single line so that the
    // affine fit with 28 pairs has a solution.
    gx[size_t(i)] = i % 6;
    gy[size_t(i)] = i / 6;
    hx[size_t(i)] = gx[size_t(i)] + 1;
    hy[size_t(i)] = gy[size_t(i)];
  }
  Map loaded({0, 0, 8, 8}, 40), out({0, 0, 4, 4}, 5);
  fidXform g{};
  g.n_pairs = 28;
  ASSERT_EQ(mt_register_by_fiducials(gx.data(), gy.data(), hx.data(), hy.data(), 1, &g, &loaded.m, &out.m), 0);
  EXPECT_NEAR(g.shift_x, 1, 1e-9);
  EXPECT_EQ(out.at(0, 0), 40);
  g = fidXform{};
  g.n_pairs = 29;
  // The limit of 28 pairs holds in the two fit functions themselves, not only in the registration
  // that calls them.
  EXPECT_EQ(fi_fit_similarity(gx.data(), gy.data(), hx.data(), hy.data(), &g), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(fi_fit_affine(gx.data(), gy.data(), hx.data(), hy.data(), &g), ERR_PARAM_OUT_OF_RANGE);
  g.n_pairs = 28;
  EXPECT_EQ(fi_fit_affine(gx.data(), gy.data(), hx.data(), hy.data(), &g), 0);
  // Coincident current fiducials make the similarity's equations singular.
  const double same[2] = {4, 4};
  // The current points have no spread, while the loaded ones differ from them, so no scale or
  // rotation can be computed.
  g = fidXform{};
  g.n_pairs = 2;
  EXPECT_EQ(fi_fit_fiducials(same, same, lx, ly, 1, &g), ERR_INVALID_FIDUCIALS);
}

// Coincident here means that the current and loaded fiducials are the same points, not that the
// points fall together.
TEST(FiducialRegistration, CoincidentFiducialsCopyTheOverlapWithoutAFit) {
  const double x[2] = {1, 5}, y[2] = {2, 6};
  fidXform f{};
  f.n_pairs = 2;
  Map loaded({0, 0, 4, 4}, 8), out({2, 2, 4, 4}, 1);
  ASSERT_EQ(mt_register_by_fiducials(x, y, x, y, 1, &f, &loaded.m, &out.m), 0);
  // The coefficient keeps its initial 0. A fit of identical point sets would have set it to 1, so
  // this shows that none ran.
  EXPECT_EQ(f.sim_c, 0);
  EXPECT_EQ(out.at(0, 0), 8);
  EXPECT_EQ(out.at(1, 1), 8);
  // The output covers 2 to 5 in both directions and the loaded map 0 to 3. Output pixel (2, 2)
  // lies at field position (4, 4), outside the loaded map, and its old 1 is replaced by kNoData.
  EXPECT_EQ(out.at(2, 2), kNoData);
}

// ---- loaded data-file checks -----------------------------------------------------------------

TEST(DataAttrCheck, RulesInOrderWithTheirReasons) {
  // A header that passes the strict check. The cases below each spoil one field of it, so the
  // reason returned belongs to that field. lateral_res stays 0, which is accepted.
  auto good = [] {
    dfAttr a{};
    a.camera_width = 640;
    a.camera_height = 480;
    a.pixel_width = a.pixel_height = 1.0f;
    a.intf_scale_factor = a.wavelength_in = a.obliquity_factor = 1.0f;
    return a;
  };
  // The phase map is 640 wide and 2 high, so a camera 639 wide or 1 high no longer holds it, while
  // a height of 2 just does.
  Map phase({0, 0, 640, 2});
  struct Case {
    const char* name;
    void (*edit)(dfAttr*);
    uint8_t strict;
    bool with_phase;
    int err;
    const char* reason;
  } cases[] = {
      {"good", [](dfAttr*) {}, 1, true, 0, ""},
      {"camera 0 strict", [](dfAttr* a) { a->camera_width = 0; }, 1, true, ERR_IMPROPER_WINDOW,
       "Camera width or height less than or equal to zero."},
      {"camera 0 lenient", [](dfAttr* a) { a->camera_width = 0; }, 0, true, 0, ""},
      {"lateral negative", [](dfAttr* a) { a->lateral_res = -1; }, 1, true, ERR_INVALID_PARAM,
       "Lateral resolution is less than zero."},
      {"unequal pixels", [](dfAttr* a) { a->pixel_height = 1.0001f; }, 1, true, ERR_INVALID_PARAM,
       "Unequal camera pixel width and height."},
      {"wavelength 0 with phase", [](dfAttr* a) { a->wavelength_in = 0; }, 1, true, ERR_PARAM_OUT_OF_RANGE,
       "Wavelength-in less than or equal to zero."},
      {"wavelength 0 without phase", [](dfAttr* a) { a->wavelength_in = 0; }, 1, false, 0, ""},
      {"camera narrower than data", [](dfAttr* a) { a->camera_width = 639; }, 1, true, ERR_IMPROPER_WINDOW,
       "Camera width or height inconsistent with data."},
      {"lateral zero", [](dfAttr* a) { a->lateral_res = 0; }, 1, true, 0, ""},
      {"camera height 0 strict", [](dfAttr* a) { a->camera_height = 0; }, 1, true, ERR_IMPROPER_WINDOW,
       "Camera width or height less than or equal to zero."},
      {"scale factor 0", [](dfAttr* a) { a->intf_scale_factor = 0; }, 1, true, ERR_PARAM_OUT_OF_RANGE,
       "Interferometric scale factor less than or equal to zero."},
      {"scale factor tiny", [](dfAttr* a) { a->intf_scale_factor = 1e-6f; }, 1, true, 0, ""},
      {"obliquity 0", [](dfAttr* a) { a->obliquity_factor = 0; }, 1, true, ERR_PARAM_OUT_OF_RANGE,
       "Obliquity factor less than or equal to zero."},
      {"camera as tall as the data", [](dfAttr* a) { a->camera_height = 2; }, 1, true, 0, ""},
      {"camera shorter than data", [](dfAttr* a) { a->camera_height = 1; }, 1, true, ERR_IMPROPER_WINDOW,
       "Camera width or height inconsistent with data."},
  };
  for (const Case& c : cases) {
    dfAttr a = good();
    c.edit(&a);
    // The buffer starts with other text, so a successful check must empty it and not merely leave
    // it alone.
    char reason[128] = "stale";
    // Without a phase map its pointer is null, and the wavelength rule is then not applied.
    EXPECT_EQ(check_data_attrs(&a, nullptr, c.with_phase ? &phase.m : nullptr, c.strict, reason), c.err) << c.name;
    EXPECT_STREQ(reason, c.reason) << c.name;
  }
  // Checked leniently, a camera without size is set to 0 by 0 in the header.
  dfAttr lenient = good();
  lenient.camera_width = -3;
  ASSERT_EQ(check_data_attrs(&lenient, nullptr, &phase.m, 0, nullptr), 0);
  // Both sizes are cleared although only the width was bad: the height was 480.
  EXPECT_EQ(lenient.camera_width, 0);
  EXPECT_EQ(lenient.camera_height, 0);
  // The intensity frames must fit the camera too, across and down.
  for (const windowInfo w : {windowInfo{1, 0, 640, 2}, windowInfo{0, 479, 640, 2}, windowInfo{0, 478, 640, 2}}) {
    Ac frames(w, 1);
    dfAttr a = good();
    char why[128] = "stale";
    // The three windows end at column 641, at row 481 and exactly at row 480. Only the last one
    // fits.
    const bool fits = w.x + w.width <= 640 && w.y + w.height <= 480;
    EXPECT_EQ(check_data_attrs(&a, &frames.m, nullptr, 1, why), fits ? 0 : ERR_IMPROPER_WINDOW) << w.x << "," << w.y;
    EXPECT_STREQ(why, fits ? "" : "Camera width or height inconsistent with data.");
  }
  dfAttr three[3] = {good(), good(), good()};
  // The second and third headers both fail, and with the same error code. The reason text is what
  // shows that the first failing header is the one reported.
  three[1].lateral_res = -2;
  three[2].pixel_width = 3;
  char reason[128];
  EXPECT_EQ(check_data_attrs_multi(three, nullptr, nullptr, 1, 3, nullptr, reason), ERR_INVALID_PARAM);
  EXPECT_STREQ(reason, "Lateral resolution is less than zero.");
}

TEST(DataAttrCheck, RegionMapsLoadWithTheirNumberRange) {
  TempDir dir;
  // Writes the values as a one-row map at column 2, row 1 of a camera 8 wide and 4 high. Each call
  // overwrites the same file and returns its path.
  auto write = [&](std::vector<int32_t> values) {
    Map m({2, 1, int16_t(values.size()), 1});
    for (size_t i = 0; i < values.size(); ++i) m.at(0, int(i)) = values[i];
    dfAttr a{};
    a.camera_width = 8;
    a.camera_height = 4;
    std::string p = dir / "regions.dat";
    EXPECT_EQ(df_write_data_file(p.c_str(), nullptr, &a, nullptr, &m.m), 0);
    return p;
  };
  shortmat rm{};
  int16_t lo, hi, n;
  std::string p = write({0, 1, kNoData, 3, 1});
  ASSERT_EQ(df_load_region_map(p.c_str(), &rm, &lo, &hi, &n), 0);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 3);
  // Counts the distinct region numbers 0, 1 and 3. It is not hi - lo + 1, which would be 4, and
  // the pixel without data does not count.
  EXPECT_EQ(n, 3);
  // The loaded map is spread over the whole camera, not just the saved window. Element 1 * 8 + 2
  // is the first saved value, and pixels without data as well as those outside the saved window
  // hold 0x8000.
  EXPECT_EQ(rm.window.width, 8);
  EXPECT_EQ(rm.matrix[1 * 8 + 2], 0);
  EXPECT_EQ(rm.matrix[1 * 8 + 5], 3);
  EXPECT_EQ(rm.matrix[1 * 8 + 4], int16_t(0x8000));
  EXPECT_EQ(rm.matrix[0], int16_t(0x8000));
  p = write({0, 32767});
  ASSERT_EQ(df_load_region_map(p.c_str(), &rm, &lo, &hi, &n), 0);
  EXPECT_EQ(hi, 32767);
  EXPECT_EQ(n, 2);
  // Region numbers are kept in 16 signed bits: 32767 above is the largest accepted, 32768 the
  // first too large, and negative numbers are refused. After a refusal the map has no matrix.
  for (int32_t bad : {40000, 32768, -1}) {
    p = write({0, bad});
    EXPECT_EQ(df_load_region_map(p.c_str(), &rm, &lo, &hi, &n), ERR_INVALID_REGION_ID) << bad;
    EXPECT_EQ(rm.matrix, nullptr);
  }
  // p still names the file with the region number -1, yet the null map is what gets reported.
  EXPECT_EQ(df_load_region_map(p.c_str(), nullptr, &lo, &hi, &n), ERR_INVALID_PARAM);
  // The map must lie on the camera: 7 values from column 2 reach column 8 of a camera 8 wide.
  p = write({0, 1, 2, 3, 4, 5, 6});
  EXPECT_EQ(df_load_region_map(p.c_str(), &rm, &lo, &hi, &n), ERR_INVALID_REGIONS_FILE);
  p = write({0, 1, 2, 3, 4, 5});
  ASSERT_EQ(df_load_region_map(p.c_str(), &rm, &lo, &hi, &n), 0);
  EXPECT_EQ(n, 6);
  // The last load succeeded and left a matrix in rm, which has no owning wrapper.
  dm_free_short(&rm);
}

}  // namespace acquisition_kernels_test

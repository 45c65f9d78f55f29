// The library start-up with the steps the program installs (not stand-ins): after it the fit
// tables, the fixed-point FFT tables and the device-event multiplexer are ready.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/kernels/fixed_fft.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/lib_init.h"
#include "platform/win/dev_event.h"
#include "main/library_startup.h"
#include "units/unit_functions.h"

namespace library_startup_test {

namespace {

TEST(LibraryStartup, BuildsTheTablesOfEveryStep) {
  ASSERT_FALSE(fi_tables_built());
  ASSERT_FALSE(fxfft_tables_ready);
  EXPECT_EQ(dev_remove_device(5), ERR_DEV_CNTRL);  // no multiplexer yet
  install_library_startup_steps();
  tb_lib_init();
  ASSERT_TRUE(fi_tables_built());
  EXPECT_EQ(fi_square_sums[3], 14.0);
  EXPECT_EQ(fi_square_sums[kSquareSums - 1], 32767.0 * 32768.0 * 65535.0 / 6.0);
  ASSERT_TRUE(fxfft_tables_ready);
  EXPECT_EQ(fxfft_sin_table[512], kFxOne);
  EXPECT_EQ(fxfft_cos_table[256], int32_t(std::cos(M_PI / 4) * 32768));
  EXPECT_EQ(dev_remove_device(5), ERR_PARAM_OUT_OF_RANGE);  // running, with no device yet
  EXPECT_EQ(tb_lib_init_steps.init_unit_factors, &init_unit_factors);
  EXPECT_DOUBLE_EQ(unit_factor(19), 1000.0);
  tb_lib_init();  // once per process
  EXPECT_TRUE(fi_tables_built());
}

}  // namespace

}  // namespace library_startup_test

// The error-correction plug-in hook over real shared objects built by the tests.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "files/error_correction.h"
#include "support/capture_printf.h"
#include "test_data.h"

namespace error_correction_test {

namespace {

// One set of arguments for the hook. The map must have its window set before dm_alloc_data, which
// sizes it to 3 x 2 points, and the destructor gives it back. The 5 frames, method 4 and code 2
// are chosen to show up as separate digits in the plug-in's output.
struct Call {
  acmat frames{};
  datamat out{};
  dfAttr attr{};
  ecCorrectionBlock block{};
  Call() {
    dm_init_data(&out);
    out.window = {0, 0, 3, 2};
    if (dm_alloc_data(&out)) std::abort();
    frames.n_frames = 5;
    block.method = 4;
  }
  ~Call() { dm_free_data(&out); }
  int run(double fraction) { return ec_run_tool(&frames, &out, &attr, &block, fraction, 2); }
};

TEST(ErrorCorrection, PluginResults) {
  ec_set_library(TS_EC_PLUGIN);
  Call c;
  // The plug-in answers the fraction times 100, so 0.10 makes it return 10 and 0.03 makes it
  // return 3. The hook passes 0 through, turns 10 into too few fringes, and turns the other
  // answers tried here, negative ones included, into can't calculate.
  const struct {
    double fraction;
    int result;
  } cases[] = {{0.0, 0},
               {0.10, ERR_TOO_FEW_FRINGES},
               {0.03, ERR_CANT_CALCULATE},
               {0.09, ERR_CANT_CALCULATE},
               {0.11, ERR_CANT_CALCULATE},
               {-0.10, ERR_CANT_CALCULATE},
               {-0.01, ERR_CANT_CALCULATE}};
  for (const auto& k : cases) EXPECT_EQ(c.run(k.fraction), k.result) << k.fraction;
  // 5 frames * 1000 + method 4 * 10 + code 2 = 5042, read at the last of the 6 points.
  EXPECT_EQ(c.out.matrix[5], 5042);  // the arguments reached the plug-in
  ec_set_library(nullptr);
}

TEST(ErrorCorrection, MissingLibraryIsTriedEachTime) {
  ec_set_library("libNoSuchErrorCorrection.so");
  CapturePrintf cap;
  Call c;
  EXPECT_EQ(c.run(0), ERR_TSX_NO_DLL);
  EXPECT_EQ(c.run(0), ERR_TSX_NO_DLL);
  // Two runs give two messages, so a failed load is not remembered.
  EXPECT_EQ(cap.text(),
            "ec init: libNoSuchErrorCorrection.so missing\nec init: libNoSuchErrorCorrection.so "
            "missing\n");
  ec_set_library(nullptr);
}

TEST(ErrorCorrection, MissingEntryPointIsReportedOnce) {
  ec_set_library(TS_EC_PLUGIN_NOENTRY);
  CapturePrintf cap;
  Call c;
  EXPECT_EQ(c.run(0), ERR_TSX_NO_DLL);
  EXPECT_EQ(c.run(0), ERR_TSX_NO_DLL);  // never a converted map without a plug-in
  EXPECT_EQ(cap.text(), "unable to find error correction function");
  ec_set_library(nullptr);
}

}  // namespace

}  // namespace error_correction_test

/*
 * Checks error names, the printing calls and the texts for system errors. Output is read through
 * CapturePrintf, which stands in for the tb_printf hook, so a printer that bypassed the hook would
 * show up as missing text.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "core/hooks.h"
#include "core/system/timer.h"
#include "support/capture_printf.h"

namespace errors_test {

namespace {


// 462 is the last number with a name; 463 and -1 lie just past either end and get a text with the
// number in it.
TEST(Errors, Names) {
  struct {
    int err;
    const char* name;
  } cases[] = {
      {0, "NO_ERROR"},
      {1, "ERR_AC_CANT_AGC"},
      {308, "ERR_TIDEBASE_ABORTED"},
      {320, "ERR_NO_MEM"},
      {333, "ERR_PARAM_OUT_OF_RANGE"},
      {462, "ERR_ZOOM_TIMEOUT"},
      {463, "invalid error number 463"},
      {-1, "invalid error number -1"},
  };
  for (const auto& c : cases) EXPECT_STREQ(tb_err_name(c.err), c.name);
  EXPECT_EQ(ERR_NO_MEM, 320);
  EXPECT_EQ(ERR_WINDOWS_MISMATCHED, 446);
  EXPECT_STREQ(tb_err_string(242), "ERR_INVALID_PARAM");
}

TEST(Errors, PrintersGoThroughTheHook) {
  CapturePrintf cap;
  tb_print_err(320);
  // Error 0 prints nothing, so only the first call shows up.
  tb_print_err(0);
  EXPECT_EQ(cap.text(), "ERR_NO_MEM\n");
  EXPECT_EQ(tb_printf_stream(), nullptr);  // a log function is installed
}

TEST(Errors, TimeStampedLines) {
  CapturePrintf cap;
  tb_printf_ts("hello %d\n", 7);
  // "YYYY-MM-DD HH:MM:SS hello 7\n"
  ASSERT_EQ(cap.text().size(), 20u + 8u);
  // The stamp takes 19 characters; the space after it makes up the 20.
  EXPECT_EQ(cap.text().substr(19), " hello 7\n");
  EXPECT_EQ(cap.text()[4], '-');
  // The formatted text goes through a 512-byte buffer: 511 characters come out whole.
  for (size_t len : {510u, 511u}) {
    CapturePrintf::clear();
    tb_printf_ts("%s", std::string(len, 'x').c_str());
    EXPECT_EQ(cap.text().size(), 20u + len) << len;
  }
}

TEST(Errors, StandardStreams) {
  // The hook is global, so it is saved here and put back for later tests.
  tb_printf_fn saved = tb_printf;
  tb_printf = tb_printf_stdout;
  EXPECT_EQ(tb_printf_stream(), stdout);
  tb_printf = tb_printf_stderr;
  EXPECT_EQ(tb_printf_stream(), stderr);
  tb_printf = saved;
}

TEST(Errors, SystemErrorTexts) {
  char text[512];
  u_sys_err_text(2, text);  // no such file or directory
  EXPECT_FALSE(std::string(text).empty());
  EXPECT_EQ(std::string(text).find('\n'), std::string::npos);
  // A code the system has no text for is shown in hexadecimal.
  u_sys_err_text(0x12345678u, text);
  EXPECT_STREQ(text, "System error code 0x12345678");
  u_sys_err_text(0xABCDEF01u, text);
  EXPECT_STREQ(text, "System error code 0xABCDEF01");
  // Eight digits always, zero-padded.
  u_sys_err_text(0x1000u, text);
  EXPECT_STREQ(text, "System error code 0x00001000");
  CapturePrintf cap;
  u_print_sys_err(0x1000u);
  EXPECT_EQ(cap.text(), "System error code 0x00001000\n");
}

TEST(ErrorsDeathTest, FatalErrorEndsTheProcess) {
  // The call runs in a child process, and the name is looked for in its stderr.
  EXPECT_EXIT(tb_fatal_err(ERR_NO_MEM), testing::ExitedWithCode(1), "ERR_NO_MEM");
  tb_fatal_err(0);  // does nothing
}

}  // namespace

}  // namespace errors_test

#include "core/text/number_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"

namespace number_format_test {

namespace {

TEST(NumberFormat, ChoosesFixedOrExponentFormatsThatFitTheField) {
  struct Case {
    std::vector<double> values;
    int width, field, decimals;
    const char* want;
  } cases[] = {
      {{0, 0}, 10, 10, 3, "%10.3f"},
      {{}, 9, 5, 12, "%5.8f"},                 // nothing but zeros: at most width - 1 decimals
      {{-1234567890.0}, 10, 10, 3, "%+10.1e"},  // too many digits
      {{12.5}, 9, 0, 3, "%0.3f"},
      {{1234567}, 9, 0, 3, "%0.0f"},           // no room left for decimals
      {{0.05}, 9, 0, 6, "%0.6f"},              // all below 1: width - 3 decimals at most
      {{-0.5, 250}, 9, 0, 4, "%+0.4f"},
      {{1e-12}, 9, 0, 3, "%+0.1e"},            // too small for the field
      {{1.0}, 9, 0, -2, "%0.0f"},              // negative decimals count as 0
      {{123456789.0}, 9, 0, 2, "%0.0f"},
      {{-123456789.0}, 9, 0, 2, "%+0.1e"},     // the sign needs a column
      // Each edge from just inside to just outside, width 9.
      {{1234567890.0}, 9, 0, 2, "%+0.1e"},     // one digit more than the width
      {{-12345678.0}, 9, 0, 2, "%+0.0f"},      // a negative value of width - 1 digits fits
      {{2e-7}, 9, 0, 9, "%0.6f"},              // 7 places below 1: the last that fits
      {{2e-8}, 9, 0, 9, "%+0.1e"},
      {{0.05}, 9, 0, 7, "%0.6f"},              // below 1: width - 3 decimals, not more
      {{123456.0}, 9, 0, 3, "%0.1f"},          // width - 3 digits: width - digits - 2 decimals
      {{1, 1234567.0}, 9, 0, 3, "%0.0f"},      // more digits than width - 3: none
      {{1, 123456.0}, 9, 0, 3, "%0.3f"},       // decimals from the first value that fits
      {{9.99}, 9, 0, 9, "%0.6f"},
      {{10.0}, 9, 0, 9, "%0.5f"},              // 10 has two integer digits
      {{1.0}, 9, 0, 9, "%0.6f"},
      {{-0.5, 250}, 9, 0, 6, "%+0.4f"},        // mixed: width - largest digits - 2
      {{0.5, 1234567.0}, 9, 0, 3, "%0.0f"},
      {{0, 0.05}, 9, 0, 9, "%0.6f"},           // 0 counts one digit
      {{0, 0}, 9, 9, 12, "%9.8f"},
  };
  for (const Case& c : cases) {
    char fmt[kNumberFormatBytes];
    EXPECT_EQ(u_number_format(c.values.data(), int32_t(c.values.size()), c.width, c.field,
                              c.decimals, fmt),
              0);
    EXPECT_STREQ(fmt, c.want) << c.width << " " << c.decimals;
  }
}

TEST(NumberFormat, RefusesNarrowWidths) {
  double v = 1.0;
  char fmt[kNumberFormatBytes] = "junk";
  EXPECT_EQ(u_number_format(&v, 1, 8, 0, 2, fmt), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_STREQ(fmt, "");
  EXPECT_EQ(u_number_format(&v, 1, 9, 10, 2, fmt), ERR_PARAM_OUT_OF_RANGE);
}

}  // namespace

}  // namespace number_format_test

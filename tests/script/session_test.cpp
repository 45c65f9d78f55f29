// Whole sessions through bi_run_session: status, captured output and stop value.
#include <gtest/gtest.h>

#include <string>

#include "core/hooks.h"
#include "script/session.h"

namespace {

std::string Data(const char* name) { return std::string(TS_TEST_DATA) + "/script/" + name; }

struct Outcome {
  int32_t status;
  std::string output;
  bi_value stop;
};

Outcome RunScript(const std::string& path) {
  Outcome r{};
  char text[512];
  r.status = bi_run_session(nullptr, path.c_str(), 0, 1, nullptr, text, &r.stop);
  r.output = text;
  return r;
}

TEST(Session, ControlStatementsRunToTheirStopValue) {
  Outcome r = RunScript(Data("control.scr"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            "sum15\n"
            "block if taken\n"
            "small\n"
            "second\n"
            "1.5 1.5 1.5 txt\n"
            "again 1.5\n"
            "recovered 101 240\n"
            "handler 101\n"
            "after error return\n"
            "done\n");
  EXPECT_EQ(r.stop.type, BI_REAL);
  EXPECT_EQ(r.stop.value.d, 30.0);
}

}  // namespace

// Scripts with their expected output, one per feature (tests/data/script/features): each runs
// as a script file with its .in file as the console input. "@DIR@" in a script and its output
// stands for a private temporary directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/session.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace features_test {

namespace {

const std::string kFeatures = std::string(TS_TEST_DATA) + "/script/features/";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string ReadAll(FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

// Runs a feature script; answers its output and sets the run's status.
std::string RunFeature(const std::string& name, const TempDir& dir, int* status) {
  std::string script = Replace(TempDir::read(kFeatures + name + ".scr"), "@DIR@", dir.path());
  std::string path = dir / (name + ".scr");
  TempDir::write(path, script);
  std::string input;
  if (FILE* probe = std::fopen((kFeatures + name + ".in").c_str(), "r")) {
    std::fclose(probe);
    input = TempDir::read(kFeatures + name + ".in");
  }
  FILE* in = std::tmpfile();
  std::fputs(input.c_str(), in);
  std::rewind(in);
  FILE* out = std::tmpfile();
  *status = bi_run_file(nullptr, path.c_str(), in, out, nullptr);
  std::string text = ReadAll(out);
  std::fclose(in);
  std::fclose(out);
  return text;
}

class Feature : public testing::TestWithParam<const char*> {};

TEST_P(Feature, PrintsItsExpectedOutput) {
  TempDir dir;
  int status = -1;
  std::string got = RunFeature(GetParam(), dir, &status);
  std::string want = Replace(TempDir::read(kFeatures + GetParam() + ".out"), "@DIR@", dir.path());
  EXPECT_EQ(got, want);
  if (std::string(GetParam()) == "files") {
    // Text written to a file keeps its bytes above 127.
    EXPECT_EQ(TempDir::read(dir / "a.txt"), "one           2\ncaf\xe9\n3.5\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Feature,
                         testing::Values("print_zones", "input_scan", "files", "arrays", "builtins",
                                         "errors", "commands"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace

}  // namespace features_test

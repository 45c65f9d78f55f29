// A private temporary directory that is the working directory while in scope, for the tests of
// code that writes into the working directory; the old one comes back at the end.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "support/temp_dir.h"

class TempWorkingDir {
 public:
  TempWorkingDir() {
    char here[PATH_MAX];
    start_ = getcwd(here, sizeof here) ? here : ".";
    EXPECT_EQ(chdir(dir_.path().c_str()), 0);
  }
  ~TempWorkingDir() { EXPECT_EQ(chdir(start_.c_str()), 0); }
  TempWorkingDir(const TempWorkingDir&) = delete;
  TempWorkingDir& operator=(const TempWorkingDir&) = delete;
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string start_;
};

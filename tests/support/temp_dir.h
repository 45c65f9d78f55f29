// A private temporary directory for one test, removed with everything in it at the end.
#pragma once
#include <dirent.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class TempDir {
 public:
  TempDir() {
    std::string tmpl = testing::TempDir() + "ts_XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() {
    auto remove_one = [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); };
    if (!path_.empty()) nftw(path_.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in the directory, sorted; shows that no temporary file was left behind.
  std::vector<std::string> entries() const { return entries_of(path_); }
  // The same for any directory.
  static std::vector<std::string> entries_of(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
          names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static void write(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  std::string path_;
};

// A temporary directory that is the working directory while it lives; the earlier one comes back
// before the directory goes.
struct InTempDir {
  InTempDir() : old(getcwd(nullptr, 0)) { EXPECT_EQ(chdir(dir.path().c_str()), 0); }
  ~InTempDir() {
    EXPECT_EQ(chdir(old), 0);
    free(old);
  }
  InTempDir(const InTempDir&) = delete;
  InTempDir& operator=(const InTempDir&) = delete;
  TempDir dir;
  char* old;
};

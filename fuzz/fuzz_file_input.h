// The readers of the file formats take paths: each input goes into one scratch file per process,
// in a private directory of the process's own, whose name is alike in every process, so that no
// reader's loop over the path's characters makes one run differ from the next.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

struct FuzzScratchDir {
  std::string path;
  // Named by the process number written with ten digits: unique while the process runs and of
  // one length and one kind of character everywhere. A directory left by an earlier process of
  // the same number is emptied first.
  FuzzScratchDir() {
    char name[32];
    std::snprintf(name, sizeof name, "/tmp/ts_fuzz_%010d", int(getpid()));
    path = name;
    clear();
    if (mkdir(name, 0700) != 0) {
      std::perror(name);
      std::abort();
    }
  }
  // Only a directory of this user's, never what a link names; what a reader made inside it
  // (directories too) goes with it, else a later process of the same number finds it taken.
  void clear() const {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return;
    remove_tree(path);
  }
  static void remove_tree(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string entry = dir + "/" + name;
        struct stat st;
        if (lstat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remove_tree(entry);
        else unlink(entry.c_str());
      }
      closedir(d);
    }
    rmdir(dir.c_str());
  }
  ~FuzzScratchDir() {
    if (!path.empty()) clear();
  }
};

// The process's scratch directory, removed with what it holds when the process ends.
inline const std::string& fuzz_scratch_dir() {
  static const FuzzScratchDir dir;
  return dir.path;
}

inline const char* fuzz_input_file(const uint8_t* data, size_t size) {
  static const std::string path = fuzz_scratch_dir() + "/input";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return nullptr;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path.c_str();
}

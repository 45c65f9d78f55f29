// What a saver meets on the way to the disk, for the tables of saver faults: the replacer's disk
// calls made to fail as a disk can, and the modes a saver gives a new file and a replaced one.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "core/fs/replacing_file.h"

// While it lives, the file replacer's commits fail at one call with one error. A close that fails
// has still let the file go, as the system's does.
enum class DiskFault { kFsync, kClose, kRename };

class DiskFaultScope {
 public:
  DiskFaultScope(DiskFault where, int error) : saved_(ReplacingFile::disk_calls) {
    error_ = error;
    switch (where) {
      case DiskFault::kFsync:
        ReplacingFile::disk_calls.fsync = [](int) { return errno = error_, -1; };
        break;
      case DiskFault::kClose:
        ReplacingFile::disk_calls.fclose = [](FILE* f) {
          std::fclose(f);
          return errno = error_, EOF;
        };
        break;
      case DiskFault::kRename:
        ReplacingFile::disk_calls.renameat = [](int, const char*, int, const char*) { return errno = error_, -1; };
        break;
    }
  }
  ~DiskFaultScope() { ReplacingFile::disk_calls = saved_; }
  DiskFaultScope(const DiskFaultScope&) = delete;
  DiskFaultScope& operator=(const DiskFaultScope&) = delete;

 private:
  ReplacingFile::DiskCalls saved_;
  static inline int error_ = EIO;
};

// The permission bits of the file at path (~0u when there is none).
inline unsigned file_mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : ~0u;
}

// The modes a saver gives under umask 027: `fresh` to a file it makes, `plain` what fopen(path,
// "w") gives one beside it, `replaced` to the file after it was made 0604 and saved again.
struct SaverModes {
  unsigned fresh, plain, replaced;
};

inline SaverModes saver_modes(const std::string& dir, const std::function<bool(const std::string&)>& save) {
  SaverModes m{~0u, ~0u, ~0u};
  const mode_t kept = umask(027);
  const std::string path = dir + "/umask.out", beside = dir + "/umask.plain";
  if (FILE* f = std::fopen(beside.c_str(), "w")) {
    std::fclose(f);
    m.plain = file_mode(beside);
  }
  if (save(path)) m.fresh = file_mode(path);
  if (chmod(path.c_str(), 0604) == 0 && save(path)) m.replaced = file_mode(path);
  umask(kept);
  std::remove(path.c_str());
  std::remove(beside.c_str());
  return m;
}

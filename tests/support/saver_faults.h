// What a saver meets on the way to the disk, for the tables of saver faults: the replacer's disk
// calls made to fail as a disk can, and the modes a saver gives a new file and a replaced one.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/fs/replacing_file.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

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

// Sets the last write of the file at path (not following a link) a while before a leftover of a
// save cut short is taken for one: as a save killed on its way leaves its temporary file.
inline bool backdate(const std::string& path) {
  struct timespec t[2];
  clock_gettime(CLOCK_REALTIME, &t[0]);
  t[0].tv_sec -= ReplacingFile::kStaleSeconds + 8;
  t[1] = t[0];
  return utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW) == 0;
}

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

// The table of faults a whole-file saver is put through. save(path) answers whether the save
// succeeded; bytes is about how much it writes (a file-size limit of half of it cuts the save).
// Each of the first eleven rows is reported as a failure and leaves what stood at the path as it
// was, with nothing left beside it: the disk's own failures at each call of the commit, the limit,
// a read-only file, a FIFO, a device, a socket, a directory and a link that leads nowhere. A link
// to a file is written through and stays a link; a new file gets the mode fopen gives one, and a
// replaced one keeps its own. What a save of the same path cut short left beside it goes at the
// next save, and a file of the user's of a name alike stays.
inline void expect_saver_survives_faults(const std::function<bool(const std::string&)>& save, size_t bytes) {
  struct Row {
    const char* what;
    std::optional<Special> special;  // none: an ordinary file holding "old"
    bool limit;
    std::optional<DiskFault> fault;
    int error;
    unsigned mode;
  } rows[] = {
      {"a late full disk", std::nullopt, false, DiskFault::kFsync, ENOSPC, 0644},
      {"a file-size limit", std::nullopt, true, std::nullopt, 0, 0644},
      {"EIO on fsync", std::nullopt, false, DiskFault::kFsync, EIO, 0644},
      {"EIO on close", std::nullopt, false, DiskFault::kClose, EIO, 0644},
      {"EIO on rename", std::nullopt, false, DiskFault::kRename, EIO, 0644},
      {"a read-only file", std::nullopt, false, std::nullopt, 0, 0444},
      {"a FIFO", Special::kFifo, false, std::nullopt, 0, 0},
      {"a device", Special::kDevice, false, std::nullopt, 0, 0},
      {"a socket", Special::kSocket, false, std::nullopt, 0, 0},
      {"a directory", Special::kDirectory, false, std::nullopt, 0, 0},
      {"a link that leads nowhere", Special::kDanglingLink, false, std::nullopt, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    const std::string path = dir / "saved";
    if (!r.special) {
      TempDir::write(path, "old");
      chmod(path.c_str(), r.mode);
    } else if (!make_special(*r.special, path)) {
      continue;  // no right to make a device node here
    }
    struct stat before {};
    lstat(path.c_str(), &before);
    std::optional<DiskFaultScope> fault;
    if (r.fault) fault.emplace(*r.fault, r.error);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    if (r.limit) {
      rlimit small = saved;
      small.rlim_cur = bytes / 2 ? bytes / 2 : 1;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    const bool saved_ok = save(path);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    fault.reset();
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"saved"}) << "nothing is left beside it";
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (!r.special) { EXPECT_EQ(TempDir::read(path), "old"); }
  }
  {
    SCOPED_TRACE("a link to a file");
    TempDir dir;
    TempDir::write(dir / "real", "old");
    ASSERT_EQ(symlink("real", (dir / "saved").c_str()), 0);
    ASSERT_TRUE(save(dir / "saved"));
    ASSERT_TRUE(save(dir / "plain"));
    struct stat st {};
    ASSERT_EQ(lstat((dir / "saved").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(TempDir::read(dir / "real"), TempDir::read(dir / "plain"));
    EXPECT_GE(TempDir::read(dir / "real").size(), bytes);
  }
  {
    SCOPED_TRACE("a leftover of a save cut short");
    TempDir dir;
    const std::string path = dir / "saved";
    TempDir::write(path, "old");
    TempDir::write(dir / ".saved.Kx3w9Q", "half of a new one");
    TempDir::write(dir / ".saved.notes", "the user's");
    ASSERT_TRUE(backdate(dir / ".saved.Kx3w9Q") && backdate(dir / ".saved.notes"));
    ASSERT_TRUE(save(path));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{".saved.notes", "saved"}));
  }
  {
    SCOPED_TRACE("the modes");
    TempDir dir;
    const SaverModes m = saver_modes(dir.path(), save);
    EXPECT_EQ(m.fresh, m.plain);
    EXPECT_EQ(m.replaced, 0604u);
  }
}

// While it lives, a write past the first bytes of any file fails as on a full disk (EFBIG, the
// signal it would raise ignored): for a writer that streams into a file it opened itself, where a
// device would stand in for a full disk but is refused as no regular file.
class FileSizeLimitScope {
 public:
  explicit FileSizeLimitScope(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimitScope() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  FileSizeLimitScope(const FileSizeLimitScope&) = delete;
  FileSizeLimitScope& operator=(const FileSizeLimitScope&) = delete;

 private:
  rlimit saved_{};
  void (*handler_)(int);
};

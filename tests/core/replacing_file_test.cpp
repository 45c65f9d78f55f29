#include "core/fs/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fs/native_path.h"
#include "core/fs/open_beneath.h"
#include "core/fs/whole_file.h"
#include "support/capture_printf.h"
#include "support/saver_faults.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

namespace replacing_file_test {

namespace {

std::string dir_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Leaves a file of this name, written long enough ago, beside target; answers the name.
std::string leftover(const std::string& target, const std::string& name) {
  TempDir::write(dir_of(target) + "/" + name, "x");
  EXPECT_TRUE(backdate(dir_of(target) + "/" + name));
  return name;
}

class Replacing : public testing::Test {
 protected:
  static unsigned mode_of(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : ~0u;
  }
  static int put(ReplacingFile& out, const char* text) {
    return std::fputs(text, out.file()) >= 0 ? 0 : -1;
  }
  TempDir dir;
};

TEST_F(Replacing, CommitReplacesAndKeepsThePermissions) {
  std::string target = dir / "map.dat";
  TempDir::write(target, "old");
  chmod(target.c_str(), 0640);
  ReplacingFile out;
  ASSERT_EQ(out.open(target.c_str()), 0);
  put(out, "new contents");
  EXPECT_EQ(TempDir::read(target), "old");  // nothing changes before the commit
  EXPECT_EQ(dir.entries().size(), 2u);
  EXPECT_EQ(out.commit(), 0);
  EXPECT_EQ(out.error(), 0);
  EXPECT_EQ(TempDir::read(target), "new contents");
  EXPECT_EQ(mode_of(target), 0640u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.dat"});

  // A new file gets what fopen would give it; set_mode overrides, and sync changes nothing seen.
  std::string fresh = dir / "fresh.dat";
  ASSERT_EQ(out.open(fresh.c_str()), 0);
  EXPECT_EQ(mode_of(out.temp_path()), ReplacingFile::new_file_mode());
  put(out, "x");
  EXPECT_TRUE(out.set_mode(0604));
  EXPECT_EQ(out.commit(true), 0);
  EXPECT_EQ(TempDir::read(fresh), "x");
  EXPECT_EQ(mode_of(fresh), 0604u);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ReplacingFile::new_file_mode(), 0666u & ~unsigned(mask));
}

// The disk can fail each call of a commit: the failure is answered with its errno, with or without
// the flush to the disk (a close is the last chance some file systems have to report a write),
// the old file stays whole and nothing is left beside it.
TEST_F(Replacing, EachDiskFailureOfACommitIsReported) {
  const struct {
    DiskFault where;
    int error;
    bool sync;
  } cases[] = {
      {DiskFault::kFsync, EIO, true},    {DiskFault::kFsync, ENOSPC, true}, {DiskFault::kClose, EIO, true},
      {DiskFault::kClose, EIO, false},   {DiskFault::kClose, ENOSPC, false}, {DiskFault::kRename, EIO, true},
      {DiskFault::kRename, EIO, false},
  };
  const std::string target = dir / "kept.dat";
  TempDir::write(target, "old");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.where) << " " << c.error << " " << c.sync);
    ReplacingFile out;
    ASSERT_EQ(out.open(target.c_str()), 0);
    put(out, "new contents");
    {
      DiskFaultScope fault(c.where, c.error);
      EXPECT_EQ(out.commit(c.sync), ERR_CANT_WRITE_FILE);
    }
    EXPECT_EQ(out.error(), c.error);
    // the messages of a failed save can still name both files
    EXPECT_EQ(std::string(out.temp_path()).rfind(dir / ".kept.dat.", 0), 0u) << out.temp_path();
    EXPECT_EQ(std::string(out.target_path()), target);
    EXPECT_EQ(TempDir::read(target), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept.dat"});
  }
  // A fsync that is not asked for cannot fail the save.
  ReplacingFile out;
  ASSERT_EQ(out.open(target.c_str()), 0);
  put(out, "new contents");
  DiskFaultScope fault(DiskFault::kFsync, EIO);
  EXPECT_EQ(out.commit(false), 0);
  EXPECT_EQ(TempDir::read(target), "new contents");
}

// Under the umask as it is at the save, a new file gets the mode fopen gives one and a replaced
// file keeps its own.
TEST_F(Replacing, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
  const SaverModes m = saver_modes(dir.path(), [](const std::string& p) {
    ReplacingFile out;
    return out.open(p.c_str()) == 0 && put(out, "x") == 0 && out.commit() == 0;
  });
  EXPECT_EQ(m.plain, 0640u);
  EXPECT_EQ(m.fresh, m.plain);
  EXPECT_EQ(m.replaced, 0604u);
}

TEST_F(Replacing, WithoutCommitTheOldFileStays) {
  std::string target = dir / "keep.txt";
  TempDir::write(target, "keep me");
  {
    ReplacingFile out;
    ASSERT_EQ(out.open(target.c_str()), 0);
    put(out, "lost");
  }
  EXPECT_EQ(TempDir::read(target), "keep me");
  ReplacingFile out;
  ASSERT_EQ(out.open(target.c_str()), 0);
  put(out, "lost too");
  out.abandon();
  EXPECT_EQ(out.file(), nullptr);
  EXPECT_EQ(out.commit(), ERR_CANT_WRITE_FILE);  // nothing open
  EXPECT_EQ(TempDir::read(target), "keep me");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.txt"});
}

// The temporary files beside target, by their names.
std::vector<std::string> temps_of(const TempDir& dir, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& e : dir.entries())
    if (e.rfind("." + name + ".", 0) == 0) found.push_back(e);
  return found;
}

// A save cut short by a kill leaves its temporary file beside the target; the next save of that
// target removes it, and only it: a leftover of another name, kind, owner or target, one written
// a moment ago and one of a save still under way all stay.
TEST_F(Replacing, TheNextSaveRemovesTheLeftoverOfACutShortOne) {
  struct Row {
    const char* what;
    std::function<std::string(const std::string& target)> leave;  // leaves a file; its name
    bool removed;
  } rows[] = {
      {"a save killed on its way",
       [](const std::string& target) {
         pid_t child = fork();
         if (child == 0) {
           ReplacingFile out;
           if (out.open(target.c_str()) != 0) _exit(2);
           std::fputs("half of the new", out.file());
           std::fflush(out.file());
           raise(SIGKILL);
         }
         int status = 0;
         waitpid(child, &status, 0);
         EXPECT_TRUE(WIFSIGNALED(status)) << status;
         return std::string();
       },
       true},
      {"a leftover of that name", [](const std::string& t) { return leftover(t, ".saved.Ab3dE9"); }, true},
      {"five letters", [](const std::string& t) { return leftover(t, ".saved.abcde"); }, false},
      {"seven letters", [](const std::string& t) { return leftover(t, ".saved.abcdefg"); }, false},
      {"a sign among them", [](const std::string& t) { return leftover(t, ".saved.abc-ef"); }, false},
      {"no leading dot", [](const std::string& t) { return leftover(t, "saved.abcdef"); }, false},
      {"another target's", [](const std::string& t) { return leftover(t, ".saved2.abcdef"); }, false},
      {"a directory",
       [](const std::string& t) {
         EXPECT_EQ(mkdir((dir_of(t) + "/.saved.abcdef").c_str(), 0755), 0);
         EXPECT_TRUE(backdate(dir_of(t) + "/.saved.abcdef"));
         return std::string(".saved.abcdef");
       },
       false},
      {"a link",
       [](const std::string& t) {
         TempDir::write(dir_of(t) + "/elsewhere", "x");
         EXPECT_TRUE(backdate(dir_of(t) + "/elsewhere"));
         EXPECT_EQ(symlink("elsewhere", (dir_of(t) + "/.saved.abcdef").c_str()), 0);
         EXPECT_TRUE(backdate(dir_of(t) + "/.saved.abcdef"));
         return std::string(".saved.abcdef");
       },
       false},
      {"a file with a second name",
       [](const std::string& t) {
         leftover(t, ".saved.abcdef");
         EXPECT_EQ(link((dir_of(t) + "/.saved.abcdef").c_str(), (dir_of(t) + "/second").c_str()), 0);
         return std::string(".saved.abcdef");
       },
       false},
      {"another user's",
       [](const std::string& t) {
         leftover(t, ".saved.abcdef");
         if (chown((dir_of(t) + "/.saved.abcdef").c_str(), 65534, 65534) != 0) return std::string();
         return std::string(".saved.abcdef");
       },
       false},
      {"written a moment ago",
       [](const std::string& t) {
         TempDir::write(dir_of(t) + "/.saved.abcdef", "x");
         return std::string(".saved.abcdef");
       },
       false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TempDir here;
    const std::string target = here / "saved";
    TempDir::write(target, "old");
    const std::string left = r.leave(target);
    const std::vector<std::string> before = temps_of(here, "saved");
    if (!r.removed && left.empty()) continue;  // this process may not give a file away
    // The killed save left exactly one temporary file; the leftover of a known name is backdated.
    if (r.removed) {
      ASSERT_EQ(before.size(), 1u);
      ASSERT_TRUE(backdate(here / before[0]));
    }
    EXPECT_EQ(TempDir::read(target), "old");
    CapturePrintf log;
    ASSERT_EQ(u_replace_file_bytes(target.c_str(), "new", 3), 0);
    EXPECT_EQ(TempDir::read(target), "new");
    EXPECT_EQ(temps_of(here, "saved"), r.removed ? std::vector<std::string>{} : before);
    if (r.removed) {
      EXPECT_NE(log.text().find(before[0]), std::string::npos) << log.text();
    }
  }
  {
    SCOPED_TRACE("a save under way");
    TempDir here;
    const std::string target = here / "saved";
    TempDir::write(target, "old");
    ReplacingFile first;
    ASSERT_EQ(first.open(target.c_str()), 0);
    ASSERT_TRUE(backdate(first.temp_path()));
    ASSERT_EQ(u_replace_file_bytes(target.c_str(), "second", 6), 0);
    put(first, "first");
    EXPECT_EQ(first.commit(), 0);
    EXPECT_EQ(TempDir::read(target), "first");
    EXPECT_EQ(here.entries(), std::vector<std::string>{"saved"});
  }
}

// Descriptors of this process open on the file with this device and inode number.
int open_on(dev_t dev, ino_t ino) {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) {
      struct stat st;
      if (e->d_name[0] != '.' && fstat(std::atoi(e->d_name), &st) == 0 && st.st_dev == dev && st.st_ino == ino) ++n;
    }
    closedir(d);
  }
  return n;
}

// A large old file is freed away from the saving thread; it must still be freed, in the plain
// and in the confined save alike, and a failed replacement must let go of it too.
TEST_F(Replacing, ALargeOldFileIsLetGoAfterTheCommit) {
  for (const bool confined : {false, true}) {
    SCOPED_TRACE(confined ? "confined" : "plain");
    std::string target = dir / (confined ? "big_confined.swl" : "big.swl");
    TempDir::write(target, "old");
    ASSERT_EQ(truncate(target.c_str(), 9 << 20), 0);
    struct stat old;
    ASSERT_EQ(stat(target.c_str(), &old), 0);
    std::unique_ptr<u_beneath_scope> scope;
    if (confined) scope = std::make_unique<u_beneath_scope>(dir.path().c_str(), target.c_str());
    ReplacingFile out;
    ASSERT_EQ(out.open(target.c_str()), 0);
    put(out, "new");
    ASSERT_EQ(out.commit(false), 0);
    scope.reset();
    EXPECT_EQ(TempDir::read(target), "new");
    int held = open_on(old.st_dev, old.st_ino);
    for (int wait = 0; held > 0 && wait < 500; ++wait) {
      usleep(10000);
      held = open_on(old.st_dev, old.st_ino);
    }
    EXPECT_EQ(held, 0);
  }
}

TEST_F(Replacing, LinksAreWrittenThroughAndWidePathsAccepted) {
  std::string real = dir / "real.txt", link = dir / "link.txt";
  TempDir::write(real, "old");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ReplacingFile out;
  ASSERT_EQ(out.open(link.c_str()), 0);
  put(out, "through the link");
  ASSERT_EQ(out.commit(), 0);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(TempDir::read(real), "through the link");

  std::u16string units(1, char16_t(0xFEFF));
  units.append(dir.path().begin(), dir.path().end());
  units += u"/wide\u00E9.txt";
  ASSERT_EQ(out.open(reinterpret_cast<const char*>(units.c_str())), 0);
  put(out, "wide");
  ASSERT_EQ(out.commit(), 0);
  EXPECT_EQ(TempDir::read(dir / "wide\xC3\xA9.txt"), "wide");
}

TEST_F(Replacing, PlacesThatCannotTakeTheFileAreRefused) {
  ASSERT_EQ(mkdir((dir / "adir").c_str(), 0755), 0);
  struct {
    const char* what;
    std::string path;
    int error;
    std::string temp;  // how the temporary file's name the messages give begins
  } cases[] = {
      {"a directory", dir / "adir", EISDIR, dir / ".adir."},
      {"a missing directory", dir / "no/such/file", ENOENT, dir / "no/such/.file."},
      {"an empty path", "", ENOENT, ""},
      {"a path too long", dir / std::string(kNativePathMax, 'x'), ENAMETOOLONG, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReplacingFile out;
    EXPECT_EQ(out.open(c.path.c_str()), ERR_CANT_CREATE_FILE);
    EXPECT_EQ(out.file(), nullptr);
    EXPECT_EQ(out.error(), c.error);
    EXPECT_EQ(std::string(out.temp_path()).rfind(c.temp, 0), 0u) << out.temp_path();
    if (!c.temp.empty()) { EXPECT_EQ(std::string(out.target_path()), c.path); }
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"adir"});
}

// Only a regular file is replaced: a FIFO, a device, a socket or a directory stays what it was,
// also at the end of a link, and so does a link that leads nowhere; nothing is written beside it
// and the log says what the target is. A target swapped for a FIFO after open is not replaced
// either.
TEST_F(Replacing, SpecialFilesAreNeverReplaced) {
  struct Case {
    const char* what;
    Special kind;
    bool through_link;  // saved to a link naming it
    const char* log;    // what follows "Cannot replace <target>: it is "
    int error;
  };
  const Case cases[] = {
      {"a FIFO", Special::kFifo, false, "a FIFO, not a regular file\n", EINVAL},
      {"a link to a FIFO", Special::kFifo, true, "a FIFO, not a regular file\n", EINVAL},
      {"a device", Special::kDevice, false, "a device, not a regular file\n", EINVAL},
      {"a link to a device", Special::kDevice, true, "a device, not a regular file\n", EINVAL},
      {"a socket", Special::kSocket, false, "a socket, not a regular file\n", EINVAL},
      {"a directory", Special::kDirectory, false, "a directory, not a regular file\n", EISDIR},
      {"a dangling link", Special::kDanglingLink, false, nullptr, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    std::string target = d / "target";
    if (!make_special(c.kind, target)) continue;  // this process may not make a device node
    std::string path = target;
    if (c.through_link) {
      path = d / "link";
      ASSERT_EQ(symlink("target", path.c_str()), 0);
    }
    struct stat before, after;
    ASSERT_EQ(lstat(target.c_str(), &before), 0);
    std::vector<std::string> entries = d.entries();
    CapturePrintf log;
    ReplacingFile out;
    EXPECT_EQ(out.open(path.c_str()), ERR_CANT_CREATE_FILE);
    EXPECT_EQ(out.file(), nullptr);
    EXPECT_EQ(out.error(), c.error);
    EXPECT_EQ(log.text(), c.log ? "Cannot replace " + target + ": it is " + c.log : "");
    ASSERT_EQ(lstat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(d.entries(), entries);
  }

  std::string target = dir / "swapped";
  TempDir::write(target, "old");
  ReplacingFile out;
  ASSERT_EQ(out.open(target.c_str()), 0);
  put(out, "new");
  ASSERT_EQ(unlink(target.c_str()), 0);
  ASSERT_TRUE(make_special(Special::kFifo, target));
  CapturePrintf log;
  EXPECT_EQ(out.commit(), ERR_CANT_WRITE_FILE);
  EXPECT_EQ(log.text(), "Cannot replace " + target + ": it is a FIFO, not a regular file\n");
  struct stat st;
  ASSERT_EQ(lstat(target.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"swapped"});
}

// What happens to each kind of old file when it is saved over: a link stays a link to the new
// contents, protections stay (a 0600 file is not loosened; a file nobody may write is refused, even
// for a process that could override it), and a write that fails on a full disk leaves the old file
// whole. Modes, link targets and contents are read back with the system's own calls.
TEST_F(Replacing, EachKindOfOldFileIsReplacedSafelyOrRefused) {
  auto old_file = [](const TempDir& d, const char* name, unsigned mode) {
    TempDir::write(d / name, "old");
    chmod((d / name).c_str(), mode);
    return d / name;
  };
  struct Case {
    const char* what;
    std::function<std::string(const TempDir&)> prepare;  // answers the path saved to
    bool full_disk;
    int open_result, commit_result, error;
    const char* file;  // the file whose contents and mode are checked afterwards
    const char* contents;
    unsigned mode;
    size_t entries;  // what the directory holds afterwards: no temporary file is left
  };
  const Case cases[] = {
      {"a symbolic link is written through",
       [&](const TempDir& d) {
         old_file(d, "target.txt", 0640);
         EXPECT_EQ(symlink("target.txt", (d / "link.txt").c_str()), 0);
         return d / "link.txt";
       },
       false, 0, 0, 0, "target.txt", "new contents", 0640, 2},
      {"a read-only file is refused", [&](const TempDir& d) { return old_file(d, "locked.txt", 0444); },
       false, ERR_CANT_CREATE_FILE, -1, EACCES, "locked.txt", "old", 0444, 1},
      {"a 0600 file keeps its mode", [&](const TempDir& d) { return old_file(d, "private.txt", 0600); },
       false, 0, 0, 0, "private.txt", "new contents", 0600, 1},
      {"a full disk leaves the old file whole", [&](const TempDir& d) { return old_file(d, "full.txt", 0644); },
       true, 0, ERR_CANT_WRITE_FILE, EFBIG, "full.txt", "old", 0644, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    std::string path = c.prepare(d);
    ReplacingFile out;
    ASSERT_EQ(out.open(path.c_str()), c.open_result);
    if (c.open_result == 0) {
      std::string text = c.full_disk ? std::string(64 * 1024, 'x') : "new contents";
      struct rlimit saved;
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
      void (*saved_handler)(int) = SIG_DFL;
      if (c.full_disk) {
        // No file may grow past 1 KiB: the writes fail with EFBIG, as on a full disk.
        saved_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);
      }
      std::fwrite(text.data(), 1, text.size(), out.file());
      int committed = out.commit();
      if (c.full_disk) {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, saved_handler);
      }
      EXPECT_EQ(committed, c.commit_result);
    }
    EXPECT_EQ(out.error(), c.error);
    EXPECT_EQ(TempDir::read(d / c.file), c.contents);
    EXPECT_EQ(mode_of(d / c.file), c.mode);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      char target[64] = {};
      ASSERT_GT(readlink(path.c_str(), target, sizeof target - 1), 0);
      EXPECT_STREQ(target, c.file);
    }
    EXPECT_EQ(d.entries().size(), c.entries);
  }
}

// A path confined on this thread is opened by the replacer, u_fopen and the whole-file reader only
// below one of its roots: through no link on the way or at its end, never as a second name of a
// file elsewhere, never outside. Other paths stay free. Each row gives the errno of a save and of
// a read (0: done).
TEST_F(Replacing, AConfinedPathIsOpenedOnlyBelowItsRoots) {
  const std::string data = dir / "data", outside = dir / "outside";
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((data + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  TempDir::write(outside + "/t.txt", "secret");
  TempDir::write(data + "/kept.txt", "old");
  ASSERT_EQ(symlink(outside.c_str(), (data + "/up").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/t.txt").c_str(), (data + "/soft.txt").c_str()), 0);
  ASSERT_EQ(link((outside + "/t.txt").c_str(), (data + "/hard.txt").c_str()), 0);
  ASSERT_TRUE(make_special(Special::kFifo, data + "/fifo"));
  const std::string both = outside + ":" + data;
  struct Row {
    const char* what;
    std::string path;
    const char* roots;
    int save, read;
  } rows[] = {
      {"a regular file below the root", data + "/kept.txt", data.c_str(), 0, 0},
      {"the second root of a list", data + "/kept.txt", both.c_str(), 0, 0},
      {"a new file in a directory below", data + "/sub/new.txt", data.c_str(), 0, ENOENT},
      {"through a linked directory", data + "/up/t.txt", data.c_str(), ELOOP, ELOOP},
      {"a link as the file", data + "/soft.txt", data.c_str(), ELOOP, ELOOP},
      {"a second name of a file elsewhere", data + "/hard.txt", data.c_str(), EPERM, EPERM},
      {"a FIFO", data + "/fifo", data.c_str(), EINVAL, EPERM},
      {"outside the root", outside + "/t.txt", data.c_str(), EXDEV, EXDEV},
      {"climbing out", data + "/../outside/t.txt", data.c_str(), EXDEV, EXDEV},
      {"an empty list of roots", data + "/kept.txt", "", EXDEV, EXDEV},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    u_beneath_scope confine(row.roots, row.path.c_str());
    errno = 0;
    FILE* f = u_fopen(row.path.c_str(), "r");
    EXPECT_EQ(f ? 0 : errno, row.read);
    if (f) std::fclose(f);
    std::string bytes;
    WholeFile whole = u_read_whole_file(row.path.c_str(), 1024, &bytes);
    EXPECT_EQ(whole ? 0 : whole.error, row.read);
    CapturePrintf log;  // the replacer names a FIFO in the log
    ReplacingFile out;
    EXPECT_EQ(out.open(row.path.c_str()), row.save ? ERR_CANT_CREATE_FILE : 0);
    EXPECT_EQ(out.error(), row.save);
    if (row.save == 0) {
      put(out, "new");
      EXPECT_EQ(out.commit(), 0);
      EXPECT_EQ(TempDir::read(row.path), "new");
    }
  }
  EXPECT_EQ(TempDir::read(outside + "/t.txt"), "secret");
  EXPECT_EQ(TempDir::read(data + "/soft.txt"), "secret");  // still the link it was
  EXPECT_EQ(TempDir::entries_of(outside), std::vector<std::string>{"t.txt"});
  EXPECT_EQ(TempDir::entries_of(data),
            (std::vector<std::string>{"fifo", "hard.txt", "kept.txt", "soft.txt", "sub", "up"}));

  // A scope confines its own path only: another file of the same thread is saved as always.
  u_beneath_scope confine(data.c_str(), (data + "/kept.txt").c_str());
  ReplacingFile out;
  ASSERT_EQ(out.open((data + "/soft.txt").c_str()), 0);
  put(out, "through");
  ASSERT_EQ(out.commit(), 0);
  EXPECT_EQ(TempDir::read(outside + "/t.txt"), "through");
}

// The directory of a confined save is swapped for a link to the outside between open and commit:
// the file lands in the directory that was opened, nothing outside.
TEST_F(Replacing, AConfinedSaveStaysInTheDirectoryItOpened) {
  const std::string data = dir / "data", outside = dir / "outside";
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((data + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  const std::string path = data + "/sub/x.txt";
  u_beneath_scope confine(data.c_str(), path.c_str());
  ReplacingFile out;
  ASSERT_EQ(out.open(path.c_str()), 0);
  put(out, "saved");
  ASSERT_EQ(rename((data + "/sub").c_str(), (data + "/moved").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (data + "/sub").c_str()), 0);
  ASSERT_EQ(out.commit(), 0);
  EXPECT_EQ(TempDir::read(data + "/moved/x.txt"), "saved");
  EXPECT_EQ(TempDir::entries_of(outside), std::vector<std::string>{});
  EXPECT_EQ(TempDir::entries_of(data + "/moved"), std::vector<std::string>{"x.txt"});
}

}  // namespace

}  // namespace replacing_file_test

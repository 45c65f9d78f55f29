/*
 * Runs u_read_whole_file over a table of paths and compares the status, the reason text, the bytes
 * delivered and the time taken. The special files are made first in a temporary directory, the
 * regular ones while the table is being built, and a single loop then reads them all. A read
 * either delivers the whole content or leaves the output empty with a reason.
 */
#include "core/fs/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "support/special_files.h"
#include "support/temp_dir.h"

namespace whole_file_test {

namespace {

// Every kind of path a reader may be handed, with what it must answer. Nothing may block or read
// for long: a FIFO without a writer, a device of endless zeros and a sparse file of 3 GB are all
// refused before a byte is read.
TEST(WholeFile, ReadsOnlyRegularFilesWithinTheLimitAndRefusesTheRestAtOnce) {
  TempDir dir;
  std::string text(100000, '\0');
  // 13 is odd, so the pattern runs through all 256 byte values, zero included; a reader that
  // stopped at a zero byte would come up short.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char(i * 13 + 1);
  struct Case {
    const char* what;
    std::string path;
    // The limit is inclusive: 100000 bytes pass at a limit of 100000 and are refused at 99999.
    size_t limit;
    WholeFile::Status status;
    const char* why;
    std::string bytes;
  };
  auto fixture = [&](const char* name, const std::string& bytes) {
    TempDir::write(dir / name, bytes);
    return dir / name;
  };
  std::string sparse = dir / "sparse";
  {
    int fd = open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Extending by ftruncate sets the size without writing the data. The cast comes before the
    // shift because 3 << 30 does not fit a 32-bit int.
    ASSERT_EQ(ftruncate(fd, off_t(3) << 30), 0);
    close(fd);
  }
  ASSERT_TRUE(make_special(Special::kFifo, dir / "fifo"));
  ASSERT_TRUE(make_special(Special::kSocket, dir / "socket"));
  ASSERT_TRUE(make_special(Special::kDirectory, dir / "dir"));
  ASSERT_TRUE(make_special(Special::kDanglingLink, dir / "dangling"));
  ASSERT_EQ(symlink("fifo", (dir / "to-fifo").c_str()), 0);
  // The link dangles until fixture("whole") creates its target during the table's initialization,
  // before the loop reads anything. Relative targets resolve from the link's own directory.
  ASSERT_EQ(symlink("whole", (dir / "to-whole").c_str()), 0);
  const Case cases[] = {
      {"a regular file", fixture("whole", text), text.size(), WholeFile::kRead, "", text},
      {"an empty file", fixture("empty", ""), 10, WholeFile::kRead, "", ""},
      {"a link to a regular file", dir / "to-whole", 1 << 20, WholeFile::kRead, "", text},
      {"one byte over the limit", fixture("over", text), text.size() - 1, WholeFile::kTooLarge,
       "larger than 99999 bytes", ""},
      {"a sparse file of 3 GB", sparse, 1 << 20, WholeFile::kTooLarge, "larger than 1 MiB", ""},
      {"a FIFO without a writer", dir / "fifo", 1 << 20, WholeFile::kNotRegular,
       "a FIFO, not a regular file", ""},
      {"a link to a FIFO", dir / "to-fifo", 1 << 20, WholeFile::kNotRegular,
       "a FIFO, not a regular file", ""},
      {"a device of endless zeros", "/dev/zero", 64 << 10, WholeFile::kNotRegular,
       "a device, not a regular file", ""},
      {"a socket", dir / "socket", 1 << 20, WholeFile::kNotRegular,
       "a socket, not a regular file", ""},
      {"a directory", dir / "dir", 1 << 20, WholeFile::kNotRegular,
       "a directory, not a regular file", ""},
      {"a dangling link", dir / "dangling", 1 << 20, WholeFile::kCannotOpen,
       "No such file or directory", ""},
      {"an empty path", "", 1 << 20, WholeFile::kCannotOpen, "No such file or directory", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old content must be gone after a refusal too, so the buffer starts filled.
    std::string bytes = "left over";
    auto start = std::chrono::steady_clock::now();
    WholeFile r = u_read_whole_file(c.path.c_str(), c.limit, &bytes);
    // This catches a slow read; a read that really blocked would hang the test here instead of
    // failing it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(bool(r), c.status == WholeFile::kRead);
    EXPECT_EQ(r.why(), c.why);
    // Compared as a bool so that a mismatch prints a size and not 100000 bytes.
    EXPECT_TRUE(bytes == c.bytes) << bytes.size() << " bytes";
  }
}

}  // namespace

}  // namespace whole_file_test

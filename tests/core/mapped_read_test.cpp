#include "core/fs/mapped_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "support/page_cache.h"
#include "support/temp_dir.h"

namespace mapped_read_test {

namespace {

constexpr size_t kFileBytes = 5 * 4096 + 123;

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + i / 4096) & 0xFF);
  return s;
}

void copy_bytes(void* dst, const void* src, size_t n) { std::memcpy(dst, src, n); }

// What the conversions below do to the file while they run.
int g_fd = -1;
off_t g_cut = 0;
void cut_then_copy(void* dst, const void* src, size_t n) {
  if (ftruncate(g_fd, g_cut) != 0) std::abort();
  std::memcpy(dst, src, n);
}

class MappedReadTest : public testing::Test {
 protected:
  void SetUp() override {
    path = dir / "block.bin";
    TempDir::write(path, pattern(kFileBytes));
    fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
  }
  void TearDown() override { close(fd); }
  TempDir dir;
  std::string path;
  int fd = -1;
};

TEST_F(MappedReadTest, CopiesAnyRangeOfTheFileAndLeavesThePositionAlone) {
  const std::string bytes = pattern(kFileBytes);
  struct Case {
    int64_t offset;
    size_t n;
  } cases[] = {{0, kFileBytes}, {1, 4095}, {834, 3 * 4096}, {4095, 2}, {4096, 4096},
               {5000, kFileBytes - 5000}, {int64_t(kFileBytes) - 1, 1}};
  ASSERT_EQ(lseek(fd, 17, SEEK_SET), 17);
  for (const Case& c : cases) {
    std::vector<char> out(c.n, 'x');
    ASSERT_EQ(u_read_mapped(fd, c.offset, c.n, out.data(), copy_bytes), MappedRead::kDone)
        << c.offset << " + " << c.n;
    EXPECT_EQ(std::string(out.data(), c.n), bytes.substr(size_t(c.offset), c.n)) << c.offset;
  }
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 17);
}

TEST_F(MappedReadTest, LeavesWhatItCannotMapToTheOrdinaryRead) {
  char out[16];
  EXPECT_EQ(u_read_mapped(fd, int64_t(kFileBytes) - 8, 16, out, copy_bytes), MappedRead::kUnavailable);
  EXPECT_EQ(u_read_mapped(fd, -1, 8, out, copy_bytes), MappedRead::kUnavailable);
  EXPECT_EQ(u_read_mapped(fd, 0, 0, out, copy_bytes), MappedRead::kUnavailable);
  EXPECT_EQ(u_read_mapped(-1, 0, 8, out, copy_bytes), MappedRead::kUnavailable);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "0123456789abcdef", 16), 16);
  EXPECT_EQ(u_read_mapped(p[0], 0, 8, out, copy_bytes), MappedRead::kUnavailable);
  close(p[0]);
  close(p[1]);
  int wronly = open(path.c_str(), O_WRONLY);
  EXPECT_EQ(u_read_mapped(wronly, 0, 8, out, copy_bytes), MappedRead::kUnavailable);
  close(wronly);
}

// Asked to stop where the mapping does not pay, a read of a file cached as single pages (each
// fault maps only a few of them) converts only its first bytes and says how many; a range no
// longer than that look is converted whole. Either way the bytes converted are the file's.
TEST_F(MappedReadTest, StopsEarlyOverAFileCachedAsSinglePages) {
  const size_t size = (size_t(2) << 20) + 3 * 4096 + 123;
  const std::string bytes = pattern(size);
  TempDir::write(path, bytes);
  ASSERT_TRUE(cache_as_single_pages(path));
  struct Case {
    int64_t offset;
    size_t n;
    MappedRead answer;
  } cases[] = {{834, size - 900, MappedRead::kStopped}, {4096, size - 4096, MappedRead::kStopped},
               {100, size_t(256) << 10, MappedRead::kDone}};
  for (const Case& c : cases) {
    std::vector<char> out(c.n, 'x');
    size_t converted = 0;
    ASSERT_EQ(u_read_mapped(fd, c.offset, c.n, out.data(), copy_bytes, &converted), c.answer) << c.offset;
    if (c.answer == MappedRead::kStopped) {
      EXPECT_GT(converted, 0u) << c.offset;
      EXPECT_LT(converted, c.n) << c.offset;
    } else {
      EXPECT_EQ(converted, c.n) << c.offset;
    }
    EXPECT_EQ(std::string(out.data(), converted), bytes.substr(size_t(c.offset), converted)) << c.offset;
    EXPECT_EQ(std::string(out.data() + converted, c.n - converted), std::string(c.n - converted, 'x'));
  }
}

// The file shortened while the bytes are being taken: to a whole page before the range's last
// pages (the processor faults) or into the range's last page (the bytes past the new end read as
// zeros without a fault). Both answer failure, every time, and the process goes on.
TEST_F(MappedReadTest, AFileShortenedDuringTheCopyAnswersFailure) {
  const std::string bytes = pattern(kFileBytes);
  for (off_t cut : {off_t(0), off_t(4096), off_t(kFileBytes - 50)}) {
    for (int round = 0; round < 2; ++round) {
      TempDir::write(path, bytes);
      g_fd = fd;
      g_cut = cut;
      std::vector<char> out(kFileBytes - 10);
      EXPECT_EQ(u_read_mapped(fd, 10, out.size(), out.data(), cut_then_copy), MappedRead::kFailed)
          << "cut at " << cut << ", round " << round;
    }
  }
  // Whole again, the file reads as before.
  TempDir::write(path, bytes);
  std::vector<char> out(kFileBytes);
  ASSERT_EQ(u_read_mapped(fd, 0, kFileBytes, out.data(), copy_bytes), MappedRead::kDone);
  EXPECT_EQ(std::string(out.data(), out.size()), bytes);
}

// A fault at another address during the copy is not the read's: it must still end the process
// (under the sanitizers their report ends it), never come back as a failed read.
void touch_foreign_mapping(void* dst, const void* src, size_t n) {
  std::memcpy(dst, src, n);
  void* other = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, g_fd, 0);
  if (other == MAP_FAILED || ftruncate(g_fd, 0) != 0) std::abort();
  volatile char c = *static_cast<volatile char*>(other);
  (void)c;
}

// Under the sanitizers the report ends the process: with an exit status, or with SIGABRT when they
// are told to abort on error (as the test script does).
bool died_of_the_fault(int status) {
  return (WIFSIGNALED(status) && (WTERMSIG(status) == SIGBUS || WTERMSIG(status) == SIGABRT)) ||
         (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3);
}

TEST_F(MappedReadTest, AFaultElsewhereIsNotTakenForTheFilesFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir other_dir;
  std::string other = other_dir / "other.bin";
  TempDir::write(other, pattern(4096));
  EXPECT_EXIT(
      {
        g_fd = open(other.c_str(), O_RDWR);
        std::vector<char> out(64);
        (void)u_read_mapped(fd, 0, out.size(), out.data(), touch_foreign_mapping);
        _exit(3);
      },
      died_of_the_fault, "");
}

// Code that puts its own SIGBUS handling in place after the first mapped read turns the mapping
// off (its handler would receive the faults); the handling is never taken away from it.
int g_foreign_calls = 0;
void foreign_handler(int) { ++g_foreign_calls; }

TEST_F(MappedReadTest, AHandlerInstalledLaterTurnsTheMappingOffAndKeepsItsSignals) {
  char out[8];
  ASSERT_EQ(u_read_mapped(fd, 0, 8, out, copy_bytes), MappedRead::kDone);
  struct sigaction ours, foreign {};
  foreign.sa_handler = foreign_handler;
  sigemptyset(&foreign.sa_mask);
  ASSERT_EQ(sigaction(SIGBUS, &foreign, &ours), 0);
  EXPECT_EQ(u_read_mapped(fd, 0, 8, out, copy_bytes), MappedRead::kUnavailable);
  raise(SIGBUS);
  EXPECT_EQ(g_foreign_calls, 1);
  ASSERT_EQ(sigaction(SIGBUS, &ours, nullptr), 0);
  EXPECT_EQ(u_read_mapped(fd, 0, 8, out, copy_bytes), MappedRead::kDone);
}

}  // namespace

}  // namespace mapped_read_test

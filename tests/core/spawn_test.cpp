/*
 * Runs small shell tools through the spawn calls and checks the number that comes back: the
 * child's exit status, or an errno value when no program could start. Programs are passed as word
 * arrays ending in a null pointer. Later tests judge by side effects, such as files on disk and
 * inherited descriptors.
 */
#include "core/system/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace spawn_test {

namespace {

TEST(Spawn, SplitsCommandLinesIntoWords) {
  u_command_words w;
  // Quotes group blanks and are dropped even in mid-word, so -x"y z" becomes the single word -xy
  // z.
  ASSERT_TRUE(u_split_command_line("  editor \t\"C:/My Files/a b.txt\" -x\"y z\"", &w));
  ASSERT_EQ(w.count, 3);
  EXPECT_STREQ(w.argv[0], "editor");
  EXPECT_STREQ(w.argv[1], "C:/My Files/a b.txt");
  EXPECT_STREQ(w.argv[2], "-xy z");
  EXPECT_EQ(w.argv[3], nullptr);
  EXPECT_FALSE(u_split_command_line("   ", &w));
  EXPECT_FALSE(u_split_command_line("a \"unclosed", &w));
  EXPECT_EQ(w.count, 0);
  std::string many;
  // The loop includes its bound, giving one word more than kCommandWords.
  for (int i = 0; i <= kCommandWords; ++i) many += "w ";
  EXPECT_FALSE(u_split_command_line(many.c_str(), &w));
  EXPECT_FALSE(u_split_command_line(std::string(kCommandLineBytes, 'a').c_str(), &w));
}

TEST(Spawn, WaitsForTheExitStatusAndReportsFailedStarts) {
  const char* ok[] = {"true", nullptr};
  const char* fail[] = {"false", nullptr};
  // A child ended by a signal reports 128 plus the signal number, here 137.
  const char* killed[] = {"sh", "-c", "kill -9 $$", nullptr};
  const char* missing[] = {"/no/such/program", nullptr};
  EXPECT_EQ(u_spawn_wait(ok, 0), 0);
  EXPECT_EQ(u_spawn_wait(fail, 1), 1);
  EXPECT_EQ(u_spawn_wait(killed, 2), 128 + 9);
  EXPECT_EQ(u_spawn_wait(missing, 1), ENOENT);
  EXPECT_EQ(u_spawn(missing, 1, 1), ENOENT);
  const char* empty[] = {nullptr};
  EXPECT_EQ(u_spawn_wait(empty, 1), EINVAL);
}

TEST(Spawn, FileNamesReachTheProgramAsTheyAre) {
  TempDir dir;
  std::string odd = dir / "a b; touch pwned $(touch pwned2)";
  const char* argv[] = {"touch", odd.c_str(), nullptr};
  ASSERT_EQ(u_spawn_wait(argv, 1), 0);
  struct stat st;
  EXPECT_EQ(stat(odd.c_str(), &st), 0);
  EXPECT_NE(stat((dir / "pwned").c_str(), &st), 0);
  EXPECT_NE(stat("pwned2", &st), 0);
}

TEST(Spawn, OnlyTheWaitingFormPassesOpenFilesOn) {
  int fd = open("/dev/null", O_RDONLY);  // deliberately inheritable
  ASSERT_GE(fd, 3);
  // The probe exits with 0 if the descriptor is open in the child and 1 if not.
  std::string probe = "[ -e /dev/fd/" + std::to_string(fd) + " ]";
  const char* argv[] = {"sh", "-c", probe.c_str(), nullptr};
  EXPECT_EQ(u_spawn_wait(argv, 1), 0);
  EXPECT_EQ(u_spawn(argv, 1, 1), 1);
  close(fd);
}

TEST(Spawn, StartsWithoutWaiting) {
  TempDir dir;
  std::string marker = dir / "started";
  // The path arrives as $0, so sh never parses it as script text.
  const char* argv[] = {"sh", "-c", "sleep 0.2; : > \"$0\"", marker.c_str(), nullptr};
  EXPECT_EQ(u_spawn(argv, 1, 0), 0);
  struct stat st;
  EXPECT_NE(stat(marker.c_str(), &st), 0);  // not waited for
  // Polls for about 5 seconds at most, 100 times 50 ms.
  for (int i = 0; i < 100 && stat(marker.c_str(), &st) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(stat(marker.c_str(), &st), 0);
}

}  // namespace

}  // namespace spawn_test

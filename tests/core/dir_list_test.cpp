/*
 * Checks directory listing on real temporary directories: the order and numbering of entries,
 * seeking, refused paths, and clean-up when memory runs out. CountingAllocator tracks the blocks
 * still held, so a list must be closed before that count is compared with zero.
 */
#include "core/fs/dir_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/counting_alloc.h"
#include "support/temp_dir.h"

namespace dir_list_test {

namespace {

std::vector<std::string> read_all(u_dir_list* list) {
  std::vector<std::string> names;
  while (u_dir_entry* e = u_readdir(list)) {
    // The index field counts from 1, while u_telldir and u_seekdir count from 0.
    EXPECT_EQ(e->index, int16_t(names.size() + 1));
    EXPECT_EQ(e->namlen, int32_t(std::string(e->name).size()));
    EXPECT_EQ(e->reclen, e->namlen);
    names.push_back(e->name);
  }
  return names;
}

TEST(DirList, ListsItselfAndItsParentFirstThenTheEntries) {
  TempDir dir;
  CountingAllocator alloc;
  u_dir_list* empty = u_opendir((dir.path() + "/").c_str());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(read_all(empty), (std::vector<std::string>{".", ".."}));
  u_closedir(empty);

  // Written in reverse order, so that the sorted listing cannot come from the order of creation.
  TempDir::write(dir / "b.ramp", "");
  TempDir::write(dir / "a.ramp", "");
  mkdir((dir / "sub").c_str(), 0700);
  u_dir_list* list = u_opendir(dir.path().c_str());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(read_all(list), (std::vector<std::string>{".", "..", "a.ramp", "b.ramp", "sub"}));
  EXPECT_EQ(u_telldir(list), 5);
  // Position 3 follows ".", ".." and "a.ramp".
  u_seekdir(list, 3);
  EXPECT_EQ(u_telldir(list), 3);
  EXPECT_STREQ(u_readdir(list)->name, "b.ramp");
  u_seekdir(list, 99);  // past the end: no current entry, the count is the number of entries
  EXPECT_EQ(u_telldir(list), 5);
  EXPECT_EQ(u_readdir(list), nullptr);
  u_seekdir(list, -1);
  EXPECT_EQ(u_telldir(list), 5);
  u_closedir(list);
  EXPECT_EQ(alloc.live_blocks(), 0u);

  EXPECT_EQ(u_opendir((dir / "a.ramp").c_str()), nullptr);
  EXPECT_EQ(u_opendir((dir / "missing").c_str()), nullptr);
  // The root keeps its one separator.
  u_dir_list* root = u_opendir("/");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(u_readdir(root)->name, ".");
  u_closedir(root);
}

TEST(DirList, RunningOutOfMemoryFreesThePartialList) {
  TempDir dir;
  for (const char* n : {"1", "2", "3"}) TempDir::write(dir / n, "");
  for (long fail = 0; fail < 12; ++fail) {
    CountingAllocator alloc;
    alloc.fail_after(fail);
    u_dir_list* list = u_opendir(dir.path().c_str());
    if (list) u_closedir(list);
    // The threshold 11 is tied to the number of allocations made for these five entries; a change
    // in how a list is stored moves it.
    EXPECT_EQ(list == nullptr, fail < 11) << fail;
    EXPECT_EQ(alloc.live_blocks(), 0u) << fail;
  }
}

}  // namespace

}  // namespace dir_list_test

// Directory listings of the file choosers: what is listed, what a template lets through, and the
// pages the grid shows.
#include "toolkit/choosers/dir_listing.h"

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace dir_listing_test {
namespace {

using fdlg::DirListing;
using fdlg::Pager;

// The matcher is checked in two ways: random pairs against an independent matcher, then a fixed
// table for the cases where the two are meant to differ or where bytes and characters part. The
// fixed seed makes a failing pair come up again on the next run.
TEST(DirListing, TemplatesMatchLikeTheCLibraryAndTakeWholeUtf8Characters) {
  // ASCII templates against fnmatch(3), which knows nothing of this code.
  std::mt19937 rng(29);
  const char alphabet[] = "ab.*?";
  // Gives 0 to n characters from the first `letters` of the alphabet. With 5 a pattern may hold
  // wildcards; with 3 a name is built from a, b and the period.
  auto draw = [&](size_t n, size_t letters) {
    std::string s;
    for (size_t i = rng() % (n + 1); i > 0; --i) s += alphabet[rng() % letters];
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string pattern = draw(7, 5), name = draw(8, 3);
    // Here the matcher departs from fnmatch on purpose: it lets README through, while fnmatch
    // would insist on a period.
    if (pattern == "*.*") continue;
    ASSERT_EQ(fdlg::matchesTemplate(pattern, name), fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
        << "'" << pattern << "' '" << name << "'";
  }
  const struct {
    const char *pattern, *name;
    bool match;
  } cases[] = {
      {"?.dat", "\xC3\xA9.dat", true},           // é is one character
      {"??.dat", "\xC3\xA9.dat", false},
      {"?", "\xE2\x82\xAC", true},               // €
      {"m*s?re.dat", "m\xC3\xA9sure.dat", true},
      {"*.*", "README", true},                   // everything, also names without a period
      {"*.dat", "scan.DAT", false},              // names are compared as they are on disk
  };
  for (const auto& c : cases) EXPECT_EQ(fdlg::matchesTemplate(c.pattern, c.name), c.match) << c.pattern;
}

TEST(DirListing, ListsFilesAndDirectoriesInNameOrderAndFiltersFiles) {
  TempDir dir;
  const std::vector<std::string> files = {"b.dat", "a.dat", "c.asc", "\xC3\xA9t\xC3\xA9.dat", "Z.dat"};
  for (const auto& f : files) TempDir::write(dir / f, "x");
  // The directory's name fits *.dat, so it would show up among the files below if the template
  // alone decided.
  ASSERT_EQ(mkdir((dir / "sub.dat").c_str(), 0700), 0);
  ASSERT_EQ(symlink("sub.dat", (dir / "link").c_str()), 0);
  DirListing list;
  ASSERT_TRUE(list.read(dir.path()));
  ASSERT_EQ(list.size(), 7u);
  auto names = [&](const std::vector<uint32_t>& idx) {
    std::vector<std::string> out;
    for (uint32_t i : idx) out.emplace_back(list.name(i));
    return out;
  };
  // The order is by byte value: Z (0x5A) comes before a (0x61), and the accented name, starting
  // with 0xC3, comes last.
  EXPECT_EQ(names(list.files("*.dat")),
            (std::vector<std::string>{"Z.dat", "a.dat", "b.dat", "\xC3\xA9t\xC3\xA9.dat"}));
  EXPECT_EQ(names(list.files("*")).size(), 5u);
  // A link that leads to a directory counts as a directory.
  EXPECT_EQ(names(list.directories()), (std::vector<std::string>{"link", "sub.dat"}));
  // Reading something that is not a directory fails and also drops the seven entries of the
  // earlier read.
  EXPECT_FALSE(list.read(dir / "a.dat"));
  EXPECT_EQ(list.size(), 0u);
}

TEST(DirListing, PagesHoldTheGridsItemsAndStopAtBothEnds) {
  const struct {
    // 100 items at 32 fill three pages and leave 4; 96 fill exactly three with no empty fourth; no
    // items still give one page, with a count of 0.
    size_t items, perPage, pages, lastCount;
  } cases[] = {{100, 32, 4, 4}, {96, 32, 3, 32}, {1, 32, 1, 1}, {0, 32, 1, 0}, {40000, 16, 2500, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    Pager p(c.items, c.perPage);
    EXPECT_EQ(p.pageCount(), c.pages);
    EXPECT_FALSE(p.prev());
    size_t seen = p.count(), steps = 0;
    while (p.next()) {
      EXPECT_EQ(p.first(), (steps + 1) * c.perPage);
      seen += p.count();
      ++steps;
    }
    EXPECT_EQ(steps + 1, c.pages);
    EXPECT_EQ(p.count(), c.lastCount);
    EXPECT_EQ(seen, c.items);  // every item on exactly one page
    EXPECT_FALSE(p.next());
    EXPECT_EQ(p.page(), c.pages - 1);
    p.show(c.pages + 5);
    EXPECT_EQ(p.page(), c.pages - 1);
    // With no items, c.items - 1 would wrap round to the largest size_t.
    if (c.items) {
      EXPECT_EQ(p.pageOf(c.items - 1), c.pages - 1);
    }
  }
}

}  // namespace
}  // namespace dir_listing_test

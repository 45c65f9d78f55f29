/*
 * Tests the memory report, the filled allocation, the heap report and the shared library listing
 * by matching the text or bytes they produce. The memory report is first matched as a whole and
 * then taken apart line by line, with its totals compared to figures read separately from
 * /proc/meminfo, so the tests need a Linux system. The heap report goes through a temporary file,
 * and the library listing is caught from printed output. The tests share no state and can run in
 * any order.
 */
#include "core/system/memory_status.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstring>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "core/system/loaded_modules.h"
#include "support/capture_printf.h"

namespace memory_status_test {

namespace {

TEST(MemoryStatus, FormatsTheSystemsFigures) {
  u_memory_figures m{};
  ASSERT_TRUE(u_read_memory_figures(&m));
  EXPECT_GT(m.total_ram, 0u);
  EXPECT_LE(m.avail_ram, m.total_ram);
  char text[1024];
  u_memory_status(0, text, sizeof text);
  // A full match, so the short form may hold these two lines and nothing more. The space runs fill
  // the label field: 14 letters and 19 spaces, or 18 and 15.
  EXPECT_TRUE(std::regex_match(
      text,
      std::regex("\n Total RAM Size {19}[ 0-9]{10,} \n Available RAM Size {15}[ 0-9]{10,} \n\n")))
      << text;
  u_memory_status(1, text, sizeof text);
  EXPECT_NE(std::string(text).find(" Percent RAM Load "), std::string::npos);
  EXPECT_NE(std::string(text).find(" Available Virtual Size "), std::string::npos);
}

// A /proc/meminfo figure in bytes, read here apart from the code under test.
uint64_t meminfo_bytes(const char* key) {
  // A file that can't be opened or a key that isn't found gives 0.
  FILE* f = std::fopen("/proc/meminfo", "r");
  char line[256];
  unsigned long long kb = 0;
  std::string want = std::string(key) + ":";
  while (f && std::fgets(line, sizeof line, f))
    if (std::strncmp(line, want.c_str(), want.size()) == 0)
      std::sscanf(line + want.size(), "%llu", &kb);
  if (f) std::fclose(f);
  // The file gives its figures in units of 1024 bytes.
  return uint64_t(kb) * 1024;
}

TEST(MemoryStatus, EachFigureLandsOnItsOwnLine) {
  // Both forms: the labels in their order, each number right-aligned in at least ten columns, and the
  // totals are the system's own (MemTotal, SwapTotal); the available figures never exceed them.
  const char* full_labels[] = {"Total RAM Size", "Percent RAM Load", "Available RAM Size",
                               "Total Page Size", "Available Page Size", "Total Virtual Size",
                               "Available Virtual Size"};
  for (int full : {0, 1}) {
    char text[1024];
    u_memory_status(full, text, sizeof text);
    std::string t = text;
    ASSERT_EQ(t.substr(t.size() - 3), " \n\n") << t;
    std::vector<std::string> labels;
    if (full)
      labels.assign(std::begin(full_labels), std::end(full_labels));
    else
      labels = {"Total RAM Size", "Available RAM Size"};
    std::vector<uint64_t> values;
    size_t at = 0;
    for (const std::string& label : labels) {
      std::string lead = "\n " + label;
      ASSERT_EQ(t.compare(at, lead.size(), lead), 0) << label << " in " << t;
      at += lead.size();
      // The label field is 34 columns wide, counting the one space before the label; that space is
      // already part of lead, hence the 1 taken off.
      ASSERT_EQ(t.compare(at, 34 - 1 - label.size(), std::string(34 - 1 - label.size(), ' ')), 0)
          << label;
      at += 34 - 1 - label.size();
      // At least ten columns, wider for a figure of more digits.
      size_t digits = t.find_first_not_of(' ', at);
      size_t end = t.find(' ', digits);
      ASSERT_GE(end - at, 10u) << label;
      values.push_back(std::stoull(t.substr(digits, end - digits)));
      // Steps over the single space after the number, so the next label is compared from its line
      // break.
      at = end + 1;
    }
    const uint64_t total_ram = meminfo_bytes("MemTotal");
    EXPECT_EQ(values[0], total_ram);
    // The full form has the load percentage between the two RAM sizes, which moves the available
    // figure from index 1 to 2.
    uint64_t avail_ram = values[full ? 2 : 1];
    EXPECT_LE(avail_ram, total_ram);
    EXPECT_GT(avail_ram, total_ram / 100);  // a running system keeps more than 1 % free
    if (full) {
      // The load is the used share: (total - available) / total in percent.
      double used = 100.0 * double(total_ram - avail_ram) / double(total_ram);
      EXPECT_LE(values[1], 100u);
      EXPECT_NEAR(double(values[1]), used, 5.0);
      EXPECT_EQ(values[3], meminfo_bytes("SwapTotal"));
      EXPECT_LE(values[4], values[3]);
      EXPECT_GE(values[5], values[6]);
      EXPECT_GT(values[6], 0u);
    }
  }
}

TEST(MemoryStatus, FilledAllocationAndHeapReport) {
  auto* p = static_cast<unsigned char*>(u_malloc_filled(5));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p[i], 0xFF);
  // Released with plain free, so the filled block must come from the malloc family.
  free(p);

  FILE* f = tmpfile();
  u_heap_report(-1, 0, f, "after start-up");
  // A stream opened for update needs a repositioning call between writing and reading.
  rewind(f);
  char buf[1024] = {0};
  // One byte less than the buffer, which starts zeroed, so the text stays terminated.
  fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  EXPECT_TRUE(std::regex_match(buf, std::regex("=== HEAP USAGE BEGIN\n[-0-9: ]+\nafter start-up\n"
                                                "min_size        1000       4096\n"
                                                "max_size    7FFFFFFF  2147483647\n"
                                                "HEAPEND\n=== HEAP USAGE END\n")))
      << buf;
  // Only a negative minimum and a maximum of 0 or less take the defaults.
  struct {
    int32_t min, max;
    const char* lines;
  } limits[] = {
      {0, -1, "min_size           0          0\nmax_size    7FFFFFFF  2147483647\n"},
      {4095, 1, "min_size         FFF       4095\nmax_size           1          1\n"},
  };
  for (const auto& c : limits) {
    FILE* g = tmpfile();
    u_heap_report(c.min, c.max, g, nullptr);
    rewind(g);
    char text[1024] = {0};
    fread(text, 1, sizeof text - 1, g);
    fclose(g);
    EXPECT_NE(std::string(text).find(c.lines), std::string::npos) << text;
  }
}

TEST(LoadedModules, ListsTheSharedObjectsWithTheirVersions) {
  int32_t v[4];
  // The result counts the numbers after ".so", and unused slots hold -1: 3.6.10 gives 3 with v[3]
  // at -1. Digits in the name itself, as in x86-64, don't count.
  EXPECT_EQ(u_module_version_from_name("libfftw3.so.3.6.10", v), 3);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[2], 10);
  EXPECT_EQ(v[3], -1);
  EXPECT_EQ(u_module_version_from_name("ld-linux-x86-64.so.2", v), 1);
  EXPECT_EQ(u_module_version_from_name("plain.so", v), 0);

  // The capture has to exist before the call, as the listing is printed rather than returned.
  CapturePrintf log;
  ntGetLoadedModules();
  const std::string& t = log.text();
  EXPECT_TRUE(std::regex_search(
      t, std::regex("^\n[0-9]+ loaded shared libraries \\(file name, version, size in bytes, last modified, "
                    "location\\):\n")))
      << t;
  // For libc.so.6 the version column is the 6 from its file name, and the location is an absolute
  // path.
  EXPECT_TRUE(
      std::regex_search(t, std::regex("\nlibc\\.so\\.6 +6  +[0-9]+  [0-9/]+ [0-9:]+ [AP]M  /")))
      << t;
  EXPECT_EQ(t.substr(t.size() - 2), "\n\n");
}

}  // namespace

}  // namespace memory_status_test

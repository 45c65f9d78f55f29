// The machine's resources: free space and physical memory against Python's own view of this
// machine, and the disk-usage table over a table of drives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "instrument/system_queries.h"
#include "platform/win/system_info.h"
#include "support/temp_dir.h"

namespace system_queries_test {

namespace {

// A number Python prints for this machine.
double python_value(const char* expression) {
  const std::string cmd = std::string("/usr/bin/python3 -c \"import os; print(") + expression + ")\"";
  FILE* p = popen(cmd.c_str(), "r");
  double v = -1;
  if (p) {
    if (std::fscanf(p, "%lf", &v) != 1) v = -1;
    pclose(p);
  }
  return v;
}

struct DriveTable {
  DriveTable(const win::DriveMapping* d, int n, char current) { win::SetDriveTable(d, n, current); }
  ~DriveTable() { win::SetDriveTable(nullptr, 0, 'C'); }
};

TEST(SystemQueries, FreeSpaceAndMemoryAsTheSystemReportsThem) {
  TempDir dir;
  const std::string here = dir.path();
  const win::DriveMapping drives[] = {{'C', win::DRIVE_FIXED, "/"}, {'D', win::DRIVE_FIXED, here.c_str()}};
  DriveTable table(drives, 2, 'D');
  double free_c = 0, free_current = 0, ram = 0;
  ASSERT_EQ(getdiskfree("C:\\", &free_c), 0);
  const double want = python_value("(lambda v: v.f_bavail * v.f_frsize)(os.statvfs('/'))");
  // Other processes write meanwhile: within a percent.
  EXPECT_NEAR(free_c, want, want * 0.01);
  // The empty root is the current drive, D here.
  ASSERT_EQ(getdiskfree("", &free_current), 0);
  const double want_d =
      python_value(("(lambda v: v.f_bavail * v.f_frsize)(os.statvfs('" + here + "'))").c_str());
  EXPECT_NEAR(free_current, want_d, want_d * 0.01);
  EXPECT_EQ(getdiskfree("Q:\\", &free_c), 1);
  ASSERT_EQ(getramsize(&ram), 0);
  EXPECT_EQ(ram, python_value("os.sysconf('SC_PHYS_PAGES') * os.sysconf('SC_PAGE_SIZE')"));
}

TEST(SystemQueries, DiskUsageTable) {
  TempDir dir;
  const std::string here = dir.path(), gone = dir / "no-medium";
  // C and D fixed, an empty CD-ROM drive, a removable drive with a medium, a network drive.
  const win::DriveMapping drives[] = {{'C', win::DRIVE_FIXED, "/"},
                                      {'D', win::DRIVE_FIXED, here.c_str()},
                                      {'E', win::DRIVE_CDROM, gone.c_str()},
                                      {'F', win::DRIVE_REMOVABLE, here.c_str()},
                                      {'G', win::DRIVE_UNKNOWN, here.c_str()},
                                      {'H', win::DRIVE_RAMDISK, here.c_str()},
                                      {'I', win::DRIVE_REMOTE, here.c_str()},
                                      {'J', win::DRIVE_REMOTE, gone.c_str()},
                                      {'K', win::DRIVE_REMOVABLE, gone.c_str()},
                                      {'L', win::DRIVE_NO_ROOT_DIR, here.c_str()}};
  DriveTable table(drives, 10, 'C');
  const win::UINT mode_before = win::SetErrorMode(0);
  char text[512];
  ASSERT_EQ(u_disk_usage_text(text, sizeof text), 0);
  const std::string t = text;
  EXPECT_EQ(t.rfind(" Disk Space Available \n   MBytes   File System \n", 0), 0u) << t;
  for (const char* root : {"C:\\ \n", "D:\\ \n", "F:\\ \n", "H:\\ \n", "I:\\ \n"})
    EXPECT_NE(t.find(root), std::string::npos) << root;
  for (const char* root : {"E:\\", "G:\\", "J:\\", "K:\\", "L:\\"}) EXPECT_EQ(t.find(root), std::string::npos) << root;
  // One line per listed drive, in " %8.1f   %s \n".
  double mb = 0;
  char root[8] = "";
  ASSERT_EQ(std::sscanf(t.c_str() + t.find('\n', t.find("System")) + 1, " %lf   %7s", &mb, root), 2);
  EXPECT_STREQ(root, "C:\\");
  // Megabytes of 1048576 bytes, within the percent other writers may change meanwhile.
  const double want_mb = python_value("(lambda v: v.f_bavail * v.f_frsize)(os.statvfs('/'))") / 1048576;
  EXPECT_NEAR(mb, want_mb, want_mb * 0.01);
  // The empty drive was asked with the error boxes off, and the mode put back.
  EXPECT_EQ(win::ErrorBoxesShown(), 0);
  EXPECT_EQ(win::SetErrorMode(mode_before), 0u);
  // A buffer too small for the heading; one that holds the heading and a single line.
  EXPECT_EQ(u_disk_usage_text(text, 20), 1);
  const size_t heading = std::strlen(" Disk Space Available \n   MBytes   File System \n");
  const size_t line = std::strlen(" 12345678.9   C:\\ \n");
  char small[128];
  ASSERT_GE(sizeof small, heading + line + 1);
  EXPECT_EQ(u_disk_usage_text(small, heading + 1), 0);
  EXPECT_EQ(std::strlen(small), heading);
  // The heading and its string end must both fit; so must a line.
  EXPECT_EQ(u_disk_usage_text(small, heading), 1);
  const std::string first = t.substr(heading, t.find('\n', heading) + 1 - heading);
  ASSERT_LT(heading + first.size() + 1, sizeof small);
  // (Other writers change the free space between the calls: the line's length holds, not its value.)
  EXPECT_EQ(u_disk_usage_text(small, heading + first.size() + 1), 0);
  // Other writers move the free space between the two asks: the same heading, then one line of
  // the same width for the same drive.
  const std::string got(small);
  EXPECT_EQ(got.substr(0, heading), t.substr(0, heading));
  ASSERT_EQ(got.size(), heading + first.size()) << got;
  EXPECT_EQ(got.substr(got.size() - 8), "   C:\\ \n");
  EXPECT_EQ(u_disk_usage_text(small, heading + first.size()), 0);
  EXPECT_EQ(std::string(small), t.substr(0, heading));
}

// More drives than the caller's text holds: the table stops before the first line that does not
// fit.
TEST(SystemQueries, DiskUsageTableStopsAtTheBuffer) {
  win::DriveMapping drives[26];
  for (int k = 0; k < 26; ++k) drives[k] = {char('A' + k), win::DRIVE_FIXED, "/"};
  DriveTable table(drives, 26, 'C');
  char text[200];
  ASSERT_EQ(u_disk_usage_text(text, sizeof text), 0);
  const std::string t = text;
  EXPECT_LT(t.size(), sizeof text);
  // Every line whole: the text ends with a line end, and one more line would not have fitted.
  EXPECT_EQ(t.back(), '\n');
  const size_t last = t.rfind(" \n", t.size() - 3);
  const size_t line = t.size() - (last + 2);
  EXPECT_GT(t.size() + line + 1, sizeof text);
  EXPECT_EQ(t.find("Z:\\"), std::string::npos);
}

}  // namespace

}  // namespace system_queries_test

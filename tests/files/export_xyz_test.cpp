/*
 * Writes small maps and profiles to a scratch directory as comma-separated X, Y, Z text and
 * compares the whole file with the expected characters. Each exporter takes an origin that is
 * subtracted first, then a scale for each axis, then the unit names for the heading. Points
 * without data leave no row, so the row count depends on the values.
 */
#include "files/data_file/export_xyz.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "file_test_support.h"

namespace export_xyz_test {

using namespace files_test;

namespace {

TEST(ExportXyz, WritesTitledColumnsOfPointsWithData) {
  TempDir dir;
  Map m(W(5, 6, 3, 2));
  for (int i = 0; i < 6; ++i) m.m.matrix[i] = i * 10;
  m.at(1, 0) = kNoData;
  std::string path = dir / "m.csv";
  // Expected lines from Python's "%24s" % ("%#16.10g" % ((column - 1) * 0.5, (row - 1) * 2, (v - 20) * -0.025)).
  ASSERT_EQ(df_export_datamat_xyz(&m.m, 1, 1, 20, 0.5, 2, -0.025, "mm", "mm", "um", path.c_str()), 0);
  // The first point has value 0 at column 0, row 0: (0 - 1) * 0.5 = -0.5, (0 - 1) * 2 = -2 and (0
  // - 20) * -0.025 = 0.5. The window's own origin 5, 6 does not enter. Value 20 gives 0 * -0.025,
  // which is a negative zero and prints with its sign.
  EXPECT_EQ(TempDir::read(path),
            "                  X (mm),                  Y (mm),                  Z (um)\n"
            "           -0.5000000000,            -2.000000000,            0.5000000000\n"
            "            0.5000000000,            -2.000000000,            -0.000000000\n"
            "           -0.5000000000,             0.000000000,           -0.2500000000\n"
            "             0.000000000,             0.000000000,           -0.5000000000\n"
            "            0.5000000000,             0.000000000,           -0.7500000000\n");

  for (int i = 0; i < 6; ++i) m.m.matrix[i] = kNoData;
  ASSERT_EQ(df_export_map_xyz(&m.m, 0, 0, 0, 1, 1, 1, nullptr, nullptr, nullptr, path.c_str()), 0);
  // A map with no data at all still succeeds and leaves the heading, and null units drop the
  // brackets.
  EXPECT_EQ(TempDir::read(path), "                       X,                       Y,                       Z\n");
  EXPECT_EQ(df_export_map_xyz(&m.m, 0, 0, 0, 1, 1, 1, nullptr, nullptr, nullptr,
                              (dir / "no/dir.csv").c_str()),
            ERR_CANT_CREATE_FILE);
}

TEST(ExportXyz, WritesProfilesByTheirPixelCoordinates) {
  TempDir dir;
  slice s{};
  s.count = 4;
  ASSERT_EQ(dm_alloc_slice(&s), 0);
  s.items[0] = {10, 20, 4};
  s.items[1] = {11, 20, kNoData};
  s.items[2] = {12, 21, -1};
  s.items[3] = {13, 21, 0x7FFFFFF7};  // the largest value that is data
  std::string path = dir / "s.csv";
  ASSERT_EQ(df_export_slice_xyz(&s, 10, 20, 2, 1, 1, 0.25, nullptr, "px", nullptr, path.c_str()), 0);
  dm_free_slice(&s);
  // The second item is left out. The last is (2147483639 - 2) * 0.25 = 536870909.25, cut to ten
  // digits.
  EXPECT_EQ(TempDir::read(path),
            "                       X,                  Y (px),                       Z\n"
            "             0.000000000,             0.000000000,            0.5000000000\n"
            "             2.000000000,             1.000000000,           -0.7500000000\n"
            "             3.000000000,             1.000000000,             536870909.2\n");
}

}  // namespace

}  // namespace export_xyz_test

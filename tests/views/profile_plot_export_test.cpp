// The text export of a profile plot read back by csv and numpy (tools/read_profile_export.py):
// each layout with and without heads, missing values, the single-vector style, and the refusals,
// after which no file is left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "views/plots/profile_plot_export.h"
#include "support/capture_printf.h"
#include "support/saver_faults.h"
#include "test_data.h"

namespace profile_plot_export_test {
namespace {

const float N = FLT_MAX;

struct Export : ::testing::Test {
  char dir[32] = "/tmp/ts_export_XXXXXX";
  std::vector<std::vector<flt_pnt2>> points = {{{0.5f, 1.25f}, {1.5f, N}, {2.5f, -3.75f}}, {{10, 20}, {N, 40}}};
  CurveCltn curves;
  ProfileExport e;
  Export() {
    EXPECT_NE(mkdtemp(dir), nullptr);
    for (auto& p : points) curves.push_back({int32_t(p.size()), int32_t(p.size()), p.data()});
    e.curves = &curves;
    e.xLabel = "Distance";
    e.yLabel = "Height";
    e.xPrec = 1;  // two decimals
    e.yPrec = 2;  // three decimals
    e.appTitle = "Sample App";
    e.plotTitle = "Profile Plot";
    e.valid = true;
  }
  ~Export() override { rmdir(dir); }
  std::string file(const char* name) const { return std::string(dir) + "/" + name; }
  static std::string text(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static std::vector<std::vector<double>> readBack(const std::string& path, int layout, int skip) {
    const std::string cmd = std::string("/usr/bin/python3 ") + TS_SOURCE_DIR + "/tools/read_profile_export.py " + path + " " +
                            std::to_string(layout) + " " + std::to_string(skip);
    std::vector<std::vector<double>> rows;
    FILE* p = popen(cmd.c_str(), "r");
    char line[8192];
    while (p && std::fgets(line, sizeof line, p)) {
      std::istringstream s(line);
      std::vector<double> r;
      std::string v;
      while (s >> v) r.push_back(v == "nan" ? NAN : std::stod(v));
      rows.push_back(r);
    }
    if (p) pclose(p);
    return rows;
  }
};

TEST_F(Export, EveryLayoutReadsBackAsPlotted) {
  // Row by row, the two vectors side by side; nan for a missing value or a finished vector.
  const std::vector<std::vector<double>> want = {
      {0.5, 1.25, 10, 20}, {1.5, NAN, NAN, 40}, {2.5, -3.75, NAN, NAN}};
  for (int layout : {0, 1, 2}) {
    for (bool header : {true, false}) {
      e.layout = layout;
      const std::string path = file("data.txt");
      ASSERT_EQ(profile_export(e, path.c_str(), header, nullptr), "");
      const auto rows = readBack(path, layout, header ? 3 : 1);
      ASSERT_EQ(rows.size(), want.size()) << "layout " << layout;
      for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(rows[i].size(), want[i].size()) << "layout " << layout << " row " << i;
        for (size_t j = 0; j < want[i].size(); ++j) {
          if (std::isnan(want[i][j]))
            EXPECT_TRUE(std::isnan(rows[i][j])) << "layout " << layout << " row " << i << " cell " << j;
          else
            EXPECT_DOUBLE_EQ(rows[i][j], want[i][j]) << "layout " << layout << " row " << i << " cell " << j;
        }
      }
      std::remove(path.c_str());
    }
  }
}

TEST_F(Export, TheTextOfEachLayout) {
  const std::string path = file("t.txt");
  e.layout = 1;
  ASSERT_EQ(profile_export(e, path.c_str(), true, nullptr), "");
  EXPECT_EQ(text(path),
            "\"Sample App\"\n\"Profile Plot Data\"\n"
            "\"Distance #1\",\"Height #1\",\"Distance #2\",\"Height #2\"\n"
            "0.50,1.250,10.00,20.000\n"
            "1.50,NO_DATA,NO_DATA,40.000\n"
            "2.50,-3.750,      ,         \n");
  e.layout = 2;
  ASSERT_EQ(profile_export(e, path.c_str(), false, nullptr), "");
  EXPECT_EQ(text(path), "\n0.50\t1.250\t10.00\t20.000\n1.50\tNO_DATA  \tNO_DATA  \t40.000\n2.50\t-3.750\t      \t         \n");
  e.layout = 0;
  ASSERT_EQ(profile_export(e, path.c_str(), false, nullptr), "");
  const std::string aligned = text(path);
  EXPECT_NE(aligned.find("                0.50                 1.250                 10.00                20.000 \n"),
            std::string::npos)
      << aligned;
  // The single-vector style: the first vector's complete points; a bearing-ratio plot's x with
  // 10 decimals.
  e.singleVector = true;
  e.tenXDecimals = true;
  e.layout = 1;
  ASSERT_EQ(profile_export(e, path.c_str(), true, nullptr), "");
  EXPECT_EQ(text(path),
            "\"Sample App\"\n\"Profile Plot Data\"\n\"Distance\",\"Height\"\n0.5000000000,1.250\n2.5000000000,-3.750\n");
  // Aligned, with the heads: each head and value 20 wide, two blanks between (Python's "%20s").
  e.tenXDecimals = false;
  e.layout = 0;
  ASSERT_EQ(profile_export(e, path.c_str(), true, nullptr), "");
  EXPECT_EQ(text(path),
            "Sample App\nProfile Plot Data\n            Distance                Height\n"
            "                0.50                 1.250\n                2.50                -3.750\n");
  // Only the first vector counts: a complete point in the second one is no data to print.
  std::vector<flt_pnt2> incomplete{{1, N}}, complete{{1, 2}};
  CurveCltn firstEmpty{{1, 1, incomplete.data()}, {1, 1, complete.data()}};
  e.curves = &firstEmpty;
  EXPECT_EQ(profile_export_has_data(e), 0);
  EXPECT_EQ(profile_export(e, path.c_str(), true, nullptr), " There is no data to print. ");
  e.singleVector = false;
  EXPECT_EQ(profile_export_has_data(e), 1);
  e.curves = &curves;
  std::remove(path.c_str());
  // Saved through the file replacer: the user's umask for a new file, a replaced file's mode kept,
  // and nothing left beside it.
  const SaverModes m = saver_modes(dir, [&](const std::string& p) { return profile_export(e, p.c_str(), false, nullptr).empty(); });
  EXPECT_EQ(m.fresh, m.plain);
  EXPECT_EQ(m.replaced, 0604u);
}

TEST_F(Export, RefusalsLeaveNoFile) {
  const std::string path = file("refused.txt");
  std::vector<std::vector<flt_pnt2>> many(200, {{1, 2}});
  CurveCltn wide;
  for (auto& p : many) wide.push_back({1, 1, p.data()});
  const std::string longLabel(80, 'x');
  const struct {
    const CurveCltn* curves;
    bool valid;
    const char* xLabel;
    const char* message;
  } cases[] = {{&wide, true, "x", "Too many slices to output."},
               {&curves, false, "x", " There is no data to print. "},
               {&curves, true, longLabel.c_str(), " Error. Invalid Parameter. "}};
  for (const auto& k : cases) {
    e.curves = k.curves;
    e.valid = k.valid;
    e.xLabel = k.xLabel;
    EXPECT_EQ(profile_export(e, path.c_str(), true, nullptr), k.message);
    bool printed = false;
    EXPECT_EQ(profile_export(e, nullptr, true, [&](const char*) { return printed = true, 0; }), k.message);
    EXPECT_FALSE(printed);
  }
  DIR* d = opendir(dir);
  int entries = 0;
  while (dirent* ent = readdir(d)) entries += ent->d_name[0] != '.';
  closedir(d);
  EXPECT_EQ(entries, 0);
}

// The edges: an x label of at most 79 characters and a y label below 80; a comma row of 4093
// characters is written and one of 4094 refused; a negative precision writes no decimals.
TEST_F(Export, LabelAndRowLengthEdges) {
  const std::string path = file("edges.txt");
  const std::string l79(79, 'x'), l80(80, 'x');
  const struct {
    const char *x, *y, *message;
  } labels[] = {{l79.c_str(), l79.c_str(), ""},
                {l80.c_str(), "y", " Error. Invalid Parameter. "},
                {"x", l80.c_str(), " Error. Invalid Parameter. "}};
  for (const auto& k : labels) {
    e.xLabel = k.x;
    e.yLabel = k.y;
    EXPECT_EQ(profile_export(e, path.c_str(), true, nullptr), k.message) << std::strlen(k.x) << " " << std::strlen(k.y);
  }
  e.xLabel = "x";
  e.yLabel = "y";
  // "1.00,2.000," is 11 characters, "10.00,2.000," 12: 371 x 11 + 12 = 4093, 370 x 11 + 2 x 12 = 4094.
  e.layout = 1;
  for (int longCells : {1, 2}) {
    std::vector<flt_pnt2> shortPt{{1, 2}}, longPt{{10, 2}};
    CurveCltn row;
    for (int j = 0; j < 372; ++j) {
      const bool isLong = j < longCells;
      row.push_back({1, 1, isLong ? longPt.data() : shortPt.data()});
    }
    e.curves = &row;
    EXPECT_EQ(profile_export(e, path.c_str(), false, nullptr), longCells == 1 ? "" : "Too many slices to output.")
        << row.size() << " vectors";
    if (longCells == 1) {
      EXPECT_EQ(text(path).size(), 1u + 4093u) << "the leading empty line and one row";
    }
  }
  std::vector<flt_pnt2> one{{1.5f, 2.25f}};
  CurveCltn single{{1, 1, one.data()}};
  e.curves = &single;
  e.xPrec = -3;
  e.yPrec = -4;
  ASSERT_EQ(profile_export(e, path.c_str(), false, nullptr), "");
  EXPECT_EQ(text(path), "\n2,2\n");
  std::remove(path.c_str());
}

TEST_F(Export, PrintedFromATemporaryFileThatIsRemoved) {
  setenv("TMPDIR", dir, 1);
  std::string printed, seen;
  EXPECT_EQ(profile_export(e, nullptr, false,
                           [&](const char* f) {
                             seen = f;
                             printed = text(f);
                             return 0;
                           }),
            "");
  unsetenv("TMPDIR");
  EXPECT_EQ(seen.rfind(std::string(dir) + "/TS.", 0), 0u) << seen;
  EXPECT_EQ(printed.substr(0, 1), "\n");
  EXPECT_NE(access(seen.c_str(), F_OK), 0) << "removed after printing";
  // A failed print answers the error's text, and the temporary file goes all the same.
  CapturePrintf quiet;
  setenv("TMPDIR", dir, 1);
  EXPECT_EQ(profile_export(e, nullptr, false,
                           [&](const char* f) {
                             seen = f;
                             return int(ERR_IO);
                           }),
            " Hardware problem. ");
  unsetenv("TMPDIR");
  EXPECT_NE(access(seen.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace profile_plot_export_test

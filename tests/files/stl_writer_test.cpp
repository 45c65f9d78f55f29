// The ASCII STL surface of a height map, read back by admesh (facet count) and checked against
// numpy's vertex list; the frame lines, field widths and refusals by the format's own text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "files/stl_writer.h"
#include "support/counting_alloc.h"
#include "support/run_shell.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace stl_writer_test {

namespace {

struct Map {
  datamat m;
  Map(int w, int h, std::vector<int32_t> values) {
    dm_init_data(&m);
    const windowInfo win{7, 3, int16_t(w), int16_t(h)};  // the camera origin plays no part
    EXPECT_EQ(dm_resize_data(&m, &win, 0), 0);
    for (int i = 0; i < w * h; ++i) m.matrix[i] = values[size_t(i)];
  }
  ~Map() { dm_free_data(&m); }
};

std::string write(const Map& map, double xy, double z, double z0, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(stl_write_height_map(f, &map.m, xy, z, z0), 0);
  std::fclose(f);
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string facetText(const char* v1, const char* v2, const char* v3) {
  return std::string("facet normal 0.0 0.0 1.0\nouter loop\n") + "vertex " + v1 + "\nvertex " + v2 + "\nvertex " + v3 +
         "\nendloop\nendfacet\n";
}

TEST(StlWriter, SmallMapsGiveTheFormatsText) {
  TempDir dir;
  const std::string p = dir.path() + "/s.stl";
  const int32_t X = kNoData;
  // Two facets, (a, b, c) then (b, d, c); 1000 * 0.001 + 5 written right-aligned in 12.
  EXPECT_EQ(write(Map(2, 2, {1000, 0, 0, 0}), 2, 0.001, 5, p),
            "solid\n" +
                facetText("    0.000000     0.000000     6.000000", "    2.000000     0.000000     5.000000",
                          "    0.000000     2.000000     5.000000") +
                facetText("    2.000000     0.000000     5.000000", "    2.000000     2.000000     5.000000",
                          "    0.000000     2.000000     5.000000") +
                "endsolid\n");
  // Corner c = (0, 1) missing: one facet (a, b, d).
  EXPECT_EQ(write(Map(2, 2, {0, 0, X, 0}), 1, 1, 0, p),
            "solid\n" +
                facetText("    0.000000     0.000000     0.000000", "    1.000000     0.000000     0.000000",
                          "    1.000000     1.000000     0.000000") +
                "endsolid\n");
  EXPECT_EQ(write(Map(3, 1, {1, 2, 3}), 1, 1, 0, p), "solid\nendsolid\n");
  EXPECT_EQ(write(Map(1, 3, {1, 2, 3}), 1, 1, 0, p), "solid\nendsolid\n");
  EXPECT_EQ(write(Map(2, 2, {X, X, 0, X}), 1, 1, 0, p), "solid\nendsolid\n");
  EXPECT_EQ(write(Map(2, 2, {0, 0, X, X}), 1, 1, 0, p), "solid\nendsolid\n");
}

TEST(StlWriter, RefusalsAndWriteFailuresAreAnswered) {
  Map map(2, 2, {0, 0, 0, 0});
  EXPECT_EQ(stl_write_height_map(nullptr, &map.m, 1, 1, 0), ERR_INVALID_PARAM);
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(stl_write_height_map(f, nullptr, 1, 1, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(std::ftell(f), 0);
  {
    // Without room for the row table nothing is written.
    CountingAllocator heap;
    heap.fail_after(0);
    EXPECT_EQ(stl_write_height_map(f, &map.m, 1, 1, 0), ERR_NO_MEM);
  }
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
  // A full device refuses the writes: the writer says so instead of reporting success.
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(stl_write_height_map(full, &map.m, 1, 1, 0), ERR_CANT_WRITE_FILE);
  std::fclose(full);
}

// A full map gives 2 (W - 1)(H - 1) facets that admesh reads, and a map with holes numpy's
// vertices, in order.
TEST(StlWriter, OutsideReadersAgree) {
  TempDir dir;
  constexpr int W = 9, H = 6;
  std::vector<int32_t> full(W * H), holes(W * H);
  for (int i = 0; i < W * H; ++i) {
    full[size_t(i)] = 40 * (i % W) - 25 * (i / W) + (i * 7919) % 13;
    holes[size_t(i)] = (i * 31) % 7 == 0 ? kNoData : full[size_t(i)];
  }
  const std::string stl = dir.path() + "/full.stl";
  write(Map(W, H, full), 0.5, 0.01, 2, stl);
  const std::string report = run_shell("admesh " + stl);
  // admesh's table gives the facets it read ("Original") before its own repairs.
  const size_t at = report.find("Number of facets");
  ASSERT_NE(at, std::string::npos) << report;
  int original = -1;
  ASSERT_EQ(std::sscanf(report.c_str() + report.find(':', at), ": %d", &original), 1) << report;
  EXPECT_EQ(original, 2 * (W - 1) * (H - 1)) << report;

  Map m(W, H, holes);
  const std::string text = write(m, 0.5, 0.01, 2, dir.path() + "/holes.stl");
  const std::string raw = dir.path() + "/holes.raw";
  {
    std::ofstream f(raw, std::ios::binary);
    const int32_t head[2] = {W, H};
    f.write(reinterpret_cast<const char*>(head), sizeof head);
    f.write(reinterpret_cast<const char*>(holes.data()), sizeof(int32_t) * W * H);
  }
  ScriptAnswer ref = run_python_cached(TS_STL_SURFACE_REFERENCE, {script_input(raw), "0.5 0.01 2"});
  ASSERT_TRUE(ref.ok()) << ref.text();
  std::istringstream want(ref.out), got(text);
  std::string line;
  size_t n = 0;
  while (std::getline(got, line)) {
    if (line.rfind("vertex", 0) != 0) continue;
    double x, y, z, ex, ey, ez;
    ASSERT_EQ(std::sscanf(line.c_str(), "vertex %lf %lf %lf", &x, &y, &z), 3);
    ASSERT_TRUE(want >> ex >> ey >> ez) << "more vertices than numpy's " << n;
    ASSERT_NEAR(x, ex, 1e-6);
    ASSERT_NEAR(y, ey, 1e-6);
    ASSERT_NEAR(z, ez, 1e-6) << n;
    ++n;
  }
  EXPECT_FALSE(want >> line) << "fewer vertices than numpy's";
  EXPECT_GT(n, size_t(0));
}

}  // namespace

namespace {

// Every vertex line is byte for byte what printf's "%12.6f" makes of its numbers: halves, signs,
// widths beyond twelve, values at the rounding edge.
TEST(StlWriter, NumbersAreThoseOfPrintf) {
  TempDir dir;
  const int32_t values[] = {0, 1, -1, 5, -5, 123456789, -123456789, 2147483000, -2147483000, 7, 999999, -3};
  for (double z : {1e-6, 0.5e-6, 1.0 / 3, 2.5e-7, 1234.5678905, -0.0000005}) {
    Map m(4, 3, std::vector<int32_t>(std::begin(values), std::end(values)));
    const std::string text = write(m, 0.0125, z, -0.0000005, dir.path() + "/p.stl");
    std::istringstream got(text);
    std::string line;
    std::vector<std::string> vertices;
    while (std::getline(got, line))
      if (line.rfind("vertex", 0) == 0) vertices.push_back(line);
    ASSERT_EQ(vertices.size(), size_t(2 * 3 * 2 * 3));
    // The first facet of the first grid square: corners (0, 0), (1, 0), (0, 1).
    const int corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
      const int j = corners[k][0], i = corners[k][1];
      char want[160];
      std::snprintf(want, sizeof want, "vertex %12.6f %12.6f %12.6f", j * 0.0125, i * 0.0125,
                    values[i * 4 + j] * z + -0.0000005);
      EXPECT_EQ(vertices[size_t(k)], want) << z;
    }
  }
}

}  // namespace

}  // namespace stl_writer_test

/*
 * Checks the grid, normalized-point and raw-save writers by writing into a temporary directory and
 * reading the result back. Grid files are split into lines, parsed and compared with heights and
 * slopes recomputed here from the same map, while binary data files go back through
 * df_read_data_file by way of Loaded. The tests share no state, so each builds the maps it needs.
 * Within a test the order counts, because one path is often written several times and a check sees
 * just the latest write. Refused calls are checked by error code and, in several places, by the
 * absence of an output file or the text on stderr.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "file_test_support.h"
#include "files/data_file/data_file.h"
#include "files/data_file/raw_save.h"
#include "files/data_file/zemax_grid_file.h"

namespace zemax_raw_test {

using namespace files_test;

namespace {

// The lines of a grid file, each checked for its CR LF end and returned without it.
std::vector<std::string> crlf_lines(const std::string& text) {
  auto lines = lines_of(text);
  for (std::string& line : lines) {
    // EXPECT_TRUE records a failure and carries on, so the next line has to test the same
    // condition again before it removes a character.
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "CR LF line ends";
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  // The loop strips one CR per line, so a line ending in CR CR LF would pass it with a CR left
  // over; this search catches that.
  EXPECT_EQ(text.find("\r\r"), std::string::npos);
  return lines;
}

// The map is a plane, so the expected height and slopes have a closed form. With 101 pixels and 5
// points, the grid step is 100 / 4 = 25 pixels. The window starts at (7, 9), but the expected
// values use positions inside the map, so the window origin must not enter the result.
TEST(ZemaxGridFile, ResamplesAPlaneWithSlopesPerLensUnit) {
  TempDir dir;
  dfFileHeader h = sample_header();
  h.attr.phase_res = 0;
  Map m(W(7, 9, 101, 101));
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 101; ++x) m.at(x, y) = 1000 * x + 2000 * y;
  // Both holes lie beside a grid point, not on it: the point itself has a height, but its slope
  // needs the missing neighbour, and that alone must flag it.
  m.at(76, 50) = kNoData;  // right-hand neighbour of grid point (3, 2), at pixel (75, 50)
  m.at(51, 75) = kNoData;  // right-hand neighbour of grid point (2, 3), at pixel (50, 75)
  std::string path = dir / "g.zxg";
  ASSERT_EQ(df_write_zemax_grid_file(path.c_str(), &h.attr, &m.m, 5, 5), 0);
  auto lines = crlf_lines(TempDir::read(path));
  ASSERT_EQ(lines.size(), 26u);
  char head[128];
  std::snprintf(head, sizeof head, "5 5 %.9g %.9g 0", h.attr.lateral_res * 25.0 * 1000,
                h.attr.lateral_res * 25.0 * 1000);
  EXPECT_EQ(lines[0], head);

  // The scale is multiplied step by step in float and widened to double afterwards. Doing it all
  // in double would give a slightly different factor.
  float product = 0.5f * 1.0f;
  product = product * h.attr.wavelength_in;
  const double height = double(product) / 4096 * 1000;     // millimetres per count
  const double pixel = double(h.attr.lateral_res) * 1000;  // millimetres per pixel
  int flagged = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      const std::string& line = lines[size_t(1 + i * 5 + j)];
      bool border = i == 0 || j == 0 || i == 4 || j == 4;
      bool hole = (j == 3 && i == 2) || (j == 2 && i == 3);
      if (border || hole) {
        EXPECT_EQ(line, "0 0 0 0 1") << i << " " << j;
        ++flagged;
        continue;
      }
      double z, dx, dy, dxy;
      int flag;
      ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %lf %d", &z, &dx, &dy, &dxy, &flag), 5);
      EXPECT_EQ(flag, 0);
      // Relative to the centre (pixel 50, 50); slopes of 1000 and 2000 counts per pixel, in
      // millimetres per millimetre. "%g" keeps six significant digits.
      auto near = [](double got, double want) { return std::abs(got - want) <= std::abs(want) * 1e-5; };
      // The tolerance is purely relative, so at the centre, where the wanted height is 0, the file
      // has to hold exactly 0.
      EXPECT_TRUE(near(z, (1000.0 * 25 * (j - 2) + 2000.0 * 25 * (i - 2)) * height)) << line;
      EXPECT_TRUE(near(dx, 1000 * height / pixel)) << line;
      EXPECT_TRUE(near(dy, 2000 * height / pixel)) << line;
      EXPECT_NEAR(dxy, 0.0, 1e-9) << line;  // a plane has no twist: only floating-point noise
    }
  EXPECT_EQ(flagged, 18);  // the 16 on the border and the two whose samples reach a hole
}

TEST(ZemaxGridFile, SlopesScaleWithThePixelSize) {
  // The same twisted map written for pixels of one size and of twice that size: the slopes halve
  // and the cross derivative (per millimetre squared) quarters; the sags stay.
  TempDir dir;
  dfFileHeader h = sample_header();
  Map m(W(0, 0, 41, 41));
  // The x * y term gives the map a cross derivative, which a plane lacks. The largest value, at
  // (40, 40), is 400,120,000 and still fits in 32 bits.
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) m.at(x, y) = 1000 * x + 2000 * y + 250000 * x * y;
  std::vector<std::string> lines[2];
  for (int k = 0; k < 2; ++k) {
    dfAttr a = h.attr;
    a.lateral_res = float(2e-6 * (k + 1));
    std::string path = dir / ("s" + std::to_string(k) + ".zxg");
    ASSERT_EQ(df_write_zemax_grid_file(path.c_str(), &a, &m.m, 5, 5), 0);
    lines[k] = crlf_lines(TempDir::read(path));
    ASSERT_EQ(lines[k].size(), 26u);
  }
  int twisted = 0;
  for (size_t n = 1; n < 26; ++n) {
    double v[2][4];
    int flag[2];
    for (int k = 0; k < 2; ++k)
      ASSERT_EQ(std::sscanf(lines[k][n].c_str(), "%lf %lf %lf %lf %d", &v[k][0], &v[k][1], &v[k][2], &v[k][3],
                            &flag[k]), 5);
    ASSERT_EQ(flag[0], flag[1]);
    if (flag[0]) continue;
    auto near = [](double got, double want) { return std::abs(got - want) <= std::abs(want) * 2e-5; };
    // Heights do not depend on the pixel size, so both files must print the same number. The
    // slopes and cross derivative below are compared with a tolerance, because each side was
    // rounded to six digits separately before the factor 2 or 4 is applied.
    EXPECT_EQ(v[0][0], v[1][0]) << n;
    EXPECT_TRUE(near(v[0][1], 2 * v[1][1])) << lines[0][n] << " / " << lines[1][n];
    EXPECT_TRUE(near(v[0][2], 2 * v[1][2])) << lines[0][n] << " / " << lines[1][n];
    EXPECT_TRUE(near(v[0][3], 4 * v[1][3])) << lines[0][n] << " / " << lines[1][n];
    twisted += v[0][3] != 0;
  }
  // Guards against an empty pass: if every point were flagged, or every cross derivative were 0,
  // the comparisons above would hold without testing the factor of 4.
  EXPECT_GT(twisted, 0);
}

TEST(ZemaxGridFile, DerivativesAreTheCentralDifferencesOfTheMap) {
  // Grid points on whole pixels (200 pixels in 10 steps): between them the map is interpolated
  // bilinearly, so the slopes are numpy's gradient (v[x + 1] - v[x - 1]) / 2 and the cross
  // derivative the gradient of the gradient. Taken from interpolations rounded to whole counts,
  // the slopes were off by up to 25 counts per pixel and the cross derivative was 0 or +-2500.
  TempDir dir;
  dfFileHeader h = sample_header();
  h.attr.phase_res = 0;
  Map m(W(0, 0, 201, 201));
  for (int y = 0; y < 201; ++y)
    for (int x = 0; x < 201; ++x)
      m.at(x, y) = int32_t(std::lround(3e5 * std::sin(x / 37.0) * std::cos(y / 53.0) + 0.3 * (x - 90) * (y - 120)));
  const std::string path = dir / "smooth.zxg";
  ASSERT_EQ(df_write_zemax_grid_file(path.c_str(), &h.attr, &m.m, 11, 11), 0);
  const auto lines = crlf_lines(TempDir::read(path));
  ASSERT_EQ(lines.size(), 122u);
  float product = 0.5f * 1.0f;
  product = product * h.attr.wavelength_in;
  const double height = double(product) / 4096 * 1000, pixel = double(h.attr.lateral_res) * 1000;
  auto v = [&](int x, int y) { return double(m.at(x, y)); };
  for (int i = 1; i < 10; ++i)
    for (int j = 1; j < 10; ++j) {
      // With 11 points over 201 pixels the step is 200 / 10 = 20, so no grid point falls between
      // pixels. The reference, point 5 in each direction, is pixel (100, 100), whose height is
      // subtracted from the first term below.
      const int x = 20 * j, y = 20 * i;
      double got[4];
      int flag;
      const std::string& line = lines[size_t(1 + i * 11 + j)];
      ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %lf %d", &got[0], &got[1], &got[2], &got[3], &flag), 5);
      ASSERT_EQ(flag, 0) << line;
      const double want[4] = {(v(x, y) - v(100, 100)) * height, (v(x + 1, y) - v(x - 1, y)) / 2 * height / pixel,
                              (v(x, y + 1) - v(x, y - 1)) / 2 * height / pixel,
                              (v(x + 1, y + 1) - v(x - 1, y + 1) - v(x + 1, y - 1) + v(x - 1, y - 1)) / 4 * height /
                                  (pixel * pixel)};
      // The small absolute term keeps the limit above zero where a wanted value is close to 0 and
      // a relative limit would shrink to nothing.
      for (int k = 0; k < 4; ++k)  // "%g": six significant digits
        EXPECT_NEAR(got[k], want[k], 1e-5 * std::abs(want[k]) + 1e-12) << "term " << k << ": " << line;
    }
}

// The counts per fringe follow the phase resolution (4096, 32768, and 131072 for every other
// value), and the reference is grid point ((n + 1) / 2 - 1) in each direction, also for an even n.
TEST(ZemaxGridFile, HeightPerCountAndTheReferencePoint) {
  TempDir dir;
  dfFileHeader h = sample_header();
  Map m(W(0, 0, 41, 41));
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) m.at(x, y) = 1000 * x + 100000 * y;
  struct Case {
    int16_t phase_res;
    double per_fringe;
    int ny, nx;
    int ref_row, ref_col;
  } const cases[] = {{0, 4096, 5, 5, 2, 2},   {1, 32768, 5, 5, 2, 2}, {2, 131072, 5, 5, 2, 2},
                     {3, 131072, 5, 5, 2, 2}, {-1, 131072, 5, 5, 2, 2}, {1, 32768, 5, 6, 2, 2},
                     {1, 32768, 6, 5, 2, 2},  {1, 32768, 4, 4, 1, 1}};
  const std::string path = dir / "r.zxg";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phase_res << " " << c.ny << "x" << c.nx);
    h.attr.phase_res = c.phase_res;
    ASSERT_EQ(df_write_zemax_grid_file(path.c_str(), &h.attr, &m.m, c.ny, c.nx), 0);
    const auto lines = crlf_lines(TempDir::read(path));
    // All cases write to the same path. The last grid, 4 x 4, is shorter than the 6 x 5 one before
    // it, so leftover lines from an earlier case would break this count.
    ASSERT_EQ(lines.size(), size_t(1 + c.ny * c.nx));
    float product = h.attr.intf_scale_factor * h.attr.obliquity_factor;
    product = product * h.attr.wavelength_in;
    const double height = double(product) / c.per_fringe * 1000;
    // Grid step in pixels, which need not be whole: 6 points give 40 / 5 = 8, but 4 points give
    // 13.33. In the 4 x 4 case the reference then lies at about 1,346,666.67 counts, which is why
    // the check below allows one extra count.
    const double cx = 40.0 / (c.nx - 1), cy = 40.0 / (c.ny - 1);
    for (int i = 1; i < c.ny - 1; ++i)
      for (int j = 1; j < c.nx - 1; ++j) {
        double z;
        ASSERT_EQ(std::sscanf(lines[size_t(1 + i * c.nx + j)].c_str(), "%lf", &z), 1);
        const double want = (1000.0 * cx * (j - c.ref_col) + 100000.0 * cy * (i - c.ref_row)) * height;
        // The reference value is a whole count: off the pixels it may differ by up to one.
        EXPECT_NEAR(z, want, 1e-5 * std::abs(want) + height) << i << " " << j;
      }
  }
}

TEST(ZemaxGridFile, RefusesWithoutAFile) {
  TempDir dir;
  dfFileHeader h = sample_header();
  Map m(W(0, 0, 11, 11));
  for (int i = 0; i < m.count(); ++i) m.m.matrix[i] = 5;
  std::string path = dir / "g.zxg";
  Map hole(W(0, 0, 11, 11));
  for (int i = 0; i < hole.count(); ++i) hole.m.matrix[i] = 5;
  // With 3 x 3 points over 11 pixels the step is 5, so pixel (5, 5) is both the reference and the
  // only inner point. Losing it makes the whole call fail instead of flagging one point.
  hole.at(5, 5) = kNoData;
  EXPECT_EQ(df_write_zemax_grid_file(path.c_str(), &h.attr, &hole.m, 3, 3), ERR_CORRUPT_DATA_FILE);
  dfAttr no_lateral = h.attr;
  no_lateral.lateral_res = 0;
  EXPECT_EQ(df_write_zemax_grid_file(path.c_str(), &no_lateral, &m.m, 3, 3), ERR_LATERAL_RES_UNKNOWN);
  EXPECT_EQ(df_write_zemax_grid_file(path.c_str(), &h.attr, nullptr, 3, 3), ERR_INVALID_PARAM);
  EXPECT_EQ(df_write_zemax_grid_file(path.c_str(), &h.attr, &m.m, 1, 3), ERR_INVALID_PARAM);
  // Has to come before the successful write below, which creates a file at this same path.
  EXPECT_FALSE(exists(path));

  // A flat map: every inner point at zero height and slope.
  ASSERT_EQ(df_write_zemax_grid_file(path.c_str(), &h.attr, &m.m, 5, 5), 0);
  auto lines = lines_of(TempDir::read(path));
  EXPECT_EQ(lines[7], "0 0 0 0 0\r");
}

TEST(NormalizedPoints, ScalesValidPointsBetweenValleyAndPeak) {
  TempDir dir;
  Map m(W(3, 4, 2, 2));
  m.at(0, 0) = -100;
  m.at(1, 0) = 100;
  m.at(0, 1) = 300;
  m.at(1, 1) = kNoData;
  std::string path = dir / "n.txt";
  ASSERT_EQ(df_write_normalized_points(path.c_str(), &m.m), 0);
  // The file gives the number of valid points, then x, y and scaled value for each, then the
  // valley and the range. Here the valley is -100 and the range 300 - (-100) = 400, so 100 becomes
  // 200 / 400 = 0.5. Positions count from the map's corner, not from the window origin (3, 4), and
  // the missing point is left out.
  EXPECT_EQ(TempDir::read(path), "3\n0 0 0\n1 0 0.5\n0 1 1\n-100\n400\n");

  for (int i = 0; i < 4; ++i) m.m.matrix[i] = i == 3 ? kNoData : 7;  // flat: no range
  ASSERT_EQ(df_write_normalized_points(path.c_str(), &m.m), 0);
  // With a range of 0 there is nothing to divide by, so the points are written as 0 and the valley
  // 7 keeps the actual level.
  EXPECT_EQ(TempDir::read(path), "3\n0 0 0\n1 0 0\n0 1 0\n7\n0\n");

  for (int i = 0; i < 4; ++i) m.m.matrix[i] = kNoData;
  std::string none = dir / "none.txt";
  EXPECT_EQ(df_write_normalized_points(none.c_str(), &m.m), ERR_ALL_BAD_DATA);
  EXPECT_FALSE(exists(none));
  EXPECT_EQ(df_write_normalized_points(none.c_str(), nullptr), ERR_INVALID_PARAM);
}

// Reads a data file in its constructor, putting attributes, heights and intensity frames into its
// members. Nothing is thrown or asserted on failure: the result stays in err, which a test has to
// check itself. A file saved from frames alone leaves m.m.matrix null.
struct Loaded {
  dfAttr a;
  Map m;
  Frames f;
  int err;
  explicit Loaded(const std::string& path) {
    err = df_read_data_file(path.c_str(), nullptr, &a, &f.a, &m.m);
  }
};

TEST(RawSave, SavesMapsWithTheDefaultHeader) {
  TempDir dir;
  Map m(W(10, 20, 100, 50));
  for (int i = 0; i < m.count(); ++i) m.m.matrix[i] = i;
  std::string path = dir / "d.dat";
  ASSERT_EQ(u_save_data(&m.m, path.c_str()), 0);
  Loaded l(path);
  ASSERT_EQ(l.err, 0);
  // The camera size is derived from the window so that it just encloses it: 10 + 100 = 110 wide
  // and 20 + 50 = 70 high.
  EXPECT_EQ(l.a.camera_width, 110);
  EXPECT_EQ(l.a.camera_height, 70);
  EXPECT_EQ(l.a.intf_scale_factor, 0.5f);
  EXPECT_EQ(l.a.wavelength_in, 6.328e-7f);
  EXPECT_EQ(l.a.obliquity_factor, 1.0f);
  EXPECT_EQ(l.m.m.matrix[4999], 4999);

  CaptureStderr err;
  EXPECT_EQ(u_save_data(&m.m, nullptr), ERR_INVALID_PARAM);
  EXPECT_EQ(u_save_data(nullptr, path.c_str()), ERR_ALL_BAD_DATA);
  EXPECT_EQ(err.take(), "u_save_data: Could not save file (null)\nu_save_data: Could not save file " + path + "\n");
}

TEST(RawSave, ConvertsOtherRecords) {
  TempDir dir;
  std::string path = dir / "c.dat";

  floatmat fm{};
  fm.window = W(0, 0, 4, 1);
  ASSERT_EQ(dm_alloc_float(&fm), 0);
  // Scaled by 1000, the first two come to about 1.23 and -2.5 and are stored as 1 and -3, so
  // values are rounded, not cut off. 3e9 is beyond the 32-bit range even before scaling.
  float fv[4] = {0.0012345f, -0.0025f, kNoFloat, 3e9f};
  std::memcpy(fm.matrix, fv, sizeof fv);
  ASSERT_EQ(u_save_float(&fm, path.c_str(), 1000.0f), 0);
  dm_free_float(&fm);
  {
    Loaded l(path);
    std::vector<int32_t> got(l.m.m.matrix, l.m.m.matrix + 4);
    EXPECT_EQ(got, (std::vector<int32_t>{1, -3, kNoData, kNoData}));  // out of range: no data
  }

  doublemat dbl{};
  dbl.window = W(0, 0, 3, 1);
  ASSERT_EQ(dm_alloc_double(&dbl), 0);
  double dv[3] = {-1.5, 2.4, kNoDouble};
  std::memcpy(dbl.matrix, dv, sizeof dv);
  ASSERT_EQ(u_save_double(&dbl, path.c_str(), 1.0), 0);
  dm_free_double(&dbl);
  {
    Loaded l(path);
    std::vector<int32_t> got(l.m.m.matrix, l.m.m.matrix + 3);
    EXPECT_EQ(got, (std::vector<int32_t>{-2, 2, kNoData}));
  }

  shortmat sm{};
  sm.window = W(0, 0, 3, 1);
  ASSERT_EQ(dm_alloc_short(&sm), 0);
  // Both ends of the 16-bit range, -32768 and 32767, are read as missing points, while -32767 is
  // an ordinary height and must survive.
  int16_t sv[3] = {-32768, 32767, -32767};
  std::memcpy(sm.matrix, sv, sizeof sv);
  ASSERT_EQ(u_save_short(&sm, path.c_str()), 0);
  {
    Loaded l(path);
    std::vector<int32_t> got(l.m.m.matrix, l.m.m.matrix + 3);
    EXPECT_EQ(got, (std::vector<int32_t>{kNoData, kNoData, -32767}));
  }

  slice s{};
  s.count = 4;
  ASSERT_EQ(dm_alloc_slice(&s), 0);
  for (int i = 0; i < 4; ++i) s.items[i] = {i, 0, i + 1};
  ASSERT_EQ(u_save_slice(&s, path.c_str()), 0);
  dm_free_slice(&s);
  {
    Loaded l(path);
    ASSERT_EQ(l.m.count(), 16);
    // Four items become a 4 x 4 map: item i supplies column i with its last value, i + 1, and
    // every row repeats the same profile.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(l.m.at(c, r), c + 1);
  }

  // Here the values run down the rows instead of along the columns, and 1.9 is stored as 1: this
  // path truncates where u_save_float rounds.
  float values[4] = {1.9f, 2, 3, 4};
  ASSERT_EQ(u_save_float_array(values, 4, path.c_str()), 0);
  {
    Loaded l(path);
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(l.m.at(c, 0), 1);
      EXPECT_EQ(l.m.at(c, 3), 4);
    }
  }

  Map m(W(5, 5, 3, 1));
  m.at(0, 0) = 10;
  m.at(1, 0) = 20;
  m.at(2, 0) = 30;
  // The matrix allocated earlier for three points is reused. Only the origin moves, to match the
  // height map's window, so the storage still fits.
  sm.window = W(5, 5, 3, 1);
  int16_t region[3] = {1, 3, 2};
  std::memcpy(sm.matrix, region, sizeof region);
  struct Case {
    int mode;
    std::vector<int32_t> want;
  } cases[] = {{1, {10, kNoData, kNoData}},
               {2, {10, 20, kNoData}},
               {3, {10, 20, kNoData}},
               // a match mode the region copy does not know copies nothing; the save goes on
               {0, {kNoData, kNoData, kNoData}},
               {4, {kNoData, kNoData, kNoData}}};
  for (const Case& c : cases) {
    ASSERT_EQ(u_save_region(&m.m, &sm, 1, c.mode, path.c_str()), 0);
    Loaded l(path);
    std::vector<int32_t> got(l.m.m.matrix, l.m.m.matrix + 3);
    EXPECT_EQ(got, c.want) << c.mode;
  }
  dm_free_short(&sm);

  Frames f(W(0, 0, 2, 2), 3);
  for (int i = 0; i < 12; ++i) f.a.matrix[i] = uint16_t(i);
  ASSERT_EQ(u_save_inten(&f.a, path.c_str()), 0);
  {
    Loaded l(path);
    EXPECT_EQ(l.m.m.matrix, nullptr);
    ASSERT_EQ(l.f.count(), 12);
    EXPECT_EQ(l.f.a.matrix[11], 11);
  }
  CaptureStderr err;
  // A null argument gives ERR_BAD_PARAM here, but ERR_INVALID_PARAM from the two calls that
  // follow. The three messages are compared as one string, so the calls must stay in this order.
  EXPECT_EQ(u_save_inten(nullptr, path.c_str()), ERR_BAD_PARAM);
  EXPECT_EQ(u_save_float(nullptr, path.c_str(), 1), ERR_INVALID_PARAM);
  EXPECT_EQ(u_save_short(&sm, nullptr), ERR_INVALID_PARAM);
  EXPECT_EQ(err.take(),
            "u_save_inten: Could not save file " + path + "\nu_save_float: Could not save file " + path +
                "\nu_save_short: Could not save file (null)\n");
}

// The last run of digits is raised by one in place and keeps its width: 09 becomes 10, and 99
// wraps to 00 instead of growing to 100, so the name never gets longer. A name without digits is
// left alone and still returns 0.
TEST(RawSave, IncrementsTheLastNumberOfAName) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"scan_09.dat", "scan_10.dat"},
      {"scan_99.dat", "scan_00.dat"},
      {"a7b3", "a7b4"},
      {"name.dat", "name.dat"},
      {"", ""},
      {"x12345678901234567899.dat", "x12345678901234567900.dat"},
      {"x99999999999999999999", "x99999000000000000000"},  // only the last 15 digits count
  };
  for (const Case& c : cases) {
    char text[64];
    std::strcpy(text, c.in);
    EXPECT_EQ(u_increment_name_number(text), 0);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST(DatasetFiles, AppendsAndSplits) {
  TempDir dir;
  Map a(W(0, 0, 2, 2)), b(W(0, 0, 3, 1)), c(W(1, 1, 1, 1));
  for (int i = 0; i < 4; ++i) a.m.matrix[i] = i;
  for (int i = 0; i < 3; ++i) b.m.matrix[i] = 10 + i;
  c.m.matrix[0] = 99;
  // These are struct copies that point at the matrices owned by a and b, so both maps must outlive
  // the write.
  datamat two[2] = {a.m, b.m};
  dfAttr attrs[2];
  std::memset(attrs, 0, sizeof attrs);
  std::string multi = dir / "multi.dat", single = dir / "single.dat", out = dir / "out.dat";
  ASSERT_EQ(df_w_mult_bin_dataset(multi.c_str(), 2, nullptr, 1, nullptr, attrs, nullptr, two), 0);
  ASSERT_EQ(u_save_data(&c.m, single.c_str()), 0);
  ASSERT_EQ(df_append_dataset_file(multi.c_str(), single.c_str(), out.c_str(), 0), 0);

  std::string base = dir / "part";
  ASSERT_EQ(df_split_dataset_file(out.c_str(), base.c_str(), 0), 0);
  const char* names[3] = {"part_00.dat", "part_01.dat", "part_02.dat"};
  // The first height of each part identifies its source: 0 and 10 come from the two original sets
  // and 99 from the appended one, which must be last.
  const int32_t firsts[3] = {0, 10, 99};
  for (int i = 0; i < 3; ++i) {
    Loaded l(dir / names[i]);
    ASSERT_EQ(l.err, 0) << names[i];
    EXPECT_EQ(l.m.m.matrix[0], firsts[i]);
  }
  EXPECT_FALSE(exists(dir / "part_03.dat"));

  // A file that already holds 30 data sets takes no more.
  datamat thirty[30];
  dfAttr attrs30[30];
  std::memset(attrs30, 0, sizeof attrs30);
  // All thirty entries share the single matrix of c, which is enough since only the number of sets
  // matters here.
  for (int i = 0; i < 30; ++i) thirty[i] = c.m;
  ASSERT_EQ(df_w_mult_bin_dataset(multi.c_str(), 30, nullptr, 1, nullptr, attrs30, nullptr, thirty), 0);
  std::string full = dir / "full.dat";
  EXPECT_EQ(df_append_dataset_file(multi.c_str(), single.c_str(), full.c_str(), 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_FALSE(exists(full));
  // 29 take the thirtieth.
  ASSERT_EQ(df_w_mult_bin_dataset(multi.c_str(), 29, nullptr, 1, nullptr, attrs30, nullptr, thirty), 0);
  EXPECT_EQ(df_append_dataset_file(multi.c_str(), single.c_str(), full.c_str(), 0), 0);
  ASSERT_EQ(df_split_dataset_file(full.c_str(), base.c_str(), 0), 0);
  // Part numbers start at 00, so the thirtieth set is part_29.
  EXPECT_TRUE(exists(dir / "part_29.dat"));
  EXPECT_FALSE(exists(dir / "part_30.dat"));
  EXPECT_EQ(df_append_dataset_file((dir / "missing.dat").c_str(), single.c_str(), full.c_str(), 0),
            ERR_CANT_OPEN_FILE);
}

}  // namespace

}  // namespace zemax_raw_test

/*
 * Checks the writing and reading of SDF height maps by passing small files through a temporary
 * directory and comparing text lines, header fields and counts. Text files come from
 * df_write_sdf_file or are spelled out in the tests, while binary ones are assembled byte by byte,
 * since the tests call no binary writer. Two readers are exercised: df_read_sdf_file, which wants
 * the trailer after the data, and df_read_sdf, which also takes files without one. Refused reads
 * must give the exact error code and leave the map's matrix null. The date and line-splitting
 * helpers are called directly, without files.
 */
#include "files/data_file/sdf_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "file_test_support.h"
#include "support/counting_alloc.h"

namespace sdf_file_test {

using namespace files_test;

namespace {

// The fixture's map: 5 x 5 at (10, 20), values -500, -400, ... with one point without data.
void fill_sample(Map& m) {
  // Counts run from -500 at index 0 through 0 at index 5 to 1900 at index 24. The negative minimum
  // gives the file an offset other than 0. Index 7, the third point of the second row, would have
  // been 200.
  for (int i = 0; i < 25; ++i) m.m.matrix[i] = i * 100 - 500;
  m.m.matrix[7] = kNoData;
}

TEST(SdfFile, WritesTheFixture) {
  TempDir dir;
  dfFileHeader h = sample_header();
  Map m(W(10, 20, 5, 5));
  fill_sample(m);
  std::string path = dir / "s.sdf";
  ASSERT_EQ(df_write_sdf_file(path.c_str(), &h.sw, &h.attr, nullptr, &m.m), 0);
  auto got = lines_of(TempDir::read(path));
  auto want = lines_of(fixture("sample.sdf"));
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // Only the length and the prefix of this line can be compared, as its digits change from run
    // to run.
    if (i == 3) {  // the modification date is now
      EXPECT_EQ(got[i].size(), std::string("ModDate = 161220261949").size());
      EXPECT_EQ(got[i].rfind("ModDate = ", 0), 0u);
      continue;
    }
    EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  }
}

TEST(SdfFile, ReadsTheFixtureBackToTheSameCounts) {
  Map m;
  Frames f(W(0, 0, 2, 2), 1);
  // The frames are freed before the read, so the null matrix checked at the end shows that reading
  // a file without intensity frames allocates none.
  dm_free_ac(&f.a);
  swinfo sw;
  dfAttr a;
  ASSERT_EQ(df_read_sdf_file(fixture_path("sample.sdf").c_str(), &sw, &a, &f.a, &m.m), 0);
  Map expect(W(10, 20, 5, 5));
  fill_sample(expect);
  EXPECT_EQ(m.m.window.x, 10);
  EXPECT_EQ(m.m.window.y, 20);
  ASSERT_EQ(m.count(), 25);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(m.m.matrix[i], expect.m.matrix[i]) << i;
  dfFileHeader h = sample_header();
  EXPECT_EQ(a.phase_res, 1);
  EXPECT_EQ(a.wavelength_in, h.attr.wavelength_in);
  // 70000 does not fit in 16 bits (it would come back as 4464), so this also checks that the
  // serial number keeps its full width.
  EXPECT_EQ(a.sys_serial2, 70000);
  EXPECT_STREQ(a.part_name, "Window 3");
  // The twelve-digit dates of the SDF header carry neither weekday nor seconds, so "Fri" and ":41"
  // could not be rebuilt from them.
  EXPECT_STREQ(sw.date, "Fri Jul 08 09:21:41 2011");  // the trailer restores the header
  EXPECT_EQ(f.a.matrix, nullptr);
}

TEST(SdfFile, RoundTripsFinePhaseResolution) {
  TempDir dir;
  dfFileHeader h = sample_header();
  h.attr.phase_res = 2;
  Map m(W(0, 0, 7, 3));
  // The smallest value is 12, at index 0, yet the offset expected below is 0: a positive minimum
  // is not subtracted.
  for (int i = 0; i < m.count(); ++i) m.m.matrix[i] = (i * 7919) % 40000 + 12;  // all positive
  std::string path = dir / "fine.sdf";
  ASSERT_EQ(df_write_sdf_file(path.c_str(), &h.sw, &h.attr, nullptr, &m.m), 0);
  std::string text = TempDir::read(path);
  char zscale[64];
  // The float suffix on the wavelength matters: ten significant digits are printed, more than a
  // float holds, so a double constant could give other digits. Halving and dividing by 131072, a
  // power of two, add no rounding of their own.
  std::snprintf(zscale, sizeof zscale, "Zscale = %12.10g\n", double(0.5f * 6.328e-7f / 131072.0f));
  EXPECT_NE(text.find(zscale), std::string::npos);
  EXPECT_NE(text.find("Data Offset = 0\n"), std::string::npos);
  Map back;
  swinfo sw;
  dfAttr a;
  ASSERT_EQ(df_read_sdf_file(path.c_str(), &sw, &a, nullptr, &back.m), 0);
  for (int i = 0; i < m.count(); ++i) EXPECT_EQ(back.m.matrix[i], m.m.matrix[i]) << i;
}

TEST(SdfFile, WritesTenValuesToALine) {
  TempDir dir;
  dfFileHeader h = sample_header();
  // 20 is an exact multiple of ten and must not leave an empty line before the "*"; 25 leaves a
  // last line of five values. The data starts at index 14 in both files.
  for (int n : {20, 25}) {
    Map m(W(0, 0, n, 1));
    for (int i = 0; i < n; ++i) m.m.matrix[i] = i;
    std::string path = dir / "l.sdf";
    ASSERT_EQ(df_write_sdf_file(path.c_str(), nullptr, &h.attr, nullptr, &m.m), 0);
    auto lines = lines_of(TempDir::read(path));
    EXPECT_EQ(lines[14], "0 1 2 3 4 5 6 7 8 9 ");
    EXPECT_EQ(lines[16], n == 25 ? "20 21 22 23 24 " : "*");
    EXPECT_EQ(lines[n == 25 ? 17 : 16], "*");
  }
  // A null map is refused before the file is created, so a failed call leaves nothing on disk.
  EXPECT_EQ(df_write_sdf_file((dir / "none.sdf").c_str(), nullptr, &h.attr, nullptr, nullptr),
            ERR_INVALID_PARAM);
  EXPECT_FALSE(exists(dir / "none.sdf"));
}

// The offset is the smallest value only when that is below zero; every value from 0x7FFFFFF8 up
// has no data and is written as the unsigned form of -1.
TEST(SdfFile, WritesValuesAboveTheOffsetAndMarksPointsWithoutData) {
  TempDir dir;
  dfFileHeader h = sample_header();
  // A written number is the value less the offset. With offset -1, the value -1 becomes 0 and
  // 0x7FFFFFF6 (2147483638) becomes 2147483639. Points without data skip the subtraction and
  // become 4294967295.
  struct Case {
    std::vector<int32_t> values;
    const char* offset;
    const char* line;
  } cases[] = {
      {{-1, 0, 0x7FFFFFF6, 0x7FFFFFF7, 0x7FFFFFF8, 0x7FFFFFFF}, "Data Offset = -1",
       "0 1 2147483639 2147483640 4294967295 4294967295 "},
      {{0, 5, 2}, "Data Offset = 0", "0 5 2 "},
      {{1, 5, 2}, "Data Offset = 0", "1 5 2 "},
  };
  for (const Case& c : cases) {
    Map m(W(0, 0, int(c.values.size()), 1));
    for (size_t i = 0; i < c.values.size(); ++i) m.m.matrix[i] = c.values[i];
    std::string path = dir / "o.sdf";
    ASSERT_EQ(df_write_sdf_file(path.c_str(), nullptr, &h.attr, nullptr, &m.m), 0);
    auto lines = lines_of(TempDir::read(path));
    // Stops the test before the fixed indices below run past the end of a short file.
    ASSERT_GT(lines.size(), 16u);
    EXPECT_EQ(lines[14], c.line) << c.offset;
    EXPECT_EQ(lines[15], "*") << c.offset;
    EXPECT_EQ(lines[16], c.offset);
  }
}

TEST(SdfFile, ForeignTextFilesNeedTheTrailer) {
  TempDir dir;
  std::string path = dir / "foreign.sdf";
  TempDir::write(path,
       "aBCR-1.0\nManufacID = Other ; a comment\nCreateDate = 010120001200\nNumPoints = 3\n"
       "NumProfiles = 1\nXscale = 1e-6\nYscale = 1e-6\nZscale = 1e-9\nZresolution = 1e-9\n"
       "DataType = ulongint\n*\n1 2 3\n*\n");
  Map m;
  swinfo sw;
  dfAttr a;
  // The reader reports the reason on standard output, so the capture both checks the message and
  // keeps it out of the test log.
  testing::internal::CaptureStdout();
  EXPECT_EQ(df_read_sdf_file(path.c_str(), &sw, &a, nullptr, &m.m), ERR_CORRUPT_DATA_FILE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Missing required fields.\n");
  EXPECT_EQ(m.m.matrix, nullptr);
}

TEST(SdfFile, ChecksTheHeaderSection) {
  TempDir dir;
  // A valid start without the closing "*", to which most cases add a single fault.
  std::string head = "aBCR-1.0\nNumPoints = 2\nNumProfiles = 2\nZresolution = 1e-9\n";
  // The two size cases fail for different reasons: 40000 points in a row exceed what a map can
  // hold, while 30000 x 30000 passes that limit but asks for 900 million points from a file that
  // has one.
  struct Case {
    const char* what;
    std::string text;
    int err;
  } cases[] = {
      {"scales differ", head + "Xscale = 1\nYscale = 2\n*\n", ERR_BAD_PARAM},
      {"unknown data type", head + "DataType = complex\n*\n", ERR_BAD_PARAM},
      {"no end of header", head, ERR_PREMATURE_EOF},
      {"too short to tell", "aBC", ERR_PREMATURE_EOF},
      {"too wide for a map", "aBCR-1.0\nNumPoints = 40000\nNumProfiles = 1\nDataType=2\n*\n0\n*\n",
       ERR_DATASET_DIM_TOO_LARGE},
      {"more points than the file holds",
       "aBCR-1.0\nNumPoints = 30000\nNumProfiles = 30000\nDataType=2\n*\n0\n*\n", ERR_PREMATURE_EOF},
      {"a point that is not a number", head + "DataType = 2\n*\n1 x 3 4\n*\n", ERR_CORRUPT_DATA_FILE},
  };
  CountingAllocator counter;
  for (const Case& c : cases) {
    std::string path = dir / "h.sdf";
    TempDir::write(path, c.text);
    Map m;
    dfFileHeader h;
    testing::internal::CaptureStdout();
    EXPECT_EQ(df_read_sdf(path.c_str(), &h, nullptr, &m.m), c.err) << c.what;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.m.matrix, nullptr) << c.what;
    // Checked while the map is still in scope, so its cleanup cannot hide a buffer that a refused
    // read left allocated.
    EXPECT_EQ(counter.live_bytes(), 0u) << c.what;
  }
  dfFileHeader h;
  EXPECT_EQ(df_read_sdf((dir / "missing.sdf").c_str(), &h, nullptr, nullptr), ERR_CANT_OPEN_FILE);
}

// A binary file of little-endian numbers, as other programs write it.
std::string binary_sdf(uint16_t points, uint16_t profiles, double scale, double zres,
                       uint8_t type, const std::string& data, double zscale = 1e-9) {
  // The header takes 81 bytes and the data follows directly. Bytes not set below stay zero.
  std::string b(81, '\0');
  std::memcpy(&b[0], "bBCR-1.0", 8);
  std::memcpy(&b[8], "maker", 5);
  std::memcpy(&b[18], "251219982230", 12);
  // The low byte goes first: 300 points are stored as 0x2C, 0x01.
  b[42] = char(points & 0xFF);
  b[43] = char(points >> 8);
  b[44] = char(profiles & 0xFF);
  b[45] = char(profiles >> 8);
  // One value serves as both Xscale and Yscale, because the reader refuses files where they
  // differ.
  double scales[4] = {scale, scale, zscale, zres};
  // The doubles lie at offsets 46, 54, 62 and 70, which are not multiples of eight, so they are
  // copied as bytes.
  for (int i = 0; i < 4; ++i) std::memcpy(&b[46 + 8 * size_t(i)], &scales[i], 8);  // host is LE
  b[79] = char(type);
  return b + data;
}

TEST(SdfFile, ReadsBinaryFiles) {
  TempDir dir;
  std::string path = dir / "b.sdf";
  int16_t values[4] = {100, -50, 32767, 0};  // 32767 marks no data for signed 16-bit
  TempDir::write(path,
                 binary_sdf(2, 2, 1e-4, 0.0, 5, std::string(reinterpret_cast<char*>(values), 8)));
  Map m;
  dfFileHeader h;
  ASSERT_EQ(df_read_sdf(path.c_str(), &h, nullptr, &m.m), 0);
  // A Zresolution of 0 stands for a 632.8 nm wavelength.
  EXPECT_NEAR(h.attr.wavelength_in, 632.8e-9f, 1e-15);
  EXPECT_EQ(h.attr.lateral_res, 1e-4f);
  EXPECT_EQ(h.attr.pixel_width, 1e-4f);  // Xscale is the spacing of the points
  EXPECT_EQ(h.attr.pixel_height, 1e-4f);
  EXPECT_EQ(h.cn_width, 2);
  ASSERT_EQ(m.count(), 4);
  // One count is half a wavelength divided by 4096, about 7.72e-11 m here. The 100 nm point is
  // 1294.56 counts and rounds to 1295.
  double height = double(0.5f * 1.0f) * h.attr.wavelength_in / 4096;
  EXPECT_EQ(m.m.matrix[0], int32_t(std::trunc(100 * 1e-9 / height + 0.5)));
  // Rounding below zero needs floor: -647.28 + 0.5 is -646.78, which floor takes to -647 and
  // truncation would take to -646.
  EXPECT_EQ(m.m.matrix[1], int32_t(std::floor(-50 * 1e-9 / height + 0.5)));
  EXPECT_EQ(m.m.matrix[2], kNoData);
  EXPECT_EQ(m.m.matrix[3], 0);
  EXPECT_STREQ(h.sw.date, "Dec 25 22:30:00 1998         ");

  // Only the first letter chooses the form; "A" is text, anything else binary.
  TempDir::write(path, binary_sdf(2, 2, 1e-4, 0.0, 5, std::string(6, '\0')));
  // Four 16-bit points need 8 bytes and this file has 6.
  Map short_map;
  EXPECT_EQ(df_read_sdf(path.c_str(), &h, nullptr, &short_map.m), ERR_PREMATURE_EOF);
  EXPECT_EQ(short_map.m.matrix, nullptr);
  TempDir::write(path, "ABCR-1.0\nNumPoints = 1\nNumProfiles = 1\n*\n");
  EXPECT_EQ(df_read_sdf(path.c_str(), &h, nullptr, nullptr), 0);
  EXPECT_EQ(h.cn_width, 1);

  // Any Zresolution of 0 or less stands for 632.8 nm; the smallest positive one is kept.
  for (double zres : {-1e-9, 5e-324}) {
    TempDir::write(path, binary_sdf(1, 1, 1e-4, zres, 5, std::string(2, '\0')));
    ASSERT_EQ(df_read_sdf(path.c_str(), &h, nullptr, nullptr), 0);
    if (zres < 0) EXPECT_NEAR(h.attr.wavelength_in, 632.8e-9f, 1e-15) << zres;
    else EXPECT_LT(h.attr.wavelength_in, 1e-300) << zres;
  }
}

// T is named at each call because it fixes the width of the stored numbers; the literals alone
// would be taken as int or double.
template <typename T>
std::string bytes_of(std::initializer_list<T> values) {
  std::string out;
  for (T v : values) out.append(reinterpret_cast<const char*>(&v), sizeof v);
  return out;
}

TEST(SdfFile, ReadsEveryBinaryDataTypeToTheNearestCount) {
  // Zresolution 2^-30 gives a wavelength of 2^-17 and a count of 2^-30: with that Zscale a value
  // is its own count, and a fraction rounds to the nearest one, halves upward.
  const double q = std::ldexp(1.0, -30);
  // The integer rows end with the type's largest value, which marks no data. The unsigned
  // 3000000000 is no marker but exceeds a signed 32-bit count, so it has no data either. For
  // fractions, -2.7 gives -3, -2.3 gives -2 and 2.5 gives 3.
  struct Case {
    const char* type_name;
    uint8_t type;
    std::string data;
    int32_t want[4];
  } cases[] = {
      {"UCHAR", 0, bytes_of<uint8_t>({0, 1, 254, 255}), {0, 1, 254, kNoData}},
      {"UINTEGER", 1, bytes_of<uint16_t>({0, 7, 65534, 65535}), {0, 7, 65534, kNoData}},
      {"ULONGINT", 2, bytes_of<uint32_t>({3, 2000000000u, 3000000000u, 4294967295u}), {3, 2000000000, kNoData, kNoData}},
      {"FLOAT", 3, bytes_of<float>({-2.7f, -2.3f, 2.5f, -0.25f}), {-3, -2, 3, 0}},
      {"CHAR", 4, bytes_of<int8_t>({-1, -128, 126, 127}), {-1, -128, 126, kNoData}},
      {"INTEGER", 5, bytes_of<int16_t>({-1, -32768, -300, 32767}), {-1, -32768, -300, kNoData}},
      {"LONGINT", 6, bytes_of<int32_t>({-1, -2147483647, -40000, 2147483647}), {-1, -2147483647, -40000, kNoData}},
      {"DOUBLE", 7, bytes_of<double>({-1e6 - 0.6, -0.4, -7.0, 1.7976931348623157e308}), {-1000001, 0, -7, kNoData}},
  };
  TempDir dir;
  std::string path = dir / "types.sdf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type_name);
    TempDir::write(path, binary_sdf(2, 2, 1e-6, q, c.type, c.data, q));
    Map m;
    dfFileHeader h;
    ASSERT_EQ(df_read_sdf(path.c_str(), &h, nullptr, &m.m), 0);
    ASSERT_EQ(m.count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.m.matrix[i], c.want[i]) << i;
  }
}

TEST(SdfDates, TurnsDateTextsIntoDigitsAndBack) {
  char buffer[40];
  // The digits are day, month, year, hour and minute. Seconds are dropped, so the way back shows
  // 09:21:00.
  EXPECT_STREQ(df_sdf_date("Fri Jul 08 09:21:41 2011", buffer), "080720110921");
  EXPECT_STREQ(df_sdf_date_to_text("080720110921"), "Jul 08 09:21:00 2011         ");
  EXPECT_STREQ(df_sdf_date_to_text("0807201109"), "                             ");
  // Parts not found are -1, printed at their field's width: "-1", "-1", "-001", "-1", "-1". The
  // text therefore stays twelve characters long.
  EXPECT_STREQ(df_sdf_date("words only", buffer), "-1-1-001-1-1");
  EXPECT_EQ(std::strlen(df_sdf_date("", buffer)), 12u);

  // A number above 31 cannot be a day and becomes a year: "31" is a day, "32" is 2032. The century
  // turns at different points: a leading 80 gives 2080 and 81 gives 1981, while after a day or in
  // slashes 80 already gives 1980.
  struct Case {
    const char* text;
    // A part missing from the text is expected as -1, and weekdays count from Sunday as 1.
    int year, month, day, weekday, hour, minute, second;
  } cases[] = {
      {"Fri Jul 08 09:21:41 2011", 2011, 7, 8, 6, 9, 21, 41},
      {"12/25/98 10:30 PM", 1998, 12, 25, -1, 22, 30, -1},
      {"12\\25\\98 10:30 PM", 1998, 12, 25, -1, 22, 30, -1},
      {"3/4/05", 2005, 3, 4, -1, -1, -1, -1},
      {"sunday 1 january 45", 2045, 1, 1, 1, -1, -1, -1},
      {"50 6", 2050, -1, 6, -1, -1, -1, -1},
      {"7 80", 1980, -1, 7, -1, -1, -1, -1},
      {"7 79", 2079, -1, 7, -1, -1, -1, -1},
      {"1/2/80", 1980, 1, 2, -1, -1, -1, -1},
      {"1/2/79", 2079, 1, 2, -1, -1, -1, -1},
      {"31", -1, -1, 31, -1, -1, -1, -1},
      {"32", 2032, -1, -1, -1, -1, -1, -1},
      {"80 5", 2080, -1, 5, -1, -1, -1, -1},
      {"81 5", 1981, -1, 5, -1, -1, -1, -1},
      {"199 1998", 1998, -1, -1, -1, -1, -1, -1},
      {"11:05 AM", -1, -1, -1, -1, 11, 5, -1},
  };
  for (const Case& c : cases) {
    int y, mo, d, wd, h, mi, s;
    df_parse_date_text(c.text, &y, &mo, &d, &wd, &h, &mi, &s);
    EXPECT_EQ(y, c.year) << c.text;
    EXPECT_EQ(mo, c.month) << c.text;
    EXPECT_EQ(d, c.day) << c.text;
    EXPECT_EQ(wd, c.weekday) << c.text;
    EXPECT_EQ(h, c.hour) << c.text;
    EXPECT_EQ(mi, c.minute) << c.text;
    EXPECT_EQ(s, c.second) << c.text;
  }
  // Callers may pass null for results they do not need; the check is that the call returns.
  df_parse_date_text("1/2/3", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(SdfFile, SplitsHeaderLines) {
  // The line must be a writable array, since the key comes back in upper case. The comment has its
  // own "=", which must not affect the split.
  char line[] = "  numPoints\t=  12 ; a comment = 3\n";
  char *key, *value;
  ASSERT_TRUE(df_sdf_split_line(line, &key, &value));
  EXPECT_STREQ(key, "NUMPOINTS");
  EXPECT_STREQ(value, "12");
  char version[] = "aBCR-1.0\n";
  // A line without "=" has no key and value, which is how the version line is told apart.
  EXPECT_FALSE(df_sdf_split_line(version, &key, &value));
}

}  // namespace

}  // namespace sdf_file_test

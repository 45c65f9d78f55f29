/*
 * Writes measurement grids and Zernike coefficients into a temporary folder, then checks the text
 * or bytes on disk and what the readers give back. The grid tests start from the fixture
 * sample.cvg, so their line numbers refer to that file; the damaged coefficient files start from
 * what the writer has just produced. The zrs tests have no reader to call and pick their numbers
 * out of the raw bytes. Headers come from sample_header, and the tests then adjust the fields
 * their cases depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "core/errors.h"
#include "file_test_support.h"
#include "files/cv_comments.h"
#include "files/data_file/cvg_file.h"
#include "files/zernike_file.h"
#include "support/counting_alloc.h"
#include "support/utc_zone.h"

namespace codev_zernike_test {

using namespace files_test;

namespace {

// Reads the file in its constructor and keeps the return code in err. The tests look at a and sw
// only once err is known to be 0; after a failure they check just the code and the matrix pointer.
struct ReadCvg {
  dfAttr a;
  swinfo sw;
  Map m;
  int err;
  explicit ReadCvg(const std::string& path) { err = df_read_cvg_file(path.c_str(), &a, &m.m, &sw); }
};

TEST(CvgFile, WritesTheFixtureAndReadsItBack) {
  TempDir dir;
  dfFileHeader h = sample_header();
  h.attr.phase_res = 0;
  Map m(W(10, 20, 6, 5));
  fill_cvg_sample(m);
  std::string path = dir / "s.cvg";
  ASSERT_EQ(df_write_cvg_file(path.c_str(), &h.attr, &m.m, &h.sw), 0);
  // Grid files go out with CR LF line ends; the fixture holds the same lines with LF.
  EXPECT_EQ(TempDir::read(path), with_crlf(fixture("sample.cvg")));

  ReadCvg r(path);
  ASSERT_EQ(r.err, 0);
  EXPECT_EQ(r.m.m.window.x, 0);  // the grid carries no origin
  EXPECT_EQ(r.m.m.window.width, 6);
  // With shift 1 a value is halved on the way out and doubled on the way in, so an odd one would
  // not survive: -3 goes out as -2 and comes back as -4.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(r.m.m.matrix[i], m.m.matrix[i]) << i;  // even values survive k = 1
  EXPECT_EQ(r.a.intf_scale_factor, 0.5f);
  EXPECT_EQ(r.a.wavelength_in, float(0.6328 * 0.000001));
  EXPECT_EQ(r.a.codev_type, 1);
  EXPECT_EQ(r.a.sys_serial2, 70000);
  // 4464 is 70000 - 65536, what sixteen bits keep of the serial number that sys_serial2 holds
  // whole.
  EXPECT_EQ(r.a.sys_serial, 4464);
  EXPECT_EQ(r.a.phase_res, 0);
  EXPECT_STREQ(r.a.comment, "Flat A side");
  EXPECT_STREQ(r.sw.date, "Fri Jul 08 09:21:41 2011");
  EXPECT_EQ(r.a.lateral_res, h.attr.lateral_res);
  EXPECT_EQ(r.a.light_level_pct, 42.5f);
}

// The writer takes the smallest right shift that brings every value into -32767..32767. 100000
// needs two: one gives 50000, still too large, and two give 25000. The shift applies to the whole
// grid, so small values beside a large one lose their low bits.
TEST(CvgFile, ShiftsValuesIntoSixteenBits) {
  TempDir dir;
  dfFileHeader h = sample_header();
  h.attr.phase_res = 0;
  std::string path = dir / "k.cvg";
  struct Case {
    std::vector<int32_t> values;
    int shift;
    std::string grid;
  } cases[] = {
      {{-32767, 32767, 5}, 0, " -32767  32767      5"},
      {{40000, -3, 7}, 1, "  20000     -2      3"},  // halving rounds toward minus infinity
      {{-32768, 0, 1}, 1, " -16384      0      0"},  // -32768 stays free for no data
      {{100000, -1, 2}, 2, "  25000     -1      0"},
  };
  for (const Case& c : cases) {
    // One row of three values, so the whole grid is the last line of the file, in fields of seven
    // characters.
    Map m(W(0, 0, 3, 1));
    for (int i = 0; i < 3; ++i) m.m.matrix[i] = c.values[size_t(i)];
    ASSERT_EQ(df_write_cvg_file(path.c_str(), &h.attr, &m.m, &h.sw), 0);
    std::string text = TempDir::read(path);
    EXPECT_NE(text.find("! SCF 0 " + std::to_string(c.shift) + "\r\n"), std::string::npos) << c.shift;
    // The 2 stands for the closing CR LF, which the expected grid text leaves out.
    EXPECT_EQ(text.substr(text.size() - c.grid.size() - 2), c.grid + "\r\n") << text;
    char ssz[64];
    // SSZ shrinks with the shift, 8192, 4096, 2048, because a stored count then stands for more
    // height. The reader multiplies the values back up, so the scale factor below is 0.5 whatever
    // the shift was.
    std::snprintf(ssz, sizeof ssz, "SSZ %f ", 8192.0 / (1 << c.shift));
    EXPECT_NE(text.find(ssz), std::string::npos);
    ReadCvg r(path);
    ASSERT_EQ(r.err, 0);
    // What comes back is the value without its shifted-out bits: 7 is stored as 3 and returns as
    // 6, and 2 under a shift of two returns as 0.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(r.m.m.matrix[i], (c.values[size_t(i)] >> c.shift) * (1 << c.shift));
    EXPECT_EQ(r.a.intf_scale_factor, 0.5f);
  }
  // With no valid point in the map the writer must fail without leaving a file behind.
  Map none(W(0, 0, 2, 2));
  for (int i = 0; i < 4; ++i) none.m.matrix[i] = kNoData;
  EXPECT_EQ(df_write_cvg_file((dir / "none.cvg").c_str(), &h.attr, &none.m, &h.sw), ERR_ALL_BAD_DATA);
  EXPECT_FALSE(exists(dir / "none.cvg"));
}

TEST(CvgFile, ReadsTheCommentLinesByTheirRules) {
  TempDir dir;
  std::string good = fixture("sample.cvg");
  std::string path = dir / "c.cvg";

  TempDir::write(path, replace_line(replace_line(good, 8, "! xyz 1 2"), 9, "! iac 7"));  // lower case and unknown
  ReadCvg r1(path);
  ASSERT_EQ(r1.err, 0);
  EXPECT_EQ(r1.a.intens_avg_cnt, 7);
  EXPECT_EQ(r1.a.acq_type, 0);

  // No SRC, no SCF.
  TempDir::write(path, replace_line(replace_line(good, 6, "<drop>"), 18, "<drop>"));
  ReadCvg r2(path);
  ASSERT_EQ(r2.err, 0);
  // SCF holds phase_res and then the shift, so without it both count as 0 and the stored -20000
  // comes back unchanged. Without SRC the source is 1.
  EXPECT_EQ(r2.a.source, 1);
  EXPECT_EQ(r2.a.phase_res, 0);
  EXPECT_EQ(r2.m.m.matrix[0], -20000);  // no shift

  // No comment line: the title becomes the comment.
  TempDir::write(path, replace_line(replace_line(good, 19, "! SCF 0 2"), 5, "<drop>"));
  ReadCvg r3(path);
  ASSERT_EQ(r3.err, 0);
  // The stored -20000 times 1 << 2. The scale factor drops from 0.5 to 0.25 as the shift goes from
  // 1 to 2, so value times factor is -20000 either way.
  EXPECT_EQ(r3.m.m.matrix[0], -80000);
  EXPECT_EQ(r3.a.intf_scale_factor, 0.25f);
  EXPECT_STREQ(r3.a.comment, "Flat A side");
}

TEST(CvgFile, RefusesDamagedFiles) {
  TempDir dir;
  std::string good = fixture("sample.cvg");
  // An empty message means the reader must print nothing. The huge grid asks for 900 million
  // points and has to fail for its missing values, not for its size.
  struct Case {
    const char* what;
    std::string text;
    int err;
    std::string message;
  } cases[] = {
      {"a Zernike file", replace_line(good, 1, "! DADODIR"), ERR_NOT_A_DATA_FILE,
       "Expected line 1 to be \"! RURORIR\"\n"},
      {"no REQ line", replace_line(good, 2, "<drop>"), ERR_CORRUPT_DATA_FILE,
       "Header is missing line beginning with \"! REQ\"\n"},
      {"a comment line short of items", replace_line(good, 11, "! LLV 1"), ERR_CORRUPT_DATA_FILE,
       "Error reading line 11\n"},
      {"no wavelength", replace_line(good, 23, "GRD 6 5 SUR SSZ 4096 NDA -32768"), ERR_CORRUPT_DATA_FILE, ""},
      {"a grid number unreadable", replace_line(good, 23, "GRD 6 x SUR"), ERR_CORRUPT_DATA_FILE,
       "Error reading line 23\n"},
      {"a grid of negative sizes", replace_line(good, 23, "GRD -6 -5 SUR WVL 0.6328 SSZ 4096 NDA -32768"),
       ERR_CORRUPT_DATA_FILE, "Error reading line 23\n"},
      {"a grid of no points", replace_line(good, 23, "GRD 0 5 SUR WVL 0.6328 SSZ 4096 NDA -32768"),
       ERR_PARAM_OUT_OF_RANGE, ""},  // an empty window cannot be allocated
      {"a Zernike line", replace_line(good, 23, "ZFR 9 SUR WVL 0.6 SSZ 1"), ERR_NOT_A_DATA_FILE, ""},
      {"values cut short", good.substr(0, good.size() - 30), ERR_PREMATURE_EOF, ""},
      {"a huge grid", replace_line(good, 23, "GRD 30000 30000 SUR WVL 0.6328 SSZ 4096"), ERR_PREMATURE_EOF, ""},
      {"no title", good.substr(0, good.find("Flat A side\n")), ERR_CORRUPT_DATA_FILE, ""},
      {"empty", "", ERR_PREMATURE_EOF, ""},
  };
  CountingAllocator counter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir / "bad.cvg";
    TempDir::write(path, c.text);
    // Has to exist before r, since the reading, and with it any message, happens in r's
    // constructor.
    CaptureStderr err;
    ReadCvg r(path);
    EXPECT_EQ(err.take(), c.message);
    EXPECT_EQ(r.err, c.err);
    // A failed read must release the matrix itself and leave the pointer null. The byte count is
    // taken while r is still alive, so its cleanup cannot hide a leak.
    EXPECT_EQ(r.m.m.matrix, nullptr);
    EXPECT_EQ(counter.live_bytes(), 0u);
  }
}

TEST(CvComments, LooksUpKeywords) {
  // Expected codes from the two keyword tables: 0 for a line end, 1 for a word the table does not
  // hold. ACQ is 2 among the comment words but 1 among the grid words, GRD the other way round,
  // and ABC is 1 in both. Case does not matter.
  struct Case {
    const char* word;
    int comment, grid;
  } cases[] = {{"ACQ", 2, 1}, {"tms", 19, 1}, {"Scf", 21, 1}, {"SWI", 20, 1}, {"GRD", 1, 2},
               {"zrn", 1, 3}, {"NDA", 1, 9},  {"\nX", 0, 0},  {"ABC", 1, 1}};
  for (const Case& c : cases) {
    // Each lookup gets its own writable copy, so neither can affect the other or the word shown on
    // failure.
    char a[16], b[16];
    std::strcpy(a, c.word);
    std::strcpy(b, c.word);
    EXPECT_EQ(df_cv_comment_keyword(a), c.comment) << c.word;
    EXPECT_EQ(df_cv_grid_keyword(b), c.grid) << c.word;
  }
}

// Coefficients in steps of 1/16 from -0.25 up. They are exact in binary and in four decimals, so
// they can be compared with == after a trip through text.
zerngenInfo sample_zernikes(int n) {
  zerngenInfo z;
  // Terms from n on stay zero, which the 36-term case relies on.
  std::memset(&z, 0, sizeof z);
  z.nterms = int16_t(n);
  for (int i = 0; i < n; ++i) z.coef[i] = (i - 4) * 0.0625;
  z.coef[0] = -0.25;
  z.center_x = 50;
  z.center_y = 40;
  z.radius2 = 900;
  return z;
}

TEST(ZfrFile, WritesAndReadsCoefficients) {
  UtcZone utc;  // time stamps print as local time
  TempDir dir;
  dfFileHeader h = sample_header();
  // With no comment the title line is built from a fixed name and the time stamp, hence the fixed
  // time zone above.
  h.attr.comment[0] = 0;
  h.attr.phase_res = 1;
  windowInfo w = W(3, 4, 60, 50);
  zerngenInfo z = sample_zernikes(9);
  std::string path = dir / "z.zfr";
  ASSERT_EQ(df_write_zfr_file(path.c_str(), &h.attr, &z, &h.sw, &w), 0);
  // CR LF line ends, as the grid files have: compared with LF alone once the ends are checked.
  auto lf_text = [&] {
    std::string raw = TempDir::read(path), lf;
    for (char c : raw)
      if (c != '\r') lf += c;
    // Putting the CRs back must give the raw text again, so a bare LF or a stray CR fails here.
    // The file is read anew at each call, after whichever write came last.
    EXPECT_EQ(raw, with_crlf(lf)) << "every line ends in CR LF";
    return lf;
  };
  std::string text = lf_text();
  EXPECT_EQ(text.rfind("! DADODIR\n! REQ 640 480", 0), 0u);
  EXPECT_NE(text.find("! SRC 0 60 50\n! MAG"), std::string::npos);
  EXPECT_NE(text.find("! SCF 1 0\n"), std::string::npos);
  // Six coefficients to a line, each twelve characters wide and followed by a blank, so nine terms
  // take two lines.
  EXPECT_NE(text.find("\nQuor Tessaray Fri Jul  8 09:21:41 2011\nZFR 9 SUR WVL 0.6328 SSZ 65536.000000\n"
                      "     -0.2500      -0.1875      -0.1250      -0.0625       0.0000       0.0625 \n"
                      "      0.1250       0.1875       0.2500 \n"),
            std::string::npos)
      << text;

  dfAttr a;
  zerngenInfo back;
  swinfo sw;
  windowInfo bw = W(0, 0, 0, 0);
  ASSERT_EQ(df_read_zfr_file(path.c_str(), &a, &back, &sw, &bw), 0);
  EXPECT_EQ(back.nterms, 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(back.coef[i], z.coef[i]);
  // The file was written at resolution 1, but the reader reports resolution 0 and puts the
  // difference into the scale factor: 4096 / 65536 = 0.0625.
  EXPECT_EQ(a.phase_res, 0);
  EXPECT_EQ(a.intf_scale_factor, 0.0625f);  // the same height per count as 0.5 at 32768
  // bw started at zero, so the 60 comes from the file, where the SRC line carries the window size.
  EXPECT_EQ(bw.width, 60);
  EXPECT_STREQ(a.comment, "Quor Tessaray Fri Jul  8 09:21:41 2011");
  EXPECT_EQ(a.codev_type, 1) << "SUR";
  EXPECT_FLOAT_EQ(a.wavelength_in, 0.6328e-6f) << "WVL in micrometres";

  // The scale is the counts per fringe of the phase resolution over the scale factor; a
  // wavefront is WFR, and reads back as such.
  const struct {
    // Divided by the factor 0.5, resolution 2 gives 131072 / 0.5 = 262144 and resolution 0 gives
    // 4096 / 0.5 = 8192; resolution 1 above gave 32768 / 0.5 = 65536.
    int16_t phaseRes;
    int16_t codevType;
    const char* line;
  } scales[] = {{2, 0, "ZFR 9 WFR WVL 0.6328 SSZ 262144.000000\n"}, {0, 1, "ZFR 9 SUR WVL 0.6328 SSZ 8192.000000\n"}};
  for (const auto& sc : scales) {
    SCOPED_TRACE(sc.line);
    dfFileHeader hs = sample_header();
    hs.attr.phase_res = sc.phaseRes;
    hs.attr.codev_type = sc.codevType;
    hs.attr.intf_scale_factor = 0.5f;
    ASSERT_EQ(df_write_zfr_file(path.c_str(), &hs.attr, &z, &hs.sw, &w), 0);
    EXPECT_NE(lf_text().find(sc.line), std::string::npos);
    ASSERT_EQ(df_read_zfr_file(path.c_str(), &a, &back, &sw, &bw), 0);
    EXPECT_EQ(a.codev_type, sc.codevType);
  }

  // Sixteen terms are filled and 36 declared; the other twenty are written as zeros.
  zerngenInfo z12 = sample_zernikes(16);
  z12.nterms = 36;
  ASSERT_EQ(df_write_zfr_file(path.c_str(), &h.attr, &z12, &h.sw, &w), 0);
  text = lf_text();
  EXPECT_EQ(text.substr(text.size() - 3), " \n\n");  // a multiple of six ends with an empty line

  // A wide path is read as well, and the file stays as it was.
  std::u16string wide(1, u'\uFEFF');
  // Each char becomes one 16-bit unit behind the U+FEFF mark, which is correct only for an ASCII
  // path.
  wide.append(path.begin(), path.end());
  std::string before = TempDir::read(path);
  EXPECT_EQ(df_read_zfr_file(reinterpret_cast<const char*>(wide.c_str()), &a, &back, &sw, &bw), 0);
  EXPECT_EQ(back.nterms, 36);
  EXPECT_EQ(TempDir::read(path), before);
}

TEST(ZfrFile, RefusesWhatIsNotAZernikeFile) {
  TempDir dir;
  dfFileHeader h = sample_header();
  windowInfo w = W(0, 0, 6, 5);
  zerngenInfo z = sample_zernikes(5);
  // Both writers refuse five terms, each with its own code. The counts accepted in these tests are
  // 4, 9 and 36.
  EXPECT_EQ(df_write_zfr_file((dir / "n5.zfr").c_str(), &h.attr, &z, &h.sw, &w), ERR_INVALID_PARAM);
  EXPECT_EQ(df_write_zrs_file((dir / "n5.zrs").c_str(), &h.attr, &z, &w, 'a'), ERR_PARAM_OUT_OF_RANGE);

  dfAttr a;
  zerngenInfo back;
  swinfo sw;
  CaptureStderr err;
  EXPECT_EQ(df_read_zfr_file(fixture_path("sample.cvg").c_str(), &a, &back, &sw, &w), ERR_NOT_A_DATA_FILE);
  EXPECT_EQ(err.take(), "Expected line 1 to be \"! DADODIR\"\n");

  // The fourth and last coefficient is -0.0625, so cutting the text at its last occurrence leaves
  // three of the four announced.
  z = sample_zernikes(4);
  std::string path = dir / "z.zfr";
  ASSERT_EQ(df_write_zfr_file(path.c_str(), &h.attr, &z, &h.sw, &w), 0);
  std::string good = TempDir::read(path);
  struct Case {
    const char* what;
    std::string text;
    int err;
  } cases[] = {
      {"five terms", replace_line(good, 23, "ZFR 5 SUR WVL 0.6328 SSZ 8192"), ERR_CORRUPT_DATA_FILE},
      {"a grid line", replace_line(good, 23, "GRD 5 5 SUR WVL 0.6328 SSZ 8192"), ERR_NOT_A_DATA_FILE},
      {"an NDA item", replace_line(good, 23, "ZFR 4 SUR WVL 0.6328 SSZ 8192 NDA -32768"), ERR_NOT_A_DATA_FILE},
      {"no SSZ", replace_line(good, 23, "ZFR 4 SUR WVL 0.6328"), ERR_CORRUPT_DATA_FILE},
      {"a coefficient missing", good.substr(0, good.rfind("-0.0625")), ERR_PREMATURE_EOF},
  };
  for (const Case& c : cases) {
    TempDir::write(path, c.text);
    CaptureStderr quiet;
    EXPECT_EQ(df_read_zfr_file(path.c_str(), &a, &back, &sw, &w), c.err) << c.what;
    // Only the return codes are compared here; the messages are dropped.
    quiet.take();
  }
}

TEST(ZrsFile, WritesTheBlockOfTheStorageLetter) {
  TempDir dir;
  dfFileHeader h = sample_header();
  // The # and the $ come out as blanks in the title.
  std::strcpy(h.attr.comment, "A #1 $ part");
  std::strcpy(h.attr.part_ser_num, "12AB");
  windowInfo w = W(0, 0, 60, 50);
  zerngenInfo z = sample_zernikes(4);
  std::string path = dir / "o.zrs";
  ASSERT_EQ(df_write_zrs_file(path.c_str(), &h.attr, &z, &w, 'c'), 0);
  std::string bytes = TempDir::read(path);
  // 81 bytes of title and 1200 doubles of 8 bytes: 81 + 9600 = 9681.
  ASSERT_EQ(bytes.size(), 9681u);
  EXPECT_EQ(std::string(bytes.c_str()), "c A  1   part");
  EXPECT_GE(bytes.find_first_not_of('\0', 14), 81u);  // zero bytes fill the title field
  double values[1200];
  // The doubles start at odd offset 81, so they are copied out rather than read through a cast
  // pointer.
  std::memcpy(values, bytes.data() + 81, sizeof values);
  // Letter c selects the block of 100 values that starts at 200. The serial number 12AB gives 12.
  // The window sizes are multiplied in float before widening, because a product in double could
  // differ in its last bits and fail the exact comparison.
  std::vector<double> block = {12, 4, 0.5, double(6.328e-7f) * 1000000.0, 50, 40, 900, 1,
                               double(1.234e-5f * 60.0f) / 2, double(1.234e-5f * 50.0f) / 2, 1000,
                               -0.25, -0.1875, -0.125, -0.0625};
  for (int i = 0; i < 1200; ++i) {
    double want = i >= 200 && i < 215 ? block[size_t(i - 200)] : 0.0;
    EXPECT_EQ(values[i], want) << i;
  }

  // strtod finds no number at the start of AB12, so the serial value is 0. Letter z selects the
  // block at 1100.
  std::strcpy(h.attr.part_ser_num, "AB12");
  // Without a lateral resolution the three values before the coefficients are left out, so these
  // start at offset 8 in the block instead of 11.
  h.attr.lateral_res = 0;
  ASSERT_EQ(df_write_zrs_file(path.c_str(), &h.attr, &z, &w, 'z'), 0);
  bytes = TempDir::read(path);
  std::memcpy(values, bytes.data() + 81, sizeof values);
  EXPECT_EQ(values[1100], 0.0);
  EXPECT_EQ(values[1101], 4.0);
  EXPECT_EQ(values[1108], -0.25);  // no lateral block: the coefficients follow at once
  EXPECT_EQ(df_write_zrs_file(path.c_str(), &h.attr, &z, &w, 'g'), ERR_INVALID_PARAM);
  // The serial number as far as strtod reads it; positive infinity counts as none.
  const struct {
    // 1e999 overflows to positive infinity in strtod and is stored as 0, while -inf is kept.
    // Letter a selects the first block, so the number is at index 0.
    const char* serial;
    double value;
  } serials[] = {{"inf", 0}, {"1e999", 0}, {"-inf", -HUGE_VAL}, {"-5.5x", -5.5}, {"7", 7}};
  for (const auto& sn : serials) {
    std::strcpy(h.attr.part_ser_num, sn.serial);
    ASSERT_EQ(df_write_zrs_file(path.c_str(), &h.attr, &z, &w, 'a'), 0);
    bytes = TempDir::read(path);
    std::memcpy(values, bytes.data() + 81, sizeof values);
    EXPECT_EQ(values[0], sn.value) << sn.serial;
  }
  // A long comment: its first 78 characters follow the letter and the blank, the 81st byte is zero.
  const std::string longComment = std::string(70, 'a') + "bcdefghXYZ";
  // Of the 80 characters the last two, Y and Z, are cut: 2 + 78 fills bytes 0 to 79 and leaves
  // byte 80 for the zero.
  std::strcpy(h.attr.comment, longComment.c_str());
  ASSERT_EQ(df_write_zrs_file(path.c_str(), &h.attr, &z, &w, 'c'), 0);
  bytes = TempDir::read(path);
  EXPECT_EQ(std::string(bytes.c_str()), "c " + longComment.substr(0, 78));
  EXPECT_EQ(bytes[80], '\0');
}

}  // namespace

}  // namespace codev_zernike_test

// The gauge's materials file: the sample line, the error report and its limit, the writer with
// the phase change recomputed from N and K, and the magnification check.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/phase_change.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "files/ftp_materials.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace ftp_materials_test {

namespace {

// The heading must come before the first material. A material line is a quoted name and seven
// values: N, K, PCOR and Disper[0] to Disper[3], which the messages number as fields 2 to 8. Text
// from # on is the line's comment.
const std::string kHead = "## Tessaray FTP Materials File - Format 1\n";
const std::string kSample =
    "\"Aluminum\"              023.000000  085.000000  00.035766  00.000000  00.000000  "
    "00.000000  00.000000  # 606\n";

// Owns the table that the reader allocates and gives it back with dm_free. A failed read leaves t
// null, and then nothing is freed.
struct Table {
  ftpMaterial* t = nullptr;
  ~Table() {
    if (t) dm_free(t);
  }
  // The table has no stored length: it ends at the first entry whose name and comment are both
  // empty. Comment lines are entries too and are counted; a null table counts as 0.
  int count() const {
    int n = 0;
    while (t && (t[n].name[0] || t[n].comment[0])) ++n;
    return n;
  }
};

TEST(FtpMaterials, ReadsTheSampleLine) {
  TempDir dir;
  TempDir::write(dir / "m.txt", kHead + "# kept comment\n" + kSample +
                                    "'Glass 20 chars long'  1.5  0  *  0.1  0.2  0.3  0.4\n");
  Table tab;
  CapturePrintf cap;
  ASSERT_EQ(ftp_read_materials_file((dir / "m.txt").c_str(), &tab.t), 0) << cap.text();
  // The kept comment takes a place of its own, so the two materials follow at 1 and 2.
  ASSERT_EQ(tab.count(), 3);
  // Index -1 marks an entry that is only a comment.
  EXPECT_EQ(tab.t[0].index, -1);
  EXPECT_STREQ(tab.t[0].comment, "# kept comment");
  const ftpMaterial& al = tab.t[1];
  EXPECT_STREQ(al.name, "Aluminum");
  EXPECT_EQ(al.n, 23);
  EXPECT_EQ(al.k, 85);
  EXPECT_DOUBLE_EQ(al.pcor, 0.035766);
  EXPECT_STREQ(al.comment, "# 606");
  EXPECT_STREQ(tab.t[2].name, "Glass 20 chars long");
  // An asterisk in the file stands for no value and is held as DBL_MAX.
  EXPECT_EQ(tab.t[2].pcor, DBL_MAX);
}

TEST(FtpMaterials, Errors) {
  TempDir dir;
  std::string bad21 = "\"This name is 21 chars\" 1 1 0 0 0 0 0\n";
  std::string many;
  // 99 lies beyond two pi, the limit for a dispersion value, so each line is one error. Twelve of
  // them pass the limit of ten.
  for (int i = 0; i < 12; ++i) many += "\"Bad\" 1 1 0 0 0 0 99\n";
  // A row with result 0 has one bad line and one good one: the bad line is reported and dropped,
  // and the reading succeeds. A row with an error code rejects the whole file, even where it holds
  // good lines. The message need only occur somewhere in the report.
  struct Case {
    const char* name;
    std::string text;
    int result;
    const char* message;
  } cases[] = {
      {"before heading", kSample + kHead, ERR_FTP_CORRUPT_MATLS_FILE, "Missing heading"},
      {"format 2", "## Tessaray FTP Materials File - Format 2\n" + kSample,
       ERR_FTP_CORRUPT_MATLS_FILE, "File format 2 is not supported"},
      {"heading only", kHead, ERR_FTP_CORRUPT_MATLS_FILE,
       "No acceptable material specs found\nFile heading (required):\n\n## Tessaray FTP Materials File - Format 1\n"
       "Line format description:\n\n##\n## Name      = Material name in quotes (up to 20 chars)\n## N         = N [0,100]\n"},
      {"heading only: the sample line", kHead, ERR_FTP_CORRUPT_MATLS_FILE, "Sample line:\n\n\"Aluminum\"  "},
      {"no format number", "## Tessaray FTP Materials File - Format x\n" + kSample, ERR_FTP_CORRUPT_MATLS_FILE,
       "Heading is missing a file format specification"},
      {"21 characters", kHead + bad21 + kSample, 0, "must be quoted text up to 20 characters"},
      {"missing field", kHead + "\"X\" 1 1 0 0 0 0\n" + kSample, 0,
       "Missing Disper[3] value (field 8)"},
      {"out of range", kHead + "\"X\" 101 1 0 0 0 0 0\n" + kSample, 0,
       "Error(s) reading FTP materials file:\n\tInvalid N value \"101\" (field 2)\n\tError in line 2:\n  \"X\" 101 1 0 0 0 0 0\n"
       "\t\tThe N value must be a number\n\tgreater than or equal to 0 and\n\tless than or equal to 100\n"},
      {"stray token", kHead + "\"X\" 1 1 0 0 0 0 0 extra\n" + kSample, 0,
       "Unexpected token \"extra\" (field 9)"},
      {"too many errors", kHead + kSample + many + kSample, ERR_FTP_CORRUPT_MATLS_FILE,
       "Too many errors reading FTP materials file"},
      {"long line", kHead + "# " + std::string(200, 'x') + "\n", ERR_FTP_CORRUPT_MATLS_FILE,
       "Line longer than 200 characters\n\tError in line 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::write(dir / "m.txt", c.text);
    Table tab;
    CapturePrintf cap;
    EXPECT_EQ(ftp_read_materials_file((dir / "m.txt").c_str(), &tab.t), c.result) << cap.text();
    EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
    if (c.result) {
      EXPECT_EQ(tab.t, nullptr);  // the caller's table is kept (here: none)
    } else {
      // This holds because each row with result 0 has exactly two material lines, one of them bad.
      // A new row of that sort must keep to this.
      EXPECT_NE(cap.text().find("Accepted 1 of 2 material specs"), std::string::npos);
    }
  }
  Table tab;
  CapturePrintf cap;
  EXPECT_EQ(ftp_read_materials_file((dir / "none.txt").c_str(), &tab.t), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(cap.text(), "Cannot open FTP materials file \"" + (dir / "none.txt") + "\"\n");
}

// Each limit of the file at its end: the longest line, the last error before the reading gives up,
// the ends of the value ranges; and the magnification tolerance.
TEST(FtpMaterials, LimitsAtTheirEnds) {
  TempDir dir;
  // Each call has its own table and capture. The count and the text are copied out before both go
  // away, so nothing from one case reaches the next.
  auto read = [&](const std::string& text, int* count, std::string* log) {
    TempDir::write(dir / "m.txt", text);
    Table tab;
    CapturePrintf cap;
    const int err = ftp_read_materials_file((dir / "m.txt").c_str(), &tab.t);
    *count = tab.count();
    *log = cap.text();
    return err;
  };
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "\"Bad\" 1 1 0 0 0 0 99\n";
  const double two_pi = 6.283185307179586;
  char ends[160];
  // 17 significant digits let a double be read back exactly, so the two pi values lie on the limit
  // and not just past it. The line also tries N at 100, K at 0 and a negative zero.
  std::snprintf(ends, sizeof ends, "\"Edge\" 100 0 %.17g %.17g 0 %.17g -0\n", two_pi, -two_pi, two_pi);
  // The line lengths are counted without the line feed: "## " and 197 letters make 200, which is
  // accepted, and 198 letters make 201, which is refused.
  struct Case {
    const char* name;
    std::string text;
    int result, materials;
    const char* message;  // or "" for no check
  } const cases[] = {
      {"a line of 200", kHead + "## " + std::string(197, 'x') + "\n" + kSample, 0, 1, ""},
      {"a line of 201", kHead + "## " + std::string(198, 'x') + "\n" + kSample, ERR_FTP_CORRUPT_MATLS_FILE, 0,
       "Line longer than 200 characters"},
      {"ten errors", kHead + ten + kSample, 0, 1, "Invalid Disper[3] value \"99\" (field 8)"},
      {"the ends of the ranges", kHead + ends, 0, 1, ""},
      {"a phase beyond two pi", kHead + "\"Out\" 1 1 6.2832 0 0 0 0\n" + kSample, 0, 1,
       "Invalid PCOR value \"6.2832\" (field 4)"},
      {"N above 100", kHead + "\"X\" 100.001 1 0 0 0 0 0\n" + kSample, 0, 1, "Invalid N value"},
      {"K below 0", kHead + "\"X\" 1 -0.001 0 0 0 0 0\n" + kSample, 0, 1, "Invalid K value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int count = -1;
    std::string log;
    EXPECT_EQ(read(c.text, &count, &log), c.result) << log;
    EXPECT_EQ(count, c.materials) << log;
    if (*c.message) {
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    // Holds for the row with ten errors too: the tenth is still reported as an ordinary error.
    EXPECT_EQ(log.find("Too many errors"), std::string::npos) << log;
  }
  int count = -1;
  std::string log;
  // Ten bad lines and one more. The whole file is refused, although a good line follows.
  EXPECT_EQ(read(kHead + ten + "\"Bad\" 1 1 0 0 0 0 99\n" + kSample, &count, &log), ERR_FTP_CORRUPT_MATLS_FILE);
  EXPECT_NE(log.find("Too many errors reading FTP materials file"), std::string::npos) << "the eleventh error";

  sysInfo si{};
  ftpInfo ftp{};
  // The check compares against this table, so it has to be filled first.
  ftp_init_magnifications(ftp.mags);
  si.magCount = 1;
  // 1.00095 is 0.00095 away from 1.0 and is taken as 1.0. Further down, 1.7 - 0.00105 = 1.69895 is
  // just outside the tolerance of 0.001 and is refused.
  si.nomMags[0] = 1.00095;
  ASSERT_EQ(ftp_check_magnifications(&si, &ftp), 0);
  EXPECT_EQ(ftp.disperIndex[0], 1) << "within 0.001 of 1.0";
  si.nomMags[0] = 1.7 - 0.00105;
  CapturePrintf cap;
  EXPECT_EQ(ftp_check_magnifications(&si, &ftp), ERR_FTP_INVALID_MAGNIFICATION);
}

TEST(FtpMaterials, WriteAndReadBack) {
  // The writer gets the phase change through this hook. It is a global, so the test clears it
  // again at its end.
  ftp_pcor_normal = pcor_normal;  // as start-up installs it
  TempDir dir;
  // Gives four entries: Aluminum, a material without N, and two comments.
  TempDir::write(dir / "m.txt", kHead + kSample + "\"NoN\" * 2 1 0 0 0 0\n# c1\n# c2\n");
  Table tab;
  CapturePrintf cap;
  ASSERT_EQ(ftp_read_materials_file((dir / "m.txt").c_str(), &tab.t), 0) << cap.text();
  ASSERT_EQ(ftp_write_materials_file((dir / "out.txt").c_str(), tab.t), 0);
  // the phase change at normal incidence: atan2(2k, n^2 + k^2 - 1)
  double pcor = std::atan2(2.0 * 85, 23.0 * 23 + 85.0 * 85 - 1);
  // Writing also updates the caller's table. The file gave 0.035766; for N 23 and K 85 the formula
  // gives atan2(170, 7753), about 0.0219.
  EXPECT_DOUBLE_EQ(tab.t[0].pcor, pcor);
  std::string text = TempDir::read(dir / "out.txt");
  char expected[256];
  std::snprintf(expected, sizeof expected,
                "\"Aluminum\"               23.000000   85.000000   %.6f   0.000000   0.000000   "
                "0.000000   0.000000  # 606\n",
                pcor);
  // The expected text puts the recomputed value in the PCOR column; the other values are only
  // printed anew with six decimals.
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // Without N no phase change can be computed, so the PCOR of 1 that was read is replaced by an
  // asterisk.
  EXPECT_NE(text.find("\"NoN\"                      *          2.000000     *      "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  \n\n# c1\n# c2\n"), std::string::npos);  // one blank line before comments
  Table back;
  ASSERT_EQ(ftp_read_materials_file((dir / "out.txt").c_str(), &back.t), 0) << cap.text();
  EXPECT_EQ(back.count(), 4);
  // Six decimals in the file allow a rounding error of at most half a unit in the last place,
  // 5e-7.
  EXPECT_NEAR(back.t[0].pcor, pcor, 5e-7);
  ftp_pcor_normal = nullptr;
}

TEST(FtpMaterials, MagnificationCheck) {
  sysInfo si{};
  ftpInfo ftp{};
  ftp_init_magnifications(ftp.mags);
  si.magCount = 2;
  si.nomMags[0] = 1.0, si.nomMags[1] = 4.0;
  ASSERT_EQ(ftp_check_magnifications(&si, &ftp), 0);
  // disperIndex holds, for each magnification of the system, its place from 0 in the table 0.8,
  // 1.0, 1.7, 4.0. So 1.0 gives 1 and 4.0 gives 3, and a slot past magCount gives -1.
  EXPECT_EQ(ftp.disperIndex[0], 1);
  EXPECT_EQ(ftp.disperIndex[1], 3);
  EXPECT_EQ(ftp.disperIndex[2], -1);
  // A gauge with one magnification, written back by the program: its second slot empty.
  si.nomMags[1] = 0;
  // magCount is still 2 here: a magnification of 0 is passed over as an empty slot and is not an
  // error. Its index goes from 3 back to -1, so no old value stays behind.
  ASSERT_EQ(ftp_check_magnifications(&si, &ftp), 0);
  EXPECT_EQ(ftp.disperIndex[0], 1);
  EXPECT_EQ(ftp.disperIndex[1], -1);
  // 2.0 lies between 1.7 and 4.0 and is near neither, so the check fails and names the value.
  si.nomMags[1] = 2.0;
  CapturePrintf cap;
  EXPECT_EQ(ftp_check_magnifications(&si, &ftp), ERR_FTP_INVALID_MAGNIFICATION);
  EXPECT_EQ(cap.text(), "Magnification 2.0 is not allowed on an FTP system\n");
  // Each missing record has its own error code.
  EXPECT_EQ(ftp_check_magnifications(nullptr, &ftp), ERR_SYS_INFO_NOT_AVAIL);
  EXPECT_EQ(ftp_check_magnifications(&si, nullptr), ERR_FTP_NO_FTP_INFO);
  // The gauge's record as the calibration reader makes it holds the four in that order.
  sysInfo made{};
  // Allocates the gauge's record inside made with its magnifications already filled in;
  // ftp_free_info gives it back. The order matters because disperIndex refers to these places.
  ASSERT_EQ(ftp_alloc_info(&made), 0);
  const double expected[4] = {0.8, 1.0, 1.7, 4.0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(made.ftp->mags[i], expected[i]) << i;
  ftp_free_info(&made);
}

}  // namespace

}  // namespace ftp_materials_test

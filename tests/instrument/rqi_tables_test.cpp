// The RQI configuration tables from small fixture tables: the system matrix and focus position of
// each combination of mainframe, converter and sphere against a numpy composition of the same
// tables (tools/rqi_tables_reference.py), the loaders' refusals with their lines, the selections'
// fall-backs, the offsets, the remembered failed load, and the one-line files' quotes.
#include "instrument/rqi/rqi_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "support/capture_printf.h"
#include "support/saver_faults.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace rqi_tables_test {

namespace {

// The reference's configuration in a configuration directory of its own, and its expectations.
struct RqiTables {
  // Declared first, so the directory exists before the constructor body runs and is still there
  // while the destructor body undoes the environment.
  TempDir dir;
  std::vector<std::string> expected;
  RqiTables() {
    setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
    // The configuration directories and the loaded tables are state of the whole process, so both
    // are dropped once TB_CONFIG_DIR is set. Without this a test could go on with the tables of
    // the fixture before it.
    tb_reset_config_dirs();
    rqi_forget_config_data();
    const std::string cmd = std::string("/usr/bin/python3 ") + TS_RQI_TABLES_REFERENCE + " " + dir.path() + " > " +
                            (dir / "expected.txt");
    // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor. A script that fails is therefore reported here, but the test body still runs.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "expected.txt");
    for (std::string line; std::getline(in, line);) expected.push_back(line);
  }
  // Drops the tables and the directory setting again, so that nothing read from this directory
  // outlives the fixture.
  ~RqiTables() {
    rqi_forget_config_data();
    unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
  std::string file(const char* name) { return dir / (std::string("rqi/") + name); }
  // Replaces a whole file under rqi/, which must already exist, since an ofstream creates no
  // directories. The temporary stream is closed at the end of its statement, so the text is on
  // disk before the loaded data is forgotten and the next call reads it.
  void put(const char* name, const std::string& text) {
    std::ofstream(file(name), std::ios::binary) << text;
    rqi_forget_config_data();
  }
};

TEST(RqiTables, SystemMatrixAndFocusAgainstTheReference) {
  RqiTables t;
  // An ASSERT on the exact count, since the loop below would pass without checking anything if the
  // list were empty.
  ASSERT_EQ(t.expected.size(), 11u);
  for (const std::string& line : t.expected) {
    SCOPED_TRACE(line);
    std::vector<std::string> field;
    std::istringstream cells(line);
    // Split at tabs only, because the names themselves contain blanks.
    for (std::string f; std::getline(cells, f, '\t');) field.push_back(f);
    ASSERT_EQ(field.size(), 4u);
    const std::string &mainframe = field[0], &converter = field[1], &sphere = field[2];
    std::istringstream numbers(field[3]);
    int error = 0;
    std::vector<double> values;
    // The prefix "error " is six characters long, so the code starts at offset 6. Any other text
    // is read as numbers up to the first one that does not parse.
    if (field[3].rfind("error ", 0) == 0) error = std::atoi(field[3].c_str() + 6);
    else
      for (double v; numbers >> v;) values.push_back(v);
    // A line holds either a non-zero error or five values: the four matrix elements, then the
    // focus position.
    ASSERT_TRUE(error || values.size() == 5);
    // Written directly and not through put, so the loaded tables are not forgotten between
    // combinations. The test thus relies on the selected mainframe being read anew for each call.
    std::ofstream(t.file("Mainframe.txt")) << mainframe << "\n";
    double m[4] = {};
    rqiTransSphere ts{};
    CapturePrintf log;
    const int err = rqi_system_focus_info(converter.c_str(), sphere.c_str(), m, &ts);
    EXPECT_EQ(err, error) << log.text();
    if (error) {
      // The log is compared whole, so a second line about the same refusal would fail the test.
      EXPECT_EQ(log.text(), "rqi_get_system_focus_info: " + std::to_string(error) + "\n");
      continue;
    }
    // The tolerance is absolute near zero and relative for large values: 1e-12 for an expected 0,
    // 1e-9 for an expected 999.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[k], values[size_t(k)], 1e-12 * (1 + std::fabs(values[size_t(k)])));
    double focus = 0;
    ASSERT_EQ(rqi_calc_focus_pos(converter.c_str(), sphere.c_str(), 30, &focus), 0);
    EXPECT_NEAR(focus, values[4], 1e-9 * (1 + std::fabs(values[4])));
  }
}

TEST(RqiTables, SelectionsListsAndAliases) {
  RqiTables t;
  // Empty names fall back to the saved selections: no converter, the 4-inch sphere.
  double saved[4] = {}, named[4] = {};
  ASSERT_EQ(rqi_system_focus_info("", "", saved, nullptr), 0);
  // The lower case and the doubled blank between "4in" and "f3.3" must not keep the name from
  // matching "TS 4in F3.3".
  ASSERT_EQ(rqi_system_focus_info("none", "ts 4in  f3.3", named, nullptr), 0);  // case and blanks
  // Compared exactly: both calls should pick the same table rows and so do the same arithmetic.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(saved[k], named[k]);
  std::string name;
  ASSERT_EQ(rqi_get_trans_sphere_primary_name("TS4 alias", &name), 0);
  EXPECT_EQ(name, "TS 4in F3.3");
  // A primary name gives itself, while a name that is neither primary nor alias is refused below.
  ASSERT_EQ(rqi_get_trans_sphere_primary_name("TS 6in F7", &name), 0);
  EXPECT_EQ(name, "TS 6in F7");
  EXPECT_EQ(rqi_get_trans_sphere_primary_name("TS 9in", &name), ERR_MISSING_CONFIG_DATA);
  std::vector<std::string> names;
  ASSERT_EQ(rqi_get_trans_sphere_names(&names), 0);
  // Primary names only: "TS4 alias" can be looked up but is not listed.
  EXPECT_EQ(names, (std::vector<std::string>{"TS 4in F3.3", "TS 25mm F1", "TS 6in F7"}));
  ASSERT_EQ(rqi_get_apert_cvtr_names(&names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"4 to 25 Cvtr", "6 to 4 Cvtr"}));
  ASSERT_EQ(rqi_save_trans_sphere_name("NONE"), 0);
  // Null names fall back to the saved selections just as empty ones do. "NONE" is a valid choice
  // of converter, but a sphere is required, so saving it for the sphere makes the call fail.
  EXPECT_EQ(rqi_system_focus_info(nullptr, nullptr, saved, nullptr), ERR_NO_TRANS_SPHERE_SELECTED);
  // A name with a leading blank is saved between quotes and read back without them.
  ASSERT_EQ(rqi_save_apert_cvtr_name(" 6 to 4 Cvtr"), 0);
  std::ifstream in(t.file("ApertCvtr.txt"), std::ios::binary);
  // The whole file is compared, which also shows that no newline follows the closing quote.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\" 6 to 4 Cvtr\"");
  ASSERT_EQ(rqi_get_apert_cvtr_name(&name), 0);
  EXPECT_EQ(name, " 6 to 4 Cvtr");
  // A trailing blank is kept the same way; a quoted text keeps at most 509 characters, and a line
  // read gives at most 511.
  ASSERT_EQ(rqi_save_apert_cvtr_name("6 to 4 Cvtr "), 0);
  std::ifstream trailing(t.file("ApertCvtr.txt"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(trailing), {}), "\"6 to 4 Cvtr \"");
  ASSERT_EQ(rqi_get_apert_cvtr_name(&name), 0);
  EXPECT_EQ(name, "6 to 4 Cvtr ");
  // 600 characters, with a leading blank to force the quotes. The file keeps the blank and 508 of
  // the x's; with the two quotes that makes 511 characters, just what one line read can give back.
  const std::string long_text = " " + std::string(599, 'x');
  ASSERT_EQ(u_write_one_line_file(long_text.c_str(), t.file("long.txt").c_str()), 0);
  std::ifstream long_in(t.file("long.txt"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(long_in), {}), "\"" + long_text.substr(0, 509) + "\"");
  std::ofstream(t.file("wide.txt"), std::ios::binary) << std::string(600, 'y') << "\n";
  ASSERT_EQ(u_read_one_line_file(t.file("wide.txt").c_str(), &name), 0);
  EXPECT_EQ(name, std::string(511, 'y'));
  ASSERT_EQ(u_write_one_line_file("plain", t.file("x.txt").c_str()), 0);
  ASSERT_EQ(u_read_one_line_file(t.file("x.txt").c_str(), &name), 0);
  EXPECT_EQ(name, "plain");
  // Creates an empty file: it opens but has no line to give, which is a different error from the
  // missing z.txt below.
  std::ofstream(t.file("y.txt"));
  EXPECT_EQ(u_read_one_line_file(t.file("y.txt").c_str(), &name), ERR_CANT_READ_FILE);
  EXPECT_EQ(u_read_one_line_file(t.file("z.txt").c_str(), &name), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(u_write_one_line_file("x", (t.dir / "no/such/dir.txt").c_str()), ERR_CANT_CREATE_FILE);
}

// A name keeps its first 30 characters: the list shows them and the longer name still finds it.
TEST(RqiTables, NamesKeepThirtyCharacters) {
  RqiTables t;
  const std::string name = "TS 4in F3.3 with a long description";
  ASSERT_GT(name.size(), 30u);
  t.put("TransSphereTable2.csv", "Name,Aperture,A,B,C,D,RefDist\n" + name + ",101.6,1,0,0,1,5\n");
  std::vector<std::string> names;
  ASSERT_EQ(rqi_get_trans_sphere_names(&names), 0);
  // The name has 35 characters, so the list shows "TS 4in F3.3 with a long descri".
  EXPECT_EQ(names, std::vector<std::string>{name.substr(0, 30)});
  rqiTransSphere ts{};
  EXPECT_EQ(rqi_find_trans_sphere(name.substr(0, 30).c_str(), &ts), 0);
  // A converter's name field has room for more, and keeps 30 all the same.
  const std::string converter = "4 to 25 Cvtr - the second of two";
  ASSERT_GT(converter.size(), 31u);
  t.put("ApertCvtrTable.csv", "N,I,O,A,B,C,D\n" + converter + ",101.6,25,1,0,0,1\n");
  ASSERT_EQ(rqi_get_apert_cvtr_names(&names), 0);
  // Of 32 characters, the last two are cut, leaving "4 to 25 Cvtr - the second of t".
  EXPECT_EQ(names, std::vector<std::string>{converter.substr(0, 30)});
}

// Apertures match within 0.1 mm, ends of the tolerance taken with values exact in binary:
// 0.09375 off matches, 0.125 off does not, for the sphere on the mainframe and for the converter
// between them.
TEST(RqiTables, AperturesMatchWithinATenthOfAMillimetre) {
  RqiTables t;
  t.put("MainframeTable.csv", "N,Ap,A,B,C,D,S,T\nM100,100,1,0,0,1,x,y\n");
  t.put("TransSphereTable2.csv",
        "Name,Aperture,A,B,C,D,RefDist\nS in,100.09375,1,0,0,1,5\nS out,100.125,1,0,0,1,5\n"
        "S low,99.90625,1,0,0,1,5\nS far low,99.875,1,0,0,1,5\nS50 in,50.09375,1,0,0,1,5\nS50 out,50.125,1,0,0,1,5\n");
  // Both converters give out 50, so a sphere behind one is compared with 50 and no longer with the
  // mainframe's 100.
  t.put("ApertCvtrTable.csv", "N,I,O,A,B,C,D\nC in,100.09375,50,1,0,0,1\nC out,100.125,50,1,0,0,1\n");
  t.put("Mainframe.txt", "M100\n");
  // Each refused row has only one pair out of tolerance, so the error expected tells which pair
  // was compared.
  struct Case {
    const char* converter;
    const char* sphere;
    int result;
  } const cases[] = {
      {"NONE", "S in", 0},
      {"NONE", "S out", ERR_TRANS_SPHERE_MISMATCHED_MAINFRAME},
      {"NONE", "S low", 0},
      {"NONE", "S far low", ERR_TRANS_SPHERE_MISMATCHED_MAINFRAME},
      {"C in", "S50 in", 0},
      {"C in", "S50 out", ERR_TRANS_SPHERE_MISMATCHED_APERT_CVTR},
      {"C out", "S50 in", ERR_APERT_CVTR_MISMATCHED_MAINFRAME},
  };
  for (const Case& c : cases) {
    double m[4] = {};
    CapturePrintf log;
    EXPECT_EQ(rqi_system_focus_info(c.converter, c.sphere, m, nullptr), c.result) << c.converter << " / " << c.sphere;
  }
}

// A selection file is saved as every whole file is.
TEST(RqiTables, SelectionFileSaverFaultTable) {
  const std::string text = " a selection with blanks at its ends ";
  CapturePrintf quiet;
  // The helper wants true for a successful save, while u_write_one_line_file returns 0 for it.
  expect_saver_survives_faults([&](const std::string& p) { return u_write_one_line_file(text.c_str(), p.c_str()) == 0; },
                               text.size());
}

TEST(RqiTables, OffsetsAndRefusedTables) {
  struct Row {
    const char* what;
    const char* file;
    std::string text;
    // Searched for as part of the log. The two offset messages stop at the opening quote, because
    // the path after it changes with the temporary directory. Rows and columns count from 1 with
    // the header as row 1, so the "b" in "X,1,2,1,b,0,1" is at row=2, col=5.
    std::string line;
  };
  const std::string sphere_head = "Name,Aperture,A,B,C,D,RefDist\n";
  const Row rows[] = {
      {"an alias right after the header", "TransSphereTable.csv", sphere_head + "Alias\nTS,25,1,0,0,1,5\n",
       "rqi_load_trans_sphere_table_from_file: string grid contains only one column at row=2\n"},
      {"a sphere line of three cells", "TransSphereTable.csv", sphere_head + "TS,25,1\n",
       "rqi_load_trans_sphere_table_from_file: string grid contains invalid number of columns (3) at row=2\n"},
      {"a sphere line of six cells", "TransSphereTable.csv", sphere_head + "TS,25,1,0,0,1\n",
       "rqi_load_trans_sphere_table_from_file: string grid contains invalid number of columns (6) at row=2\n"},
      {"a matrix cell that is no number", "AccyAdaptTable.csv", "N,I,O,A,B,C,D\nX,1,2,1,b,0,1\n",
       "rqi_load_accy_adapt_table_from_file: string grid contains an invalid number \"b\" at row=2, col=5\n"},
      {"a sparse converter table", "ApertCvtrTable.csv", "N,I,O,A,B,C,D\nX,1,,1,0,0,1\n",
       "rqi_load_apert_cvtr_table_from_file: string grid is sparse\n"},
      {"a mainframe table of 7 columns", "MainframeTable.csv", "N,Ap,A,B,C,D,S\nM,1,1,0,0,1,x\n",
       "rqi_load_mainframe_table_from_file: string grid contains fewer than 8 columns\n"},
      {"a converter table of 4 columns", "ApertCvtrTable.csv", "N,I,O,A\nX,1,2,1\n",
       "rqi_load_apert_cvtr_table_from_file: string grid contains fewer than 5 columns\n"},
      {"a sphere table of 4 columns", "TransSphereTable.csv", "Name,Aperture,A,B\nTS,25,1,0\n",
       "rqi_load_trans_sphere_table_from_file: string grid contains fewer than 5 columns\n"},
      {"a receptacle offset of 0", "ReceptacleOffset.txt", "0\n",
       "rqi_get_receptacle_offset: invalid receptacle offset 0 mm read from file \""},
      {"a receptacle offset of no number", "ReceptacleOffset.txt", "mm\n",
       "rqi_get_receptacle_offset: error reading receptacle offset from file \""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new fixture for each row, so only the one file under test is bad and the failed load of
    // the previous row is forgotten.
    RqiTables t;
    t.put(r.file, r.text);
    CapturePrintf log;
    EXPECT_EQ(rqi_load_config_data(), ERR_RQI_CONFIG_DATA);
    EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("rqi_load_config_data: ERR_RQI_CONFIG_DATA\n"), std::string::npos);
  }
  RqiTables t;
  t.put("FocusOffset.txt", "-2.5\n");
  double v = 0;
  ASSERT_EQ(rqi_get_focus_offset(&v), 0);
  EXPECT_EQ(v, -2.5);
  // One failed load is the answer until the process ends, even once the tables are mended.
  t.put("MainframeTable.csv", "");
  EXPECT_EQ(rqi_load_config_data(), ERR_RQI_CONFIG_DATA);
  // Written directly, because put would also forget the failed load, and the remembered error is
  // what the next lookup has to show.
  std::ofstream(t.file("MainframeTable.csv")) << "N,Ap,A,B,C,D,S,T\n4in Main,101.6,1,0,0,1,x,y\n";
  rqiMainframe m{};
  // The name is in the mended table, yet the lookup returns the error of the load.
  EXPECT_EQ(rqi_find_mainframe("4in Main", &m), ERR_RQI_CONFIG_DATA);
  rqi_forget_config_data();
  // Once the data is forgotten, the same lookup loads the mended table and finds the row.
  EXPECT_EQ(rqi_find_mainframe("4in Main", &m), 0);
  EXPECT_EQ(m.aperture, 101.6);
}

}  // namespace

}  // namespace rqi_tables_test

/*
 * These tests write a sample record through the ASCII and XYZ writers, compare the file with a
 * stored fixture, read it back and compare the fields and matrices. Bad input is made by editing
 * single lines of the same fixtures, so the line numbers in the tests are tied to the fixture
 * layout. ASCII files carry intensity, phase and zoom text. XYZ files give back the phase map,
 * while intensity reads as absent. A failed read has to return its error code, print one exact
 * message and, except in one XYZ case, leave no matrix behind.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/errors.h"
#include "file_test_support.h"
#include "files/data_file/ascii_file.h"
#include "files/data_file/xyz_file.h"
#include "support/counting_alloc.h"

namespace ascii_xyz_test {

using namespace files_test;

namespace {

// The header fields both text files carry.
void expect_carried_fields(const dfAttr& a, const dfAttr& b, bool with_zoom) {
  EXPECT_STREQ(a.comment, b.comment);
  EXPECT_STREQ(a.part_ser_num, b.part_ser_num);
  EXPECT_STREQ(a.part_name, b.part_name);
  EXPECT_STREQ(a.obj_name, b.obj_name);
  EXPECT_STREQ(a.sys_err_file_name, b.sys_err_file_name);
  EXPECT_EQ(a.wavelength_in, b.wavelength_in);
  EXPECT_EQ(a.lateral_res, b.lateral_res);
  EXPECT_EQ(a.time_stamp, b.time_stamp);
  // The sample's serial number is 70000, which needs more than 16 bits: 70000 - 65536 = 4464 is
  // what the short field holds. Both are literals, so a reader that filled only one of the two
  // fields fails here.
  EXPECT_EQ(a.sys_serial2, 70000);
  EXPECT_EQ(a.sys_serial, 4464);
  EXPECT_EQ(a.ramp_gain, b.ramp_gain);
  EXPECT_EQ(a.sfac_limit, b.sfac_limit);
  EXPECT_EQ(a.sign, b.sign);
  EXPECT_EQ(a.refractive_index, b.refractive_index);
  // The XYZ test passes false, because that format has no zoom line.
  if (with_zoom) {
    EXPECT_STREQ(a.zoom_descr, b.zoom_descr);
  }
}

TEST(AsciiFile, WritesTheFixtureAndReadsItBack) {
  TempDir dir;
  TextSample s;
  std::string path = dir / "s.asc";
  ASSERT_EQ(df_write_ascii_file(path.c_str(), &s.h.sw, &s.h.attr, &s.f.a, &s.m.m), 0);
  EXPECT_EQ(TempDir::read(path), fixture("sample.asc"));

  swinfo sw;
  dfAttr a;
  Frames f;
  Map m;
  ASSERT_EQ(df_read_ascii_file(fixture_path("sample.asc").c_str(), &sw, &a, &f.a, &m.m), 0);
  EXPECT_STREQ(sw.date, s.h.sw.date);
  EXPECT_EQ(sw.vers.bug, s.h.sw.vers.bug);
  // This compares the whole struct, so bytes behind the end of each text have to agree too, not
  // just the visible characters.
  EXPECT_TRUE(same_bytes(&sw, &s.h.sw, sizeof sw));
  expect_carried_fields(a, s.h.attr, true);
  EXPECT_EQ(f.a.range, 65535);
  ASSERT_EQ(f.count(), 12);
  // The intensity window is 3 by 2 with 2 frames, so 12 values of 2 bytes make 24 bytes. The phase
  // map below has 25 values of 4 bytes, hence 100.
  EXPECT_TRUE(same_bytes(f.a.matrix, s.f.a.matrix, 24));
  EXPECT_TRUE(same_bytes(&m.m.window, &s.m.m.window, sizeof m.m.window));
  ASSERT_EQ(m.count(), 25);
  EXPECT_TRUE(same_bytes(m.m.matrix, s.m.m.matrix, 100));  // no-data values come back as stored

  // Writing what was just read must give the fixture again, which shows that the reader loses
  // nothing the writer needs.
  std::string again = dir / "again.asc";
  ASSERT_EQ(df_write_ascii_file(again.c_str(), &sw, &a, &f.a, &m.m), 0);
  EXPECT_EQ(TempDir::read(again), fixture("sample.asc"));
}

TEST(AsciiFile, PhaseOnlyFilesAndLineBreaks) {
  TempDir dir;
  TextSample s;
  // Twenty values fill exactly two lines of ten, so the check below also shows that a full last
  // line is not followed by an empty one.
  Map m20(W(0, 0, 4, 5));
  for (int i = 0; i < 20; ++i) m20.m.matrix[i] = i;
  std::string path = dir / "p.asc";
  ASSERT_EQ(df_write_ascii_file(path.c_str(), &s.h.sw, &s.h.attr, nullptr, &m20.m), 0);
  std::string text = TempDir::read(path);
  // A null intensity record is written as six zeros in its header line. Its data block is then
  // empty, which puts two "#" lines next to each other in the text searched for below.
  EXPECT_NE(text.find("\n0 0 0 0 0 0\n0 0 4 5\n"), std::string::npos);
  EXPECT_NE(text.find("\"1.5X   \"\n#\n#\n0 1 2 3 4 5 6 7 8 9 \n10 11 12 13 14 15 16 17 18 19 \n#\n"),
            std::string::npos);
  swinfo sw;
  dfAttr a;
  Frames f;
  Map m;
  ASSERT_EQ(df_read_ascii_file(path.c_str(), &sw, &a, &f.a, &m.m), 0);
  EXPECT_EQ(f.a.matrix, nullptr);
  EXPECT_EQ(m.count(), 20);
  EXPECT_EQ(m.m.matrix[19], 19);

  // Intensity only: the four zeros of the phase window read back as no phase map.
  std::string frames_only = dir / "i.asc";
  ASSERT_EQ(df_write_ascii_file(frames_only.c_str(), &s.h.sw, &s.h.attr, &s.f.a, nullptr), 0);
  EXPECT_NE(TempDir::read(frames_only).find("\n1 2 3 2 2 -1\n0 0 0 0\n"), std::string::npos);
  Frames fi;
  Map mi;
  ASSERT_EQ(df_read_ascii_file(frames_only.c_str(), &sw, &a, &fi.a, &mi.m), 0);
  EXPECT_EQ(mi.m.matrix, nullptr);
  ASSERT_EQ(fi.count(), 12);
  EXPECT_TRUE(same_bytes(fi.a.matrix, s.f.a.matrix, 24));

  // With no intensity record and a phase map without a matrix there is nothing to write. The call
  // must fail before it creates the file, as the check on the directory shows.
  Map empty;
  EXPECT_EQ(df_write_ascii_file((dir / "none.asc").c_str(), &s.h.sw, &s.h.attr, nullptr, &empty.m),
            ERR_INVALID_PARAM);
  EXPECT_FALSE(exists(dir / "none.asc"));
}

TEST(AsciiFile, ReadsFormatOneAndPassesOverIntensityWithoutARecord) {
  TempDir dir;
  std::string text = fixture("sample.asc");
  std::string path = dir / "f1.asc";
  TempDir::write(path,
                 replace_line(replace_line(text, 14, "<drop>"), 1, "Quor ASCII Data File - Format 1"));
  swinfo sw;
  dfAttr a;
  Map m;
  // Passing null for intensity does not take its values out of the file. The reader still has to
  // step over them, and the first and last phase values below would be wrong if it stopped early
  // or late.
  ASSERT_EQ(df_read_ascii_file(path.c_str(), &sw, &a, nullptr, &m.m), 0);
  EXPECT_EQ(a.zoom_descr[0], 0);
  EXPECT_EQ(m.m.matrix[0], -500);
  EXPECT_EQ(m.m.matrix[24], 4096);
}

// The serial number on line 9: above 65535 it is the 32-bit number with its low 16 bits beside
// it; up to 65535 the 16-bit field alone. The writer picks the form by the 32-bit field.
TEST(AsciiFile, SerialNumbersEitherSideOfSixteenBits) {
  TempDir dir;
  const std::string good = fixture("sample.asc");
  struct Case {
    const char* item;
    int16_t serial;
    int32_t serial2;
  } cases[] = {{"65535", -1, 0}, {"65536", 0, 65536}, {"65537", 1, 65537}, {"100000", -31072, 100000}, {"0", 0, 0}};
  // 65535 does not fit a signed 16-bit field and shows there as -1, with the 32-bit field left 0.
  // For 100000 the low 16 bits are 100000 - 65536 = 34464, which reads as 34464 - 65536 = -31072.
  for (const Case& c : cases) {
    const std::string path = dir / "serial.asc";
    TempDir::write(path, replace_line(good, 9, std::string("640 480 7 8 ") + c.item + " 9 \"20x Mirau  \""));
    swinfo sw;
    dfAttr a;
    Frames f;
    Map m;
    ASSERT_EQ(df_read_ascii_file(path.c_str(), &sw, &a, &f.a, &m.m), 0) << c.item;
    EXPECT_EQ(a.sys_serial, c.serial) << c.item;
    EXPECT_EQ(a.sys_serial2, c.serial2) << c.item;
  }
  TextSample s;
  struct Written {
    int16_t serial;
    int32_t serial2;
    const char* line;
  } written[] = {{-1, 0, "640 480 7 8 -1 9 "}, {4464, 1, "640 480 7 8 1 9 "}, {4464, 0, "640 480 7 8 4464 9 "}};
  // A nonzero 32-bit field wins: 4464 beside 1 is written as 1. When it is 0 the short field is
  // written with its sign, so -1 comes out as "-1" and not as 65535.
  for (const Written& w : written) {
    s.h.attr.sys_serial = w.serial;
    s.h.attr.sys_serial2 = w.serial2;
    const std::string path = dir / "w.asc";
    ASSERT_EQ(df_write_ascii_file(path.c_str(), &s.h.sw, &s.h.attr, nullptr, &s.m.m), 0);
    EXPECT_NE(TempDir::read(path).find(std::string("\n") + w.line + "\""), std::string::npos) << w.line;
  }
  EXPECT_EQ(df_write_ascii_file((dir / "no/such/dir.asc").c_str(), &s.h.sw, &s.h.attr, nullptr, &s.m.m),
            ERR_CANT_CREATE_FILE);
}

TEST(AsciiFile, RefusesDamagedFiles) {
  TempDir dir;
  std::string good = fixture("sample.asc");
  struct Case {
    const char* what;
    std::string text;
    int err;
    int line;
  } cases[] = {
      {"title with a trailing blank", replace_line(good, 1, "Quor ASCII Data File - Format 2 "),
       ERR_UNKNOWN_ASCII_FORMAT_TYPE, 1},
      {"XYZ title", replace_line(good, 1, "Quor XYZ Data File - Format 1"), ERR_UNKNOWN_ASCII_FORMAT_TYPE, 1},
      {"empty file", "", ERR_PREMATURE_EOF, 1},
      {"ends in the header", good.substr(0, good.find("0 0.5")), ERR_PREMATURE_EOF, 7},
      {"short header line", replace_line(good, 10, "1 2 1 4 3 1 0.75"), ERR_CORRUPT_DATA_FILE, 10},
      {"text shorter than its width", replace_line(good, 7, "\"Window 3\""), ERR_CORRUPT_DATA_FILE, 7},
      {"ends inside the phase block", good.substr(0, good.rfind("1500")), ERR_CANT_READ_FILE, 14},
      {"letters among the values", replace_line(good, 19, "-500 -400 x"), ERR_CANT_READ_FILE, 14},
      {"a huge window in a small file", replace_line(good, 4, "10 20 30000 30000"), ERR_CANT_READ_FILE, 14},
      {"a phase window of negative sizes", replace_line(good, 4, "10 20 -5 -5"), ERR_CORRUPT_DATA_FILE, 4},
      {"an intensity window of negative sizes", replace_line(good, 3, "1 2 -3 -2 2 -1"), ERR_CORRUPT_DATA_FILE, 3},
      {"a negative frame count", replace_line(good, 3, "1 2 3 2 -2 -1"), ERR_CORRUPT_DATA_FILE, 3},
  };
  // Counts the allocations of the loop below. Zero live bytes after a refusal means the reader
  // released what it had taken, also when intensity was already read and the phase block failed.
  CountingAllocator counter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir / "bad.asc";
    TempDir::write(path, c.text);
    swinfo sw;
    dfAttr a;
    Frames f;
    Map m;
    // The capture starts right before the read, and the comparison is on the whole text, so a
    // second message would fail the test as well.
    CapturePrintf cap;
    EXPECT_EQ(df_read_ascii_file(path.c_str(), &sw, &a, &f.a, &m.m), c.err);
    EXPECT_EQ(cap.text(), "-***- Error in Line " + std::to_string(c.line) + " -***-\n");
    EXPECT_EQ(f.a.matrix, nullptr);
    EXPECT_EQ(m.m.matrix, nullptr);
    EXPECT_EQ(counter.live_bytes(), 0u);
  }
  swinfo sw;
  dfAttr a;
  EXPECT_EQ(df_read_ascii_file((dir / "missing.asc").c_str(), &sw, &a, nullptr, nullptr),
            ERR_CANT_OPEN_FILE);
}

TEST(XyzFile, WritesTheFixtureAndReadsItBack) {
  TempDir dir;
  TextSample s;
  std::string path = dir / "s.xyz";
  ASSERT_EQ(df_write_xyz_file(path.c_str(), &s.h.sw, &s.h.attr, &s.f.a, &s.m.m), 0);
  EXPECT_EQ(TempDir::read(path), fixture("sample.xyz"));

  swinfo sw;
  dfAttr a;
  Frames f;
  Map m;
  ASSERT_EQ(df_read_xyz_file(path.c_str(), &sw, &a, &f.a, &m.m), 0);
  expect_carried_fields(a, s.h.attr, false);
  // The intensity values are not in an XYZ file, so the record comes back without a matrix and
  // with a zero window.
  EXPECT_EQ(f.a.matrix, nullptr);
  EXPECT_EQ(f.a.window.width, 0);
  EXPECT_TRUE(same_bytes(&m.m.window, &s.m.m.window, sizeof m.m.window));
  // Points 7 and 8 have no data. The text can only say so in words, so both come back as kNoData,
  // whereas the ASCII test compares the stored numbers.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(m.m.matrix[i], i == 7 || i == 8 ? kNoData : s.m.m.matrix[i]) << i;

  std::string again = dir / "again.xyz";
  ASSERT_EQ(df_write_xyz_file(again.c_str(), &sw, &a, &f.a, &m.m), 0);
  EXPECT_EQ(replace_line(TempDir::read(again), 3, "1 2 3 2 2 -1"), fixture("sample.xyz"));
}

TEST(XyzFile, ReadsPointLinesByTheirCoordinates) {
  TempDir dir;
  std::string head = fixture("sample.xyz");
  // Keeps the header up to and including its closing "#" line. The window is then set to 2 by 2 at
  // (10, 20), so x runs from 10 to 11 and y from 20 to 21.
  head = head.substr(0, head.find("#\n") + 2);
  head = replace_line(head, 4, "10 20 2 2");
  std::string path = dir / "p.xyz";
  // Any order; a point that no line names has no data; outside the window is passed over;
  // "No Data " with a blank is a number, 0; blanks before a value count for nothing, however
  // many, so long as the value itself fits.
  TempDir::write(path, head + "11 21 -0.0000001\n10 21 No Data \n99 99 5\n11 20" + std::string(500, ' ') +
                           "0.31639999\n#\n");
  swinfo sw;
  dfAttr a;
  Frames f;
  Map m;
  ASSERT_EQ(df_read_xyz_file(path.c_str(), &sw, &a, &f.a, &m.m), 0);
  // Positions are relative to the window's corner: file point (11, 20) is at(1, 0). No line names
  // (10, 20), so at(0, 0) has no data, and -0.0000001 is too small to give anything but 0.
  EXPECT_EQ(m.at(0, 0), kNoData);
  EXPECT_EQ(m.at(1, 0), 4096);
  EXPECT_EQ(m.at(0, 1), 0);
  EXPECT_EQ(m.at(1, 1), 0);
}

TEST(XyzFile, RefusesDamagedFiles) {
  TempDir dir;
  std::string good = fixture("sample.xyz");
  std::string without_end = good.substr(0, good.rfind("#"));
  // Here the 600 characters belong to the value itself, unlike the 500 blanks that the test above
  // allows in front of one.
  std::string long_value = "10 20 " + std::string(600, '1');
  struct Case {
    const char* what;
    std::string text;
    int err;
    std::string message;
    bool kept = false;  // the points read so far stay with the caller
  } cases[] = {
      {"an ASCII data file", fixture("sample.asc"), ERR_NOT_A_DATA_FILE, "-***- Error in Line 1 -***-\n"},
      {"a zoom line", replace_line(good, 14, "\"1.5X   \"\n#"), ERR_CANT_READ_FILE,
       "-***- Error reading header data -***-\n"},
      {"one point line fewer", replace_line(good, 16, "<drop>"), ERR_CANT_READ_FILE,
       "-***- Error in Line 13 -***-\n"},
      {"no closing line", without_end, ERR_CANT_READ_FILE, "-***- Error reading phase data -***-\n", true},
      {"a value text too long", replace_line(good, 15, long_value), ERR_CANT_READ_FILE,
       "-***- Error in Line 13 -***-\n"},
      {"a huge window", replace_line(good, 4, "0 0 32000 32000"), ERR_CANT_READ_FILE,
       "-***- Error in Line 13 -***-\n"},
      {"a bad header line", replace_line(good, 8, "0 0.5"), ERR_CORRUPT_DATA_FILE,
       "-***- Error in Line 8 -***-\n"},
      {"a window of negative sizes", replace_line(good, 4, "10 20 -5 -5"), ERR_CORRUPT_DATA_FILE,
       "-***- Error in Line 4 -***-\n"},
  };
  // What the whole file gives, for the points a reader keeps.
  TextSample s;
  CountingAllocator counter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir / "bad.xyz";
    TempDir::write(path, c.text);
    swinfo sw;
    dfAttr a;
    Frames f;
    Map m;
    CapturePrintf cap;
    EXPECT_EQ(df_read_xyz_file(path.c_str(), &sw, &a, &f.a, &m.m), c.err);
    EXPECT_EQ(cap.text(), c.message);
    // Only the file without its closing line gets here. All 25 points were read before the fault
    // showed, so the caller receives the error together with a full map.
    if (c.kept) {
      ASSERT_NE(m.m.matrix, nullptr);
      EXPECT_TRUE(same_bytes(&m.m.window, &s.m.m.window, sizeof m.m.window));
      for (int i = 0; i < 25; ++i) EXPECT_EQ(m.m.matrix[i], i == 7 || i == 8 ? kNoData : s.m.m.matrix[i]) << i;
      // The kept matrix is still allocated, so the checks for a null matrix and zero live bytes do
      // not apply to this case.
      continue;
    }
    EXPECT_EQ(m.m.matrix, nullptr);
    EXPECT_EQ(counter.live_bytes(), 0u);
  }
}

}  // namespace

}  // namespace ascii_xyz_test

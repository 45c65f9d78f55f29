// Coordinate-pair files: separators, comments, bad lines, and a round trip through the writer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "files/coord_pairs.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace coord_pairs_test {

namespace {

struct Pairs {
  flt_pnt2_ary a{};
  Pairs() { dm_init_flt_pnt2_ary(&a); }
  ~Pairs() { dm_free_flt_pnt2_ary(&a); }
};

TEST(CoordPairs, ReadsSeparatorsAndComments) {
  TempDir dir;
  TempDir::write(dir / "p.txt",
                 "# a comment\n1.5,2.5\n\n1.5 2.5\n  \t\n1.5\t , 2.5\n1.5\t2.5\n3e2 -4x 99\n");
  Pairs p;
  CapturePrintf cap;
  ASSERT_EQ(df_read_coord_pairs((dir / "p.txt").c_str(), &p.a), 0) << cap.text();
  ASSERT_EQ(p.a.count, 5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(p.a.items[i].x, 1.5f);
    EXPECT_FLOAT_EQ(p.a.items[i].y, 2.5f);
  }
  EXPECT_FLOAT_EQ(p.a.items[4].x, 300.f);  // the rest of a field and a third field are ignored
  EXPECT_FLOAT_EQ(p.a.items[4].y, -4.f);
}

TEST(CoordPairs, Failures) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"single number", "1 2\n7\n", "Line 2:\n7\n"},
      {"indented comment", " # no\n", "Line 1:\n # no\n"},
      {"comments only", "# x\n", "No coordinate pair data found."},
      {"empty", "", "No coordinate pair data found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::write(dir / "p.txt", c.text);
    Pairs p;
    ASSERT_EQ(dm_resize_flt_pnt2_ary(&p.a, 3, 0), 0);
    CapturePrintf cap;
    EXPECT_EQ(df_read_coord_pairs((dir / "p.txt").c_str(), &p.a), ERR_CANT_READ_FILE);
    EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
    EXPECT_NE(cap.text().find("Error in data file " + (dir / "p.txt") + "\n"), std::string::npos) << cap.text();
    EXPECT_EQ(p.a.count, 0);  // freed
  }
  Pairs p;
  ASSERT_EQ(dm_resize_flt_pnt2_ary(&p.a, 3, 0), 0);
  EXPECT_EQ(df_read_coord_pairs((dir / "none").c_str(), &p.a), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(p.a.count, 3) << "a file that cannot be opened leaves the array as it was";
  EXPECT_EQ(df_write_coord_pairs((dir / "x").c_str(), nullptr), ERR_INVALID_PARAM);
}

TEST(CoordPairs, WriteAndReadManyPairs) {
  TempDir dir;
  Pairs out, in;
  ASSERT_EQ(dm_resize_flt_pnt2_ary(&out.a, 250, 0), 0);
  for (int i = 0; i < 250; ++i) out.a.items[i] = {i * 1.25e-3f + 1.0f / 3, -float(i) * 7.5f};
  ASSERT_EQ(df_write_coord_pairs((dir / "p.txt").c_str(), &out.a), 0);
  std::string text = TempDir::read(dir / "p.txt");
  EXPECT_EQ(text.substr(0, 28), "     0.333333            -0\n");  // two fields of 13
  ASSERT_EQ(df_read_coord_pairs((dir / "p.txt").c_str(), &in.a), 0);
  ASSERT_EQ(in.a.count, 250);
  for (int i = 0; i < 250; ++i) {
    EXPECT_NEAR(in.a.items[i].x, out.a.items[i].x, 5e-6 * std::abs(out.a.items[i].x));
    EXPECT_NEAR(in.a.items[i].y, out.a.items[i].y, 5e-6 * std::abs(out.a.items[i].y));
  }
}

// A line is read 511 characters at a time; what is left of a longer one is a line of its own.
TEST(CoordPairs, LongLinesAreReadInPiecesOf511) {
  TempDir dir;
  struct Case {
    int at;  // where the second pair starts on the long line
    int result, count;
  } const cases[] = {
      {511, 0, 3},                   // "3 4" begins the second piece
      {510, ERR_CANT_READ_FILE, 0},  // the second piece holds " 4" alone
      {512, 0, 3},                   // the second piece begins with a blank, then "3 4"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::string line = "1 2";
    line.resize(size_t(c.at), ' ');
    TempDir::write(dir / "p.txt", "0 0\n" + line + "3 4\n");
    Pairs p;
    CapturePrintf cap;
    ASSERT_EQ(df_read_coord_pairs((dir / "p.txt").c_str(), &p.a), c.result) << cap.text();
    ASSERT_EQ(p.a.count, c.count);
    if (c.result) {
      EXPECT_NE(cap.text().find("Line 3:\n 4\n"), std::string::npos) << cap.text();
      continue;
    }
    EXPECT_FLOAT_EQ(p.a.items[1].x, 1.f);
    EXPECT_FLOAT_EQ(p.a.items[2].x, 3.f);
    EXPECT_FLOAT_EQ(p.a.items[2].y, 4.f);
  }
}

}  // namespace

}  // namespace coord_pairs_test

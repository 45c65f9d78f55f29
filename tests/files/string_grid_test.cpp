// String grid files: cells, empty cells and rows, quotes, the sparse flags and column count, and
// the reader's refusals with their messages.
#include "files/string_grid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "support/temp_dir.h"

namespace string_grid_test {

namespace {

struct Grid {
  TempDir dir;
  stringGrid grid;
  char msg[kStringGridMessageRoom];
  int read(const std::string& text, const char* seps = ",") {
    std::ofstream(path(), std::ios::binary) << text;
    return df_read_string_grid_file(path().c_str(), seps, &grid, msg, sizeof msg);
  }
  std::string path() { return dir / "grid.csv"; }
};

using Cells = std::vector<std::string>;

TEST(StringGrid, CellsOfALine) {
  struct Row {
    const char* line;
    const char* seps;
    Cells cells;
    bool sparse;
  } rows[] = {
      {"a,,b", ",", {"a", "", "b"}, true},
      {",,", ",", {"", "", ""}, true},
      {"a;b,c", ",;", {"a", "b", "c"}, false},
      {"\"quoted\",plain", ",", {"quoted", "plain"}, false},
      // A quote protects no separator: the cell is one shorter and the line loses its last quote.
      {"\"ab,c\"", ",", {"a", "c"}, false},
      {"x,\"y", ",", {"x", "y"}, false},
      {"", ",", {}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    stringGridRow row;
    ASSERT_EQ(df_split_string_grid_row(r.line, r.seps, &row), 0);
    EXPECT_EQ(row.cells, r.cells);
    EXPECT_EQ(row.sparse, r.sparse);
  }
}

TEST(StringGrid, FilesAndTheirShape) {
  Grid g;
  ASSERT_EQ(g.read("a,b,c,d,e,f,g,h\n1,2,3,4,5,6,7,8\nx,y,z,w,v,u,t\n"), 0);
  EXPECT_EQ(g.grid.columns, 8);
  EXPECT_TRUE(g.grid.sparse);  // rows of 8, 8 and 7 cells
  EXPECT_EQ(g.msg, std::string());
  ASSERT_EQ(g.read("a,b\r\nc,d\n"), 0);
  EXPECT_FALSE(g.grid.sparse);
  EXPECT_EQ(g.grid.rows[0].cells, (Cells{"a", "b"}));
  ASSERT_EQ(g.read("a,b\n\nc,d\n"), 0);  // an empty line is a row of no cell
  ASSERT_EQ(g.grid.rows.size(), 3u);
  EXPECT_TRUE(g.grid.rows[1].empty());
  EXPECT_TRUE(g.grid.sparse);
  ASSERT_EQ(g.read("a\rb,c\r\nd\n"), 0);  // a line ends at its first carriage return
  EXPECT_EQ(g.grid.rows[0].cells, (Cells{"a"}));
  EXPECT_EQ(g.grid.rows[1].cells, (Cells{"d"}));
  ASSERT_EQ(g.read(std::string(510, 'x') + "\n"), 0);
  EXPECT_EQ(g.grid.rows[0].longest, 510u);
}

TEST(StringGrid, Refusals) {
  const std::string head = "Error reading string grid file \"";
  struct Row {
    const char* what;
    std::string text;
    std::string detail;
  } rows[] = {
      {"no line end on the last line", "a,b\nc,d", "\"\nMissing line end character or line longer than 512 characters\nError in line 2\n"},
      {"a line of 511 characters", "a\n" + std::string(511, 'x') + "\n",
       "\"\nMissing line end character or line longer than 512 characters\nError in line 2\n"},
      {"an empty file", "", "\"\nFile is empty.\n"},
      {"empty lines only", "\n\n\n", "\"\nFile contains only empty rows.\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Grid g;
    EXPECT_EQ(g.read(r.text), ERR_CANT_READ_FILE);
    EXPECT_EQ(std::string(g.msg), head + g.path() + r.detail);
    EXPECT_TRUE(g.grid.rows.empty());
    EXPECT_EQ(g.grid.columns, 0);
  }
  Grid g;
  EXPECT_EQ(df_read_string_grid_file((g.dir / "none.csv").c_str(), ",", &g.grid, g.msg, sizeof g.msg), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(std::string(g.msg), "Cannot open string grid file \"" + (g.dir / "none.csv") + "\"\n");
}

}  // namespace

}  // namespace string_grid_test

#include "views/report/report_layout.h"

#include <algorithm>

namespace report {

std::vector<std::string> compose_rows(std::vector<PlacedText> items, int format, int cellWidth, int cellHeight) {
  std::vector<std::string> rows;
  if (items.empty() || cellWidth <= 0 || cellHeight <= 0) return rows;
  // Items of equal left edges keep the order they were added in.
  std::stable_sort(items.begin(), items.end(), [](const PlacedText& a, const PlacedText& b) { return a.left < b.left; });
  int maxX = 0, maxY = 0;
  for (const PlacedText& it : items) {
    maxX = std::max(maxX, it.right);
    maxY = std::max(maxY, it.bottom);
  }
  const int nRows = maxY / cellHeight + 1;
  const int nCols = (maxX / cellWidth + 1) * 3;
  const bool displayed = format == kAsDisplayed;
  // "As Displayed" rows start as blanks over all their columns; a separated row's length is how
  // far it has been written.
  std::vector<std::string> grid(size_t(nRows), displayed ? std::string(size_t(nCols), ' ') : std::string());
  for (const PlacedText& it : items) {
    int r = it.top / cellHeight;
    const int c = it.left / cellWidth;
    auto start_of = [&](int row) -> int {
      if (displayed) return c;
      return row >= 0 && row < nRows ? int(grid[size_t(row)].size()) : 0;
    };
    int col = start_of(r);
    for (char ch : it.text) {
      if (ch == '\n') {
        ++r;
        col = start_of(r);
        continue;
      }
      if (r < 0 || r >= nRows || col < 0 || col >= nCols) continue;
      std::string& row = grid[size_t(r)];
      if (displayed)
        row[size_t(col)] = ch;
      else
        row.push_back(ch);
      ++col;
    }
  }
  for (std::string& row : grid) {
    if (displayed) {
      const size_t end = row.find_last_not_of(' ');
      row.erase(end == std::string::npos ? 0 : end + 1);
    } else if (!row.empty()) {
      row.pop_back();
    }
  }
  size_t first = 0, last = grid.size();
  while (first < grid.size() && grid[first].empty()) ++first;
  while (last > first && grid[last - 1].empty()) --last;
  rows.assign(grid.begin() + long(first), grid.begin() + long(last));
  return rows;
}

std::string save_title(int format) {
  std::string t = kTitle;
  if (format != kAsDisplayed) t.insert(0, "\"").append("\"");
  if (format != kOnSingleLine) t.append("\n");
  return t;
}

std::string log_title(int format) {
  std::string t = kTitle;
  if (format != kAsDisplayed) t.insert(0, "\"").append("\"");
  t.append("\n");
  return t;
}

}  // namespace report

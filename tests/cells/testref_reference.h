// The outside references of the segmentation, aperture and step tests: a case is written for
// tools/testref_reference.py (numpy, scipy, OpenCV) and the numbers it prints are read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/records.h"
#include "support/script_cache.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace testref {

// A map's window as rows of values.
inline void write_map(std::ostream& o, const datamat& m) {
  o << "map " << m.window.width << ' ' << m.window.height << '\n';
  for (int y = 0; y < m.window.height; ++y) {
    for (int x = 0; x < m.window.width; ++x) o << m.matrix[y * m.window.width + x] << ' ';
    o << '\n';
  }
}

inline std::vector<double> reference(const std::string& op, const std::vector<const datamat*>& maps) {
  TempDir dir;
  const std::string path = dir / "case.txt";
  {
    std::ofstream o(path);
    o << op << '\n';
    for (const datamat* m : maps) write_map(o, *m);
  }
  const std::string tool = std::string(TS_TEST_DATA) + "/../../tools/testref_reference.py";
  const std::string out = run_python_cached(tool, {script_input(path)}).text();
  std::istringstream in(out);
  std::vector<double> v;
  for (std::string t; in >> t;) {
    try {
      v.push_back(t == "inf" ? HUGE_VAL : std::stod(t));
    } catch (...) {
      ADD_FAILURE() << "reference tool said: " << out;
      return {};
    }
  }
  return v;
}

}  // namespace testref

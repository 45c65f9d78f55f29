// The numpy side of the wave-monitor acquisition tests: the command that runs
// tools/wm_acq_data_file.py (it writes acquisition data files, reads them and evaluates their
// spectra) and the reading of its answers, lines of a key followed by numbers.
#pragma once
#include <sstream>
#include <string>
#include <vector>

namespace wmref {

// TS_TOOLS_DIR, the tree's tools folder, is given to every test program by the build.
inline std::string tool() { return "/usr/bin/python3 " + std::string(TS_TOOLS_DIR) + "/wm_acq_data_file.py "; }

// The numbers after the key on the first line of the answer that starts with it.
inline std::vector<double> values_after(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first != key) continue;
    std::vector<double> v;
    for (double d; words >> d;) v.push_back(d);
    return v;
  }
  return {};
}

}  // namespace wmref

// The arrays of tests/data/filters/spectral_reference.txt (made by tools/spectral_reference.py
// with numpy and scipy), by name.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "test_data.h"

// Reads the file on the first call only, into a static map that later calls share, so returned
// references stay valid between tests. An unknown name records a failure but still returns an
// empty vector, so a caller's loop over it runs zero times.
inline const std::vector<double>& spectral_ref(const std::string& name) {
  static const std::map<std::string, std::vector<double>> all = [] {
    std::map<std::string, std::vector<double>> out;
    std::ifstream in(std::string(TS_TEST_DATA) + "/filters/spectral_reference.txt");
    std::string key;
    size_t n = 0;
    while (in >> key >> n) {
      std::vector<double> v(n);
      for (auto& x : v) in >> x;
      out[key] = v;
    }
    return out;
  }();
  static const std::vector<double> none;
  auto it = all.find(name);
  EXPECT_TRUE(it != all.end()) << "no reference array " << name;
  return it == all.end() ? none : it->second;
}

// The synthetic slider maps and their numpy/scipy answers written by tools/slider_reference.py.
#pragma once
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_data.h"

struct SliderMap {
  int w = 0, h = 0;
  std::vector<int32_t> v;
};
struct SliderRef {
  std::string map, key;       // key: the words after the map name up to the values
  std::vector<double> values;
};
struct SliderReference {
  std::map<std::string, SliderMap> maps;
  std::vector<SliderRef> refs;
  // The references whose key starts with the given word, in file order.
  std::vector<const SliderRef*> with(const std::string& word) const {
    std::vector<const SliderRef*> r;
    for (const auto& x : refs)
      if (x.key.compare(0, word.size() + 1, word + " ") == 0) r.push_back(&x);
    return r;
  }
};

// A fixture of tests/data/slider/ in that form: "map NAME W H" with its rows, and reference lines
// "ref MAP KEYWORD ARGS... | VALUES...".
inline SliderReference read_slider_fixture(const std::string& file) {
  SliderReference out;
  std::ifstream in(std::string(TS_TEST_DATA) + "/slider/" + file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag == "map") {
      std::string name;
      SliderMap m;
      ls >> name >> m.w >> m.h;
      // Values are numbers, "x" for no data, or "V*N" for N values V in a row.
      m.v.reserve(size_t(m.w) * m.h);
      std::string token;
      while (m.v.size() < size_t(m.w) * m.h && in >> token) {
        const size_t star = token.find('*');
        const std::string value = token.substr(0, star);
        const int32_t v = value == "x" ? 0x7FFFFFF8 : int32_t(std::stol(value));
        m.v.insert(m.v.end(), star == std::string::npos ? 1 : std::stoul(token.substr(star + 1)), v);
      }
      out.maps[name] = std::move(m);
      std::getline(in, line);
    } else if (tag == "ref") {
      SliderRef ref;
      ls >> ref.map;
      std::string word;
      while (ls >> word && word != "|") ref.key += (ref.key.empty() ? "" : " ") + word;
      double v;
      while (ls >> v) ref.values.push_back(v);
      out.refs.push_back(std::move(ref));
    }
  }
  return out;
}

inline const SliderReference& slider_reference() {
  static const SliderReference r = read_slider_fixture("slider_reference.txt");
  return r;
}

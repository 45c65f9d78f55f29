// What the profile and map cell tests share: an application with a pixel size and converters, a
// lateral/height converter of that pixel size, maps made from a formula, and definitions.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/app.h"
#include "core/record_alloc.h"
#include "runtime/ord_cltn.h"
#include "test_data.h"
#include "toolkit/geometry/pt_pair.h"

// Pixels (101) of lateralRes metres to metres (15) and millimetres (19); phase counts (102) of
// 1 nm to metres and back.
class TestConverter : public rt::Object {
  TS_OBJECT(TestConverter)
 public:
  bool sharable() const override { return true; }
  double convertFromTo(double v, int32_t from, int32_t to) const;
  double res_ = 1e-6;
};

class TestApp : public App {
  TS_OBJECT(TestApp)
 public:
  double lateralRes() const { return res_; }
  rt::Object* converter() const { return converter_; }
  rt::Object* hardware() const { return hardware_; }
  App* resetVideoMonitor() override {
    ++monitorResets_;
    return this;
  }
  double res_ = 1e-6;
  rt::Object* converter_ = nullptr;
  rt::Object* hardware_ = nullptr;
  int32_t monitorResets_ = 0;
};

struct TestMap {
  datamat m;
  TestMap(int16_t w, int16_t h, const std::function<int32_t(int, int)>& f) {
    dm_init_data(&m);
    m.window = {0, 0, w, h};
    if (dm_alloc_data(&m)) std::abort();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) m.matrix[y * w + x] = f(x, y);
  }
  ~TestMap() { dm_free_data(&m); }
  TestMap(const TestMap&) = delete;
  TestMap& operator=(const TestMap&) = delete;
};

inline PtPair* segment(int x1, int y1, int x2, int y2) {
  return PtPair::newPt1Pt2(nullptr, pt_make(x1, y1), pt_make(x2, y2));
}

// A definition list (polylines as inner lists) and its release with the segments.
inline rt::OrdCltn* definitions(std::initializer_list<rt::Object*> defs) {
  auto* list = rt::make<rt::OrdCltn>();
  for (rt::Object* d : defs) list->add(d);
  return list;
}
inline void free_definitions(rt::OrdCltn* list) {
  for (uint32_t i = 0; i < list->size(); ++i)
    if (list->at(static_cast<int>(i))->isKindOf(rt::OrdCltn::staticClass()))
      static_cast<rt::OrdCltn*>(list->at(static_cast<int>(i)))->freeContents();
  list->freeContents();
  list->free();
}

inline std::string golden_file(const std::string& name) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

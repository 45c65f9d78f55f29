// The inputs of the coefficient-table cases, made exactly as tools/coef_table_golden.py makes
// them (multiples of 1/1024 from one integer generator, or the worked example's literals), the
// stand-in cells the windows read them from, and the script's answers.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/texture/fits/zernike_fit.h"
#include "analysis/wavelength_tuning/mtf_map.h"
#include "runtime/class_def.h"
#include "runtime/object.h"
#include "support/script_cache.h"
#include "support/run_shell.h"
#include "views/coef_table_vw.h"
#include "test_data.h"

// A converter that multiplies by a factor, counting the conversions asked of it.
class CoefConverterStub : public rt::Object {
  TS_OBJECT(CoefConverterStub)
 public:
  bool sharable() const override { return true; }
  double convertFromTo(double v, int32_t from, int32_t to) {
    lastFrom = from, lastTo = to;
    return v * factor;
  }
  double factor = 1.0;
  int32_t lastFrom = 0, lastTo = 0;
};

// A result cell holding the three records, with the operations the windows ask of their clients.
class CoefCellStub : public rt::Object {
  TS_OBJECT(CoefCellStub)
 public:
  bool sharable() const override { return true; }
  int32_t dataValid() const { return valid; }
  void* zernikeInfoPtr() { return &zern; }
  void* seidelInfoPtr() { return &seid; }
  void* mtfInfo() { return &mtf; }
  int32_t heightUnits() const { return units; }
  rt::Object* heightUnitsConverter() const { return converter; }
  int32_t defaultPrec() const { return prec; }
  rt::Object* dataSource() const { return source; }
  double cutoffFreqSpatial() const { return spatial; }
  double cutoffFreqAngular() const { return angular; }

  int32_t valid = 1;
  zernikeInfo zern{};
  seidelInfo seid{};
  ::mtfInfo mtf{};
  int32_t units = 102;
  rt::Object* converter = nullptr;
  int32_t prec = 3;
  rt::Object* source = nullptr;
  double spatial = HUGE_VAL, angular = HUGE_VAL;
};

namespace coeftest {

struct ZernCase {
  const char* name;
  int16_t nterms;
  int32_t prec;
  double factor;
  int32_t npoints;
  int16_t cx, cy;
  int32_t radius2;
  int64_t seed;  // -1: the worked example
  std::vector<std::pair<std::pair<int, int>, double>> overrides;
};

inline const std::vector<ZernCase>& zern_cases() {
  static const std::vector<ZernCase> cases = {
      {"sphere", 4, 2, 1.0, 812, 320, 240, 40000, -1, {}},
      {"plane", 3, 0, 0.25, 1500, 12, 7, 30, 7, {}},
      {"full", 37, 3, 0.5, 98765, 311, 250, 45000, 11, {}},
      {"huge", 9, 25, 1.0, 20, 5, 6, 2, 3, {{{2, 0}, 1e300}, {{1, 1}, -1e300}, {{2, 8}, -7.5e120}}},
      {"prec0", 16, 0, 2.0, 400, 100, 90, 900, 5, {}},
      {"five", 5, 3, 1.0, 10, 1, 2, 4, 9, {}},
  };
  return cases;
}

inline const ZernCase& zern_case(const std::string& name) {
  for (const ZernCase& c : zern_cases())
    if (name == c.name) return c;
  return zern_cases()[0];
}

inline zernikeInfo zern_record(const ZernCase& c) {
  zernikeInfo r{};
  r.nterms = c.nterms;
  r.npoints = c.npoints;
  r.center_x = c.cx;
  r.center_y = c.cy;
  r.radius2 = c.radius2;
  if (c.seed < 0) {
    const double v[4] = {0.01, -0.02, 0.0, 0.15};
    for (int i = 0; i < 4; ++i) r.coef[1][i] = v[i];
    r.rms[1] = 0.05;
  } else {
    uint64_t x = uint64_t(c.seed);
    auto next = [&x] {
      x = (x * 1103515245u + 12345u) % (uint64_t(1) << 31);
      return double(int64_t((x >> 8) % 20001) - 10000) / 1024.0;
    };
    for (int k = 0; k < kZernikeOrders; ++k)
      for (int i = 0; i < kZernikeMaxTerms; ++i) r.coef[k][i] = next();
    for (int k = 0; k < kZernikeOrders; ++k) r.rms[k] = std::fabs(next()) / 8;
  }
  for (const auto& [at, v] : c.overrides) r.coef[at.first][at.second] = v;
  return r;
}

// The Seidel record of the script's seidel_record.
inline seidelInfo seidel_record(int16_t nterms) {
  return {nterms, 0.1234, 37.6, -0.5, 2.25, -120.4, 0.0625, 179.5, -1234.5678};
}

// The script's MTF samples: run d, sample i.
inline mtfInfo mtf_record() {
  mtfInfo m{};
  for (int d = 0; d < 4; ++d)
    for (int i = 0; i < kMtfProfileLength; ++i) m.profile[d][i] = 1.0 - 0.03125 * i - 0.0078125 * d;
  return m;
}

inline std::string golden(const std::string& args) {
  return run_python_cached(std::string(TS_SOURCE_DIR) + "/tools/coef_table_golden.py", {args}).text();
}

inline const char* ink_name(coef_tables::Ink ink) {
  switch (ink) {
    case coef_tables::Ink::yellow: return "yellow";
    case coef_tables::Ink::green: return "green";
    case coef_tables::Ink::cyan: return "cyan";
    case coef_tables::Ink::white: break;
  }
  return "white";
}

// Pieces as the script prints them.
inline std::string pieces_text(const std::vector<coef_tables::Piece>& pieces) {
  std::string s;
  for (const coef_tables::Piece& p : pieces)
    s += std::to_string(p.column) + " " + std::to_string(p.y) + " " + ink_name(p.ink) + " " + p.text + "\n";
  return s;
}

}  // namespace coeftest

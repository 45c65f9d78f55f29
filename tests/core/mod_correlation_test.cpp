// The phase that follows the modulation taken off a map: the least-squares line against numpy's
// polyfit over the points valid in both maps of overlapping windows, and the refusals that leave
// the phase as it was.
#include "core/map/mod_correlation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "matrix_test_maps.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"

namespace mod_correlation_test {

namespace {

using matrix_test::Map;
size_t size(const Map& a) { return size_t(a.r.window.width) * a.r.window.height; }

void write(const std::string& path, const Map& a) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const int32_t head[4] = {a.r.window.x, a.r.window.y, a.r.window.width, a.r.window.height};
  ASSERT_EQ(std::fwrite(head, 4, 4, f), 4u);
  ASSERT_EQ(std::fwrite(a.r.matrix, 4, size(a), f), size(a));
  std::fclose(f);
}

// numpy's answer: the phase with the line of polyfit(modulation, phase, 1) over the common valid
// points taken off, rounded half away from zero, as int32 into `out`.
const char* kReference = R"PY(
import sys, numpy as np
def load(p):
    h = np.fromfile(p, np.int32, 4); d = np.fromfile(p, np.int32, offset=16).reshape(h[3], h[2])
    return h, d
hp, p = load(sys.argv[1]); hm, m = load(sys.argv[2])
x0, y0 = max(hp[0], hm[0]), max(hp[1], hm[1])
x1, y1 = min(hp[0] + hp[2], hm[0] + hm[2]), min(hp[1] + hp[3], hm[1] + hm[3])
P = p[y0 - hp[1]:y1 - hp[1], x0 - hp[0]:x1 - hp[0]]
M = m[y0 - hm[1]:y1 - hm[1], x0 - hm[0]:x1 - hm[0]]
ok = (P < 0x7FFFFFF8) & (M < 0x7FFFFFF8)
a, b = np.polyfit(M[ok].astype(float), P[ok].astype(float), 1)
v = a * M[ok] + b
P[ok] -= (np.sign(v) * np.floor(np.abs(v) + 0.5)).astype(np.int32)
p.tofile(sys.argv[3])
)PY";

}  // namespace

// Overlapping windows with holes in each: every point valid in both loses the line numpy fits,
// every other point keeps its value.
TEST(ModCorrelation, TheFittedLineOfTheCommonPointsComesOff) {
  TempDir dir;
  struct Case {
    const char* name;
    windowInfo phase, mod;
    double slope, offset;
  } cases[] = {
      {"same window", {0, 0, 40, 30}, {0, 0, 40, 30}, 0.35, -1200},
      {"overlap", {4, 8, 52, 36}, {0, 0, 40, 32}, -2.5, 40000},
  };
  for (const Case& k : cases) {
    Map p(k.phase), m(k.mod);
    uint32_t h = 99;
    auto next = [&h] { return h = h * 1664525u + 1013904223u; };
    for (size_t i = 0; i < size(m); ++i) m.r.matrix[i] = next() % 7 == 0 ? kNoData : int32_t(2000 + next() % 60000);
    for (int y = 0; y < k.phase.height; ++y)
      for (int x = 0; x < k.phase.width; ++x) {
        const int ax = x + k.phase.x - k.mod.x, ay = y + k.phase.y - k.mod.y;
        const bool inside = ax >= 0 && ay >= 0 && ax < k.mod.width && ay < k.mod.height;
        const int32_t mv = inside ? m.r.matrix[ay * k.mod.width + ax] : 30000;
        int32_t& v = p.r.matrix[y * k.phase.width + x];
        v = next() % 11 == 0 ? kNoData : int32_t(k.slope * (mv < kNoData ? mv : 30000) + k.offset + int(next() % 301) - 150);
      }
    const std::string pp = dir / "p.bin", mp = dir / "m.bin", out = dir / "ref.bin";
    write(pp, p);
    write(mp, m);
    const std::string said = run_shell("/usr/bin/python3 -c '" + std::string(kReference) + "' " + pp + " " + mp + " " + out);
    ASSERT_EQ(said, "") << k.name;
    std::vector<int32_t> ref(size(p));
    FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(ref.data(), 4, ref.size(), f), ref.size());
    std::fclose(f);
    const std::vector<int32_t> before = p.values();
    ASSERT_EQ(mt_remove_mod_correlation(&p, &m), 0) << k.name;
    int changed = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
      // A value a rounding away from a half may differ by the last bit of the two fits.
      EXPECT_LE(std::abs(int64_t(p.r.matrix[i]) - ref[i]), 1) << k.name << " at " << i;
      changed += p.r.matrix[i] != before[i];
    }
    EXPECT_GT(changed, int(ref.size() / 3)) << k.name;
  }
}

TEST(ModCorrelation, RefusalsLeaveThePhase) {
  struct Case {
    const char* name;
    windowInfo mod;
    int32_t modValue;
    int expected;
  } cases[] = {
      {"flat modulation", {0, 0, 8, 8}, 5000, ERR_NOT_ENOUGH_DATA},
      {"disjoint windows", {20, 20, 8, 8}, -1, ERR_WINDOWS_DISJOINT},
      {"no common valid point", {0, 0, 8, 8}, kNoData, ERR_NOT_ENOUGH_DATA},
  };
  for (const Case& k : cases) {
    Map p({0, 0, 8, 8}), m(k.mod);
    for (size_t i = 0; i < size(p); ++i) p.r.matrix[i] = int32_t(i * 13);
    for (size_t i = 0; i < size(m); ++i) m.r.matrix[i] = k.modValue < 0 ? int32_t(i) : k.modValue;
    const std::vector<int32_t> before = p.values();
    EXPECT_EQ(mt_remove_mod_correlation(&p, &m), k.expected) << k.name;
    EXPECT_EQ(p.values(), before) << k.name;
  }
  Map p({0, 0, 4, 4});
  datamat empty;
  dm_init_data(&empty);
  EXPECT_EQ(mt_remove_mod_correlation(&p, &empty), ERR_BAD_PARAM);
}

// A phase whose remainder after the line lies beyond the valid values gets no value, not a
// wrapped one: with the modulation 0, 1, 2 and the phase -2147483638, 2147483637, -2147483638
// the line is flat at the mean, round(-2147483639 / 3) = -715827880, and the middle point's
// remainder 2863311517 cannot be held.
TEST(ModCorrelation, ARemainderBeyondTheValidValuesHasNone) {
  Map p({0, 0, 3, 1}), m({0, 0, 3, 1});
  const int32_t lo = -2147483638, hi = 2147483637;
  p.r.matrix[0] = lo, p.r.matrix[1] = hi, p.r.matrix[2] = lo;
  for (int i = 0; i < 3; ++i) m.r.matrix[i] = i;
  ASSERT_EQ(mt_remove_mod_correlation(&p, &m), 0);
  EXPECT_EQ(p.values(), (std::vector<int32_t>{lo + 715827880, kNoData, lo + 715827880}));
}

}  // namespace mod_correlation_test

// The maps and profiles of tests/data/results/roughness_reference.txt with numpy's figures for
// them (tools/roughness_reference.py), and Gwyddion's for the mean-line ones
// (gwyddion_reference.txt, tools/gwyddion_texture_reference.c): no value is HUGE_VAL, no data
// kNoData.
#pragma once
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/record_alloc.h"
#include "core/records.h"
#include "test_data.h"

struct RoughnessReference {
  struct MapCase {
    int w = 0, h = 0;
    std::vector<int32_t> z;
    std::vector<double> want;  // Ra RaMean Rq Rmax H Rsk Rku; mean-line maps: Sa Sq Sz Ssk Sku
    std::vector<double> gwy;   // mean-line maps: Gwyddion's Sa Sq Sz Ssk Sku
    std::vector<double> directional;  // SRzX SRzY SRz
  };
  struct ProfileCase {
    std::vector<int32_t> z;
    std::vector<double> want;  // Ra Rq Rsk Rku Rmax Rtm H RaZero RskZero RkuZero Rz R3z
    std::vector<double> iso;   // Rpm Rvm Rz Rmax Pt R3z
    std::vector<double> spacing;  // S Sm
    // Mean-line profiles: Ra Rq Rsk Rku Rpm Rvm Rz Rmax; sinusoids: Rz R3z. In gwy Gwyddion's.
    std::vector<double> gwy;
  };
  struct LengthCase {
    double a = 0, e = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<int32_t> z;
    std::vector<double> want;  // L Lo Lr
  };
  std::vector<MapCase> maps;
  std::vector<ProfileCase> profiles;
  std::vector<LengthCase> lengths;
  std::vector<MapCase> meanLineMaps;
  std::vector<MapCase> directionalMaps;  // maps for the directional heights only
  std::vector<ProfileCase> meanLineProfiles, sinusoids;

  RoughnessReference() {
    std::ifstream in(std::string(TS_TEST_DATA) + "/results/roughness_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream l(line);
      std::string kind;
      l >> kind;
      if (kind == "map") {
        MapCase c;
        l >> c.w >> c.h;
        c.z = values(l, c.w * c.h);
        maps.push_back(c);
      } else if (kind == "profile") {
        int n;
        l >> n;
        profiles.push_back({values(l, n), {}, {}, {}, {}});
      } else if (kind == "length") {
        int n;
        LengthCase c;
        l >> n >> c.a >> c.e >> c.x0 >> c.y0 >> c.x1 >> c.y1;
        c.z = values(l, n);
        lengths.push_back(c);
      } else if (kind == "rzmap") {
        MapCase c;
        l >> c.w >> c.h;
        c.z = values(l, c.w * c.h);
        directionalMaps.push_back(c);
      } else if (kind == "directional") {
        (directionalMaps.empty() ? maps : directionalMaps).back().directional = figures(l);
      } else if (kind == "areal") {
        maps.back().want = figures(l);
      } else if (kind == "each") {
        profiles.back().want = figures(l);
      } else if (kind == "iso") {
        profiles.back().iso = figures(l);
      } else if (kind == "spacing") {
        profiles.back().spacing = figures(l);
      } else if (kind == "lengths") {
        lengths.back().want = figures(l);
      } else if (kind == "zmap") {
        MapCase c;
        l >> c.w >> c.h;
        c.z = values(l, c.w * c.h);
        meanLineMaps.push_back(c);
      } else if (kind == "zprofile" || kind == "sine") {
        int n;
        l >> n;
        (kind == "sine" ? sinusoids : meanLineProfiles).push_back({values(l, n), {}, {}, {}, {}});
      } else if (kind == "iso25178") {
        meanLineMaps.back().want = figures(l);
      } else if (kind == "iso4287") {
        meanLineProfiles.back().want = figures(l);
      } else if (kind == "separate") {
        sinusoids.back().want = figures(l);
      }
    }
    std::ifstream gwy(std::string(TS_TEST_DATA) + "/results/gwyddion_reference.txt");
    size_t maps = 0, profiles = 0, sines = 0;
    while (std::getline(gwy, line)) {
      std::istringstream l(line);
      std::string kind;
      l >> kind;
      if (kind == "gwy_map" && maps < meanLineMaps.size()) meanLineMaps[maps++].gwy = figures(l);
      if (kind == "gwy_profile" && profiles < meanLineProfiles.size()) meanLineProfiles[profiles++].gwy = figures(l);
      if (kind == "gwy_sine" && sines < sinusoids.size()) sinusoids[sines++].gwy = figures(l);
    }
  }
  // Agreement to a few units in the last place of the larger magnitude; no value only with none.
  static bool near(double got, double want) {
    if (want >= HUGE_VAL) return got >= HUGE_VAL;
    return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want));
  }

 private:
  static std::vector<int32_t> values(std::istringstream& in, int n) {
    std::vector<int32_t> v;
    std::string t;
    for (int i = 0; i < n && in >> t; ++i) v.push_back(t == "X" ? kNoData : std::stoi(t));
    return v;
  }
  static std::vector<double> figures(std::istringstream& in) {
    std::vector<double> f;
    std::string t;
    while (in >> t) f.push_back(t == "-" ? HUGE_VAL : std::stod(t));
    return f;
  }
};

// A profile of the given values along a straight line of pixels.
struct ReferenceProfile {
  std::vector<slice_pt> pts;
  slice s{};
  explicit ReferenceProfile(const std::vector<int32_t>& z, int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = -1,
                            int32_t y1 = 0) {
    const size_t n = z.size();
    if (x1 < 0) x1 = int32_t(n) - 1;
    for (size_t i = 0; i < n; ++i) {
      const double f = n > 1 ? double(i) / double(n - 1) : 0;
      pts.push_back({int32_t(std::lround(x0 + f * (x1 - x0))), int32_t(std::lround(y0 + f * (y1 - y0))), z[i]});
    }
    s = {int32_t(pts.size()), int32_t(pts.size()), pts.data()};
  }
};

// A map of w x h values in row order, its window the whole map.
struct ReferenceMap {
  datamat m;
  ReferenceMap(int16_t w, int16_t h, const std::vector<int32_t>& v) {
    dm_init_data(&m);
    m.window = {0, 0, w, h};
    if (dm_alloc_data(&m)) std::abort();
    for (size_t i = 0; i < v.size() && i < size_t(w) * size_t(h); ++i) m.matrix[i] = v[i];
  }
  ~ReferenceMap() { dm_free_data(&m); }
  ReferenceMap(const ReferenceMap&) = delete;
  ReferenceMap& operator=(const ReferenceMap&) = delete;
};

// Phase connection: unwrapping synthetic surfaces back to their fringe order, noise filtering,
// discontinuity handling, region ordering, the region labelling behind the region finders, and
// the bounds that keep hostile maps from overrunning the work arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/phase_connect/noise_connect.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/phase_connect_kernels.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "matrix_test_maps.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace phase_connect_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

uint32_t hash(int x, int y, uint32_t salt) {
  uint32_t u = uint32_t(x) * 0x9E3779B1u + uint32_t(y) * 0x85EBCA77u + salt;
  u ^= u >> 15;
  u *= 0x2C1B3C6Du;
  u ^= u >> 12;
  return u;
}

int32_t wrap(int64_t v, int32_t F) { return int32_t(((v % F) + F) % F); }

// A surface in phase counts with its wrapped form; `truth` holds the noisy surface that the
// connected map must equal up to whole fringes.
struct Wrapped {
  Map data, truth;
  int32_t F;
  Wrapped(windowInfo w, int32_t f) : data(w), truth(w), F(f) {}
  template <typename Surface>
  void build(Surface z, double noise) {
    const windowInfo& w = data.r.window;
    for (int y = w.y; y < w.y + w.height; ++y)
      for (int x = w.x; x < w.x + w.width; ++x) {
        const double n = noise * F * ((hash(x, y, 7) % 2001) / 1000.0 - 1.0);
        const int64_t t = std::llround(z(x - w.x, y - w.y) + n);
        truth.at(x, y) = int32_t(t);
        data.at(x, y) = wrap(t, F);
      }
  }
  void invalidate(int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) data.at(x, y) = truth.at(x, y) = kNoData;
  }
  // Scattered invalid points, percent of all.
  void holes(int percent) {
    const windowInfo& w = data.r.window;
    for (int y = w.y; y < w.y + w.height; ++y)
      for (int x = w.x; x < w.x + w.width; ++x)
        if (int(hash(x, y, 99) % 100) < percent) data.at(x, y) = truth.at(x, y) = kNoData;
  }
};

connectParms parms(uint8_t type, uint8_t res, int32_t discon_action = 2) {
  connectParms p{};
  p.type = type;
  p.phase_res = res;
  p.min_area_pixels = 1;
  p.max_area_pixels = 2147483647;
  p.discon_action = discon_action;
  p.order_by_size = 1;
  return p;
}

// The fringe offset (out - truth) / F of every region of the map; fails where it is not a whole
// number or not constant over a region.
std::map<int, int64_t> fringe_orders(Map& out, Map& truth, Shorts& ids, int32_t F) {
  std::map<int, int64_t> k;
  const windowInfo& w = out.r.window;
  // Each check is asserted only where it fails: this runs over a million points unoptimised.
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) {
      const int id = ids.at(x, y);
      if (id == kNoRegion) {
        if (out.at(x, y) != kNoData) {
          EXPECT_EQ(out.at(x, y), kNoData) << x << "," << y;
        }
        continue;
      }
      const int64_t d = int64_t(out.at(x, y)) - truth.at(x, y);
      if (d % F != 0) {
        EXPECT_EQ(d % F, 0) << "not whole fringes at " << x << "," << y;
      }
      const auto it = k.find(id);
      if (it == k.end()) k.emplace(id, d / F);
      else if (it->second != d / F) {
        EXPECT_EQ(it->second, d / F) << "region " << id << " split at " << x << "," << y;
      }
    }
  return k;
}

TEST(PhaseConnect, WrappedSurfacesConnectBackToWholeFringes) {
  const double cx = 50, cy = 37;
  const auto sphere = [&](double F) {
    // A sphere's sag of about 7 fringes at the corners, with a little tilt.
    return [=](int x, int y) {
      const double R = 400, r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      return F * (0.9 * (R - std::sqrt(R * R - r2)) + 0.01 * x) + 1000;
    };
  };
  const auto plane = [](double F) { return [=](int x, int y) { return F * (0.11 * x - 0.07 * y) - 12345; }; };
  struct Case {
    const char* name;
    bool use_sphere;
    uint8_t res;
    double noise;
  } cases[] = {{"sphere HI", true, 1, 0.06}, {"sphere LO", true, 0, 0.04}, {"plane SUPER", false, 2, 0.06},
               {"plane LO", false, 0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t F = cn_counts_per_fringe(c.res);
    Wrapped s(W(3, 5, 100, 75), F);
    if (c.use_sphere) s.build(sphere(F), c.noise);
    else s.build(plane(F), c.noise);
    s.holes(4);
    s.invalidate(3 + 60, 5, 3, 75);   // a gap from top to bottom: two large regions
    s.invalidate(3 + 10, 5 + 50, 9, 9);  // an island of 5 x 5 inside a ring of no data
    for (int y = 5 + 52; y < 5 + 57; ++y)
      for (int x = 3 + 12; x < 3 + 17; ++x) {
        s.truth.at(x, y) = int32_t(std::llround(c.use_sphere ? sphere(F)(x - 3, y - 5) : plane(F)(x - 3, y - 5)));
        s.data.at(x, y) = wrap(s.truth.at(x, y), F);
      }
    for (uint8_t type : {3, 0, 1}) {
      SCOPED_TRACE(int(type));
      Map data(W(3, 5, 100, 75)), out(W(3, 5, 100, 75));
      const std::vector<int32_t> wrapped = s.data.values();
      std::copy(wrapped.begin(), wrapped.end(), data.r.matrix);
      Shorts ids(W(3, 5, 100, 75));
      regionList list{0, nullptr};
      connectParms p = parms(type, c.res);
      p.min_area_pixels = 4;
      ASSERT_EQ(cn_fconn(&data, &out, &p, &list, &ids), 0);
      const auto k = fringe_orders(out, s.truth, ids, F);
      ASSERT_EQ(int(k.size()), list.count);
      EXPECT_GE(list.count, 3);
      EXPECT_GT(list.items[0].npoints, 2000);
      EXPECT_EQ(list.items[2].npoints, 25) << "the island";
      if (type != 3) {
        // Connected across the gaps: one fringe order everywhere, the largest region's.
        for (auto [id, order] : k) EXPECT_EQ(order, k.at(list.items[0].region)) << "region " << id;
      }
      region_list_empty(&list);
    }
  }
}

TEST(PhaseConnect, RegionOffsetsRoundToWholeFringes) {
  // Two regions on one plane, the right (smaller) one raised by an offset: it is lowered by the
  // nearest whole number of fringes (halves away from zero).
  const int32_t F = 32768;
  struct Case {
    int64_t offset;
    int64_t lowered_by;
  } cases[] = {{3 * F + 700, 3 * F}, {5 * F / 2 + 200, 3 * F}, {-5 * F / 2 - 200, -3 * F}, {F / 3, 0}};
  for (const Case& c : cases) {
    for (uint8_t type : {0, 1, 2}) {  // 2 connects as 0 does
      SCOPED_TRACE(std::to_string(c.offset) + " type " + std::to_string(type));
      Map data(W(0, 0, 30, 20)), out(W(0, 0, 30, 20));
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
          const int64_t z = 200 * x - 150 * y + int64_t(hash(x, y, 3) % 41) - 20;
          data.at(x, y) = x == 17 ? kNoData : int32_t(x > 17 ? z + c.offset : z);
        }
      const auto before = data.values();
      connectParms p = parms(type, 1);
      ASSERT_EQ(cn_fconn(&data, &out, &p, nullptr, nullptr), 0);
      EXPECT_EQ(out.at(3, 4), before[4 * 30 + 3]) << "the first region is the reference";
      EXPECT_EQ(int64_t(out.at(20, 9)), before[9 * 30 + 20] - c.lowered_by);
    }
  }
}

TEST(PhaseConnect, UnwrappingRuleAndRegionBasics) {
  // A map without gaps is one region covering the window; neighbours never differ by more than
  // half a fringe, and a jump of exactly F/2 is taken downward.
  Map data(W(2, 1, 6, 1)), out(W(2, 1, 6, 1));
  const int32_t v[6] = {0, 2048, 4095, 100, 2148, 0};
  for (int i = 0; i < 6; ++i) data.at(2 + i, 1) = v[i];
  regionList list{0, nullptr};
  connectParms p = parms(0, 0);
  ASSERT_EQ(cn_fconn(&data, &out, &p, &list, nullptr), 0);
  EXPECT_EQ(out.values(), (std::vector<int32_t>{0, -2048, -1, 100, -1948, 0}));
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0].npoints, 6);
  EXPECT_EQ(list.items[0].xmin, 2);
  EXPECT_EQ(list.items[0].xmax, 7);
  EXPECT_EQ(list.items[0].ymin, 1);
  region_list_empty(&list);

  // min_area 10: a region of 9 points is dropped and its id goes to the next region.
  Map d2(W(0, 0, 9, 3)), o2(W(0, 0, 9, 3));
  Shorts ids(W(0, 0, 9, 3));
  d2.fill(kNoData);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) d2.at(x, y) = 5;
  for (int y = 0; y < 3; ++y)
    for (int x = 4; x < 9; ++x) d2.at(x, y) = 7;
  p.min_area_pixels = 10;
  ASSERT_EQ(cn_fconn(&d2, &o2, &p, &list, &ids), 0);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0].region, 0);
  EXPECT_EQ(list.items[0].npoints, 15);
  EXPECT_EQ(o2.at(1, 1), kNoData);
  EXPECT_EQ(ids.at(1, 1), kNoRegion);
  EXPECT_EQ(ids.at(5, 1), 0);
  region_list_empty(&list);
  // The area limits keep regions of exactly their size: 9 and 15 points.
  struct Limits {
    int32_t min, max;
    int kept;
  } limits[] = {{9, 15, 2}, {9, 14, 1}, {10, 15, 1}, {16, 100, 0}};
  for (const Limits& l : limits) {
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x) d2.at(x, y) = x < 3 ? 5 : x > 3 ? 7 : kNoData;
    p.min_area_pixels = l.min;
    p.max_area_pixels = l.max;
    EXPECT_EQ(cn_fconn(&d2, &o2, &p, &list, &ids), 0) << l.min << ".." << l.max;
    EXPECT_EQ(list.count, l.kept) << l.min << ".." << l.max;
    region_list_empty(&list);
  }
}

// A map whose regions keep a discontinuity whatever the noise threshold: two one-pixel rings
// (8 x 8) around which the phase winds by one fringe in even steps. Straight runs have no second
// difference and corners are never tested, so no threshold cuts a ring open.
void discontinuous(Map& m) {
  m.fill(kNoData);
  const int32_t F = 32768;
  for (int base : {0, 12}) {
    int i = 0;
    auto put = [&](int x, int y) { m.at(base + x, y) = wrap(int64_t(i++) * F / 28, F); };
    for (int x = 0; x < 7; ++x) put(x, 0);
    for (int y = 0; y < 7; ++y) put(7, y);
    for (int x = 7; x > 0; --x) put(x, 7);
    for (int y = 7; y > 0; --y) put(0, y);
  }
}

TEST(PhaseConnect, DiscontinuityActions) {
  const float seq[] = {10, 46, 67.6f, 80.56f, 88.336f, 93.0016f, 95.80096f, 97.48058f, 98.48835f, 99.09301f};
  float t = -1, f = 10;
  for (float want : seq) {
    ASSERT_TRUE(cn_next_noise_threshold(&t, &f));
    EXPECT_NEAR(t, want, 1e-4);
  }
  EXPECT_FALSE(cn_next_noise_threshold(&t, &f));
  EXPECT_NEAR(t, 99.09301f, 1e-4);
  float t0 = 0, f0 = 0;
  ASSERT_TRUE(cn_next_noise_threshold(&t0, &f0));
  EXPECT_FLOAT_EQ(f0, 0.1f);
  EXPECT_FLOAT_EQ(t0, 0.1f);
  // From 99 the next step, 0.4 x 1 = 0.4, is under half a percent: no second retry.
  float t99 = -1, f99 = 99;
  ASSERT_TRUE(cn_next_noise_threshold(&t99, &f99));
  EXPECT_FALSE(cn_next_noise_threshold(&t99, &f99));
  EXPECT_FLOAT_EQ(t99, 99.0f);

  Map data(W(0, 0, 22, 8)), out(W(0, 0, 22, 8));
  Shorts ids(W(0, 0, 22, 8));
  regionList list{0, nullptr};
  CapturePrintf cap;
  // Retry: every threshold leaves the step; the regions are kept, unconnected, with 163.
  discontinuous(data);
  int passes = 0;
  auto saved = tb_check_abort;
  static int* counter;
  counter = &passes;
  tb_check_abort = [](void*) { return ++*counter, 0; };
  connectParms p = parms(0, 1, 1);
  p.discon_filter = 10;
  EXPECT_EQ(cn_fconn(&data, &out, &p, &list, &ids), ERR_EXITED_WITH_DISCONTINUITY);
  tb_check_abort = saved;
  EXPECT_EQ(passes, 2 * 11) << "the first pass and ten retries, each polling twice";
  EXPECT_NEAR(p.discon_filter, 99.09301f, 1e-4);
  EXPECT_EQ(list.count, 2);
  EXPECT_NE(cap.text().find("cn_fconn: ERR_EXITED_WITH_DISCONTINUITY\n"), std::string::npos) << cap.text();

  // Ignore: never 163, and discon_filter 0 on return.
  discontinuous(data);
  p = parms(3, 1, 2);
  p.discon_filter = 10;
  EXPECT_EQ(cn_fconn(&data, &out, &p, &list, &ids), 0);
  EXPECT_EQ(p.discon_filter, 0.0f);
  EXPECT_EQ(list.count, 2);

  // An action other than 0, 1 and 2 ignores the discontinuities too.
  discontinuous(data);
  p = parms(3, 1, 5);
  EXPECT_EQ(cn_fconn(&data, &out, &p, &list, &ids), 0);
  EXPECT_EQ(list.count, 2);

  // Delete: both discontinuous regions go; 143 when no connection follows.
  discontinuous(data);
  data.at(21, 0) = data.at(21, 1) = 9;  // a third, sound region survives
  for (int y = 0; y < 8; ++y) data.at(20, y) = kNoData;
  p = parms(3, 1, 0);
  EXPECT_EQ(cn_fconn(&data, &out, &p, &list, &ids), ERR_DELETED_DISCONTINUOUS_REGIONS);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0].npoints, 2);
  EXPECT_EQ(out.at(0, 0), kNoData);
  EXPECT_EQ(out.at(21, 1), 9);
  region_list_empty(&list);

  // Parameter checks come first.
  p = parms(0, 1, 1);
  p.pre_filter = 150;
  EXPECT_EQ(cn_fconn(&data, &out, &p, &list, &ids), ERR_BAD_PARAM);
  p.pre_filter = 0;
  p.discon_filter = -1;
  EXPECT_EQ(cn_fconn(&data, &out, &p, &list, &ids), ERR_PARAM_OUT_OF_RANGE);
  p.discon_filter = 100.5f;
  EXPECT_EQ(cn_fconn(&data, &out, &p, &list, &ids), ERR_PARAM_OUT_OF_RANGE);
  p.discon_filter = 100;  // the last threshold allowed
  EXPECT_NE(cn_fconn(&data, &out, &p, &list, &ids), ERR_PARAM_OUT_OF_RANGE);
  region_list_empty(&list);
  Map wide(W(0, 0, 23, 8));
  p.discon_filter = 0;
  EXPECT_EQ(cn_fconn(&data, &wide, &p, &list, &ids), ERR_IMPROPER_WINDOW);
}

TEST(PhaseConnect, NoiseFilter) {
  // A spike on a smooth ramp goes with its neighbours along each test's direction; wrapped
  // differences across a fringe edge do not count as noise.
  const int32_t F = 4096;
  Map data(W(0, 0, 7, 7)), out(W(0, 0, 7, 7));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) data.at(x, y) = wrap(700 * x + 40 * y, F);
  data.at(3, 3) = wrap(700 * 3 + 40 * 3 + 1200, F);
  ASSERT_EQ(cn_remove_noise(&data, &out, 10, 0), 0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool gone = (y == 3 && x >= 2 && x <= 4) || (x == 3 && y >= 2 && y <= 4);
      EXPECT_EQ(out.at(x, y) == kNoData, gone) << x << "," << y;
      EXPECT_EQ(data.at(x, y), out.at(x, y)) << "the data is cleaned in place";
    }
  EXPECT_EQ(cn_remove_noise(&data, &out, 100.5f, 0), ERR_BAD_PARAM);
  EXPECT_EQ(cn_remove_noise(&data, &out, -0.5f, 0), ERR_BAD_PARAM);
  EXPECT_EQ(cn_remove_noise(&data, &out, 100, 0), 0);
  EXPECT_EQ(cn_remove_noise(&data, &out, 0, 0), 0);

  // At 50 percent of a half fringe of 2048 the threshold is 1024: a spike of 512 on a flat row
  // bends it by exactly 1024 and stays; one of 513 goes with its neighbours.
  for (int32_t spike : {512, 513, -512, -513}) {
    Map flat(W(0, 0, 6, 1)), fout(W(0, 0, 6, 1));
    for (int i = 0; i < 6; ++i) flat.at(i, 0) = i == 2 ? spike : 0;
    ASSERT_EQ(cn_remove_noise(&flat, &fout, 50, 0), 0);
    EXPECT_EQ(fout.at(2, 0) == kNoData, std::abs(spike) > 512) << spike;
  }

  // A difference of exactly half a fringe stays as it is (only beyond it does it wrap): at 0
  // percent (threshold 2048) 0, 2048, 2058 bends by 10 - 2048 and stays.
  {
    Map half(W(0, 0, 6, 1)), hout(W(0, 0, 6, 1));
    const int32_t hv[6] = {0, 2048, 2058, 2068, 2078, 2088};
    for (int i = 0; i < 6; ++i) half.at(i, 0) = hv[i];
    ASSERT_EQ(cn_remove_noise(&half, &hout, 0, 0), 0);
    EXPECT_EQ(hout.values(), (std::vector<int32_t>(hv, hv + 6)));
  }
  // A pre-filter of 0 is none: the connection keeps a spike that the 0 percent filter takes.
  {
    Map spiky(W(0, 0, 6, 1)), sout(W(0, 0, 6, 1));
    for (int i = 0; i < 6; ++i) spiky.at(i, 0) = i == 2 ? 1500 : 0;
    connectParms p = parms(0, 0);
    p.pre_filter = 0;
    ASSERT_EQ(cn_fconn(&spiky, &sout, &p, nullptr, nullptr), 0);
    EXPECT_EQ(sout.at(2, 0), 1500);
  }

  // A 1 x N map: row 0 is tested along the row; its first and last points are never centres.
  Map row(W(0, 0, 6, 1)), rout(W(0, 0, 6, 1));
  const int32_t v[6] = {0, 1900, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) row.at(i, 0) = v[i];
  ASSERT_EQ(cn_remove_noise(&row, &rout, 50, 0), 0);
  EXPECT_EQ(rout.values(), (std::vector<int32_t>{kNoData, kNoData, kNoData, kNoData, 0, 0}));
}

// The reference regions of tools/region_label_reference.py.
struct Scattered {
  int W = 0, H = 0;
  std::vector<int> ids, by_size, by_dist, dist;
  Scattered() {
    std::ifstream f(std::string(TS_TEST_DATA) + "/regions/scattered.txt");
    f >> W >> H;
    ids.resize(size_t(W) * H);
    for (int& v : ids) f >> v;
    const int n = *std::max_element(ids.begin(), ids.end()) + 1;
    for (auto* v : {&by_size, &by_dist, &dist}) {
      v->resize(size_t(n));
      for (int& x : *v) f >> x;
    }
  }
  bool valid(int x, int y) const { return hash(x, y, 12345) % 100 < 58; }
};

TEST(RegionFinder, MatchesReferenceLabellingAndOrder) {
  const Scattered ref;
  ASSERT_GT(ref.W, 0);
  Map m(W(4, 2, ref.W, ref.H));
  for (int y = 0; y < ref.H; ++y)
    for (int x = 0; x < ref.W; ++x) m.at(4 + x, 2 + y) = ref.valid(x, y) ? int32_t(hash(x, y, 1) % 5000) : kNoData;
  const auto before = m.values();
  Shorts ids(W(4, 2, ref.W, ref.H));
  regionList list{0, nullptr};
  for (uint8_t order : {1, 0}) {
    SCOPED_TRACE(int(order));
    ASSERT_EQ(cn_find_regions(&m, order, 1, &list, &ids), 0);
    for (size_t i = 0; i < ref.ids.size(); ++i) ASSERT_EQ(ids.r.matrix[i], ref.ids[i] < 0 ? kNoRegion : ref.ids[i]) << i;
    const std::vector<int>& want = order ? ref.by_size : ref.by_dist;
    ASSERT_EQ(list.count, int(want.size()));
    for (int i = 0; i < list.count; ++i) {
      EXPECT_EQ(list.items[i].region, want[size_t(i)]) << i;
      if (!order) {
        EXPECT_EQ(list.items[i].dist, ref.dist[size_t(i)]) << i;
      }
    }
  }
  EXPECT_EQ(m.values(), before) << "the searched map is not changed";

  // A minimum area drops the small regions: the partition is the reference's larger regions,
  // renumbered in seed order.
  ASSERT_EQ(cn_find_regions_min7(&m, 1, &list, &ids), 0);
  std::map<int, int> size;
  for (int v : ref.ids)
    if (v >= 0) ++size[v];
  std::map<int, int> renumber;
  for (size_t i = 0; i < ref.ids.size(); ++i) {
    const int r = ref.ids[i];
    if (r < 0 || size[r] < 7) {
      EXPECT_EQ(ids.r.matrix[i], kNoRegion);
      continue;
    }
    auto [it, fresh] = renumber.emplace(r, int(renumber.size()));
    EXPECT_EQ(ids.r.matrix[i], it->second);
  }
  EXPECT_EQ(list.count, int(renumber.size()));
  for (int i = 1; i < list.count; ++i) EXPECT_GE(list.items[i - 1].npoints, list.items[i].npoints);
  region_list_empty(&list);
}

TEST(RegionFinder, ReferenceMaskRegionsComeFirst) {
  // Three plateaus of 2, 6 and 12 points; the mask touches the smallest.
  Map m(W(0, 0, 12, 4)), out(W(0, 0, 12, 4));
  m.fill(kNoData);
  m.at(0, 0) = m.at(1, 0) = 1;
  for (int x = 3; x < 6; ++x) m.at(x, 0) = m.at(x, 1) = 2;
  for (int x = 7; x < 11; ++x)
    for (int y = 0; y < 3; ++y) m.at(x, y) = 3;
  Mask mk(W(0, 0, 12, 4), 4);
  mk.at(1, 0) = 4;
  connectParms p = parms(3, 1);
  p.ref_mask = &mk;
  regionList list{0, nullptr};
  for (uint8_t order : {1, 0}) {
    p.order_by_size = order;
    ASSERT_EQ(ac_connect_phase(&m, &out, &p, &list, nullptr), 0);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.items[0].npoints, 2);
    EXPECT_EQ(list.items[1].npoints, order ? 12 : 6) << "by size, or nearest to the mask's region";
  }
  region_list_empty(&list);
}

TEST(RegionFinder, HostileMapsEndWithTheirErrors) {
  // A checkerboard of single points: more regions than ids can tell apart.
  const int S = 1024;
  Map m(W(0, 0, S, S)), out(W(0, 0, S, S));
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) m.at(x, y) = (x + y) % 2 ? kNoData : 5;
  regionList list{0, nullptr};
  Shorts ids(W(0, 0, S, S));
  EXPECT_EQ(cn_find_regions(&m, 1, 1, &list, &ids), ERR_TOO_MANY_REGIONS);
  EXPECT_EQ(list.count, 0);
  connectParms p = parms(0, 1);
  EXPECT_EQ(cn_fconn(&m, &out, &p, &list, &ids), ERR_TOO_MANY_REGIONS);
  // Dropped regions give their ids back: with a minimum area nothing is kept and nothing fails.
  EXPECT_EQ(cn_find_regions_min7(&m, 1, &list, &ids), 0);
  EXPECT_EQ(list.count, 0);

  // A comb: full rows joined by teeth in every other column. One region whose long runs leave a
  // pending point per tooth: the point stack holds them all.
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) m.at(x, y) = y % 2 == 0 || x % 2 == 0 ? 7 : kNoData;
  const int32_t comb_points = S / 2 * S + S / 2 * S / 2;
  ASSERT_EQ(cn_find_regions(&m, 1, 1, &list, &ids), 0);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0].npoints, comb_points);
  ASSERT_EQ(cn_fconn(&m, &out, &p, &list, &ids), 0);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0].npoints, comb_points);
  const std::vector<int32_t> got = out.values(), want = m.values();
  if (got != want) {
    const size_t at = size_t(std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
    ASSERT_EQ(got[at], want[at]) << at % S << "," << at / S;
  }
  region_list_empty(&list);
}

// What one connection or labelling gives back, all of it: the answer, the maps, the list, the
// last noise threshold and the data (which the noise filter cleans in place).
struct Outcome {
  int err = 0;
  std::vector<int32_t> out, data;
  std::vector<int16_t> ids;
  std::vector<uint8_t> list;  // the list's records, byte for byte
  float discon_filter = 0;
};

::testing::AssertionResult SameOutcome(const Outcome& a, const Outcome& b) {
  auto first_difference = [](const auto& x, const auto& y) -> std::string {
    if (x.size() != y.size()) return "sizes " + std::to_string(x.size()) + " and " + std::to_string(y.size());
    const size_t at = size_t(std::mismatch(x.begin(), x.end(), y.begin()).first - x.begin());
    return "at " + std::to_string(at) + ": " + std::to_string(x[at]) + " and " + std::to_string(y[at]);
  };
  if (a.err != b.err) return ::testing::AssertionFailure() << "answers " << a.err << " and " << b.err;
  if (a.out != b.out) return ::testing::AssertionFailure() << "connected map " << first_difference(a.out, b.out);
  if (a.ids != b.ids) return ::testing::AssertionFailure() << "region map " << first_difference(a.ids, b.ids);
  if (a.list != b.list) return ::testing::AssertionFailure() << "region list " << first_difference(a.list, b.list);
  if (a.data != b.data) return ::testing::AssertionFailure() << "cleaned data " << first_difference(a.data, b.data);
  if (a.discon_filter != b.discon_filter)
    return ::testing::AssertionFailure() << "thresholds " << a.discon_filter << " and " << b.discon_filter;
  return ::testing::AssertionSuccess();
}

// Large maps grow in bands of rows side by side, joined across the bands' edges, and a region
// with neighbours half a fringe apart or more is grown again on one thread: every connection
// and labelling must give what one thread gives, whatever the number of threads. The maps are
// 600 x 480 windows (above the banded size) inside 620-column data, each made to reach one path:
// regions that cross every band, pieces of one region that meet only in a lower band, noise that
// leaves discontinuities in one region and none in the other, jumps of exactly half a fringe,
// regions dropped by their size, and more regions than the ids can number.
TEST(PhaseConnect, BandedGrowthGivesWhatOneThreadGives) {
  const int DW = 620, X0 = 12, WW = 600, H = 480;
  const int32_t F = 32768;
  auto noise = [](int x, int y, double amplitude) { return amplitude * ((hash(x, y, 3) % 2001) / 1000.0 - 1.0); };
  struct Case {
    const char* name;
    std::function<int64_t(int x, int y)> value;  // phase counts before wrapping, or kNoData
  };
  const Case cases[] = {
      {"tilted plane, 5 % scattered holes",
       [&](int x, int y) -> int64_t {
         if (hash(x, y, 99) % 100 < 5) return kNoData;
         return std::llround(0.11 * F * x + 0.23 * F * y);
       }},
      {"noisy sphere left of a wall, clean sphere right of it",
       [&](int x, int y) -> int64_t {
         if (x == 310 || hash(x, y, 98) % 100 < 3) return kNoData;
         const double r2 = (x - 310.0) * (x - 310.0) + (y - 240.0) * (y - 240.0);
         return std::llround(F * (r2 / 2500.0 + (x < 310 ? noise(x, y, 0.4) : 0.0)));
       }},
      {"a snake through walls with alternate gaps, and a comb whose teeth meet below",
       [&](int x, int y) -> int64_t {
         const int64_t z = std::llround(0.3 * F * x + 0.4 * F * y);
         if (x < 300) {
           // Walls every 37 rows, open at the right end on odd walls and the left end on even ones.
           if (y % 37 == 36) return (y / 37) % 2 ? (x >= 290 ? z : kNoData) : (x < 10 ? z : kNoData);
           return z;
         }
         if (x == 300) return kNoData;
         // Teeth of 5 columns hanging from nothing, joined by a bar along the bottom rows.
         if (y >= 470) return z;
         return (x / 5) % 2 ? z : kNoData;
       }},
      {"blobs of every size, some outside the area limits",
       [&](int x, int y) -> int64_t {
         if (hash(x / 6, y / 9, 5) % 3 != 0 || hash(x, y, 97) % 100 < 20) return kNoData;
         return std::llround(0.05 * F * x - 0.07 * F * y);
       }},
      {"a plane above a checkerboard of more regions than the ids number",
       [&](int x, int y) -> int64_t {
         if (y < 100) return std::llround(0.2 * F * x);
         return (x + y) % 2 ? kNoData : int64_t(F / 3);
       }},
      {"half a fringe between every pair of columns of a disc",
       [&](int x, int y) -> int64_t {
         // Rows of a disc begin further left going down, so growth runs both ways along them.
         if ((x - 310) * (x - 310) + (y - 240) * (y - 240) > 235 * 235) return kNoData;
         return int64_t(x) * (F / 2) + 3 * y;
       }},
      {"a step of exactly half a fringe, crossed leftwards from the top rows",
       [&](int x, int y) -> int64_t {
         // The top rows lie right of the step only, so one thread crosses it leftwards (half a
         // fringe down is taken) and a band seeded left of it rightwards (a fringe off).
         if (x < 300 && y < 200) return kNoData;
         return (x >= 300 ? F / 2 : 0) + 2 * y;
       }},
      {"a full window without holes",
       [&](int x, int y) -> int64_t { return std::llround(0.49 * F * std::sin(x * 0.01) * y); }},
  };
  struct Op {
    const char* name;
    std::function<int(Map& data, Map& out, regionList* list, Shorts& ids, float* discon_filter)> run;
  };
  auto fconn = [](int32_t discon_action, uint8_t type, int32_t min_area, int32_t max_area) {
    return [=](Map& data, Map& out, regionList* list, Shorts& ids, float* f) {
      connectParms p = parms(type, 1, discon_action);
      p.min_area_pixels = min_area;
      p.max_area_pixels = max_area;
      p.discon_filter = 10;
      const int err = cn_fconn(&data, &out, &p, list, &ids);
      *f = p.discon_filter;
      return err;
    };
  };
  const Op ops[] = {
      {"connected, discontinuities ignored", fconn(2, 0, 1, 2147483647)},
      {"connected, retried on discontinuities, by distance", fconn(1, 3, 30, 2147483647)},
      {"connected, discontinuous regions deleted, 30 to 400 points", fconn(0, 0, 30, 400)},
      // Both limits at the size of the full window's one region, which is kept.
      {"connected, only regions of the window's 288000 points", fconn(2, 0, 600 * 480, 600 * 480)},
      {"regions found", [](Map& data, Map&, regionList* list, Shorts& ids, float*) {
         return cn_find_regions(&data, 1, 1, list, &ids);
       }},
      {"regions labelled from id 20000", [](Map& data, Map& out, regionList* list, Shorts& ids, float*) {
         connectParms p = parms(3, 1);
         p.min_area_pixels = 2;
         return cn_label_regions(&data, &out, &p, list, &ids, 20000);
       }},
  };
  const windowInfo data_window = W(0, 0, DW, H), window = W(X0, 0, WW, H);
  for (const Case& c : cases)
    for (const Op& op : ops) {
      Outcome one;
      for (int threads : {1, 3, 40}) {
        SCOPED_TRACE(std::string(c.name) + ", " + op.name + ", " + std::to_string(threads) + " threads");
        Map data(data_window), out(window);
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < DW; ++x) {
            const int64_t v = c.value(x, y);
            data.at(x, y) = v == kNoData ? kNoData : wrap(v, F);
          }
        Shorts ids(window);
        out.fill(1);
        ids.fill(1);
        regionList list{0, nullptr};
        Outcome o;
        u_set_parallel_threads(threads);
        o.err = op.run(data, out, &list, ids, &o.discon_filter);
        u_set_parallel_threads(0);
        o.out = out.values(), o.data = data.values(), o.ids = ids.values();
        const auto* bytes = reinterpret_cast<const uint8_t*>(list.items);
        o.list.assign(bytes, bytes + size_t(list.count) * sizeof(regionInfo));
        region_list_empty(&list);
        if (threads == 1) one = std::move(o);
        else EXPECT_TRUE(SameOutcome(o, one));
      }
    }
}

TEST(PhaseConnect, BandsWithMorePiecesThanIdsGrowOnOneThread) {
  // A checkerboard of 1200 x 480: on two threads each band of 60 rows holds 36,000 single-point
  // pieces, more than its ids number, and the growth is made on one thread: the same error, maps
  // and ids as one thread's.
  const int w = 1200, h = 480;
  Outcome one;
  for (int threads : {1, 2}) {
    Map data(W(0, 0, w, h)), out(W(0, 0, w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) data.at(x, y) = (x + y) % 2 ? kNoData : 100 * x;
    Shorts ids(W(0, 0, w, h));
    out.fill(1);
    regionList list{0, nullptr};
    connectParms p = parms(0, 1);
    u_set_parallel_threads(threads);
    Outcome o;
    o.err = cn_fconn(&data, &out, &p, &list, &ids);
    u_set_parallel_threads(0);
    EXPECT_EQ(o.err, ERR_TOO_MANY_REGIONS);
    o.out = out.values(), o.ids = ids.values(), o.data = data.values();
    region_list_empty(&list);
    if (threads == 1) one = std::move(o);
    else EXPECT_TRUE(SameOutcome(o, one));
  }
}

TEST(PhaseConnect, RegionsSeveralFringesOffAreBroughtBack) {
  // A 40 x 12 plane cut into three regions by two invalid columns, the middle one raised by three
  // whole fringes: the connection brings every region to the first one's fringe order.
  const int32_t F = 4096;
  Map data(W(0, 0, 40, 12)), truth(W(0, 0, 40, 12)), out(W(0, 0, 40, 12));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 40; ++x) {
      truth.at(x, y) = int32_t(F * (0.05 * x + 0.03 * y));
      const bool gap = x == 13 || x == 26;
      data.at(x, y) = gap ? kNoData : truth.at(x, y) + (x > 13 && x < 26 ? 3 * F : 0);
      if (gap) truth.at(x, y) = kNoData;
    }
  Shorts ids(W(0, 0, 40, 12));
  regionList list{0, nullptr};
  connectParms p = parms(0, 0);
  ASSERT_EQ(cn_fconn(&data, &out, &p, &list, &ids), 0);
  ASSERT_EQ(list.count, 3);
  const auto k = fringe_orders(out, truth, ids, F);
  ASSERT_EQ(k.size(), 3u);
  for (auto [id, order] : k) EXPECT_EQ(order, k.begin()->second) << "region " << id;
  region_list_empty(&list);
}

TEST(PhaseConnect, ScatteredInvalidPointsOnALargeMapConnect) {
  // 7 % of the points of a 1024 x 1024 tilted surface are invalid: one region, whole fringes.
  const int32_t F = 4096;
  Wrapped s(W(0, 0, 1024, 1024), F);
  s.build([&](int x, int y) { return 0.01 * F * x + 0.02 * F * y; }, 0.0);
  s.holes(7);
  Map out(W(0, 0, 1024, 1024));
  Shorts ids(W(0, 0, 1024, 1024));
  regionList list{0, nullptr};
  connectParms p = parms(0, 0);
  ASSERT_EQ(cn_fconn(&s.data, &out, &p, &list, &ids), 0);
  const auto k = fringe_orders(out, s.truth, ids, F);
  ASSERT_EQ(int(k.size()), list.count);
  EXPECT_GT(list.items[0].npoints, 1024 * 1024 * 90 / 100);
  region_list_empty(&list);
}

TEST(PhaseConnect, KeepCenterMatchesTheDataAtTheCentroid) {
  const int32_t F = 32768;
  Wrapped s(W(0, 0, 40, 30), F);
  s.build([&](int x, int y) { return F * (0.2 * x + 0.1 * y); }, 0);
  Map out(W(0, 0, 40, 30));
  ASSERT_EQ(cn_fconn_keep_center(&s.data, &out, 1), 0);
  EXPECT_EQ(out.at(19, 14), s.data.at(19, 14));
  EXPECT_EQ(out.at(0, 0) - s.truth.at(0, 0), out.at(39, 29) - s.truth.at(39, 29));
  // Without a value at the centroid the nearest common point is used.
  s.data.at(19, 14) = kNoData;
  ASSERT_EQ(cn_fconn_keep_center(&s.data, &out, 1), 0);
  EXPECT_EQ(out.at(19, 13), s.data.at(19, 13));
}

// ---- The noise-tolerant connection, against tools/unwrap_reference.py (skimage and numpy).

// The reference tool's answer for a map: "unwrap" or "merit MODE".
std::vector<int32_t> reference(Map& m, const std::string& what, int32_t F) {
  TempDir dir;
  const std::vector<int32_t> v = m.values();
  {
    std::ofstream f(dir / "in.bin", std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * 4));
  }
  const ScriptAnswer numpy = run_python_cached(
      std::string(TS_TEST_DATA) + "/../../tools/unwrap_reference.py",
      {what.substr(0, what.find(' ')), script_input(dir / "in.bin"),
       std::to_string(m.r.window.width) + " " + std::to_string(m.r.window.height) + " " + std::to_string(F) +
           (what.find(' ') == std::string::npos ? "" : what.substr(what.find(' '))),
       script_output(dir / "out.bin")});
  EXPECT_TRUE(numpy.ok());
  EXPECT_EQ(numpy.text(), "");
  std::vector<int32_t> out(v.size(), 0);
  std::ifstream f(dir / "out.bin", std::ios::binary);
  f.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size() * 4));
  EXPECT_EQ(size_t(f.gcount()), out.size() * 4);
  return out;
}

connectParms noise_parms(uint8_t res, float noise_thresh) {
  connectParms p = parms(3, res);
  p.algorithm = 1;
  p.noise_thresh = noise_thresh;
  return p;
}

int64_t valid_count(Map& m) {
  int64_t n = 0;
  for (int32_t v : m.values()) n += dm_valid(v);
  return n;
}

TEST(NoiseConnect, NoiseFreeMapsEqualSkimageUpToOneFringeOrderPerRegion) {
  struct Case {
    const char* name;
    uint8_t res;
    bool gap;  // a band of no data splits the map into two regions
    int mode;
  } cases[] = {{"sphere HI plane merit", 1, false, kMeritPlane},
               {"sphere LO neighbour merit", 0, false, kMeritNeighbours},
               {"two regions SUPER", 2, true, kMeritPlane},
               {"two regions HI neighbour merit", 1, true, kMeritNeighbours}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t F = cn_counts_per_fringe(c.res);
    Wrapped s(W(2, 4, 70, 50), F);
    s.build([&](int x, int y) { return F * (0.002 * ((x - 30) * (x - 30) + (y - 20) * (y - 20)) + 0.05 * x); }, 0);
    if (c.gap) s.invalidate(2 + 40, 4, 2, 50);
    Map out(W(2, 4, 70, 50));
    Shorts ids(W(0, 0, 80, 60));
    regionList list{0, nullptr};
    const connectParms p = noise_parms(c.res, 100);
    ASSERT_EQ(cn_fconnect_noise_ctype(&s.data, &out, nullptr, &p, &list, &ids, c.mode), 0);
    EXPECT_EQ(list.count, c.gap ? 2 : 1);
    EXPECT_EQ(valid_count(out), valid_count(s.data)) << "every point connected";
    const std::vector<int32_t> ref = reference(s.data, "unwrap", F);
    std::map<int, int64_t> offset;
    for (int y = 4; y < 54; ++y)
      for (int x = 2; x < 72; ++x) {
        const int32_t got = out.at(x, y), want = ref[size_t((y - 4) * 70 + (x - 2))];
        if (!dm_valid(got)) continue;
        const int64_t d = int64_t(got) - want;
        EXPECT_EQ(d % F, 0) << x << "," << y;
        auto [it, fresh] = offset.emplace(ids.at(x, y), d);
        if (!fresh) {
          ASSERT_EQ(it->second, d) << "region " << ids.at(x, y) << " at " << x << "," << y;
        }
      }
    EXPECT_EQ(ids.at(0, 0), kNoRegion) << "outside the window";
    region_list_empty(&list);
  }
}

TEST(NoiseConnect, MeritMapsEqualTheirTranscription) {
  for (int mode : {kMeritNeighbours, kMeritPlane}) {
    for (uint8_t res : {0, 2}) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(res));
      const int32_t F = cn_counts_per_fringe(res);
      Wrapped s(W(0, 0, 23, 17), F);
      s.build([&](int x, int y) { return F * (0.3 * x - 0.2 * y); }, 0.15);
      s.holes(20);
      Map merit(W(0, 0, 23, 17));
      cn_set_phase_res(res);
      ASSERT_EQ(cn_merit_map(&s.data, &merit, mode), 0);
      EXPECT_EQ(merit.values(), reference(s.data, "merit " + std::to_string(mode), F));
    }
  }
  Map in(W(0, 0, 10, 10)), merit(W(5, 5, 10, 10));
  EXPECT_EQ(cn_merit_map(&in, &merit, 1), ERR_IMPROPER_WINDOW);
}

TEST(NoiseConnect, NoisyPatchIsLeftOutAndTheRestStaysRight) {
  const int32_t F = 32768;
  Wrapped s(W(0, 0, 90, 60), F);
  s.build([&](int x, int y) { return F * (0.07 * x + 0.04 * y + 0.0005 * x * y); }, 0.01);
  // A patch of pure noise in the middle, as a dust particle leaves.
  for (int y = 25; y < 35; ++y)
    for (int x = 40; x < 52; ++x) s.data.at(x, y) = s.truth.at(x, y) = int32_t(hash(x, y, 5) % uint32_t(F));
  Map noisy(W(0, 0, 90, 60)), ordinary(W(0, 0, 90, 60)), data(W(0, 0, 90, 60));
  Shorts ids(W(0, 0, 90, 60));
  const connectParms p = noise_parms(1, 20);
  ASSERT_EQ(cn_fconnect_noise(&s.data, &noisy, &p, nullptr, &ids), 0);
  // Outside the patch every kept point is the true surface, one fringe order for all.
  int64_t kept = 0;
  std::set<int64_t> orders;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 90; ++x) {
      if (!dm_valid(noisy.at(x, y))) continue;
      ++kept;
      const bool patch = y >= 25 && y < 35 && x >= 40 && x < 52;
      if (!patch) orders.insert(int64_t(noisy.at(x, y)) - s.truth.at(x, y));
    }
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(*orders.begin() % F, 0);
  EXPECT_GT(kept, 90 * 60 - 2 * 12 * 10);
  // The ordinary connection, retrying its noise filter, keeps no more.
  const std::vector<int32_t> wrapped = s.data.values();
  std::copy(wrapped.begin(), wrapped.end(), data.r.matrix);
  connectParms o = parms(3, 1, 1);
  o.discon_filter = 60;
  (void)cn_fconn(&data, &ordinary, &o, nullptr, nullptr);
  EXPECT_GE(kept, valid_count(ordinary));
  // cn_fconn hands a nonzero algorithm over.
  Map again(W(0, 0, 90, 60));
  connectParms a = p;
  ASSERT_EQ(cn_fconn(&s.data, &again, &a, nullptr, nullptr), 0);
  EXPECT_EQ(again.values(), noisy.values());
}

TEST(NoiseConnect, RulesAndRefusals) {
  const int32_t F = 4096;
  // Everything at base but the last column at edge: a difference of exactly half a fringe counts
  // as a wrap, either way; values need not lie within one fringe of each other.
  struct Case {
    const char* name;
    int32_t base, edge;
    int32_t want;  // what the last column connects to
  } wraps[] = {{"half a fringe down wraps", 0, 2048, -2048},
               {"one less does not", 0, 2047, 2047},
               {"half a fringe up wraps", 2048, 0, 4096},
               {"one less up does not", 2048, 1, 1},
               {"values a fringe and a half apart", 0, 6144, -2048}};
  for (const Case& c : wraps) {
    SCOPED_TRACE(c.name);
    Map in(W(0, 0, 4, 3)), out(W(0, 0, 4, 3));
    in.fill(c.base);
    for (int y = 0; y < 3; ++y) in.at(3, y) = c.edge;
    const connectParms p = noise_parms(0, 100);
    ASSERT_EQ(cn_fconnect_noise(&in, &out, &p, nullptr, nullptr), 0);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(out.at(3, y), c.want);
  }
  Wrapped s(W(0, 0, 30, 20), F);
  s.build([&](int x, int y) { return F * 0.1 * (x + y); }, 0);
  Map out(W(0, 0, 30, 20));
  out.fill(7);
  // Refusals leave the output as it was.
  connectParms p = noise_parms(0, -1);
  EXPECT_EQ(cn_fconnect_noise(&s.data, &out, &p, nullptr, nullptr), ERR_BAD_PARAM);
  EXPECT_EQ(out.at(5, 5), 7);
  Map wide(W(0, 0, 31, 20));
  p.noise_thresh = 50;
  // An output window outside the input's is refused, and the list of an earlier call is emptied.
  regionList list{0, nullptr};
  ASSERT_EQ(cn_fconnect_noise(&s.data, &out, &p, &list, nullptr), 0);
  ASSERT_GT(list.count, 0);
  EXPECT_EQ(cn_fconnect_noise(&s.data, &wide, &p, &list, nullptr), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(list.count, 0);
  // A zero threshold leaves every point out.
  p.noise_thresh = 0;
  ASSERT_EQ(cn_fconnect_noise(&s.data, &out, &p, &list, nullptr), 0);
  EXPECT_EQ(valid_count(out), 0);
  EXPECT_EQ(list.count, 0);
  // A merit map of another window: the connection is complete all the same.
  p.noise_thresh = 50;
  Map merit(W(0, 0, 29, 20));
  EXPECT_EQ(cn_fconnect_noise_ctype(&s.data, &out, &merit, &p, nullptr, nullptr, 2), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(valid_count(out), 30 * 20);
  // Valid points on the window's edge alone never seed; a region below the area limit is dropped.
  Map border(W(0, 0, 30, 20)), small(W(0, 0, 30, 20));
  border.fill(kNoData);
  small.fill(kNoData);
  for (int x = 0; x < 30; ++x) border.at(x, 0) = 100;
  for (int y = 5; y < 8; ++y)
    for (int x = 5; x < 8; ++x) small.at(x, y) = 100, border.at(x + 10, y) = 100;
  Shorts ids(W(0, 0, 30, 20));
  p.min_area_pixels = 10;
  ASSERT_EQ(cn_fconnect_noise(&small, &out, &p, nullptr, &ids), 0);
  EXPECT_EQ(valid_count(out), 0);
  EXPECT_EQ(ids.at(6, 6), kNoRegion);
  p.min_area_pixels = 1;
  ASSERT_EQ(cn_fconnect_noise(&border, &out, &p, nullptr, &ids), 0);
  EXPECT_EQ(valid_count(out), 9);
  EXPECT_EQ(out.at(5, 0), kNoData);
  // Ids of a 16-bit map: one region more than it can hold is refused, not wrapped.
  Map dots(W(0, 0, 400, 400)), dots_out(W(0, 0, 400, 400));
  dots.fill(kNoData);
  for (int y = 1; y < 399; y += 2)
    for (int x = 1; x < 399; x += 2) dots.at(x, y) = 5;
  EXPECT_EQ(cn_fconnect_noise(&dots, &dots_out, &p, nullptr, nullptr), ERR_TOO_MANY_REGIONS);
  // The region map of the output window (30 x 20 16-bit ids) cannot be had: the log names the
  // request, then the failure.
  {
    static dm_alloc_fn kept;
    kept = dm_alloc;
    dm_alloc = [](size_t bytes) -> void* { return bytes == 30 * 20 * sizeof(int16_t) ? nullptr : kept(bytes); };
    CapturePrintf cap;
    const int err = cn_fconnect_noise(&s.data, &out, &p, nullptr, nullptr);
    dm_alloc = kept;
    EXPECT_EQ(err, ERR_NO_MEM);
    const std::string& log = cap.text();
    const size_t a = log.find(" dm_alloc(1200) failed during cn_fconnect_noise_ctype\n"),
                 b = log.find(" cn_fconnect_noise_ctype: ERR_NO_MEM\n");
    EXPECT_NE(a, std::string::npos) << log;
    EXPECT_NE(b, std::string::npos) << log;
    EXPECT_LT(a, b) << log;
  }
}

TEST(NoiseConnect, DisagreeingNeighboursFollowTheDisconAction) {
  // Steps of a third of a fringe across and a sixth down: the diagonal neighbours wrap the other
  // way, so connected neighbours disagree. With discon_action 2 every point connects anyway; with
  // 0 the disagreeing ones stay out.
  const int32_t F = 4096;
  Map in(W(0, 0, 12, 12)), two(W(0, 0, 12, 12)), zero(W(0, 0, 12, 12));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) in.at(x, y) = int32_t(((x % 3) * 1400 + y * 700) % F);
  connectParms p = noise_parms(0, 100);
  p.discon_action = 2;
  ASSERT_EQ(cn_fconnect_noise(&in, &two, &p, nullptr, nullptr), 0);
  p.discon_action = 0;
  ASSERT_EQ(cn_fconnect_noise(&in, &zero, &p, nullptr, nullptr), 0);
  EXPECT_EQ(valid_count(two), 144);
  EXPECT_LT(valid_count(zero), 144);
  for (int i = 0; i < 144; ++i)
    if (dm_valid(zero.r.matrix[i])) {
      EXPECT_EQ((int64_t(zero.r.matrix[i]) - in.r.matrix[i]) % F, 0);
    }
}

}  // namespace

}  // namespace phase_connect_test

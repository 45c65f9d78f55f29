// Phase connection: unwrapping synthetic surfaces back to their fringe order, noise filtering,
// discontinuity handling, region ordering, the region labelling behind the region finders, and
// the bounds that keep hostile maps from overrunning the work arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/phase/phase_connect.h"
#include "core/phase/phase_connect_kernels.h"
#include "core/record_alloc.h"
#include "matrix_test_maps.h"
#include "support/capture_printf.h"
#include "test_data.h"

namespace {
using namespace matrix_test;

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
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) {
      const int id = ids.at(x, y);
      if (id == kNoRegion) {
        EXPECT_EQ(out.at(x, y), kNoData) << x << "," << y;
        continue;
      }
      const int64_t d = int64_t(out.at(x, y)) - truth.at(x, y);
      EXPECT_EQ(d % F, 0) << "not whole fringes at " << x << "," << y;
      auto [it, fresh] = k.emplace(id, d / F);
      if (!fresh) {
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
      for (size_t i = 0; i < s.data.values().size(); ++i) data.r.matrix[i] = s.data.r.matrix[i];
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
    for (uint8_t type : {0, 1}) {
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
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) ASSERT_EQ(out.at(x, y), m.at(x, y)) << x << "," << y;
  region_list_empty(&list);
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

}  // namespace

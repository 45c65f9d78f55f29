// What the resolution modes of the white-light analysis share: the dispersion table's logging
// and preparation, the island connection's parameters, diagnostic dumps and scratch maps.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/white_light/fda_intensity.h"
#include "analysis/white_light/fda_parms.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/window.h"

namespace fdamodes {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The dispersion table, logged when the record saves its state.
void log_dispersion(const fdaParms* p, bool indexed = true);

// Region r of the dispersion table no longer given.
void forget_region(fdaParms* p, int r);

// The dispersion ids of the output window into V (no region where the map holds -1; all 0
// without a map) and the dispersion table made ready: at most 10 regions, none given meaning one.
[[nodiscard]] int prepare_regions(fdaParms* p, const windowInfo& w, shortmat* V, const char* dump,
                                  bool indexed = true);

// The noise-tolerant connection of the resolution modes: islands keep their own fringe order,
// at least 7 points each.
connectParms island_parms(const fdaParms* p, int32_t discon_action);

// A map of the output window with the values of `values` where `pick` holds, no data elsewhere,
// dumped under the name.
template <typename Pick>
void dump_where(const fdaParms* p, const char* name, const datamat* like, Pick pick) {
  datamat m;
  dm_init_data(&m);
  m.window = like->window;
  if (dm_alloc_data(&m) != 0) return;
  for (int64_t i = 0, n = wn_area(m.window); i < n; ++i) m.matrix[i] = pick(i);
  (void)fda_diag_save(p, name, &m);
  dm_free_data(&m);
}

// A file name from a format with one region number.
std::string fmt_name(const char* format, int k);

// The merit of a region's gap, dumped.
void dump_merit(const fdaParms* p, int k, const datamat* gap);

// A region's map as a text matrix in radians, at the points valid in `where` when given.
void save_text(int k, const char* format, const datamat* m, double scale, const datamat* where = nullptr);

struct Region {
  int64_t n = 0;
  double k0 = 0, sin = 0, cos = 0;
  double angle = 0, K = 0, PC = 0, DC = 0;

  // A point's dispersion angle into the region's circular sums.
  void add_angle(double phi) {
    sin += std::sin(phi);
    cos += std::cos(phi);
  }
  // The circular mean of the angles added, radians.
  double mean_angle() const { return std::atan2(sin / double(n), cos / double(n)); }
};

// A point's dispersion angle: minus its phase extrapolated to frequency 0.
inline float dispersion_angle(const pixelFit& f) { return float(f.first_bin) * f.slope - f.phase; }

// The measured mean dispersion angle of region k beside the given system dispersion, both in
// radians.
void log_orig_disp(int k, double angle, float given);

// Scratch maps of one window, released at the end.
class Maps {
 public:
  explicit Maps(int count) : maps_(size_t(count)) {}
  datamat& operator[](size_t i) { return maps_[i].m; }
  int alloc(const windowInfo& w) {
    for (DataOwner& d : maps_)
      if (int e = d.alloc(w, kNoData)) return e;
    return 0;
  }
  void fill(int32_t value) {
    for (DataOwner& d : maps_) std::fill(d.m.matrix, d.m.matrix + wn_area(d.m.window), value);
  }

 private:
  std::vector<DataOwner> maps_;
};

// A failed step's name and error, logged.
void log_error(const char* what, int e);

}  // namespace fdamodes

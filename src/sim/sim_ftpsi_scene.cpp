// The geometry of a multi-surface cavity's scene: the surfaces' depths and round-trip paths.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "sim/sim_ftpsi_stack.h"
#include "sim/sim_world.h"
#include "sim/sim_world_noise.h"

namespace {

// The right and bottom edges are exclusive, so a window of zero width or height contains no pixel.
bool inside(const windowInfo& w, int x, int y) {
  return x >= w.x && x < w.x + w.width && y >= w.y && y < w.y + w.height;
}

// Offsets run from the frame's middle, which falls between pixels for an even size: width 64 puts
// it at 31.5.
double height(const SimFtpsiScene& s, int j, int x, int y) {
  const double dx = x - (s.width - 1) / 2.0, dy = y - (s.height - 1) / 2.0;
  return s.h[j][0] + s.h[j][1] * dx + s.h[j][2] * dy + s.h[j][3] * (dx * dx + dy * dy);
}

// Geometric depth of surface j (its nominal depth plus its height), with a piston for all but the first.
double depth(const SimFtpsiScene& s, int j, int x, int y, double piston) {
  double z = 0;
  for (int q = 0; q < j; ++q) z += s.gap[q];
  return z + height(s, j, x, y) + (j > 0 ? piston : 0);
}

}  // namespace

double sim_ftpsi_path_at(const SimFtpsiScene& s, int j, int x, int y, int group, double piston) {
  const double zj = depth(s, j, x, y, piston);
  if (s.n_surfaces < 3 || sim_ftpsi_region(s, x, y) != 0) return 2 * zj;
  const double half = std::max(s.width, s.height) / 2.0;
  const double dx = x - (s.width - 1) / 2.0, dy = y - (s.height - 1) / 2.0;
  const double n = (group ? s.group_n : s.index_n) + s.dn * (dx * dx + dy * dy) / (half * half);
  const double z1 = depth(s, 1, x, y, piston), z2 = depth(s, 2, x, y, piston);
  // How much of the way to surface j lies inside the plate: nothing for surfaces 0 and 1, the full
  // thickness from surface 2 on. The clamp needs z1 <= z2.
  const double in_plate = std::clamp(zj, z1, z2) - z1;
  // With z1 = 0.1, z2 = 0.11, zj = 0.16 and n = 1.5 the path is 2 * (0.1 + 0.015 + 0.05) = 0.33.
  return 2 * (std::min(zj, z1) + n * in_plate + std::max(zj - z2, 0.0));
}

int sim_ftpsi_region(const SimFtpsiScene& s, int x, int y) {
  // Tested first, so dark wins where the two windows overlap.
  if (inside(s.dark, x, y)) return 2;
  if (s.plate.width <= 0 || s.plate.height <= 0 || inside(s.plate, x, y)) return 0;
  return 1;
}

double sim_ftpsi_path(const SimFtpsiScene& s, int j, int x, int y, int group) { return sim_ftpsi_path_at(s, j, x, y, group, 0); }

double sim_ftpsi_cavity_phase(const SimFtpsiScene& s, int i, int j, int x, int y) {
  const double nu0 = sim_noise::kSpeedOfLight / s.lambda;
  // Whole turns are dropped before scaling by 2 pi: 0.2 m at 633 nm is about 315955.766 turns, of
  // which 0.766 remains. fmod keeps the sign, so a negative difference gives a negative phase.
  const double d = std::fmod(nu0 * (sim_ftpsi_path(s, j, x, y, 0) - sim_ftpsi_path(s, i, x, y, 0)) / sim_noise::kSpeedOfLight, 1.0);
  return 2 * std::numbers::pi * d;
}


void sim_ftpsi_light(SimWorld& w, const SimFtpsiScene& s, bool beside_plate) {
  std::lock_guard<SimWorldGuard> hold(w.guard);
  w.tuned_cavities.clear();
  const size_t pixels = size_t(s.width) * size_t(s.height);
  auto add = [&](int i, int j, int region, int at_x, int at_y) {
    SimWorld::TunedCavity c;
    // The cross term of two amplitudes in |sum r|^2.
    c.weight = 2 * s.r[i] * s.r[j];
    c.group_path = sim_ftpsi_path(s, j, at_x, at_y, 1) - sim_ftpsi_path(s, i, at_x, at_y, 1);
    c.phase.resize(pixels);
    if (beside_plate) c.weights.resize(pixels);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const size_t p = size_t(y) * size_t(s.width) + size_t(x);
        c.phase[p] = sim_ftpsi_cavity_phase(s, i, j, x, y);
        // Dark pixels match neither region, so they get weight 0 in each cavity.
        if (beside_plate) c.weights[p] = sim_ftpsi_region(s, x, y) == region ? c.weight : 0;
      }
    w.tuned_cavities.push_back(std::move(c));
  };
  for (int i = 0; i < s.n_surfaces; ++i)
    for (int j = i + 1; j < s.n_surfaces; ++j) add(i, j, 0, s.width / 2, s.height / 2);
  // Samples the group path halfway between the left border and the plate, which needs plate.x > 0.
  if (beside_plate) add(0, s.n_surfaces - 1, 1, s.plate.x / 2, s.height / 2);
  ++w.tuned_serial;
}

// The gauge's part between its two faces, and the distance gauges and interferometers that read
// the stage.

#include "sim/sim_world.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

double SimWorld::gauge_part_height(int x, int y, int width, int height) const {
  const GaugePart& g = gauge_part;
  const int split = g.split_column >= 0 ? g.split_column : width / 2;
  const bool left = x < split;
  const int x0 = left ? 0 : split, w = left ? split : width - split;
  const double px = (x - x0 - (w - 1) / 2.0) * pitch, py = (y - (height - 1) / 2.0) * pitch;
  double h = left ? g.left_offset : g.right_offset;
  if (!g.part_in) return h;
  // Face B's half sees the part from behind, its image mirrored across the columns: a tilt of the
  // rigid part keeps its sign along the columns there and turns it along the rows. The wedge is
  // given as face B's half shows it against face A mirrored so.
  const double tx = left ? g.tilt_x : g.tilt_x + g.wedge_x, ty = left ? g.tilt_y : -g.tilt_y + g.wedge_y;
  const double r = left ? g.radius_a : g.radius_b;
  h += tx * px + ty * py;
  if (r != 0) h += (px * px + py * py) / (2 * r);
  return h;
}

void SimWorld::pose_gauge_part(double t) {
  GaugePart& g = gauge_part;
  if (!g.on) return;
  constexpr double kInch = 0.0254;
  // Face A rests on the reference plane; face B stands the part's thickness nearer its side.
  const double nearer = g.part_in ? g.thickness : 0.0;
  g.left_offset = -(stage_at(g.left_axis, t) - g.zero_left) * kInch;
  g.right_offset = nearer - (stage_at(g.right_axis, t) - g.zero_right) * kInch;
}

SimWorld::GaugeFaceTerms SimWorld::gauge_face_terms(int width) const {
  const GaugePart& g = gauge_part;
  GaugeFaceTerms t;
  t.split = g.split_column >= 0 ? g.split_column : width / 2;
  if (!g.on) return t;
  if (!g.part_in) {
    t.phase[1] = std::numbers::pi;
    return t;
  }
  const double per_radian = wl_mean / (4 * std::numbers::pi);
  t.phase[0] = g.pcor_a, t.phase[1] = g.pcor_b;
  t.envelope[0] = g.disper_a * per_radian, t.envelope[1] = g.disper_b * per_radian;
  return t;
}

// The phase change on reflection at normal incidence from air on a material of index n + ik,
// against a plain dielectric's: the phase of -r, r = (1 - N) / (1 + N) the Fresnel coefficient.
double sim_fresnel_pcor(double n, double k) {
  const std::complex<double> N(n, k);
  return std::arg(-(1.0 - N) / (1.0 + N));
}

double SimGauge::metres(const SimWorld* world, double t) {
  double v = offset + scale * (world ? world->travel_at(t) : 0.0) + drift * t;
  if (noise > 0) {
    std::mt19937_64 rng(seed++);
    v += noise * std::normal_distribution<double>(0.0, 1.0)(rng);
  }
  return v;
}

double sim_dmi_wavelength(int mode) { return mode == 24 ? 632.991528e-9 : 632.991501e-9; }

int64_t sim_dmi_counts(const SimWorld* world, double metres, int mode, int per_fringe) {
  const double n = world ? world->index_of_air() : 1.0;
  const int64_t counts = std::llround(metres * n * per_fringe / sim_dmi_wavelength(mode));
  return mode == 24 ? -counts : counts;
}

int64_t sim_qdx501_counts(const SimWorld* world, double t) {
  if (!world) return 0;
  return std::llround(world->travel_at(t) * 256.0 * world->index_of_air() / 6.32992e-7);
}

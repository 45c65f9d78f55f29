// Frame stacks of a multi-surface cavity under a tuning laser, as the camera of a wavelength-tuning
// interferometer sees them: surfaces j with amplitude reflectivities r_j at depths Z_j + h_j(x, y),
// a plate of phase index n + dn(x, y) and group index n_g + dn(x, y) between surfaces 1 and 2 (three
// or four surfaces), a reference region beside the plate where only the first and last surfaces
// reflect, and a dark area. Frame i at frequency nu0 + dnu_i shows
//   I = ped + g P_i |sum_j r_j exp(i 2 pi (nu0 tau_j + dnu_i tau'_j) / c)|^2
// with tau_j (phase index) and tau'_j (group index) the round-trip paths to surface j; the monitor
// phase of the frame is -2 pi dnu_i mon_opd / c. tools/ftpsi_stack.py is the same model in numpy.
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"

struct SimFtpsiScene {
  int width = 64, height = 64, n_frames = 32, bits = 8;
  double lambda = 633e-9;  // vacuum wavelength at the start of the sweep
  double range_hz = 6e9;   // tuning range over the frames
  double mon_opd = 0.635;
  int n_surfaces = 2;
  double r[4] = {0.2, 0.2, 0.2, 0.2};
  double gap[3] = {0.1, 0, 0};  // one-way distances between consecutive surfaces; gap[1] is the plate
  double index_n = 1.46, group_n = 1.47;
  double dn = 0;  // index variation at the plate's edge: dn(x, y) = dn rho^2, rho = distance / half-width
  // Height of surface j: h[j][0] + h[j][1] dx + h[j][2] dy + h[j][3] (dx^2 + dy^2), dx, dy in pixels
  // from the frame's centre.
  double h[4][4] = {};
  windowInfo plate = {0, 0, 0, 0};  // all surfaces inside; empty = the whole frame
  windowInfo dark = {0, 0, 0, 0};   // no light
  double pedestal = 8;
  double fill = 0.8;                // brightest fringe as a fraction of full scale above the pedestal
  double second_reflection = 0;     // relative amplitude of the second pass inside the plate
  double noise = 0;                 // Gaussian, in counts
  double jitter = 0;                // per-frame piston of every surface but the first, metres rms
  double nonlinearity = 0;          // dnu_i = range (u + b u (u - 1)), u = i / (n - 1)
  double drift = 0;                 // P_i = 1 + drift u
  uint64_t seed = 1;
};

struct SimFtpsiStack {
  fbmat fb;                       // window = stored = 0, 0, width, height
  std::vector<double> mon_phase;  // per frame, radians
  std::vector<double> power;      // per frame, the laser power P_i
  std::vector<double> ideal;      // per frame, the monitor phase of a linear sweep
};

// The region of a pixel: 0 plate (all surfaces), 1 reference (first and last), 2 dark.
int sim_ftpsi_region(const SimFtpsiScene& s, int x, int y);
// Round-trip optical path to surface j at a pixel, with the phase (group = 0) or the group index;
// with a piston added to the depth of every surface but the first.
double sim_ftpsi_path(const SimFtpsiScene& s, int j, int x, int y, int group);
double sim_ftpsi_path_at(const SimFtpsiScene& s, int j, int x, int y, int group, double piston);
// The wrapped phase 2 pi nu0 (tau_j - tau_i) / c of the cavity between surfaces i and j.
double sim_ftpsi_cavity_phase(const SimFtpsiScene& s, int i, int j, int x, int y);
// The scene's surfaces lit by the tuning laser in the camera's world (a width x height camera):
// every pair of surfaces one cavity of the world (SimWorld::tuned_cavities), its group path that at
// the field's centre. beside_plate: the pairs are seen over the plate only, and beside it the
// first and last surfaces alone, with their group path beside the plate.
struct SimWorld;
void sim_ftpsi_light(SimWorld& w, const SimFtpsiScene& s, bool beside_plate);
// Renders the stack (the fbmat owned by the caller: dm_free_fbmat). 0 or the allocation's error.
[[nodiscard]] int sim_ftpsi_render(const SimFtpsiScene& s, SimFtpsiStack* out);

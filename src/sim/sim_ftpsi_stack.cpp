/*
 * Renders each frame of a sweep by summing complex amplitudes of the reflecting surfaces at each
 * pixel and storing the squared magnitude as a camera count. The frame buffer is allocated first;
 * then a loop over frames derives the frequency offset, monitor phase, power and piston, and an
 * inner loop over pixels takes its paths from the scene's geometry functions. One generator,
 * seeded from the scene, supplies both piston and pixel noise, so the order of draws shapes the
 * result.
 */
#include "sim/sim_ftpsi_stack.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "core/frame_queue.h"
#include "sim/sim_world_noise.h"

namespace {

// A small generator of our own so that a scenario's noise is the same on every machine.
struct Rand {
  uint64_t s;
  double uniform() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The added half keeps the result above 0, so the logarithm in normal() stays finite.
    return (double(z >> 11) + 0.5) / 9007199254740992.0;
  }
  double normal() { return std::sqrt(-2 * std::log(uniform())) * std::cos(2 * std::numbers::pi * uniform()); }
};

}  // namespace

int sim_ftpsi_render(const SimFtpsiScene& s, SimFtpsiStack* out) {
  fbmat& f = out->fb;
  dm_init_fbmat(&f);
  f.window = {0, 0, int16_t(s.width), int16_t(s.height)};
  f.n_buckets = int16_t(s.n_frames);
  f.elem_size = s.bits > 8 ? 2 : 1;
  f.elem_res = s.bits;
  if (int err = dm_alloc_fbmat(&f)) return err;
  const int n = s.n_frames;
  const double nu0 = sim_noise::kSpeedOfLight / s.lambda, top = double((1 << s.bits) - 1);
  out->mon_phase.assign(size_t(n), 0);
  out->ideal.assign(size_t(n), 0);
  out->power.assign(size_t(n), 0);
  double rsum = 0;
  for (int j = 0; j < s.n_surfaces; ++j) rsum += s.r[j];
  // Scaled so that all amplitudes in step reach the fill level. Two surfaces of 0.2 at 8 bits,
  // pedestal 8 and fill 0.8 give 0.8 * 247 / 0.16 = 1235, a peak of 8 + 197.6 counts.
  const double gain = s.fill * (top - s.pedestal) / (rsum * rsum);
  Rand rng{s.seed};
  const int last = s.n_surfaces - 1;
  std::vector<std::complex<double>> terms;
  for (int i = 0; i < n; ++i) {
    const double u = n > 1 ? double(i) / (n - 1) : 0;
    // The nonlinear term vanishes at u = 0 and u = 1, so it bends the sweep without changing its
    // range: 0.1 puts the middle at 0.475 of it.
    const double dnu = s.range_hz * (u + s.nonlinearity * u * (u - 1));
    out->mon_phase[size_t(i)] = -2 * std::numbers::pi * dnu * s.mon_opd / sim_noise::kSpeedOfLight;
    out->ideal[size_t(i)] = -2 * std::numbers::pi * s.range_hz * u * s.mon_opd / sim_noise::kSpeedOfLight;
    const double P = 1 + s.drift * u;
    out->power[size_t(i)] = P;
    // Drawn once per frame, before its pixels, so the whole frame shares one displacement.
    const double piston = s.jitter > 0 ? s.jitter * rng.normal() : 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const int region = sim_ftpsi_region(s, x, y);
        std::complex<double> a = 0;
        auto add = [&](double r, double ph, double gr) {
          const double arg = 2 * std::numbers::pi * (std::fmod(nu0 * ph / sim_noise::kSpeedOfLight, 1.0) + dnu * gr / sim_noise::kSpeedOfLight);
          a += r * std::polar(1.0, arg);
        };
        if (region != 2) {
          for (int j = 0; j <= last; ++j) {
            if (region == 1 && j != 0 && j != last) continue;
            add(s.r[j], sim_ftpsi_path_at(s, j, x, y, 0, piston), sim_ftpsi_path_at(s, j, x, y, 1, piston));
          }
          if (region == 0 && s.n_surfaces >= 3 && s.second_reflection > 0) {
            // The light reflected twice inside the plate: one more round trip through it.
            const double p1 = sim_ftpsi_path_at(s, 1, x, y, 0, piston), p2 = sim_ftpsi_path_at(s, 2, x, y, 0, piston);
            const double g1 = sim_ftpsi_path_at(s, 1, x, y, 1, piston), g2 = sim_ftpsi_path_at(s, 2, x, y, 1, piston);
            // 2 * p2 - p1 is p2 plus one more plate round trip, p2 - p1.
            add(s.r[2] * s.second_reflection, 2 * p2 - p1, 2 * g2 - g1);
          }
        }
        double v = s.pedestal + gain * P * std::norm(a);
        if (s.noise > 0) v += s.noise * rng.normal();
        // Noise or drift can push v out of range; clamping keeps the unsigned cast from wrapping.
        v = std::clamp(std::round(v), 0.0, top);
        const size_t at = size_t(y - f.stored.y) * size_t(f.stored.width) + size_t(x - f.stored.x);
        if (f.elem_size == 1)
          static_cast<uint8_t*>(f.blocks[i])[at] = uint8_t(v);
        else
          static_cast<uint16_t*>(f.blocks[i])[at] = uint16_t(v);
      }
  }
  return 0;
}

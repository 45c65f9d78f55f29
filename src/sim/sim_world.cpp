// The simulated world's surface and what it does over time: the heights and reflectivity a
// pixel sees, the stage-posed copy, the ramp, focus, light and air.

#include "sim/sim_world.h"
#include "sim/sim_world_noise.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

using sim_noise::gaussian;
using sim_noise::kPi;
using sim_noise::mix;

// Terms are summed in metres about the frame centre, which is (width - 1) / 2: in a frame 4 pixels
// wide the columns lie at -1.5, -0.5, 0.5 and 1.5 pitches. in_step and drive_height use the same
// centre, so the parts stay aligned.
double SimWorld::surface_height(int x, int y, int width, int height) const {
  // The gauge's heights replace the whole sum, the driven motion included.
  if (gauge_part.on) return gauge_part_height(x, y, width, height);
  double px = (x - (width - 1) / 2.0) * pitch;
  double py = (y - (height - 1) / 2.0) * pitch;
  double h = piston + tilt_x * px + tilt_y * py;
  // The sphere is taken as its paraboloid: with a radius of 0.5 m, a point 1 mm from the centre
  // gains 1e-6 m.
  if (radius != 0) h += (px * px + py * py) / (2 * radius);
  // A fringe is half a wavelength of height; carrier_fringes of them span the width.
  if (carrier_fringes != 0)
    h += wavelength * carrier_fringes / (2 * width * pitch) *
         (px * std::cos(carrier_angle) + py * std::sin(carrier_angle));
  if (in_step(x, y, width, height)) h += step_height;
  if (ripple_amplitude != 0 && ripple_period > 0)
    h += ripple_amplitude *
         std::sin(2 * kPi * (px * std::cos(ripple_angle) + py * std::sin(ripple_angle)) / ripple_period);
  // The height is hashed from the seed and pixel alone, so repeated calls agree. Shifting y by 24
  // bits keeps it clear of x for columns below 2^24.
  if (texture_rms > 0) h += texture_rms * gaussian(mix(texture_seed) ^ (uint64_t(y) << 24) ^ uint64_t(x));
  if (!surface_map.empty()) {
    // A map larger than the frame gives a negative margin and is cropped: width 100 with a map of
    // 104 makes mx = x + 2.
    const int mx = x - (width - surface_map_w) / 2, my = y - (height - surface_map_h) / 2;
    if (mx >= 0 && my >= 0 && mx < surface_map_w && my < surface_map_h) {
      const double v = surface_map[size_t(my) * size_t(surface_map_w) + size_t(mx)];
      // A NaN point adds nothing, which keeps the height finite; target_reflectivity makes such a
      // pixel dark through off_part.
      if (!std::isnan(v)) h += v;
    }
  }
  return h + drive_height(x, y, width, height);
}

bool SimWorld::in_step(int x, int y, int width, int height) const {
  if (!step_line) return step_column >= 0 && x >= step_column;
  const double px = (x - (width - 1) / 2.0) * pitch, py = (y - (height - 1) / 2.0) * pitch;
  return px * std::cos(step_angle) + py * std::sin(step_angle) >= step_position;
}

namespace {
// Turns are folded into [0, 1) by floor, so negative phases work too. The triangle starts at 0 and
// rises like the sine: 1 at a quarter turn, -1 at three quarters.
double waveform(int shape, double turns) {
  const double f = turns - std::floor(turns);
  if (shape == 2) return f < 0.25 ? 4 * f : f < 0.75 ? 2 - 4 * f : 4 * f - 4;
  if (shape == 3) return f < 0.5 ? 1 : -1;
  return std::sin(2 * kPi * f);
}
}  // namespace

double SimWorld::drive_height(int x, int y, int width, int height) const {
  const Drive& d = drive_state;
  if (!d.output || d.metres_per_volt == 0 || d.amplitude == 0) return 0;
  double m = 1;
  if (d.mode_radius > 0) {
    const double px = (x - (width - 1) / 2.0) * pitch, py = (y - (height - 1) / 2.0) * pitch;
    m = std::exp(-(px * px + py * py) / (d.mode_radius * d.mode_radius));
  }
  // The mean of w over the lit part of the period, sampled finely.
  const double start = d.strobe ? d.strobe_deg / 360 : 0;
  // The lit share is capped at one period: a 1e-6 s pulse at 1e5 Hz covers 0.1 of a turn,
  // beginning at the strobe phase.
  const double span = d.strobe ? std::min(1.0, d.pulse_s * d.hz) : 1;
  constexpr int kSamples = 64;
  double sum = 0;
  for (int k = 0; k < kSamples; ++k) sum += waveform(d.shape, start + span * (k + 0.5) / kSamples);
  return m * d.metres_per_volt * d.amplitude * sum / kSamples;
}

namespace {
double fiducial_pattern(double u, double v) {
  return std::exp(-(u * u + v * v)) + 0.6 * std::exp(-((u - 2) * (u - 2) + v * v)) +
         0.6 * std::exp(-(u * u + (v - 1.5) * (v - 1.5)));
}
}  // namespace

// A point of the surface map without a value lies off the part: no light comes back from it.
bool SimWorld::off_part(int x, int y, int width, int height) const {
  if (surface_map.empty()) return false;
  const int mx = x - (width - surface_map_w) / 2, my = y - (height - surface_map_h) / 2;
  // The bounds are tested before the map is indexed, so pixels outside the map count as on the
  // part.
  return mx >= 0 && my >= 0 && mx < surface_map_w && my < surface_map_h &&
         std::isnan(surface_map[size_t(my) * size_t(surface_map_w) + size_t(mx)]);
}

double SimWorld::target_reflectivity(int x, int y, int width, int height) const {
  if (off_part(x, y, width, height)) return 0;
  // Step, field stop and fiducial multiply together, and the dot target then scales their product.
  double mark = in_step(x, y, width, height) ? step_reflectivity : 1;
  if (field_stop.radius > 0 && std::hypot((x - (width - 1) / 2.0) * pitch - field_stop.x0,
                                          (y - (height - 1) / 2.0) * pitch - field_stop.y0) > field_stop.radius)
    mark *= field_stop.outside;
  if (fiducial.on && fiducial.size > 0) {
    const double u = ((x - (width - 1) / 2.0) * pitch - fiducial.x0) / fiducial.size;
    const double v = ((y - (height - 1) / 2.0) * pitch - fiducial.y0) / fiducial.size;
    mark *= 1 + fiducial.contrast * fiducial_pattern(u, v);
  }
  const DotTarget& t = dot_target;
  if (!t.on || t.pitch <= 0) return mark;
  // The covered share from an 8 x 8 raster of sample points over the pixel.
  constexpr int kSub = 8;
  const double c = std::cos(t.angle), s = std::sin(t.angle), r2 = t.diameter * t.diameter / 4;
  int inside = 0;
  for (int j = 0; j < kSub; ++j)
    for (int i = 0; i < kSub; ++i) {
      // The samples sit at the centres of the 8 x 8 sub-cells, from -0.4375 to 0.4375 pixel about
      // the pixel's centre.
      const double px = (x - (width - 1) / 2.0 + (i + 0.5) / kSub - 0.5) * pitch - t.x0;
      const double py = (y - (height - 1) / 2.0 + (j + 0.5) / kSub - 0.5) * pitch - t.y0;
      // Into the grid's own axes, then to the nearest dot centre.
      const double u = c * px + s * py, v = -s * px + c * py;
      const double du = u - t.pitch * std::round(u / t.pitch), dv = v - t.pitch * std::round(v / t.pitch);
      inside += du * du + dv * dv <= r2;
    }
  const double share = double(inside) / (kSub * kSub);
  // Blends linearly by coverage: 16 of 64 samples inside give a share of 0.25, so dots of 1 on a
  // ground of 0.1 reflect 0.325.
  return mark * (t.ground + (t.dots - t.ground) * share);
}

double SimWorld::surface_phase(int x, int y, int width, int height) const {
  return 4 * kPi * surface_height(x, y, width, height) / wavelength;
}

// The guard is held just for the copy. The changes go into w, so the shared world keeps its own
// tilt and radius and repeated poses do not add up.
SimWorld SimWorld::posed(double t) const {
  std::unique_lock<SimWorldGuard> held(guard);
  SimWorld w = *this;
  held.unlock();
  if (!null_bench.on) return w;
  auto travel = [&](char axis, double from) {
    double at = stage_at(axis, t);
    // The scale error stretches Z about z0 before any travel is taken: with z0 = 1 and z_scale =
    // 0.01, a reading of 2 becomes 2.01.
    if (axis == 'Z') at += null_bench.z_scale * (at - null_bench.z0);
    const double d = at - from;
    return d * (1 + null_bench.bend * d);
  };
  w.tilt_x += null_bench.x_tilt * travel('X', null_bench.x0);
  w.tilt_y += null_bench.y_tilt * travel('Y', null_bench.y0);
  if (null_bench.curvature != 0) {
    double dz = travel('Z', null_bench.z0);
    if (null_bench.z_second != 0) {
      const double d2 = travel('Z', null_bench.z0 + null_bench.z_second);
      // The null with the smaller travel wins, sign kept: without bend or scale error, z0 = 0,
      // z_second = 3 and Z = 2 give travels of 2 and -1, so -1 is used.
      if (std::fabs(d2) < std::fabs(dz)) dz = d2;
    }
    // Curvatures add where radii do not, and radius 0 stands for flat on both sides: radius 0.5
    // with a change of -2 per metre gives c = 0 and hence radius 0.
    const double c = (radius != 0 ? 1 / radius : 0) + null_bench.curvature * dz;
    w.radius = c != 0 ? 1 / c : 0;
  }
  return w;
}

double SimWorld::coherence_length() const { return wl_mean * wl_mean / (kPi * wl_band); }

SimWorld SimWorld::at_depth(int depth) const {
  std::unique_lock<SimWorldGuard> held(guard);
  SimWorld w = *this;
  held.unlock();
  // Going from 12 to 8 bits gives f = 1/16, so a = 1500 becomes 93.75. full_well stays, since it
  // is counted at full scale whatever the depth.
  const double f = std::ldexp(1.0, depth - bits);
  w.a *= f, w.b *= f, w.pedestal *= f, w.pedestal_pattern *= f, w.noise *= f;
  w.bits = depth;
  return w;
}

double SimWorld::pedestal_at(int x, int y) const {
  if (pedestal_pattern == 0) return pedestal;
  // The second modulo brings negative remainders into 0..10, and the 64-bit products cannot
  // overflow. Pixel (1, 0) gives k = 7, seven tenths of the pattern.
  const int64_t k = ((7 * int64_t(x) + 13 * int64_t(y)) % 11 + 11) % 11;
  return pedestal + pedestal_pattern * double(k) / 10;
}

double SimWorld::Ramp::start() const { return SimClock::seconds_of(t0); }

int64_t SimWorld::Ramp::index_at(int64_t ticks) const {
  // At 3000 Hz point 1000 is due at 333333333.33 ticks, rounded to 333333333. The half tick lifts
  // the product just over 1000; without it floor would give 999.
  return int64_t(std::floor((double(ticks - t0) + 0.5) * clock_hz / double(SimClock::kTicksPerSecond)));
}

double SimWorld::drive(double t) const { return drive_at_ticks(SimClock::ticks_of(t)); }

double SimWorld::drive_at_ticks(int64_t ticks) const {
  if (!ramp.started || ramp.points.empty()) return ramp.points.empty() ? ramp.offset : ramp.points[0];
  const int64_t i = ramp.index_at(ticks);
  if (i < 0) return ramp.points[0];
  if (i >= int64_t(ramp.points.size())) return ramp.points.back();
  return ramp.points[size_t(i)];
}

double SimWorld::pzt_displacement(double t) const {
  if (ramp_drives_focus) return 0;
  // Without a ramp or points drive returns the offset, so the displacement is 0.
  return kappa * (1 + epsilon) * (drive(t) - ramp.offset) * pzt_gain;
}

double SimWorld::focus_at(double t) const {
  const double stage = stage_focus ? stage_focus(t, stage_focus_context) : 0.0;
  if (ramp_drives_focus && ramp.started) return stage + pifoc_m_per_count * (drive(t) - ramp.offset);
  return stage + pifoc_m_per_count * (pifoc_level - pifoc_offset);
}

double SimWorld::disturbance_at(double t) const {
  double d = vibration_amp * std::sin(2 * kPi * vibration_hz * t) + drift * t;
  if (phase_noise > 0) {
    // The bits of t seed the draw, so the same instant gives the same noise in every call,
    // whatever the order of calls.
    uint64_t bits = 0;
    std::memcpy(&bits, &t, sizeof bits);
    d += phase_noise * gaussian(seed ^ 0x5EED0F7A5Eull ^ bits);
  }
  return d;
}

double SimWorld::reference_phase_at(double t) const {
  return phase0 + 4 * kPi * pzt_displacement(t) / wavelength + disturbance_at(t);
}

double SimWorld::ramp_end() const {
  if (!ramp.started || ramp.clock_hz <= 0) return ramp.start();
  // The last point is held for a full clock period: 100 points at 1000 Hz end 0.1 s after the
  // start, not 0.099.
  return ramp.start() + double(ramp.points.size()) / ramp.clock_hz;
}

void SimWorld::set_light(double target, double t) {
  std::lock_guard<SimWorldGuard> held(guard);
  // The level reached by t must be read before the target and set time are overwritten, or a
  // change made while the light is still settling would make it jump.
  light_from_ = light_at(t);
  light = target;
  light_set_at_ = t;
}

double SimWorld::light_at(double t) const {
  if (light_tau <= 0) return light;
  if (t <= light_set_at_) return light_from_;
  // One time constant after a change from 0.8 to 0.2 the light is 0.2 + 0.6 x 0.368, about 0.42.
  return light + (light_from_ - light) * std::exp(-(t - light_set_at_) / light_tau);
}

double SimWorld::source_output_at(double t) const {
  double out = source_output;
  if (source_dies_at >= 0 && t >= source_dies_at)
    out *= source_dying_seconds > 0 ? std::exp(-(t - source_dies_at) / source_dying_seconds) : 0.0;
  if (flicker_amplitude != 0) out *= 1 + flicker_amplitude * std::sin(2 * kPi * flicker_hz * t);
  // A flicker amplitude above 1 can swing the product negative; the output is held at 0 there.
  return out > 0 ? out : 0;
}

double SimWorld::travel_at(double t) const {
  return stage_travel + (stage_focus ? stage_focus(t, stage_focus_context) : 0.0);
}

double SimWorld::index_of_air() const {
  const double T = air_temperature, P = air_pressure;
  const double saturation = 4.07859739 + 0.44301857 * T + 0.00232093 * T * T + 0.00045785 * T * T * T;
  const double vapour = air_humidity * saturation / 100;
  // At 20 degrees, 760 Torr and 50 percent, saturation is about 17.53 and vapour 8.77, giving an
  // index near 1.0002713.
  return 1 + 3.83639e-07 * P * (1 + P * (0.817 - 0.0133 * T) * 1e-06) / (1 + 0.003661 * T) - 5.607943e-08 * vapour;
}

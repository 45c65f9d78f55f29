#include "sim/sim_world.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;

// A small counter-based generator: the noise of a pixel depends only on seed, frame and pixel.
uint64_t mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double gaussian(uint64_t key) {
  double u1 = (double(mix(key) >> 11) + 0.5) / 9007199254740992.0;
  double u2 = (double(mix(key ^ 0xA5A5A5A5ull) >> 11) + 0.5) / 9007199254740992.0;
  return std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
}

}  // namespace

double SimWorld::gauge_part_height(int x, int y, int width, int height) const {
  const GaugePart& g = gauge_part;
  const int split = g.split_column >= 0 ? g.split_column : width / 2;
  const bool left = x < split;
  const int x0 = left ? 0 : split, w = left ? split : width - split;
  const double px = (x - x0 - (w - 1) / 2.0) * pitch, py = (y - (height - 1) / 2.0) * pitch;
  double h = left ? g.left_offset : g.right_offset;
  if (!g.part_in) return h;
  const double tx = left ? g.tilt_x : g.tilt_x + g.wedge_x, ty = left ? g.tilt_y : g.tilt_y + g.wedge_y;
  const double r = left ? g.radius_a : g.radius_b;
  h += tx * px + ty * py;
  if (r != 0) h += (px * px + py * py) / (2 * r);
  return h;
}

void SimWorld::pose_gauge_part(double t) {
  GaugePart& g = gauge_part;
  if (!g.on) return;
  constexpr double kInch = 0.0254;
  const double nearer = g.part_in ? g.thickness / 2 : 0.0;
  g.left_offset = nearer - (stage_at(g.left_axis, t) - g.zero_left) * kInch;
  g.right_offset = nearer - (stage_at(g.right_axis, t) - g.zero_right) * kInch;
}

double SimWorld::surface_height(int x, int y, int width, int height) const {
  if (gauge_part.on) return gauge_part_height(x, y, width, height);
  double px = (x - (width - 1) / 2.0) * pitch;
  double py = (y - (height - 1) / 2.0) * pitch;
  double h = piston + tilt_x * px + tilt_y * py;
  if (radius != 0) h += (px * px + py * py) / (2 * radius);
  // A fringe is half a wavelength of height; carrier_fringes of them span the width.
  if (carrier_fringes != 0)
    h += wavelength * carrier_fringes / (2 * width * pitch) *
         (px * std::cos(carrier_angle) + py * std::sin(carrier_angle));
  if (in_step(x, y, width, height)) h += step_height;
  if (ripple_amplitude != 0 && ripple_period > 0)
    h += ripple_amplitude *
         std::sin(2 * kPi * (px * std::cos(ripple_angle) + py * std::sin(ripple_angle)) / ripple_period);
  if (texture_rms > 0) h += texture_rms * gaussian(mix(texture_seed) ^ (uint64_t(y) << 24) ^ uint64_t(x));
  if (!surface_map.empty()) {
    const int mx = x - (width - surface_map_w) / 2, my = y - (height - surface_map_h) / 2;
    if (mx >= 0 && my >= 0 && mx < surface_map_w && my < surface_map_h) {
      const double v = surface_map[size_t(my) * size_t(surface_map_w) + size_t(mx)];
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
  return mx >= 0 && my >= 0 && mx < surface_map_w && my < surface_map_h &&
         std::isnan(surface_map[size_t(my) * size_t(surface_map_w) + size_t(mx)]);
}

double SimWorld::target_reflectivity(int x, int y, int width, int height) const {
  if (off_part(x, y, width, height)) return 0;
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
      const double px = (x - (width - 1) / 2.0 + (i + 0.5) / kSub - 0.5) * pitch - t.x0;
      const double py = (y - (height - 1) / 2.0 + (j + 0.5) / kSub - 0.5) * pitch - t.y0;
      // Into the grid's own axes, then to the nearest dot centre.
      const double u = c * px + s * py, v = -s * px + c * py;
      const double du = u - t.pitch * std::round(u / t.pitch), dv = v - t.pitch * std::round(v / t.pitch);
      inside += du * du + dv * dv <= r2;
    }
  const double share = double(inside) / (kSub * kSub);
  return mark * (t.ground + (t.dots - t.ground) * share);
}

double SimWorld::surface_phase(int x, int y, int width, int height) const {
  return 4 * kPi * surface_height(x, y, width, height) / wavelength;
}

SimWorld SimWorld::posed(double t) const {
  std::unique_lock<SimWorldGuard> held(guard);
  SimWorld w = *this;
  held.unlock();
  if (!null_bench.on) return w;
  auto travel = [&](char axis, double from) {
    double at = stage_at(axis, t);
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
      if (std::fabs(d2) < std::fabs(dz)) dz = d2;
    }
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
  const double f = std::ldexp(1.0, depth - bits);
  w.a *= f, w.b *= f, w.pedestal *= f, w.pedestal_pattern *= f, w.noise *= f;
  w.bits = depth;
  return w;
}

void SimWorld::render(int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
                      uint16_t* dest, int stride) const {
  render_at(reference_phase(frame), frame, width, height, wx, wy, ww, wh, dest, stride);
}

namespace {

// What a frame's surface heights depend on: the surface's own fields, the frame and the window.
// A field that shapes the surface joins this key, else a changed world would paint stale heights.
struct SurfaceKey {
  double radius, tilt_x, tilt_y, piston, carrier_fringes, carrier_angle, step_height, pitch, wavelength;
  int step_column;
  bool step_line;
  double step_position, step_angle, ripple_amplitude, ripple_period, ripple_angle, texture_rms;
  uint64_t texture_seed;
  uint64_t surface_map_serial;
  size_t surface_map_size;
  bool drive_output, drive_strobe;
  int drive_shape;
  double drive_hz, drive_amplitude, drive_metres_per_volt, drive_mode_radius, drive_strobe_deg, drive_pulse_s;
  int width, height, wx, wy, ww, wh;
  bool operator==(const SurfaceKey& o) const {
    return radius == o.radius && tilt_x == o.tilt_x && tilt_y == o.tilt_y && piston == o.piston &&
           carrier_fringes == o.carrier_fringes && carrier_angle == o.carrier_angle &&
           step_height == o.step_height && pitch == o.pitch && wavelength == o.wavelength &&
           step_column == o.step_column && step_line == o.step_line && step_position == o.step_position &&
           step_angle == o.step_angle && ripple_amplitude == o.ripple_amplitude &&
           ripple_period == o.ripple_period && ripple_angle == o.ripple_angle && texture_rms == o.texture_rms &&
           texture_seed == o.texture_seed && surface_map_serial == o.surface_map_serial &&
           surface_map_size == o.surface_map_size &&
           drive_output == o.drive_output && drive_strobe == o.drive_strobe && drive_shape == o.drive_shape &&
           drive_hz == o.drive_hz && drive_amplitude == o.drive_amplitude &&
           drive_metres_per_volt == o.drive_metres_per_volt && drive_mode_radius == o.drive_mode_radius &&
           drive_strobe_deg == o.drive_strobe_deg && drive_pulse_s == o.drive_pulse_s && width == o.width &&
           height == o.height && wx == o.wx && wy == o.wy && ww == o.ww && wh == o.wh;
  }
};

// A fringe term of the window's surface: its kind (1 phase shifted, 2 white-light scan), the
// arguments its formula reads besides the heights, and its values per window pixel; with the last
// plain frame painted from it (no target, noise or pedestal pattern) and what its formula read.
struct FringeTerm {
  bool valid = false;
  int kind = 0;
  double args[6] = {};
  uint64_t used = 0;  // when it was last asked for
  std::vector<double> values;
  bool counts_valid = false;
  double counts_args[5] = {};  // full, scale, a, b x visibility, pedestal
  std::vector<SimBadPixel> counts_bad;
  std::vector<uint16_t> counts;
};

// The last window's surface heights and its last few fringe terms, kept per thread: a camera
// reads the same window of the same surface frame after frame, a scan's focus or a ramp's phase is
// often the same for many of them, and the phase steps of a ramp come round again with each
// bucket set of an average or of a gain control's grabs. The values are those the per-pixel
// formulas give, so a cached frame equals a freshly painted one bit for bit; the phase-shifted
// term comes from the quadrature pair below, within a few units in the last place of
// cos(phi - delta), so that a count differs from the light formula's only where the pixel's
// value lies within about 1e-12 counts of a rounding edge.
struct PaintCache {
  bool surface_valid = false;
  SurfaceKey surface{};
  std::vector<double> height;  // per window pixel; 0 outside the frame (never read there)
  static constexpr int kFringeTerms = 8;
  static constexpr size_t kFringeValues = size_t(1) << 22;  // all the terms' values at most (32 MB)
  FringeTerm fringes[kFringeTerms];
  uint64_t fringe_asked = 0;  // counts the fringe terms asked for
  // The window's surface phase as its quadrature pair: cos and sin of 4 pi h / lambda per window
  // pixel, a second surface's term folded in (the wavelength, its height and reflectivity in the
  // key), so that a frame at a new reference phase delta costs two products a pixel,
  // cos(phi - delta) = cos phi cos delta + sin phi sin delta, in place of a cosine.
  bool quadrature_valid = false;
  double quadrature_key[3] = {};
  std::vector<double> quadrature;  // cos, sin of each pixel in turn
  // The same for a white-light scan at the source's mean wavelength: cos and sin of 4 pi h /
  // wl_mean, then of 4 pi (h + second_height) / wl_mean, per window pixel (the mean wavelength
  // and the second surface's height in the key), so that a frame at a new focus costs products
  // and the envelope in place of a cosine a pixel.
  bool scan_quadrature_valid = false;
  double scan_quadrature_key[2] = {};
  std::vector<double> scan_quadrature;
  // The target's reflectivity per window pixel (0 outside the frame, never read there), for the
  // frame, window and target in the key: it does not change from one frame of a still target to
  // the next, and the field stop's and dots' geometry per pixel costs more than the frame's noise.
  std::vector<double> reflectivity_key;
  std::vector<double> reflectivity;
};

thread_local PaintCache paint_cache;

const double* target_reflectivities(const SimWorld& w, PaintCache& pc, int width, int height, int wx, int wy, int ww,
                                    int wh) {
  const SimWorld::DotTarget& t = w.dot_target;
  const SimWorld::FiducialMark& f = w.fiducial;
  const std::vector<double> key = {double(width), double(height), double(wx), double(wy), double(ww), double(wh),
                                   w.pitch, double(w.step_column), w.step_reflectivity, double(w.step_line),
                                   w.step_position, w.step_angle, double(f.on), f.x0, f.y0, f.size, f.contrast,
                                   w.field_stop.x0, w.field_stop.y0, w.field_stop.radius, w.field_stop.outside,
                                   double(t.on), t.pitch, t.diameter, t.x0, t.y0, t.angle, t.dots, t.ground,
                                   double(w.surface_map_serial), double(w.surface_map.size())};
  if (key == pc.reflectivity_key && pc.reflectivity.size() == size_t(ww) * size_t(wh)) return pc.reflectivity.data();
  pc.reflectivity.assign(size_t(ww) * size_t(wh), 0.0);
  for (int r = 0; r < wh; ++r) {
    const int y = wy + r;
    if (y < 0 || y >= height) continue;
    for (int c = 0; c < ww; ++c) {
      const int x = wx + c;
      if (x >= 0 && x < width) pc.reflectivity[size_t(r) * ww + c] = w.target_reflectivity(x, y, width, height);
    }
  }
  pc.reflectivity_key = key;
  return pc.reflectivity.data();
}

}  // namespace

const std::vector<double>& SimWorld::window_heights(int width, int height, int wx, int wy, int ww, int wh) const {
  PaintCache& pc = paint_cache;
  const Drive& d = drive_state;
  const SurfaceKey key{radius, tilt_x, tilt_y, piston, carrier_fringes, carrier_angle, step_height, pitch,
                       wavelength, step_column, step_line, step_position, step_angle, ripple_amplitude,
                       ripple_period, ripple_angle, texture_rms, texture_seed, surface_map_serial,
                       surface_map.size(),
                       d.output, d.strobe, d.shape, d.hz, d.amplitude, d.metres_per_volt, d.mode_radius,
                       d.strobe_deg, d.pulse_s, width, height, wx, wy, ww, wh};
  // The corners and the centre computed again: a surface field missing from the key that moves
  // them still paints afresh.
  const auto still = [&] {
    const int xs[] = {0, ww - 1, 0, ww - 1, ww / 2}, ys[] = {0, 0, wh - 1, wh - 1, wh / 2};
    for (int i = 0; i < 5; ++i) {
      const int x = wx + xs[i], y = wy + ys[i];
      if (x >= 0 && y >= 0 && x < width && y < height &&
          pc.height[size_t(ys[i]) * ww + xs[i]] != surface_height(x, y, width, height))
        return false;
    }
    return true;
  };
  if (pc.surface_valid && pc.surface == key && still()) return pc.height;
  pc.surface_valid = false;
  pc.quadrature_valid = pc.scan_quadrature_valid = false;
  for (FringeTerm& t : pc.fringes) t.valid = false;
  pc.height.assign(size_t(ww) * size_t(wh), 0.0);
  for (int r = 0; r < wh; ++r)
    for (int c = 0; c < ww; ++c) {
      const int x = wx + c, y = wy + r;
      if (x >= 0 && y >= 0 && x < width && y < height) pc.height[size_t(r) * ww + c] = surface_height(x, y, width, height);
    }
  pc.surface = key;
  pc.surface_valid = true;
  return pc.height;
}

const double* SimWorld::window_quadrature(int width, int height, int wx, int wy, int ww, int wh) const {
  const std::vector<double>& h = window_heights(width, height, wx, wy, ww, wh);
  PaintCache& pc = paint_cache;
  const double key[3] = {wavelength, second_height, second_reflectivity};
  if (pc.quadrature_valid && std::equal(key, key + 3, pc.quadrature_key)) return pc.quadrature.data();
  pc.quadrature.resize(2 * h.size());
  const double k = 4 * kPi / wavelength, r2 = second_reflectivity;
  const double c2 = std::cos(k * second_height), s2 = std::sin(k * second_height);
  const double* const from = h.data();
  double* const to = pc.quadrature.data();
  for (size_t i = 0, n = h.size(); i < n; ++i) {
    const double phi = k * from[i], c = std::cos(phi), s = std::sin(phi);
    to[2 * i] = r2 == 0 ? c : c + r2 * (c * c2 - s * s2);
    to[2 * i + 1] = r2 == 0 ? s : s + r2 * (s * c2 + c * s2);
  }
  std::copy(key, key + 3, pc.quadrature_key);
  pc.quadrature_valid = true;
  return pc.quadrature.data();
}

const double* SimWorld::window_scan_quadrature(int width, int height, int wx, int wy, int ww, int wh) const {
  const std::vector<double>& h = window_heights(width, height, wx, wy, ww, wh);
  PaintCache& pc = paint_cache;
  const double key[2] = {wl_mean, second_height};
  if (pc.scan_quadrature_valid && std::equal(key, key + 2, pc.scan_quadrature_key)) return pc.scan_quadrature.data();
  pc.scan_quadrature.resize(4 * h.size());
  const double k = 4 * kPi / wl_mean;
  const double* const from = h.data();
  double* const to = pc.scan_quadrature.data();
  for (size_t i = 0, n = h.size(); i < n; ++i) {
    const double phi = k * from[i], phi2 = k * (from[i] + second_height);
    to[4 * i] = std::cos(phi), to[4 * i + 1] = std::sin(phi);
    to[4 * i + 2] = std::cos(phi2), to[4 * i + 3] = std::sin(phi2);
  }
  std::copy(key, key + 2, pc.scan_quadrature_key);
  pc.scan_quadrature_valid = true;
  return pc.scan_quadrature.data();
}

template <class Fringe>
const double* SimWorld::window_fringe(int kind, const double (&args)[6], Fringe fringe, int width, int height, int wx,
                                      int wy, int ww, int wh) const {
  const std::vector<double>& h = window_heights(width, height, wx, wy, ww, wh);
  PaintCache& pc = paint_cache;
  ++pc.fringe_asked;
  for (FringeTerm& t : pc.fringes)
    if (t.valid && t.kind == kind && std::equal(args, args + 6, t.args)) {
      t.used = pc.fringe_asked;
      return t.values.data();
    }
  // As many terms as the size allows, at least one: a free one, else the one unused longest.
  const int room = int(std::clamp<size_t>(PaintCache::kFringeValues / std::max<size_t>(h.size(), 1), 1,
                                          PaintCache::kFringeTerms));
  FringeTerm* slot = &pc.fringes[0];
  for (int i = 0; i < room; ++i) {
    FringeTerm& t = pc.fringes[i];
    if (!t.valid) {
      slot = &t;
      break;
    }
    if (t.used < slot->used) slot = &t;
  }
  for (int i = room; i < PaintCache::kFringeTerms; ++i) pc.fringes[i] = FringeTerm{};
  slot->values.resize(h.size());
  const double* const from = h.data();
  double* const to = slot->values.data();
  for (size_t i = 0, n = h.size(); i < n; ++i) to[i] = fringe(from, i);
  slot->kind = kind;
  slot->counts_valid = false;
  slot->used = pc.fringe_asked;
  std::copy(args, args + 6, slot->args);
  slot->valid = true;
  return slot->values.data();
}

void SimWorld::paint(const double* fringe, int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
                     uint16_t* dest, int stride) const {
  const double full = double((1u << bits) - 1);
  const double scale = gain * light * exposure * reflectivity;
  const double bv = b * visibility;
  const bool target = dot_target.on || fiducial.on || field_stop.radius > 0 ||
                      ((step_line || step_column >= 0) && step_reflectivity != 1) ||
                      std::any_of(surface_map.begin(), surface_map.end(), [](double v) { return std::isnan(v); });
  // Without a target, noise or a pedestal pattern a row is the pedestal outside the frame and one
  // formula inside it, in a loop the compiler vectorises: rounding v + 0.5 towards zero once it is
  // clipped to [0, full] is the floor of the clipped value.
  const bool shot = full_well > 0;
  const bool noisy_pixel =
      std::any_of(bad_pixels.begin(), bad_pixels.end(), [](const SimBadPixel& p) { return p.noise > 0; });
  const bool plain = !target && !(noise > 0) && !shot && pedestal_pattern == 0 && !noisy_pixel;
  const bool flat = pedestal_pattern == 0, noisy = noise > 0;
  const double base = pedestal, level = a, spread = noise;
  // The counts one photo-electron makes.
  const double per_electron = shot ? full / full_well : 0;
  const auto count = [full](double v) {
    double t = v + 0.5;
    t = t < 0 ? 0 : t;
    t = t > full ? full : t;
    return uint16_t(int32_t(t));
  };
  PaintCache& pc = paint_cache;
  const double args[5] = {full, scale, a, bv, pedestal};
  // Frames of a still world differ only by their noise: without it the last frame painted from
  // the same fringe term serves.
  FringeTerm* term = nullptr;
  for (FringeTerm& t : pc.fringes)
    if (t.valid && t.values.data() == fringe) term = &t;
  const auto same_bad = [&] {
    return std::equal(bad_pixels.begin(), bad_pixels.end(), term->counts_bad.begin(), term->counts_bad.end(),
                      [](const SimBadPixel& p, const SimBadPixel& q) {
                        return p.x == q.x && p.y == q.y && p.stuck_high == q.stuck_high && p.noise == q.noise;
                      });
  };
  const bool cacheable = plain && term;
  if (cacheable && term->counts_valid && std::equal(args, args + 5, term->counts_args) && same_bad()) {
    for (int r = 0; r < wh; ++r)
      std::copy_n(term->counts.data() + size_t(r) * ww, ww, dest + int64_t(r) * stride);
    return;
  }
  const double* reflectivity = target ? target_reflectivities(*this, pc, width, height, wx, wy, ww, wh) : nullptr;
  for (int r = 0; r < wh; ++r) {
    uint16_t* row = dest + int64_t(r) * stride;
    const double* f = fringe + size_t(r) * ww;
    const double* row_refl = reflectivity ? reflectivity + size_t(r) * ww : nullptr;
    int y = wy + r;
    if (plain) {
      const bool in = y >= 0 && y < height;
      const int c0 = in ? std::clamp(-wx, 0, ww) : ww, c1 = in ? std::clamp(width - wx, c0, ww) : ww;
      const uint16_t dark = count(base);
      std::fill(row, row + c0, dark);
      for (int c = c0; c < c1; ++c) row[c] = count(base + scale * (level + bv * f[c]));
      std::fill(row + c1, row + ww, dark);
      continue;
    }
    // The same split of the row, each pixel inside the frame then adding its own terms; the loop
    // reads locals, which a sanitizer build does not check at every read as it does members.
    const bool in = y >= 0 && y < height;
    const int c0 = in ? std::clamp(-wx, 0, ww) : ww, c1 = in ? std::clamp(width - wx, c0, ww) : ww;
    for (int c = 0; c < c0; ++c) row[c] = count(pedestal_at(wx + c, y));
    for (int c = c1; c < ww; ++c) row[c] = count(pedestal_at(wx + c, y));
    const uint64_t key = seed ^ (uint64_t(frame) << 40) ^ (uint64_t(y) << 20);
    for (int c = c0; c < c1; ++c) {
      const int x = wx + c;
      double v = flat ? base : pedestal_at(x, y);
      const double refl = row_refl ? row_refl[c] : 1;
      const double signal = scale * refl * (level + bv * f[c]);
      v += signal;
      if (noisy) v += spread * gaussian(key ^ uint64_t(x));
      // A draw of its own, the read noise's key hashed once more.
      if (shot && signal > 0) v += std::sqrt(signal * per_electron) * gaussian(mix(key ^ uint64_t(x)) ^ 0x5407);
      row[c] = count(v);
    }
  }
  for (const SimBadPixel& p : bad_pixels) {
    int c = p.x - wx, r = p.y - wy;
    if (c < 0 || r < 0 || c >= ww || r >= wh) continue;
    uint16_t& v = dest[int64_t(r) * stride + c];
    if (p.stuck_high)
      v = uint16_t(full);
    else if (p.noise > 0)
      v = count(pedestal_at(p.x, p.y) +
                p.noise * gaussian(mix(seed ^ (uint64_t(frame) << 40) ^ (uint64_t(p.y) << 20) ^ uint64_t(p.x)) ^ 0xBAD));
    else
      v = uint16_t(std::min(full, pedestal_at(p.x, p.y)));
  }
  if (cacheable) {
    term->counts.resize(size_t(ww) * size_t(wh));
    for (int r = 0; r < wh; ++r)
      std::copy_n(dest + int64_t(r) * stride, ww, term->counts.data() + size_t(r) * ww);
    std::copy(args, args + 5, term->counts_args);
    term->counts_bad = bad_pixels;
    term->counts_valid = true;
  }
}

void SimWorld::render_at(double delta, int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
                         uint16_t* dest, int stride) const {
  if (ww <= 0 || wh <= 0) return;
  if (!tuned_cavities.empty() && !frame_hz.empty()) {
    // A camera keys its noise with the grab's serial above the frame's low 12 bits.
    const int64_t k = frame & 4095;
    const double dnu = frame_hz[size_t(std::clamp<int64_t>(k, 0, int64_t(frame_hz.size()) - 1))];
    const double key[6] = {dnu, double(tuned_serial), 0, 0, 0, 0};
    const size_t pixels = size_t(width) * size_t(height);
    const double* f = window_fringe(
        3, key,
        [&](const double*, size_t i) {
          const int x = wx + int(i % size_t(ww)), y = wy + int(i / size_t(ww));
          if (x < 0 || y < 0 || x >= width || y >= height) return 0.0;
          const size_t at = size_t(y) * size_t(width) + size_t(x);
          double sum = 0, total = 0;
          for (const TunedCavity& t : tuned_cavities) {
            const double w = t.weights.size() == pixels ? t.weights[at] : t.weight;
            total += w;
            if (t.phase.size() == pixels && w != 0)
              sum += w * std::cos(t.phase[at] + 2 * kPi * dnu * t.group_path / 299792458.0);
          }
          return total > 0 ? sum / total : 0.0;
        },
        width, height, wx, wy, ww, wh);
    paint(f, frame, width, height, wx, wy, ww, wh, dest, stride);
    return;
  }
  const double args[6] = {delta, wavelength, second_height, second_reflectivity, 0, 0};
  const double* q = window_quadrature(width, height, wx, wy, ww, wh);
  const double cd = std::cos(delta), sd = std::sin(delta);
  const double* f = window_fringe(
      1, args, [q, cd, sd](const double*, size_t i) { return q[2 * i] * cd + q[2 * i + 1] * sd; }, width, height, wx,
      wy, ww, wh);
  paint(f, frame, width, height, wx, wy, ww, wh, dest, stride);
}

void SimWorld::render_scan(double z, int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
                           uint16_t* dest, int stride) const {
  if (ww <= 0 || wh <= 0) return;
  const double l = coherence_length();
  const double args[6] = {z, l, wl_mean, wl_alpha, second_height, second_reflectivity};
  // cos(4 pi (z - h) / wl_mean + alpha) from the pixel's quadrature pair and the frame's:
  // cos(a - b) = cos a cos b + sin a sin b with a = 4 pi z / wl_mean + alpha. Beyond six coherence
  // lengths the envelope (below 3e-16) leaves no trace in a count, and no term is worked out.
  const double* q = window_scan_quadrature(width, height, wx, wy, ww, wh);
  const double a = 4 * kPi * z / wl_mean + wl_alpha, ca = std::cos(a), sa = std::sin(a), far = 6 * l;
  const double* f = window_fringe(
      2, args,
      [z, l, q, ca, sa, far, d2 = second_height, r2 = second_reflectivity](const double* h, size_t i) {
        const auto term = [&](double d, const double* pair) {
          if (!(std::fabs(d) < far)) return 0.0;
          const double u = d / l;
          return std::exp(-u * u) * (ca * pair[0] + sa * pair[1]);
        };
        const double d = z - h[i];
        return r2 == 0 ? term(d, q + 4 * i) : term(d, q + 4 * i) + r2 * term(d - d2, q + 4 * i + 2);
      },
      width, height, wx, wy, ww, wh);
  paint(f, frame, width, height, wx, wy, ww, wh, dest, stride);
}

double SimWorld::focus_scene_light(double t) const {
  const FocusScene& s = focus_scene;
  const double dr = stage_at('R', t) - s.roll_level, dp = stage_at('P', t) - s.pitch_level;
  return std::exp(-(dr * dr + dp * dp) / (s.light_width * s.light_width));
}

void SimWorld::render_focus_scene(double t, int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
                                  uint16_t* dest, int stride) const {
  focus_scene_into(t, frame, width, height, wx, wy, ww, wh, dest, stride);
}

// An 8-bit camera's counts never pass 255: they are stored as they are, without a 16-bit copy.
void SimWorld::render_focus_scene(double t, int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
                                  uint8_t* dest, int stride) const {
  focus_scene_into(t, frame, width, height, wx, wy, ww, wh, dest, stride);
}

template <class Count>
void SimWorld::focus_scene_into(double t, int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
                                Count* dest, int stride) const {
  if (ww <= 0 || wh <= 0) return;
  const FocusScene& s = focus_scene;
  constexpr double kDeg = kPi / 180, kInch = 0.0254;
  const double z = focus_at(t);
  const double sx = std::tan((s.roll_level - stage_at('R', t)) * kDeg);
  const double sy = std::tan((s.pitch_level - stage_at('P', t)) * kDeg);
  // The part moves under the camera with X and Y.
  const double shift_x = stage_at('X', t) * kInch / pitch, shift_y = -stage_at('Y', t) * kInch / pitch;
  const double back = focus_scene_light(t);
  const double delta = reference_phase_at(t);
  const double full = double((1u << bits) - 1);
  const double scale = gain * light * exposure * reflectivity * back;
  // Six fixed sinusoids of about texture_px pixels' period make the texture.
  double kx[6], ky[6], ph[6], k2[6];
  for (int i = 0; i < 6; ++i) {
    const double ang = kPi * (0.17 + 0.31 * i), per = s.texture_px * (0.8 + 0.09 * i);
    kx[i] = 2 * kPi / per * std::cos(ang), ky[i] = 2 * kPi / per * std::sin(ang), ph[i] = 1.3 * i;
    k2[i] = kx[i] * kx[i] + ky[i] * ky[i];
  }
  // Each sinusoid's phase is a column's part plus a row's: its cosine is taken from the cosines
  // and sines of the two, one per column and one per row, instead of once per pixel. What else a
  // pixel needs of its column (its share of the tilt, whether the spot and the slider cover it)
  // is worked out once per column too, so that the loop over a row's pixels does arithmetic
  // only. The values sit in named fields, not arrays, because a sanitizer build checks every
  // array index it is given, which would cost the loop more than its arithmetic.
  struct Column {
    double c0, s0, c1, s1, c2, s2, c3, s3, c4, s4, c5, s5;
    double h;      // the tilt's height at the column, sx px pitch
    double spot;   // the spot's gain where the column crosses it, else 1
    bool shown;    // the slider's rails cross the column
  };
  const int c0 = std::clamp(-wx, 0, ww), c1 = std::clamp(width - wx, c0, ww);
  const size_t n = size_t(c1 - c0);
  std::vector<Column> columns(n);
  const bool spot = s.spot_w > 0, slider = s.slider_w > 0;
  for (size_t k = 0; k < n; ++k) {
    const double px = wx + c0 + int(k) - (width - 1) / 2.0;
    const double u = px - shift_x;
    double cs[12];
    for (int i = 0; i < 6; ++i) cs[2 * i] = std::cos(kx[i] * u), cs[2 * i + 1] = std::sin(kx[i] * u);
    const double from_edge = s.slider_w / 2 - std::fabs(u);
    columns[k] = Column{cs[0], cs[1], cs[2], cs[3], cs[4], cs[5], cs[6], cs[7], cs[8], cs[9], cs[10], cs[11],
                        sx * px * pitch, spot && std::fabs(u - s.spot_x) < s.spot_w / 2 ? s.spot_gain : 1,
                        !(from_edge < 0 || from_edge >= s.rail_w)};
  }
  const Column* const col = columns.data();
  const bool flat = pedestal_pattern == 0, noisy = noise > 0;
  // The loop reads locals: a sanitizer build checks each read through a pointer or reference.
  const double texture = s.texture, base = pedestal, level = a, swing = b;
  const double zf = z - s.focus;
  const auto count = [full](double v) {
    double q = v + 0.5;
    q = q < 0 ? 0 : q > full ? full : q;
    return Count(uint16_t(int32_t(q)));
  };
  double last_defocus = std::nan(""), vis = 0, fringe = 0;
  double f0 = 0, f1 = 0, f2 = 0, f3 = 0, f4 = 0, f5 = 0;  // each sinusoid's loss of contrast to the blur
  for (int r = 0; r < wh; ++r) {
    const int y = wy + r;
    Count* const row = dest + int64_t(r) * stride;
    const bool in_y = y >= 0 && y < height;
    const int from = in_y ? c0 : ww;
    for (int c = 0; c < from; ++c) row[c] = count(pedestal_at(wx + c, y));
    for (int c = in_y ? c1 : ww; c < ww; ++c) row[c] = count(pedestal_at(wx + c, y));
    if (!in_y) continue;
    const double py = y - (height - 1) / 2.0;
    const double w = py - shift_y;
    const double rc0 = std::cos(ky[0] * w + ph[0]), rs0 = std::sin(ky[0] * w + ph[0]);
    const double rc1 = std::cos(ky[1] * w + ph[1]), rs1 = std::sin(ky[1] * w + ph[1]);
    const double rc2 = std::cos(ky[2] * w + ph[2]), rs2 = std::sin(ky[2] * w + ph[2]);
    const double rc3 = std::cos(ky[3] * w + ph[3]), rs3 = std::sin(ky[3] * w + ph[3]);
    const double rc4 = std::cos(ky[4] * w + ph[4]), rs4 = std::sin(ky[4] * w + ph[4]);
    const double rc5 = std::cos(ky[5] * w + ph[5]), rs5 = std::sin(ky[5] * w + ph[5]);
    const double row_h = sy * py * pitch;
    const bool spot_row = spot && std::fabs(w - s.spot_y) < s.spot_h / 2;
    const bool all_shown = !slider, none_shown = slider && std::fabs(w) > s.slider_h / 2;
    Count* const out = row + c0;
    for (size_t k = 0; k < n; ++k) {
      const Column q = col[k];
      // The blur and the fringe follow the defocus alone, the same along a row of a part level
      // across the rows and over the whole frame of a level part.
      const double defocus = zf - (q.h - row_h);
      if (defocus != last_defocus) {
        last_defocus = defocus;
        const double blur = s.blur_px_per_m * std::fabs(defocus);
        double soften[6];
        for (int i = 0; i < 6; ++i) soften[i] = std::exp(-0.5 * k2[i] * blur * blur);
        f0 = soften[0], f1 = soften[1], f2 = soften[2], f3 = soften[3], f4 = soften[4], f5 = soften[5];
        vis = visibility * std::exp(-(defocus / s.depth) * (defocus / s.depth));
        fringe = std::cos(-4 * kPi * defocus / wavelength - delta);
      }
      double tex = 0;
      tex += f0 * (q.c0 * rc0 - q.s0 * rs0);
      tex += f1 * (q.c1 * rc1 - q.s1 * rs1);
      tex += f2 * (q.c2 * rc2 - q.s2 * rs2);
      tex += f3 * (q.c3 * rc3 - q.s3 * rs3);
      tex += f4 * (q.c4 * rc4 - q.s4 * rs4);
      tex += f5 * (q.c5 * rc5 - q.s5 * rs5);
      double refl = 1 + texture * tex / 6;
      if (spot_row) refl *= q.spot;
      const double shown = all_shown || (!none_shown && q.shown) ? vis : 0;
      double v = flat ? base : pedestal_at(wx + c0 + int(k), y);
      v += scale * refl * (level + swing * shown * fringe);
      if (noisy) {
        const int x = wx + c0 + int(k);
        v += noise * gaussian(seed ^ (uint64_t(frame) << 40) ^ (uint64_t(y) << 20) ^ uint64_t(x));
      }
      out[k] = count(v);
    }
  }
}

double SimWorld::pedestal_at(int x, int y) const {
  if (pedestal_pattern == 0) return pedestal;
  const int64_t k = ((7 * int64_t(x) + 13 * int64_t(y)) % 11 + 11) % 11;
  return pedestal + pedestal_pattern * double(k) / 10;
}

double SimWorld::Ramp::start() const { return SimClock::seconds_of(t0); }

int64_t SimWorld::Ramp::index_at(int64_t ticks) const {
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
  return ramp.start() + double(ramp.points.size()) / ramp.clock_hz;
}

void SimWorld::set_light(double target, double t) {
  std::lock_guard<SimWorldGuard> held(guard);
  light_from_ = light_at(t);
  light = target;
  light_set_at_ = t;
}

double SimWorld::light_at(double t) const {
  if (light_tau <= 0) return light;
  if (t <= light_set_at_) return light_from_;
  return light + (light_from_ - light) * std::exp(-(t - light_set_at_) / light_tau);
}

double SimWorld::source_output_at(double t) const {
  double out = source_output;
  if (source_dies_at >= 0 && t >= source_dies_at)
    out *= source_dying_seconds > 0 ? std::exp(-(t - source_dies_at) / source_dying_seconds) : 0.0;
  if (flicker_amplitude != 0) out *= 1 + flicker_amplitude * std::sin(2 * kPi * flicker_hz * t);
  return out > 0 ? out : 0;
}

double SimWorld::travel_at(double t) const {
  return stage_travel + (stage_focus ? stage_focus(t, stage_focus_context) : 0.0);
}

double SimWorld::index_of_air() const {
  const double T = air_temperature, P = air_pressure;
  const double saturation = 4.07859739 + 0.44301857 * T + 0.00232093 * T * T + 0.00045785 * T * T * T;
  const double vapour = air_humidity * saturation / 100;
  return 1 + 3.83639e-07 * P * (1 + P * (0.817 - 0.0133 * T) * 1e-06) / (1 + 0.003661 * T) - 5.607943e-08 * vapour;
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

double SimMove::position(double t) const {
  const double d = to - from, travelled = speed * (t - t0);
  if (std::fabs(d) <= travelled) return to;
  return from + (d > 0 ? travelled : -travelled);
}

double SimAxis::load(double t) const {
  const double m = position(t), half = lash / 2;
  if (to > from) return std::max(load0, m - half);
  if (to < from) return std::min(load0, m + half);
  return load0;
}

void SimAxis::move_to(double t, double target) {
  load0 = load(t);
  from = position(t);
  to = std::clamp(target, limit_lo, limit_hi);
  t0 = t;
  error = 0;
}

void SimAxis::stop(double t) {
  load0 = load(t);
  from = to = position(t);
  homing = false;
}

void SimAxis::settle(double t) {
  if (homing) return;
  // An axis leaving a switch, or left standing on it, runs free of it.
  const double p = position(t);
  if ((p <= limit_lo && to < from) || (p >= limit_hi && to > from) || p < limit_lo || p > limit_hi) {
    load0 = load(t);
    from = to = std::clamp(p, limit_lo, limit_hi);
    error = kLimitError;
  }
}

bool SimAxis::take_joystick(bool on) {
  if (joystick_stuck) return false;
  joystick = on;
  return true;
}

void SimAxis::start_home(double t) {
  homing = true;
  home_t0 = t;
  error = 0;
}

double sim_real_clock() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return duration<double>(steady_clock::now() - start).count();
}

namespace {
int find_camera_library(dl_phdr_info* info, size_t, void* out) {
  const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
  if (!name || std::strcmp(name + 1, "libDuVud.so") != 0) return 0;
  *static_cast<std::string*>(out) = info->dlpi_name;
  return 1;
}
}  // namespace

bool sim_join_camera_world(SimWorld** world, SimClock** clock) {
  std::string path;
  dl_iterate_phdr(find_camera_library, &path);
  void* h = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!h) return false;
  auto w = reinterpret_cast<SimWorld* (*)()>(dlsym(h, "SimAcqWorld"));
  auto c = reinterpret_cast<SimClock* (*)()>(dlsym(h, "SimAcqClock"));
  const bool joined = w && c;
  if (joined) *world = w(), *clock = c();
  dlclose(h);  // the program's own binding keeps the library loaded
  return joined;
}

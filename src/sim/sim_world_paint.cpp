// The camera's frames of the phase-shifting and white-light scenes: a window's surface heights
// and fringe terms, cached, painted into counts.

#include "sim/sim_world.h"
#include "sim/sim_world_noise.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

using sim_noise::gaussian;
using sim_noise::kPi;
using sim_noise::mix;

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
  // and the envelope in place of a cosine a pixel. The gauge's faces add their materials' phases
  // (in the key with their envelopes' heights and the split).
  bool scan_quadrature_valid = false;
  double scan_quadrature_key[7] = {};
  std::vector<double> scan_quadrature;
  // The target's reflectivity per window pixel (0 outside the frame, never read there), for the
  // frame, window and target in the key: it does not change from one frame of a still target to
  // the next, and the field stop's and dots' geometry per pixel costs more than the frame's noise.
  std::vector<double> reflectivity_key;
  std::vector<double> reflectivity;
};

// One cache for the module, held for the whole of a frame's rendering. A camera renders from its
// own copy of the world, so the cache cannot live in the world. It is not thread-local either:
// every device module links this renderer, and the leak checker's scan of dynamic thread-local
// storage reads freed entries once several such modules have been loaded and closed again.
// The lock and the pointer have no destructors, so a camera thread still painting while the
// program exits finds them whole: the module's release frees the cache under the lock, and a
// frame after it makes a new one.
std::mutex paint_mutex;
PaintCache* paint_cache_made = nullptr;

struct PaintCacheRelease {
  ~PaintCacheRelease() {
    const std::lock_guard<std::mutex> hold(paint_mutex);
    delete paint_cache_made;
    paint_cache_made = nullptr;
  }
} paint_cache_release;

// The cache, under paint_mutex.
PaintCache& held_paint_cache() {
  if (!paint_cache_made) paint_cache_made = new PaintCache;
  return *paint_cache_made;
}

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
  PaintCache& pc = held_paint_cache();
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
  PaintCache& pc = held_paint_cache();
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
  PaintCache& pc = held_paint_cache();
  const GaugeFaceTerms faces = gauge_face_terms(width);
  // The envelopes' heights join the key too: the scan's fringe terms read them.
  const double key[7] = {wl_mean,           second_height,     faces.phase[0],    faces.phase[1],
                         faces.envelope[0], faces.envelope[1], double(faces.split)};
  if (pc.scan_quadrature_valid && std::equal(key, key + 7, pc.scan_quadrature_key)) return pc.scan_quadrature.data();
  // The scan's fringe terms were worked out from the pairs replaced here.
  for (FringeTerm& t : pc.fringes)
    if (t.kind == 2) t.valid = false;
  pc.scan_quadrature.resize(4 * h.size());
  const double k = 4 * kPi / wl_mean;
  const double* const from = h.data();
  double* const to = pc.scan_quadrature.data();
  const bool phased = faces.phase[0] != 0 || faces.phase[1] != 0;
  for (size_t i = 0, n = h.size(); i < n; ++i) {
    double phi = k * from[i], phi2 = k * (from[i] + second_height);
    if (phased) {
      const double face = faces.phase[wx + int(i % size_t(ww)) < faces.split ? 0 : 1];
      phi += face, phi2 += face;
    }
    to[4 * i] = std::cos(phi), to[4 * i + 1] = std::sin(phi);
    to[4 * i + 2] = std::cos(phi2), to[4 * i + 3] = std::sin(phi2);
  }
  std::copy(key, key + 7, pc.scan_quadrature_key);
  pc.scan_quadrature_valid = true;
  return pc.scan_quadrature.data();
}

template <class Fringe>
const double* SimWorld::window_fringe(int kind, const double (&args)[6], Fringe fringe, int width, int height, int wx,
                                      int wy, int ww, int wh) const {
  const std::vector<double>& h = window_heights(width, height, wx, wy, ww, wh);
  PaintCache& pc = held_paint_cache();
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
  PaintCache& pc = held_paint_cache();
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
  const std::lock_guard<std::mutex> hold(paint_mutex);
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
  const std::lock_guard<std::mutex> hold(paint_mutex);
  const double l = coherence_length();
  const double args[6] = {z, l, wl_mean, wl_alpha, second_height, second_reflectivity};
  // cos(4 pi (z - h) / wl_mean + alpha) from the pixel's quadrature pair and the frame's:
  // cos(a - b) = cos a cos b + sin a sin b with a = 4 pi z / wl_mean + alpha. Beyond six coherence
  // lengths the envelope (below 3e-16) leaves no trace in a count, and no term is worked out.
  const double* q = window_scan_quadrature(width, height, wx, wy, ww, wh);
  const double a = 4 * kPi * z / wl_mean + wl_alpha, ca = std::cos(a), sa = std::sin(a), far = 6 * l;
  // A face's dispersion raises its envelope against its fringes.
  const GaugeFaceTerms faces = gauge_face_terms(width);
  const bool raised = faces.envelope[0] != 0 || faces.envelope[1] != 0;
  const double* f = window_fringe(
      2, args,
      [z, l, q, ca, sa, far, d2 = second_height, r2 = second_reflectivity, raised, faces, wx,
       ww](const double* h, size_t i) {
        const auto term = [&](double d, const double* pair) {
          if (!(std::fabs(d) < far)) return 0.0;
          const double u = d / l;
          return std::exp(-u * u) * (ca * pair[0] + sa * pair[1]);
        };
        double d = z - h[i];
        if (raised) d -= faces.envelope[wx + int(i % size_t(ww)) < faces.split ? 0 : 1];
        return r2 == 0 ? term(d, q + 4 * i) : term(d, q + 4 * i) + r2 * term(d - d2, q + 4 * i + 2);
      },
      width, height, wx, wy, ww, wh);
  paint(f, frame, width, height, wx, wy, ww, wh, dest, stride);
}

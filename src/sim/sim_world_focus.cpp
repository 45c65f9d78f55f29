// The focus scene: a textured part under a stage that tilts, rolls and moves it in and out of focus.

#include "sim/sim_world.h"
#include "sim/sim_world_noise.h"

#include <algorithm>
#include <cmath>
#include <vector>

using sim_noise::gaussian;
using sim_noise::kPi;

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

// The simulated instrument's world: a known test surface under an interferometer, rendered into
// camera frames at their (virtual) time. Every device simulator reads this one model.
#pragma once
#include <cstdint>
#include <vector>

struct SimBadPixel {
  int32_t x, y;
  bool stuck_high;  // else dead (pedestal only)
};

struct SimWorld {
  // The surface: a sphere of radius of curvature `radius` (metres; 0 = flat) with a tilt of
  // tilt_x, tilt_y (radians) and a piston, sampled at `pitch` metres per camera pixel about the
  // frame centre.
  double radius = 0.5;
  double tilt_x = 2e-5, tilt_y = -1e-5;
  double piston = 0;
  double pitch = 5e-6;
  double wavelength = 632.8e-9;
  // Intensity: I = ped + gain * L * tau * r * (A + B V cos(phi - delta)) + noise, quantised to
  // `bits` and clipped.
  double reflectivity = 1.0;
  double light = 0.8;      // light fraction
  double exposure = 1.0;
  double gain = 1.0;
  double a = 1500, b = 1000;  // counts at full light, exposure and gain
  double visibility = 1.0;
  double pedestal = 20;
  double noise = 0;        // Gaussian read noise, counts rms
  int bits = 12;
  std::vector<SimBadPixel> bad_pixels;
  // The reference phase of frame k: phase0 + k * step (radians) until a ramp drives it.
  double phase0 = 0;
  double step = 1.5707963267948966;
  uint64_t seed = 1;

  // The surface phase 4 pi h / lambda at camera pixel (x, y) of a width x height frame.
  double surface_phase(int x, int y, int width, int height) const;
  double reference_phase(int64_t frame) const { return phase0 + double(frame) * step; }
  // Frame `frame` of a width x height camera: the window (wx, wy, ww, wh) of it into dest, rows
  // `stride` values apart. Deterministic for a given seed and frame.
  void render(int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
              uint16_t* dest, int stride) const;
};

// Time of the simulated instrument: it advances only when told to, so waits cost nothing.
class SimClock {
 public:
  double now() const { return now_; }
  void advance(double seconds) { now_ += seconds; }
  void set(double t) { now_ = t; }

 private:
  double now_ = 0;
};

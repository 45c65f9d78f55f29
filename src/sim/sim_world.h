// The simulated instrument's world: a known test surface under an interferometer, rendered into
// camera frames at their (virtual) time. Every device simulator reads this one model.
//
// Threads. The simulators of one run share the world and its clock from the threads the program
// calls them on (the camera's reads on the acquiring thread, the CAN bridge's light and ramps on
// the light control's thread, the motion drivers' travel on theirs). A simulator that changes the
// world while others may read it holds the world's guard; a camera takes its copy of the world
// (at_depth, posed) under the guard and renders from the copy. The clock is an atomic. A test sets
// the world's fields up before it starts the program's threads.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <vector>

// A defective camera pixel: stuck at full scale, dead (its pedestal alone, no light) or, with
// noise set, its pedestal with Gaussian noise of that many counts rms in place of the light.
struct SimBadPixel {
  int32_t x, y;
  bool stuck_high;  // else dead (pedestal only)
  double noise = 0;
};

// The guard of a shared world. A copy of the world is a world of its own, with a guard of its own.
class SimWorldGuard {
 public:
  SimWorldGuard() = default;
  SimWorldGuard(const SimWorldGuard&) {}
  SimWorldGuard& operator=(const SimWorldGuard&) { return *this; }
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }

 private:
  std::recursive_mutex m_;
};

struct SimWorld {
  // Held by a simulator that changes the world while another may read it (see above).
  mutable SimWorldGuard guard;
  // The surface: a sphere of radius of curvature `radius` (metres; 0 = flat) with a tilt of
  // tilt_x, tilt_y (radians) and a piston, sampled at `pitch` metres per camera pixel about the
  // frame centre. The renderer keeps the last window's heights: a new field that shapes the
  // surface joins its key (SurfaceKey in sim_world.cpp).
  double radius = 0.5;
  double tilt_x = 2e-5, tilt_y = -1e-5;
  double piston = 0;
  // The tilt carrier a single-frame measurement needs: the part tilted so that carrier_fringes
  // fringes cross the frame's width along the direction carrier_angle (radians from the rows
  // towards the columns' increasing y); none while carrier_fringes is 0.
  double carrier_fringes = 0, carrier_angle = 0;
  // A step of step_height metres on the columns from step_column on (none while it is negative).
  double step_height = 0;
  int step_column = -1;
  // The share of the light the step's columns reflect (a second material there).
  double step_reflectivity = 1;
  // A step in any direction: while step_line is set it covers the part beyond step_position
  // metres from the frame centre along the direction step_angle (radians from the rows towards
  // the columns' increasing y), else the columns from step_column on.
  bool step_line = false;
  double step_position = 0, step_angle = 0;
  bool in_step(int x, int y, int width, int height) const;
  // A sinusoidal ripple of ripple_amplitude metres and ripple_period metres along the direction
  // ripple_angle (radians, as the step's); none while the amplitude or the period is 0.
  double ripple_amplitude = 0, ripple_period = 0, ripple_angle = 0;
  // A random texture: Gaussian heights of texture_rms metres rms, independent from pixel to pixel
  // and the same for the same texture_seed.
  double texture_rms = 0;
  uint64_t texture_seed = 7;
  // A surface given point by point (metres, surface_map_w x surface_map_h, rows from the top),
  // centred on the frame one point a pixel and added to the rest; none while empty.
  // Whoever changes the map counts surface_map_serial up (the renderer keeps the last heights).
  std::vector<double> surface_map;
  int surface_map_w = 0, surface_map_h = 0;
  uint64_t surface_map_serial = 0;
  // A second surface second_height metres above the first (the far side of a film, negative
  // below it), reflecting second_reflectivity of the first's light: its fringe term adds to the
  // first's. None while its reflectivity is 0.
  double second_height = 0, second_reflectivity = 0;
  // Shot noise: the photo-electrons of a pixel are Poisson distributed, full_well of them at the
  // full scale of `bits` counts (a Gaussian of their variance, as the counts are thousands); none
  // while full_well is 0.
  double full_well = 0;
  double pitch = 5e-6;
  double wavelength = 632.8e-9;
  // Intensity: I = ped + gain * L * tau * r * (A + B V cos(phi - delta)) + noise, quantised to
  // `bits` and clipped. The counts a, b, pedestal, its pattern and the noise are counts of a
  // `bits`-bit reading: a camera mode of another depth sees the same light through at_depth.
  double reflectivity = 1.0;
  double light = 0.8;      // light fraction (the settled value: see set_light)
  double exposure = 1.0;
  double gain = 1.0;
  double a = 1500, b = 1000;  // counts at full light, exposure and gain
  double visibility = 1.0;
  double pedestal = 20;
  // A fixed pattern over the pedestal, as a camera's dark level varies from pixel to pixel:
  // pedestal_pattern x ((7 x + 13 y) mod 11) / 10 counts more (whole counts for whole amplitudes).
  double pedestal_pattern = 0;
  double pedestal_at(int x, int y) const;
  double noise = 0;        // Gaussian read noise, counts rms
  int bits = 12;
  std::vector<SimBadPixel> bad_pixels;
  // The reference phase of frame k: phase0 + k * step (radians) until a ramp drives it.
  double phase0 = 0;
  double step = std::numbers::pi / 2;
  uint64_t seed = 1;

 private:
  double light_from_ = 0.8, light_set_at_ = -1e300;

 public:

  // The world as a camera mode of `depth` bits reads it: the same light, its counts scaled by
  // 2^(depth - bits), quantised to `depth` bits and clipped at 2^depth - 1.
  SimWorld at_depth(int depth) const;

  // The surface phase 4 pi h / lambda at camera pixel (x, y) of a width x height frame.
  double surface_phase(int x, int y, int width, int height) const;

  // The phase shifter. A board plays the ramp it started: the drive D(t) = points[floor((t - t0)
  // x clock)], held at the last point (before t0, or with no ramp, the first point or the
  // offset); the PZT moves d = kappa (1 + epsilon) (D - offset) g, g the gain written over the
  // board's full scale. kappa is hidden from the program: a scenario chooses it so that the
  // fixture ramp's default gain steps 90 degrees per frame, and epsilon miscalibrates that.
  // The start t0 is in ticks of the clock (SimClock), so that the point played at an instant
  // follows from whole ticks since the start.
  struct Ramp {
    std::vector<uint16_t> points;
    int64_t t0 = 0;
    double clock_hz = 0, offset = 0;
    bool started = false;
    double trig_start = 0;  // the point whose clock tick triggers the camera's first frame
    double start() const;   // t0 in seconds
    // The point index at `ticks` of the clock: floor of the whole ticks since t0 times the
    // clock, an instant within half a tick of a point's tick counting as past it (frame times
    // rounded to ticks land on the point they are triggered by).
    int64_t index_at(int64_t ticks) const;
  };
  Ramp ramp;
  double pzt_gain = 0;
  double kappa = 0;    // metres per drive count at full gain
  double epsilon = 0;
  // What the surroundings add to the reference phase at time t, with or without a ramp playing:
  // vibration_amp sin(2 pi vibration_hz t) + drift t + Gaussian noise of phase_noise rms (one
  // draw per instant, the same for every pixel of a frame).
  double vibration_amp = 0, vibration_hz = 0;  // radians, Hz
  double drift = 0;                            // radians per second
  double phase_noise = 0;                      // radians rms
  double disturbance_at(double t) const;
  double drive(double t) const;
  double drive_at_ticks(int64_t ticks) const;
  double pzt_displacement(double t) const;
  // The reference phase at time t: phase0 + 4 pi d(t) / lambda + the disturbance.
  double reference_phase_at(double t) const;
  // When the started ramp has played its last point.
  double ramp_end() const;

  // The PIFOC objective scanner. On a board set to drive the PIFOC the played ramp moves the
  // focus instead of the reference: z = pifoc_m_per_count (D - offset), with the scale a
  // scenario chooses so that a scan ramp's rampSlope holds at the camera rate; without a ramp
  // the focus rests where the last PIFOC level put it. The scale carries the scanner's sense as
  // the instrument mounts it: negative where a rising drive lowers the focus, which is how the
  // instrument reads a rising ramp on every system but the four that scan upward (a PIFOC
  // polarity of -1 turns either round), so the world agrees with the heights the program makes.
  bool ramp_drives_focus = false;
  double pifoc_m_per_count = 0;
  double pifoc_level = 0, pifoc_offset = 32768;
  double focus_at(double t) const;
  // A stage's focus axis, when one moves the part: its displacement (metres) at time t is added
  // to the focus.
  double (*stage_focus)(double t, const void* context) = nullptr;
  const void* stage_focus_context = nullptr;

  // The travel the position instruments measure (metres): the stage's own offset, set by a
  // scenario, plus the focus axis's displacement when a motion controller moves it.
  double stage_travel = 0;
  double travel_at(double t) const;
  // The ambient air of the scenario: degrees Celsius, Torr and percent relative humidity, and
  // its refractive index by Edlen's formula for moist air with the dispersion fixed for one
  // wavelength, as the program's index-of-air parameter computes it.
  double air_temperature = 20, air_pressure = 760, air_humidity = 50;
  double index_of_air() const;

  // The light fraction settles to a new target with a first-order lag of time constant
  // light_tau seconds from the moment it is set.
  double light_tau = 0.3;
  void set_light(double target, double t);
  double light_at(double t) const;

  // The light source itself, beside the fraction the light control sets: its output over time,
  // as a share of what the control expects. It gives source_output times that (above 1 the
  // camera saturates whatever the control sets), dies from source_dies_at seconds of the
  // world's clock on (never while negative) with the time constant source_dying_seconds (at once
  // when 0), and flickers by flicker_amplitude (a share of its output) at flicker_hz.
  double source_output = 1;
  double source_dies_at = -1, source_dying_seconds = 0;
  double flicker_amplitude = 0, flicker_hz = 0;
  bool source_varies() const { return source_output != 1 || source_dies_at >= 0 || flicker_amplitude != 0; }
  double source_output_at(double t) const;
  // Frame `frame` without a ramp: the fixed steps alone (the disturbance is the caller's, at the
  // frame's time).
  // A tuning laser's cavity, when frame_phases is set, adds its phase of each frame in place of
  // the steps (the last one past the end).
  std::vector<double> frame_phases;
  // The tuning laser's power of each frame, as a share of its first (empty: steady; the last one
  // past the end): it scales the light of the frame.
  // Both set by a wave monitor's port thread at a ramp's start and read by the camera on the
  // acquiring thread, under the guard.
  std::vector<double> frame_powers;
  double frame_power(int64_t frame) const {
    if (frame_powers.empty()) return 1;
    return frame_powers[size_t(std::clamp<int64_t>(frame, 0, int64_t(frame_powers.size()) - 1))];
  }
  // A cavity of several surfaces under the tuning laser: each pair of surfaces is one cavity of
  // fringe weight `weight` (2 r_i r_j of the pair's amplitudes), round-trip group path
  // group_path metres and phase `phase` (radians, a camera's width x height rows from the top) at
  // the sweep's first frequency. While there are any and frame_hz holds each frame's frequency
  // offset (Hz; frame k mod 4096), a frame's fringe term is their sum, sum w cos(phase + 2 pi dnu group_path / c)
  // over sum w, in place of the surface's. Whoever changes them counts tuned_serial up.
  // A cavity seen over part of the field only (a plate's surfaces beside the plate) has its own
  // weight at each pixel (same rows as phase); the fringe term is then weighed by the sum at that
  // pixel.
  struct TunedCavity {
    double weight = 0, group_path = 0;
    std::vector<double> phase;
    std::vector<double> weights;  // empty: weight everywhere
  };
  std::vector<TunedCavity> tuned_cavities;
  // A device that answers in real time while frames are grabbed (the wave monitor of a program
  // run, whose ramp's status the grab asks for between frames) has a grab's frames delivered no
  // earlier than the camera takes them: frame k at k frame periods after the grab's start.
  bool frames_in_real_time = false;
  // Such a device's way to keep its answers to the frames' time: called with a grab frame's due
  // time in place of the camera's wait for it (it returns at that time or later), and answering
  // there what the program has asked of the device before the frame. Null: the camera waits.
  void (*frame_wait)(void* device, std::chrono::steady_clock::time_point due) = nullptr;
  void* frame_wait_device = nullptr;
  std::vector<double> frame_hz;
  uint64_t tuned_serial = 0;
  double reference_phase(int64_t frame) const {
    if (frame_phases.empty()) return phase0 + double(frame) * step;
    return phase0 + frame_phases[size_t(std::clamp<int64_t>(frame, 0, int64_t(frame_phases.size()) - 1))];
  }
  // Frame `frame` of a width x height camera: the window (wx, wy, ww, wh) of it into dest, rows
  // `stride` values apart. Deterministic for a given seed and frame.
  void render(int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
              uint16_t* dest, int stride) const;
  // The same at a given reference phase delta (a frame taken while a ramp plays).
  void render_at(double delta, int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
                 uint16_t* dest, int stride) const;

  // White-light scans. With white_light set a frame shows the surface under a broadband source
  // at the focus z of the frame's time: the fringe term becomes
  //   b V exp(-((z - h) / l)^2) cos(4 pi (z - h) / wl_mean + wl_alpha)
  // with h the surface height at the pixel and the coherence length l = wl_mean^2 / (pi wl_band)
  // (metres of height).
  bool white_light = false;
  double wl_mean = 600e-9, wl_band = 150e-9, wl_alpha = 0;
  double coherence_length() const;
  // The surface height (metres) at camera pixel (x, y) of a width x height frame.
  double surface_height(int x, int y, int width, int height) const;

  // A part driven by the waveform generator: while the output is on it moves by
  // m(x, y) x metres_per_volt x a x w(2 pi f t), m = exp(-(r / mode_radius)^2) (1 when the radius
  // is 0), w the waveform (1 sine, 2 triangle, 3 square; a user waveform as a sine). A strobe
  // flashing once per period at phase delay strobe_deg for pulse_s shows the part at that phase,
  // averaged over the pulse; without the strobe a frame sees the mean over a period.
  struct Drive {
    bool output = false;
    int shape = 1;
    double hz = 0, amplitude = 0;
    double metres_per_volt = 0, mode_radius = 0;
    bool strobe = false;
    double strobe_deg = 0, pulse_s = 0;
  };
  Drive drive_state;
  double drive_height(int x, int y, int width, int height) const;

  // A calibration target in place of a uniform part: round dots of `diameter` on a square grid of
  // `pitch` (metres on the part; one dot centred at (x0, y0) from the frame centre, the grid turned
  // by `angle` radians), reflecting `dots` against `ground` (fractions of the reflectivity). A
  // pixel's reflectivity is the share of it each covers. The camera sees them through the system
  // magnification: one camera pixel spans SimWorld::pitch of the part.
  struct DotTarget {
    bool on = false;
    double pitch = 0, diameter = 0;
    double x0 = 0, y0 = 0, angle = 0;
    double dots = 1, ground = 0.1;
  };
  DotTarget dot_target;
  // A fiducial mark planted on the part, centred at (x0, y0) from the frame centre (metres): three
  // smooth blobs of radius `size` (one at the centre, one 2 sizes to its right, one 1.5 sizes
  // below, the last two at 0.6 of its height), so that the mark has one position and one sense.
  // It raises the reflectivity by `contrast` times the pattern.
  struct FiducialMark {
    bool on = false;
    double x0 = 0, y0 = 0, size = 0, contrast = 0.5;
  };
  FiducialMark fiducial;
  // The round field of the interferometer's optics (a transmission sphere's aperture): the light
  // reaches the camera only within `radius` metres of (x0, y0) from the frame centre, `outside`
  // of it (a share of the reflectivity, 0: the pedestal alone) beyond; the whole frame while
  // radius is 0.
  struct FieldStop {
    double x0 = 0, y0 = 0, radius = 0;
    double outside = 0;
  };
  FieldStop field_stop;
  // The target's, the mark's, the step's and the field's reflectivity at a pixel (1 with none).
  double target_reflectivity(int x, int y, int width, int height) const;
  // Whether the surface map has no value (NaN) there: no part, no light.
  bool off_part(int x, int y, int width, int height) const;
  void render_scan(double z, int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
                   uint16_t* dest, int stride) const;

  // The part the automatic focus, tilt and centring searches look at. With on set a frame at
  // time t shows a textured part under the stage: the part point at pixel (x, y) is sharp when
  // the focus (focus_at) equals focus + h(x, y), h its height from the stage tilt; the texture's
  // sinusoids are blurred by a Gaussian of blur_px_per_m x |defocus| pixels; the fringe
  // visibility is exp(-(defocus / depth)^2) and the fringe phase -4 pi defocus / lambda less the
  // reference phase of the played ramp (the phase maps then read the part's height up);
  // the reflected light falls as exp(-(dr^2 + dp^2) / light_width^2) with the stage's roll and
  // pitch away from level (degrees). The part lies level at (roll_level, pitch_level); away from
  // it its slopes are tan(roll_level - roll) along the rows and tan(pitch_level - pitch) up the
  // columns (rows run downward). Stage X and Y (inches) move the part under the camera: +X moves
  // it towards larger columns, +Y towards smaller rows, pitch metres per pixel. A box of
  // spot_w x spot_h pixels centred spot_x, spot_y pixels from the frame centre (at X = Y = 0)
  // reflects spot_gain times as much. A slider (slider_w > 0, pixels) centred in the frame shows
  // fringes only on its two rails, rail_w wide along its left and right edges and slider_h long;
  // the recess between them is too deep to show any.
  struct FocusScene {
    bool on = false;
    double focus = 0;
    double depth = 2e-6;
    double blur_px_per_m = 1.5e6;
    double texture = 0.6;
    double texture_px = 5;
    double roll_level = 0, pitch_level = 0;
    double light_width = 1.0;
    double spot_x = 0, spot_y = 0, spot_w = 0, spot_h = 0, spot_gain = 1;
    double slider_w = 0, slider_h = 0, rail_w = 0;
  };
  FocusScene focus_scene;
  // The flatness gauge's view of a plane-parallel part: one camera split at split_column (-1:
  // half the width) looks at face A through the left column half and at face B, from the other
  // side, through the right half, each half with its own interferometer on a stage axis
  // (left_axis, right_axis, inches). Without the part both halves see the gauge's reference
  // plane, in focus where the axes stand at zero_left and zero_right. The part, of thickness
  // `thickness` (metres), rests with face A on the reference plane, so face B lies `thickness`
  // nearer its interferometer; face A is tilted by tilt_x, tilt_y and face B by tilt_x + wedge_x,
  // -tilt_y + wedge_y (radians, each along its own half's columns and rows: face B's half sees
  // the part from behind, mirrored across the columns, so a rigid tilt along the rows changes
  // sign there and the wedge is what remains after face A mirrored and negated), and each face is a
  // sphere of radius_a or radius_b (metres, 0 flat) about its half's centre. The axes count away
  // from the part: an axis moved back by d lowers its half's heights by d, so that face A is in
  // focus with its axis at the zero gage's position and face B with its axis `thickness` behind
  // it. The heights replace the world's own surface while `on` is set.
  struct GaugePart {
    bool on = false;
    bool part_in = false;
    int split_column = -1;
    char left_axis = 'A', right_axis = 'B';
    double zero_left = 0, zero_right = 0;
    double thickness = 0;
    double tilt_x = 0, tilt_y = 0, wedge_x = 0, wedge_y = 0;
    double radius_a = 0, radius_b = 0;
    double wedge_angle = 0;  // the wedge's direction while its magnitude is 0 (radians)
    // Each face's material: its phase change on reflection (radians; from its n and k, by the
    // Fresnel reflection at normal incidence from air, unless given) moves the fringes under the
    // coherence envelope as a face pcor x wl_mean / (4 pi) higher would, and its dispersion
    // (radians at the mean wavelength) moves the envelope as far per radian against the fringes.
    // The reference plane, which face B's half sees from inside the gauge's glass flat when the
    // part is out, reflects there with the opposite sign (a phase of pi).
    double n_a = 1.5, k_a = 0, n_b = 1.5, k_b = 0;
    double pcor_a = 0, pcor_b = 0, disper_a = 0, disper_b = 0;
    bool pcor_given_a = false, pcor_given_b = false;
    // Set by pose_gauge_part from the axes: the heights each half gains from its axis (metres).
    double left_offset = 0, right_offset = 0;
  };
  GaugePart gauge_part;
  // The face (A or B, by its half) and the axis offsets at pixel x, y of a frame.
  double gauge_part_height(int x, int y, int width, int height) const;
  // The axes' offsets of the gauge part as they stand at time t.
  void pose_gauge_part(double t);
  // What the faces' materials add to a white-light frame width pixels wide: the column where
  // face B's half begins, and for each half (A, B) the phase added to the fringes and the height
  // the envelope is raised by (metres). All 0 without the gauge's part or with plain dielectrics.
  struct GaugeFaceTerms {
    int split = 0;
    double phase[2] = {0, 0}, envelope[2] = {0, 0};
  };
  GaugeFaceTerms gauge_face_terms(int width) const;
  // The stage axes a motion controller moves (user units: inches, degrees), by axis label; 0
  // without a controller or for an axis it does not have.
  double (*stage_axis)(char label, double t, const void* context) = nullptr;
  const void* stage_axis_context = nullptr;
  double stage_at(char label, double t) const {
    return stage_axis ? stage_axis(label, t, stage_axis_context) : 0.0;
  }
  // A nulling bench: the stage's X and Y axes tilt the cavity and its Z axis changes its
  // curvature, each in proportion to the axis position (inches), so that a nulling loop has a
  // known pose to reach. posed(t) is the world as the axes stand at time t (the world itself
  // without a bench): tilt_x + x_tilt (X - x0), tilt_y + y_tilt (Y - y0) (radians) and a
  // curvature 1 / radius + curvature (Z - z0) (per metre; flat at 0), the world's own surface
  // where the axes stand at x0, y0, z0. bend makes the response a little non-linear: each travel d
  // from the start acts as d (1 + bend d), bend per inch (0: proportional).
  struct NullBench {
    bool on = false;
    double x_tilt = 0, y_tilt = 0, curvature = 0;
    double x0 = 0, y0 = 0, z0 = 0;
    double bend = 0;
    // A second null this far from z0 along Z (inches, 0 none): the curvature follows the nearer.
    double z_second = 0;
    // The Z axis's hidden scale error: the stage travels (1 + z_scale) times what its counts say
    // from z0, so a radius measured from the counts is short by that share.
    double z_scale = 0;
  };
  NullBench null_bench;
  SimWorld posed(double t) const;
  // The light the part reflects back into the camera at the stage tilt of time t (0..1).
  double focus_scene_light(double t) const;
  void render_focus_scene(double t, int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
                          uint16_t* dest, int stride) const;
  void render_focus_scene(double t, int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
                          uint8_t* dest, int stride) const;

 private:
  // The window's surface heights and its fringe term (cached: see sim_world.cpp), then its counts.
  const std::vector<double>& window_heights(int width, int height, int wx, int wy, int ww, int wh) const;
  const double* window_quadrature(int width, int height, int wx, int wy, int ww, int wh) const;
  const double* window_scan_quadrature(int width, int height, int wx, int wy, int ww, int wh) const;
  template <class Count>
  void focus_scene_into(double t, int64_t frame, int width, int height, int wx, int wy, int ww, int wh, Count* dest,
                        int stride) const;
  template <class Fringe>
  const double* window_fringe(int kind, const double (&args)[6], Fringe fringe, int width, int height, int wx,
                              int wy, int ww, int wh) const;
  void paint(const double* fringe, int64_t frame, int width, int height, int wx, int wy, int ww, int wh,
             uint16_t* dest, int stride) const;
};

// What an instrument makes of the world's travel, in metres: offset + scale x travel +
// drift x t + Gaussian noise (rms). Without a world the travel is 0.
struct SimGauge {
  double offset = 0, scale = 1, drift = 0, noise = 0;
  uint64_t seed = 11;
  double metres(const SimWorld* world, double t);
};

// The laser wavelengths of the two DMI frequencies (metres), slots 24 and 25.
double sim_dmi_wavelength(int mode);
// The phase change on reflection (radians) at normal incidence from air on a material of
// refractive index n and extinction coefficient k, 0 for a plain dielectric (n > 1, k = 0).
double sim_fresnel_pcor(double n, double k);
// Whole counts of a displacement interferometer that resolves lambda / (n x per_fringe) at the
// world's index of air n: up the travel in mode 25, down in mode 24 (the program negates mode 24).
int64_t sim_dmi_counts(const SimWorld* world, double metres, int mode, int per_fringe);

// Whole counts of the QDX501 board over the world's travel at time t: lambda / (256 n) each,
// with the board's vacuum wavelength and the world's index of air n; 0 without a world.
int64_t sim_qdx501_counts(const SimWorld* world, double t);

// A motion at constant speed from `from` at t0 toward `to`, in a controller's counts and seconds:
// how the simulated controllers' axes move.
struct SimMove {
  double from = 0, to = 0, t0 = 0;
  double speed = 20000;  // counts per second
  double position(double t) const;
};

// An axis of a simulated controller: the constant-speed move, the limit switches, the joystick
// that may own it, a search for home and the play between the motor and the load it drives.
// Every simulated controller's axes are these; each front end speaks its controller's language
// over them.
struct SimAxis : SimMove {
  // The error of an axis that stands at a limit switch, the same on every controller.
  static constexpr int32_t kLimitError = 18;
  // The error of a jammed axis: a move ends at once where it stands (a stalled motor, which the
  // controller reports as a stop with an error).
  static constexpr int32_t kStallError = 20;
  bool stuck = false;
  // The switches (counts): a move stops at the one it runs into, with the limit error.
  double limit_lo = -1e300, limit_hi = 1e300;
  int32_t error = 0;
  // The joystick owns the axis while on; a stuck knob no longer follows the controller.
  bool joystick = false, joystick_stuck = false;
  // A search for home: running since home_t0, it takes home_seconds and finds home or not.
  bool homing = false, home_found = true;
  double home_t0 = 0, home_seconds = 1;
  // The load lags the motor by up to `lash` counts of play (half each side) when the motion
  // turns round; load0 is where it stood when the motion began.
  double lash = 0, load0 = 0;

  double load(double t) const;
  bool moving(double t) const { return homing || position(t) != to; }
  // A move from where the axis stands toward `target`, which a limit switch may cut short (the
  // move's speed is set after it: where the axis stands follows the last move's).
  void move_to(double t, double target);
  // The axis stands where it is: the move or the search for home ends.
  void stop(double t);
  // Brings the axis up to the time: one that ran into a switch (or stands past one) stands at it
  // with the limit error.
  void settle(double t);
  // The joystick taken (on) or given back: false, and nothing changes, while the knob is stuck.
  bool take_joystick(bool on);
  void start_home(double t);
  // Whether a running search has taken its time (the front end ends it its own way).
  bool home_ended(double t) const { return homing && t >= home_t0 + home_seconds; }
};

// The kill switch of a controller: thrown, every axis stops where it stands (the front end
// refuses moves while it is on, as its controller does).
struct SimKillSwitch {
  bool on = false;
  template <class Axis, size_t N>
  void set(bool thrown, Axis (&axes)[N], double t) {
    on = thrown;
    if (on)
      for (Axis& a : axes) a.stop(t);
  }
};

// Seconds of real time since the first call: the time of a simulated controller that no test's
// clock drives.
double sim_real_clock();

// Time of the simulated instrument: it advances only when told to, so waits cost nothing. It
// counts whole ticks of a nanosecond: a ramp point or a frame found from the difference of two
// instants is then the same whatever the clock read when the ramp started (a floating difference
// of two large times rounds differently at each start). Every thread that moves it (the camera's
// reads, the bridge's ramps, the gain control's sleeps) changes the count atomically, and a
// clock brought forward to an instant never sets it back past another thread's advance.
class SimClock {
 public:
  static constexpr int64_t kTicksPerSecond = 1000000000;
  static int64_t ticks_of(double seconds) { return std::llround(seconds * double(kTicksPerSecond)); }
  static double seconds_of(int64_t ticks) { return double(ticks) / double(kTicksPerSecond); }

  double now() const { return seconds_of(ticks()); }
  int64_t ticks() const { return ticks_.load(std::memory_order_acquire); }
  void advance(double seconds) { advance_ticks(ticks_of(seconds)); }
  void advance_ticks(int64_t ticks) { ticks_.fetch_add(ticks, std::memory_order_acq_rel); }
  void set(double t) { set_ticks(ticks_of(t)); }
  void set_ticks(int64_t ticks) { ticks_.store(ticks, std::memory_order_release); }
  // Forward to `ticks` unless the clock has already passed it.
  void reach_ticks(int64_t ticks) {
    int64_t at = ticks_.load(std::memory_order_acquire);
    while (at < ticks && !ticks_.compare_exchange_weak(at, ticks, std::memory_order_acq_rel)) {
    }
  }
  void reach(double t) { reach_ticks(ticks_of(t)); }

 private:
  std::atomic<int64_t> ticks_{0};
};

// The world and clock of the simulated camera library loaded in this process ("libDuVud.so",
// loaded by the program's acquisition binding): false, and nothing set, when none is loaded. A
// simulated device of a program run plays into that world, so that the camera sees what the
// device does; the tests join the simulators they set up themselves.
bool sim_join_camera_world(SimWorld** world, SimClock** clock);
// One of that camera library's knobs (SimAcqControl) set from a device of the same run: false
// when no camera library is loaded or it does not know the knob.
bool sim_camera_knob(const char* knob, double value);

// A ramp a simulated device plays in a program run: the program waits for its end in real time,
// which the camera's clock does not follow between frames (it moves with the frames taken). Once
// the ramp has played in real time as well, the clock is brought to the ramp's end.
struct SimRealTimeRamp {
  std::chrono::steady_clock::time_point real_end{};
  void start(double seconds) {
    real_end = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  }
  void stop() { real_end = std::chrono::steady_clock::now(); }
  // The clock brought to end_ticks once the real time has passed (never set back).
  void catch_up(SimClock* clock, int64_t end_ticks) const {
    if (clock && std::chrono::steady_clock::now() >= real_end && clock->ticks() < end_ticks) clock->reach_ticks(end_ticks);
  }
};

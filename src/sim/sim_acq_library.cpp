// The simulated acquisition device library: the 31 entry points of the acquisition library the
// program binds by name, serving one acquisition device with a primary camera (up to six modes)
// and an optional secondary camera (one mode). Frames are rendered from the world model on
// demand at their virtual time. Besides the 31 entry points it exports "SimAcq*" functions that
// only the tests call: the world, the fault knobs and the recorded graphics commands.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "instrument/acq_requests.h"
#include "sim/sim_world.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Library error codes (the program maps them).
enum : int {
  kErrDeviceOpen = 1, kErrDeviceClosed = 6, kErrInvalidMode = 10, kErrInvalidDevice = 11,
  kErrInvalidParameter = 12, kErrMissingParameter = 13, kErrTimedOut = 16, kErrOverflow = 17,
  kErrMissedFrame = 21
};

struct Mode {
  const char* name;
  uint32_t id;
  int width, height;
  double rate;
  int bits;
  int binning = 1;  // the sensor's pixels along a side of a delivered pixel
};

struct Camera {
  const char* name;
  uint32_t id;
  std::vector<Mode> modes;
  double pixel_size;
};

constexpr uint32_t kDeviceId = 0x100;
// The primary camera's sensor pixels (metres), the size the device reports: its full mode bins
// them two by two (640 x 480 of a 1280 x 960 sensor), its half mode is the sensor's middle
// 320 x 240 unbinned, so a delivered pixel spans the mode's binning of them, drawn on the part
// through the system's magnification.
constexpr double kPrimaryPixelSize = 7.4e-6;
constexpr int kGrabBuffers = 8;

struct Library {
  std::mutex lock;
  bool initialised = false;
  int last_error = 0;
  SimWorld world;
  SimClock clock;
  std::vector<Camera> cameras;
  bool secondary = false;
  size_t cam_cursor = 0, mode_cursor = 0, dev_cursor = 0;
  uint32_t current_device = 0, current_input = 0, current_mode = 0;
  bool open = false;
  // acquisition
  int command = 0;     // kAcqGrabFrames, kAcqContinuous or 0
  int grab_count = 0;
  int64_t live_frame = 0;
  // Camera frames that pass per live frame read: a reader that processes more slowly than the
  // camera streams sees every live_ratio-th frame.
  double live_ratio = 1;
  double trigger_mode = 1, data_skip = 1, shutter = 1, chab_gain = 1, x_scale = 1, y_scale = 1;
  double aoi_x = 0, aoi_y = 0, integration = 0;
  std::string cfg_path;
  // The video display the device drives ("DISPLAY TYPE" 0: none).
  int display_type = 0, display_w = 0, display_h = 0;
  int onboard_proc = 0;  // "ONBOARD PROC": nonzero for a board that processes frames itself
  int reported_modes = -1;  // a mode count the camera claims beyond the modes it names; -1 the true count
  // Calls that change the device's state, counted for the tests.
  int64_t changing_calls = 0;
  // faults: the grab frame number that fails, or -1
  int64_t lost_frame = -1, timeout_frame = -1, never_frame = -1;
  int lost_repeats = 1;   // how many reads of lost_frame are lost before it arrives
  // Seconds a grab's first frame comes after the grab began (a camera waiting for its trigger): a
  // read of it that waits less times out.
  double first_frame_delay = 0;
  int lost_left = 0;
  int64_t grab_t0 = 0;    // when the current grab started (clock ticks)
  std::chrono::steady_clock::time_point grab_real0{};  // and in real time
  // Noise of its own in every grab (the grab's serial number joins the frame's in the noise key),
  // as a camera's read noise is; off, every grab repeats the noise of the first, which the tests
  // that rebuild a grab's frames from the world rely on.
  bool grab_noise = false;
  int64_t grab_serial = 0;
  double grab_light = -1;  // the light fraction the last grab frame read was rendered at
  int64_t read_high = -1; // the newest grabbed frame read so far
  bool init_fails = false;
  // A camera that never starts its live video: once the acquisition system is up (the start-up's
  // last question is "ONBOARD PROC") the camera's modes answer nothing.
  bool live_fails = false, started_up = false;
  bool mega = false;        // a 1024 x 1024 mode first (benchmarks)
  bool one_mode = false;    // the primary camera offers its full mode alone
  // What the modes answer for their data scale, and whether they answer their resolution.
  double mode_x_scale = 1, mode_y_scale = 1;
  bool resolution_unanswered = false;
  double meas_integration = 0;  // the "MEAS INTEGRATION PERIOD" the modes answer (ms), 0 none
  // The frame rates of the primary camera's full and half modes (Hz), as the camera of the
  // scenario runs them.
  double full_rate = 30, half_rate = 60;
  double full_shutter = 1;  // the shutter value of a full exposure
  // The part's pitch on the camera: the scenario's own ("pitch", metres) when it gives one, else
  // the primary camera's pixel size over the system magnification ("sys_mag"); the world's
  // default while neither is set.
  double pitch = 0, sys_mag = 0;
  bool cache = false;       // render once and copy afterwards (measures the copy path alone)
  bool lose_live = false;   // every live frame is missed
  int live_timeouts = 0;    // the next live reads that time out
  std::vector<uint8_t> cached;  // bytes of the mode's pixels
  int cached_w = 0, cached_h = 0;
  size_t cached_px = 0;
  std::vector<std::vector<uint8_t>> graphics;
  // The image bytes of each recorded command that carries one (empty for the others), copied
  // while the call lasts: the sender frees them afterwards.
  std::vector<std::vector<uint8_t>> graphics_images;
  // What the monitor shows over the live image: one byte per monitor pixel, 0 where nothing is
  // drawn. An image write scales its coordinate extent onto the whole monitor; the byte 1 leaves
  // what is under it.
  std::vector<uint8_t> overlay;
  int overlay_w = 0, overlay_h = 0;
  // The focus at which each grab frame of a white-light scan was rendered (NaN: not rendered).
  std::vector<double> frame_focus;
  std::vector<uint16_t> focus_frame;  // the camera pixels of the part of the focus searches
  // The scenario's surface file and what it was when last read (modification time and size): a
  // file changed while the program runs is read again at the next grab, as an operator turns or
  // swaps the part between measurements.
  std::string surface_path;
  int64_t surface_stamp = -1;
  uintmax_t surface_bytes = 0;
  // On-board processing: the started scan and, once a result is read, its results.
  struct OnBoard {
    int frames = 0, q = 0, x = 0, y = 0, w = 0, h = 0;
    bool done = false;
    std::vector<uint8_t> queue;
    std::vector<uint16_t> peaks, contrast;
  } onboard;
};

Library& lib() {
  static Library l;
  return l;
}

void reset_cameras(Library& l) {
  l.cameras.clear();
  l.cameras.push_back({"SimCam Primary", 0x201,
                       {{"Full 640x480 12-bit", 0x301, 640, 480, l.full_rate, 12, 2},
                        {"Half 320x240 8-bit", 0x302, 320, 240, l.half_rate, 8, 1}},
                       kPrimaryPixelSize});
  if (l.one_mode) l.cameras[0].modes.resize(1);
  if (l.mega) {
    auto& modes = l.cameras[0].modes;
    modes.insert(modes.begin(), Mode{"Mega 1024x1024 8-bit", 0x2FF, 1024, 1024, 100.0, 8});
    modes.insert(modes.begin(), Mode{"Mega 1024x1024 12-bit", 0x300, 1024, 1024, 100.0, 12});
  }
  if (l.secondary)
    l.cameras.push_back({"SimCam Align", 0x202, {{"Align 320x240", 0x3A1, 320, 240, 30.0, 8}}, 9.9e-6});
}

int apply_knob(Library& l, const std::string& k, double value);

// The world as the mode's pixels see it, at the mode's depth: with the pitch derived from the
// system magnification a delivered pixel spans the mode's binning of the sensor's pixels (the
// world's own pitch is the sensor pixel's); a pitch the scenario gives holds in every mode.
SimWorld seen(const Library& l, const SimWorld& w, const Mode& m, int depth = 0) {
  SimWorld s = w.at_depth(depth ? depth : m.bits);
  if (l.pitch == 0 && l.sys_mag > 0) s.pitch = kPrimaryPixelSize * m.binning / l.sys_mag;
  return s;
}
int apply_surface_knob(SimWorld& w, const std::string& k, double value);
void read_knob_file(Library& l, const char* ini);
void refresh_surface_file(Library& l);

int fail(Library& l, int code) {
  l.last_error = code;
  return 0;
}

Camera* camera_of(Library& l, uint32_t id) {
  for (Camera& c : l.cameras)
    if (c.id == id) return &c;
  return nullptr;
}

const Mode* mode_of(Library& l, uint32_t id) {
  for (Camera& c : l.cameras)
    for (const Mode& m : c.modes)
      if (m.id == id) return &m;
  return nullptr;
}

// When a frame is taken, in ticks of the clock. While a board plays a ramp, grab frame k comes
// triggered by the ramp at the trigger point's tick plus k frame periods, free running k periods
// after the grab started; a live frame at the current time. The offset from the ramp's or the
// grab's start is rounded to ticks by itself, so that it is the same whenever the start was.
int64_t frame_ticks(const Library& l, const Mode& m, int64_t frame, bool live) {
  const SimWorld& w = l.world;
  const double period = l.data_skip / m.rate;
  if (live) return l.clock.ticks();
  if (l.trigger_mode == 2 && w.ramp.started && w.ramp.clock_hz > 0)
    return w.ramp.t0 + SimClock::ticks_of(w.ramp.trig_start / w.ramp.clock_hz + double(frame) * period);
  return l.grab_t0 + SimClock::ticks_of(double(frame) * period);
}
double frame_time(const Library& l, const Mode& m, int64_t frame, bool live) {
  return SimClock::seconds_of(frame_ticks(l, m, frame, live));
}

// The reference phase of a frame: without a played ramp frame k of the world's fixed steps, else
// the phase of the played ramp; either with what the surroundings add at the frame's time.
// Read under the world's guard: a wave monitor's port thread sets a ramp's frame phases, and a
// board's or bridge's thread plays the ramp.
double frame_delta(const Library& l, const Mode& m, int64_t frame, bool live) {
  const SimWorld& w = l.world;
  std::lock_guard<SimWorldGuard> hold(w.guard);
  const double t = frame_time(l, m, frame, live);
  if (!w.ramp.started) return w.reference_phase(frame) + w.disturbance_at(t);
  return w.reference_phase_at(t);
}

// An 8-bit camera's counts, rendered as 16-bit ones, stored as it delivers them. Through the
// buffers' pointers: a sanitizer build calls a vector's indexing and size out of line, and those
// calls cost more than the copy.
void narrow_to_eight(const std::vector<uint16_t>& counts, void* dest) {
  const uint16_t* const from = counts.data();
  auto* const to = static_cast<uint8_t*>(dest);
  for (size_t i = 0, n = counts.size(); i < n; ++i) to[i] = uint8_t(from[i]);
}

// A subsampled frame: each delivered pixel is the rounded mean of its sx x sy camera pixels, as a
// binning camera delivers it.
void render_subsampled(const Library& l, const SimWorld& posed, const Mode& m, double delta, int64_t frame, int x,
                       int y, int w, int h, int sx, int sy, void* dest) {
  const SimWorld world = seen(l, posed, m);
  std::vector<uint16_t> full(size_t(w) * sx * h * sy);
  world.render_at(delta, frame, m.width, m.height, x * sx, y * sy, w * sx, h * sy, full.data(), w * sx);
  // Through the buffer's pointer: a sanitizer build calls the vector's indexing out of line, and
  // those calls were most of this loop's time.
  const uint16_t* const px = full.data();
  const size_t stride = size_t(w) * sx;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      uint32_t sum = 0;
      const uint16_t* const block = px + size_t(r) * sy * stride + size_t(c) * sx;
      for (int j = 0; j < sy; ++j)
        for (int i = 0; i < sx; ++i) sum += block[size_t(j) * stride + i];
      uint32_t mean = (sum + uint32_t(sx * sy) / 2) / uint32_t(sx * sy);
      if (m.bits > 8) static_cast<uint16_t*>(dest)[size_t(r) * w + c] = uint16_t(mean);
      else static_cast<uint8_t*>(dest)[size_t(r) * w + c] = uint8_t(mean);
    }
}

// One frame of the on-board window at its focus, as 8-bit pixels.
void onboard_frame(Library& l, const Mode& m, int64_t k, std::vector<uint16_t>* px) {
  const Library::OnBoard& o = l.onboard;
  const int64_t at = frame_ticks(l, m, k, false);
  l.clock.reach_ticks(at);
  const double t = SimClock::seconds_of(at);
  SimWorld world = seen(l, l.world, m, 8);
  world.pose_gauge_part(t);
  const double z = world.focus_at(t);
  if (size_t(k) >= l.frame_focus.size()) l.frame_focus.resize(size_t(k) + 1, std::nan(""));
  l.frame_focus[size_t(k)] = z;
  world.render_scan(z, k, m.width, m.height, o.x, o.y, o.w, o.h, px->data(), o.w);
}

// The board's processing of a started scan, as the frames arrive: the largest rise against the
// frame two before and its frame per pixel, then the frames around each pixel's peak.
void process_onboard(Library& l) {
  Library::OnBoard& o = l.onboard;
  const Mode& m = *mode_of(l, l.current_mode);
  const size_t n = size_t(o.w) * size_t(o.h);
  o.peaks.assign(n, 0);
  o.contrast.assign(n, 0);
  o.queue.assign(n * size_t(o.q), 0);
  std::vector<std::vector<uint16_t>> ring(3, std::vector<uint16_t>(n));
  for (int k = 0; k < o.frames; ++k) {
    onboard_frame(l, m, k, &ring[size_t(k % 3)]);
    if (k < 2) continue;
    const std::vector<uint16_t>& cur = ring[size_t(k % 3)];
    const std::vector<uint16_t>& before = ring[size_t((k - 2) % 3)];
    for (size_t x = 0; x < n; ++x) {
      const int rise = int(cur[x]) - int(before[x]);
      if (rise > int(o.contrast[x])) o.contrast[x] = uint16_t(rise), o.peaks[x] = uint16_t(k);
    }
  }
  // The frames are played again for the queue: the board keeps them while they arrive.
  std::vector<uint16_t> frame(n);
  for (int k = 0; k < o.frames; ++k) {
    onboard_frame(l, m, k, &frame);
    uint8_t* slot = o.queue.data() + size_t(k % o.q) * n;
    for (size_t x = 0; x < n; ++x)
      if (k > o.peaks[x] - o.q / 2 && k <= o.peaks[x] + o.q / 2) slot[x] = uint8_t(frame[x]);
  }
  o.done = true;
}

int read_onboard(Library& l, const acqReadRequest& r) {
  const Library::OnBoard& o = l.onboard;
  if (l.command != kAcqOnBoard) return fail(l, kErrTimedOut);
  if (!r.dest || r.width != o.w || r.height != o.h) return fail(l, kErrInvalidParameter);
  if (!o.done) process_onboard(l);
  const size_t n = size_t(o.w) * size_t(o.h);
  if (r.command == kAcqOnBoardQueue) std::memcpy(r.dest, o.queue.data(), o.queue.size());
  else std::memcpy(r.dest, (r.command == kAcqOnBoardPeaks ? o.peaks : o.contrast).data(), n * 2);
  return 1;
}

}  // namespace

// ---- device manager ----

SIM_EXPORT int InitDeviceMgr(const char* ini) {
  Library& l = lib();
  std::lock_guard<std::mutex> g(l.lock);
  read_knob_file(l, ini);
  if (l.init_fails) return 0;
  reset_cameras(l);
  l.initialised = true;
  l.started_up = false;
  l.last_error = 0;
  return 1;
}

SIM_EXPORT void FreeDeviceResources() {
  Library& l = lib();
  std::lock_guard<std::mutex> g(l.lock);
  l.initialised = false;
  l.open = false;
  l.command = 0;
}

SIM_EXPORT int GetNumAcqDevices() { return lib().initialised ? 1 : 0; }

SIM_EXPORT const char* GetFirstAcqDeviceName() {
  lib().dev_cursor = 1;
  return lib().initialised ? "SimAcq 0" : nullptr;
}
SIM_EXPORT const char* GetNextAcqDeviceName() { return nullptr; }
SIM_EXPORT uint32_t GetAcqDeviceId(const char* name) {
  return name && std::strcmp(name, "SimAcq 0") == 0 ? kDeviceId : 0;
}
SIM_EXPORT int SetCurrentAcqDevice(uint32_t id) {
  Library& l = lib();
  ++l.changing_calls;
  if (id != kDeviceId) return fail(l, kErrInvalidDevice);
  l.current_device = id;
  return 1;
}

SIM_EXPORT int OpenDevice() {
  Library& l = lib();
  std::lock_guard<std::mutex> g(l.lock);
  ++l.changing_calls;
  if (!l.current_device || !camera_of(l, l.current_input) || !mode_of(l, l.current_mode)) {
    l.last_error = kErrInvalidMode;
    return 1;
  }
  l.open = true;
  return 0;
}

SIM_EXPORT int CloseDevice() {
  Library& l = lib();
  std::lock_guard<std::mutex> g(l.lock);
  ++l.changing_calls;
  l.open = false;
  l.command = 0;
  return 0;
}

SIM_EXPORT int AcquireStart(void* request) {
  Library& l = lib();
  std::lock_guard<std::mutex> g(l.lock);
  ++l.changing_calls;
  if (!l.open) return fail(l, kErrDeviceClosed);
  const auto* r = static_cast<const acqStartRequest*>(request);
  if (r->command == kAcqGrabFrames) {
    l.command = kAcqGrabFrames;
    l.grab_count = r->count;
    l.grab_t0 = l.clock.ticks();
    l.grab_real0 = std::chrono::steady_clock::now();
    l.read_high = -1;
    ++l.grab_serial;
    refresh_surface_file(l);
    l.clock.advance(l.grab_count * l.data_skip / mode_of(l, l.current_mode)->rate);
    return 1;
  }
  if (r->command == kAcqContinuous) {
    l.command = kAcqContinuous;
    return 1;
  }
  if (r->command == kAcqOnBoard && l.onboard_proc) {
    const Mode* m = mode_of(l, l.current_mode);
    Library::OnBoard& o = l.onboard;
    o = {};
    o.frames = r->count & 0xFFFF;
    o.q = int(uint32_t(r->count) >> 16);
    o.x = r->x, o.y = r->y, o.w = r->width, o.h = r->height;
    if (m->bits > 8 || o.frames < 1 || o.q < 1 || o.w <= 0 || o.h <= 0 || o.x < 0 || o.y < 0 ||
        o.x + o.w > m->width || o.y + o.h > m->height)
      return fail(l, kErrInvalidParameter);
    l.command = kAcqOnBoard;
    l.grab_t0 = l.clock.ticks();
    l.clock.advance(o.frames * l.data_skip / m->rate);
    return 1;
  }
  return fail(l, kErrInvalidParameter);
}

SIM_EXPORT int AcquireStop() {
  Library& l = lib();
  std::lock_guard<std::mutex> g(l.lock);
  ++l.changing_calls;
  l.command = 0;
  return 1;
}

SIM_EXPORT int ReadDevice(void* request) {
  Library& l = lib();
  std::lock_guard<std::mutex> g(l.lock);
  if (!l.open) return fail(l, kErrDeviceClosed);
  const auto* r = static_cast<const acqReadRequest*>(request);
  if (r->command >= kAcqOnBoardQueue && r->command <= kAcqOnBoardContrast) return read_onboard(l, *r);
  const int frame_no = r->frame, x = r->x, y = r->y, w = r->width, h = r->height;
  void* dest = r->dest;
  const Mode* m = mode_of(l, l.current_mode);
  if (!dest || w <= 0 || h <= 0 || r->one != 1) return fail(l, kErrInvalidParameter);
  int64_t frame;
  bool live = false;
  if (r->command == kAcqContinuous) {
    live = l.command == kAcqContinuous;
    if (l.command == 0) return fail(l, kErrTimedOut);
    if (live && l.lose_live) return fail(l, kErrMissedFrame);
    if (live && l.live_timeouts > 0) return --l.live_timeouts, fail(l, kErrTimedOut);
    frame = l.command == kAcqContinuous ? l.live_frame++ : l.grab_count - 1;
    if (l.command == kAcqContinuous) l.clock.advance(l.live_ratio / m->rate);
  } else if (r->command == kAcqReadFrame) {
    if (l.command != kAcqGrabFrames || frame_no < 0) return fail(l, kErrTimedOut);
    if (frame_no == l.never_frame || frame_no == l.timeout_frame || frame_no >= l.grab_count) {
      if (frame_no == l.timeout_frame) l.timeout_frame = -1;  // a time-out happens once
      return fail(l, kErrTimedOut);
    }
    if (frame_no == 0 && l.first_frame_delay > 0 && double(r->timeout_ms) < l.first_frame_delay * 1000)
      return fail(l, kErrTimedOut);
    if (frame_no == l.lost_frame) {
      if (--l.lost_left <= 0) l.lost_frame = -1;
      return fail(l, kErrMissedFrame);
    }
    // A reader that keeps up finds every frame; one more than the buffers behind the newest frame
    // it read finds its buffer overwritten.
    if (l.read_high - frame_no >= kGrabBuffers) return fail(l, kErrOverflow);
    l.read_high = std::max<int64_t>(l.read_high, frame_no);
    frame = frame_no;
    if (l.world.frames_in_real_time) {
      const auto due = l.grab_real0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(double(frame_no) * l.data_skip / m->rate));
      if (l.world.frame_wait)
        l.world.frame_wait(l.world.frame_wait_device, due);
      else
        std::this_thread::sleep_until(due);
    }
  } else {
    return fail(l, kErrInvalidParameter);
  }
  // The window is in delivered pixels; rows are the window's width apart in the destination.
  const int sx = int(l.x_scale), sy = int(l.y_scale);
  if (x < 0 || y < 0 || x + w > m->width / sx || y + h > m->height / sy)
    return fail(l, kErrInvalidParameter);
  if (l.world.focus_scene.on) {
    // The part the focus, tilt and centring searches see, at the frame's time and stage state;
    // a subsampled pixel is the rounded mean of its camera pixels.
    const int64_t at = frame_ticks(l, *m, frame, live);
    if (!live) l.clock.reach_ticks(at);
    const double t = SimClock::seconds_of(at);
    const SimWorld world = seen(l, l.world, *m);
    if (sx == 1 && sy == 1) {
      if (m->bits > 8)
        world.render_focus_scene(t, frame, m->width, m->height, x, y, w, h, static_cast<uint16_t*>(dest), w);
      else
        world.render_focus_scene(t, frame, m->width, m->height, x, y, w, h, static_cast<uint8_t*>(dest), w);
      return 1;
    }
    // Kept from frame to frame: a search reads hundreds of frames of one size.
    std::vector<uint16_t>& full = l.focus_frame;
    full.resize(size_t(w) * sx * h * sy);
    world.render_focus_scene(t, frame, m->width, m->height, x * sx, y * sy, w * sx, h * sy, full.data(), w * sx);
    // A delivered pixel's camera pixels lie sx apart along a camera row and a row apart down.
    const size_t line_px = size_t(w) * size_t(sx);
    const uint32_t cells = uint32_t(sx * sy), half = cells / 2;
    const bool wide = m->bits > 8;
    for (int r = 0; r < h; ++r) {
      const uint16_t* const rows = full.data() + size_t(r) * size_t(sy) * line_px;
      uint16_t* const out16 = static_cast<uint16_t*>(dest) + size_t(r) * size_t(w);
      uint8_t* const out8 = static_cast<uint8_t*>(dest) + size_t(r) * size_t(w);
      for (int c = 0; c < w; ++c) {
        const uint16_t* const p = rows + size_t(c) * size_t(sx);
        uint32_t sum = 0;
        if (sx == 2 && sy == 2) {
          sum = uint32_t(p[0]) + p[1] + p[line_px] + p[line_px + 1];
        } else {
          for (int j = 0; j < sy; ++j)
            for (int i = 0; i < sx; ++i) sum += p[size_t(j) * line_px + size_t(i)];
        }
        const uint32_t mean = (sum + half) / cells;
        if (wide) out16[c] = uint16_t(mean);
        else out8[c] = uint8_t(mean);
      }
    }
    return 1;
  }
  if (l.world.white_light) {
    // A reader waits for a frame still to come: the clock moves on to it.
    const int64_t at = frame_ticks(l, *m, frame, live);
    if (!live) l.clock.reach_ticks(at);
    const double t = SimClock::seconds_of(at);
    SimWorld world = seen(l, l.world, *m);
    world.pose_gauge_part(t);
    const double z = world.focus_at(t);
    if (!live) {
      if (size_t(frame) >= l.frame_focus.size()) l.frame_focus.resize(size_t(frame) + 1, std::nan(""));
      l.frame_focus[size_t(frame)] = z;
    }
    if (m->bits > 8) {
      world.render_scan(z, frame, m->width, m->height, x, y, w, h, static_cast<uint16_t*>(dest), w);
    } else {
      std::vector<uint16_t> row(size_t(w) * h);
      world.render_scan(z, frame, m->width, m->height, x, y, w, h, row.data(), w);
      narrow_to_eight(row, dest);
    }
    return 1;
  }
  // A frame the ramp triggers comes at the ramp's time, which may lie ahead of the clock (the
  // ramp starts after the grab did): its reader waits for it, so the clock moves on to it. Left
  // behind, the clock would stand before a frame already delivered, and whether the next grab
  // found the ramp over would hang on how many live frames came in between.
  if (!live) l.clock.reach_ticks(frame_ticks(l, *m, frame, live));
  const double delta = frame_delta(l, *m, frame, live);
  // On a nulling bench the stage's axes pose the cavity at the frame's time.
  SimWorld bench;
  const SimWorld* world = &l.world;
  if (l.world.null_bench.on) {
    bench = l.world.posed(frame_time(l, *m, frame, live));
    world = &bench;
  }
  // The world's light and powers are read, and copied, under its guard: the light control's
  // thread sets the light, a wave monitor's port thread the powers.
  std::unique_lock<SimWorldGuard> hold(l.world.guard);
  // The light source's own output at the frame's time scales the light the control set.
  SimWorld lit;
  if (l.world.source_varies()) {
    lit = *world;
    lit.light *= lit.source_output_at(frame_time(l, *m, frame, live));
    world = &lit;
  }
  // A tuning laser's power of the frame scales it too.
  SimWorld powered;
  if (!l.world.frame_powers.empty()) {
    powered = *world;
    powered.light *= powered.frame_power(frame);
    world = &powered;
  }
  if (!live) l.grab_light = world->light;
  hold.unlock();
  // The frame's number in the noise key only (its time stays the grab's own): the key keeps 24
  // bits of it, room for grabs of up to 4096 frames before the serial wraps.
  if (!live && l.grab_noise) frame += (l.grab_serial % 4096) << 12;
  if (sx > 1 || sy > 1) {
    render_subsampled(l, *world, *m, delta, frame, x, y, w, h, sx, sy, dest);
  } else if (l.cache) {
    // Frames rendered once in the mode's pixel size, then copied.
    const size_t px = m->bits > 8 ? 2 : 1;
    if (l.cached_w != m->width || l.cached_h != m->height || l.cached_px != px) {
      std::vector<uint16_t> full(size_t(m->width) * m->height);
      const SimWorld world = seen(l, l.world, *m);
      world.render(0, m->width, m->height, 0, 0, m->width, m->height, full.data(), m->width);
      l.cached.resize(full.size() * px);
      if (px == 2) std::memcpy(l.cached.data(), full.data(), full.size() * 2);
      else for (size_t i = 0; i < full.size(); ++i) l.cached[i] = uint8_t(full[i]);
      l.cached_w = m->width, l.cached_h = m->height, l.cached_px = px;
    }
    auto* out = static_cast<uint8_t*>(dest);
    const size_t row = size_t(m->width) * px;
    if (x == 0 && w == m->width)
      std::memcpy(out, l.cached.data() + size_t(y) * row, row * size_t(h));
    else
      for (int r = 0; r < h; ++r)
        std::memcpy(out + size_t(r) * w * px, l.cached.data() + size_t(y + r) * row + size_t(x) * px, size_t(w) * px);
  } else if (m->bits > 8) {
    seen(l, *world, *m).render_at(delta, frame, m->width, m->height, x, y, w, h, static_cast<uint16_t*>(dest), w);
  } else {
    std::vector<uint16_t> row(size_t(w) * h);
    const SimWorld eight = seen(l, *world, *m);
    eight.render_at(delta, frame, m->width, m->height, x, y, w, h, row.data(), w);
    narrow_to_eight(row, dest);
  }
  return 1;
}

// ---- named parameters ----

namespace {

int32_t graphics_word(const uint8_t* cmd, int at) {
  int32_t v;
  std::memcpy(&v, cmd + at, 4);
  return v;
}

// The monitor is the device's own display when it drives one, else the current mode's picture.
void size_overlay(Library& l) {
  int w = l.display_w, h = l.display_h;
  if (!(l.display_type & 2)) {
    const Mode* m = mode_of(l, l.current_mode);
    w = m ? m->width : 640, h = m ? m->height : 480;
  }
  if (w != l.overlay_w || h != l.overlay_h) l.overlay.assign(size_t(w) * size_t(h), 0), l.overlay_w = w, l.overlay_h = h;
}

// Draws a command into the monitor's overlay; answers the image bytes it carried.
std::vector<uint8_t> draw_graphics(Library& l, const uint8_t* cmd) {
  size_overlay(l);
  const int32_t kind = graphics_word(cmd, 0);
  if (kind == 9) {  // clear a rectangle (x, y, width, height in monitor pixels)
    const int x0 = graphics_word(cmd, 4), y0 = graphics_word(cmd, 8);
    const int x1 = x0 + graphics_word(cmd, 12), y1 = y0 + graphics_word(cmd, 16);
    for (int y = std::max(0, y0); y < std::min(l.overlay_h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(l.overlay_w, x1); ++x) l.overlay[size_t(y) * size_t(l.overlay_w) + size_t(x)] = 0;
    return {};
  }
  if (kind != 7) return {};
  const int32_t row = graphics_word(cmd, 4), rows = graphics_word(cmd, 8);
  const int32_t ex = graphics_word(cmd, 12), ey = graphics_word(cmd, 16);
  const int32_t px = graphics_word(cmd, 24), py = graphics_word(cmd, 28);
  const uint8_t* image = nullptr;
  std::memcpy(&image, cmd + 72, sizeof image);
  if (!image || row <= 0 || rows <= 0 || row > 1 << 14 || rows > 1 << 14) return {};
  std::vector<uint8_t> bytes(image, image + size_t(row) * size_t(rows));
  if (ex <= 0 || ey <= 0) return bytes;
  // Each monitor pixel shows the image pixel whose place in the coordinate extent covers it.
  for (int y = 0; y < l.overlay_h; ++y) {
    const int64_t iy = int64_t(y) * ey / l.overlay_h - py;
    if (iy < 0 || iy >= rows) continue;
    for (int x = 0; x < l.overlay_w; ++x) {
      const int64_t ix = int64_t(x) * ex / l.overlay_w - px;
      if (ix < 0 || ix >= row) continue;
      const uint8_t v = bytes[size_t(iy) * size_t(row) + size_t(ix)];
      if (v != 1) l.overlay[size_t(y) * size_t(l.overlay_w) + size_t(x)] = v;
    }
  }
  return bytes;
}

}  // namespace

SIM_EXPORT int AcqDeviceQuery(const char* name, double* value) {
  Library& l = lib();
  const std::string n = name ? name : "";
  if (n == "GRAB DATA BUFFERS") return *value = kGrabBuffers, 1;
  if (n == "DISPLAY TYPE") return *value = l.display_type, 1;
  if (n == "MAX DISPLAY WIDTH") return *value = l.display_w, 1;
  if (n == "MAX DISPLAY HEIGHT") return *value = l.display_h, 1;
  if (n == "X DATA SCALE") return *value = l.x_scale, 1;
  if (n == "Y DATA SCALE") return *value = l.y_scale, 1;
  if (n == "AOI ORIGIN X") return *value = l.aoi_x, 1;
  if (n == "AOI ORIGIN Y") return *value = l.aoi_y, 1;
  if (n == "INTEGRATION PERIOD") return *value = l.integration, 1;
  if (n == "ONBOARD PROC") return l.started_up = true, *value = l.onboard_proc, 1;
  if (n == "TRIGGER MODE") return *value = l.trigger_mode, 1;
  if (n == "DATA SKIP") return *value = l.data_skip, 1;
  return fail(l, kErrMissingParameter);
}

SIM_EXPORT int AcqDeviceSet(const char* name, void* value) {
  Library& l = lib();
  std::lock_guard<std::mutex> g(l.lock);
  ++l.changing_calls;
  const std::string n = name ? name : "";
  if (!value) return fail(l, kErrInvalidParameter);
  double v = 0;
  if (n != "CFG FILE PATH" && n != "GRAPHICS COMMAND") std::memcpy(&v, value, sizeof v);
  if (n == "CFG FILE PATH") l.cfg_path = static_cast<const char*>(value);
  else if (n == "GRAPHICS COMMAND") {
    auto* p = static_cast<const uint8_t*>(value);
    l.graphics.emplace_back(p, p + sizeof(acqGraphicsCommand));
    l.graphics_images.push_back(draw_graphics(l, p));
  } else if (n == "DATA SKIP") l.data_skip = v;
  else if (n == "TRIGGER MODE") l.trigger_mode = v;
  else if (n == "X DATA SCALE" || n == "Y DATA SCALE") {
    // Whole subsampling factors only, as the boards offer.
    if (v < 1 || v > 16 || v != double(int(v))) return fail(l, kErrInvalidParameter);
    (n[0] == 'X' ? l.x_scale : l.y_scale) = v;
  }
  else if (n == "MAN SHUTTER") l.shutter = v, l.world.exposure = v / l.full_shutter;
  else if (n == "CHAB_GAIN") l.chab_gain = v, l.world.gain = v;
  else if (n == "INTEGRATION PERIOD") l.integration = v;
  else if (n == "AOI ORIGIN X") l.aoi_x = v;
  else if (n == "AOI ORIGIN Y") l.aoi_y = v;
  else return fail(l, kErrInvalidParameter);
  return 1;
}

// ---- input devices ----

SIM_EXPORT int GetNumInputDevices() { return int(lib().cameras.size()); }
SIM_EXPORT const char* GetFirstInputDeviceName() {
  Library& l = lib();
  l.cam_cursor = 0;
  return l.cameras.empty() ? nullptr : l.cameras[l.cam_cursor++].name;
}
SIM_EXPORT const char* GetNextInputDeviceName() {
  Library& l = lib();
  return l.cam_cursor < l.cameras.size() ? l.cameras[l.cam_cursor++].name : nullptr;
}
SIM_EXPORT uint32_t GetInputDeviceId(const char* name) {
  for (const Camera& c : lib().cameras)
    if (name && std::strcmp(c.name, name) == 0) return c.id;
  return 0;
}
SIM_EXPORT int SetCurrentInputDevice(uint32_t id) {
  Library& l = lib();
  ++l.changing_calls;
  if (!camera_of(l, id)) return fail(l, kErrInvalidDevice);
  l.current_input = id;
  return 1;
}
SIM_EXPORT uint32_t GetCurrentInputDevice() { return lib().current_input; }
SIM_EXPORT int AcqInputDeviceQuery(const char* name, double* value) {
  Library& l = lib();
  Camera* c = camera_of(l, l.current_input);
  if (!c) return fail(l, kErrInvalidDevice);
  const std::string n = name ? name : "";
  if (n == "PIXEL SIZE") return *value = c->pixel_size, 1;
  if (n == "INVERTXY") return *value = 0, 1;
  return fail(l, kErrMissingParameter);
}
SIM_EXPORT int AcqInputDeviceSet(const char*, void*) { return fail(lib(), kErrInvalidParameter); }

// ---- input modes ----

SIM_EXPORT int GetNumInputModes() {
  Camera* c = camera_of(lib(), lib().current_input);
  if (!c) return 0;
  const int claimed = lib().reported_modes;
  return claimed >= 0 ? claimed : int(c->modes.size());
}
SIM_EXPORT const char* GetFirstInputModeName() {
  Library& l = lib();
  Camera* c = camera_of(l, l.current_input);
  l.mode_cursor = 0;
  return c && !c->modes.empty() ? c->modes[l.mode_cursor++].name : nullptr;
}
// libDuVudBroken leaves this entry out of its exports (CMakeLists.txt).
SIM_EXPORT const char* GetNextInputModeName() {
  Library& l = lib();
  Camera* c = camera_of(l, l.current_input);
  return c && l.mode_cursor < c->modes.size() ? c->modes[l.mode_cursor++].name : nullptr;
}
SIM_EXPORT uint32_t GetInputModeId(const char* name) {
  Library& l = lib();
  Camera* c = camera_of(l, l.current_input);
  if (c)
    for (const Mode& m : c->modes)
      if (name && std::strcmp(m.name, name) == 0) return m.id;
  return 0;
}
SIM_EXPORT int SetCurrentInputMode(uint32_t id) {
  Library& l = lib();
  ++l.changing_calls;
  Camera* c = camera_of(l, l.current_input);
  if (!c) return fail(l, kErrInvalidMode);
  for (const Mode& m : c->modes)
    if (m.id == id) return l.current_mode = id, 1;
  return fail(l, kErrInvalidMode);
}
SIM_EXPORT uint32_t GetCurrentInputMode() { return lib().current_mode; }
SIM_EXPORT int AcqInputModeQuery(const char* name, double* value) {
  Library& l = lib();
  const Mode* m = mode_of(l, l.current_mode);
  if (!m || (l.live_fails && l.started_up)) return fail(l, kErrInvalidMode);
  const std::string n = name ? name : "";
  if (n == "DATA RATE") return *value = m->rate, 1;
  if (n == "MAX USER WIDTH") return *value = m->width, 1;
  if (n == "MAX USER HEIGHT") return *value = m->height, 1;
  if (n == "X DATA SCALE") return *value = l.mode_x_scale, 1;
  if (n == "Y DATA SCALE") return *value = l.mode_y_scale, 1;
  if (n == "DATA RESOLUTION" && !l.resolution_unanswered) return *value = m->bits, 1;
  if (n == "MAN SHUTTER") return *value = l.shutter, 1;
  if (n == "HORZ. PERIOD") return *value = 800, 1;
  if (n == "VERT. PERIOD") return *value = 525, 1;
  if (n == "PIXEL CLOCK") return *value = 800.0 * 525 * m->rate, 1;
  if (n == "READOUT CLOCKS") return *value = 800.0 * 525, 1;
  if (n == "DATA INTERLACE") return *value = 0, 1;
  if (n == "MEAS INTEGRATION PERIOD" && l.meas_integration > 0) return *value = l.meas_integration, 1;
  return fail(l, kErrMissingParameter);
}
SIM_EXPORT int AcqInputModeSet(const char*, void*) { return fail(lib(), kErrInvalidParameter); }

SIM_EXPORT int GetLastAcqError() {
  Library& l = lib();
  int e = l.last_error;
  l.last_error = 0;
  return e;
}

// ---- the tests' controls ----

SIM_EXPORT SimWorld* SimAcqWorld() { return &lib().world; }
SIM_EXPORT SimClock* SimAcqClock() { return &lib().clock; }

// Knobs: "secondary" (0/1, takes effect at the next initialisation), "init_fails" (0/1),
// "live_fails" (0/1: the camera's modes stop answering once the start-up is done),
// "lost_frame", "timeout_frame", "never_frame" (a grab frame number, -1 = none), "lost_repeats"
// (how many grabs in a row lose lost_frame, 1 unless set), "first_frame_delay" (seconds a grab's
// first frame comes after the grab began; a read of it that waits less times out), "live_ratio" (camera frames per live read, 1 unless set), "live_frame" (the number of the next
// live frame, which decides its noise), "grab_noise" (0/1: every grab its own noise), "last_error"
// (the code GetLastAcqError answers next), "lose_live" (0/1: every live frame is missed), "live_timeouts"
// (the next that many live reads time out), "mega" (a 1024 x 1024 mode in slot 0, at the next
// initialisation), "one_mode" (the primary camera's full mode alone, at the next initialisation), "full_rate" and "half_rate" (the frame rates of the primary camera's two
// modes, Hz, at the next initialisation), "full_shutter" (the "MAN SHUTTER" value of a full
// exposure, 1 unless set), "mode_x_scale" and "mode_y_scale" (the data scale every mode answers, 1
// unless set), "resolution_unanswered" (0/1: the modes do not answer "DATA RESOLUTION"),
// "meas_integration" (the "MEAS INTEGRATION PERIOD" every mode answers, ms; 0, unanswered, unless set), "cache" (frames rendered once, then copied), "reset"; and the world's
// "radius", "tilt_x", "tilt_y", "piston" (metres, radians), the single-frame tilt carrier's
// "carrier_fringes" (fringes across the width) and "carrier_angle" (degrees), "light" (fraction),
// "noise" (counts rms), "pzt_sensitivity" (metres the PZT moves per drive count at full gain) and "pzt_epsilon"
// (its miscalibration), "sys_mag" (the system magnification: the world's pitch is the primary
// camera's sensor pixel over it, a delivered pixel of a binned mode that many of them, seen),
// "pitch" (the part's pitch itself, metres, in every mode, over sys_mag), the
// light source's knobs (apply_light_source_knob) and the nulling bench's (apply_null_bench_knob).
// A program run outside the tests sets them in its initialisation file (read_knob_file).
SIM_EXPORT int SimAcqControl(const char* knob, double value) {
  Library& l = lib();
  std::lock_guard<std::mutex> g(l.lock);
  return apply_knob(l, knob ? knob : "", value);
}

namespace {

// The light source's knobs: its output as a share of what the light control expects
// ("source_output"), its death ("source_dies_at", seconds of the world's clock, and
// "source_dying_seconds", the fall's time constant) and its flicker ("flicker_amplitude", a
// share, at "flicker_hz").
bool apply_light_source_knob(SimWorld& w, const std::string& k, double value) {
  if (k == "source_output" && value >= 0) w.source_output = value;
  else if (k == "source_dies_at") w.source_dies_at = value;
  else if (k == "source_dying_seconds" && value >= 0) w.source_dying_seconds = value;
  else if (k == "flicker_amplitude" && value >= 0 && value <= 1) w.flicker_amplitude = value;
  else if (k == "flicker_hz" && value >= 0) w.flicker_hz = value;
  else return false;
  return true;
}

// The nulling bench's knobs: "null_bench" (0/1), "null_x_tilt" and "null_y_tilt" (radians per
// inch of the X and Y axes), "null_curvature" (per metre per inch of Z), "null_x0", "null_y0",
// "null_z0" (where the axes stand for the world's own surface, inches), "null_bend" (per inch) and
// "null_z_second" (a second null that far from null_z0 along Z, inches: a sphere's confocal
// position one radius from its cat's eye; 0 none) and "null_z_scale" (the Z axis's hidden scale
// error: the stage travels 1 + that times what its counts say, from null_z0).
bool apply_null_bench_knob(SimWorld::NullBench& b, const std::string& k, double value) {
  if (k == "null_bench") b.on = value != 0;
  else if (k == "null_x_tilt") b.x_tilt = value;
  else if (k == "null_y_tilt") b.y_tilt = value;
  else if (k == "null_curvature") b.curvature = value;
  else if (k == "null_x0") b.x0 = value;
  else if (k == "null_y0") b.y0 = value;
  else if (k == "null_z0") b.z0 = value;
  else if (k == "null_bend") b.bend = value;
  else if (k == "null_z_second") b.z_second = value;
  else if (k == "null_z_scale") b.z_scale = value;
  else return false;
  return true;
}

int apply_knob(Library& l, const std::string& k, double value) {
  if (k == "secondary") l.secondary = value != 0;
  else if (k == "init_fails") l.init_fails = value != 0;
  else if (k == "live_fails") l.live_fails = value != 0;
  else if (k == "lost_frame") l.lost_frame = int64_t(value), l.lost_left = l.lost_repeats;
  else if (k == "live_frame") l.live_frame = int64_t(value);
  else if (k == "live_ratio" && value >= 1) l.live_ratio = value;
  else if (k == "lost_repeats") l.lost_repeats = l.lost_left = int(value);
  else if (k == "timeout_frame") l.timeout_frame = int64_t(value);
  else if (k == "never_frame") l.never_frame = int64_t(value);
  else if (k == "first_frame_delay" && value >= 0) l.first_frame_delay = value;
  else if (k == "last_error") l.last_error = int(value);
  else if (k == "mega") l.mega = value != 0;
  else if (k == "one_mode") l.one_mode = value != 0;
  else if (k == "full_rate" && value > 0) l.full_rate = value;
  else if (k == "half_rate" && value > 0) l.half_rate = value;
  else if (k == "full_shutter" && value > 0) l.full_shutter = value;
  else if (k == "cache") l.cache = value != 0, l.cached_w = l.cached_h = 0;
  else if (k == "display_type") l.display_type = int(value);
  else if (k == "display_width") l.display_w = int(value);
  else if (k == "display_height") l.display_h = int(value);
  else if (k == "onboard_proc") l.onboard_proc = int(value);
  else if (k == "reported_modes") l.reported_modes = int(value);
  else if (k == "mode_x_scale" && value > 0) l.mode_x_scale = value;
  else if (k == "mode_y_scale" && value > 0) l.mode_y_scale = value;
  else if (k == "resolution_unanswered") l.resolution_unanswered = value != 0;
  else if (k == "meas_integration") l.meas_integration = value;
  else if (k == "lose_live") l.lose_live = value != 0;
  else if (k == "live_timeouts" && value >= 0) l.live_timeouts = int(value);
  else if (k == "grab_noise") l.grab_noise = value != 0;
  // The world the frames show: the surface, the light and the phase shifter's sensitivity.
  else if (k == "radius") l.world.radius = value;
  else if (k == "tilt_x") l.world.tilt_x = value;
  else if (k == "tilt_y") l.world.tilt_y = value;
  else if (k == "piston") l.world.piston = value;
  else if (k == "carrier_fringes") l.world.carrier_fringes = value;
  else if (k == "carrier_angle") l.world.carrier_angle = value * std::numbers::pi / 180;
  else if (k == "light") l.world.light = value;  // settled: a program run starts the world here
  else if (k == "noise") l.world.noise = value;
  else if (k == "pzt_sensitivity") l.world.kappa = value;
  else if (k == "pzt_epsilon") l.world.epsilon = value;
  // A white-light profiler: the broadband source's mean wavelength and band, and the PIFOC's
  // focus travel per drive count of the ramps the bridge plays.
  else if (k == "white_light") l.world.white_light = value != 0;
  else if (k == "wl_mean" && value > 0) l.world.wl_mean = value;
  else if (k == "wl_band" && value > 0) l.world.wl_band = value;
  else if (k == "pifoc_sensitivity") l.world.pifoc_m_per_count = value;
  else if (apply_surface_knob(l.world, k, value)) return 1;
  else if (apply_light_source_knob(l.world, k, value)) return 1;
  else if (apply_null_bench_knob(l.world.null_bench, k, value)) return 1;
  else if (k == "pitch" && value > 0) l.pitch = l.world.pitch = value;
  else if (k == "sys_mag" && value > 0) {
    l.sys_mag = value;
    if (l.pitch == 0) l.world.pitch = kPrimaryPixelSize / value;
  }
  else if (k == "reset") {
    l.world = SimWorld{};
    l.secondary = l.init_fails = l.live_fails = l.started_up = l.mega = l.one_mode = l.cache = l.lose_live = l.grab_noise = false;
    l.display_type = l.display_w = l.display_h = l.onboard_proc = l.live_timeouts = 0;
    l.reported_modes = -1;
    l.mode_x_scale = l.mode_y_scale = 1;
    l.resolution_unanswered = false;
    l.meas_integration = 0;
    l.x_scale = l.y_scale = 1;
    l.lost_frame = l.timeout_frame = l.never_frame = -1;
    l.first_frame_delay = 0;
    l.live_ratio = 1;
    l.lost_repeats = 1;
    l.grab_light = -1;
    l.trigger_mode = l.data_skip = 1;
    l.full_rate = 30, l.half_rate = 60, l.full_shutter = 1;
    l.pitch = l.sys_mag = 0;
    l.graphics.clear();
    l.graphics_images.clear();
    l.overlay.clear();
    l.overlay_w = l.overlay_h = 0;
    l.frame_focus.clear();
    l.surface_path.clear();
    l.surface_stamp = -1;
  } else return 0;
  return 1;
}

constexpr double kDegree = std::numbers::pi / 180;

// The surfaces a scenario describes (its [world] keys, tools/scenarios/README): a step in any
// direction, a ripple, a random texture, a round aperture, a second surface and the camera's shot
// noise; lengths in metres, angles in degrees. 0 when the knob is none of them.
int apply_gauge_knob(SimWorld::GaugePart& g, const std::string& k, double value);

int apply_surface_knob(SimWorld& w, const std::string& k, double value) {
  if (k == "step_height") w.step_height = value, w.step_line = true;
  else if (k == "step_position") w.step_position = value, w.step_line = true;
  else if (k == "step_angle") w.step_angle = value * kDegree, w.step_line = true;
  else if (k == "step_reflectivity") w.step_reflectivity = value;
  else if (k == "ripple_amplitude") w.ripple_amplitude = value;
  else if (k == "ripple_period") w.ripple_period = value;
  else if (k == "ripple_angle") w.ripple_angle = value * kDegree;
  else if (k == "texture_rms") w.texture_rms = value;
  else if (k == "texture_seed") w.texture_seed = uint64_t(value);
  else if (k == "aperture_x") w.field_stop.x0 = value;
  else if (k == "aperture_y") w.field_stop.y0 = value;
  else if (k == "aperture_radius") w.field_stop.radius = value;
  else if (k == "aperture_outside") w.field_stop.outside = value;
  else if (k == "second_height") w.second_height = value;
  else if (k == "second_reflectivity") w.second_reflectivity = value;
  else if (k == "full_well" && value >= 0) w.full_well = value;
  else return apply_gauge_knob(w.gauge_part, k, value);
  return 1;
}

// The flatness gauge's part (SimWorld::GaugePart): a part of this thickness between the gauge's
// two halves, each face's form, the wedge between them by magnitude and direction, and where the
// two axes stand when each half sees the reference in focus. 0 when the knob is none of them.
// Each face's material (the key's last letter names the face): n and k give its phase change on
// reflection unless that is given itself; its dispersion in radians. 0 when the knob is none of
// them.
int apply_gauge_material_knob(SimWorld::GaugePart& g, const std::string& k, double value) {
  const size_t cut = k.size() >= 2 ? k.size() - 2 : 0;
  if (cut == 0 || (k.compare(cut, 2, "_a") != 0 && k.compare(cut, 2, "_b") != 0)) return 0;
  const bool a = k.back() == 'a';
  const std::string what = k.substr(0, cut);
  double& n = a ? g.n_a : g.n_b;
  double& kk = a ? g.k_a : g.k_b;
  double& pcor = a ? g.pcor_a : g.pcor_b;
  bool& given = a ? g.pcor_given_a : g.pcor_given_b;
  if (what == "gauge_n" || what == "gauge_k") {
    (what == "gauge_n" ? n : kk) = value;
    if (!given) pcor = sim_fresnel_pcor(n, kk);
  } else if (what == "gauge_pcor") {
    pcor = value, given = true;
  } else if (what == "gauge_disper") {
    (a ? g.disper_a : g.disper_b) = value;
  } else {
    return 0;
  }
  return 1;
}

int apply_gauge_knob(SimWorld::GaugePart& g, const std::string& k, double value) {
  const double wedge = std::hypot(g.wedge_x, g.wedge_y);
  const double angle = wedge > 0 ? std::atan2(g.wedge_y, g.wedge_x) : g.wedge_angle;
  if (k == "gauge_part") g.on = g.part_in = value != 0;
  else if (k == "gauge_thickness") g.thickness = value;
  else if (k == "gauge_radius_a") g.radius_a = value;
  else if (k == "gauge_radius_b") g.radius_b = value;
  else if (k == "gauge_tilt_x") g.tilt_x = value;
  else if (k == "gauge_tilt_y") g.tilt_y = value;
  else if (k == "gauge_wedge") g.wedge_x = value * std::cos(angle), g.wedge_y = value * std::sin(angle);
  else if (k == "gauge_wedge_angle") {
    g.wedge_angle = value * kDegree;
    g.wedge_x = wedge * std::cos(g.wedge_angle), g.wedge_y = wedge * std::sin(g.wedge_angle);
  } else if (k == "gauge_zero_left") g.zero_left = value;
  else if (k == "gauge_zero_right") g.zero_right = value;
  else return apply_gauge_material_knob(g, k, value);
  return 1;
}

// A surface given as a data file: heights in metres, whitespace apart, one row of the part a
// line from the top, every row as long; false (and the world as it was) when the file cannot be
// read or its rows differ in length.
bool load_surface_file(SimWorld& w, const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::vector<double> values;
  int width = -1, rows = 0;
  std::string line;
  while (std::getline(in, line)) {
    const char* p = line.c_str();
    int n = 0;
    for (char* end = nullptr;; p = end) {
      const double v = std::strtod(p, &end);
      if (end == p) break;
      values.push_back(v), ++n;
    }
    if (n == 0) continue;
    if (width >= 0 && n != width) return false;
    width = n, ++rows;
  }
  if (rows == 0) return false;
  w.surface_map = std::move(values);
  w.surface_map_w = width, w.surface_map_h = rows;
  ++w.surface_map_serial;
  return true;
}

// The scenario's surface file read again when it changed since it was last read (a file that
// cannot be read leaves the world as it was, and is reported once per change).
void refresh_surface_file(Library& l) {
  if (l.surface_path.empty()) return;
  std::error_code ec;
  const auto when = std::filesystem::last_write_time(l.surface_path, ec);
  const uintmax_t bytes = ec ? 0 : std::filesystem::file_size(l.surface_path, ec);
  const int64_t stamp = ec ? -2 : int64_t(when.time_since_epoch().count());
  if (stamp == l.surface_stamp && bytes == l.surface_bytes) return;
  l.surface_stamp = stamp, l.surface_bytes = bytes;
  std::lock_guard<SimWorldGuard> hold(l.world.guard);
  if (ec || !load_surface_file(l.world, l.surface_path))
    std::fprintf(stderr, "libDuVud: cannot read the surface file %s\n", l.surface_path.c_str());
}

// The knobs of a program run outside the tests: the "[Simulation]" section of the library's
// initialisation file (in the folder VODIDARES names), one "knob = number" a line, read at every
// initialisation, and "surface_file = path" (relative to that folder). The reset is no knob
// there; a knob the library does not know is reported on the standard error.
void read_knob_file(Library& l, const char* ini) {
  const char* dir = std::getenv("VODIDARES");
  if (!ini || !*ini || !dir) return;
  const std::string path = std::strchr(ini, '/') ? std::string(ini) : std::string(dir) + "/" + ini;
  std::ifstream in(path);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == ';' || line[first] == '#') continue;
    if (line[first] == '[') {
      inside = line.compare(first, 12, "[Simulation]") == 0;
      continue;
    }
    const size_t eq = line.find('=');
    if (!inside || eq == std::string::npos) continue;
    auto trim = [](std::string t) {
      const size_t a = t.find_first_not_of(" \t\r"), b = t.find_last_not_of(" \t\r");
      return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
    };
    const std::string knob = trim(line.substr(0, eq)), number = trim(line.substr(eq + 1));
    if (knob == "surface_file") {
      l.surface_path = !number.empty() && number[0] == '/' ? number : std::string(dir) + "/" + number;
      l.surface_stamp = -1;
      refresh_surface_file(l);
      continue;
    }
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (knob != "reset" && !number.empty() && end && *end == '\0' && !apply_knob(l, knob, value))
      std::fprintf(stderr, "libDuVud: unknown knob %s\n", knob.c_str());
  }
}

}  // namespace

// The focus (metres) of grab frame k of a white-light scan as last rendered; NaN when none was.
SIM_EXPORT double SimAcqFrameFocus(int64_t k) {
  const Library& l = lib();
  return k >= 0 && size_t(k) < l.frame_focus.size() ? l.frame_focus[size_t(k)] : std::nan("");
}

SIM_EXPORT int64_t SimAcqChangingCalls() { return lib().changing_calls; }
// Whether the camera runs continuously, as live video has it.
SIM_EXPORT int SimAcqLive() { return lib().command == kAcqContinuous ? 1 : 0; }
// The number of frame-set grabs begun since the library was loaded.
SIM_EXPORT int64_t SimAcqGrabs() { return lib().grab_serial; }
// The light fraction the last grab frame read was rendered at (-1 before any).
SIM_EXPORT double SimAcqGrabLight() { return lib().grab_light; }
// The device's current settings by name ("X DATA SCALE", "DATA SKIP", "TRIGGER MODE", ...).
SIM_EXPORT double SimAcqSetting(const char* name) {
  double v = -1;
  AcqDeviceQuery(name, &v);
  return v;
}

SIM_EXPORT int SimAcqGraphicsCount() { return int(lib().graphics.size()); }
// The image bytes the command carried (up to cap of them); answers how many it carried.
SIM_EXPORT int64_t SimAcqGraphicsImage(int index, uint8_t* out, int64_t cap) {
  const Library& l = lib();
  if (index < 0 || size_t(index) >= l.graphics_images.size()) return 0;
  const std::vector<uint8_t>& b = l.graphics_images[size_t(index)];
  if (out) std::memcpy(out, b.data(), size_t(std::min<int64_t>(cap, int64_t(b.size()))));
  return int64_t(b.size());
}
// The monitor's overlay: its size packed (width << 16 | height), and a pixel (-1 outside).
SIM_EXPORT int32_t SimAcqOverlayExtent() { return lib().overlay_w << 16 | lib().overlay_h; }
SIM_EXPORT int SimAcqOverlayPixel(int x, int y) {
  const Library& l = lib();
  if (x < 0 || y < 0 || x >= l.overlay_w || y >= l.overlay_h) return -1;
  return l.overlay[size_t(y) * size_t(l.overlay_w) + size_t(x)];
}
SIM_EXPORT int SimAcqGraphicsGet(int index, uint8_t out[sizeof(acqGraphicsCommand)]) {
  Library& l = lib();
  if (index < 0 || size_t(index) >= l.graphics.size()) return 0;
  std::memcpy(out, l.graphics[size_t(index)].data(), sizeof(acqGraphicsCommand));
  return 1;
}

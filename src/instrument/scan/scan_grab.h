// The frame grabbing of a white-light scan: the scan axis's start and stop steps, the NORM grab
// (a small frame ring and the discriminator in line), the RAM grab (every frame into memory, the
// discriminator on a worker thread or after the grab), the on-board grab (the frame grabber
// discriminates), the discriminator's choice, and the module's buffers.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"
#include "core/scan_discriminators.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/scan/scan_acquire.h"

// A discriminator: (pixels n, queue size q, frame i, frame i, frame i - 2s, peak frames, queue,
// contrasts, extra). extra is the bail-out record or, for focus sampling, the row length.
using discrFunc = void (*)(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier,
                           int32_t* pfn, void* queue, uint16_t* contrast, void* extra);

// The kernels under the names the scan chooses them by.
void discr_peak_diff8(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier, int32_t* pfn,
                      void* queue, uint16_t* contrast, void* extra);
void discr_peak_diff16(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier, int32_t* pfn,
                       void* queue, uint16_t* contrast, void* extra);
void discr_peak_diff8_pts(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier,
                          int32_t* pfn, void* queue, uint16_t* contrast, void* extra);
void discr_peak_diff16_pts(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier,
                           int32_t* pfn, void* queue, uint16_t* contrast, void* extra);
void discr_abs_diff8(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier, int32_t* pfn,
                     void* queue, uint16_t* contrast, void* extra);
void discr_focus_sample8(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier,
                         int32_t* pfn, void* queue, uint16_t* contrast, void* extra);
void discr_peak_only8(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier, int32_t* pfn,
                      void* queue, uint16_t* contrast, void* extra);
void discr_peak_only16(int32_t n, int32_t q, int32_t i, const uint32_t* cur, const uint32_t* earlier, int32_t* pfn,
                       void* queue, uint16_t* contrast, void* extra);

extern discrFunc gl_discr_func;
bool discr_is_bailout(discrFunc f);
int select_discr_func(const fda_anal* fda, int mode, int focus, int bailout, int bytes);

// What the grabber and the discriminator loop share. The counters are written by one side each
// and read by the other while both run: atomics.
struct discr_info {
  std::atomic<int32_t> to_process;  // -1 stops the worker
  std::atomic<int32_t> available;
  int32_t n, q, s;
  void* const* frames;  // per frame, its pixels
  void* queue;
  int32_t* pfn;
  uint16_t* contrast;
  int32_t focus;
  bailout_info* bail;
  int32_t row_len;
  std::atomic<int32_t> done;
};
int run_discr_func(discr_info* d);

// One grab's arguments. A null ramp is a motor scan.
struct scanGrab {
  const rampInfo* ramp;
  int32_t ramp_index;
  windowInfo window;
  int32_t z_axis;
  float pre_start, start, end;  // inches
  uint16_t approach_speed, scan_speed;
  int32_t settle_ms;
  int32_t focus;
  uint16_t* ref_dest;  // the reference frame's 16-bit destination, or none
  void* queue;         // q planes of n pixels
  int32_t n, q;
  int32_t* pfn;
  uint16_t* contrast;
  int32_t frames;      // in: the scan's; out: those kept (a stop-early scan keeps fewer)
  int32_t s;           // frame step
  double bail_fraction;
  int32_t stop_early;
  int32_t bytes, bits;
};

// Moves Z to a position (inches), waits the controller's settle delay, then waits for it to stop.
int ac_vk_move_z(sysInfo* si, const scanGrab* g, float to);
int acquire_norm(sysInfo* si, scanGrab* g);
int acquire_to_ram(sysInfo* si, scanGrab* g, int mode);
// The frame grabber discriminates (8-bit modes only): its queue, peak frames and contrasts.
int acquire_onboard(sysInfo* si, scanGrab* g);
int alloc_globals(sysInfo* si, int32_t frames, const windowInfo* w, int32_t bytes, int32_t bits);

// Scans of at least this many pixels (640 x 480) start the discriminator worker below normal
// priority until a worker that fell behind lowers it.
constexpr int32_t kWorkerThresholdStart = 307200;

// The module state (one per process).
struct acVkGlobals {
  bool initialised = false, scan_present = false, pfn_valid = false, contrast_valid = false, last_ram = false;
  // All frames of a RAM scan in one block, sized in 64 bits.
  uint8_t* pxf = nullptr;
  uint64_t pxf_bytes = 0;
  fbmat pxfbuf{};           // a view of the block: one bucket per frame
  void** fdata = nullptr;   // per frame, its pixels
  int32_t frame_slots = 0;
  windowInfo built_win{};
  int32_t built_frames = 0, built_bytes = 0;
  fbmat queue{};
  datamat pfn{};
  shortmat contrast{};
  mask msk{};
  shortmat region{};
  swliScanHeader hdr{};
  uint8_t sw[kSwInfoBytes]{};
  int32_t worker_threshold = kWorkerThresholdStart;
  int64_t norm_grabs = 0, ram_grabs = 0;
  // Whether the last worker ran below normal priority (for the tests).
  bool worker_below_normal = false;
};
acVkGlobals& ac_vk_globals();
void ac_vk_init_globals();

#include "instrument/frame_grabber.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/acq_manager.h"
#include "instrument/camera_control.h"
#include "instrument/light_level_control.h"

namespace {

// Frame-buffer copies from the main thread and the workers go one at a time.
std::timed_mutex g_copy_lock;

int mapped(const char* op, const char* what, int fallback) {
  tb_printf("%s: %s\n", op, what);
  int e = acq_get_last_error();
  return e ? e : fallback;
}


}  // namespace

int pl_grab_frames(sysInfo* si, int count, int flag) {
  const char* op = "pl_grab_frames";
  const AcqLibrary* L = acq_library();
  if (!L || !si->openInputMode) {
    tb_printf("%s: acquisition device not open for grabbing\n", op);
    return ERR_ACQ_DEVICE_CLOSE;
  }
  // A device left open in the live mode grabs in the acquisition mode all the same.
  if (si->primaryCameraActive && uint32_t(si->openInputMode) != si->modeIds[si->acqModeSlot])
    if (int e = pl_device_setup(si, si->primaryCamera, si->modeIds[si->acqModeSlot], 1)) return e;
  if (int e = pl_mode_setup(si, 0)) return e;
  // The HLF board integrates for the mode's measuring period, and its camera gate, closed by the
  // last stop, opens again for the grab.
  if (si->board_type == kBoardHlf) {
    double ms = 0;
    if (L->AcqInputModeQuery("MEAS INTEGRATION PERIOD", &ms) && ms != 0) {
      (void)acq_device_set("INTEGRATION PERIOD", ms);
      if (!pl_board_link.set_exposure || !pl_board_link.camera_enable) return ERR_WRONG_INSTR_BOARD;
      if (int e = pl_board_link.set_exposure(si, pl_integration_code(ms / 1000))) return e;
      if (int e = pl_board_link.camera_enable(si, 1)) return e;
    } else {
      tb_printf("%s: integration period cannot be set\n", op);
    }
  }
  // Each call builds its own request: no record is shared between threads.
  acqStartRequest start{};
  start.command = kAcqGrabFrames;
  start.count = count;
  start.flag = flag;
  if (!L->AcquireStart(&start)) return mapped(op, "cannot start grabbing", ERR_INVALID_PARAM);
  return 0;
}

// The device writes the stored window in its current mode's pixels: a target whose elements are
// narrower, or whose bucket cannot hold that many bytes, would be overrun. A mode that does not
// tell its resolution cannot be judged and is read as before.
static int refuse_unfit_target(const char* op, const AcqLibrary* L, const fbmat* dest) {
  double bits = 0;
  if (!L->AcqInputModeQuery("DATA RESOLUTION", &bits) || bits <= 0) return 0;
  const int mode_bytes = (int(bits) + 7) / 8;
  if (dest->elem_size < mode_bytes) {
    tb_printf("%s: frame buffer element size %d is below the mode's %d bytes per pixel\n", op,
              int(dest->elem_size), mode_bytes);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  const int64_t needed = int64_t(dest->stored.width) * dest->stored.height * mode_bytes;
  const int64_t held = dest->separate_blocks ? dest->alloc_blocksize : dest->alloc_size;
  if (held > 0 && needed > held) {
    tb_printf("%s: frame buffer holds %lld bytes, the frame needs %lld\n", op, (long long)held,
              (long long)needed);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  return 0;
}

static int read_into(sysInfo* si, const char* op, fbmat* dest, void* pixels, int command, int frame,
                     int timeout_ms) {
  const AcqLibrary* L = acq_library();
  if (!L) return ERR_ACQ_DEVICE_CLOSE;
  if (int e = refuse_unfit_target(op, L, dest)) return e;
  acqReadRequest r{};
  r.command = command;
  r.frame = frame;
  r.timeout_ms = timeout_ms;
  r.x = dest->stored.x;
  r.y = dest->stored.y;
  r.width = dest->stored.width;
  r.height = dest->stored.height;
  r.one = 1;
  r.dest = pixels;
  if (!L->ReadDevice(&r)) {
    const int e = mapped(op, "error reading device", ERR_ACQ_READ);
    // A CAN bridge that missed the camera's frames is told to recover its trigger.
    if (e == ERR_ACQ_TIMEOUT && si && pl_board_link.can_frame_timeout) (void)pl_board_link.can_frame_timeout(si);
    return e;
  }
  return 0;
}

int pl_copy_frame(sysInfo* si, fbmat* dest, int frame, int timeout_s) {
  if (frame < -1) {
    tb_printf("pl_copy_frame: invalid frame number = %d\n", frame);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  return read_into(si, "pl_copy_frame", dest, dest->matrix, frame == -1 ? kAcqContinuous : kAcqReadFrame, frame < 0 ? 0 : frame,
                   timeout_s * 1000);
}

int pl_copy_fb(sysInfo* si, fbmat* dest) {
  // A bounded wait: a copy that cannot get the lock in 10 s reports it rather than hanging. By the
  // system clock: a wait by the steady one takes the lock through pthread_mutex_clocklock, which
  // the thread sanitizer of clang 14 does not see, so that it reports every unlock as wrong.
  if (!g_copy_lock.try_lock_until(std::chrono::system_clock::now() + std::chrono::seconds(10)))
    return ERR_ACQ_DEVICE_BUSY;
  int e;
  if (dest->n_buckets >= 2) {
    tb_printf("pl_copy_fb: only one frame copy allowed\n");
    e = ERR_PARAM_OUT_OF_RANGE;
  } else {
    e = read_into(si, "pl_copy_fb", dest, dest->matrix, kAcqContinuous, 0, 1000);
  }
  g_copy_lock.unlock();
  return e;
}

void pl_stop(sysInfo* si) {
  (void)llc_can_agc_stop(si);
  if (const AcqLibrary* L = acq_library()) L->AcquireStop();
  // The HLF board gates its camera: a stopped grab closes the gate.
  if (si->board_type == kBoardHlf && pl_board_link.camera_enable) (void)pl_board_link.camera_enable(si, 0);
  si->acqRunning = 0;
}

int fg_grab_buckets(sysInfo* si, fbmat* dest, int count, int timeout_s) {
  if (!dest || count < 1 || dest->n_buckets < count || !dest->blocks) return ERR_INVALID_PARAM;
  bool live = si->acqRunning;
  if (live) fg_set_live(si, 0);
  int e = pl_grab_frames(si, count, 0);
  for (int k = 0; !e && k < count; ++k)
    e = read_into(si, "pl_copy_frame", dest, dest->blocks[k], kAcqReadFrame, k, timeout_s * 1000);
  pl_stop(si);
  // Live video comes back on every path, the failing ones included.
  if (live) {
    int back = fg_set_live(si, 1);
    if (!e) e = back;
  }
  return e;
}

int pl_set_shutter(sysInfo* si, double value) {
  if (!si->instOn || !si->primaryCameraActive) return 0;
  if (!acq_library()) return ERR_ACQ_DEVICE_CLOSE;
  if (!acq_device_set("MAN SHUTTER", value)) {
    tb_printf("pl_set_shutter: error setting shutter value = %g\n", value);
    int e = acq_get_last_error();
    return e ? e : ERR_INVALID_PARAM;
  }
  return 0;
}

int pl_get_shutter(sysInfo* si, double* value) {
  *value = 0;
  if (si->instOn != 1) return 0;
  if (!acq_library()) return ERR_ACQ_DEVICE_CLOSE;
  if (!acq_library()->AcqInputModeQuery("MAN SHUTTER", value))
    return mapped("pl_get_shutter", "error getting shutter value", ERR_INVALID_PARAM);
  return 0;
}

int pl_set_gain(sysInfo* si, int gain) {
  if (si->instOn != 1) return 0;
  if (!acq_library()) return ERR_ACQ_DEVICE_CLOSE;
  if (!acq_device_set("CHAB_GAIN", double(gain))) {
    tb_printf("pl_set_gain: error setting camera gain value = %g\n", double(gain));
    int e = acq_get_last_error();
    return e ? e : ERR_INVALID_PARAM;
  }
  return 0;
}

// ---- on-board processing ----

namespace {

// The start's request, kept until the start runs (possibly on its own thread), and that thread.
acqStartRequest g_onboard_start{};
std::atomic<int> g_onboard_result{0};
// A start left running at exit is waited for, never abandoned.
struct StartThread {
  std::thread t;
  ~StartThread() {
    if (t.joinable()) t.join();
  }
} g_onboard_thread;

int run_onboard_start() {
  const AcqLibrary* L = acq_library();
  if (!L) return ERR_ACQ_DEVICE_CLOSE;
  acqStartRequest r = g_onboard_start;
  return L->AcquireStart(&r) ? 0 : acq_get_last_error();
}

int read_onboard(sysInfo* si, int command, const windowInfo* w, void* data, int32_t timeout_ms) {
  if (!w || !data) return ERR_INVALID_PARAM;
  acqReadRequest r{};
  r.command = command;
  r.timeout_ms = timeout_ms;
  r.width = w->width;
  r.height = w->height;
  r.dest = data;
  return pl_read_onboard_result(si, &r);
}

}  // namespace

int pl_start_onboard_proc(sysInfo* si, int32_t parameter, const windowInfo* w, bool on_thread) {
  if (!si || !si->onboardProc || !w) return ERR_INVALID_PARAM;
  if (g_onboard_thread.t.joinable()) g_onboard_thread.t.join();
  g_onboard_start = acqStartRequest{};
  g_onboard_start.command = kAcqOnBoard;
  g_onboard_start.count = parameter;
  g_onboard_start.x = w->x;
  g_onboard_start.y = w->y;
  g_onboard_start.width = w->width;
  g_onboard_start.height = w->height;
  if (!on_thread) return g_onboard_result = run_onboard_start();
  try {
    g_onboard_thread.t = std::thread([] { g_onboard_result = run_onboard_start(); });
  } catch (const std::system_error&) {
    return ERR_INVALID_PARAM;
  }
  return 0;
}

int pl_read_onboard_result(sysInfo*, acqReadRequest* request) {
  if (!request || request->command < kAcqOnBoardQueue || request->command > kAcqOnBoardContrast)
    return ERR_INVALID_PARAM;
  const AcqLibrary* L = acq_library();
  if (!L) return ERR_ACQ_DEVICE_CLOSE;
  if (!L->ReadDevice(request)) return mapped("pl_read_onboard_result", "error reading device", ERR_ACQ_READ);
  return 0;
}

int pl_stop_onboard_proc(sysInfo* si) {
  if (int e = llc_can_agc_stop(si)) return e;
  const AcqLibrary* L = acq_library();
  if (!L) return ERR_ACQ_DEVICE_CLOSE;
  return L->AcquireStop() ? 0 : acq_get_last_error();
}

int fg_onboard_start(sysInfo* si, int32_t queue_size, int32_t frames, const windowInfo* w, bool on_thread) {
  if (frames < 1 || frames > kAcqOnBoardMaxFrames || queue_size < 1 || queue_size > frames)
    return ERR_PARAM_OUT_OF_RANGE;
  return pl_start_onboard_proc(si, acq_onboard_parameter(frames, queue_size), w, on_thread);
}

int fg_onboard_wait(sysInfo*) {
  if (g_onboard_thread.t.joinable()) g_onboard_thread.t.join();
  return g_onboard_result;
}

int fg_read_onboard_queue(sysInfo* si, const windowInfo* w, void* data, int32_t timeout_ms) {
  return read_onboard(si, kAcqOnBoardQueue, w, data, timeout_ms);
}

int fg_read_onboard_pfn(sysInfo* si, const windowInfo* w, uint16_t* data, int32_t timeout_ms) {
  return read_onboard(si, kAcqOnBoardPeaks, w, data, timeout_ms);
}

int fg_read_onboard_contrast(sysInfo* si, const windowInfo* w, uint16_t* data, int32_t timeout_ms) {
  return read_onboard(si, kAcqOnBoardContrast, w, data, timeout_ms);
}

#include "instrument/frame_grabber.h"

#include <cstring>
#include <mutex>

#include "core/fs/config_dirs.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/acq_manager.h"

namespace {

// Frame-buffer copies from the main thread and the workers go one at a time.
std::timed_mutex g_copy_lock;

int mapped(const char* op, const char* what, int fallback) {
  tb_printf("%s: %s\n", op, what);
  int e = acq_get_last_error();
  return e ? e : fallback;
}

void choose_slots(sysInfo* si) {
  int live = 0, acq = 0;
  if (si->primaryModeCount > 1) {
    switch (si->cameraType) {
      case 1: case 6: case 8: case 9: case 13: case 19: case 20: case 23: case 29: case 11:
        live = acq = 1;
        break;
      case 2: case 3:
        live = 1, acq = 0;
        break;
      case 12:
        live = acq = (si->system_type == 24 || si->system_type == 25) ? 0 : 1;
        break;
      default:
        break;
    }
  }
  si->liveModeSlot = int8_t(live);
  si->acqModeSlot = int8_t(acq);
}

void read_mode(sysInfo* si, bool live) {
  const AcqLibrary* L = acq_library();
  int slot = live ? si->liveModeSlot : si->acqModeSlot;
  int16_t w = si->modeSizes[slot][0], h = si->modeSizes[slot][1];
  if (live) si->liveWidth = w, si->liveHeight = h;
  else si->acqWidth = w, si->acqHeight = h;
  si->camera_rate = si->modeRates[slot];
  double v = 0;
  if (L->AcqInputDeviceQuery("PIXEL SIZE", &v)) si->pixelSize = v;
  if (L->AcqInputModeQuery("PIXEL CLOCK", &v)) si->pixelClock = v * 1e-6;
  if (L->AcqInputModeQuery("HORZ. PERIOD", &v)) si->horzPeriod = int32_t(v);
  if (L->AcqInputModeQuery("VERT. PERIOD", &v)) si->vertPeriod = int32_t(2 * v);
  if (L->AcqInputModeQuery("DATA INTERLACE", &v)) si->interlaced = v > 0;
  si->integrationPeriod = si->modeParams[slot];
}

int set_device_double(const char* name, double v) {
  return acq_library()->AcqDeviceSet(name, &v);
}

}  // namespace

int pl_device_setup(sysInfo* si, uint32_t mode_id) {
  const char* op = "pl_device_setup";
  const AcqLibrary* L = acq_library();
  if (!L) return ERR_ACQ_DEVICE_CLOSE;
  if (si->openInputMode) {
    L->CloseDevice();
    si->openInputMode = si->openInputDevice = 0;
  }
  if (!L->SetCurrentInputDevice(si->primaryCamera))
    return mapped(op, "Cannot set selected input device", ERR_INVALID_PARAM);
  if (!L->SetCurrentInputMode(mode_id))
    return mapped(op, "Cannot set selected input mode", ERR_INVALID_PARAM);
  if (!L->GetCurrentInputDevice() || !L->GetCurrentInputMode())
    return tb_printf("%s: Error opening device\n", op), ERR_ACQ_DEVICE_CLOSE;
  if (int r = L->OpenDevice()) {
    tb_printf("%s: Could not open the device in the selected mode\n", op);
    int e = acq_get_last_error();
    return e ? e : r;
  }
  set_device_double("TRIGGER MODE", 1);
  si->openInputDevice = int32_t(L->GetCurrentInputDevice());
  si->openInputMode = int32_t(L->GetCurrentInputMode());
  return 0;
}

int acq_mgrinit(int cal_file_num, const char* cal_path) {
  sysInfo* si = &sysInfoTable[0];
  si->sysIndex = 0;
  si->acqInitialized = 0;
  si->calFileNum = int8_t(cal_file_num);
  if (si_read_calibration)
    if (int e = si_read_calibration(si, cal_path)) return e;
  if (int e = acq_take_system_lock(kAcqLockWaitMs)) return e;
  if (acq_mgropen(kAcqIniName)) return ERR_ACQ_INIT_DEV;
  auto fail = [&](int e) {
    acq_mgrclose(si);
    return e;
  };
  si->openInputDevice = si->openInputMode = 0;
  si->acqRunning = 0;
  si->grab_skip = 0;
  si->acqSubsample = si->liveSubsample = 1;
  si->shutterSel = 0;
  si->displayOffsetX = si->displayOffsetY = si->aoiOriginX = si->aoiOriginY = 0;
  si->liveWidth = si->liveHeight = 0;
  si->uzRateCode = -1;
  si->primaryCameraActive = 1;
  if (int e = acq_getdevices(si)) return fail(e);
  if (int e = acq_getinputdev(si)) return fail(e);
  if (int e = acq_getinputmodes(si)) return fail(e);
  tb_printf("Num acquisition devices    = %d\n", si->acqDeviceCount);
  tb_printf("Num cameras                = %d\n", si->cameraCount);
  tb_printf("Num primary camera modes   = %d\n", si->primaryModeCount);
  tb_printf("Num secondary camera modes = %d\n", si->secondaryModeCount);
  tb_printf("Primary camera type        = %s\n",
            si->cameraType <= 32 ? si_camera_type_name(si->cameraType) : "Unknown");
  choose_slots(si);
  const AcqLibrary* L = acq_library();
  if (!L->SetCurrentAcqDevice(si->acqDevice))
    return tb_printf("acq_mgrinit: Cannot select the current acquisition device\n"),
           fail(ERR_ACQ_INVALID_DEVICE);
  if (const char* cfg = tb_get_config_dir()) L->AcqDeviceSet("CFG FILE PATH", const_cast<char*>(cfg));
  si->valid = 1;
  if (int e = pl_device_setup(si, si->modeIds[si->acqModeSlot])) return fail(e);
  read_mode(si, false);
  if (int e = pl_device_setup(si, si->modeIds[si->liveModeSlot])) return fail(e);
  double v = 0;
  si->displayType = L->AcqDeviceQuery("DISPLAY TYPE", &v) ? uint32_t(v) : 0;
  si->displayWidth = si->displayHeight = 0;
  read_mode(si, true);
  si->acqInitialized = 1;
  return 0;
}

int fg_set_live(sysInfo* si, int on) {
  const AcqLibrary* L = acq_library();
  if (!L) return ERR_ACQ_DEVICE_CLOSE;
  if (!on) {
    L->AcquireStop();
    si->acqRunning = 0;
    pl_set_display_mode(2);
    return 0;
  }
  if (uint32_t(si->openInputMode) != si->modeIds[si->liveModeSlot])
    if (int e = pl_device_setup(si, si->modeIds[si->liveModeSlot])) return e;
  set_device_double("DATA SKIP", 1);
  acqStartRequest start{};
  start.command = 2;
  if (!L->AcquireStart(&start)) return mapped("fg_set_live", "cannot start live video", ERR_INVALID_PARAM);
  si->acqRunning = 1;
  return 0;
}

int pl_grab_frames(sysInfo* si, int count, int flag) {
  const char* op = "pl_grab_frames";
  const AcqLibrary* L = acq_library();
  if (!L || !si->openInputMode) {
    tb_printf("%s: acquisition device not open for grabbing\n", op);
    return ERR_ACQ_DEVICE_CLOSE;
  }
  if (uint32_t(si->openInputMode) != si->modeIds[si->acqModeSlot])
    if (int e = pl_device_setup(si, si->modeIds[si->acqModeSlot])) return e;
  set_device_double("DATA SKIP", si->grab_skip + 1);
  // Each call builds its own request: no record is shared between threads.
  acqStartRequest start{};
  start.command = 1;
  start.count = count;
  start.flag = flag;
  if (!L->AcquireStart(&start)) return mapped(op, "cannot start grabbing", ERR_INVALID_PARAM);
  return 0;
}

static int read_into(const char* op, fbmat* dest, void* pixels, int command, int frame,
                     int timeout_ms) {
  const AcqLibrary* L = acq_library();
  if (!L) return ERR_ACQ_DEVICE_CLOSE;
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
  if (!L->ReadDevice(&r)) return mapped(op, "error reading device", ERR_ACQ_READ);
  return 0;
}

int pl_copy_frame(sysInfo*, fbmat* dest, int frame, int timeout_s) {
  if (frame < -1) {
    tb_printf("pl_copy_frame: invalid frame number = %d\n", frame);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  return read_into("pl_copy_frame", dest, dest->matrix, frame == -1 ? 2 : 3, frame < 0 ? 0 : frame,
                   timeout_s * 1000);
}

int pl_copy_fb(sysInfo*, fbmat* dest) {
  // A bounded wait: a copy that cannot get the lock in 10 s reports it rather than hanging.
  if (!g_copy_lock.try_lock_for(std::chrono::seconds(10))) return ERR_ACQ_DEVICE_BUSY;
  int e;
  if (dest->n_buckets >= 2) {
    tb_printf("pl_copy_fb: only one frame copy allowed\n");
    e = ERR_PARAM_OUT_OF_RANGE;
  } else {
    e = read_into("pl_copy_fb", dest, dest->matrix, 2, 0, 1000);
  }
  g_copy_lock.unlock();
  return e;
}

void pl_stop(sysInfo* si) {
  if (const AcqLibrary* L = acq_library()) L->AcquireStop();
  si->acqRunning = 0;
}

int fg_grab_buckets(sysInfo* si, fbmat* dest, int count, int timeout_s) {
  if (!dest || count < 1 || dest->n_buckets < count || !dest->blocks) return ERR_INVALID_PARAM;
  bool live = si->acqRunning;
  if (live) fg_set_live(si, 0);
  int e = pl_grab_frames(si, count, 0);
  for (int k = 0; !e && k < count; ++k)
    e = read_into("pl_copy_frame", dest, dest->blocks[k], 3, k, timeout_s * 1000);
  pl_stop(si);
  // Live video comes back on every path, the failing ones included.
  if (live) {
    int back = fg_set_live(si, 1);
    if (!e) e = back;
  }
  return e;
}

// The set-up side of the frame-grabber layer: start-up of the acquisition system, the input
// device and mode that are current and open, subsampling, frame skip and trigger, live video,
// the align/view camera switch and the acquisition window. Library refusals are logged with the
// operation's name and mapped to the library's last error.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <cstring>
#include <thread>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/window.h"
#include "instrument/acq_manager.h"
#include "instrument/board_link.h"
#include "instrument/camera_control.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"

namespace frame_grabber_setup_local {

// A refusal: the message, then the library's own error, or ERR_INVALID_PARAM when it has none.
int mapped(const char* op, const char* what) {
  tb_printf("%s: %s\n", op, what);
  int e = acq_get_last_error();
  return e ? e : ERR_INVALID_PARAM;
}

// The same mapping as mapped, for messages that carry values. The arguments must match the format,
// which has to end in its own newline.
template <typename... Args>
int mappedf(const char* fmt, Args... args) {
  tb_printf(fmt, args...);
  int e = acq_get_last_error();
  return e ? e : ERR_INVALID_PARAM;
}

// Uses the library pointer without a test, so a caller has to establish first that acq_library()
// is not null.
bool query_mode(const char* name, double* v) { return acq_library()->AcqInputModeQuery(name, v) != 0; }
// A refused query gives dflt, but a value the library does answer is passed on even when it is 0;
// callers that divide by it check for that themselves.
double mode_or(const char* name, double dflt) {
  double v = 0;
  return query_mode(name, &v) ? v : dflt;
}

// Picks which entries of modeIds serve live video and grabbing. A camera with a single mode uses
// slot 0 for both, whatever its type. Types 2 and 3 run live in slot 1 but grab in slot 0, so for
// them each change between live video and grabbing is a real mode switch with a close and reopen.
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
        // This camera's slot depends on the instrument as well: the two system types named here
        // use the first mode, others the second.
        live = acq = (si->system_type == kSystemOrvane24 || si->system_type == kSystemOrvaneCan) ? 0 : 1;
        break;
      default:
        break;
    }
  }
  si->liveModeSlot = int8_t(live);
  si->acqModeSlot = int8_t(acq);
}

// The board set-up of live video and of its end: the UZ link on the RQI board (live video only
// with the primary camera) and on VKTR boards from version 4, the CAN bridge on CAN boards.
int board_setup_for(sysInfo* si, int live, bool uz) {
  if (uz) return pl_uz_setup(si, live, 0);
  if (si->board_type == kBoardCan) return pl_can_setup(si);
  return 0;
}
bool vktr_uz(const sysInfo* si) { return si->board_type == kBoardVktr && si->boardVersion >= 4; }

// The second half of a pl_device_setup call made with open 0. That call leaves openInputMode at 0
// when it changed something and nonzero when the device stayed open, so this opens the device just
// when it is needed. The answer is the library's last error, with a fallback so that a failure is
// never reported as 0.
int open_if_closed(sysInfo* si) {
  if (si->openInputMode) return 0;
  if (pl_device_open(si)) {
    int e = acq_get_last_error();
    return e ? e : ERR_ACQ_DEVICE_CLOSE;
  }
  return 0;
}

}  // namespace frame_grabber_setup_local

int pl_set_trig(sysInfo*, double mode) {
  if (!acq_library()) return ERR_ACQ_DEVICE_CLOSE;
  if (!acq_device_set("TRIGGER MODE", mode)) return frame_grabber_setup_local::mappedf("%s: error setting trigger mode = %g\n", "pl_set_trig", mode);
  return 0;
}

int fg_set_trig(sysInfo* si, int trigger) {
  // A ramp-driven grab on a CAN instrument waits with the bridge's trigger output off until its
  // ramp has started; every other grab runs with it on, unless a digital scanner triggers.
  const auto trig = pl_board_link.can_fg_trigger;
  if (trigger == 1) {
    // The bridge's output goes off before the device is armed in mode 2, so no trigger pulse
    // reaches it ahead of the ramp. The bridge's answer is ignored; the result is that of the
    // device's trigger mode.
    if (si && si->board_type == kBoardCan && trig) (void)trig(si, 0);
    return pl_set_trig(si, 2);
  }
  if (si && si->board_type == kBoardCan && trig && !inst_has_pi_scanner(si)) (void)trig(si, 1);
  return pl_set_trig(si, 1);
}

void fg_get_shutter_range(const sysInfo* si, double* minimum, double* maximum) {
  *minimum = *maximum = 100;
  if (!si || inst_has_fixed_shutter(si)) return;
  const int type = si->cameraType;
  // The same type list as no_manual_shutter. The two have to change together, or
  // fg_set_manual_shutter would accept a camera whose range is the fixed 100 to 100.
  if (type < 15 || type > 32 || type == 16 || type == 17 || type == 18 || type == 29) return;
  // These cameras take the device's own value from 1 to 100; the maximum is still the 100 set at
  // the top.
  if (type != 15 && type != 21 && type != 22 && type != 25) {
    *minimum = 1;
    return;
  }
  // The others count in microseconds of the current mode's frame period.
  double rate = 0;
  // Without a usable rate the range stays 100 to 100. Writing the test as !(rate > 0) also turns
  // away a NaN, and it keeps the division below from seeing zero.
  if (!acq_library() || !frame_grabber_setup_local::query_mode("DATA RATE", &rate) || !(rate > 0)) return;
  if (type == 15) {
    const struct {
      double hz, longest;
    } known[] = {{30, 33330}, {60, 16663}, {43, 23000}};
    // This camera's longest shutter is known for three rates, each matched within 1 Hz: 59.94
    // takes the 60 Hz entry and gives 3 to 16663. Any other rate leaves the range at 100 to 100.
    for (const auto& k : known)
      if (std::fabs(rate - k.hz) <= 1) {
        *minimum = 3, *maximum = k.longest;
        return;
      }
    return;
  }
  *minimum = type == 25 ? 100 : 20;
  *maximum = std::min(81900.0, 0.9825 * 1e6 / rate);
}

namespace frame_grabber_setup_local {
// Cameras that count their shutter in steps of 20 microseconds.
bool shutter_in_20us(const sysInfo* si) { return si->cameraType == 21 || si->cameraType == 22 || si->cameraType == 25; }
// True outside types 15 to 32 and for the four excepted types within them. Setting and reading the
// manual shutter both refuse such a camera.
bool no_manual_shutter(int type) {
  return type < 15 || type > 32 || type == 16 || type == 17 || type == 18 || type == 29;
}
// Whose manual shutter is a percentage of the frame period; the period in microseconds, 0 when
// the device does not say its rate.
bool shutter_in_percent(int type) { return type == 15 || type == 21 || type == 22 || type == 25; }
// At a rate of 60 the period is about 16667 microseconds. Callers have to expect the 0 and must
// not divide by it untested.
double frame_period_us() {
  double rate = 0;
  if (acq_library() && query_mode("DATA RATE", &rate) && rate > 0) return 1e6 / rate;
  return 0;
}
}  // namespace frame_grabber_setup_local

int fg_set_shutter(sysInfo* si, double value) {
  // The caller speaks microseconds and the device counts steps: 1000 becomes 50 steps here, and
  // fg_get_shutter turns 50 back into 1000.
  if (frame_grabber_setup_local::shutter_in_20us(si)) value /= 20;
  int e = pl_set_shutter(si, value);
  if (e) tb_printf("%s: %s\n", "fg_set_shutter", tb_err_name(e));
  return e;
}

int fg_get_shutter(sysInfo* si, double* value) {
  int e = pl_get_shutter(si, value);
  if (!e && frame_grabber_setup_local::shutter_in_20us(si)) *value *= 20;
  return e;
}

int fg_set_manual_shutter(sysInfo* si, double value) {
  const int type = si->cameraType;
  if (frame_grabber_setup_local::no_manual_shutter(type)) return ERR_INVALID_PARAM;
  // The percentage becomes microseconds before clamping, because the range is in microseconds for
  // these cameras too. At 60 frames/s, 50 percent is about 8333, inside the 20 to 16375 of type
  // 21, and fg_set_shutter then sends about 417 steps. Clamping the percentage itself would
  // compare unlike units.
  if (frame_grabber_setup_local::shutter_in_percent(type)) value = value * frame_grabber_setup_local::frame_period_us() / 100;
  double lo = 0, hi = 0;
  fg_get_shutter_range(si, &lo, &hi);
  return fg_set_shutter(si, std::clamp(value, lo, hi));
}

int fg_get_manual_shutter(sysInfo* si, double* value) {
  const int type = si->cameraType;
  double shutter = 0;
  if (int e = fg_get_shutter(si, &shutter)) return e;
  if (frame_grabber_setup_local::no_manual_shutter(type)) return ERR_INVALID_PARAM;
  if (frame_grabber_setup_local::shutter_in_percent(type)) {
    const double period = frame_grabber_setup_local::frame_period_us();
    // A percentage needs the period, so an unknown frame rate is an error here, and *value is left
    // untouched.
    if (!(period > 0)) return ERR_INVALID_PARAM;
    shutter = 100 * shutter / period;
  }
  *value = shutter;
  return 0;
}

// A missing library or a refused query counts as non-interlaced, so the answer is 0 or 1 and never
// an error number.
int pl_interlaced(sysInfo*) {
  double v = 0;
  if (!acq_library() || !frame_grabber_setup_local::query_mode("DATA INTERLACE", &v)) {
    tb_printf("pl_interlaced: error querying interlaced, default to non-interlaced\n");
    return 0;
  }
  return v > 0;
}

// A device that does not answer the query counts as not inverted; the left-to-right order of the
// conditions keeps a null library from being used.
int pl_input_inverted(sysInfo*) {
  double v = 0;
  return acq_library() && acq_library()->AcqInputDeviceQuery("INVERTXY", &v) && v > 0;
}

// Needs bit 2 of displayType, the same bit that makes acq_mgrinit read the display size; without
// it both sizes are 0.
bool pl_display_portrait(const sysInfo* si) {
  return (si->displayType & 2) && si->displayWidth < si->displayHeight;
}

void fg_get_overlay_window(const sysInfo* si, windowInfo* window, int32_t* scale) {
  const bool live = si->acqRunning != 0;
  const int w = live ? si->liveWidth : si->acqWidth, h = live ? si->liveHeight : si->acqHeight;
  // The subsampling is raised to at least 1 before dividing, so an unset record cannot cause a
  // division by zero. A width of 1024 with subsampling 2 gives an overlay 512 wide.
  const int s = std::max(1, int(live ? si->liveSubsample : si->acqSubsample));
  *window = {0, 0, int16_t(w / s), int16_t(h / s)};
  // A live image larger than the acquisition's is drawn on an overlay of twice the scale.
  const bool doubled = (si->acqSubsample == 2 && si->liveSubsample == 1) || 3 * si->liveHeight > 4 * si->acqHeight;
  *scale = live && doubled ? 2 : 1;
}

// Slots are filled from the front, so a rate of 0 ends the list. With rates 60, 60, 30 and codes
// 8, 10, 8, asking for 60 answers true at the second slot, while asking for 30 sees a single code
// and answers false. A later code of 0 means nothing to compare and is passed over.
bool fg_rate_has_several_modes(const sysInfo* si, double rate) {
  bool seen = false;
  int32_t first = 0;
  for (int slot = 0; slot < 6 && si->modeRates[slot] != 0; ++slot) {
    if (std::fabs(si->modeRates[slot] - rate) > 1) continue;
    const int32_t code = si->modeParams[12 + slot];
    if (!seen) {
      seen = true, first = code;
    } else if (code != 0 && code != first) {
      return true;
    }
  }
  return false;
}

// Bits per pixel of a primary mode slot (-1 for a slot without recorded parameters).
static int slot_bits(const sysInfo* si, int slot) { return slot >= 0 && slot < 6 ? si->modeParams[12 + slot] : -1; }

// Equal size alone is not enough: live video left in a deeper mode would deliver pixels of
// another size than the acquisition's.
bool pl_modes_match(const sysInfo* si) {
  // Two slots without recorded parameters both give -1 and so count as equal depth; size and
  // subsampling then decide alone.
  return si->liveWidth == si->acqWidth && si->liveHeight == si->acqHeight &&
         si->liveSubsample == si->acqSubsample &&
         slot_bits(si, si->liveModeSlot) == slot_bits(si, si->acqModeSlot);
}

// Opens whatever input and mode are already selected on the library, so the selection has to come
// first. OpenDevice answers 0 on success, and its error number is passed on unchanged. Every
// successful open also puts the trigger back to free run, so an externally triggered grab has to
// set its trigger after opening.
int pl_device_open(sysInfo* si) {
  const char* op = "pl_device_open";
  const AcqLibrary* L = acq_library();
  if (!L) return ERR_ACQ_DEVICE_CLOSE;
  uint32_t input = L->GetCurrentInputDevice(), mode = L->GetCurrentInputMode();
  if (!input || !mode) {
    tb_printf("%s: Error opening device\n", op);
    return ERR_ACQ_DEVICE_CLOSE;
  }
  if (int r = L->OpenDevice()) {
    tb_printf("%s: Could not open the device in the selected mode\n", op);
    // Clearing both ids makes the next pl_device_setup see a change and go through the full
    // selection again, instead of taking a device that failed to open as ready.
    si->openInputDevice = si->openInputMode = 0;
    return r;
  }
  (void)pl_set_trig(si, 1);
  // These ids are what pl_device_setup compares against, so they are recorded only once the device
  // is really open.
  si->openInputMode = int32_t(mode);
  si->openInputDevice = int32_t(input);
  return 0;
}

namespace frame_grabber_setup_local {

// Three cases: another input closes the device and selects board, input and mode anew; another
// mode on the same input closes it and selects the mode; no difference leaves the device as it is.
// With open 0 a changed device stays closed with its ids at 0, and the caller opens it later,
// after setting up the board. Note the opposite senses: the SetCurrent calls answer nonzero on
// success, CloseDevice and OpenDevice on failure.
int device_setup_steps(sysInfo* si, uint32_t input, uint32_t mode, int open) {
  const char* op = "pl_device_setup";
  const AcqLibrary* L = acq_library();
  if (!L) {
    tb_printf("%s: acquisition library not loaded\n", op);
    return ERR_ACQ_DEVICE_CLOSE;
  }
  // Taken before the branches, since they overwrite the ids it compares; the camera hook at the
  // end needs to know whether anything was switched.
  const bool changed = input != uint32_t(si->openInputDevice) || mode != uint32_t(si->openInputMode);
  if (input != uint32_t(si->openInputDevice)) {
    // The gain control is stopped before acquisition, and a failure here returns with the device
    // and its ids still as they were.
    if (int e = llc_can_agc_stop(si)) return e;
    L->AcquireStop();
    L->CloseDevice();
    // Zeroed before the new selection starts, so that any failure below leaves the record saying
    // closed and the next call repeats the whole sequence.
    si->openInputMode = si->openInputDevice = 0;
    si->acqRunning = 0;
    uint32_t device = 0;
    // Finds the acquisition device that owns the input by its row in inputDeviceIds. The break
    // leaves just the inner loop; the outer one ends because device is then nonzero. An input
    // found in no row leaves 0 and is refused below.
    for (int d = 0; d < 3 && !device; ++d)
      for (int i = 0; i < 3; ++i)
        if (si->inputDeviceIds[d][i] == input) {
          device = si->acqDeviceIds[d];
          break;
        }
    if (!device || (device != si->acqDevice && !L->SetCurrentAcqDevice(device)))
      return mapped(op, "could not set the selected acquisition device");
    si->acqDevice = device;
    if (!L->SetCurrentInputDevice(input)) return mapped(op, "could not set the selected input device");
    if (!L->SetCurrentInputMode(mode)) return mapped(op, "could not set the selected input mode");
    if (open && pl_device_open(si)) {
      int e = acq_get_last_error();
      return e ? e : ERR_INVALID_PARAM;
    }
  } else if (mode != uint32_t(si->openInputMode)) {
    if (int e = llc_can_agc_stop(si)) return e;
    L->AcquireStop();
    int closed = L->CloseDevice();
    si->acqRunning = 0;
    // The ids are cleared after this test, so a device that would not close is still recorded as
    // open.
    if (closed) return mapped(op, "could not close the device");
    si->openInputMode = si->openInputDevice = 0;
    if (!L->SetCurrentInputMode(mode)) return mapped(op, "error setting selected input mode");
    if (open && pl_device_open(si)) {
      int e = acq_get_last_error();
      return e ? e : ERR_INVALID_PARAM;
    }
  }
  // Runs even when nothing changed, with 0 as the flag, and its answer becomes the result of the
  // whole set-up.
  return pl_board_link.can_camera_mode_set ? pl_board_link.can_camera_mode_set(si, changed ? 1 : 0) : 0;
}

}  // namespace frame_grabber_setup_local

int pl_device_setup(sysInfo* si, uint32_t input, uint32_t mode, int open) {
  int e = frame_grabber_setup_local::device_setup_steps(si, input, mode, open);
  if (e) tb_printf("pl_device_setup: %s\n", tb_err_name(e));
  return e;
}

int pl_mode_setup(sysInfo* si, int live) {
  const char* op = "pl_mode_setup";
  if (!acq_library()) return ERR_ACQ_DEVICE_CLOSE;
  // Subsampling multiplies the scale the mode reports: a mode scale of 1 with subsampling 2 asks
  // the device for 2. Values below 1 count as 1, since a scale of 0 would be meaningless.
  int sub = live ? si->liveSubsample : si->acqSubsample;
  if (sub < 1) sub = 1;
  double xs = frame_grabber_setup_local::mode_or("X DATA SCALE", 1) * sub, ys = frame_grabber_setup_local::mode_or("Y DATA SCALE", 1) * sub;
  if (!acq_device_set("X DATA SCALE", xs) || !acq_device_set("Y DATA SCALE", ys))
    return frame_grabber_setup_local::mappedf("%s: error setting subsampling = (%g,%g)\n", op, xs, ys);
  // The device counts from 1 where grab_skip counts the frames left out: 0 delivers every frame, 1
  // every second one. Live video ignores grab_skip.
  int skip = live ? 1 : si->grab_skip + 1;
  if (!acq_device_set("DATA SKIP", skip)) return frame_grabber_setup_local::mappedf("%s: error setting frame skip = %d\n", op, skip);
  if (si->cameraType == kCameraSmd4m15) {
    if (!acq_device_set("AOI ORIGIN X", si->aoiOriginX))
      return frame_grabber_setup_local::mappedf("%s: error setting AOI origin X = %d\n", op, int(si->aoiOriginX));
    if (!acq_device_set("AOI ORIGIN Y", si->aoiOriginY))
      return frame_grabber_setup_local::mappedf("%s: error setting AOI origin Y = %d\n", op, int(si->aoiOriginY));
  }
  return 0;
}

// Has to run while the wanted mode is the library's current one, because all the queries refer to
// that mode. The stored width and height are divided by the data scale but not by the record's
// subsampling; the users of these fields do that division themselves.
int pl_update_sysinfo(sysInfo* si, int live) {
  const AcqLibrary* L = acq_library();
  if (!L) return ERR_ACQ_DEVICE_CLOSE;
  double xs = frame_grabber_setup_local::mode_or("X DATA SCALE", 1), ys = frame_grabber_setup_local::mode_or("Y DATA SCALE", 1);
  if (xs <= 0) xs = 1;
  if (ys <= 0) ys = 1;
  int16_t w = int16_t(frame_grabber_setup_local::mode_or("MAX USER WIDTH", 0) / xs), h = int16_t(frame_grabber_setup_local::mode_or("MAX USER HEIGHT", 0) / ys);
  if (live) si->liveWidth = w, si->liveHeight = h;
  else si->acqWidth = w, si->acqHeight = h;
  if (!live) {
    double v = 0;
    // A refused query leaves the field's previous value in place, here and in the next lines.
    if (frame_grabber_setup_local::query_mode("HORZ. PERIOD", &v)) si->horzPeriod = int32_t(v);
    if (frame_grabber_setup_local::query_mode("VERT. PERIOD", &v)) si->vertPeriod = int32_t(2 * v);
    if (frame_grabber_setup_local::query_mode("PIXEL CLOCK", &v)) si->pixelClock = v * 1e-6;
    if (L->AcqInputDeviceQuery("PIXEL SIZE", &v)) si->pixelSize = v;
    int slot = si->acqModeSlot;
    if (si->cameraType == kCameraSmd4m15) {
      // This camera's rate comes from the slot table rather than from the device, and its branch
      // leaves the interlace flag and the sync generator alone.
      si->camera_rate = si->modeRates[slot];
    } else {
      double old = si->camera_rate;
      si->camera_rate = frame_grabber_setup_local::mode_or("DATA RATE", 0);
      si->interlaced = int8_t(pl_interlaced(si));
      // The bridge's sync generator follows the camera, but is written only when the rate really
      // changed and the instrument is on. An unconnected bridge is tolerated so that the camera
      // can still be set up without it.
      if (si->camera_rate != old && si->board_type == kBoardCan && si->instOn && pl_board_link.can_sync_gen) {
        int e = pl_board_link.can_sync_gen(si, si->camera_rate);
        if (e && e != ERR_CAN_NOT_CONNECTED) {
          tb_printf("%s: error writing sync gen rate: %s\n", "pl_update_sysinfo", tb_err_name(e));
          return e;
        }
      }
    }
    si->integrationPeriod = si->modeParams[slot];
  }
  if (si->displayType & 2) {
    int sub = live ? si->liveSubsample : si->acqSubsample;
    if (sub < 1) sub = 1;
    // Centres the subsampled image on the display: 1280 across with an image of 1000 leaves an
    // offset of 140 on the left. An image larger than the display gives a negative offset.
    si->displayOffsetX = int16_t((si->displayWidth - w / sub) / 2);
    si->displayOffsetY = int16_t((si->displayHeight - h / sub) / 2);
  }
  return 0;
}

int acq_mgrinit(int cal_file_num, const char* cal_path) {
  sysInfo* si = &sysInfoTable[0];
  si->sysIndex = 0;
  si->acqInitialized = 0;
  si->calFileNum = int8_t(cal_file_num);
  si_close_cal_file(si);
  if (si_read_calibration)
    if (int e = si_read_calibration(si, cal_path)) return e;
  // The system lock comes before the library is opened, so two processes do not bring up the same
  // hardware at once.
  if (int e = acq_take_system_lock(kAcqLockWaitMs)) return e;
  if (acq_mgropen(kAcqIniName)) return ERR_ACQ_INIT_DEV;
  // From here on the library is open, so each failure goes through this to close it again and
  // still answer the original error.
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
  // Neither cache may match a real value at first: rate selections are 0 or 1, so -1 makes the
  // first one go out to the board.
  si->uzRateCode = -1;
  pl_last_board_code = -1;
  // The order is fixed by the data: inputs belong to the devices found first, modes belong to the
  // inputs, and choose_slots needs the mode count and the camera type that result.
  if (int e = acq_getdevices(si)) return fail(e);
  if (int e = acq_getinputdev(si)) return fail(e);
  if (int e = acq_getinputmodes(si)) return fail(e);
  tb_printf("Num acquisition devices    = %d\n", si->acqDeviceCount);
  tb_printf("Num cameras                = %d\n", si->cameraCount);
  tb_printf("Num primary camera modes   = %d\n", si->primaryModeCount);
  tb_printf("Num secondary camera modes = %d\n", si->secondaryModeCount);
  tb_printf("Primary camera type        = %s\n", si_camera_type_name(si->cameraType));
  frame_grabber_setup_local::choose_slots(si);
  const AcqLibrary* L = acq_library();
  if (!L->SetCurrentAcqDevice(si->acqDevice))
    return tb_printf("acq_mgrinit: Cannot select the current acquisition device\n"), fail(ERR_ACQ_INVALID_DEVICE);
  if (const char* cfg = tb_get_config_dir()) L->AcqDeviceSet("CFG FILE PATH", const_cast<char*>(cfg));
  if (!L->SetCurrentInputDevice(si->primaryCamera))
    return tb_printf("acq_mgrinit: Cannot set selected input device\n"), fail(ERR_ACQ_INVALID_DEVICE);
  si->valid = 1;
  si->primaryCameraActive = 1;
  // The device is opened in the acquisition mode first so that its geometry and timing can be
  // read, and then in the live mode, in which it is left. When both slots hold the same mode, the
  // second call finds nothing to change.
  if (int e = pl_device_setup(si, si->primaryCamera, si->modeIds[si->acqModeSlot], 1)) return fail(e);
  if (int e = pl_update_sysinfo(si, 0)) return fail(e);
  if (int e = pl_device_setup(si, si->primaryCamera, si->modeIds[si->liveModeSlot], 1)) return fail(e);
  double v = 0;
  si->displayType = L->AcqDeviceQuery("DISPLAY TYPE", &v) ? uint32_t(v) : 0;
  si->displayWidth = si->displayHeight = 0;
  // The display size has to be known before the live update below, which uses it to centre the
  // image. Both queries must succeed, or the size stays 0 by 0.
  if (si->displayType & 2) {
    double dw = 0, dh = 0;
    if (L->AcqDeviceQuery("MAX DISPLAY WIDTH", &dw) && L->AcqDeviceQuery("MAX DISPLAY HEIGHT", &dh))
      si->displayWidth = int16_t(dw), si->displayHeight = int16_t(dh);
  }
  if (int e = pl_update_sysinfo(si, 1)) return fail(e);
  si->onboardProc = L->AcqDeviceQuery("ONBOARD PROC", &v) ? int32_t(v) : 0;
  si->acqInitialized = 1;
  return 0;
}

namespace frame_grabber_setup_local {

// The CAN gain control is held off while the camera changes, and resumed on every path.
template <typename F>
int with_agc_held(sysInfo* si, F change) {
  // If the hold-off itself fails, the change is not attempted. Afterwards the change's error takes
  // precedence, and a failed resume is reported only when the change succeeded.
  if (int e = llc_can_agc_holdoff(si, 1)) return e;
  const int e = change();
  const int resumed = llc_can_agc_holdoff(si, 0);
  return e ? e : resumed;
}

int set_camera_mode(sysInfo* si, int live) {
  const AcqLibrary* L = acq_library();
  // Stopped acquisition is recorded as stopped even when the mode stays the same.
  if (si->acqRunning && L) L->AcquireStop(), si->acqRunning = 0;
  si->primaryCameraActive = 1;
  uint32_t mode = si->modeIds[live ? si->liveModeSlot : si->acqModeSlot];
  if (int e = pl_device_setup(si, si->primaryCamera, mode, 1)) return e;
  // Comes after the device is open in the new mode, because scale and skip are read from and
  // written to the current mode.
  if (int e = pl_mode_setup(si, live)) return e;
  (void)pl_update_sysinfo(si, live);
  return 0;
}

// Brings up live video in a fixed order: select the mode without opening, read its geometry, set
// up the board, open, apply scale and skip, start. The board is thus ready for the camera mode
// before the device opens. It also serves to restart live video after the live slot or subsampling
// has changed.
int live_on(sysInfo* si) {
  const AcqLibrary* L = acq_library();
  if (!L) return ERR_ACQ_DEVICE_CLOSE;
  if (si->acqRunning) {
    L->AcquireStop();
    si->acqRunning = 0;
  }
  // The secondary camera has a single mode, kept in entry 7 of modeIds, apart from the primary
  // camera's slots.
  int e = si->primaryCameraActive
              ? pl_device_setup(si, si->primaryCamera, si->modeIds[si->liveModeSlot], 0)
              : pl_device_setup(si, si->secondaryCamera, si->modeIds[7], 0);
  if (e) return e;
  if ((e = pl_update_sysinfo(si, 1))) return e;
  bool uz = (si->board_type == kBoardRqi && si->primaryCameraActive) || vktr_uz(si);
  if ((e = board_setup_for(si, 1, uz))) return e;
  // A device that stayed open may still be in the external trigger mode from a grab, and live
  // video would then wait for triggers. Opening a closed one sets free run by itself.
  if (si->openInputMode) (void)pl_set_trig(si, 1);
  else if ((e = open_if_closed(si))) return e;
  (void)pl_mode_setup(si, 1);
  if (si->board_type == kBoardHlf) {
    double clocks = mode_or("READOUT CLOCKS", 0), clock = 0;
    if (query_mode("PIXEL CLOCK", &clock) && clock != 0) {
      // Readout time in seconds. Above 32 ms it is averaged with 32 ms, so 40 ms becomes 36 ms for
      // the board's exposure, while the period given to the device is capped at 32.
      double t = clocks / clock;
      if (t > 0.032) t = (t + 0.032) / 2;
      if (!pl_board_link.set_exposure || !pl_board_link.camera_enable) return ERR_WRONG_INSTR_BOARD;
      if ((e = pl_board_link.set_exposure(si, pl_integration_code(t)))) return e;
      if ((e = pl_board_link.camera_enable(si, 1))) return e;
      double ms = t * 1000 > 32 ? 32 : t * 1000;
      (void)acq_device_set("INTEGRATION PERIOD", ms);
    }
  }
  acqStartRequest start{};
  start.command = kAcqContinuous;
  L->AcquireStart(&start);
  si->acqRunning = 1;
  return 0;
}

// Goes back to the primary camera in the acquisition mode even if live video came from the
// secondary one. Geometry, board, opening and mode settings follow in the same order as for
// starting, so a grab can begin straight afterwards.
int live_off(sysInfo* si) {
  const AcqLibrary* L = acq_library();
  if (!L) return ERR_ACQ_DEVICE_CLOSE;
  L->AcquireStop();
  si->acqRunning = 0;
  if (int e = pl_device_setup(si, si->primaryCamera, si->modeIds[si->acqModeSlot], 0)) return e;
  if (int e = pl_update_sysinfo(si, 0)) return e;
  bool uz = si->board_type == kBoardRqi || si->board_type == kBoardHlf || vktr_uz(si);
  if (int e = board_setup_for(si, 0, uz)) return e;
  if (int e = open_if_closed(si)) return e;
  if (int e = pl_mode_setup(si, 0)) return e;
  pl_set_display_mode(2);
  return 0;
}

}  // namespace frame_grabber_setup_local

int pl_set_camera_mode(sysInfo* si, int live) {
  return frame_grabber_setup_local::with_agc_held(si, [&] { return frame_grabber_setup_local::set_camera_mode(si, live); });
}

int pl_set_live(sysInfo* si, int on) {
  return frame_grabber_setup_local::with_agc_held(si, [&] { return on ? frame_grabber_setup_local::live_on(si) : frame_grabber_setup_local::live_off(si); });
}
int fg_set_live(sysInfo* si, int on) { return pl_set_live(si, on); }
int fg_set_camera_mode(sysInfo* si, int live) { return pl_set_camera_mode(si, live); }
bool fg_modes_match(const sysInfo* si) { return pl_modes_match(si); }

int fg_reset_camera(sysInfo* si) {
  if (!si) return ERR_INVALID_PARAM;
  if (!uz_board_present(si)) return 0;
  return pl_uz_setup(si, si->acqRunning ? 1 : 0, 0);
}

int fg_set_live_grab_mode(sysInfo* si, int start, int32_t* slot, int32_t* subsample) {
  if (!si || !slot || !subsample) return ERR_INVALID_PARAM;
  // Cameras that switch modes while live video runs take the acquisition mode live; the others
  // stop live video, which leaves the device in the acquisition mode.
  static constexpr int kSwitchable[] = {1, 6, 7, 8, 9, 13, 29};
  const bool switchable = std::find(std::begin(kSwitchable), std::end(kSwitchable), si->cameraType) != std::end(kSwitchable);
  int e = 0;
  // Cleared for a refused start and for a failed stop of live video. In the other cases the pause
  // is kept, even when no switch was needed.
  bool wait = true;
  if (start) {
    if (!si->acqRunning) {
      e = ERR_INVALID_PARAM;
      wait = false;
    } else {
      *slot = si->liveModeSlot;
      *subsample = si->liveSubsample;
      if (switchable) {
        if (si->liveModeSlot != si->acqModeSlot || si->liveSubsample != si->acqSubsample) {
          // The live settings are overwritten with the acquisition's so that restarting live video
          // picks up that mode. With live slot 1 and acquisition slot 0, *slot keeps 1 and the
          // live slot becomes 0 until the ending call puts 1 back. Should the restart fail, the
          // changed values stay and the ending call still restores them.
          si->liveModeSlot = si->acqModeSlot;
          si->liveSubsample = si->acqSubsample;
          e = fg_set_live(si, 1);
        }
      } else if (!pl_modes_match(si)) {
        e = fg_set_live(si, 0);
        wait = e == 0;
      }
    }
  } else if (switchable) {
    if (si->liveModeSlot != *slot || si->liveSubsample != *subsample) {
      si->liveModeSlot = int8_t(*slot);
      si->liveSubsample = int8_t(*subsample);
      e = fg_set_live(si, 1);
    }
  } else if (!si->acqRunning) {
    e = fg_set_live(si, 1);
  }
  if (wait) inst_sleep_ms(200);
  pl_set_display_mode(start ? 2 : 4);
  return e;
}

// Reapplies the acquisition mode without touching live video, and for that reason refuses while it
// runs. Scale and skip are set once before the board set-up and again at the end, when the device
// is certain to be open.
int pl_reset_mode(sysInfo* si) {
  if (si->acqRunning) return ERR_INVALID_PARAM;
  if (int e = pl_device_setup(si, si->primaryCamera, si->modeIds[si->acqModeSlot], 0)) return e;
  if (int e = pl_mode_setup(si, 0)) return e;
  if (int e = frame_grabber_setup_local::board_setup_for(si, 0, si->board_type == kBoardRqi || frame_grabber_setup_local::vktr_uz(si))) return e;
  if (int e = frame_grabber_setup_local::open_if_closed(si)) return e;
  return pl_mode_setup(si, 0);
}

int pl_set_av_camera_mode(sysInfo* si, int position) {
  uint32_t input = si->primaryCamera, mode = si->modeIds[si->primaryModeCount > 0 ? si->primaryModeCount - 1 : 0];
  if (position == 1) {
    if (si->secondaryModeCount > 0) {
      // Set before pl_set_live, which chooses the camera by this flag. Without a secondary mode
      // the flag is left alone and the primary camera is used for align too.
      si->primaryCameraActive = 0;
      input = si->secondaryCamera;
      mode = si->modeIds[7];
    }
  } else if (position == 0) {
    si->primaryCameraActive = 1;
  } else {
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (int e = pl_device_setup(si, input, mode, 1)) return e;
  if (int e = pl_set_live(si, 1)) return e;
  return pl_update_sysinfo(si, 1);
}

int pl_set_acq_window(sysInfo* si, acqWindowSettings* current, acqWindowSettings* requested,
                      int32_t* mapped_out, uint8_t* changed) {
  // Cleared first so that a query, an unchanged request and an early failure all report no change
  // and a mapping of 0.
  if (changed) *changed = 0;
  if (mapped_out) *mapped_out = 0;
  int sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
  // Worked out before anything is altered, because it is both the answer in *current and the
  // source of the mapping.
  windowInfo old_full{0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
  if (current) *current = {si->acqModeSlot, si->grab_skip, si->acqSubsample, old_full};
  // A null request makes this a plain query of the current settings.
  if (!requested) return 0;
  if (requested->modeSlot != si->acqModeSlot || requested->grabSkip != si->grab_skip ||
      requested->subsample != si->acqSubsample) {
    si->acqModeSlot = int8_t(requested->modeSlot);
    si->grab_skip = int8_t(requested->grabSkip);
    si->acqSubsample = int8_t(requested->subsample);
    // Stopping live video does the work here: it selects the new slot's mode and reloads acqWidth
    // and acqHeight, so the windows computed below describe the new mode. The new settings have to
    // be in the record before this call, and they stay there if it fails.
    if (int e = pl_set_live(si, 0)) return e;
    if (int e = pl_mode_setup(si, 0)) return e;
    if (changed) *changed = 1;
    if (mapped_out && current) {
      sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
      windowInfo new_full{0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
      // An image 640 wide going from subsampling 1 to 2 maps a window of 640 onto one of 320,
      // giving -2. The mapping is made only when the caller also asked for the current settings.
      if (int e = wn_map_window(&old_full, nullptr, &new_full, nullptr, mapped_out)) return e;
    }
  }
  sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
  // The window is an output: whatever the caller put there is replaced by the full area of the
  // settings now in force.
  requested->window = {0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
  return 0;
}

int pl_board_setup(sysInfo* si, int live) {
  if (si->board_type == kBoardCan) return pl_can_setup(si);
  if (si->board_type == kBoardVktr || si->board_type == kBoardRqi || si->board_type == kBoardHlf ||
      si->board_type == kBoardFtp)
    return pl_uz_setup(si, live, 0);
  return 0;
}

int pl_can_setup(sysInfo* si) {
  if (si->board_type != kBoardCan) return ERR_WRONG_INSTR_BOARD;
  double rate = 0;
  // The rate is required for every camera on this board, even those that need no code, so an
  // unreadable mode is an error in all cases.
  if (!acq_library() || !frame_grabber_setup_local::query_mode("DATA RATE", &rate)) return ERR_ACQ_INVALID_MODE;
  int e = 0;
  if (si->cameraType == kCameraTm6705 || si->cameraType == kCameraXc7500s) {
    int32_t code = 0;
    e = pl_camera_code(si->cameraType, PL_CODE_CAN, si->board_type, rate, si->shutterSel, &code);
    // The code goes out only after a successful lookup, so a failed one does not drive the outputs
    // with 0.
    if (!e) e = pl_board_link.can_digital_out ? pl_board_link.can_digital_out(si, code) : ERR_WRONG_INSTR_BOARD;
  } else if (si->cameraType == kCameraTm6710) {
    (void)acq_device_set("MAN SHUTTER", si->shutterSel);
  }
  if (e) tb_printf("pl_can_setup: %s\n", tb_err_name(e));
  return e;
}

namespace frame_grabber_setup_local {

// Two writes in a fixed order: 0xF0 to the first register, then the code's low four bits in the
// upper half of the next one. A code of 5 is sent as 0x50; higher bits are cut off.
int write_code(sysInfo* si, int32_t code) {
  if (!pl_board_link.write_register) return ERR_WRONG_INSTR_BOARD;
  if (int e = pl_board_link.write_register(si, kPlCodeRegister, 0xF0)) return e;
  return pl_board_link.write_register(si, kPlCodeRegister + 1, (code << 4) & 0xFF);
}

int send_rate_selection(sysInfo* si, int selection) {
  // The serial link is spared when the board already has this selection. The cached value is
  // updated only after a successful write, so a failed one is tried again next time.
  if (selection == si->uzRateCode) return 0;
  if (!pl_board_link.set_camera_rate) return ERR_WRONG_INSTR_BOARD;
  int e = pl_board_link.set_camera_rate(si, selection);
  if (!e) si->uzRateCode = selection;
  return e;
}

int uz_setup_steps(sysInfo* si, int live, int force, double rate) {
  switch (si->cameraType) {
    case 6: {
      int32_t code = 0;
      int e = pl_camera_code(6, PL_CODE_BOARD, si->board_type, rate, si->shutterSel, &code);
      // The code is written when it differs from the last one or when the caller forces it, which
      // avoids needless register traffic on repeated set-ups.
      if (code != pl_last_board_code || force) {
        pl_last_board_code = code;
        if (!e) e = write_code(si, code);
      }
      return e;
    }
    case 13:
      (void)acq_device_set("MAN SHUTTER", si->shutterSel);
      return 0;
    case 8: {
      // On this board a rate selection is enough: 30 gives 0, while 29.97 and anything slower give
      // 1. The other boards take a looked-up code instead.
      if (si->board_type == kBoardRqi) return send_rate_selection(si, rate > 29.97 ? 0 : 1);
      int32_t code = 0;
      if (int e = pl_camera_code(8, PL_CODE_BOARD, si->board_type, rate, si->shutterSel, &code)) return e;
      return write_code(si, code);
    }
    case 9:
      if (live && si->board_type == kBoardHlf)
        return pl_board_link.camera_enable ? pl_board_link.camera_enable(si, 0) : ERR_WRONG_INSTR_BOARD;
      return 0;
    case 1: {
      // Exactly 25 frames/s and below select 1, faster rates 0.
      int e = send_rate_selection(si, rate > 25 ? 0 : 1);
      // The board needs a moment after a rate change before the camera follows.
      if (!e && si->board_type == kBoardVktr) std::this_thread::sleep_for(std::chrono::milliseconds(240));
      return e;
    }
    default:
      return 0;
  }
}

}  // namespace frame_grabber_setup_local

int pl_uz_setup(sysInfo* si, int live, int force) {
  int bt = si->board_type;
  // Boards the link does not serve are refused before the library is asked anything. The rate is
  // then read once and handed to the steps, so the mode to be set up must already be the current
  // one.
  if (bt != 1 && bt != 3 && bt != 6 && bt != 7) return ERR_WRONG_INSTR_BOARD;
  double rate = 0;
  if (!acq_library() || !frame_grabber_setup_local::query_mode("DATA RATE", &rate)) return ERR_ACQ_INVALID_MODE;
  int e = frame_grabber_setup_local::uz_setup_steps(si, live, force, rate);
  if (e) tb_printf("pl_uz_setup: %s\n", tb_err_name(e));
  return e;
}

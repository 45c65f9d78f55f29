#include "instrument/can/can_wave_monitor.h"

#include "core/errors.h"
#include "core/instrument_types.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/phase_acquisition/ext_ramp_grab.h"

namespace {

constexpr uint32_t kLaserOn = 0x8000;

template <typename Fn, typename... Args>
int call(Fn WaveMonitorOps::*op, Args... args) {
  const WaveMonitorOps* ops = ac_wm_ops();
  if (!ops || !(ops->*op)) return ERR_WRONG_SYSTEM_TYPE;
  return (ops->*op)(args...);
}

int laser_on_unless_on(sysInfo* si, uint32_t status) {
  return status & kLaserOn ? 0 : call(&WaveMonitorOps::set_laser_with_wait, si, 1);
}

}  // namespace

int can_wm_switch_on(sysInfo* si) {
  if (int e = call(&WaveMonitorOps::reopen_link, si)) return e;
  if (int e = call(&WaveMonitorOps::flush_input, si)) return e;
  if (si->system_type == kSystemKvlCan) {
    wmStatus status{};
    if (int e = call(&WaveMonitorOps::get_status, si, &status)) return e;
    if (int e = laser_on_unless_on(si, status.flags)) return e;
    if (int e = call(&WaveMonitorOps::set_cl, si, si->wmMonOpd)) return e;
    if (int e = call(&WaveMonitorOps::read_cal_info, si)) return e;
    if (int e = call(&WaveMonitorOps::print_cal, si)) return e;
    if (int e = call(&WaveMonitorOps::init_ramp_info, si)) return e;
    return cb_load_bad_pix_file(si);
  }
  uint32_t laser = 0;
  if (int e = call(&WaveMonitorOps::get_laser_status, si, &laser)) return e;
  if (int e = laser_on_unless_on(si, laser)) return e;
  return call(&WaveMonitorOps::set_ss, si, si->wmSysGain);
}

int can_wm_set_laser(sysInfo* si, int on, bool wait) {
  return wait ? call(&WaveMonitorOps::set_laser_with_wait, si, on) : call(&WaveMonitorOps::set_laser, si, on);
}

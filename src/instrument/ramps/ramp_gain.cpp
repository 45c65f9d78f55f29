#include "instrument/ramps/ramp_gain.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/acquisition_math.h"
#include "core/row_access.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"
#include "instrument/inst_dispatch.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"

namespace {

constexpr int32_t kBoardGainMax = 4095;
constexpr int32_t kCanGainMax = 16383;

bool camera_has_scan_tilt(int type) {
  for (int t : {3, 4, 5, 10, 11, 16})
    if (t == type) return true;
  return false;
}

// The plane of the phase change d (degrees) over the camera's readout.
void tilt_plane(const sysInfo* si, int resolution, double d, surfInfo* plane) {
  const double binning = si->acqSubsample > 0 ? si->acqSubsample : 1;
  const double rows = si->vertPeriod / binning, cols = si->horzPeriod / binning;
  const double counts = u_counts_per_fringe(resolution);
  plane->type = 1;
  plane->x_coef = rows > 0 && cols > 0 ? counts * d / (rows * cols) / 360 : 0;
  plane->y_coef = rows > 0 ? counts * d / rows / 360 : 0;
  plane->center_x = -1;
  plane->center_y = -1;
}

double readout_fraction(const sysInfo* si) {
  return si->integrationPeriod > 0 ? si->camera_rate * si->integrationPeriod / 1000 : 1;
}

}  // namespace

int wm_ramp_settings(sysInfo* si, wmRampSettings* out, int32_t gain) {
  if (!si || !out) return ERR_INVALID_PARAM;
  if (si->rampIndex < 0) return 0;
  if (!si->rampTable || si->rampIndex >= si->rampCount) return ERR_NO_RAMP_INFO;
  const rr_ramp_hdr_t& h = si->rampTable[si->rampIndex].hdr;
  const float mhz = float(gain) * si->wmSysGain;
  *out = wmRampSettings{1, uint32_t(h.reserved180[0]), 1, h.nBuckets, double(mhz) * 1e6, 0};
  return 0;
}

int rr_wm_set_tuning(sysInfo* si, int32_t gain) {
  wmRampSettings r{};
  if (int e = wm_ramp_settings(si, &r, gain)) return e;
  if (int e = wm_verify_ramp_in_limits(si, &r)) return e;
  const double mhz = std::trunc(r.first / 1e6);
  if (!(std::fabs(mhz) < 2e9)) return ERR_PARAM_OUT_OF_RANGE;
  float value = 0;
  int32_t count = 0;
  return wm_set_ramp_range(&si->wmLink, int32_t(mhz), r.requested, &value, &count);
}

int (*rr_wm_tuning)(sysInfo* si, int32_t gain) = rr_wm_set_tuning;

int rr_setRampGain(sysInfo* si, int32_t gain) {
  if (!si || !si->rampTable || si->rampIndex < 0 || si->rampIndex >= si->rampCount)
    return ERR_NO_RAMP_INFO;
  rampInfo& e = si->rampTable[si->rampIndex];
  const int b = si->board_type;
  if (b == 5) {
    // The board scales the ramp as it stores it: a new gain is a new download, once the ramp
    // that may be playing has ended.
    if (e.slot == kRampNoSlot) {
      tb_printf("rr_setRampGain: ramp not loaded\n");
      return ERR_INVALID_PARAM;
    }
    if (gain == e.gain) return 0;
    if (int err = rr_wait_ramp_done(si, 4)) return err;
    if (int err = inst_sequences.tarn_ramp_load(si, e.slot, gain, e.hdr.updateRate, e.hdr.nPoints, e.points))
      return err;
    e.gain = gain;
    return 0;
  }
  const bool wm = b == 8 ? si->system_type == kSystemKvlCan || si->system_type == kSystemRqiMsCan ||
                               si->system_type == kSystemHlfCan
                         : si->system_type == kSystemKvl || si->system_type == kSystemRqiMs;
  if (b == 8 || uz_board_present(si)) {
    if (wm) {
      const int err = rr_wm_tuning ? rr_wm_tuning(si, gain) : ERR_WRONG_SYSTEM_TYPE;
      if (!err) e.gain = gain;
      return err;
    }
  } else {
    tb_printf("rr_setRampGain: invalid instrBdType %d\n", b);
    return ERR_WRONG_INSTR_BOARD;
  }
  int32_t g[3] = {gain, 0, 0};
  const bool can = b == 8;
  if (rr_is_pmi_type(e.hdr.rampType)) {
    // Each segment is checked in full before it is narrowed to 16 bits; the CAN node's segment
    // gains have four times the board's resolution, (16383 + 1) / (4095 + 1).
    const int32_t most = can ? kCanGainMax : kBoardGainMax;
    const double scale = can ? 4 : 1;
    for (int k = 0; k < 3; ++k) {
      const double v = std::floor(double(gain) * e.hdr.rampTriple[k] * scale + 0.5);
      if (!(v >= 0 && v <= most)) {
        tb_printf("rr_setRampGain: g[%d]=%d is out of range [%d,%d]  gain=%d  t[%d]=%5.3f\n", k,
                  std::isfinite(v) && std::fabs(v) < 2e9 ? int(v) : -1, 0, most,
                  int(gain), k, double(e.hdr.rampTriple[k]));
        return ERR_PARAM_OUT_OF_RANGE;
      }
      g[k] = int32_t(v);
    }
  } else if (can) {
    return 0;  // the CAN nodes take a gain for phase-shift ramps only
  }
  int err;
  if (can) {
    if (!rr_can_ramp_ops.pzt_gain) return ERR_WRONG_INSTR_BOARD;
    for (int k = 0; k < 3; ++k)
      if ((err = rr_can_ramp_ops.pzt_gain(si, e.slot, k + 1, g[k]))) return err;
    e.gain = gain;
    return 0;
  }
  if (si->rampMux == 1) {
    if (!si->largeAperturePzt) {
      tb_printf("rr_setRampGain: large aperture not available\n");
      return ERR_INVALID_PARAM;
    }
    if ((err = uz_pzt3_ramp(si, g[0], g[1], g[2]))) return err;
    if ((err = uz_write_pzt(si, 0, 0, 0))) return err;
  } else {
    if ((err = uz_write_pzt(si, g[0], g[1], g[2]))) return err;
    if (si->largeAperturePzt && (err = uz_pzt3_ramp(si, 0, 0, 0))) return err;
  }
  e.gain = gain;
  return 0;
}

int rr_adjust_ramp_slope(sysInfo* si, int index, double factor) {
  if (!si || !si->rampTable || si->rampIndex < 0 || si->rampIndex >= si->rampCount)
    return ERR_NO_RAMP_INFO;
  if (index < 0 || index >= si->rampCount) return ERR_INVALID_RAMP_INDEX;
  rampInfo& e = si->rampTable[index];
  rr_ramp_hdr_t& h = e.hdr;
  if (!rr_is_scan_type(h.rampType)) {
    tb_printf("rr_adjust_ramp_slope: ramp must be type SWLI or BTW\n");
    return ERR_INVALID_PARAM;
  }
  const float s = float(factor);
  const float clk = h.sampleClkFreq * s;
  const double u = 65536.0 - 4000.0 / double(clk);
  // The board's update rate is a 16-bit count: a clock it cannot run is refused unchanged.
  if (!(s > 0) || !(u >= 0 && u <= 65535)) return ERR_PARAM_OUT_OF_RANGE;
  h.rampSlope *= s;
  h.sampleClkFreq = clk;
  h.updateRate = int32_t(std::lround(u));
  h.nBuckets = int32_t(double(h.cameraRate) / (h.grabSkip + 1) * (h.trigEndAddr - h.trigStartAddr) /
                       (1000.0 * 4000.0 / (65536 - h.updateRate)));
  if (e.slot == kRampNoSlot) return 0;
  const int b = si->board_type;
  if (b == 8) {
    si->rampSlots[e.slot] = 0xFF;
    e.slot = kRampNoSlot;
    return 0;
  }
  if (b != 1 && b != 7) return 0;
  if (si->boardVersion >= 12) return uz_ramp_update_rate(si, e.slot, h.updateRate);
  si->rampSlots[e.slot] = 0xFF;
  const int err = uz_ramp_delete(si, e.slot);
  e.slot = kRampNoSlot;
  return err;
}

int rr_get_ramp_tilt_info(sysInfo* si, const rr_ramp_hdr_t* h, int resolution, surfInfo* plane) {
  if (!si || !h || !plane) return ERR_INVALID_PARAM;
  std::memset(plane, 0, sizeof *plane);
  if (!camera_has_scan_tilt(si->cameraType)) return 0;
  const double f = h->fringesPerFrame;
  if (!(f > 0)) {
    tb_printf("rr_get_ramp_tilt_info: invalid fringesPerFrame %g\n", f);
    return ERR_INVALID_PARAM;
  }
  const double sign =
      rr_is_pmi_type(h->rampType) || rr_ramp_direction(si, rr_crossing_sense(*h)) == 1 ? -1 : 1;
  tilt_plane(si, resolution, sign * 360 * f * readout_fraction(si), plane);
  return 0;
}

int rr_get_ext_scan_tilt_info(sysInfo* si, int resolution, int direction, double f,
                              surfInfo* plane) {
  if (!si || !plane) return ERR_INVALID_PARAM;
  std::memset(plane, 0, sizeof *plane);
  if (!camera_has_scan_tilt(si->cameraType)) return 0;
  if (!(f > 0)) {
    tb_printf("rr_get_ext_scan_tilt_info: invalid fringes_per_frame %g\n", f);
    return ERR_INVALID_PARAM;
  }
  tilt_plane(si, resolution, (direction == 1 ? -1 : 1) * 360 * f * readout_fraction(si), plane);
  return 0;
}

int rr_remove_interlace(datamat* map, const rr_ramp_hdr_t* h, int resolution) {
  if (!map || !h || !map->matrix) return ERR_INVALID_PARAM;
  const double f = h->fringesPerFrame;
  if (!(f > 0)) {
    tb_printf("rr_remove_interlace: invalid fringesPerFrame %g\n", f);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  const int32_t counts = u_counts_per_fringe(resolution);
  const int32_t o = int32_t(std::lround(counts * f / (2.0 * (h->grabSkip + 1))));
  std::vector<int32_t*> rows(size_t(std::max<int16_t>(map->window.height, 0)));
  mt_get_data_rows(map, &map->window, rows.data());
  for (int r = 0; r < map->window.height; ++r) {
    if (((map->window.y + r) & 1) == 0) continue;
    int32_t* row = rows[size_t(r)];
    for (int c = 0; c < map->window.width; ++c) {
      if (row[c] >= kNoData) continue;
      int32_t v = row[c] + o;
      if (v > counts) v -= counts;
      row[c] = v;
    }
  }
  return 0;
}

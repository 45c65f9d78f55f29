#include "instrument/ramps/ramp_slots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/numeric/numeric_util.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"
#include "instrument/inst_dispatch.h"

namespace {

constexpr int kRampBlock = 512;
constexpr int kRampResetIo = 4240;
constexpr int kReconciledSlots = 12;

bool link_board(const sysInfo* si) { return uz_board_present(si); }

bool can_pzt_system(const sysInfo* si) {
  return u_one_of(si->system_type,
            {kSystemRqiCan, kSystemOrvaneCan, kSystemOtherCan26, kSystemLumivex29, kSystemLumivex35});
}
bool can_pifoc_system(const sysInfo* si) {
  return u_one_of(si->system_type, {kSystemVexorCan11, kSystemVexorCan13, kSystemLumivex22, kSystemLumivex28,
                              kSystemLumivex31, kSystemLumivex34});
}
bool can_wm_system(const sysInfo* si) {
  return u_one_of(si->system_type, {kSystemKvl, kSystemRqiMs, kSystemKvlCan, kSystemRqiMsCan, kSystemHlfCan});
}

// An operation of the CAN layer, or ERR_WRONG_INSTR_BOARD while that layer has not installed it.
template <typename F, typename... A>
int can_op(F op, A... args) {
  return op ? op(args...) : ERR_WRONG_INSTR_BOARD;
}

// The download of a CAN instrument by system type.
int can_download(sysInfo* si, int slot, const rampInfo& e) {
  const rrCanRampOps& ops = rr_can_ramp_ops;
  if (can_pzt_system(si)) {
    if (e.hdr.rampMux != 0 && e.hdr.rampMux != 1) return ERR_INVALID_PARAM;
    si->rampMux = e.hdr.rampMux;
    return can_op(ops.pzt_download, si, slot, &e);
  }
  if (can_pifoc_system(si)) return inst_has_pi_scanner(si) ? 0 : can_op(ops.pifoc_download, si, slot, &e);
  if (can_wm_system(si)) return 0;
  return ERR_INTERNAL_TB;
}

bool tarn_board(const sysInfo* si) { return si->board_type == kBoardTarn; }

constexpr int kPollMs = 50;

// When each instrument's last started ramp plays its last point, on the instrument clock: a wait
// for it sleeps to that time instead of polling through the ramp in whole pauses, which could end
// up to a pause past it. One per instrument record; the measurement runs on the main thread only.
struct RampEnd {
  const sysInfo* si = nullptr;
  double start = 0, end = 0;
};
RampEnd g_ramp_ends[8];

RampEnd* ramp_end_of(const sysInfo* si) {
  for (RampEnd& r : g_ramp_ends)
    if (r.si == si) return &r;
  return nullptr;
}

void note_ramp_start(const sysInfo* si, const rampInfo& e) {
  RampEnd* r = ramp_end_of(si);
  if (!r) r = ramp_end_of(nullptr);
  if (!r) r = &g_ramp_ends[0];
  const double now = inst_clock_sec();
  *r = {si, now, now + e.durationMs / 1000.0};
}

// Milliseconds until the instrument's started ramp has played, 0 when it has or none is known. An
// end noted on another clock (one that stands before the ramp's start) is not this ramp's.
int ms_to_ramp_end(const sysInfo* si) {
  const RampEnd* r = ramp_end_of(si);
  if (!r) return 0;
  const double now = inst_clock_sec();
  if (now < r->start || now >= r->end) return 0;
  // Whole milliseconds, not one more for the clock's rounding, and at least one.
  return std::max(1, int(std::ceil((r->end - now) * 1000.0 - 1e-6)));
}

void forget_ramp_end(const sysInfo* si) {
  if (RampEnd* r = ramp_end_of(si)) *r = {};
}

// The first entry the slot holds.
const rampInfo* entry_in_slot(const sysInfo* si, int slot) {
  for (int32_t k = 0; si->rampTable && k < si->rampCount; ++k)
    if (si->rampTable[k].slot == slot) return &si->rampTable[k];
  return nullptr;
}

int started(const sysInfo* si, const rampInfo* e, int err) {
  if (!err && e) note_ramp_start(si, *e);
  return err;
}

}  // namespace

rrCanRampOps rr_can_ramp_ops{};

int rr_get_max_num_instr_ramps(const sysInfo* si) {
  if (!si) return 0;
  switch (si->board_type) {
    case kBoardVktr:
    case kBoardFtp: return 12;
    case kBoardRqi:
    case kBoardTarn:
    case kBoardHlf: return 4;
    case kBoardCan:
      if (inst_has_pi_scanner(si) && si->pifoc && si->pifoc->type == 1) return 15;
      if (si->pifoc && si->pifoc->type == 2) return 100;
      return 4;
    default:
      tb_printf("%s: unknown instrBdType %d\n", "rr_get_max_num_instr_ramps", int(si->board_type));
      return 0;
  }
}

int uz_download_ramp(sysInfo* si, int slot, const rr_ramp_hdr_t* h, const uint16_t* points) {
  if (!link_board(si)) return ERR_WRONG_INSTR_BOARD;
  if (!h || (h->nPoints > 0 && !points) || h->nPoints < 0 || h->nPoints > 65535)
    return ERR_INVALID_PARAM;
  const uzRampHeader uh{h->rampID, h->polar, h->nPoints, h->offset, h->trigStartAddr,
                        h->trigEndAddr, h->updateRate};
  int err = uz_ramp_load(si, slot, &uh);
  for (int32_t first = 0; !err && first < h->nPoints; first += kRampBlock) {
    const int32_t count = std::min<int32_t>(kRampBlock, h->nPoints - first);
    // A block the link failed is repeated once; a block the board answered with a nonzero
    // status it has judged, and sending it again would be judged the same.
    for (int attempt = 0; attempt < 2; ++attempt) {
      int32_t status = 0;
      err = uz_ramp_data(si, count, points + first, &status);
      if (!err && status != 0) {
        err = ERR_RAMP_LOAD;
        break;
      }
      if (!err) break;
    }
  }
  (void)uz_ramp_complete(si);
  if (err) (void)uz_ramp_delete(si, slot);
  return err;
}

int rr_load_ramp(sysInfo* si, int index) {
  int err = 0;
  auto fail = [&](int e) {
    tb_printf("rr_load_ramp failed: %s\n", tb_err_name(e));
    return e;
  };
  if (!si || !si->rampTable) return fail(ERR_NO_RAMP_INFO);
  if (index < 0 || index >= si->rampCount) return fail(ERR_INVALID_RAMP_INDEX);
  const int slots = rr_get_max_num_instr_ramps(si);
  if (slots <= 0) return fail(ERR_INVALID_PARAM);
  rampInfo& e = si->rampTable[index];
  if (e.slot != kRampNoSlot) {
    // A PI scanner's profile is checked against its entry before its first use.
    if (e.lastUsed == 0 && inst_has_pi_scanner(si) && rr_can_ramp_ops.has_pi_ramp_load &&
        rr_can_ramp_ops.has_pi_ramp_load(si))
      if (int mismatch = rr_check_pi_ramp(si, &e)) return fail(mismatch);
    return 0;
  }
  int slot = -1;
  for (int s = 0; s < slots && slot < 0; ++s)
    if (si->rampSlots[s] == 0xFF) slot = s;
  if (slot < 0) {
    // Evict the resident entry started longest ago; stamps of this very second count too, so
    // that a slot is found however fast the ramps were started.
    int victim = -1;
    for (int32_t k = 0; k < si->rampCount; ++k) {
      const rampInfo& r = si->rampTable[k];
      if (r.slot == kRampNoSlot || r.slot >= slots) continue;
      if (victim < 0 || r.lastUsed < si->rampTable[victim].lastUsed) victim = k;
    }
    if (victim < 0) return fail(ERR_RAMP_LOAD);
    slot = si->rampTable[victim].slot;
    si->rampTable[victim].slot = kRampNoSlot;
    si->rampSlots[slot] = 0xFF;
  }
  if (si->board_type == kBoardCan) {
    if ((err = can_download(si, slot, e))) return fail(err);
  } else if (tarn_board(si)) {
    if (!e.points) return fail(ERR_NO_RAMP_INFO);
    if ((err = inst_sequences.tarn_ramp_load(si, slot, e.gain, e.hdr.updateRate, e.hdr.nPoints, e.points)))
      return fail(err);
  } else {
    if (!e.points) return fail(ERR_NO_RAMP_INFO);
    if ((err = uz_load_ramp(si, slot, &e.hdr, e.points))) return fail(err);
  }
  e.slot = uint8_t(slot);
  si->rampSlots[slot] = uint8_t(e.hdr.rampID);
  return 0;
}

int rr_ramp_start_slot(sysInfo* si, int slot) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  const rampInfo* e = entry_in_slot(si, slot);
  if (link_board(si)) return started(si, e, uz_ramp_start(si, slot));
  if (tarn_board(si)) return started(si, e, inst_sequences.tarn_ramp_start(si, slot));
  if (si->board_type == kBoardCan) {
    // The CAN nodes start an entry: the first that the slot holds.
    if (!e) return ERR_INVALID_RAMP_INDEX;
    return started(si, e, can_op(rr_can_ramp_ops.start, si, int(e - si->rampTable)));
  }
  tb_printf("%s: invalid instrBdType %d\n", "rr_ramp_start_slot", int(si->board_type));
  return ERR_WRONG_INSTR_BOARD;
}

int rr_ramp_start_index(sysInfo* si, int index) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (!si->rampTable || index < 0 || index >= si->rampCount) return ERR_INVALID_RAMP_INDEX;
  const rampInfo* e = &si->rampTable[index];
  if (link_board(si)) return started(si, e, uz_ramp_start(si, e->slot));
  if (tarn_board(si)) return started(si, e, inst_sequences.tarn_ramp_start(si, e->slot));
  if (si->board_type == kBoardCan) return started(si, e, can_op(rr_can_ramp_ops.start, si, index));
  tb_printf("%s: invalid instrBdType %d\n", "rr_ramp_start_index", int(si->board_type));
  return ERR_WRONG_INSTR_BOARD;
}

int rr_ramp_delete(sysInfo* si, int slot) {
  return si && link_board(si) ? uz_ramp_delete(si, slot) : 0;
}

int rr_select_instr_ramp(sysInfo* si, int index) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (si->board_type == kBoardCan) return ERR_WRONG_INSTR_BOARD;
  if (!si->rampTable || index < 0 || index >= si->rampCount) return ERR_INVALID_RAMP_INDEX;
  rampInfo& e = si->rampTable[index];
  if (e.slot == kRampNoSlot) return ERR_INVALID_RAMP_INDEX;
  if (int err = rr_ramp_start_slot(si, e.slot)) return err;
  e.lastUsed = inst_time_sec();
  return 0;
}

void rr_forget_started_ramp(const sysInfo* si) { forget_ramp_end(si); }

int rr_wait_ramp_done(sysInfo* si, int seconds) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  const bool can = si->board_type == kBoardCan;
  int (*can_status)(sysInfo*, uint8_t*) = nullptr;
  if (can) {
    if (can_pifoc_system(si)) can_status = rr_can_ramp_ops.pifoc_status;
    else if (can_pzt_system(si)) can_status = rr_can_ramp_ops.pzt_status;
    else return ERR_INTERNAL_TB;
  }
  // The polls of n seconds; a pause to the ramp's own end uses up the polls it stands for.
  const int polls = 1000 / kPollMs * seconds;
  for (int k = 0; k < polls;) {
    bool ended = false;
    if (can) {
      uint8_t status = 1;
      if (int err = can_op(can_status, si, &status)) return err;
      ended = status == 0;
    } else {
      int32_t idle = 0;
      if (int err = tarn_board(si) ? inst_sequences.tarn_ramp_idle(si, &idle) : uz_ramp_idle(si, &idle)) return err;
      ended = idle != 0;
    }
    if (ended) {
      forget_ramp_end(si);
      return 0;
    }
    const int pause = std::clamp(ms_to_ramp_end(si), 0, (polls - k) * kPollMs);
    inst_sleep_ms(pause > 0 ? pause : kPollMs);
    k += pause > 0 ? (pause + kPollMs - 1) / kPollMs : 1;
  }
  forget_ramp_end(si);
  if (!can && !tarn_board(si)) (void)uz_write_io(si, kRampResetIo, 0xFF);
  return ERR_RAMP_WAIT_TIMEOUT;
}

int rr_reconcile_instr_slots(sysInfo* si, bool keep_loaded) {
  // A new table: none of its ramps has been started.
  forget_ramp_end(si);
  if (si->board_type == kBoardTarn) return 0;
  if (si->board_type == kBoardCan) {
    // Nothing is sent: a PI scanner's entries keep their profile numbers as slots.
    if (!inst_has_pi_scanner(si))
      for (int32_t k = 0; k < si->rampCount; ++k) si->rampTable[k].slot = kRampNoSlot;
    return 0;
  }
  auto delete_slot = [&](int s) {
    int err = rr_ramp_delete(si, s);
    if (err) tb_printf("rr_ramp_delete failed: %s\n", tb_err_name(err));
    return err;
  };
  if (!keep_loaded) {
    for (int s = 0; s < kReconciledSlots; ++s)
      if (int err = delete_slot(s)) return err;
    return 0;
  }
  uint8_t held[kReconciledSlots];
  if (int err = uz_ramp_request(si, held)) {
    tb_printf("uz_ramp_request failed: %s\n", tb_err_name(err));
    return err;
  }
  std::memcpy(si->rampSlots, held, sizeof held);
  for (int s = 0; s < kReconciledSlots; ++s) {
    if (held[s] == 0xFF) continue;
    bool known = false;
    for (int32_t k = 0; k < si->rampCount && !known; ++k)
      known = si->rampTable[k].hdr.rampID == held[s] && si->rampTable[k].fileName[0];
    if (known) continue;
    if (int err = delete_slot(s)) return err;
    si->rampSlots[s] = 0xFF;
  }
  for (int32_t k = 0; k < si->rampCount; ++k) {
    rampInfo& e = si->rampTable[k];
    e.slot = kRampNoSlot;
    for (int s = 0; s < kReconciledSlots; ++s)
      if (si->rampSlots[s] != 0xFF && si->rampSlots[s] == e.hdr.rampID) {
        e.slot = uint8_t(s);
        tb_printf("Ramp ID %d already loaded in instr\n", int(e.hdr.rampID));
        break;
      }
  }
  return 0;
}

int rr_check_pi_ramp(sysInfo* si, const rampInfo* e) {
  const rrCanRampOps& ops = rr_can_ramp_ops;
  if (!si || !e) return ERR_INVALID_PARAM;
  const double amplitude_wanted = e->hdr.scanLen;
  double velocity_wanted = double(e->hdr.rampSlope) * e->hdr.cameraRate / 1000;
  if (rr_crossing_sense(e->hdr) == 0) velocity_wanted = -velocity_wanted;
  float amplitude = 0, velocity = 0;
  if (int err = can_op(ops.pi_select, si, int(e->hdr.rampID & 0xFF))) return err;
  if (int err = can_op(ops.pi_amplitude, si, &amplitude)) return err;
  if (int err = can_op(ops.pi_velocity, si, &velocity)) return err;
  if (std::fabs(amplitude - amplitude_wanted) > 1) {
    tb_printf("PI ramp %s amplitude = %g, expected %g um\n", e->fileName, double(amplitude), amplitude_wanted);
    return ERR_MISMATCHED_PI_DIG_RAMP_PARAMS;
  }
  if (std::fabs(velocity - velocity_wanted) > 1) {
    tb_printf("PI ramp %s velocity = %g, expected %g nm/s\n", e->fileName, double(velocity), velocity_wanted);
    return ERR_MISMATCHED_PI_DIG_RAMP_PARAMS;
  }
  return 0;
}

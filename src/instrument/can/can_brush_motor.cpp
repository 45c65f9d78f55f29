/*
 * Runs the objective turret and the zoom changer, which share one CAN node, and turns that node's
 * messages into event codes. A waiting move writes the target, polls the status until the motion
 * ends, then reads the position back before it reports success. The message decoder keeps the last
 * zoom position and the door state process-wide; can_read_zoom can seed the first of these.
 * can_brush_motor_attach hands the decoder and the switch-on steps to the code that calls them.
 */
#include "instrument/can/can_brush_motor.h"

#include <atomic>
#include <cmath>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/system/timer.h"
#include "instrument/board_link.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_registers.h"
#include "instrument/can/can_switch_on.h"
#include "instrument/light_level_control.h"

namespace {

constexpr uint8_t kNode = CAN_NODE_ID_BRUSHMOTOR;
constexpr int kErr = ERR_CAN_SDO_BRMOTOR_ERROR;
constexpr uint32_t kProductD5 = 0x267215D5, kProductD7 = 0x267215D7;
// Positions 1 to 6 are counted in the opposite direction by the node: raw 2 is position 5. 0 and 7
// map to themselves.
constexpr int32_t kRawToPosition[8] = {0, 6, 5, 4, 3, 2, 1, 7};

// Process-wide decoder state: the last zoom position seen (255 none yet) and the door state.
std::atomic<int32_t> g_last_zoom{255};
// 0: nothing pending; 1: door open; 2: door closed again, homing not yet reported as finished.
int g_door = 0;

// Without a CAN record the product is 0, which matches neither known product, so the
// product-specific branches are skipped.
uint32_t product(const sysInfo* si) { return si->can ? uint32_t(si->can->brushMotorProductId) : 0; }

int rd(uint16_t index, uint8_t sub, int width, const char* op, uint32_t* v) {
  return can_read_value(kNode, index, sub, width, kErr, op, v);
}
int read_byte(uint16_t index, const char* op, uint8_t* out) {
  uint32_t v = 0;
  int err = rd(index, 0, 1, op, &v);
  if (!err) *out = uint8_t(v);
  return err;
}
int write_byte(uint16_t index, uint8_t value, const char* op) {
  return can_write_value(kNode, index, 0, 1, value, kErr, op);
}
void wait_200() {
  inst_sleep_ms(200);
  tb_flush_events();
}
// The node's 15 is the program's -2, no tube; can_move_zoom translates the other way when it
// writes.
int32_t id_out(uint8_t b) { return b == 15 ? -2 : int32_t(b); }

int board(const sysInfo* si) { return si->board_type == kBoardCan ? 0 : ERR_WRONG_INSTR_BOARD; }

// The turret and zoom steps of the profilers' switch-on.
int turret_and_zoom(sysInfo* si) {
  // Must come first: it fills the turret and zoom position counts that are printed below and that
  // limit can_read_all_zoom.
  if (int err = can_get_brmtr_config(si)) return err;
  if (si->turret == 1 || si->turret == 2) {
    tb_printf(si->turret == 2 ? "Encoded objective turret\n" : "Motorized objective turret\n");
    uint8_t status = 0, position = 0;
    if (int err = can_read_turret_status(si, &status)) return err;
    // The position is read just when bit 7, in detent, is set. Otherwise it stays 0, which is
    // stored and printed as UNKNOWN.
    if (status & 0x80)
      if (int err = can_read_turret(si, &position)) return err;
    si->turretPos = position;
    tb_printf("Num objective turret positions = %d\n", si->turretPositions);
    if (position >= 1) tb_printf("Current objective turret position = %d\n", position);
    else tb_printf("Current objective turret position = UNKNOWN\n");
  } else {
    tb_printf("Num objective turret positions = %d\n", si->turretPositions);
  }
  if (si->zoom == 1 || si->zoom == 2) {
    tb_printf(si->zoom == 1 ? "Encoded zoom changer\n" : "Motorized zoom changer\n");
    if ((si->system_type == kSystemLumivex22 || si->system_type == kSystemLumivex31) && si->can)
      if (int err = can_read_all_zoom(si, si->can->zoomIds)) return err;
  }
  tb_printf("Num zoom changer positions = %d\n", si->zoomPositions);
  // The LED sequence left the light at 0: the instrument comes up at a quarter of its light, and
  // a later restore returns there.
  if (int err = ac_llc_set_level_pct(si, 25, 1)) return err;
  sysCamera* entry = inst_current_camera(si);
  entry->saved_level = entry->light_level;
  return 0;
}

// Drops the position and passes on the error; what remains is that can_read_zoom may seed
// g_last_zoom.
int read_zoom_hook(sysInfo* si) {
  int32_t position = 0;
  return can_read_zoom(si, &position);
}

}  // namespace

int can_get_brmtr_config(sysInfo* si) {
  if (int err = board(si)) return err;
  uint32_t v = 0;
  if (int err = rd(0x2020, 1, 2, "can_get_brmtr_config", &v)) return err;
  // Zoom count in bits 0 to 2, turret count in bits 8 to 10: 0x0605 means 5 zoom and 6 turret
  // positions.
  si->zoomPositions = uint8_t(v & 7);
  si->turretPositions = uint8_t((v >> 8) & 7);
  return 0;
}

int can_read_turret_status(sysInfo* si, uint8_t* status) {
  if (int err = board(si)) return err;
  if (si->turret != 1 && si->turret != 2) return ERR_MOTORIZED_OR_ENCODED_TURRET_NOT_AVAILABLE;
  return read_byte(0x2001, "can_read_turret_status", status);
}

int can_read_turret(sysInfo* si, uint8_t* position) {
  if (int err = board(si)) return err;
  if (si->turret != 1 && si->turret != 2) return ERR_MOTORIZED_OR_ENCODED_TURRET_NOT_AVAILABLE;
  uint8_t p = 0;
  const int err = read_byte(0x2002, "can_read_turret", &p);
  *position = err ? 0 : p;
  return err;
}

int can_move_turret(sysInfo* si, int position, int wait) {
  const char* op = "can_move_turret";
  if (int err = board(si)) return err;
  if (si->turret != 1) return ERR_MOTORIZED_TURRET_NOT_AVAILABLE;
  if (position < 1 || position > 6) return ERR_PARAM_OUT_OF_RANGE;
  uint8_t status = 0, now = 0;
  if (int err = read_byte(0x2001, op, &status)) return err;
  if (status & 0x10) return ERR_TURRET_IS_MOVING;
  if (int err = read_byte(0x2002, op, &now)) return err;
  if (now == position) return 0;
  if (int err = write_byte(0x2000, uint8_t(position), op)) return err;
  // Without waiting, the target is recorded as the current position as soon as the write succeeds,
  // before the turret has arrived.
  if (!wait) return si->turretPos = uint8_t(position), 0;
  int reads = 0;
  for (;;) {
    if (int err = read_byte(0x2001, op, &status)) return err;
    if (!(status & 0x10)) break;
    // The 25th read that still shows bit 4, moving, gives up: 24 pauses, about 4.8 s.
    if (++reads == 25) {
      tb_printf("%s: failed %d tries\n", op, 25);
      return ERR_TURRET_TIMEOUT;
    }
    wait_200();
  }
  if (int err = read_byte(0x2001, op, &status)) return err;
  // The end of motion is not yet success. Both bit 6, in position, and bit 7, in detent, must be
  // set, and the position read back must equal the target before turretPos changes.
  if ((status & 0xC0) == 0xC0) {
    if (int err = read_byte(0x2002, op, &now)) return err;
    if (now == position) return si->turretPos = uint8_t(position), 0;
    tb_printf("%s: target pos = %d, actual pos = %d\n", op, position, now);
    return ERR_MOVE_TURRET;
  }
  tb_printf("%s: status = 0x%x%s%s\n", op, status, (status & 0x40) ? "" : ", not in position",
            (status & 0x80) ? "" : ", not in detent");
  return ERR_MOVE_TURRET;
}

// For the D7 product a raw value above 7 gives -1, which the decoder takes as no position. For
// other products the byte is a tube id, with 15 turned into -2.
int32_t can_brmtr_zoom_position(const sysInfo* si, uint8_t raw) {
  if (product(si) == kProductD7) {
    if (raw > 7) {
      tb_printf("can_brmtr_zoom_position: raw zoom position %d out of range\n", raw);
      return -1;
    }
    return kRawToPosition[raw];
  }
  return id_out(raw);
}

// The output is written for the product and zoom combinations tested below. For others the call
// returns 0 and leaves it alone, so callers set it beforehand.
int can_read_zoom(sysInfo* si, int32_t* position) {
  if (int err = board(si)) return err;
  if (si->zoom == 0) return ERR_ZOOM_NOT_AVAILABLE;
  uint8_t raw = 0;
  if (int err = read_byte(0x2012, "can_read_zoom", &raw)) return err;
  const uint32_t p = product(si);
  if (si->zoom == 1 && p == kProductD7) {
    if (raw > 7) return *position = 0, ERR_PARAM_OUT_OF_RANGE;
    *position = kRawToPosition[raw];
    int32_t none = 255;
    // Stores the position only while none has been seen (255). A plain store could overwrite what
    // the decoder recorded and swallow a change event.
    g_last_zoom.compare_exchange_strong(none, *position);
  } else if ((si->zoom == 1 || si->zoom == 2) && p == kProductD5) {
    *position = id_out(raw);
  }
  return 0;
}

int can_read_all_zoom(sysInfo* si, int32_t ids[6]) {
  if (int err = board(si)) return err;
  if (si->zoom == 0) return ERR_ZOOM_NOT_AVAILABLE;
  // This combination reports positions instead of tube ids, so there is no id list to read.
  if (si->zoom == 1 && product(si) == kProductD7) return ERR_INVALID_PARAM;
  // Slots past zoomPositions, and all six after a failed read, then show -2. The count is a 3-bit
  // field and can be 7, hence the second limit of 6 in the loop below.
  for (int i = 0; i < 6; ++i) ids[i] = -2;
  uint8_t bytes[6] = {};
  const int err = can_sdo_read2(kNode, 0x2015, 0, bytes, 6, 1, kErr, "can_read_all_zoom");
  if (!err)
    for (int i = 0; i < si->zoomPositions && i < 6; ++i) ids[i] = id_out(bytes[i]);
  return err;
}

int can_home_zoom(sysInfo* si, int32_t ids[6]) {
  const char* op = "can_home_zoom";
  if (int err = board(si)) return err;
  if (si->zoom == 0) return ERR_ZOOM_NOT_AVAILABLE;
  uint8_t status = 0;
  if (int err = read_byte(0x2011, op, &status)) return err;
  if (status & 0x30) return ERR_ZOOM_IS_MOVING;
  if (status & 0x08) return ERR_CAN_ZOOM_DOOR_OPEN;
  if (int err = write_byte(0x2010, 0, op)) return err;
  // Waits for bit 5 to clear, pausing 200 ms after each of up to 35 reads, so the time-out comes
  // after about 7 s. The tube ids are read again once homing is done.
  for (int reads = 0;; ++reads) {
    if (reads == 35) return ERR_ZOOM_TIMEOUT;
    if (int err = read_byte(0x2011, op, &status)) return err;
    if (!(status & 0x20)) break;
    wait_200();
  }
  return can_read_all_zoom(si, ids);
}

int can_move_zoom(sysInfo* si, int32_t id, int wait) {
  const char* op = "can_move_zoom";
  if (int err = board(si)) return err;
  if (si->zoom != 2) return ERR_MOTORIZED_ZOOM_NOT_AVAILABLE;
  if (id != -2 && (id < 1 || id > 15)) return ERR_PARAM_OUT_OF_RANGE;
  uint8_t status = 0;
  if (int err = read_byte(0x2011, "can_read_zoom_status", &status)) return err;
  int32_t now = 0;
  if (int err = can_read_zoom(si, &now)) return err;
  if (now == id) return 0;
  if (int err = write_byte(0x2010, uint8_t(id == -2 ? 15 : id), op)) return err;
  if (!wait) return 0;
  // 25 reads, 200 ms apart: no pause after the last before the time-out is told.
  for (int reads = 1;; ++reads) {
    if (int err = read_byte(0x2011, "can_read_zoom_status", &status)) return err;
    // Bit 6, in position, or bit 1, which is answered below as zoom not available, ends the wait.
    if (status & 0x42) break;
    if (reads == 25) return ERR_ZOOM_TIMEOUT;
    wait_200();
  }
  if (int err = read_byte(0x2011, "can_read_zoom_status", &status)) return err;
  // Bits 6 and 7 must both be set: 0x40 alone ended the wait but is still ERR_MOVE_ZOOM here.
  if ((status & 0xC0) != 0xC0) return (status & 0x02) ? ERR_ZOOM_NOT_AVAILABLE : ERR_MOVE_ZOOM;
  if (int err = can_read_zoom(si, &now)) return err;
  return now == id ? 0 : ERR_MOVE_ZOOM;
}

void can_register_brmtr_pdos(sysInfo* si) {
  canPdoMsg m{};
  const uint32_t p = product(si);
  // A COB-ID is the function code times 128 plus the node number: 447 is function 3 of node 63,
  // and 703 is function 5. The decoder splits them the same way.
  if (si->turret == 2) m.cobId = 447, (void)can_lib().RegisterPDO(&m);
  if ((si->zoom == 2 && p == kProductD5) || (si->zoom == 1 && (p == kProductD5 || p == kProductD7)))
    m.cobId = 703, (void)can_lib().RegisterPDO(&m);
}

// Returns the number of codes written. Codes beyond room are dropped, yet the stored state still
// advances, so they are not sent again with the next message.
int can_decode_brmtr_pdo(sysInfo* si, const canPdoMsg* m, int32_t* codes, int room) {
  int n = 0;
  auto emit = [&](int32_t code) {
    if (n < room) codes[n++] = code;
  };
  if ((m->cobId & 0x7F) != kNode) return 0;
  const uint32_t function = (m->cobId >> 7) & 0xF;
  const uint8_t b = m->data[0];
  if (function == 3 && si->turret == 2) {
    // A repeated status gives no event; the last one is kept in the record.
    if (b != si->lastTurretStatus) emit(CAN_EVENT_TURRET), si->lastTurretStatus = b;
  } else if (function == 5) {
    // The order of these three steps matters. Bytes 0x08, 0x20, 0x00 in turn give door open (state
    // 1), then state 2 while homing runs, then homed and state 0. If the closing step came first,
    // a closing message without bit 5 would count as homed at once.
    if (g_door == 2 && !(b & 0x20)) emit(CAN_EVENT_ZOOM_HOMED), g_door = 0;
    if (g_door == 1) g_door = (b & 0x08) ? 1 : 2;
    if (b & 0x08) emit(CAN_EVENT_ZOOM_DOOR_OPEN), g_door = 1;
    const int32_t position = can_brmtr_zoom_position(si, m->data[1]);
    if (position != -1 && position != g_last_zoom) g_last_zoom = position, emit(CAN_EVENT_ZOOM_CHANGED);
  }
  return n;
}

namespace {
// The zoom tubes by id: their nominal magnifications (0: an id no tube carries).
double tube_mag(int32_t id) {
  static constexpr double kTubeMags[16] = {0, 0, 2.0, 0.82, 0, 0.37, 2.0, 0.5, 100, 100, 1.4, 1.0, 0, 0.75, 1.5, 0};
  return id >= 0 && id < 16 ? kTubeMags[id] : 0;
}
}  // namespace

// Looks among the tubes listed in zoomIds, within 0.01: 0.5 finds id 7 if it is fitted. Ids 2 and
// 6 share 2.0, so the earlier slot wins. -2 means no match.
int32_t can_zoom_id_for_mag(const sysInfo* si, double mag) {
  if (!si || !si->can) return -2;
  for (int32_t id : si->can->zoomIds)
    if (id != -2 && tube_mag(id) != 0 && std::fabs(tube_mag(id) - mag) < 0.01) return id;
  return -2;
}

int can_zoom_get_mag_index_for_id(const sysInfo* si, int32_t id) {
  const char* op = "can_zoom_get_mag_index_for_id";
  if (!si || si->board_type != kBoardCan || si->zoom == 0) return -1;
  const double mag = tube_mag(id);
  if (mag == 0) {
    tb_printf("%s: Unrecognized Zoom ID = %d\n", op, id);
    return -1;
  }
  // Goes from id to magnification to calibration slot: id 7 is 0.5, and the first slot whose
  // nominal value lies within 0.01 of it is returned.
  for (int s = 0; s < 15; ++s)
    if (std::fabs(si->nomMags[s] - mag) < 0.01) return s;
  tb_printf("%s: Zoom ID = %d corresponds to NomMag = %7.3f not specified in cal file\n", op, id, mag);
  return -1;
}

bool can_zoom_door_open(const sysInfo*) { return g_door == 1; }
// Stays true after the door closes, until the decoder reports homing finished.
bool can_zoom_door_state_set(const sysInfo*) { return g_door != 0; }

void can_brmtr_reset_decoder() {
  // With 255 back in place, the next valid zoom message counts as a change and raises an event.
  g_last_zoom = 255;
  g_door = 0;
}

void can_brush_motor_attach() {
  // Static, so the address handed over stays valid after this function returns.
  static const canBrushMotorHooks hooks{can_register_brmtr_pdos, can_decode_brmtr_pdo, can_brmtr_zoom_position};
  can_set_brush_motor_hooks(&hooks);
  can_brush_motor_switch_on = canBrushMotorSwitchOn{turret_and_zoom, can_brmtr_reset_decoder, read_zoom_hook};
}

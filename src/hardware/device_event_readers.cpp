/*
 * Fills one table of function pointers with small adapters and hands it to gp_setDeviceHooks().
 * Each adapter that gets an untyped context casts it back to the record it stands for and forwards
 * the call to the board, CAN or motion code. The context must therefore match the hook it is
 * passed to, since the casts check nothing.
 */
#include "hardware/device_event_readers.h"

#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/can/can_agc.h"
#include "instrument/can/can_events.h"
#include "platform/win/dev_event.h"
#include "instrument/frame_grabber.h"
#include "instrument/motion/motion.h"
#include "toolkit/platform/gp_layer_hooks.h"

namespace {

// A board source's context is its system record.
int board_kind(void* device) { return static_cast<sysInfo*>(device)->board_type; }

int board_read(void* device, int32_t* kind, int32_t* value) {
  auto* si = static_cast<sysInfo*>(device);
  // These start values are the answer for a board type outside the three cases: the error, with
  // kind and value 0.
  int k = 0, v = 0, err = ERR_WRONG_INSTR_BOARD;
  switch (si->board_type) {
    case kBoardVktr: err = uz_read_vk_event(si, &k, &v); break;
    case kBoardRqi: err = uz_read_rqi_event(si, &k, &v); break;
    case kBoardHlf: err = uz_read_hlf_event(si, &k, &v); break;
    default: break;
  }
  *kind = k, *value = v;
  return err;
}

// A motion source's context is the connection part of its controller's record.
int motion_read(void* controller, int32_t* kind, int32_t* value) {
  // Steps back from the embedded dev_link to the start of its mcInfo: were the member at offset
  // 64, 64 bytes would come off. The pointer must be the address of that member inside an mcInfo.
  auto* mc = reinterpret_cast<mcInfo*>(static_cast<char*>(controller) - offsetof(mcInfo, dev_link));
  return mc_driver_table.get_event(mc, kind, value);
}

int motion_present() { return mc_system_record(&sysInfoTable[0]) != nullptr; }

int motion_indicator(int on) {
  mcInfo* mc = mc_system_record(&sysInfoTable[0]);
  return mc ? mc_driver_table.set_align_view_indicator(mc, on) : ERR_MC_NOT_AVAIL;
}

// A CAN source's context is its system record.
int can_read(void* node, int32_t* kind, int32_t* value) {
  return can_get_event(static_cast<sysInfo*>(node), kind, value);
}

// The zoom changer's product tells whether its keypad reports zoom keys.
uint32_t can_zoom_product(void* node) {
  const canInfo* can = static_cast<sysInfo*>(node)->can;
  return can ? uint32_t(can->brushMotorProductId) : 0;
}

int can_av_mode(void* node, int32_t* mode) {
  // The CAN call fills one byte and the caller takes 32 bits, so the mode passes through a local
  // that starts at 0.
  uint8_t m = 0;
  const int err = can_get_av_mode(static_cast<sysInfo*>(node), &m);
  *mode = m;
  return err;
}

int can_av_set(void* node, int32_t mode) { return can_set_av_mode(static_cast<sysInfo*>(node), mode); }

int board_av_camera(void* device, int32_t position) {
  return pl_set_av_camera_mode(static_cast<sysInfo*>(device), position);
}

}  // namespace

void install_device_event_readers() {
  // The braces zero the table, so a hook not assigned below is null.
  GpDeviceHooks h{};
  h.mc_get_event = &motion_read;
  h.mc_present = &motion_present;
  h.mc_set_align_view_indicator = &motion_indicator;
  h.board_device_kind = &board_kind;
  h.board_message_read = &board_read;
  h.can_event_get = &can_read;
  h.can_product_code = &can_zoom_product;
  h.can_get_av_mode = &can_av_mode;
  h.can_set_av_mode = &can_av_set;
  h.fg_set_av_camera_mode = &board_av_camera;
  gp_setDeviceHooks(&h);
}

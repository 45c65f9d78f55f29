// The CAN amplifiers that close an axis's position loop themselves: their fault and settle checks,
// the fault reset, the loop switch (always the focus amplifier's) and the per-axis home-ok flag
// that follows the CAN DMI node's home-required bit. Amplifier nodes: X 16, Y 18, Z 20, P 22,
// R 24. The CAN transfers and the DMI node are reached through hooks the layers above fill.
#pragma once
#include <cstdint>

#include "instrument/motion/motion.h"

struct mcCclHooks {
  // Service-data transfers with the activity signal on; a node's abort is ERR_CAN_SDO_CLM_ERROR.
  int (*sdo_read)(uint8_t node, uint16_t index, void* buffer, uint32_t size, const char* caller);
  int (*sdo_write)(uint8_t node, uint16_t index, const void* buffer, uint32_t size, const char* caller);
  // The CAN DMI node.
  int (*dmi_read_all_status)(uint32_t* status);
  int (*dmi_reset)();
  int (*dmi_get_home_required)(uint8_t* required);
  int (*dmi_reset_home_required)();
};
// None until the position-instrument layer installs them: every transfer is then ERR_MC_NOT_AVAIL.
extern mcCclHooks mc_ccl_hooks;

int mc_ccl_axis_node(const mcInfo* mc, int axis, uint8_t* node);
int mc_ccl_get_amplifier_status(mcInfo* mc, int axis, uint16_t* status, uint32_t* status2);
// ok (may be null): no fault, or none after the reset when `reset` is 1. A fault clears home-ok.
int mc_ccl_amplifier_ok(mcInfo* mc, int axis, int reset, uint8_t* ok);
int mc_ccl_reset_amplifier(mcInfo* mc, int axis);
int mc_ccl_get_amplifier_position_window(mcInfo* mc, int axis, int32_t* window);
int mc_ccl_get_amplifier_position_error(mcInfo* mc, int axis, int32_t* error);
int mc_ccl_get_closed_loop(mcInfo* mc, int axis, uint8_t* closed);
int mc_ccl_set_closed_loop(mcInfo* mc, int axis, int on);
int mc_ccl_set_z_closed_loop(sysInfo* si, int on);
int mc_ccl_set_home_ok(mcInfo* mc, int axis, int ok);
int mc_ccl_get_home_ok(mcInfo* mc, int axis, uint8_t* ok);
// Called while waiting for the axis to stop; *start is 0 at the start of the wait.
int mc_ccl_check_settled(mcInfo* mc, int axis, int64_t* start, uint8_t* settled);
int mc_ccl_init(mcInfo* mc, int axis);

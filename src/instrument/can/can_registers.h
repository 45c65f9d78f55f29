// Registers of the CAN nodes: the two service-data transfers every register access goes through,
// the raw transfers of the script language, the bridge-firmware tests, the registers of the
// bridge's own node 127, the identity reads of any node and the ramp registers of the PZT nodes.
// Every register function takes the system record first and answers 0 or an error number; a
// node's abort gives the error number of the register's family.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "instrument/can/can_library.h"

// Called on every access with the activity flag set (the sleep mode restarts its timer); none by
// default.
extern void (*can_sdo_activity)();

// 0, the abort error number, or the mapped library status. A read that transfers fewer bytes than
// asked for is an abort (the rest of the buffer would be stale).
int can_sdo_read2(uint8_t node, uint16_t index, uint8_t sub, void* buffer, uint32_t size, uint8_t activity,
                  int abort_error, const char* caller);
int can_sdo_write2(uint8_t node, uint16_t index, uint8_t sub, const void* buffer, uint32_t size, uint8_t activity,
                   int abort_error, const char* caller);
// The library status unchanged, with the SDO status record.
int32_t can_sdo_read_raw(uint8_t node, uint16_t index, uint8_t sub, void* buffer, uint32_t size, canSdoStatus* st,
                         uint8_t activity);
int32_t can_sdo_write_raw(uint8_t node, uint16_t index, uint8_t sub, const void* buffer, uint32_t size,
                          canSdoStatus* st, uint8_t activity);

// Little-endian register values of 1, 2 or 4 bytes.
int can_read_value(uint8_t node, uint16_t index, uint8_t sub, int width, int abort_error, const char* caller,
                   uint32_t* value);
int can_write_value(uint8_t node, uint16_t index, uint8_t sub, int width, uint32_t value, int abort_error,
                    const char* caller);

bool can_bridge_has_config(const sysInfo* si);
bool can_bridge_has_pi_status(const sysInfo* si);
bool can_bridge_has_pi_ramp_load(const sysInfo* si);

// Node 127.
int can_read_ramp_valid(sysInfo* si, int slot, uint8_t* valid);
int can_write_ramp_rate(sysInfo* si, int slot, double clock_khz);
// Sends the ramp's own points (count 16-bit values), at most the slot's 16384.
int can_write_ramp_data(sysInfo* si, int slot, const uint16_t* points, int32_t count);
int can_write_ramp_trigger(sysInfo* si, int slot, const struct rampInfo* entry);
int can_write_ramp_select(sysInfo* si, int slot);
int can_ramp_start(sysInfo* si);
int can_ramp_abort(sysInfo* si);
int can_read_ramp_status(sysInfo* si, uint8_t* status);
int can_write_pifoc_offset(sysInfo* si, int32_t offset, int wait);
int can_write_fg_trigger(sysInfo* si, int on);
int can_read_bridge_status(sysInfo* si, uint8_t* status);
int can_bridge_read_config(sysInfo* si, uint16_t* config);
int can_bridge_write_config(sysInfo* si, uint16_t config);
int can_bridge_set_config_bit13(sysInfo* si);
// After a frame time-out on a CAN instrument: sets bit 13 of the bridge's configuration word,
// which makes the bridge recover its trigger; 0 and nothing on other boards.
int can_fg_timeout_recover(sysInfo* si);
int can_write_syncgen(sysInfo* si, double hz);
int can_bridge_write_digitalout(sysInfo* si, uint8_t bits);
int can_bridge_read_digitalout(sysInfo* si, uint8_t* bits);
int can_set_align_illumination_diode(sysInfo* si, int on);
// What a camera-mode change asks of the CAN instrument (the frame grabber's set-up calls it through
// its board link; mode_changed: another mode than before): the zoom node's diffuser disk set to
// the new rate's velocity where it differs from the last one written, and on systems 30 and 32
// the align camera's diode lit while the align camera is the active one.
int can_camera_mode_set(sysInfo* si, int mode_changed);
int can_pi_max_ramps(const sysInfo* si);
int can_write_pi_ramp_select(sysInfo* si, int ramp);
int can_pi_ramp_start(sysInfo* si);
int can_pi_ramp_abort(sysInfo* si);
int can_read_pi_ramp_status(sysInfo* si, uint8_t* status);
int can_read_pi_ramp_amplitude(sysInfo* si, float* amplitude);
int can_read_pi_ramp_velocity(sysInfo* si, float* velocity);
int can_pi_load_ddl_tables(sysInfo* si, int32_t* count);

// Any node.
int can_read_productID(sysInfo* si, uint8_t node, uint32_t* product);
int can_read_version(sysInfo* si, uint8_t node, uint16_t* major, uint16_t* minor);

// The PZT ramp node that rampMux selects (0 the triple PZT node, 1 the large-aperture node).
int can_write_pztramp_select(sysInfo* si, int slot);
int can_read_pztramp_valid(sysInfo* si, int slot, uint8_t* valid);
int can_read_pztramp_status(sysInfo* si, uint8_t* status);
int can_pztramp_start(sysInfo* si);
// The node's fault flags: byte 3 of its error register 1002h.
int can_read_pztramp_errchk(sysInfo* si, uint8_t* flags);
int can_write_pztramp_data(sysInfo* si, int slot, const uint16_t* points, int32_t count);
int can_write_pztramp_trigger(sysInfo* si, int slot, const struct rampInfo* entry);
int can_write_pztramp_rate(sysInfo* si, int slot, double clock_khz);
// Segment 1-3; the gain is range-checked as given, before it is narrowed to 16 bits.
int can_write_pztramp_gain(sysInfo* si, int slot, int segment, int32_t gain);

int can_start_ramp(sysInfo* si, int index);

// Gives the ramp layer the CAN board's downloads, starts, statuses and gains, and the camera
// control the bridge's digital output and sync generator.
void can_attach_ramps();
int can_wait_ramp_idle(sysInfo* si);

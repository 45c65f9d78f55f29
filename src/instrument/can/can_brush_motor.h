// The dual brush motor node (63) of the CAN profilers: the objective turret and the zoom changer,
// their moves and reads, the node's configuration, its process-data registrations and the events
// its messages become.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "instrument/can/can_library.h"

int can_get_brmtr_config(sysInfo* si);
int can_read_turret_status(sysInfo* si, uint8_t* status);
int can_read_turret(sysInfo* si, uint8_t* position);
int can_move_turret(sysInfo* si, int position, int wait);
int can_read_zoom(sysInfo* si, int32_t* position);
int can_read_all_zoom(sysInfo* si, int32_t ids[6]);
int can_home_zoom(sysInfo* si, int32_t ids[6]);
int can_move_zoom(sysInfo* si, int32_t id, int wait);
void can_register_brmtr_pdos(sysInfo* si);
int can_decode_brmtr_pdo(sysInfo* si, const canPdoMsg* msg, int32_t* codes, int room);
// The zoom position a raw position byte stands for: the table of the zoom changer with product
// 0x267215D7, the id itself (15 between positions: -2) with 0x267215D5; a raw byte beyond the table
// is reported and gives -1.
int32_t can_brmtr_zoom_position(const sysInfo* si, uint8_t raw);
// The magnification slot 0..14 of the calibration whose nominal magnification lies within 0.01 of
// that of the zoom tube with this id, else -1 (also -1 off the CAN board or without a zoom).
int can_zoom_get_mag_index_for_id(const sysInfo* si, int32_t id);
// The id of the first tube fitted in the zoom changer whose nominal magnification lies within
// 0.01 of mag; -2 when none does.
int32_t can_zoom_id_for_mag(const sysInfo* si, double mag);
// Whether the zoom changer's door was last reported open.
bool can_zoom_door_open(const sysInfo* si);
// Whether the door's state is still set: from the report of the door open until, the door
// closed again, the zoom has finished the homing that follows. A move asked meanwhile would be
// sent to a changer that is still finding its lenses.
bool can_zoom_door_state_set(const sysInfo* si);
// Forgets the last zoom position and door state (switch-on does).
void can_brmtr_reset_decoder();
// Installs the node's registrations, decoder and switch-on steps in the CAN layer.
void can_brush_motor_attach();

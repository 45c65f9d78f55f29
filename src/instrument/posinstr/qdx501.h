// The two-channel QDX501 interferometer board, reached as the CAN DMI node (node 48; position
// instrument kind 8) or through the TSX motion library (kind 10). Both share the device text
// (chan_id, then the chan_select mask), the status word and its error texts, and the scale of a
// count: lambda / (256 x index of air).
#pragma once
#include <cstdint>

#include "core/sys_info.h"

constexpr uint8_t kCanDmiNode = 48;
constexpr int32_t kCanDmiMaxCapture = 16384;  // counts one capture-array transfer holds
constexpr uint32_t kDmiStatusError = 0x1, kDmiStatusReference = 0x2, kDmiStatusHomeRequired = 1u << 22;

// The CAN DMI node.
int can_dmi_read_pos(int channel, int32_t* count);
int can_dmi_preset_pos(int channel, int32_t position);
int can_dmi_read_all_status(uint32_t* status);
// Resets the board and waits (10 polls 50 ms apart) until it is ready; ERR_HW_FAIL when it is not.
int can_dmi_reset();
int can_dmi_read_capture_buffer_count(int32_t* count);
// Reads and byte-swaps `count` captured counts; more than kCanDmiMaxCapture is refused with
// ERR_POS_INSTR_READ.
int can_dmi_read_capture_buffer_array(int32_t* counts, int32_t count);
int can_dmi_get_home_required(uint8_t* required);
int can_dmi_reset_home_required();

// Millimetres of a count at the index of air.
double qdx501_counts_to_mm(double count, double index_air);

// The board operations of kind 8, then of kind 10.
int pi_qdx501_open(sysInfo* si);
int pi_qdx501_init(sysInfo* si, uint8_t force_reset);
int pi_qdx501_read_pos(sysInfo* si, double index_air, double* mm);
int pi_qdx501_read_pos_acq(sysInfo* si, double index_air, double* mm, int32_t length);
int pi_qdx501_close(sysInfo* si);
int pi_tsx_qdx501_open(sysInfo* si);
int pi_tsx_qdx501_init(sysInfo* si, uint8_t force_reset);
int pi_tsx_qdx501_read_pos(sysInfo* si, double index_air, double* mm);
int pi_tsx_qdx501_read_pos_acq(sysInfo* si, double index_air, double* mm, int32_t length);
int pi_tsx_qdx501_close(sysInfo* si);

// Gives the motion layer's CAN closed-loop amplifiers their CAN transfers and the DMI node.
void pi_attach_closed_loop_amplifiers();

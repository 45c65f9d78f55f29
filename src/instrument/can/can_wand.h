// The wand's keypress modes on the zoom, ring/spot and focus nodes, saved on a stack while the
// program takes the keys away (phases nest), and the ring/spot and auxiliary align/view motors.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// A keypress state: ring/spot, zoom, focus bytes in this order.
struct canKeypressState {
  uint8_t rs, zoom, focus;
};

int can_wand_stack_create(sysInfo* si, int32_t size);
// Writes the new state to the nodes and saves the old one; a failed write is undone and the stack
// left as it was.
int can_wand_stack_push(sysInfo* si, const canKeypressState* state);
int can_wand_stack_pop(sysInfo* si);
void can_kp_mode_set_bit0(uint8_t* mode, int on);
void can_kp_mode_set_bit1(uint8_t* mode, int on);

int can_get_rs_mode(sysInfo* si, uint8_t* mode);  // 0 ring, 1 spot, 255 not determined
int can_set_rs_mode(sysInfo* si, int mode, int wait);
int can_aux_motor_set_av(sysInfo* si, int mode);

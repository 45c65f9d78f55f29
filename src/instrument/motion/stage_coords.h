// Stage coordinates and their binding to the motion controller: an eight-slot position vector
// (X, Y, Z, pitch, roll, rotation, then the two extra linear axes A and B), the record that ties
// each slot to a controller axis, element-wise arithmetic, Cartesian/polar conversion, reading and
// moving the stage through the motion layer, waiting for axes to stop, and the position arrays a
// pattern run takes its positions from. Every function answers an error number (0 = success).
//
// A polar position keeps the radius in slot 0 and the angle in degrees in slot 5 (slot 1 not set).
// The largest float marks a slot that is not set.
#pragma once
#include <cstdint>
#include <cstdio>

#include "instrument/motion/motion.h"

struct sysInfo;

constexpr int kScSlots = 8;
constexpr float kScNotSet = kMcNoValue;
// Slot indices and mask bits.
enum : int { SC_X = 0, SC_Y = 1, SC_Z = 2, SC_P = 3, SC_R = 4, SC_T = 5, SC_A = 6, SC_B = 7 };
constexpr uint32_t sc_bit(int slot) { return 1u << slot; }
// Coordinate systems.
enum : uint8_t { SC_CARTESIAN = 1, SC_POLAR = 2 };
// The controller's letter of each slot.
constexpr char kScAxisLetters[kScSlots + 1] = "XYZPRTAB";

using StageCoords = float[kScSlots];

struct StageAxisInfo {
  uint8_t present;
  sysInfo* si;  // the system record; set by the stage control manager, unused here
  mcInfo* mc;   // the controller every motion call goes to
  uint8_t coordSys;
  int16_t axis[kScSlots];  // controller axis number of each slot, -1 for none
  uint32_t axesMask;
  int32_t linUnit;
  int32_t angUnit;
};

struct PosAryRec {
  char* label;  // owned (dm_alloc), may be null
  StageCoords coords;
  int32_t row, col;
  int32_t id;
  char status;
  uint8_t included;
  uint8_t lineStart;
};

struct PosAry {
  uint32_t nAlloced;
  uint32_t nPoints;
  PosAryRec* recs;  // null exactly when nAlloced is 0
};

inline bool sc_is_set(float v) { return v != kScNotSet; }

// Axis records.
int sc_init_stage_info(StageAxisInfo* info);
// True when the manager's system record names an instrument board: a new pattern then measures
// at each position by default.
bool sc_has_instrument_board(const StageAxisInfo& info);
int sc_set_motion_info(StageAxisInfo* info, mcInfo* mc);
int sc_get_axis_info(const StageAxisInfo* info, int slot, mcAxis** out);

// Coordinate vectors.
int sc_clear_coords(float* coords);
int sc_copy_floats(const float* source, float* dest, int n);
int sc_copy_coords(const float* source, float* dest);
int sc_add_coords(const float* offset, float* coords);
int sc_subtract_coords(const float* offset, float* coords);
int sc_coords_any_set(const float* values, int n, int* flag);
int sc_is_coords_set(const float* coords, int* flag);
// Input and output may be the same vector. Slots 6 and 7 of the output are never written.
int sc_cart_to_polar(const float* in, float* out, int unfolded);
int sc_polar_to_cart(const float* in, float* out);

// Stage position and motion.
int sc_get_coords(const StageAxisInfo* info, float* out);
int sc_move_to_coords(const StageAxisInfo* info, const float* coords, uint8_t relative, uint8_t wait);
int sc_axes_moving(const StageAxisInfo* info, uint32_t mask, int* flag);
// Polls every 100 ms until no masked axis moves; a user abort stops every axis and answers
// ERR_TIDEBASE_ABORTED, so an axis that never reports a stop cannot hold the caller for ever.
int sc_wait_for_stop_mask(const StageAxisInfo* info, uint32_t mask);

// Position arrays.
int sc_new_pos_ary(PosAry** out);
int sc_size_pos_ary(PosAry* ary, uint32_t n);
int sc_clear_pos_ary(PosAry* ary);
int sc_free_pos_ary_items(PosAry* ary);
int sc_free_pos_ary(PosAry** ary);
int sc_init_pos(PosAryRec* rec);
int sc_clear_pos(PosAryRec* rec);

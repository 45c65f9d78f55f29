/*
 * Handles stage positions as vectors of kScSlots floats, in which a slot can be marked not set,
 * and links each slot to a controller axis through StageAxisInfo. sc_init_stage_info empties that
 * link and sc_set_motion_info fills it from the controller record; reading the position, moving
 * and waiting for a stop all go through it. The conversions and sums work on the vectors alone.
 * The remaining code manages arrays of position records, which own their label texts and keep
 * allocated records apart from records in use.
 */
#include "instrument/motion/stage_coords.h"

#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"

namespace {

constexpr double kDegreesPerRadian = 57.2957795131;
constexpr int kLinearUnitInches = 14;
constexpr int kAngularUnitDegrees = 33;
// Status reads tried for one axis before its error is reported.
constexpr int kStatusAttempts = 5;
constexpr int32_t kPollMs = 100;

// An axis number outside the controller's range becomes -1, the mark for a slot without an axis.
int16_t axis_number(uint16_t a) { return a < kMcAxes ? int16_t(a) : int16_t(-1); }

// The controller's axis of each slot, in slot order X, Y, Z, P, R, T, A, B.
void controller_axes(const mcInfo* mc, int16_t out[kScSlots]) {
  const uint16_t numbers[kScSlots] = {mc->x_axis, mc->y_axis, mc->z_axis, mc->p_axis,
                                      mc->r_axis, mc->t_axis, mc->A_axis, mc->B_axis};
  for (int i = 0; i < kScSlots; ++i) out[i] = axis_number(numbers[i]);
}

// The slot is not checked here, so callers must pass 0..kScSlots - 1. Null means no stage, no
// controller or no axis for the slot.
mcAxis* axis_record(const StageAxisInfo* info, int slot) {
  if (!info->present || !info->mc) return nullptr;
  const int16_t a = info->axis[slot];
  return a >= 0 && a < kMcAxes ? &info->mc->axis[a] : nullptr;
}

// The output of a conversion: slots 0, 1 and 5 as given, Z, pitch and roll from the input (read
// before the output is written, since the two may be one vector), slots 6 and 7 left alone.
void converted(const float* in, float* out, float s0, float s1, float s5) {
  const float z = in[SC_Z], p = in[SC_P], r = in[SC_R];
  out[SC_X] = s0;
  out[SC_Y] = s1;
  out[SC_Z] = z;
  out[SC_P] = p;
  out[SC_R] = r;
  out[SC_T] = s5;
}

// Logs an error and hands it back; 0 passes through silently, so the successful end of a move can
// use it too.
int move_failed(int err) {
  if (err) tb_printf("%s: %s\n", "sc_move_to_coords", tb_err_name(err));
  return err;
}

}  // namespace

int sc_init_stage_info(StageAxisInfo* info) {
  if (!info) return ERR_INVALID_PARAM;
  info->present = 0;
  info->si = nullptr;
  info->mc = nullptr;
  info->coordSys = 0;
  for (int16_t& a : info->axis) a = -1;
  info->linUnit = kLinearUnitInches;
  info->angUnit = kAngularUnitDegrees;
  return 0;
}

// The present flag is left as it was, yet sc_get_coords and axis_record refuse a record without
// it, so the caller has to set it.
int sc_set_motion_info(StageAxisInfo* info, mcInfo* mc) {
  if (!mc) return ERR_MC_NOT_AVAIL;
  if (!info) return ERR_INVALID_PARAM;
  info->mc = mc;
  controller_axes(mc, info->axis);
  info->axesMask = 0;
  for (int i = 0; i < kScSlots; ++i)
    if (info->axis[i] != -1) info->axesMask |= sc_bit(i);
  return 0;
}

// A slot without an axis is no error: the answer is 0 with a null pointer, which the caller must
// test.
int sc_get_axis_info(const StageAxisInfo* info, int slot, mcAxis** out) {
  if (out) *out = nullptr;
  if (!info || !out) return ERR_INVALID_PARAM;
  if (slot < 0 || slot >= kScSlots) return ERR_PARAM_OUT_OF_RANGE;
  *out = axis_record(info, slot);
  return 0;
}

int sc_clear_coords(float* coords) {
  if (!coords) return ERR_INVALID_PARAM;
  for (int i = 0; i < kScSlots; ++i) coords[i] = kScNotSet;
  return 0;
}

int sc_copy_floats(const float* source, float* dest, int n) {
  if (!source || !dest || n < 0) return ERR_INVALID_PARAM;
  // The two ranges may overlap.
  std::memmove(dest, source, size_t(n) * sizeof(float));
  return 0;
}

int sc_copy_coords(const float* source, float* dest) { return sc_copy_floats(source, dest, kScSlots); }

// A slot changes only where both vectors have it set, so the not-set mark is never added to or
// used as a number.
int sc_add_coords(const float* offset, float* coords) {
  if (!offset || !coords) return ERR_INVALID_PARAM;
  for (int i = 0; i < kScSlots; ++i)
    if (sc_is_set(offset[i]) && sc_is_set(coords[i])) coords[i] += offset[i];
  return 0;
}

int sc_subtract_coords(const float* offset, float* coords) {
  if (!offset || !coords) return ERR_INVALID_PARAM;
  for (int i = 0; i < kScSlots; ++i)
    if (sc_is_set(offset[i]) && sc_is_set(coords[i])) coords[i] -= offset[i];
  return 0;
}

// A null vector counts as having nothing set and is not an error.
int sc_coords_any_set(const float* values, int n, int* flag) {
  if (!flag) return ERR_INVALID_PARAM;
  *flag = 0;
  for (int i = 0; values && i < n; ++i)
    if (sc_is_set(values[i])) *flag = 1;
  return 0;
}

int sc_is_coords_set(const float* coords, int* flag) { return sc_coords_any_set(coords, kScSlots, flag); }

// The radius goes to the X slot and the angle in degrees to the T slot; Y becomes not set and the
// input's own T is lost. The origin gives radius 0 and angle 0.
int sc_cart_to_polar(const float* in, float* out, int unfolded) {
  if (!in || !out || !sc_is_set(in[SC_X]) || !sc_is_set(in[SC_Y])) return ERR_INVALID_PARAM;
  const float x = in[SC_X], y = in[SC_Y];
  float radius = 0, angle = 0;
  if (x != 0 || y != 0) {
    const float sum = y * y + x * x;
    radius = std::sqrt(sum);
    const float a = float(std::atan2(double(y), double(x)));
    angle = float(double(a) * kDegreesPerRadian);
    if (!unfolded) {
      // Folding keeps the angle within -90..90 and lets the radius go negative. X = -3, Y = 4
      // gives radius 5 at 126.87 degrees; adding 180 gives 306.87, less 360 is -53.13, with radius
      // -5.
      if (angle > 90.0f || angle < -90.0f) {
        angle += 180.0f;
        radius = -radius;
      }
      if (angle > 180.0f) angle -= 360.0f;
    }
  }
  converted(in, out, radius, kScNotSet, angle);
  return 0;
}

// Undoes both forms of sc_cart_to_polar, since a negative radius needs no special case: -5 at
// -53.13 degrees gives back X = -3, Y = 4.
int sc_polar_to_cart(const float* in, float* out) {
  if (!in || !out || !sc_is_set(in[SC_X]) || !sc_is_set(in[SC_T])) return ERR_INVALID_PARAM;
  const float radius = in[SC_X];
  float x = 0, y = 0;
  if (radius != 0) {
    const float a = float(double(in[SC_T]) / kDegreesPerRadian);
    const float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
    x = c * radius;
    y = s * radius;
  }
  converted(in, out, x, y, kScNotSet);
  return 0;
}

int sc_get_coords(const StageAxisInfo* info, float* out) {
  if (!info || !out || !info->present) return ERR_INVALID_PARAM;
  if (!info->mc) return ERR_MC_NOT_AVAIL;
  // Cleared before the read, so a failed read leaves every slot not set instead of an old
  // position.
  sc_clear_coords(out);
  float values[kMcAxes];
  if (int err = mc_get_pos(info->mc, kMcAllAxes, values)) return err;
  for (int i = 0; i < kScSlots; ++i) {
    const int16_t a = info->axis[i];
    if (a >= 0 && a < kMcAxes && sc_is_set(values[a])) out[i] = values[a];
  }
  return 0;
}

// Without wait the call returns once the move has been handed over, with the joystick and position
// reports given back while axes may still be moving.
int sc_move_to_coords(const StageAxisInfo* info, const float* coords, uint8_t relative, uint8_t wait) {
  if (!info || !coords) return move_failed(ERR_INVALID_PARAM);
  mcInfo* mc = info->mc;
  if (!mc) return move_failed(ERR_MC_NOT_AVAIL);
  // Checked before anything is allocated or changed, so a coordinate for a missing axis refuses
  // the whole move and not just that slot.
  for (int i = 0; i < kScSlots; ++i) {
    if (sc_is_set(coords[i]) && (info->axis[i] < 0 || info->axis[i] >= kMcAxes)) {
      tb_printf("%s: axis index %d does not exist", "sc_move_to_coords", i);
      return move_failed(ERR_INVALID_PARAM);
    }
  }
  auto* target = static_cast<float*>(dm_alloc(kMcAxes * sizeof(float)));
  if (!target) return move_failed(ERR_NO_MEM);
  // The target is indexed by controller axis, not by slot; axes that no slot maps to keep
  // kMcNoValue.
  for (int i = 0; i < kMcAxes; ++i) target[i] = kMcNoValue;
  const int16_t wanted = relative ? 0 : 1;
  bool mode_differs = false;
  for (int i = 0; i < kScSlots; ++i) {
    const int16_t a = info->axis[i];
    if (a < 0 || a >= kMcAxes) continue;
    target[a] = coords[i];
    mode_differs = mode_differs || mc->axis[a].mode != wanted;
  }
  int err = mc_push_joystick(mc, 0);
  if (err) {
    dm_free(target);
    return move_failed(err);
  }
  // From here each way out must undo the joystick push as well, or the pushes and pops no longer
  // match.
  if ((err = mc_push_pos_report(mc, false)) != 0) {
    (void)mc_pop_joystick(mc);
    dm_free(target);
    return move_failed(err);
  }
  // The mode is sent to all axes at once, and only if some mapped axis is in the other one. It is
  // not put back after the move.
  if (mode_differs) err = mc_driver_table.set_mode(mc, kMcAllAxes, wanted);
  if (!err) err = mc_points(mc, target);
  if (!err && wait) {
    mc_sleep_ms(mc->poll_ms);
    for (int i = 0; i < kScSlots && !err; ++i)
      if (sc_is_set(coords[i])) err = mc_wait_for_stop(mc, info->axis[i]);
  }
  dm_free(target);
  // Both are given back even when the move failed; the move's own error takes precedence over
  // theirs.
  const int jerr = mc_pop_joystick(mc);
  const int rerr = mc_pop_pos_report(mc);
  if (!err) err = jerr ? jerr : rerr;
  return move_failed(err);
}

int sc_axes_moving(const StageAxisInfo* info, uint32_t mask, int* flag) {
  if (!info || !flag) return ERR_INVALID_PARAM;
  *flag = 0;
  for (int i = 0; i < kScSlots; ++i) {
    if (!(mask & sc_bit(i))) continue;
    const mcAxis* a = axis_record(info, i);
    // An axis that is inactive or has not been marked as moved is not asked for its status.
    if (!a || !a->active || !a->moved) continue;
    int16_t status = 0;
    int err = 0;
    for (int attempt = 0; attempt < kStatusAttempts; ++attempt)
      if ((err = mc_driver_table.get_status(info->mc, info->axis[i], &status)) == 0) break;
    if (err) return err;
    // The loop goes on after a moving axis is found, so a later axis whose status cannot be read
    // still ends the call with an error.
    if (status == MC_STAT_MOVING) *flag = 1;
  }
  return 0;
}

// Polls without a time limit until the axes stop, a status read fails or the user aborts.
int sc_wait_for_stop_mask(const StageAxisInfo* info, uint32_t mask) {
  if (!info) return ERR_INVALID_PARAM;
  for (;;) {
    int moving = 0;
    if (int err = sc_axes_moving(info, mask, &moving)) return err;
    if (!moving) break;
    if (tb_check_abort(nullptr)) {
      // An abort stops all axes, not just those in the mask, and leaves the moved flags set; they
      // are cleared only after a normal stop.
      if (info->mc) (void)mc_driver_table.stop(info->mc, kMcAllAxes);
      mc_sleep_ms(kMcAbortSettleMs);
      return ERR_TIDEBASE_ABORTED;
    }
    mc_sleep_ms(kPollMs);
  }
  for (int i = 0; i < kScSlots; ++i)
    if (mask & sc_bit(i))
      if (mcAxis* a = axis_record(info, i)) a->moved = 0;
  return 0;
}

// Overwrites the label pointer without freeing it, so a record that owns a label must go through
// sc_clear_pos. lineStart is not touched.
int sc_init_pos(PosAryRec* rec) {
  if (!rec) return ERR_INVALID_PARAM;
  rec->label = nullptr;
  sc_clear_coords(rec->coords);
  rec->row = rec->col = rec->id = 0;
  rec->status = 0;
  rec->included = 1;
  return 0;
}

int sc_clear_pos(PosAryRec* rec) {
  if (!rec) return ERR_INVALID_PARAM;
  dm_free(rec->label);
  StageCoords kept;
  // Remembers which slots were in use: X = 12.5 with Y not set becomes X = 0 with Y still not set.
  for (int i = 0; i < kScSlots; ++i) kept[i] = sc_is_set(rec->coords[i]) ? 0.0f : kScNotSet;
  sc_init_pos(rec);
  sc_copy_coords(kept, rec->coords);
  return 0;
}

int sc_new_pos_ary(PosAry** out) {
  // A pointer that already holds an array is refused, since overwriting it would lose that array.
  if (!out || *out) return ERR_INVALID_PARAM;
  auto* ary = static_cast<PosAry*>(dm_alloc(sizeof(PosAry)));
  if (!ary) return ERR_NO_MEM;
  ary->nAlloced = ary->nPoints = 0;
  ary->recs = nullptr;
  *out = ary;
  return 0;
}

int sc_free_pos_ary_items(PosAry* ary) {
  if (!ary) return ERR_INVALID_PARAM;
  for (uint32_t i = 0; ary->recs && i < ary->nAlloced; ++i) dm_free(ary->recs[i].label);
  dm_free(ary->recs);
  ary->recs = nullptr;
  ary->nAlloced = ary->nPoints = 0;
  return 0;
}

// Shrinking keeps the memory: 10 records sized to 4 leave 10 allocated, with records 4 to 9
// cleared. Sizing to 8 later allocates nothing, and records 4 to 7 come back as sc_clear_pos left
// them.
int sc_size_pos_ary(PosAry* ary, uint32_t n) {
  if (!ary) return ERR_INVALID_PARAM;
  // Records exist exactly when the allocated count is above 0; an array that breaks this is
  // refused.
  if ((ary->recs != nullptr) != (ary->nAlloced > 0)) return ERR_UNKNOWN;
  if (n == 0) return sc_free_pos_ary_items(ary);
  if (!ary->recs || n > ary->nAlloced) {
    const uint32_t from = ary->recs ? ary->nAlloced : 0;
    void* grown = ary->recs ? dm_realloc(ary->recs, size_t(n) * sizeof(PosAryRec)) : dm_alloc(size_t(n) * sizeof(PosAryRec));
    if (!grown) return ERR_NO_MEM;
    ary->recs = static_cast<PosAryRec*>(grown);
    for (uint32_t i = from; i < n; ++i) {
      // Set here because new memory is uninitialised and sc_init_pos leaves this field alone.
      ary->recs[i].lineStart = 0;
      sc_init_pos(&ary->recs[i]);
    }
    ary->nAlloced = n;
  } else {
    for (uint32_t i = n; i < ary->nAlloced; ++i) sc_clear_pos(&ary->recs[i]);
  }
  ary->nPoints = n;
  return 0;
}

// Empties the array but keeps its memory, going through all allocated records and not just those
// in use.
int sc_clear_pos_ary(PosAry* ary) {
  if (!ary) return ERR_INVALID_PARAM;
  for (uint32_t i = 0; ary->recs && i < ary->nAlloced; ++i) sc_clear_pos(&ary->recs[i]);
  ary->nPoints = 0;
  return 0;
}

int sc_free_pos_ary(PosAry** ary) {
  if (!ary) return ERR_INVALID_PARAM;
  if (!*ary) return 0;
  sc_free_pos_ary_items(*ary);
  dm_free(*ary);
  *ary = nullptr;
  return 0;
}

// Without a system record the answer is false.
bool sc_has_instrument_board(const StageAxisInfo& info) { return info.si && info.si->board_type != 0; }

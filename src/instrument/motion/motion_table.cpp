// The motion record's driver and communication tables with their defaults, the binding by device
// name, the state and feature checks, axis lookup by letter, the compensation-table lookup with the
// serial-number groups, and the loading of an axis's lookup-table file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/sys_info.h"
#include "files/coord_pairs.h"
#include "instrument/board_link.h"
#include "instrument/motion/drivers/nova_driver.h"
#include "instrument/motion/drivers/pmac_driver.h"
#include "instrument/motion/drivers/tsx_driver.h"
#include "instrument/motion/motion.h"

namespace {

// Every unbound slot answers "not available"; one template serves all the slot signatures.
template <class... A>
int not_avail(mcInfo*, A...) {
  return ERR_MC_NOT_AVAIL;
}
// The argument types are deduced from the slot itself, so the stub has exactly the signature the
// slot expects and no cast is needed.
template <class... A>
void fill_default(int (*&slot)(mcInfo*, A...)) {
  slot = &not_avail<A...>;
}
// These three slots have defaults other than the error code because their callers use the result
// directly: polling succeeds without doing anything, the kind reads as none, and the axis count is
// a usable loop bound.
int no_op(mcInfo*) { return 0; }
int kind_none(mcInfo*) { return MC_KIND_NONE; }
int default_max_axes(mcInfo*) { return kMcAxes; }

int close_comm_none(sysInfo*, mcInfo*) { return ERR_MC_NOT_AVAIL; }
int open_comm_none(sysInfo*, const char*, uint8_t, uint8_t) { return ERR_MC_NOT_AVAIL; }
int flush_comm_none(int64_t) { return ERR_MC_NOT_AVAIL; }

// Builds a table that can be called before a driver is bound. The table starts zeroed, so a slot
// added to the struct must also be filled here, or calling it unbound would go through a null
// pointer.
mcDriverTable default_driver_table() {
  mcDriverTable t{};
  auto& d = t;
  fill_default(d.get_axis_config), fill_default(d.set_accel), fill_default(d.set_velocity);
  fill_default(d.set_ss_vel), fill_default(d.set_mode), fill_default(d.enable_fkey);
  fill_default(d.disable_fkey), fill_default(d.enable_joy), fill_default(d.disable_joy);
  fill_default(d.enable_pos_report), fill_default(d.disable_pos_report), fill_default(d.move);
  fill_default(d.unused_12), fill_default(d.stop), fill_default(d.get_status);
  fill_default(d.get_error), fill_default(d.get_ipos), fill_default(d.get_revision);
  fill_default(d.fkey_label), fill_default(d.z_home), fill_default(d.find_home);
  fill_default(d.get_event), d.poll_events = no_op, fill_default(d.get_config);
  fill_default(d.home_state), fill_default(d.axis_pos_report), d.controller_kind = kind_none;
  fill_default(d.vect_motion), fill_default(d.get_vect_motion), fill_default(d.queue_joystick);
  fill_default(d.delay_motion), fill_default(d.get_delay_motion);
  fill_default(d.home_multiple_axes), fill_default(d.cancel_delayed_motion);
  fill_default(d.clamp_stage), fill_default(d.unclamp_stage), fill_default(d.enable_auto_clamp);
  fill_default(d.disable_auto_clamp), fill_default(d.enable_auto_focus);
  fill_default(d.disable_auto_focus), fill_default(d.auto_focus_zero_set);
  fill_default(d.auto_focus_zero_clear), fill_default(d.is_auto_focus_enabled);
  fill_default(d.is_auto_focus_zero_set), fill_default(d.is_stage_clamped);
  d.max_axes = default_max_axes, fill_default(d.get_supports_external_closed_loop);
  fill_default(d.get_external_closed_loop_enabled);
  fill_default(d.set_external_closed_loop_enabled);
  fill_default(d.get_external_closed_loop_amp_fault), fill_default(d.set_align_view_indicator);
  return t;
}

constexpr mcCommTable kDefaultComm{close_comm_none, open_comm_none, flush_comm_none};

// The least firmware revision of a feature on Nova and on PMAC; {-1, -1}: never.
struct Revision {
  int major, minor;
};
struct FeatureRow {
  Revision nova, pmac;
};
// The feature number is the index into this table, so rows must keep their order and a new feature
// goes at the end.
constexpr FeatureRow kFeatures[] = {
    {{0, 4}, {0, 5}},    // 0 position reports
    {{0, 4}, {0, 5}},    // 1 home-state query at set-up
    {{-1, -1}, {-1, -1}},  // 2 decided by serial number
    {{2, 1}, {0, 5}},    // 3 per-axis position reports
    {{-1, -1}, {0, 6}},  // 4 no caller
    {{2, 3}, {1, 8}},    // 5 controller state reporting
    {{2, 3}, {1, 8}},    // 6 confirming joystick control
};

struct SerialRange {
  uint32_t lo, hi;
};
// Both ends of a range belong to it: with kGroup50, 52999 is inside and 53000 is not.
template <size_t N>
bool in_ranges(uint32_t sn, const SerialRange (&ranges)[N]) {
  for (const SerialRange& r : ranges)
    if (sn >= r.lo && sn <= r.hi) return true;
  return false;
}
// Most groups pair a five-digit range with a six-digit one that has the same leading digits, such
// as 50000 to 52999 and 501000 to 529999.
constexpr SerialRange kGroup50[] = {{50000, 52999}, {501000, 529999}};
constexpr SerialRange kGroup59[] = {{59000, 59999}, {591000, 599999}};
constexpr SerialRange kGroup73[] = {{73000, 73999}, {731000, 739999}};
constexpr SerialRange kGroup71[] = {{71000, 71999}};
constexpr SerialRange kGroup65[] = {{65000, 65999}, {651000, 659999}};
constexpr SerialRange kGroup68[] = {{680000, 689999}};

// This whole number is exactly representable in float as well as double, so the loader can compare
// for equality.
constexpr double kLutMarker = 999999;

// Releases the points first and then the struct that holds them. Clearing the caller's pointer
// makes a repeated call harmless.
void free_table(flt_pnt2_ary*& t) {
  if (!t) return;
  dm_free_flt_pnt2_ary(t);
  dm_free(t);
  t = nullptr;
}

// A table of the pairs [first, last) of the file, allocated through the hooks.
flt_pnt2_ary* copy_table(const flt_pnt2_ary& pairs, int first, int last) {
  auto* t = static_cast<flt_pnt2_ary*>(dm_calloc(1, sizeof(flt_pnt2_ary)));
  if (!t) return nullptr;
  // The count has to be set before the points are allocated, since the allocator receives nothing
  // but the struct.
  t->count = last - first;
  if (dm_alloc_flt_pnt2_ary(t) != 0) {
    dm_free(t);
    return nullptr;
  }
  for (int i = first; i < last; ++i) t->items[i - first] = pairs.items[i];
  return t;
}

}  // namespace

// These tables are shared by the whole program, not kept per record: binding or resetting through
// one mcInfo changes the calls made for every other.
mcDriverTable mc_driver_table = default_driver_table();
double mc_pos_report_enable_time = 0;
mcCommTable mc_comm_table = kDefaultComm;

// Matches without regard to case. The full name is needed for TESSARAYX, while any name starting
// with PMAC selects that driver; everything else, including a null or empty name, falls through to
// Nova.
int mc_bind_driver(sysInfo*, mcInfo* mc, const char* device_name) {
  std::string name = device_name ? device_name : "";
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (name == "TESSARAYX") {
    mc_tsx_bind(&mc_driver_table, &mc_comm_table);
    mc->kind = MC_KIND_TSX;
  } else if (name.compare(0, 4, "PMAC") == 0) {
    mc_pmac_bind(&mc_driver_table, &mc_comm_table);
    mc->kind = MC_KIND_PMAC;
  } else {
    mc_nova_bind(&mc_driver_table, &mc_comm_table);
    mc->kind = MC_KIND_NOVA;
  }
  return 0;
}

void mc_reset_driver_table(sysInfo* si, mcInfo* mc) {
  // The link must be closed while the bound table is still in place, because the default
  // close_comm does nothing but return an error. A handle of -1 is skipped, and a failed close
  // does not stop the reset.
  if (mc && mc->kind != MC_KIND_NONE && mc->comm_handle != -1) (void)mc_comm_table.close_comm(si, mc);
  mc_comm_table = kDefaultComm;
  mc_driver_table = default_driver_table();
  if (mc) mc->kind = MC_KIND_NONE;
}

int mc_check_state(mcInfo* mc) {
  if (!mc) return ERR_MC_NOT_AVAIL;
  // Controllers without state reporting pass this check whatever mc->state holds, as does an
  // unbound table, whose kind is none.
  if (!mc_has_feature(5, mc, 0)) return 0;
  switch (mc->state) {
    case MC_STATE_READY: return 0;
    case MC_STATE_NEEDS_RESET: return ERR_MC_NEEDS_RESET;
    case MC_STATE_KILL_SWITCH: return ERR_MC_KILL_SWITCH;
    default: return ERR_MC_MISC;
  }
}

// Answers from the kind reported by the bound driver, not from mc->kind. TSX has every feature; on
// Nova and PMAC, feature 2 depends on the serial number and the others on the firmware revision in
// the record.
bool mc_has_feature(int feature, mcInfo* mc, uint32_t serial) {
  const int kind = mc_driver_table.controller_kind(mc);
  if (kind == MC_KIND_TSX) return true;
  if (kind != MC_KIND_NOVA && kind != MC_KIND_PMAC) return false;
  if (feature == 2) return mc_sn_group_65(serial) || mc_sn_group_68(serial) || mc_sn_group_any(serial);
  if (!mc || feature < 0 || feature >= int(std::size(kFeatures))) return false;
  const Revision r = kind == MC_KIND_NOVA ? kFeatures[feature].nova : kFeatures[feature].pmac;
  if (r.major < 0) return false;
  // The minor number counts only when the majors are equal. Feature 3 on Nova needs 2.1, so 2.0
  // fails, 2.1 passes and 3.0 passes too.
  return mc->rev_major > r.major || (mc->rev_major == r.major && mc->rev_minor >= r.minor);
}

// The comparison is case-sensitive and the lowest matching active axis wins. Callers must test for
// MC_AXIS_NOT_FOUND before using the result as an index.
uint16_t mc_axis_index(const mcInfo* mc, char letter) {
  for (int i = 0; i < kMcAxes; ++i)
    if (mc->axis[i].active && mc->axis[i].label == letter) return uint16_t(i);
  return MC_AXIS_NOT_FOUND;
}

mcInfo* mc_system_record(const sysInfo* si) { return si ? si->motionCtrlInfo : nullptr; }

// Interpolates linearly between the two points around x. The points must be in ascending order of
// x, since the range check trusts the first and last ones and the walk relies on the order. Values
// outside the table are refused, not extrapolated, and *y is then left unset.
int mc_lut_lookup(const flt_pnt2_ary* table, double x, double* y) {
  if (!table || table->count <= 0 || !table->items) return ERR_INVALID_PARAM;
  const flt_pnt2* p = table->items;
  const int n = table->count;
  if (x < p[0].x || x > p[n - 1].x) return ERR_PARAM_OUT_OF_RANGE;
  if (n == 1) {
    *y = p[0].y;
    return 0;
  }
  // Guess the bracket as if the points were equally spaced, then walk to the true one.
  const double g = (x - p[0].x) / ((double(p[n - 1].x) - p[0].x) / (n - 1));
  // With points at x = 0, 1, 2 and 10, x = 3 gives g = 0.9 and the guess 0 to 1. As 3 lies above
  // point 1, the upward walk stops at index 3 and the bracket becomes 2 to 3.
  int lo = std::clamp(int(std::floor(g)), 0, n - 1), hi = std::clamp(int(std::ceil(g)), 0, n - 1);
  if (x < p[lo].x) {
    int j = lo;
    while (j > 0 && p[j].x > x) --j;
    if (p[j].x == x) {
      *y = p[j].y;
      return 0;
    }
    lo = j, hi = j + 1;
  } else if (x > p[hi].x) {
    int k = hi;
    while (k < n - 1 && p[k].x < x) ++k;
    if (p[k].x == x) {
      *y = p[k].y;
      return 0;
    }
    lo = k - 1, hi = k;
  }
  // A whole-numbered guess makes both indexes equal; if x also sits on that point, neither walk
  // ran and interpolating would divide by zero.
  if (lo == hi) {
    *y = p[lo].y;
    return 0;
  }
  *y = (x - p[lo].x) * (double(p[hi].y) - p[lo].y) / (double(p[hi].x) - p[lo].x) + p[lo].y;
  return 0;
}

bool mc_sn_group_50(uint32_t sn) { return in_ranges(sn, kGroup50); }
bool mc_sn_group_59(uint32_t sn) { return in_ranges(sn, kGroup59); }
bool mc_sn_group_73(uint32_t sn) { return in_ranges(sn, kGroup73); }
bool mc_sn_group_71(uint32_t sn) { return in_ranges(sn, kGroup71); }
// Covers groups 50, 59, 73 and 71 but not 65 and 68, which is why mc_has_feature asks for those
// two separately.
bool mc_sn_group_any(uint32_t sn) {
  return mc_sn_group_50(sn) || mc_sn_group_59(sn) || mc_sn_group_73(sn) || mc_sn_group_71(sn);
}
bool mc_sn_group_65(uint32_t sn) { return in_ranges(sn, kGroup65); }
bool mc_sn_group_68(uint32_t sn) { return in_ranges(sn, kGroup68); }

int mc_free_axis_luts(mcInfo* mc, int axis) {
  if (!mc) return ERR_MC_NOT_AVAIL;
  if (axis < 0 || axis >= kMcAxes) return ERR_MC_INVALID_AXIS;
  free_table(mc->axis[axis].comp_table);
  free_table(mc->axis[axis].inv_comp_table);
  return 0;
}

// Reads one file holding two tables, separated by a marker pair, and installs them as comp_table
// and inv_comp_table. The axis must be active and homed.
int mc_load_axis_lut_file(mcInfo* mc, int axis, const char* file) {
  if (!mc) return ERR_MC_NOT_AVAIL;
  if (axis < 0 || axis >= kMcAxes) return ERR_MC_INVALID_AXIS;
  mcAxis& a = mc->axis[axis];
  if (!a.active) return ERR_MC_AXIS_INACTIVE;
  if (!file || !*file) return ERR_INVALID_PARAM;
  if (!a.homed) return ERR_MC_NO_HOME;
  // The old tables go before the new file is looked up, so after any later error the axis has no
  // tables at all.
  mc_free_axis_luts(mc, axis);
  const char* path = nullptr;
  if (int err = tb_find_config_file(file, &path)) return err;
  const std::string found = path;
  CurveOwner read;  // freed on every way out
  flt_pnt2_ary& pairs = read.a;
  if (int err = df_read_coord_pairs(found.c_str(), &pairs)) return err;
  int err = 0, marker = -1;
  // Five pairs are the least that can work: two for each table and the marker between them.
  if (pairs.count <= 4) {
    tb_printf("LUT file %s does not contain enough data\n", found.c_str());
    err = ERR_INVALID_MC_LUT_FILE;
  }
  for (int i = 0; !err && i < pairs.count; ++i) {
    // The marker value in either coordinate is enough to make a pair the separator.
    if (pairs.items[i].x != kLutMarker && pairs.items[i].y != kLutMarker) continue;
    if (marker >= 0) {
      tb_printf("LUT file %s contains multiple marker values (%g)\n", found.c_str(), kLutMarker);
      err = ERR_INVALID_MC_LUT_FILE;
    }
    marker = i;
  }
  if (!err && marker < 0) {
    tb_printf("LUT file %s missing marker value (%g) to separate the two tables\n", found.c_str(), kLutMarker);
    err = ERR_INVALID_MC_LUT_FILE;
  }
  // The marker's index equals the number of pairs before it. With 7 pairs and the marker at 3,
  // table 1 takes pairs 0 to 2 and table 2 takes pairs 4 to 6, since 7 - 3 - 1 = 3.
  if (!err && marker < 2) {
    tb_printf("LUT file %s does not contain enough data for table 1\n", found.c_str());
    err = ERR_INVALID_MC_LUT_FILE;
  }
  if (!err && pairs.count - marker - 1 < 2) {
    tb_printf("LUT file %s does not contain enough data for table 2\n", found.c_str());
    err = ERR_INVALID_MC_LUT_FILE;
  }
  if (!err) {
    flt_pnt2_ary* t1 = copy_table(pairs, 0, marker);
    flt_pnt2_ary* t2 = t1 ? copy_table(pairs, marker + 1, pairs.count) : nullptr;
    // A null t2 covers failure of either copy. Both tables are installed together or not at all,
    // so the axis cannot end up with half a pair.
    if (!t2) {
      free_table(t1);
      err = ERR_NO_MEM;
    } else {
      a.comp_table = t1;
      a.inv_comp_table = t2;
    }
  }
  return err;
}

void mc_sleep_ms(int32_t ms) { inst_sleep_ms(ms); }

// The state before the poll goes to *before and the state after it is returned, so a caller can
// detect a change. The poll's own result is ignored.
int mc_poll_state(mcInfo* mc, int* before) {
  *before = mc->state;
  (void)mc_driver_table.poll_events(mc);
  return mc->state;
}

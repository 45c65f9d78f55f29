/*
 * Prepares the dispersion table for the resolution modes and writes their diagnostics.
 * prepare_regions turns the record's region map into per-pixel ids and, when it succeeds, leaves
 * at least one table entry, so a loop over num_disper has a region to work on. forget_region marks
 * one entry as not given, using the same no-value marker that log_dispersion reports as missing.
 * The map dumps work on scratch copies and return quietly when memory runs out, so a failed dump
 * gives the caller no error.
 */
#include "analysis/white_light/fda_modes_internal.h"

#include <climits>
#include <cstdio>

#include "core/hooks.h"
#include "core/errors.h"
#include "core/map/matrix_copy.h"
#include "core/phase_connect/noise_connect.h"

namespace fdamodes {

namespace {

// The filtered-gap type logs its table without region numbers.
void log_value(const char* name, int region, float v, bool indexed) {
  if (!indexed)
    tb_printf(dm_valid(v) ? "\t%s %f\n" : "\t%s F_BADDATA\n", name, double(v));
  else if (dm_valid(v))
    tb_printf("\t%s %d %f\n", name, region, double(v));
  else
    tb_printf("\t%s %d NO_DATA\n", name, region);
}

}  // namespace

void log_dispersion(const fdaParms* p, bool indexed) {
  if (p->num_disper < 1) {
    tb_printf("NO DISPERSION INFORMATION SUPPLIED\n");
    return;
  }
  for (int r = 0; r < p->num_disper && r < kFdaMaxDisper; ++r) {
    tb_printf("Disper %d\n", r + 1);
    log_value("sys_disper", r, p->sys_disper[r], indexed);
    log_value("sys_avg_k0", r, p->sys_avg_k0[r], indexed);
    log_value("matl_pcor", r, p->matl_pcor[r], indexed);
    log_value("matl_disper", r, p->matl_disper[r], indexed);
  }
}

void forget_region(fdaParms* p, int r) {
  p->sys_disper[r] = p->sys_avg_k0[r] = p->matl_pcor[r] = p->matl_disper[r] = kNoFloat;
}

// V must already have room for the points of w, and w must lie inside the region map's window,
// otherwise ERR_IMPROPER_WINDOW comes back. The table is logged before the default entry is made,
// so the log shows what was supplied. With num_disper 0 the single entry made gets no sys_disper,
// while its other three values become 0 and so count as given.
int prepare_regions(fdaParms* p, const windowInfo& w, shortmat* V, const char* dump, bool indexed) {
  const int64_t n = wn_area(w);
  if (p->disp_rgn_map) {
    if (p->saveState) (void)fda_diag_save_short(p, dump, p->disp_rgn_map);
    if (!p->disp_rgn_map->matrix || !wn_inside(&w, &p->disp_rgn_map->window)) return ERR_IMPROPER_WINDOW;
    std::fill(V->matrix, V->matrix + n, kNoRegion);
    if (int e = mt_copy_short_window(p->disp_rgn_map, &w, -1, V, &w)) return e;
  } else {
    std::fill(V->matrix, V->matrix + n, int16_t(0));
  }
  if (p->num_disper > kFdaMaxDisper || p->num_disper < 0) return ERR_INVALID_PARAM;
  if (p->saveState) log_dispersion(p, indexed);
  if (p->num_disper == 0) {
    p->num_disper = 1;
    p->sys_disper[0] = kNoFloat;
    p->sys_avg_k0[0] = p->matl_pcor[0] = p->matl_disper[0] = 0;
  }
  return 0;
}

connectParms island_parms(const fdaParms* p, int32_t discon_action) {
  connectParms cp{};
  cp.algorithm = 1;
  cp.type = 3;
  cp.phase_res = uint8_t(p->QuorRes);
  cp.min_area_pixels = 7;
  cp.max_area_pixels = INT_MAX;
  cp.discon_action = discon_action;
  cp.discon_filter = 60;
  cp.noise_thresh = p->noise_thresh;
  cp.order_by_size = 1;
  return cp;
}

std::string fmt_name(const char* format, int k) {
  char name[112];
  std::snprintf(name, sizeof name, format, k);
  return name;
}

// The merit calculation takes its fringe size from cn_set_phase_res, so the record's resolution is
// set just before it.
void dump_merit(const fdaParms* p, int k, const datamat* gap) {
  datamat merit;
  dm_init_data(&merit);
  merit.window = gap->window;
  if (dm_alloc_data(&merit) != 0) return;
  cn_set_phase_res(p->QuorRes);
  if (cn_merit_map(gap, &merit, kMeritNeighbours) == 0) (void)fda_diag_save_fmt(p, "fda%d_conn_merit.dat", k, &merit);
  dm_free_data(&merit);
}

// `where` is read with the same index as `m`, so both must cover the same window.
void save_text(int k, const char* format, const datamat* m, double scale, const datamat* where) {
  datamat t;
  dm_init_data(&t);
  t.window = m->window;
  if (dm_alloc_data(&t) != 0) return;
  for (int64_t i = 0, n = wn_area(t.window); i < n; ++i)
    t.matrix[i] = !where || dm_valid(where->matrix[i]) ? m->matrix[i] : kNoData;
  fda_diag_save_text(fmt_name(format, k).c_str(), &t, scale);
  dm_free_data(&t);
}

void log_orig_disp(int k, double angle, float given) {
  if (dm_valid(given))
    tb_printf("Writing orig_disp.dat sys ave[%d]=%f Given=%f\n", k, angle, double(given));
  else
    tb_printf("Writing orig_disp.dat ave[%d]=%f Given=NO_DATA\n", k, angle);
}

void log_error(const char* what, int e) { tb_printf("%s: %s\n", what, tb_err_name(e)); }

}  // namespace fdamodes

// The intensity tilt searches: the total light of the window is measured at a sequence of roll and
// pitch positions, the search climbs the gradient of a plane through all measurements so far, and
// the stage ends at the brightest position (the live twin first refines it with a quadratic
// through a 3 x 3 grid) plus the wanted offsets.
#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fs/whole_file.h"
#include "core/fit/point_triple_fit.h"
#include "core/fit/surface_fit.h"
#include "core/frame_queue.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "instrument/autofocus/autofocus.h"
#include "instrument/autofocus/autofocus_common.h"
#include "instrument/frame_grabber.h"
#include "instrument/motion/motion.h"

namespace {

std::string g_diag_dir;
bool g_diag_dir_set = false;

struct Point {
  double roll, pitch, total;
};

// The search's measurements, at most `capacity` of them.
struct Points {
  std::vector<Point> p;
  size_t capacity = 0;
  int best = -1;
  double best_total = 0;
  void add(double roll, double pitch, double total) {
    p.push_back({roll, pitch, total});
    if (total > best_total) best_total = total, best = int(p.size()) - 1;
  }
  bool full() const { return p.size() >= capacity; }
  bool near_any(double roll, double pitch, double eps) const {
    for (const Point& q : p)
      if (std::fabs(q.roll - roll) <= eps && std::fabs(q.pitch - pitch) <= eps) return true;
    return false;
  }
  // The plane (or the full quadratic) through the points.
  int fit(int type, surfInfo* out) const {
    std::vector<flt_pnt3> f;
    f.reserve(p.size());
    for (const Point& q : p) f.push_back({float(q.roll), float(q.pitch), float(q.total)});
    const flt_pnt3_ary a{int32_t(f.size()), int32_t(f.size()), f.data()};
    return fi_fit_poly_surf_to_flt_pnt3_ary(&a, type, out);
  }
};

// One frame of the window and the sum of its pixels.
struct Frame {
  fbmat fb;
  windowInfo window{};
  std::vector<void*> rows;
  Frame() { dm_init_fbmat(&fb); }
  ~Frame() { dm_free_fbmat(&fb); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  int alloc(const sysInfo* si, int slot, const windowInfo& w) {
    window = w;
    fb.elem_size = si->modeParams[6 + slot] > 0 ? si->modeParams[6 + slot] : 1;
    fb.elem_res = si->modeParams[12 + slot] > 0 ? si->modeParams[12 + slot] : 8;
    if (dm_resize_fbmat(&fb, &window, 1, 0)) return ERR_NO_MEM;
    rows.resize(size_t(window.height));
    mt_get_fb_rows(&fb, &window, 0, rows.data());
    return 0;
  }
  double total() const {
    double s = 0;
    for (int r = 0; r < window.height; ++r) {
      int64_t row = 0;
      if (fb.elem_size == 1)
        for (int c = 0; c < window.width; ++c) row += static_cast<const uint8_t*>(rows[size_t(r)])[c];
      else
        for (int c = 0; c < window.width; ++c) row += static_cast<const uint16_t*>(rows[size_t(r)])[c];
      s += double(row);
    }
    return s;
  }
};

// The direction of steepest ascent of the plane through the points (radians), as the tilt
// direction of that plane at a lateral scale of 100 x the window's pixels.
int uphill(const Points& pts, const windowInfo& w, double* direction) {
  surfInfo plane{};
  if (int e = pts.fit(1, &plane)) return e;
  tiltInfo t{};
  (void)fi_tilt_angles(&plane, 100.0 * w.width * w.height, &t);
  *direction = t.tilt_ang;
  return 0;
}

// "inten<n>.log" in the diagnostics directory: one try; a file that cannot be made is reported and
// the search goes on without it.
void write_log(int32_t n, const Points& pts) {
  if (n < 1) return;
  char name[32];
  std::snprintf(name, sizeof name, "inten%d.log", n);
  const std::string dir = af_diagnostics_dir();
  if (!dir.empty()) (void)::mkdir(dir.c_str(), 0777);
  const std::string path = dir.empty() ? std::string(name) : dir + "/" + name;
  std::FILE* f = u_fopen_writing(path.c_str(), "w");
  if (!f) {
    tb_printf("Cannot create file %s\n", path.c_str());
    return;
  }
  for (const Point& q : pts.p) std::fprintf(f, "%6.3f %6.3f %8.0f\n", q.roll, q.pitch, q.total);
  std::fclose(f);
}

// The roll and pitch axes, homed, and where they stand.
int tilt_axes(mcInfo* mc, double* roll0, double* pitch0) {
  if (mc->r_axis == MC_AXIS_NOT_FOUND || mc->p_axis == MC_AXIS_NOT_FOUND) {
    tb_printf("No pitch or roll axis\n");
    return ERR_MC_INVALID_CONFIG;
  }
  for (uint16_t a : {mc->r_axis, mc->p_axis})
    if (!mc->axis[a].homed) {
      if (int e = mc_driver_table.find_home(mc, a)) return e;
      if (int e = mc_wait_for_stop(mc, a)) return e;
    }
  float r = 0, p = 0;
  if (int e = mc_get_roll_pos(mc, &r)) return e;
  if (int e = mc_get_pitch_pos(mc, &p)) return e;
  *roll0 = r, *pitch0 = p;
  return 0;
}

// The climb shared by both searches. measure(roll, pitch, &total) takes one measurement where the
// stage stands. Ends with 0 when the climb is over (the best point found), or an error;
// *fit_failed is set when the plane fit failed.
template <class Measure>
int climb(mcInfo* mc, const windowInfo& w, double roll0, double pitch0, double probe, double fine, double max_adjust,
          Points* pts, bool* fit_failed, Measure measure) {
  const double eps = fine / 2;
  const int stall = int(probe / fine) + 2;
  double roll = roll0, pitch = pitch0, step = probe;
  for (int j = 0;; ++j) {
    if (tb_check_abort && tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
    double total = 0;
    if (int e = measure(&total)) return e;
    pts->add(roll, pitch, total);
    if (pts->full()) return 0;
    double next_r = roll, next_p = pitch;
    if (j == 0) {
      next_r = roll0 + probe, next_p = pitch0;
    } else if (j == 1) {
      next_r = roll0, next_p = pitch0 + probe;
    } else {
      if (j == 2) step = fine;
      if (j >= 3 && j >= pts->best + stall) return 0;
      double dir = 0;
      if (int e = uphill(*pts, w, &dir)) {
        tb_printf("fi_fit_poly_surf_to_flt_pnt3_ary failed: %s\n", tb_err_name(e));
        *fit_failed = true;
        return 0;
      }
      const Point& from = j == 2 && pts->best >= 0 ? pts->p[size_t(pts->best)] : pts->p.back();
      next_r = from.roll + step * std::cos(dir), next_p = from.pitch + step * std::sin(dir);
      if (j >= 3 && pts->near_any(next_r, next_p, eps)) return 0;
    }
    if (std::fabs(next_r - roll0) > max_adjust || std::fabs(next_p - pitch0) > max_adjust) return 0;
    if (int e = mc_move_rp_abs(mc, next_r, next_p, true)) return e;
    roll = next_r, pitch = next_p;
  }
}

}  // namespace

const char* af_diagnostics_dir() {
  if (!g_diag_dir_set) {
    const char* log = tb_get_log_dir();
    g_diag_dir = log ? std::string(log) + "/af_diag" : std::string("af_diag");
    g_diag_dir_set = true;
  }
  return g_diag_dir.c_str();
}

void af_set_diagnostics_dir(const char* dir) {
  g_diag_dir_set = dir != nullptr;
  g_diag_dir = dir ? dir : "";
}

int af_intensity_tilt(sysInfo* si, const windowInfo* window_in, bool fast, double probe_step, double fine_step,
                      double max_adjust, double roll_offset, double pitch_offset, int32_t log_number) {
  probe_step = std::fabs(probe_step), fine_step = std::fabs(fine_step);
  if (!window_in) return ERR_INVALID_PARAM;
  AfHold hold;
  Frame frame;
  Points pts;
  windowInfo w = *window_in;
  double roll0 = 0, pitch0 = 0;
  bool fit_failed = false, searched = false;
  int e = hold.take(si);
  mcInfo* mc = hold.mc;
  if (!e) e = hold.stop_live();
  if (!e && fast) {
    int32_t s = 0;
    e = hold.set_camera(0, 0, 2, &s);
    if (!e) e = pl_update_sysinfo(si, 0);
    af_scale_window(&w, nullptr, s);
  }
  if (!e) e = af_check_window(&w, si->acqWidth, si->acqHeight, si->acqSubsample);
  if (!e) e = tilt_axes(mc, &roll0, &pitch0);
  if (!e) {
    pts.capacity = size_t(2 * int(max_adjust / fine_step));
    if (pts.capacity == 0 || !(fine_step > 0)) e = ERR_PARAM_OUT_OF_RANGE;
  }
  if (!e) e = frame.alloc(si, si->acqModeSlot, w);
  if (!e) {
    e = climb(mc, w, roll0, pitch0, probe_step, fine_step, max_adjust, &pts, &fit_failed, [&](double* total) {
      int g = pl_grab_frames(si, 1, 0);
      if (!g) g = pl_copy_frame(si, &frame.fb, 0, 5);
      pl_stop(si);
      if (g) return g;
      *total = frame.total();
      return 0;
    });
    searched = !e;
  }
  // A failed plane fit leaves no brightest position to trust: the stage stays at the last
  // measured position and the search reports the failure.
  if (searched && fit_failed) e = ERR_AUTO_TILT_FAILED;
  if (!e && pts.best >= 0) {
    const Point& b = pts.p[size_t(pts.best)];
    e = mc_move_rp_abs(mc, b.roll + roll_offset, b.pitch + pitch_offset, true);
  }
  if (searched) write_log(log_number, pts);
  hold.restore_camera();
  hold.restore_live();
  hold.release();
  if (e) tb_printf("af_intensity_tilt failed: %s\n", tb_err_name(e));
  return e;
}

int af_intensity_tilt_live(sysInfo* si, const windowInfo* window_in, double probe_step, double step,
                           double max_adjust, double roll_offset, double pitch_offset, int32_t log_number) {
  probe_step = std::fabs(probe_step), step = std::fabs(step);
  if (!si || !si->acqRunning) return ERR_INVALID_PARAM;
  if (!window_in) return ERR_INVALID_PARAM;
  AfHold hold;
  Frame frame;
  Points pts;
  windowInfo w = *window_in;
  double roll0 = 0, pitch0 = 0;
  bool fit_failed = false, searched = false;
  int e = hold.take(si);
  mcInfo* mc = hold.mc;
  if (!e) e = af_check_window(&w, si->liveWidth, si->liveHeight, si->liveSubsample);
  // The buffer holds live frames: the live mode's pixels.
  if (!e) e = frame.alloc(si, si->liveModeSlot, w);
  if (!e) e = tilt_axes(mc, &roll0, &pitch0);
  if (!e) {
    pts.capacity = size_t(2 * int(max_adjust / step));
    if (pts.capacity == 0 || !(step > 0)) e = ERR_PARAM_OUT_OF_RANGE;
  }
  const auto measure = [&](double* total) {
    if (int g = pl_copy_fb(si, &frame.fb)) return g;
    *total = frame.total();
    return 0;
  };
  if (!e) {
    e = climb(mc, w, roll0, pitch0, probe_step, step, max_adjust, &pts, &fit_failed, measure);
    searched = !e;
  }
  if (searched && fit_failed) e = ERR_AUTO_TILT_FAILED;
  double best_r = 0, best_p = 0;
  if (!e) {
    best_r = pts.p[size_t(pts.best < 0 ? 0 : pts.best)].roll, best_p = pts.p[size_t(pts.best < 0 ? 0 : pts.best)].pitch;
    // The grid: 3 rows of 3 points 2 probe steps apart about the best point, serpentine.
    const double s = 2 * probe_step;
    Points grid;
    grid.capacity = 9;
    for (int row = 0; row < 3 && !e; ++row)
      for (int k = 0; k < 3 && !e; ++k) {
        const int col = row == 1 ? 2 - k : k;
        const double r = best_r - s + col * s, p = best_p - s + row * s;
        if (tb_check_abort && tb_check_abort(nullptr)) e = ERR_TIDEBASE_ABORTED;
        if (!e) e = mc_move_rp_abs(mc, r, p, true);
        double total = 0;
        if (!e) e = measure(&total);
        if (!e) grid.add(r, p, total);
      }
    if (!e) {
      surfInfo q{};
      double pr = 0, pp = 0;
      if (int f = grid.fit(3, &q)) {
        tb_printf("af_intensity_tilt_live: fi_fit_poly_surf_to_flt_pnt3_ary failed: %s\n", tb_err_name(f));
      } else if (int g = fi_peakval(&q, &pr, &pp, nullptr)) {
        tb_printf("af_intensity_tilt_live: fi_peakval failed: %s\n", tb_err_name(g));
      } else if (!(std::fabs(pr - roll0) <= max_adjust && std::fabs(pp - pitch0) <= max_adjust)) {
        // A grid without a single highest point (a flat one) has its top nowhere: not a finite
        // place within reach, so the stage stays with the brightest point measured.
        tb_printf("af_intensity_tilt_live: adjustment to grid peak would exceed tiltMaxAdjust\n");
      } else {
        best_r = pr, best_p = pp;
      }
    }
    if (!e) e = mc_move_rp_abs(mc, best_r + roll_offset, best_p + pitch_offset, true);
  }
  if (searched) write_log(log_number, pts);
  hold.release();
  if (e) tb_printf("af_intensity_tilt_live failed: %s\n", tb_err_name(e));
  return e;
}

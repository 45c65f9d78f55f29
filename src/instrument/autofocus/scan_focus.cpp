// The white-light scan focus: set-up of the camera, light and ramp; one extended-range scan; the
// surface isolated by height or intensity; the plane's centre height and tilt turned into Z, roll
// and pitch moves. Everything the call changes is given back on every exit.
#include "instrument/autofocus/scan_focus.h"

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/acquisition_math.h"
#include "core/map/data_window.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/map/avg_filter.h"
#include "core/map/map_statistics.h"
#include "core/map/spike_removal.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/region_ops.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "files/data_file/data_file.h"
#include "instrument/autofocus/autofocus.h"
#include "instrument/autofocus/autofocus_common.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/scan/scan_acquire.h"

// Indexed by write_diag's `file` argument: 0 takes the raw scan, 1 to 3 the stages of segment(), 4
// the final heights. A path that skips a stage leaves its file absent, since a debug run deletes
// the old ones first.
const char* const kAfScanDiagnosticFiles[5] = {"fat1.dat", "fat2.dat", "fat3a.dat", "fat3b.dat", "fat4.dat"};

namespace scan_focus_local {

constexpr const char* kOp = "af_scan_focus_and_tilt";
// Requests carry focus distances in microinches and the arithmetic here runs in um, so values are
// divided by kUinPerUm on the way in; kInchPerUm serves the stage moves, which take inches.
constexpr double kUmPerInch = 25400, kInchPerUm = 3.937007874015748e-05, kUinPerUm = 39.37;
constexpr double kRadToDeg = 57.2957795131;

// Null until af_set_peak_range() is called; clip_to_surface() then returns ERR_NOT_IMPLEMENTED, so
// any segmentation that picks a surface by its histogram peak depends on it.
afPeakRangeFn g_peak_range = nullptr;

// Rates match within 1 either way, so 120 also accepts 119.88. Entries closer together than that
// overlap, and the order of the tests decides between them.
bool rate_is(double rate, double want) { return std::fabs(rate - want) <= 1; }

// `fmt` must hold exactly one floating-point conversion, because `v` is passed as a double.
void dlog(int debug, const char* fmt, double v) {
  if (debug > 0) tb_printf(fmt, v);
}

std::string diag_path(const char* name) {
  const std::string dir = af_diagnostics_dir();
  // The result is ignored because an existing directory is the usual case; a directory that really
  // cannot be made shows up when the file is written.
  if (!dir.empty()) (void)::mkdir(dir.c_str(), 0777);
  return dir.empty() ? std::string(name) : dir + "/" + name;
}

// A name in the diagnostics directory that holds something other than a file (a link, a
// directory): never written through nor deleted.
bool foreign(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself and not at its target, so a link to a regular file counts as
  // foreign too. A path that does not exist is not foreign and may be created.
  return lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// The diagnostic data file of one step, written only at a debug level above 0.
void write_diag(int debug, const char* what, int file, const dfAttr& attr, const acmat* ac, const datamat* m) {
  // Diagnostics never change the outcome of the autofocus: a refused or failed write is only
  // printed. `what` must contain one %s, for the file name.
  if (debug <= 0) return;
  tb_printf(what, kAfScanDiagnosticFiles[file]);
  const std::string path = diag_path(kAfScanDiagnosticFiles[file]);
  if (foreign(path)) {
    tb_printf("%s: %s is not a file of ours, not written\n", kOp, path.c_str());
    return;
  }
  if (int e = df_write_data_file(path.c_str(), nullptr, &attr, ac, m))
    tb_printf("%s: cannot write %s (%s)\n", kOp, kAfScanDiagnosticFiles[file], tb_err_name(e));
}

// The camera's request for the scan, by camera type and rate, and how its shutter is set:
// kind 0 none, 1 the shutter code, 2 the manual shutter time; new_shutter -1 leaves it alone.
struct CameraChoice {
  acqWindowSettings request{};
  int kind = 0;
  double new_shutter = -1;
  // Raised when the camera stays at subsample 1. The scan then sets fda.focusSampling, and the
  // results are halved in both directions afterwards.
  bool under_sample = false;
};

// Writes only to `c`; the camera itself is changed later by the caller. A known camera at an
// unlisted rate breaks out of the switch to the rate message at the end, while an unknown type is
// refused inside it.
int choose_camera(const sysInfo* si, int32_t subnyq, CameraChoice* c) {
  const double rate = si->camera_rate;
  const int acq_mode = si->acqModeSlot, acq_sample = si->acqSubsample;
  auto set = [&](int mode, int sample, int kind) {
    c->request = acqWindowSettings{mode, 0, sample, {}};
    c->kind = kind;
  };
  auto under = [&] {
    if (acq_sample == 1) c->under_sample = true;
  };
  // Static, so the 417 Hz notice is printed once per process and not at every focus.
  static bool said_417 = false;
  switch (si->cameraType) {
    case 1: set(0, 2, 0); return 0;
    case 7: set(0, rate_is(rate, 59.82) ? 2 : 4, 0); return 0;
    case 8:
      set(2, 2, 1);
      // Codes 1 and 3 match neither test, so new_shutter stays -1 and the exposure is left as it
      // is.
      if (subnyq == 5) c->new_shutter = 4;
      else if (subnyq >= 7) c->new_shutter = 0;
      return 0;
    case 6:
      if (rate_is(rate, 60)) set(0, 2, 1);
      else if (rate_is(rate, 120) || rate_is(rate, 130) || rate_is(rate, 221.6)) set(acq_mode, acq_sample, 1), under();
      else break;
      if (subnyq >= 5) c->new_shutter = 12;
      return 0;
    case 13:
      if (rate_is(rate, 120)) {
        const bool more_modes = si->primaryModeCount - 1 > 0;
        set(0, more_modes ? 2 : 4, 1);
        if (subnyq == 5) c->new_shutter = more_modes ? 4 : 3;
        else if (subnyq >= 7) c->new_shutter = more_modes ? 5 : 4;
      } else if (rate_is(rate, 238) || rate_is(rate, 250)) {
        set(acq_mode, acq_sample, 1), under();
        if (subnyq == 5) c->new_shutter = 4;
        else if (subnyq >= 7) c->new_shutter = 5;
      } else if (rate_is(rate, 417)) {
        set(acq_mode, acq_sample, 1);
        if (!said_417) tb_printf("%s: in 417Hz camera mode, cannot use sampling in analysis\n", kOp), said_417 = true;
        if (subnyq >= 5) c->new_shutter = 5;
      } else {
        break;
      }
      return 0;
    case 19:
      if (rate_is(rate, 110) || rate_is(rate, 209) || rate_is(rate, 211)) set(0, 2, 2);
      else if (rate_is(rate, 383)) set(acq_mode, 2, 2);
      else break;
      // The faster the scan, the shorter the exposure: code 1 gives 100, code 5 gives 20. The same
      // rule serves the other kind 2 cameras below.
      c->new_shutter = 100.0 / subnyq;
      return 0;
    case 23:
      if (rate_is(rate, 198) || rate_is(rate, 540)) set(0, 2, 2);
      else if (rate_is(rate, 395)) set(acq_mode, 2, 2);
      else break;
      c->new_shutter = 100.0 / subnyq;
      return 0;
    case 20: case 24: case 28: case 30:
      set(0, 2, 2), c->new_shutter = 100.0 / subnyq;
      return 0;
    case 25: case 26: case 27: case 31:
      set(0, 4, 2), c->new_shutter = 100.0 / subnyq;
      return 0;
    // This type gets a whole number, rounded to nearest: code 3 gives 33.33 and so 33, code 7
    // gives 14.29 and so 14.
    case 32:
      set(0, 2, 2), c->new_shutter = int(100.0 / subnyq + 0.5);
      return 0;
    default:
      tb_printf("%s: unsupported camera type %d\n", kOp, int(si->cameraType));
      return ERR_INVALID_PARAM;
  }
  tb_printf("%s: unsupported camera rate %g\n", kOp, rate);
  return ERR_INVALID_PARAM;
}

// The listed odd codes give a quarter fringe per unit, so 5 gives 1.25. Every other code, even
// ones included, falls back to 0.25 and is not reported as an error.
double fringes_per_frame(int32_t code) {
  switch (code) {
    case 3: return 0.75;
    case 5: return 1.25;
    case 7: return 1.75;
    case 9: return 2.25;
    case 11: return 2.75;
    default: return 0.25;
  }
}

// When this holds, the shutter is neither read nor set for the scan, whatever choose_camera()
// proposed.
bool keeps_exposure(const sysInfo* si) { return si->lightType == 5 && (si->lightOptions & 4); }

// Frame 0 of the intensity record as a map; 65535 (no intensity) is no data.
int frame_to_map(const acmat& in, datamat* out) {
  // The output takes the record's window first, so the loop covers exactly one frame and later
  // frames, if there were any, would not be read.
  if (int e = dm_resize_data(out, &in.window, 0)) return e;
  for (int64_t k = 0, n = int64_t(in.window.width) * in.window.height; k < n; ++k)
    out->matrix[k] = in.matrix[k] == 0xFFFF ? kNoData : int32_t(in.matrix[k]);
  return 0;
}

// The rms of the valid values about their mean; 0 without any.
double map_rms(const datamat& m) {
  double s = 0, s2 = 0;
  int64_t n = 0;
  for (int64_t i = 0, N = int64_t(m.window.width) * m.window.height; i < N; ++i)
    if (dm_valid(m.matrix[i])) s += m.matrix[i], s2 += double(m.matrix[i]) * m.matrix[i], ++n;
  if (n == 0) return 0;
  // Values 2 and 4 give s = 6, s2 = 20 and mean 3, hence sqrt(10 - 9) = 1. The floor at 0 keeps a
  // rounding error on a flat map from reaching sqrt as a negative number.
  const double mean = s / double(n);
  return std::sqrt(std::fmax(0.0, s2 / double(n) - mean * mean));
}

// Percentile clip (0.04 % at either end), then spikes above 3 x rms taken out.
int clip_and_despike(datamat* m) {
  // Clipping comes first so that a few extreme values do not inflate the rms and with it the spike
  // threshold. Mind the order of the limits: the percentile call returns hi before lo, the clip
  // takes lo before hi.
  int32_t hi = 0, lo = 0;
  if (int e = mt_percentile_heights(m, nullptr, 0.04, &hi, 0.04, &lo, 0)) return e;
  if (int e = mt_clip_range(m, nullptr, lo, hi)) return e;
  // The threshold is truncated to whole counts: an rms of 10.5 gives 31.
  return mt_remove_spikes(m, int32_t(3 * map_rms(*m)));
}

// The robust mode fit, or a plane when that fails.
int level_mode_or_plane(datamat* m, int debug, const char* failed) {
  // The first success returns at once; the debug message appears only when both fits fail, and the
  // plane fit's error is then the one returned.
  surfInfo fit{};
  if (u_fit_remove(m, FIT_MODE_PLANE, &fit) == 0) return 0;
  const int e = u_fit_remove(m, FIT_PLANE, &fit);
  if (e && debug > 0) tb_printf("u_fit_remove failed (%s)\n", failed);
  return e;
}

// With several surfaces: keeps the one the request names, by the histogram's peaks.
int clip_to_surface(datamat* work, const afScanRequest& q, int min_peaks) {
  // Checked before anything else, so without the peak function the map is left untouched.
  if (!g_peak_range) return ERR_NOT_IMPLEMENTED;
  int32_t npeaks = 0, lo = 0, hi = 0;
  if (int e = g_peak_range(work, q.surfaces, q.focus_surface, q.debug >= 2 ? 1 : 0, &npeaks, &lo, &hi)) {
    if (q.debug > 0) tb_printf("hi_get_peak_list failed\n");
    return e;
  }
  if (q.debug > 0) tb_printf("Histogram npeaks = %d\n", int(npeaks));
  // Fewer peaks than asked for means there is nothing to choose between: the map stays unclipped
  // and the call succeeds.
  if (npeaks < min_peaks) return 0;
  return mt_clip_range(work, nullptr, lo, hi);
}

// Invalidates the heights wherever the work map has no data.
void invalidate_where_empty(datamat* heights, const datamat& work) {
  // Values are paired by index alone, so both maps must have the same window. segment() meets this
  // by allocating its work map from the heights' window, or from the intensity's, which is cropped
  // and halved along with the heights.
  for (int64_t i = 0, n = int64_t(heights->window.width) * heights->window.height; i < n; ++i)
    if (!dm_valid(work.matrix[i])) heights->matrix[i] = kNoData;
}

// The rows above cut_y1 and below the cut_y2 rows kept after it (lengths over the lateral
// resolution; a negative cut_y2 is the fraction of the height to keep).
int apply_cuts(datamat* work, const afScanRequest& q, double lateral_res) {
  windowInfo d{};
  // Cuts are counted from the first row that holds data, not from the top of the map, so empty
  // rows above the surface do not use up the cut.
  if (int e = mt_find_data_window(work, nullptr, &d)) return e;
  const double y1 = q.cut_y1 / lateral_res;
  // With 110 data rows, a y1 of 10 pixels and cut_y2 = -0.5, y2 is 0.5 * (110 - 10) = 50: rows 0
  // to 9 go, 10 to 59 stay and the rest go.
  const double y2 = q.cut_y2 < 0 ? -q.cut_y2 * (d.height - y1) : q.cut_y2 / lateral_res;
  if (q.debug > 0) tb_printf("cutoffY1 = %.0f pix  cutoffY2 = %.0f pix\n", y1, y2);
  const int w = work->window.width;
  const int top = d.y - work->window.y;
  // A top cut as tall as the data or taller would leave nothing, so it is dropped.
  const int cut1 = int(y1) < d.height ? int(y1) : 0;
  for (int r = 0; r < work->window.height; ++r) {
    const int in = r - top;  // row inside the data window
    // Rows above the data window have a negative `in` and count as gone, which costs nothing
    // because they are empty. A cut_y2 of 0 leaves the bottom uncut.
    const bool gone = in < cut1 || (q.cut_y2 != 0 && in >= cut1 + int(y2));
    if (gone)
      for (int c = 0; c < w; ++c) work->matrix[int64_t(r) * w + c] = kNoData;
  }
  return 0;
}

// Works on a copy that is levelled, clipped and trimmed, and carries the outcome back only as
// holes in `heights`. The surviving heights keep their measured values, so the caller's plane fit
// still sees the true piston and tilt. Errors from the steps are returned as they are; the caller
// turns those for bad or too little data into an autofocus or tilt failure.
int segment(const afScanRequest& q, bool fast, datamat* heights, const datamat* intensity, double lateral_res,
            const dfAttr& attr) {
  DataOwner work;
  // This branch reads `intensity`, which the caller fills whenever focus_data is 1.
  if (q.focus_data == 1) {
    if (q.debug > 0) tb_printf("Segmenting using intensity data\n");
    if (int e = work.alloc(intensity->window, 0)) return e;
    if (int e = mt_copy(intensity, &work.m)) return e;
    if (int e = clip_and_despike(&work.m)) return e;
    write_diag(q.debug, "Writing filtered intensity data to file %s\n", 1, attr, nullptr, &work.m);
    // Levelling must come before the peak search: a slope spreads each surface over many values
    // and blurs the histogram peaks that tell them apart.
    if (int e = level_mode_or_plane(&work.m, q.debug, "mode")) return e;
    write_diag(q.debug, "Writing leveled intensity data to file %s\n", 2, attr, nullptr, &work.m);
    // Called here even for a single surface, so segmenting by intensity needs the peak function
    // installed whatever `surfaces` says.
    if (int e = clip_to_surface(&work.m, q, 2)) return e;
    write_diag(q.debug, "Writing clipped intensity data to file %s\n", 3, attr, nullptr, &work.m);
    if (int e = mt_trim_data_outer(&work.m, nullptr, 1)) return e;
  } else {
    if (q.debug > 0) tb_printf("Segmenting using height data\n");
    if (int e = work.alloc(heights->window, 0)) return e;
    if (int e = mt_copy(heights, &work.m)) return e;
    // A fast scan skips the filtering, the cuts and the first levelling. The fits and clips
    // further down still run on its copy when several surfaces are requested, and their errors
    // still count.
    if (!fast) {
      if (q.debug > 0) tb_printf("Filtering and leveling\n");
      int e = q.surfaces <= 1 ? mt_trim_data_outer(&work.m, nullptr, 1)
                              : mt_filter_average_near(&work.m, nullptr, 3, 3, 0, 1);
      // Each step runs only if the one before succeeded, so `e` holds the first failure and the
      // cuts act on the already reconnected map.
      if (!e) e = cn_reconnect(&work.m, nullptr, 100);
      if (!e && (q.cut_y1 != 0 || q.cut_y2 != 0)) e = apply_cuts(&work.m, q, lateral_res);
      if (e) return e;
      // The heights take over the holes now, while the map still reflects just the filter and the
      // cuts; the holes of the later clipping follow at the end.
      invalidate_where_empty(heights, work.m);
      write_diag(q.debug, "Writing filtered height data to file %s\n", 1, attr, nullptr, &work.m);
      surfInfo fit{};
      const bool one = q.surfaces <= 1;
      // With one surface a plane over all points is its own plane. With several, that plane would
      // be pulled by the steps between them, so the mode fit is used and its failure ends the
      // segmentation.
      if (int e2 = u_fit_remove(&work.m, one ? FIT_PLANE : FIT_MODE_PLANE, &fit)) {
        if (q.debug > 0) tb_printf("u_fit_remove failed (%s)\n", one ? "plane" : "mode");
        return e2;
      }
      dlog(q.debug, "Fit RMS = %g\n", fit.rms);
    } else {
      if (q.debug > 0) tb_printf("Skipped filtering and leveling\n");
      write_diag(q.debug, "Writing height data to file %s\n", 1, attr, nullptr, &work.m);
    }
    write_diag(q.debug, "Writing height data to file %s\n", 2, attr, nullptr, &work.m);
    if (q.surfaces <= 1) {
      if (int e = mt_trim_data_outer(&work.m, nullptr, 2)) return e;
    } else {
      if (q.debug > 0) tb_printf("Clipping and removing spikes\n");
      surfInfo fit{};
      if (int e = u_fit_remove(&work.m, FIT_PLANE, &fit)) return e;
      if (int e = clip_and_despike(&work.m)) return e;
      // The plane fit runs only when the mode fit fails, and either success is enough. Levelling
      // is repeated because the points just clipped had influenced the earlier fit.
      if (u_fit_remove(&work.m, FIT_MODE_PLANE, &fit) && u_fit_remove(&work.m, FIT_PLANE, &fit)) {
        if (q.debug > 0) tb_printf("u_fit_remove failed (mode and plane)\n");
        return ERR_NO_UNIQUE_SOLUTION;
      }
      dlog(q.debug, "Fit RMS = %g\n", fit.rms);
      write_diag(q.debug, "Writing clipped and re-leveled height data to file %s\n", 3, attr, nullptr, &work.m);
      if (int e = clip_to_surface(&work.m, q, 2)) return e;
      if (int e = mt_trim_data_outer(&work.m, nullptr, 2)) return e;
    }
  }
  // A fast scan stops here with `heights` unchanged: its final fit uses all measured heights, and
  // neither the isolation nor the minimum size applies.
  if (fast) return 0;
  if (int e = cn_reconnect(&work.m, nullptr, 7)) return e;
  invalidate_where_empty(heights, work.m);
  if (q.min_size_x > 0 || q.min_size_y > 0) {
    windowInfo d{};
    // Measured on the heights after isolation, so the size is that of the chosen surface's
    // bounding window. Limits are lengths in the unit of lateral_res: 200 um at 2 um per pixel
    // asks for 100 columns. A limit of 0 or less is not tested.
    if (int e = mt_find_data_window(heights, nullptr, &d)) return e;
    if (q.min_size_x > 0 && d.width < q.min_size_x / lateral_res) {
      if (q.debug > 0) tb_printf("width = %d < minSizeX = %g\n", int(d.width), q.min_size_x / lateral_res);
      return ERR_NOT_ENOUGH_DATA;
    }
    if (q.min_size_y > 0 && d.height < q.min_size_y / lateral_res) {
      if (q.debug > 0) tb_printf("height = %d < minSizeY = %g\n", int(d.height), q.min_size_y / lateral_res);
      return ERR_NOT_ENOUGH_DATA;
    }
  }
  return 0;
}

// The ramp of the table that scans the requested length at the wanted fringes per frame.
struct RampChoice {
  // Stays -1 when no ramp fits, which the caller takes as the sign to scan with the Z motor.
  int index = -1;
  int frames = 0;
  // scan_len and piston are in um and duration is in seconds. A motor scan fills frames, duration
  // and piston as well, but not scan_len.
  double scan_len = 0, fpf = 0, duration = 0, piston = 0;
};

// Of the ramps that pass every test, takes the one with the shortest duration; on a tie the
// earlier table entry stays. The choice is also stored in si->rampIndex, which is reset first so
// that no earlier choice survives when none fits.
void choose_ramp(sysInfo* si, const afScanRequest& q, double fpf, double slope, double wanted, int fast_q,
                 RampChoice* r) {
  si->rampIndex = -1;
  if (si->useFocusRamps != 1 || !si->rampTable) return;
  if (q.debug > 0) tb_printf("Searching %d ramps\n", int(si->rampCount));
  for (int k = 0; k < si->rampCount; ++k) {
    const rampInfo& e = si->rampTable[k];
    const rr_ramp_hdr_t& h = e.hdr;
    if (!e.fileName[0] || h.rampType != 0 || h.polar != 98 || !rate_is(h.cameraRate, si->camera_rate)) continue;
    if (h.grabSkip != 0 || e.direction != q.direction || std::fabs(h.fringesPerFrame - fpf) > 0.001) continue;
    // `slope` is in nm per frame, and a ramp may differ from it by up to 20 %.
    if (std::fabs(h.rampSlope - slope) > 0.2 * slope) continue;
    // A header magnification of 0 matches any objective.
    if (h.objMag != 0 && std::fabs(h.objMag - q.nominal_mag) > 0.2) continue;
    // The header keeps lengths in single precision: a usable length equal to the one asked for
    // is taken within a tenth of a nanometre.
    if (h.nBuckets < 32 || double(h.scanLen) - fast_q * double(h.rampSlope) / 1000 < wanted - 1e-4) continue;
    if (r->index >= 0 && e.durationMs >= si->rampTable[r->index].durationMs) continue;
    r->index = k;
  }
  if (r->index < 0) return;
  const rampInfo& e = si->rampTable[r->index];
  si->rampIndex = r->index;
  r->frames = e.hdr.nBuckets;
  r->scan_len = e.hdr.scanLen;
  r->fpf = e.hdr.fringesPerFrame;
  r->duration = e.durationMs / 1000.0;
  r->piston = e.crossingDist;
  if (q.debug > 0) {
    tb_printf("Using PIFOC/POWFOC\n");
    tb_printf("rampScanLen     = %g um\n", r->scan_len);
    if (e.fileName[0]) tb_printf("ramp file       = %s\n", e.fileName);
    tb_printf("rampSlope       = %g nm per frame\n", double(e.hdr.rampSlope));
  }
}

// What the call changed and gives back: the pushed stage states, Z's start, the light level,
// the camera's mode and shutter, live video.
struct Restore {
  sysInfo* si = nullptr;
  mcInfo* mc = nullptr;
  // Each flag is raised next to the change it stands for, so finish() undoes just what was
  // reached, wherever step() returned.
  bool joystick = false, reports = false;
  bool z_return = false;
  double z_start = 0;  // um
  bool light = false;
  int level = 0;
  bool camera = false;
  acqWindowSettings previous{};
  int shutter_kind = 0;
  bool shutter = false;
  double old_shutter = 0;
  bool live = false;

  // `um` is a position, not a distance: callers add their offsets to the start height. Without
  // `wait` the move is only started, and the caller must wait for the stop itself.
  int z_move(double um, bool wait) {
    if (int e = mc_point(mc, mc->z_axis, float(um * kInchPerUm))) return e;
    if (!wait) return 0;
    // Gives the stage one poll period to get going, so that the wait does not take a move that has
    // not begun for one that has ended.
    mc_sleep_ms(mc->poll_ms);
    return mc_wait_for_stop(mc, mc->z_axis);
  }
  void restore_light() {
    // The flag is cleared so that the second call, from finish(), does nothing once the light has
    // been restored after the scan.
    if (light) (void)ac_llc_set_level(si, level), light = false;
  }
  void finish() {
    // The order matters. Z returns while the joystick and position reports are still held off, and
    // those states are popped in reverse order of their pushing. The camera mode comes back before
    // the shutter, because a mode change can disturb the exposure, and live video restarts last,
    // on the restored settings.
    if (mc && z_return) (void)z_move(z_start, true), z_return = false;
    if (mc && reports) (void)mc_pop_pos_report(mc);
    if (mc && joystick) (void)mc_pop_joystick(mc);
    restore_light();
    if (camera) {
      (void)pl_set_acq_window(si, nullptr, &previous, nullptr, nullptr);
      (void)pl_update_sysinfo(si, 0);
    }
    if (shutter) {
      int e = 0;
      // The shutter code takes effect only through a board set-up, while a manual time is sent
      // directly. A failure is printed and not returned, since the result of the call is already
      // decided.
      if (shutter_kind == 1) si->shutterSel = int32_t(old_shutter), e = pl_board_setup(si, si->acqRunning);
      else e = fg_set_manual_shutter(si, old_shutter);
      if (e) tb_printf("%s: Error restoring the shutter speed: %s\n", kOp, tb_err_name(e));
    }
    // Live video is started only if it was running on entry and nothing has restarted it in the
    // meantime.
    if (live && !si->acqRunning) (void)fg_set_live(si, 1);
  }
};

}  // namespace scan_focus_local

// The function is kept for the whole process and used by every later scan; passing null removes it
// again.
void af_set_peak_range(afPeakRangeFn fn) { scan_focus_local::g_peak_range = fn; }

int af_fast_focus_qsize(int32_t sub_nyquist) {
  // Codes 1 and 3 give 64, 5 gives 32 and anything else 16. The result is both the queue of a fast
  // scan and the allowance that choose_ramp() deducts from a ramp's length.
  if (sub_nyquist == 1 || sub_nyquist == 3) return 64;
  return sub_nyquist == 5 ? 32 : 16;
}

// All the work sits in the lambda `step`, which may return from anywhere; the code after it maps
// the error, waits for the stage and restores the state, so no early return can skip that. A new
// change to the system made inside `step` needs its own flag in Restore.
int af_scan_focus_and_tilt(sysInfo* si, const afScanRequest& q) {
  const int debug = q.debug;
  if (debug > 0) {
    tb_printf("----------------- SCAN FOCUS/TILT START ---------------\n");
    for (const char* f : kAfScanDiagnosticFiles)
      if (const std::string path = scan_focus_local::diag_path(f); !scan_focus_local::foreign(path)) (void)std::remove(path.c_str());
  }
  // DBL_MAX means that no change was determined. It remains after a failure, and also for roll and
  // pitch when the tilt was already within tolerance.
  if (q.focus_change) *q.focus_change = DBL_MAX;
  if (q.roll_change) *q.roll_change = DBL_MAX;
  if (q.pitch_change) *q.pitch_change = DBL_MAX;
  // Released before the first exit, so after a failed call the outputs do not show the maps of an
  // earlier one.
  if (q.height_out) dm_free_data(q.height_out);
  if (q.intensity_out) dm_free_data(q.intensity_out);
  // Asking for neither focus nor tilt succeeds without touching the system, even when `si` is
  // null.
  if (!q.focus && !q.tilt) return 0;
  if (!si) return ERR_INVALID_PARAM;

  scan_focus_local::Restore back;
  back.si = si;
  back.live = si->acqRunning != 0;
  // Only the value 1 turns motion off. The scan then still runs and reports its results, but no
  // axis is moved by this function and no controller is required here.
  const bool motion = q.no_motion != 1;
  mcInfo* mc = si->motionCtrlInfo;
  AcOwner intensity_rec;
  DataOwner heights, intensity;
  bool moved = false;
  int e = 0;
  auto step = [&]() -> int {
    if (motion) {
      if (!mc) return ERR_MC_NOT_AVAIL;
      if (mc->z_axis == MC_AXIS_NOT_FOUND) {
        tb_printf("%s: no z axis\n", scan_focus_local::kOp);
        return ERR_MC_INVALID_CONFIG;
      }
    }
    double lateral_res = q.lateral_res;
    // A tilt is height over lateral distance, so it cannot be computed without a pixel size.
    if (q.tilt && lateral_res <= 0) {
      tb_printf("%s: lateralRes <= 0\n", scan_focus_local::kOp);
      return ERR_LATERAL_RES_UNKNOWN;
    }
    double z0 = 0;  // um
    if (motion) {
      back.mc = mc;
      if (int r = mc_push_joystick(mc, 0)) return r;
      back.joystick = true;
      if (int r = mc_push_pos_report(mc, false)) return r;
      back.reports = true;
      AfHold z;  // the homing rule of the focus scans, in microinches
      z.si = si, z.mc = mc;
      double z0_uin = 0;
      if (int r = z.z_start(scan_focus_local::kOp, &z0_uin)) return r;
      // 1000 microinches become 25.4 um.
      z0 = z0_uin * 1e-6 * scan_focus_local::kUmPerInch;
    }
    back.z_start = z0;

    // Scan rate and camera.
    const double fpf = scan_focus_local::fringes_per_frame(q.rate_code);
    int subnyq = 0;
    if (int r = rr_fringes_per_frame_code(fpf, &subnyq)) return r;
    // Nanometres of travel per frame, one fringe being half a wavelength: 0.25 fringes at 600 nm
    // give 75.
    const double slope = fpf * 1e9 * q.wavelength * 0.5;
    if (si->acqRunning)
      if (int r = fg_set_live(si, 0)) return r;
    scan_focus_local::CameraChoice cam;
    if (int r = choose_camera(si, subnyq, &cam)) return r;
    // A mode from the caller replaces the chosen one and leaves the shutter alone, but
    // choose_camera() must still have accepted the camera, and its under_sample choice stays in
    // force.
    if (q.mode) cam.request = *q.mode, cam.kind = 0, cam.new_shutter = -1;
    if (std::fabs(q.light_offset) > 0.01) {
      int level = 0;
      if (int r = ac_llc_get_level(si, &level)) return r;
      // The offset is applied in percent but the raw level is what gets saved, so restoring does
      // not go through a percent conversion. The flag goes up before the change, so a failed
      // setting is undone too.
      back.level = level, back.light = true;
      float pct = 0;
      if (int r = ac_llc_get_level_pct(si, &pct)) return r;
      if (int r = ac_llc_set_level_pct(si, float(pct + q.light_offset), 0)) return r;
    }
    double old_shutter = 0;
    // The old shutter value is read before the window change below, because switching modes may
    // alter it.
    const bool shutter_wanted = !scan_focus_local::keeps_exposure(si) && cam.kind != 0 && cam.new_shutter >= 0;
    if (shutter_wanted) {
      if (cam.kind == 1) old_shutter = si->shutterSel;
      else if (int r = fg_get_manual_shutter(si, &old_shutter)) return r;
    }
    uint8_t changed = 0;
    int32_t scale = 0;
    if (int r = pl_set_acq_window(si, &back.previous, &cam.request, &scale, &changed)) return r;
    if (changed) back.camera = true;
    if (int r = pl_update_sysinfo(si, 0)) return r;
    if (shutter_wanted) {
      scan_focus_local::dlog(debug, "oldShutterSpeed = %g\n", old_shutter);
      scan_focus_local::dlog(debug, "newShutterSpeed = %g\n", cam.new_shutter);
      if (cam.kind == 1 && cam.new_shutter != old_shutter) {
        back.shutter_kind = 1, back.old_shutter = old_shutter, back.shutter = true;
        si->shutterSel = int32_t(cam.new_shutter);
        if (int r = pl_board_setup(si, si->acqRunning)) return r;
      } else if (cam.kind == 2 && (changed || std::fabs(cam.new_shutter - old_shutter) > 0.1)) {
        back.shutter_kind = 2, back.old_shutter = old_shutter, back.shutter = true;
        if (int r = fg_set_manual_shutter(si, cam.new_shutter)) return r;
      }
    }

    // The window in the acquisition image.
    const int sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
    windowInfo window{0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
    if (q.window) window = *q.window, af_scale_window(&window, nullptr, scale);
    // A positive scale means finer pixels, a negative one coarser: 2 um becomes 1 um at scale 2
    // and 4 um at -2. At 0 nothing changes.
    if (scale > 0) lateral_res /= scale;
    else if (scale < 0) lateral_res *= -scale;
    if (int r = af_check_window(&window, si->acqWidth, si->acqHeight, sub)) return r;
    if (q.mode_out) *q.mode_out = cam.request, q.mode_out->window = window;

    // The scan: a ramp of the table or the Z motor.
    const bool fast = q.fast_fraction > 0 && q.fast_fraction < 1;
    // The surface may lie max_adjust above or below the start, hence the factor 2: 400 microinches
    // ask for about 20.3 um.
    const double wanted = 2 * q.max_adjust / scan_focus_local::kUinPerUm;
    scan_focus_local::dlog(debug, "reqScanLen      = %g um\n", wanted);
    const int fast_q = af_fast_focus_qsize(subnyq);
    scan_focus_local::RampChoice ramp;
    choose_ramp(si, q, fpf, slope, wanted, fast_q, &ramp);
    double used_fpf = fpf, motor_len = 0;
    if (ramp.index < 0) {
      // The motor scan serves 0.25 and 0.75 fringes per frame only; the margin of 0.001 keeps
      // rounding from rejecting 0.75. Faster codes need a ramp.
      if (fpf > 0.751) return ERR_NO_RAMP_DATA_FOR_FOCUS_SCAN_RATE;
      motor_len = wanted;
      double len = wanted;
      // `len` comes back as the extended length, while motor_len keeps the length asked for, and
      // that is what the measurement receives.
      ac_calc_swli_scan(si, &len, q.wavelength, fpf, q.direction, 1, nullptr, &ramp.frames, nullptr, nullptr,
                        &ramp.duration, &ramp.piston);
      if (debug > 0) tb_printf("Using MOTOR\n"), tb_printf("extScanLen     = %g um\n", len);
    } else {
      used_fpf = ramp.fpf;
    }
    int qsize = 0;
    if (fast) {
      qsize = fast_q;
      if (ramp.frames < qsize) {
        tb_printf("%s: fast focusing nFrames < %d\n", scan_focus_local::kOp, qsize);
        return ERR_PARAM_OUT_OF_RANGE;
      }
    } else {
      // The largest queue that the frames can fill: 100 frames give 64, 40 give 32, and fewer than
      // 16 are refused.
      qsize = ramp.frames >= 64 ? 64 : ramp.frames >= 32 ? 32 : ramp.frames >= 16 ? 16 : 0;
      if (!qsize) {
        tb_printf("%s: nFrames < %d\n", scan_focus_local::kOp, 16);
        return ERR_PARAM_OUT_OF_RANGE;
      }
    }
    if (debug > 0) {
      tb_printf("nomMag          = %g um\n", q.nominal_mag);
      tb_printf("scanPiston      = %g um\n", ramp.piston);
      tb_printf("fringesPerFrame = %g\n", used_fpf);
      tb_printf("subnyq          = %d\n", subnyq);
      tb_printf("rampDuration    = %g sec\n", ramp.duration);
      tb_printf("nFrames         = %d\n", ramp.frames);
      tb_printf("qsize           = %d\n", qsize);
    }
    // One frame is enough, as frame_to_map() reads only frame 0.
    intensity_rec.m.n_frames = 1;
    if (int r = intensity_rec.alloc(window)) return r;
    if (int r = heights.alloc(window, 0)) return r;
    const bool approach = motion && q.focus && ramp.index >= 0 && si->focusBacklash > 0;
    if (approach) {
      // Z steps away by the backlash and comes back to the start, which takes up the play in the
      // drive. For direction 1 it starts from below and arrives moving up, otherwise from above.
      const double b = q.direction == 1 ? -si->focusBacklash : si->focusBacklash;
      if (int r = back.z_move(z0 + b, true)) return r;
      if (int r = back.z_move(z0, true)) return r;
    } else if (motion) {
      // From here on Z goes back to its start on exit, unless a focus move succeeds and clears the
      // flag.
      back.z_return = true;
    }

    // The scan and its height map.
    const bool ram = !fast && int64_t(window.width) * window.height * ramp.frames < 32000000;
    const int mode = ram ? kDiscrRamWorker : kDiscrNorm;
    if (debug > 0) tb_printf("discr_mode      = %s\n", ram ? "RAM1" : "NORM");
    fda_anal fda{};
    fda.intensMat = &intensity_rec.m;
    fda.QuorRes = 0;
    fda.wavelengthMean = q.wavelength;
    fda.fringesPerFrame = float(used_fpf);
    fda.minModPct = float(q.min_mod);
    fda.fdaType = -3;
    fda.focusSampling = cam.under_sample ? 1 : 0;
    // A diagnostic run also keeps the scan's frames and writes them as a scan data file.
    fda.keepScanData = fda.saveScanData = debug > 0 ? 1 : 0;
    int r = ac_vk_measure(si, &heights.m, nullptr, mode, 1, &fda, qsize, 1, fast ? 1 : 0,
                          fast ? q.fast_fraction : 1, 0, q.direction, motor_len, nullptr, nullptr, nullptr, q.analysis);
    // Done before the result is looked at, so the light is back whether or not the scan succeeded,
    // and does not stay changed during the analysis.
    back.restore_light();
    if (r) {
      if (debug > 0) tb_printf("ac_vk_measure returned %d: %s\n", r, tb_err_name(r));
      // With motion off the caller did not ask for a controller, so its absence is reported as a
      // lack of ramp information.
      return !motion && r == ERR_MC_NOT_AVAIL ? ERR_NO_RAMP_INFO : r;
    }
    // Under-sampled results: the height map and the intensity record halve together, so the
    // diagnostic file and the intensity map below have the heights' window.
    if (cam.under_sample) {
      if (int r2 = mt_under_sample_crunch_data(&heights.m)) return r2;
      if (int r2 = mt_under_sample_crunch_ac(&intensity_rec.m)) return r2;
      // Each remaining pixel covers two old ones in either direction; the tilt and all lengths in
      // pixels below rely on this update.
      lateral_res *= 2;
      if (q.mode_out) q.mode_out->window.width = int16_t(q.mode_out->window.width / 2),
                      q.mode_out->window.height = int16_t(q.mode_out->window.height / 2);
    }
    if (q.lateral_res_out) *q.lateral_res_out = lateral_res;
    dfAttr attr{};
    attr.intf_scale_factor = 0.5f;
    attr.wavelength_in = float(q.wavelength);
    attr.obliquity_factor = 1.0f;
    attr.lateral_res = float(lateral_res);
    attr.camera_width = int16_t(si->acqWidth / sub);
    attr.camera_height = int16_t(si->acqHeight / sub);
    scan_focus_local::dlog(debug, "lateralRes = %g um\n", lateral_res * 1e6);
    scan_focus_local::write_diag(debug, "Writing raw focus and tilt data to file %s\n", 0, attr, &intensity_rec.m, &heights.m);

    // The surface.
    if (q.focus_data == 1 || q.intensity_out) {
      if (int r2 = scan_focus_local::frame_to_map(intensity_rec.m, &intensity.m)) return r2;
    }
    if (int r2 = scan_focus_local::segment(q, fast, &heights.m, &intensity.m, lateral_res, attr)) return r2;

    // The results.
    const double angstroms = q.wavelength * 0.5 / 4096 * 1e10;  // per phase count
    // Copied after the segmentation, so the map shows only the isolated surface, and before the
    // range checks, so it is filled even when the move is then refused.
    if (q.height_out) {
      if (int r2 = dm_resize_data(q.height_out, &heights.m.window, 0)) return r2;
      if (int r2 = mt_copy(&heights.m, q.height_out)) return r2;
      if (int r2 = mt_multiply(q.height_out, angstroms, -67108864, 67108863)) return r2;
    }
    if (q.intensity_out && intensity.m.matrix) {
      if (int r2 = dm_resize_data(q.intensity_out, &intensity.m.window, 0)) return r2;
      if (int r2 = mt_copy(&intensity.m, q.intensity_out)) return r2;
    }
    scan_focus_local::write_diag(debug, "Writing final height data to file %s\n", 4, attr, nullptr, &heights.m);
    surfInfo plane{};
    double rms = 0;
    if (int r2 = fi_fit_poly_surf(&heights.m, nullptr, FIT_PLANE, &plane, &rms)) return r2;
    const double um_per_count = q.wavelength * 0.5 / 4096 * 1e6;
    if (q.focus) {
      // The fit's coordinates centre on the map's window: its constant is the centre height.
      const double piston = plane.offset * um_per_count;
      // ramp.piston is the height at which a surface already in focus would appear, so only the
      // difference is to be moved. A piston of 5 um, a ramp.piston of 3 um and an offset of 39.37
      // microinches give 5 - 3 + 1 = 3 um.
      const double change = piston - ramp.piston + q.offset / scan_focus_local::kUinPerUm;
      if (debug > 0) {
        tb_printf("piston = %g um (%g uin)\n", piston, piston * scan_focus_local::kUinPerUm);
        tb_printf("deltaZ = %g um (%g uin)\n", change, change * scan_focus_local::kUinPerUm);
      }
      if (motion) {
        // Checked before any move, so a refused change leaves focus_change at DBL_MAX. Without
        // motion the change is reported however large it is.
        if (std::fabs(change) > q.max_adjust / scan_focus_local::kUinPerUm) return ERR_AUTO_FOCUS_FAILED_RANGE;
        // The final move always ends upward: from 100 um with a change of -5 and a backlash of 2,
        // Z goes to 93 and then to 95. An upward change after a ramp scan already arrives that way
        // and needs no detour.
        if (si->focusBacklash > 0 && (change < 0 || ramp.index < 0))
          if (int r2 = back.z_move(z0 + change - si->focusBacklash, true)) return r2;
        // Only started here, so a tilt correction can follow at once; setting `moved` makes the
        // code after `step` wait for the stop.
        if (int r2 = back.z_move(z0 + change, false)) return r2;
        moved = true;
        // Without this, finish() would drive Z back and undo the focus just found.
        back.z_return = false;
      }
      if (q.focus_change) *q.focus_change = change * 39.3701;
    }
    if (q.tilt) {
      tiltInfo t{};  // the y slope taken upward: image rows run downward
      // The pixel size is handed over in phase counts, the unit of the heights, so the slope is a
      // plain ratio: 1 um at a wavelength of 600 nm is about 13653 counts.
      if (int r2 = u_surf_tilt(&heights.m, lateral_res * 1e6 / um_per_count, &t)) return r2;
      const double roll = t.x_tilt * scan_focus_local::kRadToDeg, pitch = t.y_tilt * scan_focus_local::kRadToDeg;
      if (debug > 0) tb_printf("tiltRoll = %6.3f  tiltPitch = %6.3f  deg\n", roll, pitch);
      const double roll_err = roll - q.roll_offset, pitch_err = pitch - q.pitch_offset;
      // One axis out of tolerance corrects both. If a limit is exceeded on either, neither is
      // moved, but a focus move made above stays in force.
      if (std::fabs(roll_err) > q.roll_tol || std::fabs(pitch_err) > q.pitch_tol) {
        if (std::fabs(roll_err) > q.max_tilt || std::fabs(pitch_err) > q.max_tilt) return ERR_AUTO_TILT_FAILED_RANGE;
        if (motion) {
          if (int r2 = mc_adjust_tilt(mc, roll_err, pitch_err, q.roll_backlash, q.pitch_backlash, false)) return r2;
          moved = true;
          mc_sleep_ms(mc->poll_ms);
        }
        if (q.roll_change) *q.roll_change = roll_err;
        if (q.pitch_change) *q.pitch_change = pitch_err;
      }
    } else if (motion) {
      mc_sleep_ms(mc->poll_ms);
    }
    return 0;
  };
  e = step();
  // Failures of the data, from whichever step, are reported as one autofocus or tilt failure; when
  // both were requested, focus takes precedence. Other errors pass through unchanged.
  if (e == ERR_ALL_BAD_DATA || e == ERR_NOT_ENOUGH_DATA || e == ERR_NO_UNIQUE_SOLUTION)
    e = q.focus ? ERR_AUTO_FOCUS_FAILED : ERR_AUTO_TILT_FAILED;
  if (moved && mc) {
    // The wait also takes place after an error, because a Z move may still be running when the
    // tilt fails. The earlier error is kept, and the settling delay is spent only on success.
    const int w = mc_wait_for_stop(mc, kMcAllAxes);
    if (!e) e = w;
    if (!e && q.delay > 0) mc_sleep_ms(q.delay);
  }
  // Runs on every path out of `step`, and after the wait, so that restoring does not begin while a
  // started move is under way.
  back.finish();
  if (debug > 0) {
    if (e) tb_printf("%s\n", tb_err_name(e));
    tb_printf("----------------- SCAN FOCUS/TILT  END  ---------------\n");
  }
  return e;
}

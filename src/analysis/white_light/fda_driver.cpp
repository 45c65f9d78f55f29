/*
 * Runs one height analysis from a parameter record and a map that is overwritten with the result.
 * ac_fda copies the record, lets run check the input, choose the spectrum band and hand over to
 * the routine for fdaType, then copies selected results back to the caller. The order inside run
 * matters: the fringe type and the sign of RamptoPhase are settled before the mode checks, and the
 * band before the dispatch. The band, the spectrum functions and the elapsed time are globals, so
 * two analyses at the same time would disturb each other.
 */
#include "analysis/white_light/fda_driver.h"

#include <cstring>
#include <string>

#include "analysis/white_light/fda_centroid.h"
#include "analysis/white_light/fda_extract.h"
#include "analysis/white_light/fda_films.h"
#include "analysis/white_light/fda_gfda.h"
#include "analysis/white_light/fda_mm.h"
#include "analysis/white_light/fda_modes.h"
#include "analysis/white_light/fda_parm_file.h"
#include "analysis/white_light/fda_phase.h"
#include "core/errors.h"
#include "core/fs/dir_util.h"
#include "core/hooks.h"
#include "core/map/matrix_arith.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/timer.h"
#include "core/window.h"
#include "files/data_file/raw_save.h"

// Milliseconds spent in the last ac_fda call, dumps at the end excluded; 0 after a call without an
// output map.
int32_t fdaElapsedMs = 0;
// First bin and number of bins evaluated. The defaults cover bins 13 to 20, and run sets both
// again for each analysis that gets past its checks.
int32_t fdaFirstBin = 13;
int32_t fdaBinCount = 8;

namespace {

// Finds one pixel in either storage layout: a block per frame, or all frames back to back at their
// stored size. With 4 x 3 stored pixels of 2 bytes, frame 2 starts at byte 2 * 4 * 3 * 2 = 48. T
// must match elem_size, because stored_index counts elements and not bytes. The widening of frame
// to 64 bits keeps the offset of a large queue from overflowing.
template <typename T>
const T* sample_at(const fbmat* q, int32_t frame, int64_t stored_index) {
  const auto* base = q->separate_blocks
                         ? static_cast<const uint8_t*>(q->blocks[frame])
                         : static_cast<const uint8_t*>(q->matrix) +
                               int64_t(frame) * q->stored.width * q->stored.height * q->elem_size;
  return reinterpret_cast<const T*>(base) + stored_index;
}

// The zero check of the frame queue: 16-bit pixels that have both zero and nonzero frames get
// their zeros replaced by the mean of the nonzero ones; 8-bit ones are counted only. The result
// does not depend on the diagnostics: only the mask dump does.
void zero_check(fdaParms* p) {
  fbmat* q = &p->pxfbuf;
  if (!q->matrix && !q->blocks) return;
  const int64_t n = wn_area(q->window);
  // run assigns qsizeUsed only after this check, so a value outside 1 to qsize is ignored and the
  // whole queue is scanned.
  const int32_t frames = p->qsizeUsed > 0 && p->qsizeUsed <= q->qsize ? p->qsizeUsed : q->qsize;
  int64_t count = 0;
  datamat zero_mask;
  dm_init_data(&zero_mask);
  const bool dump = p->saveState && q->elem_size == 1;
  if (dump) {
    zero_mask.window = q->window;
    // Without memory for the mask only its dump is dropped; the check itself goes on.
    if (dm_alloc_data(&zero_mask) != 0) zero_mask.matrix = nullptr;
  }
  for (int64_t i = 0; i < n; ++i) {
    const int64_t s = fbmat_stored_index(q, i);
    int64_t zeros = 0, sum = 0;
    for (int32_t k = 0; k < frames; ++k) {
      uint32_t v = q->elem_size == 1 ? *sample_at<uint8_t>(q, k, s) : *sample_at<uint16_t>(q, k, s);
      zeros += v == 0;
      sum += v;
    }
    if (zero_mask.matrix) zero_mask.matrix[i] = zeros > 0;
    // A pixel that is zero in all frames is left alone: it has no nonzero frame to average, and
    // the division below would be by zero.
    if (zeros == 0 || zeros == frames) continue;
    ++count;
    if (q->elem_size == 2) {
      // The fraction is cut off: frames 0, 100, 103 give 203 / 2 = 101.5, so the zero becomes 101.
      const auto mean = uint16_t(double(sum) / double(frames - zeros));
      for (int32_t k = 0; k < frames; ++k) {
        auto* v = const_cast<uint16_t*>(sample_at<uint16_t>(q, k, s));
        if (*v == 0) *v = mean;
      }
    }
  }
  if (count > 0) {
    for (int w = 0; w < 3; ++w) tb_printf("WARNING WARNING WARNING:\n");
    tb_printf(q->elem_size == 1 ? "     Swl (8bit) file contains zeros cnt=%d npixels=%d %5.1f%%\n"
                                : "     Swl (16bit) file contains zeros cnt=%d npixels=%d %5.1f%%\n",
              int32_t(count), int32_t(n), double(count) * 100.0 / double(n));
    if (zero_mask.matrix) {
      std::string path = std::string(fda_diag_dir()) + "/SWLI_ZERO_FILL_MASK.dat";
      (void)u_save_data(&zero_mask, path.c_str());
    }
  }
  dm_free_data(&zero_mask);
}

// Heights from the peak frames alone: every valid point of `out` becomes its peak frame times
// RamptoPhase, or no data where the peak frame is 0.
int peak_frame_heights(const fdaParms* p, datamat* out) {
  if (!p->pfn) return ERR_ALL_BAD_DATA;
  const int64_t n = wn_area(out->window);
  int64_t set = 0;
  for (int64_t i = 0; i < n; ++i) {
    // Points already without data stay so and do not count as set; if no point gets a height, the
    // result is ERR_ALL_BAD_DATA.
    if (!dm_valid(out->matrix[i])) continue;
    if (p->pfn[i] == 0) {
      out->matrix[i] = kNoData;
      continue;
    }
    // Truncates toward zero: peak frame 3 with a RamptoPhase of 100.5 gives 301.
    out->matrix[i] = int32_t(double(p->pfn[i]) * double(p->RamptoPhase));
    ++set;
  }
  return set ? 0 : ERR_ALL_BAD_DATA;
}

void print_summary(const fdaParms* p, const datamat* out) {
  tb_printf("Window: width=%d height=%d\n", out->window.width, out->window.height);
  tb_printf("RamptoPhase\t%f\n", double(p->RamptoPhase));
  tb_printf("QuorRes\t%d\n", p->QuorRes);
  // Wavelengths and the lateral resolution are held in metres and scaled only for the log: 6e-7
  // prints as 600 nm.
  tb_printf("wavelengthMean\t%f\tnm\n", double(p->wavelengthMean) * 1e9);
  tb_printf("wavelengthBand\t%f\tnm\n", double(p->wavelengthBand) * 1e9);
  tb_printf("objectiveMag\t%f\n", double(p->objectiveMag));
  tb_printf("min_mod_pct\t%f\n", double(p->min_mod_pct));
  tb_printf("noise_thresh\t%f\n", double(p->noise_thresh));
  tb_printf("norm_pre_filter\t%d\n", p->norm_pre_filter);
  tb_printf("lateralRes\t%f\tum\n", double(p->lateralRes) * 1e6);
  tb_printf("fringesPerFrame\t%f\tType %d\n", double(p->fringesPerFrame), p->fringeType);
  tb_printf("gTracePixel\t%d\n", gTracePixel);
  tb_printf("fp90\t%d\n", p->fp90);
  tb_printf("Sampeling %d\n", p->sampling);
  tb_printf("saveState\t%d\n", p->saveState);
  tb_printf("fringe_remove_cnt\t%d\n", p->fringe_remove_cnt);
  tb_printf(p->connect_islands ? "connect_islands YES\t%d\n" : "connect_islands NO\t%d\n", p->connect_islands);
  tb_printf(p->pxfbuf.elem_size > 1 ? "16 Bit Data\n" : "8 Bit Data\n");
  if (p->ac_mat)
    tb_printf("Fringe Remove On  (mode %d)\n", p->fringe_remove_mode);
  else
    tb_printf("Fringe Remove OFF\n");
  tb_printf("process_as_mm\t%d ", p->process_as_mm);
  if (p->process_as_mm) tb_printf("mmRule %s\n", mm_rule_name(p->mmRule));
  tb_printf("\n");
  tb_printf("fdaOptions\t%d\t%s\n", p->fdaOptions, p->fdaOptions & kFdaOptAllBins ? "ALL" : "8BIN");
  tb_printf("fdaType=%d %s\n", p->fdaType, fda_type_name(p->fdaType));
  tb_printf("nframes %d qsize=%d\n", p->nframes, p->pxfbuf.qsize);
  if (p->ramBuf.matrix || p->ramBuf.blocks)
    tb_printf("RAM Data Present qsize=%d\n", p->ramBuf.n_buckets);
  else
    tb_printf("RAM DATA is not present\n");
  tb_printf(p->pfn ? "Peak Frame matrix present\n" : "Peak Frame matrix NOT present\n");
  tb_printf(p->contrast ? "Contrast matrix present\n" : "Contrast matrix NOT present\n");
}

// Dumps a per-pixel array of the frame queue's window as an int32 map.
template <typename T>
void dump_pixels(const fdaParms* p, const char* name, const T* values) {
  datamat m;
  dm_init_data(&m);
  m.window = p->pxfbuf.window;
  // A dump that finds no memory is skipped without failing the analysis.
  if (dm_alloc_data(&m) != 0) return;
  for (int64_t i = 0, n = wn_area(m.window); i < n; ++i) m.matrix[i] = int32_t(values[i]);
  (void)fda_diag_save(p, name, &m);
  dm_free_data(&m);
}

// Hands over to the routine for fdaType. Types 10 and 11 are further numbers for the medium and
// fine modes, and 8 and 9 are refused like unknown types but without a message. run must have set
// the spectrum globals and the queue sizes first.
int dispatch(fdaParms* p, datamat* out) {
  switch (p->fdaType) {
    case AC_FDA_TEST2:
      tb_printf("TEST2 fdaType = %d NOT IMPLEMTED\n", p->fdaType);
      return ERR_INVALID_PARAM;
    case AC_FDA_TEST1: return ac_fda_high2g_filtered(p, out);
    case AC_FDA_FAST_AF:
    case AC_FDA_RES_NONE:
      // The intensity map is optional and filled before the heights. AC_FDA_RES_NONE averages
      // saturated samples too, while AC_FDA_FAST_AF marks such points instead.
      if (p->ac_mat) {
        if (!fbmat_has_frames(p->pxfbuf)) return ERR_BAD_PARAM;
        if (!p->pfn) return ERR_BAD_PARAM;
        if (int e = ac_fda_peak_inten(&p->pxfbuf, p->pfn, p->fdaType == AC_FDA_RES_NONE, p->ac_mat)) return e;
      }
      if (wn_area(out->window) <= 0) return ERR_ALL_BAD_DATA;
      // The peak frames are indexed by the point's place in `out`: the windows must agree.
      if (wn_compare(&out->window, &p->pxfbuf.window) != WN_EQUAL && fbmat_has_frames(p->pxfbuf))
        return ERR_WINDOWS_MISMATCHED;
      return peak_frame_heights(p, out);
    case AC_FDA_RES_SMOOTH: return ac_fda_smooth(p, out);
    // Raw scan frames are preferred; the norm variant serves a record that has none.
    case AC_FDA_RES_CENTROID: return fbmat_has_frames(p->ramBuf) ? ac_centroid_ram1(p, out) : ac_centroid_norm1(p, out);
    case AC_FDA_RES_FINE_OLD: return ac_fda_fine_old(p, out);
    case AC_FDA_RES_MEDIUM:
    case 10: return ac_fda_medium(p, out);
    case AC_FDA_RES_FINE:
    case 11: return ac_fda_fine(p, out);
    case AC_FDA_RES_HIGH_2G: return ac_fda_high2g(p, out);
    case AC_FDA_RES_TOP_SLICE_NORM: return ac_fda_films_medium(p, out);
    case AC_FDA_RES_TOP_SLICE_HIGH: return ac_fda_films_fine(p, out);
    case AC_FDA_RES_GFDA_NORM:
    case AC_FDA_RES_GFDA_HIGH: return ac_fda_gfda(p, out);
    case 8:
    case 9: return ERR_INVALID_PARAM;
    case AC_FDA_PHASE1:
    case AC_FDA_PHASE2:
    case AC_FDA_PHASE3: return ac_fda_phase_types(p, out);
    default:
      tb_printf("Unknown fdaType = %d\n", p->fdaType);
      return ERR_INVALID_PARAM;
  }
}

// One analysis on the run's own copy of the record.
int run(fdaParms* p, datamat* out, acmat* temp_ac) {
  p->percent_drop = 1.0;
  fda_prepare_run(p, out);
  // Has to come before the checks on fringeType below, and may also raise fringesPerFrame to 0.25.
  p->fringeType = fda_fringe_type(&p->fringesPerFrame);
  if (p->saveState || gTracePixel >= 0) {
    tb_printf("--------------------------- FDA START ---------------\n");
    const char* dir = fda_diag_dir();
    if (*dir && u_make_dir_path(dir) != 0) {
      tb_printf("Cannot create FDA diagnostic directory \"%s\"\n", dir);
      return ERR_CANT_CREATE_DIR;
    }
    (void)fda_diag_save(p, "fda_input.dat", out);
    print_summary(p, out);
  }
  // The replaced zeros go into the frame buffer itself, which the copied record shares with the
  // caller, so they remain after the call.
  if (p->fdaType != AC_FDA_TEST2 && (p->fdaType < 20 || p->fdaType > 22)) zero_check(p);
  // From percent to a fraction, 50 becoming 0.5. This is done on the copy and not copied back, so
  // repeated calls with one record do not divide again.
  p->intensityLocationPercent /= 100.0;
  // A negative ramp marks a top-down scan. The modes work with its magnitude, and ac_fda negates
  // the finished map because topDown is set.
  if (p->RamptoPhase < 0) {
    p->topDown = 1;
    p->RamptoPhase = -p->RamptoPhase;
    if (p->saveState) tb_printf("SWLI Scan was TOP DOWN adjusting rampToPhase to compensate\n");
  }
  // Fringe removal is kept only where raw scan frames are present.
  if (!fbmat_has_frames(p->ramBuf)) p->fringe_remove_mode = 0;
  if (p->process_as_mm == 1) {
    if (fbmat_has_frames(p->ramBuf)) {
      // Cleared during the call so that an analysis started with this same record would not enter
      // this branch again, and put back afterwards.
      p->process_as_mm = 0;
      fda_set_mm_running(true);
      int e = ac_fda_mm(p, out);
      fda_set_mm_running(false);
      p->process_as_mm = 1;
      return e;
    }
    // Without raw frames the request is not an error: the run continues as an ordinary analysis.
    tb_printf("Not doing Mult-Modulope processing because not raw swli data\n");
    p->process_as_mm = 0;
  }
  if (p->saveState) {
    tb_printf("fda_res=%d\n", p->fdaType);
    if (p->pfn)
      dump_pixels(p, "PEAK.dat", p->pfn);
    else
      tb_printf("CANNOT Save PEAK.dat, Peak frame not set\n");
    if (p->contrast)
      dump_pixels(p, "contrast.dat", p->contrast);
    else
      tb_printf("CANNOT Save contrast.dat, contrast not set\n");
  }
  // The frame queue takes precedence over the raw buffer; the sample width and the frame count
  // come from the same choice.
  const fbmat& src = fbmat_has_frames(p->pxfbuf) ? p->pxfbuf : p->ramBuf;
  p->qsizeUsed = fbmat_has_frames(p->pxfbuf) ? p->pxfbuf.qsize : p->ramBuf.n_buckets;
  p->qsizeHalf = p->qsizeUsed / 2;
  const bool wide = src.elem_size > 1;
  // With no peak frames to say where in the scan the queue lies, types other than 4 and 5 may go
  // on only when the frames at hand number exactly nframes.
  if (!p->pfn && p->fdaType != 4 && p->fdaType != 5 && p->nframes != p->qsizeUsed) {
    tb_printf("Discriminator was not run for a mode other than FILMS and Ram\n");
    return ERR_INVALID_PARAM;
  }
  // Types 6 and 7 need raw 8-bit frames and the narrow band. The first condition that fails
  // supplies the message, and all of them return the same error.
  if (p->fdaType == 6 || p->fdaType == 7) {
    const char* refusal = !fbmat_has_frames(p->ramBuf) ? "TO USE GFDA you must use ram acquire\n"
                          : wide                 ? "GFDA is not supported in 16 bit acquire\n"
                          : (p->fdaOptions & kFdaOptAllBins) || p->fringeType > 1
                              ? "GFDA is not supported in sub nyquist mode\n"
                              : nullptr;
    if (refusal) {
      tb_printf("%s", refusal);
      return ERR_CANT_CALCULATE;
    }
  }
  // Set anew each time, because an earlier run may have left the full band in these globals.
  fdaFirstBin = 13;
  fdaBinCount = 8;
  fdaSpectrumFn8 = fda_spec8_band;
  fdaSpectrumFn16 = fda_spec16_band;
  if (p->fdaType == 6 || p->fdaType == 7) {
    // The generalised analysis starts from a high-resolution pass with a one-frame intensity.
    if (!p->ac_mat) {
      // The temporary map belongs to ac_fda, which frees it after run returns. It therefore
      // outlives both the pass below and the dispatch, and an early return does not leak it.
      temp_ac->window = out->window;
      temp_ac->n_frames = 1;
      if (int e = dm_alloc_ac(temp_ac)) return e;
      p->ac_mat = temp_ac;
    }
    // Fringe removal is switched off for this first pass only; the dispatch below sees the
    // requested mode again.
    const int32_t saved = p->fringe_remove_mode;
    p->fringe_remove_mode = 0;
    int e = ac_fda_high2g(p, out);
    // Like every other dump, only with the diagnostics on: a run leaves no files nobody asked for.
    if (p->saveState) (void)fda_diag_save(p, "gfda_high2g_in.dat", out);
    if (e) return e;
    p->fringe_remove_mode = saved;
  }
  // All bins by option, or any step wider than the basic one, evaluate bins 1 to 31. Types 6 and 7
  // cannot get here with either, as they were refused above.
  if ((p->fdaOptions & kFdaOptAllBins) || p->fringeType > 1) {
    fdaFirstBin = 1;
    fdaBinCount = 31;
    fdaSpectrumFn8 = fda_spec8_full;
    fdaSpectrumFn16 = fda_spec16_full;
  }
  dm_init_data(&p->workMat);
  return dispatch(p, out);
}

}  // namespace

int32_t fda_fringe_type(float* step) {
  if (*step <= 0.25f) {
    *step = 0.25f;
    return 1;
  }
  // The type is the step in quarters: 1.25 / 0.25 = 5. The steps are exact in binary, which lets
  // the loop compare with ==; a step that carries rounding error will not match.
  static const struct {
    float step;
    int32_t type;
  } kTypes[] = {{0.75f, 3}, {1.25f, 5}, {1.75f, 7}, {2.25f, 9}, {2.75f, 11}, {5.25f, 21}};
  for (const auto& t : kTypes)
    if (*step == t.step) return t.type;
  return 1;
}

// Writes for each point the mean of four consecutive frames starting at its peak frame. pfn must
// hold one entry per point of the queue's window, which has to equal the map's window.
int ac_fda_peak_inten(const fbmat* q, const int32_t* pfn, bool keep_saturated, acmat* ac) {
  if (wn_compare(&q->window, &ac->window) != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  if (q->elem_res < 1 || q->qsize <= 0) return ERR_BAD_PARAM;
  const uint32_t full = fda_full_scale(*q);
  const int64_t n = wn_area(q->window);
  for (int64_t i = 0; i < n; ++i) {
    const int64_t s = fbmat_stored_index(q, i);
    // Brings any peak frame into the queue. In C++ the remainder keeps the sign, so with 64 frames
    // -1 stays -1 and becomes 63; the four samples are then frames 63, 0, 1 and 2.
    int32_t f = pfn[i] % q->qsize;
    if (f < 0) f += q->qsize;
    // Four 16-bit samples add up to at most 262140, so 32 bits are enough.
    uint32_t sum = 0;
    bool saturated = false;
    for (int j = 0; j < 4; ++j, f = (f + 1) % q->qsize) {
      uint32_t v = q->elem_size == 1 ? *sample_at<uint8_t>(q, f, s) : *sample_at<uint16_t>(q, f, s);
      if (v >= full && !keep_saturated) {
        saturated = true;
        break;
      }
      sum += v;
    }
    // One saturated sample discards the whole point when they are not kept. 0xFFFF marks it, and
    // the intensity dump in ac_fda turns that into no data.
    ac->matrix[i] = saturated ? uint16_t(0xFFFF) : uint16_t(sum / 4);
  }
  ac->range = uint16_t(full);
  return 0;
}

// Without an output map this releases the spectrum resources and returns 0; caller may then be
// null as well. Otherwise caller must be valid, and out supplies the window and the valid points
// and receives the heights.
int ac_fda(fdaParms* caller, datamat* out) {
  if (!out) {
    if (caller) caller->saveState = 0;
    fdaParms none{};
    fda_prepare_run(caller ? caller : &none, nullptr);
    fda_spectrum_release();
    fdaElapsedMs = 0;
    return 0;
  }
  fdaElapsedMs = 0;
  const double start = u_time_sec();
  // Changes to plain fields, such as the ramp's sign and the fringe removal mode, stay in this
  // copy. Buffers behind pointers are still the caller's.
  fdaParms p = *caller;
  acmat temp_ac;
  dm_init_ac(&temp_ac);
  int e = run(&p, out, &temp_ac);
  dm_free_ac(&temp_ac);
  // The override region map is dropped after each run, failed or not, so the next analysis does
  // not inherit it.
  shortmat* region = fda_override_region_map();
  dm_free_short(region);
  dm_init_short(region);
  // Only a successful top-down result is turned over. It happens before the trace and the dumps,
  // so both show the final heights.
  if (e == 0 && p.topDown) e = mt_negate(out);
  fdaElapsedMs = int32_t(u_time_sec() * 1000 - start * 1000);
  dm_free_data(&p.workMat);
  if (gTracePixel >= 0) {
    const int64_t n = wn_area(out->window);
    // The trace index counts points of the output window row by row, and one past the end is
    // reported instead of read.
    if (gTracePixel < n)
      tb_printf("phasemat[%d] = %d\n", gTracePixel, out->matrix[gTracePixel]);
    else
      tb_printf("Error. phasemat[%d] is invalid. Data size is %d\n", gTracePixel, int32_t(n));
  }
  if (p.saveState) {
    (void)fda_diag_save(&p, "fda_out.dat", out);
    if (p.thickMat) (void)fda_diag_save(&p, "fda_out_thick.dat", p.thickMat);
    if (p.bottomMat) (void)fda_diag_save(&p, "fda_out_bott.dat", p.bottomMat);
    if (p.ac_mat && p.ac_mat->matrix) {
      datamat m;
      dm_init_data(&m);
      m.window = p.ac_mat->window;
      if (dm_alloc_data(&m) == 0) {
        for (int64_t i = 0, n = wn_area(m.window); i < n; ++i)
          m.matrix[i] = p.ac_mat->matrix[i] == 0xFFFF ? kNoData : p.ac_mat->matrix[i];
        (void)fda_diag_save(&p, "ac_mat_out.dat", &m);
        dm_free_data(&m);
      }
    }
    tb_printf("--------------------------- FDA END -----------------\n");
  }
  // Copied back on failure too, so the caller must look at the return code before using these
  // values.
  caller->peakOffset = p.peakOffset;
  caller->satCount = p.satCount;
  std::memcpy(caller->one_fringe, p.one_fringe, sizeof p.one_fringe);
  caller->bucketHeight = p.bucketHeight;
  std::memcpy(caller->phase_correction, p.phase_correction, sizeof p.phase_correction);
  caller->gfda_plane = p.gfda_plane;
  caller->qsizeUsed = p.qsizeUsed;
  caller->qsizeHalf = p.qsizeHalf;
  caller->fringeType = p.fringeType;
  caller->mod_thresh = p.mod_thresh;
  // The registered dispersion table is the resolution modes' answer to the caller.
  std::memcpy(caller->sys_disper, p.sys_disper, sizeof p.sys_disper);
  // Whole arrays are copied by the size of the copy's member, so these have to remain arrays
  // inside the record; for a pointer, sizeof would cover just the pointer.
  std::memcpy(caller->sys_avg_k0, p.sys_avg_k0, sizeof p.sys_avg_k0);
  std::memcpy(caller->matl_pcor, p.matl_pcor, sizeof p.matl_pcor);
  std::memcpy(caller->matl_disper, p.matl_disper, sizeof p.matl_disper);
  return e;
}

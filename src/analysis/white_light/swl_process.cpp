/*
 * Turns a scan file into a height map: reads it, finds its peak maps again where the queue holds
 * the whole scan, fills the analysis record and runs the analysis on it. A Loader runs these steps
 * in a fixed order, and the first nonzero answer ends the load. The parameter file is applied
 * twice, once before the steps that depend on its settings and once after the file's own values
 * were written over them. The queues and maps belong to the Load inside the Loader; the caller's
 * record only borrows pointers to them, so those are cleared before the Loader ends.
 */
#include "analysis/white_light/swl_process.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/fda_extract.h"
#include "analysis/white_light/fda_parm_file.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/map/acquisition_math.h"
#include "core/map/frame_modulation.h"
#include "core/map/intensity_invert.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/scan_discriminators.h"
#include "core/system/timer.h"
#include "files/data_file/data_file.h"

namespace {

// Serves three times: as the least queue most types accept, as the queue size forced by
// gen_system_char, and as the size for the discriminator when the record gives none.
constexpr int32_t kMinQueue = 64;
// Shared by the whole process; null means that no start of an analysis is reported.
void (*g_status_report)(int number) = nullptr;
constexpr size_t kMsgBytes = 1024;

// A text cut to the field, terminated.
template <size_t N>
void copyText(char (&to)[N], const char* from) {
  const size_t n = strnlen(from, N - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// The range tests lean on the numeric order of the type constants: a constant added inside a range
// is accepted here without further change.
bool typeSupported(int32_t t) {
  return t == AC_FDA_TEST2 || t == AC_FDA_TEST1 || (t >= AC_FDA_FAST_AF && t <= AC_FDA_RES_FINE) ||
         (t >= AC_FDA_RES_HIGH_2G && t <= AC_FDA_RES_GFDA_HIGH) || (t >= AC_FDA_PHASE1 && t <= AC_FDA_PHASE3);
}
// These types need the whole scan in the queue. They pass the 64-frame test through
// fewFramesEnough, and check() then refuses them if a frame of the scan is absent.
bool phaseGroup(int32_t t) { return t == AC_FDA_TEST2 || (t >= AC_FDA_PHASE1 && t <= AC_FDA_PHASE3); }
bool filmType(int32_t t) { return t == AC_FDA_RES_TOP_SLICE_NORM || t == AC_FDA_RES_TOP_SLICE_HIGH; }
// The types that work from fewer frames than a 64-frame queue.
bool fewFramesEnough(int32_t t) {
  return t == AC_FDA_TEST2 || t == AC_FDA_RES_GFDA_NORM || t == AC_FDA_RES_GFDA_HIGH || phaseGroup(t);
}

// Counts the stored plane, which can be larger than the window by its padding; the product is
// widened first so that it cannot overflow 32 bits.
int64_t storedPixels(const fbmat* q) { return int64_t(q->stored.width) * q->stored.height; }
// Plane b as the packed words the discriminator kernels read.
const uint32_t* words(const fbmat* q, int32_t b) {
  // A word packs four 8-bit samples or two 16-bit ones.
  const void* f = q->elem_size == 1 ? static_cast<const void*>(fbmat_plane<uint8_t>(q, b))
                                    : static_cast<const void*>(fbmat_plane<uint16_t>(q, b));
  return static_cast<const uint32_t*>(f);
}
// The index is one into the stored plane, so a window index must go through fbmat_stored_index
// first.
int32_t sample(const fbmat* q, int32_t b, int64_t at) {
  return q->elem_size == 1 ? fbmat_plane<uint8_t>(q, b)[at] : fbmat_plane<uint16_t>(q, b)[at];
}

// The load's own records, all released on return.
struct Load {
  swliInfo info{};
  fbmat q{};
  DataOwner pfn;
  ShortOwner contrast;
  MaskOwner msk;
  ShortOwner region;
  // Receives the discriminator's queue and maps. After the swaps in peaks() the new... records
  // hold the file's old ones instead, and both sets are released together.
  fbmat newQ{};
  DataOwner newPfn;
  ShortOwner newContrast;
  DataOwner maskMap;
  DataOwner film[2];
  Load() {
    // The two queues are plain records without an owner type, so they are set up here and freed in
    // the destructor; the maps look after themselves.
    for (fbmat* f : {&q, &newQ}) pxfbuf_init(f);
  }
  ~Load() {
    for (fbmat* f : {&q, &newQ}) pxfbuf_free(f);
  }
  // A copy would free the same queue buffers a second time.
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;
};

// The attribute record of the analysed scan.
void describe(const swliInfo& info, const fdaParms& p, dfAttr* a) {
  *a = dfAttr{};
  a->time_stamp = uint32_t(info.time_stamp);
  char comment[82];
  // The precision bounds the read as well as the result: at most 81 of the field's 84 bytes are
  // looked at, even if it has no terminator.
  std::snprintf(comment, sizeof comment, "%.81s", info.comment);
  copyText(a->comment, comment);
  // Any source other than 1 is recorded as 0.
  a->source = info.source == 1 ? 1 : 0;
  a->intf_scale_factor = info.intf_scale_factor;
  a->wavelength_in = info.wavelength_mean;
  a->obliquity_factor = 1.0f;
  a->lateral_res = info.lateral_res;
  a->acq_type = 2;
  a->phase_res = int16_t(p.QuorRes);
  a->min_area = p.min_area;
  a->discon_action = int16_t(p.discon_action);
  a->discon_filter = p.discon_filter;
  a->connect_order = p.connect_order;
  a->max_area = p.max_area;
  a->pre_connect_filter = p.pre_connect_filter;
  a->camera_width = int16_t(info.camera_width);
  a->camera_height = int16_t(info.camera_height);
  a->sys_type = int16_t(info.sys_type);
  a->sys_board = int16_t(info.sys_board);
  a->inst_id = int16_t(info.inst_id);
  // The 16-bit field keeps only the low part of a large serial number, 70000 becoming 4464;
  // sys_serial2 below is given the full value.
  a->sys_serial = int16_t(info.sys_serial);
  a->sys_serial2 = info.sys_serial;
  copyText(a->obj_name, info.obj_name);
  copyText(a->part_name, info.part_num);
  copyText(a->part_ser_num, info.part_ser_num);
  a->rem_fringes = 1;
  a->fda_res = int16_t(p.fdaType);
  a->pixel_width = info.pixel_width;
  a->pixel_height = info.pixel_height;
  a->light_level_pct = info.light_level_pct;
}

// The step of the scan in height counts: the counts a fringe, the scan's direction, its fringes a
// frame and the gain and calibrations it ran with. The piezo gain divides: a file without a
// usable one is refused rather than analysed with an infinite step.
bool scanStep(const swliInfo& info, int32_t res, float* step) {
  if (!std::isfinite(info.pifoc_gain) || info.pifoc_gain == 0) return false;
  *step = u_res_scale(res, info.sign, info.fringes_per_frame, info.pifoc_gain, info.ramp_scan_cal, info.sys_scan_cal,
                      info.slow_ramp_scaler);
  // The remaining factors are judged by their product alone: a step that comes out infinite, not a
  // number or zero is refused.
  return std::isfinite(*step) && *step != 0;
}

// The mask of the file named by mask_file in place of the scan's: set where its map is valid.
int maskFromFile(const swliLoadParms& r, Load& l) {
  tb_printf("reading mask_file `%s`\n", r.mask_file);
  dm_free_data(&l.maskMap.m);
  if (int e = df_read_data_file(r.mask_file, nullptr, nullptr, nullptr, &l.maskMap.m)) return e;
  const windowInfo& q = l.q.window;
  const windowInfo& m = l.maskMap.m.window;
  // The mask's window must lie wholly inside the queue's. With a queue at x=0, 100 wide, a mask at
  // x=60, 50 wide, ends at 110 and is refused.
  if (m.x < q.x || m.y < q.y || m.x + m.width > q.x + q.width || m.y + m.height > q.y + q.height) {
    tb_printf("ERROR: Mask data file window is mismatched with pxfbuf window\n");
    tb_printf("pxfbuf win x=%d y=%d w=%d h=%d\n", q.x, q.y, q.width, q.height);
    tb_printf("mask_data_mat win x=%d y=%d w=%d h=%d\n", m.x, m.y, m.width, m.height);
    return ERR_WINDOWS_MISMATCHED;
  }
  if (l.msk.m.matrix) tb_printf("WARNING: mask data file overrides mask matrix in \"%s\"\n", r.mask_file);
  // The mask takes the queue's window and is cleared before it is filled, so pixels beyond the
  // smaller window of the mask file stay 0.
  if (int e = dm_resize_mask(&l.msk.m, &q, 0)) return e;
  std::memset(l.msk.m.matrix, 0, size_t(l.msk.m.size));
  l.msk.m.bits = 1;
  return mt_mask_from_data(&l.maskMap.m, &l.msk.m, 0, 1);
}

// Clears the record's references to the load's records, which end with it.
void forgetLoad(swliLoadParms* r, const Load& l) {
  // References are dropped by comparing addresses, so a map the caller supplied, such as its own
  // thickMat, stays in the record. Both the file's and the discriminator's records are compared,
  // since peaks() may have swapped them. Nothing is freed here; the Load does that.
  fdaParms& p = r->fda;
  auto ours = [&](const fbmat& f) { return f.matrix && (f.matrix == l.q.matrix || f.matrix == l.newQ.matrix); };
  if (ours(p.pxfbuf)) pxfbuf_init(&p.pxfbuf);
  if (ours(p.ramBuf)) pxfbuf_init(&p.ramBuf);
  if (p.pfn && (p.pfn == l.pfn.m.matrix || p.pfn == l.newPfn.m.matrix)) p.pfn = nullptr;
  const auto* c = reinterpret_cast<const int16_t*>(p.contrast);
  if (c && (c == l.contrast.m.matrix || c == l.newContrast.m.matrix)) p.contrast = nullptr;
  if (p.disp_rgn_map == &l.region.m) p.disp_rgn_map = nullptr;
  if (p.thickMat == &l.film[0].m) p.thickMat = nullptr;
  if (p.bottomMat == &l.film[1].m) p.bottomMat = nullptr;
}

}  // namespace

// Passing null turns the report off again.
void swli_set_status_report(void (*report)(int number)) { g_status_report = report; }

// The load and describe() read only the copies in r->fda, so connection settings changed in
// r->connect count for them only once copied here.
void swli_connection_to_fda(swliLoadParms* r) {
  fdaParms& p = r->fda;
  p.min_area = r->connect.min_area_pixels;
  p.max_area = r->connect.max_area_pixels;
  p.pre_connect_filter = r->connect.pre_filter;
  p.discon_action = r->connect.discon_action;
  p.discon_filter = r->connect.discon_filter;
  p.connect_order = r->connect.order_by_size;
}

// Replays the scan frame by frame through the peak kernels, which fill a queue of qsize frames and
// note a peak and a rise for each stored pixel. The three outputs must come in empty, otherwise
// they are refused untouched; after a later failure all three are released.
int swli_rerun_discriminator(const fbmat* scan, int32_t qsize, fbmat* queue, datamat* pfn, shortmat* contrast) {
  if (!scan || !queue || !pfn || !contrast || !(scan->matrix || scan->blocks) || queue->matrix || queue->blocks ||
      pfn->matrix || contrast->matrix || (scan->elem_size != 1 && scan->elem_size != 2) || qsize <= 0)
    return ERR_INVALID_PARAM;
  auto fail = [&](int e) {
    pxfbuf_free(queue);
    dm_free_data(pfn);
    dm_free_short(contrast);
    return e;
  };
  pxfbuf_init(queue);
  queue->window = scan->window;
  queue->elem_size = scan->elem_size;
  queue->elem_res = scan->elem_res;
  queue->qsize = qsize;
  if (int e = pxfbuf_alloc_queue(queue)) return fail(e);
  // Slots the kernels do not write read as 0.
  std::memset(queue->matrix, 0, size_t(queue->size > 0 ? storedPixels(queue) * queue->elem_size * qsize : 0));
  pfn->window = contrast->window = scan->window;
  if (int e = dm_alloc_data(pfn)) return fail(e);
  if (int e = dm_alloc_short(contrast)) return fail(e);
  // The kernels work over the stored planes; the peaks and rises of the padding are dropped after.
  const int64_t P = storedPixels(scan);
  std::vector<int32_t> peak(size_t(P), 0);
  std::vector<uint16_t> rise(size_t(P), 0);
  const double start = u_time_sec();
  // Each frame is compared with the one two before it, so the first that can be judged is frame 2.
  // A scan of fewer than three frames leaves every peak and contrast at 0.
  for (int32_t i = 2; i < scan->qsize; ++i) {
    const auto* cur = words(scan, i);
    const auto* earlier = words(scan, i - 2);
    if (scan->elem_size == 1)
      discr_peak_diff8(int32_t(P), qsize, i, cur, earlier, peak.data(), static_cast<uint8_t*>(queue->matrix),
                       rise.data());
    else
      discr_peak_diff16(int32_t(P), qsize, i, cur, earlier, peak.data(), static_cast<uint16_t*>(queue->matrix),
                        rise.data());
  }
  const int64_t n = int64_t(scan->window.width) * scan->window.height;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t at = fbmat_stored_index(scan, i);
    pfn->matrix[i] = peak[size_t(at)];
    // A rise above 32767 turns negative in the signed map, but the analysis record views the same
    // memory as unsigned: 40000 is kept as -25536 and read back as 40000.
    contrast->matrix[i] = int16_t(rise[size_t(at)]);
  }
  tb_printf("fda discriminator %lf sec\n", std::floor((u_time_sec() - start) * 1000) / 1000);
  return 0;
}

// Builds one intensity plane for each frame of the scan. A queue with all frames is copied; a
// shorter one supplies just the frames around each pixel's peak, and the rest keep 0xFFFF. With
// inten_cntrl the planes of a whole scan then become signs of change.
int swli_build_intensity(const swliLoadParms* r, const swliInfo* info, acmat* inten) {
  if (!r || !info || !inten) return ERR_INVALID_PARAM;
  const fdaParms& p = r->fda;
  // The whole scan is preferred where place() has set it; otherwise the queue under analysis must
  // do.
  const fbmat* src = p.ramBuf.matrix ? &p.ramBuf : &p.pxfbuf;
  if (!(src->matrix || src->blocks)) return ERR_INVALID_PARAM;
  const int32_t N = info->n_frames;
  // The stack holds its frame count in 16 bits, so a longer scan is refused before anything is
  // released.
  if (N <= 0 || N > INT16_MAX) return ERR_PARAM_OUT_OF_RANGE;
  dm_free_ac(inten);
  inten->window = src->window;
  inten->n_frames = int16_t(N);
  if (int e = dm_alloc_ac(inten)) return e;
  inten->range = src->elem_size == 1 ? 255 : 65535;
  const windowInfo& w = src->window;
  const int64_t n = int64_t(w.width) * w.height;
  const bool whole = src->qsize >= N;
  if (whole) {
    if (int e = mt_copy_fb_to_ac(src, inten, true)) return e;
    inten->range = src->elem_size == 1 ? 255 : 65535;
  } else {
    // Each pixel's queue is a ring in which frame f sits in slot f % Q. With Q = 64 and a peak at
    // 100, frames 68 to 131 are taken, frame 68 from slot 4 and frame 100 from slot 36; a scan of
    // 120 frames stops at 119.
    const int32_t Q = src->qsize, half = Q / 2;
    std::fill(inten->matrix, inten->matrix + int64_t(N) * n, uint16_t(0xFFFF));
    static bool looked = false;
    int32_t extracted = 0;
    for (int64_t i = 0; i < n; ++i) {
      // Without peak frames each pixel counts as peaking at 0.
      const int32_t pf = p.pfn ? p.pfn[i] : 0;
      // An early peak is moved up to half the queue, since the ring then still holds the first
      // frames: with Q = 64, a peak at 10 gives frames 0 to 63.
      const int32_t c = std::max(pf, half);
      const int64_t at = fbmat_stored_index(src, i);
      const bool traced = i == gTracePixel;
      if (traced && !looked) {
        tb_printf("Looking a Pixel %d\n", int32_t(i));
        looked = true;
      }
      for (int32_t f = std::max(0, c - half); f < std::min(N, c + half); ++f) {
        const int32_t v = sample(src, f % Q, at);
        inten->matrix[int64_t(f) * n + i] = uint16_t(v);
        if (traced) tb_printf("Extract Pixel %d z=%d p=%d val=%d\n", extracted++, f, c, v);
      }
    }
  }
  if (r->inten_cntrl) {
    if (!whole) {
      // Neighbouring frames are not all present for each pixel, so the stack is left as plain
      // intensities and this is no error.
      tb_printf("NO RAM Data for inten diff\n");
      return 0;
    }
    // Works in place and upwards, so frame f + 1 is still unchanged when frame f is compared with
    // it. The codes are 0 for equal, 1 for rising and 2 for falling: 10, 12, 12, 9 becomes 1, 0,
    // 2.
    for (int32_t f = 0; f + 1 < N; ++f) {
      uint16_t* a = inten->matrix + int64_t(f) * n;
      const uint16_t* b = a + n;
      for (int64_t i = 0; i < n; ++i) a[i] = a[i] == b[i] ? 0 : a[i] < b[i] ? 1 : 2;
    }
    // The last frame has no successor and is no longer counted, though its memory remains.
    inten->n_frames = int16_t(N - 1);
    inten->range = 2;
  }
  return 0;
}

// Acts only when the queue holds as many frames as the record's nframes, and then writes the
// frames, without maps, to a diagnostic file. A failed write does not disturb the load.
void swli_repair_signal(swliLoadParms* r, const swliInfo* info) {
  if (!r || r->fda.pxfbuf.qsize != r->fda.nframes) return;
  // The repair step hands every whole-scan signal back unchanged, so the samples stay as they are.
  if (!info) return;
  const std::string path = fda_diag_file("repaired.swl");
  (void)ac_swli_write_data_file(path.c_str(), nullptr, info, &r->fda.pxfbuf, nullptr, nullptr, nullptr, nullptr);
}

namespace {

// One load: the steps in their order, each answering 0 or the error that ends the load, with the
// explanation, where there is one, in `message`.
struct Loader {
  const char* path;
  const char* parmFile;
  // The caller's record is changed in place, so what the parameter file and the scan put into it
  // is still there after the load, apart from the references forgetLoad() clears.
  swliLoadParms& r;
  fdaParms& p;
  Load l;
  // Empty means that there is no explanation, which can be so even when a step answers an error.
  char message[kMsgBytes] = "";
  bool whole = false;  // the file's queue holds every frame of the scan
  bool apart = false;     // the discriminator's queue kept beside the file's
  bool replaced = false;  // the discriminator's queue in place of the file's, which it keeps

  Loader(const char* path_, const char* parmFile_, swliLoadParms& r_)
      : path(path_), parmFile(parmFile_ && *parmFile_ ? parmFile_ : nullptr), r(r_), p(r_.fda) {}

  // The format may hold one %s, for the path, or none, in which case the path is simply not
  // printed.
  int fail(int err, const char* format) {
    std::snprintf(message, sizeof message, format, path);
    return err;
  }

  int read() {
    // Tested before the file is opened, so an unsupported type costs no read.
    if (!typeSupported(p.fdaType)) {
      std::snprintf(message, sizeof message, " Unsupported FDA type %d ", int(p.fdaType));
      return ERR_INVALID_PARAM;
    }
    // Pixel indices start at 0, so -1 matches none, and a trace chosen for an earlier load does
    // not carry over.
    gTracePixel = -1;
    if (int e = ac_swli_read_data_file(path, nullptr, nullptr, &l.info, &l.q, &l.pfn.m, &l.contrast.m, &l.msk.m, &l.region.m))
      return e;
    const windowInfo& w = l.q.window;
    tb_printf("SWLI Window(x=%d,y=%d,w=%d,h=%d) LR=%f um\n", w.x, w.y, w.width, w.height,
              double(l.info.lateral_res) * 1e6);
    tb_printf("Scan n_frames = %d  qsize=%d\n", int(l.info.n_frames), int(l.q.qsize));
    return 0;
  }

  // The first pass must come before check() and peaks(), which read the record's settings; the
  // second follows fill(), which has overwritten some of them with the file's values. Without a
  // parameter file both passes succeed and change nothing.
  int parameterPass(const char* which) {
    if (!parmFile) return 0;
    const int e = fda_read_parm_file(parmFile, &r, true, message, sizeof message);
    if (e) tb_printf("ERROR reading swli param %s pass\n", which);
    return e;
  }

  int check() {
    // Must precede peaks(), which takes the queue size from here.
    if (p.gen_system_char) r.qsize = kMinQueue;
    if (!(l.q.matrix || l.q.blocks)) return fail(ERR_NOT_A_DATA_FILE, " SWLI data file \"%s\": The pxfbuf matrix is null. ");
    // Done before the matrix check so that the replacing mask is checked in place of the scan's.
    if (r.mask_file[0])
      if (int e = maskFromFile(r, l)) return e;
    char detail[256];  // the checks' explanations are one short line
    int e = ac_swli_check_matrices(&l.info, &l.q, &l.pfn.m, &l.contrast.m, &l.msk.m, &l.region.m, true, detail, sizeof detail);
    // The information block is tested only once the matrices have passed, so the explanation
    // always belongs to the first failure.
    if (!e) e = ac_swli_check_info(&l.info, detail, sizeof detail);
    if (e) {
      std::snprintf(message, sizeof message, " SWLI data file \"%s\": \n %s%s", path,
                    *detail ? detail : "Invalid parameters in file. ", *detail ? " " : "");
      return e;
    }
    const int32_t Q = l.q.qsize;
    if (Q < kMinQueue && !fewFramesEnough(p.fdaType)) {
      std::snprintf(message, sizeof message,
                    " SWLI data file \"%s\": \n The pxfbuf matrix contains only %d frames. \n (%d frames required) ",
                    path, int(Q), int(kMinQueue));
      return ERR_NOT_A_DATA_FILE;
    }
    // A queue of 64 frames from a scan of 300 is not whole; its frames lie around each pixel's
    // peak.
    whole = Q >= l.info.n_frames;
    if (!whole && phaseGroup(p.fdaType))
      return fail(ERR_CANT_CALCULATE,
                  " SWLI data file \"%s\": \n The pxfbuf matrix does not contain all frames from the scan \n which is "
                  "required for FDA Res Phase/TEST2. ");
    return 0;
  }

  // The peak frames and contrasts of a whole scan found again, as the acquisition found them; the
  // films analyse a whole scan from its frames alone.
  int peaks() {
    const bool film = filmType(p.fdaType);
    // With the maps released, place() later hands the analysis a null peak-frame and contrast
    // pointer.
    if (film && whole && !p.gen_system_char) {
      dm_free_data(&l.pfn.m);
      dm_free_short(&l.contrast.m);
      return 0;
    }
    // A queue around each pixel's peak holds its frames out of scan order: the peaks are found
    // again only from the scan itself, and a file of such a queue keeps the maps it has.
    if (!whole) return 0;
    if (int e = swli_rerun_discriminator(&l.q, r.qsize > 0 ? r.qsize : kMinQueue, &l.newQ, &l.newPfn.m, &l.newContrast.m))
      return fail(e, " Error running discriminator. ");
    if (r.save_disc_swli) {
      const std::string disc = fda_diag_file("disc.swl");
      // This file is for diagnosis only: a failed write is traced and the load goes on.
      if (int e = ac_swli_write_data_file(disc.c_str(), nullptr, &l.info, &l.newQ, &l.newPfn.m, &l.newContrast.m,
                                          l.msk.m.matrix ? &l.msk.m : nullptr, l.region.m.matrix ? &l.region.m : nullptr))
        tb_printf("ac_swli_write_data_file failed: %s\n", tb_err_name(e));
    }
    // The new maps take the place of the file's, which move to the other pair and live until the
    // load ends.
    std::swap(l.pfn.m, l.newPfn.m);
    std::swap(l.contrast.m, l.newContrast.m);
    // A film type gets this far only with gen_system_char set, for which check() has fixed the
    // queue size. The swap makes l.q the short queue and leaves the whole scan in l.newQ, which
    // place() must allow for.
    if (film && r.qsize > 0) {
      std::swap(l.q, l.newQ);
      replaced = true;
    } else {
      apart = true;
    }
    return 0;
  }

  // The record from the file's block, then the parameter file again so that its values win.
  int fill() {
    const swliInfo& i = l.info;
    // An intensity stack from an earlier load must not be analysed; place() sets this again only
    // for remove_fringes.
    p.ac_mat = nullptr;
    p.wavelengthMean = i.wavelength_mean;
    p.wavelengthBand = i.wavelength_band;
    p.num_disper = i.num_disper;
    p.objectiveMag = i.obj_mag;
    p.lateralRes = i.lateral_res;
    if (l.region.m.matrix) p.disp_rgn_map = &l.region.m;
    // Every slot is reset so that no dispersion value of an earlier load survives; the second
    // parameter pass comes after this.
    for (int k = 0; k < kFdaMaxDisper; ++k)
      p.sys_disper[k] = p.sys_avg_k0[k] = p.matl_pcor[k] = p.matl_disper[k] = kNoFloat;
    p.cameraWidth = int16_t(i.camera_width);
    p.cameraHeight = int16_t(i.camera_height);
    p.nframes = i.n_frames;
    p.scanWindow = l.q.window;
    p.fringesPerFrame = i.fringes_per_frame;
    p.fp90 = 1;
    // Uses the resolution as the first parameter pass left it.
    if (!scanStep(i, p.QuorRes, &p.RamptoPhase))
      return fail(ERR_PARAM_OUT_OF_RANGE, " SWLI data file \"%s\": \n Invalid parameters in file. ");
    return parameterPass("second");
  }

  // The frames, the intensity stack and the film outputs in the record.
  int place(acmat* inten) {
    const int32_t N = l.info.n_frames;
    const windowInfo& w = l.q.window;
    if (filmType(p.fdaType) && l.q.qsize == N && p.gen_system_char) {
      // Here the peak-frame and contrast pointers of the record are left as they were.
      p.pxfbuf = l.q;
    } else {
      p.pfn = l.pfn.m.matrix;
      p.contrast = reinterpret_cast<uint16_t*>(l.contrast.m.matrix);
      // The record gets a copy of the queue's description that shares its samples, so the Load
      // still owns them and frees them.
      p.pxfbuf = apart ? l.newQ : l.q;
    }
    // The scan in memory is the whole scan, also where a queue took its place.
    pxfbuf_init(&p.ramBuf);
    // After a replacement the file's own queue is in l.newQ. For a partial queue ramBuf stays
    // empty, which is how swli_build_intensity knows to use pxfbuf.
    if (whole) p.ramBuf = replaced ? l.newQ : l.q;
    if (inten && !r.remove_fringes) {
      if (int e = swli_build_intensity(&r, &l.info, inten)) return e;
    } else if (inten) {
      // With remove_fringes the stack is not built from the frames: a single plane of 0xFFFF is
      // prepared and passed to the analysis through ac_mat.
      inten->n_frames = 1;
      inten->window = w;
      if (int e = dm_alloc_ac(inten)) return e;
      inten->range = l.q.elem_size == 1 ? 255 : 65535;
      std::fill(inten->matrix, inten->matrix + inten->size, uint16_t(0xFFFF));
      p.ac_mat = inten;
    }
    if (filmType(p.fdaType) && p.surfaceType >= 3 && p.surfaceType <= 5) {
      datamat** outs[2] = {&p.thickMat, &p.bottomMat};
      for (int k = 0; k < 2; ++k) {
        // A map the caller supplied is used as it is; only an absent one is lent from the Load,
        // filled with -1, and its pointer is cleared after the load.
        if (*outs[k]) continue;
        if (int e = dm_resize_data(&l.film[k].m, &w, 0)) return e;
        mt_fill(&l.film[k].m, -1);
        *outs[k] = &l.film[k].m;
      }
    }
    fdaElapsedMs = 0;
    return 0;
  }

  // The analysis, LoopCount times for its timing; the last pass's result counts.
  int analyse(const mask* msk, datamat* out) {
    // An output map is needed only here, so a load with skip_fda may go without one.
    if (!out) return ERR_INVALID_PARAM;
    if (r.repair_signal && p.pxfbuf.qsize == l.info.n_frames) swli_repair_signal(&r, &l.info);
    out->window = l.q.window;
    if (int e = dm_alloc_data(out)) return e;
    if (r.LoopCount < 1) r.LoopCount = 1;
    if (g_status_report) g_status_report(kSwliReportFdaStart);
    // The caller's mask wins over the scan's, which by now may be the one read from mask_file.
    const mask* outside = msk && msk->matrix ? msk : l.msk.m.matrix ? &l.msk.m : nullptr;
    double sum = 0, least = 86400000;
    int err = 0;
    for (int32_t pass = 0; pass < r.LoopCount; ++pass) {
      tb_printf("ac_fda Pass %d ---------------------------------\n", int(pass));
      fdaElapsedMs = 0;
      // Each pass starts from the same cleared and masked map, so no result of the pass before
      // leaks into it.
      mt_fill(out, 0);
      if (outside)
        if (int e = mt_mask_data(outside, out)) return e;
      // Whatever ac_fda does to the step is undone, so that repeated passes all begin with the
      // same one.
      const float step = p.RamptoPhase;
      err = ac_fda(&p, out);
      p.RamptoPhase = step;
      tb_printf("fda time %lf sec\n", fdaElapsedMs / 1000.0);
      // The first pass is left out of the average but not out of the minimum: passes of 900, 500,
      // 520 and 480 ms give an average of 500 and a minimum of 480.
      if (pass > 0) sum += fdaElapsedMs;
      least = std::min(least, double(fdaElapsedMs));
    }
    if (r.LoopCount > 1) {
      tb_printf("Ave Loop Time %lf sec\n", sum / (r.LoopCount - 1) / 1000.0);
      tb_printf("Min Loop Time %lf sec\n", least / 1000.0);
    }
    // An error in an earlier pass does not stop the loop; only a failed masking does.
    return err;
  }

  // The intensity frames outside the file's mask and, from a camera that gives them inverted,
  // turned back.
  int finishIntensity(acmat* inten) {
    if (!inten) return 0;
    // It is the scan's mask, or the one from mask_file, that applies here and not the caller's.
    if (l.msk.m.matrix && r.mask_ac_mat == 1)
      if (int e = mt_mask_ac(&l.msk.m, inten, 0)) return e;
    if (l.q.elem_size == 2 && r.fix_sim200_ac_mat == 1) return mt_invert_ac(inten);
    return 0;
  }

  // The caller's intensity stack and height map are emptied before the first step that can fail,
  // so an early error never leaves old results in them. With skip_fda the height map stays empty.
  int run(const mask* msk, acmat* inten, datamat* out) {
    // The caller's records are released: the load fills them anew.
    if (inten) {
      tb_printf("ZEROING AC_MAT %d\n", int(inten->n_frames));
      dm_free_ac(inten);
      dm_init_ac(inten);
    }
    if (out) {
      dm_free_data(out);
      dm_init_data(out);
    }
    if (int e = read()) return e;
    if (int e = parameterPass("first")) return e;
    if (int e = check()) return e;
    if (int e = peaks()) return e;
    if (int e = fill()) return e;
    if (int e = place(inten)) return e;
    if (!r.skip_fda)
      if (int e = analyse(msk, out)) return e;
    // A file named by ac_mat_file is left alone: this load did not write it.
    return finishIntensity(inten);
  }
};

}  // namespace

// Runs one load and then tidies up in a fixed order, whether or not it succeeded. The answer is 0
// or the error of the step that ended the load.
int ac_load_and_process_swli(const char* path, const char* parmFile, swliLoadParms* parms, const mask* msk,
                             acmat* inten, datamat* out, dfAttr* attr, char* msg, size_t msgSize) {
  if (msg && msgSize) *msg = '\0';
  if (!path || !*path || !parms) {
    if (attr) *attr = dfAttr{};
    return ERR_INVALID_PARAM;
  }
  Loader load(path, parmFile, *parms);
  const int err = load.run(msk, inten, out);
  // Filled after a failure too; if the file could not be read, the scan's part comes from a zero
  // information block.
  if (attr) describe(load.l.info, parms->fda, attr);
  // Must run while the Loader still exists, because it compares the record's pointers with the
  // addresses of the Loader's maps.
  forgetLoad(parms, load.l);
  // An error without an explanation leaves the caller's message empty, as it was set at the start.
  if (*load.message) {
    if (msg && msgSize) std::snprintf(msg, msgSize, "%s", load.message);
    tb_printf("%s: %s\n", "ac_load_and_process_swli", load.message);
  }
  return err;
}


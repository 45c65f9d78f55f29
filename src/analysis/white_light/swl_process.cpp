#include "analysis/white_light/swl_process.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/fda_parm_file.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"

namespace {

float countsPerFringe(int32_t res) { return res == 0 ? 4096.f : res == 1 ? 32768.f : 131072.f; }

// A text cut to the field, terminated.
template <size_t N>
void copyText(char (&to)[N], const char* from) {
  const size_t n = strnlen(from, N - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// The analysis's record for the scan read and the application's settings.
fdaParms analysisRecord(const swliParms& s, const swliInfo& info, fbmat& frames, datamat& pfn, shortmat& contrast,
                        acmat* inten) {
  fdaParms p = fda_settings_of(s);
  p.pxfbuf = frames;
  p.pfn = pfn.matrix;
  p.contrast = reinterpret_cast<uint16_t*>(contrast.matrix);
  p.nframes = info.n_frames;
  p.fringesPerFrame = info.fringes_per_frame;
  // The scan's step in counts as the acquisition made it: its direction (a top-down scan is
  // analysed with the step turned and its heights turned back) and the gain and calibrations it
  // ran with. A file that leaves a factor out (0, or no number) scanned with none.
  auto factor = [](float v) { return std::isfinite(v) && v > 0 ? v : 1.0f; };
  p.RamptoPhase = countsPerFringe(s.phase_res) * float(info.sign < 0 ? -1 : 1) * info.fringes_per_frame /
                  factor(info.pifoc_gain) * factor(info.ramp_scan_cal) * factor(info.sys_scan_cal) *
                  factor(info.slow_ramp_scaler);
  p.wavelengthMean = info.wavelength_mean;
  p.wavelengthBand = info.wavelength_band;
  p.objectiveMag = info.obj_mag;
  p.lateralRes = info.lateral_res;
  p.pixelWidth = info.pixel_width;
  p.pixelHeight = info.pixel_height;
  p.cameraWidth = int16_t(info.camera_width);
  p.cameraHeight = int16_t(info.camera_height);
  p.scanWindow = frames.window;
  p.ac_mat = inten;
  return p;
}

}  // namespace

fdaParms fda_settings_of(const swliParms& s) {
  fdaParms p{};
  p.fdaType = s.fdatype;
  p.QuorRes = s.phase_res;
  p.noise_thresh = s.noise_thresh;
  p.norm_pre_filter = s.norm_pre_filter < 0 ? 0 : s.norm_pre_filter;
  p.min_mod_pct = s.min_mod_pct;
  p.saveState = s.saveState;
  p.fdaOptions = s.full_fft & 1 ? kFdaOptAllBins : 0;
  p.fringe_remove_mode = s.fringe_remove_mode;
  p.fringe_remove_cnt = s.fringe_remove_cnt;
  p.min_area = s.connect.min_area_pixels;
  p.max_area = s.connect.max_area_pixels;
  p.pre_connect_filter = s.connect.pre_filter;
  p.discon_action = s.connect.discon_action;
  p.discon_filter = s.connect.discon_filter;
  p.connect_order = s.connect.order_by_size;
  p.intensityLocationPercent = 50;
  p.thickMat = s.thickMat;
  p.bottomMat = s.bottomMat;
  copyText(p.system_char_file, s.system_char_file);
  p.gen_system_char = s.gen_system_char;
  p.refractionIndex = s.refractionIndex;
  p.obliquityCorrection = s.obliquityCorrection;
  p.meritThreshold = s.meritThreshold;
  p.meritMethod = s.meritMethod;
  p.filmsHigh2G = s.filmsHigh2G;
  copyText(p.phase_correction_file, s.phase_correction_file);
  p.gen_phase_correction = s.gen_phase_correction;
  return p;
}

namespace {

// The header of a data set measured by the scan.
void describe(const swliParms& s, const swliInfo& info, dfAttr* a) {
  *a = dfAttr{};
  a->time_stamp = info.time_stamp;
  copyText(a->comment, info.comment);
  a->intf_scale_factor = info.intf_scale_factor > 0 ? info.intf_scale_factor : 0.5f;
  a->wavelength_in = info.wavelength_mean;
  a->obliquity_factor = 1;
  a->magnification = info.obj_mag;
  a->lateral_res = info.lateral_res;
  a->phase_res = int16_t(s.phase_res);
  a->camera_width = int16_t(info.camera_width);
  a->camera_height = int16_t(info.camera_height);
  a->sys_type = int16_t(info.sys_type);
  a->sys_board = int16_t(info.sys_board);
  a->sys_serial = int16_t(info.sys_serial);
  a->inst_id = int16_t(info.inst_id);
  copyText(a->obj_name, info.obj_name);
  copyText(a->part_name, info.part_num);
  copyText(a->part_ser_num, info.part_ser_num);
  a->pixel_width = info.pixel_width;
  a->pixel_height = info.pixel_height;
  a->light_level_pct = info.light_level_pct;
  a->fda_res = int16_t(s.fdatype);
  a->min_mod_pct = s.min_mod_pct;
  a->fda_prefilter_mode = int16_t(s.norm_pre_filter);
  a->rem_fringes = s.remove_fringes;
  a->rem_fringes_mode = int16_t(s.fringe_remove_mode);
  a->min_area = s.connect.min_area_pixels;
  a->max_area = s.connect.max_area_pixels;
  a->pre_connect_filter = s.connect.pre_filter;
  a->discon_action = int16_t(s.connect.discon_action);
  a->discon_filter = s.connect.discon_filter;
  a->connect_order = s.connect.order_by_size;
  a->sign = int16_t(info.sign);
}

struct Read {
  fbmat frames;
  datamat pfn;
  shortmat contrast;
  Read() {
    pxfbuf_init(&frames);
    dm_init_data(&pfn);
    dm_init_short(&contrast);
  }
  ~Read() {
    pxfbuf_free(&frames);
    dm_free_data(&pfn);
    dm_free_short(&contrast);
  }
  Read(const Read&) = delete;
  Read& operator=(const Read&) = delete;
};

}  // namespace

int ac_load_and_process_swli(const char* path, const char* parmFile, swliParms* parms, const mask* acqMask,
                             acmat* inten, datamat* map, dfAttr* attr, char* msg, size_t msgSize) {
  if (msg && msgSize) *msg = '\0';
  if (!path || !parms || !inten || !map || !attr) return ERR_INVALID_PARAM;
  dm_free_ac(inten);
  dm_free_data(map);
  Read scan;
  swliInfo info{};
  if (int err = ac_swli_read_data_file(path, nullptr, nullptr, &info, &scan.frames, &scan.pfn, &scan.contrast, nullptr,
                                       nullptr))
    return err;
  const windowInfo w = scan.frames.window;
  inten->window = w;
  inten->n_frames = 1;
  if (int err = dm_alloc_ac(inten)) return err;
  map->window = w;
  if (int err = dm_alloc_data(map)) return err;
  std::memset(map->matrix, 0, size_t(map->size) * sizeof(int32_t));
  if (acqMask && acqMask->matrix && parms->mask_ac_mat)
    if (int err = mt_mask_data(acqMask, map)) return err;
  swliLoadParms rec{};
  rec.fda = analysisRecord(*parms, info, scan.frames, scan.pfn, scan.contrast, inten);
  if (parmFile && *parmFile)
    if (int err = fda_read_parm_file(parmFile, &rec, true, msg, msgSize)) return err;
  if (int err = ac_fda(&rec.fda, map)) {
    if (msg && msgSize && !*msg && err == ERR_INVALID_PARAM)
      std::snprintf(msg, msgSize, " Unsupported FDA type %d ", int(rec.fda.fdaType));
    return err;
  }
  parms->satCount = rec.fda.satCount;
  describe(*parms, info, attr);
  return 0;
}

// ---- the held scan

namespace {

struct Held {
  std::mutex lock;
  bool held = false;
  swliInfo info{};
  fbmat frames{};
  datamat pfn{};
};

Held& held() {
  static Held h;
  return h;
}

void releaseLocked(Held& h) {
  pxfbuf_free(&h.frames);
  dm_free_data(&h.pfn);
  h.held = false;
}

}  // namespace

int ac_swli_hold_scan(const swliInfo* info, const fbmat* frames, const datamat* pfn) {
  if (!info || !frames || !(frames->matrix || frames->blocks)) return ERR_INVALID_PARAM;
  Held& h = held();
  std::lock_guard<std::mutex> g(h.lock);
  releaseLocked(h);
  h.info = *info;
  h.frames = *frames;
  h.pfn = pfn ? *pfn : datamat{};
  h.held = true;
  return 0;
}

void ac_swli_release_scan() {
  Held& h = held();
  std::lock_guard<std::mutex> g(h.lock);
  releaseLocked(h);
}

bool ac_swli_scan_held() {
  Held& h = held();
  std::lock_guard<std::mutex> g(h.lock);
  return h.held;
}

int ac_swli_save_scan(const char* path, const char* comment, const char* lotNum, const char* partNum,
                      const char* partSerNum) {
  Held& h = held();
  std::lock_guard<std::mutex> g(h.lock);
  if (!h.held) return ERR_INVALID_PARAM;
  // The texts are cut to their fields less one, so that each stays terminated.
  std::snprintf(h.info.comment, 84, "%.83s", comment ? comment : "");
  std::snprintf(h.info.lot_num, 40, "%.39s", lotNum ? lotNum : "");
  std::snprintf(h.info.part_num, 40, "%.39s", partNum ? partNum : "");
  std::snprintf(h.info.part_ser_num, 40, "%.39s", partSerNum ? partSerNum : "");
  return ac_swli_write_data_file(path, nullptr, &h.info, &h.frames, h.pfn.matrix ? &h.pfn : nullptr, nullptr,
                                 nullptr, nullptr);
}

#include "applications/interferometer/auto_null_mgr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/fs/whole_file.h"
#include "analysis/matrix_filter.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/filters/areal_fft_filter.h"
#include "analysis/texture/filters/areal_gauss_filter.h"
#include "analysis/texture/fits/zernike_fit.h"
#include "app/acquire_instrument.h"
#include "app/data_prompts.h"
#include "applications/interferometer/auto_null_parts.h"
#include "app/engine/app2.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"
#include "core/frame_queue.h"
#include "core/fit/outlier_clip.h"
#include "core/fit/surface_fit.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_trim.h"
#include "core/region/hole_fill.h"
#include "core/region/mask_ops.h"
#include "core/region/region_ops.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/ramps/ramp_slots.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "phase/bucket_phase.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "units/unit_functions.h"
#include "units/unit_table.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

using namespace auto_null_parts;

namespace {

// The maps an earlier run left ("anRaw%d.dat", "anProc%d.dat", "anRawFinal.dat"): iterations this
// run does not reach would otherwise pass for its own.
bool is_run_map(const std::string& name) {
  if (name == "anRawFinal.dat") return true;
  size_t at = name.rfind("anRaw", 0) == 0 ? 5 : name.rfind("anProc", 0) == 0 ? 6 : 0;
  if (!at || name.size() <= at + 4 || name.compare(name.size() - 4, 4, ".dat") != 0) return false;
  for (; at < name.size() - 4; ++at)
    if (name[at] < '0' || name[at] > '9') return false;
  return true;
}
void remove_earlier_maps(const std::string& dir) {
  std::error_code ec;
  std::vector<std::filesystem::path> old;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (is_run_map(e.path().filename().string())) old.push_back(e.path());
  for (const auto& p : old) std::filesystem::remove(p, ec);
}

// The debug trail of a nulling run: a text file and the maps of every iteration, in the log
// directory (never wherever the program happens to run) and only when the diagnostic option asks
// for it. Write errors are the trail's own: the run goes on.
class DebugTrail {
 public:
  // A run that never got past its set-up leaves no trail, nor removes an earlier one.
  DebugTrail(AutoNullMgr* mgr, sysInfo* si, acParms* ac, acqParms* ap, bool started)
      : mgr_(mgr), si_(si), ac_(ac), ap_(ap) {
    if (!started) return;
    f_ = AutoNullMgr::openAutoNullLogFile("auto_null_dbg.txt", &dir_);
    if (!f_) return;
    remove_earlier_maps(dir_);
    AutoNullMgr::logAutoNullDataProcessingParams(f_, ap);
    AutoNullMgr::logAutoNullLoopParams(f_, ap);
  }
  ~DebugTrail() {
    if (f_) std::fclose(f_);
  }
  DebugTrail(const DebugTrail&) = delete;
  DebugTrail& operator=(const DebugTrail&) = delete;
  bool on() const { return f_ != nullptr; }
  // The map as a data file of the run, beside the text file.
  void save(const datamat* map, const std::string& name) const {
    if (f_) mgr_->saveAutoNullData(map, si_, ac_, ap_, (dir_ + "/" + name).c_str());
  }
  void save(const datamat* map, const char* kind, int iteration) const {
    char name[32];
    std::snprintf(name, sizeof name, "an%s%d.dat", kind, iteration + 1);
    save(map, name);
  }
  void iteration(int i, double tiltMag, double tiltAng, double power, double focus) const {
    AutoNullMgr::logAutoNullIterationStats(f_, i, tiltMag, tiltAng, power, focus);
  }
  void corrections(double xMm, double yMm, double zMm) const {
    AutoNullMgr::logAutoNullCorrectionDistances(f_, xMm, yMm, zMm);
  }
  void final(const datamat* map) const {
    if (!f_) return;
    save(map, "anRawFinal.dat");
    std::fprintf(f_, "Moved during final iteration, measure performed.\n\nRaw Data File: %s\n", "anRawFinal.dat");
  }

 private:
  AutoNullMgr* mgr_;
  sysInfo* si_;
  acParms* ac_;
  acqParms* ap_;
  std::string dir_;
  FILE* f_ = nullptr;
};

}  // namespace

// ---- the debug files

void AutoNullMgr::logAutoNullDataProcessingParams(FILE* f, const acqParms* ap) {
  if (!f || !ap) return;
  const acqAutoNull& n = ap->auto_null_block;
  std::fprintf(f, "Subtact Sys Err: %d\n", int(ap->sub_sys_err));
  if (ap->sub_sys_err) std::fprintf(f, "Sys Err filename: %s\n", ap->sys_err_file_name);
  std::fprintf(f, "Min Area: %d\nTrim Count: %d\nTrim Mode: %d\nRemove Spikes: %d\n", n.auto_null_min_area,
               n.auto_null_trim_count, n.auto_null_trim_mode, int(n.auto_null_remove_spikes));
  if (n.auto_null_remove_spikes) std::fprintf(f, "Remove Spike Height: %g (waves)\n", n.auto_null_spike_height);
  std::fprintf(f, "Filter: %d\n", n.auto_null_filter);
  if (n.auto_null_filter != 0)
    std::fprintf(f,
                 "Filter Type: %d\nFilter Trim: %d\nFilter Hi Freq: %g (1/m)\nFilter Hi Wave: %g (meters)\n"
                 "Filter Lo Freq: %g (1/m)\nFilter Lo Wave: %g (meters)\nFilter Cutoff: %d\n"
                 "Filter Window Type: %d\nFilter Window Shape: %d\nFilter Size: %d\n",
                 n.auto_null_filter_type, int(n.auto_null_filter_trim), n.auto_null_hi_cutoff_freq,
                 n.auto_null_hi_cutoff_wave, n.auto_null_cutoff_freq, n.auto_null_cutoff_wave, n.auto_null_filter_cutoff,
                 n.auto_null_window_type, n.auto_null_window_shape, n.auto_null_window_size);
  std::fprintf(f, "Zern Terms: %d\nZern Sample: %d\n", n.auto_null_zern_terms, n.auto_null_zern_sample);
}


void AutoNullMgr::logAutoNullLoopParams(FILE* f, const acqParms* ap) {
  if (!f || !ap) return;
  const acqAutoNull& n = ap->auto_null_block;
  std::fprintf(f,
               "Tilt X Cal Factor: %g (m/wave)\nTilt Y Cal Factor: %g (m/wave)\nTilt Focus Cal Factor: %g (m/wave)\n"
               "Tilt Power Cal Factor: %g (m/wave)\nMax Iterations: %d\nTilt Pass Limit: %g (waves)\n"
               "Power Pass Limit: %g (waves)\nFocus Pass Limit: %g (waves)\nLateral correct limit: %g (m)\n"
               "Z correct limit: %g (m)\n",
               n.auto_null_tilt_x_cal / 1000, n.auto_null_tilt_y_cal / 1000, n.auto_null_focus_cal / 1000,
               n.auto_null_power_cal / 1000, n.auto_null_iterations, n.auto_null_tilt_pass_limit,
               n.auto_null_power_pass_limit, n.auto_null_focus_pass_limit, double(n.auto_null_lat_correct_limit) / 1000,
               double(n.auto_null_z_correct_limit) / 1000);
}

void AutoNullMgr::logAutoNullIterationStats(FILE* f, int iteration, double tiltMag, double tiltAng, double power,
                                            double focus) {
  if (f)
    std::fprintf(f, "\nIteration: %d\nTilt Mag: %g (waves)\nTilt Ang: %g (radians)\nPower: %g (waves)\nFocus: %g (waves)\n",
                 iteration + 1, tiltMag, tiltAng, power, focus);
}

void AutoNullMgr::logAutoNullCorrectionDistances(FILE* f, double xMm, double yMm, double zMm) {
  if (f)
    std::fprintf(f, "X correction: %g (meters)\nY correction: %g (meters)\nZ correction: %g (meters)\n", xMm / 1000,
                 yMm / 1000, zMm / 1000);
}

AutoNullMgr* AutoNullMgr::saveAutoNullData(const datamat* map, sysInfo* si, acParms* ac, acqParms* ap,
                                           const char* filename) {
  App2* a = app();
  if (!a || !map || !si || !ac || !ap || !filename) return this;
  dfAttr attr{};
  a->setDfAttrFromAcq(&attr, ap, ac, si, 0);
  const swinfo sw = App2::softwareRecord();
  // The trail is the run's own: a file that cannot be written leaves the run as it was.
  (void)df_write_data_file(filename, &sw, &attr, nullptr, map);
  return this;
}

void AutoNullMgr::logBeginAutoNullAxisCal(FILE* f, int axis) {
  if (f) std::fprintf(f, "\nCalibrating axis: %d\n", axis);
}

namespace {

FILE* open_debug_file(const char* name, const char* firstLine, std::string* dir) {
  const char* logs = (startupSettings.diagnosticOptions & kDiagDebugAutoNull) ? tb_get_log_dir() : nullptr;
  if (!logs) return nullptr;
  if (dir) *dir = logs;
  FILE* f = u_fopen_writing((std::string(logs) + "/" + name).c_str(), "w");
  if (f) std::fprintf(f, "%s", firstLine);
  return f;
}

}  // namespace

FILE* AutoNullMgr::openAutoNullLogFile(const char* name, std::string* dir) {
  return open_debug_file(name, "Start Auto Null\n", dir);
}

FILE* AutoNullMgr::openAutoNullCalLog(const char* name) { return open_debug_file(name, "Start Auto Null Calibrate\n", nullptr); }

// ---- one nulling acquisition

int32_t AutoNullMgr::autoNullAcquire(datamat* map, sysInfo* si, acParms* ac, const windowInfo* window, acqParms* ap,
                                     fbmat* fb, datamat* errMat) {
  windowInfo area{};
  if (window) {
    area = *window;
  } else {
    App2* a = app();
    if (!a) return kMsgInvalidParam;
    a->setInstrCameraParams();
    area = windowInfo{0, 0, int16_t(a->camera().width), int16_t(a->camera().height)};
    if (ac && ac->mask) {
      if (wn_compare(&ac->mask->window, &area) != WN_EQUAL) return kMsgMaskCamera;
      windowInfo bounds{};
      uint8_t empty = 0, full = 0, rect = 0;
      if (int e = mt_mask_window_status(ac->mask, &ac->mask->window, &bounds, &empty, &full, &rect)) return message_of(e);
      if (empty) return kMsgEmptyMask;
      area = bounds;
    }
  }
  int32_t result = acquireConnectedPhaseData(map, si, ac, &area, ap, fb);
  if (!result && errMat && errMat->matrix)
    result = message_of(mt_subtract_in_place(map, errMat, -kPhaseLimit, kPhaseLimit - 1));
  return result;
}

int32_t AutoNullMgr::acquireConnectedPhaseData(datamat* map, sysInfo* si, acParms* ac, const windowInfo* window,
                                               acqParms* ap, fbmat* fb) {
  App2* a = app();
  if (!map || !si || !ap || !ac || !a) return kMsgInvalidParam;
  if (ap->acq_mode != 0) return kMsgPhaseMode;
  if (ap->n_wavelengths != 1) return kMsgOneWavelength;
  const bool negate = ap->data_sign != 0;
  const double minModFraction = ap->min_mod_pct / 100;
  fbmat own;
  dm_init_fbmat(&own);
  fbmat* frames = fb ? fb : &own;
  datamat wrapped;
  dm_init_data(&wrapped);
  int err = 0;
  int32_t msg = 0;
  windowInfo wide = *window;
  wn_align4_x(&wide);
  wn_align4_y(&wide);
  err = dm_resize_data(&wrapped, &wide, 1);
  const rampInfo* ramp = nullptr;
  if (!err) {
    // The record's ramp becomes the instrument's: a run of its own has set no other.
    si->rampIndex = ap->ramp_index;
    if (si->rampIndex >= 0 && si->rampIndex < si->rampCount) ramp = &si->rampTable[si->rampIndex];
    if (!ramp) err = ERR_INVALID_RAMP_INDEX;
  }
  if (!err) err = app_acquire::load_phase_ramp(si, si->rampIndex, ac->ramp_gain, App2::quietFlag & 1);
  acParms copy = *ac;
  if (!err && aborted()) msg = kMsgAborted;
  {
    // The instrument for the grab: live video stopped and the acquisition's level set, both
    // given back when the hold goes, whatever happens.
    app_acquire::InstrumentHold hold;
    if (!err && !msg) err = hold.begin(si, *ac);
    if (!err && !msg) err = ac_acquire(si, &copy, window, frames, nullptr);
    if (!err && !msg) {
      if (copy.sw_llc) ac->light_level = copy.light_level;
      if (copy.ramp_cal) ac->ramp_gain = copy.ramp_gain;
      const int32_t minMod = std::max(1, int(minModFraction * app_acquire::camera_full_scale(si)));
      err = ac_phase_fb(frames, &wrapped, nullptr, minMod, ap->phase_res_index);
    }
    if (!err && !msg && si->interlaced && si->grab_skip == 0)
      err = rr_remove_interlace(&wrapped, &ramp->hdr, ap->phase_res_index);
  }
  if (!err && !msg && aborted()) msg = kMsgAborted;
  if (!err && !msg && ap->trim_cnt > 0) err = mt_trim_data_mode(&wrapped, &wrapped.window, ap->trim_cnt, ap->trim_mode);
  if (!err && !msg) {
    windowInfo data{};
    err = mt_find_data_window(&wrapped, &wrapped.window, &data);
    if (!err) err = dm_resize_data(map, &data, 1);
    auto* regions = static_cast<shortmat*>(ap->region_map);
    if (!err && regions) err = dm_resize_short(regions, &data, 1);
  }
  if (!err && !msg) {
    connectParms cp{};
    a->setCnParmsFromAcq(&cp, ap);
    msg = a->phaseConnect(nullptr, 0, &wrapped, map, &cp, ap->region_list, static_cast<shortmat*>(ap->region_map));
  }
  if (!err && !msg) {
    ap->wavelength_in[0] = ap->wavelength_in[ap->wavelen_sel[0]];
    if (ap->auto_data_fill) mt_fill_single_holes(map);
    if (negate != (si->invertData == 1)) err = mt_negate(map);
  }
  if (!fb) dm_free_fbmat(&own);
  dm_free_data(&wrapped);
  return msg ? msg : message_of(err);
}

// ---- processing and measuring

int32_t AutoNullMgr::processAutoNullData(datamat* map, acqParms* ap, std::string* message) {
  if (!map || !ap) return kMsgInvalidParam;
  if (int32_t m = trimRemSpikesMinArea(map, ap)) return m;
  return filterData(map, ap, message);
}

int32_t AutoNullMgr::trimRemSpikesMinArea(datamat* map, const acqParms* ap) {
  if (!map || !ap) return kMsgInvalidParam;
  const acqAutoNull& n = ap->auto_null_block;
  int err = 0;
  if (n.auto_null_trim_count > 0)
    err = mt_trim_data_mode(map, &map->window, n.auto_null_trim_count, n.auto_null_trim_mode == 1);
  if (!err && n.auto_null_remove_spikes) err = mt_remove_spikes_about_fit(map, n.auto_null_spike_height);
  if (!err && n.auto_null_min_area > 0) (void)cn_reconnect(map, &map->window, n.auto_null_min_area);
  return message_of(err);
}

int32_t AutoNullMgr::filterData(datamat* map, acqParms* ap, std::string* message) {
  if (message) message->clear();
  if (!map || !ap) return kMsgInvalidParam;
  acqAutoNull& n = ap->auto_null_block;
  const int32_t filter = n.auto_null_filter, type = n.auto_null_filter_type;
  if (filter == 0) return 0;
  if (type != kFftFixed)
    n.auto_null_cutoff_freq = n.auto_null_hi_cutoff_freq = n.auto_null_cutoff_wave = n.auto_null_hi_cutoff_wave = HUGE_VAL;
  const double pixel = ap->lateral_res;
  if (type == kFftAuto || type == kFftFixed) {
    if (!diagnostics()) n.auto_null_window_type = n.auto_null_window_shape = 0;
    if (pixel == 0) return kMsgLateralCal;
    int side = 0;
    if (int e = mt_min_side(map, &side)) return message_of(e);
    // A cut-off in cycles per pixel from the record's frequency, else its wavelength.
    auto fixed = [&](double freq, double wave, double* out) {
      if (!huge(freq)) *out = freq * pixel;
      else if (!huge(wave)) *out = pixel / wave;
      else return false;
      return true;
    };
    double low = HUGE_VAL, high = HUGE_VAL;
    if (filter != kLowPass) {
      if (type == kFftAuto) low = 10.0 / side;
      else if (!fixed(n.auto_null_cutoff_freq, n.auto_null_cutoff_wave, &low)) return kMsgBadFilterWave;
    }
    if (filter != kHighPass) {
      if (type == kFftAuto) high = 30.0 / side;
      else if (!fixed(n.auto_null_hi_cutoff_freq, n.auto_null_hi_cutoff_wave, &high)) return kMsgBadFilterWave;
    }
    char text[256] = "";
    const int e = mt_filter_fft(map, &low, &high, uint8_t(filter == kBandReject ? 0 : 1), n.auto_null_filter_cutoff,
                                n.auto_null_window_type, n.auto_null_window_shape, text);
    if (e == ERR_CANT_CALCULATE) {
      if (!text[0]) return kMsgBadFilterWave;
      if (message) *message = text;
      return -1;
    }
    if (e) return message_of(e);
    if (!huge(low)) {
      n.auto_null_cutoff_freq = low / pixel;
      n.auto_null_cutoff_wave = 1 / n.auto_null_cutoff_freq;
    }
    if (!huge(high)) {
      n.auto_null_hi_cutoff_freq = high / pixel;
      n.auto_null_hi_cutoff_wave = 1 / n.auto_null_hi_cutoff_freq;
    }
    if (n.auto_null_filter_trim == 1) return message_of(mt_trim_data_mode(map, &map->window, 5, 1));
    return 0;
  }
  if (filter != kLowPass && filter != kHighPass) return kMsgBandNeedsFft;
  const int k = n.auto_null_window_size, high = filter == kHighPass;
  const int keepEdges = n.auto_null_filter_trim == 0;
  int e = 0;
  if (type == kMedian) e = mt_filter_median(map, &map->window, k, k, high, keepEdges);
  else if (type == kTwoSigma) e = mt_filter_2sigma(map, &map->window, k, k, high, keepEdges);
  else e = mt_filter_average(map, &map->window, k, k, high, keepEdges);
  if (e) return message_of(e);
  if (pixel != 0) {
    const double wave = k * pixel;
    if (high) n.auto_null_cutoff_wave = wave, n.auto_null_cutoff_freq = 1 / wave;
    else n.auto_null_hi_cutoff_wave = wave, n.auto_null_hi_cutoff_freq = 1 / wave;
  }
  return 0;
}

int32_t AutoNullMgr::getAutoNullPower(double* power, double* focus, double* tiltMag, double* tiltAng,
                                      const datamat* map, const acqParms* ap) {
  if (userAbortFlag) return kMsgAborted;
  App2* a = app();
  datamat work;
  dm_init_data(&work);
  int err = dm_clone(map, &work);
  windowInfo w{};
  if (!err) err = mt_find_data_window(&work, &work.window, &w);
  int32_t r2 = 0;
  if (!err) err = mt_max_valid_radius2(&work, &w, &r2);
  surfInfo sphere{};
  double rms = 0;
  if (!err) err = fi_fit_poly_surf(&work, &w, 2, &sphere, &rms);
  const int flipAt = a ? int(a->cameraCoordExtent() & 0xFFFF) - 1 : 0;
  if (!err) surf_info_flip_y(&sphere, flipAt);
  const int w0 = ap->wavelen_sel[0] >= 0 && ap->wavelen_sel[0] < 5 ? ap->wavelen_sel[0] : 0;
  const double lambda = ap->wavelength_in[w0];
  auto waves = [&](double counts) {
    return phase_counts_to_height(ap->phase_res_index, counts, ap->intf_scale_factor, lambda, lambda, kUnitWaves);
  };
  seidelInfo seidel{};
  if (!err && ap->auto_null_block.auto_null_zern_terms <= 0) err = ERR_BAD_PARAM;
  if (!err)
    err = zernike_fit(&work, &w, -1, -1, ap->auto_null_block.auto_null_zern_sample, ap->auto_null_block.auto_null_zern_terms,
                      nullptr, nullptr, &seidel);
  if (!err) {
    seidel_info_flip_y(&seidel);
    *power = waves(sphere.x2y2_coef * r2);
    *tiltAng = seidel.tiltAng;
    *focus = waves(seidel.focusMag);
    *tiltMag = waves(seidel.tiltMag);
  }
  dm_free_data(&work);
  return message_of(err);
}

// ---- the loop

datamat* AutoNullMgr::sysErrMatFor(sysInfo* si, acqParms* ap) {
  App2* a = app();
  if (!ap->sub_sys_err || !a) return nullptr;
  // An unreadable map is the application's error; the run stops at its next abort test.
  if (rt::CharString* why = a->setSysErrMat(si, ap)) {
    a->errorNum(-1);
    a->errorMessageSTR(why->str());
    userAbortFlag = 1;
    why->free();
    return nullptr;
  }
  return a->sysErrMat();
}

int32_t AutoNullMgr::autoNull(void* sysInfoRecord, void* acParmsRecord, void* acWindow, void* acqParmsRecord,
                              void* fbRecord) {
  auto* si = static_cast<sysInfo*>(sysInfoRecord);
  auto* ac = static_cast<acParms*>(acParmsRecord);
  auto* ap = static_cast<acqParms*>(acqParmsRecord);
  auto* window = static_cast<const windowInfo*>(acWindow);
  auto* fb = static_cast<fbmat*>(fbRecord);
  if (!si || !ac || !ap) return kMsgInvalidParam;
  const acqAutoNull& n = ap->auto_null_block;
  App2* a = app();
  int32_t result = 0;
  int motion = 0;
  datamat map;
  dm_init_data(&map);
  mcInfo* mc = si->motionCtrlInfo;
  float target[kMcAxes], running[kMcAxes];
  std::fill(target, target + kMcAxes, kMcNoValue);
  std::fill(running, running + kMcAxes, kMcNoValue);
  const bool tilt = auto_null_mode_has_tilt(n.auto_null_mode), z = auto_null_mode_has_z(n.auto_null_mode);
  auto present = [&](uint16_t axis) { return axis != MC_AXIS_NOT_FOUND && axis < kMcAxes; };
  auto move = [&] {
    float copy[kMcAxes];
    std::copy(target, target + kMcAxes, copy);
    int e = mc_points(mc, copy);
    if (!e) e = mc_wait_for_stop(mc, kMcAllAxes);
    return e;
  };
  // Set-up: the settings checked, every axis read and held where it stands (the directions the
  // mode does not correct are left alone). A run nobody attends (a stage-control pattern) was
  // checked by its pattern and holds nothing: the axes are only read.
  const bool unattended = (App2::quietFlag & 1) != 0;
  if (!mc) motion = ERR_MC_NOT_AVAIL;
  if (!motion && !unattended) result = checkAutoNullParameters(ap);
  if (!motion && !result) motion = mc_driver_table.set_mode(mc, kMcAllAxes, 1);
  if (!motion && !result) motion = mc_get_pos(mc, kMcAllAxes, running);
  if (!motion && !result && unattended) std::copy(running, running + kMcAxes, target);
  if (!motion && !result && !unattended) {
    std::copy(running, running + kMcAxes, target);
    if (!tilt) {
      if (present(mc->x_axis)) target[mc->x_axis] = kMcNoValue;
      if (present(mc->y_axis)) target[mc->y_axis] = kMcNoValue;
    }
    if (!z && present(mc->z_axis)) target[mc->z_axis] = kMcNoValue;
    motion = move();
  }
  // The Z encoder only reads where the focus axis went: it is never corrected itself.
  if (!motion && !result && present(mc->z_encoder_axis)) running[mc->z_encoder_axis] = kMcNoValue;
  datamat* errMat = !motion && !result ? sysErrMatFor(si, ap) : nullptr;
  bool moved = false, done = false;
  const DebugTrail trail(this, si, ac, ap, !motion && !result);
  for (int32_t i = 0; !motion && !result && i < n.auto_null_iterations; ++i) {
    double power = 0, focus = 0, tiltMag = 0, tiltAng = 0;
    float dx = 0, dy = 0, dz = 0;
    double xMm = 0, yMm = 0, zMm = 0;
    bool needed = false;
    if ((result = autoNullAcquire(&map, si, ac, window, ap, fb, errMat))) break;
    trail.save(&map, "Raw", i);
    std::string text;
    if ((result = processAutoNullData(&map, ap, &text))) {
      if (result == -1 && !text.empty() && a) a->errorMessageSTR(text.c_str());
      break;
    }
    trail.save(&map, "Proc", i);
    if ((result = getAutoNullPower(&power, &focus, &tiltMag, &tiltAng, &map, ap))) break;
    trail.iteration(i, tiltMag, tiltAng, power, focus);
    moved = false;
    if (aborted()) {
      result = kMsgAborted;
      break;
    }
    if (tilt && tiltMag > n.auto_null_tilt_pass_limit) {
      dx = float(n.auto_null_tilt_x_cal * tiltMag * std::cos(tiltAng));
      dy = float(n.auto_null_tilt_y_cal * tiltMag * std::sin(tiltAng));
      // A move as large the other way is as far beyond the stage's safe step: sizes are compared.
      if (std::fabs(dx) > n.auto_null_lat_correct_limit || std::fabs(dy) > n.auto_null_lat_correct_limit) {
        result = kMsgLateralLimit;
        break;
      }
      xMm = dx, yMm = dy;
      dx = float(inches(dx)), dy = float(inches(dy));
      needed = true;
    }
    const int32_t mode = n.auto_null_mode;
    const bool byFocus = (mode == 2 || mode == 4) && std::fabs(focus) > n.auto_null_focus_pass_limit;
    const bool byPower = (mode == 3 || mode == 5) && std::fabs(power) > n.auto_null_power_pass_limit;
    if (byFocus || byPower) {
      dz = byFocus ? float(n.auto_null_focus_cal * focus) : float(n.auto_null_power_cal * power);
      if (std::fabs(dz) > n.auto_null_z_correct_limit) {
        result = kMsgZLimit;
        break;
      }
      zMm = dz;
      dz = float(inches(dz));
      needed = true;
    }
    if (!needed) {
      done = true;
      break;
    }
    trail.corrections(xMm, yMm, zMm);
    // A correction of zero leaves its axis alone; an axis whose position is unknown is not moved.
    const std::pair<uint16_t, float> steps[] = {{mc->x_axis, dx}, {mc->y_axis, dy}, {mc->z_axis, dz}};
    for (auto [axis, d] : steps) {
      if (!present(axis)) continue;
      if (d == 0 || running[axis] == kMcNoValue) {
        target[axis] = kMcNoValue;
      } else {
        running[axis] += d;
        target[axis] = running[axis];
      }
    }
    if ((motion = move())) break;
    moved = true;
  }
  // The iterations used up, the last one with a move: one more acquisition at the final position,
  // whose frames a caller that measures from them keeps, and whose measurement tells whether that
  // move reached the limits. A cavity left outside them is not nulled: the run says so rather than
  // let a measurement go on as after a success. The user's own command measures nothing after
  // the run, so it takes no such acquisition and ends with the last move.
  if (!motion && !result && !done && moved && !userCommandActive_) {
    result = autoNullAcquire(&map, si, ac, window, ap, fb, errMat);
    if (!result) trail.final(&map);
    std::string text;
    if (!result && (result = processAutoNullData(&map, ap, &text)) == -1 && !text.empty() && a)
      a->errorMessageSTR(text.c_str());
    double power = 0, focus = 0, tiltMag = 0, tiltAng = 0;
    if (!result) result = getAutoNullPower(&power, &focus, &tiltMag, &tiltAng, &map, ap);
    const int32_t mode = n.auto_null_mode;
    const bool outside = (tilt && tiltMag > n.auto_null_tilt_pass_limit) ||
                         ((mode == 2 || mode == 4) && std::fabs(focus) > n.auto_null_focus_pass_limit) ||
                         ((mode == 3 || mode == 5) && std::fabs(power) > n.auto_null_power_pass_limit);
    if (!result && outside) result = kMsgNotNulled;
  }
  dm_free_data(&map);
  if (!result && motion) result = errorNumToMessage(motion);
  return result;
}

// ---- measuring once

int32_t AutoNullMgr::autoNullMeasure(sysInfo* si, acParms* ac, acqParms* ap, double* power, double* focus,
                                     double* tiltMag, double* tiltAng, double* tiltX, double* tiltY) {
  if (!si || !ac || !ap) return kMsgInvalidParam;
  App2* a = app();
  datamat* errMat = sysErrMatFor(si, ap);
  datamat map;
  dm_init_data(&map);
  double p = 0, f = 0, mag = 0, angle = 0;
  std::string text;
  int32_t result = autoNullAcquire(&map, si, ac, nullptr, ap, nullptr, errMat);
  if (!result && (result = processAutoNullData(&map, ap, &text)) == -1 && !text.empty() && a)
    a->errorMessageSTR(text.c_str());
  if (!result) result = getAutoNullPower(&p, &f, &mag, &angle, &map, ap);
  dm_free_data(&map);
  if (result) return result;
  if (power) *power = p;
  if (focus) *focus = f;
  if (tiltMag) *tiltMag = mag;
  if (tiltAng) *tiltAng = angle;
  if (tiltX) *tiltX = -mag * std::cos(angle);
  if (tiltY) *tiltY = mag * std::sin(angle);
  return 0;
}

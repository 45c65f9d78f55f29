// The two calibrations of a wavelength-tuning instrument the user starts from "Sys Calibration":
// the wave monitor calibrating its sensor channels (its new calibration read into the system
// record and logged) and the camera's dark calibration of bad pixels and pedestals.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/app_host.h"
#include "app/busy_box.h"
#include "applications/app_families.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "core/errors.h"
#include "core/fs/file_util.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_calibration.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "phase/camera_calibration.h"
#include "runtime/char_string.h"
#include "toolkit/dialogs/dialog.h"

namespace {

constexpr int32_t kMsgNoInstrument = 781, kMsgUnknownInstrument = 1141, kMsgWmCalFailed = 1191;

rt::CharString* cal_text(const char* text) { return rt::make<rt::CharString>(text); }
rt::CharString* cal_message(int32_t number) { return cal_text(messageText(number)); }
rt::CharString* cal_error(int err) { return cal_message(errorNumToMessage(err)); }

// The user form of a calibration: the busy cursor while it runs, its refusal shown.
App* cal_run(App* app, rt::CharString* (KVLApp::*exec)(int32_t), KVLApp* self) {
  app_host().pushBusy();
  rt::CharString* text = (self->*exec)(0);
  app_host().popBusy();
  if (text) {
    app->errorMessage(text);
    text->free();
    userAbortFlag = 1;
  }
  return app;
}

// A copy "<file>.bak" of the bad-pixel file and of every pedestal file of the configuration
// directory, each written whole before it replaces an older copy.
void cal_keep_backups(const sysInfo* si) {
  char path[kCbPathBytes] = {}, dir[kCbPathBytes] = {};
  auto keep = [](const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    if (u_copy_file(file.c_str(), (file + ".bak").c_str()) != 0) tb_printf("Cannot keep %s\n", file.c_str());
  };
  if (gen_bad_pix_filename(nullptr, dir, path, si) == 0) keep(path);
  std::error_code ec;
  if (!*dir) return;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("cp_", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0)
      keep(entry.path().string());
  }
}

}  // namespace

App* KVLApp::userCalWmInstHw() { return cal_run(this, &KVLApp::execCalWmInstHw, this); }
App* KVLApp::userCameraCal() { return cal_run(this, &KVLApp::execCameraCal, this); }

rt::CharString* KVLApp::execCalWmInstHw(int32_t mode) {
  void* record = nullptr;
  if (rt::CharString* refusal = getSysInfoPtr(&record)) return refusal;
  auto* si = static_cast<sysInfo*>(record);
  if (!si || !si->instOn || !si_has_wave_monitor(si)) return cal_message(kMsgNoInstrument);
  const bool mayAsk = interactiveMode == 1;
  if (int e = wm_read_cal_info(si)) return cal_error(e);
  const double minutes = si->wmPoweredS / 60.0;
  const bool stable = (si->wmStatusFlags & WM_STATUS_LASER_STABLE) != 0;
  if (!stable) {
    if (mode == 1) {
      char text[160];
      std::snprintf(text, sizeof text, " Cannot calibrate wave monitor. \n Laser is not stable (powered time %.1f min). ",
                    minutes);
      return cal_text(text);
    }
    if (mayAsk && !Dialog::decideWarningSprintf(nullptr,
                                                " Laser is not stable (powered time %.1f min). \n Calibrate wave "
                                                "monitor anyway? ",
                                                minutes))
      return nullptr;
    tb_printf("Calibrating wave monitor with laser unstable\n");
  }
  {
    ReadableBox box(" Calibrating wave monitor. ", mayAsk);
    if (int e = wm_start_cal(&si->wmLink)) {
      tb_printf("Wave monitor calibration failed: %s\n", tb_err_name(e));
      return cal_message(kMsgWmCalFailed);
    }
  }
  if (int e = wm_read_cal_info(si)) return cal_error(e);
  if (si->wmStatusFlags & WM_STATUS_LOW_SIGNAL) {
    // The new calibration stays in force; the user is told it may be poor.
    tb_printf("Low signal during wave monitor calibration\n");
    if (mayAsk) Dialog::confirmWarningSTR(nullptr, " Low signal during wave monitor calibration. ");
  }
  wm_print_cal(si);
  wm_log_cal(si, stable ? 1 : 0);
  setUserRampLimits();
  if (FtpsiCavMgr* m = cavMgr()) m->updateDminVal();
  autoSetResFactor();
  if (mayAsk) app_host().showFor(" Wave monitor calibration done. ", 1.0);
  return nullptr;
}

rt::CharString* KVLApp::execCameraCal(int32_t) {
  rt::Object* hw = assumeControlOfInstrHardware();
  if (!hw) return cal_message(kMsgNoInstrument);
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!si) return cal_message(kMsgUnknownInstrument);
  const bool mayAsk = interactiveMode == 1;
  if (mayAsk && !Dialog::decideWarningSTR(nullptr, " Camera calibration requires a dark light level. \n Click YES to "
                                                   "continue. \n"))
    return nullptr;
  // Nobody confirmed the camera is dark: the files it replaces are kept beside the new ones.
  if (!mayAsk) {
    tb_printf("Camera calibration running unconfirmed: previous files kept as .bak\n");
    cal_keep_backups(si);
  }
  int e = 0;
  {
    ReadableBox box(" Calibrating Camera. \n", mayAsk);
    e = cam_bad_pix_calibrate_all(si, 1);
    if (!e) e = cam_ped_calibrate_all(si);
  }
  if (e) return cal_error(e);
  if (mayAsk) app_host().showFor(" Camera Calibration Complete. \n", 1.0);
  return nullptr;
}

#include "main/instrument_binding.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "core/system/serial_port.h"
#include "files/syscal.h"
#include "instrument/acq_manager.h"
#include "instrument/frame_grabber.h"
#include "instrument/video_overlay.h"
#include "main/instrument_layers.h"
#include "model/startup/error_text.h"
#include "model/startup/program_main.h"
#include "model/startup/startup_services.h"
#include "toolkit/dialogs/dialog.h"

namespace {

// The initialisation file's section naming the instrument's files: "CalibrationFile" (used when
// the computer has no calibration file of its own) and "AcquisitionLibrary".
constexpr const char* kSection = "Instrument";

int readCalibration(sysInfo* si, const char* path) { return syscal_read_record(si, path); }

std::string iniValue(const char* key) {
  int found = 0;
  char ini[kIniPathBytes];
  char value[1024];
  if (tb_get_tessaray_ini_file_path(&found, 0, ini) != 0 || !found) return "";
  if (!u_read_ini_value(ini, kSection, key, 1, value, sizeof value)) return "";
  return value;
}

// The system calibration file of system 1: the computer's own, else the one the configuration
// names. Empty when neither exists; a name that stands for something other than a regular file
// (a FIFO, a device, a directory) is logged with the reason, since it is not read.
std::string calibrationFile() {
  const char* found = nullptr;
  std::string own = tb_get_host_suffix_name(1);
  if (tb_find_config_file(own.c_str(), &found) == 0 && found) return found;
  std::string named = iniValue("CalibrationFile");
  if (!named.empty() && tb_find_config_file(named.c_str(), &found) == 0 && found) return found;
  for (const std::string& name : {own, named}) {
    std::string path, why;
    if (tb_config_file_refusal(name.c_str(), &path, &why))
      tb_printf("System calibration file %s refused: %s\n", path.c_str(), why.c_str());
  }
  return "";
}

// A library name without a directory is looked for beside the program first, where a build or
// an installation puts the libraries it brings, then by the system's search.
std::string acquisitionLibrary() {
  std::string name = iniValue("AcquisitionLibrary");
  if (name.empty()) name = kAcqLibraryName;
  if (name.find('/') != std::string::npos) return name;
  if (const char* bin = tb_get_bin_dir()) {
    std::string beside = std::string(bin) + "/" + name;
    struct stat st;
    if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return beside;
  }
  return name;
}

bool g_initialised = false;

void initHardware() {
  if (g_initialised) return;
  g_initialised = true;
  // The COM names are pointed at their devices before any board or script opens one.
  int found = 0;
  char ini[kIniPathBytes];
  if (tb_get_tessaray_ini_file_path(&found, 0, ini) == 0 && found) (void)sio_read_device_map(ini);
  std::string cal = calibrationFile();
  if (cal.empty()) {
    tb_printf("No instrument hardware\n");
    return;
  }
  acq_set_library(acquisitionLibrary().c_str());
  void* box = dialog_services.showMessage(" Initializing frame grabber. ", 0);
  int e = acq_mgrinit(1, cal.c_str());
  dialog_services.removeMessage(box);
  sysInfo* si = &sysInfoTable[0];
  if (e) {
    // Another program of the user's holding the camera is said in words the user can act on.
    const char* why = e == ERR_CANT_LOCK_FILE ? messageText(226) : errorNumToText(e);
    tb_printf("Error initializing frame grabber: %s\n", why);
    if (desktop_services.hasWindow() && Dialog::decideErrorSprintf(nullptr, messageText(431), why))
      exitProgram(0);
    syscal_reset(si);
    return;
  }
  box = dialog_services.showMessage(" Initializing camera. ", 0);
  e = fg_set_live(si, 1);
  dialog_services.removeMessage(box);
  if (e) tb_printf("Error initializing camera: %s\n", errorNumToText(e));
}

void clearVideoMonitors(int) {
  if (acq_library()) (void)pl_clear_overlay(&sysInfoTable[0]);
}

void shutdownInstruments(int) {
  if (!acq_library()) return;
  pl_stop(&sysInfoTable[0]);
  acq_mgrclose(&sysInfoTable[0]);
}

}  // namespace

void install_instrument_binding() {
  install_instrument_layers();
  si_read_calibration = &readCalibration;
  instrument_services.initAllInterfHardware = &initHardware;
  instrument_services.clearAllVideoMonitors = &clearVideoMonitors;
  instrument_services.shutdownAllInstruments = &shutdownInstruments;
}

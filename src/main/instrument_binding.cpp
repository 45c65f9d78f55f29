#include "main/instrument_binding.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/system/serial_port.h"
#include "files/syscal/syscal.h"
#include "hardware/device_event_readers.h"
#include "hardware/interf_hw.h"
#include "instrument/acq_manager.h"
#include "instrument/boards/register_access.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_library.h"
#include "instrument/gpib/gpib_library.h"
#include "instrument/gpib/wave_gen.h"
#include "instrument/motion/drivers/pmac_link.h"
#include "instrument/motion/drivers/tsx_driver.h"
#include "instrument/posinstr/usded2.h"
#include "instrument/scan/scan_acquire.h"
#include "main/instrument_layers.h"
#include "model/startup/startup_services.h"

namespace {

// The initialisation file's section naming the instrument's files: "CalibrationFile" (used when
// the computer has no calibration file of its own), "AcquisitionLibrary", "RegisterBusLibrary"
// (the back end of the boards' register access; none without it), "SeiLibrary" (the encoder
// bus's driver library, "libSEIDrv32.so" without it) and "SerialDeviceLibrary" (a library that
// serves the far ends of the instrument's serial ports itself, a simulated instrument's; none
// without it).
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
// (a FIFO, a device, a directory) is logged with the reason, since it is not read, and a named one
// that does not exist is logged by its name.
std::string calibrationFile() {
  const char* found = nullptr;
  std::string own = tb_get_host_suffix_name(1);
  if (tb_find_config_file(own.c_str(), &found) == 0 && found) return found;
  std::string named = iniValue("CalibrationFile");
  if (!named.empty() && tb_find_config_file(named.c_str(), &found) == 0 && found) return found;
  bool refused = false;
  for (const std::string& name : {own, named}) {
    std::string path, why;
    if (tb_config_file_refusal(name.c_str(), &path, &why)) {
      tb_printf("System calibration file %s refused: %s\n", path.c_str(), why.c_str());
      refused = true;
    }
  }
  // A name the configuration gives and that is nowhere: said, so that a misspelt one is found.
  if (!refused && !named.empty())
    tb_printf("System calibration file %s not found in the working or configuration directory\n", named.c_str());
  return "";
}

// A library name without a directory is looked for beside the program first, where a build or
// an installation puts the libraries it brings, then by the system's search.
std::string beside_program(std::string name) {
  if (name.find('/') != std::string::npos) return name;
  if (const char* bin = tb_get_bin_dir()) {
    std::string beside = std::string(bin) + "/" + name;
    struct stat st;
    if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return beside;
  }
  return name;
}

// The library serving the instrument's serial devices, started once: it opens their terminals and
// points the COM names at them (the [SerialPorts] section still has the last word). It stays loaded
// for the program's life, its devices answering from their own threads.
void startSerialDevices() {
  static bool started = false;
  const std::string name = iniValue("SerialDeviceLibrary");
  if (started || name.empty()) return;
  started = true;
  const std::string path = beside_program(name);
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    tb_printf("Serial device library %s not loaded: %s\n", path.c_str(), dlerror());
    return;
  }
  using StartFn = int (*)(const char*, void (*)(int, const char*));
  auto start = reinterpret_cast<StartFn>(dlsym(lib, "SerialDevicesStart"));
  const char* dir = tb_get_config_dir();
  const int n = start && dir ? start(dir, [](int port, const char* device) { sio_set_device(port, device); }) : -1;
  if (n < 0) tb_printf("Serial device library %s: its devices in %s not started\n", path.c_str(), dir ? dir : "");
  else tb_printf("Serial device library %s: %d device(s) started\n", path.c_str(), n);
}

std::string acquisitionLibrary() {
  std::string name = iniValue("AcquisitionLibrary");
  return beside_program(name.empty() ? kAcqLibraryName : name);
}

// The program's side of the start-up: the COM names are pointed at their devices before any
// board or script opens one, and the device libraries are chosen, before the calibration file
// of system 1 is looked for.
std::string startupCalibrationFile() {
  int found = 0;
  char ini[kIniPathBytes];
  startSerialDevices();
  if (tb_get_tessaray_ini_file_path(&found, 0, ini) == 0 && found) (void)sio_read_device_map(ini);
  std::string cal = calibrationFile();
  if (cal.empty()) return cal;
  acq_set_library(acquisitionLibrary().c_str());
  mc_tsx_set_library(beside_program(kMwiLibraryName).c_str());
  pmac_set_library(beside_program(kPmacLibraryName).c_str());
  can_set_library(beside_program(kCanLibraryName).c_str());
  gpib_set_library(beside_program(kGpibLibraryName).c_str());
  const std::string bus = iniValue("RegisterBusLibrary");
  rtio_set_bus_library(bus.empty() ? nullptr : beside_program(bus).c_str());
  const std::string sei = iniValue("SeiLibrary");
  usded2_set_library(beside_program(sei.empty() ? "libSEIDrv32.so" : sei).c_str());
  return cal;
}

void initHardware() { InterfHw::initAllInterfHardware(); }
void clearVideoMonitors(int) { InterfHw::clearAllVideoMonitors(); }
void shutdownInstruments(int) { InterfHw::shutdownAllInstruments(); }

}  // namespace

void install_instrument_binding() {
  install_instrument_layers();
  // The instrument's keys, switches and pendant reach the applications as events.
  install_device_event_readers();
  si_read_calibration = &readCalibration;
  interf_hw_calibration_file = &startupCalibrationFile;
  instrument_services.initAllInterfHardware = &initHardware;
  instrument_services.clearAllVideoMonitors = &clearVideoMonitors;
  instrument_services.shutdownAllInstruments = &shutdownInstruments;
  // "-SWLI_Alloc" reserves the scan frames of the instrument's own acquisition.
  instrument_services.swliAllocFromSpec = &ac_vk_swli_alloc;
}

// The acquisition device manager: binds the acquisition device library by name, maps its error
// codes, enumerates its devices, cameras and modes into the system record, and sends overlay
// graphics commands. The library is found through the configuration, never linked in.
#pragma once
#include <cstdint>
#include <string>

#include "core/sys_info.h"
#include "instrument/acq_requests.h"

constexpr const char* kAcqLibraryName = "libDuVud.so";
constexpr const char* kAcqIniName = "DuVud.ini";
constexpr int kAcqEntryPoints = 31;

// The bound entry points.
struct AcqLibrary {
  int (*InitDeviceMgr)(const char*);
  void (*FreeDeviceResources)();
  int (*GetNumAcqDevices)();
  const char* (*GetFirstAcqDeviceName)();
  const char* (*GetNextAcqDeviceName)();
  uint32_t (*GetAcqDeviceId)(const char*);
  int (*SetCurrentAcqDevice)(uint32_t);
  int (*OpenDevice)();
  int (*CloseDevice)();
  int (*ReadDevice)(void*);
  int (*AcquireStart)(void*);
  int (*AcquireStop)();
  int (*AcqDeviceQuery)(const char*, double*);
  int (*AcqDeviceSet)(const char*, void*);
  int (*GetLastAcqError)();
  int (*GetNumInputDevices)();
  const char* (*GetFirstInputDeviceName)();
  const char* (*GetNextInputDeviceName)();
  uint32_t (*GetInputDeviceId)(const char*);
  int (*SetCurrentInputDevice)(uint32_t);
  uint32_t (*GetCurrentInputDevice)();
  int (*AcqInputDeviceQuery)(const char*, double*);
  int (*AcqInputDeviceSet)(const char*, void*);
  int (*GetNumInputModes)();
  const char* (*GetFirstInputModeName)();
  const char* (*GetNextInputModeName)();
  uint32_t (*GetInputModeId)(const char*);
  int (*SetCurrentInputMode)(uint32_t);
  uint32_t (*GetCurrentInputMode)();
  int (*AcqInputModeQuery)(const char*, double*);
  int (*AcqInputModeSet)(const char*, void*);
};

// The library to load: a path, or a name for the system's library search (null: the default).
void acq_set_library(const char* name_or_path);
const AcqLibrary* acq_library();  // null while unbound
// Sets a device value through the bound library; false where the library refuses it.
inline bool acq_device_set(const char* name, double v) { return acq_library()->AcqDeviceSet(name, &v) != 0; }
int32_t acq_onboard_proc();

int acq_mgropen(const char* ini_name);
void acq_mgrclose(sysInfo* si);
int acq_getdevices(sysInfo* si);
int acq_getinputdev(sysInfo* si);
int acq_getinputmodes(sysInfo* si);
int acq_get_last_error();
void pl_graphics_command(acqGraphicsCommand* cmd);
void pl_set_display_mode(int32_t mode);

// The lock that reserves the acquisition system for one of the user's processes: 0,
// ERR_CANT_LOCK_FILE when another process holds it for longer than wait_ms, or ERR_ACQ_INIT_DEV
// when the lock file cannot be made.
int acq_take_system_lock(int wait_ms);
// The lock's file (null: "QUORTSCAL.lock" in the user's private runtime directory, else in a
// private directory of the user's cache; empty when neither can be had).
void acq_set_lock_path(const char* path);
std::string acq_lock_path();
void acq_release_system_lock();

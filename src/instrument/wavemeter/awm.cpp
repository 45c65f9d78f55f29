#include "instrument/wavemeter/awm.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "core/system/timer.h"
#include "instrument/wavemeter/awm_entry_points.h"

namespace {

constexpr int kInterfaceVersion = 1;
constexpr size_t kNameSize = 260;
constexpr size_t kStampSize = 40;

struct AwmEntries {
  AWM_GetInterfaceVersion_t getInterfaceVersion;
  AWM_Acquire_t acquire;
  AWM_GetValue_t getVacuumWavelength;
  AWM_Initialize_t initialize;
  AWM_Shutdown_t shutdown;
  AWM_GetValue_t getAirWavelength;
  AWM_GetValue_t getInputPower;
  AWM_GetValue_t getAirTemperature;
  AWM_GetValue_t getAirPressure;
  AWM_GetValue_t getAirRelativeHumidity;
  AWM_GetValue_t getAirQuality;
  AWM_GetErrorMessage_t getErrorMessage;
  AWM_SetAbortCheckFunc_t setAbortCheckFunc;
  AWM_SetMessageBoxFunc_t setMessageBoxFunc;
  AWM_SetDialogBoxFunc_t setDialogBoxFunc;
  AWM_SetDiagnosticLogFunc_t setDiagnosticLogFunc;
  AWM_Sequence_t startAcquireSequence;
  AWM_Sequence_t stopAcquireSequence;
  AWM_Sequence_t resetAcquireSequence;
  AWM_Sequence_t getSequenceCount;
  AWM_GetSequenceArray_t getSequenceWavelengthArray;
  AWM_GetSequenceArray_t getSequenceTimeArray;
  AWM_Sequence_t enableMeasuring;
  AWM_Sequence_t disableMeasuring;
};

struct EntryName {
  const char* name;
  size_t offset;
};
#define TS_AWM_ENTRY(name, field) {name, offsetof(AwmEntries, field)}
// The first three are required, in the order they are bound.
constexpr int kRequiredEntries = 3;
constexpr EntryName kEntries[] = {
    TS_AWM_ENTRY("AWM_GetInterfaceVersion", getInterfaceVersion),
    TS_AWM_ENTRY("AWM_Acquire", acquire),
    TS_AWM_ENTRY("AWM_GetVacuumWavelength", getVacuumWavelength),
    TS_AWM_ENTRY("AWM_Initialize", initialize),
    TS_AWM_ENTRY("AWM_Shutdown", shutdown),
    TS_AWM_ENTRY("AWM_GetAirWavelength", getAirWavelength),
    TS_AWM_ENTRY("AWM_GetInputPower", getInputPower),
    TS_AWM_ENTRY("AWM_GetAirTemperature", getAirTemperature),
    TS_AWM_ENTRY("AWM_GetAirPressure", getAirPressure),
    TS_AWM_ENTRY("AWM_GetAirRelativeHumidity", getAirRelativeHumidity),
    TS_AWM_ENTRY("AWM_GetAirQuality", getAirQuality),
    TS_AWM_ENTRY("AWM_GetErrorMessage", getErrorMessage),
    TS_AWM_ENTRY("AWM_SetAbortCheckFunc", setAbortCheckFunc),
    TS_AWM_ENTRY("AWM_SetMessageBoxFunc", setMessageBoxFunc),
    TS_AWM_ENTRY("AWM_SetDialogBoxFunc", setDialogBoxFunc),
    TS_AWM_ENTRY("AWM_SetDiagnosticLogFunc", setDiagnosticLogFunc),
    TS_AWM_ENTRY("AWM_StartAcquireSequence", startAcquireSequence),
    TS_AWM_ENTRY("AWM_StopAcquireSequence", stopAcquireSequence),
    TS_AWM_ENTRY("AWM_ResetAcquireSequence", resetAcquireSequence),
    TS_AWM_ENTRY("AWM_GetSequenceCount", getSequenceCount),
    TS_AWM_ENTRY("AWM_GetSequenceWavelengthArray", getSequenceWavelengthArray),
    TS_AWM_ENTRY("AWM_GetSequenceTimeArray", getSequenceTimeArray),
    TS_AWM_ENTRY("AWM_EnableMeasuring", enableMeasuring),
    TS_AWM_ENTRY("AWM_DisableMeasuring", disableMeasuring),
};
#undef TS_AWM_ENTRY

struct AwmState {
  AwmEntries fn{};
  void* module = nullptr;
  char name[kNameSize] = {};
  std::thread::id owner;
  double result[kAwmReadings] = {kAwmNoValue, kAwmNoValue, kAwmNoValue, kAwmNoValue,
                                 kAwmNoValue, kAwmNoValue, kAwmNoValue};
  char error[kAwmErrorSize] = {};
  awm_message_box_hook messageBox = nullptr;
  awm_dialog_box_hook dialogBox = nullptr;
};

AwmState& state() {
  static AwmState s;
  return s;
}

void set_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void set_error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(state().error, sizeof state().error, fmt, ap);
  va_end(ap);
}

void forget_library() {
  awm_clear_dll_func_ptrs();
  AwmState& s = state();
  s.module = nullptr;
  s.name[0] = '\0';
}

// The library's own message for its last failure, empty without the entry.
void library_message(char* out, int size) {
  out[0] = '\0';
  if (state().fn.getErrorMessage && size > 0) {
    state().fn.getErrorMessage(out, size);
    out[size - 1] = '\0';
  }
}

// Binds every entry the library has; false when a required one is missing.
bool bind_entries(void* module) {
  AwmEntries& fn = state().fn;
  int index = 0;
  for (const EntryName& e : kEntries) {
    void* p = dlsym(module, e.name);
    if (!p && index < kRequiredEntries) {
      tb_printf("%s: AWM interface DLL is missing required function %s\n", "awm_set_dll_func_ptr", e.name);
      return false;
    }
    std::memcpy(reinterpret_cast<char*>(&fn) + e.offset, &p, sizeof p);
    ++index;
  }
  return true;
}

bool on_owner_thread() { return state().module && std::this_thread::get_id() == state().owner; }

int host_abort_check() { return on_owner_thread() && tb_check_abort(nullptr) ? 1 : 0; }
int host_message_box(const char* text, int kind, float seconds) {
  if (!on_owner_thread() || !state().messageBox) return 0;
  return state().messageBox(text ? text : "", kind, seconds);
}
int host_dialog_box(const char* text, int kind) {
  if (!on_owner_thread() || !state().dialogBox) return 0;
  return state().dialogBox(text ? text : "", kind);
}
void host_diagnostic_log(const char* text) {
  if (on_owner_thread() && text) tb_printf("%s", text);
}

// Where the loader found the library, for the log: a bare name is looked up along the search
// path, so the name alone does not say which file was taken.
const char* resolved_path(void* module) {
  link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0]) return map->l_name;
  return state().name;
}

// A library still loaded is shut down and unloaded before another is loaded, so that the meter
// is never driven by two copies and the first copy's resources are given back.
void release_loaded_library(const char* stamp) {
  AwmState& s = state();
  if (!s.module) {
    forget_library();
    return;
  }
  if (s.fn.shutdown && s.fn.shutdown() != 0) {
    char message[kAwmErrorSize];
    library_message(message, int(sizeof message));
    tb_printf("%s %s: AWM interface DLL shutdown failed. \n %s\n", stamp, "awm_initialize", message);
  }
  if (dlclose(s.module) != 0) {
    const char* why = dlerror();
    tb_printf("%s: Error unloading AWM interface DLL %s:\n  %s\n", stamp, s.name, why ? why : "");
  }
  forget_library();
}

int fail_initialize() {
  if (state().module) dlclose(state().module);
  forget_library();
  return ERR_AWM_INITIALIZE_FAILED;
}

}  // namespace

int awm_initialize(const sysInfo* si) {
  AwmState& s = state();
  char stamp[kStampSize];
  u_timestamp(stamp);
  s.error[0] = '\0';
  const int type = si ? si->absWaveMeterMode : 0;
  if (type == 0) {
    set_error("%s \n System is not configured to use an AWM.", stamp);
    tb_printf("%s %s: System is not configured to use an AWM\n", stamp, "awm_initialize");
    return ERR_AWM_INITIALIZE_FAILED;
  }
  if (type != 1) {
    set_error("%s \n AWM type %d is not supported.", stamp, type);
    tb_printf("%s %s: AWM type %d is not supported\n", stamp, "awm_initialize", type);
    return ERR_AWM_INITIALIZE_FAILED;
  }
  const char* file = si->absWaveMeterPort;
  if (!file || !file[0]) {
    set_error("%s \n AWM interface DLL file name is null.", stamp);
    tb_printf("%s %s: AWM interface DLL file name is null\n", stamp, "awm_initialize");
    return ERR_AWM_INITIALIZE_FAILED;
  }
  release_loaded_library(stamp);

  void* module = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    char reason[kAwmErrorSize];
    std::snprintf(reason, sizeof reason, "%s", why ? why : "");
    set_error("%s \n Error loading AWM interface DLL %s: \n %s ", stamp, file, reason);
    tb_printf("%s %s: Error loading AWM interface DLL %s:\n  %s\n", stamp, "awm_initialize", file, reason);
    return ERR_AWM_INITIALIZE_FAILED;
  }
  s.module = module;
  std::snprintf(s.name, sizeof s.name, "%s", file);
  if (!bind_entries(module)) {
    // The log names the entry; the user is told too, so that the failure has a reason to show.
    set_error("%s \n Error loading AWM interface DLL %s: \n A required function is missing.", stamp, file);
    return fail_initialize();
  }
  const int version = s.fn.getInterfaceVersion();
  if (version != kInterfaceVersion) {
    set_error("%s \n Error loading AWM interface DLL %s: \n Interface version is %d, expected %d", stamp, file,
              version, kInterfaceVersion);
    tb_printf("%s %s: Error loading AWM interface DLL %s: interface version is %d, expected %d", stamp,
              "awm_initialize", file, version, kInterfaceVersion);
    return fail_initialize();
  }
  if (s.fn.initialize && s.fn.initialize() != 0) {
    if (s.fn.getErrorMessage) {
      char message[kAwmErrorSize];
      library_message(message, int(sizeof message));
      set_error("%s \n AWM interface DLL initialization failed. \n %s", stamp, message);
      tb_printf("%s %s: AWM interface DLL initialization failed. \n %s\n", stamp, "awm_initialize", message);
    } else {
      set_error("%s \n AWM interface DLL initialization failed.", stamp);
      tb_printf("%s: AWM interface DLL initialization failed\n", stamp);
    }
    return fail_initialize();
  }
  s.owner = std::this_thread::get_id();
  if (s.fn.setAbortCheckFunc) s.fn.setAbortCheckFunc(host_abort_check);
  if (s.fn.setMessageBoxFunc) s.fn.setMessageBoxFunc(host_message_box);
  if (s.fn.setDialogBoxFunc) s.fn.setDialogBoxFunc(host_dialog_box);
  if (s.fn.setDiagnosticLogFunc) s.fn.setDiagnosticLogFunc(host_diagnostic_log);
  tb_printf("%s %s: AWM interface DLL %s loaded from %s\n", stamp, "awm_initialize", file, resolved_path(module));
  return 0;
}

int awm_shutdown() {
  AwmState& s = state();
  char stamp[kStampSize];
  u_timestamp(stamp);
  s.error[0] = '\0';
  if (!s.module) return ERR_AWM_SHUTDOWN_FAILED;
  if (s.fn.shutdown && s.fn.shutdown() != 0) {
    if (s.fn.getErrorMessage) {
      char message[kAwmErrorSize];
      library_message(message, int(sizeof message));
      set_error("%s \n AWM interface DLL shutdown failed. \n %s", stamp, message);
      tb_printf("%s %s: AWM interface DLL shutdown failed. \n %s\n", stamp, "awm_shutdown", message);
    } else {
      set_error("%s \n AWM interface DLL shutdown failed.", stamp);
      tb_printf("%s: AWM interface DLL shutdown failed\n", stamp);
    }
    return ERR_AWM_SHUTDOWN_FAILED;
  }
  if (dlclose(s.module) != 0) {
    const char* why = dlerror();
    char reason[kAwmErrorSize];
    std::snprintf(reason, sizeof reason, "%s", why ? why : "");
    set_error("%s \n Error unloading AWM interface DLL %s: \n %s ", stamp, s.name, reason);
    tb_printf("%s: Error unloading AWM interface DLL %s:\n  %s\n", stamp, s.name, reason);
    return ERR_AWM_SHUTDOWN_FAILED;
  }
  forget_library();
  return 0;
}

int awm_acquire(const sysInfo* si) {
  AwmState& s = state();
  for (double& v : s.result) v = kAwmNoValue;
  s.error[0] = '\0';
  if (!s.module)
    if (int e = awm_initialize(si)) return e;
  char stamp[kStampSize];
  u_timestamp(stamp);
  if (s.fn.acquire(5.0) != 0) {
    set_error("%s \n AWM acquire failed", stamp);
    const size_t used = std::strlen(s.error);
    char message[kAwmErrorSize];
    message[0] = '\0';
    if (used < 502) library_message(message, int(502 - used));
    const size_t room = sizeof s.error - used;
    if (message[0])
      std::snprintf(s.error + used, room, ": \n %s ", message);
    else
      std::snprintf(s.error + used, room, ". ");
    return ERR_AWM_ACQUIRE_FAILED;
  }
  const AWM_GetValue_t getters[kAwmReadings] = {s.fn.getVacuumWavelength, s.fn.getAirWavelength,
                                                 s.fn.getInputPower,       s.fn.getAirTemperature,
                                                 s.fn.getAirPressure,      s.fn.getAirRelativeHumidity,
                                                 s.fn.getAirQuality};
  for (int i = 0; i < kAwmReadings; ++i)
    if (getters[i]) s.result[i] = getters[i]();
  return 0;
}

void awm_get_last_result(double out[kAwmReadings]) { std::memcpy(out, state().result, sizeof state().result); }

void awm_get_last_error(char* out, size_t size) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%s", state().error);
}

bool awm_loaded() { return state().module != nullptr; }

void awm_set_message_box_hook(awm_message_box_hook hook) { state().messageBox = hook; }
void awm_set_dialog_box_hook(awm_dialog_box_hook hook) { state().dialogBox = hook; }
void awm_clear_dll_func_ptrs() { state().fn = AwmEntries{}; }

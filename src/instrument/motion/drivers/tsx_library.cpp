// The motion-wrapper library of the TSX controller: loading it and binding its entry points by
// name (required, alternative and optional groups), translating its codes, and the communication
// operations, where the opening runs on a worker thread while the caller keeps the user interface
// alive.
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string>
#include <thread>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "platform/win/dev_event.h"
#include "instrument/motion/drivers/tsx_driver.h"

mcTsxCanHooks mc_tsx_can_hooks{};

struct mcOpenCommRequest {
  sysInfo* si;
  const char* device;
  int result;
  std::atomic<bool> done;
  bool startup;
  int32_t one;
};

namespace tsx_library_local {

struct Library {
  std::string name = kMwiLibraryName;
  void* handle = nullptr;
  MwiEntryPoints ep{};
};
Library& lib() {
  static Library l;
  return l;
}

struct Entry {
  const char* name;
  size_t offset;
};
#define MWI_ENTRY(field, symbol) Entry{#symbol, offsetof(MwiEntryPoints, field)}

// Required, in lookup order; GetPosition_MWI is looked up in its place but is not required alone.
constexpr Entry kRequired[] = {
    MWI_ENTRY(CheckForEStopEvent, CheckForEStopEvent_MWI), MWI_ENTRY(CloseComm, CloseComm_MWI),
    MWI_ENTRY(CloseMotionWrapperInterface, CloseMotionWrapperInterface_MWI),
    MWI_ENTRY(DisableAxisJoystick, DisableAxisJoystick_MWI), MWI_ENTRY(DisableJoystick, DisableJoystick_MWI),
    MWI_ENTRY(DisablePositionReports, DisablePositionReports_MWI),
    MWI_ENTRY(EnableAxisJoystick, EnableAxisJoystick_MWI), MWI_ENTRY(EnableJoystick, EnableJoystick_MWI),
    MWI_ENTRY(EnablePositionReports, EnablePositionReports_MWI), MWI_ENTRY(FindHome, FindHome_MWI),
    MWI_ENTRY(GetAcceleration, GetAcceleration_MWI), MWI_ENTRY(GetAxisError, GetAxisError_MWI),
    MWI_ENTRY(GetAxisStatus, GetAxisStatus_MWI), MWI_ENTRY(GetError, GetError_MWI),
    MWI_ENTRY(GetErrorString, GetErrorString_MWI), MWI_ENTRY(GetEvent, GetEvent_MWI),
    MWI_ENTRY(GetHomeState, GetHomeState_MWI), MWI_ENTRY(GetHomeType, GetHomeType_MWI),
    MWI_ENTRY(GetIsJoystickEnabled, GetIsJoystickEnabled_MWI), MWI_ENTRY(GetLabel, GetLabel_MWI),
    MWI_ENTRY(GetNodeId, GetNodeId_MWI), MWI_ENTRY(GetPitch, GetPitch_MWI),
    MWI_ENTRY(GetPosition, GetPosition_MWI), MWI_ENTRY(GetStatus, GetStatus_MWI),
    MWI_ENTRY(GetTravelMax, GetTravelMax_MWI), MWI_ENTRY(GetTravelMin, GetTravelMin_MWI),
    MWI_ENTRY(GetTravelZero, GetTravelZero_MWI), MWI_ENTRY(GetVelocity, GetVelocity_MWI),
    MWI_ENTRY(HasEvent, HasEvent_MWI), MWI_ENTRY(InitMotionWrapperInterface, InitMotionWrapperInterface_MWI),
    MWI_ENTRY(Move, Move_MWI), MWI_ENTRY(OpenComm, OpenComm_MWI),
    MWI_ENTRY(SetAcceleration, SetAcceleration_MWI), MWI_ENTRY(SetMoveMode, SetMoveMode_MWI),
    MWI_ENTRY(SetPositionReport, SetPositionReport_MWI), MWI_ENTRY(SetVelocity, SetVelocity_MWI),
    MWI_ENTRY(Stop, Stop_MWI), MWI_ENTRY(StopAxis, StopAxis_MWI),
};
constexpr size_t kGetPositionOffset = offsetof(MwiEntryPoints, GetPosition);
constexpr Entry kPositionPair[] = {MWI_ENTRY(GetActualPosition, GetActualPosition_MWI),
                                   MWI_ENTRY(GetCommandedPosition, GetCommandedPosition_MWI)};
constexpr Entry kCanEvents[] = {MWI_ENTRY(RegisterCanEvents, RegisterCanEvents_MWI),
                                MWI_ENTRY(UnregisterCanEvents, UnregisterCanEvents_MWI)};
constexpr Entry kClosedLoop[] = {
    MWI_ENTRY(DmiReset, DmiReset_MWI), MWI_ENTRY(GetDmiCaptureBufferSize, GetDmiCaptureBufferSize_MWI),
    MWI_ENTRY(GetDmiCaptureBuffer, GetDmiCaptureBuffer_MWI), MWI_ENTRY(GetDmiPosition, GetDmiPosition_MWI),
    MWI_ENTRY(GetDmiPreset, GetDmiPreset_MWI), MWI_ENTRY(GetDmiStatus, GetDmiStatus_MWI),
    MWI_ENTRY(GetExternalClosedLoopAmplifierFault, GetExternalClosedLoopAmplifierFault_MWI),
    MWI_ENTRY(GetExternalClosedLoopEnabled, GetExternalClosedLoopEnabled_MWI),
    MWI_ENTRY(GetIsDmiBufferReady, GetIsDmiBufferReady_MWI),
    MWI_ENTRY(GetSupportsExternalClosedLoop, GetSupportsExternalClosedLoop_MWI),
    MWI_ENTRY(SetDmiCaptureTrigger, SetDmiCaptureTrigger_MWI), MWI_ENTRY(SetDmiPreset, SetDmiPreset_MWI),
    MWI_ENTRY(SetExternalClosedLoopEnabled, SetExternalClosedLoopEnabled_MWI),
};
constexpr Entry kAlignView = MWI_ENTRY(SetAlignViewIndicator, SetAlignViewIndicator_MWI);
constexpr Entry kConfigFile = MWI_ENTRY(GetConfigurationFile, GetConfigurationFile_MWI);
#undef MWI_ENTRY

void*& slot(const Entry& e) { return *reinterpret_cast<void**>(reinterpret_cast<char*>(&lib().ep) + e.offset); }

// Looks one entry point up; true when bound.
bool look_up(const Entry& e) {
  slot(e) = dlsym(lib().handle, e.name);
  return slot(e) != nullptr;
}

template <size_t N>
bool look_up_group(const Entry (&group)[N]) {
  bool all = true;
  for (const Entry& e : group) all = look_up(e) && all;
  return all;
}
template <size_t N>
void clear_group(const Entry (&group)[N]) {
  for (const Entry& e : group) slot(e) = nullptr;
}

void unload() {
  if (lib().handle) dlclose(lib().handle);
  lib().handle = nullptr;
  mc_tsx_clear_entry_points();
}

struct CodeRow {
  int32_t code;
  int error;
};
constexpr CodeRow kCodes[] = {
    {0, 0}, {12, ERR_MC_AXIS_BUSY}, {17, ERR_MC_NO_HOME}, {18, ERR_MC_AXIS_AT_LIMIT},
    {19, ERR_MC_AXIS_AT_LIMIT}, {21, ERR_MC_KILL_SWITCH}, {22, ERR_MC_JOYSTICK_ENABLE},
    {256, ERR_MC_COMM}, {275, ERR_MC_COMM}, {267, ERR_MC_AXIS_INACTIVE}, {268, ERR_MC_CONFIG},
    {269, ERR_MC_CONFIG}, {270, ERR_MC_CONFIG}, {271, ERR_MC_NEEDS_RESET}, {274, ERR_MC_NEEDS_RESET},
    {276, ERR_CAN_NODE_NOT_AVAIL}, {277, ERR_MC_CONFIRM_INIT}, {278, ERR_MC_CONFIG_MISSING},
    {279, ERR_MC_CONFIG_CORRUPT},
};

const char* error_text(int64_t handle) {
  const char* t = lib().ep.GetErrorString ? lib().ep.GetErrorString(handle) : nullptr;
  return t ? t : "";
}

// After a failed opening and on closing the system's own CAN layer takes the bridge's events back.
void give_can_events_back(sysInfo* si) {
  if (!si || si->board_type != kBoardCan) return;
  const bool ok = mc_tsx_can_hooks.register_events && mc_tsx_can_hooks.register_events(si, 1) == 0;
  tb_printf(ok ? "TS registered for processing of CAN events\n" : "Error registering for TS processing of CAN events\n");
}

int has_event(intptr_t handle) {
  return lib().ep.HasEvent ? lib().ep.HasEvent(handle) != 0 : 0;
}

}  // namespace tsx_library_local

const MwiEntryPoints& mc_tsx_entry_points() { return tsx_library_local::lib().ep; }

void mc_tsx_set_library(const char* name_or_path) { tsx_library_local::lib().name = name_or_path ? name_or_path : kMwiLibraryName; }

void mc_tsx_clear_entry_points() { tsx_library_local::lib().ep = MwiEntryPoints{}; }

int mc_tsx_map_error(int32_t code) {
  for (const tsx_library_local::CodeRow& r : tsx_library_local::kCodes)
    if (r.code == code) return r.error;
  return ERR_MC_MISC;
}

int mc_tsx_load_library() {
  tsx_library_local::Library& l = tsx_library_local::lib();
  const char* file = l.name.c_str();
  l.handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!l.handle) {
    tb_printf("Error: %d in loading Tessaray 10 Motion library %s.\n", errno ? errno : ENOENT, file);
    mc_tsx_clear_entry_points();
    return ERR_TSX_NO_DLL;
  }
  bool missing = false;
  for (const tsx_library_local::Entry& e : tsx_library_local::kRequired) {
    if (look_up(e) || e.offset == tsx_library_local::kGetPositionOffset) continue;
    tb_printf("Error: %d in loading %s from %s.\n", ENOENT, e.name, file);
    missing = true;
  }
  if (missing) {
    tsx_library_local::unload();
    return ERR_TSX_FUNCTION_MAP;
  }
  const bool pair = look_up_group(tsx_library_local::kPositionPair);
  if (!l.ep.GetPosition && !pair) {
    tb_printf("Error: missing GetPosition_MWI or (GetActualPosition_MWI and GetCommandedPosition_MWI) functions from %s.\n",
              file);
    tsx_library_local::unload();
    return ERR_TSX_FUNCTION_MAP;
  }
  if (!look_up_group(tsx_library_local::kCanEvents)) {
    tb_printf("Warning: Motion DLL does not support CAN event notification pass-through.\n");
    tb_printf("         Tessaray may not behave as expected if CAN events are used.\n");
    clear_group(tsx_library_local::kCanEvents);
  }
  if (!look_up_group(tsx_library_local::kClosedLoop)) {
    tb_printf("Info: Motion DLL does not support axis with external closed loop or DMI position instrument\n");
    clear_group(tsx_library_local::kClosedLoop);
  }
  if (!look_up(tsx_library_local::kAlignView))
    tb_printf("Info: Motion DLL does not support setting the align/view indicator on the pendent\n");
  if (!look_up(tsx_library_local::kConfigFile))
    tb_printf("Info: Motion DLL does not support getting the effective motion configuration file\n");
  // The device-event multiplexer asks the library whether the controller has news.
  dev_set_motion_event_hook(tsx_library_local::has_event);
  return 0;
}

int mc_open_comm_tsx_threaded(sysInfo* si, const char* device, uint8_t startup, uint8_t) {
  mcOpenCommRequest request{si, device, 0, {false}, startup == 1, 1};
  std::thread worker;
  try {
    worker = std::thread(mc_open_comm_tsx, &request);
  } catch (...) {
    mc_open_comm_tsx(&request);
  }
  while (!request.done.load(std::memory_order_acquire)) {
    tb_flush_events();
    mc_sleep_ms(1000);
  }
  if (worker.joinable()) worker.join();
  return request.result;
}

void mc_open_comm_tsx(mcOpenCommRequest* request) {
  sysInfo* si = request->si;
  mcInfo* mc = mc_system_record(si);
  int err = mc && mc->kind == MC_KIND_TSX ? 0 : ERR_MC_WRONG_MC;
  if (!err) err = mc_tsx_load_library();
  const MwiEntryPoints& ep = tsx_library_local::lib().ep;
  if (!err) {
    ep.InitMotionWrapperInterface();
    if (mc->comm_handle != -1) (void)mc_close_comm_tsx(si, mc);
    int64_t handle = 0;
    const uint8_t* mac = si->can ? si->can->macAddress : nullptr;
    err = mc_tsx_map_error(ep.OpenComm(request->device, mac, &handle, request->startup ? 1 : 0, request->one));
    if (err) {
      tb_printf("mc_open_comm_tsx() error opening %s err=%d\n", request->device, err);
      tb_printf("mc_open_comm_tsx() error message\n%s\n", tsx_library_local::error_text(handle));
      if (err == ERR_MC_KILL_SWITCH) err = ERR_MC_KILL_SWITCH_DURING_INIT;
      else if (err != ERR_MC_CONFIG_CORRUPT && err != ERR_MC_CONFIG_MISSING && err != ERR_MC_CONFIRM_INIT)
        err = ERR_MC_COMM;
    } else {
      mc->comm_handle = handle;
      const char* cfg = ep.GetConfigurationFile ? ep.GetConfigurationFile(handle) : nullptr;
      tb_printf("  Effective motion config file: %s\n", cfg ? cfg : "Unknown - Look in SystemInfo.config");
      if (ep.RegisterCanEvents && mc_tsx_can_hooks.pdo && mc_tsx_can_hooks.emcy &&
          !ep.RegisterCanEvents(handle, mc_tsx_can_hooks.pdo, mc_tsx_can_hooks.emcy))
        tb_printf("mc_open_comm_tsx() failed to register for PDO and EMCY events\n%s\n", tsx_library_local::error_text(handle));
    }
  }
  if (err) tsx_library_local::give_can_events_back(si);
  request->result = err;
  request->done.store(true, std::memory_order_release);
}

int mc_close_comm_tsx(sysInfo* si, mcInfo* mc) {
  if (!mc || mc->kind != MC_KIND_TSX) return ERR_MC_WRONG_MC;
  if (mc->comm_handle == -1) return 0;
  const MwiEntryPoints& ep = tsx_library_local::lib().ep;
  if (ep.UnregisterCanEvents) {
    ep.UnregisterCanEvents(mc->comm_handle);
    if (const char* t = tsx_library_local::error_text(mc->comm_handle); *t)
      tb_printf("mc_close_comm_tsx() error unregistering PDO and EMCY events\n%s\n", t);
  }
  if (int err = mc_tsx_map_error(ep.CloseComm(mc->comm_handle))) return err;
  mc->comm_handle = -1;
  ep.CloseMotionWrapperInterface();
  tsx_library_local::give_can_events_back(si);
  return 0;
}

int mc_flush_comm_tsx(int64_t) { return 0; }

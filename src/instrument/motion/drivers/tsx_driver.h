// The TSX motion driver and its motion-wrapper library: binding the library's entry points by name,
// translating its codes, opening on a worker thread, and the controller operations of the table.
#pragma once
#include <cstdint>

#include "instrument/motion/drivers/tsx_entry_points.h"
#include "instrument/motion/motion.h"

constexpr const char* kMwiLibraryName = "libMotionWrapperInterface.so";

// The bound entry points (none while unbound).
struct MwiEntryPoints {
  CheckForEStopEvent_MWI_t CheckForEStopEvent;
  CloseComm_MWI_t CloseComm;
  CloseMotionWrapperInterface_MWI_t CloseMotionWrapperInterface;
  DisableAxisJoystick_MWI_t DisableAxisJoystick;
  DisableJoystick_MWI_t DisableJoystick;
  DisablePositionReports_MWI_t DisablePositionReports;
  EnableAxisJoystick_MWI_t EnableAxisJoystick;
  EnableJoystick_MWI_t EnableJoystick;
  EnablePositionReports_MWI_t EnablePositionReports;
  FindHome_MWI_t FindHome;
  GetDouble_MWI_t GetAcceleration;
  GetInt32_MWI_t GetAxisError;
  GetInt32_MWI_t GetAxisStatus;
  GetController_MWI_t GetError;
  GetErrorString_MWI_t GetErrorString;
  GetController_MWI_t GetEvent;
  GetByte_MWI_t GetHomeState;
  GetHomeType_MWI_t GetHomeType;
  GetByte_MWI_t GetIsJoystickEnabled;
  GetLabel_MWI_t GetLabel;
  GetInt32_MWI_t GetNodeId;
  GetDouble_MWI_t GetPitch;
  GetDouble_MWI_t GetPosition;
  GetController_MWI_t GetStatus;
  GetDouble_MWI_t GetTravelMax;
  GetDouble_MWI_t GetTravelMin;
  GetDouble_MWI_t GetTravelZero;
  GetDouble_MWI_t GetVelocity;
  HasEvent_MWI_t HasEvent;
  InitMotionWrapperInterface_MWI_t InitMotionWrapperInterface;
  Move_MWI_t Move;
  OpenComm_MWI_t OpenComm;
  SetDouble_MWI_t SetAcceleration;
  SetMoveMode_MWI_t SetMoveMode;
  SetFlag_MWI_t SetPositionReport;
  SetDouble_MWI_t SetVelocity;
  Handle_MWI_t Stop;
  StopAxis_MWI_t StopAxis;
  GetDouble_MWI_t GetActualPosition;
  GetDouble_MWI_t GetCommandedPosition;
  RegisterCanEvents_MWI_t RegisterCanEvents;
  Handle_MWI_t UnregisterCanEvents;
  Generic_MWI_t DmiReset, GetDmiCaptureBufferSize, GetDmiCaptureBuffer, GetDmiPosition, GetDmiPreset,
      GetDmiStatus;
  GetByte_MWI_t GetExternalClosedLoopAmplifierFault, GetExternalClosedLoopEnabled;
  Generic_MWI_t GetIsDmiBufferReady;
  GetByte_MWI_t GetSupportsExternalClosedLoop;
  Generic_MWI_t SetDmiCaptureTrigger, SetDmiPreset;
  SetFlag_MWI_t SetExternalClosedLoopEnabled;
  SetAlignViewIndicator_MWI_t SetAlignViewIndicator;
  GetConfigurationFile_MWI_t GetConfigurationFile;
};
const MwiEntryPoints& mc_tsx_entry_points();

// The library file to load (null: kMwiLibraryName), for the simulation's variants.
void mc_tsx_set_library(const char* name_or_path);
int mc_tsx_load_library();
void mc_tsx_clear_entry_points();
int mc_tsx_map_error(int32_t code);

// What the CAN layer gives the TSX library while it owns the bridge, and the layer's own event
// registration that takes the bridge back; none until the CAN layer installs them.
struct mcTsxCanHooks {
  MwiCanPdoFn pdo;
  MwiCanEmcyFn emcy;
  int (*register_events)(sysInfo* si, int on);
};
extern mcTsxCanHooks mc_tsx_can_hooks;

// The open request handed to the worker; it lives on the waiting thread's stack. The worker
// opens the controller and writes the result, then sets the request's done flag (an atomic,
// released); the waiting thread only keeps the program's events flowing until it sees the flag,
// then reads the result and joins the worker.
struct mcOpenCommRequest;
int mc_open_comm_tsx_threaded(sysInfo* si, const char* device, uint8_t startup, uint8_t clear_errors);
void mc_open_comm_tsx(mcOpenCommRequest* request);
int mc_close_comm_tsx(sysInfo* si, mcInfo* mc);
int mc_flush_comm_tsx(int64_t handle);

// Fills the table slots and the communication table with the TSX operations.
void mc_tsx_bind(mcDriverTable* table, mcCommTable* comm);
int mc_update_home_states_tsx(mcInfo* mc);
int mc_tsx_read_event(mcInfo* mc, int32_t* event);

// The entry points of the motion-wrapper library behind the TSX controller, as the program calls
// them after looking them up by name. Shared with the simulated library so both sides agree on
// every signature. Each returns 0 on success or the library's own code.
#pragma once
#include <cstdint>

extern "C" {
// The CAN layer's handlers that the library calls from its own threads while it owns the bridge.
typedef void (*MwiCanPdoFn)(const void* message);
typedef void (*MwiCanEmcyFn)(const void* message);

typedef int32_t (*CheckForEStopEvent_MWI_t)(int64_t handle);
typedef int32_t (*CloseComm_MWI_t)(int64_t handle);
typedef int32_t (*CloseMotionWrapperInterface_MWI_t)();
typedef int32_t (*DisableAxisJoystick_MWI_t)(int64_t handle, int16_t axis);
typedef int32_t (*DisableJoystick_MWI_t)(int64_t handle);
typedef int32_t (*DisablePositionReports_MWI_t)(int64_t handle);
typedef int32_t (*EnableAxisJoystick_MWI_t)(int64_t handle, int16_t axis);
typedef int32_t (*EnableJoystick_MWI_t)(int64_t handle);
typedef int32_t (*EnablePositionReports_MWI_t)(int64_t handle);
typedef int32_t (*FindHome_MWI_t)(int64_t handle, int16_t axis);
typedef int32_t (*GetDouble_MWI_t)(int64_t handle, int16_t axis, double* value);
typedef int32_t (*GetInt32_MWI_t)(int64_t handle, int16_t axis, int32_t* value);
typedef int32_t (*GetByte_MWI_t)(int64_t handle, int16_t axis, uint8_t* value);
typedef int32_t (*GetLabel_MWI_t)(int64_t handle, int16_t axis, char* label);
typedef int32_t (*GetHomeType_MWI_t)(int64_t handle, int16_t axis, int16_t* type);
typedef int32_t (*GetController_MWI_t)(int64_t handle, int32_t* value);
typedef const char* (*GetErrorString_MWI_t)(int64_t handle);
typedef int32_t (*HasEvent_MWI_t)(int64_t handle);
typedef int32_t (*InitMotionWrapperInterface_MWI_t)();
typedef int32_t (*Move_MWI_t)(int64_t handle, int16_t axis, int32_t counts);
typedef int32_t (*OpenComm_MWI_t)(const char* device, const uint8_t* bridge_mac, int64_t* handle,
                                  uint8_t startup, int32_t one);
typedef int32_t (*SetDouble_MWI_t)(int64_t handle, int16_t axis, double value);
typedef int32_t (*SetMoveMode_MWI_t)(int64_t handle, int16_t axis, int16_t mode);
typedef int32_t (*SetFlag_MWI_t)(int64_t handle, int16_t axis, uint8_t flag);
typedef int32_t (*Handle_MWI_t)(int64_t handle);
typedef int32_t (*StopAxis_MWI_t)(int64_t handle, int16_t axis);
typedef int32_t (*RegisterCanEvents_MWI_t)(int64_t handle, MwiCanPdoFn pdo, MwiCanEmcyFn emcy);
typedef int32_t (*SetAlignViewIndicator_MWI_t)(int64_t handle, uint8_t flag);
typedef const char* (*GetConfigurationFile_MWI_t)(int64_t handle);
// The DMI entry points are bound as a group for the position instrument; their calls come with it.
typedef int32_t (*Generic_MWI_t)();
}

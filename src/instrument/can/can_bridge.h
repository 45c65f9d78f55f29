// The CANopen bridge of the CAN board: the bridge library bound by name, its statuses as the
// program's error numbers, the search for the bridge on the network and for a node on the bus,
// and the bridge's power check.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "instrument/can/can_library.h"

// Node numbers of the instrument's nodes.
enum : uint8_t {
  CAN_NODE_ID_RAMP = 127,
  CAN_NODE_ID_LED = 61,
  CAN_NODE_ID_TRIPLEPZT = 62,
  CAN_NODE_ID_BRUSHMOTOR = 63,
  CAN_NODE_ID_LARGEAP = 52,
  CAN_NODE_ID_WAND = 72,
  CAN_NODE_ID_WAND2 = 73,
  CAN_NODE_ID_DD_ZOOM = 70,
  CAN_NODE_ID_DD_RS = 68,
  CAN_NODE_ID_FOCUS_NDW = 64,
  CAN_NODE_ID_AUX_MOTOR = 66,
};

// The bound entries; all null until can_bind_library succeeds.
struct canLibrary {
  CAN_EnumerateBridges_t EnumerateBridges;
  CAN_Connect_t Connect;
  CAN_Disconnect_t Disconnect;
  CAN_GetFirmwareVersion_t GetFirmwareVersion;
  CAN_GetBridgeConfiguration_t GetBridgeConfiguration;
  CAN_SetBridgeConfiguration_t SetBridgeConfiguration;
  CAN_GetLastBridgeError_t GetLastBridgeError;
  CAN_ResetBridge_t ResetBridge;
  CAN_EnumerateNodes_t EnumerateNodes;
  CAN_FindNode_t FindNode;
  CAN_GetNodeState_t GetNodeState;
  CAN_SDORead_t SDORead;
  CAN_SDOWrite_t SDOWrite;
  CAN_RegisterPDO_t RegisterPDO;
  CAN_UnregisterPDOs_t UnregisterPDOs;
  CAN_GetPDO_t GetPDO;
  CAN_RegisterEvents_t RegisterEvents;
  CAN_VersionResource_t VersionResource;  // optional
};
const canLibrary& can_lib();
bool can_library_bound();

// The file to load (null: kCanLibraryName), for the simulation's variants; unbinds.
void can_set_library(const char* name_or_path);
// Loads the library once: 0, ERR_ACQ_MISSING_DLL when it cannot be loaded, ERR_ACQ_INVALID_DLL
// when an entry is missing (nothing stays bound then).
int can_bind_library();
void can_unbind_library();
// The library file's version resource: both outputs stay as they were without one.
void can_read_dll_version(int32_t* major, int32_t* minor);

int can_err_to_errno(int32_t status);
// The pause between two tries at the bridge or a node: the instrument's sleep, then the user
// interface drains its events so that the program stays responsive while it waits.
void can_pause_ms(int32_t ms);

int find_bridge(canInfo* can);
bool find_node(uint8_t node, const char* name);
bool wait_for_node_operational(uint8_t node, const char* name);
bool get_operational_node(sysInfo* si, uint8_t node, const char* name, uint32_t* product);
int can_check_bridge_status(sysInfo* si);
int can_reset_bridge(sysInfo* si);

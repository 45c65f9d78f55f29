// The CANopen bridge library as the program calls it after looking its entries up by name, and the
// records whose layout the library fixes. Shared with the simulated library so both sides agree on
// every signature. Every entry answers a status: 1 success, -1 .. -6 failures.
#pragma once
#include <cstdint>

constexpr const char* kCanLibraryName = "libQuorCANopen.so";
constexpr const char* kCanModuleName = "QuorCANopen";

enum : int32_t {
  kCanOk = 1,
  kCanFailed = -1,
  kCanNotConnected = -2,
  kCanTimeout = -3,
  kCanTransmission = -4,
  kCanBufferTooSmall = -5,
  kCanNoPdo = -6,
};
constexpr uint8_t kCanNodePresent = 2;  // node state: present, found or operational
constexpr int kCanBridgeEntryBytes = 10;  // 4 address bytes, 6 MAC bytes
constexpr int kCanBridgeRoom = 127;

extern "C" {
// A received process-data message: COB-ID (node in bits 0-6, function code in bits 7-10), two
// words of the library, the 8 data bytes.
struct canPdoMsg {
  uint32_t cobId;
  uint32_t word[2];
  uint8_t data[8];
};
static_assert(sizeof(canPdoMsg) == 20);

// An emergency message: the emergency callback's two values, its 12 data bytes and its byte.
struct canEmcyMsg {
  uint32_t value[2];
  uint8_t data[12];
  uint8_t code;
  uint8_t pad[3];
};
static_assert(sizeof(canEmcyMsg) == 24);

// What a service-data transfer did: bytes transferred, SDO result (1 = success), abort code.
struct canSdoStatus {
  uint32_t size;
  int32_t result;
  uint32_t abortCode;
};

typedef void (*CanPdoCallback)(int32_t count, int32_t overrun);
typedef void (*CanEmcyCallback)(uint32_t value1, uint32_t value2, const uint8_t* data12, uint8_t code);

typedef int32_t (*CAN_EnumerateBridges_t)(uint8_t* entries, int32_t room);
typedef int32_t (*CAN_Connect_t)(uint32_t address);
typedef int32_t (*CAN_Disconnect_t)();
typedef int32_t (*CAN_GetFirmwareVersion_t)(uint8_t* major, uint8_t* minor);
typedef int32_t (*CAN_GetBridgeConfiguration_t)(uint8_t* node, uint32_t* bit_rate);
typedef int32_t (*CAN_SetBridgeConfiguration_t)(uint8_t node, uint32_t bit_rate);
typedef int32_t (*CAN_GetLastBridgeError_t)(uint32_t* error);
typedef int32_t (*CAN_ResetBridge_t)();
typedef int32_t (*CAN_EnumerateNodes_t)(uint8_t* states128);
typedef int32_t (*CAN_FindNode_t)(uint8_t node, uint8_t* state);
typedef int32_t (*CAN_GetNodeState_t)(uint8_t node, uint8_t* state);
typedef int32_t (*CAN_SDORead_t)(uint8_t node, uint16_t index, uint8_t sub, void* buffer, uint32_t size,
                                 canSdoStatus* status);
typedef int32_t (*CAN_SDOWrite_t)(uint8_t node, uint16_t index, uint8_t sub, const void* buffer, uint32_t size,
                                  canSdoStatus* status);
typedef int32_t (*CAN_RegisterPDO_t)(const canPdoMsg* pdo);
typedef int32_t (*CAN_UnregisterPDOs_t)();
typedef int32_t (*CAN_GetPDO_t)(canPdoMsg* pdo);
typedef int32_t (*CAN_RegisterEvents_t)(CanPdoCallback pdo, CanEmcyCallback emcy);
// The module's version resource: the product version's most significant word (major in the high,
// minor in the low 16 bits). A library without one does not export it.
typedef uint32_t (*CAN_VersionResource_t)();
}

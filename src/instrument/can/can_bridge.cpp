/*
 * Loads the bridge library into one process-wide binding and builds the bridge search, the node
 * checks, the power check and the reset on its entries. These call straight through can_lib(), so
 * can_bind_library must have succeeded first: until then the entries are null. Failures are
 * printed where they are found, and callers get an error number or false.
 */
#include "instrument/can/can_bridge.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/system/timer.h"
#include "instrument/board_link.h"
#include "instrument/can/can_registers.h"
#include "instrument/library_binding.h"

namespace {

// A non-null handle is the mark of a bound library, and lib is filled and cleared together with
// it. The name outlives an unbind, so the next bind loads the same file again.
struct CanBinding {
  std::string name = kCanLibraryName;
  void* handle = nullptr;
  canLibrary lib{};
};
CanBinding& can_binding() {
  static CanBinding b;
  return b;
}

// Pairs an exported name with the place of its pointer in canLibrary: CAN_ENTRY(Connect) gives
// "CAN_Connect" and the offset of Connect. An entry listed here is required for the bind;
// VersionResource is optional and therefore looked up apart.
#define CAN_ENTRY(n) {"CAN_" #n, offsetof(canLibrary, n)}
constexpr libEntry kCanEntries[] = {
    CAN_ENTRY(EnumerateBridges), CAN_ENTRY(Connect),        CAN_ENTRY(Disconnect),
    CAN_ENTRY(GetFirmwareVersion), CAN_ENTRY(GetBridgeConfiguration), CAN_ENTRY(SetBridgeConfiguration),
    CAN_ENTRY(GetLastBridgeError), CAN_ENTRY(ResetBridge),   CAN_ENTRY(EnumerateNodes),
    CAN_ENTRY(FindNode),          CAN_ENTRY(GetNodeState),  CAN_ENTRY(SDORead),
    CAN_ENTRY(SDOWrite),          CAN_ENTRY(RegisterPDO),   CAN_ENTRY(UnregisterPDOs),
    CAN_ENTRY(GetPDO),            CAN_ENTRY(RegisterEvents),
};
#undef CAN_ENTRY

constexpr struct {
  int32_t status;
  int error;
} kStatusErrors[] = {
    {kCanOk, 0},
    {kCanFailed, ERR_CAN_ERROR},
    {kCanNotConnected, ERR_CAN_NOT_CONNECTED},
    {kCanTimeout, ERR_CAN_TIMEOUT},
    {kCanTransmission, ERR_CAN_TCP_TRANSMISSION_ERROR},
    {kCanBufferTooSmall, ERR_CAN_BUFFER_TOO_SMALL},
    {kCanNoPdo, ERR_CAN_NO_PDO},
};

}  // namespace

void can_pause_ms(int32_t ms) {
  inst_sleep_ms(ms);
  tb_flush_events();
}

const canLibrary& can_lib() { return can_binding().lib; }
bool can_library_bound() { return can_binding().handle != nullptr; }

// Unbinding comes first because can_bind_library returns at once while a handle is held and would
// keep the old file.
void can_set_library(const char* name_or_path) {
  can_unbind_library();
  can_binding().name = name_or_path ? name_or_path : kCanLibraryName;
}

// The table is cleared in place, so a reference obtained earlier from can_lib() sees null entries
// too, not pointers into a closed library.
void can_unbind_library() {
  CanBinding& b = can_binding();
  if (b.handle) dlclose(b.handle);
  b.handle = nullptr;
  b.lib = canLibrary{};
}

int can_bind_library() {
  CanBinding& b = can_binding();
  if (b.handle) return 0;
  // The entries are gathered in locals and stored after success, so a failed bind leaves the
  // binding empty and can be tried again.
  canLibrary lib{};
  void* handle = nullptr;
  if (int err = inst_bind_library("can_bind_library", b.name.c_str(), kCanEntries, std::size(kCanEntries), &lib, &handle))
    return err;
  lib.VersionResource = reinterpret_cast<CAN_VersionResource_t>(dlsym(handle, "CAN_VersionResource"));
  b.handle = handle;
  b.lib = lib;
  return 0;
}

void can_read_dll_version(int32_t* major, int32_t* minor) {
  const canLibrary& lib = can_lib();
  if (!lib.VersionResource) return;
  // The upper 16 bits are the major number and the lower 16 the minor: 0x00020005 gives 2 and 5.
  const uint32_t v = lib.VersionResource();
  *major = int32_t(v >> 16);
  *minor = int32_t(v & 0xFFFF);
}

int can_err_to_errno(int32_t status) {
  for (const auto& row : kStatusErrors)
    if (row.status == status) return row.error;
  return ERR_UNKNOWN;
}

int find_bridge(canInfo* can) {
  const char* op = "find_bridge";
  char mac[32];
  const uint8_t* m = can->macAddress;
  std::snprintf(mac, sizeof mac, "%2.2X %2.2X %2.2X %2.2X %2.2X %2.2X", m[0], m[1], m[2], m[3], m[4], m[5]);
  std::memset(can->ipAddress, 255, sizeof can->ipAddress);
  uint8_t entries[kCanBridgeRoom * kCanBridgeEntryBytes];
  // Another try is made when bridges answered but none had our MAC address. A failed enumeration
  // or an empty network returns at once, without the 2 s pauses.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const int32_t n = can_lib().EnumerateBridges(entries, kCanBridgeRoom);
    if (n == -1 || n <= 0) {
      tb_printf_ts(n == 0 ? "%s: CAN_EnumerateBridges found no CAN bridges\n" : "%s: CAN_EnumerateBridges failed\n", op);
      return ERR_CAN_FINDING_BRIDGE;
    }
    for (int i = 0; i < n && i < kCanBridgeRoom; ++i) {
      const uint8_t* e = entries + i * kCanBridgeEntryBytes;
      // An entry starts with the four IP bytes, followed by the six bytes of the MAC address.
      if (std::memcmp(e + 4, can->macAddress, 6) != 0) continue;
      std::memcpy(can->ipAddress, e, 4);
      const uint8_t* ip = can->ipAddress;
      tb_printf_ts("Found CAN bridge\n");
      tb_printf_ts("MAC address: %s\n", mac);
      tb_printf_ts("IP  address: %d.%d.%d.%d\n", ip[0], ip[1], ip[2], ip[3]);
      return 0;
    }
    if (attempt < 3) can_pause_ms(2000);
  }
  tb_printf_ts("CAN bridge with MAC address %s not found on network\n", mac);
  return ERR_CAN_MACADDRESS_ERROR;
}

bool find_node(uint8_t node, const char* name) {
  uint8_t state = 0;
  const int32_t status = can_lib().FindNode(node, &state);
  if (status != kCanOk) {
    tb_printf_ts("%s: Error finding node %s: CAN_FindNode canErr = %d\n", "find_node", name, status);
    return false;
  }
  if (state != kCanNodePresent) {
    tb_printf_ts("%s: Error finding node %s: CAN_FindNode status = %d\n", "find_node", name, state);
    return false;
  }
  return true;
}

// Polls up to 10 times with 200 ms between polls, so a node that never comes up costs about 1.8 s
// of pauses. A failing call ends the wait at once, as a node in another state does not.
bool wait_for_node_operational(uint8_t node, const char* name) {
  const char* op = "wait_for_node_operational";
  uint8_t state = 0;
  for (int poll = 0; poll < 10; ++poll) {
    if (poll) can_pause_ms(200);
    const int32_t status = can_lib().GetNodeState(node, &state);
    if (status != kCanOk) {
      tb_printf_ts("%s: Error waiting for node %s operational: CAN_GetNodeState canErr = %d\n", op, name, status);
      return false;
    }
    if (state == kCanNodePresent) return true;
  }
  tb_printf_ts("%s: Timeout waiting for node %s operational: CAN_GetNodeState status = %d\n", op, name, state);
  return false;
}

bool get_operational_node(sysInfo* si, uint8_t node, const char* name, uint32_t* product) {
  if (!find_node(node, name) || !wait_for_node_operational(node, name)) return false;
  if (int err = can_read_productID(si, node, product)) {
    tb_printf_ts("%s: Error getting node %s product ID: %s\n", "get_operational_node", name, tb_err_name(err));
    return false;
  }
  return true;
}

int can_check_bridge_status(sysInfo* si) {
  if (si->board_type != kBoardCan) return ERR_WRONG_INSTR_BOARD;
  uint8_t status = 0;
  if (int err = can_read_bridge_status(si, &status)) return err;
  const char* fault = nullptr;
  // Bit 3 is set when the external supply is good, while bits 2 and 1 are set on a trip. Status
  // 0x08 is therefore no fault, 0x0C the -12V trip, and 0x00 the external fault, which is tested
  // first and hides the others.
  if (!(status & 8)) fault = "Bridge Status: External 12V power fault\n";
  else if (status & 4) fault = "Bridge Status: -12V power trip\n";
  else if (status & 2) fault = "Bridge Status: +12V power trip\n";
  if (!fault && (si->triplePztAvail || si->largeApAvail)) {
    // The index is the bit number in the flags, and the lowest bit with a text wins. Bit 3 has
    // none and is passed over: flags 0x18 report the under-voltage of bit 4.
    static constexpr const char* kPztFaults[7] = {
        "Triple PZT node: Large aperture channel A fault\n", "Triple PZT node: Large aperture channel B fault\n",
        "Triple PZT node: Large aperture channel C fault\n", nullptr,
        "Triple PZT node: High voltage supply under-voltage fault\n",
        "Triple PZT node: High voltage supply over-voltage fault\n", "Triple PZT node: VSync lost\n"};
    uint8_t flags = 0;
    if (int err = can_read_pztramp_errchk(si, &flags)) return err;
    for (int bit = 0; bit < 7 && !fault; ++bit)
      if (kPztFaults[bit] && (flags & (1u << bit))) fault = kPztFaults[bit];
  }
  if (!fault) return 0;
  tb_printf_ts("%s", fault);
  return ERR_INST_POWER;
}

int can_reset_bridge(sysInfo* si) {
  if (si->board_type != kBoardCan) return ERR_WRONG_INSTR_BOARD;
  const int32_t status = can_lib().ResetBridge();
  if (status == kCanOk) return 0;
  tb_printf("CAN_ResetBridge canErr %d\n", status);
  return ERR_HW_FAIL;
}

#include "instrument/boards/register_access.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/boards/register_bus_entry.h"
#include "instrument/library_binding.h"

namespace {

constexpr int32_t kFileNotFound = 2;  // the platform's code for a device that is not there

struct Bus {
  RegBusOpen_t Open = nullptr;
  RegBusClose_t Close = nullptr;
  RegBusControl_t Control = nullptr;
};

struct RegBusBinding {
  std::string name;
  void* handle = nullptr;
  Bus bus;
};
RegBusBinding& regbus_binding() {
  static RegBusBinding b;
  return b;
}

const libEntry kRegBusEntries[] = {
    {"RegBusOpen", offsetof(Bus, Open)},
    {"RegBusClose", offsetof(Bus, Close)},
    {"RegBusControl", offsetof(Bus, Control)},
};

// The back end, bound on first use; null when none is configured or it cannot be bound.
const Bus* bus() {
  RegBusBinding& b = regbus_binding();
  if (b.handle) return &b.bus;
  if (b.name.empty()) return nullptr;
  Bus bound{};
  void* h = nullptr;
  if (inst_bind_library("rtio_open", b.name.c_str(), kRegBusEntries, std::size(kRegBusEntries), &bound, &h)) return nullptr;
  b.handle = h, b.bus = bound;
  return &b.bus;
}

int failed(const char* who, int32_t code, int error) {
  tb_printf("%s failed: win_err = %d\n", who, int(code));
  return error;
}

}  // namespace

void rtio_set_bus_library(const char* name_or_path) {
  RegBusBinding& b = regbus_binding();
  if (b.handle) dlclose(b.handle);
  b = RegBusBinding{};
  b.name = name_or_path ? name_or_path : "";
}

int rtio_open(int unit, int32_t* handle) {
  *handle = -1;
  char device[32];
  std::snprintf(device, sizeof device, "\\\\.\\RUZavu%d", unit);
  const Bus* b = bus();
  const int32_t code = b ? b->Open(device, handle) : kFileNotFound;
  if (code == 0 && *handle != -1) return 0;
  *handle = -1;
  return failed("rtio_open", code ? code : kFileNotFound, ERR_CANT_OPEN_FILE);
}

int rtio_close(int32_t* handle) {
  if (*handle == -1) return ERR_INVALID_PARAM;
  const Bus* b = bus();
  const int32_t code = b ? b->Close(*handle) : kFileNotFound;
  if (code) return failed("rtio_close", code, ERR_CANT_CLOSE_DEVICE);
  *handle = -1;
  return 0;
}

int rtio_in_out(int direction, int32_t handle, uint32_t offset, uint32_t* value, int width) {
  if (handle == -1 || (width != 1 && width != 2 && width != 4)) return ERR_INVALID_PARAM;
  const uint32_t by_width = width == 1 ? 1 : width == 2 ? 2 : 3;
  regBusRequest request{direction == 1 ? by_width + 3 : by_width, offset, direction == 1 ? *value : 0};
  regBusRequest answer{};
  uint32_t returned = 0;
  const Bus* b = bus();
  const int32_t code = b ? b->Control(handle, kRegBusIoControl, &request, sizeof request, &answer, sizeof answer,
                                      &returned)
                         : kFileNotFound;
  if (code) return failed("rtio_in_out", code, ERR_RTIO);
  if (direction != 1) *value = answer.value;
  return 0;
}

int rtio_out_byte(int32_t handle, uint32_t offset, uint32_t value) {
  uint32_t v = value & 0xFF;
  return rtio_in_out(1, handle, offset, &v, 1);
}
int rtio_out_word(int32_t handle, uint32_t offset, uint32_t value) {
  uint32_t v = value & 0xFFFF;
  return rtio_in_out(1, handle, offset, &v, 2);
}
int rtio_out_dword(int32_t handle, uint32_t offset, uint32_t value) { return rtio_in_out(1, handle, offset, &value, 4); }

int rtio_in_byte(int32_t handle, uint32_t offset, uint8_t* value) {
  uint32_t v = 0;
  const int e = rtio_in_out(0, handle, offset, &v, 1);
  if (!e) *value = uint8_t(v);
  return e;
}
int rtio_in_word(int32_t handle, uint32_t offset, uint16_t* value) {
  uint32_t v = 0;
  const int e = rtio_in_out(0, handle, offset, &v, 2);
  if (!e) *value = uint16_t(v);
  return e;
}
int rtio_in_dword(int32_t handle, uint32_t offset, uint32_t* value) { return rtio_in_out(0, handle, offset, value, 4); }

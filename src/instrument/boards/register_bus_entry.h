// The register-bus back end the board register access talks to in place of the instrument
// board's kernel driver: a shared library named by the configuration, exporting the driver's three
// calls by name. Each answers 0 or the platform's error code for the failure.
#pragma once
#include <cstdint>

// The driver's I/O control code of a register access (device type 40010, function 2560,
// buffered, any access).
constexpr uint32_t kRegBusIoControl = 0x9C4A2800;

// One register access as the driver takes it and gives it back: the operation (1-3 read a byte,
// a 16-bit or a 32-bit word; 4-6 write them), the register offset, and the value written or read.
struct regBusRequest {
  uint32_t operation;
  uint32_t offset;
  uint32_t value;
};
static_assert(sizeof(regBusRequest) == 12);

extern "C" {
// Opens an existing device by its path ("\\.\RUZavu0" for unit 0); *handle is not -1 on success.
using RegBusOpen_t = int32_t (*)(const char* device, int32_t* handle);
using RegBusClose_t = int32_t (*)(int32_t handle);
// Sends in_bytes and receives up to out_bytes, *returned of them.
using RegBusControl_t = int32_t (*)(int32_t handle, uint32_t code, const void* in, uint32_t in_bytes, void* out,
                                    uint32_t out_bytes, uint32_t* returned);
}

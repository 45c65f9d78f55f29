// The GPIB interface library as the program calls it after looking its entries up by name, shared
// with the simulated library. Each call leaves the calling thread's status word (bit 15 the error
// bit), error code and byte count to be read with the three Thread* entries.
#pragma once
#include <cstdint>

constexpr const char* kGpibLibraryName = "libni4882.so";
constexpr int32_t kGpibErrorBit = 0x8000;

extern "C" {
typedef int32_t (*ibdev_t)(int32_t board, int32_t primary, int32_t secondary, int32_t timeout_code, int32_t eot,
                           int32_t eos);
typedef int32_t (*ibclr_t)(int32_t ud);
typedef int32_t (*ibwrt_t)(int32_t ud, const void* buffer, int64_t count);
typedef int32_t (*ibrd_t)(int32_t ud, void* buffer, int64_t count);
typedef int32_t (*ibonl_t)(int32_t ud, int32_t online);
typedef int32_t (*ThreadIbsta_t)();
typedef int32_t (*ThreadIberr_t)();
typedef int64_t (*ThreadIbcnt_t)();
}

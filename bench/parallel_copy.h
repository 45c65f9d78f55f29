// A plain copy of a block of bytes spread over the shared workers in bands of 64 kB: the least a
// pass that reads those bytes and writes as many costs on the threads the workers have, the
// memory-bandwidth bound that a threaded kernel's speed-up is measured against.
#pragma once
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "core/system/parallel_bands.h"

namespace bench {

inline void parallel_copy(const void* from, void* to, size_t bytes) {
  constexpr size_t kBand = size_t(64) << 10;
  const int32_t bands = int32_t((bytes + kBand - 1) / kBand);
  auto copy = [&](int32_t first, int32_t end) {
    const size_t a = size_t(first) * kBand, b = std::min(bytes, size_t(end) * kBand);
    std::memcpy(static_cast<char*>(to) + a, static_cast<const char*>(from) + a, b - a);
  };
  u_parallel_bands(bands, 1, copy);
}

}  // namespace bench

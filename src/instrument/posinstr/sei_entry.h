// The entry points of the encoder bus's driver library, bound by name, shared with the simulated
// library. Every call answers 0 on success, except IsInitialized (non-zero when the bus is up).
#pragma once
#include <cstdint>

extern "C" {
using InitializeSEI_t = int32_t (*)(int32_t sei, int32_t mode);
using IsInitialized_t = int32_t (*)();
using CloseSEI_t = int32_t (*)();
using ResetSEI_t = int32_t (*)();
using ED2SetOrigin_t = int32_t (*)(int32_t sei);
using ED2GetPosition1_t = int32_t (*)(int32_t sei, float* position);
using ED2GetPosition2_t = int32_t (*)(int32_t sei, float* position);
using ED2SetPosition1_t = int32_t (*)(int32_t sei, float position);
using ED2SetPosition2_t = int32_t (*)(int32_t sei, float position);
}

// The initialisation modes: the ordinary start, and the start after a reset was forced.
constexpr int32_t kSeiModeNormal = 44, kSeiModeAfterReset = 4;

// The numbers of the error messages that several cells report through their model ("errorNum:").
#pragma once
#include <cstdint>

inline constexpr int32_t kMsgApertureEmpty = 85, kMsgNoPointsInAperture = 86, kMsgCannotCalculate = 171;
inline constexpr int32_t kMsgMasksLoad = 439, kMsgNotInterferometer = 610, kMsgNoIntensity = 613;
inline constexpr int32_t kMsgInvalidParameter = 650, kMsgLateralCalibration = 679, kMsgFringesNotRemoved = 759;
inline constexpr int32_t kMsgNoInstrument = 781, kMsgNoMaskEditor = 806, kMsgOutOfMemory = 809;
inline constexpr int32_t kMsgPressToStop = 908, kMsgAborted = 916, kMsgScriptRecursion = 1034;
inline constexpr int32_t kMsgTestMaskRequired = 1101;

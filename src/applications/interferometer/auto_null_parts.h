// Private to the nulling manager's files: the message numbers, unit keys and settings bits they
// share, the abort and diagnostics questions, and the debug files of the nulling and its
// calibration, which begin with the same processing settings.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/hooks.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "units/unit_functions.h"

struct acqParms;

namespace auto_null_parts {

constexpr int32_t kMicrometers = 18, kMillimeters = 19, kInches = 14, kPerMeter = 115;
constexpr int32_t kMsgInvalidParam = 650, kMsgInternal = 614, kMsgAborted = 916, kMsgLateralCal = 679,
                  kMsgBadFilterWave = 633, kMsgBandNeedsFft = 117, kMsgMaskCamera = 718, kMsgEmptyMask = 363,
                  kMsgPhaseMode = 891, kMsgOneWavelength = 864, kMsgLateralLimit = 47, kMsgZLimit = 52,
                  kMsgNotNulled = 1395;
constexpr int32_t kMsgDoNotTouch = 102, kMsgNullDone = 1157;
constexpr int32_t kPhaseLimit = 1 << 26;
constexpr uint32_t kNullSettings = 0x40, kCalSettings = 0x80;
enum : int32_t { kLowPass = 1, kHighPass = 2, kBandReject = 4 };
enum : int32_t { kAverage = 0, kMedian = 1, kTwoSigma = 2, kFftAuto = 3, kFftFixed = 4 };

inline bool aborted() { return tb_check_abort && tb_check_abort(nullptr); }
inline bool diagnostics() { return startupSettings.diagnosticsEnabled != 0; }
inline bool huge(double v) { return v == HUGE_VAL || v >= DBL_MAX; }

inline double inches(double mm) { return convert_length_units(mm, kMillimeters, kInches); }

// The library error's message, or the message itself.
inline int32_t message_of(int err) { return err ? errorNumToMessage(err) : 0; }

}  // namespace auto_null_parts

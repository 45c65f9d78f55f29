/*
 * Maps an instrument's family and hardware settings to a pair of class names, testing special
 * cases before general ones.
 */
#include "app/calibrator_choice.h"

namespace app {

namespace {
constexpr int kCanBoard = 8;
constexpr CalChoice kOrvane{"OrvaneCal", "OrvaneCalCntrlr"};
constexpr CalChoice kFtp{"FTPCal", "FTPCalCntrlr"};
}  // namespace

CalChoice calibrator_class_choice(CalFamily family, const CalInstrument& inst) {
  switch (family) {
    case CalFamily::kMicroscope: {
      // Order matters: type 22 on board 8 with a zoom changer takes the first pair whatever
      // compatible says; without the changer, compatible and useVexorCal decide.
      const int t = inst.hardwareType;
      if ((t == 0 || t == 22 || t == 31) && inst.boardType == kCanBoard && inst.zoomChangerKind != 0)
        return {"VexorCal2", "VexorCalCntrlr2"};
      if (t == 16) return kFtp;
      if (!inst.compatible && !inst.useVexorCal) return kOrvane;
      return {"VexorCal", "VexorCalCntrlr"};
    }
    case CalFamily::kInterferometer:
      if (inst.compatible && inst.hardwareType == 14) return {"TarnCal", "TarnCalCntrlr"};
      if (inst.compatible && inst.hardwareType == 17) return {"PeraluxCal", "PeraluxCalCntrlr"};
      return kOrvane;
    case CalFamily::kGauge: return kFtp;
    case CalFamily::kMultiSurface: return kOrvane;
    case CalFamily::kOther: break;
  }
  // Reached for kOther, so callers must expect null names.
  return {nullptr, nullptr};
}

}  // namespace app

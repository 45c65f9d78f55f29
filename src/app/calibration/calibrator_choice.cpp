#include "app/calibration/calibrator_choice.h"

#include "app/app.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/object.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/gp_api.h"

namespace app {

namespace {
constexpr CalChoice kOrvane{"OrvaneCal", "OrvaneCalCntrlr"};
constexpr CalChoice kFtp{"FTPCal", "FTPCalCntrlr"};
}  // namespace

CalChoice calibrator_class_choice(CalFamily family, const CalInstrument& inst) {
  switch (family) {
    case CalFamily::kMicroscope: {
      const int t = inst.hardwareType;
      if (t == 0 || t == 22 || t == 31) {
        if (inst.boardType == kBoardCan && inst.zoomChangerKind != 0) return {"VexorCal2", "VexorCalCntrlr2"};
        return {"VexorCal", "VexorCalCntrlr"};
      }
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
  return {nullptr, nullptr};
}

}  // namespace app

rt::Object* App::createCalibrator(int32_t lastType, int32_t chosenType, void* lastInfo, void*) {
  app::CalFamily family = app::CalFamily::kOther;
  if (rt::kind_of_named(this, "VexorApp")) family = app::CalFamily::kMicroscope;
  else if (rt::kind_of_named(this, "OrvaneApp")) family = app::CalFamily::kInterferometer;
  else if (rt::kind_of_named(this, "FTPApp")) family = app::CalFamily::kGauge;
  else if (rt::kind_of_named(this, "KVLApp")) family = app::CalFamily::kMultiSurface;
  app::CalInstrument inst;
  inst.compatible = chosenType != 0;
  // The microscope rows ask of the instrument examined last; the interferometer rows of the one
  // that suits the application.
  inst.hardwareType = family == app::CalFamily::kMicroscope ? lastType : chosenType;
  if (const auto* si = static_cast<const sysInfo*>(lastInfo)) {
    inst.boardType = si->board_type;
    inst.zoomChangerKind = si->zoom;
  }
  // The option gives a microscope application without an instrument the microscope calibrator
  // rather than the interferometer's.
  inst.useVexorCal = startupSettings.diagnosticsEnabled && (startupSettings.diagnosticOptions & kDiagUseVexorCal);
  const app::CalChoice choice = app::calibrator_class_choice(family, inst);
  if (!choice.calibrator) return nullptr;
  // A family whose calibrator class is not in this program has none.
  const rt::Class* cls = rt::class_named(choice.calibrator);
  if (!cls || !cls->respondsTo(rt::sel<"newFrom:">)) return nullptr;
  // The calibrator is a window: without a display that can start (no memory for it) there is none,
  // and the application goes on without lateral calibration.
  if (!gp_isInitialized() && gp_initialize() != 0) return nullptr;
  return cls->perform(rt::sel<"newFrom:">, static_cast<rt::Object*>(this)).obj();
}

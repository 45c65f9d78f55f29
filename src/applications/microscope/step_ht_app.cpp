// The step-height application's calibration of the scanner: a step of known height is measured
// and the ratio of measured to nominal height rescales the system's scan calibration.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/app_host.h"
#include "app/app_cell_values.h"
#include "app/data_prompts.h"
#include "applications/app_families.h"
#include "applications/interferometer/procedure_apps.h"
#include "cells/cell_makers.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "files/ramp_file.h"
#include "instrument/boards/pifoc.h"
#include "instrument/inst_dispatch.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/numeric/num_dc.h"
#include "units/unit_table.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"

namespace {

constexpr int32_t kMsgNoFrameGrabber = 798;
constexpr int32_t kScanMode = 2, kExtendedScan = 999, kRampTypeSelected = 17;
constexpr int32_t kMicroinches = 16, kMicrometers = 17;
constexpr double kLowestScale = 0.85, kHighestScale = 1.15;
constexpr int32_t kStepHtNominalWidth = 12;

constexpr const char* kMetricResults =
    " Auto Step Calibration Results    \n\n  Averages  : %3d \n  Measured  : %9.5f um \n  Nominal   : %9.5f um \n"
    "  Difference: %9.5f um \n  Percent   : %6.2f    %% \n  Scale     :   %7.5f \n";
constexpr const char* kEnglishResults =
    " Auto Step Calibration Results    \n\n  Averages  :  %3d \n  Measured  : %10.4f ui \n  Nominal   : %10.4f ui \n"
    "  Difference: %10.4f ui \n  Percent   :   %6.2f    %% \n  Scale     :     %7.5f \n";
constexpr const char* kSystemQuestion = " OK to change system calibration file \n scale value from %7.5f to %7.5f ? ";
constexpr const char* kRampConfigQuestion = " OK to change ramp config file \n scale value from %7.5f to %7.5f ? ";
constexpr const char* kRampFileQuestion = " OK to change ramp calibration file \n scale value from %7.5f to %7.5f ? ";

ActPC* button(App* app, const char* label, const char* ident, const char* action) {
  auto* a = rt::make<ActPC>();
  a->labelSTR(label)->identSTR(ident);
  a->client(app)->actionSelector(rt::intern(action));
  return a;
}

double step_number_of(App* app, const char* ident) {
  ParamCell* c = app->cellWithIdent(ident);
  return c && c->respondsTo(rt::sel<"number">) ? c->perform(rt::sel<"number">).dbl() : 0;
}

bool ask(const char* question) {
  DataPrompts& p = data_prompts();
  return p.decide && p.decide(question);
}

std::string formatted(const char* format, double a, double b) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The busy cursor for the length of one operation.
struct Busy {
  Busy() { app_host().pushBusy(); }
  ~Busy() { app_host().popBusy(); }
};

// Rewrites the system calibration file with the new scale; the old one comes back when the
// file cannot be written, so memory and disk agree.
int32_t rewriteScale(App* app, sysInfo* si, int which, double scale) {
  const double old = si->scanCal[which];
  si->scanCal[which] = scale;
  const int32_t err = app->updateSysCalFile(si);
  if (err) si->scanCal[which] = old;
  return err;
}

// A file of the ramp directory by a name read from a file: a name that would lead out of the
// directory (a separator, "..") or is empty is refused (an empty answer).
std::string rampDirFile(const char* dir, const char* name) {
  const std::string n = name ? name : "";
  if (n.empty() || n == "." || n.find('/') != std::string::npos || n.find('\\') != std::string::npos ||
      n.find("..") != std::string::npos)
    return {};
  return std::string(dir) + "/" + n;
}

// A refusal in words of its own, reported as the numbered ones are.
App* refuse(App* app, const char* text) {
  app->errorMessageSTR(text);
  userAbortFlag = 1;
  return app;
}

}  // namespace

App* StepHtApp::createActuators() {
  VexorApp::createActuators();
  addActuator(button(this, "Auto Step Cal", "B_AUTO_STEP_CAL", "userAutoStepCal"));
  addActuator(button(this, "Reset Cal", "B_RESET_CAL", "userResetCal"));
  return this;
}

// Only its own five cells, each one of the application's data sets; the ramp-slope map is offered
// in diagnostics mode alone.
App* StepHtApp::createChildren() {
  rt::Object* lateral = units().lateralUnitsConverter();
  rt::Object* height = units().heightUnitsConverter();
  const auto bothConverters = rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">;
  DataCell* iy = procedure::intensity_map(this);
  DataCell* iyProfile =
      iy ? procedure::attach(this, make_cell("IySlcDC", bothConverters, {this, lateral, rt::Value()}), iy,
                             "Intensity Profile")
         : nullptr;
  DataCell* steps = procedure::attach(this, make_cell("StepHtMatDC", bothConverters, {this, lateral, height}), this,
                                      "Steps Map");
  if (steps) steps->dataSelector(rt::sel<"cnmatPtr">);
  DataCell* stepsProfile =
      steps ? procedure::attach(this, make_cell("StepHtSlcDC", bothConverters, {this, lateral, height}), steps) : nullptr;
  DataCell* rampSlope = make_cell("RampSlopeMatDC", rt::sel<"masterModel:">, {this});
  if (rampSlope) {
    rampSlope->dataSelector(rt::sel<"rampSlopeMatPtr">)->dataValidSelector(rt::sel<"rampSlopeDataValid">);
    if (!startupSettings.diagnosticsEnabled) rampSlope->menuKey(0);
    procedure::attach(this, rampSlope, this, "Ramp Slope Map");
  }
  DataCell* made[5] = {iy, iyProfile, steps, stepsProfile, rampSlope};
  for (int k = 0; k < 5; ++k) cells_[k] = made[k];
  return this;
}

rt::OrdCltn* StepHtApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  return procedure::grouped_data_set_menu(op, receiver,
                                          {{"Intensity", {{"Map", cells_[0]}, {"Profile", cells_[1]}}},
                                           {"Steps", {{"Map", cells_[2]}, {"Profile", cells_[3]}}},
                                           {"Ramp Slope", {{"Map", diag ? cells_[4] : nullptr}}}});
}

App* StepHtApp::createParameters() {
  VexorApp::createParameters();
  auto* menu = rt::make<MnuPC>();
  menu->labelSTR("Auto Step Cal")->identSTR("P_AUTO_STEP_CAL");
  addParam(menu);
  avgs_ = rt::make<NumPC>();
  avgs_->labelSTR("Auto Step Cal Avgs:")->identSTR("P_AUTO_STEP_CAL_AVGS");
  avgs_->minNumber(0)->maxNumber(100)->defaultWidth(4)->defaultPrec(0);
  avgs_->number(0);
  menu->addChild(avgs_);
  nominal_ = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kUnitMeters, units().linearUnitsConverter());
  nominal_->labelSTR("Nominal Step Height:")->identSTR("P_NOMINAL_STEP_HEIGHT");
  // Shown in the family's nanometres, nine places would hold no step of a micrometre or more
  // (1000.00000 is ten characters, so the item falls back to asterisks): the field holds six
  // integer digits with the five decimals, up to a millimetre.
  nominal_->minNumber(1e-9)->defaultWidth(kStepHtNominalWidth)->defaultPrec(5);
  nominal_->number(1e-9);
  menu->addChild(nominal_);
  return this;
}

// The failures of the two calibrations: a numbered message or a file's error, and the user-abort
// flag so a running script or sequence stops.
App* StepHtApp::calFailure(int32_t message, int32_t fileError) {
  if (message) errorNum(message);
  if (fileError) tberrNum(fileError);
  if (message || fileError) userAbortFlag = 1;
  return this;
}

App* StepHtApp::userResetCal() {
  Busy busy;
  if (int32_t m = checkInstrumentIsInterfHw()) return calFailure(m, 0);
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!si || !inst_supports_scan(si))
    return refuse(this, " Reset calibration is incompatible with instrument type. ");
  if (si->scanCal[0] == 1.0) return this;
  if (!ask(formatted(kSystemQuestion, si->scanCal[0], 1.0).c_str())) return this;
  return calFailure(0, rewriteScale(this, si, 0, 1.0));
}

App* StepHtApp::userAutoStepCal() {
  Busy busy;
  const char* op = "userAutoStepCal";
  if (int32_t m = checkInstrumentIsInterfHw()) return calFailure(m, 0);
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!si || si->frameGrabberType == 0) return calFailure(kMsgNoFrameGrabber, 0);
  auto refuse = [this](const char* text) { return ::refuse(this, text); };
  if (!inst_supports_scan(si)) return refuse(" Auto step calibration is incompatible with instrument type. ");
  if (app_cells::keyOf(this, "P_ACQUISITION_MODE") != kScanMode)
    return refuse(" Auto step calibration requires the scan acquisition mode. ");

  const bool english = app_cells::keyOf(this, "P_HT_UNIT_SYS") == 1;
  const int32_t units = english ? kMicroinches : kMicrometers;
  const double perMeter = english ? 1e6 / 0.0254 : 1e6;
  int32_t n = int32_t(step_number_of(this, "P_AUTO_STEP_CAL_AVGS"));
  if (n < 1) n = 1;
  const double nominal = step_number_of(this, "P_NOMINAL_STEP_HEIGHT") * perMeter;

  rt::Object* found = lookupCell("APP/D_REF_TST_MAT/D_AVG_HT");
  auto* average = found && found->isKindOf(NumDC::staticClass()) ? static_cast<NumDC*>(found) : nullptr;
  if (!average) {
    tb_printf("stepHtDC==nil\n");
    return this;
  }
  average->addDependent(this);
  struct Undo {
    NumDC* cell;
    App* app;
    ~Undo() {
      cell->removeDependent(app);
      App::sequenceRunning = 0;
    }
  } undo{average, this};

  // The scan: a ramp of the table, or the extended scan. Inconsistent ramp data ends the
  // calibration with a log line only: no box, and a running script or sequence goes on.
  const int32_t r = app_cells::keyOf(this, "P_SCAN_LENGTH");
  si->rampIndex = r;
  int target = -1;  // 0 the PIFOC ramps' scale, 1 the extended scans', 2 the selected ramp's
  rampInfo* selected = nullptr;
  const char* rampDir = nullptr;
  if (r == kExtendedScan) {
    if (ask(" Do you want to calibrate the system \n (affects all extended scans) ? ")) target = 1;
  } else {
    if (r < 0 || r >= si->rampCount || !si->rampTable) {
      tb_printf("In |-%s| rampIndex = %d is invalid\n", op, r);
      return this;
    }
    rampInfo& ramp = si->rampTable[r];
    if (ramp.hdr.rampType != 0 && ramp.hdr.rampType != kRampTypeSelected) {
      tb_printf("In |-%s| rampType = %d is invalid\n", op, int(ramp.hdr.rampType));
      return this;
    }
    if (ramp.slot == kRampNoSlot) {
      tb_printf("In |-%s| rip->slot = RAMP_NOT_LOADED\n", op);
      return this;
    }
    // A ramp of its own kind, or in diagnostics a compensated one, may be calibrated alone; a
    // type-17 ramp declined ends quietly.
    const bool single = ramp.hdr.rampType == kRampTypeSelected ||
                        (startupSettings.diagnosticsEnabled && vk_pifoc_ramp_compensated(si));
    if (single && ask(" Do you want to calibrate only the selected scan ? ")) {
      rampDir = tb_get_ramps_dir();
      if (!rampDir) {
        tb_printf("In |-%s| rampDir = NULL\n", op);
        return this;
      }
      selected = &ramp;
      target = 2;
    } else if (ramp.hdr.rampType != kRampTypeSelected &&
               ask(" Do you want to calibrate the system \n (affects all PIFOC scan ramps) ? ")) {
      target = 0;
    }
  }
  if (target < 0) return this;

  if (n > 1) App::sequenceRunning = 1;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    perform(rt::sel<"measure">);
    if (userAbortFlag) return this;
    sum += average->numberInUnits(units);
  }
  const double measured = std::fabs(sum / n);
  const double ratio = measured / nominal;
  const double old = selected ? selected->hdr.scanCal : si->scanCal[target];
  const double scale = selected ? (old > 0 ? old / ratio : 1 / ratio) : old / ratio;
  char results[600];
  std::snprintf(results, sizeof results, english ? kEnglishResults : kMetricResults, n, measured, nominal,
                measured - nominal, 100 * (ratio - 1), scale);
  auto dialog = [&](const char* verdict) { return std::string(results) + "\n" + verdict; };
  if (std::fabs(ratio - 1) < 1e-5) {
    app_host().confirmInfo(dialog(" Scale value is unchanged. ").c_str());
    return this;
  }
  if (scale < kLowestScale || scale > kHighestScale) {
    app_host().confirmError(
        dialog(" Scale value is out of range. Check \n measurement settings and retry or \n call your service representative. ")
            .c_str());
    return this;
  }
  if (!selected) {
    if (!ask(dialog(formatted(kSystemQuestion, old, scale).c_str()).c_str())) return this;
    return calFailure(0, rewriteScale(this, si, target, scale));
  }
  // The selected ramp: a ramp of the ramp configuration ("+" names) is rewritten there, any other
  // in its own file; the old scale comes back when the file cannot be written.
  const bool configured = selected->fileName[0] == '+';
  std::string path;
  if (configured) {
    const char* config = si_ramp_config_name(si);
    if (!config || !*config) {
      tb_printf("In |-%s| sip->rampConfig = NULL\n", op);
      return this;
    }
    path = rampDirFile(rampDir, config);
  } else {
    path = rampDirFile(rampDir, selected->fileName);
  }
  if (path.empty()) return refuse(" Auto step calibration: the ramp's file name leads out of the ramp directory. ");
  if (!ask(dialog(formatted(configured ? kRampConfigQuestion : kRampFileQuestion, old, scale).c_str()).c_str()))
    return this;
  selected->hdr.scanCal = float(scale);
  const int32_t err = configured ? rr_write_ramp_config(si, path.c_str())
                                 : rr_write_ramp_file(path.c_str(), &selected->hdr, selected->points);
  if (err) selected->hdr.scanCal = float(old);
  return calFailure(0, err);
}

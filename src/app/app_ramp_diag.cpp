// The ramp diagnostics: the scan ramp the application's scan length selects, shown, saved as
// text, replaced from such a file, its slope changed, run once on the instrument, and every ramp
// reloaded. Each is a button of the "Ramp Diagnostics" group, offered with the ramp-diagnostics
// option; the answer of each is a message for the user, never a changed abort flag except when a
// box was cancelled.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/ramp_diag_user.h"
#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "core/system/system_control.h"
#include "core/text/string_util.h"
#include "instrument/boards/pifoc.h"
#include "instrument/can/can_registers.h"
#include "instrument/ramps/ramp_diag.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "toolkit/dialogs/input_dialogs.h"

namespace {

constexpr int kMsgNoInstrument = 781;
constexpr int kMsgNoRampData = 819;
constexpr int kMsgProcessingAborted = 916;
constexpr int kMsgCannotCreateFile = 198;
constexpr int kMsgCannotOpenFile = 232;
constexpr int kMsgOutOfMemory = 809;
constexpr double kSlopeMin = 10, kSlopeMax = 4000;  // nm per frame
constexpr int kSlopeTextMax = 10;

enum Code { kShow = 1, kSave, kLoad, kSlope, kRun, kReload, kSlew };

// The name last saved or loaded: the next prompt's default.
std::string g_remembered = "RampData.txt";

RampDiagUser g_default_user;
RampDiagUser* g_user = &g_default_user;

bool cancelled_box(char* out) {
  const bool cancelled = userAbortFlag != 0;
  if (cancelled) out[0] = '\0';
  return cancelled;
}

std::string printed(const char* fmt, const std::string& a, const std::string& b = "") {
  std::string text(std::strlen(fmt) + a.size() + b.size() + 1, '\0');
  const int n = std::snprintf(text.data(), text.size(), fmt, a.c_str(), b.c_str());
  text.resize(n > 0 ? size_t(n) : 0);
  return text;
}

std::string trimmed(std::string s) {
  const int removed = strtrim(s.data());
  s.resize(s.size() - size_t(removed));
  return s;
}

std::string library_text(int err) { return errorNumToText(err); }

// The scan-length labels mark a changed ramp; they are refilled from the table.
void refill_scan_lengths(App* app) {
  if (app->respondsTo(rt::sel<"setScanLengthSelections">)) app->perform(rt::sel<"setScanLengthSelections">);
}

std::string save(const rampInfo& e) {
  std::string name;
  if (!g_user->askFileName(" Enter the name of a file to save ramp data ", g_remembered.c_str(), &name))
    return messageText(kMsgProcessingAborted);
  name = trimmed(name);
  if (name.empty()) return "";
  // Through the file replacer, as every whole-file save: a failed save keeps the old file.
  ReplacingFile out;
  if (out.open(name.c_str()) != 0) return messageText(kMsgCannotCreateFile);
  int err = rr_write_ramp_text(out.file(), e);
  if (!err && out.commit() != 0) err = ERR_CANT_WRITE_FILE;
  if (err) return library_text(err);
  g_remembered = name;
  g_user->confirm(printed(" Wrote file '%s' \n\n%s", name, rr_ramp_info_text(e)).c_str());
  return "";
}

std::string load(App* app, rampInfo& e) {
  std::string name;
  if (!g_user->askFileName(" Enter the name of a file containing ramp data ", g_remembered.c_str(), &name))
    return messageText(kMsgProcessingAborted);
  name = trimmed(name);
  if (name.empty()) return "";
  FILE* f = u_fopen_reading(name.c_str(), kSettingsFileLimit);
  if (!f) return messageText(kMsgCannotOpenFile);
  const int32_t n = e.hdr.nPoints;
  auto* points = static_cast<uint16_t*>(dm_alloc(size_t(n > 0 ? n : 1) * sizeof(uint16_t)));
  if (!points) {
    std::fclose(f);
    return messageText(kMsgOutOfMemory);
  }
  std::string why;
  const int bad = rr_read_ramp_text(f, n, points, &why);
  std::fclose(f);
  if (bad) {
    dm_free(points);
    return printed(" Error reading file %s: \n %s ", name, why);
  }
  dm_free(e.points);
  e.points = points;
  g_remembered = name;
  e.slot = kRampNoSlot;
  rr_ramp_modified_word(e.hdr) = 1;
  refill_scan_lengths(app);
  g_user->confirm(printed(" Read file '%s' \n\n%s", name, rr_ramp_info_text(e)).c_str());
  return "";
}

std::string adjust_slope(App* app, sysInfo* si, int index, rampInfo& e) {
  double v = 0;
  for (;;) {
    char prompt[96];
    std::snprintf(prompt, sizeof prompt, " Enter ramp slope in the range [%g,%g] nm/frm ", kSlopeMin, kSlopeMax);
    std::string answer;
    if (!g_user->askNumber(prompt, &answer)) return messageText(kMsgProcessingAborted);
    char* end = nullptr;
    const std::string t = trimmed(answer);
    v = std::strtod(t.c_str(), &end);
    if (!t.empty() && end && *end == '\0' && v >= kSlopeMin && v <= kSlopeMax) break;
  }
  if (!(e.hdr.rampSlope > 0)) return library_text(ERR_INVALID_PARAM);
  if (int err = rr_adjust_ramp_slope(si, index, v / e.hdr.rampSlope)) return library_text(err);
  rr_ramp_modified_word(si->rampTable[index].hdr) = 1;
  refill_scan_lengths(app);
  return "";
}

std::string run(App* app, sysInfo* si, int index, rampInfo& e) {
  const std::string info = rr_ramp_info_text(e);
  if (e.slot == kRampNoSlot) {
    void* box = g_user->showBox(printed(" Loading ramp \n\n%s", info).c_str());
    const int err = rr_load_ramp(si, index);
    g_user->removeBox(box);
    if (err) return library_text(err);
  }
  void* box = g_user->showBox(printed(" Running ramp \n\n%s \n Press Esc to abort. ", info).c_str());
  userAbortFlag = 0;
  const bool can = si->board_type == kBoardCan;
  if (int err = can ? can_start_ramp(si, index) : rr_select_instr_ramp(si, index)) {
    g_user->removeBox(box);
    return library_text(err);
  }
  const int seconds = int(e.durationMs / 1000.0 + 0.5);
  for (int s = 0; s < seconds; ++s) {
    g_user->waitSecond();
    if (checkAbort(app)) break;
  }
  // An aborted run still ends the ramp and brings the piezo back.
  const int err = can ? can_ramp_abort(si) : rr_run_ramp(si, 1);
  g_user->removeBox(box);
  return err ? library_text(err) : "";
}

}  // namespace

bool RampDiagUser::askFileName(const char* prompt, const char* dflt, std::string* answer) {
  char out[kInputNameLength + 1] = "";
  userAbortFlag = 0;
  getFileNameFromUser(prompt, dflt, out, nullptr);
  if (cancelled_box(out)) return false;
  *answer = out;
  return true;
}

bool RampDiagUser::askNumber(const char* prompt, std::string* answer) {
  char out[kSlopeTextMax + 1] = "";
  userAbortFlag = 0;
  getNumberFromUser(prompt, "", kSlopeTextMax, out, nullptr);
  if (cancelled_box(out)) return false;
  *answer = out;
  return true;
}

void RampDiagUser::confirm(const char* text) { app_host().confirmError(text); }
void* RampDiagUser::showBox(const char* text) { return show_busy_box(text); }
void RampDiagUser::removeBox(void* box) {
  auto* b = static_cast<MsgBox*>(box);
  remove_busy_box(b);
}
void RampDiagUser::waitSecond() { u_sleep_sec(1); }

RampDiagUser* set_ramp_diag_user(RampDiagUser* user) {
  RampDiagUser* old = g_user;
  g_user = user ? user : &g_default_user;
  return old == &g_default_user ? nullptr : old;
}

std::string rampDiag(App* app, sysInfo* si, int index, int code) {
  if (!si) return messageText(kMsgNoInstrument);
  if (!si->rampTable) return messageText(kMsgNoRampData);
  rampInfo* e = index >= 0 && index < si->rampCount ? &si->rampTable[index] : nullptr;
  if (code < kShow || code > kSlew) return messageText(kMsgInternalError);
  if (code != kReload) {
    if (!e) return " No ramp selected. ";
    if (e->hdr.rampType != 0) return " The current ramp is not a SWLI type. ";
  }
  switch (code) {
    case kShow:
      g_user->confirm(printed(" Current Ramp Info \n\n%s", rr_ramp_info_text(*e)).c_str());
      return "";
    case kSave: return save(*e);
    case kLoad: return load(app, *e);
    case kSlope: return adjust_slope(app, si, index, *e);
    case kRun: return run(app, si, index, *e);
    case kReload:
      if (int err = rr_get_ramp_info(si)) return library_text(err);
      refill_scan_lengths(app);
      return "";
    default: return library_text(ERR_NOT_IMPLEMENTED);
  }
}

rt::CharString* App::performRampDiag(int32_t code) {
  assumeControlOfInstrHardware();
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  std::string text;
  if (!si) text = messageText(kMsgNoInstrument);
  else if (!cellWithIdent("P_SCAN_LENGTH")) text = " There is no Scan Length control in this application. ";
  else if (app_cells::keyOf(this, "P_ACQUISITION_MODE", -1) != 2)
    text = " The Acquisition Mode control must be set to Scan. ";
  else if (si->phaseShiftKind != 1) text = " PZT type is not PIFOC. ";
  else if (!(app_cells::keyOf(this, "P_SCAN_TYPE") & 1)) text = " The Scan Type control must be set to Bipolar. ";
  else text = rampDiag(this, si, app_cells::keyOf(this, "P_SCAN_LENGTH", -1), code);
  return text.empty() ? nullptr : rt::make<rt::CharString>(text);
}

namespace {
App* tell(App* app, rt::CharString* text) {
  if (!text) return app;
  app->errorNum(-1)->errorMessage(text);
  text->free();
  return app;
}
}  // namespace

App* App::userShowRampInfo() { return tell(this, performRampDiag(kShow)); }
App* App::userSaveRampData() { return tell(this, performRampDiag(kSave)); }
App* App::userModifyRampData() { return tell(this, performRampDiag(kLoad)); }
App* App::userAdjustRampSlope() { return tell(this, performRampDiag(kSlope)); }
App* App::userRunRamp() { return tell(this, performRampDiag(kRun)); }
App* App::userReloadRamps() { return tell(this, performRampDiag(kReload)); }
App* App::userSlewRampSlope() { return tell(this, performRampDiag(kSlew)); }

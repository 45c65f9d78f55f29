// The two user operations of the gauge's results: the two world maps as one STL file, and the
// camera translation of the measurement position adjusted by hand.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "applications/gauge/ftp_app.h"
#include "applications/gauge/ftp_results_dc.h"
#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "core/sys_info.h"
#include "files/data_file/data_file_header.h"
#include "files/stl_writer.h"
#include "hardware/interf_hw.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/unit_converters/un_cvtr.h"
#include "toolkit/dialogs/input_dialogs.h"

namespace {

constexpr int32_t kExportMsgNoData = 794, kExportMsgAborted = 916, kExportMsgCannotCreate = 198, kExportMsgNotBothSides = 146, kExportMsgTransPrompt = 369, kExportMsgTransUnchanged = 133, kExportMsgTransChanged = 132;
constexpr int32_t kTransRange = 10;
constexpr int kSystemGauge = 16, kPositions = 15;

}  // namespace

int32_t FTPResultsDC::saveStlAs(const char* given) {
  auto* app = dynamic_cast<App*>(masterModel());
  if (!app) return kMsgInternalError;
  const std::string name = ftp_parts::trimmed(given);
  if (name.empty()) return 0;
  // The name is the user's: it stays a file of the working directory.
  if (name.find('/') != std::string::npos || name == "." || name == "..") return kExportMsgCannotCreate;
  auto* cv = dynamic_cast<UnCvtr*>(height_);
  const double xy = app->lateralRes() * 1000;
  const double z = cv ? cv->convertFromTo(1, 102, 19) : 1;
  ReplacingFile out;
  if (out.open(name.c_str()) != 0) return kExportMsgCannotCreate;
  int err = stl_write_height_map(out.file(), &worldA_, xy, z, 0);
  if (err == 0 && bValid_ == 1) err = stl_write_height_map(out.file(), &worldB_, xy, z, z * results_[kDistDiff]);
  // A file the writer could not finish is not left behind as if it were one.
  if (err == 0) err = out.commit();
  else out.abandon();
  if (err) return errorNumToMessage(err);
  char text[128];
  std::snprintf(text, sizeof text, " Wrote file '%s' ", name.c_str());
  tell(text);
  return 0;
}

FTPResultsDC* FTPResultsDC::userSaveSTL() {
  if (!dataValid()) {
    report(kExportMsgNoData);
    return this;
  }
  char name[kInputNameLength + 1] = "";
  askName(" Enter a file name for STL ", "Data.stl", name);
  if (userAbortFlag) {
    report(kExportMsgAborted);
    return this;
  }
  report(saveStlAs(name));
  return this;
}

FTPResultsDC* FTPResultsDC::userAdjustCameraTrans() {
  if (!dataValid() || config_ != 3) {
    report(kExportMsgNotBothSides);
    return this;
  }
  auto* app = dynamic_cast<App*>(masterModel());
  auto** attrs = app ? static_cast<dfAttr**>(app->measurement().getDfAttrPtrArrayAddr()) : nullptr;
  dfAttr* a = attrs && attrA_ >= 0 && attrA_ < App::kSlots ? attrs[attrA_] : nullptr;
  if (!a) {
    report(kMsgInternalError);
    return this;
  }
  if (a->ftp_sel_1 <= 0) return this;
  // The table of the gauge's system record, when this is the gauge on its own hardware: the row of
  // the position (the magnification index) in use, the row the next measurement's header is filled
  // from.
  int16_t* table = nullptr;
  if (auto* hw = dynamic_cast<InterfHw*>(app->instrumentLink().hardware())) {
    sysInfo* si = hw->sysInfoPtr();
    const int32_t pos = si && si->ftp ? si->ftp->magIndex : -1;
    if (si && si->system_type == kSystemGauge && pos >= 0 && pos < kPositions) table = si->cameraTrans[pos];
  }
  const int32_t x0 = a->ftp_sel_2, y0 = a->ftp_sel_3;
  char prompt[512], initial[32], entry[16];
  std::snprintf(prompt, sizeof prompt, messageText(kExportMsgTransPrompt), int(x0), int(y0), int(kTransRange));
  int32_t x = x0, y = y0;
  for (;;) {
    std::snprintf(initial, sizeof initial, "%d,%d", int(x), int(y));
    userAbortFlag = 0;
    entry[0] = '\0';
    ask(prompt, initial, 8, entry);
    if (userAbortFlag) return this;
    int32_t nx = x, ny = y;
    const int32_t err = ftp_parse_camera_trans(entry, x0, y0, kTransRange, &nx, &ny);
    if (err == 0 || nx != x) x = nx;
    if (err) {
      flash(messageText(err));
      continue;
    }
    y = ny;
    break;
  }
  char text[256];
  if (x == x0 && y == y0) {
    std::snprintf(text, sizeof text, messageText(kExportMsgTransUnchanged), int(x0), int(y0));
  } else {
    if (table) table[0] = int16_t(x), table[1] = int16_t(y);
    a->ftp_sel_2 = int16_t(x);
    a->ftp_sel_3 = int16_t(y);
    dataStale(1);
    updateAll();
    std::snprintf(text, sizeof text, messageText(kExportMsgTransChanged), int(x0), int(y0), int(x), int(y));
  }
  tell(text);
  return this;
}

// Beside a measurement: keeping the present data as the instrument's system error file, and
// writing the instrument's system record back into its calibration file. Each failure ends as the
// application's error with the user-abort flag set, so that a running sequence stops.
#include <string>

#include "app/app.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "core/sys_info.h"
#include "files/syscal/syscal.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"

rt::CharString* App::getSysErrFileName(std::string& name) {
  name = app_cells::textOf(this, "P_SYS_ERR_FILE");
  return name.rfind('@', 0) == 0 ? genSysErrFileName(name, nullptr) : nullptr;
}

App* App::saveSysErrData() {
  if (!dataValid()) {
    errorNum(794);
    userAbortFlag = 1;
    return this;
  }
  std::string name;
  // Without a system record the automatic name describes the data themselves.
  if (rt::CharString* refusal = getSysErrFileName(name)) return reportText(refusal, true);
  // The save dialog offers the last data file's name, which is now the system error file's. Unlike
  // "Save Data" the file is always a data file, whatever format the file dialog would offer.
  perform(rt::sel<"setLastDataFilePathSTR:">, name.c_str());
  rt::Object* fm = fileManager();
  if (!fm) return this;
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"confirmOverwrite:">, 1);
  fm->perform(rt::sel<"notify:">, 1);
  fm->perform(rt::sel<"verbose:">, 1);
  fm->perform(rt::sel<"save:for:using:dfltName:dirs:">, 2, this, rt::Sel(rt::sel<"saveDataTo:">), getLastDataFilePath(), 1);
  return this;
}

int32_t App::updateSysCalFile(void* record) {
  auto* si = static_cast<sysInfo*>(record);
  if (!si) return 0;
  const char* name = si->calFilePath ? si->calFilePath : "";
  // One of the process's records is written by its index, which also lets go of the file it holds.
  const int index = si->sysIndex;
  if (index >= 0 && index < kSysInfoCount && si == &sysInfoTable[index]) return syscal_write_file(index, name);
  return syscal_write_record(si, name);
}

App* App::userUpdateSysCalFile() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!si) return stageFailure(781);
  const std::string question = std::string(" The system calibration file is \"") +
                               (si->calFilePath ? si->calFilePath : "") +
                               "\" \n Do you want to overwrite this file ? ";
  DataPrompts& prompts = data_prompts();
  if (!prompts.decide(question.c_str())) return this;
  if (int err = updateSysCalFile(si)) return stageFailure(errorNumToMessage(err));
  app_host().showFor(" Updated system calibration file. \n", 1.0);
  return this;
}

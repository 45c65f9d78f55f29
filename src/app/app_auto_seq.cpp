// The automatic sequence of an application: the cells of its "Auto Sequence" menu say what to
// repeat, how often and how far apart; the runs are those of the user commands.
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_host.h"
#include "app/file_manager/file_manager.h"
#include "core/hooks.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "toolkit/layers/base_layer.h"

int32_t App::sequenceRunning = 0;

namespace {

double number_of(rt::Object* cell, std::initializer_list<rt::Sel> ops, double otherwise) {
  for (rt::Sel op : ops)
    if (cell && cell->respondsTo(op)) return cell->perform(op).dbl();
  return otherwise;
}

// A file name cell's own text: its shown value is quoted.
std::string text_of(ParamCell* cell) {
  if (cell && cell->respondsTo(rt::sel<"string">)) {
    const char* own = cell->perform(rt::sel<"string">).str();
    return own ? own : "";
  }
  rt::CharString* t = cell ? cell->valueDescr() : nullptr;
  std::string s = t ? t->str() : "";
  if (t) t->free();
  return s;
}

}  // namespace

App* App::runLoadTimeScript() {
  if (number_of(cellWithIdent("P_AUTO_RUN_SCRIPT"), {rt::sel<"state">}, 0) == 0) return this;
  const std::string script = text_of(cellWithIdent("P_SCRIPT_FILE"));
  if (!script.empty()) app_host().runScript(this, script.c_str(), 1);
  return this;
}

App* App::userAutoSeq() {
  ParamCell* opCell = cellWithIdent("P_AUTO_SEQ_OP");
  if (!opCell) {
    missing("userAutoSeq", "automatic sequence menu");
    return this;
  }
  const auto op = static_cast<int32_t>(number_of(opCell, {rt::sel<"selectionKey">}, kSeqNone));
  const bool save = number_of(cellWithIdent("P_AUTO_SAVE_DATA"), {rt::sel<"state">}, 0) != 0;
  const double maxCount = number_of(cellWithIdent("P_AUTO_SEQ_MAX_COUNT"), {rt::sel<"number">}, 0);
  const double delay = number_of(cellWithIdent("P_AUTO_SEQ_DELAY"), {rt::sel<"time">, rt::sel<"number">}, 0);
  const double interval = number_of(cellWithIdent("P_AUTO_SEQ_INTERVAL"), {rt::sel<"time">, rt::sel<"number">}, 0);
  const std::string script = text_of(cellWithIdent("P_AUTO_SEQ_SCRIPT_FILE"));
  // The scan lengths the runs take in turn; an entry that names none of the scan lengths offered
  // stops the sequence before its first run.
  std::vector<int32_t> lengthKeys;
  const std::string lengths = text_of(cellWithIdent("P_AUTO_SEQ_SCAN_LENGTHS"));
  if (lengths.find_first_not_of(' ') != std::string::npos) {
    lengthKeys.resize(lengths.size() / 2 + 1);  // blanks separate the entries
    int32_t n = 0;
    if (rt::CharString* refusal = parseAutoSeqScanLengths(lengthKeys.data(), &n)) {
      errorNum(-1);
      errorMessageSTR(refusal->str());
      refusal->free();
      userAbortFlag = 1;
      return this;
    }
    lengthKeys.resize(size_t(n));
  }
  ParamCell* lengthCell = lengthKeys.empty() ? nullptr : cellWithIdent("P_SCAN_LENGTH");
  rt::Object* countAttr = cellWithIdent("A_AUTO_SEQ_COUNT");
  auto writeCount = [&](int32_t n) {
    if (countAttr && countAttr->respondsTo(rt::sel<"number:">)) countAttr->perform(rt::sel<"number:">, double(n));
  };

  const int32_t previousMode = errorReportMode_;
  const int32_t previousRunning = sequenceRunning;
  autoSeqFlag_ = 1;
  errorReportMode_ = kSeqReportMode;
  sequenceRunning = 1;
  userAbortFlag = 0;
  writeCount(0);
  app_host().pushBusy();
  for (int32_t count = 1; count <= maxCount && !userAbortFlag; ++count) {
    app_host().waitAbortable(count == 1 ? delay : interval);
    if (userAbortFlag) break;
    if (lengthCell && lengthCell->respondsTo(rt::sel<"selectionKey:">))
      lengthCell->perform(rt::sel<"selectionKey:">, lengthKeys[size_t(count - 1) % lengthKeys.size()]);
    switch (op) {
      case kSeqMeasure: execMeasure(); break;
      case kSeqRunScript:
        if (app_host().runScript(this, script.c_str(), 1) != 0 && !userAbortFlag) {
          errorNum(-1);
          errorMessageSTR((" Unable to run the script file \n \"" + script + "\" ").c_str());
          userAbortFlag = 1;
        }
        break;
      case kSeqRunPattern: execRunSCPattern(); break;
      case kSeqLoadData:
        loadData();
        // The program's own chooser loads while it is open and ends at its Done: the run waits
        // for that, the desktop serving the chooser and every other window meanwhile.
        if (auto* fm = files_.manager && files_.manager->isKindOf(FileManager::staticClass())
                           ? static_cast<FileManager*>(files_.manager)
                           : nullptr;
            fm && fm->currentDialog())
          BaseLayer::serveUntil([fm] { return fm->currentDialog() == nullptr; });
        break;
      default: break;
    }
    if (userAbortFlag) break;
    if (save) autoSaveData();
    if (userAbortFlag) break;
    writeCount(count);
  }
  app_host().popBusy();
  sequenceRunning = previousRunning;
  errorReportMode_ = previousMode;
  autoSeqFlag_ = 0;
  return this;
}

// Settings files: the label paths and values of the application's controls and results, one line
// each, written and applied back by label.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_host.h"
#include "app/file_manager/file_manager.h"
#include "core/errors.h"
#include "core/fs/native_path.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "model/cells/cell_text.h"
#include "model/cells/param_cell.h"
#include "model/settings_line_parser.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/owners.h"

namespace {

constexpr const char* kSettingsHeader = "# Tessaray Settings File Version 1.0";

// The cells written at level 1 after the application's own block: its direct children other than
// the results, which the application's block already lists, and the cells kept out of menus.
std::vector<DataCell*> top_level_cells(App* app) {
  std::vector<DataCell*> out;
  rt::OrdCltn* kids = app->children();
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    auto* c = static_cast<DataCell*>(kids->at(static_cast<int>(i)));
    if (c->menuKey() != 0 && c->menuKey() != 3) out.push_back(c);
  }
  return out;
}

rt::CharString* cant_write(const char* path) {
  return rt::CharString::sprintf(" %s \n \"%s\" ", cells::trimmed(errorNumToText(ERR_CANT_WRITE_FILE)).c_str(), path);
}

// Restores the interactive flag however the load ends.
struct NonInteractive {
  int32_t saved = interactiveMode;
  NonInteractive() { interactiveMode = 0; }
  ~NonInteractive() { interactiveMode = saved; }
};

}  // namespace

// The settings file's lines: the header, the application's block and each top-level cell's, each
// block closed by "#".
rt::OrdCltn* App::settingsLines() {
  auto* lines = rt::make<rt::OrdCltn>();
  cells::add_line(lines, kSettingsHeader);
  addSettingsToCltn(lines, 0);
  cells::add_line(lines, "#");
  for (DataCell* c : top_level_cells(this)) {
    c->addSettingsToCltn(lines, 1);
    cells::add_line(lines, "#");
  }
  return lines;
}

namespace {

// Writes the lines, one per line, in place of the file; frees them either way.
bool write_lines(rt::OrdCltn* lines, const char* path) {
  std::string text;
  for (uint32_t i = 0; i < lines->size(); ++i) {
    text += static_cast<rt::CharString*>(lines->at(static_cast<int>(i)))->str();
    text += '\n';
  }
  cells::free_lines(lines);
  ReplacingFile out;
  return out.open(path) == 0 && std::fwrite(text.data(), 1, text.size(), out.file()) == text.size() &&
         out.commit() == 0;
}

}  // namespace

rt::CharString* App::saveSettingsTo(const char* path) {
  if (!path || !*path) return cant_write("");
  if (!write_lines(settingsLines(), path)) return cant_write(path);
  setLastSettingsFilePathSTR(path);
  return nullptr;
}

rt::CharString* App::saveRegressionTestValuesTo(const char* path) {
  if (!path || !*path) return cant_write("");
  rt::OrdCltn* lines = settingsLines();
  setDataNeededAllForRegressionTest();
  addRegressionTestValuesToCltn(lines, 1);
  // An abort leaves the dump short: nothing is written rather than a file that looks whole.
  if (userAbortFlag == 1) {
    cells::free_lines(lines);
    return rt::make<rt::CharString>(" Processing aborted. ");
  }
  if (!write_lines(lines, path)) return cant_write(path);
  return nullptr;
}

rt::CharString* App::loadSettingsFrom(const char* path) {
  FILE* f = path ? u_fopen_reading(path, kSettingsFileLimit) : nullptr;
  if (!f) return rt::CharString::sprintf(" Not a settings file: \"%s\" ", path ? path : "");
  NonInteractive quiet;
  std::string line;
  auto read_line = [&]() -> bool {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
      if (line.size() < 4096) line += static_cast<char>(c);
    if (c == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  if (!read_line() || line != kSettingsHeader) {
    std::fclose(f);
    return rt::CharString::sprintf(" Not a settings file: \"%s\" ", path);
  }

  std::vector<DataCell*> tops = top_level_cells(this);
  auto* labels = rt::make<rt::OrdCltn>();
  auto* value = rt::make<rt::CharString>("");
  std::string failures;
  char why[128];
  int lineNo = 1;
  while (read_line()) {
    ++lineNo;
    int levels = 0;
    if (!parseSettingsLine(line.c_str(), &levels, labels, value, why, sizeof why)) {
      failures += "Line " + std::to_string(lineNo) + ":" + why + "\n";
      continue;
    }
    if (levels == 0 || line.find('=') == std::string::npos) continue;  // a comment or a label line
    int32_t fail = 0;
    rt::Object* cell = lookupCellViaLabelCltn(labels, 0, levels - 1, &fail);
    for (size_t i = 0; !cell && i < tops.size(); ++i) cell = tops[i]->lookupCellViaLabelCltn(labels, 0, levels - 1, &fail);
    // A result's managers (its limits, Q-DAS values, adjustment) take their lines as parameter
    // cells do, by their text form.
    const bool manager = cell && !cell->isKindOf(DataCell::staticClass()) &&
                         !cell->isKindOf(ParamCell::staticClass()) && cell->respondsTo(rt::sel<"valueDescr:">);
    if (!cell || (!manager && !cell->isKindOf(ParamCell::staticClass()))) {
      if (fail >= levels) fail = levels - 1;
      failures += static_cast<rt::CharString*>(labels->at(fail))->str();
      failures += "\n";
      continue;
    }
    if (manager) {
      const rt::Owned<rt::CharString> m(cell->perform(rt::sel<"valueDescr:">, value->str()).as<rt::CharString>());
      if (m) {
        failures += std::string(static_cast<rt::CharString*>(labels->at(levels - 1))->str()) + ": ";
        failures += cells::trimmed(m->str()) + "\n";
      }
      continue;
    }
    auto* param = static_cast<ParamCell*>(cell);
    if (param->dataInvalidWhenFiledIn()) continue;
    if (rt::CharString* m = param->valueDescr(value->str())) {
      std::string label = cells::trimmed(param->labelSTR());
      if (!label.empty() && label.back() == ':') label.pop_back();
      failures += label + ": ";
      failures += cells::trimmed(m->str());
      failures += "\n";
      m->free();
    }
  }
  std::fclose(f);
  cells::free_lines(labels);
  value->free();
  setLastSettingsFilePathSTR(path);
  // What the application shows it will do (the tuning family's scan plan) follows the settings.
  if (respondsTo(rt::sel<"showScanPlan">)) perform(rt::sel<"showScanPlan">);
  if (failures.empty()) return nullptr;
  return rt::make<rt::CharString>((" Settings not applied: \n" + failures));
}

namespace {

// Shows a file's path, relative to the working directory, in the attribute cell of that ident.
void show_path(App* app, const char* ident, const char* path) {
  std::error_code ec;
  std::filesystem::path p(path);
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  std::string shown = !ec && p.is_absolute() ? p.lexically_proximate(cwd).string() : p.string();
  if (ParamCell* cell = app->cellWithIdent(ident); cell && cell->respondsTo(rt::sel<"string:">))
    cell->perform(rt::sel<"string:">, shown.c_str());
}

}  // namespace

App* App::setLastSettingsFilePathSTR(const char* path) {
  if (!path) return this;
  if (!files_.lastSettingsPath) files_.lastSettingsPath = rt::make<rt::CharString>("");
  files_.lastSettingsPath->assignSTR(path);
  show_path(this, "A_SETTINGS_FILE", path);
  return this;
}

DataSet* App::setLastDataFilePathSTR(const char* path) {
  DataSet::setLastDataFilePathSTR(path);
  show_path(this, "A_DATA_FILE", path ? path : "");
  return this;
}

App* App::saveSettings() { return settingsThroughFileManager(true); }
App* App::loadSettings() { return settingsThroughFileManager(false); }

App* App::settingsThroughFileManager(bool save) {
  if (!files_.manager) return this;
  rt::Sel op = save ? rt::Sel(rt::sel<"saveSettingsTo:">) : rt::Sel(rt::sel<"loadSettingsFrom:">);
  if (!files_.manager->isKindOf(FileManager::staticClass())) {
    rt::Sel run = save ? rt::Sel(rt::sel<"save:for:using:dfltName:dirs:">) : rt::Sel(rt::sel<"load:for:using:dfltName:dirs:">);
    files_.manager->perform(run, kSettingsFileType, static_cast<rt::Object*>(this), op,
                            static_cast<rt::Object*>(files_.lastSettingsPath), 1);
    return this;
  }
  auto* fm = static_cast<FileManager*>(files_.manager);
  const rt::Sel done = rt::sel<"settingsChooserDone">;
  const int32_t shown = save ? fm->saveForSaveSelectorDoneSelector(kSettingsFileType, this, op, done, files_.lastSettingsPath, 1)
                             : fm->loadForLoadSelectorDoneSelector(kSettingsFileType, this, op, done, files_.lastSettingsPath, 1);
  // The file dialog has saved or loaded by now; the own chooser ends at its Done.
  if (!shown || !fm->currentDialog()) settingsChooserDone();
  return this;
}

App* App::settingsChooserDone() {
  if (!files_.manager || !files_.manager->isKindOf(FileManager::staticClass())) return this;
  const std::string& message = static_cast<FileManager*>(files_.manager)->lastMessage();
  if (!message.empty()) errorNum(-1)->errorMessageSTR(message.c_str());
  return this;
}

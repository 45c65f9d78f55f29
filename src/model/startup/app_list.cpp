#include "model/startup/app_list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fs/config_dirs.h"
#include "core/fs/dir_util.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/text/string_util.h"
#include "model/startup/abort_check.h"
#include "model/startup/program_entry.h"
#include "model/startup/startup_services.h"

const char* const kDefaultAppConfigName = "Tessaray.cfg";
startupAppListT startupAppList;

namespace {

// Longest line looked at; a longer one is a bad line, not several records.
constexpr size_t kMaxLineChars = 4096;

// Largest list file read: a full list of the longest lines, with room for comments. Anything
// larger (a device, a log picked by mistake) is refused before it is read.
constexpr size_t kMaxListFileBytes = 1u << 20;

void clearEntry(startupAppEntry& e) {
  e.view = nullptr;
  e.appFile[0] = 0;
  e.dataFile[0] = 0;
  e.position = kPositionNotSet;
  e.open = 0;
  e.save = 0;
  e.named = 0;
}

void copyName(char* out, const char* text, size_t length) {
  if (length > size_t(kAppNameChars)) length = kAppNameChars;
  std::memcpy(out, text, length);
  out[length] = 0;
}

bool isSeparator(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The next field after any run of separators; false at the end.
bool nextField(const char*& p, const char** start, size_t* length) {
  while (*p && isSeparator(*p)) ++p;
  if (!*p) return false;
  *start = p;
  while (*p && !isSeparator(*p)) ++p;
  *length = size_t(p - *start);
  return true;
}

// Without a desktop the loaded entries stand for its applications; like the desktop's windows
// they carry no data file.
void keepEntries() {
  for (int32_t i = 0; i < startupAppList.count; ++i) startupAppList.entries[i].dataFile[0] = 0;
}

}  // namespace

void (*collectAppConfigHook)() = &keepEntries;

void clearAppList() {
  for (auto& e : startupAppList.entries) clearEntry(e);
}

void addStartupApp(const char* option, const char* value) {
  if (startupAppList.count >= kMaxStartupApps || !value) return;
  const char* p = value;
  const char* parts[2] = {nullptr, nullptr};
  size_t lengths[2] = {0, 0};
  int found = 0;
  while (found < 2 && *p) {
    const char* comma = std::strchr(p, ',');
    size_t n = comma ? size_t(comma - p) : std::strlen(p);
    if (n > 0) {
      parts[found] = p;
      lengths[found] = n;
      ++found;
    }
    if (!comma) break;
    p = comma + 1;
  }
  if (found == 0) return;
  startupAppEntry& e = startupAppList.entries[startupAppList.count++];
  clearEntry(e);
  copyName(e.appFile, parts[0], lengths[0]);
  if (found > 1) copyName(e.dataFile, parts[1], lengths[1]);
  e.open = option && option[0] == '+';
  e.named = 1;
}

bool parseAppConfigLine(const char* line, startupAppEntry* entry) {
  clearEntry(*entry);
  const char* p = line;
  if (*p == '+') {
    entry->open = 1;
    ++p;
  }
  const char* start;
  size_t length;
  if (!nextField(p, &start, &length)) return false;
  copyName(entry->appFile, start, length);
  if (nextField(p, &start, &length) && start[0] != '-') copyName(entry->dataFile, start, length);
  if (nextField(p, &start, &length)) {
    std::string field(start, length);
    char* end = nullptr;
    unsigned long v = std::strtoul(field.c_str(), &end, 0);
    if (end != field.c_str()) entry->position = uint32_t(v);
  }
  return true;
}

bool readAppConfigFile(const char* path) {
  std::string bytes;
  WholeFile read = u_read_whole_file(path, kMaxListFileBytes, &bytes);
  if (!read) {
    tb_printf("Cannot read config file %s\n", path ? path : "");
    if (read.status != WholeFile::kCannotOpen)
      tb_printf("Config file %s refused: %s\n", path, read.why().c_str());
    return false;
  }
  tb_printf("Reading config file %s\n", path);
  int32_t before = startupAppList.count;
  int lineNumber = 0;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    bool tooLong = line.size() > kMaxLineChars;
    std::string text = tooLong ? std::string() : line;
    strtrim(text.data());
    text.resize(std::strlen(text.c_str()));
    if (!tooLong && (text.empty() || text[0] == '#')) continue;
    if (startupAppList.count >= kMaxStartupApps) {
      tb_printf("Too many Apps to load\n");
      return false;
    }
    startupAppEntry& e = startupAppList.entries[startupAppList.count];
    if (tooLong || !parseAppConfigLine(text.c_str(), &e)) {
      clearEntry(e);
      tb_printf("Error at line %d in config file\n", lineNumber);
      return false;
    }
    ++startupAppList.count;
  }
  if (startupAppList.count == before) tb_printf("No app info found in config file\n");
  return true;
}

const char* loadAppConfig(const char* path) {
  return readAppConfigFile(path) ? nullptr : "load config failed";
}

void collectAppConfig() {
  if (collectAppConfigHook) collectAppConfigHook();
}

bool writeAppConfigFile(const char* path, const char* title) {
  ReplacingFile out;
  FILE* f = path && out.open(path) == 0 ? out.file() : nullptr;
  if (!f) {
    tb_printf("Cannot create config file %s\n", path ? path : "");
    return false;
  }
  bool ok = true;
  if (title) ok = std::fprintf(f, "# %s\n", title) >= 0;
  for (int32_t i = 0; ok && i < startupAppList.count; ++i) {
    const startupAppEntry& e = startupAppList.entries[i];
    if (!e.save) continue;
    ok = std::fprintf(f, "%s%s,%s,%u\n", e.open ? "+" : "", e.appFile, e.dataFile[0] ? e.dataFile : "-",
                      e.position) >= 0;
  }
  if (ok) ok = out.commit() == 0;
  if (!ok) tb_printf("Cannot create config file %s\n", path);
  return ok;
}

const char* saveAppConfig(const char* path) {
  collectAppConfig();
  for (int32_t i = 0; i < startupAppList.count; ++i) startupAppList.entries[i].save = 1;
  return writeAppConfigFile(path, "Tessaray default config") ? nullptr : " Cannot write file. ";
}

namespace {
int32_t g_namedFailures = 0;
}  // namespace

int32_t startupNamedAppFailures() { return g_namedFailures; }

void loadStartupApps() {
  g_namedFailures = 0;
  if (userAbortFlag) return;
  for (int32_t i = 0; i < startupAppList.count; ++i) {
    if (checkAbort(nullptr)) {
      dialog_services.confirmError(" Loading of applications aborted. ");
      return;
    }
    startupAppEntry& e = startupAppList.entries[i];
    tb_printf("Loading App %s\n", e.appFile);
    // A name that is not in the working directory is looked for as the configuration files are,
    // in the configuration directory, so that a bundled list names its bundled applications.
    std::string file = e.appFile;
    const char* found = nullptr;
    if (file[0] && !u_file_status(e.appFile) && tb_find_config_file(e.appFile, &found) == 0 && found) file = found;
    ts_app_view* view = desktop_services.mainLoadApp(file.c_str());
    if (!view && e.named) {
      ++g_namedFailures;
      terminalErrorPrintf("Cannot load application %s\n", e.appFile);
      // What to do, where the file is not there at all: said in the log and on the terminal.
      if (file == e.appFile && !u_file_status(e.appFile)) {
        const char* cfg = tb_get_config_dir();
        const char* format = " There is no application file %s in the working directory or in %s: name one of the "
                             "applications there. \n";
        tb_printf(format, e.appFile, cfg ? cfg : "the configuration directory");
        terminalErrorPrintf(format, e.appFile, cfg ? cfg : "the configuration directory");
      }
    }
    if (!view) continue;
    e.view = view;
    desktop_services.placeIcon(view, e.position != kPositionNotSet ? e.position : desktop_services.newIconPos());
  }
}

namespace {
// Opens the entries marked to open, in order, up to the limit; answers the first one opened that
// the command line named, or null.
ts_app_view* openMarkedApps() {
  int opened = 0;
  ts_app_view* named = nullptr;
  for (int32_t i = 0; i < startupAppList.count; ++i) {
    if (checkAbort(nullptr)) {
      dialog_services.confirmError(" Opening of applications aborted. ");
      return named;
    }
    startupAppEntry& e = startupAppList.entries[i];
    if (!e.view || !e.open) continue;
    if (opened >= kMaxOpenApps) {
      tb_printf("Cannot open more than %d applications\n", kMaxOpenApps);
      return named;
    }
    tb_printf("Opening App %s\n", e.appFile);
    desktop_services.openView(e.view);
    ++opened;
    if (e.named && !named) named = e.view;
    if (e.dataFile[0]) {
      tb_printf("Loading data file %s\n", e.dataFile);
      if (desktop_services.loadDataFrom(e.view, e.dataFile)) tb_printf("Cannot load data file %s\n", e.dataFile);
    }
  }
  return named;
}
}  // namespace

// The application the user named on the command line is the one in view, in front of those the
// list opens after it.
void openStartupApps() {
  if (userAbortFlag) return;
  if (ts_app_view* named = openMarkedApps()) desktop_services.frontView(named);
}

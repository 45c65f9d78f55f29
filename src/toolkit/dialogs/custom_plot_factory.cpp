/*
 * Checks custom plot configuration files, and turns a plot number into a cell's ident and label
 * and a saved path back into the number. The functions keep no state and report through strings:
 * from the check, an empty string means success and other text is the error message. The way back
 * reads the last component of the client path, which must be an ident with the prefix used here;
 * it answers 0 on failure, a value no accepted number has.
 */
#include "toolkit/dialogs/custom_plot_factory.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "core/fs/config_dirs.h"
#include "core/fs/dir_util.h"
#include "core/text/string_util.h"

namespace fdlg {
namespace {

const char* const kSection = "CustomPlotConfiguration";
const char* const kTypeKey = "Type";

std::string readError(const std::string& path, const std::string& detail) {
  return " Error reading custom plot configuration file \"" + path + "\": \n " + detail + " ";
}

}  // namespace

bool isCustomPlotIdent(const char* text) {
  return text && std::strncmp(text, kCustomPlotPrefix, std::strlen(kCustomPlotPrefix)) == 0;
}

std::string customPlotIdent(int n) {
  return kCustomPlotPrefix + std::to_string(n);
}

std::string customPlotLabel(int n, const std::string& configFile) {
  return "Custom Plot " + std::to_string(n) + " [" + configFile + "]";
}

// The tests go from file to key to value, and the first that fails is reported.
std::string checkCustomPlotConfig(const std::string& path) {
  if (path.empty() || !u_file_status(path.c_str())) return readError(path, "Cannot access file.");
  char type[256] = "";
  if (!u_read_ini_value(path.c_str(), kSection, kTypeKey, 0, type, sizeof type))
    return readError(path, std::string("Cannot read key \"") + kTypeKey + "\" in section \"" + kSection + "\"");
  if (strxcmp(type, "XY") != 0) return std::string(" Invalid custom plot type \"") + type + "\" ";
  return std::string();
}

// A path ending in "/D_CUSTOM_PLOT_12" gives 12. Text is appended to diagnostics, so earlier
// entries stay, while lastError is cleared on entry and set only on failure.
int customPlotNumberOfClientPath(const char* clientPath, const std::string& factoryName,
                                 const std::string& configName, std::string& diagnostics,
                                 std::string& lastError) {
  lastError.clear();
  auto fail = [&](std::initializer_list<std::string> lines) {
    diagnostics += "In " + factoryName + " |createCustomPlotDataCellUsingConfigObject:|\n";
    for (const std::string& l : lines) diagnostics += l;
    lastError = "Invalid config object";
    return 0;
  };
  if (!clientPath) return fail({"\tInstance of " + configName + " returned clientPathName = nil\n"});
  std::string path = clientPath;
  const std::string invalid = "\tInstance of " + configName + " returned invalid clientPathName\n";
  const std::string shown = "\tclientPathName = " + path + "\n";
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size())
    return fail({invalid, "\tMissing trailing ident string after '/'\n", shown});
  if (!isCustomPlotIdent(path.c_str() + slash + 1))
    return fail({invalid, std::string("\tExpected ident string beginning with \"") + kCustomPlotPrefix + "\"\n",
                 shown});
  size_t u = path.rfind('_');
  long n = u == std::string::npos ? 0 : std::strtol(path.c_str() + u + 1, nullptr, 10);
  // strtol gives 0 when no digits follow, so missing, zero and negative numbers are all refused
  // here; the upper bound keeps the value within int for the cast.
  if (n <= 0 || n > 1000000000) return fail({invalid, "\tExepected a number > 0 after last '_'\n", shown});
  return int(n);
}

}  // namespace fdlg

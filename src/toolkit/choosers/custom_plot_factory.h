// What the custom plot factory checks before a plot cell is made from a configuration file, the
// idents and labels of custom plots, and the number a saved window's client path gives back.
#pragma once
#include <string>

namespace fdlg {

inline constexpr const char* kCustomPlotPrefix = "D_CUSTOM_PLOT_";

bool isCustomPlotIdent(const char* text);
std::string customPlotIdent(int n);
std::string customPlotLabel(int n, const std::string& configFile);

// Empty when the configuration file can be used; else the message the dialog shows. The path is
// taken as given (the dialog's field keeps the whole path the user typed or browsed to).
std::string checkCustomPlotConfig(const std::string& path);

// The plot number at the end of a saved window's client path ("<...>/D_CUSTOM_PLOT_<n>"), or 0
// with the diagnostic lines written and lastError "Invalid config object". who names the
// factory and the configuration object in the lines.
int customPlotNumberOfClientPath(const char* clientPath, const std::string& factoryName,
                                 const std::string& configName, std::string& diagnostics,
                                 std::string& lastError);

}  // namespace fdlg

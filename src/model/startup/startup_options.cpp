#include "model/startup/startup_options.h"

#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>

#include "core/hooks.h"
#include "core/text/string_util.h"

namespace {

const tb_option kOptions[] = {
    {"-help", nullptr, "Print options and exit (ignore all other options)"},
    {"-app", "<appName>", "Load application <appName>"},
    {"+app", "<appName>[,<datafile>]", "Load and open application <appName> with optional <datafile>"},
    {"-cfg", nullptr, "Ignore config file Tessaray.cfg"},
    {"+cfg", "<configFile>", "Ignore config file Tessaray.cfg. Use config file <configFile>"},
    {"+logfile", "<filename>", "Log messages to file <filename>"},
    {"-logfile", nullptr, "Log messages to console not file"},
    {"-windowsDialog", nullptr, "Use Windows dialogs for loading/saving files"},
    {"-noWindowsDialog", nullptr, "Don't use Windows dialogs for loading/saving files"},
    {"-printgrey", nullptr, "Send grey instead of color images to graphics printer"},
    {"-imagegrey", nullptr, "Send grey instead of color images to graphics printer and to files"},
    {"-imgbgcwhite", nullptr, "Set bitmap image file background to white"},
    {"-script", "<filename>", "Set top-level script file name to <filename> but do not run the script"},
    {"+script", "<filename>", "Set top-level script file name to <filename> and run the script"},
    {"-ignore", nullptr, "Ignore any instrument hardware"},
    {"-z", nullptr, "Enable diagnostics"},
    {"+z", "<number>", "Enable diagnostic option <number>"},
    {"-pifoclog", nullptr, "Disable pifoc log"},
    {"+pifoclog", "<number>", "Set maximum pifoc log file size to <number>"},
    {"-screenKeyboard", nullptr, "Enable touch screen keyboard"},
    {"-touchScreen", nullptr, "Enable touch screen options"},
    {"-DNAUS", nullptr, "Disable non-ASCII unit symbols"},
    {"-noDropDownMenus", nullptr, "Disable drop down menus"},
    {"-noEchoBox", nullptr, "Disable echo box"},
    {"-backgroundMode", nullptr, "Run in Background Mode"},
    {"-leaveSherlockRunning", nullptr, "Do not shutdown Sherlock server upon exit"},
    {"-SWLI_Alloc", "<spec>", "Allocate memory for SWLI acquisition"},
    {"-LFH", nullptr, "Low Fragmentation Heap"},
    {"-disableMultiTest", nullptr, "Disable Multi Test Map data window"},
    {"-disableDynamicMEMS", nullptr, "Disable Dynamic MEMS features"},
    {"-staticOrderSlice", nullptr, "Slice ordering will stay constant and in the order they were drawn."},
    {"-oldSlicePrintFormat", nullptr, "Print slice data in the old format."},
};

// Options that command lines written for other installations carry, accepted and without effect
// here (no heap switch, unit symbols already plain): the help lists only what the program does.
constexpr const char* kWithoutEffect[] = {"-LFH", "-DNAUS"};

bool withoutEffect(const char* name) {
  for (const char* n : kWithoutEffect)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

startupOptionListT optionStore;

// What an option's argument is, in the words of a message: "a file name" for the options that
// name files, "a number", else "a value".
const char* argumentNoun(const char* placeholder) {
  std::string p = placeholder ? placeholder : "";
  for (char& c : p) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (p.find("name") != std::string::npos || p.find("file") != std::string::npos) return "a file name";
  if (p == "<number>") return "a number";
  return "a value";
}

// The option the word names when it takes an argument, else null.
const tb_option* optionWithArgument(const char* word) {
  for (const tb_option& row : kOptions)
    if (row.arg && strxcmp(word, row.name) == 0) return &row;
  return nullptr;
}

}  // namespace

const tb_option_table optionTable = {static_cast<int32_t>(sizeof kOptions / sizeof kOptions[0]), kOptions};
startupOptionListT* startupOptionList = nullptr;
startupSettingsT startupSettings;

void resetStartupOptions() {
  startupOptionList = nullptr;
  optionStore.count = 0;
  startupSettings = startupSettingsT{};
  startupSettings.useWindowsDialogs = 1;
  startupSettings.nonAsciiUnitSymbols = 1;
  startupSettings.dropDownMenus = 1;
  startupSettings.echoBox = 1;
  startupSettings.pifocLogMaxSize = 1000000;
}

namespace {
struct InitialSettings {
  InitialSettings() { resetStartupOptions(); }
} initialSettings;
}  // namespace

int tsGetOpts(int32_t count, const char* const* vector) {
  if (startupOptionList) {
    tb_printf("tsGetOpts already called\n");
    return 2;
  }
  startupOptionList = &optionStore;
  optionStore.count = 0;
  int answer = 0;
  int32_t index = 1;
  while (index < count) {
    int32_t at = index;
    const char* name = nullptr;
    const char* arg = nullptr;
    // The spellings of a help request that users bring from other programs.
    if (std::strcmp(vector[at], "--help") == 0 || std::strcmp(vector[at], "-h") == 0) {
      name = "-help";
      ++index;
    } else {
      tb_match_option(count, vector, &optionTable, &index, &name, &arg);
    }
    if (!name) {
      // The last word names an option whose argument is missing.
      if (const tb_option* o = at + 1 == count ? optionWithArgument(vector[at]) : nullptr)
        tb_printf("%s needs %s\n", o->name, argumentNoun(o->arg));
      else
        tb_printf("Unrecognized command line option %s\n", vector[at]);
      answer = 2;
      if (index <= at) index = at + 1;
      continue;
    }
    if (optionStore.count >= kMaxStartupOptions) {
      tb_printf("Too many command line options\n");
      return 2;
    }
    optionStore.entries[optionStore.count++] = {name, arg};
  }
  if (findStartupOption("-help")) {
    printOptionList(nullptr, &optionTable);
    return 1;
  }
  return answer;
}

void printOptionList(const char* program, const tb_option_table* table) {
  if (program) tb_printf("\nUsage: %s [ options ]\n", program);
  for (int32_t i = 0; i < table->count; ++i) {
    const tb_option& row = table->rows[i];
    if (withoutEffect(row.name)) continue;
    tb_printf("%s", row.name);
    if (row.arg) tb_printf(" %s", row.arg);
    tb_printf("\n");
    tb_printf("    %s\n", row.help);
  }
  tb_printf("\n");
}

const startupOption* findStartupOption(const char* name) {
  if (!startupOptionList) return nullptr;
  for (int32_t i = 0; i < startupOptionList->count; ++i)
    if (strxcmp(startupOptionList->entries[i].name, name) == 0) return &startupOptionList->entries[i];
  return nullptr;
}

uint32_t parseOptionNumber(const char* text) {
  if (!text) return 0;
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
}

/*
 * Trims the user's line, then runs it through the shell or, when nothing is left, opens a
 * terminal, and waits either way. Each outcome passes through failed, which fills in the message
 * and hands the result on unchanged.
 */
#include "core/system/system_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/system/spawn.h"
#include "core/text/string_util.h"

namespace {

constexpr const char* kFailed = "System command failed";

int failed(int result, char* message) {
  if (result && message) std::snprintf(message, kScCommandMessageBytes, "%s", kFailed);
  return result;
}

}  // namespace

int sc_run_system_command_between(const char* line, char* message, void (*between)()) {
  if (message) message[0] = '\0';
  std::string text = line ? line : "";
  strtrim(text.data());
  // strtrim works on the raw characters, so the string's own length must be brought back to the
  // first zero before it is tested.
  text.resize(std::strlen(text.c_str()));
  if (text.size() > size_t(kScCommandLineMax)) return failed(ERR_PARAM_OUT_OF_RANGE, message);
  if (!text.empty()) return failed(u_run_shell_command(text.c_str(), between), message);
  const char* terminal = std::getenv("TERMINAL");
  if (!terminal || !*terminal) terminal = "x-terminal-emulator";
  const char* argv[] = {terminal, nullptr};
  return failed(u_spawn_wait(argv, 1), message);
}

int sc_run_system_command(const char* line, const char*, int, char* message) {
  return sc_run_system_command_between(line, message, nullptr);
}

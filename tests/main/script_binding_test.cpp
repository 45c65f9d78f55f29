// A remote client's script runs through the program's interpreter binding as a script running:
// everything that asks while it runs sees the flag set, and the runner that called it (the
// program's own, which may already hold it, or none) gets the flag back as it was, whether the
// script succeeded or failed. A script the client's script runs in turn leaves it set.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/script/app_script_hooks.h"
#include "app/script/app_script_runners.h"
#include "main/script_binding.h"
#include "model/startup/remote_control_config.h"
#include "model/startup/startup_services.h"
#include "script/session.h"
#include "support/temp_dir.h"

namespace script_binding_test {

namespace {

// The flag as the script's `wait` statements find it, one entry a wait.
std::vector<int32_t> seenRunning;

void recordRunning(int32_t) { seenRunning.push_back(scriptRunning); }

struct Case {
  const char* name;
  bool unrestricted;
  int32_t before;
  bool fails;
  bool nested;  // runs another script before its wait
};

TEST(ClientScript, RunsAsAScriptAndGivesTheFlagBack) {
  install_script_interpreter();
  // The program's hooks, and a wait that reports the flag instead of sleeping.
  bi_host host{};
  app_script_hooks(&host);
  host.sleep_ms = &recordRunning;
  bi_set_host(&host);
  TempDir dir;
  const std::string script = dir / "client.scr";
  const std::string inner = dir / "inner.scr";
  std::ofstream(inner) << "10 x = 1\n";
  const Case cases[] = {
      {"unrestricted, no runner", true, 0, false, false},
      {"unrestricted, inside a runner", true, 1, false, false},
      {"unrestricted, failing", true, 0, true, false},
      {"restricted, no runner", false, 0, false, false},
      {"restricted, inside a runner, failing", false, 1, true, false},
      {"restricted, failing", false, 0, true, false},
      {"unrestricted, after a nested script", true, 0, false, true},
      {"restricted, after a nested script, failing", false, 0, true, true},
  };
  const bool keepUnrestricted = remoteScriptUnrestricted;
  const std::string keepDirs = remoteScriptDataDirs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An index past the array's end is a run-time error after the wait has run.
    std::ofstream(script) << (c.nested ? "5 runscript(0, \"" + inner + "\")\n" : std::string())
                          << "10 wait 0.001\n"
                          << (c.fails ? "20 dim a(2)\n30 a(9) = 1\n" : "20 print \"done\"\n");
    remoteScriptUnrestricted = c.unrestricted;
    remoteScriptDataDirs = dir.path();
    seenRunning.clear();
    scriptRunning = c.before;
    char error[512] = "", result[512] = "";
    int kind = -1;
    double number = 0;
    const int r = script_services.runSession(nullptr, script.c_str(), 0, 1, error, int(sizeof error), &kind, &number,
                                             result, int(sizeof result));
    const int32_t after = scriptRunning;
    scriptRunning = 0;
    EXPECT_EQ(r, c.fails ? 1 : 0) << error << result;
    EXPECT_EQ(seenRunning, std::vector<int32_t>{1});
    EXPECT_EQ(after, c.before);
  }
  remoteScriptUnrestricted = keepUnrestricted;
  remoteScriptDataDirs = keepDirs;
  bi_set_host(nullptr);
}

}  // namespace

}  // namespace script_binding_test

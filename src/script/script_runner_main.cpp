// tessaray-script: runs a script without the desktop.
//
//   tessaray-script [--com N=DEVICE]... [--restricted DIRS] FILE
//       runs FILE; its output goes to the standard output, `input` reads the standard input.
//       Exits 0 when the script ran without an error (or with the number its `stop` gave),
//       1 when it failed, 2 for a wrong command line.
//   tessaray-script [--com N=DEVICE]... -i [FILE]
//       an interactive session at the console, with FILE loaded.
//
// --com N=DEVICE opens DEVICE for the script's port COMN; --restricted runs the script as for
// a remote client: no programs are run and files are read and written only inside DIRS (":"
// separated); FILE itself is the user's and is read wherever it is.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/serial_port.h"
#include "script/session.h"

namespace {

constexpr const char* kUsage =
    "usage: tessaray-script [--com N=DEVICE]... [--restricted DIRS] FILE\n"
    "       tessaray-script [--com N=DEVICE]... -i [FILE]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Asked for: the usage and what each part means, on the standard output, and success.
int Help() {
  std::fputs(kUsage, stdout);
  std::fputs("\n"
             "Runs the script FILE without the desktop; its output goes to the standard output and\n"
             "`input` reads the standard input. The status is 0 when the script ran without an\n"
             "error (or the number its `stop` gave), 1 when it failed, 2 for a wrong command line.\n"
             "\n"
             "  -i                   an interactive session at the console, with FILE loaded\n"
             "  --com N=DEVICE       opens DEVICE for the script's port COMN\n"
             "  --restricted DIRS    runs the script as for a remote client: no programs are run,\n"
             "                       and data files are read and written only inside DIRS\n"
             "                       (':' between them)\n"
             "  -h, -help, --help    this text\n",
             stdout);
  return 0;
}

// The exit status of a run: a number given to `stop` becomes the status.
int ExitStatus(int32_t status, bi_value* stop) {
  int code = status == 0 ? 0 : 1;
  if (stop->type == BI_REAL && status == 0) {
    double v = stop->value.d;
    code = std::isfinite(v) ? static_cast<int>(std::fmod(std::trunc(v), 256.0) + 256) % 256 : 1;
  }
  if (stop->type == BI_STRING) {
    std::printf("%s\n", stop->value.s ? stop->value.s : "");
    dm_free(stop->value.s);
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  bool interactive = false;
  const char* restricted = nullptr;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "-help" || a == "--help") {
      return Help();
    } else if (a == "-i") {
      interactive = true;
    } else if (a == "--com" && i + 1 < argc) {
      std::string mapping = argv[++i];
      size_t eq = mapping.find('=');
      if (eq == std::string::npos) return Usage();
      sio_set_device(std::atoi(mapping.substr(0, eq).c_str()), mapping.substr(eq + 1).c_str());
    } else if (a == "--restricted" && i + 1 < argc) {
      restricted = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (!file) {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  // Diagnostics of the libraries go to the standard error stream, apart from the script's output.
  tb_printf = tb_printf_stderr;
  bi_value stop{};
  if (interactive) {
    if (restricted) return Usage();
    int32_t status = bi_run_session(nullptr, file, 1, 0, nullptr, nullptr, &stop);
    return ExitStatus(status, &stop);
  }
  if (!file) return Usage();
  if (restricted) {
    char output[512];
    int32_t status = bi_run_restricted_session(nullptr, file, 1, restricted, output, &stop);
    std::fputs(output, stdout);
    return ExitStatus(status, &stop);
  }
  int32_t status = bi_run_file(nullptr, file, stdin, stdout, &stop);
  return ExitStatus(status, &stop);
}

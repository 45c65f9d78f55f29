// The host interface of the interpreter with the defaults that stand in for the desktop, and the
// allocation helpers every part of the interpreter uses.
#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/spawn.h"
#include "core/system/serial_port.h"
#include "script/interp.h"

namespace bi {
namespace {

bi_host g_host = {};
std::atomic<FILE*> g_trace{nullptr};
// The user-abort flag of a host that has none of its own; set from the console interrupt.
volatile sig_atomic_t g_abort_flag = 0;

int DefaultSpawnWait(const char* const* argv, int show) { return u_spawn_wait(argv, show); }

int DefaultRunShell(const char* const* argv) {
  if (argv[0]) return u_spawn_wait(argv, 1);
  const char* shell = getenv("SHELL");
  const char* args[] = {shell && *shell ? shell : "/bin/sh", nullptr};
  return u_spawn_wait(args, 1);
}

int DefaultSerialClose(int32_t* port) { return sio_close(port); }

}  // namespace

constinit thread_local bi_state* BIC = nullptr;
constinit thread_local void* g_current_app = nullptr;

void* Alloc(size_t bytes) { return dm_alloc(bytes ? bytes : 1); }

void* AllocZero(size_t bytes) { return dm_calloc(1, bytes ? bytes : 1); }

char* CopyText(const char* text) {
  size_t n = strlen(text);
  char* copy = static_cast<char*>(Alloc(n + 1));
  if (copy) memcpy(copy, text, n + 1);
  return copy;
}

void CopyCut(char* dst, size_t size, const char* src) {
  if (size == 0) return;
  size_t n = strnlen(src, size - 1);
  memmove(dst, src, n);
  dst[n] = '\0';
}

void Free(void* p) {
  if (p) dm_free(p);
}

void HostFlushEvents() {
  if (g_host.flush_events) {
    g_host.flush_events();
  } else {
    tb_flush_events();
  }
  g_abort_flag = 0;
}

void HostRequestAbort() {
  if (g_host.request_abort) {
    g_host.request_abort();
  } else {
    g_abort_flag = 1;
  }
}

int HostCheckAbort(void* owner) {
  if (g_host.check_abort) return g_host.check_abort(owner);
  if (g_abort_flag) return 1;
  return tb_check_abort(owner);
}

void HostSleepMs(int32_t ms) {
  if (g_host.sleep_ms) {
    g_host.sleep_ms(ms);
    return;
  }
  if (ms <= 0) return;
  timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

int HostRemoteAccessRunning() {
  return g_host.remote_access_running ? g_host.remote_access_running() : 0;
}

int HostRemoteCommandExecuting() {
  return g_host.remote_command_executing ? g_host.remote_command_executing() : 0;
}

void HostSetScriptErrorText(const char* text) {
  if (g_host.set_script_error_text) g_host.set_script_error_text(text);
}

void HostKeepMainWindowPainted() {
  if (g_host.keep_main_window_painted) g_host.keep_main_window_painted();
}

int HostSpawnWait(const char* command, int show) {
  u_command_words words;
  if (!u_split_command_line(command, &words)) return -1;
  const char* const* argv = words.argv;
  return g_host.spawn_wait ? g_host.spawn_wait(argv, show) : DefaultSpawnWait(argv, show);
}

int HostRunShell(const char* command) {
  u_command_words words;
  const char* none[] = {nullptr};
  const char* const* argv = none;
  if (command && *command) {
    if (!u_split_command_line(command, &words)) return -1;
    argv = words.argv;
  }
  return g_host.run_shell ? g_host.run_shell(argv) : DefaultRunShell(argv);
}

int HostSerialClose(int32_t* port) {
  return g_host.serial_close ? g_host.serial_close(port) : DefaultSerialClose(port);
}

int HostAppCall(const char* operation, int argc, bi_app_arg* args, char* message) {
  message[0] = '\0';
  if (g_host.app_call) return g_host.app_call(operation, argc, args, message);
  CopyCut(message, kOutputTextSize, " No application interface. ");
  return 1;
}

FILE* TraceStream() { return g_trace.load(); }

}  // namespace bi

void bi_set_host(const bi_host* host) { bi::g_host = host ? *host : bi_host{}; }

void bi_set_trace_stream(FILE* stream) { bi::g_trace.store(stream); }

void* bi_current_application() { return bi::g_current_app; }

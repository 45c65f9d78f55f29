#include "core/system/signal_trap.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

struct SignalName {
  int number;
  const char* name;
};
constexpr SignalName kNames[] = {
    {SIGABRT, "SIGABRT - terminate the calling program"},
    {SIGINT, "SIGINT - keyboard interrupt"},
    {SIGILL, "SIGILL - illegal instruction"},
    {SIGFPE, "SIGFPE - FP exception"},
    {SIGSEGV, "SIGSEGV - segmentation violation"},
    {SIGTERM, "SIGTERM - software termination"},
};
constexpr int kDefaultList[] = {SIGABRT, SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, 0};

std::atomic<int> g_trap_fd{STDERR_FILENO};
std::atomic<int> g_pending{0};
int g_pipe[2] = {-1, -1};
// The last resort: the thread the traps were installed on (the main loop's), whether it has seen
// the pending request or its serving has begun, and the semaphore the trap posts to wake the
// watcher (sem_post is async-signal-safe).
pthread_t g_main_thread;
std::atomic<bool> g_main_known{false};
std::atomic<bool> g_seen{false};
std::atomic<bool> g_taken{false};
sem_t g_request_sem;
std::atomic<bool> g_sem_ready{false};

bool is_fault(int sig) {
  return sig == SIGSEGV || sig == SIGABRT || sig == SIGILL || sig == SIGFPE || sig == SIGBUS;
}

// Appends text or a decimal number to a fixed buffer without any library call that may allocate.
struct TrapLine {
  char buf[128];
  size_t n = 0;
  void add(const char* s) {
    while (*s && n < sizeof buf) buf[n++] = *s++;
  }
  void add(int v) {
    char digits[12];
    int k = 0;
    unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
    do {
      digits[k++] = char('0' + u % 10);
      u /= 10;
    } while (u && k < 11);
    if (v < 0 && n < sizeof buf) buf[n++] = '-';
    while (k > 0 && n < sizeof buf) buf[n++] = digits[--k];
  }
};

void trap(int sig) {
  int saved_errno = errno;
  TrapLine line;
  line.add("\n=== interrupt trap ");
  line.add(sig);
  line.add(" (");
  line.add(u_signal_name(sig));
  line.add(")\n\n");
  (void)!write(g_trap_fd.load(std::memory_order_relaxed), line.buf, line.n);
  if (is_fault(sig)) {
    // The default action ends the process: at once for a raised signal, and for a fault as soon
    // as the faulting instruction runs again.
    signal(sig, SIG_DFL);
    raise(sig);
    errno = saved_errno;
    return;
  }
  g_pending.store(sig);
  g_seen.store(false);  // a repeated request is looked at anew
  if (g_pipe[1] >= 0) (void)!write(g_pipe[1], "x", 1);
  if (g_sem_ready.load()) sem_post(&g_request_sem);
  errno = saved_errno;
}

bool make_pipe() {
  if (g_pipe[0] >= 0) return true;
  return pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

}  // namespace

const char* u_signal_name(int signal_number) {
  for (const SignalName& s : kNames)
    if (s.number == signal_number) return s.name;
  return "<unknown>";
}

int u_install_signal_handlers(const int* signals) {
  if (!make_pipe()) return -1;
  if (!g_main_known.load()) {
    g_main_thread = pthread_self();  // before it is known to be set
    g_main_known.store(true);
  }
  if (!signals) signals = kDefaultList;
  for (; *signals; ++signals) {
    struct sigaction current;
    if (sigaction(*signals, nullptr, &current) != 0) continue;
    bool has_handler = (current.sa_flags & SA_SIGINFO) ? current.sa_sigaction != nullptr
                                                       : current.sa_handler != SIG_DFL;
    if (has_handler) continue;
    struct sigaction sa {};
    sa.sa_handler = trap;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(*signals, &sa, nullptr);
  }
  return 0;
}

void u_set_signal_trap_fd(int fd) { g_trap_fd.store(fd >= 0 ? fd : STDERR_FILENO); }

int u_exit_request_fd() { return g_pipe[0]; }

int u_exit_requested() {
  const int sig = g_pending.load();
  if (sig && g_main_known.load() && pthread_equal(pthread_self(), g_main_thread)) g_seen.store(true);
  return sig;
}

void u_clear_exit_request() {
  g_pending.store(0);
  g_seen.store(false);
  if (g_pipe[0] < 0) return;
  char buf[64];
  while (read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

void u_exit_request_taken() { g_taken.store(true); }

void u_set_unserved_exit_action(void (*action)(int signal_number), int grace_ms) {
  if (!action || g_sem_ready.load() || sem_init(&g_request_sem, 0, 0) != 0) return;
  g_sem_ready.store(true);
  std::thread([action, grace_ms] {
    for (;;) {
      while (sem_wait(&g_request_sem) != 0) {
      }
      // Looked at every little while: the main loop usually serves the request long before.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
      while (g_pending.load() && !g_seen.load() && !g_taken.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const int sig = g_pending.load();
      if (sig && !g_seen.load() && !g_taken.exchange(true)) {
        action(sig);
        return;
      }
    }
  }).detach();
}

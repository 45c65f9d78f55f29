#include "core/system/signal_trap.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace signal_trap_test {

namespace {

std::string drain(int fd) {
  std::string s;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
  return s;
}

TEST(SignalTrap, InterruptsBecomeAnExitRequestForTheMainLoop) {
  signal(SIGTERM, SIG_DFL);
  signal(SIGUSR2, SIG_DFL);
  int lines[2];
  ASSERT_EQ(pipe2(lines, O_NONBLOCK), 0);
  u_set_signal_trap_fd(lines[1]);
  const int list[] = {SIGTERM, SIGUSR2, 0};
  ASSERT_EQ(u_install_signal_handlers(list), 0);
  ASSERT_GE(u_exit_request_fd(), 0);
  EXPECT_EQ(u_exit_requested(), 0);

  raise(SIGTERM);
  EXPECT_EQ(u_exit_requested(), SIGTERM);
  pollfd p{u_exit_request_fd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 1);
  EXPECT_EQ(drain(lines[0]), "\n=== interrupt trap 15 (SIGTERM - software termination)\n\n");
  u_clear_exit_request();
  EXPECT_EQ(u_exit_requested(), 0);
  EXPECT_EQ(poll(&p, 1, 0), 0);

  raise(SIGUSR2);
  EXPECT_EQ(u_exit_requested(), SIGUSR2);
  EXPECT_EQ(drain(lines[0]),
            "\n=== interrupt trap " + std::to_string(SIGUSR2) + " (<unknown>)\n\n");
  u_clear_exit_request();
  u_set_signal_trap_fd(-1);
  close(lines[0]);
  close(lines[1]);
}

void custom(int) {}

TEST(SignalTrap, AHandlerFoundInPlaceIsKept) {
  signal(SIGUSR1, custom);
  const int list[] = {SIGUSR1, 0};
  u_install_signal_handlers(list);
  struct sigaction now;
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, custom);
  signal(SIGHUP, SIG_IGN);
  const int hup[] = {SIGHUP, 0};
  u_install_signal_handlers(hup);
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

void fault(int sig) {
  signal(sig, SIG_DFL);  // the sanitizers' own handlers would otherwise stay in place
  u_install_signal_handlers(nullptr);
  raise(sig);
}

TEST(SignalTrapDeathTest, FaultsWriteTheirLineAndEndTheProcessAtOnce) {
  EXPECT_EXIT(fault(SIGFPE), testing::KilledBySignal(SIGFPE),
              "=== interrupt trap 8 \\(SIGFPE - FP exception\\)");
  EXPECT_EXIT(fault(SIGSEGV), testing::KilledBySignal(SIGSEGV),
              "=== interrupt trap 11 \\(SIGSEGV - segmentation violation\\)");
  EXPECT_EXIT(fault(SIGILL), testing::KilledBySignal(SIGILL), "SIGILL - illegal instruction");
}

// The last resort: the thread that installed the traps is stuck in a FIFO's open, which no signal
// ends (the traps restart what they interrupt), and so never looks at the request; the action
// runs on the traps' own thread within a moment of the grace, with the signal.
std::chrono::steady_clock::time_point g_asked;
void lastResort(int sig) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_asked).count();
  std::fprintf(stderr, "last resort for signal %d after %s\n", sig, seconds >= 0.5 && seconds < 2.0 ? "the grace" : "?");
  std::_Exit(42);
}
void stuckInAFifo(int sig, const std::string& path) {
  signal(sig, SIG_DFL);
  alarm(10);  // without the last resort the child ends here, by SIGALRM
  const int list[] = {sig, 0};
  u_install_signal_handlers(list);
  u_set_unserved_exit_action(&lastResort, 500);
  g_asked = std::chrono::steady_clock::now();
  kill(getpid(), sig);
  open(path.c_str(), O_RDONLY);  // no writer ever comes
  std::_Exit(5);
}

TEST(SignalTrapDeathTest, ARequestTheMainThreadNeverSeesEndsByTheLastResort) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EXIT(stuckInAFifo(SIGTERM, fifo), testing::ExitedWithCode(42), "last resort for signal 15 after the grace\n");
  EXPECT_EXIT(stuckInAFifo(SIGINT, fifo), testing::ExitedWithCode(42), "last resort for signal 2 after the grace\n");
}

}  // namespace

}  // namespace signal_trap_test

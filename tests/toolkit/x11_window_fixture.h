// The platform layer shown on a private X server (one Xvfb per test program) instead of the headless
// screen, for tests that look at or drive a real X window. Base is GpWindowFixture or a fixture built
// on it; the server's screen is kWidth x kHeight.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/present/x11_presenter.h"
#include "support/xvfb.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/screen_fixture.h"

namespace gptest {

template <class Base, int kWidth = 640, int kHeight = 480>
class X11Fixture : public Base {
 protected:
  static void SetUpTestSuite() {
    server_ = new xvfb::Server;
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    if (xvfb::Server::available() && server_->start(screen.c_str()))
      x11_ = present::X11Presenter::open(server_->display().c_str());
  }
  static void TearDownTestSuite() {
    delete x11_;
    x11_ = nullptr;
    delete server_;
    server_ = nullptr;
  }
  present::Presenter* presenter() override { return x11_; }

  // Skips without Xvfb (or without xdotool when the test drives input); a derived SetUp goes on only
  // when started_ is set.
  virtual bool drivesInput() const { return true; }
  void SetUp() override {
    if (!xvfb::Server::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    if (drivesInput() && xvfb::find_program("xdotool").empty())
      GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/setup installs them)";
    ASSERT_NE(x11_, nullptr) << "the private X server did not start";
    Base::SetUp();
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    stopHelper();
    modalInputSource = nullptr;
    step_ = nullptr;
    Base::TearDown();
  }

  // Takes the step (input through xdotool, a screenshot) when the test's own modal wait first
  // looks for input: what it asks is shown and waiting then, and input sent before would have
  // been flushed with whatever came earlier. *status is the step's answer (0: all of it done).
  static void stepWhenAsked(std::function<int()> step, int* status) {
    *status = -1;
    step_ = [step = std::move(step), status] { *status = step(); };
    modalInputSource = takeStep;
  }

  unsigned long xid() { return x11_->nativeWindow(gp_mainHwnd()); }

  // Starts the program with the arguments on the private server and leaves it running.
  static pid_t spawn(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("DISPLAY", server_->display().c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  // Starts program (an absolute path) with argv on the private server as the background helper,
  // which TearDown stops if the test did not wait for it.
  void startHelper(const std::string& program, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"DISPLAY=" + server_->display()};
    std::vector<char*> envp{env[0].data(), nullptr};
    ASSERT_EQ(posix_spawn(&helper_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  }
  // Waits for the helper; its wait status.
  int helperDone() {
    int st = 0;
    if (helper_ > 0) waitpid(helper_, &st, 0);
    helper_ = -1;
    return st;
  }
  // Reads the toolkit's events until one of the kind arrives (what an outside program such as
  // xdotool sent); false when none came within the patience of the X tests.
  static bool readUntilEvent(uint32_t kind) {
    const auto until = xvfb::Clock::now() + xvfb::kPatience;
    while (xvfb::Clock::now() < until) {
      if (!EventQ::eventReady()) {
        usleep(10000);
        continue;
      }
      if (EventQ::readEvent() == kind) return true;
    }
    return false;
  }
  // A real click (xdotool) at the point of the window, heard as the press it is.
  void clickAt(int x, int y) {
    const pid_t p = spawn({"sh", "-c", "xdotool mousemove --sync --window " + std::to_string(xid()) + " " +
                                         std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 click 1"});
    ASSERT_GT(p, 0);
    ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's click never arrived";
    int status = 0;
    waitpid(p, &status, 0);
  }
  // A shell step (for a helper beside the test) that dumps the window into out until the dump
  // differs from the one in before and the next one is alike: what the test's own thread puts on
  // the screen meanwhile has been drawn whole. It fails when that does not come within the
  // patience of the X tests.
  std::string shellUntilRedrawn(const std::string& before, const std::string& out) {
    const std::string dump = "xwd -silent -id " + std::to_string(xid()) + " -out ";
    return "n=0; while [ $n -lt 300 ]; do " + dump + "'" + out + "'; if ! cmp -s '" + out + "' '" + before +
           "'; then " + dump + "'" + out + ".next'; cmp -s '" + out + "' '" + out +
           ".next' && break; fi; n=$((n+1)); sleep 0.1; done; [ $n -lt 300 ]";
  }
  // A shell step (for a helper beside the test) that waits until the test has made the file:
  // the test's own thread says so once it has come to where the next input belongs. It fails
  // when that does not come within the patience of the X tests.
  static std::string shellUntilFile(const std::string& path) {
    return "n=0; while [ ! -e '" + path + "' ] && [ $n -lt 3000 ]; do sleep 0.01; n=$((n+1)); done; [ -e '" + path +
           "' ]";
  }
  void stopHelper() {
    if (helper_ > 0) {
      kill(helper_, SIGKILL);
      waitpid(helper_, nullptr, 0);
    }
    helper_ = -1;
  }

  bool started_ = false;
  pid_t helper_ = -1;
  static inline std::function<void()> step_;
  // The modal wait's look for input: the step once, then a short pause a look.
  static void takeStep() {
    if (!step_) return void(usleep(10000));
    const std::function<void()> step = std::move(step_);
    step_ = nullptr;
    step();
  }
  static inline xvfb::Server* server_ = nullptr;
  static inline present::X11Presenter* x11_ = nullptr;
};

// The bare window on X with the toolkit's screen over it.
template <int kWidth = 640, int kHeight = 480>
class X11ScreenFixture : public X11Fixture<GpWindowFixture, kWidth, kHeight> {
  using Base = X11Fixture<GpWindowFixture, kWidth, kHeight>;

 protected:
  void SetUp() override {
    Base::SetUp();
    if (this->started_) screen_.open(this->main, kWidth, kHeight);
  }
  void TearDown() override {
    if (!this->started_) return;
    this->stopHelper();
    screen_.close();
    Base::TearDown();
  }

  ToolkitScreen screen_;
};

}  // namespace gptest

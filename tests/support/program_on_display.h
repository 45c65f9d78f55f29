// The built program started on one private X server shared by every case of a test program: the
// server comes up once for the suite; each case gets its own configuration, work and runtime
// folders, and a program that is still running at its end is killed.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/program_env.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

extern char** environ;

namespace xvfb {

class ProgramOnDisplayTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new Server;
    if (Server::available() && !shared_->start("1024x768x24")) {
      delete shared_;
      shared_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  void SetUp() override {
    if (!Server::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_NE(shared_, nullptr) << "the private X server did not start";
    ASSERT_TRUE(make_program_dirs(dir_));
    TempDir::write(dir_ / "cfg/Tessaray.ini", "[FFT]\nMax2DPower=3\nMax1DPower=4\n");
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  // A bundled configuration folder's files copied into the case's configuration, with small FFT
  // plans (planned at every start).
  void useConfiguration(const std::string& folder) {
    ASSERT_EQ(system(("cp -r " + folder + "/* " + (dir_ / "cfg/")).c_str()), 0);
    std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
    ini.replace(ini.find("Max2DPower=6"), 12, "Max2DPower=3");
    ini.replace(ini.find("Max1DPower=8"), 12, "Max1DPower=4");
    TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
  }
  // The X server's screenshot, when it has the size given.
  bool shotOf(int width, int height, Xwd* out) {
    const std::string file = dir_ / "screen.xwd";
    return run_on(shared_->display(), {"xwd", "-silent", "-root", "-out", file}) == 0 && read_xwd(file, out) &&
           out->width == width && out->height == height;
  }

  // Starts the program with the arguments in the work folder, its output in out.txt; without
  // work_dir the program chooses its working directory itself.
  void start(const char* program, std::vector<std::string> args, bool work_dir = true) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = program_env(dir_, {"DISPLAY=" + shared_->display()}, true, work_dir);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, (dir_ / "work").c_str());
    posix_spawn_file_actions_addopen(&fa, 1, (dir_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    const ProgramSpawnAttr attr;
    ASSERT_EQ(posix_spawn(&pid_, argv[0], &fa, attr.get(), argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
  }
  // Patience is longer for a program's first screen: a sanitized program starting on a busy
  // machine can take minutes to open its applications.
  template <class F>
  bool wait_for(F done, std::chrono::seconds patience = kPatience) {
    auto until = Clock::now() + patience;
    while (!done()) {
      if (Clock::now() > until) return false;
      usleep(50000);
    }
    return true;
  }
  // The program's exit status (128 + signal when killed), or -1 when it did not end in time.
  int wait_exit() {
    int st = 0;
    bool ended = wait_for([&] { return waitpid(pid_, &st, WNOHANG) == pid_; });
    if (!ended) return -1;
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  // The whole 1024 x 768 screen; a suite that starts its server on another size says so here, and
  // the waits on the screen (settled, inputShows) see that size.
  virtual bool shot(Xwd* out) { return shotOf(1024, 768, out); }
  std::string log() { return TempDir::read(dir_ / "work/TessaLog.txt"); }
  // A screenshot once drawing has settled: two in a row alike.
  bool settled(Xwd* out) {
    Xwd last;
    return wait_for([&] {
      const bool same = shot(out) && !last.pixels.empty() && last.pixels == out->pixels;
      last = *out;
      usleep(200000);
      return same;
    });
  }
  int xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run_on(shared_->display(), args);
  }
  // Gives the input (xdotool's words) and waits for what it opens (a dialog, a menu) to show: the
  // screen, settled before the input, differs and has settled again (*shown).
  bool inputShows(const std::vector<std::string>& input, Xwd* shown) {
    Xwd before;
    if (!settled(&before) || xdotool(input) != 0) return false;
    return wait_for([&] { return shot(shown) && shown->pixels != before.pixels; }) && settled(shown);
  }
  // Gives the input (xdotool's words) until done holds: an input the program drops while it is
  // busy (the start-up's waits read and drop the window's input until its event loop runs) is
  // given again, after undo (the release of a held button) when there is one. An input the
  // program takes shows its effect long before it is given again.
  template <class F>
  bool inputUntil(const std::vector<std::string>& input, F done, const std::vector<std::string>& undo = {}) {
    const auto until = Clock::now() + kPatience;
    for (;;) {
      if (xdotool(input) != 0) return false;
      for (const auto again = Clock::now() + std::chrono::seconds(3); Clock::now() < again; usleep(50000))
        if (done()) return true;
      if (Clock::now() > until || (!undo.empty() && xdotool(undo) != 0)) return false;
    }
  }

  static inline Server* shared_ = nullptr;
  TempDir dir_;
  pid_t pid_ = -1;
};

}  // namespace xvfb

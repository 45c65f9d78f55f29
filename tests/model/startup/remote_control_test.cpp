// The remote-control interface served by this process's main thread and called from separate
// client processes over the socket.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "model/startup/abort_check.h"
#include "model/startup/event_queue.h"
#include "model/startup/remote_control.h"
#include "model/startup/startup_services.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

struct Client {
  pid_t pid = -1;
  int out = -1;
  std::string text;
  int status = -1;
};

std::string endpointName() { return "trc-test-" + std::to_string(getpid()); }

Client startClient(std::vector<std::string> args) {
  args.insert(args.begin(), {TS_REMOTE_BIN, "--endpoint", endpointName()});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  Client c;
  EXPECT_EQ(posix_spawn(&c.pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  c.out = fds[0];
  return c;
}

// The main thread's part: serve posted requests until every client has ended.
void serveUntilDone(std::vector<Client*> clients, bool serve = true) {
  size_t running = clients.size();
  while (running > 0) {
    ev_wait(-1, 20);
    while (serve && ev_read_event())
      if (ev_current.type == EV_POSTED_REQUEST) serveRemoteControlRequest(ev_current.value);
    for (Client* c : clients) {
      if (c->pid < 0) continue;
      int st = 0;
      if (waitpid(c->pid, &st, WNOHANG) != c->pid) continue;
      char buf[4096];
      ssize_t n;
      while ((n = read(c->out, buf, sizeof buf)) > 0) c->text.append(buf, size_t(n));
      close(c->out);
      c->status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      c->pid = -1;
      --running;
    }
  }
}

Client run(std::vector<std::string> args) {
  Client c = startClient(std::move(args));
  serveUntilDone({&c});
  return c;
}

std::string lastTitle;
void recordTitle(const char* t) { lastTitle = t; }

int scriptDelayMs = 0;
int scriptRuns = 0;
void (*duringScript)() = nullptr;
std::string scriptSeen;
int fakeScript(void*, const char* path, int, int, char* error, int errorSize, int* kind, double* number, char*,
               int) {
  ++scriptRuns;
  scriptSeen = TempDir::read(path);
  std::this_thread::sleep_for(std::chrono::milliseconds(scriptDelayMs));
  if (duringScript) duringScript();
  trc_notify_script(7);
  if (scriptSeen == "fail") {
    std::snprintf(error, size_t(errorSize), " Syntax error. ");
    return 1;
  }
  *kind = 1;
  *number = 42.5;
  return 0;
}

int exitStatus = 0;
void recordExit(int s) { exitStatus = s; }

class RemoteControl : public testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    start_ = buf;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    trcSetTitleHook = &recordTitle;
    trcImmediateExitHook = &recordExit;
    keepScript_ = script_services;
    script_services.runSession = &fakeScript;
    trc_set_protocol_sequence("ncalrpc");
    trc_set_endpoint(endpointName().c_str());
    ev_reset();
    clearRemoteAbort();
    ASSERT_EQ(setRemoteControlState(kRemoteIdle), 0);
  }
  void TearDown() override {
    EXPECT_EQ(setRemoteControlState(kRemoteOff), 0);
    EXPECT_EQ(trc_rpc_is_listening(), 0);
    script_services = keepScript_;
    clearRemoteAbort();
    ev_reset();
    userAbortFlag = 0;
    ASSERT_EQ(chdir(start_.c_str()), 0);
  }
  CapturePrintf log_;
  TempDir dir_;
  std::string start_;
  ts_script_services keepScript_;
};

TEST_F(RemoteControl, StatesAndTitles) {
  EXPECT_EQ(lastTitle, "Tessaray - Remote Control - Idle");
  EXPECT_NE(std::string(trc_temp_script_path()).find("/TRC"), std::string::npos);
  Client c = run({"active"});
  EXPECT_EQ(c.status, 0) << c.text;
  EXPECT_EQ(getRemoteControlState(), kRemoteActive);
  EXPECT_EQ(lastTitle, "Tessaray - Remote Control - Active");
  lastTitle.clear();
  c = run({"active"});
  EXPECT_EQ(c.text, "status 0x00000000\n");
  EXPECT_EQ(lastTitle, "");  // already active: nothing changes
  c = run({"state"});
  EXPECT_EQ(c.text, "status 0x00000000\nstate 2\n");
  c = run({"idle"});
  EXPECT_EQ(lastTitle, "Tessaray - Remote Control - Idle");
  c = run({"noop"});
  EXPECT_EQ(c.status, 0);
}

TEST_F(RemoteControl, ScriptTextRunsOnTheMainThreadAndGoesActive) {
  scriptDelayMs = 0;
  Client c = run({"--mask", "0x10", "text", "x = 1"});
  EXPECT_EQ(c.status, 0) << c.text;
  EXPECT_EQ(scriptSeen, "x = 1");
  EXPECT_NE(c.text.find("notify 0 0 7\n"), std::string::npos) << c.text;
  EXPECT_NE(c.text.find("number 42.5\n"), std::string::npos);
  EXPECT_EQ(getRemoteControlState(), kRemoteActive);
  EXPECT_EQ(confirmWithUser, 1);
  c = run({"text", "fail"});
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.text.find("status 0x20000000\nerror  Syntax error. \n"), std::string::npos) << c.text;
  EXPECT_EQ(c.text.find("notify"), std::string::npos);  // mask 0: no notification
}

TEST_F(RemoteControl, ScriptFileAndNoFrontApplication) {
  TempDir::write(dir_ / "s.scr", "from file");
  Client c = run({"file", dir_ / "s.scr"});
  EXPECT_EQ(c.status, 0) << c.text;
  EXPECT_EQ(scriptSeen, "from file");
  c = run({"--app", "file", dir_ / "s.scr"});
  EXPECT_NE(c.text.find("status 0x20000005\n"), std::string::npos) << c.text;
}

Client secondClient;

// While the first script runs, a second client asks: the gate is taken, so it is answered at
// once without the main thread.
void askWhileRunning() {
  secondClient = startClient({"text", "b"});
  serveUntilDone({&secondClient}, false);
}

TEST_F(RemoteControl, SecondConcurrentRequestIsBusy) {
  scriptRuns = 0;
  duringScript = &askWhileRunning;
  Client a = run({"text", "a"});
  duringScript = nullptr;
  EXPECT_EQ(scriptRuns, 1);
  EXPECT_EQ(secondClient.text, "status 0x20000001\nerror \nresult \nnumber 0\n");
  EXPECT_EQ(a.status, 0) << a.text;
}

TEST_F(RemoteControl, UnservedRequestTimesOutAndTheLateMessageIsIgnored) {
  Client c = startClient({"active"});
  serveUntilDone({&c}, false);
  EXPECT_EQ(c.text, "status 0x20000002\n");
  EXPECT_EQ(getRemoteControlState(), kRemoteIdle);
  int served = 0;
  while (ev_read_event())
    if (ev_current.type == EV_POSTED_REQUEST) {
      serveRemoteControlRequest(ev_current.value);  // stale tag: returns at once
      ++served;
    }
  EXPECT_GE(served, 1);
  EXPECT_EQ(getRemoteControlState(), kRemoteIdle);
  c = run({"active"});  // the gate is open again
  EXPECT_EQ(c.text, "status 0x00000000\n");
}

TEST_F(RemoteControl, AbortModes) {
  Client c = startClient({"abort", "1"});
  serveUntilDone({&c}, false);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(getRemoteAbort(), 1);
  EXPECT_EQ(checkAbort(nullptr), 2);
  ASSERT_TRUE(ev_read_event());
  EXPECT_EQ(ev_current.type, EV_KEYBOARD);
  EXPECT_EQ(ev_current.key, 27);
  clearRemoteAbort();
  exitStatus = 0;
  c = startClient({"abort", "-1"});
  serveUntilDone({&c}, false);
  EXPECT_EQ(exitStatus, -1);
}

TEST(RemoteControlTcp, LoopbackEndpointRequiresTheToken) {
  CapturePrintf log;
  TempDir dir;
  char start[4096];
  ASSERT_NE(getcwd(start, sizeof start), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string port = std::to_string(20000 + getpid() % 20000);
  trc_set_protocol_sequence("ncacn_ip_tcp");
  trc_set_endpoint(port.c_str());
  trc_set_tcp_options("", "a-shared-secret-of-32-characters");
  ASSERT_EQ(setRemoteControlState(kRemoteIdle), 0) << log.text();
  TempDir::write(dir / "good", "a-shared-secret-of-32-characters\n");
  TempDir::write(dir / "bad", "a-shared-secret-of-32-characterZ\n");
  auto call = [&](const char* tokenFile) {
    std::vector<std::string> args = {TS_REMOTE_BIN, "--tcp", port, "--token-file", dir / tokenFile, "state"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  EXPECT_EQ(call("good"), 0);
  EXPECT_EQ(call("bad"), 2);  // refused before any procedure runs
  EXPECT_EQ(setRemoteControlState(kRemoteOff), 0);
  trc_set_tcp_options("", "");
  ASSERT_EQ(chdir(start), 0);
}

TEST(RemoteControlOff, ServerRefusesAnUnplainEndpointAndStaysOff) {
  CapturePrintf log;
  trc_set_protocol_sequence("ncalrpc");
  trc_set_endpoint("../escape");
  EXPECT_EQ(setRemoteControlState(kRemoteIdle), 1);
  EXPECT_EQ(getRemoteControlState(), kRemoteOff);
  trc_set_protocol_sequence("ncacn_ip_tcp");
  trc_set_endpoint("0");
  trc_set_tcp_options("127.0.0.1", "short");
  EXPECT_EQ(setRemoteControlState(kRemoteIdle), 1);
  EXPECT_NE(log.text().find("token"), std::string::npos);
  EXPECT_EQ(setRemoteControlState(7), 0);
  EXPECT_EQ(getRemoteControlState(), kRemoteOff);
}

}  // namespace

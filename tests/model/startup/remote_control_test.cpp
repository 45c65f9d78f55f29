// The remote-control interface served by this process's main thread and called from separate
// client processes over the socket.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "model/startup/abort_check.h"
#include "model/startup/event_queue.h"
#include "model/startup/remote_control.h"
#include "model/startup/remote_control_config.h"
#include "model/startup/startup_services.h"
#include "platform/rpc/trc_protocol.h"
#include "platform/rpc/trc_wire.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

extern char** environ;

namespace remote_control_test {

namespace {

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_type != DT_DIR) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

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
  posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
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
std::string scriptPathSeen;
int fakeScript(void*, const char* path, int, int, char* error, int errorSize, int* kind, double* number, char*,
               int) {
  ++scriptRuns;
  scriptSeen = TempDir::read(path);
  scriptPathSeen = path;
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

// Set on the server's connection thread, read on the test's.
std::atomic<int> exitStatus{0};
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
  Client c = run({"active"});
  EXPECT_EQ(c.status, 0) << c.text;
  EXPECT_EQ(getRemoteControlState(), kRemoteActive);
  EXPECT_EQ(lastTitle, "Tessaray - Remote Control - Active");
  EXPECT_EQ(interactiveMode, 0);
  lastTitle.clear();
  c = run({"active"});
  EXPECT_EQ(c.text, "status 0x00000000 (done)\n");
  EXPECT_EQ(lastTitle, "");  // already active: nothing changes
  c = run({"state"});
  EXPECT_EQ(c.text, "status 0x00000000 (done)\nstate 2\n");
  c = run({"idle"});
  EXPECT_EQ(lastTitle, "Tessaray - Remote Control - Idle");
  EXPECT_EQ(interactiveMode, 1);  // 1 after the active state, whatever it was
  c = run({"noop"});
  EXPECT_EQ(c.status, 0);
  // A target that is no state is answered 0 and changes nothing.
  lastTitle.clear();
  for (int32_t target : {-1, 3}) {
    EXPECT_EQ(setRemoteControlState(target), 0) << target;
    EXPECT_EQ(getRemoteControlState(), kRemoteIdle) << target;
  }
  EXPECT_EQ(lastTitle, "");
}

// The server says when it starts and stops; starting it again, or stopping it when it is stopped,
// does nothing and answers 0. The interface's identifier is logged in upper case.
TEST_F(RemoteControl, TheServerStartsAndStopsOnceAndNamesItsInterface) {
  CapturePrintf::clear();
  ASSERT_EQ(setRemoteControlState(kRemoteOff), 0);
  EXPECT_NE(CapturePrintf::text().find("Remote control: Server stopped\n"), std::string::npos) << CapturePrintf::text();
  CapturePrintf::clear();
  EXPECT_EQ(trc_rpc_stop_server(), 0);
  EXPECT_EQ(CapturePrintf::text(), "");
  ASSERT_EQ(setRemoteControlState(kRemoteIdle), 0);
  EXPECT_NE(CapturePrintf::text().find("Remote control: Server started\n"), std::string::npos) << CapturePrintf::text();
  EXPECT_EQ(trc_rpc_is_listening(), 1);
  CapturePrintf::clear();
  EXPECT_EQ(trc_rpc_start_server("ncalrpc", endpointName().c_str()), 0);
  EXPECT_EQ(CapturePrintf::text(), "");
  char id[64];
  trc_interface_uuid_text(id, sizeof id);
  EXPECT_STREQ(id, "45519B2D-51F6-4BE5-8B67-14AA9D57CC0F");
  char cut[9];
  trc_interface_uuid_text(cut, sizeof cut);
  EXPECT_STREQ(cut, "45519B2D");
}

// The socket is the user's alone (0600 in a 0700 directory) whatever the umask, and starting the
// server leaves the umask, which every thread of the process shares, as it was.
TEST_F(RemoteControl, TheSocketIsPrivateAndTheUmaskUntouched) {
  ASSERT_EQ(setRemoteControlState(kRemoteOff), 0);
  mode_t saved = umask(0);
  int started = setRemoteControlState(kRemoteIdle);
  mode_t during = umask(saved);
  ASSERT_EQ(started, 0);
  EXPECT_EQ(during, 0u);
  std::string path, dir;
  ASSERT_TRUE(trc_socket_path(endpointName(), &path));
  ASSERT_TRUE(trc_private_dir(&dir));
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(run({"state"}).status, 0);
}

// A client that finds the socket's path can connect at once: the path appears only when the
// socket listens (a connect between a bind and its listen is refused), and nothing else is left
// in the directory.
TEST(RemoteControlSocket, ThePathAppearsOnlyOnceClientsCanConnect) {
  TempDir dir;
  const std::string path = dir / "s.sock";
  std::string error;
  const int fd = trc_bind_unix(path, 4, &error);
  ASSERT_GE(fd, 0) << error;
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
  const int c = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0) << std::strerror(errno);
  close(c);
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.path().c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' || (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))) names.push_back(e->d_name);
    closedir(d);
  }
  EXPECT_EQ(names, std::vector<std::string>{"s.sock"});
  close(fd);
}

TEST_F(RemoteControl, ScriptTextRunsOnTheMainThreadAndGoesActive) {
  scriptDelayMs = 0;
  Client c = run({"--mask", "0x10", "text", "x = 1"});
  EXPECT_EQ(c.status, 0) << c.text;
  EXPECT_EQ(scriptSeen, "x = 1");
  EXPECT_NE(c.text.find("notify 0 0 7\n"), std::string::npos) << c.text;
  EXPECT_NE(c.text.find("number 42.5\n"), std::string::npos);
  EXPECT_EQ(getRemoteControlState(), kRemoteActive);
  EXPECT_EQ(interactiveMode, 0);  // nobody at the screen is asked while the client controls
  c = run({"text", "fail"});
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.text.find("status 0x20000000 (the script failed)\nerror  Syntax error. \n"), std::string::npos) << c.text;
  EXPECT_EQ(c.text.find("notify"), std::string::npos);  // mask 0: no notification
}

// The four acquisition events (bits 0x1, 0x2, 0x4, 0x8) and the script's own (0x10) reach the
// client only where its mask asks for them.
TEST_F(RemoteControl, AcquisitionNotificationsFollowTheClientsMask) {
  duringScript = [] {
    for (int code = 1; code <= 4; ++code) trc_notify_acquisition(code);
  };
  struct {
    const char* mask;
    const char* codes;  // the notified codes, in order
  } cases[] = {{"0", ""}, {"0x5", "1 3 "}, {"0xA", "2 4 "}, {"0x1F", "1 2 3 4 7 "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    Client r = run({"--mask", c.mask, "text", "x = 1"});
    EXPECT_EQ(r.status, 0) << r.text;
    std::string codes;
    for (size_t at = r.text.find("notify 0 0 "); at != std::string::npos; at = r.text.find("notify 0 0 ", at + 1))
      codes += r.text.substr(at + 11, r.text.find('\n', at) - at - 11) + " ";
    EXPECT_EQ(codes, c.codes) << r.text;
  }
  duringScript = nullptr;
}

TEST_F(RemoteControl, ScriptFileAndNoFrontApplication) {
  TempDir::write(dir_ / "s.scr", "from file");
  Client c = run({"file", dir_ / "s.scr"});
  EXPECT_EQ(c.status, 0) << c.text;
  EXPECT_EQ(scriptSeen, "from file");
  c = run({"--app", "file", dir_ / "s.scr"});
  EXPECT_NE(c.text.find("status 0x20000005 (no application is open)\n"), std::string::npos) << c.text;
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
  EXPECT_EQ(secondClient.text, "status 0x20000001 (busy: another request is being served)\nerror \nresult \nnumber 0\n");
  EXPECT_EQ(a.status, 0) << a.text;
}

TEST_F(RemoteControl, UnservedRequestTimesOutAndTheLateMessageIsIgnored) {
  Client c = startClient({"active"});
  serveUntilDone({&c}, false);
  EXPECT_EQ(c.text, "status 0x20000002 (the program did not take the request in time)\n");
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
  EXPECT_EQ(c.text, "status 0x00000000 (done)\n");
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
  // Mode 0 posts the Escape without the flag; any mode above 1 does nothing.
  c = startClient({"abort", "0"});
  serveUntilDone({&c}, false);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(getRemoteAbort(), 0);
  ASSERT_TRUE(ev_read_event());
  EXPECT_EQ(ev_current.type, EV_KEYBOARD);
  EXPECT_EQ(ev_current.key, 27);
  c = startClient({"abort", "2"});
  serveUntilDone({&c}, false);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(getRemoteAbort(), 0);
  EXPECT_FALSE(ev_read_event());
  exitStatus = 0;
  c = startClient({"abort", "-1"});
  serveUntilDone({&c}, false);
  EXPECT_EQ(exitStatus, -1);
  EXPECT_EQ(filesIn(dir_.path()), std::vector<std::string>{});  // no script file left behind
}

// An unknown procedure and a script path with a NUL in it are answered with an error, and no
// script runs.
TEST_F(RemoteControl, RequestsThatCannotBeServedAnswerAnError) {
  scriptRuns = 0;
  trc_request request;
  trc_reply reply;
  request.proc = 99;
  trc_dispatch(request, reply, nullptr, nullptr);
  EXPECT_EQ(reply.status, uint32_t(TRC_UNKNOWN_PROCEDURE));
  request.proc = TRC_PROC_RUN_SCRIPT_FILE;
  request.text = std::string("/etc/passwd\0.scr", 16);
  trc_dispatch(request, reply, nullptr, nullptr);
  EXPECT_EQ(reply.status, uint32_t(TRC_SCRIPT_FAILED));
  EXPECT_EQ(reply.error, "The script path holds a NUL character.");
  EXPECT_EQ(scriptRuns, 0);
}

// A script sent as text goes through a file of its own in the private directory, whatever the
// working directory (here one of more than 200 characters), and the file is gone afterwards.
TEST_F(RemoteControl, ScriptTextFileIsPrivateAndRemoved) {
  std::string deep = dir_.path();
  while (deep.size() < 240) {
    deep += "/a-directory-name-of-some-length";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  ASSERT_EQ(chdir(deep.c_str()), 0);
  std::string privateDir;
  ASSERT_TRUE(trc_private_dir(&privateDir));
  Client c = run({"text", "x = 2"});
  EXPECT_EQ(c.status, 0) << c.text;
  EXPECT_EQ(scriptSeen, "x = 2");
  EXPECT_EQ(scriptPathSeen.rfind(privateDir + "/TRC", 0), 0u) << scriptPathSeen;
  EXPECT_NE(access(scriptPathSeen.c_str(), F_OK), 0);
  EXPECT_EQ(trc_temp_script_path(), "");
  EXPECT_EQ(filesIn(deep), std::vector<std::string>{});
}

int connectLocal() {
  std::string path;
  EXPECT_TRUE(trc_socket_path(endpointName(), &path));
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  return fd;
}

// Milliseconds until the server closes the connection (a read answers 0 or fails), up to limit.
int msUntilClosed(int fd, int limit) {
  auto start = std::chrono::steady_clock::now();
  pollfd p{fd, POLLIN, 0};
  char b;
  while (poll(&p, 1, limit) > 0 && recv(fd, &b, 1, 0) > 0) {
  }
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Connections that send part of a frame and wait neither hold their slot past the deadline nor
// keep a client out meanwhile; when every slot holds a proven client, a newcomer is told "busy".
TEST_F(RemoteControl, IdleConnectionsCannotLockClientsOut) {
  trc_server_set_deadlines(400, 400);
  std::vector<int> idle;
  for (int i = 0; i < 16; ++i) {
    idle.push_back(connectLocal());
    ASSERT_EQ(send(idle.back(), "TRC1", 4, MSG_NOSIGNAL), 4);
  }
  Client c = run({"state"});
  EXPECT_EQ(c.text, "status 0x00000000 (done)\nstate 1\n");
  int waited = msUntilClosed(idle.back(), 5000);
  EXPECT_LT(waited, 2000);
  for (int fd : idle) close(fd);

  std::vector<int> proven;
  for (int i = 0; i < 16; ++i) {
    proven.push_back(connectLocal());
    trc_request noop;
    ASSERT_TRUE(trc_write_frame(proven.back(), TRC_FRAME_REQUEST, trc_encode_request(noop)));
    uint32_t type = 0;
    std::string reply;
    ASSERT_TRUE(trc_read_frame(proven.back(), &type, &reply));
  }
  c = run({"state"});
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.text, std::string("tessaray-remote: ") + kTrcBusyText + "\n");
  EXPECT_GT(msUntilClosed(proven.front(), 600), 500);  // a proven client may stay quiet
  for (int fd : proven) close(fd);
  trc_server_set_deadlines(0, 0);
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

// A configured token is taken whole, however long: a cut token would refuse every real client.
// One too long to take is refused at start-up with the reason, and remote control stays off.
TEST(RemoteControlTcp, LongTokensAreTakenWholeOrRefusedClearly) {
  CapturePrintf log;
  TempDir dir;
  std::string port = std::to_string(20000 + (getpid() + 7) % 20000);
  struct Case {
    size_t length;
    bool enabled;
  } cases[] = {{300, true}, {5000, false}};
  for (const Case& k : cases) {
    std::string token(k.length, 't');
    TempDir::write(dir / "trc_server.ini", "[TessarayRemoteControlServer]\nEnabled=YES\nProtocolSequence=ncacn_ip_tcp\n"
                                           "EndPoint=" + port + "\nToken=" + token + "\n");
    TempDir::write(dir / "token", token + "\n");
    readRemoteControlIni((dir / "trc_server.ini").c_str());
    EXPECT_EQ(remoteControlEnabled, k.enabled) << k.length;
    if (!k.enabled) {
      EXPECT_NE(log.text().find("Remote control: Token is longer than 4094 characters"), std::string::npos);
      continue;
    }
    ASSERT_EQ(setRemoteControlState(kRemoteIdle), 0) << log.text();
    std::vector<std::string> args = {TS_REMOTE_BIN, "--tcp", port, "--token-file", dir / "token", "noop"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 0) << k.length;
    EXPECT_EQ(setRemoteControlState(kRemoteOff), 0);
  }
  trc_set_tcp_options("", "");
  remoteControlEnabled = false;
}

// The configuration file's keys: Enabled and AutoStart compared as "YES" case-blind with blanks and
// colons ignored; both ProtocolSequence and EndPoint required; each outcome in its log lines.
TEST(RemoteControlConfig, EnabledOnlyWithYesAndBothAddressesAndSaysSo) {
  TempDir dir;
  const std::string both = "ProtocolSequence=ncalrpc\nEndPoint=config-test\n";
  struct Case {
    const char* name;
    std::string keys;
    bool enabled, autoStart;
    std::vector<std::string> lines;  // expected in the log, in this order
    const char* absent;              // a line that must not be written
  } const cases[] = {
      {"lower case, no AutoStart", "Enabled=yes\n" + both, true, false,
       {"Remote control: AutoStart = No\n", "Remote control: ProtocolSequence = ncalrpc\n",
        "Remote control: EndPoint = config-test\n", "Remote control: Enabled = Yes\n"},
       "Missing or invalid"},
      {"blanks and a colon, AutoStart yes", "Enabled= Y:es \nAutoStart=yes\n" + both, true, true,
       {"Remote control: AutoStart = Yes\n", "Remote control: Enabled = Yes\n"}, "Missing or invalid"},
      {"AutoStart NO", "Enabled=YES\nAutoStart=NO\n" + both, true, false, {"Remote control: AutoStart = No\n"}, nullptr},
      {"Enabled YE", "Enabled=YE\n" + both, false, false, {"Remote control: Enabled = No\n"}, "AutoStart ="},
      {"Enabled NO", "Enabled=NO\nAutoStart=YES\n" + both, false, false, {"Remote control: Enabled = No\n"},
       "AutoStart ="},
      {"no Enabled", both, false, false,
       {"Error reading value from INI file", "Remote control: Enabled = No\n"}, "AutoStart ="},
      {"no EndPoint", "Enabled=YES\nProtocolSequence=ncalrpc\n", false, false,
       {"Remote control: ProtocolSequence = ncalrpc\n", "Missing or invalid EndPoint value\n",
        "Remote control: Enabled = No\n"},
       nullptr},
      {"no ProtocolSequence", "Enabled=YES\nEndPoint=config-test\n", false, false,
       {"Missing or invalid ProtocolSequence value\n", "Remote control: Enabled = No\n"}, "EndPoint ="},
  };
  const std::string path = dir / "trc_server.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::write(path, "[TessarayRemoteControlServer]\n" + c.keys);
    CapturePrintf log;
    readRemoteControlIni(path.c_str());
    EXPECT_EQ(remoteControlEnabled, c.enabled);
    EXPECT_EQ(remoteControlAutoStart, c.autoStart);
    const std::string& text = log.text();
    EXPECT_EQ(text.rfind("Remote control: Reading configuration file " + path + "\n", 0), 0u) << text;
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = text.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << " in\n" << text;
      if (found != std::string::npos) at = found + line.size();
    }
    if (c.absent) {
      EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
  }
  // No file: nothing enabled, nothing logged.
  CapturePrintf log;
  readRemoteControlIni((dir / "none.ini").c_str());
  EXPECT_FALSE(remoteControlEnabled);
  EXPECT_EQ(log.text(), "");
  remoteControlEnabled = remoteControlAutoStart = false;
  trc_set_tcp_options("", "");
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

// A runtime directory the server may not use is logged with where it is and what is wrong.
TEST(RemoteControlOff, AnUnusableRuntimeDirectoryIsNamedWithWhatIsWrong) {
  TempDir dir;
  const std::string run = dir / "run", ours = run + "/tessaray";
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  struct Row {
    const char* what;
    std::function<bool()> make;
    std::string said;
  } rows[] = {
      {"open to others", [&] { return mkdir(ours.c_str(), 0700) == 0 && chmod(ours.c_str(), 0755) == 0; },
       ours + " has mode 0755, open to others; it must be 0700"},
      {"a file", [&] { return (TempDir::write(ours, "x"), true); }, ours + " is no directory"},
      {"a link", [&] { return symlink(dir.path().c_str(), ours.c_str()) == 0; },
       ours + " is a symbolic link, not a directory"},
  };
  trc_set_protocol_sequence("ncalrpc");
  trc_set_endpoint("tessaray_rc_dir_test");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(r.make());
    CapturePrintf log;
    EXPECT_EQ(setRemoteControlState(kRemoteIdle), 1);
    EXPECT_EQ(getRemoteControlState(), kRemoteOff);
    EXPECT_EQ(log.text(), "Remote control: GetTempFileName failed: the private runtime directory " + r.said + "\n");
    if (rmdir(ours.c_str()) != 0) unlink(ours.c_str());
  }
  if (saved)
    setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

// A runtime directory so deep that the socket's path does not fit the 107 bytes a Unix socket's
// address holds: the log says which path, how long it is, the limit and where a shorter one is
// set, and the server stays off. One byte less fits.
TEST(RemoteControlOff, ASocketPathTooLongSaysItsLengthTheLimitAndWhereToShortenIt) {
  TempDir dir;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = saved ? saved : "";
  const std::string endpoint = "tessaray_rc_long";
  // The socket is <run>/tessaray/<endpoint>.sock.
  const size_t tail = std::string("/tessaray/").size() + endpoint.size() + std::string(".sock").size();
  for (const size_t length : {size_t{108}, size_t{107}}) {
    SCOPED_TRACE(length);
    std::string run = dir.path() + "/";
    ASSERT_LT(run.size() + tail, length);
    run += std::string(length - tail - run.size(), 'd');
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    const std::string socket = run + "/tessaray/" + endpoint + ".sock";
    ASSERT_EQ(socket.size(), length);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    trc_set_protocol_sequence("ncalrpc");
    trc_set_endpoint(endpoint.c_str());
    CapturePrintf log;
    const int started = setRemoteControlState(kRemoteIdle);
    if (length == 108) {
      EXPECT_EQ(started, 1);
      EXPECT_EQ(getRemoteControlState(), kRemoteOff);
      EXPECT_NE(log.text().find("the socket path " + socket + " is 108 bytes long, more than the 107 a Unix "
                                "socket's address holds: set a shorter runtime directory (XDG_RUNTIME_DIR) or a "
                                "shorter EndPoint in trc_server.ini"),
                std::string::npos)
          << log.text();
    } else {
      EXPECT_EQ(started, 0) << log.text();
      EXPECT_EQ(setRemoteControlState(kRemoteOff), 0);
    }
  }
  if (saved)
    setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

}  // namespace remote_control_test

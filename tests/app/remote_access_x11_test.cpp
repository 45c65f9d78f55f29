// The built program serving an application to a remote-access client on a private X server: a
// person presses the application's "Remote Access" item, the client in tools/ connects to the
// program's socket and has it work out a command, and the served window's title strip, read from
// the X server's screenshot by an outside OCR program, tells of the client.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "served_on_display.h"
#include "support/run_shell.h"
#include "test_data.h"

namespace {

using served::Word;

// The program serving an application on the display: the person has pressed its "Remote Access"
// item and the strip says there is no host. The socket's path, or empty.
class RemoteAccessOnDisplay : public served::ServedOnDisplay {
 protected:
  // beforePress runs once the program shows its item, before the person presses it.
  std::string serve(const std::function<void()>& beforePress = {}) {
    if (xvfb::find_program("tesseract").empty()) return "";
    EXPECT_EQ(served::writeAppWithItem(dir_ / "work", "served.app", "B_REMOTE_ACCESS"), "");
    TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n+served.app,-\n");
    EXPECT_EQ(mkdir((dir_ / "transfer").c_str(), 0700), 0);
    TempDir::write(dir_ / "cfg/traserver.cfg", "READ TIMEOUT = 30\nTRANSFER DIR = " + (dir_ / "transfer") + "\n");
    start(TS_TESSARAY_BIN, {});
    // The person presses "Remote Access".
    std::vector<Word> seen;
    int at = -1;
    if (!wait_for([&] {
          seen = words();
          for (size_t i = 0; i + 1 < seen.size() && at < 0; ++i)
            if (seen[i].text == "Remote" && seen[i + 1].text.rfind("Access", 0) == 0) at = int(i);
          return at >= 0;
        }, 8 * xvfb::kPatience)) {
      ADD_FAILURE() << joined(seen) << "\n" << log();
      return "";
    }
    if (beforePress) beforePress();
    if (HasFatalFailure()) return "";
    const Word& w = seen[size_t(at)];
    EXPECT_EQ(xdotool({"mousemove", std::to_string(w.x + w.w), std::to_string(w.y + w.h / 2), "click", "1"}), 0);
    const std::string socket = dir_ / "xdg/tessaray/ras.sock";
    struct stat st;
    if (!wait_for([&] { return stat(socket.c_str(), &st) == 0; })) {
      ADD_FAILURE() << log();
      return "";
    }
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(stripSays("No Host"));
    return socket;
  }
  bool stripSays(const std::string& text) {
    std::vector<Word> seen;
    const bool said = wait_for([&] { return joined(seen = words()).find(text) != std::string::npos; });
    EXPECT_TRUE(said) << text << ": " << joined(seen) << log();
    return said;
  }
  // A client in tools/ running the code after its connection c, in the background: its pipe.
  FILE* client(const std::string& socket, const std::string& code) {
    const std::string all = "import sys; sys.path.insert(0, '" + std::string(TS_TOOLS_DIR) +
                            "'); import ras_client as r; c = r.RasClient(path='" + socket + "'); " + code;
    return popen(("/usr/bin/python3 -c \"" + all + "\"").c_str(), "w");
  }
  // A client from host that loads transfer/loop.scr, a script that loops for ever (after its
  // first lines), runs it and writes "y" into started.txt once it runs; then the code after.
  FILE* looping(const std::string& socket, const std::string& host, const std::string& after,
                const std::string& first = "") {
    TempDir::write(dir_ / "transfer/loop.scr", first + "10 x = x + 1\n20 goto 10\n");
    return client(socket, "c.handshake('" + host + "'); c.put(r.msg(63) + r.field('loop.scr', 255)); "
                          "assert c.code() == '11'; c.expect(91); c.put(r.msg(61)); assert c.code() == '11'; open('" +
                              started() + "', 'w').write('y'); " + after);
  }
  std::string started() { return dir_ / "started.txt"; }
  // The remote-control server on the endpoint "rasabort", idle from the start, serving the
  // scripts of the transfer folder.
  void remoteControl() {
    TempDir::write(dir_ / "cfg/trc_server.ini",
                   "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                   "EndPoint=rasabort\nScriptDataDirs=" + (dir_ / "transfer") + "\n");
  }
  // The remote-control client's command; its output.
  std::string remote(const std::string& args) {
    return run_shell("XDG_RUNTIME_DIR=" + (dir_ / "xdg") + " " + TS_REMOTE_BIN + " --endpoint rasabort " + args +
                     " 2>&1");
  }
  // Sends the remote-control abort of the mode until done() says the script it is meant for has
  // ended (each abort has been taken when its call returns); false when it never ends.
  bool abortUntil(int mode, const std::function<bool()>& done) {
    for (int i = 0; i < 60; ++i) {
      EXPECT_EQ(remote("abort " + std::to_string(mode)).rfind("status 0x00000000", 0), 0u);
      usleep(300000);
      if (done()) return true;
    }
    return false;
  }
};

TEST_F(RemoteAccessOnDisplay, AClientsCommandAndTheTitleStrip) {
  const std::string socket = serve();
  if (socket.empty() && !HasFailure()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  ASSERT_FALSE(socket.empty());
  // The client connects, has "x = 6*7" worked out and stays until it is told to go.
  const std::string reply = dir_ / "reply.txt";
  FILE* c = client(socket, "c.handshake('benchhost'); k, t = c.command('x = 6*7'); open('" + reply +
                               "', 'w').write(k + ':' + t.strip()); sys.stdin.readline(); c.offline()");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(wait_for([&] { return TempDir::read(reply).find(':') != std::string::npos; })) << log();
  EXPECT_EQ(TempDir::read(reply), "output:42");
  EXPECT_TRUE(stripSays("Controlled by") && stripSays("benchhost"));
  std::fputs("\n", c);
  EXPECT_EQ(pclose(c), 0);
  EXPECT_TRUE(stripSays("No Host"));
}

// A client that turns messages off takes the server's texts out of the served window's strip, and
// turning them on brings them back; once the client has gone the strip tells of the server again.
TEST_F(RemoteAccessOnDisplay, TheClientsMessageModeShowsOrHidesTheServerInTheStrip) {
  const std::string socket = serve();
  if (socket.empty() && !HasFailure()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  ASSERT_FALSE(socket.empty());
  // Each step's acknowledgement is in "step<n>.txt"; the client then waits for a line.
  auto step = [&](int n) { return "open('" + (dir_ / ("step" + std::to_string(n) + ".txt")) + "', 'w').write('y'); "; };
  FILE* c = client(socket, "c.handshake('quiethost', mode=2); k, t = c.command('x = 6*7'); " + step(1) +
                               "sys.stdin.readline(); c.put(r.msg(1)); assert c.code() == '11'; " + step(2) +
                               "sys.stdin.readline(); c.put(r.msg(4)); assert c.code() == '11'; " + step(3) +
                               "sys.stdin.readline(); c.offline()");
  ASSERT_NE(c, nullptr);
  auto reached = [&](int n) {
    return wait_for([&] { return TempDir::read(dir_ / ("step" + std::to_string(n) + ".txt")) == "y"; });
  };
  auto stripLacks = [&](const std::string& text) {
    std::vector<Word> seen;
    const bool gone = wait_for([&] { return joined(seen = words()).find(text) == std::string::npos; });
    EXPECT_TRUE(gone) << text << ": " << joined(seen) << log();
    return gone;
  };
  ASSERT_TRUE(reached(1)) << log();
  // The item "Remote Access" stays; the strip's "[ Remote Access Control - Idle ..." goes.
  EXPECT_TRUE(stripLacks("Idle"));
  EXPECT_TRUE(stripLacks("quiethost"));
  std::fputs("\n", c);
  std::fflush(c);
  ASSERT_TRUE(reached(2)) << log();
  EXPECT_TRUE(stripSays("Controlled by") && stripSays("quiethost"));
  std::fputs("\n", c);
  std::fflush(c);
  ASSERT_TRUE(reached(3)) << log();
  EXPECT_TRUE(stripLacks("quiethost"));
  std::fputs("\n", c);
  EXPECT_EQ(pclose(c), 0);
  EXPECT_TRUE(stripSays("No Host"));
}

// A remote-control client's abort, in either mode, ends the script that runs when it comes and
// nothing after it: a looping script of its own before the program serves remote access, and a
// remote-access client's looping script while it does; the next script of each runs to its end.
TEST_F(RemoteAccessOnDisplay, ARemoteControlAbortEndsOnlyTheScriptItCameFor) {
  remoteControl();
  const std::string socket = serve([&] {
    // The looping script makes a file as it begins: the abort is meant for a script that runs.
    const std::string running = dir_ / "transfer/running.txt";
    TempDir::write(dir_ / "transfer/loop.scr",
                   "5 assign @f to \"" + running + "\" \"w\"\n10 x = x + 1\n20 goto 10\n");
    TempDir::write(dir_ / "transfer/answer.scr", "print 6*7\n");
    for (int mode : {1, 0}) {
      SCOPED_TRACE("remote control alone, abort mode " + std::to_string(mode));
      unlink(running.c_str());
      std::atomic<bool> ended{false};
      std::string looped;
      std::thread looping([&] {
        looped = remote("--app file " + (dir_ / "transfer/loop.scr"));
        ended = true;
      });
      struct stat st;
      EXPECT_TRUE(wait_for([&] { return stat(running.c_str(), &st) == 0 || ended; })) << log();
      EXPECT_FALSE(ended) << looped;
      const bool stopped = abortUntil(mode, [&] { return ended.load(); });
      if (!stopped) kill(pid_, SIGKILL);
      looping.join();
      ASSERT_TRUE(stopped) << log();
      EXPECT_NE(looped.find("aborted"), std::string::npos) << looped;
      const std::string next = remote("--app file " + (dir_ / "transfer/answer.scr"));
      EXPECT_EQ(next.rfind("status 0x00000000 (done)\n", 0), 0u) << next;
      EXPECT_NE(next.find("result 42"), std::string::npos) << next;
    }
    // The client's scripts made the program active: idle again, the person's press counts.
    EXPECT_EQ(remote("idle").rfind("status 0x00000000", 0), 0u);
  });
  if (socket.empty() && !HasFailure()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  ASSERT_FALSE(socket.empty());
  for (int mode : {1, 0}) {
    SCOPED_TRACE("remote access serving, abort mode " + std::to_string(mode));
    const std::string reply = dir_ / "reply.txt", second = dir_ / "second.txt";
    unlink(started().c_str());
    unlink(reply.c_str());
    unlink(second.c_str());
    FILE* c = looping(socket, "aborthost",
                      "k, t = c.result(); open('" + reply + "', 'w').write(k + ':' + t.strip()); sys.stdin.readline(); "
                      "k, t = c.command('x = 6*7'); open('" + second + "', 'w').write(k + ':' + t.strip()); c.offline()");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(wait_for([&] { return TempDir::read(started()) == "y"; })) << log();
    const bool stopped = abortUntil(mode, [&] { return TempDir::read(reply).find(':') != std::string::npos; });
    if (!stopped) kill(pid_, SIGKILL);
    ASSERT_TRUE(stopped) << log();
    EXPECT_NE(TempDir::read(reply).find("aborted"), std::string::npos) << TempDir::read(reply);
    // No abort comes from here on: the client's next command runs to its end.
    std::fputs("\n", c);
    std::fflush(c);
    EXPECT_TRUE(wait_for([&] { return TempDir::read(second).find(':') != std::string::npos; })) << log();
    EXPECT_EQ(TempDir::read(second), "output:42");
    EXPECT_EQ(pclose(c), 0);
  }
}

// A client that leaves while its script loops has the script stopped and its session ended: the
// strip says there is no host again and the next client is answered at once. Escape pressed on
// the window while a client's script loops stops the script, and the client hears of it.
TEST_F(RemoteAccessOnDisplay, AClientGoneMidScriptAndEscapeStopTheScript) {
  const std::string socket = serve();
  if (socket.empty() && !HasFailure()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  ASSERT_FALSE(socket.empty());
  const std::string reply = dir_ / "reply.txt";
  FILE* c = looping(socket, "orphanhost", "sys.stdin.readline(); c.close()");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(wait_for([&] { return TempDir::read(started()) == "y"; })) << log();
  EXPECT_TRUE(stripSays("Busy") && stripSays("orphanhost"));
  std::fputs("\n", c);
  EXPECT_EQ(pclose(c), 0);
  EXPECT_TRUE(stripSays("No Host"));
  // The log's last title says what the strip says.
  const std::string l = TempDir::read(dir_ / "work/TessaLog.txt");
  const size_t title = l.rfind("Title: ");
  ASSERT_NE(title, std::string::npos) << l;
  EXPECT_EQ(l.substr(title, l.find('\n', title) - title), "Title: Tessaray - [ Remote Access Control - Idle - No Host ] ");
  // The next client: answered at once; Escape stops its looping script.
  unlink(started().c_str());
  c = looping(socket, "nexthost", "k, t = c.result(); open('" + reply + "', 'w').write(k + ':' + t.strip()); c.offline()");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(wait_for([&] { return TempDir::read(started()) == "y"; })) << log();
  EXPECT_TRUE(stripSays("nexthost"));
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);  // to the window under the pointer, the served one
  EXPECT_TRUE(wait_for([&] { return TempDir::read(reply).find(':') != std::string::npos; })) << log();
  EXPECT_NE(TempDir::read(reply).find("aborted"), std::string::npos) << TempDir::read(reply);
  EXPECT_EQ(pclose(c), 0);
  EXPECT_TRUE(stripSays("No Host"));
}

// While a client's script runs, the main window's picture goes on reaching the display: a box
// the script showed for a moment leaves the screen while the script loops on.
TEST_F(RemoteAccessOnDisplay, TheMainWindowStaysPaintedWhileAClientsScriptRuns) {
  const std::string socket = serve();
  if (socket.empty() && !HasFailure()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  ASSERT_FALSE(socket.empty());
  FILE* c = looping(socket, "painthost", "sys.stdin.readline(); c.kill(); c.server_message(); c.offline()",
                    "5 message(\"Shown for a moment\", 0, 6)\n");
  ASSERT_NE(c, nullptr);
  std::vector<Word> seen;
  EXPECT_TRUE(wait_for([&] { return joined(seen = words()).find("moment") != std::string::npos; }))
      << joined(seen) << log();
  EXPECT_TRUE(wait_for([&] { return joined(seen = words()).find("moment") == std::string::npos; }))
      << joined(seen) << log();
  EXPECT_TRUE(stripSays("Busy") && stripSays("painthost"));
  std::fputs("\n", c);
  EXPECT_EQ(pclose(c), 0) << log();
  EXPECT_TRUE(stripSays("No Host"));
}

// A termination request (SIGTERM) while a client's script loops ends the program within moments,
// through its orderly exit, and the log's last line names the signal.
TEST_F(RemoteAccessOnDisplay, ATerminationRequestEndsTheProgramWhileAClientsScriptLoops) {
  const std::string socket = serve();
  if (socket.empty() && !HasFailure()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  ASSERT_FALSE(socket.empty());
  FILE* c = looping(socket, "termhost", "sys.stdin.readline()");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(wait_for([&] { return TempDir::read(started()) == "y"; })) << log();
  EXPECT_TRUE(stripSays("Busy") && stripSays("termhost"));
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  // Timed to the orderly exit's last log line: what the process does after it (the sanitizers'
  // checks at exit) is no part of honouring the request.
  const std::string ended = "Program ended on signal 15";
  // A fine poll: the time to the line is what is measured.
  for (int i = 0; i < 2000 && TempDir::read(dir_ / "work/TessaLog.txt").find(ended) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  const int status = wait_exit();
  // The orderly exit ends with status 256 + the signal; the parent sees its low byte.
  EXPECT_EQ(status, SIGTERM) << log();
  // A script that went on looping would hold the program until it was killed; the orderly exit
  // on a display, with the instruments shut down, takes a few moments on a loaded machine.
  EXPECT_LT(seconds, 5.0) << log();
  std::string l = TempDir::read(dir_ / "work/TessaLog.txt");
  l = l.substr(0, l.find_last_not_of('\n') + 1);
  EXPECT_EQ(l.substr(l.rfind('\n') + 1), "Program ended on signal 15 (SIGTERM - software termination)") << l;
  std::fputs("\n", c);
  pclose(c);
}

// A client that kills its looping script, reads the answer, goes offline and closes leaves the
// program free at once: the next client, connecting right after, is answered within a second.
TEST_F(RemoteAccessOnDisplay, AKilledScriptLeavesTheServerFreeForTheNextClient) {
  const std::string socket = serve();
  if (socket.empty() && !HasFailure()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  ASSERT_FALSE(socket.empty());
  const std::string reply = dir_ / "reply.txt";
  FILE* c = looping(socket, "killhost",
                    "sys.stdin.readline(); c.kill(); m = c.server_message(); c.offline(); c.close(); import time; "
                    "t = time.time(); d = r.RasClient(path='" + socket + "'); d.handshake('nexthost'); s = d.status(); "
                    "open('" + reply + "', 'w').write('%d %d %.3f' % (m, s, time.time() - t)); d.offline(); d.close()");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(wait_for([&] { return TempDir::read(started()) == "y"; })) << log();
  EXPECT_TRUE(stripSays("Busy") && stripSays("killhost"));
  std::fputs("\n", c);
  EXPECT_EQ(pclose(c), 0) << log();
  const std::string said = TempDir::read(reply);
  int killed = 0, state = 0;
  double seconds = 99;
  ASSERT_EQ(std::sscanf(said.c_str(), "%d %d %lf", &killed, &state, &seconds), 3) << said << log();
  EXPECT_EQ(killed, 89);
  EXPECT_EQ(state, 2);
  EXPECT_LT(seconds, 1.0);
  EXPECT_TRUE(stripSays("No Host"));
}

}  // namespace

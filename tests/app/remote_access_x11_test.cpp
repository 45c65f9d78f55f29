// The built program serving an application to a remote-access client on a private X server: a
// person presses the application's "Remote Access" item, the client in tools/ connects to the
// program's socket and has it work out a command, and the served window's title strip, read from
// the X server's screenshot by an outside OCR program, tells of the client.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "served_on_display.h"
#include "test_data.h"

namespace {

using served::Word;
using RemoteAccessOnDisplay = served::ServedOnDisplay;

TEST_F(RemoteAccessOnDisplay, AClientsCommandAndTheTitleStrip) {
  if (xvfb::find_program("tesseract").empty()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  ASSERT_EQ(served::writeAppWithItem(dir_ / "work", "served.app", "B_REMOTE_ACCESS"), "");
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n+served.app,-\n");
  ASSERT_EQ(mkdir((dir_ / "transfer").c_str(), 0700), 0);
  TempDir::write(dir_ / "cfg/traserver.cfg", "READ TIMEOUT = 30\nTRANSFER DIR = " + (dir_ / "transfer") + "\n");
  start(TS_TESSARAY_BIN, {});
  // The person presses "Remote Access".
  std::vector<Word> seen;
  int at = -1;
  ASSERT_TRUE(wait_for([&] {
    seen = words();
    for (size_t i = 0; i + 1 < seen.size() && at < 0; ++i)
      if (seen[i].text == "Remote" && seen[i + 1].text.rfind("Access", 0) == 0) at = int(i);
    return at >= 0;
  }, 8 * xvfb::kPatience)) << joined(seen) << "\n" << log();
  const Word& w = seen[size_t(at)];
  ASSERT_EQ(xdotool({"mousemove", std::to_string(w.x + w.w), std::to_string(w.y + w.h / 2), "click", "1"}), 0);
  const std::string socket = dir_ / "xdg/tessaray/ras.sock";
  struct stat st;
  ASSERT_TRUE(wait_for([&] { return stat(socket.c_str(), &st) == 0; })) << log();
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(wait_for([&] { return joined(seen = words()).find("No Host") != std::string::npos; })) << joined(seen) << log();
  // The client connects, has "x = 6*7" worked out and stays until it is told to go.
  const std::string reply = dir_ / "reply.txt";
  const std::string code = "import sys; sys.path.insert(0, '" + std::string(TS_TOOLS_DIR) +
                           "'); import ras_client as r; c = r.RasClient(path='" + socket +
                           "'); c.handshake('benchhost'); k, t = c.command('x = 6*7'); open('" + reply +
                           "', 'w').write(k + ':' + t.strip()); sys.stdin.readline(); c.offline()";
  FILE* client = popen(("/usr/bin/python3 -c \"" + code + "\"").c_str(), "w");
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(wait_for([&] { return TempDir::read(reply).find(':') != std::string::npos; })) << log();
  EXPECT_EQ(TempDir::read(reply), "output:42");
  EXPECT_TRUE(wait_for([&] {
    const std::string s = joined(seen = words());
    return s.find("Controlled by") != std::string::npos && s.find("benchhost") != std::string::npos;
  })) << joined(seen);
  std::fputs("\n", client);
  EXPECT_EQ(pclose(client), 0);
  EXPECT_TRUE(wait_for([&] { return joined(seen = words()).find("No Host") != std::string::npos; })) << joined(seen);
}

}  // namespace

// The remote-access server mode's configuration, titles and the confinement of a client's script
// run by the program's runner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/script/app_script_runners.h"
#include "app/remote/remote_access_record.h"
#include "app/remote/remote_access_server.h"
#include "core/fs/config_dirs.h"
#include "desktop/desktop.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "script/session.h"
#include "support/capture_printf.h"
#include "support/temp_working_dir.h"
#include "toolkit/platform/gp_window.h"

namespace fs = std::filesystem;

namespace {

int g_loggingAnswer = 0;

ras_config parse(const std::string& text) {
  std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ras_config c;
  tra_parse_config(f, &c);
  std::fclose(f);
  return c;
}

TEST(RemoteAccessConfig, KeysAndTheirSpellings) {
  struct {
    const char* text;
    int read, connection, packet, scripts;
  } cases[] = {
      {"", 120, 1296000000, 30, 2},
      {"READ TIMEOUT=60\n", 60, 1296000000, 30, 2},
      {"READ TIMEOUT 60\n", 60, 1296000000, 30, 2},
      {"READ TIMEOUT = 60\n", 60, 1296000000, 30, 2},  // the blanks around "=" count for nothing
      {"READ TIMEOUT = 6O\n", 120, 1296000000, 30, 2},  // no number: the default stays
      {"READ TIMEOUT = \n", 120, 1296000000, 30, 2},
      {"READ TIMEOUT INFINITE\nPACKET TIMEOUT 5\n", -1, 1296000000, 5, 2},
      {"# READ TIMEOUT 7\n\nCONNECTION TIMEOUT = 3\n", 120, 3, 30, 2},
      {"IOMODE BLOCKING\n", -1, 1296000000, 30, 2},
      {"IOMODE NON_BLOCKING\nREAD TIMEOUT 9\n", 9, 1296000000, 30, 2},
      {"SCRIPTS ALLOWED = ALL\n", 120, 1296000000, 30, 1},
      {"SCRIPTS ALLOWED COMPATIBLE_ONLY\n", 120, 1296000000, 30, 2},
      {"READ TIMEOUT 44", 44, 1296000000, 30, 2},  // a last line without its line end counts
  };
  for (auto& c : cases) {
    ras_config got = parse(c.text);
    EXPECT_EQ(got.readTimeout, c.read) << c.text;
    EXPECT_EQ(got.connectionTimeout, c.connection) << c.text;
    EXPECT_EQ(got.packetTimeout, c.packet) << c.text;
    EXPECT_EQ(got.scriptsAllowed, c.scripts) << c.text;
  }
  ras_config c = parse("BUFFERSIZE 0\nTRANSFER DIR = /srv/some/rather/long/transfer/directory/for/clients\n"
                       "TCP PORT = 5123\nTCP ADDRESS 0.0.0.0\nTCP TOKEN = 0123456789abcdef0123\nALLOWED USERS = 0, 65534\n");
  EXPECT_EQ(traServerInfo.bufferSize, 256);
  EXPECT_EQ(c.transferDir, "/srv/some/rather/long/transfer/directory/for/clients");
  EXPECT_TRUE(c.listen.tcp);
  EXPECT_EQ(c.listen.port, 5123);
  EXPECT_EQ(c.listen.address, "0.0.0.0");
  EXPECT_EQ(c.listen.token, "0123456789abcdef0123");
  EXPECT_EQ(c.listen.allowedUids, (std::vector<uid_t>{0, 65534}));
  EXPECT_EQ(traServerInfo.serialPort, 1);  // "TCP PORT" is not the serial port's key
  EXPECT_FALSE(parse("").listen.tcp);      // no TCP unless asked for
}

// The numeric keys of the server record at their edges: the buffer size kept from 1 to 512 and
// 256 outside, the serial port from the value's digits, a value cut to 20 characters, the
// connection time-out's INFINITE, the log file's time stamp switch and the defaults of a file
// without them.
TEST(RemoteAccessConfig, NumbersOfTheServerRecordAtTheirEdges) {
  struct {
    const char* text;
    int32_t bufferSize, serialPort, baudRate, connection, timestamp;
  } cases[] = {
      {"", 256, 1, 57600, 1296000000, 0},
      {"BUFFERSIZE 1\n", 1, 1, 57600, 1296000000, 0},
      {"BUFFERSIZE 512\n", 512, 1, 57600, 1296000000, 0},
      {"BUFFERSIZE 513\n", 256, 1, 57600, 1296000000, 0},
      {"BUFFERSIZE\n", 256, 1, 57600, 1296000000, 0},
      {"PORT COM3\nBAUDRATE 9600\n", 256, 3, 9600, 1296000000, 0},
      {"PORT COM                7\n", 256, 7, 57600, 1296000000, 0},   // the 7 is the 20th character
      {"PORT COM                 7\n", 256, 1, 57600, 1296000000, 0},  // the 21st: cut off
      {"CONNECTION TIMEOUT INFINITE\n", 256, 1, 57600, -1, 0},
      {"LOGFILE TIMESTAMP = 1\n", 256, 1, 57600, 1296000000, 1},
      {"LOGFILE TIMESTAMP = 0\n", 256, 1, 57600, 1296000000, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    ras_config got = parse(c.text);
    EXPECT_EQ(traServerInfo.bufferSize, c.bufferSize);
    EXPECT_EQ(traServerInfo.serialPort, c.serialPort);
    EXPECT_EQ(traServerInfo.baudRate, c.baudRate);
    EXPECT_EQ(got.connectionTimeout, c.connection);
    EXPECT_EQ(traServerInfo.logfileTimestamp, c.timestamp);
    EXPECT_EQ(traServerInfo.interfaceSetting, 1);
  }
  EXPECT_EQ(parse("SCRIPTS ALLOWED NONE\n").scriptsAllowed, 2) << "neither word: the default";
}

TEST(RemoteAccessConfig, TitlesOfTheStates) {
  const char* expected[] = {
      "[ Remote Access Offline ] ",
      "[ Remote Access Control - Idle - No Host ] ",
      "[ Remote Access Control - Idle - Controlled by bench-42 ] ",
      "[ Remote Access Control - Busy - Controlled by bench-42 ] ",
      "[ Remote Access Control - Busy - Controlled by bench-42 ] ",
      "[ Remote Access Control - Suspended ] ",
      "[ Remote Access Control - Resumed ]  - Controlled by bench-42",
      "[ Remote Access Control - Unable to Create ] ",
  };
  for (int s = 0; s < 8; ++s) EXPECT_EQ(tra_title_text(s, "bench-42", false), expected[s]) << s;
  EXPECT_EQ(tra_title_text(6, "", false), "[ Remote Access Control - Resumed ] ");
  EXPECT_EQ(tra_title_text(9, "x", false), "");
  // While the instrument sleeps the mark goes in at the first double blank, or at the end.
  EXPECT_EQ(tra_title_text(6, "bench-42", true), "[ Remote Access Control - Resumed ] - Sleep Mode  - Controlled by bench-42");
  EXPECT_EQ(tra_title_text(1, "", true), "[ Remote Access Control - Idle - No Host ]  - Sleep Mode");
  EXPECT_EQ(tra_title_text(0, "", true), "[ Remote Access Offline ]  - Sleep Mode");
  // Without a window only the state is kept: 0 to 7, and 9 (a result being sent); nothing else.
  const int16_t kept = traServerInfo.serverState;
  for (auto [given, stored] : {std::pair{3, 3}, {8, 3}, {9, 9}, {7, 7}, {-1, 7}, {0, 0}}) {
    remoteAccessSetTitle(given, nullptr);
    EXPECT_EQ(traServerInfo.serverState, stored) << given;
  }
  traServerInfo.serverState = kept;
}

// Without "traserver.cfg" the mode ends at once: the local user is told, the title goes offline.
TEST(RemoteAccessConfig, NoConfigurationFileEndsTheMode) {
  CapturePrintf cap;
  TempWorkingDir cwd;
  // The error box starts the display layer; a later case starts its own, so it is stopped again.
  const bool started = gp_isInitialized() != 0;
  traServerInfo.serverStopped = 0;
  traServerInfo.serverState = 3;
  EXPECT_EQ(tra_run_server_mode(nullptr), 1137);
  EXPECT_EQ(traServerInfo.serverState, 0);
  EXPECT_EQ(traServerInfo.serverStopped, 1);
  EXPECT_NE(cap.text().find(" Error. Unable to find server configuration file."), std::string::npos) << cap.text();
  EXPECT_NE(cap.text().find("Unable to find traserver.cfg.. error cannot set access interface"), std::string::npos)
      << cap.text();
  traServerInfo.serverStopped = 0;
  if (!started && gp_isInitialized()) gp_shutdown();
}

// The server's settings are the configuration directory's file; one in the current directory
// serves only while the configuration directory has none.
TEST(RemoteAccessConfig, TheConfigurationDirectorysFileComesFirst) {
  TempWorkingDir cwd;
  const std::string cfg = cwd.path() + "/cfg", transfer = cwd.path() + "/transfer";
  ASSERT_EQ(mkdir(cfg.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(transfer.c_str(), 0700), 0);
  std::ofstream(cwd.path() + "/traserver.cfg") << "SCRIPTS ALLOWED = ALL\nTRANSFER DIR = " << transfer << "\n";
  const char* old = std::getenv("TB_CONFIG_DIR");
  const std::string keep = old ? old : "";
  setenv("TB_CONFIG_DIR", cfg.c_str(), 1);
  tb_reset_config_dirs();
  ras_config got;
  std::string error;
  tra_read_config(&got, &error);
  EXPECT_EQ(got.scriptsAllowed, 1) << "the current directory's file, while the configuration directory has none";
  std::ofstream(cfg + "/traserver.cfg") << "SCRIPTS ALLOWED = COMPATIBLE_ONLY\nTRANSFER DIR = " << transfer << "\n";
  got = ras_config{};
  got.scriptsAllowed = 0;
  tra_read_config(&got, &error);
  EXPECT_EQ(got.scriptsAllowed, 2) << "the configuration directory's file";
  if (old)
    setenv("TB_CONFIG_DIR", keep.c_str(), 1);
  else
    unsetenv("TB_CONFIG_DIR");
  tb_reset_config_dirs();
}

// Resuming after a suspension, by the permission the client set and whether it is still there.
TEST(RemoteAccessConfig, ResumeByPermission) {
  struct {
    int permission;
    bool client;
    TraResume how;
  } cases[] = {
      {0, true, TraResume::Deny}, {1, true, TraResume::Ask}, {2, true, TraResume::Resume},
      {0, false, TraResume::Ask}, {1, false, TraResume::Ask}, {2, false, TraResume::Ask},
  };
  for (auto& c : cases)
    EXPECT_EQ(tra_resume_decision(c.permission, c.client), c.how) << c.permission << " " << c.client;
}

TEST(RemoteAccessConfig, TheBindingTableMarksWhatNeedsTheGuiThread) {
  std::set<std::string> marked;
  for (int i = 0; const char* k = bi_gui_thread_keyword(i); ++i) marked.insert(k);
  for (const char* k : {"dialog", "promptentry", "promptstr$", "llcdialog", "getxpos", "movexyz", "joyoff",
                        "editmasks", "editfids", "readdmi", "reset"})
    EXPECT_EQ(marked.count(k), 1u) << k;
  EXPECT_EQ(marked.count("getramsize"), 0u);
}

// A client's script reaches no file outside its directories, even through the program's own
// runner.
TEST(RemoteAccessConfig, AClientsScriptIsConfined) {
  const fs::path root = fs::temp_directory_path() / ("ras_app_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "transfer");
  fs::create_directories(root / "outside");
  std::ofstream(root / "outside" / "secret.txt") << "s3cr3t\n";
  const std::string script = (root / "transfer" / "read.scr").string();
  std::ofstream(script) << "10 assign @f to \"" << (root / "outside" / "secret.txt").string()
                        << "\"\n20 enter @f; a$\n30 print a$\n";
  const std::string dirs = (root / "transfer").string();
  char captured[kScriptTextSize] = "";
  EXPECT_EQ(tqs_run_script(nullptr, script.c_str(), 0, captured, nullptr, nullptr, 0), 1) << captured;
  EXPECT_NE(std::string(captured).find("s3cr3t"), std::string::npos) << captured;
  traClientDataDirs = dirs.c_str();
  captured[0] = 0;
  tqs_run_script(nullptr, script.c_str(), 0, captured, nullptr, nullptr, 0);
  traClientDataDirs = nullptr;
  EXPECT_EQ(std::string(captured).find("s3cr3t"), std::string::npos) << captured;
  EXPECT_NE(std::string(captured).find("is not allowed in this session"), std::string::npos) << captured;
  fs::remove_all(root);
}

// The desktop's logging switch is the server's: the program's own installation of the server's
// services carries each change into the server record, and a question nobody answers changes
// nothing.
TEST(RemoteAccessConfig, TheDesktopsLoggingSwitchReachesTheServer) {
  install_remote_access_services();
  const BaseLyr::Hooks keep = BaseLyr::hooks;
  const startupSettingsT keepSettings = startupSettings;
  BaseLyr::hooks.enableDisable = [](const char*) { return g_loggingAnswer; };
  BaseLyr* desk = rt::make<BaseLyr>();
  ASSERT_NE(desk, nullptr);
  const struct {
    int answer;
    uint8_t logging;
  } steps[] = {{1, 1}, {-1, 1}, {0, 0}, {-1, 0}, {1, 1}};
  for (const auto& step : steps) {
    g_loggingAnswer = step.answer;
    desk->perform(rt::sel<"enableDisableServerLogging">);
    EXPECT_EQ(traServerInfo.serverLogging.load(), step.logging) << step.answer;
    EXPECT_EQ(BaseLyr::serverLogging(), step.logging);
  }
  desk->free();
  traServerInfo.serverLogging = 0;
  startupSettings = keepSettings;
  BaseLyr::hooks = keep;
}

}  // namespace

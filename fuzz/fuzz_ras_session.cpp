// A remote-access client's bytes, any of them, go to the server over a socket pair: whatever a
// client sends, the server answers without harm, touches nothing outside its transfer
// directory, and ends the session when the client's end closes.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "fuzz_file_input.h"
#include "platform/ras/ras_compat.h"
#include "platform/ras/ras_server.h"
#include "platform/ras/ras_wire.h"

namespace {

// Time moves on by what is waited for, so that a read deadline passes at once when the client
// has nothing more to say.
struct QuickClock : ras_clock {
  std::atomic<int64_t> now{0};
  int64_t now_ms() override { return now; }
  int wait(int fd, bool out, int ms) override {
    int r = ras_real_clock().wait(fd, out, 0);
    if (r == 0) {
      now += ms;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return r;
  }
  void sleep(int ms) override {
    now += ms;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
};

struct Dirs {
  std::string transfer = fuzz_scratch_dir() + "/transfer";
  std::string work = fuzz_scratch_dir() + "/work";
  std::string outside = fuzz_scratch_dir() + "/outside";
  Dirs() {
    for (const std::string* d : {&transfer, &work, &outside}) mkdir(d->c_str(), 0700);
    FILE* f = std::fopen((outside + "/keep").c_str(), "w");
    if (f) std::fputs("keep", f), std::fclose(f);
  }
  // The files a run left behind in the transfer directory go, so that every run starts alike.
  void empty() const {
    if (DIR* d = opendir(transfer.c_str())) {
      while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') unlink((transfer + "/" + e->d_name).c_str());
      closedir(d);
    }
  }
  bool outsideIntact() const {
    struct stat st;
    if (stat((outside + "/keep").c_str(), &st) != 0 || st.st_size != 4) return false;
    DIR* d = opendir(outside.c_str());
    int n = 0;
    while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n == 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Dirs dirs;
  dirs.empty();
  ras_config config;
  config.transferDir = dirs.transfer;
  config.workDir = dirs.work;
  config.readTimeout = 2;
  config.packetTimeout = 2;
  ras_hooks hooks;
  hooks.runScript = [](const std::string&, char* result) { std::snprintf(result, kRasTextBytes, "%s", " 1"); };
  hooks.checkCompatible = [&config](const std::string& path, std::string* line) {
    return ras_check_script_compatible(path, config.transferDir, {"DIALOG", "INPUT", "GETXPOS"}, 0, line,
                                       path == config.workDir + "/singlecommand.scr");
  };
  hooks.assignmentTarget = [](const std::string& c) { return c.substr(0, c.find('=')); };

  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  // The client writes everything, closes its sending side and reads whatever comes back.
  std::thread client([fd = sv[0], data, size] {
    for (size_t at = 0; at < size;) {
      ssize_t w = ::send(fd, data + at, size - at, MSG_NOSIGNAL);
      if (w <= 0) break;
      at += size_t(w);
    }
    shutdown(fd, SHUT_WR);
    char sink[65536];
    while (recv(fd, sink, sizeof sink, 0) > 0) {
    }
    close(fd);
  });
  QuickClock clock;
  {
    ras_server server(config, hooks);
    server.link().clock = &clock;
    ras_server::End end = server.serve(sv[1], "fuzz(0)");
    for (int turns = 0; turns < 64 && server.connected(); ++turns) {
      if (end == ras_server::kGuiScript)
        end = server.finishGuiScript(" 2");
      else if (end == ras_server::kSuspended)
        end = server.resume();
      else
        break;
    }
  }
  client.join();
  if (!dirs.outsideIntact()) std::abort();
  return 0;
}

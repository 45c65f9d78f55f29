// tessaray-remote: calls one procedure of a running program's remote-control interface.
//
//   tessaray-remote [--endpoint NAME | --tcp PORT [--address A] --token-file F] [--app] [--mask N]
//                   noop | active | idle | state | text SCRIPT | file PATH | abort MODE
//
// Prints the status with its meaning (and the state, texts and number where the procedure has
// them); exits 0 when the status is 0, 1 for another status, 2 when the program cannot be reached
// or has no connection free ("busy").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/rpc/trc_protocol.h"

namespace {

void onNotify(void*, int32_t v1, int32_t v2, int32_t code) {
  std::printf("notify %d %d %d\n", v1, v2, code);
  std::fflush(stdout);
}

struct StatusMeaning {
  uint32_t status;
  const char* meaning;
};
constexpr StatusMeaning kMeanings[] = {
    {TRC_OK, "done"},
    {TRC_SCRIPT_FAILED, "the script failed"},
    {TRC_BUSY, "busy: another request is being served"},
    {TRC_NOT_TAKEN, "the program did not take the request in time"},
    {TRC_ACTIVE_FAILED, "remote control could not become active"},
    {TRC_IDLE_FAILED, "remote control could not become idle"},
    {TRC_NO_APPLICATION, "no application is open"},
    {TRC_UNKNOWN_PROCEDURE, "the program does not know this procedure"},
    {TRC_TEMP_FILE_FAILED, "the script could not be written to a temporary file"},
};

const char* meaningOf(uint32_t status) {
  for (const StatusMeaning& m : kMeanings)
    if (m.status == status) return m.meaning;
  return "unknown status";
}

int usage() {
  std::fprintf(stderr,
               "usage: tessaray-remote [--endpoint NAME | --tcp PORT [--address A] --token-file F] [--app] "
               "[--mask N]\n       noop | active | idle | state | text SCRIPT | file PATH | abort MODE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  trc_endpoint where;
  where.protocol = "ncalrpc";
  where.endpoint = "tessaray";
  trc_request req;
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    std::string opt = argv[i];
    if (opt == "--app") {
      req.runInApp = 1;
      continue;
    }
    if (i + 1 >= argc) return usage();
    std::string val = argv[++i];
    if (opt == "--endpoint") {
      where.endpoint = val;
    } else if (opt == "--tcp") {
      where.protocol = "ncacn_ip_tcp";
      where.endpoint = val;
    } else if (opt == "--address") {
      where.address = val;
    } else if (opt == "--token-file") {
      std::ifstream in(val);
      std::getline(in, where.token);
    } else if (opt == "--mask") {
      req.mask = static_cast<int32_t>(std::strtol(val.c_str(), nullptr, 0));
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();
  std::string cmd = argv[i++];
  const char* arg = i < argc ? argv[i] : nullptr;
  if (cmd == "noop") req.proc = TRC_PROC_NOOP;
  else if (cmd == "active") req.proc = TRC_PROC_GO_ACTIVE;
  else if (cmd == "idle") req.proc = TRC_PROC_GO_IDLE;
  else if (cmd == "state") req.proc = TRC_PROC_GET_STATE;
  else if (cmd == "text" && arg) req.proc = TRC_PROC_RUN_SCRIPT_TEXT, req.text = arg;
  else if (cmd == "file" && arg) req.proc = TRC_PROC_RUN_SCRIPT_FILE, req.text = arg;
  else if (cmd == "abort" && arg) req.proc = TRC_PROC_ABORT, req.mode = std::atoi(arg);
  else return usage();

  std::string error;
  int fd = trc_client_connect(where, &error);
  if (fd == kTrcBusy) {
    std::fprintf(stderr, "tessaray-remote: %s\n", error.c_str());
    return 2;
  }
  if (fd < 0) {
    std::fprintf(stderr, "tessaray-remote: %s\n", error.c_str());
    return 2;
  }
  trc_reply reply;
  int r = trc_client_call(fd, req, &reply, &onNotify, nullptr);
  trc_client_close(fd);
  if (r == kTrcBusy) {
    std::fprintf(stderr, "tessaray-remote: %s\n", kTrcBusyText);
    return 2;
  }
  if (r != 0) {
    // Abort mode below 0 ends the program at once, so no reply comes back.
    if (req.proc == TRC_PROC_ABORT && req.mode < 0) return 0;
    std::fprintf(stderr, "tessaray-remote: the connection failed\n");
    return 2;
  }
  std::printf("status 0x%08X (%s)\n", reply.status, meaningOf(reply.status));
  if (req.proc == TRC_PROC_GET_STATE) std::printf("state %d\n", reply.state);
  if (req.proc == TRC_PROC_RUN_SCRIPT_TEXT || req.proc == TRC_PROC_RUN_SCRIPT_FILE) {
    std::printf("error %s\n", reply.error.c_str());
    std::printf("result %s\n", reply.result.c_str());
    std::printf("number %.17g\n", reply.number);
  }
  return reply.status == 0 ? 0 : 1;
}

// A stand-in for one of the two outside vision programs, in its own process, speaking the
// program's link: the Sherlock server (zero-terminated texts over TCP on 127.0.0.1, images from the
// virtual camera) or the VisionPro server (the message link and its shared image matrix). It
// answers from the simulated vision server's scenario and writes every line of what it got to a
// log, flushed at once, so a test reads what reached it.
//
//   vision_stub sherlock PORT LOG [knobs]
//   vision_stub visionpro PORT LOG MATRIX [knobs]
//
// Knobs: --refuse N (the first N connections are refused), --drop PREFIX (a command beginning
// with it gets no reply), --delay PREFIX MS (its reply comes that late; the VisionPro server notes
// "late reply sent" once it went), --split (replies go in
// several TCP segments), --no-ack (a disconnect request is never acknowledged), --leave PREFIX (after
// answering such a command the VisionPro server sends its disconnect message), --vcam (Sherlock
// takes its pictures from the virtual camera), --no-hello (the VisionPro server takes the
// connection and never sends its connect message), --answer PREFIX N (Sherlock answers a command
// beginning with PREFIX with N digits, 0 to 9 over and over). Stub commands: "SNAP path" writes the image last
// received (VisionPro: the matrix now) as "P5" PGM to path.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/system/shared_frame_buffer.h"
#include "platform/vision/vps_link.h"
#include "sim/sim_vision_server.h"

namespace {

struct Knobs {
  int refuse = 0;
  std::string drop, delayOn, leave, answerOn;
  int delayMs = 0, answerLength = 0;
  bool split = false, noAck = false, vcam = false, noHello = false;
};

FILE* g_log = nullptr;

void note(const std::string& line) {
  std::fprintf(g_log, "%s\n", line.c_str());
  std::fflush(g_log);
}

bool starts(const std::string& s, const std::string& p) { return !p.empty() && s.compare(0, p.size(), p) == 0; }

// A stand-in nobody talks to for this long ends, so a test that failed leaves no process behind.
constexpr int kIdleMs = 20000;

// The next connection, or -1 after kIdleMs without one.
int next_client(int lfd) {
  pollfd q{lfd, POLLIN, 0};
  if (poll(&q, 1, kIdleMs) <= 0) return -1;
  return accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool write_pgm(const std::string& path, int32_t w, int32_t h, const uint8_t* pixels) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P5\n%d %d\n255\n", w, h);
  const bool ok = std::fwrite(pixels, 1, size_t(w) * size_t(h), f) == size_t(w) * size_t(h);
  return std::fclose(f) == 0 && ok;
}

// ---- Sherlock

int serve_sherlock(int port, const Knobs& k) {
  VisionScenario scenario;
  scenario.virtualCamera = k.vcam;
  scenario.failOn = k.answerOn;
  for (int i = 0; i < k.answerLength; ++i) scenario.failReply += char('0' + i % 10);
  SimVisionServer server(scenario);
  const int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(lfd, 4) != 0) {
    note("cannot listen");
    return 1;
  }
  note("listening");
  int refuse = k.refuse;
  VisionImage last;
  for (;;) {
    const int fd = next_client(lfd);
    if (fd < 0) return note("idle"), 0;
    if (refuse > 0) {
      --refuse;
      note("refused");
      close(fd);
      continue;
    }
    note("connected");
    std::string pending;
    for (;;) {
      char buf[1024];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      pending.append(buf, size_t(n));
      size_t z;
      while ((z = pending.find('\0')) != std::string::npos) {
        const std::string c = pending.substr(0, z);
        pending.erase(0, z + 1);
        std::string reply;
        if (c == "VCAMON") {
          smFrameBuf cam;
          if (smfb_attach(&cam, sherlockCameraName())) {
            last.width = cam.row_bytes, last.height = cam.rows;
            last.pixels.assign(size_t(cam.row_bytes) * size_t(cam.rows), 0);
            smfb_read(&cam, last.pixels.data());
            smfb_close(&cam);
            server.takeImage("virtual", last);
            note(server.log.back());
          }
          reply = "OK";
        } else if (starts(c, "SNAP ")) {
          reply = write_pgm(c.substr(5), last.width, last.height, last.pixels.data()) ? "OK" : "ERROR writing";
        } else if (c == "shutdown") {
          reply = "OK";
        } else {
          reply = server.sherlock(c);
        }
        note("S: " + c + " -> " + reply);
        if (starts(c, k.drop)) continue;
        if (starts(c, k.delayOn)) sleep_ms(k.delayMs);
        const std::string wire = reply + std::string(1, '\0');
        if (k.split && wire.size() > 2) {
          const size_t half = wire.size() / 2;
          vps_send_all(fd, wire.data(), half);
          sleep_ms(50);
          vps_send_all(fd, wire.data() + half, wire.size() - half);
        } else {
          vps_send_all(fd, wire.data(), wire.size());
        }
        if (c == "shutdown") {
          close(fd);
          note("ended");
          return 0;
        }
      }
    }
    close(fd);
    note("hung up");
  }
}

// ---- VisionPro

int serve_visionpro(const char* port, const char* matrixName, const Knobs& k) {
  SimVisionServer server(VisionScenario{});
  const int lfd = vps_listen(port);
  if (lfd < 0) {
    note("cannot listen");
    return 1;
  }
  note("listening");
  int refuse = k.refuse;
  for (;;) {
    const int fd = next_client(lfd);
    if (fd < 0) return note("idle"), 0;
    char hello = 0;
    if (!vps_peer_is_user(fd) || recv(fd, &hello, 1, 0) != 1 || hello != 'C') {
      close(fd);
      continue;
    }
    if (refuse > 0) {
      --refuse;
      note("refused");
      vps_send_all(fd, "R", 1);
      close(fd);
      continue;
    }
    vps_send_all(fd, "A", 1);
    if (!k.noHello) vps_write_frame(fd, kVpsConnect, "");
    note("connected");
    for (;;) {
      uint32_t type = 0;
      std::string c;
      const int r = vps_read_frame(fd, kIdleMs, &type, &c);
      if (r < 0) break;
      if (r == 0) break;
      if (type == kVpsDisconnect) {
        note("disconnect request");
        if (!k.noAck) vps_write_frame(fd, kVpsDisconnect, "");
        // An unacknowledged request leaves the client to go by itself.
        continue;
      }
      std::string reply;
      if (starts(c, "SNAP ")) {
        srvMatrix m;
        reply = "ERROR no matrix";
        if (OpenSmMatrix(matrixName, &m) == 0) {
          LockSharedMemory(&m);
          const bool ok = write_pgm(c.substr(5), m.width, m.height, GetSmMatrixPtr(&m) + kVpsMatrixHeader);
          UnlockSharedMemory(&m);
          ReleaseSmMatrix(&m);
          reply = ok ? "OK" : "ERROR writing";
        }
      } else {
        reply = server.visionPro(c);
      }
      note("V: " + c + " -> " + reply);
      if (starts(c, k.drop)) continue;
      if (starts(c, k.delayOn)) sleep_ms(k.delayMs);
      vps_write_frame(fd, kVpsCommand, reply);
      if (starts(c, k.delayOn)) note("late reply sent");
      if (starts(c, k.leave)) {
        vps_write_frame(fd, kVpsDisconnect, "");
        note("left");
      }
    }
    close(fd);
    note("hung up");
    // One session a process: the client's next connect starts the server program again.
    unlink(vps_socket_path(port).c_str());
    return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vision_stub sherlock|visionpro PORT LOG [MATRIX] [knobs]\n");
    return 2;
  }
  const std::string kind = argv[1];
  g_log = std::fopen(argv[3], "a");
  if (!g_log) return 2;
  int i = kind == "visionpro" ? 5 : 4;
  if (kind == "visionpro" && argc < 5) return 2;
  Knobs k;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--refuse" && more) k.refuse = std::atoi(argv[++i]);
    else if (a == "--drop" && more) k.drop = argv[++i];
    else if (a == "--leave" && more) k.leave = argv[++i];
    else if (a == "--delay" && i + 2 < argc) k.delayOn = argv[++i], k.delayMs = std::atoi(argv[++i]);
    else if (a == "--answer" && i + 2 < argc) k.answerOn = argv[++i], k.answerLength = std::atoi(argv[++i]);
    else if (a == "--split") k.split = true;
    else if (a == "--no-ack") k.noAck = true;
    else if (a == "--vcam") k.vcam = true;
    else if (a == "--no-hello") k.noHello = true;
    else return std::fprintf(stderr, "vision_stub: unknown knob %s\n", a.c_str()), 2;
  }
  if (kind == "sherlock") return serve_sherlock(std::atoi(argv[2]), k);
  if (kind == "visionpro") return serve_visionpro(argv[2], argv[4], k);
  return 2;
}

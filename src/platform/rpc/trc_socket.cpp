#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/rpc/trc_protocol.h"
#include "platform/rpc/trc_wire.h"

namespace {

constexpr int kMaxConnections = 16;
// Connections being closed to make room still hold a thread for a moment; beyond this many in all,
// newcomers are refused.
constexpr int kMaxTearingDown = kMaxConnections;
constexpr auto kStopWait = std::chrono::seconds(2);
constexpr int kDefaultHelloMs = 5000;
constexpr int kDefaultFrameMs = 5000;
constexpr int kSendLimitSec = 10;

bool plainName(const std::string& s) {
  if (s.empty() || s.size() > 64 || s[0] == '.') return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

// A private directory for the sockets: created 0700 when missing, refused unless it is ours,
// a real directory and closed to others.
// why (when given) receives what is wrong with it.
bool privateDir(const std::string& dir, std::string* why = nullptr) {
  auto refuse = [&](const std::string& text) {
    if (why) *why = dir + " " + text;
    return false;
  };
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return refuse(std::string("cannot be made: ") + std::strerror(errno));
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return refuse(std::string("cannot be looked at: ") + std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return refuse("is a symbolic link, not a directory");
  if (!S_ISDIR(st.st_mode)) return refuse("is no directory");
  if (st.st_uid != getuid())
    return refuse("belongs to user " + std::to_string(st.st_uid) + ", not to this user (" + std::to_string(getuid()) + ")");
  if (st.st_mode & 077) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    return refuse(std::string("has mode ") + mode + ", open to others; it must be 0700");
  }
  return true;
}

bool isLocal(const trc_endpoint& w) { return w.protocol == "ncalrpc" || w.protocol.empty(); }
bool isTcp(const trc_endpoint& w) { return w.protocol == "ncacn_ip_tcp"; }

bool tcpAddress(const trc_endpoint& w, sockaddr_in* sa, std::string* error) {
  char* end = nullptr;
  long port = std::strtol(w.endpoint.c_str(), &end, 10);
  if (w.endpoint.empty() || *end || port < 1 || port > 65535) {
    *error = "invalid TCP port " + w.endpoint;
    return false;
  }
  std::memset(sa, 0, sizeof *sa);
  sa->sin_family = AF_INET;
  sa->sin_port = htons(static_cast<uint16_t>(port));
  std::string addr = w.address.empty() ? "127.0.0.1" : w.address;
  if (inet_pton(AF_INET, addr.c_str(), &sa->sin_addr) != 1) {
    *error = "invalid address " + addr;
    return false;
  }
  return true;
}

bool unixAddress(const trc_endpoint& w, sockaddr_un* sa, std::string* path, std::string* error) {
  if (!trc_socket_path(w.endpoint, path, error)) return false;
  std::memset(sa, 0, sizeof *sa);
  sa->sun_family = AF_UNIX;
  std::memcpy(sa->sun_path, path->c_str(), path->size() + 1);
  return true;
}


// A client waits this long for the answer to its hello, and for the rest of a frame begun.
constexpr int kClientReplyMs = 10000;

// ---- server state

struct Server {
  std::mutex lock;
  std::condition_variable ended;
  int listenFd = -1;
  int wakePipe[2] = {-1, -1};
  std::string socketPath;
  std::string token;
  bool tcp = false;
  trc_dispatch_fn dispatch = nullptr;
  std::thread acceptor;
  // A connection is proven once it has sent a whole valid first frame (the right token over TCP, a
  // request over the private Unix socket). Unproven connections give way to newcomers when every
  // slot is taken, oldest first, so idle or half-sent connections cannot lock clients out.
  struct Slot {
    uint64_t order = 0;
    bool proven = false;
    bool evicted = false;
  };
  std::map<int, Slot> connections;
  uint64_t accepted = 0;
  int running = 0;  // connection threads alive
  // Set by trc_server_set_deadlines on any thread, read by each connection's thread.
  std::atomic<int> helloMs{kDefaultHelloMs};
  std::atomic<int> frameMs{kDefaultFrameMs};
  std::atomic<bool> listening{false};
};

Server& server() {
  static Server* s = new Server;  // outlives threads left running at exit
  return *s;
}

struct Connection {
  int fd;
  std::mutex writeLock;
};

bool notifyClient(void* connection, int32_t v1, int32_t v2, int32_t code) {
  auto* c = static_cast<Connection*>(connection);
  std::string payload;
  trc_put_i32(payload, v1);
  trc_put_i32(payload, v2);
  trc_put_i32(payload, code);
  std::lock_guard<std::mutex> g(c->writeLock);
  return trc_write_frame(c->fd, TRC_FRAME_NOTIFY, payload);
}

void markProven(int fd) {
  Server& s = server();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.connections.find(fd);
  if (it != s.connections.end()) it->second.proven = true;
}

void serveConnection(int fd) {
  Server& s = server();
  Connection c{fd, {}};
  bool authorised = !s.tcp;
  bool proven = false;
  for (;;) {
    uint32_t type = 0;
    std::string payload;
    // The first frame must come soon after connecting, and every frame, once begun, must be
    // whole within the frame deadline; between requests a proven client may stay quiet.
    if (!trc_read_frame(fd, &type, &payload, proven ? -1 : s.helloMs.load(), s.frameMs)) break;
    if (type == TRC_FRAME_HELLO) {
      authorised = !s.tcp || trc_tokens_equal(payload, s.token);
      std::string ack;
      trc_put_u32(ack, authorised ? 1u : 0u);
      if (!trc_write_frame(fd, TRC_FRAME_HELLO, ack) || !authorised) break;
      if (!proven) markProven(fd);
      proven = true;
      continue;
    }
    if (type != TRC_FRAME_REQUEST || !authorised) break;
    trc_request request;
    if (!trc_decode_request(payload, &request)) break;
    if (!proven) markProven(fd);
    proven = true;
    trc_reply reply;
    s.dispatch(request, reply, &notifyClient, &c);
    std::string out = trc_encode_reply(reply);
    std::lock_guard<std::mutex> g(c.writeLock);
    if (!trc_write_frame(fd, TRC_FRAME_REPLY, out)) break;
  }
  std::lock_guard<std::mutex> g(s.lock);
  s.connections.erase(fd);
  close(fd);
  --s.running;
  s.ended.notify_all();
}

// With s.lock held: true when a newcomer may be served, after closing the oldest unproven
// connection if every slot is taken.
bool makeRoom(Server& s) {
  int live = 0;
  int victim = -1;
  uint64_t oldest = UINT64_MAX;
  for (auto& [fd, slot] : s.connections) {
    if (slot.evicted) continue;
    ++live;
    if (!slot.proven && slot.order < oldest) {
      oldest = slot.order;
      victim = fd;
    }
  }
  if (int(s.connections.size()) >= kMaxConnections + kMaxTearingDown) return false;
  if (live < kMaxConnections) return true;
  if (victim < 0) return false;
  // Its thread sees the connection end, closes it and frees the entry.
  s.connections[victim].evicted = true;
  shutdown(victim, SHUT_RDWR);
  return true;
}

// Tells a newcomer there is no slot for it, so that its client reports "busy" rather than a
// failed connection. What it already sent is read first: closing a socket with unread data would
// reset the connection and lose the frame.
void refuseBusy(int fd) {
  char sink[512];
  while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
  (void)!trc_write_frame(fd, TRC_FRAME_BUSY, std::string());
  shutdown(fd, SHUT_WR);
  close(fd);
}

void acceptLoop() {
  Server& s = server();
  for (;;) {
    pollfd p[2] = {{s.listenFd, POLLIN, 0}, {s.wakePipe[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    int fd = accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (s.tcp) {
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    // A client that stops reading fails the send after a while instead of holding it forever.
    timeval limit{kSendLimitSec, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::lock_guard<std::mutex> g(s.lock);
    if (!makeRoom(s)) {
      refuseBusy(fd);
      continue;
    }
    s.connections[fd] = Server::Slot{++s.accepted, false, false};
    ++s.running;
    std::thread(serveConnection, fd).detach();
  }
}

}  // namespace

bool trc_private_dir(std::string* dir) { return trc_private_dir(dir, nullptr); }

bool trc_private_dir(std::string* dir, std::string* why) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    if (!privateDir(runtime)) runtime = nullptr;
  }
  if (runtime && runtime[0] == '/') {
    *dir = std::string(runtime) + "/tessaray";
  } else {
    *dir = "/tmp/tessaray-" + std::to_string(getuid());
  }
  return privateDir(*dir, why);
}

bool trc_socket_path(const std::string& endpoint, std::string* path, std::string* why) {
  std::string said;
  if (!why) why = &said;
  if (!plainName(endpoint)) {
    *why = "invalid endpoint " + endpoint + ": a name of letters, digits, \"_\", \"-\" and \".\", at most 64";
    return false;
  }
  std::string dir;
  if (!trc_private_dir(&dir, why)) return false;
  *path = dir + "/" + endpoint + ".sock";
  // A socket's address holds the path and its terminating zero.
  constexpr size_t kMost = sizeof(sockaddr_un{}.sun_path) - 1;
  if (path->size() <= kMost) return true;
  *why = "the socket path " + *path + " is " + std::to_string(path->size()) + " bytes long, more than the " +
         std::to_string(kMost) + " a Unix socket's address holds: set a shorter runtime directory " +
         "(XDG_RUNTIME_DIR) or a shorter EndPoint in trc_server.ini";
  return false;
}

bool trc_tokens_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

int trc_bind_tcp(const trc_endpoint& where, std::string* error) {
  sockaddr_in sa;
  if (!tcpAddress(where, &sa, error)) return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    *error = std::string("bind: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

int trc_bind_unix(const std::string& path, int backlog, std::string* error) {
  sockaddr_un sa;
  if (path.size() >= sizeof sa.sun_path) {
    *error = "socket path too long: " + path;
    return -1;
  }
  std::memset(&sa, 0, sizeof sa);
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
  // A socket left by a server that is gone is replaced; a live one is not taken over.
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *error = path + " exists and is not a socket";
      return -1;
    }
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool live = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    if (probe >= 0) close(probe);
    if (live) {
      *error = path + " is in use by another server";
      return -1;
    }
    unlink(path.c_str());
  }
  // The socket is made in the private directory (0700, ours, checked), where no other user can
  // reach it before the mode below is set; the process umask, shared by every thread, is left
  // alone. It is bound under a passing name and listens before it takes its own, so that a client
  // that sees the path can connect: between a bind and its listen a connect is refused.
  const size_t slash = path.rfind('/');
  const std::string passing = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".new";
  sockaddr_un at = sa;
  if (passing.size() < sizeof at.sun_path) {
    std::memcpy(at.sun_path, passing.c_str(), passing.size() + 1);
    unlink(passing.c_str());
  }
  const char* bound_path = at.sun_path;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  if (!bound || chmod(bound_path, 0600) != 0 || listen(fd, backlog) != 0 ||
      (path != bound_path && rename(bound_path, path.c_str()) != 0)) {
    *error = std::string(bound ? "listen: " : "bind: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    if (bound) unlink(bound_path);
    return -1;
  }
  return fd;
}

int trc_server_start(const trc_endpoint& where, trc_dispatch_fn dispatch, std::string* error) {
  Server& s = server();
  std::string dummy;
  if (!error) error = &dummy;
  if (s.listening) return 0;
  if (!dispatch) {
    *error = "no dispatcher";
    return 1;
  }
  int fd = -1;
  std::string path;
  if (isTcp(where)) {
    if (where.token.size() < kTrcTokenMinChars) {
      *error = "a TCP endpoint needs a token of at least 16 characters";
      return 1;
    }
    fd = trc_bind_tcp(where, error);
  } else if (isLocal(where)) {
    sockaddr_un sa;
    if (!unixAddress(where, &sa, &path, error)) return 1;
    fd = trc_bind_unix(path, 8, error);
  } else {
    *error = "unsupported protocol sequence " + where.protocol;
    return 1;
  }
  if (fd < 0) return 1;
  if ((path.empty() && listen(fd, 8) != 0) || pipe2(s.wakePipe, O_CLOEXEC) != 0) {
    *error = std::string("listen: ") + std::strerror(errno);
    close(fd);
    if (!path.empty()) unlink(path.c_str());
    return 1;
  }
  s.listenFd = fd;
  s.socketPath = path;
  s.token = where.token;
  s.tcp = isTcp(where);
  s.dispatch = dispatch;
  s.listening = true;
  s.acceptor = std::thread(acceptLoop);
  return 0;
}

int trc_server_stop() {
  Server& s = server();
  if (!s.listening) return 0;
  char byte = 1;
  if (write(s.wakePipe[1], &byte, 1) < 0) {
  }
  if (s.acceptor.joinable()) s.acceptor.join();
  close(s.listenFd);
  close(s.wakePipe[0]);
  close(s.wakePipe[1]);
  s.listenFd = s.wakePipe[0] = s.wakePipe[1] = -1;
  if (!s.socketPath.empty()) unlink(s.socketPath.c_str());
  std::unique_lock<std::mutex> g(s.lock);
  for (auto& entry : s.connections) shutdown(entry.first, SHUT_RDWR);
  bool done = s.ended.wait_for(g, kStopWait, [&] { return s.running == 0; });
  s.listening = false;
  return done ? 0 : 1;
}

bool trc_server_listening() { return server().listening; }

void trc_server_set_deadlines(int hello_ms, int frame_ms) {
  Server& s = server();
  s.helloMs = hello_ms > 0 ? hello_ms : kDefaultHelloMs;
  s.frameMs = frame_ms > 0 ? frame_ms : kDefaultFrameMs;
}

int trc_client_connect(const trc_endpoint& where, std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  int fd = -1;
  if (isTcp(where)) {
    sockaddr_in sa;
    if (!tcpAddress(where, &sa, error)) return -1;
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      *error = std::string("connect: ") + std::strerror(errno);
      if (fd >= 0) close(fd);
      return -1;
    }
    std::string ack;
    uint32_t type = 0;
    bool sent = trc_write_frame(fd, TRC_FRAME_HELLO, where.token);
    bool got = trc_read_frame(fd, &type, &ack, kClientReplyMs, kClientReplyMs);
    if (got && type == TRC_FRAME_BUSY) {
      *error = kTrcBusyText;
      close(fd);
      return kTrcBusy;
    }
    if (!sent || !got || type != TRC_FRAME_HELLO || ack.size() != 4 || ack[0] != 1) {
      *error = got ? "the server refused the token" : "the server did not answer";
      close(fd);
      return -1;
    }
    return fd;
  }
  if (!isLocal(where)) {
    *error = "unsupported protocol sequence " + where.protocol;
    return -1;
  }
  sockaddr_un sa;
  std::string path;
  if (!unixAddress(where, &sa, &path, error)) return -1;
  fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    *error = std::string("connect ") + path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

int trc_client_call(int fd, const trc_request& request, trc_reply* reply,
                    void (*on_notify)(void*, int32_t, int32_t, int32_t), void* context) {
  if (!trc_write_frame(fd, TRC_FRAME_REQUEST, trc_encode_request(request))) {
    // A server without a free slot has said so and closed: its frame is still there to read.
    uint32_t type = 0;
    std::string payload;
    return trc_read_frame(fd, &type, &payload, 0, kClientReplyMs) && type == TRC_FRAME_BUSY ? kTrcBusy : -1;
  }
  for (;;) {
    uint32_t type = 0;
    std::string payload;
    if (!trc_read_frame(fd, &type, &payload)) return -1;
    if (type == TRC_FRAME_BUSY) return kTrcBusy;
    if (type == TRC_FRAME_NOTIFY) {
      size_t at = 0;
      int32_t v1 = 0, v2 = 0, code = 0;
      if (!trc_get_i32(payload, &at, &v1) || !trc_get_i32(payload, &at, &v2) || !trc_get_i32(payload, &at, &code))
        return -1;
      if (on_notify) on_notify(context, v1, v2, code);
      continue;
    }
    if (type != TRC_FRAME_REPLY) return -1;
    return trc_decode_reply(payload, reply) ? 0 : -1;
  }
}

void trc_client_close(int fd) {
  if (fd >= 0) close(fd);
}

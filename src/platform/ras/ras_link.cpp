/*
 * Carries the server's side of a connection: ras_listen opens the listening socket, ras_accept
 * admits or refuses one client, and ras_read and ras_write move exact byte counts over the
 * descriptor held in a ras_link. Both transfers wait in slices of kSliceMs, so deadlines and
 * aborts are looked at between them. A read that fails midway leaves ioError or sessionAbort set,
 * and ras_read refuses further work while either stands. ras_unlisten undoes ras_listen and takes
 * the same where string.
 */
#include "platform/ras/ras_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/rpc/trc_protocol.h"

namespace {

constexpr int kSliceMs = 25;
constexpr int kTokenWaitMs = 5000;
constexpr size_t kMaxTokenBytes = 4096;

// A steady clock keeps deadlines unaffected by changes of the system time.
struct RealClock : ras_clock {
  int64_t now_ms() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int wait(int fd, bool out, int ms) override {
    pollfd p{fd, short(out ? POLLOUT : POLLIN), 0};
    int r = poll(&p, 1, ms);
    // An interrupted poll counts as not ready yet: the caller's loop checks its deadline and waits
    // again.
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    if (p.revents & (POLLERR | POLLNVAL)) return -1;
    if (out && (p.revents & POLLHUP)) return -1;
    return 1;  // readable, or hung up with data or an end of file to read
  }
  void sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// Holds ioBusy true for one transfer and clears it on every way out, the early error returns
// included.
struct Busy {
  explicit Busy(ras_link& l) : link(l) { link.ioBusy = true; }
  ~Busy() { link.ioBusy = false; }
  ras_link& link;
};

bool aborted(ras_link& l) { return l.abortCheck && l.abortCheck(); }

}  // namespace

ras_clock& ras_real_clock() {
  static RealClock clock;
  return clock;
}

int ras_read(ras_link& l, void* buffer, size_t count, std::string* error) {
  if (count == 0) {
    *error = "Invalid Parameter.";
    return 1;
  }
  if (l.fd < 0) {
    *error = "Invalid Handle";
    return 1;
  }
  if (l.sessionAbort || l.ioError) {
    *error = "Process has been aborted. Unable to read data";
    return 1;
  }
  Busy busy(l);
  char* p = static_cast<char*>(buffer);
  size_t got = 0;
  const int64_t start = l.clock->now_ms();
  while (got < count) {
    // The limit covers the whole count, not each piece: a client that trickles bytes still runs
    // out after readTimeoutSec. Zero expires at once, a negative value never.
    if (l.readTimeoutSec >= 0 && l.clock->now_ms() - start >= int64_t(l.readTimeoutSec) * 1000) {
      l.ioError = true;
      *error = "Process has timed out. Unable to read data";
      return 1;
    }
    if (aborted(l)) {
      l.sessionAbort = true;
      *error = "Process has been aborted. Unable to read data";
      return 1;
    }
    int w = l.clock->wait(l.fd, false, kSliceMs);
    if (w == 0) continue;
    // A reset or hung-up connection may still hold what the client sent before it went: that is
    // read, and then the failure is final. Only a ready descriptor's EAGAIN is a retry: an errno
    // left by an earlier call would otherwise spin here until the read time-out.
    errno = 0;
    ssize_t r = recv(l.fd, p + got, count - got, MSG_DONTWAIT);
    if (w > 0 && r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A recv of 0 means the client closed its end before count bytes came; what did arrive stays
    // in the buffer and in bytesReceived.
    if (r <= 0) {
      l.ioError = true;
      *error = "Error: Unable To detect a named pipe client ";
      return 1;
    }
    got += size_t(r);
    l.bytesReceived += uint64_t(r);
  }
  return 0;
}

int ras_write(ras_link& l, const void* buffer, size_t count, std::string* error) {
  if (count == 0) {
    *error = "Invalid Parameter.";
    return 1;
  }
  if (l.fd < 0) {
    *error = "Invalid Handle";
    return 1;
  }
  Busy busy(l);
  const char* p = static_cast<const char*>(buffer);
  size_t sent = 0;
  const int64_t start = l.clock->now_ms();
  while (sent < count) {
    if (l.clock->now_ms() - start >= int64_t(l.writeTimeoutSec) * 1000) {
      l.ioError = true;
      *error = "Process has timed out. Unable to write data";
      return 1;
    }
    // Another thread can set this atomic flag while the write is under way; the write then ends
    // without setting ioError.
    if (l.sessionAbort) {
      *error = "Process has been aborted. Unable to write data";
      return 1;
    }
    int w = l.clock->wait(l.fd, true, kSliceMs);
    if (w == 0) continue;
    // A hang-up is final: the errno left by an earlier call must not make it a retry.
    ssize_t r = w < 0 ? -1 : send(l.fd, p + sent, count - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w > 0 && r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (r <= 0) {
      l.ioError = true;
      *error = " Error: Unable To detect a named pipe client ";
      return 1;
    }
    sent += size_t(r);
    l.bytesSent += uint64_t(r);
  }
  return 0;
}

// 0 means nothing is waiting yet. max has to be at least 1: a zero-length recv can answer 0, which
// reads here as a closed client.
int ras_peek(ras_link& l, char* buffer, size_t max) {
  if (l.fd < 0) return -1;
  ssize_t r = recv(l.fd, buffer, max, MSG_PEEK | MSG_DONTWAIT);
  if (r > 0) return int(r);
  if (r == 0) return -1;  // the client's end is closed and nothing is left
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

// Never waits: it ends at the first recv without bytes, be it an empty queue, a closed end or an
// error. A count of 10000 with enough waiting can go as 4096, 4096 and 1808.
size_t ras_discard(ras_link& l, size_t count) {
  char sink[4096];
  size_t done = 0;
  while (done < count) {
    ssize_t r = recv(l.fd, sink, std::min(sizeof sink, count - done), MSG_DONTWAIT);
    if (r <= 0) break;
    done += size_t(r);
    l.bytesReceived += uint64_t(r);
  }
  return done;
}

size_t ras_drain(ras_link& l) { return ras_discard(l, SIZE_MAX); }

// Bytes sent before the client closed still count as presence, since the peek finds them before
// the end of file.
bool ras_client_present(ras_link& l) {
  char c;
  return ras_peek(l, &c, 1) >= 0;
}

std::string ras_user_identity(uid_t uid) {
  passwd pw{};
  passwd* found = nullptr;
  char buf[4096];
  std::string name;
  // A failed lookup, such as an entry too large for buf, ends in the uid form as well.
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name) name = found->pw_name;
  if (name.empty()) name = "uid";
  return name + "(" + std::to_string(uid) + ")";
}

int ras_listen(const ras_listen_options& o, std::string* where, std::string* error) {
  int fd = -1;
  if (o.tcp) {
    // Checked before binding, so that a short token never opens a port.
    if (o.token.size() < kTrcTokenMinChars) {
      *error = "a TCP server needs a token of at least 16 characters";
      return -1;
    }
    trc_endpoint e;
    e.protocol = "ncacn_ip_tcp";
    e.endpoint = std::to_string(o.port);
    e.address = o.address;
    fd = trc_bind_tcp(e, error);
    *where = (o.address.empty() ? "127.0.0.1" : o.address) + ":" + e.endpoint;
  } else {
    std::string path = o.socketPath;
    if (path.empty()) {
      std::string dir, why;
      if (!trc_private_dir(&dir, &why)) {
        *error = "no private runtime directory: " + why;
        return -1;
      }
      path = dir + "/ras.sock";
    }
    fd = trc_bind_unix(path, 4, error);
    *where = path;
  }
  if (fd < 0) return -1;
  if (o.tcp && listen(fd, 4) != 0) {
    *error = std::string("listen: ") + std::strerror(errno);
    ras_unlisten(fd, o.tcp ? std::string() : *where);
    return -1;
  }
  if (o.tcp) where->insert(0, "tcp ");
  return fd;
}

void ras_unlisten(int fd, const std::string& where) {
  if (fd >= 0) close(fd);
  if (!where.empty() && where[0] == '/') unlink(where.c_str());
}

namespace {

// The token line of a TCP client: at most kMaxTokenBytes and a line end, within a few seconds.
// Read one byte at a time, as nothing after the line end may be taken from the protocol.
bool readTokenLine(int fd, std::string* token) {
  auto start = std::chrono::steady_clock::now();
  while (token->size() <= kMaxTokenBytes) {
    // The time left is recomputed for each byte, so a client sending one byte a second is still
    // dropped after 5 seconds.
    auto left = kTokenWaitMs - std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, int(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char c;
    ssize_t n = recv(fd, &c, 1, 0);
    if (n <= 0) return false;
    if (c == '\n') return true;
    *token += c;
  }
  return false;
}

}  // namespace

int ras_accept(int listenFd, const ras_listen_options& o, int wait_ms, std::string* identity,
               std::string* refusal) {
  refusal->clear();
  pollfd p{listenFd, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return -1;
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  // Close-on-exec keeps the connection out of programs this process starts, where a copy would
  // hold it open.
  int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  if (fd < 0) return -1;
  if (o.tcp) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string token;
    // The token is read on the accepting thread, which a silent client can hold for kTokenWaitMs.
    if (!readTokenLine(fd, &token) || !trc_tokens_equal(token, o.token)) {
      close(fd);
      *refusal = "a TCP client without the token";
      return -1;
    }
    // The question mark stays for a peer that is not IPv4, which is then known as tcp(?).
    char text[INET6_ADDRSTRLEN] = "?";
    if (peer.ss_family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
    *identity = std::string("tcp(") + text + ")";
    return fd;
  }
  ucred cred{};
  socklen_t clen = sizeof cred;
  // The kernel supplies the uid, recorded when the client connected; the client does not state it.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &clen) != 0) {
    close(fd);
    *refusal = "a client of unknown identity";
    return -1;
  }
  bool allowed = cred.uid == getuid() ||
                 std::find(o.allowedUids.begin(), o.allowedUids.end(), cred.uid) != o.allowedUids.end();
  if (!allowed) {
    close(fd);
    *refusal = "a client of user " + ras_user_identity(cred.uid) + ", which is not allowed";
    return -1;
  }
  *identity = ras_user_identity(cred.uid);
  return fd;
}


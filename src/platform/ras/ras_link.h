// The remote-access transport: one client at a time on a Unix-domain socket "ras.sock" in the
// user's private runtime directory (0700; the socket 0600), or on TCP when configured (loopback
// unless an address is named, and a client admitted only after it has sent the shared token and a
// line end before the protocol's own bytes). A Unix client is known by its peer credentials as
// "user(uid)" and admitted only when it runs as the program's user or as one of the allowed users.
//
// Reads and writes wait in short slices of a clock (a fake one in tests) so that aborts, lost
// clients and deadlines are noticed quickly; a read takes what has arrived, never byte by byte.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct ras_clock {
  virtual ~ras_clock() = default;
  virtual int64_t now_ms() = 0;
  // Waits at most ms for fd to be readable (or writable with out set). 1 ready, 0 not yet, -1
  // an error or a hang-up with nothing left to read.
  virtual int wait(int fd, bool out, int ms) = 0;
  // Sleeps ms (a fake clock only moves on).
  virtual void sleep(int ms) = 0;
};
ras_clock& ras_real_clock();

struct ras_link {
  int fd = -1;
  // Seconds a read may wait for its bytes, and a write for the client to take them (<0: no limit
  // for reads; writes are always bounded, so a client that stops reading cannot hold the server).
  int readTimeoutSec = 120;
  int writeTimeoutSec = 30;
  ras_clock* clock = &ras_real_clock();
  // Polled between slices: true ends the wait as an abort.
  std::function<bool()> abortCheck;
  std::atomic<bool> ioError{false}, sessionAbort{false}, ioBusy{false};
  std::atomic<uint64_t> bytesSent{0}, bytesReceived{0};
  // Held around every exchange of the server loop and of the out-of-band answerer.
  std::recursive_mutex interfaceLock;
};

// 0, or 1 with the reason in *error: a count of 0 ("Invalid Parameter."), a pending abort or I/O
// error, a client gone, a deadline passed. A failure after the start sets ioError.
int ras_read(ras_link& link, void* buffer, size_t count, std::string* error);
int ras_write(ras_link& link, const void* buffer, size_t count, std::string* error);
inline int ras_write(ras_link& link, const std::string& bytes, std::string* error) {
  return ras_write(link, bytes.data(), bytes.size(), error);
}
// Bytes waiting (up to max copied, nothing removed); -1 when the client has gone.
int ras_peek(ras_link& link, char* buffer, size_t max);
// Removes count waiting bytes (fewer when fewer wait); answers how many.
size_t ras_discard(ras_link& link, size_t count);
// Removes everything waiting; answers how many.
size_t ras_drain(ras_link& link);
// Whether the client is still there (its end not closed).
bool ras_client_present(ras_link& link);

// Where the server listens and whom it admits.
struct ras_listen_options {
  bool tcp = false;
  std::string address;  // TCP: empty for loopback
  int port = 0;
  std::string token;                // TCP: required, at least 16 characters
  std::vector<uid_t> allowedUids;   // besides the program's own user
  std::string socketPath;           // Unix: empty for <private runtime directory>/ras.sock
};

// A listening socket, or -1 with the reason. *where receives the socket's path or the address.
int ras_listen(const ras_listen_options& options, std::string* where, std::string* error);
void ras_unlisten(int fd, const std::string& where);
// Takes the next waiting connection (waiting at most wait_ms) and admits or refuses it: the
// connected descriptor with the client's identity, or -1 (*refusal says why when one came and was
// closed; empty when none came).
int ras_accept(int listenFd, const ras_listen_options& options, int wait_ms, std::string* identity,
               std::string* refusal);
// The identity of a Unix-domain peer's user ("name(uid)", or "uid(uid)" without a name).
std::string ras_user_identity(uid_t uid);

#include "platform/vision/vps_link.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "core/system/spawn.h"

namespace {

constexpr uint32_t kMatrixMagic = 0x4D535056;  // "VPSM"
constexpr int kHandshakeMs = 2000;
constexpr int kLockWaitMs = 2000;

void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool fill_address(const char* port, sockaddr_un* a) {
  const std::string path = vps_socket_path(port);
  std::memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  if (path.size() >= sizeof a->sun_path) return false;
  std::memcpy(a->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A connected socket to the port's server, or -1 with errno.
int connect_to(const char* port) {
  sockaddr_un a;
  if (!fill_address(port, &a)) return errno = ENAMETOOLONG, -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || !vps_peer_is_user(fd)) {
    const int e = errno ? errno : ECONNREFUSED;
    close(fd);
    return errno = e, -1;
  }
  return fd;
}

// Reads exactly n bytes before the deadline: 1, 0 on time-out, -1 on hang-up or error.
int read_exact(int fd, void* data, size_t n, int64_t deadline) {
  auto* p = static_cast<uint8_t*>(data);
  while (n > 0) {
    const int64_t left = deadline - now_ms();
    if (left <= 0) return 0;
    pollfd q{fd, POLLIN, 0};
    const int r = poll(&q, 1, int(left));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    const ssize_t k = recv(fd, p, n, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return -1;
    p += k, n -= size_t(k);
  }
  return 1;
}

// A message of the type with the empty text.
srvMessage* make_message(uint32_t type) {
  auto* m = new srvMessage;
  m->body.assign(9, 0);
  put32(m->body.data(), type);
  return m;
}

// Moves the whole frames that have arrived into the queue, waiting up to ms for the first byte.
void pump(srvClient* c, int ms) {
  if (c->fd < 0 || c->hung_up) return;
  for (int wait = ms;; wait = 0) {
    pollfd q{c->fd, POLLIN, 0};
    const int r = poll(&q, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    uint8_t buf[4096];
    const ssize_t k = recv(c->fd, buf, sizeof buf, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      // The server went: to the client that is its disconnect message.
      c->hung_up = true;
      c->queue.push_back(make_message(kVpsDisconnect));
      break;
    }
    c->inbox.insert(c->inbox.end(), buf, buf + k);
    while (c->inbox.size() >= 4) {
      const uint32_t n = get32(c->inbox.data());
      if (n < 9 || n > kVpsMaxBody) {
        c->hung_up = true;
        c->queue.push_back(make_message(kVpsDisconnect));
        return;
      }
      if (c->inbox.size() < 4 + size_t(n)) break;
      auto* m = new srvMessage;
      m->body.assign(c->inbox.begin() + 4, c->inbox.begin() + 4 + n);
      m->body.back() = 0;  // the text ends inside the body whatever the sender wrote
      c->inbox.erase(c->inbox.begin(), c->inbox.begin() + 4 + n);
      c->queue.push_back(m);
    }
    if (!c->queue.empty()) break;
  }
}

std::string matrix_object(const char* name) {
  std::string n = "/tessaray-";
  for (const char* p = name; *p; ++p) n += *p == '/' ? '_' : *p;
  return n;
}

pthread_mutex_t* matrix_lock(srvMatrix* m) { return reinterpret_cast<pthread_mutex_t*>(m->memory + 16); }

}  // namespace

uint32_t vps_message_type(const srvMessage* m) { return m && m->body.size() >= 4 ? get32(m->body.data()) : 0; }
const char* vps_message_text(const srvMessage* m) {
  return m && m->body.size() > 8 ? reinterpret_cast<const char*>(m->body.data() + 8) : "";
}

std::string vps_socket_path(const char* port) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string d = dir && dir[0] == '/' ? dir : "/tmp";
  std::string p;
  for (const char* s = port ? port : ""; *s; ++s) p += *s == '/' ? '_' : *s;
  return d + "/tessaray-vps-" + p;
}

bool vps_send_all(int fd, const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k, n -= size_t(k);
  }
  return true;
}

bool vps_peer_is_user(int fd) {
  ucred who{};
  socklen_t n = sizeof who;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &who, &n) == 0 && who.uid == getuid();
}

int SrvStart(const char* program, const char*, int wait_ms, int, const char* port) {
  auto listening = [port] {
    const int fd = connect_to(port);
    if (fd < 0) return false;
    const char probe = 'P';
    vps_send_all(fd, &probe, 1);
    close(fd);
    return true;
  };
  if (listening()) return 0;
  // Only a program named by its full path is started, never one looked up or run by a shell.
  if (!program || program[0] != '/') return ENOENT;
  const char* argv[] = {program, nullptr};
  if (int e = u_spawn(argv, 0, 0)) return e;
  const int64_t deadline = now_ms() + wait_ms;
  do {
    if (listening()) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (now_ms() < deadline);
  return ETIMEDOUT;
}

int SrvInit(srvClient* c, int) {
  if (!c) return EINVAL;
  SrvDisconnect(c);
  c->host[0] = c->port[0] = 0;
  return 0;
}

int SrvConnect(srvClient* c) {
  if (!c) return EINVAL;
  SrvDisconnect(c);
  const int fd = connect_to(c->port);
  if (fd < 0) return errno == ECONNREFUSED || errno == ENOENT ? kVpsRefused : errno;
  const char hello = 'C';
  char answer = 0;
  if (!vps_send_all(fd, &hello, 1) || read_exact(fd, &answer, 1, now_ms() + kHandshakeMs) != 1 || answer != 'A') {
    close(fd);
    return kVpsRefused;
  }
  c->fd = fd;
  return 0;
}

srvMessage* SrvQueuePeek(srvClient* c) {
  if (!c) return nullptr;
  if (c->queue.empty()) pump(c, 0);
  return c->queue.empty() ? nullptr : c->queue.front();
}

srvMessage* SrvQueueGet(srvClient* c) {
  srvMessage* m = SrvQueuePeek(c);
  if (m) c->queue.pop_front();
  return m;
}

void SrvQueueFree(srvMessage* m) { delete m; }

int SrvSendStr(srvClient* c, uint32_t type, const char* text) {
  if (!c || c->fd < 0 || c->hung_up) return ENOTCONN;
  const size_t n = text ? std::strlen(text) : 0;
  if (n + 9 > kVpsMaxBody) return EMSGSIZE;
  return vps_write_frame(c->fd, type, std::string(text ? text : "", n)) ? 0 : EPIPE;
}

int SrvWaitMessage(srvClient* c, int ms) {
  if (!c) return -1;
  if (!c->queue.empty()) return 0;
  if (c->fd < 0) return -1;
  const int64_t deadline = now_ms() + ms;
  while (c->queue.empty()) {
    const int64_t left = deadline - now_ms();
    if (left <= 0 || c->hung_up) break;
    pump(c, int(left));
  }
  return c->queue.empty() ? (c->hung_up ? -1 : kVpsWaitTimeout) : 0;
}

int SrvDisconnect(srvClient* c) {
  if (!c) return EINVAL;
  if (c->fd >= 0) close(c->fd);
  c->fd = -1;
  c->hung_up = false;
  c->inbox.clear();
  for (srvMessage* m : c->queue) delete m;
  c->queue.clear();
  return 0;
}

int InitSmMatrix(const char* name, int32_t width, int32_t height, srvMatrix* m) {
  if (!m) return EINVAL;
  std::memset(m, 0, sizeof *m);
  if (!name || !*name || width <= 0 || height <= 0 || std::strlen(name) >= sizeof m->name) return EINVAL;
  const std::string object = matrix_object(name);
  // A matrix left by a program that ended without its clean-up goes; the new one is made fresh,
  // so no one else's object is ever taken over.
  shm_unlink(object.c_str());
  const int fd = shm_open(object.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const size_t bytes = kVpsMatrixHeader + size_t(width) * size_t(height);
  void* p = ftruncate(fd, off_t(bytes)) == 0 ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                                            : MAP_FAILED;
  const int e = errno;
  close(fd);
  if (p == MAP_FAILED) {
    shm_unlink(object.c_str());
    return e ? e : ENOMEM;
  }
  std::snprintf(m->name, sizeof m->name, "%s", name);
  m->width = width, m->height = height;
  m->memory = static_cast<uint8_t*>(p);
  m->bytes = bytes;
  m->owner = true;
  put32(m->memory, kMatrixMagic);
  put32(m->memory + 4, uint32_t(kVpsMatrixHeader));
  put32(m->memory + 8, uint32_t(width));
  put32(m->memory + 12, uint32_t(height));
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(matrix_lock(m), &a);
  pthread_mutexattr_destroy(&a);
  return 0;
}

int OpenSmMatrix(const char* name, srvMatrix* m) {
  if (!m || !name) return EINVAL;
  std::memset(m, 0, sizeof *m);
  const std::string object = matrix_object(name);
  const int fd = shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  struct stat st{};
  if (fstat(fd, &st) != 0 || size_t(st.st_size) < kVpsMatrixHeader) return close(fd), EINVAL;
  void* p = mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p == MAP_FAILED) return errno;
  m->memory = static_cast<uint8_t*>(p);
  m->bytes = size_t(st.st_size);
  m->width = int32_t(get32(m->memory + 8));
  m->height = int32_t(get32(m->memory + 12));
  if (get32(m->memory) != kMatrixMagic || kVpsMatrixHeader + size_t(m->width) * size_t(m->height) > m->bytes) {
    munmap(p, m->bytes);
    std::memset(m, 0, sizeof *m);
    return EINVAL;
  }
  std::snprintf(m->name, sizeof m->name, "%s", name);
  return 0;
}

uint8_t* GetSmMatrixPtr(srvMatrix* m) { return m ? m->memory : nullptr; }

int LockSharedMemory(srvMatrix* m) {
  if (!m || !m->memory) return EINVAL;
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  t.tv_sec += kLockWaitMs / 1000;
  int r = pthread_mutex_timedlock(matrix_lock(m), &t);
  if (r == EOWNERDEAD) r = pthread_mutex_consistent(matrix_lock(m));
  return r;
}

int UnlockSharedMemory(srvMatrix* m) {
  if (!m || !m->memory) return EINVAL;
  return pthread_mutex_unlock(matrix_lock(m));
}

int ReleaseSmMatrix(srvMatrix* m) {
  if (!m) return EINVAL;
  if (!m->memory) return 0;
  int e = munmap(m->memory, m->bytes) == 0 ? 0 : errno;
  if (m->owner && shm_unlink(matrix_object(m->name).c_str()) != 0 && !e) e = errno;
  std::memset(m, 0, sizeof *m);
  return e;
}

int vps_listen(const char* port) {
  sockaddr_un a;
  if (!fill_address(port, &a)) return -1;
  unlink(a.sun_path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const mode_t old = umask(077);
  const bool ok = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 && listen(fd, 8) == 0;
  umask(old);
  if (!ok) return close(fd), -1;
  return fd;
}

bool vps_write_frame(int fd, uint32_t type, const std::string& text) {
  uint8_t head[12];
  put32(head, uint32_t(8 + text.size() + 1));
  put32(head + 4, type);
  put32(head + 8, uint32_t(text.size()));
  std::vector<uint8_t> f(head, head + sizeof head);
  f.insert(f.end(), text.begin(), text.end());
  f.push_back(0);
  return vps_send_all(fd, f.data(), f.size());
}

int vps_read_frame(int fd, int ms, uint32_t* type, std::string* text) {
  const int64_t deadline = now_ms() + ms;
  uint8_t head[4];
  int r = read_exact(fd, head, 4, deadline);
  if (r != 1) return r;
  const uint32_t n = get32(head);
  if (n < 9 || n > kVpsMaxBody) return -1;
  std::vector<uint8_t> body(n);
  // The rest of a frame that has begun is waited for a little longer.
  if (read_exact(fd, body.data(), n, deadline + kHandshakeMs) != 1) return -1;
  *type = get32(body.data());
  const uint32_t len = std::min<uint32_t>(get32(body.data() + 4), n - 9);
  text->assign(reinterpret_cast<const char*>(body.data() + 8), len);
  return 1;
}

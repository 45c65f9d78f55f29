#include "platform/rpc/trc_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace {

const char kMagic[4] = {'T', 'R', 'C', '1'};

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

using Clock = std::chrono::steady_clock;

// Waits until fd is readable or the deadline passes (none when the deadline is unset).
bool readable(int fd, const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return true;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    left = std::clamp<long long>(left, 0, 1 << 30);
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, int(left));
    if (r > 0) return true;
    if (r == 0 && left == 0) return false;
    if (r < 0 && errno != EINTR) return false;
  }
}

bool readAll(int fd, char* p, size_t n, const std::optional<Clock::time_point>& deadline = std::nullopt) {
  while (n > 0) {
    if (!readable(fd, deadline)) return false;
    ssize_t r = recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

uint32_t le32(const unsigned char* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

}  // namespace

void trc_put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void trc_put_i32(std::string& out, int32_t v) { trc_put_u32(out, static_cast<uint32_t>(v)); }
void trc_put_text(std::string& out, const std::string& text) {
  trc_put_u32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

bool trc_get_u32(const std::string& in, size_t* at, uint32_t* v) {
  if (in.size() < *at + 4) return false;
  *v = le32(reinterpret_cast<const unsigned char*>(in.data() + *at));
  *at += 4;
  return true;
}
bool trc_get_i32(const std::string& in, size_t* at, int32_t* v) {
  uint32_t u = 0;
  if (!trc_get_u32(in, at, &u)) return false;
  *v = static_cast<int32_t>(u);
  return true;
}
bool trc_get_text(const std::string& in, size_t* at, size_t limit, std::string* text) {
  uint32_t n = 0;
  if (!trc_get_u32(in, at, &n) || n > limit || in.size() - *at < n) return false;
  text->assign(in, *at, n);
  *at += n;
  return true;
}

std::string trc_encode_request(const trc_request& r) {
  std::string out;
  trc_put_u32(out, r.proc);
  trc_put_i32(out, r.runInApp);
  trc_put_i32(out, r.mask);
  trc_put_i32(out, r.value1);
  trc_put_i32(out, r.value2);
  trc_put_i32(out, r.mode);
  trc_put_text(out, r.text);
  return out;
}

bool trc_decode_request(const std::string& in, trc_request* r) {
  size_t at = 0;
  return trc_get_u32(in, &at, &r->proc) && trc_get_i32(in, &at, &r->runInApp) && trc_get_i32(in, &at, &r->mask) &&
         trc_get_i32(in, &at, &r->value1) && trc_get_i32(in, &at, &r->value2) && trc_get_i32(in, &at, &r->mode) &&
         trc_get_text(in, &at, kTrcMaxScriptBytes, &r->text) && at == in.size();
}

std::string trc_encode_reply(const trc_reply& r) {
  std::string out;
  trc_put_u32(out, r.status);
  trc_put_i32(out, r.state);
  uint64_t bits = 0;
  std::memcpy(&bits, &r.number, sizeof bits);
  trc_put_u32(out, static_cast<uint32_t>(bits));
  trc_put_u32(out, static_cast<uint32_t>(bits >> 32));
  trc_put_text(out, r.error);
  trc_put_text(out, r.result);
  return out;
}

bool trc_decode_reply(const std::string& in, trc_reply* r) {
  size_t at = 0;
  uint32_t lo = 0, hi = 0;
  if (!trc_get_u32(in, &at, &r->status) || !trc_get_i32(in, &at, &r->state) || !trc_get_u32(in, &at, &lo) ||
      !trc_get_u32(in, &at, &hi))
    return false;
  uint64_t bits = uint64_t(hi) << 32 | lo;
  std::memcpy(&r->number, &bits, sizeof bits);
  return trc_get_text(in, &at, kTrcTextChars, &r->error) && trc_get_text(in, &at, kTrcTextChars, &r->result) &&
         at == in.size();
}

bool trc_write_frame(int fd, uint32_t type, const std::string& payload) {
  if (payload.size() > kTrcMaxFrameBytes) return false;
  std::string frame(kMagic, 4);
  trc_put_u32(frame, type);
  trc_put_u32(frame, static_cast<uint32_t>(payload.size()));
  frame += payload;
  return writeAll(fd, frame.data(), frame.size());
}

bool trc_read_frame(int fd, uint32_t* type, std::string* payload, int first_ms, int frame_ms) {
  unsigned char head[12];
  std::optional<Clock::time_point> deadline;
  if (first_ms >= 0) deadline = Clock::now() + std::chrono::milliseconds(first_ms);
  if (!readAll(fd, reinterpret_cast<char*>(head), 1, deadline)) return false;
  deadline.reset();
  if (frame_ms >= 0) deadline = Clock::now() + std::chrono::milliseconds(frame_ms);
  if (!readAll(fd, reinterpret_cast<char*>(head) + 1, sizeof head - 1, deadline)) return false;
  if (std::memcmp(head, kMagic, 4) != 0) return false;
  *type = le32(head + 4);
  uint32_t n = le32(head + 8);
  if (n > kTrcMaxFrameBytes) return false;
  payload->resize(n);
  return n == 0 || readAll(fd, payload->data(), n, deadline);
}

#include "model/startup/event_queue.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

ts_event ev_current = {0, 0, 0};

namespace {

std::mutex& queue_lock() {
  static std::mutex m;
  return m;
}
std::condition_variable& queue_signal() {
  static std::condition_variable c;
  return c;
}
std::deque<ts_event>& queue() {
  static std::deque<ts_event> q;
  return q;
}

int posted_ready() {
  std::lock_guard<std::mutex> g(queue_lock());
  return queue().empty() ? 0 : 1;
}

int posted_read(ts_event* out) {
  std::lock_guard<std::mutex> g(queue_lock());
  if (queue().empty()) return 0;
  *out = queue().front();
  queue().pop_front();
  return 1;
}

}  // namespace

ts_event_source ev_source = {&posted_ready, &posted_read};
void (*ev_post_wake_hook)() = nullptr;

void ev_put_event(const ts_event& event) {
  {
    std::lock_guard<std::mutex> g(queue_lock());
    queue().push_back(event);
  }
  queue_signal().notify_all();
  if (auto wake = ev_post_wake_hook) wake();
}

void ev_post_message(uint32_t message, uint32_t param1, uint32_t) {
  ts_event e{EV_POSTED_REQUEST, 0, static_cast<int32_t>(param1)};
  if (message == kMsgRemoteAbort) e = {EV_KEYBOARD, kKeyEscape, kKeyEscape};
  ev_put_event(e);
}

int ev_event_ready() { return ev_source.ready ? ev_source.ready() : 0; }

int ev_read_event() {
  if (!ev_source.read) return 0;
  ts_event e{};
  if (!ev_source.read(&e)) return 0;
  ev_current = e;
  return 1;
}

void ev_flush() {
  while (ev_read_event()) {
  }
}

int ev_wait(int fd, int timeout_ms) {
  if (timeout_ms < 0) timeout_ms = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The posted queue is watched in steps, so that the descriptor is looked at as well.
  for (;;) {
    if (ev_event_ready()) return 1;
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP))) return 1;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return 0;
    auto step = std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(10));
    std::unique_lock<std::mutex> g(queue_lock());
    queue_signal().wait_for(g, step, [] { return !queue().empty(); });
  }
}

void ev_reset() {
  std::lock_guard<std::mutex> g(queue_lock());
  queue().clear();
  ev_current = {0, 0, 0};
}

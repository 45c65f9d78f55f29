/*
 * Carries events from any thread to the one that reads them, through a locked queue paired with an
 * eventfd that makes the queue visible to poll(). Posting queues the event first and signals
 * afterwards; ev_wait reports that something arrived without taking it, and ev_read_event then
 * moves it into ev_current. Reading goes through ev_source, which can be replaced.
 */
#include "model/startup/event_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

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

// Readable while events were posted since the last wait looked: lets a wait sleep in poll() on
// the queue and a descriptor together.
int posted_signal_fd() {
  static int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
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
ts_event_source ev_window_input = {nullptr, nullptr};
void (*ev_post_wake_hook)() = nullptr;

void ev_put_event(const ts_event& event) {
  {
    std::lock_guard<std::mutex> g(queue_lock());
    queue().push_back(event);
  }
  queue_signal().notify_all();
  // The lock is already released here, so the wake hook may look at the queue without deadlock.
  // Several posts add up in the eventfd's counter and one read clears them all.
  if (int fd = posted_signal_fd(); fd >= 0) {
    uint64_t one = 1;
    (void)!write(fd, &one, sizeof one);
  }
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
  // Read into a local, so ev_current keeps the last event when nothing was waiting.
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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  const int posted = posted_signal_fd();
  for (;;) {
    if (posted >= 0) {
      // Drained before the queue is checked: an event posted after the check leaves the descriptor
      // readable and ends the poll at once. In the opposite order its signal could be swallowed
      // and the wait sleep on.
      uint64_t n;
      while (read(posted, &n, sizeof n) > 0) {
      }
    }
    if (ev_event_ready()) return 1;
    int left = -1;
    if (timeout_ms >= 0) {
      auto now = std::chrono::steady_clock::now();
      // A zero time-out passes on, so that the descriptor still gets one poll.
      if (now >= deadline && timeout_ms > 0) return 0;
      left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
      if (left < 0) left = 0;
    }
    // Sleeps in poll() on the descriptor and the queue's signal together; a queue without its
    // signal is looked at in short steps.
    pollfd p[2] = {{fd, POLLIN, 0}, {posted, POLLIN, 0}};
    // Without the signal, 25 ms left gives a step of 10, 4 ms left a step of 4, and no limit 10.
    int step = posted >= 0 ? left : (left < 0 || left > 10 ? 10 : left);
    int got = poll(p, 2, step);
    if (got > 0 && fd >= 0 && (p[0].revents & (POLLIN | POLLHUP))) return 1;
    if (timeout_ms == 0) return ev_event_ready();
    if (got == 0 && timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return ev_event_ready();
  }
}

void ev_reset() {
  std::lock_guard<std::mutex> g(queue_lock());
  queue().clear();
  ev_current = {0, 0, 0};
}

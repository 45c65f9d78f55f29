/*
 * Implements events, mutexes, threads and the waits on them with one process-wide lock and
 * condition variable. A change that can satisfy a wait is made under the lock and followed by
 * notify_all, after which each sleeper in wait_impl tests its own objects again. A handle is a
 * pointer to a KernelObject, whose kind decides the cast. The queue code shares the lock through
 * the detail functions, so one wait can cover objects and window messages together.
 */
#include "platform/win/sync.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <algorithm>

#include "platform/present/presenter.h"
#include "platform/win/queue_internal.h"

namespace win {

// The virtual destructor lets CloseHandle delete an object of whatever kind through the plain
// handle.
struct KernelObject {
  enum class Kind { Event, Mutex, Thread } kind;
  explicit KernelObject(Kind k) : kind(k) {}
  virtual ~KernelObject() = default;
};

namespace {

struct EventObj : KernelObject {
  bool manual;
  bool signalled;
  EventObj(bool m, bool s) : KernelObject(Kind::Event), manual(m), signalled(s) {}
};

// count is how many times the owner has taken the mutex, and 0 means free. abandoned stays set
// until the next take, which reports and clears it.
struct MutexObj : KernelObject {
  DWORD owner = 0;
  int32_t count = 0;
  bool abandoned = false;
  MutexObj() : KernelObject(Kind::Mutex) {}
};

// Live mutexes, so that those a thread still owns when it ends become abandoned.
std::vector<MutexObj*>& mutexes() {
  static auto* v = new std::vector<MutexObj*>;
  return *v;
}

struct ThreadObj : KernelObject {
  THREAD_START fn;
  void* arg;
  DWORD id = 0;
  bool resumed = false;
  bool done = false;
  DWORD exit_code = STILL_ACTIVE;
  std::thread th;
  ThreadObj(THREAD_START f, void* a) : KernelObject(Kind::Thread), fn(f), arg(a) {}
};

// Everything shares one lock and one condition: waits are few and short, and a single condition
// makes waiting for several kinds of object at once (events, threads, queues) straightforward.
// The state outlives static destruction, since threads that never end may still wait on it.
struct Kernel {
  std::mutex mu;
  std::condition_variable cv;
};
Kernel& kernel() {
  static Kernel* k = new Kernel;
  return *k;
}

// Ids start at 1 because a t_id of 0 means that the thread has none yet.
std::atomic<DWORD> g_next_id{1};
thread_local DWORD t_id = 0;
thread_local DWORD t_last_error = 0;

// Whether the object is signalled for the caller; takes it (auto-reset, mutex) when asked.
bool signalled(KernelObject* o, DWORD me, bool take, bool* abandoned) {
  // The caller holds the kernel lock, so a test and the take that goes with it cannot be split by
  // another thread.
  switch (o->kind) {
    case KernelObject::Kind::Event: {
      auto* e = static_cast<EventObj*>(o);
      if (!e->signalled) return false;
      // An auto-reset event is used up by the one wait that takes it; a manual one stays set for
      // the others.
      if (take && !e->manual) e->signalled = false;
      return true;
    }
    case KernelObject::Kind::Mutex: {
      auto* m = static_cast<MutexObj*>(o);
      if (m->count > 0 && m->owner != me) return false;
      if (take) {
        if (m->abandoned && abandoned) *abandoned = true;
        m->abandoned = false;
        m->owner = me;
        ++m->count;
      }
      return true;
    }
    case KernelObject::Kind::Thread:
      return static_cast<ThreadObj*>(o)->done;
  }
  return false;
}

// Handle i answers WAIT_OBJECT_0 + i, the lowest ready index first, and a queue wake answers
// WAIT_OBJECT_0 + n. The queue ends the wait by itself even when wait_all is set.
DWORD wait_impl(DWORD n, const HANDLE* hs, bool wait_all, DWORD timeout_ms, bool with_queue, DWORD wake_mask) {
  // n may be 0 with no handles, as when dev_data_read sleeps on the queue alone.
  if (n > 64 || (n && !hs)) {
    t_last_error = ERROR_INVALID_PARAMETER;
    return WAIT_FAILED;
  }
  for (DWORD i = 0; i < n; ++i)
    if (!hs[i]) {
      t_last_error = ERROR_INVALID_HANDLE;
      return WAIT_FAILED;
    }
  // What was drawn reaches the display before the thread may block for a while.
  if (timeout_ms != 0) present::flush_presenter();
  DWORD me = GetCurrentThreadId();
  Kernel& k = kernel();
  std::unique_lock<std::mutex> lock(k.mu);
  // The deadline is fixed once, so wakes meant for other waiters do not lengthen the wait. It is
  // unused for INFINITE.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms == INFINITE ? 0 : timeout_ms);
  for (;;) {
    if (wait_all && n) {
      bool all = true;
      // The first loop only looks and the second takes, both under one lock, so nothing is
      // consumed unless all the objects are ready.
      for (DWORD i = 0; i < n && all; ++i) all = signalled(hs[i], me, false, nullptr);
      if (all) {
        bool ab = false;
        for (DWORD i = 0; i < n; ++i) signalled(hs[i], me, true, &ab);
        return ab ? WAIT_ABANDONED : WAIT_OBJECT_0;
      }
    } else {
      for (DWORD i = 0; i < n; ++i) {
        bool ab = false;
        if (signalled(hs[i], me, true, &ab)) return (ab ? WAIT_ABANDONED : WAIT_OBJECT_0) + i;
      }
    }
    if (with_queue && detail::queue_take_wake(me, wake_mask)) return WAIT_OBJECT_0 + n;
    if (timeout_ms == INFINITE) {
      k.cv.wait(lock);
    } else if (k.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
      // One last look: the condition may have become true right at the deadline.
      for (DWORD i = 0; i < n && !wait_all; ++i) {
        bool ab = false;
        if (signalled(hs[i], me, true, &ab)) return (ab ? WAIT_ABANDONED : WAIT_OBJECT_0) + i;
      }
      if (with_queue && detail::queue_take_wake(me, wake_mask)) return WAIT_OBJECT_0 + n;
      return WAIT_TIMEOUT;
    }
  }
}

void thread_main(ThreadObj* t) {
  t_id = t->id;
  {
    std::unique_lock<std::mutex> lock(kernel().mu);
    kernel().cv.wait(lock, [t] { return t->resumed; });
  }
  DWORD code = t->fn(t->arg);
  // Runs before the lock below because it takes the same non-recursive mutex itself. It also
  // precedes done, so whoever waited for this thread finds its mutexes already given up.
  ExitThreadCleanup();
  std::lock_guard<std::mutex> lock(kernel().mu);
  t->exit_code = code;
  t->done = true;
  kernel().cv.notify_all();
}

}  // namespace

namespace detail {
// The lock is not recursive: code that holds it must not call the public functions here that take
// it, such as SetEvent.
void kernel_lock() { kernel().mu.lock(); }
void kernel_unlock() { kernel().mu.unlock(); }
void kernel_notify() { kernel().cv.notify_all(); }
}  // namespace detail

DWORD GetCurrentThreadId() {
  if (!t_id) t_id = g_next_id.fetch_add(1);
  return t_id;
}

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD e) { t_last_error = e; }

// The name is ignored, so two calls with the same name make two separate events.
HANDLE CreateEventA(bool manual_reset, bool initially_signalled, const char*) {
  return new EventObj(manual_reset, initially_signalled);
}

BOOL SetEvent(HANDLE h) {
  if (!h || h->kind != KernelObject::Kind::Event) {
    t_last_error = ERROR_INVALID_HANDLE;
    return 0;
  }
  std::lock_guard<std::mutex> lock(kernel().mu);
  static_cast<EventObj*>(h)->signalled = true;
  // Everyone shares the condition, so all sleepers must be woken; the ones whose objects are not
  // ready go back to sleep.
  kernel().cv.notify_all();
  return 1;
}

BOOL ResetEvent(HANDLE h) {
  if (!h || h->kind != KernelObject::Kind::Event) {
    t_last_error = ERROR_INVALID_HANDLE;
    return 0;
  }
  std::lock_guard<std::mutex> lock(kernel().mu);
  static_cast<EventObj*>(h)->signalled = false;
  // No notify is needed, since clearing an event cannot complete a wait.
  return 1;
}

HANDLE CreateMutexA(bool initially_owned, const char*) {
  auto* m = new MutexObj;
  if (initially_owned) {
    m->owner = GetCurrentThreadId();
    m->count = 1;
  }
  std::lock_guard<std::mutex> lock(kernel().mu);
  mutexes().push_back(m);
  return m;
}

BOOL ReleaseMutex(HANDLE h) {
  if (!h || h->kind != KernelObject::Kind::Mutex) {
    t_last_error = ERROR_INVALID_HANDLE;
    return 0;
  }
  DWORD me = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(kernel().mu);
  auto* m = static_cast<MutexObj*>(h);
  if (m->count == 0 || m->owner != me) {
    t_last_error = ERROR_NOT_OWNER;
    return 0;
  }
  // A mutex taken twice goes 2, 1, 0, and waiters are woken only at 0.
  if (--m->count == 0) {
    m->owner = 0;
    kernel().cv.notify_all();
  }
  return 1;
}

BOOL CloseHandle(HANDLE h) {
  if (!h) {
    t_last_error = ERROR_INVALID_HANDLE;
    return 0;
  }
  if (h->kind == KernelObject::Kind::Thread) {
    auto* t = static_cast<ThreadObj*>(h);
    bool done;
    {
      std::lock_guard<std::mutex> lock(kernel().mu);
      done = t->done;
      if (!t->resumed) {
        // A thread never resumed never runs: let it end without calling its function.
        t->fn = [](void*) -> DWORD { return 0; };
        t->resumed = true;
        kernel().cv.notify_all();
      }
    }
    // done is set shortly before thread_main returns. Joining waits for that last step, so the
    // object is not deleted while in use, and a std::thread destroyed while joinable would end the
    // program.
    if (done && t->th.joinable()) t->th.join();
    else if (t->th.joinable()) {
      // Still running: it keeps its object until it ends.
      t->th.detach();
      return 1;
    }
  }
  // Taken off the list before the delete, or ExitThreadCleanup would later read freed memory.
  if (h->kind == KernelObject::Kind::Mutex) {
    std::lock_guard<std::mutex> lock(kernel().mu);
    auto& v = mutexes();
    v.erase(std::remove(v.begin(), v.end(), static_cast<MutexObj*>(h)), v.end());
  }
  delete h;
  return 1;
}

void ExitThreadCleanup() {
  DWORD me = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(kernel().mu);
  for (MutexObj* m : mutexes())
    if (m->count > 0 && m->owner == me) {
      // Freed whatever the depth was; the next wait that takes it answers WAIT_ABANDONED.
      m->count = 0;
      m->owner = 0;
      m->abandoned = true;
    }
  // queue_drop expects the kernel lock to be held, as it is here.
  detail::queue_drop(me);
  kernel().cv.notify_all();
}

HANDLE CreateThread(THREAD_START fn, void* arg, bool suspended, DWORD* out_id) {
  if (!fn) {
    t_last_error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  auto* t = new ThreadObj(fn, arg);
  // id and resumed are set before the thread starts, because thread_main reads the id without the
  // lock.
  t->id = g_next_id.fetch_add(1);
  t->resumed = !suspended;
  try {
    t->th = std::thread(thread_main, t);
  } catch (...) {
    delete t;
    t_last_error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  if (out_id) *out_id = t->id;
  return t;
}

// Answers 1 when the thread was still suspended and 0 when it had been resumed already; suspension
// has no deeper count.
DWORD ResumeThread(HANDLE h) {
  if (!h || h->kind != KernelObject::Kind::Thread) return DWORD(-1);
  std::lock_guard<std::mutex> lock(kernel().mu);
  auto* t = static_cast<ThreadObj*>(h);
  DWORD was = t->resumed ? 0 : 1;
  t->resumed = true;
  kernel().cv.notify_all();
  return was;
}

BOOL GetExitCodeThread(HANDLE h, DWORD* out) {
  if (!h || h->kind != KernelObject::Kind::Thread || !out) {
    t_last_error = ERROR_INVALID_HANDLE;
    return 0;
  }
  std::lock_guard<std::mutex> lock(kernel().mu);
  *out = static_cast<ThreadObj*>(h)->exit_code;
  return 1;
}

DWORD WaitForSingleObject(HANDLE h, DWORD timeout_ms) { return wait_impl(1, &h, false, timeout_ms, false, 0); }

DWORD WaitForMultipleObjects(DWORD n, const HANDLE* hs, bool wait_all, DWORD timeout_ms) {
  return wait_impl(n, hs, wait_all, timeout_ms, false, 0);
}

DWORD MsgWaitForMultipleObjects(DWORD n, const HANDLE* hs, bool wait_all, DWORD timeout_ms, DWORD wake_mask) {
  return wait_impl(n, hs, wait_all, timeout_ms, true, wake_mask);
}

// Unlike a wait with a nonzero time-out, this does not flush the presenter first.
void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace win

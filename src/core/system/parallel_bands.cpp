#include "core/system/parallel_bands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/system/processor_count.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Bands of one call at most (fewer when min_band asks for longer ones).
constexpr int32_t kMostBands = 256;

// How long a worker keeps looking for the next call after one, and the caller for its helpers'
// last bands, before sleeping. A kernel's passes follow one another within this, so the next
// call finds its helpers awake; a sleeping thread takes tens of microseconds to wake. Short, so
// idle workers give their cores back at once.
constexpr auto kSpin = std::chrono::microseconds(50);
// How long after it starts a worker looks for calls without sleeping. Waking a sleeping thread on
// a busy machine takes the scheduler a millisecond or more, against nothing for one that is
// looking, so workers that slept straight after they started (or between the first calls, when
// these came more than kSpin apart) missed the program's first calls: their help arrived after
// the work was done. The calls made soon after the workers start (a script's or a test's first
// ones) find them looking; afterwards a worker sleeps after kSpin.
constexpr auto kYoungSpin = std::chrono::milliseconds(20);

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Calls done() until it answers true or `spin` has passed; answers whether it did.
template <typename Done>
bool spin_until(Done done, std::chrono::steady_clock::duration spin = kSpin) {
  const auto until = std::chrono::steady_clock::now() + spin;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      relax();
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

// One worker's mailbox. The caller posts a call (kPosted); the worker takes it (kRunning) and
// gives it back when its share is done (kIdle). A post the worker has not taken when the bands
// are all done is withdrawn by the caller, so a late worker never sees a finished call.
enum : uint32_t { kIdle, kPosted, kRunning, kStop };

struct alignas(64) Worker {
  std::atomic<uint32_t> state{kIdle};
  std::atomic<bool> sleeping{false};
  std::atomic<bool> up{false};  // the thread has begun looking for calls
  std::thread thread;
};

class Pool {
 public:
  ~Pool() {
    for (auto& w : workers_) {
      w->state.store(kStop);
      w->state.notify_one();
    }
    for (auto& w : workers_) w->thread.join();
  }

  // The workers a call of `threads` threads takes, started now; nothing while a call has them.
  void start(int32_t threads) {
    if (busy_.exchange(true, std::memory_order_acquire)) return;
    add_workers(threads - 1, true);
    busy_.store(false, std::memory_order_release);
  }

  void run(int32_t n, int32_t min_band, u_band_fn body, void* ctx, int32_t threads) {
    // The cut depends on n and min_band alone, never on the threads: enough bands for the
    // workers of any machine to share out, none shorter than the caller asked.
    const int32_t band = std::max(min_band, int32_t((int64_t(n) + kMostBands - 1) / kMostBands));
    const int32_t bands = int32_t((int64_t(n) + band - 1) / band);
    if (threads <= 1 || bands <= 1 || busy_.exchange(true, std::memory_order_acquire)) {
      for (int32_t b = 0; b < bands; ++b) body(ctx, b * band, end_of(n, band, b));
      return;
    }
    const int32_t helpers = std::min(threads, bands) - 1;
    add_workers(helpers);
    body_ = body;
    ctx_ = ctx;
    n_ = n;
    band_ = band;
    bands_ = bands;
    next_.store(0, std::memory_order_relaxed);
    active_.store(helpers, std::memory_order_relaxed);
    caller_sleeping_.store(false, std::memory_order_relaxed);
    helpers_ = helpers;
    // Every post is made before anyone is woken. Waking a sleeping thread costs its waker tens
    // of microseconds here, so the caller wakes the first helper alone and each helper that
    // takes the call wakes the next two (wake_children): the caller gets on with its bands.
    for (int32_t i = 0; i < helpers; ++i) workers_[size_t(i)]->state.store(kPosted);
    wake_if_sleeping(0);
    take_bands();
    // Posts not taken yet are withdrawn: the bands are all handed out, those workers have
    // nothing left to do.
    for (int32_t i = 0; i < helpers; ++i) {
      uint32_t posted = kPosted;
      if (workers_[size_t(i)]->state.compare_exchange_strong(posted, kIdle))
        active_.fetch_sub(1, std::memory_order_relaxed);
    }
    if (!spin_until([&] { return active_.load(std::memory_order_acquire) == 0; })) {
      caller_sleeping_.store(true);
      for (int32_t a; (a = active_.load()) != 0;) active_.wait(a);
    }
    busy_.store(false, std::memory_order_release);
  }

 private:
  // Only while busy_ is held. With wait_up, returns once the new threads are running: a thread
  // just made waits for the scheduler to give it a processor first, which on a busy machine
  // takes longer than a short call, so the first call after a start-up that did not wait would
  // find no helper. A call that makes its own workers does not wait (on a busy machine that took
  // several times the call's own time): they join it if they come up before its bands are gone,
  // and take the calls after it.
  void add_workers(int32_t helpers, bool wait_up = false) {
    const size_t had = workers_.size();
    while (int32_t(workers_.size()) < helpers) {
      workers_.push_back(std::make_unique<Worker>());
      Worker* w = workers_.back().get();
      const int32_t index = int32_t(workers_.size()) - 1;
      w->thread = std::thread([this, w, index] { work(*w, index); });
    }
    for (size_t k = had; wait_up && k < workers_.size(); ++k)
      while (!workers_[k]->up.load(std::memory_order_acquire)) std::this_thread::yield();
  }

  static int32_t end_of(int32_t n, int32_t band, int32_t b) {
    return int32_t(std::min<int64_t>(n, int64_t(b + 1) * band));
  }

  // Posting (seq_cst) before looking at `sleeping` pairs with the worker's order (sleeping
  // set, then state looked at): one of the two sees the other, so no post is missed.
  // A helper is woken only while bands are left for it: the caller waits for every helper
  // that took the call, and one woken for nothing would only keep it waiting.
  void wake_if_sleeping(int32_t i) {
    if (i >= helpers_ || next_.load(std::memory_order_relaxed) >= bands_) return;
    Worker& w = *workers_[size_t(i)];
    if (w.sleeping.load() && w.state.load() == kPosted) w.state.notify_one();
  }

  void take_bands() {
    for (int32_t b; (b = next_.fetch_add(1, std::memory_order_relaxed)) < bands_;)
      body_(ctx_, b * band_, end_of(n_, band_, b));
  }

  void work(Worker& w, int32_t index) {
    w.up.store(true, std::memory_order_release);
    const auto young_until = std::chrono::steady_clock::now() + kYoungSpin;
    bool young = true;
    for (;;) {
      const auto spin = young ? std::max<std::chrono::steady_clock::duration>(
                                    young_until - std::chrono::steady_clock::now(), kSpin)
                              : std::chrono::steady_clock::duration(kSpin);
      if (!spin_until([&] { return w.state.load(std::memory_order_acquire) != kIdle; }, spin)) {
        young = false;
        w.sleeping.store(true);
        w.state.wait(kIdle);
        w.sleeping.store(false, std::memory_order_relaxed);
      }
      uint32_t posted = kPosted;
      if (!w.state.compare_exchange_strong(posted, kRunning, std::memory_order_acquire)) {
        if (posted == kStop) return;
        continue;  // withdrawn before it was taken
      }
      wake_if_sleeping(2 * index + 1);
      wake_if_sleeping(2 * index + 2);
      take_bands();
      w.state.store(kIdle, std::memory_order_release);
      // The call is over for this worker: nothing of it is touched after the count, but the
      // caller's wake-up.
      if (active_.fetch_sub(1) == 1 && caller_sleeping_.load()) active_.notify_one();
    }
  }

  std::atomic<bool> busy_{false};  // one call at a time uses the workers
  std::vector<std::unique_ptr<Worker>> workers_;
  // The current call; written only while no worker is inside a call.
  u_band_fn body_ = nullptr;
  void* ctx_ = nullptr;
  int32_t n_ = 0, band_ = 1, bands_ = 0, helpers_ = 0;
  alignas(64) std::atomic<int32_t> next_{0};
  alignas(64) std::atomic<int32_t> active_{0};  // helpers that took or may still take the call
  std::atomic<bool> caller_sleeping_{false};
};

Pool& pool() {
  static Pool p;
  return p;
}

std::atomic<int32_t> g_threads{0};

}  // namespace

void u_set_parallel_threads(int32_t n) { g_threads.store(n > 0 ? n : 0); }

int32_t u_parallel_threads() {
  const int32_t n = g_threads.load();
  return n > 0 ? n : u_num_processors();
}

void u_start_parallel_workers() { pool().start(u_parallel_threads()); }

void u_parallel_bands(int32_t n, int32_t min_band, u_band_fn body, void* ctx) {
  if (n <= 0) return;
  pool().run(n, std::max<int32_t>(min_band, 1), body, ctx, u_parallel_threads());
}

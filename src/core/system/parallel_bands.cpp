#include "core/system/parallel_bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/system/processor_count.h"

namespace {

// Bands of one call at most (fewer when min_band asks for longer ones).
constexpr int32_t kMostBands = 256;

// One call's work as the workers see it. Fields change only under the pool's lock, and only
// while no worker is inside a call (in_flight == 0).
struct Job {
  u_band_fn body = nullptr;
  void* ctx = nullptr;
  int32_t n = 0, band = 1, bands = 0;
  int32_t helpers = 0;  // workers 0 .. helpers - 1 take part
};

class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard<std::mutex> g(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
  }

  void run(int32_t n, int32_t min_band, u_band_fn body, void* ctx, int32_t threads) {
    // The cut depends on n and min_band alone, never on the threads: enough bands for the
    // workers of any machine to share out, none shorter than the caller asked.
    const int32_t band = std::max(min_band, int32_t((int64_t(n) + kMostBands - 1) / kMostBands));
    const int32_t bands = int32_t((int64_t(n) + band - 1) / band);
    std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
    if (threads <= 1 || bands <= 1 || !busy.owns_lock()) {
      for (int32_t b = 0; b < bands; ++b) body(ctx, b * band, int32_t(std::min<int64_t>(n, int64_t(b + 1) * band)));
      return;
    }
    {
      std::unique_lock<std::mutex> g(lock_);
      // A worker that woke late for the previous call may still hold its copy of that job.
      finished_.wait(g, [&] { return in_flight_ == 0; });
      const int32_t helpers = std::min(threads, bands) - 1;
      while (int32_t(workers_.size()) < helpers) {
        const int32_t index = int32_t(workers_.size());
        workers_.emplace_back([this, index] { work(index); });
      }
      job_ = Job{body, ctx, n, band, bands, helpers};
      next_.store(0);
      done_ = 0;
      ++generation_;
    }
    wake_.notify_all();
    const int32_t mine = take_bands(job_);
    std::unique_lock<std::mutex> g(lock_);
    done_ += mine;
    finished_.wait(g, [&] { return done_ == job_.bands && in_flight_ == 0; });
  }

 private:
  int32_t take_bands(const Job& j) {
    int32_t count = 0;
    for (int32_t b; (b = next_.fetch_add(1)) < j.bands; ++count)
      j.body(j.ctx, b * j.band, int32_t(std::min<int64_t>(j.n, int64_t(b + 1) * j.band)));
    return count;
  }

  void work(int32_t index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
      wake_.wait(g, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (index >= job_.helpers) continue;
      const Job j = job_;
      ++in_flight_;
      g.unlock();
      const int32_t mine = take_bands(j);
      g.lock();
      done_ += mine;
      --in_flight_;
      if (in_flight_ == 0) finished_.notify_all();
    }
  }

  std::mutex busy_;  // one call at a time uses the workers
  std::mutex lock_;
  std::condition_variable wake_, finished_;
  std::vector<std::thread> workers_;
  Job job_;
  std::atomic<int32_t> next_{0};
  int32_t done_ = 0, in_flight_ = 0;
  uint64_t generation_ = 0;
  bool stop_ = false;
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

void u_parallel_bands(int32_t n, int32_t min_band, u_band_fn body, void* ctx) {
  if (n <= 0) return;
  pool().run(n, std::max<int32_t>(min_band, 1), body, ctx, u_parallel_threads());
}

#include "core/fs/mapped_read.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <csignal>

namespace {

// What the handler needs to leave a conversion: where to go back to and which addresses are
// the mapping's. One per thread, set only while that thread converts from a mapping.
struct Guard {
  sigjmp_buf back;
  uintptr_t lo, hi;
};
// Initial-exec: the handler reads it, and this access model never allocates or takes a lock.
__attribute__((tls_model("initial-exec"))) thread_local Guard* t_guard = nullptr;

struct sigaction g_previous;

void restore_default() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGBUS, &dfl, nullptr);
}

void on_sigbus(int sig, siginfo_t* info, void* context) {
  Guard* g = t_guard;
  // Only a fault (si_code > 0; a signal sent with kill has si_code <= 0) at an address of this
  // thread's mapping is ours.
  if (g && info && info->si_code > 0) {
    auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    if (at >= g->lo && at < g->hi) siglongjmp(g->back, 1);
  }
  bool sent = info && info->si_code <= 0;
  if (g_previous.sa_flags & SA_SIGINFO) {
    g_previous.sa_sigaction(sig, info, context);
  } else if (g_previous.sa_handler == SIG_IGN) {
    // A sent signal stays ignored; a fault cannot be ignored and ends the process as it would
    // have without us.
    if (!sent) restore_default();
  } else if (g_previous.sa_handler != SIG_DFL) {
    g_previous.sa_handler(sig);
  } else {
    // The default action: a fault raises the signal again when its instruction reruns, a sent
    // signal is raised again here.
    restore_default();
    if (sent) raise(sig);
  }
}

// Puts the handler in place once, keeping what was there for the signals that are not ours.
bool install_handler() {
  static const bool installed = [] {
    struct sigaction sa {};
    sa.sa_sigaction = on_sigbus;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    return sigaction(SIGBUS, &sa, &g_previous) == 0;
  }();
  return installed;
}

// The handler must still be the one in place: code that replaced it afterwards would get our
// SIGBUS, and the mapping is then not used.
bool handler_in_place() {
  if (!install_handler()) return false;
  struct sigaction now;
  if (sigaction(SIGBUS, nullptr, &now) != 0) return false;
  return (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_sigbus;
}

// The page faults this thread has taken so far; -1 where the system does not count them per
// thread (the mapping is then used for the whole range).
long thread_faults() {
#ifdef RUSAGE_THREAD
  struct rusage use;
  if (getrusage(RUSAGE_THREAD, &use) == 0) return use.ru_minflt + use.ru_majflt;
#endif
  return -1;
}

// The look at the file's cached pages: one read in each page of the range's first 512 KB. By the
// system's default a fault maps 64 KB of single pages (8 faults here), and a whole folio of
// pages written or read ahead together (a file written in 1 MB calls: about 4; in one call, with
// memory unfragmented: 1). Measured on one core against reads turned in 512 KB pieces, the
// mapping wins by 0.2 to 0.5 of a raw read up to 4 faults and loses by as much from 8.
constexpr size_t kProbeBytes = size_t(512) << 10;
constexpr long kMostProbeFaults = 6;

bool file_holds(int fd, int64_t end) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && int64_t(st.st_size) >= end;
}

}  // namespace

MappedRead u_read_mapped(int fd, int64_t offset, size_t bytes, void* dst, MappedConvert convert,
                         size_t* converted) {
  if (fd < 0 || offset < 0 || bytes == 0 || !file_holds(fd, offset + int64_t(bytes)))
    return MappedRead::kUnavailable;
  if (!handler_in_place()) return MappedRead::kUnavailable;
  const auto page = int64_t(sysconf(_SC_PAGESIZE));
  const int64_t start = offset / page * page;
  const size_t length = size_t(offset - start) + bytes;
  void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, off_t(start));
  if (map == MAP_FAILED) return MappedRead::kUnavailable;
  const auto* src = static_cast<const unsigned char*>(map) + (offset - start);

  Guard guard;
  guard.lo = reinterpret_cast<uintptr_t>(map);
  guard.hi = guard.lo + length;
  // Saving the signal mask lets the jump back leave SIGBUS unblocked for the next time.
  if (sigsetjmp(guard.back, 1) != 0) {
    t_guard = nullptr;
    munmap(map, length);
    return MappedRead::kFailed;
  }
  t_guard = &guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  size_t done = 0;
  if (converted && bytes > kProbeBytes) {
    const long before = thread_faults();
    for (size_t at = 0; at < kProbeBytes; at += size_t(page))
      (void)*static_cast<const volatile unsigned char*>(src + at);
    const long taken = thread_faults() - before;
    convert(dst, src, kProbeBytes);
    done = kProbeBytes;
    if (before < 0 || taken <= kMostProbeFaults) {
      convert(static_cast<unsigned char*>(dst) + done, src + done, bytes - done);
      done = bytes;
    }
  } else {
    convert(dst, src, bytes);
    done = bytes;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_guard = nullptr;
  munmap(map, length);
  // Shortened during the conversion to a length inside the last page: that page's bytes past
  // the new end read as zeros instead of faulting, so the size is checked once more.
  if (!file_holds(fd, offset + int64_t(done))) return MappedRead::kFailed;
  if (converted) *converted = done;
  return done == bytes ? MappedRead::kDone : MappedRead::kStopped;
}

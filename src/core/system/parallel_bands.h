// The process's shared worker threads for kernels that split their work into independent bands
// (rows of a map, pixels of a frame). The workers are started once, at the library's start-up or
// else on first use, and kept. After a call its workers look for the next one for some tens of
// microseconds before they sleep, so a kernel's passes that follow one another find them awake, and
// for their first 20 ms they do not sleep at all, so the first calls after a start find them. The
// bands are cut from n and min_band alone: the same bands, whatever the number of threads (one
// included) and whether the workers are free, and each band is computed by one thread alone. So a
// kernel whose bands do not share output gives bit-identical results for any thread count, even one
// that keeps state across the items of a band (a running sum, a buffer filled once per band). Which
// thread runs a band, and in which order the bands run, are not fixed.
#pragma once
#include <cstdint>

using u_band_fn = void (*)(void* ctx, int32_t first, int32_t end);

// From this many points a map kernel's passes are worth spreading over the shared workers.
constexpr int64_t kParallelSpreadPoints = int64_t(1) << 18;

// Calls body(ctx, first, end) over consecutive bands covering [0, n), each of at least min_band
// items (except the last), at most 256 of them, on the shared workers and the calling thread;
// returns when all are done. A call made while the workers serve another call (another thread,
// or a band of this one) runs its bands on the calling thread.
void u_parallel_bands(int32_t n, int32_t min_band, u_band_fn body, void* ctx);

template <typename F>
void u_parallel_bands(int32_t n, int32_t min_band, F& body) {
  u_parallel_bands(
      n, min_band, [](void* c, int32_t first, int32_t end) { (*static_cast<F*>(c))(first, end); }, &body);
}

// Starts the shared workers a call on u_parallel_threads() threads takes, those not started yet,
// so that the first call finds them up (a step of the library's start-up); while a call runs it
// leaves them to that call.
void u_start_parallel_workers();

// Threads that take part in a call, the caller included: the number of processors unless set.
// Setting 1 runs everything on the caller; values above the processors are honoured (tests use
// them to show that results do not depend on the count); 0 restores the default. Not to be
// changed while a call runs.
void u_set_parallel_threads(int32_t n);
int32_t u_parallel_threads();

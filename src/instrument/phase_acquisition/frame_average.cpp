/*
 * Averages camera frames into one 16-bit frame by keeping a running sum per pixel and dividing at
 * the end. ac_acquire_avg prepares the live stream and the buffers, passes each copied frame to
 * ac_avg_add_frame and finishes with ac_avg_divide; both pack their arguments into an AvgStep that
 * the shared workers run band by band. Frame 0 has to be added first, because it stores the sums
 * and decides which pixels are invalid, and the division has to come last, because for 1-byte
 * samples it overwrites the sums. A separate helper looks up calibration files.
 */
#include "instrument/phase_acquisition/frame_average.h"

#include <cstdio>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/fs/config_dirs.h"
#include "core/fs/dir_util.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "instrument/frame_grabber.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_acquisition/bad_pixels.h"

namespace {

// Written without branches, over separate loops per case, so that they vectorise: each sample
// either joins its sum or leaves it as the rule says. Vector widths are chosen when the program
// starts; the operations are the same, so are the values.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TS_SUM_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TS_SUM_CLONES
#endif

// The invalid mark is sticky: later frames test for it before adding, so a marked pixel stays
// marked until the next first frame. With 8-bit samples, s = 255 and kSkipped, the samples 100,
// 255, 50 sum to 150, while 255, 100, 50 stay at 65535.
template <typename Sample, typename Sum>
TS_SUM_CLONES void sum_samples(const Sample* __restrict in, Sum* __restrict sum, int64_t n, uint32_t s, bool first,
                               SatRule rule, Sum invalid) {
  if (first && rule == SatRule::kKept) {
    for (int64_t i = 0; i < n; ++i) sum[i] = in[i];
  } else if (first) {
    for (int64_t i = 0; i < n; ++i) sum[i] = Sum(in[i]) < s ? Sum(in[i]) : invalid;
  } else if (rule == SatRule::kKept) {
    for (int64_t i = 0; i < n; ++i) sum[i] = sum[i] == invalid ? invalid : Sum(sum[i] + in[i]);
  } else if (rule == SatRule::kSkipped) {
    for (int64_t i = 0; i < n; ++i) {
      const Sum v = in[i];
      // The single & evaluates both tests without a branch. Adding zero leaves a skipped sample's
      // sum as it was and also preserves an invalid mark.
      sum[i] = Sum(sum[i] + (((v < s) & (sum[i] != invalid)) ? v : Sum(0)));
    }
  } else {
    for (int64_t i = 0; i < n; ++i) {
      const Sum v = in[i];
      sum[i] = ((v < s) & (sum[i] != invalid)) ? Sum(sum[i] + v) : invalid;
    }
  }
}

// The quotient in double precision is exact here (sums below 2^32, counts below 2^16), and
// divides in vectors where integers cannot.
template <typename Sum>
TS_SUM_CLONES void divide_sums(const Sum* sum, uint16_t* out, int64_t n, uint32_t count, Sum invalid) {
  const double c = count;
  for (int64_t i = 0; i < n; ++i) {
    const Sum v = sum[i];
    // The cast through int64_t drops the fraction, so a sum of 7 over 2 frames gives 3.
    out[i] = v == invalid ? uint16_t(0xFFFF) : uint16_t(int64_t(double(v) / c));
  }
}

}  // namespace

void ac_sum_samples(const uint8_t* in, uint16_t* sum, int64_t n, uint32_t s, bool first, SatRule rule) {
  sum_samples(in, sum, n, s, first, rule, uint16_t(0xFFFF));
}
void ac_sum_samples(const uint16_t* in, uint32_t* sum, int64_t n, uint32_t s, bool first, SatRule rule) {
  sum_samples(in, sum, n, s, first, rule, kInvalidSum32);
}
void ac_divide_sums(const uint16_t* sum, uint16_t* out, int64_t n, uint32_t count) {
  divide_sums(sum, out, n, count, uint16_t(0xFFFF));
}
void ac_divide_sums(const uint32_t* sum, uint16_t* out, int64_t n, uint32_t count) {
  divide_sums(sum, out, n, count, kInvalidSum32);
}

namespace {

// One step of the average over the shared workers: a frame added, or the sums divided.
struct AvgStep {
  const fbmat* fb;
  uint16_t* frame;   // the frames record's one frame
  uint32_t* sums;    // 2-byte samples; null for 1-byte ones
  uint32_t saturated, count;
  bool first, divide;
};

constexpr int32_t kBand = 1 << 15;  // pixels per band: large enough to stream, small enough to share

// Bands cover separate pixel ranges, so workers write to different parts of frame and sums and
// need no lock. For 1-byte samples the division runs in place, reading and writing the same
// element of frame.
void avg_band(void* ctx, int32_t begin, int32_t end) {
  const AvgStep& a = *static_cast<const AvgStep*>(ctx);
  const int64_t n = end - begin;
  if (a.divide) {
    if (a.sums) ac_divide_sums(a.sums + begin, a.frame + begin, n, a.count);
    else ac_divide_sums(a.frame + begin, a.frame + begin, n, a.count);
  } else if (a.sums) {
    ac_sum_samples(static_cast<const uint16_t*>(a.fb->matrix) + begin, a.sums + begin, n, a.saturated, a.first,
                   SatRule::kSkipped);
  } else {
    ac_sum_samples(static_cast<const uint8_t*>(a.fb->matrix) + begin, a.frame + begin, n, a.saturated, a.first,
                   SatRule::kSkipped);
  }
}

}  // namespace

void ac_avg_add_frame(const fbmat* fb, uint16_t* frame, uint32_t* sums, int32_t k) {
  AvgStep step{fb, frame, sums, (1u << fb->elem_res) - 1, 1, k == 0, false};
  u_parallel_bands(fb->stored.width * fb->stored.height, kBand, avg_band, &step);
}

void ac_avg_divide(const fbmat* fb, uint16_t* frame, uint32_t* sums, int32_t count) {
  AvgStep step{fb, frame, sums, (1u << fb->elem_res) - 1, uint32_t(count), false, true};
  u_parallel_bands(fb->stored.width * fb->stored.height, kBand, avg_band, &step);
}

namespace {

// Clean-up is left to the caller, since this can return early at many points. *z_held is set only
// once the Z loop has really been switched off, and tells the caller to switch it on again.
int average_live(sysInfo* si, acParms* p, windowInfo* window, fbmat* fb, acmat* frames, bool* z_held) {
  dm_free_fbmat(fb);
  si->rampIndex = -1;
  if (int e = fg_set_live(si, 1)) return e;
  if (si->zExternalClosedLoop == 1) {
    if (int e = mc_set_z_external_closed_loop_enabled(si->motionCtrlInfo, false)) return e;
    *z_held = true;
  }
  // A slot outside 0 to 5 falls back to 0, which keeps the two lookups within entries 6 to 11 and
  // 12 to 17.
  const int slot = si->acqModeSlot >= 0 && si->acqModeSlot < 6 ? si->acqModeSlot : 0;
  fb->elem_size = si->modeParams[6 + slot];
  fb->elem_res = si->modeParams[12 + slot];
  const int sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
  *window = {0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
  // A mode without a sample size is the mode's fault, not the buffer's: said before the buffer
  // would refuse it.
  if (fb->elem_size < 1) return ERR_BAD_PARAM;
  if (int e = dm_resize_fbmat(fb, window, p->n_buckets < 1 ? 1 : p->n_buckets, 1)) return e;
  if (int e = dm_resize_ac(frames, &fb->stored, 1, 1)) return e;
  const int32_t n = p->avg_count;
  const uint32_t S = (1u << fb->elem_res) - 1;
  // 1-byte sums share the 16-bit frame with the invalid mark 65535.
  if (fb->elem_size == 1 && n >= 1 && int64_t(n) * (int64_t(S) - 1) >= 65535) {
    // For 8-bit frames S - 1 is 254, so 258 frames (at most 65532) pass and 259 (65786) are
    // refused.
    tb_printf("ac_acquire_avg: avg_count %d too large for %d-bit frames\n", int(n), int(fb->elem_res));
    return ERR_PARAM_OUT_OF_RANGE;
  }
  const int64_t P = int64_t(fb->stored.width) * fb->stored.height;
  std::vector<uint32_t> sums;
  if (fb->elem_size == 2 && n >= 1) {
    try {
      sums.assign(size_t(P), kInvalidSum32);
    } catch (const std::bad_alloc&) {
      return ERR_NO_MEM;
    }
  }
  (void)fg_set_trig(si, 2);
  uint32_t* sum = sums.empty() ? nullptr : sums.data();
  bool timed_out = false;
  for (int32_t k = 0; k < n; ++k) {
    int e = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Each frame gets two tries. Once a copy has timed out, the retry and all later frames go
      // through pl_copy_fb, because timed_out is not reset.
      e = timed_out ? pl_copy_fb(si, fb) : pl_copy_frame(si, fb, -1, 0);
      if (e == ERR_ACQ_TIMEOUT) timed_out = true;
      if (!e) break;
    }
    if (e) return e;
    ac_avg_add_frame(fb, frames->matrix, sum, k);
  }
  // The divisor is the requested count even where samples were skipped: four frames of 100 with
  // one of them saturated give 300 / 4 = 75.
  if (n >= 1) ac_avg_divide(fb, frames->matrix, sum, n);
  if (si->badPixelFileFlag) return cb_fix_ac_pixels(si, frames, 65535);
  return 0;
}

}  // namespace

int ac_acquire_avg(sysInfo* si, acParms* p, windowInfo* window, fbmat* fb, acmat* frames) {
  if (!si || !si->valid) return ERR_SYS_INFO_NOT_AVAIL;
  if (!fb || !frames || !p || !window) return ERR_INVALID_PARAM;
  bool z_held = false;
  int e = average_live(si, p, window, fb, frames, &z_held);
  // Runs whether or not the average succeeded. The average's own error takes precedence over one
  // from this call, and either of them empties the frames record.
  if (z_held) {
    const int z = mc_set_z_external_closed_loop_enabled(si->motionCtrlInfo, true);
    if (!e) e = z;
  }
  if (e) dm_free_ac(frames);
  return e;
}

int ac_find_cal_file(const char* name, char* path, size_t size) {
  if (!path || size == 0) return 0;
  *path = 0;
  if (!name || !*name) return 0;
  for (const char* dir : {u_getcwd(), tb_get_syschar_dir()}) {
    if (!dir) continue;
    // snprintf returns the length the whole path needs, so a result of size or more means it was
    // cut: an 8-character path does not fit a size of 8, as the terminator needs a ninth byte.
    const int n = std::snprintf(path, size, "%s%c%s", dir, '/', name);
    if (n >= 0 && size_t(n) < size && u_file_status(path)) return 0;
    *path = 0;
  }
  return 0;
}

/*
 * Measures FFTW plans for power-of-two sizes and carries the wisdom this leaves inside FFTW to and
 * from a file. The plans are not executed here: they sit in two static tables until destroyed, and
 * the wisdom outlives them. The size limits and the memory figure are read while the tables are
 * being filled, so they must be set before creation. Planning, destroying, importing and exporting
 * each take the shared planner lock.
 */
#include "core/numeric/fft_config.h"

#include <fftw3.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/dir_util.h"
#include "core/fs/user_dirs.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/numeric/fft.h"
#include "core/system/signal_trap.h"
#include "core/system/timer.h"

namespace {

constexpr int kRows2d = 14;
constexpr int kRows1d = 15;
constexpr int kPlansPerRow = 4;
constexpr size_t kMaxWisdomBytes = size_t{64} << 20;  // far beyond any real wisdom file

fftw_plan g_plans_2d[kRows2d][kPlansPerRow];
fftw_plan g_plans_1d[kRows1d][kPlansPerRow];
int g_limit_2d = -1, g_limit_1d = -1;
double g_memory_bytes = 0;  // 0: not known

// The answer is an index into g_plans_2d, so 13 is the last of its 14 rows. A limit can only lower
// it: with 1 GiB of memory, a limit of 5 stops at 32 x 32, while 20 or -1 leaves 13 (8192 x 8192).
int largest_2d_row() {
  int k = g_memory_bytes > double(1 << 28) ? 13 : 10;
  return g_limit_2d >= 0 && g_limit_2d < k ? g_limit_2d : k;
}
int largest_1d_row() {
  return g_limit_1d >= 0 && g_limit_1d < kRows1d - 1 ? g_limit_1d : kRows1d - 1;
}

bool aborted(bool cut) {
  if (!cut && !u_exit_requested() && !tb_check_abort(nullptr)) return false;
  tb_printf("Creation of FFT configuration aborted\n");
  return true;
}

// Measures the four plans of one size on the arrays (real: count doubles, cpx: count complex);
// false when the abort hook asked to stop.
bool plan_row(fftw_plan (&row)[kPlansPerRow], int rank, int n, double* real, fftw_complex* cpx) {
  for (int k = 0; k < kPlansPerRow; ++k) {
    bool cut;
    {
      // The watch is declared after the lock and so goes first, which keeps its whole life under
      // the lock. Its verdict is read before it goes, and the abort hook is asked only after both
      // are released, so a slow hook does not hold up other planning threads.
      std::lock_guard<std::mutex> lock(u_fft_planner_lock());
      FftPlanningWatch watch;
      if (rank == 2) {
        switch (k) {
          case 0: row[k] = fftw_plan_dft_r2c_2d(n, n, real, cpx, FFTW_MEASURE); break;
          case 1: row[k] = fftw_plan_dft_c2r_2d(n, n, cpx, real, FFTW_MEASURE); break;
          case 2: row[k] = fftw_plan_dft_2d(n, n, cpx, cpx, FFTW_FORWARD, FFTW_MEASURE); break;
          case 3: row[k] = fftw_plan_dft_2d(n, n, cpx, cpx, FFTW_BACKWARD, FFTW_MEASURE); break;
        }
      } else {
        switch (k) {
          case 0: row[k] = fftw_plan_dft_r2c_1d(n, real, cpx, FFTW_MEASURE); break;
          case 1: row[k] = fftw_plan_dft_c2r_1d(n, cpx, real, FFTW_MEASURE); break;
          case 2: row[k] = fftw_plan_dft_1d(n, cpx, cpx, FFTW_FORWARD, FFTW_MEASURE); break;
          case 3: row[k] = fftw_plan_dft_1d(n, cpx, cpx, FFTW_BACKWARD, FFTW_MEASURE); break;
        }
      }
      cut = watch.cancelled();
    }
    if (aborted(cut)) return false;
  }
  return true;
}

// One row: false when the abort hook asked to stop; *out_of_memory when the arrays could not be
// obtained (creation then ends as a success).
bool make_row(fftw_plan (&row)[kPlansPerRow], int rank, int n, bool* out_of_memory) {
  // One pair of arrays serves all four plans. n x n complex values cover the half spectrum of the
  // real transforms, n x (n / 2 + 1): 40 of the 64 at n = 8.
  size_t count = rank == 2 ? size_t(n) * size_t(n) : size_t(n);
  fftw_complex* cpx = fftw_alloc_complex(count);
  double* real = fftw_alloc_real(count);
  bool ok = true;
  if (!cpx || !real)
    *out_of_memory = true;
  else
    ok = plan_row(row, rank, n, real, cpx);
  // Plans do not own the arrays they were measured on. From here on the kept plans refer to freed
  // memory, so they may be destroyed but not run on those arrays.
  fftw_free(cpx);
  fftw_free(real);
  return ok;
}

std::string in_config_dir(const char* name) {
  const char* dir = tb_get_config_dir();
  return dir ? std::string(dir) + "/" + name : std::string(name);
}

}  // namespace

const char* tb_fft_config_name() {
  static const std::string name = [] {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s.cfg", "FFTW-3");
    return std::string(buf);
  }();
  return name.c_str();
}

const char* tb_fft_config_path() {
  // The plans measured are this machine's and this user's: they go to the user's configuration
  // directory, not into an installation or a build tree that the program happens to run from.
  thread_local std::string path;
  std::string dir;
  path = u_user_dir(UserDir::Config, &dir, true) ? dir + "/" + tb_fft_config_name()
                                                 : in_config_dir(tb_fft_config_name());
  return path.c_str();
}

const char* tb_find_fft_config() {
  thread_local std::string found;
  std::string dir;
  if (u_user_dir(UserDir::Config, &dir, false)) {
    found = dir + "/" + tb_fft_config_name();
    if (u_file_status(found.c_str())) return found.c_str();
  }
  // Without a configuration directory in_config_dir would give the bare name, which is the last
  // candidate below anyway.
  if (tb_get_config_dir()) {
    found = in_config_dir(tb_fft_config_name());
    if (u_file_status(found.c_str())) return found.c_str();
  }
  found = tb_fft_config_name();
  return u_file_status(found.c_str()) ? found.c_str() : nullptr;
}

int tb_load_fft_config(const char* path) {
  if (!path && !(path = tb_find_fft_config())) {
    tb_printf("Cannot find FFT configuration file\n");
    return ERR_CANT_OPEN_FILE;
  }
  std::string text;
  WholeFile read = u_read_whole_file(path, kMaxWisdomBytes, &text);
  if (read.status == WholeFile::kCannotOpen) {
    tb_printf("Cannot open FFT configuration file %s\n", path);
    return ERR_CANT_OPEN_FILE;
  }
  bool ok = bool(read);
  if (ok) {
    std::lock_guard<std::mutex> lock(u_fft_planner_lock());
    ok = fftw_import_wisdom_from_string(text.c_str()) != 0;
  }
  if (!ok) {
    if (!read) tb_printf("FFT configuration file %s refused: %s\n", path, read.why().c_str());
    tb_printf("Error loading FFT configuration file %s\n", path);
    return ERR_CANT_READ_FILE;
  }
  tb_printf("Loaded FFT configuration file %s\n", path);
  return 0;
}

int tb_save_fft_config(const char* path) {
  if (!path) path = tb_fft_config_path();
  ReplacingFile out;
  bool ok = out.open(path) == 0;
  if (ok) {
    {
      std::lock_guard<std::mutex> lock(u_fft_planner_lock());
      fftw_export_wisdom_to_file(out.file());
    }
    ok = out.commit(true) == 0;
  }
  if (!ok) {
    tb_printf("Cannot create FFT configuration file %s\n", path);
    return ERR_CANT_CREATE_FILE;
  }
  tb_printf("Saved FFT configuration file %s\n", path);
  return 0;
}

int tb_create_fft_config() {
  int64_t start = u_time(nullptr);
  bool out_of_memory = false;
  // Sizes double from row to row, so once one cannot be allocated the larger ones are not tried.
  // The flag is then cleared, as the one-dimensional arrays are far smaller. Limits of 2 and 3
  // measure n = 1, 2, 4 and then 1, 2, 4, 8: 28 plans.
  for (int i = 0; i <= largest_2d_row() && !out_of_memory; ++i)
    if (!make_row(g_plans_2d[i], 2, 1 << i, &out_of_memory)) return ERR_TIDEBASE_ABORTED;
  out_of_memory = false;
  for (int i = 0; i <= largest_1d_row() && !out_of_memory; ++i)
    if (!make_row(g_plans_1d[i], 1, 1 << i, &out_of_memory)) return ERR_TIDEBASE_ABORTED;
  tb_printf("Created FFT configuration (%d sec)\n", int(u_time(nullptr) - start));
  return 0;
}

void tb_destroy_fft_plans() {
  std::lock_guard<std::mutex> lock(u_fft_planner_lock());
  for (auto* table : {&g_plans_2d[0], &g_plans_1d[0]}) {
    // The tables differ in length, so the row count depends on which one is at hand. Entries start
    // as null and return to it, so unmeasured rows are skipped and a second call does nothing.
    int rows = table == &g_plans_2d[0] ? kRows2d : kRows1d;
    for (int i = 0; i < rows; ++i)
      for (fftw_plan& p : table[i]) {
        if (p) fftw_destroy_plan(p);
        p = nullptr;
      }
  }
}

int tb_make_fft_config(const char* path) {
  int e = tb_create_fft_config();
  // The save's result replaces the abort code, so an aborted run that saved its partial wisdom
  // answers 0.
  if (e == 0 || e == ERR_TIDEBASE_ABORTED) e = tb_save_fft_config(path);
  tb_destroy_fft_plans();
  return e;
}

void tb_set_fft_config_limits(int max_2d, int max_1d) {
  g_limit_2d = max_2d;
  g_limit_1d = max_1d;
}

void tb_set_fft_config_memory(double bytes) { g_memory_bytes = bytes > 0 ? bytes : 0; }

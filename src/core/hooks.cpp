#include "core/hooks.h"

#include <cstdlib>

#include "core/errors.h"

namespace {
void* std_malloc(size_t n) { return std::malloc(n); }
void* std_realloc(void* p, size_t n) { return std::realloc(p, n); }
void* std_calloc(size_t n, size_t e) { return std::calloc(n, e); }
void std_free(void* p) { std::free(p); }
int no_abort(void*) { return 0; }
int no_abort_now() { return 0; }
void no_flush() {}
void no_dbg_plot(const datamat*, int32_t, int32_t, const char*, uint8_t) {}
void no_dbg_plot_free() {}
}  // namespace

int tb_confirm_default(const char*, ...) { return 0; }

dm_alloc_fn dm_alloc = std_malloc;
dm_realloc_fn dm_realloc = std_realloc;
dm_calloc_fn dm_calloc = std_calloc;
dm_free_fn dm_free = std_free;
tb_printf_fn tb_printf = tb_printf_stderr;
tb_confirm_fn tb_confirm = tb_confirm_default;
tb_check_abort_fn tb_check_abort = no_abort;
tb_check_abort_now_fn tb_check_abort_now = no_abort_now;
tb_flush_events_fn tb_flush_events = no_flush;
tb_dbg_fc_plot_fn tb_dbg_fc_plot = no_dbg_plot;
tb_dbg_fc_plot_free_fn tb_dbg_fc_plot_free = no_dbg_plot_free;

// Process-wide hooks of the library layer. Each has a default in place before any code runs;
// start-up replaces some of them, and an analysis may swap the allocator for the time of one call.
#pragma once
#include <cstddef>
#include <cstdint>

struct datamat;

using dm_alloc_fn = void* (*)(size_t bytes);
using dm_realloc_fn = void* (*)(void* mem, size_t bytes);
using dm_calloc_fn = void* (*)(size_t count, size_t elem_size);
using dm_free_fn = void (*)(void* mem);
using tb_printf_fn = int (*)(const char* fmt, ...);
using tb_confirm_fn = int (*)(const char* fmt, ...);
using tb_check_abort_fn = int (*)(void* context);
using tb_check_abort_now_fn = int (*)();
using tb_flush_events_fn = void (*)();
// A filled plot in which library code may show a map while it works (z limits in phase counts, at
// or above 0x7FFFFFF8 the plot's own; a title or none; whether to wait for a key or button), and
// its release. They do nothing until the desktop installs its own.
using tb_dbg_fc_plot_fn = void (*)(const datamat* map, int32_t zMax, int32_t zMin, const char* title, uint8_t wait);
using tb_dbg_fc_plot_free_fn = void (*)();

extern dm_alloc_fn dm_alloc;
extern dm_realloc_fn dm_realloc;
extern dm_calloc_fn dm_calloc;
extern dm_free_fn dm_free;
extern tb_printf_fn tb_printf;
extern tb_confirm_fn tb_confirm;
extern tb_check_abort_fn tb_check_abort;
extern tb_check_abort_now_fn tb_check_abort_now;
extern tb_flush_events_fn tb_flush_events;
extern tb_dbg_fc_plot_fn tb_dbg_fc_plot;
extern tb_dbg_fc_plot_free_fn tb_dbg_fc_plot_free;

// The usable size in bytes of a block the default allocation hooks handed out and have not taken
// back; -1 for any other pointer (no heap block, freed, or from an allocator swapped in).
int64_t dm_hook_block_size(const void* p);

// The question hook's default until the desktop installs its dialog: it asks nobody and answers no.
int tb_confirm_default(const char* fmt, ...);

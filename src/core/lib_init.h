// The library's one-time start-up.
#pragma once

// The start-up steps that belong to other parts of the program, called in this order when set:
// the device-event multiplexer's set-up (with 0), the surface-fit tables, the fixed-point FFT
// tables, the unit factor table and the start of the shared workers (so that the first kernel
// that uses them, a first Measure or a script's first operation, finds them up). They live in
// higher layers, so the program installs them (main/library_startup) before the start-up runs.
struct tb_lib_init_hooks {
  void (*dev_init_cntrl)(int flags);
  void (*fi_init_tables)();
  void (*fxfft_init_tables)();
  void (*init_unit_factors)();
  void (*start_parallel_workers)();
};
extern tb_lib_init_hooks tb_lib_init_steps;

// Once per process (later calls return at once): clears the system-information records and marks
// all their handles closed, then runs the steps above.
void tb_lib_init();

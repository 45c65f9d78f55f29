// The library's start-up steps as the program runs them: the device-event multiplexer, the
// surface-fit tables, the fixed-point FFT tables, the unit factor table and the shared workers.
// They live in layers above the library's core, so the program installs them before its start-up
// runs tb_lib_init.
#pragma once

// Installs the five steps in the library's start-up record (before start-up).
void install_library_startup_steps();

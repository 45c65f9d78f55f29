// The FFT configuration file: FFTW's wisdom (its measured best plans) kept in the configuration
// directory as "FFTW-3.cfg", loaded at start-up, created when missing by measuring the plans of
// the power-of-two sizes the program uses, and saved again at shut-down.
#pragma once

// "FFTW-3.cfg".
const char* tb_fft_config_name();
// Where the configuration is written: the user's configuration directory for the program
// ($XDG_CONFIG_HOME/tessaray, created), else the configuration directory. Per-thread text.
const char* tb_fft_config_path();
// The existing configuration: in the user's configuration directory, else in the configuration
// directory, else in the current directory; null when there is none. Per-thread text.
const char* tb_find_fft_config();

// Imports the wisdom of the file (null: the one tb_find_fft_config finds). 0; ERR_CANT_OPEN_FILE
// when there is none or it cannot be opened; ERR_CANT_READ_FILE when FFTW refuses its contents
// (another build's wisdom) or the file is implausibly large.
[[nodiscard]] int tb_load_fft_config(const char* path);
// Exports the current wisdom to the file (null: tb_fft_config_path()),
// replacing it through a temporary file. 0 or ERR_CANT_CREATE_FILE.
[[nodiscard]] int tb_save_fft_config(const char* path);

// Measures the plan table: two-dimensional n x n plans for n = 2^0 .. 2^K (K = 10, or 13 with
// more than 256 MiB of memory) and one-dimensional plans for n = 2^0 .. 2^14, four per size
// (real to complex, complex to real, complex forward and backward in place), asking the abort
// hook after each. An exit request of the signal traps ends it too, also in the middle of a
// plan's measurement. 0, or ERR_TIDEBASE_ABORTED with the plans made so far kept.
[[nodiscard]] int tb_create_fft_config();
// Destroys the plans of the table.
void tb_destroy_fft_plans();
// tb_create_fft_config, then (also after an abort) tb_save_fft_config(path), whose result it
// answers, then tb_destroy_fft_plans.
[[nodiscard]] int tb_make_fft_config(const char* path);

// Bounds the table that tb_create_fft_config measures: the largest two- and one-dimensional
// sizes are 2^max_2d and 2^max_1d (a negative value keeps the full table). Tests and short-lived
// installations use small bounds, since measuring the full table takes minutes.
void tb_set_fft_config_limits(int max_2d, int max_1d);
// The computer's physical memory in bytes, which decides K above: until it is given (or when it
// is 0) it is not known and K is 10. The start-up gives the system's count.
void tb_set_fft_config_memory(double bytes);

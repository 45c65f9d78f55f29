// The frame grabber's own live-display module: some grabbers show a live phase or fringe view
// computed on the board, and take the program's phase-resolution, scale, minimum-area and
// fringe-count settings through five entry points of a module that the acquisition library's
// initialisation file names. Bound and released with the acquisition library; while unbound every
// forwarding call does nothing.
#pragma once

constexpr const char* kLdDefaultModule = "libvodidaacq.so";

// Loads the module named by "MODULE" of section "ACQDEVICE1" of the acquisition library's
// initialisation file (default kLdDefaultModule) and binds its five entry points: 0, or
// ERR_ACQ_INVALID_DLL when the module or any entry point is missing (nothing stays loaded).
int ts_ld_init();
// Forgets the entry points and unloads the module; 0.
int ld_release();
bool ld_bound();

void ld_set_n_fringes(int n);
void ld_set_phase_res(int selection);
// Passes the product a x b as the scale.
void ld_set_quor_scale(double a, double b, int selection);
void ld_set_min_area(double area);
// 4000 after a change of the number of fringes, 8000 to print the live-display window.
void ld_run_command(int code);

#include "main/library_startup.h"

#include "analysis/kernels/fixed_fft.h"
#include "core/fit/surface_fit.h"
#include "core/lib_init.h"
#include "core/system/parallel_bands.h"
#include "platform/win/dev_event.h"
#include "units/unit_functions.h"

namespace {

// The multiplexer reports its own failures; the start-up goes on without it, as the program
// does when an instrument is missing.
void startDeviceEvents(int flags) { (void)dev_init_cntrl(flags); }

}  // namespace

void install_library_startup_steps() {
  tb_lib_init_steps = {&startDeviceEvents, &fi_init_tables, &fxfft_init_tables, &init_unit_factors,
                       &u_start_parallel_workers};
}

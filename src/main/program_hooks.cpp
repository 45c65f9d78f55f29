#include "main/program_hooks.h"

#include "analysis/white_light/fda_phase.h"
#include "phase/bucket_phase.h"

void install_program_hooks() {
  // The white-light phase types take their seven-bucket phase from the phase calculations.
  fda_set_bucket_phase(&ac_phase_fb);
}

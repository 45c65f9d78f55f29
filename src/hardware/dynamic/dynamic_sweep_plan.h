// The plan of a dynamic sweep: which driver frequencies and phase delays a sweep measures, in the
// order it measures them (the phase delay varies fastest).
#pragma once
#include <cstdint>

#include "files/movies/dyn_movie.h"

struct dynSweepSettings {
  int32_t mode;  // 1 frequency, 2 phase, 3 frequency & phase
  float startFrequency, endFrequency, frequencyIncrement;  // Hz, the increment as a size
  uint16_t startPhase, endPhase, phaseIncrement;           // whole degrees, the increment as a size
  float frequency;                                         // the current driver frequency
  uint16_t phase;                                          // the current phase delay
};

// Fills the sweep fields of the record: the increments signed by direction (the phase increment
// as a 16-bit two's complement), the step counts and the measurement count. Answers null, or
// the text of the plan's error.
const char* dyn_sweep_plan(dynMovie* m, const dynSweepSettings& s);
// The number of measurements of a plan; 0 or less when the plan has no step.
int64_t dyn_sweep_steps(const dynMovie* m);
// The driver frequency and phase delay of step i.
float dyn_sweep_frequency(const dynMovie* m, int64_t i);
uint16_t dyn_sweep_phase(const dynMovie* m, int64_t i);

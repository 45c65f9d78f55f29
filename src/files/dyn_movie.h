// The dynamic movie record: the settings of a stroboscopic sweep and the data file of each step.
// The dynamic-measurement analyses and the movie file both use it.
#pragma once
#include <cstdint>

struct dynMovieEntry {
  char* fileName;  // owned
  float frequency;
  uint16_t phase;
};

struct dynMovie {
  int32_t sweepType;  // 1 frequency, 2 phase, 3 both, 0 other
  float freqStart, freqEnd, freqIncrement;
  int32_t freqCount;
  uint16_t phaseStart, phaseEnd, phaseIncrement;  // degrees
  int16_t phaseCount;
  float driverAmplitude, driverOffset;
  int32_t driverShape;  // 1 sine, 2 triangle, 3 square, 20 custom, 0 other
  int32_t driverCustomNumber;
  uint32_t desiredCount;  // capacity of entries
  uint32_t actualCount;   // entries held
  dynMovieEntry* entries;
  char* dataDir;          // owned
  void* refHeader;        // owned copy of the reference data set's header
  void* refMap;           // owned reference map
  int32_t refIndex;       // -2 = unset
};

void dyn_init_movie(dynMovie* m);
void dyn_free_movie(dynMovie* m);
// desiredCount zeroed entries; ERR_BAD_PARAM for none or a count of 0, ERR_NO_MEM.
int dyn_alloc_movie_entries(dynMovie* m);
// ERR_DYN_NO_ENTRY_BUFFER, ERR_DYN_ENTRY_BUFFER_FULL, ERR_NO_MEM or 0.
int dyn_append_movie_entry(dynMovie* m, const char* file_name, float frequency, uint16_t phase);

// The values one numeric result took during a sweep, and what the five-bucket analysis derives
// from them per frequency. The five arrays are owned and hold inputSize doubles each.
struct dynFilterInput {
  dynMovie* sweep;  // not owned
  int32_t inputSize;
  int32_t inputCount;
  double* input;
  int32_t outputSize;
  int32_t outputCount;
  double* amplitude;
  double* phase;  // radians
  double* real;
  double* imaginary;
};

void dyn_init_filter_input(dynFilterInput* f);
// Releases the arrays and zeroes every field.
void dyn_free_filter_input(dynFilterInput* f);
// (Re)allocates the five arrays zeroed, sized from the bound sweep (from_sweep) or from the sizes
// in the record; ERR_BAD_PARAM for no record, no sweep or a size of 0, ERR_NO_MEM.
int dyn_alloc_filter_input(dynFilterInput* f, bool from_sweep);

// The dynamic movie record: the settings of a stroboscopic sweep and the data file of each step.
// The dynamic-measurement analyses and the movie file both use it.
#pragma once
#include <cstdint>

struct dynMovieEntry {
  char* fileName;  // owned
  float frequency;
  uint16_t phase;
};

struct datamat;
struct dfAttr;

struct dynMovie {
  int32_t sweepType;  // 1 frequency, 2 phase, 3 both, 0 other
  float frequencyStart, frequencyEnd, frequencyIncrement;  // Hz
  int32_t frequencyCount;
  uint16_t phaseStart, phaseEnd, phaseIncrement;  // degrees
  uint16_t phaseCount;
  float driverAmplitude, driverOffset;
  int32_t driverShape;  // 1 sine, 2 triangle, 3 square, 20 custom, 0 other
  int32_t driverCustomNumber;
  uint32_t desiredMeasureCount;  // capacity of entries: frequencyCount x phaseCount
  uint32_t actualMeasureCount;   // entries held
  dynMovieEntry* entries;        // the phase runs fastest
  char* movieDataDir;            // owned
  int32_t currentEntry;          // playback position, -1 before the first
  int32_t playState;             // 0 stopped, 1 playing, 2 paused
  int32_t referenceIndex;        // -2 = no reference
  datamat* referenceMap;         // owned, with its values
  dfAttr* referenceAttr;         // owned copy of the reference entry's header
};

void dyn_init_movie(dynMovie* m);
void dyn_free_movie(dynMovie* m);
// desiredMeasureCount zeroed entries; ERR_BAD_PARAM for none or a count of 0, ERR_NO_MEM.
int dyn_alloc_movie_entries(dynMovie* m);
// ERR_DYN_NO_ENTRY_BUFFER, ERR_DYN_ENTRY_BUFFER_FULL, ERR_NO_MEM or 0.
int dyn_append_movie_entry(dynMovie* m, const char* file_name, float frequency, uint16_t phase);
// Replaces the data directory with a copy; none clears it. ERR_BAD_PARAM, ERR_NO_MEM or 0.
int dyn_set_data_dir(dynMovie* m, const char* dir);
// Replaces the reference with copies of map and header (either may be none) and sets its index;
// after a failure the index stays -2 and what was copied stays with the record.
int dyn_set_ref_info(dynMovie* m, const datamat* map, const dfAttr* attr, int32_t index);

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

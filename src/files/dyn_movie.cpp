/*
 * Creates, fills and releases the two records of a sweep: the movie with its list of data files,
 * and the filter input with its five arrays. Both must be initialised before the first allocation,
 * because the allocators test or free the pointers already in them. Freeing a record returns it to
 * its initial state, so it can be freed again or reused.
 */
#include "core/dyn_movie.h"

#include <cstring>
#include <initializer_list>

#include "core/errors.h"
#include "core/hooks.h"

void dyn_init_movie(dynMovie* m) {
  std::memset(m, 0, sizeof *m);
  // Zero would look like a real index, so unset has a value of its own.
  m->refIndex = -2;
}

void dyn_free_movie(dynMovie* m) {
  if (!m) return;
  if (m->entries) {
    // Names exist only for the first actualCount entries, not for the whole capacity.
    for (uint32_t i = 0; i < m->actualCount; ++i) dm_free(m->entries[i].fileName);
    dm_free(m->entries);
  }
  dm_free(m->dataDir);
  dm_free(m->refHeader);
  dm_free(m->refMap);
  dyn_init_movie(m);
}

int dyn_alloc_movie_entries(dynMovie* m) {
  if (!m) return tb_printf("dyn_alloc_movie_entries: NULL pointer\n"), ERR_BAD_PARAM;
  if (m->desiredCount == 0)
    return tb_printf("dyn_alloc_movie_entries: Desired Measure Count = 0\n"), ERR_BAD_PARAM;
  if (m->entries) {
    // dyn_free_movie clears the whole record, so the capacity is carried across it; the sweep
    // settings, dataDir and the reference data are gone afterwards.
    uint32_t desired = m->desiredCount;
    dyn_free_movie(m);
    m->desiredCount = desired;
  }
  m->entries = static_cast<dynMovieEntry*>(dm_calloc(m->desiredCount, sizeof(dynMovieEntry)));
  if (!m->entries) return tb_printf("dyn_alloc_movie_entries: Out of memory\n"), ERR_NO_MEM;
  m->actualCount = 0;
  return 0;
}

int dyn_append_movie_entry(dynMovie* m, const char* file_name, float frequency, uint16_t phase) {
  if (!m) return tb_printf("dyn_append_movie_entry: NULL pointer\n"), ERR_BAD_PARAM;
  if (!m->entries)
    return tb_printf("dyn_append_movie_entry: Entry buffer has not been created\n"),
           ERR_DYN_NO_ENTRY_BUFFER;
  if (m->actualCount >= m->desiredCount)
    return tb_printf("dyn_append_movie_entry: No more room in movie entries\n"),
           ERR_DYN_ENTRY_BUFFER_FULL;
  size_t n = std::strlen(file_name) + 1;
  char* copy = static_cast<char*>(dm_alloc(n));
  if (!copy) return ERR_NO_MEM;
  std::memcpy(copy, file_name, n);
  // The count rises only once the name is copied, so a failed call leaves the list as it was.
  m->entries[m->actualCount++] = {copy, frequency, phase};
  return 0;
}

void dyn_init_filter_input(dynFilterInput* f) { std::memset(f, 0, sizeof *f); }

void dyn_free_filter_input(dynFilterInput* f) {
  if (!f) return;
  for (double* a : {f->input, f->amplitude, f->phase, f->real, f->imaginary}) dm_free(a);
  dyn_init_filter_input(f);
}

int dyn_alloc_filter_input(dynFilterInput* f, bool from_sweep) {
  if (!f) return tb_printf("dyn_alloc_filter_input: NULL pointer\n"), ERR_BAD_PARAM;
  if (from_sweep) {
    if (!f->sweep) return tb_printf("dyn_alloc_filter_input: NULL sweep pointer\n"), ERR_BAD_PARAM;
    // 5 phases at 20 frequencies give 100 inputs and 20 outputs.
    f->inputSize = int32_t(f->sweep->phaseCount) * f->sweep->freqCount;
    f->outputSize = f->sweep->freqCount;
  }
  if (f->inputSize <= 0) return tb_printf("dyn_alloc_filter_input: Input Size = 0\n"), ERR_BAD_PARAM;
  if (f->outputSize <= 0) return tb_printf("dyn_alloc_filter_input: Output Size = 0\n"), ERR_BAD_PARAM;
  // Freeing zeroes these three fields too, so they are saved first and put back.
  dynMovie* sweep = f->sweep;
  const int32_t in = f->inputSize, out = f->outputSize;
  dyn_free_filter_input(f);
  f->sweep = sweep, f->inputSize = in, f->outputSize = out;
  static constexpr const char* kWhat[5] = {"", " (amplitude)", " (phase)", " (real)", " (imaginary)"};
  double** arrays[5] = {&f->input, &f->amplitude, &f->phase, &f->real, &f->imaginary};
  for (int k = 0; k < 5; ++k) {
    *arrays[k] = static_cast<double*>(dm_calloc(size_t(in), sizeof(double)));
    // Arrays allocated before the failure stay in the record until dyn_free_filter_input releases
    // them.
    if (!*arrays[k]) return tb_printf("dyn_alloc_filter_input: Out of memory%s\n", kWhat[k]), ERR_NO_MEM;
  }
  f->inputCount = f->outputCount = 0;
  return 0;
}

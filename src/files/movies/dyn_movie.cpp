#include "files/movies/dyn_movie.h"

#include <cstring>
#include <initializer_list>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file_header.h"

void dyn_init_movie(dynMovie* m) {
  std::memset(m, 0, sizeof *m);
  m->referenceIndex = -2;
}

namespace {

// Lets go of the reference copies, the map's values with it.
void free_reference(dynMovie* m) {
  if (m->referenceMap) {
    dm_free_data(m->referenceMap);
    dm_free(m->referenceMap);
    m->referenceMap = nullptr;
  }
  dm_free(m->referenceAttr);
  m->referenceAttr = nullptr;
  m->referenceIndex = -2;
}

char* copy_text(const char* text) {
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(dm_alloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

void dyn_free_movie(dynMovie* m) {
  if (!m) return;
  if (m->entries) {
    for (uint32_t i = 0; i < m->actualMeasureCount; ++i) dm_free(m->entries[i].fileName);
    dm_free(m->entries);
  }
  dm_free(m->movieDataDir);
  free_reference(m);
  dyn_init_movie(m);
}

int dyn_alloc_movie_entries(dynMovie* m) {
  if (!m) return tb_printf("dyn_alloc_movie_entries: NULL pointer\n"), ERR_BAD_PARAM;
  if (m->desiredMeasureCount == 0)
    return tb_printf("dyn_alloc_movie_entries: Desired Measure Count = 0\n"), ERR_BAD_PARAM;
  if (m->entries) {
    uint32_t desired = m->desiredMeasureCount;
    dyn_free_movie(m);
    m->desiredMeasureCount = desired;
  }
  m->entries = static_cast<dynMovieEntry*>(dm_calloc(m->desiredMeasureCount, sizeof(dynMovieEntry)));
  if (!m->entries) return tb_printf("dyn_alloc_movie_entries: Out of memory\n"), ERR_NO_MEM;
  m->actualMeasureCount = 0;
  return 0;
}

int dyn_append_movie_entry(dynMovie* m, const char* file_name, float frequency, uint16_t phase) {
  if (!m) return tb_printf("dyn_append_movie_entry: NULL pointer\n"), ERR_BAD_PARAM;
  // A sweep of no measurements has no entries to fill, whatever an earlier sweep left allocated.
  if (!m->entries || m->desiredMeasureCount == 0)
    return tb_printf("dyn_append_movie_entry: Entry buffer has not been created\n"),
           ERR_DYN_NO_ENTRY_BUFFER;
  if (m->actualMeasureCount >= m->desiredMeasureCount)
    return tb_printf("dyn_append_movie_entry: No more room in movie entries\n"),
           ERR_DYN_ENTRY_BUFFER_FULL;
  char* copy = copy_text(file_name);
  if (!copy) return tb_printf("dyn_append_movie_entry: Out of memory\n"), ERR_NO_MEM;
  m->entries[m->actualMeasureCount++] = {copy, frequency, phase};
  return 0;
}

int dyn_set_data_dir(dynMovie* m, const char* dir) {
  if (!m) return tb_printf("dyn_set_data_dir: NULL pointer\n"), ERR_BAD_PARAM;
  dm_free(m->movieDataDir);
  m->movieDataDir = nullptr;
  if (!dir) return 0;
  m->movieDataDir = copy_text(dir);
  if (!m->movieDataDir) return tb_printf("dyn_set_data_dir: Out of memory\n"), ERR_NO_MEM;
  return 0;
}

int dyn_set_ref_info(dynMovie* m, const datamat* map, const dfAttr* attr, int32_t index) {
  if (!m) return tb_printf("dyn_set_ref_info: NULL pointer\n"), ERR_BAD_PARAM;
  free_reference(m);
  if (attr) {
    m->referenceAttr = static_cast<dfAttr*>(dm_alloc(sizeof(dfAttr)));
    if (!m->referenceAttr) return tb_printf("dyn_set_ref_info: Out of memory\n"), ERR_NO_MEM;
    std::memcpy(m->referenceAttr, attr, sizeof(dfAttr));
  }
  if (map) {
    m->referenceMap = static_cast<datamat*>(dm_calloc(1, sizeof(datamat)));
    if (!m->referenceMap) return tb_printf("dyn_set_ref_info: Out of memory\n"), ERR_NO_MEM;
    m->referenceMap->window = map->window;
    if (int e = dm_alloc_data(m->referenceMap))
      return tb_printf("dyn_set_ref_info: Error allocating data matrix\n"), e;
    if (int e = mt_copy(map, m->referenceMap))
      return tb_printf("dyn_set_ref_info: Error copying data matrix\n"), e;
  }
  m->referenceIndex = index;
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
    f->inputSize = int32_t(f->sweep->phaseCount) * f->sweep->frequencyCount;
    f->outputSize = f->sweep->frequencyCount;
  }
  if (f->inputSize <= 0) return tb_printf("dyn_alloc_filter_input: Input Size = 0\n"), ERR_BAD_PARAM;
  if (f->outputSize <= 0) return tb_printf("dyn_alloc_filter_input: Output Size = 0\n"), ERR_BAD_PARAM;
  dynMovie* sweep = f->sweep;
  const int32_t in = f->inputSize, out = f->outputSize;
  dyn_free_filter_input(f);
  f->sweep = sweep, f->inputSize = in, f->outputSize = out;
  static constexpr const char* kWhat[5] = {"", " (amplitude)", " (phase)", " (real)", " (imaginary)"};
  double** arrays[5] = {&f->input, &f->amplitude, &f->phase, &f->real, &f->imaginary};
  for (int k = 0; k < 5; ++k) {
    *arrays[k] = static_cast<double*>(dm_calloc(size_t(in), sizeof(double)));
    if (!*arrays[k]) return tb_printf("dyn_alloc_filter_input: Out of memory%s\n", kWhat[k]), ERR_NO_MEM;
  }
  f->inputCount = f->outputCount = 0;
  return 0;
}

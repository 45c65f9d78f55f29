/*
 * Manages a movie record that owns its entry array, the file name in each entry and three further
 * buffers. The caller initialises the record, sets desiredCount, allocates the entries and then
 * appends up to that many. Freeing ends in the initial state, so the record can be used again.
 */
#include "core/dyn_movie.h"

#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"

// Overwrites the pointers without freeing them, so a record that already holds buffers must go
// through dyn_free_movie instead.
void dyn_init_movie(dynMovie* m) {
  std::memset(m, 0, sizeof *m);
  m->refIndex = -2;
}

void dyn_free_movie(dynMovie* m) {
  if (!m) return;
  if (m->entries) {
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
    // dyn_free_movie clears the whole record, so the requested count has to be carried across it.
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
  // The entry keeps its own copy of the name, which dyn_free_movie releases. actualCount rises
  // only once the copy exists, so a failed allocation leaves the movie as it was.
  size_t n = std::strlen(file_name) + 1;
  char* copy = static_cast<char*>(dm_alloc(n));
  if (!copy) return ERR_NO_MEM;
  std::memcpy(copy, file_name, n);
  m->entries[m->actualCount++] = {copy, frequency, phase};
  return 0;
}

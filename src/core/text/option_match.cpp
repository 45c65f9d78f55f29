/*
 * Handles one command-line word per call; the caller walks the line by passing the same index back
 * until it reaches count.
 */
#include "core/text/option_match.h"

#include <cstring>

#include "core/text/string_util.h"

void tb_match_option(int32_t count, const char* const* words, const tb_option_table* table,
                     int32_t* index, const char** name, const char** arg) {
  *name = nullptr;
  *arg = nullptr;
  int32_t at = *index < 1 ? 1 : *index;
  if (at >= count) {
    *index = at;
    return;
  }
  const char* word = words[at];
  size_t word_len = std::strlen(word);
  const tb_option* hit = nullptr;
  for (int32_t r = 0; table && r < table->count && !hit; ++r) {
    const tb_option& row = table->rows[r];
    if (word_len >= std::strlen(row.name) && strxcmp(word, row.name) == 0) hit = &row;
  }
  *index = at + 1;
  if (!hit) return;
  *name = hit->name;
  if (!hit->arg) return;
  // With a matched row named "-o" that takes an argument, "-ofile" yields "file" and moves one
  // word, while "-o" followed by "file" moves two.
  size_t name_len = std::strlen(hit->name);
  if (word_len > name_len) {
    *arg = word + name_len;
  } else if (at + 1 < count) {
    *arg = words[at + 1];
    *index = at + 2;
  } else {
    *name = nullptr;
    *index = count;
  }
}

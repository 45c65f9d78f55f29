// Matching command-line words against an option table.
#pragma once
#include <cstdint>

// One option: its name as the user types it, the description of its argument (null when it
// takes none) and a one-line help text.
struct tb_option {
  const char* name;
  const char* arg;
  const char* help;
};

struct tb_option_table {
  int32_t count;
  const tb_option* rows;
};

// Matches words[*index] (index 0 is taken as 1: word 0 is the program path) against the table in
// order. A row matches when the word is at least as long as its name and strxcmp(word, name) is
// 0; the first such row's name goes to *name. A row that takes an argument gets the rest of the
// word after the name's length when the word is longer, else the next word; with no next word
// *name is reset to null and *index left at count. Otherwise *index moves past the word and any
// argument word taken; an unmatched word is passed over with *name null. Both outputs start null.
void tb_match_option(int32_t count, const char* const* words, const tb_option_table* table,
                     int32_t* index, const char** name, const char** arg);

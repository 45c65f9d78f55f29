// Directory listings read whole into a list that can be walked, rewound and freed. The list and
// its names come from the library's allocation hooks.
#pragma once
#include <cstdint>

struct u_dir_node {
  char* name;
  u_dir_node* next;
};

struct u_dir_list {
  int32_t count;  // entries read so far
  u_dir_node* first;
  u_dir_node* current;
};

struct u_dir_entry {
  int16_t index;   // 1-based position of the entry
  int32_t reclen;  // both lengths are the length of the name
  int32_t namlen;
  char* name;      // the list's copy
};

// Every entry name of the directory: "." and ".." first, then the others by name. Null when the
// path is no directory or memory runs out. A trailing "/" of a longer path is ignored.
u_dir_list* u_opendir(const char* path);
// The next entry (a per-thread record overwritten by the next call), null at the end.
u_dir_entry* u_readdir(u_dir_list* list);
// Makes the entry at position pos (0 = first) the current one; past the end there is none and
// the count is the number of entries; a negative position does nothing.
void u_seekdir(u_dir_list* list, int32_t pos);
int32_t u_telldir(const u_dir_list* list);
void u_closedir(u_dir_list* list);

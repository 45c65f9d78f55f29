/*
 * Takes a snapshot of a directory's names, so that later changes on disk do not disturb a walk
 * through it. u_opendir collects and sorts the names, closes the directory and only then builds
 * the linked list. Reading and seeking move current and count together, which lets a position from
 * u_telldir be handed back to u_seekdir. The list owns its nodes and names until u_closedir.
 */
#include "core/fs/dir_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/hooks.h"

namespace {

char* copy_name(const char* name) {
  size_t n = std::strlen(name);
  char* c = static_cast<char*>(dm_alloc(n + 1));
  if (c) std::memcpy(c, name, n + 1);
  return c;
}

}  // namespace

u_dir_list* u_opendir(const char* path) {
  if (!path || !*path) return nullptr;
  std::string dir = path;
  if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  DIR* d = opendir(dir.c_str());
  if (!d) return nullptr;
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  // Put in front after sorting, because names beginning with "!" or "-" would sort before ".".
  names.insert(names.begin(), {".", ".."});

  auto* list = static_cast<u_dir_list*>(dm_alloc(sizeof(u_dir_list)));
  if (!list) return nullptr;
  *list = u_dir_list{0, nullptr, nullptr};
  u_dir_node** tail = &list->first;
  for (const std::string& n : names) {
    auto* node = static_cast<u_dir_node*>(dm_alloc(sizeof(u_dir_node)));
    char* copy = node ? copy_name(n.c_str()) : nullptr;
    // This node is not linked yet, so u_closedir would not reach it and it is freed here by
    // itself.
    if (!copy) {
      if (node) dm_free(node);
      u_closedir(list);
      return nullptr;
    }
    *node = u_dir_node{copy, nullptr};
    *tail = node;
    tail = &node->next;
  }
  list->current = list->first;
  return list;
}

u_dir_entry* u_readdir(u_dir_list* list) {
  thread_local u_dir_entry entry;
  if (!list || !list->current) return nullptr;
  u_dir_node* n = list->current;
  list->current = n->next;
  ++list->count;
  entry.index = int16_t(list->count);
  entry.namlen = entry.reclen = int32_t(std::strlen(n->name));
  entry.name = n->name;
  return &entry;
}

// With 4 entries, position 2 makes the next read give the third, with index 3; position 9 stops at
// a count of 4 and the next read gives null.
void u_seekdir(u_dir_list* list, int32_t pos) {
  if (!list || pos < 0) return;
  u_dir_node* n = list->first;
  int32_t steps = 0;
  while (n && steps < pos) {
    n = n->next;
    ++steps;
  }
  list->current = n;
  list->count = steps;
}

int32_t u_telldir(const u_dir_list* list) { return list ? list->count : 0; }

void u_closedir(u_dir_list* list) {
  if (!list) return;
  for (u_dir_node* n = list->first; n;) {
    u_dir_node* next = n->next;
    dm_free(n->name);
    dm_free(n);
    n = next;
  }
  dm_free(list);
}

// Restricted sessions: a session started on behalf of a remote client runs no operating-system
// command and writes files only inside the data directories it was given. The policy is taken
// by each session when it begins and handed down to the sessions it starts.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "script/interp.h"

namespace bi {
namespace {

thread_local int g_next_restricted = 0;
thread_local std::string g_next_dirs;

// The directory part of a path, resolved; empty when it does not exist.
std::string ResolvedParent(const char* path) {
  std::string p = path;
  size_t slash = p.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  char resolved[PATH_MAX];
  if (!realpath(dir.c_str(), resolved)) return {};
  return resolved;
}

bool Inside(const std::string& dir, const std::string& root) {
  if (root.empty()) return false;
  if (root == "/") return true;
  return dir == root || (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 &&
                         dir[root.size()] == '/');
}

}  // namespace

void TakeSessionPolicy(bi_state* s, const bi_state* outer) {
  s->restricted = g_next_restricted || (outer && outer->restricted);
  const char* dirs = g_next_restricted ? g_next_dirs.c_str() : outer ? outer->data_dirs : "";
  CopyCut(s->data_dirs, sizeof s->data_dirs, dirs);
}

bool CommandsAllowed() { return !BIC->restricted; }

bool WriteAllowed(const char* path) {
  bi_state* s = BIC;
  if (!s->restricted) return true;
  if (!path || !*path) return false;
  // The last component may not be a link: it could lead anywhere.
  struct stat st;
  if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) return false;
  std::string parent = ResolvedParent(path);
  if (parent.empty()) return false;
  std::string list = s->data_dirs;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string root = list.substr(start, end - start);
    char resolved[PATH_MAX];
    if (!root.empty() && realpath(root.c_str(), resolved) && Inside(parent, resolved)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace bi

int bi_session_may_open(const char* path, int write) {
  if (!bi::BIC || !bi::BIC->restricted) return 1;
  return write ? bi::WriteAllowed(path) : 1;
}

int32_t bi_run_restricted_session(void* owner, const char* script_path, const char* data_dirs,
                                  char* output_text, bi_value* result) {
  int saved = bi::g_next_restricted;
  std::string saved_dirs = bi::g_next_dirs;
  bi::g_next_restricted = 1;
  bi::g_next_dirs = data_dirs ? data_dirs : "";
  int32_t status = bi_run_session(owner, script_path, 0, 1, nullptr, output_text, result);
  bi::g_next_restricted = saved;
  bi::g_next_dirs = saved_dirs;
  return status;
}

// Restricted sessions: a session started on behalf of a remote client runs no operating-system
// command, reads no standard input and opens only regular files below the data directories it was
// given. The policy is taken by each session when it begins and handed down to the sessions it
// starts.
#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/fs/open_beneath.h"
#include "core/fs/whole_file.h"
#include "script/interp.h"

namespace bi {
namespace {

thread_local int g_next_restricted = 0;
thread_local std::string g_next_dirs;
thread_local const char* g_next_own_script = nullptr;

// The reasons that are the rule's, not the file system's.
bool IsRefusal(int err) { return err == EXDEV || err == ELOOP || err == EPERM; }

}  // namespace

void TakeSessionPolicy(bi_state* s, const bi_state* outer) {
  s->restricted = g_next_restricted || (outer && outer->restricted);
  const char* dirs = g_next_restricted ? g_next_dirs.c_str() : outer ? outer->data_dirs : "";
  CopyCut(s->data_dirs, sizeof s->data_dirs, dirs);
  s->own_script = g_next_restricted ? g_next_own_script : nullptr;
}

bool CommandsAllowed() { return !BIC->restricted; }

bool WriteAllowed(const char* path) {
  if (!BIC->restricted) return true;
  if (!path || !*path) return false;
  return u_check_beneath_any(BIC->data_dirs, path) == 0;
}

bool ReadAllowed(const char* path) {
  if (!BIC->restricted) return true;
  if (!path || !*path) return false;
  int fd = u_open_beneath_any(BIC->data_dirs, path, U_BENEATH_READ);
  if (fd >= 0) close(fd);
  return fd >= 0 || errno == ENOENT;
}

FILE* OpenSessionFile(const char* path, const char* mode, bool* refused) {
  *refused = false;
  if (!BIC->restricted || (BIC->own_script && strcmp(path, BIC->own_script) == 0)) return fopen(path, mode);
  FILE* f = u_fopen_beneath_any(BIC->data_dirs, path, mode);
  if (!f) *refused = IsRefusal(errno);
  return f;
}

FILE* OpenSessionScript(const char* path, std::string* bytes, WholeFile* read, bool* refused) {
  *refused = false;
  const bool free = !BIC->restricted || (BIC->own_script && strcmp(path, BIC->own_script) == 0);
  // A restricted session's script is read below its data directories, with the same looks.
  u_beneath_scope confined(free ? nullptr : BIC->data_dirs, path);
  FILE* f = u_open_whole_file(path, kSettingsFileLimit, bytes, read);
  if (!f && read->status == WholeFile::kCannotOpen) *refused = !free && IsRefusal(read->error);
  return f;
}

}  // namespace bi

int bi_session_may_open(const char* path, int write) {
  if (!bi::BIC) return 1;
  return write ? bi::WriteAllowed(path) : bi::ReadAllowed(path);
}

const char* bi_session_roots(void) { return bi::BIC && bi::BIC->restricted ? bi::BIC->data_dirs : nullptr; }

std::string bi_session_path(const char* path, int write) {
  const std::string given = path ? path : "";
  const char* roots = bi_session_roots();
  if (!roots || given.empty() || given[0] == '/') return given;
  // The working directory is the program's, which the client knows nothing of: its names are
  // the data directories' names.
  const std::string list = roots;
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string root = list.substr(start, end - start);
    start = end + 1;
    if (root.empty()) continue;
    const std::string candidate = root + "/" + given;
    if (write || access(candidate.c_str(), F_OK) == 0) return candidate;
  }
  return given;
}

int32_t bi_run_restricted_session(void* owner, const char* script_path, int script_is_callers, const char* data_dirs,
                                  char* output_text, bi_value* result) {
  int saved = bi::g_next_restricted;
  std::string saved_dirs = bi::g_next_dirs;
  const char* saved_own = bi::g_next_own_script;
  bi::g_next_restricted = 1;
  bi::g_next_dirs = data_dirs ? data_dirs : "";
  bi::g_next_own_script = script_is_callers ? script_path : nullptr;
  int32_t status = bi_run_session(owner, script_path, 0, 1, nullptr, output_text, result);
  bi::g_next_restricted = saved;
  bi::g_next_dirs = saved_dirs;
  bi::g_next_own_script = saved_own;
  return status;
}

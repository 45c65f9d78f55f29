/*
 * Resolves the program's directories from the environment or the executable's place, and searches
 * for configuration files in them. The directories build on each other: ramps, syschar and log
 * start from the configuration directory, which starts from the installation. Each result is kept
 * in a Dir, and the last file found in g_found, all guarded by one lock. The search for the
 * initialisation file runs on top of the general one and copies its result out before the lock is
 * released.
 */
#include "core/fs/config_dirs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/errors.h"
#include "core/fs/dir_util.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/fs/ini_file.h"
#include "core/system/system_names.h"
#include "core/text/string_util.h"

const char* const kTessarayIniName = "Tessaray.ini";

namespace {

// A separate known flag lets an empty result be kept too, so a directory that cannot be found is
// not looked for on each call. The pointer from get lasts only until the text is changed.
struct Dir {
  bool known = false;
  std::string text;
  const char* get() const { return text.empty() ? nullptr : text.c_str(); }
};

// Recursive because computing one directory asks for another on the same thread: tb_get_ramps_dir
// calls tb_get_config_dir, which calls tb_get_install_dir, each locking again inside cached.
std::recursive_mutex g_lock;
Dir g_install, g_bin, g_config, g_ramps, g_syschar, g_log;
char* g_found = nullptr;  // the last tb_find_config_file result

// A variable set to an empty text counts as unset.
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// "/opt/app" gives "/opt"; "/app" and a name without a slash both give an empty text.
std::string parent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

template <typename Compute>
const char* cached(Dir& d, Compute compute) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (!d.known) {
    d.text = compute();
    d.known = true;
  }
  return d.get();
}

// A directory below a base: the environment's value, else base + "/" + sub, created when missing.
std::string created_dir(const char* env_name, const char* sub) {
  std::string dir;
  if (const char* v = env(env_name)) {
    dir = v;
  } else {
    const char* base = tb_get_config_dir();
    if (!base) return {};
    dir = std::string(base) + "/" + sub;
  }
  // u_make_dir_path refuses paths longer than kMakeDirPathMax, so the path answered, and then
  // kept, may name a directory that does not exist.
  if (!u_dir_status(dir.c_str())) (void)u_make_dir_path(dir.c_str());  // a failure is not fatal here
  return dir;
}

// The second character is read only after a first ".", so a one-character name is not read past
// its zero. "../x" does not count as absolute and is searched as "./../x".
bool is_absolute_name(const char* name) {
  return name[0] == '/' || name[0] == '\\' ||
         (name[0] == '.' && (name[1] == '/' || name[1] == '\\'));
}

void release_found() {
  if (g_found) dm_free(g_found);
  g_found = nullptr;
}

// Tries one candidate: 0 and the candidate kept (in memory from the allocation hooks) when it is
// a regular file, else ERR_CANT_READ_FILE or ERR_NO_MEM with nothing kept.
int try_candidate(const std::string& path) {
  g_found = static_cast<char*>(dm_alloc(path.size() + 1));
  if (!g_found) return ERR_NO_MEM;
  std::memcpy(g_found, path.c_str(), path.size() + 1);
  if (u_file_status(g_found)) return 0;
  release_found();
  return ERR_CANT_READ_FILE;
}

}  // namespace

const char* tb_get_install_dir() {
  return cached(g_install, [] {
    if (const char* v = env("TB_INSTALL_DIR")) return std::string(v);
    // An executable at /opt/tool/bin/app gives /opt/tool/bin, then /opt/tool.
    std::string dir = parent(u_module_path());
    if (dir.size() > 3) dir = parent(dir);
    if (!dir.empty()) tb_printf("Install directory: %s\n", dir.c_str());
    return dir;
  });
}

const char* tb_get_bin_dir() {
  return cached(g_bin, [] {
    const char* install = tb_get_install_dir();
    if (!install) return std::string();
    std::string bin = std::string(install) + "/bin";
    return u_dir_status(bin.c_str()) ? bin : std::string(install);
  });
}

const char* tb_get_config_dir() {
  return cached(g_config, [] {
    if (const char* v = env("TB_CONFIG_DIR")) return std::string(v);
    const char* install = tb_get_install_dir();
    if (!install) return std::string();
    std::string cfg = std::string(install) + "/cfg";
    return u_dir_status(cfg.c_str()) ? cfg : std::string(install);
  });
}

const char* tb_get_ramps_dir() {
  return cached(g_ramps, [] { return created_dir("TB_RAMPS_DIR", "ramps"); });
}

const char* tb_get_syschar_dir() {
  return cached(g_syschar, [] { return created_dir("TB_SYSCHAR_DIR", "syschar"); });
}

const char* tb_get_log_dir() {
  return cached(g_log, [] { return created_dir("TB_LOG_DIR", "log"); });
}

// Replacing the texts ends the life of every pointer the directory functions gave out before, so
// callers must ask again afterwards. The last found file is left alone.
void tb_reset_config_dirs() {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  for (Dir* d : {&g_install, &g_bin, &g_config, &g_ramps, &g_syschar, &g_log}) *d = Dir{};
}

const char* u_getcwd() {
  thread_local char buf[PATH_MAX + 1];
  if (!getcwd(buf, sizeof buf)) buf[0] = 0;
  return buf;
}

const char* tb_get_host_suffix_name(int digit) {
  thread_local char buf[kSystemNameBytes + 4];
  char name[kSystemNameBytes];
  u_get_computer_name(name, sizeof name);
  // Digit 2 on a host named lab gives "lab.2"; the digit must be 0 to 9 to print as one.
  std::snprintf(buf, sizeof buf, "%s.%c", name, char('0' + digit));
  return buf;
}

int tb_find_config_file(const char* name, const char** path) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  // The previous result goes first, even when the arguments are then refused, so a path from an
  // earlier search must not be used after any new call.
  release_found();
  if (path) *path = nullptr;
  if (!name || !*name || !path) return ERR_INVALID_PARAM;
  int e = try_candidate(is_absolute_name(name) ? std::string(name) : std::string("./") + name);
  // Only a missing file leads on to the configuration directory; running out of memory ends the
  // search.
  if (e == ERR_CANT_READ_FILE && !is_absolute_name(name)) {
    const char* cfg = tb_get_config_dir();
    if (!cfg) return ERR_CANT_OPEN_FILE;
    e = try_candidate(std::string(cfg) + "/" + name);
  }
  if (e == 0) *path = g_found;
  return e;
}

bool tb_config_file_refusal(const char* name, std::string* path, std::string* why) {
  if (!name || !*name) return false;
  std::string candidates[2] = {is_absolute_name(name) ? std::string(name) : std::string("./") + name};
  if (!is_absolute_name(name) && tb_get_config_dir())
    candidates[1] = std::string(tb_get_config_dir()) + "/" + name;
  for (const std::string& candidate : candidates) {
    std::string bytes;
    // A limit of nothing: only the kind of file is looked at, no byte is read.
    WholeFile look = candidate.empty() ? WholeFile{} : u_read_whole_file(candidate.c_str(), 0, &bytes);
    if (look.status == WholeFile::kNotRegular) {
      *path = candidate;
      *why = look.why();
      return true;
    }
  }
  return false;
}

int tb_get_tessaray_ini_file_path(int* found, int create, char* path) {
  static const char* const kFunc = "tb_get_tessaray_ini_file_path";
  if (found) *found = 0;
  if (!path) return ERR_INVALID_PARAM;
  path[0] = 0;
  // Held from the search to the copy, since another thread's search would free the text that where
  // points to.
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  const char* where = nullptr;
  if (tb_find_config_file(kTessarayIniName, &where) == 0) {
    size_t n = std::strlen(where);
    if (n >= kIniPathBytes) {
      tb_printf("%s: path too long: %s\n", kFunc, where);
      release_found();
      return ERR_PARAM_OUT_OF_RANGE;
    }
    std::memcpy(path, where, n + 1);
    if (found) *found = 1;
    release_found();
    return 0;
  }
  // A name that is there but no regular file (a FIFO, a device, a directory) is refused with the
  // reason: an empty file made beside it would hide it, and reading it could block or never end.
  std::string refused, why;
  if (tb_config_file_refusal(kTessarayIniName, &refused, &why)) {
    tb_printf("%s: %s refused: %s\n", kFunc, refused.c_str(), why.c_str());
    return ERR_CANT_READ_FILE;
  }
  // The answer is 0 with an empty path here, so callers must look at found or the path, not only
  // at the result.
  if (!create) return 0;
  char local[kIniPathBytes];
  std::snprintf(local, sizeof local, "./%s", kTessarayIniName);
  // O_EXCL makes the creation fail if the name has appeared since the search, so an existing file
  // is never opened here. After a creation found stays 0, which tells a new empty file from one
  // that was there.
  int fd = open(local, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    tb_printf("%s: Cannot create file %s\n", kFunc, local);
    return ERR_CANT_CREATE_FILE;
  }
  close(fd);
  std::memcpy(path, local, std::strlen(local) + 1);
  return 0;
}

bool u_read_ini_value(const char* file, const char* section, const char* key, int quiet, char* out,
                      size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  const std::string value = ini_get_value(key, section, file);
  // One byte is kept for the zero: with a size of 8, "calibration" becomes "calibra". Trimming
  // comes after the cut, and a value of blanks alone ends up empty and counts as missing.
  const size_t n = std::min(value.size(), size - 1);
  std::memcpy(out, value.data(), n);
  out[n] = 0;
  strtrim(out);
  if (out[0]) return true;
  if (!quiet)
    tb_printf("Error reading value from INI file: fileName=%s, sectionName=%s, keyName=%s\n",
              file ? file : "", section ? section : "", key ? key : "");
  return false;
}

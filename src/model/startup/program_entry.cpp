#include "model/startup/program_entry.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/file_util.h"
#include "core/fs/user_dirs.h"
#include "core/hooks.h"
#include "core/system/message_box.h"
#include "core/system/registry_value.h"
#include "core/system/signal_trap.h"
#include "core/system/system_names.h"
#include "runtime/class.h"
#include "model/startup/program_main.h"
#include "model/startup/startup_options.h"

char logFilePath[kPathBytes] = "";
char startupTempDir[kPathBytes] = "";

namespace {

constexpr const char* kLogName = "TessaLog.txt";
constexpr const char* kRegKey1 = "Software\\Quor Corporation\\Tessaray";
constexpr const char* kRegKey2 = "Software\\Quor\\Tessaray";
constexpr const char* kRegValue = "WorkingDirectory";
constexpr const char* kDiagnostic = "Tessaray Diagnostic";
constexpr const char* kMessage = "Tessaray Message";
constexpr const char* kWorkDirVariable = "TB_WORK_DIR";

std::string& collector() {
  static std::string text;
  return text;
}

// The terminal's output and error streams as they were at start.
int savedStdout = -1;
int savedStderr = -1;
bool logFileOpen = false;
char cwdBuffer[kPathBytes];

void keepTerminalStreams() {
  if (savedStdout < 0) savedStdout = dup(STDOUT_FILENO);
  if (savedStderr < 0) savedStderr = dup(STDERR_FILENO);
}

void restoreTerminalStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (savedStdout >= 0) dup2(savedStdout, STDOUT_FILENO);
  if (savedStderr >= 0) dup2(savedStderr, STDERR_FILENO);
  logFileOpen = false;
}

// Boxes during init go to the terminal: the collector must not swallow them.
int showBox(uint16_t style, const char* caption, const char* text) {
  tb_printf_fn keep = tb_printf;
  tb_printf = tb_printf_stderr;
  int answer = u_message_box(style, caption, "%s", text);
  tb_printf = keep;
  return answer;
}

bool tryDirectory(const char* dir) {
  return dir && dir[0] && std::strlen(dir) < kPathBytes && isDirWritable(dir) && chdir(dir) == 0;
}

const char* currentDir() {
  if (!getcwd(cwdBuffer, sizeof cwdBuffer)) return nullptr;
  return cwdBuffer;
}

// The working directory just set, or null with a message that says why it cannot be used: the
// program keeps paths below it in buffers of kPathBytes.
const char* checkedCurrentDir() {
  if (const char* cwd = currentDir()) return cwd;
  char longer[PATH_MAX + 1];
  char text[PATH_MAX + 256];
  if (getcwd(longer, sizeof longer))
    std::snprintf(text, sizeof text,
                  "The working directory path is too long (%zu characters, at most %zu):\n  %s\n",
                  std::strlen(longer), kPathBytes - 1, longer);
  else
    std::snprintf(text, sizeof text, "Cannot read the working directory: %s\n", std::strerror(errno));
  showBox(MB_OK | MB_ICONERROR, kDiagnostic, text);
  return nullptr;
}

// Where the log goes when the working directory cannot hold it: the user's private runtime
// directory, else the state directory; never a directory that other users can write into.
bool privateLogDir(std::string* dir) {
  return u_user_dir(UserDir::Runtime, dir, true) || u_user_dir(UserDir::State, dir, true);
}

// A new file of the user's own: whatever stood at the name (an old log, a link planted there) is
// removed, and the file is created only if nothing appeared in between and it is no link.
bool createFresh(const char* path) {
  unlink(path);
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Opens the log at path for writing: only a regular file of one link, never through a link at
// its name (a shared working directory may hold one planted by another user, and the log is
// emptied), and without blocking on a FIFO. The descriptor, or -1.
int openLogFile(const char* path, int flags) {
  struct stat st;
  if (lstat(path, &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink != 1)) return -1;
  int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0644);
  if (fd < 0) return -1;
  // What was opened may have replaced what was looked at.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A program writing its log holds it locked (for as long as its output goes there): another one
// started in the same working directory must not empty it under its feet.
bool heldByAnother(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return false;
  return errno == EWOULDBLOCK;
}

// Creates or empties the log file; true when it could be opened for writing and no running
// program writes its log there.
bool canCreate(const char* path) {
  int fd = openLogFile(path, 0);
  if (fd < 0) return false;
  if (heldByAnother(fd)) {
    close(fd);
    return false;
  }
  bool emptied = ftruncate(fd, 0) == 0;
  close(fd);
  return emptied;
}

}  // namespace

int addArg(const char* text, size_t length, int32_t* count, char*** vector, int32_t* capacity) {
  if (*count >= *capacity) {
    char** grown = static_cast<char**>(std::realloc(*vector, sizeof(char*) * size_t(*capacity + 1)));
    if (!grown) {
      tb_printf("addArg: realloc failed\n");
      freeArgs(count, vector);
      *capacity = 0;
      return 1;
    }
    *vector = grown;
    ++*capacity;
  }
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) {
    tb_printf("addArg: malloc failed\n");
    freeArgs(count, vector);
    *capacity = 0;
    return 1;
  }
  std::memcpy(copy, text, length);
  copy[length] = 0;
  (*vector)[(*count)++] = copy;
  return 0;
}

void freeArgs(int32_t* count, char*** vector) {
  if (*vector) {
    for (int32_t i = 0; i < *count; ++i) std::free((*vector)[i]);
    std::free(*vector);
  }
  *vector = nullptr;
  *count = 0;
}

int splitCommandLine(const char* line, int32_t* count, char*** vector) {
  *count = 0;
  *vector = nullptr;
  int32_t capacity = 0;
  const char* module = u_module_path();
  if (addArg(module, std::strlen(module), count, vector, &capacity)) return 1;
  const char* p = line ? line : "";
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    if (addArg(start, size_t(p - start), count, vector, &capacity)) return 1;
  }
  return 0;
}

bool isDirWritable(const char* directory) {
  if (!directory || !directory[0]) return false;
  char scratch[kPathBytes + 16];
  int n = std::snprintf(scratch, sizeof scratch, "%s/@@##$$%%", directory);
  if (n < 0 || size_t(n) >= sizeof scratch) return false;
  unlink(scratch);
  int fd = open(scratch, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(scratch);
  return true;
}

namespace {
// The program's own data directory, made at the first start, gets the bundled sample data of the
// configuration directory, so that Load Data finds a sample by its name alone as the file dialog
// starts there.
void copyBundledSamples() {
  const char* cfg = tb_get_config_dir();
  DIR* dir = cfg && cfg[0] ? opendir(cfg) : nullptr;
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".dat") != 0) continue;
    const std::string from = std::string(cfg) + "/" + name;
    struct stat st;
    if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(name.c_str(), F_OK) == 0) continue;
    if (u_copy_file(from.c_str(), name.c_str()) != 0) tb_printf("Sample data %s not copied\n", name.c_str());
  }
  closedir(dir);
}
}  // namespace

const char* setCwd() {
  char buf[2 * kPathBytes];
  bool found1 = u_read_registry(REG_HKEY_CURRENT_USER, kRegKey1, kRegValue, buf, kPathBytes) == 0;
  const char* key = kRegKey1;
  if (!found1 && u_read_registry(REG_HKEY_CURRENT_USER, kRegKey2, kRegValue, buf, kPathBytes) == 0) {
    found1 = true;
    key = kRegKey2;
  }
  if (found1) {
    if (tryDirectory(buf)) return checkedCurrentDir();
    char text[1024];
    std::snprintf(text, sizeof text,
                  "\t\t\t\tCannot set working directory\n  %s\n\t\t\t\tspecified by registry entry\n\t\t\t\t%s\\%s",
                  buf, key, kRegValue);
    showBox(MB_OK, kDiagnostic, text);
  }
  // The environment's choice (scripts and tests set it), else the user's data directory for the
  // program: never the directory the program happens to be started from, whose files (a log, an
  // initialisation file, scratch files that get deleted) may be the user's own.
  if (const char* env = std::getenv(kWorkDirVariable); env && env[0]) {
    if (tryDirectory(env)) return checkedCurrentDir();
    char text[kPathBytes + 128];
    std::snprintf(text, sizeof text, "Cannot set working directory\n  %.*s\nspecified by %s", int(kPathBytes), env,
                  kWorkDirVariable);
    showBox(MB_OK, kDiagnostic, text);
  }
  std::string data;
  const bool first = !u_user_dir(UserDir::Data, &data, false);
  if (u_user_dir(UserDir::Data, &data, true) && chdir(data.c_str()) == 0) {
    if (first) copyBundledSamples();
    return checkedCurrentDir();
  }
  showBox(MB_OK | MB_ICONERROR, kDiagnostic,
          "Cannot set working directory: no data directory for the program\n"
          "(set XDG_DATA_HOME or HOME, or the registry's WorkingDirectory)\n");
  return nullptr;
}

int redirectLogOutput(bool to_file) {
  keepTerminalStreams();
  if (!to_file) {
    restoreTerminalStreams();
    u_set_signal_trap_fd(STDERR_FILENO);
    return 0;
  }
  if (logFileOpen) return 0;
  std::fflush(stdout);
  std::fflush(stderr);
  int fd = openLogFile(logFilePath, O_APPEND);
  if (fd < 0) {
    restoreTerminalStreams();
    return 1;
  }
  // The lock lives with the descriptors the output goes through (a lost race only leaves the
  // log unlocked).
  (void)heldByAnother(fd);
  bool ok = dup2(fd, STDOUT_FILENO) >= 0 && dup2(fd, STDERR_FILENO) >= 0;
  close(fd);
  if (!ok) {
    restoreTerminalStreams();
    return 1;
  }
  logFileOpen = true;
  u_set_signal_trap_fd(STDERR_FILENO);
  return 0;
}

int terminalErrorPrintf(const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n < 0) return n;
  if (logFileOpen && savedStderr >= 0) {
    size_t left = std::strlen(text);
    for (const char* p = text; left > 0;) {
      ssize_t w = write(savedStderr, p, left);
      if (w <= 0) break;
      p += w;
      left -= size_t(w);
    }
  }
  return n;
}

int logMessage(const char* format, ...) {
  char piece[1024];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(piece, sizeof piece, format, ap);
  va_end(ap);
  if (n < 0) return n;
  collector().append(piece);
  return n;
}

int init(int32_t count, const char* const* vector, bool* help) {
  if (help) *help = false;
  keepTerminalStreams();
  collector().clear();
  tb_printf = logMessage;

  const char* tmp = std::getenv("TMPDIR");
  if (!tmp || tmp[0] != '/' || std::strlen(tmp) >= kPathBytes) tmp = "/tmp";
  std::snprintf(startupTempDir, sizeof startupTempDir, "%s", tmp);

  int opts = tsGetOpts(count, vector);
  if (opts == 2) {
    std::string text = collector();
    collector().clear();
    showBox(MB_OK | MB_ICONINFORMATION, "Tessaray Command-Line Error", text.c_str());
    return -1;
  }
  if (opts == 1) {
    // Help that was asked for is the program's answer, not an error: standard output.
    if (help) *help = true;
    std::string text = collector();
    collector().clear();
    std::fprintf(stdout, "Tessaray Command-Line Options:\n%s", text.c_str());
    std::fflush(stdout);
    return -1;
  }

  int answer = 0;
  const char* cwd = setCwd();
  if (!cwd) answer = 1;
  bool logOpen = false;
  for (int32_t i = 0; answer == 0 && startupOptionList && i < startupOptionList->count; ++i) {
    const startupOption& o = startupOptionList->entries[i];
    int r = -2;
    if (std::strcmp(o.name, "+logfile") == 0) {
      std::snprintf(logFilePath, sizeof logFilePath, "%s", o.value ? o.value : "");
      if (!o.value || std::strlen(o.value) >= kPathBytes || !canCreate(logFilePath)) {
        char text[kPathBytes + 64];
        std::snprintf(text, sizeof text, "Cannot create log file %s", o.value ? o.value : "");
        showBox(MB_OK, kMessage, text);
        answer = -1;
        break;
      }
      r = redirectLogOutput(true);
    } else if (std::strcmp(o.name, "-logfile") == 0) {
      logFilePath[0] = 0;
      r = redirectLogOutput(false);
    }
    // "-LFH" asks for a heap switch that this platform's allocator does not need.
    if (r == -2) continue;
    if (r == 0) logOpen = true;
    else answer = r;
    break;
  }

  if (answer == 0 && !logOpen) {
    std::string dir = cwd ? cwd : "";
    char path[2 * kPathBytes];
    std::snprintf(path, sizeof path, "%s/%s", dir.c_str(), kLogName);
    bool ok = dir.size() + 1 + std::strlen(kLogName) < kPathBytes && canCreate(path);
    std::string fallback;
    if (!ok && privateLogDir(&fallback)) {
      std::snprintf(path, sizeof path, "%s/%s", fallback.c_str(), kLogName);
      ok = std::strlen(path) < kPathBytes && createFresh(path);
    }
    if (ok) {
      std::memcpy(logFilePath, path, std::min(std::strlen(path) + 1, sizeof logFilePath));
      logFilePath[kPathBytes - 1] = 0;
      answer = redirectLogOutput(true);
      logOpen = answer == 0;
    } else {
      char text[3 * kPathBytes];
      std::snprintf(text, sizeof text, "Cannot create log file %s\nin directory %s\nor directory %s", kLogName,
                    dir.c_str(), fallback.empty() ? "(no private directory)" : fallback.c_str());
      showBox(MB_OK, kMessage, text);
      answer = -1;
    }
  }
  if (logOpen) tb_printf = tb_printf_stderr;

  if (!collector().empty()) {
    std::string text = collector();
    collector().clear();
    showBox(MB_OK, kMessage, text.c_str());
  } else if (answer > 0) {
    char text[64];
    std::snprintf(text, sizeof text, "init: err = %d ", answer);
    showBox(MB_OK | MB_ICONERROR, kDiagnostic, text);
  }
  if (answer == 0 && logFilePath[0]) {
    const char* wd = currentDir();
    size_t n = wd ? std::strlen(wd) : 0;
    if (wd && std::strncmp(logFilePath, wd, n) == 0 && logFilePath[n] == '/' &&
        !std::strchr(logFilePath + n + 1, '/'))
      std::memmove(logFilePath, logFilePath + n + 1, std::strlen(logFilePath + n + 1) + 1);
    tb_printf("%s\n", logFilePath);
  }
  return answer;
}

int tessarayMain(int argc, char** argv) {
  int32_t count = 0;
  int32_t capacity = 0;
  char** vector = nullptr;
  // The words arrive split by the shell, so a path with blanks stays one argument.
  const char* module = u_module_path();
  if (!module[0] && argc > 0) module = argv[0];
  if (addArg(module, std::strlen(module), &count, &vector, &capacity)) return 1;
  for (int i = 1; i < argc; ++i)
    if (addArg(argv[i], std::strlen(argv[i]), &count, &vector, &capacity)) return 1;
  rt::freeze_classes();
  bool help = false;
  int r = init(count, vector, &help);
  if (r == 0) programMain(count, vector);  // does not return
  freeArgs(&count, &vector);
  if (help) return 0;
  return r < 0 ? 2 : 1;
}

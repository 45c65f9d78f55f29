/*
 * Looks up the executable path, host name and user name on first use and answers later calls from
 * static storage. Each lookup sits behind a once_flag, so concurrent first calls are served by one
 * lookup, and a failure is kept just like a success. The file stamp combines the two names with
 * the current time.
 */
#include "core/system/system_names.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

struct KeptName {
  char text[kSystemNameBytes] = {0};
  int status = 1;  // 1 = not obtained
  std::once_flag once;
};

// Keeps value when it fits; a name that does not fit leaves the status at "not obtained".
void keep(KeptName& k, const char* value, size_t length) {
  // A name of 64 or more characters is refused whole, not cut, to leave room for the zero.
  if (!value || length == 0 || length >= sizeof k.text) return;
  std::memcpy(k.text, value, length);
  k.text[length] = 0;
  k.status = 0;
}

}  // namespace

const char* u_module_path() {
  static char path[PATH_MAX + 1];
  static std::once_flag once;
  std::call_once(once, [] {
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    // readlink adds no terminator; a failure gives an empty path.
    path[n > 0 ? n : 0] = 0;
  });
  return path;
}

int u_get_computer_name(char* text, size_t size) {
  static KeptName name;
  std::call_once(name.once, [] {
    char host[256] = {0};
    // The last byte stays zero, as gethostname may leave a cut name unterminated.
    if (gethostname(host, sizeof host - 1) != 0) return;
    keep(name, host, std::strcspn(host, "."));
  });
  if (text && size > 0) {
    size_t n = name.status == 0 ? std::min(std::strlen(name.text), size - 1) : 0;
    std::memcpy(text, name.text, n);
    text[n] = 0;
  }
  return name.status;
}

char* u_get_user_name(char* text) {
  static KeptName name;
  std::call_once(name.once, [] {
    passwd pw;
    passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name) {
      // pw_name points into buf, so it must be copied before the lambda returns.
      keep(name, found->pw_name, std::strlen(found->pw_name));
      return;
    }
    const char* env = std::getenv("USER");
    if (env) keep(name, env, std::strlen(env));
  });
  if (name.status != 0) return nullptr;
  if (!text) return name.text;
  // Copies the full 64 bytes whatever the name's length, so text must be that large.
  std::memcpy(text, name.text, sizeof name.text);
  return text;
}

void u_write_file_stamp(std::FILE* f, const char* title, size_t host_bytes) {
  const std::time_t now = std::time(nullptr);
  char when[64] = "?\n";
  if (const char* c = std::ctime(&now)) std::snprintf(when, sizeof when, "%s", c);
  char user[kSystemNameBytes];
  const char* login = u_get_user_name(user);
  char host[kSystemNameBytes] = "";
  (void)u_get_computer_name(host, std::min(host_bytes, sizeof host));
  // The text from ctime brings its own newline, hence none after the second %s.
  std::fprintf(f, "# %s\n# Modified %s", title, when);
  std::fprintf(f, "# User \"%s\" on host \"%s\"\n", login ? login : "?", host);
}

/*
 * Lists the shared libraries loaded in the process through tb_printf, one row each, sorted by name
 * without regard to case. collect gathers paths while dl_iterate_phdr walks the objects; after the
 * walk, one record per path is filled with stat data, name, directory and version, and the table
 * is printed only when all are complete. A failed stat, no paths or more than kMaxModules ends the
 * run with a single message instead.
 */
#include "core/system/loaded_modules.h"

#include <link.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/hooks.h"

namespace {

constexpr int kMaxModules = 255;
constexpr const char* kFunc = "ntGetLoadedModules";

struct Collect {
  std::vector<std::string>* paths;
  bool first = true;
};

int collect(dl_phdr_info* info, size_t, void* data) {
  auto* c = static_cast<Collect*>(data);
  // The walk reports the main program first, so one flag is enough to leave it out; returning 0
  // continues the walk.
  if (c->first) {  // the executable itself
    c->first = false;
    return 0;
  }
  // Objects without a file of their own (the kernel's virtual object) are not listed.
  if (info->dlpi_name && info->dlpi_name[0] == '/') c->paths->push_back(info->dlpi_name);
  return 0;
}

// The parts that are present, joined by dots; empty without a major part.
void format_version(const int32_t v[4], char* out, size_t size) {
  out[0] = 0;
  size_t n = 0;
  // snprintf answers the length it wanted, so n can pass size after a cut; the test then stops the
  // loop before size - n wraps.
  for (int i = 0; i < 4 && v[i] >= 0 && n < size; ++i)
    n += size_t(std::snprintf(out + n, size - n, i ? ".%d" : "%d", v[i]));
}

}  // namespace

// Reads up to four numbers after ".so.": libz.so.1.2.11 gives 1, 2, 11 and -1 and answers 3.
int u_module_version_from_name(const char* name, int32_t version[4]) {
  for (int i = 0; i < 4; ++i) version[i] = -1;
  const char* so = name ? std::strstr(name, ".so.") : nullptr;
  if (!so) return 0;
  const char* p = so + 4;
  int n = 0;
  while (n < 4 && *p >= '0' && *p <= '9') {
    // Taking no more digits once v reaches 100000000 keeps it at 999999999 or less, which fits
    // int32_t.
    long v = 0;
    while (*p >= '0' && *p <= '9' && v < 100000000) v = v * 10 + (*p++ - '0');
    version[n++] = int32_t(v);
    if (*p != '.') break;
    ++p;
  }
  return n;
}

void ntGetLoadedModules() {
  std::vector<std::string> paths;
  Collect c{&paths};
  dl_iterate_phdr(collect, &c);
  if (paths.empty()) {
    tb_printf("%s: No loaded shared libraries\n", kFunc);
    return;
  }
  if (paths.size() > size_t(kMaxModules)) {
    tb_printf("%s: Too many loaded modules\n", kFunc);
    return;
  }
  std::vector<loadedModule> mods(paths.size());
  size_t width = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    loadedModule& m = mods[i];
    std::snprintf(m.path, sizeof m.path, "%s", paths[i].c_str());
    struct stat st;
    if (stat(m.path, &st) != 0) {
      tb_printf("%s: _stat(\"%s\") failed\n", kFunc, m.path);
      return;
    }
    m.size = st.st_size;
    m.mtime = st.st_mtime;
    // collect accepts only paths beginning with "/", so a slash is found.
    const char* slash = std::strrchr(m.path, '/');
    std::snprintf(m.name, sizeof m.name, "%s", slash + 1);
    std::snprintf(m.dir, sizeof m.dir, "%.*s", int(slash - m.path), m.path);
    u_module_version_from_name(m.name, m.version);
    width = std::max(width, std::strlen(m.name));
  }
  std::sort(mods.begin(), mods.end(), [](const loadedModule& a, const loadedModule& b) {
    return strcasecmp(a.name, b.name) < 0;
  });
  tb_printf("\n%d loaded shared libraries (file name, version, size in bytes, last modified, location):\n",
            int(mods.size()));
  for (const loadedModule& m : mods) {
    char version[64], when[64] = "";
    format_version(m.version, version, sizeof version);
    time_t t = time_t(m.mtime);
    struct tm local;
    // If the time cannot be converted, when stays empty and the row is still printed.
    if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%m/%d/%Y %I:%M %p", &local);
    tb_printf("%-*s  %25s  %8d  %s  %s\n", int(width), m.name, version, int(m.size), when, m.dir);
  }
  tb_printf("\n");
}

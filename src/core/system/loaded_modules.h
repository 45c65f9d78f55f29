// The log's list of the shared objects loaded into the process, with their versions.
#pragma once
#include <cstdint>

// One loaded shared object; version parts are -1 when absent.
struct loadedModule {
  char path[4096];
  char name[256];
  char dir[4096];
  int64_t size;
  int64_t mtime;
  int32_t version[4];
};

// Writes "\n%d loaded DLLs (file name, version, size in bytes, last modified, location):\n" and
// one line per shared object (the executable itself is not listed), sorted by file name without
// regard to case, through tb_printf. A shared object's version is the number after ".so." in its
// file name ("libfftw3.so.3.6.10" is 3.6.10), the only version a file carries here.
void ntGetLoadedModules();

// The version parts of a shared object's file name (up to four; the rest -1); answers the count.
int u_module_version_from_name(const char* name, int32_t version[4]);

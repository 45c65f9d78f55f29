/*
 * Loads a shared object and copies the address of each listed symbol into the caller's record at
 * the entry's byte offset. On success the caller owns the handle.
 */
#include "instrument/library_binding.h"

#include <dlfcn.h>

#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"

int inst_bind_library(const char* op, const char* file, const libEntry* entries, size_t count, void* record,
                      void** handle) {
  void* h = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    tb_printf("%s: %s missing\n", op, file);
    return ERR_ACQ_MISSING_DLL;
  }
  for (size_t i = 0; i < count; ++i) {
    void* fn = dlsym(h, entries[i].name);
    if (!fn) {
      tb_printf("%s: %s lacks %s\n", op, file, entries[i].name);
      dlclose(h);
      return ERR_ACQ_INVALID_DLL;
    }
    // Copying the bytes avoids a cast from an object pointer to a function pointer.
    std::memcpy(static_cast<char*>(record) + entries[i].offset, &fn, sizeof fn);
  }
  *handle = h;
  return 0;
}

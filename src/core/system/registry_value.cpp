/*
 * Turns the registry reader's true or false into 0 or 1, and answers every request for an internal
 * name with failure.
 */
#include "core/system/registry_value.h"

int u_read_registry(reg_root root, const char* sub_key, const char* name, char* buffer,
                    size_t size) {
  return reg_read_string(root, sub_key, name, buffer, size) ? 0 : 1;
}

int u_file_internal_name(const char* path, char* text) {
  (void)path;
  if (text) text[0] = 0;
  return 1;
}

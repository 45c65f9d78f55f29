// Values the program reads from the system: registry strings and file version information.
#pragma once
#include <cstddef>

#include "core/system/registry.h"

// 0 when the key exists and has the string value and it fits the buffer (copied), else 1.
int u_read_registry(reg_root root, const char* sub_key, const char* name, char* buffer,
                    size_t size);

// 0 and the file's internal name from its version information, else 1. Executables and shared
// objects here carry no version information, so the answer is always 1 (text emptied).
int u_file_internal_name(const char* path, char* text);

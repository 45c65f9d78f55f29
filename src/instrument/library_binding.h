// Binding a device library by name: load the shared object, look up a table of entries into a
// record of function pointers. Nothing stays loaded or filled when an entry is missing.
#pragma once
#include <cstddef>

struct libEntry {
  const char* name;
  size_t offset;  // of the function pointer in the record
};

// 0 with *handle set; ERR_ACQ_MISSING_DLL ("<op>: <file> missing") when the file cannot be
// loaded; ERR_ACQ_INVALID_DLL ("<op>: <file> lacks <entry>") when an entry is missing.
int inst_bind_library(const char* op, const char* file, const libEntry* entries, size_t count, void* record,
                      void** handle);

// The executable's path and the computer and user names, each asked of the system once and kept.
#pragma once
#include <cstddef>
#include <cstdio>

constexpr size_t kSystemNameBytes = 64;  // a kept name with its terminating zero

// The executable's full path (its case kept: file names here are case-sensitive); empty when it
// cannot be obtained.
const char* u_module_path();

// Copies the computer's name (the host name up to its first dot) into text, at most size - 1
// characters; answers 0 when the name is known, else 1 (text emptied).
int u_get_computer_name(char* text, size_t size);

// The login name copied into text (kSystemNameBytes bytes) and text answered, or the kept name
// itself when text is null; null when the name could not be obtained.
char* u_get_user_name(char* text);

// Writes the stamp the instrument's text files open with: "# <title>", the time of writing and who
// wrote it on which computer (the computer's name cut to host_bytes - 1 characters).
void u_write_file_stamp(std::FILE* f, const char* title, size_t host_bytes);

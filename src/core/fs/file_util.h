// Whole-file copying and the size-limited log writer used by instrument diagnostics.
#pragma once
#include <cstdint>

// Copies source to destination, replacing an existing destination. The copy is written to a
// temporary file beside the destination and renamed into place, so a failure never leaves a
// half-written destination. 0, or ERR_CANT_WRITE_FILE after "u_copy_file failed: win_err = %d\n"
// with the system error number.
[[nodiscard]] int u_copy_file(const char* source, const char* destination);

// Appends text (when not null) to the log file at path. With a positive limit, a file that has
// reached it is first cut to about its last keep bytes, at a line start, by writing the rest and
// the text to a temporary file in the same directory and renaming it over the log.
// 0, ERR_FILE_IO, ERR_CANT_CREATE_FILE or ERR_CANT_WRITE_FILE.
[[nodiscard]] int u_log_to_file(const char* path, const char* text, int32_t limit, int32_t keep);

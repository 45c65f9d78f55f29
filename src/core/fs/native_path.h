// Paths handed over as narrow text that may carry wide text, opened as the system's own UTF-8
// names, and the size left in an open stream.
#pragma once
#include <cstdint>
#include <cstdio>

// Room for a native path, terminator included.
constexpr int kNativePathMax = 4096;

// A path whose first 16-bit unit is a wide mark (0xFEFF or 0xFFFE) is wide text (16-bit units
// up to a zero unit) after that unit; any other path is narrow text. Writes the UTF-8 path to
// out; false when the path is null, does not fit or is not valid UTF-16.
bool u_native_path(const char* path, char* out, int out_size);

// fopen of a path in the convention above; null when it cannot be opened.
FILE* u_fopen(const char* path, const char* mode);

// Bytes from the current position to the end of the stream, or -1 when the stream cannot tell.
int64_t u_stream_remaining(FILE* f);

// Opening the files of the data formats: the narrow-or-wide path convention, reading, and
// replacing a whole file safely through a temporary file in the same directory.
#pragma once
#include <cstdint>
#include <cstdio>

// Room for a native path, terminator included.
constexpr int kDfPathMax = 4096;

// A path whose first 16-bit unit is 0xFEFF or 0xFFFE is wide text (16-bit units up to a zero
// unit) after that unit; any other path is narrow text. Writes the UTF-8 path to out; false when
// the path is null, does not fit or is not valid UTF-16.
bool df_native_path(const char* path, char* out, int out_size);

// fopen of a path in the convention above; null when it cannot be opened.
FILE* df_fopen(const char* path, const char* mode);

// Bytes from the current position to the end of the stream, or -1 when the stream cannot tell.
int64_t df_stream_remaining(FILE* f);

// A new version of a file is written to a temporary file next to it and renamed over the old one
// on commit, so a failed save leaves the previous file untouched. Without commit the temporary
// file is removed.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() { abandon(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // 0, or ERR_CANT_CREATE_FILE when the file could not be created (or would not be writable).
  int open(const char* path);
  FILE* file() const { return file_; }
  // Flushes, closes and renames; 0 or ERR_CANT_WRITE_FILE (the old file then stays).
  int commit();
  void abandon();

 private:
  FILE* file_ = nullptr;
  char target_[kDfPathMax] = {};
  char temp_[kDfPathMax + 16] = {};
};

// Replacing a whole file safely: the new version is written to a temporary file beside the old
// one and renamed over it only when complete.
#pragma once
#include <cstdio>

#include "core/fs/native_path.h"

// A new version of a file is written to a temporary file next to it and renamed over the old one
// on commit, so a failed save leaves the previous file untouched. Without commit the temporary
// file is removed. The path follows the narrow-or-wide convention of u_native_path; a symbolic
// link is written through, and the new file keeps the old one's permissions (a new file gets
// what a plain fopen would give it).
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() { abandon(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // 0, or ERR_CANT_CREATE_FILE when the file could not be created (or would not be writable).
  int open(const char* path);
  FILE* file() const { return file_; }
  // Gives the new file these permission bits in place of the kept ones; false when refused.
  bool set_mode(unsigned mode);
  // Flushes (with sync, to the disk as well), closes and renames; 0 or ERR_CANT_WRITE_FILE (the
  // old file then stays).
  int commit(bool sync = false);
  void abandon();

  // The system error number of the last failure of open or commit (0 when there was none).
  int error() const { return error_; }
  // The temporary file's name, for diagnostics.
  const char* temp_path() const { return temp_; }

  // The permission bits a plain fopen would give a new file.
  static unsigned new_file_mode();

 private:
  int fail(int error, int result);

  FILE* file_ = nullptr;
  int error_ = 0;
  char target_[kNativePathMax] = {};
  char temp_[kNativePathMax + 16] = {};
};

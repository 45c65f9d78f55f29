// Replacing a whole file safely: the new version is written to a temporary file beside the old
// one and renamed over it only when complete.
#pragma once
#include <cstdio>
#include <string>

#include "core/fs/native_path.h"

// The one way the program replaces a whole file. A new version is written to a temporary file
// next to the old one, flushed to the disk and renamed over it on commit, so a failed save (a full
// disk, a write error, a crash) leaves the previous file untouched. Without commit the temporary
// file is removed. The path follows the narrow-or-wide convention of u_native_path. A symbolic
// link is written through (its target is replaced, the link stays); the new file keeps the old
// one's permissions and, where the process may give them, its owner and group (a new file gets
// what a plain fopen would give it). A file without write permission is refused, not replaced, and
// so is anything but a regular file (a directory, a FIFO, a device, a socket, also at the end of a
// link), with a line in the log that says what it is; a link that leads nowhere is refused too.
// The process umask is only ever read, never changed: changing it would race with other threads.
// A path confined on the calling thread (u_beneath_scope) is replaced below its roots only, in
// the directory opened there, and is never followed when it is a link (refused, as is a file with
// more than one link). A large old file is freed after commit returns, on a thread of its own
// (the system frees a file's blocks when its last name goes, which for a large one takes longer
// than writing it).
//
// A save cut short (the process killed between making the temporary file and renaming it) leaves
// that file beside the target. The next save of the same target removes such leftovers: only
// files of exactly the name a save makes (".<name>." and six letters or digits), regular, the
// process user's own, not written for a while and not held by a save under way (each holds a
// lock on its temporary file from its making to its rename).
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() { abandon(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // 0, or ERR_CANT_CREATE_FILE when the file could not be created or is not writable (a file
  // without any write permission is refused even where the process could override it) or is no
  // regular file (error() is then EISDIR for a directory, EINVAL for the others).
  [[nodiscard]] int open(const char* path);
  FILE* file() const { return file_; }
  // Gives the new file these permission bits in place of the kept ones; false when refused.
  bool set_mode(unsigned mode);
  // Flushes the new file to the disk (unless sync is false, for files nothing relies on after a
  // crash), closes it and renames it into place; 0 or ERR_CANT_WRITE_FILE (the old file then
  // stays; also when a special file has taken the target's place since open).
  [[nodiscard]] int commit(bool sync = true);
  void abandon();

  // The system error number of the last failure of open or commit (0 when there was none).
  int error() const { return error_; }
  // Why the last open or commit failed, as a phrase about the target that completes
  // "<target>: ": "Permission denied", "a FIFO, not a regular file", ...; "" when none failed.
  std::string why() const;
  // The temporary file's name and the file it replaces, for diagnostics: also after a failure
  // (the name it was to have, or had before it was removed), and "" only before the first open.
  const char* temp_path() const { return temp_; }
  const char* target_path() const { return target_; }

  // The permission bits a plain fopen would give a new file.
  static unsigned new_file_mode();
  // A leftover written less than this ago is left alone: a save under way may have made it a
  // moment ago and not yet taken its lock.
  static constexpr int kStaleSeconds = 2;

  // The calls through which a commit reaches the disk, each answering as the system call does
  // (-1 and errno on failure). A disk can fail any of them (EIO, ENOSPC on a file system that
  // allocates late); tests put in ones that fail as it can. The close is the last chance some
  // file systems have to report a write error, so it is checked like the others.
  struct DiskCalls {
    int (*fsync)(int fd);
    int (*fclose)(FILE* file);
    int (*renameat)(int from_dir, const char* from, int to_dir, const char* to);
  };
  static DiskCalls disk_calls;

 private:
  int fail(int error, int result);
  int refuse_special(unsigned mode, int result);
  void sync_directory() const;
  bool name_temp(const char* name);
  int make_temp_in_dir();
  int hold_temp(int fd);
  void remove_stale_temps(int dir, const char* name) const;
  void remove_temp();
  void release_lock();
  void close_dir();

  FILE* file_ = nullptr;
  int error_ = 0;
  const char* special_ = nullptr;  // what the target was when it was refused as no regular file
  char target_[kNativePathMax] = {};
  // The old file's owner and group, given to the new one where the process may (-1: none).
  long uid_ = -1, gid_ = -1;
  // The temporary file's path, or for a confined target its name in dir_.
  char temp_[kNativePathMax + 16] = {};
  bool temp_made_ = false;  // whether temp_ exists on the disk, for removal
  // A second descriptor of the temporary file that keeps its lock from its making until it is
  // renamed or removed (the stream's own descriptor is closed before the rename).
  int lock_ = -1;
  // A confined target's directory, opened below its roots, and the target's name in it.
  int dir_ = -1;
  char name_[256] = {};
};

// Replaces the whole file at path with size bytes through the file replacer: 0, the replacer's
// ERR_CANT_CREATE_FILE when the file could not be opened, or ERR_CANT_WRITE_FILE; *error (when
// given) receives the system's reason of a failure; *written (when given) the bytes that reached
// the new file before it was kept or dropped.
[[nodiscard]] int u_replace_file_bytes(const char* path, const void* data, size_t size, int* error = nullptr,
                                       size_t* written = nullptr);

// Opening a file that must lie below a directory, for callers that act for someone who may not
// reach the rest of the file system (a remote client's script). The directory is opened once and
// every component of the path below it is opened relative to the one before, never through a
// symbolic link, so swapping a component for a link while the file is opened leads nowhere; the
// opened file itself must be a regular file with one link (a hard link to a file elsewhere is
// refused), and a FIFO or a device is never waited on.
#pragma once
#include <cstdio>
#include <string>

// How the file is opened.
enum u_beneath_mode : char {
  U_BENEATH_READ = 'r',
  U_BENEATH_WRITE = 'w',   // created when missing, emptied after the checks
  U_BENEATH_APPEND = 'a',  // created when missing
};

// The descriptor of path (absolute, or relative to the working directory) opened below root, or
// -1 with errno: EXDEV when the path does not name a place below root (or uses ".."), ELOOP when
// a component is a symbolic link, EPERM when the file is not a regular file with one link; else
// the system's reason.
int u_open_beneath(const char* root, const char* path, u_beneath_mode mode);

// Whether opening for writing would be allowed and could succeed as far as the names go: the
// directories below root exist and are no links, and the file is missing or a regular file with
// one link. Nothing is created or changed. 0, or -1 with errno as u_open_beneath.
int u_check_beneath(const char* root, const char* path);

// The same over a list of roots separated by ':': each root is tried in turn, and the first answer
// that is not "elsewhere" (EXDEV) stands. An empty list holds no place (EXDEV).
int u_open_beneath_any(const char* roots, const char* path, u_beneath_mode mode);
int u_check_beneath_any(const char* roots, const char* path);
// A stream of u_open_beneath_any for fopen's mode "r", "w" or "a" (binary or not); null with errno
// (EPERM for any other mode).
FILE* u_fopen_beneath_any(const char* roots, const char* path, const char* mode);

// The directory that holds path below one of roots, opened the same way, and the file's name in
// it (never "." or ".."); -1 with errno as u_open_beneath. For callers that create or rename the
// file within that directory themselves.
int u_open_parent_beneath_any(const char* roots, const char* path, std::string* name);

// Confines one path on the calling thread: while a scope lives, the program's own file openers
// (u_fopen, u_read_whole_file, ReplacingFile) open that path (as u_native_path spells it), and only that one, below one of the
// roots as above, so a path checked for someone restricted cannot be swapped for a link between
// the check and the open deep inside a loader or a saver. Null roots confine nothing; an empty
// list refuses the path. Scopes nest; the innermost that names a path decides.
class u_beneath_scope {
 public:
  u_beneath_scope(const char* roots, const char* path);
  ~u_beneath_scope();
  u_beneath_scope(const u_beneath_scope&) = delete;
  u_beneath_scope& operator=(const u_beneath_scope&) = delete;

 private:
  friend const char* u_beneath_roots_for(const char* path);
  u_beneath_scope* outer_;
  bool active_;
  std::string roots_, path_;  // path_ in its native spelling
};

// The roots a live scope of this thread confines path (in its native spelling) to, or null when
// it is free.
const char* u_beneath_roots_for(const char* path);

// Confines every file the calling thread's own openers write (ReplacingFile, u_fopen for writing
// or appending) below one of the roots while it lives, whatever its path: for an action whose
// target is not known beforehand (a button a restricted script presses saves wherever the button
// saves). Null roots confine nothing. A path scope of the same thread still decides for its path.
class u_beneath_writes_scope {
 public:
  explicit u_beneath_writes_scope(const char* roots);
  ~u_beneath_writes_scope();
  u_beneath_writes_scope(const u_beneath_writes_scope&) = delete;
  u_beneath_writes_scope& operator=(const u_beneath_writes_scope&) = delete;

 private:
  friend const char* u_beneath_write_roots_for(const char* path);
  u_beneath_writes_scope* outer_;
  bool active_;
  std::string roots_;
};

// The roots a write of path (in its native spelling) is confined to on this thread: those of a
// path scope for it, else those of the innermost writes scope; null when it is free.
const char* u_beneath_write_roots_for(const char* path);

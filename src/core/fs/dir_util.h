// File and directory tests, creation of a whole directory path and removal of a directory's
// contents.
#pragma once

// Longest path u_make_dir_path accepts; a longer one is refused, never cut.
constexpr int kMakeDirPathMax = 80;
// Longest directory u_remove_dir_contents accepts.
constexpr int kRemoveDirPathMax = 260;

// True when the path (narrow, or marked wide) names an existing regular file; a null or empty
// path, a missing entry or a directory give false.
bool u_file_status(const char* path);
// True when the path names an existing directory.
bool u_dir_status(const char* path);

// Creates every missing directory of the path ("/" or "\" separated; relative paths start from
// the current directory). 0, or ERR_CANT_CREATE_DIR when a creation fails (a file in the way
// included), the volume does not answer, or the path is longer than kMakeDirPathMax characters.
[[nodiscard]] int u_make_dir_path(const char* path);

// Deletes the entries of the directory whose names match the pattern ("*" and "?" wildcards;
// "*.*" matches every name), emptying and removing sub-directories; symbolic links are removed,
// never followed. 0 also when the directory does not exist; the first failure stops the walk:
// ERR_INVALID_PARAM for an entry that vanished or a directory longer than kRemoveDirPathMax,
// ERR_DIR_IN_USE or ERR_FILE_READ_ONLY when access is denied, ERR_DIR_NOT_EMPTY, ERR_UNKNOWN.
[[nodiscard]] int u_remove_dir_contents(const char* directory, const char* pattern);

// Roots, volumes, relative forms and creation of paths. Paths use "/" (a "\" written elsewhere is
// read as a separator too); there are no drive letters, so every absolute path has the root "/".
#pragma once
#include <cstddef>

// The roots of the mounted file system as a list of zero-terminated strings ended by a second
// zero ("/" here); answers their total length without the final zero, or 0 when the list does not
// fit buffer_length bytes.
int u_logical_drives(int buffer_length, char* buffer);

// 1 and the root of the path (after leading white space) in root, or 0 and an empty root when the
// path has none (a relative path) or the root does not fit size - 1 characters.
int u_path_root(const char* path, char* root, size_t size);

// 0 when the volume of the path's root answers, else an errno-style code: 2 without a root or
// when it is missing, 23 too many open files, 13 access denied, 19 no such device, 1112 not ready.
int u_check_volume(const char* path);

// 1 and the shortest useful form of the path in text (size bytes): the file name alone when it
// lies in the current directory, else the path relative to the current directory when that is
// shorter, else the path unchanged; 0 and an empty text when the path names no file.
int u_relative_path(const char* path, char* text, size_t size);

// 0 when the directory was created, 17 when an entry of that name exists already, -1 otherwise.
int u_create_directory(const char* path);

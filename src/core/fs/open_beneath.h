// Opening a file that must lie below a directory, for callers that act for someone who may not
// reach the rest of the file system (a remote client's script). The directory is opened once and
// every component of the path below it is opened relative to the one before, never through a
// symbolic link, so swapping a component for a link while the file is opened leads nowhere; the
// opened file itself must be a regular file with one link (a hard link to a file elsewhere is
// refused), and a FIFO or a device is never waited on.
#pragma once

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

// Reading a small whole file (a setting, a calibration, a list, an archive) into memory.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// What u_read_whole_file found.
struct WholeFile {
  enum Status {
    kRead,        // the bytes are read
    kCannotOpen,  // no such file, no permission (error holds the system's number)
    kNotRegular,  // a directory, a FIFO, a device or a socket (kind names which)
    kTooLarge,    // more bytes than the limit, seen before reading or while reading
    kFailed,      // the reading itself failed (error holds the system's number)
  };
  Status status = kCannotOpen;
  int error = 0;
  const char* kind = "";  // for kNotRegular: "a directory", "a FIFO", "a device", "a socket"
  size_t limit = 0;

  explicit operator bool() const { return status == kRead; }
  // Why the file was not read, as a phrase that completes "<path>: ": "No such file or
  // directory", "a FIFO, not a regular file", "larger than 1 MiB", ...; empty when it was read.
  std::string why() const;
};

// What a file of this mode (st_mode) is, as a phrase: "a regular file", "a directory", "a FIFO",
// "a device", "a socket", "a symbolic link" or "a special file".
const char* u_file_kind(unsigned mode);

// Reads the whole file at path (narrow, or wide as u_native_path takes it) into *bytes, which
// holds nothing else afterwards. Only a regular file of at most limit bytes is read. Anything
// else is refused at once: the file is opened without blocking and looked at before any byte is
// read, so a FIFO or a terminal never waits for a writer, a device is never read without end and
// a huge (or sparse) file costs nothing. A file that grows past the limit while read is refused
// too. On refusal *bytes is empty.
WholeFile u_read_whole_file(const char* path, size_t limit, std::string* bytes);

// The same read for a reader that takes its lines from a stream: the whole file is read into
// *bytes as above, and a stream over those bytes in memory is answered (close it with fclose
// before *bytes goes). nullptr when the file was refused or could not be read (*result says why)
// or no stream could be had (kFailed).
FILE* u_open_whole_file(const char* path, size_t limit, std::string* bytes, WholeFile* result);

// For a reader that takes a larger file piece by piece: the file at path opened for reading with
// the same looks (only a regular file of at most limit bytes, opened without blocking and looked
// at before any byte is read), as a stream; nullptr with *result saying why when refused. The
// bound holds for the size seen at the open.
FILE* u_fopen_regular(const char* path, size_t limit, WholeFile* result);

// The same open for a reader that answers only an error number: a file refused for what it is
// (not a regular file, or too large) is reported in the log as "Cannot read "<path>": <why>"; a
// file that cannot be opened at all is left to the reader's caller, as a plain open leaves it.
FILE* u_fopen_reading(const char* path, size_t limit);

// The writing twin of u_fopen_regular, for a file a user or another file names (a print to a
// file, a log, a diagnostic dump): mode "w" or "a" (with "b" or not; anything else is refused
// with EINVAL). Only a regular file, or a new one, is opened: the name is looked at first, the
// file opened without blocking (a FIFO without a reader never holds the writer, a device is never
// written without end) and looked at again, and only then emptied for "w". A path confined on the
// calling thread is opened below its roots. nullptr with *result saying why when refused.
FILE* u_fopen_regular_writing(const char* path, const char* mode, WholeFile* result);

// The same open for a writer that answers only whether it could write: a file refused for what it
// is (not a regular file) is reported in the log as "Cannot write "<path>": <why>"; a file that
// cannot be opened at all is left to the writer's caller, as a plain open leaves it.
FILE* u_fopen_writing(const char* path, const char* mode);

// The bound of a reader of measured data (maps, scans, frame stacks): far above any the program
// writes, and below what a huge or sparse file would make it read.
constexpr size_t kDataFileLimit = size_t{2} << 30;
// The bound of a reader of a setting, a table or a list.
constexpr size_t kSettingsFileLimit = size_t{16} << 20;


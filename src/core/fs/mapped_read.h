// Reading a large block of a regular file through a read-only mapping, converting it on the way
// into the caller's memory. One pass over the bytes instead of read()'s copy followed by a second
// pass of conversion.
//
// A mapped file can fail under the reader in ways read() reports as errors: the file shortened by
// another process, or a page that cannot be brought in (an I/O error, a network file system that
// went away). The processor then raises SIGBUS, which would end the program. Here that signal is
// caught while (and only while) the conversion runs over the mapping of the calling thread, and
// the read answers failure instead; a SIGBUS anywhere else goes to the handling that was in place
// before (by default, the end of the process).
#pragma once
#include <cstddef>
#include <cstdint>

enum class MappedRead {
  kDone,         // all bytes converted into dst
  kUnavailable,  // nothing was done: no regular file, the range is not in the file, or the
                 // mapping could not be made; the caller reads the ordinary way
  kFailed,       // the file could not deliver the bytes; dst is partly written
};

// Receives n bytes from the mapping at src and writes them, converted, to dst.
using MappedConvert = void (*)(void* dst, const void* src, size_t n);

// Converts bytes [offset, offset + bytes) of the open file fd into dst. The file position of fd
// is not used and not moved.
MappedRead u_read_mapped(int fd, int64_t offset, size_t bytes, void* dst, MappedConvert convert);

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
  kStopped,      // asked for with `converted` only: the file's cached pages lie in pieces so small
                 // that mapping them costs more than reading them, so only the first *converted
                 // bytes are in dst and the caller reads the rest the ordinary way
};

// Receives n bytes from the mapping at src and writes them, converted, to dst.
using MappedConvert = void (*)(void* dst, const void* src, size_t n);

// Converts bytes [offset, offset + bytes) of the open file fd into dst. The file position of fd
// is not used and not moved.
//
// The mapping costs a fault for each piece the system holds the file's cached pages in: a
// folio of up to 2 MB for pages written or read ahead together, 64 KB of single pages. That is
// set by how the file was written or read before (and how fragmented memory was then), not by
// the range's size. Given `converted`, a range longer than 512 KB is first looked at over those
// bytes; when they take more faults than pieces of about 85 KB would, only they are converted
// and the answer is kStopped, since a read copies such pages faster than the mapping brings them
// in. *converted is then the number of bytes in dst (all of them for kDone).
MappedRead u_read_mapped(int fd, int64_t offset, size_t bytes, void* dst, MappedConvert convert,
                         size_t* converted = nullptr);

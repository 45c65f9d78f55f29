// What a file looked like when it was read: its size and modification time, to nanoseconds. A
// copy held in memory is reused only while both still agree, so a file rewritten within the
// same second (or touched back to its old time with a new length) is read again.
#pragma once
#include <cstdint>

struct FileStamp {
  int64_t size = -1;
  int64_t mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file the path names (narrow, or marked wide); false when it cannot be
// examined, and the stamp is then the empty one.
bool u_file_stamp(const char* path, FileStamp* stamp);

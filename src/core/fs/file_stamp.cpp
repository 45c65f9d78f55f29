/*
 * Fills a FileStamp from stat on the path's native form, resetting it first so that a failure
 * leaves the size at -1.
 */
#include "core/fs/file_stamp.h"

#include <sys/stat.h>

#include "core/fs/native_path.h"

bool u_file_stamp(const char* path, FileStamp* stamp) {
  *stamp = FileStamp{};
  char native[kNativePathMax];
  struct stat st;
  if (!u_native_path(path, native, sizeof native) || ::stat(native, &st) != 0) return false;
  stamp->size = int64_t(st.st_size);
  stamp->mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

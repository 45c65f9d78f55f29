/*
 * These queries ask the platform about its drives and memory. The free-space and table functions
 * first put a drive through the readiness check, so an empty or disconnected one is reported as a
 * failure or left out of the table. The table walks the system's list of roots until the list or
 * the text buffer ends.
 */
#include "instrument/system_queries.h"

#include <cstdio>
#include <cstring>

#include "platform/win/system_info.h"

namespace {

bool free_bytes(const char* root, uint64_t* bytes) {
  uint64_t total = 0, total_free = 0;
  return win::GetDiskFreeSpaceExA(root, bytes, &total, &total_free) != 0;
}

// Appends piece when it fits in what is left of the text.
bool append(char* text, size_t size, const char* piece) {
  const size_t used = std::strlen(text), add = std::strlen(piece);
  // The 1 is for the terminator, which the copy brings along. A piece that does not fit leaves the
  // text unchanged.
  if (used + add + 1 > size) return false;
  std::memcpy(text + used, piece, add + 1);
  return true;
}

}  // namespace

bool u_drive_ready(const char* root) {
  switch (win::GetDriveTypeA(root)) {
    case win::DRIVE_FIXED:
    case win::DRIVE_RAMDISK:
      return true;
    case win::DRIVE_REMOVABLE:
    case win::DRIVE_REMOTE:
    case win::DRIVE_CDROM: {
      // The error mode belongs to the whole process, so the old one is kept and put back after the
      // probe.
      const win::UINT old = win::SetErrorMode(win::SEM_FAILCRITICALERRORS | win::SEM_NOOPENFILEERRORBOX);
      uint64_t bytes = 0;
      const bool ok = free_bytes(root, &bytes);
      (void)win::SetErrorMode(old);
      return ok;
    }
    default:
      return false;
  }
}

int getdiskfree(const char* root, double* bytes) {
  // _getdrive counts from 1 for A, so 3 gives "C:\".
  char current[4] = {char('A' + win::_getdrive() - 1), ':', '\\', 0};
  const char* r = root && *root ? root : current;
  uint64_t n = 0;
  if (!u_drive_ready(r) || !free_bytes(r, &n)) return 1;
  if (bytes) *bytes = double(n);
  return 0;
}

int getramsize(double* bytes) {
  win::MEMORYSTATUS m;
  win::GlobalMemoryStatus(&m);
  if (bytes) *bytes = double(m.dwTotalPhys);
  return 0;
}

int u_disk_usage_text(char* text, size_t size) {
  if (!text || size == 0) return 1;
  text[0] = 0;
  char roots[512];
  const win::DWORD n = win::GetLogicalDriveStringsA(sizeof roots, roots);
  // A result above the buffer size is the size needed, and the list was not written.
  if (n == 0 || n > sizeof roots) return 1;
  if (!append(text, size, " Disk Space Available \n   MBytes   File System \n")) return 1;
  // A root such as "C:\" takes four bytes with its terminator, and an empty string ends the list.
  for (const char* r = roots; *r; r += 4) {
    if (!u_drive_ready(r)) continue;
    uint64_t bytes = 0;
    if (!free_bytes(r, &bytes)) continue;
    char line[600];
    std::snprintf(line, sizeof line, " %8.1f   %s \n", double(bytes) / 1048576.0, r);
    if (!append(text, size, line)) break;
  }
  return 0;
}

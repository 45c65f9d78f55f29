/*
 * Answers drive, free-space and memory queries from a process-wide drive table and from the host's
 * statvfs and sysconf. The drive functions hold the table's mutex for their whole run, so a query
 * sees the old table or the new one and never a mixture. SetDriveTable swaps the drives, and the
 * free-space query reads the error mode to decide whether a failure is counted as a shown box.
 */
#include "platform/win/system_info.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

namespace win {

namespace {

struct SimDrive {
  char letter;
  UINT type;
  const char* dir;
};

struct DriveTable {
  std::mutex lock;
  std::vector<SimDrive> drives{{'C', DRIVE_FIXED, "/"}};
  char current = 'C';
  UINT error_mode = 0;
  int boxes = 0;
};

DriveTable& drive_table() {
  static DriveTable s;
  return s;
}

const SimDrive* find_drive(DriveTable& s, const char* root) {
  if (!root || !std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':') return nullptr;
  // Only the root's letter is raised to upper case, so table entries must already be upper case to
  // match. "c:" finds 'C', and text after the colon is ignored.
  const char letter = char(std::toupper(static_cast<unsigned char>(root[0])));
  for (const SimDrive& d : s.drives)
    if (d.letter == letter) return &d;
  return nullptr;
}

}  // namespace

DWORD GetLogicalDriveStringsA(DWORD size, char* buffer) {
  DriveTable& s = drive_table();
  std::lock_guard<std::mutex> g(s.lock);
  const DWORD need = DWORD(s.drives.size() * 4);
  // With one drive need is 4, so the buffer must hold 5. A smaller one gets the answer 5, a
  // success 4.
  if (!buffer || size < need + 1) return need + 1;
  char* p = buffer;
  for (const SimDrive& d : s.drives) {
    *p++ = d.letter, *p++ = ':', *p++ = '\\', *p++ = 0;
  }
  *p = 0;
  return need;
}

UINT GetDriveTypeA(const char* root) {
  DriveTable& s = drive_table();
  std::lock_guard<std::mutex> g(s.lock);
  const SimDrive* d = find_drive(s, root);
  return d ? d->type : DRIVE_NO_ROOT_DIR;
}

UINT SetErrorMode(UINT mode) {
  DriveTable& s = drive_table();
  std::lock_guard<std::mutex> g(s.lock);
  const UINT old = s.error_mode;
  s.error_mode = mode;
  return old;
}

BOOL GetDiskFreeSpaceExA(const char* root, uint64_t* free_to_caller, uint64_t* total, uint64_t* total_free) {
  DriveTable& s = drive_table();
  std::lock_guard<std::mutex> g(s.lock);
  const SimDrive* d = root && *root ? find_drive(s, root) : nullptr;
  if (!root || !*root) {
    for (const SimDrive& x : s.drives)
      if (x.letter == s.current) d = &x;
  }
  struct statvfs v;
  if (!d || !d->dir || statvfs(d->dir, &v) != 0) {
    // A drive that is not in the table fails without counting a box; only a known drive that
    // cannot be queried counts.
    if (d && !(s.error_mode & SEM_FAILCRITICALERRORS)) ++s.boxes;
    return 0;
  }
  // statvfs counts blocks in f_frsize units; f_bsize stands in when that is zero.
  const uint64_t unit = v.f_frsize ? v.f_frsize : v.f_bsize;
  if (free_to_caller) *free_to_caller = uint64_t(v.f_bavail) * unit;
  if (total) *total = uint64_t(v.f_blocks) * unit;
  if (total_free) *total_free = uint64_t(v.f_bfree) * unit;
  return 1;
}

int _getdrive() {
  DriveTable& s = drive_table();
  std::lock_guard<std::mutex> g(s.lock);
  return s.current - 'A' + 1;
}

void GlobalMemoryStatus(MEMORYSTATUS* m) {
  if (!m) return;
  std::memset(m, 0, sizeof *m);
  m->dwLength = sizeof *m;
  const long pages = sysconf(_SC_PHYS_PAGES), avail = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && size > 0) m->dwTotalPhys = uint64_t(pages) * uint64_t(size);
  if (avail > 0 && size > 0) m->dwAvailPhys = uint64_t(avail) * uint64_t(size);
  // Skipped when the total is unknown, which avoids dividing by zero. With 16 GB in total and 4 GB
  // available the load is 100 - 25 = 75.
  if (m->dwTotalPhys) m->dwMemoryLoad = DWORD(100 - m->dwAvailPhys * 100 / m->dwTotalPhys);
}

void SetDriveTable(const DriveMapping* drives, int count, char current) {
  DriveTable& s = drive_table();
  std::lock_guard<std::mutex> g(s.lock);
  s.drives.clear();
  if (count <= 0 || !drives) {
    s.drives.push_back({'C', DRIVE_FIXED, "/"});
    s.current = 'C';
  } else {
    for (int k = 0; k < count; ++k) s.drives.push_back({drives[k].letter, drives[k].type, drives[k].dir});
    s.current = current;
  }
  s.boxes = 0;
}

int ErrorBoxesShown() {
  DriveTable& s = drive_table();
  std::lock_guard<std::mutex> g(s.lock);
  return s.boxes;
}

}  // namespace win

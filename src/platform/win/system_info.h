// Drives, their free space and the machine's physical memory, with the semantics the
// instrument layer's resource queries rely on. Drives are a table of roots ("C:\") standing for
// directories of this machine; by default the one fixed drive C is the root directory. A drive
// whose directory cannot be queried behaves as a drive without a medium.
#pragma once
#include <cstdint>

#include "platform/win/win_types.h"

namespace win {

enum : UINT {
  DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT_DIR = 1, DRIVE_REMOVABLE = 2, DRIVE_FIXED = 3, DRIVE_REMOTE = 4,
  DRIVE_CDROM = 5, DRIVE_RAMDISK = 6,
};
enum : UINT { SEM_FAILCRITICALERRORS = 0x0001, SEM_NOOPENFILEERRORBOX = 0x8000 };

// The roots, each followed by its string end, and a final string end; the length written
// without the final end, or the length needed when it does not fit (nothing is then written).
DWORD GetLogicalDriveStringsA(DWORD size, char* buffer);
UINT GetDriveTypeA(const char* root);
// Answers the previous mode.
UINT SetErrorMode(UINT mode);
BOOL GetDiskFreeSpaceExA(const char* root, uint64_t* free_to_caller, uint64_t* total, uint64_t* total_free);
// The current drive, 1 for A.
int _getdrive();

struct MEMORYSTATUS {
  DWORD dwLength, dwMemoryLoad;
  uint64_t dwTotalPhys, dwAvailPhys, dwTotalPageFile, dwAvailPageFile, dwTotalVirtual, dwAvailVirtual;
};
void GlobalMemoryStatus(MEMORYSTATUS* status);

// ---- the drive table (for start-up configuration and the tests)
struct DriveMapping {
  char letter;      // 'A' to 'Z'
  UINT type;        // DRIVE_*
  const char* dir;  // the directory it stands for (kept by the caller)
};
// Replaces the table (count 0 restores the default) and the current drive.
void SetDriveTable(const DriveMapping* drives, int count, char current);
// How many times an error box would have been shown: a query of a drive without a medium while
// the error mode does not suppress critical errors.
int ErrorBoxesShown();

}  // namespace win

// Queries of the machine's resources: whether a drive can be asked about, its free space, the
// physical memory, and the disk-usage table the desktop shows.
#pragma once
#include <cstddef>

// Fixed drives and RAM disks; removable, remote and CD-ROM drives only when their free space can
// be read (asked with the error boxes suppressed).
bool u_drive_ready(const char* root);
// The bytes free to the caller on a ready drive (none or empty: the current drive): 0, else 1.
int getdiskfree(const char* root, double* bytes);
// The physical memory in bytes; always 0.
int getramsize(double* bytes);
// The table of free space per ready drive, never longer than size - 1 characters: 0, or 1 when
// the drives cannot be listed or the heading does not fit.
int u_disk_usage_text(char* text, size_t size);

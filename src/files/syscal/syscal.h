// The system calibration file: a line-oriented keyword text describing one instrument system,
// read into and written from the calibration fields of a sysInfo record.
#pragma once
#include <cstddef>

#include "core/sys_info.h"

constexpr size_t kSysCalMaxFileBytes = 4u << 20;  // larger files are refused
constexpr int kSysCalMessageLimit = 10;

// Releases what the calibration fields own and puts each back to its default.
void syscal_reset(sysInfo* si);

// Reads record index (0-3) from the named file (null or empty: the default name, the computer
// name followed by "." and the record's system digit); "+DEFAULTS" resets the record; "+" and
// one entry applies that entry alone. 0 or an error number.
[[nodiscard]] int syscal_read_file(int index, const char* name);
// The same on a record of the caller's (tests, tools).
[[nodiscard]] int syscal_read_record(sysInfo* si, const char* name);

// Writes record index back as a calibration file (null or empty name: the default target in the
// configuration directory). The old file stays unless everything was written.
[[nodiscard]] int syscal_write_file(int index, const char* name);
[[nodiscard]] int syscal_write_record(const sysInfo* si, const char* name);

// One message of the current reading or writing, with the heading before the first one.
void syscal_read_msg(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void syscal_write_msg(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

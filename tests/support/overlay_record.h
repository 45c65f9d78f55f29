// An 80-byte overlay graphics command record as the outside reader tools/overlay_record.py decodes
// it: kind, row bytes, rows, extent, position, the two fixed fields, whether the unnamed bytes are
// zero and whether the image pointer is set. The reader's path comes from test_data.h.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_shell.h"
#include "test_data.h"

inline std::vector<long> overlay_record_fields(const uint8_t record[80]) {
  std::string hex;
  char two[3];
  for (int i = 0; i < 80; ++i) std::snprintf(two, sizeof two, "%02x", record[i]), hex += two;
  const std::string out = run_shell(std::string("/usr/bin/python3 ") + TS_OVERLAY_RECORD + " " + hex);
  std::vector<long> v;
  for (const char* p = out.c_str(); *p;) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p) break;
    v.push_back(n);
    p = end;
  }
  return v;
}

// The scan acquisition module's scan-data file writer, which the program's start-up installs
// (ac_vk_write_scan_file): the module's header and identity bytes as the file's records. A header
// of its own, so that start-up installs it without seeing the application's classes.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "instrument/scan/scan_acquire.h"

int app_write_scan_file(const char* path, const uint8_t* sw, const swliScanHeader* hdr, const fbmat* frames,
                        const datamat* pfn, const shortmat* contrast, const mask* msk, const shortmat* region);

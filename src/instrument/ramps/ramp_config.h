// The ramp configuration file: one line per ramp the instrument may use, with the acquisition
// conditions it is valid for; reading it into a list of specs, writing such a list, checking a
// loaded ramp against its spec and deriving a shorter or slower SWLI ramp from a loaded one.
#pragma once
#include <cstdint>

#include "instrument/ramps/ramp_entry.h"

constexpr int kRampCfgNameMax = 80;
constexpr int kRampCfgLineMax = 200;  // characters of a line, its line end counted
constexpr int kRampCfgMaxErrors = 20;

struct rampSpec {
  int32_t rampType;      // 0 SWLI, 1 PMI, 17 BTW
  int32_t wavelenSelect; // BTW filter 1-4, else 0
  char fileName[kRampCfgNameMax + 1];
  float scanLen;
  float cameraRate;
  int32_t cameraInterlace;
  int32_t grabSkip;
  float fringesPerFrame;
  float rampSlope;
  float objMag;
  float scanCal;
  int32_t hide;
};
using rampCfgEntry = rampSpec;

// The file's comment header (title line excluded) and the sample line shown with a file that
// holds no usable spec.
extern const char* const kRampCfgDescription;
extern const char* const kRampCfgSample;

// Reads the file into *specs (dm_alloc, the caller frees with dm_free) and *count. *specs must
// be given empty; on failure nothing is handed over.
[[nodiscard]] int rr_read_ramp_cfg_file(const char* path, rampSpec** specs, int32_t* count);
// Writes the list through the file replacer: ERR_CANT_OPEN_FILE when the file cannot be made or
// is refused (no regular file, no write permission), ERR_CANT_WRITE_FILE when a write, the flush,
// the close or the rename fails (the old file then stays as it was); each failure is logged.
[[nodiscard]] int rr_write_ramp_cfg_file(const char* path, const rampSpec* specs, int32_t count);
// 0 when the entry's header agrees with its configuration line, else ERR_INVALID_PARAM with the mismatch.
[[nodiscard]] int rr_check_ramp_spec(const rampSpec* spec, const rampInfo* entry);
// Fills the empty derived entry from the loaded SWLI base entry under its configuration line's conditions.
[[nodiscard]] int rr_derive_ramp(const rampInfo* base, rampInfo* derived, const rampSpec* spec);
// Resamples the base points over the centred part of the trigger window that a scan of
// new_scan_len uses; scales the derived sample clock and sets its scan length.
int rr_resample_ramp(const rr_ramp_hdr_t* bh, const uint16_t* bp, rr_ramp_hdr_t* dh, uint16_t* dp,
                     double new_scan_len);

// The same operations under the names the instrument layer calls them by.
[[nodiscard]] inline int rr_read_ramp_config(const char* path, rampCfgEntry** e, int32_t* n) {
  return rr_read_ramp_cfg_file(path, e, n);
}
[[nodiscard]] inline int rr_write_ramp_config_file(const char* path, const rampCfgEntry* e,
                                                   int32_t n) {
  return rr_write_ramp_cfg_file(path, e, n);
}
[[nodiscard]] inline int rr_check_ramp_config(const rampCfgEntry* e, const rampInfo* r) {
  return rr_check_ramp_spec(e, r);
}

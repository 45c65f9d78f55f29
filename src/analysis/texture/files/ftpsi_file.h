// The acquisition data file of the wavelength-tuning instruments: a 4096-byte little-endian
// header, then the raw frames of all buckets, the mask, the camera pedestal, the per-frame timing,
// phase and intensity, the monitor phase and the raw wave-monitor sensor samples.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/records.h"
#include "files/data_file/data_file_header.h"

constexpr uint32_t kFtpsiMagic = 0x0C37A5B0;
constexpr int32_t kFtpsiFormat = 1;
constexpr int32_t kFtpsiHeaderBytes = 4096;
// The wave-monitor data attributes travel as an opaque block of this size.
constexpr int32_t kWmDataAttrBytes = 1736;

// One raw wave-monitor reading: four channel values.
struct wmSensorSample {
  int16_t ch[4];
};
static_assert(sizeof(wmSensorSample) == 8);
using wm_sensor_ary = counted_array<wmSensorSample>;

// One loaded acquisition.
struct ftpsiAcqData {
  uint8_t wm_attr[kWmDataAttrBytes];
  fbmat frames;
  mask msk;
  floatmat cam_ped;
  int_ary vsync_time;
  dbl_ary phase_per_fr;
  dbl_ary inten_per_fr;
  dbl_ary phase;
  wm_sensor_ary wm_sensors;
};

// Zeroes the eight records (the attributes block is left alone). 0.
int ac_ftpsi_data_init(ftpsiAcqData* d);
// Releases every buffer of the acquisition and zeroes the records' headers. 0.
int ac_ftpsi_data_free(ftpsiAcqData* d);

// Every optional argument may be null; a record without a buffer counts as not given. The file
// is replaced whole (written to a temporary file and renamed), so a failed write leaves any
// earlier file in place. ERR_INVALID_PARAM (no frames, or a file larger than its 32-bit offsets
// can describe), ERR_IMPROPER_WINDOW, ERR_WINDOWS_MISMATCHED (mask or pedestal not covering the
// frames' window; checked before the file is created), ERR_NO_MEM, ERR_CANT_CREATE_FILE,
// ERR_CANT_WRITE_FILE.
[[nodiscard]] int ac_ftpsi_write_data_file(const char* path, const swinfo* sw, const uint8_t* wm_attr,
                                           const fbmat* frames, const mask* msk, const floatmat* cam_ped,
                                           const int_ary* vsync, const dbl_ary* phase_per_fr,
                                           const dbl_ary* inten_per_fr, const dbl_ary* phase,
                                           const wm_sensor_ary* sensors);
// Reads what is asked for (null: not asked). Every size and count of the header is checked
// against the file's length before anything is allocated. ERR_CANT_OPEN_FILE, ERR_PREMATURE_EOF,
// ERR_NOT_A_DATA_FILE, ERR_CORRUPT_DATA_FILE, ERR_NO_DATA, ERR_NO_MEM. On a failure after the
// window check the frames, mask and pedestal given are released; arrays already read stay.
[[nodiscard]] int ac_ftpsi_read_data_file(const char* path, uint8_t* header, swinfo* sw, uint8_t* wm_attr,
                                          fbmat* frames, mask* msk, floatmat* cam_ped, int_ary* vsync,
                                          dbl_ary* phase_per_fr, dbl_ary* inten_per_fr, dbl_ary* phase,
                                          wm_sensor_ary* sensors);
// The frames' window and bucket count a header read by ac_ftpsi_read_data_file names, so that a
// reader can refuse a file before anything of it is allocated.
void ac_ftpsi_header_extent(const uint8_t* header, windowInfo* window, int32_t* buckets);
// Writes size / elem_size elements (nothing when data is null). 0 or ERR_CANT_WRITE_FILE.
[[nodiscard]] int ac_ftpsi_write_block(FILE* f, int32_t size, int32_t elem_size, const void* data);

// The camera's dead and stuck pixels: blocks of pixels per camera configuration (mode slot,
// subsampling, frame size, frame rate) read from the bad-pixel file "bpix_<serial>.dat" of the
// configuration directory or taken from the calibration's short list, a process-wide mask of the
// acquisition frame built from the block of the current mode (bad pixels outside, value 0; the
// others inside, value 2), and the correction that overwrites the bad pixels of grabbed frames.
//
// The file is untrusted: at most 100 blocks of at most 8192 pixels each and lines of at most 100
// characters are accepted; anything beyond is refused with ERR_CB_FILE_INVALID and a message
// naming the line, never stored past those bounds.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"

constexpr int kCbMaxBlocks = 100;
constexpr int kCbMaxPixels = 8192;
constexpr int kCbMaxLine = 100;
constexpr size_t kCbPathBytes = 261;      // a path of at most 260 characters and its zero
constexpr size_t kCbMessageBytes = 1024;  // room for every message the reader composes

// One camera configuration's bad pixels (x, y, z = 0), after loading sorted by x then y, each
// (x, y) once. The pixel list is owned (dm_free_slice).
struct cbBadInfo {
  int32_t grabMode;
  int32_t grabUnder;
  int16_t grabWidth, grabHeight;
  float grabRate;
  slice pixels;
};

// name: badPixelFileName when set and not empty, else "bpix_<sysSerial>.dat"; path: the
// configuration directory, a separator and the name. Each buffer kCbPathBytes (any may be null).
// ERR_INVALID_PARAM without a configuration directory, or when the path would not fit.
int gen_bad_pix_filename(char* name, char* dir, char* path, const sysInfo* si);

// Reads the blocks of a bad-pixel file into blocks (kCbMaxBlocks entries, empty on entry; the
// caller frees their pixel lists whatever the result). *count receives the blocks read; message
// (kCbMessageBytes, or null) the reason of a failure. ERR_INVALID_PARAM for a null or empty path
// or a null array, ERR_CANT_OPEN_FILE, ERR_CB_FILE_INVALID.
int cb_read_bad_pix_file(const char* path, cbBadInfo* blocks, int32_t* count, char* message);
// Writes count blocks in the file's format. ERR_INVALID_PARAM, ERR_CANT_OPEN_FILE.
int cb_write_bad_pix_file(const char* path, const cbBadInfo* blocks, int32_t count);
// Sorts a block's pixels by x then y and keeps the first of equal pairs.
void cb_sort_block(cbBadInfo* block);

// Loads the file (badPixelFileFlag set) or the calibration's list (which then sets the flag) into
// badPixelInfo and badPixelCount, releasing what was loaded before. Without either, nothing.
int cb_load_bad_pix_file(sysInfo* si);
// The index of the block of the current acquisition mode (-1 on failure): the calibration's
// list is block 0; else mode, subsampling and size equal and the rate within 0.02.
int cb_mgr_get_bad_info_index(const sysInfo* si, int32_t* index);
// Builds (or keeps) the bad-pixel mask of the current acquisition mode; on failure none.
int cb_load_bad_pixels(sysInfo* si);
// The mask while it is valid, else null.
const mask* cb_get_bad_pixel_mat();
// Overwrites the bad pixels inside the record's window in its first frame with value (negative:
// full scale 2^elem_res - 1, or the acmat's range).
int cb_fix_fb_pixels(const sysInfo* si, fbmat* fb, int32_t value);
int cb_fix_ac_pixels(const sysInfo* si, acmat* ac, int32_t value);
// Releases the blocks and the mask.
void cb_free_bad_pixels(sysInfo* si);

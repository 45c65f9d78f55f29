// The white-light scan file (".swl"): a 2000-byte header carrying the frame window, the section
// offsets and the acquisition block, then the frame queue and the optional peak-frame, contrast,
// mask and dispersion-region sections. The magic number is stored big-endian; the current layout
// (4) and layout 3 are little-endian otherwise, layouts 1 and 2 big-endian throughout. The writer
// writes layout 4; the reader takes all four and answers each in the form of layout 4.
//
// The records below keep every field at its byte offset in the file (the static asserts hold them
// there), but they are never copied to disk as raw memory: one field table encodes, decodes and
// prints them in either byte order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/records.h"
#include "files/data_file/data_file_header.h"

constexpr uint32_t kSwlMagic1 = 0x0B57959E;
constexpr uint32_t kSwlMagic2 = 0x0B57959F;
constexpr uint32_t kSwlMagic3 = 0x0B5795A0;
constexpr uint32_t kSwlMagic4 = 0x0B5795A1;
constexpr int32_t kSwlHeaderBytes = 2000;
constexpr int32_t kSwlInfoOffset = 568;
constexpr int32_t kSwlInfoBytes = 1112;

// The acquisition block, at file offset 568 of layouts 3 and 4.
struct swliInfo {
  int32_t source;
  uint8_t spare_4[80];
  int32_t sys_type, sys_board, sys_serial, inst_id;
  uint8_t spare_100[80];
  int32_t time_stamp;
  uint8_t spare_184[80];
  int32_t camera_width, camera_height;
  float pixel_width, pixel_height, lateral_res;
  uint8_t spare_284[76];
  float obj_mag;
  char obj_name[12];
  char lot_num[40];
  char part_num[40];
  char part_ser_num[40];
  char comment[84];
  uint8_t spare_580[80];
  float wavelength_mean, wavelength_band, intf_scale_factor;
  int32_t sign;
  float scan_length;
  int32_t motor_scan, n_frames;
  float fringes_per_frame, pifoc_gain, ramp_scan_cal, sys_scan_cal, slow_ramp_scaler, light_level_pct;
  int32_t num_disper;
  uint8_t spare_716[396];
};
static_assert(sizeof(swliInfo) == kSwlInfoBytes);
static_assert(offsetof(swliInfo, comment) == 496 && offsetof(swliInfo, num_disper) == 712);

// The header of layout 4 (layout 3 answers its packed section as pfn_offs and pfn_size and
// repeats them in contrast_offs and contrast_size). magic_number holds the number, not its bytes.
struct swliHeader {
  uint32_t magic_number;
  int32_t hdr_format, hdr_size, sw_type;
  char sw_date[32];
  int32_t sw_maj_vers, sw_min_vers, sw_bug_vers;
  uint8_t spare_60[64];
  int32_t window_x, window_y, window_width, window_height;
  uint8_t spare_140[60];
  int32_t pxfbuf_offs, pxfbuf_size, pxfbuf_qsize, pxfbuf_elem_size, pxfbuf_elem_res;
  uint8_t spare_220[80];
  int32_t pfn_offs, pfn_size, contrast_offs, contrast_size;
  uint8_t spare_316[72];
  int32_t mask_offs, mask_size, mask_bits;
  uint8_t spare_400[80];
  int32_t disp_rgn_map_offs, disp_rgn_map_size;
  uint8_t spare_488[80];
  swliInfo info;
  uint8_t spare_1680[320];
};
static_assert(sizeof(swliHeader) == kSwlHeaderBytes);
static_assert(offsetof(swliHeader, pxfbuf_offs) == 200 && offsetof(swliHeader, disp_rgn_map_offs) == 480);
static_assert(offsetof(swliHeader, info) == kSwlInfoOffset);

// Writes a layout-4 file. The frame queue is required (ERR_INVALID_PARAM without a buffer); each
// map is optional and one without a buffer counts as absent. The peak-frame and contrast maps
// must have the frame window, the mask and the region map that window or one containing it.
// The file goes through the file replacer without its flush to the disk. A failed write, a close
// that fails, a full disk or a killed program still leave the old file whole, and every such
// failure is answered (ERR_CANT_WRITE_FILE). The flush would add one guarantee: that a power loss
// or a crash of the system itself in the seconds before its own write-back cannot leave the file
// empty or cut short (a file system that does not write a renamed file's data before the rename
// may). A scan is large and saved on every measurement, and the flush costs about as much again
// as the write (far more on a disk busy with other work); a measurement lost that way is one
// taken in the last seconds before the system went down, and is measured again.
[[nodiscard]] int ac_swli_write_data_file(const char* path, const swinfo* sw, const swliInfo* info,
                                          const fbmat* frames, const datamat* pfn, const shortmat* contrast,
                                          const mask* msk, const shortmat* region);

// Reads any layout. Each record given is filled; each map given is freed first and, when the file
// holds its section, allocated with the frame window and filled (layouts 1 and 2 leave the mask
// and the region map untouched). A failure leaves every map given empty; the header and the
// information block are written only on success (the header for layouts 3 and 4 only).
[[nodiscard]] int ac_swli_read_data_file(const char* path, swliHeader* hdr, swinfo* sw, swliInfo* info,
                                         fbmat* frames, datamat* pfn, shortmat* contrast, mask* msk,
                                         shortmat* region);

// The per-layout readers behind ac_swli_read_data_file. Layouts 1 to 3 answer their packed
// peak-frame/contrast section, unsplit, in `pfn` and ignore `contrast`; layouts 1 and 2 answer
// their old information block converted to swliInfo and never write `hdr`, `msk` or `region`.
[[nodiscard]] int ac_swli_read_data_file_old1(const char* path, swliHeader* hdr, swinfo* sw, swliInfo* info,
                                              fbmat* frames, datamat* pfn, shortmat* contrast, mask* msk,
                                              shortmat* region);
[[nodiscard]] int ac_swli_read_data_file_old2(const char* path, swliHeader* hdr, swinfo* sw, swliInfo* info,
                                              fbmat* frames, datamat* pfn, shortmat* contrast, mask* msk,
                                              shortmat* region);
[[nodiscard]] int ac_swli_read_data_file_old3(const char* path, swliHeader* hdr, swinfo* sw, swliInfo* info,
                                              fbmat* frames, datamat* pfn, shortmat* contrast, mask* msk,
                                              shortmat* region);
[[nodiscard]] int ac_swli_read_data_file_old4(const char* path, swliHeader* hdr, swinfo* sw, swliInfo* info,
                                              fbmat* frames, datamat* pfn, shortmat* contrast, mask* msk,
                                              shortmat* region);

// The two consistency checks; each clears the message (msg may be null) and answers the first
// failure in the order of its tests, with its explanation in the message.
int ac_swli_check_info(const swliInfo* info, char* msg, size_t msg_size);
int ac_swli_check_matrices(const swliInfo* info, const fbmat* frames, const datamat* pfn,
                           const shortmat* contrast, const mask* msk, const shortmat* region, bool strict,
                           char* msg, size_t msg_size);

// One line per header field in file order, with its first and last byte counted from 1; a null
// header prints a zero one.
void ac_swli_print_header(const swliHeader* hdr, FILE* out);

// The data-file header: the software record, the header record of a data set and the file header
// that carries both at the start of every data set of a binary data file.
//
// On disk the file header is a byte-exact image described by one field table (name, file offset,
// element type, count, byte order). Most numeric fields are big-endian; a block of later fields is
// stored little-endian. The in-memory records below keep the fields in file order but are padded
// as the compiler likes: nothing ever copies them to disk as raw memory.
#pragma once
#include <cstddef>
#include <cstdint>

struct swVersion {
  int16_t maj, min, bug;
};

// The software that wrote a file: 0 not identified, 1 Tessaray, 2 TessaBasic, 3 probix.
struct swinfo {
  int16_t type;
  char date[30];  // build date in ctime form without the new-line
  swVersion vers;
};

struct dfCoords {
  float x_pos, y_pos, z_pos, x_rot, y_rot, z_rot;
};

// The header record of a data set (file offsets 76 to 4095). Reserved areas are kept so that a
// header read and written again keeps every byte it had.
struct dfAttr {
  int32_t time_stamp;
  char comment[82];
  int16_t source;
  float intf_scale_factor;
  float wavelength_in;
  float num_aperture;
  float obliquity_factor;
  float magnification;
  float lateral_res;
  int16_t acq_type;
  int16_t intens_avg_cnt;
  int16_t ramp_cal;
  int16_t sfac_limit;
  int16_t ramp_gain;
  float part_thickness;
  int16_t sw_llc;
  float target_range;
  int16_t rad_crv_measure_seq;
  int32_t min_mod;
  int32_t min_mod_count;
  int16_t phase_res;
  int32_t min_area;
  int16_t discon_action;
  float discon_filter;
  int16_t connect_order;
  int16_t sign;
  int16_t camera_width;
  int16_t camera_height;
  int16_t sys_type;
  int16_t sys_board;
  int16_t sys_serial;
  int16_t inst_id;
  char obj_name[12];
  char part_name[40];
  int16_t codev_type;
  int16_t phase_avg_cnt;
  int16_t sub_sys_err;
  uint8_t reserved_304[16];
  char part_ser_num[40];
  float refractive_index;
  int16_t rem_tilt_bias;
  int16_t rem_fringes;
  int32_t max_area;
  int16_t setup_type;
  int16_t wrapped;
  float pre_connect_filter;
  float wavelength_in_2;
  int16_t wavelength_fold;
  float wavelength_in_1;
  float wavelength_in_3;
  float wavelength_in_4;
  char wavelen_select[8];
  int16_t fda_res;
  char scan_descr[20];
  int16_t n_fiducials_a;
  float fiducials_a[14];
  float pixel_width;
  float pixel_height;
  float exit_pupil_diam;
  float light_level_pct;
  uint32_t coords_state;
  dfCoords coords;
  int16_t coherence_mode;
  int16_t surface_filter;
  char sys_err_file_name[28];
  char zoom_descr[8];
  float ftp_wedge_x;
  float ftp_wedge_y;
  float ftp_thickness;
  int16_t ftp_sel_1;
  uint8_t reserved_584[2];
  int16_t ftp_sel_2;
  int16_t ftp_sel_3;
  char ftp_material_a[24];
  char ftp_material_b[24];
  int16_t ftp_sel_4;
  uint8_t reserved_640[2];
  float ftp_mag_value_a;
  float ftp_mag_value_b;
  int16_t sph_distortion_correction;
  uint8_t reserved_652[2];
  float part_na;
  float part_radius;
  float cal_na;
  float cal_radius;
  int16_t surface_type;
  uint8_t reserved_672[2];
  float z_position;
  float rad_crv_value_a;
  float rad_crv_value_b;
  float rad_crv_foc_cal_factor;
  float rad_crv_pwr_cal_factor;
  float ftp_result_1;
  float ftp_result_2;
  float ftp_result_3;
  float ftp_result_4;
  float min_mod_pct;
  int32_t mod_full_scale;
  int16_t ring_spot_mode;
  uint8_t reserved_720;
  uint8_t rc_part_orientation;
  float rc_part_distance;
  float rc_part_angle;
  float rc_part_diameter;
  int16_t rem_fringes_mode;
  uint8_t reserved_736;
  uint8_t ftpsi_phase_res;
  int16_t wm_acq_num_frames;
  uint8_t reserved_740[6];
  float wm_acq_tune_range;
  uint8_t reserved_750[48];
  int32_t sys_serial2;
  float efi_sigma_center;
  float efi_sigma_alias;
  float efi_sigma_main_peak;
  uint8_t scan_direction;
  uint8_t reserved_815;
  int16_t fda_prefilter_mode;
  uint8_t reserved_818[4];
  float ftpsi_res_factor;
  uint8_t reserved_826[8];
  // The extension of format 3 (file offsets 834 to 4095).
  uint8_t reserved_834[4];
  int16_t films_mode;
  int16_t films_btm_top_refl_ratio_filter;
  float films_coherence_obliquity_correction;
  float films_index_of_refraction;
  float films_min_mod;
  float films_min_thickness;
  float films_max_thickness;
  float films_min_refl_ratio;
  float films_max_refl_ratio;
  char films_sys_char_file[28];
  int16_t attr_format;  // 3 after a format-3 header was read
  int16_t merit_mode;
  int16_t films_high2g_processing;
  char films_anti_vib_cal_file[28];
  uint8_t reserved_932[2];
  float films_fringe_remove_pct;
  uint8_t reserved_938[60];
  // The asphere results of a measurement (lengths in millimetres, percentages in percent).
  float asph_zones;
  float asph_rv;
  float asph_v_offset;
  float reserved_1010;
  float asph_r0;
  float reserved_1018;
  float asph_r0_opt_code;  // the older form of the optimisation: 1 all, 2 X slice, 3 Y slice
  float reserved_1026;
  float asph_surf_outer_pct;
  float asph_optimized_r0;
  int16_t intens_field_flat;
  char intens_dark_ref_file[42];
  char intens_sys_err_file[42];
  uint8_t reserved_1124[2];
  float asph_eq_r0;
  float asph_eq_k;
  float asph_eq_coef[21];
  int32_t awm_valid;
  float awm_vacuum_wavelength;
  float awm_air_wavelength;
  float awm_air_temperature;
  float awm_air_pressure;
  float awm_air_rel_humidity;
  float awm_air_quality;
  float awm_input_power;
  int32_t asph_optimizations;      // 0 none, 1 R0, 2 K, 3 R0 and K
  int32_t asph_optimization_mode;  // 0 all, 1 X slice, 2 Y slice
  float asph_optimized_k;
  uint8_t reserved_1262[2];
  int16_t n_fiducials_b;
  float fiducials_b[14];
  uint8_t reserved_1322[2];
  int16_t n_fiducials_c;
  float fiducials_c[14];
  uint8_t reserved_1382[2];
  int16_t n_fiducials_d;
  float fiducials_d[14];
  float enc_zoom;
  float asph_max_distortion;
  float asph_distortion_uncert;
  // The calibration markers of a wavelength-tuning measurement, x then y of each point, rows
  // counted as on the camera.
  int16_t n_tst_cal_markers;
  float tst_cal_markers[14];
  int16_t n_ref_cal_markers;
  float ref_cal_markers[14];
  uint8_t reserved_1570[2526];
  // Not in the file image: the code of the intensity a data set holds (0 or 101 a single
  // surface's, 201 a full and 202 an empty cavity's, from the intensity table). The file has one
  // surface-type field; a set written without a map carries this code there.
  int16_t intens_surface_type;
};

// The whole file header of one data set, as one record.
struct dfFileHeader {
  uint32_t magic_number;
  int16_t header_format;
  int32_t header_size;
  swinfo sw;
  int16_t ac_org_x, ac_org_y, ac_width, ac_height, ac_n_buckets, ac_range;
  int32_t ac_n_bytes;
  int16_t cn_org_x, cn_org_y, cn_width, cn_height;
  int32_t cn_n_bytes;
  dfAttr attr;
};

constexpr uint32_t kDfMagic1 = 0x881B036F;
constexpr uint32_t kDfMagic2 = 0x881B0370;
constexpr uint32_t kDfMagic3 = 0x881B0371;
constexpr uint32_t kDfNoMagic = 0xFFFFFFFF;
constexpr int32_t kDfHeaderSize12 = 834;
constexpr int32_t kDfHeaderSize3 = 4096;
constexpr int32_t kDfHeadBytes = 76;  // magic to cn_n_bytes: the file offset of dfAttr
constexpr int32_t kDfExtensionStart = 838;  // first byte whose content selects format 3

// ---- the field table --------------------------------------------------------------------------

enum class dfType : uint8_t { I16, I32, U32, F32, TEXT, BYTE };
enum class dfOrder : uint8_t { NONE, BE, LE };

struct dfField {
  const char* name;  // the key name; null for reserved areas
  uint16_t file_offset;
  uint16_t mem_offset;  // within dfFileHeader
  uint16_t count;  // elements; text and byte fields count bytes
  dfType type;
  dfOrder order;
};

// The table in file order; it covers every byte from 0 to 4095 exactly once.
const dfField* df_header_fields(int* count);
// A named field of the table, or null.
const dfField* df_find_header_field(const char* name);
int df_field_elem_size(dfType t);

// ---- the four header operations ---------------------------------------------------------------

// The magic a header record is written with; kDfNoMagic for a null record.
uint32_t df_header_magic(const dfAttr* attr);
// Header size for a magic, or 0 when the magic is none of the three.
int32_t df_header_size_for_magic(uint32_t magic);
// Reverses, in place, every field whose file byte order differs from the host's. Applied once
// it turns host order into file order; applied again it turns it back.
void df_swap_header(dfFileHeader* h);
// Lays the fields out at their file offsets. The buffer holds 4096 bytes; formats 1 and 2 use the
// first 834.
void df_pack_header(const dfFileHeader* h, uint8_t* buffer);
// The reverse of df_pack_header for a header of the size the magic selects; every field beyond
// that size reads as zero.
void df_unpack_header(const uint8_t* buffer, uint32_t magic, dfFileHeader* h);

// ---- composite steps --------------------------------------------------------------------------

struct acmat;
struct datamat;

// A record with a null element pointer counts as absent: such a pointer is cleared. False when
// neither record is left.
bool df_records_present(const acmat** ac, const datamat** dm);

// Builds the file header for writing: zeros, the software record, the intensity and phase
// windows with their byte counts, the header record and the format chosen from it. Records with
// a null element pointer count as absent.
void df_fill_file_header(dfFileHeader* h, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                         const datamat* dm);
// File image of a host-order header; answers the bytes to write (834 or 4096).
int32_t df_encode_header(const dfFileHeader* h, uint8_t* buffer);
// Host-order header from a file image of the size the magic selects; sets attr_format to 3 after
// a 4096-byte header.
void df_decode_header(const uint8_t* buffer, uint32_t magic, dfFileHeader* h);

// Phase counts per fringe: 131072 for phase_res 2, 32768 for 1, 4096 for any other value.
int32_t df_counts_per_fringe(int16_t phase_res);

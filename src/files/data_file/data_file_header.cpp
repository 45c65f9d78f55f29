/*
 * Translates the data-file header between its record in memory and its byte image on disk, driven
 * by one table that gives each row's file offset, place in dfFileHeader, element type and byte
 * order. To write, df_fill_file_header picks the format and sets the block sizes, then
 * df_encode_header swaps a copy to file order and packs it. To read, the magic comes first because
 * it decides how many bytes the header has, then df_decode_header unpacks those bytes and swaps
 * them to host order. The table is checked at compile time and constant afterwards, so the
 * functions share no state that changes.
 */
#include "files/data_file/data_file_header.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/map/acquisition_math.h"
#include "core/records.h"
#include "core/text/byte_order.h"

namespace {

// Size in the file of one element, not of the whole row. Types of size 1 are the ones that need no
// byte order, a link that table_is_exact enforces.
constexpr int elem_size(dfType t) {
  switch (t) {
    case dfType::I16: return 2;
    case dfType::I32:
    case dfType::U32:
    case dfType::F32: return 4;
    case dfType::TEXT:
    case dfType::BYTE: return 1;
  }
  // Reached only by a value outside the listed types, for instance one cast from an integer and
  // passed to df_field_elem_size. Callers that divide by the result must rule out 0.
  return 0;
}

// One row of the table as written below, with what the compiler knows of the member, so that the
// table can be checked against the records before anything runs.
struct Entry {
  // The part that outlives the compile-time check: kFields copies it and leaves the two sizes
  // below behind.
  dfField field;
  // Size of the whole member, arrays included. The element count in field comes from a division
  // that drops any remainder, and comparing against this size exposes the loss.
  size_t member_bytes;
  // Size of one element once all array extents are stripped: a float[14] gives 56 for member_bytes
  // and 4 here.
  size_t member_elem;
};

// Names a member without needing an object, which is allowed because it is used only inside sizeof
// and decltype, where nothing is evaluated. It accepts nested paths such as sw.vers.maj.
#define TS_MEMBER(m) std::declval<dfFileHeader&>().m
// Takes the element count from the member's own size, so a row never states it. The fiducials_a
// row spans file bytes 430 to 485, 56 bytes, and as F32 that makes a count of 14. A changed array
// length in the record therefore changes the row's length and makes the next row's offset fail the
// check.
#define TS_FIELD(name, off, member, type, order)                                                 \
  Entry {                                                                                        \
    {name, off, uint16_t(offsetof(dfFileHeader, member)),                                        \
     uint16_t(sizeof(TS_MEMBER(member)) / elem_size(dfType::type)), dfType::type, dfOrder::order}, \
        sizeof(TS_MEMBER(member)), sizeof(std::remove_all_extents_t<decltype(TS_MEMBER(member))>) \
  }
// A null name hides the row from df_find_header_field, but the row is still packed, unpacked and,
// if it has a byte order, swapped. Reserved bytes that are read thus stay in the record and are
// written back.
#define TS_RESERVED(off, member, type, order) TS_FIELD(nullptr, off, member, type, order)

// Rows must stay in ascending file order without gaps, because df_unpack_header stops at the first
// row that does not fit. Offsets follow the file, not C++ alignment: header_size is a 32-bit value
// at offset 6. Byte order is a property of the single row and can change between neighbours, as at
// rem_fringes_mode (BE) after rc_part_diameter (LE), so take it from the file layout and not from
// the rows around it.
constexpr Entry kEntries[] = {
    TS_FIELD("magic_number", 0, magic_number, U32, BE),
    TS_FIELD("header_format", 4, header_format, I16, BE),
    TS_FIELD("header_size", 6, header_size, I32, BE),
    TS_FIELD("swinfo.type", 10, sw.type, I16, BE),
    TS_FIELD("swinfo.date", 12, sw.date, TEXT, NONE),
    TS_FIELD("swinfo.vers.maj", 42, sw.vers.maj, I16, BE),
    TS_FIELD("swinfo.vers.min", 44, sw.vers.min, I16, BE),
    TS_FIELD("swinfo.vers.bug", 46, sw.vers.bug, I16, BE),
    TS_FIELD("ac_org_x", 48, ac_org_x, I16, BE),
    TS_FIELD("ac_org_y", 50, ac_org_y, I16, BE),
    TS_FIELD("ac_width", 52, ac_width, I16, BE),
    TS_FIELD("ac_height", 54, ac_height, I16, BE),
    TS_FIELD("ac_n_buckets", 56, ac_n_buckets, I16, BE),
    TS_FIELD("ac_range", 58, ac_range, I16, BE),
    TS_FIELD("ac_n_bytes", 60, ac_n_bytes, I32, BE),
    TS_FIELD("cn_org_x", 64, cn_org_x, I16, BE),
    TS_FIELD("cn_org_y", 66, cn_org_y, I16, BE),
    TS_FIELD("cn_width", 68, cn_width, I16, BE),
    TS_FIELD("cn_height", 70, cn_height, I16, BE),
    TS_FIELD("cn_n_bytes", 72, cn_n_bytes, I32, BE),
    TS_FIELD("time_stamp", 76, attr.time_stamp, I32, BE),
    TS_FIELD("comment", 80, attr.comment, TEXT, NONE),
    TS_FIELD("source", 162, attr.source, I16, BE),
    TS_FIELD("intf_scale_factor", 164, attr.intf_scale_factor, F32, BE),
    TS_FIELD("wavelength_in", 168, attr.wavelength_in, F32, BE),
    TS_FIELD("num_aperture", 172, attr.num_aperture, F32, BE),
    TS_FIELD("obliquity_factor", 176, attr.obliquity_factor, F32, BE),
    TS_FIELD("magnification", 180, attr.magnification, F32, BE),
    TS_FIELD("lateral_res", 184, attr.lateral_res, F32, BE),
    TS_FIELD("acq_type", 188, attr.acq_type, I16, BE),
    TS_FIELD("intens_avg_cnt", 190, attr.intens_avg_cnt, I16, BE),
    TS_FIELD("ramp_cal", 192, attr.ramp_cal, I16, BE),
    TS_FIELD("sfac_limit", 194, attr.sfac_limit, I16, BE),
    TS_FIELD("ramp_gain", 196, attr.ramp_gain, I16, BE),
    TS_FIELD("part_thickness", 198, attr.part_thickness, F32, BE),
    TS_FIELD("sw_llc", 202, attr.sw_llc, I16, BE),
    TS_FIELD("target_range", 204, attr.target_range, F32, BE),
    TS_FIELD("rad_crv_measure_seq", 208, attr.rad_crv_measure_seq, I16, LE),
    TS_FIELD("min_mod", 210, attr.min_mod, I32, BE),
    TS_FIELD("min_mod_count", 214, attr.min_mod_count, I32, BE),
    TS_FIELD("phase_res", 218, attr.phase_res, I16, BE),
    TS_FIELD("min_area", 220, attr.min_area, I32, BE),
    TS_FIELD("discon_action", 224, attr.discon_action, I16, BE),
    TS_FIELD("discon_filter", 226, attr.discon_filter, F32, BE),
    TS_FIELD("connect_order", 230, attr.connect_order, I16, BE),
    TS_FIELD("sign", 232, attr.sign, I16, BE),
    TS_FIELD("camera_width", 234, attr.camera_width, I16, BE),
    TS_FIELD("camera_height", 236, attr.camera_height, I16, BE),
    TS_FIELD("sys_type", 238, attr.sys_type, I16, BE),
    TS_FIELD("sys_board", 240, attr.sys_board, I16, BE),
    TS_FIELD("sys_serial", 242, attr.sys_serial, I16, BE),
    TS_FIELD("inst_id", 244, attr.inst_id, I16, BE),
    TS_FIELD("obj_name", 246, attr.obj_name, TEXT, NONE),
    TS_FIELD("part_name", 258, attr.part_name, TEXT, NONE),
    TS_FIELD("codev_type", 298, attr.codev_type, I16, BE),
    TS_FIELD("phase_avg_cnt", 300, attr.phase_avg_cnt, I16, BE),
    TS_FIELD("sub_sys_err", 302, attr.sub_sys_err, I16, BE),
    TS_RESERVED(304, attr.reserved_304, BYTE, NONE),
    TS_FIELD("part_ser_num", 320, attr.part_ser_num, TEXT, NONE),
    TS_FIELD("refractive_index", 360, attr.refractive_index, F32, BE),
    TS_FIELD("rem_tilt_bias", 364, attr.rem_tilt_bias, I16, BE),
    TS_FIELD("rem_fringes", 366, attr.rem_fringes, I16, BE),
    TS_FIELD("max_area", 368, attr.max_area, I32, BE),
    TS_FIELD("setup_type", 372, attr.setup_type, I16, BE),
    TS_FIELD("wrapped", 374, attr.wrapped, I16, BE),
    TS_FIELD("pre_connect_filter", 376, attr.pre_connect_filter, F32, BE),
    TS_FIELD("wavelength_in_2", 380, attr.wavelength_in_2, F32, BE),
    TS_FIELD("wavelength_fold", 384, attr.wavelength_fold, I16, BE),
    TS_FIELD("wavelength_in_1", 386, attr.wavelength_in_1, F32, BE),
    TS_FIELD("wavelength_in_3", 390, attr.wavelength_in_3, F32, BE),
    TS_FIELD("wavelength_in_4", 394, attr.wavelength_in_4, F32, BE),
    TS_FIELD("wavelen_select", 398, attr.wavelen_select, TEXT, NONE),
    TS_FIELD("fda_res", 406, attr.fda_res, I16, BE),
    TS_FIELD("scan_descr", 408, attr.scan_descr, TEXT, NONE),
    TS_FIELD("n_fiducials_a", 428, attr.n_fiducials_a, I16, BE),
    TS_FIELD("fiducials_a", 430, attr.fiducials_a, F32, BE),
    TS_FIELD("pixel_width", 486, attr.pixel_width, F32, BE),
    TS_FIELD("pixel_height", 490, attr.pixel_height, F32, BE),
    TS_FIELD("exit_pupil_diam", 494, attr.exit_pupil_diam, F32, BE),
    TS_FIELD("light_level_pct", 498, attr.light_level_pct, F32, BE),
    TS_FIELD("coords_state", 502, attr.coords_state, U32, LE),
    TS_FIELD("coords.x_pos", 506, attr.coords.x_pos, F32, LE),
    TS_FIELD("coords.y_pos", 510, attr.coords.y_pos, F32, LE),
    TS_FIELD("coords.z_pos", 514, attr.coords.z_pos, F32, LE),
    TS_FIELD("coords.x_rot", 518, attr.coords.x_rot, F32, LE),
    TS_FIELD("coords.y_rot", 522, attr.coords.y_rot, F32, LE),
    TS_FIELD("coords.z_rot", 526, attr.coords.z_rot, F32, LE),
    TS_FIELD("coherence_mode", 530, attr.coherence_mode, I16, LE),
    TS_FIELD("surface_filter", 532, attr.surface_filter, I16, LE),
    TS_FIELD("sys_err_file_name", 534, attr.sys_err_file_name, TEXT, NONE),
    TS_FIELD("zoom_descr", 562, attr.zoom_descr, TEXT, NONE),
    TS_FIELD("ftp_wedge_x", 570, attr.ftp_wedge_x, F32, LE),
    TS_FIELD("ftp_wedge_y", 574, attr.ftp_wedge_y, F32, LE),
    TS_FIELD("ftp_thickness", 578, attr.ftp_thickness, F32, LE),
    TS_FIELD("ftp_sel_1", 582, attr.ftp_sel_1, I16, LE),
    TS_RESERVED(584, attr.reserved_584, BYTE, NONE),
    TS_FIELD("ftp_sel_2", 586, attr.ftp_sel_2, I16, LE),
    TS_FIELD("ftp_sel_3", 588, attr.ftp_sel_3, I16, LE),
    TS_FIELD("ftp_material_a", 590, attr.ftp_material_a, TEXT, NONE),
    TS_FIELD("ftp_material_b", 614, attr.ftp_material_b, TEXT, NONE),
    TS_FIELD("ftp_sel_4", 638, attr.ftp_sel_4, I16, LE),
    TS_RESERVED(640, attr.reserved_640, BYTE, NONE),
    TS_FIELD("ftp_mag_value_a", 642, attr.ftp_mag_value_a, F32, LE),
    TS_FIELD("ftp_mag_value_b", 646, attr.ftp_mag_value_b, F32, LE),
    TS_FIELD("sph_distortion_correction", 650, attr.sph_distortion_correction, I16, LE),
    TS_RESERVED(652, attr.reserved_652, BYTE, NONE),
    TS_FIELD("part_na", 654, attr.part_na, F32, LE),
    TS_FIELD("part_radius", 658, attr.part_radius, F32, LE),
    TS_FIELD("cal_na", 662, attr.cal_na, F32, LE),
    TS_FIELD("cal_radius", 666, attr.cal_radius, F32, LE),
    TS_FIELD("surface_type", 670, attr.surface_type, I16, LE),
    TS_RESERVED(672, attr.reserved_672, BYTE, NONE),
    TS_FIELD("z_position", 674, attr.z_position, F32, LE),
    TS_FIELD("rad_crv_value_a", 678, attr.rad_crv_value_a, F32, LE),
    TS_FIELD("rad_crv_value_b", 682, attr.rad_crv_value_b, F32, LE),
    TS_FIELD("rad_crv_foc_cal_factor", 686, attr.rad_crv_foc_cal_factor, F32, LE),
    TS_FIELD("rad_crv_pwr_cal_factor", 690, attr.rad_crv_pwr_cal_factor, F32, LE),
    TS_FIELD("ftp_result_1", 694, attr.ftp_result_1, F32, LE),
    TS_FIELD("ftp_result_2", 698, attr.ftp_result_2, F32, LE),
    TS_FIELD("ftp_result_3", 702, attr.ftp_result_3, F32, LE),
    TS_FIELD("ftp_result_4", 706, attr.ftp_result_4, F32, LE),
    TS_FIELD("min_mod_pct", 710, attr.min_mod_pct, F32, LE),
    TS_FIELD("mod_full_scale", 714, attr.mod_full_scale, I32, LE),
    TS_FIELD("ring_spot_mode", 718, attr.ring_spot_mode, I16, LE),
    TS_RESERVED(720, attr.reserved_720, BYTE, NONE),
    TS_FIELD("rc_part_orientation", 721, attr.rc_part_orientation, BYTE, NONE),
    TS_FIELD("rc_part_distance", 722, attr.rc_part_distance, F32, LE),
    TS_FIELD("rc_part_angle", 726, attr.rc_part_angle, F32, LE),
    TS_FIELD("rc_part_diameter", 730, attr.rc_part_diameter, F32, LE),
    TS_FIELD("rem_fringes_mode", 734, attr.rem_fringes_mode, I16, BE),
    TS_RESERVED(736, attr.reserved_736, BYTE, NONE),
    TS_FIELD("ftpsi_phase_res", 737, attr.ftpsi_phase_res, BYTE, NONE),
    TS_FIELD("wm_acq_num_frames", 738, attr.wm_acq_num_frames, I16, LE),
    TS_RESERVED(740, attr.reserved_740, BYTE, NONE),
    TS_FIELD("wm_acq_tune_range", 746, attr.wm_acq_tune_range, F32, LE),
    TS_RESERVED(750, attr.reserved_750, BYTE, NONE),
    TS_FIELD("sys_serial2", 798, attr.sys_serial2, I32, LE),
    TS_FIELD("efi_sigma_center", 802, attr.efi_sigma_center, F32, LE),
    TS_FIELD("efi_sigma_alias", 806, attr.efi_sigma_alias, F32, LE),
    TS_FIELD("efi_sigma_main_peak", 810, attr.efi_sigma_main_peak, F32, LE),
    TS_FIELD("scan_direction", 814, attr.scan_direction, BYTE, NONE),
    TS_RESERVED(815, attr.reserved_815, BYTE, NONE),
    TS_FIELD("fda_prefilter_mode", 816, attr.fda_prefilter_mode, I16, BE),
    TS_RESERVED(818, attr.reserved_818, BYTE, NONE),
    TS_FIELD("ftpsi_res_factor", 822, attr.ftpsi_res_factor, F32, LE),
    TS_RESERVED(826, attr.reserved_826, BYTE, NONE),
    TS_RESERVED(834, attr.reserved_834, BYTE, NONE),
    TS_FIELD("films_mode", 838, attr.films_mode, I16, BE),
    TS_FIELD("films_btm_top_refl_ratio_filter", 840, attr.films_btm_top_refl_ratio_filter, I16, BE),
    TS_FIELD("films_coherence_obliquity_correction", 842, attr.films_coherence_obliquity_correction,
             F32, BE),
    TS_FIELD("films_index_of_refraction", 846, attr.films_index_of_refraction, F32, BE),
    TS_FIELD("films_min_mod", 850, attr.films_min_mod, F32, BE),
    TS_FIELD("films_min_thickness", 854, attr.films_min_thickness, F32, BE),
    TS_FIELD("films_max_thickness", 858, attr.films_max_thickness, F32, BE),
    TS_FIELD("films_min_refl_ratio", 862, attr.films_min_refl_ratio, F32, BE),
    TS_FIELD("films_max_refl_ratio", 866, attr.films_max_refl_ratio, F32, BE),
    TS_FIELD("films_sys_char_file", 870, attr.films_sys_char_file, TEXT, NONE),
    TS_FIELD("attr_format", 898, attr.attr_format, I16, LE),
    TS_FIELD("merit_mode", 900, attr.merit_mode, I16, BE),
    TS_FIELD("films_high2g_processing", 902, attr.films_high2g_processing, I16, BE),
    TS_FIELD("films_anti_vib_cal_file", 904, attr.films_anti_vib_cal_file, TEXT, NONE),
    TS_RESERVED(932, attr.reserved_932, BYTE, NONE),
    TS_FIELD("films_fringe_remove_pct", 934, attr.films_fringe_remove_pct, F32, BE),
    TS_RESERVED(938, attr.reserved_938, BYTE, NONE),
    TS_FIELD("asph_zones", 998, attr.asph_zones, F32, BE),
    TS_FIELD("asph_rv", 1002, attr.asph_rv, F32, BE),
    TS_FIELD("asph_v_offset", 1006, attr.asph_v_offset, F32, BE),
    TS_RESERVED(1010, attr.reserved_1010, F32, BE),
    TS_FIELD("asph_r0", 1014, attr.asph_r0, F32, BE),
    TS_RESERVED(1018, attr.reserved_1018, F32, BE),
    TS_FIELD("asph_r0_opt_code", 1022, attr.asph_r0_opt_code, F32, BE),
    TS_RESERVED(1026, attr.reserved_1026, F32, BE),
    TS_FIELD("asph_surf_outer_pct", 1030, attr.asph_surf_outer_pct, F32, BE),
    TS_FIELD("asph_optimized_r0", 1034, attr.asph_optimized_r0, F32, BE),
    TS_FIELD("intens_field_flat", 1038, attr.intens_field_flat, I16, LE),
    TS_FIELD("intens_dark_ref_file", 1040, attr.intens_dark_ref_file, TEXT, NONE),
    TS_FIELD("intens_sys_err_file", 1082, attr.intens_sys_err_file, TEXT, NONE),
    TS_RESERVED(1124, attr.reserved_1124, BYTE, NONE),
    TS_FIELD("asph_eq_r0", 1126, attr.asph_eq_r0, F32, BE),
    TS_FIELD("asph_eq_k", 1130, attr.asph_eq_k, F32, BE),
    TS_FIELD("asph_eq_coef", 1134, attr.asph_eq_coef, F32, BE),
    TS_FIELD("awm_valid", 1218, attr.awm_valid, I32, LE),
    TS_FIELD("awm_vacuum_wavelength", 1222, attr.awm_vacuum_wavelength, F32, LE),
    TS_FIELD("awm_air_wavelength", 1226, attr.awm_air_wavelength, F32, LE),
    TS_FIELD("awm_air_temperature", 1230, attr.awm_air_temperature, F32, LE),
    TS_FIELD("awm_air_pressure", 1234, attr.awm_air_pressure, F32, LE),
    TS_FIELD("awm_air_rel_humidity", 1238, attr.awm_air_rel_humidity, F32, LE),
    TS_FIELD("awm_air_quality", 1242, attr.awm_air_quality, F32, LE),
    TS_FIELD("awm_input_power", 1246, attr.awm_input_power, F32, LE),
    TS_FIELD("asph_optimizations", 1250, attr.asph_optimizations, I32, BE),
    TS_FIELD("asph_optimization_mode", 1254, attr.asph_optimization_mode, I32, BE),
    TS_FIELD("asph_optimized_k", 1258, attr.asph_optimized_k, F32, BE),
    TS_RESERVED(1262, attr.reserved_1262, BYTE, NONE),
    TS_FIELD("n_fiducials_b", 1264, attr.n_fiducials_b, I16, BE),
    TS_FIELD("fiducials_b", 1266, attr.fiducials_b, F32, BE),
    TS_RESERVED(1322, attr.reserved_1322, BYTE, NONE),
    TS_FIELD("n_fiducials_c", 1324, attr.n_fiducials_c, I16, BE),
    TS_FIELD("fiducials_c", 1326, attr.fiducials_c, F32, BE),
    TS_RESERVED(1382, attr.reserved_1382, BYTE, NONE),
    TS_FIELD("n_fiducials_d", 1384, attr.n_fiducials_d, I16, BE),
    TS_FIELD("fiducials_d", 1386, attr.fiducials_d, F32, BE),
    TS_FIELD("enc_zoom", 1442, attr.enc_zoom, F32, LE),
    TS_FIELD("asph_max_distortion", 1446, attr.asph_max_distortion, F32, BE),
    TS_FIELD("asph_distortion_uncert", 1450, attr.asph_distortion_uncert, F32, BE),
    TS_FIELD("n_tst_cal_markers", 1454, attr.n_tst_cal_markers, I16, BE),
    TS_FIELD("tst_cal_markers", 1456, attr.tst_cal_markers, F32, BE),
    TS_FIELD("n_ref_cal_markers", 1512, attr.n_ref_cal_markers, I16, BE),
    TS_FIELD("ref_cal_markers", 1514, attr.ref_cal_markers, F32, BE),
    TS_RESERVED(1570, attr.reserved_1570, BYTE, NONE),
};
#undef TS_FIELD
#undef TS_RESERVED
#undef TS_MEMBER

constexpr size_t kFieldCount = sizeof kEntries / sizeof kEntries[0];

// Every row starts where the previous one ended, its member has the row's element type and
// exactly the row's bytes, formats 1 and 2 end on a row boundary, and the rows end at 4096.
constexpr bool table_is_exact() {
  // The file offset at which the next row has to start. For the first three rows it runs 0, 4, 6,
  // then 10 after the four bytes of header_size.
  int at = 0;
  bool boundary_834 = false;
  for (const Entry& e : kEntries) {
    const dfField& f = e.field;
    int bytes = f.count * elem_size(f.type);
    if (f.file_offset != at) return false;
    // Total size alone is not enough: an I32 row laid over an array of two 16-bit values has the
    // right 4 bytes, yet swapping them as one value would also exchange the two elements.
    if (e.member_elem != size_t(elem_size(f.type))) return false;
    // Fails when the member's size is no multiple of the element size, since the truncated count
    // then covers fewer bytes than the member has.
    if (e.member_bytes != size_t(bytes)) return false;
    // Holds in both directions: a multi-byte row without an order would never be swapped, and a
    // single-byte row with one would claim a swap that has no meaning.
    if ((f.order == dfOrder::NONE) != (elem_size(f.type) == 1)) return false;
    // Tested before at moves on, so it looks at where a row starts. If a row straddled the shorter
    // header size, df_unpack_header would leave that whole row zero although part of it was in the
    // file.
    if (at == kDfHeaderSize12) boundary_834 = true;
    at += bytes;
  }
  return at == kDfHeaderSize3 && boundary_834;
}
// An edit that shifts an offset, resizes a member or picks the wrong type stops the build here, so
// the copy loops below can rely on the table without checks of their own.
static_assert(table_is_exact(), "the header field table does not describe the file image");

// Packs the dfField parts next to each other, so that df_header_fields can hand out a plain array
// that callers step through. It is built at compile time and needs no initialisation order at
// start-up.
constexpr std::array<dfField, kFieldCount> kFields = [] {
  std::array<dfField, kFieldCount> a{};
  for (size_t i = 0; i < kFieldCount; ++i) a[i] = kEntries[i].field;
  return a;
}();

// Rows whose order equals this one are already right in memory. On a little-endian host the BE
// rows get swapped and the LE rows are left alone; on a big-endian host it is the reverse.
constexpr dfOrder kHostOrder =
    std::endian::native == std::endian::little ? dfOrder::LE : dfOrder::BE;

// mem_offset counts from the start of dfFileHeader, even for members inside sw or attr. A bare
// dfAttr must therefore be placed in a dfFileHeader before its fields can be reached this way, as
// df_header_magic does.
uint8_t* field_mem(dfFileHeader* h, const dfField& f) {
  return reinterpret_cast<uint8_t*>(h) + f.mem_offset;
}
const uint8_t* field_mem(const dfFileHeader* h, const dfField& f) {
  return reinterpret_cast<const uint8_t*>(h) + f.mem_offset;
}
// Length of the row, the same in the file and in memory; table_is_exact has proved the two equal.
int field_bytes(const dfField& f) { return f.count * elem_size(f.type); }

}  // namespace

int df_field_elem_size(dfType t) { return elem_size(t); }

// The array is constant and lives as long as the program, so the caller must not free it. Reserved
// rows are included and have a null name, which has to be tested before the name is used. count
// may be null.
const dfField* df_header_fields(int* count) {
  if (count) *count = int(kFieldCount);
  return kFields.data();
}

// Linear search for an exact, case-sensitive match. Software and coordinate fields carry a prefix,
// as in "swinfo.vers.maj" or "coords.x_pos", while other attributes go by their bare name, such as
// "sign". A null or unknown name gives null.
const dfField* df_find_header_field(const char* name) {
  if (!name) return nullptr;
  // Reserved rows have no name, so the null test must come before strcmp.
  for (const dfField& f : kFields)
    if (f.name && std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}

// Chooses the smallest format that loses nothing: one nonzero byte in a row at or past
// kDfExtensionStart requires format 3. Otherwise phase_res decides, with 2 and above giving
// kDfMagic2 and lower values kDfMagic1. Null attributes give kDfNoMagic, which the caller has to
// replace.
uint32_t df_header_magic(const dfAttr* attr) {
  if (!attr) return kDfNoMagic;
  dfFileHeader probe;
  // Everything outside attr is zero, so only the caller's attributes can turn up a nonzero byte.
  std::memset(&probe, 0, sizeof probe);
  probe.attr = *attr;
  for (const dfField& f : kFields) {
    if (f.file_offset < kDfExtensionStart) continue;
    const uint8_t* p = field_mem(&probe, f);
    // Looks at raw bytes in host order, which is enough because a swap never turns a zero value
    // into a nonzero one. Reserved rows count too, and so does a float of -0.0, whose sign bit is
    // set.
    for (int i = 0, n = field_bytes(f); i < n; ++i)
      if (p[i]) return kDfMagic3;
  }
  return attr->phase_res >= 2 ? kDfMagic2 : kDfMagic1;
}

// Formats 1 and 2 share one size and differ only in the magic. The answer 0 means the magic is
// unknown, and the reader uses it to reject a file that is not a data file.
int32_t df_header_size_for_magic(uint32_t magic) {
  switch (magic) {
    case kDfMagic1:
    case kDfMagic2: return kDfHeaderSize12;
    case kDfMagic3: return kDfHeaderSize3;
    default: return 0;
  }
}

// Works in place and is its own inverse, so the same call serves reading and writing; a second
// call undoes the first. Nothing in the record tells which order it is in, so callers have to keep
// track. On a little-endian host a header_size of 4096 is held as 00 10 00 00 and becomes 00 00 10
// 00.
void df_swap_header(dfFileHeader* h) {
  for (const dfField& f : kFields) {
    if (f.order == dfOrder::NONE || f.order == kHostOrder) continue;
    uint8_t* p = field_mem(h, f);
    int size = elem_size(f.type);
    // Arrays are swapped element by element; turning the whole row at once would also reverse the
    // order of its elements.
    for (int i = 0; i < f.count; ++i, p += size) u_swap_bytes(p, size);
  }
}

// Writes every row whatever the format, so buffer must hold kDfHeaderSize3 bytes even for a short
// header. The bytes go out as they are, so h must already be in file order. memcpy is used because
// many file offsets are not aligned for their type.
void df_pack_header(const dfFileHeader* h, uint8_t* buffer) {
  for (const dfField& f : kFields)
    std::memcpy(buffer + f.file_offset, field_mem(h, f), size_t(field_bytes(f)));
}

// The result is still in file order and needs df_swap_header before its values can be used. buffer
// must hold as many bytes as the magic calls for, and nothing past that size is read.
void df_unpack_header(const uint8_t* buffer, uint32_t magic, dfFileHeader* h) {
  // Rows that a short header does not contain are skipped below, and this makes them read as zero
  // instead of leftover memory.
  std::memset(h, 0, sizeof *h);
  int32_t size = df_header_size_for_magic(magic);
  for (const dfField& f : kFields) {
    // Stopping is enough because the rows ascend: once one does not fit, no later one does. An
    // unknown magic has size 0, so the first row already ends the loop and the whole header stays
    // zero.
    if (f.file_offset + field_bytes(f) > size) break;
    std::memcpy(field_mem(h, f), buffer + f.file_offset, size_t(field_bytes(f)));
  }
}

// Changes the caller's pointers, not the records: one whose matrix is null becomes null itself.
// df_write_dataset relies on this, so that the header and the blocks written after it agree on
// what is present. ac and dm must point to valid pointers, though the pointers they lead to may be
// null.
bool df_records_present(const acmat** ac, const datamat** dm) {
  if (*ac && !(*ac)->matrix) *ac = nullptr;
  if (*dm && !(*dm)->matrix) *dm = nullptr;
  return *ac || *dm;
}

// Fills h in host order; df_encode_header does the swap. sw, attr, ac and dm may each be null, and
// their part then stays zero.
void df_fill_file_header(dfFileHeader* h, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                         const datamat* dm) {
  // An absent record leaves its byte count at 0, which the reader takes to mean that no block
  // follows.
  std::memset(h, 0, sizeof *h);
  uint32_t magic = df_header_magic(attr);
  // With no attributes there is nothing to extend, so the header takes the plain format 1.
  if (magic == kDfNoMagic) magic = kDfMagic1;
  h->magic_number = magic;
  h->header_format = int16_t(magic == kDfMagic3 ? 3 : magic == kDfMagic2 ? 2 : 1);
  h->header_size = df_header_size_for_magic(magic);
  if (sw) h->sw = *sw;
  if (ac && ac->matrix) {
    h->ac_org_x = ac->window.x;
    h->ac_org_y = ac->window.y;
    h->ac_width = ac->window.width;
    h->ac_height = ac->window.height;
    h->ac_n_buckets = ac->n_frames;
    h->ac_range = int16_t(ac->range);
    // Two bytes for each sample of every frame, multiplied in 64 bits. Five frames of 640 x 480
    // give 2 * 5 * 480 * 640 = 3072000. The reader compares this with the size it works out from
    // the window and frame count, and rejects the file if they differ.
    h->ac_n_bytes = int32_t(2 * int64_t(ac->n_frames) * ac->window.height * ac->window.width);
  }
  if (dm && dm->matrix) {
    h->cn_org_x = dm->window.x;
    h->cn_org_y = dm->window.y;
    h->cn_width = dm->window.width;
    h->cn_height = dm->window.height;
    // Four bytes for each phase value, so a 1024 x 1024 map gives 4194304. read_phase makes the
    // same comparison against the window.
    h->cn_n_bytes = int32_t(4 * int64_t(dm->window.width) * dm->window.height);
  }
  if (attr) h->attr = *attr;
}

// Always clears and fills kDfHeaderSize3 bytes of buffer, then returns how many of them belong in
// the file, so the caller must write only that many.
int32_t df_encode_header(const dfFileHeader* h, uint8_t* buffer) {
  // The swap works in place, so it is done on a copy and the caller's header keeps host order.
  dfFileHeader file_order = *h;
  df_swap_header(&file_order);
  std::memset(buffer, 0, kDfHeaderSize3);
  df_pack_header(&file_order, buffer);
  // Takes the magic from h and not from file_order, where it may already be swapped and would not
  // be recognised. An unknown magic falls back to the full size below.
  int32_t size = df_header_size_for_magic(h->magic_number);
  return size ? size : kDfHeaderSize3;
}

// magic is expected in host order, although the copy of it inside buffer is in file order.
// Unpacking has to come before the swap, because the swap works on the record; rows that were not
// in the file are zero, and swapping them changes nothing.
void df_decode_header(const uint8_t* buffer, uint32_t magic, dfFileHeader* h) {
  df_unpack_header(buffer, magic, h);
  df_swap_header(h);
  // Set after the swap, since an earlier host-order value would be turned round on a big-endian
  // host. It replaces whatever a full-size header held in this field.
  if (df_header_size_for_magic(magic) == kDfHeaderSize3) h->attr.attr_format = 3;
}

// Passes phase_res on unchanged; no range check is made here.
int32_t df_counts_per_fringe(int16_t phase_res) { return u_counts_per_fringe(phase_res); }

#!/usr/bin/python3
"""Writes the golden file images of the data-file header used by tests/files.

The layout below is kept here independently of the C++ field table, so that a slip in either
shows up as a mismatch. Every field is filled by a rule the test repeats: the 32-bit FNV-1a hash
of the field's key (its name, "name[i]" for array elements, "reserved@<offset>" for reserved
areas) gives an int16 (low 16 bits), an int32/uint32 (all bits), a float32 ((hash % 1000000) / 64,
exact in single precision) or a byte (low 8 bits); texts hold their own name, cut to fit.

Run from the repository root: /usr/bin/python3 tools/datafile_header_fixtures.py
"""
import struct

# (file offset, name or None for reserved, struct code, count, byte order '>' '<' or '')
LAYOUT = [
    (0, 'magic_number', 'I', 1, '>'), (4, 'header_format', 'h', 1, '>'),
    (6, 'header_size', 'i', 1, '>'), (10, 'swinfo.type', 'h', 1, '>'),
    (12, 'swinfo.date', 's', 30, ''), (42, 'swinfo.vers.maj', 'h', 1, '>'),
    (44, 'swinfo.vers.min', 'h', 1, '>'), (46, 'swinfo.vers.bug', 'h', 1, '>'),
    (48, 'ac_org_x', 'h', 1, '>'), (50, 'ac_org_y', 'h', 1, '>'), (52, 'ac_width', 'h', 1, '>'),
    (54, 'ac_height', 'h', 1, '>'), (56, 'ac_n_buckets', 'h', 1, '>'), (58, 'ac_range', 'h', 1, '>'),
    (60, 'ac_n_bytes', 'i', 1, '>'), (64, 'cn_org_x', 'h', 1, '>'), (66, 'cn_org_y', 'h', 1, '>'),
    (68, 'cn_width', 'h', 1, '>'), (70, 'cn_height', 'h', 1, '>'), (72, 'cn_n_bytes', 'i', 1, '>'),
    (76, 'time_stamp', 'i', 1, '>'), (80, 'comment', 's', 82, ''), (162, 'source', 'h', 1, '>'),
    (164, 'intf_scale_factor', 'f', 1, '>'), (168, 'wavelength_in', 'f', 1, '>'),
    (172, 'num_aperture', 'f', 1, '>'), (176, 'obliquity_factor', 'f', 1, '>'),
    (180, 'magnification', 'f', 1, '>'), (184, 'lateral_res', 'f', 1, '>'),
    (188, 'acq_type', 'h', 1, '>'), (190, 'intens_avg_cnt', 'h', 1, '>'),
    (192, 'ramp_cal', 'h', 1, '>'), (194, 'sfac_limit', 'h', 1, '>'), (196, 'ramp_gain', 'h', 1, '>'),
    (198, 'part_thickness', 'f', 1, '>'), (202, 'sw_llc', 'h', 1, '>'),
    (204, 'target_range', 'f', 1, '>'), (208, 'rad_crv_measure_seq', 'h', 1, '<'),
    (210, 'min_mod', 'i', 1, '>'), (214, 'min_mod_count', 'i', 1, '>'),
    (218, 'phase_res', 'h', 1, '>'), (220, 'min_area', 'i', 1, '>'),
    (224, 'discon_action', 'h', 1, '>'), (226, 'discon_filter', 'f', 1, '>'),
    (230, 'connect_order', 'h', 1, '>'), (232, 'sign', 'h', 1, '>'),
    (234, 'camera_width', 'h', 1, '>'), (236, 'camera_height', 'h', 1, '>'),
    (238, 'sys_type', 'h', 1, '>'), (240, 'sys_board', 'h', 1, '>'), (242, 'sys_serial', 'h', 1, '>'),
    (244, 'inst_id', 'h', 1, '>'), (246, 'obj_name', 's', 12, ''), (258, 'part_name', 's', 40, ''),
    (298, 'codev_type', 'h', 1, '>'), (300, 'phase_avg_cnt', 'h', 1, '>'),
    (302, 'sub_sys_err', 'h', 1, '>'), (304, None, 'B', 16, ''), (320, 'part_ser_num', 's', 40, ''),
    (360, 'refractive_index', 'f', 1, '>'), (364, 'rem_tilt_bias', 'h', 1, '>'),
    (366, 'rem_fringes', 'h', 1, '>'), (368, 'max_area', 'i', 1, '>'),
    (372, 'setup_type', 'h', 1, '>'), (374, 'wrapped', 'h', 1, '>'),
    (376, 'pre_connect_filter', 'f', 1, '>'), (380, 'wavelength_in_2', 'f', 1, '>'),
    (384, 'wavelength_fold', 'h', 1, '>'), (386, 'wavelength_in_1', 'f', 1, '>'),
    (390, 'wavelength_in_3', 'f', 1, '>'), (394, 'wavelength_in_4', 'f', 1, '>'),
    (398, 'wavelen_select', 's', 8, ''), (406, 'fda_res', 'h', 1, '>'),
    (408, 'scan_descr', 's', 20, ''), (428, 'n_fiducials_a', 'h', 1, '>'),
    (430, 'fiducials_a', 'f', 14, '>'), (486, 'pixel_width', 'f', 1, '>'),
    (490, 'pixel_height', 'f', 1, '>'), (494, 'exit_pupil_diam', 'f', 1, '>'),
    (498, 'light_level_pct', 'f', 1, '>'), (502, 'coords_state', 'I', 1, '<'),
    (506, 'coords.x_pos', 'f', 1, '<'), (510, 'coords.y_pos', 'f', 1, '<'),
    (514, 'coords.z_pos', 'f', 1, '<'), (518, 'coords.x_rot', 'f', 1, '<'),
    (522, 'coords.y_rot', 'f', 1, '<'), (526, 'coords.z_rot', 'f', 1, '<'),
    (530, 'coherence_mode', 'h', 1, '<'), (532, 'surface_filter', 'h', 1, '<'),
    (534, 'sys_err_file_name', 's', 28, ''), (562, 'zoom_descr', 's', 8, ''),
    (570, 'ftp_wedge_x', 'f', 1, '<'), (574, 'ftp_wedge_y', 'f', 1, '<'),
    (578, 'ftp_thickness', 'f', 1, '<'), (582, 'ftp_sel_1', 'h', 1, '<'), (584, None, 'B', 2, ''),
    (586, 'ftp_sel_2', 'h', 1, '<'), (588, 'ftp_sel_3', 'h', 1, '<'),
    (590, 'ftp_material_a', 's', 24, ''), (614, 'ftp_material_b', 's', 24, ''),
    (638, 'ftp_sel_4', 'h', 1, '<'), (640, None, 'B', 2, ''), (642, 'ftp_mag_value_a', 'f', 1, '<'),
    (646, 'ftp_mag_value_b', 'f', 1, '<'), (650, 'sph_distortion_correction', 'h', 1, '<'),
    (652, None, 'B', 2, ''), (654, 'part_na', 'f', 1, '<'), (658, 'part_radius', 'f', 1, '<'),
    (662, 'cal_na', 'f', 1, '<'), (666, 'cal_radius', 'f', 1, '<'),
    (670, 'surface_type', 'h', 1, '<'), (672, None, 'B', 2, ''), (674, 'z_position', 'f', 1, '<'),
    (678, 'rad_crv_value_a', 'f', 1, '<'), (682, 'rad_crv_value_b', 'f', 1, '<'),
    (686, 'rad_crv_foc_cal_factor', 'f', 1, '<'), (690, 'rad_crv_pwr_cal_factor', 'f', 1, '<'),
    (694, 'ftp_result_1', 'f', 1, '<'), (698, 'ftp_result_2', 'f', 1, '<'),
    (702, 'ftp_result_3', 'f', 1, '<'), (706, 'ftp_result_4', 'f', 1, '<'),
    (710, 'min_mod_pct', 'f', 1, '<'), (714, 'mod_full_scale', 'i', 1, '<'),
    (718, 'ring_spot_mode', 'h', 1, '<'), (720, None, 'B', 1, ''),
    (721, 'rc_part_orientation', 'B', 1, ''), (722, 'rc_part_distance', 'f', 1, '<'),
    (726, 'rc_part_angle', 'f', 1, '<'), (730, 'rc_part_diameter', 'f', 1, '<'),
    (734, 'rem_fringes_mode', 'h', 1, '>'), (736, None, 'B', 1, ''),
    (737, 'ftpsi_phase_res', 'B', 1, ''), (738, 'wm_acq_num_frames', 'h', 1, '<'),
    (740, None, 'B', 6, ''), (746, 'wm_acq_tune_range', 'f', 1, '<'), (750, None, 'B', 48, ''),
    (798, 'sys_serial2', 'i', 1, '<'), (802, 'efi_sigma_center', 'f', 1, '<'),
    (806, 'efi_sigma_alias', 'f', 1, '<'), (810, 'efi_sigma_main_peak', 'f', 1, '<'),
    (814, 'scan_direction', 'B', 1, ''), (815, None, 'B', 1, ''),
    (816, 'fda_prefilter_mode', 'h', 1, '>'), (818, None, 'B', 4, ''),
    (822, 'ftpsi_res_factor', 'f', 1, '<'), (826, None, 'B', 8, ''), (834, None, 'B', 4, ''),
    (838, 'films_mode', 'h', 1, '>'), (840, 'films_btm_top_refl_ratio_filter', 'h', 1, '>'),
    (842, 'films_coherence_obliquity_correction', 'f', 1, '>'),
    (846, 'films_index_of_refraction', 'f', 1, '>'), (850, 'films_min_mod', 'f', 1, '>'),
    (854, 'films_min_thickness', 'f', 1, '>'), (858, 'films_max_thickness', 'f', 1, '>'),
    (862, 'films_min_refl_ratio', 'f', 1, '>'), (866, 'films_max_refl_ratio', 'f', 1, '>'),
    (870, 'films_sys_char_file', 's', 28, ''), (898, 'attr_format', 'h', 1, '<'),
    (900, 'merit_mode', 'h', 1, '>'), (902, 'films_high2g_processing', 'h', 1, '>'),
    (904, 'films_anti_vib_cal_file', 's', 28, ''), (932, None, 'B', 2, ''),
    (934, 'films_fringe_remove_pct', 'f', 1, '>'), (938, None, 'B', 60, ''),
    (998, 'asph_zones', 'f', 1, '>'), (1002, 'asph_rv', 'f', 1, '>'),
    (1006, 'asph_v_offset', 'f', 1, '>'), (1010, None, 'f', 1, '>'), (1014, 'asph_r0', 'f', 1, '>'),
    (1018, None, 'f', 1, '>'), (1022, 'asph_r0_opt_code', 'f', 1, '>'), (1026, None, 'f', 1, '>'),
    (1030, 'asph_surf_outer_pct', 'f', 1, '>'), (1034, 'asph_optimized_r0', 'f', 1, '>'), (1038, 'intens_field_flat', 'h', 1, '<'),
    (1040, 'intens_dark_ref_file', 's', 42, ''), (1082, 'intens_sys_err_file', 's', 42, ''),
    (1124, None, 'B', 2, ''), (1126, 'asph_eq_r0', 'f', 1, '>'),
    (1130, 'asph_eq_k', 'f', 1, '>'), (1134, 'asph_eq_coef', 'f', 21, '>'), (1218, 'awm_valid', 'i', 1, '<'),
    (1222, 'awm_vacuum_wavelength', 'f', 1, '<'), (1226, 'awm_air_wavelength', 'f', 1, '<'),
    (1230, 'awm_air_temperature', 'f', 1, '<'), (1234, 'awm_air_pressure', 'f', 1, '<'),
    (1238, 'awm_air_rel_humidity', 'f', 1, '<'), (1242, 'awm_air_quality', 'f', 1, '<'),
    (1246, 'awm_input_power', 'f', 1, '<'), (1250, 'asph_optimizations', 'i', 1, '>'),
    (1254, 'asph_optimization_mode', 'i', 1, '>'), (1258, 'asph_optimized_k', 'f', 1, '>'), (1262, None, 'B', 2, ''),
    (1264, 'n_fiducials_b', 'h', 1, '>'), (1266, 'fiducials_b', 'f', 14, '>'),
    (1322, None, 'B', 2, ''), (1324, 'n_fiducials_c', 'h', 1, '>'),
    (1326, 'fiducials_c', 'f', 14, '>'), (1382, None, 'B', 2, ''),
    (1384, 'n_fiducials_d', 'h', 1, '>'), (1386, 'fiducials_d', 'f', 14, '>'),
    (1442, 'enc_zoom', 'f', 1, '<'), (1446, 'asph_max_distortion', 'f', 1, '>'),
    (1450, 'asph_distortion_uncert', 'f', 1, '>'), (1454, 'n_tst_cal_markers', 'h', 1, '>'),
    (1456, 'tst_cal_markers', 'f', 14, '>'), (1512, 'n_ref_cal_markers', 'h', 1, '>'),
    (1514, 'ref_cal_markers', 'f', 14, '>'), (1570, None, 'B', 2526, ''),
]
SIZES = {'h': 2, 'i': 4, 'I': 4, 'f': 4, 's': 1, 'B': 1}


def fnv1a(text):
    h = 0x811C9DC5
    for c in text.encode():
        h = ((h ^ c) * 0x01000193) & 0xFFFFFFFF
    return h


def element_bytes(code, order, h):
    if code == 'h':
        return struct.pack(order + 'H', h & 0xFFFF)
    if code in 'iI':
        return struct.pack(order + 'I', h)
    if code == 'f':
        return struct.pack(order + 'f', (h % 1000000) / 64.0)
    return bytes([h & 0xFF])


def image(size, overrides):
    out = bytearray(4096)
    at = 0
    for off, name, code, count, order in LAYOUT:
        assert off == at, (off, at)
        at += count * SIZES[code]
        if off + count * SIZES[code] > size:
            break
        key = name if name else 'reserved@%d' % off
        if key in overrides:
            code_o, value = overrides[key]
            out[off:off + SIZES[code]] = struct.pack(order + code_o, value)
            continue
        if code == 's':
            text = key.encode()[:count - 1]
            out[off:off + len(text)] = text
            continue
        for i in range(count):
            k = key if count == 1 else '%s[%d]' % (key, i)
            b = element_bytes(code, order, fnv1a(k))
            out[off + i * len(b):off + (i + 1) * len(b)] = b
    assert size < 4096 or at == 4096
    return bytes(out[:size])


def write_hex(path, data, title):
    with open(path, 'w') as f:
        f.write('# %s\n# %d bytes, 32 to a line; written by tools/datafile_header_fixtures.py\n'
                % (title, len(data)))
        for i in range(0, len(data), 32):
            f.write(data[i:i + 32].hex() + '\n')


if __name__ == '__main__':
    fmt1 = image(834, {'magic_number': ('I', 0x881B036F), 'header_format': ('h', 1),
                       'header_size': ('i', 834), 'phase_res': ('h', 1)})
    fmt3 = image(4096, {'magic_number': ('I', 0x881B0371), 'header_format': ('h', 3),
                        'header_size': ('i', 4096)})
    write_hex('tests/data/files/header_format1.hex', fmt1, 'data-file header, format 1')
    write_hex('tests/data/files/header_format3.hex', fmt3, 'data-file header, format 3')

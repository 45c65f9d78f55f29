#include "instrument/inst_dispatch.h"

#include <initializer_list>

#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/align_view.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"

namespace {

int stand_in(const char* name) {
  tb_printf("%s: %s\n", name, tb_err_name(ERR_WRONG_INSTR_BOARD));
  return ERR_WRONG_INSTR_BOARD;
}

// The sequences not built here: each logs the failure line of its sequence and answers 456.
#define STAND_IN(name, ...) \
  [](__VA_ARGS__) -> int { return stand_in(#name); }

const instSequences kStandIns = {
    STAND_IN(vk_inst_on, sysInfo*),
    STAND_IN(vk_inst_off, sysInfo*),
    STAND_IN(vk_inst_test, sysInfo*, int),
    STAND_IN(rqi_inst_on, sysInfo*),
    STAND_IN(rqi_inst_off, sysInfo*),
    STAND_IN(rqi_inst_test, sysInfo*, int, int, int),
    STAND_IN(kvl_inst_on, sysInfo*),
    STAND_IN(kvl_inst_off, sysInfo*),
    STAND_IN(kvl_inst_test, sysInfo*, int, int),
    STAND_IN(tarn_inst_on, sysInfo*, int),
    STAND_IN(tarn_inst_off, sysInfo*),
    STAND_IN(tarn_inst_test, sysInfo*, int),
    STAND_IN(tarn_read_board_info, sysInfo*, int32_t*),
    STAND_IN(hlf_inst_on, sysInfo*),
    STAND_IN(hlf_inst_off, sysInfo*),
    STAND_IN(hlf_inst_test, sysInfo*),
    STAND_IN(ftp_inst_on, sysInfo*),
    STAND_IN(ftp_inst_off, sysInfo*),
    STAND_IN(ftp_inst_test, sysInfo*),
    STAND_IN(can_inst_on, sysInfo*),
    STAND_IN(can_inst_off, sysInfo*),
    STAND_IN(can_check_bridge_status, sysInfo*, int),
    STAND_IN(can_reset_bridge, sysInfo*),
};
#undef STAND_IN

int (*g_can_rs_mode)(sysInfo*, int32_t*) = nullptr;

int board_of(const sysInfo* si) { return si->board_type < 0 || si->board_type > 9 ? 0 : si->board_type; }

bool in(int v, std::initializer_list<int> set) {
  for (int x : set)
    if (x == v) return true;
  return false;
}

// Camera against frame grabber and board software version: 0, or the line logged and 394.
int check_camera(sysInfo* si) {
  const int fg = si->frameGrabberType, cam = si->cameraType, bd = si->board_type, ver = si->boardVersion;
  bool ok = true;
  if (in(fg, {2, 3, 4, 5, 6, 12})) {
    if (in(cam, {1, 2, 3, 4, 5, 6, 9, 11, 13, 14, 15, 16, 19})) return 0;
    if (cam == 7 || cam == 8 || cam == 12) {
      const char* name = cam == 12 ? "CUSTOM" : "XC7500";
      const int vk_min = cam == 12 ? 13 : 7, rqi_min = cam == 12 ? 8 : 6;
      if (bd == 1 && ver < vk_min) {
        tb_printf("VKTR instr software version %d is incompatible with camera type %s.\n", ver, name);
        return ERR_SB_INST_CONFIG;
      }
      if (bd == 3 && ver < rqi_min) {
        tb_printf("RQI instr software version %d is incompatible with camera type %s.\n", ver, name);
        return ERR_SB_INST_CONFIG;
      }
      return cam == 12 ? uz_write_custom_camera(si) : 0;
    }
    ok = false;
  } else if (fg == 7) {
    ok = in(cam, {17, 18, 21, 22, 24, 25});
  } else if (fg == 8) {
    ok = in(cam, {12, 13, 15, 19, 20, 23, 26, 27, 29, 32});
  } else if (fg == 9) {
    ok = cam == 12;
  } else if (fg == 10) {
    ok = in(cam, {12, 28, 30, 31});
  } else if (fg == 11) {
    ok = cam == 12 || cam == 16;
  }
  if (ok) return 0;
  tb_printf("%s frame grabber is incompatible with camera type %s\n", si_frame_grabber_name(fg), si_camera_type_name(cam));
  return ERR_SB_INST_CONFIG;
}

int mismatch(const char* what, const char* cal, const char* board) {
  tb_printf("%s mismatch\n", what);
  tb_printf("Cal file says %s, instrument EEPROM says %s\n", cal, board);
  return ERR_SB_INST_CONFIG;
}

int mismatch_number(const char* what, int cal, int board) {
  tb_printf("%s mismatch\n", what);
  tb_printf("Cal file says %d, instrument EEPROM says %d\n", cal, board);
  return ERR_SB_INST_CONFIG;
}

}  // namespace

instSequences inst_sequences = kStandIns;

void inst_reset_sequences() { inst_sequences = kStandIns; }

int inst_on(sysInfo* si, int tolerant) {
  const instSequences& q = inst_sequences;
  int err = 0;
  switch (board_of(si)) {
    case 1: err = q.vk_inst_on(si); break;
    case 3: err = si->system_type == 19 || si->system_type == 27 ? q.kvl_inst_on(si) : q.rqi_inst_on(si); break;
    case 5: err = q.tarn_inst_on(si, tolerant); break;
    case 6: err = q.hlf_inst_on(si); break;
    case 7: err = q.ftp_inst_on(si); break;
    case 8: err = q.can_inst_on(si); break;
    case 9: break;
    default: err = ERR_WRONG_INSTR_BOARD; break;
  }
  if (err) return err;
  if (si->cameraType == 0) {
    tb_printf("Unknown camera type\n");
    return ERR_SB_INST_CONFIG;
  }
  if ((err = check_camera(si))) return err;
  if (si->lightType < 1 || si->lightType > 5) {
    tb_printf("Unknown light type\n");
    return ERR_SB_INST_CONFIG;
  }
  const int bd = si->board_type;
  if ((in(bd, {1, 3, 6}) && in(si->cameraType, {4, 10, 11})) || bd == 5) si->noIntensAvg = 1;
  si->instOn = 1;
  return 0;
}

int inst_off(sysInfo* si) {
  if (!si->instOn) return 0;
  const instSequences& q = inst_sequences;
  int err = 0;
  switch (board_of(si)) {
    case 1: err = q.vk_inst_off(si); break;
    case 3: err = si->system_type == 19 ? q.kvl_inst_off(si) : q.rqi_inst_off(si); break;
    case 5: err = q.tarn_inst_off(si); break;
    case 6: err = q.hlf_inst_off(si); break;
    case 7: err = q.ftp_inst_off(si); break;
    case 8: err = q.can_inst_off(si); break;
    case 9: break;
    default: err = ERR_WRONG_INSTR_BOARD; break;
  }
  si->instOn = 0;
  return err;
}

int inst_test(sysInfo* si, int large_aperture, int disc_check, int recover) {
  const instSequences& q = inst_sequences;
  switch (board_of(si)) {
    case 1: return q.vk_inst_test(si, recover);
    case 3:
      return si->system_type == 19 ? q.kvl_inst_test(si, disc_check, recover)
                                   : q.rqi_inst_test(si, large_aperture, disc_check, recover);
    case 5: return q.tarn_inst_test(si, recover);
    case 6: return q.hlf_inst_test(si);
    case 7: return q.ftp_inst_test(si);
    case 8: return q.can_check_bridge_status(si, recover);
    case 9: return 0;
    default: return ERR_WRONG_INSTR_BOARD;
  }
}

int inst_check_eeprom(sysInfo* si, int compare) {
  const int bd = si->board_type;
  if (bd == 8 || bd == 9) return 0;
  if (bd == 5) {
    int32_t board = 0;
    if (int e = inst_sequences.tarn_read_board_info(si, &board)) return e;
    if (compare && board != bd)
      return mismatch("Instrument board type", si_board_type_name(bd), si_board_type_name(board));
    return 0;
  }
  uzEeprom ee{};
  if (int e = uz_read_eeprom(si, &ee)) return e;
  if (!compare) {
    si->system_type = ee.system;
    si->cameraType = ee.camera;
    si->lightType = ee.light;
    si->board_type = ee.board;
    si->sysSerial = ee.serial;
    si->systemCode = int16_t(ee.date);
    return 0;
  }
  if (ee.system != si->system_type)
    return mismatch("System type", si_system_type_name(si->system_type), si_system_type_name(ee.system));
  if (ee.board != bd) return mismatch("Instrument board type", si_board_type_name(bd), si_board_type_name(ee.board));
  if (ee.camera != si->cameraType)
    return mismatch("Camera type", si_camera_type_name(si->cameraType), si_camera_type_name(ee.camera));
  if (ee.light != si->lightType)
    return mismatch("Light type", si_light_type_name(si->lightType), si_light_type_name(ee.light));
  if (ee.serial != si->sysSerial) return mismatch_number("System serial number", si->sysSerial, ee.serial);
  if (ee.date != si->systemCode) return mismatch_number("System date", si->systemCode, ee.date);
  return 0;
}

int inst_reconnect(sysInfo* si) {
  if (si->board_type == 9) return 0;
  if (si->board_type == 8) {
    int e = inst_sequences.can_reset_bridge(si);
    if (e) return e;
    inst_sleep_ms(6000);
    return inst_sequences.can_inst_on(si);
  }
  if (*si_comm_port(si) != kClosedHandle) (void)ur_closeUZ(si_comm_port(si));
  return ur_initUZ(si);
}

// Capability tests.

namespace {
bool av_can_systems(int s) { return in(s, {23, 25, 26, 30, 32, 33}); }
bool can_profiler(int s) { return in(s, {11, 13, 22, 28, 29, 31, 34, 35}); }
}  // namespace

bool inst_has_llc_range(const sysInfo* si) {
  return si && (si->board_type == 5 || (si->board_type == 8 && can_profiler(si->system_type)));
}

bool inst_has_fixed_shutter(const sysInfo* si) { return si && si->lightType == 5 && (si->llc[0].config & 4); }

bool inst_can_select_align_view(const sysInfo* si) {
  if (!si) return false;
  if (si->board_type == 3) return in(si->system_type, {4, 8, 18, 19, 27}) && si->boardVersion > 12;
  return si->board_type == 8 && av_can_systems(si->system_type);
}

bool inst_has_ring_spot(const sysInfo* si) {
  if (!si || !si->ringSpot) return false;
  if (si->board_type == 3) return in(si->system_type, {4, 8, 19, 27});
  return si->board_type == 8 && in(si->system_type, {23, 30, 32});
}

bool inst_can_select_ring_spot(const sysInfo* si) {
  if (!si || !si->ringSpot) return false;
  if (si->board_type == 3) return in(si->system_type, {4, 8, 19, 27}) && si->boardVersion > 12;
  return si->board_type == 8 && in(si->system_type, {23, 30, 32}) && si->ddRsAvail == 1;
}

bool inst_has_shutter_speed(const sysInfo* si) {
  return si && in(si->cameraType, {6, 8, 13}) && (si->board_type != 8 || can_profiler(si->system_type));
}

bool camera_has_manual_shutter(const sysInfo* si) {
  return si && (in(si->cameraType, {15, 30, 31}) || (si->cameraType >= 19 && si->cameraType <= 28));
}

bool sys_type_uses_frame_list(const sysInfo* si) {
  return si && in(si->system_type, {3, 6, 7, 12, 13, 20, 22, 28, 29, 31, 34, 35});
}

bool inst_supports_scan(const sysInfo* si) {
  return si && si->board_type != 0 && in(si->system_type, {5, 7, 11, 13, 16, 20, 22, 28, 31, 34});
}

bool inst_has_pi_scanner_kind1(const sysInfo* si) { return si && si->board_type == 8 && si->pifoc && si->pifoc->type == 1; }
bool inst_has_pi_scanner_kind2(const sysInfo* si) { return si && si->board_type == 8 && si->pifoc && si->pifoc->type == 2; }
bool inst_has_pi_scanner(const sysInfo* si) { return inst_has_pi_scanner_kind1(si) || inst_has_pi_scanner_kind2(si); }

bool inst_has_pzt_shifter(const sysInfo* si) {
  return si && si->board_type != 0 && in(si->system_type, {4, 6, 7, 8, 12, 13, 14, 17, 18, 21, 23, 25, 26, 29, 35});
}

bool inst_can_select_scan_mode(const sysInfo* si) {
  return si && si->board_type != 0 && (si->system_type == 7 || si->system_type == 13);
}

bool inst_has_beam_attenuator(const sysInfo* si) {
  return si && si->board_type == 8 && in(si->system_type, {23, 30, 32, 33});
}

bool inst_is_rqi_kind(const sysInfo* si) { return si && (si->board_type == 3 || inst_has_beam_attenuator(si)); }

bool inst_is_rqi_can(const sysInfo* si) { return si && si->board_type == 8 && in(si->system_type, {23, 25, 30, 32}); }

bool sys_type_has_align_view(const sysInfo* si) {
  return si && in(si->system_type, {4, 8, 18, 19, 23, 25, 26, 27, 30, 32, 33});
}

bool inst_has_wand(const sysInfo* si) {
  return si && si->board_type == 8 && si->useWand && av_can_systems(si->system_type);
}

bool inst_has_nd_wheel_llc(const sysInfo* si) { return si && si->board_type == 8 && av_can_systems(si->system_type); }

bool inst_uses_focus_ndw(const sysInfo* si) { return si && si->board_type == 8 && si->useFocusNdw == 1; }

bool inst_has_llc(const sysInfo* si) {
  if (!si) return false;
  switch (si->board_type) {
    case 1: case 3: case 5: case 6: return true;
    case 8: return si->lightType == 5 || (inst_has_nd_wheel_llc(si) && inst_uses_focus_ndw(si));
    case 9: return si->system_type != 21;
    default: return false;
  }
}

bool inst_has_can_pifoc_ramps(const sysInfo* si) {
  return si && si->board_type == 8 && in(si->system_type, {11, 13, 22, 28, 31, 34});
}

bool inst_has_can_pzt_ramps(const sysInfo* si) {
  return si && si->board_type == 8 && in(si->system_type, {23, 25, 26, 29, 35});
}

bool sys_type_is_wm_system(const sysInfo* si) { return si && in(si->system_type, {19, 27, 30, 32, 33}); }

bool sys_type_is_phase_type(const sysInfo* si) {
  return si && si->system_type >= 4 && si->system_type <= 35 &&
         !in(si->system_type, {5, 9, 10, 11, 16, 20, 22, 24, 28, 31, 34});
}

bool sys_type_is_scan_profiler(const sysInfo* si) { return si && in(si->system_type, {5, 7, 11, 13, 22, 28, 31, 34}); }

bool inst_has_llc_dialog(const sysInfo* si) {
  return si && in(si->system_type, {5, 6, 7, 10, 11, 12, 13, 14, 15, 17, 20, 21, 22, 28, 29, 31, 34, 35});
}

bool inst_has_enc_zoom(const sysInfo* si) { return si && si->encZoom && (si->encZoom->config & 1); }

bool inst_has_brush_motor(const sysInfo* si) {
  if (!si || si->board_type != 8) return false;
  if (si->system_type == 11 || si->system_type == 13) return true;
  return in(si->system_type, {22, 28, 29, 31, 34, 35}) && si->useDualBrushMotor;
}

bool inst_is_can(const sysInfo* si) { return si && si->board_type == 8; }

void inst_set_can_rs_mode_reader(int (*reader)(sysInfo*, int32_t*)) { g_can_rs_mode = reader; }

bool inst_is_in_ring_mode(sysInfo* si) {
  if (!inst_has_ring_spot(si)) return false;
  int32_t mode = 255;
  int e = si->board_type == 3 ? uz_rs_mode(si, &mode) : g_can_rs_mode ? g_can_rs_mode(si, &mode) : ERR_WRONG_INSTR_BOARD;
  return !e && mode == 0;
}

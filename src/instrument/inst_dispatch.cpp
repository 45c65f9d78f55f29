#include "instrument/inst_dispatch.h"

#include <initializer_list>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/numeric/numeric_util.h"
#include "instrument/align_view.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"

namespace {

// Lets an entry that was not filled in show up by name in the log, where a null pointer would
// crash the caller.
int stand_in(const char* name) {
  tb_printf("%s: %s\n", name, tb_err_name(ERR_WRONG_INSTR_BOARD));
  return ERR_WRONG_INSTR_BOARD;
}

// The sequences not built here: each logs the failure line of its sequence and answers 456.
#define STAND_IN(name, ...) \
  [](__VA_ARGS__) -> int { return stand_in(#name); }

// The entries are positional and have to follow the member order of instSequences. A wrong
// signature fails to compile, but two swapped entries of the same signature would compile and log
// each other's name.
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
    STAND_IN(tarn_set_llc_range, sysInfo*, int),
    STAND_IN(tarn_read_zoom, sysInfo*, int32_t*),
    STAND_IN(tarn_change_zoom, sysInfo*, int),
    STAND_IN(tarn_write_llc, sysInfo*, int32_t),
    STAND_IN(tarn_read_llc, sysInfo*, int32_t*),
    STAND_IN(tarn_ramp_load, sysInfo*, int, int32_t, int32_t, int32_t, const uint16_t*),
    STAND_IN(tarn_ramp_start, sysInfo*, int),
    STAND_IN(tarn_ramp_idle, sysInfo*, int32_t*),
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

// Folds values outside the known range into kBoardNone, which has no case in the switches below
// and so ends in their default, ERR_WRONG_INSTR_BOARD.
int board_of(const sysInfo* si) {
  return si->board_type < kBoardNone || si->board_type > kBoardNotNeeded ? kBoardNone : si->board_type;
}

// Camera against frame grabber and board software version: 0, or the line logged and 394.
int check_camera(sysInfo* si) {
  const int fg = si->frameGrabberType, cam = si->cameraType, bd = si->board_type, ver = si->boardVersion;
  // Starts true so that a grabber type without a branch below passes with any camera; a new
  // grabber is unchecked until it gets a branch.
  bool ok = true;
  if (u_one_of(fg, {kGrabberMatrox, kGrabberVodida, kGrabberGenesis, kGrabberCorona, kGrabberBandit,
              kGrabberPc2Vision})) {
    if (u_one_of(cam, {kCameraXc77ce, kCameraP62505, kCameraCid2220, kCameraVidicon, kCameraEev1715a, kCameraTm6705,
                 kCameraSmd4m15, kCameraCid2250, kCameraTm6710, kCameraSim200, kCameraBasler, kCameraSu320,
                 kCameraImperxVga}))
      return 0;
    if (cam == kCameraXc7500 || cam == kCameraXc7500s || cam == kCameraCustom) {
      const char* name = cam == kCameraCustom ? "CUSTOM" : "XC7500";
      // The lowest accepted versions depend on camera and board. Version 10 on a VKTR board passes
      // for an XC7500 (7 or later) but fails for a custom camera (13 or later). Boards other than
      // VKTR and RQI have no version limit here.
      const int vk_min = cam == kCameraCustom ? 13 : 7, rqi_min = cam == kCameraCustom ? 8 : 6;
      if (bd == kBoardVktr && ver < vk_min) {
        tb_printf("VKTR instr software version %d is incompatible with camera type %s.\n", ver, name);
        return ERR_SB_INST_CONFIG;
      }
      if (bd == kBoardRqi && ver < rqi_min) {
        tb_printf("RQI instr software version %d is incompatible with camera type %s.\n", ver, name);
        return ERR_SB_INST_CONFIG;
      }
      // On this path the check also acts: the custom camera is written to the board, and a failed
      // write becomes the result of the check. The other grabber branches accept a custom camera
      // without this write.
      return cam == kCameraCustom ? uz_write_custom_camera(si) : 0;
    }
    ok = false;
  } else if (fg == kGrabberFireWire) {
    ok = u_one_of(cam,
            {kCameraDgFly640, kCameraDgFly1024, kCameraA311f, kCameraA312f, kCameraDgFly6200, kCameraSca640});
  } else if (fg == kGrabberCameraLink) {
    ok = u_one_of(cam, {kCameraCustom, kCameraTm6710, kCameraBasler, kCameraImperxVga, kCameraAdimec1000,
                  kCameraTm6740, kCameraAdimec4050, kCameraAdimec4150, kCameraE2v7899, kCameraA504k});
  } else if (fg == kGrabberFlashBus) {
    ok = cam == kCameraCustom;
  } else if (fg == kGrabberGigE) {
    ok = u_one_of(cam, {kCameraCustom, kCameraPia640, kCameraPia1000, kCameraSca640g});
  } else if (fg == kGrabberX64Lvds) {
    ok = cam == kCameraCustom || cam == kCameraSu320;
  }
  if (ok) return 0;
  tb_printf("%s frame grabber is incompatible with camera type %s\n", si_frame_grabber_name(fg), si_camera_type_name(cam));
  return ERR_SB_INST_CONFIG;
}

// Returns the error itself, so that the EEPROM check can log and leave in one statement. The
// calibration value goes first, the board's second; swapped, the log would blame the wrong side.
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

namespace {
// Kept per thread, so switch-ons running on different threads don't overwrite each other's reason.
thread_local std::string g_on_failure;
}  // namespace

// The pointer leads into the thread's own string. A later inst_on or inst_note_on_failure on the
// same thread may invalidate it, so copy the text to keep it.
const char* inst_on_failure() { return g_on_failure.c_str(); }
void inst_note_on_failure(const char* why) { g_on_failure = why ? why : ""; }

// Doesn't look at instOn first, so a call on a record already on runs the whole sequence again.
// The tolerant argument reaches the Tarn sequence alone.
int inst_on(sysInfo* si, int tolerant) {
  g_on_failure.clear();
  // A record switched on again (the instrument's reset) that fails is not on: the flag follows
  // the last switch-on, so that nothing takes the half-set instrument for a working one.
  auto failed = [si](int e) {
    si->instOn = 0;
    return e;
  };
  const instSequences& q = inst_sequences;
  int err = 0;
  switch (board_of(si)) {
    case kBoardVktr: err = q.vk_inst_on(si); break;
    case kBoardRqi:
      // Both system types share the kvl switch-on, but inst_off and inst_test send kSystemRqiMs
      // through the rqi sequences; the three choices differ and can't be merged into one helper as
      // they stand.
      err = si->system_type == kSystemKvl || si->system_type == kSystemRqiMs ? q.kvl_inst_on(si)
                                                                             : q.rqi_inst_on(si);
      break;
    case kBoardTarn: err = q.tarn_inst_on(si, tolerant); break;
    case kBoardHlf: err = q.hlf_inst_on(si); break;
    case kBoardFtp: err = q.ftp_inst_on(si); break;
    case kBoardCan: err = q.can_inst_on(si); break;
    // Skips just the board sequence; the camera and light checks below still apply.
    case kBoardNotNeeded: break;
    default: err = ERR_WRONG_INSTR_BOARD; break;
  }
  if (err) return failed(err);
  // Has to be tested separately, because check_camera would let an unknown camera pass with a
  // grabber it has no branch for.
  if (si->cameraType == kCameraUnknown) {
    tb_printf("Unknown camera type\n");
    return failed(ERR_SB_INST_CONFIG);
  }
  if ((err = check_camera(si))) return failed(err);
  if (si->lightType < 1 || si->lightType > 5) {
    tb_printf("Unknown light type\n");
    return failed(ERR_SB_INST_CONFIG);
  }
  const int bd = si->board_type;
  // The three boards need one of the listed cameras as well, while a Tarn board is enough by
  // itself. The flag is set here but not cleared, so a value of 1 from an earlier switch-on
  // survives a change of camera.
  if ((u_one_of(bd, {kBoardVktr, kBoardRqi, kBoardHlf}) &&
       u_one_of(si->cameraType, {kCameraVidicon, kCameraInfraCamA, kCameraCid2250})) ||
      bd == kBoardTarn)
    si->noIntensAvg = 1;
  si->instOn = 1;
  return 0;
}

// Calling it on a record that is off is harmless and returns 0 without reaching the board.
int inst_off(sysInfo* si) {
  if (!si->instOn) return 0;
  const instSequences& q = inst_sequences;
  int err = 0;
  switch (board_of(si)) {
    case kBoardVktr: err = q.vk_inst_off(si); break;
    case kBoardRqi: err = si->system_type == kSystemKvl ? q.kvl_inst_off(si) : q.rqi_inst_off(si); break;
    case kBoardTarn: err = q.tarn_inst_off(si); break;
    case kBoardHlf: err = q.hlf_inst_off(si); break;
    case kBoardFtp: err = q.ftp_inst_off(si); break;
    case kBoardCan: err = q.can_inst_off(si); break;
    case kBoardNotNeeded: break;
    default: err = ERR_WRONG_INSTR_BOARD; break;
  }
  // Cleared even when the sequence failed: the error is reported once, and a second call returns 0
  // without trying again.
  si->instOn = 0;
  return err;
}

// Runs whatever instOn says. Each board gets just the arguments its sequence takes: large_aperture
// matters for the rqi test alone, and the hlf and ftp tests take none.
int inst_test(sysInfo* si, int large_aperture, int disc_check, int recover) {
  const instSequences& q = inst_sequences;
  switch (board_of(si)) {
    case kBoardVktr: return q.vk_inst_test(si, recover);
    case kBoardRqi:
      return si->system_type == kSystemKvl ? q.kvl_inst_test(si, disc_check, recover)
                                           : q.rqi_inst_test(si, large_aperture, disc_check, recover);
    case kBoardTarn: return q.tarn_inst_test(si, recover);
    case kBoardHlf: return q.hlf_inst_test(si);
    case kBoardFtp: return q.ftp_inst_test(si);
    // On a CAN board the bridge status check stands in for a self test.
    case kBoardCan: return q.can_check_bridge_status(si, recover);
    case kBoardNotNeeded: return 0;
    default: return ERR_WRONG_INSTR_BOARD;
  }
}

// The record's board type decides how the identity is read, so it must be set beforehand even when
// the EEPROM is to be copied into the record.
int inst_check_eeprom(sysInfo* si, int compare) {
  const int bd = si->board_type;
  // Neither board is read here: a compare passes, and a copy leaves the record as it is.
  if (bd == kBoardCan || bd == kBoardNotNeeded) return 0;
  if (bd == kBoardTarn) {
    int32_t board = 0;
    if (int e = inst_sequences.tarn_read_board_info(si, &board)) return e;
    // From a Tarn board the board type is all that is read. Without compare the call merely shows
    // that the board answers; nothing is copied.
    if (compare && board != bd)
      return mismatch("Instrument board type", si_board_type_name(bd), si_board_type_name(board));
    return 0;
  }
  uzEeprom ee{};
  if (int e = uz_read_eeprom(si, &ee)) return e;
  // The copy replaces board_type too, so later calls on this record may take a different board's
  // path.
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
  if (si->board_type == kBoardNotNeeded) return 0;
  // Calls the CAN switch-on straight from the table, not through inst_on: camera and light are not
  // checked again, and instOn and the noted failure reason stay as they were.
  if (si->board_type == kBoardCan) {
    int e = inst_sequences.can_reset_bridge(si);
    if (e) return e;
    // Holds the calling thread for six seconds between the reset and the switch-on.
    inst_sleep_ms(6000);
    return inst_sequences.can_inst_on(si);
  }
  // An open port is closed before it is set up again. The result of closing is dropped on purpose,
  // so that a failed close doesn't prevent the new start.
  if (*si_comm_port(si) != kClosedHandle) (void)ur_closeUZ(si_comm_port(si));
  return ur_initUZ(si);
}

// Capability tests.

namespace {
// Shared by the align-view, wand and ND-wheel tests, and through the last also by inst_has_llc; a
// type added here changes all of them.
bool av_can_systems(int s) {
  return u_one_of(
      s, {kSystemRqiCan, kSystemOrvaneCan, kSystemOtherCan26, kSystemKvlCan, kSystemRqiMsCan, kSystemHlfCan});
}
// Used for CAN boards by both the light-level range and the shutter-speed test.
bool can_profiler(int s) {
  return u_one_of(s, {kSystemVexorCan11, kSystemVexorCan13, kSystemLumivex22, kSystemLumivex28, kSystemLumivex29,
                kSystemLumivex31, kSystemLumivex34, kSystemLumivex35});
}
}  // namespace

bool inst_has_llc_range(const sysInfo* si) {
  return si &&
         (si->board_type == kBoardTarn || (si->board_type == kBoardCan && can_profiler(si->system_type)));
}

// Needs light type 5 and the bit of value 4 in the first llc entry: config 6 qualifies, config 3
// does not.
bool inst_has_fixed_shutter(const sysInfo* si) { return si && si->lightType == 5 && (si->llc[0].config & 4); }

// An RQI board qualifies from version 13 on; a CAN board has no version condition.
bool inst_can_select_align_view(const sysInfo* si) {
  if (!si) return false;
  if (si->board_type == kBoardRqi)
    return u_one_of(si->system_type, {kSystemRqi, kSystemOrvane8, kSystemOther18, kSystemKvl, kSystemRqiMs}) &&
           si->boardVersion > 12;
  return si->board_type == kBoardCan && av_can_systems(si->system_type);
}

bool inst_has_ring_spot(const sysInfo* si) {
  if (!si || !si->ringSpot) return false;
  if (si->board_type == kBoardRqi)
    return u_one_of(si->system_type, {kSystemRqi, kSystemOrvane8, kSystemKvl, kSystemRqiMs});
  return si->board_type == kBoardCan && u_one_of(si->system_type, {kSystemRqiCan, kSystemKvlCan, kSystemRqiMsCan});
}

// Narrower than inst_has_ring_spot: the spot must also be switchable, which takes version 13 or
// later on RQI, or ddRsAvail equal to 1 on CAN. An RQI board of version 12 with a ring spot has
// one but can't select it.
bool inst_can_select_ring_spot(const sysInfo* si) {
  if (!si || !si->ringSpot) return false;
  if (si->board_type == kBoardRqi)
    return u_one_of(si->system_type, {kSystemRqi, kSystemOrvane8, kSystemKvl, kSystemRqiMs}) &&
           si->boardVersion > 12;
  return si->board_type == kBoardCan &&
         u_one_of(si->system_type, {kSystemRqiCan, kSystemKvlCan, kSystemRqiMsCan}) && si->ddRsAvail == 1;
}

// The profiler condition applies to CAN boards; on any other board the camera type decides.
bool inst_has_shutter_speed(const sysInfo* si) {
  return si && u_one_of(si->cameraType, {kCameraTm6705, kCameraXc7500s, kCameraTm6710}) &&
         (si->board_type != kBoardCan || can_profiler(si->system_type));
}

bool camera_has_manual_shutter(const sysInfo* si) {
  // The range test relies on the order of the camera enumerators: one inserted between these two
  // would be counted in.
  return si && (u_one_of(si->cameraType, {kCameraBasler, kCameraPia1000, kCameraSca640g}) ||
                (si->cameraType >= kCameraImperxVga && si->cameraType <= kCameraPia640));
}

bool sys_type_uses_frame_list(const sysInfo* si) {
  return si && u_one_of(si->system_type, {kSystemVexorB, kSystemVexor6, kSystemVexor7, kSystemVexor12,
                                    kSystemVexorCan13, kSystemVexor20, kSystemLumivex22, kSystemLumivex28,
                                    kSystemLumivex29, kSystemLumivex31, kSystemLumivex34, kSystemLumivex35});
}

bool inst_supports_scan(const sysInfo* si) {
  return si && si->board_type != kBoardNone &&
         u_one_of(si->system_type,
            {kSystemVexor5, kSystemVexor7, kSystemVexorCan11, kSystemVexorCan13, kSystemFtp, kSystemVexor20,
             kSystemLumivex22, kSystemLumivex28, kSystemLumivex31, kSystemLumivex34});
}

// The pifoc pointer may be null, which means no scanner. Type values other than 1 and 2 match
// neither kind, and so inst_has_pi_scanner is false for them as well.
bool inst_has_pi_scanner_kind1(const sysInfo* si) {
  return si && si->board_type == kBoardCan && si->pifoc && si->pifoc->type == 1;
}
bool inst_has_pi_scanner_kind2(const sysInfo* si) {
  return si && si->board_type == kBoardCan && si->pifoc && si->pifoc->type == 2;
}
bool inst_has_pi_scanner(const sysInfo* si) { return inst_has_pi_scanner_kind1(si) || inst_has_pi_scanner_kind2(si); }

bool inst_has_pzt_shifter(const sysInfo* si) {
  return si && si->board_type != kBoardNone &&
         u_one_of(si->system_type,
            {kSystemRqi, kSystemVexor6, kSystemVexor7, kSystemOrvane8, kSystemVexor12, kSystemVexorCan13,
             kSystemTarn, kSystemPeralux, kSystemOther18, kSystemRwx, kSystemRqiCan, kSystemOrvaneCan,
             kSystemOtherCan26, kSystemLumivex29, kSystemLumivex35});
}

bool inst_can_select_scan_mode(const sysInfo* si) {
  return si && si->board_type != kBoardNone &&
         (si->system_type == kSystemVexor7 || si->system_type == kSystemVexorCan13);
}

bool inst_has_beam_attenuator(const sysInfo* si) {
  return si && si->board_type == kBoardCan &&
         u_one_of(si->system_type, {kSystemRqiCan, kSystemKvlCan, kSystemRqiMsCan, kSystemHlfCan});
}

// Borrows the attenuator test for its list of CAN types. That counts kSystemHlfCan in and leaves
// kSystemOrvaneCan out, the reverse of inst_is_rqi_can, so the two tests are not interchangeable.
bool inst_is_rqi_kind(const sysInfo* si) {
  return si && (si->board_type == kBoardRqi || inst_has_beam_attenuator(si));
}

bool inst_is_rqi_can(const sysInfo* si) {
  return si && si->board_type == kBoardCan &&
         u_one_of(si->system_type, {kSystemRqiCan, kSystemOrvaneCan, kSystemKvlCan, kSystemRqiMsCan});
}

// Goes by system type alone. Whether the view can be switched also depends on board and version,
// which inst_can_select_align_view checks.
bool sys_type_has_align_view(const sysInfo* si) {
  return si && u_one_of(si->system_type,
                  {kSystemRqi, kSystemOrvane8, kSystemOther18, kSystemKvl, kSystemRqiCan, kSystemOrvaneCan,
                   kSystemOtherCan26, kSystemRqiMs, kSystemKvlCan, kSystemRqiMsCan, kSystemHlfCan});
}

bool inst_has_wand(const sysInfo* si) {
  return si && si->board_type == kBoardCan && si->useWand && av_can_systems(si->system_type);
}

bool inst_has_nd_wheel_llc(const sysInfo* si) {
  return si && si->board_type == kBoardCan && av_can_systems(si->system_type);
}

bool inst_uses_focus_ndw(const sysInfo* si) {
  return si && si->board_type == kBoardCan && si->useFocusNdw == 1;
}

bool inst_has_llc(const sysInfo* si) {
  if (!si) return false;
  switch (si->board_type) {
    case kBoardVktr:
    case kBoardRqi:
    case kBoardTarn:
    case kBoardHlf: return true;
    // Two ways on a CAN board: light type 5, or a system of the ND-wheel list whose record has
    // useFocusNdw equal to 1.
    case kBoardCan: return si->lightType == 5 || (inst_has_nd_wheel_llc(si) && inst_uses_focus_ndw(si));
    // Without a board the system type decides, and kSystemRwx is the one without a light level.
    case kBoardNotNeeded: return si->system_type != kSystemRwx;
    default: return false;
  }
}

bool inst_has_can_pifoc_ramps(const sysInfo* si) {
  return si && si->board_type == kBoardCan &&
         u_one_of(si->system_type, {kSystemVexorCan11, kSystemVexorCan13, kSystemLumivex22, kSystemLumivex28,
                              kSystemLumivex31, kSystemLumivex34});
}

// Each type listed here is also in the list of inst_has_pzt_shifter, so ramps imply a shifter;
// keep it so when adding a type.
bool inst_has_can_pzt_ramps(const sysInfo* si) {
  return si && si->board_type == kBoardCan &&
         u_one_of(si->system_type,
            {kSystemRqiCan, kSystemOrvaneCan, kSystemOtherCan26, kSystemLumivex29, kSystemLumivex35});
}

// The types of sys_type_is_wm_system plus kSystemVexorB and kSystemVexor6; a new type there
// probably belongs here too.
bool sys_type_has_wavelength_select(const sysInfo* si) {
  return si && u_one_of(si->system_type, {kSystemVexorB, kSystemVexor6, kSystemKvl, kSystemRqiMs, kSystemKvlCan,
                                          kSystemRqiMsCan, kSystemHlfCan});
}

bool sys_type_is_wm_system(const sysInfo* si) {
  return si && u_one_of(si->system_type, {kSystemKvl, kSystemRqiMs, kSystemKvlCan, kSystemRqiMsCan, kSystemHlfCan});
}

// Works by exclusion within a range of enumerators, so it depends on their order. A new system
// type between the two ends counts as a phase type until it is named in the list.
bool sys_type_is_phase_type(const sysInfo* si) {
  return si && si->system_type >= kSystemRqi && si->system_type <= kSystemLumivex35 &&
         !u_one_of(si->system_type,
             {kSystemVexor5, kSystemOther9, kSystemVexor10, kSystemVexorCan11, kSystemFtp, kSystemVexor20,
              kSystemLumivex22, kSystemOrvane24, kSystemLumivex28, kSystemLumivex31, kSystemLumivex34});
}

bool sys_type_is_scan_profiler(const sysInfo* si) {
  return si && u_one_of(si->system_type, {kSystemVexor5, kSystemVexor7, kSystemVexorCan11, kSystemVexorCan13,
                                    kSystemLumivex22, kSystemLumivex28, kSystemLumivex31, kSystemLumivex34});
}

bool inst_has_llc_dialog(const sysInfo* si) {
  return si &&
         u_one_of(si->system_type, {kSystemVexor5, kSystemVexor6, kSystemVexor7, kSystemVexor10, kSystemVexorCan11,
                              kSystemVexor12, kSystemVexorCan13, kSystemTarn, kSystemHlf, kSystemPeralux,
                              kSystemVexor20, kSystemRwx, kSystemLumivex22, kSystemLumivex28,
                              kSystemLumivex29, kSystemLumivex31, kSystemLumivex34, kSystemLumivex35});
}

// The encoder zoom pointer may be null; the lowest bit of its config tells whether it is there, so
// config 2 gives false.
bool inst_has_enc_zoom(const sysInfo* si) { return si && si->encZoom && (si->encZoom->config & 1); }

bool inst_has_brush_motor(const sysInfo* si) {
  if (!si || si->board_type != kBoardCan) return false;
  if (si->system_type == kSystemVexorCan11 || si->system_type == kSystemVexorCan13) return true;
  // These types may come with or without the motor, so the record's useDualBrushMotor decides; the
  // two types above need no flag.
  return u_one_of(si->system_type, {kSystemLumivex22, kSystemLumivex28, kSystemLumivex29, kSystemLumivex31,
                              kSystemLumivex34, kSystemLumivex35}) &&
         si->useDualBrushMotor;
}

bool inst_is_can(const sysInfo* si) { return si && si->board_type == kBoardCan; }

void inst_set_can_rs_mode_reader(int (*reader)(sysInfo*, int32_t*)) { g_can_rs_mode = reader; }

// False covers three cases: no ring spot, another mode, or a failed read. A caller can't tell from
// it that the read worked.
bool inst_is_in_ring_mode(sysInfo* si) {
  if (!inst_has_ring_spot(si)) return false;
  // A start value other than 0, so that a reader which returns success without storing a mode is
  // not taken for ring mode.
  int32_t mode = 255;
  // inst_has_ring_spot lets just RQI and CAN boards through, so whatever is not RQI here is CAN.
  // Until a CAN reader is set the answer is an error, hence false.
  int e = si->board_type == kBoardRqi ? uz_rs_mode(si, &mode)
          : g_can_rs_mode             ? g_can_rs_mode(si, &mode)
                                      : ERR_WRONG_INSTR_BOARD;
  return !e && mode == 0;
}

int tarn_set_llc_range(sysInfo* si, int range) {
  if (!si || si->board_type != kBoardTarn) return ERR_WRONG_INSTR_BOARD;
  return inst_sequences.tarn_set_llc_range(si, range);
}

namespace {
// The systems whose zoom is not the Tarn board's two-position one.
bool without_tarn_zoom(const sysInfo* si) {
  // kSystemPeralux has the Tarn zoom when its zoom value is 3; with 2 it counts as without. Needs
  // a non-null record, which both callers check first.
  return si->system_type == kSystemRwx || (si->system_type == kSystemPeralux && si->zoom != 3);
}
}  // namespace

int tarn_read_zoom(sysInfo* si, int32_t* position) {
  *position = -1;
  // Tested ahead of the board type, so a system without this zoom gets success and -1 on any board
  // instead of ERR_WRONG_INSTR_BOARD. The position pointer must not be null, as it is written
  // before any check.
  if (si && without_tarn_zoom(si)) return 0;
  if (!si || si->board_type != kBoardTarn) return ERR_WRONG_INSTR_BOARD;
  return inst_sequences.tarn_read_zoom(si, position);
}

int tarn_change_zoom(sysInfo* si, int index) {
  // Success here means there was nothing to move, the same order of tests as in tarn_read_zoom.
  if (si && without_tarn_zoom(si)) return 0;
  if (!si || si->board_type != kBoardTarn) return ERR_WRONG_INSTR_BOARD;
  // Narrows any index to the two positions the sequence knows: 0 stays 0, while 1, 5 and -1 all
  // become 1.
  return inst_sequences.tarn_change_zoom(si, index == 0 ? 0 : 1);
}

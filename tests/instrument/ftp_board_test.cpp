// The FTP gauge (board 7, system 16) switched on and off against its simulated board and
// temperature controller, each on a pseudo terminal on one virtual clock; the DMI checks, the
// selection motor and the fields of view.
#include "instrument/boards/ftp_board.h"

#include <array>
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/row_access.h"
#include "instrument/boards/pifoc.h"
#include "instrument/inst_dispatch.h"
#include "instrument/ramps/ramp_table.h"
#include "sim/sim_temp_controller.h"
#include "support/capture_printf.h"
#include "board_fixture.h"

namespace ftp_board_test {

namespace {

struct FtpRig {
  GeneratedRamps ramps{"--board 7 --materials FtpMaterials.txt"};
  TempDir& dir = ramps.dir;
  Link link{7, 16};
  SimTempController temp;
  SimBoardPort temp_port{&temp, &link.clock()};
  sysPifoc pifoc{};
  FtpRig() {
    sysInfo* si = link.si();
    si->valid = 1;
    si->sysSerial = 100001;
    si->systemCode = 2612;
    si->lightType = 2;
    si->current_camera = 0;
    si->llc[0].rangeLow = 0;
    si->llc[0].rangeHigh = 3685;
    si->acqWidth = 1024;
    si->acqHeight = 768;
    si->splitDir = 1;
    si->splitFirst = 512;
    si->splitSecond = 4;
    si->tempSensorType = 1;
    si_free_text(&si->tempSensorPort);
    si->tempSensorPort = si_strdup(temp_port.slave_path().c_str());
    si->handles[kSiTempPort] = kClosedHandle;
    pifoc.serial = 12345;
    pifoc.alpha = 0.928655;
    pifoc.beta = 0.0144;
    si->pifoc = &pifoc;
    EXPECT_EQ(ftp_alloc_info(si), 0);
    SimBoardState& b = link.board().state;
    b.ee_system = 16;
    std::snprintf(si->ftp->materialsFile, sizeof si->ftp->materialsFile, "%s",
                  (dir / "ramps/FtpMaterials.txt").c_str());
    si->ftp->logFile[0] = '\0';
    vk_pifoc_reset_process_state();
    vk_pifoc_exercise_enabled = false;
    ftp_switched_on = false;
    ftp_attach_sequences();
  }
  ~FtpRig() {
    sysInfo* si = link.si();
    rr_free_ramp_table(si);
    ftp_free_info(si);
    si->pifoc = nullptr;
    si->valid = 0;
    si->instOn = 0;
    si->tempSensorType = 0;
    si->splitDir = 0;
    si->maxCameraSel = 0;
    si_free_text(&si->tempSensorPort);
    vk_pifoc_exercise_enabled = true;
    inst_reset_sequences();
  }
  sysInfo* si() { return link.si(); }
};

TEST(FtpBoard, SwitchOnResetAndOff) {
  FtpRig rig;
  sysInfo* si = rig.si();
  CapturePrintf log;
  // What a record held before the switch-on is not a read-out of this instrument: the measured
  // values are "not set" again (the largest double) and no DMI channel is valid.
  si->ftp->dmiValid[5] = 1;
  si->ftp->dmiValid[14] = 1;
  si->ftp->results.position[2].value[0] = 1.5;
  si->ftp->results.count = 4;
  ASSERT_EQ(inst_on(si, 0), 0) << log.text();
  EXPECT_NE(log.text().find("FTP Instrument on "), std::string::npos);
  for (int c = 0; c < 15; ++c) EXPECT_EQ(si->ftp->dmiValid[c], 0) << "DMI channel " << c;
  EXPECT_EQ(si->ftp->results.position[2].value[0], DBL_MAX);
  EXPECT_EQ(si->ftp->results.count, 0);
  // Light at 100 percent: the board takes the largest level minus the count.
  EXPECT_EQ(rig.link.board().state.llc, 3685);
  EXPECT_EQ(rig.link.board().state.qdx_resets, 1);
  EXPECT_EQ(rig.temp.selects.size(), 4u);
  EXPECT_EQ(si->ftp->cameraCount, 2);
  ASSERT_NE(si->ftp->materials, nullptr);
  EXPECT_STREQ(si->ftp->materials[0].name, "Aluminum");
  // Halves split at 512 with a gap of 4, one row down and one row shorter: the left half ends
  // at column 509, the right starts at 514; row 0 belongs to neither.
  std::vector<int16_t*> side(768);
  std::vector<uint8_t*> m(768);
  mt_get_short_rows(&si->ftp->sideMap, &si->ftp->sideMap.window, side.data());
  mt_get_mask_rows(&si->ftp->cameraMask, &si->ftp->cameraMask.window, m.data());
  EXPECT_EQ(side[0][100], -32768);
  EXPECT_EQ(side[1][509], 0);
  EXPECT_EQ(side[1][510], -32768);
  EXPECT_EQ(side[767][514], 1);
  EXPECT_EQ(side[5][513], -32768);
  EXPECT_EQ(m[0][100], 0);
  EXPECT_EQ(m[1][509], 1);
  EXPECT_EQ(m[1][511], 0);
  EXPECT_EQ(m[767][1023], 1);
  // The same halves are the two surfaces' windows the automatic focus and tilt search.
  const windowInfo& a = si->surfaceWindows[0];
  const windowInfo& b = si->surfaceWindows[1];
  EXPECT_EQ((std::array<int, 4>{a.x, a.y, a.width, a.height}), (std::array<int, 4>{0, 1, 510, 767}));
  EXPECT_EQ((std::array<int, 4>{b.x, b.y, b.width, b.height}), (std::array<int, 4>{514, 1, 510, 767}));
  // The gauge may measure in another of the camera's modes: its image is split at its own middle,
  // with the same gap, the first row again belonging to neither face.
  struct Mode {
    int16_t width, height;
    int split;
    std::array<int, 4> left, right;
  };
  for (const Mode& c : {Mode{2048, 1536, 1024, {0, 1, 1022, 1535}, {1026, 1, 1022, 1535}},
                        Mode{512, 384, 256, {0, 1, 254, 383}, {258, 1, 254, 383}},
                        Mode{1024, 768, 512, {0, 1, 510, 767}, {514, 1, 510, 767}}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(ftp_camera_split(si, c.width), c.split);
    ASSERT_EQ(ftp_set_camera_halves(si, c.width, c.height), 0);
    EXPECT_EQ((std::array<int, 4>{a.x, a.y, a.width, a.height}), c.left);
    EXPECT_EQ((std::array<int, 4>{b.x, b.y, b.width, b.height}), c.right);
  }

  // A second switch-on is a reset: it checks the laser first, and an unlocked laser only
  // clears the valid flags.
  rig.link.board().state.qdx_locked = 0;
  si->ftp->dmiValid[3] = 1;
  log.clear();
  ASSERT_EQ(ftp_inst_on(si), 0) << log.text();
  EXPECT_NE(log.text().find("QDX laser unstable\n"), std::string::npos);
  EXPECT_NE(log.text().find("FTP Instrument reset "), std::string::npos);
  EXPECT_EQ(si->ftp->dmiValid[3], 0);

  log.clear();
  ASSERT_EQ(inst_off(si), 0);
  EXPECT_EQ(si->ftp, nullptr);
  EXPECT_EQ(si->handles[kSiTempPort], kClosedHandle);
  EXPECT_NE(log.text().find("FTP Instrument off at "), std::string::npos);
}

TEST(FtpBoard, SwitchOnFaults) {
  struct Row {
    const char* what;
    std::function<void(FtpRig&)> knob;
    int result;
    const char* line;
  };
  const Row rows[] = {
      {"no FTP record", [](FtpRig& r) { ftp_free_info(r.si()); }, ERR_FTP_NO_FTP_INFO,
       "ftp_inst_on: ftpInfo is NULL\n"},
      {"a camera selection count", [](FtpRig& r) { r.si()->maxCameraSel = 1; }, ERR_INVALID_PARAM,
       "Invalid maxCameraSel = 1\n"},
      {"a split off the middle", [](FtpRig& r) { r.si()->splitFirst = 500; }, ERR_INVALID_PARAM,
       "Camera split loc must be 512 instead of 500\n"},
      {"a split along Y", [](FtpRig& r) { r.si()->splitDir = 2; }, ERR_PARAM_OUT_OF_RANGE,
       "Invalid camera split type = 2\n"},
      {"a controller that refuses", [](FtpRig& r) { r.temp.nak = 1; }, ERR_TEMP_SENSOR_INIT,
       "Error initializing temperature sensor: ERR_TEMP_SENSOR_COMM\n"},
      {"a silent controller", [](FtpRig& r) { r.temp.silent = true; }, ERR_TEMP_SENSOR_INIT,
       "Error initializing temperature sensor: ERR_TEMP_SENSOR_TIMEOUT\n"},
      {"a +15 V supply fault", [](FtpRig& r) { r.link.board().state.power_chk = 4; },
       ERR_INST_POWER, "+15V PS test value 220 out of range [212,228]\n"},
      {"no materials file", [](FtpRig& r) { r.si()->ftp->materialsFile[0] = '\0'; },
       ERR_INVALID_PARAM, "FTP materials file name is NULL\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FtpRig rig;
    r.knob(rig);
    CapturePrintf log;
    EXPECT_EQ(ftp_inst_on(rig.si()), r.result) << log.text();
    EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
    if (r.result != ERR_FTP_NO_FTP_INFO) {
      EXPECT_NE(log.text().find(std::string("ftp_inst_on failed: ") + tb_err_name(r.result)),
                std::string::npos);
    }
  }
}

TEST(FtpBoard, DmiMotorAndFieldsOfView) {
  FtpRig rig;
  sysInfo* si = rig.si();
  EXPECT_EQ(ftp_mag_to_size(1.705), 35);
  EXPECT_EQ(ftp_mag_to_size(1.72), 0);
  EXPECT_EQ(ftp_mag_to_size(0.8), 75);
  // Every row of the table, matched within less than 0.01.
  const std::pair<double, int> fields[] = {{1.0, 65}, {4.0, 15}, {1.709, 35}, {1.691, 35}, {0.79, 0},
                                           {4.0101, 0}, {0.5, 0}, {2.0, 0}};
  for (const auto& [mag, fov] : fields) EXPECT_EQ(ftp_mag_to_size(mag), fov) << mag;
  for (uint8_t& v : si->ftp->dmiValid) v = 1;
  ftp_clear_dmi_valid(si, -1);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(si->ftp->dmiValid[k], 0) << "-1 clears all: " << k;
  ftp_clear_dmi_valid(si, 0);
  for (uint8_t& v : si->ftp->dmiValid) v = 1;
  ftp_clear_dmi_valid(si, 0);
  EXPECT_EQ(si->ftp->dmiValid[0], 0);
  EXPECT_EQ(si->ftp->dmiValid[1], 1) << "0 is one channel";
  for (uint8_t& v : si->ftp->dmiValid) v = 1;
  ftp_clear_dmi_valid(si, 14);
  EXPECT_EQ(si->ftp->dmiValid[14], 0);
  EXPECT_EQ(si->ftp->dmiValid[13], 1);
  ftp_clear_dmi_valid(si, 15);
  EXPECT_EQ(si->ftp->dmiValid[0], 0);

  const size_t before = rig.link.board().received.size();
  EXPECT_EQ(ftp_move_motor_wait(si, 2), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(rig.link.board().received.size(), before);
  ASSERT_EQ(ftp_move_motor_wait(si, 1), 0);
  int32_t at = -1;
  ASSERT_EQ(ftp_read_motor(si, &at), 0);
  EXPECT_EQ(at, 1);
  // The magnification changer reaches any of the fifteen indices.
  ASSERT_EQ(ftp_change_mag(si, 3), 0);
  ASSERT_EQ(ftp_read_motor(si, &at), 0);
  EXPECT_EQ(at, 3);
  EXPECT_EQ(ftp_change_mag(si, 15), ERR_PARAM_OUT_OF_RANGE);
  rig.link.board().faults.nak = 3;
  EXPECT_NE(ftp_change_mag(si, 0), 0) << "a changer that does not answer";
  rig.link.board().faults.nak = 0;
  si->board_type = 1;
  EXPECT_EQ(ftp_change_mag(si, 0), ERR_WRONG_INSTR_BOARD);
  si->board_type = 7;

  // Averages of the axis readings, rounded half away from zero.
  static std::vector<double> readings;
  static size_t next;
  ftp_axis_position = [](sysInfo*, int, double* p) {
    *p = readings[next++ % readings.size()];
    return 0;
  };
  struct Row {
    std::vector<double> values;
    int count, result;
    int32_t position;
  };
  const Row rows[] = {{{1, 2, 2}, 3, 0, 2}, {{-1, -2, -2}, 3, 0, -2}, {{1}, 0, ERR_INVALID_PARAM, -7},
                      {{1, 2}, 2, 0, 2}, {{-1, -2}, 2, 0, -2}};  // halves away from zero
  for (const Row& r : rows) {
    readings = r.values;
    next = 0;
    int32_t pos = -7;
    EXPECT_EQ(ftp_read_dmi_pos(si, 0, r.count, &pos), r.result);
    EXPECT_EQ(pos, r.position);
  }
  rig.link.board().state.qdx_measerr = 1;
  readings = {1};
  int32_t pos;
  EXPECT_EQ(ftp_read_dmi_pos(si, 0, 1, &pos), ERR_QDX_BEAM_INTERRUPTED);
  CapturePrintf log;
  EXPECT_EQ(ftp_check_dmi_laser(si), ERR_QDX_BEAM_INTERRUPTED);
  EXPECT_EQ(log.text(), "QDX laser beam interrupted\n");
  ftp_axis_position = nullptr;
}

}  // namespace

}  // namespace ftp_board_test

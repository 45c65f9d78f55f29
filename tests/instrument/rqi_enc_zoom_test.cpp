// The encoded zoom on node 64 of the simulated bridge: the calibration file's rules, the
// piecewise-linear conversions, moves kept to the programmed limits, the lock and the firmware.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "can_sim.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "instrument/can/rqi_enc_zoom.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace rqi_enc_zoom_test {

namespace {

std::string write_file(const TempDir& dir, const std::string& body) {
  const std::string path = dir / "ZoomCal.txt";
  std::ofstream(path) << body;
  return path;
}

TEST(RqiEncZoom, CalibrationFileRules) {
  TempDir dir;
  std::string many = "title\n";
  for (int i = 1; i <= 101; ++i) many += std::to_string(i * 10) + " " + std::to_string(0.5 + i * 0.01) + "\n";
  struct Case {
    const char* name;
    std::string body;
    int error;
    std::string detail;
  } cases[] = {
      {"three pairs in three forms", "Zoom calibration\n1000 1.0\n2000,2.0\r\n3000, 4.0\n", 0, ""},
      {"one pair", "t\n1000 1.0\n", ERR_RQI_ENC_ZOOM_INVALID_CAL_FILE,
       " Too few position and magnification value pairs (minimum is 2) \n"},
      {"101 pairs", many, ERR_RQI_ENC_ZOOM_INVALID_CAL_FILE,
       " Too many position and magnification value pairs (maximum is 100). \n"},
      {"blank line", "t\n\n1000 1\n2000 2\n", ERR_RQI_ENC_ZOOM_INVALID_CAL_FILE,
       " Expected two numbers (position and magnification) separated by a comma and/or space. \n Error in line 2 \n"},
      {"magnification too large", "t\n1000 1\n2000 6.5\n", ERR_RQI_ENC_ZOOM_INVALID_CAL_FILE,
       " Magnification value is out of range [0.5,6] \n Error in line 3: \n  2000 6.5 \n"},
      {"equal positions", "t\n1000 1\n1000 2\n", ERR_RQI_ENC_ZOOM_INVALID_CAL_FILE,
       " Position values are not in strictly increasing order. \n Error in line 3: \n  1000 2 \n"},
      {"negative position", "t\n-5 1\n1000 2\n", ERR_RQI_ENC_ZOOM_INVALID_CAL_FILE,
       " Position value is out of range [0,3.40282e+38] \n Error in line 2: \n  -5 1 \n"},
      {"huge number", "t\n1e39 1\n", ERR_RQI_ENC_ZOOM_INVALID_CAL_FILE, " Magnitude of number is unreasonable. \n"},
      {"line too long", "t\n" + std::string(600, '1') + " 2\n", ERR_RQI_ENC_ZOOM_INVALID_CAL_FILE,
       " Line longer than 512 characters \n Error in line 2 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(dir, c.body);
    flt_pnt2_ary pairs{};
    char msg[kEncZoomMsgBytes] = {};
    EXPECT_EQ(c.error, rqi_enc_zoom_read_cal_file(path.c_str(), &pairs, msg));
    if (c.error) {
      const std::string head = " Error reading RQI encoded zoom magnification calibration file \"" + path + "\" \n";
      EXPECT_EQ(0u, std::string(msg).find(head)) << msg;
      EXPECT_NE(std::string::npos, std::string(msg).find(c.detail, head.size())) << msg;
    } else {
      ASSERT_EQ(3, pairs.count);
      EXPECT_EQ(3000.0f, pairs.items[2].x);
      EXPECT_EQ(4.0f, pairs.items[2].y);
    }
    dm_free_flt_pnt2_ary(&pairs);
  }
  char msg[kEncZoomMsgBytes] = {};
  flt_pnt2_ary none{};
  const std::string missing = dir / "none.txt";
  EXPECT_EQ(ERR_RQI_ENC_ZOOM_CANT_OPEN_CAL_FILE, rqi_enc_zoom_read_cal_file(missing.c_str(), &none, msg));
  EXPECT_EQ(" Cannot open RQI encoded zoom magnification calibration file \"" + missing + "\" \n", std::string(msg));
}

struct Zoom {
  SimCan sim;
  TempDir dir;
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();
  Zoom() {
    EXPECT_TRUE(sim.connect());
    si->board_type = 8, si->system_type = 23;
    rqi_enc_zoom_create(si.get());
    sysEncZoom* z = si->encZoom;
    z->config = 1, z->progLimLow = 1000, z->progLimHigh = 50000, z->wandLimLow = 500, z->wandLimHigh = 55000;
    z->backlash = -40;
    z->calFile = si_strdup(write_file(dir, "t\n1000 1.0\n2000 2.0\n3000 4.0\n").c_str());
    sim.set_node(64, 1, 0);
    sim.set<uint32_t>(64, 0x1018, 3, 0x00040003);
    sim.set<uint8_t>(64, 0x2001, 0, 0);
    sim.set<uint8_t>(64, 0x2002, 0, 3);
    sim.set<uint8_t>(64, 0x200F, 0, 3);
    sim.set<int32_t>(64, 0x6064, 0, 2000);
    sim.set<int32_t>(64, 0x60F4, 0, 0);
  }
  ~Zoom() { rqi_enc_zoom_free(si.get()); }
  int32_t at() { return int32_t(le(sim.object(64, 0x6064, 0))); }
};

TEST(RqiEncZoom, ConversionsExtendTheEndSegments) {
  Zoom z;
  char msg[kEncZoomMsgBytes] = {};
  struct Case {
    double pos, mag;
  } forward[] = {{2500, 3.0}, {500, 0.5}, {3500, 5.0}, {1000, 1.0}, {2000, 2.0}};
  for (const Case& c : forward) {
    double mag = 0;
    ASSERT_EQ(0, rqi_enc_zoom_pos_to_mag(z.si.get(), c.pos, &mag, msg));
    EXPECT_DOUBLE_EQ(c.mag, mag) << c.pos;
  }
  double pos = 0;
  ASSERT_EQ(0, rqi_enc_zoom_mag_to_pos(z.si.get(), 1.5, &pos, msg));
  EXPECT_DOUBLE_EQ(1500, pos);
}

TEST(RqiEncZoom, MovesKeepToTheProgrammedLimits) {
  Zoom z;
  sysInfo* si = z.si.get();
  ASSERT_EQ(0, rqi_enc_zoom_set_backlash(si));
  EXPECT_EQ(uint32_t(-40), le(z.sim.object(64, 0x2019, 0)));
  EXPECT_EQ(3u, le(z.sim.object(64, 0x2002, 0)));  // the wand drives it
  EXPECT_EQ(55000u, le(z.sim.object(64, 0x607D, 2)));
  char msg[kEncZoomMsgBytes] = {};
  struct Case {
    double target;
    int error;
    int32_t at;
  } cases[] = {{950, 0, 1000}, {899, ERR_RQI_ENC_ZOOM_POS_OUT_OF_RANGE_LOW, 1000}, {50100, 0, 50000},
               {50101, ERR_RQI_ENC_ZOOM_POS_OUT_OF_RANGE_HIGH, 50000}, {2345.5, 0, 2346}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.error, rqi_enc_zoom_move_to_pos(si, c.target, msg)) << c.target;
    EXPECT_EQ(c.at, z.at()) << c.target;
    EXPECT_EQ(3u, le(z.sim.object(64, 0x2002, 0)));  // back to the wand
  }
  // By magnification: 3.0 is position 2500.
  ASSERT_EQ(0, rqi_enc_zoom_set_mag(si, 3.0, msg));
  EXPECT_EQ(2500, z.at());
  double mag = 0;
  ASSERT_EQ(0, rqi_enc_zoom_get_cur_mag(si, -5, &mag, msg));
  EXPECT_DOUBLE_EQ(3.0, mag);
  // Locked: where it stood, and no move reaches the node.
  ASSERT_EQ(0, rqi_enc_zoom_lock(si, 1));
  z.sim.clear_log();
  EXPECT_EQ(ERR_RQI_ENC_ZOOM_POS_LOCKED, rqi_enc_zoom_move_to_pos(si, 3000, msg));
  EXPECT_STREQ("", z.sim.log());
  double pos = 0;
  ASSERT_EQ(0, rqi_enc_zoom_get_cur_pos(si, 0, &pos));
  EXPECT_EQ(2500, pos);
  ASSERT_EQ(0, rqi_enc_zoom_lock(si, 0));
  // A node that never stops: about ten seconds of polls, then the time-out, logged.
  z.sim.set<uint8_t>(64, 0x2001, 0, 0x02);
  CapturePrintf log;
  can_sim::g_slept_ms = 0;
  EXPECT_EQ(ERR_RQI_ENC_ZOOM_MOVE_TIMEOUT, rqi_enc_zoom_move_to_pos(si, 4000, msg));
  EXPECT_EQ(41 * 250, can_sim::g_slept_ms.load());
  EXPECT_NE(std::string::npos, log.text().find("rqi_enc_zoom_move_to_pos: ERR_RQI_ENC_ZOOM_MOVE_TIMEOUT, targ_pos = 4000"));
}

TEST(RqiEncZoom, RangeAndFirmware) {
  Zoom z;
  sysInfo* si = z.si.get();
  char msg[kEncZoomMsgBytes] = {};
  double low = -1, high = -1;
  ASSERT_EQ(0, rqi_enc_zoom_get_mag_range(si, 1, &low, &high, msg));
  EXPECT_DOUBLE_EQ(1.0, low);
  EXPECT_DOUBLE_EQ(2.0 + 0.002 * 48000, high);  // the last segment extended to 50000
  si->encZoom->progLimLow = si->encZoom->progLimHigh = 0;
  ASSERT_EQ(0, rqi_enc_zoom_get_mag_range(si, 1, &low, &high, msg));
  EXPECT_EQ(0, low);
  EXPECT_EQ(0, high);
  ASSERT_EQ(0, rqi_enc_zoom_set_max_mag(si, msg));
  EXPECT_EQ(60000, z.at());
  struct Case {
    uint32_t version;
    int error;
  } firmware[] = {{0x00040002, ERR_RQI_ENC_ZOOM_FIRMWARE_VERSION_OLD}, {0x00040003, 0}, {0x00050000, 0}};
  for (const Case& c : firmware) {
    z.sim.set<uint32_t>(64, 0x1018, 3, c.version);
    CapturePrintf log;
    EXPECT_EQ(c.error, rqi_enc_zoom_check_firmware(si));
    if (c.error) {
      EXPECT_EQ("RQI encoded zoom firmware version 4.2 is old; version 4.3 or later is required\n", log.text());
    }
  }
  // A calibration that cannot be found: not an error at initialisation, but for a conversion.
  si_free_text(&si->encZoom->calFile);
  si->encZoom->calFile = si_strdup((z.dir / "gone.txt").c_str());
  dm_free_flt_pnt2_ary(&si->encZoom->pairs);
  si->encZoom->pairs = flt_pnt2_ary{};
  EXPECT_EQ(0, rqi_enc_zoom_set_backlash(si));
  double mag = 0;
  EXPECT_EQ(ERR_RQI_ENC_ZOOM_CANT_OPEN_CAL_FILE, rqi_enc_zoom_pos_to_mag(si, 1000, &mag, msg));
  EXPECT_NE(std::string::npos, std::string(msg).find("Cannot access RQI encoded zoom magnification calibration file"));
}

}  // namespace

}  // namespace rqi_enc_zoom_test

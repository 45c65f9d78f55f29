// The encoded zoom on node 64 of the simulated bridge: the calibration file's rules, the
// piecewise-linear conversions, moves kept to the programmed limits, the lock and the firmware.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "can_sim.h"
#include "enc_zoom_rig.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/record_alloc.h"
#include "instrument/can/can_registers.h"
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
    // The buffer still holds an earlier call's message: the reader starts it empty.
    char msg[kEncZoomMsgBytes] = " an earlier message \n";
    EXPECT_EQ(c.error, rqi_enc_zoom_read_cal_file(path.c_str(), &pairs, msg));
    if (c.error) {
      const std::string head = " Error reading RQI encoded zoom magnification calibration file \"" + path + "\" \n";
      EXPECT_EQ(0u, std::string(msg).find(head)) << msg;
      EXPECT_NE(std::string::npos, std::string(msg).find(c.detail, head.size())) << msg;
    } else {
      EXPECT_STREQ("", msg);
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

// Files just inside and just outside each rule: 100 pairs, magnifications 0.5 and 6, position 0
// and the largest single-precision number, a line of 512 characters; and the order of the
// magnifications.
TEST(RqiEncZoom, CalibrationFileRulesAtTheirEdges) {
  TempDir dir;
  std::string hundred = "title 1 2 3\n";
  for (int i = 1; i <= 100; ++i) hundred += std::to_string(i * 10) + " " + std::to_string(0.5 + i * 0.01) + "\n";
  std::string line512 = "1000 1";
  line512.resize(512, ' ');
  std::string line513 = line512 + " ";
  struct Case {
    const char* name;
    std::string body;
    int pairs;  // 0: refused with the detail
    std::string detail;
  } cases[] = {
      {"100 pairs", hundred, 100, ""},
      {"magnifications 0.5 and 6", "t\n0 0.5\n2000 6\n", 2, ""},
      {"magnification 0.499", "t\n0 0.499\n2000 6\n", 0, " Magnification value is out of range [0.5,6] \n Error in line 2: \n  0 0.499 \n"},
      {"magnification 6.001", "t\n0 1\n2000 6.001\n", 0, " Magnification value is out of range [0.5,6] \n Error in line 3: \n  2000 6.001 \n"},
      {"the largest position", "t\n0 1\n3.4028234663852886e38 2\n", 2, ""},
      {"a position past the largest", "t\n0 1\n3.41e38 2\n", 0, " Magnitude of number is unreasonable. \n Error in line 3"},
      {"a magnification past the largest", "t\n0 1\n5 -3.41e38\n", 0, " Magnitude of number is unreasonable. \n Error in line 3"},
      {"position -0.001", "t\n-0.001 1\n1000 2\n", 0, " Position value is out of range [0,3.40282e+38] \n Error in line 2"},
      {"a line of 512 characters", "t\n" + line512 + "\n2000 2\n", 2, ""},
      {"a line of 513 characters", "t\n" + line513 + "\n2000 2\n", 0, " Line longer than 512 characters \n Error in line 2 \n"},
      {"equal magnifications", "t\n1000 2\n2000 2\n", 0,
       " Magnification values are not in strictly increasing order. \n Error in line 3: \n  2000 2 \n"},
      {"a falling magnification", "t\n1000 2\n2000 1.5\n", 0,
       " Magnification values are not in strictly increasing order. \n Error in line 3: \n  2000 1.5 \n"},
      {"an empty file", "", 0, " Too few position and magnification value pairs (minimum is 2) \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(dir, c.body);
    flt_pnt2_ary pairs{};
    char msg[kEncZoomMsgBytes] = {};
    const int err = rqi_enc_zoom_read_cal_file(path.c_str(), &pairs, msg);
    if (c.pairs) {
      EXPECT_EQ(0, err) << msg;
      EXPECT_EQ(c.pairs, pairs.count);
    } else {
      EXPECT_EQ(ERR_RQI_ENC_ZOOM_INVALID_CAL_FILE, err);
      EXPECT_NE(std::string::npos, std::string(msg).find(c.detail)) << msg;
    }
    dm_free_flt_pnt2_ary(&pairs);
  }
}

struct Zoom {
  SimCan sim;
  TempDir dir;
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();
  Zoom() {
    EXPECT_TRUE(sim.connect());
    enc_zoom_rig(sim, si.get(), write_file(dir, "t\n1000 1.0\n2000 2.0\n3000 4.0\n"), 2000);
    si->encZoom->backlash = -40;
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

// The magnification now keeps a reading to the programmed limits as a move keeps its target:
// within 100 counts it is clamped, beyond it refused; a node whose backlash compensation is not
// done gives no reading.
TEST(RqiEncZoom, ReadingsKeepToTheProgrammedLimits) {
  Zoom z;
  sysInfo* si = z.si.get();
  char msg[kEncZoomMsgBytes] = {};
  struct Case {
    int32_t at;
    int error;
    double mag;
  } cases[] = {{899, ERR_RQI_ENC_ZOOM_POS_OUT_OF_RANGE_LOW, 0}, {900, 0, 1.0},  {1500, 0, 1.5},
               {50100, 0, 98.0},                                {50101, ERR_RQI_ENC_ZOOM_POS_OUT_OF_RANGE_HIGH, 0}};
  for (const Case& c : cases) {
    z.sim.set<int32_t>(64, 0x6064, 0, c.at);
    double mag = -1;
    EXPECT_EQ(c.error, rqi_enc_zoom_get_cur_mag(si, 3, &mag, msg)) << c.at;
    EXPECT_DOUBLE_EQ(c.mag, mag) << c.at;
  }
  // A reading takes the status and then 20 positions for a count of 0, one for a negative count.
  static int transfers;
  void (*const saved)() = can_sdo_activity;
  can_sdo_activity = [] { ++transfers; };
  for (const auto& [count, positions] : {std::pair{0, 20}, std::pair{-3, 1}, std::pair{4, 4}}) {
    transfers = 0;
    double at = -1;
    EXPECT_EQ(0, rqi_enc_zoom_get_cur_hw_pos(count, &at)) << count;
    EXPECT_EQ(transfers, 1 + positions) << count;
  }
  can_sdo_activity = saved;
  z.sim.set<uint8_t>(64, 0x200F, 0, 1);  // in position, compensation not done
  double pos = -1;
  EXPECT_EQ(ERR_RQI_ENC_ZOOM_BACKLASH_COMP, rqi_enc_zoom_get_cur_hw_pos(5, &pos));
  EXPECT_EQ(0, pos);
}

// How a move ends by the node's two status bytes: a limit (bit 6 or 7) before a following error
// (bit 2) before not in position (bit 0 clear); every end back in the wand's mode.
TEST(RqiEncZoom, AMoveEndsByTheNodesStatus) {
  Zoom z;
  sysInfo* si = z.si.get();
  char msg[kEncZoomMsgBytes] = {};
  struct Case {
    uint8_t motion, position;
    int error;
  } cases[] = {{0x00, 0x03, 0},
               {0x40, 0x03, ERR_RQI_ENC_ZOOM_MOVE_HIT_LIMIT},
               {0x80, 0x03, ERR_RQI_ENC_ZOOM_MOVE_HIT_LIMIT},
               {0xC4, 0x02, ERR_RQI_ENC_ZOOM_MOVE_HIT_LIMIT},
               {0x04, 0x02, ERR_RQI_ENC_ZOOM_MOVE_FOLLOWING_ERROR},
               {0x04, 0x03, ERR_RQI_ENC_ZOOM_MOVE_FOLLOWING_ERROR},
               {0x00, 0x02, ERR_RQI_ENC_ZOOM_MOVE_NOT_IN_POSITION},
               {0x39, 0x03, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.motion) * 256 + c.position);
    z.sim.set<uint8_t>(64, 0x2001, 0, c.motion);
    z.sim.set<uint8_t>(64, 0x200F, 0, c.position);
    z.sim.set<uint8_t>(64, 0x2002, 0, 3);
    EXPECT_EQ(c.error, rqi_enc_zoom_move_to_pos(si, 2000, msg));
    EXPECT_EQ(3u, le(z.sim.object(64, 0x2002, 0)));
    EXPECT_EQ(55000u, le(z.sim.object(64, 0x607D, 2))) << "the wand's limits again";
  }
  // Already in program mode: the move leaves the mode as it was.
  z.sim.set<uint8_t>(64, 0x2001, 0, 0);
  z.sim.set<uint8_t>(64, 0x200F, 0, 3);
  z.sim.set<uint8_t>(64, 0x2002, 0, 4);
  z.sim.clear_log();
  EXPECT_EQ(0, rqi_enc_zoom_move_to_pos(si, 2100, msg));
  EXPECT_EQ(4u, le(z.sim.object(64, 0x2002, 0)));
  EXPECT_EQ(2100, z.at());
  // The smallest magnification: the low limit, else position 0; the range as positions.
  z.sim.set<uint8_t>(64, 0x2002, 0, 3);
  ASSERT_EQ(0, rqi_enc_zoom_move_to_min(si, msg));
  EXPECT_EQ(1000, z.at());
  double low = -1, high = -1;
  ASSERT_EQ(0, rqi_enc_zoom_get_mag_range(si, 0, &low, &high, msg));
  EXPECT_EQ(1000, low);
  EXPECT_EQ(50000, high);
  si->encZoom->progLimLow = 0;
  ASSERT_EQ(0, rqi_enc_zoom_move_to_min(si, msg));
  EXPECT_EQ(0, z.at());
  ASSERT_EQ(0, rqi_enc_zoom_get_mag_range(si, 0, &low, &high, msg));
  EXPECT_EQ(0, low);
  EXPECT_EQ(50000, high);
  // Locking takes the node from the wand: program mode with no software limits, until unlocked.
  ASSERT_EQ(0, rqi_enc_zoom_lock(si, 1));
  EXPECT_EQ(4u, le(z.sim.object(64, 0x2002, 0)));
  EXPECT_EQ(0u, le(z.sim.object(64, 0x607D, 1)));
  EXPECT_EQ(0u, le(z.sim.object(64, 0x607D, 2)));
  ASSERT_EQ(0, rqi_enc_zoom_lock(si, 0));
  EXPECT_EQ(3u, le(z.sim.object(64, 0x2002, 0)));
  EXPECT_EQ(500u, le(z.sim.object(64, 0x607D, 1)));
  EXPECT_EQ(55000u, le(z.sim.object(64, 0x607D, 2)));
}

// Without a configured name the calibration is RQI/ZoomCal.txt of the configuration directory;
// its loading is logged with the path.
TEST(RqiEncZoom, TheDefaultCalibrationFileComesFromTheConfigurationDirectory) {
  Zoom z;
  sysInfo* si = z.si.get();
  TempDir cfg;
  std::filesystem::create_directory(cfg / "RQI");
  const std::string path = cfg / "RQI/ZoomCal.txt";
  std::ofstream(path) << "title\n1000 1.0\n2000 2.0\n";
  const char* was = std::getenv("TB_CONFIG_DIR");
  const std::string kept = was ? was : "";
  setenv("TB_CONFIG_DIR", cfg.path().c_str(), 1);
  tb_reset_config_dirs();
  si_free_text(&si->encZoom->calFile);
  char msg[kEncZoomMsgBytes] = {};
  double mag = 0;
  {
    CapturePrintf log;
    EXPECT_EQ(0, rqi_enc_zoom_pos_to_mag(si, 1500, &mag, msg)) << msg;
    EXPECT_NE(std::string::npos, log.text().find("RQI encoded zoom calibration data loaded from file ")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("RQI/ZoomCal.txt\n")) << log.text();
  }
  EXPECT_DOUBLE_EQ(1.5, mag);
  // The loaded file changes while a file of the same name now stands in the current directory,
  // which the search would find first: the file loaded is the one read again. And the move's
  // message buffer, holding an earlier text, comes back empty after a conversion that succeeds.
  TempDir here;
  std::filesystem::create_directory(here / "RQI");
  std::ofstream(here / "RQI/ZoomCal.txt") << "shadow\n1000 2.0\n2000 4.0\n";
  std::ofstream(path) << "title\n1000 1.0\n2000 3.0\n";
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(10));
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(here.path());
  std::snprintf(msg, sizeof msg, " an earlier message \n");
  EXPECT_EQ(0, rqi_enc_zoom_pos_to_mag(si, 1500, &mag, msg)) << msg;
  std::filesystem::current_path(cwd);
  EXPECT_DOUBLE_EQ(2.0, mag);
  EXPECT_STREQ("", msg);
  if (was) setenv("TB_CONFIG_DIR", kept.c_str(), 1);
  else unsetenv("TB_CONFIG_DIR");
  tb_reset_config_dirs();
}

// Every operation with a message buffer starts it empty, also where it ends early (here: a
// system without the encoded zoom), so that no earlier call's words are shown as this one's.
TEST(RqiEncZoom, EveryOperationStartsItsMessageEmpty) {
  Zoom z;
  sysInfo* si = z.si.get();
  sysEncZoom* kept = si->encZoom;
  si->encZoom = nullptr;
  double v = 0, low = 0, high = 0;
  struct Op {
    const char* name;
    std::function<int(char*)> call;
  } const ops[] = {
      {"pos_to_mag", [&](char* m) { return rqi_enc_zoom_pos_to_mag(si, 1000, &v, m); }},
      {"mag_to_pos", [&](char* m) { return rqi_enc_zoom_mag_to_pos(si, 1.5, &v, m); }},
      {"get_cur_mag", [&](char* m) { return rqi_enc_zoom_get_cur_mag(si, 1, &v, m); }},
      {"move_to_pos", [&](char* m) { return rqi_enc_zoom_move_to_pos(si, 1000, m); }},
      {"set_mag", [&](char* m) { return rqi_enc_zoom_set_mag(si, 1.5, m); }},
      {"move_to_min", [&](char* m) { return rqi_enc_zoom_move_to_min(si, m); }},
      {"move_to_max", [&](char* m) { return rqi_enc_zoom_move_to_max(si, m); }},
      {"get_mag_range", [&](char* m) { return rqi_enc_zoom_get_mag_range(si, 1, &low, &high, m); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    char msg[kEncZoomMsgBytes] = " an earlier message \n";
    (void)op.call(msg);
    EXPECT_EQ(std::string(msg).find("an earlier message"), std::string::npos) << msg;
  }
  si->encZoom = kept;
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
  ASSERT_EQ(0, rqi_enc_zoom_move_to_max(si, msg));
  EXPECT_EQ(60000, z.at());
  struct Case {
    uint32_t version;
    int error;
  } firmware[] = {{0x00040002, ERR_RQI_ENC_ZOOM_FIRMWARE_VERSION_OLD}, {0x00040003, 0}, {0x00050000, 0},
                  {0x00030009, ERR_RQI_ENC_ZOOM_FIRMWARE_VERSION_OLD}, {0x00040010, 0}};
  for (const Case& c : firmware) {
    z.sim.set<uint32_t>(64, 0x1018, 3, c.version);
    CapturePrintf log;
    EXPECT_EQ(c.error, rqi_enc_zoom_check_firmware(si));
    if (c.error) {
      char line[96];
      std::snprintf(line, sizeof line, "RQI encoded zoom firmware version %u.%u is old; version 4.3 or later is required\n",
                    c.version >> 16, c.version & 0xFFFF);
      EXPECT_EQ(line, log.text());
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

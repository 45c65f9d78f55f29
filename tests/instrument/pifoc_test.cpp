// The PIFOC of a VKTR profiler (system 7) against its simulated board on a virtual clock: the
// time-on model and its gain, the information file, the exercises and the leakage measurement.
#include "instrument/boards/pifoc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/ramps/ramp_table.h"
#include "support/capture_printf.h"
#include "board_fixture.h"

namespace pifoc_test {

namespace {

struct PifocRig {
  // An information file saved an hour before the simulated clock's start.
  GeneratedRamps ramps{"--pifoc-info 100000 " + std::to_string(sim_board_epoch - 3600)};
  TempDir& dir = ramps.dir;
  Link link{1, 7};
  sysPifoc pifoc{};
  PifocRig() {
    sysInfo* si = link.si();
    si->valid = 1;
    si->sysSerial = 100001;
    pifoc.serial = 12345;
    pifoc.alpha = 0.928655;
    pifoc.beta = 0.0144;
    si->pifoc = &pifoc;
    si->instOn = 1;
    si->expansionBoard = 0;
    vk_pifoc_reset_process_state();
  }
  ~PifocRig() {
    rr_free_ramp_table(link.si());
    link.si()->pifoc = nullptr;
    link.si()->valid = 0;
    link.si()->instOn = 0;
  }
  sysInfo* si() { return link.si(); }
  std::string info() { return dir / "ramps/pifoc.12345"; }
};

TEST(Pifoc, TimeOnGain) {
  struct Row {
    double alpha, beta;
    int64_t te;
    int result;
    double gain;  // alpha + beta log10(te), at least alpha
  };
  const Row rows[] = {{0.928655, 0.0144, 100000, 0, 1.000655},
                      {0.928655, 0.0144, 0, 0, 0.928655},
                      {0.928655, 0.0144, 1, 0, 0.928655},
                      {0.5, 0.0144, 10, ERR_PIFOC_GAIN, 0},
                      {1.1, 0.02, 1000000, ERR_PIFOC_GAIN, 0},
                      // The allowed range 0.8 .. 1.15, each end taken.
                      {0.8, 0, 5000, 0, 0.8},
                      {0.7999, 0, 5000, ERR_PIFOC_GAIN, 0},
                      {1.15, 0, 5000, 0, 1.15},
                      {1.1501, 0, 5000, ERR_PIFOC_GAIN, 0}};
  for (const Row& r : rows) {
    sysInfo si{};
    sysPifoc p{};
    p.alpha = r.alpha;
    p.beta = r.beta;
    p.te = r.te;
    si.pifoc = &p;
    CapturePrintf log;
    double gain = -1;
    EXPECT_EQ(vk_calc_pifoc_time_gain(&si, &gain), r.result) << r.te;
    EXPECT_NEAR(gain, r.gain, 1e-12) << r.te;
  }
}

TEST(Pifoc, TimeOnFollowsTheClock) {
  sysInfo si{};
  sysPifoc p{};
  si.pifoc = &p;
  // Held on: the time counts. Off with beta 0: it counts down, never below 1.
  p.offsetSign = 1;
  p.te = 5000;
  p.t1 = 1000;
  vk_pifoc_update_time_on(&si, 4600);
  EXPECT_EQ(p.te, 8600);
  EXPECT_EQ(p.t1, 4600);
  p.offsetSign = -1;
  vk_pifoc_update_time_on(&si, 8200);
  EXPECT_EQ(p.te, 5000);
  p.te = 100;
  vk_pifoc_update_time_on(&si, 11800);
  EXPECT_EQ(p.te, 1);
  // Off with beta: relaxing along the falling curve c - beta log10(x), c = alpha + 8 beta. From
  // te 100000 (gain 1.000655) an hour off moves x0 = 10^((c - 1.000655) / beta) = 10^3 to 4600,
  // so the gain falls to c - beta log10(4600) and te to 10^(8 - log10(4600)) (x0 is taken whole,
  // which may lose one second of it).
  p.alpha = 0.928655;
  p.beta = 0.0144;
  p.te = 100000;
  p.t1 = 0;
  vk_pifoc_update_time_on(&si, 3600);
  EXPECT_NEAR(double(p.te), std::pow(10.0, 8 - std::log10(4600.0)), 5);
  // Counted as on with the instrument on and the piezo at or above the bipolar offset.
  p.bipolarOffset = 32768;
  const struct {
    int32_t on, offset, sign;
  } signs[] = {{1, 32768, 1}, {1, 32767, -1}, {1, 40000, 1}, {0, 40000, -1}, {0, 32768, -1}};
  for (const auto& r : signs) {
    si.instOn = r.on;
    p.offset = r.offset;
    p.offsetSign = 0;
    vk_pifoc_update_sign(&si);
    EXPECT_EQ(p.offsetSign, r.sign) << r.on << " " << r.offset;
  }
  char hms[16];
  u_format_hms(hms, 3725);
  EXPECT_STREQ(hms, "01:02:05");
}

TEST(Pifoc, InformationFile) {
  PifocRig rig;
  sysInfo* si = rig.si();
  struct Row {
    const char* text;
    int result;
    int64_t te, t1;
    int32_t leakage;
  };
  // Leakage limits: -14 uA is -31254836.1 counts, -14.0005 uA -31255952.4.
  const Row rows[] = {
      {"# pifoc\n\n 5000 1700000000\n", 0, 5000, 1700000000, 0},
      {"5000 1700000000 -31254836\n", 0, 5000, 1700000000, -31254836},
      {"5000 1700000000 -31255953\n", ERR_PARAM_OUT_OF_RANGE, 0, 0, 0},
      {"5000 1700000000 1\n", ERR_PARAM_OUT_OF_RANGE, 0, 0, 0},
      {"5000 4000 -100\n", ERR_PARAM_OUT_OF_RANGE, 0, 0, 0},
      {"5000 1900000000\n", ERR_PARAM_OUT_OF_RANGE, 0, 0, 0},  // later than now
      {"5000 x\n", ERR_CANT_READ_FILE, 0, 0, 0},
      {"# only\n", ERR_CANT_READ_FILE, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::ofstream(rig.info()) << r.text;
    rig.pifoc.te = 7;
    rig.pifoc.t1 = 8;
    rig.pifoc.leakage = 9;
    CapturePrintf log;
    EXPECT_EQ(vk_load_pifoc_info(si), r.result) << log.text();
    EXPECT_EQ(rig.pifoc.te, r.result ? 7 : r.te);
    EXPECT_EQ(rig.pifoc.t1, r.result ? 8 : r.t1);
    EXPECT_EQ(rig.pifoc.leakage, r.result ? 9 : r.leakage);
  }
  // Saved and read back.
  rig.pifoc.te = 123456;
  rig.pifoc.t1 = 1700000001;
  rig.pifoc.leakage = -2000;
  ASSERT_EQ(vk_save_pifoc_info(si), 0);
  EXPECT_EQ(Slurp(rig.info()), "123456 1700000001 -2000\n");
  rig.pifoc.te = 0;
  CapturePrintf log;
  ASSERT_EQ(vk_load_pifoc_info(si), 0);
  EXPECT_EQ(rig.pifoc.te, 123456);
  std::remove(rig.info().c_str());
  EXPECT_EQ(vk_load_pifoc_info(si), ERR_CANT_OPEN_FILE);
}

TEST(Pifoc, SwitchOnLoadsExercisesAndParks) {
  PifocRig rig;
  sysInfo* si = rig.si();
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(si), 0);
  const int64_t now = sim_board_time_sec();
  // The generator wrote an information file saved an hour before the simulated clock's start.
  ASSERT_EQ(now, sim_board_epoch);
  const double t0 = rig.link.clock().now();
  ASSERT_EQ(vk_init_pifoc(si), 0) << log.text();
  // Parked at the bipolar ramps' offset after the 12 s exercise; the hour since the save
  // counted as off.
  EXPECT_EQ(rig.pifoc.bipolarOffset, 32768);
  EXPECT_EQ(rig.pifoc.offset, 32768);
  EXPECT_EQ(rig.link.board().state.pifoc_level, 32768);
  EXPECT_EQ(rig.pifoc.cooked, 1);
  EXPECT_EQ(rig.pifoc.offsetSign, 1);
  EXPECT_GE(rig.link.clock().now() - t0, 12.0);
  EXPECT_LT(rig.pifoc.te, 100000);
  EXPECT_EQ(rig.pifoc.t1, now);
  // A second switch-on keeps the record: nothing is loaded or exercised again.
  const double t1 = rig.link.clock().now();
  ASSERT_EQ(vk_init_pifoc(si), 0);
  EXPECT_LT(rig.link.clock().now() - t1, 1.0);
  // Scan mode parked at the unipolar offset, then at the bipolar one: at that offset (the edge)
  // the piezo counts as on.
  si->phaseShiftKind = 1;
  ASSERT_EQ(vk_pifoc_set_mode(si, 1, 2), 0);
  EXPECT_EQ(rig.pifoc.offset, rig.pifoc.unipolarOffset);
  ASSERT_EQ(vk_pifoc_set_mode(si, 1, 1), 0);
  EXPECT_EQ(rig.pifoc.offset, 32768);
  EXPECT_EQ(rig.pifoc.offsetSign, 1);
}

// Switched off and on again in one run: the ten hours off count as off (the piezo relaxes, its
// effective time on falls) where they would otherwise have been added to the time on.
TEST(Pifoc, TheTimeBetweenASwitchOffAndTheNextSwitchOnCountsAsOff) {
  PifocRig rig;
  sysInfo* si = rig.si();
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(si), 0);
  ASSERT_EQ(vk_init_pifoc(si), 0) << log.text();
  si->phaseShiftKind = 1;
  si->llc[0].rangeLow = 0, si->llc[0].rangeHigh = 4095;  // the switch-off darkens the light
  rig.link.clock().advance(600);
  ASSERT_EQ(vk_pifoc_update_sign(si), 0);
  ASSERT_EQ(vk_pifoc_update_time_on(si, 0), 0);
  const int64_t on = rig.pifoc.te;
  ASSERT_EQ(vk_inst_off(si), 0) << log.text();
  si->instOn = 0;  // as the switch-off's dispatch leaves it
  EXPECT_EQ(rig.pifoc.te, on);
  rig.link.clock().advance(36000);
  si->instOn = 1;
  ASSERT_EQ(vk_init_pifoc(si), 0) << log.text();
  ASSERT_EQ(vk_pifoc_update_sign(si), 0);
  ASSERT_EQ(vk_pifoc_update_time_on(si, 0), 0);
  EXPECT_LT(rig.pifoc.te, on) << "ten hours off relax the piezo";
  EXPECT_EQ(rig.pifoc.offsetSign, 1) << "parked at the bipolar offset, on again";
}

TEST(Pifoc, ExercisesAndAborts) {
  PifocRig rig;
  sysInfo* si = rig.si();
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(si), 0);
  rig.pifoc.offset = 32768;
  static int checks;
  checks = 0;
  auto saved_abort = tb_check_abort;
  tb_check_abort = [](void*) { return ++checks, 1; };
  auto progress = [](void*, double) {};
  // An abort asked at once is acted on only in the fourth round, after 3 s; without a
  // callback never.
  double t0 = rig.link.clock().now();
  EXPECT_EQ(vk_pifoc_cook(si, progress, nullptr), ERR_TIDEBASE_ABORTED);
  EXPECT_NEAR(rig.link.clock().now() - t0, 3.131, 0.01);
  EXPECT_EQ(rig.link.board().state.pifoc_level, 32768);
  EXPECT_EQ(rig.pifoc.cooked, 0);
  t0 = rig.link.clock().now();
  EXPECT_EQ(vk_pifoc_cook(si, nullptr, nullptr), 0);
  EXPECT_NEAR(rig.link.clock().now() - t0, 12.131, 0.01);
  EXPECT_EQ(rig.pifoc.cooked, 1);
  // No 25 um exercise ramp here: moves between 40000 and 20000, then back to the offset.
  rig.pifoc.cooked = 0;
  tb_check_abort = [](void*) { return 0; };
  EXPECT_EQ(vk_pifoc_exercise(si, 3, progress, nullptr), 0);
  int moves40 = 0;
  for (const auto& f : rig.link.board().received)
    moves40 += f.size() > 3 && f[1] == uz_code(1, UZ_PIFOC_LEVEL) && f[2] == (40000 >> 8) && f[3] == (40000 & 255);
  EXPECT_EQ(moves40, 3);
  EXPECT_EQ(rig.link.board().state.pifoc_level, 32768);
  EXPECT_EQ(rig.pifoc.cooked, 1);
  tb_check_abort = saved_abort;
}

// The compensation gain (adcMid - header leakage) / (mid - leakage) against its allowed range:
// 0.8 .. 1.5 within 600 s of switch-on and 0.8 .. 1.3 later for grab skips below 3, else 0.2 .. 3.0
// and 0.2 .. 2.2; each end taken, a thousandth beyond refused.
TEST(Pifoc, CompensationGainStaysWithinItsRanges) {
  PifocRig rig;
  sysInfo* si = rig.si();
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(si), 0);
  si->expansionBoard = 1;
  vk_pifoc_log_limit = 0;
  auto& board = rig.link.board().state;
  board.pc_shift = 4;  // values as read
  board.pc_values[3] = 1000;  // the middle current
  auto gainFor = [&](int32_t grabSkip, int32_t adcMid, double* gain) {
    si->rampIndex = 0;
    rampInfo& e = si->rampTable[0];
    e.hdr.grabSkip = grabSkip;
    e.hdr.adcMid = adcMid;
    e.hdr.leakage = 0;
    e.hdr.scanCal = 0;
    rig.pifoc.leakage = 0;
    return vk_get_pifoc_comp_gain(si, gain);
  };
  struct Row {
    int32_t grabSkip, adcMid;
    bool taken;
  };
  auto check = [&](const char* when, std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
      double gain = -1;
      const int err = gainFor(r.grabSkip, r.adcMid, &gain);
      EXPECT_EQ(err, r.taken ? 0 : ERR_PIFOC_GAIN) << when << " skip " << r.grabSkip << " gain " << r.adcMid / 1000.0;
      EXPECT_DOUBLE_EQ(gain, r.taken ? r.adcMid / 1000.0 : 0) << when << " " << r.adcMid;
    }
  };
  // Never switched on here: the later ranges.
  check("later", {{2, 800, true}, {2, 799, false}, {2, 1300, true}, {2, 1301, false},
                  {3, 200, true}, {3, 199, false}, {3, 2200, true}, {3, 2201, false}});
  vk_pifoc_exercise_enabled = false;
  vk_pifoc_deglitch_enabled = false;
  ASSERT_EQ(vk_init_pifoc(si), 0) << log.text();
  vk_pifoc_exercise_enabled = true;
  vk_pifoc_deglitch_enabled = true;
  check("early", {{2, 1500, true}, {2, 1501, false}, {2, 799, false}, {3, 3000, true}, {3, 3001, false}});
  rig.link.clock().advance(600);
  check("600 s on", {{2, 1500, true}});
  rig.link.clock().advance(1);
  check("601 s on", {{2, 1500, false}, {2, 1300, true}});
  // A measurement that reads the out-of-range codes is refused, whichever value holds them.
  for (uint32_t bad : {0x7FFFFFu, 0xFF800000u}) {
    board.pc_values[3] = int32_t(bad);
    double gain = -1;
    EXPECT_EQ(gainFor(2, 1000, &gain), ERR_PIFOC_COMP) << std::hex << bad;
    EXPECT_EQ(gain, 0);
  }
  board.pc_values[3] = 1000;
  vk_pifoc_log_limit = 1000000;
}

TEST(Pifoc, LeakageIsMeasuredWhenDue) {
  PifocRig rig;
  sysInfo* si = rig.si();
  CapturePrintf log;
  ASSERT_EQ(rr_get_ramp_info(si), 0);
  si->expansionBoard = 1;
  vk_pifoc_log_limit = -1;
  rig.pifoc.offset = rig.pifoc.bipolarOffset = 32768;
  ASSERT_EQ(vk_pifoc_move(si, 32768, 0), 0);
  // Not due within a minute of the last move.
  EXPECT_EQ(vk_update_pifoc_leakage(si, 0), 0);
  EXPECT_FALSE(std::ifstream(rig.dir / "ramps/pifoclog.12345").good());
  rig.link.clock().advance(60);
  EXPECT_EQ(vk_update_pifoc_leakage(si, 0), 0);
  EXPECT_FALSE(std::ifstream(rig.dir / "ramps/pifoclog.12345").good()) << "60 s is not more than 60";
  rig.link.clock().advance(1);
  struct Row {
    int32_t counts;  // the board's ADC reading: -5 uA, then below -14 uA
    int result;
    const char* note;
  };
  for (Row r : {Row{-11162534, 0, nullptr},
                Row{-40000000, ERR_PIFOC_LEAKAGE, "### LEAKAGE IS OUT OF RANGE [-14,0] uA\n"}}) {
    SCOPED_TRACE(r.counts);
    rig.link.board().state.adc_value[1] = r.counts;
    const int32_t before = rig.pifoc.leakage;
    EXPECT_EQ(vk_update_pifoc_leakage(si, 0), r.result) << log.text();
    const std::string text = Slurp(rig.dir / "ramps/pifoclog.12345");
    if (!r.note) {
      EXPECT_NE(rig.pifoc.leakage, before);
      EXPECT_NEAR(rig.pifoc.leakage * kPifocUaPerCount, -5.0, 0.1);
      EXPECT_NE(text.find(" -5.0000   1 "), std::string::npos) << text;
    } else {
      EXPECT_EQ(rig.pifoc.leakage, before);
      EXPECT_NE(text.find(r.note), std::string::npos) << text;
    }
  }
  vk_pifoc_log_limit = 1000000;
}

}  // namespace

}  // namespace pifoc_test

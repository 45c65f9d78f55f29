// The StepNet interpolators on the simulated CAN bus: the texts that name the node and the scale,
// the resets on the virtual clock, the error bits, and readings of the world's travel.
#include "instrument/posinstr/stepnet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/errors.h"
#include "instrument/pos_instr_rig.h"
#include "support/capture_printf.h"

namespace stepnet_test {

namespace {

using namespace pos_instr_rig;

// A number printed by an outside Python expression.
double python(const char* expression) {
  const std::string cmd = std::string("/usr/bin/python3 -c 'print(repr(") + expression + "))'";
  FILE* p = popen(cmd.c_str(), "r");
  double v = 0;
  EXPECT_TRUE(p && std::fscanf(p, "%lf", &v) == 1);
  if (p) pclose(p);
  return v;
}

TEST(StepNet, NodeAndScaleTexts) {
  struct Row {
    const char* text;  // null: no text
    int result;
    double value;
    const char* line;
  };
  const Row nodes[] = {
      {"12abc", 0, 12, nullptr},
      {"127", 0, 127, nullptr},
      {"0", ERR_INVALID_PARAM, 0, "posInstrDevice value \"0\" is not a valid CAN node ID\n"},
      {"-3", ERR_INVALID_PARAM, 0, "posInstrDevice value \"-3\" is not a valid CAN node ID\n"},
      {"abc", ERR_INVALID_PARAM, 0, "posInstrDevice value \"abc\" is not a valid CAN node ID\n"},
      // Past the bus's largest node id the number would address another node.
      {"300", ERR_INVALID_PARAM, 0, "posInstrDevice value \"300\" is not a valid CAN node ID\n"},
      {nullptr, ERR_INVALID_PARAM, 0, "get_can_node_id_for_stepnet_device: posInstrDevice value is NULL\n"},
  };
  const Row scales[] = {
      {"0.0005", 0, 0.0005, nullptr},
      {"-2e-6 mm", 0, -2e-6, nullptr},
      {"0", ERR_INVALID_PARAM, 0, "posInstrConfig value \"0\" is not a valid scale factor\n"},
      {"", ERR_INVALID_PARAM, 0, "posInstrConfig value \"\" is not a valid scale factor\n"},
      {nullptr, ERR_INVALID_PARAM, 0, "get_scale_factor_for_stepnet_device: posInstrConfig value is NULL\n"},
  };
  // Each text in the record's slot for it, read by its parser.
  auto check = [](const Row& r, int slot, auto parse) {
    SCOPED_TRACE(r.text ? r.text : "null");
    sysInfo si{};
    if (r.text) si.posInstrNames[slot] = si_strdup(r.text);
    CapturePrintf log;
    EXPECT_EQ(parse(&si), r.result);
    if (r.line) {
      EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
    }
    si_free_text(&si.posInstrNames[slot]);
  };
  for (const Row& r : nodes)
    check(r, 0, [&](sysInfo* si) {
      uint8_t node = 99;
      const int e = get_can_node_id_for_stepnet_device(si, &node);
      EXPECT_EQ(node, r.value);
      return e;
    });
  for (const Row& r : scales)
    check(r, 1, [&](sysInfo* si) {
      double scale = 99;
      const int e = get_scale_factor_for_stepnet_device(si, &scale);
      EXPECT_EQ(scale, r.value);
      return e;
    });
  // The Renishaw count from the laser's published vacuum wavelength: 32 counts in vacuum.
  EXPECT_DOUBLE_EQ(stepnet_renishaw_mm(32, 1.0), python("1000 * 2 * 6.32992e-7 * 32 / 64"));
  EXPECT_DOUBLE_EQ(stepnet_renishaw_mm(32, 1.0), 0.000632992);
  EXPECT_DOUBLE_EQ(stepnet_renishaw_mm(-64, 1.0002714), python("-1000 * 2 * 6.32992e-7 / 1.0002714"));
}

// Initialising resets the node when forced or in error (the reset bit held 100 ms, then a second
// of settling, on the virtual clock), sets the origin, and fails when the errors outlast the reset.
TEST(StepNet, InitialisingResetsWhenForcedOrInError) {
  struct Row {
    const char* what;
    uint8_t force;
    uint32_t status;
    int stuck;
    int result;
    bool reset;
  };
  const Row rows[] = {
      {"clean, not forced", 0, 0x0000, 0, 0, false},
      {"other bits are no error", 0, 0x0040, 0, 0, false},
      {"forced", 1, 0x0000, 0, 0, true},
      // Only 1 forces a reset: any other flag is an unforced start that reads no error bits.
      {"a flag other than 0 or 1", 2, 0x0000, 0, 0, false},
      {"error bit 0x20", 0, 0x0020, 0, 0, true},
      {"error bit 0x80", 0, 0x0080, 0, 0, true},
      {"errors that outlast the reset", 0, 0x00A0, 1, ERR_POS_INSTR_INIT, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    StepNetRig rig(11, r.status, r.stuck);
    rig.world.stage_travel = 0.004;
    rig.can.clear_log();
    CapturePrintf log;
    ASSERT_EQ(pi_renishaw_stepnet_open(&rig.si), 0);
    EXPECT_EQ(rig.si.posInstrHandle, 1);
    EXPECT_EQ(pi_renishaw_stepnet_init(&rig.si, r.force), r.result);
    const std::string sim = rig.can.log();
    EXPECT_EQ(sim.find("stepnet 12 reset held 100 ms\n") != std::string::npos, r.reset) << sim;
    EXPECT_DOUBLE_EQ(rig.clock.now(), r.reset ? 1.1 : 0.0);
    // The control word goes back as it was; the origin is set only after a good start.
    EXPECT_EQ(sim.find("sdo 12 2194/0 2 bytes = 5\n") != std::string::npos, r.reset);
    EXPECT_EQ(sim.find("sdo 12 2194/0 2 bytes = 1\n") != std::string::npos, r.reset);
    EXPECT_EQ(sim.find("sdo 12 2240/0 4 bytes = 0\n") != std::string::npos, r.result == 0);
    if (r.result) {
      EXPECT_NE(log.text().find(" pi_renishaw_stepnet_init: Error initializing: ERR_POS_INSTR_INIT\n"),
                std::string::npos);
      continue;
    }
    double mm = 1;
    ASSERT_EQ(pi_renishaw_stepnet_read_pos(&rig.si, rig.world.index_of_air(), &mm), 0);
    EXPECT_NEAR(mm, 0.0, 2e-5);
  }
}

TEST(StepNet, ReadingsFollowTheTravel) {
  for (int kind : {11, 12}) {
    SCOPED_TRACE(kind);
    StepNetRig rig(kind);
    rig.world.stage_travel = 0.002;
    ASSERT_EQ(kind == 11 ? pi_renishaw_stepnet_open(&rig.si) : pi_stepnet_open(&rig.si), 0);
    ASSERT_EQ(kind == 11 ? pi_renishaw_stepnet_init(&rig.si, 0) : pi_stepnet_init(&rig.si, 0), 0);
    rig.world.stage_travel = 0.0053;
    const double n = rig.world.index_of_air();
    double mm = 0;
    ASSERT_EQ(kind == 11 ? pi_renishaw_stepnet_read_pos(&rig.si, n, &mm) : pi_stepnet_read_pos(&rig.si, &mm), 0);
    EXPECT_NEAR(mm, 3.3, kind == 11 ? 2e-5 : 5e-4);
    // An error bit refuses the reading.
    rig.set_node(kind, 0x0080);
    CapturePrintf log;
    EXPECT_EQ(kind == 11 ? pi_renishaw_stepnet_read_pos(&rig.si, n, &mm) : pi_stepnet_read_pos(&rig.si, &mm),
              ERR_POS_INSTR_READ);
    EXPECT_EQ(kind == 11 ? pi_renishaw_stepnet_close(&rig.si) : pi_stepnet_close(&rig.si), 0);
    EXPECT_EQ(rig.si.posInstrHandle, -1);
  }
}

// The averaged reading: the mean of N noisy counts, refused before any transfer for N below 1.
TEST(StepNet, AveragedReading) {
  SimGauge noisy;
  noisy.noise = 2e-7;
  StepNetRig rig(11, 0, 0, &noisy);
  rig.world.stage_travel = 0.001;
  const double n = rig.world.index_of_air();
  double mm = 0;
  ASSERT_EQ(pi_renishaw_stepnet_read_avg_pos(&rig.si, n, 400, &mm), 0);
  // The mean of 400 readings of noise 0.2 um rms lies within 0.05 um of the travel, 5 sigma.
  EXPECT_NEAR(mm, 1.0, 5e-5);
  mm = 7;
  EXPECT_EQ(pi_renishaw_stepnet_read_avg_pos(&rig.si, n, 0, &mm), ERR_INVALID_PARAM);
  EXPECT_EQ(mm, 7);
  // No node at that id: a transfer would have failed with the bus's error instead.
  rig.si.posInstrNames[0][0] = '3';
  EXPECT_EQ(pi_renishaw_stepnet_read_avg_pos(&rig.si, n, 0, &mm), ERR_INVALID_PARAM);
  CapturePrintf log;
  EXPECT_EQ(pi_renishaw_stepnet_read_avg_pos(&rig.si, n, 1, &mm), ERR_CAN_SDO_DMI_ERROR);
  rig.set_node(11, 0x0020);
  rig.si.posInstrNames[0][0] = '1';
  EXPECT_EQ(pi_renishaw_stepnet_read_avg_pos(&rig.si, n, 3, &mm), ERR_POS_INSTR_READ);
}

// The generic kind names its node before it reads its scale: with both texts wrong the node's
// line is the one given.
TEST(StepNet, GenericReadingChecksTheNodeBeforeTheScale) {
  StepNetRig rig(12);
  ASSERT_EQ(pi_stepnet_open(&rig.si), 0);
  si_free_text(&rig.si.posInstrNames[0]);
  rig.si.posInstrNames[0] = si_strdup("abc");
  si_free_text(&rig.si.posInstrNames[1]);
  rig.si.posInstrNames[1] = si_strdup("0");
  CapturePrintf log;
  double mm = 0;
  EXPECT_EQ(pi_stepnet_read_pos(&rig.si, &mm), ERR_INVALID_PARAM);
  EXPECT_NE(log.text().find("not a valid CAN node ID\n"), std::string::npos) << log.text();
  EXPECT_EQ(log.text().find("not a valid scale factor"), std::string::npos) << log.text();
}

TEST(StepNet, OpeningAndInitialisingRefuse) {
  StepNetRig rig(12);
  CapturePrintf log;
  EXPECT_EQ(pi_stepnet_open(nullptr), ERR_SYS_INFO_NOT_AVAIL);
  EXPECT_EQ(pi_renishaw_stepnet_open(&rig.si), ERR_INVALID_PARAM);  // the other kind
  EXPECT_NE(log.text().find("pi_renishaw_stepnet_open: ERR_INVALID_PARAM\n"), std::string::npos);
  EXPECT_EQ(pi_stepnet_init(&rig.si, 0), ERR_NO_POSITION_INSTR);  // not open
  rig.si.board_type = kBoardRqi;
  EXPECT_EQ(pi_stepnet_open(&rig.si), ERR_WRONG_INSTR_BOARD);
  EXPECT_EQ(rig.si.posInstrHandle, -1);
  rig.si.board_type = kBoardCan;
  EXPECT_EQ(pi_stepnet_open(&rig.si), 0);
  EXPECT_EQ(pi_stepnet_close(nullptr), ERR_SYS_INFO_NOT_AVAIL);
  EXPECT_EQ(pi_renishaw_stepnet_close(&rig.si), ERR_INVALID_PARAM);
  EXPECT_EQ(rig.si.posInstrHandle, 1);
}

}  // namespace

}  // namespace stepnet_test

// The program's start-up attaches the boards' own layers: the dispatch then runs their sequences,
// and the CAN layer's paths reach the ramp, light-level and camera-control layers.
#include <gtest/gtest.h>

#include "instrument/boards/ftp_board.h"
#include "instrument/boards/rqi_board.h"
#include "instrument/boards/tarn_board.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/camera_control.h"
#include "instrument/can/can_registers.h"
#include "instrument/can/can_switch_on.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/rqi/kvl_board.h"
#include "main/instrument_layers.h"

namespace instrument_layers_test {

namespace {

// Compares entries of global tables before and after one call of the installer, by function
// address alone: no board sequence is run, so the test needs no instrument.
TEST(InstrumentLayers, StartUpPutsTheBoardsSequencesIntoTheDispatch) {
  // These two checks give the later ones their meaning: were the CAN entries already in place, the
  // same comparisons would pass even if the installer did nothing.
  EXPECT_NE(inst_sequences.can_inst_on, &can_inst_on);
  EXPECT_EQ(rr_can_ramp_ops.start, nullptr);
  install_instrument_layers();
  EXPECT_EQ(inst_sequences.vk_inst_on, &vk_inst_on);
  EXPECT_EQ(inst_sequences.ftp_inst_on, &ftp_inst_on);
  EXPECT_EQ(inst_sequences.rqi_inst_test, &rqi_inst_test);
  EXPECT_EQ(inst_sequences.hlf_inst_off, &hlf_inst_off);
  EXPECT_EQ(inst_sequences.kvl_inst_on, &kvl_inst_on);
  EXPECT_EQ(inst_sequences.kvl_inst_off, &kvl_inst_off);
  EXPECT_EQ(inst_sequences.tarn_inst_on, &tarn_inst_on);
  EXPECT_EQ(inst_sequences.tarn_change_zoom, &tarn_change_zoom_board);
  EXPECT_EQ(inst_sequences.can_inst_on, &can_inst_on);
  EXPECT_EQ(inst_sequences.can_inst_off, &can_inst_off);
  EXPECT_EQ(rr_can_ramp_ops.start, &can_start_ramp);
  EXPECT_EQ(rr_can_ramp_ops.pzt_gain, &can_write_pztramp_gain);
  // The last three links are checked only for being set, not for which function they hold.
  EXPECT_NE(llc_can_ops.write_ndw, nullptr);
  EXPECT_NE(llc_can_ops.agc_start, nullptr);
  EXPECT_NE(pl_board_link.can_sync_gen, nullptr);
  // Each check above is an EXPECT, which lets the test go on after a mismatch, so this reset is
  // still reached; a failed ASSERT would return before it and leave the changed global state to
  // later tests in the process.
  inst_reset_sequences();
}

}  // namespace

}  // namespace instrument_layers_test

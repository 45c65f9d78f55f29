// A serial position readout simulated on a pseudo terminal on a virtual clock, configured in a
// record of its own, and the index of air of an outside transcription of Edlen's formula.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/posinstr/pos_instr_ctrl.h"
#include "sim/sim_board.h"
#include "sim/sim_pos_readout.h"
#include "test_data.h"

namespace pos_instr_rig {

constexpr int32_t kMm = 19, kInch = 14;

// The index of air for the world's air, from the outside transcription.
inline double python_index_of_air(const SimWorld& w) {
  char cmd[512];
  std::snprintf(cmd, sizeof cmd, "/usr/bin/python3 %s %.6f %.6f %.6f", TS_INDEX_OF_AIR, w.air_temperature,
                w.air_pressure, w.air_humidity);
  FILE* p = popen(cmd, "r");
  double n = 0;
  EXPECT_TRUE(p && std::fscanf(p, "%lf", &n) == 1);
  if (p) pclose(p);
  return n;
}

// The position fields as the record's reset leaves them, with the kind and its device.
inline void reset_record(sysInfo* si, int kind, const char* device) {
  si->posInstrHandle = -1;
  si->dmiMode = 24;
  si->indexAir = 1.0002714;
  si->errorDetect = si->laserStable = 1;
  si->dmiInitialized = 0;
  si->dmiLastCount = 0;
  si->lastPos = si->dmiZeroPos = 0;
  si->posInstrType = kind;
  si_free_text(&si->posInstrNames[0]);
  if (device) si->posInstrNames[0] = si_strdup(device);
}

inline void clear_record(sysInfo* si) {
  si_free_text(&si->posInstrNames[0]);
  si->posInstrType = 0;
}

// A serial readout on its pseudo terminal, on a virtual clock, configured in a record of its own.
struct ReadoutRig {
  SimClock clock;
  SimWorld world;
  std::unique_ptr<SimLineDevice> device;
  std::unique_ptr<SimBoardPort> port;
  sysInfo si{};
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  ReadoutRig(int kind, SimLineDevice* d) : device(d) {
    device->world = &world;
    port = std::make_unique<SimBoardPort>(device.get(), &clock);
    inst_sleep_ms = &sim_board_sleep;
    reset_record(&si, kind, port->slave_path().c_str());
  }
  ~ReadoutRig() {
    if (si.posInstrHandle != -1) (void)pi_dmiCtrl_closeDmi(&si, 0);
    clear_record(&si);
    inst_sleep_ms = saved_sleep;
  }
};

}  // namespace pos_instr_rig

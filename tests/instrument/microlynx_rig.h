// A simulated MicroLYNX on its pseudo terminal, on a virtual clock that the instrument layer's
// pauses advance, configured as the position instrument of a record of its own.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/motion/drivers/microlynx.h"
#include "sim/sim_board.h"
#include "sim/sim_microlynx.h"

struct MicroLynxRig {
  SimClock clock;
  SimMicroLynx ml;
  std::unique_ptr<SimBoardPort> port;
  sysInfo si{};
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  MicroLynxRig() {
    port = std::make_unique<SimBoardPort>(&ml, &clock);
    inst_sleep_ms = &sim_board_sleep_serving;
    si.posInstrHandle = -1;
    si.posInstrType = kMicrolynxKind;
    si.posInstrNames[0] = si_strdup(port->slave_path().c_str());
  }
  ~MicroLynxRig() {
    (void)pi_microlynx_close(&si);
    si_free_text(&si.posInstrNames[0]);
    inst_sleep_ms = saved_sleep;
  }
  MicroLynxRig(const MicroLynxRig&) = delete;
  MicroLynxRig& operator=(const MicroLynxRig&) = delete;
  // A homed axis in host mode at a position, the port open.
  void ready(double at = 0) {
    ml.homed = true, ml.hostmode = 1, ml.position = at;
    ASSERT_EQ(pi_microlynx_open(&si), 0);
  }
  // The commands received since the mark.
  std::vector<std::string> since(size_t mark) const {
    return std::vector<std::string>(ml.received.begin() + long(std::min(mark, ml.received.size())),
                                    ml.received.end());
  }
};

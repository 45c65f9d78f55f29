// An encoded zoom on node 64 of the simulated bridge: the system record's zoom made present with
// programmed limits 1000 to 50000 (the wand's 500 to 55000) and the calibration file given, and
// the node standing in position at `at`, driven by the wand, its backlash compensation done.
#pragma once
#include <cstdint>
#include <string>

#include "core/sys_info.h"
#include "instrument/can/rqi_enc_zoom.h"
#include "instrument/can_sim.h"

inline void enc_zoom_rig(SimCan& sim, sysInfo* si, const std::string& calFile, int32_t at) {
  si->board_type = 8, si->system_type = 23;
  rqi_enc_zoom_create(si);
  sysEncZoom* z = si->encZoom;
  z->config = 1, z->progLimLow = 1000, z->progLimHigh = 50000, z->wandLimLow = 500, z->wandLimHigh = 55000;
  z->calFile = si_strdup(calFile.c_str());
  sim.set_node(64, 1, 0);
  sim.set<uint32_t>(64, 0x1018, 3, 0x00040003);
  sim.set<uint8_t>(64, 0x2001, 0, 0);
  sim.set<uint8_t>(64, 0x2002, 0, 3);
  sim.set<uint8_t>(64, 0x200F, 0, 3);
  sim.set<int32_t>(64, 0x6064, 0, at);
  sim.set<int32_t>(64, 0x60F4, 0, 0);
}

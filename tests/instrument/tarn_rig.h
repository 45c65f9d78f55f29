// A Tarn instrument on the simulated register bus: the board at unit 0, a virtual clock that the
// program's sleeps advance, and the first system record set up as the calibration of a Tarn
// (system type 14) with its board's light range.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/boards/tarn_board.h"
#include "instrument/boards/tarn_hw.h"
#include "instrument/inst_dispatch.h"
#include "reg_bus_sim.h"

struct TarnRig {
  SimRegBus bus;
  SimClock clock;
  sysInfo* si = &sysInfoTable[0];
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  static SimClock*& now() {
    static SimClock* c = nullptr;
    return c;
  }
  explicit TarnRig(int system = kSystemTarn) {
    bus.add_tarn(0);
    bus.attach_world(nullptr, &clock);
    std::memset(si, 0, sizeof *si);
    for (uint64_t& h : si->handles) h = kClosedHandle;
    si->board_type = kBoardTarn;
    si->system_type = system;
    si->llcInstrType = 3;
    si->llc[0].rangeLow = 0;
    si->llc[0].rangeHigh = 4095;
    si->pztPower = -1;
    now() = &clock;
    inst_sleep_ms = [](int32_t ms) { now()->advance(ms / 1000.0); };
    tarn_attach_sequences();
  }
  ~TarnRig() {
    (void)tarnHwDone();
    inst_reset_sequences();
    inst_sleep_ms = saved_sleep;
    now() = nullptr;
    std::memset(si, 0, sizeof *si);
  }
  void set(const char* knob, int value) { bus.tarn_set(0, knob, value); }
  int get(const char* name) { return bus.tarn_get(0, name); }
  std::string trace() { return bus.trace(); }
  // The 16-bit values written to a register pair (low byte at `low`, then the high byte) in the
  // trace since it was last cleared.
  std::vector<int> pair_writes(int low) {
    std::vector<int> out;
    int pending = -1;
    const std::string t = trace();
    size_t at = 0;
    while (at < t.size()) {
      const size_t end = t.find('\n', at);
      unsigned reg = 0, value = 0;
      if (std::sscanf(t.c_str() + at, "W8 %u 0x%X", &reg, &value) == 2) {
        if (int(reg) == low) pending = int(value);
        else if (int(reg) == low + 1 && pending >= 0) out.push_back(pending | int(value) << 8), pending = -1;
      }
      at = end == std::string::npos ? t.size() : end + 1;
    }
    return out;
  }
  // How many trace lines begin with `head`.
  int count(const std::string& head) {
    const std::string t = "\n" + trace();
    int n = 0;
    for (size_t at = t.find("\n" + head); at != std::string::npos; at = t.find("\n" + head, at + 1)) ++n;
    return n;
  }
};

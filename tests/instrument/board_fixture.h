// A simulated board on its pseudo terminal, on a virtual clock, opened through the first system
// record as a switch-on would.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <cstdlib>
#include <string>

#include "core/fs/config_dirs.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "platform/win/dev_event.h"
#include "sim/sim_board.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

class Link {
 public:
  // clock: the virtual clock to keep (another simulator's, so that both share one time); null
  // for one of the link's own.
  explicit Link(int board, int system = 6, SimClock* clock = nullptr)
      : clk_(clock ? clock : &clock_), board_(board), port_(&board_, clk_) {
    EXPECT_EQ(dev_init_cntrl(0), 0);
    si_ = &sysInfoTable[0];
    si_free_text(&si_->instrComm);
    si_->board_type = board;
    si_->system_type = system;
    si_->boardVersion = 14;
    si_->cameraType = 20;
    si_->ringSpot = 1;
    si_->instrComm = si_strdup(port_.slave_path().c_str());
    saved_sleep_ = inst_sleep_ms;
    saved_time_ = inst_time_sec;
    saved_clock_ = inst_clock_sec;
    inst_sleep_ms = &sim_board_sleep;
    inst_time_sec = &sim_board_time_sec;
    inst_clock_sec = &sim_board_clock_sec;
    EXPECT_EQ(ur_initUZ(si_), 0);
  }
  ~Link() {
    if (*si_comm_port(si_) != kClosedHandle) {
      EXPECT_EQ(ur_closeUZ(si_comm_port(si_)), 0);
    }
    inst_sleep_ms = saved_sleep_;
    inst_time_sec = saved_time_;
    inst_clock_sec = saved_clock_;
    si_free_text(&si_->instrComm);
  }
  sysInfo* si() { return si_; }
  SimBoard& board() { return board_; }
  SimBoardPort& port() { return port_; }
  SimClock& clock() { return *clk_; }

 private:
  SimClock clock_;
  SimClock* clk_;
  SimBoard board_;
  SimBoardPort port_;
  sysInfo* si_;
  void (*saved_sleep_)(int32_t);
  int64_t (*saved_time_)();
  double (*saved_clock_)();
};


// A whole file's bytes.
inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A configuration directory of its own with the generated ramps (serial 100001, PIFOC 12345,
// 30 Hz) in its ramps directory; extra goes to the generator.
struct GeneratedRamps {
  TempDir dir;
  explicit GeneratedRamps(const std::string& extra = "") {
    mkdir((dir / "ramps").c_str(), 0700);
    setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
    setenv("TB_RAMPS_DIR", (dir / "ramps").c_str(), 1);
    tb_reset_config_dirs();
    const ScriptAnswer made =
        run_python_cached(TS_MAKE_RAMPS, {script_output(dir / "ramps"), "--serial 100001 --pifoc 12345 --rate 30 " + extra});
    EXPECT_TRUE(made.ok()) << made.text();
  }
  ~GeneratedRamps() {
    unsetenv("TB_CONFIG_DIR");
    unsetenv("TB_RAMPS_DIR");
    tb_reset_config_dirs();
  }
};

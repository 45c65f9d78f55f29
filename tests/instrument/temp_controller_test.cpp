// The temperature controller's selects and polls against a simulated controller on a pseudo
// terminal, on a virtual clock; frames and check characters against the controller's worked
// values.
#include "instrument/temp_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/system/serial_port.h"
#include "instrument/board_link.h"
#include "sim/sim_temp_controller.h"
#include "support/capture_printf.h"

namespace temp_controller_test {

namespace {

// Runs the controller code against a simulated device through a real serial handle, with time kept
// by the virtual clock. The port takes the addresses of the clock and the device, so both must be
// declared before it: members are built in declaration order and destroyed in reverse.
struct TempRig {
  SimClock clock;
  SimTempController device;
  SimBoardPort port{&device, &clock};
  int32_t handle = -1;
  // Initialised before the constructor body replaces the global hook, so it holds the previous
  // sleep function for the destructor to restore.
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  TempRig() {
    inst_sleep_ms = &sim_board_sleep;
    EXPECT_EQ(temp_comm_open(&handle, port.slave_path().c_str()), 0);
  }
  ~TempRig() {
    // The destructor body runs before the members are destroyed, so the handle is closed while the
    // simulated port still exists.
    EXPECT_EQ(temp_comm_close(&handle), 0);
    inst_sleep_ms = saved_sleep;
  }
};

using Bytes = std::vector<uint8_t>;

TEST(TempController, SetUpSendsTheFourSelects) {
  TempRig rig;
  const double t0 = rig.clock.now();
  ASSERT_EQ(temp_init_sensor(rig.handle), 0);
  EXPECT_EQ(rig.device.selects,
            (std::vector<std::string>{"IM0002.", "QD0002.", "Q10000.", "IM0000."}));
  // Each frame: EOT, the address 0011, STX, the message, ETX and the check character.
  const uint8_t checks[] = {0x2B, 0x3A, 0x4D, 0x29};
  ASSERT_EQ(rig.device.frames.size(), 4u);
  // The check character is the XOR of everything after STX up to and including ETX. For IM0002.
  // the letters give 0x04, the digits 0x02, the point 0x2E and ETX 0x03, which combine to 0x2B.
  for (size_t k = 0; k < 4; ++k) {
    const Bytes& f = rig.device.frames[k];
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 6), (Bytes{0x04, 0x30, 0x30, 0x31, 0x31, 0x02}));
    EXPECT_EQ(f[f.size() - 2], 0x03);
    EXPECT_EQ(f.back(), checks[k]) << k;
  }
  // These seconds pass on the virtual clock, through the replaced sleep hook.
  EXPECT_NEAR(rig.clock.now() - t0, 5.0, 0.1);
}

TEST(TempController, Polls) {
  struct Row {
    const char* what;
    void (*knob)(SimTempController&);
    int result;
    double celsius;
    const char* log;
  };
  // The mismatch line prints decimal values: P, V, 23.5 and ETX XOR to 0x1F, which is 31.
  const Row rows[] = {
      {"the process value", [](SimTempController&) {}, 0, 23.5, ""},
      {"a damaged check character", [](SimTempController& d) { d.wrong_bcc = 1; },
       ERR_TEMP_SENSOR_CHECKSUM, 0, "temp_comm_read: checksums mismatched: sent=32 calc=31\n"},
      {"another parameter's answer", [](SimTempController& d) { d.answer_code = "SP"; },
       ERR_TEMP_SENSOR_READ, 0, ""},
      {"a lone EOT", [](SimTempController& d) { d.eot = 1; }, ERR_TEMP_SENSOR_COMM, 0,
       "temp_comm_read: received EOT, respType=2\n"},
      {"no number", [](SimTempController& d) { d.pv_text = "abc"; }, ERR_TEMP_SENSOR_READ, 0,
       "temp_reading: invalid number\n"},
      // The answer's text and ETX fill at most 255 bytes: PV, 252 value characters and ETX pass.
      {"the longest answer", [](SimTempController& d) { d.pv_text = "23.5" + std::string(248, ' '); }, 0, 23.5, ""},
      {"one byte longer", [](SimTempController& d) { d.pv_text = "23.5" + std::string(249, ' '); },
       ERR_TEMP_SENSOR_READ, 0, "temp_comm_read: i=TEMP_STR_MAX_LEN\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TempRig rig;
    r.knob(rig.device);
    CapturePrintf log;
    // Starting from -1 shows that a failed poll overwrites the result with 0 instead of leaving it
    // untouched.
    double t = -1;
    EXPECT_EQ(temp_reading(rig.handle, &t), r.result);
    EXPECT_EQ(t, r.celsius);
    EXPECT_EQ(log.text(), r.log);
    // One frame even in the failing rows: a bad answer does not make the poll go out again. A poll
    // is EOT, the address 0011, PV and ENQ, with no check character.
    ASSERT_EQ(rig.device.frames.size(), 1u);
    EXPECT_EQ(rig.device.frames[0], (Bytes{0x04, 0x30, 0x30, 0x31, 0x31, 0x50, 0x56, 0x05}));
  }
}

TEST(TempController, RefusalsAndSilence) {
  {
    TempRig rig;
    rig.device.nak = 1;
    CapturePrintf log;
    EXPECT_EQ(temp_init_sensor(rig.handle), ERR_TEMP_SENSOR_COMM);
    EXPECT_EQ(log.text(), "temp_comm_read: received NAK\nchar: 0x45\nchar: 0x32\nchar: 0x3\n");
    EXPECT_EQ(rig.device.error_reports, 1);
    EXPECT_EQ(rig.device.selects.size(), 1u);  // the set-up stops at the refusal
  }
  {
    // A closed port sends nothing: the exchange fails as a failed send, it is not taken as done.
    CapturePrintf log;
    EXPECT_EQ(temp_init_sensor(-1), ERR_TEMP_SENSOR_COMM);
    double t = -1;
    EXPECT_EQ(temp_reading(-1, &t), ERR_TEMP_SENSOR_COMM);
    EXPECT_EQ(t, 0);
    // The set-up gives up after its first select: 15 bytes are EOT, four address digits, STX,
    // seven message characters, ETX and the check character. The poll's frame is 8 bytes.
    EXPECT_EQ(log.text(), "temp_comm_write: sio_send_data failed: nbytes=15\n"
                          "temp_comm_write: sio_send_data failed: nbytes=8\n");
  }
  TempRig rig;
  rig.device.silent = true;
  // Different starting values, so the final comparison cannot pass on variables that were never
  // filled in.
  int32_t before = -1, after = -2;
  ASSERT_EQ(sio_get_timeout(rig.handle, &before), 0);
  CapturePrintf log;
  const double t0 = rig.clock.now();
  double t = -1;
  EXPECT_EQ(temp_reading(rig.handle, &t), ERR_TEMP_SENSOR_TIMEOUT);
  EXPECT_EQ(t, 0);
  EXPECT_NEAR(rig.clock.now() - t0, 10.0, 0.5);
  EXPECT_EQ(log.text(), "temp_comm_read: timeout on first byte, respType=2\n");
  // The poll must leave the port's timeout as it found it, even when it ends in a timeout.
  ASSERT_EQ(sio_get_timeout(rig.handle, &after), 0);
  EXPECT_EQ(after, before);
}

}  // namespace

}  // namespace temp_controller_test

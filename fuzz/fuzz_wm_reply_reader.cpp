// The wave monitor's reply reader over arbitrary bytes from the board's end of a pseudo terminal.
// Byte 0 picks the answer kind, the fixed length and the item size (those the monitor's commands
// use); the rest is what the board sends. Then the answers the commands decode (status, bucket
// table, sensors) are read from what is left. Waits take no time, so an input that stops early
// ends as a time-out.
#include <cstdint>

#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "core/system/serial_port.h"
#include "fuzz_pty_pair.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_calibration.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"

namespace {

struct Shape {
  int kind;
  int32_t len, item;
};
constexpr Shape kShapes[8] = {{WM_RESP_ACK, 0, 0},      {WM_RESP_READ, 1, 0},          {WM_RESP_READ_ACK, 1, 0},
                              {WM_RESP_READ_ACK, 36, 0}, {WM_RESP_READ_ACK, 40, 0},    {WM_RESP_SIZE_READ_ACK, 4, 12},
                              {WM_RESP_SIZE_READ_ACK, 0, 2}, {WM_RESP_SIZE_READ_ACK, 0, 8}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_pty::Pair pair([](const char* name, int32_t* slave) { return wm_comm_open_fd(slave, name); });
  if (pair.slave < 0 || size < 1 || size > 4000) return 0;
  const size_t sent = pair.send(data + 1, size - 1);
  fuzz_pty::settle(pair, data + 1, sent);
  int32_t* link = &pair.slave;
  const Shape s = kShapes[data[0] & 7];
  char_ary answer;
  dm_init_char_ary(&answer);
  (void)wm_comm_read(link, &answer, s.len, s.item, s.kind, 1);
  dm_free_char_ary(&answer);
  // The decoders of the commands over what follows (their commands go to the board end and are
  // dropped).
  switch ((data[0] >> 3) & 3) {
    case 0: {
      wmStatus st{};
      (void)wm_get_status(link, &st);
      break;
    }
    case 1: {
      int32_t count = 0, header = 0;
      int_ary sync;
      dm_init_int_ary(&sync);
      dbl_ary phase;
      dm_init_dbl_ary(&phase);
      (void)wm_read_bucket_table(link, &count, &header, &sync, &phase, nullptr, int32_t(data[0] >> 5));
      dm_free_int_ary(&sync);
      dm_free_dbl_ary(&phase);
      break;
    }
    case 2: {
      ary8 sensors;
      dm_init_ary8(&sensors);
      int32_t count = 0;
      (void)wm_read_sensors(link, data[0] & 0x20 ? 0x40000000u : 0x80000000u, &count, &sensors);
      dm_free_ary8(&sensors);
      break;
    }
    default: {
      int32_t index = 0;
      (void)wm_get_fg_start_index(link, &index);
      break;
    }
  }
  (void)sio_clear_buffer(pair.slave);
  fuzz_pty::drain(pair);
  return 0;
}

// The wave monitor's reply reader over arbitrary bytes from the board's end of a pseudo terminal.
// Byte 0 picks the answer kind, the fixed length and the item size (those the monitor's commands
// use); the rest is what the board sends. Then the answers the commands decode (status, bucket
// table, sensors) are read from what is left. Waits take no time, so an input that stops early
// ends as a time-out.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>

#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "core/system/serial_port.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_calibration.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"

namespace {

// The port is ready now, or nothing more will come (all the input is written before reading).
int instant_wait(int fd, short events, int) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (events | POLLHUP | POLLERR)) ? 0 : -1;
}

struct Pair {
  int master = -1;
  int32_t slave = -1;
  Pair() {
    char name[256] = {};
    int s = -1;
    if (openpty(&master, &s, name, nullptr, nullptr) != 0) return;
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (wm_comm_open_fd(&slave, name) != 0) slave = -1;
    close(s);
    sio_wait = &instant_wait;
  }
};

// Waits until the port holds all that the board end wrote (bounded); its loop turns as often as
// the machine's speed makes it: no coverage hooks.
__attribute__((no_sanitize("coverage"))) void settle(const Pair& pair, size_t n) {
  for (int i = 0; i < 2000; ++i) {
    int queued = 0;
    if (ioctl(pair.slave, FIONREAD, &queued) != 0 || size_t(queued) >= n) return;
    usleep(50);
  }
}

// What the reader left and the commands it sent are dropped.
__attribute__((no_sanitize("coverage"))) void drain(const Pair& pair) {
  tcdrain(pair.slave);
  (void)sio_clear_buffer(pair.slave);
  uint8_t sink[512];
  while (read(pair.master, sink, sizeof sink) > 0) {
  }
}

struct Shape {
  int kind;
  int32_t len, item;
};
constexpr Shape kShapes[8] = {{WM_RESP_ACK, 0, 0},      {WM_RESP_READ, 1, 0},          {WM_RESP_READ_ACK, 1, 0},
                              {WM_RESP_READ_ACK, 36, 0}, {WM_RESP_READ_ACK, 40, 0},    {WM_RESP_SIZE_READ_ACK, 4, 12},
                              {WM_RESP_SIZE_READ_ACK, 0, 2}, {WM_RESP_SIZE_READ_ACK, 0, 8}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Pair pair;
  if (pair.slave < 0 || size < 1 || size > 4000) return 0;
  size_t done = 1;
  while (done < size) {
    ssize_t n = write(pair.master, data + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  settle(pair, done - 1);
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
  drain(pair);
  return 0;
}

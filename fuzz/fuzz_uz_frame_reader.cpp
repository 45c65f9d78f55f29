// The instrument board link's frame reader and writer over arbitrary bytes from the board's end
// of a pseudo terminal. Byte 0 picks the board type and the response kind; the rest is what the
// board sends. Waits take no time, so an input that stops early ends as a time-out.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/sys_info.h"
#include "core/system/serial_port.h"
#include "instrument/board_link.h"

namespace {

// All that the board sends is in place before the reader starts (settle), so a wait takes no
// time: the port is ready now, or nothing more will come. Waits on the clock would let the
// machine's speed decide where a read ends, and so where the fuzzer goes next.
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
    if (sio_open(name, &slave) != 0 || sio_configure(slave, "38400,8,0,1") != 0) slave = -1;
    close(s);
    sio_wait = &instant_wait;
    termios line{};
    if (slave >= 0 && tcgetattr(slave, &line) == 0 && (line.c_iflag & IXON)) {
      start = line.c_cc[VSTART];
      stop = line.c_cc[VSTOP];
    }
  }
  // The port's software flow control takes its start and stop characters out of what arrives.
  int start = -1, stop = -1;
  int arriving(const uint8_t* bytes, size_t n) const {
    int count = 0;
    for (size_t i = 0; i < n; ++i) count += bytes[i] != start && bytes[i] != stop;
    return count;
  }
};

// Waits until the port holds all that the board end wrote, so that the reader finds it however
// soon the pseudo terminal passes it on, and each run goes the same way; bounded, in case it
// never does. Its loop turns as often as the machine's speed makes it: no coverage hooks.
__attribute__((no_sanitize("coverage"))) void settle(const Pair& pair, const uint8_t* bytes, size_t n) {
  const int expected = pair.arriving(bytes, n);
  for (int i = 0; i < 2000; ++i) {
    int queued = 0;
    if (ioctl(pair.slave, FIONREAD, &queued) != 0 || queued >= expected) return;
    usleep(50);
  }
}

// Whatever the board end received (the writer's commands) is dropped, once it has all arrived;
// output a stop character held back is let go, so that the next input starts afresh.
__attribute__((no_sanitize("coverage"))) void drain(const Pair& pair) {
  tcflow(pair.slave, TCOON);
  tcdrain(pair.slave);
  uint8_t sink[512];
  while (read(pair.master, sink, sizeof sink) > 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Pair pair;
  if (pair.slave < 0 || size < 1 || size > 3000) return 0;
  static const int kBoards[4] = {1, 3, 6, 7};
  sysInfo& si = sysInfoTable[0];
  si.board_type = kBoards[data[0] & 3];
  si.handles[kSiInstrCommPort] = uint64_t(uint32_t(pair.slave));
  const int kind = (data[0] >> 2) % 4;  // 0: a whole command exchange through the writer
  (void)sio_clear_buffer(pair.slave);
  size_t done = 1;
  while (done < size) {
    ssize_t n = write(pair.master, data + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  settle(pair, data + 1, done - 1);
  uint8_t buf[128];
  int length = 0;
  if (kind == 0) {
    uint8_t msg[128] = {2, uint8_t(data[0] >> 4)};
    (void)ur_writeUZ(&si.handles[kSiInstrCommPort], 2, msg, (data[0] >> 3) & 1, 0);
  } else {
    for (int i = 0; i < 4; ++i)
      if (ur_readUZ(&si.handles[kSiInstrCommPort], buf, kind, &length) != 0) break;
  }
  drain(pair);
  si.handles[kSiInstrCommPort] = kClosedHandle;
  return 0;
}

// The instrument board link's frame reader and writer over arbitrary bytes from the board's end
// of a pseudo terminal. Byte 0 picks the board type and the response kind; the rest is what the
// board sends. Waits are cut short, so an input that stops early ends as a time-out.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/sys_info.h"
#include "core/system/serial_port.h"
#include "instrument/board_link.h"

namespace {

int short_wait(int fd, short events, int ms) { return sio_wait_poll(fd, events, std::min(ms, 5)); }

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
    sio_wait = &short_wait;
  }
};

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
  uint8_t buf[128];
  int length = 0;
  if (kind == 0) {
    uint8_t msg[128] = {2, uint8_t(data[0] >> 4)};
    (void)ur_writeUZ(&si.handles[kSiInstrCommPort], 2, msg, (data[0] >> 3) & 1, 0);
  } else {
    for (int i = 0; i < 4; ++i)
      if (ur_readUZ(&si.handles[kSiInstrCommPort], buf, kind, &length) != 0) break;
  }
  // Whatever the board end received (the writer's commands) is dropped.
  uint8_t sink[512];
  while (read(pair.master, sink, sizeof sink) > 0) {
  }
  si.handles[kSiInstrCommPort] = kClosedHandle;
  return 0;
}

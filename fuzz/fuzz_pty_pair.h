// A pseudo terminal whose far end plays the board: the fuzz input is written there before the
// reader starts, so that every run of an input goes the same way. Shared by the fuzzers of the
// serial-line readers.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "core/system/serial_port.h"

namespace fuzz_pty {

// All that the board sends is in place before the reader starts (settle), so a wait takes no
// time: the port is ready now, or nothing more will come. Waits on the clock would let the
// machine's speed decide where a read ends, and so where the fuzzer goes next.
inline int instant_wait(int fd, short events, int) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (events | POLLHUP | POLLERR)) ? 0 : -1;
}

struct Pair {
  int master = -1;
  int32_t slave = -1;
  // The port's software flow control takes its start and stop characters out of what arrives.
  int start = -1, stop = -1;

  // `open_slave(name, &slave)` opens the reader's end by its device name the way the program
  // does; it answers 0 on success.
  template <typename Open>
  explicit Pair(Open open_slave) {
    char name[256] = {};
    int s = -1;
    if (openpty(&master, &s, name, nullptr, nullptr) != 0) return;
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (open_slave(name, &slave) != 0) slave = -1;
    close(s);
    sio_wait = &instant_wait;
    termios line{};
    if (slave >= 0 && tcgetattr(slave, &line) == 0 && (line.c_iflag & IXON)) {
      start = line.c_cc[VSTART];
      stop = line.c_cc[VSTOP];
    }
  }

  int arriving(const uint8_t* bytes, size_t n) const {
    int count = 0;
    for (size_t i = 0; i < n; ++i) count += bytes[i] != start && bytes[i] != stop;
    return count;
  }

  // Writes what the board sends; answers how many bytes went out.
  size_t send(const uint8_t* bytes, size_t n) const {
    size_t done = 0;
    while (done < n) {
      ssize_t k = write(master, bytes + done, n - done);
      if (k <= 0) break;
      done += size_t(k);
    }
    return done;
  }
};

// Waits until the port holds all that the board end wrote, so that the reader finds it however
// soon the pseudo terminal passes it on; bounded, in case it never does. Its loop turns as often
// as the machine's speed makes it: no coverage hooks.
__attribute__((no_sanitize("coverage"))) inline void settle(const Pair& pair, const uint8_t* bytes, size_t n) {
  const int expected = pair.arriving(bytes, n);
  for (int i = 0; i < 2000; ++i) {
    int queued = 0;
    if (ioctl(pair.slave, FIONREAD, &queued) != 0 || queued >= expected) return;
    usleep(50);
  }
}

// Whatever the board end received (the reader's commands) is dropped, once it has all arrived;
// output a stop character held back is let go, so that the next input starts afresh.
__attribute__((no_sanitize("coverage"))) inline void drain(const Pair& pair) {
  tcflow(pair.slave, TCOON);
  tcdrain(pair.slave);
  uint8_t sink[512];
  while (read(pair.master, sink, sizeof sink) > 0) {
  }
}

}  // namespace fuzz_pty

// The serial library's wait for a port to become ready, apart from the library: the simulated
// devices' own library, which serves ports from inside the program, builds it too.
#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "core/system/serial_port.h"

int64_t sio_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int sio_wait_poll(int fd, short events, int ms) {
  int64_t start = sio_now_ms();
  pollfd p{fd, events, 0};
  for (;;) {
    int left = int(std::max<int64_t>(0, ms - (sio_now_ms() - start)));
    int r = poll(&p, 1, left);
    if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) ? int(sio_now_ms() - start) : -1;
    if (r == 0 || errno != EINTR) return -1;
  }
}

sio_wait_fn sio_wait = &sio_wait_poll;

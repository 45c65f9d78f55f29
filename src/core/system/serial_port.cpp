#include "core/system/serial_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"

namespace {

constexpr int kPorts = 9;
constexpr int kReadIntervalMs = 100;
constexpr int kReadTotalMs = 2000;
constexpr int kWriteTotalMs = 1000;

std::mutex g_devices_lock;
std::string g_devices[kPorts + 1];

struct BaudRow {
  int rate;
  speed_t code;
};
constexpr BaudRow kBauds[] = {{150, B150},     {300, B300},     {600, B600},     {1200, B1200},
                              {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},
                              {38400, B38400}, {57600, B57600}, {115200, B115200}};

int PortNumber(const char* name) {
  if (!name || strlen(name) != 4 || strncasecmp(name, "COM", 3) != 0) return -1;
  if (!isdigit(static_cast<unsigned char>(name[3])) || name[3] == '0') return -1;
  return name[3] - '0';
}

bool IsFileMode(const char* text) {
  static const char* const modes[] = {"r", "r+", "w", "w+", "a", "a+"};
  for (const char* m : modes)
    if (strcmp(text, m) == 0) return true;
  return false;
}

int Invalid(const char* text, int err) {
  tb_printf("Com Settings Parameter: %s is Invalid.\n", text);
  return err;
}

// Waits until the descriptor is ready for the events or the time is up.
bool WaitReady(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = poll(&p, 1, ms);
    if (r > 0) return (p.revents & events) != 0;
    if (r == 0 || errno != EINTR) return false;
  }
}

}  // namespace

void sio_set_device(int port_number, const char* path) {
  if (port_number < 1 || port_number > kPorts) return;
  std::lock_guard<std::mutex> g(g_devices_lock);
  g_devices[port_number] = path ? path : "";
}

int sio_open(const char* name, int32_t* port) {
  *port = -1;
  int n = PortNumber(name);
  if (n < 0) return ERR_CANT_OPEN_SERIAL;
  std::string path;
  {
    std::lock_guard<std::mutex> g(g_devices_lock);
    path = g_devices[n];
  }
  if (path.empty()) path = "/dev/ttyS" + std::to_string(n - 1);
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ERR_CANT_OPEN_SERIAL;
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    close(fd);
    return ERR_CANT_SET_SERIAL;
  }
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    close(fd);
    return ERR_CANT_SET_SERIAL;
  }
  *port = fd;
  return 0;
}

int sio_configure(int32_t port, const char* settings) {
  if (port < 0) return ERR_SERIAL_NOT_OPEN;
  int baud = 9600, bits = 8, parity = 0;
  double stop = 1;
  if (settings && *settings && IsFileMode(settings)) {
    tb_printf("Com Settings Parameter: %s is ignored.\n", settings);
  } else if (settings && *settings) {
    char copy[128];
    snprintf(copy, sizeof copy, "%s", settings);
    char* save = nullptr;
    int field = 0;
    for (char* tok = strtok_r(copy, ",", &save); tok; tok = strtok_r(nullptr, ",", &save), ++field) {
      while (*tok == ' ') tok++;
      char* end = nullptr;
      double v = strtod(tok, &end);
      while (end && *end == ' ') end++;
      if (!end || end == tok || *end) return Invalid(tok, ERR_INVALID_PARAM);
      switch (field) {
        case 0: baud = static_cast<int>(v); break;
        case 1: bits = static_cast<int>(v); break;
        case 2: parity = static_cast<int>(v); break;
        case 3: stop = v; break;
        default: return Invalid(tok, ERR_INVALID_PARAM);
      }
    }
  }
  speed_t code = 0;
  for (const BaudRow& row : kBauds)
    if (row.rate == baud) code = row.code;
  char text[32];
  snprintf(text, sizeof text, "%d", baud);
  if (!code) return Invalid(text, ERR_PARAM_OUT_OF_RANGE);
  if (bits < 5 || bits > 8) return Invalid(settings, ERR_PARAM_OUT_OF_RANGE);
  if (parity < 0 || parity > 2) return Invalid(settings, ERR_PARAM_OUT_OF_RANGE);
  if (stop != 1 && stop != 1.5 && stop != 2) return Invalid(settings, ERR_PARAM_OUT_OF_RANGE);
  termios t{};
  if (tcgetattr(port, &t) != 0) return ERR_CANT_SET_SERIAL;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= sizes[bits - 5];
  if (parity == 1) t.c_cflag |= PARENB | PARODD;
  if (parity == 2) t.c_cflag |= PARENB;
  if (stop > 1) t.c_cflag |= CSTOPB;  // 1.5 stop bits exist only for 5 data bits; two is nearest
  cfsetispeed(&t, code);
  cfsetospeed(&t, code);
  if (tcsetattr(port, TCSANOW, &t) != 0) return ERR_CANT_SET_SERIAL;
  int dtr = TIOCM_DTR;
  ioctl(port, TIOCMBIS, &dtr);  // a pseudo terminal has no modem lines; that is no failure
  return 0;
}

int sio_send_data(int32_t port, const void* bytes, size_t count, size_t* written) {
  *written = 0;
  if (port < 0) return 1;
  const char* p = static_cast<const char*>(bytes);
  while (*written < count) {
    if (!WaitReady(port, POLLOUT, kWriteTotalMs)) return 1;
    ssize_t n = write(port, p + *written, count - *written);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return 1;
    }
    *written += static_cast<size_t>(n);
  }
  tcdrain(port);
  return 0;
}

int sio_read_data(int32_t port, void* buffer, size_t count, size_t* got) {
  *got = 0;
  if (port < 0) return 1;
  char* p = static_cast<char*>(buffer);
  while (*got < count) {
    if (!WaitReady(port, POLLIN, *got == 0 ? kReadTotalMs : kReadIntervalMs)) return 1;
    ssize_t n = read(port, p + *got, count - *got);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return 1;
    }
    if (n == 0) return 1;
    *got += static_cast<size_t>(n);
  }
  return 0;
}

int sio_close(int32_t* port) {
  if (*port < 0) return ERR_SERIAL_NOT_OPEN;
  int dtr = TIOCM_DTR;
  ioctl(*port, TIOCMBIC, &dtr);
  // What was sent has drained already (each send waits for it); only unread input is dropped.
  tcflush(*port, TCIFLUSH);
  if (close(*port) != 0) return ERR_CANT_CLOSE_SERIAL;
  *port = -1;
  return 0;
}

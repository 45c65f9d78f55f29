/*
 * Drives serial ports through termios, with a file descriptor as the handle. Opening a port claims
 * it, puts the line in raw mode and starts an Extra record for its descriptor. read_state and
 * write_state join termios and that record into one sioState, so a setter that changes one field
 * carries the others over. Sending and reading work on the non-blocking descriptor and wait
 * through sio_wait, charging the time spent against the port's time-outs. One mutex guards the
 * device table and the Extra records, and closing a port removes its record.
 */
#include "core/system/serial_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <linux/serial.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"

namespace {

// Port numbers index g_devices directly, so the table has one entry more than there are ports and
// entry 0 stays unused. PortNumber accepts a single digit, so raising this number alone would not
// make COM10 a valid name.
constexpr int kPorts = 9;
constexpr char kXon = 17, kXoff = 19;
constexpr uint16_t kXonLim = 100, kXoffLim = 3996;
// With both multipliers 0, the limits are 2000 ms for a read and 1000 ms for a write, whatever the
// byte count.
constexpr sioTimeouts kInitTimeouts{100, 0, 2000, 0, 1000};
constexpr uint32_t kQuietMs = 100;

// Held only while a table is looked up or changed, not during a device call or a wait, so a slow
// port does not hold up the others. extra_of and set_extra take it themselves and must not be
// called with it held.
std::mutex g_lock;
std::string g_devices[kPorts + 1];

// What termios does not keep, per open descriptor.
struct Extra {
  sioTimeouts timeouts{kInitTimeouts};
  uint16_t xon_lim = kXonLim, xoff_lim = kXoffLim;
  // termios has one flag for more than one stop bit; one_and_half remembers which of 1.5 and 2 was
  // asked for, so that read_state can report it.
  uint8_t abort_on_error = 0, dtr = 1, rts = 2, one_and_half = 0;
  // A pseudo terminal keeps 8 data bits without parity whatever it is told: the record keeps
  // what was set, as the far end of the line sees it.
  bool forced = false;
  // Used by read_state only while forced is set; otherwise size and parity come from termios.
  uint8_t byte_size = 8, parity = 0;
  // The error counters at the last status query (the first query only takes them).
  bool counted = false;
  int frame = 0, overrun = 0, parity_errors = 0, brk = 0;
};
std::map<int, Extra> g_extra;

// Answers a copy, so a change takes effect only once it is handed to set_extra. A descriptor
// without a record gets the defaults, which is why callers that must detect a bad handle probe it
// with tcgetattr.
Extra extra_of(int fd) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_extra.find(fd);
  return it == g_extra.end() ? Extra{} : it->second;
}
void set_extra(int fd, const Extra& e) {
  std::lock_guard<std::mutex> g(g_lock);
  g_extra[fd] = e;
}

struct BaudRow {
  int rate;
  speed_t code;
};
constexpr BaudRow kBauds[] = {{150, B150},     {300, B300},     {600, B600},     {1200, B1200},
                              {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},
                              {38400, B38400}, {57600, B57600}, {115200, B115200}};

// Only the listed rates exist here: 9600 gives B9600, while 14400 gives 0, which write_state and
// parse_settings treat as a refusal.
speed_t baud_code(int rate) {
  for (const BaudRow& row : kBauds)
    if (row.rate == rate) return row.code;
  return 0;
}
int baud_rate(speed_t code) {
  for (const BaudRow& row : kBauds)
    if (row.code == code) return row.rate;
  return 0;
}

// Exactly four characters with a digit from 1 to 9: "com3" gives 3, while "COM0", "COM10" and null
// give -1.
int PortNumber(const char* name) {
  if (!name || strlen(name) != 4 || strncasecmp(name, "COM", 3) != 0) return -1;
  if (!isdigit(static_cast<unsigned char>(name[3])) || name[3] == '0') return -1;
  return name[3] - '0';
}

// The match is exact: "r+" counts as a file mode and selects the default settings, but "rb" does
// not and is parsed as a settings text, where it fails for want of a baud rate.
bool IsFileMode(const char* text) {
  static const char* const modes[] = {"r", "r+", "w", "w+", "a", "a+"};
  for (const char* m : modes)
    if (strcmp(text, m) == 0) return true;
  return false;
}

int64_t now_ms() { return sio_now_ms(); }

void pause_ms(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep writes the remaining time back into t when a signal interrupts it, so the loop
  // sleeps out the rest rather than starting over.
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The device's record from termios and the kept extras.
bool read_state(int fd, sioState* s) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  Extra e = extra_of(fd);
  *s = sioState{};
  s->BaudRate = baud_rate(cfgetospeed(&t));
  static const uint8_t bits[4] = {5, 6, 7, 8};
  const tcflag_t size = t.c_cflag & CSIZE;
  s->ByteSize = bits[size == CS5 ? 0 : size == CS6 ? 1 : size == CS7 ? 2 : 3];
  s->Parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 1 : 2) : 0;
  // Without this, a pseudo terminal set to 7 data bits and even parity would read back as 8 and
  // none, and the next setter, say for the baud rate, would write those back and lose what was
  // set.
  if (e.forced) {
    s->ByteSize = e.byte_size;
    s->Parity = e.parity;
  }
  s->StopBits = (t.c_cflag & CSTOPB) ? (e.one_and_half ? 1 : 2) : 0;
  s->fParity = (t.c_iflag & INPCK) ? 1 : 0;
  s->fOutX = (t.c_iflag & IXON) ? 1 : 0;
  s->fInX = (t.c_iflag & IXOFF) ? 1 : 0;
  s->fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
  s->fAbortOnError = e.abort_on_error;
  s->fBinary = 1;
  s->fDtrControl = e.dtr;
  s->fRtsControl = e.rts;
  s->XonChar = char(t.c_cc[VSTART]);
  s->XoffChar = char(t.c_cc[VSTOP]);
  s->XonLim = e.xon_lim;
  s->XoffLim = e.xoff_lim;
  return true;
}

// Whether the device already is as asked, apart from what a pseudo terminal forces.
bool same_line(int fd, const termios& want) {
  termios now{};
  if (tcgetattr(fd, &now) != 0) return false;
  const tcflag_t keep = ~tcflag_t(CSIZE | PARENB);
  // Data size and the parity enable bit are left out because a pseudo terminal forces them; stop
  // bits, flow control, the XON/XOFF characters and the speed must already match for the refusal
  // to count as success.
  return (now.c_cflag & keep) == (want.c_cflag & keep) && now.c_iflag == want.c_iflag &&
         now.c_cc[VSTART] == want.c_cc[VSTART] && now.c_cc[VSTOP] == want.c_cc[VSTOP] &&
         cfgetospeed(&now) == cfgetospeed(&want);
}

bool write_state(int fd, const sioState& s) {
  termios t{};
  speed_t code = baud_code(s.BaudRate);
  // Everything is checked before the device is touched, which also keeps the index into sizes
  // between 0 and 3.
  if (!code || s.ByteSize < 5 || s.ByteSize > 8 || s.Parity > 2 || s.StopBits > 2) return false;
  if (tcgetattr(fd, &t) != 0) return false;
  // Raw mode has to come first: it sets 8 data bits and clears parity and IXON, so done later it
  // would undo the settings below.
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= sizes[s.ByteSize - 5];
  if (s.Parity == 1) t.c_cflag |= PARENB | PARODD;
  if (s.Parity == 2) t.c_cflag |= PARENB;
  // One and a half stop bits exist on the line only with 5 data bits; termios offers two.
  if (s.StopBits != 0) t.c_cflag |= CSTOPB;
  if (s.fOutxCtsFlow) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~(INPCK | IXON | IXOFF);
  if (s.fParity) t.c_iflag |= INPCK;
  if (s.fOutX) t.c_iflag |= IXON;
  if (s.fInX) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = cc_t(s.XonChar);
  t.c_cc[VSTOP] = cc_t(s.XoffChar);
  t.c_cc[VMIN] = 1;  // with O_NONBLOCK an empty queue reads as EAGAIN, not as 0
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, code);
  cfsetospeed(&t, code);
  termios back{};
  // A pseudo terminal refuses, as invalid, a change that its forced line leaves without effect.
  if (tcsetattr(fd, TCSANOW, &t) != 0 && !same_line(fd, t)) return false;
  // tcsetattr reports success when it could make any of the changes, so the line is read back to
  // see what the device really kept.
  if (tcgetattr(fd, &back) != 0) return false;
  Extra e = extra_of(fd);
  const tcflag_t line = CSIZE | PARENB | (s.Parity ? PARODD : 0);
  // Asked for 7 data bits with even parity, a pseudo terminal still shows 8 without parity, so
  // forced becomes true; a port that took the setting gives false. PARODD is compared only when
  // parity is on, since it means nothing otherwise.
  e.forced = (back.c_cflag & line) != (t.c_cflag & line);
  e.byte_size = s.ByteSize;
  e.parity = s.Parity;
  e.one_and_half = s.StopBits == 1;
  e.abort_on_error = s.fAbortOnError;
  e.dtr = s.fDtrControl;
  e.rts = s.fRtsControl;
  e.xon_lim = s.XonLim;
  e.xoff_lim = s.XoffLim;
  set_extra(fd, e);
  return true;
}

// write_state only records the DTR mode; the line itself is moved here, by sio_init and sio_close.
void set_dtr(int fd, bool on) {
  int dtr = TIOCM_DTR;
  ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &dtr);  // a pseudo terminal has no modem lines; no failure
}

// A setter: read the record, change it, write it back.
template <typename F>
int change_state(int32_t port, F change) {
  if (port < 0) return ERR_SERIAL_NOT_OPEN;
  sioState s{};
  if (!read_state(port, &s)) return ERR_CANT_GET_SERIAL;
  // The whole record is written back, so the other fields keep their values only because
  // read_state has just fetched them. A value write_state refuses, such as an unlisted baud rate,
  // gives ERR_CANT_SET_SERIAL and leaves the device alone.
  change(s);
  return write_state(port, s) ? 0 : ERR_CANT_SET_SERIAL;
}

void xon_xoff(sioState& s, bool on) {
  s.fOutX = s.fInX = on ? 1 : 0;
  s.XonChar = kXon;
  s.XoffChar = kXoff;
  s.XonLim = kXonLim;
  s.XoffLim = kXoffLim;
}

// Reads a field as a number from its first character, as far as it goes.
long field_int(const char* p) { return strtol(p, nullptr, 10); }

// The settings text, field by field: 0 or the error (with *quiet when no line is logged).
int parse_settings(const char* text, sioState* s, bool* quiet) {
  *quiet = false;
  // "9600,7,2,1.5" gives 9600 baud, 7 data bits, even parity and stop code 1. Each number ends at
  // the first character that does not fit, and the search for the comma skips the rest of the
  // field.
  const char* p = text;
  long baud = field_int(p);
  if (baud <= 0 || baud > 115200 || !baud_code(int(baud))) return ERR_INVALID_PARAM;
  const char* c = strchr(p, ',');
  if (!c) return ERR_INVALID_PARAM;
  p = c + 1;
  long bits = field_int(p);
  if (bits < 5 || bits > 8) return ERR_INVALID_PARAM;
  if (!(c = strchr(p, ','))) return ERR_INVALID_PARAM;
  p = c + 1;
  // A letter, as in "9600,8,N,1", or a blank after the comma ends here, and sio_init then returns
  // the error without its log line.
  if (!isdigit(static_cast<unsigned char>(*p))) {
    *quiet = true;
    return ERR_PARAM_OUT_OF_RANGE;
  }
  long parity = field_int(p);
  if (parity < 0 || parity > 2) return ERR_INVALID_PARAM;
  if (!(c = strchr(p, ','))) return ERR_INVALID_PARAM;
  p = c + 1;
  float stop = strtof(p, nullptr);
  uint8_t stop_code;
  if (stop == 1.0f) stop_code = 0;
  else if (stop == 1.5f) stop_code = 1;
  else if (stop == 2.0f) stop_code = 2;
  else return ERR_PARAM_OUT_OF_RANGE;
  // The record is filled only after every field has passed, so a bad text leaves it unchanged.
  s->BaudRate = int32_t(baud);
  s->ByteSize = uint8_t(bits);
  s->Parity = uint8_t(parity);
  s->fParity = parity != 0;
  s->StopBits = stop_code;
  return 0;
}

// Reads up to count bytes within the time-outs; answers the count read.
size_t read_within(int fd, char* p, size_t count, const sioTimeouts& to) {
  size_t got = 0;
  int64_t total = int64_t(to.ReadTotalTimeoutMultiplier) * int64_t(count) + to.ReadTotalTimeoutConstant;
  // With both values 0 there is no limit on the whole read; the first byte is then waited for up
  // to 0x7FFFFFFF ms, about 24 days.
  bool bounded = to.ReadTotalTimeoutMultiplier || to.ReadTotalTimeoutConstant;
  while (got < count) {
    ssize_t n = read(fd, p + got, count - got);
    if (n > 0) {
      got += size_t(n);
      continue;
    }
    // A result of 0 or a real error means the line is gone and ends the read; an empty queue or an
    // interrupting signal leads to a wait instead.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
    int64_t wait = bounded ? total : 0x7FFFFFFF;
    // The gap limit applies only after the first byte. With 2000 ms in all and 100 ms between
    // bytes, a first byte after 300 ms leaves 1700 ms, but the next wait is cut to 100 ms, and a
    // silence that long ends the read with what has arrived.
    if (got > 0 && to.ReadIntervalTimeout) wait = std::min<int64_t>(wait, to.ReadIntervalTimeout);
    if (wait <= 0) break;
    int spent = sio_wait(fd, POLLIN, int(wait));
    if (spent < 0) break;
    if (bounded) total -= spent;
  }
  return got;
}

}  // namespace


// Takes effect at the next sio_open of that name; a port already open keeps its device. Numbers
// outside 1 to 9 are ignored.
void sio_set_device(int port_number, const char* path) {
  if (port_number < 1 || port_number > kPorts) return;
  std::lock_guard<std::mutex> g(g_lock);
  g_devices[port_number] = path ? path : "";
}

int sio_read_device_map(const char* ini_path) {
  if (!ini_path) return 0;
  int set = 0;
  for (int n = 1; n <= kPorts; ++n) {
    char key[8];
    snprintf(key, sizeof key, "COM%d", n);
    char path[1024];
    if (!u_read_ini_value(ini_path, "SerialPorts", key, 1, path, sizeof path)) continue;
    // An empty value is refused here as well, since its first character is the terminating null.
    if (path[0] != '/') {
      tb_printf("Serial port %s: \"%s\" is no absolute device path; the port keeps its default\n", key, path);
      continue;
    }
    sio_set_device(n, path);
    ++set;
  }
  return set;
}

namespace {
thread_local std::string g_open_failure;

int open_failed(const std::string& why) {
  g_open_failure = why;
  return ERR_CANT_OPEN_SERIAL;
}
}  // namespace

// The pointer refers to the calling thread's own string and holds only until that thread next
// calls sio_open or sio_clear_open_failure.
const char* sio_open_failure() { return g_open_failure.c_str(); }
void sio_clear_open_failure() { g_open_failure.clear(); }

int sio_open(const char* name, int32_t* port) {
  *port = -1;
  g_open_failure.clear();
  const std::string shown = name ? name : "";
  std::string path;
  if (name && name[0] == '/') {
    path = name;
  } else {
    int n = PortNumber(name);
    if (n < 0) return open_failed("Cannot open serial port \"" + shown + "\": it names no port COM1 to COM9");
    {
      std::lock_guard<std::mutex> g(g_lock);
      path = g_devices[n];
    }
    if (path.empty()) path = "/dev/ttyS" + std::to_string(n - 1);
  }
  const std::string port_name = shown == path ? path : shown + " (" + path + ")";
  // O_NONBLOCK keeps the open from waiting for a carrier and lets reads and writes return at once,
  // as the time-out loops need. O_NOCTTY keeps the port from becoming the controlling terminal,
  // and O_CLOEXEC keeps started programs from inheriting the descriptor and, with it, the lock.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return open_failed("Cannot open serial port " + port_name + ": " + std::strerror(errno));
  // Exclusive among the programs that open ports this way; a lock that stays refused means the
  // port is someone else's.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because close may change errno.
    const int why = errno;
    close(fd);
    return open_failed("Cannot open serial port " + port_name + ": " +
                       (why == EWOULDBLOCK ? std::string("another program has it open") : std::strerror(why)));
  }
  *port = fd;
  // The system reuses descriptor numbers, so a new port starts from a fresh record, not from one
  // an earlier port may have left. From here on the caller owns the handle and must close it even
  // when ERR_CANT_SET_SERIAL follows.
  set_extra(fd, Extra{});
  termios t{};
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) return ERR_CANT_SET_SERIAL;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;  // with O_NONBLOCK an empty queue reads as EAGAIN, not as 0
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) return ERR_CANT_SET_SERIAL;
  return 0;
}

int sio_init(int32_t port, const char* settings, int flow) {
  if (port < 0) return ERR_SERIAL_NOT_OPEN;
  sioState s{};
  int result = 0;
  if (!read_state(port, &s)) {
    result = ERR_CANT_GET_SERIAL;
  } else {
    bool defaults = !settings || IsFileMode(settings);
    if (settings && defaults) tb_printf("Com Settings Parameter: %s is ignored.\n", settings);
    if (defaults) {
      s.BaudRate = 9600;
      s.ByteSize = 8;
      s.Parity = 0;
      s.fParity = 0;
      s.StopBits = 0;
    } else {
      bool quiet = false;
      result = parse_settings(settings, &s, &quiet);
      if (result && quiet) return result;
    }
    if (!result) {
      xon_xoff(s, flow != 0);
      s.fDtrControl = 1;
      s.fRtsControl = 2;
      s.fOutxCtsFlow = flow ? 0 : 1;
      s.fAbortOnError = flow ? 0 : 1;
      s.fBinary = 1;
      result = write_state(port, s) ? 0 : ERR_CANT_SET_SERIAL;
      if (!result) {
        // Read again after write_state, which has just stored its own changes in the record. The
        // time-outs return to their initial values, so sio_set_timeout has to come after sio_init
        // to last.
        Extra e = extra_of(port);
        e.timeouts = kInitTimeouts;
        set_extra(port, e);
        set_dtr(port, true);
      }
    }
  }
  if (result) tb_printf("Com Settings Parameter: %s is Invalid.\n", settings ? settings : "(null)");
  return result;
}

int sio_configure(int32_t port, const char* settings) { return sio_init(port, settings, 1); }

int sio_get_state(int32_t port, sioState* state) {
  if (port < 0) return ERR_SERIAL_NOT_OPEN;
  return read_state(port, state) ? 0 : ERR_CANT_GET_SERIAL;
}

int sio_set_state(int32_t port, const sioState* state) {
  if (port < 0) return ERR_SERIAL_NOT_OPEN;
  return write_state(port, *state) ? 0 : ERR_CANT_SET_SERIAL;
}

int sio_set_baud(int32_t port, int32_t baud) {
  return change_state(port, [&](sioState& s) { s.BaudRate = baud; });
}

int sio_set_parity(int32_t port, int parity) {
  return change_state(port, [&](sioState& s) {
    s.Parity = uint8_t(parity);
    s.fParity = parity != 0;
  });
}

int sio_set_data_bits(int32_t port, int bits) {
  return change_state(port, [&](sioState& s) { s.ByteSize = uint8_t(bits); });
}

int sio_enable_xon_xoff(int32_t port) {
  return change_state(port, [](sioState& s) { xon_xoff(s, true); });
}

// Clears both flow control flags, yet still sets the characters and limits to the fixed values;
// CTS flow control stays as it was.
int sio_set_xon_xoff(int32_t port) {
  return change_state(port, [](sioState& s) { xon_xoff(s, false); });
}

int sio_get_timeouts(int32_t port, sioTimeouts* t) {
  if (port < 0) return ERR_SERIAL_NOT_OPEN;
  termios probe{};
  if (tcgetattr(port, &probe) != 0) return ERR_CANT_GET_SERIAL;
  *t = extra_of(port).timeouts;
  return 0;
}

int sio_get_timeout(int32_t port, int32_t* seconds) {
  *seconds = 0;
  sioTimeouts t{};
  if (int e = sio_get_timeouts(port, &t)) return e;
  *seconds = int32_t(t.ReadTotalTimeoutConstant / 1000);
  return 0;
}

int sio_set_timeout(int32_t port, int32_t seconds) {
  if (port < 0) return ERR_SERIAL_NOT_OPEN;
  termios probe{};
  if (tcgetattr(port, &probe) != 0 || seconds < 0) return ERR_CANT_SET_SERIAL;
  Extra e = extra_of(port);
  // Only the constant part of the read limit changes. As the multiplier starts at 0, setting 0
  // seconds removes the total limit rather than making reads return at once.
  e.timeouts.ReadTotalTimeoutConstant = uint32_t(seconds) * 1000u;
  set_extra(port, e);
  return 0;
}

int sio_send_data(int32_t port, const void* bytes, size_t count, size_t* written) {
  *written = 0;
  if (port < 0) return 1;
  const sioTimeouts to = extra_of(port).timeouts;
  // The budget covers writing and draining together: if waits for queue space use 400 of 1000 ms,
  // 600 ms remain for the bytes to leave.
  int64_t left = int64_t(to.WriteTotalTimeoutMultiplier) * int64_t(count) + to.WriteTotalTimeoutConstant;
  bool bounded = left > 0;
  const char* p = static_cast<const char*>(bytes);
  while (*written < count) {
    ssize_t n = write(port, p + *written, count - *written);
    if (n > 0) {
      *written += size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return 1;
    if (bounded && left <= 0) return 1;
    int spent = sio_wait(port, POLLOUT, bounded ? int(left) : 0x7FFFFFFF);
    if (spent < 0) return 1;
    left -= spent;
  }
  // Wait, bounded by what is left of the write time-out, until the bytes have left the queue.
  int64_t deadline = now_ms() + std::max<int64_t>(left, 0);
  for (;;) {
    int queued = 0;
    // The queue is polled because tcdrain has no time limit. A device that cannot report its queue
    // counts as drained. A result of 1 with *written equal to count means the bytes were accepted
    // but did not leave in time.
    if (ioctl(port, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
    if (bounded && now_ms() >= deadline) return 1;
    pause_ms(1);
  }
  return 0;
}

int sio_read_data(int32_t port, void* buffer, size_t count, size_t* got) {
  *got = 0;
  if (port < 0) return 1;
  termios probe{};
  if (tcgetattr(port, &probe) != 0) return 1;
  *got = read_within(port, static_cast<char*>(buffer), count, extra_of(port).timeouts);
  // The second probe makes the call fail if the port went away during the read, even when all the
  // bytes came.
  return *got == count && tcgetattr(port, &probe) == 0 ? 0 : 1;
}

int sio_bytes_available(int32_t port, int32_t* count) {
  *count = 0;
  int n = 0;
  if (port < 0 || ioctl(port, FIONREAD, &n) != 0) return 1;
  *count = n;
  return 0;
}

int sio_comm_status(int32_t port, uint32_t* errors, int32_t* waiting) {
  *errors = 0;
  if (sio_bytes_available(port, waiting) != 0) return 1;
  serial_icounter_struct c{};
  if (ioctl(port, TIOCGICOUNT, &c) != 0) return 0;
  Extra e = extra_of(port);
  // The driver's counters only add up, so flags come from differences. If the first query finds 3
  // framing errors, it takes 3 as the base and reports none; a later count of 5 sets SIO_ERR_FRAME
  // and becomes the new base.
  if (!e.counted) e.frame = c.frame, e.overrun = c.overrun, e.parity_errors = c.parity, e.brk = c.brk;
  e.counted = true;
  if (c.frame != e.frame) *errors |= SIO_ERR_FRAME;
  if (c.overrun != e.overrun) *errors |= SIO_ERR_OVERRUN;
  if (c.parity != e.parity_errors) *errors |= SIO_ERR_PARITY;
  if (c.brk != e.brk) *errors |= SIO_ERR_BREAK;
  e.frame = c.frame, e.overrun = c.overrun, e.parity_errors = c.parity, e.brk = c.brk;
  set_extra(port, e);
  return 0;
}

int sio_clear_buffer(int32_t port) {
  if (port < 0) return 1;
  // The quiet time is a read time-out of its own: the port's time-outs stay as they are.
  sioTimeouts quiet = extra_of(port).timeouts;
  // With the multiplier at 0 the one-byte read below waits 100 ms in all. The change is made to a
  // copy and never stored.
  quiet.ReadTotalTimeoutConstant = kQuietMs;
  quiet.ReadTotalTimeoutMultiplier = 0;
  bool purged = false, arrived = false;
  do {
    // Only input: what this side sent has left already, and on a pseudo terminal discarding
    // output would drop it from the far end's queue.
    purged = tcflush(port, TCIFLUSH) == 0;
    arrived = false;
    if (purged) {
      char c;
      // A byte that arrives is thrown away and starts another round of flushing, so the call lasts
      // as long as input keeps coming with gaps under 100 ms.
      arrived = read_within(port, &c, 1, quiet) == 1;
    }
  } while (purged && arrived);
  return purged && !arrived ? 0 : 1;
}

int sio_close(int32_t* port) {
  if (*port < 0) return ERR_SERIAL_NOT_OPEN;
  // The DTR change and the flush need the descriptor, so both come before close, which also gives
  // up the lock taken in sio_open.
  set_dtr(*port, false);
  // What was sent has drained already (each send waits for it); only unread input is dropped.
  tcflush(*port, TCIFLUSH);
  if (close(*port) != 0) return ERR_CANT_CLOSE_SERIAL;
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_extra.erase(*port);
  }
  *port = -1;
  return 0;
}

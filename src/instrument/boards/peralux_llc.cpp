/*
 * Sets the light level through a serial attenuator of one of two kinds, chosen by llcInstrType.
 * peraluxInitLLC closes the port, opens it again, homes the device and sends the lowest level;
 * peraluxSetLLC then sends each new level and records it once the device has answered. Each kind
 * has its own open, send, reply and home functions, which refuse the other kind, and the last
 * three also need an open port. A command must be followed by reading its reply, because the
 * device echoes the command first and unread bytes would be taken for the next echo.
 */
#include "instrument/boards/peralux_llc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/serial_port.h"
#include "instrument/board_link.h"
#include "instrument/boards/tarn_hw.h"
#include "instrument/light_level_control.h"

namespace {

constexpr int kNone = 0, kDd100mc = 1, kDd100mcB = 2;
constexpr int kDd100mcTimeout = 20, kDd100mcBTimeout = 40;
constexpr size_t kShortLine = 15, kLongLine = 99;  // characters a reply line may hold

int32_t port(sysInfo* si) {
  const uint64_t h = *si_llc_port(si);
  return h == kClosedHandle ? -1 : int32_t(h);
}
void set_port(sysInfo* si, int32_t p) { *si_llc_port(si) = p < 0 ? kClosedHandle : uint64_t(uint32_t(p)); }

bool is(sysInfo* si, int device) { return si->llcInstrType == device; }
bool ready(sysInfo* si, int device) { return is(si, device) && port(si) >= 0; }

// The slot is marked closed even if the close fails, so the ready test then refuses further
// traffic.
void close_port(sysInfo* si) {
  int32_t p = port(si);
  if (p >= 0) (void)sio_close(&p);
  set_port(si, -1);
}

// A read that returns without a byte counts as a failure, so the line readers stop instead of
// looping.
bool read_byte(int32_t p, char* c) {
  size_t got = 0;
  return sio_read_data(p, c, 1, &got) == 0 && got == 1;
}

int send_text(sysInfo* si, const char* text, const char* end) {
  char buf[128];
  // Only the S command gets the line end: "S120" goes out with it, while "F" and "H" are sent as
  // bare letters.
  std::snprintf(buf, sizeof buf, "%s%s", text, text[0] == 'S' ? end : "");
  size_t written = 0;
  return sio_send_data(port(si), buf, std::strlen(buf), &written) ? ERR_LLC_INSTR_COMM : 0;
}

// A DD100MC reply line: every byte but CR and LF kept, ended by the first LF after a CR or LF.
// A line longer than the device's 15 characters is refused.
int short_line(sysInfo* si, char* line) {
  size_t n = 0;
  bool ending = false;
  for (char c;;) {
    if (!read_byte(port(si), &c)) return ERR_LLC_INSTR_COMM;
    // The first CR or LF only opens the line end, and a later LF closes it: "F" CR LF returns "F",
    // while "F" with a single LF keeps waiting for another.
    if (c == '\n' && ending) break;
    if (c == '\r' || c == '\n') {
      ending = true;
      continue;
    }
    if (ending) continue;  // bytes between the line end's characters are dropped
    // Tested before storing, so the terminator still fits in the callers' 16-byte buffers.
    if (n == kShortLine) return ERR_LLC_INSTR_COMM;
    line[n++] = c;
  }
  line[n] = '\0';
  return 0;
}

// The rest of a DD100MC_B line up to its CR, then its LF; at most 99 characters in all.
int long_line(sysInfo* si, char* line, size_t n) {
  for (char c;;) {
    if (!read_byte(port(si), &c)) return ERR_LLC_INSTR_COMM;
    if (c == '\r') break;
    if (n == kLongLine) return ERR_LLC_INSTR_COMM;
    line[n++] = c;
  }
  line[n] = '\0';
  char lf = 0;
  return read_byte(port(si), &lf) && lf == '\n' ? 0 : ERR_LLC_INSTR_COMM;
}

// "Pos:120" gives 120. Only a missing colon is a failure; a colon with no digits after it gives 0.
bool value_after_colon(const char* line, int32_t* value) {
  const char* colon = std::strchr(line, ':');
  if (!colon) return false;
  *value = int32_t(std::strtol(colon + 1, nullptr, 10));
  return true;
}

int dd100mcb_exchange(sysInfo* si, const char* command, int32_t* value) {
  char first[kLongLine + 1], second[kLongLine + 1];
  if (int e = long_line(si, first, 0)) return e;
  char c = 0;
  // An empty line may stand between echo and answer, and only the next byte tells. CR LF or a lone
  // LF is skipped; any other byte is the answer's first character and is kept in second. For
  // example "F", an empty line and "Pos:12" give 12.
  if (!read_byte(port(si), &c)) return ERR_LLC_INSTR_COMM;
  size_t n = 0;
  if (c == '\r') {
    char lf = 0;
    if (!read_byte(port(si), &lf) || lf != '\n') return ERR_LLC_INSTR_COMM;
  } else if (c != '\n') {
    second[n++] = c;
  }
  if (first[0] != command[0]) return 0;
  if (int e = long_line(si, second, n)) return e;
  int32_t v = 0;
  switch (command[0]) {
    // Homing may answer "Done" or a position. Either is success, and the caller's value is not
    // set.
    case 'H': return std::strcmp(second, "Done") == 0 || std::strncmp(second, "Pos:", 4) == 0 ? 0 : ERR_LLC_INSTR_COMM;
    case 'F':
    case 'S':
      if (!value_after_colon(second, &v)) return ERR_LLC_INSTR_COMM;
      if (value) *value = v;
      return 0;
    default: return ERR_LLC_INSTR_COMM;
  }
}

int open_port(sysInfo* si, bool report) {
  int32_t p = -1;
  if (sio_open(si->llcInstrPort ? si->llcInstrPort : "", &p)) {
    // A failed open may still have handed back a handle, which is released here because it was
    // never stored in the slot.
    if (p >= 0) (void)sio_close(&p);
    return ERR_LLC_INSTR_COMM;
  }
  // Stored before the line is set up, so close_port can find and release it if a setup step fails.
  set_port(si, p);
  int e = sio_init(p, nullptr, 0);
  if (!e && (sio_set_baud(p, 9600) || sio_set_xon_xoff(p))) {
    if (report) tb_printf("serial setup failed: %s\n", std::strerror(errno));
    e = 1;
  }
  if (e) {
    close_port(si);
    return ERR_LLC_INSTR_COMM;
  }
  return 0;
}

}  // namespace

int dd100mc_open(sysInfo* si) {
  if (!is(si, kDd100mc)) return ERR_INVALID_PARAM;
  return open_port(si, true);
}

int dd100mc_close(sysInfo* si) {
  if (!is(si, kDd100mc)) return ERR_INVALID_PARAM;
  close_port(si);
  return 0;
}

int dd100mc_send(sysInfo* si, const char* text) {
  if (!ready(si, kDd100mc)) return ERR_INVALID_PARAM;
  return send_text(si, text, "\n");
}

// A good reply has three lines: the echoed command, a line with the value after a colon, and a
// closing line. The value is handed over only when all three have arrived.
int dd100mc_reply(sysInfo* si, const char* command, int32_t* value) {
  if (!ready(si, kDd100mc)) return ERR_INVALID_PARAM;
  char line[kShortLine + 1];
  if (short_line(si, line)) return ERR_LLC_INSTR_COMM;
  if (std::strcmp(line, command) != 0) {
    (void)short_line(si, line);
    return ERR_LLC_INSTR_COMM;
  }
  int32_t v = 0;
  if (short_line(si, line) || !value_after_colon(line, &v)) return ERR_LLC_INSTR_COMM;
  if (short_line(si, line)) return ERR_LLC_INSTR_COMM;
  if (value) *value = v;
  return 0;
}

int dd100mc_home(sysInfo* si) {
  if (!ready(si, kDd100mc)) return ERR_INVALID_PARAM;
  if (sio_set_timeout(port(si), kDd100mcTimeout)) return ERR_LLC_INSTR_COMM;
  int32_t v = 0;
  // A device that answers F properly is not homed again; H is sent only when F or its reply fails.
  if (dd100mc_send(si, "F") == 0 && dd100mc_reply(si, "F", &v) == 0) return 0;
  if (int e = dd100mc_send(si, "H")) return e;
  return dd100mc_reply(si, "H", &v);
}

int dd100mcb_open(sysInfo* si) {
  if (!is(si, kDd100mcB)) return ERR_INVALID_PARAM;
  if (int e = open_port(si, false)) return e;
  // Replies rely on this timeout, so a port that refuses it is closed and not left half set up.
  if (sio_set_timeout(port(si), kDd100mcBTimeout)) {
    close_port(si);
    return ERR_LLC_INSTR_COMM;
  }
  return 0;
}

int dd100mcb_close(sysInfo* si) {
  if (!is(si, kDd100mcB)) return ERR_INVALID_PARAM;
  close_port(si);
  return 0;
}

int dd100mcb_send(sysInfo* si, const char* text) {
  if (!ready(si, kDd100mcB)) return ERR_INVALID_PARAM;
  const int e = send_text(si, text, "\r");
  if (!e) inst_sleep_ms(100);
  return e;
}

int dd100mcb_reply(sysInfo* si, const char* command, int32_t* value) {
  if (!ready(si, kDd100mcB)) return ERR_INVALID_PARAM;
  const int outcome = dd100mcb_exchange(si, command, value);
  // Whatever the outcome, the rest of the reply gets 100 ms to arrive and is then discarded, so it
  // cannot be mistaken for the next command's echo. A failed clear overrides a good outcome.
  inst_sleep_ms(100);
  if (sio_clear_buffer(port(si))) return ERR_LLC_INSTR_COMM;
  return outcome;
}

int dd100mcb_home(sysInfo* si) {
  if (!ready(si, kDd100mcB)) return ERR_INVALID_PARAM;
  size_t written = 0;
  // The lone CR and the clear get rid of any half-entered command and pending input before the
  // first real exchange.
  int e = sio_send_data(port(si), "\r", 1, &written) ? ERR_LLC_INSTR_COMM : 0;
  if (!e && sio_clear_buffer(port(si))) e = ERR_LLC_INSTR_COMM;
  int32_t v = 0;
  // When F is sent but its reply is bad, e is still 0 and H is tried. A failed send skips H and
  // goes straight to closing the port.
  if (!e && (e = dd100mcb_send(si, "F")) == 0 && dd100mcb_reply(si, "F", &v) == 0) return 0;
  if (!e && (e = dd100mcb_send(si, "H")) == 0 && (e = dd100mcb_reply(si, "H", &v)) == 0) return 0;
  close_port(si);
  return e;
}

int peraluxSetLLC(sysInfo* si, int32_t level) {
  if (!tarnHwIsOpen()) return kTarnNotOpen;
  if (is(si, kNone)) return 0;
  if (!is(si, kDd100mc) && !is(si, kDd100mcB)) return ERR_INVALID_LLC_INSTR;
  char command[24];
  std::snprintf(command, sizeof command, "S%d", int(level));
  int32_t v = 0;
  const bool b = is(si, kDd100mcB);
  int e = b ? dd100mcb_send(si, command) : dd100mc_send(si, command);
  if (!e) e = b ? dd100mcb_reply(si, command, &v) : dd100mc_reply(si, command, &v);
  // Recorded only after the device has confirmed the command, so a failed change leaves the last
  // known level standing.
  if (!e) tarnSetLastLLC(uint16_t(level));
  return e;
}

int peraluxInitLLC(sysInfo* si) {
  if (is(si, kNone)) {
    tb_printf("peraluxInitLLC: No LLC hardware.  SW LLC Unavailable.\n");
    return 0;
  }
  if (!is(si, kDd100mc) && !is(si, kDd100mcB)) return ERR_INVALID_LLC_INSTR;
  const bool b = is(si, kDd100mcB);
  // Both close functions accept an already closed port, so this serves before the first open as
  // well as after a failure.
  const auto shut = [si, b] { (void)(b ? dd100mcb_close(si) : dd100mc_close(si)); };
  shut();
  if (int e = b ? dd100mcb_open(si) : dd100mc_open(si)) return e;
  if (int e = b ? dd100mcb_home(si) : dd100mc_home(si)) {
    shut();
    return e;
  }
  // A level the attenuator refuses is the switch-on's failure, not a success with the port shut.
  if (int e = peraluxSetLLC(si, inst_current_llc(si)->rangeLow)) {
    shut();
    return e;
  }
  return 0;
}

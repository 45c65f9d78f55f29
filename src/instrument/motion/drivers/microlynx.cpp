/*
 * Drives the controller by text commands over a serial port, where each answer is gathered byte by
 * byte after a fixed wait. The local layers build on one another: a raw exchange, a command with
 * its echo removed, a status or position query, and then the joystick, home and move sequences.
 * The public functions check the record, run the matching local sequence and log a failure under
 * their own name. The system record's port handle is the shared state, with -1 meaning closed, so
 * opening must come before the other operations. Since a command's answer text is mostly ignored,
 * the sequences learn whether a command took effect by querying the controller afterwards.
 */
#include "instrument/motion/drivers/microlynx.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/serial_port.h"
#include "instrument/board_link.h"

namespace microlynx_local {

constexpr char kEscape = 0x1B;
constexpr int kExchanges = 3;       // a reply without the echo is taken on the last of these
constexpr int kStartTries = 4;      // HOME and MOVA commands before the motion counts as failed
constexpr int kStartWaitMs = 250;
constexpr int kHandOverTries = 2;
constexpr int kJoystickPolls = 20;
constexpr int kJoystickPollMs = 50;
constexpr int kEscapes = 4;

int logged(int e, const char* format) {
  if (e) tb_printf(format, tb_err_name(e));
  return e;
}

// The null test must come first, as the later tests read the record. The public operations other
// than open and close go through here before using the port.
int check(const sysInfo* si) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (si->posInstrType != kMicrolynxKind) return ERR_INVALID_PARAM;
  if (si->posInstrHandle == -1) return ERR_NO_POSITION_INSTR;
  return 0;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

bool starts_with_icase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::string after_blanks(const std::string& s, size_t from) {
  while (from < s.size() && blank(s[from])) ++from;
  return s.substr(from);
}

// Reads one waiting byte; false when the transfer failed.
bool read_byte(int32_t port, char* c) {
  size_t got = 0;
  // Both conditions are needed: a transfer may succeed and still deliver no byte, in which case *c
  // is not set.
  return sio_read_data(port, c, 1, &got) == 0 && got == 1;
}

// Discards whatever is waiting, one byte at a time.
int clear_input(int32_t port) {
  // Without this, bytes that arrived late for an earlier command would be taken as the start of
  // the next reply.
  for (;;) {
    int32_t waiting = 0;
    char c;
    if (sio_bytes_available(port, &waiting) != 0 || (waiting > 0 && !read_byte(port, &c)))
      return logged(ERR_POS_INSTR_COMM, "microlynx_clear_buffer() error: %s\n");
    if (waiting <= 0) return 0;
  }
}

// One exchange: the reply as collected, prompts and blanks at line starts dropped. A reply that
// outgrows its buffer is read to its end and fails the exchange.
int exchange(int32_t port, const char* command, std::string* reply) {
  reply->clear();
  if (int e = clear_input(port)) return e;
  std::string line = command;
  line += '\r';
  size_t written = 0;
  // A short write counts as a failure too, because the controller would then have received a cut
  // command.
  if (sio_send_data(port, line.data(), line.size(), &written) != 0 || written != line.size()) return ERR_POS_INSTR_COMM;
  inst_sleep_ms(kMicrolynxReplyWaitMs);
  // line_start begins true and stays true over dropped characters, so the blanks after a prompt
  // are dropped as well: CR, LF, '>', two blanks and "12" leave "12".
  bool line_start = true, overflow = false;
  for (;;) {
    int32_t waiting = 0;
    if (sio_bytes_available(port, &waiting) != 0) return ERR_POS_INSTR_COMM;
    // The reply ends when nothing is waiting at this moment. Bytes that come later are not added;
    // the next exchange discards them.
    if (waiting <= 0) break;
    char c;
    if (!read_byte(port, &c)) return ERR_POS_INSTR_COMM;
    if (c == '\r' || c == '\n') {
      // Line ends are not stored, so the lines of a reply run together: "AB", CR, LF, "12" becomes
      // "AB12". The echo and the value after it are split later by the command's length.
      line_start = true;
    } else if (c == '>' || (line_start && blank(c))) {
    } else if (int(reply->size()) < kMicrolynxReplyMax) {
      reply->push_back(c);
      line_start = false;
    } else {
      // Reading goes on after the buffer is full, so the tail of a long reply does not stay behind
      // in the input.
      overflow = true;
    }
  }
  return overflow ? ERR_POS_INSTR_COMM : 0;
}

// The controller's answer to a command (see the header).
int command_response(sysInfo* si, const char* command, std::string* answer) {
  answer->clear();
  if (std::strlen(command) > size_t(kMicrolynxCommandMax))
    return logged(ERR_INVALID_PARAM, "microlynx_command_response() error: %s\n");
  // An escape is treated apart: an empty reply to it is no error, and it is not repeated when its
  // echo is missing.
  const bool escape = command[0] == kEscape;
  for (int n = 1; n <= kExchanges; ++n) {
    std::string reply;
    if (int e = exchange(si->posInstrHandle, command, &reply))
      return logged(e, "microlynx_command_response() error: %s\n");
    // Silence ends the attempt at once; the repeats are for replies that came without the echo.
    if (reply.empty() && !escape) return logged(ERR_MICROLYNX_NO_RESP, "microlynx_command_response() error: %s\n");
    while (!reply.empty() && blank(reply.back())) reply.pop_back();
    if (starts_with_icase(reply, command)) {
      *answer = after_blanks(reply, std::strlen(command));
      return 0;
    }
    if (escape || n == kExchanges) {
      *answer = after_blanks(reply, 0);
      return 0;
    }
  }
  return 0;
}

// Success means that an exchange took place, not that the controller accepted the command, since
// the reply text is dropped here. Callers that care read the status back.
int send(sysInfo* si, const char* command) {
  std::string ignored;
  return command_response(si, command, &ignored);
}

// A failed query yields 0, which is also a valid answer, so the returned error has to be tested
// before the value is used.
int query_bool(sysInfo* si, const char* command, int32_t* value) {
  std::string a;
  int e = command_response(si, command, &a);
  *value = e ? 0 : pi_microlynx_bool(a.c_str());
  return e;
}

// Just the low byte is compared: 1 and 257 count as one, 2 and 256 do not.
bool is_one(int32_t v) { return (v & 0xFF) == 1; }

// Each flag asked for costs at least one exchange with its 100 ms wait, and a full mask takes
// seven, so callers should ask for the bits they need. After a failure *out may already hold the
// bits found before it.
int status(sysInfo* si, uint32_t* out, uint32_t mask) {
  *out = 0;
  int32_t v = 0;
  int e = 0;
  // One answer settles both bits, so asking for either can return the other: a mask of ML_MOVING
  // on a resting axis yields ML_IDLE.
  if (mask & (ML_MOVING | ML_IDLE)) {
    if ((e = query_bool(si, "Print MVG", &v))) return e;
    *out |= is_one(v) ? ML_MOVING : ML_IDLE;
  }
  if (mask & ML_IN_LIMIT) {
    int32_t w = 0;
    // Both inputs are read before either is judged, so a failure of the second query is reported
    // even when the first already shows a limit.
    if ((e = query_bool(si, "Print io 21", &v)) || (e = query_bool(si, "Print io 22", &w))) return e;
    if (is_one(v) || is_one(w)) *out |= ML_IN_LIMIT;
  }
  struct Flag {
    uint32_t bit;
    const char* query;
    bool when_one;
  };
  // The joystick row is inverted: the joystick has the axis when HOSTMODE reads 0. The other rows
  // set their bit when the answer is 1.
  static const Flag flags[] = {{ML_JOYSTICK, "Print HOSTMODE", false},
                               {ML_HOMED, "Print HM_SET", true},
                               {ML_AT_ZSTOP, "Print ZSTOPLIM", true},
                               {ML_ZSTOP_ENABLED, "Print ENA_ZSTP", true}};
  for (const Flag& f : flags) {
    if (!(mask & f.bit)) continue;
    if ((e = query_bool(si, f.query, &v))) return e;
    const bool set = f.when_one ? is_one(v) : (v & 0xFF) == 0;
    if (set) *out |= f.bit;
  }
  return 0;
}

// Homing is asked about first, because a position is refused until the controller reports the axis
// homed. Each call therefore takes two exchanges, and *out is 0 on failure.
int position(sysInfo* si, int32_t* out) {
  *out = 0;
  uint32_t s = 0;
  if (int e = status(si, &s, ML_HOMED)) return e;
  if (!(s & ML_HOMED)) return ERR_MICROLYNX_NO_HOME;
  std::string a;
  if (int e = command_response(si, "Print POS", &a)) return e;
  // Parsed in a wider type so that the clamp to 32 bits works; text without a leading number gives
  // 0.
  const long long v = std::strtoll(a.c_str(), nullptr, 10);
  *out = int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  return 0;
}

// Each escape goes through a full exchange and is followed by another 100 ms, so with the final
// command an abort takes at least 4 * 200 + 100 = 900 ms. A failed exchange ends the sequence
// before "LIM_SET".
int abort_motion(sysInfo* si) {
  const char escape[] = {kEscape, 0};
  for (int i = 0; i < kEscapes; ++i) {
    if (int e = send(si, escape)) return e;
    inst_sleep_ms(kMicrolynxReplyWaitMs);
  }
  return send(si, "LIM_SET");
}

int joystick_on(sysInfo* si) {
  uint32_t s = 0;
  if (int e = status(si, &s, ML_JOYSTICK)) return e;
  if (s & ML_JOYSTICK) return 0;
  if (int e = send(si, "HOST_DIS")) return e;
  // The status is read again because the command's own answer says nothing here about whether the
  // joystick got the axis.
  if (int e = status(si, &s, ML_JOYSTICK)) return e;
  return s & ML_JOYSTICK ? 0 : ERR_MICROLYNX_JOY_DISABLED;
}

// Nothing is sent when the host already has the axis. Otherwise host mode is requested, confirmed,
// and followed by a wait for JS_ENA to read 1.
int joystick_off(sysInfo* si) {
  uint32_t s = 0;
  if (int e = status(si, &s, ML_JOYSTICK)) return e;
  if (!(s & ML_JOYSTICK)) return 0;
  for (int attempt = 0; attempt < kHandOverTries; ++attempt) {
    if (int e = send(si, "HOSTMODE=1")) return e;
    if (int e = status(si, &s, ML_JOYSTICK)) return e;
    // A controller that refuses host mode is not tried again; the second attempt is for one that
    // took host mode but did not report ready.
    if (s & ML_JOYSTICK) return ERR_MICROLYNX_JOY_ENABLED;
    bool ready = false;
    // Twenty polls, each an exchange of at least 100 ms plus a 50 ms pause, give about three
    // seconds per attempt.
    for (int poll = 0; poll < kJoystickPolls && !ready; ++poll) {
      int32_t v = 0;
      if (int e = query_bool(si, "Print JS_ENA", &v)) return e;
      ready = is_one(v);
      if (!ready) inst_sleep_ms(kJoystickPollMs);
    }
    if (ready) {
      // These two assignments complete the hand-over and are sent only after JS_ENA reads 1. A
      // failure here leaves the controller in host mode.
      if (int e = send(si, "TPE1=TP1_TEMP")) return e;
      return send(si, "TPE2=TP2_TEMP");
    }
    // The axis goes back to the joystick before the next attempt, and also after the last one, so
    // a failed hand-over does not leave the axis in host mode.
    if (int e = send(si, "HOST_DIS")) return e;
  }
  return ERR_MICROLYNX_JOY_ENABLED;
}

int start_home(sysInfo* si) {
  uint32_t s = 0;
  // Both conditions that forbid homing are read in one call; the joystick is reported first when
  // both hold.
  if (int e = status(si, &s, ML_JOYSTICK | ML_ZSTOP_ENABLED)) return e;
  if (s & ML_JOYSTICK) return ERR_MICROLYNX_JOY_ENABLED;
  if (s & ML_ZSTOP_ENABLED) return ERR_MICROLYNX_ZSTOP_ENABLED_HOME;
  for (int attempt = 0; attempt < kStartTries; ++attempt) {
    if (int e = send(si, "HOME")) return e;
    inst_sleep_ms(kStartWaitMs);
    // The command counts as accepted once the axis is seen moving after the 250 ms wait. The
    // function returns while the search still runs, so the caller has to follow it by the status.
    if (int e = status(si, &s, ML_MOVING)) return e;
    if (s & ML_MOVING) return 0;
    tb_printf("Home command %d of %d failed\n", attempt, kStartTries);
  }
  return ERR_POS_INSTR_COMM;
}

int start_move(sysInfo* si, int32_t target) {
  uint32_t s = 0;
  if (int e = status(si, &s, ML_JOYSTICK | ML_HOMED)) return e;
  if (!(s & ML_HOMED)) return ERR_MICROLYNX_NO_HOME;
  if (s & ML_JOYSTICK) return ERR_MICROLYNX_JOY_ENABLED;
  int32_t p = 0;
  if (int e = pi_microlynx_pos(si, &p)) return e;
  // The Z-stop blocks just moves towards larger positions; from a limit the axis may still move
  // down.
  if (p < target) {
    if (int e = status(si, &s, ML_AT_ZSTOP)) return e;
    if (s & ML_AT_ZSTOP) return ERR_MICROLYNX_IN_ZSTOP;
  }
  std::string a;
  if (int e = command_response(si, "Print EDB", &a)) return e;
  // With a dead band of 5 and the axis at 100, a target of 104 returns success without a command
  // and 106 is sent. The difference is taken in double, so far-apart 32-bit positions do not
  // overflow.
  if (std::strtod(a.c_str(), nullptr) >= std::fabs(double(p) - double(target))) return 0;
  char command[32];
  std::snprintf(command, sizeof command, "MOVA %d", int(target));
  for (int attempt = 0; attempt < kStartTries; ++attempt) {
    if (int e = send(si, command)) return e;
    inst_sleep_ms(kStartWaitMs);
    int32_t q = 0;
    if (int e = pi_microlynx_pos(si, &q)) return e;
    // Here a changed position, not the moving flag, proves the start, so a short move that has
    // already ended is recognised too.
    if (q != p) return 0;
    tb_printf("Move command %d of %d failed\n", attempt, kStartTries);
  }
  return ERR_POS_INSTR_COMM;
}

// Host mode is taken for the identification and then given up. If the joystick has the axis after
// that, the work is done; otherwise a moving axis is stopped before the joystick is enabled.
int initialise(sysInfo* si) {
  if (int e = send(si, "HOSTMODE=1")) return e;
  struct Info {
    const char* command;
    const char* format;
  };
  static const Info infos[] = {{"TITLE", "%s\n"}, {"REVISION", "Revision: %s\n"}, {"DATE", "Date: %s\n"}};
  for (const Info& i : infos) {
    char answer[kMicrolynxReplyMax + 1];
    if (int e = pi_microlynx_get_info(si, i.command, answer, sizeof answer)) return e;
    tb_printf(i.format, answer);
  }
  if (int e = send(si, "HOST_DIS")) return e;
  uint32_t s = 0;
  if (int e = status(si, &s, ML_MOVING | ML_JOYSTICK)) return e;
  if (s & ML_JOYSTICK) return 0;
  if (s & ML_MOVING)
    if (int e = pi_microlynx_abort(si)) return e;
  return pi_microlynx_joyon(si);
}

}  // namespace microlynx_local

int32_t pi_microlynx_bool(const char* text) {
  if (!text) return 0;
  std::string t(text);
  for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The whole text must match, which works because trailing blanks were removed from the answer
  // earlier.
  if (t == "true") return 1;
  if (t == "false") return 0;
  const long long v = std::strtoll(text, nullptr, 10);
  return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

int pi_microlynx_open(sysInfo* si) {
  if (!si) return microlynx_local::logged(ERR_SYS_INFO_NOT_AVAIL, "pi_microlynx_open() error: %s\n");
  if (si->posInstrType != kMicrolynxKind) return microlynx_local::logged(ERR_INVALID_PARAM, "pi_microlynx_open() error: %s\n");
  // A port left open is closed first: opening over it would lose its handle.
  if (si->posInstrHandle != -1) (void)pi_microlynx_close(si);
  const char* device = si->posInstrNames[0];
  // A null or empty device name is treated as a port that cannot be opened, without calling the
  // serial layer.
  int e = device && *device ? sio_open(device, &si->posInstrHandle) : ERR_CANT_OPEN_SERIAL;
  if (!e) e = sio_configure(si->posInstrHandle, nullptr);
  if (!e) return 0;
  microlynx_local::logged(e, "pi_microlynx_open() error: %s\n");
  // The port may be open already when its configuration fails, so it is closed here, and the
  // handle is set to -1 whatever the close returns.
  if (si->posInstrHandle != -1) (void)sio_close(&si->posInstrHandle);
  si->posInstrHandle = -1;
  return ERR_POS_INSTR_COMM;
}

int pi_microlynx_close(sysInfo* si) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (si->posInstrType != kMicrolynxKind) return ERR_INVALID_PARAM;
  int e = si->posInstrHandle != -1 ? sio_close(&si->posInstrHandle) : 0;
  // The handle is dropped even if closing fails, so later operations are refused instead of using
  // a doubtful port. Closing an already closed port returns 0.
  si->posInstrHandle = -1;
  return e;
}

int pi_microlynx_get_info(sysInfo* si, const char* command, char* answer, size_t size) {
  int e = microlynx_local::check(si);
  if (!e && (!command || !answer || !size)) e = ERR_INVALID_PARAM;
  std::string a;
  if (!e) e = microlynx_local::command_response(si, command, &a);
  // An answer longer than the buffer is cut to size - 1 characters and still ends in a NUL,
  // without an error.
  if (!e) std::snprintf(answer, size, "%s", a.c_str());
  return microlynx_local::logged(e, "pi_microlynx_get_info() error: %s\n");
}

int pi_microlynx_init(sysInfo* si) {
  int e = microlynx_local::check(si);
  if (!e) e = microlynx_local::initialise(si);
  return microlynx_local::logged(e, "pi_microlynx_init() error: %s\n");
}

int pi_microlynx_reset(sysInfo* si) {
  int e = microlynx_local::check(si);
  if (!e) e = microlynx_local::send(si, "STARTUP");
  return microlynx_local::logged(e, "pi_microlynx_reset() error: %s\n");
}

int pi_microlynx_abort(sysInfo* si) {
  int e = microlynx_local::check(si);
  if (!e) e = microlynx_local::abort_motion(si);
  return microlynx_local::logged(e, "pi_microlynx_abort() error: %s\n");
}

// A null out is allowed; the bits are then discarded but the queries still run. *out is cleared
// before the checks, so it is 0 when the record is refused.
int pi_microlynx_status(sysInfo* si, uint32_t* out, uint32_t mask) {
  uint32_t ignored = 0;
  if (!out) out = &ignored;
  *out = 0;
  int e = microlynx_local::check(si);
  if (!e) e = microlynx_local::status(si, out, mask);
  return microlynx_local::logged(e, "pi_microlynx_status() error: %s\n");
}

// Unlike the status call, this leaves *out untouched when the record check fails; once the query
// begins it is 0 until a position is read.
int pi_microlynx_pos(sysInfo* si, int32_t* out) {
  int32_t ignored = 0;
  if (!out) out = &ignored;
  int e = microlynx_local::check(si);
  if (!e) e = microlynx_local::position(si, out);
  return microlynx_local::logged(e, "pi_microlynx_pos() error: %s\n");
}

int pi_microlynx_joyon(sysInfo* si) {
  int e = microlynx_local::check(si);
  if (!e) e = microlynx_local::joystick_on(si);
  return microlynx_local::logged(e, "pi_microlynx_joyon() error: %s\n");
}

int pi_microlynx_joyoff(sysInfo* si) {
  int e = microlynx_local::check(si);
  if (!e) e = microlynx_local::joystick_off(si);
  return microlynx_local::logged(e, "pi_microlynx_joyoff() error: %s\n");
}

int pi_microlynx_home(sysInfo* si) {
  int e = microlynx_local::check(si);
  if (!e) e = microlynx_local::start_home(si);
  return microlynx_local::logged(e, "pi_microlynx_home() error: %s\n");
}

int pi_microlynx_move(sysInfo* si, int32_t target) {
  int e = microlynx_local::check(si);
  if (!e) e = microlynx_local::start_move(si, target);
  return microlynx_local::logged(e, "pi_microlynx_move() error: %s\n");
}

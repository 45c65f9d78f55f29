/*
 * Talks to three kinds of readout over one serial port, whose handle lives in the record and is
 * shared by the functions here. An open checks the instrument kind, opens the port and sets the
 * line parameters, closing it again if a step fails; the reading calls rely on that having
 * succeeded. A reading sends a short request and collects the reply byte by byte through
 * read_line, then turns the text into a count or millimetres. Requests and replies must alternate,
 * so leftover bytes are dropped where a reply may leave some behind.
 */
#include "instrument/posinstr/serial_readouts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/serial_port.h"
#include "instrument/board_link.h"
#include "units/no_value.h"

namespace {

constexpr int kTextReplyMax = 80;  // Heidenhain and Metronics replies

int32_t* port_of(sysInfo* si) { return &si->posInstrHandle; }

// Does nothing to the port when the handle is already -1, so failure paths and repeated closes can
// call it freely. The handle ends as -1 whatever sio_close answers.
void close_port(sysInfo* si) {
  if (si->posInstrHandle != -1) (void)sio_close(port_of(si));
  si->posInstrHandle = -1;
}

// Opens the device text into the record's handle; false (the handle -1) when it cannot.
int open_port(sysInfo* si) {
  const char* device = si->posInstrNames[0];
  if (!device || !*device) return ERR_CANT_OPEN_SERIAL;
  int e = sio_open(device, port_of(si));
  // A failed open may still have left a handle in the record; closing it brings the record back to
  // -1.
  if (e && si->posInstrHandle != -1) close_port(si);
  return e;
}

// The terminating zero is not sent; the line feed inside the text is what ends a command.
bool send_text(sysInfo* si, const char* text) {
  size_t written = 0;
  return sio_send_data(si->posInstrHandle, text, std::strlen(text), &written) == 0;
}

// One byte after another until a line end (any of `ends`) or `limit` bytes: 0 with the text,
// 1 when a read failed, 2 when the limit came first.
int read_line(sysInfo* si, const char* ends, int limit, std::string* text) {
  text->clear();
  // The limit counts stored bytes, and the line end needs one more pass: with a limit of 80, a
  // reply of 79 characters and its end is accepted, while 80 characters give 2 without looking for
  // the end.
  while (int(text->size()) < limit) {
    char c = 0;
    size_t got = 0;
    // A read that succeeds without delivering a byte, as on a time-out, also counts as failed;
    // otherwise the loop could wait for ever on a silent device.
    if (sio_read_data(si->posInstrHandle, &c, 1, &got) != 0 || got != 1) return 1;
    // strchr also finds the terminator of ends, so without the test on c a zero byte would pass
    // for a line end. The end itself is consumed but not stored.
    if (std::strchr(ends, c) && c) return 0;
    text->push_back(c);
  }
  return 2;
}

// Waits for the rest of the reply and drops it: 0 when the line fell quiet.
int settle(sysInfo* si) {
  // A reply ending in two characters leaves the second one unread. The pause lets it arrive before
  // the buffer is cleared; left there, it would be taken for an empty reply next time.
  inst_sleep_ms(100);
  return sio_clear_buffer(si->posInstrHandle);
}

}  // namespace

// ---- QDX ----

int32_t qdx_decode_status(uint32_t w) {
  // The order of the tests decides, since several bits may be set at once: 0x300 is OK, 0x100
  // alone not stable, 0x110 no reference signal, 0x10 alone a reference error. Overflow and
  // velocity show only when none of the signal tests matched, so 0x60 gives no measurement signal,
  // not overflow.
  if ((w & 0x100) && (w & 0x200)) return QDX_STAT_OK;
  if ((w & 0x100) && !(w & 0x10)) return QDX_STAT_NOT_STABLE;
  if (w & 0x100) return QDX_STAT_NO_REF_SIG;
  if (w & 0x10) return QDX_STAT_REF_SIG_ERR;
  if ((w & 0x20) && !(w & 0x200)) return QDX_STAT_NO_MEAS_SIG;
  if (w & 0x20) return QDX_STAT_MEAS_SIG_ERR;
  if (w & 0x40) return QDX_STAT_OVERFLOW;
  if (w & 0x80) return QDX_STAT_VELOCITY;
  return QDX_STAT_OK;
}

const char* qdx_status_name(int32_t code) {
  static const char* const kNames[] = {"QDX_STAT_OK",          "QDX_STAT_NOT_STABLE", "QDX_STAT_NO_REF_SIG",
                                       "QDX_STAT_REF_SIG_ERR", "QDX_STAT_NO_MEAS_SIG", "QDX_STAT_MEAS_SIG_ERR",
                                       "QDX_STAT_OVERFLOW",    "QDX_STAT_VELOCITY",   "QDX_STAT_LOW_PWR"};
  // The table is indexed by the code, so it must keep the order of the enumeration and end with
  // QDX_STAT_LOW_PWR.
  return code >= 0 && code <= QDX_STAT_LOW_PWR ? kNames[code] : "QDX_STAT_UNKNOWN";
}

int pi_qdx_open(sysInfo* si) {
  if (si->posInstrType != 2) return ERR_INVALID_PARAM;
  if (open_port(si) || sio_configure(si->posInstrHandle, nullptr)) {
    close_port(si);
    return ERR_POS_INSTR_COMM;
  }
  if (sio_set_baud(si->posInstrHandle, 19200) || sio_set_xon_xoff(si->posInstrHandle)) {
    std::fprintf(stderr, "serial setup failed: %s\n", std::strerror(errno));
    close_port(si);
    return ERR_POS_INSTR_COMM;
  }
  return 0;
}

int qdx_read_reply(sysInfo* si, int32_t* value) {
  std::string line;
  // One more than the longest reply, to leave a pass for the line feed. A carriage return before
  // it stays in the text, where strtol stops: "123\r" reads as 123. The value is left alone on
  // failure.
  switch (read_line(si, "\n", kQdxReplyMax + 1, &line)) {
    case 1: return ERR_POS_INSTR_COMM;
    case 2:
      // Longer than a reply can be: the rest of it is dropped, so the next reply starts clean.
      (void)sio_clear_buffer(si->posInstrHandle);
      return ERR_POS_INSTR_COMM;
    default: break;
  }
  *value = int32_t(std::strtol(line.c_str(), nullptr, 10));
  return 0;
}

int qdx_read_status(sysInfo* si, int32_t* status) {
  *status = QDX_STAT_OK;
  if (!send_text(si, "R? 1,G\n")) return ERR_POS_INSTR_COMM;
  int32_t word = 0;
  if (int e = qdx_read_reply(si, &word)) return e;
  *status = qdx_decode_status(uint32_t(word));
  // Overflow is the one state answered with a further command. If that cannot be sent the call
  // fails, although the status already holds the overflow code.
  if (*status == QDX_STAT_OVERFLOW && !send_text(si, "WR 1,A,#H8\n")) return ERR_POS_INSTR_COMM;
  return 0;
}

int qdx_reset(sysInfo* si) {
  // The second command goes out only if the first was sent. Neither is followed by a read.
  return send_text(si, "*CLS\n") && send_text(si, "*RST\n") ? 0 : ERR_POS_INSTR_COMM;
}

int pi_qdx_init(sysInfo* si, int32_t* status) {
  *status = QDX_STAT_OK;
  if (int e = qdx_reset(si)) return e;
  return qdx_read_status(si, status);
}

int pi_qdx_pos(sysInfo* si, int32_t* count, int32_t* status) {
  *status = QDX_STAT_OK;
  // The count's reply has to be read before the status is asked for, because both come back over
  // the same line. A bad status is not an error: the call returns 0 and the caller must look at
  // the status too. After an error the status may still say OK.
  if (!send_text(si, "R? 1,M\n")) return ERR_POS_INSTR_COMM;
  if (qdx_read_reply(si, count) || qdx_read_status(si, status)) return ERR_POS_INSTR_COMM;
  return 0;
}

int pi_qdx_close(sysInfo* si) {
  close_port(si);
  return 0;
}

// ---- Heidenhain ----

int pi_heid_open(sysInfo* si) {
  if (si->posInstrType != 3) return ERR_INVALID_PARAM;
  if (open_port(si) || sio_configure(si->posInstrHandle, nullptr)) {
    tb_printf("pi_heid_open() failed\n");
    close_port(si);
    return ERR_POS_INSTR_COMM;
  }
  // From here on the serial layer's own error number is returned, not ERR_POS_INSTR_COMM, and the
  // port is closed on failure.
  int e = sio_set_baud(si->posInstrHandle, 2400);
  if (!e) e = sio_set_parity(si->posInstrHandle, 2);
  if (!e) e = sio_set_data_bits(si->posInstrHandle, 7);
  if (e) close_port(si);
  return e;
}

int heid_read_val(sysInfo* si, double* mm) {
  *mm = kNoValue;
  // This single byte is the whole request; the readout answers it with one line.
  const char stx = 0x02;
  size_t written = 0;
  if (sio_send_data(si->posInstrHandle, &stx, 1, &written) != 0) {
    tb_printf("heid_read_val() sio_send_data() failed");
    return ERR_POS_INSTR_COMM;
  }
  std::string text;
  switch (read_line(si, "\r\n", kTextReplyMax, &text)) {
    case 1: tb_printf("heid_read_val() sio_read_data() failed"); return ERR_POS_INSTR_COMM;
    case 2: return ERR_POS_INSTR_COMM;
    default: break;
  }
  // The value is still converted when settling fails, so the caller may get both a number and an
  // error. Below, "+   12.5" becomes "+00012.5" and reads as 12.5; with the gap left in, strtod
  // would find no number and give 0.
  int e = settle(si);
  // A sign set apart from its digits ("+   12.5") reads as one number once the gap is zeros.
  if (text.size() > 1 && (text[0] == '+' || text[0] == '-') && text[1] == ' ')
    for (size_t i = 1; i < text.size() && text[i] == ' '; ++i) text[i] = '0';
  *mm = std::strtod(text.c_str(), nullptr);
  return e;
}

// Takes a trial reading and throws the value away. The return is 0 in any case; a failure shows
// only as status 1.
int pi_heid_init(sysInfo* si, int32_t* status) {
  double mm = 0;
  *status = heid_read_val(si, &mm) ? 1 : 0;
  return 0;
}

// As in the init call, a failed reading is told by the status and not by the return value.
int pi_heid_pos(sysInfo* si, double* mm, int32_t* status) {
  *status = heid_read_val(si, mm) ? 1 : 0;
  return 0;
}

int pi_heid_close(sysInfo* si) {
  close_port(si);
  return 0;
}

// ---- Metronics ----

int pi_metronics_open(sysInfo* si) {
  if (si->posInstrType != 9) return ERR_INVALID_PARAM;
  int e = open_port(si);
  if (e) tb_printf("sio_open() failed: %d\n", e);
  // Runs only after a successful open, and the assignment inside the condition keeps the error for
  // the common exit below.
  if (!e && (e = sio_init(si->posInstrHandle, nullptr, 0)) != 0) tb_printf("sio_init() failed: %d\n", e);
  if (e) {
    tb_printf("pi_metronics_open() failed\n");
    close_port(si);
    return ERR_POS_INSTR_COMM;
  }
  e = sio_set_baud(si->posInstrHandle, 115200);
  if (!e) e = sio_set_parity(si->posInstrHandle, 0);
  if (!e) e = sio_set_data_bits(si->posInstrHandle, 8);
  if (e) close_port(si);
  return e;
}

int metronics_read_pos(sysInfo* si, double* mm) {
  static const char* const kFn = "metronics_read_pos";
  // A null mm is allowed: the exchange and the checks still run, which is how the init call tests
  // the link.
  if (mm) *mm = kNoValue;
  if (!send_text(si, "KEY 1\n")) {
    tb_printf("%s: sio_send_data failed\n", kFn);
    return ERR_POS_INSTR_COMM;
  }
  std::string text;
  const int got = read_line(si, "\n\r", kTextReplyMax, &text);
  if (got == 1) {
    tb_printf("%s: sio_read_data failed\n", kFn);
    return ERR_POS_INSTR_COMM;
  }
  (void)settle(si);
  // The rest of the reply has been dropped by now, so refusing it here does not disturb the next
  // exchange.
  if (got == 2) {
    tb_printf("%s: received more than %d chars\n", kFn, kTextReplyMax - 1);
    return ERR_POS_INSTR_COMM;
  }
  if (text.empty()) {
    tb_printf("%s: received empty string\n", kFn);
    return ERR_POS_INSTR_COMM;
  }
  // The unit is looked for before the number is parsed because it follows the digits: "-1.5 in"
  // gives -1.5 * 25.4 = -38.1 mm.
  const bool inches = text.find("in") != std::string::npos;
  double sign = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      tb_printf("%s: received non-ASCII character 0x%02X\n", kFn, unsigned(c));
      return ERR_POS_INSTR_COMM;
    }
    // The sign is remembered until the digits come, so it may be set apart from them: "- 2.5"
    // reads as -2.5.
    if (c == '-') sign = -1;
    if ((c >= '0' && c <= '9') || c == '.') {
      char* end = nullptr;
      const double v = std::strtod(text.c_str() + i, &end);
      // Reached with a point that has no digit after it, which starts the parse but is no number.
      if (end == text.c_str() + i) {
        tb_printf("%s: received invalid number \"%s\"\n", kFn, text.c_str());
        return ERR_POS_INSTR_COMM;
      }
      if (mm) *mm = sign * v * (inches ? 25.4 : 1.0);
      return 0;
    }
  }
  tb_printf("%s: received unexpected string \"%s\"\n", kFn, text.c_str());
  return ERR_POS_INSTR_COMM;
}

int pi_metronics_init(sysInfo* si) { return metronics_read_pos(si, nullptr); }
int pi_metronics_pos(sysInfo* si, double* mm) { return metronics_read_pos(si, mm); }

int pi_metronics_close(sysInfo* si) {
  close_port(si);
  return 0;
}

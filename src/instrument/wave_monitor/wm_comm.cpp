/*
 * Carries text commands to the board over a serial port and reads back the framed answers. A
 * request normally runs through wm_comm_write_rd, which sends the command and then lets
 * wm_comm_read collect the answer by its kind; wm_command_ack wraps that for commands without
 * data. The link has no message numbers, so an answer belongs to the last command sent, and each
 * has to be read with the right kind and length before the next command goes out. Failures are
 * logged here with a time stamp or the name of the failing step, and the answer array is released
 * on a failed read.
 */
#include "instrument/wave_monitor/wm_comm.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "core/system/serial_port.h"

namespace {

constexpr uint8_t kAck = 6, kNak = 21;
constexpr int32_t kFirstByteSeconds = 10;

// A read that succeeds but delivers no byte, as on a time-out, counts as failure too.
bool read_byte(int32_t port, uint8_t* b) {
  size_t got = 0;
  return sio_read_data(port, b, 1, &got) == 0 && got == 1;
}

// The closing byte of an answer: ACK, else the kind's NAK or "invalid response" detail.
int closing(uint8_t b, const char* kind, std::string* detail) {
  // The detail is filled only on failure; wm_comm_read adds it to its log line.
  if (b == kAck) return 0;
  char text[96];
  if (b == kNak) {
    std::snprintf(text, sizeof text, "%s: received NAK", kind);
    *detail = text;
    return ERR_WM_NAK;
  }
  std::snprintf(text, sizeof text, "%s: invalid response 0x%2.2X, expected ACK or NAK", kind, b);
  *detail = text;
  return ERR_WM_READ;
}

// Bytes from..to (counted from 1) of the answer read one at a time.
int read_bytes(int32_t port, uint8_t* out, int32_t from, int32_t to, int32_t of, const char* what,
               std::string* detail) {
  // Positions count from 1 to suit the log text, so byte k is stored at out[k - 1]. An empty span,
  // such as 2..1 for a one-byte answer, reads nothing and succeeds.
  for (int32_t k = from; k <= to; ++k)
    if (!read_byte(port, out + (k - 1))) {
      char text[128];
      // The caller's text is itself the format, so it must hold exactly two %d: the byte's
      // position and the total.
      std::snprintf(text, sizeof text, what, int(k), int(of));
      *detail = text;
      return ERR_WM_READ;
    }
  return 0;
}

}  // namespace

std::string wm_time_stamp() {
  char text[32] = "";
  const std::time_t now = std::time(nullptr);
  struct tm t;
  if (localtime_r(&now, &t)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
  return text;
}

int wm_comm_open_fd(int32_t* port, const char* device) {
  // The first step that fails skips the rest, and its error is the one named in the log; the
  // caller sees only ERR_WM_COMM.
  int err = sio_open(device, port);
  if (!err) err = sio_configure(*port, nullptr);
  if (!err) err = sio_set_baud(*port, 115200);
  if (!err) err = sio_set_parity(*port, 0);
  if (!err) err = sio_set_xon_xoff(*port);
  if (!err) return 0;
  tb_printf("%s: error initializing device %s: %s\n", "wm_comm_open_fd", device ? device : "", tb_err_name(err));
  // A port that was opened but could not be set up is closed again, so the handle does not leak.
  // After a failed open there is nothing to close.
  if (err != ERR_CANT_OPEN_SERIAL && *port >= 0) (void)sio_close(port);
  return ERR_WM_COMM;
}

int wm_comm_close(int32_t* port) {
  // A missing or already closed port is a success, so clean-up code may call this without knowing
  // whether the open worked.
  if (!port || *port < 0) return 0;
  return sio_close(port);
}

int wm_flush_inp(int32_t* port) {
  // Unlike wm_comm_write, a missing port is an error here.
  if (!port || sio_clear_buffer(*port)) {
    tb_printf("%s: sio_clear_buffer failed\n", "wm_flush_inp");
    return ERR_WM_COMM;
  }
  return 0;
}

int wm_comm_write(int32_t* port, const char* command) {
  if (!port) return 0;
  const size_t n = std::strlen(command);
  size_t written = 0;
  if (sio_send_data(*port, command, n, &written)) {
    tb_printf("%s: sio_send_data failed, sendPacket = \"%s\", nbytes = %d\n", "wm_comm_write", command, int(n));
    return ERR_WM_COMM;
  }
  // The carriage return goes out separately and ends the command; callers pass the text without
  // it.
  const uint8_t cr = 13;
  if (sio_send_data(*port, &cr, 1, &written)) {
    tb_printf("%s: sio_send_data failed, nbytes = 1\n", "wm_comm_write");
    return ERR_WM_COMM;
  }
  return 0;
}

int wm_comm_read(int32_t* port, char_ary* answer, int32_t len, int32_t item, int kind, int32_t timeout) {
  if (!port || !answer) return ERR_INVALID_PARAM;
  std::string detail;
  // Every failure after the parameter check leaves through here: it logs the error with its
  // detail, frees the answer and hands the code back, so callers have no partial answer to
  // release.
  auto fail = [&](int err) {
    tb_printf("%s %s: %s", wm_time_stamp().c_str(), "wm_comm_read", tb_err_name(err));
    if (!detail.empty()) tb_printf(": %s\n", detail.c_str());
    else tb_printf("\n");
    dm_free_char_ary(answer);
    return err;
  };
  int32_t saved = 0;
  // Only the first byte gets this wait, because it includes the time the board needs to work on
  // the command.
  const int32_t wanted = timeout >= 1 ? timeout : kFirstByteSeconds;
  if (int e = sio_get_timeout(*port, &saved)) return fail(e);
  if (saved != wanted)
    if (int e = sio_set_timeout(*port, wanted)) return fail(e);
  uint8_t first = 0;
  const bool got = read_byte(*port, &first);
  // The port's own time-out is put back before the outcome is looked at; otherwise a silent board
  // would leave the long wait in force for later reads.
  if (saved != wanted)
    if (int e = sio_set_timeout(*port, saved)) return fail(e);
  if (!got) return fail(ERR_WM_TIMEOUT);
  if (int e = dm_resize_char_ary(answer, 1, 0)) return fail(e);
  answer->items[0] = first;
  switch (kind) {
    case WM_RESP_ACK: {
      const int e = closing(first, "WM_RESP_ACK", &detail);
      return e ? fail(e) : 0;
    }
    case WM_RESP_READ: {
      if (len < 1) {
        detail = "WM_RESP_READ: invalid respLen = " + std::to_string(len);
        return fail(ERR_WM_READ);
      }
      if (int e = dm_resize_char_ary(answer, len + 1, 1)) return fail(e);
      answer->items[0] = first;
      const int e = read_bytes(*port, answer->items, 2, len, len,
                               "WM_RESP_READ: sio_read_data failed reading response byte %d of %d", &detail);
      return e ? fail(e) : 0;
    }
    case WM_RESP_READ_ACK: {
      if (len < 1) {
        detail = "WM_RESP_READ_ACK: invalid respLen = " + std::to_string(len);
        return fail(ERR_WM_READ);
      }
      if (int e = dm_resize_char_ary(answer, len + 1, 1)) return fail(e);
      answer->items[0] = first;
      // The acknowledge is read as one more byte after the data: with len 36 the answer has 37
      // bytes and items[36] is the acknowledge. It stays in the array, so the data ends at len.
      if (int e = read_bytes(*port, answer->items, 2, len + 1, len + 1,
                             "WM_RESP_READ_ACK: sio_read_data failed reading response char %d of %d", &detail))
        return fail(e);
      const int e = closing(answer->items[len], "WM_RESP_READ_ACK", &detail);
      return e ? fail(e) : 0;
    }
    case WM_RESP_SIZE_READ_ACK: {
      // The byte already read is the low byte of the count; three more complete it.
      uint8_t head[4] = {first};
      if (int e = read_bytes(*port, head, 2, 4, 4, "WM_RESP_SIZE_READ_ACK: sio_read_data failed reading byte %d of %d",
                             &detail))
        return fail(e);
      int32_t n = 0;
      std::memcpy(&n, head, 4);
      // The 5 is the 4-byte count plus the acknowledge: 3 items of 8 bytes with len 0 make 24 + 0
      // + 5 = 29 bytes, the acknowledge at index 28. The sum is 64 bits wide so that a wild count
      // cannot overflow before the test below.
      const int64_t total = int64_t(n) * item + len + 5;
      // The count comes from the device: a board never holds more items than a ramp has
      // buckets, so a larger one is a corrupt reply, refused before anything is allocated.
      if (n < 0 || n > kWmMaxItems || total > INT32_MAX) {
        detail = "WM_RESP_SIZE_READ_ACK: invalid count " + std::to_string(n);
        return fail(ERR_WM_READ);
      }
      if (int e = dm_resize_char_ary(answer, int32_t(total), 0)) return fail(e);
      std::memcpy(answer->items, head, 4);
      if (int e = read_bytes(*port, answer->items, 5, int32_t(total), int32_t(total),
                             "WM_RESP_SIZE_READ_ACK: sio_read_data failed reading byte %d of %d", &detail))
        return fail(e);
      const int e = closing(answer->items[total - 1], "WM_RESP_SIZE_READ_ACK", &detail);
      return e ? fail(e) : 0;
    }
    default: return 0;
  }
}

int wm_comm_write_rd(int32_t* port, const char* command, char_ary* answer, int32_t len, int32_t item, int kind,
                     int32_t timeout) {
  // After a failed send no answer is awaited, which would only cost the full time-out.
  if (int e = wm_comm_write(port, command)) return e;
  const int e = wm_comm_read(port, answer, len, item, kind, timeout);
  if (e)
    tb_printf("%s %s: error reading response to command \"%s\": %s\n", wm_time_stamp().c_str(), "wm_comm_write_rd", command,
              tb_err_name(e));
  return e;
}

int wm_command_ack(int32_t* port, const char* command) {
  char_ary ack;
  dm_init_char_ary(&ack);
  const int e = wm_comm_write_rd(port, command, &ack, 0, 0, WM_RESP_ACK, 0);
  dm_free_char_ary(&ack);
  return e;
}

int wm_comm_open(sysInfo* si) {
  if (!si) return ERR_INVALID_PARAM;
  // The handle is written straight into the record, where the ramp and status calls pick it up as
  // si->wmLink.
  return wm_comm_open_fd(&si->wmLink, si->wmComm ? si->wmComm : "");
}

/*
 * Exchanges framed messages with the controller, a write being followed at once by the read of its
 * answer. temp_comm_write builds and sends a select or poll frame, then has temp_comm_read judge
 * the reply; a poll's value text overwrites the request in the caller's buffer. Readings and the
 * controller's setup are built on that one path. The port must be opened first, and serial
 * failures come back as the sensor's own error codes.
 */
#include "instrument/temp_controller.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/serial_port.h"
#include "instrument/board_link.h"

namespace {

constexpr uint8_t kEot = 0x04, kStx = 0x02, kEtx = 0x03, kEnq = 0x05, kNak = 0x15;
constexpr uint8_t kAddress[] = {'0', '0', '1', '1'};
constexpr int kFirstByteSeconds = 10;

// The check character is the XOR of the bytes. '1' (0x31), '2' (0x32) and ETX (0x03) give 0x00, so
// zero is a valid result.
uint8_t bcc(const uint8_t* b, int n) {
  uint8_t x = 0;
  for (int i = 0; i < n; ++i) x ^= b[i];
  return x;
}

bool read_byte(int32_t port, uint8_t* b) {
  size_t got = 0;
  return sio_read_data(port, b, 1, &got) == 0 && got == 1;
}

}  // namespace

int temp_comm_open(int32_t* port, const char* device) {
  int err = sio_open(device, port);
  if (!err) err = sio_configure(*port, nullptr);
  if (!err) err = sio_set_baud(*port, 9600);
  if (!err) err = sio_set_parity(*port, 2);
  if (!err) err = sio_set_data_bits(*port, 7);
  if (!err) err = sio_set_xon_xoff(*port);
  if (!err) return 0;
  tb_printf("temp_comm_open: error initializing device %s: %s\n", device ? device : "",
            tb_err_name(err));
  // A failure after the port was opened closes it again, so a failed open leaves the caller no
  // port to release.
  if (err != ERR_CANT_OPEN_SERIAL && *port >= 0) (void)sio_close(port);
  return ERR_TEMP_SENSOR_COMM;
}

int temp_comm_close(int32_t* port) {
  // A port that was never opened counts as closed, so cleanup code can call this without a test.
  if (!port || *port < 0) return 0;
  if (int err = sio_close(port)) {
    tb_printf("temp_comm_close: sio_close failed: %s\n", tb_err_name(err));
    return ERR_TEMP_SENSOR_COMM;
  }
  return 0;
}

int temp_comm_read(int32_t port, char* text, int type) {
  text[0] = '\0';
  int32_t saved = 0;
  // The longer limit covers only the first byte, while the controller prepares its answer. The
  // bytes after it are read under the port's own timeout.
  if (sio_get_timeout(port, &saved) || sio_set_timeout(port, kFirstByteSeconds))
    return ERR_TEMP_SENSOR_COMM;
  uint8_t first = 0;
  const bool got = read_byte(port, &first);
  // The old timeout is restored before the first byte is judged, so a silent controller does not
  // leave the port with the long limit.
  if (sio_set_timeout(port, saved)) return ERR_TEMP_SENSOR_COMM;
  if (!got) {
    tb_printf("temp_comm_read: timeout on first byte, respType=%d\n", type);
    return ERR_TEMP_SENSOR_TIMEOUT;
  }
  if (type == kTempSelect) {
    if (first != kNak) return 0;
    tb_printf("temp_comm_read: received NAK\n");
    const uint8_t ee[] = {kEot, '0', '0', '1', '1', 'E', 'E'};
    size_t written = 0;
    if (sio_send_data(port, ee, sizeof ee, &written)) {
      tb_printf("temp_comm_read: EE err2 error\n");
      return ERR_TEMP_SENSOR_COMM;
    }
    // The answer to EE is only logged, up to and including ETX. The select fails whatever the
    // answer holds.
    for (uint8_t b = 0; b != kEtx;) {
      if (!read_byte(port, &b)) {
        tb_printf("temp_comm_read: EE err3 error\n");
        return ERR_TEMP_SENSOR_COMM;
      }
      tb_printf("char: 0x%x\n", unsigned(b));
    }
    return ERR_TEMP_SENSOR_COMM;
  }
  if (type != kTempPoll) {
    tb_printf("temp_comm_read: unknown response type %d\n", type);
    return ERR_TEMP_SENSOR_COMM;
  }
  if (first == kEot) {
    tb_printf("temp_comm_read: received EOT, respType=%d\n", type);
    return ERR_TEMP_SENSOR_COMM;
  }
  if (first != kStx) {
    tb_printf("temp_comm_read: received unknown response character 0x%x\n", unsigned(first));
    return ERR_TEMP_SENSOR_COMM;
  }
  uint8_t buf[kTempTextMax];
  int n = 0;
  for (;;) {
    // Tested before each read, so at most 255 bytes, ETX included, go into the 256-byte buffer.
    if (n == kTempTextMax - 1) {
      tb_printf("temp_comm_read: i=TEMP_STR_MAX_LEN\n");
      return ERR_TEMP_SENSOR_READ;
    }
    if (!read_byte(port, &buf[n])) {
      tb_printf("temp_comm_read: sio_read_data failed: %s\n", "read failed");
      return ERR_TEMP_SENSOR_READ;
    }
    // ETX is stored as well because the check character covers it.
    if (buf[n++] == kEtx) break;
  }
  // The check character is read outside the loop since it can have any value, even that of ETX.
  uint8_t sent = 0;
  if (!read_byte(port, &sent)) {
    tb_printf("temp_comm_read: sio_read_data failed: %s\n", "read failed");
    return ERR_TEMP_SENSOR_READ;
  }
  const uint8_t calc = bcc(buf, n);
  if (calc != sent) {
    tb_printf("temp_comm_read: checksums mismatched: sent=%d calc=%d\n", int(int8_t(sent)),
              int(int8_t(calc)));
    return ERR_TEMP_SENSOR_CHECKSUM;
  }
  // Only a verified answer reaches the caller; until here text is empty. n counts ETX, so "PV25.0"
  // arrives with n = 7 and six characters are copied.
  std::memcpy(text, buf, size_t(n - 1));
  text[n - 1] = '\0';
  return 0;
}

int temp_comm_write(int32_t port, char* msg, int len, int type) {
  // A select adds eight bytes to the message: EOT, four address bytes, STX, ETX and the check
  // character. The longest message, 246 bytes, makes a frame of 254.
  if (len < 0 || len > kTempTextMax - 10) return ERR_TEMP_SENSOR_COMM;
  uint8_t frame[kTempTextMax];
  int n = 0;
  frame[n++] = kEot;
  for (uint8_t a : kAddress) frame[n++] = a;
  if (type == kTempSelect) {
    frame[n++] = kStx;
    std::memcpy(frame + n, msg, size_t(len));
    n += len;
    frame[n++] = kEtx;
    // The check starts after STX at index 6 and includes ETX. For "IM0002." n is 14 here, so eight
    // bytes are summed and the frame ends up 15 bytes long.
    frame[n] = bcc(frame + 6, n - 6);
    ++n;
  } else if (type == kTempPoll) {
    if (len < 2) return ERR_TEMP_SENSOR_COMM;
    frame[n++] = uint8_t(msg[0]);
    frame[n++] = uint8_t(msg[1]);
    frame[n++] = kEnq;
  } else {
    return ERR_TEMP_SENSOR_COMM;
  }
  size_t written = 0;
  if (sio_send_data(port, frame, size_t(n), &written)) {
    tb_printf("temp_comm_write: sio_send_data failed: nbytes=%d\n", n);
    return ERR_TEMP_SENSOR_COMM;
  }
  char text[kTempTextMax];
  if (int err = temp_comm_read(port, text, type)) return err;
  if (type == kTempPoll) {
    // The answer must repeat the code that was asked for, or its value would be taken for another
    // parameter's. "PV25.0" leaves "25.0" in msg.
    if (std::strncmp(text, msg, 2) != 0) return ERR_TEMP_SENSOR_READ;
    std::strcpy(msg, text + 2);
  }
  return 0;
}

int temp_reading(int32_t port, double* celsius) {
  *celsius = 0;
  // Full size although the request has two characters, because the answer is copied over it.
  char msg[kTempTextMax] = "PV";
  if (int err = temp_comm_write(port, msg, 2, kTempPoll)) return err;
  char* end;
  const double v = std::strtod(msg, &end);
  // strtod leaves end at the start when it finds no number; the result then stays 0.
  if (end == msg) {
    tb_printf("temp_reading: invalid number\n");
    return ERR_TEMP_SENSOR_READ;
  }
  *celsius = v;
  return 0;
}

int temp_init_sensor(int32_t port) {
  // The selects go out in this order, and the first failure leaves the later ones unsent and skips
  // the pause below.
  for (const char* select : {"IM0002.", "QD0002.", "Q10000.", "IM0000."}) {
    char msg[kTempTextMax];
    std::strcpy(msg, select);
    if (int err = temp_comm_write(port, msg, int(std::strlen(msg)), kTempSelect)) return err;
  }
  inst_sleep_ms(5000);
  return 0;
}

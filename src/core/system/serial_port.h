// Serial (COM) ports on termios: open by COM name or device path, configure from a settings text
// or single settings, send and read with the time-outs the instrument protocols expect, drain
// pending input. Handles are file descriptors (-1 none); the caller keeps its handle. What a
// termios device cannot hold itself (time-outs, flow limits, the DTR and RTS modes) is kept per
// open handle beside it, so that every setter still reads the device's record and writes it back.
#pragma once
#include <cstddef>
#include <cstdint>

// Where a COM name leads: "COM3" opens /dev/ttyS2 unless a device was set for port 3 (pseudo
// terminals of the simulated devices, USB adapters on a bench). A null path restores the default.
void sio_set_device(int port_number, const char* path);

// Points the COM names at devices from an initialisation file's "SerialPorts" section ("COM1" to
// "COM9", each an absolute device path), so that the program's ports reach the simulated boards'
// pseudo terminals or a bench's adapters. Ports the section leaves out keep their default. Returns
// how many ports were set; a value that is no absolute path is refused with a log line.
int sio_read_device_map(const char* ini_path);

// The device-control record. StopBits: 0 one, 1 one and a half, 2 two. DtrControl: 0 off,
// 1 raised while open; RtsControl: 0 off, 1 on, 2 handshake.
struct sioState {
  int32_t BaudRate;
  uint8_t ByteSize;
  uint8_t Parity;  // 0 none, 1 odd, 2 even
  uint8_t StopBits;
  uint8_t fParity;  // parity checking of input
  uint8_t fOutX, fInX;  // XON/XOFF flow control of output and of input
  uint8_t fOutxCtsFlow;
  uint8_t fAbortOnError;
  uint8_t fBinary;
  uint8_t fDtrControl, fRtsControl;
  char XonChar, XoffChar;
  uint16_t XonLim, XoffLim;
};

// Milliseconds; a read ends at the count, after ReadTotalTimeoutMultiplier x count +
// ReadTotalTimeoutConstant in all, or after ReadIntervalTimeout between two bytes.
struct sioTimeouts {
  uint32_t ReadIntervalTimeout;
  uint32_t ReadTotalTimeoutMultiplier;
  uint32_t ReadTotalTimeoutConstant;
  uint32_t WriteTotalTimeoutMultiplier;
  uint32_t WriteTotalTimeoutConstant;
};

// How the library waits for a descriptor to become ready for the events (POLLIN, POLLOUT): the
// milliseconds spent when it became ready within ms, -1 when the time ran out. poll() on the
// system clock by default; a simulation serves its devices and counts time on its own clock.
using sio_wait_fn = int (*)(int fd, short events, int ms);
extern sio_wait_fn sio_wait;
int sio_wait_poll(int fd, short events, int ms);
// The steady clock the waits are measured on, in milliseconds.
int64_t sio_now_ms();

// Opens "COM1".."COM9" (any case) or an absolute device path for exclusive reading and writing.
// 0, ERR_CANT_OPEN_SERIAL (the handle is then -1) or ERR_CANT_SET_SERIAL (the handle stays open).
[[nodiscard]] int sio_open(const char* name, int32_t* port);
// Why the calling thread's last sio_open answered ERR_CANT_OPEN_SERIAL, naming the port, its
// device and the system's reason ("Cannot open serial port COM4 (/dev/ttyS3): No such file or
// directory"); empty after an open that succeeded, or when sio_clear_open_failure came since.
const char* sio_open_failure();
void sio_clear_open_failure();

// Applies "baud,data bits,parity,stop bits" (parity 0 none, 1 odd, 2 even; stop 1, 1.5 or 2)
// with the fixed line settings: XON/XOFF flow control as the flag says (with it, no CTS flow
// control and no abort on error; without, both), DTR raised, RTS handshake, binary, and the
// time-outs 100 ms between bytes, 2000 ms a read, 1000 ms a write. Null or a file-mode text
// ("r", "w+", ...) gives 9600,8,0,1. ERR_INVALID_PARAM or ERR_PARAM_OUT_OF_RANGE for a bad text,
// which leaves the device as it was.
[[nodiscard]] int sio_init(int32_t port, const char* settings, int flow);
// sio_init with XON/XOFF flow control.
[[nodiscard]] int sio_configure(int32_t port, const char* settings);

// The device-control record: ERR_CANT_GET_SERIAL / ERR_CANT_SET_SERIAL on failure.
[[nodiscard]] int sio_get_state(int32_t port, sioState* state);
[[nodiscard]] int sio_set_state(int32_t port, const sioState* state);
[[nodiscard]] int sio_set_baud(int32_t port, int32_t baud);
[[nodiscard]] int sio_set_parity(int32_t port, int parity);
[[nodiscard]] int sio_set_data_bits(int32_t port, int bits);
// XON/XOFF flow control on (enable) or off (set), with XON 17, XOFF 19 and limits 100 / 3996.
[[nodiscard]] int sio_enable_xon_xoff(int32_t port);
[[nodiscard]] int sio_set_xon_xoff(int32_t port);
// The read time-out in all, in whole seconds.
[[nodiscard]] int sio_get_timeout(int32_t port, int32_t* seconds);
[[nodiscard]] int sio_set_timeout(int32_t port, int32_t seconds);
[[nodiscard]] int sio_get_timeouts(int32_t port, sioTimeouts* t);

// 0 when every byte was written and has left the output queue within the write time-out, else 1.
int sio_send_data(int32_t port, const void* bytes, size_t count, size_t* written);
// 0 when all count bytes arrived within the time-outs, else 1 (with what did arrive).
int sio_read_data(int32_t port, void* buffer, size_t count, size_t* got);
// Bytes waiting in the input queue: 0, or 1 with *count 0 on failure.
int sio_bytes_available(int32_t port, int32_t* count);
// The line's error flags since the last query and the bytes waiting in the input queue: 0, or 1
// on failure. Flags: SIO_ERR_FRAME, SIO_ERR_OVERRUN, SIO_ERR_PARITY, SIO_ERR_BREAK, from the
// port's error counters where it keeps them (a pseudo terminal keeps none: no flags).
enum : uint32_t { SIO_ERR_FRAME = 1, SIO_ERR_OVERRUN = 2, SIO_ERR_PARITY = 4, SIO_ERR_BREAK = 8 };
int sio_comm_status(int32_t port, uint32_t* errors, int32_t* waiting);
// Discards input until the line has been quiet for 100 ms; the read time-out is put back.
// 0 when the line is quiet, 1 on failure.
int sio_clear_buffer(int32_t port);

// Drops DTR, discards both queues and closes; the handle becomes -1. 0, ERR_CANT_CLOSE_SERIAL,
// or ERR_SERIAL_NOT_OPEN when it is already -1.
[[nodiscard]] int sio_close(int32_t* port);

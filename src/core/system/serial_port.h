// Serial (COM) ports on termios: open by COM name, configure from a settings text, send and read
// with the time-outs the instrument protocols expect. Handles are file descriptors (-1 none).
#pragma once
#include <cstddef>
#include <cstdint>

// Where a COM name leads: "COM3" opens /dev/ttyS2 unless a device was set for port 3 (pseudo
// terminals in tests, USB adapters on a bench). A null path restores the default.
void sio_set_device(int port_number, const char* path);

// Opens "COM1".."COM9" (any case) for reading and writing. 0, ERR_CANT_OPEN_SERIAL (the handle
// is then -1) or ERR_CANT_SET_SERIAL.
[[nodiscard]] int sio_open(const char* name, int32_t* port);

// Applies "baud,data bits,parity,stop bits" (trailing fields optional; parity 0 none, 1 odd,
// 2 even; stop 1, 1.5 or 2). Null or a file-mode text ("r", "w+", ...) gives 9600,8,0,1. Reads
// time out 100 ms between bytes and 2000 ms in all; writes after 1000 ms.
[[nodiscard]] int sio_configure(int32_t port, const char* settings);

// 0 when every byte was written and has left the output queue, else 1.
int sio_send_data(int32_t port, const void* bytes, size_t count, size_t* written);

// 0 when all count bytes arrived within the time-outs, else 1 (with what did arrive).
int sio_read_data(int32_t port, void* buffer, size_t count, size_t* got);

// Drops DTR, discards unread input and closes; the handle becomes -1. 0, ERR_CANT_CLOSE_SERIAL,
// or ERR_SERIAL_NOT_OPEN when it is already -1.
[[nodiscard]] int sio_close(int32_t* port);

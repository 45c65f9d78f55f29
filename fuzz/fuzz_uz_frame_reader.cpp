// The instrument board link's frame reader and writer over arbitrary bytes from the board's end
// of a pseudo terminal. Byte 0 picks the board type and the response kind; the rest is what the
// board sends. Waits take no time, so an input that stops early ends as a time-out.
#include <cstdint>

#include "core/sys_info.h"
#include "core/system/serial_port.h"
#include "fuzz_pty_pair.h"
#include "instrument/board_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_pty::Pair pair([](const char* name, int32_t* slave) {
    return sio_open(name, slave) != 0 || sio_configure(*slave, "38400,8,0,1") != 0 ? -1 : 0;
  });
  if (pair.slave < 0 || size < 1 || size > 3000) return 0;
  static const int kBoards[4] = {1, 3, 6, 7};
  sysInfo& si = sysInfoTable[0];
  si.board_type = kBoards[data[0] & 3];
  si.handles[kSiInstrCommPort] = uint64_t(uint32_t(pair.slave));
  const int kind = (data[0] >> 2) % 4;  // 0: a whole command exchange through the writer
  (void)sio_clear_buffer(pair.slave);
  const size_t sent = pair.send(data + 1, size - 1);
  fuzz_pty::settle(pair, data + 1, sent);
  uint8_t buf[128];
  int length = 0;
  if (kind == 0) {
    uint8_t msg[128] = {2, uint8_t(data[0] >> 4)};
    (void)ur_writeUZ(&si.handles[kSiInstrCommPort], 2, msg, (data[0] >> 3) & 1, 0);
  } else {
    for (int i = 0; i < 4; ++i)
      if (ur_readUZ(&si.handles[kSiInstrCommPort], buf, kind, &length) != 0) break;
  }
  fuzz_pty::drain(pair);
  si.handles[kSiInstrCommPort] = kClosedHandle;
  return 0;
}

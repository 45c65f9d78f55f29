// The shared-memory frame buffer, read by another process: a Python reader maps the buffer,
// waits for the event and checks the header and the image.
#include "core/system/shared_frame_buffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace shared_frame_buffer_test {

namespace {

std::string unique_base() { return "VCamTest" + std::to_string(getpid()); }

TEST(SharedFrameBuffer, HeaderRowsAndPermissions) {
  std::string base = unique_base();
  smFrameBuf b;
  ASSERT_EQ(smfb_open(&b, base.c_str(), 640, 480, false), 1);
  EXPECT_EQ(std::string(b.name), "vcamtest" + std::to_string(getpid()));
  uint32_t h[4];
  std::memcpy(h, b.view, 16);
  EXPECT_EQ(h[0], 0xAC00B00Fu);
  EXPECT_EQ(h[1], 640u * 480 + 16);
  EXPECT_EQ(h[2], 640u);
  EXPECT_EQ(h[3], 480u);
  struct stat st;
  ASSERT_EQ(stat(("/dev/shm/" + std::string(b.name) + "_buffer").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // a smaller image fills the first bytes of the first rows; a wider one is cut
  std::vector<uint8_t> small(320 * 240, 7), wide(800 * 2, 9);
  ASSERT_EQ(smfb_write(&b, small.data(), 320, 240), 1);
  EXPECT_EQ(b.view[16 + 239 * 640 + 319], 7);
  EXPECT_EQ(b.view[16 + 239 * 640 + 320], 0);
  EXPECT_EQ(b.view[16 + 240 * 640], 0);
  ASSERT_EQ(smfb_write(&b, wide.data(), 800, 2), 1);
  EXPECT_EQ(b.view[16 + 640 + 639], 9);
  smfb_close(&b);
  smfb_unlink(base.c_str());
  EXPECT_EQ(smfb_write(&b, small.data(), 320, 240), 0);  // closed
}

// Each row of an image of another size lands in its own row: the source advances by its own row
// length, the buffer by its; rows and bytes beyond the smaller of the two are left alone. Opening
// a buffer that still held an image gives a clear one and signals the event.
TEST(SharedFrameBuffer, RowsOfAnotherSizeAndOpeningAgain) {
  const std::string base = unique_base() + "r";
  smFrameBuf b;
  ASSERT_EQ(smfb_create(&b, base.c_str(), 8, 4, false), 1);
  struct Case {
    int32_t row_bytes, rows;
  } cases[] = {{11, 5}, {5, 3}, {8, 4}, {8, 2}, {3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row_bytes << " x " << c.rows);
    std::vector<uint8_t> before(b.view + 16, b.view + 16 + 32), src(size_t(c.row_bytes * c.rows));
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(100 + i + c.row_bytes);
    ASSERT_EQ(smfb_write(&b, src.data(), c.row_bytes, c.rows), 1);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 8; ++k) {
        const uint8_t want = r < c.rows && k < c.row_bytes ? src[size_t(r * c.row_bytes + k)] : before[size_t(r * 8 + k)];
        EXPECT_EQ(b.view[16 + r * 8 + k], want) << r << "," << k;
      }
  }
  smfb_close(&b);
  ASSERT_EQ(smfb_open(&b, base.c_str(), 8, 4, false), 1);
  EXPECT_EQ(std::vector<uint8_t>(b.view + 16, b.view + 48), std::vector<uint8_t>(32, 0));
  int value = 0;
  ASSERT_EQ(sem_getvalue(b.event, &value), 0);
  EXPECT_GE(value, 1);
  smfb_close(&b);
  smfb_unlink(base.c_str());
  EXPECT_EQ(smfb_signal(&b, 1), 0);  // closed
}

TEST(SharedFrameBuffer, ReadByAnotherProcess) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "/usr/bin/python3 is missing";
  std::string base = unique_base() + "p";
  smFrameBuf b;
  ASSERT_EQ(smfb_create(&b, base.c_str(), 16, 4, false), 1);
  std::vector<uint8_t> img(64);
  for (int i = 0; i < 64; ++i) img[size_t(i)] = uint8_t(i * 3);
  ASSERT_EQ(smfb_write(&b, img.data(), 16, 4), 1);
  ASSERT_EQ(smfb_signal(&b, 1), 1);
  TempDir dir;
  std::string script =
      "import ctypes, mmap, struct, sys, time\n"
      "name=sys.argv[1]\n"
      "libc=ctypes.CDLL('libc.so.6', use_errno=True)\n"
      "libc.sem_open.restype=ctypes.c_void_p\n"
      "libc.sem_open.argtypes=[ctypes.c_char_p, ctypes.c_int]\n"
      "ev=libc.sem_open(('/'+name+'_event').encode(), 0)\n"
      "assert ev, 'no event'\n"
      "class TS(ctypes.Structure): _fields_=[('s',ctypes.c_long),('ns',ctypes.c_long)]\n"
      "t=TS(int(time.time())+2, 0)\n"
      "libc.sem_timedwait.argtypes=[ctypes.c_void_p, ctypes.POINTER(TS)]\n"
      "assert libc.sem_timedwait(ev, ctypes.byref(t))==0, 'event not signalled'\n"
      "with open('/dev/shm/'+name+'_buffer','rb') as f:\n"
      "  m=mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)\n"
      "  magic,total,row,rows=struct.unpack('<4I', m[:16])\n"
      "  assert (magic,total,row,rows)==(0xAC00B00F,80,16,4), (hex(magic),total,row,rows)\n"
      "  assert bytes(m[16:80])==bytes((i*3)&255 for i in range(64))\n"
      "print('ok')\n";
  TempDir::write(dir / "reader.py", script);
  std::string cmd = "/usr/bin/python3 " + (dir / "reader.py") + " " + b.name + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char out[2048] = "";
  size_t n = std::fread(out, 1, sizeof out - 1, p);
  out[n] = 0;
  pclose(p);
  EXPECT_STREQ(out, "ok\n");
  smfb_close(&b);
  smfb_unlink(base.c_str());
}

}  // namespace

}  // namespace shared_frame_buffer_test

/*
 * Shares one image between processes through a shared-memory object, with one named semaphore as
 * its mutex and another as a "new image" flag. The maker calls smfb_create, or smfb_open to have a
 * zeroed image announced as well; the other side calls smfb_attach, which takes the geometry from
 * the 16-byte header. smfb_read and smfb_write move the bytes after that header under the mutex
 * but leave the event alone, so a writer calls smfb_signal afterwards. smfb_close gives up one
 * side's handles, while the names last until smfb_unlink.
 */
#include "core/system/shared_frame_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Only the base is lower-cased, so spellings that differ in case reach the same objects: "Cam"
// with "_mutex" gives "/cam_mutex".
std::string object_name(const char* base, const char* suffix) {
  std::string n = "/";
  for (const char* p = base; *p; ++p) n += char(std::tolower(static_cast<unsigned char>(*p)));
  return n + suffix;
}

// sem_timedwait takes an absolute real-time deadline, so a wait broken by a signal resumes without
// growing longer.
bool timed_wait(sem_t* s, int ms) {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  t.tv_sec += ms / 1000;
  t.tv_nsec += long(ms % 1000) * 1000000;
  // A tv_nsec of a full second or more would be refused as invalid. Waiting 1500 ms from 0.7 s
  // gives 1.2e9 ns, which carries to 2 s and 0.2e9 ns.
  if (t.tv_nsec >= 1000000000) t.tv_sec += 1, t.tv_nsec -= 1000000000;
  while (sem_timedwait(s, &t) != 0)
    if (errno != EINTR) return false;
  return true;
}

void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

// Zeroing the record first lets each failure below hand it to smfb_close, which skips what was not
// made yet. The record must not hold open handles on entry, as they would be overwritten.
int smfb_create(smFrameBuf* b, const char* base, int32_t row_bytes, int32_t rows, bool manual) {
  std::memset(b, 0, sizeof *b);
  if (!base || row_bytes <= 0 || rows <= 0) return 0;
  b->row_bytes = row_bytes;
  b->rows = rows;
  b->manual_reset = manual;
  std::string lower = object_name(base, "").substr(1);
  b->name = strdup(lower.c_str());
  std::string m = object_name(base, "_mutex"), f = object_name(base, "_buffer"),
              e = object_name(base, "_event");
  // Objects left by a program that ended without its clean-up go (a mutex it held would stay
  // taken); the new ones are made exclusively, so none someone else prepared is taken over.
  sem_unlink(m.c_str());
  sem_unlink(e.c_str());
  // A count of 1 means free: timed_wait takes it to 0 and sem_post gives it back.
  b->mutex = sem_open(m.c_str(), O_CREAT | O_EXCL, 0600, 1);
  if (b->mutex == SEM_FAILED) {
    // SEM_FAILED is not null, and smfb_close would try to close it.
    b->mutex = nullptr;
    std::printf("Unable to create mutex: %s\n", m.c_str() + 1);
    smfb_close(b);
    return 0;
  }
  // The header's 16 bytes come on top of the image: 480 rows of 640 bytes need 307216. The factors
  // are widened before multiplying, as the product may exceed 32 bits.
  b->view_bytes = size_t(rows) * size_t(row_bytes) + 16;
  shm_unlink(f.c_str());
  int fd = shm_open(f.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 || ftruncate(fd, off_t(b->view_bytes)) != 0) {
    if (fd >= 0) close(fd);
    std::printf("Unable to open shared memory: %s\n", f.c_str() + 1);
    smfb_close(b);
    return 0;
  }
  void* view = mmap(nullptr, b->view_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping stays valid without the descriptor.
  close(fd);
  if (view == MAP_FAILED) {
    std::printf("Unable to view shared memory: %s\n", f.c_str() + 1);
    smfb_close(b);
    return 0;
  }
  b->view = static_cast<uint8_t*>(view);
  // A count of 0 is an event not yet set.
  b->event = sem_open(e.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (b->event == SEM_FAILED) {
    b->event = nullptr;
    std::printf("Unable to create event: %s\n", e.c_str() + 1);
    smfb_close(b);
    return 0;
  }
  // Header layout in host byte order: magic, total bytes, row bytes, rows. smfb_attach depends on
  // these offsets.
  store32(b->view, kSmfbMagic);
  store32(b->view + 4, uint32_t(b->view_bytes));
  store32(b->view + 8, uint32_t(row_bytes));
  store32(b->view + 12, uint32_t(rows));
  std::memset(b->view + 16, 0, b->view_bytes - 16);
  return 1;
}

int smfb_open(smFrameBuf* b, const char* base, int32_t row_bytes, int32_t rows, bool manual) {
  if (!smfb_create(b, base, row_bytes, rows, manual)) return 0;
  std::string zero(size_t(row_bytes) * size_t(rows), '\0');
  // Signalling after the write means that whoever waits on the event finds a complete blank image.
  if (!smfb_write(b, zero.data(), row_bytes, rows) || !smfb_signal(b, 1)) {
    smfb_close(b);
    return 0;
  }
  return 1;
}

int smfb_attach(smFrameBuf* b, const char* base) {
  std::memset(b, 0, sizeof *b);
  if (!base) return 0;
  b->name = strdup(object_name(base, "").substr(1).c_str());
  std::string m = object_name(base, "_mutex"), f = object_name(base, "_buffer"), e = object_name(base, "_event");
  b->mutex = sem_open(m.c_str(), 0);
  b->event = sem_open(e.c_str(), 0);
  // Both results are made null before the joint test, so that smfb_close closes just the one that
  // did open.
  if (b->mutex == SEM_FAILED) b->mutex = nullptr;
  if (b->event == SEM_FAILED) b->event = nullptr;
  int fd = shm_open(f.c_str(), O_RDWR | O_CLOEXEC, 0);
  struct stat st{};
  if (!b->mutex || !b->event || fd < 0 || fstat(fd, &st) != 0 || st.st_size < 16) {
    if (fd >= 0) close(fd);
    smfb_close(b);
    return 0;
  }
  void* view = mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (view == MAP_FAILED) return smfb_close(b), 0;
  b->view = static_cast<uint8_t*>(view);
  // The length comes from the object itself, not from its header, because munmap needs the mapped
  // size and the header is checked against it.
  b->view_bytes = size_t(st.st_size);
  uint32_t head[4];
  std::memcpy(head, b->view, 16);
  b->row_bytes = int32_t(head[2]);
  b->rows = int32_t(head[3]);
  // Sizes of 2^31 and above turn negative and are refused. The object may be larger than the image
  // needs but not smaller, since smfb_read and smfb_write rely on these fields without checking
  // again.
  if (head[0] != kSmfbMagic || b->row_bytes <= 0 || b->rows <= 0 ||
      size_t(b->row_bytes) * size_t(b->rows) + 16 > b->view_bytes)
    return smfb_close(b), 0;
  return 1;
}

// dst must hold rows * row_bytes bytes; it is left untouched when the answer is 0.
int smfb_read(smFrameBuf* b, void* dst) {
  if (!b || !b->mutex || !b->view || !dst) return 0;
  if (!timed_wait(b->mutex, kSmfbWaitMs)) return 0;
  std::memcpy(dst, b->view + 16, size_t(b->rows) * size_t(b->row_bytes));
  sem_post(b->mutex);
  return 1;
}

int smfb_write(smFrameBuf* b, const void* src, int32_t src_row_bytes, int32_t src_rows) {
  if (!b || !b->mutex || !b->view || !src) return 0;
  // The other side may hold the mutex; a writer that cannot get it in time gives up.
  if (!timed_wait(b->mutex, kSmfbWaitMs)) return 0;
  uint8_t* dst = b->view + 16;
  auto* s = static_cast<const uint8_t*>(src);
  if (src_row_bytes == b->row_bytes && src_rows == b->rows) {
    std::memcpy(dst, s, size_t(b->rows) * size_t(b->row_bytes));
  } else {
    // With differing geometry only the common top left part is copied, each side stepping by its
    // own row length. A source of 400 rows of 800 bytes put into 480 rows of 640 fills 640 bytes
    // in 400 rows; the last 80 rows keep their old content.
    int32_t rows = src_rows < b->rows ? src_rows : b->rows;
    size_t n = size_t(src_row_bytes < b->row_bytes ? src_row_bytes : b->row_bytes);
    for (int32_t r = 0; r < rows; ++r)
      std::memcpy(dst + size_t(r) * size_t(b->row_bytes), s + size_t(r) * size_t(src_row_bytes), n);
  }
  sem_post(b->mutex);
  return 1;
}

int smfb_signal(smFrameBuf* b, int flag) {
  if (!b || !b->event) return 0;
  int value = 0;
  if (flag) {
    // an event is set or not: posting a set event again leaves it set once
    if (sem_getvalue(b->event, &value) == 0 && value > 0) return 1;
    return sem_post(b->event) == 0;
  }
  // Clearing takes counts until none is left, so the event ends unset even if it was posted more
  // than once.
  while (sem_trywait(b->event) == 0) {
  }
  return 1;
}

// Works on a partly built record and, thanks to the final zeroing, on one already closed.
int smfb_close(smFrameBuf* b) {
  free(b->name);
  if (b->view) munmap(b->view, b->view_bytes);
  if (b->mutex) sem_close(b->mutex);
  if (b->event) sem_close(b->event);
  std::memset(b, 0, sizeof *b);
  return 1;
}

// Only the names go: a process that still has the objects open keeps using them until it closes
// them.
void smfb_unlink(const char* base) {
  shm_unlink(object_name(base, "_buffer").c_str());
  sem_unlink(object_name(base, "_mutex").c_str());
  sem_unlink(object_name(base, "_event").c_str());
}

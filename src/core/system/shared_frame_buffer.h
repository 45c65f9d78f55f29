// A named shared-memory frame buffer through which the program acts as a camera for an outside
// vision program: a header and one image, a mutex guarding the image and an event telling that
// a new image is ready. The objects are POSIX shared memory and named semaphores, created 0600
// (the user's own), named "/<base>_buffer", "/<base>_mutex" and "/<base>_event".
#pragma once
#include <semaphore.h>

#include <cstddef>
#include <cstdint>

constexpr uint32_t kSmfbMagic = 0xAC00B00F;
constexpr int kSmfbWaitMs = 2000;  // the longest wait for the mutex held by the other side

struct smFrameBuf {
  char* name;  // lower-cased base name
  int32_t row_bytes, rows;
  sem_t* mutex;
  sem_t* event;
  uint8_t* view;
  size_t view_bytes;
  bool manual_reset;
};

int smfb_create(smFrameBuf* b, const char* base, int32_t row_bytes, int32_t rows, bool manual);
int smfb_open(smFrameBuf* b, const char* base, int32_t row_bytes, int32_t rows, bool manual);
// The other side's view of a buffer someone made: its size from the header. 1, or 0 when the
// objects are not there or the header is not a frame buffer's.
int smfb_attach(smFrameBuf* b, const char* base);
// Copies the image out under the mutex (row_bytes x rows bytes); 1, or 0 as smfb_write.
int smfb_read(smFrameBuf* b, void* dst);
// 1, or 0 for a closed record or when the mutex could not be had within kSmfbWaitMs.
int smfb_write(smFrameBuf* b, const void* src, int32_t src_row_bytes, int32_t src_rows);
int smfb_signal(smFrameBuf* b, int flag);
int smfb_close(smFrameBuf* b);
// Removes the named objects of a base name (the last user's clean-up).
void smfb_unlink(const char* base);

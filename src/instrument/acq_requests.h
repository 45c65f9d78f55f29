// The request records of the acquisition device library, byte for byte as the library reads them
// (little-endian words, 64-bit pointers): the program fills them, the library (a loaded module,
// the simulated one here) reads them. Header only, so that both sides share one layout.
#pragma once
#include <cstddef>
#include <cstdint>

// The commands of AcquireStart and ReadDevice.
enum : int32_t {
  kAcqGrabFrames = 1,    // AcquireStart: grab `count` frames into the board's buffers
  kAcqContinuous = 2,    // AcquireStart: run live; ReadDevice: the current frame
  kAcqReadFrame = 3,     // ReadDevice: frame `frame` of the last grab
  kAcqOnBoard = 4,       // AcquireStart: on-board processing with the parameter in `count`
  kAcqOnBoardQueue = 5,     // ReadDevice: the on-board frame queue, q planes of the window (bytes)
  kAcqOnBoardPeaks = 6,     // ReadDevice: the on-board peak frame numbers (16-bit)
  kAcqOnBoardContrast = 7,  // ReadDevice: the on-board contrasts (16-bit)
};

// The on-board processing parameter of a scan: the frame count in the low 16 bits, the queue
// size in the high 16 bits. The device keeps, per pixel of the window, the frame of the largest
// rise against the frame two before, that rise, and in queue slot k mod q frame k for the frames
// from half a queue before the peak (exclusive) to half a queue after it.
constexpr int32_t kAcqOnBoardMaxFrames = 0xFFFF;
constexpr int32_t acq_onboard_parameter(int32_t frames, int32_t queue_size) {
  return int32_t((uint32_t(queue_size) << 16) | uint32_t(frames));
}

struct acqStartRequest {
  int32_t command;   // kAcqGrabFrames, kAcqContinuous or kAcqOnBoard
  int32_t reserved;
  int32_t count;     // frames (grab) or the on-board parameter
  int32_t flag;
  int32_t x, y, width, height;
};
static_assert(sizeof(acqStartRequest) == 32);
static_assert(offsetof(acqStartRequest, command) == 0 && offsetof(acqStartRequest, count) == 8);

struct acqReadRequest {
  int32_t command;   // kAcqContinuous, kAcqReadFrame, 5-7 on-board results
  int32_t reserved;
  int32_t frame;
  int32_t timeout_ms;
  int32_t x, y, width, height;  // the window, in delivered pixels
  uint8_t unused32[24];
  int32_t one;       // always 1
  int32_t unused60;
  void* dest;        // rows `width` pixels apart
};
static_assert(sizeof(acqReadRequest) == 72 && sizeof(void*) == 8);
static_assert(offsetof(acqReadRequest, frame) == 8 && offsetof(acqReadRequest, timeout_ms) == 12 &&
              offsetof(acqReadRequest, x) == 16 && offsetof(acqReadRequest, y) == 20 &&
              offsetof(acqReadRequest, width) == 24 && offsetof(acqReadRequest, height) == 28 &&
              offsetof(acqReadRequest, one) == 56 && offsetof(acqReadRequest, dest) == 64);

// An overlay graphics command, passed on as it is.
struct acqGraphicsCommand {
  uint8_t bytes[80];
};

// The AVI movie writer: uncompressed device-independent frames appended one by one to a single
// video stream. The first frame fixes the stream's size and depth; the file takes its place
// only when it is finished, so a failed movie never leaves a half-written file.
#pragma once
#include <cstdint>

#include "core/fs/replacing_file.h"

// One frame: device-independent bits, rows bottom-up, each row padded to 4 bytes; 16, 24 or 32
// bits per pixel (lower depths need a colour table that the stream format has no room for).
struct AviBitmap {
  int32_t width, height;
  int16_t bitsPerPixel;
  const uint8_t* bits;
};

class CAviFile {
 public:
  CAviFile() = default;
  ~CAviFile() { close(); }
  CAviFile(const CAviFile&) = delete;
  CAviFile& operator=(const CAviFile&) = delete;

  // Each answers 0 or a system error number; a failure closes the writer.
  int open(const char* path, uint32_t frames_per_second);
  int addFrame(const AviBitmap& bitmap);
  // Finishes the file (header, index) and puts it in place; 0 or the error.
  int finish();
  // Gives up: the file is not put in place.
  void close();
  int32_t frameIndex() const { return frameIndex_; }

 private:
  int fail(int error);
  int writeHeaders(bool with_stream);

  ReplacingFile file_;
  bool open_ = false;
  uint32_t framesPerSecond_ = 1;
  int32_t frameIndex_ = -1;
  int32_t width_ = 0, height_ = 0;
  int16_t bitsPerPixel_ = 0;
  uint32_t imageSize_ = 0;
  uint8_t* index_ = nullptr;  // 16 bytes per frame
  uint32_t indexCapacity_ = 0;
};

[[nodiscard]] int dyn_avi_start_create(CAviFile** writer, const char* path, uint32_t frames_per_second);
[[nodiscard]] int dyn_avi_add_bitmap(CAviFile* writer, const AviBitmap* bitmap);
[[nodiscard]] int dyn_avi_end_create(CAviFile* writer);
// The system's description of an error number, through tb_printf.
void dyn_avi_print_error(int error);

// The AVI movie writer: uncompressed device-independent frames appended one by one to a single
// video stream. The first frame fixes the stream's size and depth; the file takes its place
// only when it is finished, so a failed movie never leaves a half-written file.
//
// The file is a plain AVI with one index, whose sizes and offsets are 32-bit and which outside
// readers take only up to 1 GiB: a movie never grows past kMaxFileBytes. A frame that does not fit
// even in an empty movie is refused (EFBIG, no file); a frame that would take the movie past the
// limit ends it instead: the frames before it are finished into a valid file, put in place, and
// the frame is answered with EFBIG.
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

  static constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;
  // A smaller limit than kMaxFileBytes (tests show the end of a movie with it; larger values are
  // cut to kMaxFileBytes).
  void limitFileBytes(uint64_t bytes) { limit_ = bytes < kMaxFileBytes ? bytes : kMaxFileBytes; }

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
  uint64_t limit_ = kMaxFileBytes;
};

[[nodiscard]] int dyn_avi_start_create(CAviFile** writer, const char* path, uint32_t frames_per_second);
[[nodiscard]] int dyn_avi_add_bitmap(CAviFile* writer, const AviBitmap* bitmap);
[[nodiscard]] int dyn_avi_end_create(CAviFile* writer);
// The system's description of an error number, through tb_printf.
void dyn_avi_print_error(int error);

#include "files/movies/avi_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/text/byte_order.h"
#include "core/errors.h"
#include "core/hooks.h"

namespace {

// File layout: RIFF "AVI " { LIST hdrl { avih, LIST strl { strh, strf } }, LIST movi {...},
// idx1 }. With a stream the headers take 224 bytes before the first frame chunk.
constexpr uint32_t kHeadersWithStream = 224;
constexpr uint32_t kHeadersNoStream = 100;
constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyframe = 0x10;

void fourcc(uint8_t* p, const char* cc) { std::memcpy(p, cc, 4); }

uint64_t row_bytes(int32_t width, int bpp) { return ((uint64_t(width) * uint64_t(bpp) + 31) / 32) * 4; }

// A value for a 32-bit header field that only advises readers (rates, buffer sizes).
uint32_t at_most_32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v); }

}  // namespace

int CAviFile::fail(int error) {
  close();
  return error ? error : EIO;
}

void CAviFile::close() {
  if (open_) file_.abandon();
  open_ = false;
  frameIndex_ = -1;
  dm_free(index_);
  index_ = nullptr;
  indexCapacity_ = 0;
}

int CAviFile::open(const char* path, uint32_t frames_per_second) {
  close();
  if (!path || frames_per_second == 0) return EINVAL;
  if (file_.open(path)) return file_.error() ? file_.error() : EACCES;
  open_ = true;
  framesPerSecond_ = frames_per_second;
  frameIndex_ = 0;
  // room for the headers; they are written when the movie is finished
  uint8_t zero[kHeadersWithStream] = {};
  if (std::fwrite(zero, 1, sizeof zero, file_.file()) != sizeof zero) return fail(errno);
  return 0;
}

int CAviFile::addFrame(const AviBitmap& b) {
  if (!open_) return EBADF;
  if (!b.bits || b.width <= 0 || b.height <= 0 || b.width > 32768 || b.height > 32768 ||
      (b.bitsPerPixel != 16 && b.bitsPerPixel != 24 && b.bitsPerPixel != 32))
    return fail(EINVAL);
  const uint64_t image = row_bytes(b.width, b.bitsPerPixel) * uint64_t(b.height);
  // What the frame adds to the file: its chunk (padded to an even size) and its index entry.
  const uint64_t cost = 8 + image + (image & 1) + 16;
  if (frameIndex_ == 0) {
    if (kHeadersWithStream + cost + 8 > limit_) return fail(EFBIG);
    width_ = b.width, height_ = b.height, bitsPerPixel_ = b.bitsPerPixel;
    imageSize_ = uint32_t(image);
  } else if (b.width != width_ || b.height != height_ || b.bitsPerPixel != bitsPerPixel_) {
    return fail(EINVAL);
  }
  FILE* f = file_.file();
  long pos = std::ftell(f);
  if (pos < 0) return fail(errno);
  if (uint64_t(pos) + uint64_t(frameIndex_) * 16 + 8 + cost > limit_) {
    int e = finish();
    return e ? e : EFBIG;
  }
  if (uint32_t(frameIndex_) >= indexCapacity_) {
    uint32_t cap = indexCapacity_ ? indexCapacity_ * 2 : 64;
    auto* grown = static_cast<uint8_t*>(dm_realloc(index_, size_t(cap) * 16));
    if (!grown) return fail(ENOMEM);
    index_ = grown;
    indexCapacity_ = cap;
  }
  uint8_t head[8];
  fourcc(head, "00db");
  u_store_le32(head + 4, imageSize_);
  if (std::fwrite(head, 1, 8, f) != 8 || std::fwrite(b.bits, 1, imageSize_, f) != imageSize_ ||
      ((imageSize_ & 1) && std::fputc(0, f) == EOF))
    return fail(errno);
  uint8_t* e = index_ + size_t(frameIndex_) * 16;
  fourcc(e, "00db");
  u_store_le32(e + 4, kAviifKeyframe);
  u_store_le32(e + 8, uint32_t(pos) - (kHeadersWithStream - 4));  // from the "movi" four-cc
  u_store_le32(e + 12, imageSize_);
  ++frameIndex_;
  return 0;
}

int CAviFile::writeHeaders(bool with_stream) {
  FILE* f = file_.file();
  uint32_t frames = uint32_t(frameIndex_);
  uint32_t headers = with_stream ? kHeadersWithStream : kHeadersNoStream;
  uint32_t movi_data = 0;
  if (with_stream) movi_data = frames * (8 + imageSize_ + (imageSize_ & 1));
  uint32_t riff_size = headers - 8 + movi_data + 8 + frames * 16;
  uint8_t h[kHeadersWithStream] = {};
  fourcc(h, "RIFF");
  u_store_le32(h + 4, riff_size);
  fourcc(h + 8, "AVI ");
  fourcc(h + 12, "LIST");
  u_store_le32(h + 16, with_stream ? 192 : 68);
  fourcc(h + 20, "hdrl");
  fourcc(h + 24, "avih");
  u_store_le32(h + 28, 56);
  uint8_t* a = h + 32;
  u_store_le32(a + 0, 1000000 / framesPerSecond_);
  u_store_le32(a + 4, at_most_32(uint64_t(imageSize_) * framesPerSecond_));
  u_store_le32(a + 12, kAvifHasIndex);
  u_store_le32(a + 16, frames);
  u_store_le32(a + 24, with_stream ? 1 : 0);
  u_store_le32(a + 28, at_most_32(uint64_t(width_) * uint64_t(height_) * 4));
  u_store_le32(a + 32, uint32_t(width_));
  u_store_le32(a + 36, uint32_t(height_));
  uint8_t* p = h + 88;
  if (with_stream) {
    fourcc(p, "LIST");
    u_store_le32(p + 4, 116);
    fourcc(p + 8, "strl");
    fourcc(p + 12, "strh");
    u_store_le32(p + 16, 56);
    uint8_t* s = p + 20;
    fourcc(s, "vids");
    fourcc(s + 4, "DIB ");
    u_store_le32(s + 20, 1);                  // scale
    u_store_le32(s + 24, framesPerSecond_);   // rate
    u_store_le32(s + 32, frames);             // length
    u_store_le32(s + 36, at_most_32(uint64_t(width_) * uint64_t(height_) * 4));
    u_store_le32(s + 40, 0xFFFFFFFFu);        // default quality
    u_store_le16(s + 52, uint32_t(width_));   // rcFrame right
    u_store_le16(s + 54, uint32_t(height_));  // rcFrame bottom
    fourcc(p + 76, "strf");
    u_store_le32(p + 80, 40);
    uint8_t* bi = p + 84;
    u_store_le32(bi, 40);
    u_store_le32(bi + 4, uint32_t(width_));
    u_store_le32(bi + 8, uint32_t(height_));
    u_store_le16(bi + 12, 1);
    u_store_le16(bi + 14, uint32_t(bitsPerPixel_));
    u_store_le32(bi + 20, imageSize_);
    p += 124;
  }
  fourcc(p, "LIST");
  u_store_le32(p + 4, 4 + movi_data);
  fourcc(p + 8, "movi");
  if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(h, 1, headers, f) != headers) return errno;
  return 0;
}

int CAviFile::finish() {
  if (!open_) return EBADF;
  FILE* f = file_.file();
  bool with_stream = frameIndex_ > 0;
  uint8_t head[8];
  fourcc(head, "idx1");
  u_store_le32(head + 4, uint32_t(frameIndex_) * 16);
  if (!with_stream) {
    // no frame: no stream, and the headers are the shorter form
    if (std::fseek(f, long(kHeadersNoStream), SEEK_SET) != 0) return fail(errno);
  }
  if (std::fwrite(head, 1, 8, f) != 8 ||
      (frameIndex_ > 0 && std::fwrite(index_, 16, size_t(frameIndex_), f) != size_t(frameIndex_)))
    return fail(errno);
  long end = std::ftell(f);
  if (int e = writeHeaders(with_stream)) return fail(e);
  if (std::fflush(f) != 0 || ftruncate(fileno(f), end) != 0) return fail(errno);
  int e = file_.commit(true);
  open_ = false;
  close();
  return e ? (file_.error() ? file_.error() : EIO) : 0;
}

void dyn_avi_print_error(int error) {
  const char* text = error > 0 ? std::strerror(error) : nullptr;
  if (text && std::strncmp(text, "Unknown error", 13) != 0) tb_printf("%s\n", text);
  else tb_printf("Could not find a description for error # %#x.\n", unsigned(error));
}

int dyn_avi_start_create(CAviFile** writer, const char* path, uint32_t frames_per_second) {
  *writer = nullptr;
  auto* w = new (std::nothrow) CAviFile;
  if (!w) return tb_printf("dyn_avi_start_create: Failed to create CAviFile\n"), ERR_NO_MEM;
  if (int e = w->open(path, frames_per_second)) {
    delete w;
    tb_printf("dyn_avi_start_create: Failed to create \"%s\"\n", path ? path : "");
    dyn_avi_print_error(e);
    return ERR_MOVIE_OPERATION_FAILED;
  }
  *writer = w;
  return 0;
}

int dyn_avi_add_bitmap(CAviFile* writer, const AviBitmap* bitmap) {
  if (!writer || !bitmap) return ERR_INVALID_PARAM;
  if (int e = writer->addFrame(*bitmap)) {
    tb_printf("dyn_avi_add_bitmap: Failed to add bitmap\n");
    dyn_avi_print_error(e);
    return ERR_MOVIE_OPERATION_FAILED;
  }
  return 0;
}

int dyn_avi_end_create(CAviFile* writer) {
  if (!writer) return ERR_INVALID_PARAM;
  int e = writer->frameIndex() >= 0 ? writer->finish() : 0;
  delete writer;
  if (e) {
    tb_printf("dyn_avi_end_create: Failed to close AVI file\n");
    dyn_avi_print_error(e);
    return ERR_MOVIE_OPERATION_FAILED;
  }
  return 0;
}

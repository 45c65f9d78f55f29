/*
 * Stores one acquisition in a binary file: a header of fixed size, then the frames, mask,
 * pedestal, timing and phase arrays and sensors, back to back. The header gives each block's
 * offset and size, and a size of 0 marks an absent block. The writer validates its input and
 * completes the header before it opens the output. The reader checks the header, fixes the window
 * and its pixel count, and then loads each requested block by seeking to its offset. The block
 * sizes are checked against that window or against a stored element count.
 */
#include "analysis/texture/files/ftpsi_file.h"

#include <bit>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/fs/native_path.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/map/matrix_crop.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/text/byte_order.h"
#include "core/window.h"

// Header fields pass through the byte-order helpers, but samples, floats and doubles are written
// and read as raw memory.
static_assert(std::endian::native == std::endian::little, "data blocks are stored in memory order");

namespace {

// Header offsets. Every field is a 32-bit little-endian integer; the 16-bit values of the records
// are widened into their slots.
enum HeaderOffset : int32_t {
  kMagic = 0,
  kFormat = 4,
  kHeaderSize = 8,
  kSwType = 12,
  kSwDate = 16,
  kSwMajor = 48,
  kSwMinor = 52,
  kSwBug = 56,
  kWinX = 140,
  kWinY = 144,
  kWinWidth = 148,
  kWinHeight = 152,
  kFramesOffset = 236,
  kFramesSize = 240,
  kBuckets = 244,
  kElemSize = 248,
  kElemRes = 252,
  kMaskOffset = 336,
  kMaskSize = 340,
  kMaskBits = 344,
  kPedOffset = 428,
  kPedSize = 432,
  kWmAttr = 976,
};
static_assert(kWmAttr + kWmDataAttrBytes <= kFtpsiHeaderBytes);
// The date field spans 32 bytes, from 16 up to kSwMajor at 48; writing at most 31 keeps a zero at
// its end.
constexpr int32_t kSwDateWritten = 31;
constexpr int32_t kSwDateRead = 29;

// The four arrays and the sensors: offset, size and count at consecutive slots, element size and
// the texts of their diagnostics.
struct ArrayBlock {
  // The slot of the block's offset; the size is 4 bytes further on and the element count 8. For
  // the vsync block these are 516, 520 and 524.
  int32_t offset_at;
  int32_t elem_size;
  const char* size_name;
  const char* pts_name;
  const char* short_read;  // null: a short read prints nothing
};
constexpr ArrayBlock kVsyncBlock{516, 4, "vsync_time_size", "vsync_time_pts", "%s: err reading vsync time\n"};
constexpr ArrayBlock kPhasePerFrBlock{608, 8, "phase_per_fr_size", "phase_per_fr_pts", "%s: err reading phase per frame\n"};
constexpr ArrayBlock kIntenPerFrBlock{700, 8, "inten_per_fr_size", "inten_per_fr_pts", nullptr};
constexpr ArrayBlock kPhaseBlock{792, 8, "phase_size", "phase_pts", "%s: err reading phase\n"};
constexpr ArrayBlock kSensorsBlock{884, 8, "wm_sensors_size", "wm_sensors_pts", "%s: err reading wm_sensors\n"};

constexpr const char* kReader = "ac_ftpsi_read_data_file";

int32_t get32(const uint8_t* h, int32_t at) { return int32_t(u_load_le32(h + at)); }
void put32(uint8_t* h, int32_t at, int32_t v) { u_store_le32(h + at, uint32_t(v)); }

// A null record, one without storage and an empty one all count as absent.
template <typename Ary>
bool has_items(const Ary* a) {
  return a && a->items && a->count > 0;
}

// ---- writing ---------------------------------------------------------------------------------

struct Block {
  // Borrowed from the caller's records or from the writer's two local buffers, which must outlive
  // the write loop.
  const void* data;
  int64_t size;
  int32_t elem_size;
};

// The bytes of the mask over the file window, the bottom window row first.
int mask_bytes(const mask* m, const windowInfo& w, std::vector<uint8_t>* out) {
  std::vector<uint8_t*> rows(size_t(w.height));
  mt_get_mask_rows(m, &w, rows.data());
  out->assign(size_t(wn_area(w)), 0);
  // With a height of 3, file rows 0, 1, 2 come from window rows 2, 1, 0. Reader::mask_block
  // applies the same reversal, so the two must change together.
  for (int32_t k = 0; k < w.height; ++k)
    std::memcpy(out->data() + int64_t(k) * w.width, rows[size_t(w.height - 1 - k)], size_t(w.width));
  return 0;
}

// Packs the file window out of a larger map. Unlike the mask, the rows keep their order.
void pedestal_floats(const floatmat* p, const windowInfo& w, std::vector<float>* out) {
  std::vector<float*> rows(size_t(w.height));
  mt_get_float_rows(p, &w, rows.data());
  out->resize(size_t(wn_area(w)));
  for (int32_t r = 0; r < w.height; ++r)
    std::memcpy(out->data() + int64_t(r) * w.width, rows[size_t(r)], size_t(w.width) * sizeof(float));
}

int write_frames(FILE* f, const fbmat* fr, const windowInfo& w) {
  int64_t row_bytes = int64_t(w.width) * fr->elem_size;
  // One write serves only when all buckets share one block and the stored rectangle is the window
  // itself; otherwise padding or separate storage lies between the rows.
  if (!fr->separate_blocks && wn_compare(&fr->stored, &fr->window) == WN_EQUAL) {
    size_t bytes = size_t(row_bytes * w.height * fr->n_buckets);
    return std::fwrite(fr->matrix, 1, bytes, f) == bytes ? 0 : ERR_CANT_WRITE_FILE;
  }
  std::vector<void*> rows(size_t(w.height));
  for (int b = 0; b < fr->n_buckets; ++b) {
    mt_get_fb_rows(fr, &w, b, rows.data());
    for (void* row : rows)
      if (std::fwrite(row, 1, size_t(row_bytes), f) != size_t(row_bytes)) return ERR_CANT_WRITE_FILE;
  }
  return 0;
}

// ---- reading ---------------------------------------------------------------------------------

struct Reader {
  FILE* f = nullptr;
  // Borrowed: either the caller's header buffer or the one local to ac_ftpsi_read_data_file.
  const uint8_t* h = nullptr;
  int64_t file_size = 0;
  windowInfo w{};
  // Pixels in w. Both must be set before any block is read, since the size checks compare with n.
  int64_t n = 0;

  // Closes the file on every return path of the read function.
  ~Reader() {
    if (f) std::fclose(f);
  }

  // A block of `size` bytes at `offset` must lie wholly inside the file: 134 for an offset that
  // cannot be sought to, 353 for a block running past the end.
  int locate(int32_t offset, int64_t size) const {
    // An offset equal to the file size passes here, but any block with bytes is then refused by
    // the next test. The sum there is 64-bit and cannot wrap.
    if (offset < kFtpsiHeaderBytes || offset > file_size) return ERR_CORRUPT_DATA_FILE;
    if (size < 0 || offset + size > file_size) return ERR_PREMATURE_EOF;
    return std::fseek(f, offset, SEEK_SET) == 0 ? 0 : ERR_CORRUPT_DATA_FILE;
  }

  bool read(void* dst, int64_t bytes) const { return std::fread(dst, 1, size_t(bytes), f) == size_t(bytes); }

  int frames(fbmat* fr) const;
  int mask_block(mask* m) const;
  int pedestal(floatmat* p) const;
  template <typename Ary>
  int array(const ArrayBlock& b, Ary* a) const;
};

int Reader::frames(fbmat* fr) const {
  // The old content goes first, so a file without frames leaves an empty record rather than stale
  // data.
  dm_free_fbmat(fr);
  int32_t size = get32(h, kFramesSize);
  if (size == 0) return 0;
  int32_t buckets = get32(h, kBuckets), elem = get32(h, kElemSize), res = get32(h, kElemRes);
  if (elem <= 0 || elem > 2) {
    tb_printf("%s: elem_size = %d is invalid\n", kReader, elem);
    return ERR_CORRUPT_DATA_FILE;
  }
  // At most 8 for one-byte elements and 16 for two-byte elements.
  if (res <= 0 || res > 8 * elem) {
    tb_printf("%s: elem_res = %d is invalid\n", kReader, res);
    return ERR_CORRUPT_DATA_FILE;
  }
  // The frames must be exactly the buckets of the window; the count is bounded by the file.
  int64_t bytes = int64_t(elem) * n;
  // A 640 x 480 window of two-byte elements has 614400 bytes per bucket, so 5 buckets need a size
  // of exactly 3072000. The upper limit on buckets also keeps the narrowing to int16_t below
  // exact.
  if (buckets <= 0 || buckets > INT16_MAX || size < 0 || int64_t(size) != bytes * buckets)
    return ERR_CORRUPT_DATA_FILE;
  int err = locate(get32(h, kFramesOffset), size);
  if (err) return err;
  // The allocation takes its dimensions from these fields, so they are set before it.
  fr->window = w;
  fr->n_buckets = int16_t(buckets);
  fr->elem_size = elem;
  fr->elem_res = res;
  err = dm_alloc_fbmat(fr);
  if (err) return err;
  // The same test as in write_frames: the file holds window pixels only, so a single read fits
  // only an unpadded, undivided buffer.
  if (!fr->separate_blocks && wn_compare(&fr->stored, &fr->window) == WN_EQUAL)
    return read(fr->matrix, size) ? 0 : ERR_PREMATURE_EOF;
  std::vector<void*> rows(size_t(w.height));
  int64_t row_bytes = int64_t(w.width) * elem;
  for (int b = 0; b < buckets; ++b) {
    mt_get_fb_rows(fr, &w, b, rows.data());
    for (void* row : rows)
      if (!read(row, row_bytes)) return ERR_PREMATURE_EOF;
  }
  // The padding of the stored window holds no pixel of the file: every bucket's is filled.
  return mt_crop_fbmat(fr, &w, buckets);
}

int Reader::mask_block(mask* m) const {
  dm_free_mask(m);
  int32_t size = get32(h, kMaskSize);
  if (size == 0) return 0;
  // The mask takes one byte per pixel, so its size must equal the pixel count.
  if (size != n) {
    tb_printf("%s: mask_size = %d is inconsistent with n_pixels = %d\n", kReader, size, int32_t(n));
    return ERR_CORRUPT_DATA_FILE;
  }
  int err = locate(get32(h, kMaskOffset), size);
  if (err) return err;
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  if (!read(bytes.data(), n)) return ERR_PREMATURE_EOF;
  m->window = w;
  err = dm_alloc_mask(m);
  if (err) return err;
  m->bits = h[kMaskBits];
  // The rows copied below cover the window only; whatever else the buffer holds stays 0.
  std::memset(m->matrix, 0, size_t(m->size));
  std::vector<uint8_t*> rows(size_t(w.height));
  mt_get_mask_rows(m, &w, rows.data());
  for (int32_t k = 0; k < w.height; ++k)
    std::memcpy(rows[size_t(w.height - 1 - k)], bytes.data() + int64_t(k) * w.width, size_t(w.width));
  return 0;
}

int Reader::pedestal(floatmat* p) const {
  dm_free_float(p);
  int32_t size = get32(h, kPedSize);
  if (size == 0) return 0;
  // The division drops a remainder: with 100 pixels, sizes 400 to 403 are accepted, and 400 bytes
  // are read in each case.
  if (size < 0 || size / 4 != n) {
    tb_printf("%s: cam_ped_size = %d is inconsistent with n_pixels = %d\n", kReader, size, int32_t(n));
    return ERR_CORRUPT_DATA_FILE;
  }
  int err = locate(get32(h, kPedOffset), 4 * n);
  if (err == ERR_PREMATURE_EOF) tb_printf("%s: err reading cam ped\n", kReader);
  if (err) return err;
  // The map is allocated for the aligned window, while the file holds w alone.
  windowInfo wide = w;
  wn_align4_x(&wide);
  wn_align4_y(&wide);
  p->window = wide;
  // Zeroed because the rows read below leave the pixels outside w untouched.
  err = dm_alloc_float_zero(p);
  if (err) return err;
  bool ok = true;
  // Only when alignment changed nothing do the file's rows lie end to end in the matrix.
  if (wn_compare(&wide, &w) == WN_EQUAL) {
    ok = read(p->matrix, 4 * n);
  } else {
    std::vector<float*> rows(size_t(w.height));
    mt_get_float_rows(p, &w, rows.data());
    for (int32_t r = 0; ok && r < w.height; ++r) ok = read(rows[size_t(r)], 4 * int64_t(w.width));
  }
  if (!ok) {
    tb_printf("%s: err reading cam ped\n", kReader);
    return ERR_PREMATURE_EOF;
  }
  return 0;
}

// The timing and per-frame arrays take the records' own allocation; the sensor array has none.
int alloc_items(int_ary* a, int32_t count) {
  // Reached with 0 when the stored size is smaller than one element: size 3 with 4-byte elements
  // and a stored count of 0 passes the consistency test and ends here.
  if (count <= 0) return ERR_NO_DATA;
  a->count = count;
  return dm_alloc_int_ary(a);
}
int alloc_items(dbl_ary* a, int32_t count) {
  if (count <= 0) return ERR_NO_DATA;
  a->count = count;
  return dm_alloc_dbl_ary(a);
}
int alloc_items(wm_sensor_ary* a, int32_t count) {
  if (count <= 0) return ERR_NO_DATA;
  // This memory is released by free_items through dm_free, so both must keep to the same
  // allocator.
  a->items = static_cast<decltype(a->items)>(dm_alloc(size_t(count) * sizeof *a->items));
  if (!a->items) return ERR_NO_MEM;
  // Set only after the allocation has succeeded, so a failure leaves the counts at the 0 that
  // free_items gave them.
  a->capacity = a->count = count;
  return 0;
}

// Leaves the array empty and ready for reuse; a second call finds a null pointer and releases
// nothing.
template <typename Ary>
void free_items(Ary* a) {
  if (a->items) dm_free(a->items);
  a->items = nullptr;
  a->capacity = a->count = 0;
}

template <typename Ary>
int Reader::array(const ArrayBlock& b, Ary* a) const {
  // Released before any check, so the array is empty after an absent block and after a failure
  // ahead of the allocation.
  free_items(a);
  int32_t size = get32(h, b.offset_at + 4), pts_hdr = get32(h, b.offset_at + 8);
  if (size == 0) return 0;
  // The count follows from the size and must agree with the stored one: 40 bytes of 8-byte
  // elements need a count of 5.
  int32_t pts = size / b.elem_size;
  if (size < 0 || pts != pts_hdr) {
    char fmt[128];
    // Formatted in two stages: the block's names go in now, while the doubled percent signs become
    // the %s and %d that tb_printf fills.
    std::snprintf(fmt, sizeof fmt, "%%s: %s = %%d is inconsistent with %s = %%d\n", b.size_name, b.pts_name);
    tb_printf(fmt, kReader, size, pts);
    return ERR_CORRUPT_DATA_FILE;
  }
  // Whole elements only, so trailing bytes of an uneven size are not read into the array.
  int64_t bytes = int64_t(pts) * b.elem_size;
  int err = locate(get32(h, b.offset_at), bytes);
  if (err == ERR_PREMATURE_EOF && b.short_read) tb_printf(b.short_read, kReader);
  if (err) return err;
  err = alloc_items(a, pts);
  if (err) return err;
  if (!read(a->items, bytes)) {
    if (b.short_read) tb_printf(b.short_read, kReader);
    return ERR_PREMATURE_EOF;
  }
  return 0;
}

}  // namespace

// Must run before the record's first read or free, since both release what its pointers name.
int ac_ftpsi_data_init(ftpsiAcqData* d) {
  dm_init_fbmat(&d->frames);
  dm_init_mask(&d->msk);
  dm_init_float(&d->cam_ped);
  dm_init_int_ary(&d->vsync_time);
  dm_init_dbl_ary(&d->phase_per_fr);
  dm_init_dbl_ary(&d->inten_per_fr);
  dm_init_dbl_ary(&d->phase);
  d->wm_sensors = {};
  return 0;
}

int ac_ftpsi_data_free(ftpsiAcqData* d) {
  dm_free_fbmat(&d->frames);
  dm_free_mask(&d->msk);
  dm_free_float(&d->cam_ped);
  dm_free_int_ary(&d->vsync_time);
  dm_free_dbl_ary(&d->phase_per_fr);
  dm_free_dbl_ary(&d->inten_per_fr);
  dm_free_dbl_ary(&d->phase);
  free_items(&d->wm_sensors);
  // Starting over from the initial state lets the record be filled again without a separate init.
  return ac_ftpsi_data_init(d);
}

int ac_ftpsi_write_block(FILE* f, int32_t size, int32_t elem_size, const void* data) {
  // An absent block counts as success, which lets the writer pass its whole list through here
  // without testing each entry.
  if (!data || size <= 0 || elem_size <= 0) return 0;
  size_t n = size_t(size / elem_size);
  return std::fwrite(data, size_t(elem_size), n, f) == n ? 0 : ERR_CANT_WRITE_FILE;
}

int ac_ftpsi_write_data_file(const char* path, const swinfo* sw, const uint8_t* wm_attr, const fbmat* frames,
                             const mask* msk, const floatmat* cam_ped, const int_ary* vsync,
                             const dbl_ary* phase_per_fr, const dbl_ary* inten_per_fr, const dbl_ary* phase,
                             const wm_sensor_ary* sensors) {
  if (!frames || !frames->matrix) return ERR_INVALID_PARAM;
  const windowInfo w = frames->window;
  if (w.x < 0 || w.y < 0 || w.width <= 0 || w.height <= 0) return ERR_IMPROPER_WINDOW;
  if (frames->elem_size < 1 || frames->elem_size > 2 || frames->n_buckets <= 0) return ERR_INVALID_PARAM;
  const int64_t n = wn_area(w);
  // From here on a null pointer is the one sign of an absent part, for records without storage as
  // well.
  if (msk && !msk->matrix) msk = nullptr;
  if (cam_ped && !cam_ped->matrix) cam_ped = nullptr;
  if (!has_items(vsync)) vsync = nullptr;
  if (!has_items(phase_per_fr)) phase_per_fr = nullptr;
  if (!has_items(inten_per_fr)) inten_per_fr = nullptr;
  if (!has_items(phase)) phase = nullptr;
  if (!has_items(sensors)) sensors = nullptr;

  std::vector<uint8_t> mask_buf;
  if (msk) {
    // The mask may be larger than the frames' window but must cover it, as every pixel of the file
    // needs a mask byte.
    if (!wn_inside(&w, &msk->window)) return ERR_WINDOWS_MISMATCHED;
    mask_bytes(msk, w, &mask_buf);
  }
  std::vector<float> ped_buf;
  const float* ped = nullptr;
  if (cam_ped) {
    // Equal windows let the caller's matrix be written directly; a larger pedestal is first packed
    // into ped_buf, and one that does not cover the frames is refused.
    int rel = wn_compare(&w, &cam_ped->window);
    if (rel == WN_EQUAL) {
      ped = cam_ped->matrix;
    } else if (rel == WN_A_IN_B) {
      pedestal_floats(cam_ped, w, &ped_buf);
      ped = ped_buf.data();
    } else {
      return ERR_WINDOWS_MISMATCHED;
    }
  }

  // The order here is the order in the file, and the index pairs each entry with offset_at below.
  // Entry 0 must stay the mask and entry 1 the pedestal, because the header loop treats those two
  // specially.
  const Block blocks[] = {
      {mask_buf.empty() ? nullptr : mask_buf.data(), msk ? n : 0, 1},
      {ped, ped ? 4 * n : 0, 4},
      {vsync ? vsync->items : nullptr, vsync ? 4 * int64_t(vsync->count) : 0, 4},
      {phase_per_fr ? phase_per_fr->items : nullptr, phase_per_fr ? 8 * int64_t(phase_per_fr->count) : 0, 8},
      {inten_per_fr ? inten_per_fr->items : nullptr, inten_per_fr ? 8 * int64_t(inten_per_fr->count) : 0, 8},
      {phase ? phase->items : nullptr, phase ? 8 * int64_t(phase->count) : 0, 8},
      {sensors ? sensors->items : nullptr, sensors ? 8 * int64_t(sensors->count) : 0, 8},
  };
  const int32_t offset_at[] = {kMaskOffset, kPedOffset, kVsyncBlock.offset_at, kPhasePerFrBlock.offset_at,
                               kIntenPerFrBlock.offset_at, kPhaseBlock.offset_at, kSensorsBlock.offset_at};

  // Starts as zeros, so the size of a block that is skipped below stays 0 and the reader takes it
  // as absent.
  std::vector<uint8_t> h(size_t(kFtpsiHeaderBytes), 0);
  put32(h.data(), kMagic, int32_t(kFtpsiMagic));
  put32(h.data(), kFormat, kFtpsiFormat);
  put32(h.data(), kHeaderSize, kFtpsiHeaderBytes);
  if (sw) {
    put32(h.data(), kSwType, sw->type);
    // The length is bounded by the field and by the array, so a date that fills its array without
    // a terminator is not read past its end.
    std::memcpy(h.data() + kSwDate, sw->date, strnlen(sw->date, std::min<size_t>(kSwDateWritten, sizeof sw->date)));
    put32(h.data(), kSwMajor, sw->vers.maj);
    put32(h.data(), kSwMinor, sw->vers.min);
    put32(h.data(), kSwBug, sw->vers.bug);
  }
  put32(h.data(), kWinX, w.x);
  put32(h.data(), kWinY, w.y);
  put32(h.data(), kWinWidth, w.width);
  put32(h.data(), kWinHeight, w.height);
  int64_t frames_size = int64_t(frames->elem_size) * frames->n_buckets * n;
  put32(h.data(), kFramesOffset, kFtpsiHeaderBytes);
  // The narrowing is harmless: a size that does not fit in 32 bits also pushes end past INT32_MAX,
  // and the function returns before the output is opened.
  put32(h.data(), kFramesSize, int32_t(frames_size));
  put32(h.data(), kBuckets, frames->n_buckets);
  put32(h.data(), kElemSize, frames->elem_size);
  put32(h.data(), kElemRes, frames->elem_res);
  // Offsets are 32-bit: a layout that does not fit cannot be described.
  int64_t end = kFtpsiHeaderBytes + frames_size;
  // end runs along the file. A 10 x 10 window with 4 buckets of one byte takes 400 bytes; with H
  // the header size, the mask lies at H + 400, the pedestal at H + 500 and the vsync array at H +
  // 900.
  for (size_t i = 0; i < std::size(blocks); ++i) {
    if (!blocks[i].size) continue;
    if (end > INT32_MAX || blocks[i].size > INT32_MAX) return ERR_INVALID_PARAM;
    put32(h.data(), offset_at[i], int32_t(end));
    put32(h.data(), offset_at[i] + 4, int32_t(blocks[i].size));
    // The mask stores its bits byte and the arrays their element count; the pedestal has neither.
    if (i == 0) h[kMaskBits] = msk->bits;
    else if (i >= 2) put32(h.data(), offset_at[i] + 8, int32_t(blocks[i].size / blocks[i].elem_size));
    end += blocks[i].size;
  }
  if (end > INT32_MAX) return ERR_INVALID_PARAM;
  if (wm_attr) std::memcpy(h.data() + kWmAttr, wm_attr, size_t(kWmDataAttrBytes));

  ReplacingFile out;
  int err = out.open(path);
  if (err) return err;
  FILE* f = out.file();
  if (std::fwrite(h.data(), 1, h.size(), f) != h.size()) return ERR_CANT_WRITE_FILE;
  // The offsets were computed for frames first and then the blocks in list order, so the writes
  // must keep that sequence.
  err = write_frames(f, frames, w);
  for (const Block& b : blocks)
    if (!err) err = ac_ftpsi_write_block(f, int32_t(b.size), b.elem_size, b.data);
  // Buffered data may fail only when flushed, and that has to show before the commit.
  if (!err && std::fflush(f) != 0) err = ERR_CANT_WRITE_FILE;
  if (err) return err;
  return out.commit();
}

// Works on a header already loaded, such as the one ac_ftpsi_read_data_file hands back. The values
// are narrowed but not validated.
void ac_ftpsi_header_extent(const uint8_t* header, windowInfo* window, int32_t* buckets) {
  if (window)
    *window = {int16_t(get32(header, kWinX)), int16_t(get32(header, kWinY)), int16_t(get32(header, kWinWidth)),
               int16_t(get32(header, kWinHeight))};
  if (buckets) *buckets = get32(header, kBuckets);
}

int ac_ftpsi_read_data_file(const char* path, uint8_t* header, swinfo* sw, uint8_t* wm_attr, fbmat* frames,
                            mask* msk, floatmat* cam_ped, int_ary* vsync, dbl_ary* phase_per_fr,
                            dbl_ary* inten_per_fr, dbl_ary* phase, wm_sensor_ary* sensors) {
  Reader rd;
  rd.f = u_fopen_reading(path, kDataFileLimit);
  if (!rd.f) return ERR_CANT_OPEN_FILE;
  uint8_t magic[4];
  // Tested before the full header is read, so a short file of another kind is reported as not a
  // data file rather than as cut off.
  if (std::fread(magic, 1, 4, rd.f) != 4) return ERR_PREMATURE_EOF;
  if (u_load_le32(magic) != kFtpsiMagic) return ERR_NOT_A_DATA_FILE;
  std::vector<uint8_t> own;
  // Without a caller's buffer the header goes into own, which has to live as long as rd uses it. A
  // given buffer must hold kFtpsiHeaderBytes.
  if (!header) {
    own.resize(size_t(kFtpsiHeaderBytes));
    header = own.data();
  }
  if (std::fseek(rd.f, 0, SEEK_SET) != 0 || !rd.read(header, kFtpsiHeaderBytes)) return ERR_PREMATURE_EOF;
  rd.h = header;
  // The stream stands just behind the header here, so the header size plus the remaining bytes is
  // the whole file; locate depends on this figure.
  rd.file_size = kFtpsiHeaderBytes + u_stream_remaining(rd.f);
  int32_t format = get32(header, kFormat);
  if (format != kFtpsiFormat) {
    tb_printf("%s: hdr_format = %d, expected %d\n", kReader, format, kFtpsiFormat);
    return ERR_CORRUPT_DATA_FILE;
  }
  if (sw) {
    sw->type = int16_t(get32(header, kSwType));
    std::memset(sw->date, 0, sizeof sw->date);
    std::memcpy(sw->date, header + kSwDate, size_t(kSwDateRead));
    sw->vers.maj = int16_t(get32(header, kSwMajor));
    sw->vers.min = int16_t(get32(header, kSwMinor));
    sw->vers.bug = int16_t(get32(header, kSwBug));
  }
  if (wm_attr) std::memcpy(wm_attr, header + kWmAttr, size_t(kWmDataAttrBytes));
  rd.w = {int16_t(get32(header, kWinX)), int16_t(get32(header, kWinY)), int16_t(get32(header, kWinWidth)),
          int16_t(get32(header, kWinHeight))};
  // The values were already narrowed to 16 bits: a stored width of 40000 has become -25536 and is
  // refused.
  if (rd.w.x < 0 || rd.w.y < 0 || rd.w.width <= 0 || rd.w.height <= 0) {
    tb_printf("%s: window = (%d,%d,%d,%d) is invalid\n", kReader, rd.w.x, rd.w.y, rd.w.width, rd.w.height);
    return ERR_CORRUPT_DATA_FILE;
  }
  rd.n = wn_area(rd.w);
  int err = 0;
  // Each block seeks to its own offset, so leaving one out does not disturb the next. The first
  // error stops the chain.
  if (frames) err = rd.frames(frames);
  if (!err && msk) err = rd.mask_block(msk);
  if (!err && cam_ped) err = rd.pedestal(cam_ped);
  if (!err && vsync) err = rd.array(kVsyncBlock, vsync);
  if (!err && phase_per_fr) err = rd.array(kPhasePerFrBlock, phase_per_fr);
  if (!err && inten_per_fr) err = rd.array(kIntenPerFrBlock, inten_per_fr);
  if (!err && phase) err = rd.array(kPhaseBlock, phase);
  if (!err && sensors) err = rd.array(kSensorsBlock, sensors);
  // After a failure the frames, mask and pedestal are released even if they were read completely.
  // The arrays and sensors stay in the caller's records.
  if (err) {
    if (frames) dm_free_fbmat(frames);
    if (msk) dm_free_mask(msk);
    if (cam_ped) dm_free_float(cam_ped);
  }
  return err;
}

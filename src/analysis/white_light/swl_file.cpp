/*
 * Stores a scan, a frame queue with optional per-pixel maps behind a fixed header, and reads it
 * back from four file layouts. Writing produces layout 4 only. Reading first looks at the magic
 * number, then hands the path to read_new (layouts 3 and 4, little-endian) or read_old (1 and 2,
 * big-endian), which open the file again through a Reader. One field table drives encoding,
 * decoding and printing of the newer header. A failed read frees the maps it was filling, so
 * callers get no half-read scan.
 */
#include "analysis/white_light/swl_file.h"

#include <sys/stat.h>

#include <bit>
#include <cinttypes>
#include <cstring>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/text/byte_order.h"
#include "core/window.h"

namespace {

// Tells how a field passes between file and record. The magic number is stored most significant
// byte first even in the little-endian layouts; integers and floats travel as 32-bit little-endian
// words, text as raw bytes, and spare bytes are zeroed on encoding and dropped on decoding.
enum class Kind : uint8_t { kMagic, kInt, kFloat, kText, kSpare };

struct Field {
  // Serves as the offset in the file image and in swliHeader alike, so the record's members must
  // sit at exactly the file's offsets. Moving a member without its table entry makes the codec
  // read and write the wrong bytes.
  int16_t off;
  int16_t width;
  Kind kind;
  const char* name;
};

// The header of layouts 3 and 4 in file order, the acquisition block at its file offsets.
constexpr Field kHeaderFields[] = {
    {0, 4, Kind::kMagic, "magic_number"},
    {4, 4, Kind::kInt, "hdr_format"},
    {8, 4, Kind::kInt, "hdr_size"},
    {12, 4, Kind::kInt, "sw_type"},
    {16, 32, Kind::kText, "sw_date"},
    {48, 4, Kind::kInt, "sw_maj_vers"},
    {52, 4, Kind::kInt, "sw_min_vers"},
    {56, 4, Kind::kInt, "sw_bug_vers"},
    {60, 64, Kind::kSpare, "spare"},
    {124, 4, Kind::kInt, "window_x"},
    {128, 4, Kind::kInt, "window_y"},
    {132, 4, Kind::kInt, "window_width"},
    {136, 4, Kind::kInt, "window_height"},
    {140, 60, Kind::kSpare, "spare"},
    {200, 4, Kind::kInt, "pxfbuf_offs"},
    {204, 4, Kind::kInt, "pxfbuf_size"},
    {208, 4, Kind::kInt, "pxfbuf_qsize"},
    {212, 4, Kind::kInt, "pxfbuf_elem_size"},
    {216, 4, Kind::kInt, "pxfbuf_elem_res"},
    {220, 80, Kind::kSpare, "spare"},
    {300, 4, Kind::kInt, "pfn_offs"},
    {304, 4, Kind::kInt, "pfn_size"},
    {308, 4, Kind::kInt, "contrast_offs"},
    {312, 4, Kind::kInt, "contrast_size"},
    {316, 72, Kind::kSpare, "spare"},
    {388, 4, Kind::kInt, "mask_offs"},
    {392, 4, Kind::kInt, "mask_size"},
    {396, 4, Kind::kInt, "mask_bits"},
    {400, 80, Kind::kSpare, "spare"},
    {480, 4, Kind::kInt, "disp_rgn_map_offs"},
    {484, 4, Kind::kInt, "disp_rgn_map_size"},
    {488, 80, Kind::kSpare, "spare"},
    {568, 4, Kind::kInt, "source"},
    {572, 80, Kind::kSpare, "spare"},
    {652, 4, Kind::kInt, "sys_type"},
    {656, 4, Kind::kInt, "sys_board"},
    {660, 4, Kind::kInt, "sys_serial"},
    {664, 4, Kind::kInt, "inst_id"},
    {668, 80, Kind::kSpare, "spare"},
    {748, 4, Kind::kInt, "time_stamp"},
    {752, 80, Kind::kSpare, "spare"},
    {832, 4, Kind::kInt, "camera_width"},
    {836, 4, Kind::kInt, "camera_height"},
    {840, 4, Kind::kFloat, "pixel_width"},
    {844, 4, Kind::kFloat, "pixel_height"},
    {848, 4, Kind::kFloat, "lateral_res"},
    {852, 76, Kind::kSpare, "spare"},
    {928, 4, Kind::kFloat, "obj_mag"},
    {932, 12, Kind::kText, "obj_name"},
    {944, 40, Kind::kText, "lot_num"},
    {984, 40, Kind::kText, "part_num"},
    {1024, 40, Kind::kText, "part_ser_num"},
    {1064, 84, Kind::kText, "comment"},
    {1148, 80, Kind::kSpare, "spare"},
    {1228, 4, Kind::kFloat, "wavelength_mean"},
    {1232, 4, Kind::kFloat, "wavelength_band"},
    {1236, 4, Kind::kFloat, "intf_scale_factor"},
    {1240, 4, Kind::kInt, "sign"},
    {1244, 4, Kind::kFloat, "scan_length"},
    {1248, 4, Kind::kInt, "motor_scan"},
    {1252, 4, Kind::kInt, "n_frames"},
    {1256, 4, Kind::kFloat, "fringes_per_frame"},
    {1260, 4, Kind::kFloat, "pifoc_gain"},
    {1264, 4, Kind::kFloat, "ramp_scan_cal"},
    {1268, 4, Kind::kFloat, "sys_scan_cal"},
    {1272, 4, Kind::kFloat, "slow_ramp_scaler"},
    {1276, 4, Kind::kFloat, "light_level_pct"},
    {1280, 4, Kind::kInt, "num_disper"},
    {1284, 396, Kind::kSpare, "spare"},
    {1680, 320, Kind::kSpare, "spare"},
};

// The copy through memcpy lets one function fetch integers and floats as plain bit patterns,
// without reading a float through an integer pointer.
uint32_t word_at(const void* rec, int off) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(rec) + off, 4);
  return v;
}
void set_word(void* rec, int off, uint32_t v) { std::memcpy(static_cast<uint8_t*>(rec) + off, &v, 4); }

// The file image of a header record (every spare zero) and the record of a file image.
void encode_header(const swliHeader& h, uint8_t* out) {
  std::memset(out, 0, kSwlHeaderBytes);
  for (const Field& f : kHeaderFields) {
    uint8_t* at = out + f.off;
    switch (f.kind) {
      case Kind::kMagic:
        // Written byte by byte so that the result is the same on any host and matches the
        // u_load_be32 used when the file is identified.
        at[0] = uint8_t(h.magic_number >> 24), at[1] = uint8_t(h.magic_number >> 16);
        at[2] = uint8_t(h.magic_number >> 8), at[3] = uint8_t(h.magic_number);
        break;
      case Kind::kInt:
      case Kind::kFloat:
        u_store_le32(at, word_at(&h, f.off));
        break;
      case Kind::kText:
        std::memcpy(at, reinterpret_cast<const uint8_t*>(&h) + f.off, size_t(f.width));
        break;
      case Kind::kSpare:
        break;
    }
  }
}

void decode_header(const uint8_t* in, swliHeader* h) {
  std::memset(h, 0, sizeof *h);
  for (const Field& f : kHeaderFields) {
    const uint8_t* at = in + f.off;
    switch (f.kind) {
      case Kind::kMagic:
        h->magic_number = u_load_be32(at);
        break;
      case Kind::kInt:
      case Kind::kFloat:
        // A float goes in as its bit pattern, so no numeric conversion can alter it.
        set_word(h, f.off, u_load_le32(at));
        break;
      case Kind::kText:
        std::memcpy(reinterpret_cast<uint8_t*>(h) + f.off, at, size_t(f.width));
        break;
      case Kind::kSpare:
        break;
    }
  }
}

// Copies a text field cut to its width less one and terminated.
template <size_t N>
void copy_text(char (&dst)[N], const char (&src)[N]) {
  // The search stops at N - 1, so a source without a terminator is still handled: a 12-byte
  // obj_name keeps at most 11 characters. At least one zero follows the text, and the whole tail
  // is cleared.
  size_t n = strnlen(src, N - 1);
  std::memcpy(dst, src, n);
  std::memset(dst + n, 0, N - n);
}

// The caller's block from a decoded one: the named fields, every spare zero.
void clean_info(const swliInfo& in, swliInfo* out) {
  std::memset(out, 0, sizeof *out);
  out->source = in.source;
  out->sys_type = in.sys_type, out->sys_board = in.sys_board;
  out->sys_serial = in.sys_serial, out->inst_id = in.inst_id;
  out->time_stamp = in.time_stamp;
  out->camera_width = in.camera_width, out->camera_height = in.camera_height;
  out->pixel_width = in.pixel_width, out->pixel_height = in.pixel_height, out->lateral_res = in.lateral_res;
  out->obj_mag = in.obj_mag;
  copy_text(out->obj_name, in.obj_name);
  copy_text(out->lot_num, in.lot_num);
  copy_text(out->part_num, in.part_num);
  copy_text(out->part_ser_num, in.part_ser_num);
  copy_text(out->comment, in.comment);
  out->wavelength_mean = in.wavelength_mean, out->wavelength_band = in.wavelength_band;
  out->intf_scale_factor = in.intf_scale_factor, out->sign = in.sign, out->scan_length = in.scan_length;
  out->motor_scan = in.motor_scan, out->n_frames = in.n_frames;
  out->fringes_per_frame = in.fringes_per_frame, out->pifoc_gain = in.pifoc_gain;
  out->ramp_scan_cal = in.ramp_scan_cal, out->sys_scan_cal = in.sys_scan_cal;
  out->slow_ramp_scaler = in.slow_ramp_scaler, out->light_level_pct = in.light_level_pct;
  out->num_disper = in.num_disper;
}

// The software record of a header: the low 16 bits of the numbers, at most 29 date characters.
void software_of(int32_t type, const char* date, const int32_t vers[3], swinfo* sw) {
  std::memset(sw, 0, sizeof *sw);
  // Narrowing keeps the low 16 bits, so a stored type of 65537 becomes 1.
  sw->type = int16_t(type);
  std::memcpy(sw->date, date, strnlen(date, 29));
  sw->vers = {int16_t(vers[0]), int16_t(vers[1]), int16_t(vers[2])};
}

// ---- Frame planes: the queue stores each plane on its window widened to multiples of 4.

uint8_t* plane_of(const fbmat* f, int32_t k) {
  // Planes are either separate allocations or slices of one matrix. In the second case plane 3 of
  // a stored 640 x 480 window with 2-byte pixels starts at 3 * 614400 = 1843200 bytes; the product
  // is widened to 64 bits first because long queues pass the 32-bit range.
  if (f->separate_blocks) return static_cast<uint8_t*>(f->blocks[k]);
  return static_cast<uint8_t*>(f->matrix) + int64_t(k) * f->stored.width * f->stored.height * f->elem_size;
}

// The window's rows lie back to back in each plane.
bool rows_contiguous(const fbmat* f) { return f->stored.width == f->window.width; }
// And the planes lie back to back too.
bool planes_contiguous(const fbmat* f) {
  // All three conditions are needed before the queue may be treated as one run of bytes: extra
  // columns, extra rows or separate blocks would each put foreign bytes between the window's
  // pixels.
  return rows_contiguous(f) && f->stored.height == f->window.height && !f->separate_blocks;
}

// Byte offset of the window's row r inside a stored plane.
int64_t row_offset(const fbmat* f, int32_t r) {
  // The stored window must contain the frame window. With a window at (5, 6) inside a stored one
  // at (4, 4) of width 12 and 2-byte pixels, row 0 starts at (2 * 12 + 1) * 2 = 50 bytes.
  return (int64_t(f->window.y - f->stored.y + r) * f->stored.width + (f->window.x - f->stored.x)) * f->elem_size;
}

bool host_is_little() { return std::endian::native == std::endian::little; }

// Reverses n 16- or 32-bit values in place.
void swap_values(void* p, int64_t n, int size) {
  if (size == 2)
    u_be16_copy(static_cast<uint16_t*>(p), static_cast<const uint16_t*>(p), size_t(n));
  else if (size == 4)
    u_be32_copy(static_cast<uint32_t*>(p), static_cast<const uint32_t*>(p), size_t(n));
}

// Puts n values of `size` bytes read in the file's order into host order.
void from_file_order(void* p, int64_t n, int size, bool big_endian) {
  // The two flags are equal exactly when the orders differ: a big-endian file on a little-endian
  // host, or a little-endian file on a big-endian one. Single bytes have no order and are left
  // alone.
  if (size > 1 && big_endian == host_is_little()) swap_values(p, n, size);
}

int write_all(FILE* f, const void* p, int64_t bytes) {
  // Zero bytes count as success, so a queue without frames passes through here without an error.
  return std::fwrite(p, 1, size_t(bytes), f) == size_t(bytes) ? 0 : ERR_CANT_WRITE_FILE;
}

// Writes a block of n values of `size` bytes little-endian.
int write_le(FILE* f, const void* p, int64_t n, int size) {
  // When no swapping is needed the caller's memory goes out directly, with no copy.
  if (size == 1 || host_is_little()) return write_all(f, p, n * size);
  // The source is const and still belongs to the caller, so swapping happens in a local buffer
  // with room for 4096 values of up to 4 bytes. For n = 10000 the rounds carry 4096, 4096 and 1808
  // values.
  constexpr int64_t kChunk = 4096;
  uint8_t buf[kChunk * 4];
  const auto* src = static_cast<const uint8_t*>(p);
  for (int64_t i = 0; i < n; i += kChunk) {
    int64_t m = n - i < kChunk ? n - i : kChunk;
    std::memcpy(buf, src + i * size, size_t(m * size));
    swap_values(buf, m, size);
    if (int e = write_all(f, buf, m * size)) return e;
  }
  return 0;
}

// Writes only the window's pixels, never the padding of the stored planes, in the largest pieces
// the memory layout allows: the whole queue, a plane, or a row. The bytes in the file are the same
// whichever way is taken, and read_queue mirrors the three cases.
int write_frames(FILE* f, const fbmat* q) {
  const int64_t row = int64_t(q->window.width) * q->elem_size;
  if (planes_contiguous(q)) {
    int64_t bytes = row * q->window.height * q->qsize;
    return write_le(f, plane_of(q, 0) + row_offset(q, 0), bytes / q->elem_size, q->elem_size);
  }
  for (int32_t k = 0; k < q->qsize; ++k) {
    const uint8_t* plane = plane_of(q, k);
    // Here the width needs no padding but the planes are apart or have extra rows, so each plane's
    // window is still one run.
    if (rows_contiguous(q)) {
      if (int e = write_le(f, plane + row_offset(q, 0), int64_t(q->window.width) * q->window.height, q->elem_size))
        return e;
      continue;
    }
    for (int32_t r = 0; r < q->window.height; ++r)
      if (int e = write_le(f, plane + row_offset(q, r), q->window.width, q->elem_size)) return e;
  }
  return 0;
}

// ---- Reading.

struct Reader {
  const char* name;
  FILE* f = nullptr;
  // The size found when the file was opened; fits checks sections against it.
  int64_t length = 0;

  // Closes the file on every way out of the readers, which return early on many errors.
  ~Reader() {
    if (f) std::fclose(f);
  }
  int open(const char* path) {
    // The handle is stored before fstat is tried, so the destructor closes it even when that
    // fails.
    f = u_fopen_reading(path, kDataFileLimit);
    if (!f) return ERR_CANT_OPEN_FILE;
    struct stat st{};
    if (fstat(fileno(f), &st) != 0) return ERR_CANT_OPEN_FILE;
    length = int64_t(st.st_size);
    return 0;
  }
  // Reads bytes at an offset; a section that does not lie inside the file is a short read,
  // found before anything is allocated for it.
  int fits(int64_t offs, int64_t bytes) const {
    // Offsets come from signed header fields and can be negative, which is reported as corruption,
    // while a section running past the end is a premature end of file. The sum is taken in 64
    // bits, so two large 32-bit values cannot wrap round and appear to fit.
    if (offs < 0 || bytes < 0) return ERR_CORRUPT_DATA_FILE;
    return offs + bytes <= length ? 0 : ERR_PREMATURE_EOF;
  }
  int seek(int64_t offs) { return fseeko(f, off_t(offs), SEEK_SET) == 0 ? 0 : ERR_CORRUPT_DATA_FILE; }
  int read(void* p, int64_t bytes) {
    return std::fread(p, 1, size_t(bytes), f) == size_t(bytes) ? 0 : ERR_PREMATURE_EOF;
  }
  // Prints the reason under the reader's name and returns the error code, so a caller can report
  // and fail in one expression. Formats may use fewer than four numbers, since printf ignores
  // surplus arguments; a longer line is cut to 199 characters.
  int corrupt(const char* fmt, int32_t a, int32_t b = 0, int32_t c = 0, int32_t d = 0) const {
    char line[200];
    std::snprintf(line, sizeof line, fmt, a, b, c, d);
    tb_printf("%s: %s", name, line);
    return ERR_CORRUPT_DATA_FILE;
  }
};

// Expects a file just opened, with the position at its start. It rewinds afterwards because the
// header image that the callers read next includes these four bytes.
int check_magic(Reader& r, uint32_t magic) {
  uint8_t b[4];
  if (int e = r.read(b, 4)) return e;
  if (u_load_be32(b) != magic) return ERR_NOT_A_DATA_FILE;
  return r.seek(0);
}

// A window read from the header: the low 16 bits of each value (layouts 3 and 4), positive sizes.
bool window_of(int32_t x, int32_t y, int32_t w, int32_t h, windowInfo* out) {
  *out = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
  // The test is on the narrowed values: a width of 40000 becomes -25536 and is refused, while
  // 65546 becomes 10 and passes. The result is filled in even on failure, and read_new prints it
  // in its message.
  return out->x >= 0 && out->y >= 0 && out->width > 0 && out->height > 0;
}

// Reads the frame queue section into the caller's queue, which was freed before.
struct QueueSpec {
  int64_t offs, size;
  // Frames in the queue, bytes per pixel, and a resolution value that is only required to be
  // positive and is handed on to the queue.
  int32_t qsize, elem_size, elem_res;
  windowInfo window;
  bool big_endian;
};

int read_queue(Reader& r, const QueueSpec& s, fbmat* q) {
  // An empty section means the file has no queue. The caller's queue then stays as the earlier
  // free left it, and this is not an error.
  if (s.size == 0) return 0;
  const int64_t pixels = int64_t(s.window.width) * s.window.height;
  // A queue of more frames than the record counts, or whose bytes are not the frames of the
  // window, is not a queue this program wrote: it is refused before anything is allocated.
  if (s.qsize <= 0 || s.qsize > INT16_MAX || s.size != int64_t(s.elem_size) * s.qsize * pixels)
    return r.corrupt("pxfbuf_size = %d is inconsistent with qsize = %d and n_pixels = %d\n", int32_t(s.size),
                     s.qsize, int32_t(pixels));
  // Checked before the allocation, so a short file with a large claimed size costs no memory.
  if (int e = r.fits(s.offs, s.size)) return e;
  if (int e = r.seek(s.offs)) return e;
  pxfbuf_init(q);
  // The allocator receives nothing but the queue, so its shape has to be in place before the call.
  q->qsize = s.qsize;
  q->window = s.window;
  q->elem_size = s.elem_size;
  q->elem_res = s.elem_res;
  if (int e = pxfbuf_alloc_queue(q)) return e;
  const int64_t row = int64_t(s.window.width) * s.elem_size;
  // With no padding the section is read in one go and put into host order as a single array. This
  // path needs no clearing, since the file fills every stored byte.
  if (planes_contiguous(q)) {
    uint8_t* at = plane_of(q, 0);
    if (int e = r.read(at, s.size)) return e;
    from_file_order(at, s.size / s.elem_size, s.elem_size, s.big_endian);
    return 0;
  }
  // The file holds the window's pixels only: the planes' widening to multiples of 4 starts
  // cleared, since the discriminator runs over whole stored planes before it drops the padding.
  const size_t plane_bytes = size_t(q->stored.width) * size_t(q->stored.height) * size_t(s.elem_size);
  for (int32_t k = 0; k < s.qsize; ++k) {
    std::memset(plane_of(q, k), 0, plane_bytes);
    if (rows_contiguous(q)) {
      uint8_t* at = plane_of(q, k) + row_offset(q, 0);
      if (int e = r.read(at, row * s.window.height)) return e;
      from_file_order(at, pixels, s.elem_size, s.big_endian);
      continue;
    }
    // Rows are padded here, so each is read to its own place and the gaps between them keep their
    // zeros.
    for (int32_t y = 0; y < s.window.height; ++y) {
      uint8_t* at = plane_of(q, k) + row_offset(q, y);
      if (int e = r.read(at, row)) return e;
      from_file_order(at, s.window.width, s.elem_size, s.big_endian);
    }
  }
  return 0;
}

// Reads a section of one value per pixel of `w` into a freshly allocated map.
template <typename Map, typename Alloc>
int read_map(Reader& r, int64_t offs, const windowInfo& w, int size, bool big_endian, Map* m, Alloc alloc) {
  // Callers have already matched the section size from the header against the window, so only its
  // position in the file is left to check.
  const int64_t n = int64_t(w.width) * w.height;
  if (int e = r.fits(offs, n * size)) return e;
  if (int e = r.seek(offs)) return e;
  // The allocator sizes the matrix from the window, which must therefore be set first.
  m->window = w;
  if (int e = alloc(m)) return e;
  if (int e = r.read(m->matrix, n * size)) return e;
  from_file_order(m->matrix, n, size, big_endian);
  return 0;
}

// The file holds one byte per pixel with no padding, while the mask in memory has widened rows.
// The section is therefore read whole into a temporary buffer and then spread out row by row.
int read_mask(Reader& r, int64_t offs, const windowInfo& w, int32_t bits, mask* m) {
  const int64_t n = int64_t(w.width) * w.height;
  if (int e = r.fits(offs, n)) return e;
  if (int e = r.seek(offs)) return e;
  auto* bytes = static_cast<uint8_t*>(dm_alloc(size_t(n)));
  if (!bytes) return ERR_NO_MEM;
  int e = r.read(bytes, n);
  // From here on errors are carried in e rather than returned, so that the temporary buffer is
  // freed at the end in every case. A mask already allocated when a later step fails is released
  // by read_new.
  if (!e) {
    m->window = w;
    e = dm_alloc_mask(m);
  }
  if (!e) {
    m->bits = uint8_t(bits);
    // Clears the padding as well, which the row copies below do not reach.
    std::memset(m->matrix, 0, size_t(int64_t(mask_padded_width(w)) * w.height));
    auto** rows = static_cast<uint8_t**>(dm_alloc(size_t(w.height) * sizeof(uint8_t*)));
    if (!rows) {
      e = ERR_NO_MEM;
    } else {
      // Gives the start of each window row in the padded matrix, so the copy needs no knowledge of
      // how the padding is arranged.
      mt_get_mask_rows(m, &w, rows);
      for (int32_t y = 0; y < w.height; ++y) std::memcpy(rows[y], bytes + int64_t(y) * w.width, size_t(w.width));
      dm_free(rows);
    }
  }
  dm_free(bytes);
  return e;
}

// Common clean-up after a failed read. A null argument stands for a map the caller did not ask
// for, or one that must be left untouched.
void free_maps(fbmat* q, datamat* pfn, shortmat* contrast, mask* msk, shortmat* region) {
  if (q) pxfbuf_free(q);
  if (pfn) dm_free_data(pfn);
  if (contrast) dm_free_short(contrast);
  if (msk) dm_free_mask(msk);
  if (region) dm_free_short(region);
}

// Layouts 3 and 4.
int read_new(const char* path, int layout, swliHeader* hdr, swinfo* sw, swliInfo* info, fbmat* q, datamat* pfn,
             shortmat* contrast, mask* msk, shortmat* region) {
  Reader r{layout == 4 ? "ac_swli_read_data_file_old4" : "ac_swli_read_data_file_old3"};
  if (int e = r.open(path)) return e;
  if (int e = check_magic(r, layout == 4 ? kSwlMagic4 : kSwlMagic3)) return e;
  uint8_t image[kSwlHeaderBytes];
  if (int e = r.read(image, kSwlHeaderBytes)) return e;
  swliHeader h;
  decode_header(image, &h);
  // The layout is recorded twice, in the magic number and in this field, and the two must agree.
  if (h.hdr_format != layout) return r.corrupt("hdr_format = %d, expected %d\n", h.hdr_format, layout);
  // Filled before the window and the sections are checked, so sw can hold values even when the
  // call fails later. The info block and the header are handed out only on success.
  if (sw) {
    const int32_t vers[3] = {h.sw_maj_vers, h.sw_min_vers, h.sw_bug_vers};
    software_of(h.sw_type, h.sw_date, vers, sw);
  }
  windowInfo w;
  if (!window_of(h.window_x, h.window_y, h.window_width, h.window_height, &w))
    return r.corrupt("window = (%d,%d,%d,%d) is invalid\n", w.x, w.y, w.width, w.height);
  const int64_t pixels = int64_t(w.width) * w.height;
  // Layout 3 has no contrast section of its own, so whatever was decoded at these positions is
  // discarded.
  if (layout == 3) h.contrast_offs = h.contrast_size = 0;
  int e = 0;
  // Each map follows the same pattern: a null output skips its section unchecked, the old contents
  // are freed first, and a size of zero leaves the map empty. Once an error occurs the later maps
  // are not touched until the clean-up.
  if (q) {
    pxfbuf_free(q);
    if (h.pxfbuf_size != 0) {
      if (h.pxfbuf_elem_size != 1 && h.pxfbuf_elem_size != 2)
        e = r.corrupt("elem_size = %d is invalid\n", h.pxfbuf_elem_size);
      else if (h.pxfbuf_elem_res <= 0)
        e = r.corrupt("elem_res = %d is invalid\n", h.pxfbuf_elem_res);
      else
        e = read_queue(r, {h.pxfbuf_offs, h.pxfbuf_size, h.pxfbuf_qsize, h.pxfbuf_elem_size, h.pxfbuf_elem_res, w,
                           false},
                       q);
    }
  }
  if (!e && pfn) {
    dm_free_data(pfn);
    if (h.pfn_size != 0) {
      // Both tests are needed. A 640 x 480 window has 307200 pixels and needs 1228800 bytes; a
      // size of 1228802 still divides down to 307200 and is caught only by the remainder.
      if (h.pfn_size / 4 != pixels || h.pfn_size % 4)
        e = r.corrupt(layout == 4 ? "pfn_size = %d is inconsistent with n_pixels = %d\n"
                                  : "pfnc_size = %d is inconsistent with n_pixels = %d\n",
                      h.pfn_size, int32_t(pixels));
      else
        e = read_map(r, h.pfn_offs, w, 4, false, pfn, [](datamat* m) { return dm_alloc_data(m); });
    }
  }
  if (!e && contrast && layout == 4) {
    dm_free_short(contrast);
    if (h.contrast_size != 0) {
      if (h.contrast_size / 2 != pixels || h.contrast_size % 2)
        e = r.corrupt("contrast_size = %d is inconsistent with n_pixels = %d\n", h.contrast_size, int32_t(pixels));
      else
        e = read_map(r, h.contrast_offs, w, 2, false, contrast, [](shortmat* m) { return dm_alloc_short(m); });
    }
  }
  if (!e && msk) {
    dm_free_mask(msk);
    if (h.mask_size != 0) {
      // One byte per pixel, so the size must equal the pixel count itself. Only the low 8 bits of
      // mask_bits are kept.
      if (h.mask_size != pixels)
        e = r.corrupt("mask_size = %d is inconsistent with n_pixels = %d\n", h.mask_size, int32_t(pixels));
      else
        e = read_mask(r, h.mask_offs, w, h.mask_bits & 0xFF, msk);
    }
  }
  if (!e && region) {
    dm_free_short(region);
    if (h.disp_rgn_map_size != 0) {
      if (h.disp_rgn_map_size / 2 != pixels || h.disp_rgn_map_size % 2)
        e = r.corrupt("disp_rgn_map_size = %d is inconsistent with n_pixels = %d\n", h.disp_rgn_map_size,
                      int32_t(pixels));
      else
        e = read_map(r, h.disp_rgn_map_offs, w, 2, false, region, [](shortmat* m) { return dm_alloc_short(m); });
    }
  }
  // Frees maps that were read successfully as well as the failing one. In layout 3 contrast was
  // never freed or filled here, so it is left out.
  if (e) {
    free_maps(q, pfn, layout == 4 ? contrast : nullptr, msk, region);
    return e;
  }
  if (info) clean_info(h.info, info);
  if (hdr) {
    *hdr = h;
    // The caller's header gets the tidied information block, with texts terminated and spares
    // zero, in place of the bytes as read.
    clean_info(h.info, &hdr->info);
    if (layout == 3) hdr->contrast_offs = h.pfn_offs, hdr->contrast_size = h.pfn_size;
  }
  return 0;
}

// Layouts 1 and 2: big-endian throughout, a shorter header and the old information block.
int read_old(const char* path, int layout, swinfo* sw, swliInfo* info, fbmat* q, datamat* packed) {
  Reader r{layout == 2 ? "ac_swli_read_data_file_old2" : "ac_swli_read_data_file_old1"};
  if (int e = r.open(path)) return e;
  if (int e = check_magic(r, layout == 2 ? kSwlMagic2 : kSwlMagic1)) return e;
  const int32_t hdr_bytes = layout == 2 ? 1004 : 1024;
  // Sized for the longer of the two headers; layout 2 fills only its first 1004 bytes.
  uint8_t image[1024];
  if (int e = r.read(image, hdr_bytes)) return e;
  auto be = [&](int off) { return int32_t(u_load_be32(image + off)); };
  if (be(4) != layout) return r.corrupt("hdr_format = %d, expected %d\n", be(4), layout);
  if (sw) {
    // One byte longer than the field, so a date that uses all 32 bytes is still terminated.
    char date[33] = {};
    std::memcpy(date, image + 16, 32);
    const int32_t vers[3] = {be(48), be(52), be(56)};
    software_of(be(12), date, vers, sw);
  }
  // Offsets given to obe and obef count from this block: obe(20) reads the header's bytes 132 to
  // 135.
  const uint8_t* old = image + 112;
  // Fields the old block is not read for stay zero, among them pixel_width, obj_mag and
  // num_disper. In layout 1 fringes_per_frame also stays zero, and ac_swli_check_info refuses that
  // until the caller sets it.
  swliInfo in{};
  auto obe = [&](int off) { return int32_t(u_load_be32(old + off)); };
  auto obef = [&](int off) { return std::bit_cast<float>(u_load_be32(old + off)); };
  in.source = obe(0);
  in.sys_type = obe(4), in.sys_board = obe(8), in.sys_serial = obe(12), in.inst_id = obe(16);
  in.time_stamp = obe(20);
  in.camera_width = obe(24), in.camera_height = obe(28);
  in.lateral_res = obef(40);
  in.wavelength_mean = obef(44);
  in.intf_scale_factor = obef(48);
  in.sign = obe(52);
  in.pifoc_gain = obef(56);
  in.scan_length = obef(64);
  in.n_frames = obe(68);
  // The copies stop one byte short of the 12, 40 and 84 byte fields, whose last byte is still zero
  // and ends the text.
  std::memcpy(in.obj_name, old + 76, 11);
  std::memcpy(in.lot_num, old + 88, 39);
  std::memcpy(in.part_num, old + 128, 39);
  std::memcpy(in.part_ser_num, old + 168, 39);
  std::memcpy(in.comment, old + 208, 83);
  in.wavelength_band = obef(292);
  if (layout == 2) {
    in.fringes_per_frame = obef(296);
    in.sys_scan_cal = obef(300);
    in.ramp_scan_cal = obef(304);
  }
  int e = 0;
  if (q) {
    pxfbuf_free(q);
    if (be(64) != 0) {
      // Layout 1 is read as 1-byte pixels with a resolution of 8; layout 2 takes both numbers from
      // its header.
      const int32_t elem_size = layout == 2 ? be(804) : 1;
      const int32_t elem_res = layout == 2 ? be(808) : 8;
      windowInfo w;
      if (elem_size != 1 && elem_size != 2)
        e = r.corrupt("pxfbuf elem size = %d is invalid\n", elem_size);
      else if (elem_res <= 0)
        e = r.corrupt("pxfbuf elem res = %d is invalid\n", elem_res);
      else if (!window_of(be(72), be(76), be(80), be(84), &w) || be(72) != w.x || be(76) != w.y ||
               be(80) != w.width || be(84) != w.height)
        e = r.corrupt("window = (%d,%d,%d,%d) is invalid\n", be(72), be(76), be(80), be(84));
      else
        e = read_queue(r, {be(60), be(64), be(68), elem_size, elem_res, w, true}, q);
    }
  }
  if (!e && packed) {
    dm_free_data(packed);
    const int32_t size = be(92);
    if (size != 0) {
      windowInfo w;
      // The packed map carries its own window, checked in the same way but not compared with the
      // window of the queue.
      if (!window_of(be(96), be(100), be(104), be(108), &w) || be(96) != w.x || be(100) != w.y ||
          be(104) != w.width || be(108) != w.height)
        e = r.corrupt("pfnc window = (%d,%d,%d,%d) is invalid\n", be(96), be(100), be(104), be(108));
      else if (size % 4 || size / 4 != int64_t(w.width) * w.height)
        e = r.corrupt("pfnc_size = %d is inconsistent with n_pixels = %d\n", size, int32_t(w.width * w.height));
      else
        e = read_map(r, be(88), w, 4, true, packed, [](datamat* m) { return dm_alloc_data(m); });
    }
  }
  if (e) {
    free_maps(q, packed, nullptr, nullptr, nullptr);
    return e;
  }
  if (info) clean_info(in, info);
  return 0;
}

// Writes a map's values over the frame window, row by row, little-endian.
template <typename T>
int write_window(FILE* f, const T* matrix, const windowInfo& own, const windowInfo& w) {
  // Equal windows mean the map is exactly the section to be written, so it goes out in one block.
  if (own.x == w.x && own.y == w.y && own.width == w.width && own.height == w.height)
    return write_le(f, matrix, int64_t(w.width) * w.height, sizeof(T));
  for (int32_t y = 0; y < w.height; ++y) {
    // The map's window must contain the frame's. With a map of width 100 at (0, 0) and a frame at
    // (10, 5), the first row starts at element 5 * 100 + 10 = 510.
    const T* row = matrix + int64_t(w.y - own.y + y) * own.width + (w.x - own.x);
    if (int e = write_le(f, row, w.width, sizeof(T))) return e;
  }
  return 0;
}

// Accepts a map that covers exactly the frame or more than it; the surplus is cut off when the map
// is written.
bool fits_frame(const windowInfo& map, const windowInfo& frame) {
  int rel = wn_compare(&map, &frame);
  return rel == WN_EQUAL || rel == WN_B_IN_A;
}

// A null buffer or one of no size is allowed, which makes the message optional in the two check
// functions. Longer texts are cut to fit.
void put_text(char* dst, size_t cap, const char* msg) {
  if (dst && cap) std::snprintf(dst, cap, "%s", msg);
}

}  // namespace

int ac_swli_write_data_file(const char* path, const swinfo* sw, const swliInfo* info, const fbmat* q,
                            const datamat* pfn, const shortmat* contrast, const mask* msk, const shortmat* region) {
  if (!q || (!q->matrix && !(q->separate_blocks && q->blocks))) return ERR_INVALID_PARAM;
  const windowInfo w = q->window;
  if (w.x < 0 || w.y < 0 || w.width <= 0 || w.height <= 0) return ERR_IMPROPER_WINDOW;
  if (q->elem_size != 1 && q->elem_size != 2) return ERR_INVALID_PARAM;
  const int64_t pixels = int64_t(w.width) * w.height;
  // A map without data counts as absent, and clearing the pointer here lets the later steps test
  // the pointer alone.
  if (pfn && !pfn->matrix) pfn = nullptr;
  if (contrast && !contrast->matrix) contrast = nullptr;
  if (msk && !msk->matrix) msk = nullptr;
  if (region && !region->matrix) region = nullptr;
  // These two maps must cover the frame window exactly, while the mask and the region map may be
  // larger.
  if (pfn && wn_compare(&pfn->window, &w) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (contrast && wn_compare(&contrast->window, &w) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (msk && !fits_frame(msk->window, w)) return ERR_WINDOWS_MISMATCHED;
  if (region && !fits_frame(region->window, w)) return ERR_WINDOWS_MISMATCHED;
  const int64_t queue_bytes = int64_t(q->elem_size) * q->qsize * pixels;
  const int64_t total = kSwlHeaderBytes + queue_bytes + (pfn ? 4 * pixels : 0) + (contrast ? 2 * pixels : 0) +
                        (msk ? pixels : 0) + (region ? 2 * pixels : 0);
  // Offsets and sizes are 32-bit in the header, so the whole file must stay within that range.
  // 1024 frames of 1024 x 1024 pixels at 2 bytes make 2147483648 bytes and are refused.
  if (q->qsize < 0 || total > INT32_MAX) return ERR_PARAM_OUT_OF_RANGE;

  // The mask is gathered into unpadded rows before the file is opened, so running out of memory
  // leaves the disk untouched.
  uint8_t* mask_bytes = nullptr;
  if (msk) {
    mask_bytes = static_cast<uint8_t*>(dm_calloc(size_t(pixels), 1));
    auto** rows = mask_bytes ? static_cast<uint8_t**>(dm_alloc(size_t(w.height) * sizeof(uint8_t*))) : nullptr;
    if (!rows) {
      if (mask_bytes) dm_free(mask_bytes);
      return ERR_NO_MEM;
    }
    mt_get_mask_rows(msk, &w, rows);
    for (int32_t y = 0; y < w.height; ++y) std::memcpy(mask_bytes + int64_t(y) * w.width, rows[y], size_t(w.width));
    dm_free(rows);
  }

  swliHeader h{};
  h.magic_number = kSwlMagic4;
  h.hdr_format = 4;
  h.hdr_size = kSwlHeaderBytes;
  if (sw) {
    h.sw_type = sw->type;
    // The date need not be terminated in the record; the bytes after it are already zero.
    std::memcpy(h.sw_date, sw->date, strnlen(sw->date, sizeof sw->date));
    h.sw_maj_vers = sw->vers.maj, h.sw_min_vers = sw->vers.min, h.sw_bug_vers = sw->vers.bug;
  }
  h.window_x = w.x, h.window_y = w.y, h.window_width = w.width, h.window_height = w.height;
  int32_t at = kSwlHeaderBytes;
  h.pxfbuf_offs = at;
  h.pxfbuf_size = int32_t(queue_bytes);
  h.pxfbuf_qsize = q->qsize;
  h.pxfbuf_elem_size = q->elem_size;
  h.pxfbuf_elem_res = q->elem_res;
  at += h.pxfbuf_size;
  // Gives a present section the next free offset. Absent ones keep offset and size 0, which the
  // reader takes as an empty map. For 10 frames of 640 x 480 single bytes, pfn follows the header
  // by 3072000 bytes and contrast by 4300800. The order of these calls must match the order of the
  // writes below.
  auto place = [&](bool present, int32_t bytes, int32_t* offs, int32_t* size) {
    if (!present) return;
    *offs = at, *size = bytes;
    at += bytes;
  };
  place(pfn, int32_t(4 * pixels), &h.pfn_offs, &h.pfn_size);
  place(contrast, int32_t(2 * pixels), &h.contrast_offs, &h.contrast_size);
  place(msk, int32_t(pixels), &h.mask_offs, &h.mask_size);
  place(region, int32_t(2 * pixels), &h.disp_rgn_map_offs, &h.disp_rgn_map_size);
  if (msk) h.mask_bits = msk->bits;
  if (info) h.info = *info;

  uint8_t image[kSwlHeaderBytes];
  encode_header(h, image);
  if (info) {
    // The block goes whole, spare bytes included.
    uint8_t* block = image + kSwlInfoOffset;
    // Replaces the encoded block, in which the spares were zero, with the caller's bytes as they
    // are.
    std::memcpy(block, info, kSwlInfoBytes);
    // The raw copy has put the numbers in the host's order, so on a big-endian host they are
    // encoded once more; text and spares stay as copied.
    if (!host_is_little())
      for (const Field& f : kHeaderFields)
        if (f.off >= kSwlInfoOffset && (f.kind == Kind::kInt || f.kind == Kind::kFloat))
          u_store_le32(image + f.off, word_at(&h, f.off));
  }

  ReplacingFile file;
  int e = file.open(path);
  if (e) e = ERR_CANT_CREATE_FILE;
  // Used only while e is 0. Each later step is skipped after the first error, so control always
  // reaches the release of mask_bytes.
  FILE* f = file.file();
  if (!e) e = write_all(f, image, kSwlHeaderBytes);
  if (!e) e = write_frames(f, q);
  if (!e && pfn) e = write_window(f, pfn->matrix, pfn->window, w);
  if (!e && contrast) e = write_window(f, contrast->matrix, contrast->window, w);
  if (!e && msk) e = write_all(f, mask_bytes, pixels);
  if (!e && region) e = write_window(f, region->matrix, region->window, w);
  // Buffered bytes may fail only now, for example on a full disk, and that must be known before
  // the old file is replaced.
  if (!e && std::fflush(f) != 0) e = ERR_CANT_WRITE_FILE;
  // A scan is written once and large; the rename keeps a failed write from replacing the old
  // file, and the system's own write-back is trusted with the rest.
  if (!e && file.commit(false)) e = ERR_CANT_WRITE_FILE;
  if (mask_bytes) dm_free(mask_bytes);
  return e;
}

int ac_swli_read_data_file_old4(const char* path, swliHeader* hdr, swinfo* sw, swliInfo* info, fbmat* q,
                                datamat* pfn, shortmat* contrast, mask* msk, shortmat* region) {
  return read_new(path, 4, hdr, sw, info, q, pfn, contrast, msk, region);
}
// Leaves the caller's contrast untouched. The pfn it returns still holds the packed words, which
// ac_swli_read_data_file splits.
int ac_swli_read_data_file_old3(const char* path, swliHeader* hdr, swinfo* sw, swliInfo* info, fbmat* q,
                                datamat* pfn, shortmat*, mask* msk, shortmat* region) {
  return read_new(path, 3, hdr, sw, info, q, pfn, nullptr, msk, region);
}
// The header, contrast, mask and region arguments are accepted but neither filled nor freed, and
// pfn again receives packed words.
int ac_swli_read_data_file_old2(const char* path, swliHeader*, swinfo* sw, swliInfo* info, fbmat* q, datamat* pfn,
                                shortmat*, mask*, shortmat*) {
  return read_old(path, 2, sw, info, q, pfn);
}
int ac_swli_read_data_file_old1(const char* path, swliHeader*, swinfo* sw, swliInfo* info, fbmat* q, datamat* pfn,
                                shortmat*, mask*, shortmat*) {
  return read_old(path, 1, sw, info, q, pfn);
}

int ac_swli_read_data_file(const char* path, swliHeader* hdr, swinfo* sw, swliInfo* info, fbmat* q, datamat* pfn,
                           shortmat* contrast, mask* msk, shortmat* region) {
  uint32_t magic = 0;
  {
    // Opened only to look at the first four bytes and closed again before the chosen reader opens
    // the path itself. A null path is reported as a file that cannot be opened.
    FILE* f = path ? u_fopen_reading(path, kDataFileLimit) : nullptr;
    if (!f) return ERR_CANT_OPEN_FILE;
    uint8_t b[4];
    bool got = std::fread(b, 1, 4, f) == 4;
    std::fclose(f);
    if (!got) return ERR_PREMATURE_EOF;
    magic = u_load_be32(b);
  }
  int layout = magic == kSwlMagic4 ? 4 : magic == kSwlMagic3 ? 3 : magic == kSwlMagic2 ? 2 : magic == kSwlMagic1 ? 1 : 0;
  if (!layout) return ERR_NOT_A_DATA_FILE;
  // The map always goes into this local first, even when the caller wants no pfn, because in the
  // older layouts contrast has to be taken out of it.
  datamat own;
  dm_init_data(&own);
  int e = 0;
  if (layout == 4) {
    e = ac_swli_read_data_file_old4(path, hdr, sw, info, q, &own, contrast, msk, region);
  } else {
    e = layout == 3 ? ac_swli_read_data_file_old3(path, hdr, sw, info, q, &own, nullptr, msk, region)
                    : read_old(path, layout, sw, info, q, &own);
    // The packed section: contrast in the lower 16 bits, the peak frame (signed) in the upper.
    if (!e && contrast) {
      // Contrast is extracted before the shift below destroys the lower half. A word of 0x00050064
      // gives contrast 100 and then frame 5, while 0xFFFF0064 gives the same contrast and frame
      // -1.
      dm_free_short(contrast);
      if (own.matrix) {
        contrast->window = own.window;
        e = dm_alloc_short(contrast);
        if (!e)
          for (int64_t i = 0, n = wn_area(own.window); i < n; ++i) contrast->matrix[i] = int16_t(own.matrix[i] & 0xFFFF);
      }
    }
    if (!e && own.matrix)
      for (int64_t i = 0, n = wn_area(own.window); i < n; ++i) own.matrix[i] >>= 16;
    // In layouts 1 and 2 the mask and region were not touched by the read, so they are not freed
    // either.
    if (e) free_maps(q, nullptr, contrast, layout == 3 ? msk : nullptr, layout == 3 ? region : nullptr);
  }
  if (!e && pfn) {
    // The caller's map is replaced only once everything else has succeeded, and it stays empty
    // when the file has no such section. If its allocation fails, the maps already delivered are
    // freed too.
    dm_free_data(pfn);
    if (own.matrix) {
      pfn->window = own.window;
      e = dm_alloc_data(pfn);
      if (!e) std::memcpy(pfn->matrix, own.matrix, size_t(wn_area(own.window)) * sizeof(int32_t));
      if (e) free_maps(q, nullptr, contrast, msk, layout >= 3 ? region : nullptr);
    }
  }
  dm_free_data(&own);
  return e;
}

// Stops at the first value that cannot be used and reports only that one. The message is emptied
// at the start, so it is blank on success.
int ac_swli_check_info(const swliInfo* info, char* msg, size_t msg_size) {
  put_text(msg, msg_size, "");
  auto fail = [&](const char* text, int err) {
    put_text(msg, msg_size, text);
    return err;
  };
  if (info->camera_width <= 0 || info->camera_height <= 0)
    return fail(" Camera width or height less than or equal to zero. ", ERR_IMPROPER_WINDOW);
  // Written as a negated comparison so that a value that is not a number is refused as well; a
  // plain test for <= 0 would let it through.
  if (!(info->wavelength_mean > 0)) return fail(" Wavelength is less than or equal to zero. ", ERR_PARAM_OUT_OF_RANGE);
  if (!(info->intf_scale_factor > 0))
    return fail(" Interferometric scale factor is less than or equal to zero. ", ERR_PARAM_OUT_OF_RANGE);
  if (info->sign != 1 && info->sign != -1) {
    char text[64];
    std::snprintf(text, sizeof text, " Sign is %d, should be +1 or -1. ", int(info->sign));
    return fail(text, ERR_INVALID_PARAM);
  }
  if (info->n_frames <= 0) return fail(" Number of frames is less than or equal to zero. ", ERR_PARAM_OUT_OF_RANGE);
  if (!(info->fringes_per_frame > 0))
    return fail(" Fringe-per-frame is less than or equal to zero. ", ERR_PARAM_OUT_OF_RANGE);
  return 0;
}

// Checks that the matrices present share one window and lie within the camera. It is stricter than
// the writer, which accepts a mask or region map larger than the frame. With no matrices at all
// the result is 0, provided the camera size is accepted.
int ac_swli_check_matrices(const swliInfo* info, const fbmat* q, const datamat* pfn, const shortmat* contrast,
                           const mask* msk, const shortmat* region, bool strict, char* msg, size_t msg_size) {
  put_text(msg, msg_size, "");
  auto fail = [&](const char* text, int err) {
    put_text(msg, msg_size, text);
    return err;
  };
  // Only the low 16 bits count, as for windows: a camera width of 40000 turns negative and is
  // refused.
  const int16_t cw = int16_t(info->camera_width), ch = int16_t(info->camera_height);
  if (cw < 0 || ch < 0) return fail(" Camera width or height less than zero. ", ERR_IMPROPER_WINDOW);
  // A camera size of zero is treated as unknown. Unless strict is set, the matrices are then
  // compared only with each other.
  bool camera = cw > 0 && ch > 0;
  if (!camera && strict) return fail(" Camera width or height less than or equal to zero. ", ERR_IMPROPER_WINDOW);
  const windowInfo cam{0, 0, cw, ch};
  const windowInfo* wins[5] = {};
  int n = 0;
  if (q && (q->matrix || q->blocks)) wins[n++] = &q->window;
  if (pfn && pfn->matrix) wins[n++] = &pfn->window;
  if (contrast && contrast->matrix) wins[n++] = &contrast->window;
  if (msk && msk->matrix) wins[n++] = &msk->window;
  if (region && region->matrix) wins[n++] = &region->window;
  for (int i = 0; i < n; ++i) {
    if (camera && !wn_inside(wins[i], &cam))
      return fail(" Matrix window is inconsistent with camera. ", ERR_INVALID_PARAM);
    // Comparing with the first window is enough, since windows that all equal it also equal one
    // another.
    if (i > 0 && wn_compare(wins[i], wins[0]) != WN_EQUAL)
      return fail(" Matrix windows are mismatched. ", ERR_INVALID_PARAM);
  }
  return 0;
}

void ac_swli_print_header(const swliHeader* hdr, FILE* out) {
  // A null header is printed as if all its fields were zero, which still lists the layout.
  swliHeader zero{};
  const swliHeader& h = hdr ? *hdr : zero;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&h);
  for (const Field& f : kHeaderFields) {
    // Byte positions are printed from 1 with both ends included, so hdr_size at offset 8 appears
    // as 9-12.
    const int first = f.off + 1, last = f.off + f.width;
    switch (f.kind) {
      case Kind::kMagic:
        std::fprintf(out, "%4d-%4d  %-20s = 0x%8.8X\n", first, last, f.name, h.magic_number);
        break;
      case Kind::kInt:
        std::fprintf(out, "%4d-%4d  %-20s = %d\n", first, last, f.name, int32_t(word_at(&h, f.off)));
        break;
      case Kind::kFloat:
        std::fprintf(out, "%4d-%4d  %-20s = %g\n", first, last, f.name,
                     double(std::bit_cast<float>(word_at(&h, f.off))));
        break;
      case Kind::kText: {
        // Longer than the widest text field, 84 bytes. The field's last byte is overwritten with
        // zero, so an unterminated text loses one character and printing stops there.
        char text[100] = {};
        std::memcpy(text, bytes + f.off, size_t(f.width));
        text[f.width - 1] = 0;
        std::fprintf(out, "%4d-%4d  %-20s = \"%s\"\n", first, last, f.name, text);
        break;
      }
      case Kind::kSpare:
        std::fprintf(out, "%4d-%4d  %-20s\n", first, last, f.name);
        break;
    }
  }
}

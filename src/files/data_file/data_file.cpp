#include "files/data_file/data_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/fs/mapped_read.h"
#include "core/fs/native_path.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "core/text/byte_order.h"

namespace {

// Blocks are written through one fixed work buffer, so the caller's records keep host order. It
// is large enough that the number of write calls does not cost more than the conversion.
constexpr size_t kChunkBytes = 1 << 20;

template <typename T>
int write_be(const T* values, int64_t count, FILE* f) {
  if (count <= 0) return 0;
  T* buffer = static_cast<T*>(dm_alloc(kChunkBytes));
  if (!buffer) return ERR_NO_MEM;
  const size_t per_chunk = kChunkBytes / sizeof(T);
  int err = 0;
  for (int64_t done = 0; done < count;) {
    size_t n = size_t(count - done) < per_chunk ? size_t(count - done) : per_chunk;
    if constexpr (sizeof(T) == 2)
      u_be16_copy(buffer, values + done, n);
    else
      u_be32_copy(buffer, values + done, n);
    if (std::fwrite(buffer, sizeof(T), n, f) != n) {
      err = ERR_CANT_WRITE_FILE;
      break;
    }
    done += int64_t(n);
  }
  dm_free(buffer);
  return err;
}

// Turns a block of big-endian values of type T to host order while copying it. Blocks of 8 MB and
// more are turned from the mapping into the record with stores that go around the caches (kStream):
// the record would not stay in them anyway, and the ordinary stores first read each line of the
// record from memory (measured on one core: a 16 MB block a quarter faster, a 4 MB block even).
template <typename T, bool kStream = false>
void be_convert(void* dst, const void* src, size_t bytes) {
  if constexpr (sizeof(T) == 2)
    (kStream ? u_be16_stream_from : u_be16_copy_from)(dst, src, bytes / 2);
  else
    (kStream ? u_be32_stream_from : u_be32_copy_from)(dst, src, bytes / 4);
}
constexpr size_t kStreamMinBytes = size_t(8) << 20;

// Big blocks of a regular file read on one thread go through a mapping, turned to host order
// while being copied into the record: one pass over the bytes, where read() copies them and a second pass
// turns them. Below 8 MB the mapping's page-table work weighs more than the second pass (measured:
// a 1024 x 1024 data set, blocks of 2 and 4 MB, loads in 0.7 of the time by reads in pieces that
// stay in the cache), and so it does at any size when the file's cached pages lie in small pieces:
// the mapping then hands the rest of the block back to the reads. A file that fails under the
// mapping answers like a short read.
constexpr size_t kMapMinBytes = size_t(8) << 20;

// Where a data set's bytes come from. A regular file is read by position straight into the
// records, with no copy through the stream's buffer and one system call for the header; anything
// else (a pipe, a memory stream) goes through the stream. Either way the values are read in
// pieces small enough to stay in the processor's cache between the read that brings them and the
// turn to host order. The stream is left where the data set ends.
class Source {
 public:
  explicit Source(FILE* f) : f_(f) {
    // Bytes still in the stream's buffer reach the file before it is read by position.
    if (std::fflush(f) != 0) return;
    const int fd = fileno(f);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const long at = std::ftell(f);
    if (at < 0) return;
    fd_ = fd;
    at_ = at;
    size_ = int64_t(st.st_size);
  }

  // The header: its magic chooses its size. One read on a file, whatever the size.
  int read_header(uint8_t (&buffer)[kDfHeaderSize3], uint32_t* magic) {
    size_t got = fd_ < 0 ? std::fread(buffer, 1, 4, f_) : pread_some(buffer, sizeof buffer, at_);
    if (got < 4) return ERR_PREMATURE_EOF;
    *magic = u_load_be32(buffer);
    const int32_t size = df_header_size_for_magic(*magic);
    if (size == 0) return ERR_NOT_A_DATA_FILE;
    if (fd_ < 0) got += std::fread(buffer + 4, 1, size_t(size - 4), f_);
    if (got < size_t(size)) return ERR_PREMATURE_EOF;
    if (fd_ >= 0) at_ += size;
    return 0;
  }

  // Bytes left after the current place; -1 when unknown.
  int64_t remaining() const { return fd_ < 0 ? u_stream_remaining(f_) : size_ - at_; }

  bool skip(int64_t bytes) {
    if (fd_ < 0) return std::fseek(f_, long(bytes), SEEK_CUR) == 0;
    at_ += bytes;
    return true;
  }

  template <typename T>
  bool read_be(T* values, int64_t count) {
    if (count <= 0) return true;
    const size_t bytes = size_t(count) * sizeof(T);
    if (fd_ < 0) return read_stream_be(values, bytes);
    auto* const dst = reinterpret_cast<unsigned char*>(values);
    bool ok;
    if (bytes >= kBandsMinBytes && u_parallel_threads() > 1) {
      ok = read_bands_be(dst, bytes, be_convert<T>);
    } else {
      size_t converted = 0;
      const MappedRead mapped = bytes >= kMapMinBytes
                                    ? u_read_mapped(fd_, at_, bytes, values,
                                                    bytes >= kStreamMinBytes ? be_convert<T, true> : be_convert<T>, &converted)
                                    : MappedRead::kUnavailable;
      // What the mapping left (all when it was not used) is read by position.
      ok = mapped == MappedRead::kDone ||
           (mapped != MappedRead::kFailed && read_span_be(dst, converted, bytes, shift_for(dst), be_convert<T>));
    }
    if (!ok) return false;
    at_ += int64_t(bytes);
    return true;
  }

  // The stream at the end of what was read, for the next data set.
  bool finish() { return fd_ < 0 || std::fseek(f_, long(at_), SEEK_SET) == 0; }

 private:
  // Pieces of at most this size stay in the cache of one core between the read and the turn.
  static constexpr size_t kPieceBytes = size_t(512) << 10;

  // As many bytes as the file holds at `at`, up to `bytes`.
  size_t pread_some(void* dst, size_t bytes, int64_t at) const {
    size_t done = 0;
    while (done < bytes) {
      const ssize_t n =
          pread(fd_, static_cast<char*>(dst) + done, bytes - done, off_t(at + int64_t(done)));
      if (n > 0) {
        done += size_t(n);
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    return done;
  }

  template <typename T>
  bool read_stream_be(T* values, size_t bytes) {
    constexpr size_t piece = kPieceBytes / sizeof(T);
    const size_t count = bytes / sizeof(T);
    for (size_t done = 0; done < count;) {
      const size_t n = std::min(piece, count - done);
      if (std::fread(values + done, sizeof(T), n, f_) != n) return false;
      be_convert<T>(values + done, values + done, n * sizeof(T));
      done += n;
    }
    return true;
  }

  // The system's copy out of the file's cached pages runs ten times slower on some processors
  // when the destination lies 1 to 31 bytes past the source's place within a page, and a fifth
  // slower up to 63 (measured; a 4096-byte header and a record from a fresh mapping of the
  // allocator meet at 16). Such a block is read 64 bytes further on and the turn moves it back
  // into place; its last bytes, which the shifted read would put past the record, come through
  // a small buffer.
  static constexpr size_t kShift = 64;
  size_t shift_for(const unsigned char* dst) const {
    const auto lag = (uintptr_t(dst) - uint64_t(at_)) % 4096;
    return lag != 0 && lag < kShift ? kShift : 0;
  }

  // Bytes from .. to - 1 of the block into dst + from on, each piece turned to host order right
  // after its read; with a shift, read that far on and moved back, the last `shift` bytes through
  // a small buffer so that nothing lands past `to`. False on a short read, or as soon as another
  // band has set *failed.
  bool read_span_be(unsigned char* dst, size_t from, size_t to, size_t shift, MappedConvert convert,
                    const std::atomic<bool>* failed = nullptr) const {
    const size_t tail = std::min(shift, to - from);
    for (size_t done = from; done < to - tail;) {
      if (failed && failed->load(std::memory_order_relaxed)) return false;
      const size_t n = std::min(kPieceBytes, to - tail - done);
      if (pread_some(dst + done + shift, n, at_ + int64_t(done)) != n) return false;
      convert(dst + done, dst + done + shift, n);
      done += n;
    }
    if (tail) {
      unsigned char last[kShift];
      if (pread_some(last, tail, at_ + int64_t(to - tail)) != tail) return false;
      convert(dst + to - tail, last, tail);
    }
    return true;
  }

  // When more than one thread may run, a block of 256 KB or more is cut into bands read side by
  // side on the shared workers, each band read by position and turned to host order by the
  // thread that read it, so the copies out of the page cache and the turns of different bands
  // overlap (measured on 8 threads: 0.3 to 0.7 of the time of one thread's plain read of the
  // file from 512 x 512 to 2048 x 2048; a smaller block is read in about the time the hand-off to
  // the workers takes, some microseconds). The bands are whole pages of the block, a
  // sixteenth of it but no less than 64 KB and no more than one read piece, so they depend on
  // the block's size alone, never on the number of threads. A shifted band reads all but its
  // last bytes into its own place and those through a small buffer, so no band writes into its
  // neighbour.
  static constexpr size_t kBandsMinBytes = size_t(256) << 10;

  bool read_bands_be(unsigned char* dst, size_t bytes, MappedConvert convert) const {
    constexpr size_t kPage = 4096;
    const size_t shift = shift_for(dst);
    std::atomic<bool> failed{false};
    auto band = [&](int32_t first, int32_t end) {
      if (!read_span_be(dst, size_t(first) * kPage, std::min(bytes, size_t(end) * kPage), shift, convert, &failed))
        failed = true;
    };
    const int32_t pages = int32_t((bytes + kPage - 1) / kPage);
    u_parallel_bands(pages, std::clamp<int32_t>(pages / 16, 16, int32_t(kPieceBytes / kPage)), band);
    return !failed.load();
  }

  FILE* f_;
  int fd_ = -1;
  int64_t at_ = 0;
  int64_t size_ = -1;
};

// A record of several megabytes fresh from the system is mapped on first touch one 4 kB page at
// a time, each a fault of its own (measured: 16 MB in 11 ms, six times the load's own time); the
// whole 2 MB pieces within it are asked for as large pages, mapped in a few faults (16 MB in
// 2.8 ms). Memory the allocator hands out again keeps the pages it has.
void advise_large_pages(void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kLarge = uintptr_t(2) << 20;
  const uintptr_t first = (uintptr_t(p) + kLarge - 1) & ~(kLarge - 1), end = (uintptr_t(p) + bytes) & ~(kLarge - 1);
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)p, (void)bytes;
#endif
}

// A block the file says is there must fit in what is left of the file: a damaged header never
// makes the reader allocate more than the file could fill.
bool block_fits(const Source& src, int64_t bytes) {
  int64_t left = src.remaining();
  return left < 0 || bytes <= left;
}

int read_intensity(Source& src, const dfFileHeader& h, acmat* ac) {
  if (h.ac_n_bytes <= 0) return 0;
  if (!ac) {
    if (!block_fits(src, h.ac_n_bytes)) return ERR_CORRUPT_DATA_FILE;
    return src.skip(h.ac_n_bytes) ? 0 : ERR_CORRUPT_DATA_FILE;
  }
  int64_t count = int64_t(ac->n_frames) * ac->window.width * ac->window.height;
  if (count > 0 && (h.ac_n_bytes != 2 * count || !block_fits(src, h.ac_n_bytes)))
    return ERR_CORRUPT_DATA_FILE;
  if (int err = dm_alloc_ac(ac)) return err;
  advise_large_pages(ac->matrix, size_t(count) * 2);
  return src.read_be(ac->matrix, count) ? 0 : ERR_CORRUPT_DATA_FILE;
}

int read_phase(Source& src, const dfFileHeader& h, datamat* dm) {
  if (h.cn_n_bytes <= 0) return 0;
  if (!dm) {
    if (!block_fits(src, h.cn_n_bytes)) return ERR_CORRUPT_DATA_FILE;
    return src.skip(h.cn_n_bytes) ? 0 : ERR_CORRUPT_DATA_FILE;
  }
  int64_t count = int64_t(dm->window.width) * dm->window.height;
  if (count > 0 && (h.cn_n_bytes != 4 * count || !block_fits(src, h.cn_n_bytes)))
    return ERR_CORRUPT_DATA_FILE;
  if (int err = dm_alloc_data(dm)) return err;
  advise_large_pages(dm->matrix, size_t(count) * 4);
  return src.read_be(reinterpret_cast<uint32_t*>(dm->matrix), count) ? 0 : ERR_CORRUPT_DATA_FILE;
}

int read_dataset(FILE* f, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm) {
  Source src(f);
  uint8_t buffer[kDfHeaderSize3];
  uint32_t magic = 0;
  if (int err = src.read_header(buffer, &magic)) return err;
  dfFileHeader h;
  df_decode_header(buffer, magic, &h);

  if (sw) *sw = h.sw;
  // Widths and heights above 32767 arrive as negative 16-bit values; frame counts likewise.
  if (ac && h.ac_n_bytes > 0) {
    if (h.ac_width < 0 || h.ac_height < 0 || h.ac_n_buckets < 0) return ERR_DATASET_DIM_TOO_LARGE;
    ac->window = {h.ac_org_x, h.ac_org_y, h.ac_width, h.ac_height};
    ac->n_frames = h.ac_n_buckets;
    ac->range = uint16_t(h.ac_range);
  }
  if (dm && h.cn_n_bytes > 0) {
    if (h.cn_width < 0 || h.cn_height < 0) return ERR_DATASET_DIM_TOO_LARGE;
    dm->window = {h.cn_org_x, h.cn_org_y, h.cn_width, h.cn_height};
  }
  if (attr) *attr = h.attr;
  if (int err = read_intensity(src, h, ac)) return err;
  if (int err = read_phase(src, h, dm)) return err;
  return src.finish() ? 0 : ERR_CORRUPT_DATA_FILE;
}

}  // namespace

int df_write_shorts_be(const uint16_t* values, int64_t count, FILE* f) {
  return write_be(values, count, f);
}

int df_write_dataset(FILE* f, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                     const datamat* dm) {
  if (!df_records_present(&ac, &dm)) return ERR_INVALID_PARAM;
  if (std::fseek(f, 0, SEEK_END) != 0) return ERR_CANT_WRITE_FILE;

  dfFileHeader h;
  df_fill_file_header(&h, sw, attr, ac, dm);
  uint8_t buffer[kDfHeaderSize3];
  int32_t size = df_encode_header(&h, buffer);
  if (std::fwrite(buffer, 1, size_t(size), f) != size_t(size)) return ERR_CANT_WRITE_FILE;
  if (ac) {
    int64_t count = int64_t(ac->n_frames) * ac->window.height * ac->window.width;
    if (int err = df_write_shorts_be(ac->matrix, count, f)) return err;
  }
  if (dm) {
    int64_t count = int64_t(dm->window.width) * dm->window.height;
    if (int err = write_be(reinterpret_cast<const uint32_t*>(dm->matrix), count, f)) return err;
  }
  return 0;
}

int df_read_dataset(FILE* f, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm) {
  if (ac) dm_init_ac(ac);
  if (dm) dm_init_data(dm);
  int err = read_dataset(f, sw, attr, ac, dm);
  if (err) {
    if (ac) dm_free_ac(ac);
    if (dm) dm_free_data(dm);
  }
  return err;
}

int df_write_data_file(const char* path, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                       const datamat* dm) {
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  if (int err = df_write_dataset(out.file(), sw, attr, ac, dm)) return err;
  return out.commit();
}

int df_read_data_file(const char* path, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm) {
  FILE* f = u_fopen_reading(path, kDataFileLimit);
  if (!f) {
    if (ac) dm_init_ac(ac);
    if (dm) dm_init_data(dm);
    return ERR_CANT_OPEN_FILE;
  }
  int err = df_read_dataset(f, sw, attr, ac, dm);
  std::fclose(f);
  return err;
}

int df_w_mult_bin_dataset(const char* path, int n_datasets, const uint8_t* save_flags,
                          int one_sw, const swinfo* sw, const dfAttr* attrs, const acmat* acs,
                          const datamat* dms) {
  if (n_datasets < 0) {
    tb_printf("Error in df_w_mult_bin_dataset\n");
    tb_printf("Invalid param - n_datasets, %d\n", n_datasets);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (save_flags) {
    bool any = false;
    for (int i = 0; i < n_datasets; ++i) any = any || save_flags[i] == 1;
    if (!any) {
      tb_printf("Error in df_w_mult_bin_dataset\n");
      tb_printf("Invalid param: saveData\n");
      return ERR_INVALID_PARAM;
    }
  }
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  for (int i = 0; i < n_datasets; ++i) {
    if (save_flags && save_flags[i] == 0) continue;
    const swinfo* s = one_sw ? sw : (sw ? &sw[i] : nullptr);
    int err = df_write_dataset(out.file(), s, attrs ? &attrs[i] : nullptr, acs ? &acs[i] : nullptr,
                               dms ? &dms[i] : nullptr);
    if (err) return err;
  }
  return out.commit();
}

int df_r_mult_bin_dataset(const char* path, int n_datasets, int* n_read, int64_t* offsets,
                          swinfo* sw, dfAttr* attrs, acmat* acs, datamat* dms) {
  if (n_datasets < 0) {
    tb_printf("Error in df_r_mult_bin_dataset\n");
    tb_printf("Invalid param: n_datasets, %d\n", n_datasets);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (offsets) std::memset(offsets, 0, sizeof(int64_t) * size_t(n_datasets));
  FILE* f = u_fopen_reading(path, kDataFileLimit);
  if (!f) return ERR_CANT_OPEN_FILE;
  int count = 0;
  int err = 0;
  for (int i = 0; i < n_datasets; ++i) {
    err = df_read_dataset(f, sw ? &sw[i] : nullptr, attrs ? &attrs[i] : nullptr,
                          acs ? &acs[i] : nullptr, dms ? &dms[i] : nullptr);
    if (err) break;
    ++count;
    uint8_t probe[4];
    if (std::fread(probe, 1, 4, f) != 4) break;
    std::fseek(f, -4, SEEK_CUR);
    if (offsets) offsets[i] = std::ftell(f);
  }
  std::fclose(f);
  if (n_read) *n_read = count;
  return err;
}

#include "files/data_file/data_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/fs/mapped_read.h"
#include "core/system/parallel_bands.h"
#include "file_test_support.h"
#include "support/counting_alloc.h"
#include "support/page_cache.h"
#include "support/round_trip.h"
#include "test_data.h"

namespace data_file_test {

using namespace files_test;

namespace {

void fill_pattern(Map& m, int seed) {
  for (int i = 0; i < m.count(); ++i) m.m.matrix[i] = int32_t((int64_t(i) * 7919 + seed) % 200001 - 100000);
}
void fill_pattern(Frames& f, int seed) {
  for (int i = 0; i < f.count(); ++i) f.a.matrix[i] = uint16_t(i * 31 + seed);
}

bool same_map(const datamat& a, const datamat& b) {
  return std::memcmp(&a.window, &b.window, sizeof a.window) == 0 &&
         std::memcmp(a.matrix, b.matrix, sizeof(int32_t) * size_t(a.window.width * a.window.height)) == 0;
}
bool same_frames(const acmat& a, const acmat& b) {
  return std::memcmp(&a.window, &b.window, sizeof a.window) == 0 && a.n_frames == b.n_frames &&
         a.range == b.range &&
         std::memcmp(a.matrix, b.matrix, 2 * size_t(a.n_frames * a.window.width * a.window.height)) == 0;
}

uint32_t be32_at(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint8_t(s[at + 3]);
}

TEST(DataFile, RoundTripsEveryHeaderFormatByteForByte) {
  TempDir dir;
  struct Case {
    const char* what;
    void (*set)(dfAttr&);
    uint32_t header;
  } cases[] = {
      {"format 1", [](dfAttr&) {}, 834},
      {"format 2", [](dfAttr& a) { a.phase_res = 2; }, 834},
      // A format-3 record as the reader hands it out, so that it is written back unchanged.
      {"format 3", [](dfAttr& a) { a.films_index_of_refraction = 1.5f; a.attr_format = 3; }, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frames f(W(2, 3, 17, 9), 3);
    f.a.range = 4095;
    fill_pattern(f, 5);
    Map m(W(5, 6, 13, 11));
    fill_pattern(m, 9);
    m.at(4, 4) = kNoData;
    m.at(5, 4) = 0x7FFFFFFF;
    dfAttr a = zero_attr();
    c.set(a);
    std::strcpy(a.comment, "a comment");
    a.wavelength_in = 6.328e-7f;
    a.coords.z_pos = -1.25f;
    a.sys_serial2 = 70000;
    swinfo sw = make_sw();
    std::string path = dir / "one.dat";
    ASSERT_EQ(df_write_data_file(path.c_str(), &sw, &a, &f.a, &m.m), 0);
    std::string bytes = TempDir::read(path);
    ASSERT_EQ(bytes.size(), c.header + 2u * 3 * 17 * 9 + 4u * 13 * 11);
    // The blocks are big-endian: first intensity value, then the first phase value.
    EXPECT_EQ(uint8_t(bytes[c.header]), f.a.matrix[0] >> 8);
    EXPECT_EQ(be32_at(bytes, c.header + 2 * 3 * 17 * 9), uint32_t(m.m.matrix[0]));

    swinfo sw2;
    dfAttr a2;
    Frames f2;
    Map m2;
    ASSERT_EQ(df_read_data_file(path.c_str(), &sw2, &a2, &f2.a, &m2.m), 0);
    EXPECT_TRUE(same_frames(f.a, f2.a));
    EXPECT_TRUE(same_map(m.m, m2.m));
    EXPECT_EQ(m2.at(4, 4), kNoData);
    EXPECT_EQ(m2.at(5, 4), 0x7FFFFFFF);
    EXPECT_TRUE(same_bytes(&sw, &sw2, sizeof sw));
    EXPECT_TRUE(same_bytes(&a, &a2, sizeof a));

    // Writing what was read gives the same file.
    std::string again = dir / "again.dat";
    ASSERT_EQ(df_write_data_file(again.c_str(), &sw2, &a2, &f2.a, &m2.m), 0);
    EXPECT_EQ(first_difference(TempDir::read(again), bytes), -1);
  }
}

TEST(DataFile, LargeBlocksCrossTheConversionBufferAndTheReadPieces) {
  TempDir dir;
  Frames f(W(0, 0, 640, 480), 5);  // 46 full chunks of 32768 values and one of 28672
  fill_pattern(f, 1);
  Map m(W(0, 0, 640, 480));  // read in four pieces of 65536 values and one of 45056
  fill_pattern(m, 3);
  std::string path = dir / "big.dat";
  ASSERT_EQ(df_write_data_file(path.c_str(), nullptr, nullptr, &f.a, &m.m), 0);
  Frames back;
  Map phase;
  ASSERT_EQ(df_read_data_file(path.c_str(), nullptr, nullptr, &back.a, &phase.m), 0);
  EXPECT_TRUE(same_frames(f.a, back.a));
  EXPECT_TRUE(same_map(m.m, phase.m));
}

// Big blocks of a file on disk (8 MB and more) are taken through a mapping, smaller ones and
// those of any other stream through reads; both must give the values the file holds (checked
// against its bytes read as big-endian) and leave the stream where the next data set starts.
TEST(DataFile, LargeBlocksReadAlikeFromAFileAndFromAStream) {
  TempDir dir;
  Frames frames[2] = {Frames(W(0, 0, 512, 256), 2), Frames(W(3, 4, 2048, 2048), 1)};
  Map maps[2] = {Map(W(0, 0, 512, 256)), Map(W(3, 4, 2048, 2048))};
  dfAttr attrs[2] = {zero_attr(), zero_attr()};
  attrs[1].enc_zoom = 3;  // a 4096-byte header: the second set's blocks start at other offsets
  for (int i = 0; i < 2; ++i) {
    fill_pattern(frames[i], 5 + i);
    fill_pattern(maps[i], 7 + i);
  }
  acmat acs[2] = {frames[0].a, frames[1].a};
  datamat dms[2] = {maps[0].m, maps[1].m};
  std::string path = dir / "two_big.dat";
  ASSERT_EQ(df_w_mult_bin_dataset(path.c_str(), 2, nullptr, 1, nullptr, attrs, acs, dms), 0);
  const std::string bytes = TempDir::read(path);
  const size_t last = bytes.size() - 4 * size_t(maps[1].count());
  for (int i = 0; i < maps[1].count(); ++i)
    ASSERT_EQ(int32_t(be32_at(bytes, last + 4 * size_t(i))), maps[1].m.matrix[i]) << i;

  {
    acmat back_acs[2];
    datamat back_dms[2];
    int n = 0;
    ASSERT_EQ(df_r_mult_bin_dataset(path.c_str(), 2, &n, nullptr, nullptr, nullptr, back_acs, back_dms), 0);
    ASSERT_EQ(n, 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(same_frames(frames[i].a, back_acs[i])) << i;
      EXPECT_TRUE(same_map(maps[i].m, back_dms[i])) << i;
      dm_free_ac(&back_acs[i]);
      dm_free_data(&back_dms[i]);
    }
  }
  std::string copy = bytes;
  FILE* f = fmemopen(copy.data(), copy.size(), "rb");
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 2; ++i) {
    Frames back;
    Map phase;
    ASSERT_EQ(df_read_dataset(f, nullptr, nullptr, &back.a, &phase.m), 0) << i;
    EXPECT_TRUE(same_frames(frames[i].a, back.a)) << i;
    EXPECT_TRUE(same_map(maps[i].m, phase.m)) << i;
  }
  std::fclose(f);
}

// Hands out blocks that start a chosen number of bytes into a page, one place per allocation in
// turn, as a general allocator may place them.
class PlacedAllocator {
 public:
  explicit PlacedAllocator(std::vector<size_t> places) : places_(std::move(places)) {
    saved_alloc_ = dm_alloc;
    saved_free_ = dm_free;
    current_ = this;
    dm_alloc = &alloc;
    dm_free = &release;
  }
  ~PlacedAllocator() {
    dm_alloc = saved_alloc_;
    dm_free = saved_free_;
    current_ = nullptr;
  }
  PlacedAllocator(const PlacedAllocator&) = delete;
  PlacedAllocator& operator=(const PlacedAllocator&) = delete;

 private:
  static void* alloc(size_t n) {
    PlacedAllocator& a = *current_;
    const size_t place = a.places_[a.next_++ % a.places_.size()];
    auto* base = static_cast<char*>(std::aligned_alloc(4096, (n + place + 8191) / 4096 * 4096));
    if (!base) return nullptr;
    a.bases_[base + place] = base;
    return base + place;
  }
  static void release(void* p) {
    auto it = current_->bases_.find(p);
    if (it == current_->bases_.end()) return current_->saved_free_(p);
    std::free(it->second);
    current_->bases_.erase(it);
  }
  std::vector<size_t> places_;
  size_t next_ = 0;
  std::map<void*, char*> bases_;
  dm_alloc_fn saved_alloc_;
  dm_free_fn saved_free_;
  static inline PlacedAllocator* current_ = nullptr;
};

// Writes frames and map, filled with the patterns of the two seeds, to path with the 4096-byte
// header (the intensity block starts on a page boundary) and answers the file's bytes.
std::string write_paged_set(const std::string& path, Frames& frames, Map& map, int frame_seed, int map_seed) {
  dfAttr attr = zero_attr();
  attr.enc_zoom = 3;
  fill_pattern(frames, frame_seed);
  fill_pattern(map, map_seed);
  EXPECT_EQ(df_write_data_file(path.c_str(), nullptr, &attr, &frames.a, &map.m), 0);
  return TempDir::read(path);
}

// Loads the file write_paged_set wrote at path with its intensity block placed lag bytes past
// its place within a page and its phase block lag bytes past its own, and checks every value
// against the file's bytes read as big-endian.
void expect_placed_load(const std::string& path, const std::string& bytes, size_t lag, int ac_count, int cn_count) {
  const size_t ac_at = 4096, cn_at = ac_at + 2 * size_t(ac_count);
  ASSERT_EQ(bytes.size(), cn_at + 4 * size_t(cn_count));
  PlacedAllocator placed({(ac_at + lag) % 4096, (cn_at + lag) % 4096});
  Frames back;
  Map phase;
  ASSERT_EQ(df_read_data_file(path.c_str(), nullptr, nullptr, &back.a, &phase.m), 0);
  ASSERT_EQ(back.count(), ac_count);
  ASSERT_EQ(phase.count(), cn_count);
  int wrong_ac = 0, wrong_cn = 0;
  for (int i = 0; i < back.count(); ++i) {
    const size_t at = ac_at + 2 * size_t(i);
    wrong_ac += back.a.matrix[i] != ((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]));
  }
  for (int i = 0; i < phase.count(); ++i)
    wrong_cn += uint32_t(phase.m.matrix[i]) != be32_at(bytes, cn_at + 4 * size_t(i));
  EXPECT_EQ(wrong_ac, 0);
  EXPECT_EQ(wrong_cn, 0);
}

// The system copies a file's cached pages many times slower into memory that starts a few bytes
// past the file's place within a page, so the reader then reads such a block shifted and moves
// the values back. Records at every kind of place (block and record in step, a few bytes past,
// well past), for blocks smaller than a page and larger than one read piece, hold the values of
// the file's bytes read as big-endian.
TEST(DataFile, RecordsAnywhereInAPageHoldTheFileValues) {
  TempDir dir;
  struct Shape {
    int width, height, frames;
  } shapes[] = {{10, 7, 1}, {512, 256, 2}, {700, 300, 1}};
  for (const Shape& s : shapes) {
    Frames frames(W(0, 0, int16_t(s.width), int16_t(s.height)), s.frames);
    Map map(W(0, 0, int16_t(s.width), int16_t(s.height)));
    const std::string path = dir / "placed.dat", bytes = write_paged_set(path, frames, map, 3, 5);
    for (size_t lag : {0, 4, 16, 32, 60, 64, 128, 2048}) {
      SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << ", " << lag << " bytes past");
      expect_placed_load(path, bytes, lag, frames.count(), map.count());
    }
  }
}

// Blocks large enough to be read in bands on the shared workers, cut into uneven bands (the last
// one short, a 16-bit and a 32-bit block, records in step with the file and a few bytes past),
// hold the values of the file's bytes read as big-endian whatever the number of threads: from
// blocks of a few hundred kilobytes, cut into bands of 16 pages (a short last page, a short last
// band), through the 2 and 4 MB blocks of a 1024 x 1024 set, to 9 MB blocks in bands of one read
// piece (17 bands and a short one).
TEST(DataFile, BlocksReadOnManyThreadsHoldTheFileValuesForAnyThreadCount) {
  TempDir dir;
  struct Shape {
    int16_t width, height;
    int frames;
  } shapes[] = {{700, 300, 1}, {512, 512, 1}, {1024, 1024, 1}, {2048, 1100, 2}};
  for (const Shape& s : shapes) {
    Frames frames(W(0, 0, s.width, s.height), s.frames);
    Map map(W(0, 0, s.width, s.height));
    const std::string path = dir / "bands.dat", bytes = write_paged_set(path, frames, map, 9, 4);
    for (int threads : {1, 3, 8}) {
      for (size_t lag : {0, 16}) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << ", " << threads << " threads, "
                                        << lag << " bytes past");
        u_set_parallel_threads(threads);
        expect_placed_load(path, bytes, lag, frames.count(), map.count());
      }
    }
  }
  u_set_parallel_threads(0);
}

// On one thread a big block of a file cached as single pages is taken through the mapping only
// for its first bytes and read for the rest; the two parts meet without a gap or an overlap,
// records in step with the file or a few bytes past it.
TEST(DataFile, BlocksOfAFileCachedAsSinglePagesHoldTheFileValues) {
  TempDir dir;
  Frames frames(W(0, 0, 2048, 2048), 1);
  Map map(W(0, 0, 2048, 2048));
  const std::string path = dir / "pages.dat", bytes = write_paged_set(path, frames, map, 2, 6);
  ASSERT_TRUE(cache_as_single_pages(path));
  {  // the reader's mapping of the phase block stops early on this file
    const int fd = open(path.c_str(), O_RDONLY);
    std::vector<char> block(4 * size_t(map.count()));
    size_t converted = 0;
    EXPECT_EQ(u_read_mapped(fd, int64_t(bytes.size() - block.size()), block.size(), block.data(),
                            [](void* d, const void* s, size_t n) { std::memcpy(d, s, n); }, &converted),
              MappedRead::kStopped);
    close(fd);
  }
  u_set_parallel_threads(1);
  for (size_t lag : {0, 16}) {
    SCOPED_TRACE(testing::Message() << lag << " bytes past");
    expect_placed_load(path, bytes, lag, frames.count(), map.count());
  }
  u_set_parallel_threads(0);
}

// Another writer shortening the file and writing it back while it loads: every load answers the
// whole data or the damaged-file error (the reader's mapping faults when the file is cut under
// it), and none ends the program.
TEST(DataFile, AFileShortenedWhileLoadingAnswersTheDataOrAnError) {
  // A block large enough to be mapped (read so on one thread), and one read in bands on the
  // workers.
  const struct {
    int16_t side;
    int32_t threads;
  } cases[] = {{2048, 1}, {2048, 0}};
  for (const auto& c : cases) {
    const int16_t side = c.side;
    SCOPED_TRACE(side);
    u_set_parallel_threads(c.threads);
    TempDir dir;
    Map m(W(0, 0, side, side));
    fill_pattern(m, 11);
    std::string path = dir / "shrinking.dat";
    ASSERT_EQ(df_write_data_file(path.c_str(), nullptr, nullptr, nullptr, &m.m), 0);
    const std::string bytes = TempDir::read(path);
    std::atomic<bool> stop{false};
    std::thread cutter([&] {
      int fd = open(path.c_str(), O_WRONLY);
      while (!stop.load()) {
        if (ftruncate(fd, 5000) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
          break;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
      close(fd);
    });
    int whole = 0, refused = 0;
    for (int i = 0; i < 60; ++i) {
      Map back;
      int err = df_read_data_file(path.c_str(), nullptr, nullptr, nullptr, &back.m);
      if (err == 0) {
        ++whole;
        EXPECT_TRUE(same_map(m.m, back.m)) << i;
      } else {
        ++refused;
        EXPECT_EQ(err, ERR_CORRUPT_DATA_FILE) << i;
        EXPECT_EQ(back.m.matrix, nullptr);
      }
    }
    stop = true;
    cutter.join();
    RecordProperty(side == 1024 ? "whole" : "whole_in_bands", whole);
    RecordProperty(side == 1024 ? "refused" : "refused_in_bands", refused);
  }
  u_set_parallel_threads(0);
}

TEST(DataFile, PhaseOnlyDataSetLeavesTheIntensityRecordEmpty) {
  TempDir dir;
  Map m(W(0, 0, 4, 4));
  fill_pattern(m, 2);
  std::string path = dir / "phase.dat";
  ASSERT_EQ(df_write_data_file(path.c_str(), nullptr, nullptr, nullptr, &m.m), 0);
  std::string bytes = TempDir::read(path);
  for (int i = 48; i < 64; ++i) EXPECT_EQ(bytes[size_t(i)], 0) << i;  // the seven intensity fields
  Frames f;
  Map back;
  ASSERT_EQ(df_read_data_file(path.c_str(), nullptr, nullptr, &f.a, &back.m), 0);
  EXPECT_EQ(f.a.matrix, nullptr);
  EXPECT_EQ(f.a.window.width, 0);
  EXPECT_TRUE(same_map(m.m, back.m));
}

TEST(DataFile, RefusesADataSetWithoutDataAndKeepsThePreviousFile) {
  TempDir dir;
  std::string path = dir / "keep.dat";
  Map m(W(0, 0, 3, 3));
  fill_pattern(m, 3);
  ASSERT_EQ(df_write_data_file(path.c_str(), nullptr, nullptr, nullptr, &m.m), 0);
  std::string before = TempDir::read(path);
  Map empty;
  Frames none;
  EXPECT_EQ(df_write_data_file(path.c_str(), nullptr, nullptr, &none.a, &empty.m), ERR_INVALID_PARAM);
  EXPECT_EQ(TempDir::read(path), before);
  EXPECT_EQ(df_write_data_file((dir / "new.dat").c_str(), nullptr, nullptr, nullptr, nullptr),
            ERR_INVALID_PARAM);
  EXPECT_FALSE(exists(dir / "new.dat"));
  EXPECT_EQ(dir.entries().size(), 1u);  // no temporary file left behind
}

TEST(DataFile, ReplacingKeepsPermissionsAndRefusesWhatCannotBeWritten) {
  TempDir dir;
  Map m(W(0, 0, 2, 2));
  fill_pattern(m, 4);
  std::string path = dir / "perm.dat";
  ASSERT_EQ(df_write_data_file(path.c_str(), nullptr, nullptr, nullptr, &m.m), 0);
  chmod(path.c_str(), 0640);
  ASSERT_EQ(df_write_data_file(path.c_str(), nullptr, nullptr, nullptr, &m.m), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  EXPECT_EQ(df_write_data_file((dir / "no/such/dir.dat").c_str(), nullptr, nullptr, nullptr, &m.m),
            ERR_CANT_CREATE_FILE);
  EXPECT_EQ(df_write_data_file(dir.path().c_str(), nullptr, nullptr, nullptr, &m.m),
            ERR_CANT_CREATE_FILE);
  if (geteuid() != 0) {  // root may write anything
    chmod(path.c_str(), 0440);
    EXPECT_EQ(df_write_data_file(path.c_str(), nullptr, nullptr, nullptr, &m.m), ERR_CANT_CREATE_FILE);
  }
}

TEST(DataFile, OpensWidePaths) {
  TempDir dir;
  std::string narrow = dir / "wide\xC3\xA9.dat";  // a non-ASCII name
  std::u16string wide(1, u'\uFEFF');
  wide.append(dir.path().begin(), dir.path().end());
  wide.append(u"/wide\u00E9.dat");
  Map m(W(0, 0, 2, 2));
  fill_pattern(m, 6);
  ASSERT_EQ(df_write_data_file(reinterpret_cast<const char*>(wide.c_str()), nullptr, nullptr, nullptr,
                               &m.m),
            0);
  Map back;
  ASSERT_EQ(df_read_data_file(narrow.c_str(), nullptr, nullptr, nullptr, &back.m), 0);
  EXPECT_TRUE(same_map(m.m, back.m));
}

// A damaged file ends in its error, the records come back empty, and nothing is allocated
// beyond what the file could fill.
TEST(DataFile, RefusesDamagedFiles) {
  TempDir dir;
  Frames f(W(0, 0, 8, 8), 2);
  fill_pattern(f, 7);
  Map m(W(0, 0, 8, 8));
  fill_pattern(m, 8);
  std::string good_path = dir / "good.dat";
  ASSERT_EQ(df_write_data_file(good_path.c_str(), nullptr, nullptr, &f.a, &m.m), 0);
  const std::string good = TempDir::read(good_path);
  dfAttr ext = zero_attr();
  ext.enc_zoom = 1;
  ASSERT_EQ(df_write_data_file(good_path.c_str(), nullptr, &ext, nullptr, &m.m), 0);
  const std::string good3 = TempDir::read(good_path);

  auto with = [](std::string s, size_t at, std::string bytes) { return s.replace(at, bytes.size(), bytes); };
  struct Case {
    const char* what;
    std::string bytes;
    int err;
  } cases[] = {
      {"empty file", "", ERR_PREMATURE_EOF},
      {"three bytes", good.substr(0, 3), ERR_PREMATURE_EOF},
      {"wrong magic", with(good, 0, "\x88\x1B\x03\x72"), ERR_NOT_A_DATA_FILE},
      {"text file", "Quor ASCII Data File - Format 2\n", ERR_NOT_A_DATA_FILE},
      {"header cut short", good.substr(0, 500), ERR_PREMATURE_EOF},
      {"format-3 header cut short", good3.substr(0, 4095), ERR_PREMATURE_EOF},
      {"intensity cut short", good.substr(0, 834 + 100), ERR_CORRUPT_DATA_FILE},
      {"phase cut short", good.substr(0, good.size() - 1), ERR_CORRUPT_DATA_FILE},
      {"huge intensity window", with(good, 52, std::string("\x7F\xFF\x7F\xFF", 4)), ERR_CORRUPT_DATA_FILE},
      {"huge phase window", with(good, 68, std::string("\x7F\xFF\x7F\xFF", 4)), ERR_CORRUPT_DATA_FILE},
      {"phase byte count beyond the file", with(good, 72, std::string("\x7F\xFF\xFF\xF0", 4)),
       ERR_CORRUPT_DATA_FILE},
      {"negative phase width", with(good, 68, std::string("\x80\x00", 2)), ERR_DATASET_DIM_TOO_LARGE},
      {"negative frame count", with(good, 56, std::string("\xFF\xFF", 2)), ERR_DATASET_DIM_TOO_LARGE},
      {"empty phase window with data", with(good, 68, std::string("\x00\x00", 2)), ERR_PARAM_OUT_OF_RANGE},
  };
  CountingAllocator counter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir / "bad.dat";
    TempDir::write(path, c.bytes);
    Frames fr;
    Map mp;
    EXPECT_EQ(df_read_data_file(path.c_str(), nullptr, nullptr, &fr.a, &mp.m), c.err);
    EXPECT_EQ(fr.a.matrix, nullptr);
    EXPECT_EQ(mp.m.matrix, nullptr);
    EXPECT_EQ(mp.m.window.width, 0);
    EXPECT_EQ(counter.live_bytes(), 0u);
  }
  EXPECT_EQ(df_read_data_file((dir / "missing.dat").c_str(), nullptr, nullptr, nullptr, nullptr),
            ERR_CANT_OPEN_FILE);
}

TEST(DataFile, WritesAndReadsSeveralDataSets) {
  TempDir dir;
  Map maps[3] = {Map(W(0, 0, 5, 4)), Map(W(1, 1, 3, 3)), Map(W(2, 2, 6, 2))};
  Frames frames[3] = {Frames(W(0, 0, 5, 4), 2), Frames(), Frames(W(0, 0, 2, 2), 1)};
  dfAttr attrs[3] = {zero_attr(), zero_attr(), zero_attr()};
  attrs[1].enc_zoom = 3;  // the middle one carries a 4096-byte header
  for (int i = 0; i < 3; ++i) {
    fill_pattern(maps[i], i);
    attrs[i].time_stamp = 100 + i;
  }
  fill_pattern(frames[0], 3);
  fill_pattern(frames[2], 4);
  datamat dms[3] = {maps[0].m, maps[1].m, maps[2].m};
  acmat acs[3] = {frames[0].a, frames[1].a, frames[2].a};
  swinfo sw = make_sw();
  std::string path = dir / "multi.dat";
  ASSERT_EQ(df_w_mult_bin_dataset(path.c_str(), 3, nullptr, 1, &sw, attrs, acs, dms), 0);

  int64_t offsets[5];
  dfAttr back_attrs[5];
  acmat back_acs[5];
  datamat back_dms[5];
  swinfo back_sw[5];
  int n = -1;
  ASSERT_EQ(df_r_mult_bin_dataset(path.c_str(), 5, &n, offsets, back_sw, back_attrs, back_acs, back_dms), 0);
  ASSERT_EQ(n, 3);
  int64_t size0 = 834 + 2 * 2 * 20 + 4 * 20, size1 = 4096 + 4 * 9;
  EXPECT_EQ(offsets[0], size0);
  EXPECT_EQ(offsets[1], size0 + size1);
  EXPECT_EQ(offsets[2], 0);
  EXPECT_EQ(offsets[3], 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(same_map(dms[i], back_dms[i])) << i;
    EXPECT_EQ(back_attrs[i].time_stamp, 100 + i);
    EXPECT_EQ(back_sw[i].vers.bug, 7);
    dm_free_data(&back_dms[i]);
  }
  EXPECT_EQ(back_acs[1].matrix, nullptr);
  EXPECT_TRUE(same_frames(acs[2], back_acs[2]));
  for (int i = 0; i < 3; ++i) dm_free_ac(&back_acs[i]);

  // Asking for fewer reads fewer; the offset of the next one is still noted.
  ASSERT_EQ(df_r_mult_bin_dataset(path.c_str(), 1, &n, offsets, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(offsets[0], size0);

  // A damaged second data set stops the loop with its error; the first still counts.
  std::string bytes = TempDir::read(path);
  TempDir::write(path, bytes.substr(0, size_t(size0 + 100)));
  EXPECT_EQ(df_r_mult_bin_dataset(path.c_str(), 5, &n, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERR_PREMATURE_EOF);
  EXPECT_EQ(n, 1);
}

TEST(DataFile, MultiWriterChecksItsParameters) {
  TempDir dir;
  Map maps[2] = {Map(W(0, 0, 2, 2)), Map(W(0, 0, 3, 3))};
  fill_pattern(maps[0], 1);
  fill_pattern(maps[1], 2);
  datamat dms[2] = {maps[0].m, maps[1].m};
  dfAttr attrs[2] = {zero_attr(), zero_attr()};
  std::string path = dir / "m.dat";
  {
    CapturePrintf cap;
    EXPECT_EQ(df_w_mult_bin_dataset(path.c_str(), -1, nullptr, 1, nullptr, attrs, nullptr, dms),
              ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(cap.text(), "Error in df_w_mult_bin_dataset\nInvalid param - n_datasets, -1\n");
  }
  {
    CapturePrintf cap;
    const uint8_t flags[2] = {0, 2};
    EXPECT_EQ(df_w_mult_bin_dataset(path.c_str(), 2, flags, 1, nullptr, attrs, nullptr, dms),
              ERR_INVALID_PARAM);
    EXPECT_EQ(cap.text(), "Error in df_w_mult_bin_dataset\nInvalid param: saveData\n");
    EXPECT_FALSE(exists(path));
  }
  const uint8_t flags[2] = {1, 2};
  ASSERT_EQ(df_w_mult_bin_dataset(path.c_str(), 2, flags, 1, nullptr, attrs, nullptr, dms), 0);
  int n;
  EXPECT_EQ(df_r_mult_bin_dataset(path.c_str(), 4, &n, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(n, 2);
  const uint8_t skip_first[2] = {0, 1};
  ASSERT_EQ(df_w_mult_bin_dataset(path.c_str(), 2, skip_first, 1, nullptr, attrs, nullptr, dms), 0);
  EXPECT_EQ(TempDir::read(path).size(), 834u + 36u);

  ASSERT_EQ(df_w_mult_bin_dataset(path.c_str(), 0, nullptr, 1, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(TempDir::read(path).size(), 0u);
  {
    CapturePrintf cap;
    EXPECT_EQ(df_r_mult_bin_dataset(path.c_str(), -2, &n, nullptr, nullptr, nullptr, nullptr, nullptr),
              ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(cap.text(), "Error in df_r_mult_bin_dataset\nInvalid param: n_datasets, -2\n");
  }
}

TEST(DataFile, AppendsToAnOpenFileInCallOrder) {
  TempDir dir;
  std::string path = dir / "open.dat";
  FILE* f = std::fopen(path.c_str(), "w+b");
  Map a(W(0, 0, 2, 1)), b(W(0, 0, 1, 2));
  a.at(0, 0) = 1;
  a.at(1, 0) = 2;
  b.at(0, 0) = 3;
  b.at(0, 1) = 4;
  ASSERT_EQ(df_write_dataset(f, nullptr, nullptr, nullptr, &a.m), 0);
  std::rewind(f);  // the writer seeks to the end itself
  ASSERT_EQ(df_write_dataset(f, nullptr, nullptr, nullptr, &b.m), 0);
  std::rewind(f);
  Map r1, r2, r3;
  ASSERT_EQ(df_read_dataset(f, nullptr, nullptr, nullptr, &r1.m), 0);
  ASSERT_EQ(df_read_dataset(f, nullptr, nullptr, nullptr, &r2.m), 0);
  EXPECT_TRUE(same_map(a.m, r1.m));
  EXPECT_TRUE(same_map(b.m, r2.m));
  EXPECT_EQ(df_read_dataset(f, nullptr, nullptr, nullptr, &r3.m), ERR_PREMATURE_EOF);
  std::fclose(f);
}

TEST(DataFile, ReleasesWorkMemoryOnWriteFailures) {
  TempDir dir;
  Frames f(W(0, 0, 4, 4), 1);
  fill_pattern(f, 1);
  CountingAllocator counter;
  counter.fail_after(0);
  std::string path = dir / "nomem.dat";
  EXPECT_EQ(df_write_data_file(path.c_str(), nullptr, nullptr, &f.a, nullptr), ERR_NO_MEM);
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(counter.live_bytes(), 0u);
}

}  // namespace

namespace {

// The seed files of the fuzz corpus are made by an independent script; the valid ones read.
TEST(DataFile, ReadsTheIndependentlyMadeSeedFiles) {
  std::string dir = std::string(TS_TEST_DATA) + "/fuzz/fuzz_datafile_reader/";
  struct Case {
    const char* name;
    int err;
    int16_t cn_width;
  } cases[] = {{"format1_phase", 0, 4}, {"format2_both", 0, 3}, {"format3_both", 0, 2},
               {"two_datasets", 0, 2}, {"truncated", ERR_CORRUPT_DATA_FILE, 0}};
  for (const Case& c : cases) {
    Map m;
    Frames f;
    dfAttr a;
    EXPECT_EQ(df_read_data_file((dir + c.name).c_str(), nullptr, &a, &f.a, &m.m), c.err) << c.name;
    EXPECT_EQ(m.m.window.width, c.cn_width) << c.name;
    if (c.err == 0 && m.count() > 2) {
      EXPECT_EQ(m.m.matrix[1], -2000);
      EXPECT_EQ(m.m.matrix[2], kNoData);
      EXPECT_EQ(a.wavelength_in, 6.328e-7f);
      EXPECT_EQ(a.coords.x_pos, 1.0f);
    }
  }
}

// The bundled data file and the independently made ones, as read, or with what a user changes
// before saving (a comment, a point masked, a wavelength), each read and written three times:
// every writing reads again and the second and third agree.
TEST(DataFile, BundledAndSeedFilesWithAUsersEditsReadBackAfterEachWriting) {
  const std::string seeds = std::string(TS_TEST_DATA) + "/fuzz/fuzz_datafile_reader/";
  const std::string bundled = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
  const struct {
    const char* name;
    std::string file;
    void (*edit)(dfAttr&, datamat&);
  } rows[] = {
      {"the bundled sample", bundled, nullptr},
      {"the bundled sample, commented and a point masked", bundled,
       [](dfAttr& a, datamat& m) {
         std::snprintf(a.comment, sizeof a.comment, "%s", "second pass, after polishing");
         if (m.matrix) m.matrix[0] = kNoData;
       }},
      {"format 1", seeds + "format1_phase", nullptr},
      {"format 2, another wavelength", seeds + "format2_both", [](dfAttr& a, datamat&) { a.wavelength_in = 5.5e-7f; }},
      {"format 3", seeds + "format3_both", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    int writings = 0;
    const std::string second =
        round_trip_three_writings(dir, TempDir::read(row.file), ".dat", [&](const std::string& from, const std::string& to) {
          swinfo sw;
          dfAttr a;
          Frames f;
          Map m;
          if (int e = df_read_data_file(from.c_str(), &sw, &a, &f.a, &m.m)) return "read " + std::to_string(e);
          if (writings++ == 0 && row.edit) row.edit(a, m.m);
          const bool intensity = f.a.matrix != nullptr, phase = m.m.matrix != nullptr;
          if (int e = df_write_data_file(to.c_str(), &sw, &a, intensity ? &f.a : nullptr, phase ? &m.m : nullptr))
            return "write " + std::to_string(e);
          return std::string();
        });
    EXPECT_FALSE(second.empty());
    if (row.edit == rows[1].edit) {
      EXPECT_NE(second.find("second pass, after polishing"), std::string::npos);
    }
  }
}

}  // namespace

}  // namespace data_file_test

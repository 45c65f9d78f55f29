// The plain records of the library layer: maps, masks, frame sets, frame queues and counted
// arrays. Field order and widths are what files, dumps and the rest of the library rely on.
#pragma once
#include <cstdint>

// A value at or above kNoDataMin is no data; the library writes exactly kNoData to invalidate.
constexpr int32_t kNoData = 0x7FFFFFF8;
constexpr int32_t kNoDataMin = 0x7FFFFFF8;
// Float and double maps mark no value with the largest float, and test "at or above" it.
constexpr float kNoFloat = 3.4028234663852886e38f;
constexpr double kNoDouble = 3.4028234663852886e38;

inline bool dm_valid(int32_t v) { return v < kNoDataMin; }
inline bool dm_valid(float v) { return v < kNoFloat; }
inline bool dm_valid(double v) { return v < kNoDouble; }

// A rectangle of camera pixels; rows grow downward. Width x height of 0 is empty.
struct windowInfo {
  int16_t x, y, width, height;
};

struct datamat {
  int32_t size;
  windowInfo window;
  int32_t* matrix;
  int32_t** rows;
};

struct shortmat {
  int32_t size;
  windowInfo window;
  int16_t* matrix;
  int16_t** rows;
};

struct floatmat {
  int32_t size;
  windowInfo window;
  float* matrix;
  float** rows;
};

struct doublemat {
  int32_t size;
  windowInfo window;
  double* matrix;
  double** rows;
};

// Intensity frames of all buckets: n_frames planes of width x height, one after another.
struct acmat {
  int32_t size;
  windowInfo window;
  int16_t n_frames;
  uint16_t range;
  uint16_t* matrix;
  uint16_t** rows;
};

// One byte per pixel, rows stored bottom-up and padded to a multiple of 4 bytes.
struct mask {
  int32_t size;
  windowInfo window;
  uint8_t bits;
  uint8_t* matrix;
  uint8_t** rows;
};

inline int32_t mask_padded_width(const windowInfo& w) { return (w.width + 3) & ~3; }

// A queue of acquired frames (buckets) of 8- or 16-bit pixels.
struct fbmat {
  int32_t alloc_size;
  windowInfo alloc_win;
  int32_t alloc_blocks;
  int32_t alloc_blocksize;
  int32_t alloc_elem_size;
  int32_t alloc_nptrs;
  int32_t separate_blocks;
  int32_t elem_size;
  int32_t elem_res;
  int32_t size;
  int32_t blocksize;
  int32_t n_blocks;
  windowInfo window;
  windowInfo stored;
  void* matrix;
  void** blocks;
  int32_t qsize;
  int16_t n_buckets;
};
using pxfbuf = fbmat;

struct slice_pt {
  int32_t x, y, z;
};
struct flt_pnt2 {
  float x, y;
};
struct flt_pnt3 {
  float x, y, z;
};

template <typename T>
struct counted_array {
  int32_t capacity;
  int32_t count;
  T* items;
};
using slice = counted_array<slice_pt>;
using flt_pnt2_ary = counted_array<flt_pnt2>;
using flt_pnt3_ary = counted_array<flt_pnt3>;
using dbl_ary = counted_array<double>;
using int_ary = counted_array<int32_t>;
using short_ary = counted_array<int16_t>;
using char_ary = counted_array<uint8_t>;

// A list of owned blocks; freeing it frees every non-null item, then the table.
struct ptr_ary {
  int32_t count;
  void** items;
};

// The unused generic records: counted arrays of 12-, 8- and 4-byte items and a grid without origin.
struct item12 {
  int32_t v[3];
};
struct item8 {
  int32_t v[2];
};
using ary12 = counted_array<item12>;
using ary8 = counted_array<item8>;
using ary4 = counted_array<int32_t>;
struct intgrid {
  int32_t size;
  int16_t cols, rows;
  int32_t* matrix;
};

// Self-describing vectors and 2-D arrays; type codes 0..9.
struct typed_vec {
  void* data;
  uint32_t type;
  int64_t n_alloc;
  void* invalid;
  uint8_t flag;
  int64_t elem_count;
  int64_t elem_size;
};

struct typed_mat {
  void** rows;
  uint32_t type;
  windowInfo window;
  int64_t n_alloc;
  void* invalid;
  uint8_t flag;
  void* data;
  int64_t elem_count;
  int64_t elem_size;
};

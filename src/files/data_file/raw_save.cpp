/*
 * Saves maps, intensities, regions, plain matrices and profiles as data files, and appends to or
 * splits files that hold several data sets. The converting savers build a temporary integer map in
 * which unusable values become kNoData, then pass it to u_save_data, which adds default attributes
 * and calls df_write_data_file. Append and split load the whole multi-set file into one Slots
 * block, work from there and release it before they return.
 */
#include "files/data_file/raw_save.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/map/matrix_fill.h"
#include "core/record_owner.h"
#include "core/region/region_ops.h"
#include "files/data_file/data_file.h"

namespace {

dfAttr default_attr() {
  dfAttr a;
  std::memset(&a, 0, sizeof a);
  a.intf_scale_factor = 0.5f;
  a.wavelength_in = 6.328e-7f;
  a.obliquity_factor = 1.0f;
  return a;
}

// Passes the error through unchanged, so a saver can end with it. A write that fails inside
// u_save_data prints two lines when another saver called it, one for each function.
int report(const char* function, const char* path, int err) {
  if (err) std::fprintf(stderr, "%s: Could not save file %s\n", function, path ? path : "(null)");
  return err;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The range test comes before the cast
// because converting an out-of-range double to int32_t is undefined; NaN fails both comparisons
// and so becomes kNoData too.
int32_t rounded_or_no_data(double v) {
  double r = std::round(v);
  return r > -2147483648.0 && r < double(kNoDataMin) ? int32_t(r) : kNoData;
}

// Up to 30 data sets with their records, in memory the allocation hooks give.
constexpr int kMaxDatasets = 30;
struct Slots {
  swinfo sw[kMaxDatasets];
  dfAttr attr[kMaxDatasets];
  acmat ac[kMaxDatasets];
  datamat dm[kMaxDatasets];
  int count;
};

Slots* new_slots() {
  auto* s = static_cast<Slots*>(dm_calloc(1, sizeof(Slots)));
  return s;
}
// Walks all 30 slots, not just the first count, so slots that were never filled must still hold
// the zeros they were allocated with.
void free_slots(Slots* s) {
  for (int i = 0; i < kMaxDatasets; ++i) {
    dm_free_ac(&s->ac[i]);
    dm_free_data(&s->dm[i]);
  }
  dm_free(s);
}

}  // namespace

int u_save_data(const datamat* dm, const char* path) {
  int err = !dm ? ERR_ALL_BAD_DATA : !path ? ERR_INVALID_PARAM : 0;
  if (!err) {
    dfAttr a = default_attr();
    // The camera size is set to reach the window's far edges: a window at x 10 with width 100
    // gives a camera width of 110.
    a.camera_width = int16_t(dm->window.x + dm->window.width);
    a.camera_height = int16_t(dm->window.y + dm->window.height);
    err = df_write_data_file(path, nullptr, &a, nullptr, dm);
  }
  return report("u_save_data", path, err);
}

int u_save_inten(const acmat* ac, const char* path) {
  int err = !ac || !path ? ERR_BAD_PARAM : 0;
  if (!err) {
    dfAttr a = default_attr();
    err = df_write_data_file(path, nullptr, &a, ac, nullptr);
  }
  return report("u_save_inten", path, err);
}

int u_save_region(const datamat* dm, const shortmat* region, int16_t id, int match_mode,
                  const char* path) {
  int err = !dm ? ERR_ALL_BAD_DATA : !path || !region ? ERR_INVALID_PARAM : 0;
  if (!err) {
    DataOwner t;
    err = t.alloc(dm->window);
    if (!err) {
      // Points the region copy doesn't write must already read as no data, so the fill has to come
      // first.
      mt_fill(&t.m, kNoData);
      // A region that shares no point with the map, or a match mode the copy does not know,
      // leaves the saved map without data; the save itself still succeeds.
      (void)mt_copy_region_data(dm, nullptr, region, id, match_mode, &t.m);
      dfAttr a = default_attr();
      err = df_write_data_file(path, nullptr, &a, nullptr, &t.m);
    }
  }
  return report("u_save_region", path, err);
}

int u_save_short(const shortmat* sm, const char* path) {
  int err = !sm ? ERR_ALL_BAD_DATA : !path ? ERR_INVALID_PARAM : 0;
  if (!err) {
    DataOwner t;
    err = t.alloc(sm->window);
    for (int64_t i = 0; !err && i < int64_t(t.m.window.width) * t.m.window.height; ++i) {
      int16_t v = sm->matrix[i];
      // Both ends of the 16-bit range count as no data; every other value is stored unscaled.
      t.m.matrix[i] = v == -32768 || v == 32767 ? kNoData : v;
    }
    if (!err) err = u_save_data(&t.m, path);
  }
  return report("u_save_short", path, err);
}

int u_save_float(const floatmat* fm, const char* path, float scale) {
  int err = !fm || !path ? ERR_INVALID_PARAM : 0;
  if (!err) {
    DataOwner t;
    err = t.alloc(fm->window);
    for (int64_t i = 0; !err && i < int64_t(t.m.window.width) * t.m.window.height; ++i) {
      float v = fm->matrix[i];
      // The no-data marker is tested before scaling, since a scaled marker would no longer compare
      // equal. With scale 2, a value of 1.25 becomes 2.5 and is stored as 3.
      t.m.matrix[i] = v == kNoFloat ? kNoData : rounded_or_no_data(double(v * scale));
    }
    if (!err) err = u_save_data(&t.m, path);
  }
  return report("u_save_float", path, err);
}

int u_save_double(const doublemat* dm, const char* path, double scale) {
  int err = !dm || !path ? ERR_INVALID_PARAM : 0;
  if (!err) {
    DataOwner t;
    err = t.alloc(dm->window);
    for (int64_t i = 0; !err && i < int64_t(t.m.window.width) * t.m.window.height; ++i) {
      double v = dm->matrix[i];
      // Unlike the float version, anything at or above kNoDouble counts as no data, not just the
      // exact marker.
      t.m.matrix[i] = v >= kNoDouble ? kNoData : rounded_or_no_data(v * scale);
    }
    if (!err) err = u_save_data(&t.m, path);
  }
  return report("u_save_double", path, err);
}

// Stores the profile as a square map of n by n points in which every row repeats the whole
// profile. The side is limited to 32767 because window sizes are 16-bit.
int u_save_slice(const slice* profile, const char* path) {
  int err = !profile ? ERR_ALL_BAD_DATA : !path ? ERR_INVALID_PARAM : 0;
  if (!err) {
    int n = profile->count;
    DataOwner t;
    err = n > 32767 ? ERR_DATASET_DIM_TOO_LARGE : t.alloc(windowInfo{0, 0, int16_t(n), int16_t(n)});
    for (int r = 0; !err && r < n; ++r)
      for (int c = 0; c < n; ++c) t.m.matrix[int64_t(r) * n + c] = profile->items[c].z;
    if (!err) err = u_save_data(&t.m, path);
  }
  return report("u_save_slice", path, err);
}

// Also makes an n by n map, but turned: value r fills the whole of row r, so the values run down
// the map. Fractions are cut off, not rounded: 2.9 is stored as 2 and -2.9 as -2.
int u_save_float_array(const float* values, int n, const char* path) {
  int err = !values ? ERR_ALL_BAD_DATA : !path ? ERR_INVALID_PARAM : 0;
  if (!err) {
    DataOwner t;
    err = n > 32767 ? ERR_DATASET_DIM_TOO_LARGE : t.alloc(windowInfo{0, 0, int16_t(n), int16_t(n)});
    for (int r = 0; !err && r < n; ++r) {
      float v = values[r];
      double whole = std::trunc(double(v));
      int32_t stored = v == kNoFloat ? kNoData
                       : whole > -2147483648.0 && whole < double(kNoDataMin) ? int32_t(whole)
                                                                             : kNoData;
      for (int c = 0; c < n; ++c) t.m.matrix[int64_t(r) * n + c] = stored;
    }
    if (!err) err = u_save_data(&t.m, path);
  }
  return report("u_save_float_array", path, err);
}

int df_append_dataset_file(const char* multi_path, const char* data_path, const char* out_path,
                           int) {
  Slots* s = new_slots();
  if (!s) return ERR_NO_MEM;
  int err = df_r_mult_bin_dataset(multi_path, kMaxDatasets, &s->count, nullptr, s->sw, s->attr,
                                  s->ac, s->dm);
  swinfo sw;
  dfAttr attr;
  acmat ac;
  datamat dm;
  // Set up before any read, because the frees at the end also run when the first read failed and
  // these records were never filled.
  dm_init_ac(&ac);
  dm_init_data(&dm);
  if (!err) err = df_read_data_file(data_path, &sw, &attr, &ac, &dm);
  // With all 30 slots in use, the new set's index would lie past the arrays.
  if (!err && s->count == kMaxDatasets) err = ERR_PARAM_OUT_OF_RANGE;
  // A data file with neither matrix adds no set, yet the output is still written with the sets
  // already loaded.
  if (!err && (ac.matrix || dm.matrix)) {
    // The slot takes over the matrices and frees them with the others.
    int i = s->count++;
    s->sw[i] = sw;
    s->attr[i] = attr;
    s->ac[i] = ac;
    s->dm[i] = dm;
    // Without this reset the same matrices would be freed twice, here and in free_slots.
    dm_init_ac(&ac);
    dm_init_data(&dm);
  }
  if (!err) err = df_w_mult_bin_dataset(out_path, s->count, nullptr, 0, s->sw, s->attr, s->ac, s->dm);
  dm_free_ac(&ac);
  dm_free_data(&dm);
  free_slots(s);
  return err;
}

int df_split_dataset_file(const char* multi_path, const char* base_name, int) {
  Slots* s = new_slots();
  if (!s) return ERR_NO_MEM;
  int err = df_r_mult_bin_dataset(multi_path, kMaxDatasets, &s->count, nullptr, s->sw, s->attr,
                                  s->ac, s->dm);
  char name[4096];
  // A base name of scan gives scan_00.dat for the first set and scan_01.dat for the next. snprintf
  // answers the length it needed, so a result of 4096 or more means the name was cut.
  if (!err && std::snprintf(name, sizeof name, "%s_%02d%s", base_name, 0, ".dat") >= int(sizeof name))
    err = ERR_INVALID_PARAM;
  // A data set that cannot be written stops the split and is reported by its error.
  for (int i = 0; !err && i < s->count; ++i) {
    err = df_write_data_file(name, &s->sw[i], &s->attr[i], &s->ac[i], &s->dm[i]);
    u_increment_name_number(name);
  }
  free_slots(s);
  return err;
}

// Adds one to the last run of digits in the text, wherever it stands: scan_09.dat becomes
// scan_10.dat. Text without digits stays as it is, and the answer is 0 in every case.
int u_increment_name_number(char* text) {
  if (!text || !text[0]) return 0;
  size_t end = std::strlen(text);
  while (end > 0 && (text[end - 1] < '0' || text[end - 1] > '9')) --end;
  if (end == 0) return 0;
  // At most the last 15 digits are taken, which keeps value and modulus well inside 64 bits;
  // digits further left don't change.
  size_t start = end;
  while (start > 0 && end - start < 15 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  // The number keeps its width, so the text is rewritten in place.
  uint64_t value = 0, modulus = 1;
  for (size_t i = start; i < end; ++i) {
    value = value * 10 + uint64_t(text[i] - '0');
    modulus *= 10;
  }
  // The modulus is ten to the number of digits, so a full number wraps to zeros: 99 gives 100 %
  // 100, written back as 00.
  value = (value + 1) % modulus;
  for (size_t i = end; i > start; --i) {
    text[i - 1] = char('0' + value % 10);
    value /= 10;
  }
  return 0;
}

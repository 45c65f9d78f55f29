/*
 * Collects the values a pixel takes across consecutive buckets or frames into one contiguous
 * array, for a single pixel or a few adjacent ones, and prepares such arrays as doubles. The queue
 * entry points fix the element type and pass on to two templates, which check element size, pixel
 * and bucket range before they copy, and note saturation on the way. A batch then goes through
 * conversion, scaling and mean removal, the last two in place. All batch steps place row r at r *
 * kMaxTrace, so the stride has to change in all of them together. Nothing is kept between calls.
 */
#include "analysis/wavelength_tuning/point_extraction.h"

#include <cstring>

#include "analysis/texture/spectra/uneven_spectrum.h"
#include "core/errors.h"
#include "core/hooks.h"

namespace {

int32_t bucket_pixels(const fbmat* f) { return int32_t(f->stored.width) * f->stored.height; }

// Refuses a trace the queue cannot give whole: too long, or buckets outside the queue.
bool buckets_held(const fbmat* f, int32_t first, int32_t n, const char* who) {
  // The sum is formed in 64 bits so that a large first cannot wrap round and pass: first =
  // 2147483647 with n = 1 gives 2147483648, not a negative number. n = 0 is accepted; the callers
  // then copy nothing and report no saturation. The kMaxTrace limit is what keeps traces within
  // the callers' fixed arrays and batch rows.
  if (n < 0 || n > kMaxTrace || first < 0 || int64_t(first) + n > f->n_blocks || !f->blocks) {
    tb_printf(" %s: invalid bucket range: %d + %d.\n", who, first, n);
    return false;
  }
  return true;
}

// The highest value that elem_res bits can hold: 8 bits give 255, 12 give 4095. From 31 bits on
// the result is INT32_MAX, since a shift by 32 or more would be undefined.
int32_t saturation(const fbmat* f) { return f->elem_res >= 31 ? INT32_MAX : int32_t((1u << f->elem_res) - 1); }

template <typename T>
int extract_one(const fbmat* f, int32_t index, int window_index, int32_t first, int32_t n, T* out, int8_t* saturated,
                const char* who, const char* size_message) {
  // A window index becomes a position in the stored bucket here, before the bounds test, because
  // both that test and the read below work on stored positions.
  if (window_index && mt_fb_window_index(f, index, &index)) return ERR_PARAM_OUT_OF_RANGE;
  if (index < 0 || index >= bucket_pixels(f)) {
    tb_printf(" %s: invalid pixel index: %d.\n", who, index);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  // The blocks are untyped, so this test is what makes the cast to T below valid; a wrong size
  // would read at the wrong byte offsets.
  if (f->elem_size != int32_t(sizeof(T))) {
    tb_printf(" %s: %s.\n", who, size_message);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (!buckets_held(f, first, n, who)) return ERR_PARAM_OUT_OF_RANGE;
  const int32_t top = saturation(f);
  int8_t sat = 0;
  for (int32_t k = 0; k < n; ++k) {
    const T v = static_cast<const T*>(f->blocks[first + k])[index];
    out[k] = v;
    sat |= int32_t(v) >= top;
  }
  *saturated = sat;
  return 0;
}

template <typename T, int B>
int extract_batch(const fbmat* f, int32_t index, int32_t first, int32_t n, int32_t* count, T* rows,
                  int8_t* saturated, const char* who, const char* one, const char* size_message) {
  if (f->elem_size != int32_t(sizeof(T))) {
    tb_printf(" %s: %s.\n", who, size_message);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (index < 0) {
    tb_printf(" %s: invalid pixel index: %d.\n", one, index);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  // Cuts the batch at the end of the bucket. With 100 pixels and B = 8, index 96 gives 4, index
  // 100 gives 0 and index 103 gives -3. The count is stored before the bucket range is checked, so
  // it is also set when that check refuses.
  const int32_t c = bucket_pixels(f) - index < B ? bucket_pixels(f) - index : B;
  *count = c;
  if (c <= 0) return 0;
  if (!buckets_held(f, first, n, who)) return ERR_PARAM_OUT_OF_RANGE;
  const int32_t top = saturation(f);
  int8_t sat[B] = {};
  for (int32_t k = 0; k < n; ++k) {
    // One read of the batch's adjacent values per bucket, then spread into the rows.
    T batch[B];
    std::memcpy(batch, static_cast<const T*>(f->blocks[first + k]) + index, size_t(c) * sizeof(T));
    for (int32_t r = 0; r < c; ++r) {
      // Turns bucket order into trace order: the batch holds adjacent pixels of one bucket, while
      // each row holds one pixel over k. Row 2 starts at 2 * kMaxTrace whatever n is, which leaves
      // its values from n on untouched.
      rows[size_t(r) * kMaxTrace + k] = batch[r];
      sat[r] |= int32_t(batch[r]) >= top;
    }
  }
  for (int32_t r = 0; r < c; ++r) saturated[r] = sat[r];
  return 0;
}

}  // namespace

int mt_pt_extract_fb8(const fbmat* f, int32_t index, int window_index, int32_t first, int32_t n, uint8_t* out,
                      int8_t* saturated) {
  return extract_one(f, index, window_index, first, n, out, saturated, "mt_pt_extract_fb8", "invalid elem_size");
}

int mt_pt_extract_fb16(const fbmat* f, int32_t index, int window_index, int32_t first, int32_t n, uint16_t* out,
                       int8_t* saturated) {
  return extract_one(f, index, window_index, first, n, out, saturated, "mt_pt_extract_fb16", "invalid elem_res");
}

int mt_pt_trace_fb(const fbmat* f, int32_t packed, int in_window, int32_t first, int32_t n, double* out,
                   int8_t* saturated) {
  int32_t index = 0;
  // Either call leaves a stored-bucket index, which is why the extractors below get window_index =
  // 0: translating it a second time would pick another pixel.
  if (in_window ? mt_fb_pixel_index(f, packed, &index) : mt_fb_buffer_index(f, packed, &index))
    return ERR_PARAM_OUT_OF_RANGE;
  if (f->elem_size == 1) {
    // Room for the longest trace that the extractor accepts. It refuses a larger n before writing,
    // and on an error the function returns before out is touched.
    uint8_t v[kMaxTrace];
    if (int err = mt_pt_extract_fb8(f, index, 0, first, n, v, saturated)) return err;
    u_u8_to_double(v, n, out);
  } else {
    // An element size other than 1 or 2 also lands here and is refused by the 16-bit extractor's
    // size check.
    uint16_t v[kMaxTrace];
    if (int err = mt_pt_extract_fb16(f, index, 0, first, n, v, saturated)) return err;
    u_u16_to_double(v, n, out);
  }
  return 0;
}

int mt_pt_trace_ac(const acmat* ac, int32_t packed, int32_t first, int32_t n, double* out, double* mean,
                   int subtract) {
  int32_t index = 0;
  if (wn_pixel_index(&ac->window, packed, &index)) return ERR_PARAM_OUT_OF_RANGE;
  return mt_pt_trace_ac_index(ac, index, first, n, out, mean, subtract);
}

int mt_pt_trace_ac_index(const acmat* ac, int32_t index, int32_t first, int32_t n, double* out, double* mean,
                         int subtract) {
  const int64_t plane = int64_t(ac->window.width) * ac->window.height;
  // Unlike the queue extractors, this refuses n = 0, because the mean divides by n. Nothing is
  // printed, and out and mean stay unwritten.
  if (index < 0 || index >= plane || n <= 0 || first < 0 || int64_t(first) + n > ac->n_frames || !ac->matrix)
    return ERR_PARAM_OUT_OF_RANGE;
  double sum = 0;
  for (int32_t k = 0; k < n; ++k) {
    // The frames lie one after another in a single matrix. In a 4 x 3 window a plane is 12 values,
    // so pixel 5 of frame 2 is at 2 * 12 + 5 = 29; plane is 64-bit, which keeps the product from
    // overflowing on long records.
    out[k] = ac->matrix[(first + k) * plane + index];
    sum += out[k];
  }
  // Taken from the values as read, and handed back whether or not it is subtracted: 1, 2, 3, 6
  // have mean 3 and become -2, -1, 0, 3 with the flag set.
  const double m = sum / n;
  if (subtract)
    for (int32_t k = 0; k < n; ++k) out[k] -= m;
  *mean = m;
  return 0;
}

void u_u8_to_double(const uint8_t* v, int32_t n, double* out) {
  for (int32_t i = 0; i < n; ++i) out[i] = v[i];
}

void u_u16_to_double(const uint16_t* v, int32_t n, double* out) {
  for (int32_t i = 0; i < n; ++i) out[i] = v[i];
}

int mt_mult_pt_extract_fb8(const fbmat* f, int32_t index, int32_t first, int32_t n, int32_t* count, uint8_t* rows,
                           int8_t* saturated) {
  return extract_batch<uint8_t, kBatch8>(f, index, first, n, count, rows, saturated, "mt_mult_pt_extract_fb8",
                                         "mt_pt_extract_fb8", "invalid elem_size");
}

int mt_mult_pt_extract_fb16(const fbmat* f, int32_t index, int32_t first, int32_t n, int32_t* count,
                            uint16_t* rows, int8_t* saturated) {
  return extract_batch<uint16_t, kBatch16>(f, index, first, n, count, rows, saturated, "mt_mult_pt_extract_fb16",
                                           "mt_pt_extract_fb16", "invalid elem_size");
}

void mt_mpt_u8_to_double(const uint8_t* rows, int32_t n, int32_t count, double* out) {
  for (int32_t r = 0; r < count; ++r) u_u8_to_double(rows + size_t(r) * kMaxTrace, n, out + size_t(r) * kMaxTrace);
}

void mt_mpt_u16_to_double(const uint16_t* rows, int32_t n, int32_t count, double* out) {
  for (int32_t r = 0; r < count; ++r) u_u16_to_double(rows + size_t(r) * kMaxTrace, n, out + size_t(r) * kMaxTrace);
}

// Works in place, row by row, and stops at the first row that mt_pt_scale refuses; the rows before
// it stay scaled, so a failed batch must not be scaled again.
int mt_mpt_scale(double* rows, int32_t n, int32_t count, const dbl_ary* scaler, const double* offset) {
  if (scaler->count < n) {
    tb_printf("mt_mpt_scale: n_buckets(%d) > scaler->pts(%d)\n", n, scaler->count);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  // Each row is one trace: scaled as a single pixel's trace is.
  for (int32_t r = 0; r < count; ++r)
    if (int e = mt_pt_scale(rows + size_t(r) * kMaxTrace, n, scaler, offset[r])) return e;
  return 0;
}

int mt_mpt_remove_mean(double* rows, int32_t n, int32_t count, const double* t, double* means) {
  for (int32_t r = 0; r < count; ++r) {
    double* v = rows + size_t(r) * kMaxTrace;
    // Over uneven abscissae, as a single pixel's trace; one value or none has no interval.
    if (n >= 2) {
      (void)nonuniform_remove_mean(v, n, t, &means[r]);
      continue;
    }
    // A single value is its own mean and becomes 0; with no values the mean is reported as 0, so
    // means[r] is written here too.
    const double m = n == 1 ? v[0] : 0;
    for (int32_t k = 0; k < n; ++k) v[k] -= m;
    means[r] = m;
  }
  return 0;
}

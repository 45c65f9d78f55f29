/*
 * Prints records as labelled lines on a stream, for reading by eye and comparing two dumps. Each
 * public function handles one record type and sends its lines through u_fprintf_flush, directly or
 * by the small field helpers. Records that hold windows or masks reuse the dumps of those types,
 * so their lines look the same wherever they appear. Matrix contents are not listed but summed up
 * in a CRC, which is printed only after the record's own sizes show that the buffer holds the
 * bytes to be read.
 */
#include "core/text/struct_dump.h"

#include "core/errors.h"
#include "core/system/timer.h"
#include "core/text/byte_dump.h"

namespace {

// On a 64-bit platform the upper half of the address is dropped, so two different buffers can show
// the same value.
unsigned low32(const void* p) { return unsigned(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu); }

// First step of a dump: answers true once it has printed NULL, and the caller must then return
// before it touches a field.
bool null_record(FILE* s, const void* r) {
  if (r) return false;
  u_fprintf_flush(s, "NULL\n");
  return true;
}

// The pad fills the star in the format, so one line serves columns of different widths: with 16,
// the name "size" is followed by 12 blanks of padding. Taking long long lets integer fields of
// different sizes match %lld.
void field_d(FILE* s, int pad, const char* name, long long v) {
  u_fprintf_flush(s, "%-*s = %lld\n", pad, name, v);
}
// The value becomes text first because its format comes from the caller. fmt must hold exactly one
// conversion, for a double; a result beyond 63 characters is cut.
void field_f(FILE* s, int pad, const char* name, const char* fmt, double v) {
  char value[64];
  std::snprintf(value, sizeof value, fmt, v);
  u_fprintf_flush(s, "%-*s = %s\n", pad, name, value);
}

// The window's lines carry no prefix of their own, so the named bracket lines are what tells one
// window of a record from another.
void nested_window(FILE* s, const char* name, const windowInfo& w) {
  u_fprintf_flush(s, "[ %s\n", name);
  dm_dump_window(s, &w);
  u_fprintf_flush(s, "] %s\n", name);
}

// The common head of the matrix records: size, window, buffer and, when the record holds all the
// window's values, their CRC.
template <typename Rec>
void dump_matrix(FILE* s, const Rec* m, int elem_bytes) {
  if (null_record(s, m)) return;
  u_fprintf_flush(s, "size   = %d\n", m->size);
  dm_dump_window(s, &m->window);
  u_fprintf_flush(s, "matrix = 0x%8.8X\n", low32(m->matrix));
  // Widened before the multiplication, which could otherwise overflow int for a large window.
  int64_t count = int64_t(m->window.width) * m->window.height;
  // size is compared as a number of values, not bytes. A window of 4 by 3 has 12 values, so size
  // must be at least 12, and with elem_bytes 2 the CRC covers 24 bytes. Without this test a window
  // larger than its buffer would be read past the end.
  if (count > 0 && m->matrix && count <= m->size)
    u_fprintf_flush(s, "crc    = 0x%8.8X\n",
                    unsigned(u_crc32_buffer(int32_t(count * elem_bytes), m->matrix)));
}

// Guards the table against a type outside it, negative ones included. count must not exceed the
// number of names.
const char* type_name(int32_t type, const char* const* names, int count) {
  return type >= 0 && type < count ? names[type] : "unknown";
}

}  // namespace

void dm_dump_window(FILE* s, const windowInfo* w) {
  if (null_record(s, w)) return;
  u_fprintf_flush(s, "x      = %4d\n", w->x);
  u_fprintf_flush(s, "y      = %4d\n", w->y);
  u_fprintf_flush(s, "width  = %4d\n", w->width);
  u_fprintf_flush(s, "height = %4d\n", w->height);
}

// The last argument must be the byte size of one matrix value, because it turns the number of
// values into the length of the CRC.
void dm_dump_mat16(FILE* s, const shortmat* m) { dump_matrix(s, m, 2); }
void dm_dump_mat16(FILE* s, const acmat* m) { dump_matrix(s, m, 2); }
void dm_dump_mat32(FILE* s, const datamat* m) { dump_matrix(s, m, 4); }
void dm_dump_mat32(FILE* s, const floatmat* m) { dump_matrix(s, m, 4); }

// Prints the address of the matrix without reading through it, so no size check is needed here.
void dm_dump_mask(FILE* s, const mask* m) {
  if (null_record(s, m)) return;
  u_fprintf_flush(s, "size = %d\n", m->size);
  dm_dump_window(s, &m->window);
  u_fprintf_flush(s, "matrix = 0x%8.8X\n", low32(m->matrix));
  // The # flag adds 0x to nonzero values only: 1 prints as 0x01, but 0 prints as 00.
  u_fprintf_flush(s, "bits = %#2.2x\n", m->bits);
}

void dm_dump_fbmat(FILE* s, const fbmat* f) {
  if (null_record(s, f)) return;
  field_d(s, 16, "alloc_size", f->alloc_size);
  nested_window(s, "alloc_win", f->alloc_win);
  field_d(s, 16, "alloc_blocks", f->alloc_blocks);
  field_d(s, 16, "alloc_blocksize", f->alloc_blocksize);
  field_d(s, 16, "alloc_elem_size", f->alloc_elem_size);
  field_d(s, 16, "elem_size", f->elem_size);
  field_d(s, 16, "elem_res", f->elem_res);
  field_d(s, 16, "size", f->size);
  field_d(s, 16, "blocksize", f->blocksize);
  field_d(s, 16, "n_blocks", f->n_blocks);
  nested_window(s, "window", f->window);
  nested_window(s, "stored", f->stored);
  u_fprintf_flush(s, "%-16s = 0x%8.8X\n", "matrix", low32(f->matrix));
  field_d(s, 16, "qsize", f->qsize);
  field_d(s, 16, "n_buckets", f->n_buckets);
  // Only bytes of one contiguous allocation are read: frames kept in separate blocks are not.
  int64_t bytes = int64_t(f->n_blocks) * f->blocksize;
  // A single block is contiguous even when blocks are kept separately, and then the limit is the
  // allocation of one block, not alloc_size.
  bool contiguous = !f->separate_blocks || f->n_blocks <= 1;
  int64_t held = f->separate_blocks ? f->alloc_blocksize : f->alloc_size;
  // Three blocks of 1024 bytes in one allocation make 3072 bytes, so the CRC line appears only
  // when alloc_size is 3072 or more. When a condition fails the line is left out and the fields
  // above still stand.
  if (bytes > 0 && f->matrix && contiguous && bytes <= held)
    u_fprintf_flush(s, "%-16s = 0x%8.8X\n", "crc",
                    unsigned(u_crc32_buffer(int32_t(bytes), f->matrix)));
}

void dm_dump_connect_parms(FILE* s, const connectParms* p) {
  if (null_record(s, p)) return;
  field_d(s, 15, "algorithm", p->algorithm);
  field_d(s, 15, "type", p->type);
  u_fprintf_flush(s, "%-15s = %s\n", "phase_res", u_phase_res_name(p->phase_res));
  field_d(s, 15, "min_area_pixels", p->min_area_pixels);
  field_d(s, 15, "max_area_pixels", p->max_area_pixels);
  // %g keeps six significant digits, so two different values can look alike in it; the text of
  // u_hex_float stands beside it in brackets.
  u_fprintf_flush(s, "%-15s = %g (%s)\n", "pre_filter", double(p->pre_filter),
                  u_hex_float(p->pre_filter));
  field_d(s, 15, "discon_action", p->discon_action);
  u_fprintf_flush(s, "%-15s = %g (%s)\n", "discon_filter", double(p->discon_filter),
                  u_hex_float(p->discon_filter));
  u_fprintf_flush(s, "%-15s = %g (%s)\n", "noise_thresh", double(p->noise_thresh),
                  u_hex_float(p->noise_thresh));
  field_d(s, 15, "order_by_size", p->order_by_size);
  u_fprintf_flush(s, "ref_mask:[\n");
  // The mask is held by pointer and may be absent; the dump then shows NULL between the brackets.
  dm_dump_mask(s, p->ref_mask);
  u_fprintf_flush(s, "]\n");
}

void dm_dump_surf_info(FILE* s, const surfInfo* f) {
  if (null_record(s, f)) return;
  // Indexed by the type value: 0 prints piston, 3 prints cylinder and 4 prints unknown. Reordering
  // the names changes their meaning, and the count passed below has to follow the table's length.
  static const char* const kTypes[] = {"piston", "plane", "sphere", "cylinder"};
  u_fprintf_flush(s, "%-9s = %10s\n", "type", type_name(f->type, kTypes, 4));
  // Pairs each label with its value so that one loop prints them alike; row order is line order.
  // The longest label, x2y2_coef, fills the pad of 9, and a longer one would push its equal sign
  // out of line.
  const struct {
    const char* name;
    double v;
  } coefs[] = {{"offset", f->offset},       {"x_coef", f->x_coef},   {"y_coef", f->y_coef},
               {"x2y2_coef", f->x2y2_coef}, {"xy_coef", f->xy_coef}, {"x2_coef", f->x2_coef},
               {"y2_coef", f->y2_coef}};
  for (const auto& c : coefs) field_f(s, 9, c.name, "%10.4f", c.v);
  u_fprintf_flush(s, "%-9s = %10d\n", "center_x", f->center_x);
  u_fprintf_flush(s, "%-9s = %10d\n", "center_y", f->center_y);
}

void dm_dump_all_surf_info(FILE* s, const allSurfInfo* a) {
  if (null_record(s, a)) return;
  // Same scheme with a pad of 13, the length of sph_x2y2_coef.
  const struct {
    const char* name;
    double v;
  } fields[] = {{"pst_offset", a->pst_offset},       {"pln_offset", a->pln_offset},
                {"pln_x_coef", a->pln_x_coef},       {"pln_y_coef", a->pln_y_coef},
                {"sph_offset", a->sph_offset},       {"sph_x_coef", a->sph_x_coef},
                {"sph_y_coef", a->sph_y_coef},       {"sph_x2y2_coef", a->sph_x2y2_coef},
                {"cyl_offset", a->cyl_offset},       {"cyl_x_coef", a->cyl_x_coef},
                {"cyl_y_coef", a->cyl_y_coef},       {"cyl_xy_coef", a->cyl_xy_coef},
                {"cyl_x2_coef", a->cyl_x2_coef},     {"cyl_y2_coef", a->cyl_y2_coef}};
  for (const auto& f : fields) field_f(s, 13, f.name, "%10.4f", f.v);
}

void dm_dump_curv_info(FILE* s, const curvInfo* c) {
  if (null_record(s, c)) return;
  // Three names here, so a type of 3, valid for a surface, prints unknown for a curve.
  static const char* const kTypes[] = {"piston", "line", "parabola"};
  u_fprintf_flush(s, "%-9s = %10s\n", "type", type_name(c->type, kTypes, 3));
  const struct {
    const char* name;
    double v;
  } coefs[] = {{"offset", c->offset},   {"x_coef", c->x_coef},   {"x2_coef", c->x2_coef},
               {"x3_coef", c->x3_coef}, {"x4_coef", c->x4_coef}};
  for (const auto& f : coefs) field_f(s, 9, f.name, "%10.4f", f.v);
  // Integers get a table of their own because %d needs an int and the rows above hold doubles.
  // Both tables use the same widths, so all lines of the record align.
  const struct {
    const char* name;
    int32_t v;
  } ints[] = {{"x0", c->x0}, {"y0", c->y0}, {"x1", c->x1},         {"y1", c->y1},
              {"x2", c->x2}, {"y2", c->y2}, {"xn", c->xn},         {"yn", c->yn},
              {"length", c->length},        {"npoints", c->npoints}};
  for (const auto& f : ints) u_fprintf_flush(s, "%-9s = %10d\n", f.name, f.v);
}

void dm_dump_peakval_info(FILE* s, const peakvalInfo* p) {
  if (null_record(s, p)) return;
  u_fprintf_flush(s, "%-8s = %8d\n", "pv", p->pv);
  u_fprintf_flush(s, "%-8s = %8d\n", "peak", p->peak);
  u_fprintf_flush(s, "%-8s = %8d\n", "valley", p->valley);
  // The one floating-point field of this record; the others are printed with %d in the same width
  // of 8.
  u_fprintf_flush(s, "%-8s = %8g\n", "mean", p->mean);
  u_fprintf_flush(s, "%-8s = %8d\n", "peak_x", p->peak_x);
  u_fprintf_flush(s, "%-8s = %8d\n", "peak_y", p->peak_y);
  u_fprintf_flush(s, "%-8s = %8d\n", "valley_x", p->valley_x);
  u_fprintf_flush(s, "%-8s = %8d\n", "valley_y", p->valley_y);
  u_fprintf_flush(s, "%-8s = %8d\n", "npoints", p->npoints);
}

void dm_dump_zerngen_info(FILE* s, const zerngenInfo* z) {
  if (null_record(s, z)) return;
  // Keeps the loop within kZernikeTerms entries whatever the record says. A negative nterms prints
  // no coefficients, but the centre and radius lines still follow.
  int n = z->nterms < 0 ? 0 : z->nterms > kZernikeTerms ? kZernikeTerms : z->nterms;
  for (int i = 0; i < n; ++i) u_fprintf_flush(s, "coef[%2d] = %10.4f\n", i, z->coef[i]);
  u_fprintf_flush(s, "center_x = %3d\n", z->center_x);
  u_fprintf_flush(s, "center_y = %3d\n", z->center_y);
  u_fprintf_flush(s, "radius2  = %d\n", z->radius2);
}

void dm_dump_flt_pnt2_ary(FILE* s, const flt_pnt2_ary* a) {
  if (null_record(s, a)) return;
  // out must have room for 24 bytes, enough for the 20 asterisks and a zero. A NaN fails the
  // comparison and so takes the numeric branch.
  auto text = [](float v, char* out) {
    if (v >= kNoFloat)
      std::snprintf(out, 24, "%s", "********************");
    else
      std::snprintf(out, 24, "%20.4f", double(v));
  };
  // A null items pointer ends the loop at once, so a positive count without points prints nothing.
  for (int32_t i = 0; i < a->count && a->items; ++i) {
    char x[24], y[24];
    text(a->items[i].x, x);
    text(a->items[i].y, y);
    u_fprintf_flush(s, "%s     %s\n", x, y);
  }
}

// Unlike the record dumps, a null array prints no NULL line. n comes back unchanged even when
// nothing was printed.
int32_t dm_dump_regions(FILE* s, const regionInfo* r, int32_t n) {
  for (int32_t i = 0; r && i < n; ++i)
    u_fprintf_flush(s,
                    "region=%3d  npoints=%5d  xmin=%3d  ymin=%3d  xmax=%3d  ymax=%3d  dist=%3d\n",
                    r[i].region, r[i].npoints, r[i].xmin, r[i].ymin, r[i].xmax, r[i].ymax,
                    r[i].dist);
  return n;
}

// Reads 121 doubles: the four columns fill indexes 0 to 119 and the unity value follows at 120.
void dm_dump_table30(FILE* s, const double* t) {
  if (null_record(s, t)) return;
  u_fprintf_flush(s, "unity  = %6.0f\n", t[120]);
  // Turns the stored columns into printed rows: row 5 takes t[5], t[35], t[65] and t[95].
  for (int r = 0; r < 30; ++r)
    u_fprintf_flush(s, "%2d  %10.4f %10.4f %10.4f %10.4f\n", r, t[r], t[30 + r], t[60 + r],
                    t[90 + r]);
}

void dm_dump_fid_fit(FILE* s, const fidFitInfo* f) {
  if (null_record(s, f)) return;
  const struct {
    const char* name;
    double v;
  } fields[] = {{"Asin", f->Asin}, {"Acos", f->Acos}, {"r1", f->r1},       {"r2", f->r2},
                {"r3", f->r3},     {"r4", f->r4},     {"xoff", f->xoff},   {"yoff", f->yoff},
                {"pverr", f->pverr}, {"rmserr", f->rmserr}};
  // The format has no blank before the equal sign, so a six-letter label such as rmserr touches it
  // while shorter ones are padded. The nfids line below has its blank written out to match.
  for (const auto& x : fields) u_fprintf_flush(s, "%-6s= %g\n", x.name, x.v);
  u_fprintf_flush(s, "nfids = %d\n", f->nfids);
}

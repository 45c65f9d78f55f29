/*
 * Writes a phase map as a grid file and reads one back: a fixed first line, "!" comment lines, a
 * title, one line of grid items, then the values. Values too large for 16 bits are shifted right
 * before writing, and the shift count travels in the SCF comment; the reader scales them up again,
 * without the low bits that were dropped. The order of reading matters, since the comments supply
 * the phase resolution and shift that the SSZ item and the values depend on.
 */
#include "files/data_file/cvg_file.h"

#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/fs/native_path.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/map/matrix_arith.h"
#include "core/record_alloc.h"
#include "files/data_file/ascii_header.h"
#include "files/cv_comments.h"
#include "files/text_io.h"

namespace {

const char kFirstLine[] = "! RURORIR";
// Marks a missing point in the file only; in memory it is kNoData. The reader goes by the file's
// own NDA item instead.
constexpr int32_t kGridNoData = -32768;

// Records which items the grid line held. read_cvg demands the first four; without NDA each value
// counts as data.
struct GridLine {
  bool grd = false, surface = false, wvl = false, ssz = false, nda = false;
  int32_t no_data = 0;
};

// Scans the items of the grid line; a new-line ends it.
int scan_grid_line(FILE* f, dfAttr* a, datamat* dm, int shift, int32_t counts, int line,
                   GridLine* g) {
  for (;;) {
    int item = df_cv_next_grid_item(f);
    if (item < 0) return 0;
    bool read = true;
    switch (item) {
      case CV_GRD:
        // A size below zero is no size: two of them would make a positive point count.
        read = std::fscanf(f, "%hd %hd", &dm->window.width, &dm->window.height) == 2 &&
               dm->window.width >= 0 && dm->window.height >= 0;
        g->grd = true;
        break;
      case CV_SUR:
        a->codev_type = 1;
        g->surface = true;
        break;
      case CV_WFR:
        a->codev_type = 0;
        g->surface = true;
        break;
      case CV_WVL: {
        float w;
        read = std::fscanf(f, "%f", &w) == 1;
        // The file's number is a million times wavelength_in: 0.0000249 is written as 24.9.
        a->wavelength_in = float(double(w) * 0.000001);
        g->wvl = true;
        break;
      }
      case CV_SSZ: {
        float s;
        read = std::fscanf(f, "%f", &s) == 1;
        // Undoes the writer's halving. With 4096 counts per fringe, a scale factor of 0.5 and
        // shift 2, the file holds 8192 / 4 = 2048; here 2048 * 4 = 8192, and 4096 / 8192 gives 0.5
        // again.
        float scaled = shift > 0 ? float(s * std::ldexp(1.0, shift)) : s;
        a->intf_scale_factor = float(counts) / scaled;
        g->ssz = true;
        break;
      }
      case CV_NDA:
        read = std::fscanf(f, "%d", &g->no_data) == 1;
        g->nda = true;
        break;
      default: return ERR_NOT_A_DATA_FILE;
    }
    if (!read) {
      std::fprintf(stderr, "Error reading line %d\n", line);
      return ERR_CORRUPT_DATA_FILE;
    }
  }
}

int read_cvg(FILE* f, dfAttr* a, datamat* dm, swinfo* sw) {
  char first[kAsciiLineMax];
  if (!df_read_line(first, sizeof first, f)) return ERR_PREMATURE_EOF;
  // Compares without the terminating zero, so further text on the line is accepted.
  if (std::strncmp(first, kFirstLine, sizeof kFirstLine - 1) != 0) {
    std::fprintf(stderr, "Expected line %d to be \"%s\"\n", 1, kFirstLine);
    return ERR_NOT_A_DATA_FILE;
  }
  int line = 1, shift = 0;
  if (int err = df_read_cv_comments(f, a, sw, &dm->window, &shift, &line)) return err;
  // Has to follow the comments, which set phase_res or its default.
  const int32_t counts = df_counts_per_fringe(a->phase_res);
  if (int err = df_read_cv_title(f, a)) return err;
  line += 2;  // the title, then the grid line
  // The SRC comment line put its width and height here; the map's size must come from the GRD item
  // alone.
  dm->window = {0, 0, 0, 0};
  GridLine g;
  if (int err = scan_grid_line(f, a, dm, shift, counts, line, &g)) return err;
  if (!g.grd || !g.surface || !g.wvl || !g.ssz) return ERR_CORRUPT_DATA_FILE;

  const int64_t n = int64_t(dm->window.width) * dm->window.height;
  int64_t left = u_stream_remaining(f);
  if (n > 0 && left >= 0 && n > left) return ERR_PREMATURE_EOF;  // a value needs a character
  if (int err = dm_alloc_data(dm)) return err;
  for (int64_t i = 0; i < n; ++i) {
    int v;
    if (std::fscanf(f, "%7d", &v) != 1) return ERR_PREMATURE_EOF;
    // Tested before scaling, because the writer stores the marker unshifted.
    if (g.nda && v == g.no_data) {
      dm->matrix[i] = kNoData;
    } else if (shift > 0) {
      double scaled = std::ldexp(double(v), shift);
      // Scaling in double cannot wrap: 32767 with shift 17 is 4294836224, beyond 32 bits, and
      // becomes a missing point.
      dm->matrix[i] = scaled > -2147483648.0 && scaled < double(kNoDataMin) ? int32_t(scaled) : kNoData;
    } else {
      dm->matrix[i] = v;
    }
  }
  return 0;
}

}  // namespace

int df_write_cvg_file(const char* path, const dfAttr* attr, const datamat* dm, const swinfo* sw) {
  if (!attr || !dm || !dm->matrix || !sw) return ERR_INVALID_PARAM;
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  // Written with CR LF line ends, as the programs that read grid files expect.
  CrLfStream crlf(out.file());
  FILE* f = crlf.file();
  if (!f) return ERR_CANT_WRITE_FILE;
  CNumericLocale c_numbers;
  float scale = float(df_counts_per_fringe(attr->phase_res)) / attr->intf_scale_factor;
  int32_t lo, hi;
  if (int err = mt_min_max(dm, &lo, &hi)) return err;
  // Halve until the values fit 16 bits with -32768 left free for points without data.
  int shift = 0;
  // A maximum of 100000 goes to 50000 and 25000, so shift is 2 and scale is divided by 4. The
  // limits are shifted just as the values are below, so what holds for them holds for each valid
  // point.
  while (lo < -32767 || hi > 32767) {
    lo >>= 1;
    hi >>= 1;
    scale /= 2;
    ++shift;
  }
  std::fprintf(f, "%s\n", kFirstLine);
  df_write_cv_comments(f, attr, sw, shift, &dm->window);
  df_write_cv_title(f, attr, sw);
  std::fprintf(f, "GRD %hd %hd %s WVL %g SSZ %f NDA %d\n", dm->window.width, dm->window.height,
               attr->codev_type ? "SUR" : "WFR", double(attr->wavelength_in * 1000000.0f),
               double(scale), kGridNoData);
  TextBlockWriter w(f);
  const int64_t n = int64_t(dm->window.width) * dm->window.height;
  for (int64_t i = 0; i < n; ++i) {
    int32_t v = dm->matrix[i];
    if (!w.number_right(dm_valid(v) ? (v >> shift) : kGridNoData, 7)) return ERR_CANT_WRITE_FILE;
    if (i % 10 == 9 && !w.newline()) return ERR_CANT_WRITE_FILE;
  }
  // Order matters: the text block is flushed into the CR LF stream, that stream is finished into
  // the file, and only then is the file committed.
  if (!w.newline() || !w.flush() || !crlf.finish()) return ERR_CANT_WRITE_FILE;
  return out.commit();
}

int df_read_cvg_file(const char* path, dfAttr* attr, datamat* dm, swinfo* sw) {
  if (!attr || !dm || !sw) return ERR_INVALID_PARAM;
  dm_init_data(dm);
  FILE* f = u_fopen_reading(path, kDataFileLimit);
  if (!f) return ERR_CANT_OPEN_FILE;
  // Cleared only once the file is open, so a failed opening leaves attr and sw as they were,
  // though dm is already reset.
  std::memset(attr, 0, sizeof *attr);
  std::memset(sw, 0, sizeof *sw);
  CNumericLocale c_numbers;
  int err = read_cvg(f, attr, dm, sw);
  std::fclose(f);
  if (err) dm_free_data(dm);
  return err;
}

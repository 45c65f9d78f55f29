/*
 * Reads and writes Zernike coefficient sets as text, and writes them as a fixed-size binary
 * record. The text reader checks the first line, takes comments and title through shared helpers,
 * then collects keyword items until their line ends, and only then reads the coefficients, whose
 * count came from that line. Both writers build their output in a ReplacingFile and call commit()
 * as the last step, after their writes have been checked. Text numbers are handled under
 * CNumericLocale, so the decimal point does not depend on the process locale.
 */
#include "files/zernike_file.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/fs/native_path.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/text/byte_order.h"
#include "files/data_file/ascii_header.h"
#include "files/cv_comments.h"
#include "files/text_io.h"

namespace zernike_file_local {

const char kFirstLine[] = "! DADODIR";
constexpr int kOsloTitleBytes = 81;
constexpr int kOsloDoubles = 1200;

// Index of the first double of the block a storage letter chooses, or -1.
int oslo_block(char letter) {
  // The position in the list picks the block: 'a' gives 0, 'f' 500, 'u' 600 and 'z' 1100, so
  // twelve blocks of 100 fill kOsloDoubles exactly. strchr also finds the terminator, so a zero
  // letter is ruled out separately.
  static const char letters[] = "abcdefuvwxyz";
  const char* p = std::strchr(letters, letter);
  return letter && p ? int(p - letters) * 100 : -1;
}

// Takes keyword items in any order until df_cv_next_grid_item answers a negative value, and marks
// in seen which of the four required ones came. A repeated item overwrites the earlier value.
int scan_zernike_line(FILE* f, dfAttr* a, zerngenInfo* z, int line, bool seen[4]) {
  for (;;) {
    int item = df_cv_next_grid_item(f);
    if (item < 0) return 0;
    bool read = true;
    switch (item) {
      case CV_ZFR:
        read = std::fscanf(f, "%hd", &z->nterms) == 1;
        if (read && !df_zernike_terms_accepted(z->nterms)) return ERR_CORRUPT_DATA_FILE;
        seen[0] = true;
        break;
      case CV_SUR:
      case CV_WFR:
        a->codev_type = item == CV_SUR;
        seen[1] = true;
        break;
      case CV_WVL: {
        float w;
        read = std::fscanf(f, "%f", &w) == 1;
        a->wavelength_in = float(double(w) * 0.000001);
        seen[2] = true;
        break;
      }
      case CV_SSZ: {
        float s;
        read = std::fscanf(f, "%f", &s) == 1;
        // The file holds counts per fringe divided by the scale factor, so reading inverts it: SSZ
        // 2048 gives 2.0. This goes with the phase_res of 0 that read_zfr sets afterwards.
        a->intf_scale_factor = 4096.0f / s;
        seen[3] = true;
        break;
      }
      case CV_NDA: break;  // its number is then a word not in the table
      default: return ERR_NOT_A_DATA_FILE;
    }
    if (!read) {
      std::fprintf(stderr, "Error reading line %d\n", line);
      return ERR_CORRUPT_DATA_FILE;
    }
  }
}

int read_zfr(FILE* f, dfAttr* a, zerngenInfo* z, swinfo* sw, windowInfo* w) {
  char first[kAsciiLineMax];
  if (!df_read_line(first, sizeof first, f)) return ERR_PREMATURE_EOF;
  // Compares without the terminator, so more text may follow the marker on the line.
  if (std::strncmp(first, kFirstLine, sizeof kFirstLine - 1) != 0) {
    std::fprintf(stderr, "Expected line %d to be \"%s\"\n", 1, kFirstLine);
    return ERR_NOT_A_DATA_FILE;
  }
  std::memset(a, 0, sizeof *a);
  std::memset(z, 0, sizeof *z);
  std::memset(sw, 0, sizeof *sw);
  int line = 1, shift = 0;
  if (int err = df_read_cv_comments(f, a, sw, w, &shift, &line)) return err;
  if (int err = df_read_cv_title(f, a)) return err;
  line += 2;
  bool seen[4] = {};
  if (int err = scan_zernike_line(f, a, z, line, seen)) return err;
  a->phase_res = 0;  // the scale was just set for 4096 counts per fringe
  if (!seen[0] || !seen[1] || !seen[2] || !seen[3]) return ERR_CORRUPT_DATA_FILE;
  // seen[0] guarantees that nterms passed df_zernike_terms_accepted, so at most 37 coefficients
  // are read.
  for (int i = 0; i < z->nterms; ++i)
    if (std::fscanf(f, "%lf", &z->coef[i]) != 1) return ERR_PREMATURE_EOF;
  return 0;
}

}  // namespace zernike_file_local

bool df_zernike_terms_accepted(int n) {
  return n == 3 || n == 4 || n == 9 || n == 16 || n == 25 || n == 36 || n == 37;
}

int df_write_zfr_file(const char* path, const dfAttr* attr, const zerngenInfo* z,
                      const swinfo* sw, const windowInfo* w) {
  if (!attr || !z || !sw || !w) return ERR_INVALID_PARAM;
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  if (!df_zernike_terms_accepted(z->nterms)) return ERR_INVALID_PARAM;
  // CR LF line ends, like the grid files: the same lens-design programs read both.
  CrLfStream crlf(out.file());
  FILE* f = crlf.file();
  if (!f) return ERR_CANT_WRITE_FILE;
  CNumericLocale c_numbers;
  std::fprintf(f, "%s\n", zernike_file_local::kFirstLine);
  df_write_cv_comments(f, attr, sw, 0, w);
  df_write_cv_title(f, attr, sw);
  float scale = float(df_counts_per_fringe(attr->phase_res)) / attr->intf_scale_factor;
  std::fprintf(f, "ZFR %hd %s WVL %g SSZ %f\n", z->nterms, attr->codev_type ? "SUR" : "WFR",
               double(attr->wavelength_in * 1000000.0f), double(scale));
  for (int i = 0; i < z->nterms; ++i) {
    if (std::fprintf(f, "%12.4f ", z->coef[i]) < 0) return ERR_CANT_WRITE_FILE;
    // Six coefficients to a line; with 9 terms the break comes after the sixth, and the line feed
    // below the loop ends the remaining three.
    if (i % 6 == 5 && std::fputs("\n", f) < 0) return ERR_CANT_WRITE_FILE;
  }
  std::fputs("\n", f);
  // Must come before commit(): finish() pushes the text still buffered in crlf into the file of
  // out and reports failures the unchecked prints above may have met.
  if (!crlf.finish()) return ERR_CANT_WRITE_FILE;
  return out.commit();
}

int df_read_zfr_file(const char* path, dfAttr* attr, zerngenInfo* z, swinfo* sw, windowInfo* w) {
  if (!attr || !z || !sw || !w) return ERR_INVALID_PARAM;
  FILE* f = u_fopen_reading(path, kSettingsFileLimit);
  if (!f) return ERR_CANT_OPEN_FILE;
  CNumericLocale c_numbers;
  int err = zernike_file_local::read_zfr(f, attr, z, sw, w);
  std::fclose(f);
  return err;
}

int df_write_zrs_file(const char* path, const dfAttr* attr, const zerngenInfo* z,
                      const windowInfo* w, char letter) {
  int block = zernike_file_local::oslo_block(letter);
  if (!attr || !z || !w || block < 0) return ERR_INVALID_PARAM;
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;

  char title[zernike_file_local::kOsloTitleBytes] = {};
  char comment[82];
  df_copy_field_text(comment, attr->comment, sizeof comment);
  // Letter, blank and at most 78 characters make 80, which leaves the last of the 81 bytes for the
  // terminator. The replacement below starts at the third character, so the letter is never
  // touched.
  std::snprintf(title, sizeof title, "%c %.78s", letter, comment);
  for (char* p = title + 2; *p; ++p)
    if (*p == '#' || *p == '$') *p = ' ';
  if (!df_zernike_terms_accepted(z->nterms)) return ERR_PARAM_OUT_OF_RANGE;

  double values[zernike_file_local::kOsloDoubles] = {};
  int at = block;
  char serial[41];
  df_copy_field_text(serial, attr->part_ser_num, sizeof serial);
  double number;
  {
    // The scope limits the "C" locale to this one conversion. strtod stops at the first character
    // that does not fit, so a serial number "12A" gives 12.
    CNumericLocale c_numbers;
    number = std::strtod(serial, nullptr);
  }
  values[at++] = std::isinf(number) && number > 0 ? 0.0 : number;  // strtod gives 0 for no digits
  values[at++] = z->nterms;
  values[at++] = attr->intf_scale_factor;
  values[at++] = double(attr->wavelength_in) * 1000000.0;
  values[at++] = z->center_x;
  values[at++] = z->center_y;
  values[at++] = z->radius2;
  values[at++] = 1.0;
  // These three entries are left out, not zeroed, when there is no lateral resolution: the
  // coefficients then start at entry 8 of the block instead of 11. Even 11 + 37 = 48 values stay
  // inside the block's 100.
  if (attr->lateral_res != 0) {
    values[at++] = double(attr->lateral_res * float(w->width)) / 2;
    values[at++] = double(attr->lateral_res * float(w->height)) / 2;
    values[at++] = 1000;
  }
  for (int i = 0; i < z->nterms; ++i) values[at++] = z->coef[i];

  uint8_t bytes[zernike_file_local::kOsloDoubles * 8];
  // Goes through the bit pattern of each double so that the file is little-endian on any host.
  // Blocks other than the chosen one stay zero.
  for (int i = 0; i < zernike_file_local::kOsloDoubles; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &values[i], 8);
    u_store_le64(bytes + 8 * i, bits);
  }
  FILE* f = out.file();
  bool ok = std::fwrite(title, 1, sizeof title, f) == sizeof title;
  // ok stands last so that the numbers are written even after a failed title, while either failure
  // still prevents the commit.
  ok = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes && ok;
  if (!ok) return ERR_CANT_WRITE_FILE;
  return out.commit();
}

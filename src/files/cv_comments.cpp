/*
 * Turns the software record and header fields into "! KEY values" lines and back, and handles the
 * title line that follows them. The reader accepts the keywords in whatever order they come: each
 * line is looked up in a sorted table and its code picks the parser for the rest of the line. It
 * insists on a REQ line and puts in defaults when SRC or SCF is missing. Comments have to be read
 * before the title, because the title is kept only if no comment text was found.
 */
#include "files/cv_comments.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/errors.h"
#include "files/data_file/ascii_header.h"
#include "files/text_io.h"

namespace {

// Codes start at 2, since look_up answers 0 for a line end and 1 for an unknown word.
struct Keyword {
  const char* name;
  int code;
};

// Sorted by name for the binary search.
constexpr Keyword kCommentKeywords[] = {
    {"ACQ", 2},  {"COM", 3},  {"CON", 4},  {"ERR", 5},  {"IAC", 6},  {"LLV", 7},  {"MAG", 8},
    {"MOD", 9},  {"ONM", 10}, {"PAC", 11}, {"PNM", 12}, {"PSN", 13}, {"REQ", 14}, {"RMP", 15},
    {"SCF", 21}, {"SGN", 16}, {"SRC", 17}, {"SWI", 20}, {"SYS", 18}, {"TMS", 19},
};
// Has to stay sorted by name like the table above; the binary search would miss an entry out of
// place.
constexpr Keyword kGridKeywords[] = {
    {"GRD", CV_GRD}, {"NDA", CV_NDA}, {"SSZ", CV_SSZ}, {"SUR", CV_SUR},
    {"WFR", CV_WFR}, {"WVL", CV_WVL}, {"ZFR", CV_ZFR}, {"ZRN", CV_ZRN},
};
// These values must agree with the numbers in kCommentKeywords, because parse_comment switches on
// what the table yields. SWI and SCF come last, as 20 and 21, although the table sorts them
// earlier by name.
enum { ACQ = 2, COM, CON, ERR, IAC, LLV, MAG, MOD, ONM, PAC, PNM, PSN, REQ, RMP, SGN, SRC, SYS, TMS, SWI, SCF };

// Searches the half-open range lo to hi, which shrinks until the name is found or the range is
// empty. "grd" in the eight grid keywords becomes "GRD" and is compared with WFR, SSZ, NDA and
// then GRD, which answers 2.
template <size_t N>
int look_up(char* word, const Keyword (&table)[N]) {
  if (word[0] == '\n') return 0;
  // The cast is needed because toupper is undefined for negative values other than EOF, which a
  // plain char above 127 can be.
  for (char* p = word; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
  size_t lo = 0, hi = N;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = std::strcmp(word, table[mid].name);
    if (c == 0) return table[mid].code;
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return 1;
}

// The names end in a blank so that the time can follow directly; an unlisted type adds nothing to
// the title.
const char* software_name(int16_t type) {
  switch (type) {
    case 0: return "Unknown Software ";
    case 1: return "Tessaray ";
    case 2: return "TessaBasic ";
    case 3: return "probix ";
    default: return "";
  }
}

// The C library's ctime form without its line feed, with the C locale's names.
void ctime_text(int32_t seconds, char* out, size_t size) {
  static const char* const days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t t = seconds;
  std::tm tm;
  // Local time: the same stamp gives a different text on a machine set to another time zone.
  localtime_r(&t, &tm);
  // The %3d also supplies the blank after the month: day 5 gives "Jan  5" and day 15 "Jan 15".
  std::snprintf(out, size, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[tm.tm_wday % 7],
                months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                1900 + tm.tm_year);
}

// Parses the rest of one comment line into the fields; false when it lacks an item.
bool parse_comment(int code, const char* rest, dfAttr* a, swinfo* sw, windowInfo* w, int* shift,
                   bool* have_src, bool* have_scf) {
  // Set by %n to the offset of the opening quote, past the blanks. sscanf does not count %n in its
  // result, so a line that ends early can only be told by this still being -1.
  int at = -1;
  switch (code) {
    case REQ:
      return std::sscanf(rest, "%hd %hd %f %f %f", &a->camera_width, &a->camera_height,
                         &a->num_aperture, &a->obliquity_factor, &a->lateral_res) == 5;
    case TMS: return std::sscanf(rest, "%d", &a->time_stamp) == 1;
    case SWI:
      return std::sscanf(rest, "%hd %hd %hd %hd %n", &sw->type, &sw->vers.maj, &sw->vers.min,
                         &sw->vers.bug, &at) == 4 &&
             at >= 0 && df_read_quoted_field(rest + at, 29, sw->date);
    case COM: return df_read_quoted_field(rest, 81, a->comment);
    case SRC:
      *have_src = std::sscanf(rest, "%hd %hd %hd", &a->source, &w->width, &w->height) == 3;
      return *have_src;
    case MAG:
      return std::sscanf(rest, "%f %f %f %hd", &a->magnification, &a->part_thickness,
                         &a->refractive_index, &a->rem_tilt_bias) == 4;
    case ACQ: return std::sscanf(rest, "%hd", &a->acq_type) == 1;
    case IAC: return std::sscanf(rest, "%hd", &a->intens_avg_cnt) == 1;
    case RMP:
      return std::sscanf(rest, "%hd %hd %hd", &a->ramp_cal, &a->sfac_limit, &a->ramp_gain) == 3;
    case LLV:
      return std::sscanf(rest, "%hd %f %f", &a->sw_llc, &a->target_range, &a->light_level_pct) == 3;
    case MOD: return std::sscanf(rest, "%d %d", &a->min_mod, &a->min_mod_count) == 2;
    case CON:
      return std::sscanf(rest, "%d %hd %f %hd", &a->min_area, &a->discon_action,
                         &a->discon_filter, &a->connect_order) == 4;
    case SGN: return std::sscanf(rest, "%hd", &a->sign) == 1;
    // Read as 32 bits because the writer puts either the long or the 16-bit serial number in this
    // one place; df_split_serial sorts out which it was.
    case SYS: {
      int32_t serial = 0;
      bool ok = std::sscanf(rest, "%hd %hd %d %hd", &a->sys_type, &a->sys_board, &serial,
                            &a->inst_id) == 4;
      df_split_serial(a, serial);
      return ok;
    }
    case ONM: return df_read_quoted_field(rest, 11, a->obj_name);
    case PNM: return df_read_quoted_field(rest, 39, a->part_name);
    case PAC: return std::sscanf(rest, "%hd", &a->phase_avg_cnt) == 1;
    case SCF: {
      int phase_res;
      *have_scf = std::sscanf(rest, "%d %d", &phase_res, shift) == 2;
      a->phase_res = int16_t(phase_res);
      return *have_scf;
    }
    case ERR:
      return std::sscanf(rest, "%hd %n", &a->sub_sys_err, &at) == 1 && at >= 0 &&
             df_read_quoted_field(rest + at, 27, a->sys_err_file_name);
    case PSN: return df_read_quoted_field(rest, 39, a->part_ser_num);
    default: return true;  // a keyword not in the table: the line is passed over
  }
}

}  // namespace

int df_cv_comment_keyword(char* word) { return look_up(word, kCommentKeywords); }
int df_cv_grid_keyword(char* word) { return look_up(word, kGridKeywords); }

// Blanks are skipped by hand because %s would also skip the new-line, run on into the values below
// and take the first of them for a keyword. Taking the new-line here leaves the stream at the
// first value.
int df_cv_next_grid_item(FILE* f) {
  int c;
  do c = std::getc(f);
  while (c == ' ' || c == '\t' || c == '\r');
  if (c == '\n' || c == EOF) return -1;
  // The character belongs to the word that fscanf reads next.
  std::ungetc(c, f);
  char word[100];
  if (std::fscanf(f, "%99s", word) != 1) return -1;
  return df_cv_grid_keyword(word);
}

// Texts are padded with blanks to the exact widths that parse_comment asks for, since
// df_read_quoted_field refuses a shorter one; change a width in both places. Floats go out with
// the six significant digits of %g, so 0.12345678 comes back as 0.123457.
void df_write_cv_comments(FILE* f, const dfAttr* a, const swinfo* sw, int shift,
                          const windowInfo* w) {
  std::fprintf(f, "! REQ %hd %hd %g %g %g\n", a->camera_width, a->camera_height,
               double(a->num_aperture), double(a->obliquity_factor), double(a->lateral_res));
  std::fprintf(f, "! TMS %d\n", a->time_stamp);
  std::fprintf(f, "! SWI %hd %hd %hd %hd \"%-*s\"\n", sw->type, sw->vers.maj, sw->vers.min,
               sw->vers.bug, 29, TS_FIELD_TEXT(sw->date));
  std::fprintf(f, "! COM \"%-*s\"\n", 81, TS_FIELD_TEXT(a->comment));
  std::fprintf(f, "! SRC %hd %hd %hd\n", a->source, w->width, w->height);
  std::fprintf(f, "! MAG %g %g %g %hd\n", double(a->magnification), double(a->part_thickness),
               double(a->refractive_index), a->rem_tilt_bias);
  std::fprintf(f, "! ACQ %hd\n", a->acq_type);
  std::fprintf(f, "! IAC %hd\n", a->intens_avg_cnt);
  std::fprintf(f, "! RMP %hd %hd %hd\n", a->ramp_cal, a->sfac_limit, a->ramp_gain);
  std::fprintf(f, "! LLV %hd %g %g\n", a->sw_llc, double(a->target_range),
               double(a->light_level_pct));
  std::fprintf(f, "! MOD %d %d\n", a->min_mod, a->min_mod_count);
  std::fprintf(f, "! CON %d %hd %g %hd\n", a->min_area, a->discon_action,
               double(a->discon_filter), a->connect_order);
  std::fprintf(f, "! SGN %hd\n", a->sign);
  // A nonzero sys_serial2 holds the whole number, while sys_serial then has only its low 16 bits.
  if (a->sys_serial2 != 0)
    std::fprintf(f, "! SYS %hd %hd %d %hd\n", a->sys_type, a->sys_board, a->sys_serial2, a->inst_id);
  else
    std::fprintf(f, "! SYS %hd %hd %hd %hd\n", a->sys_type, a->sys_board, a->sys_serial, a->inst_id);
  std::fprintf(f, "! ONM \"%-*s\"\n", 11, TS_FIELD_TEXT(a->obj_name));
  std::fprintf(f, "! PNM \"%-*s\"\n", 39, TS_FIELD_TEXT(a->part_name));
  std::fprintf(f, "! PAC %hd\n", a->phase_avg_cnt);
  std::fprintf(f, "! SCF %d %d\n", a->phase_res, shift);
  std::fprintf(f, "! ERR %hd \"%-*s\"\n", a->sub_sys_err, 27, TS_FIELD_TEXT(a->sys_err_file_name));
  std::fprintf(f, "! PSN \"%-*s\"\n", 39, TS_FIELD_TEXT(a->part_ser_num));
}

int df_read_cv_comments(FILE* f, dfAttr* a, swinfo* sw, windowInfo* w, int* shift,
                        int* line_count) {
  bool have_req = false, have_src = false, have_scf = false;
  int err = 0;
  for (;;) {
    int c = std::getc(f);
    if (c != '!') {
      // This is the first character of the title line, which df_read_cv_title needs in full.
      if (c != EOF) std::ungetc(c, f);
      break;
    }
    char word[96];
    char rest[kAsciiLineMax];
    if (std::fscanf(f, "%95s", word) != 1 || !std::fgets(rest, sizeof rest, f)) {
      err = ERR_PREMATURE_EOF;
      break;
    }
    // Counted before parsing, so that an error message names the failing line itself. The caller's
    // count goes on from the lines it has already read.
    ++*line_count;
    int code = df_cv_comment_keyword(word);
    // The value starts after the blanks that follow the keyword.
    const char* value = rest + std::strspn(rest, " \t");
    if (!parse_comment(code, value, a, sw, w, shift, &have_src, &have_scf)) {
      err = ERR_CORRUPT_DATA_FILE;
      break;
    }
    have_req = have_req || code == REQ;
  }
  if (!have_src) a->source = 1;
  // Without an SCF line the values are taken as unscaled: read_cvg multiplies only for a shift
  // above 0, so -1 acts like 0 there.
  if (!have_scf) {
    a->phase_res = 0;
    *shift = -1;
  }
  // An earlier error takes precedence, as the REQ line might have followed the point where reading
  // stopped.
  if (!err && !have_req) {
    std::fprintf(stderr, "Header is missing line beginning with \"! REQ\"\n");
    return ERR_CORRUPT_DATA_FILE;
  }
  if (err) std::fprintf(stderr, "Error reading line %d\n", *line_count);
  return err;
}

void df_write_cv_title(FILE* f, const dfAttr* a, const swinfo* sw) {
  char comment[82];
  df_copy_field_text(comment, a->comment, sizeof comment);
  if (comment[0]) {
    std::fprintf(f, "%.80s\n", comment);
    return;
  }
  std::fprintf(f, "Quor %s", software_name(sw->type));
  // A stamp of zero or less counts as no time, and the title ends after the software's name.
  if (a->time_stamp > 0) {
    char when[64];
    ctime_text(a->time_stamp, when, sizeof when);
    std::fputs(when, f);
  }
  std::fputs("\n", f);
}

int df_read_cv_title(FILE* f, dfAttr* a) {
  char title[100];
  if (!df_read_line(title, sizeof title, f)) return ERR_CORRUPT_DATA_FILE;
  // Text from a COM line wins; the title is then read only to move past it.
  if (a->comment[0] == 0) {
    df_strtrim(title);
    std::snprintf(a->comment, sizeof a->comment, "%.81s", title);
  }
  return 0;
}
